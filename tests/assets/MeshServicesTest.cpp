// The library's services on loaded mesh levels: quads paired from triangles and back, tangent frames,
// the lightmap-UV overlap check, vertex radii and the combined levels of a chain of meshes.

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"

#include <gtest/gtest.h>

namespace MeshServicesTest
{
SMeshData LevelOf(const std::vector<EyeVec3>& vPositions, const std::vector<uint32_t>& vIndices,
                  const std::vector<EyeVec2>& vTexCoords = {})
{
    SMeshData sLevel;
    for (size_t i = 0; i < vPositions.size(); ++i)
    {
        SMeshVertex sVertex;
        sVertex.m_vPosition = vPositions[i];
        sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        if (i < vTexCoords.size())
            sVertex.m_vTexCoords = vTexCoords[i];
        sLevel.m_vVertices.push_back(sVertex);
    }
    sLevel.m_vIndices = vIndices;
    return sLevel;
}
} // namespace MeshServicesTest

using namespace MeshServicesTest;

TEST(MeshServicesTest, TrianglesPairIntoQuadsAndBack)
{
    const std::vector<EyeVec3> vSquare = {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0),
                                          EyeVec3(0, 1, 0), EyeVec3(2, 0, 0)};
    const struct
    {
        const char* m_szCase;
        std::vector<uint32_t> m_vTriangles;
        std::vector<uint32_t> m_vQuads;
        std::vector<uint32_t> m_vTrianglesAgain;
    } c_aCases[] = {
        // The unit square: one quad, its diagonal 0-2 the one with the larger half areas.
        {"square", {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 1, 2, 3}},
        {"lone triangle", {1, 4, 2}, {1, 4, 2, 2}, {1, 4, 2}},
        // Three triangles: the rectangular pair wins, the sliver stays a triangle.
        {"square and a sliver",
         {0, 1, 2, 0, 2, 3, 1, 4, 2},
         {0, 1, 2, 3, 1, 4, 2, 2},
         {0, 1, 3, 1, 2, 3, 1, 4, 2}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        SMeshData sLevel = LevelOf(vSquare, c.m_vTriangles);
        CAssets::SyncTrianglesAndQuads(sLevel, false);
        EXPECT_EQ(sLevel.m_vQuadIndices, c.m_vQuads);
        EXPECT_EQ(sLevel.m_vIndices, c.m_vTriangles);
        sLevel.m_vIndices.clear();
        CAssets::SyncTrianglesAndQuads(sLevel, true);
        EXPECT_EQ(sLevel.m_vIndices, c.m_vTrianglesAgain);
    }
    // Without the keep flag quads that stand beside triangles join the quads paired from them.
    SMeshData sMixed = LevelOf(vSquare, {0, 1, 2, 0, 2, 3});
    sMixed.m_vQuadIndices = {1, 4, 2, 2};
    CAssets::SyncTrianglesAndQuads(sMixed, false);
    EXPECT_EQ(sMixed.m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 3, 1, 4, 2, 2}));
    EXPECT_EQ(sMixed.m_vIndices, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3, 1, 4, 2}));
}

TEST(MeshServicesTest, UVOverlapClearsTheLightmapFlag)
{
    const struct
    {
        const char* m_szCase;
        std::vector<EyeVec2> m_vTexCoords;
        bool m_bLightmapUVs;
    } c_aCases[] = {
        {"strip sharing corners", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 2}}, true},
        {"fourth vertex inside the first triangle", {{0, 0}, {1, 0}, {1, 1}, {0.7f, 0.3f}, {0.5f, 2}}, false},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        SMeshInfo sMesh;
        sMesh.m_vLods[0] = LevelOf(
            {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(0, 1, 0), EyeVec3(0, 2, 0)},
            {0, 1, 2, 0, 2, 3, 3, 2, 4}, c.m_vTexCoords);
        CAssets::CheckMeshUVOverlap(sMesh, 0);
        EXPECT_EQ(sMesh.m_bLightmapUVs, c.m_bLightmapUVs);
        EXPECT_EQ(sMesh.m_vLods[0].m_vVertices[3].m_vLightmapTexCoords, c.m_vTexCoords[3]);
    }
}

TEST(MeshServicesTest, TangentFramesAndRadii)
{
    SMeshVertex sVertex;
    sVertex.m_vNormal = EyeVec3(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(CAssets::FillTangentFrame(sVertex));
    EXPECT_EQ(sVertex.m_vBinormal, EyeVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(sVertex.m_vTangent, EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(CAssets::FillTangentFrame(sVertex));

    SMeshData sLevel = LevelOf({EyeVec3(0, 0, 0), EyeVec3(3, 4, 0), EyeVec3(0, 0, 2.5f)}, {0, 1, 2});
    CAssets::ComputeVertexRadii(sLevel);
    EXPECT_EQ(sLevel.m_vVertexRadii, (std::vector<float>{0.0f, 1.0f, 0.5f}));
    SMeshData sOrigin = LevelOf({EyeVec3(0, 0, 0), EyeVec3(0, 0, 0)}, {});
    CAssets::ComputeVertexRadii(sOrigin);
    EXPECT_EQ(sOrigin.m_vVertexRadii, (std::vector<float>{0.0f, 0.0f}));
}

// A chain of meshes gives one record of all their levels, each later mesh at its size relative to the
// first; a chain that comes back to its start stops there.
TEST(MeshServicesTest, ChainedMeshesCombineTheirLevels)
{
    CAssets cAssets(nullptr);
    const int32_t anIds[2] = {cAssets.GetMeshes()[cAssets.AddMesh("Near", -1)].m_nID,
                              cAssets.GetMeshes()[cAssets.AddMesh("Far", -1)].m_nID};
    for (int m = 0; m < 2; ++m)
    {
        CAssets::SMesh& rMesh = *cAssets.GetMesh(anIds[m]);
        for (int nLevel = 0; nLevel < (m == 0 ? 3 : 2); ++nLevel)
        {
            rMesh.m_vLods[static_cast<size_t>(nLevel)] =
                LevelOf({EyeVec3(1, 0, 0), EyeVec3(0, 1, 0), EyeVec3(0, 0, 1)}, {0, 1, 2});
            rMesh.m_vLods[static_cast<size_t>(nLevel)].m_fOrigScale = m == 0 ? 2.0f : 6.0f;
        }
    }
    cAssets.GetMesh(anIds[0])->m_nMoreLodsMeshID = anIds[1];
    cAssets.GetMesh(anIds[1])->m_nMoreLodsMeshID = anIds[0];
    cAssets.BuildMoreLodsMeshes();
    const SMeshInfo* pNear = cAssets.GetMeshInfo(anIds[0]);
    ASSERT_NE(pNear, nullptr);
    ASSERT_EQ(pNear->m_vLods.size(), 5u);
    EXPECT_EQ(pNear->m_vLods[2].m_vVertices[0].m_vPosition, EyeVec3(1, 0, 0));
    EXPECT_EQ(pNear->m_vLods[3].m_vVertices[0].m_vPosition, EyeVec3(3, 0, 0));
    EXPECT_EQ(pNear->m_strName, "Near");
    const SMeshInfo* pFar = cAssets.GetMeshInfo(anIds[1]);
    ASSERT_EQ(pFar->m_vLods.size(), 5u);
    EXPECT_EQ(pFar->m_vLods[2].m_vVertices[0].m_vPosition, EyeVec3(1.0f / 3.0f, 0, 0));

    // Without a chain the mesh answers for itself again, with three levels (one of them empty).
    cAssets.GetMesh(anIds[1])->m_nMoreLodsMeshID = -1;
    cAssets.GetMesh(anIds[0])->m_nMoreLodsMeshID = -1;
    cAssets.BuildMoreLodsMeshes();
    EXPECT_EQ(cAssets.GetMeshInfo(anIds[1]), static_cast<SMeshInfo*>(cAssets.GetMesh(anIds[1])));
    cAssets.GetMesh(anIds[1])->m_nMoreLodsMeshID = 999;
    cAssets.BuildMoreLodsMeshes();
    ASSERT_EQ(cAssets.GetMeshInfo(anIds[1])->m_vLods.size(), 3u);
    EXPECT_TRUE(cAssets.GetMeshInfo(anIds[1])->m_vLods[2].m_vVertices.empty());
}
