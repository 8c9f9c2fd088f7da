// The spine point's default construction and interpolation.

#include "model/graph/SpinePoint.h"

#include "model/geometry/SkinVertex.h"

#include <cstring>

namespace
{
// The fraction is not clamped, so values outside 0 to 1 extrapolate: from 2 to 4 at 1.5 gives 5.
float Blend(float a, float b, float t)
{
    return a + (b - a) * t;
}

EyeVec3 Blend(const EyeVec3& a, const EyeVec3& b, float t)
{
    return EyeVec3(Blend(a.x, b.x, t), Blend(a.y, b.y, t), Blend(a.z, b.z, t));
}

// Each 8-bit channel as a fraction of 255, blended, rounded to the nearest byte.
uint32_t BlendColor(uint32_t uiA, uint32_t uiB, float t)
{
    uint32_t uiResult = 0;
    for (int nShift = 0; nShift < 32; nShift += 8)
    {
        const float a = static_cast<float>((uiA >> nShift) & 0xFFu) / 255.0f;
        const float b = static_cast<float>((uiB >> nShift) & 0xFFu) / 255.0f;
        const float c = a + (b - a) * t;
        // Halfway between 0 and 255 gives 127.5, stored as 128. The step through a signed 64-bit
        // integer keeps the conversion defined for a negative result, and the mask stops an
        // out-of-range one from spilling into the neighbouring channels.
        const uint32_t uiByte = static_cast<uint32_t>(static_cast<int64_t>(c * 255.0f + 0.5f)) & 0xFFu;
        uiResult |= uiByte << nShift;
    }
    return uiResult;
}
} // namespace

SSpinePoint::SSpinePoint()
{
    SBranchWind sWind;
    DefaultBranchWind(sWind);
    // The point keeps the wind block as bare floats. Copies here and in Interpolate take the
    // destination's size in both directions, so m_afWords and m_sBranchWind must stay equally
    // large.
    std::memcpy(m_sBranchWind, sWind.m_afWords, sizeof(m_sBranchWind));
}

void SSpinePoint::Interpolate(SSpinePoint& rOut, const SSpinePoint& rA, const SSpinePoint& rB, float fT,
                              int nWindMode)
{
    // Built in a local and assigned at the end, so rOut may be the same object as rA or rB.
    SSpinePoint sResult;
    for (int i = 0; i < 9; ++i)
        sResult.m_mOrientation[i] = Blend(rA.m_mOrientation[i], rB.m_mOrientation[i], fT);
    // Blended axes lose their unit length: halfway between two perpendicular ones the length is
    // about 0.71.
    sResult.m_mOrientation.Orthonormalize();

    sResult.m_vPosition = Blend(rA.m_vPosition, rB.m_vPosition, fT);
    sResult.m_vOffset = Blend(rA.m_vOffset, rB.m_vOffset, fT);
    sResult.m_fAuxiliary = Blend(rA.m_fAuxiliary, rB.m_fAuxiliary, fT);
    sResult.m_fPercent = Blend(rA.m_fPercent, rB.m_fPercent, fT);
    sResult.m_fDistance = Blend(rA.m_fDistance, rB.m_fDistance, fT);
    sResult.m_fDisplacementScale = Blend(rA.m_fDisplacementScale, rB.m_fDisplacementScale, fT);
    sResult.m_fRadius = Blend(rA.m_fRadius, rB.m_fRadius, fT);
    sResult.m_fUnscaledRadius = Blend(rA.m_fUnscaledRadius, rB.m_fUnscaledRadius, fT);
    // Ring numbers are indices, for which a blend would have no meaning.
    sResult.m_nRingStart = rA.m_nRingStart;
    sResult.m_nRingCount = rA.m_nRingCount;
    // The count of 0 marks the range as empty; the start differs from the -1 of a new point.
    sResult.m_nFrondStart = 0;
    sResult.m_nFrondCount = 0;
    sResult.m_fTexV = Blend(rA.m_fTexV, rB.m_fTexV, fT);
    sResult.m_fTexVBase = Blend(rA.m_fTexVBase, rB.m_fTexVBase, fT);
    sResult.m_fTexVDetail = Blend(rA.m_fTexVDetail, rB.m_fTexVDetail, fT);

    SBranchWind sA;
    SBranchWind sB;
    SBranchWind sOut;
    std::memcpy(sA.m_afWords, rA.m_sBranchWind, sizeof(sA.m_afWords));
    std::memcpy(sB.m_afWords, rB.m_sBranchWind, sizeof(sB.m_afWords));
    LerpBranchWind(sOut, sA, sB, fT, nWindMode);
    std::memcpy(sResult.m_sBranchWind, sOut.m_afWords, sizeof(sResult.m_sBranchWind));

    sResult.m_uiColor = BlendColor(rA.m_uiColor, rB.m_uiColor, fT);
    rOut = sResult;
}

void SSpinePoint::PlaceChild(const SSpinePoint& rFrom, const SSpinePoint& rTo, float fT, float fAngle,
                             EyeVec3& rvPosition, EyeMatrix3& rmatFrame, float& rfDistance, float& rfRadius)
{
    rvPosition = rFrom.m_vPosition + (rTo.m_vPosition - rFrom.m_vPosition) * fT;
    for (int e = 0; e < 9; ++e)
        rmatFrame[e] = rFrom.m_mOrientation[e] + (rTo.m_mOrientation[e] - rFrom.m_mOrientation[e]) * fT;
    // The frame is repaired before the turn, so that the rotation acts on perpendicular unit axes.
    rmatFrame.Orthonormalize();
    // The angle comes in turns and RotateZ takes degrees: 0.25 becomes 90.
    rmatFrame.RotateZ(fAngle * 360.0f);
    rfDistance = rFrom.m_fDistance + (rTo.m_fDistance - rFrom.m_fDistance) * fT;
    // Radii 1.0 and 0.6 at the halfway point blend to 0.8, and the child starts with 0.68.
    rfRadius = (rFrom.m_fRadius + (rTo.m_fRadius - rFrom.m_fRadius) * fT) * 0.85f;
}
