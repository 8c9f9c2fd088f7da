// Computing the largest sample model with and without a Geometry force: a sphere mesh asset of 10,000
// triangles in the crown that every branch generator is bound to with an obstruct behaviour, so that
// every branch step of the tree asks the force's scenes and the obstruction solver bends the branches
// that meet it. The first argument is the program's OpenMP thread count, the second 1 with the force;
// the counters give the nodes computed, the triangles of the force's mesh and the branch nodes it
// obstructed.

#include "assets/Assets.h"
#include "bench/BenchApp.h"
#include "generators/branch/BranchNode.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/Node.h"
#include "model/graph/NodeForce.h"
#include "model/graph/SplineProperty.h"
#include "support/ForceMeshFixtures.h"

#include "eye/EyeMultiProperty.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <omp.h>

#include <algorithm>
#include <memory>

namespace
{

constexpr int c_nRings = 50;
constexpr int c_nSegments = 100;

// The sample, computed once; with bForce a Geometry force over a sphere in the upper half of the tree
// whose one behaviour obstructs every generator bound to it.
struct SForcedSample
{
    explicit SForcedSample(bool bForce)
    {
        CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
        pApp->m_pDocument = &cDocument;
        bOpened = cDocument.Open(LargestSample().toStdString(), false);
        pApp->m_pDocument = nullptr;
        CTreeModel& rModel = cDocument.m_cTreeModel;
        if (!bOpened)
            return;
        Compute();
        if (!bForce)
            return;
        EyeBounds cBounds;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                cBounds.Include(pNode->GetBoundingBox());
        const EyeVec3 vSize = cBounds.GetSize();
        const float r = 0.2f * std::min({vSize.x, vSize.y, vSize.z});
        const EyeVec3 vCentre = cBounds.GetCenter() + EyeVec3(0.0f, 0.0f, 0.15f * vSize.z);
        CAssets* pAssets = rModel.GetAssets();
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Boulder", -1)];
        FillForceSphere(rMesh.m_vLods[0], vCentre, r, c_nRings, c_nSegments);
        nTriangles = static_cast<int64_t>(rMesh.m_vLods[0].m_vIndices.size() / 3);
        CForceObject* pForce = rModel.CreateForce(c_nForceTypeGeometry);
        pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
        // One behaviour: obstruct.
        const int32_t nBehavior = AddForceBehavior(pForce, 1);
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            pGenerator->SyncForces(rModel.m_vForces);
            for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
                if (rBinding.m_pForce == pForce && rBinding.m_pStrengthProperty != nullptr)
                {
                    rBinding.m_pStrengthProperty->m_bEnabled = true;
                    rBinding.m_pStrengthProperty->m_nForceBehaviorID = nBehavior;
                    rBinding.m_pStrengthProperty->NotifyChanged();
                    pGenerator->EyePropertyContainer::Update();
                }
        }
        Compute();
    }

    void Compute()
    {
        CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
        pApp->m_pDocument = &cDocument;
        cDocument.m_cTreeModel.MarkAllDirty();
        cDocument.m_cTreeModel.ComputeModel();
        pApp->m_pDocument = nullptr;
    }

    // Branch nodes the force obstructed.
    int64_t ObstructedCount() const
    {
        int64_t n = 0;
        for (CGenerator* pGenerator : cDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (CBranchNode* pBranch = dynamic_cast<CBranchNode*>(pNode))
                    n += (pBranch->m_uFlagsA & 128u) != 0 ? 1 : 0;
        return n;
    }

    int64_t NodeCount() const
    {
        int64_t nNodes = 0;
        for (CGenerator* pGenerator : cDocument.m_cTreeModel.m_vGenerators)
            nNodes += static_cast<int64_t>(pGenerator->GetNodes().size());
        return nNodes;
    }

    CTreeDocument cDocument;
    bool bOpened = false;
    int64_t nTriangles = 0;
};

void BM_ComputeSampleWithGeometryForce(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SForcedSample sSample(state.range(1) != 0);
    if (!sSample.bOpened)
    {
        state.SkipWithError("the sample did not open");
        return;
    }
    for (auto _ : state)
        sSample.Compute();
    state.counters["nodes"] = static_cast<double>(sSample.NodeCount());
    state.counters["triangles"] = static_cast<double>(sSample.nTriangles);
    state.counters["obstructed"] = static_cast<double>(sSample.ObstructedCount());
}
BENCHMARK(BM_ComputeSampleWithGeometryForce)
    ->ArgNames({"threads", "force"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
