// A model computed with different OpenMP thread counts grows exactly the same nodes: same count, and
// for every node the same placement, start frame, size, seeds and length, bit for bit.

#include "eye/RandomTable.h"
#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"
#include "tests/model/tree/TreeModelTestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
// Three levels of sticks below the test root with curve-shaped frequencies (drawn by weight), fixed
// seeds and a length that varies per node.
struct SThreadTree : STestTree
{
    explicit SThreadTree(const std::vector<float>& vChildren = {7.0f, 9.0f, 11.0f})
    {
        CGenerator* pParent = pRootGenerator;
        int nPreset = 5;
        for (float fChildren : vChildren)
        {
            CGenerator* pLevel = AddSticks(pParent);
            CSplineProperty* pFrequency = Curve(pLevel, "Generation:Frequency");
            pFrequency->SetValue(fChildren);
            pFrequency->GetProfileSpline().SetPreset(nPreset++);
            pFrequency->NotifyChanged();
            m_vLevels.push_back(pLevel);
            pParent = pLevel;
        }
        FixModelSeeds(model);
    }

    static CSplineProperty* Curve(CGenerator* pGenerator, const char* szName)
    {
        return static_cast<CSplineProperty*>(pGenerator->FindProperty(szName));
    }

    std::vector<CGenerator*> m_vLevels;
};

// A stick whose first child of a parent (seed id 0) takes a while to compute when its template says
// so: with more than one thread its siblings finish, and make their own children, before it does.
class CSlowFirstStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override
    {
        CSlowFirstStick* pNode = new CSlowFirstStick;
        pNode->m_nSlowMilliseconds = m_nSlowMilliseconds;
        return pNode;
    }
    void ComputeNode() override
    {
        if (m_uiSeedId == 0 && m_nSlowMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nSlowMilliseconds));
        CTestStickNode::ComputeNode();
    }
    int m_nSlowMilliseconds = 0;
};

// Three levels of sticks (7, 9 and 11 per parent unless given); the first stick of a parent takes the
// level's milliseconds (30 on the first level, none below unless given).
struct SSlowFirstTree : STestTree
{
    explicit SSlowFirstTree(const std::vector<float>& vChildren = {7.0f, 9.0f, 11.0f},
                            const std::vector<int>& vSlowMilliseconds = {30})
    {
        CGenerator* pParent = pRootGenerator;
        for (float fChildren : vChildren)
        {
            CSlowFirstStick* pTemplate = new CSlowFirstStick;
            pTemplate->m_nSlowMilliseconds =
                m_vLevels.size() < vSlowMilliseconds.size() ? vSlowMilliseconds[m_vLevels.size()] : 0;
            model.AddNodeTemplate(pTemplate);
            CGenerator* pLevel = new CGenerator(&model, pTemplate);
            model.AddGenerator(pLevel);
            model.CreateLink(pParent, pLevel);
            SThreadTree::Curve(pLevel, "Generation:Frequency")->SetValue(fChildren);
            m_vLevels.push_back(pLevel);
            pParent = pLevel;
        }
        FixModelSeeds(model);
    }

    std::vector<CGenerator*> m_vLevels;
};

void Append(std::ostringstream& rText, float f)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), " %a", static_cast<double>(f));
    rText << szText;
}

// Every node depth first from the root, in child-list order, with its values in hexadecimal floats.
void Describe(CNode* pNode, std::ostringstream& rText, int nDepth)
{
    rText << nDepth << ' ' << (pNode->GetGenerator() ? pNode->GetGenerator()->GetName() : "") << ' '
          << pNode->m_uiSeedId << ' ' << pNode->m_bRejected << ' ' << pNode->m_uiRandom << ' '
          << pNode->m_uiForceRandom << ' ' << pNode->m_iPlacementSeed << ' ' << pNode->m_bShown;
    for (int i = 0; i < 3; ++i)
        Append(rText, pNode->m_vecStart[i]);
    for (int i = 0; i < 9; ++i)
        Append(rText, pNode->m_matStartFrame[i]);
    Append(rText, pNode->m_fAbsoluteStartPercent);
    Append(rText, pNode->m_fRelativeStartPercent);
    Append(rText, pNode->m_fAngleStartPercent);
    Append(rText, pNode->GetSizeScalar());
    Append(rText, pNode->GetLength());
    rText << '\n';
    for (EyeDisplayObject* pChild : pNode->GetChildren())
        if (pChild && pChild->IsNode())
            Describe(static_cast<CNode*>(pChild), rText, nDepth + 1);
}

std::string DescribeTree(const STestTree& rTree)
{
    std::ostringstream cText;
    Describe(rTree.pRoot, cText, 0);
    return cText.str();
}

// The per-node values and the end of the program-wide random stream of the first (one-thread) run,
// which every later run must give again.
template <typename TValues> struct SOneThreadReference
{
    void Check(int nThreads, const TValues& rValues)
    {
        if (!m_bTaken)
        {
            m_values = rValues;
            m_uiStreamEnd = g_nNodeRandomIndex;
            m_bTaken = true;
            return;
        }
        EXPECT_EQ(rValues, m_values) << nThreads << " threads";
        EXPECT_EQ(g_nNodeRandomIndex, m_uiStreamEnd) << nThreads << " threads";
    }

    TValues m_values;
    SRandomStream m_uiStreamEnd = 0;
    bool m_bTaken = false;
};

class ComputeThreadCountTest : public ::testing::Test
{
  protected:
    void TearDown() override { omp_set_num_threads(m_nThreads); }
    const int m_nThreads = omp_get_max_threads();
};
} // namespace

// The trees: a few children per parent; and many on a single parent, which seeds them on a team of
// its own, and on the parents below, which hand shares of their seeding to the update's waiting
// workers (a share is sixteen children: each middle parent has two).
class EveryThreadCount : public ComputeThreadCountTest, public ::testing::WithParamInterface<std::vector<float>>
{
};

TEST_P(EveryThreadCount, GrowsTheSameNodesFromScratchAndAfterAChange)
{
    std::string strFresh[2];
    std::string strChanged[2];
    size_t nNodes = 0;
    for (int nThreads : {1, 2, 3, 4, 8})
    {
        omp_set_num_threads(nThreads);
        SThreadTree cTree(GetParam());
        cTree.Compute();
        const std::string strNow = DescribeTree(cTree);
        // A change of the last level's length recomputes that level only: every node of it computes
        // once more, and no node above it does.
        auto ComputeSteps = [&cTree]()
        {
            std::vector<int> vSteps;
            for (CGenerator* pLevel : cTree.m_vLevels)
            {
                vSteps.push_back(0);
                for (CNode* pNode : pLevel->GetNodes())
                    vSteps.back() += static_cast<CTestStickNode*>(pNode)->m_nComputeCount;
            }
            return vSteps;
        };
        const std::vector<int> vStepsBefore = ComputeSteps();
        CSplineProperty* pLength = SThreadTree::Curve(cTree.m_vLevels.back(), "Stick:Length");
        pLength->SetValue(pLength->m_fValue + 0.75f);
        cTree.Compute();
        const std::string strAfter = DescribeTree(cTree);
        const std::vector<int> vStepsAfter = ComputeSteps();
        for (size_t nLevel = 0; nLevel + 1 < vStepsAfter.size(); ++nLevel)
            EXPECT_EQ(vStepsAfter[nLevel], vStepsBefore[nLevel]) << nThreads << " threads, level " << nLevel;
        EXPECT_EQ(vStepsAfter.back() - vStepsBefore.back(),
                  static_cast<int>(cTree.m_vLevels.back()->GetNodes().size()))
            << nThreads << " threads";
        if (nThreads == 1)
        {
            strFresh[0] = strNow;
            strChanged[0] = strAfter;
            nNodes = cTree.m_vLevels.back()->GetNodes().size();
            continue;
        }
        EXPECT_EQ(cTree.m_vLevels.back()->GetNodes().size(), nNodes) << nThreads;
        EXPECT_EQ(strNow, strFresh[0]) << nThreads << " threads";
        EXPECT_EQ(strAfter, strChanged[0]) << nThreads << " threads";
    }
    // The model is big enough to share among threads, and the change reached the nodes.
    EXPECT_GT(nNodes, 200u);
    EXPECT_NE(strFresh[0], strChanged[0]);
}
INSTANTIATE_TEST_SUITE_P(ComputeThreadCountTest, EveryThreadCount,
                         ::testing::Values(std::vector<float>{7.0f, 9.0f, 11.0f},
                                           std::vector<float>{40.0f, 32.0f, 2.0f}));

// A tree whose levels update one node after the other makes each node's children at once, inside the
// shared section, with no changes kept for later; the parallel update, which keeps them and applies
// them after its loop, grows the same nodes at every thread count: from scratch, and after fewer
// children per parent on the middle level take nodes away and a longer first level moves the rest.
TEST_F(ComputeThreadCountTest, ParallelUpdateGrowsTheNodesOfAnUpdateOneNodeAfterTheOther)
{
    // The tree, then the node count of every level's list.
    auto Describe = [](const SThreadTree& rTree)
    {
        std::string strText = DescribeTree(rTree);
        for (CGenerator* pLevel : rTree.m_vLevels)
            strText += std::to_string(pLevel->GetNodes().size()) + ' ' +
                       std::to_string(pLevel->GetVisibleNodes().size()) + '\n';
        return strText;
    };
    auto Grow = [&Describe](bool bSerial, std::string& rstrFresh, std::string& rstrChanged)
    {
        SThreadTree cTree;
        for (CGenerator* pLevel : cTree.m_vLevels)
            static_cast<CTestStickNode*>(pLevel->GetTemplateNode())->m_bSerial = bSerial;
        cTree.Compute();
        rstrFresh = Describe(cTree);
        SThreadTree::Curve(cTree.m_vLevels[1], "Generation:Frequency")->SetValue(5.0f);
        CSplineProperty* pLength = SThreadTree::Curve(cTree.m_vLevels.front(), "Stick:Length");
        pLength->SetValue(pLength->m_fValue + 0.5f);
        cTree.Compute();
        rstrChanged = Describe(cTree);
    };
    omp_set_num_threads(8);
    std::string strSerialFresh;
    std::string strSerialChanged;
    Grow(true, strSerialFresh, strSerialChanged);
    EXPECT_NE(strSerialFresh, strSerialChanged);
    for (int nThreads : {1, 2, 4, 8})
    {
        omp_set_num_threads(nThreads);
        std::string strFresh;
        std::string strChanged;
        Grow(false, strFresh, strChanged);
        EXPECT_EQ(strFresh, strSerialFresh) << nThreads << " threads";
        EXPECT_EQ(strChanged, strSerialChanged) << nThreads << " threads";
    }
}

// Nodes made by the workers of a parallel update take their random tags from the shared stream in
// parent order once the update is over: at every thread count each level's node list holds the same
// nodes in the same order with the same tags (even when the first parent finishes last), and the levels
// together used the stream positions right after those taken before the compute, one per node, wave
// after wave.
TEST_F(ComputeThreadCountTest, NodeOrderAndRandomTagsDoNotDependOnTheThreadCount)
{
    // Per level, every node in list order: its parent's seed id, its own, its tag.
    using TNodeKey = std::tuple<uint32_t, uint32_t, int32_t>;
    // The second tree makes 4,410 nodes in its last wave, many per worker.
    struct STreeCase
    {
        std::vector<float> vChildren;
        size_t nNodes;
    };
    for (const STreeCase& rCase :
         {STreeCase{{7.0f, 9.0f, 11.0f}, 7u + 63u + 693u}, STreeCase{{7.0f, 9.0f, 70.0f}, 7u + 63u + 4410u}})
    {
        SOneThreadReference<std::vector<std::vector<TNodeKey>>> cOneThread;
        for (int nThreads : {1, 2, 4, 8})
        {
            omp_set_num_threads(nThreads);
            g_nNodeRandomIndex = 9600; // the stream wraps past 9999 during the compute
            SSlowFirstTree cTree(rCase.vChildren);
            SRandomStream uiExpected = g_nNodeRandomIndex;
            cTree.Compute();
            std::vector<std::vector<TNodeKey>> vTags;
            size_t nNodes = 0;
            for (size_t nLevel = 0; nLevel < cTree.m_vLevels.size(); ++nLevel)
            {
                CGenerator* pLevel = cTree.m_vLevels[nLevel];
                vTags.emplace_back();
                // The order of a serial update: the nodes of one parent after those of the parents
                // before it in the parent level's list, each parent's in seed order.
                const std::vector<CNode*>& vParents = nLevel == 0 ? cTree.pRootGenerator->GetNodes()
                                                                  : cTree.m_vLevels[nLevel - 1]->GetNodes();
                size_t nParentAt = 0;
                uint32_t uiLastSeed = 0;
                for (CNode* pNode : pLevel->GetNodes())
                {
                    const size_t nParentBefore = nParentAt;
                    while (nParentAt < vParents.size() && vParents[nParentAt] != pNode->GetParentNode())
                        ++nParentAt;
                    ASSERT_LT(nParentAt, vParents.size()) << nThreads << " threads: parents out of order";
                    if (nParentAt == nParentBefore && pNode != pLevel->GetNodes().front())
                    {
                        EXPECT_GT(pNode->m_uiSeedId, uiLastSeed) << nThreads << " threads";
                    }
                    uiLastSeed = pNode->m_uiSeedId;
                    vTags.back().emplace_back(pNode->GetParentNode()->m_uiSeedId, pNode->m_uiSeedId,
                                              pNode->m_nRandomTag);
                    ASSERT_EQ(pNode->m_nRandomTag, static_cast<int32_t>(NextRandom(uiExpected) * 1024.0f))
                        << nThreads << " threads, node " << nNodes;
                    ++nNodes;
                }
            }
            EXPECT_EQ(g_nNodeRandomIndex, uiExpected) << nThreads << " threads";
            EXPECT_EQ(nNodes, rCase.nNodes);
            EXPECT_LT(uiExpected, 9600u); // wrapped
            cOneThread.Check(nThreads, vTags);
        }
    }
}

TEST_F(ComputeThreadCountTest, ChildrenOfTwoGeneratorsUnderOneParentKeepListsAndTagsAtEveryThreadCount)
{
    // Root -> 7 -> 9, and under each of the 63 nodes two sibling generators of 40 each: the last wave
    // makes 5,040 nodes, every parent's children going to two lists.
    struct STwoChildTree : SSlowFirstTree
    {
        STwoChildTree() : SSlowFirstTree({7.0f, 9.0f}, {0})
        {
            CGenerator* pParent = m_vLevels.back();
            for (int i = 0; i < 2; ++i)
            {
                CSlowFirstStick* pTemplate = new CSlowFirstStick;
                model.AddNodeTemplate(pTemplate);
                CGenerator* pLevel = new CGenerator(&model, pTemplate);
                model.AddGenerator(pLevel);
                model.CreateLink(pParent, pLevel);
                SThreadTree::Curve(pLevel, "Generation:Frequency")->SetValue(40.0f);
                m_vSiblings.push_back(pLevel);
            }
            FixModelSeeds(model);
        }
        std::vector<CGenerator*> m_vSiblings;
    };
    // Per sibling generator, every node in list order: its parent's seed id, its own, its tag.
    using TNodeKey = std::tuple<uint32_t, uint32_t, int32_t>;
    SOneThreadReference<std::vector<std::vector<TNodeKey>>> cOneThread;
    for (int nThreads : {1, 2, 8})
    {
        omp_set_num_threads(nThreads);
        g_nNodeRandomIndex = 9000; // the stream wraps during the last wave
        STwoChildTree cTree;
        cTree.Compute();
        std::vector<std::vector<TNodeKey>> vLists;
        for (CGenerator* pSibling : cTree.m_vSiblings)
        {
            vLists.emplace_back();
            // In the order of a serial update: parent after parent as they stand in their list.
            const std::vector<CNode*>& vParents = cTree.m_vLevels.back()->GetNodes();
            size_t nParentAt = 0;
            for (CNode* pNode : pSibling->GetNodes())
            {
                while (nParentAt < vParents.size() && vParents[nParentAt] != pNode->GetParentNode())
                    ++nParentAt;
                ASSERT_LT(nParentAt, vParents.size()) << nThreads << " threads: parents out of order";
                vLists.back().emplace_back(pNode->GetParentNode()->m_uiSeedId, pNode->m_uiSeedId,
                                           pNode->m_nRandomTag);
            }
            ASSERT_EQ(vLists.back().size(), 63u * 40u) << nThreads << " threads";
            ASSERT_EQ(pSibling->GetVisibleNodes().size(), pSibling->GetNodes().size());
        }
        cOneThread.Check(nThreads, vLists);
    }
}

// With background computing, a compute after the first runs in time slices on every thread: a new
// generation seed on the first level makes every node below the root anew there (the first of them
// finishing last). The slices are the short ones of a navigating view, and the first stick of every
// second-level parent is slow too, longer than a slice even when all of them run at once, so that
// slices end in the middle of a level's pass. At every thread
// count the tree, each level's node order and the nodes' random tags come out as those of the same
// compute made in one go.
TEST_F(ComputeThreadCountTest, TimeSlicedComputeGrowsTheSameNodesAtEveryThreadCount)
{
    using TNodeKey = std::tuple<uint32_t, uint32_t, int32_t>;
    struct SGrown
    {
        std::string m_strTree;
        std::vector<std::vector<TNodeKey>> m_vKeys;
        // The slices of the second compute, and whether one of them ended within a level's pass.
        int m_nSlices = 1;
        bool m_bStoppedWithinPass = false;
    };
    // Computes the tree, changes the first level's seed and computes again: in time slices, or in one go
    // without background computing.
    auto Grow = [](bool bSliced, SGrown& rGrown)
    {
        TreeModelTest::CScopedComputeApp cApp;
        cApp.m_bBackgroundComputing = bSliced;
        SSlowFirstTree cTree({7.0f, 9.0f, 11.0f}, {30, 25});
        ASSERT_TRUE(cTree.model.ComputeModel());
        EyeProperty* pSeed = cTree.m_vLevels.front()->FindProperty("Random Seeds:Generation");
        ASSERT_NE(pSeed, nullptr);
        pSeed->SetInt(pSeed->GetInt() + 17);
        g_nNodeRandomIndex = 0;
        // The model already works in time slices (as after a long compute).
        cTree.model.m_eComputeStyle = bSliced ? 1 : 0;
        cApp.m_abNavigating[0] = true;
        ASSERT_TRUE(cTree.model.ComputeModel());
        // Each slice makes progress; on a loaded machine a slice may cover only one group of nodes.
        for (; cTree.model.m_bDeferredCompute && rGrown.m_nSlices < 10000; ++rGrown.m_nSlices)
        {
            for (CGenerator* pLevel : cTree.m_vLevels)
            {
                const bool bUnfinished = pLevel->m_bProgressiveStarted && !pLevel->m_bProgressiveDone;
                if (bUnfinished && pLevel->m_nResumeIndex > 0)
                    rGrown.m_bStoppedWithinPass = true;
            }
            bool bChanged = false;
            cTree.model.ComputeProgressive(bChanged);
        }
        ASSERT_FALSE(cTree.model.m_bDeferredCompute);
        rGrown.m_strTree = DescribeTree(cTree);
        for (CGenerator* pLevel : cTree.m_vLevels)
        {
            rGrown.m_vKeys.emplace_back();
            for (CNode* pNode : pLevel->GetNodes())
                rGrown.m_vKeys.back().emplace_back(pNode->GetParentNode()->m_uiSeedId, pNode->m_uiSeedId,
                                                   pNode->m_nRandomTag);
        }
    };

    omp_set_num_threads(1);
    SGrown sInOneGo;
    Grow(false, sInOneGo);
    ASSERT_EQ(sInOneGo.m_nSlices, 1);
    ASSERT_EQ(sInOneGo.m_vKeys.size(), 3u);
    EXPECT_GT(sInOneGo.m_vKeys.back().size(), 200u);
    for (int nThreads : {1, 2, 4, 8})
    {
        omp_set_num_threads(nThreads);
        SGrown sSliced;
        Grow(true, sSliced);
        EXPECT_GT(sSliced.m_nSlices, 2) << nThreads << " threads";
        EXPECT_TRUE(sSliced.m_bStoppedWithinPass) << nThreads << " threads";
        EXPECT_EQ(sSliced.m_strTree, sInOneGo.m_strTree) << nThreads << " threads";
        EXPECT_EQ(sSliced.m_vKeys, sInOneGo.m_vKeys) << nThreads << " threads";
    }
}
