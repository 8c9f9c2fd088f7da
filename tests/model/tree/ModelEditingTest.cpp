// Editing operations of the tree model: deleting objects (with the node-edit-loss confirmation and
// without leaving pointers to deleted objects behind), hand-drawn mode, clearing freehand edits and
// culling collision proxies.

#include "tests/model/tree/TreeModelQueryFixture.h"

#include <algorithm>

namespace
{
// Tree -> A -> B -> C and Tree -> D, one node per generator on its parent generator's node.
//
// Nodes are selected in node edit mode: in generator edit mode a node hands its selection to its
// generator.
class CModelEditingTest : public CTreeModelTest
{
  protected:
    // Generators are added parent first, since each call takes its parent. The links thus stand in
    // the order Tree-A, A-B, B-C, Tree-D, and a test below picks A-B by its index. The generator
    // order is rebuilt last, when all links exist.
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        m_pA = AddGenerator(m_cBranchKind, m_pTree, "A");
        m_pB = AddGenerator(m_cBranchKind, m_pA, "B");
        m_pC = AddGenerator(m_cBranchKind, m_pB, "C");
        m_pD = AddGenerator(m_cBranchKind, m_pTree, "D");
        m_pA1 = AddNode(m_pA, m_pRoot);
        m_pB1 = AddNode(m_pB, m_pA1);
        m_pC1 = AddNode(m_pC, m_pB1);
        m_pD1 = AddNode(m_pD, m_pRoot);
        m_pModel->RebuildGeneratorOrder();
    }

    // Compares addresses only and does not dereference pGenerator, so it can also be asked about a
    // generator that has been deleted.
    bool HasGenerator(const CGenerator* pGenerator) const
    {
        const auto& v = m_pModel->m_vGenerators;
        return std::find(v.begin(), v.end(), pGenerator) != v.end();
    }

    // The names of the generators left, in list order.
    std::string GeneratorNames() const
    {
        // The separator is put before each name except the first, so three names give "Tree A B"
        // without a blank at either end.
        std::string strNames;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            strNames += (strNames.empty() ? "" : " ") + pGenerator->GetName();
        return strNames;
    }

    // Number of links whose ends are both still generators of the model.
    size_t ValidLinks() const
    {
        // A link that still points to a removed generator is not counted. Comparing the result
        // with m_vLinks.size() therefore reveals links left behind by a deletion.
        size_t nValid = 0;
        for (CLink* pLink : m_pModel->m_vLinks)
        {
            if (HasGenerator(pLink->GetParent()) && HasGenerator(pLink->GetChild()))
                ++nValid;
        }
        return nValid;
    }

    // Gives a node one edit, so that deleting its generator loses it.
    static void EditNode(CNode* pNode) { pNode->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.25f); }

    // Each node is named after its generator with a 1 added. Once a test has removed an object
    // from the model, it uses the pointer only as a key, to look up undo records or removal
    // notices, and no longer dereferences it.
    CGenerator* m_pA = nullptr;
    CGenerator* m_pB = nullptr;
    CGenerator* m_pC = nullptr;
    CGenerator* m_pD = nullptr;
    CQueryTestNode* m_pA1 = nullptr;
    CQueryTestNode* m_pB1 = nullptr;
    CQueryTestNode* m_pC1 = nullptr;
    CQueryTestNode* m_pD1 = nullptr;
};

TEST_F(CModelEditingTest, DeletingAGeneratorTakesItsLinksAndNodes)
{
    // The Tree generator is named here so that GeneratorNames gives a predictable first word.
    m_pTree->SetName("Tree");
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pB}, true));
    EXPECT_EQ(GeneratorNames(), "Tree A C D");
    // Both links of B went; C's nodes went with B's node (they grew on it).
    EXPECT_EQ(m_pModel->m_vLinks.size(), 2u);
    // Of the four links, Tree-A and Tree-D remain. C stays as a generator although the link into
    // it is gone.
    EXPECT_EQ(ValidLinks(), 2u);
    EXPECT_EQ(m_pC->GetNodeCount(), 0u);
    EXPECT_EQ(m_pA1->GetChildCount(), 0);
    EXPECT_TRUE(m_pModel->m_bNeedsCompute);
    EXPECT_TRUE(m_pModel->m_bInvalidateRendering);
    // The compute order no longer holds B; C is cut off from the Tree generator.
    EXPECT_EQ(std::count(m_pModel->m_vComputeOrder.begin(), m_pModel->m_vComputeOrder.end(), m_pB), 0);
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pB), std::vector<std::string>({"object deletion"}));
    // The nodes that went are recorded once each, a parent before its children, so that undo gives
    // them back: B's node and C's node on it.
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pB1), std::vector<std::string>({"object deletion"}));
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pC1), std::vector<std::string>({"object deletion"}));
    // Index of the first undo record for p. An object without a record yields the size of the
    // list, so the order check below only means something because both nodes were found to have a
    // record above.
    auto Place = [&](const EyeBase* p)
    {
        return std::find_if(m_pApp->m_vUndo.begin(), m_pApp->m_vUndo.end(),
                            [p](const auto& r) { return r.m_pObject == p; }) -
               m_pApp->m_vUndo.begin();
    };
    EXPECT_LT(Place(m_pB1), Place(m_pC1));
    // One record for B, two for its links A-B and B-C, and two for the nodes B1 and C1.
    EXPECT_EQ(m_pApp->m_vUndo.size(), 5u);
}

// A collapsed generator stands for its whole subtree, so B and C go along with A. Without the
// flag, as in the test above, the generators below a deleted one stay.
TEST_F(CModelEditingTest, DeletingACollapsedGeneratorDeletesEverythingBelowItOnce)
{
    m_pTree->SetName("Tree");
    m_pA->m_bCollapsed = true;
    // A twice in the list, B listed as well: each goes once.
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pA, m_pB, m_pA}, true));
    EXPECT_EQ(GeneratorNames(), "Tree D");
    EXPECT_EQ(m_pModel->m_vLinks.size(), 1u);
    EXPECT_EQ(ValidLinks(), 1u);
    // Only D1 still grows on the root node; A1 went with A and took B1 and C1 with it.
    EXPECT_EQ(m_pRoot->GetChildCount(), 1);
    // One undo step per generator, one per link and one per node that went (A's, B's and C's).
    EXPECT_EQ(m_pApp->m_vUndo.size(), 9u);
}

// The second argument of DeleteObjects turns undo recording on or off. The generators that remain
// must be the same as with undo.
TEST_F(CModelEditingTest, DeletingWithoutUndoRecordsNothingAndLeavesNoDanglingLink)
{
    m_pTree->SetName("Tree");
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pB}, false));
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
    EXPECT_EQ(GeneratorNames(), "Tree A C D");
    EXPECT_EQ(m_pModel->m_vLinks.size(), ValidLinks());
}

// m_bWarn, m_bRestoringUndo and m_bConfirm are the conditions, the last being the answer given to
// the question. m_vAsked holds the number of lost node edits named in each question: {2} is one
// question about two nodes, and an empty list means that nobody was asked. m_bDeleted is the
// expected result of DeleteObjects.
struct SConfirmCase
{
    bool m_bWarn;
    bool m_bRestoringUndo;
    bool m_bConfirm;
    std::vector<int> m_vAsked;
    bool m_bDeleted;
};

TEST_F(CModelEditingTest, NodeEditLossIsConfirmedBeforeAnythingIsDeleted)
{
    const SConfirmCase aCases[] = {
        {true, false, false, {2}, false},
        {true, false, true, {2}, true},
        // With the warning preference off, or while an undo step is restored, nobody is asked.
        {false, false, false, {}, true},
        {true, true, false, {}, true},
    };
    for (const SConfirmCase& rCase : aCases)
    {
        SCOPED_TRACE(std::string(rCase.m_bWarn ? "warn " : "") +
                     (rCase.m_bRestoringUndo ? "restoring " : "") +
                     (rCase.m_bConfirm ? "confirm" : "refuse"));
        // Each case needs the full model, since an earlier one may have deleted the link and the
        // edited nodes. The fixture is torn down before it is set up again, and the surrounding
        // test run tears down the last one.
        TearDown();
        SetUp();
        EditNode(m_pB1);
        EditNode(m_pC1);
        m_pApp->m_bWarn = rCase.m_bWarn;
        m_pApp->m_bRestoringUndo = rCase.m_bRestoringUndo;
        m_pApp->m_bConfirm = rCase.m_bConfirm;
        // The link A -> B: its target B and, below it, C lose their edited nodes.
        CLink* pLink = m_pModel->m_vLinks[1];
        ASSERT_EQ(pLink->GetChild(), m_pB);
        EXPECT_EQ(m_pModel->DeleteObjects({pLink}, true), rCase.m_bDeleted);
        EXPECT_EQ(m_pApp->m_vConfirmCounts, rCase.m_vAsked);
        // Deleting a link removes that link alone, 4 - 1 = 3, and B stays a generator. It loses
        // its node, though, because B1 grew on a node of the parent that the link connected.
        EXPECT_EQ(m_pModel->m_vLinks.size(), rCase.m_bDeleted ? 3u : 4u);
        EXPECT_EQ(m_pB->GetNodeCount(), rCase.m_bDeleted ? 0u : 1u);
        // A refusal has to leave the model as it was, so the question must come before the first
        // undo record as well as before the first deletion.
        if (!rCase.m_bDeleted)
        {
            EXPECT_TRUE(m_pApp->m_vUndo.empty());
        }
    }
}

TEST_F(CModelEditingTest, EditLossesCountSelectedDescendantsOnlyAtTheFirstLevel)
{
    EditNode(m_pA1);
    EditNode(m_pB1);
    EditNode(m_pC1);
    // A1, B1 and C1 each carry an edit. Recursion from A counts 3, and without recursion only A1
    // counts. Selecting B lowers the recursive total by one to 2. With the warning preference off
    // the result is 0 whatever the edits are.
    const struct
    {
        bool m_bSelectB;
        bool m_bRecursive;
        bool m_bWarn;
        int32_t m_nExpected;
    } aCases[] = {
        {false, true, true, 3}, {true, true, true, 2}, {false, false, true, 1}, {false, true, false, 0}};
    for (const auto& rCase : aCases)
    {
        m_pB->SetSelected(rCase.m_bSelectB);
        m_pApp->m_bWarn = rCase.m_bWarn;
        EXPECT_EQ(m_pModel->CountNodeEditLosses({m_pA}, rCase.m_bRecursive), rCase.m_nExpected);
    }
    // A deleted node's edits are not lost any more.
    m_pApp->m_bWarn = true;
    // B is deselected again, because the loop may have left it selected and that would change the
    // count. With C1 marked as deleted, A1 and B1 remain, which gives 2.
    m_pB->SetSelected(false);
    m_pC1->m_bDeleted = true;
    EXPECT_EQ(m_pModel->CountNodeEditLosses({m_pA}, true), 2);
}

TEST_F(CModelEditingTest, DeletedObjectsLeaveNoPointerBehind)
{
    // Every place the model or the display system keeps a node, generator or force.
    CForceObject* pForce = AddForce("Wind", 0);
    // The pointers set here cover B itself, its node B1, and C1, which is not listed for deletion
    // and only goes because it grows on B1. Clearing pointers to the listed objects alone would
    // leave those to C1 behind.
    m_pModel->m_pHoverObject = m_pC1;
    m_pModel->m_pHighlighted = m_pB;
    m_pModel->m_sDegradation.m_pComputeFocusNode = m_pB1;
    m_pModel->m_pDrawnNode = m_pC1;
    // D1 survives and stands between two nodes that go, so the clean-up has to take out single
    // entries and cannot simply empty the list. The map below mixes both kinds for the same
    // reason.
    m_pModel->m_vControlPointRemovals = {m_pB1, m_pD1, m_pC1};
    m_pModel->m_mapHandDrawnInserts[m_pC1] = 2;
    m_pModel->m_mapHandDrawnInserts[m_pD1] = 1;
    m_pModel->SetRayCastTarget(m_pB1);
    m_pModel->m_setChangedForces.insert(pForce);
    // C and D1 both survive the deletion while bound to the force that goes.
    m_pC->m_vGeneratorForces.resize(1);
    m_pC->m_vGeneratorForces[0].m_pForce = pForce;
    m_pD1->m_vForces.resize(1);
    m_pD1->m_vForces[0].m_pForce = pForce;

    ASSERT_TRUE(m_pModel->DeleteObjects({m_pB, pForce}, false));

    EXPECT_EQ(m_pModel->m_pHoverObject, nullptr);
    EXPECT_EQ(m_pModel->m_pHighlighted, nullptr);
    EXPECT_EQ(m_pModel->m_sDegradation.m_pComputeFocusNode, nullptr);
    EXPECT_EQ(m_pModel->m_pDrawnNode, nullptr);
    EXPECT_EQ(m_pModel->m_vControlPointRemovals, std::vector<CNode*>({m_pD1}));
    EXPECT_EQ(m_pModel->m_mapHandDrawnInserts.size(), 1u);
    EXPECT_EQ(m_pModel->m_mapHandDrawnInserts.count(m_pD1), 1u);
    EXPECT_EQ(m_pModel->m_pRayCastTarget, nullptr);
    EXPECT_TRUE(m_pModel->m_setChangedForces.empty());
    EXPECT_TRUE(m_pModel->m_vForces.empty());
    // The binding keeps its place in the list and only its pointer becomes null, so the entry at
    // index 0 can still be read.
    EXPECT_EQ(m_pC->m_vGeneratorForces[0].m_pForce, nullptr);
    EXPECT_EQ(m_pD1->m_vForces[0].m_pForce, nullptr);
    EXPECT_TRUE(m_pModel->m_bRefreshForceBindings);
    // The display system (and through it the document's selection history) heard of every object,
    // the nodes that went with their subtrees included.
    for (EyeBase* pObject : std::initializer_list<EyeBase*>{m_pB, m_pB1, m_pC1, pForce})
        EXPECT_EQ(m_cDisplay.m_setRemoved.count(pObject), 1u);
    EXPECT_EQ(m_cDisplay.m_setForgotten.count(pForce), 1u);
    // D1 was not deleted and must not be reported, otherwise listeners would drop a node that
    // still exists.
    EXPECT_EQ(m_cDisplay.m_setRemoved.count(m_pD1), 0u);
}

// The root node goes with the Tree generator, so the model must drop both its pointer and its
// child entry. No generator is left in the compute order, since each of the others was reached
// from Tree, and the links Tree-A and Tree-D must not remain with a missing end.
TEST_F(CModelEditingTest, DeletingTheTreeGeneratorForgetsTheRootNode)
{
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pTree}, false));
    EXPECT_EQ(m_pModel->m_pRootNode, nullptr);
    EXPECT_EQ(m_pModel->GetChildCount(), 0);
    EXPECT_TRUE(m_pModel->m_vComputeOrder.empty());
    EXPECT_EQ(m_pModel->m_vLinks.size(), ValidLinks());
}

// Deleting A1 takes B1 and C1 with it, although both are listed too. The deletion must not touch a
// listed node again after it has gone with its ancestor. D1 is the one child left on the root
// node.
TEST_F(CModelEditingTest, NodesInsideADeletedSubtreeAreDeletedOnce)
{
    // A1 and its descendants B1 and C1 are all listed; whatever the list order, each goes once.
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pC1, m_pA1, m_pB1}, true));
    EXPECT_EQ(m_pA->GetNodeCount(), 0u);
    EXPECT_EQ(m_pB->GetNodeCount(), 0u);
    EXPECT_EQ(m_pC->GetNodeCount(), 0u);
    EXPECT_EQ(m_pRoot->GetChildCount(), 1);
    EXPECT_EQ(m_cDisplay.m_setRemoved.count(m_pC1), 1u);
}

TEST_F(CModelEditingTest, DeletingALinkIntoAPrepassGeneratorInvalidatesEveryPrepassGenerator)
{
    CGenerator* pCage = AddGenerator(m_cCageKind, m_pA, "Cage");
    CGenerator* pOtherCage = AddGenerator(m_cCageKind, m_pD, "Other cage");
    AddNode(pCage, m_pA1);
    CNode* pOther = AddNode(pOtherCage, m_pD1);
    // Cleared so that the check at the end shows a change made by the deletion. This cage stands
    // below D, apart from the deleted link, so invalidating only the neighbourhood of the link
    // would not reach it.
    pOther->m_bNeedsCompute = false;
    CLink* pIntoCage = nullptr;
    // The link is looked up by its child, which is independent of how many links the fixture has
    // already made.
    for (CLink* pLink : m_pModel->m_vLinks)
    {
        if (pLink->GetChild() == pCage)
            pIntoCage = pLink;
    }
    ASSERT_NE(pIntoCage, nullptr);
    ASSERT_TRUE(m_pModel->DeleteObjects({pIntoCage}, true));
    EXPECT_TRUE(pOther->m_bNeedsCompute);
}

// The delete of the selection takes the care a deletion of objects takes: a selected generator under
// a cage (a pre-pass generator), or a selected node of one, makes every pre-pass generator compute
// again, so that each cage collects its sources anew.
TEST_F(CModelEditingTest, DeleteSelectionUnderACageInvalidatesEveryPrepassGenerator)
{
    for (const bool bGenerator : {true, false})
    {
        SCOPED_TRACE(bGenerator ? "generator" : "node");
        CGenerator* pCage = AddGenerator(m_cCageKind, m_pA, "Cage");
        CGenerator* pSources = AddGenerator(m_cCageKind, pCage, "Sources");
        CGenerator* pOtherCage = AddGenerator(m_cCageKind, m_pD, "Other cage");
        CNode* pCageNode = AddNode(pCage, m_pA1);
        CNode* pSource = AddNode(pSources, pCageNode);
        CNode* pOther = AddNode(pOtherCage, m_pD1);
        // New nodes may already be waiting for a compute, so the flags are cleared to make sure
        // that DeleteSelection is what sets them.
        for (CNode* pNode : {pCageNode, pSource, pOther})
            pNode->m_bNeedsCompute = false;
        // Mode 0 edits generators and mode 1 edits nodes. It has to be set before selecting,
        // because in generator mode a node passes its selection on to its generator.
        m_pApp->m_nEditMode = bGenerator ? 0 : 1;
        if (bGenerator)
            pSources->SetSelected(true);
        else
            pSource->SetSelected(true);
        m_pModel->DeleteSelection();
        // The generator disappears only in the round that selected it. In the node round the
        // generator Sources stays in the list.
        EXPECT_EQ(GeneratorNames().find("Sources") == std::string::npos, bGenerator);
        EXPECT_TRUE(pCageNode->m_bNeedsCompute);
        EXPECT_TRUE(pOther->m_bNeedsCompute);
        // Removes what this round added, so that the next one starts from the fixture's model and
        // the search for "Sources" cannot find an old generator. Sources may be gone already, so
        // each pointer is first looked up by address before it is passed on.
        for (CGenerator* pGenerator : {pSources, pCage, pOtherCage})
            if (std::find(m_pModel->m_vGenerators.begin(), m_pModel->m_vGenerators.end(), pGenerator) !=
                m_pModel->m_vGenerators.end())
                ASSERT_TRUE(m_pModel->DeleteObjects({pGenerator}, false, true));
    }
}

// The three selected objects are treated differently. C1 is a plain node, so it is only flagged as
// deleted and deselected and still counts as a node of C. D is a generator and really goes,
// together with its link, which leaves three. Tree stays although it is selected.
TEST_F(CModelEditingTest, DeleteSelectionMarksPlainNodesAndDeletesGeneratorsButNeverTheTree)
{
    m_pTree->SetName("Tree");
    m_pApp->m_nEditMode = 1;
    m_pC1->SetSelected(true);
    m_pD->SetSelected(true);
    m_pTree->SetSelected(true);
    m_pModel->DeleteSelection();
    EXPECT_TRUE(m_pC1->m_bDeleted);
    EXPECT_FALSE(m_pC1->IsSelected());
    EXPECT_EQ(m_pC->GetNodeCount(), 1u);
    EXPECT_EQ(GeneratorNames(), "Tree A B C");
    EXPECT_EQ(m_pModel->m_vLinks.size(), 3u);
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pC1), std::vector<std::string>({"object deletion"}));
}

TEST_F(CModelEditingTest, DeleteSelectionRemovesHandDrawnNodesWithTheirSubtrees)
{
    // The node needs a spine, because SetHandDrawn does nothing for a branch without one. The call
    // returns false on success too, so IsHandDrawn is what tells whether it worked.
    m_pB1->m_vSpine = {{0, 0, 0}, {0, 0, 1}};
    ASSERT_FALSE(m_pModel->SetHandDrawn(m_pB1, true, true, false));
    ASSERT_TRUE(m_pB1->IsHandDrawn());
    m_pApp->m_nEditMode = 1;
    m_pB1->SetSelected(true);
    m_pModel->m_pHoverObject = m_pC1;
    // Drops the record of the switch to hand-drawn mode, so that the final count covers the
    // deletion alone.
    m_pApp->m_vUndo.clear();
    m_pModel->DeleteSelection();
    EXPECT_EQ(m_pB->GetNodeCount(), 0u);
    EXPECT_EQ(m_pC->GetNodeCount(), 0u);
    EXPECT_EQ(m_pA1->GetChildCount(), 0);
    EXPECT_EQ(m_pModel->m_pHoverObject, nullptr);
    // The node, its generator and its parent node record their state first.
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pB), std::vector<std::string>({"object deletion"}));
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pA1), std::vector<std::string>({"object deletion"}));
    // The three records are those of B1, B and A1. C1 goes with the subtree without a record of
    // its own, unlike in DeleteObjects, which records each node.
    EXPECT_EQ(m_pApp->m_vUndo.size(), 3u);
}

// Generators and nodes can both hold bindings to a force, and the deletion clears those pointers.
// Recording all of them first lets undo bring the bindings back: 1 force + 5 generators + 5 nodes,
// counting Tree and the root node, gives 11.
TEST_F(CModelEditingTest, DeleteSelectionOfAForceRecordsEveryGeneratorAndNode)
{
    CForceObject* pForce = AddForce("Wind", 0);
    pForce->SetSelected(true);
    m_pModel->DeleteSelection();
    EXPECT_TRUE(m_pModel->m_vForces.empty());
    // The force, five generators and five nodes.
    EXPECT_EQ(m_pApp->m_vUndo.size(), 11u);
    EXPECT_EQ(m_cDisplay.m_setForgotten.count(pForce), 1u);
}

TEST_F(CModelEditingTest, EmptyingTheModelLeavesTemplatesAndNoPointerBehind)
{
    m_pModel->m_pHoverObject = m_pB1;
    m_pModel->m_vControlPointRemovals = {m_pC1};
    m_pModel->m_mapHandDrawnInserts[m_pB1] = 0;
    // Taken before the deletion, because the templates must survive the first call unchanged. The
    // second call, with both arguments reversed, runs on a model without generators and removes
    // the templates as well.
    const size_t nTemplates = m_pModel->m_vNodeTemplates.size();
    m_pModel->DeleteAllObjects(true, false);
    EXPECT_TRUE(m_pModel->m_vGenerators.empty());
    EXPECT_TRUE(m_pModel->m_vLinks.empty());
    EXPECT_TRUE(m_pModel->m_vComputeOrder.empty());
    EXPECT_EQ(m_pModel->m_vNodeTemplates.size(), nTemplates);
    EXPECT_EQ(m_pModel->m_pRootNode, nullptr);
    EXPECT_EQ(m_pModel->GetChildCount(), 0);
    EXPECT_EQ(m_pModel->m_pHoverObject, nullptr);
    EXPECT_TRUE(m_pModel->m_vControlPointRemovals.empty());
    EXPECT_TRUE(m_pModel->m_mapHandDrawnInserts.empty());

    m_pModel->DeleteAllObjects(false, true);
    EXPECT_TRUE(m_pModel->m_vNodeTemplates.empty());
}

TEST_F(CModelEditingTest, HandDrawnModeResamplesTheSpineToAtLeastAHundredPoints)
{
    // Pairs of spine points and expected hand-drawn points. A spine of 30 is raised to 100, one of
    // exactly 100 stays, and one of 250 keeps its 250, so 100 is a lower limit and not a fixed
    // size.
    const std::pair<size_t, size_t> aCases[] = {{30, 100}, {100, 100}, {250, 250}};
    for (const auto& rCase : aCases)
    {
        m_pB1->m_vSpine.clear();
        for (size_t i = 0; i < rCase.first; ++i)
            m_pB1->m_vSpine.push_back(EyeVec3{0.0f, 0.0f, static_cast<float>(i)});
        // Without this the records of the previous round would remain and the expectation of
        // exactly one "Toggle hand drawn" would fail.
        m_pApp->m_vUndo.clear();
        EXPECT_FALSE(m_pModel->SetHandDrawn(m_pB1, true, true, false));
        ASSERT_TRUE(m_pB1->IsHandDrawn());
        std::vector<EyeVec3> vPoints;
        m_pB1->CopyHandDrawnPoints(vPoints);
        EXPECT_EQ(vPoints.size(), rCase.second) << rCase.first << " spine points";
        EXPECT_EQ(m_pApp->UndoActionsOf(m_pB1), std::vector<std::string>({"Toggle hand drawn"}));
        // Toggling switches it off again.
        m_pModel->SetHandDrawn(m_pB1, false, false, false);
        EXPECT_FALSE(m_pB1->IsHandDrawn());
    }
}

TEST_F(CModelEditingTest, HandDrawnModeRefusesQuietly)
{
    CNode* pLeaf = AddNode(AddGenerator(m_cLeafKind, m_pB, "Leaves"), m_pB1);
    m_pB1->m_vSpine.clear();
    m_pA1->m_vSpine = {{0, 0, 0}, {1, 0, 0}};
    ASSERT_FALSE(m_pModel->SetHandDrawn(m_pA1, true, true, false));
    m_pApp->m_vUndo.clear();
    // In order: no node, a leaf, a branch with an empty spine, a branch that is already hand
    // drawn, and one to be switched off that was never on. None of them changes anything, so none
    // may leave an undo record.
    const struct
    {
        CNode* m_pNode;
        bool m_bOn;
    } aCases[] = {{nullptr, true}, {pLeaf, true}, {m_pB1, true}, {m_pA1, true}, {m_pC1, false}};
    for (const auto& rCase : aCases)
        EXPECT_FALSE(m_pModel->SetHandDrawn(rCase.m_pNode, true, rCase.m_bOn, false));
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
    EXPECT_FALSE(m_pB1->IsHandDrawn());
}

TEST_F(CModelEditingTest, PositionAndRotationEditsBecomePartOfTheHandDrawnNode)
{
    // Hand-drawn mode adds the edits to the stored values: 0.25 + 0.25 = 0.5 for the position and
    // 0.5 + 0.125 = 0.625 for the rotation. The edits must then return to zero, otherwise the same
    // offset would be applied twice.
    m_pB1->m_vSpine = {{0, 0, 0}, {0, 0, 1}};
    m_pB1->m_fAbsoluteStartPercent = 0.25f;
    m_pB1->m_fAngleStartPercent = 0.5f;
    m_pB1->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.25f);
    m_pB1->EnsureCommonEdit(CNode::eEditRotation).SetOffsetFloat(0.125f);
    m_pModel->SetHandDrawn(m_pB1, true, true, false);
    EXPECT_FLOAT_EQ(m_pB1->m_fAbsoluteStartPercent, 0.5f);
    EXPECT_FLOAT_EQ(m_pB1->m_fAngleStartPercent, 0.625f);
    EXPECT_EQ(m_pB1->GetCommonEditFloat(CNode::eEditPosition), 0.0f);
    EXPECT_EQ(m_pB1->GetCommonEditFloat(CNode::eEditRotation), 0.0f);
}

TEST_F(CModelEditingTest, GeneratorToHandDrawnMakesItItsParentsOnlyTarget)
{
    CGenerator* pSibling = AddGenerator(m_cBranchKind, m_pA, "Sibling");
    AddNode(pSibling, m_pA1);
    // The sibling hangs on the same parent A and starts as the target, so the test shows the flag
    // moving to B and not merely being set there.
    pSibling->m_bHandDrawnTarget = true;
    m_pB1->m_vSpine = {{0, 0, 0}, {0, 0, 1}};

    m_pModel->ToggleHandDrawn(m_pB);
    EXPECT_TRUE(m_pB->m_bHandDrawn);
    EXPECT_TRUE(m_pB1->IsHandDrawn());
    EXPECT_TRUE(m_pB->m_bHandDrawnTarget);
    EXPECT_FALSE(pSibling->m_bHandDrawnTarget);
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pB), std::vector<std::string>({"Toggle hand drawn"}));

    // Already hand drawn: nothing happens.
    m_pApp->m_vUndo.clear();
    // Despite its name, the call does not switch a hand-drawn generator back. The second call
    // leaves both the node and the undo list alone.
    m_pModel->ToggleHandDrawn(m_pB);
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
    EXPECT_TRUE(m_pB1->IsHandDrawn());
}

TEST_F(CModelEditingTest, ConvertingTheSelectionTogglesEverySelectedNode)
{
    m_pB1->m_vSpine = {{0, 0, 0}, {0, 0, 1}};
    m_pC1->m_vSpine = {{0, 0, 0}, {0, 1, 0}};
    // C1 starts hand drawn and B1 does not, so one command has to switch them in opposite
    // directions. A1 is not selected and keeps its state.
    m_pModel->SetHandDrawn(m_pC1, true, true, false);
    m_pApp->m_nEditMode = 1;
    m_pB1->SetSelected(true);
    m_pC1->SetSelected(true);
    m_pModel->ConvertSelectionToHandDrawn();
    EXPECT_TRUE(m_pB1->IsHandDrawn());
    EXPECT_FALSE(m_pC1->IsHandDrawn());
    EXPECT_FALSE(m_pA1->IsHandDrawn());
}

TEST_F(CModelEditingTest, ClearingFreehandEditsRecordsOnlyEditedNodesOfSelectedGenerators)
{
    EditNode(m_pB1);
    EditNode(m_pD1);
    // B2 belongs to the selected generator but has no edit, while D1 has an edit but its generator
    // is not selected. Of the three nodes only B1 meets both conditions and is recorded.
    CNode* pB2 = AddNode(m_pB, m_pA1);
    m_pB->SetSelected(true);
    m_pModel->m_bNeedsCompute = false;
    m_pModel->ClearFreehandEdits();
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pB1), std::vector<std::string>({"clear freehand edits"}));
    EXPECT_TRUE(m_pApp->UndoActionsOf(pB2).empty());
    EXPECT_TRUE(m_pApp->UndoActionsOf(m_pD1).empty());
    EXPECT_TRUE(m_pModel->m_bNeedsCompute);
    EXPECT_TRUE(m_pModel->m_bInvalidateRendering);
}

TEST_F(CModelEditingTest, GrowthWizardReachesEveryTemplateInComputeOrder)
{
    // An unlinked generator is not in the compute order.
    CGenerator* pLoose = AddGenerator(m_cLeafKind, nullptr, "Loose");
    m_pModel->ApplyGrowthWizard(true);
    // The branch generators share one template node, so fetching it through A shows the calls made
    // for A, B, C and D together.
    auto* pBranchTemplate = static_cast<CQueryTestNode*>(m_pA->GetTemplateNode());
    auto* pTreeTemplate = static_cast<CQueryTestNode*>(m_pTree->GetTemplateNode());
    // The compute order goes level by level: A and D hang directly on Tree, then follow B and C.
    // The addresses of the property sets are compared, which identifies the generator of each
    // call.
    const std::vector<const TGeneratorProperties*> vExpected = {
        &m_pA->GetDerivedProperties(), &m_pD->GetDerivedProperties(), &m_pB->GetDerivedProperties(),
        &m_pC->GetDerivedProperties()};
    EXPECT_EQ(pBranchTemplate->m_vDefaultsApplied, vExpected);
    EXPECT_EQ(pTreeTemplate->m_vDefaultsApplied.size(), 1u);
    EXPECT_TRUE(static_cast<CQueryTestNode*>(pLoose->GetTemplateNode())->m_vDefaultsApplied.empty());
}

class CProxyCullingTest : public CTreeModelTest
{
  protected:
    // Proxies lie on the x axis, so the distance between two of them is the difference of their x
    // values. The position is marked as valid here, because a proxy without a valid position stays
    // culled.
    CQueryTestNode* AddProxy(CGenerator* pGenerator, float x, float fRadius, float fPriority)
    {
        CQueryTestNode* pProxy = AddNode(pGenerator, m_pRoot);
        pProxy->m_vecStart = EyeVec3{x, 0.0f, 0.0f};
        pProxy->m_bValidPosition = true;
        pProxy->m_fProxyRadius = fRadius;
        pProxy->m_fProxyPriority = fPriority;
        return pProxy;
    }
};

TEST_F(CProxyCullingTest, GreedyCullKeepsTheHighestPriorityProxiesThatDoNotOverlap)
{
    CGenerator* pProxies = AddGenerator(m_cProxyKind, m_pTree, "Proxies");
    // Three proxies in a row, radius 1, 1.5 apart, priorities descending along the row.
    CQueryTestNode* p1 = AddProxy(pProxies, 0.0f, 1.0f, 3.0f);
    CQueryTestNode* p2 = AddProxy(pProxies, 1.5f, 1.0f, 2.0f);
    CQueryTestNode* p3 = AddProxy(pProxies, 3.0f, 1.0f, 1.0f);
    // Two proxies of radius 1 overlap when they are less than 2 apart. The first has the highest
    // priority and stays, and the second, 1.5 away, is culled. The third is 1.5 from the second
    // but 3 from the first, so it stays: a culled proxy blocks nobody.
    m_pModel->CullProxies();
    EXPECT_FALSE(p1->IsCulled());
    EXPECT_TRUE(p2->IsCulled());
    EXPECT_FALSE(p3->IsCulled());
    // The progress begins with the number of proxies and then reports one step for each, counted
    // from 0, before it ends.
    EXPECT_EQ(m_pApp->m_vProgress, std::vector<std::string>({"begin Culling Proxies 3", "0 Pass 0 of 3",
                                                             "1 Pass 1 of 3", "2 Pass 2 of 3", "end"}));
    EXPECT_TRUE(m_pModel->m_bInvalidateRendering);

    // The middle proxy first: it wins against both neighbours.
    p2->m_fProxyPriority = 5.0f;
    // The result of the first run must not carry over: the second proxy was culled and now stays,
    // while the two others change the opposite way.
    m_pModel->CullProxies();
    EXPECT_TRUE(p1->IsCulled());
    EXPECT_FALSE(p2->IsCulled());
    EXPECT_TRUE(p3->IsCulled());
}

TEST_F(CProxyCullingTest, InvalidDeletedAndExcludedProxiesStayCulledAndACancelCullsAll)
{
    CGenerator* pProxies = AddGenerator(m_cProxyKind, m_pTree, "Proxies");
    CQueryTestNode* pInvalid = AddProxy(pProxies, 0.0f, 1.0f, 9.0f);
    pInvalid->m_bValidPosition = false;
    CQueryTestNode* pDeleted = AddProxy(pProxies, 10.0f, 1.0f, 8.0f);
    pDeleted->m_bDeleted = true;
    CQueryTestNode* pExcluded = AddProxy(pProxies, 20.0f, 1.0f, 7.0f);
    pExcluded->m_bExcluded = true;
    // Lies only 0.5 from the invalid proxy, which has the higher priority. That it is kept shows
    // that a skipped proxy takes no space from others.
    CQueryTestNode* pKept = AddProxy(pProxies, 0.5f, 1.0f, 1.0f);
    // Branch nodes are no proxies.
    CGenerator* pBranches = AddGenerator(m_cBranchKind, m_pTree, "Branches");
    // Culling must leave this node alone, and it does not count in the total of 4 reported below.
    CQueryTestNode* pBranch = AddNode(pBranches, m_pRoot);

    m_pModel->CullProxies();
    EXPECT_TRUE(pInvalid->IsCulled());
    EXPECT_TRUE(pDeleted->IsCulled());
    EXPECT_TRUE(pExcluded->IsCulled());
    EXPECT_FALSE(pKept->IsCulled());
    EXPECT_FALSE(pBranch->IsCulled());
    // The skipped proxies take no progress step; the step is the position in the sorted list.
    EXPECT_EQ(m_pApp->m_vProgress[1], "3 Pass 3 of 4");

    // Cancels at the first step. The proxy made valid on the next line has the highest priority,
    // 9, so it is now the one at position 0; while it was skipped, the first step reported was 3.
    m_pApp->m_nCancelAtStep = 0;
    pInvalid->m_bValidPosition = true;
    m_pModel->CullProxies();
    // After a cancel even the proxy with the highest priority is culled, so an interrupted run
    // does not leave a partial selection behind.
    for (CNode* pProxy : {pInvalid, pDeleted, pExcluded, pKept})
        EXPECT_TRUE(pProxy->IsCulled());
}
} // namespace
