// Computing a three-level generator graph of 10,021 nodes (the test root node with 20 sticks on it, 20
// on each of those and 24 on each of those): from scratch, and again after one property of the last
// level changed. The argument is the program's OpenMP thread count. From scratch, the counters
// levelN_ms give the node update of each generator (level0 is the root's), so that the rest of the
// compute (the walks before and after the update) is the difference to the total. Then the first
// compute of the Conifer sample and its batch rebuild, on a quiet machine and with one core busy.

#include "bench/BenchApp.h"
#include "bench/BusyCore.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/GeneratorTestKinds.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Children per parent node on each level below the root.
constexpr float c_afChildrenPerParent[] = {20.0f, 20.0f, 24.0f};

struct SBenchTree : STestTree
{
    SBenchTree()
    {
        CGenerator* pParent = pRootGenerator;
        for (float fChildren : c_afChildrenPerParent)
        {
            CGenerator* pLevel = AddSticks(pParent);
            Curve(pLevel, "Generation:Frequency")->SetValue(fChildren);
            m_vLevels.push_back(pLevel);
            pParent = pLevel;
        }
        // New generators seed from the clock: fixed seeds make every case and run grow the same tree.
        FixModelSeeds(model);
    }

    static CSplineProperty* Curve(CGenerator* pGenerator, const char* szName)
    {
        return static_cast<CSplineProperty*>(pGenerator->FindProperty(szName));
    }

    // The nodes of the benchmark's generators (the model's own Tree generator is not part of the graph).
    int64_t NodeCount() const
    {
        int64_t nNodes = static_cast<int64_t>(pRootGenerator->GetNodes().size());
        for (CGenerator* pLevel : m_vLevels)
            nNodes += static_cast<int64_t>(pLevel->GetNodes().size());
        return nNodes;
    }

    // The compute steps the nodes of one generator have run so far.
    static int64_t ComputeSteps(const CGenerator* pGenerator)
    {
        int64_t nSteps = 0;
        for (CNode* pNode : pGenerator->GetNodes())
            nSteps += static_cast<CTestStickNode*>(pNode)->m_nComputeCount;
        return nSteps;
    }

    // Over the benchmark's generators (the Tree generator's node is no stick).
    int64_t AllComputeSteps() const
    {
        int64_t nSteps = ComputeSteps(pRootGenerator);
        for (CGenerator* pLevel : m_vLevels)
            nSteps += ComputeSteps(pLevel);
        return nSteps;
    }

    std::vector<CGenerator*> m_vLevels;
};

// 1, 2, 4 and 8 threads, timed on the wall clock, in milliseconds.
void AtThreadCounts(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ComputeFromScratch(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    int64_t nNodes = 0;
    // The node update of each level, summed over the iterations (the rest of a compute is the
    // difference to the total).
    double afLevelMs[std::size(c_afChildrenPerParent) + 1] = {};
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pTree = std::make_unique<SBenchTree>();
        state.ResumeTiming();
        pTree->Compute();
        state.PauseTiming();
        nNodes = pTree->NodeCount();
        afLevelMs[0] += pTree->pRootGenerator->m_fUpdateMilliseconds;
        for (size_t i = 0; i < pTree->m_vLevels.size(); ++i)
            afLevelMs[i + 1] += pTree->m_vLevels[i]->m_fUpdateMilliseconds;
        pTree.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nNodes);
    const double fIterations =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    for (size_t i = 0; i < std::size(afLevelMs); ++i)
        state.counters["level" + std::to_string(i) + "_ms"] = afLevelMs[i] / fIterations;
}
BENCHMARK(BM_ComputeFromScratch)->Apply(AtThreadCounts);

// The length of the last level's sticks toggles between two values, and the model computes again.
// Counters: the nodes of the changed generator, and the compute steps per change run by its nodes
// and by the nodes of every other generator.
void BM_RecomputeAfterOneChange(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SBenchTree cTree;
    cTree.Compute();
    CGenerator* pLast = cTree.m_vLevels.back();
    CSplineProperty* pLength = SBenchTree::Curve(pLast, "Stick:Length");
    float fLength = pLength->m_fValue;
    const float fOther = fLength + 0.5f;
    int64_t nChangedSteps = 0;
    int64_t nOtherSteps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fLength = fLength == fOther ? fOther - 0.5f : fOther;
        pLength->SetValue(fLength);
        const int64_t nLastBefore = SBenchTree::ComputeSteps(pLast);
        const int64_t nAllBefore = cTree.AllComputeSteps();
        state.ResumeTiming();
        cTree.Compute();
        state.PauseTiming();
        const int64_t nLast = SBenchTree::ComputeSteps(pLast) - nLastBefore;
        nChangedSteps += nLast;
        nOtherSteps += cTree.AllComputeSteps() - nAllBefore - nLast;
        state.ResumeTiming();
    }
    const double fIterations = static_cast<double>(state.iterations());
    state.counters["generator_nodes"] = static_cast<double>(pLast->GetNodes().size());
    state.counters["recomputed_in_generator"] = static_cast<double>(nChangedSteps) / fIterations;
    state.counters["recomputed_elsewhere"] = static_cast<double>(nOtherSteps) / fIterations;
}
BENCHMARK(BM_RecomputeAfterOneChange)->Apply(AtThreadCounts);

// The first compute of a sample model after it was read, as a new tree window makes it, and the
// rebuild of the generators' batches that follows it before the first frame; timed together, with
// the two steps as counters (compute_ms, batches_ms). The argument is the OpenMP thread count. The
// model is read again for every iteration (not timed).
void TimeFirstCompute(benchmark::State& state, const char* szSample)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    const std::string strPath =
        (QCoreApplication::applicationDirPath() + "/../samples/" + szSample).toStdString();
    double dCompute = 0.0;
    double dBatches = 0.0;
    size_t uiNodes = 0;
    for (auto _ : state)
    {
        auto pDocument = std::make_unique<CTreeDocument>();
        pApp->m_pDocument = pDocument.get();
        const bool bOpened = pDocument->Open(strPath, false);
        pApp->m_pDocument = nullptr;
        if (!bOpened)
        {
            state.SkipWithError("the sample did not open");
            return;
        }
        CTreeModel& rModel = pDocument->m_cTreeModel;
        const std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
        rModel.ComputeModel();
        const std::chrono::steady_clock::time_point t1 = std::chrono::steady_clock::now();
        rModel.RebuildGeneratorBatches(0, false);
        const double dComputeMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double dBatchesMs = MillisecondsSince(t1);
        state.SetIterationTime((dComputeMs + dBatchesMs) / 1000.0);
        dCompute += dComputeMs;
        dBatches += dBatchesMs;
        uiNodes = 0;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            uiNodes += pGenerator->GetNodes().size();
    }
    const double fIterations =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["compute_ms"] = dCompute / fIterations;
    state.counters["batches_ms"] = dBatches / fIterations;
    state.counters["nodes"] = static_cast<double>(uiNodes);
}

void FirstComputeThreadCounts(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
}

void BM_ConiferFirstCompute(benchmark::State& state)
{
    TimeFirstCompute(state, "Conifer.gxm");
}
BENCHMARK(BM_ConiferFirstCompute)->Apply(FirstComputeThreadCounts);

// The same while another process spins on one of the benchmark's processors (see BusyCore.h).
void BM_ConiferFirstComputeOneCoreBusy(benchmark::State& state)
{
    const CBusyCore cBusy(8);
    if (!cBusy.IsRunning())
    {
        state.SkipWithError(cBusy.Problem());
        return;
    }
    TimeFirstCompute(state, "Conifer.gxm");
}
BENCHMARK(BM_ConiferFirstComputeOneCoreBusy)->Apply(FirstComputeThreadCounts);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
