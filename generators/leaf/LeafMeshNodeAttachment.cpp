// Children on a leaf mesh: placements on the mesh anchors of the leaf's level and the frames of
// children sitting on them. An anchor is a point on a triangle of the level-0 front skin (barycentric
// weights) and a second point that gives the child's direction.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "generators/common/MeshAnchors.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/Placement.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cstring>

// Places children on a leaf's mesh and answers what they later ask of it: frame, wind and colour.
// Placements are generated from the anchors of a chosen mesh level, and the other methods take an
// anchor index into a list held by such a level. Most of them combine two sources, the anchor
// record from the mesh asset and the built front skin in m_sLod, whose vertices supply the actual
// values. The skin must therefore be built, and the leaf's position valid, before children can
// attach. Out-of-range anchors are generally reported with message 62.
bool CLeafMeshNode::ProvidesChildPlacements(size_t /*nCountSoFar*/)
{
    return true;
}

// Appends to vPlacements through AppendMeshPointPlacements; on any early return the list keeps
// what it already held.
void CLeafMeshNode::GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                            uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors)
{
    if (pChildGenerator == nullptr || !m_bValidPosition || m_sLod.m_cFront.m_uiNumVertices == 0 ||
        m_nMeshAsset == -3)
        return;
    const SMeshInfo* pMesh = FindMesh(m_nMeshAsset);
    if (pMesh == nullptr)
        return;
    // The level is chosen from the dynamic LOD curve at position 0 and then range-checked, since
    // it indexes m_vLods directly.
    const int32_t nLevel =
        ChooseMeshLevel(pMesh, pMesh->m_bDraftIsSimple, GetCurveValue(eDynamicLodMeshIndex, 0.0f));
    if (nLevel < 0 || nLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
        return;
    AppendMeshPointPlacements(this, pMesh->m_vLods[static_cast<size_t>(nLevel)], pChildGenerator, nSeedAddend,
                              fFirst, fLast, nAnchors, vPlacements);
}

// Resolves one child's anchor into a position and two frames. A false return means the child has
// no place on this leaf, and the frame outputs are assigned only once the frame computation has
// succeeded. If the mesh level has frame records, nAnchorIndex counts those; otherwise it counts
// the triangle anchors.
bool CLeafMeshNode::AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                                EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                                float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                                bool bFlag)
{
    if (!IsSelectable(false))
        return false;
    // Index -1 means the child sits on no anchor of this leaf, so the request passes unchanged to
    // the parent node, and without a parent it fails. This has to precede the range checks, which
    // would reject -1 with message 62.
    if (nAnchorIndex == -1)
    {
        CNode* pParent = GetParentNode();
        return pParent != nullptr && pParent->AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition,
                                                          rmatStartFrame, rmatAttachFrame, rfPathValue,
                                                          rfRadius, pContext, uiSeedId, pGenerator, bFlag);
    }
    // An anchor stores an offset into the index buffer, so its record and the skin must belong to
    // the same mesh level. That is why the level stored beside the skin is used here, not a newly
    // chosen one.
    const CSkin& rSkin = m_sLod.m_cFront;
    const SMeshInfo* pMesh = m_nMeshAsset == -3 ? nullptr : FindMesh(m_nMeshAsset);
    if (!m_bValidPosition || rSkin.m_uiNumVertices == 0 || pMesh == nullptr || m_sLod.m_nMeshLevel < 0 ||
        m_sLod.m_nMeshLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
        return false;
    const SMeshData& rLevel = pMesh->m_vLods[static_cast<size_t>(m_sLod.m_nMeshLevel)];
    // Frame records (points with their own local frame) take the place of the anchors when present.
    if (!rLevel.m_vLeafReferences.empty())
    {
        if (static_cast<size_t>(nAnchorIndex) >= rLevel.m_vLeafReferences.size() || nAnchorIndex < 0)
        {
            AddMessage(62);
            return false;
        }
        EyeVec3 P;
        EyeMatrix3 matFrame;
        if (!ComputeMeshFrameRecordFrame(rSkin, rLevel.m_vLeafReferences[static_cast<size_t>(nAnchorIndex)],
                                         (m_uFlags & eFlagFlipped) != 0, m_mFinalFrame, P, matFrame))
        {
            AddMessage(62);
            return false;
        }
        // A frame record carries its whole orientation, so fAngle and mesh alignment play no part,
        // and the caller's path value and radius stay as they were.
        rvPosition = P;
        rmatStartFrame = matFrame;
        rmatAttachFrame = matFrame;
        return true;
    }
    const std::vector<TMeshAnchorRecord>& vAnchors = rLevel.m_vAnchors;
    if (nAnchorIndex < 0 || static_cast<size_t>(nAnchorIndex) >= vAnchors.size())
    {
        AddMessage(62);
        return false;
    }
    const SMeshAnchor a = ReadMeshAnchor(vAnchors[static_cast<size_t>(nAnchorIndex)]);
    // The built skin's winding was reversed for exactly one of flipped and winding-fixed leaves.
    const bool bSwap = ((m_uFlags & eFlagFlipped) != 0) != ((m_uFlags & eFlagWindingFixed) != 0);
    EyeVec3 P;
    EyeMatrix3 matFrame;
    if (!ComputeMeshAnchorFrame(rSkin, a, bSwap, (m_uFlags & eFlagFlipped) != 0, fAngle, P, matFrame))
    {
        AddMessage(62);
        return false;
    }
    // The triangle's corners in the order the frame used, for the surface frame of mesh alignment.
    const int32_t t = std::max(a.m_nTriangle, 0);
    // The offset t counts indices, not triangles: a value of 6 reads indices 6, 7 and 8. A
    // negative value is clamped to 0, the first triangle.
    const SSkinVertex* pA = &rSkin.m_pVertices[rSkin.m_pIndices[t]];
    const SSkinVertex* pB = &rSkin.m_pVertices[rSkin.m_pIndices[t + 1]];
    const SSkinVertex* pC = &rSkin.m_pVertices[rSkin.m_pIndices[t + 2]];
    // A leaf that is only flipped, or only winding-fixed, swaps its last two corners; with both
    // flags or neither, the stored order stands. Without the swap, the direction weights would
    // apply to the wrong corners.
    if (bSwap)
        std::swap(pB, pC);
    rvPosition = P;
    rmatStartFrame = matFrame;
    rmatAttachFrame = matFrame;
    // The path value continues the leaf's own by the straight distance from its start: a leaf at
    // 4.0 with an anchor 0.5 away gives 4.5.
    rfPathValue = (P - m_vecStart).Length() + m_fPathValue;
    rfRadius = 1.0f;

    // Mesh alignment of the child generator: the child's frame (not its copy) is rolled about its Y
    // axis toward the alignment vector taken from the surface frame at the direction point.
    EyeVec3 vTarget;
    if (pGenerator != nullptr && pGenerator->HasMeshAlignment())
    {
        const float d0 = a.m_afDirection[0];
        const float d1 = a.m_afDirection[1];
        const float d2 = a.m_afDirection[2];
        const EyeVec3 vNormal = pA->m_vNormal * d0 + pB->m_vNormal * d1 + pC->m_vNormal * d2;
        const EyeVec3 vBinormal = pA->m_vBinormal * d0 + pB->m_vBinormal * d1 + pC->m_vBinormal * d2;
        const EyeVec3 vTangent = pA->m_vTangent * d0 + pB->m_vTangent * d1 + pC->m_vTangent * d2;
        // Only rmatStartFrame is rolled; rmatAttachFrame keeps the frame as computed from the
        // anchor. If the generator yields no alignment vector, both stay equal.
        if (pGenerator->GetMeshAlignmentVector(vTarget, vNormal, vBinormal, vTangent, m_matStartFrame))
            RollFrameTowardVector(vTarget, rmatStartFrame.GetRow(2), rmatStartFrame.GetRow(1),
                                  rmatStartFrame);
    }
    return true;
}

// Fills rmatFrame from a frame record and the leaf's start frame, without using the skin's
// vertices. On a level with no frame records, or on any failed check, rmatFrame keeps the caller's
// value.
void CLeafMeshNode::GetMeshAnchorFrame(int32_t nAnchor, EyeVec3& /*rvPosition*/, EyeMatrix3& rmatFrame)
{
    if (!IsSelectable(false) || !m_bValidPosition || m_sLod.m_cFront.m_uiNumVertices == 0)
        return;
    const SMeshInfo* pMesh = m_nMeshAsset == -3 ? nullptr : FindMesh(m_nMeshAsset);
    if (pMesh == nullptr || m_sLod.m_nMeshLevel < 0 ||
        m_sLod.m_nMeshLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
        return;
    const std::vector<SMeshLeafReference>& vRecords =
        pMesh->m_vLods[static_cast<size_t>(m_sLod.m_nMeshLevel)].m_vLeafReferences;
    if (vRecords.empty())
        return;
    if (nAnchor < 0 || static_cast<size_t>(nAnchor) >= vRecords.size())
    {
        AddMessage(62);
        return;
    }
    rmatFrame = MeshFrameRecordChildFrame(vRecords[static_cast<size_t>(nAnchor)], m_matStartFrame);
}

// The block is filled with defaults first, so every early return still leaves usable wind values.
// After that, either the anchor's triangle or the skin's first vertex overwrites them. rnLevel is
// assigned only in the anchor case.
void CLeafMeshNode::GetBranchWind(SBranchWindBlock& rBlock, float /*fPosition*/, int32_t nAnchor,
                                  int32_t& rnLevel)
{
    DefaultBranchWind(rBlock, CTreeModel::GetWindMode(GetTreeModel()));
    const CSkin& rSkin = m_sLod.m_cFront;
    // The built-in leaf mesh (-3) has no anchors and carries no wind of its own for children.
    const SMeshInfo* pMesh = m_nMeshAsset == -3 ? nullptr : FindMesh(m_nMeshAsset);
    if (!m_bValidPosition || rSkin.m_uiNumVertices == 0 || pMesh == nullptr)
        return;
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    // Only mode 6 blends wind at the anchor; in other modes, or with a negative anchor, the child
    // takes the wind of the skin's vertex 0.
    if (nAnchor >= 0 && nMode == 6)
    {
        if (m_sLod.m_nMeshLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
            return;
        const std::vector<TMeshAnchorRecord>& vAnchors =
            pMesh->m_vLods[static_cast<size_t>(m_sLod.m_nMeshLevel)].m_vAnchors;
        if (static_cast<size_t>(nAnchor) >= vAnchors.size())
        {
            AddMessage(62);
            return;
        }
        const SMeshAnchor a = ReadMeshAnchor(vAnchors[static_cast<size_t>(nAnchor)]);
        const uint32_t t = static_cast<uint32_t>(std::max(a.m_nTriangle, 0));
        // All three indices must exist: with 6 indices, t = 3 passes because 5 is below 6, while t
        // = 4 is refused.
        if (t + 2 >= rSkin.m_uiNumIndices)
        {
            AddMessage(62);
            return;
        }
        uint32_t b = rSkin.m_pIndices[t + 1];
        uint32_t c = rSkin.m_pIndices[t + 2];
        if ((m_uFlags & eFlagFlipped) != 0)
            std::swap(b, c);
        // The wind level is the parent's wind-level choice, 0 for a parent without one.
        CNode* pParent = GetParentNode();
        // The clamp turns a negative property index into level 0, the same result as having no
        // parent.
        rnLevel = pParent != nullptr ? std::max(pParent->GetWindChoicePropertyIndex(), 0) : 0;
        SBranchWind sWind;
        InterpolateBranchWind(sWind, rSkin.m_pVertices[rSkin.m_pIndices[t]], rSkin.m_pVertices[b],
                              rSkin.m_pVertices[c], a.m_afPoint[0], a.m_afPoint[1], a.m_afPoint[2], 6);
        std::copy(std::begin(sWind.m_afWords), std::end(sWind.m_afWords), rBlock.m_afValues);
        return;
    }
    const SBranchWind& rFirst = rSkin.m_pVertices[0].m_sBranchWind;
    std::copy(std::begin(rFirst.m_afWords), std::end(rFirst.m_afWords), rBlock.m_afValues);
}

// Gathers values from two places: lock index and random value from this leaf's anchor triangle,
// position and lock key from the outermost leaf in an unbroken chain of leaf parents. Outputs that
// cannot be computed keep the caller's values, and no message is added.
void CLeafMeshNode::GetChildWindLock(int32_t nAnchor, bool bCompute, EyeVec3& rvPosition, float& rfLockIndex,
                                     float& rfLockKey, float& rfRandom)
{
    const CSkin& rSkin = m_sLod.m_cFront;
    const SMeshInfo* pMesh = m_nMeshAsset == -3 ? nullptr : FindMesh(m_nMeshAsset);
    if (bCompute && nAnchor != -1 && m_bValidPosition && rSkin.m_uiNumVertices > 0 && pMesh != nullptr)
    {
        const int32_t nLevel =
            ChooseMeshLevel(pMesh, pMesh->m_bDraftIsSimple, GetCurveValue(eDynamicLodMeshIndex, 0.0f));
        if (nLevel >= 0 && nLevel < static_cast<int32_t>(pMesh->m_vLods.size()))
        {
            const std::vector<TMeshAnchorRecord>& vAnchors =
                pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vAnchors;
            if (nAnchor >= 0 && static_cast<size_t>(nAnchor) < vAnchors.size())
            {
                const SMeshAnchor a = ReadMeshAnchor(vAnchors[static_cast<size_t>(nAnchor)]);
                const uint32_t t = static_cast<uint32_t>(std::max(a.m_nTriangle, 0));
                if (t + 2 < rSkin.m_uiNumIndices)
                {
                    // The weights belong to the corner order after the swap. With weights 0.5,
                    // 0.3, 0.2 and corner values 1, 0, 0.5, the swapped blend is 0.5 + 0.15 + 0 =
                    // 0.65, against 0.6 unswapped.
                    const bool bSwap =
                        ((m_uFlags & eFlagFlipped) != 0) != ((m_uFlags & eFlagWindingFixed) != 0);
                    const SSkinVertex& rA = rSkin.m_pVertices[rSkin.m_pIndices[t]];
                    const SSkinVertex* pB = &rSkin.m_pVertices[rSkin.m_pIndices[t + 1]];
                    const SSkinVertex* pC = &rSkin.m_pVertices[rSkin.m_pIndices[t + 2]];
                    if (bSwap)
                        std::swap(pB, pC);
                    // The wind weight the leaf build wrote into the third texture coordinate.
                    rfLockIndex = rA.m_vWindExtraXY.x * a.m_afPoint[0] +
                                  pB->m_vWindExtraXY.x * a.m_afPoint[1] +
                                  pC->m_vWindExtraXY.x * a.m_afPoint[2];
                    // Taken whole from the first corner, not blended; the swap never moves that
                    // corner.
                    rfRandom = rA.m_fBinormalW;
                }
            }
        }
    }
    if (CLeafMeshNode* pParentLeaf = dynamic_cast<CLeafMeshNode*>(GetParentNode()))
    {
        // Passing false keeps the ancestors from overwriting the lock index and random value found
        // here. For a child on leaf B, itself on leaf A, those two come from B, while position and
        // key come from A.
        pParentLeaf->GetChildWindLock(nAnchor, false, rvPosition, rfLockIndex, rfLockKey, rfRandom);
        return;
    }
    rvPosition = m_vLeafPosition;
    if (rSkin.m_uiNumVertices > 0)
        rfLockKey = rSkin.m_pVertices[0].m_vWindExtraXY.y;
}

// Returns the colour at the anchor as a vector; position, extension flag and point have no
// influence.
EyeVec3 CLeafMeshNode::GetReferencePoint(float /*fPosition*/, int32_t nAnchor, bool /*bFromExtension*/,
                                         const EyeVec3* /*pPoint*/)
{
    return GetVertexColorAt(nAnchor);
}

// Every failure returns a default-constructed vector, so callers cannot tell it from a real colour
// of that value. Only an index past the end or a failed colour computation adds message 62; a
// negative index is an ordinary case and stays silent.
EyeVec3 CLeafMeshNode::GetVertexColorAt(int32_t nAnchor)
{
    const CSkin& rSkin = m_sLod.m_cFront;
    const SMeshInfo* pMesh = m_nMeshAsset == -3 ? nullptr : FindMesh(m_nMeshAsset);
    if (!m_bValidPosition || rSkin.m_uiNumVertices == 0 || pMesh == nullptr)
        return EyeVec3();
    const int32_t nLevel =
        ChooseMeshLevel(pMesh, pMesh->m_bDraftIsSimple, GetCurveValue(eDynamicLodMeshIndex, 0.0f));
    if (nLevel < 0 || nLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
        return EyeVec3();
    const std::vector<TMeshAnchorRecord>& vAnchors = pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vAnchors;
    // A child that does not sit on an anchor has no colour here.
    if (nAnchor < 0)
        return EyeVec3();
    if (static_cast<size_t>(nAnchor) >= vAnchors.size())
    {
        AddMessage(62);
        return EyeVec3();
    }
    EyeVec3 vColor;
    if (!ComputeMeshAnchorColor(rSkin, ReadMeshAnchor(vAnchors[static_cast<size_t>(nAnchor)]),
                                (m_uFlags & eFlagFlipped) != 0, vColor))
    {
        AddMessage(62);
        return EyeVec3();
    }
    return vColor;
}
