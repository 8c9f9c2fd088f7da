// What the viewport's edit tools and the paint brush ask a branch: the spine fraction nearest to the
// pointer's line, the thickness at a fraction with the direction of a point from the axis, where a
// picked skin point lies on the unrolled surface; and whether a generator's branches offer a surface.

#include "generators/branch/BranchNode.h"

#include "model/geometry/RayCast.h"
#include "model/graph/GenerationModeSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
// The closest points of the line through a and b and the segment p..q (the segment's end when the
// closest point lies beyond it); false for a degenerate line.
bool ClosestPointsOfLines(const EyeVec3& a, const EyeVec3& b, const EyeVec3& p, const EyeVec3& q,
                          EyeVec3& rvOnLine, EyeVec3& rvOnSegment)
{
    const EyeVec3 d1 = b - a;
    const EyeVec3 d2 = q - p;
    const EyeVec3 r = a - p;
    const float A = d1.Dot(d1);
    const float E = d2.Dot(d2);
    // Written as a negated comparison so that a NaN length is refused along with a zero one.
    if (!(A > 0.0f))
        return false;
    const float fB = d1.Dot(d2);
    const float C = d1.Dot(r);
    const float F = d2.Dot(r);
    float t = 0.0f;
    const float fDenominator = A * E - fB * fB;
    // Parallel lines have no single closest pair, so a is projected onto the segment instead. A
    // segment without length keeps t = 0, its point p. Otherwise, for the x axis from (0, 0, 0) to
    // (1, 0, 0) and a segment from (3, -1, 2) to (3, 3, 2), t = (1 * 4 - 0) / 16 = 0.25, the point
    // (3, 0, 2).
    if (E > 0.0f)
        t = fDenominator > 0.0f ? std::clamp((A * F - fB * C) / fDenominator, 0.0f, 1.0f)
                                : std::clamp(F / E, 0.0f, 1.0f);
    rvOnSegment = p + d2 * t;
    // The line point nearest to the segment point.
    const float s = (rvOnSegment - a).Dot(d1) / A;
    // Derived from the clamped segment point, so the pair still matches when the segment's end was
    // taken.
    rvOnLine = a + d1 * s;
    return true;
}
} // namespace

bool CBranchNode::AcceptsGeneratorSetting(const std::vector<int32_t>& vChoices)
{
    // A single choice of 3 refuses the setting; an empty list is accepted.
    return std::find(vChoices.begin(), vChoices.end(), 3) == vChoices.end();
}

// The answer counts spine points, not arc length, the same measure BendIndex turns back into a
// point. With 5 points and the nearest place halfway along segment 1, it is 1/4 + 0.5/4 = 0.375.
// Fewer than two points or a degenerate line give 0.
float CBranchNode::GetDistanceToSpine(const EyeVec3& vLineStart, const EyeVec3& vLineEnd)
{
    const int32_t n = static_cast<int32_t>(m_vSpine.size());
    if (n <= 1)
        return 0.0f;
    const int32_t nLast = n - 1;
    int32_t nBest = -1;
    float fBest = FLT_MAX;
    EyeVec3 vBest;
    for (int32_t k = 0; k < nLast; ++k)
    {
        EyeVec3 vOnLine, vOnSegment;
        if (!ClosestPointsOfLines(vLineStart, vLineEnd, m_vSpine[static_cast<size_t>(k)].m_vPosition,
                                  m_vSpine[static_cast<size_t>(k) + 1].m_vPosition, vOnLine, vOnSegment))
            continue;
        const EyeVec3 vGap = vOnLine - vOnSegment;
        // Squared distances are enough for comparing; on a tie the earlier segment stays.
        const float fDistance = vGap.Dot(vGap);
        if (fDistance < fBest)
        {
            fBest = fDistance;
            nBest = k;
            vBest = vOnSegment;
        }
    }
    if (nBest >= 0 && nBest < nLast - 1)
    {
        const EyeVec3& p = m_vSpine[static_cast<size_t>(nBest)].m_vPosition;
        const float m = (p - m_vSpine[static_cast<size_t>(nBest) + 1].m_vPosition).Length();
        if (!(m > 0.0f))
            return 0.0f;
        return static_cast<float>(nBest) / static_cast<float>(nLast) +
               ((p - vBest).Length() / m) / static_cast<float>(nLast);
    }
    // A nearest place anywhere on the last segment answers 1, the tip.
    return nBest == nLast - 1 ? 1.0f : 0.0f;
}

// Returns the branch radius blended at fPercent, not the distance of vPoint; the direction runs
// from the axis point there to vPoint and may lean along the axis. Past the last point it returns
// 0 and leaves rvDirection unwritten.
float CBranchNode::GetBendDistance(float fPercent, const EyeVec3& vPoint, EyeVec3& rvDirection)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        const SSpinePoint& s = vSpine[i];
        if (s.m_fPercent < fPercent - 1e-7f)
            continue;
        const SSpinePoint& r = i > 0 ? vSpine[i - 1] : s;
        const float fSpan = s.m_fPercent - r.m_fPercent;
        const float t = fSpan != 0.0f ? (fPercent - r.m_fPercent) / fSpan : 1.0f;
        const EyeVec3 C = r.m_vPosition + (s.m_vPosition - r.m_vPosition) * t;
        rvDirection = vPoint - C;
        // A point exactly on the axis has no direction, so the zero vector is kept.
        if (rvDirection.Length() > 0.0f)
            rvDirection.Normalize();
        return r.m_fRadius + (s.m_fRadius - r.m_fRadius) * t;
    }
    return 0.0f;
}

CSkin* CBranchNode::GetPaintSurface()
{
    return &m_sLod0.m_cSkin0;
}

// nFirst is the position of the triangle's first entry in the index array; a and b weight its
// second and third corners, and the first gets 1 - a - b. The output parameters can already be
// written when the answer is false.
bool CBranchNode::MapHitToLayer(int32_t nFirst, float a, float b, float& rfAround, float& rfAlong, float& rfRatio)
{
    const CSkin* pSkin = GetPaintSurface();
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr || pSkin->m_pVertexExtras == nullptr || nFirst < 0 ||
        static_cast<uint32_t>(nFirst) + 2 >= pSkin->m_uiNumIndices)
        return false;
    float afAround[3];
    float afAlong[3];
    const bool bReversed = IsReversedExtension();
    for (int j = 0; j < 3; ++j)
    {
        const uint32_t uiVertex = pSkin->m_pIndices[nFirst + j];
        if (uiVertex >= pSkin->m_uiNumVertices)
            return false;
        const SSkinVertexExtra& rExtra = pSkin->m_pVertexExtras[uiVertex];
        const float fRange = rExtra.m_vSpineRange.y - rExtra.m_vSpineRange.x;
        if (fRange == 0.0f)
            return false;
        // Rescales the texture coordinate from the vertex's own range to 0..1: with a range of
        // 0.25 to 0.75, 0.5 becomes 0.5 and 0.75 becomes 1.
        afAround[j] = (pSkin->m_pVertices[uiVertex].m_vTexCoords.x - rExtra.m_vSpineRange.x) / fRange;
        // A reversed extension runs its rings the other way round.
        if (bReversed)
            afAround[j] = 1.0f - afAround[j];
        afAlong[j] = rExtra.m_fBoneParameter;
    }
    rfAround = a * afAround[1] + (1.0f - a - b) * afAround[0] + b * afAround[2];
    rfAlong = a * afAlong[1] + (1.0f - a - b) * afAlong[0] + b * afAlong[2];
    // For a broken branch the fraction is scaled by the ratio of the two lengths: 6 over 8 turns
    // 0.5 into 0.375. This comes before the radius lookup, which uses the scaled value.
    if (m_bBroken && m_fSpineLength > 0.0f)
        rfAlong *= m_fLod0Length / m_fSpineLength;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return false;
    // Truncation picks the spine point at or before the fraction, without blending radii; an index
    // outside the spine falls back to the first point.
    const int32_t i = EyeTruncToInt(static_cast<float>(vSpine.size() - 1) * rfAlong);
    const float R = i >= 0 && static_cast<size_t>(i) < vSpine.size() ? vSpine[static_cast<size_t>(i)].m_fRadius
                                                                       : vSpine.front().m_fRadius;
    // Length over circumference, the proportions of the unrolled surface: length 10 at radius 0.5
    // gives about 3.18.
    rfRatio = m_fLod0Length / (R * 2.0f * std::numbers::pi_v<float>);
    return rfRatio > 0.0f;
}

bool CBranchNode::MapHitToLayer(const void* pHit, float fHitU, float fHitV, float& rfU, float& rfV, float& rfAspect)
{
    if (pHit == nullptr)
        return false;
    // The cast is unchecked, so pHit must point to an SRayHit.
    const SRayHit& rHit = *static_cast<const SRayHit*>(pHit);
    return MapHitToLayer(static_cast<int32_t>(rHit.m_uiFirstIndex), fHitU, fHitV, rfU, rfV, rfAspect);
}
