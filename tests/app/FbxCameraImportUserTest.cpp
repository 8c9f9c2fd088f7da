// File > Import camera from FBX... in the real main window, clicked with the mouse: the chosen file's
// camera becomes the tree window's view (the FBX import module loads on this first import), and with
// the module missing the import fails with its reason in the console while the program goes on.
#include "MainWindowTestSupport.h"

#include "assets/FbxSceneLoader.h"
#include "eye/ViewState.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "support/FbxCameraFixture.h"
#include "widgets/MessageConsole.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QString c_strCameraImportSample = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm";

// Puts the module folder back to the core library's own, whatever the test checked.
struct SCameraModuleFolderReset
{
    // As a destructor this also runs when an ASSERT leaves the test early, so a later test in the
    // same process does not look for the module in a temporary folder that is gone.
    ~SCameraModuleFolderReset() { SetFbxImportModuleFolder(std::string()); }
};
} // namespace

class FbxCameraImportUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        // The scope was built from the raw window pointer, so it goes before the window; the
        // fixture's own cleanup comes last.
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // Gives nullptr when the window does not show or the sample does not open. The ASSERT macros
    // need a void function, so each caller checks the result itself.
    CTreeWindow* OpenWindowWithSample()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->show();
        if (!QTest::qWaitForWindowExposed(m_pWindow.get()))
            return nullptr;
        // The result of the wait for activation is dropped: a window that is not active within 2
        // seconds does not stop the test.
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        if (!m_pWindow->OpenModelFile(c_strCameraImportSample, false, false))
            return nullptr;
        QTest::qWait(50);
        return m_pWindow->GetCurrentTreeWindow(false);
    }

    // File > Import camera from FBX... with the mouse; the file dialog is answered with the file.
    void ImportCameraThroughTheMenu(const QString& strFile)
    {
        // Has to exist before the clicks, since it answers the file dialog they open, and to live
        // until the dialog has been recorded.
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = strFile;
        QMenuBar* pBar = m_pWindow->findChild<QMenuBar*>("menuBar");
        QMenu* pFile = m_pWindow->findChild<QMenu*>("menuFile");
        QAction* pImport = m_pWindow->findChild<QAction*>("actionImport_camera_from_FBX");
        // A failed ASSERT leaves only this method and the calling test runs on, so each test
        // checks the outcome of the import itself.
        ASSERT_NE(pBar, nullptr);
        ASSERT_NE(pFile, nullptr);
        ASSERT_NE(pImport, nullptr);
        ASSERT_TRUE(pImport->isEnabled());
        // actionGeometry() is in the coordinates of the widget that is clicked: the bar for the
        // menu's title, the open menu for the entry. The entry can be clicked only once the menu
        // is visible.
        QTest::mouseClick(pBar, Qt::LeftButton, {}, pBar->actionGeometry(pFile->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pFile->isVisible(); }, 2000));
        QTest::mouseClick(pFile, Qt::LeftButton, {}, pFile->actionGeometry(pImport).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cAnswerer.m_astrFileDialogs.isEmpty(); }, 5000));
        EXPECT_TRUE(
            cAnswerer.m_astrFileDialogs.first().startsWith("Import Camera from fbx|FBX Files (*.fbx)"))
            << cAnswerer.m_astrFileDialogs.first().toStdString();
        QTest::qWait(50);
    }

    std::string ConsoleText() const
    {
        CConsoleView* pConsole = m_pWindow->GetConsole();
        pConsole->UpdateConsole();
        return pConsole->toPlainText().toStdString();
    }

    // Declared before m_pScope: members are destroyed in reverse order, so the scope goes first
    // even without TearDown().
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_F(FbxCameraImportUserTest, TheMenuImportsTheFilesCameraIntoTheTreeWindow)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strCamera = cDir.filePath("shot.fbx");
    ASSERT_TRUE(WriteFbxFixture(strCamera.toStdString(), MovingCameraScene()));
    CTreeWindow* pTree = OpenWindowWithSample();
    ASSERT_NE(pTree, nullptr);
    // No scene before the import, so the one found afterwards must come from it.
    ASSERT_FALSE(pTree->GetFbxCameraScene());

    ImportCameraThroughTheMenu(strCamera);
    ASSERT_TRUE(pTree->GetFbxCameraScene());
    CFbxSceneLoader& rScene = *pTree->GetFbxCameraScene();
    EXPECT_EQ(rScene.GetStatus(), CFbxSceneLoader::eStatusImported);
    ASSERT_EQ(rScene.GetCameraCount(), 1);
    EXPECT_EQ(rScene.GetCurrentCameraName(), "ShotCam");
    EXPECT_EQ(rScene.GetCurrentAnimStack(), 0);
    // The tree keeps the chosen path as a setting; the next test needs a second file name because
    // of it.
    EXPECT_EQ(pTree->FindProperty("Viewport:Camera FBX file")->GetString(), strCamera.toStdString());
}

TEST_F(FbxCameraImportUserTest, WithoutTheImportModuleTheImportFailsWithItsReasonAndTheProgramGoesOn)
{
    // Declared first, so it is destroyed last and covers every way out of the test.
    SCameraModuleFolderReset sReset;
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strCamera = cDir.filePath("shot.fbx");
    ASSERT_TRUE(WriteFbxFixture(strCamera.toStdString(), MovingCameraScene()));
    // The folder exists but is empty, so the import finds no module in it.
    ASSERT_TRUE(QDir().mkpath(cDir.filePath("no_module")));
    SetFbxImportModuleFolder(cDir.filePath("no_module").toStdString());
    CTreeWindow* pTree = OpenWindowWithSample();
    ASSERT_NE(pTree, nullptr);

    ImportCameraThroughTheMenu(strCamera);
    EXPECT_FALSE(pTree->GetFbxCameraScene());
    const std::string strConsole = ConsoleText();
    // The text is matched only up to "cannot be loaded", which leaves the rest of the reason free
    // to differ.
    EXPECT_NE(strConsole.find("could not be read (the FBX import module cannot be loaded"), std::string::npos)
        << strConsole;
    EXPECT_NE(strConsole.find(strCamera.toStdString()), std::string::npos) << strConsole;

    // With the module back the same menu entry imports the camera (of another file: the setting
    // still names the first).
    SetFbxImportModuleFolder(std::string());
    const QString strOther = cDir.filePath("shot2.fbx");
    ASSERT_TRUE(WriteFbxFixture(strOther.toStdString(), MovingCameraScene()));
    ImportCameraThroughTheMenu(strOther);
    // A failed load must not stick: the same window imports once the folder is set back.
    ASSERT_TRUE(pTree->GetFbxCameraScene());
    EXPECT_EQ(pTree->GetFbxCameraScene()->GetCurrentCameraName(), "ShotCam");
}

TEST_F(FbxCameraImportUserTest, AnOrthographicCameraFileGivesAnOrthographicView)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strCamera = cDir.filePath("plan.fbx");
    SFbxFixtureScene sScene = MovingCameraScene();
    // The text carries its own tabs and line ends, one property a line. The 1 that ends the first
    // line makes the camera orthographic.
    sScene.m_vCameras[0].m_strExtraProperties =
        "\t\t\tP: \"CameraProjectionType\", \"enum\", \"\", \"\",1\n"
        "\t\t\tP: \"PixelAspectRatio\", \"double\", \"Number\", \"\",1\n";
    ASSERT_TRUE(WriteFbxFixture(strCamera.toStdString(), sScene));
    CTreeWindow* pTree = OpenWindowWithSample();
    ASSERT_NE(pTree, nullptr);
    C3dDisplaySystem* pSystem = pTree->Get3dDisplaySystem();
    ASSERT_NE(pSystem, nullptr);
    // The view starts in perspective, so the flag waited for below can only come from the import.
    EXPECT_FALSE(pSystem->GetActiveViewState()->m_bOrthographic);

    ImportCameraThroughTheMenu(strCamera);
    ASSERT_TRUE(pTree->GetFbxCameraScene());
    // The projection kind has changed by the time the import returns, while the view state follows
    // with a drawn frame; hence the wait below for the flag alone.
    EXPECT_EQ(pSystem->GetActiveProjectionKind(), eProjectionFbxCamera);
    // The next frame drawn looks through the file's camera: a parallel projection 178 units high.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pSystem->GetActiveViewState()->m_bOrthographic; }, 5000));
    const SViewState* pView = pSystem->GetActiveViewState();
    // In a perspective matrix this element carries depth into w; zero means that size does not
    // change with distance.
    EXPECT_EQ(pView->m_adProjection[11], 0.0);
    // The expected value is about 0.005618; a tolerance of 1e-9 leaves room for rounding to float
    // (about 2e-10 here) and little more.
    EXPECT_NEAR(pView->m_adProjection[5], 1.0 / 178.0, 1e-9);
}
