// The four handles of a frond: at the tip of the full frond's spine (also after the lower levels were
// built), their rings growing with the frond's width; a list too short ends with a warning.

#include "tests/generators/frond/FrondTestSupport.h"

#include "generators/common/Manipulator.h"

using namespace FrondTest;

namespace
{
TEST(FrondManipulators, HandlesSitAtTheFullSpinesTipAndGrowWithTheWidth)
{
    SFrondModel tree;
    // Lower detail levels have to exist before the handles are built, because a handle placed from
    // a reduced spine would miss the full frond's tip. That is why ComputeLods runs ahead of
    // BuildFrondManipulators.
    SFrondModel::SetProfilePreset(tree.pFronds, "Dynamic LOD:Mesh", KindCurvePreset("Linear decay"));
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    std::vector<void*> vSlots;
    pFrond->AddManipulators(vSlots);
    ASSERT_EQ(vSlots.size(), 4u);
    // The list is sized from the slot count beforehand, since the builder fills existing entries
    // by index.
    std::vector<SManipulator> vList(vSlots.size());
    pFrond->BuildFrondManipulators(vList);
    const SFrondSpinePoint& rTip = pFrond->m_vSpinePoints.back();
    // The tip of the trunk the frond covers: the full-detail spine's last point.
    EXPECT_LT((rTip.m_vPosition - tree.Trunk()->m_sLod0.m_vSpine.back().m_vPosition).Length(), 1e-4f);
    // Row 2 is the spine's axis at the tip, so Roll and Width scale sit 0.75 beyond the tip and
    // Fold and Curl 0.75 before it.
    const EyeVec3 vPlus = rTip.m_vPosition + rTip.m_mOrientation.GetRow(2) * 0.75f;
    const EyeVec3 vMinus = rTip.m_vPosition - rTip.m_mOrientation.GetRow(2) * 0.75f;
    // A frond 2 wide gives r = 0.6: Roll and Fold rings span 0.6 to 1.1625, Curl 1.5 to 2.0625.
    // Fold and Curl share a centre, and the extra 0.9 keeps their rings apart.
    const float r = 0.3f * pFrond->m_fMaxWidth;
    const struct
    {
        const char* szName;
        int32_t nKind;
        int32_t nRecord;
        EyeVec3 vAt;
        float fInner;
    } aCases[] = {
        {"Roll", 4, CFrondNode::eRoll, vPlus, r},
        {"Width scale", 5, CFrondNode::eScaleWidth, vPlus - rTip.m_mOrientation.GetRow(1) * 0.75f, 0.0f},
        {"Fold", 4, CFrondNode::eFold, vMinus, r},
        {"Curl", 4, CFrondNode::eCurl, vMinus, r + 0.9f}};
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(aCases[k].szName);
        const SManipulator& m = vList[k];
        EXPECT_EQ(m.m_strName, aCases[k].szName);
        EXPECT_EQ(m.m_nKind, aCases[k].nKind);
        EXPECT_EQ(m.m_nValueIndex, aCases[k].nRecord);
        EXPECT_EQ(m.m_pOwner, pFrond);
        EXPECT_LT((m.m_vPosition - aCases[k].vAt).Length(), 1e-4f);
        // Width scale is kind 5, so its 0 inner radius in the table is only a filler and is not
        // compared.
        if (m.m_nKind == 4)
        {
            EXPECT_NEAR(m.m_fInnerRadius, aCases[k].fInner, 1e-5f);
            EXPECT_NEAR(m.m_fOuterRadius, aCases[k].fInner + 0.5625f, 1e-5f);
        }
    }
}

TEST(FrondManipulators, AShortListGetsTheHandlesThatFit)
{
    SFrondModel tree;
    ASSERT_TRUE(tree.Compute());
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    std::vector<void*> vSlots;
    pFrond->AddManipulators(vSlots);
    // Two entries for four handles: the builder must stop at the list's end, and the handles that
    // fit keep their usual order.
    std::vector<SManipulator> vList(2);
    pFrond->BuildFrondManipulators(vList);
    EXPECT_EQ(vList[0].m_strName, "Roll");
    EXPECT_EQ(vList[1].m_strName, "Width scale");
}
} // namespace
