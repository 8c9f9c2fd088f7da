#pragma once
// The application object of the benchmark programs: GUIDs, messages kept quiet, batch mode, and the
// loading, saving and undo questions answered for the document a benchmark works on (none by default).

#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "platform/ProcessHeap.h"
#include "platform/ThreadWaiting.h"

#include "platform/GLContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSurfaceFormat>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

class CBenchApp : public EyeSysApp
{
  public:
    CBenchApp() : EyeSysApp(this) {}
    EyeGuid CreateGuid() override { return EyeGuid::CreateRandom(); }
    void Print(const std::string&) override {}
    bool IsBatchMode() override { return true; }
    bool IsLoadingDocument() override { return m_pDocument != nullptr && m_pDocument->IsLoading(); }
    bool IsSavingDocument() override { return m_pDocument != nullptr && m_pDocument->IsSerializing(); }
    bool IsReadingModelFile() override { return m_pDocument != nullptr && m_pDocument->IsLoadingFile(); }
    bool IsRestoringUndo() override { return m_pDocument != nullptr && m_pDocument->IsRestoringUndo(); }
    // Recorded into the document's undo buffer when m_bRecordsUndo is set, as the main window does.
    void AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated) override
    {
        if (m_bRecordsUndo && m_pDocument != nullptr)
            m_pDocument->AddUndo(dynamic_cast<EyePropertyContainer*>(pObject), strActionName, bCreated);
    }

    CTreeDocument* m_pDocument = nullptr;
    bool m_bRecordsUndo = false;
};

// Runs the benchmarks named on the command line under a Qt core application and this application
// object; fnBeforeExit runs after the last benchmark, while both still exist.
inline int RunBenchmarks(int argc, char** argv, const std::function<void(CBenchApp&)>& fnBeforeExit = {})
{
    // The program's own thread-waiting and allocator settings, so that the figures are the program's.
    UsePassiveThreadWaiting(argv);
    ConfigureProcessHeap();
    QCoreApplication cApplication(argc, argv);
    CBenchApp cApp;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (fnBeforeExit)
        fnBeforeExit(cApp);
    benchmark::Shutdown();
    return 0;
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The largest model file of the samples folder beside the build's bin folder.
inline QString LargestSample()
{
    const QDir cSamples(QCoreApplication::applicationDirPath() + "/../samples");
    QString strLargest;
    qint64 nLargest = -1;
    for (const QFileInfo& cInfo : cSamples.entryInfoList({"*.gxm"}, QDir::Files))
        if (cInfo.size() > nLargest)
        {
            nLargest = cInfo.size();
            strLargest = cInfo.absoluteFilePath();
        }
    return strLargest;
}

// The benchmark program's own OpenGL context, made current for the model's batch preparation; null
// without a display.
inline COffscreenGLContext* g_pBenchContext = nullptr;

// Whether batches go to buffer objects when there is a context. A program whose other benchmarks
// measure the CPU side only (memory, compute) clears it and sets it only around the benchmarks that
// upload.
inline bool g_bBenchUploads = true;

// The application object of the benchmarks that need OpenGL: the render modes and shaders are found
// beside the executable's folder, as the program finds them, and the model's GL work goes to the
// benchmark's own context.
class CGLBenchApp : public CBenchApp
{
  public:
    std::string GetApplicationFolder() override
    {
        return QCoreApplication::applicationDirPath().toStdString();
    }
    void MakeGLContextCurrent() override
    {
        if (g_pBenchContext != nullptr)
            g_pBenchContext->MakeCurrent();
    }
    // Batches go to buffer objects as the program's window puts them there, once there is a context.
    bool CanUseBufferedRendering() override { return g_pBenchContext != nullptr && g_bBenchUploads; }
};

// Runs the benchmarks named on the command line under a GUI application with the program's surface
// format and an offscreen context, where there is a display (offscreen Qt without one).
inline int RunGLBenchmarks(int argc, char** argv)
{
    // The program's own thread-waiting and allocator settings, as in RunBenchmarks.
    UsePassiveThreadWaiting(argv);
    ConfigureProcessHeap();
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QSurfaceFormat::setDefaultFormat(CompatibilitySurfaceFormat());
    QGuiApplication cApplication(argc, argv);
    CGLBenchApp cApp;
    COffscreenGLContext cContext;
    if (qEnvironmentVariableIsSet("DISPLAY") && cContext.Create() && cContext.MakeCurrent())
        g_pBenchContext = &cContext;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pBenchContext = nullptr;
    return 0;
}
