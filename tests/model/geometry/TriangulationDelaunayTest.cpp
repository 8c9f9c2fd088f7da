#include "model/geometry/DelaunayTriangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace
{
double SignedArea2(const std::vector<double>& c, uint32_t a, uint32_t b, uint32_t d)
{
    return (c[2 * b] - c[2 * a]) * (c[2 * d + 1] - c[2 * a + 1]) -
           (c[2 * b + 1] - c[2 * a + 1]) * (c[2 * d] - c[2 * a]);
}

size_t Next(size_t e)
{
    return 3 * (e / 3) + (e + 1) % 3;
}

// Structural checks every result must pass: clockwise triangles, symmetric half-edges joining the
// same two points in opposite directions, and the empty-circumcircle property.
void CheckTriangulation(const std::vector<double>& c, const std::vector<uint32_t>& t,
                        const std::vector<int32_t>& h)
{
    ASSERT_EQ(t.size() % 3, 0u);
    ASSERT_EQ(h.size(), t.size());
    const size_t nPoints = c.size() / 2;
    for (size_t i = 0; i < t.size(); i += 3)
    {
        ASSERT_LT(t[i], nPoints);
        ASSERT_LT(t[i + 1], nPoints);
        ASSERT_LT(t[i + 2], nPoints);
        EXPECT_LT(SignedArea2(c, t[i], t[i + 1], t[i + 2]), 0.0)
            << "triangle " << i / 3 << " is not clockwise";
    }
    for (size_t e = 0; e < h.size(); e++)
    {
        if (h[e] < 0)
            continue;
        const size_t o = static_cast<size_t>(h[e]);
        ASSERT_LT(o, h.size());
        EXPECT_EQ(h[o], static_cast<int32_t>(e));
        EXPECT_EQ(t[e], t[Next(o)]);
        EXPECT_EQ(t[Next(e)], t[o]);
    }
    for (size_t i = 0; i < t.size(); i += 3)
    {
        const double ax = c[2 * t[i]], ay = c[2 * t[i] + 1];
        const double bx = c[2 * t[i + 1]], by = c[2 * t[i + 1] + 1];
        const double dx = c[2 * t[i + 2]], dy = c[2 * t[i + 2] + 1];
        const double d = 2 * (ax * (by - dy) + bx * (dy - ay) + dx * (ay - by));
        const double ux = ((ax * ax + ay * ay) * (by - dy) + (bx * bx + by * by) * (dy - ay) +
                           (dx * dx + dy * dy) * (ay - by)) /
                          d;
        const double uy = ((ax * ax + ay * ay) * (dx - bx) + (bx * bx + by * by) * (ax - dx) +
                           (dx * dx + dy * dy) * (bx - ax)) /
                          d;
        const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
        for (size_t p = 0; p < nPoints; p++)
        {
            const double q2 = (c[2 * p] - ux) * (c[2 * p] - ux) + (c[2 * p + 1] - uy) * (c[2 * p + 1] - uy);
            EXPECT_GE(q2, r2 * (1 - 1e-9))
                << "point " << p << " inside the circumcircle of triangle " << i / 3;
        }
    }
}
} // namespace

TEST(TriangulationDelaunayTest, SquareWithCentreGivesFourTrianglesAndFourHullEdges)
{
    const std::vector<double> c = {0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5};
    std::vector<uint32_t> t;
    std::vector<int32_t> h;
    ASSERT_TRUE(DelaunayTriangulate(c, t, h));
    EXPECT_EQ(t.size(), 12u);
    CheckTriangulation(c, t, h);
    int nHull = 0;
    std::set<std::pair<uint32_t, uint32_t>> sHullEdges;
    for (size_t e = 0; e < h.size(); e++)
    {
        if (h[e] == -1)
        {
            nHull++;
            sHullEdges.insert({t[e], t[Next(e)]});
        }
    }
    EXPECT_EQ(nHull, 4);
    // Clockwise triangles walk the hull clockwise: 0 -> 3 -> 2 -> 1 -> 0.
    const std::set<std::pair<uint32_t, uint32_t>> sExpected = {{0, 3}, {3, 2}, {2, 1}, {1, 0}};
    EXPECT_EQ(sHullEdges, sExpected);
    // Every triangle uses the centre.
    for (size_t i = 0; i < t.size(); i += 3)
        EXPECT_TRUE(t[i] == 4 || t[i + 1] == 4 || t[i + 2] == 4);
}

TEST(TriangulationDelaunayTest, RandomPointsFormAValidDelaunayMesh)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-5.0, 5.0);
    std::vector<double> c;
    for (int i = 0; i < 200; i++)
    {
        c.push_back(d(rng));
        c.push_back(d(rng));
    }
    std::vector<uint32_t> t;
    std::vector<int32_t> h;
    ASSERT_TRUE(DelaunayTriangulate(c, t, h));
    CheckTriangulation(c, t, h);

    // Euler: a triangulation of n points with k on the hull has 2n - 2 - k triangles.
    std::set<uint32_t> sHull, sUsed(t.begin(), t.end());
    for (size_t e = 0; e < h.size(); e++)
        if (h[e] == -1)
            sHull.insert(t[e]);
    EXPECT_EQ(sUsed.size(), 200u);
    EXPECT_EQ(t.size() / 3, 2 * 200 - 2 - sHull.size());

    // The same input gives the same output.
    std::vector<uint32_t> t2;
    std::vector<int32_t> h2;
    ASSERT_TRUE(DelaunayTriangulate(c, t2, h2));
    EXPECT_EQ(t, t2);
    EXPECT_EQ(h, h2);
}

TEST(TriangulationDelaunayTest, DegenerateInputFailsWithEmptyResult)
{
    struct SCase
    {
        const char* pszName;
        std::vector<double> vCoords;
    };
    const SCase aCases[] = {
        {"empty", {}},
        {"two points", {0, 0, 1, 1}},
        {"collinear", {0, 0, 1, 1, 2, 2, 3, 3, -4, -4}},
        {"three equal", {1, 2, 1, 2, 1, 2}},
        {"two distinct", {0, 0, 1, 0, 0, 0, 1, 0}},
        {"odd count drops the last value", {0, 0, 1, 0, 0}},
        {"non-finite", {0, 0, 1, 0, NAN, 1}},
    };
    for (const SCase& c : aCases)
    {
        std::vector<uint32_t> t = {7, 7, 7};
        std::vector<int32_t> h = {7};
        EXPECT_FALSE(DelaunayTriangulate(c.vCoords, t, h)) << c.pszName;
        EXPECT_TRUE(t.empty()) << c.pszName;
        EXPECT_TRUE(h.empty()) << c.pszName;
    }
}

TEST(TriangulationDelaunayTest, CoincidentAndNonFinitePointsBelongToNoTriangle)
{
    // Point 3 repeats point 1; point 4 is not a number.
    const std::vector<double> c = {0, 0, 2, 0, 0, 2, 2, 0, INFINITY, 3, 2, 2};
    std::vector<uint32_t> t;
    std::vector<int32_t> h;
    ASSERT_TRUE(DelaunayTriangulate(c, t, h));
    EXPECT_EQ(t.size(), 6u);
    const std::set<uint32_t> sUsed(t.begin(), t.end());
    EXPECT_EQ(sUsed.count(4), 0u);
    EXPECT_EQ(sUsed.count(1) + sUsed.count(3), 1u);
    EXPECT_EQ(sUsed.size(), 4u);
}

// Of coincident points the earliest keeps the vertex, wherever the copies stand in the list: a
// point moved onto an earlier one is left out of the mesh.
TEST(TriangulationDelaunayTest, EarliestOfCoincidentPointsKeepsTheVertex)
{
    struct SCase
    {
        std::vector<double> vCoords;
        uint32_t uiKept;
        std::vector<uint32_t> vDropped;
    };
    const SCase aCases[] = {
        {{0, 0, 2, 0, 0, 2, 2, 2, 0, 0, 0, 0}, 0, {4, 5}},
        {{1, 1, 0, 0, 2, 0, 0, 2, 2, 2, 0, 0, 1, 1, 0, 0}, 1, {5, 6, 7}},
        {{2, 2, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 3, {4, 5, 6}},
    };
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        std::vector<uint32_t> t;
        std::vector<int32_t> h;
        ASSERT_TRUE(DelaunayTriangulate(aCases[i].vCoords, t, h)) << i;
        const std::set<uint32_t> sUsed(t.begin(), t.end());
        EXPECT_EQ(sUsed.count(aCases[i].uiKept), 1u) << i;
        for (uint32_t d : aCases[i].vDropped)
            EXPECT_EQ(sUsed.count(d), 0u) << i << " point " << d;
    }
}

TEST(TriangulationDelaunayTest, CocircularGridIsTriangulatedCompletely)
{
    // Every grid cell has four cocircular corners: any diagonal is Delaunay, but the cells must be
    // covered exactly once.
    std::vector<double> c;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 7; x++)
        {
            c.push_back(x * 0.25);
            c.push_back(y * 0.25);
        }
    std::vector<uint32_t> t;
    std::vector<int32_t> h;
    ASSERT_TRUE(DelaunayTriangulate(c, t, h));
    CheckTriangulation(c, t, h);
    EXPECT_EQ(t.size() / 3, 6u * 5u * 2u);
    double fArea = 0;
    for (size_t i = 0; i < t.size(); i += 3)
        fArea -= SignedArea2(c, t[i], t[i + 1], t[i + 2]) / 2;
    EXPECT_NEAR(fArea, 1.5 * 1.25, 1e-12);
}
