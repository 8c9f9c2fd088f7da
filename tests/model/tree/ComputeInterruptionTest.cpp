// A time-sliced compute that something interrupts between two of its slices: an edit, an invalidation,
// a generator added or removed. Once the paints have finished computing, the tree is the one a compute
// from scratch makes of the same model, and no generator or node is left with work pending.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "support/ModelWords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace TreeModelTest;

namespace
{
// Longer than the slice of 20 ms while a navigation button is held: every trunk and branch node ends
// its slice, so that each paint computes exactly one of them. Twigs take no time: all of them compute
// in one slice.
constexpr int c_nSlowNodeMs = 22;

// A trunk, three branches on it and two twigs on each branch, with fixed seeds.
struct STree
{
    STree()
    {
        g_nNodeRandomIndex = 0;
        pTrunks = tree.AddSticks(tree.pRootGenerator, 1, c_nSlowNodeMs, "Trunks");
        pBranches = tree.AddSticks(pTrunks, 3, c_nSlowNodeMs, "Branches");
        pTwigs = tree.AddSticks(pBranches, 2, 0, "Twigs");
        FixModelSeeds(tree.model);
    }
    CTreeModel& Model() { return tree.model; }

    STestModel tree;
    CGenerator* pTrunks = nullptr;
    CGenerator* pBranches = nullptr;
    CGenerator* pTwigs = nullptr;
};

// One paint of the tree window, as its render pass computes: a pass under way takes its next slice;
// without one (also when that slice finished it) a requested compute starts; then the batches of what
// is there are built.
void Paint(CTreeModel& rModel)
{
    if (rModel.m_bDeferredCompute)
    {
        bool bChanged = false;
        rModel.ComputeProgressive(bChanged);
    }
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

// The generators of the tree (or their nodes) that still wait for a compute.
std::string PendingWork(CTreeModel& rModel)
{
    std::string strPending;
    for (CGenerator* pGenerator : rModel.m_vComputeOrder)
    {
        if (pGenerator->IsDirty())
            strPending += pGenerator->GetName() + " (edited) ";
        for (CNode* pNode : pGenerator->GetNodes())
            if (pNode->m_bNeedsCompute || pNode->m_bNeedsGeometry)
            {
                strPending += pGenerator->GetName() + " (node) ";
                break;
            }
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

struct SInterruption
{
    const char* m_szName;
    // Paints of the pass before the interruption (the first one starts the pass).
    int m_nPaints;
    std::function<void(STree&)> m_fnInterrupt;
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
            // The first compute runs in one go; the time-sliced style then makes the next one a pass.
            ASSERT_TRUE(rModel.ComputeModel());
            ASSERT_EQ(t.pTwigs->GetNodeCount(), 6u);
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

        app.m_bBackgroundComputing = false;
        STree t;
        CTreeModel& rModel = t.Model();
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
