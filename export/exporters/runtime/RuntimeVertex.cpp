/*
 * Converts export vertices and wind settings into the records of the runtime files. Both vertex
 * converters reset the record, fill the common part through one template and then pack wind values
 * from the vertex's wind array, which each generation reads under its own layout. Points and
 * directions pass through the caller's 3x3 matrix before they are stored or packed. The wind
 * builders read separate parameter sets of the wind state: a fixed byte block for generation 8,
 * and table members for the runtime SDK and generation 9.
 */
#include "export/exporters/runtime/RuntimeVertex.h"

#include "export/context/ExportHierarchy.h"
#include "model/tree/WindState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace RuntimeVertex
{

namespace
{
void Store(float* pOut, const EyeVec3& v)
{
    pOut[0] = v.x;
    pOut[1] = v.y;
    pOut[2] = v.z;
}

double Frac(double v)
{
    // Floor keeps the result non-negative for negative input: -0.25 gives 0.75, where truncation
    // would give -0.25.
    return v - std::floor(v);
}

// The fields every vertex record shares (offsets 0 to 99).
template <class TVertex> void ConvertCommon(const SExportVertex& v, const float afM[9], TVertex& r)
{
    Store(r.m_afAnchor, TransformRow(afM, v.m_vAnchor));
    Store(r.m_afOffset, TransformRow(afM, v.m_vPosition));
    Store(r.m_afLodOffset, TransformRow(afM, v.m_vLodPosition));
    // The directions are normalised after the transform, so a scale in the matrix does not reach
    // them.
    Store(r.m_afNormal, NormalizeOrZero(TransformRow(afM, v.m_vNormal)));
    Store(r.m_afTangent, NormalizeOrZero(TransformRow(afM, v.m_vTangent)));
    Store(r.m_afBinormal, NormalizeOrZero(TransformRow(afM, v.m_vBinormal)));
    r.m_afTexCoord[0] = v.m_vTexCoord.x;
    r.m_afTexCoord[1] = v.m_vTexCoord.y;
    r.m_afLightmapTexCoord[0] = v.m_vLightmapUV.x;
    r.m_afLightmapTexCoord[1] = v.m_vLightmapUV.y;
    Store(r.m_afColor, v.m_vColor);
    // From here on the offsets differ between the two records, which is why the fields are
    // assigned by name through the template and not copied as one block.
    r.m_fAmbientOcclusion = v.m_fAmbientOcclusion;
    r.m_fAlpha = v.m_fColorAlpha;
    // The cast turns a negative id into a large unsigned one: -1 is stored as 4294967295.
    r.m_uiBoneId = uint32_t(v.m_nBoneId);
}

EyeVec3 Wind3(const SExportVertex& v, int i)
{
    return {v.m_afWind[i], v.m_afWind[i + 1], v.m_afWind[i + 2]};
}
} // namespace

EyeVec3 TransformRow(const float* m, const EyeVec3& v)
{
    // The vector is a row multiplied from the left: m[1] carries the input x into the output y. A
    // matrix stored the other way round would act as its transpose. There is no translation.
    return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
            v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

EyeVec3 NormalizeOrZero(const EyeVec3& v)
{
    const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned as it is, since dividing by its length would give NaN.
    return fLength != 0.0f ? v * (1.0f / fLength) : v;
}

// Packs a direction into one float as three base-16 digits: x in the whole part, y in sixteenths,
// z in 256ths. The direction (0, 0, 1) under an identity matrix gives 8, 7 and 15, so 8 + 7/16 +
// 15/256 = 8.49609375. A zero direction gives 8, 7 and 7 and can't be told from a real one.
float PackDirectionBase16(const float afM[9], const EyeVec3& vDirection)
{
    const EyeVec3 d = NormalizeOrZero(TransformRow(afM, vDirection));
    const float x = std::floor((d.x * 0.5f + 0.5f) * 16.0f);
    // The factor is 15 for y and z so that a component of 1 gives digit 15 and doesn't carry into
    // the digit above. The x digit may reach 16, as nothing lies above it.
    const float y = std::floor((d.y * 0.5f + 0.5f) * 15.0f);
    const float z = std::floor((d.z * 0.5f + 0.5f) * 15.0f);
    return x + y / 16.0f + z / 256.0f;
}

EyeVec3 DecodeDirectionBase100(float fPacked)
{
    const double v = fPacked;
    // Each axis is the fraction of the value at another power of 100, mapped from 0..1 to -1..1.
    // For 50.5 the fractions are 0.505, 0.5 and 0, so the vector before normalising is (0.01, 0,
    // -1). A packed 0 decodes to -1 on each axis, not to a zero vector.
    const EyeVec3 d(float(2.0 * (Frac(v * 0.01) - 0.5)), float(2.0 * (Frac(v) - 0.5)),
                    float(2.0 * (Frac(v * 100.0) - 0.5)));
    return NormalizeOrZero(d);
}

// Encodes a point as the number of its cell in a grid over the box. The box must already be in the
// transformed space, because only the point goes through the matrix. With an identity matrix and a
// box from 0 to 10 on each axis, (10, 0, 5) falls into cells 5, 0 and 3, which gives (0 * 6 + 5 +
// 3 * 36) / 256 = 0.44140625.
float QuantisePosition(const float afM[9], const EyeBounds& rBox, const EyeVec3& vPoint)
{
    const EyeVec3 p = TransformRow(afM, vPoint);
    const EyeVec3 e = rBox.IsValid() ? rBox.vMax - rBox.vMin : EyeVec3();
    // The cell counts go through the same matrix so that they follow their axes: swapping Y and Z
    // gives 6, 7, 6. Rescaling the largest to 7 then takes a uniform scale out again.
    EyeVec3 g = TransformRow(afM, EyeVec3(6.0f, 6.0f, 7.0f));
    g = EyeVec3(std::fabs(g.x), std::fabs(g.y), std::fabs(g.z));
    const float fLargest = std::max({g.x, g.y, g.z});
    if (fLargest > 0.0f)
        g = g * (7.0f / fLargest);
    else
        g = EyeVec3(6.0f, 6.0f, 7.0f);
    // A flat axis (or no box at all) has one cell: nothing is divided by a zero extent.
    auto Cell = [](float fValue, float fMin, float fExtent, float fGrid)
    {
        // The negated comparison also catches a NaN extent.
        if (!(fExtent > 0.0f) || !std::isfinite(fExtent))
            return 0.0f;
        // Rounds to the nearest of the cells 0 to fGrid - 1. There is no clamp, so the range holds
        // only for points inside the box.
        return std::floor((fValue - fMin) / fExtent * (fGrid - 1.0f) + 0.5f);
    };
    const float ix = Cell(p.x, rBox.vMin.x, e.x, g.x);
    const float iy = Cell(p.y, rBox.vMin.y, e.y, g.y);
    const float iz = Cell(p.z, rBox.vMin.z, e.z, g.z);
    return std::floor(iy * g.x + ix + iz * g.x * g.y) / 256.0f;
}

void ConvertVertex8(const SExportVertex& v, const float afM[9], GrovixDataBuffer::GameEngine8::SVertex& r)
{
    r = GrovixDataBuffer::GameEngine8::SVertex();
    ConvertCommon(v, afM, r);
    const float* w = v.m_afWind;
    // Only the whole part counts: 12.7 is stored as 0.012.
    r.m_fWindBranchX = std::floor(w[0]) * 0.001f;
    r.m_fWindBranchY = PackDirectionBase16(afM, DecodeDirectionBase100(w[1]));
    // Types 4 and 5 read wind values 9 to 15, type 3 reads 4 to 8. Other types keep the zeros from
    // the reset.
    if (v.m_eGeometryType == 4 || v.m_eGeometryType == 5)
    {
        r.m_afWindNonBranch[0] = w[9];
        r.m_afWindNonBranch[1] = PackDirectionBase16(afM, Wind3(v, 10));
        r.m_afWindNonBranch[2] = PackDirectionBase16(afM, Wind3(v, 13));
    }
    else if (v.m_eGeometryType == 3)
    {
        r.m_afWindNonBranch[0] = PackDirectionBase16(afM, Wind3(v, 4));
        r.m_afWindNonBranch[1] = w[7];
        r.m_afWindNonBranch[2] = w[8];
    }
    r.m_bWindLeaf2 = v.m_bWindLeaf2;
}

void ConvertVertex9(const SExportVertex& v, const float afM[9], const EyeBounds& rBox,
                    GrovixDataBuffer::GameEngine9::SVertex& r)
{
    r = GrovixDataBuffer::GameEngine9::SVertex();
    ConvertCommon(v, afM, r);
    const float* w = v.m_afWind;
    r.m_fBranch1Position = QuantisePosition(afM, rBox, Wind3(v, 0));
    r.m_fBranch1Direction = PackDirectionBase16(afM, Wind3(v, 3));
    r.m_fBranch1Weight = w[6];
    r.m_fBranch2Position = QuantisePosition(afM, rBox, Wind3(v, 7));
    r.m_fBranch2Direction = PackDirectionBase16(afM, Wind3(v, 10));
    r.m_fBranch2Weight = w[13];
    r.m_fRipple = w[14];
    r.m_bCameraFacing = v.m_eGeometryType == 5 ? 1 : 0;
}

// Collects the floats in file order, then copies them into a zeroed block. The factor s is applied
// to the distance curves, the global height and the longest branch length; exponents, adherence
// and the other ratios are stored unscaled.
std::vector<uint8_t> BuildLegacyWindBlock(const SWindState& rState, const float afM[9], float s)
{
    const SLegacyWindParams& p = rState.m_sLegacy;
    std::vector<float> w;
    w.reserve(320);
    auto Curve = [&w](const float* pCurve, float fScale)
    {
        for (int i = 0; i < c_nLegacyWindSamples; ++i)
            w.push_back(pCurve[i] * fScale);
    };
    static const uint32_t c_auQuality[6] = {0, 4, 3, 2, 1, 5};
    // Mode 1 maps to 4 and mode 4 to 1; a mode outside 0 to 5 gives 0, so the table is never read
    // out of range.
    const uint32_t uiQuality = rState.m_nMode >= 0 && rState.m_nMode <= 5 ? c_auQuality[rState.m_nMode] : 0u;
    w.push_back(0.0f); // the quality word, set below
    const SWindCommonParams& c = p.m_sCommon;
    w.insert(w.end(),
             {c.m_fStrengthResponse, c.m_fDirectionResponse, p.m_fAnchorOffset, p.m_fAnchorDistanceScale,
              c.m_fGustFrequency, c.m_fGustStrengthMin, c.m_fGustStrengthMax, c.m_fGustDurationMin,
              c.m_fGustDurationMax, c.m_fGustRiseScalar, c.m_fGustFallScalar});
    for (int i = 0; i < eOscCount; ++i)
        Curve(p.m_aafOscillation[i], 1.0f);
    w.push_back(p.m_fGlobalHeight * s);
    w.push_back(p.m_fGlobalHeightExponent);
    Curve(p.m_afGlobalDistance, s);
    Curve(p.m_afGlobalDirectionAdherence, 1.0f);
    for (const SLegacyBranchWind& b : p.m_asBranches)
    {
        Curve(b.m_afDistance, s);
        Curve(b.m_afDirectionAdherence, 1.0f);
        Curve(b.m_afWhip, 1.0f);
        w.insert(w.end(), {b.m_fTurbulence, b.m_fTwitch, b.m_fTwitchFreqScale});
    }
    const EyeVec3 vAnchor =
        TransformRow(afM, EyeVec3(p.m_afFrondStyleBranchAnchor[0], p.m_afFrondStyleBranchAnchor[1],
                                  p.m_afFrondStyleBranchAnchor[2]));
    w.insert(w.end(), {vAnchor.x, vAnchor.y, vAnchor.z, p.m_fMaxBranchLength * s});
    for (const SLegacyLeafWind& l : p.m_asLeaves)
    {
        Curve(l.m_afRippleDistance, s);
        Curve(l.m_afTumbleFlip, 1.0f);
        Curve(l.m_afTumbleTwist, 1.0f);
        Curve(l.m_afTumbleDirectionAdherence, 1.0f);
        Curve(l.m_afTwitchThrow, 1.0f);
        w.insert(w.end(), {l.m_fTwitchSharpness, l.m_fLeewardScalar});
    }
    Curve(p.m_afFrondRippleDistance, s);
    w.insert(w.end(), {p.m_fFrondRippleTile, p.m_fFrondRippleLightingScalar});

    std::vector<uint8_t> vBlock(GrovixDataBuffer::GameEngine8::c_uiLegacyWindBlockSize, uint8_t(0));
    // At most 1280 bytes are copied, so the floats can't run into the option flags. A shorter list
    // leaves zeros behind it.
    const size_t uiFloats = std::min<size_t>(w.size(), 320);
    std::memcpy(vBlock.data(), w.data(), uiFloats * 4);
    // Has to follow the float copy, which would otherwise overwrite it with the placeholder. The
    // word holds integer bits, not a float.
    std::memcpy(vBlock.data(), &uiQuality, 4);
    // The 28 option flags after the floats (the visual-effects flag is not stored).
    for (int i = 0; i < 28; ++i)
        vBlock[1280 + size_t(i)] = p.m_abOptions[i] ? 1 : 0;
    return vBlock;
}

void FillWindConfig(const SWindState& rState, float s, bool bGeneration9,
                    GrovixDataBuffer::GrovixSDK::CWindConfigCommonWriter& rCommon,
                    GrovixDataBuffer::GrovixSDK::CWindConfigSDKWriter::SMotion& rMotion)
{
    const SSdkWindParams& p = rState.m_sSdk;
    const SWindCommonParams& c = p.m_sCommon;
    rCommon.m_fStrengthResponseTime = c.m_fStrengthResponse;
    rCommon.m_fDirectionResponseTime = c.m_fDirectionResponse;
    rCommon.m_fGustFrequency = c.m_fGustFrequency;
    rCommon.m_fGustStrengthMin = c.m_fGustStrengthMin;
    rCommon.m_fGustStrengthMax = c.m_fGustStrengthMax;
    rCommon.m_fGustDurationMin = c.m_fGustDurationMin;
    rCommon.m_fGustDurationMax = c.m_fGustDurationMax;
    rCommon.m_fGustRiseScalar = c.m_fGustRiseScalar;
    rCommon.m_fGustFallScalar = c.m_fGustFallScalar;

    // What follows the export scale: everything in the runtime-SDK file that is a length or a speed,
    // only the amplitudes in generation 9.
    const float sSpeed = bGeneration9 ? 1.0f : s;
    auto Curve = [](std::vector<float>& rCurve, const float* pSamples, float fScale)
    {
        rCurve.resize(c_nSdkWindSamples);
        for (int i = 0; i < c_nSdkWindSamples; ++i)
            rCurve[size_t(i)] = pSamples[i] * fScale;
    };
    auto Branch = [&](GrovixDataBuffer::GrovixSDK::CWindConfigSDKWriter::CBranchWriter& rOut,
                      const SSdkMotionWind& rIn, float fIndependence)
    {
        Curve(rOut.m_afBend, rIn.m_afBend, s);
        Curve(rOut.m_afOscillation, rIn.m_afOscillation, s);
        Curve(rOut.m_afSpeed, rIn.m_afSpeed, sSpeed);
        Curve(rOut.m_afTurbulence, rIn.m_afTurbulence, 1.0f);
        Curve(rOut.m_afFlexibility, rIn.m_afFlexibility, 1.0f);
        rOut.m_fIndependence = fIndependence * sSpeed;
    };
    // The shared motion gets a fixed independence of 1, so what is stored is the speed scale
    // itself.
    Branch(rMotion.m_cShared, p.m_sShared, 1.0f);
    Branch(rMotion.m_cBranch1, p.m_asBranches[0], p.m_asBranches[0].m_fIndependence);
    Branch(rMotion.m_cBranch2, p.m_asBranches[1], p.m_asBranches[1].m_fIndependence);
    Curve(rMotion.m_cRipple.m_afPlanar, p.m_sRipple.m_afPlanar, s);
    Curve(rMotion.m_cRipple.m_afDirectional, p.m_sRipple.m_afDirectional, s);
    Curve(rMotion.m_cRipple.m_afSpeed, p.m_sRipple.m_afSpeed, sSpeed);
    Curve(rMotion.m_cRipple.m_afFlexibility, p.m_sRipple.m_afFlexibility, 1.0f);
    // A scale of 0 leaves the shimmer as it is instead of dividing by it.
    rMotion.m_cRipple.m_fShimmer = bGeneration9 || s == 0.0f ? p.m_fShimmer : p.m_fShimmer / s;
    rMotion.m_cRipple.m_fIndependence = p.m_sRipple.m_fIndependence * sSpeed;
    rMotion.m_fSharedStartHeight = p.m_fHeightStart;
    rMotion.m_fBranch1StretchLimit = p.m_afStretchLimit[0];
    rMotion.m_fBranch2StretchLimit = p.m_afStretchLimit[1];
    rMotion.m_bDoShared = p.m_bSharedEnabled ? 1 : 0;
    rMotion.m_bDoBranch1 = p.m_abBranchEnabled[0] ? 1 : 0;
    rMotion.m_bDoBranch2 = p.m_abBranchEnabled[1] ? 1 : 0;
    rMotion.m_bDoRipple = p.m_bRippleEnabled ? 1 : 0;
    // Tests the source value and not the divided one, so the export scale can't switch the shimmer
    // on or off.
    rMotion.m_bDoShimmer = p.m_fShimmer > 0.001f ? 1 : 0;
}

} // namespace RuntimeVertex
