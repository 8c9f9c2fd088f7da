// Ambient occlusion: the quality table, the volume steps on plain images, the statistics of skins, and
// a sample model whose batches receive the occlusion (the same at every thread count) and lose it again.

#include "scene/AmbientOcclusion.h"
#include "eye/RandomTable.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "support/SampleReadApp.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using TestSupport::CSampleReadApp;

TEST(AmbientOcclusion, QualityLevelsSelectFramebufferTileGridAndSmoothing)
{
    struct SCase
    {
        int nQuality;
        SOcclusionQuality sExpected;
    };
    const SCase aCases[] = {{0, {512, 64, 32, 1}},
                            {1, {512, 64, 32, 1}},
                            {2, {512, 64, 64, 1}},
                            {3, {1024, 128, 128, 2}},
                            {4, {2048, 256, 256, 3}}};
    for (const SCase& c : aCases)
    {
        const SOcclusionQuality s = GetOcclusionQuality(c.nQuality);
        EXPECT_EQ(s.m_nFramebufferSide, c.sExpected.m_nFramebufferSide) << c.nQuality;
        EXPECT_EQ(s.m_nTileSide, c.sExpected.m_nTileSide) << c.nQuality;
        EXPECT_EQ(s.m_nGridSize, c.sExpected.m_nGridSize) << c.nQuality;
        EXPECT_EQ(s.m_nSmoothingPasses, c.sExpected.m_nSmoothingPasses) << c.nQuality;
        // Eight by eight tiles fill the framebuffer.
        EXPECT_EQ(s.m_nTileSide * 8, s.m_nFramebufferSide) << c.nQuality;
    }
}

// Views look at the box's centre from outside it: every corner lies between their near and far planes
// and projects into the tile.
TEST(AmbientOcclusion, ViewsFrameTheWidenedBox)
{
    EyeVec3 vMin, vExtent;
    ASSERT_TRUE(GetOcclusionBox(EyeBounds(EyeVec3(-1, -2, 0), EyeVec3(1, 2, 6)), 32, vMin, vExtent));
    EXPECT_NEAR(vMin.z, -6.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(vExtent.z, 6.0f + 12.0f / 32.0f, 1e-5f);
    for (int nQuality : {0, 2})
    {
        const std::vector<SOcclusionView> vViews = MakeOcclusionViews(nQuality, vMin, vExtent);
        ASSERT_EQ(vViews.size(), 64u);
        for (const SOcclusionView& v : vViews)
        {
            EXPECT_GT(v.m_fNear, 0.0f);
            EXPECT_NEAR(v.m_vForward.Length(), 1.0f, 1e-5f);
            for (int k = 0; k < 8; ++k)
            {
                const float p[3] = {vMin.x + ((k & 1) ? vExtent.x : 0.0f),
                                    vMin.y + ((k & 2) ? vExtent.y : 0.0f),
                                    vMin.z + ((k & 4) ? vExtent.z : 0.0f)};
                const float* m = v.m_afProjectionModelview;
                for (int r = 0; r < 3; ++r)
                {
                    const float c = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                    EXPECT_LE(std::fabs(c), 1.0001f) << nQuality << " corner " << k;
                }
            }
        }
    }
    // An empty box has nothing to cover.
    EXPECT_FALSE(GetOcclusionBox(EyeBounds(), 32, vMin, vExtent));
}

// With nothing rendered every cell is open with no direction; a cell that every view hides behind
// geometry is closed, one that half of the covering views see stays mostly open.
TEST(AmbientOcclusion, CellsAreOpenWhereTheViewsSeeThem)
{
    const int S = 64, T = 8, N = 4;
    EyeVec3 vMin, vExtent;
    ASSERT_TRUE(GetOcclusionBox(EyeBounds(EyeVec3(0, 0, 0), EyeVec3(1, 1, 1)), N, vMin, vExtent));
    const std::vector<SOcclusionView> vViews = MakeOcclusionViews(1, vMin, vExtent);

    std::vector<float> vDepth(size_t(S * S), 1.0f);
    ConvertOcclusionDepth(vDepth, vViews, S, T);
    WidenOcclusionSilhouettes(vDepth, S);
    std::vector<SOcclusionCell> vVolume;
    FillOcclusionVolume(vVolume, N, vMin, vExtent, vViews, vDepth, S, T);
    ASSERT_EQ(vVolume.size(), size_t(N * N * N));
    for (const SOcclusionCell& c : vVolume)
    {
        EXPECT_EQ(c.m_fOpenness, 1.0f);
        // Every view sees the empty cell: the open direction is the unit mean of their directions.
        EXPECT_NEAR(c.m_vDirection.Length(), 1.0f, 1e-4f);
    }

    // Geometry right at every near plane hides every cell in every view.
    std::vector<float> vNear(size_t(S * S), 0.0f);
    ConvertOcclusionDepth(vNear, vViews, S, T);
    FillOcclusionVolume(vVolume, N, vMin, vExtent, vViews, vNear, S, T);
    // (The box's outer cells touch the near planes of some views, which then see them.)
    for (int z = 1; z < N - 1; ++z)
        for (int y = 1; y < N - 1; ++y)
            for (int x = 1; x < N - 1; ++x)
                EXPECT_LT(vVolume[size_t(x + N * (y + N * z))].m_fOpenness, 0.02f) << x << y << z;
    // Smoothing keeps a uniform volume as it is and lets a closed cell among open ones brighten.
    vVolume.assign(size_t(N * N * N), SOcclusionCell{EyeVec3(0, 0, 1), 0.3f});
    SmoothOcclusionVolume(vVolume, N, 3);
    for (const SOcclusionCell& c : vVolume)
        EXPECT_NEAR(c.m_fOpenness, 0.3f, 1e-6f);
    vVolume.assign(size_t(N * N * N), SOcclusionCell{EyeVec3(0, 0, 1), 1.0f});
    vVolume[21].m_fOpenness = 0.0f;
    SmoothOcclusionVolume(vVolume, N, 1);
    EXPECT_GT(vVolume[21].m_fOpenness, 0.5f);
    EXPECT_LT(vVolume[21].m_fOpenness, 1.0f);
    EXPECT_LT(vVolume[22].m_fOpenness, 1.0f);
    EXPECT_FLOAT_EQ(vVolume[21].m_vDirection.z, 1.0f);
}

// A skin of two points: one low, one high.
struct STwoPointSkin
{
    STwoPointSkin()
    {
        m_cSkin.ResizeVertices(2);
        m_cSkin.m_pVertices[0].m_vPosition = EyeVec3(0.0f, 0.0f, 0.0f);
        m_cSkin.m_pVertices[1].m_vPosition = EyeVec3(0.0f, 0.0f, 4.0f);
    }
    CSkin m_cSkin;
};

// Before the level-of-detail volume exists (no grid yet) the statistics divide by no grid size: every
// point is open and the centre is the mean position.
TEST(AmbientOcclusion, StatisticsBeforeAnyBuildAreFiniteAndOpen)
{
    CSampleReadApp cApp;
    CTreeModel cModel;
    CAmbientOcclusion cOcclusion(&cModel);
    STwoPointSkin s;
    SOcclusionStatistics sStatistics;
    cOcclusion.ComputeOcclusionStatistics(sStatistics, {&s.m_cSkin});
    EXPECT_EQ(sStatistics.m_fMinOpenness, 1.0f);
    EXPECT_EQ(sStatistics.m_fMaxOpenness, 1.0f);
    EXPECT_EQ(sStatistics.m_fMeanOpenness, 1.0f);
    EXPECT_FLOAT_EQ(sStatistics.m_vCentre.z, 2.0f);
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_TRUE(std::isfinite(sStatistics.m_vCentre[a]));
        EXPECT_TRUE(std::isfinite(sStatistics.m_vOpenDirection[a]));
    }
    // No vertices: the mean tells so.
    CSkin cEmpty;
    cOcclusion.ComputeOcclusionStatistics(sStatistics, {&cEmpty});
    EXPECT_EQ(sStatistics.m_fMeanOpenness, -1.0f);
    EXPECT_EQ(sStatistics.m_vThirdDirection.z, -1.0f);

    // A volume closed below and open above: the low point is the darker one, and the openness-cubed
    // centre moves up.
    cOcclusion.m_nLodOcclusionGridSize = 2;
    cOcclusion.m_vLodMin = EyeVec3(-1, -1, 0);
    cOcclusion.m_vLodExtent = EyeVec3(2, 2, 4);
    cOcclusion.m_vLodOcclusionVolume.assign(8, SOcclusionCell{EyeVec3(0, 0, 1), 1.0f});
    for (int i = 0; i < 4; ++i)
        cOcclusion.m_vLodOcclusionVolume[size_t(i)].m_fOpenness = 0.0f;
    cOcclusion.ComputeOcclusionStatistics(sStatistics, {&s.m_cSkin});
    EXPECT_FLOAT_EQ(sStatistics.m_fMinOpenness, 0.0f);
    EXPECT_FLOAT_EQ(sStatistics.m_fMaxOpenness, 1.0f);
    EXPECT_FLOAT_EQ(sStatistics.m_fMeanOpenness, 0.5f);
    EXPECT_FLOAT_EQ(sStatistics.m_vCentre.z, 4.0f);
    EXPECT_FLOAT_EQ(sStatistics.m_vThirdDirection.z, -1.0f);
}

// The position w of every vertex of every generator's batches.
std::vector<float> BatchOcclusion(CTreeModel& rModel)
{
    std::vector<float> vValues;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        std::vector<CGpuBatch*> vBatches;
        std::vector<uint32_t> vMaterials;
        std::vector<bool> vFlags;
        pGenerator->GetGeometryBatches(vBatches, vMaterials, vFlags);
        for (CGpuBatch* pBatch : vBatches)
            for (uint32_t v = 0; v < pBatch->GetVertexCount(); ++v)
            {
                float f = 0.0f;
                std::memcpy(&f,
                            pBatch->m_aVertices.data() + size_t(v) * sizeof(SSkinVertex) +
                                offsetof(SSkinVertex, m_fAmbientOcclusion),
                            sizeof(float));
                vValues.push_back(f);
            }
    }
    return vValues;
}

class AmbientOcclusionSample : public CGLTest
{
  protected:
    // The sample opened, computed and prepared as a batch export prepares it (which builds the volume
    // at the light's quality and samples it into the batches), at the thread count.
    std::vector<float> Bake(CSampleReadApp& rApp, CTreeDocument& rDocument, int nThreads)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(nThreads);
        rApp.OpenAndComputeSample(rDocument, "Sapling.gxm");
        CTreeModel& rModel = rDocument.m_cTreeModel;
        EXPECT_NE(dynamic_cast<CAmbientOcclusion*>(rModel.m_pOcclusion), nullptr);
        EXPECT_TRUE(rModel.PrepareBatchExport(nullptr));
        omp_set_num_threads(nPrevious);
        return BatchOcclusion(rModel);
    }
};

TEST_F(AmbientOcclusionSample, VerticesReceiveOcclusionInPositionWAndClearBackToOpen)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    const std::vector<float> vValues = Bake(cApp, cDocument, 4);
    CTreeModel& rModel = cDocument.m_cTreeModel;
    EXPECT_EQ(rModel.m_nOcclusionGridSize, GetOcclusionQuality(2).m_nGridSize);
    ASSERT_GT(vValues.size(), 100u);
    size_t nShaded = 0;
    for (float f : vValues)
    {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        nShaded += f < 0.9f ? 1 : 0;
    }
    EXPECT_GT(nShaded, vValues.size() / 10);

    rModel.ClearAmbientOcclusion();
    for (float f : BatchOcclusion(rModel))
        EXPECT_EQ(f, 1.0f);
}

TEST_F(AmbientOcclusionSample, OcclusionIsTheSameAtOneAndEightThreads)
{
    std::vector<float> vOne, vEight;
    {
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        vOne = Bake(cApp, cDocument, 1);
    }
    {
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        vEight = Bake(cApp, cDocument, 8);
    }
    ASSERT_GT(vOne.size(), 100u);
    ASSERT_EQ(vOne.size(), vEight.size());
    size_t nDifferent = 0;
    for (size_t i = 0; i < vOne.size(); ++i)
        nDifferent += vOne[i] != vEight[i] ? 1 : 0;
    EXPECT_EQ(nDifferent, 0u);
}
} // namespace
