// Ambient occlusion of the largest sample model at the light's default quality, from scratch: the
// occlusion volume is rendered and built anew and sampled into every batch's vertices. The counters
// split the build into its steps (the same functions on the same sizes): the views, the depth
// conversion with the silhouette widening, the cell fill, the smoothing, and the rest (rendering the
// 64 views and reading the depth back). Runs under a display (xvfb-run) for OpenGL.

#include "bench/BenchApp.h"
#include "model/file/TreeDocument.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "scene/AmbientOcclusion.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSurfaceFormat>

#include <chrono>

#include <benchmark/benchmark.h>

namespace
{




void BM_AmbientOcclusion(benchmark::State& state)
{
    if (g_pBenchContext == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under a display)");
        return;
    }
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    CTreeDocument cDocument;
    pApp->m_pDocument = &cDocument;
    cDocument.Open(LargestSample().toStdString(), false);
    pApp->m_pDocument = nullptr;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    // The tree computed with its batches, as the viewport or an export has it before the bake.
    if (!rModel.PrepareBatchExport(nullptr) || rModel.m_pOcclusion == nullptr)
    {
        state.SkipWithError("the preparation failed");
        return;
    }
    const int nQuality = GetLightAmbientOcclusionQuality(rModel.m_pLight);
    using TClock = std::chrono::steady_clock;
    double fBuild = 0.0, fSample = 0.0;
    for (auto _ : state)
    {
        TClock::time_point t = TClock::now();
        rModel.m_pOcclusion->BuildOcclusionVolume(nQuality);
        fBuild = MillisecondsSince(t);
        t = TClock::now();
        rModel.ComputeVertexAmbientOcclusion();
        fSample = MillisecondsSince(t);
    }
    state.counters["quality"] = nQuality;
    state.counters["build_ms"] = fBuild;
    state.counters["vertices_ms"] = fSample;

    // The CPU steps of the build again, on images of the build's sizes.
    const SOcclusionQuality s = GetOcclusionQuality(nQuality);
    EyeVec3 vMin, vExtent;
    GetOcclusionBox(rModel.GetBoundingBox(), s.m_nGridSize, vMin, vExtent);
    TClock::time_point t = TClock::now();
    const std::vector<SOcclusionView> vViews = MakeOcclusionViews(nQuality, vMin, vExtent);
    const double fViews = MillisecondsSince(t);
    std::vector<float> vDepth(size_t(s.m_nFramebufferSide) * size_t(s.m_nFramebufferSide), 0.5f);
    t = TClock::now();
    ConvertOcclusionDepth(vDepth, vViews, s.m_nFramebufferSide, s.m_nTileSide);
    WidenOcclusionSilhouettes(vDepth, s.m_nFramebufferSide);
    const double fDepth = MillisecondsSince(t);
    std::vector<SOcclusionCell> vVolume;
    t = TClock::now();
    FillOcclusionVolume(vVolume, s.m_nGridSize, vMin, vExtent, vViews, vDepth, s.m_nFramebufferSide,
                        s.m_nTileSide);
    const double fFill = MillisecondsSince(t);
    t = TClock::now();
    SmoothOcclusionVolume(vVolume, s.m_nGridSize, s.m_nSmoothingPasses);
    const double fSmooth = MillisecondsSince(t);
    state.counters["views_ms"] = fViews;
    state.counters["depth_ms"] = fDepth;
    state.counters["fill_ms"] = fFill;
    state.counters["smooth_ms"] = fSmooth;
    state.counters["render_ms"] = fBuild - fViews - fDepth - fFill - fSmooth;
}
BENCHMARK(BM_AmbientOcclusion)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunGLBenchmarks(argc, argv);
}
