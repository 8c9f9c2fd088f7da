// Application services of the main window that reach the documents and models: the cells of generator
// table rows, stored paths, export warnings, renaming the selection, favourite properties, curve-change
// notices and the display settings stored with the preferences. Each runs on the real main window, in
// batch mode and interactively, with a tree opened from a file on disk.
#include "MainWindowTestSupport.h"
#include "assets/FbxSceneLoader.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "generators/branch/BranchNode.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "render/3dDisplaySystem.h"
#include "render/CameraProjections.h"
#include "render/DisplaySystemWidget.h"
#include "render/EditTools.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "support/FbxCameraFixture.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"
#include "widgets/MessageConsole.h"
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

namespace
{
// Occurrences of a text in another.
int CountOf(const std::string& strText, const std::string& strPart)
{
    int nCount = 0;
    for (size_t n = strText.find(strPart); n != std::string::npos; n = strText.find(strPart, n + 1))
        ++nCount;
    return nCount;
}

// A model file's document text.
std::string ReadDocumentText(const std::string& strPath)
{
    EyeMasterXMLInterface xml;
    if (!xml.Load(strPath))
        return std::string();
    return xml.SaveToString();
}

// The one generator of the model made from a stick template, null when there is none.
CGenerator* FindStickGenerator(CTreeModel& rModel)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr &&
            pGenerator->GetTemplateNode()->GetClassName() == "TestStick")
            return pGenerator;
    return nullptr;
}
} // namespace

class MainWindowServicesTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_strModel = Path("tree.gxm");
        CTreeDocument cDocument;
        ASSERT_TRUE(cDocument.Save(m_strModel.toStdString(), false, false));
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    QString Path(const QString& strName) const { return m_cDir.filePath(strName); }

    // A main window that the documents report to.
    void MakeWindow(bool bInteractive)
    {
        m_pApp.reset();
        m_pWindow = MakeMainWindow(bInteractive);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    }

    // The main window with the test model open; the tree window it works on.
    CTreeWindow* OpenTree(bool bInteractive)
    {
        MakeWindow(bInteractive);
        CCapturedOutput cQuiet(false);
        if (!m_pWindow->OpenModelFile(m_strModel, false, false))
            return nullptr;
        return m_pWindow->GetCurrentTreeWindow(true);
    }

    // A generator of the stick kind under the model's Tree generator; its template joins the model's.
    static CGenerator* AddStickGenerator(CTreeModel& rModel)
    {
        CNode* pTemplate = rModel.FindNodeTemplateByClassName("TestStick");
        if (pTemplate == nullptr)
        {
            pTemplate = new CTestStickNode;
            rModel.AddNodeTemplate(pTemplate);
        }
        CGenerator* pGenerator = new CGenerator(&rModel, pTemplate);
        rModel.AddGenerator(pGenerator);
        if (CGenerator* pTree = rModel.FindTreeGenerator())
            rModel.CreateLink(pTree, pGenerator);
        return pGenerator;
    }

    QTemporaryDir m_cDir;
    QString m_strModel;
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
};

// A material list's "Weight" column is a curve the application makes: without it no row is complete.
// Rows added, saved and read back keep their cells, and no cell is stored or read a second time.
TEST_F(MainWindowServicesTest, MaterialListRowsGetTheirCellsAndSurviveFiles)
{
    for (const bool bInteractive : {false, true})
    {
        SCOPED_TRACE(bInteractive ? "interactive" : "batch");
        CTreeWindow* pTree = OpenTree(bInteractive);
        ASSERT_NE(pTree, nullptr);
        CGenerator* pGenerator = AddStickGenerator(pTree->m_cTreeModel);
        auto* pList = dynamic_cast<EyeMultiProperty*>(pGenerator->FindProperty("Stick:Leaves"));
        ASSERT_NE(pList, nullptr);
        // A new generator starts with one row.
        ASSERT_EQ(pList->GetRowCount(), 1u);
        ASSERT_NE(pList->AddRow(), nullptr);
        ASSERT_EQ(pList->GetRowCount(), 2u);
        for (int nRow = 0; nRow < 2; ++nRow)
        {
            const std::vector<EyeProperty*> vRow = pList->GetRow(nRow);
            ASSERT_EQ(vRow.size(), 2u);
            EXPECT_EQ(vRow[1]->GetName(), "Stick:Leaves:" + std::to_string(nRow) + ":Weight");
            EXPECT_TRUE(vRow[1]->IsSplineProperty());
            EXPECT_TRUE(vRow[1]->m_bRowCell);
        }
        const size_t nProperties = pGenerator->GetPropertyCount();

        const std::string strSaved = Path("rows.gxm").toStdString();
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            SCOPED_TRACE("pass " + std::to_string(nPass));
            ASSERT_TRUE(pTree->Save(strSaved, false, false));
            const std::string strText = ReadDocumentText(strSaved);
            EXPECT_EQ(CountOf(strText, "<Name>Stick:Leaves:1:Material</Name>"), 1);
            EXPECT_EQ(CountOf(strText, "<Name>Stick:Leaves:1:Weight</Name>"), 1);
            ASSERT_TRUE(pTree->Open(strSaved, false));
            pGenerator = FindStickGenerator(pTree->m_cTreeModel);
            ASSERT_NE(pGenerator, nullptr);
            pList = dynamic_cast<EyeMultiProperty*>(pGenerator->FindProperty("Stick:Leaves"));
            ASSERT_NE(pList, nullptr);
            EXPECT_EQ(pList->GetRowCount(), 2u);
            EXPECT_EQ(pGenerator->GetPropertyCount(), nProperties);
        }
    }
}

// Owners other than generators get no application-made cells; the row is refused whole.
TEST_F(MainWindowServicesTest, RowsTheApplicationCannotCompleteLeaveNothingBehind)
{
    for (const bool bInteractive : {false, true})
    {
        SCOPED_TRACE(bInteractive ? "interactive" : "batch");
        CTreeWindow* pTree = OpenTree(bInteractive);
        ASSERT_NE(pTree, nullptr);
        EXPECT_EQ(m_pWindow->CreateRowProperty(EyeProperty::eCurve, pTree, "Rows:0:Weight", true), nullptr);
        EyeMultiProperty* pTable = pTree->CreateMultiProperty(
            "Rows", {":%d:On", ":%d:Weight"}, {EyeProperty::eBoolean, EyeProperty::eCurve}, false);
        ASSERT_NE(pTable, nullptr);
        const size_t nProperties = pTree->GetPropertyCount();
        EXPECT_EQ(pTable->AddRow(), nullptr);
        EXPECT_EQ(pTree->GetPropertyCount(), nProperties);
        EXPECT_EQ(pTree->FindProperty("Rows:0:On"), nullptr);
        pTree->DeleteProperty(pTable);

        // Generators get curve and UV-patch cells, and nothing for other types.
        CGenerator* pGenerator = AddStickGenerator(pTree->m_cTreeModel);
        EyeProperty* pCurve =
            m_pWindow->CreateRowProperty(EyeProperty::eCurve, pGenerator, "Extra:0:Weight", true);
        ASSERT_NE(pCurve, nullptr);
        EXPECT_TRUE(pCurve->IsSplineProperty());
        EyeProperty* pPatch =
            m_pWindow->CreateRowProperty(EyeProperty::eUvPatch, pGenerator, "Extra:0:UV", true);
        ASSERT_NE(pPatch, nullptr);
        EXPECT_EQ(pPatch->GetType(), EyeProperty::eUvPatch);
        EXPECT_EQ(m_pWindow->CreateRowProperty(EyeProperty::eInteger, pGenerator, "Extra:0:Other", true),
                  nullptr);
    }
}

// Absolute paths stay as they are; relative ones resolve against the open tree's folder, or the
// application folder without a tree.
TEST_F(MainWindowServicesTest, StoredPathsResolveAgainstTheTreesFolder)
{
    for (const bool bInteractive : {false, true})
    {
        SCOPED_TRACE(bInteractive ? "interactive" : "batch");
        MakeWindow(bInteractive);
        const std::string strApp = m_pWindow->GetApplicationFolder();
        const std::string strDir = QDir(m_cDir.path()).absolutePath().toStdString();
        const std::string strParent = QFileInfo(QString::fromStdString(strDir)).absolutePath().toStdString();
        struct SCase
        {
            std::string strStored;
            std::string strWithoutTree;
            std::string strWithTree;
        };
        const SCase asCases[] = {
            {"/home/u/bark.png", "/home/u/bark.png", "/home/u/bark.png"},
            {"*C:/Textures/bark.png", "C:/Textures/bark.png", "C:/Textures/bark.png"},
            {"//server/share/leaf.png", "//server/share/leaf.png", "//server/share/leaf.png"},
            {"D:/maps/leaf.png", "D:/maps/leaf.png", "D:/maps/leaf.png"},
            {"textures/../bark.png", strApp + "/bark.png", strDir + "/bark.png"},
            {"../bark.png", QDir::cleanPath(QString::fromStdString(strApp + "/../bark.png")).toStdString(),
             strParent + "/bark.png"},
            {"", "", ""},
        };
        for (const SCase& c : asCases)
            EXPECT_EQ(m_pWindow->MakeAbsolutePath(c.strStored), c.strWithoutTree) << c.strStored;
        EXPECT_EQ(m_pWindow->MakeRelativePath(strApp + "/textures/bark.png"), "textures/bark.png");

        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
        for (const SCase& c : asCases)
            EXPECT_EQ(m_pWindow->MakeAbsolutePath(c.strStored), c.strWithTree) << c.strStored;
        EXPECT_EQ(m_pWindow->MakeRelativePath(strDir + "/textures/bark.png"), "textures/bark.png");
        EXPECT_EQ(m_pWindow->MakeAbsolutePath(m_pWindow->MakeRelativePath(strDir + "/textures/bark.png")),
                  strDir + "/textures/bark.png");
    }
}

// File-name properties keep absolute paths and paths beside the model through a save and an open.
TEST_F(MainWindowServicesTest, FileNamePropertiesKeepTheirPathsThroughAFile)
{
    CTreeWindow* pTree = OpenTree(true);
    ASSERT_NE(pTree, nullptr);
    EyeProperty* pImage = pTree->GetWindowProperty(CTreeWindow::ePropBackgroundImage);
    EyeProperty* pCamera = pTree->GetWindowProperty(CTreeWindow::ePropCameraFbxFile);
    ASSERT_NE(pImage, nullptr);
    ASSERT_NE(pCamera, nullptr);
    ASSERT_EQ(pImage->GetType(), EyeProperty::eFilename);
    const std::string strBeside = QDir(m_cDir.path()).absoluteFilePath("maps/sky.png").toStdString();
    pImage->SetString("/home/u/bark.png");
    pCamera->SetString(strBeside);
    const QString strSaved = Path("paths.gxm");
    ASSERT_TRUE(pTree->Save(strSaved.toStdString(), false, false));

    // A copy is read: the saved file is open already, and opening it again only brings its tab forward.
    const QString strCopy = Path("paths copy.gxm");
    ASSERT_TRUE(QFile::copy(strSaved, strCopy));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strCopy, false, false));
    CTreeWindow* pOpened = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pOpened, pTree);
    EXPECT_EQ(pOpened->GetWindowProperty(CTreeWindow::ePropBackgroundImage)->GetString(), "/home/u/bark.png");
    EXPECT_EQ(pOpened->GetWindowProperty(CTreeWindow::ePropCameraFbxFile)->GetString(), strBeside);
}

// Each tree window warns once per export feature; kind 2 is recorded without a text.
TEST_F(MainWindowServicesTest, ExportWarningsComeOncePerTreeWindow)
{
    const char* const apTexts[] = {"Exporting of camera facing geometry not supported in this version.",
                                   "Exporting of proxies not supported in this version.", nullptr,
                                   "Quads not supported in this version, reverting to triangles."};
    for (const bool bInteractive : {false, true})
    {
        SCOPED_TRACE(bInteractive ? "interactive" : "batch");
        MakeWindow(bInteractive);
        // The printed text: standard output in batch mode, the console otherwise.
        auto Output = [&](const std::function<void()>& fAction)
        {
            if (bInteractive)
            {
                const size_t nBefore = m_pWindow->GetConsole()->GetHtml().size();
                fAction();
                return m_pWindow->GetConsole()->GetHtml().substr(nBefore);
            }
            testing::internal::CaptureStdout();
            fAction();
            return testing::internal::GetCapturedStdout();
        };
        // Without a tree window nothing is recorded or said.
        for (int nCall = 0; nCall < 2; ++nCall)
        {
            bool bAnswer = true;
            EXPECT_EQ(Output([&] { bAnswer = m_pWindow->WarnUnsupportedExport(0); }), "");
            EXPECT_FALSE(bAnswer);
        }
        for (int nTree = 0; nTree < 2; ++nTree)
        {
            CCapturedOutput cQuiet(false);
            // Two tree windows: the second of another file (an open file is not opened twice).
            const QString strModel = nTree == 0 ? m_strModel : Path("second tree.gxm");
            if (nTree != 0 && !QFile::exists(strModel))
            {
                ASSERT_TRUE(QFile::copy(m_strModel, strModel));
            }
            ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
            for (int nKind = 0; nKind < 4; ++nKind)
            {
                SCOPED_TRACE("tree " + std::to_string(nTree) + ", kind " + std::to_string(nKind));
                bool bFirst = true;
                const std::string strFirst =
                    Output([&] { bFirst = m_pWindow->WarnUnsupportedExport(nKind); });
                EXPECT_FALSE(bFirst);
                if (apTexts[nKind] != nullptr && bInteractive)
                    EXPECT_EQ(CountOf(strFirst, apTexts[nKind]), 1) << strFirst;
                else if (apTexts[nKind] != nullptr)
                    EXPECT_EQ(strFirst, std::string("<warning>") + apTexts[nKind] + "\n");
                else
                    EXPECT_EQ(strFirst, "");
                bool bSecond = false;
                const std::string strSecond =
                    Output([&] { bSecond = m_pWindow->WarnUnsupportedExport(nKind); });
                EXPECT_TRUE(bSecond);
                EXPECT_EQ(strSecond, "");
            }
            EXPECT_FALSE(m_pWindow->WarnUnsupportedExport(4));
            EXPECT_FALSE(m_pWindow->WarnUnsupportedExport(-1));
        }
    }
}

// One name for the selected objects, each recorded for undo; a cancelled dialog renames nothing.
TEST_F(MainWindowServicesTest, RenameSelectedAsksOnceAndRecordsEachObject)
{
    CTreeWindow* pTree = OpenTree(true);
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    CGenerator* pFirst = AddStickGenerator(rModel);
    CGenerator* pSecond = AddStickGenerator(rModel);
    pFirst->SetName("Oak");
    pSecond->SetName("Ash");
    rModel.SetAllSelected(false, true);
    pFirst->SetSelected(true);
    pSecond->SetSelected(true);
    pTree->FlushPendingUndo();
    const uint64_t uBefore = pTree->GetUndoState();

    {
        CModalAnswerer cAnswers;
        m_pWindow->RenameSelected();
        EXPECT_EQ(cAnswers.m_astrBoxes, QStringList({"Rename Selected|New name (multiple selected)|"}));
    }
    EXPECT_EQ(pFirst->GetName(), "Oak");
    EXPECT_EQ(pSecond->GetName(), "Ash");
    EXPECT_EQ(pTree->GetUndoState(), uBefore);

    {
        CModalAnswerer cAnswers;
        cAnswers.m_strInput = "Leaf";
        m_pWindow->RenameSelected();
        EXPECT_EQ(cAnswers.m_astrBoxes.size(), 1);
    }
    // The names stay apart: the second object is numbered.
    EXPECT_EQ(pFirst->GetName(), "Leaf");
    EXPECT_EQ(pSecond->GetName(), "Leaf 2");
    pTree->FlushPendingUndo();
    EXPECT_NE(pTree->GetUndoState(), uBefore);
    ASSERT_FALSE(pTree->m_vUndo.empty());
    EXPECT_EQ(pTree->m_vUndo.back().m_strName, "rename");
    pTree->Undo();
    EXPECT_EQ(pFirst->GetName(), "Oak");
    EXPECT_EQ(pSecond->GetName(), "Ash");

    // One object: its name is offered.
    pSecond->SetSelected(false);
    {
        CModalAnswerer cAnswers;
        cAnswers.m_strInput = "Birch";
        m_pWindow->RenameSelected();
        EXPECT_EQ(cAnswers.m_astrBoxes, QStringList({"Rename Selected|New name|Oak"}));
    }
    EXPECT_EQ(pFirst->GetName(), "Birch");
    EXPECT_EQ(pSecond->GetName(), "Ash");
}

TEST_F(MainWindowServicesTest, BatchRunsRenameNothing)
{
    CTreeWindow* pTree = OpenTree(false);
    ASSERT_NE(pTree, nullptr);
    CGenerator* pGenerator = AddStickGenerator(pTree->m_cTreeModel);
    pGenerator->SetName("Oak");
    pGenerator->SetSelected(true);
    CModalAnswerer cAnswers;
    cAnswers.m_strInput = "Leaf";
    m_pWindow->RenameSelected();
    QTest::qWait(20);
    EXPECT_TRUE(cAnswers.m_astrBoxes.isEmpty());
    EXPECT_EQ(pGenerator->GetName(), "Oak");
}

// Favourites are "|"-separated lists per class, kept between interactive runs.
TEST_F(MainWindowServicesTest, FavoritePropertiesPerClassAreKeptBetweenRuns)
{
    MakeWindow(true);
    // Names are compared whole: a name that is the start of another is a name of its own, and one
    // already in the list adds nothing.
    m_pWindow->AddFavoriteProperty("Branch", "Skin:Radius scale");
    m_pWindow->AddFavoriteProperty("Branch", "Skin:Radius");
    m_pWindow->AddFavoriteProperty("Branch", "Skin:Radius");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Branch"), "Skin:Radius scale|Skin:Radius");
    m_pWindow->RemoveFavoriteProperty("Branch", "Skin:Radius");
    m_pWindow->RemoveFavoriteProperty("Branch", "Skin:Rad");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Branch"), "Skin:Radius scale");
    m_pWindow->AddFavoriteProperty("Branch", "Spine:Length");
    m_pWindow->AddFavoriteProperty("Branch", "Spine:Twist");
    m_pWindow->AddFavoriteProperty("Leaf", "Leaf:Size");
    m_pWindow->AddFavoriteProperty("Cap", "Cap:Height");
    // Removing the first, the middle or the last keeps one "|" between the others.
    m_pWindow->RemoveFavoriteProperty("Branch", "Skin:Radius scale");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Branch"), "Spine:Length|Spine:Twist");
    m_pWindow->AddFavoriteProperty("Branch", "Spine:Start");
    m_pWindow->RemoveFavoriteProperty("Branch", "Spine:Twist");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Branch"), "Spine:Length|Spine:Start");
    m_pWindow->RemoveFavoriteProperty("Branch", "Spine:Start");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Branch"), "Spine:Length");
    m_pWindow->RemoveFavoriteProperty("Leaf", "Leaf:Size");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Leaf"), "");
    m_pWindow->ClearFavoriteProperties("Cap");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Cap"), "");
    m_pWindow->AddFavoriteProperty("Frond", "Frond:Width");

    m_pApp.reset();
    m_pWindow.reset();
    QSettings cSettings;
    cSettings.beginGroup("PropertyFavorites");
    EXPECT_EQ(cSettings.childKeys(), QStringList({"Branch", "Frond"}));
    cSettings.endGroup();

    MakeWindow(true);
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Branch"), "Spine:Length");
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Frond"), "Frond:Width");
    m_pWindow->ClearFavoriteProperties("Branch");
    m_pApp.reset();
    m_pWindow.reset();
    EXPECT_EQ(QSettings().value("PropertyFavorites/Frond").toString(), "Frond:Width");
    EXPECT_FALSE(QSettings().contains("PropertyFavorites/Branch"));

    // Batch runs neither read nor write them.
    MakeWindow(false);
    EXPECT_EQ(m_pWindow->GetFavoriteProperties("Frond"), "");
    m_pWindow->AddFavoriteProperty("Leaf", "Leaf:Size");
    m_pApp.reset();
    m_pWindow.reset();
    EXPECT_FALSE(QSettings().contains("PropertyFavorites/Leaf"));
}

// A changed "Shape Control:" curve asks the active model's drawing for the node shapes; other curves
// and batch runs leave the option alone.
TEST_F(MainWindowServicesTest, ShapeControlCurvesSetTheNodeDrawOption)
{
    for (const bool bInteractive : {false, true})
    {
        SCOPED_TRACE(bInteractive ? "interactive" : "batch");
        CTreeWindow* pTree = OpenTree(bInteractive);
        ASSERT_NE(pTree, nullptr);
        CTreeModel& rModel = pTree->m_cTreeModel;
        CGenerator* pGenerator = AddStickGenerator(rModel);
        CSplineProperty* pLength = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty("Stick:Length"));
        ASSERT_NE(pLength, nullptr);
        CSplineProperty* pShape = AddSplineProperty(pGenerator, "Shape Control:Bend");
        ASSERT_NE(pShape, nullptr);
        EyeBezierSpline cCurve;
        cCurve.SetPreset(1);
        pLength->SetParentCurve(cCurve);
        EXPECT_EQ(rModel.m_nNodeDrawOption, 0);
        pShape->SetParentCurve(cCurve);
        EXPECT_EQ(rModel.m_nNodeDrawOption, 16);
    }
}

// The view direction answers what the active tree window's active view recorded when it last drew:
// turning that view to each plane view turns the answer with it. Without a tree window (also in
// batch mode, which has no views) it is (0, 1, 0).
TEST_F(MainWindowServicesTest, ViewDirectionFollowsTheActiveView)
{
    const EyeVec3 vDefault(0.0f, 1.0f, 0.0f);
    for (const bool bInteractive : {false, true})
    {
        SCOPED_TRACE(bInteractive ? "interactive" : "batch");
        MakeWindow(bInteractive);
        EXPECT_EQ(m_pWindow->GetViewDirection(), vDefault);
    }
    ASSERT_NE(OpenTree(false), nullptr);
    EXPECT_EQ(m_pWindow->GetViewDirection(), vDefault);

    CTreeWindow* pTree = OpenTree(true);
    ASSERT_NE(pTree, nullptr);
    ASSERT_TRUE(m_pWindow->MakeSharedGLContextCurrent());
    C3dDisplaySystem& rSystem = *pTree->Get3dDisplaySystem();
    const struct
    {
        int32_t nKind;
        EyeVec3 vDirection;
    } aViews[] = {{eProjectionXYPlane, EyeVec3(0, 0, -1)},
                  {eProjectionXZPlane, EyeVec3(0, 1, 0)},
                  {eProjectionYZPlane, EyeVec3(-1, 0, 0)},
                  {eProjectionXYPlane, EyeVec3(0, 0, -1)}};
    for (const auto& v : aViews)
    {
        SCOPED_TRACE(v.nKind);
        rSystem.SetViewProjection(rSystem.m_nActiveView, v.nKind);
        CProjection* pProjection = rSystem.GetProjection(rSystem.m_nActiveView);
        ASSERT_NE(pProjection, nullptr);
        pProjection->SetExtents(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
        pProjection->SetSize(200, 100);
        pProjection->ApplyProjection(false);
        const EyeVec3 vAnswer = m_pWindow->GetViewDirection();
        EXPECT_NEAR(vAnswer.x, v.vDirection.x, 1e-5f);
        EXPECT_NEAR(vAnswer.y, v.vDirection.y, 1e-5f);
        EXPECT_NEAR(vAnswer.z, v.vDirection.z, 1e-5f);
    }
}

// Timeline steps move the active tree's frame within 0 .. its end frame and take the tree's camera
// scene along; the wheel over the view through the imported camera steps the same way.
TEST_F(MainWindowServicesTest, TimelineStepsMoveTheTreesFrameAndItsCameraScene)
{
    CTreeWindow* pTree = OpenTree(true);
    ASSERT_NE(pTree, nullptr);
    const std::string strCamera = Path("camera.fbx").toStdString();
    ASSERT_TRUE(WriteFbxFixture(strCamera, MovingCameraScene()));
    pTree->FindProperty("Viewport:Camera FBX file")->SetString(strCamera);
    pTree->FindProperty("Viewport:Layout")->GetInt();
    ASSERT_TRUE(pTree->GetFbxCameraScene());
    CFbxSceneLoader& rScene = *pTree->GetFbxCameraScene();
    CTreeModel& rModel = pTree->m_cTreeModel;
    rModel.m_sTimelineData.m_uiEndFrame = 40;

    const struct
    {
        int32_t nSteps;
        uint32_t uiFrame;
        double dSceneTime; // the camera's one-second stack clamps later frames
    } aCases[] = {{-1, 0, 0.0}, {15, 15, 0.5}, {20, 35, 1.0}, {100, 40, 1.0}, {-38, 2, 2.0 / 30.0}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nSteps);
        m_pWindow->StepTimeline(c.nSteps);
        EXPECT_EQ(rModel.m_sTimelineData.m_uiCurrentFrame, c.uiFrame);
        EXPECT_NEAR(rScene.GetCurrentTime(), c.dSceneTime, 1e-9);
    }

    C3dDisplaySystem& rSystem = *pTree->Get3dDisplaySystem();
    CProjection* pProjection = rSystem.GetProjection(rSystem.m_nActiveView);
    ASSERT_EQ(pProjection->GetKind(), eProjectionFbxCamera);
    EXPECT_TRUE(pProjection->OnWheel(0, 0, -120, nullptr, true));
    EXPECT_EQ(rModel.m_sTimelineData.m_uiCurrentFrame, 1u);
    EXPECT_NEAR(rScene.GetCurrentTime(), 1.0 / 30.0, 1e-9);
}

// The reserved query the application answers itself.
TEST_F(MainWindowServicesTest, ReservedQueryAnswersTrue)
{
    for (const bool bInteractive : {false, true})
    {
        MakeWindow(bInteractive);
        EXPECT_TRUE(m_pWindow->Reserved21());
    }
}

// The selection style and the message window's two settings are stored with the preferences: read at
// interactive start, written at close with the other 25 keys.
TEST_F(MainWindowServicesTest, DisplaySettingsAreStoredWithThePreferences)
{
    struct SRestore
    {
        ~SRestore()
        {
            g_nSelectionStyle = 0;
            g_nWindowMessageStyle = 0;
            g_bWindowMessageFull = true;
        }
    } sRestore;
    {
        QSettings cSettings;
        cSettings.setValue("preferences/SelectionStyle", 1);
        cSettings.setValue("preferences/WindowMessageStyle", 2);
        cSettings.setValue("preferences/WindowMessageFull", false);
    }
    MakeWindow(false);
    EXPECT_EQ(CTreeModel::GetSelectionStyle(), 0);
    EXPECT_EQ(g_nWindowMessageStyle, 0);
    EXPECT_TRUE(g_bWindowMessageFull);

    MakeWindow(true);
    EXPECT_EQ(CTreeModel::GetSelectionStyle(), 1);
    EXPECT_EQ(g_nWindowMessageStyle, 2);
    EXPECT_FALSE(g_bWindowMessageFull);

    QSettings().clear();
    g_nSelectionStyle = 0;
    g_nWindowMessageStyle = 1;
    g_bWindowMessageFull = true;
    EXPECT_TRUE(m_pWindow->close());
    QSettings cSettings;
    cSettings.beginGroup("preferences");
    EXPECT_EQ(cSettings.childKeys().size(), 28);
    EXPECT_EQ(cSettings.value("SelectionStyle").toInt(), 0);
    EXPECT_EQ(cSettings.value("WindowMessageStyle").toInt(), 1);
    EXPECT_TRUE(cSettings.value("WindowMessageFull").toBool());
}

// The cursors a tree window chooses (splitters, manipulator handles) show on its view: the split
// cursors, the application's size-all cursor and its rotate cursor, and the arrow again.
TEST_F(MainWindowServicesTest, TreeWindowCursorsShowOnItsView)
{
    CTreeWindow* pTree = OpenTree(true);
    ASSERT_NE(pTree, nullptr);
    CDisplaySystemWidget* pView = nullptr;
    for (CDisplaySystemWidget* pWidget : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pWidget->GetDisplaySystem() == pTree)
            pView = pWidget;
    ASSERT_NE(pView, nullptr);
    // The rotate cursor has no Qt shape: it is an image, the same one every time it is asked for.
    const QCursor* pRotate = m_pWindow->GetRotateCursor();
    ASSERT_EQ(pRotate->shape(), Qt::BitmapCursor);
    EXPECT_FALSE(pRotate->pixmap().isNull());
    EXPECT_EQ(m_pWindow->GetRotateCursor(), pRotate);

    // 400 x 300 in four views: the splitters cross at (200, 150).
    C3dDisplaySystem* pSystem = pTree->Get3dDisplaySystem();
    pSystem->m_nWidth = 400;
    pSystem->m_nHeight = 300;
    pSystem->SetLayout(LO_FOUR);
    struct SCase
    {
        const char* szName;
        std::function<void()> fnAct;
        Qt::CursorShape eShape;
    };
    auto Splitter = [pSystem](float x, float y)
    {
        EyeMouseState cMouse;
        cMouse.SetPosition(EyeVec2(x, y));
        cMouse.SetMode(4);
        pSystem->TestSplitter(cMouse, true);
    };
    const SCase aCases[] = {
        {"horizontal splitter line", [&] { Splitter(20, 151); }, Qt::SplitVCursor},
        {"vertical splitter line", [&] { Splitter(201, 20); }, Qt::SplitHCursor},
        {"rotation ring", [&] { pSystem->SetHandleCursor(8); }, Qt::BitmapCursor},
        {"splitter crossing", [&] { Splitter(200, 150); }, m_pWindow->GetSizeAllCursor()->shape()},
        {"no handle after the crossing", [&] { pSystem->SetHandleCursor(0); }, Qt::ArrowCursor},
        {"translation handle", [&] { pSystem->SetHandleCursor(2); }, m_pWindow->GetSizeAllCursor()->shape()},
        {"no handle", [&] { pSystem->SetHandleCursor(0); }, Qt::ArrowCursor},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        c.fnAct();
        EXPECT_EQ(pView->cursor().shape(), c.eShape);
        if (c.eShape == Qt::BitmapCursor)
        {
            EXPECT_EQ(pView->cursor().pixmap().toImage(), pRotate->pixmap().toImage());
        }
    }
}

// A manipulator update asked through the application interface (as anchors and the edit tools ask it)
// flags the current tree window, whose next frame rebuilds the manipulators and clears the flag.
TEST_F(MainWindowServicesTest, ManipulatorUpdateFlagsTheCurrentTreeWindowForItsNextFrame)
{
    MakeWindow(true);
    static_cast<EyeSysApp*>(m_pWindow.get())->RequestManipulatorUpdate(); // no tree window: nothing to flag

    CTreeWindow* pTree = OpenTree(true);
    ASSERT_NE(pTree, nullptr);
    EyeSysApp* pApp = m_pWindow.get();
    CDisplaySystemWidget* pView = nullptr;
    for (CDisplaySystemWidget* pWidget : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pWidget->GetDisplaySystem() == pTree)
            pView = pWidget;
    ASSERT_NE(pView, nullptr);
    // The tree window's view, painted offscreen past its start frames.
    const QSize cSize(64, 64);
    pView->resize(cSize);
    pView->grabFramebuffer();
    QResizeEvent cResize(cSize, QSize());
    QApplication::sendEvent(pView, &cResize);
    while (pView->GetStartFrames() > 0)
        pView->grabFramebuffer();
    pView->grabFramebuffer();
    ASSERT_FALSE(pTree->m_bManipulatorRebuildRequested);
    pApp->RequestManipulatorUpdate();
    EXPECT_TRUE(pTree->m_bManipulatorRebuildRequested);
    pView->grabFramebuffer();
    EXPECT_FALSE(pTree->m_bManipulatorRebuildRequested);
}

// The edit mode belongs to the current tree window's edit tools: the application answers it and
// switches it through the window, a branch's "Gen" tab shows only in generator editing, and the
// switch the pick pass makes on a node's geometry is what the application then answers.
TEST_F(MainWindowServicesTest, EditModeIsTheCurrentTreeWindowsAndChangesTheBranchTabs)
{
    MakeWindow(true);
    EyeSysApp* pApp = m_pWindow.get();
    pApp->SetEditMode(1); // no tree window: nothing to switch
    EXPECT_EQ(pApp->GetEditMode(), 0);
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false));
    }
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTree, nullptr);
    CDisplaySystemWidget* pView = nullptr;
    for (CDisplaySystemWidget* pWidget : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pWidget->GetDisplaySystem() == pTree)
            pView = pWidget;
    ASSERT_NE(pView, nullptr);
    // The view's frames compute the model.
    const QSize cSize(64, 64);
    pView->resize(cSize);
    pView->grabFramebuffer();
    QResizeEvent cResize(cSize, QSize());
    QApplication::sendEvent(pView, &cResize);
    while (pView->GetStartFrames() > 0)
        pView->grabFramebuffer();
    pView->grabFramebuffer();

    CTreeModel& rModel = pTree->m_cTreeModel;
    C3dDisplaySystem* pSystem = pTree->Get3dDisplaySystem();
    CEditTools* pTools = pSystem->GetEditTools();
    CGenerator* pBranches = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pBranches == nullptr && dynamic_cast<CBranchNode*>(pGenerator->GetTemplateNode()) != nullptr &&
            pGenerator->GetNodeCount() > 0)
            pBranches = pGenerator;
    ASSERT_NE(pBranches, nullptr);
    auto FirstTab = [&]
    {
        std::vector<SPropertyTab> vTabs;
        static_cast<CBranchNode*>(pBranches->GetTemplateNode())->GetPropertyTabs(vTabs, nullptr);
        return vTabs.empty() ? std::string() : vTabs.front().m_strTabName;
    };
    EXPECT_EQ(pApp->GetEditMode(), 0);
    EXPECT_EQ(FirstTab(), "Gen");

    // A click on a node's geometry in generator editing switches the tools to node editing and keeps
    // the selection the click is about to make.
    CNode* pNode = pBranches->GetNodes().front();
    ASSERT_FALSE(pNode->IsSelected());
    pTools->EnterNodeEdit(true);
    EXPECT_EQ(pApp->GetEditMode(), 1);
    EXPECT_EQ(pTree->GetEditMode(), 1);
    EXPECT_FALSE(pNode->IsSelected());
    EXPECT_EQ(FirstTab(), "Spine");

    // Back to generator editing through the application: the edit node's generator is selected.
    rModel.SetRayCastTarget(pNode);
    pApp->SetEditMode(0);
    EXPECT_EQ(pTools->GetEditMode(), 0);
    EXPECT_TRUE(pBranches->IsSelected());
    EXPECT_EQ(rModel.m_pRayCastTarget, pNode);
    EXPECT_EQ(FirstTab(), "Gen");

    // Node editing through the application edits and selects the edit node.
    pApp->EnterNodeEditMode();
    EXPECT_EQ(pApp->GetEditMode(), 1);
    EXPECT_TRUE(pNode->IsSelected());
    EXPECT_EQ(rModel.m_pRayCastTarget, pNode);
    EXPECT_EQ(pSystem->m_pRayCastTargetNode, pNode);

    // Freehand editing; an unknown mode changes nothing; generator editing again.
    pApp->SetEditMode(2);
    EXPECT_EQ(pApp->GetEditMode(), 2);
    pApp->SetEditMode(7);
    EXPECT_EQ(pApp->GetEditMode(), 2);
    pApp->EnterGeneratorEditMode();
    EXPECT_EQ(pApp->GetEditMode(), 0);
    EXPECT_EQ(FirstTab(), "Gen");
}
