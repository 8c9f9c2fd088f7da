// The subdivision spine of a SubD branch and the placement of its ordinary children. The cage's
// Catmull-Clark surface shrinks inside the branch's level-0 skin, most for a coarse cage; a child that
// is not itself part of the cage is pulled from the skin toward the smoothed spine that surface
// follows, so it does not float above the surface it grows from.

#include "generators/branch/BranchNode.h"

#include "generators/cage/CageNode.h"

#include <algorithm>

// Walks the points in order and stops at the first whose m_fPercent is not below fPercent, give or
// take 0.0000001, so the percents must ascend. With points at 0, 0.5 and 1, a query of 0.75 stops
// at the third and answers the fraction 0.25 / 0.5 = 0.5 from the second. Both pointers refer into
// vSpine and go stale when that vector changes. An empty spine or a query past the last point
// answers false with the outputs untouched.
bool FindSpineSegmentAt(float fPercent, const SSpinePoint*& rpPoint, const SSpinePoint*& rpPrevious,
                        float& rfFraction, SSpineAttachment* pAttachment,
                        const std::vector<SSpinePoint>& vSpine, int32_t& rnPreviousIndex, int32_t& rnIndex)
{
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        if (vSpine[i].m_fPercent < fPercent - 0.0000001f)
            continue;
        // The first point has no predecessor, so it is paired with itself; the equal percents then
        // give the fraction 1 instead of a division by zero.
        const size_t nPrevious = i > 0 ? i - 1 : 0;
        const SSpinePoint& A = vSpine[i];
        const SSpinePoint& B = vSpine[nPrevious];
        rfFraction =
            A.m_fPercent != B.m_fPercent ? (fPercent - B.m_fPercent) / (A.m_fPercent - B.m_fPercent) : 1.0f;
        rpPoint = &A;
        rpPrevious = &B;
        rnIndex = static_cast<int32_t>(i);
        rnPreviousIndex = static_cast<int32_t>(nPrevious);
        if (pAttachment != nullptr)
        {
            pAttachment->m_nIndex = rnPreviousIndex;
            // Measured from the previous point, not from the start of the spine.
            pAttachment->m_fDistance = (A.m_fDistance - B.m_fDistance) * rfFraction;
        }
        return true;
    }
    return false;
}

// Answers -1 without a cage, which callers must tell apart from 0, the answer for a cage that is
// no CCageNode or has a level of 0 or below.
int32_t CBranchNode::GetEnclosingCageLevel()
{
    CNode* pCage = FindCageAncestor();
    if (pCage == nullptr)
        return -1;
    CCageNode* pCageKind = dynamic_cast<CCageNode*>(pCage);
    return pCageKind != nullptr ? std::max(pCageKind->GetSubdivisionLevel(), 0) : 0;
}

void CBranchNode::ComputeSubDSpine()
{
    if (m_pSubD == nullptr)
        return;
    std::vector<SSpinePoint>& vOut = m_pSubD->m_vSpine;
    // Cleared before the source is checked, so an empty level-0 spine leaves no stale points
    // behind.
    vOut.clear();
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    const int32_t n = static_cast<int32_t>(vSpine.size());
    if (n == 0)
        return;
    const int32_t nCageLevel = GetEnclosingCageLevel();
    const int32_t k = nCageLevel < 0 ? 5 : nCageLevel + 2;
    // Indices beyond either end repeat the end point, so the curve starts at the first point: the
    // window for i = 0 reads points 0, 0, 0 and 1.
    auto Point = [&](int32_t i) -> const SSpinePoint&
    { return vSpine[static_cast<size_t>(std::clamp(i, 0, n - 1))]; };
    auto Append = [&](const SSpinePoint& rPoint)
    {
        // The repeated end points yield coinciding samples; dropping them keeps zero-length
        // segments out of the result.
        if (vOut.empty() || !(vOut.back().m_vPosition == rPoint.m_vPosition))
            vOut.push_back(rPoint);
    };
    for (int32_t i = -1; i < n; ++i)
    {
        const SSpinePoint& P0 = Point(i - 2);
        const SSpinePoint& P1 = Point(i - 1);
        const SSpinePoint& P2 = Point(i);
        const SSpinePoint& P3 = Point(i + 1);
        for (int32_t j = 0; j < k; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(k);
            const float t2 = t * t;
            const float t3 = t2 * t;
            // Uniform cubic B-spline weights, which sum to 1. At t = 0 they are 1/6, 4/6, 1/6 and
            // 0, so the curve passes near the inner points rather than through them, which is what
            // smooths the spine.
            const float w0 = (1.0f - t) * (1.0f - t) * (1.0f - t) / 6.0f;
            const float w1 = (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f;
            const float w2 = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f;
            const float w3 = t3 / 6.0f;
            SSpinePoint sPoint;
            sPoint.m_vPosition =
                P0.m_vPosition * w0 + P1.m_vPosition * w1 + P2.m_vPosition * w2 + P3.m_vPosition * w3;
            for (int e = 0; e < 9; ++e)
                sPoint.m_mOrientation[e] = P0.m_mOrientation[e] * w0 + P1.m_mOrientation[e] * w1 +
                                           P2.m_mOrientation[e] * w2 + P3.m_mOrientation[e] * w3;
            // A blend of rotation matrices element by element is in general no rotation any more.
            sPoint.m_mOrientation.Orthonormalize();
            sPoint.m_fRadius = P0.m_fRadius * w0 + P1.m_fRadius * w1 + P2.m_fRadius * w2 + P3.m_fRadius * w3;
            Append(sPoint);
        }
    }
    // The last window runs toward (second to last + 5 * last) / 6, short of the tip, so the last
    // point itself is added to make both spines end together.
    SSpinePoint sLast;
    sLast.m_vPosition = vSpine.back().m_vPosition;
    sLast.m_mOrientation = vSpine.back().m_mOrientation;
    sLast.m_fRadius = vSpine.back().m_fRadius;
    Append(sLast);

    float fLength = 0.0f;
    for (size_t i = 0; i < vOut.size(); ++i)
    {
        if (i > 0)
            fLength += (vOut[i].m_vPosition - vOut[i - 1].m_vPosition).Length();
        vOut[i].m_fDistance = fLength;
    }
    // Fractions follow the smoothed spine's own length and ascend, as FindSpineSegmentAt needs. A
    // spine without length gets 0 throughout.
    for (SSpinePoint& rPoint : vOut)
        rPoint.m_fPercent = fLength > 0.0f ? rPoint.m_fDistance / fLength : 0.0f;
}

bool CBranchNode::FindCageSpineSegmentAt(float fPercent, const SSpinePoint*& rpPoint,
                                         const SSpinePoint*& rpPrevious, float& rfFraction,
                                         int32_t& rnPreviousIndex, int32_t& rnIndex)
{
    if (m_pSubD == nullptr)
        return false;
    return FindSpineSegmentAt(fPercent, rpPoint, rpPrevious, rfFraction, nullptr, m_pSubD->m_vSpine,
                              rnPreviousIndex, rnIndex);
}

bool CBranchNode::NeedsPrepass()
{
    const int32_t nSkinType = GetValueChoice(eSkinType);
    return nSkinType == 1 || nSkinType == 2;
}

bool CBranchNode::AsksNodesForPrepass()
{
    return true;
}

bool CBranchNode::HasPrepassChildPlacement()
{
    // Only a branch that belongs to a cage has a smoothed surface to place toward; without one its
    // children sit on its skin as on any branch (the placement toward the cage would place nothing).
    return FindCageAncestor() != nullptr;
}

bool CBranchNode::AttachChildInPrepass(float fPercent, float fAngle, EyeVec3& rvPosition,
                                       EyeMatrix3& rmatStartFrame, float& rfPathValue, uint32_t uiSeedId,
                                       CGenerator* pGenerator)
{
    if (m_pSubD == nullptr || m_pSubD->m_bAttachmentFailed)
        return false;
    const int32_t c = GetEnclosingCageLevel();
    if (c < 0 || m_pSubD->m_vSpine.empty())
        return false;
    EyeMatrix3 matAttach;
    float fRadius = 0.0f;
    // Level 0 must leave here: the child goes on the skin, and the pull below would divide by (0 +
    // 3) * 0.
    if (c == 0)
        return AttachChild(fPercent, fAngle, m_nAnchorIndex, rvPosition, rmatStartFrame, matAttach,
                           rfPathValue, fRadius, nullptr, uiSeedId, pGenerator, true);

    const SSpinePoint* pA = nullptr;
    const SSpinePoint* pB = nullptr;
    float f = 0.0f;
    int32_t nPrevious = 0, nIndex = 0;
    if (!FindCageSpineSegmentAt(fPercent, pA, pB, f, nPrevious, nIndex))
        return false;
    const SSpinePoint& A = *pA;
    const SSpinePoint& B = *pB;
    EyeVec3 vPoint = B.m_vPosition + (A.m_vPosition - B.m_vPosition) * f;
    // The skin point at the same place; the smoothed surface lies between it and the subdivision spine,
    // closer to the spine the more levels the cage refines.
    EyeVec3 vSurface;
    EyeMatrix3 matSurface;
    float fSurfacePath = 0.0f;
    // Only the skin position is used from this call. The angle and the generator are held back
    // because the turn and the mask test are applied below to the final placement. If the call
    // fails, the child stays on the smoothed spine.
    if (AttachChild(fPercent, 0.0f, -1, vSurface, matSurface, matAttach, fSurfacePath, fRadius, nullptr,
                    uiSeedId, nullptr, true))
    {
        // The share of the way from skin to spine: 1 - 1/4 = 0.75 at level 1, 1 - 1/10 = 0.9 at
        // level 2, approaching 1 with further levels.
        const float v = 1.0f - 1.0f / static_cast<float>((c + 3) * c);
        vPoint = vSurface + (vPoint - vSurface) * v;
    }
    EyeMatrix3 m;
    for (int e = 0; e < 9; ++e)
        m[e] = B.m_mOrientation[e] + (A.m_mOrientation[e] - B.m_mOrientation[e]) * f;
    m.Orthonormalize();
    // fAngle is a fraction of a full turn, so 0.25 turns the frame by 90 degrees; here it does not
    // move the point.
    m.RotateZ(fAngle * 360.0f);
    const float fSink = GetEffectiveSink();
    if (fSink != 0.0f && m_sLod0.m_vSpine.size() > 1)
        vPoint -= m_sLod0.m_vSpine[1].m_mOrientation.GetRow(2) * fSink;
    // Tested after the pull and the sink, so the masks see the final position; a rejected child
    // leaves the output parameters unwritten.
    if (pGenerator != nullptr && !PassesChildMasks(pGenerator, vPoint, m))
        return false;
    rvPosition = vPoint;
    rmatStartFrame = m;
    rfPathValue = B.m_fDistance + (A.m_fDistance - B.m_fDistance) * f + m_fPathValue;
    return true;
}
