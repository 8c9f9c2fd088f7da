// How a stitch's join geometry reaches the level-of-detail pass, the GPU batches and the exporters.

#include "generators/stitch/StitchNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "model/graph/Generator.h"
#include "model/graph/VertexEdits.h"

namespace
{
// Whether the style keeps a child piece and a band beside the parent piece.
bool HasBandPieces(int32_t nStyle)
{
    return nStyle == CStitchNode::eStyleBand || nStyle == CStitchNode::eStyleDisabled ||
           nStyle == CStitchNode::eStyleSnapToLoop;
}

uint32_t MaterialOf(int32_t nId)
{
    return static_cast<uint32_t>(nId > 0 ? nId : 0);
}
} // namespace

void CStitchNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (m_bDeleted || m_bCulled)
        return;
    if (!bIncludeHidden && (IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    SStitchLodData* pData = GetLodData(nLod);
    if (pData == nullptr)
        return;
    vSkins.push_back(&pData->m_cParentSkin);
    if (HasBandPieces(m_nStyle))
    {
        vSkins.push_back(&pData->m_cChildSkin);
        vSkins.push_back(&pData->m_cBandSkin);
    }
}

void CStitchNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bDeleted || m_bCulled || m_bRejected || !m_bValidPosition)
        return;
    SStitchLodData* pData = GetLodData(nRow);
    if (pData == nullptr)
        return;
    for (CSkin* pSkin : {&pData->m_cParentSkin, &pData->m_cChildSkin, &pData->m_cBandSkin})
        if (pSkin->m_uiNumVertices > 0)
            vSkins.push_back(pSkin);
}

void CStitchNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                 bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bRejected || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHiddenOrIsolated() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    SStitchLodData* pData = GetLodData(nRow);
    if (pData == nullptr || !m_bValidPosition)
        return;
    const uint32_t uiNode = static_cast<uint32_t>(nNodeIndex);
    const EyeBounds& cBox = GetBoundingBox();
    auto Add = [&](int32_t nKind, int32_t nRecord, int32_t nMaterial, CSkin& rSkin)
    {
        if (rSkin.m_uiNumIndices == 0)
            return;
        rSkin.SetBounds(cBox);
        m_pGenerator->AddToGeometryBatch(nKind, uiNode, nRecord, nRow, nBucket, MaterialOf(nMaterial), &rSkin,
                                         0, 0, 0);
    };
    const int32_t nPatch = m_anMaterialIds[ePatchMaterialId];
    if (HasBandPieces(m_nStyle))
    {
        Add(0, -1, nPatch, pData->m_cParentSkin);
        Add(0, -1, m_anMaterialIds[eChildMaterialId], pData->m_cChildSkin);
        Add(0, eBandMaterial, m_anMaterialIds[eBandMaterialId], pData->m_cBandSkin);
    }
    else
        Add(m_nStyle == eStyleWrap ? 1 : 0, -1, nPatch, pData->m_cParentSkin);
    m_bGeometryUploaded = true;
}

void CStitchNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr || !m_bValidPosition)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SStitchLodData* pData = GetLodData(nLod);
    if (pData == nullptr)
        return;
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportBranches;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aValues[eLightmapWeight];
    // The join geometry sways with its parent at the stitch.
    CNode* pParent = GetParentNode();
    const uint32_t uiBone =
        pParent != nullptr
            ? static_cast<uint32_t>(pParent->FindSpinePointAt(GetEffectiveStartPercent(), m_uiSeedId))
            : 0u;
    int32_t nPart = 0;
    auto Add = [&](CSkin& rSkin, int32_t nMaterial)
    {
        if (rSkin.m_uiNumVertices == 0 || rSkin.m_uiNumIndices < 3)
            return;
        SExportBatch s = sBatch;
        s.m_nPart = nPart++;
        s.m_nMaterial = nMaterial;
        s.m_pSkin = &rSkin;
        rSkin.SetBoneIds(uiBone);
        pContext->AddBatch(s);
    };
    const int32_t nPatch = m_anMaterialIds[ePatchMaterialId];
    if (m_nStyle == eStyleBand && m_bBaking)
    {
        // The band's picture: the child's surface round the stitch in the child's material, the parent's
        // surface laid over it through the band mask in the parent's.
        if (pData->m_cBandSkin.m_uiNumVertices == 0)
            return;
        CSkin& rChildBake = m_aBandSkins[0];
        CSkin& rParentBlend = m_aBandSkins[3];
        if (rChildBake.m_uiNumVertices == 0 || rChildBake.m_uiNumIndices < 3)
            return;
        SExportBatch s = sBatch;
        s.m_nMaterial = m_anMaterialIds[eChildMaterialId];
        s.m_pSkin = &rChildBake;
        rChildBake.SetBoneIds(uiBone);
        if (rParentBlend.m_uiNumVertices > 0)
        {
            s.m_pBlendSkin = &rParentBlend;
            s.m_nBlendMaterial = m_anMaterialIds[eParentMaterialId];
            rParentBlend.SetBoneIds(uiBone);
        }
        s.m_nStitchBlendA = s.m_nStitchBlendB = GetValueChoice(eBandBlendMask);
        s.m_bStitchBlend = 1;
        pContext->AddBatch(s);
        return;
    }
    if (HasBandPieces(m_nStyle))
    {
        Add(pData->m_cBandSkin, m_anMaterialIds[eBandMaterialId]);
        Add(pData->m_cParentSkin, nPatch);
        Add(pData->m_cChildSkin, m_anMaterialIds[eChildMaterialId]);
    }
    else
        Add(pData->m_cParentSkin, nPatch);
}

// ---- Vertex edits --------------------------------------------------------------------------------------

std::string CStitchNode::GetVertexEditSkinName(int32_t nSkin)
{
    switch (nSkin)
    {
    case 0:
        return "Parent";
    case 1:
        return "Band";
    case 2:
        return "Child";
    default:
        return "Error";
    }
}

CSkin* CStitchNode::GetPieceSkin(int32_t nLod, int32_t nSkin)
{
    SStitchLodData* pData = GetLodData(nLod);
    if (pData == nullptr)
        return nullptr;
    switch (nSkin)
    {
    case 0:
        return &pData->m_cParentSkin;
    case 1:
        return &pData->m_cBandSkin;
    case 2:
        return &pData->m_cChildSkin;
    default:
        return nullptr;
    }
}

void CStitchNode::ApplyVertexEdits(int32_t nSkin, int32_t nLod)
{
    CSkin* pSkin = GetPieceSkin(nLod, nSkin);
    if (pSkin == nullptr || pSkin->m_uiNumVertices == 0)
        return;
    if (SVertexEdits* pEdits = GetMeshEdits(nSkin, nLod, true))
    {
        // A record that holds no edits yet loses nothing when it is first bound.
        const bool bHadEdits = !pEdits->m_aMoves.empty();
        if (pEdits->BindToMesh(this, pSkin, static_cast<uint32_t>(nSkin), static_cast<uint32_t>(nLod)) &&
            bHadEdits)
            AddMessage(102);
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }
}
