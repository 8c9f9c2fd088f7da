// End to end: the program exports the broadleaf sample for Lumberyard from the command line; our
// chunk-file and material-file readers read the result back, two runs give the same bytes, and a
// run that fails leaves none of its files.

#include "support/CgfReader.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{
QByteArray FileBytes(const QString& strPath)
{
    QFile cFile(strPath);
    return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
}
} // namespace

TEST(CgfCommandLine, BroadleafGivesTheSameFilesTwice)
{
    QTemporaryDir cWork;
    std::vector<QString> vFolders;
    for (const char* szRun : {"a", "b"})
    {
        const QString strFolder = cWork.filePath(szRun);
        ASSERT_TRUE(QDir().mkpath(strFolder));
        const SProgramRun sRun = RunProgramOffscreen(
            {SampleModelPath("Broadleaf.gxm"), "-export_game", strFolder + "/x.cgf"}, cWork.path());
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
        vFolders.push_back(strFolder);
    }
    for (const char* szFile : {"x.cgf", "x.mtl"})
    {
        const QByteArray a = FileBytes(vFolders[0] + "/" + szFile);
        EXPECT_FALSE(a.isEmpty()) << szFile;
        EXPECT_TRUE(a == FileBytes(vFolders[1] + "/" + szFile)) << szFile;
    }

    SCgfReadFile f;
    ASSERT_TRUE(ReadCgfFile((vFolders[0] + "/x.cgf").toStdString(), f));
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    ASSERT_GE(f.m_vMaterials.size(), 3u);
    EXPECT_EQ(f.m_vMaterials[0].m_strName, "x");
    const size_t uiSubMaterials = f.m_vMaterials[0].m_vSubMaterialNames.size();
    EXPECT_GE(uiSubMaterials, 1u);
    ASSERT_FALSE(f.m_vNodes.empty());
    EXPECT_EQ(f.m_vNodes[0].m_strName, "x_group");
    const SCgfReadNode* pTree = f.FindNode("x");
    ASSERT_NE(pTree, nullptr);
    const SCgfReadMesh* pMesh = f.FindMesh(pTree->m_nObject);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_GT(pMesh->m_nFaces, 100);
    for (const auto& face : pMesh->m_vFaces)
    {
        ASSERT_GE(face[3], 0);
        ASSERT_LT(static_cast<size_t>(face[3]), uiSubMaterials);
    }

    // Every material the chunk file names is described, and every texture it refers to was written
    // beside it (as TIFF; the engine's compiler makes the ".dds" the reference names).
    SCgfMtlFile m;
    ASSERT_TRUE(ReadCgfMtlFile((vFolders[0] + "/x.mtl").toStdString(), m));
    EXPECT_TRUE(m.m_bBomWithoutDeclaration);
    ASSERT_EQ(m.m_vMaterials.size(), uiSubMaterials);
    size_t uiTextures = 0;
    for (size_t i = 0; i < uiSubMaterials; ++i)
    {
        EXPECT_EQ(m.m_vMaterials[i].Attribute("Name"), f.m_vMaterials[0].m_vSubMaterialNames[i]);
        for (const auto& [strMap, strFile] : m.m_vMaterials[i].m_vTextures)
        {
            ++uiTextures;
            ASSERT_GT(strFile.size(), 4u);
            EXPECT_EQ(strFile.substr(strFile.size() - 4), ".dds");
            const QString strWritten =
                vFolders[0] + "/" + QString::fromStdString(strFile.substr(0, strFile.size() - 4)) + ".tiff";
            EXPECT_TRUE(QFileInfo::exists(strWritten)) << strWritten.toStdString();
        }
    }
    EXPECT_GE(uiTextures, 1u);
}

TEST(CgfCommandLine, FailedExportLeavesNoMaterialFileOrTextures)
{
    QTemporaryDir cWork;
    const QString strFolder = cWork.filePath("out");
    // A folder in the chunk file's place: everything else is written before it fails.
    ASSERT_TRUE(QDir().mkpath(strFolder + "/x.cgf"));
    const SProgramRun sRun = RunProgramOffscreen(
        {SampleModelPath("Broadleaf.gxm"), "-export_game", strFolder + "/x.cgf"}, cWork.path());
    EXPECT_EQ(sRun.nExitCode, 1) << sRun.strOutput;
    EXPECT_NE(sRun.strOutput.find("<grovix error> Something went wrong when exporting"), std::string::npos)
        << sRun.strOutput;
    EXPECT_EQ(QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"x.cgf"}));
}
