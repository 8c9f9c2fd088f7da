/*
 * Turns the tangent, binormal and normal of a range of skin vertices in place, leaving positions
 * alone. Two passes share one scheme: measure the angle from the normal to a target direction,
 * then turn the whole frame by a fraction of it about their common perpendicular. The third blends
 * toward the range's average and rebuilds the frame. Each pass reads the normals left by earlier
 * ones, so their order matters, and each clips its range to the skin's vertex count.
 */
#include "generators/common/LeafLighting.h"

#include "generators/common/LeafFrame.h"
#include "model/geometry/Skin.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fLightingRadiansToDegrees = 57.295776f;

EyeVec3 NormalizedOrZero(const EyeVec3& v)
{
    EyeVec3 r = v;
    r.Normalize();
    return r;
}
} // namespace

void PuffNormalsFromPoint(float fAmount, const EyeVec3& /*vPiecePosition*/, const EyeVec3& vPoint, float fSize,
                          CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount)
{
    const uint32_t uiEnd = std::min(uiFirst + uiCount, rSkin.m_uiNumVertices);
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        const EyeVec3 d = v.m_vPosition - vPoint;
        // The limit is on the squared distance: with fSize 10 it is 0.01, so vertices closer than
        // 0.1 are left alone, where the direction from the point is unreliable.
        if (d.LengthSquared() < 0.001f * fSize)
            continue;
        const float fLengths = v.m_vNormal.Length() * d.Length();
        if (fLengths == 0.0f)
            continue;
        const float c = v.m_vNormal.Dot(d) / fLengths;
        // Rounding can push the cosine slightly past 1 or -1, for which acos returns NaN.
        const float fTheta = c >= 1.0f    ? 0.0f
                             : c <= -1.0f ? 180.0f
                                          : std::acos(c) * c_fLightingRadiansToDegrees;
        EyeVec3 k = v.m_vNormal.Cross(d);
        // A normal parallel or opposite to the direction has a zero cross product and thus no
        // axis, so its frame is kept.
        if (fTheta == 0.0f || k.Normalize() == 0.0f)
            continue;
        EyeMatrix3 m(v.m_vTangent, v.m_vBinormal, v.m_vNormal);
        // With an angle of 60 degrees and fAmount 0.5 the frame turns by 30 degrees.
        TurnFrameAboutAxis(m, k, fAmount * fTheta);
        v.m_vTangent = m.GetRow(0);
        v.m_vBinormal = m.GetRow(1);
        v.m_vNormal = m.GetRow(2);
    }
}

void TurnNormalsTowardWorldUp(const float* pafFractions, CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount)
{
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    const uint32_t uiEnd = std::min(uiFirst + uiCount, rSkin.m_uiNumVertices);
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        // The fractions are indexed from the start of the range, not of the skin.
        const float fFraction = pafFractions[i - uiFirst];
        const float fLength = v.m_vNormal.Length();
        if (fFraction == 0.0f || fLength == 0.0f)
            continue;
        const float c = v.m_vNormal.Dot(vUp) / fLength;
        const float fTheta = c >= 1.0f    ? 0.0f
                             : c <= -1.0f ? 180.0f
                                          : std::acos(c) * c_fLightingRadiansToDegrees;
        EyeVec3 k = v.m_vNormal.Cross(vUp);
        // A normal pointing straight down has no single way up: turn it about the tangent.
        if (k.Normalize() == 0.0f)
        {
            if (fTheta == 0.0f)
                continue;
            k = NormalizedOrZero(v.m_vTangent);
            if (k.LengthSquared() == 0.0f)
                continue;
        }
        EyeMatrix3 m(v.m_vTangent, v.m_vBinormal, v.m_vNormal);
        TurnFrameAboutAxis(m, k, fFraction * fTheta);
        v.m_vTangent = m.GetRow(0);
        v.m_vBinormal = m.GetRow(1);
        v.m_vNormal = m.GetRow(2);
    }
}

void UnifyNormals(float fAmount, CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount)
{
    const uint32_t uiEnd = std::min(uiFirst + uiCount, rSkin.m_uiNumVertices);
    EyeVec3 N, T;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        N += rSkin.m_pVertices[i].m_vNormal;
        T += rSkin.m_pVertices[i].m_vTangent;
    }
    // Written as negated comparisons so that a NaN sum also returns before any vertex is changed.
    if (!(N.LengthSquared() > 0.0f) || !(T.LengthSquared() > 0.0f))
        return;
    const EyeVec3 vN = N.Normalized();
    const EyeVec3 vT = T.Normalized();
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        const EyeVec3 n = NormalizedOrZero(v.m_vNormal + (vN - v.m_vNormal) * fAmount);
        const EyeVec3 t = NormalizedOrZero(v.m_vTangent + (vT - v.m_vTangent) * fAmount);
        v.m_vNormal = n;
        // The tangent is rebuilt last, from the new binormal, which makes it perpendicular to the
        // normal even if the blended one was not.
        v.m_vBinormal = n.Cross(t);
        v.m_vTangent = v.m_vBinormal.Cross(n);
    }
}
