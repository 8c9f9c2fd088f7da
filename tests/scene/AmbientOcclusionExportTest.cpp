// End to end: a sample exported from the command line to the raw XML format carries the tree's ambient
// occlusion (the values are not all open, and the trunk's base is darker than the tips of the
// branches); its OBJ export, whose format has no vertex colours, carries none.

#include "support/ProgramRun.h"
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
template <typename T> std::vector<T> ReadList(const pugi::xml_node& cNode)
{
    std::vector<T> v;
    std::istringstream cText(cNode.text().as_string());
    for (T t; cText >> t;)
        v.push_back(t);
    return v;
}

TEST(AmbientOcclusionExport, ExportedSampleIsDarkerAtTheTrunkBaseThanAtTheBranchTips)
{
    QTemporaryDir cFolder;
    const QString strOut = cFolder.filePath("conifer.xml");
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("Conifer.gxm"), "-export", strOut}, cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;

    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strOut.toUtf8().constData()));
    const pugi::xml_node cObject = cDocument.child("GrovixRaw").child("Objects").child("Object");
    ASSERT_TRUE(cObject);
    // The raw file is Y up: the height of a point is its Y.
    const std::vector<float> vHeights = ReadList<float>(cObject.child("Points").child("Y"));
    const std::vector<float> vOcclusion = ReadList<float>(cObject.select_node(".//AO").node());
    const std::vector<int> vTypes = ReadList<int>(cObject.select_node(".//GeometryType").node());
    ASSERT_GT(vOcclusion.size(), 1000u);
    ASSERT_EQ(vTypes.size(), vOcclusion.size());
    EXPECT_LT(*std::min_element(vOcclusion.begin(), vOcclusion.end()), 0.9f);

    // Each vertex's point, from the triangles' paired index lists.
    std::vector<int> vPointOf(vOcclusion.size(), -1);
    for (const pugi::xpath_node& cTriangles : cObject.select_nodes(".//Triangles"))
    {
        const std::vector<int> vPoints = ReadList<int>(cTriangles.node().child("PointIndices"));
        const std::vector<int> vVertices = ReadList<int>(cTriangles.node().child("VertexIndices"));
        for (size_t i = 0; i < std::min(vPoints.size(), vVertices.size()); ++i)
            if (vVertices[i] >= 0 && size_t(vVertices[i]) < vPointOf.size())
                vPointOf[size_t(vVertices[i])] = vPoints[i];
    }
    // Branch vertices (geometry type 0) by height: the lowest and the highest twentieth.
    std::vector<std::pair<float, float>> vBranch;
    for (size_t i = 0; i < vOcclusion.size(); ++i)
        if (vTypes[i] == 0 && vPointOf[i] >= 0 && size_t(vPointOf[i]) < vHeights.size())
            vBranch.push_back({vHeights[size_t(vPointOf[i])], vOcclusion[i]});
    ASSERT_GT(vBranch.size(), 200u);
    std::sort(vBranch.begin(), vBranch.end());
    const size_t k = vBranch.size() / 20;
    float fBase = 0.0f, fTips = 0.0f;
    for (size_t i = 0; i < k; ++i)
    {
        fBase += vBranch[i].second / float(k);
        fTips += vBranch[vBranch.size() - 1 - i].second / float(k);
    }
    EXPECT_LT(fBase, fTips - 0.05f) << "base " << fBase << ", tips " << fTips;
}

// Wavefront files have no vertex colours: the OBJ export of the same sample carries no occlusion, so
// it renders nothing for it and needs no OpenGL at all. Without a display (where no context can be
// made) it still succeeds, and its positions are three numbers each, which an independent reader takes
// without colours.
TEST(AmbientOcclusionExport, ObjExportCarriesNoOcclusionAndNeedsNoDisplay)
{
    QTemporaryDir cFolder;
    const QString strOut = cFolder.filePath("conifer.obj");
    SProgramRunOptions sOptions;
    sOptions.fnEnvironment = [](QProcessEnvironment& rEnvironment)
    {
        rEnvironment.remove("DISPLAY");
        rEnvironment.remove("WAYLAND_DISPLAY");
    };
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("Conifer.gxm"), "-export", strOut}, cFolder.path(), sOptions);
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;

    QFile cFile(strOut);
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly | QIODevice::Text));
    size_t uiPositions = 0;
    while (!cFile.atEnd())
    {
        const QByteArray cLine = cFile.readLine().trimmed();
        if (!cLine.startsWith("v "))
            continue;
        ++uiPositions;
        ASSERT_EQ(cLine.split(' ').size(), 4) << cLine.constData();
    }
    ASSERT_GT(uiPositions, 1000u);

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strOut.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    ASSERT_GT(pScene->mNumMeshes, 0u);
    for (unsigned m = 0; m < pScene->mNumMeshes; ++m)
        EXPECT_FALSE(pScene->mMeshes[m]->HasVertexColors(0)) << pScene->mMeshes[m]->mName.C_Str();
}
} // namespace
