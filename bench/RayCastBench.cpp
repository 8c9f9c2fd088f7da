// Ray casting against one skin of 100,000 triangles (a closed-side cylinder of 250 rings of 200
// quads): building its Embree scene, and a million ray queries against it, on one thread and on
// several (the argument).

#include "bench/BenchApp.h"
#include "model/geometry/RayCast.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Two benchmarks share one generated mesh: MakeCylinder fills a CSkin, CRayCast builds its scene
// from it, and BM_MillionRays sends the rays of SRays through Intersect. Mesh and rays are made
// before the timed loops, so BM_BuildScene times building and releasing a scene, and
// BM_MillionRays times queries against a scene built once. In both, the skin outlives the ray
// caster built from it. The sizes follow from these constants: 250 x 200 quads x 2 = 100,000
// triangles.
constexpr int c_nRings = 251;
constexpr int c_nSides = 200;
constexpr float c_fRadius = 1.0f;
constexpr float c_fHeight = 10.0f;
constexpr int c_nQueries = 1000000;

// The cylinder about the z axis from 0 to c_fHeight: (c_nRings - 1) x c_nSides quads, two triangles each.
std::unique_ptr<CSkin> MakeCylinder()
{
    auto pSkin = std::make_unique<CSkin>();
    // 251 x 200 = 50,200 vertices, stored ring after ring: side s of ring r is at r * 200 + s. The
    // index loop below relies on this order.
    pSkin->ResizeVertices(static_cast<uint32_t>(c_nRings * c_nSides));
    for (int r = 0; r < c_nRings; ++r)
        for (int s = 0; s < c_nSides; ++s)
        {
            const float fAngle = 6.2831853f * static_cast<float>(s) / static_cast<float>(c_nSides);
            SSkinVertex& rVertex = pSkin->m_pVertices[r * c_nSides + s];
            rVertex.m_vNormal = EyeVec3(std::cos(fAngle), std::sin(fAngle), 0.0f);
            // The product is formed in float before the division, so no integer division occurs: r
            // = 125 gives 5.0 and the last ring, r = 250, gives 10.0.
            rVertex.m_vPosition = rVertex.m_vNormal * c_fRadius +
                                  EyeVec3(0.0f, 0.0f, c_fHeight * static_cast<float>(r) / (c_nRings - 1));
        }
    std::vector<uint32_t> vIndices;
    vIndices.reserve(static_cast<size_t>((c_nRings - 1) * c_nSides * 6));
    for (int r = 0; r + 1 < c_nRings; ++r)
        for (int s = 0; s < c_nSides; ++s)
        {
            const uint32_t a = static_cast<uint32_t>(r * c_nSides + s);
            // The modulo closes the side: after s = 199 comes side 0 of the same ring, so no ring
            // stores its first vertex twice.
            const uint32_t b = static_cast<uint32_t>(r * c_nSides + (s + 1) % c_nSides);
            const uint32_t c = a + c_nSides;
            const uint32_t d = b + c_nSides;
            // Both triangles share the diagonal a-d and run counter-clockwise seen from outside,
            // in agreement with the outward vertex normals.
            vIndices.insert(vIndices.end(), {a, b, d, a, d, c});
        }
    pSkin->ResizeTriangleIndices(static_cast<uint32_t>(vIndices.size()));
    for (size_t i = 0; i < vIndices.size(); ++i)
        pSkin->m_pIndices[i] = vIndices[i];
    return pSkin;
}

// Rays from points around the cylinder towards random points near its axis: nearly every ray hits.
struct SRays
{
    SRays()
    {
        // The fixed seed repeats the same rays for each thread count, so the timings compare equal
        // work.
        std::mt19937 cRandom(11);
        std::uniform_real_distribution<float> cUnit(0.0f, 1.0f);
        m_vOrigins.resize(c_nQueries);
        m_vDirections.resize(c_nQueries);
        for (int i = 0; i < c_nQueries; ++i)
        {
            const float fAngle = 6.2831853f * cUnit(cRandom);
            const EyeVec3 vOrigin(3.0f * std::cos(fAngle), 3.0f * std::sin(fAngle),
                                  12.0f * cUnit(cRandom) - 1.0f);
            // Targets lie at most about 0.57 from the axis, inside the radius of 1, while origins
            // lie at 3. An origin with z between 0 and 10 therefore must cross the side; one
            // beyond an end may enter through the opening.
            const EyeVec3 vTarget(0.8f * cUnit(cRandom) - 0.4f, 0.8f * cUnit(cRandom) - 0.4f,
                                  c_fHeight * cUnit(cRandom));
            m_vOrigins[static_cast<size_t>(i)] = vOrigin;
            // Not normalised: the length is the distance from origin to target.
            m_vDirections[static_cast<size_t>(i)] = vTarget - vOrigin;
        }
    }
    std::vector<EyeVec3> m_vOrigins;
    std::vector<EyeVec3> m_vDirections;
};

void BM_BuildScene(benchmark::State& state)
{
    std::unique_ptr<CSkin> pSkin = MakeCylinder();
    for (auto _ : state)
    {
        CRayCast cRayCast;
        cRayCast.Build(pSkin.get());
        if (!cRayCast.HasGeometry())
            state.SkipWithError("no geometry");
        // Released inside the loop, so each pass times the teardown too.
        cRayCast.Release();
    }
    state.counters["triangles"] = static_cast<double>(pSkin->m_uiNumIndices / 3);
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MillionRays(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    std::unique_ptr<CSkin> pSkin = MakeCylinder();
    const SRays sRays;
    CRayCast cRayCast;
    cRayCast.Build(pSkin.get());
    int64_t nHits = 0;
    for (auto _ : state)
    {
        // Reset in each pass, so hit_fraction describes the last pass and not a sum over passes.
        nHits = 0;
#pragma omp parallel for num_threads(nThreads) schedule(static) reduction(+ : nHits)
        // Each iteration has its own sHit, and the reduction gives each thread a private nHits, so
        // the threads share only the scene and the ray arrays.
        for (int i = 0; i < c_nQueries; ++i)
        {
            SRayHit sHit;
            if (cRayCast.Intersect(sRays.m_vOrigins[static_cast<size_t>(i)],
                                   sRays.m_vDirections[static_cast<size_t>(i)], sHit, FLT_MAX))
                ++nHits;
        }
        benchmark::DoNotOptimize(nHits);
    }
    cRayCast.Release();
    // The library multiplies the count by the iterations and divides by the elapsed time: passes
    // of 0.5 s report 2,000,000 rays per second.
    state.counters["rays_per_second"] =
        benchmark::Counter(static_cast<double>(c_nQueries), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["hit_fraction"] = static_cast<double>(nHits) / c_nQueries;
}
BENCHMARK(BM_MillionRays)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
