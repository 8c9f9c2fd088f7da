// Billboard layout: the views and their fit around the geometry, the packing of their pictures, the map
// order, the outline traced on a coverage mask, and the card geometry added to the export.

#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
float LayoutDistance(const EyeVec3& a, const EyeVec3& b)
{
    return (a - b).Length();
}

// A root with one child holding the corners of the box (-1, -2, 0) .. (1, 2, 4) and, optionally, a
// camera-facing leaf card anchored at (0, 0, 5) reaching 0.5 from its anchor.
struct SBillboardBoxTree
{
    explicit SBillboardBoxTree(bool bFacingLeaf)
    {
        SExportHierarchy* pChild = new SExportHierarchy;
        root.m_vChildren.push_back(pChild);
        for (int i = 0; i < 8; ++i)
        {
            SExportVertex v;
            v.m_vAnchor = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vPosition = EyeVec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 3.0f : -1.0f);
            pChild->m_vVertices.push_back(v);
        }
        if (bFacingLeaf)
        {
            SExportVertex v;
            v.m_eGeometryType = eExportCameraFacingLeaves;
            v.m_vAnchor = EyeVec3(0.0f, 0.0f, 5.0f);
            v.m_vPosition = EyeVec3(0.3f, 0.4f, 0.0f);
            pChild->m_vVertices.push_back(v);
        }
    }
    SExportHierarchy root;
};

// A mask of nWidth x nHeight with the pixels for which the test answers true covered.
template <typename TCovered>
std::vector<uint32_t> LayoutMask(int nWidth, int nHeight, TCovered fnCovered)
{
    std::vector<uint32_t> vMask(static_cast<size_t>((nWidth * nHeight + 31) / 32), 0u);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            if (fnCovered(x, y))
            {
                const size_t uiBit = static_cast<size_t>(y * nWidth + x);
                vMask[uiBit / 32] |= 1u << (uiBit % 32);
            }
    return vMask;
}
} // namespace

TEST(BillboardLayout, ViewsLookFromEverySideAndFitTheGeometry)
{
    SExportOptions o;
    std::vector<SBillboardView> vViews;
    SetUpBillboardViews(o, vViews);
    ASSERT_EQ(vViews.size(), 9u);
    // View 0 looks along -X with +Y to its right; view 2 looks along -Y; the last one looks down.
    EXPECT_LT(LayoutDistance(vViews[0].m_vDirection, EyeVec3(-1, 0, 0)), 1e-6f);
    EXPECT_LT(LayoutDistance(vViews[0].m_vRight, EyeVec3(0, 1, 0)), 1e-6f);
    EXPECT_LT(LayoutDistance(vViews[2].m_vDirection, EyeVec3(0, -1, 0)), 1e-6f);
    EXPECT_EQ(vViews[8].m_vDirection, EyeVec3(0, 0, -1));
    EXPECT_EQ(vViews[8].m_vUp, EyeVec3(-1, 0, 0));
    EXPECT_EQ(vViews[8].m_bTopDown, 1);
    // The views never outnumber the twelve rows of the lightmap corner weights: the side views give
    // way, the view from above stays last.
    const struct
    {
        int m_nSides;
        bool m_bTop;
        size_t m_uiViews;
    } aCounts[] = {{3, false, 3}, {11, true, 12}, {12, true, 12}, {16, true, 12}, {16, false, 12}, {12, false, 12}};
    for (const auto& c : aCounts)
    {
        o.m_nTextureBillboardCount = c.m_nSides;
        o.m_bTextureBillboardTopDown = c.m_bTop;
        SetUpBillboardViews(o, vViews);
        ASSERT_EQ(vViews.size(), c.m_uiViews) << c.m_nSides << " " << c.m_bTop;
        EXPECT_EQ(vViews.back().m_bTopDown, c.m_bTop ? 1 : 0) << c.m_nSides;
        // The side views still go once around.
        const size_t uiSides = c.m_uiViews - (c.m_bTop ? 1u : 0u);
        EXPECT_EQ(GetBillboardSideViewCount(o), static_cast<int>(uiSides)) << c.m_nSides << " " << c.m_bTop;
        const float fStep = 2.0f * 3.14159265f / float(uiSides);
        EXPECT_NEAR(std::acos(std::clamp(vViews[0].m_vDirection.Dot(vViews[1].m_vDirection), -1.0f, 1.0f)), fStep, 1e-4f);
    }

    struct SCase
    {
        bool m_bFacingLeaf;
        float m_fTopHeight;
        float m_fSideWidth, m_fSideHeight, m_fTopZ, m_fDepth;
    };
    // The box spans y -2..2 and z 0..4; the leaf card reaches 0.5 around (0, 0, 5).
    const SCase aCases[] = {{false, 0.5f, 4.0f, 4.0f, 2.0f, 2.0f * std::sqrt(1.0f + 4.0f + 16.0f)},
                            {false, 0.0f, 4.0f, 4.0f, 0.0f, 2.0f * std::sqrt(21.0f)},
                            {true, 1.0f, 4.0f, 5.5f, 5.5f, 2.0f * 5.5f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_bFacingLeaf);
        SCOPED_TRACE(c.m_fTopHeight);
        SBillboardBoxTree sTree(c.m_bFacingLeaf);
        SetUpBillboardViews(SExportOptions(), vViews);
        ASSERT_TRUE(FitBillboardViews(sTree.root, c.m_fTopHeight, vViews));
        const SBillboardView& rSide = vViews[0];
        EXPECT_NEAR(rSide.m_fWidth, c.m_fSideWidth, 1e-5f);
        EXPECT_NEAR(rSide.m_fHeight, c.m_fSideHeight, 1e-5f);
        EXPECT_NEAR(rSide.m_vCenter.z, 0.5f * c.m_fSideHeight, 1e-5f);
        EXPECT_NEAR(rSide.m_fDepth, c.m_fDepth, 1e-4f);
        // The top card lies between the ground and the top of the tree.
        EXPECT_NEAR(vViews[8].m_vCenter.z, c.m_fTopZ, 1e-5f);
        EXPECT_NEAR(vViews[8].m_fWidth, 4.0f, 1e-5f);
    }

    // No geometry: no view.
    SExportHierarchy sEmpty;
    SetUpBillboardViews(SExportOptions(), vViews);
    EXPECT_FALSE(FitBillboardViews(sEmpty, 0.5f, vViews));
    EXPECT_TRUE(vViews.empty());
}

TEST(BillboardLayout, PackedRectanglesStayInsideTheSquareApart)
{
    const std::vector<std::vector<std::pair<float, float>>> aCases = {
        {{4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}},
        {{4, 5.5f}, {3, 2}, {1, 6}, {2, 2}, {0.5f, 0.5f}},
        {{10, 1}},
    };
    for (const auto& vSizes : aCases)
    {
        std::vector<SPackRect> vRects(vSizes.size());
        for (size_t i = 0; i < vSizes.size(); ++i)
            vRects[i].m_fWidth = vSizes[i].first, vRects[i].m_fHeight = vSizes[i].second;
        PackBillboardRects(vRects);
        // Every rectangle keeps its proportions at one common scale (1 / side of the square).
        const float fScale = vRects[0].m_fPackedWidth / vRects[0].m_fWidth;
        float fArea = 0.0f;
        for (size_t i = 0; i < vRects.size(); ++i)
        {
            const SPackRect& a = vRects[i];
            SCOPED_TRACE(i);
            EXPECT_GE(a.m_fX, 0.0f);
            EXPECT_GE(a.m_fY, 0.0f);
            EXPECT_LE(a.m_fX + a.m_fPackedWidth, 1.0f + 1e-5f);
            EXPECT_LE(a.m_fY + a.m_fPackedHeight, 1.0f + 1e-5f);
            EXPECT_NEAR(a.m_fPackedWidth, a.m_fWidth * fScale, 1e-5f);
            EXPECT_NEAR(a.m_fPackedHeight, a.m_fHeight * fScale, 1e-5f);
            fArea += a.m_fPackedWidth * a.m_fPackedHeight;
            for (size_t j = 0; j < i; ++j)
            {
                const SPackRect& b = vRects[j];
                const bool bApart = a.m_fX + a.m_fPackedWidth <= b.m_fX + 1e-5f ||
                                    b.m_fX + b.m_fPackedWidth <= a.m_fX + 1e-5f ||
                                    a.m_fY + a.m_fPackedHeight <= b.m_fY + 1e-5f ||
                                    b.m_fY + b.m_fPackedHeight <= a.m_fY + 1e-5f;
                EXPECT_TRUE(bApart) << j;
            }
        }
        EXPECT_LE(fArea, 1.0f + 1e-4f);
    }
    // Nine equal squares fill a 3 x 3 grid exactly after the refinement.
    std::vector<SPackRect> vNine(9);
    for (SPackRect& r : vNine)
        r.m_fWidth = r.m_fHeight = 4.0f;
    PackBillboardRects(vNine);
    EXPECT_NEAR(vNine[0].m_fPackedWidth, 1.0f / 3.0f, 1e-4f);
    // One rectangle fills the square's width: the refinement shrinks the square down to it.
    std::vector<SPackRect> vOne(1);
    vOne[0].m_fWidth = 10.0f, vOne[0].m_fHeight = 1.0f;
    PackBillboardRects(vOne);
    EXPECT_NEAR(vOne[0].m_fPackedWidth, 1.0f, 1e-4f);
    EXPECT_NEAR(vOne[0].m_fPackedHeight, 0.1f, 1e-4f);
}

TEST(BillboardLayout, OpacityMapAlwaysComesFirst)
{
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> aCases = {
        {{0, 2}, {1, 0, 2}}, {{2, 1, 0}, {1, 2, 0}}, {{}, {1}}, {{1, 1}, {1, 1}}};
    for (const auto& [vIn, vOut] : aCases)
    {
        std::vector<int> v = vIn;
        OrderBillboardMaps(v);
        EXPECT_EQ(v, vOut);
    }
    EXPECT_STREQ(GetBillboardMapShader(1), "_Material/____Opacity.fx");
    EXPECT_EQ(GetBillboardMapClearColor(2)[2], 1.0f);
    EXPECT_STREQ(GetBillboardMapShader(12), "");
}

TEST(BillboardLayout, OutlineHugsTheCoveredPixels)
{
    std::vector<EyeVec2> vPoints;
    std::vector<int32_t> vIndices;
    // Nothing covered: no outline.
    TraceBillboardOutline(LayoutMask(100, 100, [](int, int) { return false; }), 100, 100, 3, vPoints, vIndices);
    EXPECT_TRUE(vPoints.empty());
    EXPECT_TRUE(vIndices.empty());

    // A crown shaped like a triangle, wide at the bottom (rows 20..79, narrowing upwards), over a trunk.
    const auto Crown = [](int x, int y)
    {
        if (y >= 20 && y < 80)
            return std::abs(x - 50) <= (80 - y) / 2;
        return y >= 5 && y < 20 && x >= 48 && x <= 52;
    };
    TraceBillboardOutline(LayoutMask(100, 100, Crown), 100, 100, 3, vPoints, vIndices);
    ASSERT_EQ(vPoints.size(), 6u);
    EXPECT_EQ(vIndices, std::vector<int32_t>({0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5}));
    // The sides span the covered rows.
    EXPECT_NEAR(vPoints[0].y, 0.05f, 0.011f);
    EXPECT_NEAR(vPoints[2].y, 0.79f, 0.011f);
    // The top points moved in towards the narrow tip, the bottom ones stay outside the wide crown.
    EXPECT_GT(vPoints[2].x, vPoints[1].x);
    EXPECT_LT(vPoints[5].x, vPoints[4].x);
    EXPECT_LE(vPoints[1].x, 0.21f);
    EXPECT_GE(vPoints[4].x, 0.79f);
    // The top points stopped where one more step would have met the crown.
    const std::vector<uint32_t> vMask = LayoutMask(100, 100, Crown);
    EXPECT_TRUE(BillboardSegmentTouches(vMask, 100, 100, vPoints[1], vPoints[2] + EyeVec2(0.01f, 0.0f)));
    EXPECT_TRUE(BillboardSegmentTouches(vMask, 100, 100, vPoints[4], vPoints[5] - EyeVec2(0.01f, 0.0f)));
    EXPECT_FALSE(BillboardSegmentTouches(vMask, 100, 100, vPoints[1], vPoints[2]));

    // A single covered pixel: the six points collapse onto it.
    TraceBillboardOutline(LayoutMask(100, 100, [](int x, int y) { return x == 30 && y == 60; }), 100, 100, 3,
                          vPoints, vIndices);
    ASSERT_EQ(vPoints.size(), 6u);
    for (const EyeVec2& p : vPoints)
    {
        EXPECT_NEAR(p.x, 0.30f, 1e-5f);
        EXPECT_NEAR(p.y, 0.60f, 1e-5f);
    }
}

// Masks on which a side's points find no covered pixel on their way: a segment's walk leaves out its
// last pixel, so points can slip past covered pixels that stand only at the far ends. The march stops at
// the opposite side's line; without that stop these points would run to the edge of the view and on.
TEST(BillboardLayout, OutlineMarchStopsAtTheOppositeSide)
{
    struct SCase
    {
        const char* m_szName;
        std::function<bool(int, int)> m_fnCovered;
        float m_fLeft, m_fRight, m_fBottom, m_fTop;
    };
    const SCase aCases[] = {
        {"two pixels of one column", [](int x, int y) { return x == 50 && (y == 10 || y == 90); }, 0.5f, 0.5f,
         0.1f, 0.9f},
        {"two pixels on a diagonal", [](int x, int y) { return (x == 20 && y == 10) || (x == 80 && y == 90); },
         0.2f, 0.8f, 0.1f, 0.9f},
        {"corner pixels", [](int x, int y) { return (x == 0 && y == 0) || (x == 99 && y == 99); }, 0.0f, 0.99f,
         0.0f, 0.99f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        std::vector<EyeVec2> vPoints;
        std::vector<int32_t> vIndices;
        TraceBillboardOutline(LayoutMask(100, 100, c.m_fnCovered), 100, 100, 3, vPoints, vIndices);
        ASSERT_EQ(vPoints.size(), 6u);
        EXPECT_EQ(vIndices.size(), 12u);
        for (size_t i = 0; i < vPoints.size(); ++i)
        {
            EXPECT_GE(vPoints[i].x, c.m_fLeft - 1e-5f) << i;
            EXPECT_LE(vPoints[i].x, c.m_fRight + 1e-5f) << i;
            EXPECT_GE(vPoints[i].y, c.m_fBottom - 1e-5f) << i;
            EXPECT_LE(vPoints[i].y, c.m_fTop + 1e-5f) << i;
        }
    }
    // The lone column: every point stays on it.
    std::vector<EyeVec2> vPoints;
    std::vector<int32_t> vIndices;
    TraceBillboardOutline(LayoutMask(100, 100, aCases[0].m_fnCovered), 100, 100, 3, vPoints, vIndices);
    for (const EyeVec2& p : vPoints)
        EXPECT_NEAR(p.x, 0.5f, 1e-5f);
}

TEST(BillboardLayout, CardsJoinTheExportAsOneBillboardObject)
{
    // Two views with the six-point outline of a full card: base + (0, 3, 1) and so on.
    const auto MakeViews = []()
    {
        std::vector<SBillboardView> vViews(2);
        for (size_t i = 0; i < 2; ++i)
        {
            SBillboardView& v = vViews[i];
            v.m_vCenter = EyeVec3(0.0f, 0.0f, 2.0f);
            v.m_fWidth = 4.0f;
            v.m_fHeight = 6.0f;
            v.m_vDirection = i == 0 ? EyeVec3(-2.0f, 0.0f, 0.0f) : EyeVec3(0.0f, 0.0f, -1.0f);
            v.m_vRight = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vUp = i == 0 ? EyeVec3(0.0f, 0.0f, 1.0f) : EyeVec3(-1.0f, 0.0f, 0.0f);
            const float afRect[4] = {0.1f, 0.2f, 0.3f, 0.4f};
            std::copy(afRect, afRect + 4, v.m_vAtlasRect);
            v.m_vOutline = {EyeVec2(0, 0), EyeVec2(0, 0.5f), EyeVec2(0, 1), EyeVec2(1, 0), EyeVec2(1, 0.5f),
                            EyeVec2(0.5f, 0.5f)};
            v.m_vOutlineIndices = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5};
        }
        return vViews;
    };
    struct SCase
    {
        int m_nFlips;
        bool m_bFlipV;
        int m_nLodMode;
        std::array<uint32_t, 3> m_aFirst;
    };
    const SCase aCases[] = {{0, false, 2, {3, 0, 1}}, {1, false, 2, {0, 3, 1}}, {2, true, 2, {3, 0, 1}},
                            {0, true, 3, {3, 0, 1}}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_nFlips);
        SCOPED_TRACE(c.m_nLodMode);
        SExportOptions o;
        o.m_bTransformFlipX = c.m_nFlips >= 1;
        o.m_bTransformFlipY = c.m_nFlips >= 2;
        o.m_bTextureFlipV = c.m_bFlipV;
        o.m_eLodMode = c.m_nLodMode;
        CExportContext cContext(nullptr, o);
        cContext.m_avLightmapReferenceUVs = {EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), EyeVec2(0.0f, 1.0f)};
        cContext.m_sRoot.m_vChildren.push_back(new SExportHierarchy);
        cContext.m_nNumObjects = 2;
        std::vector<SBillboardView> vViews = MakeViews();
        AddBillboardCards(cContext, vViews);
        EXPECT_TRUE(vViews.empty());
        ASSERT_EQ(cContext.m_sRoot.m_vChildren.size(), 2u);
        const SExportHierarchy& rCards = *cContext.m_sRoot.m_vChildren.back();
        EXPECT_EQ(rCards.m_strName, "Billboard");
        EXPECT_EQ(rCards.m_nEngineGroup, 4);
        // The finished tree numbered two objects: the cards take the next number.
        EXPECT_EQ(rCards.m_nId, 2u);
        ASSERT_EQ(rCards.m_vVertices.size(), 12u);
        EXPECT_EQ(rCards.m_nNumTriangles, 8);
        EXPECT_EQ(rCards.m_nNumPolygons, 8);
        EXPECT_EQ(rCards.m_vIndices.size(), 12u);
        EXPECT_EQ(rCards.m_vIndices.back(), 11u);
        const std::vector<SExportPolygon>& vPolygons = rCards.m_mapPolygons.at(9999);
        ASSERT_EQ(vPolygons.size(), 8u);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(vPolygons[0].m_anVertices[k], c.m_aFirst[static_cast<size_t>(k)]);
            // The second view's triangles follow its own vertices.
            EXPECT_EQ(vPolygons[4].m_anVertices[k], c.m_aFirst[static_cast<size_t>(k)] + 6u);
        }
        EXPECT_FALSE(vPolygons[0].IsQuad());

        // Corner (0, 0) of view 0: centre - width/2 right - height/2 up, facing the viewer (+X).
        const SExportVertex& rCorner = rCards.m_vVertices[0];
        EXPECT_LT(LayoutDistance(rCorner.m_vPosition, EyeVec3(0.0f, -2.0f, -1.0f)), 1e-6f);
        EXPECT_LT(LayoutDistance(rCorner.m_vNormal, EyeVec3(1.0f, 0.0f, 0.0f)), 1e-6f);
        EXPECT_EQ(rCorner.m_vTangent, EyeVec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(rCorner.m_fAmbientOcclusion, 1.0f);
        EXPECT_EQ(rCorner.m_vColor, EyeVec3(1.0f, 1.0f, 1.0f));
        const float fV = c.m_bFlipV ? 0.8f : 0.2f;
        EXPECT_NEAR(rCorner.m_vTexCoord.x, 0.1f, 1e-6f);
        EXPECT_NEAR(rCorner.m_vTexCoord.y, fV, 1e-6f);
        // The top card faces up; the point (0.5, 0.5) lies at the view centre.
        EXPECT_LT(LayoutDistance(rCards.m_vVertices[11].m_vPosition, EyeVec3(0.0f, 0.0f, 2.0f)), 1e-6f);
        EXPECT_EQ(rCards.m_vVertices[11].m_vNormal, EyeVec3(0.0f, 0.0f, 1.0f));
        // Lightmap: the billboard-only mode takes the texture coordinate; otherwise view 0's corner
        // (0, 0) blends the references by (0.989583, 0.005208, 0.005208).
        if (c.m_nLodMode == 3)
        {
            EXPECT_EQ(rCorner.m_vLightmapUV.x, rCorner.m_vTexCoord.x);
            EXPECT_EQ(rCorner.m_vLightmapUV.y, rCorner.m_vTexCoord.y);
        }
        else
        {
            EXPECT_NEAR(rCorner.m_vLightmapUV.x, 0.005208f, 1e-6f);
            EXPECT_NEAR(rCorner.m_vLightmapUV.y, c.m_bFlipV ? 1.0f - 0.005208f : 0.005208f, 1e-6f);
        }
        EXPECT_TRUE(rCards.m_sBounds.IsValid());
        EXPECT_NEAR(rCards.m_sBounds.vMax.z, 5.0f, 1e-5f);
    }
}
