// End to end: a sample model with a Geometry force over a cube mesh asset in its crown, saved and
// exported by the program from the command line; the branches of the written OBJ grow around the cube.

#include "scene/GeometryForce.h"
#include "support/ProgramRun.h"

#include "assets/Assets.h"
#include "generators/branch/BranchNode.h"
#include "model/file/TreeDocument.h"
#include "model/graph/GeneratorForce.h"
#include "support/ForceMeshFixtures.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace
{
// Vertices of the OBJ's meshes that lie inside the box in the frame mToBox takes scene points to (and
// the vertices read in all).
size_t CountInside(const QString& strObj, const EyeMatrix4& mToBox, const EyeBounds& cBox,
                   size_t& ruiVertices)
{
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ruiVertices = 0;
    if (pScene == nullptr)
        return 0;
    size_t n = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        for (unsigned v = 0; v < pScene->mMeshes[i]->mNumVertices; ++v)
        {
            const aiVector3D& a = pScene->mMeshes[i]->mVertices[v];
            // The export swaps Y and Z (the scene's (x, y, z) is written as (x, z, -y)).
            const EyeVec3 p = mToBox.TransformPoint(EyeVec3(a.x, -a.z, a.y));
            ++ruiVertices;
            n += p.x > cBox.vMin.x && p.x < cBox.vMax.x && p.y > cBox.vMin.y && p.y < cBox.vMax.y &&
                         p.z > cBox.vMin.z && p.z < cBox.vMax.z
                     ? 1
                     : 0;
        }
    return n;
}
} // namespace

// The sapling without leaves is saved as it is and with a Geometry force over an embedded cube across
// its branches, every branch generator bound to it with an obstruct behaviour. The program exports
// both: without the force branch vertices lie inside the cube, with it none does.
TEST(GeometryForceCommandLine, BranchesGrowAroundTheCube)
{
    QTemporaryDir cFolder;
    const QString strPlain = cFolder.filePath("plain.gxm");
    const QString strForced = cFolder.filePath("forced.gxm");
    EyeBounds cCube;
    EyeMatrix4 mToCube;
    {
        TestSupport::CSampleReadApp cApp;
        CTreeDocument cDocument;
        ASSERT_TRUE(cApp.OpenSample(cDocument, "Sapling.gxm"));
        CTreeModel& rModel = cDocument.m_cTreeModel;
        // Only the branches: leaves hanging from a branch beside the cube may reach into it.
        std::vector<CGenerator*> vBranches;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            const bool bBranches = dynamic_cast<CBranchNode*>(pGenerator->GetTemplateNode()) != nullptr;
            if (bBranches && pGenerator != rModel.FindTreeGenerator())
                vBranches.push_back(pGenerator);
            else if (pGenerator != rModel.FindTreeGenerator())
                pGenerator->SetHidden(true);
        }
        ASSERT_FALSE(vBranches.empty());
        rModel.MarkAllDirty();
        rModel.ComputeModel();
        EyeBounds cTree;
        for (CGenerator* pGenerator : vBranches)
            for (CNode* pNode : pGenerator->GetNodes())
                cTree.Include(pNode->GetBoundingBox());
        ASSERT_TRUE(cTree.IsValid());
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.Save(strPlain.toStdString(), false, false));

        // A cube of a fifth of the tree's height, two thirds up, on the trunk's axis.
        const EyeVec3 vSize = cTree.GetSize();
        const float fHalf = 0.1f * vSize.z;
        const EyeVec3 vCentre(0.5f * (cTree.vMin.x + cTree.vMax.x), 0.5f * (cTree.vMin.y + cTree.vMax.y),
                              cTree.vMin.z + 0.66f * vSize.z);
        cCube = EyeBounds(EyeVec3(-fHalf, -fHalf, -fHalf) * 0.98f, EyeVec3(fHalf, fHalf, fHalf) * 0.98f);
        CAssets* pAssets = rModel.GetAssets();
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Cube", -1)];
        rMesh.m_bEmbedded = true;
        FillForceCube(rMesh.m_vLods[0], EyeVec3(), fHalf);
        CForceObject* pForce = rModel.CreateForce(c_nForceTypeGeometry);
        ASSERT_NE(dynamic_cast<CGeometryForce*>(pForce), nullptr);
        pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
        pForce->SetTranslation(vCentre);
        // Turned a little, so that no branch meets a face head-on.
        pForce->SetRotation(EyeVec3(1.0f, 1.0f, 0.0f), 20.0f);
        pForce->GetMatrix(mToCube);
        mToCube.Invert();
        const int32_t nBehavior = AddForceBehavior(pForce, 1);
        for (CGenerator* pGenerator : vBranches)
        {
            pGenerator->SyncForces(rModel.m_vForces);
            for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
                if (rBinding.m_pForce == pForce && rBinding.m_pStrengthProperty != nullptr)
                {
                    rBinding.m_pStrengthProperty->m_bEnabled = true;
                    rBinding.m_pStrengthProperty->m_nForceBehaviorID = nBehavior;
                    rBinding.m_pStrengthProperty->NotifyChanged();
                }
            pGenerator->EyePropertyContainer::Update();
        }
        ASSERT_TRUE(cDocument.Save(strForced.toStdString(), false, false));
        cApp.m_pDocument = nullptr;
    }

    size_t uiVertices = 0;
    const SProgramRun sPlain =
        RunProgramOffscreen({strPlain, "-export", cFolder.filePath("plain.obj")}, cFolder.path());
    ASSERT_EQ(sPlain.nExitCode, 0) << sPlain.strOutput;
    EXPECT_GT(CountInside(cFolder.filePath("plain.obj"), mToCube, cCube, uiVertices), 0u);
    ASSERT_GT(uiVertices, 0u);
    const SProgramRun sForced =
        RunProgramOffscreen({strForced, "-export", cFolder.filePath("forced.obj")}, cFolder.path());
    ASSERT_EQ(sForced.nExitCode, 0) << sForced.strOutput;
    EXPECT_EQ(CountInside(cFolder.filePath("forced.obj"), mToCube, cCube, uiVertices), 0u);
    EXPECT_GT(uiVertices, 0u);
}
