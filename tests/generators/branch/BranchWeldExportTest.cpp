// A tree of welded limbs exported to OBJ: the limbs' blend skins become batches of their own in the
// trunk's material, and the written file holds the triangles of every branch and blend skin.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QTemporaryDir>

using namespace BranchTest;

TEST(BranchWeldExport, BlendSkinsGoWithTheirLimbsInTheParentsMaterial)
{
    SBranchModel tree;
    tree.model.GetAssets()->AddMaterial("Bark", 1);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
    SBranchModel::SetCurve(pLimbs, "Skin:Welding:Blend:Texture", 2.0f);
    ASSERT_TRUE(tree.Compute());

    size_t nTriangles = 0;
    int nBlended = 0;
    nTriangles += tree.Trunk()->m_sLod0.m_cSkin0.m_uiNumIndices / 3u;
    for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
    {
        nTriangles +=
            pLimb->m_sLod0.m_cSkin0.m_uiNumIndices / 3u + pLimb->m_sLod0.m_cSkin1.m_uiNumIndices / 3u;
        if (pLimb->m_sLod0.m_cSkin1.m_uiNumIndices > 0)
            ++nBlended;
    }
    ASSERT_GT(nBlended, 0);
    {
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        // With vertex blends on (the default) each blend skin becomes a batch of its own in the
        // trunk's material.
        int nBlendCopies = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
            if (rBatch.m_bBlendCopy != 0)
            {
                ++nBlendCopies;
                EXPECT_EQ(rBatch.m_nMaterial, tree.Trunk()->m_nMaterialId);
                ASSERT_NE(rBatch.m_pSkin, nullptr);
                EXPECT_GT(rBatch.m_pSkin->m_uiNumIndices, 0u);
            }
        EXPECT_EQ(nBlendCopies, nBlended);
    }
    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("welded.obj");
    SExportOptions sOptions;
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&tree.model, sOptions, strObj, mapAdjustments));
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t uiTriangles = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        uiTriangles += pScene->mMeshes[i]->mNumFaces;
    EXPECT_GE(uiTriangles, nTriangles);
}
