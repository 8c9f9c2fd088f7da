// A subdivision cage of 10,000 control quads (a closed-around tube of 100 rings of 100 quads, one
// source) refined to level 2: the cage's whole pass (weld, checks, OpenSubdiv's refinement and the
// output into the source's skin) on 1 and 8 threads, with the refined layout of the pass before (what
// a change of points or values meets) and with a new one, and OpenSubdiv's bare uniform refinement of the
// same mesh (topology, refinement and the positions of every level) for comparison.

#include "bench/BenchApp.h"
#include "generators/cage/CageNode.h"
#include "generators/cap/CapNode.h"
#include "tests/support/RefinerPoint.h"
#include "tests/support/SkinChecksum.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <benchmark/benchmark.h>

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int c_nRings = 101;
constexpr int c_nSides = 100;
constexpr int c_nLevel = 2;

EyeVec3 TubePoint(int r, int s)
{
    const float a = 6.2831853f * static_cast<float>(s % c_nSides) / static_cast<float>(c_nSides);
    const float fRadius = 1.0f + 0.2f * std::sin(0.3f * static_cast<float>(r));
    return EyeVec3(fRadius * std::cos(a), fRadius * std::sin(a), 0.1f * static_cast<float>(r));
}

// A source listing the tube's quads.
class CTubeSource : public CCapNode
{
  public:
    CTubeSource()
    {
        for (int r = 0; r + 1 < c_nRings; ++r)
            for (int s = 0; s < c_nSides; ++s)
            {
                SCageSourceQuad sQuad;
                sQuad.m_pNode = this;
                const EyeVec3 P[4] = {TubePoint(r, s), TubePoint(r, s + 1), TubePoint(r + 1, s + 1),
                                      TubePoint(r + 1, s)};
                for (int c = 0; c < 4; ++c)
                {
                    sQuad.m_aCorners[c].m_vPosition = P[c];
                    sQuad.m_aCorners[c].m_vTexCoords =
                        EyeVec2(static_cast<float>(s + (c == 1 || c == 2 ? 1 : 0)) / c_nSides,
                                static_cast<float>(r + (c >= 2 ? 1 : 0)) / c_nRings);
                }
                m_vCageQuads.push_back(sQuad);
            }
    }
    bool NeedsPrepass() override { return true; }
};

// range(1) 1: the cage forgets its refined layout before each pass, as after a change of the quads.
void BM_CagePass(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    const bool bNewLayout = state.range(1) != 0;
    const int nBefore = omp_get_max_threads();
    omp_set_num_threads(nThreads);
    CTubeSource cSource;
    CCageNode cCage;
    cCage.m_aDerivedValues[CCageNode::eSubdivisionLevel].SetInt(c_nLevel);
    cCage.m_aDerivedValues[CCageNode::eSubdivisionRelax].SetFloat(0.0f);
    for (auto _ : state)
    {
        if (bNewLayout)
            cCage.m_pTopology.reset();
        cCage.ResetCage();
        cCage.AddCageSource(&cSource);
        cCage.RebuildCage();
        benchmark::DoNotOptimize(cSource.m_sLod0.m_cLip.m_uiNumVertices);
    }
    omp_set_num_threads(nBefore);
    // A pass that wrote nothing measured nothing.
    if (cSource.m_sLod0.m_cLip.GetTriangleCount() == 0)
        state.SkipWithError("the cage wrote no triangles");
    state.counters["control_quads"] = static_cast<double>(cSource.m_vCageQuads.size());
    state.counters["triangles"] = static_cast<double>(cSource.m_sLod0.m_cLip.GetTriangleCount());
    // The sum over what the pass wrote into the skin, folded to 32 bits (a counter is a double): the same
    // figure before and after a change to the pass says its output stayed.
    const uint64_t uiSum = SkinChecksum(cSource.m_sLod0.m_cLip);
    state.counters["checksum"] = static_cast<double>(static_cast<uint32_t>(uiSum ^ (uiSum >> 32)));
}
BENCHMARK(BM_CagePass)
    ->ArgNames({"threads", "new_layout"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

using SPoint = SRefinerPoint;

void BM_BareOpenSubdivRefinement(benchmark::State& state)
{
    using namespace OpenSubdiv;
    // The same welded tube: one point per ring and side.
    std::vector<SPoint> vControl;
    for (int r = 0; r < c_nRings; ++r)
        for (int s = 0; s < c_nSides; ++s)
        {
            const EyeVec3 P = TubePoint(r, s);
            vControl.push_back({{P.x, P.y, P.z}});
        }
    std::vector<int> vFaces;
    for (int r = 0; r + 1 < c_nRings; ++r)
        for (int s = 0; s < c_nSides; ++s)
        {
            const int t = (s + 1) % c_nSides;
            vFaces.insert(vFaces.end(), {r * c_nSides + s, r * c_nSides + t, (r + 1) * c_nSides + t,
                                         (r + 1) * c_nSides + s});
        }
    std::vector<int> vCounts(vFaces.size() / 4, 4);
    size_t nFaces = 0;
    for (auto _ : state)
    {
        Far::TopologyDescriptor sDescriptor;
        sDescriptor.numVertices = static_cast<int>(vControl.size());
        sDescriptor.numFaces = static_cast<int>(vCounts.size());
        sDescriptor.numVertsPerFace = vCounts.data();
        sDescriptor.vertIndicesPerFace = vFaces.data();
        Sdc::Options sOptions;
        sOptions.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
        using TFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        std::unique_ptr<Far::TopologyRefiner> pRefiner(
            TFactory::Create(sDescriptor, TFactory::Options(Sdc::SCHEME_CATMARK, sOptions)));
        pRefiner->RefineUniform(Far::TopologyRefiner::UniformOptions(c_nLevel));
        std::vector<SPoint> vAll(static_cast<size_t>(pRefiner->GetNumVerticesTotal()));
        std::copy(vControl.begin(), vControl.end(), vAll.begin());
        Far::PrimvarRefiner cPrimvar(*pRefiner);
        SPoint* pSource = vAll.data();
        for (int L = 1; L <= c_nLevel; ++L)
        {
            SPoint* pDestination = pSource + pRefiner->GetLevel(L - 1).GetNumVertices();
            cPrimvar.Interpolate(L, pSource, pDestination);
            pSource = pDestination;
        }
        nFaces = static_cast<size_t>(pRefiner->GetLevel(c_nLevel).GetNumFaces());
        benchmark::DoNotOptimize(vAll.data());
    }
    state.counters["faces"] = static_cast<double>(nFaces);
}
BENCHMARK(BM_BareOpenSubdivRefinement)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
