// Visibility of generators, nodes and forces: conceal and expose by level, isolation, compute focus,
// the visibility commands and the hand-drawn flags the generation editor toggles.

#include "tests/model/tree/TreeModelQueryFixture.h"

namespace
{
// Tree -> L1a -> L2 -> L3 -> L4 and Tree -> L1b: generators of levels 1 to 4.
class CVisibilityTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        m_pL1a = AddGenerator(m_cBranchKind, m_pTree, "L1a");
        m_pL1b = AddGenerator(m_cBranchKind, m_pTree, "L1b");
        m_pL2 = AddGenerator(m_cBranchKind, m_pL1a, "L2");
        m_pL3 = AddGenerator(m_cBranchKind, m_pL2, "L3");
        m_pL4 = AddGenerator(m_cBranchKind, m_pL3, "L4");
        // Only the requests of the commands under test count.
        m_pApp->m_vUpdates.clear();
    }

    // "h" for a generator hidden (or isolated), "-" for a shown one, in the order L1a L1b L2 L3 L4.
    std::string Shown() const
    {
        std::string strState;
        for (CGenerator* pGenerator : {m_pL1a, m_pL1b, m_pL2, m_pL3, m_pL4})
            strState += pGenerator->IsHiddenOrIsolated() ? 'h' : '-';
        return strState;
    }

    CGenerator* m_pL1a = nullptr;
    CGenerator* m_pL1b = nullptr;
    CGenerator* m_pL2 = nullptr;
    CGenerator* m_pL3 = nullptr;
    CGenerator* m_pL4 = nullptr;
};

TEST_F(CVisibilityTest, ConcealHidesTheDeepestShownLevelAndExposeBringsItBack)
{
    ASSERT_EQ(m_pL4->GetLevel(), 4);
    const struct
    {
        bool m_bConceal;
        const char* m_szAfter;
    } aSteps[] = {
        {true, "----h"},
        {true, "---hh"},
        {true, "--hhh"},
        // Level 1 is never concealed without a selection.
        {true, "--hhh"},
        {false, "---hh"},
        {false, "----h"},
        {false, "-----"},
        {false, "-----"},
    };
    int nStep = 0;
    for (const auto& rStep : aSteps)
    {
        if (rStep.m_bConceal)
            m_pModel->Conceal();
        else
            m_pModel->Expose();
        EXPECT_EQ(Shown(), rStep.m_szAfter) << "step " << nStep++;
    }
    // Every Conceal and every Expose that found something asks for an update of kind 1.
    EXPECT_EQ(m_pApp->m_vUpdates, std::vector<int>(8, 1));
}

TEST_F(CVisibilityTest, ConcealAndExposeStartAtTheDeepestSelectedLevel)
{
    m_pL3->SetSelected(true);
    m_pModel->Conceal();
    EXPECT_EQ(Shown(), "----h");
    // Nothing is deeper than the selection any more.
    m_pModel->Conceal();
    EXPECT_EQ(Shown(), "----h");
    m_pL3->SetSelected(false);
    m_pL2->SetSelected(true);
    m_pModel->Conceal();
    EXPECT_EQ(Shown(), "---hh");
    // Expose below the selected level 2 shows the shallowest hidden level at or below it.
    m_pModel->Expose();
    EXPECT_EQ(Shown(), "----h");
}

TEST_F(CVisibilityTest, ExposeOfAModelWithoutShownGeneratorsDoesNothing)
{
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        pGenerator->SetHidden(true);
    m_pModel->Expose();
    EXPECT_TRUE(m_pApp->m_vUpdates.empty());
    EXPECT_EQ(Shown(), "hhhhh");
}

TEST_F(CVisibilityTest, IsolationHidesEverythingButTheSelectionAndASecondCallClearsIt)
{
    CForceObject* pForce = AddForce("Wind", 0);
    // Nothing selected: isolation is cleared.
    m_pL1b->SetIsolateHidden(true);
    m_pModel->ToggleIsolateSelection();
    EXPECT_EQ(Shown(), "-----");
    EXPECT_FALSE(m_pModel->m_bIsolationActive);

    m_pL2->SetSelected(true);
    m_pModel->ToggleIsolateSelection();
    EXPECT_EQ(Shown(), "hh-hh");
    EXPECT_TRUE(pForce->IsIsolateHidden());
    EXPECT_TRUE(m_pTree->IsIsolateHidden());
    EXPECT_TRUE(m_pModel->m_bIsolationActive);
    EXPECT_TRUE(m_pModel->m_bInvalidateRendering);

    // A hidden generator that was isolated stays hidden when isolation ends.
    m_pL4->SetHidden(true);
    m_pModel->ToggleIsolateSelection();
    EXPECT_EQ(Shown(), "----h");
    EXPECT_FALSE(pForce->IsIsolateHidden());
    EXPECT_FALSE(m_pModel->m_bIsolationActive);

    m_pModel->UpdateIsolationFlag();
    EXPECT_FALSE(m_pModel->m_bIsolationActive);
    m_pL1a->SetIsolateHidden(true);
    m_pModel->UpdateIsolationFlag();
    EXPECT_TRUE(m_pModel->m_bIsolationActive);
}

TEST_F(CVisibilityTest, NodeEditModeIsolatesNodes)
{
    m_pApp->m_nEditMode = 1;
    CNode* pA = AddNode(m_pL1a, m_pRoot);
    CNode* pB = AddNode(m_pL1a, m_pRoot);
    CNode* pC = AddNode(m_pL2, pA);
    pC->SetSelected(true);
    m_pModel->ToggleIsolateSelection();
    EXPECT_TRUE(pA->IsIsolateHidden());
    EXPECT_TRUE(pB->IsIsolateHidden());
    EXPECT_FALSE(pC->IsIsolateHidden());
    // The generators are not touched in node edit mode.
    EXPECT_EQ(Shown(), "-----");

    // Clearing also clears the generators' isolation (the other edit mode's objects).
    m_pL3->SetIsolateHidden(true);
    m_pModel->ToggleIsolateSelection();
    EXPECT_FALSE(pA->IsIsolateHidden());
    EXPECT_FALSE(pB->IsIsolateHidden());
    EXPECT_EQ(Shown(), "-----");
}

// The node tree: root -> a1, a2 (L1a); a1 -> b1, b2 (L2); b1 -> c1 (L3).
class CFocusTest : public CVisibilityTest
{
  protected:
    void SetUp() override
    {
        CVisibilityTest::SetUp();
        m_pA1 = AddNode(m_pL1a, m_pRoot);
        m_pA2 = AddNode(m_pL1a, m_pRoot);
        m_pB1 = AddNode(m_pL2, m_pA1);
        m_pB2 = AddNode(m_pL2, m_pA1);
        m_pC1 = AddNode(m_pL3, m_pB1);
    }

    // "h" per hidden node in the order root a1 a2 b1 b2 c1.
    std::string NodesShown() const
    {
        std::string strState;
        for (CNode* pNode : {static_cast<CNode*>(m_pRoot), m_pA1, m_pA2, m_pB1, m_pB2, m_pC1})
            strState += pNode->IsHiddenOrIsolated() ? 'h' : '-';
        return strState;
    }

    CNode* m_pA1 = nullptr;
    CNode* m_pA2 = nullptr;
    CNode* m_pB1 = nullptr;
    CNode* m_pB2 = nullptr;
    CNode* m_pC1 = nullptr;
};

TEST_F(CFocusTest, FocusShowsTheNodeWithItsAncestorsAndByModeMore)
{
    const struct
    {
        int32_t m_nMode;
        const char* m_szShown;
    } aCases[] = {{0, "--h-h-"}, {1, "--h--h"}, {2, "--h-hh"}, {7, "--h-hh"}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_nMode);
        m_pModel->SetComputeFocus({m_pB1}, rCase.m_nMode);
        EXPECT_EQ(NodesShown(), rCase.m_szShown);
        EXPECT_EQ(m_pL1a->GetVisibleNodeCount(), 1u);
        EXPECT_TRUE(m_pModel->m_bNeedsCompute);
        EXPECT_FALSE(m_pModel->m_bComputingSuspended);

        m_pModel->RevealAllNodes();
        EXPECT_EQ(NodesShown(), "------");
        EXPECT_EQ(m_pL1a->GetVisibleNodeCount(), 2u);
    }
}

TEST_F(CFocusTest, ToggleHiddenFlipsGeneratorsOrNodesByEditMode)
{
    m_pL2->SetSelected(true);
    m_pApp->m_nEditMode = 1;
    m_pB2->SetSelected(true);
    m_pApp->m_nEditMode = 0;
    CForceObject* pForce = AddForce("Wind", 0);
    pForce->SetSelected(true);

    m_pModel->ApplyVisibilityCommand(0);
    EXPECT_EQ(Shown(), "--h--");
    EXPECT_EQ(NodesShown(), "------");
    EXPECT_TRUE(pForce->IsHidden());
    EXPECT_TRUE(m_pModel->m_bNeedsCompute);
    EXPECT_EQ(m_pApp->m_vUpdates.back(), 1);

    m_pApp->m_nEditMode = 1;
    m_pModel->ApplyVisibilityCommand(0);
    EXPECT_EQ(Shown(), "--h--");
    EXPECT_EQ(NodesShown(), "----h-");
    EXPECT_FALSE(pForce->IsHidden());
    EXPECT_EQ(m_pL2->GetVisibleNodeCount(), 1u);
}

TEST_F(CFocusTest, ShowingAHiddenPrepassGeneratorInvalidatesAllItsNodes)
{
    CGenerator* pCage = AddGenerator(m_cCageKind, m_pL1a, "Cage");
    CNode* pCageNode = AddNode(pCage, m_pA1);
    for (CGenerator* pGenerator : {pCage, m_pL2})
    {
        pGenerator->SetHidden(true);
        pGenerator->SetSelected(true);
    }
    for (CNode* pNode : {pCageNode, m_pB1})
    {
        pNode->m_bNeedsCompute = false;
        pNode->m_bNeedsChildren = false;
    }
    m_pModel->ApplyVisibilityCommand(0);
    EXPECT_FALSE(pCage->IsHidden());
    EXPECT_FALSE(m_pL2->IsHidden());
    // Both are placed again; only the prepass generator's nodes compute again.
    EXPECT_TRUE(pCageNode->m_bNeedsChildren);
    EXPECT_TRUE(m_pB1->m_bNeedsChildren);
    EXPECT_TRUE(pCageNode->m_bNeedsCompute);
    EXPECT_FALSE(m_pB1->m_bNeedsCompute);
}

TEST_F(CFocusTest, ShowAllClearsBothFlagsOfEverythingButCameras)
{
    CForceObject* pForce = AddForce("Wind", 0);
    pForce->SetHidden(true);
    m_pL3->SetIsolateHidden(true);
    m_pL4->SetHidden(true);
    m_pB1->SetHidden(true);
    m_pC1->SetIsolateHidden(true);
    m_pModel->m_bIsolationActive = true;
    m_pModel->m_bNeedsCompute = false;

    m_pModel->ApplyVisibilityCommand(2);
    EXPECT_EQ(Shown(), "-----");
    EXPECT_EQ(NodesShown(), "------");
    EXPECT_FALSE(pForce->IsHidden());
    EXPECT_FALSE(m_pModel->m_bIsolationActive);
    EXPECT_TRUE(m_pModel->m_bNeedsCompute);
    EXPECT_TRUE(m_pModel->m_bInvalidateRendering);
}

TEST_F(CVisibilityTest, ForceTogglesHideAWholeGroupWhenAnyOfItIsShown)
{
    CForceObject* pMesh = AddForce("Mesh force", c_nForceTypeGeometry);
    CForceObject* pOther = AddForce("Direction", 0);
    pOther->SetHidden(true);

    m_pModel->ToggleMeshForceVisibility();
    EXPECT_TRUE(pMesh->IsHidden());
    EXPECT_TRUE(pOther->IsHidden());
    m_pModel->ToggleForceVisibility();
    EXPECT_TRUE(pMesh->IsHidden());
    EXPECT_FALSE(pOther->IsHidden());

    // An isolated force counts as not shown; its isolation stays.
    pOther->SetIsolateHidden(true);
    m_pModel->ToggleForceVisibility();
    EXPECT_FALSE(pOther->IsHidden());
    EXPECT_TRUE(pOther->IsIsolateHidden());
}

TEST_F(CVisibilityTest, HandDrawnTargetIsUniqueAmongSiblings)
{
    CGenerator* pS1 = AddGenerator(m_cBranchKind, m_pL2, "S1");
    CGenerator* pS2 = AddGenerator(m_cBranchKind, m_pL2, "S2");
    CGenerator* pOrphan = AddGenerator(m_cBranchKind, nullptr, "Orphan");
    for (CGenerator* pGenerator : {pS1, pS2, pOrphan})
        pGenerator->m_bHandDrawn = true;
    m_pL3->m_bHandDrawn = true;
    m_pL3->m_bHandDrawnTarget = true;

    pS2->SetSelected(true);
    m_pModel->ToggleHandDrawnTarget();
    EXPECT_TRUE(pS2->m_bHandDrawnTarget);
    EXPECT_FALSE(m_pL3->m_bHandDrawnTarget);
    EXPECT_FALSE(pS1->m_bHandDrawnTarget);

    // Two selected siblings: the later one in the generator list wins.
    pS2->SetSelected(false);
    pS2->m_bHandDrawnTarget = false;
    m_pL3->SetSelected(true);
    pS1->SetSelected(true);
    m_pModel->ToggleHandDrawnTarget();
    EXPECT_FALSE(m_pL3->m_bHandDrawnTarget);
    EXPECT_TRUE(pS1->m_bHandDrawnTarget);

    // Toggling a target clears it; a generator without a parent still becomes a target; a generator
    // that is not hand drawn is left alone.
    m_pL3->SetSelected(false);
    pOrphan->SetSelected(true);
    m_pL4->SetSelected(true);
    m_pModel->ToggleHandDrawnTarget();
    EXPECT_FALSE(pS1->m_bHandDrawnTarget);
    EXPECT_TRUE(pOrphan->m_bHandDrawnTarget);
    EXPECT_FALSE(m_pL4->m_bHandDrawnTarget);
    EXPECT_EQ(m_pApp->m_vUpdates.back(), 0);
}

TEST_F(CVisibilityTest, GeneratorLockFlipsTheSelectedGenerators)
{
    m_pL2->SetSelected(true);
    const bool bL2 = m_pL2->m_bHandDrawnSource;
    const bool bL3 = m_pL3->m_bHandDrawnSource;
    m_pModel->ToggleGeneratorLock();
    EXPECT_EQ(m_pL2->m_bHandDrawnSource, !bL2);
    EXPECT_EQ(m_pL3->m_bHandDrawnSource, bL3);
}

TEST_F(CVisibilityTest, DirtyObjectsAreKeptOnce)
{
    CForceObject* pForce = AddForce("Wind", 0);
    const int nRedraws = m_pApp->m_nRedraws;
    m_pModel->AddDirtyObject(pForce);
    m_pModel->AddDirtyObject(pForce);
    EXPECT_EQ(m_pModel->m_setChangedForces.size(), 1u);
    EXPECT_EQ(m_pApp->m_nRedraws, nRedraws + 2);
}

TEST_F(CVisibilityTest, LeafCollisionSwitchStoresOnlyChanges)
{
    m_pModel->SetLeafCollisionEnabled(true);
    EXPECT_TRUE(m_pModel->m_bLeafCollisionEnabled);
    m_pModel->SetLeafCollisionEnabled(true);
    EXPECT_TRUE(m_pModel->m_bLeafCollisionEnabled);
    m_pModel->SetLeafCollisionEnabled(false);
    EXPECT_FALSE(m_pModel->m_bLeafCollisionEnabled);
}
} // namespace
