// The decal sample end to end: opened from its model file and computed, ivy decals lie on the bark of the
// trunk and of the limb meshes, each vertex its offset above the surface it was dropped onto.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "generators/branch/BranchNode.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "generators/decal/DecalNode.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/MeshInfo.h"
#include "support/SampleReadApp.h"

TEST(DecalSample, IvyDecalsLieOnTheTrunkAndOnTheLimbMeshes)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Decals.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    const SMeshInfo* pPatch = nullptr;
    for (const CAssets::SMesh& rMesh : rModel.GetAssets()->GetMeshes())
        if (rMesh.m_strName == "Ivy patch")
            pPatch = rModel.GetAssets()->GetMeshInfo(rMesh.m_nID);
    ASSERT_NE(pPatch, nullptr);
    size_t anDecals[2] = {0, 0}; // on a branch, on a branch mesh
    size_t anVertices[2] = {0, 0}, anOnTheBark[2] = {0, 0}, anMostlyOn[2] = {0, 0};
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
        {
            auto* pDecal = dynamic_cast<CDecalNode*>(pNode);
            if (pDecal == nullptr || !pDecal->m_bValidPosition)
                continue;
            CNode* pParent = pDecal->GetParentNode();
            ASSERT_NE(pParent, nullptr);
            const bool bOnMesh = dynamic_cast<CBranchMeshNode*>(pParent) != nullptr;
            ASSERT_TRUE(bOnMesh || dynamic_cast<CBranchNode*>(pParent) != nullptr);
            ++anDecals[bOnMesh ? 1 : 0];
            const CSkin& rSkin = pDecal->m_sLod0.m_cSkin;
            EXPECT_EQ(rSkin.m_uiNumVertices, pPatch->m_vLods[0].m_vVertices.size());
            const float f = pDecal->GetValueFloat(CDecalNode::eOffset) * pDecal->m_fMeshScale * 0.1f;
            const EyeVec3 D = pDecal->m_matPlacement.GetRow(1) * -1.0f;
            // The decal's place is on the surface it lies on (a branch mesh places its children on its
            // surface before the weld cuts its base away).
            {
                CNode* pSurface = pParent->GetSpineOwner();
                pSurface->BuildRayCast();
                EyeVec3 vClosest;
                uint32_t uiTriangle = 0;
                ASSERT_TRUE(
                    pSurface->m_cRayCast.FindClosestPoint(pDecal->m_vecStart, vClosest, uiTriangle, FLT_MAX));
                EXPECT_LT((vClosest - pDecal->m_vecStart).Length(), 2e-3f)
                    << (bOnMesh ? "on a limb mesh" : "on the trunk");
                // On a limb mesh the decal stands on the outward normal of the face it sits on.
                const CSkin* pMeshSkin = pSurface->GetSkin(0, 0);
                if (bOnMesh && pMeshSkin != nullptr && uiTriangle + 2 < pMeshSkin->m_uiNumIndices)
                {
                    const SSkinVertex& a = pMeshSkin->m_pVertices[pMeshSkin->m_pIndices[uiTriangle]];
                    const SSkinVertex& b = pMeshSkin->m_pVertices[pMeshSkin->m_pIndices[uiTriangle + 1]];
                    const SSkinVertex& c = pMeshSkin->m_pVertices[pMeshSkin->m_pIndices[uiTriangle + 2]];
                    EyeVec3 n =
                        (b.m_vPosition - a.m_vPosition).Cross(c.m_vPosition - a.m_vPosition).Normalized();
                    if (n.Dot(a.m_vNormal + b.m_vNormal + c.m_vNormal) < 0.0f)
                        n = n * -1.0f;
                    EXPECT_GT(pDecal->m_matPlacement.GetRow(1).Dot(n), 0.999f);
                }
            }
            const size_t nBefore = anOnTheBark[bOnMesh ? 1 : 0];
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            {
                ++anVertices[bOnMesh ? 1 : 0];
                SRayHit sHit;
                if (pParent->GetSpineOwner()->IntersectRayUnlimited(rSkin.m_pVertices[i].m_vPosition, D,
                                                                    sHit) &&
                    std::fabs((sHit.m_vPosition - rSkin.m_pVertices[i].m_vPosition).Length() - f) <
                        1e-3f * (1.0f + f))
                    ++anOnTheBark[bOnMesh ? 1 : 0];
            }
            // A decal mostly on the bark: at least two fifths of its vertices (on a thin limb the sides of a
            // patch hang past the limb's outline and keep their flat place).
            if ((anOnTheBark[bOnMesh ? 1 : 0] - nBefore) * 5 >= size_t(rSkin.m_uiNumVertices) * 2)
                ++anMostlyOn[bOnMesh ? 1 : 0];
        }
    EXPECT_GE(anDecals[0], 20u);
    EXPECT_GE(anDecals[1], 8u);
    // Every vertex of the trunk's decals lies on the bark; on the limb meshes most decals do.
    EXPECT_EQ(anOnTheBark[0], anVertices[0]);
    EXPECT_EQ(anMostlyOn[0], anDecals[0]);
    EXPECT_GE(anMostlyOn[1] * 10, anDecals[1] * 7) << anMostlyOn[1] << " of " << anDecals[1];
}
