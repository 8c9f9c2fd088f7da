#include "support/NodeTestKinds.h"

#include "eye/RandomTable.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Link.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{
// A text of the node tree below a node: generator, seed id, flags and start of every node, depth first.
void Describe(const CNode* pNode, std::ostringstream& rText, int nDepth)
{
    for (const CTestNode* pChild : ChildNodes(pNode))
    {
        rText << nDepth << ' ' << pChild->GetGenerator()->GetName() << ' ' << pChild->m_uiSeedId << ' '
              << pChild->m_bValidPosition << pChild->m_bRejected << ' ' << pChild->m_vecStart.x << ','
              << pChild->m_vecStart.y << ',' << pChild->m_vecStart.z << ' ' << pChild->m_fAngleStartPercent
              << ' ' << pChild->m_uiRandom << ' ' << pChild->m_uiForceRandom << '\n';
        Describe(pChild, rText, nDepth + 1);
    }
}

std::string DescribeTree(const CNode* pRoot)
{
    std::ostringstream cText;
    Describe(pRoot, cText, 0);
    return cText.str();
}

void CollectTags(const CNode* pNode, std::vector<int32_t>& vTags)
{
    vTags.push_back(pNode->m_nRandomTag);
    for (const CTestNode* pChild : ChildNodes(pNode))
        CollectTags(pChild, vTags);
}

int TrunkCount(const CNode&)
{
    return 3;
}

// The root places three trunks without children of their own, and a pass on nThreads computes them.
void PlaceThreeTrunks(STestGraph& g, int nThreads)
{
    g.m_pRootConfig->m_fnChildCount = TrunkCount;
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 0; };
    g.m_pRootNode->Invalidate();
    g.RunPass(nThreads);
}

// New generators seed themselves from the clock: fix the seeds so that graphs built apart share them.
void FixSeeds(STestGraph& g)
{
    for (CGenerator* pGenerator : {g.m_pRoot, g.m_pTrunk, g.m_pBranch})
        for (size_t i = 0; i < pGenerator->GetPropertyCount(); ++i)
        {
            EyeProperty* pProperty = pGenerator->GetProperty(i);
            if (pProperty->GetName().rfind("Random Seeds:", 0) == 0 &&
                pProperty->GetType() == EyeProperty::eInteger)
                pProperty->SetInt(static_cast<int32_t>(1000 + i));
        }
}
} // namespace

TEST(NodeComputeTest, APassCreatesChildrenRootDownAndPlacesThem)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = TrunkCount;
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(4);

    const std::vector<CTestNode*> vTrunks = ChildNodes(g.m_pRootNode);
    ASSERT_EQ(vTrunks.size(), 3u);
    EXPECT_EQ(g.m_pTrunk->GetNodeCount(), 3u);
    EXPECT_EQ(g.m_pBranch->GetNodeCount(), 6u);
    for (size_t i = 0; i < vTrunks.size(); ++i)
    {
        const CTestNode* pTrunk = vTrunks[i];
        EXPECT_EQ(pTrunk->m_uiSeedId, i);
        EXPECT_EQ(pTrunk->GetGenerator(), g.m_pTrunk);
        EXPECT_EQ(pTrunk->GetParent(), g.m_pRootNode);
        EXPECT_TRUE(pTrunk->m_bValidPosition);
        EXPECT_EQ(pTrunk->m_nComputeCount, 1);
        EXPECT_EQ(pTrunk->m_nGeometryCount, 1);
        EXPECT_EQ(pTrunk->m_nComputeMarker, 0);
        EXPECT_TRUE(pTrunk->m_bVisited);
        EXPECT_FALSE(pTrunk->m_bNeedsCompute || pTrunk->m_bNeedsGeometry || pTrunk->m_bNeedsChildren);
        // Placed at (i + 1) / 4 of the root's length along z.
        EXPECT_NEAR(pTrunk->m_vecStart.z, 10.0f * static_cast<float>(i + 1) / 4.0f, 1e-5f);
        EXPECT_FLOAT_EQ(pTrunk->m_fAbsoluteStartPercent, static_cast<float>(i + 1) / 4.0f);
        EXPECT_FLOAT_EQ(pTrunk->m_fAngleStartPercent, 0.25f * static_cast<float>(i));
        const std::vector<CTestNode*> vBranches = ChildNodes(pTrunk);
        ASSERT_EQ(vBranches.size(), 2u);
        for (size_t j = 0; j < vBranches.size(); ++j)
        {
            EXPECT_EQ(vBranches[j]->m_uiSeedId, j);
            EXPECT_TRUE(vBranches[j]->m_bValidPosition);
            EXPECT_EQ(vBranches[j]->m_nComputeCount, 1);
            // Without child generators the branch keeps asking for children.
            EXPECT_TRUE(vBranches[j]->m_bNeedsChildren);
        }
    }

    // A second pass with nothing invalidated computes nothing again.
    g.RunPass(4);
    for (const CTestNode* pTrunk : ChildNodes(g.m_pRootNode))
        EXPECT_EQ(pTrunk->m_nComputeCount, 1);
}

TEST(NodeComputeTest, ChildrenAreReusedInOrderAndLeftoversDeleted)
{
    STestGraph g;
    int nBranches = 5;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [&](const CNode&) { return nBranches; };
    g.m_pRootNode->Invalidate();
    g.RunPass(3);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    const std::vector<CTestNode*> vFirst = ChildNodes(pTrunk);
    ASSERT_EQ(vFirst.size(), 5u);

    nBranches = 3;
    pTrunk->InvalidatePlacement();
    g.RunPass(3);
    const std::vector<CTestNode*> vSecond = ChildNodes(pTrunk);
    ASSERT_EQ(vSecond.size(), 3u);
    for (size_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(vSecond[j], vFirst[j]) << "child " << j << " is reused";
        EXPECT_EQ(vSecond[j]->m_uiSeedId, j);
        // Re-placed children are invalidated and computed again.
        EXPECT_EQ(vSecond[j]->m_nComputeCount, 2);
    }
    EXPECT_EQ(g.m_pBranch->GetNodeCount(), 3u);
    const std::vector<CNode*>& vBranchNodes = g.m_pBranch->GetNodes();
    EXPECT_TRUE(std::equal(vBranchNodes.begin(), vBranchNodes.end(), vSecond.begin()));

    nBranches = 6;
    pTrunk->InvalidatePlacement();
    g.RunPass(3);
    const std::vector<CTestNode*> vThird = ChildNodes(pTrunk);
    ASSERT_EQ(vThird.size(), 6u);
    for (size_t j = 0; j < 3; ++j)
        EXPECT_EQ(vThird[j], vFirst[j]);
    for (size_t j = 0; j < 6; ++j)
    {
        EXPECT_EQ(vThird[j]->m_uiSeedId, j);
        EXPECT_NEAR(vThird[j]->m_vecStart.z, 5.0f + 10.0f * static_cast<float>(j + 1) / 7.0f, 1e-4f);
    }
    EXPECT_EQ(g.m_pBranch->GetNodeCount(), 6u);
}

TEST(NodeComputeTest, AHandDrawnGeneratorKeepsItsLeftoverChildrenInvalidated)
{
    STestGraph g;
    int nBranches = 5;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [&](const CNode&) { return nBranches; };
    g.m_pRootNode->Invalidate();
    g.RunPass(2);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    ASSERT_EQ(ChildNodes(pTrunk).size(), 5u);

    // A hand-drawn generator places nothing by itself; its existing nodes stay and are invalidated.
    g.m_pBranch->m_bHandDrawn = true;
    nBranches = 3;
    pTrunk->InvalidatePlacement();
    pTrunk->GenerateChildren();
    const std::vector<CTestNode*> vChildren = ChildNodes(pTrunk);
    ASSERT_EQ(vChildren.size(), 5u);
    for (const CTestNode* pChild : vChildren)
        EXPECT_TRUE(pChild->m_bNeedsCompute);
    EXPECT_EQ(g.m_pBranch->GetNodeCount(), 5u);
}

TEST(NodeComputeTest, ANewGeneratorsFirstChildrenGoToTheFrontOfTheList)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(2);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    const std::vector<CTestNode*> vBranches = ChildNodes(pTrunk);

    auto pLeafConfig = std::make_shared<STestKindConfig>();
    pLeafConfig->m_strTypeName = "Leaf";
    CGenerator* pLeaf = g.AddGenerator(pLeafConfig);
    g.m_pModel->CreateLink(g.m_pTrunk, pLeaf);
    pTrunk->InvalidatePlacement();
    g.RunPass(2);

    const std::vector<CTestNode*> vChildren = ChildNodes(pTrunk);
    ASSERT_EQ(vChildren.size(), 4u);
    EXPECT_EQ(vChildren[0]->GetGenerator(), pLeaf);
    EXPECT_EQ(vChildren[1]->GetGenerator(), pLeaf);
    EXPECT_EQ(vChildren[0]->m_uiSeedId, 0u);
    EXPECT_EQ(vChildren[1]->m_uiSeedId, 1u);
    EXPECT_EQ(vChildren[2], vBranches[0]);
    EXPECT_EQ(vChildren[3], vBranches[1]);
}

TEST(NodeComputeTest, WithoutLinksEveryChildIsDeleted)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(2);
    ASSERT_EQ(g.m_pBranch->GetNodeCount(), 4u);

    // Drop the link trunk -> branch.
    std::vector<CLink*>& vLinks = g.m_pModel->m_vLinks;
    auto it = std::find_if(vLinks.begin(), vLinks.end(),
                           [&](CLink* pLink) { return pLink->GetParent() == g.m_pTrunk; });
    ASSERT_NE(it, vLinks.end());
    CLink* pLink = *it;
    vLinks.erase(it);
    for (CTestNode* pTrunk : ChildNodes(g.m_pRootNode))
    {
        pTrunk->InvalidatePlacement();
        pTrunk->GenerateChildren();
        EXPECT_TRUE(ChildNodes(pTrunk).empty());
        EXPECT_TRUE(pTrunk->m_bNeedsChildren);
    }
    EXPECT_EQ(g.m_pBranch->GetNodeCount(), 0u);
    vLinks.push_back(pLink);
}

TEST(NodeComputeTest, ResultsAreTheSameOnOneThreadAndOnMany)
{
    auto Build = [](STestGraph& g)
    {
        g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 9; };
        g.m_pTrunkConfig->m_fnChildCount = [](const CNode& rNode)
        { return 3 + static_cast<int>(rNode.m_uiSeedId % 4); };
        FixSeeds(g);
        g.m_pRootNode->Invalidate();
    };
    const int nMany = std::max(4, omp_get_num_procs());

    g_nNodeRandomIndex = 500;
    STestGraph a;
    Build(a);
    a.RunPass(1);
    g_nNodeRandomIndex = 500;
    STestGraph b;
    Build(b);
    b.RunPass(nMany);

    const std::string strA = DescribeTree(a.m_pRootNode);
    EXPECT_EQ(strA, DescribeTree(b.m_pRootNode));
    EXPECT_EQ(a.m_pBranch->GetNodeCount(), b.m_pBranch->GetNodeCount());
    // Seed ids 0 to 8 ask for 3, 4, 5, 6, 3, 4, 5, 6, 3 branches.
    EXPECT_EQ(a.m_pBranch->GetNodeCount(), 39u);

    // Creation order across threads may differ, but the same positions of the shared stream are used.
    std::vector<int32_t> vTagsA, vTagsB;
    CollectTags(a.m_pRootNode, vTagsA);
    CollectTags(b.m_pRootNode, vTagsB);
    std::sort(vTagsA.begin(), vTagsA.end());
    std::sort(vTagsB.begin(), vTagsB.end());
    EXPECT_EQ(vTagsA, vTagsB);
}

TEST(NodeComputeTest, TheLaterLinksExtensionWinsATieAndTheLoserIsStillCreatedRejected)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pBranchConfig->m_bExtensionPlacements = true;
    auto pSecondConfig = std::make_shared<STestKindConfig>();
    pSecondConfig->m_strTypeName = "Second";
    pSecondConfig->m_bExtensionPlacements = true;
    CGenerator* pSecond = g.AddGenerator(pSecondConfig);
    g.m_pModel->CreateLink(g.m_pTrunk, pSecond);
    g.m_pRootNode->Invalidate();
    g.RunPass(2);

    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    CTestNode* pBranchChild = nullptr;
    CTestNode* pSecondChild = nullptr;
    for (CTestNode* pChild : ChildNodes(pTrunk))
        (pChild->GetGenerator() == g.m_pBranch ? pBranchChild : pSecondChild) = pChild;
    ASSERT_TRUE(pBranchChild && pSecondChild);
    EXPECT_TRUE(pBranchChild->m_bRejected);
    EXPECT_FALSE(pSecondChild->m_bRejected);
    EXPECT_TRUE(pBranchChild->m_bAtParentEnd);
    // The rejected child is not computed.
    EXPECT_EQ(pBranchChild->m_nComputeCount, 0);
    EXPECT_EQ(pSecondChild->m_nComputeCount, 1);

    // A strictly higher priority keeps its place.
    g.m_pBranchConfig->m_fPriority = 0.8f;
    pTrunk->InvalidatePlacement();
    g.RunPass(2);
    EXPECT_FALSE(pBranchChild->m_bRejected);
    EXPECT_TRUE(pSecondChild->m_bRejected);
}

TEST(NodeComputeTest, GenerationMessagesAreQueuedOnThreadsAndMergedAfterThePass)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 4; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 5; };
    g.m_pBranchConfig->m_nMessage = 23;
    g.m_pRootNode->Invalidate();
    g.RunPass(std::max(4, omp_get_num_procs()));

    const SThreadMessageLists& cMessages = g.m_pBranch->m_cMessages;
    ASSERT_EQ(cMessages.m_vMessages.size(), 1u);
    EXPECT_EQ(cMessages.m_vMessages[0].m_nMessage, 23);
    EXPECT_EQ(cMessages.m_vMessages[0].m_setReporters.size(), 20u);
    int32_t nReporters = 0;
    EXPECT_EQ(cMessages.GetTopMessage(nReporters), 23);
    EXPECT_EQ(nReporters, 20);
    // The reporter identity turns back into the node.
    for (SMessageReporterObject* pReporter : cMessages.m_vMessages[0].m_setReporters)
    {
        CNode* pNode = dynamic_cast<CNode*>(pReporter);
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(pNode->GetGenerator(), g.m_pBranch);
    }

    // Recomputed nodes clear their old messages first: without the message they lose it.
    g.m_pBranchConfig->m_nMessage = -1;
    std::vector<CTestNode*> vTrunks = ChildNodes(g.m_pRootNode);
    for (CTestNode* pChild : ChildNodes(vTrunks[0]))
        pChild->Invalidate();
    g.RunPass(3);
    ASSERT_EQ(cMessages.m_vMessages.size(), 1u);
    EXPECT_EQ(cMessages.m_vMessages[0].m_setReporters.size(), 15u);

    // Destroyed nodes leave the collected messages at the next collection.
    g.m_pBranchConfig->m_nMessage = 23;
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 1; };
    for (CTestNode* pTrunk : vTrunks)
        pTrunk->InvalidatePlacement();
    g.RunPass(3);
    ASSERT_EQ(cMessages.m_vMessages.size(), 1u);
    // The four remaining first children were recomputed and raised it again; the 16 others are gone.
    EXPECT_EQ(cMessages.m_vMessages[0].m_setReporters.size(), 4u);
    for (SMessageReporterObject* pReporter : cMessages.m_vMessages[0].m_setReporters)
        EXPECT_EQ(dynamic_cast<CNode*>(pReporter)->m_uiSeedId, 0u);
}

TEST(NodeComputeTest, PrepassAndOrdinaryPassesSkipEachOthersNodes)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    pTrunk->Invalidate();

    // An ordinary node in pass -1 returns at once without touching any flag.
    EXPECT_FALSE(pTrunk->Update(-1));
    EXPECT_TRUE(pTrunk->m_bNeedsCompute && pTrunk->m_bNeedsGeometry && pTrunk->m_bNeedsChildren);
    EXPECT_EQ(pTrunk->m_nComputeCount, 1);

    g.m_pTrunkConfig->m_bNeedsPrepass = true;
    pTrunk->m_bVisited = false;
    EXPECT_FALSE(pTrunk->Update(0));
    EXPECT_FALSE(pTrunk->m_bVisited);
    EXPECT_TRUE(pTrunk->m_bNeedsCompute);
    EXPECT_TRUE(pTrunk->Update(-1));
    EXPECT_EQ(pTrunk->m_nComputeCount, 2);
    // A pass below -1 handles every node.
    pTrunk->Invalidate();
    EXPECT_TRUE(pTrunk->Update(-2));
    EXPECT_EQ(pTrunk->m_nComputeCount, 3);
}

TEST(NodeComputeTest, HiddenAndRejectedNodesKeepOrDropTheirWork)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    std::vector<CTestNode*> vTrunks = ChildNodes(g.m_pRootNode);
    ASSERT_EQ(vTrunks.size(), 2u);

    // Hidden and rejected: the three needs flags are dropped.
    CTestNode* pRejected = vTrunks[0];
    pRejected->Invalidate();
    pRejected->SetRejected(true);
    pRejected->EyeNode::SetHidden(true);
    EXPECT_FALSE(pRejected->Update(0));
    EXPECT_FALSE(pRejected->m_bNeedsCompute || pRejected->m_bNeedsGeometry || pRejected->m_bNeedsChildren);

    // Hidden only: the work waits until the node is shown again.
    CTestNode* pHidden = vTrunks[1];
    pHidden->Invalidate();
    pHidden->EyeNode::SetHidden(true);
    EXPECT_FALSE(pHidden->Update(0));
    EXPECT_TRUE(pHidden->m_bNeedsCompute && pHidden->m_bNeedsGeometry && pHidden->m_bNeedsChildren);
    EXPECT_EQ(pHidden->m_nComputeCount, 1);
    pHidden->EyeNode::SetHidden(false);
    EXPECT_TRUE(pHidden->Update(0));
    EXPECT_EQ(pHidden->m_nComputeCount, 2);

    // A force-marked generator computes hidden and rejected nodes all the same.
    g.m_pTrunk->m_bForceMarked = true;
    pRejected->Invalidate();
    EXPECT_TRUE(pRejected->Update(0));
    EXPECT_EQ(pRejected->m_nComputeCount, 2);
    g.m_pTrunk->m_bForceMarked = false;
}

TEST(NodeComputeTest, ComputeIfDirtyRunsOnlyTheComputeStep)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    const int nGeometry = pTrunk->m_nGeometryCount;

    pTrunk->ComputeIfDirty(); // nothing to do
    EXPECT_EQ(pTrunk->m_nComputeCount, 1);

    pTrunk->m_bNeedsCompute = true;
    pTrunk->m_bHasSkin = true;
    pTrunk->ComputeIfDirty();
    EXPECT_EQ(pTrunk->m_nComputeCount, 2);
    EXPECT_EQ(pTrunk->m_nGeometryCount, nGeometry);
    EXPECT_FALSE(pTrunk->m_bNeedsCompute);
    EXPECT_FALSE(pTrunk->m_bHasSkin);
    EXPECT_TRUE(pTrunk->m_bNeedsGeometry);
    EXPECT_TRUE(pTrunk->m_bNeedsChildren);

    // The model's compute-all flag makes every node compute.
    g.m_pModel->m_bComputeAll = true;
    pTrunk->ComputeIfDirty();
    EXPECT_EQ(pTrunk->m_nComputeCount, 3);
    g.m_pModel->m_bComputeAll = false;
}

TEST(NodeComputeTest, GenerateChildrenWithoutATreeModelHalts)
{
    auto pConfig = std::make_shared<STestKindConfig>();
    CTestNode cNode(pConfig);
    cNode.m_bNeedsChildren = true;
    CCapturedOutput cOutput(false);
    cNode.GenerateChildren();
    EXPECT_NE(cOutput.Text().find("<error>Failed to find generation information.  Compute halted.\n"),
              std::string::npos);
    EXPECT_FALSE(cNode.m_bNeedsChildren);
}

TEST(NodeComputeTest, PristineNodesCarryNoEditsInTheirSubtree)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(2);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    const std::vector<CTestNode*> vBranches = ChildNodes(pTrunk);

    // The root generator is level 0, so the root node is never pristine.
    EXPECT_FALSE(g.m_pRootNode->UpdatePristine());
    EXPECT_TRUE(pTrunk->m_bPristine);
    EXPECT_TRUE(vBranches[0]->m_bPristine);

    vBranches[1]->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.5f);
    g.m_pRootNode->UpdatePristine();
    EXPECT_FALSE(vBranches[1]->m_bPristine);
    EXPECT_TRUE(vBranches[0]->m_bPristine);
    EXPECT_FALSE(pTrunk->m_bPristine);
}

TEST(NodeComputeTest, FindAncestorByDepthFractionClimbsByKind)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 1; };
    auto pLeafConfig = std::make_shared<STestKindConfig>();
    pLeafConfig->m_strTypeName = "Leaf";
    g.m_pBranchConfig->m_fnChildCount = [](const CNode&) { return 1; };
    CGenerator* pLeaf = g.AddGenerator(pLeafConfig);
    g.m_pModel->CreateLink(g.m_pBranch, pLeaf);
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    CTestNode* pBranch = ChildNodes(pTrunk).at(0);
    CTestNode* pLeafNode = ChildNodes(pBranch).at(0);

    EyeVec3 vPoint;
    EXPECT_FALSE(pLeafNode->FindAncestorByDepthFraction(4, vPoint, 0.5f, 1.0f));

    // Three levels deep: kind 1 climbs trunc(0.8 + 0.5) = 1 level, from the branch to the trunk; with
    // scale 0 the point is the trunk's start.
    ASSERT_TRUE(pLeafNode->FindAncestorByDepthFraction(1, vPoint, 0.5f, 0.0f));
    EXPECT_EQ(vPoint, pTrunk->m_vecStart);

    // Kind 5 aims along z above the level-1 ancestor (the trunk): its start + (0, 0, length x t x scale).
    ASSERT_TRUE(pLeafNode->FindAncestorByDepthFraction(5, vPoint, 0.5f, 2.0f));
    EXPECT_NEAR(vPoint.z, pTrunk->m_vecStart.z + 10.0f * 0.5f * 2.0f, 1e-4f);

    // With a scale, the point lies on the climbed node's parent: kind 3 from the leaf climbs
    // trunc(0.15 + 0.5) = 0 levels, A = the branch; its parent, the trunk, is asked at c + (t - c) x s.
    ASSERT_TRUE(pLeafNode->FindAncestorByDepthFraction(3, vPoint, 1.0f, 1.0f));
    EXPECT_NEAR(vPoint.z, pTrunk->m_vecStart.z + 10.0f, 1e-4f);

    // A node whose parent is no node answers its own start.
    ASSERT_TRUE(g.m_pRootNode->FindAncestorByDepthFraction(1, vPoint, 0.5f, 1.0f));
    EXPECT_EQ(vPoint, g.m_pRootNode->m_vecStart);
}

TEST(NodeComputeTest, TheModelsComputePassGrowsTheSameTreeAsTheNodeWalk)
{
    auto Build = [](STestGraph& g)
    {
        g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 6; };
        g.m_pTrunkConfig->m_fnChildCount = [](const CNode& rNode)
        { return 2 + static_cast<int>(rNode.m_uiSeedId % 3); };
        FixSeeds(g);
        g.m_pRootNode->Invalidate();
    };
    STestGraph a;
    Build(a);
    a.RunPass(1);
    STestGraph b;
    Build(b);
    bool bChanged = false;
    b.m_pModel->ComputeGenerators(bChanged);
    EXPECT_TRUE(bChanged);
    EXPECT_EQ(DescribeTree(a.m_pRootNode), DescribeTree(b.m_pRootNode));
    EXPECT_EQ(b.m_pBranch->GetNodeCount(), 2u + 3u + 4u + 2u + 3u + 4u);
    for (CNode* pNode : b.m_pBranch->GetNodes())
        EXPECT_EQ(static_cast<CTestNode*>(pNode)->m_nComputeCount, 1);
}

// A pre-pass node's compute (ComputeIfDirty) and the update that follows (Update(-1)): what the
// compute reported stays after the update, and a later update that rebuilds the geometry clears it.
TEST(NodeComputeTest, PrepassComputeMessagesSurviveTheUpdateThatFollows)
{
    STrunkGraph g;
    g.m_pTrunkConfig->m_bNeedsPrepass = true;
    g.m_pTrunkConfig->m_nMessage = 7;
    CTestNode* pTrunk = g.m_pTrunkNode;
    auto HasMessage = [&](int32_t nMessage)
    {
        g.m_pTrunk->m_cMessages.Collect();
        for (const SMessageSet& rSet : g.m_pTrunk->m_cMessages.m_vMessages)
            if (rSet.m_nMessage == nMessage && rSet.m_setReporters.count(pTrunk) != 0)
                return true;
        return false;
    };
    pTrunk->Invalidate();
    pTrunk->ComputeIfDirty();
    EXPECT_TRUE(pTrunk->Update(-1));
    EXPECT_TRUE(HasMessage(7));
    // A geometry rebuild on its own starts the node's messages afresh.
    g.m_pTrunkConfig->m_nMessage = -1;
    pTrunk->InvalidateGeometry();
    EXPECT_TRUE(pTrunk->Update(-1));
    EXPECT_FALSE(HasMessage(7));
}

// The generator's pre-pass computes its pre-pass nodes once, leaves those whose ancestor the walk will
// compute again (they are placed anew there), and the walk's share computes exactly the nodes left.
TEST(NodeComputeTest, PrepassNodesComputeOnceBeforeOrInTheWalk)
{
    STestGraph g;
    PlaceThreeTrunks(g, 2);
    g.m_pTrunkConfig->m_bNeedsPrepass = true;
    g.m_pTrunkConfig->m_bAsksNodesForPrepass = true;
    const std::vector<CTestNode*> vTrunks = ChildNodes(g.m_pRootNode);
    ASSERT_EQ(vTrunks.size(), 3u);
    ASSERT_TRUE(g.m_pTrunk->IsPrepassGenerator());

    // Nothing to do: neither step computes.
    g.m_pTrunk->UpdatePrepassNodes();
    EXPECT_FALSE(g.m_pTrunk->UpdatePendingPrepassNodes());
    for (const CTestNode* pTrunk : vTrunks)
        EXPECT_EQ(pTrunk->m_nComputeCount, 1);

    // Invalidated trunks under a settled root compute in the pre-pass, once.
    for (CTestNode* pTrunk : vTrunks)
        pTrunk->Invalidate();
    g.m_pTrunk->UpdatePrepassNodes();
    EXPECT_FALSE(g.m_pTrunk->UpdatePendingPrepassNodes());
    for (const CTestNode* pTrunk : vTrunks)
    {
        EXPECT_EQ(pTrunk->m_nComputeCount, 2);
        EXPECT_EQ(pTrunk->m_nGeometryCount, 2);
        EXPECT_FALSE(pTrunk->m_bNeedsCompute || pTrunk->m_bNeedsGeometry);
    }

    // With the root to compute in the walk the trunks wait; the root's new placements invalidate them
    // and the walk's share computes each once.
    g.m_pRootNode->Invalidate();
    for (CTestNode* pTrunk : vTrunks)
        pTrunk->Invalidate();
    g.m_pTrunk->UpdatePrepassNodes();
    for (const CTestNode* pTrunk : vTrunks)
        EXPECT_EQ(pTrunk->m_nComputeCount, 2);
    g.m_pRootNode->Update(0);
    for (const CTestNode* pTrunk : vTrunks)
        EXPECT_TRUE(pTrunk->m_bNeedsCompute);
    EXPECT_TRUE(g.m_pTrunk->UpdatePendingPrepassNodes());
    EXPECT_EQ(ChildNodes(g.m_pRootNode), vTrunks);
    for (const CTestNode* pTrunk : vTrunks)
    {
        EXPECT_EQ(pTrunk->m_nComputeCount, 3);
        EXPECT_EQ(pTrunk->m_nGeometryCount, 3);
    }
    EXPECT_FALSE(g.m_pTrunk->UpdatePendingPrepassNodes());

    // A kind that does not leave the pre-pass to its nodes has no walk share.
    g.m_pTrunkConfig->m_bAsksNodesForPrepass = false;
    for (CTestNode* pTrunk : vTrunks)
        pTrunk->Invalidate();
    EXPECT_FALSE(g.m_pTrunk->UpdatePendingPrepassNodes());
    for (const CTestNode* pTrunk : vTrunks)
        EXPECT_EQ(pTrunk->m_nComputeCount, 3);
}

// The pre-pass computes its nodes within their generator's budget, as the walk does; a generator that
// passes it there is stopped at once: no node of it takes the step of the nodes that compute before
// the walk, some of them having computed part-way. Each trunk's compute reserves 64 bytes.
TEST(NodeComputeTest, APrepassPastItsBudgetStopsItsGeneratorBeforeItsNextStep)
{
    struct SCase
    {
        size_t m_uiLimit;
        bool m_bStopped;
    };
    // Room for the first trunk's compute and not for the second's; room for all three.
    for (const SCase& rCase : {SCase{100, true}, SCase{SComputeBudget::c_uiGeneratorBytes, false}})
    {
        SCOPED_TRACE(rCase.m_uiLimit);
        STestGraph g;
        PlaceThreeTrunks(g, 1);
        ASSERT_EQ(g.m_pTrunk->GetNodeCount(), 3u);
        g.m_pTrunkConfig->m_bComputesBeforeWalk = true;
        g.m_pTrunkConfig->m_uiComputeBytes = 64;
        ASSERT_TRUE(g.m_pTrunk->IsPrepassGenerator());
        for (CTestNode* pTrunk : ChildNodes(g.m_pRootNode))
            pTrunk->Invalidate();
        SComputeBudget& rBudget = g.m_pTrunk->m_sComputeBudget;
        rBudget.Reset();
        rBudget.m_uiLimit = rCase.m_uiLimit;

        g.m_pModel->ComputePrepassGenerators();
        EXPECT_EQ(rBudget.WasExceeded(), rCase.m_bStopped);
        EXPECT_EQ(rBudget.m_bStopped, rCase.m_bStopped);
        const std::vector<CTestNode*> vTrunks = ChildNodes(g.m_pRootNode);
        EXPECT_EQ(g.m_pTrunk->GetNodeCount(), rCase.m_bStopped ? 0u : 3u);
        EXPECT_EQ(vTrunks.size(), rCase.m_bStopped ? 0u : 3u);
        EXPECT_EQ(g.m_pTrunkConfig->m_nPrepassSteps, rCase.m_bStopped ? 0 : 3);
        for (const CTestNode* pTrunk : vTrunks)
            EXPECT_EQ(pTrunk->m_nComputeCount, 2);
    }
}

// A budget passed in the pre-pass: the root (a start node, on which the whole tree hangs) is never
// stopped, and nodes that computed ahead of an update the budget then refused count as changed.
TEST(NodeComputeTest, APrepassPastItsBudgetKeepsTheRootAndReportsWhatComputed)
{
    {
        STestGraph g;
        g.m_pRootNode->Invalidate();
        g.RunPass(1);
        g.m_pRootConfig->m_bComputesBeforeWalk = true;
        g.m_pRootConfig->m_uiComputeBytes = 64;
        g.m_pRootNode->Invalidate();
        g.m_pRoot->m_sComputeBudget.Reset();
        g.m_pRoot->m_sComputeBudget.m_uiLimit = 10;
        g.m_pModel->ComputePrepassGenerators();
        EXPECT_TRUE(g.m_pRoot->m_sComputeBudget.WasExceeded());
        EXPECT_FALSE(g.m_pRoot->m_sComputeBudget.m_bStopped);
        EXPECT_EQ(g.m_pModel->m_pRootNode, g.m_pRootNode);
        EXPECT_EQ(g.m_pRoot->GetNodeCount(), 1u);
    }
    {
        STestGraph g;
        PlaceThreeTrunks(g, 1);
        g.m_pTrunkConfig->m_bNeedsPrepass = true;
        g.m_pTrunkConfig->m_bAsksNodesForPrepass = true;
        g.m_pTrunkConfig->m_uiComputeBytes = 64;
        for (CTestNode* pTrunk : ChildNodes(g.m_pRootNode))
            pTrunk->Invalidate();
        g.m_pTrunk->m_sComputeBudget.Reset();
        g.m_pTrunk->m_sComputeBudget.m_uiLimit = 100;
        EXPECT_TRUE(g.m_pTrunk->UpdatePendingPrepassNodes());
        EXPECT_TRUE(g.m_pTrunk->m_sComputeBudget.WasExceeded());
    }
}
