// Small questions a branch answers about itself: its season position with inherited offsets, a
// length estimate from generator settings alone, the record the model rescales per level, its
// collision weight and the outline of its walked spine.

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>
#include <cfloat>

using namespace BranchTest;

namespace
{
struct SQueryTree
{
    SQueryTree()
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.5f);
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};
// The leaf-collision pass collapses a branch's skins: from then on the branch asks for a recompute, which
// gives it its skin back and ends the request.
TEST(BranchSmallQueries, ACollapsedSkinAsksForARecomputeUntilTheBranchComputes)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_FALSE(pTrunk->NeedsRecompute());
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumIndices, 0u);
    const EyeVec3 vBefore = rSkin.m_pVertices[rSkin.m_pIndices[0]].m_vPosition;

    pTrunk->ClearSkinVertexData();
    EXPECT_TRUE(pTrunk->NeedsRecompute());
    // The model's search for recompute requests finds it below a node that computes.
    pTrunk->Invalidate();
    bool bFound = false;
    tree.model.FindTreeGenerator()->GetNodes().front()->FindRecomputeRequest(true, bFound);
    EXPECT_TRUE(bFound);

    tree.model.MarkAllDirty();
    ASSERT_TRUE(tree.Compute());
    pTrunk = tree.Trunk();
    EXPECT_FALSE(pTrunk->NeedsRecompute());
    const CSkin& rAgain = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GT(rAgain.m_uiNumIndices, 0u);
    EXPECT_EQ(rAgain.m_pVertices[rAgain.m_pIndices[0]].m_vPosition, vBefore);
}

// Paint wraps around a branch (across the U seam) but not along it (past its base or tip).
TEST(BranchSmallQueries, PaintWrapsAroundTheBranchOnly)
{
    CBranchNode cNode;
    bool bWrapU = false, bWrapV = true;
    cNode.GetLayerWrap(bWrapU, bWrapV);
    EXPECT_TRUE(bWrapU);
    EXPECT_FALSE(bWrapV);
}
} // namespace

TEST(BranchSmallQueries, SeasonPositionAddsStartAndInheritedOffsetsWithinRange)
{
    struct SCase
    {
        float fSeason, fStartOffset, fTrunkDescendantOffset, fLimbDescendantOffset, fExpected;
    };
    // A branch's own descendant offset is for its descendants only: it never moves its own season.
    const SCase aCases[] = {
        {0.5f, 0.0f, 0.0f, 0.0f, 0.5f}, {0.5f, 0.1f, 0.0f, 0.0f, 0.6f},  {0.5f, 0.1f, 0.2f, 0.0f, 0.8f},
        {0.9f, 0.2f, 0.5f, 0.0f, 1.0f}, {0.0f, -0.2f, 0.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f, 0.5f, 0.2f},
        {0.2f, 0.1f, 0.3f, 1.5f, 0.6f},
    };
    for (const SCase& c : aCases)
    {
        SQueryTree s;
        // Without variance every limb shares the offsets.
        for (const char* szName : {"Season:Start offset", "Season:Time scale", "Season:Descendant offset"})
            for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
                SBranchModel::Curve(pGenerator, szName)->SetVariance(0.0f);
        for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
            SBranchModel::SetCurve(pGenerator, "Season:Time scale", 1.0f);
        SBranchModel::SetCurve(s.pLimbs, "Season:Start offset", c.fStartOffset);
        SBranchModel::SetCurve(s.tree.pTrunks, "Season:Descendant offset", c.fTrunkDescendantOffset);
        SBranchModel::SetCurve(s.pLimbs, "Season:Descendant offset", c.fLimbDescendantOffset);
        s.tree.model.m_sTimelineData.m_fSeason = c.fSeason;
        ASSERT_TRUE(s.tree.Compute());
        EXPECT_FLOAT_EQ(s.tree.Trunk()->GetOwnChainOffset(), c.fTrunkDescendantOffset);
        // The trunk has no ancestors: its season is the model's, whatever it hands down.
        EXPECT_NEAR(s.tree.Trunk()->GetSeasonState().m_fSeasonPosition, c.fSeason, 1e-5f);
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(s.pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            const SNodeSeasonState sState = pLimb->GetSeasonState();
            EXPECT_NEAR(sState.m_fSeasonPosition, c.fExpected, 1e-5f) << c.fSeason << " " << c.fStartOffset;
            EXPECT_FALSE(sState.m_bBlownAway);
        }
    }
}

TEST(BranchSmallQueries, LengthEstimateAddsTheShareOfTheParentGeneratorsEstimate)
{
    SQueryTree s;
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(s.pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    // The trunk takes no share of the ground: its own absolute length.
    EXPECT_FLOAT_EQ(pTrunk->GetNominalLength(), 8.0f);
    EXPECT_FLOAT_EQ(vLimbs.front()->GetNominalLength(), 3.0f + 0.5f * 8.0f);
    EXPECT_FLOAT_EQ(pTrunk->EstimateLength(s.pLimbs), 7.0f);
    // The shared template node answers for the generator it is asked about.
    EXPECT_FLOAT_EQ(s.pLimbs->GetTemplateNode()->GetNominalLength(s.pLimbs), 7.0f);
    // A share below 0 adds nothing.
    SBranchModel::SetCurve(s.pLimbs, "Spine:Length:+ % of parent", -0.5f);
    EXPECT_FLOAT_EQ(pTrunk->EstimateLength(s.pLimbs), 3.0f);
}

TEST(BranchSmallQueries, LevelScaleRecordCollisionWeightAndOutline)
{
    SQueryTree s;
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    // The record the model rescales per level is the games weight amount.
    const TPropertyRecordMap& rMap = pTrunk->GetPropertyRecordMap();
    ASSERT_NE(rMap.find("Wind:Games:Weight:Amount"), rMap.end());
    EXPECT_EQ(pTrunk->GetLevelScaleRecord(), rMap.find("Wind:Games:Weight:Amount")->second);
    EXPECT_FLOAT_EQ(pTrunk->GetTipScale(), pTrunk->GetBaseRadius() * pTrunk->m_sLod0.m_fLength);
    EXPECT_GT(pTrunk->GetTipScale(), 0.0f);

    // The outline starts at the first walked point; consecutive kept points are more than 0.1 apart.
    std::vector<EyeVec3> vOutline;
    pTrunk->GetHandDrawnPointsAtStart(vOutline);
    ASSERT_GE(vOutline.size(), 2u);
    EXPECT_EQ(vOutline.front(), pTrunk->m_vSpine.front().m_vPosition);
    for (size_t i = 1; i < vOutline.size(); ++i)
        EXPECT_GT((vOutline[i] - vOutline[i - 1]).Length(), 0.1f);
    // Every walked point lies within 0.1 of a kept one or is kept itself.
    for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
    {
        float fNearest = FLT_MAX;
        for (const EyeVec3& v : vOutline)
            fNearest = std::min(fNearest, (v - rPoint.m_vPosition).Length());
        EXPECT_LE(fNearest, 0.1f + 1e-5f);
    }
}
