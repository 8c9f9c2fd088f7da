// The limb-mesh sample end to end: opened from its model file and computed, every limb carries the limb
// mesh bent along it and welded onto the trunk, and twigs grow on the meshes; the program's game-engine
// export of it (the engine's chunk file, read back by our own reader) holds every triangle of the meshes
// and their welds under the limb material.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/MeshInfo.h"
#include "support/CgfReader.h"
#include "support/ProgramRun.h"
#include "support/SampleReadApp.h"

#include <QCoreApplication>
#include <QTemporaryDir>

TEST(BranchMeshSample, TheLimbMeshesAreWeldedToTheTrunkAndCarryTwigs)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.m_pDocument = &cDocument;
    ASSERT_TRUE(cDocument.Open(
        (QCoreApplication::applicationDirPath() + "/../samples/LimbMeshes.gxm").toStdString(), false));
    cApp.m_pDocument = nullptr;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    const SMeshInfo* pLimb = nullptr;
    int32_t nLimb = -1;
    for (const CAssets::SMesh& rMesh : rModel.GetAssets()->GetMeshes())
        if (rMesh.m_strName == "Limb")
        {
            nLimb = rMesh.m_nID;
            pLimb = rModel.GetAssets()->GetMeshInfo(nLimb);
        }
    ASSERT_NE(pLimb, nullptr);
    size_t nMeshes = 0, nTwigs = 0;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (auto* pMesh = dynamic_cast<CBranchMeshNode*>(pNode))
            {
                SCOPED_TRACE(nMeshes);
                ++nMeshes;
                EXPECT_TRUE(pMesh->m_bValidPosition);
                EXPECT_NE(pMesh->m_pFollowedBranch, nullptr);
                EXPECT_EQ(pMesh->m_nMeshId, nLimb);
                EXPECT_EQ(pMesh->m_sLod0.m_cMesh.m_uiNumVertices, pLimb->m_vLods[0].m_vVertices.size());
                EXPECT_TRUE(pMesh->m_bWeldComputed);
                EXPECT_FALSE(pMesh->m_bWeldFailed);
                EXPECT_GT(pMesh->m_sLod0.m_cWeld.m_uiNumIndices, 0u);
                for (EyeDisplayObject* pChild : pMesh->GetChildren())
                    if (pChild->IsNode() && static_cast<CNode*>(pChild)->m_bValidPosition)
                        ++nTwigs;
            }
    EXPECT_GE(nMeshes, 4u);
    EXPECT_GE(nTwigs, 4u * nMeshes);
}

TEST(BranchMeshGameExport, TheEnginesChunkFileHoldsEveryMeshAndWeldTriangleUnderTheLimbMaterial)
{
    // The program's own triangles of the meshes, computed here from the same model file.
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.m_pDocument = &cDocument;
    ASSERT_TRUE(cDocument.Open(SampleModelPath("LimbMeshes.gxm").toStdString(), false));
    cApp.m_pDocument = nullptr;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    // The triangles of the game export's batches of the meshes, those with three corners: the weld leaves
    // the triangles it cut out of a mesh as (0, 0, 0) entries, which a chunk file has no face for.
    int32_t nFaces = 0;
    std::string strLimbMaterial;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (auto* pMesh = dynamic_cast<CBranchMeshNode*>(pNode))
            {
                const CAssets::SMaterial* pMaterial = rModel.GetAssets()->GetMaterial(pMesh->m_nMaterialId);
                ASSERT_NE(pMaterial, nullptr);
                strLimbMaterial = pMaterial->m_strName + "_Mat";
                SExportOptions o;
                o.m_bGame = true;
                CExportContext cBatches(&rModel, o);
                pMesh->CollectExportBatches(&cBatches);
                ASSERT_EQ(cBatches.m_vBatches.size(), 2u) << "the mesh and its weld";
                for (const SExportBatch& b : cBatches.m_vBatches)
                    for (int64_t t = b.m_nFirstTriangleIndex; t + 2 < b.m_nEndTriangleIndex; t += 3)
                    {
                        const uint32_t* pI = b.m_pSkin->m_pIndices + t;
                        nFaces += pI[0] != pI[1] && pI[1] != pI[2] && pI[0] != pI[2] ? 1 : 0;
                    }
            }
    ASSERT_GT(nFaces, 0);

    QTemporaryDir cWork;
    const QString strFile = cWork.filePath("limbs.cgf");
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("LimbMeshes.gxm"), "-export_game", strFile}, cWork.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    EXPECT_EQ(sRun.strOutput.find("<error>"), std::string::npos) << sRun.strOutput;
    SCgfReadFile f;
    ASSERT_TRUE(ReadCgfFile(strFile.toStdString(), f));
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    ASSERT_FALSE(f.m_vMaterials.empty());
    const std::vector<std::string>& vNames = f.m_vMaterials[0].m_vSubMaterialNames;
    const auto it = std::find(vNames.begin(), vNames.end(), strLimbMaterial);
    ASSERT_NE(it, vNames.end()) << strLimbMaterial;
    const int32_t nLimb = int32_t(it - vNames.begin());
    int32_t nRead = 0, nAll = 0;
    for (const SCgfReadMesh& rMesh : f.m_vMeshes)
        for (const auto& face : rMesh.m_vFaces)
        {
            ++nAll;
            nRead += face[3] == nLimb ? 1 : 0;
        }
    EXPECT_EQ(nRead, nFaces);
    EXPECT_GT(nAll, nRead) << "the trunk, twigs and leaves are there too";
}
