// Which click-place list a click on a node places into: the edit node's generator keeps its own list,
// or takes the lowest one its siblings leave free; a click on an unrelated node places nothing.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "render/EditTools.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

using namespace TreeModelTest;

namespace
{
struct SClickTree
{
    SClickTree()
    {
        tree.ShowRoot();
        pParent = tree.AddManualGenerator(tree.pRootGenerator);
        pClicked = tree.AddNode(pParent, tree.pRoot, 0, 1.0f);
        pEditGenerator = tree.AddManualGenerator(pParent);
        pEdit = tree.AddNode(pEditGenerator, pClicked, 0, 1.0f);
        pEditGenerator->m_pClickPlaceProperty->SetInt(0);
        tools.SetTreeModel(&tree.model);
        // The edit node is the model's ray-cast target.
        tree.model.m_pRayCastTarget = pEdit;
    }
    ~SClickTree() { tree.model.m_pRayCastTarget = nullptr; }
    // Siblings of the edit generator under the clicked one, with these lists.
    void AddSiblings(const std::vector<int32_t>& vLists)
    {
        for (int32_t n : vLists)
            tree.AddManualGenerator(pParent)->m_pClickPlaceProperty->SetInt(n);
    }
    STestModel tree;
    CEditTools tools;
    CGenerator* pParent = nullptr;
    CGenerator* pEditGenerator = nullptr;
    CNode* pClicked = nullptr;
    CNode* pEdit = nullptr;
};
} // namespace

TEST(EditToolsClickListTest, TheEditGeneratorTakesTheLowestFreeList)
{
    constexpr int32_t c_nUnchanged = -100;
    const struct
    {
        const char* szName;
        std::vector<int32_t> vSiblings;
        int32_t nOwn;
        int32_t nExpected, nStored;
    } aCases[] = {{"siblings use 1, 2 and 4", {1, 2, 4}, 0, 3, 3},
                  {"no siblings", {}, 0, 1, 1},
                  {"an own list is kept", {1, 2}, 5, 5, 5},
                  {"all nine are used: nothing is stored", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 0, c_nUnchanged}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SClickTree t;
        t.AddSiblings(c.vSiblings);
        t.pEditGenerator->m_pClickPlaceProperty->SetInt(c.nOwn);
        const int32_t nBefore = int32_t(t.pEditGenerator->m_pClickPlaceProperty->GetInt());
        EXPECT_EQ(t.tools.GetClickList(t.pClicked), c.nExpected);
        EXPECT_EQ(t.pEditGenerator->m_pClickPlaceProperty->GetInt(), c.nStored == c_nUnchanged ? nBefore : c.nStored);
        // A forced list wins over all of it.
        t.tools.SetForcedClickList(7);
        EXPECT_EQ(t.tools.GetClickList(t.pClicked), 7);
    }
}

TEST(EditToolsClickListTest, OtherNodesPlaceByTheirOwnGenerator)
{
    SClickTree t;
    // The edit node itself: its generator's last used list.
    t.pEditGenerator->SetClickGroup(4);
    EXPECT_EQ(t.tools.GetClickList(t.pEdit), 4);
    // Another node of the same generator: list 1.
    CNode* pTwin = t.tree.AddNode(t.pEditGenerator, t.pClicked, 0, 1.0f);
    EXPECT_EQ(t.tools.GetClickList(pTwin), 1);
    // An unrelated node: a warning and no new nodes.
    CGenerator* pOther = t.tree.AddManualGenerator(t.tree.pRootGenerator);
    CNode* pStranger = t.tree.AddNode(pOther, t.tree.pRoot, 0, 1.0f);
    {
        CCapturedOutput cOutput(false);
        EXPECT_EQ(t.tools.GetClickList(pStranger), 0);
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find("<warning>The selected node is not a child of the clicked node.  No new nodes "
                               "added."),
                  std::string::npos)
            << strText;
    }
    // Without an edit node: the clicked generator's last used list.
    t.tree.model.m_pRayCastTarget = nullptr;
    t.pParent->SetClickGroup(2);
    for (CGenerator* p : t.tree.model.m_vGenerators)
        p->SetSelected(false);
    EXPECT_EQ(t.tools.GetClickList(t.pClicked), 2);
}
