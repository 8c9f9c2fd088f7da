// A growing leaf takes the motion of its parent's grown point: the vector the parent answers with its
// grown point goes into every vertex the playback step builds. A growing branch answers the growth
// vector of its spine there.

#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "generators/branch/BranchNode.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"
#include "support/KindModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

namespace
{
EyeVec3 g_vMovingParentMotion;

// A branch whose grown points move by g_vMovingParentMotion.
class CMovingLeafParent : public CBranchNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CMovingLeafParent; }
    CNode** CreateInstanceArray(int32_t nCount) override { return CreateNodeArray<CMovingLeafParent>(nCount); }
    size_t GetInstanceSize() override { return sizeof(CMovingLeafParent); }
    bool PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, EyeVec3& rvMotion) override
    {
        const bool bPlaced = CBranchNode::PlaceAlongPath(fPercent, rvPosition, rmatFrame, rvMotion);
        rvMotion = g_vMovingParentMotion;
        return bPlaced;
    }
};

// One trunk of moving branches standing on the Tree generator, one growing leaf mesh on it.
struct SMovingParentLeaf : LeafMeshTest::SLeafAppHolder, TKindModel<CMovingLeafParent>
{
    SMovingParentLeaf()
    {
        pTrunks = AddKindGenerator(model.FindTreeGenerator(), 1, "Trunk");
        FixSeedsFrom(pTrunks, 1234);
        SetCurve(pTrunks, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pTrunks, "Skin:Radius:Absolute", 1.0f);
        SetCurve(pTrunks, "Skin:Radius:+ % of parent", 0.0f);
        pLeaves = AddGeneratorOf<CLeafMeshNode>(pTrunks, "Leaves");
        SetCurve(pLeaves, "Generation:Frequency", 1.0f);
        SetCurve(pLeaves, "Growth:Noise:Speed:Amount", 0.0f);
        SetCurve(pLeaves, "Growth:Noise:Wobble:Amount", 0.0f);
        FixSeedsFrom(pLeaves, 4321);
        model.m_sTimelineData.m_uiCurrentFrame = model.m_sTimelineData.m_uiEndFrame;
        model.m_sTimelineData.m_fBranchRate = 1.0e6f;
    }
    CGenerator* pLeaves = nullptr;
};

// The motion words of the leaf's front skin (the first three generator-data floats of each vertex).
std::vector<EyeVec3> LeafMotions(const CLeafMeshNode& rLeaf)
{
    std::vector<EyeVec3> v;
    const CSkin& rSkin = rLeaf.m_sLod.m_cFront;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const float* af = rSkin.m_pVertexExtras[i].m_afGeneratorData0;
        v.emplace_back(af[0], af[1], af[2]);
    }
    return v;
}
// One real trunk part grown at the shown frame, one leaf mesh on it whose timing follows the trunk.
struct SGrowingTrunkLeaf : LeafMeshTest::SLeafAppHolder, TKindModel<CBranchNode>
{
    SGrowingTrunkLeaf()
    {
        pTrunks = AddKindGenerator(model.FindTreeGenerator(), 1, "Trunk");
        FixSeedsFrom(pTrunks, 77);
        SetCurve(pTrunks, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pTrunks, "Skin:Radius:Absolute", 1.0f);
        SetCurve(pTrunks, "Skin:Radius:+ % of parent", 0.0f);
        pLeaves = AddGeneratorOf<CLeafMeshNode>(pTrunks, "Leaves");
        SetCurve(pLeaves, "Generation:Frequency", 1.0f);
        SetInt(pLeaves, "Growth:Timing:Style", 2);
        SetCurve(pLeaves, "Growth:Noise:Speed:Amount", 0.0f);
        SetCurve(pLeaves, "Growth:Noise:Wobble:Amount", 0.0f);
        FixSeedsFrom(pLeaves, 88);
        model.m_sTimelineData.m_bGrowth = true;
        model.m_sTimelineData.m_fBranchRate = 0.1f;
        model.m_sTimelineData.m_uiCurrentFrame = 40;
    }
    CGenerator* pLeaves = nullptr;
};

// The growth vector of a spine at the point of it nearest to p, blended between the two samples of
// the nearest segment by distance along it.
EyeVec3 SpineGrowthVectorNear(const std::vector<SSpinePoint>& vSpine, const EyeVec3& p, float& rfDistance)
{
    rfDistance = FLT_MAX;
    EyeVec3 vResult;
    for (size_t i = 1; i < vSpine.size(); ++i)
    {
        const EyeVec3 a = vSpine[i - 1].m_vPosition;
        const EyeVec3 ab = vSpine[i].m_vPosition - a;
        const float fSquared = ab.Dot(ab);
        const float t = fSquared > 0.0f ? std::clamp((p - a).Dot(ab) / fSquared, 0.0f, 1.0f) : 0.0f;
        const float d = (a + ab * t - p).Length();
        if (d < rfDistance)
        {
            rfDistance = d;
            vResult = vSpine[i - 1].m_vOffset + (vSpine[i].m_vOffset - vSpine[i - 1].m_vOffset) * t;
        }
    }
    return vResult;
}
} // namespace

// On a real growing trunk the leaf's vertices carry the trunk's growth vector at the leaf's grown point:
// taking that vector away from the trunk's spine changes every vertex's motion by exactly that vector.
TEST(LeafMeshGrowth, LeafOnAGrowingBranchTakesItsGrowthVector)
{
    SGrowingTrunkLeaf tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pTrunks->GetNodes().size(), 1u);
    ASSERT_EQ(tree.pLeaves->GetNodes().size(), 1u);
    CBranchNode* pTrunk = static_cast<CBranchNode*>(tree.pTrunks->GetNodes().front());
    CLeafMeshNode* pLeaf = static_cast<CLeafMeshNode*>(tree.pLeaves->GetNodes().front());
    SGrowthInfo sInfo;
    sInfo = pTrunk->GetOrientationDefaults().m_sGrowth;
    ASSERT_TRUE(sInfo.m_bGrowing);
    ASSERT_GT(sInfo.m_fFraction, 0.0f);
    ASSERT_LT(sInfo.m_fFraction, 1.0f) << "the trunk is part grown at this frame";
    ASSERT_LT(pLeaf->m_nAnchorIndex, 0);

    pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
    ASSERT_FALSE(pLeaf->m_bGrowthHidden);
    const std::vector<EyeVec3> vGrowing = LeafMotions(*pLeaf);
    ASSERT_FALSE(vGrowing.empty());
    std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    float fDistance = 0.0f;
    const EyeVec3 vExpected = SpineGrowthVectorNear(vSpine, pLeaf->m_vLeafPosition, fDistance);
    ASSERT_LT(fDistance, 1e-3f) << "the leaf sits on the grown spine";
    ASSERT_GT(vExpected.Length(), 1e-4f) << "the trunk's spine moves where the leaf sits";

    // The same spine standing still: only the trunk's motion differs between the two playback steps.
    for (SSpinePoint& rPoint : vSpine)
        rPoint.m_vOffset = EyeVec3();
    pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
    ASSERT_FALSE(pLeaf->m_bGrowthHidden);
    const std::vector<EyeVec3> vStill = LeafMotions(*pLeaf);
    ASSERT_EQ(vStill.size(), vGrowing.size());
    for (size_t i = 0; i < vStill.size(); ++i)
    {
        EXPECT_NEAR(vGrowing[i].x - vStill[i].x, vExpected.x, 1e-4f) << i;
        EXPECT_NEAR(vGrowing[i].y - vStill[i].y, vExpected.y, 1e-4f) << i;
        EXPECT_NEAR(vGrowing[i].z - vStill[i].z, vExpected.z, 1e-4f) << i;
    }
}

TEST(LeafMeshGrowth, PlaybackTakesTheMotionOfTheParentsGrownPoint)
{
    SMovingParentLeaf tree;
    tree.model.m_sTimelineData.m_bGrowth = true;
    g_vMovingParentMotion = EyeVec3();
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pLeaves->GetNodes().size(), 1u);
    CLeafMeshNode* pLeaf = static_cast<CLeafMeshNode*>(tree.pLeaves->GetNodes().front());
    ASSERT_NE(pLeaf->m_pGrowth, nullptr);
    ASSERT_LT(pLeaf->m_nAnchorIndex, 0);
    tree.model.m_sTimelineData.m_fLeafRate = 0.01f;
    tree.model.m_sTimelineData.m_fGrowthFrame = 0.5f * pLeaf->m_pGrowth->m_fFullSize / 0.01f;

    pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
    ASSERT_FALSE(pLeaf->m_bGrowthHidden);
    const std::vector<EyeVec3> vStill = LeafMotions(*pLeaf);
    ASSERT_FALSE(vStill.empty());

    g_vMovingParentMotion = EyeVec3(0.25f, -0.5f, 2.0f);
    pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
    ASSERT_FALSE(pLeaf->m_bGrowthHidden);
    const std::vector<EyeVec3> vMoving = LeafMotions(*pLeaf);
    g_vMovingParentMotion = EyeVec3();
    ASSERT_EQ(vMoving.size(), vStill.size());
    for (size_t i = 0; i < vStill.size(); ++i)
    {
        EXPECT_NEAR(vMoving[i].x - vStill[i].x, 0.25f, 1e-5f) << i;
        EXPECT_NEAR(vMoving[i].y - vStill[i].y, -0.5f, 1e-5f) << i;
        EXPECT_NEAR(vMoving[i].z - vStill[i].z, 2.0f, 1e-5f) << i;
    }
}
