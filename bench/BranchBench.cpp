// Computing a tree of branches from scratch: an upright trunk, 30 branches on it and 23 twigs on each
// branch, about 300,000 skin vertices in all. The argument is the program's OpenMP thread count; the
// counters give the vertices made and the wall time per vertex.

#include "bench/BenchApp.h"
#include "generators/branch/BranchNode.h"
#include "generators/fin/FinNode.h"
#include "generators/frond/FrondNode.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
struct SBranchLevel
{
    const char* m_szName;
    float m_fFrequency;
    float m_fLengthSegments;
    float m_fRadialSegments;
    float m_fStartAngle;
    float m_fLength;
};

// Trunk, branches, twigs.
constexpr SBranchLevel c_aLevels[] = {{"Trunk", 1.0f, 60.0f, 32.0f, 0.5f, 20.0f},
                                      {"Branches", 30.0f, 40.0f, 24.0f, 0.4f, 8.0f},
                                      {"Twigs", 23.0f, 20.0f, 19.0f, 0.3f, 2.0f}};

struct SBranchTree
{
    SBranchTree()
    {
        CGenerator* pParent = model.FindTreeGenerator();
        for (const SBranchLevel& rLevel : c_aLevels)
        {
            CBranchNode* pTemplate = new CBranchNode;
            pTemplate->BuildPropertyRecords();
            pTemplate->BuildRecordIndexMap();
            model.AddNodeTemplate(pTemplate);
            CGenerator* pGenerator = model.CreateGenerator(pTemplate);
            pGenerator->SetName(rLevel.m_szName);
            model.CreateLink(pParent, pGenerator);
            // Fixed seeds (a new generator draws its seeds from the clock): every run grows the same tree.
            int32_t nSeed = 1234 + 10 * static_cast<int32_t>(m_vLevels.size());
            for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
                rSeed.m_pProperty->SetInt(nSeed++);
            pGenerator->m_pGenerationSeedProperty->SetInt(nSeed++);
            pGenerator->EyePropertyContainer::Update();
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
        // The trunk stands on the ground with a radius of its own.
        Set(m_vLevels.front(), "Skin:Radius:Absolute", 1.0f);
        Set(m_vLevels.front(), "Skin:Radius:+ % of parent", 0.0f);
        Set(m_vLevels.front(), "Spine:Shape:Gravity", 0.0f);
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

    int64_t VertexCount() const
    {
        int64_t nVertices = 0;
        for (CGenerator* pGenerator : m_vLevels)
            for (CNode* pNode : pGenerator->GetNodes())
                nVertices += static_cast<CBranchNode*>(pNode)->m_sLod0.m_cSkin0.m_uiNumVertices;
        return nVertices;
    }

    // Nodes with a skin.
    int64_t NodeCount() const
    {
        int64_t nNodes = 0;
        for (CGenerator* pGenerator : m_vLevels)
            for (CNode* pNode : pGenerator->GetNodes())
                nNodes += pNode->m_bHasSkin ? 1 : 0;
        return nNodes;
    }

    CTreeModel model;
    std::vector<CGenerator*> m_vLevels;
};

void BM_BranchTreeFromScratch(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    int64_t nVertices = 0;
    int64_t nNodes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pTree = std::make_unique<SBranchTree>();
        state.ResumeTiming();
        pTree->Compute();
        state.PauseTiming();
        nVertices = pTree->VertexCount();
        nNodes = pTree->NodeCount();
        pTree.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(nVertices);
    state.counters["nodes"] = static_cast<double>(nNodes);
    // Seconds per vertex, shown with its unit prefix (us, ns).
    state.counters["time_per_vertex"] =
        benchmark::Counter(static_cast<double>(nVertices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BranchTreeFromScratch)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The heap the computed tree holds, per skin vertex, above what the process held before the tree was
// made (the allocator's count of bytes in use, mapped blocks included), on 8 threads. The counters
// split it into what the skins hold: vertex blocks (vertex slots and side records, by capacity),
// triangle and quad indices, and pending occlusion records.
void BM_BranchTreeMemory(benchmark::State& state)
{
    omp_set_num_threads(8);
    auto InUse = []
    {
        const struct mallinfo2 s = mallinfo2();
        return static_cast<double>(s.uordblks + s.hblkhd);
    };
    double dTree = 0.0, dBlocks = 0.0, dIndices = 0.0, dOcclusion = 0.0;
    int64_t nVertices = 0;
    for (auto _ : state)
    {
        const double dBefore = InUse();
        auto pTree = std::make_unique<SBranchTree>();
        pTree->Compute();
        dTree = InUse() - dBefore;
        nVertices = pTree->VertexCount();
        dBlocks = dIndices = dOcclusion = 0.0;
        for (CGenerator* pGenerator : pTree->m_vLevels)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                const CSkin& rSkin = static_cast<CBranchNode*>(pNode)->m_sLod0.m_cSkin0;
                dBlocks += static_cast<double>(rSkin.m_uiVertexCapacity) *
                           static_cast<double>(sizeof(SSkinVertex) + sizeof(SSkinVertexExtra));
                dIndices += 4.0 * static_cast<double>(rSkin.m_uiIndexCapacity + rSkin.m_uiQuadIndexCapacity);
                dOcclusion += 16.0 * static_cast<double>(rSkin.m_aAmbientOcclusion.capacity());
            }
    }
    const double n = static_cast<double>(std::max<int64_t>(nVertices, 1));
    state.counters["vertices"] = static_cast<double>(nVertices);
    state.counters["bytes_per_vertex"] = dTree / n;
    state.counters["blocks_per_vertex"] = dBlocks / n;
    state.counters["indices_per_vertex"] = dIndices / n;
    state.counters["occlusion_per_vertex"] = dOcclusion / n;
}
BENCHMARK(BM_BranchTreeMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tree with a frond on every twig (690 fronds): the tree is computed once, then each iteration
// recomputes the fronds alone (their spines, ribs and surfaces). The counters give the frond vertices
// made and the wall time per frond vertex.
void BM_FrondsOnTheLastLevel(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SBranchTree cTree;
    CFrondNode* pTemplate = new CFrondNode;
    pTemplate->BuildPropertyRecords();
    pTemplate->BuildRecordIndexMap();
    cTree.model.AddNodeTemplate(pTemplate);
    CGenerator* pFronds = cTree.model.CreateGenerator(pTemplate);
    pFronds->SetName("Fronds");
    cTree.model.CreateLink(cTree.m_vLevels.back(), pFronds);
    SBranchTree::Set(pFronds, "Shape:Gravity", 0.3f);
    SBranchTree::Set(pFronds, "Shape:Fold", 0.2f);
    SBranchTree::Set(pFronds, "Segments:Width:Absolute", 8.0f);
    cTree.Compute();
    int64_t nVertices = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (CNode* pNode : pFronds->GetNodes())
            pNode->Invalidate();
        state.ResumeTiming();
        cTree.model.ComputeModel();
    }
    for (CNode* pNode : pFronds->GetNodes())
        nVertices += static_cast<CFrondNode*>(pNode)->m_sLevel0.m_cFront.m_uiNumVertices;
    state.counters["fronds"] = static_cast<double>(pFronds->GetNodes().size());
    state.counters["frond_vertices"] = static_cast<double>(nVertices);
    state.counters["time_per_frond_vertex"] =
        benchmark::Counter(static_cast<double>(nVertices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrondsOnTheLastLevel)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tree with four fins on every twig: each iteration recomputes the fins alone (placement and
// every vertex laid onto the twig's surface by its attachment and ray). The counters give the fin
// vertices made and the wall time per fin vertex.
void BM_FinsOnTheLastLevel(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SBranchTree cTree;
    CFinNode* pTemplate = new CFinNode;
    pTemplate->BuildPropertyRecords();
    pTemplate->BuildRecordIndexMap();
    cTree.model.AddNodeTemplate(pTemplate);
    CGenerator* pFins = cTree.model.CreateGenerator(pTemplate);
    pFins->SetName("Fins");
    cTree.model.CreateLink(cTree.m_vLevels.back(), pFins);
    SBranchTree::Set(pFins, "Generation:Frequency", 4.0f);
    SBranchTree::Set(pFins, "Fins:Size", 0.3f);
    SBranchTree::Set(pFins, "Deformation:Curl", 0.2f);
    cTree.Compute();
    int64_t nVertices = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (CNode* pNode : pFins->GetNodes())
            pNode->Invalidate();
        state.ResumeTiming();
        cTree.model.ComputeModel();
    }
    for (CNode* pNode : pFins->GetNodes())
        nVertices += static_cast<CFinNode*>(pNode)->m_sLevel0.m_cSkin.m_uiNumVertices;
    state.counters["fins"] = static_cast<double>(pFins->GetNodes().size());
    state.counters["fin_vertices"] = static_cast<double>(nVertices);
    state.counters["time_per_fin_vertex"] =
        benchmark::Counter(static_cast<double>(nVertices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FinsOnTheLastLevel)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One edit of the computed tree as the property bar makes it: the twigs' "Spine:Shape:Gravity" set to a
// new value (alternating between two), the recompute that follows and the rebuild of the generators'
// draw batches from the new skins (the CPU side: a run without a GL context uploads nothing), so the
// time is that of an edit until the tree is ready to draw. Every twig moves, so every twig (690) and
// nothing above them computes again. The argument is the OpenMP thread count; the counters split the
// time into the edit's property update, the compute and the batch rebuild, and give the nodes the edit
// left to compute (counted before the compute).
void BM_TwigGravityEdit(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SBranchTree cTree;
    cTree.Compute();
    cTree.model.RebuildGeneratorBatches(0, false);
    CGenerator* pTwigs = cTree.m_vLevels.back();
    using TClock = std::chrono::steady_clock;
    auto Ms = [](TClock::time_point a, TClock::time_point b)
    { return std::chrono::duration<double, std::milli>(b - a).count(); };
    double dUpdate = 0.0, dCompute = 0.0, dBatches = 0.0;
    int64_t nStale = 0;
    int nStep = 0;
    for (auto _ : state)
    {
        const TClock::time_point t0 = TClock::now();
        SBranchTree::Set(pTwigs, "Spine:Shape:Gravity", (nStep++ % 2) == 0 ? 0.25f : 0.2f);
        const TClock::time_point t1 = TClock::now();
        state.PauseTiming();
        nStale = 0;
        for (CGenerator* pGenerator : cTree.model.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                nStale += (pNode->m_bNeedsCompute || pNode->m_bNeedsGeometry) ? 1 : 0;
        state.ResumeTiming();
        const TClock::time_point t2 = TClock::now();
        cTree.model.ComputeModel();
        const TClock::time_point t3 = TClock::now();
        cTree.model.RebuildGeneratorBatches(0, false);
        const TClock::time_point t4 = TClock::now();
        dUpdate += Ms(t0, t1);
        dCompute += Ms(t2, t3);
        dBatches += Ms(t3, t4);
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["update_ms"] = dUpdate / n;
    state.counters["compute_ms"] = dCompute / n;
    state.counters["batches_ms"] = dBatches / n;
    state.counters["nodes_recomputed"] = static_cast<double>(nStale);
    state.counters["vertices"] = static_cast<double>(cTree.VertexCount());
}
BENCHMARK(BM_TwigGravityEdit)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Each iteration frees a whole tree and builds the next one. Left to its defaults the allocator hands
    // the freed skin blocks back to the system and every iteration faults them in again page by page,
    // which the running program does not do (a recomputed skin keeps its capacity). Keep freed memory
    // in the process so that the figures are those of the computation.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return RunBenchmarks(argc, argv);
}
