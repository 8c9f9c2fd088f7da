// Small answers a branch gives the tree model, its children and the edit tools: growth wind factors,
// the first ring's U span, the extension count, the collision capsule, where a click lies on the branch, the
// reference of hand-drawn children and the faces handed to a subdivision cage.

#include "generators/branch/BranchNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Answers questions about a finished branch from its level 0 spine samples and skin, handing
// results back through reference parameters. Spine and skin must be built first; without them most
// methods return early and leave some or all outputs as the caller set them. For a clicked point,
// the nearest place on the spine gives a percent, AttachChild turns that into a frame, and the
// frame gives the turn around the branch.
void CBranchNode::FindClosestSpinePoint(const EyeVec3& vPoint, const std::vector<SSpinePoint>& vSamples,
                                        EyeVec3& rvClosest, float& rfPercent)
{
    rfPercent = -1.0f;
    if (vSamples.size() < 2)
        return;
    float fBest = FLT_MAX;
    for (size_t i = 1; i < vSamples.size(); ++i)
    {
        const SSpinePoint& A = vSamples[i - 1];
        const SSpinePoint& B = vSamples[i];
        const EyeVec3 d = B.m_vPosition - A.m_vPosition;
        const float fLength2 = d.Dot(d);
        // The projection is not divided by the length yet, so it is compared with the squared
        // length. On a segment 10 long, a point 4 along gives 40 against 100, hence 0.4. A
        // zero-length segment gives 0 and takes A, so the division never meets 0.
        const float t = (vPoint - A.m_vPosition).Dot(d);
        const EyeVec3 C = t <= 0.0f       ? A.m_vPosition
                          : t >= fLength2 ? B.m_vPosition
                                          : A.m_vPosition + d * (t / fLength2);
        const EyeVec3 e = vPoint - C;
        const float fDistance2 = e.Dot(e);
        // The negated test also skips a NaN distance, and on a tie the earlier segment stays.
        if (!(fDistance2 < fBest))
            continue;
        fBest = fDistance2;
        rvClosest = C;
        // Samples at one cumulative length give the segment's start.
        const float fSpan = B.m_fDistance - A.m_fDistance;
        // With percents 0.2 and 0.4, a span of 10 and C 5 from A, this gives 0.3.
        rfPercent =
            A.m_fPercent +
            (fSpan != 0.0f ? (C - A.m_vPosition).Length() / fSpan * (B.m_fPercent - A.m_fPercent) : 0.0f);
    }
}

void CBranchNode::GetSpineSummary(float (&afFactors)[4], bool (&abSet)[4])
{
    for (int i = 0; i < 4; ++i)
    {
        afFactors[i] = m_pGrowth != nullptr ? m_pGrowth->m_afWindFactors[i] : 0.0f;
        // The flag tells a factor set to 0 from one that is not set.
        abSet[i] = m_pGrowth != nullptr && m_pGrowth->m_abWindFactorSet[i];
    }
}

void CBranchNode::GetSpineTip(float& rfRadius, float& rfSpan)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return;
    rfRadius = m_fStartRadius;
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    const SSpinePoint& rFirst = vSpine.front();
    // The first ring must lie wholly inside the skin's vertices before it is indexed; otherwise
    // the span is 0, though the radius is already written.
    if (rFirst.m_nRingCount <= 0 || rFirst.m_nRingStart < 0 ||
        static_cast<uint32_t>(rFirst.m_nRingStart + rFirst.m_nRingCount) > rSkin.m_uiNumVertices)
    {
        rfSpan = 0.0f;
        return;
    }
    rfSpan = rSkin.m_pVertices[rFirst.m_nRingStart + rFirst.m_nRingCount - 1].m_vTexCoords.x -
             rSkin.m_pVertices[rFirst.m_nRingStart].m_vTexCoords.x;
}

bool CBranchNode::FindNearestSpinePoint(EyeVec3& rvStart, float& rfRadius, int32_t& rnFlag, EyeVec3& rvEnd,
                                        float fLimit)
{
    // Written before the checks, so the flag is 1 even when the result is false.
    rnFlag = 1;
    rfRadius = 0.0f;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (!IsVisibleInTree(false) || vSpine.empty() || m_sLod0.m_cSkin0.m_uiNumIndices == 0 ||
        (m_sLod0.m_uFlags & 1u) != 0)
        return false;
    rvStart = vSpine.front().m_vPosition;
    bool bAny = false;
    for (const SSpinePoint& rPoint : vSpine)
    {
        // Stopping here relies on percents rising along the spine.
        if (rPoint.m_fPercent > fLimit)
            break;
        rvEnd = rPoint.m_vPosition;
        // This is the widest diameter up to the limit, not a radius.
        rfRadius = std::max(rfRadius, 2.0f * rPoint.m_fRadius);
        bAny = true;
    }
    if (!bAny)
        return false;
    // Both ends move by the same offset, so their distance and direction stay unchanged.
    const EyeVec3 vSink = vSpine.front().m_mOrientation.GetRow(2) * GetEffectiveSink();
    rvStart = rvStart - vSink;
    rvEnd = rvEnd - vSink;
    return true;
}

bool CBranchNode::FindSpinePositionNear(const EyeVec3& vPoint, float& rfAlong, float& rfAround,
                                        int32_t& rnFlag, const EyeVec3& vU, const EyeVec3& vV,
                                        const EyeVec3& vW)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return false;
    rnFlag = 0;
    EyeVec3 vClosest;
    FindClosestSpinePoint(vPoint, vSpine, vClosest, rfAlong);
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
    // For a pure rotation the transpose is the inverse, which takes the attachment out of the
    // start frame.
    matAttachT.Transpose();
    const EyeMatrix3 N = matAttachT.Multiply(m_matStartFrame);
    const EyeMatrix3 G = F.Multiply(N);
    EyeVec3 d = vPoint - Q;
    EyeVec3 vAxis = G.GetRow(1);
    const float fDirection = d.Normalize();
    const float fAxis = vAxis.Normalize();
    rfAround = 0.0f;
    // A point on the attachment itself has no direction, so the place still counts, with turn 0.
    if (fDirection <= 0.0f || fAxis <= 0.0f)
        return true;
    // Rounding can push the dot product just past 1, where acos returns NaN.
    const float fCos = std::clamp(d.Dot(vAxis), -1.0f, 1.0f);
    const float fAngle = std::acos(fCos) * 57.2957795f;
    if (!(fAngle > 0.001f))
        return true;
    // acos gives only 0 to 180 degrees, so the side relative to row 2 supplies the sign: 90
    // degrees becomes 0.25 or -0.25 of a turn.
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

void CBranchNode::GetSpineBase(EyeVec3& rvPoint, float& rfValue, EyeVec3& rvDirection)
{
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    if (rSkin.m_uiNumVertices == 0 || m_sLod0.m_vSpine.empty())
        return;
    rvPoint = rSkin.m_pVertices[0].m_vPosition;
    rfValue = rSkin.m_pVertices[0].m_vTexCoords.x;
    rvDirection = m_sLod0.m_vSpine.front().m_mOrientation.GetRow(0);
}

void* CBranchNode::GetPrepassSpine()
{
    // The pointer refers to the list inside m_pSubD and is valid only as long as that object
    // lives.
    return m_pSubD != nullptr ? &m_pSubD->m_vFaces : nullptr;
}

void CBranchNode::CollectPrepassGeometry(std::vector<CSkin*>& vSkins)
{
    // Earlier contents are replaced, and the second entry is null, so callers must test it.
    vSkins.assign({&m_sLod0.m_cSkin0, nullptr});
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
        // The last assignment is the one SurfaceEndMaterial also takes its UV area from, so
        // material and area belong to the same patch.
        return m_pUvTiling->m_vAssignments.empty() ? 0 : m_pUvTiling->m_vAssignments.back().m_nMaterial;
    }
    if (nWhich == eMaterialsExtension)
        return m_nMaterialId;
    return 0;
}
