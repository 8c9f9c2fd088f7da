// The compute order of the generator graph, the "Pass" waves, the preparation of a progressive pass
// and the bookkeeping between computes.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace TreeModelTest;

namespace
{
// The tests build small generator trees with STestModel, drive single steps of the tree model by
// hand and compare its fields with expected values. Order is checked in two ways: by generator
// names read from the rebuilt compute order, or by the sequence numbers that test sticks carry
// from their latest compute. RebuildGeneratorOrder turns the links into that order, and the pass
// tests then follow generators from the waiting set into the wave queue. Where a test needs the
// application's background or navigation flags, a scoped app is created before the model and lives
// as long as it does.
std::vector<std::string> Names(const std::vector<CGenerator*>& vGenerators)
{
    std::vector<std::string> vNames;
    for (CGenerator* pGenerator : vGenerators)
        vNames.push_back(pGenerator->GetName());
    return vNames;
}

// The latest compute of any node of the generator.
int LastSequence(CGenerator* pGenerator)
{
    // A generator without nodes answers 0 here and INT_MAX in FirstSequence, so a "last before
    // first" comparison passes on empty generators. Check the node counts before comparing.
    int nLast = 0;
    for (CNode* pNode : pGenerator->GetNodes())
        nLast = std::max(nLast, static_cast<CModelTestStick*>(pNode)->m_nSequence);
    return nLast;
}
// The cast to the test stick is unchecked, so pass only generators whose nodes are test sticks.
int FirstSequence(CGenerator* pGenerator)
{
    int nFirst = INT_MAX;
    for (CNode* pNode : pGenerator->GetNodes())
        nFirst = std::min(nFirst, static_cast<CModelTestStick*>(pNode)->m_nSequence);
    return nFirst;
}
} // namespace

// The order is neither plain breadth-first nor depth-first. In "two subtrees" the root comes
// first, then its children A and B, then all of A's descendants (C, E), and only then B's (D).
// Breadth-first would put D before E.
TEST(ComputeOrderTest, OrderIsTreeThenChildrenThenEachChildsDescendants)
{
    struct SCase
    {
        const char* m_szName;
        // (parent, child) links in creation order; "Root" is the root generator.
        std::vector<std::pair<std::string, std::string>> m_vLinks;
        // Generators created without a link.
        std::vector<std::string> m_vLoose;
        std::vector<std::string> m_vExpected;
    };
    const SCase aCases[] = {
        {"root alone", {}, {}, {"Root"}},
        {"chain with a second child",
         {{"Root", "A"}, {"A", "B"}, {"B", "C"}, {"Root", "D"}},
         {},
         {"Root", "A", "D", "B", "C"}},
        {"two subtrees",
         {{"Root", "A"}, {"Root", "B"}, {"A", "C"}, {"B", "D"}, {"C", "E"}},
         {},
         {"Root", "A", "B", "C", "E", "D"}},
        {"each child's whole subtree before the next child's",
         {{"Root", "A"}, {"A", "B"}, {"A", "C"}, {"B", "D"}, {"D", "F"}, {"C", "E"}},
         {},
         {"Root", "A", "B", "C", "D", "F", "E"}},
        {"unlinked generators stay out", {{"Root", "A"}}, {"X"}, {"Root", "A"}},
    };
    for (const SCase& sCase : aCases)
    {
        STestModel tree;
        tree.pRootGenerator->SetName("Root");
        std::map<std::string, CGenerator*> mapGenerators = {{"Root", tree.pRootGenerator}};
        auto Get = [&](const std::string& strName)
        {
            // Indexing the map adds a null entry for an unknown name. Holding the entry by
            // reference lets the new generator be stored in place, so a later link with the same
            // name finds it again.
            CGenerator*& rpGenerator = mapGenerators[strName];
            if (rpGenerator == nullptr)
            {
                rpGenerator = tree.AddLooseGenerator();
                rpGenerator->SetName(strName);
            }
            return rpGenerator;
        };
        for (const auto& [strParent, strChild] : sCase.m_vLinks)
        {
            // The parent is looked up in its own statement because C++ leaves the evaluation order
            // of call arguments open. Generators are thus created parent first on every compiler.
            CGenerator* pParent = Get(strParent);
            tree.model.CreateLink(pParent, Get(strChild));
        }
        for (const std::string& strLoose : sCase.m_vLoose)
            Get(strLoose);
        // Taken before the rebuild because a root without links must keep whatever value the flag
        // had; with links the flag must end up true.
        const bool bRootHadDescendants = tree.pRootGenerator->m_bHasDescendants;
        tree.model.RebuildGeneratorOrder();
        EXPECT_EQ(Names(tree.model.m_vComputeOrder), sCase.m_vExpected) << sCase.m_szName;
        if (sCase.m_vLinks.empty())
            EXPECT_EQ(tree.pRootGenerator->m_bHasDescendants, bRootHadDescendants) << sCase.m_szName;
        else
            EXPECT_TRUE(tree.pRootGenerator->m_bHasDescendants) << sCase.m_szName;
    }
}

// Ordering the generators tells each parent whether the active mode of one of its children places by
// the parent's detail (Bifurcation, Flood and Parent do).
TEST(ComputeOrderTest, ParentsKnowWhenAChildPlacesByTheirDetail)
{
    struct SCase
    {
        const char* szName;
        std::vector<int32_t> vChildModes;
        bool bExpected;
    };
    const SCase aCases[] = {
        {"no children", {}, false},
        {"classic children", {eModeClassic, eModeClassic}, false},
        {"one bifurcation child", {eModeClassic, eModeBifurcation}, true},
        {"a flood child", {eModeFlood}, true},
        {"a parent-mode child", {eModeParent}, true},
    };
    for (const SCase& c : aCases)
    {
        STestModel tree;
        CGenerator* pTrunk = tree.AddLooseGenerator();
        tree.model.CreateLink(tree.pRootGenerator, pTrunk);
        // Starts from the opposite of the expected value, so the test passes only if the rebuild
        // writes the flag, clearing it as well as setting it.
        pTrunk->m_bChildDependsOnParentDetail = !c.bExpected;
        for (int32_t nMode : c.vChildModes)
        {
            CGenerator* pChild = tree.AddLooseGenerator();
            tree.model.CreateLink(pTrunk, pChild);
            pChild->m_pModeProperty->SetInt(nMode);
            pChild->Update();
        }
        tree.model.RebuildGeneratorOrder();
        EXPECT_EQ(pTrunk->m_bChildDependsOnParentDetail, c.bExpected) << c.szName;
        // The flag concerns direct children only: the trunk's children may depend on their
        // parent's detail without the root being told.
        EXPECT_FALSE(tree.pRootGenerator->m_bChildDependsOnParentDetail) << c.szName;
    }
}

TEST(ComputeOrderTest, NoRootNodeGivesAnEmptyOrderAndNothingToCompute)
{
    STestModel tree;
    tree.AddSticks(tree.pRootGenerator, 2);
    // The generators stay in the model; only the root node is gone. That alone must empty the
    // order, and ComputeAll then reports success with nothing changed.
    tree.model.m_pRootNode = nullptr;
    tree.model.RebuildGeneratorOrder();
    EXPECT_TRUE(tree.model.m_vComputeOrder.empty());
    bool bChanged = false;
    EXPECT_TRUE(tree.model.ComputeAll(bChanged));
    EXPECT_FALSE(bChanged);
}

// A generator whose "Pass" is higher than the others' computes after every generator of the lower
// passes; one at the top of the range still computes, without the model counting up to it.
TEST(ComputeOrderTest, HigherPassGeneratorsComputeInLaterWaves)
{
    for (bool bProgressive : {false, true})
    {
        for (int nPass : {3, 1073741823})
        {
            CScopedComputeApp app;
            STestModel tree;
            CGenerator* pA = tree.AddSticks(tree.pRootGenerator, 2);
            CGenerator* pA2 = tree.AddSticks(pA, 2);
            CGenerator* pLate = tree.AddSticks(tree.pRootGenerator, 2);
            pLate->FindProperty("Generation:Shared:Pass")->SetInt(nPass);
            // Its own Pass is left untouched, yet it must still wait for its parent, which
            // computes in the late wave.
            CGenerator* pLateChild = tree.AddSticks(pLate, 1);
            if (bProgressive)
            {
                // The first compute always runs in one go; the second takes the progressive road.
                ASSERT_TRUE(tree.model.ComputeModel());
                app.m_bBackgroundComputing = true;
                // Without this the second compute would find nothing to do. The sticks keep the
                // sequence of their latest compute, so the checks below then see the progressive
                // run and not the first one.
                tree.model.MarkAllDirty();
            }
            const auto tStart = std::chrono::steady_clock::now();
            ASSERT_TRUE(tree.model.ComputeModel());
            // The cap on the steps lets a pass that never ends fail the deferred check below
            // instead of looping forever.
            for (int i = 0; i < 100 && tree.model.m_bDeferredCompute; ++i)
            {
                bool bChanged = false;
                tree.model.ComputeProgressive(bChanged);
            }
            const double dSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
            const std::string strCase =
                (bProgressive ? "progressive, pass " : "one go, pass ") + std::to_string(nPass);
            // A hang guard only (the compute takes milliseconds): it must end, in one go or in its steps.
            EXPECT_LT(dSeconds, 60.0) << strCase;
            EXPECT_FALSE(tree.model.m_bDeferredCompute) << strCase;
            ASSERT_EQ(pA->GetNodeCount(), 2u) << strCase;
            // Sticks are created per parent node: 2 nodes of A with 2 sticks each make 4. The late
            // child gets 1 on each of 2 parents, so 2.
            ASSERT_EQ(pA2->GetNodeCount(), 4u) << strCase;
            ASSERT_EQ(pLate->GetNodeCount(), 2u) << strCase;
            ASSERT_EQ(pLateChild->GetNodeCount(), 2u) << strCase;
            EXPECT_LT(LastSequence(pA2), FirstSequence(pLate)) << strCase;
            EXPECT_LT(LastSequence(pLate), FirstSequence(pLateChild)) << strCase;
        }
    }
}

TEST(ComputeOrderTest, TakeNextComputePassJumpsToTheFirstPassSomeoneWaitsFor)
{
    STestModel tree;
    CGenerator* pEarly = tree.AddSticks(tree.pRootGenerator, 1);
    CGenerator* pLate = tree.AddSticks(tree.pRootGenerator, 1);
    pLate->FindProperty("Generation:Shared:Pass")->SetInt(6);
    // The test calls the wave selection without a compute around it, so the generators are
    // prepared by hand.
    for (CGenerator* pGenerator : {pEarly, pLate})
        pGenerator->PrepareCompute();
    CTreeModel& model = tree.model;
    model.m_setWaitingGenerators = {pEarly, pLate};
    model.m_nComputePass = 0;
    // Nothing happens unless a promotion is pending.
    model.TakeNextComputePass();
    EXPECT_TRUE(model.m_vWaveQueue.empty());
    model.m_bPromotePending = true;
    model.TakeNextComputePass();
    EXPECT_EQ(model.m_vWaveQueue, std::vector<CGenerator*>{pEarly});
    EXPECT_EQ(model.m_setWaitingGenerators, std::set<CGenerator*>{pLate});
    EXPECT_EQ(model.m_nComputePass, 0);
    // Each call uses up the pending promotion, so it has to be set again before the next wave can
    // be taken.
    EXPECT_FALSE(model.m_bPromotePending);
    model.m_bPromotePending = true;
    model.TakeNextComputePass();
    // The queue is replaced, not extended: the early generator was never removed from it, yet only
    // the late one remains.
    EXPECT_EQ(model.m_vWaveQueue, std::vector<CGenerator*>{pLate});
    EXPECT_TRUE(model.m_setWaitingGenerators.empty());
    // The model counts passes from 0, so a Pass of 6 is reached at 5. The counter goes from 0 to 5
    // in one call, with no empty waves between.
    EXPECT_EQ(model.m_nComputePass, 5);
    // An empty waiting set leaves an empty wave.
    model.m_bPromotePending = true;
    model.TakeNextComputePass();
    EXPECT_TRUE(model.m_vWaveQueue.empty());
}

TEST(ComputeOrderTest, BeginProgressivePassForcesEverythingBelowARecomputingGenerator)
{
    STestModel tree;
    CGenerator* pA = tree.AddSticks(tree.pRootGenerator, 1);
    CGenerator* pA2 = tree.AddSticks(pA, 1);
    CGenerator* pA3 = tree.AddSticks(pA2, 1);
    CGenerator* pB = tree.AddSticks(tree.pRootGenerator, 1);
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_EQ(pA3->GetNodeCount(), 1u);
    // The batches are up to date and nothing is running; only A changes.
    for (CGenerator* pGenerator : tree.model.m_vGenerators)
    {
        // Flags left from the first compute are cleared so that the running flags checked below
        // can only come from BeginProgressivePass.
        pGenerator->m_bBatchesDirty = false;
        pGenerator->m_bPassRunning = false;
    }
    // Only A is marked. A2 and A3 must be pulled in as its descendants, while its sibling B stays
    // out.
    pA->MarkFullUpdate();
    tree.model.RebuildGeneratorOrder();
    tree.model.BeginProgressivePass();
    EXPECT_TRUE(pA->m_bPassRunning);
    EXPECT_TRUE(pA2->m_bPassRunning);
    EXPECT_TRUE(pA3->m_bPassRunning);
    EXPECT_FALSE(pB->m_bPassRunning);
    // The pass starts with the root generator alone waiting, although the root itself was not
    // marked.
    EXPECT_EQ(tree.model.m_setWaitingGenerators, std::set<CGenerator*>{tree.pRootGenerator});
    EXPECT_FALSE(tree.model.GetPassBounds().IsValid());
    EXPECT_TRUE(tree.model.m_bDeferredCompute);
    EXPECT_TRUE(tree.model.m_bPromotePending);
    EXPECT_FALSE(tree.model.m_bPassChanged);
    EXPECT_EQ(tree.model.m_nComputePass, 0);
    // Root, A, A2, A3 and B: the count covers the whole order, including B, which does not
    // recompute.
    EXPECT_EQ(tree.model.m_nComputeOrderCount, 5);
    // No wave is taken yet; the pending promotion leaves that to the next TakeNextComputePass.
    EXPECT_TRUE(tree.model.m_vWaveQueue.empty());
}

TEST(ComputeOrderTest, DirtyObjectsAreHandedOnAndEmptied)
{
    struct SCase
    {
        bool m_bDegradation;
        bool m_bNavigating;
        size_t m_nDeferredLeft;
    };
    // The deferred set is emptied only with degradation on and no navigation under way. With
    // degradation off, or while navigating, its one entry stays. The other set is emptied in all
    // three cases.
    const SCase aCases[] = {{false, false, 1}, {true, false, 0}, {true, true, 1}};
    for (const SCase& sCase : aCases)
    {
        CScopedComputeApp app;
        app.m_abNavigating[0] = sCase.m_bNavigating;
        CTreeModel model;
        // Also with no generator at all.
        std::vector<CGenerator*> vGenerators;
        // The generators are set aside to run the call on an empty list, and swapped back before
        // the model is destroyed at the end of the round.
        vGenerators.swap(model.m_vGenerators);
        EyeBase* pFirst = model.m_pGrowthCurve;
        EyeBase* pSecond = model.m_pWindCurve;
        model.m_setChangedForces.insert(pFirst);
        model.m_setChangedForcesDeferred.insert(pSecond);
        model.m_sDegradation.m_bEnabled = sCase.m_bDegradation;
        model.ApplyDirtyObjects();
        EXPECT_TRUE(model.m_setChangedForces.empty());
        EXPECT_EQ(model.m_setChangedForcesDeferred.size(), sCase.m_nDeferredLeft);
        vGenerators.swap(model.m_vGenerators);
    }
}

TEST(ComputeOrderTest, InteractiveLevelLimitFollowsTheDrawnNode)
{
    CScopedComputeApp app;
    STestModel tree;
    CGenerator* pA = tree.AddSticks(tree.pRootGenerator, 1);
    CGenerator* pA2 = tree.AddSticks(pA, 1);
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_EQ(pA2->GetNodeCount(), 1u);
    CTreeModel& model = tree.model;

    // Degradation off (the normal state): only the low-detail flag is cleared.
    model.m_sDegradation.m_bNavigating = true;
    model.m_pDrawnNode = pA2->GetNodes().front();
    model.UpdateInteractiveLevelLimit();
    // INT_MAX means no limit: a drawn node alone does not restrict the levels while degradation is
    // off.
    EXPECT_EQ(model.m_sDegradation.m_nMaxLevel, INT_MAX);
    EXPECT_FALSE(model.m_sDegradation.m_bNavigating);

    model.m_sDegradation.m_bEnabled = true;
    model.UpdateInteractiveLevelLimit();
    // With degradation on, the limit is the level of the generator that owns the drawn node.
    EXPECT_EQ(model.m_sDegradation.m_nMaxLevel, pA2->GetLevel());

    // Navigating at low detail keeps the flag.
    model.m_sDegradation.m_bWhileNavigating = true;
    model.m_sDegradation.m_bNavigating = true;
    app.m_abNavigating[1] = true;
    model.UpdateInteractiveLevelLimit();
    EXPECT_TRUE(model.m_sDegradation.m_bNavigating);
    // Once the app reports no navigation, the next update drops the flag, even though low detail
    // while navigating is still switched on.
    app.m_abNavigating[1] = false;
    model.UpdateInteractiveLevelLimit();
    EXPECT_FALSE(model.m_sDegradation.m_bNavigating);
}
