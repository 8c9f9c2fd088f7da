// Extending the selection along the generator graph (generator editing) and along the node tree (node
// editing), one table row per mode and start selection.

#include "model/tree/TreeModelQueryFixture.h"

#include <algorithm>

namespace
{
class CSelectionExtensionTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        // Tree -> A -> B1, B2, B3; B1 -> C.
        m_pA = AddGenerator(m_cBranchKind, m_pTree, "A");
        m_pB1 = AddGenerator(m_cBranchKind, m_pA, "B1");
        m_pB2 = AddGenerator(m_cBranchKind, m_pA, "B2");
        m_pB3 = AddGenerator(m_cBranchKind, m_pA, "B3");
        m_pC = AddGenerator(m_cBranchKind, m_pB1, "C");
        // root -> a -> b1, b2, b3; b1 -> c1, c2.
        m_pa = AddNode(m_pA, m_pRoot);
        m_pb1 = AddNode(m_pB1, m_pa);
        m_pb2 = AddNode(m_pB2, m_pa);
        m_pb3 = AddNode(m_pB3, m_pa);
        m_pc1 = AddNode(m_pC, m_pb1);
        m_pc2 = AddNode(m_pC, m_pb1);
        for (CNode* pNode : {static_cast<CNode*>(m_pRoot), m_pa, m_pb1, m_pb2, m_pb3, m_pc1, m_pc2})
            pNode->m_bValidPosition = true;
        m_pRoot->UpdateShownState(true, true);
    }

    // The names of the selected generators in list order, or of the selected nodes depth-first.
    std::string SelectedGenerators() const
    {
        std::string strNames;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            if (pGenerator->IsSelected())
                strNames += (strNames.empty() ? "" : " ") + pGenerator->GetName();
        return strNames;
    }
    std::string SelectedNodes() const
    {
        const std::vector<std::pair<CNode*, const char*>> vNames = {
            {m_pRoot, "root"}, {m_pa, "a"},   {m_pb1, "b1"}, {m_pb2, "b2"},
            {m_pb3, "b3"},     {m_pc1, "c1"}, {m_pc2, "c2"}};
        std::string strNames;
        for (const auto& [pNode, szName] : vNames)
            if (pNode->IsSelected())
                strNames += (strNames.empty() ? "" : " ") + std::string(szName);
        return strNames;
    }

    CGenerator *m_pA = nullptr, *m_pB1 = nullptr, *m_pB2 = nullptr, *m_pB3 = nullptr, *m_pC = nullptr;
    CNode *m_pa = nullptr, *m_pb1 = nullptr, *m_pb2 = nullptr, *m_pb3 = nullptr, *m_pc1 = nullptr,
          *m_pc2 = nullptr;
};
} // namespace

TEST_F(CSelectionExtensionTest, GeneratorEditingFollowsTheLinks)
{
    struct SCase
    {
        std::vector<const char*> vStart;
        int32_t nMode;
        const char* szExpected;
    };
    const SCase aCases[] = {
        {{"B2"}, 0, "A"},
        {{"B1"}, 1, "B2"},
        {{"B3"}, 1, "B1"}, // the last sibling wraps to the first
        {{"B1"}, 2, "B3"}, // the first wraps to the last
        {{"C"}, 1, "C"},   // the only child of its parent selects itself again
        {{"B2"}, 3, "B1 B2 B3"},
        {{"A"}, 4, "B1"},
        {{"A"}, 5, "B1 B2 B3"},
        {{"B2"}, 5, "B2"}, // no children: nothing new, the selection stays
        {{"B3", "B1"}, 0, "A"},
        {{"A", "B3"}, 6, "A B1 B2 B3 C"}, // descendants added to the selection at once
        {{"B2"}, 9, "B2"},                // no such mode
        {{}, 5, ""},
    };
    for (const SCase& c : aCases)
    {
        m_pModel->SetAllSelected(false, true);
        for (const char* szName : c.vStart)
            for (CGenerator* pGenerator : m_pModel->m_vGenerators)
                if (pGenerator->GetName() == szName)
                    pGenerator->SetSelected(true);
        const int nRedraws = m_pApp->m_nRedraws;
        m_pModel->ExtendSelection(c.nMode);
        EXPECT_EQ(SelectedGenerators(), c.szExpected) << "mode " << c.nMode << " from " << c.vStart.size();
        // The closing steps run in every case.
        EXPECT_GT(m_pApp->m_nRedraws, nRedraws);
        EXPECT_TRUE(m_pModel->m_bOutlineDirty);
    }
}

TEST_F(CSelectionExtensionTest, NodeEditingFollowsTheNodeTree)
{
    m_pApp->m_nEditMode = 1;
    struct SCase
    {
        std::vector<CNode*> vStart;
        int32_t nMode;
        const char* szExpected;
    };
    const SCase aCases[] = {
        {{m_pb2}, 0, "a"},
        {{m_pa}, 0, ""}, // its parent is the root node: everything was deselected first
        {{m_pb1}, 1, "b2"},
        {{m_pb3}, 1, "b1"},
        {{m_pb1}, 2, "b3"},
        {{m_pc1}, 3, "c1 c2"},
        {{m_pa}, 4, "b1"}, // no remembered child: the first child
        {{m_pb1}, 5, "c1 c2"},
        {{m_pb1}, 6, "b1 c1 c2"}, // the subtree replaces the former selection
        {{m_pa}, 6, "a b1 b2 b3 c1 c2"},
        {{m_pb2, m_pc2}, 0, "a b1"},
        {{}, 0, ""},
    };
    for (const SCase& c : aCases)
    {
        m_pModel->SetAllSelected(false, true);
        for (CNode* pNode : c.vStart)
            pNode->SetSelected(true);
        m_pModel->ExtendSelection(c.nMode);
        EXPECT_EQ(SelectedNodes(), c.szExpected) << "mode " << c.nMode;
    }
}

TEST_F(CSelectionExtensionTest, NodeEditingPrefersTheChildrenSelectedLastInTheirGenerator)
{
    m_pApp->m_nEditMode = 2;
    // The generator of b1's children remembers its second node as selected.
    m_pc2->SetSelected(true);
    m_pC->StoreSelectedNodeIndices();
    m_pModel->SetAllSelected(false, true);
    m_pb1->SetSelected(true);
    m_pModel->ExtendSelection(4);
    EXPECT_EQ(SelectedNodes(), "c2");
    // The first newly selected node becomes the ray-cast target.
    EXPECT_EQ(m_pModel->m_pRayCastTarget, m_pc2);
}
