/*
 * Checks the geometry operations of CSkin on small hand-made meshes whose results can be worked
 * out on paper: back faces, tangent frames, normal blending, closest-triangle search, area,
 * texture remapping and the pairing of triangles into quads. The tests fill a skin through the
 * helpers, call one operation and compare the vertex and index arrays it leaves behind. The
 * operations write in place, and MakeBackside changes its source as well when given a thickness,
 * so tests build fresh skins where earlier results would interfere. Exact comparison is used where
 * the arithmetic is exact, a tolerance where normalising rounds.
 */
#include "model/geometry/Skin.h"
#include "support/VectorChecks.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace SkinTest;

namespace
{
// The quad's corners as a cycle starting at its smallest index, so that rotations compare equal.
std::vector<std::uint32_t> Canonical(const std::uint32_t* pQuad)
{
    // Rotation keeps the winding, so a quad listed the other way round still compares as
    // different. For {1, 2, 3, 0} the minimum is at position 3 and the result is {0, 1, 2, 3}; {0,
    // 3, 2, 1} stays as it is.
    const int nStart = static_cast<int>(std::min_element(pQuad, pQuad + 4) - pQuad);
    std::vector<std::uint32_t> a;
    for (int i = 0; i < 4; ++i)
        a.push_back(pQuad[(nStart + i) % 4]);
    return a;
}
} // namespace

TEST(SkinGeometry, BacksideWithoutThickness)
{
    CSkin cFront;
    MakeUnitSquare(cFront);
    cFront.SetQuads({0, 1, 2, 3}, true);
    CSkin cBack;
    cBack.MakeBackside(cFront, 0.0f);
    // Reversing keeps the first index and swaps the rest: triangle 0, 2, 3 becomes 0, 3, 2 and
    // quad 0, 1, 2, 3 becomes 0, 3, 2, 1. Both lists must turn together, or the quads would face
    // the other way from the triangles.
    EXPECT_EQ(TriangleIndices(cBack), (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(QuadIndices(cBack), (std::vector<std::uint32_t>{0, 3, 2, 1}));
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        // The normal is negated but the tangent is kept, since only the facing changes and not the
        // direction of the texture.
        EXPECT_EQ(cBack.m_pVertices[i].m_vNormal, EyeVec3(0, 0, -1));
        EXPECT_EQ(cBack.m_pVertices[i].m_vTangent, EyeVec3(1, 0, 0));
        EXPECT_EQ(cBack.m_pVertices[i].m_vPosition, cFront.m_pVertices[i].m_vPosition);
        EXPECT_EQ(cFront.m_pVertices[i].m_vNormal, EyeVec3(0, 0, 1));
    }
    EXPECT_EQ(TriangleIndices(cFront), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(SkinGeometry, BacksideWithThicknessPushesBothApart)
{
    CSkin cFront;
    MakeUnitSquare(cFront);
    CSkin cBack;
    // The thickness is split evenly: each side moves by 2 / 2 = 1 along its own normal, the front
    // to z = 1 and the back to z = -1. The front skin passed in is therefore modified, and a
    // second call on it would push it out further.
    cBack.MakeBackside(cFront, 2.0f);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(cFront.m_pVertices[i].m_vPosition.z, 1.0f) << i;
        EXPECT_FLOAT_EQ(cBack.m_pVertices[i].m_vPosition.z, -1.0f) << i;
    }
    EXPECT_EQ(cBack.m_pVertices[2].m_vPosition.x, 1.0f);

    // With at most two triangle indices the back face is a plain copy.
    CSkin cStub;
    // Two indices do not make a triangle. In this case the thickness of 2 is ignored too, so
    // neither skin moves and the copied normal is not negated.
    FillSkin(cStub, {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0)}, {0, 1});
    CSkin cStubBack;
    cStubBack.MakeBackside(cStub, 2.0f);
    EXPECT_EQ(TriangleIndices(cStubBack), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(cStubBack.m_pVertices[0].m_vNormal, EyeVec3(0, 0, 1));
    EXPECT_EQ(cStubBack.m_pVertices[1].m_vPosition, EyeVec3(1, 0, 0));
    EXPECT_EQ(cStub.m_pVertices[1].m_vPosition, EyeVec3(1, 0, 0));
}

TEST(SkinGeometry, TangentFramesFollowTextureDirections)
{
    CSkin cSkin;
    // A square in the xz plane (facing -y), u along +x and v along +z, plus a vertex no triangle uses.
    FillSkin(cSkin,
             {MakeVertex(0, 0, 0, 0, 0), MakeVertex(2, 0, 0, 1, 0), MakeVertex(2, 0, 2, 1, 1),
              MakeVertex(0, 0, 2, 0, 1), MakeVertex(5, 5, 5)},
             {0, 1, 2, 0, 2, 3});
    // The facing comes from the winding: the edges (2, 0, 0) and (2, 0, 2) of the first triangle
    // have the cross product (0, -4, 0), hence the normal -y. The normals the vertices held before
    // play no part.
    cSkin.ComputeTangentFrames();
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        ExpectVecNear(cSkin.m_pVertices[i].m_vNormal, EyeVec3(0, -1, 0), 1e-6f, "normal");
        ExpectVecNear(cSkin.m_pVertices[i].m_vTangent, EyeVec3(1, 0, 0), 1e-6f, "tangent");
        ExpectVecNear(cSkin.m_pVertices[i].m_vBinormal, EyeVec3(0, 0, 1), 1e-6f, "binormal");
    }
    // A vertex without triangles ends with zero vectors, not with its previous normal. Comparing
    // with exactly zero also rules out a NaN from normalising a vector of length zero.
    EXPECT_EQ(cSkin.m_pVertices[4].m_vNormal.LengthSquared(), 0.0f);
    EXPECT_EQ(cSkin.m_pVertices[4].m_vTangent.LengthSquared(), 0.0f);

    // Equal texture coordinates (det = 0): a normal still, binormal and tangent stay zero.
    CSkin cFlat;
    FillSkin(
        cFlat,
        {MakeVertex(0, 0, 0, 0.5f, 0.5f), MakeVertex(1, 0, 0, 0.5f, 0.5f), MakeVertex(0, 1, 0, 0.5f, 0.5f)},
        {0, 1, 2});
    cFlat.ComputeTangentFrames();
    ExpectVecNear(cFlat.m_pVertices[1].m_vNormal, EyeVec3(0, 0, 1), 1e-6f, "normal");
    EXPECT_EQ(cFlat.m_pVertices[1].m_vBinormal.LengthSquared(), 0.0f);
    EXPECT_EQ(cFlat.m_pVertices[1].m_vTangent.LengthSquared(), 0.0f);
}

TEST(SkinGeometry, RecomputeNormalsBlendsByAmount)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Factors of the normalised half-way vectors. (1, 0, 0.5) has length sqrt(5) / 2 and becomes
    // (2, 0, 1) / sqrt(5); (0.5, 0, 1.5) has length sqrt(10) / 2 and becomes (1, 0, 3) / sqrt(10).
    const float r5 = 1.0f / std::sqrt(5.0f);
    const float r10 = 1.0f / std::sqrt(10.0f);
    struct SCase
    {
        const char* m_szName;
        float m_fAmount;
        bool m_bNegate;
        EyeVec3 m_vNormal, m_vTangent;
    };
    // Stored frame: normal (2, 0, 0) (not unit), tangent (0, 0, 3); derived: normal (0, 0, 1),
    // tangent (1, 0, 0).
    const SCase aCases[] = {
        {"amount 1", 1.0f, false, {0, 0, 1}, {1, 0, 0}},
        {"amount 5 counts as 1", 5.0f, false, {0, 0, 1}, {1, 0, 0}},
        {"not a number counts as 1", fNaN, false, {0, 0, 1}, {1, 0, 0}},
        {"amount -1 only renormalises", -1.0f, false, {1, 0, 0}, {0, 0, 1}},
        {"amount -1, tangents negated", -1.0f, true, {1, 0, 0}, {0, 0, -1}},
        // (2, 0, 0) half way to (0, 0, 1) is (1, 0, 0.5); (0, 0, 3) half way to (1, 0, 0) is (0.5, 0, 1.5).
        {"half way", 0.5f, false, {2 * r5, 0, r5}, {r10, 0, 3 * r10}},
    };
    for (const SCase& s : aCases)
    {
        CSkin cSkin;
        MakeUnitSquare(cSkin);
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            // The lengths 2 and 3 show that blending works on the stored vectors as they are and
            // normalises afterwards. Normalising first would put the half-way normal at (1, 0, 1)
            // / sqrt(2) instead.
            cSkin.m_pVertices[i].m_vNormal = EyeVec3(2, 0, 0);
            cSkin.m_pVertices[i].m_vTangent = EyeVec3(0, 0, 3);
            cSkin.m_pVertices[i].m_vBinormal = EyeVec3(0, 1, 0);
        }
        cSkin.RecomputeNormals(s.m_fAmount, s.m_bNegate);
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            ExpectVecNear(cSkin.m_pVertices[i].m_vNormal, s.m_vNormal, 1e-6f, s.m_szName);
            ExpectVecNear(cSkin.m_pVertices[i].m_vTangent, s.m_vTangent, 1e-6f, s.m_szName);
            // The binormal comes out the same in each row, including the one with m_bNegate set:
            // that flag turns the tangent alone.
            ExpectVecNear(cSkin.m_pVertices[i].m_vBinormal, EyeVec3(0, 1, 0), 1e-6f, s.m_szName);
        }
    }
}

TEST(SkinGeometry, FindClosestTriangle)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    struct SCase
    {
        const char* m_szName;
        EyeVec3 m_vPoint;
        // When false, triangles that face away from the point are skipped; when true, they compete
        // as well.
        bool m_bAll;
        // Position of the triangle's first entry in the index array, not the number of the
        // triangle: the second triangle of the square is 3. The value -1 means that none
        // qualified.
        std::int32_t m_iExpected;
        EyeVec3 m_vClosest;
        float m_fDistance;
    };
    // Ties go to the earlier triangle, as on the diagonal and at the corner (1, 1, 0), which both
    // triangles share. The two points with z = 0 lie in the plane of the square and still count as
    // in front of it.
    const SCase aCases[] = {
        {"above the second triangle", {0.25f, 0.75f, 1}, false, 3, {0.25f, 0.75f, 0}, 1.0f},
        {"above the first triangle", {0.75f, 0.25f, 2}, false, 0, {0.75f, 0.25f, 0}, 2.0f},
        {"on the shared diagonal: the earlier triangle", {0.5f, 0.5f, 1}, false, 0, {0.5f, 0.5f, 0}, 1.0f},
        {"beyond a corner", {2, 2, 0}, false, 0, {1, 1, 0}, std::sqrt(2.0f)},
        {"beside an edge", {0.5f, -1, 0}, false, 0, {0.5f, 0, 0}, 1.0f},
        {"behind, every triangle counts", {0.25f, 0.75f, -1}, true, 3, {0.25f, 0.75f, 0}, 1.0f},
    };
    for (const SCase& s : aCases)
    {
        // Start values that no row expects, so an output left unwritten is noticed.
        EyeVec3 vClosest(-9, -9, -9);
        float fDistance = -1.0f;
        EXPECT_EQ(cSkin.FindClosestTriangle(s.m_vPoint, vClosest, fDistance, s.m_bAll), s.m_iExpected)
            << s.m_szName;
        ExpectVecNear(vClosest, s.m_vClosest, 1e-6f, s.m_szName);
        EXPECT_NEAR(fDistance, s.m_fDistance, 1e-6f) << s.m_szName;
    }
    // The searches leave a cache of triangle planes in the skin. Entry [1][2] is the z part of the
    // second triangle's plane normal, 1 for a square facing +z.
    ASSERT_TRUE(cSkin.m_pTriangleCache);
    EXPECT_EQ(cSkin.m_pTriangleCache->m_aPlanes[1][2], 1.0f);

    // Behind every front face: nothing qualifies and the closest point is not written.
    EyeVec3 vClosest(-9, -9, -9);
    float fDistance = 0.0f;
    EXPECT_EQ(cSkin.FindClosestTriangle(EyeVec3(0.5f, 0.5f, -1), vClosest, fDistance, false), -1);
    EXPECT_EQ(vClosest, EyeVec3(-9, -9, -9));
    // The distance is overwritten with a huge value even though the closest point is not, so a
    // caller has to test the result for -1 before using either output.
    EXPECT_FLOAT_EQ(fDistance, 1.8446743e19f);
}

TEST(SkinGeometry, SurfaceAreaAndTextureRemap)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    EXPECT_FLOAT_EQ(cSkin.ComputeSurfaceArea(), 1.0f);
    const CSkin cEmpty;
    EXPECT_EQ(cEmpty.ComputeSurfaceArea(), 0.0f);

    // The four corners are given as u, v pairs in the order (0, 0), (1, 0), (1, 1), (0, 1). These
    // shrink the square to half its size, so (0.5, 0.25) goes to (0.25, 0.125).
    const float afHalf[8] = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
    cSkin.m_pVertices[1].m_vTexCoords = EyeVec2(0.5f, 0.25f);
    cSkin.RemapTexCoords(afHalf);
    EXPECT_EQ(cSkin.m_pVertices[1].m_vTexCoords, EyeVec2(0.25f, 0.125f));
    EXPECT_EQ(cSkin.m_pVertices[2].m_vTexCoords, EyeVec2(0.5f, 0.5f));

    // Corners of the unit square go to the four corners, points between bilinearly.
    const float afArea[8] = {1, 1, 3, 1, 4, 5, 0, 3};
    CSkin cArea;
    FillSkin(cArea,
             {MakeVertex(0, 0, 0, 0, 0), MakeVertex(0, 0, 0, 1, 0), MakeVertex(0, 0, 0, 1, 1),
              MakeVertex(0, 0, 0, 0, 1), MakeVertex(0, 0, 0, 0.5f, 0.5f)},
             {});
    cArea.RemapTexCoords(afArea);
    EXPECT_EQ(cArea.m_pVertices[0].m_vTexCoords, EyeVec2(1, 1));
    EXPECT_EQ(cArea.m_pVertices[1].m_vTexCoords, EyeVec2(3, 1));
    EXPECT_EQ(cArea.m_pVertices[2].m_vTexCoords, EyeVec2(4, 5));
    EXPECT_EQ(cArea.m_pVertices[3].m_vTexCoords, EyeVec2(0, 3));
    // The middle is the mean of the four corners: u = (1 + 3 + 4 + 0) / 4 = 2 and v = (1 + 1 + 5 +
    // 3) / 4 = 2.5. The skin has no indices, as remapping goes by vertices.
    EXPECT_EQ(cArea.m_pVertices[4].m_vTexCoords, EyeVec2(2, 2.5f));
}

TEST(SkinGeometry, QuadPairing)
{
    // Two triangles sharing the edge 1-2.
    CSkin cPair;
    FillSkin(cPair, {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), MakeVertex(1, 1, 0)},
             {0, 1, 2, 2, 1, 3});
    cPair.BuildQuadIndices();
    ASSERT_EQ(cPair.m_uiNumQuadIndices, 4u);
    EXPECT_EQ(Canonical(cPair.m_pQuadIndices), (std::vector<std::uint32_t>{0, 1, 3, 2}));
    EXPECT_EQ(TriangleIndices(cPair), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));

    CSkin cSingle;
    FillSkin(cSingle, {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0)}, {0, 1, 2});
    cSingle.BuildQuadIndices();
    // A triangle left without a partner is stored as a quad with its last index repeated, which
    // keeps the list in groups of four.
    EXPECT_EQ(QuadIndices(cSingle), (std::vector<std::uint32_t>{0, 1, 2, 2}));

    // The diagonal with the smaller sum of squared triangle areas is chosen: the pair below forms
    // the quad (0, 1, 2, 3), whose split along 1-3 is the better one, so it is stored rotated.
    CSkin cKite;
    FillSkin(cKite, {MakeVertex(1, 0, 0), MakeVertex(3, 3, 0), MakeVertex(0, 1, 0), MakeVertex(0, 0, 0)},
             {0, 1, 3, 1, 2, 3});
    cKite.BuildQuadIndices();
    // Split along 1-3 the triangles have areas 1.5 and 1.5, sum of squares 4.5; along 0-2 they
    // have 2.5 and 0.5, sum 6.5. The chosen diagonal joins the first and third stored corners, so
    // the order is compared directly and not through Canonical.
    EXPECT_EQ(QuadIndices(cKite), (std::vector<std::uint32_t>{1, 2, 3, 0}));

    CSkin cEmpty;
    cEmpty.BuildQuadIndices();
    EXPECT_EQ(cEmpty.m_uiNumQuadIndices, 0u);
}

TEST(SkinGeometry, QuadPairingPrefersRectanglesAndListsFiveTrianglesPerEdge)
{
    // A 2 x 1 grid of unit squares, split so that the best pairs are the two squares.
    CSkin cGrid;
    FillSkin(cGrid,
             {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(2, 0, 0), MakeVertex(0, 1, 0),
              MakeVertex(1, 1, 0), MakeVertex(2, 1, 0)},
             {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4});
    cGrid.BuildQuadIndices();
    // Joining the two middle triangles over the edge 1-4 would leave the outer two alone and give
    // three quads, twelve indices.
    ASSERT_EQ(cGrid.m_uiNumQuadIndices, 8u);
    std::set<std::vector<std::uint32_t>> setQuads = {Canonical(cGrid.m_pQuadIndices),
                                                     Canonical(cGrid.m_pQuadIndices + 4)};
    EXPECT_EQ(setQuads, (std::set<std::vector<std::uint32_t>>{{0, 1, 4, 3}, {1, 2, 5, 4}}));

    // Seven triangles fanned around the edge 0-1: only the first five are offered as partners.
    std::vector<SSkinVertex> aVertices = {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0)};
    std::vector<std::uint32_t> aIndices;
    for (int k = 0; k < 7; ++k)
    {
        const float fAngle = 0.4f + 0.7f * static_cast<float>(k);
        aVertices.push_back(MakeVertex(0.5f, std::cos(fAngle), std::sin(fAngle)));
        aIndices.insert(aIndices.end(), {0, 1, static_cast<std::uint32_t>(k + 2)});
    }
    CSkin cFan;
    FillSkin(cFan, aVertices, aIndices);
    cFan.BuildQuadIndices();
    const std::vector<std::uint32_t> aQuads = QuadIndices(cFan);
    ASSERT_EQ(aQuads.size() % 4, 0u);
    int nPaired = 0;
    std::set<std::uint32_t> setLeftOver;
    for (std::size_t q = 0; q < aQuads.size(); q += 4)
    {
        // The repeated last index marks a single triangle. Its apex is in third place because the
        // triangles were listed as 0, 1, apex.
        if (aQuads[q + 2] == aQuads[q + 3])
            setLeftOver.insert(aQuads[q + 2]);
        else
            ++nPaired;
    }
    // Five candidates give two pairs and one left over; with the sixth and seventh that makes
    // three singles.
    EXPECT_EQ(nPaired, 2);
    EXPECT_EQ(setLeftOver.size(), 3u);
    // The sixth and seventh triangles (apexes 7 and 8) never pair.
    EXPECT_TRUE(setLeftOver.count(7));
    EXPECT_TRUE(setLeftOver.count(8));
}
