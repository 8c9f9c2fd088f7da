// Number edits through the property bar of the real main window: the largest sample open, its trunk
// selected, the spin box of the trunk's "Segments:Accuracy" row set to a new value (and the Broadleaf's
// twig displacement likewise); timed from that change to the recomputed tree drawn in the 3D view.
// Median of 20 repetitions on 8 threads and on 1. The counters split the time into the row's change
// (undo record and property write), the compute and the frame; pass_ms is the model's compute pass
// alone (inside compute_ms, which also waits for the paint that runs it). Runs on a virtual display (scripts/run-style: xvfb-run), as the view needs OpenGL.

#include "app/MainWindow.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "platform/ProcessHeap.h"
#include "platform/ThreadWaiting.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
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
    CTreeModel* m_pModel = nullptr;
    CDoubleSpinBox* m_pSpin = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
    std::string m_strEdit;
};

SSession* g_pSession = nullptr;

// Opens the sample in the session's window (the new tree window becomes the current one), selects the
// generator of that name and finds the spin box of its row; answers whether both exist. A session
// already set up for this edit stays as it is.
bool BeginEdit(SSession& s, const QString& strSample, const std::string& strGenerator, const std::string& strRow)
{
    const std::string strEdit = strSample.toStdString() + "|" + strGenerator + "|" + strRow;
    if (s.m_strEdit == strEdit)
        return s.m_pSpin != nullptr && s.m_pView != nullptr;
    s.m_strEdit = strEdit;
    s.m_pSpin = nullptr;
    s.m_pView = nullptr;
    MainWindow& rWindow = *s.m_pWindow;
    if (!rWindow.OpenModelFile(strSample, false, false))
        return false;
    CTreeWindow* pTreeWindow = rWindow.GetCurrentTreeWindow(true);
    s.m_pModel = &pTreeWindow->m_cTreeModel;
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
    CPropertyBar* pBar = rWindow.GetPropertyBar();
    auto it = pBar->GetRows().find(strRow);
    if (it == pBar->GetRows().end())
        return false;
    pBar->GetToolbox()->ScrollToItem(it->second, true);
    for (int n = 0; n < 20 && s.m_pSpin == nullptr; ++n)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        s.m_pSpin = qobject_cast<CDoubleSpinBox*>(it->second->GetFocusWidget());
    }
    return s.m_pSpin != nullptr && s.m_pView != nullptr;
}

// Times the edit of the session's row, alternating between two values so that every edit is a change.
void TimeEdits(benchmark::State& rState, double dFirst, double dSecond)
{
    SSession& s = *g_pSession;
    omp_set_num_threads(static_cast<int>(rState.range(0)));
    double dChange = 0.0, dCompute = 0.0, dDraw = 0.0, dPass = 0.0;
    int nStep = 0;
    for (auto _ : rState)
    {
        const double dValue = (nStep++ % 2) == 0 ? dFirst : dSecond;
        const TClock::time_point t0 = TClock::now();
        s.m_pSpin->setValue(dValue);
        const TClock::time_point t1 = TClock::now();
        RunUntilComputed(*s.m_pModel);
        const TClock::time_point t2 = TClock::now();
        dPass += static_cast<double>(s.m_pModel->m_fLastComputeMs);
        s.m_pView->repaint();
        s.m_pView->makeCurrent();
        s.m_pView->grabFramebuffer();
        const TClock::time_point t3 = TClock::now();
        rState.SetIterationTime(Milliseconds(t0, t3) / 1000.0);
        dChange += Milliseconds(t0, t1);
        dCompute += Milliseconds(t1, t2);
        dDraw += Milliseconds(t2, t3);
    }
    const double n = static_cast<double>(rState.iterations());
    rState.counters["change_ms"] = dChange / n;
    rState.counters["compute_ms"] = dCompute / n;
    rState.counters["draw_ms"] = dDraw / n;
    rState.counters["pass_ms"] = dPass / n;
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
void BM_TwigDisplacementEdit(benchmark::State& rState)
{
    if (!BeginEdit(*g_pSession, QString(GROVIX_SOURCE_DIR) + "/samples/Broadleaf.gxm", "Twigs",
                   "Displacement:Shape:Amount"))
    {
        rState.SkipWithError("no twig displacement row or no tree view");
        return;
    }
    TimeEdits(rState, 0.3, 0.2);
}
BENCHMARK(BM_PropertyEdit)
    ->Arg(8)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwigDisplacementEdit)
    ->Arg(8)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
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
