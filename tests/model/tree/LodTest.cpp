// Levels of detail: which nodes of each kind survive at each level, how leaves grow, the legacy
// report, and the per-level branch extents.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

using namespace TreeModelTest;

namespace
{
// Level-of-detail categories the nodes report.
constexpr int32_t c_nBranch = 0;
constexpr int32_t c_nDecoration = 1;
constexpr int32_t c_nLeaf = 2;
constexpr int32_t c_nFrond = 3;
constexpr int32_t c_nNone = 4;
constexpr int32_t c_nLegacy = 5;
constexpr int32_t c_nWhole = 6;
constexpr int32_t c_nStitch = 7;
constexpr int32_t c_nKept = 8;

// Curve presets.
constexpr int c_nMax = 1;
constexpr int c_nMin = 2;
constexpr int c_nHalf = 3;
constexpr int c_nLinearGrowth = 4;
constexpr int c_nLinearDecay = 5;

struct SLodTree : STestModel
{
    SLodTree()
    {
        ShowRoot();
        pLevel1 = AddManualGenerator(pRootGenerator);
        model.m_bLodEnabled = true;
    }

    // nCount nodes of a category at level 1, with areas 1, 2, ... nCount.
    std::vector<CModelTestStick*> AddNodes(int32_t nCategory, int nCount)
    {
        std::vector<CModelTestStick*> vNodes;
        for (int i = 0; i < nCount; ++i)
            vNodes.push_back(AddNode(pLevel1, pRoot, nCategory, static_cast<float>(i + 1)));
        return vNodes;
    }

    void Compute(int32_t nLodCount)
    {
        model.m_nLodCount = nLodCount;
        model.RebuildGeneratorOrder();
        model.ComputeLods();
    }

    // How many of the nodes are present at a level.
    int Kept(const std::vector<CModelTestStick*>& vNodes, int nLod) const
    {
        int nKept = 0;
        for (CModelTestStick* pNode : vNodes)
        {
            const SNodeLodState* pState = model.GetNodeLodState(pNode, nLod);
            if (pState != nullptr && !pState->m_bRemoved)
                ++nKept;
        }
        return nKept;
    }

    CGenerator* pLevel1 = nullptr;
};

EyeBezierSpline Preset(int nPreset)
{
    EyeBezierSpline cCurve;
    cCurve.SetPreset(nPreset);
    return cCurve;
}
} // namespace

TEST(LodTest, NothingIsAssignedWithOneLevelOrLevelsOff)
{
    for (bool bEnabled : {true, false})
    {
        SLodTree tree;
        std::vector<CModelTestStick*> vBranches = tree.AddNodes(c_nBranch, 3);
        tree.model.m_bLodEnabled = bEnabled;
        tree.model.m_bPostComputeDue = true;
        tree.model.m_bComputeStarted = false;
        tree.Compute(bEnabled ? 1 : 4);
        EXPECT_FALSE(tree.model.m_bPostComputeDue);
        EXPECT_TRUE(tree.model.m_bComputeStarted);
        for (CModelTestStick* pNode : vBranches)
        {
            EXPECT_EQ(tree.model.GetNodeLodState(pNode, 0), nullptr);
            EXPECT_TRUE(pNode->m_vLodCalls.empty());
            EXPECT_EQ(pNode->m_nLodCount, 0);
        }
    }
}

// Keep counts: trunc(curve(t)^2 x count) at t = i / (N - 1), for every reduced kind; the nodes kept
// are the most important ones (here the largest).
TEST(LodTest, KeepCountsFollowTheSquaredCurveOfEachKind)
{
    struct SCase
    {
        int m_nPreset;
        int32_t m_nLodCount;
        std::vector<int> m_vKept;
    };
    const SCase aCases[] = {
        {c_nMax, 3, {10, 10, 10}},
        {c_nMin, 3, {0, 0, 0}},
        {c_nHalf, 2, {2, 2}},
        {c_nLinearDecay, 3, {10, 2, 0}},
        {c_nLinearGrowth, 5, {0, 0, 2, 5, 10}},
    };
    const int32_t aCategories[] = {c_nBranch, c_nDecoration, c_nLeaf, c_nFrond};
    for (int32_t nCategory : aCategories)
    {
        for (const SCase& sCase : aCases)
        {
            SLodTree tree;
            std::vector<CModelTestStick*> vNodes = tree.AddNodes(nCategory, 10);
            EyeBezierSpline* apCurves[] = {&tree.model.m_cLodBranchesCurve,
                                           &tree.model.m_cLodDecorationsCurve, &tree.model.m_cLodLeavesCurve,
                                           &tree.model.m_cLodFrondsCurve};
            *apCurves[nCategory] = Preset(sCase.m_nPreset);
            tree.Compute(sCase.m_nLodCount);
            for (int32_t i = 0; i < sCase.m_nLodCount; ++i)
            {
                EXPECT_EQ(tree.Kept(vNodes, i), sCase.m_vKept[static_cast<size_t>(i)])
                    << "category " << nCategory << ", preset " << sCase.m_nPreset << ", level " << i;
                // The survivors are the largest nodes.
                const int nKept = sCase.m_vKept[static_cast<size_t>(i)];
                for (int n = 0; n < 10; ++n)
                {
                    const SNodeLodState* pState =
                        tree.model.GetNodeLodState(vNodes[static_cast<size_t>(n)], i);
                    ASSERT_NE(pState, nullptr);
                    EXPECT_EQ(pState->m_bRemoved, n < 10 - nKept) << "node " << n << ", level " << i;
                    EXPECT_FLOAT_EQ(pState->m_fPosition, static_cast<float>(i) / (sCase.m_nLodCount - 1));
                }
            }
            for (CModelTestStick* pNode : vNodes)
            {
                EXPECT_EQ(pNode->m_nLodCount, sCase.m_nLodCount);
                EXPECT_EQ(static_cast<int32_t>(pNode->m_vLodCalls.size()), sCase.m_nLodCount);
            }
        }
    }
}

TEST(LodTest, KeptKindsStayAtEveryLevelWhenBranchesGo)
{
    SLodTree tree;
    std::vector<CModelTestStick*> vBranches = tree.AddNodes(c_nBranch, 4);
    CModelTestStick* pWhole = tree.AddNode(tree.pLevel1, tree.pRoot, c_nWhole, 1.0f);
    CModelTestStick* pStitch = tree.AddNode(tree.pLevel1, tree.pRoot, c_nStitch, 1.0f);
    CModelTestStick* pKept = tree.AddNode(tree.pLevel1, tree.pRoot, c_nKept, 1.0f);
    CModelTestStick* pNone = tree.AddNode(tree.pLevel1, tree.pRoot, c_nNone, 1.0f);
    tree.model.m_cLodBranchesCurve = Preset(c_nLinearDecay);
    tree.Compute(2);
    EXPECT_EQ(tree.Kept(vBranches, 0), 4);
    EXPECT_EQ(tree.Kept(vBranches, 1), 0);
    for (CModelTestStick* pNode : {pWhole, pStitch, pKept})
    {
        for (int i = 0; i < 2; ++i)
        {
            const SNodeLodState* pState = tree.model.GetNodeLodState(pNode, i);
            ASSERT_NE(pState, nullptr);
            EXPECT_FALSE(pState->m_bRemoved);
            EXPECT_FLOAT_EQ(pState->m_fGrowHere, 0.0f);
        }
    }
    // Whole and kept nodes carry the flag; stitches are told once more at the end, without it.
    EXPECT_TRUE(tree.model.GetNodeLodState(pWhole, 1)->m_bFlag);
    EXPECT_TRUE(tree.model.GetNodeLodState(pKept, 1)->m_bFlag);
    EXPECT_FALSE(tree.model.GetNodeLodState(pStitch, 1)->m_bFlag);
    EXPECT_EQ(pStitch->m_vLodCalls, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(tree.model.GetNodeLodState(pNone, 0), nullptr);
    EXPECT_TRUE(pNone->m_vLodCalls.empty());
    // Every participating node was given the level count, the others too.
    EXPECT_EQ(pNone->m_nLodCount, 2);
}

TEST(LodTest, ImportanceWeighsTheAreaByTheNodesWeight)
{
    SLodTree tree;
    std::vector<CModelTestStick*> vBranches = tree.AddNodes(c_nBranch, 6);
    // The smallest branch weighs most.
    vBranches[0]->m_fLodWeight = 100.0f;
    tree.model.m_cLodBranchesCurve = Preset(c_nHalf);
    tree.Compute(2);
    // Half squared of six keeps one: the heavy one.
    EXPECT_EQ(tree.Kept(vBranches, 1), 1);
    EXPECT_FALSE(tree.model.GetNodeLodState(vBranches[0], 1)->m_bRemoved);
}

TEST(LodTest, SurvivingLeavesGrowTowardsTheLastLevel)
{
    SLodTree tree;
    std::vector<CModelTestStick*> vLeaves = tree.AddNodes(c_nLeaf, 6);
    CModelTestStick* pBare = tree.AddNode(tree.pLevel1, tree.pRoot, c_nLeaf, 50.0f);
    pBare->m_bWithVertices = false;
    tree.model.m_cLodLeavesCurve = Preset(c_nHalf);
    tree.model.m_fLodGrowScale = 3.0f;
    tree.model.m_fLodJumble = 0.0f;
    tree.Compute(3);
    // A leaf without vertices takes no part.
    EXPECT_EQ(tree.model.GetNodeLodState(pBare, 0), nullptr);
    // Half squared of six leaves keeps one at every level: the largest, which grows from 1 at the
    // full tree to the grow scale at the last level (its grow curve is 1 at the top of the range).
    for (int i = 0; i < 3; ++i)
    {
        const SNodeLodState* pState = tree.model.GetNodeLodState(vLeaves[5], i);
        ASSERT_NE(pState, nullptr);
        EXPECT_FALSE(pState->m_bRemoved);
        const float t = static_cast<float>(i) / 2.0f;
        const float fNext = i < 2 ? static_cast<float>(i + 1) / 2.0f : 1.0f;
        EXPECT_FLOAT_EQ(pState->m_fGrowHere, t * 2.0f + 1.0f) << i;
        EXPECT_FLOAT_EQ(pState->m_fGrowNext, fNext * 2.0f + 1.0f) << i;
        // It grows around its own vertices.
        EXPECT_FLOAT_EQ(pState->m_vCentre.z, 6.0f);
    }
    // The others are removed and do not grow.
    for (int n = 0; n < 5; ++n)
    {
        const SNodeLodState* pState = tree.model.GetNodeLodState(vLeaves[static_cast<size_t>(n)], 2);
        ASSERT_NE(pState, nullptr);
        EXPECT_TRUE(pState->m_bRemoved);
        EXPECT_FLOAT_EQ(pState->m_fGrowHere, 1.0f);
        EXPECT_FLOAT_EQ(pState->m_fGrowNext, 1.0f);
    }
}

TEST(LodTest, GrowScaleCurveShapesTheGrowthByImportance)
{
    SLodTree tree;
    std::vector<CModelTestStick*> vLeaves = tree.AddNodes(c_nLeaf, 3);
    tree.model.m_cLodLeavesCurve = Preset(c_nMax);
    tree.model.m_cLodGrowScaleCurve = Preset(c_nLinearGrowth);
    tree.model.m_fLodGrowScale = 2.0f;
    tree.Compute(2);
    // Importance ranks 0, 0.5 and 1: the grow scale becomes 0, 1 and 2 at the last level.
    const float aExpected[] = {0.0f, 1.0f, 2.0f};
    for (int n = 0; n < 3; ++n)
    {
        const SNodeLodState* pState = tree.model.GetNodeLodState(vLeaves[static_cast<size_t>(n)], 1);
        ASSERT_NE(pState, nullptr);
        EXPECT_NEAR(pState->m_fGrowHere, aExpected[n], 1e-4f) << n;
    }
}

TEST(LodTest, JumbleIsRepeatableForOneSeed)
{
    auto Survivors = [](int32_t nSeed, float fJumble)
    {
        SLodTree tree;
        std::vector<CModelTestStick*> vLeaves = tree.AddNodes(c_nLeaf, 22);
        tree.model.m_cLodLeavesCurve = Preset(c_nHalf);
        tree.model.m_nLodSeed = nSeed;
        tree.model.m_fLodJumble = fJumble;
        tree.Compute(2);
        std::vector<int> vKept;
        for (int n = 0; n < 22; ++n)
        {
            if (!tree.model.GetNodeLodState(vLeaves[static_cast<size_t>(n)], 1)->m_bRemoved)
                vKept.push_back(n);
        }
        return vKept;
    };
    // Without jumble the largest five survive.
    EXPECT_EQ(Survivors(7, 0.0f), (std::vector<int>{17, 18, 19, 20, 21}));
    const std::vector<int> vFirst = Survivors(7, 1.5f);
    EXPECT_EQ(vFirst.size(), 5u);
    EXPECT_EQ(Survivors(7, 1.5f), vFirst);
}

TEST(LodTest, LegacyNodesAreReportedOnceAndLeftOut)
{
    CCapturedOutput output(false);
    SLodTree tree;
    std::vector<CModelTestStick*> vBranches = tree.AddNodes(c_nBranch, 2);
    CModelTestStick* pLegacy = tree.AddNode(tree.pLevel1, tree.pRoot, c_nLegacy, 1.0f);
    tree.AddNode(tree.pLevel1, tree.pRoot, c_nLegacy, 2.0f);
    tree.Compute(2);
    const std::string strText = output.Text();
    const std::string strError = "<error>This model contains legacy generators that do not support LOD "
                                 "generation.  Please consider upgrading these generators.\n";
    const size_t nFirst = strText.find(strError);
    ASSERT_NE(nFirst, std::string::npos);
    EXPECT_EQ(strText.find(strError, nFirst + 1), std::string::npos);
    EXPECT_EQ(tree.model.GetNodeLodState(pLegacy, 0), nullptr);
    EXPECT_EQ(tree.Kept(vBranches, 1), 2);
}

TEST(LodTest, UnselectableNodesTakeNoPart)
{
    SLodTree tree;
    std::vector<CModelTestStick*> vBranches = tree.AddNodes(c_nBranch, 3);
    vBranches[0]->m_bHasSkin = false;
    vBranches[1]->m_bDeleted = true;
    tree.Compute(2);
    EXPECT_EQ(tree.model.GetNodeLodState(vBranches[0], 0), nullptr);
    EXPECT_EQ(tree.model.GetNodeLodState(vBranches[1], 0), nullptr);
    EXPECT_NE(tree.model.GetNodeLodState(vBranches[2], 0), nullptr);
    EXPECT_EQ(tree.model.GetNodeLodState(vBranches[2], 2), nullptr);
}

TEST(LodTest, MaxValuePerLevelIsTheLongestChainOfEachBranchLevel)
{
    SLodTree tree;
    // Level-1 branches with chains below them: a (3) -> b (2) -> c (4), and d (5) alone.
    CModelTestStick* pA = tree.AddNode(tree.pLevel1, tree.pRoot, c_nBranch, 1.0f);
    CModelTestStick* pD = tree.AddNode(tree.pLevel1, tree.pRoot, c_nBranch, 1.0f);
    CGenerator* pLevel2 = tree.AddManualGenerator(tree.pLevel1);
    CModelTestStick* pB = tree.AddNode(pLevel2, pA, c_nBranch, 1.0f);
    CGenerator* pLevel3 = tree.AddManualGenerator(pLevel2);
    CModelTestStick* pC = tree.AddNode(pLevel3, pB, c_nBranch, 1.0f);
    pA->m_fChainLength = 3.0f;
    pB->m_fChainLength = 2.0f;
    pC->m_fChainLength = 4.0f;
    pD->m_fChainLength = 5.0f;
    pA->m_nBranchLevel = 1;
    pD->m_nBranchLevel = 1;
    pB->m_nBranchLevel = 2;
    pC->m_nBranchLevel = 4;
    tree.model.RebuildGeneratorOrder();
    float afOut[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    tree.model.GetMaxValuePerLevel(afOut);
    EXPECT_FLOAT_EQ(afOut[0], 9.0f);
    EXPECT_FLOAT_EQ(afOut[1], 6.0f);
    // No level-3 branch.
    EXPECT_FLOAT_EQ(afOut[2], 0.0f);
    EXPECT_FLOAT_EQ(afOut[3], 4.0f);
    // An unselectable node ends its chain.
    pC->m_bHasSkin = false;
    tree.model.GetMaxValuePerLevel(afOut);
    EXPECT_FLOAT_EQ(afOut[0], 5.0f);
    EXPECT_FLOAT_EQ(afOut[3], 0.0f);
    tree.model.GetMaxValuePerLevel(nullptr);
}

// A change of the dynamic LOD settings leaves the level data stale, so that the next LOD step
// builds the levels again.
TEST(LodTest, ChangedLodSettingsMakeTheLevelsStale)
{
    SLodTree tree;
    tree.Compute(2);
    ASSERT_FALSE(tree.model.m_bPostComputeDue);
    tree.model.UpdateDynamicLodSettings();
    EXPECT_TRUE(tree.model.m_bPostComputeDue);
    // The next LOD pass builds them and they are current again.
    tree.Compute(2);
    EXPECT_FALSE(tree.model.m_bPostComputeDue);
}
