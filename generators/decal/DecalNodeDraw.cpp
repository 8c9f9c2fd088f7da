// A decal's skins for the renderer and the tools, its GPU batch, its edge lines in the viewport and its
// export batch.

#include "generators/decal/DecalNode.h"

#include "export/context/ExportContext.h"
#include "generators/common/AttachedMesh.h"
#include "generators/common/LevelCollection.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// The batch tag of decal geometry.
constexpr int32_t c_nDecalTag = 9;
} // namespace

// An invalid position rules the decal out even when hidden nodes are asked for; bIncludeHidden
// only reaches the helper's test.
void CDecalNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (!m_bValidPosition || !CollectsLevelGeometry(*this, bIncludeHidden))
        return;
    SDecalLod* pLevel = GetLevel(nLod);
    // The pointers handed out stay owned by the node. Those of lower levels die when
    // ComputeGeometry clears m_vLods, so they must not be kept across a rebuild.
    if (pLevel != nullptr && !pLevel->m_bRemoved && pLevel->m_cSkin.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cSkin);
}

void CDecalNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    // Tests the node's flags directly, with no way to include hidden nodes. The row serves as the
    // level number, and an empty skin is still collected here.
    if (m_bCulled || m_bDeleted || m_bRejected || !m_bValidPosition)
        return;
    SDecalLod* pLevel = GetLevel(nRow);
    if (pLevel != nullptr && !pLevel->m_bRemoved)
        vSkins.push_back(&pLevel->m_cSkin);
}

CSkin* CDecalNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    // The removed flag is not consulted, so a caller can receive the skin of a removed level.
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
    if (!AttachedReadyForUpload(*this, nNodeIndex, nBucket, nBucketCount, bForce))
        return;
    SDecalLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // The skin takes the node's box, not one measured from this level's vertices, and must have it
    // before it joins the batch.
    pLevel->m_cSkin.SetBounds(GetBoundingBox());
    // m_nMaterial can be -1 or -9. Clamping to 0 comes before the cast, which would otherwise turn
    // -9 into 4294967287.
    m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), c_nDecalTag, nRow, nBucket,
                                     static_cast<uint32_t>(std::max(m_nMaterial, 0)), &pLevel->m_cSkin, 0, 0,
                                     0);
    m_bGeometryUploaded = true;
}

void CDecalNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    SDecalLod* pLevel = GetLevel(nLod);
    // Called even without a level, with a null skin, because the helper also takes care of the
    // children.
    DrawAttachedMesh(*this, pLevel != nullptr ? &pLevel->m_cSkin : nullptr, bChildren, nPass, nLod,
                     pDrawContext);
}

void CDecalNode::CollectExportBatches(CExportContext* pContext)
{
    // The level comes from the export options; a null context ends up as a null level and exports
    // nothing.
    SDecalLod* pLevel = pContext != nullptr ? GetLevel(pContext->m_sOptions.m_nCurrentLod) : nullptr;
    if (pLevel != nullptr && !pLevel->m_bRemoved)
        ExportAttachedMesh(*this, pContext, pLevel->m_cSkin, m_nMaterial);
}
