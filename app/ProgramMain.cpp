// The program's main function, run by the launcher (app/main.cpp) once it has loaded this library.

#include "app/ProgramMain.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "export/TreeGeometryExporter.h"
#include "model/geometry/GpuBatch.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "platform/ImageLibraryMessages.h"
#include "platform/ProcessHeap.h"
#include "platform/QtOpenGL.h"
#include "platform/ThreadWaiting.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "widgets/MessageConsole.h"
#include <FreeImage.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
// Qt's choice of the display connection's OpenGL support, and the mark of a run started again with it.
const char* const c_szGlIntegration = "QT_XCB_GL_INTEGRATION";
// Qt's choice of its window-system platform. A run without OpenGL shows nothing and draws nothing: the
// smallest platform serves it, without a display connection, its input methods and cursors.
const char* const c_szPlatform = "QT_QPA_PLATFORM";
const char* const c_szPlatformWithoutDisplay = "minimal";
const char* const c_szOpenGLRestart = "GROVIX_BATCH_OPENGL";

char** s_ppArguments = nullptr;
bool s_bOpenGLDeferred = false;

// A mesh export on the X11 platform whose format carries no occlusion needs no OpenGL unless its
// options ask for a step that renders; every other run keeps Qt's own choice.
bool DefersOpenGL(const SCommandLine& sLine)
{
    const QByteArray strPlatform = qgetenv(c_szPlatform);
    if (sLine.m_bInteractive || sLine.m_bGameExport || sLine.m_strExportTarget.isEmpty() ||
        (!strPlatform.isEmpty() && strPlatform != "xcb") || qEnvironmentVariableIsSet(c_szGlIntegration) ||
        qEnvironmentVariableIsSet(c_szOpenGLRestart))
        return false;
    CTreeGeometryExporter* pExporter = FindExporter(sLine.m_strExportTarget.toStdString());
    return pExporter != nullptr && !pExporter->WritesVertexOcclusion();
}

// Exit statuses of the process.
constexpr int c_nExitSuccess = 0;
constexpr int c_nExitBatchFailed = 1;
constexpr int c_nExitOptionError = 2;

// A command-line export or test run: opens the model and runs the job. False when the model could not
// be opened or the job did not produce its output.
bool RunBatchJob(MainWindow& cMainWindow, const SCommandLine& sLine, const QString& strStartFolder)
{
    const QString strModel = ModelToOpen(sLine, strStartFolder);
    if (strModel.isEmpty())
    {
        // Nothing to open: the run fails, and says why rather than ending without a word.
        std::printf("<grovix error> No model file was given for the %s.\n",
                    sLine.m_strExportTarget.isEmpty() ? "test run" : "export");
        std::fflush(stdout);
        return false;
    }

    if (!sLine.m_strExportTarget.isEmpty())
        return cMainWindow.OpenModelFile(strModel, false, false) &&
               cMainWindow.ExportCommandLineTree(sLine.m_strExportTarget.toStdString(),
                                                 sLine.m_strOptionsFile.toStdString(), sLine.m_bGameExport);
    // A test dump always runs on one thread, so that its numbers do not depend on the machine.
    cMainWindow.GetPreferences().m_bMultithreading = false;
    return cMainWindow.OpenModelFile(strModel, false, false) &&
           cMainWindow.ExportTestData(sLine.m_strTestFolder.toStdString(), sLine.m_nTestVersion);
}

// Triangles in the filled batches of every generator at full detail (the geometry the view draws,
// without overlays and edit-only batches).
long long CountBatchTriangles(CTreeModel& rModel)
{
    long long nTriangles = 0;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->m_vGeometryBatches.empty())
            continue;
        for (const TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches.front())
            for (const auto& rEntry : rBucket)
                if (rEntry.first.m_nKind != eGeometryOverlayLines &&
                    rEntry.first.m_nKind != eGeometryDarkOverlay &&
                    rEntry.first.m_nKind != eGeometryEditOnly && !rEntry.second->IsEmpty())
                    nTriangles += rEntry.second->GetVisiblePrimitiveCount();
    }
    return nTriangles;
}

// What a tree window's view shows: its size, the pixels the tree changes (drawn once with the model
// and once with it hidden), the status overlay's polygon total and the triangles of the model's
// batches.
void ReportTreeView(CDisplaySystemGroupWidget& rGroup)
{
    CDisplaySystemWidget* pView = rGroup.GetView();
    CTreeWindow* pTree = dynamic_cast<CTreeWindow*>(pView->GetDisplaySystem());
    if (pTree == nullptr)
        return;
    while (pView->GetStartFrames() > 0)
        pView->grabFramebuffer();
    // The first frame computes the model and frames it; the next shows it.
    pView->grabFramebuffer();
    const QImage cWithTree = pView->grabFramebuffer();
    pTree->m_cTreeModel.SetHidden(true);
    const QImage cWithout = pView->grabFramebuffer();
    pTree->m_cTreeModel.SetHidden(false);
    pView->grabFramebuffer();
    int nTreePixels = 0;
    for (int y = 0; y < cWithTree.height() && cWithout.size() == cWithTree.size(); ++y)
        for (int x = 0; x < cWithTree.width(); ++x)
        {
            const QColor a = cWithTree.pixelColor(x, y), b = cWithout.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) >
                24)
                ++nTreePixels;
        }
    std::printf("tree view: %dx%d, tree pixels %d\n", cWithTree.width(), cWithTree.height(), nTreePixels);
    const std::vector<SOverlayText>& vTexts = pTree->GetOverlayTexts();
    // The label may be drawn more than once (with its shadow); the number follows.
    for (size_t i = 0; i < vTexts.size(); ++i)
        if (vTexts[i].m_strText == "TOTAL:")
        {
            size_t j = i + 1;
            while (j < vTexts.size() && vTexts[j].m_strText == "TOTAL:")
                ++j;
            if (j < vTexts.size())
                std::printf("overlay total: %s\n", vTexts[j].m_strText.c_str());
            break;
        }
    std::printf("model triangles: %lld\n", CountBatchTriangles(pTree->m_cTreeModel));
}

// Test runs of the interactive program: with GROVIX_TEST_QUIT_WHEN_IDLE set, the first pass of the
// event loop after start-up lists the open trees with what their views show and the console's text
// on the standard output, and closes the main window through its regular close handling.
void ReportAndClose(MainWindow& cMainWindow)
{
    if (QMdiArea* pArea = cMainWindow.GetMdiArea())
    {
        for (QMdiSubWindow* pSubWindow : pArea->subWindowList(QMdiArea::CreationOrder))
        {
            std::printf("tree window: %s\n", pSubWindow->windowTitle().toUtf8().constData());
            if (auto* pGroup = dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()))
                ReportTreeView(*pGroup);
        }
    }
    if (CConsoleView* pConsole = cMainWindow.GetConsole())
    {
        pConsole->UpdateConsole();
        std::printf("console:\n%s\n", pConsole->toPlainText().toUtf8().constData());
    }
    std::fflush(stdout);
    cMainWindow.close();
}

void FlushStreams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}
} // namespace

bool IsOpenGLDeferred()
{
    return s_bOpenGLDeferred;
}

void RestartWithOpenGL()
{
    if (!s_bOpenGLDeferred || s_ppArguments == nullptr || s_ppArguments[0] == nullptr)
        return;
    FlushStreams();
    setenv(c_szOpenGLRestart, "1", 1);
    // The launcher of the run started again makes its own waiting choice from the user's environment,
    // restored at start-up.
    RestartOwnProgram(s_ppArguments);
    unsetenv(c_szOpenGLRestart);
}

int GrovixMain(int argc, char** argv)
{
    s_ppArguments = argv;
    // The launcher has made the choice before the runtime was loaded; started some other way, the
    // program restarts itself with it.
    UsePassiveThreadWaiting(argv);
    // The runtime has read its settings (it was loaded with this library): the programs this run
    // starts get the user's environment as it was.
    RestoreUserThreadWaiting();
    ConfigureProcessHeap();
    std::ios::sync_with_stdio(true);
    const QString strStartFolder = QDir::currentPath();
    qInstallMessageHandler(HandleQtMessage);

    // The command line is read before anything of Qt's user interface exists, so that "-h" and option
    // errors also work without a display.
    QStringList astrArguments;
    for (int i = 1; i < argc; ++i)
        astrArguments << QString::fromLocal8Bit(argv[i]);
    const SCommandLine sLine = ParseCommandLine(QString::fromLocal8Bit(argc > 0 ? argv[0] : "grovix"),
                                                astrArguments, strStartFolder);
    if (!sLine.m_bGoOn)
    {
        FlushStreams();
        return sLine.m_bOptionError ? c_nExitOptionError : c_nExitSuccess;
    }

    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    // A run that starts without OpenGL makes no global share context either (the application object
    // makes it at once); every other run shares its contexts' objects through it, and its renders
    // (ambient occlusion above all) come out as they always have on every platform.
    s_bOpenGLDeferred = DefersOpenGL(sLine);
    if (!s_bOpenGLDeferred)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(CompatibilitySurfaceFormat());
    const bool bPlatformSet = qEnvironmentVariableIsSet(c_szPlatform);
    const QByteArray strPlatform = qgetenv(c_szPlatform);
    if (s_bOpenGLDeferred)
    {
        qputenv(c_szGlIntegration, "none");
        qputenv(c_szPlatform, c_szPlatformWithoutDisplay);
    }
    // Qt never sees the command line.
    int nQtArgc = 0;
    CApplication cApplication(nQtArgc, nullptr);
    // The application has made its choice; programs this run starts (and the run started again with
    // OpenGL) make their own from the environment the user gave.
    if (s_bOpenGLDeferred)
    {
        qunsetenv(c_szGlIntegration);
        if (bPlatformSet)
            qputenv(c_szPlatform, strPlatform);
        else
            qunsetenv(c_szPlatform);
    }
    qunsetenv(c_szOpenGLRestart);
    QApplication::setFont(CApplication::ApplicationFont());

    FreeImage_Initialise(TRUE);
    QuietImageLibraryWarnings();
    MainWindow* pMainWindow = new MainWindow(sLine.m_bInteractive, sLine.m_bShowStartDialog);
    int nStatus = c_nExitSuccess;
    if (!sLine.m_bInteractive)
        nStatus = RunBatchJob(*pMainWindow, sLine, strStartFolder) ? c_nExitSuccess : c_nExitBatchFailed;
    else
    {
        // A model that cannot be opened is reported in the console; the program goes on without it.
        if (const QString strModel = ModelToOpen(sLine, strStartFolder); !strModel.isEmpty())
            pMainWindow->OpenModelFile(strModel, false, false);
        else
            QTimer::singleShot(0, pMainWindow, [pMainWindow] { pMainWindow->ShowStartDialogIfWanted(true); });
        if (qEnvironmentVariableIsSet("GROVIX_TEST_QUIT_WHEN_IDLE"))
            QTimer::singleShot(0, pMainWindow, [pMainWindow] { ReportAndClose(*pMainWindow); });
        nStatus = cApplication.exec();
        // A save-and-exit decides the status itself.
        pMainWindow->GetRequestedExitStatus(nStatus);
    }
    FreeImage_DeInitialise();
    delete pMainWindow;

    FlushStreams();
    // A batch run ends here: its files are written and closed, its window is gone and the streams are
    // flushed. What is left, the application object's teardown (whose display connection sets up the
    // font configuration only to release it) and the libraries' exit work, changes nothing the run
    // leaves behind.
    if (!sLine.m_bInteractive)
        std::_Exit(nStatus);
    return nStatus;
}
