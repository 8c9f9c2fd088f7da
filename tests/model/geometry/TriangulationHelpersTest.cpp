/*
 * Checks two triangle helpers, ClosestPointOnTriangle and IsPointInTriangle, against results that
 * can be worked out by hand or by brute force. The closest point is tested region by region on a
 * simple triangle, then against dense sampling on a tilted one. The containment test covers the
 * border, both windings and triangles without area. The point is the last argument of
 * ClosestPointOnTriangle but the first of IsPointInTriangle.
 */
#include "model/geometry/TriangleHelpers.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <random>

TEST(TriangulationHelpersTest, ClosestPointCoversEveryRegion)
{
    // The triangle lies in the plane z = 0 with its slanted edge on x + y = 2, so (2, 2, 1) drops
    // to (1, 1, 0).
    const EyeVec3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct SCase
    {
        const char* pszRegion;
        EyeVec3 vPoint;
        EyeVec3 vExpected;
    };
    const SCase aCases[] = {
        {"corner a", {-1, -1, 0.5f}, a},
        {"corner b", {3, -1, -2}, b},
        {"corner c", {-1, 3, 0}, c},
        {"edge ab", {1, -1, 5}, {1, 0, 0}},
        {"edge ac", {-1, 1.5f, 0}, {0, 1.5f, 0}},
        {"edge bc", {2, 2, 1}, {1, 1, 0}},
        {"face", {0.5f, 0.25f, 3}, {0.5f, 0.25f, 0}},
        {"on the face", {0.7f, 0.7f, 0}, {0.7f, 0.7f, 0}},
    };
    for (const SCase& s : aCases)
        ExpectVecNear(ClosestPointOnTriangle(a, b, c, s.vPoint), s.vExpected, 1e-6f, s.pszRegion);

    // Beyond a corner the corner itself comes back, bit for bit.
    EXPECT_EQ(ClosestPointOnTriangle(a, b, c, EyeVec3(-1, -1, 0)), a);
    EXPECT_EQ(ClosestPointOnTriangle(a, b, c, EyeVec3(5, -0.5f, 0)), b);
    EXPECT_EQ(ClosestPointOnTriangle(a, b, c, EyeVec3(-0.5f, 5, 0)), c);
}

TEST(TriangulationHelpersTest, ClosestPointBeatsDenseSamplingOfATiltedTriangle)
{
    const EyeVec3 a(0.3f, -1.0f, 2.0f), b(2.5f, 0.5f, -1.0f), c(-1.0f, 1.5f, 0.5f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-4.0f, 4.0f);
    for (int n = 0; n < 200; n++)
    {
        const EyeVec3 p(d(rng), d(rng), d(rng));
        const EyeVec3 q = ClosestPointOnTriangle(a, b, c, p);
        const float fDistance = (p - q).Length();
        // q lies on the triangle: its barycentric weights are all in 0..1.
        const EyeVec3 n0 = (b - a).Cross(c - a);
        const float fArea = n0.Length();
        // Lengths carry no sign, so these weights cannot go negative; a q off the triangle shows
        // up as a sum above 1 instead.
        const float wA = (b - q).Cross(c - q).Length() / fArea;
        const float wB = (c - q).Cross(a - q).Length() / fArea;
        const float wC = (a - q).Cross(b - q).Length() / fArea;
        EXPECT_NEAR(wA + wB + wC, 1.0f, 1e-4f);
        // No sample of the triangle is closer.
        float fBest = 1e30f;
        // Keeping i + j at 60 or less keeps each sample on the triangle, borders and corners
        // included.
        for (int i = 0; i <= 60; i++)
            for (int j = 0; i + j <= 60; j++)
            {
                const EyeVec3 s = a + (b - a) * (i / 60.0f) + (c - a) * (j / 60.0f);
                fBest = std::min(fBest, (p - s).Length());
            }
        EXPECT_LE(fDistance, fBest + 1e-4f);
        // The edges are about 4.0, 3.2 and 3.9 long, so a sample lies within about 0.04 of any
        // point of the triangle; a larger gap means q is off the surface.
        EXPECT_GE(fDistance, fBest - 0.06f);
    }
}

TEST(TriangulationHelpersTest, PointInTriangleCountsTheBorder)
{
    const EyeVec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct SCase
    {
        const char* pszName;
        EyeVec3 vPoint;
        bool bInside;
    };
    // Height above the plane does not count: (1, 1, 3) is inside because (1, 1, 0) is.
    const SCase aCases[] = {
        {"inside", {1, 1, 0}, true},
        {"on edge ab", {2, 0, 0}, true},
        {"on edge bc", {2, 2, 0}, true},
        {"on corner", {4, 0, 0}, true},
        {"outside beyond bc", {2.5f, 2.5f, 0}, false},
        {"outside below", {1, -0.01f, 0}, false},
        {"outside left", {-0.01f, 1, 0}, false},
        {"above the face", {1, 1, 3}, true},
    };
    for (const SCase& s : aCases)
    {
        EXPECT_EQ(IsPointInTriangle(s.vPoint, a, b, c), s.bInside) << s.pszName;
        // The winding does not matter.
        EXPECT_EQ(IsPointInTriangle(s.vPoint, a, c, b), s.bInside) << s.pszName << " (reversed)";
    }
}

TEST(TriangulationHelpersTest, TriangleWithEqualCornersContainsNothing)
{
    const EyeVec3 a(0, 0, 0), b(4, 0, 0);
    for (const EyeVec3& p : {a, b, EyeVec3(2, 0, 0), EyeVec3(1, 1, 0)})
    {
        // The repeated corner takes each pair of positions in turn, and even points on the
        // remaining segment must be rejected.
        EXPECT_FALSE(IsPointInTriangle(p, a, a, b));
        EXPECT_FALSE(IsPointInTriangle(p, a, b, b));
        EXPECT_FALSE(IsPointInTriangle(p, b, a, b));
    }
}
