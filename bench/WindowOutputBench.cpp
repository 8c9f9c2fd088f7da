// The thumbnail a save renders of the largest sample in the real main window: a 512 x 512 multisampled
// picture of the settled tree whose bark is filtered anisotropically (the window's own x16). On a
// software OpenGL (llvmpipe) slivers seen edge-on once made it read billions of texels (minutes per
// save); it takes a few seconds. Runs on a virtual display (xvfb-run), as the view needs OpenGL.

#include "app/ImageRenderThumbnail.h"
#include "app/MainWindow.h"
#include "assets/TextureFiltering.h"
#include "eye/EyeProperty.h"
#include "platform/ProcessHeap.h"
#include "platform/ThreadWaiting.h"
#include "render/TreeWindow.h"
#include "support/SettledTree.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
std::unique_ptr<MainWindow> g_pWindow;

// The largest model of the samples folder.
QString LargestSample()
{
    const QDir cSamples(QString(GROVIX_SOURCE_DIR) + "/samples");
    QFileInfo cLargest;
    for (const QFileInfo& cFile : cSamples.entryInfoList({"*.gxm"}, QDir::Files))
        if (cFile.size() > cLargest.size())
            cLargest = cFile;
    return cLargest.absoluteFilePath();
}

void BM_ModelThumbnail(benchmark::State& state)
{
    if (!g_pWindow->OpenModelFile(LargestSample(), false, false))
    {
        state.SkipWithError("the sample does not open");
        return;
    }
    CTreeWindow* pTree = g_pWindow->GetCurrentTreeWindow(true);
    pTree->FindProperty("General Rendering:Anisotropic filtering")->SetInt(4);
    pTree->Compute();
    if (!WaitForSettledTree(*g_pWindow, pTree->m_cTreeModel) ||
        GetTextureAnisotropyLevel(pTree->m_cTreeModel.GetAssets()) != 4)
    {
        state.SkipWithError("the tree did not settle with its bark filtered x16");
        return;
    }
    double dBytes = 0.0;
    for (auto _ : state)
    {
        const QByteArray aJpeg = RenderModelThumbnail(pTree);
        if (QImage::fromData(aJpeg, "JPG").isNull())
            state.SkipWithError("no thumbnail");
        dBytes = aJpeg.size();
    }
    state.counters["jpeg_bytes"] = dBytes;
}
BENCHMARK(BM_ModelThumbnail)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    UsePassiveThreadWaiting(argv);
    ConfigureProcessHeap();
    QApplication cApplication(argc, argv);
    // Settings of this run stay out of the user's store.
    QTemporaryDir cSettingsDir;
    for (QSettings::Scope eScope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, eScope, cSettingsDir.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_pWindow = std::make_unique<MainWindow>(true, false);
    g_pWindow->resize(1280, 900);
    g_pWindow->show();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pWindow.reset();
    return 0;
}
