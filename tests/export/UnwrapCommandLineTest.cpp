// End to end: the program exports the sample with unwrapped textures from the command line. A mesh
// export writes the unwrapped textures its materials name; a game export with an atlas writes one atlas
// texture that every material of its FBX names (read back with Assimp).

#include "ExportTestSupport.h"
#include "app/ExportCommands.h"
#include "export/TreeGeometryExporter.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"
#include "model/file/TreeDocument.h"
#include "support/SampleReadApp.h"

#include <FreeImage.h>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
struct SUnwrapRun
{
    int nExitCode = -1;
    std::string strOutput;
};

SUnwrapRun RunGrovix(const QStringList& astrArguments, const QString& strWorkFolder)
{
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    cEnvironment.insert("XDG_CONFIG_HOME", strWorkFolder + "/settings");
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.setWorkingDirectory(strWorkFolder);
    cProcess.setProcessChannelMode(QProcess::MergedChannels);
    cProcess.start(QCoreApplication::applicationDirPath() + "/grovix", astrArguments);
    SUnwrapRun sRun;
    if (cProcess.waitForStarted(10000) && cProcess.waitForFinished(240000))
        sRun.nExitCode = cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
    else
        cProcess.kill();
    sRun.strOutput = cProcess.readAll().toStdString();
    return sRun;
}

QString Sample(const char* szName)
{
    return QCoreApplication::applicationDirPath() + "/../samples/" + szName;
}

QString WriteOptions(const QTemporaryDir& cFolder, const char* szText)
{
    const QString strPath = cFolder.filePath("options.ini");
    QFile cFile(strPath);
    EXPECT_TRUE(cFile.open(QIODevice::WriteOnly));
    cFile.write(szText);
    return strPath;
}

// How many distinct colours an image file holds (at most a few are counted).
int CountColours(const QString& strPath)
{
    const std::string strFile = strPath.toStdString();
    FIBITMAP* pImage = FreeImage_Load(FreeImage_GetFileType(strFile.c_str(), 0), strFile.c_str(), 0);
    if (pImage == nullptr)
        return 0;
    FIBITMAP* p24 = FreeImage_ConvertTo24Bits(pImage);
    FreeImage_Unload(pImage);
    std::set<uint32_t> setColours;
    const unsigned w = FreeImage_GetWidth(p24), h = FreeImage_GetHeight(p24);
    for (unsigned y = 0; y < h && setColours.size() < 16; y += 7)
    {
        const BYTE* pRow = FreeImage_GetScanLine(p24, int(y));
        for (unsigned x = 0; x < w; x += 7)
            setColours.insert(uint32_t(pRow[3 * x]) | uint32_t(pRow[3 * x + 1]) << 8 |
                              uint32_t(pRow[3 * x + 2]) << 16);
    }
    FreeImage_Unload(p24);
    return int(setColours.size());
}
// One cell of an atlas: the rectangle of an unwrap group in the page; a full-height strip spans every v.
struct SLaidOutCell
{
    float x0, y0, x1, y1;
    bool bFullHeight;
    bool Holds(const aiVector3D& uv, float fTolerance) const
    {
        return uv.x >= x0 - fTolerance && uv.x <= x1 + fTolerance &&
               (bFullHeight || (uv.y >= y0 - fTolerance && uv.y <= y1 + fTolerance));
    }
};

// The cells the same model and option file give in this process: the model opened and prepared as a
// command-line export prepares it, the options read through the same game dialog, the atlas laid out.
std::vector<SLaidOutCell> InProcessAtlasCells(const char* szSample, const QString& strTarget,
                                              const QString& strOptions)
{
    std::vector<SLaidOutCell> vCells;
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    if (!cApp.OpenSample(cDocument, szSample))
        return vCells;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    const std::string strFile = strTarget.toStdString();
    SExportOptions sOptions = CommandLineExportOptions(nullptr, &rModel, FindGameExporter(strFile), strFile,
                                                       strOptions.toStdString(), true);
    rModel.PrepareBatchExport(nullptr, false);
    CExportContext cContext(&rModel, sOptions);
    rModel.CollectExportData(cContext);
    cContext.CollectMaterials(nullptr);
    if (!ExportUnwrappedTextures(cContext, strFile, nullptr, false, true, nullptr))
        return vCells;
    for (const auto& [sKey, g] : cContext.m_mapUnwrapGroups)
        vCells.push_back({g.m_vPosition.x, g.m_vPosition.y, g.m_vPosition.x + g.m_vSize.x,
                          g.m_vPosition.y + g.m_vSize.y, g.m_bFullHeight != 0});
    return vCells;
}
} // namespace

TEST(UnwrapCommandLine, MeshExportWritesTheUnwrappedTexturesItsMaterialsName)
{
    QTemporaryDir cFolder;
    const QString strOptions = WriteOptions(cFolder, "[Options]\nTextureUnwrapUVs=true\n");
    const SUnwrapRun sRun = RunGrovix(
        {Sample("Broadleaf.gxm"), "-export", cFolder.filePath("x.obj"), "-export_options", strOptions},
        cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    // The run says nothing of textures or an atlas left out.
    for (const char* szNote : {"Unwrapped textures", "texture atlas", "are not rendered"})
        EXPECT_EQ(sRun.strOutput.find(szNote), std::string::npos) << szNote << "\n" << sRun.strOutput;

    QFile cMtl(cFolder.filePath("x.mtl"));
    ASSERT_TRUE(cMtl.open(QIODevice::ReadOnly | QIODevice::Text));
    std::set<QString> setColourMaps;
    int nMaterials = 0;
    QTextStream cStream(&cMtl);
    while (!cStream.atEnd())
    {
        const QString strLine = cStream.readLine().trimmed();
        if (strLine.startsWith("newmtl "))
            ++nMaterials;
        if (strLine.startsWith("map_Kd "))
            setColourMaps.insert(strLine.section(' ', 1).trimmed());
    }
    ASSERT_GE(nMaterials, 2);
    // Every material draws from the one unwrapped colour page, which exists and is more than one colour.
    ASSERT_EQ(setColourMaps.size(), 1u);
    const QString strPage = QDir(cFolder.path()).absoluteFilePath(*setColourMaps.begin());
    EXPECT_TRUE(QFileInfo::exists(strPage)) << strPage.toStdString();
    EXPECT_GT(CountColours(strPage), 2) << strPage.toStdString();
    // The pages were rendered into a temporary folder of the run's own, gone with the run: the
    // material file names no source there (a source it names is a file that stays).
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("x.gxmat").toStdString().c_str()));
    size_t uiMaps = 0;
    for (const pugi::xml_node& cMaterial : cDocument.child("Materials").children("Material"))
        for (const pugi::xml_node& cMap : cMaterial.children("Map"))
        {
            ++uiMaps;
            const QString strSource = QString::fromUtf8(cMap.attribute("Source").value());
            EXPECT_TRUE(strSource.isEmpty() || QFileInfo::exists(strSource))
                << cMaterial.attribute("Name").value() << " " << cMap.attribute("Name").value() << ": "
                << strSource.toStdString();
        }
    EXPECT_GT(uiMaps, 0u);
}

TEST(UnwrapCommandLine, GameExportWithAnAtlasWritesOneAtlasTextureTheFbxMaterialsName)
{
    QTemporaryDir cFolder;
    const QString strOptions =
        WriteOptions(cFolder, "[Options]\nAtlasEverything=true\nAtlasNone=false\nTextureAtlasSize=512\n");
    const SUnwrapRun sRun = RunGrovix(
        {Sample("Broadleaf.gxm"), "-export_game", cFolder.filePath("x.fbx"), "-export_options", strOptions},
        cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    // The run says nothing of textures or an atlas left out.
    for (const char* szNote : {"Unwrapped textures", "texture atlas", "are not rendered"})
        EXPECT_EQ(sRun.strOutput.find(szNote), std::string::npos) << szNote << "\n" << sRun.strOutput;

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(cFolder.filePath("x.fbx").toStdString(), 0);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    std::set<std::string> setDiffuse;
    std::set<std::string> setMaterials;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        const aiMaterial* pMaterial = pScene->mMaterials[pScene->mMeshes[i]->mMaterialIndex];
        aiString strName;
        pMaterial->Get(AI_MATKEY_NAME, strName);
        setMaterials.insert(strName.C_Str());
        aiString strTexture;
        if (pMaterial->GetTexture(aiTextureType_DIFFUSE, 0, &strTexture) == AI_SUCCESS)
            setDiffuse.insert(QFileInfo(QString::fromUtf8(strTexture.C_Str())).fileName().toStdString());
    }
    // One atlas material over every mesh, with one colour texture beside the file.
    EXPECT_EQ(setMaterials, std::set<std::string>({"x_Mat"})) << sRun.strOutput;
    ASSERT_EQ(setDiffuse.size(), 1u);
    const QString strAtlas = cFolder.filePath(QString::fromStdString(*setDiffuse.begin()));
    EXPECT_TRUE(QFileInfo::exists(strAtlas)) << strAtlas.toStdString();
    EXPECT_GT(CountColours(strAtlas), 2);

    // Every triangle's texture coordinates lie inside one cell of the atlas the same options lay out.
    const std::vector<SLaidOutCell> vCells =
        InProcessAtlasCells("Broadleaf.gxm", cFolder.filePath("x.fbx"), strOptions);
    ASSERT_GE(vCells.size(), 2u);
    for (const SLaidOutCell& c : vCells)
    {
        EXPECT_TRUE(c.x0 >= -1e-5f && c.x1 <= 1.0f + 1e-5f && c.x1 > c.x0);
        EXPECT_TRUE(c.bFullHeight || (c.y0 >= -1e-5f && c.y1 <= 1.0f + 1e-5f && c.y1 > c.y0));
    }
    size_t uiTriangles = 0;
    std::set<size_t> setCellsUsed;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        const aiMesh* pMesh = pScene->mMeshes[i];
        ASSERT_TRUE(pMesh->HasTextureCoords(0)) << pMesh->mName.C_Str();
        size_t uiOutside = 0;
        for (unsigned f = 0; f < pMesh->mNumFaces; ++f)
        {
            const aiFace& rFace = pMesh->mFaces[f];
            if (rFace.mNumIndices < 3)
                continue;
            ++uiTriangles;
            const auto itCell =
                std::find_if(vCells.begin(), vCells.end(),
                             [&](const SLaidOutCell& c)
                             {
                                 return std::all_of(rFace.mIndices, rFace.mIndices + rFace.mNumIndices,
                                                    [&](unsigned k)
                                                    { return c.Holds(pMesh->mTextureCoords[0][k], 1e-4f); });
                             });
            if (itCell == vCells.end())
                ++uiOutside;
            else
                setCellsUsed.insert(size_t(itCell - vCells.begin()));
        }
        EXPECT_EQ(uiOutside, 0u) << "triangles of " << pMesh->mName.C_Str() << " outside every atlas cell";
    }
    EXPECT_GT(uiTriangles, 0u);
    // The meshes use more than one cell: their coordinates were placed, not left as they were.
    EXPECT_GE(setCellsUsed.size(), 2u);
}
