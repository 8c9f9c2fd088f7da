// The limb-mesh sample end to end: opened from its model file and computed, every limb carries the limb
// mesh bent along it and welded onto the trunk, and twigs grow on the meshes.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/MeshInfo.h"
#include "support/SampleReadApp.h"

#include <QCoreApplication>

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
