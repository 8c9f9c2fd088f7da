// Growth playback as the model runs it: a step of the timeline only plays the new frame back from the
// full-grown state of the last full compute (nothing else is recomputed), and gives the leaves a full
// compute at that frame would give; a leaf that has not started growing is hidden from the model's
// visibility, its shown state and the exports.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Leaves growing on a trunk that is grown at once (branch rate 1e6), without noise or wobble, no leaf
// collision: the leaves' fractions follow the leaf rate.
struct SPlaybackLeaves : LeafMeshTest::SLeafModel
{
    explicit SPlaybackLeaves(int nLeaves) : LeafMeshTest::SLeafModel(nLeaves)
    {
        model.m_eCollisionQuality = 0;
        model.m_sTimelineData.m_bGrowth = true;
        model.m_sTimelineData.m_uiCurrentFrame = model.m_sTimelineData.m_uiEndFrame;
        model.m_sTimelineData.m_fBranchRate = 1.0e6f;
        SetCurve(pLeaves, "Growth:Noise:Speed:Amount", 0.0f);
        SetCurve(pLeaves, "Growth:Noise:Wobble:Amount", 0.0f);
    }
};

EyeMatrix3 Sentinel()
{
    EyeMatrix3 m;
    for (int i = 0; i < 9; ++i)
        m[i] = 7.0f + static_cast<float>(i);
    return m;
}

size_t ExportedLeafBatches(CTreeModel& rModel, const std::vector<CLeafMeshNode*>& vLeaves)
{
    SExportOptions sOptions;
    CExportContext cContext(&rModel, sOptions);
    for (CLeafMeshNode* pLeaf : vLeaves)
        pLeaf->CollectExportBatches(&cContext);
    return cContext.m_vBatches.size();
}
} // namespace

TEST(LeafMeshPlayback, TimelineStepOnlyPlaysTheFrameBack)
{
    SPlaybackLeaves tree(4);
    CTreeModel& rModel = tree.model;
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 4u);
    ASSERT_NE(vLeaves[0]->m_pGrowth, nullptr);
    const float fFull = vLeaves[0]->m_pGrowth->m_fFullSize;
    ASSERT_GT(fFull, 0.0f);
    const float fRate = rModel.m_sTimelineData.m_fLeafRate;
    ASSERT_GT(fRate, 0.0f);

    for (float fFraction : {0.3f, 0.6f, 0.0f, 0.45f})
    {
        SCOPED_TRACE(fFraction);
        const uint32_t uiFrame = static_cast<uint32_t>(std::lround(fFraction * fFull / fRate));
        ASSERT_LE(uiFrame, rModel.m_sTimelineData.m_uiEndFrame);
        // A mark in the full-grown state that only a full compute writes.
        for (CLeafMeshNode* pLeaf : vLeaves)
            pLeaf->m_mFrame = Sentinel();
        rModel.SetTimelineTime(uiFrame);
        ASSERT_TRUE(rModel.ComputeModel());
        int nGrowing = 0;
        for (CLeafMeshNode* pLeaf : vLeaves)
        {
            EXPECT_EQ(pLeaf->m_mFrame, Sentinel());
            const bool bShown = !pLeaf->m_bGrowthHidden;
            EXPECT_EQ(bShown, fFraction > 0.0f);
            // The playback's hidden mark reaches the model: visibility, shown state and exports.
            EXPECT_EQ(pLeaf->IsVisibleInTree(false), bShown);
            EXPECT_EQ(static_cast<bool>(pLeaf->m_bShown), bShown);
            if (bShown && pLeaf->m_fLeafSize < pLeaf->m_pGrowth->m_fFullSize)
                ++nGrowing;
        }
        EXPECT_EQ(ExportedLeafBatches(rModel, vLeaves), fFraction > 0.0f ? vLeaves.size() : 0u);
        if (fFraction > 0.0f)
        {
            EXPECT_EQ(nGrowing, 4);
        }
        const std::vector<uint32_t> vPlayed = tree.SkinWords();

        // A full compute at the same frame gives the same leaves.
        ASSERT_TRUE(tree.Compute());
        for (CLeafMeshNode* pLeaf : vLeaves)
            EXPECT_NE(pLeaf->m_mFrame, Sentinel());
        EXPECT_EQ(tree.SkinWords(), vPlayed);
    }
}

// Work pending besides the step (here one leaf changed) makes the compute recompute the whole tree
// full-grown before it plays the frame back, so that no node is placed on a partly grown parent.
TEST(LeafMeshPlayback, PendingWorkRecomputesTheWholeTreeFirst)
{
    SPlaybackLeaves tree(3);
    CTreeModel& rModel = tree.model;
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 3u);
    const float fFull = vLeaves[0]->m_pGrowth->m_fFullSize;
    const uint32_t uiFrame =
        static_cast<uint32_t>(std::lround(0.5f * fFull / rModel.m_sTimelineData.m_fLeafRate));
    rModel.SetTimelineTime(uiFrame);
    ASSERT_TRUE(rModel.ComputeModel());
    const std::vector<uint32_t> vPlayed = tree.SkinWords();

    for (CLeafMeshNode* pLeaf : vLeaves)
        pLeaf->m_mFrame = Sentinel();
    vLeaves[1]->Invalidate();
    ASSERT_TRUE(rModel.ComputeModel());
    for (CLeafMeshNode* pLeaf : vLeaves)
        EXPECT_NE(pLeaf->m_mFrame, Sentinel());
    EXPECT_EQ(tree.SkinWords(), vPlayed);
}
