// One number edit through the property bar of the real main window: the largest sample open, its
// trunk selected, the spin box of the trunk's "Segments:Accuracy" row set to a new value; timed from
// that change to the recomputed tree drawn in the 3D view. Median of 20 repetitions on 8 threads. The
// counters split the time into the row's change (undo record and property write), the compute and
// the frame. Runs on a virtual display (scripts/run-style: xvfb-run), as the view needs OpenGL.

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
    CGenerator* m_pTrunk = nullptr;
    CDoubleSpinBox* m_pSpin = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
};

SSession* g_pSession = nullptr;

void BM_PropertyEdit(benchmark::State& rState)
{
    SSession& s = *g_pSession;
    if (s.m_pSpin == nullptr || s.m_pView == nullptr)
    {
        rState.SkipWithError("no trunk row or no tree view");
        return;
    }
    omp_set_num_threads(static_cast<int>(rState.range(0)));
    double dChange = 0.0, dCompute = 0.0, dDraw = 0.0;
    int nStep = 0;
    for (auto _ : rState)
    {
        // Alternating values, so that every edit is a change.
        const double dValue = (nStep++ % 2) == 0 ? 60.0 : 50.0;
        const TClock::time_point t0 = TClock::now();
        s.m_pSpin->setValue(dValue);
        const TClock::time_point t1 = TClock::now();
        RunUntilComputed(*s.m_pModel);
        const TClock::time_point t2 = TClock::now();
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
}
BENCHMARK(BM_PropertyEdit)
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
    MainWindow& rWindow = *sSession.m_pWindow;
    rWindow.resize(1600, 1000);
    rWindow.show();
    if (rWindow.OpenModelFile(LargestSample(), false, false))
    {
        CTreeWindow* pTreeWindow = rWindow.GetCurrentTreeWindow(true);
        sSession.m_pModel = &pTreeWindow->m_cTreeModel;
        RunUntilComputed(*sSession.m_pModel);
        for (CGenerator* pGenerator : sSession.m_pModel->m_vGenerators)
            if (pGenerator->GetName() == "Trunk")
                sSession.m_pTrunk = pGenerator;
        sSession.m_pView = TreeView(rWindow);
    }
    if (sSession.m_pTrunk != nullptr)
    {
        sSession.m_pModel->SetAllSelected(false, true);
        sSession.m_pTrunk->SetSelected(true);
        rWindow.SelectionChanged(true);
        CPropertyBar* pBar = rWindow.GetPropertyBar();
        auto it = pBar->GetRows().find("Segments:Accuracy");
        if (it != pBar->GetRows().end())
        {
            pBar->GetToolbox()->ScrollToItem(it->second, true);
            for (int n = 0; n < 20 && sSession.m_pSpin == nullptr; ++n)
            {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                sSession.m_pSpin = qobject_cast<CDoubleSpinBox*>(it->second->GetFocusWidget());
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sSession.m_pWindow.reset();
    return 0;
}
