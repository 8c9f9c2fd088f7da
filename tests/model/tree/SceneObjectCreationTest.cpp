// The tree model's creation of scene objects: camera names, collision objects, forces, generators
// bound to the scene's forces, links that replace a child's former links, and links refused because
// they would close a cycle.

#include "tests/model/graph/AssetChoiceTestSupport.h"

#include "model/graph/ForceObject.h"
#include "model/graph/Link.h"
#include "model/tree/SceneObjectFactory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace AssetTest;

namespace
{
// Stand-ins for the scene's camera and collision classes: the model only passes their pointers on.
class CTestSceneObject : public EyeDisplayObject
{
  public:
    explicit CTestSceneObject(bool bOrthographic = false) : m_bOrthographic(bOrthographic) {}
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "TestSceneObject"; }
    bool m_bOrthographic;
};

CSceneCamera* AsCamera(CTestSceneObject* p)
{
    return reinterpret_cast<CSceneCamera*>(p);
}
CTestSceneObject* FromSceneCamera(CSceneCamera* p)
{
    return reinterpret_cast<CTestSceneObject*>(p);
}

// What the registered services were asked.
struct SFactoryRecord
{
    std::vector<std::unique_ptr<CTestSceneObject>> m_vObjects;
    int m_nForcesMade = 0;
};
SFactoryRecord* s_pFactoryRecord = nullptr;

class SceneObjectCreationTest : public ::testing::Test
{
  protected:
    SceneObjectCreationTest() { s_pFactoryRecord = &m_sRecord; }
    ~SceneObjectCreationTest() override
    {
        // The program's own registrations (light, wind object) come back for the tests that follow.
        GetSceneObjectFactories() = m_sPreviousFactories;
        s_pFactoryRecord = nullptr;
        // The record owns the test cameras and collision objects, not the model (which would delete
        // them through the program's own classes now registered again).
        m_pTree->model.m_vSceneCameras.clear();
        m_pTree->model.m_vCollisionObjects.clear();
        // The model deletes its forces with itself.
        m_pTree.reset();
    }

    static void RegisterCameras()
    {
        SSceneObjectFactories& t = GetSceneObjectFactories();
        t.m_pfnCreateSceneCamera = [](CTreeModel*, bool bOrthographic) -> CSceneCamera*
        {
            s_pFactoryRecord->m_vObjects.push_back(std::make_unique<CTestSceneObject>(bOrthographic));
            return AsCamera(s_pFactoryRecord->m_vObjects.back().get());
        };
        t.m_pfnSceneCameraObject = [](CSceneCamera* pCamera) -> EyeDisplayObject* { return FromSceneCamera(pCamera); };
    }

    const SSceneObjectFactories m_sPreviousFactories = GetSceneObjectFactories();
    CScopedGraphApp app;
    SFakeAssets assets;
    SFactoryRecord m_sRecord;
    std::unique_ptr<STestTree> m_pTree = std::make_unique<STestTree>();
};
} // namespace

TEST_F(SceneObjectCreationTest, CameraNamesAreMadeUnique)
{
    RegisterCameras();
    std::vector<CSceneCamera*>& vCameras = m_pTree->model.m_vSceneCameras;
    for (const char* szExpected : {"Perspective camera", "Perspective camera 2", "Perspective camera 3"})
    {
        CSceneCamera* pCamera = m_pTree->model.CreateSceneCamera(false);
        ASSERT_NE(pCamera, nullptr);
        EXPECT_EQ(FromSceneCamera(pCamera)->GetName(), szExpected);
        EXPECT_FALSE(FromSceneCamera(pCamera)->m_bOrthographic);
        EXPECT_EQ(vCameras.back(), pCamera);
    }
    CSceneCamera* pOrtho = m_pTree->model.CreateSceneCamera(true);
    EXPECT_EQ(FromSceneCamera(pOrtho)->GetName(), "Ortho camera");
    EXPECT_TRUE(FromSceneCamera(pOrtho)->m_bOrthographic);
    EXPECT_EQ(vCameras.size(), 4u);

    // "Ortho camera" and "Ortho camera 3" taken: 2; with 2 and 3 both taken: 4.
    FromSceneCamera(m_pTree->model.CreateSceneCamera(true))->SetName("Ortho camera 3");
    EXPECT_EQ(FromSceneCamera(m_pTree->model.CreateSceneCamera(true))->GetName(), "Ortho camera 2");
    EXPECT_EQ(FromSceneCamera(m_pTree->model.CreateSceneCamera(true))->GetName(), "Ortho camera 4");
}

TEST_F(SceneObjectCreationTest, UniqueNameRule)
{
    struct SCase
    {
        const char* szBase;
        std::vector<std::string> vTaken;
        const char* szExpected;
    };
    const SCase aCases[] = {
        {"Force", {}, "Force"},
        {"Force", {"Force"}, "Force 2"},
        {"Force", {"Force", "Force 2", "Force 3"}, "Force 4"},
        {"Force 7", {"Force 7"}, "Force 8"},
        // Names are compared as typed: a double space is another name.
        {"Ortho  camera", {"Ortho camera"}, "Ortho  camera"},
        {"Ortho camera", {"Ortho camera"}, "Ortho camera 2"},
        {"Cam 2x", {"Cam 2x"}, "Cam 2x 2"},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(MakeUniqueSceneName(c.szBase, c.vTaken), c.szExpected) << c.szBase;
}

TEST_F(SceneObjectCreationTest, WithoutRegisteredClassesNothingIsMade)
{
    std::vector<CSceneCamera*>& vCameras = m_pTree->model.m_vSceneCameras;
    std::vector<CCollisionObject*>& vObjects = m_pTree->model.m_vCollisionObjects;
    GetSceneObjectFactories().m_pfnCreateSceneCamera = nullptr;
    GetSceneObjectFactories().m_pfnSceneCameraObject = nullptr;
    GetSceneObjectFactories().m_pfnCreateCollisionObject = nullptr;
    GetSceneObjectFactories().m_pfnCollisionObject = nullptr;
    CCapturedOutput output(false);
    EXPECT_EQ(m_pTree->model.CreateSceneCamera(false), nullptr);
    EXPECT_EQ(m_pTree->model.CreateCollisionObject(), nullptr);
    EXPECT_TRUE(vCameras.empty());
    EXPECT_TRUE(vObjects.empty());
    EXPECT_NE(output.Text().find("No scene camera class is registered"), std::string::npos);
    EXPECT_NE(output.Text().find("No collision object class is registered"), std::string::npos);

    GetSceneObjectFactories().m_pfnCreateCollisionObject = [](CTreeModel*) -> CCollisionObject*
    {
        s_pFactoryRecord->m_vObjects.push_back(std::make_unique<CTestSceneObject>());
        return reinterpret_cast<CCollisionObject*>(s_pFactoryRecord->m_vObjects.back().get());
    };
    // Without the framework-object entry the model could neither store nor delete the object.
    EXPECT_EQ(m_pTree->model.CreateCollisionObject(), nullptr);
    EXPECT_TRUE(vObjects.empty());
    GetSceneObjectFactories().m_pfnCollisionObject = [](CCollisionObject* p) -> EyeDisplayObject*
    { return reinterpret_cast<CTestSceneObject*>(p); };
    CCollisionObject* pObject = m_pTree->model.CreateCollisionObject();
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(vObjects, std::vector<CCollisionObject*>{pObject});
}

TEST_F(SceneObjectCreationTest, ForcesAreTypedNamedAndRefreshTheChoiceLists)
{
    // A generator made before the library changed sees the change once a force is created.
    CAssetNode* pTemplate = new CAssetNode;
    m_pTree->model.AddNodeTemplate(pTemplate);
    CGenerator* pGenerator = m_pTree->model.CreateGenerator(pTemplate);
    assets.m_vMaterials.push_back({"Moss", 8});
    assets.m_vMeshes.push_back({"Acorn", 9});
    assets.m_vDisplacements.push_back({"Bumpy", 13});

    CForceObject* pFirst = m_pTree->model.CreateForce(3);
    ASSERT_NE(pFirst, nullptr);
    // A force is named after its type once it has computed.
    EXPECT_EQ(pFirst->GetForceType(), 3);
    EXPECT_EQ(pFirst->GetName(), "Twist");
    CForceObject* pSecond = m_pTree->model.CreateForce(c_nForceTypeKnockout);
    pSecond->Update();
    EXPECT_EQ(pSecond->GetName(), "Knockout");
    EXPECT_EQ(m_pTree->model.m_vForces, (std::vector<CForceObject*>{pFirst, pSecond}));
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pGenerator->FindProperty("Leaves:Bark")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 5, 6, 7, 8}));
    ASSERT_TRUE(pGenerator->FindProperty("Leaves:Shape")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 3, 4, 9}));
    // Displacements are not among the lists a force refreshes.
    ASSERT_TRUE(pGenerator->FindProperty("Leaves:Displacement")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-2, -3, 11, 12}));

    // A force is named uniquely among the generators and links too.
    pGenerator->SetName("Force");
    CForceObject* pDirection = m_pTree->model.CreateForce(0);
    pDirection->Update();
    EXPECT_EQ(pDirection->GetName(), "Force 2");

    // A registered force class takes over construction.
    GetSceneObjectFactories().m_pfnCreateForce = [](CTreeModel* pModel) -> CForceObject*
    {
        ++s_pFactoryRecord->m_nForcesMade;
        return new CForceObject(pModel);
    };
    CForceObject* pFifth = m_pTree->model.CreateForce(6);
    EXPECT_EQ(m_sRecord.m_nForcesMade, 1);
    EXPECT_EQ(pFifth->GetForceType(), 6);
    EXPECT_EQ(pFifth->GetName(), "Geometry");
}

TEST_F(SceneObjectCreationTest, NewGeneratorsAreBoundToEveryForceAndRefreshEveryGenerator)
{
    CForceObject* pWind = m_pTree->model.CreateForce(0);
    CForceObject* pGust = m_pTree->model.CreateForce(0);
    CAssetNode* pFirstTemplate = new CAssetNode;
    m_pTree->model.AddNodeTemplate(pFirstTemplate);
    CGenerator* pFirst = m_pTree->model.CreateGenerator(pFirstTemplate);
    assets.m_vMaterials.push_back({"Moss", 8});
    assets.m_vDisplacements.push_back({"Bumpy", 13});
    assets.m_vMeshes.push_back({"Acorn", 9});

    CTestStickNode* pTemplate = new CTestStickNode;
    m_pTree->model.AddNodeTemplate(pTemplate);
    CGenerator* pGenerator = m_pTree->model.CreateGenerator(pTemplate);
    ASSERT_NE(pGenerator, nullptr);
    EXPECT_EQ(m_pTree->model.m_vGenerators.back(), pGenerator);
    EXPECT_EQ(pGenerator->GetTemplateNode(), pTemplate);
    ASSERT_EQ(pGenerator->m_vGeneratorForces.size(), 2u);
    EXPECT_EQ(pGenerator->m_vGeneratorForces[0].m_pForce, pWind);
    EXPECT_EQ(pGenerator->m_vGeneratorForces[1].m_pForce, pGust);
    EXPECT_NE(pGenerator->FindProperty("Forces:Force 2"), nullptr);

    // The earlier generator's lists follow the library: all three kinds are refreshed.
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pFirst->FindProperty("Leaves:Bark")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 5, 6, 7, 8}));
    ASSERT_TRUE(pFirst->FindProperty("Leaves:Displacement")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-2, -3, 11, 12, 13}));
    ASSERT_TRUE(pFirst->FindProperty("Leaves:Shape")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 3, 4, 9}));

    // A reader's creation fills only the new generator's lists.
    assets.m_vMaterials.push_back({"Lichen", 10});
    CAssetNode* pReadTemplate = new CAssetNode;
    m_pTree->model.AddNodeTemplate(pReadTemplate);
    CGenerator* pRead = m_pTree->model.CreateGenerator(pReadTemplate, false);
    ASSERT_TRUE(pRead->FindProperty("Leaves:Bark")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 5, 6, 7, 8, 10}));
    ASSERT_TRUE(pFirst->FindProperty("Leaves:Bark")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 5, 6, 7, 8}));
}

TEST_F(SceneObjectCreationTest, LinksReplaceTheChildsFormerLinks)
{
    STestTree& t = *m_pTree;
    CGenerator* pA = t.AddSticks(t.pRootGenerator);
    CGenerator* pB = t.AddSticks(t.pRootGenerator);
    CGenerator* pChild = t.AddSticks(pA);
    ASSERT_EQ(t.model.m_vLinks.size(), 3u);
    CLink* pOld = t.model.m_vLinks.back();
    ASSERT_EQ(pOld->GetChild(), pChild);

    app->m_vPropertyBarUpdates.clear();
    app->m_vUndo.clear();
    CLink* pLink = t.model.CreateLink(pB, pChild);
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pLink->GetParent(), pB);
    EXPECT_EQ(pLink->GetChild(), pChild);
    EXPECT_EQ(t.model.m_vLinks.back(), pLink);
    EXPECT_EQ(t.model.m_vLinks.size(), 3u) << "the former link is gone";
    std::vector<CGenerator*> vParents;
    t.model.GetParents(pChild, vParents);
    EXPECT_EQ(vParents, std::vector<CGenerator*>{pB});
    // First the link creation is recorded, then the model's deletion records its own step.
    const std::vector<std::pair<EyeBase*, std::string>> vExpectedUndo = {{pOld, "link creation"},
                                                                         {pOld, "object deletion"}};
    EXPECT_EQ(app->m_vUndo, vExpectedUndo);
    ASSERT_FALSE(app->m_vPropertyBarUpdates.empty());
    EXPECT_TRUE(app->m_vPropertyBarUpdates.back()) << "a full property-bar rebuild at the end";
    EXPECT_EQ(pChild->GetLevel(), pB->GetLevel() + 1);
    // Whether the child was ever linked is its caller's to say (a paste keeps the copy's flag).
    pChild->m_bEverBeenLinked = false;
    t.model.CreateLink(pA, pChild);
    EXPECT_FALSE(pChild->m_bEverBeenLinked);
    EXPECT_EQ(pChild->GetLevel(), pA->GetLevel() + 1);

    // A link without a child leaves the other links alone.
    const size_t nBefore = t.model.m_vLinks.size();
    const size_t nUndo = app->m_vUndo.size();
    CLink* pLoose = t.model.CreateLink(pA, nullptr);
    EXPECT_EQ(t.model.m_vLinks.size(), nBefore + 1);
    EXPECT_EQ(pLoose->GetChild(), nullptr);
    EXPECT_EQ(app->m_vUndo.size(), nUndo);
}

TEST_F(SceneObjectCreationTest, HandDrawnTargetMovesToTheNewChild)
{
    STestTree& t = *m_pTree;
    CGenerator* pParent = t.AddSticks(t.pRootGenerator);
    CGenerator* pFirst = t.AddSticks(t.pRootGenerator);
    CGenerator* pSecond = t.AddSticks(t.pRootGenerator);
    pFirst->m_bHandDrawn = true;
    pSecond->m_bHandDrawn = true;
    t.model.CreateLink(pParent, pFirst);
    EXPECT_TRUE(pFirst->m_bHandDrawnTarget);
    t.model.CreateLink(pParent, pSecond);
    EXPECT_TRUE(pSecond->m_bHandDrawnTarget);
    EXPECT_FALSE(pFirst->m_bHandDrawnTarget);

    // A child that is not hand drawn changes no target.
    CGenerator* pPlain = t.AddSticks(t.pRootGenerator);
    t.model.CreateLink(pParent, pPlain);
    EXPECT_FALSE(pPlain->m_bHandDrawnTarget);
    EXPECT_TRUE(pSecond->m_bHandDrawnTarget);
}

// When the former links of the child cannot be deleted (the user keeps the edited nodes they would
// take along), no link is made: the child keeps its one parent link, nothing is recorded for undo and
// the hand-drawn target stays where it was.
TEST_F(SceneObjectCreationTest, NothingIsLinkedWhenTheFormerLinksAreKept)
{
    STestTree& t = *m_pTree;
    CGenerator* pParent = t.AddSticks(t.pRootGenerator);
    CGenerator* pFirst = t.AddSticks(t.pRootGenerator);
    CGenerator* pSecond = t.AddSticks(t.pRootGenerator);
    t.Compute();
    ASSERT_FALSE(pFirst->GetNodes().empty());
    pFirst->GetNodes().front()->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.25f);
    pFirst->m_bHandDrawn = true;
    pSecond->m_bHandDrawn = true;
    t.model.CreateLink(pParent, pSecond);
    ASSERT_TRUE(pSecond->m_bHandDrawnTarget);
    ASSERT_TRUE(app->m_vEditLossQuestions.empty()) << "the second generator's nodes hold no edits";

    CLink* pFormer = t.model.m_vLinks[1];
    ASSERT_EQ(pFormer->GetChild(), pFirst);
    app->m_bConfirmEditLoss = false;
    const std::vector<CLink*> vLinksBefore = t.model.m_vLinks;
    const int32_t nLevelBefore = pFirst->GetLevel();
    app->m_vUndo.clear();
    CLink* pLink = t.model.CreateLink(pParent, pFirst);
    EXPECT_EQ(pLink, nullptr);
    EXPECT_EQ(app->m_vEditLossQuestions, std::vector<int>{1});
    EXPECT_EQ(t.model.m_vLinks, vLinksBefore);
    std::vector<CGenerator*> vParents;
    t.model.GetParents(pFirst, vParents);
    EXPECT_EQ(vParents, std::vector<CGenerator*>{t.pRootGenerator});
    EXPECT_EQ(pFirst->GetLevel(), nLevelBefore);
    EXPECT_TRUE(app->m_vUndo.empty());
    EXPECT_FALSE(pFirst->m_bHandDrawnTarget);
    EXPECT_TRUE(pSecond->m_bHandDrawnTarget);
}

// A link whose child is the parent or one of its ancestors is refused; any other link is made.
TEST_F(SceneObjectCreationTest, LinksThatWouldCloseACycleAreRefused)
{
    STestTree& t = *m_pTree;
    CGenerator* pTrunk = t.AddSticks(t.pRootGenerator);
    CGenerator* pLimbs = t.AddSticks(pTrunk);
    CGenerator* pTwigs = t.AddSticks(pLimbs);
    CGenerator* pLeaves = t.AddSticks(pTrunk);
    t.pRootGenerator->SetName("Tree");
    pTrunk->SetName("Trunk");
    pLimbs->SetName("Limbs");
    pTwigs->SetName("Twigs");
    pLeaves->SetName("Leaves");
    struct SCase
    {
        const char* szName;
        CGenerator* pParent;
        CGenerator* pChild;
        bool bRefused;
        const char* szMessage;
    };
    const SCase aCases[] = {
        {"to itself", pLimbs, pLimbs, true,
         "<error>A link from 'Limbs' to 'Limbs' would make a cycle of generators; it was not made.\n"},
        {"to its parent", pLimbs, pTrunk, true,
         "<error>A link from 'Limbs' to 'Trunk' would make a cycle of generators; it was not made.\n"},
        {"to an ancestor further up", pTwigs, pTrunk, true,
         "<error>A link from 'Twigs' to 'Trunk' would make a cycle of generators; it was not made.\n"},
        {"to the root generator", pTwigs, t.pRootGenerator, true,
         "<error>A link from 'Twigs' to 'Tree' would make a cycle of generators; it was not made.\n"},
        {"to a sibling's child", pLeaves, pTwigs, false, ""},
    };
    for (const SCase& c : aCases)
    {
        std::vector<CLink*> vLinksBefore = t.model.m_vLinks;
        CCapturedOutput output(false);
        EXPECT_EQ(t.model.LinkWouldCloseCycle(c.pParent, c.pChild), c.bRefused) << c.szName;
        CLink* pLink = t.model.CreateLink(c.pParent, c.pChild);
        if (c.bRefused)
        {
            EXPECT_EQ(pLink, nullptr) << c.szName;
            EXPECT_EQ(t.model.m_vLinks, vLinksBefore) << c.szName << ": the former links stay";
            EXPECT_EQ(output.Text(), c.szMessage) << c.szName;
        }
        else
        {
            ASSERT_NE(pLink, nullptr) << c.szName;
            EXPECT_EQ(pLink->GetChild(), c.pChild) << c.szName;
            EXPECT_EQ(output.Text().find("<error>"), std::string::npos) << c.szName;
        }
    }
    EXPECT_FALSE(t.model.LinkWouldCloseCycle(nullptr, pTrunk));
    EXPECT_FALSE(t.model.LinkWouldCloseCycle(pTrunk, nullptr));
    // The model still computes: no cycle was made.
    t.Compute();
}
