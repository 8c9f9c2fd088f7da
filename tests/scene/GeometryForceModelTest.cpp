// Geometry forces inside a real model: the model's level count reaches their display meshes, a force
// over a legacy mesh collection becomes a force over the generators that used the collection (which
// take over its obstruction limits), and a force over a cube is saved and read back with the same tree.

#include "scene/GeometryForce.h"

#include "assets/Assets.h"
#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/ForceMeshFixtures.h"
#include "support/HeadlessApp.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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

// The bounds of every node of the model.
EyeBounds TreeBounds(const CTreeModel& rModel)
{
    EyeBounds cTree;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            cTree.Include(pNode->GetBoundingBox());
    return cTree;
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

// The display meshes are white, except in the Lumberyard wind mode, which reads the wind weights from
// the vertex colour: there every vertex carries the bytes 0, 0, 255, 255 and the mesh stands still.
// The modes follow one another, so that each change must reach the drawn mesh.
TEST(GeometryForceModel, DisplayMeshColourFollowsTheWindMode)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGeometryForce* pForce = AddGeometryForce(rModel, AddCubeMesh(rModel, "Cube", false));
    ASSERT_NE(pForce, nullptr);
    struct SCase
    {
        int nMode;
        std::array<uint8_t, 4> aucBytes;
    };
    const SCase aCases[] = {{c_nWindModeLumberyard, {0, 0, 255, 255}},
                            {c_nWindModeVfx, {255, 255, 255, 255}},
                            {c_nWindModeOff, {255, 255, 255, 255}}};
    // The drawn mesh follows a change of the mode without any edit of the force.
    for (const SCase& c : aCases)
    {
        rModel.m_sWindState.m_nMode = c.nMode;
        SForceDisplayMesh* pDrawn = pForce->GetDrawnMesh();
        ASSERT_NE(pDrawn, nullptr);
        const CSkin& rSkin = *pDrawn->m_pSkin;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            std::array<uint8_t, 4> aucColor;
            std::memcpy(aucColor.data(), &rSkin.m_pVertices[i].m_uiColor, 4);
            ASSERT_EQ(aucColor, c.aucBytes) << "mode " << c.nMode << " vertex " << i;
        }
    }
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

// The converted force's obstruction limits of the earlier format go to the generators it pushes (an
// enabled binding that does not align), which also grow in the second pass; while the binding is off
// the generator keeps its own.
TEST(GeometryForceModel, AConvertedCollectionHandsItsObstructionLimitsToThePushedGenerators)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGeometryForce* pForce = AddGeometryForce(rModel, AddCubeMesh(rModel, "Hedge", true));
    ASSERT_NE(pForce, nullptr);
    rModel.RefreshMeshChoices(true, false);
    pForce->FindProperty("Mesh:Max iterations")->SetInt(12);
    pForce->FindProperty("Mesh:Max angle")->SetReal(0.25);
    pForce->FindProperty("Mesh:Keep action")->SetInt(1);
    pForce->Update();
    // The bindings a read leaves every generator with.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SyncForces(rModel.m_vForces);

    CGenerator* pBranches = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->FindProperty("Forces:Obstruction:Max iterations") != nullptr)
            pBranches = pGenerator;
    ASSERT_NE(pBranches, nullptr);
    SGeneratorForce* pBinding = nullptr;
    for (SGeneratorForce& rBinding : pBranches->m_vGeneratorForces)
        if (rBinding.m_pForce == pForce)
            pBinding = &rBinding;
    ASSERT_NE(pBinding, nullptr);
    auto CurveValue = [pBranches](const char* pszName)
    {
        EyeProperty* pProperty = pBranches->FindProperty(pszName);
        return pProperty != nullptr && pProperty->IsSplineProperty()
                   ? static_cast<CSplineProperty*>(pProperty)->m_fValue
                   : -1.0f;
    };
    EyeProperty* pKeep = pBranches->FindProperty("Forces:Obstruction:Keep action");
    EyeProperty* pPass = pBranches->FindProperty("Generation:Shared:Pass");
    ASSERT_NE(pKeep, nullptr);
    ASSERT_NE(pPass, nullptr);
    const float fIterations = CurveValue("Forces:Obstruction:Max iterations");
    const float fLimit = CurveValue("Forces:Obstruction:Deflection limit");
    const int32_t nKeep = pKeep->GetInt();
    const int32_t nPass = pPass->GetInt();
    ASSERT_NE(fIterations, 12.0f);
    ASSERT_NE(nPass, 2);

    // Switched off, the binding does not push: nothing is handed over.
    pBinding->m_pStrengthProperty->m_bEnabled = 0;
    ASSERT_FALSE(pBinding->IsDeflecting());
    ASSERT_TRUE(pForce->ConvertLegacyCollection());
    EXPECT_FLOAT_EQ(CurveValue("Forces:Obstruction:Max iterations"), fIterations);
    EXPECT_FLOAT_EQ(CurveValue("Forces:Obstruction:Deflection limit"), fLimit);
    EXPECT_EQ(pKeep->GetInt(), nKeep);
    EXPECT_EQ(pPass->GetInt(), nPass);

    pBinding->m_pStrengthProperty->m_bEnabled = 1;
    ASSERT_TRUE(pBinding->IsDeflecting());
    const bool bWasEnabled = pBinding->m_bWasEnabled;
    rModel.ConvertLegacyCollections();
    EXPECT_FLOAT_EQ(CurveValue("Forces:Obstruction:Max iterations"), 12.0f);
    EXPECT_FLOAT_EQ(CurveValue("Forces:Obstruction:Deflection limit"), 0.25f);
    EXPECT_EQ(pKeep->GetInt(), 1);
    EXPECT_EQ(pPass->GetInt(), 2);
    // The binding reports a change at the generator's next compute.
    EXPECT_NE(pBinding->m_bWasEnabled, bWasEnabled);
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

// A Geometry force over an embedded cube, with an obstruct behaviour bound to every branch generator,
// is saved with the model and read back: the same force, row and bindings, and computed, the same tree.
TEST(GeometryForceModel, ASavedGeometryForceReadsBackWithTheSameTree)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strFile = QDir(cFolder.path()).filePath("cube.gxm").toStdString();
    auto Positions = [](CTreeModel& rModel)
    {
        g_nNodeRandomIndex = 0;
        rModel.ApplyDirtyObjects();
        rModel.MarkAllDirty();
        EXPECT_TRUE(rModel.ComputeModel());
        std::vector<EyeVec3> vPositions;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                for (int32_t nSkin = 0; nSkin < 4; ++nSkin)
                    if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
                        for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
                            vPositions.push_back(pSkin->m_pVertices[v].m_vPosition);
        return vPositions;
    };
    std::vector<EyeVec3> vSaved;
    size_t nBound = 0;
    {
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
        CTreeModel& rModel = cDocument.m_cTreeModel;
        const std::vector<EyeVec3> vPlain = Positions(rModel);
        ASSERT_GT(vPlain.size(), 100u);
        const EyeBounds cTree = TreeBounds(rModel);
        const EyeVec3 vSize = cTree.GetSize();
        CAssets* pAssets = rModel.GetAssets();
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Cube", -1)];
        rMesh.m_bEmbedded = true;
        FillForceCube(rMesh.m_vLods[0], EyeVec3(), 0.1f * vSize.z);
        CForceObject* pForce = rModel.CreateForce(c_nForceTypeGeometry);
        ASSERT_NE(dynamic_cast<CGeometryForce*>(pForce), nullptr);
        pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
        pForce->SetTranslation(EyeVec3(0.5f * (cTree.vMin.x + cTree.vMax.x),
                                       0.5f * (cTree.vMin.y + cTree.vMax.y), cTree.vMin.z + 0.66f * vSize.z));
        pForce->SetRotation(EyeVec3(1.0f, 1.0f, 0.0f), 20.0f);
        const int32_t nBehavior = AddForceBehavior(pForce, 1);
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            pGenerator->SyncForces(rModel.m_vForces);
            for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
                if (rBinding.m_pForce == pForce && rBinding.m_pStrengthProperty != nullptr &&
                    pGenerator->FindProperty("Forces:Obstruction:Max iterations") != nullptr)
                {
                    rBinding.m_pStrengthProperty->m_bEnabled = true;
                    rBinding.m_pStrengthProperty->m_nForceBehaviorID = nBehavior;
                    rBinding.m_pStrengthProperty->NotifyChanged();
                    ++nBound;
                }
            pGenerator->EyePropertyContainer::Update();
        }
        ASSERT_GT(nBound, 0u);
        vSaved = Positions(rModel);
        ASSERT_EQ(vSaved.size(), vPlain.size());
        float fMove = 0.0f;
        for (size_t i = 0; i < vSaved.size(); ++i)
            fMove = std::max(fMove, (vSaved[i] - vPlain[i]).Length());
        ASSERT_GT(fMove, 0.05f) << "the cube bends the branches";
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.Save(strFile, false, false));
        cApp.m_pDocument = nullptr;
    }

    CSampleReadApp cApp;
    CTreeDocument cRead;
    cApp.m_pDocument = &cRead;
    ASSERT_TRUE(cRead.Open(strFile, false));
    cApp.m_pDocument = nullptr;
    CTreeModel& rRead = cRead.m_cTreeModel;
    ASSERT_EQ(rRead.m_vForces.size(), 1u);
    CForceObject* pRead = rRead.m_vForces.front();
    EXPECT_EQ(pRead->GetForceType(), c_nForceTypeGeometry);
    const CAssets::SMesh* pCube = nullptr;
    for (const CAssets::SMesh& rMesh : rRead.GetAssets()->GetMeshes())
        if (rMesh.m_nID == pRead->FindProperty("Mesh:Mesh")->GetInt())
            pCube = &rMesh;
    ASSERT_NE(pCube, nullptr);
    EXPECT_EQ(pCube->m_vLods[0].m_vIndices.size(), 36u);
    std::vector<std::pair<int32_t, std::string>> vRows;
    pRead->GetBehaviorSets(vRows);
    ASSERT_EQ(vRows.size(), 1u);
    size_t nReadBound = 0;
    for (CGenerator* pGenerator : rRead.m_vGenerators)
        for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
            if (rBinding.m_pForce == pRead && rBinding.IsEnabled())
            {
                EXPECT_EQ(rBinding.m_pStrengthProperty->m_nForceBehaviorID, vRows.front().first);
                ++nReadBound;
            }
    EXPECT_EQ(nReadBound, nBound);
    const std::vector<EyeVec3> vRead = Positions(rRead);
    ASSERT_EQ(vRead.size(), vSaved.size());
    float fMove = 0.0f;
    for (size_t i = 0; i < vRead.size(); ++i)
        fMove = std::max(fMove, (vRead[i] - vSaved[i]).Length());
    EXPECT_LT(fMove, 1e-4f);
}

// A Geometry force added while every generator is selected has no behaviour row yet: each compute
// says so once, not once for every point of every bound generator.
TEST(GeometryForceModel, AForceWithoutRowsSaysSoOncePerCompute)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SetSelected(true);
    CForceObject* pForce = rModel.CreateForce(c_nForceTypeGeometry);
    ASSERT_NE(pForce, nullptr);
    pForce->Update();
    size_t nBound = 0;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        pGenerator->SyncForces(rModel.m_vForces);
        pGenerator->Update();
        for (const SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
            nBound += rBinding.IsEnabled() ? 1 : 0;
    }
    ASSERT_GT(nBound, 1u);
    for (int nCompute = 0; nCompute < 2; ++nCompute)
    {
        CCapturedOutput cOutput(false);
        rModel.ApplyDirtyObjects();
        rModel.MarkAllDirty();
        EXPECT_TRUE(rModel.ComputeModel());
        const std::string strText = cOutput.Text();
        size_t nMessages = 0;
        for (size_t p = strText.find("behavior index out of bounds"); p != std::string::npos;
             p = strText.find("behavior index out of bounds", p + 1))
            ++nMessages;
        EXPECT_EQ(nMessages, 1u) << "compute " << nCompute;
    }
}

// Deleting a Geometry force that another force uses as its container leaves that force without it at
// once: its next evaluation, before any compute, acts as a force without containers.
TEST(GeometryForceModel, ADeletedContainerLeavesTheForcesThatUsedIt)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CForceObject* pDirection = rModel.CreateForce(eForceDirection);
    CGeometryForce* pBox = AddGeometryForce(rModel, AddCubeMesh(rModel, "Box", false));
    ASSERT_NE(pDirection, nullptr);
    ASSERT_NE(pBox, nullptr);
    pBox->SetName("Box");
    pDirection->Update();
    const EyeMatrix3 I;
    // Far outside the cube: held by no container.
    const EyeVec3 vPoint(50.0f, 0.0f, 5.0f);
    for (const char* pszList :
         {"Attenuation:Container forces:Include", "Attenuation:Container forces:Exclude"})
    {
        const bool bInclude = std::string(pszList).find("Include") != std::string::npos;
        CGeometryForce* pContainer =
            bInclude ? pBox : AddGeometryForce(rModel, AddCubeMesh(rModel, "Wall", false));
        ASSERT_NE(pContainer, nullptr);
        pContainer->SetName(bInclude ? "Box" : "Wall");
        pContainer->PrepareCompute();
        pDirection->FindProperty("Attenuation:Container forces:Include")->SetString(bInclude ? "Box" : "");
        pDirection->FindProperty("Attenuation:Container forces:Exclude")->SetString(bInclude ? "" : "Wall");
        pDirection->Update();
        pDirection->PrepareCompute();
        std::vector<CForceObject*>& vList =
            bInclude ? pDirection->m_vIncludeForces : pDirection->m_vExcludeForces;
        ASSERT_EQ(vList.size(), 1u) << pszList;
        EyeVec3 v;
        pDirection->ApplyForce(0, 2, 1.0f, {}, I, vPoint, I, {}, {}, v, 0);
        EXPECT_NEAR(v.z, bInclude ? 0.0f : -0.5f, 1e-6f) << pszList << " with its container";

        ASSERT_TRUE(rModel.DeleteObjects({pContainer}, true));
        EXPECT_TRUE(vList.empty()) << pszList;
        v = EyeVec3();
        pDirection->ApplyForce(0, 2, 1.0f, {}, I, vPoint, I, {}, {}, v, 0);
        EXPECT_NEAR(v.z, -0.5f, 1e-6f) << pszList << " once its container is gone";
    }
}

namespace
{
std::vector<EyeVec3> SkinPositions(const CGenerator& rGenerator)
{
    std::vector<EyeVec3> vPositions;
    for (CNode* pNode : rGenerator.GetNodes())
        for (int32_t nSkin = 0; nSkin < 4; ++nSkin)
            if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
                for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
                    vPositions.push_back(pSkin->m_pVertices[v].m_vPosition);
    return vPositions;
}
} // namespace

// A generator of any kind of the samples bound to a Geometry force follows the behaviour row its
// binding chose: with a first row that does nothing and a second that attracts, a binding that chose
// the second bends what the generator grows (branches, fronds, leaf meshes) toward the cube beside the
// tree, and no evaluation reports a behaviour out of bounds.
TEST(GeometryForceModel, EveryKindFollowsTheBehaviourItsBindingChose)
{
    for (const char* szSample : {"Sapling.gxm", "Broadleaf.gxm", "Conifer.gxm", "Palm.gxm", "Cactus.gxm"})
    {
        SCOPED_TRACE(szSample);
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, szSample);
        CTreeModel& rModel = cDocument.m_cTreeModel;
        const EyeBounds cTree = TreeBounds(rModel);
        const EyeVec3 vSize = cTree.GetSize();
        CAssets* pAssets = rModel.GetAssets();
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Cube", -1)];
        FillForceCube(rMesh.m_vLods[0], EyeVec3(), 0.1f * vSize.z);
        CForceObject* pForce = rModel.CreateForce(c_nForceTypeGeometry);
        ASSERT_NE(pForce, nullptr);
        pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
        pForce->SetTranslation(EyeVec3(cTree.vMax.x + vSize.x, 0.5f * (cTree.vMin.y + cTree.vMax.y),
                                       cTree.vMin.z + 0.66f * vSize.z));
        AddForceBehavior(pForce, eCollideNone);
        const int32_t nAttract = AddForceBehavior(pForce, eCollideNone);
        ForceBehaviorTable(pForce)->GetChild(nAttract, 2)->SetInt(eForceActionAttract);
        pForce->EyePropertyContainer::Update();
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            pGenerator->SyncForces(rModel.m_vForces);
        const auto Bind = [&](CGenerator* pBound)
        {
            for (CGenerator* pGenerator : rModel.m_vGenerators)
            {
                CSplineProperty* pBinding = pGenerator->m_vGeneratorForces.front().m_pStrengthProperty;
                pBinding->m_bEnabled = pGenerator == pBound;
                pBinding->m_nForceBehaviorID = nAttract;
                pBinding->m_fValue = 1.0f;
                pBinding->NotifyChanged();
                pGenerator->EyePropertyContainer::Update();
            }
            rModel.ApplyDirtyObjects();
            rModel.MarkAllDirty();
            return rModel.ComputeModel();
        };
        ASSERT_TRUE(Bind(nullptr));
        std::vector<std::vector<EyeVec3>> vFree;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            vFree.push_back(SkinPositions(*pGenerator));
        for (size_t g = 0; g < rModel.m_vGenerators.size(); ++g)
        {
            CGenerator* pBound = rModel.m_vGenerators[g];
            if (vFree[g].empty())
                continue;
            SCOPED_TRACE(pBound->GetName());
            CCapturedOutput cOutput(false);
            ASSERT_TRUE(Bind(pBound));
            EXPECT_EQ(cOutput.Text().find("behavior index out of bounds"), std::string::npos)
                << cOutput.Text();
            const std::vector<EyeVec3> vBent = SkinPositions(*pBound);
            float fMove = 0.0f;
            for (size_t i = 0; i < std::min(vBent.size(), vFree[g].size()); ++i)
                fMove = std::max(fMove, (vBent[i] - vFree[g][i]).Length());
            // Fins take no push from forces; every other kind with geometry bends toward the cube.
            const std::string strKind =
                pBound->GetTemplateNode() != nullptr ? pBound->GetTemplateNode()->GetClassName() : "";
            if (strKind != "Fin")
            {
                EXPECT_GT(fMove, 0.05f) << strKind;
            }
        }
    }
}
