// The palm sample end to end: its fronds computed from the model file, then the program's command-line
// OBJ export read back by an independent reader, whose frond material holds every frond triangle.

#include "support/ProgramRun.h"
#include "tests/generators/frond/FrondTestSupport.h"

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
// The path starts from the test executable's folder, so the working directory does not matter. The
// in-process compute and the exporting program read the same file.
QString PalmSample()
{
    return QCoreApplication::applicationDirPath() + "/../samples/Palm.gxm";
}

TEST(FrondSample, ThePalmsFrondsReachTheObjExport)
{
    // The fronds as the program computes them from the file.
    size_t uiFronds = 0;
    size_t uiFrondTriangles = 0;
    {
        TestSupport::CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.Open(PalmSample().toStdString(), false));
        // The document is destroyed before the app, being declared after it, so the app's pointer
        // to it is cleared once the file is open.
        cApp.m_pDocument = nullptr;
        cDocument.m_cTreeModel.MarkAllDirty();
        ASSERT_TRUE(cDocument.m_cTreeModel.ComputeModel());
        for (CGenerator* pGenerator : cDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (CFrondNode* pFrond = dynamic_cast<CFrondNode*>(pNode))
                {
                    EXPECT_TRUE(pFrond->m_bValidPosition);
                    ++uiFronds;
                    // Three indices make one triangle. Only the full-detail front skin is summed:
                    // it already holds both faces of a two-sided frond, while a separate back skin
                    // would not be counted.
                    uiFrondTriangles += pFrond->m_sLevel0.m_cFront.m_uiNumIndices / 3;
                }
    }
    // Without these two lower bounds, a model with no fronds and an export with none would agree
    // at 0 and pass.
    ASSERT_GE(uiFronds, 10u);
    ASSERT_GT(uiFrondTriangles, 0u);

    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("palm.obj");
    const SProgramRun sRun = RunProgramOffscreen({PalmSample(), "-export", strObj}, cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;

    Assimp::Importer cImporter;
    // Triangulating makes each polygon count as its triangles, a quad as 2, so face counts compare
    // with indices / 3. The importer owns the scene and must outlive its use.
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t uiLeafFaces = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        const aiMesh* pMesh = pScene->mMeshes[i];
        aiString strName;
        pScene->mMaterials[pMesh->mMaterialIndex]->Get(AI_MATKEY_NAME, strName);
        // The export may split one material over several meshes, so the faces of each mesh whose
        // material name contains "Leaf" are added up.
        if (std::string(strName.C_Str()).find("Leaf") != std::string::npos)
            uiLeafFaces += pMesh->mNumFaces;
    }
    EXPECT_EQ(uiLeafFaces, uiFrondTriangles);
}
} // namespace
