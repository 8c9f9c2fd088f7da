// An extension joins the ring of the branch it continues: the parent's tip ring, or for a reversed
// extension (one that continues a root-standing trunk from its base down) the trunk's base ring. Its
// ring count, its first ring's vertices and the relief continuity all read that ring.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/graph/NodeHandData.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// A trunk with a ring count of its own, continued by one extension with a different count of its own.
struct SJoinedExtension
{
    explicit SJoinedExtension(int32_t nExtend)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        SBranchModel::SetInt(tree.pTrunks, "Segments:Radial:Absolute", 9);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial: + Relative", 0.0f);
        pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", nExtend);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetInt(pExtensions, "Segments:Radial:Absolute", 5);
        SBranchModel::SetCurve(pExtensions, "Segments:Radial: + Relative", 0.0f);
    }
    CBranchNode* Extension()
    {
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode() && pNode->m_sLod0.m_cSkin0.m_uiNumVertices > 0)
                return pNode;
        return nullptr;
    }
    SBranchModel tree;
    CGenerator* pExtensions = nullptr;
};
} // namespace

TEST(BranchExtensionJoin, TheFirstRingIsTheRingItContinues)
{
    struct SCase
    {
        int32_t m_nExtend;
        bool m_bReversed; // continues from the trunk's base
    };
    for (const SCase& c : {SCase{1, false}, SCase{7, true}})
    {
        SCOPED_TRACE(c.m_nExtend);
        SJoinedExtension t(c.m_nExtend);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        CBranchNode* pExtension = t.Extension();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pExtension, nullptr);
        EXPECT_EQ(pExtension->m_nPlacementCode == -5, c.m_bReversed);
        const std::vector<SSpinePoint>& vTrunk = pTrunk->m_sLod0.m_vSpine;
        ASSERT_FALSE(vTrunk.empty());
        if (c.m_bReversed)
        {
            ASSERT_FALSE(pTrunk->m_sLod0.m_vReversedSpine.empty());
        }
        // The continued ring: the trunk's base ring for a reversed extension, else its tip ring.
        const SSpinePoint& rJoint = c.m_bReversed ? vTrunk.front() : vTrunk.back();
        const std::vector<SSpinePoint>& vOwn = pExtension->m_sLod0.m_vSpine;
        ASSERT_FALSE(vOwn.empty());
        const SSpinePoint& rFirst = vOwn.front();
        // The ring count follows the continued ring, not the extension's own setting.
        EXPECT_EQ(rFirst.m_nRingCount, rJoint.m_nRingCount);
        EXPECT_NE(rFirst.m_nRingCount, 6);
        // Its vertices sit on that ring's vertices.
        const CSkin& rOwnSkin = pExtension->m_sLod0.m_cSkin0;
        const CSkin& rTrunkSkin = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_LE(static_cast<uint32_t>(rFirst.m_nRingStart + rFirst.m_nRingCount), rOwnSkin.m_uiNumVertices);
        ASSERT_LE(static_cast<uint32_t>(rJoint.m_nRingStart + rJoint.m_nRingCount),
                  rTrunkSkin.m_uiNumVertices);
        for (int32_t i = 0; i < rFirst.m_nRingCount; ++i)
        {
            const SSkinVertex& a = rOwnSkin.m_pVertices[rFirst.m_nRingStart + i];
            const SSkinVertex& b = rTrunkSkin.m_pVertices[rJoint.m_nRingStart + i];
            EXPECT_EQ(a.m_vPosition, b.m_vPosition) << i;
            // The joint shares one frame.
            EXPECT_LT((a.m_vNormal - b.m_vNormal).Length(), 1e-5f) << i;
        }
    }
}

namespace
{
// The index of the vertex of ring rRing nearest to vPosition.
int32_t NearestRingVertex(const CSkin& rSkin, const SSpinePoint& rRing, const EyeVec3& vPosition)
{
    int32_t nBest = -1;
    float fBest = 0.0f;
    for (int32_t k = 0; k < rRing.m_nRingCount; ++k)
    {
        const float d = (rSkin.m_pVertices[rRing.m_nRingStart + k].m_vPosition - vPosition).Length();
        if (nBest < 0 || d < fBest)
        {
            nBest = k;
            fBest = d;
        }
    }
    return nBest;
}
} // namespace

// Past the joint the extension's rings run the same way round as the ring it continues (no twisted
// strip), its normals point away from its spine and its triangles face outward, for plain and
// reversed extensions.
TEST(BranchExtensionJoin, RingsNormalsAndWindingFaceOutwardPastTheJoint)
{
    for (int32_t nExtend : {1, 7})
    {
        SCOPED_TRACE(nExtend);
        SJoinedExtension t(nExtend);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pExtension = t.Extension();
        ASSERT_NE(pExtension, nullptr);
        EXPECT_EQ(pExtension->IsReversedExtension(), nExtend == 7);
        const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = pExtension->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        const SSpinePoint& r0 = vSpine[0];
        const SSpinePoint& r1 = vSpine[1];
        ASSERT_EQ(r0.m_nRingCount, r1.m_nRingCount);
        // Vertex k of the second ring lies nearest to vertex k of the first (the welded one).
        for (int32_t k = 0; k + 1 < r1.m_nRingCount; ++k)
            EXPECT_EQ(NearestRingVertex(rSkin, r0, rSkin.m_pVertices[r1.m_nRingStart + k].m_vPosition) %
                          (r0.m_nRingCount - 1),
                      k)
                << k;
        // Normals of the rings past the joint point away from the spine.
        for (size_t i = 1; i < vSpine.size(); ++i)
            for (int32_t k = 0; k < vSpine[i].m_nRingCount; ++k)
            {
                const SSkinVertex& v = rSkin.m_pVertices[vSpine[i].m_nRingStart + k];
                EXPECT_GT(v.m_vNormal.Dot(v.m_vPosition - vSpine[i].m_vPosition), 0.0f) << i << " " << k;
            }
        // Every triangle's face normal points away from the spine point of its first corner's ring.
        ASSERT_GT(rSkin.m_uiNumIndices, 0u);
        int nOutward = 0, nInward = 0;
        for (uint32_t j = 0; j + 2 < rSkin.m_uiNumIndices; j += 3)
        {
            const EyeVec3& a = rSkin.m_pVertices[rSkin.m_pIndices[j]].m_vPosition;
            const EyeVec3& b = rSkin.m_pVertices[rSkin.m_pIndices[j + 1]].m_vPosition;
            const EyeVec3& c = rSkin.m_pVertices[rSkin.m_pIndices[j + 2]].m_vPosition;
            const EyeVec3 vFace = (b - a).Cross(c - a);
            const EyeVec3 vCentre = (a + b + c) / 3.0f;
            // The nearest spine point to the triangle.
            const SSpinePoint* pNearest = &vSpine.front();
            for (const SSpinePoint& rPoint : vSpine)
                if ((rPoint.m_vPosition - vCentre).Length() < (pNearest->m_vPosition - vCentre).Length())
                    pNearest = &rPoint;
            const float fSide = vFace.Dot(vCentre - pNearest->m_vPosition);
            if (fSide > 0.0f)
                ++nOutward;
            else if (fSide < 0.0f)
                ++nInward;
        }
        EXPECT_GT(nOutward, 0);
        EXPECT_EQ(nInward, 0);
    }
}

// An extension with automatic V continues the texture of the branch it extends: its first V is the V
// where that branch ends (its tip, or its base for a reversed extension), V runs on in the same
// direction and, at equal V scales, at the same V per unit of length.
TEST(BranchExtensionUv, VContinuesFromTheBranchItExtends)
{
    const struct
    {
        int32_t m_nExtend;
        int32_t m_nStyle; // "UV Mapping:V:Override V coords for extensions"
        bool m_bContinues;
    } aCases[] = {{1, 0, true}, {7, 0, true}, {1, 1, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_nExtend);
        SCOPED_TRACE(c.m_nStyle);
        SJoinedExtension t(c.m_nExtend);
        SBranchModel::SetInt(t.pExtensions, "UV Mapping:V:Override V coords for extensions", c.m_nStyle);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        CBranchNode* pExtension = t.Extension();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pExtension, nullptr);
        const std::vector<SSpinePoint>& vTrunk = pTrunk->m_sLod0.m_vSpine;
        const std::vector<SSpinePoint>& vOwn = pExtension->m_sLod0.m_vSpine;
        ASSERT_GE(vTrunk.size(), 2u);
        ASSERT_GE(vOwn.size(), 2u);
        const bool bReversed = c.m_nExtend == 7;
        // The trunk's V at the joint, and which way its V runs into the joint.
        const SSpinePoint& rJoint = bReversed ? vTrunk.front() : vTrunk.back();
        const SSpinePoint& rBefore = bReversed ? vTrunk[1] : vTrunk[vTrunk.size() - 2];
        const float fTrunkRate =
            (rJoint.m_fTexV - rBefore.m_fTexV) / std::fabs(rJoint.m_fDistance - rBefore.m_fDistance);
        ASSERT_GT(std::fabs(fTrunkRate), 0.0f);
        const float fOwnRate =
            (vOwn[1].m_fTexV - vOwn[0].m_fTexV) / (vOwn[1].m_fDistance - vOwn[0].m_fDistance);
        if (!c.m_bContinues)
        {
            // A manual style lays V out by the extension's own settings, from its own offset.
            EXPECT_GT(std::fabs(vOwn[0].m_fTexV - rJoint.m_fTexV), 1e-3f);
            continue;
        }
        EXPECT_NEAR(vOwn[0].m_fTexV, rJoint.m_fTexV, 1e-4f);
        EXPECT_NEAR(fOwnRate, fTrunkRate, 1e-3f * std::fabs(fTrunkRate));
        // The texture coordinates of the first ring carry it.
        const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
        EXPECT_NEAR(rSkin.m_pVertices[vOwn[0].m_nRingStart].m_vTexCoords.y, rJoint.m_fTexV, 1e-4f);
    }
}

// The texture basis an extension hands on is the one of its chain's first branch.
TEST(BranchExtensionUv, TheTipFrameBasisComesFromTheChainsFirstBranch)
{
    SJoinedExtension t(1);
    SBranchModel::SetCurve(t.tree.pTrunks, "UV Mapping:V:Skew correction", 0.5f);
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    CBranchNode* pExtension = t.Extension();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pExtension, nullptr);
    float fRadius = -1.0f, fSkew = -1.0f;
    pTrunk->GetTipFrame(fRadius, fSkew);
    float fLargest = 0.0f;
    for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
        fLargest = std::max(fLargest, rPoint.m_fRadius);
    EXPECT_FLOAT_EQ(fRadius, fLargest);
    EXPECT_FLOAT_EQ(fSkew, 0.5f * pTrunk->GetCurveValue(CBranchNode::eUvVSkewCorrection, 1.0f));
    float fOwnRadius = -1.0f, fOwnSkew = -1.0f;
    pExtension->GetTipFrame(fOwnRadius, fOwnSkew);
    EXPECT_FLOAT_EQ(fOwnRadius, fRadius);
    EXPECT_FLOAT_EQ(fOwnSkew, fSkew);
    // A kind without an answer (the Tree node the trunk stands on) leaves both untouched.
    CNode* pRoot = pTrunk->GetParentNode();
    ASSERT_NE(pRoot, nullptr);
    ASSERT_FALSE(pRoot->IsBranchKind());
    float a = 7.0f, b = 8.0f;
    pRoot->GetTipFrame(a, b);
    EXPECT_EQ(a, 7.0f);
    EXPECT_EQ(b, 8.0f);
}

// An extension's first ring must keep the count of the ring it continues: a radial profile that is not
// 1 at its base is reported with message 25.
TEST(BranchExtensionJoin, ARadialProfileBelowOneAtTheBaseIsReported)
{
    struct SCase
    {
        int m_nPreset;
        bool m_bMessage;
    };
    // Presets: 1 "Max" (1 all along), 3 "Half" (0.5 all along), 5 "Linear decay" (1 at the base).
    for (const SCase& c : {SCase{1, false}, SCase{3, true}, SCase{5, false}})
    {
        SCOPED_TRACE(c.m_nPreset);
        SJoinedExtension t(1);
        SBranchModel::SetProfilePreset(t.pExtensions, "Segments:Radial:Absolute", c.m_nPreset);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pExtension = t.Extension();
        ASSERT_NE(pExtension, nullptr);
        EXPECT_EQ(HasMessage(t.pExtensions, pExtension, 25), c.m_bMessage);
        // Without the report the ring joins vertex for vertex.
        if (!c.m_bMessage)
        {
            EXPECT_EQ(pExtension->m_sLod0.m_vSpine.front().m_nRingCount,
                      t.tree.Trunk()->m_sLod0.m_vSpine.back().m_nRingCount);
        }
    }
}

// A brush dab on a reversed extension raises the relief under the dab: the painted displacement is read
// at the place around the branch the brush paints at (MapHitToLayer), on the regular skin and on the
// feature skin alike; the mirrored place around stays as it was.
TEST(BranchExtensionJoin, PaintedReliefOfAReversedExtensionRisesUnderTheDab)
{
    for (bool bFeatureSkin : {false, true})
    {
        SCOPED_TRACE(bFeatureSkin ? "feature skin" : "regular skin");
        SJoinedExtension t(7);
        for (const char* szRow : {"Displacement:Amount", "Displacement:Fine:Amount", "Displacement:Length amount",
                                  "Displacement:Flares:Radius", "Displacement:Shape:Amount"})
            SBranchModel::SetCurve(t.pExtensions, szRow, 0.0f);
        SBranchModel::SetInt(t.pExtensions, "Segments:Radial:Absolute", 16);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pExtension = t.Extension();
        ASSERT_NE(pExtension, nullptr);
        ASSERT_TRUE(pExtension->IsReversedExtension());

        // The painted layers: a dab of displacement, and for the feature skin a painted colour layer
        // (which makes the skin carry feature vertices) that adds nothing.
        SFreeHandData* pHand = new SFreeHandData;
        const int32_t W = 32, H = 32;
        for (int32_t nLayer : {static_cast<int32_t>(SFreeHandData::ePaintDisplacement),
                               static_cast<int32_t>(SFreeHandData::ePaintRed)})
        {
            SPaintLayer& rLayer = pHand->m_aPaintLayers[nLayer];
            rLayer.m_nWidth = W;
            rLayer.m_nHeight = H;
            rLayer.m_vData.assign(static_cast<size_t>(W * H), 0.0f);
        }
        if (!bFeatureSkin)
            pHand->m_aPaintLayers[SFreeHandData::ePaintRed] = SPaintLayer();
        pExtension->m_pFreeHand = pHand;
        pExtension->ComputeGeometry();
        ASSERT_EQ((pExtension->m_sLod0.m_uFlags & 4u) != 0, bFeatureSkin);

        auto Radii = [pExtension]()
        {
            std::vector<float> vRadii;
            const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            {
                const SSkinVertexExtra& e = rSkin.m_pVertexExtras[i];
                const EyeVec3 C(e.m_afGeneratorData0[0], e.m_afGeneratorData0[1], e.m_afGeneratorData0[2]);
                vRadii.push_back((rSkin.m_pVertices[i].m_vPosition - C).Length());
            }
            return vRadii;
        };
        const std::vector<float> vPlain = Radii();

        // A vertex a third of the way round, well up the extension: where the brush paints when it hits
        // that corner of a triangle.
        const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
        const float aCorners[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
        int64_t nVertex = -1;
        float fAround = 0.0f, fAlong = 0.0f, fRatio = 0.0f;
        for (uint32_t k = 0; k + 2 < rSkin.m_uiNumIndices && nVertex < 0; k += 3)
            for (int c = 0; c < 3 && nVertex < 0; ++c)
                if (pExtension->MapHitToLayer(static_cast<int32_t>(k), aCorners[c][0], aCorners[c][1], fAround,
                                              fAlong, fRatio) &&
                    fAround > 0.2f && fAround < 0.45f && fAlong > 0.6f && fAlong < 0.8f)
                    nVertex = rSkin.m_pIndices[k + static_cast<uint32_t>(c)];
        ASSERT_GE(nVertex, 0);

        // The dab: a narrow band of 0.5 along the branch at the mapped place around.
        SPaintLayer& rDab = pHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement];
        for (int32_t c = 0; c < W; ++c)
            for (int32_t r = 0; r < H; ++r)
                if (std::fabs(static_cast<float>(c) / (W - 1) - fAround) < 0.06f)
                    rDab.m_vData[static_cast<size_t>(c * H + r)] = 0.5f;
        pExtension->ComputeGeometry();
        const std::vector<float> vPainted = Radii();
        ASSERT_EQ(vPainted.size(), vPlain.size());

        // Under the dab the vertex rises; at the mirrored place around (1 - around) nothing moves.
        EXPECT_GT(vPainted[static_cast<size_t>(nVertex)], vPlain[static_cast<size_t>(nVertex)] * 1.2f);
        size_t nMirrored = 0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            if (std::fabs(rSkin.m_pVertexExtras[i].m_afGeneratorData1[0] - (1.0f - fAround)) < 0.06f)
            {
                ++nMirrored;
                EXPECT_NEAR(vPainted[i], vPlain[i], 1e-4f * vPlain[i]) << i;
            }
        EXPECT_GT(nMirrored, 0u);
    }
}
