// The loop a child is stitched to: its order by "Bake:Reverse" and "Bake:Rotate", its angles, the angle
// lookup children make, and the shaping and falloff answers.

#include "generators/stitch/StitchNode.h"
#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

namespace
{
struct SStitchLoopModel : BranchTest::SBranchModel
{
    SStitchLoopModel()
    {
        pStitches = AddGeneratorOf<CStitchNode>(pTrunks, "Stitches");
        FixSeeds(pStitches);
        SetCurve(pStitches, "Generation:Frequency", 1.0f);
    }
    CStitchNode* Stitch() const { return static_cast<CStitchNode*>(pStitches->GetNodes().at(0)); }
    CGenerator* pStitches = nullptr;
};

// Five vertices a to e counter-clockwise round the stitch centre, a fifth of a turn apart; x carries the
// letter (0 to 4) in the texture U.
void SetFiveLoop(CStitchNode& r)
{
    r.m_vCenter = EyeVec3();
    r.m_mFrame = EyeMatrix3();
    std::vector<SSkinVertex>& v = r.GetLodData(0)->m_vStitchLoop;
    v.assign(5, SSkinVertex());
    for (int i = 0; i < 5; ++i)
    {
        const float a = static_cast<float>(i) * 6.2831853f / 5.0f;
        v[static_cast<size_t>(i)].m_vPosition = EyeVec3(std::cos(a), std::sin(a), 0.0f);
        v[static_cast<size_t>(i)].m_vTexCoords.x = static_cast<float>(i);
    }
}

std::string Letters(const std::vector<SSkinVertex>& v)
{
    std::string s;
    for (const SSkinVertex& r : v)
        s += static_cast<char>('a' + static_cast<int>(r.m_vTexCoords.x));
    return s;
}

TEST(StitchLoop, RotateAndReverseReorderTheLoop)
{
    struct SOrderCase
    {
        int nRotate;
        bool bReverse;
        size_t nSize;
        const char* szOrder;
    };
    const SOrderCase aCases[] = {
        {-2, false, 5, "cdeab"}, {2, false, 5, "deabc"}, {7, false, 5, "deabc"},
        {0, true, 5, "edcba"},   {-1, true, 5, "dcbae"}, {3, true, 2, "ab"},
    };
    SStitchLoopModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    for (const SOrderCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nRotate << (c.bReverse ? " reversed" : ""));
        SetFiveLoop(r);
        r.GetLodData(0)->m_vStitchLoop.resize(c.nSize);
        r.m_aValues[CStitchNode::eBakeRotate].SetInt(c.nRotate);
        r.m_aValues[CStitchNode::eBakeReverse].SetBool(c.bReverse);
        r.OrderLoop(*r.GetLodData(0));
        EXPECT_EQ(Letters(r.GetLodData(0)->m_vStitchLoop), c.szOrder);
        EXPECT_EQ(r.GetLodData(0)->m_vLoopAngles.size(), c.nSize + 1);
        EXPECT_FLOAT_EQ(r.GetLodData(0)->m_vLoopAngles.back(), 6.2831855f);
    }
}

TEST(StitchLoop, AnglesGrowRoundACounterClockwiseLoopAndAFoldIsReported)
{
    SStitchLoopModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    SetFiveLoop(r);
    r.OrderLoop(*r.GetLodData(0));
    tree.pStitches->m_cMessages.Collect();
    const std::vector<float>& A = r.GetLodData(0)->m_vLoopAngles;
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(A[i], static_cast<float>(i) * 6.2831853f / 5.0f, 1e-4f) << i;
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, 71));
    EXPECT_TRUE(r.m_DebugGeometry.m_vPoints.empty());

    // Reversed, the loop turns clockwise: every step is a fold with its red point.
    SetFiveLoop(r);
    r.m_aValues[CStitchNode::eBakeReverse].SetBool(true);
    r.OrderLoop(*r.GetLodData(0));
    tree.pStitches->m_cMessages.Collect();
    EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, &r, 71));
    EXPECT_EQ(r.m_DebugGeometry.m_vPoints.size(), 4u);
}

TEST(StitchLoop, AngleLookupOfChildren)
{
    SStitchLoopModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    const float c_fTwoPi = 6.2831855f;
    r.GetLodData(0)->m_vLoopAngles = {0.0f, 1.0f, 3.0f, c_fTwoPi};
    struct SLookupCase
    {
        int32_t k;
        float u;
        int32_t n;
        float fAngle;
    };
    const SLookupCase aCases[] = {
        {2, 0.9f, 4, 3.0f},            // the stored angle when the count matches
        {2, 0.0f, 7, 0.0f},            // another count, t = 0
        {0, 0.5f / c_fTwoPi, 7, 0.5f}, // halfway to the second angle
        {0, 2.0f / c_fTwoPi, 7, 2.0f}, // between the second and the third
        {0, 1.0f, 7, c_fTwoPi},        // past the last
    };
    for (const SLookupCase& c : aCases)
        EXPECT_NEAR(r.GetStitchWeight(0, c.k, c.u, c.n), c.fAngle, 1e-5f) << c.k << " " << c.u << " " << c.n;
    // Fewer than two angles, or a level without a record.
    r.GetLodData(0)->m_vLoopAngles = {0.0f};
    EXPECT_EQ(r.GetStitchWeight(0, 0, 0.3f, 5), c_fTwoPi);
    EXPECT_EQ(r.GetStitchWeight(4, 0, 0.3f, 5), c_fTwoPi);
}

TEST(StitchLoop, ShapingReachAndFalloffAnswers)
{
    SStitchLoopModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    float fBlend = -1.0f, fReach = -1.0f, fDistance = -1.0f;
    // Wrap (the default) shapes its child; the reach never drops below 0.001.
    r.m_fStitchRadius = 1.0e-6f;
    EXPECT_TRUE(r.GetStitchRange(fBlend, fReach, fDistance));
    EXPECT_EQ(fReach, 0.001f);
    EXPECT_EQ(fBlend, 0.0f);
    r.m_fStitchRadius = 2.0f;
    EXPECT_TRUE(r.GetStitchRange(fBlend, fReach, fDistance));
    EXPECT_FLOAT_EQ(fReach, 2.0f);
    EXPECT_FLOAT_EQ(fDistance, 2.4f);
    // A band that makes new maps and a cut do not.
    r.m_aValues[CStitchNode::eStyle].SetInt(CStitchNode::eStyleBand);
    EXPECT_FALSE(r.GetStitchRange(fBlend, fReach, fDistance));
    r.m_aValues[CStitchNode::eBandUvStyle].SetInt(1);
    EXPECT_TRUE(r.GetStitchRange(fBlend, fReach, fDistance));
    r.m_aValues[CStitchNode::eStyle].SetInt(CStitchNode::eStyleCut);
    EXPECT_FALSE(r.GetStitchRange(fBlend, fReach, fDistance));

    // Falloff: 1 without a distance, 0 beyond it, the curve (linear decay) inside it.
    r.m_fFalloffDistance = 0.0f;
    EXPECT_EQ(r.GetStitchFalloff(5.0f), 1.0f);
    r.m_fFalloffDistance = 2.0f;
    EXPECT_EQ(r.GetStitchFalloff(2.5f), 0.0f);
    EXPECT_NEAR(r.GetStitchFalloff(0.5f), 0.75f, 0.01f);
}
// Levels of detail: one fresh record per level below the first, each collapsed by its own flag; the weight
// is the node's "Dynamic LOD:Weight"; scaling the position edits scales the gizmo offset too.
TEST(StitchAnswers, LevelsOfDetailAndScaledEdits)
{
    SStitchLoopModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    r.SetLodCount(1);
    EXPECT_EQ(r.GetLodData(1), nullptr);
    r.SetLodCount(3);
    ASSERT_NE(r.GetLodData(2), nullptr);
    EXPECT_EQ(r.GetLodData(3), nullptr);
    EXPECT_EQ(r.GetLodData(-1), nullptr);
    r.GetLodData(2)->m_uFlags = 1;
    EXPECT_TRUE(r.IsLodDegenerate(2));
    EXPECT_FALSE(r.IsLodDegenerate(1));
    EXPECT_FALSE(r.IsLodDegenerate(7));
    r.m_aValues[CStitchNode::eLodWeight].SetFloat(0.25f);
    EXPECT_EQ(r.GetLodScale(1), 0.25f);
    const float fOffset = r.m_fGizmoOffset;
    ASSERT_GT(fOffset, 0.0f);
    r.ScalePositionEdits(2.0f, "scale");
    EXPECT_FLOAT_EQ(r.m_fGizmoOffset, 2.0f * fOffset);
    EXPECT_TRUE(r.IsNeverPristine());
}
} // namespace
