// Every batch row of a branch generator is one level of detail: a branch uploads the skin of the
// row's level into it, and nothing for a level the level pass removed. Showing a lower level and
// coming back leaves every row filled with its own level.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/geometry/GpuBatch.h"
#include "model/graph/GeneratorBatches.h"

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

// Triangles in a generator's batches of one row.
long long RowTriangles(const CGenerator* pGenerator, size_t nRow)
{
    long long nTriangles = 0;
    if (nRow >= pGenerator->m_vGeometryBatches.size())
        return -1;
    for (const TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches[nRow])
        for (const auto& rEntry : rBucket)
            if (!rEntry.second->IsEmpty())
                nTriangles += rEntry.second->GetIndexCount() / 3;
    return nTriangles;
}

TEST(BranchLodUpload, FullDetailRowIsFilledAgainAfterALowerLevelWasShown)
{
    // Batches emptied on every rebuild, and batches kept between the passes of a progressive compute.
    for (int32_t nComputeStyle : {0, 1})
    {
        SCOPED_TRACE(nComputeStyle);
        SBranchModel tree;
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 6, "Limbs");
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.3f);
        for (CGenerator* pGenerator : {tree.pTrunks, pLimbs})
            for (int32_t nRecord :
                 {CBranchNode::eDynamicLodLengthSegments, CBranchNode::eDynamicLodRadialSegments})
                pGenerator->GetPropertyCurve(static_cast<uint32_t>(nRecord))->SetPreset(5);
        CTreeModel& rModel = tree.model;
        rModel.m_bLodEnabled = true;
        rModel.m_nLodCount = 3;
        // A compute, in one go here; in the progressive style the pass begins by asking for the
        // batches to be emptied once and keeps them through its later steps.
        auto Recompute = [&tree, nComputeStyle]()
        {
            const bool bComputed = tree.Compute();
            tree.model.m_eComputeStyle = nComputeStyle;
            if (nComputeStyle == 1)
                for (CGenerator* pGenerator : tree.model.m_vGenerators)
                    pGenerator->m_bPendingBatchClear = true;
            return bComputed;
        };
        // One frame of the tree window: the batches a compute left stale, then every level's while a
        // lower level is previewed.
        auto Frame = [&rModel]()
        {
            if (rModel.m_bRebuildGeneratorBatches)
                rModel.RebuildGeneratorBatches(0, false);
            rModel.RebuildLodBatches(false);
        };

        ASSERT_TRUE(Recompute());
        Frame();
        const long long anFullDetail[2] = {RowTriangles(tree.pTrunks, 0), RowTriangles(pLimbs, 0)};
        ASSERT_GT(anFullDetail[0], 0);
        ASSERT_GT(anFullDetail[1], 0);

        // The slider at the bottom: level 2 is shown, and the model computed again meanwhile. Two
        // frames with a compute between them: a row rebuilt again holds its level once.
        rModel.m_fLodPreviewPosition = 1.0f;
        long long anLowest[2] = {0, 0};
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            SCOPED_TRACE(nPass);
            ASSERT_TRUE(Recompute());
            Frame();
            const CGenerator* apGenerators[2] = {tree.pTrunks, pLimbs};
            for (int g = 0; g < 2; ++g)
            {
                EXPECT_EQ(RowTriangles(apGenerators[g], 0), anFullDetail[g]) << g;
                const long long nLowest = RowTriangles(apGenerators[g], 2);
                // The coarser levels carry fewer triangles than full detail, but still some.
                EXPECT_GT(nLowest, 0) << g;
                EXPECT_LT(nLowest, anFullDetail[g]) << g;
                if (nPass == 0)
                    anLowest[g] = nLowest;
                else
                    EXPECT_EQ(nLowest, anLowest[g]) << g;
            }
        }

        // Back at the top: the full-detail row draws what it drew before.
        rModel.m_fLodPreviewPosition = 0.0f;
        rModel.m_bRebuildGeneratorBatches = true;
        Frame();
        EXPECT_EQ(RowTriangles(tree.pTrunks, 0), anFullDetail[0]);
        EXPECT_EQ(RowTriangles(pLimbs, 0), anFullDetail[1]);
    }
}
} // namespace
} // namespace BranchTest
