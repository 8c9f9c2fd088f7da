// The branch's share of an export run: one batch of its skin (with the weld blend skin and the
// parent's material for it) per level of detail, and its bones whatever the selection.

#include "generators/branch/BranchNode.h"

#include "export/context/ExportContext.h"
#include "model/graph/Generator.h"

#include <memory>

CNode* CBranchNode::GetBlendParent()
{
    // A decorator's shell copies the covered branch's blend skin, which lies on that branch's parent.
    CNode* pParent = GetParentNode();
    if (pParent != nullptr && GetValueBool(eDecoratorEnabled))
        pParent = pParent->GetParentNode();
    return pParent;
}

int32_t CBranchNode::GetBlendMaterial()
{
    CNode* pParent = GetBlendParent();
    if (pParent == nullptr)
        return m_nMaterialId;
    // The surface answers for the collection the parent draws its skin from.
    CNode* pSurface = pParent->GetSpineOwner();
    return pSurface != nullptr ? pSurface->QueryIntValue(pParent->GetReferenceRecord()) : 0;
}

void CBranchNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr || !IsVisibleInTree(false))
        return;
    // The level being collected (level 0 where the node keeps no record of it).
    const int32_t nLevel = pContext->m_sOptions.m_nCurrentLod;
    SBranchLodData* pLevel = GetLodRecord(nLevel);
    SBranchLodData& rLevel = pLevel != nullptr ? *pLevel : m_sLod0;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    const bool bExports = !pContext->m_sOptions.m_bSelectedOnly || bSelected;
    // With "0-1 patches" tiling the patch skins stand for skins 0 and 1, each in its patch's material.
    if (bExports && m_pUvTiling != nullptr && pLevel != nullptr && nLevel >= 0 &&
        static_cast<size_t>(nLevel) < m_pUvTiling->m_vLevels.size())
    {
        SBranchUvTilingLevel& rEntry = m_pUvTiling->m_vLevels[static_cast<size_t>(nLevel)];
        auto AddPatch = [this, pContext, &rLevel](CSkin* pPatch, int32_t nMaterial)
        {
            if (pPatch == nullptr || pPatch->m_uiNumIndices == 0)
                return;
            SExportBatch sBatch;
            sBatch.m_pNode = this;
            sBatch.m_pGenerator = m_pGenerator;
            sBatch.m_eGeometryType = (m_uFlagsA & 8u) != 0 ? eExportSubDivBranches : eExportBranches;
            sBatch.m_nMaterial = nMaterial;
            sBatch.m_pSkin = pPatch;
            sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
            sBatch.m_pLightmapScalarValue = &m_aValues[eLightmapWeight];
            sBatch.m_pLightmapScalarCurve =
                m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(eLightmapWeight) : nullptr;
            sBatch.m_pLodGeometry = &rLevel;
            AssignBoneIds(rLevel, *pPatch, nullptr);
            pContext->AddBatch(sBatch);
        };
        for (std::unique_ptr<CSkin>& pPatch : rEntry.m_vPatchSkins)
            AddPatch(pPatch.get(), GetPatchSkinMaterial(*pPatch).m_nMaterial);
        for (size_t i = 0; i < rEntry.m_vBlendPatchSkins.size(); ++i)
            AddPatch(rEntry.m_vBlendPatchSkins[i].get(), i < rEntry.m_vBlendAssignments.size()
                                                             ? rEntry.m_vBlendAssignments[i].m_nMaterial
                                                             : m_nMaterialId);
        AddOwnBones(pContext, rLevel);
        return;
    }
    // Levels above 0 share the bones of level 0.
    if (&rLevel != &m_sLod0 && !GetValueBool(eDecoratorEnabled))
        rLevel.m_vBones = m_sLod0.m_vBones;
    if (bExports)
    {
        CSkin& rSkin0 = rLevel.m_cSkin0;
        if ((rLevel.m_uFlags & 1u) == 0 && rSkin0.m_uiNumIndices > 0 && GetValueChoice(eSkinType) != 3)
        {
            SExportBatch sBatch;
            sBatch.m_pNode = this;
            sBatch.m_pGenerator = m_pGenerator;
            sBatch.m_eGeometryType = (m_uFlagsA & 8u) != 0 ? eExportSubDivBranches : eExportBranches;
            sBatch.m_nMaterial = m_nMaterialId;
            sBatch.m_pSkin = &rSkin0;
            sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
            sBatch.m_pLightmapScalarValue = &m_aValues[eLightmapWeight];
            sBatch.m_pLightmapScalarCurve =
                m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(eLightmapWeight) : nullptr;
            sBatch.m_pLodGeometry = &rLevel;
            if (rLevel.m_cSkin1.m_uiNumVertices > 0 && GetParentNode() != nullptr)
            {
                sBatch.m_pBlendSkin = &rLevel.m_cSkin1;
                sBatch.m_nBlendMaterial = GetBlendMaterial();
            }
            AssignBoneIds(rLevel, rSkin0, sBatch.m_pBlendSkin);
            pContext->AddBatch(sBatch);
        }
    }
    AddOwnBones(pContext, rLevel);
}

void CBranchNode::AddOwnBones(CExportContext* pContext, const SBranchLodData& rLevel)
{
    // A decorator's bones are a copy of the covered branch's (for its skin's bone ids): the covered
    // branch exports them, so they are not added a second time under the decorator.
    if (GetValueBool(eDecoratorEnabled))
        return;
    for (const SBone& rBone : rLevel.m_vBones)
        pContext->AddBone(rBone, this);
}
