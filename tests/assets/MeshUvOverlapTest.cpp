// The texture-overlap check of a loaded mesh level (a vertex inside another triangle in texture space
// keeps the mesh from using its texture coordinates as lightmap coordinates): the same answer as the
// check that tested every triangle against every vertex in its texture column, for small meshes with
// and without overlaps, and a mesh without texture coordinates (every coordinate (0, 0), which made
// that check quadratic) loads in a fraction of the time it took.

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"
#include "support/AddressSpaceBound.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
float UvCross(const EyeVec2& a, const EyeVec2& b)
{
    return a.x * b.y - a.y * b.x;
}

// The check as it was: every vertex whose u lies in the triangle's u range and that is no corner of it,
// against the triangle.
bool ColumnScanOverlap(const SMeshData& rLevel)
{
    const std::vector<SMeshVertex>& v = rLevel.m_vVertices;
    for (size_t t = 0; t + 2 < rLevel.m_vIndices.size(); t += 3)
    {
        const uint32_t* c = rLevel.m_vIndices.data() + t;
        const EyeVec2 t0 = v[c[0]].m_vTexCoords, t1 = v[c[1]].m_vTexCoords, t2 = v[c[2]].m_vTexCoords;
        const float fMinU = std::min({t0.x, t1.x, t2.x}), fMaxU = std::max({t0.x, t1.x, t2.x});
        const float fArea = UvCross(t1 - t0, t2 - t0);
        for (uint32_t i = 0; i < v.size(); ++i)
        {
            const EyeVec2 p = v[i].m_vTexCoords;
            if (i == c[0] || i == c[1] || i == c[2] || p.x < fMinU || p.x > fMaxU)
                continue;
            const float fA = UvCross(t1 - t0, p - t0);
            const float fW = UvCross(t0 - t2, p - t2);
            const bool bSameSign = (fA > 0.0f && fW > 0.0f) || (fA < 0.0f && fW < 0.0f);
            if (bSameSign &&
                (fArea < 0.0f ? (fW < -1e-7f && fArea <= fA + fW) : (fW > 1e-7f && fArea >= fA + fW)))
                return true;
        }
    }
    return false;
}

// What the program's check says: true when it refuses the coordinates for lightmaps.
bool ProgramFindsOverlap(const SMeshData& rLevel)
{
    SMeshInfo sMesh;
    sMesh.m_vLods.assign(1, rLevel);
    sMesh.m_bLightmapUVs = true;
    CAssets::CheckMeshUVOverlap(sMesh, 0);
    return !sMesh.m_bLightmapUVs;
}

SMeshData UvMesh(const std::vector<EyeVec2>& vCoords, const std::vector<uint32_t>& vTriangles)
{
    SMeshData sLevel;
    sLevel.m_vVertices.resize(vCoords.size());
    for (size_t i = 0; i < vCoords.size(); ++i)
        sLevel.m_vVertices[i].m_vTexCoords = vCoords[i];
    sLevel.m_vIndices = vTriangles;
    return sLevel;
}
} // namespace

TEST(MeshUvOverlap, SmallMeshesGiveTheColumnScansAnswer)
{
    const struct
    {
        const char* m_szWhat;
        SMeshData m_sLevel;
        bool m_bOverlap;
    } c_aCases[] = {
        {"two separate triangles",
         UvMesh({{0, 0}, {1, 0}, {0, 1}, {2, 0}, {3, 0}, {2, 1}}, {0, 1, 2, 3, 4, 5}), false},
        {"a corner inside the other triangle",
         UvMesh({{0, 0}, {1, 0}, {0, 1}, {0.2f, 0.2f}, {3, 0}, {2, 1}}, {0, 1, 2, 3, 4, 5}), true},
        {"the same, wound the other way",
         UvMesh({{0, 0}, {0, 1}, {1, 0}, {0.2f, 0.2f}, {3, 0}, {2, 1}}, {0, 1, 2, 3, 4, 5}), true},
        {"a quad of two triangles", UvMesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}), false},
        {"a quad folded over itself", UvMesh({{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.4f}}, {0, 1, 2, 0, 2, 3}),
         true},
        {"no texture coordinates", UvMesh({{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0, 1, 2, 1, 2, 3}), false},
        {"a seam: a second vertex on a corner", UvMesh({{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {0, 1, 2}), false},
        {"a second vertex on an edge", UvMesh({{0, 0}, {1, 0}, {0, 1}, {0.5f, 0}}, {0, 1, 2}), false},
        // The edge from the second corner to the third counts as inside.
        {"a second vertex on the slanted edge", UvMesh({{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}}, {0, 1, 2}),
         true},
        {"two vertices on one inside point",
         UvMesh({{0, 0}, {1, 0}, {0, 1}, {0.1f, 0.1f}, {0.1f, 0.1f}}, {0, 1, 2}), true},
        {"a point just outside, beside the triangle",
         UvMesh({{0, 0}, {1, 0}, {0, 1}, {0.5f, -1e-6f}}, {0, 1, 2}), false},
        {"a point far below, in the triangle's column",
         UvMesh({{0, 0}, {1, 0}, {0, 1}, {0.2f, -5}}, {0, 1, 2}), false},
        {"a coordinate that is no number",
         UvMesh({{0, 0}, {1, 0}, {0, 1}, {std::nanf(""), 0.2f}, {0.2f, std::nanf("")}}, {0, 1, 2}), false},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        EXPECT_EQ(ColumnScanOverlap(c.m_sLevel), c.m_bOverlap);
        EXPECT_EQ(ProgramFindsOverlap(c.m_sLevel), c.m_bOverlap);
    }

    // Meshes of corners on a coarse lattice (shared and repeated coordinates, points on edges and
    // corners) and of random coordinates, overlapping or not.
    std::mt19937 cRandom(7);
    int nOverlapping = 0;
    for (int nMesh = 0; nMesh < 400; ++nMesh)
    {
        const bool bLattice = nMesh % 2 == 0;
        const int nVertices = 3 + static_cast<int>(cRandom() % 30);
        std::vector<EyeVec2> vCoords;
        for (int i = 0; i < nVertices; ++i)
            vCoords.emplace_back(bLattice ? static_cast<float>(cRandom() % 5) * 0.25f
                                          : std::uniform_real_distribution<float>(-2.0f, 2.0f)(cRandom),
                                 bLattice ? static_cast<float>(cRandom() % 5) * 0.25f
                                          : std::uniform_real_distribution<float>(-2.0f, 2.0f)(cRandom));
        std::vector<uint32_t> vTriangles;
        const int nTriangles = 1 + static_cast<int>(cRandom() % 12);
        for (int i = 0; i < 3 * nTriangles; ++i)
            vTriangles.push_back(cRandom() % static_cast<uint32_t>(nVertices));
        const SMeshData sLevel = UvMesh(vCoords, vTriangles);
        const bool bExpected = ColumnScanOverlap(sLevel);
        nOverlapping += bExpected ? 1 : 0;
        EXPECT_EQ(ProgramFindsOverlap(sLevel), bExpected) << "mesh " << nMesh;
    }
    // Both answers occur often enough to matter.
    EXPECT_GT(nOverlapping, 40);
    EXPECT_LT(nOverlapping, 360);
}

// A 300 x 300 grid OBJ without texture coordinates took many times as long to load as the same grid
// with coordinates (a minute under a sanitizer build); a larger level without coordinates did not
// finish. Both run in a child first, bounded in time.
TEST(MeshUvOverlap, AGridWithoutTextureCoordinatesLoadsQuickly)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strPath = cFolder.filePath("grid.obj").toStdString();
    {
        std::ofstream cFile(strPath);
        constexpr int c_nSide = 300;
        for (int y = 0; y <= c_nSide; ++y)
            for (int x = 0; x <= c_nSide; ++x)
                cFile << "v " << x << " " << y << " 0\n";
        for (int y = 0; y < c_nSide; ++y)
            for (int x = 0; x < c_nSide; ++x)
            {
                const int n = y * (c_nSide + 1) + x + 1;
                cFile << "f " << n << " " << n + 1 << " " << n + c_nSide + 2 << " " << n + c_nSide + 1
                      << "\n";
            }
    }
    size_t nTriangles = 0;
    bool bLightmapUVs = false;
    auto Load = [&]()
    {
        CAssets cAssets(nullptr);
        CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Grid", -1)];
        rMesh.m_vLods[0].m_strFilename = strPath;
        if (cAssets.LoadMeshFile(rMesh, 0))
            nTriangles = rMesh.m_vLods[0].m_vIndices.size() / 3;
        bLightmapUVs = rMesh.m_bLightmapUVs;
    };
    // The check alone on a level of 600,000 vertices without coordinates and twice as many triangles,
    // where the check as it was would look at 7 * 10^11 pairs.
    bool bLargeLevelUVs = false;
    auto CheckLargeLevel = [&]()
    {
        constexpr uint32_t c_nVertices = 600000;
        SMeshInfo sMesh;
        sMesh.m_vLods.resize(1);
        SMeshData& rLevel = sMesh.m_vLods[0];
        rLevel.m_vVertices.resize(c_nVertices);
        rLevel.m_vIndices.reserve(6 * size_t(c_nVertices));
        for (uint32_t n = 0; n < 2 * c_nVertices; ++n)
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(),
                                     {n % c_nVertices, (n + 1) % c_nVertices, (n + 2) % c_nVertices});
        sMesh.m_bLightmapUVs = true;
        CAssets::CheckMeshUVOverlap(sMesh, 0);
        bLargeLevelUVs = sMesh.m_bLightmapUVs;
    };
    // Well under a second each; the check as it was took many seconds for the grid file and hours for
    // the large level. The alarm is the hang guard.
    ASSERT_TRUE(RunsWithinAddressSpace(size_t(2) << 30,
                                       [&]()
                                       {
                                           alarm(120);
                                           Load();
                                           CheckLargeLevel();
                                           if (nTriangles != 180000u || !bLargeLevelUVs)
                                               _exit(4);
                                       }));
    Load();
    EXPECT_EQ(nTriangles, 180000u);
    EXPECT_TRUE(bLightmapUVs) << "coordinates that are all (0, 0) overlap nowhere";
    CheckLargeLevel();
    EXPECT_TRUE(bLargeLevelUVs);
}

// One stray coordinate far off a 300 x 300 grid of [0, 1] coordinates put nearly every coordinate into
// one cell of a grid over the bounds, and the check became quadratic again. The grid gives its answer
// quickly, without and with one vertex moved into a neighbouring triangle.
TEST(MeshUvOverlap, AStrayCoordinateKeepsTheCheckQuick)
{
    constexpr int c_nSide = 300;
    std::vector<EyeVec2> vCoords;
    std::vector<uint32_t> vTriangles;
    for (int y = 0; y <= c_nSide; ++y)
        for (int x = 0; x <= c_nSide; ++x)
            vCoords.emplace_back(float(x) / c_nSide, float(y) / c_nSide);
    for (int y = 0; y < c_nSide; ++y)
        for (int x = 0; x < c_nSide; ++x)
        {
            const uint32_t n = uint32_t(y * (c_nSide + 1) + x);
            vTriangles.insert(vTriangles.end(),
                              {n, n + 1, n + c_nSide + 2, n, n + c_nSide + 2, n + c_nSide + 1});
        }
    // A vertex of no triangle, far away in both directions.
    vCoords.emplace_back(1000.0f, 1000.0f);
    const SMeshData sClean = UvMesh(vCoords, vTriangles);
    // The middle vertex of the grid moved into a triangle of the next cell but one.
    const size_t nMiddle = size_t(c_nSide / 2) * (c_nSide + 1) + c_nSide / 2;
    vCoords[nMiddle].x += 1.6f / c_nSide;
    vCoords[nMiddle].y += 0.3f / c_nSide;
    const SMeshData sMoved = UvMesh(vCoords, vTriangles);
    bool bCleanOverlaps = true;
    bool bMovedOverlaps = false;
    auto Check = [&]()
    {
        bCleanOverlaps = ProgramFindsOverlap(sClean);
        bMovedOverlaps = ProgramFindsOverlap(sMoved);
    };
    // Well under a second; the grid over the bounds took several seconds on many cores.
    ASSERT_TRUE(RunsWithinAddressSpace(size_t(2) << 30,
                                       [&]()
                                       {
                                           alarm(5);
                                           // The OpenMP threads of earlier tests are not in the child.
                                           omp_set_num_threads(1);
                                           Check();
                                       }));
    Check();
    EXPECT_FALSE(bCleanOverlaps);
    EXPECT_TRUE(bMovedOverlaps);
}
