// Handing the leaf's skins to the GPU batches, the level-of-detail collection and the exporters.

#include "generators/leaf/LeafMeshNode.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

// Each early return leaves m_bGeometryUploaded as it was, so a leaf turned down while it still
// needs computing or is hidden can be handed over by a later call. bForce skips only the
// already-uploaded test; the state, bucket and visibility tests still apply.
void CLeafMeshNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                   bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bRejected || m_bCulled || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown ||
        !m_bValidPosition)
        return;
    // Spreads the nodes over several passes: with nBucketCount 4, node 10 goes out only in bucket
    // 2. A count of zero or less takes every node and also avoids a modulo by zero.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    SLeafMeshLod* pLevel = GetLevel(nRow);
    // A row without a level of its own borrows the base mesh, but the batch is still filed under
    // the requested nRow.
    if (pLevel == nullptr)
        pLevel = &m_sLod;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden() || pLevel->m_bRemoved)
        return;
    // GetWindGroup gives 1 in every wind mode but 7, so kind 10 needs mode 7 and a non-zero group
    // choice.
    const int32_t nKind = GetWindGroup(CTreeModel::GetWindMode(GetTreeModel())) == 1 ? 8 : 10;
    bool bAdded = false;
    if (pLevel->m_cFront.m_uiNumVertices > 0)
    {
        pLevel->m_cFront.SetBounds(GetBoundingBox());
        m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), eType, nRow, nBucket,
                                         static_cast<uint32_t>(m_nMaterial), &pLevel->m_cFront, 0, 0, 0);
        bAdded = true;
    }
    if ((m_uFlags & eFlagBackSide) != 0 && pLevel->m_cBack.m_uiNumVertices > 0)
    {
        pLevel->m_cBack.SetBounds(GetBoundingBox());
        m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), eType, nRow, nBucket,
                                         static_cast<uint32_t>(m_nBackMaterial), &pLevel->m_cBack, 0, 0, 0);
        bAdded = true;
    }
    // Set only when a side was really added, so a leaf with empty skins is tried again on the next
    // call.
    if (bAdded)
        m_bGeometryUploaded = true;
}

// Passing false asks for both sides and turns on the hidden test for the leaf and its generator.
void CLeafMeshNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    CollectLevelSkins(nRow, vSkins, false);
}

// Passing true gives the front side only and skips the hidden test, so hidden leaves are collected
// too.
void CLeafMeshNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool /*bIncludeHidden*/)
{
    CollectLevelSkins(nLod, vSkins, true);
}

// Appends to vSkins without clearing it. The pointers refer to skins this node owns, and those of
// levels above 0 die at the next SetLodCount.
void CLeafMeshNode::CollectLevelSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bFrontOnly)
{
    if (m_bRejected || m_bDeleted || m_bCulled)
        return;
    if (!bFrontOnly && (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    SLeafMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    if (pLevel->m_cFront.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cFront);
    if (!bFrontOnly && (m_uFlags & eFlagBackSide) != 0 && pLevel->m_cBack.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cBack);
}

// The back skin is returned even if eFlagBackSide is off or the skin is empty, so a caller has to
// check its counts.
CSkin* CLeafMeshNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SLeafMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return nullptr;
    return nSkin == 0 ? &pLevel->m_cFront : nSkin == 1 ? &pLevel->m_cBack : nullptr;
}

// Level 0 is the member m_sLod and level n is m_vExtraLods[n - 1]. With two extra levels, 0 to 2
// are valid while 3 and negative numbers give null.
SLeafMeshLod* CLeafMeshNode::GetLevel(int32_t nLod)
{
    if (nLod == 0)
        return &m_sLod;
    if (nLod < 0 || static_cast<size_t>(nLod) > m_vExtraLods.size())
        return nullptr;
    return m_vExtraLods[static_cast<size_t>(nLod - 1)].get();
}

int32_t CLeafMeshNode::GetLodStyle()
{
    return 2;
}

// nCount includes the base level: 4 makes three empty extra levels, 1 or less leaves just the
// base. The old extra levels are destroyed, while the base keeps its mesh and only loses its
// removed mark.
void CLeafMeshNode::SetLodCount(int32_t nCount)
{
    m_vExtraLods.clear();
    for (int32_t i = 1; i < nCount; ++i)
        m_vExtraLods.push_back(std::make_unique<SLeafMeshLod>());
    m_sLod.m_bRemoved = false;
}

// Run this after the base mesh is built and in rising level order, because a removed level writes
// the morph targets of the level before it, which that level's own pass would overwrite.
void CLeafMeshNode::ComputeLod(int32_t nLod)
{
    CTreeModel* pModel = GetTreeModel();
    SLeafMeshLod* pTarget = GetLevel(nLod);
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    if (pTarget == nullptr || pState == nullptr)
        return;
    const CSkin& rBase = m_sLod.m_cFront;
    // The count is tested first so that vertex 0 is never read from an empty skin. A zero normal
    // there stands for a mesh that is not built.
    const bool bValid = rBase.m_uiNumVertices > 0 && !(rBase.m_pVertices[0].m_vNormal.x == 0.0f &&
                                                       rBase.m_pVertices[0].m_vNormal.y == 0.0f &&
                                                       rBase.m_pVertices[0].m_vNormal.z == 0.0f);
    if (!bValid)
    {
        pTarget->m_bRemoved = true;
        return;
    }
    // Level 0 is not rebuilt here; the scaling below works in place on the positions it already
    // has.
    if (nLod > 0)
        BuildLeafMesh(m_nMeshAsset, *pTarget, pState->m_fPosition, m_mFrame);
    const EyeVec3 C = pState->m_vCentre;
    if (pState->m_bRemoved)
    {
        // The level before a removal shrinks three quarters of the way toward the centre.
        pTarget->m_bRemoved = true;
        // In a run of removed levels only the last one still shown is adjusted: if 2 and 3 are
        // both removed, 2 changes level 1 and 3 changes nothing.
        SLeafMeshLod* pPrevious = nLod > 0 ? GetLevel(nLod - 1) : nullptr;
        if (pPrevious != nullptr && !pPrevious->m_bRemoved)
        {
            CSkin& rSkin = pPrevious->m_cFront;
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                rSkin.m_pVertices[i].m_vLodPosition =
                    rSkin.m_pVertices[i].m_vAnchor + (C - rSkin.m_pVertices[i].m_vAnchor) * 0.75f;
        }
        return;
    }
    pTarget->m_bRemoved = false;
    const float f = GetValueFloat(eDynamicLodScaleFactor);
    // The scale factor f blends between no growth and full growth: a growth of 1.5 gives 1 at f =
    // 0, 1.25 at f = 0.5 and 1.5 at f = 1. h shapes the morph target, g the level's own position.
    const float h = (pState->m_fGrowNext - 1.0f) * f + 1.0f;
    const float g = (pState->m_fGrowHere - 1.0f) * f + 1.0f;
    CSkin& rSkin = pTarget->m_cFront;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        // A factor of zero or less would collapse the leaf onto the centre or mirror it through
        // it. Such a level keeps its built positions, without g, and its target equals its
        // position, so it does not morph.
        if (h > 0.0f)
        {
            // Both results start from the same unscaled point. With C.x = 0, p.x = 2, h = 1.25 and
            // g = 1.5, the target is 2.5 and the position 3.
            const EyeVec3 p = v.m_vPosition;
            v.m_vLodPosition = C + (p - C) * h;
            v.m_vPosition = C + (p - C) * g;
        }
        else
            v.m_vLodPosition = v.m_vPosition;
    }
}

// Groups count from 1, so in mode 7 choice 0 gives group 1 and choice 1 gives group 2.
int32_t CLeafMeshNode::GetWindGroup(int nWindMode) const
{
    return nWindMode == 7 ? 1 + GetValueChoice(eWindVfxGroup) : 1;
}

void CLeafMeshNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    // An export of the selection takes the leaf only when it or its generator is selected.
    if (pContext->m_sOptions.m_bSelectedOnly && !IsSelected() &&
        (m_pGenerator == nullptr || !m_pGenerator->IsSelected()))
        return;
    // Only a leaf the tree shows goes out: placed, not culled, deleted or hidden, its generator shown,
    // and the same for every ancestor (a leaf under a hidden branch stays out).
    if (!IsVisibleInTree(false))
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    // Unlike UploadGeometry, a missing level is not replaced by the base; the leaf is left out.
    SLeafMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // Empty or unbuilt skins (first normal zero) give no batch.
    const CSkin& rFront = pLevel->m_cFront;
    if (rFront.m_uiNumVertices == 0 || rFront.m_uiNumIndices == 0)
        return;
    const EyeVec3 vFirstNormal = rFront.m_pVertices[0].m_vNormal;
    if (vFirstNormal.x == 0.0f && vFirstNormal.y == 0.0f && vFirstNormal.z == 0.0f)
        return;
    const EyeAxisAngle cRotation = m_mFinalFrame.ToAxisAngle();
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportLeaves;
    sBatch.m_nMeshId = m_nMeshAsset;
    sBatch.m_nMeshLod = pLevel->m_nMeshLevel;
    sBatch.m_nMaterial = m_nMaterial;
    sBatch.m_pSkin = &pLevel->m_cFront;
    sBatch.m_bWindLeaf2 = GetWindGroup(CTreeModel::GetWindMode(GetTreeModel())) == 2 ? 1 : 0;
    sBatch.m_vLeafPosition = m_vLeafPosition;
    sBatch.m_vLeafRotationAxis = cRotation.vAxis;
    sBatch.m_fLeafRotationAngle = cRotation.fAngle;
    sBatch.m_fScale = m_fLeafSize;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    // The batch holds addresses of this node's value, curve and skin, not copies, so the node and
    // its level must outlive any use of them.
    sBatch.m_pLightmapScalarValue = &m_aNodeValues[eLightmapWeight];
    sBatch.m_pLightmapScalarCurve = const_cast<EyeBezierSpline*>(GetProfileCurve(eLightmapWeight));
    // The leaf sways with the physics bone of its parent where it sits (the node's own bone query asks
    // the parent at the leaf's unclamped start).
    const uint32_t uiBoneId = static_cast<uint32_t>(FindSpinePointAt(0.0f, m_uiSeedId));
    pLevel->m_cFront.SetBoneIds(uiBoneId);
    pContext->AddBatch(sBatch);
    if (pLevel->m_cBack.m_uiNumIndices > 0)
    {
        // The copy keeps the front's placement, wind and lightmap settings, so both sides stay
        // together; only part, material and skin differ.
        SExportBatch sBack = sBatch;
        sBack.m_nPart = 1;
        sBack.m_nMaterial = m_nBackMaterial;
        sBack.m_pSkin = &pLevel->m_cBack;
        pLevel->m_cBack.SetBoneIds(uiBoneId);
        pContext->AddBatch(sBack);
    }
}

void CLeafMeshNode::CollectInstancesByMaterial(
    std::map<std::string, std::vector<std::vector<float>>>& mapInstances)
{
    // A leaf whose type the node overrides is filed under that material; the others under the generator.
    const int32_t nType = m_aNodeValues[eType].GetIntOverride(m_vEdits);
    std::string strKey;
    // Zero means the node has no override of its own. If no name can be found the key stays empty
    // and the record is still filed.
    if (nType != 0)
    {
        CTreeModel* pModel = GetTreeModel();
        if (pModel != nullptr && pModel->GetAssets() != nullptr)
            strKey = pModel->GetAssets()->GetMaterialName(nType);
    }
    else if (m_pGenerator != nullptr)
        strKey = m_pGenerator->GetName();
    std::vector<float> vRecord;
    // Thirteen floats: three for the position, nine for the rows of the start frame, one for the
    // scale. Readers depend on this order.
    vRecord.reserve(13);
    vRecord.insert(vRecord.end(), {m_vLeafPosition.x, m_vLeafPosition.y, m_vLeafPosition.z});
    for (int nRow = 0; nRow < 3; ++nRow)
    {
        const EyeVec3 r = m_matStartFrame.GetRow(nRow);
        vRecord.insert(vRecord.end(), {r.x, r.y, r.z});
    }
    // The size is stored as a third, so a leaf of size 6 is written as 2.
    vRecord.push_back(m_fLeafSize / 3.0f);
    mapInstances[strKey].push_back(std::move(vRecord));
}
