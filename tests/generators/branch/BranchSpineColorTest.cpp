// Spine vertex colours of branches: the "Vertex Color:" values packed per point (clamped, alpha full),
// offsets from the parent's colour at the attachment, white when the model computes none, the colour a
// child reads along a branch, and the fit of a turned ring to attachment points.

#include "tests/generators/branch/BranchTestSupport.h"

using namespace BranchTest;

namespace
{
// The trunk is 6 long with limbs of length 2 on it. Construction only sets properties: no node or
// spine exists until a test calls tree.Compute(), so colours and styles have to be set before that
// call.
struct SColorTree
{
    SColorTree()
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 6.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 2.0f);
        // With the relative share at zero, the limb length is the absolute 2 and does not follow
        // the trunk's 6.
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    }
    // Writes all three channels with style 0, which takes the value as it stands rather than as an
    // offset from a parent. Values outside 0 to 1 are passed on unclamped.
    void SetTrunkColor(float r, float g, float b)
    {
        const char* aszChannels[3] = {"Red", "Green", "Blue"};
        const float afValues[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
        {
            SBranchModel::SetInt(tree.pTrunks, std::string("Vertex Color:") + aszChannels[i] + ":Style", 0);
            SBranchModel::SetCurve(tree.pTrunks, std::string("Vertex Color:") + aszChannels[i] + ":Value",
                                   afValues[i]);
        }
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};
} // namespace

TEST(BranchSpineColor, SetValuesArePackedPerPointClampedWithFullAlpha)
{
    struct SCase
    {
        float r, g, b;
        uint32_t uiPacked;
    };
    // Red is the low byte, green the next, then blue, with alpha on top. A channel becomes value x
    // 255 + 0.5, cut to a whole number: 0.5 gives 128 (0x80) and 0.999 gives 255.2, so 0xFF. In
    // the last row 1.2 is held at 0xFF and -0.3 at 0x00.
    const SCase aCases[] = {
        {1.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
        {0.0f, 0.0f, 0.0f, 0xFF000000u},
        {1.0f, 0.0f, 0.5f, 0xFF8000FFu},
        {1.2f, -0.3f, 0.999f, 0xFFFF00FFu},
    };
    for (const SCase& c : aCases)
    {
        // Each case builds its own tree, so no colour carries over from the case before.
        SColorTree s;
        s.SetTrunkColor(c.r, c.g, c.b);
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_FALSE(pTrunk->m_sLod0.m_vSpine.empty());
        for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
            EXPECT_EQ(rPoint.m_uiColor, c.uiPacked) << c.r << " " << c.g << " " << c.b;
        // The skin carries the colour of its ring's point.
        ASSERT_GT(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
        EXPECT_EQ(pTrunk->m_sLod0.m_cSkin0.m_pVertices[0].m_uiColor, c.uiPacked);
    }
}

TEST(BranchSpineColor, OffsetChannelsStartFromTheParentsColourAtTheAttachment)
{
    SColorTree s;
    s.SetTrunkColor(0.2f, 0.4f, 0.6f);
    // Red offset from the parent by 0.5, green set to 0.1, blue offset by 0.
    SBranchModel::SetInt(s.pLimbs, "Vertex Color:Red:Style", 1);
    SBranchModel::SetCurve(s.pLimbs, "Vertex Color:Red:Value", 0.5f);
    // Style 0 on a child ignores the parent: green becomes 0.1 x 255 + 0.5 = 26, whatever the
    // trunk's 102.
    SBranchModel::SetInt(s.pLimbs, "Vertex Color:Green:Style", 0);
    SBranchModel::SetCurve(s.pLimbs, "Vertex Color:Green:Value", 0.1f);
    SBranchModel::SetInt(s.pLimbs, "Vertex Color:Blue:Style", 1);
    SBranchModel::SetCurve(s.pLimbs, "Vertex Color:Blue:Value", 0.0f);
    ASSERT_TRUE(s.tree.Compute());
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(s.pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    // The trunk's colour quantised to bytes, then offset.
    const float r = 51.0f / 255.0f + 0.5f;
    const float b = 153.0f / 255.0f;
    // Red is 0.2 + 0.5 = 0.7, which lands on 179 after rounding; blue gets a zero offset and stays
    // at the trunk's 153.
    const uint32_t uiExpected = static_cast<uint32_t>(r * 255.0f + 0.5f) | (26u << 8) |
                                (static_cast<uint32_t>(b * 255.0f + 0.5f) << 16) | 0xFF000000u;
    for (CBranchNode* pLimb : vLimbs)
    {
        if (pLimb->m_sLod0.m_vSpine.empty())
            continue;
        for (const SSpinePoint& rPoint : pLimb->m_sLod0.m_vSpine)
            EXPECT_EQ(rPoint.m_uiColor, uiExpected);
    }
}

TEST(BranchSpineColor, WithoutComputedColoursEveryPointIsWhite)
{
    SColorTree s;
    // Black would pack to 0xFF000000, so white below can only come from the switched-off
    // computation.
    s.SetTrunkColor(0.0f, 0.0f, 0.0f);
    s.tree.model.m_bComputeVertexColors = false;
    ASSERT_TRUE(s.tree.Compute());
    for (const SSpinePoint& rPoint : s.tree.Trunk()->m_sLod0.m_vSpine)
        EXPECT_EQ(rPoint.m_uiColor, 0xFFFFFFFFu);
}

TEST(BranchSpineColor, ChildrenReadTheColourAlongTheBranch)
{
    SColorTree s;
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    // A mutable reference: the colours written below replace the computed ones in the node itself,
    // and GetVertexColorAt then reads them.
    std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 3u);
    // Distinct colours per point, to see the interpolation.
    for (size_t i = 0; i < vSpine.size(); ++i)
        vSpine[i].m_uiColor = 0xFF000000u | static_cast<uint32_t>((i % 12) * 20) |
                              (static_cast<uint32_t>(255 - (i % 12) * 20) << 8);
    float afColor[3] = {};
    // Exactly on a point: that point's colour.
    pTrunk->GetVertexColorAt(vSpine[1].m_fPercent, -1, false, EyeVec3(), afColor);
    // Point 1 holds red 20 and green 255 - 20 = 235; point 2 holds red 40, so the midpoint further
    // down reads 30. The modulo 12 keeps red at 220 or less, within its byte.
    EXPECT_NEAR(afColor[0], 20.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(afColor[1], 235.0f / 255.0f, 1e-5f);
    // Halfway between points 1 and 2: halfway between their colours.
    pTrunk->GetVertexColorAt(0.5f * (vSpine[1].m_fPercent + vSpine[2].m_fPercent), -1, false, EyeVec3(),
                             afColor);
    EXPECT_NEAR(afColor[0], 30.0f / 255.0f, 1e-4f);
    // An extension reads the last point; past the end is black.
    pTrunk->GetVertexColorAt(0.0f, -1, true, EyeVec3(), afColor);
    // The position passed is 0, yet the last point answers: the extension flag overrides the
    // position. With 11 points, index 10 would give 200 / 255.
    EXPECT_NEAR(afColor[0], static_cast<float>(((vSpine.size() - 1) % 12) * 20) / 255.0f, 1e-5f);
    // The array still holds the earlier reads, so the zeros show that black is written rather than
    // the output left untouched.
    pTrunk->GetVertexColorAt(1.5f, -1, false, EyeVec3(), afColor);
    EXPECT_EQ(afColor[0], 0.0f);
    EXPECT_EQ(afColor[1], 0.0f);
    EXPECT_EQ(afColor[2], 0.0f);
}

TEST(BranchSpineColor, RingFitIsZeroWhereTheRingMeetsTheAttachments)
{
    SColorTree s;
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_FALSE(pTrunk->m_sLod0.m_vSpine.empty());
    const SSpinePoint& rFirst = pTrunk->m_sLod0.m_vSpine.front();
    // The count is one more than the number of attachments: n = 5 goes with 4 points, 90 degrees
    // apart, at 30, 120, 210 and 300.
    const int32_t n = 5;
    const float fAngle = 30.0f;
    std::vector<EyeVec3> vAttachments;
    for (int32_t i = 0; i < n - 1; ++i)
    {
        // A fresh copy each time, because RotateZ turns the matrix in place and the angles would
        // otherwise add up.
        EyeMatrix3 F = rFirst.m_mOrientation;
        F.RotateZ(fAngle + 360.0f * static_cast<float>(i) / static_cast<float>(n - 1));
        vAttachments.push_back(rFirst.m_vPosition + F.GetRow(0) * pTrunk->m_fStartRadius);
    }
    EXPECT_NEAR(pTrunk->MeasureRingFit(fAngle, 0.0f, rFirst, vAttachments, n), 0.0f, 1e-4f);
    // The two angles add: 10 + 20 gives the same 30 degree turn as above.
    EXPECT_NEAR(pTrunk->MeasureRingFit(10.0f, 20.0f, rFirst, vAttachments, n), 0.0f, 1e-4f);
    // 45 degrees is half the spacing, the worst mismatch: each ring point is then about 0.77 radii
    // from its nearest attachment, far above the bound of 0.1.
    EXPECT_GT(pTrunk->MeasureRingFit(fAngle + 45.0f, 0.0f, rFirst, vAttachments, n),
              0.1f * pTrunk->m_fStartRadius);
    // A count of 1 leaves n - 1 = 0 steps around the ring; the answer is exactly 0 even at the
    // angle that just failed to fit.
    EXPECT_EQ(pTrunk->MeasureRingFit(fAngle + 45.0f, 0.0f, rFirst, vAttachments, 1), 0.0f);
}
