// End to end: a sample exported from the command line carries the tree's ambient occlusion: the
// values are not all open, and the trunk's base is darker than the tips of the branches.

#include "support/ProgramRun.h"
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
// The mean of the second values of the lowest and of the highest twentieth of the pairs, by the first.
std::pair<float, float> BaseAndTips(std::vector<std::pair<float, float>> v)
{
    std::sort(v.begin(), v.end());
    const size_t k = std::max<size_t>(v.size() / 20, 1);
    float fBase = 0.0f, fTips = 0.0f;
    for (size_t i = 0; i < k && i < v.size(); ++i)
    {
        fBase += v[i].second / float(k);
        fTips += v[v.size() - 1 - i].second / float(k);
    }
    return {fBase, fTips};
}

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

// The Wavefront file carries the same occlusion as grey vertex colours, which an independent reader
// finds on every vertex.
TEST(AmbientOcclusionExport, ObjExportCarriesTheOcclusionAsVertexColours)
{
    QTemporaryDir cFolder;
    const QString strOut = cFolder.filePath("conifer.obj");
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("Conifer.gxm"), "-export", strOut}, cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strOut.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    // The tree's height runs along the longest side of its box.
    aiVector3D vMin(1e30f, 1e30f, 1e30f), vMax(-1e30f, -1e30f, -1e30f);
    for (unsigned m = 0; m < pScene->mNumMeshes; ++m)
        for (unsigned v = 0; v < pScene->mMeshes[m]->mNumVertices; ++v)
            for (unsigned a = 0; a < 3; ++a)
            {
                vMin[a] = std::min(vMin[a], pScene->mMeshes[m]->mVertices[v][a]);
                vMax[a] = std::max(vMax[a], pScene->mMeshes[m]->mVertices[v][a]);
            }
    unsigned nUp = 0;
    for (unsigned a = 1; a < 3; ++a)
        if (vMax[a] - vMin[a] > vMax[nUp] - vMin[nUp])
            nUp = a;
    std::vector<std::pair<float, float>> vPoints;
    float fDarkest = 1.0f;
    for (unsigned m = 0; m < pScene->mNumMeshes; ++m)
    {
        const aiMesh* pMesh = pScene->mMeshes[m];
        ASSERT_TRUE(pMesh->HasVertexColors(0)) << pMesh->mName.C_Str();
        for (unsigned v = 0; v < pMesh->mNumVertices; ++v)
        {
            const aiColor4D& c = pMesh->mColors[0][v];
            ASSERT_TRUE(c.r >= 0.0f && c.r <= 1.0f && c.r == c.g && c.r == c.b) << c.r << " " << c.g;
            fDarkest = std::min(fDarkest, c.r);
            vPoints.push_back({pMesh->mVertices[v][nUp], c.r});
        }
    }
    ASSERT_GT(vPoints.size(), 1000u);
    EXPECT_LT(fDarkest, 0.9f);
    const auto [fBase, fTips] = BaseAndTips(vPoints);
    EXPECT_LT(fBase, fTips - 0.05f) << "base " << fBase << ", tips " << fTips;
}
} // namespace
