// Every batch row of a branch generator is one level of detail: a branch uploads the skin of the
// row's level into it, and nothing for a level the level pass removed.

#include "tests/generators/branch/BranchTestSupport.h"

namespace BranchTest
{
namespace
{
TEST(BranchLodUpload, EachRowTakesItsLevelsSkin)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    for (int32_t nRecord : {CBranchNode::eDynamicLodLengthSegments, CBranchNode::eDynamicLodRadialSegments})
        tree.pTrunks->GetPropertyCurve(static_cast<uint32_t>(nRecord))->SetPreset(5);
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_vLods.size(), 2u);
    // Three rows of one bucket each, as the batch rebuild lays them out.
    tree.pTrunks->ResizeGeometryBatches(3);
    for (auto& rRow : tree.pTrunks->m_vGeometryBatches)
        rRow.resize(1);
    pTrunk->m_bShown = true;

    int nUploaded = 0;
    for (int32_t nRow = 0; nRow < 3; ++nRow)
    {
        SBranchLodData* pLevel = pTrunk->GetLodRecord(nRow);
        ASSERT_NE(pLevel, nullptr);
        for (int32_t nLevel = 0; nLevel < 3; ++nLevel)
            pTrunk->GetLodRecord(nLevel)->m_cSkin0.m_pBatch = nullptr;
        pTrunk->m_bGeometryUploaded = false;
        pTrunk->UploadGeometry(0, nRow, 0, 1, true);
        const bool bHidden = (pLevel->m_uFlags & 1u) != 0;
        for (int32_t nLevel = 0; nLevel < 3; ++nLevel)
        {
            const bool bExpected = nLevel == nRow && !bHidden && pLevel->m_cSkin0.m_uiNumVertices > 0;
            EXPECT_EQ(pTrunk->GetLodRecord(nLevel)->m_cSkin0.m_pBatch != nullptr, bExpected)
                << "row " << nRow << " level " << nLevel;
        }
        EXPECT_EQ(pTrunk->m_bGeometryUploaded, !bHidden) << nRow;
        nUploaded += pLevel->m_cSkin0.m_pBatch != nullptr ? 1 : 0;
    }
    // The trunk stays in the coarser levels: more than level 0 was uploaded.
    EXPECT_GE(nUploaded, 2);
    // A row past the node's levels uploads nothing.
    pTrunk->m_bGeometryUploaded = false;
    pTrunk->UploadGeometry(0, 5, 0, 1, true);
    EXPECT_FALSE(pTrunk->m_bGeometryUploaded);
}
} // namespace
} // namespace BranchTest
