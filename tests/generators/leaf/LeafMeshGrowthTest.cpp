// Leaf meshes over time and under the scene: growth playback toward the full-grown leaf, children
// aligned on mesh anchors, the wind lock of leaves on leaves, season lights and bending forces.

#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "assets/Assets.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "generators/branch/BranchNode.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/NodeForce.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A trunk on the Tree generator with leaf meshes on it; growth playback on or off.
struct SGrowingLeaves : LeafMeshTest::SLeafModel
{
    SGrowingLeaves(int nLeaves, bool bGrowth) : LeafMeshTest::SLeafModel(nLeaves)
    {
        model.m_sTimelineData.m_bGrowth = bGrowth;
        // The compute runs at the timeline's end: the trunk the leaves hang on is full grown there,
        // and it grows at once (it reaches any leaf's place within a millionth of a frame), so the
        // leaves' own timing is what these tests see.
        model.m_sTimelineData.m_uiCurrentFrame = model.m_sTimelineData.m_uiEndFrame;
        model.m_sTimelineData.m_fBranchRate = 1.0e6f;
    }
    // Growth without noise, wobble or timing offset: the fraction follows the leaf rate exactly.
    void QuietGrowth()
    {
        SetCurve(pLeaves, "Growth:Noise:Speed:Amount", 0.0f);
        SetCurve(pLeaves, "Growth:Noise:Wobble:Amount", 0.0f);
    }
};

using LeafMeshTest::AddAnchoredLeafMesh;

// A scene force that pushes everything the same way.
class CLeafSteadyForce : public CForceObject
{
  public:
    CLeafSteadyForce(CTreeModel* pModel, int32_t nType, const EyeVec3& vPush)
        : CForceObject(pModel), m_vPush(vPush)
    {
        FindProperty("Force:Type")->SetInt(nType);
        FindProperty("Force:Enabled")->SetBool(true);
    }
    void ApplyForce(int32_t, int32_t, float fStrength, const EyeVec3&, const EyeMatrix3&, const EyeVec3&,
                    const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3& rvOut, int32_t) override
    {
        rvOut += m_vPush * fStrength;
    }

  private:
    EyeVec3 m_vPush;
};

float LeafFrameDistance(const EyeMatrix3& a, const EyeMatrix3& b)
{
    float f = 0.0f;
    for (int i = 0; i < 9; ++i)
        f = std::max(f, std::fabs(a[i] - b[i]));
    return f;
}
} // namespace

TEST(LeafMeshGrowth, ComputeRecordsTheFullGrownLeafOnlyWhileGrowthIsOn)
{
    SGrowingLeaves off(3, false);
    ASSERT_TRUE(off.Compute());
    for (CLeafMeshNode* pLeaf : off.Leaves())
    {
        EXPECT_EQ(pLeaf->m_pGrowth, nullptr);
        ASSERT_GT(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 0u);
        // Without a growth record playback only hides the leaf.
        pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
        EXPECT_TRUE(pLeaf->m_bGrowthHidden);
        EXPECT_EQ(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 0u);
    }

    SGrowingLeaves on(3, true);
    on.model.m_sTimelineData.m_uiCurrentFrame = 0;
    ASSERT_TRUE(on.Compute());
    for (CLeafMeshNode* pLeaf : on.Leaves())
    {
        ASSERT_NE(pLeaf->m_pGrowth, nullptr);
        const SLeafGrowthState& g = *pLeaf->m_pGrowth;
        EXPECT_TRUE(g.m_bMayGrow);
        // The compute's growth walk played timeline frame 0: no leaf has started yet.
        EXPECT_TRUE(pLeaf->m_bGrowthHidden);
        EXPECT_EQ(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 0u);
        EXPECT_FLOAT_EQ(g.m_fFullSize, pLeaf->m_fLeafSize);
        EXPECT_FLOAT_EQ(g.m_fAnchorPercent, pLeaf->m_fAbsoluteStartPercent);
        EXPECT_FLOAT_EQ(g.m_fAnglePercent, pLeaf->m_fAngleStartPercent);
        EXPECT_EQ(g.m_vStartPosition, pLeaf->m_vecStart);
        EXPECT_EQ(g.m_mGrownFrame, pLeaf->m_mFinalFrame);
        // The relative frame carries the start frame onto the grown frame.
        EXPECT_LT(LeafFrameDistance(g.m_mGrownStartFrame.Multiply(g.m_mRelativeFrame), g.m_mGrownFrame),
                  1e-4f);
        EXPECT_LT(LeafFrameDistance(g.m_mGrownFrame.Multiply(g.m_mGrownFrameInverse), EyeMatrix3()), 1e-4f);
    }
    // The record goes with the growth switch.
    on.model.m_sTimelineData.m_bGrowth = false;
    ASSERT_TRUE(on.Compute());
    for (CLeafMeshNode* pLeaf : on.Leaves())
        EXPECT_EQ(pLeaf->m_pGrowth, nullptr);
}

TEST(LeafMeshGrowth, FractionOnAParentThatDoesNotGrow)
{
    SGrowingLeaves tree(1, true);
    tree.QuietGrowth();
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    ASSERT_NE(pLeaf->m_pGrowth, nullptr);
    // "Linear growth" speed curve: the fraction is the grown share itself.
    ASSERT_NEAR(pLeaf->GetCurveValue(CLeafMeshNode::eGrowthSpeedScale, 0.3f), 0.3f, 1e-4f);
    const float fSize = pLeaf->m_pGrowth->m_fFullSize;
    ASSERT_GT(fSize, 0.0f);

    STimelineData sTimeline;
    sTimeline.m_fLeafRate = 0.01f;
    struct SCase
    {
        int32_t nOffset;
        float fSpeed;
        float fTime;
    };
    const SCase aCases[] = {{0, 1.0f, 0.0f},  {0, 1.0f, 10.0f},  {5, 1.0f, 10.0f},
                            {5, 2.0f, 10.0f}, {20, 1.0f, 10.0f}, {0, 1.0f, 1e6f}};
    for (const SCase& c : aCases)
    {
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Growth:Timing:Offset",
                                           static_cast<float>(c.nOffset));
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Growth:Speed scale", c.fSpeed);
        ASSERT_TRUE(tree.Compute());
        pLeaf = tree.Leaves().at(0);
        bool bInPlace = false, bParentTiming = false;
        const float f = pLeaf->ComputeGrowthFraction(sTimeline, c.fTime, SGrowthInfo(), 0.0f, -1.0f, bInPlace,
                                                     bParentTiming);
        const float fGrown = c.fSpeed * 0.01f * (c.fTime - static_cast<float>(c.nOffset)) / fSize;
        const float fExpected = c.fTime > static_cast<float>(c.nOffset) ? std::min(fGrown, 1.0f) : 0.0f;
        EXPECT_NEAR(f, fExpected, 1e-4f) << c.nOffset << " " << c.fSpeed << " " << c.fTime;
        EXPECT_FLOAT_EQ(pLeaf->m_pGrowth->m_fStartFrame, static_cast<float>(c.nOffset));
        EXPECT_FALSE(bInPlace);
        EXPECT_FALSE(bParentTiming);
    }
}

TEST(LeafMeshGrowth, FractionFollowsAGrowingParentByTimingStyle)
{
    SGrowingLeaves tree(1, true);
    tree.QuietGrowth();
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    SGrowthInfo sParent;
    sParent.m_bGrowing = true;
    sParent.m_fFraction = 0.4f;
    sParent.m_fStartFrame = 7.0f;
    sParent.m_fSpeedFromParent = 2.0f;
    sParent.m_fFullLength = 10.0f;
    sParent.m_fSpeed = 1.0f;
    STimelineData sTimeline;

    // The parent's start and end: its fraction and start, its speed scaled by the length ratio.
    BranchTest::SBranchModel::SetInt(tree.pLeaves, "Growth:Timing:Style", 2);
    ASSERT_TRUE(tree.Compute());
    pLeaf = tree.Leaves().at(0);
    bool bInPlace = false, bParentTiming = false;
    EXPECT_NEAR(pLeaf->ComputeGrowthFraction(sTimeline, 50.0f, sParent, 4.0f, -1.0f, bInPlace, bParentTiming),
                0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(pLeaf->m_pGrowth->m_fStartFrame, 7.0f);
    EXPECT_TRUE(pLeaf->m_pGrowth->m_bSpeedFromParent);
    EXPECT_FLOAT_EQ(pLeaf->m_pGrowth->m_fSpeedFromParent, 2.0f * pLeaf->GetLength() / 4.0f);

    // In place: the leaf waits for the parent to reach it; a parent that cannot tell keeps it hidden.
    BranchTest::SBranchModel::SetInt(tree.pLeaves, "Growth:Timing:Style", 0);
    ASSERT_TRUE(tree.Compute());
    pLeaf = tree.Leaves().at(0);
    EXPECT_EQ(pLeaf->ComputeGrowthFraction(sTimeline, 50.0f, sParent, 4.0f, -1.0f, bInPlace, bParentTiming),
              0.0f);
    EXPECT_TRUE(bInPlace);
    bInPlace = false;
    EXPECT_GT(pLeaf->ComputeGrowthFraction(sTimeline, 50.0f, sParent, 4.0f, 20.0f, bInPlace, bParentTiming),
              0.0f);
    EXPECT_FLOAT_EQ(pLeaf->m_pGrowth->m_fStartFrame, 20.0f);

    // The parent: start % of the parent's length at the branch rate, or later when the parent says so.
    BranchTest::SBranchModel::SetInt(tree.pLeaves, "Growth:Timing:Style", 1);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Growth:Timing:Start %", 0.5f);
    ASSERT_TRUE(tree.Compute());
    pLeaf = tree.Leaves().at(0);
    sTimeline.m_fBranchRate = 0.25f;
    EXPECT_GE(pLeaf->ComputeGrowthFraction(sTimeline, 100.0f, sParent, 4.0f, -1.0f, bInPlace, bParentTiming),
              0.0f);
    EXPECT_TRUE(bParentTiming);
    EXPECT_FLOAT_EQ(pLeaf->m_pGrowth->m_fStartFrame, 0.5f * 10.0f / 0.25f + 7.0f);
    pLeaf->ComputeGrowthFraction(sTimeline, 100.0f, sParent, 4.0f, 60.0f, bInPlace, bParentTiming);
    EXPECT_FLOAT_EQ(pLeaf->m_pGrowth->m_fStartFrame, 60.0f);

    // A parent that does not advance (branch rate 0) never reaches the leaf: no division by zero.
    sTimeline.m_fBranchRate = 0.0f;
    const float f =
        pLeaf->ComputeGrowthFraction(sTimeline, 100.0f, sParent, 4.0f, -1.0f, bInPlace, bParentTiming);
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(std::isfinite(pLeaf->m_pGrowth->m_fStartFrame));
}

class LeafMeshGrowthSmoothing : public ::testing::TestWithParam<float>
{
};

// Full grown, the leaf is the computed leaf again: through the smoothing toward the grown frame, and
// without smoothing through the frame carried from the parent.
TEST_P(LeafMeshGrowthSmoothing, PlaybackGrowsTheLeafTowardItsComputedShape)
{
    // The computed leaves: growth off (the growth walk of a compute with growth on shows the leaves
    // as grown at the timeline's frame).
    SGrowingLeaves tree(4, false);
    tree.QuietGrowth();
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Growth:Smoothing", GetParam());
    ASSERT_TRUE(tree.Compute());
    std::vector<std::vector<EyeVec3>> vAllComputed;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        std::vector<EyeVec3> vComputed;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            vComputed.push_back(rSkin.m_pVertices[i].m_vPosition);
        vAllComputed.push_back(vComputed);
    }
    CTreeModel& rModel = tree.model;
    rModel.m_sTimelineData.m_bGrowth = true;
    ASSERT_TRUE(tree.Compute());
    rModel.m_sTimelineData.m_fLeafRate = 0.01f;
    ASSERT_EQ(tree.Leaves().size(), vAllComputed.size());
    size_t nLeaf = 0;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        ASSERT_TRUE(pLeaf->m_bValidPosition);
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        const std::vector<EyeVec3>& vComputed = vAllComputed[nLeaf++];
        ASSERT_FALSE(vComputed.empty());
        const float fFull = pLeaf->m_pGrowth->m_fFullSize;

        // Not started yet: hidden, empty skins.
        rModel.m_sTimelineData.m_fGrowthFrame = 0.0f;
        pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
        EXPECT_TRUE(pLeaf->m_bGrowthHidden);
        EXPECT_EQ(rSkin.m_uiNumVertices, 0u);

        // Growing (fraction 0.3): a smaller leaf on the same spot.
        rModel.m_sTimelineData.m_fGrowthFrame = 0.3f * fFull / 0.01f;
        pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
        ASSERT_FALSE(pLeaf->m_bGrowthHidden);
        EXPECT_NEAR(pLeaf->m_pGrowth->m_fFraction, 0.3f, 1e-4f);
        EXPECT_GT(pLeaf->m_fLeafSize, 0.0f);
        EXPECT_LT(pLeaf->m_fLeafSize, fFull);
        ASSERT_EQ(rSkin.m_uiNumVertices, vComputed.size());

        // Full grown: the computed leaf again.
        rModel.m_sTimelineData.m_fGrowthFrame = 2.0f * fFull / 0.01f;
        pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
        ASSERT_FALSE(pLeaf->m_bGrowthHidden);
        EXPECT_FLOAT_EQ(pLeaf->m_fLeafSize, fFull);
        ASSERT_EQ(rSkin.m_uiNumVertices, vComputed.size());
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            EXPECT_LT((rSkin.m_pVertices[i].m_vPosition - vComputed[i]).Length(), 1e-3f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Smoothing, LeafMeshGrowthSmoothing, ::testing::Values(1.0f, 0.0f));

TEST(LeafMeshGrowth, WobbleStaysFiniteWhenTheLeafStartsOnTheLastFrame)
{
    SGrowingLeaves tree(2, true);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Growth:Noise:Wobble:Amount", 1.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Growth:Timing:Offset", 300.0f);
    ASSERT_TRUE(tree.Compute());
    tree.model.m_sTimelineData.m_uiEndFrame = 300;
    tree.model.m_sTimelineData.m_fGrowthFrame = 1e6f;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
        ASSERT_FALSE(pLeaf->m_bGrowthHidden);
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const EyeVec3 v = rSkin.m_pVertices[i].m_vPosition;
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
        }
    }
}

TEST(LeafMeshGrowth, GrowthInfoForChildren)
{
    SGrowingLeaves tree(1, true);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    SGrowthInfo sInfo;
    sInfo = pLeaf->GetOrientationDefaults().m_sGrowth;
    EXPECT_TRUE(sInfo.m_bGrowing);
    EXPECT_FLOAT_EQ(sInfo.m_fFullLength, pLeaf->m_fLeafSize);
    EXPECT_FLOAT_EQ(sInfo.m_fFraction, 1.0f);
    pLeaf->m_fLeafSize *= 0.5f;
    sInfo = pLeaf->GetOrientationDefaults().m_sGrowth;
    EXPECT_FLOAT_EQ(sInfo.m_fFraction, 0.5f);
    pLeaf->m_pGrowth->m_fFullSize = 0.0f;
    sInfo = pLeaf->GetOrientationDefaults().m_sGrowth;
    EXPECT_EQ(sInfo.m_fFraction, 0.0f);
    pLeaf->m_pGrowth.reset();
    sInfo = pLeaf->GetOrientationDefaults().m_sGrowth;
    EXPECT_FALSE(sInfo.m_bGrowing);
    EXPECT_EQ(sInfo.m_fFraction, 1.0f);
    EXPECT_EQ(sInfo.m_fScale, 1.0f);
}

TEST(LeafMeshChildren, MeshAlignmentRollsTheFrameButNotItsCopy)
{
    SGrowingLeaves tree(1, false);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    pLeaf->m_nMeshAsset = AddAnchoredLeafMesh(tree.model);
    ASSERT_GT(pLeaf->m_nMeshAsset, 0);
    EyeVec3 vPosition;
    EyeMatrix3 mFrame, mCopy;
    float fPath = 0.0f, fRadius = 0.0f;
    // No alignment: frame and copy agree.
    ASSERT_TRUE(pLeaf->AttachChild(0.5f, 0.0f, 0, vPosition, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                   tree.pLeaves, false));
    EXPECT_EQ(mFrame, mCopy);

    // "World X": the frame turns about its Y axis until its Z axis comes closest to (1, 0, 0).
    BranchTest::SBranchModel::SetInt(tree.pLeaves, "Generation:Shared:Mesh alignment", 7);
    ASSERT_TRUE(pLeaf->AttachChild(0.5f, 0.0f, 0, vPosition, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                   tree.pLeaves, false));
    const EyeVec3 y = mCopy.GetRow(1);
    EyeVec3 vExpected = EyeVec3(1.0f, 0.0f, 0.0f) - y * y.x;
    ASSERT_GT(vExpected.Length(), 0.1f);
    vExpected.Normalize();
    EXPECT_LT((mFrame.GetRow(2) - vExpected).Length(), 1e-3f);
    EXPECT_LT((mFrame.GetRow(1) - y).Length(), 1e-4f);
    if ((mCopy.GetRow(2) - vExpected).Length() > 1e-2f)
    {
        EXPECT_NE(mFrame, mCopy);
    }
}

TEST(LeafMeshWind, LeavesOnLeavesLockToTheLeafTheySitOn)
{
    SGrowingLeaves tree(1, false);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    pLeaf->m_nMeshAsset = AddAnchoredLeafMesh(tree.model);
    const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
    ASSERT_GT(rSkin.m_uiNumVertices, 2u);

    // Computing at the anchor: the weight written at the anchor's corners and the first corner's random.
    EyeVec3 vPosition(9.0f, 9.0f, 9.0f);
    float fIndex = -1.0f, fKey = -7.0f, fRandom = -5.0f;
    pLeaf->GetChildWindLock(0, true, vPosition, fIndex, fKey, fRandom);
    float fWeight = 0.0f;
    for (int k = 0; k < 3; ++k)
        fWeight += rSkin.m_pVertices[rSkin.m_pIndices[k]].m_vWindExtraXY.x / 3.0f;
    EXPECT_NEAR(fIndex, fWeight, 1e-5f);
    EXPECT_EQ(fRandom, rSkin.m_pVertices[rSkin.m_pIndices[0]].m_fBinormalW);
    // The leaf sits on a branch: the position and key are its own.
    EXPECT_EQ(vPosition, pLeaf->m_vLeafPosition);
    EXPECT_EQ(fKey, rSkin.m_pVertices[0].m_vWindExtraXY.y);

    // Without computing, or past the anchors: only the position and key.
    fIndex = -1.0f;
    fRandom = -5.0f;
    pLeaf->GetChildWindLock(0, false, vPosition, fIndex, fKey, fRandom);
    pLeaf->GetChildWindLock(3, true, vPosition, fIndex, fKey, fRandom);
    EXPECT_EQ(fIndex, -1.0f);
    EXPECT_EQ(fRandom, -5.0f);
}

TEST(LeafMeshSeason, SeasonLightsAdvanceTheSeasonOfTheLeavesTheyFace)
{
    SGrowingLeaves tree(4, false);
    // Start offsets well inside 0..1, so that no season value is clamped.
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Start offset", 0.2f);
    ASSERT_TRUE(tree.Compute());
    // Without lights the season is the start offset (season 0 on the timeline).
    std::vector<float> vPlain;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        bool bFallen = false, bGone = false;
        vPlain.push_back(pLeaf->ComputeLeafSeason(bFallen, bGone));
        EXPECT_EQ(pLeaf->GetSeasonLightShift(), 0.0f);
    }

    struct SCase
    {
        int32_t nType;
        bool bEnabled;
        float fStrength;
        bool bShifts;
    };
    const SCase aCases[] = {{8, true, 0.2f, true}, {8, false, 0.2f, false}, {9, true, 0.2f, false}};
    for (const SCase& c : aCases)
    {
        CLeafSteadyForce cLight(&tree.model, c.nType, EyeVec3(0.0f, 0.0f, c.fStrength));
        cLight.FindProperty("Force:Enabled")->SetBool(c.bEnabled);
        SGeneratorForce sEntry;
        sEntry.m_pForce = &cLight;
        tree.pLeaves->m_vGeneratorForces.push_back(sEntry);
        size_t i = 0;
        for (CLeafMeshNode* pLeaf : tree.Leaves())
        {
            const float e = pLeaf->GetSeasonLightShift();
            if (!c.bShifts)
            {
                EXPECT_EQ(e, 0.0f);
                continue;
            }
            // The shift is at most the light's strength and at least 0, and the season value grows by it.
            EXPECT_GE(e, 0.0f);
            EXPECT_LE(e, c.fStrength + 1e-6f);
            bool bFallen = false, bGone = false;
            EXPECT_NEAR(pLeaf->ComputeLeafSeason(bFallen, bGone), std::clamp(vPlain[i] + e, 0.0f, 1.0f),
                        1e-6f);
            ++i;
        }
        tree.pLeaves->m_vGeneratorForces.clear();
    }
}

TEST(LeafMeshForces, ForcesBendTheLeafButSeasonForcesDoNot)
{
    SGrowingLeaves tree(1, false);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    EyeMatrix3 mPlain;
    EyeVec3 vGround;
    ASSERT_TRUE(pLeaf->PlaceLeaf(mPlain, 0.0f, vGround));

    struct SCase
    {
        int32_t nType;
        bool bBends;
    };
    const SCase aCases[] = {{0, true}, {8, false}, {9, false}};
    EyeBezierSpline cFull;
    cFull.SetPreset(1);
    for (const SCase& c : aCases)
    {
        CLeafSteadyForce cForce(&tree.model, c.nType, EyeVec3(0.0f, 0.0f, -50.0f));
        SNodeForce sBinding;
        sBinding.m_pForce = &cForce;
        sBinding.m_fStrength = 1.0f;
        sBinding.m_pStrengthCurve = &cFull;
        sBinding.m_bDefaultEnabled = true;
        pLeaf->m_vForces.assign(1, sBinding);
        pLeaf->m_bAllowForces = true;
        EyeMatrix3 mFrame;
        ASSERT_TRUE(pLeaf->PlaceLeaf(mFrame, 0.0f, vGround));
        if (c.bBends)
        {
            // A strong push down turns the leaf's Y axis nearly straight down.
            EXPECT_LT(mFrame.GetRow(1).z, -0.99f) << c.nType;
            EXPECT_NEAR(mFrame.GetRow(0).Length(), 1.0f, 1e-4f);
        }
        else
            EXPECT_LT(LeafFrameDistance(mFrame, mPlain), 1e-5f) << c.nType;
    }
    pLeaf->m_vForces.clear();
}

TEST(LeafMeshForces, DeflectionsBelowAThousandthOfADegreeStillTurnTheLeaf)
{
    SGrowingLeaves tree(1, false);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    EyeMatrix3 mPlain;
    EyeVec3 vGround;
    ASSERT_TRUE(pLeaf->PlaceLeaf(mPlain, 0.0f, vGround));
    EyeBezierSpline cFull;
    cFull.SetPreset(1);
    // A push across the leaf's Y axis (along its X axis) of 1e-5 turns Y by about 0.00057 degrees:
    // below the 0.001-degree cut of the frame helpers, far above the forces' 1e-7-degree cut.
    CLeafSteadyForce cForce(&tree.model, 0, mPlain.GetRow(0) * 1e-5f);
    SNodeForce sBinding;
    sBinding.m_pForce = &cForce;
    sBinding.m_fStrength = 1.0f;
    sBinding.m_pStrengthCurve = &cFull;
    sBinding.m_bDefaultEnabled = true;
    pLeaf->m_vForces.assign(1, sBinding);
    pLeaf->m_bAllowForces = true;
    EyeMatrix3 mFrame;
    ASSERT_TRUE(pLeaf->PlaceLeaf(mFrame, 0.0f, vGround));
    pLeaf->m_vForces.clear();
    // Y leans toward X by about 1e-5, and X away from Y by the same.
    const float fLean = mFrame.GetRow(1).Dot(mPlain.GetRow(0));
    EXPECT_GT(fLean, 5e-6f);
    EXPECT_LT(fLean, 2e-5f);
    EXPECT_LT(mFrame.GetRow(0).Dot(mPlain.GetRow(1)), -5e-6f);
}

namespace
{
// A geometry force whose mesh is the plane through O with normal N (solid on the side N points to).
class CPlaneGeometryForce : public CForceObject
{
  public:
    CPlaneGeometryForce(CTreeModel* pModel, const EyeVec3& vOrigin, const EyeVec3& vNormal)
        : CForceObject(pModel), m_vOrigin(vOrigin), m_vNormal(vNormal.Normalized())
    {
        FindProperty("Force:Type")->SetInt(6);
        FindProperty("Force:Enabled")->SetBool(true);
    }
    bool IsNearGeometry(const EyeVec3& vPoint, const EyeVec3& vDirection, float fDistance, float fRadius,
                        bool /*bFacing*/, EyeVec3& rvHit) override
    {
        float t = 0.0f;
        if (Hit(vPoint, vDirection, t) && t <= fDistance)
        {
            rvHit = vPoint + vDirection * t;
            return true;
        }
        rvHit = vPoint - m_vNormal * (vPoint - m_vOrigin).Dot(m_vNormal);
        return (rvHit - vPoint).Length() < fRadius;
    }
    bool IntersectMeshRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, EyeVec3& rvPoint,
                          EyeVec3& rvNormal, float& rfDistance) override
    {
        if (!Hit(vOrigin, vDirection, rfDistance))
            return false;
        rvPoint = vOrigin + vDirection * rfDistance;
        rvNormal = m_vNormal;
        return true;
    }

  private:
    bool Hit(const EyeVec3& vPoint, const EyeVec3& vDirection, float& rt) const
    {
        const float d = vDirection.Dot(m_vNormal);
        if (d == 0.0f)
            return false;
        rt = (m_vOrigin - vPoint).Dot(m_vNormal) / d;
        return rt >= 0.0f;
    }
    EyeVec3 m_vOrigin;
    EyeVec3 m_vNormal;
};

SNodeForce LeafMeshBinding(CForceObject* pForce)
{
    SNodeForce sBinding;
    sBinding.m_pForce = pForce;
    sBinding.m_fStrength = 1.0f;
    sBinding.m_bDefaultEnabled = true;
    return sBinding;
}
} // namespace

TEST(LeafMeshForces, FallenLeavesLandOnTheNearestGeometry)
{
    SGrowingLeaves tree(1, false);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Fallen:Spread", 0.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Fallen:Slope limit", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    pLeaf->m_bAllowForces = true;
    const float z = pLeaf->m_vecStart.z;
    ASSERT_GT(z, 0.0f);
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    CPlaneGeometryForce cLow(&tree.model, EyeVec3(0.0f, 0.0f, -1.0f), vUp);
    CPlaneGeometryForce cHigh(&tree.model, EyeVec3(0.0f, 0.0f, 0.5f * z), vUp);
    CPlaneGeometryForce cAbove(&tree.model, EyeVec3(0.0f, 0.0f, 2.0f * z + 1.0f), vUp);
    CPlaneGeometryForce cSteep(&tree.model, EyeVec3(0.0f, 0.0f, -1.0f), EyeVec3(0.9165f, 0.0f, 0.4f));
    CPlaneGeometryForce cGentle(&tree.model, EyeVec3(0.0f, 0.0f, -1.0f), EyeVec3(0.6f, 0.0f, 0.8f));
    CPlaneGeometryForce cOff(&tree.model, EyeVec3(0.0f, 0.0f, 0.5f * z), vUp);
    cOff.FindProperty("Force:Enabled")->SetBool(false);
    struct SCase
    {
        std::vector<CForceObject*> vForces;
        bool bPlaced;
        float fLandingZ; // on the leaf's fall line
        float fNormalZ;
    };
    const SCase aCases[] = {{{}, true, 0.0f, 1.0f},
                            {{&cLow}, true, -1.0f, 1.0f},
                            {{&cLow, &cHigh}, true, 0.5f * z, 1.0f},
                            {{&cHigh, &cLow}, true, 0.5f * z, 1.0f},
                            {{&cAbove, &cLow}, true, -1.0f, 1.0f}, // the first missed, the second hit
                            {{&cAbove}, false, 0.0f, 0.0f},
                            {{&cSteep}, false, 0.0f, 0.0f},
                            {{&cGentle}, true, std::nanf(""), 0.8f},
                            {{&cOff}, true, 0.0f, 1.0f}};
    int nCase = 0;
    for (const SCase& c : aCases)
    {
        pLeaf->m_vForces.clear();
        for (CForceObject* pForce : c.vForces)
            pLeaf->m_vForces.push_back(LeafMeshBinding(pForce));
        pLeaf->m_uFlags |= CLeafMeshNode::eFlagFallen;
        EyeMatrix3 mFrame;
        EyeVec3 vGround;
        const bool bPlaced = pLeaf->PlaceLeaf(mFrame, 1.0f, vGround);
        EXPECT_EQ(bPlaced, c.bPlaced) << nCase;
        if (bPlaced && c.bPlaced)
        {
            if (!std::isnan(c.fLandingZ))
            {
                EXPECT_NEAR(pLeaf->m_vLeafPosition.z, c.fLandingZ, 1e-4f) << nCase;
            }
            EXPECT_NEAR(vGround.z, c.fNormalZ, 1e-4f) << nCase;
            // Straight down from the start.
            EXPECT_NEAR(pLeaf->m_vLeafPosition.x, pLeaf->m_vecStart.x, 1e-4f) << nCase;
        }
        ++nCase;
    }
    pLeaf->m_vForces.clear();
}

TEST(LeafMeshForces, GeometryKillsByAction)
{
    SGrowingLeaves tree(1, false);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    pLeaf->m_bAllowForces = true;
    EyeMatrix3 mPlain;
    EyeVec3 vGround;
    ASSERT_TRUE(pLeaf->PlaceLeaf(mPlain, 0.0f, vGround));
    const EyeVec3 vBase = pLeaf->m_vLeafPosition;
    const EyeVec3 Y = mPlain.GetRow(1);
    const float s = pLeaf->m_fLeafSize;
    ASSERT_GT(s, 0.0f);

    // A wall across the leaf's axis at a share f of its length from the base.
    struct SCase
    {
        float f;
        int32_t nAction; // 0 none, 1 quick
        float fTolerance;
        bool bPlaced;
    };
    const SCase aCases[] = {{-0.05f, 0, 0.3f, false}, {-0.05f, 1, 5.0f, false}, {0.5f, 0, 0.3f, true},
                            {0.5f, 1, 0.3f, false},   {0.5f, 1, 0.6f, true},    {2.0f, 1, 0.3f, true},
                            {-0.5f, 1, 0.3f, true}};
    for (const SCase& c : aCases)
    {
        CPlaneGeometryForce cWall(&tree.model, vBase + Y * (c.f * s), Y);
        pLeaf->m_vForces.assign(1, LeafMeshBinding(&cWall));
        pLeaf->m_aNodeValues[CLeafMeshNode::eGeometryKillAction].SetInt(c.nAction);
        pLeaf->m_aNodeValues[CLeafMeshNode::eGeometryTolerance].SetFloat(c.fTolerance);
        EyeMatrix3 mFrame;
        EXPECT_EQ(pLeaf->PlaceLeaf(mFrame, 0.0f, vGround), c.bPlaced)
            << c.f << " " << c.nAction << " " << c.fTolerance;
    }
    pLeaf->m_vForces.clear();
}

TEST(LeafMeshForces, AccurateTestFollowsTheLeafEdges)
{
    SGrowingLeaves tree(1, false);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    ASSERT_GT(pLeaf->m_sLod.m_cFront.m_uiNumIndices, 0u);
    pLeaf->m_bAllowForces = true;
    EXPECT_FALSE(pLeaf->CrossesGeometryForce());
    const EyeVec3 vBase = pLeaf->m_vLeafPosition;
    const EyeVec3 Y = pLeaf->m_mFinalFrame.GetRow(1);
    const float s = pLeaf->m_fLeafSize;
    struct SCase
    {
        float f;
        float fTolerance;
        bool bCrosses;
    };
    const SCase aCases[] = {{0.5f, 0.3f, true}, {0.5f, 2.0f, false}, {3.0f, 0.3f, false}};
    for (const SCase& c : aCases)
    {
        CPlaneGeometryForce cWall(&tree.model, vBase + Y * (c.f * s), Y);
        pLeaf->m_vForces.assign(1, LeafMeshBinding(&cWall));
        pLeaf->m_aNodeValues[CLeafMeshNode::eGeometryTolerance].SetFloat(c.fTolerance);
        EXPECT_EQ(pLeaf->CrossesGeometryForce(), c.bCrosses) << c.f << " " << c.fTolerance;
    }
    // A force that is not a geometry force never kills.
    CLeafSteadyForce cPush(&tree.model, 0, EyeVec3(1.0f, 0.0f, 0.0f));
    pLeaf->m_vForces.assign(1, LeafMeshBinding(&cPush));
    EXPECT_FALSE(pLeaf->CrossesGeometryForce());
    pLeaf->m_vForces.clear();
}

TEST(LeafMeshWind, LeavesSwayWithTheBranchWhereTheySit)
{
    for (int nMode : {7, 3})
    {
        SGrowingLeaves tree(5, false);
        tree.SetWindMode(nMode);
        ASSERT_TRUE(tree.Compute());
        for (CLeafMeshNode* pLeaf : tree.Leaves())
        {
            const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
            ASSERT_GT(rSkin.m_uiNumVertices, 0u);
            SBranchWindBlock sBlock;
            int32_t nLevel = 0;
            tree.Trunk()->GetBranchWind(sBlock, pLeaf->m_fAbsoluteStartPercent, pLeaf->m_nAnchorIndex,
                                        nLevel);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                for (int w = 0; w < 12; ++w)
                    ASSERT_EQ(rSkin.m_pVertices[i].m_sBranchWind.m_afWords[w], sBlock.m_afValues[w])
                        << nMode << " " << i << " " << w;
        }
    }
}

TEST(LeafMeshChildren, ColourAtAnAnchorIsTheTrianglesWeightedColour)
{
    SGrowingLeaves tree(1, false);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    // The built-in mesh has no anchors.
    EXPECT_EQ(pLeaf->GetVertexColorAt(0), EyeVec3());
    pLeaf->m_nMeshAsset = AddAnchoredLeafMesh(tree.model);
    CSkin& rSkin = pLeaf->m_sLod.m_cFront;
    ASSERT_GE(rSkin.m_uiNumIndices, 3u);
    // Corner colours (bytes R, G, B from the lowest): red, green and white.
    const uint32_t auiColors[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu};
    for (int k = 0; k < 3; ++k)
        rSkin.m_pVertices[rSkin.m_pIndices[k]].m_uiColor = auiColors[k];
    const EyeVec3 c = pLeaf->GetVertexColorAt(0);
    EXPECT_NEAR(c.x, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(c.y, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(c.z, 1.0f / 3.0f, 1e-5f);
    // Not on an anchor, or past the anchors: no colour.
    EXPECT_EQ(pLeaf->GetVertexColorAt(-1), EyeVec3());
    EXPECT_EQ(pLeaf->GetVertexColorAt(1), EyeVec3());
}

TEST(LeafMeshWind, WindRandomFollowsTheWindSeed)
{
    SGrowingLeaves tree(4, false);
    CSplineProperty* pSeed = BranchTest::SBranchModel::Curve(tree.pLeaves, "Wind:Seed");
    ASSERT_NE(pSeed, nullptr);
    pSeed->SetVariance(0.0f);
    std::vector<float> vFirst;
    for (float fSeed : {100.0f, 2000.0f})
    {
        pSeed->SetValue(fSeed);
        tree.pLeaves->EyePropertyContainer::Update();
        ASSERT_TRUE(tree.Compute());
        // One seed for every leaf: one random value, on every vertex.
        std::vector<float> vValues;
        for (CLeafMeshNode* pLeaf : tree.Leaves())
        {
            const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
            ASSERT_GT(rSkin.m_uiNumVertices, 0u);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                vValues.push_back(rSkin.m_pVertices[i].m_fBinormalW);
        }
        for (float f : vValues)
            EXPECT_EQ(f, vValues.front());
        vFirst.push_back(vValues.front());
    }
    EXPECT_NE(vFirst[0], vFirst[1]);
}

namespace
{
// What the trunk below tells its growing children, set by the test.
struct SGrowthAnswers
{
    SGrowthInfo sInfo;
    bool bPlaces = true;
    EyeVec3 vPoint;
    std::vector<float> vAsked;
    // The colour the trunk answers for its surface, and the path fractions it was asked at.
    EyeVec3 vColour;
    std::vector<float> vColourAsked;
    // The trunk's answer for its wind-level choice.
    int32_t nWindChoice = -1;
};
SGrowthAnswers& TrunkGrowthAnswers()
{
    static SGrowthAnswers s_sAnswers;
    return s_sAnswers;
}

// A branch whose growth answers are the test's: its growth record and its grown path point (a fixed
// point, the identity frame); it notes the path fractions its children ask for.
class CGrowthAnswerTrunk : public CBranchNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CGrowthAnswerTrunk; }
    SNodeOrientationDefaults GetOrientationDefaults() override
    {
        SNodeOrientationDefaults s = CBranchNode::GetOrientationDefaults();
        s.m_sGrowth = TrunkGrowthAnswers().sInfo;
        return s;
    }
    using CBranchNode::GetReferencePoint;
    EyeVec3 GetReferencePoint(float fPosition, int32_t /*nAnchor*/, bool /*bFromExtension*/,
                              const EyeVec3* /*pPoint*/ = nullptr) override
    {
        SGrowthAnswers& r = TrunkGrowthAnswers();
#pragma omp critical(GrowthAnswerTrunk)
        r.vColourAsked.push_back(fPosition);
        return r.vColour;
    }
    int32_t GetWindChoicePropertyIndex() override
    {
        return TrunkGrowthAnswers().nWindChoice;
    }
    bool PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame,
                        EyeVec3& rvMotion) override
    {
        SGrowthAnswers& r = TrunkGrowthAnswers();
#pragma omp critical(GrowthAnswerTrunk)
        r.vAsked.push_back(fPercent);
        if (!r.bPlaces)
            return false;
        rvPosition = r.vPoint;
        rmatFrame = EyeMatrix3();
        rvMotion = EyeVec3();
        return true;
    }
};

// Leaf meshes on a trunk with controlled growth answers, growth playback on, quiet growth following the
// parent's fraction ("Parent's start and end").
struct SAnsweredGrowth : LeafMeshTest::SLeafAppHolder, BranchTest::SBranchModel
{
    SAnsweredGrowth()
    {
        pGrowTrunk = AddGeneratorOf<CGrowthAnswerTrunk>(model.FindTreeGenerator(), "Grown trunk");
        SetCurve(pGrowTrunk, "Generation:Frequency", 1.0f);
        SetCurve(pGrowTrunk, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pGrowTrunk, "Spine:Length:+ % of parent", 0.0f);
        FixSeeds(pGrowTrunk);
        CLeafMeshNode* pTemplate = new CLeafMeshNode;
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pTemplate);
        pGrowLeaves = model.CreateGenerator(pTemplate);
        pGrowLeaves->SetName("Leaves on the grown trunk");
        model.CreateLink(pGrowTrunk, pGrowLeaves);
        SetCurve(pGrowLeaves, "Generation:Frequency", 3.0f);
        FixSeedsFrom(pGrowLeaves, 77);
        SetCurve(pGrowLeaves, "Growth:Noise:Speed:Amount", 0.0f);
        SetCurve(pGrowLeaves, "Growth:Noise:Wobble:Amount", 0.0f);
        SetInt(pGrowLeaves, "Growth:Timing:Style", 2);
        model.m_sTimelineData.m_uiEndFrame = 100;
        model.m_sTimelineData.m_uiCurrentFrame = 100;
        model.m_sTimelineData.m_fLeafRate = 1000.0f;
        // The trunk's own growth is done by the last frame: the leaves see only the answers below.
        model.m_sTimelineData.m_fBranchRate = 1000.0f;
    }
    std::vector<CLeafMeshNode*> GrownLeaves() const
    {
        std::vector<CLeafMeshNode*> v;
        for (CNode* pNode : pGrowLeaves->GetNodes())
            v.push_back(static_cast<CLeafMeshNode*>(pNode));
        return v;
    }
    CGenerator* pGrowTrunk = nullptr;
    CGenerator* pGrowLeaves = nullptr;
};
} // namespace

// The tree model's growth walk plays each leaf's frame on the parent's answers: the parent's growth
// record sets the fraction, a growing parent's grown path point places the leaf, a parent that does not
// grow places it by its ordinary attachment, and a parent that cannot place it hides it.
TEST(LeafMeshGrowth, TheModelsGrowthWalkAsksTheParentThroughTheGrowthSlots)
{
    // The full-grown leaves, computed with growth off.
    SAnsweredGrowth grown;
    TrunkGrowthAnswers() = SGrowthAnswers();
    ASSERT_TRUE(grown.Compute());
    std::vector<EyeVec3> vFull;
    for (CLeafMeshNode* pLeaf : grown.GrownLeaves())
        vFull.push_back(pLeaf->m_vLeafPosition);
    ASSERT_EQ(vFull.size(), 3u);

    struct SCase
    {
        bool bGrowing;
        float fFraction;
        bool bPlaces;
        bool bHidden;
        bool bAsks;
    };
    const SCase aCases[] = {
        {false, 1.0f, true, false, false}, // full grown: ordinary attachment, full size
        {true, 0.5f, true, false, true},   // half grown: the grown point at half the anchor's fraction
        {true, 0.5f, false, true, true},   // the parent cannot place the leaf
        {true, 0.0f, true, true, false},   // the parent has not started: hidden before asking
    };
    const EyeVec3 vPoint(3.0f, -2.0f, 5.0f);
    for (const SCase& c : aCases)
    {
        SAnsweredGrowth tree;
        SGrowthAnswers& r = TrunkGrowthAnswers();
        r = SGrowthAnswers();
        r.sInfo.m_bGrowing = c.bGrowing;
        r.sInfo.m_fFraction = c.fFraction;
        r.bPlaces = c.bPlaces;
        r.vPoint = vPoint;
        tree.model.m_sTimelineData.m_bGrowth = true;
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(r.vAsked.size(), c.bAsks ? 3u : 0u) << c.bGrowing << c.fFraction << c.bPlaces;
        const std::vector<CLeafMeshNode*> vLeaves = tree.GrownLeaves();
        ASSERT_EQ(vLeaves.size(), 3u);
        for (size_t i = 0; i < vLeaves.size(); ++i)
        {
            CLeafMeshNode* pLeaf = vLeaves[i];
            ASSERT_NE(pLeaf->m_pGrowth, nullptr);
            EXPECT_EQ(pLeaf->m_bGrowthHidden, c.bHidden) << i;
            EXPECT_EQ(pLeaf->m_sLod.m_cFront.m_uiNumVertices == 0, c.bHidden) << i;
            if (c.bHidden)
                continue;
            EXPECT_NEAR(pLeaf->m_pGrowth->m_fFraction, c.fFraction, 1e-5f) << i;
            if (c.bGrowing)
                EXPECT_LT((pLeaf->m_vLeafPosition - vPoint).Length(), 1e-5f) << i;
            else
            {
                EXPECT_LT((pLeaf->m_vLeafPosition - vFull[i]).Length(), 1e-4f) << i;
                EXPECT_FLOAT_EQ(pLeaf->m_fLeafSize, pLeaf->m_pGrowth->m_fFullSize) << i;
            }
        }
        if (c.bAsks)
        {
            std::vector<float> vExpected;
            for (CLeafMeshNode* pLeaf : vLeaves)
                vExpected.push_back(pLeaf->m_pGrowth->m_fAnchorPercent * c.fFraction);
            std::vector<float> vAsked = r.vAsked;
            std::sort(vAsked.begin(), vAsked.end());
            std::sort(vExpected.begin(), vExpected.end());
            for (size_t i = 0; i < vAsked.size(); ++i)
                EXPECT_NEAR(vAsked[i], vExpected[i], 1e-5f) << i;
        }
    }
}

// Without a weld, a leaf on a branch takes the branch's colour answer when vertex colours are on, and no
// colour when they are off.
TEST(LeafMeshColour, ALeafTakesItsParentsColourAnswer)
{
    for (bool bVertexColors : {true, false})
    {
        SAnsweredGrowth tree;
        TrunkGrowthAnswers() = SGrowthAnswers();
        TrunkGrowthAnswers().vColour = EyeVec3(0.25f, 0.5f, 0.75f);
        tree.model.m_bComputeVertexColors = bVertexColors;
        ASSERT_TRUE(tree.Compute());
        const std::vector<CLeafMeshNode*> vLeaves = tree.GrownLeaves();
        ASSERT_FALSE(vLeaves.empty());
        for (CLeafMeshNode* pLeaf : vLeaves)
            EXPECT_EQ(pLeaf->m_vParentColor, bVertexColors ? EyeVec3(0.25f, 0.5f, 0.75f) : EyeVec3());
        // Each leaf asks at its own place along the trunk.
        std::vector<float> vAsked = TrunkGrowthAnswers().vColourAsked;
        std::vector<float> vExpected;
        if (bVertexColors)
            for (CLeafMeshNode* pLeaf : vLeaves)
                vExpected.push_back(pLeaf->GetCommonEditFloat(CNode::eEditPosition) +
                                    pLeaf->m_fAbsoluteStartPercent);
        std::sort(vAsked.begin(), vAsked.end());
        std::sort(vExpected.begin(), vExpected.end());
        ASSERT_EQ(vAsked.size(), vExpected.size());
        for (size_t i = 0; i < vAsked.size(); ++i)
            EXPECT_NEAR(vAsked[i], vExpected[i], 1e-6f) << i;
    }
}

// In games wind a child on a leaf's anchor reads the wind level of the leaf's parent: its wind-level
// choice, 0 when it has none.
TEST(LeafMeshWind, AnchorWindLevelIsTheParentsWindChoice)
{
    SAnsweredGrowth tree;
    TrunkGrowthAnswers() = SGrowthAnswers();
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.GrownLeaves();
    ASSERT_FALSE(vLeaves.empty());
    CLeafMeshNode* pLeaf = vLeaves.front();
    ASSERT_GT(pLeaf->m_sLod.m_cFront.m_uiNumIndices, 0u);
    // The built-in leaf with one anchor in the middle of its first triangle.
    SMeshInfo sCopy = tree.model.m_sLeafMeshUp;
    TMeshAnchorRecord aRecord{};
    const int32_t nTriangle = 0;
    const float afPoint[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    std::memcpy(aRecord.data(), &nTriangle, 4);
    std::memcpy(aRecord.data() + 8, afPoint, 12);
    sCopy.m_vLods[0].m_vAnchors.push_back(aRecord);
    CAssets* pAssets = tree.model.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Anchored growing leaf", 41);
    static_cast<SMeshInfo&>(pAssets->GetMeshes()[nIndex]) = sCopy;
    pLeaf->m_nMeshAsset = pAssets->GetMeshes()[nIndex].m_nID;
    pLeaf->m_sLod.m_nMeshLevel = 0;
    tree.SetWindMode(6);
    for (const auto& [nChoice, nLevel] : {std::pair{3, 3}, std::pair{0, 0}, std::pair{-1, 0}})
    {
        TrunkGrowthAnswers().nWindChoice = nChoice;
        SBranchWindBlock sBlock;
        int32_t nAnswered = -7;
        pLeaf->GetBranchWind(sBlock, 0.5f, 0, nAnswered);
        EXPECT_EQ(nAnswered, nLevel) << nChoice;
    }
}

// Leaves on a real branch while it grows: the branch answers its growth record, the time its growth
// reaches a length and its grown spine through the canonical slots, so the visible leaves sit on the
// part of the trunk grown so far.
TEST(LeafMeshGrowth, LeavesOnAGrowingBranchSitOnItsGrownSpine)
{
    SAnsweredGrowth tree;
    CTreeModel& rModel = tree.model;
    TrunkGrowthAnswers() = SGrowthAnswers();
    CGenerator* pLeaves = rModel.CreateGenerator(tree.pGrowLeaves->GetTemplateNode());
    rModel.CreateLink(tree.pTrunks, pLeaves);
    tree.SetCurve(pLeaves, "Generation:Frequency", 6.0f);
    tree.FixSeedsFrom(pLeaves, 91);
    tree.SetCurve(pLeaves, "Growth:Noise:Speed:Amount", 0.0f);
    tree.SetCurve(pLeaves, "Growth:Noise:Wobble:Amount", 0.0f);
    rModel.m_sTimelineData.m_bGrowth = true;
    rModel.m_sTimelineData.m_fBranchRate = 0.1f;
    rModel.m_sTimelineData.m_uiCurrentFrame = 40;
    ASSERT_TRUE(tree.Compute());

    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const SNodeOrientationDefaults sDefaults = pTrunk->GetOrientationDefaults();
    ASSERT_TRUE(sDefaults.m_sGrowth.m_bGrowing);
    ASSERT_GT(sDefaults.m_sGrowth.m_fFraction, 0.0f);
    ASSERT_LT(sDefaults.m_sGrowth.m_fFraction, 1.0f) << "the trunk is part grown at this frame";
    // Reaching more of its length takes longer.
    const float fFull = sDefaults.m_sGrowth.m_fFullLength;
    EXPECT_LT(pTrunk->GetCapRadius(0.25f * fFull), pTrunk->GetCapRadius(0.75f * fFull));
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 2u);
    // The grown point at a fraction lies on the grown spine, from its start to its present tip.
    EyeVec3 vPoint, vMotion;
    EyeMatrix3 matFrame;
    ASSERT_TRUE(pTrunk->PlaceAlongPath(0.0f, vPoint, matFrame, vMotion));
    EXPECT_LT((vPoint - vSpine.front().m_vPosition).Length(), 1e-4f);
    ASSERT_TRUE(pTrunk->PlaceAlongPath(1.0f, vPoint, matFrame, vMotion));
    EXPECT_LT((vPoint - vSpine.back().m_vPosition).Length(), 1e-4f);
    EXPECT_FALSE(pTrunk->PlaceAlongPath(1.5f, vPoint, matFrame, vMotion));

    // Visible leaves are no higher than the grown tip along the trunk's axis.
    const EyeVec3 vAxis = (vSpine.back().m_vPosition - vSpine.front().m_vPosition).Normalized();
    const float fTip = (vSpine.back().m_vPosition - vSpine.front().m_vPosition).Dot(vAxis);
    int nVisible = 0;
    for (CNode* pNode : pLeaves->GetNodes())
    {
        const CLeafMeshNode* pLeaf = static_cast<const CLeafMeshNode*>(pNode);
        if (pLeaf->m_bGrowthHidden)
            continue;
        ++nVisible;
        EXPECT_LE((pLeaf->m_vLeafPosition - vSpine.front().m_vPosition).Dot(vAxis), fTip + 1e-3f);
    }
    EXPECT_GT(nVisible, 0);
}
