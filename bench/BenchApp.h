#pragma once
// The application object of the benchmark programs: GUIDs, messages kept quiet, batch mode, and the
// loading, saving and undo questions answered for the document a benchmark works on (none by default).

#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "platform/ProcessHeap.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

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

    CTreeDocument* m_pDocument = nullptr;
};

// Runs the benchmarks named on the command line under a Qt core application and this application
// object; fnBeforeExit runs after the last benchmark, while both still exist.
inline int RunBenchmarks(int argc, char** argv, const std::function<void(CBenchApp&)>& fnBeforeExit = {})
{
    // The program's own allocator settings, so that the figures are the program's.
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
