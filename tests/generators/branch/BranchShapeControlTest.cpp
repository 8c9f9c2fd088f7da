// The shape-control anchor of a walked trunk spine for each style and place, and the spine's place
// and frame at a length fraction.

#include "tests/generators/branch/BranchTestSupport.h"

using namespace BranchTest;

namespace
{
// Each case grows a fresh trunk 10 long and compares its anchor with the spine of the same trunk.
// A position from 0 to 1 puts the anchor on the spine. A position outside that range runs on
// straight from the nearer end, by the part outside times the length: -0.5 gives 5 units behind
// the first point, 1.5 gives 5 units past the last.
TEST(BranchShapeControl, AnchorSitsAtItsPlaceOnOrBeyondTheSpine)
{
    struct SCase
    {
        int32_t nStyle;
        float fPosition;
        bool bHasShapeControl;
    };
    for (const SCase& c : {SCase{0, 0.5f, false}, SCase{1, -0.5f, true}, SCase{1, 1.5f, true},
                           SCase{1, 0.5f, true}, SCase{2, 0.5f, true}})
    {
        SCOPED_TRACE(testing::Message() << c.nStyle << " " << c.fPosition);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        // The distances expected below are fixed numbers for a length of 10, so no relative part
        // may add to it.
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetInt(tree.pTrunks, "Shape Control:Style", c.nStyle);
        SBranchModel::SetCurve(tree.pTrunks, "Shape Control:Position", c.fPosition);
        SBranchModel::Curve(tree.pTrunks, "Shape Control:Position")->SetVariance(0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Shape Control:Size:Absolute", 2.0f);
        SBranchModel::Curve(tree.pTrunks, "Shape Control:Size:Absolute")->SetVariance(0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Shape Control:Size:+ % of size", 0.5f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        EXPECT_EQ(pTrunk->m_bHasShapeControl, c.bHasShapeControl);
        // Style 2 raises the flag as style 1 does but leaves anchor and size at zero, so the flag
        // alone does not tell that there is an anchor to use.
        if (c.nStyle != 1)
        {
            EXPECT_EQ(pTrunk->m_vShapeControlAnchor, EyeVec3());
            EXPECT_EQ(pTrunk->m_fShapeControlSize, 0.0f);
            continue;
        }
        const float L = pTrunk->GetLength();
        EXPECT_NEAR(L, 10.0f, 1e-3f);
        // The relative part is a share of the branch's own length: 2 + 0.5 * 10 = 7.
        EXPECT_NEAR(pTrunk->m_fShapeControlSize, 2.0f + 0.5f * L, 1e-4f);
        const std::vector<SSpinePoint>& vSpine = pTrunk->m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        if (c.fPosition < 0.0f)
        {
            const EyeVec3 vOffset = pTrunk->m_vShapeControlAnchor - vSpine.front().m_vPosition;
            // Row 2 is the unit growth axis, so a length of 5 together with a dot product of -5
            // rules out a sideways part: the anchor lies straight behind the base.
            EXPECT_NEAR(vOffset.Length(), 5.0f, 1e-3f);
            EXPECT_NEAR(vOffset.Dot(vSpine.front().m_mOrientation.GetRow(2)), -5.0f, 1e-3f);
        }
        else if (c.fPosition > 1.0f)
        {
            const EyeVec3 vOffset = pTrunk->m_vShapeControlAnchor - vSpine.back().m_vPosition;
            EXPECT_NEAR(vOffset.Dot(vSpine.back().m_mOrientation.GetRow(2)), 5.0f, 1e-3f);
            // Past the tip the direction is not a unit vector. Its length is the overshoot, (1.5 -
            // 1) * 10 = 5, while on the spine it is 1.
            EXPECT_NEAR(pTrunk->m_vShapeControlDirection.Length(), 5.0f, 1e-3f);
        }
        else
        {
            // On the spine polyline, with a unit direction.
            float fNearest = 1e30f;
            for (size_t i = 0; i + 1 < vSpine.size(); ++i)
            {
                const EyeVec3 a = vSpine[i].m_vPosition;
                const EyeVec3 ab = vSpine[i + 1].m_vPosition - a;
                // How far along the segment the point nearest the anchor lies. Clamping keeps it
                // on the segment: a raw 1.3 becomes 1, the segment's end. Neighbouring spine
                // points must differ, as a segment of no length would divide by zero.
                const float t =
                    std::clamp((pTrunk->m_vShapeControlAnchor - a).Dot(ab) / ab.Dot(ab), 0.0f, 1.0f);
                fNearest = std::min(fNearest, (a + ab * t - pTrunk->m_vShapeControlAnchor).Length());
            }
            EXPECT_LT(fNearest, 1e-3f);
            EXPECT_NEAR(pTrunk->m_vShapeControlDirection.Length(), 1.0f, 1e-4f);
        }
    }
}

// Gravity bends the trunk so that neighbouring spine points have different orientations; a frame
// between them must still come out with unit rows at right angles.
TEST(BranchSpineFrame, FramesAlongTheSpineAreOrthonormal)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 2u);
    EyeVec3 vPosition;
    EyeMatrix3 matFrame;
    int32_t nKind = 0;
    float fRadius = 0.0f;
    ASSERT_TRUE(pTrunk->FindSpineFrameAt(0.0f, vPosition, matFrame, 0u, nKind, fRadius));
    // At fraction 0 the answer lies behind the first spine point by the effective sink, measured
    // along the growth axis of the second point, not the first.
    const EyeVec3 vSink = vSpine[1].m_mOrientation.GetRow(2) * pTrunk->GetEffectiveSink();
    EXPECT_LT((vPosition + vSink - vSpine.front().m_vPosition).Length(), 1e-4f);
    for (float x : {0.1f, 0.37f, 0.5f, 0.9f, 1.0f})
    {
        ASSERT_TRUE(pTrunk->FindSpineFrameAt(x, vPosition, matFrame, 0u, nKind, fRadius)) << x;
        for (int r = 0; r < 3; ++r)
        {
            // Pairing each row with (r + 1) % 3 covers all three pairs: 0 and 1, 1 and 2, 2 and 0.
            EXPECT_NEAR(matFrame.GetRow(r).Length(), 1.0f, 1e-4f) << x;
            EXPECT_NEAR(matFrame.GetRow(r).Dot(matFrame.GetRow((r + 1) % 3)), 0.0f, 1e-4f) << x;
        }
    }
    EXPECT_FALSE(pTrunk->FindSpineFrameAt(1.5f, vPosition, matFrame, 0u, nKind, fRadius));
}

// Asked through the node interface, a branch answers the radius at the fraction (the blend of the two
// spine points around it) plus half its start radius, the kind code 16 whatever the outcome, and the
// same place and frame as the plain query; a branch has no fork, so every side gives the same answer.
TEST(BranchSpineFrame, AnswersTheRadiusThereAndItsKind)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    // With four points, points 1 and 2 are inner ones, distinct from the two ends that the first
    // and last cases use.
    ASSERT_GE(vSpine.size(), 4u);
    // The radius tapers, so a blend of the wrong points shows.
    ASSERT_GT(vSpine.front().m_fRadius - vSpine.back().m_fRadius, 0.01f);
    const float fHalf = 0.5f * pTrunk->m_fStartRadius;
    // With a start radius of zero, an answer that left out the added half would go unnoticed.
    ASSERT_GT(fHalf, 0.0f);

    struct SCase
    {
        float x;
        float fRadius;
    };
    // Both references point into the spine that is cleared at the end of the test, so they may be
    // read only before that. The cases hold copies of the values.
    const SSpinePoint& a = vSpine[1];
    const SSpinePoint& b = vSpine[2];
    // For example, with radii 0.4 and 0.2 at the two points and a start radius of 0.5, a quarter
    // of the way gives 0.75 * 0.4 + 0.25 * 0.2 + 0.25 = 0.6.
    const SCase aCases[] = {
        {0.0f, vSpine.front().m_fRadius + fHalf},
        {a.m_fPercent, a.m_fRadius + fHalf},
        {0.5f * (a.m_fPercent + b.m_fPercent), 0.5f * (a.m_fRadius + b.m_fRadius) + fHalf},
        {0.75f * a.m_fPercent + 0.25f * b.m_fPercent, 0.75f * a.m_fRadius + 0.25f * b.m_fRadius + fHalf},
        {1.0f, vSpine.back().m_fRadius + fHalf},
    };
    CNode* pNode = pTrunk;
    for (const SCase& c : aCases)
        for (uint32_t uiSide : {0u, 1u, 2u})
        {
            SCOPED_TRACE(testing::Message() << c.x << " side " << uiSide);
            EyeVec3 vPosition, vPlain;
            EyeMatrix3 matFrame, matPlain;
            int32_t nKind = 0, nPlainKind = 0;
            // No radius is negative here, so an output that was not written shows up.
            float fRadius = -1.0f, fPlainRadius = -1.0f;
            ASSERT_TRUE(pNode->FindSpineFrameAt(c.x, vPosition, matFrame, uiSide, nKind, fRadius));
            EXPECT_EQ(nKind, 16);
            EXPECT_NEAR(fRadius, c.fRadius, 1e-4f);
            // The fork side is not read: side 0 gives the same place.
            ASSERT_TRUE(pNode->FindSpineFrameAt(c.x, vPlain, matPlain, 0u, nPlainKind, fPlainRadius));
            EXPECT_LT((vPosition - vPlain).Length(), 1e-6f);
            for (int e = 0; e < 9; ++e)
                EXPECT_NEAR(matFrame[e], matPlain[e], 1e-6f) << e;
        }

    // Past the tip and on an empty spine: no answer, but the kind is still told.
    EyeVec3 vPosition;
    EyeMatrix3 matFrame;
    int32_t nKind = 0;
    float fRadius = 0.0f;
    EXPECT_FALSE(pNode->FindSpineFrameAt(1.5f, vPosition, matFrame, 0u, nKind, fRadius));
    EXPECT_EQ(nKind, 16);
    // This empties the node's own spine without a new compute, so it has to stay the last use of
    // the tree.
    pTrunk->m_sLod0.m_vSpine.clear();
    // Reset, or the 16 left by the call before would satisfy the check.
    nKind = 0;
    EXPECT_FALSE(pNode->FindSpineFrameAt(0.5f, vPosition, matFrame, 0u, nKind, fRadius));
    EXPECT_EQ(nKind, 16);
}
} // namespace
