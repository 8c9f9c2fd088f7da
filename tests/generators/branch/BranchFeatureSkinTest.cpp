// The feature-vertex skin of a branch with a painted feature-density map: the ring vertices and the
// painted points triangulated in the unrolled surface plane, every vertex rebuilt on the branch's
// surface; the density grid is capped; a configuration without a triangulation fails cleanly.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/geometry/MeshInfo.h"
#include "model/graph/NodeHandData.h"

#include <chrono>

using namespace BranchTest;

namespace
{
// A straight trunk of constant radius with a painted density map of one value.
struct SFeatureTrunk
{
    SFeatureTrunk(float fPainted, float fDensity, float fRadius = 1.0f)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Features:Freehand:Density", fDensity);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", fRadius);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Length kill ratio", 0.0f);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        if (pTrunk == nullptr)
            return;
        const CSkin& rRegular = pTrunk->m_sLod0.m_cSkin0;
        nRegularVertices = rRegular.m_uiNumVertices;
        for (uint32_t i = 0; i < nRegularVertices; ++i)
            vRegular.push_back(rRegular.m_pVertices[i].m_vPosition);
        pTrunk->m_pFreeHand = new SFreeHandData();
        SPaintLayer& rLayer = pTrunk->m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices];
        rLayer.m_nWidth = 4;
        rLayer.m_nHeight = 4;
        rLayer.m_vData.assign(16, fPainted);
        pTrunk->Invalidate();
        EXPECT_TRUE(tree.model.ComputeModel());
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
    uint32_t nRegularVertices = 0;
    std::vector<EyeVec3> vRegular;
};

// The distance of a point from the LOD 0 spine polyline.
float DistanceFromSpine(const std::vector<SSpinePoint>& vSpine, const EyeVec3& v)
{
    float fBest = 1e30f;
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        const EyeVec3 a = vSpine[i].m_vPosition;
        const EyeVec3 d = vSpine[i + 1].m_vPosition - a;
        const float t = std::clamp((v - a).Dot(d) / d.Dot(d), 0.0f, 1.0f);
        fBest = std::min(fBest, (a + d * t - v).Length());
    }
    return fBest;
}

struct SFeatureCase
{
    const char* szName;
    float fPainted;
    float fDensity;
    // Whether painted points are added to the ring vertices.
    bool bExtraPoints;
};

class BranchFeatureSkin : public ::testing::TestWithParam<SFeatureCase>
{
};

TEST_P(BranchFeatureSkin, TriangulatesRingsAndPaintedPoints)
{
    const SFeatureCase c = GetParam();
    SFeatureTrunk s(c.fPainted, c.fDensity);
    ASSERT_NE(s.pTrunk, nullptr);
    const SBranchLodData& rLevel = s.pTrunk->m_sLod0;
    const CSkin& rSkin = rLevel.m_cSkin0;
    EXPECT_NE(rLevel.m_uFlags & 4u, 0u);
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    EXPECT_TRUE(IndicesInside(rSkin));
    if (c.bExtraPoints)
        EXPECT_GT(rSkin.m_uiNumVertices, s.nRegularVertices);
    else
    {
        // The rings alone: a triangulation of N points with h on the hull has 2N - h - 2 triangles; the
        // hull holds the first and last rings and both seam columns of the rings between.
        ASSERT_EQ(rSkin.m_uiNumVertices, s.nRegularVertices);
        const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        const uint32_t h = static_cast<uint32_t>(vSpine.front().m_nRingCount + vSpine.back().m_nRingCount) +
                           2u * static_cast<uint32_t>(vSpine.size() - 2);
        EXPECT_EQ(rSkin.GetTriangleCount(), 2u * rSkin.m_uiNumVertices - h - 2u);
    }
    // The ring vertices stay where the regular skin put them; every vertex lies on the branch's surface
    // (between the regular skin's nearest and farthest distance from the spine), facing outward.
    float fMin = 1e30f, fMax = 0.0f;
    for (const EyeVec3& v : s.vRegular)
    {
        fMin = std::min(fMin, DistanceFromSpine(rLevel.m_vSpine, v));
        fMax = std::max(fMax, DistanceFromSpine(rLevel.m_vSpine, v));
    }
    for (uint32_t i = 0; i < s.nRegularVertices; ++i)
        EXPECT_NEAR((rSkin.m_pVertices[i].m_vPosition - s.vRegular[i]).Length(), 0.0f, 1e-3f) << i;
    size_t nOutward = 0;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const SSkinVertex& v = rSkin.m_pVertices[i];
        const float fDistance = DistanceFromSpine(rLevel.m_vSpine, v.m_vPosition);
        EXPECT_GE(fDistance, fMin * 0.95f - 1e-4f) << i;
        EXPECT_LT(fDistance, fMax * 1.05f) << i;
        const EyeVec3 vCentre(rSkin.m_pVertexExtras[i].m_afGeneratorData0[0], rSkin.m_pVertexExtras[i].m_afGeneratorData0[1],
                              rSkin.m_pVertexExtras[i].m_afGeneratorData0[2]);
        if (v.m_vNormal.Dot(v.m_vPosition - vCentre) > 0.0f)
            ++nOutward;
    }
    EXPECT_GT(nOutward, rSkin.m_uiNumVertices * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Maps, BranchFeatureSkin,
                         ::testing::Values(SFeatureCase{"DensityZero", 1.0f, 0.0f, false},
                                           SFeatureCase{"NothingPainted", 0.0f, 2.0f, false},
                                           SFeatureCase{"PaintedLow", 1.0f, 0.2f, true},
                                           SFeatureCase{"PaintedHigh", 1.0f, 2.0f, true}),
                         [](const ::testing::TestParamInfo<SFeatureCase>& info) { return std::string(info.param.szName); });

// A huge density samples at most the capped grid (it would take 10^10 samples otherwise).
TEST(BranchFeatureSkinLimits, HugeDensityIsCapped)
{
    const auto tStart = std::chrono::steady_clock::now();
    SFeatureTrunk s(1.0f, 1.0e9f);
    ASSERT_NE(s.pTrunk, nullptr);
    const CSkin& rSkin = s.pTrunk->m_sLod0.m_cSkin0;
    EXPECT_GT(rSkin.m_uiNumVertices, s.nRegularVertices);
    // The grid and its seam copies.
    EXPECT_LE(rSkin.m_uiNumVertices,
              s.nRegularVertices + static_cast<uint32_t>(CBranchNode::c_nMaxFeatureDensityGrid) + 2000u);
    EXPECT_TRUE(IndicesInside(rSkin));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count(), 120.0);
}

// Points all on one line have no triangulation: "Invalid triangulation", and the level is left with
// no vertices and no triangles.
TEST(BranchFeatureSkinLimits, CollinearPointsFailAndClearTheSkin)
{
    SFeatureTrunk s(0.0f, 0.0f);
    ASSERT_NE(s.pTrunk, nullptr);
    SBranchLodData& rLevel = s.pTrunk->m_sLod0;
    ASSERT_GE(rLevel.m_vSpine.size(), 2u);
    // Keep the first ring only: its points share one length percentage.
    CSkin& rSkin = rLevel.m_cSkin0;
    rSkin.ResizeVertices(static_cast<uint32_t>(rLevel.m_vSpine.front().m_nRingCount));
    rLevel.m_vSpine.resize(1);
    EXPECT_FALSE(s.pTrunk->BuildFeatureSkin(rLevel, 0, 0.0f));
    EXPECT_EQ(rLevel.m_cSkin0.m_uiNumVertices, 0u);
    EXPECT_EQ(rLevel.m_cSkin0.m_uiNumIndices, 0u);
    EXPECT_TRUE(s.pTrunk->m_vSpine.empty());
}

// A branch of radius 0 unrolls onto one line: its compute raises "Invalid triangulation" (50) and
// leaves it without geometry.
TEST(BranchFeatureSkinLimits, FlatUnrollingRaisesInvalidTriangulation)
{
    SFeatureTrunk s(1.0f, 1.0f, 0.0f);
    ASSERT_NE(s.pTrunk, nullptr);
    EXPECT_TRUE(HasMessage(s.tree.pTrunks, s.pTrunk, 50));
    EXPECT_EQ(s.pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    EXPECT_EQ(s.pTrunk->m_sLod0.m_cSkin0.m_uiNumIndices, 0u);
}
} // namespace

namespace
{
// The vertices a feature skin adds to the rings for the branch material's cutout mesh (four vertices
// at U 0.25 / 0.75, V 0.25 / 0.75) at a mesh scale; -1 when the skin is not a feature skin.
int32_t CutoutMeshPoints(float fScale, bool bEnabled, std::vector<float>* pAddedU = nullptr)
{
    SBranchModel tree;
    SBranchModel::SetBool(tree.pTrunks, "Segments:Features:Mesh:Enabled", bEnabled);
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Features:Mesh:Scale", fScale);
    EXPECT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    if (pTrunk == nullptr)
        return -2;
    CAssets* pAssets = tree.model.GetAssets();
    const unsigned nMaterial = pAssets->AddMaterial("Bark", 50);
    pAssets->AddMesh("Knots", 7);
    pAssets->GetMaterials()[nMaterial].m_nCutoutMeshID = 7;
    SMeshInfo* pInfo = pAssets->GetMeshInfo(7);
    if (pInfo == nullptr || pInfo->m_vLods.empty())
        return -2;
    for (const EyeVec2& vTex : {EyeVec2(0.25f, 0.25f), EyeVec2(0.75f, 0.25f), EyeVec2(0.25f, 0.75f), EyeVec2(0.75f, 0.75f)})
    {
        SMeshVertex sVertex;
        sVertex.m_vTexCoords = vTex;
        pInfo->m_vLods[0].m_vVertices.push_back(sVertex);
    }
    pTrunk->m_nMaterialId = 50;
    const uint32_t nRegular = pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices;
    pTrunk->BuildSkin(pTrunk->m_sLod0, 0.0f);
    if ((pTrunk->m_sLod0.m_uFlags & 4u) == 0)
        return -1;
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    EXPECT_TRUE(IndicesInside(rSkin));
    if (pAddedU != nullptr)
        for (uint32_t i = nRegular; i < rSkin.m_uiNumVertices; ++i)
            pAddedU->push_back(rSkin.m_pVertices[i].m_vTexCoords.x);
    return static_cast<int32_t>(rSkin.m_uiNumVertices) - static_cast<int32_t>(nRegular);
}
} // namespace

// The cutout mesh's vertices repeat over the texture tiles: all of them at scale 1, the first half (in
// stored order) at 0.5, none while the mesh features are off; each lands at its U within the tile.
TEST(BranchFeatureSkinLimits, CutoutMeshVerticesBecomeFeaturePoints)
{
    std::vector<float> vU;
    const int32_t nAll = CutoutMeshPoints(1.0f, true, &vU);
    const int32_t nHalf = CutoutMeshPoints(0.5f, true);
    EXPECT_EQ(CutoutMeshPoints(1.0f, false), -1);
    EXPECT_GT(nHalf, 0);
    EXPECT_EQ(nHalf % 2, 0);
    EXPECT_GT(nAll, nHalf);
    // The second pair of vertices lies half a tile higher: at most one row more or less per tile column.
    EXPECT_NEAR(static_cast<float>(nAll), 2.0f * static_cast<float>(nHalf), 0.25f * static_cast<float>(nAll));
    ASSERT_EQ(static_cast<int32_t>(vU.size()), nAll);
    for (float u : vU)
    {
        const float fFraction = u - std::floor(u);
        EXPECT_TRUE(std::fabs(fFraction - 0.25f) < 1e-3f || std::fabs(fFraction - 0.75f) < 1e-3f) << u;
    }
}
