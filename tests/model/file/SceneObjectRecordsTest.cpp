// Collision objects and scene cameras in the model file: their records and sections, the core
// collision block, import with and without them, undo of their creation and deletion, and their
// deletion with the model. The scene's classes are stood in for by small property-bearing objects
// registered in the factory table for each test.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/EyeMath.h"

#include <algorithm>

namespace
{
int s_nCollisionMade = 0;
int s_nCollisionDestroyed = 0;
int s_nCameraDestroyed = 0;

class CTestCollisionObject : public EyeDisplayObject
{
  public:
    CTestCollisionObject()
    {
        ++s_nCollisionMade;
        CreateTransformProperties(true, false, false);
        // The property names are keys. The core data callback and the tests look them up by the
        // same text and use the result without a null check, so a renamed property must be renamed
        // there too.
        CreateProperty("Collision:Radius", EyeProperty::eReal, true);
        CreateProperty("Collision:Shape", EyeProperty::eInteger, true);
        CreateProperty("Collision:Length", EyeProperty::eReal, true);
        CreateProperty("Collision:User data", EyeProperty::eString, true);
    }
    ~CTestCollisionObject() override { ++s_nCollisionDestroyed; }
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "TestCollisionObject"; }
};

class CTestCamera : public EyeDisplayObject
{
  public:
    CTestCamera()
    {
        CreateProperty("Camera:Field of view", EyeProperty::eReal, true);
        CreateProperty("Camera:Orthographic", EyeProperty::eBoolean, true);
    }
    ~CTestCamera() override { ++s_nCameraDestroyed; }
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "TestCamera"; }
};

CCollisionObject* AsCollision(CTestCollisionObject* p)
{
    return reinterpret_cast<CCollisionObject*>(p);
}
CTestCollisionObject* FromCollision(CCollisionObject* p)
{
    return reinterpret_cast<CTestCollisionObject*>(p);
}
// Camera counterpart of FromCollision. The opposite cast is written out in the camera creation
// callback, the one place that needs it.
CTestCamera* FromCamera(CSceneCamera* p)
{
    return reinterpret_cast<CTestCamera*>(p);
}

// Fills five entries of the shared factory table with lambdas that capture nothing. Two create
// objects, two turn the model's pointer back into an EyeDisplayObject, and one extracts the shape
// data for the core collision block. The creators ignore the model and the flag they are given.
void RegisterSceneClasses()
{
    // This must be a reference: the entries have to change in the table the model reads, not in a
    // copy. That is also why the fixture saves the table first.
    SSceneObjectFactories& t = GetSceneObjectFactories();
    t.m_pfnCreateCollisionObject = [](CTreeModel*) -> CCollisionObject* { return AsCollision(new CTestCollisionObject); };
    t.m_pfnCollisionObject = [](CCollisionObject* p) -> EyeDisplayObject* { return FromCollision(p); };
    t.m_pfnCollisionCoreData = [](CCollisionObject* p, EyeVec3& vCentre, float& fRadius, bool& bCapsule,
                                  EyeVec3& vCentre2, std::string& strUserData)
    {
        CTestCollisionObject* pObject = FromCollision(p);
        vCentre = pObject->GetTranslation();
        fRadius = static_cast<float>(pObject->FindProperty("Collision:Radius")->GetReal());
        // Shape value 3 means a capsule here and every other value a sphere. The tests use 1 for
        // their spheres.
        bCapsule = pObject->FindProperty("Collision:Shape")->GetInt() == 3;
        const float fLength = static_cast<float>(pObject->FindProperty("Collision:Length")->GetReal());
        // The second centre lies the length further along Y. The limb capsule at (-1, 0, 4) with
        // length 2 gets (-1, 2, 4), the Position2 that the file test expects. A sphere repeats its
        // first centre.
        vCentre2 = bCapsule ? EyeVec3(vCentre.x, vCentre.y + fLength, vCentre.z) : vCentre;
        strUserData = pObject->FindProperty("Collision:User data")->GetString();
    };
    t.m_pfnCreateSceneCamera = [](CTreeModel*, bool) -> CSceneCamera*
    { return reinterpret_cast<CSceneCamera*>(new CTestCamera); };
    t.m_pfnSceneCameraObject = [](CSceneCamera* p) -> EyeDisplayObject* { return FromCamera(p); };
}

class SceneObjectRecordsTest : public CTreeDocumentTestBase
{
  protected:
    void SetUp() override
    {
        m_sPrevious = GetSceneObjectFactories();
        RegisterSceneClasses();
        // The counters are globals and keep their values from the test before, so exact counts
        // such as "1 destroyed" depend on this reset.
        s_nCollisionMade = 0;
        s_nCollisionDestroyed = 0;
        s_nCameraDestroyed = 0;
        CTreeDocumentTestBase::SetUp();
    }
    void TearDown() override
    {
        // The documents delete their objects through the table: they go before it is restored.
        CTreeDocumentTestBase::TearDown();
        GetSceneObjectFactories() = m_sPrevious;
    }

    // Creates the object through the model, so that it joins m_vCollisionObjects, and then sets
    // its values. The model keeps ownership and the returned pointer is for access only. AddUndo
    // is not called here; a test that wants the creation undoable calls it itself.
    static CTestCollisionObject* AddCollision(CTreeDocument& rDocument, const std::string& strName, const EyeVec3& v,
                                              double dRadius, int nShape, double dLength, const std::string& strUser)
    {
        CTreeModel& rModel = rDocument.m_cTreeModel;
        CTestCollisionObject* pObject = FromCollision(rModel.CreateCollisionObject());
        pObject->SetName(strName);
        pObject->SetTranslation(v);
        pObject->FindProperty("Collision:Radius")->SetReal(dRadius);
        pObject->FindProperty("Collision:Shape")->SetInt(nShape);
        pObject->FindProperty("Collision:Length")->SetReal(dLength);
        pObject->FindProperty("Collision:User data")->SetString(strUser);
        return pObject;
    }

    // Two collision objects (a sphere with user text, a hidden capsule without) and a camera.
    void BuildSceneObjects(CTreeDocument& rDocument)
    {
        AddCollision(rDocument, "Trunk sphere", EyeVec3(1.0f, 2.0f, 3.0f), 0.5, 1, 0.0, "ground");
        // The empty user text matters: the file test expects no UserData element for this capsule,
        // while the sphere with "ground" has one.
        CTestCollisionObject* pCapsule =
            AddCollision(rDocument, "Limb capsule", EyeVec3(-1.0f, 0.0f, 4.0f), 0.25, 3, 2.0, "");
        pCapsule->SetHidden(true);
        CTreeModel& rModel = rDocument.m_cTreeModel;
        CTestCamera* pCamera = FromCamera(rModel.CreateSceneCamera(false));
        pCamera->SetName("Shot camera");
        pCamera->FindProperty("Camera:Field of view")->SetReal(35.0);
        pCamera->FindProperty("Camera:Orthographic")->SetBool(true);
    }

    // Lists collision objects first and cameras after them, each in model order. After one
    // BuildSceneObjects call index 0 is the sphere, 1 the capsule and 2 the camera, and the tests
    // index the result on that basis.
    static std::vector<EyeDisplayObject*> SceneObjects(CTreeDocument& rDocument)
    {
        std::vector<EyeDisplayObject*> v;
        for (CCollisionObject* p : rDocument.m_cTreeModel.m_vCollisionObjects)
            v.push_back(GetCollisionObjectObject(p));
        for (CSceneCamera* p : rDocument.m_cTreeModel.m_vSceneCameras)
            v.push_back(GetSceneCameraObject(p));
        return v;
    }

    SSceneObjectFactories m_sPrevious;
};
} // namespace

// Saves a document, opens the file in a second one and compares the two object by object. It then
// saves the second document and compares the text of both files, and finally opens the first file
// again to check for leftovers.
TEST_F(SceneObjectRecordsTest, SaveAndOpenKeepNamesPropertiesAndOrder)
{
    BuildSceneObjects(*m_pDocument);
    const std::string strPath = Path("scene.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CTreeDocument& rOpened = NewDocument();
    // The application's current document follows the one being worked on. It is set back at the
    // end of the test, as in the other tests that switch documents.
    m_pApp->m_pDocument = &rOpened;
    ASSERT_TRUE(rOpened.Open(strPath, true));
    const std::vector<EyeDisplayObject*> vSaved = SceneObjects(*m_pDocument);
    const std::vector<EyeDisplayObject*> vRead = SceneObjects(rOpened);
    // These two checks stop the test on a wrong count. The loop below runs over the saved objects,
    // 2 + 1 = 3, and indexes vRead with the same i.
    ASSERT_EQ(rOpened.m_cTreeModel.m_vCollisionObjects.size(), 2u);
    ASSERT_EQ(rOpened.m_cTreeModel.m_vSceneCameras.size(), 1u);
    for (size_t i = 0; i < vSaved.size(); ++i)
    {
        EXPECT_EQ(vRead[i]->GetName(), vSaved[i]->GetName()) << i;
        // Each is made anew by the read, with a GUID of its own.
        EXPECT_NE(vRead[i]->m_guid, vSaved[i]->m_guid) << i;
        EXPECT_EQ(vRead[i]->IsHidden(), vSaved[i]->IsHidden()) << i;
    }
    EXPECT_EQ(vRead[0]->GetName(), "Trunk sphere");
    EXPECT_TRUE(vRead[1]->IsHidden());
    EXPECT_EQ(vRead[1]->FindProperty("Collision:Shape")->GetInt(), 3);
    EXPECT_DOUBLE_EQ(vRead[1]->FindProperty("Collision:Length")->GetReal(), 2.0);
    EXPECT_EQ(vRead[0]->FindProperty("Collision:User data")->GetString(), "ground");
    EXPECT_FLOAT_EQ(vRead[1]->GetTranslation().z, 4.0f);
    EXPECT_DOUBLE_EQ(vRead[2]->FindProperty("Camera:Field of view")->GetReal(), 35.0);
    EXPECT_TRUE(vRead[2]->FindProperty("Camera:Orthographic")->GetBool());
    // Lookup by the new GUID must lead to the very pointer the model holds, not merely to an
    // object with equal values.
    EXPECT_EQ(rOpened.FindCollisionObject(vRead[1]->m_guid), rOpened.m_cTreeModel.m_vCollisionObjects[1]);
    EXPECT_EQ(rOpened.FindSceneCamera(vRead[2]->m_guid), rOpened.m_cTreeModel.m_vSceneCameras[0]);
    EXPECT_EQ(rOpened.ReadSceneCameraRef("no guid"), nullptr);

    const std::string strSecond = Path("second.gxm");
    ASSERT_TRUE(rOpened.Save(strSecond, false, false));
    // The second save writes the same core block and records apart from the records' own GUIDs (the
    // document's name differs: the file's).
    const auto Section = [](const std::string& strText, const char* szFrom, const char* szTo)
    {
        // Cuts from the first tag up to, but not including, the second. A tag that is not found
        // gives an empty string, which the loop below rejects, so two absent sections cannot pass
        // as equal.
        const size_t nFrom = strText.find(szFrom);
        const size_t nTo = strText.find(szTo);
        if (nFrom == std::string::npos || nTo == std::string::npos)
            return std::string();
        // Matches from a record's opening tag lazily to its first GUID element, across line breaks
        // because of [\s\S]. Group 2 is the nested tag name, so the closing tag is group 3, and
        // "$1$3" turns <GUID>abc</GUID> into <GUID></GUID>. The plural section tags do not match,
        // because ">" must follow the singular name.
        static const std::regex c_cRecordGuid(
            "(<(CollisionObject|SceneCamera)>[\\s\\S]*?<GUID>)[^<]*(</GUID>)");
        return std::regex_replace(strText.substr(nFrom, nTo - nFrom), c_cRecordGuid, "$1$3");
    };
    const std::string strFirstText = ReadDocumentText(strPath);
    const std::string strSecondText = ReadDocumentText(strSecond);
    // The second tag of each pair is only the end mark. The cut from <CollisionObjects> to <Nodes>
    // also takes in the scene cameras, whose section lies between the two.
    for (const auto& aszPart : {std::pair{"<CoreCollisionObjects>", "<GenerateCollisionDialog8>"},
                                std::pair{"<CollisionObjects>", "<Nodes>"}})
    {
        const std::string strA = Section(strFirstText, aszPart.first, aszPart.second);
        const std::string strB = Section(strSecondText, aszPart.first, aszPart.second);
        EXPECT_FALSE(strA.empty()) << aszPart.first;
        EXPECT_EQ(strA, strB) << FirstDifference(strA, strB);
    }

    // Opening again replaces the document's objects instead of adding to them (the reading check
    // makes and deletes its own copies as well).
    ASSERT_TRUE(rOpened.Open(strPath, true));
    EXPECT_EQ(rOpened.m_cTreeModel.m_vCollisionObjects.size(), 2u);
    EXPECT_EQ(rOpened.m_cTreeModel.m_vSceneCameras.size(), 1u);
    EXPECT_EQ(s_nCollisionMade - s_nCollisionDestroyed, 4) << "two in each document, every other copy deleted";
    m_pApp->m_pDocument = m_pDocument.get();
}

// Collects the GUIDs of the saved objects and those the open assigned, checks that they differ,
// then deletes everything and undoes it. The restored objects must carry the second set.
TEST_F(SceneObjectRecordsTest, OpenGivesNewGuidsWhichUndoOfADeletionBringsBack)
{
    BuildSceneObjects(*m_pDocument);
    const std::string strPath = Path("identities.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    std::vector<EyeGuid> vFileGuids;
    for (EyeDisplayObject* pObject : SceneObjects(*m_pDocument))
        vFileGuids.push_back(pObject->m_guid);

    CTreeDocument& rOpened = NewDocument();
    m_pApp->m_pDocument = &rOpened;
    ASSERT_TRUE(rOpened.Open(strPath, true));
    const std::vector<EyeDisplayObject*> vOpened = SceneObjects(rOpened);
    ASSERT_EQ(vOpened.size(), vFileGuids.size());
    std::vector<EyeGuid> vOpenedGuids;
    for (size_t i = 0; i < vOpened.size(); ++i)
    {
        EXPECT_NE(vOpened[i]->m_guid, vFileGuids[i]) << vOpened[i]->GetName();
        // Both finders are asked for every old GUID, including those of the other kind, so an
        // object registered under its old identity would show up in either lookup.
        EXPECT_EQ(rOpened.FindCollisionObject(vFileGuids[i]), nullptr) << i;
        EXPECT_EQ(rOpened.FindSceneCamera(vFileGuids[i]), nullptr) << i;
        vOpenedGuids.push_back(vOpened[i]->m_guid);
    }

    // Deleting them all is one step; its undo brings each back with the identity the open gave it, in
    // the model's former order whatever order the objects were handed over in.
    ASSERT_TRUE(
        rOpened.m_cTreeModel.DeleteObjects(std::vector<EyeBase*>(vOpened.rbegin(), vOpened.rend()), true));
    // Closes the pending changes into one undo step, so that the Undo below has the whole deletion
    // to take back.
    rOpened.FlushPendingUndo();
    ASSERT_TRUE(SceneObjects(rOpened).empty());
    rOpened.Undo();
    // The list is fetched again because the pointers in vOpened belong to the deleted objects.
    // Only the GUIDs copied earlier are still usable for the comparison.
    const std::vector<EyeDisplayObject*> vRestored = SceneObjects(rOpened);
    ASSERT_EQ(vRestored.size(), vOpenedGuids.size());
    for (size_t i = 0; i < vRestored.size(); ++i)
        EXPECT_EQ(vRestored[i]->m_guid, vOpenedGuids[i]) << vRestored[i]->GetName();
    m_pApp->m_pDocument = m_pDocument.get();
}

// Checks the file's layout from the outside in: the order of sections, the elements of a record,
// then the shapes and numbers of the core block. It ends by saving again without any scene
// objects.
TEST_F(SceneObjectRecordsTest, SectionsRecordsAndCoreShapesInTheFile)
{
    BuildSceneObjects(*m_pDocument);
    AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    const std::string strPath = Path("outline.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    std::vector<std::string> vNames = ChildNames(strPath);
    const auto Index = [&vNames](const char* sz)
    { return std::find(vNames.begin(), vNames.end(), sz) - vNames.begin(); };
    // Index returns vNames.size() for a name that is not there. Without this check an absent
    // "Links" would make the positions expected below lie past the end of the list.
    ASSERT_LT(Index("Links"), static_cast<long>(vNames.size()));
    EXPECT_EQ(Index("CollisionObjects"), Index("Links") + 1);
    EXPECT_EQ(Index("SceneCameras"), Index("Links") + 2);
    EXPECT_EQ(Index("Nodes"), Index("Links") + 3);
    // Index finds the first match only, so a section written twice needs this count to be noticed.
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "CollisionObjects"), 1);

    EXPECT_EQ(ChildNames(strPath, {"CollisionObjects"}), (std::vector<std::string>{"CollisionObject", "CollisionObject"}));
    EXPECT_EQ(ChildNames(strPath, {"SceneCameras"}), std::vector<std::string>{"SceneCamera"});
    const std::vector<std::string> vRecord{"Name", "GUID", "Hidden", "IsolateHidden", "Extra", "Properties"};
    EXPECT_EQ(ChildNames(strPath, {"CollisionObjects", "CollisionObject"}), vRecord);
    EXPECT_EQ(ChildNames(strPath, {"SceneCameras", "SceneCamera"}), vRecord);
    EXPECT_TRUE(ChildNames(strPath, {"SceneCameras", "SceneCamera", "Extra"}).empty());

    // The core block: a sphere with user text, then a capsule without.
    EXPECT_EQ(ChildNames(strPath, {"CoreCollisionObjects"}), (std::vector<std::string>{"Sphere", "Capsule"}));
    EXPECT_EQ(ChildNames(strPath, {"CoreCollisionObjects", "Sphere"}),
              (std::vector<std::string>{"Position", "Radius", "UserData"}));
    EXPECT_EQ(ChildNames(strPath, {"CoreCollisionObjects", "Capsule"}),
              (std::vector<std::string>{"Position", "Position2", "Radius"}));
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    ASSERT_TRUE(xml.EnterChild("CoreCollisionObjects"));
    ASSERT_TRUE(xml.EnterChild("Sphere"));
    EXPECT_FLOAT_EQ(xml.ReadFloat("Radius", 0.0f), 0.5f);
    EXPECT_EQ(xml.ReadString("UserData", ""), "ground");
    ASSERT_TRUE(xml.EnterChild("Position"));
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("X", 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("Y", 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("Z", 0.0f), 3.0f);
    // Two steps up, from Position to Sphere and from Sphere to the core block, so that "Capsule"
    // is looked for beside the sphere and not inside it.
    xml.Parent();
    xml.Parent();
    ASSERT_TRUE(xml.EnterChild("Capsule"));
    EXPECT_FLOAT_EQ(xml.ReadFloat("Radius", 0.0f), 0.25f);
    ASSERT_TRUE(xml.EnterChild("Position2"));
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("X", 0.0f), -1.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("Y", 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("Z", 0.0f), 4.0f);

    // Without collision objects the block is empty and neither section is written.
    const std::vector<EyeDisplayObject*> vObjects = SceneObjects(*m_pDocument);
    // The second argument is false, so the deletion is not recorded for undo. The pointers in
    // vObjects must not be used after this call.
    Model().DeleteObjects(std::vector<EyeBase*>(vObjects.begin(), vObjects.end()), false);
    EXPECT_TRUE(Model().m_vCollisionObjects.empty());
    EXPECT_TRUE(Model().m_vSceneCameras.empty());
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    vNames = ChildNames(strPath);
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "CollisionObjects"), 0);
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "SceneCameras"), 0);
    EXPECT_TRUE(ChildNames(strPath, {"CoreCollisionObjects"}).empty());
}

// Imports one file with both kinds switched off, then twice with the default options, which take
// both. The second import shows that two copies of the same record also get different GUIDs.
TEST_F(SceneObjectRecordsTest, ImportTakesThemOnlyWhenChosenWithNewGuids)
{
    CTreeDocument& rSource = NewDocument();
    BuildSceneObjects(rSource);
    const std::string strPath = Path("source.gxm");
    m_pApp->m_pDocument = &rSource;
    ASSERT_TRUE(rSource.Save(strPath, false, false));
    m_pApp->m_pDocument = m_pDocument.get();

    STreeImportOptions sWithout;
    sWithout.m_bCollisionObjects = false;
    sWithout.m_bCaptureCameras = false;
    ASSERT_TRUE(m_pDocument->ImportFile(strPath, sWithout));
    EXPECT_TRUE(Model().m_vCollisionObjects.empty());
    EXPECT_TRUE(Model().m_vSceneCameras.empty());

    for (int nPass = 1; nPass <= 2; ++nPass)
    {
        ASSERT_TRUE(m_pDocument->ImportFile(strPath, STreeImportOptions()));
        // Each import is flushed into its own step. The single Undo at the end therefore takes
        // back the second import alone: 4 collision objects become 2 and 2 cameras become 1.
        m_pDocument->FlushPendingUndo();
        ASSERT_EQ(Model().m_vCollisionObjects.size(), 2u * static_cast<size_t>(nPass));
        ASSERT_EQ(Model().m_vSceneCameras.size(), static_cast<size_t>(nPass));
    }
    const std::vector<EyeDisplayObject*> vSource = SceneObjects(rSource);
    const std::vector<EyeDisplayObject*> vImported = SceneObjects(*m_pDocument);
    for (size_t i = 0; i < vImported.size(); ++i)
    {
        for (size_t j = 0; j < vImported.size(); ++j)
        {
            if (i != j)
            {
                EXPECT_NE(vImported[i]->m_guid, vImported[j]->m_guid) << i << " " << j;
            }
        }
        for (EyeDisplayObject* pSource : vSource)
            EXPECT_NE(vImported[i]->m_guid, pSource->m_guid) << i;
    }
    // After two imports the list holds four collision objects and then two cameras. Index 1 is the
    // capsule of the first import and back() the camera of the second.
    EXPECT_EQ(vImported[1]->GetName(), "Limb capsule");
    EXPECT_DOUBLE_EQ(vImported.back()->FindProperty("Camera:Field of view")->GetReal(), 35.0);

    // The import is one undo step: undoing it takes the imported objects away again.
    m_pDocument->Undo();
    EXPECT_EQ(Model().m_vCollisionObjects.size(), 2u);
    EXPECT_EQ(Model().m_vSceneCameras.size(), 1u);
}

TEST_F(SceneObjectRecordsTest, CreationDeletionAndEditsAreUndone)
{
    CTestCollisionObject* pObject = AddCollision(*m_pDocument, "Sphere", EyeVec3(0.0f, 1.0f, 0.0f), 0.75, 1, 0.0, "x");
    CTestCamera* pCamera = FromCamera(Model().CreateSceneCamera(false));
    // The GUIDs are copied because the Undo below destroys both objects, which leaves pObject and
    // pCamera unusable. After the Redo the objects are fetched from the model again.
    const EyeGuid guidObject = pObject->m_guid;
    const EyeGuid guidCamera = pCamera->m_guid;
    m_pDocument->AddUndo(pObject, "collision object creation", true);
    m_pDocument->AddUndo(pCamera, "collision object creation", true);
    // Both creations were added before this flush, so they form one step with two entries in the
    // order they were added, and one Undo removes both.
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    ASSERT_EQ(m_pDocument->m_vUndo[0].m_vCreated.size(), 2u);
    EXPECT_EQ(m_pDocument->m_vUndo[0].m_vCreated[0].m_eKind, eUndoCollisionObject);
    EXPECT_EQ(m_pDocument->m_vUndo[0].m_vCreated[1].m_eKind, eUndoSceneCamera);

    m_pDocument->Undo();
    EXPECT_TRUE(Model().m_vCollisionObjects.empty());
    EXPECT_TRUE(Model().m_vSceneCameras.empty());
    EXPECT_EQ(s_nCollisionDestroyed, 1);
    EXPECT_EQ(s_nCameraDestroyed, 1);

    m_pDocument->Redo();
    ASSERT_EQ(Model().m_vCollisionObjects.size(), 1u);
    ASSERT_EQ(Model().m_vSceneCameras.size(), 1u);
    pObject = FromCollision(Model().m_vCollisionObjects[0]);
    EXPECT_EQ(pObject->m_guid, guidObject);
    EXPECT_EQ(GetSceneCameraObject(Model().m_vSceneCameras[0])->m_guid, guidCamera);
    EXPECT_EQ(pObject->GetName(), "Sphere");
    EXPECT_DOUBLE_EQ(pObject->FindProperty("Collision:Radius")->GetReal(), 0.75);

    // An edit is undone in place on the same object.
    m_pDocument->AddUndo(pObject, "edit", false);
    // The value changes after AddUndo has been called, so the step can lead back to the state
    // before the edit: 0.75 on Undo, 2.0 on Redo.
    pObject->FindProperty("Collision:Radius")->SetReal(2.0);
    m_pDocument->FlushPendingUndo();
    m_pDocument->Undo();
    ASSERT_EQ(Model().m_vCollisionObjects.size(), 1u);
    EXPECT_EQ(FromCollision(Model().m_vCollisionObjects[0]), pObject);
    EXPECT_DOUBLE_EQ(pObject->FindProperty("Collision:Radius")->GetReal(), 0.75);
    m_pDocument->Redo();
    EXPECT_DOUBLE_EQ(pObject->FindProperty("Collision:Radius")->GetReal(), 2.0);

    // A deletion recorded for undo comes back with its identity.
    ASSERT_TRUE(Model().DeleteObjects({pObject}, true));
    m_pDocument->FlushPendingUndo();
    EXPECT_TRUE(Model().m_vCollisionObjects.empty());
    m_pDocument->Undo();
    ASSERT_EQ(Model().m_vCollisionObjects.size(), 1u);
    EXPECT_EQ(GetCollisionObjectObject(Model().m_vCollisionObjects[0])->m_guid, guidObject);
    // The radius is 2.0 and not 0.75, since the edit had been redone before the deletion. The undo
    // restores the object as it was when deleted.
    EXPECT_DOUBLE_EQ(FromCollision(Model().m_vCollisionObjects[0])->FindProperty("Collision:Radius")->GetReal(), 2.0);
}

// Separates two ways of deletion: DeleteAllObjects takes the collision objects but leaves the
// camera, while destroying the document takes both kinds.
TEST_F(SceneObjectRecordsTest, TheModelDeletesThemWithItself)
{
    BuildSceneObjects(*m_pDocument);
    Model().DeleteAllObjects(true, false);
    EXPECT_TRUE(Model().m_vCollisionObjects.empty());
    EXPECT_EQ(s_nCollisionDestroyed, 2);
    EXPECT_EQ(Model().m_vSceneCameras.size(), 1u) << "cameras are not among the model's objects";
    EXPECT_EQ(s_nCameraDestroyed, 0);

    BuildSceneObjects(*m_pDocument);
    // The application's pointer is cleared before the document it refers to is destroyed, so that
    // it does not dangle.
    m_pApp->m_pDocument = nullptr;
    m_pDocument.reset();
    // The totals cover both rounds. Two collision objects went with DeleteAllObjects and two with
    // the document; the camera left over from the first build and that of the second make 2.
    EXPECT_EQ(s_nCollisionDestroyed, 4);
    EXPECT_EQ(s_nCameraDestroyed, 2);
}

TEST_F(SceneObjectRecordsTest, WithoutRegisteredClassesTheRecordsArePassedOver)
{
    CTreeDocument& rSource = NewDocument();
    BuildSceneObjects(rSource);
    AddGenerator(rSource, "Branch", rSource.m_cTreeModel.FindTreeGenerator(), "Trunk");
    const std::string strPath = Path("scene.gxm");
    m_pApp->m_pDocument = &rSource;
    ASSERT_TRUE(rSource.Save(strPath, false, false));
    m_pApp->m_pDocument = m_pDocument.get();
    // Drops the source document while the table is still filled, because its objects are deleted
    // through those callbacks. Clearing the entries first would leave nothing to delete them with.
    m_vOtherDocuments.clear();

    SSceneObjectFactories& t = GetSceneObjectFactories();
    // The whole table is emptied, as if no scene classes existed. TearDown restores the saved
    // copy, so later tests are not affected.
    t.m_pfnCreateCollisionObject = nullptr;
    t.m_pfnCollisionObject = nullptr;
    t.m_pfnCollisionCoreData = nullptr;
    t.m_pfnCreateSceneCamera = nullptr;
    t.m_pfnSceneCameraObject = nullptr;
    CCapturedOutput output(false);
    ASSERT_TRUE(m_pDocument->Open(strPath, true));
    EXPECT_TRUE(Model().m_vCollisionObjects.empty());
    EXPECT_TRUE(Model().m_vSceneCameras.empty());
    // The two generators are the Tree generator and the "Branch" added to the source.
    EXPECT_EQ(Model().m_vGenerators.size(), 2u) << "the rest of the file is read";
    EXPECT_EQ(output.Text().find("Unknown object"), std::string::npos);
    // The model's creation members say why each record was passed over.
    EXPECT_NE(output.Text().find("<error>[INTERNAL ERROR]No collision object class is registered.\n"),
              std::string::npos)
        << output.Text();
    EXPECT_NE(output.Text().find("<error>[INTERNAL ERROR]No scene camera class is registered.\n"),
              std::string::npos)
        << output.Text();
}

TEST_F(SceneObjectRecordsTest, SelectedCollisionObjectsAreCopiedAndPasted)
{
    BuildSceneObjects(*m_pDocument);
    CTestCollisionObject* pCapsule = FromCollision(Model().m_vCollisionObjects[1]);
    Model().SetAllSelected(false, true);
    pCapsule->SetSelected(true);
    // The clipboard is global and may still hold data from elsewhere. Once it is cleared, IsValid
    // below can only be due to this CopySelection.
    g_cClipboard.Clear();
    m_pDocument->CopySelection(nullptr, false);
    ASSERT_TRUE(g_cClipboard.IsValid());
    EXPECT_FALSE(g_bClipboardHasOneGenerator);

    // Closes anything still pending before the paste, so that the paste becomes a step of its own.
    m_pDocument->FlushPendingUndo();
    m_pDocument->Paste(nullptr);
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(Model().m_vCollisionObjects.size(), 3u);
    CTestCollisionObject* pCopy = FromCollision(Model().m_vCollisionObjects[2]);
    EXPECT_EQ(pCopy->GetName(), "Limb capsule");
    EXPECT_NE(pCopy->m_guid, pCapsule->m_guid);
    EXPECT_EQ(pCopy->FindProperty("Collision:Shape")->GetInt(), 3);
    EXPECT_DOUBLE_EQ(pCopy->FindProperty("Collision:Length")->GetReal(), 2.0);
    EXPECT_TRUE(pCopy->IsSelected());
    EXPECT_EQ(Model().m_vSceneCameras.size(), 1u) << "cameras are not copied";
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "paste");

    // A duplicate of the copy, then undo of both. (Deselecting the model leaves scene objects to the
    // window that lists them.)
    pCapsule->SetSelected(false);
    m_pDocument->Duplicate();
    m_pDocument->FlushPendingUndo();
    EXPECT_EQ(Model().m_vCollisionObjects.size(), 4u);
    m_pDocument->Undo();
    m_pDocument->Undo();
    EXPECT_EQ(Model().m_vCollisionObjects.size(), 2u);
}
