// Lengths taken from a shape control: descendants of a branch with a shape-control sphere reach from
// their start to the sphere's far side, scaled by their shape scale and, above the deepest controlled
// level, by the distribution; "Stop shape control" ends the chain; the generator graph's
// shape-control depth follows the branch's rules.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// A trunk 10 long with a sphere of radius 6 (flat size profile) at its middle, limbs on it and twigs on
// the limbs, all straight.
struct SControlledTree
{
    SControlledTree()
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetInt(tree.pTrunks, "Shape Control:Style", 1);
        SBranchModel::SetCurve(tree.pTrunks, "Shape Control:Position", 0.5f);
        SBranchModel::Curve(tree.pTrunks, "Shape Control:Position")->SetVariance(0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Shape Control:Size:Absolute", 6.0f);
        SBranchModel::Curve(tree.pTrunks, "Shape Control:Size:Absolute")->SetVariance(0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Shape Control:Size:+ % of size", 0.0f);
        SBranchModel::SetProfilePreset(tree.pTrunks, "Shape Control:Size:Absolute", 1);
        pLimbs = tree.AddBranches(tree.pTrunks, 4, "Limbs");
        pTwigs = tree.AddBranches(pLimbs, 2, "Twigs");
        for (CGenerator* pGenerator : {pLimbs, pTwigs})
        {
            SBranchModel::SetCurve(pGenerator, "Spine:Length:Absolute", 0.7f);
            SBranchModel::SetCurve(pGenerator, "Spine:Length:+ % of parent", 0.0f);
            SBranchModel::SetCurve(pGenerator, "Skin:Radius:Absolute", 0.05f);
            SBranchModel::SetCurve(pGenerator, "Skin:Radius:+ % of parent", 0.0f);
        }
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
    CGenerator* pTwigs = nullptr;
};

// The distance from P along the unit direction D to the far side of the sphere (C, R).
float DistanceThroughSphere(const EyeVec3& P, const EyeVec3& D, const EyeVec3& C, float R)
{
    const float m = (C - P).Dot(D);
    const float fOffset = (P - C).Length();
    return m + std::sqrt(m * m - (fOffset * fOffset - R * R));
}

// The branch's start direction: the growth axis of its first spine point.
EyeVec3 StartDirection(CBranchNode* pBranch)
{
    return pBranch->m_vSpine.front().m_mOrientation.GetRow(2).Normalized();
}
} // namespace

TEST(BranchShapeControlLength, DescendantsReachTheSphereScaledByLevel)
{
    struct SCase
    {
        float m_fShapeScale;
        float m_fDistribution;
        bool m_bStop;      // the limbs stop shape control
        bool m_bTwigLevel; // the twigs are shape-controlled too
        int32_t m_nDepth;  // the trunk generator's shape-control depth
    };
    const SCase aCases[] = {
        {1.0f, 0.5f, false, true, 2},
        {0.5f, 0.5f, false, true, 2},
        {1.0f, 0.8f, false, true, 2},
        {1.0f, 0.5f, true, false, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fShapeScale << " " << c.m_fDistribution << " " << c.m_bStop);
        SControlledTree t;
        SBranchModel::SetCurve(t.tree.pTrunks, "Shape Control:Distribution", c.m_fDistribution);
        SBranchModel::Curve(t.tree.pTrunks, "Shape Control:Distribution")->SetVariance(0.0f);
        for (CGenerator* pGenerator : {t.pLimbs, t.pTwigs})
        {
            SBranchModel::SetCurve(pGenerator, "Spine:Length:Shape scale", c.m_fShapeScale);
            SBranchModel::Curve(pGenerator, "Spine:Length:Shape scale")->SetVariance(0.0f);
        }
        SBranchModel::SetBool(t.pLimbs, "Spine:Length:Stop shape control", c.m_bStop);
        ASSERT_TRUE(t.tree.Compute());
        EXPECT_EQ(t.tree.pTrunks->m_nDepthBelow, c.m_nDepth);
        CBranchNode* pTrunk = t.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(pTrunk->m_bHasShapeControl);
        const EyeVec3 C = pTrunk->m_vShapeControlAnchor;
        const float R = pTrunk->m_fShapeControlSize;
        ASSERT_NEAR(R, 6.0f, 1e-4f);

        int32_t nLimbs = 0, nTwigs = 0;
        for (CBranchNode* pLimb : SBranchModel::Nodes(t.pLimbs))
        {
            if (!pLimb->m_bValidPosition || pLimb->m_vSpine.empty())
                continue;
            ++nLimbs;
            const float L = pLimb->GetLength();
            if (c.m_bStop)
            {
                // Its own length.
                EXPECT_NEAR(L, 0.7f, 1e-3f);
                continue;
            }
            // Limbs lie above the deepest controlled level (the twigs): the distribution shares them out.
            const float fExpected = DistanceThroughSphere(pLimb->m_vecStart, StartDirection(pLimb), C, R) *
                                    c.m_fDistribution * c.m_fShapeScale;
            EXPECT_NEAR(L, fExpected, 2e-3f * std::max(1.0f, fExpected));
            for (EyeDisplayObject* pChild : pLimb->GetChildren())
            {
                CBranchNode* pTwig = dynamic_cast<CBranchNode*>(pChild);
                if (pTwig == nullptr)
                    continue;
                if (!pTwig->m_bValidPosition || pTwig->m_vSpine.empty())
                    continue;
                const float fTwigFull = DistanceThroughSphere(pTwig->m_vecStart, StartDirection(pTwig), C, R);
                ++nTwigs;
                // The deepest level takes the full distance.
                EXPECT_NEAR(pTwig->GetLength(), fTwigFull * c.m_fShapeScale,
                            2e-3f * std::max(1.0f, fTwigFull));
            }
        }
        EXPECT_GT(nLimbs, 0);
        if (c.m_bTwigLevel)
        {
            EXPECT_GT(nTwigs, 0);
        }
    }
}

TEST(BranchShapeControlLength, NoEnvelopeMeansNoSpine)
{
    // A sphere too small to hold the limbs' starts gives them no length: they are not built.
    SControlledTree t;
    SBranchModel::SetCurve(t.tree.pTrunks, "Shape Control:Size:Absolute", 0.5f);
    SBranchModel::SetCurve(t.tree.pTrunks, "Shape Control:Position", 1.5f);
    ASSERT_TRUE(t.tree.Compute());
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(t.pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    for (CBranchNode* pLimb : vLimbs)
        EXPECT_TRUE(!pLimb->m_bValidPosition || pLimb->m_vSpine.empty());
    // The shape-control answers themselves: outside the sphere, from its centre, and a style that has none.
    CBranchNode* pTrunk = t.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const EyeVec3 C = pTrunk->m_vShapeControlAnchor;
    EXPECT_FLOAT_EQ(
        pTrunk->GetShapeControlDistance(C + EyeVec3(5.0f, 0.0f, 0.0f), C, EyeVec3(1.0f, 0.0f, 0.0f), 1.0f, 0),
        -1.0f);
    EXPECT_NEAR(pTrunk->GetShapeControlDistance(C, C, EyeVec3(0.0f, 1.0f, 0.0f), 2.0f, 1), 0.5f * 2.0f,
                1e-5f);
    SBranchModel::SetInt(t.tree.pTrunks, "Shape Control:Style", 0);
    ASSERT_TRUE(t.tree.Compute());
    pTrunk = t.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_FLOAT_EQ(pTrunk->GetShapeControlDistance(C, C, EyeVec3(0.0f, 1.0f, 0.0f), 1.0f, 0), -1.0f);
}

TEST(BranchShapeControlLength, DistributionStyleAndStopRulesOfTheGeneratorGraph)
{
    SBranchModel tree;
    CBranchNode* pTemplate = static_cast<CBranchNode*>(tree.pTrunks->GetTemplateNode());
    ASSERT_NE(pTemplate, nullptr);
    struct SCase
    {
        int32_t m_nStyle;
        int32_t m_nDistributionStyle;
        bool m_bStop;
        bool m_bStart;
        bool m_bMagnet;
    };
    const SCase aCases[] = {{0, 0, false, false, false},
                            {1, 0, false, true, false},
                            {2, 1, true, true, true},
                            {0, 1, true, false, true}};
    for (const SCase& c : aCases)
    {
        SBranchModel::SetInt(tree.pTrunks, "Shape Control:Style", c.m_nStyle);
        SBranchModel::SetInt(tree.pTrunks, "Shape Control:Distribution style", c.m_nDistributionStyle);
        SBranchModel::SetBool(tree.pTrunks, "Spine:Length:Stop shape control", c.m_bStop);
        bool bStart = !c.m_bStart, bStop = !c.m_bStop;
        pTemplate->GetGraphMarkRule(tree.pTrunks->GetDerivedProperties(), false, bStart, bStop);
        EXPECT_EQ(bStart, c.m_bStart);
        EXPECT_EQ(bStop, c.m_bStop);
        EXPECT_EQ(pTemplate->IsMagnetMode(tree.pTrunks->GetDerivedProperties()), c.m_bMagnet);
    }
    EXPECT_TRUE(pTemplate->CarriesGraphMark());
}
