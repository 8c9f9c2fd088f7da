// Computing a leafy tree from scratch: an upright trunk, 25 branches on it, 20 twigs on each branch and
// 221 batched leaves on each twig, about 100,000 leaves in all. The argument is the program's OpenMP
// thread count; the counters give the leaves and leaf vertices made, the wall time of the whole compute
// per leaf and per leaf vertex, and the time the batched-leaf generation alone took. A second benchmark
// measures the heap an export's rebuild of the same leaves takes.

#include "bench/BenchApp.h"
#include "bench/HeapCounter.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "generators/batched_leaf/BatchedLeafNode.h"
#include "generators/branch/BranchNode.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// While it lives, generator table rows get their curve cells (the "Leaves:Type" weights) as in the
// program; everything else goes to the benchmark's application.
class CRowCellsApp : public EyeSysApp
{
  public:
    CRowCellsApp() : EyeSysApp(Detach(this)) {}
    ~CRowCellsApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string&) override {}
    bool IsBatchMode() override { return true; }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious;
};

struct SLeafLevel
{
    const char* m_szName;
    float m_fFrequency;
    float m_fLengthSegments;
    float m_fRadialSegments;
    float m_fStartAngle;
    float m_fLength;
};

// Trunk, branches, twigs.
constexpr SLeafLevel c_aLeafLevels[] = {{"Trunk", 1.0f, 40.0f, 16.0f, 0.5f, 20.0f},
                                        {"Branches", 25.0f, 20.0f, 10.0f, 0.4f, 8.0f},
                                        {"Twigs", 20.0f, 10.0f, 6.0f, 0.3f, 2.0f}};
constexpr float c_fLeavesPerTwig = 221.0f;

struct SLeafyTree
{
    SLeafyTree()
    {
        CGenerator* pParent = model.FindTreeGenerator();
        int32_t nSeed = 1234;
        for (const SLeafLevel& rLevel : c_aLeafLevels)
        {
            CBranchNode* pTemplate = new CBranchNode;
            pTemplate->BuildPropertyRecords();
            pTemplate->BuildRecordIndexMap();
            model.AddNodeTemplate(pTemplate);
            CGenerator* pGenerator = model.CreateGenerator(pTemplate);
            pGenerator->SetName(rLevel.m_szName);
            model.CreateLink(pParent, pGenerator);
            FixSeeds(pGenerator, nSeed);
            Set(pGenerator, "Generation:Frequency", rLevel.m_fFrequency);
            Set(pGenerator, "Segments:Length:Absolute", rLevel.m_fLengthSegments);
            Set(pGenerator, "Segments:Length: + Relative", 0.0f);
            Set(pGenerator, "Segments:Radial:Absolute", rLevel.m_fRadialSegments);
            Set(pGenerator, "Segments:Radial: + Relative", 0.0f);
            Set(pGenerator, "Spine:Orientation:Start angle", rLevel.m_fStartAngle);
            Set(pGenerator, "Spine:Shape:Gravity", 0.2f);
            Set(pGenerator, "Spine:Length:Absolute", rLevel.m_fLength);
            Set(pGenerator, "Spine:Length:+ % of parent", 0.0f);
            m_vLevels.push_back(pGenerator);
            pParent = pGenerator;
        }
        Set(m_vLevels.front(), "Skin:Radius:Absolute", 1.0f);
        Set(m_vLevels.front(), "Skin:Radius:+ % of parent", 0.0f);
        Set(m_vLevels.front(), "Spine:Shape:Gravity", 0.0f);

        CRowCellsApp cCells;
        CBatchedLeafNode* pTemplate = new CBatchedLeafNode;
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pTemplate);
        pLeaves = model.CreateGenerator(pTemplate);
        pLeaves->SetName("Leaves");
        model.CreateLink(pParent, pLeaves);
        FixSeeds(pLeaves, nSeed);
        Set(pLeaves, "Generation:Frequency", c_fLeavesPerTwig);
        Set(pLeaves, "Deformation:Curl", 0.2f);
        Set(pLeaves, "Local Orientation:Sky influence", 0.3f);
    }

    static void FixSeeds(CGenerator* pGenerator, int32_t& rnSeed)
    {
        // A new generator draws its seeds from the clock: fixed seeds grow the same tree every run.
        for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
            if (rSeed.m_pProperty != nullptr)
                rSeed.m_pProperty->SetInt(rnSeed++);
        pGenerator->m_pGenerationSeedProperty->SetInt(rnSeed++);
        pGenerator->EyePropertyContainer::Update();
    }

    static void Set(CGenerator* pGenerator, const char* szName, float fValue)
    {
        static_cast<CSplineProperty*>(pGenerator->FindProperty(szName))->SetValue(fValue);
        pGenerator->EyePropertyContainer::Update();
    }

    void Compute()
    {
        model.MarkAllDirty();
        model.ComputeModel();
    }

    CBatchedLeafNode* Node() const { return static_cast<CBatchedLeafNode*>(pLeaves->m_pBatchedNode); }

    int64_t LeafVertexCount() const
    {
        int64_t nVertices = 0;
        if (Node() != nullptr)
            for (const SBatchedLeafBatch& rBatch : Node()->m_vBatches)
                for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
                    nVertices += pSet->m_sFrontSkin.m_uiNumVertices;
        return nVertices;
    }

    CTreeModel model;
    std::vector<CGenerator*> m_vLevels;
    CGenerator* pLeaves = nullptr;
};

void BM_LeafyTreeFromScratch(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    int64_t nLeaves = 0;
    int64_t nVertices = 0;
    double dGenerationMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pTree = std::make_unique<SLeafyTree>();
        state.ResumeTiming();
        pTree->Compute();
        state.PauseTiming();
        nLeaves = pTree->Node() != nullptr ? pTree->Node()->CountBatchedLeaves() : 0;
        nVertices = pTree->LeafVertexCount();
        dGenerationMs += pTree->pLeaves->m_fUpdateMilliseconds;
        pTree.reset();
        state.ResumeTiming();
    }
    state.counters["leaves"] = static_cast<double>(nLeaves);
    state.counters["leaf_vertices"] = static_cast<double>(nVertices);
    // Seconds per leaf and per leaf vertex of the whole compute, shown with their unit prefix.
    state.counters["time_per_leaf"] =
        benchmark::Counter(static_cast<double>(nLeaves),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["time_per_vertex"] =
        benchmark::Counter(static_cast<double>(nVertices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Milliseconds of the batched-leaf generation alone, per iteration.
    state.counters["leaf_generation_ms"] =
        benchmark::Counter(dGenerationMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LeafyTreeFromScratch)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The export's rebuild of the computed leaves, on one thread as an export runs it, once on its own
// (the leaf sets rebuilt with the export's list of leaves) and once inside the collection of the
// export's batches: the heap each takes at its peak beyond what it holds when done, and what it then
// holds (the list of leaves; the export context's batches), per leaf vertex.
void BM_LeafExportRebuildMemory(benchmark::State& state)
{
    omp_set_num_threads(1);
    SLeafyTree cTree;
    cTree.Compute();
    CBatchedLeafNode* pNode = cTree.Node();
    if (pNode == nullptr)
    {
        state.SkipWithError("no batched-leaf node");
        return;
    }
    const int64_t nVertices = cTree.LeafVertexCount();
    // What fnWork holds when done, and how far its peak rose above that.
    auto Measure = [](auto&& fnWork, double& rdKept, double& rdScratch)
    {
        HeapCounter::Start();
        fnWork();
        rdKept = static_cast<double>(HeapCounter::Held());
        rdScratch = static_cast<double>(HeapCounter::Peak()) - rdKept;
        HeapCounter::Stop();
    };
    double dRebuildScratch = 0.0, dRebuildKept = 0.0, dCollectScratch = 0.0, dCollectKept = 0.0;
    for (auto _ : state)
    {
        std::vector<SBatchedLeafExportItem> vItems;
        Measure([&] { pNode->BuildBatches(&vItems); }, dRebuildKept, dRebuildScratch);
        SExportOptions sOptions;
        auto pContext = std::make_unique<CExportContext>(&cTree.model, sOptions);
        Measure([&] { pNode->CollectExportBatches(pContext.get()); }, dCollectKept, dCollectScratch);
        benchmark::DoNotOptimize(pContext->m_vBatches.data());
    }
    const double n = static_cast<double>(std::max<int64_t>(nVertices, 1));
    state.counters["leaf_vertices"] = static_cast<double>(nVertices);
    state.counters["rebuild_scratch_per_vertex"] = dRebuildScratch / n;
    state.counters["rebuild_kept_per_vertex"] = dRebuildKept / n;
    state.counters["collect_scratch_per_vertex"] = dCollectScratch / n;
    state.counters["collect_kept_per_vertex"] = dCollectKept / n;
}
BENCHMARK(BM_LeafExportRebuildMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
