// The cactus sample end to end: its fins computed from the model file, then the program's command-line
// OBJ export read back by an independent reader, whose spine material holds every fin triangle.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "generators/fin/FinNode.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/MeshInfo.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace
{
QString CactusSample()
{
    return QCoreApplication::applicationDirPath() + "/../samples/Cactus.gxm";
}

TEST(FinSample, TheCactussFinsReachTheObjExport)
{
    size_t uiFins = 0;
    size_t uiFinTriangles = 0;
    {
        TestSupport::CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.Open(CactusSample().toStdString(), false));
        cApp.m_pDocument = nullptr;
        cDocument.m_cTreeModel.MarkAllDirty();
        ASSERT_TRUE(cDocument.m_cTreeModel.ComputeModel());
        // The spines are the sample's thorn mesh, stored in the model file: a cone of eight faces, each
        // with its own three corners, at full detail.
        CAssets* pAssets = cDocument.m_cTreeModel.GetAssets();
        ASSERT_NE(pAssets, nullptr);
        const SMeshInfo* pThorn = nullptr;
        int32_t nThorn = -1;
        for (const CAssets::SMesh& rMesh : pAssets->GetMeshes())
            if (rMesh.m_strName == "Thorn")
            {
                nThorn = rMesh.m_nID;
                pThorn = pAssets->GetMeshInfo(nThorn);
            }
        ASSERT_NE(pThorn, nullptr);
        ASSERT_EQ(pThorn->m_vLods.size(), 3u);
        ASSERT_EQ(pThorn->m_vLods[0].m_vVertices.size(), 24u);
        for (CGenerator* pGenerator : cDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (CFinNode* pFin = dynamic_cast<CFinNode*>(pNode))
                {
                    EXPECT_TRUE(pFin->m_bValidPosition);
                    EXPECT_EQ(pFin->m_nMeshId, nThorn);
                    EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumVertices, 24u);
                    EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumIndices, 24u);
                    ++uiFins;
                    uiFinTriangles += pFin->m_sLevel0.m_cSkin.m_uiNumIndices / 3;
                }
    }
    ASSERT_GE(uiFins, 100u);

    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("cactus.obj");
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert("XDG_CONFIG_HOME", cFolder.filePath("settings"));
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.setWorkingDirectory(cFolder.path());
    cProcess.start(QCoreApplication::applicationDirPath() + "/grovix", {CactusSample(), "-export", strObj});
    ASSERT_TRUE(cProcess.waitForStarted(10000));
    ASSERT_TRUE(cProcess.waitForFinished(120000));
    ASSERT_EQ(cProcess.exitCode(), 0) << cProcess.readAllStandardOutput().toStdString();

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t uiSpineFaces = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        const aiMesh* pMesh = pScene->mMeshes[i];
        aiString strName;
        pScene->mMaterials[pMesh->mMaterialIndex]->Get(AI_MATKEY_NAME, strName);
        if (std::string(strName.C_Str()).find("Spines") != std::string::npos)
            uiSpineFaces += pMesh->mNumFaces;
    }
    EXPECT_EQ(uiSpineFaces, uiFinTriangles);
}
} // namespace
