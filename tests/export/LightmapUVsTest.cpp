// Lightmap coordinates of an export: groups of the level-0 batches get regions of their own in one
// square, sized from their texture coordinates and areas, packed with a gap, and every batch's vertices
// take coordinates inside their group's region.

#include "export/context/LightmapUVs.h"
#include "ExportTestSupport.h"
#include "eye/EyeBezierSpline.h"
#include "model/graph/NodeValue.h"
#include "support/StandInApp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>

namespace
{
// A flat rectangle of two triangles at (x0, y0) of w x h, its texture coordinates the positions
// relative to its corner.
void MakePatch(CSkin& rSkin, float x0, float y0, float w, float h)
{
    MakeTriangleSkin(rSkin, {{x0, y0, 0}, {x0 + w, y0, 0}, {x0 + w, y0 + h, 0}, {x0, y0 + h, 0}},
                     {0, 1, 2, 0, 2, 3});
    const EyeVec2 aUv[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (uint32_t i = 0; i < 4; ++i)
        rSkin.m_pVertices[i].m_vTexCoords = aUv[i];
}

// A context of n patches of varied shapes, one group each (parts tell them apart).
struct SLightmapScene
{
    explicit SLightmapScene(int nGroups) : context(nullptr, SExportOptions())
    {
        for (int i = 0; i < nGroups; ++i)
        {
            skins.emplace_back();
            MakePatch(skins.back(), 0.0f, 0.0f, 1.0f + float(i % 7) * 0.5f, 1.0f + float(i % 3));
            SExportBatch b = MakeBatch(&skins.back(), 1, eExportLeaves);
            b.m_nPart = i;
            b.m_fLightmapScalar = 1.0f;
            context.AddBatch(b);
        }
    }
    std::deque<CSkin> skins;
    CExportContext context;
};

struct SRegion
{
    float x0, y0, x1, y1;
};

SRegion RegionOf(const SUnwrapGroup& g)
{
    return {g.m_vPosition.x, g.m_vPosition.y, g.m_vPosition.x + g.m_vSize.x, g.m_vPosition.y + g.m_vSize.y};
}

float DistanceToInteger(float f)
{
    return std::abs(f - std::round(f));
}

// The regions keep 1.2 texels apart (0.1 texel before each, 1.1 after it) on a texel grid, and
// (with bVertices) every vertex of a group lies inside its region.
void ExpectPackedWithGaps(const CExportContext& c, int R, bool bVertices = true)
{
    const float fTexel = 1.0f / float(R);
    std::vector<SRegion> vRegions;
    for (const auto& [sKey, g] : c.m_mapUnwrapGroups)
    {
        const SRegion r = RegionOf(g);
        const std::string strKey = sKey.GetText();
        // Packed sizes are whole texels (at least 2), positions start on the grid.
        EXPECT_LT(DistanceToInteger(g.m_vSize.x * R + 1.2f), 1e-3f) << strKey;
        EXPECT_LT(DistanceToInteger(g.m_vSize.y * R + 1.2f), 1e-3f) << strKey;
        EXPECT_GE(g.m_vSize.x * R + 1.2f, 2.0f - 1e-3f) << strKey;
        EXPECT_LT(DistanceToInteger(g.m_vPosition.x * R - 0.1f), 1e-3f) << strKey;
        EXPECT_LT(DistanceToInteger(g.m_vPosition.y * R - 0.1f), 1e-3f) << strKey;
        // No region reaches the square's edge.
        EXPECT_GE(r.x0, 0.1f * fTexel - 1e-6f) << strKey;
        EXPECT_GE(r.y0, 0.1f * fTexel - 1e-6f) << strKey;
        EXPECT_LE(r.x1, 1.0f - 1.1f * fTexel + 1e-6f) << strKey;
        EXPECT_LE(r.y1, 1.0f - 1.1f * fTexel + 1e-6f) << strKey;
        for (const SExportBatch* pBatch : g.m_vBatches)
            for (uint32_t i = 0; bVertices && i < pBatch->m_pSkin->m_uiNumVertices; ++i)
            {
                const EyeVec2 uv = pBatch->m_pSkin->m_pVertexExtras[i].m_vTexCoords2;
                EXPECT_TRUE(uv.x >= r.x0 - 1e-6f && uv.x <= r.x1 + 1e-6f && uv.y >= r.y0 - 1e-6f &&
                            uv.y <= r.y1 + 1e-6f)
                    << strKey << " vertex " << i << " at " << uv.x << ", " << uv.y;
            }
        vRegions.push_back(r);
    }
    for (size_t a = 0; a < vRegions.size(); ++a)
        for (size_t b = a + 1; b < vRegions.size(); ++b)
        {
            const SRegion &p = vRegions[a], &q = vRegions[b];
            const float fGapX = std::max(q.x0 - p.x1, p.x0 - q.x1);
            const float fGapY = std::max(q.y0 - p.y1, p.y0 - q.y1);
            EXPECT_GE(std::max(fGapX, fGapY), 1.2f * fTexel - 1e-5f) << "regions " << a << " and " << b;
        }
}

std::vector<EyeVec2> LightmapCoordinates(const std::deque<CSkin>& vSkins)
{
    std::vector<EyeVec2> v;
    for (const CSkin& s : vSkins)
        for (uint32_t i = 0; i < s.m_uiNumVertices; ++i)
            v.push_back(s.m_pVertexExtras[i].m_vTexCoords2);
    return v;
}

class CRefusingProgressApp : public CStandInApp
{
  public:
    bool StepProgress(int, const std::string&) override
    {
        ++m_nSteps;
        return false;
    }
    int m_nSteps = 0;
};
} // namespace

TEST(LightmapUVs, StartResolutionLeavesRoomForEveryGroupAtTwoTexels)
{
    struct SCase
    {
        int32_t nResolution;
        size_t uiGroups;
        int32_t nExpected;
    };
    const SCase aCases[] = {
        {16, 100, 32},   // 2 x ceil(sqrt 100) = 20 > 16
        {32, 100, 32},   // already enough
        {128, 100, 128}, // a larger square stays
        {16, 64, 16},    // 2 x 8 = 16 fits exactly
        {16, 65, 32},    // 2 x 9 = 18 does not
        {16, 0, 16},     // nothing to pack
        {0, 1, 2},       // a resolution of 0 grows instead of doubling 0 forever
        {0, 100, 32},    // ... to the same square as 16 does
        {-8, 4, 4},      // a negative one too
        {0, 0, 0},       // no groups, no change
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(LightmapStartResolution(c.nResolution, c.uiGroups), c.nExpected)
            << c.nResolution << " with " << c.uiGroups << " groups";
}

TEST(LightmapUVs, RelativeAndPackingSizes)
{
    SExportBatch sBatch;
    struct SCase
    {
        EyeVec2 vMin, vMax;
        float fArea, fScalar, fLargestArea;
        EyeVec2 vExpected;
    };
    const float r3 = std::sqrt(3.0f);
    const SCase aCases[] = {
        // Square coordinates of the largest area: (2, 2) / 2 x (1 + 1) x scalar.
        {{0, 0}, {1, 1}, 4.0f, 1.0f, 4.0f, {2.0f, 2.0f}},
        {{0, 0}, {1, 1}, 4.0f, 0.5f, 4.0f, {1.0f, 1.0f}},
        // A quarter-height strip: sx = 2, sy = 1.5, g = sqrt 3; area 1/16 of the largest gives a = 0.5.
        {{0, 0}, {1, 0.25f}, 0.25f, 1.0f, 4.0f, {2.0f / r3 * 1.5f, 1.5f / r3 * 1.5f}},
        // Unset or reversed bounds, and extents below 1e-5, give no size.
        {{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}, 1.0f, 1.0f, 1.0f, {0, 0}},
        {{1, 0}, {0, 1}, 1.0f, 1.0f, 1.0f, {0, 0}},
        {{0.5f, 0.5f}, {0.500001f, 0.500001f}, 1.0f, 1.0f, 1.0f, {0, 0}},
        // A scalar of 0 (the start of every group before its batches raise it).
        {{0, 0}, {1, 1}, 1.0f, 0.0f, 1.0f, {0, 0}},
    };
    for (const SCase& c : aCases)
    {
        SUnwrapGroup g;
        g.m_vMin = c.vMin, g.m_vMax = c.vMax;
        g.m_fArea = c.fArea, g.m_fLightmapScalar = c.fScalar;
        const EyeVec2 v = LightmapRelativeSize(g, c.fLargestArea);
        EXPECT_NEAR(v.x, c.vExpected.x, 1e-5f) << c.vMax.x << " x " << c.vMax.y;
        EXPECT_NEAR(v.y, c.vExpected.y, 1e-5f) << c.vMax.x << " x " << c.vMax.y;
    }

    struct SPackingCase
    {
        EyeVec2 vRelative;
        float fExponent;
        bool bBatches;
        EyeVec2 vExpected;
    };
    const SPackingCase aPacking[] = {
        {{3.0f, 0.5f}, 2.0f, true, {10.0f, 2.0f}}, // floor(9) + 1, max(1, floor(0.25)) + 1
        {{3.0f, 0.5f}, 0.0f, true, {2.0f, 2.0f}},  // exponent 0: every group at 2 x 2
        {{0.0f, 0.0f}, 4.0f, true, {2.0f, 2.0f}},  // no size: the smallest region
        {{2.5f, 2.5f}, 1.0f, true, {3.0f, 3.0f}},  // fractions are cut
        {{9.0f, 9.0f}, 1.0f, false, {6.0f, 6.0f}}, // a group without batches
    };
    for (const SPackingCase& c : aPacking)
    {
        SUnwrapGroup g;
        g.m_vRelativeSize = c.vRelative;
        if (c.bBatches)
            g.m_vBatches.push_back(&sBatch);
        const EyeVec2 v = LightmapPackingSize(g, c.fExponent);
        EXPECT_EQ(v.x, c.vExpected.x) << c.vRelative.x << " at " << c.fExponent;
        EXPECT_EQ(v.y, c.vExpected.y) << c.vRelative.y << " at " << c.fExponent;
    }
}

TEST(LightmapUVs, HundredGroupsGrowTheResolutionAndPackWithGaps)
{
    SLightmapScene s(100);
    int32_t R = 16;
    s.context.GroupBatchesForUnwrap(R);
    EXPECT_EQ(R, 32);
    ASSERT_EQ(s.context.m_mapUnwrapGroups.size(), 100u);
    for (const auto& [sKey, g] : s.context.m_mapUnwrapGroups)
    {
        EXPECT_TRUE(g.m_bUnwrapped);
        EXPECT_EQ(g.m_fScale, 1.0f);
        EXPECT_EQ(sKey.m_nPass, 0);
        EXPECT_EQ(sKey.m_uiClass, uint64_t(eExportLeaves));
    }
    ExpectPackedWithGaps(s.context, R);
}

TEST(LightmapUVs, SmallResolutionsTerminateAndPackEveryGroup)
{
    for (int32_t nStart : {0, -3, 1})
        for (int nGroups : {1, 5})
        {
            SCOPED_TRACE(testing::Message() << nStart << " with " << nGroups << " groups");
            SLightmapScene s(nGroups);
            int32_t R = nStart;
            s.context.GroupBatchesForUnwrap(R);
            EXPECT_EQ(R, LightmapStartResolution(nStart, size_t(nGroups)));
            for (const EyeVec2& uv : LightmapCoordinates(s.skins))
            {
                EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
                EXPECT_TRUE(uv.x > 0.0f && uv.x < 1.0f && uv.y > 0.0f && uv.y < 1.0f) << uv.x << ", " << uv.y;
            }
            ExpectPackedWithGaps(s.context, R);
        }
}

TEST(LightmapUVs, RepeatedLayoutsGiveIdenticalCoordinates)
{
    SLightmapScene a(40), b(40);
    int32_t Ra = 64, Rb = 64;
    a.context.GroupBatchesForUnwrap(Ra);
    const std::vector<EyeVec2> vFirst = LightmapCoordinates(a.skins);
    // The same context again, and a context built anew over other skins of the same shapes.
    int32_t Ragain = 64;
    a.context.GroupBatchesForUnwrap(Ragain);
    b.context.GroupBatchesForUnwrap(Rb);
    EXPECT_EQ(Ra, Ragain);
    EXPECT_EQ(Ra, Rb);
    for (const std::vector<EyeVec2>& v : {LightmapCoordinates(a.skins), LightmapCoordinates(b.skins)})
    {
        ASSERT_EQ(v.size(), vFirst.size());
        EXPECT_EQ(std::memcmp(v.data(), vFirst.data(), v.size() * sizeof(EyeVec2)), 0);
    }
    // The regions grew from their 2 x 2 start: the search found an exponent above 0.
    float fLargest = 0.0f;
    for (const auto& [sKey, g] : a.context.m_mapUnwrapGroups)
        fLargest = std::max(fLargest, g.m_vSize.x * float(Ra));
    EXPECT_GT(fLargest, 2.0f);
}

// The regions of every group, in key order: position and size.
std::vector<float> PackedRegions(const CExportContext& c)
{
    std::vector<float> v;
    for (const auto& [sKey, g] : c.m_mapUnwrapGroups)
        v.insert(v.end(), {g.m_vPosition.x, g.m_vPosition.y, g.m_vSize.x, g.m_vSize.y});
    return v;
}

// A search stopped by its work budget keeps the packing of its last successful trial: the same on
// every run, still without overlaps, and smaller than what the whole search reaches.
TEST(LightmapUVs, SearchCutOffGivesTheSameValidPackingEveryRun)
{
    constexpr int c_nGroups = 60;
    // The whole search, for comparison.
    SLightmapScene sFull(c_nGroups);
    int32_t nFull = 64;
    sFull.context.GroupBatchesForUnwrap(nFull);
    const std::vector<float> vFull = PackedRegions(sFull.context);
    float fFullLargest = 0.0f;
    for (const auto& [sKey, g] : sFull.context.m_mapUnwrapGroups)
        fFullLargest = std::max(fFullLargest, g.m_vSize.x);

    // Budgets in groups x trials: none (the first successful bisection trial ends it) and a few trials.
    for (uint64_t uiBudget : {uint64_t(0), uint64_t(3 * c_nGroups)})
    {
        SCOPED_TRACE(testing::Message() << "budget " << uiBudget);
        std::vector<float> vFirst;
        int32_t nFirst = 0;
        for (int nRun = 0; nRun < 3; ++nRun)
        {
            SLightmapScene s(c_nGroups);
            int32_t R = 64;
            s.context.GroupBatchesForUnwrap(R);
            // Packed again from the measured sizes with the cut-off in force.
            int32_t nCut = 64;
            PackLightmapGroups(s.context, nCut, uiBudget);
            ExpectPackedWithGaps(s.context, nCut, false);
            const std::vector<float> v = PackedRegions(s.context);
            for (float f : v)
                ASSERT_TRUE(std::isfinite(f));
            if (nRun == 0)
            {
                vFirst = v;
                nFirst = nCut;
                continue;
            }
            EXPECT_EQ(nCut, nFirst);
            ASSERT_EQ(v.size(), vFirst.size());
            EXPECT_EQ(std::memcmp(v.data(), vFirst.data(), v.size() * sizeof(float)), 0) << "run " << nRun;
        }
        EXPECT_EQ(nFirst, nFull);
        ASSERT_EQ(vFirst.size(), vFull.size());
        if (uiBudget == 0)
        {
            // The cut-off took effect: the search ended before the exponent the whole search finds.
            EXPECT_NE(std::memcmp(vFirst.data(), vFull.data(), vFull.size() * sizeof(float)), 0);
            float fLargest = 0.0f;
            for (size_t i = 2; i < vFirst.size(); i += 4)
                fLargest = std::max(fLargest, vFirst[i]);
            EXPECT_LT(fLargest, fFullLargest);
        }
    }
}

TEST(LightmapUVs, LowerLevelsShareTheirLevelZeroRegionOrGetTheOrigin)
{
    CExportContext c(nullptr, SExportOptions());
    CSkin sTop, sShared, sAlone;
    MakePatch(sTop, 0, 0, 2, 1);
    MakePatch(sShared, 0, 0, 2, 1);
    MakePatch(sAlone, 0, 0, 1, 1);
    SExportBatch b = MakeBatch(&sTop, 3, eExportFronds);
    b.m_fLightmapScalar = 1.0f;
    c.AddBatch(b);
    c.m_sOptions.m_nCurrentLod = 1;
    b.m_pSkin = &sShared;
    c.AddBatch(b);
    // Level 1 only: another material.
    b.m_pSkin = &sAlone;
    b.m_nMaterial = 4;
    c.AddBatch(b);
    int32_t R = 32;
    c.GroupBatchesForUnwrap(R);
    ASSERT_EQ(c.m_mapUnwrapGroups.size(), 2u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sShared.m_pVertexExtras[i].m_vTexCoords2.x, sTop.m_pVertexExtras[i].m_vTexCoords2.x);
        EXPECT_EQ(sShared.m_pVertexExtras[i].m_vTexCoords2.y, sTop.m_pVertexExtras[i].m_vTexCoords2.y);
        EXPECT_EQ(sAlone.m_pVertexExtras[i].m_vTexCoords2.x, 0.0f);
        EXPECT_EQ(sAlone.m_pVertexExtras[i].m_vTexCoords2.y, 0.0f);
    }
    // The level-0 patch spans its region: its corners are the region's corners.
    const SUnwrapGroup& g = c.m_mapUnwrapGroups.begin()->second;
    EXPECT_NEAR(sTop.m_pVertexExtras[0].m_vTexCoords2.x, g.m_vPosition.x, 1e-6f);
    EXPECT_NEAR(sTop.m_pVertexExtras[2].m_vTexCoords2.x, g.m_vPosition.x + g.m_vSize.x, 1e-6f);
    EXPECT_NEAR(sTop.m_pVertexExtras[2].m_vTexCoords2.y, g.m_vPosition.y + g.m_vSize.y, 1e-6f);
    // A patch twice as wide as high gets a wider region.
    EXPECT_GT(g.m_vSize.x, g.m_vSize.y);
}

TEST(LightmapUVs, ReferenceTriangleIsTheFirstWithTheLargestKey)
{
    struct SCase
    {
        const char* szName;
        std::vector<EyeVec3> vPositions;
        size_t uiExpectedTriangle;
    };
    // Key of a triangle (A, B, C): the largest of C.z, B.y and A.x.
    const SCase aCases[] = {
        {"equal keys keep the earlier",
         {{2, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 1}},
         0},
        {"a strictly greater key replaces",
         {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 3}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         1},
    };
    for (const SCase& c : aCases)
    {
        CExportContext cContext(nullptr, SExportOptions());
        CSkin s;
        MakeTriangleSkin(s, c.vPositions, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        for (uint32_t i = 0; i < 9; ++i)
            s.m_pVertices[i].m_vTexCoords = EyeVec2(float(i % 3), float(i / 3));
        SExportBatch b = MakeBatch(&s, 1, eExportMeshes);
        b.m_fLightmapScalar = 1.0f;
        cContext.AddBatch(b);
        int32_t R = 16;
        cContext.GroupBatchesForUnwrap(R);
        for (size_t k = 0; k < 3; ++k)
        {
            const EyeVec2 uv = s.m_pVertexExtras[3 * c.uiExpectedTriangle + k].m_vTexCoords2;
            EXPECT_EQ(cContext.m_avLightmapReferenceUVs[k].x, uv.x) << c.szName << " corner " << k;
            EXPECT_EQ(cContext.m_avLightmapReferenceUVs[k].y, uv.y) << c.szName << " corner " << k;
        }
    }
}

TEST(LightmapUVs, ScalarCurveMovesCoordinatesAlongTheRegion)
{
    // A rising curve read from the far end turns t upside down; a value without any curve keeps t; a
    // curve above 1 and a coordinate that is not a number stay inside the region.
    EyeBezierSpline cRising(0.0f, 0.3f, 1.0f, 0.3f);
    EyeBezierSpline cHigh(2.0f, 0.3f, 2.0f, 0.3f);
    SEditableValue sValue;
    struct SCase
    {
        const char* szName;
        bool bValue;
        EyeBezierSpline* pCurve;
        bool bNotANumber;
        float fBottom, fTop; // where v = 0 and v = 1 land, as fractions of the region's height
    };
    const SCase aCases[] = {
        {"no scalar value", false, nullptr, false, 0.0f, 1.0f},
        {"a value without a curve", true, nullptr, false, 0.0f, 1.0f},
        {"a value with its generator's curve", true, &cRising, false, 1.0f, 0.0f},
        {"a curve above 1", true, &cHigh, false, 1.0f, 1.0f},
        {"a coordinate that is not a number", false, nullptr, true, 0.0f, 1.0f},
    };
    for (const SCase& c : aCases)
    {
        CExportContext cContext(nullptr, SExportOptions());
        CSkin s;
        MakePatch(s, 0, 0, 1, 1);
        // The second corner loses its coordinate; the bounds come from the others.
        if (c.bNotANumber)
            s.m_pVertices[1].m_vTexCoords = EyeVec2(std::nanf(""), std::nanf(""));
        SExportBatch b = MakeBatch(&s, 1, eExportLeaves);
        b.m_fLightmapScalar = 1.0f;
        b.m_pLightmapScalarValue = c.bValue ? &sValue : nullptr;
        b.m_pLightmapScalarCurve = c.pCurve;
        cContext.AddBatch(b);
        int32_t R = 16;
        cContext.GroupBatchesForUnwrap(R);
        const SUnwrapGroup& g = cContext.m_mapUnwrapGroups.begin()->second;
        // Vertex 0 has v = 0, vertex 3 has v = 1.
        EXPECT_NEAR(s.m_pVertexExtras[0].m_vTexCoords2.y, g.m_vPosition.y + c.fBottom * g.m_vSize.y, 1e-3f)
            << c.szName;
        EXPECT_NEAR(s.m_pVertexExtras[3].m_vTexCoords2.y, g.m_vPosition.y + c.fTop * g.m_vSize.y, 1e-3f)
            << c.szName;
        const SRegion r = RegionOf(g);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const EyeVec2 uv = s.m_pVertexExtras[i].m_vTexCoords2;
            EXPECT_TRUE(uv.x >= r.x0 && uv.x <= r.x1 && uv.y >= r.y0 && uv.y <= r.y1)
                << c.szName << " vertex " << i << " at " << uv.x << ", " << uv.y;
        }
    }
}

TEST(LightmapUVs, TrialsFailWhenTheHookRefusesOrTheRegionsDoNotFit)
{
    SLightmapScene s(3);
    int32_t R = 16;
    s.context.GroupBatchesForUnwrap(R);
    std::vector<SUnwrapGroup*> vGroups;
    for (auto& [sKey, g] : s.context.m_mapUnwrapGroups)
        vGroups.push_back(&g);
    // At exponent 0 every group takes 2 x 2 texels and fits; a refusing hook stops at the first group.
    EXPECT_TRUE(TryPackLightmapGroups(vGroups, R, 0.0f));
    {
        CRefusingProgressApp cApp;
        EXPECT_FALSE(TryPackLightmapGroups(vGroups, R, 0.0f));
        EXPECT_EQ(cApp.m_nSteps, 1);
    }
    // Relative sizes above 2 at exponent 8 need more than 256 texels a side.
    EXPECT_FALSE(TryPackLightmapGroups(vGroups, R, 8.0f));
}
