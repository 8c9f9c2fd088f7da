// The command-line export of the largest sample model to OBJ: the whole program run, and its three
// phases in the process (opening the model file, computing the tree, writing OBJ, MTL and material
// file).

#include "bench/BenchApp.h"
#include "export/ExportManager.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// The largest model file of the samples folder beside the build's bin folder.
QString LargestSample()
{
    const QDir cSamples(QCoreApplication::applicationDirPath() + "/../samples");
    QString strLargest;
    qint64 nLargest = -1;
    for (const QFileInfo& cInfo : cSamples.entryInfoList({"*.gxm"}, QDir::Files))
        if (cInfo.size() > nLargest)
        {
            nLargest = cInfo.size();
            strLargest = cInfo.absoluteFilePath();
        }
    return strLargest;
}

void BM_CommandLineExportObj(benchmark::State& state)
{
    QTemporaryDir cFolder;
    const QString strSample = LargestSample();
    for (auto _ : state)
    {
        QProcess cProcess;
        QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
        // The export renders with OpenGL, which the offscreen platform lacks: it serves only where
        // there is no display at all.
        if (!cEnvironment.contains("DISPLAY"))
            cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
        cProcess.setProcessEnvironment(cEnvironment);
        cProcess.start(QCoreApplication::applicationDirPath() + "/grovix",
                       {strSample, "-export", cFolder.filePath("tree.obj")});
        if (!cProcess.waitForFinished(120000) || cProcess.exitCode() != 0)
            state.SkipWithError("the export failed");
    }
}
BENCHMARK(BM_CommandLineExportObj)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSample(benchmark::State& state)
{
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    const std::string strSample = LargestSample().toStdString();
    for (auto _ : state)
    {
        CTreeDocument cDocument;
        pApp->m_pDocument = &cDocument;
        if (!cDocument.Open(strSample, false))
            state.SkipWithError("the sample did not open");
        pApp->m_pDocument = nullptr;
    }
}
BENCHMARK(BM_OpenSample)->Unit(benchmark::kMillisecond);

// Opens the sample once; the loop times what the command line does next.
void BM_ComputeSample(benchmark::State& state)
{
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    CTreeDocument cDocument;
    pApp->m_pDocument = &cDocument;
    cDocument.Open(LargestSample().toStdString(), false);
    for (auto _ : state)
    {
        cDocument.m_cTreeModel.MarkAllDirty();
        cDocument.m_cTreeModel.ComputeModel();
    }
    size_t uiNodes = 0;
    for (CGenerator* pGenerator : cDocument.m_cTreeModel.m_vGenerators)
        uiNodes += pGenerator->GetNodes().size();
    state.counters["nodes"] = static_cast<double>(uiNodes);
    pApp->m_pDocument = nullptr;
}
BENCHMARK(BM_ComputeSample)->Unit(benchmark::kMillisecond);

void BM_WriteObj(benchmark::State& state)
{
    CBenchApp* pApp = static_cast<CBenchApp*>(g_pSysApp);
    QTemporaryDir cFolder;
    CTreeDocument cDocument;
    pApp->m_pDocument = &cDocument;
    cDocument.Open(LargestSample().toStdString(), false);
    cDocument.m_cTreeModel.MarkAllDirty();
    cDocument.m_cTreeModel.ComputeModel();
    pApp->m_pDocument = nullptr;
    TAtlasAdjustments mapAdjustments;
    for (auto _ : state)
    {
        if (!CExportManager::Instance()->ExportTree(&cDocument.m_cTreeModel, SExportOptions(),
                                                    cFolder.filePath("tree.obj"), mapAdjustments))
            state.SkipWithError("the export failed");
    }
    state.counters["obj_bytes"] = static_cast<double>(QFileInfo(cFolder.filePath("tree.obj")).size());
}
BENCHMARK(BM_WriteObj)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
