// Number edits through the property bar of the real main window, made as a user makes them: the new
// value typed into the row's spin box and confirmed with Enter (number and curve rows take a typed value
// only then). BM_PropertyEdit edits the trunk's "Segments:Accuracy" of the largest sample (the whole tree
// follows the trunk), BM_TwigDisplacementEdit the twigs' "Displacement:Shape:Amount" of the Broadleaf
// (only the twigs' skins change). Median of 20 repetitions.
//
// The time reported is the edit's own: change_ms (from Enter to the value stored, its undo step made and
// the model told) plus compute_ms (the model's pass that recomputes the change and rebuilds what the
// view draws from, run as the view's paint runs it, but on its own). The frame that shows the result
// is the frame_ms counter (one frame after the last edit), outside that time: on a software OpenGL
// (llvmpipe) one frame costs hundreds of milliseconds (seconds on a loaded machine), most of it
// anisotropic texture filtering over short mip chains, and says nothing about the edit;
// GROVIX_BENCH_FRAME=0 leaves that frame out. pass_ms is the model's own compute timer (inside compute_ms); threads is the OpenMP thread
// count once the edit is computed, which must still be the case's.
//
// The thread count of a case is set the way a user sets it, through "OMP_NUM_THREADS", which the window
// keeps when a compute switches back to all processors. The _BusyCore case keeps the last processor of
// the affinity mask busy with another process: run pinned to as many processors as threads
// (taskset -c 6-13 for 8). Runs on a virtual display (xvfb-run), as the view needs OpenGL.

#include "app/MainWindow.h"
#include "BusyCore.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "platform/ProcessHeap.h"
#include "platform/ThreadWaiting.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <omp.h>

namespace
{
using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::time_point a, TClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The largest model of the samples folder.
QString LargestSample()
{
    const QDir cSamples(QString(GROVIX_SOURCE_DIR) + "/samples");
    QFileInfo cLargest;
    for (const QFileInfo& cFile : cSamples.entryInfoList({"*.gxm"}, QDir::Files))
        if (cFile.size() > cLargest.size())
            cLargest = cFile;
    return cLargest.absoluteFilePath();
}

CDisplaySystemWidget* TreeView(MainWindow& rWindow)
{
    CDisplaySystemWidget* pBest = nullptr;
    for (CDisplaySystemWidget* pView : rWindow.findChildren<CDisplaySystemWidget*>())
        if (dynamic_cast<CTreeWindow*>(pView->GetDisplaySystem()) != nullptr && pView->isVisible())
            pBest = pView;
    return pBest;
}

// Events are handled until the model has computed what it was asked to.
void RunUntilComputed(CTreeModel& rModel)
{
    const TClock::time_point tEnd = TClock::now() + std::chrono::seconds(60);
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    while ((rModel.NeedsCompute() || rModel.m_bComputing) && TClock::now() < tEnd);
}

struct SSession
{
    std::unique_ptr<MainWindow> m_pWindow;
    CTreeWindow* m_pTreeWindow = nullptr;
    CTreeModel* m_pModel = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
    std::string m_strEdit;
    std::string m_strRow;
};

SSession* g_pSession = nullptr;

// The spin box of the session's row once it shows (the bar may have built its rows anew since the
// last edit).
CDoubleSpinBox* ShowSpinBox(SSession& s)
{
    CPropertyBar* pBar = s.m_pWindow->GetPropertyBar();
    auto it = pBar->GetRows().find(s.m_strRow);
    if (it == pBar->GetRows().end())
        return nullptr;
    CDoubleSpinBox* pSpin = qobject_cast<CDoubleSpinBox*>(it->second->GetFocusWidget());
    if (pSpin != nullptr && pSpin->isVisible())
        return pSpin;
    pBar->GetToolbox()->ScrollToItem(it->second, true);
    for (int n = 0; n < 50; ++n)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        it = pBar->GetRows().find(s.m_strRow);
        if (it == pBar->GetRows().end())
            return nullptr;
        pSpin = qobject_cast<CDoubleSpinBox*>(it->second->GetFocusWidget());
        if (pSpin != nullptr && pSpin->isVisible())
            return pSpin;
    }
    return nullptr;
}

// Opens the sample in the session's window (the new tree window becomes the current one), selects the
// generator of that name and shows the spin box of its row; answers whether both exist. A session
// already set up for this edit stays as it is.
bool BeginEdit(SSession& s, const QString& strSample, const std::string& strGenerator, const std::string& strRow)
{
    const std::string strEdit = strSample.toStdString() + "|" + strGenerator + "|" + strRow;
    if (s.m_strEdit == strEdit)
        return s.m_pView != nullptr && ShowSpinBox(s) != nullptr;
    s.m_strEdit = strEdit;
    s.m_strRow = strRow;
    s.m_pView = nullptr;
    MainWindow& rWindow = *s.m_pWindow;
    if (!rWindow.OpenModelFile(strSample, false, false))
        return false;
    s.m_pTreeWindow = rWindow.GetCurrentTreeWindow(true);
    s.m_pModel = &s.m_pTreeWindow->m_cTreeModel;
    RunUntilComputed(*s.m_pModel);
    CGenerator* pTarget = nullptr;
    for (CGenerator* pGenerator : s.m_pModel->m_vGenerators)
        if (pGenerator->GetName() == strGenerator)
            pTarget = pGenerator;
    s.m_pView = TreeView(rWindow);
    if (pTarget == nullptr)
        return false;
    s.m_pModel->SetAllSelected(false, true);
    pTarget->SetSelected(true);
    rWindow.SelectionChanged(true);
    return s.m_pView != nullptr && ShowSpinBox(s) != nullptr;
}

// The case's thread count, chosen the way a user chooses it.
void UseThreads(MainWindow& rWindow, int nThreads)
{
    setenv("OMP_NUM_THREADS", std::to_string(nThreads).c_str(), 1);
    rWindow.GetPreferences().m_bMultithreading = true;
    rWindow.SetMultithreading(true);
}

// Times the edit of the session's row, alternating between two values so that every edit is a change.
void TimeEdits(benchmark::State& rState, double dFirst, double dSecond)
{
    SSession& s = *g_pSession;
    const int nThreads = static_cast<int>(rState.range(0));
    UseThreads(*s.m_pWindow, nThreads);
    s.m_pWindow->activateWindow();
    QApplication::setActiveWindow(s.m_pWindow.get());
    double dChange = 0.0, dCompute = 0.0, dFrame = 0.0, dPass = 0.0;
    int nThreadsAfter = 0;
    for (auto _ : rState)
    {
        CDoubleSpinBox* pSpin = ShowSpinBox(s);
        if (pSpin == nullptr)
        {
            rState.SkipWithError("the row's spin box went away");
            return;
        }
        // The value the row does not show yet (repetitions run one edit each, so the row's own value
        // decides).
        const double dValue = std::abs(pSpin->value() - dFirst) < 1e-9 ? dSecond : dFirst;
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, QString::number(dValue, 'f', pSpin->decimals()));
        const TClock::time_point t0 = TClock::now();
        QTest::keyClick(pSpin, Qt::Key_Return);
        const TClock::time_point t1 = TClock::now();
        if (!s.m_pModel->NeedsCompute())
        {
            rState.SkipWithError("Enter did not apply the typed value");
            return;
        }
        // The pass the next paint would run, before that paint: the compute and the rebuilt batches.
        s.m_pView->makeCurrent();
        for (int nPass = 0; nPass < 100 && s.m_pModel->NeedsCompute(); ++nPass)
            s.m_pModel->RenderPass(s.m_pTreeWindow->Get3dDisplaySystem()->GetActiveViewState());
        if (s.m_pModel->NeedsCompute() || s.m_pModel->m_bComputing)
            RunUntilComputed(*s.m_pModel);
        const TClock::time_point t2 = TClock::now();
        dPass += static_cast<double>(s.m_pModel->m_fLastComputeMs);
        nThreadsAfter = omp_get_max_threads();
        rState.SetIterationTime(Milliseconds(t0, t2) / 1000.0);
        dChange += Milliseconds(t0, t1);
        dCompute += Milliseconds(t1, t2);
    }
    // One frame that shows the edited tree, outside the timed loop (on llvmpipe a frame of the
    // whole view can take seconds on a loaded machine).
    // GROVIX_BENCH_FRAME=0 leaves it out (frame_ms then -1).
    dFrame = -1.0;
    if (const char* szFrame = std::getenv("GROVIX_BENCH_FRAME"); szFrame == nullptr || std::string(szFrame) != "0")
    {
        const TClock::time_point t0 = TClock::now();
        s.m_pView->repaint();
        s.m_pView->makeCurrent();
        s.m_pView->grabFramebuffer();
        dFrame = Milliseconds(t0, TClock::now());
    }
    const double n = static_cast<double>(rState.iterations());
    rState.counters["change_ms"] = dChange / n;
    rState.counters["compute_ms"] = dCompute / n;
    rState.counters["frame_ms"] = dFrame;
    rState.counters["pass_ms"] = dPass / n;
    rState.counters["threads"] = nThreadsAfter;
    if (nThreadsAfter != nThreads)
        rState.SkipWithError("the compute left another thread count than the case's");
}

// The trunk's "Segments:Accuracy" of the largest sample: the whole tree follows the trunk.
void BM_PropertyEdit(benchmark::State& rState)
{
    if (!BeginEdit(*g_pSession, LargestSample(), "Trunk", "Segments:Accuracy"))
    {
        rState.SkipWithError("no trunk row or no tree view");
        return;
    }
    TimeEdits(rState, 60.0, 50.0);
}

// The twigs' "Displacement:Shape:Amount" of the Broadleaf: only the twigs' skins change.
void TwigDisplacementEdit(benchmark::State& rState)
{
    if (!BeginEdit(*g_pSession, QString(GROVIX_SOURCE_DIR) + "/samples/Broadleaf.gxm", "Twigs",
                   "Displacement:Shape:Amount"))
    {
        rState.SkipWithError("no twig displacement row or no tree view");
        return;
    }
    TimeEdits(rState, 0.3, 0.2);
}

void BM_TwigDisplacementEdit(benchmark::State& rState)
{
    TwigDisplacementEdit(rState);
}

// The same edit with another process holding one of the benchmark's processors.
void BM_TwigDisplacementEdit_BusyCore(benchmark::State& rState)
{
    CBusyCore cBusy(8);
    if (!cBusy.IsRunning())
    {
        rState.SkipWithError(cBusy.Problem());
        return;
    }
    TwigDisplacementEdit(rState);
    rState.counters["busy_cpu"] = cBusy.Cpu();
}

void Register(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->Iterations(1)
        ->Repetitions(20)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PropertyEdit)->Arg(8)->Arg(1)->Apply(Register);
BENCHMARK(BM_TwigDisplacementEdit)->Arg(8)->Arg(1)->Apply(Register);
BENCHMARK(BM_TwigDisplacementEdit_BusyCore)->Arg(8)->Apply(Register);
} // namespace

int main(int argc, char** argv)
{
    UsePassiveThreadWaiting(argv);
    ConfigureProcessHeap();
    QApplication cApplication(argc, argv);
    // Settings of this run stay out of the user's store.
    QTemporaryDir cSettingsDir;
    for (QSettings::Scope eScope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, eScope, cSettingsDir.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    SSession sSession;
    g_pSession = &sSession;
    sSession.m_pWindow = std::make_unique<MainWindow>(true, false);
    sSession.m_pWindow->resize(1600, 1000);
    sSession.m_pWindow->show();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sSession.m_pWindow.reset();
    return 0;
}
