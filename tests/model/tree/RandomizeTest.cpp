// New random seeds for the generators (all, the selected ones, from a fixed seed) and the removal of
// per-node edits, with the edit-loss question.

#include "model/tree/TreeModelQueryFixture.h"

namespace
{
class CRandomizeTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        m_pA = AddGenerator(m_cBranchKind, m_pTree, "A");
        m_pB = AddGenerator(m_cBranchKind, m_pA, "B");
        m_pa = AddNode(m_pA, m_pRoot);
        m_pb = AddNode(m_pB, m_pa);
    }

    // Every seed property of every generator, in list order.
    std::vector<int32_t> Seeds() const
    {
        std::vector<int32_t> vSeeds;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            for (const char* szSeed : {"Random Seeds:Generation", "Random Seeds:Forces"})
                if (EyeProperty* pSeed = pGenerator->FindProperty(szSeed))
                    vSeeds.push_back(pSeed->GetInt());
        return vSeeds;
    }
    static void EditNode(CNode* pNode) { pNode->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.25f); }

    CGenerator* m_pA = nullptr;
    CGenerator* m_pB = nullptr;
    CNode* m_pa = nullptr;
    CNode* m_pb = nullptr;
};
} // namespace

TEST_F(CRandomizeTest, TheSameSeedGivesTheSameSeedsEveryTime)
{
    ASSERT_EQ(Seeds().size(), 6u);
    m_pModel->RandomizeWithSeed(1234);
    const std::vector<int32_t> vFirst = Seeds();
    m_pModel->Randomize(false);
    EXPECT_NE(Seeds(), vFirst);
    m_pModel->RandomizeWithSeed(1234);
    EXPECT_EQ(Seeds(), vFirst);
    m_pModel->RandomizeWithSeed(1235);
    EXPECT_NE(Seeds(), vFirst);
    // Each generator records its own step; the seeded run never asks about edits.
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pA).back(), "randomize");
    EXPECT_TRUE(m_pApp->m_vConfirmCounts.empty());
    EXPECT_TRUE(m_pModel->NeedsCompute());
}

TEST_F(CRandomizeTest, SelectedOnlyTouchesTheSelectionAndAnEmptySelectionOnlyRedraws)
{
    const std::vector<int32_t> vBefore = Seeds();
    const int nRedraws = m_pApp->m_nRedraws;
    m_pModel->Randomize(true);
    EXPECT_EQ(Seeds(), vBefore);
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
    EXPECT_GT(m_pApp->m_nRedraws, nRedraws);

    m_pB->SetSelected(true);
    m_pModel->Randomize(true);
    const std::vector<int32_t> vAfter = Seeds();
    // Tree and A keep their seeds (the first four), B draws new ones.
    EXPECT_TRUE(std::equal(vBefore.begin(), vBefore.begin() + 4, vAfter.begin()));
    EXPECT_NE(vAfter, vBefore);
    EXPECT_TRUE(m_pApp->UndoActionsOf(m_pA).empty());
}

TEST_F(CRandomizeTest, RefusingTheEditLossQuestionChangesNothing)
{
    EditNode(m_pa);
    EditNode(m_pb);
    m_pb->m_bDeleted = true; // a deleted node is not counted
    m_pApp->m_bConfirm = false;
    const std::vector<int32_t> vBefore = Seeds();
    m_pModel->Randomize(false);
    EXPECT_EQ(m_pApp->m_vConfirmCounts, std::vector<int>{1});
    EXPECT_EQ(Seeds(), vBefore);
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
    m_pApp->m_bConfirm = true;
    m_pModel->Randomize(false);
    EXPECT_NE(Seeds(), vBefore);
}

TEST_F(CRandomizeTest, ClearingNodeEditsRecordsEachEditedNodeOfTheSelection)
{
    CNode* pa2 = AddNode(m_pA, m_pRoot);
    EditNode(m_pa);
    EditNode(pa2);
    EditNode(m_pb);
    pa2->m_bDeleted = true;
    m_pA->SetSelected(true);
    m_pModel->ClearNodeEdits();
    // Only the selected generator's node that has edits and is not deleted is asked about and recorded.
    EXPECT_EQ(m_pApp->m_vConfirmCounts, std::vector<int>{1});
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pa), std::vector<std::string>{"clear node edits"});
    EXPECT_TRUE(m_pApp->UndoActionsOf(pa2).empty());
    EXPECT_FALSE(m_pa->HasNodeEdits());
    EXPECT_TRUE(m_pb->HasNodeEdits());
}

// A generator's "Randomize all" button draws its new seeds as the editor's randomize of that generator
// selected does: the same question about the node edits of it and the generators below it (refused:
// nothing changes), and a step that records the nodes the new seeds make anew before they go at once.
// The button draws at once, unasked, where the randomize of a selection asks first; both record the
// generator and the nodes the new seeds make anew, and take the nodes away with the step.
TEST_F(CRandomizeTest, TheRandomizeAllButtonDrawsUnaskedAndRecordsAsTheSelectionsRandomizeDoes)
{
    struct SCase
    {
        const char* m_szName;
        std::function<void()> m_fnRandomize;
        bool m_bAsks;
    };
    const SCase asCases[] = {
        {"randomize of the selection",
         [&]
         {
             m_pA->SetSelected(true);
             m_pModel->Randomize(true);
             m_pA->SetSelected(false);
         },
         true},
        {"Randomize all button",
         [&] { m_pA->m_pRandomizeAllProperty->SetBool(!m_pA->m_pRandomizeAllProperty->GetBool()); }, false},
    };
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Fresh nodes for each case: new seeds delete the ones there are.
        if (m_pA->GetNodes().empty())
        {
            m_pa = AddNode(m_pA, m_pRoot);
            m_pb = AddNode(m_pB, m_pa);
        }
        EditNode(m_pa);
        EditNode(m_pb);
        const std::vector<int32_t> vBefore = Seeds();
        m_pApp->m_vUndo.clear();
        m_pApp->m_vConfirmCounts.clear();
        m_pApp->m_bConfirm = false;
        c.m_fnRandomize();
        if (c.m_bAsks)
        {
            // Refused: nothing changes.
            EXPECT_EQ(m_pApp->m_vConfirmCounts, std::vector<int>{2});
            EXPECT_EQ(Seeds(), vBefore);
            EXPECT_TRUE(m_pApp->m_vUndo.empty());
            EXPECT_EQ(m_pA->GetNodes(), std::vector<CNode*>{m_pa});
            m_pApp->m_bConfirm = true;
            c.m_fnRandomize();
            EXPECT_EQ(m_pApp->m_vConfirmCounts, (std::vector<int>{2, 2}));
        }
        else
            EXPECT_TRUE(m_pApp->m_vConfirmCounts.empty());
        EXPECT_NE(Seeds(), vBefore);
        EXPECT_EQ(m_pApp->UndoActionsOf(m_pA), std::vector<std::string>{"randomize"});
        EXPECT_EQ(m_pApp->UndoActionsOf(m_pa), std::vector<std::string>{"randomize"});
        EXPECT_EQ(m_pApp->UndoActionsOf(m_pb), std::vector<std::string>{"randomize"});
        EXPECT_TRUE(m_pA->GetNodes().empty());
        EXPECT_TRUE(m_pModel->NeedsCompute());
    }
}
