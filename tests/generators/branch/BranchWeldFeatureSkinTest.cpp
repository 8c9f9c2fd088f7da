// The blend skin of welded limbs whose skin carries feature vertices (a painted feature-density map):
// the main skin's triangles below the blend edge with their vertices merged by position, parent
// texture coordinates from the weld rings at the base, a fade weight from the length percentage, and
// the main skin pulled in under it.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

using namespace BranchTest;

namespace
{
// A trunk with three welded limbs, each given a painted feature-density map after the first compute.
struct SFeatureWeldTree : SWeldedLimbsTree
{
    SFeatureWeldTree(float fBlendTexture, float fContrast) : SWeldedLimbsTree(fBlendTexture, fContrast)
    {
        SBranchModel::SetCurve(pLimbs, "Segments:Features:Freehand:Density", 0.5f);
        EXPECT_TRUE(tree.Compute());
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
        {
            pLimb->m_pFreeHand = new SFreeHandData();
            SPaintLayer& rLayer = pLimb->m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices];
            rLayer.m_nWidth = 4;
            rLayer.m_nHeight = 4;
            rLayer.m_vData.assign(16, 1.0f);
            pLimb->Invalidate();
        }
        EXPECT_TRUE(tree.model.ComputeModel());
    }
    // The welded limbs whose skin carries features.
    std::vector<CBranchNode*> WeldedLimbs()
    {
        std::vector<CBranchNode*> vLimbs;
        for (CBranchNode* pLimb : SWeldedLimbsTree::WeldedLimbs())
            if ((pLimb->m_sLod0.m_uFlags & 4u) != 0)
                vLimbs.push_back(pLimb);
        return vLimbs;
    }
};

// The blend edge of a limb for a blend texture value: that share (at most all) of the length
// percentage of the spine point before the branch's own first ring.
float BlendEdge(const CBranchNode* pLimb, float fBlendTexture)
{
    const float Q =
        pLimb->m_sLod0.m_vSpine[static_cast<size_t>(pLimb->m_pWeld->m_nSkinStartIndex) - 1].m_fPercent;
    return std::clamp(fBlendTexture, 0.0f, 1.0f) * Q;
}

struct SFeatureBlendCase
{
    const char* szName;
    float fBlendTexture;
};

class BranchWeldFeatureSkin : public ::testing::TestWithParam<SFeatureBlendCase>
{
};
} // namespace

TEST_P(BranchWeldFeatureSkin, TakesTheTrianglesBelowTheBlendEdgeAndFadesOut)
{
    const SFeatureBlendCase c = GetParam();
    SFeatureWeldTree s(c.fBlendTexture, 0.0f);
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        const CSkin& rSkin = rLevel.m_cSkin0;
        const CSkin& rBlend = rLevel.m_cSkin1;
        const SBranchWeldData& rWeld = *pLimb->m_pWeld;
        const float P = BlendEdge(pLimb, c.fBlendTexture);
        ASSERT_GT(P, 0.0f);
        ASSERT_GT(rBlend.m_uiNumVertices, 0u);
        EXPECT_TRUE(IndicesInside(rBlend));
        EXPECT_EQ(rBlend.m_uiNumQuadIndices, 0u);

        // One blend triangle per main triangle with a vertex at or below the edge, in order.
        uint32_t uiTaken = 0;
        for (uint32_t t = 0; t < rSkin.m_uiNumIndices / 3; ++t)
        {
            float fLow = 2.0f;
            for (int k = 0; k < 3; ++k)
                fLow = std::min(fLow, rSkin.m_pVertexExtras[rSkin.m_pIndices[3 * t + k]].m_fBoneParameter);
            if (fLow > P)
                continue;
            ASSERT_LT(3 * uiTaken + 2, rBlend.m_uiNumIndices);
            for (int k = 0; k < 3; ++k)
                EXPECT_LT((rBlend.m_pVertices[rBlend.m_pIndices[3 * uiTaken + k]].m_vLodPosition -
                           rSkin.m_pVertices[rSkin.m_pIndices[3 * t + k]].m_vLodPosition)
                              .Length(),
                          1e-6f);
            ++uiTaken;
        }
        EXPECT_EQ(rBlend.m_uiNumIndices, 3 * uiTaken);

        // No two blend vertices share a position; every weight fades from 1 at the base to 0 at the edge.
        std::set<std::tuple<float, float, float>> setPositions;
        bool bBase = false;
        for (uint32_t b = 0; b < rBlend.m_uiNumVertices; ++b)
        {
            const SSkinVertex& v = rBlend.m_pVertices[b];
            EXPECT_TRUE(
                setPositions.emplace(v.m_vLodPosition.x, v.m_vLodPosition.y, v.m_vLodPosition.z).second)
                << "vertex " << b;
            const float lp = rBlend.m_pVertexExtras[b].m_fBoneParameter;
            EXPECT_NEAR(v.m_fLodDataW, std::clamp(1.0f - lp / P, 0.0f, 1.0f), 1e-5f) << "vertex " << b;
            if (lp == 0.0f)
            {
                // On the outer weld ring the parent's texture coordinates of the outer ring show.
                bBase = true;
                EXPECT_FLOAT_EQ(v.m_fLodDataW, 1.0f);
                const float u = rBlend.m_pVertexExtras[b].m_afGeneratorData1[1];
                SSkinVertex sOuter;
                ASSERT_TRUE(pLimb->SampleWeldRing(rWeld.m_vOuter, u, sOuter));
                EXPECT_LT((v.m_vTexCoords - sOuter.m_vTexCoords).Length(), 1e-4f) << "vertex " << b;
                EXPECT_GT(v.m_vNormal.Dot(sOuter.m_vNormal.Normalized()), 0.999f) << "vertex " << b;
            }
        }
        EXPECT_TRUE(bBase);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, BranchWeldFeatureSkin,
                         ::testing::Values(SFeatureBlendCase{"Half", 0.5f}, SFeatureBlendCase{"Whole", 1.0f},
                                           SFeatureBlendCase{"AboveOneActsAsOne", 3.0f}),
                         [](const ::testing::TestParamInfo<SFeatureBlendCase>& info)
                         { return std::string(info.param.szName); });

TEST(BranchWeldFeatureSkinEdges, NoBlendTextureLeavesNoBlendSkinAndTheBaseOnTheParent)
{
    SFeatureWeldTree s(0.0f, 0.0f);
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        EXPECT_EQ(rLevel.m_cSkin1.m_uiNumVertices, 0u);
        EXPECT_EQ(rLevel.m_cSkin1.m_uiNumIndices, 0u);
        const int32_t X = static_cast<int32_t>(pLimb->m_pWeld->m_vOuter.size());
        for (int32_t k = 0; k < X; ++k)
            EXPECT_LT((rLevel.m_cSkin0.m_pVertices[k].m_vPosition - pLimb->m_pWeld->m_vOuter[k].m_vPosition)
                          .Length(),
                      1e-5f);
    }
}

TEST(BranchWeldFeatureSkinEdges, TheBaseUnderTheBlendSkinMovesOnePercentToItsRingCentre)
{
    SFeatureWeldTree s(1.0f, 0.0f);
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        const CSkin& rSkin = rLevel.m_cSkin0;
        const SBranchWeldData& rWeld = *pLimb->m_pWeld;
        const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
        ASSERT_GT(rLevel.m_cSkin1.m_uiNumVertices, 0u);
        // A ring vertex that a painted point at the same place stands in for is in no triangle.
        std::vector<uint8_t> vIndexed(rSkin.m_uiNumVertices, 0);
        for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
            vIndexed[rSkin.m_pIndices[i]] = 1;
        for (int32_t k = 0; k < X; ++k)
        {
            if (vIndexed[static_cast<size_t>(k)] == 0)
                continue;
            const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[k];
            ASSERT_EQ(rExtra.m_fBoneParameter, 0.0f);
            const EyeVec3 vCentre(rExtra.m_afGeneratorData0[0], rExtra.m_afGeneratorData0[1],
                                  rExtra.m_afGeneratorData0[2]);
            const EyeVec3 vOuter = rWeld.m_vOuter[static_cast<size_t>(k)].m_vPosition;
            const EyeVec3 vExpected = vOuter + (vCentre - vOuter) * 0.01f;
            EXPECT_LT((rSkin.m_pVertices[k].m_vPosition - vExpected).Length(), 1e-4f) << "ring vertex " << k;
        }
        // The seam's two copies move together.
        if (vIndexed[0] != 0 && vIndexed[static_cast<size_t>(X) - 1] != 0)
        {
            EXPECT_LT((rSkin.m_pVertices[0].m_vPosition - rSkin.m_pVertices[X - 1].m_vPosition).Length(),
                      1e-5f);
        }
        // Any two indexed vertices that shared a place before the pull still do.
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            for (uint32_t j = i + 1; j < rSkin.m_uiNumVertices && vIndexed[i] != 0; ++j)
                if (vIndexed[j] != 0 &&
                    rSkin.m_pVertices[i].m_vLodPosition == rSkin.m_pVertices[j].m_vLodPosition)
                {
                    EXPECT_EQ(rSkin.m_pVertices[i].m_vPosition, rSkin.m_pVertices[j].m_vPosition)
                        << i << " " << j;
                }
        // Vertices past the branch's own first ring do not move.
        const float Q = rLevel.m_vSpine[static_cast<size_t>(rWeld.m_nSkinStartIndex) - 1].m_fPercent;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            if (rSkin.m_pVertexExtras[i].m_fBoneParameter > Q)
            {
                EXPECT_EQ(rSkin.m_pVertices[i].m_vPosition, rSkin.m_pVertices[i].m_vLodPosition) << i;
            }
    }
}

TEST(BranchWeldFeatureSkinEdges, ContrastMovesMiddleWeightsAndKeepsTheEnds)
{
    SFeatureWeldTree s(1.0f, 4.0f);
    ASSERT_FALSE(s.WeldedLimbs().empty());
    bool bMoved = false;
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const CSkin& rBlend = pLimb->m_sLod0.m_cSkin1;
        const float P = BlendEdge(pLimb, 1.0f);
        ASSERT_GT(rBlend.m_uiNumVertices, 0u);
        for (uint32_t b = 0; b < rBlend.m_uiNumVertices; ++b)
        {
            const float w = rBlend.m_pVertices[b].m_fLodDataW;
            const float lp = rBlend.m_pVertexExtras[b].m_fBoneParameter;
            const float fPlain = std::clamp(1.0f - lp / P, 0.0f, 1.0f);
            EXPECT_GE(w, 0.0f);
            EXPECT_LE(w, 1.0f);
            if (fPlain == 0.0f || fPlain == 1.0f)
                EXPECT_FLOAT_EQ(w, fPlain) << "vertex " << b;
            else if (std::fabs(w - fPlain) > 1e-3f)
                bMoved = true;
        }
    }
    EXPECT_TRUE(bMoved);
}

namespace
{
// The weld region's surface at ring fraction u and weld fraction t, read from the skin's ring vertices
// (the regular rings come first in a feature skin): from the base ring toward the skin start ring W,
// drawn through the weld's middle ring by the spread profile, leaning onto the line of rings W + 1 and W
// by the weld's lean, the more the less it spreads.
EyeVec3 WeldCurve(const CBranchNode* pLimb, uint32_t nRingVertices, float u, float t)
{
    const std::vector<SSpinePoint>& vSpine = pLimb->m_sLod0.m_vSpine;
    const SSkinVertex* pVertices = pLimb->m_sLod0.m_cSkin0.m_pVertices;
    const SBranchWeldData& rWeld = *pLimb->m_pWeld;
    const size_t W = static_cast<size_t>(rWeld.m_nSkinStartIndex);
    SSkinVertex sBase, sStart, sAfter, sMiddle;
    EXPECT_TRUE(CBranchNode::InterpolateSpineSamples(pVertices, nRingVertices, vSpine[0], u, sBase));
    EXPECT_TRUE(CBranchNode::InterpolateSpineSamples(pVertices, nRingVertices, vSpine[W], u, sStart));
    EXPECT_TRUE(CBranchNode::InterpolateSpineSamples(pVertices, nRingVertices, vSpine[W + 1], u, sAfter));
    EXPECT_TRUE(pLimb->SampleWeldRing(rWeld.m_vMiddle, u, sMiddle));
    const float k = 1.0f - pLimb->GetCurveValue(CBranchNode::eWeldingSpreadAmount, t);
    const EyeVec3 vDirect = sBase.m_vPosition + (sStart.m_vPosition - sBase.m_vPosition) * t;
    const EyeVec3 vThroughMiddle = sMiddle.m_vPosition + (sStart.m_vPosition - sMiddle.m_vPosition) * t;
    const EyeVec3 v = vDirect + (vThroughMiddle - vDirect) * k;
    const EyeVec3 d = sStart.m_vPosition - sAfter.m_vPosition;
    const EyeVec3 vOnLine = sAfter.m_vPosition + d * ((v - sAfter.m_vPosition).Dot(d) / d.Dot(d));
    const float fSigma = 1.0f / (1.0f + std::exp(6.0f - 12.0f * k));
    return v + (vOnLine - v) * (fSigma * rWeld.m_fLean);
}
} // namespace

// A painted point below the skin start ring lies on the weld's curve at its own length percentage; the
// straight line between the two rings around it (which the curve bends away from) is not enough.
TEST(BranchWeldFeatureSkinEdges, PointsBelowTheSkinStartRingFollowTheWeldCurve)
{
    SFeatureWeldTree s(0.0f, 0.0f);
    // No relief or smoothing on the rings, a spread that decays along the weld (a curved blend), and a
    // long weld region with several rings.
    SBranchModel::SetCurve(s.pLimbs, "Displacement:Amount", 0.0f);
    SBranchModel::SetCurve(s.pLimbs, "Skin:Welding:Offset", 3.0f);
    SBranchModel::SetProfilePreset(s.pLimbs, "Skin:Welding:Spread:Amount", 5);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_FALSE(s.WeldedLimbs().empty());
    float fLargestBend = 0.0f;
    size_t nChecked = 0;
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        const CSkin& rSkin = rLevel.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
        const int32_t W = pLimb->m_pWeld->m_nSkinStartIndex;
        ASSERT_GE(W, 2);
        ASSERT_LT(static_cast<size_t>(W) + 1, vSpine.size());
        const float fWeldLength = vSpine[static_cast<size_t>(W)].m_fPercent;
        ASSERT_GT(fWeldLength, 0.0f);
        const uint32_t nRingVertices =
            static_cast<uint32_t>(vSpine.back().m_nRingStart + vSpine.back().m_nRingCount);
        ASSERT_GT(rSkin.m_uiNumVertices, nRingVertices);
        // Between ring vertices the rings are straight while the lean onto the line of the first own
        // rings is not: a small tolerance, well below the bend of the curve.
        const float fTolerance = 4e-3f * pLimb->m_fStartRadius;
        for (uint32_t i = nRingVertices; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
            const float y = rExtra.m_fBoneParameter;
            const float u = rExtra.m_afGeneratorData1[0];
            if (!(y > 0.0f && y < fWeldLength))
                continue;
            size_t s = 0;
            while (s + 2 < vSpine.size() && !(vSpine[s].m_fPercent <= y && y <= vSpine[s + 1].m_fPercent))
                ++s;
            // The base ring stays on the parent's surface (the outer weld ring), so the curve is
            // checked from the first blended ring on.
            if (s == 0)
                continue;
            const float f = (y - vSpine[s].m_fPercent) / (vSpine[s + 1].m_fPercent - vSpine[s].m_fPercent);
            SSkinVertex sLow, sHigh;
            ASSERT_TRUE(
                CBranchNode::InterpolateSpineSamples(rSkin.m_pVertices, nRingVertices, vSpine[s], u, sLow));
            ASSERT_TRUE(CBranchNode::InterpolateSpineSamples(rSkin.m_pVertices, nRingVertices, vSpine[s + 1],
                                                             u, sHigh));
            const EyeVec3 vChord = sLow.m_vPosition + (sHigh.m_vPosition - sLow.m_vPosition) * f;
            const EyeVec3 vCurve = WeldCurve(pLimb, nRingVertices, u, y / fWeldLength);
            EXPECT_LT((rSkin.m_pVertices[i].m_vPosition - vCurve).Length(), fTolerance)
                << "vertex " << i << " at " << u << ", " << y;
            fLargestBend = std::max(fLargestBend, (vCurve - vChord).Length() / pLimb->m_fStartRadius);
            ++nChecked;
        }
    }
    EXPECT_GT(nChecked, 0u);
    // The fixture bends the weld region well beyond the tolerance.
    EXPECT_GT(fLargestBend, 0.02f);
    RecordProperty("LargestBend", std::to_string(fLargestBend));
}
