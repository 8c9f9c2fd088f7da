// Computing a tree of branches from scratch: an upright trunk, 30 branches on it and 23 twigs on each
// branch, about 300,000 skin vertices in all. The argument is the program's OpenMP thread count; the
// counters give the vertices made and the wall time per vertex.

#include "bench/BenchApp.h"
#include "bench/BusyCore.h"
#include "bench/HeapCounter.h"
#include "generators/branch/BranchNode.h"
#include "generators/cage/CageNode.h"
#include "generators/fin/FinNode.h"
#include "generators/frond/FrondNode.h"
#include "generators/spine/StartNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The processor time of every thread of the process so far: a compute's share of it against its wall
// time tells the time its workers spent waiting from the time they spent working (waiting workers
// sleep) and, against the time of one thread, what running in parallel adds to the work itself.
double ProcessCpuMilliseconds()
{
    timespec sTime{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &sTime);
    return static_cast<double>(sTime.tv_sec) * 1e3 + static_cast<double>(sTime.tv_nsec) * 1e-6;
}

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

// Builds and computes a tree per iteration; only the compute is timed.
void TimeTreesFromScratch(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    int64_t nVertices = 0;
    int64_t nNodes = 0;
    // The node update of each level, summed over the iterations: the rest of the compute (the walks
    // before and after the updates) is the difference to the total.
    double afLevelMs[std::size(c_aLevels)] = {};
    double dCpuMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pTree = std::make_unique<SBranchTree>();
        state.ResumeTiming();
        const double dCpuBefore = ProcessCpuMilliseconds();
        pTree->Compute();
        dCpuMs += ProcessCpuMilliseconds() - dCpuBefore;
        state.PauseTiming();
        nVertices = pTree->VertexCount();
        nNodes = pTree->NodeCount();
        for (size_t i = 0; i < pTree->m_vLevels.size(); ++i)
            afLevelMs[i] += pTree->m_vLevels[i]->m_fUpdateMilliseconds;
        pTree.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(nVertices);
    state.counters["nodes"] = static_cast<double>(nNodes);
    const double fIterations =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    for (size_t i = 0; i < std::size(c_aLevels); ++i)
        state.counters[std::string(c_aLevels[i].m_szName) + "_ms"] = afLevelMs[i] / fIterations;
    state.counters["cpu_ms"] = dCpuMs / fIterations;
    // Seconds per vertex, shown with its unit prefix (us, ns).
    state.counters["time_per_vertex"] =
        benchmark::Counter(static_cast<double>(nVertices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ThreadCounts(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_BranchTreeFromScratch(benchmark::State& state)
{
    TimeTreesFromScratch(state);
}
BENCHMARK(BM_BranchTreeFromScratch)->Apply(ThreadCounts);

// The same while another process spins on one of the benchmark's processors (the last of its
// affinity mask; see BusyCore.h): pinned to 8 processors, the 8-thread compute has 7 to itself and
// shares one.
void BM_BranchTreeFromScratchOneCoreBusy(benchmark::State& state)
{
    const CBusyCore cBusy(8);
    if (!cBusy.IsRunning())
    {
        state.SkipWithError(cBusy.Problem());
        return;
    }
    TimeTreesFromScratch(state);
    state.counters["busy_cpu"] = static_cast<double>(cBusy.Cpu());
}
BENCHMARK(BM_BranchTreeFromScratchOneCoreBusy)->Apply(ThreadCounts);

// The speed-up of N threads over one, taken side by side: each iteration computes a new tree on one
// thread and one on N threads, in turn (which goes first alternates), on the same processors. A host
// that slows some of its processors for seconds at a time then slows both figures alike, where runs
// of the two counts taken one after the other can each meet a different speed. The counters give both
// mean times, the speed-up (one thread's time over N threads') and one thread's time per vertex.
void TimeSpeedUpSideBySide(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    using TClock = std::chrono::steady_clock;
    double adMs[2] = {};
    int64_t nVertices = 0;
    int64_t nIteration = 0;
    for (auto _ : state)
    {
        const bool bManyFirst = (nIteration++ % 2) != 0;
        for (int k = 0; k < 2; ++k)
        {
            const bool bMany = (k == 0) == bManyFirst;
            state.PauseTiming();
            omp_set_num_threads(bMany ? nThreads : 1);
            auto pTree = std::make_unique<SBranchTree>();
            state.ResumeTiming();
            const TClock::time_point t0 = TClock::now();
            pTree->Compute();
            adMs[bMany ? 1 : 0] += std::chrono::duration<double, std::milli>(TClock::now() - t0).count();
            state.PauseTiming();
            nVertices = pTree->VertexCount();
            pTree.reset();
            state.ResumeTiming();
        }
    }
    const double fIterations =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["one_thread_ms"] = adMs[0] / fIterations;
    state.counters["threads_ms"] = adMs[1] / fIterations;
    state.counters["speed_up"] = adMs[1] > 0.0 ? adMs[0] / adMs[1] : 0.0;
    state.counters["one_thread_us_per_vertex"] =
        nVertices > 0 ? 1e3 * adMs[0] / fIterations / static_cast<double>(nVertices) : 0.0;
    state.counters["vertices"] = static_cast<double>(nVertices);
}

void BM_BranchTreeSpeedUp(benchmark::State& state)
{
    TimeSpeedUpSideBySide(state);
}
BENCHMARK(BM_BranchTreeSpeedUp)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same while another process spins on the last processor of the benchmark's mask (see
// BusyCore.h).
void BM_BranchTreeSpeedUpOneCoreBusy(benchmark::State& state)
{
    const CBusyCore cBusy(8);
    if (!cBusy.IsRunning())
    {
        state.SkipWithError(cBusy.Problem());
        return;
    }
    TimeSpeedUpSideBySide(state);
    state.counters["busy_cpu"] = static_cast<double>(cBusy.Cpu());
}
BENCHMARK(BM_BranchTreeSpeedUpOneCoreBusy)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heap the computed tree holds, per skin vertex, above what the process held before the tree was
// made (the allocator's count of bytes in use, mapped blocks included), on 8 threads, and the most the
// program held through operator new at any moment while it made and computed the tree ("peak"). The
// scratch counters are how far a compute's peak rose above what the tree held once it was done, for
// the first compute and for a second compute of the same tree; the growth is what the second compute
// left held beyond the first (nothing, when a recompute reuses the tree's memory).
// The owner counters split what the first compute left, each by capacity: the branch skins' vertex
// blocks (vertex slots and side records), their triangle and quad indices, pending occlusion records
// and triangle caches; the spine each node walked; the spines of the levels of detail (with the half
// spines of split skins and the reversed spines); the physics bones; the node objects; the ground the
// start node draws; and the rest (the generators and their property curves, allocator overhead). The
// first compute's slack counters give the room the spines and skin arrays then held beyond their use.
// The batches counter is what filling the generators' drawing batches from the skins adds (the window
// does it after every compute; here without a graphics context, so only the batches' own copies), split
// into the merged vertex streams and index lists by capacity, and the room of each beyond its use; its
// scratch is how far the heap rose above what the filled batches hold while they were filled.
// Last, every level gets one more length segment (each level spine one more point, each skin one more
// ring) and the tree is recomputed: the edited slack counters give the room then held beyond the counts
// in use, in the spines and in the skins' arrays.
void BM_BranchTreeMemory(benchmark::State& state)
{
    omp_set_num_threads(8);
    auto InUse = []
    {
        const struct mallinfo2 s = mallinfo2();
        return static_cast<double>(s.uordblks + s.hblkhd);
    };
    struct SOwners
    {
        double m_dBlocks = 0.0, m_dIndices = 0.0, m_dOcclusion = 0.0, m_dTriangleCaches = 0.0;
        double m_dNodeSpines = 0.0, m_dLevelSpines = 0.0, m_dBones = 0.0, m_dNodes = 0.0, m_dGround = 0.0;
        double m_dSpineSlack = 0.0, m_dSkinSlack = 0.0;
        double Sum() const
        {
            return m_dBlocks + m_dIndices + m_dOcclusion + m_dTriangleCaches + m_dNodeSpines +
                   m_dLevelSpines + m_dBones + m_dNodes + m_dGround;
        }
        double Spine(const std::vector<SSpinePoint>& v)
        {
            m_dSpineSlack += static_cast<double>((v.capacity() - v.size()) * sizeof(SSpinePoint));
            return static_cast<double>(v.capacity() * sizeof(SSpinePoint));
        }
        void AddSkin(const CSkin& rSkin)
        {
            constexpr double c_dSlot = static_cast<double>(sizeof(SSkinVertex) + sizeof(SSkinVertexExtra));
            m_dBlocks += static_cast<double>(rSkin.m_uiVertexCapacity) * c_dSlot;
            m_dIndices += 4.0 * static_cast<double>(rSkin.m_uiIndexCapacity + rSkin.m_uiQuadIndexCapacity);
            m_dSkinSlack += static_cast<double>(rSkin.m_uiVertexCapacity - rSkin.m_uiNumVertices) * c_dSlot +
                            4.0 * static_cast<double>(rSkin.m_uiIndexCapacity - rSkin.m_uiNumIndices +
                                                      rSkin.m_uiQuadIndexCapacity - rSkin.m_uiNumQuadIndices);
            m_dOcclusion += 16.0 * static_cast<double>(rSkin.m_aAmbientOcclusion.capacity());
            if (const STriangleCache* pCache = rSkin.m_pTriangleCache.get())
                m_dTriangleCaches +=
                    static_cast<double>(pCache->m_aPlanes.capacity() * sizeof(pCache->m_aPlanes[0]) +
                                        pCache->m_aNormals.capacity() * sizeof(EyeVec3) +
                                        pCache->m_aEdges01.capacity() * sizeof(EyeVec3) +
                                        pCache->m_aEdges02.capacity() * sizeof(EyeVec3));
        }
        explicit SOwners(const SBranchTree& rTree)
        {
            // The tree's start node draws the ground: its ring and disk skins.
            for (CNode* pNode : rTree.model.FindTreeGenerator()->GetNodes())
                if (const CStartNode* pStart = dynamic_cast<const CStartNode*>(pNode))
                {
                    SOwners sGround;
                    sGround.AddSkin(pStart->m_cRingSkin);
                    sGround.AddSkin(pStart->m_cDiskSkin);
                    m_dGround += sGround.Sum();
                }
            for (CGenerator* pGenerator : rTree.m_vLevels)
                for (CNode* pNode : pGenerator->GetNodes())
                {
                    const CBranchNode* pBranch = static_cast<const CBranchNode*>(pNode);
                    m_dNodes += static_cast<double>(sizeof(CBranchNode));
                    m_dNodeSpines += Spine(pBranch->m_vSpine);
                    std::vector<const SBranchLodData*> vLevels{&pBranch->m_sLod0};
                    for (const std::unique_ptr<SBranchLodData>& pLevel : pBranch->m_vLods)
                        vLevels.push_back(pLevel.get());
                    for (const SBranchLodData* pLevel : vLevels)
                    {
                        AddSkin(pLevel->m_cSkin0);
                        AddSkin(pLevel->m_cSkin1);
                        m_dLevelSpines += Spine(pLevel->m_vSpine) + Spine(pLevel->m_avHalfSpines[0]) +
                                          Spine(pLevel->m_avHalfSpines[1]) + Spine(pLevel->m_vReversedSpine);
                        m_dBones += static_cast<double>(pLevel->m_vBones.capacity() * sizeof(SBone));
                    }
                    AddSkin(pBranch->m_cSavedSkin);
                }
        }
        SOwners() = default;
    };
    SOwners sOwners, sEdited;
    double dTree = 0.0, dPeak = 0.0, dComputeScratch = 0.0, dRecomputeScratch = 0.0, dRecomputeGrowth = 0.0;
    double dBatches = 0.0, dBatchScratch = 0.0, dBatchVertices = 0.0, dBatchVertexSlack = 0.0,
           dBatchIndices = 0.0, dBatchIndexSlack = 0.0;
    int64_t nVertices = 0, nEditedVertices = 0;
    for (auto _ : state)
    {
        const double dBefore = InUse();
        HeapCounter::Start();
        auto pTree = std::make_unique<SBranchTree>();
        pTree->Compute();
        dTree = InUse() - dBefore;
        const double dHeld = static_cast<double>(HeapCounter::Held());
        dPeak = static_cast<double>(HeapCounter::Peak());
        dComputeScratch = dPeak - dHeld;
        nVertices = pTree->VertexCount();
        sOwners = SOwners(*pTree);
        HeapCounter::ResetPeak();
        pTree->Compute();
        dRecomputeGrowth = static_cast<double>(HeapCounter::Held()) - dHeld;
        dRecomputeScratch = static_cast<double>(HeapCounter::Peak() - HeapCounter::Held());
        const double dComputed = static_cast<double>(HeapCounter::Held());
        HeapCounter::ResetPeak();
        pTree->model.UploadGeneratorBatches(0, false);
        dBatches = static_cast<double>(HeapCounter::Held()) - dComputed;
        dBatchScratch = static_cast<double>(HeapCounter::Peak() - HeapCounter::Held());
        dBatchVertices = dBatchVertexSlack = dBatchIndices = dBatchIndexSlack = 0.0;
        for (CGenerator* pGenerator : pTree->m_vLevels)
            for (TGeometryBatchRow& rRow : pGenerator->m_vGeometryBatches)
                for (TGeometryBatchBucket& rBucket : rRow)
                    for (auto& rEntry : rBucket)
                    {
                        const CGpuBatch& rBatch = *rEntry.second;
                        dBatchVertices += static_cast<double>(rBatch.m_aVertices.capacity());
                        dBatchVertexSlack +=
                            static_cast<double>(rBatch.m_aVertices.capacity() - rBatch.m_aVertices.size());
                        dBatchIndices += 4.0 * static_cast<double>(rBatch.m_aIndices.capacity());
                        dBatchIndexSlack += 4.0 * static_cast<double>(rBatch.m_aIndices.capacity() -
                                                                      rBatch.m_aIndices.size());
                    }
        HeapCounter::Stop();
        for (size_t i = 0; i < pTree->m_vLevels.size(); ++i)
            SBranchTree::Set(pTree->m_vLevels[i], "Segments:Length:Absolute",
                             c_aLevels[i].m_fLengthSegments + 1.0f);
        pTree->Compute();
        nEditedVertices = pTree->VertexCount();
        sEdited = SOwners(*pTree);
    }
    const double n = static_cast<double>(std::max<int64_t>(nVertices, 1));
    const double nEdited = static_cast<double>(std::max<int64_t>(nEditedVertices, 1));
    state.counters["vertices"] = static_cast<double>(nVertices);
    state.counters["bytes_per_vertex"] = dTree / n;
    state.counters["peak_per_vertex"] = dPeak / n;
    state.counters["scratch_per_vertex"] = dComputeScratch / n;
    state.counters["recompute_scratch_per_vertex"] = dRecomputeScratch / n;
    state.counters["recompute_growth_per_vertex"] = dRecomputeGrowth / n;
    state.counters["blocks_per_vertex"] = sOwners.m_dBlocks / n;
    state.counters["indices_per_vertex"] = sOwners.m_dIndices / n;
    state.counters["occlusion_per_vertex"] = sOwners.m_dOcclusion / n;
    state.counters["triangle_caches_per_vertex"] = sOwners.m_dTriangleCaches / n;
    state.counters["node_spines_per_vertex"] = sOwners.m_dNodeSpines / n;
    state.counters["level_spines_per_vertex"] = sOwners.m_dLevelSpines / n;
    state.counters["bones_per_vertex"] = sOwners.m_dBones / n;
    state.counters["nodes_per_vertex"] = sOwners.m_dNodes / n;
    state.counters["ground_per_vertex"] = sOwners.m_dGround / n;
    state.counters["rest_per_vertex"] = (dTree - sOwners.Sum()) / n;
    state.counters["batches_per_vertex"] = dBatches / n;
    state.counters["batch_scratch_per_vertex"] = dBatchScratch / n;
    state.counters["batch_vertices_per_vertex"] = dBatchVertices / n;
    state.counters["batch_vertex_slack_per_vertex"] = dBatchVertexSlack / n;
    state.counters["batch_indices_per_vertex"] = dBatchIndices / n;
    state.counters["batch_index_slack_per_vertex"] = dBatchIndexSlack / n;
    state.counters["spine_slack_per_vertex"] = sOwners.m_dSpineSlack / n;
    state.counters["skin_slack_per_vertex"] = sOwners.m_dSkinSlack / n;
    state.counters["edited_vertices"] = static_cast<double>(nEditedVertices);
    state.counters["edited_spine_slack_per_vertex"] = sEdited.m_dSpineSlack / nEdited;
    state.counters["edited_skin_slack_per_vertex"] = sEdited.m_dSkinSlack / nEdited;
}
BENCHMARK(BM_BranchTreeMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tree of subdivision branches under a cage refined twice: a trunk with 30 limbs that open holes in
// it and join its surface (a limb's rings take the size of its hole; limbs whose holes would overlap an
// earlier limb's stay detached), about 300,000 surface vertices, the order of the branch tree above.
// Only the compute is timed; the counters give the surface vertices the cage wrote back, the limbs
// attached and the wall time per vertex, beside the branch tree's figure.
struct SSubDivTree
{
    SSubDivTree()
    {
        CCageNode* pCageTemplate = new CCageNode;
        pCageTemplate->BuildPropertyRecords();
        pCageTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pCageTemplate);
        m_pCage = model.CreateGenerator(pCageTemplate);
        m_pCage->SetName("Cage");
        model.CreateLink(model.FindTreeGenerator(), m_pCage);
        m_pCage->FindProperty("Subdivision:Level")->SetInt(2);
        m_pCage->EyePropertyContainer::Update();
        CGenerator* pParent = m_pCage;
        struct SLevel
        {
            const char* m_szName;
            float m_fFrequency, m_fLength, m_fRadius, m_fRings, m_fRadial, m_fStartAngle;
        };
        const SLevel aLevels[] = {{"Trunk", 1.0f, 20.0f, 1.5f, 48.0f, 24.0f, 0.0f},
                                  {"Limbs", 30.0f, 6.0f, 0.25f, 56.0f, 12.0f, 0.5f}};
        int32_t nSeed = 4321;
        for (const SLevel& rLevel : aLevels)
        {
            CSubDivNode* pTemplate = new CSubDivNode;
            pTemplate->BuildPropertyRecords();
            pTemplate->BuildRecordIndexMap();
            model.AddNodeTemplate(pTemplate);
            CGenerator* pGenerator = model.CreateGenerator(pTemplate);
            pGenerator->SetName(rLevel.m_szName);
            model.CreateLink(pParent, pGenerator);
            for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
                rSeed.m_pProperty->SetInt(nSeed++);
            pGenerator->m_pGenerationSeedProperty->SetInt(nSeed++);
            pGenerator->FindProperty("Spine:Perturbance:Enabled")->SetBool(false);
            pGenerator->EyePropertyContainer::Update();
            SBranchTree::Set(pGenerator, "Generation:Frequency", rLevel.m_fFrequency);
            SBranchTree::Set(pGenerator, "Spine:Length", rLevel.m_fLength);
            SBranchTree::Set(pGenerator, "Branch:Absolute radius", rLevel.m_fRadius);
            SBranchTree::Set(pGenerator, "Segments:Absolute length", rLevel.m_fRings);
            SBranchTree::Set(pGenerator, "Segments:Radial", rLevel.m_fRadial);
            SBranchTree::Set(pGenerator, "Spine:Start angle", rLevel.m_fStartAngle);
            m_vLevels.push_back(pGenerator);
            pParent = pGenerator;
        }
    }

    // The vertices the cage wrote into the branches' two skins.
    int64_t VertexCount() const
    {
        int64_t nVertices = 0;
        for (CGenerator* pGenerator : m_vLevels)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                const CSubDivNode* pSubDiv = static_cast<const CSubDivNode*>(pNode);
                nVertices += pSubDiv->m_cBranchSkin.m_uiNumVertices + pSubDiv->m_cCapSkin.m_uiNumVertices;
            }
        return nVertices;
    }

    CTreeModel model;
    CGenerator* m_pCage = nullptr;
    std::vector<CGenerator*> m_vLevels;
};

void BM_SubDivTreeFromScratch(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    int64_t nVertices = 0;
    int64_t nAttached = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pTree = std::make_unique<SSubDivTree>();
        state.ResumeTiming();
        pTree->model.MarkAllDirty();
        pTree->model.ComputeModel();
        state.PauseTiming();
        nVertices = pTree->VertexCount();
        nAttached = 0;
        for (CNode* pNode : pTree->m_vLevels.back()->GetNodes())
            nAttached += static_cast<CSubDivNode*>(pNode)->HasPrepassResult() ? 0 : 1;
        pTree.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(nVertices);
    state.counters["attached_limbs"] = static_cast<double>(nAttached);
    state.counters["time_per_vertex"] =
        benchmark::Counter(static_cast<double>(nVertices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SubDivTreeFromScratch)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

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
// new value (alternating between two), the recompute that follows, the rebuild of the generators'
// draw batches from the new skins and their upload to the GPU buffer objects (under a display; without
// one nothing is uploaded and the counter says so), so the time is that of an edit until the tree is
// ready to draw. Every twig moves, so every twig (690) and nothing above them computes again, and only
// the twigs' batches are rebuilt and uploaded. The argument is the OpenMP thread count; the counters
// split the time into the edit's property update, the compute, the batch rebuild (the CPU side) and the
// upload of the rebuilt batches (to the driver's completion), and give the nodes the edit left to
// compute (counted before the compute) and the generators whose batches were uploaded.
void BM_TwigGravityEdit(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    // The rebuild fills the batches with uploads off; the batches it refilled are then uploaded on
    // their own with the call the rebuild makes, so that the two parts are timed apart.
    struct SUploadScope
    {
        SUploadScope() { g_bBenchUploads = true; }
        ~SUploadScope() { g_bBenchUploads = false; }
    } sUploads;
    SBranchTree cTree;
    cTree.Compute();
    // The first build creates the buffer objects, as the window's first draw does.
    cTree.model.RebuildGeneratorBatches(0, false);
    CGenerator* pTwigs = cTree.m_vLevels.back();
    using TClock = std::chrono::steady_clock;
    auto Ms = [](TClock::time_point a, TClock::time_point b)
    { return std::chrono::duration<double, std::milli>(b - a).count(); };
    double dUpdate = 0.0, dCompute = 0.0, dBatches = 0.0, dUpload = 0.0, dSkeleton = 0.0;
    int64_t nStale = 0, nUploaded = 0;
    int nStep = 0;
    std::vector<CGenerator*> vRebuilt;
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
        vRebuilt.clear();
        for (CGenerator* pGenerator : cTree.model.m_vGenerators)
            if (pGenerator->m_bBatchesDirty)
                vRebuilt.push_back(pGenerator);
        g_bBenchUploads = false;
        cTree.model.RebuildGeneratorBatches(0, false);
        g_bBenchUploads = true;
        const TClock::time_point t4 = TClock::now();
        if (g_pBenchContext != nullptr)
        {
            for (CGenerator* pGenerator : vRebuilt)
                for (TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches.front())
                    for (auto& rEntry : rBucket)
                        rEntry.second->UploadIfEnabled();
            glFinish();
        }
        const TClock::time_point t5 = TClock::now();
        nUploaded = g_pBenchContext != nullptr ? static_cast<int64_t>(vRebuilt.size()) : 0;
        dUpdate += Ms(t0, t1);
        dCompute += Ms(t2, t3);
        dBatches += Ms(t3, t4);
        dUpload += Ms(t4, t5);
        // The skeleton rebuild runs inside the compute above; timed once more on its own (outside
        // the measured time) to show its share.
        state.PauseTiming();
        const TClock::time_point t6 = TClock::now();
        cTree.model.RebuildSkeleton();
        dSkeleton += Ms(t6, TClock::now());
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["update_ms"] = dUpdate / n;
    state.counters["compute_ms"] = dCompute / n;
    state.counters["batches_ms"] = dBatches / n;
    state.counters["upload_ms"] = dUpload / n;
    state.counters["skeleton_ms"] = dSkeleton / n;
    state.counters["nodes_recomputed"] = static_cast<double>(nStale);
    state.counters["generators_uploaded"] = static_cast<double>(nUploaded);
    state.counters["vertices"] = static_cast<double>(cTree.VertexCount());
    if (g_pBenchContext == nullptr)
        state.SetLabel("no OpenGL context (run under a display): nothing uploaded");
}
BENCHMARK(BM_TwigGravityEdit)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processors of this thread's affinity mask, in order (the mask itself in *pMask when given);
// none, with the benchmark skipped, when the mask cannot be read.
std::vector<int> AffinityProcessors(benchmark::State& state, cpu_set_t* pMask = nullptr)
{
    cpu_set_t sMask;
    CPU_ZERO(&sMask);
    std::vector<int> vProcessors;
    if (sched_getaffinity(0, sizeof(sMask), &sMask) != 0)
    {
        state.SkipWithError("the affinity mask cannot be read");
        return vProcessors;
    }
    for (int nCpu = 0; nCpu < CPU_SETSIZE; ++nCpu)
        if (CPU_ISSET(nCpu, &sMask))
            vProcessors.push_back(nCpu);
    if (pMask != nullptr)
        *pMask = sMask;
    return vProcessors;
}

// The tree computed once, then recomputed on one thread on each processor of the benchmark's affinity
// mask in turn: the same work on the same memory, so a processor whose time stands out was slower
// itself while it ran (on a virtual machine the host may give its core to other work for seconds at a
// time), not the compute. Run it beside a figure taken on the same processors to tell whether that
// figure came from slowed processors. The counters give each processor's mean time ("cpu3_ms") and
// the fastest and slowest of those means.
void BM_BranchTreeRecomputeOnEachProcessor(benchmark::State& state)
{
    cpu_set_t sMask;
    const std::vector<int> vProcessors = AffinityProcessors(state, &sMask);
    if (vProcessors.empty())
        return;
    omp_set_num_threads(1);
    SBranchTree cTree;
    cTree.Compute();
    using TClock = std::chrono::steady_clock;
    std::vector<double> vTotalMs(vProcessors.size(), 0.0);
    for (auto _ : state)
        for (size_t i = 0; i < vProcessors.size(); ++i)
        {
            state.PauseTiming();
            cpu_set_t sOne;
            CPU_ZERO(&sOne);
            CPU_SET(vProcessors[i], &sOne);
            sched_setaffinity(0, sizeof(sOne), &sOne);
            state.ResumeTiming();
            const TClock::time_point t0 = TClock::now();
            cTree.Compute();
            vTotalMs[i] += std::chrono::duration<double, std::milli>(TClock::now() - t0).count();
        }
    sched_setaffinity(0, sizeof(sMask), &sMask);
    const double fIterations =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    double dFastest = 0.0, dSlowest = 0.0;
    for (size_t i = 0; i < vProcessors.size(); ++i)
    {
        const double dMean = vTotalMs[i] / fIterations;
        state.counters["cpu" + std::to_string(vProcessors[i]) + "_ms"] = dMean;
        dFastest = i == 0 ? dMean : std::min(dFastest, dMean);
        dSlowest = std::max(dSlowest, dMean);
    }
    state.counters["fastest_ms"] = dFastest;
    state.counters["slowest_ms"] = dSlowest;
}
BENCHMARK(BM_BranchTreeRecomputeOnEachProcessor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same streaming pass over a private 128 KB block (it stays in the core's own cache), first on
// each processor of the affinity mask alone, then on all of them at once in threads of this process
// woken together, the way a worker team starts. No memory is shared and nothing waits inside a pass,
// so a thread slower together than alone ran on a processor that had less of its core (on a virtual
// machine the host may run two of them on one core, or take one away for a while; on a machine with
// two hardware threads per core, mask one processor per core, as the node team uses). Counters: the
// mean pass alone and together (us), the slowest and fastest processor together, and
// "together_over_alone", the factor by which running together slowed the passes; a parallel figure
// taken on the same processors at the same time cannot speed up by more than the processor count
// divided by that factor.
void BM_HostProcessorsTogether(benchmark::State& state)
{
    const std::vector<int> vProcessors = AffinityProcessors(state);
    if (vProcessors.empty())
        return;
    const size_t nThreads = vProcessors.size();
    constexpr size_t c_nFloats = 32 * 1024;
    constexpr int c_nPasses = 2000;
    using TClock = std::chrono::steady_clock;
    std::atomic<bool> bUnpinned{false};
    // Mean microseconds of one pass over a block on the calling thread, pinned to nCpu: every pass
    // counts, the ones the processor was taken away in too.
    auto fnPasses = [&bUnpinned](int nCpu)
    {
        cpu_set_t sOne;
        CPU_ZERO(&sOne);
        CPU_SET(nCpu, &sOne);
        if (pthread_setaffinity_np(pthread_self(), sizeof(sOne), &sOne) != 0)
            bUnpinned = true;
        std::vector<float> vBlock(c_nFloats, 1.0f);
        const TClock::time_point t0 = TClock::now();
        for (int n = 0; n < c_nPasses; ++n)
        {
            for (int k = 0; k < 8; ++k)
                for (float& f : vBlock)
                    f = f * 0.999f + 0.001f;
            benchmark::DoNotOptimize(vBlock.data());
        }
        return std::chrono::duration<double, std::micro>(TClock::now() - t0).count() / c_nPasses;
    };
    std::vector<double> vAlone(nThreads, 0.0), vTogether(nThreads, 0.0);
    for (auto _ : state)
    {
        for (size_t i = 0; i < nThreads; ++i)
        {
            double dUs = 0.0;
            std::thread([&] { dUs = fnPasses(vProcessors[i]); }).join();
            vAlone[i] += dUs;
        }
        std::mutex cMutex;
        std::condition_variable cStart;
        bool bGo = false;
        std::vector<std::thread> vThreads;
        for (size_t i = 0; i < nThreads; ++i)
            vThreads.emplace_back(
                [&, i]
                {
                    {
                        std::unique_lock<std::mutex> cLock(cMutex);
                        cStart.wait(cLock, [&] { return bGo; });
                    }
                    vTogether[i] += fnPasses(vProcessors[i]);
                });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
            std::lock_guard<std::mutex> cLock(cMutex);
            bGo = true;
        }
        cStart.notify_all();
        for (std::thread& rThread : vThreads)
            rThread.join();
    }
    if (bUnpinned)
    {
        state.SkipWithError("a thread cannot be held to its processor");
        return;
    }
    const double fIterations =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    double dAlone = 0.0, dTogether = 0.0, dSlowest = 0.0, dFastest = 0.0;
    for (size_t i = 0; i < nThreads; ++i)
    {
        const double dMean = vTogether[i] / fIterations;
        dAlone += vAlone[i] / fIterations / static_cast<double>(nThreads);
        dTogether += dMean / static_cast<double>(nThreads);
        dSlowest = std::max(dSlowest, dMean);
        dFastest = i == 0 ? dMean : std::min(dFastest, dMean);
    }
    state.counters["alone_us"] = dAlone;
    state.counters["together_us"] = dTogether;
    state.counters["together_slowest_us"] = dSlowest;
    state.counters["together_fastest_us"] = dFastest;
    state.counters["together_over_alone"] = dAlone > 0.0 ? dTogether / dAlone : 0.0;
}
BENCHMARK(BM_HostProcessorsTogether)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A trunk whose painted feature density is huge (10^9 a unit: the skin samples the capped density grid
// instead of 10^10 points): the whole compute with the painted map, in wall time.
void BM_HugeFeatureDensity(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        CTreeModel model;
        CBranchNode* pTemplate = new CBranchNode;
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pTemplate);
        CGenerator* pTrunks = model.CreateGenerator(pTemplate);
        pTrunks->SetName("Trunk");
        model.CreateLink(model.FindTreeGenerator(), pTrunks);
        int32_t nSeed = 1234;
        for (const SSeedProperty& rSeed : pTrunks->GetSeedProperties())
            rSeed.m_pProperty->SetInt(nSeed++);
        pTrunks->m_pGenerationSeedProperty->SetInt(nSeed++);
        SBranchTree::Set(pTrunks, "Spine:Orientation:Start angle", 0.5f);
        SBranchTree::Set(pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SBranchTree::Set(pTrunks, "Skin:Radius:+ % of parent", 0.0f);
        SBranchTree::Set(pTrunks, "Skin:Radius:Absolute", 1.0f);
        SBranchTree::Set(pTrunks, "Skin:Radius:Length kill ratio", 0.0f);
        SBranchTree::Set(pTrunks, "Segments:Features:Freehand:Density", 1.0e9f);
        model.MarkAllDirty();
        model.ComputeModel();
        std::vector<CBranchNode*> vTrunks;
        for (CNode* pNode : pTrunks->GetNodes())
            if (auto* pTrunk = dynamic_cast<CBranchNode*>(pNode))
                vTrunks.push_back(pTrunk);
        if (vTrunks.empty())
        {
            state.SkipWithError("no trunk");
            return;
        }
        CBranchNode* pTrunk = vTrunks.front();
        pTrunk->m_pFreeHand = new SFreeHandData();
        SPaintLayer& rLayer = pTrunk->m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices];
        rLayer.m_nWidth = 4;
        rLayer.m_nHeight = 4;
        rLayer.m_vData.assign(16, 1.0f);
        pTrunk->Invalidate();
        state.ResumeTiming();
        model.ComputeModel();
        state.counters["vertices"] = static_cast<double>(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices);
    }
}
BENCHMARK(BM_HugeFeatureDensity)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Each iteration frees a whole tree and builds the next one. Left to its defaults the allocator hands
    // the freed skin blocks back to the system and every iteration faults them in again page by page,
    // which the running program does not do (a recomputed skin keeps its capacity). Keep freed memory
    // in the process so that the figures are those of the computation.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    // A context where there is a display, for the edit benchmark's upload; every other benchmark here
    // measures the CPU side and uploads nothing.
    g_bBenchUploads = false;
    return RunGLBenchmarks(argc, argv);
}
