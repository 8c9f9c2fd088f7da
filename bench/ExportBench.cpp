// The command-line export of the largest sample model to OBJ and FBX, and of the sapling to OBJ: the
// whole program run, the program's start-up and shutdown alone, and the phases in the process: opening
// the model file, the batch preparation (OpenGL context, render-mode shaders, wind reset, the full
// compute, the batches, the leaf-collision pass), computing the tree, writing OBJ, MTL and material
// file, and writing FBX with its material file. Runs under a display (xvfb-run) for OpenGL; without
// one the preparation is skipped.

#include "bench/BenchApp.h"
#include "export/ExportManager.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "platform/GLContext.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <chrono>

#include <benchmark/benchmark.h>

namespace
{
// Runs the program with the arguments; its exit status (-1 when it did not finish).
int RunProgram(const QStringList& astrArguments)
{
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    // The export renders with OpenGL, which the offscreen platform lacks: it serves only where
    // there is no display at all.
    if (!cEnvironment.contains("DISPLAY"))
        cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.start(QCoreApplication::applicationDirPath() + "/grovix", astrArguments);
    if (!cProcess.waitForFinished(120000) || cProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return cProcess.exitCode();
}

// The whole program run of a command-line OBJ export of the model, in wall time.
void CommandLineExportObj(benchmark::State& state, const QString& strSample)
{
    QTemporaryDir cFolder;
    if (!QFileInfo::exists(strSample))
    {
        state.SkipWithError("the sample model is missing");
        return;
    }
    for (auto _ : state)
        if (RunProgram({strSample, "-export", cFolder.filePath("tree.obj")}) != 0)
            state.SkipWithError("the export failed");
}

void BM_CommandLineExportObj(benchmark::State& state)
{
    CommandLineExportObj(state, LargestSample());
}
BENCHMARK(BM_CommandLineExportObj)->Unit(benchmark::kMillisecond)->UseRealTime();

// The smallest sample: what is left is the program's fixed cost.
void BM_CommandLineExportObjSapling(benchmark::State& state)
{
    CommandLineExportObj(state, QCoreApplication::applicationDirPath() + "/../samples/Sapling.gxm");
}
BENCHMARK(BM_CommandLineExportObjSapling)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommandLineExportFbx(benchmark::State& state)
{
    QTemporaryDir cFolder;
    const QString strSample = LargestSample();
    for (auto _ : state)
        if (RunProgram({strSample, "-export", cFolder.filePath("tree.fbx")}) != 0)
            state.SkipWithError("the export failed");
}
BENCHMARK(BM_CommandLineExportFbx)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's fixed cost: libraries, application and main window, a model file that is not there
// (status 1), shutdown.
void BM_ProgramStartAndExit(benchmark::State& state)
{
    QTemporaryDir cFolder;
    for (auto _ : state)
        if (RunProgram({cFolder.filePath("missing.gxm"), "-export", cFolder.filePath("tree.obj")}) != 1)
            state.SkipWithError("the run did not fail as expected");
}
BENCHMARK(BM_ProgramStartAndExit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The batch preparation of the command-line export, whole, with the split of its steps as counters
// (milliseconds of the last iteration).
void BM_PrepareBatchExport(benchmark::State& state)
{
    if (g_pBenchContext == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under a display)");
        return;
    }
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    CTreeDocument cDocument;
    pApp->m_pDocument = &cDocument;
    cDocument.Open(LargestSample().toStdString(), false);
    pApp->m_pDocument = nullptr;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    for (auto _ : state)
        if (!rModel.PrepareBatchExport(nullptr))
            state.SkipWithError("the preparation failed");
    // The same steps one by one.
    using TClock = std::chrono::steady_clock;
    TClock::time_point t = TClock::now();
    g_pSysApp->MakeGLContextCurrent();
    rModel.BuildRenderModeShaders();
    state.counters["shaders_ms"] = MillisecondsSince(t);
    t = TClock::now();
    rModel.ResetWindSimulation(true);
    state.counters["wind_ms"] = MillisecondsSince(t);
    t = TClock::now();
    rModel.MarkAllDirty();
    rModel.ComputeModel();
    state.counters["compute_ms"] = MillisecondsSince(t);
    t = TClock::now();
    rModel.InvalidateRendering();
    rModel.RebuildGeneratorBatches(0, false);
    state.counters["batches_ms"] = MillisecondsSince(t);
    t = TClock::now();
    rModel.RunLeafCollisionNow();
    state.counters["collision_ms"] = MillisecondsSince(t);
    t = TClock::now();
    rModel.UpdatePolygonStatistics();
    state.counters["statistics_ms"] = MillisecondsSince(t);
}
BENCHMARK(BM_PrepareBatchExport)->Unit(benchmark::kMillisecond);

void BM_OpenSample(benchmark::State& state)
{
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    const std::string strSample = LargestSample().toStdString();
    for (auto _ : state)
    {
        CTreeDocument cDocument;
        pApp->m_pDocument = &cDocument;
        if (!cDocument.Open(strSample, false))
            state.SkipWithError("the sample did not open");
        pApp->m_pDocument = nullptr;
    }
}
BENCHMARK(BM_OpenSample)->Unit(benchmark::kMillisecond);

// Opens the sample once; the loop times what the command line does next.
void BM_ComputeSample(benchmark::State& state)
{
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    CTreeDocument cDocument;
    pApp->m_pDocument = &cDocument;
    cDocument.Open(LargestSample().toStdString(), false);
    for (auto _ : state)
    {
        cDocument.m_cTreeModel.MarkAllDirty();
        cDocument.m_cTreeModel.ComputeModel();
    }
    size_t uiNodes = 0;
    for (CGenerator* pGenerator : cDocument.m_cTreeModel.m_vGenerators)
        uiNodes += pGenerator->GetNodes().size();
    state.counters["nodes"] = static_cast<double>(uiNodes);
    pApp->m_pDocument = nullptr;
}
BENCHMARK(BM_ComputeSample)->Unit(benchmark::kMillisecond);

// The export of the computed sample to the file (collection, materials and the writer), and the
// size of the file written.
void WriteSample(benchmark::State& state, const char* szFile, const char* szCounter)
{
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    QTemporaryDir cFolder;
    CTreeDocument cDocument;
    pApp->m_pDocument = &cDocument;
    cDocument.Open(LargestSample().toStdString(), false);
    cDocument.m_cTreeModel.MarkAllDirty();
    cDocument.m_cTreeModel.ComputeModel();
    pApp->m_pDocument = nullptr;
    TAtlasAdjustments mapAdjustments;
    for (auto _ : state)
    {
        if (!CExportManager::Instance()->ExportTree(&cDocument.m_cTreeModel, SExportOptions(),
                                                    cFolder.filePath(szFile), mapAdjustments))
            state.SkipWithError("the export failed");
    }
    state.counters[szCounter] = static_cast<double>(QFileInfo(cFolder.filePath(szFile)).size());
}

void BM_WriteObj(benchmark::State& state)
{
    WriteSample(state, "tree.obj", "obj_bytes");
}
BENCHMARK(BM_WriteObj)->Unit(benchmark::kMillisecond);

void BM_WriteFbx(benchmark::State& state)
{
    WriteSample(state, "tree.fbx", "fbx_bytes");
}
BENCHMARK(BM_WriteFbx)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunGLBenchmarks(argc, argv);
}
