// The branch's levels of detail above 0: each level resamples the spine and rebuilds the skin at the
// level's amount (fewer segments and rings), or is dropped when the model's level pass removes the
// branch there. Level 0 is the node's own record, built by the compute pass.

#include "generators/branch/BranchNode.h"

#include "model/tree/TreeModel.h"

#include <algorithm>
#include <memory>
#include <utility>

void CBranchNode::SetLodCount(int32_t nCount)
{
    const size_t nLevels = static_cast<size_t>(std::max(nCount - 1, 0));
    while (m_vLods.size() > nLevels)
        m_vLods.pop_back();
    while (m_vLods.size() < nLevels)
        m_vLods.push_back(std::make_unique<SBranchLodData>());
}

SBranchLodData* CBranchNode::GetLodRecord(int32_t nLod)
{
    if (nLod == 0)
        return &m_sLod0;
    if (nLod < 0 || static_cast<size_t>(nLod) > m_vLods.size())
        return nullptr;
    return m_vLods[static_cast<size_t>(nLod - 1)].get();
}

int32_t CBranchNode::GetLodStyle()
{
    if (GetValueChoice(eSkinType) == 3)
        return 6;
    return GetValueBool(eDecoratorEnabled) ? 1 : 0;
}

float CBranchNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eDynamicLodWeight);
}

bool CBranchNode::IsLodDegenerate(int32_t nLod)
{
    const SBranchLodData* pLevel = nLod >= 1 ? GetLodRecord(nLod) : nullptr;
    return pLevel != nullptr && (pLevel->m_uFlags & 1u) != 0;
}

namespace
{
// The patch skins of a tiled level are drawn in place of its skins 0 and 1: they morph with them.
template <typename FMorph>
void MorphLevelPatchSkins(SBranchUvTiling* pTiling, int32_t nLevel, FMorph&& fnMorph)
{
    if (pTiling == nullptr || nLevel < 0 || static_cast<size_t>(nLevel) >= pTiling->m_vLevels.size())
        return;
    SBranchUvTilingLevel& rEntry = pTiling->m_vLevels[static_cast<size_t>(nLevel)];
    for (std::vector<std::unique_ptr<CSkin>>* pList : {&rEntry.m_vPatchSkins, &rEntry.m_vBlendPatchSkins})
        for (std::unique_ptr<CSkin>& pPatch : *pList)
            if (pPatch != nullptr)
                fnMorph(*pPatch);
}
} // namespace

void CBranchNode::ComputeLod(int32_t nLod)
{
    SBranchLodData* pLevel = GetLodRecord(nLod);
    // Level 0 is built by the compute pass; it only refreshes the morph targets of its weld blend skin.
    if (nLod == 0 && !GetValueBool(eDecoratorEnabled))
        MorphWeldRegionToBase();
    // A decorator copies its parent's level.
    if (nLod <= 0 || pLevel == nullptr)
        return;
    if (GetValueBool(eDecoratorEnabled))
    {
        const bool bValid = m_bValidPosition;
        CNode* pParent = GetParentNode();
        const bool bParentHidden = pParent != nullptr && pParent->IsLodDegenerate(nLod);
        BuildDecoratorSkin(*pLevel, nLod);
        MorphDecoratorFinerLevel(nLod, bParentHidden);
        m_bValidPosition = bValid;
        return;
    }
    SBranchLodData& rLevel = *pLevel;
    SBranchLodData& rFiner = *GetLodRecord(nLod - 1);
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bDrop = pState != nullptr && pState->m_bRemoved;
    // The model's last pass over stitched children refreshes their levels without touching the
    // finer level's morph targets.
    const bool bUpdateMorph = pState == nullptr || pState->m_bFlag;
    const bool bFinerShown = (rFiner.m_uFlags & 1u) == 0;
    const bool bWasValid = m_bValidPosition;

    CNode* pParent = GetParentNode();
    if (bDrop && (pParent == nullptr || !pParent->IsStitchKind() || pParent->IsLodDegenerate(nLod)))
    {
        rLevel.m_vSpine.clear();
        rLevel.m_cSkin0.Reset();
        rLevel.m_cSkin1.Reset();
        if (bUpdateMorph)
        {
            rLevel.m_uFlags |= 1u;
            // The finer level fades out toward the targets its build stored: its rings shrink onto
            // the spine where the branch goes away.
            if (bFinerShown)
            {
                rFiner.m_cSkin0.RestoreLodPositions();
                rFiner.m_cSkin1.RestoreLodPositions();
                MorphLevelPatchSkins(m_pUvTiling.get(), nLod - 1,
                                     [](CSkin& rPatch) { rPatch.RestoreLodPositions(); });
            }
        }
    }
    else
    {
        ComputeSpine(rLevel, x);
        if (rLevel.m_vSpine.empty() || !m_bValidPosition)
        {
            rLevel.m_vSpine.clear();
            rLevel.m_uFlags |= 1u;
            rLevel.m_cSkin0.Reset();
            rLevel.m_cSkin1.Reset();
        }
        else
        {
            // A welded branch builds the level over its weld rings resampled to the level's ring
            // count; the node's own record comes back afterwards.
            std::unique_ptr<SBranchWeldData> pLevelWeld;
            if ((m_uFlagsA & 1u) != 0 && m_pWeld != nullptr)
            {
                pLevelWeld = std::make_unique<SBranchWeldData>();
                BuildLodWeldData(*pLevelWeld, x);
                std::swap(m_pWeld, pLevelWeld);
            }
            // A SubD branch shows its cage's smooth surface at every level: level 0's skin.
            if (NeedsPrepass() && FindCageAncestor() != nullptr)
                rLevel.m_cSkin0 = m_sLod0.m_cSkin0;
            else
                BuildSkin(rLevel, x);
            if (pLevelWeld != nullptr)
                std::swap(m_pWeld, pLevelWeld);
            if (bUpdateMorph)
                rLevel.m_uFlags &= static_cast<uint8_t>(~1u);
            if (bUpdateMorph && bFinerShown)
            {
                rFiner.m_cSkin0.ResetLodPositions();
                rFiner.m_cSkin1.ResetLodPositions();
                // The finer level's patches stop morphing with its skins; the level's own patches,
                // just cut, start from their own positions.
                for (int32_t nPatchLevel : {nLod - 1, nLod})
                    MorphLevelPatchSkins(m_pUvTiling.get(), nPatchLevel,
                                         [](CSkin& rPatch) { rPatch.ResetLodPositions(); });
                // Level 0's blend skin keeps its weld region's targets on the base ring.
                if (nLod == 1)
                    MorphWeldRegionToBase();
            }
            // Levels above 0 keep no weld blend skin.
            rLevel.m_cSkin1.Reset();
        }
    }
    m_bValidPosition = bWasValid;
}

void CBranchNode::MorphWeldRegionToBase()
{
    if ((m_uFlagsA & 1u) == 0 || m_pWeld == nullptr || m_pWeld->m_nSkinStartIndex <= 1)
        return;
    // The blend skin's weld region morphs onto the base ring at coarser levels.
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    CSkin& rBlend = m_sLod0.m_cSkin1;
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    const size_t nEnd = std::min(static_cast<size_t>(m_pWeld->m_nSkinStartIndex), vSpine.size());
    for (size_t i = 1; i < nEnd; ++i)
        for (int32_t k = 0; k < vSpine[i].m_nRingCount; ++k)
        {
            const int64_t e = static_cast<int64_t>(vSpine[i].m_nRingStart) + k;
            if (e < 0 || e >= static_cast<int64_t>(rBlend.m_uiNumVertices) ||
                static_cast<uint32_t>(k) >= rSkin.m_uiNumVertices)
                continue;
            rBlend.m_pVertices[e].m_vLodPosition = rSkin.m_pVertices[k].m_vPosition;
        }
}

void CBranchNode::MorphDecoratorFinerLevel(int32_t nLod, bool bParentHidden)
{
    SBranchLodData* pLevel = GetLodRecord(nLod);
    SBranchLodData* pFiner = GetLodRecord(nLod - 1);
    if (pLevel == nullptr || pFiner == nullptr || pFiner->m_cSkin0.m_uiNumVertices == 0)
        return;
    // The shell follows its parent's level: hidden where the parent is, and the finer shell then
    // shrinks onto its spine as the level takes over; shown, the finer shell stays in place.
    if (bParentHidden)
        pLevel->m_uFlags |= 1u;
    else
        pLevel->m_uFlags &= static_cast<uint8_t>(~1u);
    if ((pFiner->m_uFlags & 1u) != 0)
        return;
    for (const SSpinePoint& rPoint : pFiner->m_vSpine)
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            const int64_t e = static_cast<int64_t>(rPoint.m_nRingStart) + k;
            if (e < 0)
                continue;
            for (CSkin* pSkin : {&pFiner->m_cSkin0, &pFiner->m_cSkin1})
                if (e < static_cast<int64_t>(pSkin->m_uiNumVertices))
                {
                    SSkinVertex& rVertex = pSkin->m_pVertices[e];
                    rVertex.m_vLodPosition = bParentHidden ? rPoint.m_vPosition : rVertex.m_vPosition;
                }
        }
}
