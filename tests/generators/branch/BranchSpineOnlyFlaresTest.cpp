// Small branch answers that depend on the branch's kind of skin and weld: the base radius of a
// "Spine only" branch, the flares' pinch of a welded branch, and the wind weight style record the
// model sets with the rescaled weights.

#include "tests/generators/branch/BranchTestSupport.h"

namespace BranchTest
{
TEST(BranchSkinKindAnswers, ASpineOnlyBranchAnswersItsParentsBaseRadius)
{
    struct SCase
    {
        int32_t m_nSkinType;
        bool m_bParents;
    };
    for (const SCase& c : {SCase{0, false}, SCase{3, true}})
    {
        SCOPED_TRACE(c.m_nSkinType);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", 1.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.25f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetInt(pLimbs, "Skin:Type", c.m_nSkinType);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_FALSE(vLimbs.empty());
        CBranchNode* pLimb = vLimbs.front();
        ASSERT_NE(pTrunk->GetBaseRadius(), pLimb->m_fStartRadius);
        EXPECT_FLOAT_EQ(pLimb->GetBaseRadius(), c.m_bParents ? pTrunk->GetBaseRadius() : pLimb->m_fStartRadius);
        // The collision objects weigh the branch by that radius.
        EXPECT_FLOAT_EQ(pLimb->GetTipScale(), pLimb->GetBaseRadius() * pLimb->m_sLod0.m_fLength);
    }
}

TEST(BranchSkinKindAnswers, WeldedFlaresPinchIntoTheWeld)
{
    SWeldedLimbsTree t(0.0f);
    SBranchModel::SetCurve(t.pLimbs, "Displacement:Flares:Radius", 0.5f);
    SBranchModel::SetCurve(t.pLimbs, "Displacement:Flares:Height", 0.5f);
    SBranchModel::SetCurve(t.pLimbs, "Displacement:Flares:Pinch", 0.25f);
    ASSERT_TRUE(t.tree.Compute());
    const std::vector<CBranchNode*> vLimbs = t.WeldedLimbs();
    ASSERT_FALSE(vLimbs.empty());
    CBranchNode* pLimb = vLimbs.front();
    ASSERT_NE(pLimb->m_pWeld, nullptr);
    ASSERT_TRUE(pLimb->m_pWeld->m_bHasRadius);
    SFlareSettings sFlares;
    pLimb->FillFlareSettings(sFlares);
    EXPECT_FLOAT_EQ(sFlares.m_fPinch, 1.0f);
    // Not welding in this compute, or a weld without a radius: the branch's own pinch.
    pLimb->m_pWeld->m_bHasRadius = false;
    pLimb->FillFlareSettings(sFlares);
    EXPECT_FLOAT_EQ(sFlares.m_fPinch, 0.25f);
    pLimb->m_pWeld->m_bHasRadius = true;
    pLimb->m_uFlagsA &= static_cast<uint8_t>(~1u);
    pLimb->FillFlareSettings(sFlares);
    EXPECT_FLOAT_EQ(sFlares.m_fPinch, 0.25f);
}

TEST(BranchSkinKindAnswers, TheWindWeightStyleRecordIsTheGamesWeightStyle)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const TPropertyRecordMap& rMap = pTrunk->GetPropertyRecordMap();
    ASSERT_NE(rMap.find("Wind:Games:Weight:Style"), rMap.end());
    EXPECT_EQ(pTrunk->GetLevelSwitchRecord(), rMap.find("Wind:Games:Weight:Style")->second);
}
} // namespace BranchTest
