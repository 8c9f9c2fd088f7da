// Band stitches on the shapes users make: children leaving the stitch at a slant (so that their base stands
// higher on one side, on steep ones even above the stitch's top), tapered trunks and tapered children. Each
// builds its band from the trunk's surface to the child's, or says why it cannot.

#include "tests/generators/stitch/StitchTestModel.h"

#include <cmath>

namespace
{
// The distance of p from a spine polyline and the spine's radius at the nearest place.
float DistanceFromSpine(const std::vector<SSpinePoint>& vSpine, const EyeVec3& p, float& rfRadius)
{
    float fBest = FLT_MAX;
    for (size_t i = 1; i < vSpine.size(); ++i)
    {
        const EyeVec3 a = vSpine[i - 1].m_vPosition;
        const EyeVec3 ab = vSpine[i].m_vPosition - a;
        const float fLength2 = ab.Dot(ab);
        const float t = fLength2 > 0.0f ? std::clamp((p - a).Dot(ab) / fLength2, 0.0f, 1.0f) : 0.0f;
        const float d = (p - (a + ab * t)).Length();
        if (d < fBest)
        {
            fBest = d;
            rfRadius = vSpine[i - 1].m_fRadius + (vSpine[i].m_fRadius - vSpine[i - 1].m_fRadius) * t;
        }
    }
    return fBest;
}

const std::vector<SSpinePoint>& SpineOf(CNode& rNode)
{
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    rNode.GetSpineAndSkin(pSpine, pSkin);
    static const std::vector<SSpinePoint> vNone;
    return pSpine != nullptr ? *pSpine : vNone;
}

TEST(StitchShapes, BandsJoinSlantedAndTaperedChildren)
{
    struct SCase
    {
        const char* szName;
        // "Spine:Orientation:Start angle" of the child (0.5 along the stitch axis).
        float fStartAngle;
        bool bTaperedTrunk;
        bool bTaperedChild;
        // "Blend Region:Height".
        float fHeight;
    };
    const SCase aCases[] = {
        {"along the axis", 0.5f, false, false, 0.5f},
        {"slanted a fifth of a right angle", 0.4f, false, false, 0.5f},
        {"slanted the other way", 0.6f, false, false, 0.5f},
        {"slanted two fifths", 0.3f, false, false, 0.5f},
        {"steep, its base above the stitch's top", 0.2f, false, false, 0.5f},
        {"steep on a taller stitch", 0.2f, false, false, 1.0f},
        {"tapered trunk", 0.5f, true, false, 0.5f},
        {"tapered child", 0.5f, false, true, 0.5f},
        {"both tapered and slanted", 0.35f, true, true, 0.5f},
        {"both tapered, slanted on a short stitch", 0.7f, true, true, 0.3f},
    };
    // Each case on its own: a failed one ends there, the others still run.
    auto Check = [](const SCase& c)
    {
        SStitchedChildModel tree;
        tree.SetCurve(tree.pChildren, "Spine:Orientation:Start angle", c.fStartAngle);
        // Droop (1 down to 0.5) and linear decay (1 down to 0).
        if (c.bTaperedTrunk)
            tree.SetProfilePreset(tree.pTrunks, "Skin:Radius:Absolute", 9);
        if (c.bTaperedChild)
            tree.SetProfilePreset(tree.pChildren, "Skin:Radius:Absolute", 5);
        tree.SetCurve(tree.pStitches, "Blend Region:Height", c.fHeight);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        tree.pStitches->m_cMessages.Collect();
        for (int32_t nMessage : {72, 73, 76, 77, 78})
            EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, nMessage)) << nMessage;
        ASSERT_TRUE(r.m_bValidPosition);
        const SStitchLodData& rData = *r.GetLodData(0);
        const CSkin& rBand = rData.m_cBandSkin;
        ASSERT_GT(rBand.m_uiNumIndices, 0u);
        EXPECT_TRUE(BranchTest::IndicesInside(rBand));
        ASSERT_GE(r.m_vecStitchSpine.size(), 2u);
        // The band's first ring lies on the trunk's surface and its last ring on the child's.
        const SSpinePoint& rFirst = r.m_vecStitchSpine.front();
        const SSpinePoint& rLast = r.m_vecStitchSpine.back();
        ASSERT_GT(rFirst.m_nRingCount, 2);
        ASSERT_GT(rLast.m_nRingCount, 2);
        for (int32_t k = 0; k < rFirst.m_nRingCount; ++k)
        {
            float fRadius = 0.0f;
            const float d = DistanceFromSpine(
                SpineOf(*tree.Trunk()), rBand.m_pVertices[rFirst.m_nRingStart + k].m_vPosition, fRadius);
            EXPECT_NEAR(d, fRadius, 0.05f * fRadius) << "trunk ring " << k;
        }
        for (int32_t k = 0; k < rLast.m_nRingCount; ++k)
        {
            float fRadius = 0.0f;
            const float d = DistanceFromSpine(SpineOf(*tree.Child()),
                                              rBand.m_pVertices[rLast.m_nRingStart + k].m_vPosition, fRadius);
            // (Near a slanted child's base the nearest spine point is its first one, a little farther off.)
            EXPECT_NEAR(d, fRadius, 0.15f * fRadius) << "child ring " << k;
        }
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        Check(c);
    }
}

// A child that leans so far that it never rises to the stitch's top gives no child loop.
TEST(StitchShapes, AChildBelowTheStitchTopHasNoLoop)
{
    SStitchedChildModel tree;
    tree.SetCurve(tree.pChildren, "Spine:Orientation:Start angle", 0.15f);
    tree.SetCurve(tree.pStitches, "Blend Region:Height", 1.5f);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    tree.pStitches->m_cMessages.Collect();
    EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, &r, 73));
    EXPECT_FALSE(r.m_bValidPosition);
    EXPECT_EQ(r.GetLodData(0)->m_cBandSkin.m_uiNumVertices, 0u);
    // The failed stitch and the child it could not join stay in view, the child whole.
    EXPECT_TRUE(r.m_bShown);
    ASSERT_NE(tree.Child(), nullptr);
    ASSERT_TRUE(tree.Child()->m_bValidPosition);
    EXPECT_TRUE(tree.Child()->m_bShown);
}
} // namespace
