// A band stitch's join steps on a real trunk and a child branch growing from the stitch: the child starts
// at the stitch centre, the steps build a band between the two cut lines, and each step's bad input gives
// its message and leaves the stitch invalid instead of building anything.

#include "tests/generators/stitch/StitchTestModel.h"

#include <cmath>

namespace
{
TEST(StitchNodeJoin, ChildStartsAtTheStitchAndTheBandJoinsBoth)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode* pStitch = tree.Stitch();
    ASSERT_TRUE(pStitch->m_bValidPosition);
    ASSERT_NE(tree.Child(), nullptr);
    EXPECT_NEAR((tree.Child()->m_vecStart - pStitch->m_vCenter).Length(), 0.0f, 1e-4f);

    tree.SetCurve(tree.pStitches, "Band Region:Geometry:Segments", 3.0f);
    ASSERT_TRUE(tree.Compute());
    tree.BuildBand();
    pStitch = tree.Stitch();
    EXPECT_TRUE(tree.bParentLoop);
    EXPECT_TRUE(tree.bChildLoop);
    EXPECT_TRUE(pStitch->m_bValidPosition);
    const SStitchLodData& rData = *pStitch->GetLodData(0);
    // Four rings (three segments), the first on the parent loop and the last on the child loop.
    ASSERT_EQ(pStitch->m_vecStitchSpine.size(), 4u);
    EXPECT_EQ(pStitch->m_vecStitchSpine.front().m_nRingCount,
              static_cast<int32_t>(rData.m_vParentLoop.size()));
    EXPECT_EQ(pStitch->m_vecStitchSpine.back().m_nRingCount,
              static_cast<int32_t>(rData.m_vSecondLoop.size()));
    ASSERT_GT(rData.m_cBandSkin.m_uiNumIndices, 0u);
    EXPECT_TRUE(BranchTest::IndicesInside(rData.m_cBandSkin));
    const EyeVec3 Z = pStitch->m_mFrame.GetRow(2);
    for (uint32_t n = 0; n < rData.m_cBandSkin.m_uiNumVertices; ++n)
    {
        const float fAlong = (rData.m_cBandSkin.m_pVertices[n].m_vPosition - pStitch->m_vP0).Dot(Z);
        EXPECT_GE(fAlong, -1e-3f);
        EXPECT_LE(fAlong, (pStitch->m_vP1 - pStitch->m_vP0).Length() + 1e-3f);
    }
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, pStitch, 76));
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, pStitch, 77));
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, pStitch, 78));
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, pStitch, 79));
}

// Each step's bad input: its message, an invalid stitch, and no band.
TEST(StitchNodeJoin, BadInputGivesTheStepsMessage)
{
    struct SBadCase
    {
        const char* szName;
        int32_t nMessage;
        std::function<void(SStitchedChildModel&)> fnBreak;
    };
    const SBadCase aCases[] = {
        // A child that is no mesh: the stitch itself stands in for it.
        {"child not a mesh", 79,
         [](SStitchedChildModel& t)
         {
             CStitchNode& r = *t.Stitch();
             r.CutChildSide(*r.GetLodData(0), r, 0);
         }},
        {"parent not a mesh", 79,
         [](SStitchedChildModel& t)
         {
             CStitchNode& r = *t.Stitch();
             r.CutParentSide(*r.GetLodData(0), *t.model.m_pRootNode, 0);
         }},
        {"loops too short", 76,
         [](SStitchedChildModel& t)
         {
             CStitchNode& r = *t.Stitch();
             r.GetLodData(0)->m_vParentLoop.resize(2);
             r.PrepareStitchSpine(*r.GetLodData(0));
         }},
        {"child far from the band", 78,
         [](SStitchedChildModel& t)
         {
             CStitchNode& r = *t.Stitch();
             SStitchLodData& rData = *r.GetLodData(0);
             r.m_aBandSkins[0].Reset();
             r.BuildBandSurface(rData);
         }},
        {"parent missing under the child", 77,
         [](SStitchedChildModel& t)
         {
             CStitchNode& r = *t.Stitch();
             SStitchLodData& rData = *r.GetLodData(0);
             r.m_aBandSkins[1].Reset();
             r.BuildBandSurface(rData);
         }},
    };
    for (const SBadCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedChildModel tree;
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        SStitchLodData& rData = *r.GetLodData(0);
        r.GiveBackSkins(0);
        rData.Reset();
        r.m_vecHintPoints.clear();
        // Up to the band, as the band road goes.
        r.BuildChildBakeSkin(*tree.Child(), 0);
        r.CutParentSide(rData, *tree.Trunk(), 0);
        r.CutChildSide(rData, *tree.Child(), 0);
        ASSERT_TRUE(r.FindLoop(rData.m_vParentCutPoints, rData.m_cParentSkin, rData.m_vParentLoop));
        ASSERT_TRUE(r.FindLoop(rData.m_vSecondCutPoints, rData.m_cChildSkin, rData.m_vSecondLoop));
        if (c.nMessage != 76)
            r.PrepareStitchSpine(rData);
        ASSERT_TRUE(r.m_bValidPosition);
        c.fnBreak(tree);
        tree.pStitches->m_cMessages.Collect();
        EXPECT_FALSE(r.m_bValidPosition);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, &r, c.nMessage));
        EXPECT_EQ(rData.m_cBandSkin.m_uiNumVertices, 0u);
        if (c.nMessage == 77 || c.nMessage == 78)
        {
            EXPECT_EQ(r.m_vecHintPoints.size(), 2u);
        }
        // Every later step does nothing on an invalid stitch.
        r.BuildBandSurface(rData);
        r.ZipBandRings(rData);
        EXPECT_EQ(rData.m_cBandSkin.m_uiNumIndices, 0u);
    }
}
} // namespace
