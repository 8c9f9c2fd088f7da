// End to end: a game export of the broadleaf sample with an atlas lays the tree out on one atlas page,
// and the FBX file, read back by Assimp, has every triangle's texture coordinates inside one cell of
// that page; a combined export of two trees shares one atlas and its material.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/context/UnwrapLayout.h"
#include "support/GeneratorTestKinds.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <set>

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

// A stick that exports a box at its start with its test's material.
class CUnwrapBoxNode : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CUnwrapBoxNode; }
    void CollectExportBatches(CExportContext* pContext) override
    {
        MakeBoxSkin(m_cSkin, m_vecStart, 0.5f);
        SExportBatch b = MakeBatch(&m_cSkin, m_nMaterial);
        b.m_pNode = this;
        b.m_pGenerator = GetGenerator();
        pContext->AddBatch(b);
    }
    CSkin m_cSkin;
    int32_t m_nMaterial = 1;
};

// A tree of two boxes of one material under the test root.
struct SUnwrapBoxTree
{
    explicit SUnwrapBoxTree(int32_t nMaterial)
    {
        tree.model.GetAssets()->AddMaterial(nMaterial == 1 ? "Bark" : "Leaf", nMaterial);
        // Told apart from the other tree's material, so the merge keeps both.
        tree.model.GetAssets()->GetMaterial(nMaterial)->m_bTwoSided = nMaterial != 1;
        CUnwrapBoxNode* pTemplate = new CUnwrapBoxNode;
        tree.model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&tree.model, pTemplate);
        tree.model.AddGenerator(pGenerator);
        tree.model.CreateLink(tree.pRootGenerator, pGenerator);
        pGenerator->Update();
        for (float x : {0.0f, 3.0f})
        {
            CUnwrapBoxNode* pNode = static_cast<CUnwrapBoxNode*>(pGenerator->CreateNode(1));
            pNode->SetGenerator(pGenerator);
            tree.pRoot->AddChild(pNode, true);
            pGenerator->AddNode(pNode);
            pNode->m_vecStart = EyeVec3(x, 0, 0);
            pNode->m_nMaterial = nMaterial;
        }
    }
    STestTree tree;
};

// What each tree's writer found in its context.
struct SUnwrapWritten
{
    size_t m_uiGroups = 0;
    std::map<int32_t, int32_t> m_mapRemap;
    std::set<int32_t> m_setPolygonMaterials;
    std::set<std::string> m_setMaterialNames;
};

class CUnwrapRecordingExporter : public CRecordingExporter
{
  public:
    CUnwrapRecordingExporter() : CRecordingExporter("uwrec", true) {}
    bool Export(CExportContext* pContext, const std::string& strPath) override
    {
        SUnwrapWritten w;
        w.m_uiGroups = pContext->m_mapUnwrapGroups.size();
        w.m_mapRemap = pContext->m_mapMaterialRemap;
        CollectPolygonMaterials(pContext->m_sRoot, w.m_setPolygonMaterials);
        for (const auto& [strName, pMaterial] : pContext->m_mapMaterialsByName)
            w.m_setMaterialNames.insert(strName);
        m_vWritten.push_back(w);
        return CRecordingExporter::Export(pContext, strPath);
    }
    static void CollectPolygonMaterials(const SExportHierarchy& rObject, std::set<int32_t>& rset)
    {
        for (const auto& [nMaterial, vPolygons] : rObject.m_mapPolygons)
            rset.insert(nMaterial);
        for (const SExportHierarchy* pChild : rObject.m_vChildren)
            if (pChild != nullptr)
                CollectPolygonMaterials(*pChild, rset);
    }
    std::vector<SUnwrapWritten> m_vWritten;
};
} // namespace

// A combined export lays all trees out on one atlas; every tree's writer sees the shared layout and
// draws its polygons with the atlas material.
TEST(UnwrapExport, CombinedTreesShareOneAtlas)
{
    SUnwrapBoxTree a(1);
    SUnwrapBoxTree b(2);
    CUnwrapRecordingExporter cExporter;
    g_nExportPages = 0;
    // Stands in for the renderer: the materials of the page's groups count as drawn into it.
    g_pfnRenderUnwrappedTextures =
        [](CExportContext& rContext, bool, const EyeVec2&, const std::string&, int nPage, bool)
    {
        ++g_nExportPages;
        for (const auto& [k, g] : rContext.m_mapUnwrapGroups)
            if (k.m_nAtlas == nPage)
                rContext.m_mapUnwrapMaterials[k.m_nMaterial] = 0;
    };
    SExportOptions o;
    o.m_bGame = true;
    o.m_bTextureUnwrapUVs = true;
    o.m_bAtlas = true;
    o.m_bIncludeLightmapUVs = false;
    o.m_nGroupHierarchyLevel = 0;
    TAtlasAdjustments mapAdjustments;
    QTemporaryDir cFolder;
    const bool bWritten = CExportManager::Instance()->ExportGame(
        {&a.tree.model, &b.tree.model}, {"a", "b"}, o, cFolder.path(), ".uwrec", "atlas", mapAdjustments);
    g_pfnRenderUnwrappedTextures = nullptr;
    ASSERT_TRUE(bWritten);
    EXPECT_EQ(g_nExportPages, 1);
    ASSERT_EQ(cExporter.m_vWritten.size(), 2u);
    for (const SUnwrapWritten& w : cExporter.m_vWritten)
    {
        EXPECT_EQ(w.m_uiGroups, 2u); // one per material, over both trees
        EXPECT_EQ(w.m_mapRemap, (std::map<int32_t, int32_t>{{1, 23456}, {2, 23456}}));
        EXPECT_EQ(w.m_setPolygonMaterials, std::set<int32_t>({23456}));
        EXPECT_EQ(w.m_setMaterialNames.count("atlas_Mat"), 1u);
        EXPECT_EQ(w.m_setMaterialNames.count("Bark_Mat"), 0u);
    }
}

TEST(UnwrapExport, BroadleafAtlasCoordinatesLieInTheirCells)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
    g_vExportCells.clear();
    g_nExportPages = 0;
    // The page as the renderer receives it: the cells of its groups.
    g_pfnRenderUnwrappedTextures =
        [](CExportContext& rContext, bool bAtlas, const EyeVec2&, const std::string&, int nPage, bool)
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
    const bool bWritten =
        CExportManager::Instance()->ExportTree(&cDocument.m_cTreeModel, o, strPath, mapAdjustments);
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
                                            [&](const SAtlasCell& c) {
                                                return c.Holds(t[rFace.mIndices[0]]) &&
                                                       c.Holds(t[rFace.mIndices[1]]) &&
                                                       c.Holds(t[rFace.mIndices[2]]);
                                            });
            uiOutside += bInOne ? 0 : 1;
        }
    }
    EXPECT_GT(uiTriangles, 1000u);
    EXPECT_EQ(uiOutside, 0u) << "of " << uiTriangles << " triangles";
}
