/*
 * Checks the main window in its two modes, plus the application's identity and its Qt message
 * formatting. MakeMainWindow(false) gives a batch window without docks, console or stored
 * preferences, and MakeMainWindow(true) gives a shown one that reads the preferences while it is
 * built, so tests store settings before they create it. Interactive tests trigger menu entries,
 * then let the event loop run before they look at docks, since layout and painting happen there.
 * Modal boxes are answered by a CModalAnswerer that must exist before the call that asks.
 * Settings, OpenMP thread count, environment variables and current OpenGL context outlive a single
 * window, so several tests set them to a known state first or put them back afterwards.
 */
#include "app/MainWindow.h"
#include "MainWindowTestSupport.h"
#include "app/Application.h"
#include "editors/GenerationEditor.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "platform/QtOpenGL.h"
#include "support/HeadlessApp.h"
#include "widgets/MessageConsole.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMdiArea>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <embree3/rtcore.h>
#include <memory>
#include <omp.h>
#include <string>
#include <vector>

namespace
{
// Gives the tests the window's protected overrides.
class CInspectableWindow : public MainWindow
{
  public:
    using MainWindow::createPopupMenu;
    CInspectableWindow() : MainWindow(true, false) {}
};

// Searches all descendants by object name, not by title. A name that no dock carries gives null,
// so pass the exact name the window sets, such as "dockOutput".
QDockWidget* Dock(MainWindow& cWindow, const char* pName)
{
    return cWindow.findChild<QDockWidget*>(pName);
}

// Shown and not covered by another dock of its tab group.
bool IsInFront(QDockWidget* pDock)
{
    // A dock behind another tab still reports isVisible(), so that alone can't tell the front tab
    // from the rest; its visible region is empty, though. Both values are up to date only after
    // the layout has been processed, which is why tests wait briefly after triggering an entry.
    return pDock->isVisible() && !pDock->visibleRegion().isEmpty();
}

QAction* Action(MainWindow& cWindow, const char* pName)
{
    return cWindow.findChild<QAction*>(pName);
}
} // namespace

// Adds nothing to the fixture; it exists because TEST_F takes the suite name from the class.
class MainWindowTest : public MainWindowFixture
{
};

TEST_F(MainWindowTest, BatchModeBuildsNoUserInterface)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    EXPECT_TRUE(pWindow->IsBatchMode());
    // The search is recursive, so a dock nested anywhere below the window would fail this too.
    EXPECT_TRUE(pWindow->findChildren<QDockWidget*>().isEmpty());
    EXPECT_EQ(pWindow->GetMdiArea(), nullptr);
    EXPECT_EQ(pWindow->GetConsole(), nullptr);
    EXPECT_FALSE(pWindow->isVisible());
    // Batch runs compute every model in one go and never read the stored preferences.
    EXPECT_FALSE(pWindow->UseBackgroundComputing());
    EXPECT_EQ(pWindow->GetCurrentTreeWindow(true), nullptr);

    // No request arms a timer, and no event filter watches the application.
    pWindow->RequestRedraw();
    pWindow->RequestPropertyBarUpdate(true, false);
    pWindow->SelectionChanged(false);
    // Both timers are dereferenced here, so they have to exist in batch mode as well; the three
    // requests above just must not start them.
    EXPECT_FALSE(FindTimer(*pWindow, "IdleTimer")->isActive());
    EXPECT_FALSE(FindTimer(*pWindow, "DrawTimer")->isActive());
    // The target is a bare widget with no link to the window. The window could learn of this key
    // press only through an event filter on the application object, which sendEvent runs before
    // the target receives the event.
    QWidget cTarget;
    QKeyEvent cPress(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
    QApplication::sendEvent(&cTarget, &cPress);
    EXPECT_FALSE(pWindow->IsKeyDown('k'));
}

TEST_F(MainWindowTest, BatchModeIgnoresStoredPreferences)
{
    // An interactive window would turn these values into control scheme 2 and 25 shadow samples.
    // The expected 0 and 5 are the built-in defaults; 5 samples is what choice 1 gives.
    QSettings().setValue("preferences/m_eControlScheme", 2);
    QSettings().setValue("preferences/m_nShadowSamples", 4);
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    EXPECT_EQ(pWindow->GetControlScheme(), 0);
    EXPECT_EQ(pWindow->GetShadowSampleCount(), 5);
}

TEST_F(MainWindowTest, BatchModePrintsToStandardOutput)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    // Capturing starts after the window is built, because the text is compared as a whole and
    // start-up output would spoil the match.
    testing::internal::CaptureStdout();
    EyePrintf(pWindow.get(), "<warning>%d trees\n", 3);
    pWindow->ReportRenderingFailure("out of memory");
    const std::string strOutput = testing::internal::GetCapturedStdout();
    // In batch mode the tags in angle brackets are printed as they stand, and the failure report
    // repeats its tag on every line. With a console the tag is consumed instead, as the alert test
    // shows.
    EXPECT_EQ(strOutput, "<warning>3 trees\n"
                         "<error>High speed rendering has failed.\n"
                         "<error>\n"
                         "<error>reason: out of memory\n"
                         "<error>\n"
                         "<error>The application may be in an unstable state.  Please save your work.\n"
                         "<error>Consider using the tree_window setting 'Conserve graphics card memory'\n"
                         "<error>on this tree if it is a high polygon model.'\n"
                         "<error>\n"
                         "<error>Immediate mode rendering will be used for the rest of the session.\n\n");
    // Immediate mode lasts for the rest of the run.
    EXPECT_FALSE(pWindow->CanUseBufferedRendering());
}

TEST_F(MainWindowTest, BatchModeOffersAnOffscreenCompatibilityContext)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    // Buffered rendering is available from the start; ReportRenderingFailure is what turns it off.
    EXPECT_TRUE(pWindow->CanUseBufferedRendering());
    pWindow->MakeGLContextCurrent();
    QOpenGLContext* pContext = QOpenGLContext::currentContext();
    ASSERT_NE(pContext, nullptr);
    // Being a child of the window, the context is deleted with it, so the test must not delete it.
    EXPECT_EQ(pContext->parent(), pWindow.get());
    EXPECT_EQ(pContext->format().profile(), QSurfaceFormat::CompatibilityProfile);
    const GLubyte* pVersion = glGetString(GL_VERSION);
    ASSERT_NE(pVersion, nullptr);
    // Legacy drawing works in it.
    glGetError();
    // The discarded glGetError above clears an older error flag, so the check below speaks for
    // this drawing alone. It has to come after glEnd, as glGetError is not allowed between glBegin
    // and glEnd. In a core profile glBegin would itself raise an error.
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Later calls make the same context current again.
    pContext->doneCurrent();
    // With no context current, the call has to bring back the very same object. A second context
    // would fail the pointer comparison even if it shared its resources.
    EXPECT_TRUE(pWindow->MakeSharedGLContextCurrent());
    EXPECT_EQ(QOpenGLContext::currentContext(), pContext);
    pContext->doneCurrent();
}

TEST_F(MainWindowTest, RayTracingDeviceServesScenes)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    // The window keeps ownership of the device: the test releases its scene but never the device.
    RTCDevice pDevice = pWindow->GetRayTracingDevice();
    ASSERT_NE(pDevice, nullptr);
    RTCScene pScene = rtcNewScene(pDevice);
    ASSERT_NE(pScene, nullptr);
    // An empty scene can be committed, so no geometry is needed to prove that the device works.
    rtcCommitScene(pScene);
    rtcReleaseScene(pScene);
    // Embree keeps the first error since the last query, so one check at the end covers all the
    // scene calls above.
    EXPECT_EQ(rtcGetDeviceError(pDevice), RTC_ERROR_NONE);
}

TEST_F(MainWindowTest, InteractiveWindowHasItsDocksInPlace)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    EXPECT_FALSE(pWindow->IsBatchMode());
    EXPECT_TRUE(pWindow->isVisible());
    EXPECT_TRUE(pWindow->isMaximized());
    EXPECT_TRUE(pWindow->UseBackgroundComputing());

    QMdiArea* pArea = pWindow->GetMdiArea();
    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(pWindow->centralWidget(), pArea);
    EXPECT_EQ(pArea->objectName(), "mdiArea");
    EXPECT_EQ(pArea->viewMode(), QMdiArea::TabbedView);
    EXPECT_TRUE(pArea->tabsClosable());

    // One row per dock: object name, title, area, and whether it is the front tab right after
    // start-up. The timeline's false has another cause than the asset panes': it starts hidden, as
    // its unchecked menu entry shows in the window menu test, while they are covered.
    struct SCase
    {
        const char* pName;
        const char* pTitle;
        Qt::DockWidgetArea eArea;
        bool bInFront;
    } asCases[] = {
        {"dockGenerationEditor", "Generation", Qt::LeftDockWidgetArea, true},
        {"dockPropertyBar", "Properties", Qt::LeftDockWidgetArea, true},
        {"AssetMaterialPane", "Materials", Qt::RightDockWidgetArea, true},
        {"dockOutput", "Output", Qt::RightDockWidgetArea, true},
        {"AssetMaterialSetPane", "Material Sets", Qt::RightDockWidgetArea, false},
        {"AssetMeshPane", "Meshes", Qt::RightDockWidgetArea, false},
        {"AssetMaskPane", "Masks", Qt::RightDockWidgetArea, false},
        {"AssetDisplacementPane", "Displacements", Qt::RightDockWidgetArea, false},
        // Split below the output console, the timeline joins the right dock area.
        {"dockTimeline", "Timeline", Qt::RightDockWidgetArea, false},
    };
    for (const SCase& c : asCases)
    {
        QDockWidget* pDock = Dock(*pWindow, c.pName);
        ASSERT_NE(pDock, nullptr) << c.pName;
        EXPECT_EQ(pDock->windowTitle(), c.pTitle) << c.pName;
        EXPECT_FALSE(pDock->isFloating()) << c.pName;
        EXPECT_EQ(pWindow->dockWidgetArea(pDock), c.eArea) << c.pName;
        // The asset panes behind the material pane are shown but covered by it.
        EXPECT_EQ(IsInFront(pDock), c.bInFront) << c.pName;
    }
    // The material pane is in front of the four other asset panes, in this order.
    const QList<QDockWidget*> apTabbed = pWindow->tabifiedDockWidgets(Dock(*pWindow, "AssetMaterialPane"));
    QStringList astrTabbed;
    for (QDockWidget* pDock : apTabbed)
        astrTabbed << pDock->objectName();
    // tabifiedDockWidgets leaves out the dock it is asked about, hence four names and not five.
    // The output and timeline docks share the right area but are split from this group, so they
    // must not appear.
    EXPECT_EQ(astrTabbed, QStringList({"AssetMaterialSetPane", "AssetMeshPane", "AssetMaskPane",
                                       "AssetDisplacementPane"}));

    // The console shows the banner and the end of the start-up.
    ASSERT_NE(pWindow->GetConsole(), nullptr);
    // Two steps up, because a container widget sits between the console and its dock.
    EXPECT_EQ(pWindow->GetConsole()->parentWidget()->parentWidget(), Dock(*pWindow, "dockOutput"));
    // This must stay a reference. The wait further down polls the same string for text that the
    // console adds later; a copy would never change and the wait would run into its timeout.
    const std::string& strHtml = pWindow->GetConsole()->GetHtml();
    EXPECT_NE(strHtml.find("Grovix&reg; 9.3.0 "), std::string::npos);
    EXPECT_NE(strHtml.find("Ready."), std::string::npos);
    EXPECT_EQ(pWindow->windowTitle(), "Grovix Vurudiz 9.3.0 ");
    EXPECT_EQ(strHtml.find("Preferences reset"), std::string::npos);

    // Once the generation editor's view has drawn, the console names the graphics adapter and the
    // OpenGL version, once.
    CGenerationEditor* pEditor = pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    // The adapter is known only after the first paint, which needs the event loop. qWaitFor keeps
    // it running and returns as soon as the text appears, or fails after 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strHtml.find("OpenGL: ") != std::string::npos; }, 10000));
    const std::string& strGraphics = pEditor->GetGraphicsDescription();
    ASSERT_EQ(strGraphics.rfind("GPU: ", 0), 0u) << strGraphics;
    const size_t nAt = strHtml.find("GPU: ");
    ASSERT_NE(nAt, std::string::npos);
    EXPECT_NE(strHtml.find("OpenGL: 4.5", nAt), std::string::npos) << strHtml.substr(nAt, 200);
    // "GPU: " takes 5 characters, so a position beyond nAt + 8 leaves at least 4 characters for
    // the adapter's description. An empty description would put "OpenGL: " too close and fail.
    EXPECT_GT(strHtml.find("OpenGL: ", nAt), nAt + 8) << "vendor and renderer are named";
    QTest::qWait(50);
    // update() only schedules a paint, and the wait after it lets the paint happen. Searching from
    // nAt + 1 then proves that a second draw adds no second line.
    pEditor->GetWidget()->update();
    QTest::qWait(50);
    EXPECT_EQ(strHtml.find("GPU: ", nAt + 1), std::string::npos);
}

TEST_F(MainWindowTest, MessagesPrintedWhileAnAlertIsOpenStillArrive)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    CModalAnswerer cAnswerer;
    // The alert box runs its own event loop; a message printed from inside it must not wait for the
    // first message to finish.
    QTimer::singleShot(0, pWindow.get(), [&] { EyePrintf(pWindow.get(), "printed meanwhile\n"); });
    // The zero timer can't fire until an event loop runs, and the first one to do so is the alert
    // box's, inside this very call. The second EyePrintf therefore runs nested in the first; a
    // lock held across the box, or a queue emptied only by the outer call, would stall or lose it.
    EyePrintf(pWindow.get(), "<alert>Something needs attention.\n");
    ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    // Boxes are recorded as title, bar, text. The alert tag and the line break at the end are gone
    // by then.
    EXPECT_EQ(cAnswerer.m_astrBoxes.first(), "Alert|Something needs attention.");
    EXPECT_NE(pWindow->GetConsole()->GetHtml().find("printed meanwhile"), std::string::npos);
}

TEST_F(MainWindowTest, DockTitlesShowNoContextMenu)
{
    CCapturedOutput cQuiet(false);
    // Built directly, because MakeMainWindow returns a plain MainWindow, on which createPopupMenu
    // is protected. Declared after cQuiet, the window is destroyed before it.
    CInspectableWindow cWindow;
    // QMainWindow asks this method for the menu of its dock titles and shows nothing when it
    // returns null.
    EXPECT_EQ(cWindow.createPopupMenu(), nullptr);
}

TEST_F(MainWindowTest, WindowMenuEntriesShowAndHideDocks)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    QDockWidget* pMeshes = Dock(*pWindow, "AssetMeshPane");
    QDockWidget* pMaterials = Dock(*pWindow, "AssetMaterialPane");
    QAction* pMeshesEntry = Action(*pWindow, "actionMeshes_2");
    ASSERT_NE(pMeshesEntry, nullptr);

    // The mesh pane is tabbed behind the material pane: its entry brings it to the front.
    EXPECT_FALSE(IsInFront(pMeshes));
    EXPECT_TRUE(IsInFront(pMaterials));
    EXPECT_FALSE(pMeshesEntry->isChecked());
    pMeshesEntry->trigger();
    QTest::qWait(20);
    EXPECT_TRUE(IsInFront(pMeshes));
    EXPECT_FALSE(IsInFront(pMaterials));
    EXPECT_TRUE(pMeshesEntry->isChecked());
    // Triggered again it hides the pane; the check mark follows the dock.
    pMeshesEntry->trigger();
    QTest::qWait(20);
    // isHidden() is true only for a dock that was really hidden; a pane that had just gone behind
    // the material tab would not pass.
    EXPECT_TRUE(pMeshes->isHidden());
    EXPECT_FALSE(pMeshesEntry->isChecked());

    // Output and Timeline set the dock's visibility to their own check state.
    QAction* pTimelineEntry = Action(*pWindow, "actionTimeline");
    QDockWidget* pTimeline = Dock(*pWindow, "dockTimeline");
    EXPECT_FALSE(pTimelineEntry->isChecked());
    pTimelineEntry->trigger();
    QTest::qWait(20);
    EXPECT_TRUE(pTimeline->isVisible());
    EXPECT_TRUE(pTimelineEntry->isChecked());
    QAction* pOutputEntry = Action(*pWindow, "actionOutput");
    // The output dock is in front at start-up, so its entry begins checked and the first trigger
    // hides the dock, the opposite of the timeline above.
    EXPECT_TRUE(pOutputEntry->isChecked());
    pOutputEntry->trigger();
    QTest::qWait(20);
    EXPECT_TRUE(Dock(*pWindow, "dockOutput")->isHidden());
    // The console can always bring its dock back.
    pWindow->ShowConsoleDock();
    QTest::qWait(20);
    EXPECT_TRUE(Dock(*pWindow, "dockOutput")->isVisible());
    // The dock was shown by code and not through the menu, so this proves that the entry follows
    // the dock itself.
    EXPECT_TRUE(pOutputEntry->isChecked());
}

TEST_F(MainWindowTest, StoredPreferencesAreLoadedAndApplied)
{
    QSettings cSettings;
    // The values have to be stored before the window exists, because it reads them while it is
    // being built.
    cSettings.setValue("preferences/m_eControlScheme", 2);
    cSettings.setValue("preferences/m_bMultithreading", false);
    cSettings.setValue("preferences/m_fDisplayScaling", 0.5);
    cSettings.setValue("preferences/m_nShadowSamples", 4);
    cSettings.setValue("preferences/m_bUseSliders", false);
    cSettings.setValue("preferences/m_fSizeIndicator", 1.8);
    cSettings.sync();
    // Starts from a count other than 1, so the single thread found below must be the window's
    // doing.
    omp_set_num_threads(3);

    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    EXPECT_EQ(pWindow->GetControlScheme(), 2);
    EXPECT_TRUE(pWindow->UsesMiddleButtonNavigation());
    // Line width is twice the display scaling plus one: 2 * 0.5 + 1 = 2.
    EXPECT_FLOAT_EQ(pWindow->GetLineWidth(), 2.0f);
    // The preference holds a choice, not a count: choice 4 stands for 25 samples.
    EXPECT_EQ(pWindow->GetShadowSampleCount(), 25);
    EXPECT_FALSE(pWindow->GetUseSliders());
    EXPECT_FLOAT_EQ(pWindow->GetSizeIndicator(), 1.8f);
    // Multithreading off: one OpenMP thread, whatever SetMultithreading asks for.
    EXPECT_EQ(omp_get_max_threads(), 1);
    pWindow->SetMultithreading(true);
    EXPECT_EQ(omp_get_max_threads(), 1);

    // GetPreferences hands out the live preferences, but changing the flag alone leaves the thread
    // count as it is; it takes effect with the next SetMultithreading call.
    pWindow->GetPreferences().m_bMultithreading = true;
    pWindow->SetMultithreading(true);
    EXPECT_EQ(omp_get_max_threads(), std::max(1, omp_get_num_procs()));
    pWindow->SetMultithreading(false);
    EXPECT_EQ(omp_get_max_threads(), 1);
}

// A thread count the user's environment names survives every switch back to all processors (the end
// of each compute switches back); an unusable entry means all processors.
TEST_F(MainWindowTest, MultithreadingKeepsTheEnvironmentsThreadCount)
{
    const char* szSaved = std::getenv("OMP_NUM_THREADS");
    // The text is copied at once because the setenv calls below may invalidate the pointer getenv
    // returned. Afterwards the pointer serves only to tell whether the variable was set at all.
    const std::string strSaved = szSaved != nullptr ? szSaved : "";
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    pWindow->GetPreferences().m_bMultithreading = true;
    const int nAll = std::max(1, omp_get_num_procs());
    // In a list such as "2,1" the first number counts, giving 2 threads. Zero or a word is
    // unusable and gives nAll, just like a variable that isn't set.
    const struct
    {
        const char* m_szValue; // nullptr: not set
        int m_nThreads;
    } c_asCases[] = {{nullptr, nAll}, {"3", 3},       {"2,1", 2}, {"1", 1},
                     {"0", nAll},     {"many", nAll}, {"", nAll}};
    for (const auto& rCase : c_asCases)
    {
        if (rCase.m_szValue == nullptr)
            unsetenv("OMP_NUM_THREADS");
        else
            setenv("OMP_NUM_THREADS", rCase.m_szValue, 1);
        // Begins each round away from nAll, so a call that left the count alone could not pass the
        // cases that expect all processors.
        omp_set_num_threads(nAll + 1);
        // The same window serves every case, so SetMultithreading has to look at the variable on
        // each call. The OpenMP runtime can't help here, as it reads the variable only once, when
        // it starts.
        pWindow->SetMultithreading(true);
        EXPECT_EQ(omp_get_max_threads(), rCase.m_nThreads)
            << (rCase.m_szValue ? rCase.m_szValue : "(not set)");
        pWindow->SetMultithreading(false);
        EXPECT_EQ(omp_get_max_threads(), 1);
    }
    // A variable that was not set must be removed again; giving it an empty value would leave it
    // set.
    if (szSaved != nullptr)
        setenv("OMP_NUM_THREADS", strSaved.c_str(), 1);
    else
        unsetenv("OMP_NUM_THREADS");
    // Comes after the variable is restored, so later tests inherit a count that fits the real
    // environment and not the last case.
    pWindow->SetMultithreading(true);
}

TEST_F(MainWindowTest, ClosingStoresLayoutAndPreferences)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    // Sliders are on by default, so one toggle stores false. The two changes after it also move
    // away from the start-up state, so that the values read back prove that something was stored.
    pWindow->ToggleUseSliders();
    pWindow->SetFanVisibility(2);
    Dock(*pWindow, "dockTimeline")->show();
    // Storing happens during close(), not on destruction: the settings are checked while the
    // window object still exists.
    EXPECT_TRUE(pWindow->close());

    QSettings cSettings;
    EXPECT_FALSE(cSettings.value("MainWindow/State").toByteArray().isEmpty());
    EXPECT_FALSE(cSettings.value("preferences/m_bUseSliders").toBool());
    EXPECT_EQ(cSettings.value("preferences/m_nFanVisibility").toInt(), 2);
    // Once closing, the window schedules nothing more.
    pWindow->RequestStatusUpdate();
    EXPECT_FALSE(FindTimer(*pWindow, "IdleTimer")->isActive());
    // The first window is destroyed before the next is built, so the layout can reach the new one
    // only through the settings.
    pWindow.reset();

    // The next window comes back with the stored layout: the timeline is shown.
    std::unique_ptr<MainWindow> pNext = MakeMainWindow(true);
    EXPECT_TRUE(Dock(*pNext, "dockTimeline")->isVisible());
    EXPECT_EQ(pNext->GetFanVisibility(), 2);
}

TEST_F(MainWindowTest, ClosingWritesOrDeletesTheShaderCache)
{
    // Sends QStandardPaths to a test location, so the user's own files are left alone. It has to
    // precede any use of the cache path.
    QStandardPaths::setTestModeEnabled(true);
    // A cache key is the effect file's name followed directly by its define lines.
    const std::string strKey = "_____Standard.fx#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n";
    // The file is written only when caching to disk is on and no clearing was requested. In the
    // other three cases it must be gone afterwards.
    const struct
    {
        const char* pName;
        bool bCacheToDisk;
        bool bClearRequested;
        bool bWritten;
    } asCases[] = {
        {"cache to disk", true, false, true},
        {"preference off", false, false, false},
        {"clear requested", true, true, false},
        {"both", false, true, false},
    };
    for (const auto& c : asCases)
    {
        // The first case ends by loading entries from disk, and they must not count as entries of
        // the next round.
        ClearShaderCache(false);
        std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
        pWindow->GetPreferences().m_bCacheShadersToDisk = c.bCacheToDisk;
        pWindow->m_bClearShaderCacheOnExit = c.bClearRequested;
        // Asking the driver for binary formats and building a program both need a current context.
        ASSERT_TRUE(pWindow->MakeSharedGLContextCurrent()) << c.pName;
        if (!AreProgramBinariesSupported())
            GTEST_SKIP() << "the driver offers no program binary format";
        // A file of an earlier run: the close replaces or deletes it.
        const QString strPath = QString::fromStdString(GetShaderCachePath());
        {
            // The inner scope closes the file, so its contents are on disk before the window deals
            // with it.
            QFile cFile(strPath);
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.pName;
            cFile.write("from an earlier run");
        }
        SShaderProgram sProgram;
        // The file name is 16 characters long, so substr(16) passes just the defines; the loader
        // takes name and defines separately, and together they form the key looked up below.
        ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", strKey.substr(16), true), eShaderSuccess)
            << c.pName;
        const GLuint uiProgram = sProgram.m_uiProgram;
        // The close itself makes the context current that the programs are released in.
        QOpenGLContext::currentContext()->doneCurrent();
        EXPECT_TRUE(pWindow->close()) << c.pName;
        EXPECT_TRUE(GetShaderCacheEntries().empty()) << c.pName;
        // glIsProgram needs a current context, which the closed window can still provide. It must
        // be the shared one, or the program's name would mean nothing there.
        ASSERT_TRUE(pWindow->MakeSharedGLContextCurrent()) << c.pName;
        EXPECT_EQ(glIsProgram(uiProgram), GLboolean(GL_FALSE)) << c.pName;

        // The file existed before the close, so false here means it was deleted and not just left
        // unwritten.
        EXPECT_EQ(QFile::exists(strPath), c.bWritten) << c.pName;
        if (c.bWritten)
        {
            // The next start finds the program's binary under its key.
            LoadShaderCache();
            // The entries were empty right after the close, so whatever is found now came from the
            // file.
            ASSERT_EQ(GetShaderCacheEntries().count(strKey), 1u) << c.pName;
            EXPECT_FALSE(GetShaderCacheEntries().at(strKey).m_vBinary.empty()) << c.pName;
        }
        // Leaves no context current when the window and its context are destroyed at the end of
        // the round.
        QOpenGLContext::currentContext()->doneCurrent();
    }
    ClearShaderCache(false);
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(MainWindowTest, PreferenceServices)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    SAppPreferences& sPrefs = pWindow->GetPreferences();
    // Choices 0 to 4 map to fixed counts, and anything outside that range, here 5 and -1, falls
    // back to 1 sample.
    const struct
    {
        int nChoice;
        int nSamples;
    } asShadowCases[] = {{0, 1}, {1, 5}, {2, 9}, {3, 17}, {4, 25}, {5, 1}, {-1, 1}};
    for (const auto& c : asShadowCases)
    {
        // sPrefs refers to the window's own preferences, so each write shows in the next getter
        // call without any reload.
        sPrefs.m_nShadowSamples = c.nChoice;
        EXPECT_EQ(pWindow->GetShadowSampleCount(), c.nSamples) << c.nChoice;
    }
    // The expected widths are 1, 1.5 and 3.
    for (const float fScaling : {0.0f, 0.25f, 1.0f})
    {
        sPrefs.m_fDisplayScaling = fScaling;
        EXPECT_FLOAT_EQ(pWindow->GetLineWidth(), 2.0f * fScaling + 1.0f);
    }
    EXPECT_TRUE(pWindow->GetUseSliders());
    pWindow->ToggleUseSliders();
    EXPECT_FALSE(pWindow->GetUseSliders());
    sPrefs.m_bHighlightSelectedGeneratorsNodes = false;
    EXPECT_FALSE(pWindow->GetHighlightSelectedGeneratorsNodes());
    sPrefs.m_eControlScheme = 1;
    EXPECT_EQ(pWindow->GetControlScheme(), 1);
    pWindow->SetFanVisibility(1);
    EXPECT_EQ(sPrefs.m_nFanVisibility, 1);
    EXPECT_FLOAT_EQ(pWindow->GetWindowScaleFactor(), 1.0f);
}

TEST_F(MainWindowTest, FileAndIdentityServices)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    const EyeGuid a = pWindow->CreateGuid();
    const EyeGuid b = pWindow->CreateGuid();
    EXPECT_NE(a, b);
    // The top four bits of the third field hold the GUID's version, and 4 marks a random one:
    // 0x4A1F >> 12 is 4.
    EXPECT_EQ(a.m_uData3 >> 12, 4);

    EXPECT_EQ(pWindow->GetApplicationFolder(), QCoreApplication::applicationDirPath().toStdString());
    const std::string strApp = pWindow->GetApplicationFolder();
    // A leading asterisk is dropped. Paths with a drive letter or a leading double slash count as
    // absolute and are otherwise unchanged; only relative ones are joined to the application
    // folder, with ".." resolved.
    EXPECT_EQ(pWindow->MakeAbsolutePath("*C:/Textures/bark.png"), "C:/Textures/bark.png");
    EXPECT_EQ(pWindow->MakeAbsolutePath("//server/share/leaf.png"), "//server/share/leaf.png");
    EXPECT_EQ(pWindow->MakeAbsolutePath("textures/../bark.png"), strApp + "/bark.png");
    EXPECT_EQ(pWindow->MakeRelativePath(strApp + "/textures/bark.png"), "textures/bark.png");
    // An empty path stays empty and does not turn into the application folder.
    EXPECT_EQ(pWindow->MakeRelativePath(""), "");

    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const std::string strFrom = cDir.filePath("from.txt").toStdString();
    const std::string strTo = cDir.filePath("to.txt").toStdString();
    // The source doesn't exist yet, so the copy must report failure.
    EXPECT_FALSE(pWindow->CopyFile(strFrom, strTo));
    {
        // The block closes the file before the copy, so its bytes are no longer held in a buffer.
        QFile cFile(QString::fromStdString(strFrom));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("bark");
    }
    EXPECT_TRUE(pWindow->CopyFile(strFrom, strTo));
    // An existing target is not overwritten.
    EXPECT_FALSE(pWindow->CopyFile(strFrom, strTo));

    const float fFirst = pWindow->GetElapsedSeconds();
    QTest::qWait(20);
    EXPECT_GT(pWindow->GetElapsedSeconds(), fFirst);
}

TEST_F(MainWindowTest, ResampleImageKeepsByteOrderAndAlpha)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    // 2 x 2, three bytes per pixel, one colour: 4 x 4 of the same bytes (48 bytes).
    const unsigned char aRgb[] = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
    // Arguments are width, height, bytes per pixel, source, then the new width and height. The
    // caller owns the result and must free it with delete[], which the array form of unique_ptr
    // does.
    std::unique_ptr<unsigned char[]> pScaled(pWindow->ResampleImage(2, 2, 3, aRgb, 4, 4));
    ASSERT_NE(pScaled, nullptr);
    for (int i = 0; i < 48; i += 3)
    {
        // Three different values reveal swapped channels, which a grey image would hide.
        EXPECT_EQ(pScaled[i], 10);
        EXPECT_EQ(pScaled[i + 1], 20);
        EXPECT_EQ(pScaled[i + 2], 30);
    }

    // Four bytes per pixel: the fourth byte is scaled as a grey image of its own.
    const unsigned char aRgba[] = {200, 100, 50, 0, 200, 100, 50, 255};
    // Three pixels of four bytes put the alphas at 3, 7 and 11. The ends keep 0 and 255, and the
    // middle one is blended to something in between.
    std::unique_ptr<unsigned char[]> pWide(pWindow->ResampleImage(2, 1, 4, aRgba, 3, 1));
    ASSERT_NE(pWide, nullptr);
    // This pixel is fully transparent, yet its colour survives, so colour is not multiplied by
    // alpha.
    EXPECT_EQ(pWide[0], 200);
    EXPECT_EQ(pWide[1], 100);
    EXPECT_EQ(pWide[2], 50);
    EXPECT_EQ(pWide[3], 0);
    EXPECT_GT(pWide[7], 0);
    EXPECT_LT(pWide[7], 255);
    EXPECT_EQ(pWide[11], 255);
    // The colour does not pick up the alpha.
    EXPECT_EQ(pWide[8], 200);

    // A source without width gives null, not an empty buffer.
    EXPECT_EQ(pWindow->ResampleImage(0, 2, 3, aRgb, 4, 4), nullptr);
}

TEST_F(MainWindowTest, QuestionsAskOnlyWithAUserInterface)
{
    std::unique_ptr<MainWindow> pBatch = MakeMainWindow(false);
    // With nobody to ask, edit loss is accepted, but a node/generator conflict gets 3, the same
    // answer as Cancel.
    EXPECT_TRUE(pBatch->ConfirmNodeEditLoss(3));
    EXPECT_EQ(pBatch->ResolveNodeGeneratorConflict("conflict", "detail"), 3);

    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = "No";
    EXPECT_FALSE(pWindow->ConfirmNodeEditLoss(1));
    cAnswerer.m_strButton = "Yes";
    EXPECT_TRUE(pWindow->ConfirmNodeEditLoss(4));
    // A plain "Yes" answers this one question; only "Always Yes" switches the warning off for
    // good.
    EXPECT_TRUE(pWindow->GetWarnAboutNodeEditLosses());
    cAnswerer.m_strButton = "Always Yes";
    EXPECT_TRUE(pWindow->ConfirmNodeEditLoss(2));
    EXPECT_FALSE(pWindow->GetWarnAboutNodeEditLosses());
    ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 3);
    // The wording follows the count: "1 node/freehand edit", but "4 node/freehand edits".
    EXPECT_EQ(cAnswerer.m_astrBoxes[0],
              "Confirm Node Edit Loss|Warning: this action will result in the loss of 1 node/freehand edit.");
    EXPECT_EQ(
        cAnswerer.m_astrBoxes[1],
        "Confirm Node Edit Loss|Warning: this action will result in the loss of 4 node/freehand edits.");
    // After "Always Yes" nothing is asked any more.
    EXPECT_TRUE(pWindow->ConfirmNodeEditLoss(5));
    // Still three boxes: the last call returned true without opening one.
    EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 3);

    // The answer depends on the button's text, so the strings must match the labels exactly,
    // including the long second one.
    const struct
    {
        const char* pButton;
        int nAnswer;
    } asConflictCases[] = {{"Generator", 0},
                           {"Generator (clearing the conflicting node edit)", 1},
                           {"Node", 2},
                           {"Cancel", 3},
                           {"", 3}};
    for (const auto& c : asConflictCases)
    {
        cAnswerer.m_strButton = c.pButton;
        EXPECT_EQ(pWindow->ResolveNodeGeneratorConflict("Which one?", "detail"), c.nAnswer) << c.pButton;
    }
    // Only title and main text are compared, not the detail.
    EXPECT_EQ(cAnswerer.m_astrBoxes.last(), "Resolve Node/Generator Conflict|Which one?");
}

TEST_F(MainWindowTest, SurfaceFormatFollowsTheSamplesPreference)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    // The preference is a choice, not a sample count: 1, 2 and 3 give 2, 4 and 8 samples, while 0
    // and values out of range turn multisampling off.
    const struct
    {
        int nChoice;
        int nSamples;
    } asCases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 8}, {4, 0}, {-1, 0}};
    for (const auto& c : asCases)
    {
        pWindow->GetPreferences().m_nSamples = c.nChoice;
        const QSurfaceFormat cFormat = GetSurfaceFormat(pWindow.get());
        // QSurfaceFormat reports -1 when no sample count was set, so it is raised to 0 before
        // comparing.
        EXPECT_EQ(std::max(0, cFormat.samples()), c.nSamples) << c.nChoice;
        EXPECT_EQ(cFormat.profile(), QSurfaceFormat::CompatibilityProfile);
        EXPECT_EQ(cFormat.depthBufferSize(), 24);
        EXPECT_EQ(cFormat.stencilBufferSize(), 8);
        EXPECT_EQ(cFormat.alphaBufferSize(), 8);
        EXPECT_EQ(cFormat.swapBehavior(), QSurfaceFormat::DoubleBuffer);
        EXPECT_EQ(cFormat.swapInterval(), 1);
    }
}

TEST(ApplicationTest, IdentityNamesTheSettingsStore)
{
    // Identity and style belong to the whole process, and QSettings finds its store through them.
    // They are saved here and put back below so that other tests keep using their own store.
    const QString strOrganisation = QCoreApplication::organizationName();
    const QString strDomain = QCoreApplication::organizationDomain();
    const QString strName = QCoreApplication::applicationName();
    const QString strVersion = QCoreApplication::applicationVersion();
    const QString strDisplayName = QGuiApplication::applicationDisplayName();
    const QString strStyle = QApplication::style()->objectName();

    CApplication::ApplyIdentity(*qApp);
    EXPECT_EQ(QCoreApplication::organizationName(), "Orv, Inc.");
    // Changing this name or the organisation's would make QSettings open another store, and
    // preferences saved so far would no longer be found.
    EXPECT_EQ(QCoreApplication::applicationName(), "GrovixVurudiz9");
    // Separate from the 9.3.0 that the window's title and banner show; the two need not move
    // together.
    EXPECT_EQ(QCoreApplication::applicationVersion(), "9.0.0");
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    EXPECT_TRUE(QSettings().fileName().contains("GrovixVurudiz9")) << QSettings().fileName().toStdString();
    // Windows without a title of their own (message boxes) show the program's name, not the store's.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Grovix Vurudiz");

    QCoreApplication::setOrganizationName(strOrganisation);
    QCoreApplication::setOrganizationDomain(strDomain);
    QCoreApplication::setApplicationName(strName);
    QCoreApplication::setApplicationVersion(strVersion);
    QGuiApplication::setApplicationDisplayName(strDisplayName);
    // The old style object can't be reused, since QApplication deletes it when another is set. A
    // new one is made from its saved name, and QApplication takes ownership of it.
    QApplication::setStyle(QStyleFactory::create(strStyle));

    // The font comes from a static function and does not depend on the identity, so it can be
    // checked after everything is restored.
    const QFont cFont = CApplication::ApplicationFont();
    EXPECT_EQ(cFont.pixelSize(), 11);
    EXPECT_EQ(cFont.weight(), QFont::Normal);
    EXPECT_EQ(cFont.hintingPreference(), QFont::PreferFullHinting);
}

TEST(ApplicationTest, OnlyCriticalAndFatalQtMessagesAreWritten)
{
    // A default context has neither file nor function, so the location part is left out; with
    // cSource it is appended to the message.
    const QMessageLogContext cNoSource;
    const QMessageLogContext cSource("view.cpp", 42, "Paint", "default");
    // An empty result means that there is nothing to write: debug, info and warning messages are
    // dropped even when their source is known.
    EXPECT_EQ(FormatQtMessage(QtDebugMsg, cSource, "d"), "");
    EXPECT_EQ(FormatQtMessage(QtInfoMsg, cSource, "i"), "");
    EXPECT_EQ(FormatQtMessage(QtWarningMsg, cSource, "w"), "");
    EXPECT_EQ(FormatQtMessage(QtCriticalMsg, cNoSource, "broken"), "default: broken\n");
    EXPECT_EQ(FormatQtMessage(QtCriticalMsg, cSource, "broken"),
              "default: brokenin Function:Paint() in view.cpp:42\n");
    EXPECT_EQ(FormatQtMessage(QtFatalMsg, cSource, "gone"),
              "default: gonein Function:Paint() in view.cpp:42\n");
}
