// Places along a spine node: the segment around a fraction, a child's attachment frame and radius, the
// frame and wind block at a fraction, the bend profile, the fork the generation algorithms split at and
// the extents the wind set-up sums.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/SkinVertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float c_fPlacesRadToDeg = 57.2957795f;

// Interpolated orientation, orthonormalised.
EyeMatrix3 BlendFrames(const SSpinePoint& rA, const SSpinePoint& rB, float t)
{
    EyeMatrix3 m;
    for (int e = 0; e < 9; ++e)
        m[e] = rA.m_mOrientation[e] + (rB.m_mOrientation[e] - rA.m_mOrientation[e]) * t;
    m.Orthonormalize();
    return m;
}
} // namespace

bool CSpineNode::FindSpineSegment(float fFraction, int32_t nPart, bool bSecondList, SSpineSegment& rSegment) const
{
    if (m_vLods.empty() || m_vLods.front() == nullptr || nPart < 0 || nPart > 2)
        return false;
    const SSpinePart* pPart = m_vLods.front()->m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return false;
    const std::vector<SSpinePoint>& vPoints = bSecondList ? pPart->m_vSecondPoints : pPart->m_vPoints;
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        if (fFraction - 0.0000001f > vPoints[i].m_fPercent)
            continue;
        const size_t nBefore = i > 0 ? i - 1 : 0;
        const SSpinePoint& rA = vPoints[nBefore];
        const SSpinePoint& rB = vPoints[i];
        rSegment.m_pBefore = &rA;
        rSegment.m_pAfter = &rB;
        rSegment.m_fT = rB.m_fPercent != rA.m_fPercent ? (fFraction - rA.m_fPercent) / (rB.m_fPercent - rA.m_fPercent)
                                                       : 1.0f;
        rSegment.m_nPart = nPart;
        rSegment.m_nBefore = static_cast<int32_t>(nBefore);
        rSegment.m_fDistance = (rB.m_fDistance - rA.m_fDistance) * rSegment.m_fT;
        return true;
    }
    return false;
}

int32_t CSpineNode::ChoosePart(float fFraction, uint32_t uiSide) const
{
    if (!m_bBifurcated || m_vLods.empty() || m_vLods.front() == nullptr)
        return 0;
    const SSpinePart* pMain = m_vLods.front()->m_apParts[0].get();
    const bool bBeyondMain = pMain != nullptr && !pMain->m_vPoints.empty() && fFraction > pMain->m_vPoints.back().m_fPercent;
    if (fFraction > m_fBifurcationSpot || bBeyondMain)
        return (uiSide & 1u) != 0 ? 2 : 1;
    return 0;
}

EyeVec3 CSpineNode::GetSinkOffset(int32_t nReferencePoint) const
{
    const float fSink = const_cast<CSpineNode*>(this)->GetEffectiveSink();
    if (fSink == 0.0f || m_vLods.empty() || m_vLods.front() == nullptr || m_vLods.front()->m_apParts[0] == nullptr)
        return EyeVec3();
    const std::vector<SSpinePoint>& vPoints = m_vLods.front()->m_apParts[0]->m_vPoints;
    if (static_cast<size_t>(nReferencePoint) >= vPoints.size() || (nReferencePoint == 1 && vPoints.size() < 2))
        return EyeVec3();
    return vPoints[static_cast<size_t>(nReferencePoint)].m_mOrientation.GetRow(2) * -fSink;
}

bool CSpineNode::AttachChild(float fPercent, float fAngle, int32_t /*nAnchorIndex*/, EyeVec3& rvPosition,
                             EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                             float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* /*pGenerator*/,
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
        static_assert(sizeof(SSpineAttachInfo) <= sizeof(float) * 16, "fits a spine child's attachment record");
        SSpineAttachInfo sInfo;
        sInfo.m_uiPart = static_cast<uint32_t>(sSegment.m_nPart);
        sInfo.m_uiPoint = static_cast<uint32_t>(sSegment.m_nBefore);
        sInfo.m_fDistance = sSegment.m_fDistance;
        std::memcpy(pContext, &sInfo, sizeof(sInfo));
    }
    const SSpinePoint& rA = *sSegment.m_pBefore;
    const SSpinePoint& rB = *sSegment.m_pAfter;
    const float t = sSegment.m_fT;
    rvPosition = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * t;
    rmatAttachFrame = BlendFrames(rA, rB, t);
    rmatStartFrame = rmatAttachFrame;
    rmatStartFrame.RotateZ(fAngle * 360.0f);
    rfPathValue = rA.m_fDistance + (rB.m_fDistance - rA.m_fDistance) * t + m_fPathValue;
    rfRadius = (rA.m_fRadius + (rB.m_fRadius - rA.m_fRadius) * t) * 0.85f;
    if (bFlag && !GetValueBool(eTypesBranch))
        rfRadius = -1.0f;
    rvPosition += GetSinkOffset(1);
    return true;
}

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

bool CSpineNode::FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame)
{
    SSpineSegment sSegment;
    if (!FindSpineSegment(fPercent, 0, false, sSegment))
        return false;
    const SSpinePoint& rA = *sSegment.m_pBefore;
    const SSpinePoint& rB = *sSegment.m_pAfter;
    rvPosition = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * sSegment.m_fT + GetSinkOffset(1);
    rmatFrame = BlendFrames(rA, rB, sSegment.m_fT);
    return true;
}

void CSpineNode::GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel)
{
    static_assert(sizeof(SBranchWindBlock) == sizeof(SBranchWind));
    SBranchWind sResult;
    DefaultBranchWind(sResult);
    const int nMode = g_pSysApp != nullptr ? g_pSysApp->GetWindMode() : 9;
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
        const bool bFound = FindSpineSegment(fPosition, ChoosePart(fPosition, static_cast<uint32_t>(nAnchor)), false,
                                             sSegment);
        if (nMode == 6 || nMode == 7)
        {
            const SSpinePart* pMain = m_vLods.front()->m_apParts[0].get();
            if (bFound)
                LerpBranchWind(sResult, Block(*sSegment.m_pBefore), Block(*sSegment.m_pAfter), sSegment.m_fT, nMode);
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

void CSpineNode::GetBendPoints(std::vector<std::pair<float, float>>& vPoints)
{
    if (m_bBifurcated || m_vLods.empty() || m_vLods.front() == nullptr || m_vLods.front()->m_apParts[0] == nullptr)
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
        if (fLengths > 0.0f)
        {
            const float c = a.Dot(b) / fLengths;
            fAngle = c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fPlacesRadToDeg;
        }
        vPoints.emplace_back(v[i].m_fPercent, fAngle);
    }
    vPoints.emplace_back(1.0f, 0.0f);
}

void CSpineNode::GetForkInfo(int32_t& rnProngs, float& rfForkPosition)
{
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

void CSpineNode::AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4], float& rfLeafExtent)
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
