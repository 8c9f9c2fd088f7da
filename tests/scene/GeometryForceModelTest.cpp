// Geometry forces inside a real model: the model's level count reaches their display meshes, and a
// force over a legacy mesh collection becomes a force over the generators that used the collection.

#include "scene/GeometryForce.h"

#include "assets/Assets.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/GpuBatch.h"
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

// A collection made from the selection: a selected generator and a selected Geometry force that is
// part of the model join it; a Geometry force left out of the model, an unselected generator and a
// force of another kind never do. A second collection gets its own id and a name of its own.
TEST(GeometryForceModel, ACollectionFromTheSelectionTakesItsMembers)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    ASSERT_GT(rModel.m_vGenerators.size(), 2u);
    CGeometryForce* pIncluded = AddGeometryForce(rModel, AddCubeMesh(rModel, "Rock", false));
    CGeometryForce* pLeftOut = AddGeometryForce(rModel, AddCubeMesh(rModel, "Stone", false));
    CForceObject* pDirection = rModel.CreateForce(eForceDirection);
    ASSERT_NE(pIncluded, nullptr);
    ASSERT_NE(pLeftOut, nullptr);
    ASSERT_NE(pDirection, nullptr);
    pIncluded->m_pIncludeInModelProperty->SetBool(true);
    CGenerator* pChosen = rModel.m_vGenerators[1];
    CGenerator* pOther = rModel.m_vGenerators.back();
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SetSelected(pGenerator == pChosen);
    for (CForceObject* pForce :
         {static_cast<CForceObject*>(pIncluded), static_cast<CForceObject*>(pLeftOut), pDirection})
        pForce->SetSelected(true);

    const int32_t nFirst = rModel.CreateCollectionFromSelection();
    ASSERT_GE(nFirst, 0);
    CAssets* pAssets = rModel.GetAssets();
    ASSERT_TRUE(pAssets->IsMeshCollection(nFirst));
    ASSERT_NE(pAssets->GetMesh(nFirst), nullptr);
    EXPECT_EQ(pAssets->GetMesh(nFirst)->m_strName, "Collection");

    auto Joined = [&](EyePropertyContainer* pObject, const char* szPrefix, const std::string& strName)
    {
        EyeProperty* pTick = pObject->FindProperty(szPrefix + strName);
        return pTick != nullptr && pTick->GetBool();
    };
    struct SCase
    {
        EyePropertyContainer* m_pObject;
        const char* m_szPrefix;
        bool m_bJoins;
    };
    const SCase asCases[] = {
        {pChosen, "Generation:Collections:", true}, {pOther, "Generation:Collections:", false},
        {pIncluded, "Mesh:Collections:", true},     {pLeftOut, "Mesh:Collections:", false},
        {pDirection, "Mesh:Collections:", false},
    };
    for (const SCase& c : asCases)
        EXPECT_EQ(Joined(c.m_pObject, c.m_szPrefix, "Collection"), c.m_bJoins) << c.m_pObject->GetName();
    std::vector<int32_t> vIds;
    pChosen->GetCollectionIndices(vIds);
    EXPECT_EQ(vIds, std::vector<int32_t>{nFirst});
    // The flags of a force are kept out of sight.
    EyeProperty* pForceTick = pIncluded->FindProperty("Mesh:Collections:Collection");
    ASSERT_NE(pForceTick, nullptr);
    EXPECT_FALSE(pIncluded->IsPropertyVisible(pForceTick));

    // The second: the other generator alone.
    pChosen->SetSelected(false);
    pOther->SetSelected(true);
    for (CForceObject* pForce : rModel.m_vForces)
        pForce->SetSelected(false);
    const int32_t nSecond = rModel.CreateCollectionFromSelection();
    ASSERT_GE(nSecond, 0);
    EXPECT_NE(nSecond, nFirst);
    ASSERT_NE(pAssets->GetMesh(nSecond), nullptr);
    const std::string strSecond = pAssets->GetMesh(nSecond)->m_strName;
    EXPECT_NE(strSecond, "Collection");
    EXPECT_TRUE(Joined(pOther, "Generation:Collections:", strSecond));
    EXPECT_FALSE(Joined(pChosen, "Generation:Collections:", strSecond));
    // The first collection keeps its members through the refresh the second one made.
    EXPECT_TRUE(Joined(pChosen, "Generation:Collections:", "Collection"));
    EXPECT_TRUE(Joined(pIncluded, "Mesh:Collections:", "Collection"));
}

// The ambient-occlusion input of a Geometry force: its display batches with the force's material and
// world matrix while it is part of the model or an occluder, nothing otherwise, and nothing for a
// force made of generators.
TEST(GeometryForceModel, OccluderMeshesFollowInclusionAndOccluderSwitches)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGeometryForce* pForce = AddGeometryForce(rModel, AddCubeMesh(rModel, "Rock", false));
    ASSERT_NE(pForce, nullptr);
    pForce->SetTranslation(EyeVec3(3.0f, 0.0f, 0.0f));
    pForce->m_pMaterialProperty->SetInt(0);
    struct SCase
    {
        bool m_bInclude;
        bool m_bOccluder;
        size_t m_nBatches;
    };
    const SCase asCases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
    for (const SCase& c : asCases)
    {
        pForce->m_pIncludeInModelProperty->SetBool(c.m_bInclude);
        pForce->FindProperty("Mesh:Ambient occluder")->SetBool(c.m_bOccluder);
        pForce->Update();
        std::vector<CGpuBatch*> vBatches;
        std::vector<int32_t> vMaterials;
        std::vector<bool> vFlags;
        std::vector<EyeMatrix4> vMatrices;
        pForce->CollectOcclusionMeshes(vBatches, vMaterials, vFlags, vMatrices);
        ASSERT_EQ(vBatches.size(), c.m_nBatches) << c.m_bInclude << c.m_bOccluder;
        ASSERT_EQ(vMaterials.size(), c.m_nBatches);
        ASSERT_EQ(vFlags.size(), c.m_nBatches);
        ASSERT_EQ(vMatrices.size(), c.m_nBatches);
        if (c.m_nBatches == 0)
            continue;
        EXPECT_EQ(vBatches[0], pForce->GetDisplayMeshes()[0]->m_pBatch.get());
        EXPECT_EQ(vBatches[0]->GetVertexCount(), 24u);
        EXPECT_FALSE(vFlags[0]);
        EXPECT_NEAR(vMatrices[0].TransformPoint(EyeVec3()).x, 3.0f, 1e-5f);
    }
    pForce->FindProperty("Mesh:Source")->SetInt(1);
    pForce->Update();
    std::vector<CGpuBatch*> vBatches;
    std::vector<int32_t> vMaterials;
    std::vector<bool> vFlags;
    std::vector<EyeMatrix4> vMatrices;
    pForce->CollectOcclusionMeshes(vBatches, vMaterials, vFlags, vMatrices);
    EXPECT_TRUE(vBatches.empty());
}
