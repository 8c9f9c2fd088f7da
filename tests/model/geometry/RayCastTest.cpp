/*
 * Checks two ways of hitting a triangle skin: CRayCast, which builds a scene and answers ray and
 * closest-point queries from it, and the brute-force ray tests of CSkin itself. MakeSkin gives
 * vertices attributes that are linear in their position, so the interpolated value at a hit can be
 * worked out by hand. A CRayCast goes through Build, queries and Release; Build does nothing while
 * a scene exists, so a changed skin needs Release and Build, or Rebind. The threaded tests run
 * Build and Release on shared objects from parallel loops.
 */
#include "model/geometry/RayCast.h"
#include "support/VectorChecks.h"

#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A skin made of the given positions and triangle indices. Every vertex gets distinct attributes
// derived from its position so that interpolation can be checked.
std::unique_ptr<CSkin> MakeSkin(const std::vector<EyeVec3>& vPositions, const std::vector<uint32_t>& vIndices)
{
    auto pSkin = std::make_unique<CSkin>();
    // Has to come before the loop, which writes by index into both the vertex array and the array
    // of extras.
    pSkin->ResizeVertices(static_cast<uint32_t>(vPositions.size()));
    for (size_t i = 0; i < vPositions.size(); i++)
    {
        const EyeVec3& p = vPositions[i];
        SSkinVertex sVertex;
        sVertex.m_vPosition = p;
        // The vectors are left unnormalised on purpose of the checks: being linear in x or y, they
        // blend to exactly the value at the hit. At x = 1.5 the normal is (0.15, 0, 1).
        sVertex.m_vNormal = EyeVec3(0, 0, 1) + EyeVec3(p.x, 0, 0) * 0.1f;
        sVertex.m_vBinormal = EyeVec3(0, 1, p.y);
        sVertex.m_vTangent = EyeVec3(1, p.x, 0);
        sVertex.m_vTexCoords = EyeVec2(p.x * 0.5f, p.y * 0.25f);
        pSkin->m_pVertices[i] = sVertex;
        SSkinVertexExtra sExtra;
        sExtra.m_vSpineRange = EyeVec2(p.x + p.y, 10.0f * p.y);
        pSkin->m_pVertexExtras[i] = sExtra;
    }
    pSkin->ResizeTriangleIndices(static_cast<uint32_t>(vIndices.size()));
    // Indices are copied unchecked, which lets a test build a skin whose list points past its
    // vertices.
    for (size_t i = 0; i < vIndices.size(); i++)
        pSkin->m_pIndices[i] = vIndices[i];
    return pSkin;
}

// The square (0,0)-(2,2) in the plane z = 0, facing +z: triangle 0 below the diagonal y = x,
// triangle 1 above it.
std::unique_ptr<CSkin> MakeSquare(float fZ = 0.0f)
{
    // Both triangles run counterclockwise seen from +z. Their first indices sit at positions 0 and
    // 3 of the index list, and these are the numbers the queries report.
    return MakeSkin({{0, 0, fZ}, {2, 0, fZ}, {2, 2, fZ}, {0, 2, fZ}}, {0, 1, 2, 0, 2, 3});
}

// Of unit length, so the distance along the ray equals the height above the skin.
const EyeVec3 k_vDown(0, 0, -1);

// Releases the scene when the test ends, as owners do.
struct SScopedRayCast
{
    CRayCast cRayCast;
    // Runs on an early return from a failed ASSERT as well. The tests declare the skin before this
    // object, so the scene is released while the skin still exists.
    ~SScopedRayCast() { cRayCast.Release(); }
};
} // namespace

TEST(RayCastTest, NewObjectIsEmptyAndAnswersNothing)
{
    CRayCast c;
    EXPECT_EQ(c.m_pScene, nullptr);
    EXPECT_EQ(c.m_pGeometry, nullptr);
    EXPECT_EQ(c.m_pSkin, nullptr);
    EXPECT_FALSE(c.IsBuilt());
    EXPECT_FALSE(c.HasGeometry());
    SRayHit sHit;
    EXPECT_FALSE(c.Intersect({1, 0.5f, 5}, k_vDown, sHit, FLT_MAX));
    EyeVec3 vClosest;
    // A marker value: a failed query must leave the output index as it was.
    uint32_t uiFirst = 7;
    EXPECT_FALSE(c.FindClosestPoint({1, 1, 1}, vClosest, uiFirst, FLT_MAX));
    EXPECT_EQ(uiFirst, 7u);
    // Releasing what was never built is harmless.
    c.Release();
    // The device can be had although this object never built a scene.
    EXPECT_NE(GetRayCastDevice(), nullptr);
}

TEST(RayCastTest, RaysHitAndMiss)
{
    auto pSkin = MakeSquare();
    SScopedRayCast s;
    CRayCast& c = s.cRayCast;
    c.Build(pSkin.get());
    ASSERT_TRUE(c.IsBuilt());
    ASSERT_TRUE(c.HasGeometry());
    EXPECT_EQ(c.m_pSkin, pSkin.get());

    struct SCase
    {
        const char* pszName;
        EyeVec3 vOrigin;
        EyeVec3 vDirection;
        float fMaxDistance;
        bool bHit;
        EyeVec3 vPosition;
        // Position of the triangle's first entry in the index list, so 3 stands for the second
        // triangle, not for the fourth.
        uint32_t uiFirstIndex;
    };
    // The maximum distance counts in lengths of the direction vector. From height 5 with a
    // direction of length 2 the plane lies at 2.5, so a limit of 3 hits and a limit of 2 misses.
    // The hit from behind shows that these queries accept both sides, unlike the brute-force tests
    // of CSkin.
    const SCase aCases[] = {
        {"below the diagonal", {1.5f, 0.5f, 5}, k_vDown, FLT_MAX, true, {1.5f, 0.5f, 0}, 0},
        {"above the diagonal", {0.5f, 1.5f, 5}, k_vDown, FLT_MAX, true, {0.5f, 1.5f, 0}, 3},
        {"from behind", {0.5f, 1.5f, -3}, {0, 0, 1}, FLT_MAX, true, {0.5f, 1.5f, 0}, 3},
        {"slanted", {-1, 0.5f, 2}, {1, 0, -1}, FLT_MAX, true, {1, 0.5f, 0}, 0},
        {"direction of length 2", {1.5f, 0.5f, 5}, {0, 0, -2}, 3.0f, true, {1.5f, 0.5f, 0}, 0},
        {"beside the square", {3, 1, 5}, k_vDown, FLT_MAX, false, {}, 0},
        {"pointing away", {1.5f, 0.5f, 5}, {0, 0, 1}, FLT_MAX, false, {}, 0},
        {"beyond the maximum distance", {1.5f, 0.5f, 12}, k_vDown, 10.0f, false, {}, 0},
        {"direction of length 2, too short", {1.5f, 0.5f, 5}, {0, 0, -2}, 2.0f, false, {}, 0},
        {"in the plane", {-1, 1, 0}, {1, 0, 0}, FLT_MAX, false, {}, 0},
    };
    for (const SCase& t : aCases)
    {
        SRayHit sHit;
        // A miss has to leave the record alone, which the check on 99 below relies on.
        sHit.m_uiFirstIndex = 99;
        EXPECT_EQ(c.Intersect(t.vOrigin, t.vDirection, sHit, t.fMaxDistance), t.bHit) << t.pszName;
        if (!t.bHit)
        {
            EXPECT_EQ(sHit.m_uiFirstIndex, 99u) << t.pszName;
            continue;
        }
        ExpectVecNear(sHit.m_vPosition, t.vPosition);
        EXPECT_EQ(sHit.m_uiFirstIndex, t.uiFirstIndex) << t.pszName;
        // Unnormalised geometric normal: perpendicular to the plane, twice the triangle's area long.
        EXPECT_NEAR(sHit.m_vGeometricNormal.x, 0.0f, 1e-6f);
        EXPECT_NEAR(sHit.m_vGeometricNormal.y, 0.0f, 1e-6f);
        // Only the length is checked, not the sign. Edges (2, 0, 0) and (2, 2, 0) have a cross
        // product of length 4, for a triangle of area 2.
        EXPECT_NEAR(std::fabs(sHit.m_vGeometricNormal.z), 4.0f, 1e-5f);
        // u and v weigh the triangle's second and third vertex.
        const uint32_t* p = pSkin->m_pIndices + sHit.m_uiFirstIndex;
        // The first vertex gets the remainder 1 - u - v. For (1.5, 0.5) in triangle 0 the weights
        // are 0.25, 0.5 and 0.25: 0.5 * (2, 0) + 0.25 * (2, 2) = (1.5, 0.5).
        const EyeVec3 vRebuilt = pSkin->m_pVertices[p[0]].m_vPosition * (1 - sHit.m_fU - sHit.m_fV) +
                                 pSkin->m_pVertices[p[1]].m_vPosition * sHit.m_fU +
                                 pSkin->m_pVertices[p[2]].m_vPosition * sHit.m_fV;
        ExpectVecNear(vRebuilt, t.vPosition);
    }
}

TEST(RayCastTest, InterpolatedHitFillsFrameTexCoordsAndSpineRange)
{
    auto pSkin = MakeSquare();
    SScopedRayCast s;
    s.cRayCast.Build(pSkin.get());

    SSkinVertex sVertex;
    // Colour, ambient occlusion and the second texture coordinates are preset to odd values
    // because IntersectInterpolated must not write them.
    sVertex.m_uiColor = 0x12345678u;
    sVertex.m_fAmbientOcclusion = 0.25f;
    SSkinVertexExtra sExtra;
    sExtra.m_vTexCoords2 = EyeVec2(-3, -4);
    SRayHit sHit;
    ASSERT_TRUE(s.cRayCast.IntersectInterpolated({1.5f, 0.5f, 5}, k_vDown, sHit, sVertex, &sExtra, FLT_MAX));
    const EyeVec3 p(1.5f, 0.5f, 0);
    ExpectVecNear(sVertex.m_vPosition, p);
    // Every attribute is linear in the position, so the interpolation gives its value there.
    ExpectVecNear(sVertex.m_vNormal, EyeVec3(0.15f, 0, 1));
    ExpectVecNear(sVertex.m_vBinormal, EyeVec3(0, 1, 0.5f));
    ExpectVecNear(sVertex.m_vTangent, EyeVec3(1, 1.5f, 0));
    // From MakeSkin: 1.5 * 0.5 = 0.75 and 0.5 * 0.25 = 0.125, and for the spine range 1.5 + 0.5 =
    // 2 and 10 * 0.5 = 5.
    EXPECT_NEAR(sVertex.m_vTexCoords.x, 0.75f, 1e-5f);
    EXPECT_NEAR(sVertex.m_vTexCoords.y, 0.125f, 1e-5f);
    EXPECT_NEAR(sExtra.m_vSpineRange.x, 2.0f, 1e-5f);
    EXPECT_NEAR(sExtra.m_vSpineRange.y, 5.0f, 1e-5f);
    // Everything else is left as passed.
    EXPECT_EQ(sVertex.m_uiColor, 0x12345678u);
    EXPECT_EQ(sVertex.m_fAmbientOcclusion, 0.25f);
    EXPECT_EQ(sExtra.m_vTexCoords2, EyeVec2(-3, -4));

    // Without a side record only the vertex is filled; a miss changes nothing.
    SSkinVertex sMissed;
    sMissed.m_vPosition = EyeVec3(9, 9, 9);
    EXPECT_TRUE(s.cRayCast.IntersectInterpolated({0.5f, 1.5f, 5}, k_vDown, sHit, sVertex, nullptr, FLT_MAX));
    // (5, 5) lies beside the square, so neither the vertex nor the position set above may change.
    EXPECT_FALSE(s.cRayCast.IntersectInterpolated({5, 5, 5}, k_vDown, sHit, sMissed, &sExtra, FLT_MAX));
    EXPECT_EQ(sMissed.m_vPosition, EyeVec3(9, 9, 9));
}

TEST(RayCastTest, ClosestPointWithinAndBeyondTheRadius)
{
    auto pSkin = MakeSquare();
    SScopedRayCast s;
    s.cRayCast.Build(pSkin.get());

    struct SCase
    {
        const char* pszName;
        EyeVec3 vPoint;
        float fRadius;
        bool bFound;
        EyeVec3 vClosest;
        uint32_t uiFirstIndex;
    };
    // The edge and corner cases use features that belong to one triangle only, so the expected
    // index is unambiguous: the edge x = 2 is part of triangle 0, the corner (0, 2) of triangle 1.
    // The edge point is sqrt(2) = 1.41 away, within its radius of 2.
    const SCase aCases[] = {
        {"over triangle 0", {1.5f, 0.5f, 3}, 10.0f, true, {1.5f, 0.5f, 0}, 0},
        {"under triangle 1", {0.5f, 1.5f, -1}, 1.5f, true, {0.5f, 1.5f, 0}, 3},
        {"beside an edge", {3, 0.5f, 1}, 2.0f, true, {2, 0.5f, 0}, 0},
        {"beyond a corner", {-1, 3, 0}, FLT_MAX, true, {0, 2, 0}, 3},
        {"radius too small", {1.5f, 0.5f, 3}, 2.9f, false, {}, 0},
        {"far away", {100, 100, 100}, 50.0f, false, {}, 0},
    };
    for (const SCase& t : aCases)
    {
        EyeVec3 vClosest(-7, -7, -7);
        // When nothing lies within the radius the query returns false and must leave this index
        // untouched.
        uint32_t uiFirst = 99;
        EXPECT_EQ(s.cRayCast.FindClosestPoint(t.vPoint, vClosest, uiFirst, t.fRadius), t.bFound) << t.pszName;
        if (t.bFound)
        {
            ExpectVecNear(vClosest, t.vClosest);
            EXPECT_EQ(uiFirst, t.uiFirstIndex) << t.pszName;
        }
        else
        {
            EXPECT_EQ(uiFirst, 99u) << t.pszName;
        }
    }
}

TEST(RayCastTest, ReleaseThenRebuildSeesTheRecomputedSkin)
{
    auto pSkin = MakeSquare();
    SScopedRayCast s;
    CRayCast& c = s.cRayCast;
    c.Build(pSkin.get());
    SRayHit sHit;
    ASSERT_TRUE(c.Intersect({1, 0.5f, 5}, k_vDown, sHit, FLT_MAX));
    EXPECT_NEAR(sHit.m_vPosition.z, 0.0f, 1e-6f);

    // Needed before the new skin can be seen, because Build returns without effect on an object
    // that is still built.
    c.Release();
    EXPECT_FALSE(c.IsBuilt());
    EXPECT_FALSE(c.HasGeometry());
    EXPECT_EQ(c.m_pScene, nullptr);
    EXPECT_EQ(c.m_pGeometry, nullptr);
    EXPECT_FALSE(c.Intersect({1, 0.5f, 5}, k_vDown, sHit, FLT_MAX));
    // A second Release in a row must be harmless.
    c.Release();

    // The owner recomputes its skin: lifted to z = 1 and grown by a third triangle.
    pSkin = MakeSkin({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {4, 0, 1}}, {0, 1, 2, 0, 2, 3, 1, 4, 2});
    c.Build(pSkin.get());
    ASSERT_TRUE(c.HasGeometry());
    ASSERT_TRUE(c.Intersect({1, 0.5f, 5}, k_vDown, sHit, FLT_MAX));
    EXPECT_NEAR(sHit.m_vPosition.z, 1.0f, 1e-6f);
    ASSERT_TRUE(c.Intersect({2.5f, 0.5f, 5}, k_vDown, sHit, FLT_MAX));
    // The third triangle covers the area right of x = 2 that the square did not have, and its
    // indices start at position 6.
    EXPECT_EQ(sHit.m_uiFirstIndex, 6u);

    // Building again while built changes nothing.
    auto pOther = MakeSquare(-4);
    // Remembered to show that the second Build keeps the existing scene, even though it is given a
    // different skin.
    RTCSceneTy* pScene = c.m_pScene;
    c.Build(pOther.get());
    EXPECT_EQ(c.m_pScene, pScene);
    EXPECT_EQ(c.m_pSkin, pSkin.get());
}

TEST(RayCastTest, RebindPointsTheSceneAtAnotherSkin)
{
    auto pFirst = MakeSquare(0);
    auto pSecond = MakeSquare(3);
    SScopedRayCast s;
    CRayCast& c = s.cRayCast;

    // Without a scene there is nothing to rebind.
    c.Rebind(pSecond.get());
    // Rebind swaps the skin of an existing scene and does not create one, so the object stays
    // unbuilt until Build is called.
    EXPECT_FALSE(c.HasGeometry());
    EXPECT_FALSE(c.IsBuilt());

    c.Build(pFirst.get());
    // No Release in between: the scene stays and only its geometry changes, so the queries below
    // find z = 3 and no longer z = 0.
    c.Rebind(pSecond.get());
    EXPECT_TRUE(c.HasGeometry());
    EXPECT_EQ(c.m_pSkin, pSecond.get());
    SRayHit sHit;
    ASSERT_TRUE(c.Intersect({1, 0.5f, 5}, k_vDown, sHit, FLT_MAX));
    EXPECT_NEAR(sHit.m_vPosition.z, 3.0f, 1e-6f);
    EyeVec3 vClosest;
    uint32_t uiFirst = 0;
    ASSERT_TRUE(c.FindClosestPoint({1, 0.5f, 10}, vClosest, uiFirst, FLT_MAX));
    EXPECT_NEAR(vClosest.z, 3.0f, 1e-6f);

    // A skin without triangles leaves the scene without geometry.
    CSkin cEmpty;
    c.Rebind(&cEmpty);
    EXPECT_FALSE(c.HasGeometry());
    // Built and having geometry are separate states. An empty skin keeps the scene, and queries on
    // it simply find nothing.
    EXPECT_TRUE(c.IsBuilt());
    EXPECT_FALSE(c.Intersect({1, 0.5f, 5}, k_vDown, sHit, FLT_MAX));
    c.Rebind(nullptr);
    EXPECT_FALSE(c.HasGeometry());
}

// An empty skin, a skin with a bad index and a null pointer must all leave a scene that exists but
// has no geometry, so that queries return false.
TEST(RayCastTest, SkinWithoutUsableTrianglesBuildsWithoutGeometry)
{
    // Has to exist before the first Build, since the error message is read back from it at the
    // end.
    CCapturedOutput cOutput(false);
    auto pEmpty = MakeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    // Index 7 is past the three vertices. One such entry is enough to keep the skin out of the
    // scene.
    auto pDamaged = MakeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7});
    // The cast gives all three list elements the same type, without which the list could not be
    // deduced.
    for (CSkin* pSkin : {pEmpty.get(), pDamaged.get(), static_cast<CSkin*>(nullptr)})
    {
        SScopedRayCast s;
        s.cRayCast.Build(pSkin);
        EXPECT_TRUE(s.cRayCast.IsBuilt());
        EXPECT_FALSE(s.cRayCast.HasGeometry());
        SRayHit sHit;
        EXPECT_FALSE(s.cRayCast.Intersect({0.2f, 0.2f, 1}, k_vDown, sHit, FLT_MAX));
        EyeVec3 vClosest;
        uint32_t uiFirst = 0;
        EXPECT_FALSE(s.cRayCast.FindClosestPoint({0.2f, 0.2f, 1}, vClosest, uiFirst, FLT_MAX));
    }
    // Only the damaged index list is reported.
    const std::string strText = cOutput.Text();
    EXPECT_NE(strText.find("<error>"), std::string::npos);
    EXPECT_NE(strText.find("refers to vertex 7 of 3"), std::string::npos);
}

TEST(RayCastTest, ScenesBuiltLazilyAndQueriedFromManyThreads)
{
    // Eight skins at different heights; every thread builds whichever scene it needs first.
    const int nSkins = 8;
    std::vector<std::unique_ptr<CSkin>> vSkins;
    std::vector<std::unique_ptr<CRayCast>> vCasts;
    for (int i = 0; i < nSkins; i++)
    {
        vSkins.push_back(MakeSquare(static_cast<float>(i)));
        vCasts.push_back(std::make_unique<CRayCast>());
    }

    const int nQueries = 4000;
    // One slot per query, each written by a single iteration. Separate ints avoid the shared words
    // a vector of bool would have, and failures are counted after the loop so that no assertion
    // runs inside it.
    std::vector<int> vWrong(nQueries, 0);
    int nThreads = 0;
#pragma omp parallel for schedule(dynamic, 16)
    for (int q = 0; q < nQueries; q++)
    {
        // Exactly one iteration has q == 0, so only one thread writes the count.
        if (q == 0)
            nThreads = omp_get_num_threads();
        const int i = q % nSkins;
        CRayCast& c = *vCasts[i];
        // Queries i and i + 8 share an object, so several threads can ask for the same scene at
        // once. One of them builds it, and the others must find it ready when Build returns.
        c.Build(vSkins[i].get());
        // Keeps x and y between 0.05 and about 1.93, clear of the outer edges. The two different
        // moduli vary the pairs, so both sides of the diagonal are hit.
        const float x = 0.05f + 1.9f * static_cast<float>(q % 97) / 97.0f;
        const float y = 0.05f + 1.9f * static_cast<float>(q % 89) / 89.0f;
        SRayHit sHit;
        // Points with y <= x belong to triangle 0 and those above the diagonal to triangle 1,
        // whose indices start at 3. Bits 1, 2 and 4 in vWrong tell which of the three queries went
        // wrong.
        if (!c.Intersect({x, y, 100}, k_vDown, sHit, FLT_MAX) || std::fabs(sHit.m_vPosition.z - i) > 1e-4f ||
            sHit.m_uiFirstIndex != (y <= x ? 0u : 3u))
            vWrong[q] |= 1;
        EyeVec3 vClosest;
        uint32_t uiFirst = 0;
        if (!c.FindClosestPoint({x, y, -50}, vClosest, uiFirst, FLT_MAX) || std::fabs(vClosest.z - i) > 1e-4f)
            vWrong[q] |= 2;
        SSkinVertex sVertex;
        // MakeSkin sets the texture coordinate to half of x, so it must come back as x * 0.5 at
        // the hit.
        if (!c.IntersectInterpolated({x, y, 100}, k_vDown, sHit, sVertex, nullptr, FLT_MAX) ||
            std::fabs(sVertex.m_vTexCoords.x - x * 0.5f) > 1e-4f)
            vWrong[q] |= 4;
    }
    int nWrong = 0;
    for (int n : vWrong)
        nWrong += n != 0;
    EXPECT_EQ(nWrong, 0);
    // Only shows that the loop ran; a machine with a single thread passes as well.
    EXPECT_GE(nThreads, 1);
    for (auto& p : vCasts)
    {
        EXPECT_TRUE(p->IsBuilt());
        // These objects are not wrapped in SScopedRayCast, so they are released by hand.
        p->Release();
    }
}

TEST(RayCastTest, ReleaseAndRebuildFromManyThreads)
{
    // Owners release their scenes after a recompute, possibly from parallel loops, and the next
    // compute builds them again from worker threads. Each object is released by several threads at
    // once here: only one of them frees the handles.
    const int nCasts = 16;
    std::vector<std::unique_ptr<CSkin>> vSkins;
    std::vector<std::unique_ptr<CRayCast>> vCasts;
    for (int i = 0; i < nCasts; i++)
    {
        vSkins.push_back(MakeSquare(static_cast<float>(i)));
        vCasts.push_back(std::make_unique<CRayCast>());
    }
    // Each round builds, queries, releases and then replaces the skins. The last step of a round
    // leaves no scene built, so nothing remains to be released after the loop.
    for (int nRound = 0; nRound < 3; nRound++)
    {
#pragma omp parallel for
        // 128 iterations over 16 objects give each object eight Build calls, which may overlap.
        // The same holds for Release below.
        for (int q = 0; q < nCasts * 8; q++)
            vCasts[q % nCasts]->Build(vSkins[q % nCasts].get());
        for (int i = 0; i < nCasts; i++)
        {
            SRayHit sHit;
            ASSERT_TRUE(vCasts[i]->Intersect({1, 0.5f, 100}, k_vDown, sHit, FLT_MAX));
            // Skin i starts at height i and is raised by one after each round. A scene that
            // survived its Release would still report the old height.
            EXPECT_NEAR(sHit.m_vPosition.z, static_cast<float>(i + nRound), 1e-4f);
        }
#pragma omp parallel for
        // The loop ends with a barrier, so all Release calls are done before the states are
        // checked and the old skins destroyed.
        for (int q = 0; q < nCasts * 8; q++)
            vCasts[q % nCasts]->Release();
        for (int i = 0; i < nCasts; i++)
        {
            EXPECT_FALSE(vCasts[i]->IsBuilt());
            EXPECT_EQ(vCasts[i]->m_pScene, nullptr);
            EXPECT_EQ(vCasts[i]->m_pGeometry, nullptr);
        }
        // The recomputed skins (new arrays) lie one higher.
        for (int i = 0; i < nCasts; i++)
            vSkins[i] = MakeSquare(static_cast<float>(i + nRound + 1));
    }
}

// Brute-force tests of CSkin ---------------------------------------------------------------------

TEST(RayCastTest, SkinRayTestsAcceptOneFacingEach)
{
    auto pSkin = MakeSquare();
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    float fDistance = 0;
    // The square faces +z. IntersectRay takes rays that travel along the normal (from behind)...
    EXPECT_TRUE(pSkin->IntersectRay({1.5f, 0.5f, -5}, {0, 0, 1}, sVertex, sExtra, false));
    // The same triangle hit from its front is refused, so IntersectRay and IntersectRayFrom accept
    // opposite sides.
    EXPECT_FALSE(pSkin->IntersectRay({1.5f, 0.5f, 5}, k_vDown, sVertex, sExtra, false));
    // ... IntersectRayFrom those that meet its front.
    EXPECT_TRUE(
        pSkin->IntersectRayFrom({1.5f, 0.5f, 5}, k_vDown, sVertex, sExtra, fDistance, 0, 0, false, false, 2));
    EXPECT_NEAR(fDistance, 5.0f, 1e-5f);
    // The last argument limits the facing test on vertex normals. The value 2 keeps that test out
    // of the way, so the refusal here comes from the side of the triangle.
    EXPECT_FALSE(pSkin->IntersectRayFrom({1.5f, 0.5f, -5}, {0, 0, 1}, sVertex, sExtra, fDistance, 0, 0, false,
                                         false, 2));
    // Seen edge-on, never.
    EXPECT_FALSE(pSkin->IntersectRay({-1, 0.5f, 0}, {1, 0, 0}, sVertex, sExtra, false));
    EXPECT_FALSE(
        pSkin->IntersectRayFrom({-1, 0.5f, 0}, {1, 0, 0}, sVertex, sExtra, fDistance, 0, 0, false, false, 2));
    // Hits behind the origin do not count.
    EXPECT_FALSE(pSkin->IntersectRay({1.5f, 0.5f, 5}, {0, 0, 1}, sVertex, sExtra, false));
}

TEST(RayCastTest, SkinRayTestsCountCornersAndEdges)
{
    // One triangle, so the weights are unambiguous.
    auto pSkin = MakeSkin({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    // Three corners and three edge midpoints, where at least one weight is exactly 0. At (1, 1)
    // the weights are 0, 0.5 and 0.5, so a test that demanded positive weights would miss.
    const EyeVec3 aPoints[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const EyeVec3& p : aPoints)
    {
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        float fDistance = 0;
        EXPECT_TRUE(pSkin->IntersectRayFrom(p + EyeVec3(0, 0, 3), k_vDown, sVertex, sExtra, fDistance, 0, 0,
                                            false, false, 2))
            << p.x << ", " << p.y;
        ExpectVecNear(sVertex.m_vPosition, p, 1e-5f);
        EXPECT_TRUE(pSkin->IntersectRay(p - EyeVec3(0, 0, 3), {0, 0, 1}, sVertex, sExtra, false))
            << p.x << ", " << p.y;
        ExpectVecNear(sVertex.m_vPosition, p, 1e-5f);
    }
    // Starting past the only triangle tests nothing.
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    // The value -1 cannot be a hit distance, so it shows that a failed call leaves the output
    // alone.
    float fDistance = -1;
    EXPECT_FALSE(
        pSkin->IntersectRayFrom({0.5f, 0.5f, 3}, k_vDown, sVertex, sExtra, fDistance, 0, 3, false, false, 2));
    EXPECT_EQ(fDistance, -1);
}

TEST(RayCastTest, SkinRayFromStopsEarlyAndFiltersByFacing)
{
    // Triangle 0 lies 3 below the origin, triangle 1 only 1 below it.
    auto pSkin =
        MakeSkin({{0, 0, 7}, {2, 0, 7}, {0, 2, 7}, {0, 0, 9}, {2, 0, 9}, {0, 2, 9}}, {0, 1, 2, 3, 4, 5});
    // Lies above both triangles, which are at z = 7 and z = 9, so the distances are 3 and 1. The
    // farther triangle comes first in the list.
    const EyeVec3 vOrigin(0.5f, 0.25f, 10);
    struct SCase
    {
        const char* pszName;
        bool bStopEarly;
        float fLimit;
        float fExpected;
    };
    // Without early stop all triangles are compared and 1 wins. With limit 5 the first triangle at
    // 3 is close enough and ends the search. With limit 2 it is not, so the search goes on to the
    // second at 1.
    const SCase aCases[] = {
        {"nearest", false, 5, 1},
        {"stop at the first hit closer than 5", true, 5, 3},
        {"first hit not closer than the limit", true, 2, 1},
    };
    for (const SCase& t : aCases)
    {
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        float fDistance = 0;
        ASSERT_TRUE(pSkin->IntersectRayFrom(vOrigin, k_vDown, sVertex, sExtra, fDistance, t.fLimit, 0, false,
                                            t.bStopEarly, 2))
            << t.pszName;
        EXPECT_NEAR(fDistance, t.fExpected, 1e-5f) << t.pszName;
    }

    // Facing: vertex normals of triangle 1 point down, away from the ray's source.
    for (int i = 3; i < 6; i++)
        pSkin->m_pVertices[i].m_vNormal = EyeVec3(0, 0, -1);
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    float fDistance = 0;
    // Limit 0 refuses normals that point along the ray. Those of triangle 1 equal the ray
    // direction, a dot product of 1, while those of triangle 0 still point up against it.
    ASSERT_TRUE(
        pSkin->IntersectRayFrom(vOrigin, k_vDown, sVertex, sExtra, fDistance, 0, 0, false, false, 0.0f));
    EXPECT_NEAR(fDistance, 3.0f, 1e-5f); // triangle 1 refused, its averaged normal faces along the ray
    ASSERT_TRUE(
        pSkin->IntersectRayFrom(vOrigin, k_vDown, sVertex, sExtra, fDistance, 0, 0, false, false, 1.0f));
    EXPECT_NEAR(fDistance, 1.0f, 1e-5f); // a limit of 1 disables the test
    for (int i = 0; i < 3; i++)
        pSkin->m_pVertices[i].m_vNormal = EyeVec3(0, 0, -1);
    // Now the normals of both triangles point along the ray, so nothing is left to hit, although
    // the triangles themselves have not moved.
    EXPECT_FALSE(
        pSkin->IntersectRayFrom(vOrigin, k_vDown, sVertex, sExtra, fDistance, 0, 0, false, false, 0.0f));
}

TEST(RayCastTest, SkinRayTestsBlendTheHitVertex)
{
    auto pSkin = MakeSkin({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {0, 1, 2});
    // The vertices stay in local coordinates. With the anchor flag set, the ray and the returned
    // position include this offset.
    pSkin->m_vAnchor = EyeVec3(10, 20, 30);
    const uint32_t auiColors[3] = {0xff000000u, 0x00ff0010u, 0x0000f020u};
    for (int i = 0; i < 3; i++)
    {
        SSkinVertex& v = pSkin->m_pVertices[i];
        v.m_fAmbientOcclusion = 0.2f * (i + 1);
        v.m_uiColor = auiColors[i];
        // Corner i holds 100 * i + w in word w, so each result shows which corner it came from or
        // that it was blended.
        for (int w = 0; w < 12; w++)
            v.m_sBranchWind.m_afWords[w] = 100.0f * i + w;
        pSkin->m_pVertexExtras[i].m_vTexCoords2 = EyeVec2(static_cast<float>(i), 1.0f);
    }
    // Hit at (1, 2): weights 0.25 for the corner (0,0), 0.25 for (4,0), 0.5 for (0,4).
    const float afWeights[3] = {0.25f, 0.25f, 0.5f};
    const EyeVec3 vHitLocal(1, 2, 0);

    for (bool bFrom : {false, true})
    {
        SSkinVertex sVertex;
        // Markers for fields that at least one of the two functions leaves alone; the pick index
        // is expected to survive both.
        sVertex.m_fAmbientOcclusion = -1.0f;
        sVertex.m_uiPickIndex = 77;
        SSkinVertexExtra sExtra;
        sExtra.m_vTexCoords2 = EyeVec2(-5, -5);
        float fDistance = 0;
        bool bHit;
        if (bFrom)
            bHit = pSkin->IntersectRayFrom(vHitLocal + pSkin->m_vAnchor + EyeVec3(0, 0, 2), k_vDown, sVertex,
                                           sExtra, fDistance, 0, 0, true, false, 2);
        else
            bHit = pSkin->IntersectRay(vHitLocal + pSkin->m_vAnchor - EyeVec3(0, 0, 2), {0, 0, 1}, sVertex,
                                       sExtra, true);
        ASSERT_TRUE(bHit);

        ExpectVecNear(sVertex.m_vPosition, vHitLocal + pSkin->m_vAnchor, 1e-4f);
        // Attributes follow the local position, not the anchored one: the tangent is (1, x, 0)
        // with x = 1.
        ExpectVecNear(sVertex.m_vTangent, EyeVec3(1, 1, 0), 1e-5f);
        EXPECT_NEAR(sVertex.m_vTexCoords.x, 0.5f, 1e-5f);
        EXPECT_NEAR(sExtra.m_vSpineRange.x, 3.0f, 1e-5f);
        EXPECT_NEAR(sExtra.m_vSpineRange.y, 20.0f, 1e-4f);
        // Bytes blended and rounded: R = 0x10 / 4 + 0x20 / 2 = 20, G = 240 / 2, B = 255 / 4, A = 255 / 4.
        const uint32_t uiColor = sVertex.m_uiColor;
        EXPECT_EQ(uiColor & 0xffu, 20u);
        EXPECT_EQ((uiColor >> 8) & 0xffu, 120u);
        // 255 * 0.25 = 63.75 has to round up to 64; cutting off the fraction would give 63.
        EXPECT_EQ((uiColor >> 16) & 0xffu, 64u);
        EXPECT_EQ(uiColor >> 24, 64u);
        // Wind words from one corner (third for IntersectRay, first for IntersectRayFrom), words 2, 5,
        // 8 and 11 blended.
        const int nSource = bFrom ? 0 : 2;
        for (int w = 0; w < 12; w++)
        {
            float fExpected = 100.0f * nSource + w;
            // For word 2 the blend is 0.25 * 2 + 0.25 * 102 + 0.5 * 202 = 127, clearly apart from
            // the 2 or 202 of a single corner.
            if (w % 3 == 2)
                fExpected = afWeights[0] * (0 + w) + afWeights[1] * (100 + w) + afWeights[2] * (200 + w);
            EXPECT_NEAR(sVertex.m_sBranchWind.m_afWords[w], fExpected, 1e-3f) << "word " << w;
        }
        EXPECT_EQ(sVertex.m_uiPickIndex, 77u);
        // The functions differ in what they fill: IntersectRayFrom reports the distance but leaves
        // ambient occlusion and the second texture coordinates, while IntersectRay blends both.
        if (bFrom)
        {
            EXPECT_NEAR(fDistance, 2.0f, 1e-5f);
            EXPECT_EQ(sVertex.m_fAmbientOcclusion, -1.0f);
            EXPECT_EQ(sExtra.m_vTexCoords2, EyeVec2(-5, -5));
        }
        else
        {
            EXPECT_NEAR(sVertex.m_fAmbientOcclusion, 0.25f * 0.2f + 0.25f * 0.4f + 0.5f * 0.6f, 1e-5f);
            // The corners hold 0, 1 and 2, so the blend is 0.25 * 1 + 0.5 * 2 = 1.25.
            EXPECT_NEAR(sExtra.m_vTexCoords2.x, 0.25f + 2 * 0.5f, 1e-5f);
            EXPECT_NEAR(sExtra.m_vTexCoords2.y, 1.0f, 1e-5f);
        }
    }
}
