// Creation of scene objects through the factory table: camera names, collision objects, forces,
// generators bound to the scene's forces, and links that replace a child's former links.

#include "tests/model/graph/AssetChoiceTestSupport.h"

#include "model/graph/ForceObject.h"
#include "model/graph/Link.h"
#include "model/tree/SceneObjectFactory.h"

#include <gtest/gtest.h>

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
CTestSceneObject* FromCamera(CSceneCamera* p)
{
    return reinterpret_cast<CTestSceneObject*>(p);
}

// What the registered services were asked.
struct SFactoryRecord
{
    std::vector<std::unique_ptr<CTestSceneObject>> m_vObjects;
    std::vector<EAssetChoiceKind> m_vRefreshes;
    int m_nForcesMade = 0;
    bool m_bDeleteSucceeds = true;
    std::vector<EyeBase*> m_vDeleted;
};
SFactoryRecord* s_pFactoryRecord = nullptr;

class SceneObjectCreationTest : public ::testing::Test
{
  protected:
    SceneObjectCreationTest() { s_pFactoryRecord = &m_sRecord; }
    ~SceneObjectCreationTest() override
    {
        GetSceneObjectFactories() = SSceneObjectFactories();
        s_pFactoryRecord = nullptr;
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
        t.m_pfnSceneCameraObject = [](CSceneCamera* pCamera) -> EyeDisplayObject* { return FromCamera(pCamera); };
    }

    static void RecordRefreshes()
    {
        GetSceneObjectFactories().m_pfnRefreshChoices = [](CTreeModel*, EAssetChoiceKind eKind)
        { s_pFactoryRecord->m_vRefreshes.push_back(eKind); };
    }

    CScopedGraphApp app;
    SFakeAssets assets;
    SFactoryRecord m_sRecord;
    std::unique_ptr<STestTree> m_pTree = std::make_unique<STestTree>();
};
} // namespace

TEST_F(SceneObjectCreationTest, CameraNamesAreMadeUnique)
{
    RegisterCameras();
    std::vector<CSceneCamera*> vCameras;
    for (const char* szExpected : {"Perspective camera", "Perspective camera 2", "Perspective camera 3"})
    {
        CSceneCamera* pCamera = CreateSceneCamera(&m_pTree->model, vCameras, false);
        ASSERT_NE(pCamera, nullptr);
        EXPECT_EQ(FromCamera(pCamera)->GetName(), szExpected);
        EXPECT_FALSE(FromCamera(pCamera)->m_bOrthographic);
        EXPECT_EQ(vCameras.back(), pCamera);
    }
    CSceneCamera* pOrtho = CreateSceneCamera(&m_pTree->model, vCameras, true);
    EXPECT_EQ(FromCamera(pOrtho)->GetName(), "Ortho camera");
    EXPECT_TRUE(FromCamera(pOrtho)->m_bOrthographic);
    EXPECT_EQ(vCameras.size(), 4u);

    // "Ortho camera" and "Ortho camera 3" taken: 2; with 2 and 3 both taken: 4.
    FromCamera(CreateSceneCamera(&m_pTree->model, vCameras, true))->SetName("Ortho camera 3");
    EXPECT_EQ(FromCamera(CreateSceneCamera(&m_pTree->model, vCameras, true))->GetName(), "Ortho camera 2");
    EXPECT_EQ(FromCamera(CreateSceneCamera(&m_pTree->model, vCameras, true))->GetName(), "Ortho camera 4");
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
        {"Ortho  camera", {"Ortho camera"}, "Ortho camera 2"},
        {"Cam 2x", {"Cam 2x"}, "Cam 2x 2"},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(MakeUniqueSceneName(c.szBase, c.vTaken), c.szExpected) << c.szBase;
}

TEST_F(SceneObjectCreationTest, WithoutRegisteredClassesNothingIsMade)
{
    std::vector<CSceneCamera*> vCameras;
    std::vector<CCollisionObject*> vObjects;
    CCapturedOutput output(false);
    EXPECT_EQ(CreateSceneCamera(&m_pTree->model, vCameras, false), nullptr);
    EXPECT_EQ(CreateCollisionObject(&m_pTree->model, vObjects), nullptr);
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
    EXPECT_EQ(CreateCollisionObject(&m_pTree->model, vObjects), nullptr);
    EXPECT_TRUE(vObjects.empty());
    GetSceneObjectFactories().m_pfnCollisionObject = [](CCollisionObject* p) -> EyeDisplayObject*
    { return reinterpret_cast<CTestSceneObject*>(p); };
    CCollisionObject* pObject = CreateCollisionObject(&m_pTree->model, vObjects);
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(vObjects, std::vector<CCollisionObject*>{pObject});
}

TEST_F(SceneObjectCreationTest, ForcesAreTypedNamedAndAdded)
{
    RecordRefreshes();
    CForceObject* pFirst = CreateForce(&m_pTree->model, 3);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetForceType(), 3);
    EXPECT_EQ(pFirst->GetName(), "Force");
    CForceObject* pSecond = CreateForce(&m_pTree->model, c_nForceTypeKnockout);
    EXPECT_EQ(pSecond->GetName(), "Force 2");
    EXPECT_EQ(m_pTree->model.m_vForces, (std::vector<CForceObject*>{pFirst, pSecond}));
    EXPECT_EQ(m_sRecord.m_vRefreshes,
              (std::vector<EAssetChoiceKind>{eAssetChoiceMaterials, eAssetChoiceMeshes, eAssetChoiceMaterials,
                                             eAssetChoiceMeshes}));

    // A registered force class and model service take over construction and naming.
    GetSceneObjectFactories().m_pfnCreateForce = [](CTreeModel* pModel) -> CForceObject*
    {
        ++s_pFactoryRecord->m_nForcesMade;
        return new CForceObject(pModel);
    };
    GetSceneObjectFactories().m_pfnAddForce =
        [](CTreeModel* pModel, CForceObject* pForce, const std::string& strName)
    {
        pForce->SetName(strName + " from the model");
        pModel->m_vForces.push_back(pForce);
    };
    CForceObject* pThird = CreateForce(&m_pTree->model, 6);
    EXPECT_EQ(m_sRecord.m_nForcesMade, 1);
    EXPECT_EQ(pThird->GetName(), "Force from the model");
    EXPECT_EQ(pThird->GetForceType(), 6);
}

TEST_F(SceneObjectCreationTest, NewGeneratorsAreBoundToEveryForce)
{
    CForceObject* pWind = CreateForce(&m_pTree->model, 0);
    CForceObject* pGust = CreateForce(&m_pTree->model, 0);
    RecordRefreshes();
    CTestStickNode* pTemplate = new CTestStickNode;
    m_pTree->model.AddNodeTemplate(pTemplate);
    CGenerator* pGenerator = CreateGenerator(&m_pTree->model, pTemplate);
    ASSERT_NE(pGenerator, nullptr);
    EXPECT_EQ(m_pTree->model.m_vGenerators.back(), pGenerator);
    EXPECT_EQ(pGenerator->GetTemplateNode(), pTemplate);
    ASSERT_EQ(pGenerator->m_vGeneratorForces.size(), 2u);
    EXPECT_EQ(pGenerator->m_vGeneratorForces[0].m_pForce, pWind);
    EXPECT_EQ(pGenerator->m_vGeneratorForces[1].m_pForce, pGust);
    EXPECT_NE(pGenerator->FindProperty("Forces:Force 2"), nullptr);
    EXPECT_EQ(m_sRecord.m_vRefreshes,
              (std::vector<EAssetChoiceKind>{eAssetChoiceMaterials, eAssetChoiceDisplacements,
                                             eAssetChoiceMeshes}));
}

TEST_F(SceneObjectCreationTest, DefaultRefreshGivesNewGeneratorsTheLibrarysChoices)
{
    CAssetNode* pTemplate = new CAssetNode;
    m_pTree->model.AddNodeTemplate(pTemplate);
    CGenerator* pGenerator = CreateGenerator(&m_pTree->model, pTemplate);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pGenerator->FindProperty("Leaves:Bark")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 5, 6, 7}));
    ASSERT_TRUE(pGenerator->FindProperty("Leaves:Displacement")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-2, -3, 11, 12}));
    ASSERT_TRUE(pGenerator->FindProperty("Leaves:Shape")->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 3, 4}));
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
    CLink* pLink = CreateLink(&t.model, pB, pChild);
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pLink->GetParent(), pB);
    EXPECT_EQ(pLink->GetChild(), pChild);
    EXPECT_EQ(t.model.m_vLinks.back(), pLink);
    EXPECT_EQ(t.model.m_vLinks.size(), 3u) << "the former link is gone";
    std::vector<CGenerator*> vParents;
    t.model.GetParents(pChild, vParents);
    EXPECT_EQ(vParents, std::vector<CGenerator*>{pB});
    ASSERT_EQ(app->m_vUndo.size(), 1u);
    EXPECT_EQ(app->m_vUndo[0].first, pOld);
    EXPECT_EQ(app->m_vUndo[0].second, "link creation");
    ASSERT_FALSE(app->m_vPropertyBarUpdates.empty());
    EXPECT_TRUE(app->m_vPropertyBarUpdates.back()) << "a full property-bar rebuild at the end";

    // A link without a child leaves the other links alone.
    const size_t nBefore = t.model.m_vLinks.size();
    CLink* pLoose = CreateLink(&t.model, pA, nullptr);
    EXPECT_EQ(t.model.m_vLinks.size(), nBefore + 1);
    EXPECT_EQ(pLoose->GetChild(), nullptr);
    EXPECT_EQ(app->m_vUndo.size(), 1u);
}

TEST_F(SceneObjectCreationTest, HandDrawnTargetMovesToTheNewChild)
{
    STestTree& t = *m_pTree;
    CGenerator* pParent = t.AddSticks(t.pRootGenerator);
    CGenerator* pFirst = t.AddSticks(t.pRootGenerator);
    CGenerator* pSecond = t.AddSticks(t.pRootGenerator);
    pFirst->m_bHandDrawn = true;
    pSecond->m_bHandDrawn = true;
    CreateLink(&t.model, pParent, pFirst);
    EXPECT_TRUE(pFirst->m_bHandDrawnTarget);
    CreateLink(&t.model, pParent, pSecond);
    EXPECT_TRUE(pSecond->m_bHandDrawnTarget);
    EXPECT_FALSE(pFirst->m_bHandDrawnTarget);

    // A child that is not hand drawn changes no target.
    CGenerator* pPlain = t.AddSticks(t.pRootGenerator);
    CreateLink(&t.model, pParent, pPlain);
    EXPECT_FALSE(pPlain->m_bHandDrawnTarget);
    EXPECT_TRUE(pSecond->m_bHandDrawnTarget);

    // When the former links cannot be deleted the target stays where it is.
    GetSceneObjectFactories().m_pfnDeleteObjects = [](CTreeModel*, const std::vector<EyeBase*>& v, bool)
    {
        s_pFactoryRecord->m_vDeleted = v;
        return false;
    };
    pFirst->m_bHandDrawnTarget = false;
    CreateLink(&t.model, pParent, pFirst);
    EXPECT_EQ(m_sRecord.m_vDeleted.size(), 1u);
    EXPECT_FALSE(pFirst->m_bHandDrawnTarget);
    EXPECT_TRUE(pSecond->m_bHandDrawnTarget);
}
