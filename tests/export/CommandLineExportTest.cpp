// End to end: the program exports the sample models from the command line in batch mode, and the
// written files are read back; failures end with status 1 and a message.

#include "ExportTestSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

namespace
{
struct SRun
{
    int nExitCode = -1;
    std::string strOutput;
};

// Runs build/bin/grovix with the arguments, without a display (no OpenGL is needed to export), with a
// settings folder of its own.
SRun RunProgram(const QStringList& astrArguments, const QString& strWorkFolder)
{
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    cEnvironment.insert("XDG_CONFIG_HOME", strWorkFolder + "/settings");
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.setWorkingDirectory(strWorkFolder);
    cProcess.start(QCoreApplication::applicationDirPath() + "/grovix", astrArguments);
    SRun sRun;
    if (cProcess.waitForStarted(10000) && cProcess.waitForFinished(120000))
        sRun.nExitCode = cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
    else
        cProcess.kill();
    sRun.strOutput = cProcess.readAllStandardOutput().toStdString();
    return sRun;
}

QStringList SampleModels()
{
    const QDir cSamples(QCoreApplication::applicationDirPath() + "/../samples");
    QStringList astrModels;
    for (const QString& strName : cSamples.entryList({"*.gxm"}, QDir::Files, QDir::Name))
        astrModels << cSamples.filePath(strName);
    return astrModels;
}
} // namespace

TEST(CommandLineExport, SampleModelsExportToObjAndRawXml)
{
    const QStringList astrModels = SampleModels();
    ASSERT_GE(astrModels.size(), 3);
    for (const QString& strModel : astrModels)
    {
        QTemporaryDir cFolder;
        const QString strObj = cFolder.filePath("x.obj");
        const SRun sObj = RunProgram({strModel, "-export", strObj}, cFolder.path());
        ASSERT_EQ(sObj.nExitCode, 0) << strModel.toStdString() << "\n" << sObj.strOutput;
        ASSERT_TRUE(QFileInfo::exists(strObj));
        ASSERT_TRUE(QFileInfo::exists(cFolder.filePath("x.mtl")));
        const std::string strObjText = ReadTextFile(strObj);
        const std::string strMtl = ReadTextFile(cFolder.filePath("x.mtl"));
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

        // The independent reader sees the faces and corners the text holds (the node kinds of the
        // samples that grow geometry add to both alike).
        const size_t uiFaces = CountLinesStartingWith(strObjText, "f ");
        if (uiFaces > 0)
        {
            Assimp::Importer cImporter;
            const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), 0);
            ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
            unsigned uiSceneFaces = 0;
            for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
                uiSceneFaces += pScene->mMeshes[i]->mNumFaces;
            EXPECT_EQ(uiSceneFaces, uiFaces);
        }

        const QString strXml = cFolder.filePath("x.xml");
        const SRun sXml = RunProgram({strModel, "-export", strXml}, cFolder.path());
        ASSERT_EQ(sXml.nExitCode, 0) << sXml.strOutput;
        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(strXml.toUtf8().constData()));
        const pugi::xml_node cRoot = cDocument.child("GrovixRaw");
        ASSERT_TRUE(cRoot);
        EXPECT_EQ(cRoot.attribute("Source").value(), strModel.toStdString());
        int nPoints = 0;
        int nPolygons = 0;
        for (const pugi::xpath_node& n : cRoot.select_nodes("//Points"))
            nPoints += n.node().attribute("Count").as_int();
        for (const pugi::xpath_node& n : cRoot.select_nodes("//Quads | //Triangles"))
            nPolygons += n.node().attribute("Count").as_int();
        EXPECT_EQ(static_cast<size_t>(nPoints), CountLinesStartingWith(strObjText, "v "));
        EXPECT_EQ(static_cast<size_t>(nPolygons), uiFaces);
        EXPECT_GE(cRoot.child("Objects").attribute("Count").as_int(), 1);
    }
}

TEST(CommandLineExport, GameExportsLeaveTheirFiles)
{
    QTemporaryDir cFolder;
    const SRun sRun =
        RunProgram({SampleModels().front(), "-export_game", cFolder.filePath("g.obj")}, cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    const SRun sXml =
        RunProgram({SampleModels().front(), "-export_game", cFolder.filePath("g.xml")}, cFolder.path());
    ASSERT_EQ(sXml.nExitCode, 0) << sXml.strOutput;
    for (const char* szFile : {"g.obj", "g.mtl", "g.gxgmat", "g.xml"})
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(szFile))) << szFile;
    EXPECT_EQ(ReadTextFile(cFolder.filePath("g.obj")).rfind("# Wavefront Object File\n", 0), 0u);
}

TEST(CommandLineExport, FailuresEndWithStatusOneAndAMessage)
{
    const QStringList astrModels = SampleModels();
    ASSERT_FALSE(astrModels.isEmpty());
    const QString strModel = astrModels.front();
    QTemporaryDir cFolder;
    struct SCase
    {
        QStringList astrArguments;
        const char* szMessage;
    };
    const SCase aCases[] = {
        {{strModel, "-export", cFolder.filePath("missing/x.obj")},
         "<grovix error> Something went wrong when exporting\n"},
        {{strModel, "-export", cFolder.filePath("x.fbx")}, "is not available yet"},
        {{strModel, "-export", cFolder.filePath("x.abc")}, "is not available yet"},
        {{strModel, "-export_game", cFolder.filePath("x.fbx")}, "is not available yet"},
        {{strModel, "-export", cFolder.filePath("x.zzz")}, "<grovix error> No exporter found for file ["},
        {{strModel, "-export_game", cFolder.filePath("x.zzz")},
         "<grovix error> No game exporter found for file ["},
    };
    for (const SCase& c : aCases)
    {
        const SRun sRun = RunProgram(c.astrArguments, cFolder.path());
        EXPECT_EQ(sRun.nExitCode, 1) << c.astrArguments.join(' ').toStdString();
        EXPECT_NE(sRun.strOutput.find(c.szMessage), std::string::npos) << sRun.strOutput;
    }
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("missing")));
    EXPECT_TRUE(QDir(cFolder.path()).entryList({"x.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(CommandLineExport, ReadOnlyFolderGivesStatusOne)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the super-user writes into read-only folders";
    QTemporaryDir cFolder;
    const QString strLocked = cFolder.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(strLocked));
    QFile::setPermissions(strLocked, QFile::ReadOwner | QFile::ExeOwner);
    const SRun sRun = RunProgram({SampleModels().front(), "-export", strLocked + "/x.obj"}, cFolder.path());
    QFile::setPermissions(strLocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(sRun.nExitCode, 1);
    EXPECT_NE(sRun.strOutput.find("Something went wrong when exporting"), std::string::npos);
    EXPECT_TRUE(QDir(strLocked).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(CommandLineExport, OptionFilesApplyAndAMissingOneIsReported)
{
    const QString strModel = SampleModels().front();
    QTemporaryDir cFolder;
    const SRun sMissing = RunProgram(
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
    const SRun sRun =
        RunProgram({strModel, "-export", cFolder.filePath("y.xml"), "-export_options", cOptions.fileName()},
                   cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("y.xml").toUtf8().constData()));
    // Bones are written only when the options ask for them.
    EXPECT_TRUE(cDocument.child("GrovixRaw").child("Bones"));
}
