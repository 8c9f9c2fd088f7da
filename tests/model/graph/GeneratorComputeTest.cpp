#include "model/geometry/ComputeBudget.h"
#include "model/graph/AffinityLoop.h"
#include "model/graph/ClassicGeneration.h"
#include "model/graph/SplineProperty.h"
#include "platform/CpuTopology.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"
#include "tests/model/tree/TreeModelTestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// A stick kind whose compute takes a while, so that time slices run out.
class CSlowStickNode : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CSlowStickNode; }
    void ComputeNode() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(130));
        CTestStickNode::ComputeNode();
    }
    bool UpdatesSerially() override { return true; }
};

// A generator of fCount sticks of the template's kind on the root generator.
CGenerator* AddSticks(STestTree& rTree, CNode* pTemplate, float fCount)
{
    rTree.model.AddNodeTemplate(pTemplate);
    CGenerator* pSticks = new CGenerator(&rTree.model, pTemplate);
    rTree.model.AddGenerator(pSticks);
    rTree.model.CreateLink(rTree.pRootGenerator, pSticks);
    static_cast<CSplineProperty*>(pSticks->FindProperty("Generation:Frequency"))->SetValue(fCount);
    return pSticks;
}

// A generator of six slow sticks on the root generator.
CGenerator* AddSixSlowSticks(STestTree& rTree)
{
    return AddSticks(rTree, new CSlowStickNode, 6.0f);
}

// A compute of a model that computed before and already works in time slices: the first slice runs
// on the progressive road of the generator compute, the others as later paints run them, with
// fnBetween called after each slice that left the pass unfinished. Answers the number of slices.
int ComputeInSlices(STestTree& rTree, const std::function<void()>& fnBetween = {})
{
    rTree.model.m_bHasComputed = true;
    rTree.model.m_eComputeStyle = 1;
    bool bPending = false;
    rTree.model.ComputeGenerators(bPending);
    int nSlices = 1;
    while (rTree.model.m_bDeferredCompute && nSlices < 20)
    {
        if (fnBetween)
            fnBetween();
        bool bChanged = false;
        rTree.model.ComputeProgressive(bChanged);
        ++nSlices;
    }
    return nSlices;
}

// A tree with one stick generator of three children on the root, computed once.
struct SComputedTree : STestTree
{
    SComputedTree()
    {
        pSticks = AddSticks(pRootGenerator, &pTemplate);
        Frequency()->SetValue(3.0f);
        Compute();
    }
    CSplineProperty* Frequency()
    {
        return static_cast<CSplineProperty*>(pSticks->FindProperty("Generation:Frequency"));
    }
    CSplineProperty* Curve(const char* szName)
    {
        return static_cast<CSplineProperty*>(pSticks->FindProperty(szName));
    }
    CTestStickNode* Stick(size_t i) { return static_cast<CTestStickNode*>(pSticks->GetNodes().at(i)); }
    std::vector<int> ComputeCounts()
    {
        std::vector<int> v;
        for (CNode* pNode : pSticks->GetNodes())
            v.push_back(static_cast<CTestStickNode*>(pNode)->m_nComputeCount);
        return v;
    }
    std::vector<int> GeometryCounts()
    {
        std::vector<int> v;
        for (CNode* pNode : pSticks->GetNodes())
            v.push_back(static_cast<CTestStickNode*>(pNode)->m_nGeometryCount);
        return v;
    }

    CGenerator* pSticks = nullptr;
    CTestStickNode* pTemplate = nullptr;
};

std::vector<int> Plus(std::vector<int> v, int n)
{
    for (int& x : v)
        x += n;
    return v;
}

// Gives OpenMP back the thread count it had when made.
struct SScopedThreadCount
{
    ~SScopedThreadCount() { omp_set_num_threads(m_nThreads); }
    const int m_nThreads = omp_get_max_threads();
};

// A stick that takes m_nSlowMilliseconds to compute and notes when it was asked whether it places its
// children itself (the turns count up over all sticks of this kind).
class CAnsweringStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CAnsweringStick; }
    void ComputeNode() override
    {
        if (m_nSlowMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nSlowMilliseconds));
        CTestStickNode::ComputeNode();
    }
    bool ProvidesChildPlacements(size_t nCountSoFar) override
    {
        m_nAnswerTurn = s_nNextTurn++;
        return CTestStickNode::ProvidesChildPlacements(nCountSoFar);
    }

    int m_nSlowMilliseconds = 0;
    int m_nAnswerTurn = -1;
    static inline std::atomic<int> s_nNextTurn{0};
};

// A stick whose compute shares 64 items of work (as a skin shares its rings) and notes the threads
// that ran them. Inside a node update it first waits, for a second at most, until the update's other
// workers ran dry, so that the sharing does not depend on how fast they got there.
class CSharingStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CSharingStick; }
    void ComputeNode() override
    {
        if (omp_in_parallel())
        {
            const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (IdleLoopWorkers() == 0 && std::chrono::steady_clock::now() < tEnd)
                std::this_thread::yield();
        }
        // Work too small to start a team of its own, except on a node that updates alone while the
        // other processors wait for the next level: elsewhere only waiting workers can take it.
        // Where a helper is due, each item waits until a second thread took one (the time limit is a
        // hang guard), so that a helper the system wakes late on a loaded machine still finds items left.
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        ParallelForOnIdleWorkers(64, 64 * 1000, 1000, 1u << 30,
                                 [this, tEnd](int)
                                 {
                                     {
                                         const std::lock_guard<std::mutex> cLock(m_cMutex);
                                         m_setThreads.insert(std::this_thread::get_id());
                                     }
                                     for (;;)
                                     {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                         const std::lock_guard<std::mutex> cLock(m_cMutex);
                                         if (!s_bHelperDue || m_setThreads.size() > 1u ||
                                             std::chrono::steady_clock::now() >= tEnd)
                                             break;
                                     }
                                 });
        CTestStickNode::ComputeNode();
    }

    std::mutex m_cMutex;
    std::set<std::thread::id> m_setThreads;
    // Set by a case that expects the work to be shared.
    static inline bool s_bHelperDue = false;
};

// A stick that counts the walk's visits (every update asks the node whether it is hidden) and those
// made on a thread team.
class CVisitedStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CVisitedStick; }
    bool IsHiddenOrIsolated() override
    {
        ++s_nVisits;
        if (omp_in_parallel())
            ++s_nTeamVisits;
        return CTestStickNode::IsHiddenOrIsolated();
    }

    static inline std::atomic<int> s_nVisits{0};
    static inline std::atomic<int> s_nTeamVisits{0};
};

// A stick that notes the thread that computed it and whether that thread was in a team.
class CThreadNotingStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CThreadNotingStick; }
    void ComputeNode() override
    {
        m_cThread = std::this_thread::get_id();
        m_bInTeam = omp_in_parallel() != 0;
        CTestStickNode::ComputeNode();
    }

    std::thread::id m_cThread;
    bool m_bInTeam = false;
};
} // namespace

TEST(GeneratorComputeTest, FirstPassPlacesAndComputesEveryChildOnce)
{
    SComputedTree tree;
    ASSERT_EQ(tree.pSticks->GetNodeCount(), 3u);
    EXPECT_EQ(tree.pSticks->GetVisibleNodeCount(), 3u);
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(tree.GeometryCounts(), (std::vector<int>{1, 1, 1}));
    for (CNode* pNode : tree.pSticks->GetNodes())
    {
        EXPECT_EQ(pNode->GetParent(), tree.pRoot);
        EXPECT_EQ(pNode->GetGenerator(), tree.pSticks);
        EXPECT_TRUE(pNode->m_bValidPosition);
        // The length came from the generator's "Stick:Length" (Value 4 on a "Max" parent curve).
        EXPECT_FLOAT_EQ(pNode->GetLength(), 4.0f);
    }
    EXPECT_EQ(tree.pSticks->GetLevel(), 1);
    EXPECT_TRUE(tree.pSticks->m_bUpdateDone);
    EXPECT_TRUE(tree.pSticks->TakeUpdateDone());
    EXPECT_FALSE(tree.pSticks->TakeUpdateDone());

    // A second pass without changes computes nothing.
    tree.Compute();
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(tree.GeometryCounts(), (std::vector<int>{1, 1, 1}));
}

TEST(GeneratorComputeTest, UnseededRecordReachesEveryNodeAtOnce)
{
    SComputedTree tree;
    const std::vector<CNode*> vBefore = tree.pSticks->GetNodes();
    EyeProperty* pTag = tree.pSticks->FindProperty("Stick:Tag");
    ASSERT_NE(pTag, nullptr);
    EXPECT_EQ(pTag->GetLabel(), "Stick:Shape:Tag");
    pTag->SetInt(7);
    tree.pSticks->Update();
    // Assigned at once, before any pass.
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_EQ(pNode->m_pDerivedValues[CTestStickNode::eRecordTag].GetRawInt(), 7);
    EXPECT_FALSE(tree.model.m_bAssignOnly);
    tree.Compute();
    // Only the geometry was rebuilt, on the same nodes.
    EXPECT_EQ(tree.pSticks->GetNodes(), vBefore);
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(tree.GeometryCounts(), (std::vector<int>{2, 2, 2}));
}

TEST(GeneratorComputeTest, SeededRecordReseedsAndRecomputesTheNodes)
{
    SComputedTree tree;
    const std::vector<CNode*> vBefore = tree.pSticks->GetNodes();
    const std::vector<int> vComputed = tree.ComputeCounts();
    tree.Curve("Stick:Length")->SetValue(6.0f);
    tree.Compute();
    EXPECT_EQ(tree.pSticks->GetNodes(), vBefore);
    EXPECT_EQ(tree.ComputeCounts(), Plus(vComputed, 1));
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_FLOAT_EQ(pNode->GetLength(), 6.0f);
    // The root and its generator were not touched.
    EXPECT_EQ(tree.pRoot->m_nComputeCount, 1);
}

TEST(GeneratorComputeTest, AssignmentOnlyRecordKeepsTheModelInAssignmentState)
{
    SComputedTree tree;
    tree.model.m_bAssignOnly = true;
    tree.Curve("Stick:Twist")->SetValue(2.0f);
    tree.pSticks->Update();
    EXPECT_TRUE(tree.model.m_bAssignOnly);
    EXPECT_TRUE(tree.model.m_bNeedsCompute);
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_FLOAT_EQ(pNode->m_pDerivedValues[CTestStickNode::eRecordTwist].GetRawFloat(), 2.0f);
    // The twist record neither recomputes nor rebuilds anything.
    tree.Compute();
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(tree.GeometryCounts(), (std::vector<int>{1, 1, 1}));
}

TEST(GeneratorComputeTest, ModeChangeReplacesTheChildren)
{
    SComputedTree tree;
    tree.pSticks->Update();
    ASSERT_FALSE(tree.pRoot->m_bNeedsChildren);
    tree.pSticks->m_pModeProperty->SetInt(0);
    EXPECT_FALSE(tree.pSticks->IsDirty());
    tree.pSticks->m_pModeProperty->SetInt(3);
    tree.pSticks->Update();
    EXPECT_EQ(tree.pSticks->GetMode(), 3);
    EXPECT_TRUE(tree.pRoot->m_bNeedsChildren);
    // Mode 3 ("Absolute") places its own number of children on the one parent.
    EyeProperty* pNumber = tree.pSticks->FindProperty("Generation:Absolute:Number");
    ASSERT_NE(pNumber, nullptr);
    ASSERT_TRUE(pNumber->IsSplineProperty());
    static_cast<CSplineProperty*>(pNumber)->SetValue(2.0f);
    tree.pSticks->Update();
    tree.Compute();
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 2u);
}

TEST(GeneratorComputeTest, MoreChildrenReuseTheExistingNodes)
{
    SComputedTree tree;
    const std::vector<CNode*> vBefore = tree.pSticks->GetNodes();
    tree.Frequency()->SetValue(5.0f);
    tree.Compute();
    ASSERT_EQ(tree.pSticks->GetNodeCount(), 5u);
    std::set<CNode*> setAfter(tree.pSticks->GetNodes().begin(), tree.pSticks->GetNodes().end());
    for (CNode* pNode : vBefore)
        EXPECT_TRUE(setAfter.count(pNode) == 1);
    // Every child was placed anew and computed again.
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_GE(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 1);

    tree.Frequency()->SetValue(2.0f);
    tree.Compute();
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 2u);
    EXPECT_EQ(tree.pRoot->GetChildCount(), 2);
}

TEST(GeneratorComputeTest, NewGenerationSeedDeletesAndRegrowsTheNodes)
{
    SComputedTree tree;
    std::vector<float> vPositions;
    for (CNode* pNode : tree.pSticks->GetNodes())
        vPositions.push_back(pNode->m_fAbsoluteStartPercent);
    tree.pSticks->m_pGenerationSeedProperty->SetInt(tree.pSticks->m_pGenerationSeedProperty->GetInt() + 17);
    tree.pSticks->Update();
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 0u);
    EXPECT_EQ(tree.pRoot->GetChildCount(), 0);
    EXPECT_TRUE(tree.pRoot->m_bNeedsChildren);
    tree.Compute();
    ASSERT_EQ(tree.pSticks->GetNodeCount(), 3u);
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{1, 1, 1}));
    std::vector<float> vNew;
    for (CNode* pNode : tree.pSticks->GetNodes())
        vNew.push_back(pNode->m_fAbsoluteStartPercent);
    EXPECT_NE(vNew, vPositions);
}

TEST(GeneratorComputeTest, SharedSettingInvalidatesEveryNode)
{
    SComputedTree tree;
    const std::vector<CNode*> vBefore = tree.pSticks->GetNodes();
    tree.Curve("Generation:Sink")->SetValue(0.2f);
    tree.Compute();
    EXPECT_EQ(tree.pSticks->GetNodes(), vBefore);
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{2, 2, 2}));
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_FLOAT_EQ(pNode->GetSink(), 0.2f);
}

TEST(GeneratorComputeTest, RootSizeScalarResizesTheRootWithoutReplacing)
{
    SComputedTree tree;
    CSplineProperty* pSize =
        static_cast<CSplineProperty*>(tree.pRootGenerator->FindProperty("Generation:Size scalar"));
    EXPECT_FALSE(pSize->m_bUseVariance);
    EXPECT_FALSE(pSize->m_bUseParentCurves);
    pSize->SetValue(2.0f);
    tree.pRootGenerator->Update();
    EXPECT_FLOAT_EQ(tree.pRoot->GetSizeScalar(), 2.0f);
    EXPECT_FLOAT_EQ(tree.pRoot->GetLength(), 20.0f);
    tree.Compute();
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 3u);
    // The children inherit the new size.
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_FLOAT_EQ(pNode->GetSizeScalar(), 2.0f);
}

TEST(GeneratorComputeTest, HandDrawnGeneratorGetsSizeAndSinkDirectly)
{
    SComputedTree tree;
    tree.pSticks->SetHandDrawn(true);
    EXPECT_FALSE(tree.pSticks->m_pAllowForcesProperty->GetBool());
    tree.Compute();
    const std::vector<CNode*> vBefore = tree.pSticks->GetNodes();
    tree.Curve("Generation:Sink")->SetValue(0.3f);
    tree.Curve("Generation:Size scalar")->SetValue(0.5f);
    tree.pSticks->Update();
    for (CNode* pNode : tree.pSticks->GetNodes())
    {
        EXPECT_FLOAT_EQ(pNode->GetSink(), 0.3f);
        EXPECT_FLOAT_EQ(pNode->GetBaseSizeScalar(), 0.5f);
        EXPECT_TRUE(pNode->m_bNeedsCompute);
    }
    tree.Compute();
    // Hand-drawn nodes are kept, not placed again.
    EXPECT_EQ(tree.pSticks->GetNodes(), vBefore);
}

TEST(GeneratorComputeTest, BadSeedReferenceEndsTheCompute)
{
    SComputedTree tree;
    tree.pSticks->m_vPropertyRecords[CTestStickNode::eRecordTag].m_nSeedIndex = 5;
    tree.pSticks->FindProperty("Stick:Tag")->SetInt(9);
    CCapturedOutput output(false);
    tree.pSticks->Update();
    EXPECT_NE(
        output.Text().find("<error>[INTERNAL ERROR] 'Stick:Tag' seed reference greater than the number of "
                           "reported seeds."),
        std::string::npos);
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_EQ(pNode->m_pDerivedValues[CTestStickNode::eRecordTag].GetRawInt(), 3);
}

TEST(GeneratorComputeTest, SkippedGeneratorUpdatesNoNode)
{
    SComputedTree tree;
    tree.Curve("Stick:Length")->SetValue(5.0f);
    tree.pSticks->Update();
    tree.pSticks->m_bSkipNodeUpdates = true;
    EyeBounds cBounds;
    bool bChanged = false;
    tree.pSticks->UpdateNodes(cBounds, {}, bChanged);
    EXPECT_FALSE(bChanged);
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{1, 1, 1}));

    EyeTimer cSlice;
    EyeTimer cCompute;
    cSlice.Start();
    cCompute.Start();
    bool bDone = false;
    tree.pSticks->BeginPass(true);
    tree.pSticks->UpdateNodesProgressive(cBounds, {}, bChanged, cSlice, bDone, cCompute, true);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(tree.pSticks->m_fUpdateMilliseconds, 0.0f);
    EXPECT_EQ(tree.ComputeCounts(), (std::vector<int>{1, 1, 1}));
}

TEST(GeneratorComputeTest, ManyNodesUpdateInParallelExactlyOnce)
{
    STestTree tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator);
    static_cast<CSplineProperty*>(pSticks->FindProperty("Generation:Frequency"))->SetValue(60.0f);
    EXPECT_TRUE(tree.Compute());
    ASSERT_EQ(pSticks->GetNodeCount(), 60u);
    EyeBounds cExpected;
    for (CNode* pNode : pSticks->GetNodes())
    {
        EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 1);
        cExpected.Include(pNode->GetBoundingBox());
    }
    const EyeBounds& cPass = tree.model.GetPassBounds();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_LE(cPass.vMin[i], cExpected.vMin[i]);
        EXPECT_GE(cPass.vMax[i], cExpected.vMax[i]);
    }
    EXPECT_FALSE(tree.Compute());
}

// A pass whose process heap is past the bound stops the generator whether its nodes update on this
// thread or on a team: the pass counts its nodes with work together, whichever thread updates them,
// and asks the allocator once per 32 of them for each thread of the team, so a level of many more
// nodes stops long before its last one (the nodes other workers update while one asks still end).
TEST(GeneratorComputeTest, AHeapPastTheBoundStopsALevelOnOneThreadAndOnATeam)
{
    const SScopedThreadCount cThreads;
    struct SBoundScope
    {
        SBoundScope() { SComputeBudget::SetPassHeapBound(1); }
        ~SBoundScope() { SComputeBudget::SetPassHeapBound(0); }
    };
    for (const int nThreads : {1, 4})
    {
        SCOPED_TRACE(nThreads);
        omp_set_num_threads(nThreads);
        // The team the level updates on: fewer threads on a machine of fewer cores.
        const int nTeam = NodeUpdateWorkers();
        if (nThreads > 1 && nTeam < 2)
            continue;
        STestTree tree;
        CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator);
        const int nSticks = 32 * 16 * nTeam;
        static_cast<CSplineProperty*>(pSticks->FindProperty("Generation:Frequency"))
            ->SetValue(static_cast<float>(nSticks));
        CTestStickNode::s_nComputesInAll = 0;
        {
            const SBoundScope cBound;
            tree.Compute();
        }
        EXPECT_TRUE(pSticks->m_sComputeBudget.m_bPastPassBound.load());
        EXPECT_FALSE(tree.pRootGenerator->m_sComputeBudget.m_bPastPassBound.load());
        // The generator's nodes are gone; the computes were counted as they ran.
        EXPECT_TRUE(pSticks->GetNodes().empty());
        EXPECT_GT(CTestStickNode::s_nComputesInAll.load(), 0);
        EXPECT_LT(CTestStickNode::s_nComputesInAll.load(), nSticks / 2);
    }
}

TEST(GeneratorComputeTest, TimeSlicedPassResumesWhereItStopped)
{
    TreeModelTest::CScopedComputeApp app;
    app.m_bBackgroundComputing = true;
    STestTree tree;
    CGenerator* pSticks = AddSixSlowSticks(tree);

    std::vector<float> vProgress;
    std::vector<int> vResume;
    const int nSlices = ComputeInSlices(tree,
                                        [&]()
                                        {
                                            vProgress.push_back(pSticks->m_fProgress);
                                            vResume.push_back(pSticks->m_nResumeIndex);
                                        });
    ASSERT_LT(nSlices, 20);
    EXPECT_FALSE(tree.model.m_bDeferredCompute);
    EXPECT_TRUE(tree.model.m_bPassChanged);
    // At least 130 ms per node against 300 ms per slice: at most three nodes per slice, and a serial
    // pass resumes after the node that used the time up.
    ASSERT_GE(nSlices, 2);
    EXPECT_GE(vResume.front(), 1);
    EXPECT_LE(vResume.front(), 3);
    EXPECT_NEAR(vProgress.front(), static_cast<float>(vResume.front() - 1) / 6.0f, 1e-6f);
    ASSERT_EQ(pSticks->GetNodeCount(), 6u);
    for (CNode* pNode : pSticks->GetNodes())
        EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 1);
    EXPECT_TRUE(pSticks->m_bProgressiveDone);
    EXPECT_TRUE(pSticks->m_bUpdateDone);
    EXPECT_FALSE(pSticks->m_bFullUpdate);
    EXPECT_GT(pSticks->m_fUpdateMilliseconds, 6 * 120.0f);
}

TEST(GeneratorComputeTest, CollapseAnimationOfTheEditorBoxes)
{
    STestTree tree;
    CGenerator* a = tree.AddSticks(tree.pRootGenerator);
    CGenerator* b = tree.AddSticks(a);
    CGenerator* c = tree.AddSticks(b);
    b->m_vecShownGraphPosition = EyeVec2(4.0f, 0.0f);
    c->m_vecShownGraphPosition = EyeVec2(8.0f, 2.0f);

    // a collapses onto its own box at (0, 0): the boxes below move there.
    a->m_bCollapsed = true;
    a->m_vecPreviousGraphPosition = EyeVec2(2.0f, 2.0f);
    a->m_vecGraphPosition = EyeVec2(0.0f, 0.0f);
    b->SetCollapsed(true, EyeVec2(0.0f, 0.0f));
    for (CGenerator* g : {b, c})
    {
        EXPECT_TRUE(g->m_bHiddenByCollapse);
        EXPECT_EQ(g->m_eFadePolicy, 3);
        EXPECT_EQ(g->m_vecGraphPosition, EyeVec2(0.0f, 0.0f));
    }
    EXPECT_EQ(c->m_vecPreviousGraphPosition, EyeVec2(8.0f, 2.0f));
    // A box already hidden keeps its fade state.
    c->m_eFadePolicy = 0;
    c->SetCollapsed(true, EyeVec2(0.0f, 0.0f));
    EXPECT_EQ(c->m_eFadePolicy, 0);

    a->UpdateCollapseAnimation(0.25f);
    EXPECT_EQ(a->m_vecShownGraphPosition, EyeVec2(1.5f, 1.5f));
    for (CGenerator* g : {b, c})
        EXPECT_EQ(g->m_vecGraphPosition, EyeVec2(1.5f, 1.5f));
    EXPECT_EQ(c->m_vecPreviousGraphPosition, EyeVec2(8.0f, 2.0f));

    // Expanding puts the boxes at the given position at once.
    b->SetCollapsed(false, EyeVec2(5.0f, 5.0f));
    for (CGenerator* g : {b, c})
    {
        EXPECT_FALSE(g->m_bHiddenByCollapse);
        EXPECT_EQ(g->m_eFadePolicy, 1);
        EXPECT_EQ(g->m_vecShownGraphPosition, EyeVec2(5.0f, 5.0f));
        EXPECT_EQ(g->m_vecPreviousGraphPosition, EyeVec2(5.0f, 5.0f));
    }
    // A collapsed box does not expand the boxes below it.
    c->SetCollapsed(true, EyeVec2(0.0f, 0.0f));
    b->m_bCollapsed = true;
    b->SetCollapsed(false, EyeVec2(6.0f, 6.0f));
    EXPECT_TRUE(c->m_bHiddenByCollapse);
}

TEST(GeneratorComputeTest, EditRecomputesOnlyTheAffectedNodesInSlices)
{
    TreeModelTest::CScopedComputeApp app;
    app.m_bBackgroundComputing = true;
    STestTree tree;
    CGenerator* pSticks = AddSixSlowSticks(tree);
    tree.Compute();
    const std::vector<CNode*> vNodes = pSticks->GetNodes();
    ASSERT_EQ(vNodes.size(), 6u);

    // Geometry only: no node computes again, the pass needs one slice.
    pSticks->FindProperty("Stick:Tag")->SetInt(5);
    EXPECT_EQ(ComputeInSlices(tree), 1);
    for (CNode* pNode : vNodes)
    {
        EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 1);
        EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nGeometryCount, 2);
    }

    // A seeded record: every stick computes again, the same nodes, the root untouched. At most three
    // nodes fit in a slice, and the slice that computes the last node still ends on time.
    static_cast<CSplineProperty*>(pSticks->FindProperty("Stick:Length"))->SetValue(3.0f);
    const int nSlices = ComputeInSlices(tree);
    EXPECT_GE(nSlices, 3);
    EXPECT_LT(nSlices, 10);
    EXPECT_EQ(pSticks->GetNodes(), vNodes);
    for (CNode* pNode : vNodes)
    {
        EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 2);
        EXPECT_FLOAT_EQ(pNode->GetLength(), 3.0f);
    }
    EXPECT_EQ(tree.pRoot->m_nComputeCount, 1);
}

// Both node updates take one worker per physical core, even where OpenMP offers two threads per core
// (or more threads than cores, as here): the all-at-once walk and the time-sliced one alike.
TEST(GeneratorComputeTest, TimeSlicedUpdatesTakeOneWorkerPerCore)
{
    SScopedThreadCount cRestore;
    const int nCores = AvailablePhysicalCores();
    omp_set_num_threads(2 * nCores);
    ASSERT_EQ(NodeUpdateWorkers(), nCores);
    TreeModelTest::CScopedComputeApp app;
    app.m_bBackgroundComputing = true;
    STestTree tree;
    CGenerator* pSticks = AddSixSlowSticks(tree);
    tree.Compute();
    static_cast<CSplineProperty*>(pSticks->FindProperty("Stick:Length"))->SetValue(3.0f);
    EXPECT_GE(ComputeInSlices(tree), 1);
    EXPECT_EQ(pSticks->m_nUpdateThreads, nCores);
    for (CNode* pNode : pSticks->GetNodes())
        EXPECT_FLOAT_EQ(pNode->GetLength(), 3.0f);
}

// Whether a generator's children were placed by their parent follows the parent of the last placement
// run in the order of a serial update, whichever parent's worker finishes last. Below 24 parents, the
// last parent in the list answers one way and every other parent the other; the first parent computes
// slowly, so that with several workers it answers last.
TEST(GeneratorComputeTest, ParentPlacementFlagFollowsTheLastParentAtEveryThreadCount)
{
    SScopedThreadCount cRestore;
    bool bFirstParentAnsweredLast = false;
    for (bool bLastAnswer : {true, false})
        for (int nThreads : {1, 2, 4, 8})
        {
            omp_set_num_threads(nThreads);
            STestTree tree;
            CGenerator* pParents = AddSticks(tree, new CAnsweringStick, 24.0f);
            CGenerator* pChildren = tree.AddSticks(pParents);
            tree.Compute();
            const std::vector<CNode*> vParents = pParents->GetNodes();
            ASSERT_EQ(vParents.size(), 24u);

            for (CNode* pNode : vParents)
            {
                CAnsweringStick* pStick = static_cast<CAnsweringStick*>(pNode);
                pStick->m_bProvidesPlacements = pNode == vParents.back() ? bLastAnswer : !bLastAnswer;
                pStick->m_nAnswerTurn = -1;
                pNode->Invalidate();
            }
            static_cast<CAnsweringStick*>(vParents.front())->m_nSlowMilliseconds = 40;
            pChildren->m_bParentProvidesPlacements = !bLastAnswer;
            tree.Compute();

            int nLastTurn = -1;
            for (CNode* pNode : vParents)
            {
                const int nTurn = static_cast<CAnsweringStick*>(pNode)->m_nAnswerTurn;
                ASSERT_GE(nTurn, 0) << "every parent placed the children again";
                nLastTurn = std::max(nLastTurn, nTurn);
            }
            if (static_cast<CAnsweringStick*>(vParents.front())->m_nAnswerTurn == nLastTurn)
                bFirstParentAnsweredLast = true;
            EXPECT_EQ(pChildren->m_bParentProvidesPlacements.load(), bLastAnswer)
                << nThreads << " threads, last parent answering " << bLastAnswer;
        }
    // The fixture did let a parent other than the last one in the list answer last.
    EXPECT_TRUE(bFirstParentAnsweredLast);
}

// Nodes that build geometry share their work with the processors that have no node of their own. A
// level of no more nodes than a quarter of the workers (a trunk) updates on the calling thread, and the
// node's work starts a team of its own for the waiting processors; on a level of more nodes the
// workers without a node take shares. With one worker, or no worker left without a node, each node
// runs all of its work itself.
TEST(GeneratorComputeTest, FewNodesThatBuildGeometryShareTheirWorkWithTheTeam)
{
    SScopedThreadCount cRestore;
    const struct
    {
        int nThreads;
        float fNodes;
    } aCases[] = {{1, 1.0f}, {4, 1.0f}, {8, 1.0f}, {8, 2.0f}};
    for (const auto& rCase : aCases)
    {
        omp_set_num_threads(rCase.nThreads);
        // The workers the update has here (fewer cores than threads take fewer).
        const int W = NodeUpdateWorkers();
        const int nNodes = static_cast<int>(rCase.fNodes);
        const bool bAlone = nNodes <= W / 4;
        // As many nodes as workers leave a worker without one only when the others have not started
        // yet (a loaded machine): whether any worker waits is up to the system.
        if (!bAlone && W > 1 && W <= nNodes)
            continue;
        const bool bShared = bAlone ? W > 1 : W > nNodes;
        SCOPED_TRACE(testing::Message()
                     << rCase.nThreads << " threads, " << W << " workers, " << rCase.fNodes << " nodes");
        STestTree tree;
        CGenerator* pSticks = AddSticks(tree, new CSharingStick, rCase.fNodes);
        CSharingStick::s_bHelperDue = bShared;
        tree.Compute();
        CSharingStick::s_bHelperDue = false;
        ASSERT_EQ(pSticks->GetNodeCount(), static_cast<uint32_t>(rCase.fNodes));
        for (CNode* pNode : pSticks->GetNodes())
        {
            CSharingStick* pStick = static_cast<CSharingStick*>(pNode);
            EXPECT_EQ(pStick->m_nComputeCount, 1);
            EXPECT_EQ(pStick->m_setThreads.size() > 1u, bShared) << pStick->m_setThreads.size();
        }
    }
}

// Nodes of a generator with nothing linked below it (leaves) keep asking for their children, so that a
// link made later still gives them some, but a compute that has nothing else for them only visits
// them on the calling thread: no team is woken for the visits, whether the pass runs in one go or in
// time slices.
TEST(GeneratorComputeTest, NodesWithNoGeneratorBelowAreVisitedWithoutATeam)
{
    SScopedThreadCount cRestore;
    omp_set_num_threads(4);
    if (NodeUpdateWorkers() < 2)
        GTEST_SKIP() << "one processor: every walk runs on the calling thread";
    for (const bool bSliced : {false, true})
    {
        SCOPED_TRACE(bSliced ? "time slices" : "one go");
        TreeModelTest::CScopedComputeApp app;
        app.m_bBackgroundComputing = bSliced;
        STestTree tree;
        CGenerator* pSticks = AddSticks(tree, new CVisitedStick, 64.0f);
        tree.Compute();
        ASSERT_EQ(pSticks->GetNodeCount(), 64u);
        for (CNode* pNode : pSticks->GetNodes())
            ASSERT_TRUE(pNode->m_bNeedsChildren);

        CVisitedStick::s_nVisits = 0;
        CVisitedStick::s_nTeamVisits = 0;
        if (bSliced)
            ComputeInSlices(tree);
        else
            tree.Compute();
        EXPECT_GE(CVisitedStick::s_nVisits.load(), 64);
        EXPECT_EQ(CVisitedStick::s_nTeamVisits.load(), 0);
        for (CNode* pNode : pSticks->GetNodes())
            EXPECT_EQ(static_cast<CTestStickNode*>(pNode)->m_nComputeCount, 1);

        // A generator linked below them now: the same nodes place its nodes.
        CGenerator* pBelow = tree.AddSticks(pSticks);
        tree.Compute();
        EXPECT_EQ(pBelow->GetNodeCount(), pSticks->GetNodeCount());
    }
}

// A level of no more nodes than a quarter of the node update's workers (a trunk) updates on the
// calling thread, outside any team; a level of more takes the team.
TEST(GeneratorComputeTest, FewNodesUpdateOnTheCallingThreadAndMoreTakeTheTeam)
{
    SScopedThreadCount cRestore;
    omp_set_num_threads(AvailablePhysicalCores());
    const int W = NodeUpdateWorkers();
    if (W < 4)
        GTEST_SKIP() << "fewer than four cores: every level of nodes takes the team";
    const struct
    {
        float fNodes;
        bool bTeam;
    } aCases[] = {{1.0f, false}, {static_cast<float>(W / 4), false}, {static_cast<float>(W / 4 + 1), true}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message() << W << " workers, " << rCase.fNodes << " nodes");
        STestTree tree;
        CGenerator* pSticks = AddSticks(tree, new CThreadNotingStick, rCase.fNodes);
        tree.Compute();
        ASSERT_EQ(pSticks->GetNodeCount(), static_cast<uint32_t>(rCase.fNodes));
        for (CNode* pNode : pSticks->GetNodes())
        {
            const CThreadNotingStick* pStick = static_cast<const CThreadNotingStick*>(pNode);
            EXPECT_EQ(pStick->m_nComputeCount, 1);
            EXPECT_EQ(pStick->m_bInTeam, rCase.bTeam);
            if (!rCase.bTeam)
            {
                EXPECT_EQ(pStick->m_cThread, std::this_thread::get_id());
            }
        }
    }
}
