// Small answers of the branch to the rest of the system: its detailed type name by skin type, bend
// angles along its spine, the wind weight row per wind mode, and the noise a hand-drawn generator drops.

#include "tests/generators/branch/BranchTestSupport.h"

namespace BranchTest
{
namespace
{
// Types 1 and 2 share one name, so the name alone does not tell those two skin types apart.
TEST(BranchOperations, DetailedTypeNameBySkinType)
{
    struct SCase
    {
        int32_t m_nSkinType;
        const char* m_szName;
    };
    for (const SCase& c : {SCase{0, "Branch_Polygons"}, SCase{1, "Branch_SubD"}, SCase{2, "Branch_SubD"},
                           SCase{3, "Branch_Spine"}})
    {
        // A fresh model for each case, so no skin type carries over from the case before.
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.m_nSkinType);
        EXPECT_EQ(tree.pTrunks->GetDetailedTypeName(), c.m_szName) << c.m_nSkinType;
    }
    // A bare node asked with a null argument answers with the plain name, without a skin suffix.
    CBranchNode cNode;
    EXPECT_EQ(cNode.GetDetailedTypeName(nullptr), "Branch");
}

TEST(BranchOperations, BendAnglesAlongTheSpine)
{
    struct SCase
    {
        std::vector<EyeVec3> m_vPoints;
        // Each pair is the fraction of the spine's length and the bend there in degrees.
        std::vector<std::pair<float, float>> m_vExpected;
    };
    const SCase aCases[] = {
        // Too short: the list stays as it was.
        {{{0, 0, 0}, {0, 0, 1}}, {{-7.0f, -7.0f}}},
        // Straight: no bend anywhere.
        {{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}}},
        // A right angle in the middle; a repeated point bends by nothing.
        {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{0.0f, 0.0f}, {0.5f, 90.0f}, {1.0f, 0.0f}}},
        {{{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 2}},
         {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}}},
    };
    for (const SCase& c : aCases)
    {
        CBranchNode cNode;
        float fLength = 0.0f;
        for (size_t i = 0; i < c.m_vPoints.size(); ++i)
        {
            SSpinePoint sPoint;
            sPoint.m_vPosition = c.m_vPoints[i];
            // The first point has no predecessor and keeps distance 0. The right-angle case gets
            // the distances 0, 1 and 2.
            if (i > 0)
                fLength += (c.m_vPoints[i] - c.m_vPoints[i - 1]).Length();
            sPoint.m_fDistance = fLength;
            cNode.m_sLod0.m_vSpine.push_back(sPoint);
        }
        // The fractions need a second pass, since the full length is known only after the last
        // point: 0, 1 and 2 become 0, 0.5 and 1. Every case is at least 1 long, so the division
        // never meets zero.
        for (SSpinePoint& rPoint : cNode.m_sLod0.m_vSpine)
            rPoint.m_fPercent = rPoint.m_fDistance / fLength;
        // The marker pair must survive in the short case and be gone in the others, which shows
        // that the list is replaced, not appended to.
        std::vector<std::pair<float, float>> vBends = {{-7.0f, -7.0f}};
        cNode.GetBendPoints(vBends);
        // Stops here on a size mismatch, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(vBends.size(), c.m_vExpected.size()) << c.m_vPoints.size();
        for (size_t i = 0; i < vBends.size(); ++i)
        {
            EXPECT_NEAR(vBends[i].first, c.m_vExpected[i].first, 1e-5f) << i;
            EXPECT_NEAR(vBends[i].second, c.m_vExpected[i].second, 1e-3f) << i;
        }
    }
}

// Covers both sides of each switch: 5 is still legacy, 6 has a row to itself, and 7 to 9 share
// one.
TEST(BranchOperations, WindWeightRowPerMode)
{
    struct SCase
    {
        int m_nMode;
        int32_t m_nRecord;
    };
    for (const SCase& c :
         {SCase{0, CBranchNode::eWindLegacyWeight}, SCase{5, CBranchNode::eWindLegacyWeight},
          SCase{6, CBranchNode::eWindGamesWeightValue}, SCase{7, CBranchNode::eWindVfxWeight},
          SCase{8, CBranchNode::eWindVfxWeight}, SCase{9, CBranchNode::eWindVfxWeight}})
    {
        SBranchModel tree;
        tree.SetWindMode(c.m_nMode);
        CBranchNode cNode;
        // The mode is set on the model and this node is built by hand, so the generator pointer is
        // its only link to that mode.
        cNode.m_pGenerator = tree.pTrunks;
        EXPECT_EQ(cNode.GetWindWizardCurveRecord(), c.m_nRecord) << c.m_nMode;
    }
}

TEST(BranchOperations, HandDrawnGeneratorsDropSpineNoise)
{
    SBranchModel tree;
    // Both amounts start above zero, so the zeros checked below can only come from the call.
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Noise:Early:Amount", 0.4f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Noise:Late:Amount", 0.2f);
    // The call is made on the template node but changes the properties passed in, which are the
    // generator's own.
    tree.pTrunks->m_pTemplateNode->ApplyHandDrawnProperties(tree.pTrunks->GetDerivedProperties(), true);
    EXPECT_FLOAT_EQ(SBranchModel::Curve(tree.pTrunks, "Spine:Noise:Early:Amount")->m_fValue, 0.0f);
    EXPECT_FLOAT_EQ(SBranchModel::Curve(tree.pTrunks, "Spine:Noise:Late:Amount")->m_fValue, 0.0f);
}
TEST(BranchOperations, HandDrawnSettingsComeFromTheGenerator)
{
    struct SCase
    {
        float m_fNewFit;
        int32_t m_nNewStyle;
        float m_fResample;
        int32_t m_nResampleStyle;
        // The expected spacing is kept apart from the scalar set because a negative scalar gives
        // 0: 2.0 stays 2.0, while -3.0 becomes 0.0.
        float m_fSpacing;
    };
    // The two styles differ within each case, so a getter that read the other group's property
    // would fail.
    for (const SCase& c : {SCase{0.4f, 1, 2.0f, 0, 2.0f}, SCase{1.5f, 0, -3.0f, 1, 0.0f}})
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Hand Drawn:New:Curve fit", c.m_fNewFit);
        SBranchModel::SetInt(tree.pTrunks, "Hand Drawn:New:Control point style", c.m_nNewStyle);
        SBranchModel::SetCurve(tree.pTrunks, "Hand Drawn:Resample:Curve fit scalar", c.m_fResample);
        SBranchModel::SetInt(tree.pTrunks, "Hand Drawn:Resample:Control point style", c.m_nResampleStyle);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_FLOAT_EQ(pTrunk->GetDefaultStrokeScale(), c.m_fNewFit);
        EXPECT_EQ(pTrunk->GetDefaultStrokeStyle(), c.m_nNewStyle);
        EXPECT_FLOAT_EQ(pTrunk->GetControlPointSpacing(), c.m_fSpacing);
        EXPECT_EQ(pTrunk->GetRefitStyle(), c.m_nResampleStyle);
        // The walked spine's points, in order, after what the list held.
        std::vector<EyeVec3> vPoints = {EyeVec3(9, 9, 9)};
        pTrunk->CollectSpineControlPoints(vPoints);
        // The extra one is the point already in the list. It keeps index 0, so the spine starts at
        // index 1.
        ASSERT_EQ(vPoints.size(), pTrunk->m_vSpine.size() + 1);
        // With two or more points, the front and back compared below are separate entries.
        ASSERT_GE(pTrunk->m_vSpine.size(), 2u);
        EXPECT_LT((vPoints[1] - pTrunk->m_vSpine.front().m_vPosition).Length(), 1e-6f);
        EXPECT_LT((vPoints.back() - pTrunk->m_vSpine.back().m_vPosition).Length(), 1e-6f);
    }
}
} // namespace
} // namespace BranchTest
