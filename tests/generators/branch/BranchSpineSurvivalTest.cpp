// Which branches the spine walk keeps: the up and down prunes by start direction, the "Spine only" skin
// that the kill ratio spares, the node edit of "Spine:Break:Broken" that forces or forbids a break, and
// the interior prune that removes twigs turned toward the middle of their parent's siblings.

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace BranchTest;

namespace
{
constexpr int32_t c_nKillRatioMessage = 19;

bool IsKept(const CBranchNode* pNode)
{
    return pNode->m_bValidPosition && !pNode->m_vSpine.empty();
}

// The trunk stands up; one limb leaves it at the start angle (0 along the trunk, 0.5 across it, 1 back
// down).
struct SLimbTree
{
    explicit SLimbTree(float fStartAngle, int nLimbs = 1)
    {
        pLimbs = tree.AddBranches(tree.pTrunks, nLimbs, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 6.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", fStartAngle);
        SBranchModel::Curve(pLimbs, "Spine:Orientation:Start angle")->SetVariance(0.0f);
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

// Up and down prunes compare the value with the share of the half turn between the start direction
// and straight up (or down): at 0.5 only branches that rise (fall) at all are removed.
TEST(BranchSpineSurvival, UpAndDownPrunesBySlopeOfTheStartDirection)
{
    struct SCase
    {
        float m_fStartAngle;
        float m_fExpectedRise; // z of the start direction
        bool m_bKeptByUp;
        bool m_bKeptByDown;
    };
    const float c_fHalfRoot = std::sqrt(0.5f);
    const SCase aCases[] = {
        {0.0f, 1.0f, false, true},          {0.25f, c_fHalfRoot, false, true}, {0.5f, 0.0f, true, true},
        {0.75f, -c_fHalfRoot, true, false}, {1.0f, -1.0f, true, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_fStartAngle);
        // Unpruned first: the fixture's start direction.
        {
            SLimbTree limb(c.m_fStartAngle);
            ASSERT_TRUE(limb.tree.Compute());
            const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(limb.pLimbs);
            ASSERT_EQ(vLimbs.size(), 1u);
            ASSERT_TRUE(IsKept(vLimbs[0]));
            EXPECT_NEAR(vLimbs[0]->m_vSpine.front().m_mOrientation.GetRow(2).z, c.m_fExpectedRise, 1e-4f);
        }
        for (const char* szPrune : {"Spine:Prune:Up", "Spine:Prune:Down"})
        {
            SCOPED_TRACE(szPrune);
            SLimbTree limb(c.m_fStartAngle);
            SBranchModel::SetCurve(limb.pLimbs, szPrune, 0.5f);
            ASSERT_TRUE(limb.tree.Compute());
            const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(limb.pLimbs);
            ASSERT_EQ(vLimbs.size(), 1u);
            const bool bExpected = std::string(szPrune) == "Spine:Prune:Up" ? c.m_bKeptByUp : c.m_bKeptByDown;
            EXPECT_EQ(IsKept(vLimbs[0]), bExpected);
            // The trunk itself is pruned by nothing on the limbs' generator.
            EXPECT_TRUE(IsKept(limb.tree.Trunk()));
        }
    }
}

// A trunk 20 long and 1 thick exceeds a kill ratio of 19; a "Spine only" trunk is never measured.
TEST(BranchSpineSurvival, SpineOnlySkinIsExemptFromTheKillRatio)
{
    struct SCase
    {
        int32_t m_nSkinType;
        bool m_bKept;
    };
    for (const SCase& c : {SCase{0, false}, SCase{3, true}})
    {
        SCOPED_TRACE(c.m_nSkinType);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.m_nSkinType);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Length kill ratio", 19.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(IsKept(pTrunk), c.m_bKept);
        EXPECT_EQ(HasMessage(tree.pTrunks, pTrunk, c_nKillRatioMessage), !c.m_bKept);
        if (c.m_bKept)
        {
            EXPECT_NEAR(pTrunk->m_fSpineLength, 20.0f, 1e-3f);
        }
    }
}

// The node edit of "Spine:Break:Broken" decides over the chance: code 1 always breaks, code 2 never,
// no edit lets the chance draw. A forced break sits at the break spot, but never closer to the base
// than the parent's radius (spot at least Rp / L).
TEST(BranchSpineSurvival, BrokenEditForcesOrForbidsTheBreak)
{
    struct SCase
    {
        const char* m_szName;
        float m_fChance;
        int32_t m_nEditCode; // -1: unedited
        bool m_bBroken;
    };
    const SCase aCases[] = {
        {"ChanceOneUnedited", 1.0f, -1, true}, {"ChanceZeroUnedited", 0.0f, -1, false},
        {"ChanceZeroEditOne", 0.0f, 1, true},  {"ChanceOneEditTwo", 1.0f, 2, false},
        {"ChanceOneEditZero", 1.0f, 0, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SLimbTree limb(0.5f, 3);
        SBranchModel::SetCurve(limb.pLimbs, "Spine:Break:Chance", c.m_fChance);
        SBranchModel::Curve(limb.pLimbs, "Spine:Break:Spot")->SetVariance(0.0f);
        // A spot well inside the parent's radius: the break moves out to Rp / L.
        SBranchModel::SetCurve(limb.pLimbs, "Spine:Break:Spot", 0.01f);
        ASSERT_TRUE(limb.tree.Compute());
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(limb.pLimbs);
        ASSERT_EQ(vLimbs.size(), 3u);
        if (c.m_nEditCode >= 0)
        {
            for (CBranchNode* pLimb : vLimbs)
            {
                pLimb->m_vEdits.emplace_back().SetOffsetInt(c.m_nEditCode);
                pLimb->m_aValues[CBranchNode::eSpineBreakBroken].m_nEditIndex =
                    static_cast<int16_t>(pLimb->m_vEdits.size() - 1);
            }
            ASSERT_TRUE(limb.tree.Compute());
            vLimbs = SBranchModel::Nodes(limb.pLimbs);
            ASSERT_EQ(vLimbs.size(), 3u);
        }
        for (CBranchNode* pLimb : vLimbs)
        {
            ASSERT_TRUE(IsKept(pLimb));
            if (c.m_nEditCode >= 0)
            {
                const SNodeEdit* pEdit =
                    pLimb->m_aValues[CBranchNode::eSpineBreakBroken].GetEdit(pLimb->m_vEdits);
                ASSERT_NE(pEdit, nullptr);
                ASSERT_EQ(pEdit->GetOffsetInt(), c.m_nEditCode);
            }
            EXPECT_EQ(pLimb->m_bBroken, c.m_bBroken);
            if (!c.m_bBroken)
            {
                EXPECT_FLOAT_EQ(pLimb->m_fBreakSpot, -1.0f);
                continue;
            }
            ASSERT_GT(pLimb->m_fParentRadius, 0.0f);
            const float fLowest = pLimb->m_fParentRadius / pLimb->m_fSpineLength;
            ASSERT_GT(fLowest, 0.01f);
            EXPECT_NEAR(pLimb->m_fBreakSpot, fLowest, 1e-5f);
            EXPECT_NEAR(pLimb->m_sLod0.m_fLength, fLowest * pLimb->m_fSpineLength, 0.01f);
        }
    }
}
} // namespace

namespace
{
// Four twigs on each limb of an upright trunk; the twigs' generator prunes the interior at fThreshold.
struct SInteriorTree
{
    SInteriorTree(int nLimbs, float fThreshold) : limb(0.35f, nLimbs)
    {
        pTwigs = limb.tree.AddBranches(limb.pLimbs, 4, "Twigs");
        SBranchModel::SetCurve(pTwigs, "Spine:Length:Absolute", 1.0f);
        SBranchModel::SetCurve(pTwigs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pTwigs, "Spine:Orientation:Start angle", 0.4f);
        SBranchModel::SetCurve(pTwigs, "Spine:Prune:Interior", fThreshold);
    }
    SLimbTree limb;
    CGenerator* pTwigs = nullptr;
};

// The point at fraction f of a straight limb's length.
EyeVec3 PointAlong(const CBranchNode& rLimb, float f)
{
    const EyeVec3 a = rLimb.m_vSpine.front().m_vPosition;
    const EyeVec3 b = rLimb.m_vSpine.back().m_vPosition;
    return a + (b - a) * f;
}

// The interior measure of a twig: the mean of its limb's siblings at the twig's place along its limb,
// seen from the twig's base; E = sqrt(D / trunk length) x (1 - (v.d + 1) / 2).
float InteriorMeasure(const CBranchNode& rTwig, const std::vector<CBranchNode*>& vLimbs, float fTrunkLength)
{
    const float f = const_cast<CBranchNode&>(rTwig).GetEffectiveStartPercent();
    EyeVec3 vMean;
    for (const CBranchNode* pLimb : vLimbs)
        vMean += PointAlong(*pLimb, f);
    vMean = vMean * (1.0f / static_cast<float>(vLimbs.size()));
    EyeVec3 v = vMean - rTwig.m_vecStart;
    const float D = v.Length();
    v.Normalize();
    EyeVec3 d = rTwig.m_vSpine.front().m_mOrientation.GetRow(2);
    d.Normalize();
    return std::sqrt(D / fTrunkLength) * (1.0f - 0.5f * (v.Dot(d) + 1.0f));
}

// Twigs facing the middle of the limbs are removed, twigs facing out stay; a limb without siblings of
// its own generator gives fewer than two answers, and every twig on it stays.
TEST(BranchSpineSurvival, InteriorPruneRemovesTwigsFacingTheSiblingsMiddle)
{
    // Without the prune: every twig's measure.
    SInteriorTree plain(3, 0.0f);
    ASSERT_TRUE(plain.limb.tree.Compute());
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(plain.limb.pLimbs);
    ASSERT_EQ(vLimbs.size(), 3u);
    const std::vector<CBranchNode*> vPlainTwigs = SBranchModel::Nodes(plain.pTwigs);
    ASSERT_EQ(vPlainTwigs.size(), 12u);
    std::vector<float> vMeasures;
    for (CBranchNode* pTwig : vPlainTwigs)
    {
        ASSERT_TRUE(IsKept(pTwig));
        vMeasures.push_back(InteriorMeasure(*pTwig, vLimbs, plain.limb.tree.Trunk()->m_fSpineLength));
    }
    std::vector<float> vSorted = vMeasures;
    std::sort(vSorted.begin(), vSorted.end());
    ASSERT_GT(vSorted.back() - vSorted.front(), 0.05f);

    // A threshold between the middle measures: those below it go, those above stay.
    const float fThreshold = 0.5f * (vSorted[5] + vSorted[6]);
    SInteriorTree pruned(3, fThreshold);
    ASSERT_TRUE(pruned.limb.tree.Compute());
    const std::vector<CBranchNode*> vTwigs = SBranchModel::Nodes(pruned.pTwigs);
    ASSERT_EQ(vTwigs.size(), vPlainTwigs.size());
    int nKept = 0, nPruned = 0;
    for (size_t i = 0; i < vTwigs.size(); ++i)
    {
        ASSERT_LT((vTwigs[i]->m_vecStart - vPlainTwigs[i]->m_vecStart).Length(), 1e-5f);
        if (std::fabs(vMeasures[i] - fThreshold) < 1e-3f)
            continue;
        const bool bKept = vMeasures[i] >= fThreshold;
        EXPECT_EQ(IsKept(vTwigs[i]), bKept)
            << i << " measure " << vMeasures[i] << " threshold " << fThreshold;
        ++(bKept ? nKept : nPruned);
    }
    EXPECT_GT(nKept, 0);
    EXPECT_GT(nPruned, 0);
    // The limbs have no interior prune of their own.
    for (CBranchNode* pLimb : SBranchModel::Nodes(pruned.limb.pLimbs))
        EXPECT_TRUE(IsKept(pLimb));

    // One limb: its twigs pass at the highest threshold.
    SInteriorTree lone(1, 1.0f);
    ASSERT_TRUE(lone.limb.tree.Compute());
    const std::vector<CBranchNode*> vLoneTwigs = SBranchModel::Nodes(lone.pTwigs);
    ASSERT_EQ(vLoneTwigs.size(), 4u);
    for (CBranchNode* pTwig : vLoneTwigs)
        EXPECT_TRUE(IsKept(pTwig));
}
} // namespace
