// The stitch compute on an upright trunk of radius 1: where the stitch sits, the ring of rays that
// measures the opening, the spines and planes made from it, and the messages of bad placements.

#include "generators/stitch/StitchNode.h"
#include "tests/generators/branch/BranchTestSupport.h"

#include <omp.h>

#include <cmath>

namespace
{
// An upright, untapered trunk of radius 1 with stitches on it.
struct SStitchTrunkModel : BranchTest::SBranchModel
{
    explicit SStitchTrunkModel(CGenerator* pParentGenerator = nullptr, int nCount = 1)
    {
        SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        SetCurve(pTrunks, "Spine:Length:Absolute", 8.0f);
        // Round and straight: no displacement, no noise; 24 sides keep the facets within 1% of the radius.
        SetCurve(pTrunks, "Displacement:Amount", 0.0f);
        SetCurve(pTrunks, "Spine:Noise:Early:Amount", 0.0f);
        SetCurve(pTrunks, "Spine:Noise:Late:Amount", 0.0f);
        SetCurve(pTrunks, "Segments:Radial:Absolute", 24.0f);
        SetCurve(pTrunks, "Segments:Radial: + Relative", 0.0f);
        pStitches =
            AddGeneratorOf<CStitchNode>(pParentGenerator != nullptr ? pParentGenerator : pTrunks, "Stitches");
        FixSeeds(pStitches);
        SetCurve(pStitches, "Generation:Frequency", static_cast<float>(nCount));
    }
    CStitchNode* Stitch(size_t i = 0) const { return static_cast<CStitchNode*>(pStitches->GetNodes().at(i)); }
    CGenerator* pStitches = nullptr;
};

TEST(StitchCompute, RingFitMeasuresTheTrunkAroundTheStitch)
{
    SStitchTrunkModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pStitches->GetNodes().size(), 1u);
    CStitchNode* pStitch = tree.Stitch();
    CNode* pTrunk = tree.Trunk();
    EXPECT_TRUE(pStitch->m_bValidPosition);
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, pStitch, 70));
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, pStitch, 104));

    // The stitch starts from the trunk's start, 0.75 of the trunk's length along its own axis.
    const EyeVec3 Z = pStitch->m_mFrame.GetRow(2);
    EXPECT_NEAR((pStitch->m_vCenter - (pTrunk->m_vecStart + Z * pStitch->m_fGizmoOffset)).Length(), 0.0f,
                1e-4f);
    EXPECT_NEAR(pStitch->m_fGizmoOffset, 0.75f * pTrunk->GetLength(), 1e-4f);

    // Every ray hits the unit cylinder; the polygon's facets keep the radii within its segment error.
    ASSERT_EQ(pStitch->m_vecRing.size(), 32u);
    EXPECT_EQ(pStitch->m_nRingMisses, 0);
    for (const SStitchRingPoint& rPoint : pStitch->m_vecRing)
        EXPECT_TRUE(rPoint.m_bHit);
    EXPECT_NEAR((pStitch->m_vecRing[31].m_vPosition - pStitch->m_vecRing[0].m_vPosition).Length(), 0.0f,
                1e-4f);
    EXPECT_NEAR(pStitch->m_fStitchRadius, 1.0f, 0.01f);
    EXPECT_LE(pStitch->m_fMinRadius, pStitch->m_fStitchRadius);
    EXPECT_GT(pStitch->m_fMinRadius, 0.98f);
    EXPECT_EQ(pStitch->m_fToolRadius, pStitch->m_fStitchRadius);
    // Nearly round: green with at most a trace of red.
    EXPECT_LT(pStitch->m_vStatusColor[0], 0.05f);
    EXPECT_EQ(pStitch->m_vStatusColor[1], 1.0f);
    EXPECT_EQ(pStitch->m_vStatusColor[2], 0.0f);

    // P0 at the centre, P1 "Settings:Height" x R above it; the planes through them.
    const float h = 0.05f * pStitch->m_fStitchRadius;
    EXPECT_NEAR((pStitch->m_vP0 - pStitch->m_vCenter).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((pStitch->m_vP1 - (pStitch->m_vCenter + Z * h)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(pStitch->m_aPlanes[0].SignedDistance(pStitch->m_vP0), 0.0f, 1e-5f);
    EXPECT_NEAR(pStitch->m_aPlanes[2].SignedDistance(pStitch->m_vP1), 0.0f, 1e-5f);
    EXPECT_NEAR(pStitch->m_aPlanes[3].m_vNormal.Dot(Z), -1.0f, 1e-5f);
    EXPECT_TRUE(pStitch->m_aPlanes[0].IsAbove(pStitch->m_vP1));

    // Two-point spines: the parent's just below the centre, the stitch's from P0 to P1.
    ASSERT_EQ(pStitch->m_vecParentSpine.size(), 2u);
    ASSERT_EQ(pStitch->m_vecStitchSpine.size(), 2u);
    EXPECT_NEAR(pStitch->m_vecStitchSpine[1].m_fDistance, h, 1e-5f);
    EXPECT_EQ(pStitch->m_vecStitchSpine[1].m_nRingStart, 32);
    EXPECT_EQ(pStitch->m_vecStitchSpine[0].m_nRingCount, 32);
}

TEST(StitchCompute, BakeStitchesReachBelowTheCentreAndNeedAMeshParent)
{
    SStitchTrunkModel tree;
    tree.SetInt(tree.pStitches, "Settings:Style", 5);
    ASSERT_TRUE(tree.Compute());
    CStitchNode* pStitch = tree.Stitch();
    const float h = 0.05f * pStitch->m_fStitchRadius;
    const EyeVec3 Z = pStitch->m_mFrame.GetRow(2);
    EXPECT_NEAR((pStitch->m_vP1 - pStitch->m_vCenter).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((pStitch->m_vP0 - (pStitch->m_vCenter - Z * h)).Length(), 0.0f, 1e-5f);
    // A branch is no mesh to bake into: message 49, no region fit.
    EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, pStitch, 49));
    EXPECT_FALSE(pStitch->m_bValidPosition);
    EXPECT_TRUE(pStitch->m_vecRegionSlices.empty());
}

// A stitch moved off the trunk: every ray misses, message 70, and the stitch keeps its reset state.
TEST(StitchCompute, RingThatMissesTheParentMakesTheStitchInvalid)
{
    SStitchTrunkModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode* pStitch = tree.Stitch();
    pStitch->m_fGizmoOffset = 100.0f;
    pStitch->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_FALSE(pStitch->m_bValidPosition);
    EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, pStitch, 70));
    EXPECT_EQ(pStitch->m_nRingMisses, 32);
    EXPECT_EQ(pStitch->m_fStitchRadius, 1.0f);
    EXPECT_EQ(pStitch->m_fMinRadius, 0.0f);
    EXPECT_EQ(pStitch->m_vStatusColor[0], 1.0f);
    EXPECT_EQ(pStitch->m_vStatusColor[1], 0.0f);
    EXPECT_TRUE(pStitch->m_vecStitchSpine.empty());
}

// A stitch whose ring fit failed still counts as placed: it stays shown with its failure.
TEST(StitchCompute, AFailedStitchStaysShown)
{
    SStitchTrunkModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode* pStitch = tree.Stitch();
    EXPECT_TRUE(pStitch->m_bShown);
    pStitch->m_fGizmoOffset = 100.0f;
    pStitch->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_FALSE(pStitch->m_bValidPosition);
    EXPECT_TRUE(pStitch->m_bShown);
    EXPECT_TRUE(pStitch->IsVisibleInTree(false));
}

TEST(StitchCompute, DisabledStitchStopsWithoutAMessage)
{
    SStitchTrunkModel tree;
    tree.SetBool(tree.pStitches, "Settings:Enabled", false);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.pStitches->GetNodes().empty());
    CStitchNode* pStitch = tree.Stitch();
    EXPECT_FALSE(pStitch->m_bValidPosition);
    EXPECT_TRUE(tree.pStitches->m_cMessages.m_vMessages.empty());
    EXPECT_TRUE(pStitch->m_vecRing.empty());
}

// Under the tree's root, which has no mesh to cut: message 104, whatever the placement gave.
TEST(StitchCompute, ParentWithoutAMeshRaisesItsMessage)
{
    SStitchTrunkModel tree(nullptr);
    CGenerator* pOnRoot = tree.AddGeneratorOf<CStitchNode>(tree.model.FindTreeGenerator(), "Root stitches");
    tree.FixSeeds(pOnRoot);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(pOnRoot->GetNodes().empty());
    CNode* pStitch = pOnRoot->GetNodes().front();
    EXPECT_TRUE(BranchTest::HasMessage(pOnRoot, pStitch, 104));
    EXPECT_FALSE(pStitch->m_bValidPosition && static_cast<CStitchNode*>(pStitch)->m_nRingMisses == 0 &&
                 BranchTest::HasMessage(pOnRoot, pStitch, 70));
}

// Several stitches on one trunk fit the same rings at 1 and at 8 threads.
TEST(StitchCompute, SameRingsAtOneAndEightThreads)
{
    std::vector<std::vector<EyeVec3>> avRings[2];
    for (int n = 0; n < 2; ++n)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(n == 0 ? 1 : 8);
        SStitchTrunkModel tree(nullptr, 3);
        const bool bComputed = tree.Compute();
        omp_set_num_threads(nPrevious);
        ASSERT_TRUE(bComputed);
        for (CNode* pNode : tree.pStitches->GetNodes())
        {
            std::vector<EyeVec3> vRing;
            for (const SStitchRingPoint& r : static_cast<CStitchNode*>(pNode)->m_vecRing)
                vRing.push_back(r.m_vPosition);
            avRings[n].push_back(vRing);
        }
    }
    ASSERT_EQ(avRings[0].size(), 3u);
    ASSERT_EQ(avRings[0].size(), avRings[1].size());
    for (size_t i = 0; i < avRings[0].size(); ++i)
        for (size_t j = 0; j < avRings[0][i].size(); ++j)
        {
            EXPECT_EQ(avRings[0][i][j].x, avRings[1][i][j].x);
            EXPECT_EQ(avRings[0][i][j].y, avRings[1][i][j].y);
            EXPECT_EQ(avRings[0][i][j].z, avRings[1][i][j].z);
        }
}
} // namespace
