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
