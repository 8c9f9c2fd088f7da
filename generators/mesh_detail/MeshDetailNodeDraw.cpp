// A mesh detail's skins for the renderer and the tools, its GPU batches, its edge lines in the viewport
// and its export batch.

#include "generators/mesh_detail/MeshDetailNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/common/LevelCollection.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// The draw flag that shows the edges of selected meshes.
constexpr uint32_t c_uiMeshEdgesFlag = 0x100;
// The batch tag of mesh-detail geometry.
constexpr int32_t c_nMeshDetailTag = 11;
} // namespace

void CMeshDetailNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (!m_bValidPosition || !CollectsLevelGeometry(*this, bIncludeHidden))
        return;
    SMeshDetailLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    for (CSkin* pSkin : {&pLevel->m_cMesh, &pLevel->m_cStrips})
        if (pSkin->m_uiNumVertices > 0)
            vSkins.push_back(pSkin);
}

void CMeshDetailNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bCulled || m_bDeleted || m_bRejected || !m_bValidPosition)
        return;
    SMeshDetailLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    vSkins.push_back(&pLevel->m_cMesh);
    vSkins.push_back(&pLevel->m_cStrips);
}

CSkin* CMeshDetailNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SMeshDetailLod* pLevel = nSkin == 0 ? GetLevel(nLod) : nullptr;
    return pLevel != nullptr ? &pLevel->m_cMesh : nullptr;
}

std::string CMeshDetailNode::GetVertexEditSkinName(int32_t nSkin)
{
    return nSkin == 0 ? "Main" : "Error";
}

void CMeshDetailNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                     bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (IsHidden() || m_bDeleted || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown || !m_bValidPosition)
        return;
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (m_pGenerator == nullptr || IsHiddenOrIsolated() || m_pGenerator->IsHiddenOrIsolated())
        return;
    SMeshDetailLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    const EyeBounds& cBox = GetBoundingBox();
    const uint32_t uiMaterial = static_cast<uint32_t>(std::max(m_nMaterial, 0));
    // An empty strip skin goes to the batch too: the batch keeps its place for the next build.
    pLevel->m_cMesh.SetBounds(cBox);
    m_pGenerator->AddToGeometryBatch(m_bVertexBlend ? 1 : 0, static_cast<uint32_t>(nNodeIndex),
                                     c_nMeshDetailTag, nRow, nBucket, uiMaterial, &pLevel->m_cMesh, 0, 0, 0);
    pLevel->m_cStrips.SetBounds(cBox);
    m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), c_nMeshDetailTag, nRow, nBucket,
                                     uiMaterial, &pLevel->m_cStrips, 0, 0, 0);
    m_bGeometryUploaded = true;
}

void CMeshDetailNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (IsHidden() || m_bDeleted || m_bCulled)
        return;
    const bool bShown =
        m_pGenerator != nullptr && !IsHiddenOrIsolated() && !m_pGenerator->IsHiddenOrIsolated();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SMeshDetailLod* pLevel = GetLevel(nLod);
    if (bShown && bSelected && pModel != nullptr && pLevel != nullptr &&
        (pModel->m_uiDrawFlags & c_uiMeshEdgesFlag) != 0)
        pLevel->m_cMesh.DrawDebugLines(false, nullptr, false, 1.0f);
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CMeshDetailNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false) || !m_bValidPosition)
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SMeshDetailLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved || pLevel->m_cMesh.m_uiNumIndices == 0)
        return;
    // The detail sways with the parent's bone at its place.
    CNode* pParent = GetParentNode();
    const uint32_t uiBone = static_cast<uint32_t>(
        pParent != nullptr ? pParent->FindSpinePointAt(GetEffectiveStartPercent(), m_uiSeedId) : 0);
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_fLightmapScalar = 1.0f;
    sBatch.m_eGeometryType = eExportBranches;
    sBatch.m_nPart = 1;
    sBatch.m_nMaterial = m_nMaterial;
    sBatch.m_pSkin = &pLevel->m_cMesh;
    pLevel->m_cMesh.SetBoneIds(uiBone);
    pContext->AddBatch(sBatch);
}
