// The branch's share of an export run: one batch of its skin (with the weld blend skin and the
// parent's material for it) per level of detail, and its bones whatever the selection.

#include "generators/branch/BranchNode.h"

#include "export/context/ExportContext.h"
#include "model/graph/Generator.h"

int32_t CBranchNode::GetBlendMaterial()
{
    // A decorator sits on its parent's parent.
    CNode* pParent = GetParentNode();
    if (pParent != nullptr && GetValueBool(eDecoratorEnabled))
        pParent = pParent->GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (pSurface == nullptr || !pSurface->IsBranchKind())
        return -1;
    return static_cast<CBranchNode*>(pSurface)->m_nMaterialId;
}

void CBranchNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr || !IsVisibleInTree(false))
        return;
    // The level being collected (level 0 where the node keeps no record of it).
    SBranchLodData* pLevel = GetLodRecord(pContext->m_sOptions.m_nCurrentLod);
    SBranchLodData& rLevel = pLevel != nullptr ? *pLevel : m_sLod0;
    // Levels above 0 share the bones of level 0.
    if (&rLevel != &m_sLod0 && !GetValueBool(eDecoratorEnabled))
        rLevel.m_vBones = m_sLod0.m_vBones;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if (!pContext->m_sOptions.m_bSelectedOnly || bSelected)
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
            pContext->AddBatch(sBatch);
        }
    }
    for (const SBone& rBone : rLevel.m_vBones)
        pContext->AddBone(rBone, this);
}
