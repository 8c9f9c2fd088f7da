/*
 * Grows small trees of sticks with twigs on them and checks how a generator looks after its nodes:
 * the full list against the visible list, deletion through subtrees, hiding, invalidation,
 * selection by position and the start of an update pass. SGrown builds and computes the tree, so a
 * test begins with finished nodes. Most checks then follow one pattern: put the flags in a known
 * state by hand, make one call, and read which flags and lists changed. ClearWork resets the
 * per-node flags for that purpose. The last test changes the OpenMP thread count for later
 * parallel regions and has to put it back.
 */
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

namespace
{
// Root, a stick generator with n children and a twig generator with two children per stick.
struct SGrown : STestTree
{
    // The twig generator hangs below the stick generator, so the counts multiply: 4 sticks with a
    // frequency of 2 give 8 twigs. Both frequencies are set before the single Compute, which
    // therefore grows both levels with the final values.
    explicit SGrown(float fSticks = 4.0f)
    {
        pSticks = AddSticks(pRootGenerator, &pStickKind);
        pTwigs = AddSticks(pSticks, &pTwigKind);
        Frequency(pSticks)->SetValue(fSticks);
        Frequency(pTwigs)->SetValue(2.0f);
        Compute();
    }
    // The cast is unchecked: the property found under this name has to be a spline property, or
    // SetValue would act on the wrong type.
    static CSplineProperty* Frequency(CGenerator* g)
    {
        return static_cast<CSplineProperty*>(g->FindProperty("Generation:Frequency"));
    }

    CGenerator* pSticks = nullptr;
    CGenerator* pTwigs = nullptr;
    // AddSticks fills these in. They let a test change how a kind behaves after the tree has
    // grown, as the batched case in InvalidationHelpers does.
    CTestStickNode* pStickKind = nullptr;
    CTestStickNode* pTwigKind = nullptr;
};

// Clears the three kinds of pending work on the nodes, so that a flag found set later must come
// from the call under test. The generator's own flags, such as m_bBatchesDirty, are left alone.
void ClearWork(CGenerator* g)
{
    for (CNode* pNode : g->GetNodes())
    {
        pNode->m_bNeedsCompute = false;
        pNode->m_bNeedsGeometry = false;
        pNode->m_bNeedsChildren = false;
    }
}
} // namespace

TEST(GeneratorNodesTest, NodeListsStayConsistent)
{
    SGrown tree;
    ASSERT_EQ(tree.pSticks->GetNodeCount(), 4u);
    ASSERT_EQ(tree.pTwigs->GetNodeCount(), 8u);

    // A node that is in neither list changes nothing.
    CTestStickNode stranger;
    // Cleared first because growing the tree may have left it set; only then does a false
    // afterwards prove that the removal did nothing.
    tree.pSticks->m_bBatchesDirty = false;
    tree.pSticks->RemoveNode(&stranger);
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 4u);
    EXPECT_FALSE(tree.pSticks->m_bBatchesDirty);

    CNode* pFirst = tree.pSticks->GetNodes()[0];
    // Removal takes the node out of both lists but does not delete it: the same pointer is added
    // again below and ends up last, no longer at position 0.
    tree.pSticks->RemoveNode(pFirst);
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 3u);
    EXPECT_EQ(tree.pSticks->GetVisibleNodeCount(), 3u);
    EXPECT_TRUE(tree.pSticks->m_bBatchesDirty);
    tree.pSticks->AddNode(pFirst);
    EXPECT_EQ(tree.pSticks->GetNodes().back(), pFirst);

    // Hidden nodes leave the visible list when it is collected.
    tree.pSticks->GetNodes()[1]->SetHidden(true);
    // Hiding sets a flag on the node, and collecting rebuilds the visible list from it. With one
    // of four nodes hidden, 3 stay visible while the full list still holds 4.
    tree.pSticks->CollectVisibleNodes();
    EXPECT_EQ(tree.pSticks->GetVisibleNodeCount(), 3u);
    EXPECT_EQ(tree.pSticks->GetNodes().size(), 4u);
    for (CNode* pNode : tree.pSticks->GetVisibleNodes())
    {
        EXPECT_NE(pNode, tree.pSticks->GetNodes()[1]);
        EXPECT_TRUE(std::find(tree.pSticks->GetNodes().begin(), tree.pSticks->GetNodes().end(), pNode) !=
                    tree.pSticks->GetNodes().end());
    }

    // Writing starts at nIndex and the vector grows as needed. From index 1 in a vector of two,
    // four nodes fill positions 1 to 4, so both the index and the size end at 5.
    std::vector<CNode*> vAll(2, nullptr);
    size_t nIndex = 1;
    tree.pSticks->AppendNodes(nIndex, vAll);
    EXPECT_EQ(nIndex, 5u);
    EXPECT_EQ(vAll.size(), 5u);
    EXPECT_EQ(vAll[1], tree.pSticks->GetNodes()[0]);

    EyeBounds cBounds;
    tree.pSticks->UnionNodeBounds(cBounds);
    EXPECT_TRUE(cBounds.IsValid());
    EyeBounds cNone;
    // This generator has no nodes, so there is nothing to unite and the bounds stay invalid
    // instead of becoming a box at the origin.
    CGenerator empty(&tree.model, tree.pStickTemplate);
    empty.UnionNodeBounds(cNone);
    EXPECT_FALSE(cNone.IsValid());
}

TEST(GeneratorNodesTest, DeletingAllNodesTakesTheirSubtrees)
{
    SGrown tree;
    tree.pSticks->DeleteAllNodes();
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 0u);
    EXPECT_EQ(tree.pSticks->GetVisibleNodeCount(), 0u);
    EXPECT_EQ(tree.pTwigs->GetNodeCount(), 0u);
    EXPECT_EQ(tree.pRoot->GetChildCount(), 0);
    EXPECT_TRUE(tree.pSticks->m_bBatchesDirty);
    // The next pass grows them again.
    tree.pSticks->InvalidateChildPlacements();
    tree.Compute();
    EXPECT_EQ(tree.pSticks->GetNodeCount(), 4u);
    EXPECT_EQ(tree.pTwigs->GetNodeCount(), 8u);

    // Destroying the twigs must also detach them from the sticks they grew on. The sticks survive,
    // and the child counts below would show stale entries.
    tree.pTwigs->DestroyAllNodes();
    EXPECT_EQ(tree.pTwigs->GetNodeCount(), 0u);
    for (CNode* pStick : tree.pSticks->GetNodes())
        EXPECT_EQ(pStick->GetChildCount(), 0);

    // Releasing a link deletes the child generator's nodes and invalidates the parent's.
    SGrown other;
    // Without this, m_bNeedsCompute could already be set and the check after Release would prove
    // nothing.
    ClearWork(other.pSticks);
    std::vector<CLink*> vLinks;
    other.model.GetLinksInto(other.pTwigs, vLinks);
    ASSERT_EQ(vLinks.size(), 1u);
    // Both generators use the same test kind, so both halves of the link name are equal.
    EXPECT_EQ(vLinks[0]->GetName(), "TestStick->TestStick");
    vLinks[0]->Release();
    EXPECT_EQ(other.pTwigs->GetNodeCount(), 0u);
    for (CNode* pStick : other.pSticks->GetNodes())
        EXPECT_TRUE(pStick->m_bNeedsCompute);
}

TEST(GeneratorNodesTest, HidingAndShowing)
{
    SGrown tree;
    // The root level is an exception: its node stays visible, unlike the sticks below, which are
    // all hidden by the same call.
    tree.pRootGenerator->HideAllNodes();
    EXPECT_FALSE(tree.pRoot->IsHidden());
    tree.pSticks->m_bBatchesDirty = false;
    tree.pSticks->HideAllNodes();
    EXPECT_TRUE(tree.pSticks->m_bBatchesDirty);
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_TRUE(pNode->IsHidden());
    tree.pSticks->CollectVisibleNodes();
    EXPECT_EQ(tree.pSticks->GetVisibleNodeCount(), 0u);

    // Node 2 is now hidden in two ways, by the call above and by isolation. ShowAllNodes has to
    // undo both, which is why the loop asks IsHiddenOrIsolated.
    tree.pSticks->GetNodes()[2]->SetIsolateHidden(true);
    tree.pSticks->ShowAllNodes();
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_FALSE(pNode->IsHiddenOrIsolated());

    // Pretends that the geometry has been uploaded, to show that hiding the whole generator drops
    // that state on its nodes.
    for (CNode* pNode : tree.pSticks->GetNodes())
        pNode->m_bGeometryUploaded = true;
    tree.pSticks->m_bBatchesDirty = false;
    tree.pSticks->SetHidden(true);
    EXPECT_TRUE(tree.pSticks->IsHidden());
    EXPECT_TRUE(tree.pSticks->m_bBatchesDirty);
    for (CNode* pNode : tree.pSticks->GetNodes())
        EXPECT_FALSE(pNode->m_bGeometryUploaded);
    tree.pSticks->ToggleHidden();
    EXPECT_FALSE(tree.pSticks->IsHidden());

    // Two nodes are hidden by different means. For node 3 only the plain hidden state is checked
    // afterwards, not the isolation.
    tree.pSticks->GetNodes()[0]->SetHidden(true);
    tree.pSticks->GetNodes()[3]->SetIsolateHidden(true);
    tree.pSticks->RevealHiddenNodes();
    EXPECT_FALSE(tree.pSticks->GetNodes()[0]->IsHiddenOrIsolated());
    EXPECT_FALSE(tree.pSticks->GetNodes()[3]->IsHidden());
}

TEST(GeneratorNodesTest, InvalidationHelpers)
{
    SGrown tree;
    ClearWork(tree.pSticks);
    ClearWork(tree.pTwigs);
    // The message is collected first so that it really stands in m_vMessages; otherwise the empty
    // list expected after InvalidatePlacement would mean nothing.
    tree.pSticks->m_cMessages.Add(5, tree.pSticks->GetNodes()[0]);
    tree.pSticks->m_cMessages.Collect();
    ASSERT_EQ(tree.pSticks->m_cMessages.m_vMessages.size(), 1u);

    // The twig generator asks its parent's nodes to place it again.
    tree.pTwigs->InvalidateChildPlacements();
    // Placement is work for the parent node, so the sticks get m_bNeedsChildren. Their own shape
    // is unaffected, hence no m_bNeedsCompute.
    for (CNode* pStick : tree.pSticks->GetNodes())
    {
        EXPECT_TRUE(pStick->m_bNeedsChildren);
        EXPECT_FALSE(pStick->m_bNeedsCompute);
    }
    ClearWork(tree.pSticks);
    tree.pSticks->InvalidatePlacement();
    EXPECT_TRUE(tree.pSticks->m_cMessages.m_vMessages.empty());
    for (CNode* pStick : tree.pSticks->GetNodes())
        EXPECT_TRUE(pStick->m_bNeedsChildren);

    // A batched kind only marks its nodes as changed.
    tree.pStickKind->m_bBatched = true;
    ClearWork(tree.pSticks);
    tree.pSticks->m_bNodesChanged = false;
    tree.pSticks->InvalidatePlacement();
    EXPECT_TRUE(tree.pSticks->m_bNodesChanged);
    for (CNode* pStick : tree.pSticks->GetNodes())
        EXPECT_FALSE(pStick->m_bNeedsChildren);
    tree.pStickKind->m_bBatched = false;

    ClearWork(tree.pTwigs);
    tree.pTwigs->m_bBatchesDirty = false;
    tree.pTwigs->InvalidateAllNodes();
    EXPECT_TRUE(tree.pTwigs->m_bBatchesDirty);
    for (CNode* pTwig : tree.pTwigs->GetNodes())
        EXPECT_TRUE(pTwig->m_bNeedsCompute);

    // The root level keeps its edits.
    tree.pRoot->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(1.0f);
    tree.pRootGenerator->ClearNodeEditsOnLevel();
    EXPECT_TRUE(tree.pRoot->HasNodeEdits());
    // Below the root the edits really go: the count drops from 1 to 0, and the root node is left
    // with children to place again.
    tree.pSticks->GetNodes()[1]->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(1.0f);
    EXPECT_EQ(tree.pSticks->CountEditedNodes(), 1u);
    tree.pSticks->ClearNodeEditsOnLevel();
    EXPECT_EQ(tree.pSticks->CountEditedNodes(), 0u);
    EXPECT_TRUE(tree.pRoot->m_bNeedsChildren);
}

TEST(GeneratorNodesTest, SelectionHelpers)
{
    SGrown tree(5.0f);
    // A copy of the list, used only while there are five sticks. After the count shrinks the test
    // reads the generator's list afresh through vNow, since these pointers may no longer be valid.
    const std::vector<CNode*> vNodes = tree.pSticks->GetNodes();
    vNodes[1]->EnsureCommonEdit(CNode::eEditSink).SetOffsetFloat(0.5f);
    vNodes[3]->EnsureCommonEdit(CNode::eEditSink).SetOffsetFloat(0.5f);
    EXPECT_EQ(tree.pSticks->CountEditedNodes(), 2u);
    // A node marked as deleted does not count as edited even though its edit is still there, so 2
    // becomes 1 and returns once the mark is removed.
    vNodes[3]->m_bDeleted = true;
    EXPECT_EQ(tree.pSticks->CountEditedNodes(), 1u);
    vNodes[3]->m_bDeleted = false;

    // The positions of the selected nodes, in list order.
    vNodes[3]->ToggleSelected();
    vNodes[1]->ToggleSelected();
    tree.pSticks->m_vSelectedNodeIndices.clear();
    tree.pSticks->StoreSelectedNodeIndices();
    EXPECT_EQ(tree.pSticks->m_vSelectedNodeIndices, (std::vector<uint32_t>{1, 3}));

    // Stored positions wrap around a smaller node count.
    tree.pSticks->m_vSelectedNodeIndices = {1, 3, 7};
    SGrown::Frequency(tree.pSticks)->SetValue(3.0f);
    tree.Compute();
    ASSERT_EQ(tree.pSticks->GetNodeCount(), 3u);
    std::vector<CNode*> vOut;
    tree.pSticks->GetNodesByStoredIndices(vOut);
    const std::vector<CNode*>& vNow = tree.pSticks->GetNodes();
    EXPECT_EQ(vOut, (std::vector<CNode*>{vNow[1], vNow[0], vNow[1]}));
}

TEST(GeneratorNodesTest, PassFlags)
{
    SGrown tree;
    // Nothing to compute and clean batches: the quick path declares the pass done.
    tree.pSticks->m_bBatchesDirty = false;
    tree.pSticks->m_bPassRunning = false;
    tree.pSticks->m_bUpdateDone = false;
    // A leftover position from an interrupted pass; the quick path must reset it to 0.
    tree.pSticks->m_nResumeIndex = 3;
    EXPECT_FALSE(tree.pSticks->BeginPass(false));
    EXPECT_TRUE(tree.pSticks->m_bUpdateDone);
    EXPECT_TRUE(tree.pSticks->m_bProgressiveDone);
    EXPECT_EQ(tree.pSticks->m_nResumeIndex, 0);

    // Dirty batches: the children update, then the full begin.
    tree.pSticks->m_bBatchesDirty = true;
    tree.pSticks->m_bUpdateDone = false;
    tree.pSticks->GetNodes()[0]->m_bNeedsChildren = true;
    EXPECT_TRUE(tree.pSticks->BeginPass(false));
    // The waiting child update is done inside BeginPass itself, before it returns.
    EXPECT_FALSE(tree.pSticks->GetNodes()[0]->m_bNeedsChildren);
    EXPECT_TRUE(tree.pSticks->m_bPassRunning);
    EXPECT_TRUE(tree.pSticks->m_bPendingBatchClear);
    EXPECT_FALSE(tree.pSticks->m_bProgressiveStarted);
    EXPECT_FALSE(tree.pSticks->m_bUpdateDone);
    EXPECT_EQ(tree.pSticks->m_fProgress, 0.0f);

    // No visible node: always the full begin.
    CGenerator empty(&tree.model, tree.pStickTemplate);
    empty.m_bFullUpdate = false;
    // These are the clean flags that led to the quick path above. Here the missing visible nodes
    // force the full begin, which also marks the batches dirty.
    empty.m_bBatchesDirty = false;
    EXPECT_TRUE(empty.BeginPass(false));
    EXPECT_TRUE(empty.m_bBatchesDirty);

    // A node that needs work: the full begin.
    tree.pTwigs->m_bBatchesDirty = false;
    tree.pTwigs->GetNodes()[0]->m_bNeedsGeometry = true;
    EXPECT_TRUE(tree.pTwigs->BeginPass(false));

    tree.pSticks->m_bUpdateDone = true;
    tree.pSticks->m_bUpdateReported = false;
    // A finished update is handed out once: the second call returns false although nothing has run
    // in between.
    EXPECT_TRUE(tree.pSticks->TakeUpdateDone());
    EXPECT_FALSE(tree.pSticks->TakeUpdateDone());

    tree.pSticks->m_bFullUpdate = false;
    tree.pSticks->MarkFullUpdate();
    EXPECT_TRUE(tree.pSticks->m_bFullUpdate);
    tree.pSticks->m_bNodesChanged = true;
    tree.pSticks->ClearNodesChanged();
    EXPECT_FALSE(tree.pSticks->m_bNodesChanged);
    EXPECT_FALSE(tree.pSticks->ActiveModeDependsOnParentDetail());
    tree.pSticks->SetClickGroup(4);
    EXPECT_EQ(tree.pSticks->m_nClickGroup, 4);
}

// Hiding and showing a generator with more nodes than the parallel threshold: every node ends the
// same on one thread and on eight, the generator and the model are marked once, the shared parent is
// invalidated and the shown nodes get their seeds again.
TEST(GeneratorNodesTest, HidingAndShowingManyNodesIsTheSameOnOneAndOnEightThreads)
{
    struct SState
    {
        bool bHidden;
        bool bNeedsCompute;
        uint32_t uiSeed;
        bool operator==(const SState& o) const
        {
            return bHidden == o.bHidden && bNeedsCompute == o.bNeedsCompute && uiSeed == o.uiSeed;
        }
    };
    // Indexed by run (one thread, then eight) and by step (hide, then show).
    std::vector<SState> avStates[2][2];
    const int anThreads[2] = {1, 8};
    const int nBefore = omp_get_max_threads();
    for (int t = 0; t < 2; ++t)
    {
        SGrown tree;
        // New generators draw their seeds from the clock: both runs use the same ones.
        int32_t nSeed = 101;
        // Numbers the seed properties from 101 upwards, leaving out empty entries, and gives the
        // generation seed the next number. Both runs count alike, so differing results can only
        // come from the threads.
        for (const SSeedProperty& rSeed : tree.pSticks->GetSeedProperties())
            if (rSeed.m_pProperty != nullptr)
                rSeed.m_pProperty->SetInt(nSeed++);
        tree.pSticks->m_pGenerationSeedProperty->SetInt(nSeed);
        // The qualified name calls the base class version directly, without virtual dispatch. It
        // runs before the extra nodes are added.
        tree.pSticks->EyePropertyContainer::Update();
        for (int i = 0; i < 33000; ++i)
        {
            // The 33000 nodes made here exceed the 32768 checked below even without the grown
            // sticks. Each one is entered in the generator's list and among the root's children.
            CNode* pNode = tree.pSticks->CreateNode(1);
            pNode->SetGenerator(tree.pSticks);
            tree.pSticks->AddNode(pNode);
            tree.pRoot->AddChild(pNode, true);
        }
        ASSERT_GT(tree.pSticks->GetNodeCount(), 32768u);
        omp_set_num_threads(anThreads[t]);
        for (int nStep = 0; nStep < 2; ++nStep)
        {
            // Every value is set to the opposite of what the step should leave, and the seeds to 7
            // as a marker, so that an untouched node stands out.
            tree.pSticks->m_bBatchesDirty = false;
            tree.pSticks->m_bUpdateDone = true;
            tree.pRoot->m_bNeedsCompute = false;
            for (CNode* pNode : tree.pSticks->GetNodes())
            {
                pNode->m_bNeedsCompute = false;
                if (uint32_t* pSlot = pNode->GetSeedSlot(0))
                    *pSlot = 7u;
            }
            if (nStep == 0)
                tree.pSticks->HideAllNodes();
            else
            {
                tree.pSticks->GetNodes()[5]->SetIsolateHidden(true);
                tree.pSticks->ShowAllNodes();
            }
            EXPECT_TRUE(tree.pSticks->m_bBatchesDirty);
            EXPECT_FALSE(tree.pSticks->m_bUpdateDone);
            if (tree.pStickKind->ModifiesParentGeometry())
                EXPECT_TRUE(tree.pRoot->m_bNeedsCompute);
            for (CNode* pNode : tree.pSticks->GetNodes())
            {
                uint32_t* pSlot = pNode->GetSeedSlot(0);
                // A node without a seed slot records 0, which would fail the later check that
                // hiding leaves each seed at 7.
                avStates[t][nStep].push_back(
                    {pNode->IsHiddenOrIsolated(), pNode->m_bNeedsCompute, pSlot != nullptr ? *pSlot : 0u});
            }
        }
    }
    omp_set_num_threads(nBefore);
    for (int nStep = 0; nStep < 2; ++nStep)
    {
        ASSERT_EQ(avStates[0][nStep].size(), avStates[1][nStep].size());
        // Only the single-thread run is checked node by node; the comparison below carries the
        // result over to the run with eight threads.
        for (const SState& s : avStates[0][nStep])
        {
            EXPECT_EQ(s.bHidden, nStep == 0);
            EXPECT_TRUE(s.bNeedsCompute);
        }
        EXPECT_TRUE(avStates[0][nStep] == avStates[1][nStep]) << "step " << nStep;
    }
    // Hiding draws no seeds; showing draws every node's seeds again, the isolated one's too.
    EXPECT_TRUE(std::all_of(avStates[0][0].begin(), avStates[0][0].end(),
                            [](const SState& s) { return s.uiSeed == 7u; }));
    EXPECT_TRUE(std::none_of(avStates[0][1].begin(), avStates[0][1].end(),
                             [](const SState& s) { return s.uiSeed == 7u; }));
}
