// Saving and opening a model file of 500 generators with their links, and recording an undo step of all
// of them; deleting the trunk generator of the largest sample with every node below it, its undo and
// its redo.

#include "bench/BenchApp.h"
#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int c_nGenerators = 500;

// A model of 500 branch generators below the Tree generator, each linked under an earlier one, with
// edited values and curves.
void BuildModel(CTreeDocument& rDocument)
{
    CTreeModel& rModel = rDocument.m_cTreeModel;
    CNode* pTemplate = rModel.FindNodeTemplateByClassName("Branch");
    std::vector<CGenerator*> vGenerators = {rModel.FindTreeGenerator()};
    std::srand(7);
    for (int i = 0; i < c_nGenerators; ++i)
    {
        CGenerator* pGenerator = new CGenerator(&rModel, pTemplate);
        rModel.AddGenerator(pGenerator);
        pGenerator->SetName("Branch " + std::to_string(i));
        CGenerator* pParent = vGenerators[static_cast<size_t>(std::rand()) % vGenerators.size()];
        rModel.CreateLink(pParent, pGenerator);
        if (pGenerator->m_pFirstProperty != nullptr)
        {
            pGenerator->m_pFirstProperty->SetValue(0.001f * static_cast<float>(i));
            pGenerator->m_pFirstProperty->EnsureParentCurve();
            pGenerator->m_pFirstProperty->m_vParentCurves.front().SetPreset(2 + i % 3);
            pGenerator->m_pFirstProperty->NotifyChanged();
        }
        vGenerators.push_back(pGenerator);
    }
}

struct SBenchState
{
    std::unique_ptr<QTemporaryDir> m_pFolder;
    std::unique_ptr<CTreeDocument> m_pDocument;
    std::string m_strPath;
};

// The state without building it.
SBenchState& StateStorage()
{
    static SBenchState s_sState;
    return s_sState;
}

SBenchState& State()
{
    SBenchState& rState = StateStorage();
    if (!rState.m_pDocument)
    {
        rState.m_pFolder = std::make_unique<QTemporaryDir>();
        rState.m_pDocument = std::make_unique<CTreeDocument>();
        static_cast<CBenchApp*>(g_pSysApp)->m_pDocument = rState.m_pDocument.get();
        BuildModel(*rState.m_pDocument);
        rState.m_strPath = rState.m_pFolder->filePath("bench.gxm").toStdString();
        rState.m_pDocument->Save(rState.m_strPath, false, false);
    }
    return rState;
}

void BM_SaveModelFile(benchmark::State& state)
{
    SBenchState& s = State();
    for (auto _ : state)
    {
        if (!s.m_pDocument->Save(s.m_strPath, false, false))
            state.SkipWithError("save failed");
    }
    state.counters["generators"] = static_cast<double>(s.m_pDocument->m_cTreeModel.m_vGenerators.size());
    state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(s.m_strPath)).size());
}
BENCHMARK(BM_SaveModelFile)->Unit(benchmark::kMillisecond);

void BM_OpenModelFile(benchmark::State& state)
{
    SBenchState& s = State();
    CTreeDocument cDocument;
    static_cast<CBenchApp*>(g_pSysApp)->m_pDocument = &cDocument;
    for (auto _ : state)
    {
        if (!cDocument.Open(s.m_strPath, false))
            state.SkipWithError("open failed");
    }
    state.counters["generators"] = static_cast<double>(cDocument.m_cTreeModel.m_vGenerators.size());
    state.counters["links"] = static_cast<double>(cDocument.m_cTreeModel.m_vLinks.size());
    static_cast<CBenchApp*>(g_pSysApp)->m_pDocument = s.m_pDocument.get();
}
BENCHMARK(BM_OpenModelFile)->Unit(benchmark::kMillisecond);

// The floor of an open: the same file decompressed and parsed into an XML tree, no objects made.
void BM_GunzipAndParseModelFile(benchmark::State& state)
{
    SBenchState& s = State();
    for (auto _ : state)
    {
        EyeMasterXMLInterface xml;
        if (!xml.Load(s.m_strPath))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(xml.IsValid());
    }
}
BENCHMARK(BM_GunzipAndParseModelFile)->Unit(benchmark::kMillisecond);

// One undo step that records every generator, closed, then undone and redone.
void BM_UndoStepOfAllGenerators(benchmark::State& state)
{
    SBenchState& s = State();
    CTreeDocument& rDocument = *s.m_pDocument;
    for (auto _ : state)
    {
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
            rDocument.AddUndo(pGenerator, "property change", false);
        rDocument.FlushPendingUndo();
        rDocument.Undo();
        rDocument.Redo();
    }
}
BENCHMARK(BM_UndoStepOfAllGenerators)->Unit(benchmark::kMillisecond);

// The largest sample, computed, with the counts of the generators on the trunk's children multiplied by
// the argument (1: the sample as saved). Each iteration deletes the generator on the Tree generator with
// the most nodes below it, as the Delete key does (the step records every node it takes along), closes
// the step, undoes it and redoes it, computing after each; the counters give each part in
// milliseconds.
void BM_TrunkDeletionUndoAndRedo(benchmark::State& state)
{
    CBenchApp& rApp = *static_cast<CBenchApp*>(g_pSysApp);
    CTreeDocument cDocument;
    rApp.m_pDocument = &cDocument;
    g_nNodeRandomIndex = 0;
    if (!cDocument.Open(LargestSample().toStdString(), false))
    {
        state.SkipWithError("open failed");
        rApp.m_pDocument = nullptr;
        return;
    }
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pTree = rModel.FindTreeGenerator();
    std::vector<CGenerator*> vOnTree;
    rModel.GetChildren(pTree, vOnTree);
    std::string strTrunk;
    size_t nMost = 0;
    for (CGenerator* pGenerator : vOnTree)
    {
        std::vector<CGenerator*> vBelow;
        rModel.GetDescendants(pGenerator, vBelow);
        if (vBelow.size() >= nMost)
        {
            nMost = vBelow.size();
            strTrunk = pGenerator->GetName();
        }
    }
    // The counts of the trunk's children and of theirs grow the tree.
    std::vector<CGenerator*> vGrown;
    for (CGenerator* pGenerator : vOnTree)
        if (pGenerator->GetName() == strTrunk)
            rModel.GetChildren(pGenerator, vGrown);
    const size_t nChildren = vGrown.size();
    for (size_t i = 0; i < nChildren; ++i)
        rModel.GetChildren(vGrown[i], vGrown);
    for (CGenerator* pGenerator : vGrown)
    {
        CGenerationAlgorithm* pMode = pGenerator->GetAlgorithm(pGenerator->GetMode());
        auto* pCount = pMode != nullptr ? dynamic_cast<CSplineProperty*>(pMode->GetCountProperty()) : nullptr;
        if (pCount == nullptr || state.range(0) <= 1)
            continue;
        pCount->SetValue(pCount->m_fValue * static_cast<float>(state.range(0)));
        pGenerator->EyePropertyContainer::Update();
    }
    rModel.MarkAllDirty();
    rModel.ComputeModel();
    size_t nNodes = 0;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        nNodes += pGenerator->GetNodeCount();
    rApp.m_bRecordsUndo = true;
    double dDelete = 0.0, dUndo = 0.0, dRedo = 0.0, dCompute = 0.0, dStepBytes = 0.0;
    const auto Timed = [](double& rdMilliseconds, auto&& fnStep)
    {
        const auto t = std::chrono::steady_clock::now();
        fnStep();
        rdMilliseconds += MillisecondsSince(t);
    };
    const auto Compute = [&rModel] { rModel.ComputeModel(); };
    for (auto _ : state)
    {
        CGenerator* pTrunk = nullptr;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetName() == strTrunk)
                pTrunk = pGenerator;
        bool bDeleted = false;
        Timed(dDelete,
              [&]
              {
                  bDeleted = pTrunk != nullptr && rModel.DeleteObjects({pTrunk}, true);
                  cDocument.FlushPendingUndo();
              });
        if (!bDeleted)
        {
            state.SkipWithError("the trunk could not be deleted");
            break;
        }
        dStepBytes = cDocument.m_vUndo.empty() ? 0.0 : static_cast<double>(cDocument.m_vUndo.back().m_nCompressedSize);
        Timed(dCompute, Compute);
        Timed(dUndo, [&] { cDocument.Undo(); });
        Timed(dCompute, Compute);
        Timed(dRedo, [&] { cDocument.Redo(); });
        cDocument.Undo();
        rModel.ComputeModel();
        cDocument.ClearUndoStacks(true, true);
    }
    rApp.m_bRecordsUndo = false;
    rApp.m_pDocument = nullptr;
    const double dIterations = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(nNodes);
    state.counters["delete_ms"] = dDelete / dIterations;
    state.counters["undo_ms"] = dUndo / dIterations;
    state.counters["redo_ms"] = dRedo / dIterations;
    state.counters["compute_ms"] = dCompute / dIterations;
    state.counters["step_bytes"] = dStepBytes;
}
BENCHMARK(BM_TrunkDeletionUndoAndRedo)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         [](CBenchApp& rApp)
                         {
                             // The application stops answering for the document before it goes; State()
                             // would build a new one.
                             rApp.m_pDocument = nullptr;
                             StateStorage().m_pDocument.reset();
                             StateStorage().m_pFolder.reset();
                         });
}
