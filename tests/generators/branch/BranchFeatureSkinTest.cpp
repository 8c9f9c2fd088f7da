// The feature-vertex skin of a branch with a painted feature-density map: the ring vertices and the
// painted points triangulated in the unrolled surface plane, every vertex rebuilt on the branch's
// surface; the density grid is capped; a configuration without a triangulation fails cleanly.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/geometry/MeshInfo.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/VertexEdits.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace BranchTest;

namespace
{
// A straight trunk of constant radius with a painted density map of one value.
struct SFeatureTrunk
{
    SFeatureTrunk(float fPainted, float fDensity, float fRadius = 1.0f, bool bPlain = false)
    {
        // A plain surface: no relief and no flares.
        if (bPlain)
            for (const char* szRow :
                 {"Displacement:Amount", "Displacement:Fine:Amount", "Displacement:Flares:Radius"})
                SBranchModel::SetCurve(tree.pTrunks, szRow, 0.0f);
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
        const EyeVec3 vCentre(rSkin.m_pVertexExtras[i].m_afGeneratorData0[0],
                              rSkin.m_pVertexExtras[i].m_afGeneratorData0[1],
                              rSkin.m_pVertexExtras[i].m_afGeneratorData0[2]);
        if (v.m_vNormal.Dot(v.m_vPosition - vCentre) > 0.0f)
            ++nOutward;
    }
    EXPECT_GT(nOutward, rSkin.m_uiNumVertices * 9 / 10);
    // Every vertex keeps its ring's U range: a brush hit on any triangle maps to the vertex's place
    // around the branch.
    const float aCorners[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (uint32_t t = 0; t < rSkin.m_uiNumIndices / 3; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t uiVertex = rSkin.m_pIndices[3 * t + static_cast<uint32_t>(k)];
            float fAround = -1.0f, fAlong = -1.0f, fRatio = 0.0f;
            ASSERT_TRUE(s.pTrunk->MapHitToLayer(static_cast<int32_t>(3 * t), aCorners[k][0], aCorners[k][1],
                                                fAround, fAlong, fRatio))
                << "triangle " << t;
            EXPECT_NEAR(fAround, rSkin.m_pVertexExtras[uiVertex].m_afGeneratorData1[0], 1e-4f)
                << "triangle " << t;
        }
}

INSTANTIATE_TEST_SUITE_P(Maps, BranchFeatureSkin,
                         ::testing::Values(SFeatureCase{"DensityZero", 1.0f, 0.0f, false},
                                           SFeatureCase{"NothingPainted", 0.0f, 2.0f, false},
                                           SFeatureCase{"PaintedLow", 1.0f, 0.2f, true},
                                           SFeatureCase{"PaintedHigh", 1.0f, 2.0f, true}),
                         [](const ::testing::TestParamInfo<SFeatureCase>& info)
                         { return std::string(info.param.szName); });

// Painted points between ring vertices lie on the branch's round surface (rebuilt from the spine at
// their own place around the ring), not on the flat facets between the ring vertices.
TEST(BranchFeatureSkinLimits, PaintedPointsLieOnTheRoundSurface)
{
    SFeatureTrunk s(1.0f, 2.0f, 1.0f, true);
    ASSERT_NE(s.pTrunk, nullptr);
    const SBranchLodData& rLevel = s.pTrunk->m_sLod0;
    const CSkin& rSkin = rLevel.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, s.nRegularVertices);
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    size_t nChecked = 0;
    for (uint32_t i = s.nRegularVertices; i < rSkin.m_uiNumVertices; ++i)
    {
        const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        const float y = rExtra.m_fBoneParameter;
        for (size_t j = 0; j + 1 < vSpine.size(); ++j)
            if (vSpine[j].m_fPercent <= y && y <= vSpine[j + 1].m_fPercent)
            {
                const float fSpan = vSpine[j + 1].m_fPercent - vSpine[j].m_fPercent;
                const float f = fSpan != 0.0f ? (y - vSpine[j].m_fPercent) / fSpan : 1.0f;
                const float fRadius =
                    vSpine[j].m_fRadius + (vSpine[j + 1].m_fRadius - vSpine[j].m_fRadius) * f;
                const EyeVec3 vCentre(rExtra.m_afGeneratorData0[0], rExtra.m_afGeneratorData0[1],
                                      rExtra.m_afGeneratorData0[2]);
                EXPECT_NEAR((rSkin.m_pVertices[i].m_vPosition - vCentre).Length(), fRadius, 1e-3f * fRadius)
                    << i;
                ++nChecked;
                break;
            }
    }
    EXPECT_GT(nChecked, 10u);
}

// A huge density samples at most the capped grid (it would take 10^10 samples otherwise; the
// suite's time limit is the hang guard, bench_branch's BM_HugeFeatureDensity the time).
TEST(BranchFeatureSkinLimits, HugeDensityIsCapped)
{
    SFeatureTrunk s(1.0f, 1.0e9f);
    ASSERT_NE(s.pTrunk, nullptr);
    const CSkin& rSkin = s.pTrunk->m_sLod0.m_cSkin0;
    EXPECT_GT(rSkin.m_uiNumVertices, s.nRegularVertices);
    // The grid and its seam copies.
    EXPECT_LE(rSkin.m_uiNumVertices,
              s.nRegularVertices + static_cast<uint32_t>(CBranchNode::c_nMaxFeatureDensityGrid) + 2000u);
    EXPECT_TRUE(IndicesInside(rSkin));
}

// However wide or narrow the unrolled plane (D = 2 pi radius / length) and however large or small the
// painted density, the density grid takes at most the capped number of samples, spread over the
// whole map along every axis that has more than one of them, with every point inside the plane.
TEST(BranchFeatureSkinLimits, ExtremePlanesAndDensitiesStayUnderTheCap)
{
    const double fCap = static_cast<double>(CBranchNode::c_nMaxFeatureDensityGrid);
    for (const float fDensity : {1.0e9f, 1.0e-9f})
    {
        // Nothing painted while the model computes; the map is filled for the direct calls below.
        SFeatureTrunk s(0.0f, fDensity);
        ASSERT_NE(s.pTrunk, nullptr);
        s.pTrunk->m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices].m_vData.assign(16, 2.0f);
        for (const double D : {1.0e7, 1.0e3, 1.0, 1.0e-3, 1.0e-9})
        {
            SCOPED_TRACE(testing::Message() << "density " << fDensity << ", D " << D);
            std::vector<double> vPoints;
            std::vector<int32_t> vSeamPairs;
            s.pTrunk->AppendFeatureDensityPoints(vPoints, vSeamPairs, D, 0.0f);
            ASSERT_EQ(vPoints.size() % 2, 0u);
            // A map painted above 1 takes every sample; each seam pair adds one copy.
            const double fSamples = static_cast<double>(vPoints.size() / 2 - vSeamPairs.size());
            EXPECT_GE(fSamples, 1.0);
            EXPECT_LE(fSamples, fCap);
            if (fDensity > 1.0f)
            {
                EXPECT_GT(fSamples, fCap / 2.0);
            }
            // The farthest samples around and along (seam copies left out).
            const std::set<int32_t> setCopies(vSeamPairs.begin(), vSeamPairs.end());
            double fMaxU = 0.0, fMaxV = 0.0;
            for (size_t i = 0; i < vPoints.size(); i += 2)
            {
                ASSERT_TRUE(std::isfinite(vPoints[i]) && std::isfinite(vPoints[i + 1])) << i;
                EXPECT_GE(vPoints[i], 0.0);
                EXPECT_LE(vPoints[i], D * (1.0 + 1e-6));
                EXPECT_GE(vPoints[i + 1], 0.0);
                EXPECT_LE(vPoints[i + 1], 1.0 + 1e-6);
                if (setCopies.count(static_cast<int32_t>(i / 2)) != 0)
                    continue;
                fMaxU = std::max(fMaxU, vPoints[i] / D);
                fMaxV = std::max(fMaxV, vPoints[i + 1]);
            }
            for (const double fMax : {fMaxU, fMaxV})
                EXPECT_TRUE(fMax == 0.0 || fMax > 0.9) << fMax;
            for (int32_t k : vSeamPairs)
            {
                ASSERT_GE(k, 1);
                ASSERT_LT(static_cast<size_t>(k), vPoints.size() / 2);
                EXPECT_EQ(vPoints[2 * static_cast<size_t>(k) + 1], vPoints[2 * static_cast<size_t>(k) - 1]);
            }
        }
    }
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
// at U 0.25 / 0.75, V 0.25 / 0.75) at a mesh scale; -1 when the skin is not a feature skin. The
// stitching style is 0 ("No new segments") unless given; pAddedY receives the added vertices' length
// percentages and pSkinOut a copy of the finished skin's positions.
struct SCutoutOptions
{
    int32_t nStyle = 0;
    float fKeep = 1.0f;
    std::vector<float>* pAddedY = nullptr;
    std::vector<EyeVec3>* pPositions = nullptr;
    // The added vertex the user deleted (its place among the added vertices), -1 for none; the
    // finished skin's triangle indices go to pIndices.
    int32_t nDeletedAdded = -1;
    std::vector<uint32_t>* pIndices = nullptr;
};
int32_t CutoutMeshPoints(float fScale, bool bEnabled, std::vector<float>* pAddedU = nullptr,
                         const SCutoutOptions& sOptions = SCutoutOptions())
{
    SBranchModel tree;
    SBranchModel::SetBool(tree.pTrunks, "Segments:Features:Mesh:Enabled", bEnabled);
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Features:Mesh:Scale", fScale);
    SBranchModel::SetInt(tree.pTrunks, "Segments:Features:Mesh:Stitching:Style", sOptions.nStyle);
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Features:Mesh:Keep chance", sOptions.fKeep);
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
    for (const EyeVec2& vTex :
         {EyeVec2(0.25f, 0.25f), EyeVec2(0.75f, 0.25f), EyeVec2(0.25f, 0.75f), EyeVec2(0.75f, 0.75f)})
    {
        SMeshVertex sVertex;
        sVertex.m_vTexCoords = vTex;
        pInfo->m_vLods[0].m_vVertices.push_back(sVertex);
    }
    pTrunk->m_nMaterialId = 50;
    const uint32_t nRegular = pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices;
    if (sOptions.nDeletedAdded >= 0)
    {
        pTrunk->EnsureVertexEditTable();
        SVertexEdits* pEdits = pTrunk->GetMeshEdits(0, 0, true);
        if (pEdits == nullptr)
            return -2;
        pEdits->m_aDeleted.assign(nRegular + 1000u, 0);
        pEdits->m_aDeleted[nRegular + static_cast<uint32_t>(sOptions.nDeletedAdded)] = 1;
    }
    pTrunk->BuildSkin(pTrunk->m_sLod0, 0.0f);
    if ((pTrunk->m_sLod0.m_uFlags & 4u) == 0)
        return -1;
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    EXPECT_TRUE(IndicesInside(rSkin));
    if (pAddedU != nullptr)
        for (uint32_t i = nRegular; i < rSkin.m_uiNumVertices; ++i)
            pAddedU->push_back(rSkin.m_pVertices[i].m_vTexCoords.x);
    if (sOptions.pAddedY != nullptr)
        for (uint32_t i = nRegular; i < rSkin.m_uiNumVertices; ++i)
            sOptions.pAddedY->push_back(rSkin.m_pVertexExtras[i].m_fBoneParameter);
    if (sOptions.pPositions != nullptr)
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            sOptions.pPositions->push_back(rSkin.m_pVertices[i].m_vPosition);
    if (sOptions.pIndices != nullptr)
        sOptions.pIndices->assign(rSkin.m_pIndices, rSkin.m_pIndices + rSkin.m_uiNumIndices);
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

// A cutout-mesh point the user deleted keeps its number as a copy of point 0 that no triangle uses;
// the points after it keep their places and their triangles.
TEST(BranchFeatureSkinLimits, DeletedCutoutPointIsInNoTriangle)
{
    std::vector<EyeVec3> vKept, vDeleted;
    std::vector<uint32_t> vKeptIndices, vDeletedIndices;
    SCutoutOptions sKept;
    sKept.pPositions = &vKept;
    sKept.pIndices = &vKeptIndices;
    const int32_t nAdded = CutoutMeshPoints(1.0f, true, nullptr, sKept);
    ASSERT_GE(nAdded, 3);
    const uint32_t nRegular = static_cast<uint32_t>(vKept.size()) - static_cast<uint32_t>(nAdded);
    const uint32_t d = nRegular + 1;
    auto Uses = [](const std::vector<uint32_t>& v, uint32_t i)
    { return std::find(v.begin(), v.end(), i) != v.end(); };
    ASSERT_TRUE(Uses(vKeptIndices, d));

    SCutoutOptions sDelete;
    sDelete.pPositions = &vDeleted;
    sDelete.pIndices = &vDeletedIndices;
    sDelete.nDeletedAdded = 1;
    EXPECT_EQ(CutoutMeshPoints(1.0f, true, nullptr, sDelete), nAdded);
    ASSERT_EQ(vDeleted.size(), vKept.size());
    EXPECT_FALSE(Uses(vDeletedIndices, d));
    EXPECT_TRUE(vDeleted[d] == vDeleted[0]);
    for (uint32_t i = d + 1; i < vKept.size(); ++i)
    {
        EXPECT_LT((vDeleted[i] - vKept[i]).Length(), 1e-4f) << i;
        EXPECT_TRUE(Uses(vDeletedIndices, i)) << i;
    }
}

// "Preserve cross section" puts rings across the branch through every kept tile's points: more vertices
// than the mesh points alone, none beyond the tiles' heights; a keep chance of 0 drops every tile with
// its rings; each ring's seam copy sits on its first point.
TEST(BranchFeatureSkinLimits, PreservedTilesGetCrossSectionRings)
{
    std::vector<float> vMeshY;
    SCutoutOptions sPlain;
    sPlain.pAddedY = &vMeshY;
    const int32_t nMeshPoints = CutoutMeshPoints(1.0f, true, nullptr, sPlain);
    ASSERT_GT(nMeshPoints, 0);
    const auto [itLow, itHigh] = std::minmax_element(vMeshY.begin(), vMeshY.end());

    std::vector<float> vY;
    std::vector<EyeVec3> vPositions;
    SCutoutOptions sPreserve;
    sPreserve.nStyle = 1;
    sPreserve.pAddedY = &vY;
    sPreserve.pPositions = &vPositions;
    const int32_t nPreserved = CutoutMeshPoints(1.0f, true, nullptr, sPreserve);
    // Each ring holds at least four points (three and the seam copy).
    EXPECT_GE(nPreserved, nMeshPoints + 4);
    for (float y : vY)
    {
        // A ring point on top of an existing point was made a copy of point 0 (length percentage 0).
        if (y == 0.0f)
            continue;
        EXPECT_GE(y, *itLow - 1e-5f);
        EXPECT_LE(y, *itHigh + 1e-5f);
    }
    // Every added ring starts with a point at the seam and its copy: pairs of equal positions among the
    // added vertices (a ring point may also be merged away onto point 0).
    const size_t nRegular = vPositions.size() - static_cast<size_t>(nPreserved);
    size_t nSeamPairs = 0;
    for (size_t i = nRegular + 1; i < vPositions.size(); ++i)
        if ((vPositions[i] - vPositions[i - 1]).Length() < 1e-5f &&
            (vPositions[i] - vPositions[0]).Length() > 1e-5f)
            ++nSeamPairs;
    EXPECT_GE(nSeamPairs, 1u);

    SCutoutOptions sDropAll;
    sDropAll.nStyle = 1;
    sDropAll.fKeep = 0.0f;
    EXPECT_EQ(CutoutMeshPoints(1.0f, true, nullptr, sDropAll), 0);
    // Without preserved tiles the keep chance changes nothing.
    SCutoutOptions sPlainDrop;
    sPlainDrop.fKeep = 0.0f;
    EXPECT_EQ(CutoutMeshPoints(1.0f, true, nullptr, sPlainDrop), nMeshPoints);
}

// One cross-section ring: g = max(4, round(n x scale U)) points across the plane, the seam copy after the
// first (listed as a seam pair), and a point on top of an existing one turned into a copy of point 0.
TEST(BranchFeatureSkinLimits, CrossSectionRingPointsAndSeamCopy)
{
    struct SCase
    {
        int32_t n;
        float fScaleU;
        int32_t g;
    };
    const double D = 2.0;
    const double adBox[4] = {0.1, 0.4, 0.5, 0.6};
    for (const SCase& c : {SCase{8, 1.0f, 8}, SCase{8, 0.5f, 4}, SCase{2, 1.0f, 4}, SCase{5, 1.5f, 8}})
    {
        std::vector<double> vPoints = {0.0, 0.0, 7.0, 9.0};
        std::vector<int32_t> vSeams;
        CBranchNode::AddTriangulationRow(0.5, D, c.fScaleU, adBox, c.n, vPoints, vSeams, true);
        ASSERT_EQ(vPoints.size(), 4u + 2u * static_cast<size_t>(c.g)) << c.n << " x " << c.fScaleU;
        ASSERT_EQ(vSeams, std::vector<int32_t>{3});
        EXPECT_EQ(vPoints[4], 0.0);
        EXPECT_EQ(vPoints[6], D);
        EXPECT_EQ(vPoints[7], 0.5);
        for (int32_t i = 1; i < c.g - 1; ++i)
        {
            EXPECT_NEAR(vPoints[6 + 2 * static_cast<size_t>(i)], D * i / (c.g - 1), 1e-12);
            EXPECT_EQ(vPoints[7 + 2 * static_cast<size_t>(i)], 0.5);
        }
    }
    // An existing point near the second ring point: that point becomes a copy of point 0.
    std::vector<double> vPoints = {0.0, 0.0, 2.0 / 3.0 + 0.01, 0.51};
    std::vector<int32_t> vSeams;
    CBranchNode::AddTriangulationRow(0.5, D, 1.0f, adBox, 4, vPoints, vSeams, true);
    ASSERT_EQ(vPoints.size(), 12u);
    EXPECT_EQ(vPoints[8], 0.0);
    EXPECT_EQ(vPoints[9], 0.0);
    EXPECT_NEAR(vPoints[10], 4.0 / 3.0, 1e-12);
    // Without keeping points inside the cell, points in the widened box other than the first are left out.
    std::vector<double> vOut = {0.0, 0.0};
    vSeams.clear();
    const double adWide[4] = {0.0, 0.0, 1.0, 1.0};
    CBranchNode::AddTriangulationRow(0.5, D, 1.0f, adWide, 4, vOut, vSeams, false);
    ASSERT_EQ(vOut.size(), 2u + 2u * 3u);
    EXPECT_NEAR(vOut[6], 4.0 / 3.0, 1e-12);
}

namespace
{
// A straight trunk given one painted layer after its first compute (nLayer of SFreeHandData), a map of
// nWidth columns and nHeight rows (column-major: column c holds rows c x nHeight ..), filled per column.
struct SPaintedTrunk
{
    SPaintedTrunk(int32_t nLayer, int32_t nWidth, int32_t nHeight, const std::vector<float>& vColumns,
                  float fDensity = 0.0f)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Features:Freehand:Density", fDensity);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        if (pTrunk == nullptr)
            return;
        nRegularVertices = pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices;
        pTrunk->m_pFreeHand = new SFreeHandData();
        SPaintLayer& rLayer = pTrunk->m_pFreeHand->m_aPaintLayers[nLayer];
        rLayer.m_nWidth = nWidth;
        rLayer.m_nHeight = nHeight;
        for (int32_t c = 0; c < nWidth; ++c)
            rLayer.m_vData.insert(rLayer.m_vData.end(), static_cast<size_t>(nHeight),
                                  vColumns[static_cast<size_t>(c)]);
        pTrunk->Invalidate();
        EXPECT_TRUE(tree.model.ComputeModel());
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
    uint32_t nRegularVertices = 0;
};
} // namespace

// The feature skin's frames: the two copies of every ring seam end with one position and one frame, and
// light-seam reduction turns the normals of the base ring onto the spine's forward axis (as on the
// regular skin); without it the base ring faces outward.
TEST(BranchFeatureSkinLimits, FramesJoinAtSeamsAndFollowLightSeamReduction)
{
    for (float fReduction : {0.0f, 1.0f})
    {
        SCOPED_TRACE(fReduction);
        SFeatureTrunk s(0.5f, 2.0f);
        ASSERT_NE(s.pTrunk, nullptr);
        SBranchModel::SetCurve(s.tree.pTrunks, "Skin:Light seam reduction", fReduction);
        s.pTrunk->Invalidate();
        ASSERT_TRUE(s.tree.model.ComputeModel());
        const SBranchLodData& rLevel = s.pTrunk->m_sLod0;
        const CSkin& rSkin = rLevel.m_cSkin0;
        ASSERT_NE(rLevel.m_uFlags & 4u, 0u);
        ASSERT_GT(rSkin.m_uiNumVertices, s.nRegularVertices);
        for (const SSpinePoint& rPoint : rLevel.m_vSpine)
        {
            ASSERT_GT(rPoint.m_nRingCount, 1);
            const SSkinVertex& A = rSkin.m_pVertices[rPoint.m_nRingStart];
            const SSkinVertex& Z = rSkin.m_pVertices[rPoint.m_nRingStart + rPoint.m_nRingCount - 1];
            EXPECT_LT((A.m_vPosition - Z.m_vPosition).Length(), 1e-5f);
            EXPECT_LT((A.m_vNormal - Z.m_vNormal).Length(), 1e-5f);
            EXPECT_LT((A.m_vTangent - Z.m_vTangent).Length(), 1e-5f);
            EXPECT_LT((A.m_vBinormal - Z.m_vBinormal).Length(), 1e-5f);
        }
        const SSpinePoint& rBase = rLevel.m_vSpine.front();
        const EyeVec3 F = rBase.m_mOrientation.GetRow(2);
        for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
        {
            const SSkinVertex& rVertex = rSkin.m_pVertices[rBase.m_nRingStart + k];
            if (fReduction > 0.0f)
            {
                EXPECT_LT((rVertex.m_vNormal - F).Length(), 1e-4f) << k;
            }
            else
            {
                EXPECT_GT(rVertex.m_vNormal.Dot(rVertex.m_vPosition - rBase.m_vPosition), 0.0f) << k;
            }
        }
    }
}

// While a growth frame is computed the painted points slide down with the grown part: the same points
// are drawn, each moved down by the part not yet grown, and those that would fall below the base are
// left out.
TEST(BranchFeatureSkinLimits, PaintedPointsFollowTheGrownPart)
{
    SFeatureTrunk s(0.6f, 4.0f);
    ASSERT_NE(s.pTrunk, nullptr);
    auto Points = [&s](float fShown)
    {
        s.pTrunk->m_uFlagsA = static_cast<uint8_t>((s.pTrunk->m_uFlagsA & ~64u) | (fShown < 1.0f ? 64u : 0u));
        if (s.pTrunk->m_pGrowth == nullptr)
            s.pTrunk->m_pGrowth = std::make_unique<SBranchGrowthState>();
        s.pTrunk->m_pGrowth->m_fShownFraction = fShown;
        std::vector<double> vPoints;
        std::vector<int32_t> vSeamPairs;
        s.pTrunk->AppendFeatureDensityPoints(vPoints, vSeamPairs, 1.0, 0.0f);
        return vPoints;
    };
    const std::vector<double> vFull = Points(1.0f);
    ASSERT_GT(vFull.size(), 20u);
    for (float fShown : {0.75f, 0.5f, 0.0f})
    {
        SCOPED_TRACE(fShown);
        std::vector<double> vExpected;
        for (size_t i = 0; i + 1 < vFull.size(); i += 2)
        {
            const float v = static_cast<float>(vFull[i + 1]) - (1.0f - fShown);
            if (v < 0.0f)
                continue;
            vExpected.push_back(vFull[i]);
            vExpected.push_back(v);
        }
        const std::vector<double> vGrown = Points(fShown);
        ASSERT_EQ(vGrown.size(), vExpected.size());
        EXPECT_LT(vGrown.size(), vFull.size());
        for (size_t i = 0; i < vGrown.size(); ++i)
            EXPECT_NEAR(vGrown[i], vExpected[i], 1e-6) << i;
    }
}

// A density map wider than high is read column by column inside its grid: painting only the left
// columns puts points only on the left part of the unrolled branch.
TEST(BranchFeatureSkinLimits, WideDensityMapsAreReadInsideTheirGrid)
{
    for (const auto& [nWidth, nHeight] : {std::pair{8, 2}, std::pair{2, 8}, std::pair{4, 4}})
    {
        SCOPED_TRACE(nWidth);
        std::vector<float> vColumns(static_cast<size_t>(nWidth), 0.0f);
        for (int32_t c = 0; c < nWidth / 2; ++c)
            vColumns[static_cast<size_t>(c)] = 1.0f;
        SPaintedTrunk t(SFreeHandData::ePaintVertices, nWidth, nHeight, vColumns, 1.0f);
        ASSERT_NE(t.pTrunk, nullptr);
        const CSkin& rSkin = t.pTrunk->m_sLod0.m_cSkin0;
        ASSERT_GT(rSkin.m_uiNumVertices, t.nRegularVertices);
        // Bilinear reading reaches into the next column: the last painted column ends at most one column
        // width past the middle.
        const float fLimit = 0.5f + 1.0f / static_cast<float>(nWidth - 1) + 1e-4f;
        for (uint32_t i = t.nRegularVertices; i < rSkin.m_uiNumVertices; ++i)
        {
            const float u = rSkin.m_pVertexExtras[i].m_afGeneratorData1[0];
            // Seam copies of first-column points sit at u = 1.
            if (u > 0.9999f)
                continue;
            EXPECT_LE(u, fLimit) << i;
        }
    }
}

// Painted red raises the red channel of the feature vertices by the map's value and turns the skin into
// a feature skin; green and blue keep the spine's colour.
TEST(BranchFeatureSkinLimits, PaintedColourRaisesItsChannel)
{
    SPaintedTrunk t(SFreeHandData::ePaintRed, 4, 4, {0.25f, 0.25f, 0.25f, 0.25f});
    ASSERT_NE(t.pTrunk, nullptr);
    const SBranchLodData& rLevel = t.pTrunk->m_sLod0;
    EXPECT_NE(rLevel.m_uFlags & 4u, 0u);
    const CSkin& rSkin = rLevel.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    const uint32_t uSpine = rLevel.m_vSpine.front().m_uiColor;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        if (rSkin.m_pVertexExtras[i].m_fBoneParameter != 0.0f)
            continue;
        const uint32_t uColor = rSkin.m_pVertices[i].m_uiColor;
        const float fRed = std::min(static_cast<float>(uSpine & 0xFFu) / 255.0f + 0.25f, 1.0f);
        EXPECT_EQ(uColor & 0xFFu, static_cast<uint32_t>(fRed * 255.0f + 0.5f)) << i;
        EXPECT_EQ((uColor >> 8) & 0xFFFFFFu, (uSpine >> 8) & 0xFFFFFFu) << i;
    }
}

// Painted colours ask for feature vertices on a polygon skin only, and not on a split skin, which says
// so with message 82.
TEST(BranchFeatureSkinLimits, FeatureVerticesNeedAnUnsplitPolygonSkin)
{
    struct SCase
    {
        const char* m_szName;
        int32_t m_nSkinType;
        float m_fSplitChance;
        bool m_bFeatures;
        bool m_bMessage;
    };
    const SCase aCases[] = {
        {"Polygons", 0, 0.0f, true, false},
        {"PolygonsSplit", 0, 1.0f, false, true},
        {"SubD", 1, 0.0f, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 12.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", c.m_fSplitChance);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Spread 1", 0.5f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 2.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.m_nSkinType);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        pTrunk->m_pFreeHand = new SFreeHandData();
        SPaintLayer& rLayer = pTrunk->m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintRed];
        rLayer.m_nWidth = 4;
        rLayer.m_nHeight = 4;
        rLayer.m_vData.assign(16, 0.25f);
        pTrunk->Invalidate();
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_EQ(pTrunk->m_nSplitMode == 2, c.m_fSplitChance > 0.0f);
        EXPECT_EQ((pTrunk->m_sLod0.m_uFlags & 4u) != 0, c.m_bFeatures);
        EXPECT_EQ(HasMessage(tree.pTrunks, pTrunk, 82), c.m_bMessage);
        EXPECT_TRUE(IndicesInside(pTrunk->m_sLod0.m_cSkin0));
    }
}

namespace
{
// The nearest point to v on the spine polyline.
EyeVec3 NearestPointOnSpine(const std::vector<SSpinePoint>& vSpine, const EyeVec3& v)
{
    EyeVec3 vBest = vSpine.front().m_vPosition;
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        const EyeVec3 a = vSpine[i].m_vPosition;
        const EyeVec3 d = vSpine[i + 1].m_vPosition - a;
        const float fLength = d.Dot(d);
        const EyeVec3 p = fLength > 0.0f ? a + d * std::clamp((v - a).Dot(d) / fLength, 0.0f, 1.0f) : a;
        if ((p - v).Length() < (vBest - v).Length())
            vBest = p;
    }
    return vBest;
}

// A trunk continued by one extension (extend parent 1: from its tip; 7: reversed, from its base down)
// with a painted feature-density map on the extension; the extension's regular skin is kept first.
struct SFeatureExtension
{
    explicit SFeatureExtension(int32_t nExtend)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", nExtend);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pExtensions, "Segments:Features:Freehand:Density", 0.5f);
        EXPECT_TRUE(tree.Compute());
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode() && pNode->m_sLod0.m_cSkin0.m_uiNumVertices > 0)
                pExtension = pNode;
        if (pExtension == nullptr)
            return;
        const CSkin& rRegular = pExtension->m_sLod0.m_cSkin0;
        vRegular.assign(rRegular.m_pVertices, rRegular.m_pVertices + rRegular.m_uiNumVertices);
        pExtension->m_pFreeHand = new SFreeHandData();
        SPaintLayer& rLayer = pExtension->m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices];
        rLayer.m_nWidth = 4;
        rLayer.m_nHeight = 4;
        rLayer.m_vData.assign(16, 1.0f);
        pExtension->Invalidate();
        EXPECT_TRUE(tree.model.ComputeModel());
    }
    SBranchModel tree;
    CGenerator* pExtensions = nullptr;
    CBranchNode* pExtension = nullptr;
    std::vector<SSkinVertex> vRegular;
};
} // namespace

// The feature skin of an extension, plain or reversed (whose rings are stored the other way round):
// the ring vertices keep their regular places and texture coordinates, every triangle faces outward
// and the vertex normals point away from the spine.
TEST(BranchFeatureSkinLimits, ExtensionsPlainAndReversedKeepTheirRingsAndFaceOutward)
{
    for (int32_t nExtend : {1, 7})
    {
        SCOPED_TRACE(nExtend);
        SFeatureExtension s(nExtend);
        ASSERT_NE(s.pExtension, nullptr);
        EXPECT_EQ(s.pExtension->IsReversedExtension(), nExtend == 7);
        const SBranchLodData& rLevel = s.pExtension->m_sLod0;
        const CSkin& rSkin = rLevel.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
        ASSERT_NE(rLevel.m_uFlags & 4u, 0u);
        ASSERT_GT(rSkin.m_uiNumVertices, s.vRegular.size());
        EXPECT_TRUE(IndicesInside(rSkin));
        for (size_t i = 0; i < s.vRegular.size(); ++i)
        {
            EXPECT_LT((rSkin.m_pVertices[i].m_vPosition - s.vRegular[i].m_vPosition).Length(), 1e-3f) << i;
            EXPECT_LT((rSkin.m_pVertices[i].m_vTexCoords - s.vRegular[i].m_vTexCoords).Length(), 1e-4f) << i;
        }
        int nOutward = 0, nInward = 0;
        for (uint32_t j = 0; j + 2 < rSkin.m_uiNumIndices; j += 3)
        {
            const EyeVec3& a = rSkin.m_pVertices[rSkin.m_pIndices[j]].m_vPosition;
            const EyeVec3& b = rSkin.m_pVertices[rSkin.m_pIndices[j + 1]].m_vPosition;
            const EyeVec3& c = rSkin.m_pVertices[rSkin.m_pIndices[j + 2]].m_vPosition;
            const EyeVec3 vCentre = (a + b + c) / 3.0f;
            const float fSide = (b - a).Cross(c - a).Dot(vCentre - NearestPointOnSpine(vSpine, vCentre));
            if (fSide > 0.0f)
                ++nOutward;
            else if (fSide < 0.0f)
                ++nInward;
        }
        EXPECT_GT(nOutward, 0);
        EXPECT_LE(nInward, nOutward / 100);
        size_t nAway = 0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const EyeVec3& v = rSkin.m_pVertices[i].m_vPosition;
            if (rSkin.m_pVertices[i].m_vNormal.Dot(v - NearestPointOnSpine(vSpine, v)) > 0.0f)
                ++nAway;
        }
        EXPECT_GT(nAway, rSkin.m_uiNumVertices * 9 / 10);
    }
}

// A branch that loses its geometry in a compute (here its feature triangulation fails) is gone for that
// compute: no place, no weld, no length, no spine and an empty box.
TEST(BranchFeatureSkinLimits, AFailedSkinLeavesTheBranchWithoutPlaceWeldOrLength)
{
    SWeldedLimbsTree s(0.0f);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pNode : {s.tree.Trunk(), s.WeldedLimbs().front()})
    {
        ASSERT_NE(pNode, nullptr);
        const bool bWelded = pNode->WeldsIntoParent();
        SCOPED_TRACE(bWelded ? "welded limb" : "trunk");
        SBranchLodData& rLevel = pNode->m_sLod0;
        ASSERT_GE(rLevel.m_vSpine.size(), 2u);
        ASSERT_TRUE(pNode->m_bValidPosition);
        ASSERT_GT(pNode->GetLength(), 0.0f);
        // Only the first ring is left: its points share one length percentage.
        CSkin& rSkin = rLevel.m_cSkin0;
        rSkin.ResizeVertices(static_cast<uint32_t>(rLevel.m_vSpine.front().m_nRingCount));
        rLevel.m_vSpine.resize(1);
        EXPECT_FALSE(pNode->BuildFeatureSkin(rLevel, 0, 0.0f));
        EXPECT_FALSE(pNode->m_bValidPosition);
        EXPECT_EQ(pNode->m_uFlagsA & 1u, 0u);
        EXPECT_FALSE(pNode->WeldsIntoParent());
        EXPECT_EQ(pNode->GetLength(), 0.0f);
        EXPECT_EQ(pNode->m_fSpineLength, 0.0f);
        EXPECT_TRUE(pNode->m_vSpine.empty());
        EXPECT_FALSE(pNode->GetBoundingBox().IsValid());
    }
}

// A cutout mesh vertex at texture U 0.2 becomes a feature vertex whose texture U is 0.2 in its tile, on a
// plain extension and on a reversed one (whose texture U runs from its rings' last U to their first).
// The extensions lay V out by their own settings, so that it grows along them.
TEST(BranchFeatureSkinLimits, CutoutPointsOfExtensionsSitAtTheirTextureU)
{
    for (int32_t nExtend : {1, 7})
    {
        SCOPED_TRACE(nExtend);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", nExtend);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetInt(pExtensions, "UV Mapping:V:Override V coords for extensions", 1);
        SBranchModel::SetBool(pExtensions, "Segments:Features:Mesh:Enabled", true);
        SBranchModel::SetCurve(pExtensions, "Segments:Features:Mesh:Scale", 1.0f);
        SBranchModel::SetInt(pExtensions, "Segments:Features:Mesh:Stitching:Style", 0);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode() && pNode->m_sLod0.m_cSkin0.m_uiNumVertices > 0)
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr);
        EXPECT_EQ(pExtension->IsReversedExtension(), nExtend == 7);
        CAssets* pAssets = tree.model.GetAssets();
        const unsigned nMaterial = pAssets->AddMaterial("Bark", 50);
        pAssets->AddMesh("Knots", 7);
        pAssets->GetMaterials()[nMaterial].m_nCutoutMeshID = 7;
        SMeshInfo* pInfo = pAssets->GetMeshInfo(7);
        ASSERT_NE(pInfo, nullptr);
        ASSERT_FALSE(pInfo->m_vLods.empty());
        for (const EyeVec2& vTex : {EyeVec2(0.2f, 0.3f), EyeVec2(0.2f, 0.7f)})
        {
            SMeshVertex sVertex;
            sVertex.m_vTexCoords = vTex;
            pInfo->m_vLods[0].m_vVertices.push_back(sVertex);
        }
        pExtension->m_nMaterialId = 50;
        const uint32_t nRegular = pExtension->m_sLod0.m_cSkin0.m_uiNumVertices;
        pExtension->BuildSkin(pExtension->m_sLod0, 0.0f);
        ASSERT_NE(pExtension->m_sLod0.m_uFlags & 4u, 0u);
        const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
        ASSERT_GT(rSkin.m_uiNumVertices, nRegular);
        for (uint32_t i = nRegular; i < rSkin.m_uiNumVertices; ++i)
        {
            const float u = rSkin.m_pVertices[i].m_vTexCoords.x;
            EXPECT_NEAR(u - std::floor(u), 0.2f, 1e-3f) << i;
        }
    }
}

namespace
{
// A point exactly on a spine point's length percentage takes the first segment holding it: a ring
// vertex of ring j > 0 is built on segment j - 1 (its wind block is spine point j - 1's), and two spine
// points with one length percentage give the fraction 1 (the second point's radius), never a
// division by zero.
TEST(BranchFeatureSkinLimits, PointsOnASpinePercentageTakeTheFirstSegment)
{
    SFeatureTrunk s(0.0f, 0.0f, 1.0f, true);
    ASSERT_NE(s.pTrunk, nullptr);
    for (const bool bRepeatFirst : {false, true})
    {
        SCOPED_TRACE(bRepeatFirst ? "first spine point repeated" : "spine as built");
        SBranchLodData sLevel;
        sLevel.m_vSpine = s.pTrunk->m_sLod0.m_vSpine;
        sLevel.m_fLength = s.pTrunk->m_sLod0.m_fLength;
        sLevel.m_cSkin0 = s.pTrunk->m_sLod0.m_cSkin0;
        std::vector<SSpinePoint>& vSpine = sLevel.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        if (bRepeatFirst)
        {
            SSpinePoint sTwin = vSpine.front();
            sTwin.m_fRadius *= 2.0f;
            vSpine.insert(vSpine.begin() + 1, sTwin);
        }
        for (size_t j = 0; j < vSpine.size(); ++j)
            std::fill(std::begin(vSpine[j].m_sBranchWind), std::end(vSpine[j].m_sBranchWind),
                      static_cast<float>(j));
        ASSERT_TRUE(s.pTrunk->BuildFeatureSkin(sLevel, 0, 0.0f));
        const CSkin& rSkin = sLevel.m_cSkin0;
        for (size_t j = bRepeatFirst ? 1 : 0; j < vSpine.size(); ++j)
            for (int32_t k = 0; k < vSpine[j].m_nRingCount; ++k)
            {
                const uint32_t i = static_cast<uint32_t>(vSpine[j].m_nRingStart + k);
                ASSERT_LT(i, rSkin.m_uiNumVertices);
                const SSkinVertex& v = rSkin.m_pVertices[i];
                ASSERT_TRUE(std::isfinite(v.m_vPosition.x) && std::isfinite(v.m_vPosition.y) &&
                            std::isfinite(v.m_vPosition.z));
                // With the repeated point its copy (index 1) holds ring 0 too, on segment 0.
                const size_t nSegment = j == 0 ? 0 : j - 1;
                EXPECT_EQ(v.m_sBranchWind.m_afWords[0], static_cast<float>(nSegment)) << j << " " << k;
                if (bRepeatFirst && j == 1)
                {
                    const float fDistance = (v.m_vPosition - vSpine[1].m_vPosition).Length();
                    EXPECT_NEAR(fDistance, vSpine[1].m_fRadius, 1e-3f * vSpine[1].m_fRadius) << k;
                }
            }
    }
}

// "Skin:Squash:Amount" 1 or more acts as 0.999: every vertex keeps a thousandth of its distance from
// the squash line, none lands on the line itself (0 keeping the round surface is checked by
// PaintedPointsLieOnTheRoundSurface).
TEST(BranchFeatureSkinLimits, SquashAmountOneActsAsAlmostOne)
{
    // Per vertex of the straight trunk's feature skin: its distance from the squash line through its
    // ring centre (the spine frame's first axis, not rotated).
    auto OffLine = [](float fSquash)
    {
        SBranchModel tree;
        for (const char* szRow :
             {"Displacement:Amount", "Displacement:Fine:Amount", "Displacement:Flares:Radius"})
            SBranchModel::SetCurve(tree.pTrunks, szRow, 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Squash:Amount", fSquash);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Squash:Rotate", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Length kill ratio", 0.0f);
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        EXPECT_NE(pTrunk, nullptr);
        std::vector<float> vDistances;
        if (pTrunk == nullptr || pTrunk->m_sLod0.m_vSpine.empty())
            return vDistances;
        SBranchLodData& rLevel = pTrunk->m_sLod0;
        EXPECT_TRUE(pTrunk->BuildFeatureSkin(rLevel, 0, 0.0f));
        const EyeVec3 A = rLevel.m_vSpine.front().m_mOrientation.GetRow(0).Normalized();
        const CSkin& rSkin = rLevel.m_cSkin0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
            const EyeVec3 vCentre(rExtra.m_afGeneratorData0[0], rExtra.m_afGeneratorData0[1],
                                  rExtra.m_afGeneratorData0[2]);
            const EyeVec3 d = rSkin.m_pVertices[i].m_vPosition - vCentre;
            vDistances.push_back((d - A * d.Dot(A)).Length());
        }
        return vDistances;
    };
    const std::vector<float> vRound = OffLine(0.0f);
    ASSERT_FALSE(vRound.empty());
    for (const float fSquash : {0.999f, 1.0f})
    {
        SCOPED_TRACE(fSquash);
        const std::vector<float> vSquashed = OffLine(fSquash);
        ASSERT_EQ(vSquashed.size(), vRound.size());
        size_t nChecked = 0;
        for (size_t i = 0; i < vRound.size(); ++i)
            if (vRound[i] > 0.1f)
            {
                ++nChecked;
                EXPECT_NEAR(vSquashed[i] / vRound[i], 0.001f, 1e-4f) << i;
            }
        EXPECT_GT(nChecked, vRound.size() / 4);
    }
}
} // namespace

// With quads for branches on, a painted skin pairs its own triangles into quads: the quad list covers
// every triangle (two per quad, one per quad whose last corner repeats) and every vertex they use,
// the painted ones included.
TEST(BranchFeatureSkinLimits, QuadsPairThePaintedTriangles)
{
    SFeatureTrunk s(1.0f, 2.0f);
    ASSERT_NE(s.pTrunk, nullptr);
    s.tree.model.SetQuadsForBranches(true);
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_NE(pTrunk->m_sLod0.m_uFlags & 4u, 0u);
    ASSERT_GT(rSkin.m_uiNumVertices, s.nRegularVertices);
    ASSERT_GT(rSkin.m_uiNumIndices, 0u);
    ASSERT_NE(rSkin.m_pQuadIndices, nullptr);
    ASSERT_EQ(rSkin.m_uiNumQuadIndices % 4, 0u);
    std::set<uint32_t> setTriangleVertices(rSkin.m_pIndices, rSkin.m_pIndices + rSkin.m_uiNumIndices);
    std::set<uint32_t> setQuadVertices(rSkin.m_pQuadIndices, rSkin.m_pQuadIndices + rSkin.m_uiNumQuadIndices);
    EXPECT_EQ(setQuadVertices, setTriangleVertices);
    EXPECT_GT(*setQuadVertices.rbegin(), s.nRegularVertices);
    uint32_t nFaces = 0, nPaired = 0;
    for (uint32_t q = 0; q < rSkin.m_uiNumQuadIndices; q += 4)
    {
        const bool bTriangle = rSkin.m_pQuadIndices[q + 2] == rSkin.m_pQuadIndices[q + 3];
        nFaces += bTriangle ? 1u : 2u;
        nPaired += bTriangle ? 0u : 1u;
    }
    EXPECT_EQ(nFaces, rSkin.GetTriangleCount());
    // Most triangles of a triangulated surface find a partner.
    EXPECT_GT(nPaired * 4, rSkin.GetTriangleCount());
}
