// Band stitches on branch meshes: 50 tube meshes (radius 1, 10 long, 16 sides, 21 rings), each with one
// band stitch joining it to a round branch growing from the stitch.
//
// BM_StitchRebuildPass: the model's rebuild walk (the pass after every compute) with all 50 stitches due
// (each gives back what it took from its mesh and its branch and builds its parent piece, band, child
// piece and blend skin again), at 1 and 8 threads. The walk goes down the tree one node after another;
// the threads work only inside a stitch's own loops.
//
// BM_OneStitchEdit: one stitch's "Settings:Height" edited on that node's row as the property bar does
// (the value set, the node's Update storing the edit and invalidating what it changes), then the model's
// compute pass, which recomputes what the edit made dirty and runs the rebuild pass. The value swaps
// between two heights so that every repetition is an edit. At 1 and 8 threads.

#include <cfloat>

#include "assets/Assets.h"
#include "bench/BenchApp.h"
#include "eye/EyeMultiProperty.h"
#include "generators/branch/BranchNode.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "generators/stitch/StitchNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/RoundTubeMesh.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace
{
constexpr int c_nStitches = 50;
constexpr int32_t c_nMaterial = 3;
constexpr int32_t c_nMesh = 60;

// The application of this program: the generators' material lists get their cells, as in the window.
class CStitchBenchApp : public CBenchApp
{
  public:
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
};

struct SStitchedMeshes
{
    SStitchedMeshes()
    {
        CGenerator* pMeshes = Add<CBranchMeshNode>(model.FindTreeGenerator(), "Meshes");
        Set(pMeshes, "Generation:Frequency", static_cast<float>(c_nStitches));
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Bark", c_nMaterial);
        const unsigned nIndex = pAssets->AddMesh("Tube", c_nMesh);
        SMeshInfo& rMesh = pAssets->GetMeshes()[nIndex];
        rMesh.m_vLods.assign(1, TestSupport::MakeRoundTube());
        rMesh.m_fScale = 1.0f;
        SetMaterialCutoutMesh(pAssets, c_nMaterial, c_nMesh, false);
        model.RefreshMaterialChoices(true, true);
        if (EyeMultiProperty* pList = GetMaterialListProperty(pMeshes, CBranchMeshNode::eMaterial))
            if (!pList->GetRow(0).empty())
                pList->GetRow(0).at(0)->SetInt(c_nMaterial);
        pMeshes->EyePropertyContainer::Update();

        pStitches = Add<CStitchNode>(pMeshes, "Stitches");
        Set(pStitches, "Generation:Frequency", 1.0f);
        pStitches->FindProperty("Settings:Style")->SetInt(CStitchNode::eStyleBand);
        pStitches->EyePropertyContainer::Update();
        Set(pStitches, "Blend Region:Height", 0.5f);
        CGenerator* pChildren = Add<CBranchNode>(pStitches, "Children");
        Set(pChildren, "Generation:Frequency", 1.0f);
        CSplineProperty* pRadius =
            static_cast<CSplineProperty*>(pChildren->FindProperty("Skin:Radius:Absolute"));
        pRadius->GetProfileSpline().SetPreset(1);
        pRadius->NotifyChanged();
        Set(pChildren, "Skin:Radius:Absolute", 0.3f);
        Set(pChildren, "Skin:Radius:+ % of parent", 0.0f);
        Set(pChildren, "Spine:Length:Absolute", 3.0f);
        Set(pChildren, "Spine:Length:+ % of parent", 0.0f);
        Set(pChildren, "Spine:Orientation:Start angle", 0.5f);
        model.MarkAllDirty();
        model.ComputeModel();
        // Each stitch 4.25 up its tube's axis, between two of its rings.
        for (CStitchNode* p : Stitches())
        {
            p->m_fGizmoOffset = 4.25f;
            p->Invalidate();
        }
        model.ComputeModel();
    }
    template <class TKind> CGenerator* Add(CGenerator* pParent, const char* szName)
    {
        TKind* pTemplate = new TKind;
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = model.CreateGenerator(pTemplate);
        pGenerator->SetName(szName);
        model.CreateLink(pParent, pGenerator);
        int32_t nSeed = 4321 + 10 * static_cast<int32_t>(model.m_vGenerators.size());
        for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
            rSeed.m_pProperty->SetInt(nSeed++);
        pGenerator->m_pGenerationSeedProperty->SetInt(nSeed);
        pGenerator->EyePropertyContainer::Update();
        return pGenerator;
    }
    static void Set(CGenerator* pGenerator, const char* szName, float fValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(szName);
        if (pProperty != nullptr && pProperty->IsSplineProperty())
            static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
        pGenerator->EyePropertyContainer::Update();
    }
    std::vector<CStitchNode*> Stitches() const
    {
        std::vector<CStitchNode*> v;
        for (CNode* pNode : pStitches->GetNodes())
            v.push_back(static_cast<CStitchNode*>(pNode));
        return v;
    }
    // Stitches whose band is built, on a branch-mesh parent.
    int Bands() const
    {
        int n = 0;
        for (CStitchNode* p : Stitches())
            n += p->GetLodData(0)->m_cBandSkin.m_uiNumIndices > 0 && p->GetParentNode() != nullptr &&
                         p->GetParentNode()->IsBranchMeshKind()
                     ? 1
                     : 0;
        return n;
    }
    // The places the stitches stand at (the meshes the generator spreads over the ground).
    int Places() const
    {
        std::set<std::tuple<int, int, int>> s;
        for (CStitchNode* p : Stitches())
            s.insert({static_cast<int>(std::lround(p->m_vCenter.x * 100.0f)),
                      static_cast<int>(std::lround(p->m_vCenter.y * 100.0f)),
                      static_cast<int>(std::lround(p->m_vCenter.z * 100.0f))});
        return static_cast<int>(s.size());
    }

    CTreeModel model;
    CGenerator* pStitches = nullptr;
};

void BM_StitchRebuildPass(benchmark::State& state)
{
    const int nBefore = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SStitchedMeshes tree;
    const std::vector<CStitchNode*> vStitches = tree.Stitches();
    for (auto _ : state)
    {
        for (CStitchNode* p : vStitches)
            p->m_bRebuildPending = true;
        // The model's walk after a compute: every node's bones, each pending stitch rebuilt on its way.
        tree.model.RebuildSkeleton();
    }
    omp_set_num_threads(nBefore);
    state.counters["stitches"] = static_cast<double>(vStitches.size());
    state.counters["bands"] = static_cast<double>(tree.Bands());
    state.counters["places"] = static_cast<double>(tree.Places());
}
BENCHMARK(BM_StitchRebuildPass)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneStitchEdit(benchmark::State& state)
{
    const int nBefore = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SStitchedMeshes tree;
    CStitchNode* p = tree.Stitches().front();
    p->RefreshNodeProperties();
    const SPropertyRecord& rRecord = p->GetPropertyRecords()[static_cast<size_t>(CStitchNode::eHeight)];
    EyeProperty* pRow = p->FindProperty(rRecord.m_strName);
    if (pRow == nullptr)
    {
        state.SkipWithError("the stitch has no height row");
        return;
    }
    bool bHigh = false;
    int nComputed = 0;
    for (auto _ : state)
    {
        bHigh = !bHigh;
        const float fHeight = bHigh ? 0.6f : 0.5f;
        if (pRow->IsSplineProperty())
            static_cast<CSplineProperty*>(pRow)->SetValue(fHeight);
        else
            pRow->SetReal(fHeight);
        p->EyePropertyContainer::Update();
        nComputed += tree.model.ComputeModel() ? 1 : 0;
    }
    omp_set_num_threads(nBefore);
    state.counters["computed"] = static_cast<double>(nComputed);
    state.counters["bands"] = static_cast<double>(tree.Bands());
    state.counters["band_triangles"] = static_cast<double>(p->GetLodData(0)->m_cBandSkin.GetTriangleCount());
    // The stitch's height after the last edit: the generator's 0.5 plus the node's edit.
    state.counters["height"] = static_cast<double>(p->GetValueFloat(CStitchNode::eHeight));
}
BENCHMARK(BM_OneStitchEdit)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    UsePassiveThreadWaiting(argv);
    ConfigureProcessHeap();
    QCoreApplication cApplication(argc, argv);
    CStitchBenchApp cApp;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
