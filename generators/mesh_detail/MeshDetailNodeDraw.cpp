// A mesh detail's skins for the renderer and the tools, its GPU batches, its edge lines in the viewport
// and its export batch.

#include "generators/mesh_detail/MeshDetailNode.h"

#include "export/context/ExportContext.h"
#include "generators/common/AttachedMesh.h"
#include "generators/common/LevelCollection.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// The batch tag of mesh-detail geometry.
constexpr int32_t c_nMeshDetailTag = 11;
} // namespace

void CMeshDetailNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    // An invalid position rules the detail out even when bIncludeHidden is set, because that flag
    // only reaches the shared level check.
    if (!m_bValidPosition || !CollectsLevelGeometry(*this, bIncludeHidden))
        return;
    SMeshDetailLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // Empty skins are left out, so a level without interior strips yields one entry.
    // CollectGeometryBatches differs: it returns both skins of a level, mesh first, even when they
    // have no vertices.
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
    if (!AttachedReadyForUpload(*this, nNodeIndex, nBucket, nBucketCount, bForce))
        return;
    SMeshDetailLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    const EyeBounds& cBox = GetBoundingBox();
    // The material can be negative, so it is clamped before the unsigned cast: -9 becomes 0
    // instead of 4294967287.
    const uint32_t uiMaterial = static_cast<uint32_t>(std::max(m_nMaterial, 0));
    // An empty strip skin goes to the batch too: the batch keeps its place for the next build.
    pLevel->m_cMesh.SetBounds(cBox);
    // m_bVertexBlend belongs to the node, not to a level, so every uploaded level's mesh skin
    // takes the same batch kind. The strips stay in kind 0 because their vertices are written with
    // full weight.
    m_pGenerator->AddToGeometryBatch(m_bVertexBlend ? 1 : 0, static_cast<uint32_t>(nNodeIndex),
                                     c_nMeshDetailTag, nRow, nBucket, uiMaterial, &pLevel->m_cMesh, 0, 0, 0);
    pLevel->m_cStrips.SetBounds(cBox);
    m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), c_nMeshDetailTag, nRow, nBucket,
                                     uiMaterial, &pLevel->m_cStrips, 0, 0, 0);
    // Set only once both skins have been handed over; the early returns above leave the flag as it
    // was.
    m_bGeometryUploaded = true;
}

void CMeshDetailNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    SMeshDetailLod* pLevel = GetLevel(nLod);
    // A level outside the range passes a null mesh instead of returning early, so the call that
    // also handles the children still happens.
    DrawAttachedMesh(*this, pLevel != nullptr ? &pLevel->m_cMesh : nullptr, bChildren, nPass, nLod,
                     pDrawContext);
}

void CMeshDetailNode::CollectExportBatches(CExportContext* pContext)
{
    SMeshDetailLod* pLevel = pContext != nullptr ? GetLevel(pContext->m_sOptions.m_nCurrentLod) : nullptr;
    if (pLevel != nullptr && !pLevel->m_bRemoved)
        ExportAttachedMesh(*this, pContext, pLevel->m_cMesh, m_nMaterial);
}
