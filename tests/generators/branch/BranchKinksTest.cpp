// Kinks of a branch spine for bifurcation: a straight spine has none, a right-angle turn gives one
// kink just past its place with the roll that faces it, close kinks merge to the stronger, and the
// spine before the bends is used when asked.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/graph/NodeHandData.h"

#include <cmath>

#include <algorithm>

using namespace BranchTest;

namespace
{
// A LOD 0 spine of unit steps from the origin along +Z, turning to the given directions at the given
// points (direction i is the one of the segment from point i to i + 1).
void SetKinkSpine(CBranchNode& rNode, const std::vector<EyeVec3>& vSteps)
{
    rNode.m_sLod0.m_vSpine.clear();
    EyeVec3 p;
    const float fCount = static_cast<float>(vSteps.size());
    for (size_t i = 0; i <= vSteps.size(); ++i)
    {
        SSpinePoint sPoint;
        sPoint.m_vPosition = p;
        sPoint.m_fPercent = static_cast<float>(i) / fCount;
        rNode.m_sLod0.m_vSpine.push_back(sPoint);
        if (i < vSteps.size())
            p = p + vSteps[i];
    }
}

std::vector<EyeVec3> Steps(size_t nCount, const std::vector<std::pair<size_t, EyeVec3>>& vTurns)
{
    std::vector<EyeVec3> vSteps(nCount, EyeVec3(0.0f, 0.0f, 1.0f));
    for (const auto& rTurn : vTurns)
        for (size_t i = rTurn.first; i < nCount; ++i)
            vSteps[i] = rTurn.second;
    return vSteps;
}

TEST(BranchKinks, StraightSpineHasNoKinkUnlessTheThresholdIsZero)
{
    CBranchNode node;
    SetKinkSpine(node, Steps(10, {}));
    std::vector<std::pair<float, float>> vKinks;
    node.FindBifurcations(0.5f, 0.25f, 0.1f, 0.5f, vKinks, false);
    EXPECT_TRUE(vKinks.empty());
    // Threshold 0: every interior point qualifies with strength 0; the merge keeps one per half spacing.
    node.FindBifurcations(0.0f, 0.25f, 0.4f, 0.5f, vKinks, false);
    ASSERT_FALSE(vKinks.empty());
    EXPECT_LT(vKinks.size(), 9u);
    for (size_t i = 1; i < vKinks.size(); ++i)
        EXPECT_GE(vKinks[i].first - vKinks[i - 1].first, 0.2f - 1e-5f);
}

TEST(BranchKinks, RightAngleTurnGivesOneKinkWithItsRoll)
{
    CBranchNode node;
    // Points 0 .. 10; the turn to +Y at point 5 (fraction 0.5).
    SetKinkSpine(node, Steps(10, {{5, EyeVec3(0.0f, 1.0f, 0.0f)}}));
    std::vector<std::pair<float, float>> vKinks;
    node.FindBifurcations(0.5f, 0.25f, 0.1f, 0.5f, vKinks, false);
    ASSERT_EQ(vKinks.size(), 1u);
    // 90 degrees: the full angle share moves the position by 0.01.
    EXPECT_NEAR(vKinks[0].first, 0.51f, 1e-5f);
    // The kink faces between the incoming and the outgoing direction: 135 degrees from the frame's
    // second axis.
    EXPECT_NEAR(std::fabs(vKinks[0].second), 135.0f / 360.0f, 1e-3f);
}

TEST(BranchKinks, CloseKinksMergeToTheStronger)
{
    CBranchNode node;
    // A 30 degree turn at point 4 and a 60 degree turn at point 5: closer than half the spacing.
    const float c30 = std::cos(0.5236f), s30 = std::sin(0.5236f);
    const float c90 = 0.0f, s90 = 1.0f;
    SetKinkSpine(node, Steps(10, {{4, EyeVec3(0.0f, s30, c30)}, {5, EyeVec3(0.0f, s90, c90)}}));
    std::vector<std::pair<float, float>> vKinks;
    node.FindBifurcations(0.1f, 0.25f, 0.4f, 1.0f, vKinks, false);
    ASSERT_EQ(vKinks.size(), 1u);
    // Locality 1 ranks by angle alone: the 60 degree kink at 0.5 stays.
    EXPECT_NEAR(vKinks[0].first, 0.5f + (60.0f / 90.0f) * 0.01f, 1e-4f);
    // Equal turns keep the earlier.
    SetKinkSpine(node, Steps(10, {{4, EyeVec3(0.0f, s30, c30)}, {5, EyeVec3(0.0f, 0.866f, 0.5f)}}));
    vKinks.clear();
    node.FindBifurcations(0.1f, 0.25f, 0.4f, 1.0f, vKinks, false);
    ASSERT_EQ(vKinks.size(), 1u);
    EXPECT_NEAR(vKinks[0].first, 0.4f + (30.0f / 90.0f) * 0.01f, 1e-3f);
}

// A bent branch: its kinks after the bend, none before it when asked for the spine before the bends.
TEST(BranchKinks, BeforeBendEditsUsesTheUnbentSpine)
{
    SBranchModel tree;
    SBranchModel::SetInt(tree.pTrunks, "Segments:Accuracy", 21);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    std::vector<std::pair<float, float>> vKinks;
    pTrunk->FindBifurcations(0.5f, 0.25f, 0.1f, 1.0f, vKinks, true);
    EXPECT_TRUE(vKinks.empty());
    // A sharp sideways bend over a short range.
    const EyeVec3 vGrab = pTrunk->m_vSpine[11].m_vPosition;
    pTrunk->ApplyBendAt(0.5f, 0.55f, vGrab, vGrab + pTrunk->m_matStartFrame.GetRow(0) * 3.0f, true, 0.0f, false);
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_FALSE(pTrunk->m_vBendSamples.empty());
    vKinks.clear();
    pTrunk->FindBifurcations(0.5f, 0.25f, 0.1f, 1.0f, vKinks, false);
    EXPECT_FALSE(vKinks.empty());
    vKinks.clear();
    pTrunk->FindBifurcations(0.5f, 0.25f, 0.1f, 1.0f, vKinks, true);
    EXPECT_TRUE(vKinks.empty());
}
// End to end: a zigzag trunk computed by the model has kinks, and a generator in "Bifurcation" mode
// puts one child at each kink the trunk finds with the generator's threshold, spacing and locality.
TEST(BranchKinks, BifurcationChildrenSitAtTheKinksOfAComputedTrunk)
{
    for (float fThreshold : {0.1f, 0.3f})
    {
        SCOPED_TRACE(fThreshold);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Zigzag:Intensity", 1.5f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Zigzag:Segment length:Absolute", 2.5f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Zigzag:Segment length:+ Relative", 0.0f);
        CGenerator* pForks = tree.AddBranches(tree.pTrunks, 1, "Forks");
        SBranchModel::SetInt(pForks, "Generation:Mode", 7);
        SBranchModel::SetCurve(pForks, "Generation:Bifurcation:Threshold", fThreshold);
        SBranchModel::SetCurve(pForks, "Generation:Bifurcation:Spacing", 0.1f);
        SBranchModel::SetCurve(pForks, "Generation:Bifurcation:Locality", 0.0f);
        SBranchModel::SetCurve(pForks, "Generation:First", 0.0f);
        SBranchModel::SetCurve(pForks, "Generation:Last", 1.0f);
        SBranchModel::SetCurve(pForks, "Spine:Length:Absolute", 2.0f);
        SBranchModel::SetCurve(pForks, "Spine:Length:+ % of parent", 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);

        std::vector<std::pair<float, float>> vKinks;
        pTrunk->FindBifurcations(fThreshold, 0.25f, 0.05f, 0.0f, vKinks, true);
        ASSERT_GE(vKinks.size(), 2u);
        const std::vector<CBranchNode*> vForks = SBranchModel::Nodes(pForks);
        ASSERT_EQ(vForks.size(), vKinks.size());
        std::vector<float> vPlaces;
        for (CBranchNode* pFork : vForks)
            vPlaces.push_back(pFork->m_fAbsoluteStartPercent);
        std::sort(vPlaces.begin(), vPlaces.end());
        std::sort(vKinks.begin(), vKinks.end());
        for (size_t i = 0; i < vKinks.size(); ++i)
        {
            EXPECT_NEAR(vPlaces[i], std::clamp(vKinks[i].first, 0.0f, 1.0f), 1e-5f) << i;
            // Each sits where the trunk turns: the spine bends across it by more than 20 degrees.
            const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
            size_t k = 1;
            while (k + 1 < vSpine.size() && vSpine[k].m_fPercent < vPlaces[i])
                ++k;
            ASSERT_LT(k + 2, vSpine.size());
            ASSERT_GE(k, 3u);
            EyeVec3 vIn = vSpine[k - 2].m_vPosition - vSpine[k - 3].m_vPosition;
            EyeVec3 vOut = vSpine[k + 2].m_vPosition - vSpine[k + 1].m_vPosition;
            vIn.Normalize();
            vOut.Normalize();
            EXPECT_LT(vIn.Dot(vOut), std::cos(20.0f * 3.14159265f / 180.0f)) << vPlaces[i];
        }
    }
}
} // namespace
