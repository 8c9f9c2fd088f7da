// Places along a spine node: the segment around a fraction, a child's attachment frame and radius, the
// frame and wind block at a fraction, the bend profile, the fork the generation algorithms split at and
// the extents the wind set-up sums.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/SkinVertex.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Turns the radians from std::acos in GetBendPoints into degrees: a right angle comes out of acos
// as about 1.5708 and leaves as 90.
constexpr float c_fPlacesRadToDeg = 57.2957795f;

// Interpolated orientation, orthonormalised.
EyeMatrix3 BlendFrames(const SSpinePoint& rA, const SSpinePoint& rB, float t)
{
    EyeMatrix3 m;
    for (int e = 0; e < 9; ++e)
        m[e] = rA.m_mOrientation[e] + (rB.m_mOrientation[e] - rA.m_mOrientation[e]) * t;
    // Blending the nine elements one by one shortens and skews the rows. Halfway between rows (1,
    // 0, 0) and (0, 1, 0) lies (0.5, 0.5, 0), with length 0.707, so the matrix is no rotation
    // until it is orthonormalised.
    m.Orthonormalize();
    return m;
}
} // namespace

// Scans the first LOD's samples of one part for the first one at or past fFraction and pairs it
// with its predecessor. The segment holds pointers into the sample vector, so it must not outlive
// a change to those samples. The result is false, with rSegment untouched, for a bad part number,
// an absent part or a fraction beyond the last sample.
bool CSpineNode::FindSpineSegment(float fFraction, int32_t nPart, bool bSecondList,
                                  SSpineSegment& rSegment) const
{
    if (m_vLods.empty() || m_vLods.front() == nullptr || nPart < 0 || nPart > 2)
        return false;
    const SSpinePart* pPart = m_vLods.front()->m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return false;
    const std::vector<SSpinePoint>& vPoints = bSecondList ? pPart->m_vSecondPoints : pPart->m_vPoints;
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        // The small tolerance lets a fraction that rounding has pushed just above a sample still
        // end on it. Without it, a fraction meant to be the last sample's could run off the end
        // and find nothing.
        if (fFraction - 0.0000001f > vPoints[i].m_fPercent)
            continue;
        // At the first sample there is no predecessor, so both ends become the same point. The
        // fractions are then equal, the blend factor is 1 and the distance 0.
        const size_t nBefore = i > 0 ? i - 1 : 0;
        const SSpinePoint& rA = vPoints[nBefore];
        const SSpinePoint& rB = vPoints[i];
        rSegment.m_pBefore = &rA;
        rSegment.m_pAfter = &rB;
        // Equal fractions would divide by zero, so the later point is taken whole. Otherwise, with
        // samples at 0.2 and 0.4, a fraction of 0.25 gives (0.25 - 0.2) / 0.2 = 0.25.
        rSegment.m_fT = rB.m_fPercent != rA.m_fPercent
                            ? (fFraction - rA.m_fPercent) / (rB.m_fPercent - rA.m_fPercent)
                            : 1.0f;
        rSegment.m_nPart = nPart;
        rSegment.m_nBefore = static_cast<int32_t>(nBefore);
        // This distance is measured from the sample before, not from the start of the spine: with
        // sample distances 10 and 14 and a factor of 0.25 it is 1. FindStartTriangle counts its
        // walk back from a distance of this kind.
        rSegment.m_fDistance = (rB.m_fDistance - rA.m_fDistance) * rSegment.m_fT;
        return true;
    }
    return false;
}

// Picks the part a fraction falls on: 0 is the stem, and past the fork the lowest bit of uiSide
// decides between the arms. With the fork at 0.6, fraction 0.7 and side 5 give part 2, side 4
// gives part 1, and fraction 0.5 gives part 0 for either side.
int32_t CSpineNode::ChoosePart(float fFraction, uint32_t uiSide) const
{
    if (!m_bBifurcated || m_vLods.empty() || m_vLods.front() == nullptr)
        return 0;
    const SSpinePart* pMain = m_vLods.front()->m_apParts[0].get();
    // The stem's samples may stop short of the fork position. A fraction in that gap has no
    // segment on the stem, so it is sent to an arm.
    const bool bBeyondMain =
        pMain != nullptr && !pMain->m_vPoints.empty() && fFraction > pMain->m_vPoints.back().m_fPercent;
    if (fFraction > m_fBifurcationSpot || bBeyondMain)
        return (uiSide & 1u) != 0 ? 2 : 1;
    return 0;
}

// Gives the shift that draws a place back along row 2 of the orientation at the reference sample,
// scaled by the effective sink. A zero sink or a missing sample gives a zero vector, so callers
// can add the result without a test.
EyeVec3 CSpineNode::GetSinkOffset(int32_t nReferencePoint) const
{
    const float fSink = const_cast<CSpineNode*>(this)->GetEffectiveSink();
    if (fSink == 0.0f || m_vLods.empty() || m_vLods.front() == nullptr ||
        m_vLods.front()->m_apParts[0] == nullptr)
        return EyeVec3();
    const std::vector<SSpinePoint>& vPoints = m_vLods.front()->m_apParts[0]->m_vPoints;
    // A negative index becomes a huge value in the cast and is refused by the same comparison. A
    // spine with a single sample therefore gets no shift for reference point 1.
    if (static_cast<size_t>(nReferencePoint) >= vPoints.size() ||
        (nReferencePoint == 1 && vPoints.size() < 2))
        return EyeVec3();
    return vPoints[static_cast<size_t>(nReferencePoint)].m_mOrientation.GetRow(2) * -fSink;
}

// Resolves a child's place in steps: part, segment, blended frame, turn to the side, sink, then
// the child's masks. A failed segment search returns before any output is written, but a refusal
// by the masks comes after all of them are filled, so the return value must be checked before they
// are used. A non-null pContext must point to an SSpineAttachment.
bool CSpineNode::AttachChild(float fPercent, float fAngle, int32_t /*nAnchorIndex*/, EyeVec3& rvPosition,
                             EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                             float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                             bool bFlag)
{
    if (m_vLods.empty())
        return false;
    SSpineSegment sSegment;
    const int32_t nPart = ChoosePart(fPercent, uiSeedId);
    if (!FindSpineSegment(fPercent, nPart, false, sSegment))
        return false;
    if (pContext != nullptr)
    {
        // The child's record is an SSpineAttachment: the fields are written one by one, nothing past it.
        SSpineAttachment& rRecord = *static_cast<SSpineAttachment*>(pContext);
        rRecord.m_nIndex = sSegment.m_nBefore;
        rRecord.m_fDistance = sSegment.m_fDistance;
        rRecord.m_nPart = sSegment.m_nPart;
    }
    const SSpinePoint& rA = *sSegment.m_pBefore;
    const SSpinePoint& rB = *sSegment.m_pAfter;
    const float t = sSegment.m_fT;
    rvPosition = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * t;
    rmatStartFrame = BlendFrames(rA, rB, t);
    // fAngle counts whole turns, so 0.25 turns the frame by 90 degrees. FindSpinePositionNear
    // hands back its angle in the same unit.
    rmatStartFrame.RotateZ(fAngle * 360.0f);
    // The attachment frame is the frame handed out, turned to the child's side, as a branch and the
    // root hand it out: a welding child reads the surface frame at each ring vertex from it, and an
    // unturned frame would put every vertex of its weld rings on one line along the spine.
    rmatAttachFrame = rmatStartFrame;
    // The distance along this spine is added to the node's own path value. Between samples at 10
    // and 14 with a factor of 0.25 the distance is 11, and a node path value of 30 makes it 41.
    rfPathValue = rA.m_fDistance + (rB.m_fDistance - rA.m_fDistance) * t + m_fPathValue;
    // Children are given 85 percent of the interpolated radius. GetRadiusAt applies the same
    // factor, and the two must stay equal for both calls to agree on the radius at a place.
    rfRadius = (rA.m_fRadius + (rB.m_fRadius - rA.m_fRadius) * t) * 0.85f;
    // Minus one says there is no branch surface to take a radius from, the same marker GetRadiusAt
    // returns. It replaces the radius only when the caller asks for it through bFlag.
    if (bFlag && !GetValueBool(eTypesBranch))
        rfRadius = -1.0f;
    // The sink has to be added before the mask test below, so that the masks judge the place that
    // is really handed out.
    rvPosition += GetSinkOffset(1);
    // The child generator's masks may refuse the place.
    return pGenerator == nullptr || PassesChildMasks(pGenerator, rvPosition, rmatStartFrame);
}

// Returns the scaled radius and puts the unscaled one in rfSecond, both at 85 percent. With
// branches switched off both are -1. When no segment covers the fraction the result is 0 and
// rfSecond keeps the caller's value.
float CSpineNode::GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond)
{
    if (!GetValueBool(eTypesBranch))
    {
        rfSecond = -1.0f;
        return -1.0f;
    }
    SSpineSegment sSegment;
    if (!FindSpineSegment(fPercent, ChoosePart(fPercent, uiSeedId), false, sSegment))
        return 0.0f;
    const SSpinePoint& rA = *sSegment.m_pBefore;
    const SSpinePoint& rB = *sSegment.m_pAfter;
    const float t = sSegment.m_fT;
    rfSecond = (rA.m_fUnscaledRadius + (rB.m_fUnscaledRadius - rA.m_fUnscaledRadius) * t) * 0.85f;
    return (rA.m_fRadius + (rB.m_fRadius - rA.m_fRadius) * t) * 0.85f;
}

// Works like AttachChild but without a turn to a side, a mask test or the 0.85 factor. The outputs
// are written only when a segment is found.
bool CSpineNode::FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, uint32_t uiSide,
                                  int32_t& rnCode, float& rfRadius)
{
    SSpineSegment sSegment;
    if (m_vLods.empty() || !FindSpineSegment(fPercent, ChoosePart(fPercent, uiSide), false, sSegment))
        return false;
    const SSpinePoint& rA = *sSegment.m_pBefore;
    const SSpinePoint& rB = *sSegment.m_pAfter;
    const float t = sSegment.m_fT;
    rvPosition = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * t + GetSinkOffset(1);
    rmatFrame = BlendFrames(rA, rB, t);
    // Half the base radius is added as a margin on top of the local radius: a local radius of 2 on
    // a spine with base radius 4 gives 4.
    rfRadius = rA.m_fRadius + (rB.m_fRadius - rA.m_fRadius) * t + 0.5f * m_fBaseRadius;
    rnCode = 14;
    return true;
}

// Builds a capsule around the spine up to fFractionLimit: an axis from the first stem sample to an
// end that moves as samples are visited, and a radius that grows with them. rnFlag and rfRadius
// are set even when the result is false, so the return value decides whether the capsule may be
// used.
bool CSpineNode::FindNearestSpinePoint(EyeVec3& rvStart, float& rfRadius, int32_t& rnFlag, EyeVec3& rvEnd,
                                       float fFractionLimit)
{
    rnFlag = 1;
    rfRadius = 0.0f;
    if (!IsVisibleInTree(false) || m_vLods.empty() || m_vLods.front() == nullptr)
        return false;
    const SSpineLod& rLevel = *m_vLods.front();
    const SSpinePart* pMain = rLevel.m_apParts[0].get();
    if (pMain == nullptr || pMain->m_vPoints.empty())
        return false;
    auto HasVertices = [](const std::unique_ptr<CSkin>& rpSkin)
    { return rpSkin != nullptr && rpSkin->m_uiNumVertices > 0; };
    // Only the stem's branch and frond skins count here. If both are empty there is no capsule,
    // whatever the arms carry.
    if (!HasVertices(pMain->m_pBranchSkin) && !HasVertices(pMain->m_pFrondSkin))
        return false;
    rvStart = pMain->m_vPoints.front().m_vPosition;
    bool bVisited = false;
    const int nParts = m_bBifurcated ? 3 : 1;
    for (int k = 0; k < nParts; ++k)
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        for (size_t j = 0; j < pPart->m_vPoints.size(); ++j)
        {
            const SSpinePoint& rPoint = pPart->m_vPoints[j];
            if (rPoint.m_fPercent > fFractionLimit)
                continue;
            // Without one visited sample rvEnd would never have been written, so the function
            // reports failure further down in that case.
            bVisited = true;
            if (k == 0)
                rvEnd = rPoint.m_vPosition;
            else
            {
                // The arms end the capsule between them.
                const SSpinePart* pLeft = rLevel.m_apParts[1].get();
                const SSpinePart* pRight = rLevel.m_apParts[2].get();
                // Samples of the two arms are paired by index. Where one arm has no partner sample
                // the end stays at the last pair, while the radius below still takes in the extra
                // sample.
                if (pLeft != nullptr && pRight != nullptr && j < pLeft->m_vPoints.size() &&
                    j < pRight->m_vPoints.size())
                    rvEnd = (pLeft->m_vPoints[j].m_vPosition + pRight->m_vPoints[j].m_vPosition) * 0.5f;
            }
            // The capsule's radius reaches every point: its distance off the axis plus the tube's width.
            const EyeVec3 vAxis = rvEnd - rvStart;
            const EyeVec3 vToPoint = rPoint.m_vPosition - rvStart;
            const float u = vToPoint.Length();
            const float fLengths = vAxis.Length() * u;
            float fSin = 0.0f;
            if (fLengths > 0.0f)
            {
                // Rounding can push the cosine slightly past 1, which would make the root's
                // argument negative. The clamp and the max keep the sine a real number.
                const float c = std::clamp(vAxis.Dot(vToPoint) / fLengths, -1.0f, 1.0f);
                fSin = std::sqrt(std::max(0.0f, 1.0f - c * c));
            }
            // The sine times the length is the distance off the axis. A sample 5 away with a
            // cosine of 0.8 has a sine of 0.6 and lies 3 off the axis, and a tube radius of 0.5
            // brings the reach to 3 + 1 = 4.
            rfRadius = std::max(rfRadius, fSin * u + 2.0f * rPoint.m_fRadius);
        }
    }
    if (GetValueBool(eTypesFrond))
        rfRadius = std::max(rfRadius, rLevel.m_fFrondHalfWidth);
    if (!bVisited)
        return false;
    // Both ends move by the same offset, so the axis keeps its length and direction and the radius
    // computed above still holds.
    const EyeVec3 vSink = GetSinkOffset(0);
    rvStart += vSink;
    rvEnd += vSink;
    return true;
}

// Appends this node's start point and its fork point, then lets CNode add its share. A hidden or
// deleted node adds neither point, but the base call still runs.
void CSpineNode::GatherSpineData(std::vector<EyeVec3>& vPoints)
{
    if (!m_vLods.empty() && m_vLods.front() != nullptr && !IsHidden() && !m_bDeleted)
    {
        const SSpineLod& rLevel = *m_vLods.front();
        const SSpinePart* pMain = rLevel.m_apParts[0].get();
        if (pMain != nullptr && !pMain->m_vPoints.empty() && GetParentNode() != nullptr)
            vPoints.push_back(pMain->m_vPoints.front().m_vPosition);
        const SSpinePart* pLeft = rLevel.m_apParts[1].get();
        const SSpinePart* pRight = rLevel.m_apParts[2].get();
        // The stem's last sample and the arms' first samples need not coincide, so the fork is
        // placed at their average. If one of the three is missing, no fork point is added.
        if (m_bBifurcated && pMain != nullptr && !pMain->m_vPoints.empty() && pLeft != nullptr &&
            !pLeft->m_vPoints.empty() && pRight != nullptr && !pRight->m_vPoints.empty())
            vPoints.push_back((pMain->m_vPoints.back().m_vPosition + pLeft->m_vPoints.front().m_vPosition +
                               pRight->m_vPoints.front().m_vPosition) *
                              0.3333f);
    }
    CNode::GatherSpineData(vPoints);
}

// Starts from the default block for the wind mode and overwrites what the spine can supply. With
// no LOD or a mode outside 0 to 7 the defaults go out as they are and rnLevel is not written.
// nAnchor serves as the side that chooses between the arms.
void CSpineNode::GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel)
{
    // The copy at the end fills one struct from the other by bytes, so their sizes have to match.
    static_assert(sizeof(SBranchWindBlock) == sizeof(SBranchWind));
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    SBranchWind sResult;
    DefaultBranchWind(sResult, nMode);
    auto Block = [](const SSpinePoint& rPoint)
    {
        SBranchWind sBlock;
        std::memcpy(sBlock.m_afWords, rPoint.m_sBranchWind, sizeof(sBlock.m_afWords));
        return sBlock;
    };
    if (!m_vLods.empty() && m_vLods.front() != nullptr && nMode >= 0 && nMode <= 7)
    {
        rnLevel = m_nWindLevel;
        SSpineSegment sSegment;
        const bool bFound = FindSpineSegment(fPosition, ChoosePart(fPosition, static_cast<uint32_t>(nAnchor)),
                                             false, sSegment);
        if (nMode == 6 || nMode == 7)
        {
            const SSpinePart* pMain = m_vLods.front()->m_apParts[0].get();
            // In modes 6 and 7 a fraction with no segment takes the stem's last block from 1
            // upwards and its first block from 0 downwards. Anything between that still finds no
            // segment keeps the default block.
            if (bFound)
                LerpBranchWind(sResult, Block(*sSegment.m_pBefore), Block(*sSegment.m_pAfter), sSegment.m_fT,
                               nMode);
            else if (pMain != nullptr && !pMain->m_vPoints.empty() && fPosition >= 1.0f)
                sResult = Block(pMain->m_vPoints.back());
            else if (pMain != nullptr && !pMain->m_vPoints.empty() && fPosition <= 0.0f)
                sResult = Block(pMain->m_vPoints.front());
        }
        else
        {
            // The first four words only: 1 and 3 blend linearly; 0 and 2 carry a weight in thousandths in
            // their whole part, which blends on its own, and keep the fraction of the first point.
            for (int w = 0; w < 4; ++w)
                sResult.m_afWords[w] = 0.0f;
            // Without a segment the four words stay at the zeros just written, while the words
            // after them keep their defaults.
            if (bFound)
                for (int w = 0; w < 4; ++w)
                {
                    const float a = sSegment.m_pBefore->m_sBranchWind[w];
                    const float b = sSegment.m_pAfter->m_sBranchWind[w];
                    if (w == 1 || w == 3)
                    {
                        sResult.m_afWords[w] = a + (b - a) * sSegment.m_fT;
                        continue;
                    }
                    const float fWholeA = std::trunc(a);
                    const float fWholeB = std::trunc(b);
                    // With a = 1000.25, b = 3000.75 and a factor of 0.5, the whole parts divided
                    // by 1000 are 1 and 3. They blend to 2, which becomes 2000, and the first
                    // point's fraction makes the result 2000.25.
                    const float fBlend = std::trunc(
                        ((std::trunc(fWholeB / 1000.0f) - std::trunc(fWholeA / 1000.0f)) * sSegment.m_fT +
                         std::trunc(fWholeA / 1000.0f)) *
                        1000.0f);
                    sResult.m_afWords[w] = fBlend + (a - fWholeA);
                }
        }
    }
    std::memcpy(rBlock.m_afValues, sResult.m_afWords, sizeof(rBlock.m_afValues));
}

// Appends pairs of spine fraction and turn in degrees to vPoints without clearing it. The first
// and last pairs are fixed at angle 0, since an end has no second segment to turn against. A
// forked spine or one with fewer than three samples adds nothing.
void CSpineNode::GetBendPoints(std::vector<std::pair<float, float>>& vPoints)
{
    if (m_bBifurcated || m_vLods.empty() || m_vLods.front() == nullptr ||
        m_vLods.front()->m_apParts[0] == nullptr)
        return;
    const std::vector<SSpinePoint>& v = m_vLods.front()->m_apParts[0]->m_vPoints;
    if (v.size() < 3)
        return;
    vPoints.emplace_back(0.0f, 0.0f);
    for (size_t i = 1; i + 1 < v.size(); ++i)
    {
        const EyeVec3 a = v[i].m_vPosition - v[i - 1].m_vPosition;
        const EyeVec3 b = v[i + 1].m_vPosition - v[i].m_vPosition;
        float fAngle = 0.0f;
        const float fLengths = a.Length() * b.Length();
        // Two samples at the same place make a segment of zero length, which has no direction. The
        // angle stays 0 there instead of dividing by zero.
        if (fLengths > 0.0f)
        {
            const float c = a.Dot(b) / fLengths;
            // Rounding may leave the cosine just outside -1 to 1, where acos gives no number, so
            // both ends are answered directly. Segments along (1, 0, 0) and (0, 1, 0) have cosine
            // 0 and give 90.
            fAngle = c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fPlacesRadToDeg;
        }
        vPoints.emplace_back(v[i].m_fPercent, fAngle);
    }
    vPoints.emplace_back(1.0f, 0.0f);
}

void CSpineNode::GetForkInfo(int32_t& rnProngs, float& rfForkPosition)
{
    // The fork is reported only when the adjust-frequency property is on as well. Otherwise the
    // node answers as CNode does, even though its spine is forked.
    if (m_bBifurcated && GetValueBool(eBifurcationAdjustFrequency))
    {
        rnProngs = 2;
        rfForkPosition = m_fBifurcationSpot;
        return;
    }
    CNode::GetForkInfo(rnProngs, rfForkPosition);
}

bool CSpineNode::FollowsParentGeometry()
{
    return m_bWelding;
}

// Nodes on wind level 1 add their start position and a count, from which a mean can be formed, and
// raise the first extent to their length. Level 2 raises the second extent only. Starts at heights
// 2 and 4 leave a sum of 6 and a count of 2.
void CSpineNode::AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                                       float& rfLeafExtent)
{
    if (m_bValidPosition && !IsHidden() && !m_bDeleted)
    {
        if (m_nWindLevel == 1)
        {
            for (int i = 0; i < 3; ++i)
                afSum[i] += m_vecStart[i];
            ++rnCount;
            afExtents[0] = std::max(afExtents[0], m_fSpineLength);
        }
        else if (m_nWindLevel == 2)
            afExtents[1] = std::max(afExtents[1], m_fSpineLength);
    }
    CNode::AccumulateTreeExtents(afSum, rnCount, afExtents, rfLeafExtent);
}

// ---- Rays against the spine ----------------------------------------------------------------------------

uint32_t CSpineNode::FindStartTriangle(int32_t nPart, int32_t nPoint, float fDistance, float fSearch) const
{
    // Walks back from nPoint until fSearch is covered and returns the first index stored at the
    // sample reached. With distances 0, 4, 8 and 12, point 2, fDistance 1 and fSearch 4, one step
    // makes the covered length 5 and the walk stops at point 1. The LOD and the part must exist,
    // as neither is checked.
    const SSpinePart* pPart = m_vLods.front()->m_apParts[static_cast<size_t>(nPart)].get();
    const std::vector<SSpinePoint>& vPoints = pPart->m_vPoints;
    if (vPoints.empty())
        return 0;
    int32_t k = std::clamp(nPoint, 0, static_cast<int32_t>(vPoints.size()) - 1);
    float f = fDistance;
    while (k > 0 && fSearch > f)
    {
        f += vPoints[static_cast<size_t>(k)].m_fDistance - vPoints[static_cast<size_t>(k) - 1].m_fDistance;
        --k;
    }
    return vPoints[static_cast<size_t>(k)].m_uiFirstIndex;
}

// Casts a ray at the branch skins first and turns to the frond meshes when those give nothing.
// pInfo narrows the branch search to the stretch near an attachment, and null searches the skins
// from their start. rVertex and rExtra are written only on a hit, while rnPart is set to 0 at
// once.
bool CSpineNode::IntersectSurface(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                                  SSkinVertexExtra& rExtra, float fSearch, const SSpineAttachInfo* pInfo,
                                  int32_t& rnPart) const
{
    rnPart = 0;
    if (m_vLods.empty() || m_vLods.front() == nullptr)
        return false;
    const SSpineLod& rLevel = *m_vLods.front();
    struct SHit
    {
        bool m_bHit = false;
        float m_fDistance = FLT_MAX;
        SSkinVertex m_sVertex;
        SSkinVertexExtra m_sExtra;
    };
    // One skin test from a start index with a facing limit into a part's result.
    auto Test = [&](const CSkin* pSkin, uint32_t uiFirst, float fFacing, SHit& rHit)
    {
        // The slot is cleared first because it may be used twice, once for the branch skin and
        // again for the frond mesh.
        rHit = SHit();
        if (pSkin == nullptr)
            return false;
        rHit.m_bHit =
            pSkin->IntersectRayFrom(vOrigin, vDirection, rHit.m_sVertex, rHit.m_sExtra, rHit.m_fDistance,
                                    fSearch, uiFirst, pSkin->m_bAnchorOffset, true, fFacing);
        // The skin test receives the distance by reference, so a miss is set back to FLT_MAX. The
        // choice of the winner compares distances alone and relies on this.
        if (!rHit.m_bHit)
            rHit.m_fDistance = FLT_MAX;
        return rHit.m_bHit;
    };
    auto Branch = [&](int k) -> const CSkin*
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get();
        return pPart != nullptr ? pPart->m_pBranchSkin.get() : nullptr;
    };
    auto Mesh = [&](int k) -> const CSkin*
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get();
        return pPart != nullptr ? pPart->m_pFrondMeshSkin.get() : nullptr;
    };
    auto PointCount = [&](int k)
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get();
        return pPart != nullptr ? static_cast<int32_t>(pPart->m_vPoints.size()) : 0;
    };
    SHit asHits[3];
    if (!m_bBifurcated)
    {
        uint32_t uiStart = 0;
        float fFacing = 1.0f;
        // A point index past the stem's samples is ignored, and the skin is then searched from
        // index 0 with the wide facing limit, as if there were no hint.
        if (pInfo != nullptr && static_cast<int32_t>(pInfo->m_uiPoint) < PointCount(0))
        {
            uiStart = pInfo->m_uiPoint == 0 ? 0
                                            : FindStartTriangle(0, static_cast<int32_t>(pInfo->m_uiPoint),
                                                                pInfo->m_fDistance, fSearch);
            fFacing = -0.25f;
        }
        if (Test(Branch(0), uiStart, fFacing, asHits[0]) || Test(Mesh(0), 0, 1.0f, asHits[0]))
        {
            rVertex = asHits[0].m_sVertex;
            rExtra = asHits[0].m_sExtra;
            return true;
        }
        return false;
    }

    // A forked spine: each part keeps its own nearest hit.
    bool bMeshes = false;
    bool bChoose = false;
    if (pInfo == nullptr)
    {
        for (int k = 0; k < 3; ++k)
            Test(Branch(k), 0, 1.0f, asHits[k]);
        bChoose = asHits[0].m_bHit;
    }
    else if (pInfo->m_uiPart == 0)
    {
        const int32_t nPoint = static_cast<int32_t>(pInfo->m_uiPoint);
        const int32_t nCount = PointCount(0);
        const uint32_t uiStart = nPoint == 0 ? 0
                                 : nPoint >= nCount
                                     ? FindStartTriangle(0, 0, pInfo->m_fDistance, fSearch)
                                     : FindStartTriangle(0, nPoint, pInfo->m_fDistance, fSearch);
        if (Test(Branch(0), uiStart, -0.25f, asHits[0]))
            bChoose = true;
        else
        {
            const std::vector<SSpinePoint>& vMain = rLevel.m_apParts[0]->m_vPoints;
            // If the search length ends before the stem does, the arms are out of reach and the
            // frond meshes are tried next. With the stem ending at 20, the point at 12 and a
            // search of 5, the 8 left over is enough. A search of 9 would cross the fork and test
            // both arms.
            const bool bWithinMain =
                nPoint < nCount && !vMain.empty() &&
                fSearch <= vMain.back().m_fDistance - vMain[static_cast<size_t>(nPoint)].m_fDistance;
            if (bWithinMain)
                bMeshes = true;
            else
            {
                Test(Branch(1), 0, -0.25f, asHits[1]);
                Test(Branch(2), 0, -0.25f, asHits[2]);
            }
        }
    }
    else
    {
        const int k = pInfo->m_uiPart == 1 ? 1 : 2;
        const SSpinePart* pArm = rLevel.m_apParts[static_cast<size_t>(k)].get();
        if (pArm == nullptr || pArm->m_vPoints.empty())
            bMeshes = true;
        else
        {
            // Walk back on the arm to the point where the search starts.
            const std::vector<SSpinePoint>& vArm = pArm->m_vPoints;
            int32_t nPoint =
                std::clamp(static_cast<int32_t>(pInfo->m_uiPoint), 0, static_cast<int32_t>(vArm.size()) - 1);
            float f = pInfo->m_fDistance;
            // This is the walk of FindStartTriangle, repeated because the sample index itself is
            // needed: reaching 0 means the search may extend past the fork.
            while (nPoint > 0 && fSearch > f)
            {
                f += vArm[static_cast<size_t>(nPoint)].m_fDistance -
                     vArm[static_cast<size_t>(nPoint) - 1].m_fDistance;
                --nPoint;
            }
            if (nPoint > 0)
            {
                if (Branch(k) == nullptr)
                    bMeshes = true;
                else
                    Test(Branch(k), vArm[static_cast<size_t>(nPoint)].m_uiFirstIndex, -0.25f, asHits[k]);
            }
            else
            {
                // The search has come back to the base of the arm, so the hit may lie on either
                // arm or near the stem's end. All three are tested, the stem from a start walked
                // back from its last sample.
                Test(Branch(1), 0, -0.25f, asHits[1]);
                Test(Branch(2), 0, -0.25f, asHits[2]);
                const int32_t nMain = PointCount(0);
                const uint32_t uiStart =
                    nMain <= 1 ? 0 : FindStartTriangle(0, nMain - 1, pInfo->m_fDistance, fSearch);
                bChoose = Test(Branch(0), uiStart, -0.25f, asHits[0]);
            }
        }
    }
    if (!bChoose && !bMeshes && !asHits[1].m_bHit && !asHits[2].m_bHit)
        bMeshes = true;
    // At this point no branch skin has a hit, so overwriting the three slots loses nothing, and
    // branch and mesh hits never compete with each other.
    if (bMeshes)
        for (int k = 0; k < 3; ++k)
            Test(Mesh(k), 0, 1.0f, asHits[k]);

    int nWinner = -1;
    // An arm wins only when it is strictly nearer than the other two parts. Distances 5, 3 and 4
    // choose part 1. If the stem and one arm both hit at 3 and the other arm misses, the stem is
    // chosen.
    if (asHits[1].m_fDistance < asHits[0].m_fDistance && asHits[1].m_fDistance < asHits[2].m_fDistance)
        nWinner = 1;
    else if (asHits[2].m_fDistance < asHits[0].m_fDistance && asHits[2].m_fDistance < asHits[1].m_fDistance)
        nWinner = 2;
    else if (asHits[0].m_bHit)
        nWinner = 0;
    if (nWinner < 0)
        return false;
    rVertex = asHits[nWinner].m_sVertex;
    rExtra = asHits[nWinner].m_sExtra;
    rnPart = nWinner;
    return true;
}

// Turns a point in space into the fraction, angle and part that describe a place on this spine. It
// finds the nearest part, asks AttachChild for the place there, then measures the angle in a plane
// through that place. rnPart and rfFraction may already be changed when the result is false.
bool CSpineNode::FindSpinePositionNear(const EyeVec3& vPoint, float& rfFraction, float& rfAngle,
                                       int32_t& rnPart, const EyeVec3& vFirstPlane,
                                       const EyeVec3& vSecondPlane, const EyeVec3& vRayDirection)
{
    if (m_vLods.empty() || m_vLods.front() == nullptr)
        return false;
    rnPart = 0;
    // The nearest point of each part's samples.
    auto Closest = [&](int k, float& rfDistance, float& rfAt)
    {
        rfDistance = FLT_MAX;
        const SSpinePart* pPart = m_vLods.front()->m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            return;
        const std::vector<SSpinePoint>& v = pPart->m_vPoints;
        // The second half of the condition admits a part with a single sample, which has no
        // segment. The body then runs once with a zero-length segment and breaks out.
        for (size_t i = 0; i + 1 < v.size() || (i == 0 && v.size() == 1); ++i)
        {
            const EyeVec3 a = v[i].m_vPosition;
            const EyeVec3 ab = v.size() > 1 ? v[i + 1].m_vPosition - a : EyeVec3();
            const float fLength = ab.LengthSquared();
            const float t = fLength > 0.0f ? std::clamp((vPoint - a).Dot(ab) / fLength, 0.0f, 1.0f) : 0.0f;
            const float d = (a + ab * t - vPoint).Length();
            if (d < rfDistance)
            {
                rfDistance = d;
                rfAt = v.size() > 1 ? v[i].m_fPercent + (v[i + 1].m_fPercent - v[i].m_fPercent) * t
                                    : v[i].m_fPercent;
            }
            if (v.size() == 1)
                break;
        }
    };
    float d0 = FLT_MAX;
    float d1 = FLT_MAX;
    float d2 = FLT_MAX;
    float t0 = 0.0f;
    float t1 = 0.0f;
    float t2 = 0.0f;
    Closest(0, d0, t0);
    float fFraction = t0;
    if (m_bBifurcated)
    {
        Closest(1, d1, t1);
        Closest(2, d2, t2);
        // An arm replaces the stem only if it is strictly nearer, and a tie between the arms goes
        // to part 2. DistanceToSpine settles ties the same way.
        if (d0 > d2 && d1 >= d2)
        {
            rnPart = 2;
            fFraction = t2;
        }
        else if (d0 > d1 && d1 <= d2)
        {
            rnPart = 1;
            fFraction = t1;
        }
    }
    EyeVec3 vPosition;
    EyeMatrix3 mFrame;
    EyeMatrix3 mScratch;
    float fPath = 0.0f;
    float fRadius = 0.0f;
    // Angle 0 yields the unturned frame, which is the reference the angle below is measured from.
    // Past the fork, side 1 leads ChoosePart to part 2 and side 0 to part 1. The masks of this
    // node's generator can refuse the place here.
    if (!AttachChild(fFraction, 0.0f, -1, vPosition, mFrame, mScratch, fPath, fRadius, nullptr,
                     rnPart == 2 ? 1u : 0u, m_pGenerator, false))
        return false;
    rfFraction = fFraction;
    const EyeVec3 n = vSecondPlane.Cross(vFirstPlane).Normalized();
    const float fFacing = vRayDirection.Dot(n);
    // The ray has to run against the plane's normal. This also keeps out a ray parallel to the
    // plane, which would make the division below one by zero.
    if (fFacing >= 0.0f)
        return false;
    // The start is moved 100 units back along the ray so that the plane is normally crossed ahead
    // of it. A crossing that is still behind gives a negative s and is refused.
    const EyeVec3 vStart = vPoint - vRayDirection * 100.0f;
    const float s = (vPosition - vStart).Dot(n) / fFacing;
    if (s < 0.0f)
        return false;
    const EyeVec3 h = vStart + vRayDirection * s - vPosition;
    // The result is in turns, from -0.5 to 0.5. An offset along row 1 of the frame gives 0, and
    // one along row 0 gives a quarter turn with a negative sign, -0.25.
    rfAngle = std::atan2(h.Dot(mFrame.GetRow(0)), h.Dot(mFrame.GetRow(1))) / (-2.0f * 3.14159265f);
    return true;
}

bool CSpineNode::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                              SSkinVertexExtra& rExtra, float fAccept, int32_t /*nHintIndex*/,
                              float /*fHintDistance*/)
{
    // A hint of point and distance alone could lie on any part, so every part is searched from its start.
    int32_t nPart = 0;
    return IntersectSurface(vOrigin, vDirection, rVertex, rExtra, fAccept, nullptr, nPart);
}
