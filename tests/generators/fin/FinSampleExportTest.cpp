// The cactus sample end to end: its fins computed from the model file, then the program's command-line
// OBJ export read back by an independent reader, whose spine material holds every fin triangle; and a
// game export of every level of detail, whose lower levels hold the fins too.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "generators/common/KindRecords.h"
#include "generators/fin/FinNode.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/SplineProperty.h"
#include "support/ProgramRun.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// The faces of an OBJ file by material name, as Assimp reads them.
std::map<std::string, size_t> FacesByMaterial(const QString& strObj)
{
    std::map<std::string, size_t> mapFaces;
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    EXPECT_NE(pScene, nullptr) << cImporter.GetErrorString();
    if (pScene == nullptr)
        return mapFaces;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        const aiMesh* pMesh = pScene->mMeshes[i];
        aiString strName;
        pScene->mMaterials[pMesh->mMaterialIndex]->Get(AI_MATKEY_NAME, strName);
        mapFaces[strName.C_Str()] += pMesh->mNumFaces;
    }
    return mapFaces;
}

// The cactus with three levels of detail that keep every decoration, exported level by level from the
// command line: each level's OBJ holds the fins, the lower levels from the thorn mesh's coarser levels.
TEST(FinSample, TheCactussFinsReachEveryLevelOfAGameExport)
{
    QTemporaryDir cFolder;
    const QString strModel = cFolder.filePath("cactus_lods.gxm");
    size_t auiFinTriangles[3] = {};
    {
        TestSupport::CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.Open(CactusSample().toStdString(), false));
        cApp.m_pDocument = nullptr;
        CTreeModel& rModel = cDocument.m_cTreeModel;
        // The model's level-of-detail settings live on the tree generator, as the property bar shows them.
        ASSERT_NE(rModel.m_pRootNode, nullptr);
        CGenerator* pTree = rModel.m_pRootNode->GetGenerator();
        ASSERT_NE(pTree, nullptr);
        EyeProperty* pEnabled = pTree->FindProperty("Dynamic LOD:Enabled");
        EyeProperty* pNumber = pTree->FindProperty("Dynamic LOD:Number");
        EyeProperty* pDecorations = pTree->FindProperty("Dynamic LOD:Decorations");
        ASSERT_NE(pEnabled, nullptr);
        ASSERT_NE(pNumber, nullptr);
        ASSERT_TRUE(pDecorations != nullptr && pDecorations->IsSplineProperty());
        pEnabled->SetBool(true);
        pNumber->SetInt(3);
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pDecorations);
        pCurve->GetProfileSpline().SetPreset(KindCurvePreset("Max"));
        pCurve->NotifyChanged();
        rModel.UpdateDynamicLodSettings();
        ASSERT_TRUE(rModel.m_bLodEnabled);
        ASSERT_EQ(rModel.m_nLodCount, 3);
        ASSERT_TRUE(cDocument.Save(strModel.toStdString(), true, false));
        // The fins' triangles of every level as the program computes them.
        rModel.MarkAllDirty();
        ASSERT_TRUE(rModel.ComputeModel());
        rModel.ComputeLods();
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (CFinNode* pFin = dynamic_cast<CFinNode*>(pNode))
                    for (int32_t k = 0; k < 3; ++k)
                    {
                        const SFinLodLevel* pLevel = pFin->GetLevel(k);
                        ASSERT_NE(pLevel, nullptr);
                        if (!pLevel->m_bSkipped)
                            auiFinTriangles[k] += pLevel->m_cSkin.m_uiNumIndices / 3;
                    }
    }

    QFile cOptions(cFolder.filePath("lods.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nLodHighest=false\nLodAll=true\nLodAllBillboard=false\nLodBillboard=false\n");
    cOptions.close();
    const SProgramRun sRun = RunProgramOffscreen(
        {strModel, "-export_options", cOptions.fileName(), "-export_game", cFolder.filePath("x.obj")},
        cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    // The full level keeps the file's name, the lower ones add their number.
    const QStringList astrLevels = {"x.obj", "x_LOD1.obj", "x_LOD2.obj"};
    for (const QString& strLevel : astrLevels)
        ASSERT_TRUE(QFile::exists(cFolder.filePath(strLevel))) << strLevel.toStdString();
    // The game export packs the fins' material into an atlas of its own: in every level one material
    // holds exactly the fins' triangles of that level.
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(astrLevels[k].toStdString());
        ASSERT_GT(auiFinTriangles[k], 0u);
        const std::map<std::string, size_t> mapFaces = FacesByMaterial(cFolder.filePath(astrLevels[k]));
        const bool bFins =
            std::any_of(mapFaces.begin(), mapFaces.end(),
                        [&](const auto& rEntry) { return rEntry.second == auiFinTriangles[k]; });
        EXPECT_TRUE(bFins) << auiFinTriangles[k];
    }
    // The lower levels take the thorn mesh's coarser levels.
    EXPECT_LT(auiFinTriangles[1], auiFinTriangles[0]);
    EXPECT_LT(auiFinTriangles[2], auiFinTriangles[1]);
}
} // namespace
