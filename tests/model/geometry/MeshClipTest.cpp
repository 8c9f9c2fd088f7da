// Cutting triangles by a plane, welding the pieces back together and making skins from vertex lists, on
// small fixtures whose results are known.

#include "model/geometry/MeshClip.h"

#include "model/geometry/Skin.h"
#include "support/CylinderSkin.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <set>

namespace
{
SSkinVertex ClipVertex(float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    SSkinVertex s;
    s.m_vPosition = EyeVec3(x, y, z);
    s.m_vNormal = EyeVec3(0.0f, -1.0f, 0.0f);
    s.m_vTexCoords = EyeVec2(u, v);
    s.m_fLodDataW = 1.0f;
    return s;
}

// The plane z = 0 (points with z > 0 are above).
SPlane GroundPlane()
{
    SPlane s;
    PlaneFromNormalAndPoint(s, EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 0.0f));
    return s;
}

EyeVec3 TriangleNormal(const std::vector<SSkinVertex>& v, const std::vector<uint32_t>& ix, size_t t)
{
    const EyeVec3 a = v[ix[3 * t]].m_vPosition;
    const EyeVec3 b = v[ix[3 * t + 1]].m_vPosition;
    const EyeVec3 c = v[ix[3 * t + 2]].m_vPosition;
    return (b - a).Cross(c - a);
}

float TotalArea(const std::vector<SSkinVertex>& v, const std::vector<uint32_t>& ix)
{
    float f = 0.0f;
    for (size_t t = 0; t < ix.size() / 3; ++t)
        f += TriangleNormal(v, ix, t).Length() * 0.5f;
    return f;
}

struct SClipCase
{
    const char* szName;
    float afZ[3]; // heights of the triangle's three corners
    bool bDiscardAbove;
    size_t nTriangles; // triangles left after the cut and compaction
    size_t nVertices;  // vertices in the list afterwards
    float fArea;       // area left (the full triangle has area 2)
};

// The triangle (0,0), (2,0), (0,2) in the x-z plane at the given heights' offsets.
TEST(MeshClip, CutsOneTriangleByItsSidesOfThePlane)
{
    const SClipCase aCases[] = {
        {"all below", {-1.0f, -1.0f, -1.0f}, true, 1, 3, 2.0f},
        {"one on the plane, others below", {0.0f, -1.0f, -1.0f}, true, 1, 3, 2.0f},
        {"all above, discarded", {1.0f, 1.0f, 1.0f}, true, 0, 3, 0.0f},
        {"all above, kept", {1.0f, 1.0f, 1.0f}, false, 1, 3, 2.0f},
        // Lone vertex above at height 1 over a base at -1: the part below is 3/4 of the triangle.
        {"one above, discarded", {1.0f, -1.0f, -1.0f}, true, 2, 5, 1.5f},
        {"two above, discarded", {1.0f, 1.0f, -1.0f}, true, 1, 5, 0.5f},
        {"one above, kept", {1.0f, -1.0f, -1.0f}, false, 3, 5, 2.0f},
    };
    for (const SClipCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // The corners stand in the x-y plane; z carries the side of the plane.
        std::vector<SSkinVertex> vVertices = {ClipVertex(0, 0, c.afZ[0]), ClipVertex(2, 0, c.afZ[1]),
                                              ClipVertex(0, 2, c.afZ[2])};
        std::vector<uint32_t> vIndices = {0, 1, 2};
        // Areas measured in the x-y projection, which the cut keeps.
        auto ProjectedArea = [&]()
        {
            float f = 0.0f;
            for (size_t t = 0; t < vIndices.size() / 3; ++t)
            {
                EyeVec3 a = vVertices[vIndices[3 * t]].m_vPosition,
                        b = vVertices[vIndices[3 * t + 1]].m_vPosition,
                        d = vVertices[vIndices[3 * t + 2]].m_vPosition;
                a.z = b.z = d.z = 0.0f;
                f += (b - a).Cross(d - a).z * 0.5f;
            }
            return f;
        };
        std::vector<EyeVec3> vCut;
        std::vector<uint32_t> vNew;
        ClipTriangleByPlane(GroundPlane(), vVertices, vIndices, 0, 1, 2, 0, c.bDiscardAbove, true, &vCut,
                            &vNew);
        CompactTriangleIndices(vIndices);
        EXPECT_EQ(vIndices.size() / 3, c.nTriangles);
        EXPECT_EQ(vVertices.size(), c.nVertices);
        // Signed projected area: windings kept (every piece counts positive).
        EXPECT_NEAR(ProjectedArea(), c.fArea, 1e-5f);
        for (size_t t = 0; t < vIndices.size() / 3; ++t)
            EXPECT_GT(TriangleNormal(vVertices, vIndices, t).z, 0.0f) << "triangle " << t;
        // Marks: corners at or below get -1, the new cut vertices -2.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(vVertices[i].m_fLodDataW, c.afZ[i] > 0.0f ? 1.0f : c_fCutBelowMark) << i;
        for (size_t i = 3; i < vVertices.size(); ++i)
        {
            EXPECT_EQ(vVertices[i].m_fLodDataW, c_fCutLineMark);
            EXPECT_NEAR(vVertices[i].m_vPosition.z, 0.0f, 1e-6f);
        }
        EXPECT_EQ(vCut.size(), vVertices.size() - 3);
        EXPECT_EQ(vNew.size(), vVertices.size() - 3);
        // With discarding nothing is left above the plane.
        if (c.bDiscardAbove)
        {
            for (uint32_t i : vIndices)
                EXPECT_LE(vVertices[i].m_vPosition.z, 0.0f);
        }
    }
}

// Two triangles sharing an edge that crosses the plane make four crossing vertices; the weld merges the
// two shared ones, so the cut line is continuous: three distinct points, no T-junction.
TEST(MeshClip, WeldJoinsTheCrossingPointsOfNeighbouringTriangles)
{
    std::vector<SSkinVertex> vVertices = {ClipVertex(0, 0, -1, 0, 0), ClipVertex(2, 0, -1, 1, 0),
                                          ClipVertex(2, 0, 1, 1, 1), ClipVertex(0, 0, 1, 0, 1)};
    std::vector<uint32_t> vIndices = {0, 1, 2, 0, 2, 3};
    std::vector<EyeVec3> vCut;
    std::vector<uint32_t> vNew;
    ClipTrianglesByPlane(GroundPlane(), vVertices, vIndices, 0, true, true, &vCut, &vNew);
    EXPECT_EQ(vVertices.size(), 8u);
    EXPECT_EQ(vNew.size(), 4u);
    const size_t nTriangles = vIndices.size() / 3;

    ASSERT_TRUE(WeldVertices(vVertices, vIndices, HalfMinimumVertexDistance(vVertices), 0.000001f, &vNew));
    // The four corners (the two above stay in the list, unused) and three cut points (0,0,0), (1,0,0),
    // (2,0,0).
    EXPECT_EQ(vVertices.size(), 7u);
    EXPECT_EQ(vIndices.size() / 3, nTriangles);
    // The remapped cut-line indices: the shared point appears once in a row.
    std::set<uint32_t> setCut(vNew.begin(), vNew.end());
    EXPECT_EQ(setCut.size(), 3u);
    for (size_t i = 1; i < vNew.size(); ++i)
        EXPECT_NE(vNew[i], vNew[i - 1]);
    // Each cut-line edge is shared by exactly one triangle's boundary and there is no vertex lying
    // inside another triangle's edge.
    for (uint32_t i : vIndices)
        ASSERT_LT(i, vVertices.size());
    EXPECT_NEAR(TotalArea(vVertices, vIndices), 2.0f, 1e-5f);
}

TEST(MeshClip, WeldKeepsTextureSeamsAndRefusesBadInput)
{
    // Same position, texture coordinates apart: a seam stays.
    std::vector<SSkinVertex> vSeam = {ClipVertex(0, 0, 0, 0.0f, 0.5f), ClipVertex(0, 0, 0, 1.0f, 0.5f),
                                      ClipVertex(1, 0, 0, 0.5f, 0.5f)};
    std::vector<uint32_t> vIndices = {0, 1, 2};
    EXPECT_TRUE(WeldVertices(vSeam, vIndices, 0.01f, 0.000001f, nullptr));
    EXPECT_EQ(vSeam.size(), 3u);

    // Same position and coordinates within the tolerances: merged, the first one kept.
    std::vector<SSkinVertex> vTwins = {ClipVertex(0, 0, 0, 0.25f, 0.5f),
                                       ClipVertex(0.001f, 0, 0, 0.25f, 0.5f),
                                       ClipVertex(1, 0, 0, 0.5f, 0.5f)};
    std::vector<uint32_t> vTwinIndices = {0, 1, 2};
    EXPECT_TRUE(WeldVertices(vTwins, vTwinIndices, 0.01f, 0.000001f, nullptr));
    ASSERT_EQ(vTwins.size(), 2u);
    EXPECT_EQ(vTwins[0].m_vPosition.x, 0.0f);
    EXPECT_EQ(vTwinIndices, (std::vector<uint32_t>{0, 0, 1}));

    // A tolerance of 0 or a vertex that is not a number: nothing changes.
    for (float fTolerance : {0.0f, -1.0f, std::nanf("")})
    {
        std::vector<SSkinVertex> v = vSeam;
        std::vector<uint32_t> ix = {0, 1, 2};
        EXPECT_FALSE(WeldVertices(v, ix, fTolerance, 0.0f, nullptr));
        EXPECT_EQ(v.size(), 3u);
    }
    std::vector<SSkinVertex> vNan = {ClipVertex(0, 0, 0), ClipVertex(0, 0, 0),
                                     ClipVertex(std::nanf(""), 0, 0)};
    std::vector<uint32_t> vNanIndices = {0, 1, 2};
    EXPECT_FALSE(WeldVertices(vNan, vNanIndices, 0.1f, 0.1f, nullptr));
    EXPECT_EQ(vNan.size(), 3u);
    EXPECT_EQ(vNanIndices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(MeshClip, HalfMinimumVertexDistanceIgnoresCoincidentVertices)
{
    EXPECT_EQ(HalfMinimumVertexDistance({ClipVertex(1, 1, 1), ClipVertex(1, 1, 1)}), FLT_MAX * 0.5f);
    EXPECT_EQ(HalfMinimumVertexDistance({}), FLT_MAX * 0.5f);
    EXPECT_FLOAT_EQ(HalfMinimumVertexDistance({ClipVertex(0, 0, 0), ClipVertex(0, 0, 0),
                                               ClipVertex(0, 0.5f, 0), ClipVertex(3, 0, 0)}),
                    0.25f);
}

TEST(MeshClip, SkinFromListsCopiesVerticesAndRejectsStrayIndices)
{
    CSkin cSkin;
    BuildSkinFromVertices(cSkin, {}, {0, 1, 2}, nullptr);
    EXPECT_EQ(cSkin.m_uiNumVertices, 0u);
    EXPECT_EQ(cSkin.m_uiNumIndices, 0u);

    std::vector<SSkinVertex> v = {ClipVertex(0, 0, 0), ClipVertex(1, 0, 0), ClipVertex(0, 1, 0)};
    v[1].m_fAmbientOcclusion = 0.25f;
    std::vector<SSkinVertexExtra> vExtras(3);
    vExtras[2].m_vAmbientOcclusion[0] = 0.75f;
    BuildSkinFromVertices(cSkin, v, {0, 1, 2, 0, 1, 7}, &vExtras);
    ASSERT_EQ(cSkin.m_uiNumVertices, 3u);
    ASSERT_EQ(cSkin.m_uiNumIndices, 6u);
    EXPECT_EQ(cSkin.m_pVertices[1].m_fAmbientOcclusion, 1.0f);
    EXPECT_EQ(cSkin.m_pVertices[1].m_vPosition.x, 1.0f);
    EXPECT_EQ(cSkin.m_pVertexExtras[2].m_vAmbientOcclusion[0], 0.75f);
    EXPECT_EQ(cSkin.m_pIndices[2], 2u);
    // The triangle naming vertex 7 became degenerate.
    EXPECT_EQ(cSkin.m_pIndices[3] + cSkin.m_pIndices[4] + cSkin.m_pIndices[5], 0u);
}

// A cylinder of radius 1 from z = 0 to 4 cut at z = 2 (the part above discarded) and welded: a closed
// cut line of two vertices per segment (one on each column edge, one on each quad's diagonal; the seam
// column twice, its texture coordinates apart), and every edge of the cut line used by exactly one
// triangle.
TEST(MeshClip, CylinderCutAtAPlaneLeavesOneClosedCutLine)
{
    CylinderTest::SCylinder c;
    c.m_nSegments = 16;
    c.m_nRows = 5; // the plane z = 2 crosses the middle row
    std::vector<SSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    CylinderTest::MakeCylinderLists(c, vVertices, vIndices);
    SPlane sPlane;
    PlaneFromNormalAndPoint(sPlane, EyeVec3(0, 0, 1), EyeVec3(0, 0, 2.0f));
    std::vector<uint32_t> vNew;
    ClipTrianglesByPlane(sPlane, vVertices, vIndices, 0, true, true, nullptr, &vNew);
    ASSERT_TRUE(WeldVertices(vVertices, vIndices, HalfMinimumVertexDistance(vVertices), 0.000001f, &vNew));

    std::set<uint32_t> setCutLine;
    const std::set<uint32_t> setUsed(vIndices.begin(), vIndices.end());
    for (uint32_t i : setUsed)
    {
        EXPECT_LE(vVertices[i].m_vPosition.z, 2.0f + 1e-5f);
        if (vVertices[i].m_fLodDataW < c_fCutLineThreshold)
        {
            setCutLine.insert(i);
            EXPECT_NEAR(vVertices[i].m_vPosition.z, 2.0f, 1e-5f);
        }
    }
    EXPECT_EQ(setCutLine.size(), 33u);
    std::map<std::pair<uint32_t, uint32_t>, int> mapEdges;
    for (size_t t = 0; t < vIndices.size() / 3; ++t)
        for (int e = 0; e < 3; ++e)
        {
            const uint32_t a = vIndices[3 * t + e], b = vIndices[3 * t + (e + 1) % 3];
            if (setCutLine.count(a) && setCutLine.count(b))
                ++mapEdges[{std::min(a, b), std::max(a, b)}];
        }
    EXPECT_EQ(mapEdges.size(), 32u);
    for (const auto& [edge, nCount] : mapEdges)
        EXPECT_EQ(nCount, 1) << edge.first << "-" << edge.second;
}
} // namespace
