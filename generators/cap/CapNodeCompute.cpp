// Computing a cap: the node step, the geometry step of LOD 0, the further levels of detail, the
// cage questions answered for the parent, the GPU batches and the export batches.

#include "generators/cap/CapNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <cfloat>

namespace
{
constexpr float c_fPi = 3.14159265f;
}

// ---- Compute pass -------------------------------------------------------------------------------------

void CCapNode::Compute()
{
    ComputeWithRecordEffects();
}

bool CCapNode::HasRecordChangeEffects() const
{
    return true;
}

void CCapNode::ComputeNode()
{
    // A cap takes no placement of its own: it always sits on its parent's spine end.
    m_bValidPosition = true;
    // A cap closes its parent's end: it is mirrored with it. The parent's separate spine (-5) runs the
    // other way, so a cap on it is mirrored too.
    if (CNode* pParent = GetParentNode())
        SetMirrored(pParent->IsMirrored() || m_nPlacementCode == -5);
}

bool CCapNode::BuildLevel(SCapLod& rLevel, int32_t nLod, float x)
{
    rLevel.SetEmpty(false);
    BuildSurface(rLevel, nLod, x);
    if (rLevel.IsEmpty())
        return false;
    BuildLip(rLevel, nLod, x);
    ApplySpread(rLevel, nLod);
    FinishSkins(rLevel);
    return true;
}

void CCapNode::ComputeGeometry()
{
    m_bHasSkin = false;
    m_vLods.clear();
    if (!m_bValidPosition)
        return;
    if (!BuildLevel(m_sLod0, 0, 0.0f))
        return;
    EyeBounds cBox(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    m_sLod0.m_cSurface.ComputeBounds(cBox);
    m_sLod0.m_cLip.ComputeBounds(cBox);
    SetBoundingBox(cBox);
    if (NeedsPrepass())
        BuildCageSourceQuads();
    m_bHasSkin = true;
}

void CCapNode::ComputePrepass(int32_t /*nPass*/)
{
    ComputeNode();
    ComputeGeometry();
}

bool CCapNode::AsksNodesForPrepass()
{
    return true;
}

bool CCapNode::NeedsPrepass()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr && pParent->NeedsPrepass();
}

bool CCapNode::HasPrepassResult()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr && pParent->HasPrepassResult();
}

void CCapNode::GetPrepassWind(SBranchWindBlock& rBlock)
{
    if (CNode* pParent = GetParentNode())
        pParent->GetPrepassWind(rBlock);
    else
        CNode::GetPrepassWind(rBlock);
}

int32_t CCapNode::GetWindLevel()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetWindLevel() : CNode::GetWindLevel();
}

void* CCapNode::GetPrepassSpine()
{
    return &m_vCageQuads;
}

void CCapNode::CollectPrepassGeometry(std::vector<CSkin*>& vSkins)
{
    vSkins.assign({&m_sLod0.m_cLip, &m_sLod0.m_cSurface});
}

// ---- Levels of detail --------------------------------------------------------------------------------

SCapLod* CCapNode::GetLevel(int32_t nLod)
{
    if (nLod == 0)
        return &m_sLod0;
    if (nLod < 0 || static_cast<size_t>(nLod) > m_vLods.size())
        return nullptr;
    return m_vLods[static_cast<size_t>(nLod - 1)].get();
}

int32_t CCapNode::GetLodStyle()
{
    // A decoration: the model thins caps out by its Decorations curve. A kept cap still leaves with its
    // branch (ComputeLod).
    return 1;
}

float CCapNode::GetSurfaceArea()
{
    const std::vector<SSpinePoint>* pSpine = nullptr;
    const CSkin* pSkin = nullptr;
    if (!GetParentSpineAndSkin(0, pSpine, pSkin) || pSpine == nullptr || pSpine->empty())
        return 0.0f;
    const float r = pSpine->back().m_fRadius;
    return c_fPi * r * r;
}

float CCapNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eLodWeight);
}

void CCapNode::SetLodCount(int32_t nCount)
{
    m_vLods.clear();
    for (int32_t i = 1; i < nCount; ++i)
        m_vLods.push_back(std::make_unique<SCapLod>());
    m_sLod0.SetEmpty(false);
}

void CCapNode::ComputeLod(int32_t nLod)
{
    SCapLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bDropped = pState != nullptr && pState->m_bRemoved;

    bool bBuilt = !pLevel->IsEmpty() && m_bHasSkin;
    if (nLod >= 1)
    {
        // A cap that feeds a cage shows the cage's smooth surface at every level: its level 0 skins.
        if (NeedsPrepass() && FindCageAncestor() != nullptr)
        {
            pLevel->m_cSurface = m_sLod0.m_cSurface;
            pLevel->m_cLip = m_sLod0.m_cLip;
            pLevel->m_vLipTiles.clear();
            bBuilt = m_bValidPosition && (pLevel->m_cSurface.m_uiNumVertices > 0 || pLevel->m_cLip.m_uiNumVertices > 0);
        }
        else
            bBuilt = m_bValidPosition && BuildLevel(*pLevel, nLod, x);
        if (!bBuilt)
        {
            pLevel->m_cSurface.Reset();
            pLevel->m_cLip.Reset();
            pLevel->m_vLipTiles.clear();
        }
    }
    CNode* pParent = GetParentNode();
    const bool bParentShown = pParent != nullptr && !pParent->IsLodDegenerate(nLod);
    if (!bDropped && bParentShown && bBuilt)
    {
        pLevel->SetEmpty(false);
        pLevel->m_cSurface.ResetLodPositions();
        pLevel->m_cLip.ResetLodPositions();
        return;
    }

    // The cap leaves this level: the previous level's cap shrinks into the branch end.
    const std::vector<SSpinePoint>* pSpine = nullptr;
    const CSkin* pSkin = nullptr;
    if (!GetParentSpineAndSkin(0, pSpine, pSkin) || pSpine == nullptr || pSpine->empty())
        return;
    pLevel->SetEmpty(true);
    if (nLod == 0)
        return;
    SCapLod* pPrevious = GetLevel(nLod - 1);
    if (pPrevious == nullptr || pPrevious->IsEmpty())
        return;
    const EyeVec3 vEnd = pSpine->back().m_vPosition;
    for (CSkin* pPreviousSkin : {&pPrevious->m_cSurface, &pPrevious->m_cLip})
        for (uint32_t i = 0; i < pPreviousSkin->m_uiNumVertices; ++i)
            pPreviousSkin->m_pVertices[i].m_vLodPosition = vEnd;
    for (std::unique_ptr<CSkin>& pTile : pPrevious->m_vLipTiles)
        for (uint32_t i = 0; i < pTile->m_uiNumVertices; ++i)
            pTile->m_pVertices[i].m_vLodPosition = vEnd;
}

// ---- Skins, GPU batches and export -------------------------------------------------------------------

void CCapNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool /*bIncludeHidden*/)
{
    // LOD 0 is listed whatever the cap's state: the ranking of levels of detail weighs hidden and empty
    // caps too. A further level lists only what is shown of it.
    SCapLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    if (nLod != 0)
    {
        if (pLevel->IsEmpty() || m_bCulled || m_bDeleted || m_bRejected)
            return;
        if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
            return;
    }
    vSkins.push_back(&pLevel->m_cSurface);
    vSkins.push_back(&pLevel->m_cLip);
}

void CCapNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    SCapLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->IsEmpty())
        return;
    if (pLevel->m_cSurface.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cSurface);
    if (!pLevel->m_vLipTiles.empty())
    {
        for (std::unique_ptr<CSkin>& pTile : pLevel->m_vLipTiles)
            vSkins.push_back(pTile.get());
    }
    else if (pLevel->m_cLip.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cLip);
}

CSkin* CCapNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    if (nLod != 0)
        return nullptr;
    return nSkin == 0 ? &m_sLod0.m_cLip : nSkin == 1 ? &m_sLod0.m_cSurface : nullptr;
}

void CCapNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                              bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bRejected || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    SCapLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->IsEmpty())
        return;
    const EyeBounds& cBox = GetBoundingBox();
    const uint32_t uiNode = static_cast<uint32_t>(nNodeIndex);
    pLevel->m_cSurface.SetBounds(cBox);
    m_pGenerator->AddToGeometryBatch(4, uiNode, eMaterial, nRow, nBucket,
                                     static_cast<uint32_t>(m_nCapMaterial), &pLevel->m_cSurface, 0, 0, 0);
    if (!pLevel->m_vLipTiles.empty())
    {
        for (std::unique_ptr<CSkin>& pTile : pLevel->m_vLipTiles)
        {
            pTile->SetBounds(cBox);
            m_pGenerator->AddToGeometryBatch(0, uiNode, eMaterial, nRow, nBucket,
                                             static_cast<uint32_t>(m_nLipMaterial), pTile.get(), 0, 0, 0);
        }
    }
    else if (pLevel->m_cLip.m_uiNumIndices > 0)
    {
        pLevel->m_cLip.SetBounds(cBox);
        m_pGenerator->AddToGeometryBatch(0, uiNode, eMaterial, nRow, nBucket,
                                         static_cast<uint32_t>(m_nLipMaterial), &pLevel->m_cLip, 0, 0, 0);
    }
    m_bGeometryUploaded = true;
}

void CCapNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SCapLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->IsEmpty())
        return;
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;

    // Lip and surface sway with the physics bone of the branch end the cap closes.
    const uint32_t uiBoneId = static_cast<uint32_t>(FindSpinePointAt(0.0f, m_uiSeedId));

    // The lip (or its tiles) belongs with the branches, in the branch's material.
    std::vector<CSkin*> vLipSkins;
    if (!pLevel->m_vLipTiles.empty())
    {
        for (std::unique_ptr<CSkin>& pTile : pLevel->m_vLipTiles)
            vLipSkins.push_back(pTile.get());
    }
    else
        vLipSkins.push_back(&pLevel->m_cLip);
    // The batch value after the type: 0 for every lip batch, 1 for the surface.
    for (CSkin* pLip : vLipSkins)
    {
        if (pLip->m_uiNumIndices == 0)
            continue;
        SExportBatch sLip = sBatch;
        sLip.m_nPart = 0;
        sLip.m_eGeometryType = eExportBranches;
        sLip.m_nMaterial = m_nLipMaterial;
        sLip.m_pSkin = pLip;
        sLip.m_fLightmapScalar = GetValueFloat(eLightmapBranchWeight);
        sLip.m_pLightmapScalarValue = &m_aNodeValues[eLightmapBranchWeight];
        pLip->SetBoneIds(uiBoneId);
        pContext->AddBatch(sLip);
    }
    if (pLevel->m_cSurface.m_uiNumIndices > 0)
    {
        SExportBatch sSurface = sBatch;
        sSurface.m_nPart = 1;
        sSurface.m_eGeometryType = eExportCaps;
        sSurface.m_nMaterial = m_nCapMaterial;
        sSurface.m_pSkin = &pLevel->m_cSurface;
        sSurface.m_fLightmapScalar = GetValueFloat(eLightmapCapWeight);
        sSurface.m_pLightmapScalarValue = &m_aNodeValues[eLightmapCapWeight];
        pLevel->m_cSurface.SetBoneIds(uiBoneId);
        pContext->AddBatch(sSurface);
    }
}
