// A decal's skins for the renderer and the tools, its GPU batch, its edge lines in the viewport and its
// export batch.

#include "generators/decal/DecalNode.h"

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
// The batch tag of decal geometry.
constexpr int32_t c_nDecalTag = 9;
} // namespace

void CDecalNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (!m_bValidPosition || !CollectsLevelGeometry(*this, bIncludeHidden))
        return;
    SDecalLod* pLevel = GetLevel(nLod);
    if (pLevel != nullptr && !pLevel->m_bRemoved && pLevel->m_cSkin.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cSkin);
}

void CDecalNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bCulled || m_bDeleted || m_bRejected || !m_bValidPosition)
        return;
    SDecalLod* pLevel = GetLevel(nRow);
    if (pLevel != nullptr && !pLevel->m_bRemoved)
        vSkins.push_back(&pLevel->m_cSkin);
}

CSkin* CDecalNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SDecalLod* pLevel = nSkin == 0 ? GetLevel(nLod) : nullptr;
    return pLevel != nullptr ? &pLevel->m_cSkin : nullptr;
}

std::string CDecalNode::GetVertexEditSkinName(int32_t nSkin)
{
    return nSkin == 0 ? "Main" : "Error";
}

void CDecalNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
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
    SDecalLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    pLevel->m_cSkin.SetBounds(GetBoundingBox());
    m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), c_nDecalTag, nRow, nBucket,
                                     static_cast<uint32_t>(std::max(m_nMaterial, 0)), &pLevel->m_cSkin, 0, 0,
                                     0);
    m_bGeometryUploaded = true;
}

void CDecalNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (IsHidden() || m_bDeleted || m_bCulled)
        return;
    const bool bShown =
        m_pGenerator != nullptr && !IsHiddenOrIsolated() && !m_pGenerator->IsHiddenOrIsolated();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SDecalLod* pLevel = GetLevel(nLod);
    if (bShown && bSelected && pModel != nullptr && pLevel != nullptr &&
        (pModel->m_uiDrawFlags & c_uiMeshEdgesFlag) != 0)
        pLevel->m_cSkin.DrawDebugLines(false, nullptr, false, 1.0f);
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CDecalNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false) || !m_bValidPosition)
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SDecalLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved || pLevel->m_cSkin.m_uiNumIndices == 0)
        return;
    // The decal sways with the parent's bone at its place.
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
    sBatch.m_pSkin = &pLevel->m_cSkin;
    pLevel->m_cSkin.SetBoneIds(uiBone);
    pContext->AddBatch(sBatch);
}
