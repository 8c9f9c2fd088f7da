// Band stitches on 50 round trunks, each joining its trunk to a top branch: the stitch rebuild pass over
// all 50 (each gives back what it took from its trunk and top and builds its parent piece, band, child
// piece and blend skin again) at 1 and 8 threads, and one stitch edit (the stitch's own compute and
// rebuild; the trunk and top it joins keep their skins).
//
// The stitches stand on branches: the branch-mesh and converted-mesh parents are not in this build.

#include "bench/BenchApp.h"
#include "generators/branch/BranchNode.h"
#include "generators/stitch/StitchNode.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <vector>

namespace
{
constexpr int c_nStitches = 50;

struct SStitchedTrunks
{
    SStitchedTrunks()
    {
        CGenerator* pTrunks = Add<CBranchNode>(model.FindTreeGenerator(), "Trunks");
        Set(pTrunks, "Generation:Frequency", static_cast<float>(c_nStitches));
        Round(pTrunks, 8.0f, 1.0f);
        Set(pTrunks, "Spine:Orientation:Start angle", 0.5f);
        pStitches = Add<CStitchNode>(pTrunks, "Stitches");
        Set(pStitches, "Generation:Frequency", 1.0f);
        pStitches->FindProperty("Settings:Style")->SetInt(CStitchNode::eStyleBand);
        pStitches->EyePropertyContainer::Update();
        Set(pStitches, "Blend Region:Height", 0.5f);
        CGenerator* pTops = Add<CBranchNode>(pStitches, "Tops");
        Round(pTops, 3.0f, 0.6f);
        Set(pTops, "Generation:Frequency", 1.0f);
        Set(pTops, "Spine:Orientation:Start angle", 0.5f);
        model.MarkAllDirty();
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
    static void Round(CGenerator* pGenerator, float fLength, float fRadius)
    {
        CSplineProperty* pRadius =
            static_cast<CSplineProperty*>(pGenerator->FindProperty("Skin:Radius:Absolute"));
        pRadius->GetProfileSpline().SetPreset(1);
        pRadius->NotifyChanged();
        Set(pGenerator, "Skin:Radius:Absolute", fRadius);
        Set(pGenerator, "Skin:Radius:+ % of parent", 0.0f);
        Set(pGenerator, "Spine:Length:Absolute", fLength);
        Set(pGenerator, "Spine:Length:+ % of parent", 0.0f);
        Set(pGenerator, "Displacement:Amount", 0.0f);
        Set(pGenerator, "Spine:Noise:Early:Amount", 0.0f);
        Set(pGenerator, "Spine:Noise:Late:Amount", 0.0f);
        Set(pGenerator, "Segments:Radial:Absolute", 16.0f);
        Set(pGenerator, "Segments:Radial: + Relative", 0.0f);
    }
    std::vector<CStitchNode*> Stitches() const
    {
        std::vector<CStitchNode*> v;
        for (CNode* pNode : pStitches->GetNodes())
            v.push_back(static_cast<CStitchNode*>(pNode));
        return v;
    }
    int Bands() const
    {
        int n = 0;
        for (CStitchNode* p : Stitches())
            n += p->GetLodData(0)->m_cBandSkin.m_uiNumIndices > 0 ? 1 : 0;
        return n;
    }

    CTreeModel model;
    CGenerator* pStitches = nullptr;
};

void BM_StitchRebuildPass(benchmark::State& state)
{
    const int nBefore = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SStitchedTrunks tree;
    const std::vector<CStitchNode*> vStitches = tree.Stitches();
    for (auto _ : state)
        for (CStitchNode* p : vStitches)
        {
            p->m_bRebuildPending = true;
            p->PropagateGrowthStep(nullptr, 0.0f, false);
        }
    omp_set_num_threads(nBefore);
    state.counters["stitches"] = static_cast<double>(vStitches.size());
    state.counters["bands"] = static_cast<double>(tree.Bands());
}
BENCHMARK(BM_StitchRebuildPass)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneStitchEdit(benchmark::State& state)
{
    const int nBefore = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    SStitchedTrunks tree;
    CStitchNode* p = tree.Stitches().front();
    for (auto _ : state)
    {
        p->ComputeNode();
        p->PropagateGrowthStep(nullptr, 0.0f, false);
    }
    omp_set_num_threads(nBefore);
    state.counters["band_triangles"] = static_cast<double>(p->GetLodData(0)->m_cBandSkin.GetTriangleCount());
}
BENCHMARK(BM_OneStitchEdit)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
