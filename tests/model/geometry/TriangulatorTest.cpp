#include "model/geometry/Triangulator2D.h"

#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace
{
float SignedArea(const std::vector<EyeVec3>& v, uint32_t a, uint32_t b, uint32_t c)
{
    return 0.5f * ((v[b].x - v[a].x) * (v[c].y - v[a].y) - (v[b].y - v[a].y) * (v[c].x - v[a].x));
}

// Total area of the triangles returned by GetIndices, in unit coordinates; every triangle must face
// the viewer (counter-clockwise).
float IndexedArea(const CTriangulator2D& cTriangulator)
{
    std::vector<EyeVec3> vPoints;
    std::vector<uint32_t> vIndices;
    cTriangulator.GetPoints(vPoints);
    cTriangulator.GetIndices(vIndices);
    float fArea = 0;
    for (size_t i = 0; i + 2 < vIndices.size(); i += 3)
    {
        const float f = SignedArea(vPoints, vIndices[i], vIndices[i + 1], vIndices[i + 2]);
        EXPECT_GT(f, 0.0f) << "triangle " << i / 3 << " is not counter-clockwise";
        fArea += f;
    }
    return fArea;
}

std::vector<EyeVec3> UnitSquare(bool bWithCentre)
{
    std::vector<EyeVec3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    if (bWithCentre)
        v.push_back({0.5f, 0.5f, 0});
    return v;
}

void SetMaskBit(std::vector<uint32_t>& vMask, int nWidth, int nColumn, int nRow)
{
    const int nBit = nRow * nWidth + nColumn;
    vMask[nBit / 32] |= 1u << (nBit % 32);
}

// The corner of triangle t (by its corner list) that is not on the border of the unit square, or -1.
int InnerCorner(const CTriangulator2D& c, const STriangle2D& t)
{
    for (int k = 0; k < 3; k++)
    {
        const EyeVec2& v = c.m_vPoints[t.m_anCorners[k]];
        if (v.x > 0.1f && v.x < 0.9f * c.m_fScaleX && v.y > 0.1f && v.y < 0.9f * c.m_fScaleY)
            return t.m_anCorners[k];
    }
    return -1;
}

// The centroid of a triangle of the fan around the centre of the unit square, in unit coordinates.
EyeVec2 Centroid(const CTriangulator2D& c, const STriangle2D& t)
{
    EyeVec2 v;
    for (int k = 0; k < 3; k++)
        v += c.m_vPoints[t.m_anCorners[k]];
    return v / 3.0f;
}
} // namespace

TEST(TriangulatorTest, AspectScalesStoredPoints)
{
    CTriangulator2D c;
    EXPECT_EQ(c.m_fScaleX, 1.0f);
    EXPECT_EQ(c.m_fScaleY, 1.0f);
    EXPECT_EQ(c.m_nInputCount, 0);

    c.SetAspect(2, 1);
    EXPECT_FLOAT_EQ(c.m_fScaleX, 1.0f);
    EXPECT_FLOAT_EQ(c.m_fScaleY, 0.5f);
    c.SetPoints({{1, 1, 7}, {0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(c.m_nInputCount, 3);
    EXPECT_FLOAT_EQ(c.m_vPoints[0].x, 1.0f);
    EXPECT_FLOAT_EQ(c.m_vPoints[0].y, 0.5f);
    std::vector<EyeVec3> vOut = {{9, 9, 9}};
    c.GetPoints(vOut);
    ASSERT_EQ(vOut.size(), 3u);
    EXPECT_EQ(vOut[0], EyeVec3(1, 1, 0));

    CTriangulator2D cTall;
    cTall.SetAspect(1, 4);
    EXPECT_FLOAT_EQ(cTall.m_fScaleX, 0.25f);
    EXPECT_FLOAT_EQ(cTall.m_fScaleY, 1.0f);
    // Sizes that are not positive leave the scales alone instead of dividing by zero.
    cTall.SetAspect(0, 0);
    EXPECT_FLOAT_EQ(cTall.m_fScaleX, 0.25f);
    EXPECT_FLOAT_EQ(cTall.m_fScaleY, 1.0f);
}

TEST(TriangulatorTest, TooFewOrCollinearPointsGiveNoTrianglesQuietly)
{
    CCapturedOutput cOutput;
    CTriangulator2D c;
    c.SetPoints({{0, 0, 0}, {1, 1, 0}});
    EXPECT_TRUE(c.m_lTriangles.empty());
    EXPECT_EQ(c.m_nInputCount, 2);
    std::vector<uint32_t> vIndices = {5};
    c.GetIndices(vIndices);
    EXPECT_TRUE(vIndices.empty());
    std::vector<EyeVec3> vHull = {{1, 1, 1}};
    c.GetHullPoints(vHull);
    EXPECT_TRUE(vHull.empty());

    c.Clear();
    c.SetPoints({{0, 0, 0}, {0.25f, 0.25f, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
    EXPECT_TRUE(c.m_lTriangles.empty());
    EXPECT_EQ(c.m_vPoints.size(), 4u);
    c.GetHullPoints(vHull);
    EXPECT_TRUE(vHull.empty());
    c.GetIndices(vIndices);
    EXPECT_TRUE(vIndices.empty());
    EXPECT_EQ(cOutput.Text(), "");
}

TEST(TriangulatorTest, IndicesReverseEachTriangle)
{
    CTriangulator2D c;
    c.SetPoints(UnitSquare(true));
    ASSERT_EQ(c.m_lTriangles.size(), 4u);
    std::vector<uint32_t> vIndices;
    c.GetIndices(vIndices);
    ASSERT_EQ(vIndices.size(), 12u);
    for (size_t t = 0; t < 4; t++)
    {
        const int32_t* p = c.m_lTriangles[t]->m_anCorners;
        EXPECT_EQ(vIndices[3 * t], static_cast<uint32_t>(p[0]));
        EXPECT_EQ(vIndices[3 * t + 1], static_cast<uint32_t>(p[2]));
        EXPECT_EQ(vIndices[3 * t + 2], static_cast<uint32_t>(p[1]));
    }
    EXPECT_NEAR(IndexedArea(c), 1.0f, 1e-6f);

    // Triangles with a negative index are left out.
    c.m_lTriangles[1]->m_anCorners[2] = -1;
    c.GetIndices(vIndices);
    EXPECT_EQ(vIndices.size(), 9u);
}

TEST(TriangulatorTest, HullPointsComeInPointOrderAndScaledCoordinates)
{
    CTriangulator2D c;
    c.SetAspect(2, 1);
    c.SetPoints({{0.5f, 0.5f, 0}, {0, 0, 0}, {0.4f, 0.6f, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0, 0}});
    std::vector<EyeVec3> vHull;
    c.GetHullPoints(vHull);
    // The midpoint of the bottom edge lies on the hull too.
    const std::vector<EyeVec3> vExpected = {{0, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}};
    EXPECT_EQ(vHull, vExpected);
}

TEST(TriangulatorTest, ClearKeepsScales)
{
    CTriangulator2D c;
    c.SetAspect(1, 2);
    c.SetPoints(UnitSquare(false));
    ASSERT_FALSE(c.m_lTriangles.empty());
    c.Clear();
    EXPECT_TRUE(c.m_vPoints.empty());
    EXPECT_TRUE(c.m_lTriangles.empty());
    EXPECT_EQ(c.m_nInputCount, 0);
    EXPECT_FLOAT_EQ(c.m_fScaleX, 0.5f);
    EXPECT_FLOAT_EQ(c.m_fScaleY, 1.0f);
}

TEST(TriangulatorTest, TriangleMetrics)
{
    CTriangulator2D c;
    c.m_vPoints = {{0, 0}, {2, 0}, {0, 2}, {4, 0}, {2, 0.1f}, {1, 1}, {3, 3}};

    STriangle2D sRight;
    sRight.m_anCorners[0] = 0, sRight.m_anCorners[1] = 1, sRight.m_anCorners[2] = 2;
    c.ComputeTriangle(sRight);
    EXPECT_NEAR(sRight.m_vCircumcenter.x, 1.0f, 1e-6f);
    EXPECT_NEAR(sRight.m_vCircumcenter.y, 1.0f, 1e-6f);
    EXPECT_NEAR(sRight.m_fCircumradiusSq, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(sRight.m_fAreaKey, 3.0f);
    EXPECT_NEAR(sRight.m_vInsertPoint.x, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(sRight.m_vInsertPoint.y, 2.0f / 3.0f, 1e-6f);

    // A long edge gets the insert point at its middle.
    STriangle2D sFlat;
    sFlat.m_anCorners[0] = 0, sFlat.m_anCorners[1] = 3, sFlat.m_anCorners[2] = 4;
    c.ComputeTriangle(sFlat);
    EXPECT_EQ(sFlat.m_vInsertPoint, EyeVec2(2, 0));
    STriangle2D sFlatRotated;
    sFlatRotated.m_anCorners[0] = 4, sFlatRotated.m_anCorners[1] = 0, sFlatRotated.m_anCorners[2] = 3;
    c.ComputeTriangle(sFlatRotated);
    EXPECT_EQ(sFlatRotated.m_vInsertPoint, EyeVec2(2, 0));

    // Collinear corners have no circumcircle.
    STriangle2D sLine;
    sLine.m_anCorners[0] = 0, sLine.m_anCorners[1] = 5, sLine.m_anCorners[2] = 6;
    c.ComputeTriangle(sLine);
    EXPECT_EQ(sLine.m_vCircumcenter, EyeVec2(-100, -100));
    EXPECT_EQ(sLine.m_fCircumradiusSq, 0.0f);
    EXPECT_FLOAT_EQ(sLine.m_fAreaKey, -1.0f);

    // A negative index gives the key -1 and reads no point.
    STriangle2D sBroken;
    sBroken.m_anCorners[0] = 0, sBroken.m_anCorners[1] = -1, sBroken.m_anCorners[2] = 2;
    c.ComputeTriangle(sBroken);
    EXPECT_EQ(sBroken.m_fAreaKey, -1.0f);
}

TEST(TriangulatorTest, RemoveTrianglesKeepsThoseNearSetPixels)
{
    // The unit square with its centre gives a fan of four triangles: left, right, bottom and top.
    const int nSize = 8;
    for (bool bRequireInside : {false, true})
    {
        CTriangulator2D c;
        c.SetPoints(UnitSquare(true));
        ASSERT_EQ(c.m_lTriangles.size(), 4u);

        std::vector<uint32_t> vMask(2, bRequireInside ? 0xffffffffu : 0u);
        if (!bRequireInside)
            SetMaskBit(vMask, nSize, 0, 4); // one set pixel at the left border
        else
            vMask[(4 * nSize + 7) / 32] &=
                ~(1u << ((4 * nSize + 7) % 32)); // one clear pixel at the right border

        c.RemoveTriangles(vMask, nSize, nSize, bRequireInside);
        if (!bRequireInside)
        {
            ASSERT_EQ(c.m_lTriangles.size(), 1u);
            EXPECT_LT(Centroid(c, *c.m_lTriangles[0]).x, 0.3f);
        }
        else
        {
            ASSERT_EQ(c.m_lTriangles.size(), 3u);
            for (const auto& p : c.m_lTriangles)
                EXPECT_LT(Centroid(c, *p).x, 0.7f);
        }
        for (const auto& p : c.m_lTriangles)
            EXPECT_EQ(InnerCorner(c, *p), 4);
    }
}

TEST(TriangulatorTest, RemoveTrianglesEdgeCases)
{
    CTriangulator2D c;
    c.SetPoints(UnitSquare(true));
    // No size: nothing happens, whatever the mask.
    c.RemoveTriangles({}, 0, 8, false);
    c.RemoveTriangles({}, 8, 0, false);
    EXPECT_EQ(c.m_lTriangles.size(), 4u);
    // A mask shorter than the image counts its missing bits as clear: only rows 0 to 3 are set,
    // and only the bottom triangle stays more than half a pixel away from row 4.
    c.RemoveTriangles({0xffffffffu}, 8, 8, true);
    ASSERT_EQ(c.m_lTriangles.size(), 1u);
    EXPECT_LT(Centroid(c, *c.m_lTriangles[0]).y, 0.3f);
    c.RemoveTriangles({}, 8, 8, true);
    EXPECT_TRUE(c.m_lTriangles.empty());
}

TEST(TriangulatorTest, MaskTestUsesHalfPixelDistanceAndBitOrder)
{
    // 10 x 6 pixels: pixel (column 3, row 4) is bit 43, bit 11 of word 1.
    const int nWidth = 10, nHeight = 6;
    std::vector<uint32_t> vMask(2, 0);
    SetMaskBit(vMask, nWidth, 3, 4);
    EXPECT_EQ(vMask[1], 1u << 11);

    CTriangulator2D c;
    // Pixel centre (3.5, 4.5) in pixels is (0.35, 0.75) in unit coordinates.
    struct SCase
    {
        const char* pszName;
        float fLeft; // unit x of the triangle's left edge (x = const)
        bool bTouches;
    };
    const SCase aCases[] = {
        {"containing the centre", 0.30f, true},
        {"0.45 pixel away", 0.395f, true},
        {"0.6 pixel away", 0.41f, false},
    };
    for (const SCase& s : aCases)
    {
        c.m_vPoints = {{s.fLeft, 0.5f}, {s.fLeft + 0.3f, 0.5f}, {s.fLeft, 0.99f}};
        STriangle2D t;
        t.m_anCorners[0] = 0, t.m_anCorners[1] = 1, t.m_anCorners[2] = 2;
        EXPECT_EQ(c.TriangleTouchesMask(t, vMask, nWidth, nHeight, false), s.bTouches) << s.pszName;
        // Inverted mask, inside required: the one clear pixel decides.
        std::vector<uint32_t> vInverse = {~vMask[0], ~vMask[1]};
        EXPECT_EQ(c.TriangleTouchesMask(t, vInverse, nWidth, nHeight, true), !s.bTouches) << s.pszName;
    }
}

TEST(TriangulatorTest, RefineWithoutBudgetDoesNothing)
{
    CTriangulator2D c;
    c.SetPoints(UnitSquare(true));
    c.Refine(0, true);
    EXPECT_EQ(c.m_vPoints.size(), 5u);
    EXPECT_EQ(c.m_lTriangles.size(), 4u);

    CTriangulator2D cEmpty;
    cEmpty.Refine(10, true);
    EXPECT_TRUE(cEmpty.m_vPoints.empty());
}

TEST(TriangulatorTest, RefineInsertsTheWholeBudgetInsideTheMesh)
{
    CTriangulator2D c;
    c.SetAspect(2, 1);
    c.SetPoints(UnitSquare(false));
    c.Refine(1, false);
    ASSERT_EQ(c.m_vPoints.size(), 5u);
    // The first point goes to the centroid of one of the two halves of the rectangle.
    std::vector<EyeVec3> vPoints;
    c.GetPoints(vPoints);
    const EyeVec3 vNew = vPoints[4];
    const bool bLowerRight =
        std::fabs(vNew.x - 2.0f / 3.0f) < 1e-5f && std::fabs(vNew.y - 1.0f / 3.0f) < 1e-5f;
    const bool bUpperLeft =
        std::fabs(vNew.x - 1.0f / 3.0f) < 1e-5f && std::fabs(vNew.y - 2.0f / 3.0f) < 1e-5f;
    const bool bLowerLeft =
        std::fabs(vNew.x - 1.0f / 3.0f) < 1e-5f && std::fabs(vNew.y - 1.0f / 3.0f) < 1e-5f;
    const bool bUpperRight =
        std::fabs(vNew.x - 2.0f / 3.0f) < 1e-5f && std::fabs(vNew.y - 2.0f / 3.0f) < 1e-5f;
    EXPECT_TRUE(bLowerRight || bUpperLeft || bLowerLeft || bUpperRight) << vNew.x << ", " << vNew.y;

    c.Refine(40, false);
    ASSERT_EQ(c.m_vPoints.size(), 45u);
    c.GetPoints(vPoints);
    for (const EyeVec3& v : vPoints)
    {
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.x, 1.0f);
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, 1.0f);
    }
    EXPECT_NEAR(IndexedArea(c), 1.0f, 1e-4f);
    EXPECT_GT(c.m_lTriangles.size(), 60u);

    // The biggest triangle left is much smaller than half the rectangle.
    float fLargest = 0;
    std::vector<uint32_t> vIndices;
    c.GetIndices(vIndices);
    for (size_t i = 0; i < vIndices.size(); i += 3)
        fLargest = std::max(fLargest, SignedArea(vPoints, vIndices[i], vIndices[i + 1], vIndices[i + 2]));
    EXPECT_LT(fLargest, 0.1f);
}

TEST(TriangulatorTest, UniformResamplingSnapsToTheGridCellsInUse)
{
    // Four triangles with edges 1, 0.707, 0.707: mean 0.805, so the cell is 1 / ceil(1.243) = 0.5.
    // The five points occupy cells (0,0), (2,0), (0,2), (2,2) and (1,1); their corners, clamped
    // to the square, are the 3 x 3 grid of spacing 0.5 (sixteen corners, some clamped together).
    CTriangulator2D c;
    c.SetPoints(UnitSquare(true));
    c.Refine(-1, true);
    EXPECT_EQ(c.m_vPoints.size(), 16u);
    std::set<std::pair<float, float>> sDistinct;
    for (const EyeVec2& v : c.m_vPoints)
        sDistinct.emplace(v.x, v.y);
    std::set<std::pair<float, float>> sGrid;
    for (float x : {0.0f, 0.5f, 1.0f})
        for (float y : {0.0f, 0.5f, 1.0f})
            sGrid.emplace(x, y);
    EXPECT_EQ(sDistinct, sGrid);
    EXPECT_EQ(c.m_lTriangles.size(), 8u);
    EXPECT_NEAR(IndexedArea(c), 1.0f, 1e-6f);

    // Without triangles nothing is resampled.
    CTriangulator2D cLine;
    cLine.SetPoints({{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
    cLine.Refine(-1, true);
    EXPECT_EQ(cLine.m_vPoints.size(), 3u);
}

TEST(TriangulatorTest, RefineThenUniformKeepsPointsOnTheGrid)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<EyeVec3> vPoints = UnitSquare(false);
    for (int i = 0; i < 20; i++)
        vPoints.push_back({d(rng), d(rng), 0});
    CTriangulator2D c;
    c.SetAspect(3, 2);
    c.SetPoints(vPoints);
    c.Refine(30, true);
    ASSERT_FALSE(c.m_lTriangles.empty());

    // Every coordinate is a multiple of one cell size that divides the x scale, or the clamped border.
    float fCell = 1.0f;
    for (const EyeVec2& v : c.m_vPoints)
        if (v.x > 1e-6f)
            fCell = std::min(fCell, v.x);
    const float fCells = c.m_fScaleX / fCell;
    EXPECT_NEAR(fCells, std::round(fCells), 1e-3f);
    for (const EyeVec2& v : c.m_vPoints)
    {
        const float fX = v.x / fCell, fY = v.y / fCell;
        EXPECT_NEAR(fX, std::round(fX), 1e-3f);
        EXPECT_TRUE(std::fabs(fY - std::round(fY)) < 1e-3f || v.y == c.m_fScaleY) << v.y;
    }
    EXPECT_NEAR(IndexedArea(c), 1.0f, 1e-3f);
}
