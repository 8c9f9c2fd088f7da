// The branch's icon colour by "Skin:Type" and the decorator switch, the names of its two skins, and
// its property tabs in generator and node edit mode.

#include "tests/generators/branch/BranchTestSupport.h"
#include "support/StandInApp.h"

using namespace BranchTest;

namespace
{
// Stands in for the application with a chosen edit mode while it lives.
class CScopedEditMode : public CStandInApp
{
  public:
    explicit CScopedEditMode(int nMode) : m_nMode(nMode) {}
    int GetEditMode() override { return m_nMode; }

  private:
    int m_nMode;
};

TEST(BranchIdentity, IconColourBySkinTypeAndDecorator)
{
    struct SCase
    {
        int32_t nSkinType;
        bool bDecorator;
        float afRgb[3];
    };
    const SCase aCases[] = {{0, false, {133.0f, 35.0f, 7.0f}}, {1, false, {7.0f, 104.0f, 133.0f}},
                            {2, false, {7.0f, 104.0f, 133.0f}}, {3, false, {0.0f, 0.0f, 0.0f}},
                            {3, true, {170.0f, 70.0f, 35.0f}}};
    for (const SCase& c : aCases)
    {
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.nSkinType);
        SBranchModel::SetBool(tree.pTrunks, "Decorator:Enabled", c.bDecorator);
        float afColor[4] = {};
        tree.pTrunks->GetTemplateNode()->GetKindColor(afColor, &tree.pTrunks->GetDerivedProperties());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(afColor[i], c.afRgb[i] / 255.0f, 1e-6f) << c.nSkinType << c.bDecorator;
        EXPECT_EQ(afColor[3], 1.0f);
    }
}

TEST(BranchIdentity, SkinNames)
{
    CBranchNode node;
    EXPECT_EQ(node.GetVertexEditSkinName(0), "Branch");
    EXPECT_EQ(node.GetVertexEditSkinName(1), "Blend");
    EXPECT_EQ(node.GetVertexEditSkinName(2), "Error");
}

TEST(BranchIdentity, PropertyTabsByEditMode)
{
    SBranchModel tree;
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    for (int nMode : {0, 1, 2})
    {
        CScopedEditMode cMode(nMode);
        std::vector<SPropertyTab> vTabs = {{"Old", "", "", ""}};
        pTemplate->GetPropertyTabs(vTabs, &tree.pTrunks->GetDerivedProperties());
        ASSERT_EQ(vTabs.size(), nMode == 0 ? 12u : 11u) << nMode;
        EXPECT_EQ(vTabs.front().m_strTabName, nMode == 0 ? "Gen" : "Spine");
        EXPECT_EQ(vTabs.back().m_strTabName, "Hand Drawn");
        EXPECT_EQ(vTabs[vTabs.size() - 8].m_strFilter, "Skin:");
    }
    // A decorator leaves the caller's list as it is.
    SBranchModel::SetBool(tree.pTrunks, "Decorator:Enabled", true);
    std::vector<SPropertyTab> vTabs = {{"Old", "Old:", "", ""}};
    pTemplate->GetPropertyTabs(vTabs, &tree.pTrunks->GetDerivedProperties());
    ASSERT_EQ(vTabs.size(), 1u);
    EXPECT_EQ(vTabs.front().m_strTabName, "Old");
}
} // namespace
