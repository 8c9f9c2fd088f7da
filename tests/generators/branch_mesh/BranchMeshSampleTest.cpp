// The limb-mesh sample end to end: opened from its model file and computed, every limb carries the limb
// mesh bent along it and welded onto the trunk, and twigs grow on the meshes; the program's game-engine
// export of it (the engine's chunk file, read back by our own reader) holds every triangle of the meshes
// and their welds under the limb material; and the meshes with material rows of their own saved and
// opened again as they were.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "support/CgfReader.h"
#include "support/ModelFileOpening.h"
#include "support/ProgramRun.h"
#include "support/SampleReadApp.h"

#include <QTemporaryDir>

TEST(BranchMeshSample, TheLimbMeshesAreWeldedToTheTrunkAndCarryTwigs)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "LimbMeshes.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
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

namespace
{
// What a model's branch meshes are: each node's material and mesh choice with its mesh and weld
// vertices, and the material rows of their generators (material, mesh and weight of every row).
struct SMeshesSeen
{
    std::vector<int32_t> m_vChoices;
    std::vector<EyeVec3> m_vVertices;
    std::vector<std::vector<float>> m_vRows;
    size_t m_nMeshes = 0;
    size_t m_nWelded = 0;
};

SMeshesSeen SeeBranchMeshes(CTreeModel& rModel)
{
    SMeshesSeen s;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        bool bMeshes = false;
        for (CNode* pNode : pGenerator->GetNodes())
            if (auto* pMesh = dynamic_cast<CBranchMeshNode*>(pNode))
            {
                bMeshes = true;
                ++s.m_nMeshes;
                s.m_nWelded += pMesh->m_bWeldComputed && pMesh->m_sLod0.m_cWeld.m_uiNumVertices > 0 ? 1 : 0;
                s.m_vChoices.push_back(pMesh->m_nMaterialId);
                s.m_vChoices.push_back(pMesh->m_nMeshId);
                for (const CSkin* pSkin : {&pMesh->m_sLod0.m_cMesh, &pMesh->m_sLod0.m_cWeld})
                {
                    s.m_vChoices.push_back(static_cast<int32_t>(pSkin->m_uiNumIndices));
                    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                        s.m_vVertices.push_back(pSkin->m_pVertices[i].m_vPosition);
                }
            }
        if (!bMeshes)
            continue;
        const EyeMultiProperty* pList = GetMaterialListProperty(pGenerator, CBranchMeshNode::eMaterial);
        for (size_t r = 0; pList != nullptr && r < pList->GetRowCount(); ++r)
        {
            const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(r));
            EXPECT_GE(vRow.size(), 3u);
            if (vRow.size() < 3)
                continue;
            s.m_vRows.push_back({static_cast<float>(vRow[0]->GetValue().GetInt()),
                                 static_cast<float>(vRow[1]->GetValue().GetInt()),
                                 static_cast<CSplineProperty*>(vRow[2])->m_fValue});
        }
    }
    return s;
}

} // namespace

// The limb meshes welded to the trunk, with two material rows of their own weights and meshes, saved
// and opened again: the same rows, the same choices and the same mesh and weld vertices.
TEST(BranchMeshPersistence, WeldedMeshesWithTheirMaterialRowsOpenAsTheyWereSaved)
{
    TestSupport::CSampleReadApp cApp;
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    CTreeDocument cDocument;
    ASSERT_TRUE(TestSupport::OpenAndComputeModelFile(cApp, cDocument,
                                                     SampleModelPath("LimbMeshes.gxm").toStdString()));
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pLimbs = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (!pGenerator->GetNodes().empty() && dynamic_cast<CBranchMeshNode*>(pGenerator->GetNodes()[0]))
            pLimbs = pGenerator;
    ASSERT_NE(pLimbs, nullptr);
    EyeMultiProperty* pList = GetMaterialListProperty(pLimbs, CBranchMeshNode::eMaterial);
    ASSERT_NE(pList, nullptr);
    ASSERT_GE(pList->GetRowCount(), 1u);
    const int32_t nMaterial = pList->GetChild(0, 0)->GetValue().GetInt();
    const int32_t nMesh = static_cast<CBranchMeshNode*>(pLimbs->GetNodes()[0])->m_nMeshId;
    ASSERT_GT(nMesh, 0);
    // Row 0 names the mesh itself at a weight of its own; a second row of the same material weighs more.
    pList->GetChild(0, 1)->SetInt(nMesh);
    static_cast<CSplineProperty*>(pList->GetChild(0, 2))->SetValue(0.5f);
    ASSERT_NE(pList->AddRow(), nullptr);
    const int nSecond = static_cast<int>(pList->GetRowCount()) - 1;
    pList->GetChild(nSecond, 0)->SetInt(nMaterial);
    static_cast<CSplineProperty*>(pList->GetChild(nSecond, 2))->SetValue(2.0f);
    pLimbs->EyePropertyContainer::Update();
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    const SMeshesSeen sSaved = SeeBranchMeshes(rModel);
    ASSERT_GE(sSaved.m_nMeshes, 4u);
    EXPECT_EQ(sSaved.m_nWelded, sSaved.m_nMeshes);
    ASSERT_EQ(sSaved.m_vRows.size(), static_cast<size_t>(nSecond) + 1);
    EXPECT_EQ(sSaved.m_vRows[0], (std::vector<float>{float(nMaterial), float(nMesh), 0.5f}));
    EXPECT_EQ(sSaved.m_vRows.back()[0], float(nMaterial));
    EXPECT_EQ(sSaved.m_vRows.back()[2], 2.0f);

    const std::string strFile = cFolder.filePath("limbs.gxm").toStdString();
    ASSERT_TRUE(cDocument.Save(strFile, false, false));
    CTreeDocument cOpened;
    ASSERT_TRUE(TestSupport::OpenAndComputeModelFile(cApp, cOpened, strFile));
    const SMeshesSeen sOpened = SeeBranchMeshes(cOpened.m_cTreeModel);
    EXPECT_EQ(sOpened.m_nMeshes, sSaved.m_nMeshes);
    EXPECT_EQ(sOpened.m_nWelded, sSaved.m_nWelded);
    EXPECT_EQ(sOpened.m_vRows, sSaved.m_vRows);
    EXPECT_EQ(sOpened.m_vChoices, sSaved.m_vChoices);
    ASSERT_EQ(sOpened.m_vVertices.size(), sSaved.m_vVertices.size());
    for (size_t i = 0; i < sOpened.m_vVertices.size(); ++i)
        ASSERT_LT((sOpened.m_vVertices[i] - sSaved.m_vVertices[i]).Length(), 1e-5f) << i;
}
