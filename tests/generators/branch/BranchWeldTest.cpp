// Welding limbs onto a trunk: the start moves onto the trunk's surface and three rings of surface
// points close around it; a centre ray that misses, or a ring that runs past the trunk's end, leaves
// the limb unwelded, with or without its geometry, and with the message of its place.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

namespace
{
struct SWeldTree
{
    SWeldTree()
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 4, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
    }
    std::vector<CBranchNode*> Limbs() { return SBranchModel::Nodes(pLimbs); }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

// Per node the positions of its skin and weld blend skin vertices, in order.
std::vector<std::vector<EyeVec3>> SkinPositions(const std::vector<CBranchNode*>& vNodes)
{
    std::vector<std::vector<EyeVec3>> vPositions;
    for (const CBranchNode* pNode : vNodes)
    {
        std::vector<EyeVec3>& vNode = vPositions.emplace_back();
        for (const CSkin* pSkin : {&pNode->m_sLod0.m_cSkin0, &pNode->m_sLod0.m_cSkin1})
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                vNode.push_back(pSkin->m_pVertices[i].m_vPosition);
    }
    return vPositions;
}

float MeanDistance(const std::vector<SSkinVertex>& vRing, const EyeVec3& vCentre)
{
    float fSum = 0.0f;
    for (const SSkinVertex& rVertex : vRing)
        fSum += (rVertex.m_vPosition - vCentre).Length();
    return vRing.empty() ? 0.0f : fSum / static_cast<float>(vRing.size());
}

TEST(BranchWeld, LimbsWeldOntoTheTrunkSurface)
{
    SWeldTree s;
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_EQ(s.Limbs().size(), 4u);
    for (CBranchNode* pLimb : s.Limbs())
    {
        ASSERT_NE(pLimb->m_pWeld, nullptr);
        const SBranchWeldData& rWeld = *pLimb->m_pWeld;
        EXPECT_TRUE(rWeld.m_bValid);
        EXPECT_NE(pLimb->m_uFlagsA & 1u, 0u);
        EXPECT_TRUE(pLimb->m_bValidPosition);
        EXPECT_GT(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
        const size_t n = rWeld.m_vOuter.size();
        ASSERT_GE(n, 3u);
        EXPECT_EQ(rWeld.m_vMiddle.size(), n);
        EXPECT_EQ(rWeld.m_vInner.size(), n);
        // The centre and every ring vertex lie on the trunk's skin.
        EyeVec3 vClosest;
        float fDistance = 0.0f;
        uint32_t uiTriangle = 0;
        pTrunk->FindClosestSkinPoint(rWeld.m_vCentre, vClosest, fDistance, uiTriangle);
        EXPECT_LT(fDistance, 1e-3f);
        for (const std::vector<SSkinVertex>* pRing : {&rWeld.m_vOuter, &rWeld.m_vMiddle, &rWeld.m_vInner})
            for (const SSkinVertex& rVertex : *pRing)
            {
                pTrunk->FindClosestSkinPoint(rVertex.m_vPosition, vClosest, fDistance, uiTriangle);
                EXPECT_LT(fDistance, 1e-3f);
            }
        // The last vertex of a ring repeats the place of the first (the seam).
        EXPECT_LT((rWeld.m_vOuter.front().m_vPosition - rWeld.m_vOuter.back().m_vPosition).Length(), 1e-3f);
        // Nested rings: outer, then middle, then inner, around the centre.
        const float fOuter = MeanDistance(rWeld.m_vOuter, rWeld.m_vCentre);
        const float fMiddle = MeanDistance(rWeld.m_vMiddle, rWeld.m_vCentre);
        const float fInner = MeanDistance(rWeld.m_vInner, rWeld.m_vCentre);
        EXPECT_GT(fOuter, fMiddle);
        EXPECT_GT(fMiddle, fInner);
        EXPECT_GT(fInner, 0.0f);
        // The start is lifted off the surface, the weld keeps where it was.
        EXPECT_GT((pLimb->m_vecStart - rWeld.m_vCentre).Length(), 0.0f);
        EXPECT_NE(pLimb->m_vecStart, rWeld.m_vSavedStart);
        // The sampled spine leads in from the weld centre; the walked start follows the lead-in.
        EXPECT_EQ(pLimb->m_sLod0.m_vSpine.front().m_vPosition, rWeld.m_vCentre);
        ASSERT_GT(pLimb->m_sLod0.m_vSpine.size(), static_cast<size_t>(rWeld.m_nSkinStartIndex));
        EXPECT_EQ(pLimb->m_sLod0.m_vSpine[static_cast<size_t>(rWeld.m_nSkinStartIndex)].m_vPosition,
                  pLimb->m_vecStart);
    }
}

// A parent with more than fifteen children shares one ray-cast scene among their welds; with fewer,
// each weld searches the parent's skin near its own place and no scene is built. Limbs weld either way.
TEST(BranchWeld, TheParentsSceneIsBuiltOnlyForManyChildren)
{
    struct SCase
    {
        int m_nLimbs;
        bool m_bScene;
    };
    for (const SCase& c : {SCase{4, false}, SCase{15, false}, SCase{16, true}})
    {
        SCOPED_TRACE(c.m_nLimbs);
        SWeldTree s;
        SBranchModel::SetCurve(s.pLimbs, "Generation:Frequency", static_cast<float>(c.m_nLimbs));
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->GetChildren().size(), static_cast<size_t>(c.m_nLimbs));
        EXPECT_EQ(pTrunk->m_cRayCast.IsBuilt(), c.m_bScene);
        size_t nWelded = 0;
        for (CBranchNode* pLimb : s.Limbs())
            nWelded += pLimb->m_pWeld != nullptr && pLimb->m_pWeld->m_bValid ? 1u : 0u;
        EXPECT_GT(nWelded, static_cast<size_t>(c.m_nLimbs) / 2);
    }
}

// The near search and the ray-cast scene find the same surface: a weld made either way has the same
// centre, start and rings (positions, normals, texture coordinates and the parent's U period).
TEST(BranchWeld, BothSurfaceQueriesMakeTheSameWeld)
{
    SWeldTree s;
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    size_t nCompared = 0;
    for (CBranchNode* pLimb : s.Limbs())
    {
        SCOPED_TRACE(pLimb->m_fStartPercent);
        ASSERT_NE(pLimb->m_pWeld, nullptr);
        if (!pLimb->m_pWeld->m_bValid)
            continue;
        // Each weld starts again from the placement's start.
        const EyeVec3 vPlaced = pLimb->m_pWeld->m_vSavedStart;
        pTrunk->ReleaseRayCast();
        pLimb->m_vecStart = vPlaced;
        pLimb->m_uFlagsA |= 1u;
        pLimb->ComputeWeld(false);
        EXPECT_FALSE(pTrunk->m_cRayCast.IsBuilt());
        ASSERT_TRUE(pLimb->m_pWeld->m_bValid);
        const SBranchWeldData sNear = *pLimb->m_pWeld;
        const EyeVec3 vNearStart = pLimb->m_vecStart;

        pLimb->m_vecStart = vPlaced;
        pLimb->ComputeWeld(true);
        EXPECT_TRUE(pTrunk->m_cRayCast.IsBuilt());
        ASSERT_TRUE(pLimb->m_pWeld->m_bValid);
        const SBranchWeldData& rScene = *pLimb->m_pWeld;
        EXPECT_LT((pLimb->m_vecStart - vNearStart).Length(), 1e-4f);
        EXPECT_LT((rScene.m_vCentre - sNear.m_vCentre).Length(), 1e-4f);
        const std::vector<SSkinVertex>* apNear[] = {&sNear.m_vOuter, &sNear.m_vMiddle, &sNear.m_vInner};
        const std::vector<SSkinVertex>* apScene[] = {&rScene.m_vOuter, &rScene.m_vMiddle, &rScene.m_vInner};
        for (int nRing = 0; nRing < 3; ++nRing)
        {
            ASSERT_EQ(apScene[nRing]->size(), apNear[nRing]->size()) << nRing;
            ASSERT_GE(apNear[nRing]->size(), 3u);
            for (size_t i = 0; i < apNear[nRing]->size(); ++i)
            {
                const SSkinVertex& a = (*apNear[nRing])[i];
                const SSkinVertex& b = (*apScene[nRing])[i];
                EXPECT_LT((a.m_vPosition - b.m_vPosition).Length(), 1e-4f) << nRing << " " << i;
                EXPECT_LT((a.m_vNormal - b.m_vNormal).Length(), 1e-3f) << nRing << " " << i;
                EXPECT_LT((a.m_vTexCoords - b.m_vTexCoords).Length(), 1e-4f) << nRing << " " << i;
            }
        }
        for (size_t i = 0; i < sNear.m_vOuterExtras.size(); ++i)
            EXPECT_LT(
                (sNear.m_vOuterExtras[i].m_vSpineRange - rScene.m_vOuterExtras[i].m_vSpineRange).Length(),
                1e-4f)
                << i;
        ++nCompared;
    }
    EXPECT_GT(nCompared, 0u);
}

// Outcomes of welds that cannot be made.
struct SWeldFailure
{
    const char* szName;
    // The trunk shows no skin: every centre ray misses.
    bool bTrunkWithoutSkin;
    // Wide outer rings run past the trunk's ends.
    bool bWideRings;
    bool bKeepFailed;
    // The limbs keep their geometry (unwelded).
    bool bKeepsGeometry;
    // Centre misses raise the message of the limb's place.
    bool bMessage;
};

class BranchWeldFailure : public ::testing::TestWithParam<SWeldFailure>
{
};

TEST_P(BranchWeldFailure, LimbsStayUnweldedWithTheirMessages)
{
    const SWeldFailure& c = GetParam();
    SWeldTree s;
    if (c.bTrunkWithoutSkin)
        SBranchModel::SetCurve(s.tree.pTrunks, "Skin:Visibility", 0.0f);
    if (c.bWideRings)
    {
        SBranchModel::SetCurve(s.pLimbs, "Skin:Welding:Spread:Upper scale", 40.0f);
        SBranchModel::SetCurve(s.pLimbs, "Skin:Welding:Spread:Lower scale", 40.0f);
    }
    SBranchModel::SetBool(s.pLimbs, "Skin:Welding:Keep failed", c.bKeepFailed);
    s.tree.Compute();
    ASSERT_EQ(s.Limbs().size(), 4u);
    for (CBranchNode* pLimb : s.Limbs())
    {
        SCOPED_TRACE(pLimb->m_fStartPercent);
        EXPECT_EQ(pLimb->m_uFlagsA & 1u, 0u);
        ASSERT_NE(pLimb->m_pWeld, nullptr);
        EXPECT_FALSE(pLimb->m_pWeld->m_bValid);
        EXPECT_TRUE(pLimb->m_pWeld->m_vOuter.empty());
        EXPECT_EQ(pLimb->m_bValidPosition, c.bKeepsGeometry);
        EXPECT_EQ(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices > 0, c.bKeepsGeometry);
        if (c.bKeepsGeometry)
        {
            // Unwelded at the start the placement gave it.
            EXPECT_EQ(pLimb->m_vecStart, pLimb->m_pWeld->m_vSavedStart);
        }
        const float u = pLimb->m_fStartPercent;
        const int32_t nExpected = u < 0.1f ? 28 : u > 0.9f ? 29 : 30;
        for (int32_t nMessage : {28, 29, 30})
            EXPECT_EQ(HasMessage(s.pLimbs, pLimb, nMessage), c.bMessage && nMessage == nExpected) << nMessage;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BranchWeldFailure,
    ::testing::Values(SWeldFailure{"CentreMiss", true, false, false, false, true},
                      SWeldFailure{"CentreMissKeepFailedDoesNotApply", true, false, true, false, true},
                      SWeldFailure{"RingPastTheEnd", false, true, false, false, false},
                      SWeldFailure{"RingPastTheEndKeepFailed", false, true, true, true, false}),
    [](const ::testing::TestParamInfo<SWeldFailure>& rInfo) { return std::string(rInfo.param.szName); });
} // namespace

namespace
{
// A trunk on the root welds to the ground: its start rises by the offset (in start radii), leans by
// the start angle's distance from 90 degrees, and three circles on the ground stand for the rings.
TEST(BranchGroundWeld, TrunkRingsLieOnTheGroundAroundItsStart)
{
    struct SCase
    {
        float fStartAngle;
        float fSpread;
    };
    EyeVec3 avLean[2];
    int nLean = 0;
    for (const SCase& c :
         {SCase{0.5f, 0.0f}, SCase{0.5f, 1.0f}, SCase{60.0f / 180.0f, 0.0f}, SCase{120.0f / 180.0f, 0.0f}})
    {
        SCOPED_TRACE(c.fStartAngle);
        SBranchModel tree;
        SBranchModel::SetBool(tree.pTrunks, "Skin:Welding:Enabled", true);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Welding:Offset", 0.5f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Welding:Spread:Amount", c.fSpread);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Start angle", c.fStartAngle);
        // Without flares the outer and middle rings are circles.
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Radius", 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk->m_pWeld, nullptr);
        const SBranchWeldData& rWeld = *pTrunk->m_pWeld;
        EXPECT_FALSE(rWeld.m_bValid);
        EXPECT_TRUE(pTrunk->m_bValidPosition);
        const float R = pTrunk->m_fStartRadius;
        ASSERT_GT(R, 0.0f);
        const float o = 0.5f * R;
        const EyeVec3 vMove = pTrunk->m_vecStart - rWeld.m_vSavedStart;
        EXPECT_EQ(rWeld.m_vCentre, rWeld.m_vSavedStart);
        if (c.fStartAngle == 0.5f)
        {
            // Upright: lifted straight up.
            EXPECT_NEAR(vMove.x, 0.0f, 1e-5f);
            EXPECT_NEAR(vMove.y, 0.0f, 1e-5f);
            EXPECT_NEAR(vMove.z, o, 1e-5f);
        }
        else
        {
            EXPECT_NEAR((vMove - EyeVec3(0.0f, 0.0f, o)).Length(), o / 3.0f, 1e-4f);
            avLean[nLean++] = vMove;
        }
        // Ring radii: outer (s + 1) rb, middle (s + 1) R, inner rb, with rb = R + s x (start height).
        const float rb = R + c.fSpread * pTrunk->m_vecStart.z;
        const struct
        {
            const std::vector<SSkinVertex>* pRing;
            float fRadius;
        } aRings[] = {{&rWeld.m_vOuter, (c.fSpread + 1.0f) * rb},
                      {&rWeld.m_vMiddle, (c.fSpread + 1.0f) * R},
                      {&rWeld.m_vInner, rb}};
        for (const auto& rRing : aRings)
        {
            ASSERT_GE(rRing.pRing->size(), 3u);
            for (const SSkinVertex& rVertex : *rRing.pRing)
            {
                EXPECT_EQ(rVertex.m_vPosition.z, 0.0f);
                const EyeVec3 vFlat(rVertex.m_vPosition.x - pTrunk->m_vecStart.x,
                                    rVertex.m_vPosition.y - pTrunk->m_vecStart.y, 0.0f);
                EXPECT_NEAR(vFlat.Length(), rRing.fRadius, 1e-4f);
            }
        }
    }
    // 60 and 120 degrees lean the same way, by the same amount.
    ASSERT_EQ(nLean, 2);
    EXPECT_NEAR((avLean[0] - avLean[1]).Length(), 0.0f, 1e-5f);
}
// With "0-1 patches" tiling and "Optimize segments" the branch's rings follow the U tiles (a vertex count
// of one more than a multiple of the tile count); the weld rings on the parent's surface and on the
// ground have the same count as the rings they blend into. The weld is counted in the compute, before
// the geometry step makes the tiling record: already the first compute aligns it, and a second compute
// builds the same skins.
TEST(BranchWeld, WeldRingsFollowTheUTiles)
{
    for (bool bGround : {false, true})
    {
        SCOPED_TRACE(bGround);
        SWeldTree s;
        CGenerator* pWelded = bGround ? s.tree.pTrunks : s.pLimbs;
        if (bGround)
            SBranchModel::SetBool(pWelded, "Skin:Welding:Enabled", true);
        SBranchModel::SetInt(pWelded, "UV Mapping:Tiling:Style", 1);
        SBranchModel::SetBool(pWelded, "UV Mapping:Tiling:Optimize segments", true);
        SBranchModel::SetCurve(pWelded, "UV Mapping:U:Absolute", 4.0f);
        SBranchModel::SetCurve(pWelded, "UV Mapping:U:+ Relative", 0.0f);
        SBranchModel::SetCurve(pWelded, "Segments:Radial:Absolute", 9.0f);
        SBranchModel::SetCurve(pWelded, "Segments:Radial: + Relative", 0.0f);
        ASSERT_TRUE(s.tree.Compute());
        size_t nChecked = 0;
        for (CBranchNode* pNode : SBranchModel::Nodes(pWelded))
        {
            if (pNode->m_pWeld == nullptr || pNode->m_pWeld->m_vOuter.empty())
                continue;
            ASSERT_NE(pNode->m_pUvTiling, nullptr);
            SBranchUvSettings sSettings;
            pNode->GetWindSettings(sSettings);
            const int32_t T = static_cast<int32_t>(std::lround(sSettings.m_fUTileCount));
            ASSERT_EQ(T, 4);
            // The untiled count would not fit the tiles.
            ASSERT_NE((pNode->ComputeRadialSegments(0.0f) - 1) % T, 0);
            const SBranchWeldData& rWeld = *pNode->m_pWeld;
            const int32_t n = static_cast<int32_t>(rWeld.m_vOuter.size());
            EXPECT_EQ((n - 1) % T, 0) << n;
            EXPECT_EQ(rWeld.m_vMiddle.size(), rWeld.m_vOuter.size());
            EXPECT_EQ(rWeld.m_vInner.size(), rWeld.m_vOuter.size());
            // Like every ring of the skin they blend into.
            const std::vector<SSpinePoint>& vSpine = pNode->m_sLod0.m_vSpine;
            ASSERT_GE(vSpine.size(), 2u);
            for (const SSpinePoint& rPoint : vSpine)
                EXPECT_EQ((rPoint.m_nRingCount - 1) % T, 0) << rPoint.m_nRingCount;
            ++nChecked;
        }
        EXPECT_GT(nChecked, 0u);

        std::vector<std::vector<EyeVec3>> vFirst = SkinPositions(SBranchModel::Nodes(pWelded));
        ASSERT_TRUE(s.tree.Compute());
        std::vector<std::vector<EyeVec3>> vSecond = SkinPositions(SBranchModel::Nodes(pWelded));
        ASSERT_EQ(vSecond.size(), vFirst.size());
        for (size_t j = 0; j < vFirst.size(); ++j)
        {
            ASSERT_EQ(vSecond[j].size(), vFirst[j].size()) << "node " << j;
            for (size_t i = 0; i < vFirst[j].size(); ++i)
                ASSERT_LT((vSecond[j][i] - vFirst[j][i]).Length(), 1e-5f) << "node " << j << " vertex " << i;
        }
    }
}

// A ground weld whose spine start gives no length leaves the weld empty and the branch unwelded and
// without geometry, also after a compute that had welded it.
TEST(BranchGroundWeld, NoLengthLeavesAnEmptyWeld)
{
    SBranchModel tree;
    SBranchModel::SetBool(tree.pTrunks, "Skin:Welding:Enabled", true);
    for (float fLength : {8.0f, 0.0f})
    {
        SCOPED_TRACE(fLength);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", fLength);
        tree.Compute();
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pTrunk->m_pWeld, nullptr);
        const SBranchWeldData& rWeld = *pTrunk->m_pWeld;
        const bool bLength = fLength > 0.0f;
        EXPECT_EQ(rWeld.m_vOuter.empty(), !bLength);
        EXPECT_EQ(rWeld.m_vOuterExtras.empty(), !bLength);
        EXPECT_EQ(rWeld.m_vMiddle.empty(), !bLength);
        EXPECT_EQ(rWeld.m_vInner.empty(), !bLength);
        EXPECT_FALSE(rWeld.m_bValid);
        EXPECT_EQ(pTrunk->m_bValidPosition, bLength);
        if (!bLength)
        {
            EXPECT_EQ(pTrunk->m_uFlagsA & 1u, 0u);
            EXPECT_EQ(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
            EXPECT_EQ(pTrunk->m_sLod0.m_cSkin1.m_uiNumVertices, 0u);
        }
    }
}
} // namespace

// Unify turns the cross-section of some limbs half a turn (branch flags A bit 2); their weld rings turn
// with it, so that ring vertex k of the weld lies on the same side of the limb as vertex k of the limb's
// rings, which the blend skin joins.
TEST(BranchWeld, WeldRingsTurnWithTheUnifiedCrossSection)
{
    for (bool bUnify : {false, true})
    {
        SCOPED_TRACE(bUnify ? "unified" : "plain");
        SWeldTree s;
        SBranchModel::SetBool(s.pLimbs, "Spine:Orientation:Unify", bUnify);
        SBranchModel::SetCurve(s.pLimbs, "Spine:Orientation:Alignment", 0.0f);
        SBranchModel::SetCurve(s.pLimbs, "Spine:Orientation:Start angle", 0.5f);
        SBranchModel::SetCurve(s.pLimbs, "Generation:Frequency", 6.0f);
        ASSERT_TRUE(s.tree.Compute());
        int nTurned = 0;
        for (CBranchNode* pLimb : s.Limbs())
        {
            SCOPED_TRACE(pLimb->m_fStartPercent);
            ASSERT_NE(pLimb->m_pWeld, nullptr);
            const SBranchWeldData& rWeld = *pLimb->m_pWeld;
            ASSERT_TRUE(rWeld.m_bValid);
            const std::vector<SSpinePoint>& vSpine = pLimb->m_sLod0.m_vSpine;
            const CSkin& rSkin = pLimb->m_sLod0.m_cSkin0;
            ASSERT_GE(vSpine.size(), 2u);
            const SSpinePoint& rTip = vSpine.back();
            ASSERT_EQ(static_cast<size_t>(rTip.m_nRingCount), rWeld.m_vOuter.size());
            const EyeVec3 vAxis = pLimb->m_matStartFrame.GetRow(2).Normalized();
            auto Across = [&vAxis](const EyeVec3& v)
            {
                EyeVec3 a = v - vAxis * v.Dot(vAxis);
                a.Normalize();
                return a;
            };
            for (size_t k = 0; k + 1 < rWeld.m_vOuter.size(); ++k)
            {
                const EyeVec3 vWeld = Across(rWeld.m_vOuter[k].m_vPosition - rWeld.m_vCentre);
                const EyeVec3 vRing =
                    Across(rSkin.m_pVertices[rTip.m_nRingStart + static_cast<int32_t>(k)].m_vPosition -
                           rTip.m_vPosition);
                EXPECT_GT(vWeld.Dot(vRing), 0.0f) << k;
            }
            nTurned += (pLimb->m_uFlagsA & 4u) != 0 ? 1 : 0;
        }
        if (bUnify)
            EXPECT_GT(nTurned, 0);
        else
            EXPECT_EQ(nTurned, 0);
    }
}
