// End to end: the program exports the sample model to FBX from the command line (mesh and game
// exports, with bones and spines by an option file), and Assimp reads the files back with the counts
// of the same model's OBJ and raw XML exports.

#include "ExportTestSupport.h"
#include "support/AssimpRestPose.h"
#include "support/FbxBinaryReader.h"
#include "support/ProgramRun.h"
#include "support/VertexCacheReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{
struct SFbxCounts
{
    bool bRead = false;
    size_t uiTriangles = 0;
    size_t uiVertices = 0;
    size_t uiBones = 0;
    unsigned uiUVChannels = 0;
    std::set<std::string> setMaterials;
    std::set<std::string> setNodes;
};

void CollectNodeNames(const aiNode* pNode, std::set<std::string>& rset)
{
    rset.insert(pNode->mName.C_Str());
    for (unsigned i = 0; i < pNode->mNumChildren; ++i)
        CollectNodeNames(pNode->mChildren[i], rset);
}

SFbxCounts ReadWithAssimp(const QString& strPath)
{
    SFbxCounts s;
    Assimp::Importer cImporter;
    const aiScene* pScene =
        cImporter.ReadFile(strPath.toStdString(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    EXPECT_NE(pScene, nullptr) << strPath.toStdString() << ": " << cImporter.GetErrorString();
    if (pScene == nullptr)
        return s;
    s.bRead = true;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        const aiMesh* pMesh = pScene->mMeshes[i];
        s.uiTriangles += pMesh->mNumFaces;
        s.uiVertices += pMesh->mNumVertices;
        s.uiBones += pMesh->mNumBones;
        s.uiUVChannels = std::max(s.uiUVChannels, pMesh->GetNumUVChannels());
    }
    for (unsigned i = 0; i < pScene->mNumMaterials; ++i)
    {
        aiString strName;
        pScene->mMaterials[i]->Get(AI_MATKEY_NAME, strName);
        s.setMaterials.insert(strName.C_Str());
    }
    CollectNodeNames(pScene->mRootNode, s.setNodes);
    return s;
}
} // namespace

TEST(FbxCommandLine, MeshAndGameExportsReadBackWithTheCountsOfTheirObjFiles)
{
    for (const char* szOption : {"-export", "-export_game"})
    {
        QTemporaryDir cFolder;
        const SProgramRun sFbx = RunProgramOffscreen(
            {SampleModelPath("Broadleaf.gxm"), szOption, cFolder.filePath("x.fbx")}, cFolder.path());
        ASSERT_EQ(sFbx.nExitCode, 0) << szOption << "\n" << sFbx.strOutput;
        // The OBJ export of the sample is shared with the other command-line tests of this process.
        const SSharedExport& sObj = SharedSampleExport("Broadleaf.gxm", szOption, "x.obj");
        ASSERT_EQ(sObj.sRun.nExitCode, 0) << sObj.sRun.strOutput;
        const bool bGame = std::string(szOption) == "-export_game";
        // The mesh export writes its material file beside it, the game export its game material file.
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(bGame ? "x.gxgmat" : "x.gxmat")));
        EXPECT_TRUE(
            QFileInfo::exists(QFileInfo(sObj.strFile).dir().filePath(bGame ? "x.gxgmat" : "x.gxmat")));

        const SFbxCounts sFromFbx = ReadWithAssimp(cFolder.filePath("x.fbx"));
        const SFbxCounts sFromObj = ReadWithAssimp(sObj.strFile);
        ASSERT_TRUE(sFromFbx.bRead && sFromObj.bRead);
        EXPECT_GT(sFromFbx.uiTriangles, 1000u);
        EXPECT_EQ(sFromFbx.uiTriangles, sFromObj.uiTriangles) << szOption;
        EXPECT_EQ(sFromFbx.uiVertices, sFromObj.uiVertices) << szOption;
        // Assimp names the OBJ's materials as the MTL does, and adds its own default one.
        std::set<std::string> setObjMaterials = sFromObj.setMaterials;
        setObjMaterials.erase("DefaultMaterial");
        EXPECT_EQ(sFromFbx.setMaterials, setObjMaterials) << szOption;
        // The root object is named after the file; games carry the lightmap coordinates as a third set.
        EXPECT_EQ(sFromFbx.setNodes.count("x"), 1u);
        EXPECT_EQ(sFromFbx.uiUVChannels, bGame ? 3u : 2u);

        SFbxFile sFile;
        std::string strError;
        ASSERT_TRUE(ReadFbxFile(cFolder.filePath("x.fbx").toStdString(), sFile, strError)) << strError;
        EXPECT_EQ(sFile.m_uiVersion, bGame ? 7300u : 7400u);
        const FbxRecord* pGlobal = FindFbxRecord(sFile.m_vRecords, "GlobalSettings");
        ASSERT_NE(pGlobal, nullptr);
        // Mesh exports turn to the default "Maya Y-Up"; game exports stay Z up.
        EXPECT_EQ(FindFbxProperty(*pGlobal, "UpAxis")->m_vValues.back().m_nInteger, bGame ? 2 : 1);
        const FbxRecord* pInfo = FindFbxRecord(sFile.m_vRecords, "FBXHeaderExtension/SceneInfo");
        ASSERT_NE(pInfo, nullptr);
        // The file of the tree window that shows the model.
        const FbxRecord* pFileName = FindFbxProperty(*pInfo, "Original|FileName");
        ASSERT_NE(pFileName, nullptr);
        EXPECT_EQ(
            QFileInfo(QString::fromStdString(pFileName->m_vValues.back().m_strBytes)).canonicalFilePath(),
            QFileInfo(SampleModelPath("Broadleaf.gxm")).canonicalFilePath());
        EXPECT_EQ(FindFbxProperty(*pInfo, "Original|ApplicationName")->m_vValues.back().m_strBytes,
                  "Grovix Vurudiz");
    }
}

// Refined surfaces (the subdivision branches' and the cage's skins) reach the FBX as they reach the OBJ.
TEST(FbxCommandLine, RefinedSurfacesReadBackWithTheCountsOfTheirObjFiles)
{
    for (const char* szSample : {"SubDivTree.gxm", "SmoothCactus.gxm"})
    {
        QTemporaryDir cFolder;
        const SProgramRun sFbx = RunProgramOffscreen(
            {SampleModelPath(szSample), "-export", cFolder.filePath("x.fbx")}, cFolder.path());
        ASSERT_EQ(sFbx.nExitCode, 0) << szSample << "\n" << sFbx.strOutput;
        const SSharedExport& sObj = SharedSampleExport(szSample, "-export", "x.obj");
        ASSERT_EQ(sObj.sRun.nExitCode, 0) << sObj.sRun.strOutput;
        const SFbxCounts sFromFbx = ReadWithAssimp(cFolder.filePath("x.fbx"));
        const SFbxCounts sFromObj = ReadWithAssimp(sObj.strFile);
        ASSERT_TRUE(sFromFbx.bRead && sFromObj.bRead) << szSample;
        EXPECT_GT(sFromFbx.uiTriangles, 1000u) << szSample;
        EXPECT_EQ(sFromFbx.uiTriangles, sFromObj.uiTriangles) << szSample;
        EXPECT_EQ(sFromFbx.uiVertices, sFromObj.uiVertices) << szSample;
    }
}

TEST(FbxCommandLine, BonesAndSpinesFromAnOptionFile)
{
    QTemporaryDir cFolder;
    QFile cOptions(cFolder.filePath("bones.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nIncludeBones=true\nIncludeBranchSpines=true\nFBXAxis=2\n");
    cOptions.close();
    // The same export a second time, into another folder, to compare the files.
    ASSERT_TRUE(QDir(cFolder.path()).mkdir("again"));
    for (const char* szFile : {"b.fbx", "b.xml", "again/b.fbx"})
    {
        const SProgramRun sRun =
            RunProgramOffscreen({SampleModelPath("Broadleaf.gxm"), "-export", cFolder.filePath(szFile),
                                 "-export_options", cOptions.fileName()},
                                cFolder.path());
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    }
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("b.xml").toUtf8().constData()));
    const int nBones = cDocument.child("GrovixRaw").child("Bones").attribute("Count").as_int();
    ASSERT_GT(nBones, 1);

    const SFbxCounts s = ReadWithAssimp(cFolder.filePath("b.fbx"));
    ASSERT_TRUE(s.bRead);
    // One end joint per bone of the export.
    int nEnds = 0;
    int nSpines = 0;
    for (const std::string& strName : s.setNodes)
    {
        nEnds += strName.rfind("Bone_", 0) == 0 && strName.size() > 4 &&
                 strName.substr(strName.size() - 4) == "_End";
        nSpines += strName.size() > 6 && strName.substr(strName.size() - 6) == "_Spine";
    }
    EXPECT_EQ(nEnds, nBones);
    EXPECT_GT(nSpines, 0);
    EXPECT_EQ(s.setNodes.count("Root"), 1u);
    EXPECT_GT(s.uiBones, 0u);
    {
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(cFolder.filePath("b.fbx").toStdString(), 0);
        ASSERT_NE(pScene, nullptr);
        // The skinned tree stays where it was modelled.
        EXPECT_LT(LargestRestPoseOffset(pScene), 1e-3f);
    }
    // Exporting the same tree again writes the same bytes.
    EXPECT_TRUE(ReadTextFile(cFolder.filePath("b.fbx")) == ReadTextFile(cFolder.filePath("again/b.fbx")));

    // Each spine curve: 3n - 2 control points of four values, knots as an open cubic.
    SFbxFile sFile;
    std::string strError;
    ASSERT_TRUE(ReadFbxFile(cFolder.filePath("b.fbx").toStdString(), sFile, strError)) << strError;
    const FbxRecord* pObjects = FindFbxRecord(sFile.m_vRecords, "Objects");
    ASSERT_NE(pObjects, nullptr);
    int nCurves = 0;
    for (const FbxRecord* pGeometry : FbxChildren(*pObjects, "Geometry"))
    {
        if (pGeometry->m_vValues.at(2).m_strBytes != "NurbsCurve")
            continue;
        ++nCurves;
        const std::vector<double>& vPoints =
            FindFbxRecord(pGeometry->m_vChildren, "Points")->m_vValues[0].m_vReals;
        const std::vector<double>& vKnots =
            FindFbxRecord(pGeometry->m_vChildren, "KnotVector")->m_vValues[0].m_vReals;
        ASSERT_EQ(vPoints.size() % 4, 0u);
        const size_t N = vPoints.size() / 4;
        EXPECT_EQ(N % 3, 1u);
        ASSERT_EQ(vKnots.size(), N + 4);
        if (N >= 4)
        {
            EXPECT_EQ(vKnots[3], 0.0);
            EXPECT_EQ(vKnots[4], N > 4 ? 1.0 : static_cast<double>(N) - 3.0);
            EXPECT_EQ(vKnots.back(), static_cast<double>(N) - 3.0);
        }
        // Inner control points lie a quarter and three quarters between their spine points.
        for (size_t i = 0; i + 3 < N; i += 3)
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(vPoints[(i + 1) * 4 + k],
                            0.75 * vPoints[i * 4 + k] + 0.25 * vPoints[(i + 3) * 4 + k], 1e-4);
    }
    EXPECT_EQ(nCurves, nSpines);
}

// The Sapling's looping wind, as every format takes it from the shared frames: a leaf corner moves
// smoothly from frame to frame, never flipping to the far side of its leaf in one step.
TEST(FbxCommandLine, LoopingWindFramesMoveWithoutJumps)
{
    QTemporaryDir cFolder;
    QFile cOptions(cFolder.filePath("wind.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write(
        "[Options]\nAnimationWind=true\nAnimationWindLoop=true\nAnimationFPS=30\nAnimationLength=10\n"
        "CacheFBXFormat=2\nAnimationWindStrengthFrom=1\nAnimationWindStrength=0.8\nGroupMaterial=true\n");
    cOptions.close();
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("Sapling.gxm"), "-export", cFolder.filePath("s.fbx"),
                             "-export_options", cOptions.fileName()},
                            cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    SFbxFile sFile;
    std::string strError;
    ASSERT_TRUE(ReadFbxFile(cFolder.filePath("s.fbx").toStdString(), sFile, strError)) << strError;
    const std::vector<SFbxCacheObject> vCaches = FindFbxCaches(sFile);
    ASSERT_FALSE(vCaches.empty());
    size_t uiMoving = 0;
    for (const SFbxCacheObject& rCache : vCaches)
    {
        SCacheData sData;
        ASSERT_TRUE(ReadPointCache2(rCache.m_strAbsoluteFileName, 30.0, sData, strError)) << strError;
        ASSERT_EQ(sData.m_vFrames.size(), 300u);
        const size_t uiPoints = sData.m_vFrames[0].m_vPoints.size() / 3;
        for (size_t i = 0; i < uiPoints; ++i)
        {
            std::vector<float> vSteps;
            for (size_t f = 1; f < sData.m_vFrames.size(); ++f)
            {
                const float* a = &sData.m_vFrames[f].m_vPoints[3 * i];
                const float* b = &sData.m_vFrames[f - 1].m_vPoints[3 * i];
                vSteps.push_back(std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                           (a[2] - b[2]) * (a[2] - b[2])));
            }
            std::vector<float> vSorted = vSteps;
            std::sort(vSorted.begin(), vSorted.end());
            const float fMedian = vSorted[vSorted.size() / 2];
            if (fMedian < 0.05f)
                continue;
            ++uiMoving;
            // A flip across the leaf is several times the usual step (7 times at the median 0.3); the
            // swaying and fluttering leaf stays within about three.
            const size_t uiLargest =
                static_cast<size_t>(std::max_element(vSteps.begin(), vSteps.end()) - vSteps.begin());
            EXPECT_LT(vSteps[uiLargest], 5.0f * fMedian)
                << rCache.m_strName << " point " << i << " frame " << uiLargest + 1 << " median " << fMedian;
        }
    }
    EXPECT_GT(uiMoving, 0u) << "the leaves move";
}
