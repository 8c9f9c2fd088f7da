// A time-sliced compute that something interrupts between two of its slices: an edit, an invalidation,
// a generator added or removed. Once the paints have finished computing, the tree is the one a compute
// from scratch makes of the same model, and no generator or node is left with work pending.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "model/geometry/ComputeBudget.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeForce.h"
#include "support/ModelWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace TreeModelTest;

namespace
{
// Longer than the slice of 20 ms while a navigation button is held: every trunk and branch node ends
// its slice, so that each paint computes exactly one of them. Twigs take no time: all of them compute
// in one slice.
constexpr int c_nSlowNodeMs = 22;

// A slow stick whose length grows by the X position of the forces bound to it and switched on, read
// when it computes: a moved force changes where its children hang.
class CForceReadingStick : public CModelTestStick
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override
    {
        CForceReadingStick* pNode = new CForceReadingStick;
        pNode->m_nSleepMs = m_nSleepMs;
        return pNode;
    }
    void ComputeNode() override
    {
        m_fForceLength = 0.0f;
        for (const SNodeForce& rBinding : m_vForces)
            if (rBinding.m_pForce != nullptr && rBinding.IsActive(this, false))
                m_fForceLength += rBinding.m_pForce->GetTranslation().x;
        CModelTestStick::ComputeNode();
    }
    float GetLength() override { return CModelTestStick::GetLength() + m_fForceLength; }

    float m_fForceLength = 0.0f;
};

// A trunk, three branches on it and two twigs on each branch, with fixed seeds; the twigs take no time
// unless told. The trunk and branches are slow for passes in time slices; a tree computed in one go
// only for its result makes the same nodes without the wait (nSlowMs 0).
struct STree
{
    explicit STree(int nTwigMs = 0, int nSlowMs = c_nSlowNodeMs)
    {
        g_nNodeRandomIndex = 0;
        CForceReadingStick* pTrunkKind = new CForceReadingStick;
        pTrunkKind->m_nSleepMs = nSlowMs;
        pTrunks = tree.AddSticksOfKind(tree.pRootGenerator, pTrunkKind, 1, "Trunks");
        pBranches = tree.AddSticks(pTrunks, 3, nSlowMs, "Branches");
        pTwigs = tree.AddSticks(pBranches, 2, nTwigMs, "Twigs");
        FixModelSeeds(tree.model);
    }
    CTreeModel& Model() { return tree.model; }

    STestModel tree;
    CGenerator* pTrunks = nullptr;
    CGenerator* pBranches = nullptr;
    CGenerator* pTwigs = nullptr;
    CForceObject* pForce = nullptr;
};

// One paint of the tree window, as its render pass computes: a pass under way takes its next slice;
// without one (also when that slice finished it) the generators hear of the changed forces and a
// requested compute starts; then the batches of what is there are built.
void Paint(CTreeModel& rModel)
{
    if (rModel.m_bDeferredCompute)
    {
        bool bChanged = false;
        rModel.ComputeProgressive(bChanged);
    }
    if (!rModel.m_bDeferredCompute && !rModel.m_setChangedForces.empty())
        rModel.ApplyDirtyObjects();
    if (!rModel.m_bDeferredCompute && rModel.NeedsCompute())
        rModel.ComputeModel();
    if (rModel.m_bRebuildGeneratorBatches)
        rModel.RebuildGeneratorBatches(0, false);
}

// Paints until the model asks for nothing more; false when it never settles.
bool PaintUntilSettled(CTreeModel& rModel)
{
    for (int n = 0; n < 200; ++n)
    {
        if (!rModel.m_bDeferredCompute && !rModel.NeedsCompute())
            return true;
        Paint(rModel);
    }
    return false;
}

// The generators of the tree (or their nodes) that still wait for a compute. Nodes that no pass
// computes (hidden ones, those of a generator hidden with all below it) wait until they are shown.
std::string PendingWork(CTreeModel& rModel)
{
    std::string strPending;
    for (CGenerator* pGenerator : rModel.m_vComputeOrder)
    {
        if (pGenerator->IsDirty())
            strPending += pGenerator->GetName() + " (edited) ";
        if (rModel.HasWalkedNodeWork(pGenerator))
            strPending += pGenerator->GetName() + " (node) ";
    }
    return strPending;
}

// Node counts per generator, in the model's list order.
std::vector<std::pair<std::string, uint32_t>> NodeCounts(CTreeModel& rModel)
{
    std::vector<std::pair<std::string, uint32_t>> vCounts;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        vCounts.emplace_back(pGenerator->GetName(), pGenerator->GetNodeCount());
    return vCounts;
}

void SetCurve(CGenerator* pGenerator, const char* szName, float fValue)
{
    Curve(pGenerator, szName)->SetValue(fValue);
}

// A new stick generator below pParent, as the generation editor adds one: it asks for a compute.
void AddGenerator(STree& t, CGenerator* pParent)
{
    t.tree.AddSticks(pParent, 2, 0, "Added");
    FixModelSeeds(t.Model());
    t.Model().SetNeedsCompute();
}

// The generators hear of the force, which acts on pTarget alone.
void BindForce(STree& t, CGenerator* pTarget)
{
    CTreeModel& rModel = t.Model();
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        pGenerator->SyncForces(rModel.m_vForces);
        for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
            rBinding.m_pStrengthProperty->m_bEnabled = pGenerator == pTarget ? 1 : 0;
        pGenerator->Update();
    }
    rModel.ApplyDirtyObjects();
}

// A force bound to pTarget alone, at X 1.
void AddForce(STree& t, CGenerator* pTarget)
{
    t.pForce = t.Model().CreateForce(eForceDirection);
    t.pForce->SetTranslation(EyeVec3(1.0f, 0.0f, 0.0f));
    t.pForce->Update();
    BindForce(t, pTarget);
}

void AddTrunkForce(STree& t)
{
    AddForce(t, t.pTrunks);
}

// A Geometry force made of the nodes of pSource, acting on pTarget alone.
void AddGeometryForce(STree& t, CGenerator* pSource, CGenerator* pTarget)
{
    CTreeModel& rModel = t.Model();
    t.pForce = rModel.CreateForce(eForceGeometry);
    EyeProperty* pSourceKind = t.pForce->FindProperty("Mesh:Source");
    if (pSourceKind == nullptr)
        pSourceKind = t.pForce->CreateProperty("Mesh:Source", EyeProperty::eInteger, true);
    pSourceKind->SetInt(1);
    t.pForce->m_cGeneratorSet.Insert(pSource);
    t.pForce->Update();
    // A compute resolves the force's generators as it prepares the force.
    t.pForce->PrepareCompute();
    BindForce(t, pTarget);
}

// The force dragged to another X, as the transform manipulator moves it: the force takes up its new
// transform and tells the model, which asks for no compute itself.
void MoveForce(STree& t, float fX)
{
    t.pForce->SetTranslation(EyeVec3(fX, 0.0f, 0.0f));
    t.pForce->Update();
}

// The generator alone selected, then hidden or shown by the tree window's visibility command.
void ToggleHidden(STree& t, CGenerator* pGenerator)
{
    for (CGenerator* p : t.Model().m_vGenerators)
        p->SetSelected(p == pGenerator);
    t.Model().ApplyVisibilityCommand(0);
}

// The growth playback of the timeline switched on at a frame halfway.
void StartGrowthPlayback(STree& t)
{
    STimelineData sTimeline = t.Model().m_sTimelineData;
    sTimeline.m_bGrowth = true;
    sTimeline.m_uiCurrentFrame = sTimeline.m_uiEndFrame / 2;
    t.Model().SetTimelineData(sTimeline);
}

// Five twigs a branch, while the twigs' budget holds the placements of four: the pass stops them.
void PastTheTwigBudget(STree& t)
{
    ASSERT_TRUE(t.Model().ComputeModel());
    SComputeBudget& rBudget = t.pTwigs->m_sComputeBudget;
    ASSERT_EQ(t.pTwigs->GetNodeCount(), 6u);
    rBudget.m_uiLimit = rBudget.m_uiReserved.load() * 2;
    SetCurve(t.pTwigs, "Generation:Frequency", 5.0f);
}

struct SInterruption
{
    const char* m_szName;
    // Paints of the pass before the interruption (the first one starts the pass).
    int m_nPaints;
    std::function<void(STree&)> m_fnInterrupt;
    // What the model is made of besides the tree, before its first compute.
    std::function<void(STree&)> m_fnSetUp = nullptr;
};
} // namespace

TEST(ComputeInterruptionTest, AnInterruptedTimeSlicedPassEndsWithTheTreeOfACleanCompute)
{
    const SInterruption aCases[] = {
        {"edited length of the finished trunk, reported as a property edit", 2,
         [](STree& t)
         {
             SetCurve(t.pTrunks, "Stick:Length", 7.0f);
             t.Model().OnPropertyEdited();
         }},
        {"edited length of the finished trunk, with a compute request only", 2,
         [](STree& t)
         {
             SetCurve(t.pTrunks, "Stick:Length", 7.0f);
             t.Model().SetNeedsCompute();
         }},
        {"edited count of the branches being computed", 2,
         [](STree& t)
         {
             SetCurve(t.pBranches, "Generation:Frequency", 5.0f);
             t.Model().OnPropertyEdited();
         }},
        {"edited length of the waiting twigs, with a compute request only", 2,
         [](STree& t)
         {
             SetCurve(t.pTwigs, "Stick:Length", 1.5f);
             t.Model().SetNeedsCompute();
         }},
        {"everything marked dirty", 3, [](STree& t) { t.Model().MarkAllDirty(); }},
        {"the finished trunk node recomputed", 3,
         [](STree& t) { t.Model().RecomputeNodes(t.pTrunks->GetNodes().front()); }},
        // The branches are not finished: the pass goes on, and the one after it takes up the request.
        {"an updated node of the branches being computed invalidated", 3,
         [](STree& t) { t.pBranches->GetNodes().front()->Invalidate(); }},
        {"a generator added below the finished trunk", 2, [](STree& t) { AddGenerator(t, t.pTrunks); }},
        {"a generator added below the branches being computed", 2,
         [](STree& t) { AddGenerator(t, t.pBranches); }},
        {"the branches being computed deleted", 2,
         [](STree& t) { t.Model().DeleteObjects({t.pBranches}, false); }},
        {"the waiting twigs deleted", 2, [](STree& t) { t.Model().DeleteObjects({t.pTwigs}, false); }},
        {"the force on the finished trunk moved", 2, [](STree& t) { MoveForce(t, 3.0f); }, AddTrunkForce},
        {"the force on the finished trunk moved, with a compute request", 2,
         [](STree& t)
         {
             MoveForce(t, 3.0f);
             t.Model().SetNeedsCompute();
         },
         AddTrunkForce},
        {"the force on the finished trunk moved, with a property edit", 2,
         [](STree& t)
         {
             MoveForce(t, 3.0f);
             t.Model().OnPropertyEdited();
         },
         AddTrunkForce},
        {"the force on the branches being computed moved", 3, [](STree& t) { MoveForce(t, 3.0f); },
         [](STree& t) { AddForce(t, t.pBranches); }},
        {"the branches being computed hidden", 2, [](STree& t) { ToggleHidden(t, t.pBranches); }},
        {"the waiting twigs hidden", 2, [](STree& t) { ToggleHidden(t, t.pTwigs); }},
        {"the hidden twigs shown", 2, [](STree& t) { ToggleHidden(t, t.pTwigs); },
         [](STree& t) { ToggleHidden(t, t.pTwigs); }},
        {"all but the trunk isolated", 2,
         [](STree& t)
         {
             for (CGenerator* p : t.Model().m_vGenerators)
                 p->SetSelected(p == t.pTrunks);
             t.Model().ApplyVisibilityCommand(1);
         }},
        {"the growth playback switched on", 2, StartGrowthPlayback},
        {"the growth playback switched on and the timeline stepped", 2,
         [](STree& t)
         {
             StartGrowthPlayback(t);
             t.Model().SetTimelineTime(t.Model().m_sTimelineData.m_uiCurrentFrame + 1);
         }},
        {"the timeline stepped with growth off", 2,
         [](STree& t) { t.Model().SetTimelineTime(t.Model().m_sTimelineData.m_uiCurrentFrame + 1); }},
        {"the growth rate changed with growth off", 2,
         [](STree& t)
         {
             STimelineData sTimeline = t.Model().m_sTimelineData;
             sTimeline.m_fBranchRateGUI *= 2.0f;
             t.Model().SetTimelineData(sTimeline);
         }},
        {"the twigs stopped by their budget brought back within it by an edit", 4,
         [](STree& t)
         {
             EXPECT_TRUE(t.pTwigs->m_sComputeBudget.m_bStopped) << "the budget did not stop the twigs";
             SetCurve(t.pTwigs, "Generation:Frequency", 2.0f);
             t.Model().OnPropertyEdited();
         },
         PastTheTwigBudget},
        {"the twigs stopped by their budget brought back within it, with a compute request only", 4,
         [](STree& t)
         {
             SetCurve(t.pTwigs, "Generation:Frequency", 2.0f);
             t.Model().SetNeedsCompute();
         },
         PastTheTwigBudget},
        {"the twigs stopped by their budget, the trunk edited", 4,
         [](STree& t)
         {
             SetCurve(t.pTrunks, "Stick:Length", 7.0f);
             t.Model().OnPropertyEdited();
         },
         PastTheTwigBudget},
    };
    for (const SInterruption& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        CScopedComputeApp app;
        app.m_bBackgroundComputing = true;
        // A held navigation button makes the slices short.
        app.m_abNavigating[0] = true;

        std::vector<uint32_t> vInterruptedWords;
        std::vector<std::pair<std::string, uint32_t>> vInterruptedCounts;
        EyeBounds cInterruptedBounds;
        {
            STree t;
            CTreeModel& rModel = t.Model();
            if (c.m_fnSetUp)
            {
                ASSERT_NO_FATAL_FAILURE(c.m_fnSetUp(t));
            }
            // The first compute runs in one go; the time-sliced style then makes the next one a pass.
            ASSERT_TRUE(rModel.ComputeModel());
            if (!c.m_fnSetUp)
            {
                ASSERT_EQ(t.pTwigs->GetNodeCount(), 6u);
            }
            rModel.m_eComputeStyle = 1;
            rModel.MarkAllDirty();
            for (int n = 0; n < c.m_nPaints; ++n)
                Paint(rModel);
            ASSERT_TRUE(rModel.m_bDeferredCompute) << "the pass ended before the interruption";

            c.m_fnInterrupt(t);
            ASSERT_TRUE(PaintUntilSettled(rModel));
            EXPECT_EQ(PendingWork(rModel), "");
            EXPECT_FALSE(rModel.m_bComputing);
            vInterruptedWords = TestSupport::PlacementWords(rModel);
            vInterruptedCounts = NodeCounts(rModel);
            cInterruptedBounds = rModel.GetBoundingBox();
        }

        // The tree of a clean compute, in one go.
        app.m_bBackgroundComputing = false;
        STree t(0, 0);
        CTreeModel& rModel = t.Model();
        if (c.m_fnSetUp)
        {
            ASSERT_NO_FATAL_FAILURE(c.m_fnSetUp(t));
        }
        ASSERT_TRUE(rModel.ComputeModel());
        c.m_fnInterrupt(t);
        rModel.MarkAllDirty();
        ASSERT_TRUE(rModel.ComputeModel());
        ASSERT_GT(t.pTrunks->GetNodeCount(), 0u);
        EXPECT_EQ(vInterruptedCounts, NodeCounts(rModel));
        EXPECT_TRUE(vInterruptedWords == TestSupport::PlacementWords(rModel));
        const EyeBounds cBounds = rModel.GetBoundingBox();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(cInterruptedBounds.vMin[i], cBounds.vMin[i]);
            EXPECT_FLOAT_EQ(cInterruptedBounds.vMax[i], cBounds.vMax[i]);
        }
    }
}

// A request that changes nothing (a generator's refresh when the property bar shows it, a drag step of
// an edit tool) lets the running pass go on: restarting it would compute the finished part again at
// every such request, and a tree that takes many slices would never be done while the user acts.
TEST(ComputeInterruptionTest, ARequestThatChangesNothingLetsTheRunningPassGoOn)
{
    CScopedComputeApp app;
    app.m_bBackgroundComputing = true;
    app.m_abNavigating[0] = true;
    // Paints of a pass to settling, with a request that changes nothing after the second when asked.
    const auto PaintsToSettle = [](bool bRequest)
    {
        STree t;
        CTreeModel& rModel = t.Model();
        EXPECT_TRUE(rModel.ComputeModel());
        rModel.m_eComputeStyle = 1;
        rModel.MarkAllDirty();
        int nPaints = 0;
        for (; nPaints < 2; ++nPaints)
            Paint(rModel);
        EXPECT_TRUE(rModel.m_bDeferredCompute) << "the pass ended before the request";
        if (bRequest)
        {
            t.pTrunks->Update();
            rModel.SetNeedsCompute();
            // The next slice goes on with the pass begun two paints (two slow nodes) ago.
            Paint(rModel);
            ++nPaints;
            EXPECT_GE(rModel.m_cPassTimer.GetMillisecondsSinceStart(), 2.0f * c_nSlowNodeMs)
                << "the request started the pass again";
        }
        for (; nPaints < 200 && (rModel.m_bDeferredCompute || rModel.NeedsCompute()); ++nPaints)
            Paint(rModel);
        EXPECT_EQ(PendingWork(rModel), "");
        return nPaints;
    };
    const int nPlain = PaintsToSettle(false);
    // At most one more paint: the pass that takes up the request finds nothing to compute.
    EXPECT_LE(PaintsToSettle(true), nPlain + 1);
}

// Nodes that no pass computes (hidden or isolated) keep their requests for a compute until they are
// shown. A request that changes nothing, coming at every paint as the property bar's refresh does while
// the tree computes, must still let the running pass go on and finish, without computing any node
// again and without starting it again (a pass started again skips the nodes computed before, so only
// its length tells).
TEST(ComputeInterruptionTest, RequestsAtEveryPaintLetAPassOverNodesThatNoPassComputesFinish)
{
    struct SCase
    {
        const char* m_szName;
        int m_nEditMode;
        std::function<void(STree&)> m_fnHide;
    };
    const SCase aCases[] = {
        {"a hidden branch node", 1,
         [](STree& t)
         {
             g_pSysApp->SetAllSelected(false);
             t.pBranches->GetNodes().front()->SetSelected(true);
             t.Model().ApplyVisibilityCommand(0);
         }},
        {"a branch node isolated from the rest", 1,
         [](STree& t)
         {
             CNode* pIsolated = t.pBranches->GetNodes().front();
             for (CGenerator* pGenerator : t.Model().m_vGenerators)
                 for (CNode* pNode : pGenerator->GetNodes())
                     pNode->SetSelected(pNode != pIsolated);
             t.Model().ApplyVisibilityCommand(1);
             ASSERT_TRUE(pIsolated->IsIsolateHidden());
         }},
        {"the twigs hidden", 0, [](STree& t) { ToggleHidden(t, t.pTwigs); }},
        // The walk skips the branches whole (hidden with all below them) while slow shoots beside them
        // go on computing after them.
        {"the branches hidden with the twigs below them", 0,
         [](STree& t)
         {
             CGenerator* pShoots = t.tree.AddSticks(t.pTrunks, 3, c_nSlowNodeMs, "Shoots");
             t.tree.AddSticks(pShoots, 2, c_nSlowNodeMs, "Shoot tips");
             ToggleHidden(t, t.pTwigs);
             ToggleHidden(t, t.pBranches);
         }},
        // A force takes the hidden twigs' geometry: the walk leaves them alone all the same.
        {"the twigs hidden, with a force on slow shoots beside the branches made of them", 0,
         [](STree& t)
         {
             CGenerator* pShoots = t.tree.AddSticks(t.pTrunks, 3, c_nSlowNodeMs, "Shoots");
             CGenerator* pTips = t.tree.AddSticks(pShoots, 2, c_nSlowNodeMs, "Shoot tips");
             AddGeometryForce(t, t.pTwigs, pTips);
             ToggleHidden(t, t.pTwigs);
         }},
    };
    // The paints and node computes until the pass begun after the nodes were hidden ends, with a request
    // that changes nothing after every paint when asked.
    struct SRun
    {
        int m_nPaints = 0;
        int m_nComputes = 0;
        // The longest a pass had been running after a paint.
        float m_fLongestPassMs = 0.0f;
    };
    const auto RunPass = [](const SCase& c, bool bRequests)
    {
        CScopedComputeApp app;
        app.m_bBackgroundComputing = true;
        app.m_abNavigating[0] = true;
        app.m_nEditMode = c.m_nEditMode;
        // Slow twigs: the pass goes on over several paints once the branches are done.
        STree t(c_nSlowNodeMs);
        CTreeModel& rModel = t.Model();
        EXPECT_TRUE(rModel.ComputeModel());
        c.m_fnHide(t);
        rModel.m_eComputeStyle = 1;
        rModel.MarkAllDirty();
        const int nComputesBefore = CTestStickNode::s_nComputesInAll.load();
        SRun sRun;
        for (bool bRunning = true; bRunning && sRun.m_nPaints < 60; ++sRun.m_nPaints)
        {
            Paint(rModel);
            bRunning = rModel.m_bDeferredCompute;
            if (bRunning)
                sRun.m_fLongestPassMs =
                    std::max(sRun.m_fLongestPassMs, rModel.m_cPassTimer.GetMillisecondsSinceStart());
            if (bRequests)
            {
                t.pTrunks->Update();
                rModel.SetNeedsCompute();
            }
        }
        sRun.m_nComputes = CTestStickNode::s_nComputesInAll.load() - nComputesBefore;
        return sRun;
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const SRun sPlain = RunPass(c, false);
        ASSERT_GT(sPlain.m_nPaints, 3) << "the pass did not span slices";
        const SRun sRequested = RunPass(c, true);
        EXPECT_LE(sRequested.m_nPaints, sPlain.m_nPaints + 1) << "the requests kept the pass from finishing";
        EXPECT_LE(sRequested.m_nComputes, sPlain.m_nComputes)
            << "the requests made finished nodes compute again";
        // Every paint but the last ends its slice after a slow node: the pass begun at the first paint
        // runs that long before its last paint; one started again at each request runs a slice or two.
        EXPECT_GE(sRequested.m_fLongestPassMs, static_cast<float>((sPlain.m_nPaints - 2) * c_nSlowNodeMs))
            << "the requests started the pass again";
    }
}

// A force moved between two slices invalidates nodes of the finished trunk: the pass starts again at
// the next slice, as after an edit, instead of computing the rest of the tree on the old force first
// and all of it again in the pass after.
TEST(ComputeInterruptionTest, AForceMovedBetweenSlicesStartsThePassAgainAtOnce)
{
    CScopedComputeApp app;
    app.m_bBackgroundComputing = true;
    app.m_abNavigating[0] = true;
    // Node computes from the interruption until the tree settles.
    const auto ComputesToSettle = [](const std::function<void(STree&)>& fnInterrupt)
    {
        STree t;
        AddTrunkForce(t);
        CTreeModel& rModel = t.Model();
        EXPECT_TRUE(rModel.ComputeModel());
        rModel.m_eComputeStyle = 1;
        rModel.MarkAllDirty();
        Paint(rModel);
        Paint(rModel);
        EXPECT_TRUE(rModel.m_bDeferredCompute) << "the pass ended before the force moved";
        const int nBefore = CTestStickNode::s_nComputesInAll.load();
        fnInterrupt(t);
        EXPECT_TRUE(PaintUntilSettled(rModel));
        return CTestStickNode::s_nComputesInAll.load() - nBefore;
    };
    const int nAbandoned = ComputesToSettle(
        [](STree& t)
        {
            MoveForce(t, 3.0f);
            t.Model().OnPropertyEdited();
        });
    const int nRequested = ComputesToSettle(
        [](STree& t)
        {
            MoveForce(t, 3.0f);
            t.Model().SetNeedsCompute();
        });
    const int nUnannounced = ComputesToSettle([](STree& t) { MoveForce(t, 3.0f); });
    EXPECT_LE(nRequested, nAbandoned);
    EXPECT_LE(nUnannounced, nAbandoned);
}

// With growth playback on, a compute that finds node work pending recomputes the whole tree full-grown
// before it plays the frame back. Nodes that no pass computes (those of a generator hidden with all
// below it) keep their marks until they are shown: a step of the timeline must still only play the new
// frame back, and the tree it shows is the one a full compute of that frame makes.
TEST(ComputeInterruptionTest, AGrowthStepOnlyPlaysBackWhileNodesThatNoPassComputesWait)
{
    struct SCase
    {
        const char* m_szName;
        std::function<void(STree&)> m_fnHide;
    };
    const SCase aCases[] = {
        // The model's own Tree generator, whose place the test's root took, keeps a node that the walk
        // never visits.
        {"nothing hidden", [](STree&) {}},
        {"the twigs hidden", [](STree& t) { ToggleHidden(t, t.pTwigs); }},
        {"the branches hidden with the twigs below them",
         [](STree& t)
         {
             ToggleHidden(t, t.pTwigs);
             ToggleHidden(t, t.pBranches);
         }},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        CScopedComputeApp app;
        STree t;
        CTreeModel& rModel = t.Model();
        ASSERT_TRUE(rModel.ComputeModel());
        c.m_fnHide(t);
        StartGrowthPlayback(t);
        ASSERT_TRUE(PaintUntilSettled(rModel));

        const int nBefore = CTestStickNode::s_nComputesInAll.load();
        rModel.SetTimelineTime(rModel.m_sTimelineData.m_uiCurrentFrame + 1);
        ASSERT_TRUE(rModel.NeedsCompute());
        ASSERT_TRUE(PaintUntilSettled(rModel));
        EXPECT_EQ(CTestStickNode::s_nComputesInAll.load() - nBefore, 0) << "the step computed the tree again";
        EXPECT_EQ(PendingWork(rModel), "");

        const std::vector<uint32_t> vStepped = TestSupport::PlacementWords(rModel);
        rModel.MarkAllDirty();
        ASSERT_TRUE(PaintUntilSettled(rModel));
        EXPECT_TRUE(vStepped == TestSupport::PlacementWords(rModel));
    }
}

// A force moved between slices invalidates nodes that the pass has computed already: those of a
// finished generator, or those the generator being computed has passed. Either way they compute once
// more, and so does nothing else: the pass places no children on what they were.
TEST(ComputeInterruptionTest, NodesAForceMovedBetweenSlicesInvalidatesComputeOnceMore)
{
    struct SCase
    {
        const char* m_szName;
        CGenerator* STree::*m_pTarget;
        // The nodes of the target and below it that computed before the force moved.
        int m_nComputedBefore;
    };
    const SCase aCases[] = {
        {"on the finished trunk", &STree::pTrunks, 2},
        {"on the branches being computed", &STree::pBranches, 1},
    };
    CScopedComputeApp app;
    app.m_bBackgroundComputing = true;
    app.m_abNavigating[0] = true;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Node computes after the second paint of a pass until the tree settles.
        const auto ComputesToSettle = [&c](bool bMove)
        {
            STree t;
            AddForce(t, t.*c.m_pTarget);
            CTreeModel& rModel = t.Model();
            EXPECT_TRUE(rModel.ComputeModel());
            rModel.m_eComputeStyle = 1;
            rModel.MarkAllDirty();
            const int nStart = CTestStickNode::s_nComputesInAll.load();
            Paint(rModel);
            Paint(rModel);
            const int nBefore = CTestStickNode::s_nComputesInAll.load();
            // The trunk and the first branch.
            EXPECT_EQ(nBefore - nStart, 2);
            EXPECT_TRUE(rModel.m_bDeferredCompute) << "the pass ended before the force moved";
            if (bMove)
                MoveForce(t, 3.0f);
            EXPECT_TRUE(PaintUntilSettled(rModel));
            EXPECT_EQ(PendingWork(rModel), "");
            return CTestStickNode::s_nComputesInAll.load() - nBefore;
        };
        const int nStill = ComputesToSettle(false);
        EXPECT_EQ(ComputesToSettle(true), nStill + c.m_nComputedBefore);
    }
}
