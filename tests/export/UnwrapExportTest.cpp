// End to end: a game export of the broadleaf sample with an atlas lays the tree out on one atlas page,
// and the FBX file, read back by Assimp, has every triangle's texture coordinates inside one cell of
// that page.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/context/UnwrapLayout.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{
struct SAtlasCell
{
    float x0, y0, x1, y1;
    bool Holds(const aiVector3D& p) const
    {
        const float e = 1e-4f;
        return p.x >= x0 - e && p.x <= x1 + e && p.y >= y0 - e && p.y <= y1 + e;
    }
};
std::vector<SAtlasCell> g_vExportCells;
int g_nExportPages = 0;
} // namespace

TEST(UnwrapExport, BroadleafAtlasCoordinatesLieInTheirCells)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
    g_vExportCells.clear();
    g_nExportPages = 0;
    // The page as the renderer receives it: the cells of its groups.
    g_pfnRenderUnwrappedTextures = [](CExportContext& rContext, bool bAtlas, const EyeVec2&, const std::string&,
                                      int nPage, bool)
    {
        ++g_nExportPages;
        if (!bAtlas)
            return;
        for (const auto& [k, g] : rContext.m_mapUnwrapGroups)
            if (k.m_nAtlas == nPage)
                g_vExportCells.push_back({g.m_vPosition.x, g.m_vPosition.y, g.m_vPosition.x + g.m_vSize.x,
                                          g.m_bFullHeight ? 1e9f : g.m_vPosition.y + g.m_vSize.y});
    };
    SExportOptions o;
    o.m_bGame = true;
    o.m_bTextureUnwrapUVs = true;
    o.m_bAtlas = true;
    o.m_bIncludeLightmapUVs = false;
    o.m_nTextureAtlasSize = 1024;
    QTemporaryDir cFolder;
    const QString strPath = cFolder.filePath("x.fbx");
    TAtlasAdjustments mapAdjustments;
    const bool bWritten = CExportManager::Instance()->ExportTree(&cDocument.m_cTreeModel, o, strPath, mapAdjustments);
    g_pfnRenderUnwrappedTextures = nullptr;
    ASSERT_TRUE(bWritten);
    EXPECT_EQ(g_nExportPages, 1);
    ASSERT_GT(g_vExportCells.size(), 1u);

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strPath.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t uiTriangles = 0, uiOutside = 0;
    for (unsigned m = 0; m < pScene->mNumMeshes; ++m)
    {
        const aiMesh* pMesh = pScene->mMeshes[m];
        ASSERT_TRUE(pMesh->HasTextureCoords(0));
        for (unsigned f = 0; f < pMesh->mNumFaces; ++f)
        {
            const aiFace& rFace = pMesh->mFaces[f];
            if (rFace.mNumIndices != 3)
                continue;
            ++uiTriangles;
            const aiVector3D* t = pMesh->mTextureCoords[0];
            const bool bInOne = std::any_of(g_vExportCells.begin(), g_vExportCells.end(),
                                            [&](const SAtlasCell& c)
                                            {
                                                return c.Holds(t[rFace.mIndices[0]]) && c.Holds(t[rFace.mIndices[1]]) &&
                                                       c.Holds(t[rFace.mIndices[2]]);
                                            });
            uiOutside += bInOne ? 0 : 1;
        }
    }
    EXPECT_GT(uiTriangles, 1000u);
    EXPECT_EQ(uiOutside, 0u) << "of " << uiTriangles << " triangles";
}
