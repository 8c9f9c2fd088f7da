/*
 * Fills skin vertices and their side records with starting values, blends vertices and their wind
 * blocks, and orders vertices for welding. A wind block is twelve raw floats whose meaning depends
 * on the wind mode, so the blend functions take the mode, decode packed words to vectors, mix
 * those and pack them again. Two packings serve this: a direction key that drops the length and a
 * spherical key that keeps it. Blended wind blocks are built in a local copy and stored last.
 * Default blocks depend on shared state, the wind mode of the global application object.
 */
#include "model/geometry/SkinVertex.h"
#include "model/geometry/SkinMath.h"

#include "eye/EyeSysApp.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace SkinMath;

namespace
{
// Packed form of the direction (0, 0, 1): the default direction word of the wind modes 6 and 7.
constexpr float kPackedUp = 50.5099f;
// Spherical key of the zero vector used as the default offset key of wind mode 7.
constexpr float kZeroSphericalKey = 0.0001f;
constexpr double kPi = 3.14159265358979323846;

// Fractional part with the sign of its argument.
double Frac(double d)
{
    return d - std::trunc(d);
}

// Legacy pair packing: value = trunc(A x 1000) + B with B in [0, 1).
float LerpPairPacked(float fA, float fB, float fT)
{
    // The two packed values are blended apart, because mixing the whole words would let the first
    // spill into the second: halfway between 1.0 and 2.0 lies 1.5, which would read as B = 0.5.
    // For 250.5 and 750.25 at one half the parts give 0.5 and 0.375, packed as 500.375.
    const float fHighA = std::trunc(fA) / 1000.0f;
    const float fHighB = std::trunc(fB) / 1000.0f;
    const float fLowA = fA - std::trunc(fA);
    const float fLowB = fB - std::trunc(fB);
    const float fHigh = Lerp(fHighA, fHighB, fT);
    const float fLow = Lerp(fLowA, fLowB, fT);
    return std::trunc(fHigh * 1000.0f) + fLow;
}

// The digits of a key hold three components, so keys cannot be mixed as numbers. Both are decoded,
// mixed as vectors and brought back to unit length before packing.
float LerpPackedDirection(float fA, float fB, float fT)
{
    return QuantizeDirectionKey((Lerp(UnpackDirection(fA), UnpackDirection(fB), fT)).Normalized());
}

float LerpSphericalKey(float fA, float fB, float fT)
{
    // The mixed vector is not normalised here, because its length is part of what the key stores.
    return DirectionToSphericalKey(Lerp(SphericalKeyToDirection(fA), SphericalKeyToDirection(fB), fT));
}

std::uint32_t LerpColor(std::uint32_t uiA, std::uint32_t uiB, float fT)
{
    std::uint32_t uiResult = 0;
    for (int nChannel = 0; nChannel < 4; ++nChannel)
    {
        const int nShift = nChannel * 8;
        const float fA = static_cast<float>((uiA >> nShift) & 0xFFu) / 255.0f;
        const float fB = static_cast<float>((uiB >> nShift) & 0xFFu) / 255.0f;
        // Adding 0.5 before the cast rounds to the nearest byte: 0 and 255 at one half give 127.5
        // + 0.5, so 128. The mask below keeps a result outside 0 to 255 from spilling into the
        // neighbouring channels.
        const int nValue = static_cast<int>((fA + (fB - fA) * fT) * 255.0f + 0.5f);
        uiResult |= (static_cast<std::uint32_t>(nValue) & 0xFFu) << nShift;
    }
    return uiResult;
}
} // namespace

SSkinVertex::SSkinVertex()
{
    // The white vertex with its fourth components, pick index and colour cleared and the wind
    // defaults of the active wind mode.
    InitWhite();
    m_fNormalW = 0.0f;
    m_fBinormalW = 0.0f;
    m_fLodDataW = 0.0f;
    // Replaces the zero block left by InitWhite. The result depends on the global application at
    // the moment of construction; a vertex built while that pointer is null gets a zero block.
    DefaultBranchWind(m_sBranchWind);
    m_fWindExtraZ = 0.0f;
    m_uiPickIndex = 0;
    m_uiColor = 0;
}

void SSkinVertex::InitWhite()
{
    m_vPosition = EyeVec3(0.0f, 0.0f, 0.0f);
    m_fAmbientOcclusion = 1.0f;
    m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
    m_fNormalW = 1.0f;
    m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
    m_fBinormalW = 1.0f;
    m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
    m_vTexCoords = EyeVec2(0.0f, 0.0f);
    m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
    m_vLodPosition = EyeVec3(0.0f, 0.0f, 0.0f);
    m_fLodDataW = 1.0f;
    ClearBranchWind(m_sBranchWind);
    m_vAnchor = EyeVec3(0.0f, 0.0f, 0.0f);
    m_fWindExtraZ = 1.0f;
    m_uiPickIndex = 0xFFFFFFFFu;
    m_uiColor = 0xFFFFFFFFu;
}

SSkinVertexExtra::SSkinVertexExtra()
{
    // The reset values, except the occlusion record (1, 0, 0, 1) and zeros in generator data 2.
    Reset();
    m_vAmbientOcclusion = {1.0f, 0.0f, 0.0f, 1.0f};
    m_afGeneratorData2[0] = m_afGeneratorData2[1] = m_afGeneratorData2[2] = 0.0f;
}

void SSkinVertexExtra::Reset()
{
    m_vTexCoords2 = EyeVec2(0.0f, 0.0f);
    m_vAmbientOcclusion = {0.0f, 0.0f, 1.0f, 1.0f};
    m_uiBoneId = 0;
    m_vSpineRange = EyeVec2(0.0f, 0.0f);
    m_afGeneratorData0[0] = m_afGeneratorData0[1] = m_afGeneratorData0[2] = 0.0f;
    m_vAltCoords = EyeVec2(0.0f, 0.0f);
    m_afGeneratorData1[0] = m_afGeneratorData1[1] = 0.0f;
    m_fBoneParameter = 0.0f;
    m_afGeneratorData2[0] = m_afGeneratorData2[1] = m_afGeneratorData2[2] = -FLT_MAX;
    for (float& f : m_afGeneratorData3)
        f = 0.0f;
}

SSubdFace::SSubdFace()
    : m_anCorners{-1, -1, -1, -1}, m_bEnabled(true),
      m_uiUserValue(0), m_aucData{}, m_afWeights{1.0f, 1.0f, 1.0f, 1.0f}
{
}

// The empty braces zero all 22 values before the body raises three of them to 1.
SSubdVertex::SSubdVertex() : m_afValues{}
{
    m_afValues[8] = 1.0f;
    m_afValues[13] = 1.0f;
    m_afValues[20] = 1.0f;
}

void ClearBranchWind(SBranchWind& sBlock)
{
    for (float& f : sBlock.m_afWords)
        f = 0.0f;
}

SBranchWind& DefaultBranchWind(SBranchWind& sBlock)
{
    // Without an application object mode 9 is assumed, which leaves the block at zero.
    return DefaultBranchWind(sBlock, g_pSysApp ? g_pSysApp->GetWindMode() : 9);
}

// A zero word is not a neutral direction: UnpackDirection(0) yields (-1, -1, -1) normalised. The
// modes that pack directions therefore need kPackedUp written over the cleared words.
SBranchWind& DefaultBranchWind(SBranchWind& sBlock, int nWindMode)
{
    ClearBranchWind(sBlock);
    if (nWindMode == 7)
    {
        // Each triple is an offset key, a direction key and a plain number; the last stays at the
        // zero set above.
        for (int nTriple = 0; nTriple < 4; ++nTriple)
        {
            sBlock.m_afWords[nTriple * 3 + 0] = kZeroSphericalKey;
            sBlock.m_afWords[nTriple * 3 + 1] = kPackedUp;
        }
    }
    else if (nWindMode == 6)
    {
        sBlock.m_afWords[8] = kPackedUp;
        sBlock.m_afWords[9] = kPackedUp;
    }
    return sBlock;
}

// Picks the blend for each word by mode, since packed words need decoding and plain ones do not.
// Modes 8 and 9 match no branch and return the default block.
SBranchWind& LerpBranchWind(SBranchWind& sOut, const SBranchWind& sA, const SBranchWind& sB, float fT,
                            int nWindMode)
{
    // Work on a copy so that out may be one of the inputs.
    SBranchWind sResult;
    DefaultBranchWind(sResult);
    const float* a = sA.m_afWords;
    const float* b = sB.m_afWords;
    float* r = sResult.m_afWords;

    if (nWindMode >= 0 && nWindMode <= 5)
    {
        r[0] = LerpPairPacked(a[0], b[0], fT);
        r[2] = LerpPairPacked(a[2], b[2], fT);
        // Equal words are passed through, because decoding and packing again can change them: two
        // zero words would come back as 21.2121.
        r[1] = a[1] == b[1] ? a[1] : LerpPackedDirection(a[1], b[1], fT);
        r[3] = a[3] == b[3] ? a[3] : LerpPackedDirection(a[3], b[3], fT);
        // The remaining legacy words are taken from sA whatever fT is.
        for (int i = 4; i < 12; ++i)
            r[i] = a[i];
    }
    else if (nWindMode == 7)
    {
        for (int nTriple = 0; nTriple < 4; ++nTriple)
        {
            const int i = nTriple * 3;
            r[i + 0] = LerpSphericalKey(a[i + 0], b[i + 0], fT);
            r[i + 1] = LerpPackedDirection(a[i + 1], b[i + 1], fT);
            r[i + 2] = Lerp(a[i + 2], b[i + 2], fT);
        }
    }
    else if (nWindMode == 6)
    {
        for (int i = 0; i < 8; ++i)
            r[i] = Lerp(a[i], b[i], fT);
        r[8] = LerpPackedDirection(a[8], b[8], fT);
        r[9] = LerpPackedDirection(a[9], b[9], fT);
        r[10] = Lerp(a[10], b[10], fT);
        r[11] = Lerp(a[11], b[11], fT);
    }

    sOut = sResult;
    return sOut;
}

SBranchWind& InterpolateBranchWind(SBranchWind& sOut, const SSkinVertex& sA, const SSkinVertex& sB,
                                   const SSkinVertex& sC, float fWeightA, float fWeightB, float fWeightC,
                                   int nWindMode)
{
    SBranchWind sResult;
    DefaultBranchWind(sResult);
    const float* a = sA.m_sBranchWind.m_afWords;
    const float* b = sB.m_sBranchWind.m_afWords;
    const float* c = sC.m_sBranchWind.m_afWords;
    float* r = sResult.m_afWords;

    auto WeightedSum = [&](int i) { return fWeightA * a[i] + fWeightB * b[i] + fWeightC * c[i]; };
    // Sums the decoded directions by weight and leaves the length as it falls out, so the caller
    // decides whether to normalise.
    auto WeightedDirection = [&](int i)
    {
        EyeVec3 v = UnpackDirection(a[i]) * fWeightA;
        v += UnpackDirection(b[i]) * fWeightB;
        v += UnpackDirection(c[i]) * fWeightC;
        return v;
    };

    if (nWindMode >= 0 && nWindMode <= 5)
    {
        // Legacy blocks are not blended: the block of sA is copied whole and the weights are
        // ignored.
        sResult = sA.m_sBranchWind;
    }
    else if (nWindMode == 7)
    {
        for (int nTriple = 0; nTriple < 4; ++nTriple)
        {
            const int i = nTriple * 3;
            // Offsets are summed as vectors and packed without normalising, so the blended length
            // survives in the key.
            EyeVec3 vOffset = SphericalKeyToDirection(a[i]) * fWeightA;
            vOffset += SphericalKeyToDirection(b[i]) * fWeightB;
            vOffset += SphericalKeyToDirection(c[i]) * fWeightC;
            r[i + 0] = DirectionToSphericalKey(vOffset);
            r[i + 1] = QuantizeDirectionKey(WeightedDirection(i + 1).Normalized());
            r[i + 2] = WeightedSum(i + 2);
        }
    }
    else if (nWindMode == 6)
    {
        for (int i = 0; i < 8; ++i)
            r[i] = WeightedSum(i);
        // The sum is packed without normalising. With weights from 0 to 1 that add up to 1 its
        // components stay within -1 to 1, and UnpackDirection normalises when the key is read.
        r[8] = QuantizeDirectionKey(WeightedDirection(8));
        r[9] = QuantizeDirectionKey(WeightedDirection(9));
    }

    sOut = sResult;
    return sOut;
}

// Each field of sOut is computed from the same field of the inputs, so sOut may be sA or sB. The
// frame vectors are normalised after mixing because a mix of unit vectors gets shorter: halfway
// between two at right angles the length is about 0.707.
void LerpSkinVertex(SSkinVertex& sOut, const SSkinVertex& sA, const SSkinVertex& sB, float fT, int nWindMode)
{
    const std::uint32_t uiColor = LerpColor(sA.m_uiColor, sB.m_uiColor, fT);

    sOut.m_vPosition = Lerp(sA.m_vPosition, sB.m_vPosition, fT);
    sOut.m_fAmbientOcclusion = Lerp(sA.m_fAmbientOcclusion, sB.m_fAmbientOcclusion, fT);
    sOut.m_vNormal = Lerp(sA.m_vNormal, sB.m_vNormal, fT).Normalized();
    sOut.m_fNormalW = Lerp(sA.m_fNormalW, sB.m_fNormalW, fT);
    sOut.m_vBinormal = Lerp(sA.m_vBinormal, sB.m_vBinormal, fT).Normalized();
    sOut.m_fBinormalW = Lerp(sA.m_fBinormalW, sB.m_fBinormalW, fT);
    sOut.m_vTangent = Lerp(sA.m_vTangent, sB.m_vTangent, fT).Normalized();
    sOut.m_vTexCoords = Lerp(sA.m_vTexCoords, sB.m_vTexCoords, fT);
    sOut.m_vWindExtraXY = Lerp(sA.m_vWindExtraXY, sB.m_vWindExtraXY, fT);
    sOut.m_vLodPosition = Lerp(sA.m_vLodPosition, sB.m_vLodPosition, fT);
    sOut.m_fLodDataW = Lerp(sA.m_fLodDataW, sB.m_fLodDataW, fT);
    LerpBranchWind(sOut.m_sBranchWind, sA.m_sBranchWind, sB.m_sBranchWind, fT, nWindMode);
    sOut.m_vAnchor = Lerp(sA.m_vAnchor, sB.m_vAnchor, fT);
    sOut.m_fWindExtraZ = Lerp(sA.m_fWindExtraZ, sB.m_fWindExtraZ, fT);
    sOut.m_uiColor = uiColor;
}

float QuantizeDirectionKey(const EyeVec3& vDirection)
{
    // The factor 0.99 keeps y and z at 99 or below: a component of 1 gives floor(99.5) = 99, where
    // 100 would carry into the digits to its left. For example (0, 1, 0) packs as 50 + 0.99 +
    // 0.005 = 50.995.
    const float fY = std::floor((vDirection.y * 0.99f + 1.0f) * 0.5f * 100.0f) / 100.0f;
    const float fX = std::floor((vDirection.x + 1.0f) * 0.5f * 100.0f);
    const float fZ = std::floor((vDirection.z * 0.99f + 1.0f) * 0.5f * 100.0f) / 10000.0f;
    // Float addition is not associative, so another order of these sums could change the last bits
    // of the key.
    float fKey = fY + fX;
    fKey = fKey + fZ;
    return fKey;
}

// Works in double because the z digits sit near the limit of float precision. Each component is
// read with the lower digits still attached, so 50.5099 gives about (0.0102, 0.0198, 0.98), which
// normalises to nearly (0, 0, 1).
EyeVec3 UnpackDirection(float fKey)
{
    const double dKey = fKey;
    const double dX = (Frac(dKey * 0.01) - 0.5) * 2.0;
    const double dY = (Frac(dKey) - 0.5) * 2.0;
    const double dZ = (Frac(dKey * 100.0) - 0.5) * 2.0;
    return (EyeVec3(static_cast<float>(dX), static_cast<float>(dY), static_cast<float>(dZ))).Normalized();
}

// Both angles are mapped from -pi..pi to 0..1. The vector (0, 0, 1) has length digits 10, azimuth
// 0.5 and elevation 0.75, so its key is 10 + 0.5 + 0.0075 = 10.5075. The longer the vector, the
// fewer float bits remain for the angles.
float DirectionToSphericalKey(const EyeVec3& vVector)
{
    const float fTwoPi = static_cast<float>(2.0 * kPi);
    const float fPi = static_cast<float>(kPi);
    float fAzimuth = (std::atan2(vVector.y, vVector.x) + fPi) / fTwoPi;
    float fElevation =
        (std::atan2(vVector.z, std::sqrt(vVector.x * vVector.x + vVector.y * vVector.y)) + fPi) / fTwoPi;
    // An azimuth of 1 would carry into the length digits, and an elevation of 1 into the azimuth
    // digits.
    fAzimuth = std::fmin(std::fmax(fAzimuth, 0.01f), 0.99f);
    fElevation = std::fmin(std::fmax(fElevation, 0.01f), 0.99f);
    return std::floor(vVector.Length() * 10.0f) + std::floor(fAzimuth * 100.0f) / 100.0f +
           fElevation * 100.0f / 10000.0f;
}

EyeVec3 SphericalKeyToDirection(float fKey)
{
    const float fTwoPi = static_cast<float>(2.0 * kPi);
    const float fPi = static_cast<float>(kPi);
    const float fWhole = std::floor(fKey);
    const float fFraction = fKey - fWhole;
    const float fScaled = fFraction * 100.0f;
    // The first two decimals are the azimuth and what follows is the elevation: 10.5075 scales to
    // 50.75, and the fraction 0.75 becomes pi / 2.
    const float fElevation = (fScaled - std::trunc(fScaled)) * fTwoPi - fPi;
    // The elevation digits are still in this fraction and turn the azimuth by less than a
    // hundredth of a full circle.
    const float fAzimuth = fFraction * fTwoPi - fPi;
    const EyeVec3 v = (EyeVec3(std::cos(fAzimuth) * std::cos(fElevation),
                               std::sin(fAzimuth) * std::cos(fElevation), std::sin(fElevation)))
                          .Normalized();
    // The whole part counts tenths of a unit, so lengths below 0.1 come back as the zero vector.
    return v * (std::trunc(fKey) / 10.0f);
}

bool PositionLess(const EyeVec3& vA, const EyeVec3& vB)
{
    const float afA[3] = {vA.x, vA.y, vA.z};
    const float afB[3] = {vB.x, vB.y, vB.z};
    for (int i = 0; i < 3; ++i)
    {
        // Compares x, then y, then z, moving on when two coordinates lie within the tolerance: x
        // values of 1.0 and 1.000005 tie, and y decides.
        if (afA[i] < afB[i] - 1e-5f)
            return true;
        if (afA[i] > afB[i] + 1e-5f)
            return false;
    }
    return false;
}

bool VertexLess(const SSkinVertex& sA, const SSkinVertex& sB)
{
    constexpr int kWords = static_cast<int>(sizeof(SSkinVertex) / sizeof(float));
    float afA[kWords];
    float afB[kWords];
    // Copies the 41 words into float arrays, which also reads the pick index and colour as float
    // bit patterns. A word of 0xFFFFFFFF, as InitWhite sets, is a NaN: neither test below holds
    // and the next word decides.
    std::memcpy(afA, &sA, sizeof(afA));
    std::memcpy(afB, &sB, sizeof(afB));
    for (int i = 0; i < kWords; ++i)
    {
        if (afA[i] < afB[i])
            return true;
        if (afA[i] > afB[i])
            return false;
    }
    return false;
}
