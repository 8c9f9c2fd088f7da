// The zone sample's moss patches in the exported files: the export batches hold the zones' meshes, and
// the OBJ and FBX files, read back with Assimp, carry exactly their triangles beside the rest of the tree
// (the same model with the patches left out of the model has that many triangles fewer).

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "generators/zone/ZoneNode.h"
#include "model/file/TreeDocument.h"
#include "support/ProgramRun.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{
// Triangles of every mesh Assimp reads from the file; -1 when it cannot read it.
long long AssimpTriangles(const QString& strPath)
{
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strPath.toStdString(), aiProcess_Triangulate);
    EXPECT_NE(pScene, nullptr) << strPath.toStdString() << ": " << cImporter.GetErrorString();
    if (pScene == nullptr)
        return -1;
    long long n = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        n += pScene->mMeshes[i]->mNumFaces;
    return n;
}
} // namespace

TEST(ZoneSampleExport, ZoneMeshesReachTheObjAndFbxFiles)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    // The sample, and a copy whose moss patches are left out of the model.
    const QString strWithout = cFolder.filePath("without.gxm");
    size_t nZoneTriangles = 0;
    {
        TestSupport::CSampleReadApp cApp;
        CTreeDocument cDocument;
        ASSERT_TRUE(cApp.OpenSample(cDocument, "ZoneShoots.gxm"));
        CTreeModel& rModel = cDocument.m_cTreeModel;
        rModel.MarkAllDirty();
        rModel.ComputeModel();
        rModel.RebuildGeneratorBatches(0, false);
        CExportContext cContext(&rModel, SExportOptions());
        rModel.CollectExportData(cContext);
        size_t nZoneBatches = 0;
        for (const SExportBatch& b : cContext.m_vBatches)
            if (dynamic_cast<CZoneNode*>(b.m_pNode) != nullptr)
            {
                ++nZoneBatches;
                EXPECT_EQ(b.m_eGeometryType, eExportMeshes);
                ASSERT_NE(b.m_pSkin, nullptr);
                nZoneTriangles += b.m_pSkin->GetTriangleCount();
            }
        // Patches of the 32-triangle moss mesh.
        EXPECT_GE(nZoneBatches, 1u);
        EXPECT_EQ(nZoneTriangles, 32u * nZoneBatches);

        CGenerator* pPatches = nullptr;
        for (CGenerator* p : rModel.m_vGenerators)
            if (p->GetName() == "Moss patches")
                pPatches = p;
        ASSERT_NE(pPatches, nullptr);
        pPatches->FindProperty("Meshes:Include in model")->SetBool(false);
        pPatches->EyePropertyContainer::Update();
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.Save(strWithout.toStdString(), false, false));
        cApp.m_pDocument = nullptr;
    }
    struct SFile
    {
        const char* m_szName;
        long long m_nWith = -1, m_nWithout = -1;
    };
    SFile aFiles[] = {{"x.obj"}, {"x.fbx"}};
    for (SFile& f : aFiles)
    {
        SCOPED_TRACE(f.m_szName);
        for (const bool bWith : {true, false})
        {
            QTemporaryDir cOut;
            const SProgramRun sRun =
                RunProgramOffscreen({bWith ? SampleModelPath("ZoneShoots.gxm") : strWithout, "-export",
                                     cOut.filePath(f.m_szName)},
                                    cOut.path());
            ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
            (bWith ? f.m_nWith : f.m_nWithout) = AssimpTriangles(cOut.filePath(f.m_szName));
        }
        EXPECT_GT(f.m_nWithout, 0);
        EXPECT_EQ(f.m_nWith - f.m_nWithout, static_cast<long long>(nZoneTriangles));
    }
    EXPECT_EQ(aFiles[0].m_nWith, aFiles[1].m_nWith) << "the OBJ and the FBX file hold the same triangles";
}
