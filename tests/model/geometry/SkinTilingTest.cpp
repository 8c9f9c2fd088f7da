#include "model/geometry/Skin.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace SkinTest;

namespace
{
std::vector<std::unique_ptr<CSkin>> Tiles(const CSkin& cSkin, float fTolerance)
{
    std::vector<std::unique_ptr<CSkin>> aTiles;
    cSkin.Tessellate(fTolerance, 9, aTiles);
    return aTiles;
}

float TriangleArea(const CSkin& cSkin, std::uint32_t j)
{
    const EyeVec3& a = cSkin.m_pVertices[cSkin.m_pIndices[j]].m_vPosition;
    const EyeVec3& b = cSkin.m_pVertices[cSkin.m_pIndices[j + 1]].m_vPosition;
    const EyeVec3& c = cSkin.m_pVertices[cSkin.m_pIndices[j + 2]].m_vPosition;
    return 0.5f * (b - a).Cross(c - a).Length();
}

// Every texture coordinate of the tile lies inside the unit square.
void ExpectLocalCoordinates(const CSkin& cSkin)
{
    for (std::uint32_t i = 0; i < cSkin.m_uiNumVertices; ++i)
    {
        const EyeVec2& uv = cSkin.m_pVertices[i].m_vTexCoords;
        EXPECT_GE(uv.x, -1e-6f);
        EXPECT_LE(uv.x, 1.0f + 1e-6f);
        EXPECT_GE(uv.y, -1e-6f);
        EXPECT_LE(uv.y, 1.0f + 1e-6f);
    }
}

// Unit cube with one quad of four vertices per face (face normals), wound outward; texture
// coordinates span each face.
void MakeCube(CSkin& cSkin)
{
    struct SFace
    {
        EyeVec3 m_vOrigin, m_vU, m_vV;
    };
    const SFace aFaces[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 1}, {0, 0, -1}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 1}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    std::vector<SSkinVertex> aVertices;
    std::vector<std::uint32_t> aIndices;
    for (const SFace& f : aFaces)
    {
        const std::uint32_t uiBase = static_cast<std::uint32_t>(aVertices.size());
        const EyeVec3 vNormal = f.m_vU.Cross(f.m_vV);
        const float afCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : afCorners)
        {
            SSkinVertex v = MakeVertex(0, 0, 0, c[0], c[1]);
            v.m_vPosition = f.m_vOrigin + f.m_vU * c[0] + f.m_vV * c[1];
            v.m_vNormal = vNormal;
            aVertices.push_back(v);
        }
        aIndices.insert(aIndices.end(), {uiBase, uiBase + 1, uiBase + 2, uiBase, uiBase + 2, uiBase + 3});
    }
    FillSkin(cSkin, aVertices, aIndices);
}
} // namespace

TEST(SkinTiling, OneTileKeepsTheTrianglesAndMergesCorners)
{
    // A unit square whose second triangle uses its own copy of corner 0.
    CSkin cSkin;
    FillSkin(cSkin,
             {MakeVertex(0, 0, 0, 0, 0), MakeVertex(1, 0, 0, 1, 0), MakeVertex(1, 1, 0, 1, 1),
              MakeVertex(0, 1, 0, 0, 1), MakeVertex(0, 0, 0, 0, 0)},
             {0, 1, 2, 4, 2, 3});
    cSkin.m_pVertexExtras[1].m_uiBoneId = 8;
    const auto aTiles = Tiles(cSkin, 0.0001f);
    ASSERT_EQ(aTiles.size(), 1u);
    const CSkin& cTile = *aTiles[0];
    EXPECT_EQ(cTile.m_iTileU, 0);
    EXPECT_EQ(cTile.m_iTileV, 0);
    EXPECT_EQ(cTile.m_uiNumVertices, 4u);
    EXPECT_EQ(TriangleIndices(cTile), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(cTile.m_pVertices[2].m_vPosition, EyeVec3(1, 1, 0));
    EXPECT_EQ(cTile.m_pVertexExtras[1].m_uiBoneId, 8u);
    // The source is not changed.
    EXPECT_EQ(cSkin.m_uiNumVertices, 5u);
}

TEST(SkinTiling, GridLinesCutTriangles)
{
    struct SCase
    {
        const char* m_szName;
        EyeVec2 m_aCorners[3];
        float m_fTolerance;
        std::size_t m_nTiles;
        std::size_t m_nTriangles;
    };
    const SCase aCases[] = {
        {"line through one edge and one corner", {{0, 0}, {2, 0}, {1, 1}}, 0.0001f, 2, 2},
        {"line through two edges", {{0, 0}, {2, 0}, {0, 1}}, 0.0001f, 2, 3},
        {"corner snapped onto the line", {{0, 0}, {2, 0}, {0.99995f, 1}}, 0.0001f, 2, 2},
        {"corner next to the line", {{0, 0}, {2, 0}, {0.99995f, 1}}, 0.0f, 2, 3},
        {"two lines in u, one in v", {{0, 0}, {3, 0}, {0, 2}}, 0.0001f, 5, 11},
    };
    for (const SCase& s : aCases)
    {
        // Positions equal to the texture coordinates, so that cut points can be checked.
        CSkin cSkin;
        std::vector<SSkinVertex> aVertices;
        for (const EyeVec2& uv : s.m_aCorners)
            aVertices.push_back(MakeVertex(uv.x, uv.y, 0, uv.x, uv.y));
        FillSkin(cSkin, aVertices, {0, 1, 2});
        const float fArea = TriangleArea(cSkin, 0);

        const auto aTiles = Tiles(cSkin, s.m_fTolerance);
        EXPECT_EQ(aTiles.size(), s.m_nTiles) << s.m_szName;
        std::size_t nTriangles = 0;
        float fTotalArea = 0.0f;
        for (const auto& pTile : aTiles)
        {
            nTriangles += pTile->GetTriangleCount();
            ExpectLocalCoordinates(*pTile);
            for (std::uint32_t j = 0; j < pTile->m_uiNumIndices; j += 3)
            {
                fTotalArea += TriangleArea(*pTile, j);
                EXPECT_GE(WindingZ(*pTile, j), 0.0f) << s.m_szName;
            }
            // Each vertex's position is where its texture coordinates say, back in the whole map.
            for (std::uint32_t i = 0; i < pTile->m_uiNumVertices; ++i)
            {
                const SSkinVertex& v = pTile->m_pVertices[i];
                EXPECT_NEAR(v.m_vTexCoords.x + static_cast<float>(pTile->m_iTileU), v.m_vPosition.x, 1e-4f)
                    << s.m_szName;
                EXPECT_NEAR(v.m_vTexCoords.y + static_cast<float>(pTile->m_iTileV), v.m_vPosition.y, 1e-4f)
                    << s.m_szName;
            }
        }
        EXPECT_EQ(nTriangles, s.m_nTriangles) << s.m_szName;
        EXPECT_NEAR(fTotalArea, fArea, 1e-4f) << s.m_szName;
    }
}

TEST(SkinTiling, TilesComeRowByRow)
{
    // Three small triangles in the tiles (0, 0), (1, 0) and (0, 1); no triangle crosses a line.
    CSkin cSkin;
    FillSkin(
        cSkin,
        {MakeVertex(0, 0, 0, 0.1f, 0.1f), MakeVertex(1, 0, 0, 0.4f, 0.1f), MakeVertex(0, 1, 0, 0.1f, 0.4f),
         MakeVertex(0, 0, 1, 0.1f, 1.1f), MakeVertex(1, 0, 1, 0.4f, 1.1f), MakeVertex(0, 1, 1, 0.1f, 1.4f),
         MakeVertex(0, 0, 2, 1.1f, 0.1f), MakeVertex(1, 0, 2, 1.4f, 0.1f), MakeVertex(0, 1, 2, 1.1f, 0.4f)},
        {0, 1, 2, 3, 4, 5, 6, 7, 8});

    // A list of five loses its last two; reused skins keep their other members.
    std::vector<std::unique_ptr<CSkin>> aTiles;
    for (int i = 0; i < 5; ++i)
        aTiles.push_back(std::make_unique<CSkin>());
    CSkin* pFirst = aTiles[0].get();
    pFirst->SetAnchor(EyeVec3(7, 7, 7), true);
    cSkin.Tessellate(0.0001f, 9, aTiles);
    ASSERT_EQ(aTiles.size(), 3u);
    EXPECT_EQ(aTiles[0].get(), pFirst);
    EXPECT_EQ(pFirst->m_vAnchor, EyeVec3(7, 7, 7));
    const int aiExpected[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const float afDepth[3] = {0, 2, 1};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(aTiles[i]->m_iTileU, aiExpected[i][0]) << i;
        EXPECT_EQ(aTiles[i]->m_iTileV, aiExpected[i][1]) << i;
        ASSERT_EQ(aTiles[i]->m_uiNumVertices, 3u);
        EXPECT_EQ(aTiles[i]->m_pVertices[0].m_vPosition.z, afDepth[i]) << i;
        ExpectLocalCoordinates(*aTiles[i]);
    }

    // An empty list gains one skin per tile.
    std::vector<std::unique_ptr<CSkin>> aFresh;
    cSkin.Tessellate(0.0001f, 9, aFresh);
    EXPECT_EQ(aFresh.size(), 3u);

    // A skin without triangles empties the list.
    CSkin cEmpty;
    FillSkin(cEmpty, {MakeVertex(0, 0, 0)}, {});
    cEmpty.Tessellate(0.0001f, 9, aFresh);
    EXPECT_TRUE(aFresh.empty());
}

TEST(SkinRefine, FrozenSkinIsLeftAlone)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    cSkin.SetLodDataW(-1.0f);
    cSkin.Refine(1.0f);
    EXPECT_EQ(cSkin.m_uiNumVertices, 4u);
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));

    CSkin cEmpty;
    cEmpty.Refine(1.0f);
    EXPECT_EQ(cEmpty.m_uiNumVertices, 0u);
}

TEST(SkinRefine, SplitsLongEdgesOrCentroids)
{
    const float fHeight = std::sqrt(1.0f - 0.75f * 0.75f);
    const float fEquilateral = std::sqrt(0.75f);
    struct SCase
    {
        const char* m_szName;
        EyeVec3 m_aCorners[3];
        std::vector<std::uint32_t> m_aIndices;
        EyeVec3 m_vNewVertex;
    };
    const SCase aCases[] = {
        // Edge lengths 1.5, 1, 1: the long edge 0-1 is split at its midpoint.
        {"long edge", {{0, 0, 0}, {1.5f, 0, 0}, {0.75f, fHeight, 0}}, {0, 3, 2, 3, 1, 2}, {0.75f, 0, 0}},
        {"long edge listed second",
         {{0.75f, fHeight, 0}, {0, 0, 0}, {1.5f, 0, 0}},
         {1, 3, 0, 3, 2, 0},
         {0.75f, 0, 0}},
        {"equilateral",
         {{0, 0, 0}, {1, 0, 0}, {0.5f, fEquilateral, 0}},
         {0, 1, 3, 1, 2, 3, 2, 0, 3},
         {0.5f, fEquilateral / 3.0f, 0}},
    };
    for (const SCase& s : aCases)
    {
        CSkin cSkin;
        std::vector<SSkinVertex> aVertices;
        for (const EyeVec3& p : s.m_aCorners)
        {
            SSkinVertex v = MakeVertex(p.x, p.y, p.z);
            v.InitWhite();
            v.m_vPosition = p;
            aVertices.push_back(v);
        }
        FillSkin(cSkin, aVertices, {0, 1, 2});
        cSkin.Refine(1.0f);
        EXPECT_EQ(TriangleIndices(cSkin), s.m_aIndices) << s.m_szName;
        ASSERT_EQ(cSkin.m_uiNumVertices, 4u) << s.m_szName;
        const SSkinVertex& v = cSkin.m_pVertices[3];
        EXPECT_NEAR(v.m_vPosition.x, s.m_vNewVertex.x, 1e-6f) << s.m_szName;
        EXPECT_NEAR(v.m_vPosition.y, s.m_vNewVertex.y, 1e-6f) << s.m_szName;
        // White parents give a white vertex; the frame is the normalised mean.
        EXPECT_EQ(v.m_uiColor, 0xFFFFFFFFu) << s.m_szName;
        EXPECT_EQ(v.m_uiPickIndex, 0xFFFFFFFFu) << s.m_szName;
        EXPECT_EQ(v.m_vNormal, EyeVec3(0, 0, 1)) << s.m_szName;
        EXPECT_EQ(v.m_fLodDataW, 1.0f) << s.m_szName;
        // Fields taken from no parent keep the vertex defaults.
        EXPECT_EQ(v.m_fNormalW, 0.0f) << s.m_szName;
    }
}

TEST(SkinRefine, SharedEdgeIsSplitOnBothSides)
{
    // Two triangles sharing their long edge 0-1 (length 1.5), frozen triangle first in the skin.
    const float h = std::sqrt(1.0f - 0.75f * 0.75f);
    CSkin cSkin;
    FillSkin(cSkin,
             {MakeVertex(0, 0, 0), MakeVertex(1.5f, 0, 0), MakeVertex(0.75f, h, 0), MakeVertex(0.75f, -h, 0),
              MakeVertex(5, 5, 5), MakeVertex(6, 5, 5), MakeVertex(5, 6, 5)},
             {0, 1, 2, 4, 5, 6, 1, 0, 3});
    for (std::uint32_t i = 4; i < 7; ++i)
        cSkin.m_pVertices[i].m_fLodDataW = -1.0f;
    cSkin.Refine(1.0f);
    // One new vertex at the shared midpoint, four active triangles after the frozen one.
    ASSERT_EQ(cSkin.m_uiNumVertices, 8u);
    EXPECT_EQ(cSkin.m_pVertices[7].m_vPosition, EyeVec3(0.75f, 0, 0));
    ASSERT_EQ(cSkin.m_uiNumIndices, 15u);
    EXPECT_EQ(std::vector<std::uint32_t>(cSkin.m_pIndices, cSkin.m_pIndices + 3),
              (std::vector<std::uint32_t>{4, 5, 6}));
    std::multiset<std::uint32_t> setUses;
    for (std::uint32_t j = 3; j < 15; ++j)
        setUses.insert(cSkin.m_pIndices[j]);
    EXPECT_EQ(setUses.count(7), 4u);
    float fArea = 0.0f;
    for (std::uint32_t j = 3; j < 15; j += 3)
    {
        fArea += TriangleArea(cSkin, j);
        EXPECT_GT(TriangleArea(cSkin, j), 0.1f);
    }
    EXPECT_NEAR(fArea, 1.5f * h, 1e-5f);

    // Midpoints that disagree (different normals on the two sides) are not shared.
    CSkin cCrease;
    FillSkin(cCrease,
             {MakeVertex(0, 0, 0), MakeVertex(1.5f, 0, 0), MakeVertex(0.75f, h, 0), MakeVertex(1.5f, 0, 0),
              MakeVertex(0, 0, 0), MakeVertex(0.75f, 0, -h)},
             {0, 1, 2, 3, 4, 5});
    for (std::uint32_t i = 3; i < 6; ++i)
        cCrease.m_pVertices[i].m_vNormal = EyeVec3(0, 1, 0);
    cCrease.Refine(1.0f);
    EXPECT_EQ(cCrease.m_uiNumVertices, 8u);
    EXPECT_EQ(cCrease.m_uiNumIndices, 12u);
}

TEST(SkinRefine, CubeStaysClosed)
{
    CSkin cCube;
    MakeCube(cCube);
    // Density 2: the face diagonals are split first, then half of the cube's edges, where each split
    // runs across to the neighbouring face.
    cCube.Refine(2.0f);
    EXPECT_EQ(cCube.GetTriangleCount(), 36u);

    // Every edge, taken by its end positions, is used by exactly two triangles: no cracks or
    // T-junctions where faces meet.
    std::map<std::pair<std::vector<float>, std::vector<float>>, int> mapEdges;
    float fArea = 0.0f;
    for (std::uint32_t j = 0; j < cCube.m_uiNumIndices; j += 3)
    {
        fArea += TriangleArea(cCube, j);
        for (int k = 0; k < 3; ++k)
        {
            const EyeVec3& a = cCube.m_pVertices[cCube.m_pIndices[j + k]].m_vPosition;
            const EyeVec3& b = cCube.m_pVertices[cCube.m_pIndices[j + (k + 1) % 3]].m_vPosition;
            std::vector<float> va = {a.x, a.y, a.z};
            std::vector<float> vb = {b.x, b.y, b.z};
            if (vb < va)
                std::swap(va, vb);
            ++mapEdges[{va, vb}];
        }
    }
    for (const auto& [cEdge, nUses] : mapEdges)
        EXPECT_EQ(nUses, 2);
    EXPECT_NEAR(fArea, 6.0f, 1e-4f);
    // New vertices lie on the cube and keep their face's normal.
    for (std::uint32_t i = 24; i < cCube.m_uiNumVertices; ++i)
    {
        const SSkinVertex& v = cCube.m_pVertices[i];
        const float fAlong = v.m_vPosition.Dot(v.m_vNormal);
        EXPECT_TRUE(std::fabs(fAlong) < 1e-5f || std::fabs(fAlong - 1.0f) < 1e-5f) << i;
        EXPECT_NEAR(v.m_vNormal.Length(), 1.0f, 1e-6f);
    }
}
