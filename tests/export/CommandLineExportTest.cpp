// End to end: the program exports the sample models from the command line in batch mode, and the
// written files are read back; failures end with status 1 and a message.

#include "ExportTestSupport.h"
#include "model/file/TreeDocument.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "support/ProgramRun.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <set>

namespace
{
// The program beside the test program, or a launcher that starts it, with a further change to the
// environment where the case needs one.
SProgramRun RunProcess(const QString& strProgram, const QStringList& astrArguments,
                       const QString& strWorkFolder,
                       const std::function<void(QProcessEnvironment&)>& fnEnvironment = nullptr)
{
    SProgramRunOptions sOptions;
    sOptions.strProgram = strProgram;
    sOptions.nTimeoutMs = 120000;
    sOptions.fnEnvironment = fnEnvironment;
    return RunProgramOffscreen(astrArguments, strWorkFolder, sOptions);
}

using TestSupport::CSampleReadApp;

struct SBatchCounts
{
    bool bOpened = false;
    size_t uiBatches = 0;
    // Distinct skin vertices the batches' polygons use, and their triangles (a quad counts as two);
    // polygons whose corners lie on one line have no area and no place in a mesh file: they are
    // counted apart.
    size_t uiVertices = 0;
    size_t uiTriangles = 0;
    size_t uiFlatTriangles = 0;
    // Of those vertices, the ones that another vertex of the same material matches in position, normal
    // and texture coordinates: where two parts meet (a cap's lip on its branch, the sources of one cage
    // along their joint, a knot's rings) each part keeps its own vertex, and a reader that joins
    // identical vertices sees one.
    size_t uiTouchingVertices = 0;
};

// A used vertex as a mesh file carries it.
struct SFileVertex
{
    EyeVec3 vPosition;
    EyeVec3 vNormal;
    EyeVec2 vTexCoords;
};

// How many of the vertices have a twin: a position within fPositionTolerance and a normal and texture
// coordinates within 1e-4 (positions are sorted along x, so only a short run is compared).
size_t CountTouchingVertices(std::vector<SFileVertex>& vVertices, float fPositionTolerance)
{
    std::sort(vVertices.begin(), vVertices.end(),
              [](const SFileVertex& a, const SFileVertex& b) { return a.vPosition.x < b.vPosition.x; });
    std::vector<bool> vTouching(vVertices.size(), false);
    auto Near = [](const EyeVec3& a, const EyeVec3& b, float t)
    { return std::abs(a.x - b.x) <= t && std::abs(a.y - b.y) <= t && std::abs(a.z - b.z) <= t; };
    for (size_t i = 0; i < vVertices.size(); ++i)
        for (size_t j = i + 1; j < vVertices.size() &&
                               vVertices[j].vPosition.x - vVertices[i].vPosition.x <= fPositionTolerance;
             ++j)
        {
            const SFileVertex& a = vVertices[i];
            const SFileVertex& b = vVertices[j];
            if (Near(a.vPosition, b.vPosition, fPositionTolerance) && Near(a.vNormal, b.vNormal, 1e-5f) &&
                std::abs(a.vTexCoords.x - b.vTexCoords.x) <= 1e-5f &&
                std::abs(a.vTexCoords.y - b.vTexCoords.y) <= 1e-5f)
                vTouching[i] = vTouching[j] = true;
        }
    return static_cast<size_t>(std::count(vTouching.begin(), vTouching.end(), true));
}

bool HasArea(const EyeVec3& a, const EyeVec3& b, const EyeVec3& c)
{
    EyeVec3 u = b - a;
    EyeVec3 v = c - a;
    if (u.LengthSquared() > 0.0f)
        u = u * (1.0f / u.Length());
    if (v.LengthSquared() > 0.0f)
        v = v * (1.0f / v.Length());
    return u.Cross(v).LengthSquared() > 1e-9f;
}

// Opens the model with the library, computes it as a command-line export does and counts what the
// export context's batches hold (default options: the first level of detail, blends kept apart).
SBatchCounts CountModelExportBatches(const QString& strModel)
{
    SBatchCounts sCounts;
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.m_pDocument = &cDocument;
    sCounts.bOpened = cDocument.Open(strModel.toStdString(), false);
    cApp.m_pDocument = nullptr;
    if (!sCounts.bOpened)
        return sCounts;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    rModel.MarkAllDirty();
    rModel.ComputeModel();
    rModel.RebuildGeneratorBatches(0, false);
    CExportContext cContext(&rModel, SExportOptions());
    rModel.CollectExportData(cContext);
    sCounts.uiBatches = cContext.m_vBatches.size();
    std::map<int32_t, std::vector<SFileVertex>> mapMaterialVertices;
    EyeBounds cExtent;
    for (const SExportBatch& b : cContext.m_vBatches)
    {
        const CSkin* pSkin = b.m_pSkin;
        if (pSkin == nullptr || pSkin->m_pVertices == nullptr)
            continue;
        const bool bQuads = pSkin->m_pQuadIndices != nullptr && pSkin->m_uiNumQuadIndices > 0 &&
                            b.m_nEndQuadIndex > b.m_nFirstQuadIndex;
        const uint32_t* pIndices = bQuads ? pSkin->m_pQuadIndices : pSkin->m_pIndices;
        const uint32_t uiCorners = bQuads ? 4u : 3u;
        const int32_t nFirst = std::max(bQuads ? b.m_nFirstQuadIndex : b.m_nFirstTriangleIndex, 0);
        const int32_t nEnd =
            std::min(bQuads ? b.m_nEndQuadIndex : b.m_nEndTriangleIndex,
                     static_cast<int32_t>(bQuads ? pSkin->m_uiNumQuadIndices : pSkin->m_uiNumIndices));
        std::set<uint32_t> setVertices;
        auto P = [pSkin](uint32_t i) { return pSkin->m_pVertices[i].m_vPosition; };
        for (int32_t n = nFirst; n + static_cast<int32_t>(uiCorners) <= nEnd;
             n += static_cast<int32_t>(uiCorners))
        {
            const uint32_t* c = pIndices + n;
            const bool bFirst = HasArea(P(c[0]), P(c[1]), P(c[2]));
            const bool bSecond = bQuads && HasArea(P(c[0]), P(c[2]), P(c[3]));
            sCounts.uiTriangles += (bFirst ? 1u : 0u) + (bSecond ? 1u : 0u);
            sCounts.uiFlatTriangles += (bFirst ? 0u : 1u) + (bQuads && !bSecond ? 1u : 0u);
            if (bFirst)
                setVertices.insert({c[0], c[1], c[2]});
            if (bSecond)
                setVertices.insert({c[0], c[2], c[3]});
        }
        sCounts.uiVertices += setVertices.size();
        for (uint32_t i : setVertices)
        {
            const SSkinVertex& v = pSkin->m_pVertices[i];
            mapMaterialVertices[b.m_nMaterial].push_back({v.m_vPosition, v.m_vNormal, v.m_vTexCoords});
            cExtent.Include(v.m_vPosition);
        }
    }
    // A reader joins positions within a small share of the model's size.
    const float fTolerance = 1e-4f * std::max(1.0f, cExtent.IsValid() ? cExtent.GetSize().Length() : 0.0f);
    for (auto& [nMaterial, vVertices] : mapMaterialVertices)
        sCounts.uiTouchingVertices += CountTouchingVertices(vVertices, fTolerance);
    return sCounts;
}

QStringList SampleModels()
{
    const QDir cSamples(QCoreApplication::applicationDirPath() + "/../samples");
    QStringList astrModels;
    for (const QString& strName : cSamples.entryList({"*.gxm"}, QDir::Files, QDir::Name))
        astrModels << cSamples.filePath(strName);
    return astrModels;
}

// The smallest sample, for runs whose outcome does not depend on the tree (a failed or refused write,
// an option file, a missing display).
QString SmallSampleModel()
{
    return SampleModelPath("Sapling.gxm");
}
} // namespace

TEST(CommandLineExport, SampleModelsExportToObjAndRawXml)
{
    const QStringList astrModels = SampleModels();
    ASSERT_GE(astrModels.size(), 3);
    for (const QString& strModel : astrModels)
    {
        // The OBJ export of the sample is shared with the other command-line tests of this process.
        const SSharedExport& sObj = SharedSampleExport(QFileInfo(strModel).fileName(), "-export", "x.obj");
        const QString strObj = sObj.strFile;
        ASSERT_EQ(sObj.sRun.nExitCode, 0) << strModel.toStdString() << "\n" << sObj.sRun.strOutput;
        ASSERT_TRUE(QFileInfo::exists(strObj));
        const QString strMtlFile = QFileInfo(strObj).dir().filePath("x.mtl");
        ASSERT_TRUE(QFileInfo::exists(strMtlFile));
        const std::string strObjText = ReadTextFile(strObj);
        const std::string strMtl = ReadTextFile(strMtlFile);
        EXPECT_EQ(
            strObjText.rfind("# Wavefront Object File\n# Generated using Grovix tools\n\nmtllib x.mtl\n", 0),
            0u);
        for (const std::string& strLine : SplitLines(strObjText))
        {
            if (strLine.rfind("usemtl ", 0) == 0)
            {
                EXPECT_NE(strMtl.find("newmtl " + strLine.substr(7) + "\n"), std::string::npos) << strLine;
            }
        }

        // The independent reader sees the vertices and triangles the model's export batches hold.
        const SBatchCounts sBatches = CountModelExportBatches(strModel);
        ASSERT_TRUE(sBatches.bOpened) << strModel.toStdString();
        EXPECT_GT(sBatches.uiBatches, 0u);
        EXPECT_GT(sBatches.uiTriangles, 0u);
        const size_t uiFaces = CountLinesStartingWith(strObjText, "f ");
        {
            Assimp::Importer cImporter;
            const aiScene* pScene = cImporter.ReadFile(
                strObj.toStdString(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
            ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
            size_t uiSceneTriangles = 0;
            size_t uiSceneVertices = 0;
            for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
            {
                uiSceneTriangles += pScene->mMeshes[i]->mNumFaces;
                uiSceneVertices += pScene->mMeshes[i]->mNumVertices;
            }
            EXPECT_EQ(uiSceneTriangles, sBatches.uiTriangles);
            // Every vertex is read; only vertices where parts meet may be joined with their twins.
            if (sBatches.uiTouchingVertices == 0)
            {
                EXPECT_EQ(uiSceneVertices, sBatches.uiVertices);
            }
            EXPECT_LE(uiSceneVertices, sBatches.uiVertices);
            EXPECT_GE(uiSceneVertices, sBatches.uiVertices - sBatches.uiTouchingVertices);
        }

        // So is the raw XML export (both are the one-thread references of the thread-count test).
        const SSharedExport& sXml = SharedSampleExport(QFileInfo(strModel).fileName(), "-export", "x.xml");
        ASSERT_EQ(sXml.sRun.nExitCode, 0) << sXml.sRun.strOutput;
        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(sXml.strFile.toUtf8().constData()));
        const pugi::xml_node cRoot = cDocument.child("GrovixRaw");
        ASSERT_TRUE(cRoot);
        EXPECT_EQ(cRoot.attribute("Source").value(),
                  SampleModelPath(QFileInfo(strModel).fileName()).toStdString());
        // The raw XML holds what the OBJ holds, and so the model's export batches.
        auto Sum = [&cRoot](const char* szPath)
        {
            size_t uiSum = 0;
            for (const pugi::xpath_node& n : cRoot.select_nodes(szPath))
                uiSum += static_cast<size_t>(n.node().attribute("Count").as_int());
            return uiSum;
        };
        const size_t uiXmlTriangles = Sum("/GrovixRaw/Objects//Triangles");
        const size_t uiXmlQuads = Sum("/GrovixRaw/Objects//Quads");
        EXPECT_EQ(Sum("/GrovixRaw/Objects/Object/Points"), CountLinesStartingWith(strObjText, "v "));
        EXPECT_EQ(Sum("/GrovixRaw/Objects/Object/Vertices"), CountLinesStartingWith(strObjText, "vt "));
        EXPECT_EQ(Sum("/GrovixRaw/Objects/Object/Vertices"), sBatches.uiVertices);
        EXPECT_EQ(uiXmlTriangles + uiXmlQuads, uiFaces);
        EXPECT_EQ(uiXmlTriangles + 2 * uiXmlQuads, sBatches.uiTriangles);
        EXPECT_GE(cRoot.child("Objects").attribute("Count").as_int(), 1);
    }
}

// The file a sample exports to does not depend on the thread count: OBJ and raw XML written with
// several threads are byte for byte the files written with one (the shared one-thread exports).
TEST(CommandLineExport, SampleExportsAreTheSameFilesAtEveryThreadCount)
{
    const QStringList astrModels = SampleModels();
    ASSERT_GE(astrModels.size(), 3);
    auto Export = [](const QString& strModel, const QString& strFile, int nThreads)
    {
        QTemporaryDir cFolder;
        const QString strPath = cFolder.filePath(strFile);
        SProgramRunOptions sOptions;
        sOptions.nTimeoutMs = 120000;
        sOptions.fnEnvironment = [nThreads](QProcessEnvironment& rEnvironment)
        { rEnvironment.insert("OMP_NUM_THREADS", QString::number(nThreads)); };
        const SProgramRun sRun =
            RunProgramOffscreen({strModel, "-export", strPath}, cFolder.path(), sOptions);
        EXPECT_EQ(sRun.nExitCode, 0) << strModel.toStdString() << "\n" << sRun.strOutput;
        return ReadTextFile(strPath);
    };
    for (const QString& strSampleFile : astrModels)
        for (const char* szFile : {"x.obj", "x.xml"})
        {
            // The same model path as the shared export's: the raw XML names its source.
            const QString strName = QFileInfo(strSampleFile).fileName();
            const QString strModel = SampleModelPath(strName);
            SCOPED_TRACE(strModel.toStdString() + " " + szFile);
            const SSharedExport& sOne = SharedSampleExport(strName, "-export", szFile);
            ASSERT_EQ(sOne.sRun.nExitCode, 0) << sOne.sRun.strOutput;
            const std::string strOne = ReadTextFile(sOne.strFile);
            ASSERT_GT(strOne.size(), 1000u);
            for (int nThreads : {3, 8})
                EXPECT_TRUE(Export(strModel, szFile, nThreads) == strOne) << nThreads << " threads";
        }
}

TEST(CommandLineExport, GameExportsLeaveTheirFiles)
{
    QTemporaryDir cFolder;
    const SProgramRun sRun =
        RunProgramOffscreen({SmallSampleModel(), "-export_game", cFolder.filePath("g.obj")}, cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    const SProgramRun sXml =
        RunProgramOffscreen({SmallSampleModel(), "-export_game", cFolder.filePath("g.xml")}, cFolder.path());
    ASSERT_EQ(sXml.nExitCode, 0) << sXml.strOutput;
    for (const char* szFile : {"g.obj", "g.mtl", "g.gxgmat", "g.xml"})
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(szFile))) << szFile;
    EXPECT_EQ(ReadTextFile(cFolder.filePath("g.obj")).rfind("# Wavefront Object File\n", 0), 0u);
}

// The Cactus's game files hold its body and its atlas page, whose export names were one ("Cactus_Mat":
// the page is named after the file): read back by Assimp, every material of the OBJ and the FBX has a
// name of its own and a colour texture of its own, and each texture is there. The same runs print no
// line of the image libraries' (libtiff's unknown-tag questions and warnings) on either stream.
TEST(CommandLineExport, GameFilesKeepTheirMaterialsAndTexturesApartAndQuiet)
{
    for (const char* szFile : {"Cactus.obj", "Cactus.fbx"})
    {
        SCOPED_TRACE(szFile);
        QTemporaryDir cFolder;
        SProgramRunOptions sOptions;
        sOptions.bMergeErrors = true;
        const SProgramRun sRun =
            RunProgramOffscreen({SampleModelPath("Cactus.gxm"), "-export_game", cFolder.filePath(szFile)},
                                cFolder.path(), sOptions);
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
        for (const char* szNoise : {"TIFFFieldWithTag", "unknown tag", "Unknown field", "TIFFReadDirectory"})
            EXPECT_EQ(sRun.strOutput.find(szNoise), std::string::npos) << szNoise << "\n" << sRun.strOutput;
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(cFolder.filePath(szFile).toStdString(), 0);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        std::set<std::string> setNames, setColours;
        size_t uiMaterials = 0;
        for (unsigned i = 0; i < pScene->mNumMaterials; ++i)
        {
            const aiMaterial* pMaterial = pScene->mMaterials[i];
            aiString sName;
            pMaterial->Get(AI_MATKEY_NAME, sName);
            // Assimp's own stand-in for faces without a material.
            if (std::string(sName.C_Str()) == AI_DEFAULT_MATERIAL_NAME)
                continue;
            ++uiMaterials;
            EXPECT_TRUE(setNames.insert(sName.C_Str()).second) << "material " << sName.C_Str();
            aiString sColour;
            ASSERT_EQ(pMaterial->GetTexture(aiTextureType_DIFFUSE, 0, &sColour), aiReturn_SUCCESS)
                << sName.C_Str();
            const std::string strColour =
                QFileInfo(QString::fromUtf8(sColour.C_Str())).fileName().toStdString();
            EXPECT_TRUE(setColours.insert(strColour).second) << "texture " << strColour;
            EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strColour)))) << strColour;
        }
        EXPECT_EQ(uiMaterials, 2u);
    }
}

TEST(CommandLineExport, FailuresEndWithStatusOneAndAMessage)
{
    const QString strModel = SmallSampleModel();
    ASSERT_TRUE(QFileInfo::exists(strModel));
    QTemporaryDir cFolder;
    struct SCase
    {
        QStringList astrArguments;
        const char* szMessage;
    };
    const SCase aCases[] = {
        {{strModel, "-export", cFolder.filePath("missing/x.obj")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export", cFolder.filePath("missing/x.fbx")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export_game", cFolder.filePath("missing/x.fbx")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export", cFolder.filePath("missing/x.usd")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export_game", cFolder.filePath("missing/x.usd")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export", cFolder.filePath("missing/x.abc")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export_game", cFolder.filePath("missing/x.cgf")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export", cFolder.filePath("x.zzz")}, "<grovix error> No exporter found for file ["},
        {{strModel, "-export_game", cFolder.filePath("x.zzz")},
         "<grovix error> No game exporter found for file ["},
    };
    for (const SCase& c : aCases)
    {
        const SProgramRun sRun = RunProgramOffscreen(c.astrArguments, cFolder.path());
        EXPECT_EQ(sRun.nExitCode, 1) << c.astrArguments.join(' ').toStdString();
        EXPECT_NE(sRun.strOutput.find(c.szMessage), std::string::npos) << sRun.strOutput;
    }
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("missing")));
    EXPECT_TRUE(QDir(cFolder.path()).entryList({"x.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A folder that refuses new files: the export ends with status 1 and leaves nothing in it. The
// program runs as the test's own user, so this holds wherever the checkout is. A user whose
// privileges override file permissions (the super-user) runs it without those privileges; the model
// is copied into the test's folder first, where the program can read it without them. Where the
// privileges cannot be dropped (a write into the folder still succeeds that way), the case is skipped.
TEST(CommandLineExport, ReadOnlyFolderGivesStatusOne)
{
    QTemporaryDir cFolder;
    const QString strModel = cFolder.filePath("model.gxm");
    ASSERT_TRUE(QFile::copy(SmallSampleModel(), strModel));
    const QString strLocked = cFolder.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(strLocked));
    ASSERT_TRUE(QFile::setPermissions(strLocked, QFile::ReadOwner | QFile::ExeOwner));
    const auto Unlock = [&]
    { QFile::setPermissions(strLocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); };
    QString strProgram = QCoreApplication::applicationDirPath() + "/grovix";
    QStringList astrArguments = {strModel, "-export", strLocked + "/x.obj"};
    {
        QFile cProbe(strLocked + "/probe");
        if (cProbe.open(QIODevice::WriteOnly))
        {
            cProbe.close();
            cProbe.remove();
            const QString strSetpriv = QStandardPaths::findExecutable("setpriv");
            const QString strShell = QStandardPaths::findExecutable("sh");
            if (strSetpriv.isEmpty() || strShell.isEmpty())
            {
                Unlock();
                GTEST_SKIP() << "this user writes into read-only folders, and setpriv or sh is missing";
            }
            const QString strDropped = "-dac_override,-dac_read_search,-fowner";
            const QStringList astrDrop = {"--inh-caps=" + strDropped, "--bounding-set=" + strDropped};
            // The same drop around a shell: it must be refused the write into the folder, and still
            // reach the program and the model.
            const SProgramRun sProbe =
                RunProcess(strSetpriv,
                           astrDrop + QStringList{strShell, "-c",
                                                  "if ( : > \"$1\" ) 2>/dev/null; then echo wrote; "
                                                  "else echo refused; fi; "
                                                  "if [ -x \"$2\" ] && [ -r \"$3\" ]; then echo reached; fi",
                                                  "probe", strLocked + "/probe", strProgram, strModel},
                           cFolder.path());
            QFile::remove(strLocked + "/probe");
            if (sProbe.strOutput.find("refused") == std::string::npos)
            {
                Unlock();
                GTEST_SKIP() << "the privileges that override file permissions cannot be dropped here: "
                             << sProbe.strOutput;
            }
            if (sProbe.strOutput.find("reached") == std::string::npos)
            {
                Unlock();
                GTEST_SKIP() << "without the privileges that override file permissions the program "
                                "cannot be reached: "
                             << strProgram.toStdString();
            }
            astrArguments = astrDrop + QStringList{strProgram} + astrArguments;
            strProgram = strSetpriv;
        }
    }
    const SProgramRun sRun = RunProcess(strProgram, astrArguments, cFolder.path());
    Unlock();
    EXPECT_EQ(sRun.nExitCode, 1) << sRun.strOutput;
    EXPECT_NE(sRun.strOutput.find("<grovix error> Something went wrong when exporting"), std::string::npos)
        << sRun.strOutput;
    EXPECT_TRUE(QDir(strLocked).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// On the display's own platform an OBJ export starts without OpenGL; when its options ask for a step
// that renders (a wind animation), the run starts again with OpenGL and still writes its files, with
// nothing printed twice.
TEST(CommandLineExport, ObjExportsOnTheDisplayRenderOnlyWhenTheirOptionsAsk)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    struct SCase
    {
        const char* szName;
        const char* szOptions; // null: no option file
    };
    for (const SCase& c :
         {SCase{"defaults", nullptr}, SCase{"wind animation", "[Options]\nAnimationWind=true\n"}})
    {
        SCOPED_TRACE(c.szName);
        QTemporaryDir cFolder;
        QStringList astrArguments = {SampleModelPath("Sapling.gxm"), "-export", cFolder.filePath("tree.obj")};
        if (c.szOptions != nullptr)
        {
            QFile cOptions(cFolder.filePath("options.ini"));
            ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
            cOptions.write(c.szOptions);
            cOptions.close();
            astrArguments << "-export_options" << cOptions.fileName();
        }
        const SProgramRun sRun = RunProcess(QString(), astrArguments, cFolder.path(),
                                            [](QProcessEnvironment& rEnvironment)
                                            { rEnvironment.insert("QT_QPA_PLATFORM", "xcb"); });
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
        EXPECT_EQ(sRun.strOutput, "");
        const std::string strObj = ReadTextFile(cFolder.filePath("tree.obj"));
        EXPECT_GT(CountLinesStartingWith(strObj, "v "), 100u);
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("tree.mtl")));
    }
    // Drawing nothing, the export needs no display connection at all: with the display gone it still
    // writes its files, and one whose options draw does not get past the connection.
    {
        int nGone = 90;
        while (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(nGone)))
            ++nGone;
        for (const bool bDraws : {false, true})
        {
            SCOPED_TRACE(bDraws ? "drawing" : "not drawing");
            QTemporaryDir cFolder;
            QStringList astrArguments = {SampleModelPath("Sapling.gxm"), "-export",
                                         cFolder.filePath("tree.obj")};
            if (bDraws)
            {
                QFile cOptions(cFolder.filePath("options.ini"));
                ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
                cOptions.write("[Options]\nAnimationWind=true\n");
                cOptions.close();
                astrArguments << "-export_options" << cOptions.fileName();
            }
            const SProgramRun sRun = RunProcess(QString(), astrArguments, cFolder.path(),
                                                [nGone](QProcessEnvironment& rEnvironment)
                                                {
                                                    rEnvironment.insert("QT_QPA_PLATFORM", "xcb");
                                                    rEnvironment.insert("DISPLAY", QString(":%1").arg(nGone));
                                                });
            if (bDraws)
            {
                EXPECT_NE(sRun.nExitCode, 0) << sRun.strOutput;
            }
            else
            {
                ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
                EXPECT_GT(CountLinesStartingWith(ReadTextFile(cFolder.filePath("tree.obj")), "v "), 100u);
                EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("Stem.png")));
            }
        }
    }
    // A model that cannot be opened is reported once: its tree window goes without asking for OpenGL,
    // so the run does not start again.
    QTemporaryDir cFolder;
    const SProgramRun sMissing = RunProcess(
        QString(), {cFolder.filePath("gone.gxm"), "-export", cFolder.filePath("tree.obj")}, cFolder.path(),
        [](QProcessEnvironment& rEnvironment) { rEnvironment.insert("QT_QPA_PLATFORM", "xcb"); });
    EXPECT_EQ(sMissing.nExitCode, 1) << sMissing.strOutput;
    const std::string strError = "<grovix error> File [";
    const size_t uiFirst = sMissing.strOutput.find(strError);
    EXPECT_NE(uiFirst, std::string::npos) << sMissing.strOutput;
    EXPECT_EQ(sMissing.strOutput.find(strError, uiFirst + 1), std::string::npos) << sMissing.strOutput;
}

// Without a display the export's OpenGL context cannot be made: the run says so in the program's
// error form and ends with status 1. Where the platform makes one all the same, the export succeeds.
TEST(CommandLineExport, NoDisplayIsAnErrorOrAnExport)
{
    QTemporaryDir cFolder;
    const QString strTarget = cFolder.filePath("x.obj");
    const SProgramRun sRun = RunProcess(QCoreApplication::applicationDirPath() + "/grovix",
                                        {SmallSampleModel(), "-export", strTarget}, cFolder.path(),
                                        [](QProcessEnvironment& rEnvironment)
                                        {
                                            rEnvironment.remove("DISPLAY");
                                            rEnvironment.remove("WAYLAND_DISPLAY");
                                        });
    if (sRun.nExitCode == 0)
    {
        EXPECT_TRUE(QFileInfo::exists(strTarget));
        return;
    }
    EXPECT_EQ(sRun.nExitCode, 1) << sRun.strOutput;
    EXPECT_NE(sRun.strOutput.find("<grovix error> Unable to create an OpenGL context for the export.\n"),
              std::string::npos)
        << sRun.strOutput;
    EXPECT_FALSE(QFileInfo::exists(strTarget));
}

// Writes that fail for every user, the super-user included: the target's folder is a regular file (the
// file cannot be created), or the process may write no more than a few kilobytes (the disk fills up
// while the geometry is written). Each ends with status 1 and the message, and nothing is left under
// the target's name or as a temporary file.
TEST(CommandLineExport, FailedWritesLeaveNoFileForAnyUser)
{
    QTemporaryDir cFolder;
    const QString strNotAFolder = cFolder.filePath("plain");
    {
        QFile cFile(strNotAFolder);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("not a folder\n");
    }
    const QString strFull = cFolder.filePath("full");
    ASSERT_TRUE(QDir().mkpath(strFull));
    struct SCase
    {
        const char* szOption;
        QString strTarget;
        bool bSizeLimit;
    };
    const SCase aCases[] = {
        {"-export", strNotAFolder + "/x.obj", false},
        {"-export", strNotAFolder + "/x.xml", false},
        {"-export_game", strNotAFolder + "/x.obj", false},
        {"-export_game", strNotAFolder + "/x.xml", false},
        {"-export", strNotAFolder + "/x.fbx", false},
        {"-export_game", strNotAFolder + "/x.fbx", false},
        {"-export", strFull + "/x.obj", true},
        {"-export", strFull + "/x.fbx", true},
        {"-export", strFull + "/x.xml", true},
    };
    // A process over its file-size limit gets write errors instead of the signal once it ignores it
    // (an ignored signal stays ignored across exec).
    const auto pfnPrevious = std::signal(SIGXFSZ, SIG_IGN);
    for (const SCase& c : aCases)
    {
        QStringList astrArguments = {SmallSampleModel(), c.szOption, c.strTarget};
        if (c.bSizeLimit)
        {
            // prlimit runs the program with the limit; the run is skipped where it is missing.
            const QString strPrlimit = QStandardPaths::findExecutable("prlimit");
            if (strPrlimit.isEmpty())
                continue;
            astrArguments.prepend(QCoreApplication::applicationDirPath() + "/grovix");
            astrArguments.prepend("--fsize=4096");
        }
        const SProgramRun sRun = c.bSizeLimit ? RunProcess(QStandardPaths::findExecutable("prlimit"),
                                                           astrArguments, cFolder.path())
                                              : RunProgramOffscreen(astrArguments, cFolder.path());
        EXPECT_EQ(sRun.nExitCode, 1) << c.szOption << " " << c.strTarget.toStdString() << "\n"
                                     << sRun.strOutput;
        EXPECT_NE(sRun.strOutput.find("<grovix error> Something went wrong when exporting"),
                  std::string::npos)
            << sRun.strOutput;
        EXPECT_FALSE(QFileInfo::exists(c.strTarget)) << c.strTarget.toStdString();
    }
    std::signal(SIGXFSZ, pfnPrevious);
    EXPECT_EQ(ReadTextFile(strNotAFolder), "not a folder\n");
    // No temporary file stays behind, and the geometry file never took its name.
    const QStringList astrLeft = QDir(strFull).entryList(QDir::Files | QDir::Hidden);
    for (const QString& strName : astrLeft)
        EXPECT_FALSE(strName.endsWith(".part") || strName.contains(".writing") || strName == "x.obj" ||
                     strName == "x.xml" || strName == "x.fbx")
            << strName.toStdString();
}

TEST(CommandLineExport, OptionFilesApplyAndAMissingOneIsReported)
{
    const QString strModel = SmallSampleModel();
    QTemporaryDir cFolder;
    const SProgramRun sMissing = RunProgramOffscreen(
        {strModel, "-export", cFolder.filePath("x.xml"), "-export_options", cFolder.filePath("none.ini")},
        cFolder.path());
    // A relative name of a missing file counts as absent; an absolute one is reported, and the export
    // goes on with the defaults.
    EXPECT_EQ(sMissing.nExitCode, 0) << sMissing.strOutput;
    EXPECT_NE(sMissing.strOutput.find("cannot be found"), std::string::npos) << sMissing.strOutput;

    QFile cOptions(cFolder.filePath("bones.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nIncludeBones=true\nTransformScale=2\n");
    cOptions.close();
    const SProgramRun sRun = RunProgramOffscreen(
        {strModel, "-export", cFolder.filePath("y.xml"), "-export_options", cOptions.fileName()},
        cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("y.xml").toUtf8().constData()));
    // Bones are written only when the options ask for them.
    EXPECT_TRUE(cDocument.child("GrovixRaw").child("Bones"));
}

TEST(CommandLineExport, RememberedSettingsApplyUnderTheOptionFile)
{
    const QString strModel = SmallSampleModel();
    QTemporaryDir cFolder;
    // The user last accepted raw XML exports with bones; the command line starts from that.
    const QString strStore = cFolder.filePath("settings/Orv, Inc./GrovixVurudiz9.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strStore).path()));
    {
        QSettings cStore(strStore, QSettings::IniFormat);
        cStore.setValue("ExportMeshDialog3_xml/IncludeBones", true);
    }
    const SProgramRun sRemembered =
        RunProgramOffscreen({strModel, "-export", cFolder.filePath("a.xml")}, cFolder.path());
    ASSERT_EQ(sRemembered.nExitCode, 0) << sRemembered.strOutput;
    pugi::xml_document cWithBones;
    ASSERT_TRUE(cWithBones.load_file(cFolder.filePath("a.xml").toUtf8().constData()));
    EXPECT_TRUE(cWithBones.child("GrovixRaw").child("Bones"));

    // An option file's keys override the remembered ones, and the store is left as it was.
    QFile cOptions(cFolder.filePath("nobones.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nIncludeBones=false\n");
    cOptions.close();
    const SProgramRun sOverridden = RunProgramOffscreen(
        {strModel, "-export", cFolder.filePath("b.xml"), "-export_options", cOptions.fileName()},
        cFolder.path());
    ASSERT_EQ(sOverridden.nExitCode, 0) << sOverridden.strOutput;
    pugi::xml_document cWithout;
    ASSERT_TRUE(cWithout.load_file(cFolder.filePath("b.xml").toUtf8().constData()));
    EXPECT_FALSE(cWithout.child("GrovixRaw").child("Bones"));
    EXPECT_TRUE(
        QSettings(strStore, QSettings::IniFormat).value("ExportMeshDialog3_xml/IncludeBones").toBool());
}

// A sample whose leaf material has a colour texture exports that texture beside the OBJ, and the MTL
// names it without a folder. A library image that has gone away is still named, in the export's format
// (the material file does so too), and no file of that name is written.
TEST(CommandLineExport, TexturesTheMtlNamesAreBesideItUnlessTheirImageIsMissing)
{
    const QStringList astrModels = SampleModels();
    ASSERT_FALSE(astrModels.isEmpty());
    for (const bool bImagePresent : {true, false})
    {
        SCOPED_TRACE(bImagePresent ? "image present" : "image missing");
        QTemporaryDir cFolder;
        const std::string strImage = cFolder.filePath("leaf source.tga").toStdString();
        ASSERT_TRUE(WriteTestImage(strImage, 32, 16, true));
        const QString strModel = cFolder.filePath("textured.gxm");
        {
            // A copy of the first sample whose first material has no texture (the samples' own are
            // taken away) and whose every other material takes the image.
            CSampleReadApp cApp;
            CTreeDocument cDocument;
            cApp.m_pDocument = &cDocument;
            ASSERT_TRUE(cDocument.Open(astrModels.front().toStdString(), false));
            std::vector<CAssets::SMaterial>& vMaterials = cDocument.m_cTreeModel.GetAssets()->GetMaterials();
            ASSERT_GE(vMaterials.size(), 2u);
            for (size_t i = 0; i < vMaterials.size(); ++i)
            {
                for (CAssets::SMaterialMap& rMap : vMaterials[i].m_aMaps)
                    rMap.m_strTexFilename.clear();
                if (i > 0)
                    vMaterials[i].m_aMaps[CAssets::eMapColor].m_strTexFilename = strImage;
            }
            ASSERT_TRUE(cDocument.Save(strModel.toStdString(), false, false));
            cApp.m_pDocument = nullptr;
        }
        if (!bImagePresent)
        {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(strImage)));
        }

        const SProgramRun sRun =
            RunProgramOffscreen({strModel, "-export", cFolder.filePath("t.obj")}, cFolder.path());
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
        std::vector<std::string> vNamed;
        for (const std::string& strLine : SplitLines(ReadTextFile(cFolder.filePath("t.mtl"))))
        {
            for (const char* szKey : {"map_Kd ", "map_d ", "map_bump "})
            {
                if (strLine.rfind(szKey, 0) == 0)
                    vNamed.push_back(strLine.substr(std::string(szKey).size()));
            }
        }
        EXPECT_FALSE(vNamed.empty());
        for (const std::string& strName : vNamed)
        {
            EXPECT_EQ(strName.find('/'), std::string::npos) << strName;
            EXPECT_EQ(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strName))), bImagePresent)
                << strName;
            if (!bImagePresent)
            {
                EXPECT_EQ(strName, "leaf source.png");
            }
        }
        // Assimp reads the OBJ with its MTL and finds the same texture names.
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(cFolder.filePath("t.obj").toStdString(), 0);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        size_t uiTextured = 0;
        for (unsigned m = 0; m < pScene->mNumMaterials; ++m)
        {
            aiString strTexture;
            if (pScene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &strTexture) == aiReturn_SUCCESS)
            {
                ++uiTextured;
                EXPECT_EQ(QFileInfo::exists(cFolder.filePath(strTexture.C_Str())), bImagePresent)
                    << strTexture.C_Str();
            }
        }
        EXPECT_GT(uiTextured, 0u);
    }
}

// A game export of the broadleaf sample with billboards: every material's maps are packed into the
// textures the standard packer names ("Bark_Color.png", "Bark_Normal.png" ...), the billboard images
// are packed the same way, and the last level is the "Billboard" object of nine cards (54 vertices,
// 36 triangles), which Assimp reads.
TEST(CommandLineExport, GameExportWithBillboardsPacksTexturesAndAddsTheBillboard)
{
    const QString strModel = QCoreApplication::applicationDirPath() + "/../samples/Broadleaf.gxm";
    ASSERT_TRUE(QFileInfo::exists(strModel));
    QTemporaryDir cFolder;
    QFile cOptions(cFolder.filePath("billboards.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nLodHighest=false\nLodAll=false\nLodAllBillboard=true\nLodBillboard=false\n"
                   "TextureBillboardSize=512\n");
    cOptions.close();
    const SProgramRun sRun = RunProgramOffscreen(
        {strModel, "-export_options", cOptions.fileName(), "-export_game", cFolder.filePath("x.obj")},
        cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;

    // Each material names its packed colour and normal textures, and they are beside the OBJ.
    std::vector<std::string> vMaterials;
    std::vector<std::string> vNamed;
    for (const std::string& strLine : SplitLines(ReadTextFile(cFolder.filePath("x.mtl"))))
    {
        if (strLine.rfind("newmtl ", 0) == 0)
            vMaterials.push_back(strLine.substr(7));
        for (const char* szKey : {"map_Kd ", "map_bump "})
            if (strLine.rfind(szKey, 0) == 0)
                vNamed.push_back(strLine.substr(std::string(szKey).size()));
    }
    ASSERT_FALSE(vMaterials.empty());
    EXPECT_NE(std::find(vMaterials.begin(), vMaterials.end(), "x_Billboard_Mat"), vMaterials.end());
    EXPECT_EQ(vNamed.size(), 2 * vMaterials.size());
    for (const std::string& strMaterial : vMaterials)
    {
        ASSERT_GT(strMaterial.size(), 4u);
        const std::string strBase = strMaterial.substr(0, strMaterial.size() - 4);
        for (const char* szSuffix : {"_Color.png", "_Normal.png"})
        {
            const std::string strFile = strBase + szSuffix;
            EXPECT_NE(std::find(vNamed.begin(), vNamed.end(), strFile), vNamed.end()) << strFile;
            EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strFile)))) << strFile;
        }
    }
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("Bark_Normal.png")));

    // The billboard is the last level of detail.
    QStringList astrLevels = QDir(cFolder.path()).entryList({"x_LOD*.obj"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(astrLevels.isEmpty());
    const QString strLast = cFolder.filePath(astrLevels.back());
    const std::vector<std::string> vLines = SplitLines(ReadTextFile(strLast));
    size_t uiVertices = 0, uiFaces = 0;
    for (const std::string& strLine : vLines)
    {
        uiVertices += strLine.rfind("v ", 0) == 0 ? 1 : 0;
        uiFaces += strLine.rfind("f ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(uiVertices, 54u);
    EXPECT_EQ(uiFaces, 36u);
    EXPECT_NE(std::find(vLines.begin(), vLines.end(), "g BillboardSG"), vLines.end());
    EXPECT_NE(std::find(vLines.begin(), vLines.end(), "usemtl x_Billboard_Mat"), vLines.end());

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strLast.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    unsigned uiReadFaces = 0;
    for (unsigned m = 0; m < pScene->mNumMeshes; ++m)
        uiReadFaces += pScene->mMeshes[m]->mNumFaces;
    EXPECT_EQ(uiReadFaces, 36u);
    bool bBillboardTexture = false;
    for (unsigned m = 0; m < pScene->mNumMaterials; ++m)
    {
        aiString strTexture;
        if (pScene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &strTexture) == aiReturn_SUCCESS)
            bBillboardTexture =
                bBillboardTexture || std::string(strTexture.C_Str()) == "x_Billboard_Color.png";
    }
    EXPECT_TRUE(bBillboardTexture);
    // The packed billboard colour has the atlas size.
    FIBITMAP* pImage =
        FreeImage_Load(FIF_PNG, cFolder.filePath("x_Billboard_Color.png").toUtf8().constData(), 0);
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(pImage), 512u);
    FreeImage_Unload(pImage);
}

// The same packing in the FBX and raw XML game exports: the FBX materials take the packed colour and
// normal textures (read back by Assimp) and the XML materials list one "Map" per packed output.
TEST(CommandLineExport, FbxAndXmlGameExportsNameThePackedTextures)
{
    const QString strModel = QCoreApplication::applicationDirPath() + "/../samples/Broadleaf.gxm";
    QTemporaryDir cFolder;
    QFile cOptions(cFolder.filePath("billboards.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nLodHighest=false\nLodAll=false\nLodAllBillboard=true\nLodBillboard=false\n"
                   "TextureBillboardSize=256\n");
    cOptions.close();
    for (const char* szFile : {"f.fbx", "r.xml"})
    {
        const SProgramRun sRun = RunProgramOffscreen(
            {strModel, "-export_options", cOptions.fileName(), "-export_game", cFolder.filePath(szFile)},
            cFolder.path());
        ASSERT_EQ(sRun.nExitCode, 0) << szFile << sRun.strOutput;
        EXPECT_EQ(sRun.strOutput.find("could not be used"), std::string::npos) << sRun.strOutput;
    }

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(cFolder.filePath("f.fbx").toStdString(), 0);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    std::set<std::string> setDiffuse, setNormal;
    for (unsigned m = 0; m < pScene->mNumMaterials; ++m)
    {
        aiString strTexture;
        if (pScene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &strTexture) == aiReturn_SUCCESS)
            setDiffuse.insert(QFileInfo(strTexture.C_Str()).fileName().toStdString());
        if (pScene->mMaterials[m]->GetTexture(aiTextureType_NORMALS, 0, &strTexture) == aiReturn_SUCCESS)
            setNormal.insert(QFileInfo(strTexture.C_Str()).fileName().toStdString());
    }
    for (const char* szFile : {"Bark_Color.png", "f_Billboard_Color.png"})
    {
        EXPECT_EQ(setDiffuse.count(szFile), 1u) << szFile;
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(szFile))) << szFile;
    }
    EXPECT_EQ(setNormal.count("f_Billboard_Normal.png"), 1u);
    bool bBillboardNode = false;
    std::function<void(const aiNode*)> fnVisit = [&](const aiNode* pNode)
    {
        bBillboardNode =
            bBillboardNode || std::string(pNode->mName.C_Str()).find("Billboard") != std::string::npos;
        for (unsigned i = 0; i < pNode->mNumChildren; ++i)
            fnVisit(pNode->mChildren[i]);
    };
    fnVisit(pScene->mRootNode);
    EXPECT_TRUE(bBillboardNode);

    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("r.xml").toUtf8().constData()));
    size_t uiMaterials = 0;
    for (const pugi::xml_node& m : cDocument.child("GrovixRaw").child("Materials").children("Material"))
    {
        ++uiMaterials;
        // Every used output is a file beside the document or a colour.
        size_t uiMaps = 0;
        for (const pugi::xml_node& cMap : m.children("Map"))
        {
            ++uiMaps;
            const std::string strFile = cMap.attribute("File").value();
            if (!strFile.empty())
                EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strFile)))) << strFile;
            else
                EXPECT_TRUE(cMap.attribute("ColorR")) << m.attribute("Name").value();
        }
        EXPECT_GE(uiMaps, 1u) << m.attribute("Name").value();
        if (std::string(m.attribute("Name").value()) == "Bark_Mat")
        {
            EXPECT_STREQ(m.find_child_by_attribute("Map", "Index", "0").attribute("File").value(),
                         "Bark_Color.png");
        }
    }
    EXPECT_GE(uiMaterials, 3u);
}
