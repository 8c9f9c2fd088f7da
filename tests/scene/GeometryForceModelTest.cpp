// Geometry forces inside a real model: the model's level count reaches their display meshes, and a
// force over a legacy mesh collection becomes a force over the generators that used the collection.

#include "scene/GeometryForce.h"

#include "assets/Assets.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "support/ForceMeshFixtures.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Adds a cube mesh asset to the document's library and answers its id.
int32_t AddCubeMesh(CTreeModel& rModel, const std::string& strName, bool bCollection)
{
    CAssets* pAssets = rModel.GetAssets();
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh(strName, -1)];
    FillForceCube(rMesh.m_vLods[0], EyeVec3(0.0f, 0.0f, 5.0f), 1.0f);
    rMesh.m_bCollection = bCollection;
    return rMesh.m_nID;
}

CGeometryForce* AddGeometryForce(CTreeModel& rModel, int32_t nMesh)
{
    auto* pForce = dynamic_cast<CGeometryForce*>(rModel.CreateForce(c_nForceTypeGeometry));
    if (pForce != nullptr)
    {
        pForce->FindProperty("Mesh:Mesh")->SetInt(nMesh);
        pForce->Update();
    }
    return pForce;
}
} // namespace

// Switching the model's dynamic LOD to three levels gives an existing force three display meshes;
// a force made afterwards starts with the model's count.
TEST(GeometryForceModel, TheModelsLevelCountReachesItsForces)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGeometryForce* pBefore = AddGeometryForce(rModel, AddCubeMesh(rModel, "Cube", false));
    ASSERT_NE(pBefore, nullptr);
    CGenerator* pTree = rModel.m_pRootNode != nullptr ? rModel.m_pRootNode->GetGenerator() : nullptr;
    ASSERT_NE(pTree, nullptr);
    EyeProperty* pEnabled = pTree->FindProperty("Dynamic LOD:Enabled");
    EyeProperty* pNumber = pTree->FindProperty("Dynamic LOD:Number");
    ASSERT_NE(pEnabled, nullptr);
    ASSERT_NE(pNumber, nullptr);
    pEnabled->SetBool(true);
    pNumber->SetInt(3);
    rModel.UpdateDynamicLodSettings();
    ASSERT_EQ(rModel.m_nLodCount, 3);
    EXPECT_EQ(pBefore->m_nDisplayLodCount, 3);
    pBefore->BuildDisplayMeshes();
    EXPECT_EQ(pBefore->GetDisplayMeshes().size(), 3u);
    CGeometryForce* pAfter = AddGeometryForce(rModel, AddCubeMesh(rModel, "Cube 2", false));
    ASSERT_NE(pAfter, nullptr);
    EXPECT_EQ(pAfter->m_nDisplayLodCount, 3);
}

// After a read, a force whose mesh is a collection takes the generators that ticked the collection
// as its surface; a force over a plain mesh stays as it was.
TEST(GeometryForceModel, ALegacyCollectionBecomesTheGeneratorsThatUsedIt)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    const int32_t nCollection = AddCubeMesh(rModel, "Hedge", true);
    const int32_t nPlain = AddCubeMesh(rModel, "Rock", false);
    CGeometryForce* pCollection = AddGeometryForce(rModel, nCollection);
    CGeometryForce* pPlain = AddGeometryForce(rModel, nPlain);
    ASSERT_NE(pCollection, nullptr);
    ASSERT_NE(pPlain, nullptr);
    rModel.RefreshMeshChoices(true, false);

    // The second and the last generator used the collection.
    ASSERT_GT(rModel.m_vGenerators.size(), 2u);
    const std::vector<CGenerator*> vUsers = {rModel.m_vGenerators[1], rModel.m_vGenerators.back()};
    for (CGenerator* pGenerator : vUsers)
    {
        EyeProperty* pTick = pGenerator->FindProperty("Generation:Collections:Hedge");
        ASSERT_NE(pTick, nullptr) << pGenerator->GetName();
        pTick->SetBool(true);
    }

    rModel.ConvertLegacyCollections();
    pCollection->Update();
    pPlain->Update();
    EXPECT_EQ(pCollection->FindProperty("Mesh:Source")->GetInt(), 1);
    std::vector<CGenerator*> vSet;
    pCollection->ResolveGeneratorSet(vSet);
    std::sort(vSet.begin(), vSet.end());
    std::vector<CGenerator*> vExpected = vUsers;
    std::sort(vExpected.begin(), vExpected.end());
    EXPECT_EQ(vSet, vExpected);

    EXPECT_EQ(pPlain->FindProperty("Mesh:Source")->GetInt(), 0);
    std::vector<CGenerator*> vNone;
    pPlain->ResolveGeneratorSet(vNone);
    EXPECT_TRUE(vNone.empty());
    EXPECT_FALSE(pPlain->ConvertLegacyCollection());
}
