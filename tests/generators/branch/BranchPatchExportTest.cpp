// Export of a branch cut into "0-1 patches": one batch per patch skin, in the patch's own material,
// and no whole-skin batch beside them.

#include "tests/generators/branch/BranchTestSupport.h"

#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"

using namespace BranchTest;

// Computes a fresh trunk for each of three tiling styles, lets it fill an export context at level
// 0 and compares the batches with the skins the trunk itself holds. Whether m_pUvTiling is set,
// not the style number, decides which of the two expected outcomes is checked.
TEST(BranchPatchExport, EveryPatchSkinIsABatchInItsPatchMaterial)
{
    for (int32_t nStyle : {0, 1, 2})
    {
        SCOPED_TRACE(nStyle);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", nStyle);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        SExportOptions sOptions;
        sOptions.m_nCurrentLod = 0;
        CExportContext cContext(&tree.model, sOptions);
        pTrunk->CollectExportBatches(&cContext);
        if (pTrunk->m_pUvTiling == nullptr)
        {
            // A repeating texture: the whole skin in the branch's material.
            ASSERT_EQ(cContext.m_vBatches.size(), 1u);
            EXPECT_EQ(cContext.m_vBatches.front().m_pSkin, &pTrunk->m_sLod0.m_cSkin0);
            EXPECT_EQ(cContext.m_vBatches.front().m_nMaterial, pTrunk->m_nMaterialId);
            continue;
        }
        const SBranchUvTilingLevel& rEntry = pTrunk->m_pUvTiling->m_vLevels[0];
        size_t nPatches = 0;
        // A patch with fewer than 3 indices holds no triangle and is not expected in the export:
        // index counts of 0, 6, 3 and 2 would call for two batches.
        for (const std::unique_ptr<CSkin>& pPatch : rEntry.m_vPatchSkins)
            if (pPatch->m_uiNumIndices >= 3)
                ++nPatches;
        // Without this, an entry with no drawable patch would match an empty batch list and the
        // loop below would check nothing.
        ASSERT_GT(nPatches, 0u);
        ASSERT_EQ(cContext.m_vBatches.size(), nPatches);
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            EXPECT_NE(rBatch.m_pSkin, &pTrunk->m_sLod0.m_cSkin0);
            EXPECT_EQ(rBatch.m_pBlendSkin, nullptr);
            EXPECT_EQ(rBatch.m_nMaterial, pTrunk->GetPatchSkinMaterial(*rBatch.m_pSkin).m_nMaterial);
        }
    }
}
