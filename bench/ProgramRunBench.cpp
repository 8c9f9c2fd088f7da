// Command-line exports of models that ask too much of the program, the whole program run in wall time:
// BM_HugeTypedValueExport/<case> the sample models with a value no machine can hold (the export stops
// that generator with a message), BM_HostileImageExport/<case> the Broadleaf with a mask or displacement
// image whose header lies (the export refuses the image). The export tests check what the runs make
// and guard them against hangs only; these are their times. Runs under a display (xvfb-run).

#include "support/BoundedProcess.h"
#include "support/HostileModels.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Times the export of the model to OBJ; the model is made by fnWrite in the folder first.
template <class TWrite> void TimeExport(benchmark::State& state, const char* szLabel, TWrite fnWrite)
{
    state.SetLabel(szLabel);
    QTemporaryDir cFolder;
    const std::string strModel = cFolder.filePath("model.gxm").toStdString();
    if (!fnWrite(cFolder, strModel))
    {
        state.SkipWithError("the model was not written");
        return;
    }
    const std::string strObj = cFolder.filePath("model.obj").toStdString();
    double dPeakMb = 0.0;
    for (auto _ : state)
    {
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   cFolder.path().toStdString());
        if (sRun.m_bTimedOut || sRun.m_nSignal != 0 || sRun.m_nExitCode != 0)
            state.SkipWithError("the export did not end well");
        state.SetIterationTime(sRun.m_dSeconds);
        dPeakMb = static_cast<double>(sRun.m_uiPeakBytes >> 20);
    }
    state.counters["peak_mb"] = dPeakMb;
}

void BM_HugeTypedValueExport(benchmark::State& state)
{
    const TestSupport::SBudgetCase& c =
        TestSupport::HugeBudgetCases().at(static_cast<size_t>(state.range(0)));
    TimeExport(state, c.m_szLabel,
               [&](QTemporaryDir&, const std::string& strModel)
               { return TestSupport::WriteBudgetModel(c, strModel); });
}
BENCHMARK(BM_HugeTypedValueExport)
    ->DenseRange(0, static_cast<int>(TestSupport::HugeBudgetCases().size()) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_HostileImageExport(benchmark::State& state)
{
    const TestSupport::SHostileImageCase& c =
        TestSupport::HostileImageCases().at(static_cast<size_t>(state.range(0)));
    TimeExport(state, c.m_szFile,
               [&](QTemporaryDir& rFolder, const std::string& strModel)
               {
                   const std::string strImage = rFolder.filePath(c.m_szFile).toStdString();
                   return WriteHostileImage(strImage, c.m_eImage) &&
                          TestSupport::WriteModelWithImage(strModel, strImage, c.m_bMask);
               });
}
BENCHMARK(BM_HostileImageExport)
    ->DenseRange(0, static_cast<int>(TestSupport::HostileImageCases().size()) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The sample models open as in the tests (the generators' list rows want a GUI application).
    QApplication cApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
