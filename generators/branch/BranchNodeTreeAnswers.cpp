// Small answers a branch gives the tree model, its children and the edit tools: growth wind factors,
// the first ring's U span, the split mode, the collision capsule, where a click lies on the branch, the
// reference of hand-drawn children and the faces handed to a subdivision cage.

#include "generators/branch/BranchNode.h"

#include <algorithm>
#include <cmath>

namespace
{
// The length fraction of the point of a spine polyline nearest to a point.
float NearestSpinePercent(const std::vector<SSpinePoint>& vSpine, const EyeVec3& vPoint)
{
    if (vSpine.size() == 1)
        return vSpine.front().m_fPercent;
    float fBest = -1.0f;
    float fPercent = 0.0f;
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        const EyeVec3& a = vSpine[i].m_vPosition;
        const EyeVec3 d = vSpine[i + 1].m_vPosition - a;
        const float fLength = d.Dot(d);
        const float t = fLength > 0.0f ? std::clamp((vPoint - a).Dot(d) / fLength, 0.0f, 1.0f) : 0.0f;
        const float fDistance = (a + d * t - vPoint).Length();
        if (fBest < 0.0f || fDistance < fBest)
        {
            fBest = fDistance;
            fPercent = vSpine[i].m_fPercent + (vSpine[i + 1].m_fPercent - vSpine[i].m_fPercent) * t;
        }
    }
    return fPercent;
}
} // namespace

void CBranchNode::GetGrowthWindFactors(float (&afFactors)[4], bool (&abSet)[4])
{
    for (int i = 0; i < 4; ++i)
    {
        afFactors[i] = m_pGrowth != nullptr ? m_pGrowth->m_afWindFactors[i] : 0.0f;
        abSet[i] = m_pGrowth != nullptr && m_pGrowth->m_abWindFactorSet[i];
    }
}

void CBranchNode::GetBaseRingUSpan(float& rfRadius, float& rfSpan)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return;
    rfRadius = m_fStartRadius;
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    const SSpinePoint& rFirst = vSpine.front();
    if (rFirst.m_nRingCount <= 0 || rFirst.m_nRingStart < 0 ||
        static_cast<uint32_t>(rFirst.m_nRingStart + rFirst.m_nRingCount) > rSkin.m_uiNumVertices)
    {
        rfSpan = 0.0f;
        return;
    }
    rfSpan = rSkin.m_pVertices[rFirst.m_nRingStart + rFirst.m_nRingCount - 1].m_vTexCoords.x -
             rSkin.m_pVertices[rFirst.m_nRingStart].m_vTexCoords.x;
}

int32_t CBranchNode::GetSplitMode()
{
    return m_sLod0.m_avHalfSpines[0].empty() && m_sLod0.m_avHalfSpines[1].empty() ? 1 : m_nSplitMode;
}

bool CBranchNode::GetCollisionCapsule(EyeVec3& rvStart, float& rfRadius, bool& rbClosed, EyeVec3& rvEnd, float fLimit)
{
    rbClosed = true;
    rfRadius = 0.0f;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (!IsVisibleInTree(false) || vSpine.empty() || m_sLod0.m_cSkin0.m_uiNumIndices == 0 ||
        (m_sLod0.m_uFlags & 1u) != 0)
        return false;
    rvStart = vSpine.front().m_vPosition;
    bool bAny = false;
    for (const SSpinePoint& rPoint : vSpine)
    {
        if (rPoint.m_fPercent > fLimit)
            break;
        rvEnd = rPoint.m_vPosition;
        rfRadius = std::max(rfRadius, 2.0f * rPoint.m_fRadius);
        bAny = true;
    }
    if (!bAny)
        return false;
    const EyeVec3 vSink = vSpine.front().m_mOrientation.GetRow(2) * GetEffectiveSink();
    rvStart = rvStart - vSink;
    rvEnd = rvEnd - vSink;
    return true;
}

bool CBranchNode::GetPlacementAtPoint(const EyeVec3& vPoint, float& rfAlong, float& rfAround, int32_t& rnFlag,
                                      const EyeVec3& vU, const EyeVec3& vV, const EyeVec3& vW)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return false;
    rnFlag = 0;
    rfAlong = NearestSpinePercent(vSpine, vPoint);
    EyeVec3 Q;
    EyeMatrix3 F, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    if (!AttachChild(rfAlong, 0.0f, -1, Q, F, matAttach, fPath, fRadius, nullptr, 0, m_pGenerator, false))
        return false;
    // Only a click on the side of the branch that faces the view.
    EyeVec3 n = vV.Cross(vU);
    if (n.Normalize() <= 0.0f || n.Dot(vW) >= 0.0f)
        return false;
    // The frame a child would get there: this node's start frame relative to its own attachment,
    // applied to the branch's frame at the place (rows are axes: G = N x F).
    EyeMatrix3 matAttachT = m_matAttachFrame;
    matAttachT.Transpose();
    const EyeMatrix3 N = matAttachT.Multiply(m_matStartFrame);
    const EyeMatrix3 G = F.Multiply(N);
    EyeVec3 d = vPoint - Q;
    EyeVec3 vAxis = G.GetRow(1);
    const float fDirection = d.Normalize();
    const float fAxis = vAxis.Normalize();
    rfAround = 0.0f;
    if (fDirection <= 0.0f || fAxis <= 0.0f)
        return true;
    const float fCos = std::clamp(d.Dot(vAxis), -1.0f, 1.0f);
    const float fAngle = std::acos(fCos) * 57.2957795f;
    if (!(fAngle > 0.001f))
        return true;
    rfAround = (vAxis.Cross(d).Dot(G.GetRow(2)) < 0.0f ? -fAngle : fAngle) / 360.0f;
    return true;
}

void CBranchNode::GetSpineEndpoints(EyeMatrix3& rmatFrame, EyeVec3& rvPosition)
{
    // The second sample of LOD 0 (the first when it is the only one); nothing without samples.
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return;
    const SSpinePoint& rSample = vSpine[vSpine.size() > 1 ? 1 : 0];
    rmatFrame = rSample.m_mOrientation;
    rvPosition = rSample.m_vPosition;
}

void CBranchNode::GetHandDrawnReference(EyeVec3& rvPoint, float& rfValue, EyeVec3& rvDirection)
{
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    if (rSkin.m_uiNumVertices == 0 || m_sLod0.m_vSpine.empty())
        return;
    rvPoint = rSkin.m_pVertices[0].m_vPosition;
    rfValue = rSkin.m_pVertices[0].m_vTexCoords.x;
    rvDirection = m_sLod0.m_vSpine.front().m_mOrientation.GetRow(0);
}

const void* CBranchNode::GetCageFaces()
{
    return m_pSubD != nullptr ? &m_pSubD->m_vFaces : nullptr;
}

int32_t CBranchNode::GetKindRevision()
{
    return 8;
}

int32_t CBranchNode::QueryIntValue(int32_t nWhich)
{
    if (nWhich == eMaterialsBranch)
    {
        if (m_pUvTiling == nullptr)
            return m_nMaterialId;
        return m_pUvTiling->m_vAssignments.empty() ? 0 : m_pUvTiling->m_vAssignments.back().m_nMaterial;
    }
    if (nWhich == eMaterialsExtension)
        return m_nMaterialId;
    return 0;
}
