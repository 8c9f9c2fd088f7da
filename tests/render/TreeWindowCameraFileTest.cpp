// The tree window's camera file ("Viewport:Camera FBX file"): a file with cameras becomes the window's
// camera scene and the active view looks through its first camera; clearing the file releases the
// scene and the view becomes a perspective view again; files that cannot be read leave no scene and
// say so. An FBX camera view follows the active window's scene, and its wheel steps the timeline.

#include "assets/FbxSceneLoader.h"
#include "eye/EyeProperty.h"
#include "eye/ViewState.h"
#include "render/3dDisplaySystem.h"
#include "render/CameraProjections.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "support/BoundedProcess.h"
#include "support/FbxCameraFixture.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <vector>

namespace
{
// The active display system is the test's window; Shift is held as the test says.
class CCameraFileTestApp : public CHeadlessApp
{
  public:
    static std::unique_ptr<CCameraFileTestApp> Install()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return std::unique_ptr<CCameraFileTestApp>(new CCameraFileTestApp(pPrevious));
    }
    ~CCameraFileTestApp() override { g_pSysApp = m_pPrevious; }

    EyeDisplaySystem* GetActiveDisplaySystem() override { return m_pWindow; }
    bool IsShiftDown() override { return m_bShift; }

    CTreeWindow* m_pWindow = nullptr;
    bool m_bShift = false;

  private:
    explicit CCameraFileTestApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}
    EyeSysApp* m_pPrevious;
};

class TreeWindowCameraFileTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        EnsureTreeKindRegistered();
        m_pApp = CCameraFileTestApp::Install();
        // The window reads its camera file only outside batch runs.
        m_pApp->SetBatchMode(false);
        m_pWindow = std::make_unique<CTreeWindow>();
        m_pApp->m_pWindow = m_pWindow.get();
        m_strMoving = Path("moving.fbx");
        ASSERT_TRUE(WriteFbxFixture(m_strMoving, MovingCameraScene()));
    }

    void TearDown() override
    {
        CFbxCamera::s_fnStepTimeline = nullptr;
        m_pWindow.reset();
        m_pApp.reset();
    }

    std::string Path(const char* szName) const { return m_cDir.filePath(szName).toStdString(); }

    // Sets the camera file and lets the window apply it; answers what it printed.
    std::string SetCameraFile(const std::string& strFile)
    {
        m_pApp->BeginCapture();
        m_pWindow->FindProperty("Viewport:Camera FBX file")->SetString(strFile);
        m_pWindow->FindProperty("Viewport:Layout")->GetInt();
        return m_pApp->EndCapture();
    }

    C3dDisplaySystem& System() { return *m_pWindow->Get3dDisplaySystem(); }
    CProjection* ActiveProjection() { return System().GetProjection(System().m_nActiveView); }
    TFbxSceneHolder& Scene() { return m_pWindow->GetFbxCameraScene(); }

    // The active view set up at 320 x 180; its view record.
    SViewState* ApplyActiveView()
    {
        CProjection* pProjection = ActiveProjection();
        glViewport(0, 0, 320, 180);
        pProjection->SetSize(320, 180);
        pProjection->ApplyProjection(false);
        return System().GetActiveViewState();
    }

    QTemporaryDir m_cDir;
    std::unique_ptr<CCameraFileTestApp> m_pApp;
    std::unique_ptr<CTreeWindow> m_pWindow;
    std::string m_strMoving;
};

void ExpectPoint(const float* pafActual, float x, float y, float z, const char* szWhat)
{
    EXPECT_NEAR(pafActual[0], x, 1e-3f) << szWhat;
    EXPECT_NEAR(pafActual[1], y, 1e-3f) << szWhat;
    EXPECT_NEAR(pafActual[2], z, 1e-3f) << szWhat;
}

TEST_F(TreeWindowCameraFileTest, TheFileSwitchesTheActiveViewToItsFirstCameraAndClearingSwitchesBack)
{
    ASSERT_EQ(ActiveProjection()->GetKind(), eProjectionPerspective);
    // The scene starts at the timeline's frame.
    m_pWindow->m_cTreeModel.m_sTimelineData.m_uiCurrentFrame = 15;
    const std::string strOutput = SetCameraFile(m_strMoving);
    EXPECT_EQ(strOutput.find("<error>"), std::string::npos) << strOutput;

    ASSERT_TRUE(Scene());
    EXPECT_EQ(Scene()->GetCurrentCameraName(), "ShotCam");
    EXPECT_EQ(Scene()->GetCurrentAnimStack(), 0);
    EXPECT_NEAR(Scene()->GetCurrentTime(), 0.5, 1e-9);
    ASSERT_EQ(ActiveProjection()->GetKind(), eProjectionFbxCamera);
    EXPECT_EQ(ActiveProjection()->GetName(), "ShotCam");
    EXPECT_NEAR(ActiveProjection()->GetSafeFrameAspect(), 1920.0f / 1080.0f, 1e-5f);

    // The view looks through the camera at frame 15: halfway along its path, half turned.
    SViewState* pView = ApplyActiveView();
    ExpectPoint(pView->m_afEye, 5.0f, -10.0f, 2.0f, "eye");
    ExpectPoint(pView->m_afDirection, -0.70710678f, 0.70710678f, 0.0f, "direction");
    EXPECT_NEAR(pView->m_fNearPlane, 0.5f, 1e-6f);
    EXPECT_NEAR(pView->m_fFarPlane, 500.0f, 1e-3f);
    EXPECT_NEAR(ActiveProjection()->m_fAspectRatio, 1920.0f / 1080.0f, 1e-5f);
    EXPECT_FALSE(pView->m_bOrthographic);

    // A second view looking through the camera too: clearing the file turns both into perspective
    // views and leaves the active view where it was.
    const int32_t nActive = System().m_nActiveView;
    const int32_t nOther = nActive == 0 ? 1 : 0;
    System().m_nActiveView = nOther;
    System().SetProjectionType(eProjectionFbxCamera, nullptr, "ShotCam");
    System().m_nActiveView = nActive;
    SetCameraFile(std::string());
    EXPECT_FALSE(Scene());
    EXPECT_EQ(System().m_nActiveView, nActive);
    EXPECT_EQ(System().GetProjection(nActive)->GetKind(), eProjectionPerspective);
    EXPECT_EQ(System().GetProjection(nOther)->GetKind(), eProjectionPerspective);
}

// Picking looks through the projection the camera loads, whatever planes the view held before: an
// orthographic camera's depth range (its own near and far planes) reaches the pick matrix.
TEST_F(TreeWindowCameraFileTest, ThePickLooksThroughTheCamerasOwnProjection)
{
    SFbxFixtureScene sScene = MovingCameraScene();
    sScene.m_vCameras[0].m_strExtraProperties =
        "\t\t\tP: \"CameraProjectionType\", \"enum\", \"\", \"\",1\n"
        "\t\t\tP: \"PixelAspectRatio\", \"double\", \"Number\", \"\",1\n";
    const std::string strFile = Path("plan.fbx");
    ASSERT_TRUE(WriteFbxFixture(strFile, sScene));
    SetCameraFile(strFile);
    ASSERT_TRUE(Scene());
    ASSERT_EQ(ActiveProjection()->GetKind(), eProjectionFbxCamera);
    SViewState* pView = System().GetActiveViewState();
    pView->m_fNearPlane = 1.0f;
    pView->m_fFarPlane = 10000.0f;
    ApplyActiveView();
    ASSERT_TRUE(pView->m_bOrthographic);
    double adView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, adView);
    // The camera's planes (0.5 and 500), not the view's earlier ones.
    EXPECT_NEAR(adView[10], -2.0 / 499.5, 1e-9);
    // The pick matrix only scales and moves x and y: the pick projection's depth and w rows are the
    // view's.
    ActiveProjection()->ApplyProjection(true);
    const double* m = pView->m_adPickProjection;
    for (int nColumn = 0; nColumn < 4; ++nColumn)
        for (int nRow = 2; nRow < 4; ++nRow)
            EXPECT_NEAR(m[nColumn * 4 + nRow], adView[nColumn * 4 + nRow], 1e-9) << nColumn << " " << nRow;
}

TEST_F(TreeWindowCameraFileTest, FilesThatCannotBeReadLeaveNoSceneAndSaySo)
{
    const std::string strBroken = Path("broken.fbx");
    {
        std::ofstream cFile(strBroken);
        cFile << "this is no scene\n";
    }
    SFbxFixtureScene sEmpty = MovingCameraScene();
    sEmpty.m_vCameras.clear();
    const std::string strNoCamera = Path("nocamera.fbx");
    ASSERT_TRUE(WriteFbxFixture(strNoCamera, sEmpty));

    struct SCase
    {
        const char* szWhat;
        std::string strFile;
        const char* szTag;
        bool bScene;
    };
    const SCase aCases[] = {
        {"missing", Path("missing.fbx"), "<error>", false},
        {"not a scene", strBroken, "<error>", false},
        // The reader's own consistency check fails (that aborted the program).
        {"inconsistent for the reader", std::string(GROVIX_TEST_DATA_DIR) + "/fbx/skin_weight_outside.fbx",
         "<error>", false},
        {"no camera", strNoCamera, "<warning>", true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Each time from a window looking through the moving camera.
        SetCameraFile(m_strMoving);
        ASSERT_TRUE(Scene());
        ASSERT_EQ(ActiveProjection()->GetKind(), eProjectionFbxCamera);

        const std::string strOutput = SetCameraFile(c.strFile);
        EXPECT_NE(strOutput.find(c.szTag), std::string::npos) << strOutput;
        EXPECT_NE(strOutput.find(c.strFile), std::string::npos) << strOutput;
        EXPECT_EQ(bool(Scene()), c.bScene);
        // The view keeps its projection; with no camera to follow it shows its default view: without a
        // scene the view's own, in a scene without cameras the producer perspective view (a camera with
        // an aspect of its own).
        ASSERT_EQ(ActiveProjection()->GetKind(), eProjectionFbxCamera);
        if (c.bScene)
            EXPECT_GT(ActiveProjection()->GetSafeFrameAspect(), 0.0f);
        else
            EXPECT_EQ(ActiveProjection()->GetSafeFrameAspect(), -1.0f);
        SViewState* pView = ApplyActiveView();
        ExpectPoint(pView->m_afEye, -30.0f, -30.0f, 30.0f, "default eye");
    }
}

// A camera whose film aperture has no size is named with the file; the camera is still imported and
// the view looks through it. A camera with a film says nothing.
TEST_F(TreeWindowCameraFileTest, ACameraWithAZeroApertureIsNamedWithTheFile)
{
    struct SCase
    {
        const char* szWhat;
        const char* szFilm;
        bool bWarning;
    };
    const SCase aCases[] = {
        {"zero width", "\t\t\tP: \"FilmWidth\", \"double\", \"Number\", \"\",0\n", true},
        {"zero height",
         "\t\t\tP: \"FilmWidth\", \"double\", \"Number\", \"\",1.4\n"
         "\t\t\tP: \"FilmHeight\", \"double\", \"Number\", \"\",0\n",
         true},
        {"a film",
         "\t\t\tP: \"FilmWidth\", \"double\", \"Number\", \"\",1.4\n"
         "\t\t\tP: \"FilmHeight\", \"double\", \"Number\", \"\",0.8\n",
         false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        SFbxFixtureScene sScene = MovingCameraScene();
        sScene.m_vCameras[0].m_strExtraProperties = c.szFilm;
        const std::string strFile = Path("aperture.fbx");
        ASSERT_TRUE(WriteFbxFixture(strFile, sScene));
        SetCameraFile(std::string());
        const std::string strOutput = SetCameraFile(strFile);
        ASSERT_TRUE(Scene());
        EXPECT_EQ(ActiveProjection()->GetKind(), eProjectionFbxCamera);
        const bool bNamed = strOutput.find("<warning>Camera file [" + strFile +
                                           "]: the camera ShotCam has a film "
                                           "aperture of zero size") != std::string::npos;
        EXPECT_EQ(bNamed, c.bWarning) << strOutput;
        SViewState* pView = ApplyActiveView();
        ExpectPoint(pView->m_afEye, 0.0f, -10.0f, 2.0f, "camera eye");
    }
}

TEST_F(TreeWindowCameraFileTest, TheWheelStepsTheTimelineOneFramePerNotchAndFiveWithShift)
{
    std::vector<int32_t> vSteps;
    CFbxCamera::s_fnStepTimeline = [&vSteps](int32_t nFrames) { vSteps.push_back(nFrames); };
    SetCameraFile(m_strMoving);
    ASSERT_EQ(ActiveProjection()->GetKind(), eProjectionFbxCamera);

    struct SCase
    {
        int16_t nDelta;
        bool bShift;
        std::vector<int32_t> vSteps;
    };
    const SCase aCases[] = {
        {-120, false, {-1}}, {-120, true, {-5}}, {120, false, {1}},   {240, true, {10}},
        {60, false, {}},     {-100, true, {}},   {-250, false, {-2}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nDelta);
        SCOPED_TRACE(c.bShift);
        vSteps.clear();
        m_pApp->m_bShift = c.bShift;
        EXPECT_TRUE(ActiveProjection()->OnWheel(10, 10, c.nDelta, nullptr, true));
        EXPECT_EQ(vSteps, c.vSteps);
    }

    // Without a scene the wheel steps nothing.
    m_pApp->m_bShift = false;
    SetCameraFile(std::string());
    System().SetProjectionType(eProjectionFbxCamera, nullptr, "ShotCam");
    vSteps.clear();
    EXPECT_TRUE(ActiveProjection()->OnWheel(10, 10, -120, nullptr, true));
    EXPECT_TRUE(vSteps.empty());
}
} // namespace

// A camera file whose object connections run in a circle crashed the FBX reader, in the window and in
// a command-line export of a model naming it. A batch run does not read the camera file at all; the
// window refuses such a file with a message.
TEST_F(TreeWindowCameraFileTest, ABatchRunLeavesTheCameraFileAloneAndTheWindowRefusesCircles)
{
    const std::string strCircle = Path("circle.fbx");
    {
        std::ofstream cFile(strCircle, std::ios::binary);
        cFile << CyclicFbxFixtureText(true);
    }
    m_pApp->SetBatchMode(true);
    const std::string strBatch = SetCameraFile(strCircle);
    EXPECT_FALSE(Scene());
    EXPECT_EQ(strBatch.find("<error>"), std::string::npos) << strBatch;
    // The model keeps the setting; its command-line export ends normally.
    const std::string strModel = Path("camera.gxm");
    m_pApp->BeginCapture();
    const bool bSaved = m_pWindow->Save(strModel, false, false);
    m_pApp->EndCapture();
    ASSERT_TRUE(bSaved);
    const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", Path("camera.obj")},
                                               m_cDir.path().toStdString());
    EXPECT_FALSE(sRun.m_bTimedOut);
    EXPECT_EQ(sRun.m_nSignal, 0) << sRun.m_strOutput;
    EXPECT_EQ(sRun.m_nExitCode, 0) << sRun.m_strOutput;
    EXPECT_LT(sRun.m_uiPeakBytes, size_t(1) << 30);
    // The window's model holds no tree: the export writes its (empty) file and nothing else.
    EXPECT_TRUE(std::ifstream(Path("camera.obj")).good()) << sRun.m_strOutput;
    EXPECT_EQ(sRun.m_strOutput.find("<error>"), std::string::npos) << sRun.m_strOutput;
    EXPECT_EQ(sRun.m_strOutput.find("Camera file"), std::string::npos) << sRun.m_strOutput;

    m_pApp->SetBatchMode(false);
    SetCameraFile(std::string());
    const std::string strWindow = SetCameraFile(strCircle);
    EXPECT_FALSE(Scene());
    EXPECT_NE(strWindow.find("<error>"), std::string::npos) << strWindow;
    EXPECT_NE(strWindow.find("circle"), std::string::npos) << strWindow;
}
