// Computing a tree model: in one go, progressively in time slices with the status text and the
// resumption on later paints, and the flags around it (disabled compute, refused progress, idle
// step, collision pass, finish).

#include "tests/model/tree/TreeModelTestSupport.h"

#include "model/tree/ModelServices.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

using namespace TreeModelTest;

namespace
{
int CountComputes(CGenerator* pGenerator)
{
    int nCount = 0;
    for (CNode* pNode : pGenerator->GetNodes())
        nCount += static_cast<CTestStickNode*>(pNode)->m_nComputeCount;
    return nCount;
}

// Runs the render pass's continuation until the progressive pass ends; answers the number of calls.
int FinishProgressivePass(CTreeModel& model)
{
    int nCalls = 0;
    while (model.m_bDeferredCompute && nCalls < 50)
    {
        bool bChanged = false;
        model.ComputeProgressive(bChanged);
        ++nCalls;
    }
    return nCalls;
}

// A collision thread that only records what the model asks of it.
class CFakeCollisionThread : public CModelCollisionThread
{
  public:
    void Start() override
    {
        ++m_nStarts;
        m_bRunning = true;
    }
    bool IsRunning() const override { return m_bRunning; }
    void Wait() override
    {
        ++m_nWaits;
        m_bRunning = false;
    }
    int m_nStarts = 0;
    int m_nWaits = 0;
    bool m_bRunning = false;
};

// Installs the fake collision thread as the model's service while it lives.
struct SScopedFakeCollision
{
    SScopedFakeCollision()
    {
        m_pfnPrevious = GetModelServiceFactories().m_pfnCreateCollisionThread;
        GetModelServiceFactories().m_pfnCreateCollisionThread = [](CTreeModel*) -> CModelCollisionThread*
        { return new CFakeCollisionThread; };
    }
    ~SScopedFakeCollision() { GetModelServiceFactories().m_pfnCreateCollisionThread = m_pfnPrevious; }
    CModelCollisionThread* (*m_pfnPrevious)(CTreeModel*) = nullptr;
};
} // namespace

TEST(ComputeTest, OneGoComputeComputesEveryNodeOnceAndFinishes)
{
    CScopedComputeApp app;
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 3);
    CGenerator* pTwigs = tree.AddSticks(pSticks, 2);
    tree.model.m_bNeedsCompute = true;
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_EQ(pSticks->GetNodeCount(), 3u);
    ASSERT_EQ(pTwigs->GetNodeCount(), 6u);
    EXPECT_EQ(CountComputes(pSticks), 3);
    EXPECT_EQ(CountComputes(pTwigs), 6);
    EXPECT_FALSE(tree.model.m_bNeedsCompute);
    EXPECT_TRUE(tree.model.m_bHasComputed);
    EXPECT_TRUE(tree.model.m_bComputedSinceDraw);
    EXPECT_TRUE(tree.model.m_bPostComputeDue);
    EXPECT_TRUE(tree.model.m_bRebuildGeneratorBatches);
    EXPECT_TRUE(tree.model.m_bGeneratorsUnchanged);
    EXPECT_FALSE(tree.model.m_bComputing);
    EXPECT_FALSE(tree.model.m_bDeferredCompute);
    EXPECT_EQ(tree.model.m_eComputeStyle, 0);
    EXPECT_GE(tree.model.m_fLastComputeMs, 0.0f);
    EXPECT_EQ(app.m_nProgressBegun, 1);
    // No leaf collision: no collision pass is due.
    EXPECT_FALSE(tree.model.m_bCollisionPassDue);
    // The wind inputs were gathered: empty extents count as 1.
    EXPECT_FALSE(tree.model.m_bWindUpdateDue);
    for (float fExtent : tree.model.m_afTreeExtents)
        EXPECT_FLOAT_EQ(fExtent, 1.0f);
    // The model's box holds every node's box.
    const EyeBounds cModel = tree.model.GetBoundingBox();
    ASSERT_TRUE(cModel.IsValid());
    for (CGenerator* pGenerator : {pSticks, pTwigs})
    {
        for (CNode* pNode : pGenerator->GetNodes())
        {
            const EyeBounds cNode = pNode->GetBoundingBox();
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_LE(cModel.vMin[i], cNode.vMin[i]);
                EXPECT_GE(cModel.vMax[i], cNode.vMax[i]);
            }
        }
    }
    // A second compute with nothing changed computes nothing again.
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_EQ(CountComputes(pSticks), 3);
    EXPECT_EQ(CountComputes(pTwigs), 6);
}

TEST(ComputeTest, DisabledComputeAndRefusedProgressComputeNothing)
{
    CScopedComputeApp app;
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 3);
    tree.model.m_bNeedsCompute = true;

    tree.model.m_bComputeDisabled = true;
    bool bPending = false;
    EXPECT_TRUE(tree.model.ComputeGenerators(bPending));
    EXPECT_FALSE(bPending);
    EXPECT_EQ(pSticks->GetNodeCount(), 0u);
    EXPECT_TRUE(tree.model.m_bNeedsCompute);
    EXPECT_FALSE(tree.model.m_bHasComputed);
    tree.model.m_bComputeDisabled = false;

    app.m_bAcceptProgress = false;
    EXPECT_FALSE(tree.model.ComputeModel());
    EXPECT_EQ(pSticks->GetNodeCount(), 0u);
    EXPECT_TRUE(tree.model.m_bNeedsCompute);
    EXPECT_FALSE(tree.model.m_bHasComputed);

    // While quiet the progress is not asked.
    tree.model.m_bQuietProgress = true;
    EXPECT_TRUE(tree.model.ComputeModel());
    EXPECT_EQ(pSticks->GetNodeCount(), 3u);
    EXPECT_FALSE(tree.model.m_bNeedsCompute);
}

// A slow generator of nodes taking 200 ms each. The first compute runs in one go although
// background computing is on; a later compute yields once it has run longer than 300 ms, after the
// second node, shows the generator's progress in tenths, and finishes on the following paints; a
// later fast pass brings the one-go style back.
TEST(ComputeTest, ProgressiveComputeYieldsShowsItsProgressAndResumes)
{
    struct SCase
    {
        int m_nNodes;
        float m_fProgress;
        const char* m_szStatus;
    };
    const SCase aCases[] = {{2, 0.5f, "Computing Slow sticks [.....     ]"},
                            {3, 1.0f / 3.0f, "Computing Slow sticks [....      ]"}};
    for (const SCase& sCase : aCases)
    {
        CScopedComputeApp app;
        app.m_bBackgroundComputing = true;
        STestModel tree;
        CGenerator* pSlow = tree.AddSticks(tree.pRootGenerator, sCase.m_nNodes, 200, "Slow sticks");
        const int n = sCase.m_nNodes;

        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_FALSE(tree.model.m_bDeferredCompute);
        ASSERT_EQ(pSlow->GetNodeCount(), static_cast<uint32_t>(n));
        EXPECT_EQ(CountComputes(pSlow), n);
        EXPECT_EQ(tree.model.m_eComputeStyle, 0);
        EXPECT_TRUE(tree.model.m_bHasComputed);

        tree.model.MarkAllDirty();
        ASSERT_TRUE(tree.model.ComputeModel());
        // The first slice ran 300 ms without yielding, then switched to progressive computing.
        EXPECT_TRUE(tree.model.m_bDeferredCompute);
        EXPECT_TRUE(tree.model.m_bComputing);
        EXPECT_TRUE(tree.model.m_bNeedsCompute);
        EXPECT_EQ(tree.model.m_eComputeStyle, 1);
        // Two 200 ms nodes fill the first 300 ms; a loaded machine may stop after one.
        const int nComputed = CountComputes(pSlow);
        ASSERT_GE(nComputed, n + 1);
        ASSERT_LE(nComputed, n + 2);
        EXPECT_EQ(tree.model.GetComputeStatus().rfind("Computing Slow sticks [", 0), 0u);
        if (nComputed == n + 2)
        {
            EXPECT_FLOAT_EQ(pSlow->m_fProgress, sCase.m_fProgress);
            EXPECT_EQ(tree.model.GetComputeStatus(), sCase.m_szStatus);
        }

        // The next paints resume where the pass stopped (one paint on an idle machine).
        EXPECT_GE(FinishProgressivePass(tree.model), 1);
        EXPECT_FALSE(tree.model.m_bDeferredCompute);
        EXPECT_FALSE(tree.model.m_bNeedsCompute);
        EXPECT_FALSE(tree.model.m_bComputing);
        for (CNode* pNode : pSlow->GetNodes())
            EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 2);
        EXPECT_TRUE(tree.model.GetComputeStatus().empty());
        // The generators took more than 300 ms: the style stays progressive.
        EXPECT_EQ(tree.model.m_eComputeStyle, 1);

        // A fast pass ends the progressive style.
        for (CNode* pNode : pSlow->GetNodes())
            static_cast<CModelTestStick*>(pNode)->m_nSleepMs = 0;
        tree.model.MarkAllDirty();
        ASSERT_TRUE(tree.model.ComputeModel());
        FinishProgressivePass(tree.model);
        EXPECT_FALSE(tree.model.m_bDeferredCompute);
        EXPECT_EQ(CountComputes(pSlow), 3 * n);
        EXPECT_EQ(tree.model.m_eComputeStyle, 0);
    }
}

TEST(ComputeTest, EditingDuringAProgressivePassAbandonsIt)
{
    CScopedComputeApp app;
    app.m_bBackgroundComputing = true;
    STestModel tree;
    CGenerator* pSlow = tree.AddSticks(tree.pRootGenerator, 4, 120);
    ASSERT_TRUE(tree.model.ComputeModel());
    tree.model.MarkAllDirty();
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_TRUE(tree.model.m_bDeferredCompute);

    tree.model.OnPropertyEdited();
    EXPECT_FALSE(tree.model.m_bDeferredCompute);
    EXPECT_TRUE(tree.model.m_bNeedsCompute);
    // Without a pass under way an edit changes nothing.
    tree.model.m_bNeedsCompute = false;
    tree.model.OnPropertyEdited();
    EXPECT_FALSE(tree.model.m_bNeedsCompute);
    tree.model.m_bNeedsCompute = true;

    // The next compute starts from the Tree generator again and completes the nodes left over.
    ASSERT_TRUE(tree.model.ComputeModel());
    FinishProgressivePass(tree.model);
    EXPECT_FALSE(tree.model.m_bDeferredCompute);
    EXPECT_FALSE(tree.model.m_bNeedsCompute);
    for (CNode* pNode : pSlow->GetNodes())
        EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 2);
    // Continuing a pass that is no longer running does nothing.
    bool bChanged = false;
    EXPECT_TRUE(tree.model.ComputeProgressive(bChanged));
    EXPECT_FALSE(bChanged);
}

// Slices shrink while the view navigates and grow while the pointer rests on the status box.
TEST(ComputeTest, SliceBudgetShrinksWhileNavigatingAndGrowsOnTheStatusBox)
{
    struct SCase
    {
        int m_nKind;
        bool m_bStatusBox;
        float m_fBudget;
    };
    const SCase aCases[] = {{-1, false, 300.0f}, {0, false, 20.0f}, {1, false, 20.0f}, {2, false, 300.0f},
                            {-1, true, 1000.0f}, {0, true, 20.0f},  {2, true, 1000.0f}};
    for (const SCase& sCase : aCases)
    {
        CScopedComputeApp app;
        if (sCase.m_nKind >= 0)
            app.m_abNavigating[sCase.m_nKind] = true;
        CTreeModel model;
        model.m_bPointerOverStatusBox = sCase.m_bStatusBox;
        EXPECT_FLOAT_EQ(model.GetSliceBudget(), sCase.m_fBudget)
            << sCase.m_nKind << " " << sCase.m_bStatusBox;
    }
}

TEST(ComputeTest, IdleStepAsksForAPaintOrStartsTheCollisionPass)
{
    SScopedFakeCollision fake;
    CScopedComputeApp app;
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 2);
    auto* pThread = dynamic_cast<CFakeCollisionThread*>(tree.model.m_pCollisionThread);
    ASSERT_NE(pThread, nullptr);

    // While a compute is due the idle step only asks for a paint.
    tree.model.m_bNeedsCompute = true;
    tree.model.m_bCollisionPassDue = true;
    tree.model.m_eCollisionQuality = 1;
    tree.model.m_bProxyCullPending = true;
    tree.model.IdleStep(false);
    EXPECT_EQ(pThread->m_nStarts, 0);
    EXPECT_TRUE(tree.model.m_bProxyCullPending);

    // A compute that changed something with leaf collision on makes the pass due.
    tree.model.m_bCollisionPassDue = false;
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_EQ(pSticks->GetNodeCount(), 2u);
    EXPECT_TRUE(tree.model.m_bCollisionPassDue);
    tree.model.IdleStep(false);
    EXPECT_EQ(pThread->m_nStarts, 1);
    EXPECT_FALSE(tree.model.m_bProxyCullPending);
    EXPECT_FALSE(tree.model.m_bProxyCullInitial);
    // Not while it runs.
    tree.model.IdleStep(false);
    EXPECT_EQ(pThread->m_nStarts, 1);

    // The next compute stops the running pass first.
    tree.model.MarkAllDirty();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_EQ(pThread->m_nWaits, 1);
    EXPECT_TRUE(tree.model.m_bStopCollision);

    // Leaf collision off: never started.
    tree.model.m_eCollisionQuality = 0;
    tree.model.m_bCollisionPassDue = true;
    tree.model.IdleStep(false);
    EXPECT_EQ(pThread->m_nStarts, 1);
}

// A batch run checks leaves inline: it neither starts the collision thread nor waits for it, so a
// compute can never run beside a pass the run did not wait for.
TEST(ComputeTest, BatchModeNeitherStartsNorWaitsForTheCollisionThread)
{
    SScopedFakeCollision fake;
    CScopedComputeApp app;
    app.m_bBatchMode = true;
    CTreeModel model;
    auto* pThread = dynamic_cast<CFakeCollisionThread*>(model.m_pCollisionThread);
    ASSERT_NE(pThread, nullptr);
    model.m_bPostComputeDue = true;
    model.m_bCollisionPassDue = true;
    model.m_eCollisionQuality = 1;
    model.StartDueCollisionPass();
    EXPECT_EQ(pThread->m_nStarts, 0);
    app.m_bBatchMode = false;
    model.StartDueCollisionPass();
    EXPECT_EQ(pThread->m_nStarts, 1);
    app.m_bBatchMode = true;
    pThread->m_bRunning = true;
    model.StopCollisionThread();
    EXPECT_EQ(pThread->m_nWaits, 0);
    EXPECT_FALSE(model.m_bStopCollision);
    app.m_bBatchMode = false;
    model.StopCollisionThread();
    EXPECT_EQ(pThread->m_nWaits, 1);
    EXPECT_TRUE(model.m_bStopCollision);
}

TEST(ComputeTest, FinishReselectsInsertedNodesAndMergesTheBox)
{
    CScopedComputeApp app;
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 2);
    ASSERT_TRUE(tree.model.ComputeModel());
    CNode* pNode = pSticks->GetNodes().back();
    tree.model.AddHandDrawnInsert(pNode, 0);
    tree.model.m_eCollisionQuality = 2;
    tree.model.m_bCollisionPassDue = false;
    EXPECT_TRUE(tree.model.FinishComputePass(false));
    EXPECT_FALSE(tree.model.m_bCollisionPassDue);
    EXPECT_TRUE(tree.model.m_mapHandDrawnInserts.empty());
    EXPECT_TRUE(tree.model.FinishComputePass(true));
    EXPECT_TRUE(tree.model.m_bCollisionPassDue);
}

TEST(ComputeTest, GrowthAnimationComputesLevelByLevelAfterTheGenerators)
{
    CScopedComputeApp app;
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 2);
    CGenerator* pTwigs = tree.AddSticks(pSticks, 2);
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_EQ(pTwigs->GetNodeCount(), 4u);
    const int nSticks = CountComputes(pSticks);
    const int nTwigs = CountComputes(pTwigs);

    // Growth switched on as the timeline does it.
    STimelineData sTimeline = tree.model.m_sTimelineData;
    sTimeline.m_bGrowth = true;
    sTimeline.m_uiEndFrame = 100;
    sTimeline.m_uiCurrentFrame = 25;
    tree.model.SetTimelineData(sTimeline);
    ASSERT_TRUE(tree.model.ComputeModel());
    // The growth curve ("Linear growth") maps a quarter of the timeline to frame 25.
    EXPECT_NEAR(tree.model.m_sTimelineData.m_fGrowthFrame, 25.0f, 0.1f);
    // Every node grew once more, level by level, and then ran one growth frame on that full-grown
    // state, parents before their children.
    EXPECT_EQ(CountComputes(pSticks), nSticks + 2);
    EXPECT_EQ(CountComputes(pTwigs), nTwigs + 4);
    int nLastStick = 0;
    int nFirstTwig = INT_MAX;
    for (CNode* pNode : pSticks->GetNodes())
        nLastStick = std::max(nLastStick, static_cast<CModelTestStick*>(pNode)->m_nSequence);
    for (CNode* pNode : pTwigs->GetNodes())
        nFirstTwig = std::min(nFirstTwig, static_cast<CModelTestStick*>(pNode)->m_nSequence);
    EXPECT_LT(nLastStick, nFirstTwig);
    // One growth frame per node, after every compute, sticks before twigs.
    int nLastCompute = 0;
    int nFirstGrowth = INT_MAX;
    for (CGenerator* pGenerator : {pSticks, pTwigs})
        for (CNode* pNode : pGenerator->GetNodes())
        {
            const CModelTestStick* pStick = static_cast<CModelTestStick*>(pNode);
            EXPECT_EQ(pStick->m_nGrowthFrames, 1);
            nLastCompute = std::max(nLastCompute, pStick->m_nSequence);
            nFirstGrowth = std::min(nFirstGrowth, pStick->m_nGrowthSequence);
        }
    EXPECT_LT(nLastCompute, nFirstGrowth);
    int nLastStickGrowth = 0;
    int nFirstTwigGrowth = INT_MAX;
    for (CNode* pNode : pSticks->GetNodes())
        nLastStickGrowth =
            std::max(nLastStickGrowth, static_cast<CModelTestStick*>(pNode)->m_nGrowthSequence);
    for (CNode* pNode : pTwigs->GetNodes())
        nFirstTwigGrowth =
            std::min(nFirstTwigGrowth, static_cast<CModelTestStick*>(pNode)->m_nGrowthSequence);
    EXPECT_LT(nLastStickGrowth, nFirstTwigGrowth);

    // A changed growth curve recomputes the whole tree while growth is animated.
    tree.model.m_bNeedsCompute = false;
    tree.model.m_pGrowthCurve->SetValue(0.5f);
    tree.model.EyePropertyContainer::Update();
    EXPECT_TRUE(tree.model.m_bNeedsCompute);
}

namespace
{
// Counts how often the view's context was made current.
class CContextCountingApp : public CScopedComputeApp
{
  public:
    void MakeGLContextCurrent() override { ++m_nMadeCurrent; }
    int m_nMadeCurrent = 0;
};

// A stick that notes, for each upload of its geometry, whether a context had been made current.
class CUploadCheckingStick : public CModelTestStick
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CUploadCheckingStick; }
    void UploadGeometry(int32_t, int32_t, int32_t, int32_t, bool) override
    {
        ++s_nUploads;
        if (static_cast<CContextCountingApp*>(g_pSysApp)->m_nMadeCurrent == 0)
            ++s_nUploadsWithoutContext;
    }
    static inline int s_nUploads = 0;
    static inline int s_nUploadsWithoutContext = 0;
};

TEST(SaveStatistics, ASaveUploadsInTheViewContextAndLeavesTheComputeState)
{
    CContextCountingApp cApp;
    STestModel t;
    CUploadCheckingStick* pTemplate = new CUploadCheckingStick;
    t.AddSticksOfKind(t.pRootGenerator, pTemplate, 2);
    t.model.MarkAllDirty();
    ASSERT_TRUE(t.model.ComputeModel());
    // The view's first draw gives the generators their batches.
    t.model.RebuildGeneratorBatches(0, false);
    t.model.MarkAllDirty();
    ASSERT_TRUE(t.model.ComputeModel());
    ASSERT_TRUE(t.model.m_bRebuildGeneratorBatches);

    cApp.m_nMadeCurrent = 0;
    CUploadCheckingStick::s_nUploads = 0;
    CUploadCheckingStick::s_nUploadsWithoutContext = 0;
    t.model.m_bRayCastTargetChanged = false;
    t.model.UpdateStatisticsForSave();

    EXPECT_EQ(CUploadCheckingStick::s_nUploads, 2);
    EXPECT_EQ(CUploadCheckingStick::s_nUploadsWithoutContext, 0);
    EXPECT_FALSE(t.model.m_bStatisticsDirty);
    // The next draw still rebuilds and resets what depends on the ray-cast target, as without the save.
    EXPECT_TRUE(t.model.m_bRebuildGeneratorBatches);
    EXPECT_FALSE(t.model.m_bRayCastTargetChanged);
}
} // namespace
