// Billboard images of a sample tree shown in a window: the square images of every asked map, the
// opacity picture clear outside the tree, padded edges of the other maps, an outline per view, the
// model left as it was, the billboard object in a game OBJ export, and a failed billboard build failing
// the export.

#include "export/ExportManager.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "eye/ShaderCache.h"
#include "model/tree/ModelShaders.h"
#include "platform/GLContext.h"
#include "platform/OpenGL.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <FreeImage.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QResizeEvent>
#include <QTemporaryDir>

namespace
{
class BillboardImagesTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_pApp = CDocumentTestApp::Install(); }
    void TearDown() override
    {
        m_pGroup.reset();
        m_pApp->m_pDocument = nullptr;
        m_pApp.reset();
    }

    // Opens a sample into a window shown by a viewport widget and paints until it is drawn.
    CTreeWindow* OpenBillboardSample(const char* szName)
    {
        CTreeWindow* pWindow = new CTreeWindow;
        m_pApp->m_pDocument = pWindow;
        const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/" + szName;
        EXPECT_TRUE(pWindow->Open(strPath, false)) << strPath;
        m_pApp->m_pDocument = nullptr;
        m_pGroup = std::make_unique<CDisplaySystemGroupWidget>(pWindow, nullptr, CompatibilitySurfaceFormat(),
                                                               nullptr);
        m_pView = m_pGroup->GetView();
        const QSize cSize(160, 200);
        m_pView->resize(cSize);
        m_pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(m_pView, &cResize);
        while (m_pView->GetStartFrames() > 0)
            m_pView->grabFramebuffer();
        m_pView->grabFramebuffer();
        return pWindow;
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CDisplaySystemGroupWidget> m_pGroup;
    CDisplaySystemWidget* m_pView = nullptr;
};

// A 24-bit image read back: side and BGR bytes, row 0 at the bottom.
struct SBillboardPicture
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint8_t> m_vBytes;
    const uint8_t* At(int x, int y) const { return &m_vBytes[static_cast<size_t>(3 * (y * m_nWidth + x))]; }
};

SBillboardPicture ReadBillboardPicture(const std::string& strPath)
{
    SBillboardPicture s;
    FIBITMAP* pImage = FreeImage_Load(FIF_TIFF, strPath.c_str(), 0);
    if (pImage == nullptr)
        return s;
    FIBITMAP* p24 = FreeImage_ConvertTo24Bits(pImage);
    s.m_nWidth = static_cast<int>(FreeImage_GetWidth(p24));
    s.m_nHeight = static_cast<int>(FreeImage_GetHeight(p24));
    for (int y = 0; y < s.m_nHeight; ++y)
    {
        const BYTE* pRow = FreeImage_GetScanLine(p24, y);
        s.m_vBytes.insert(s.m_vBytes.end(), pRow, pRow + 3 * s.m_nWidth);
    }
    FreeImage_Unload(p24);
    FreeImage_Unload(pImage);
    return s;
}

// The material and object tree of the model collected for a game export.
void CollectForBillboards(CTreeModel& rModel, CExportContext& rContext)
{
    rModel.CollectExportData(rContext);
    rContext.CollectMaterials(nullptr);
    rContext.BuildObjectHierarchy();
}

size_t CountBillboardLines(const std::string& strText, const char* szStart)
{
    size_t n = 0;
    std::istringstream cStream(strText);
    std::string strLine;
    while (std::getline(cStream, strLine))
        n += strLine.rfind(szStart, 0) == 0 ? 1 : 0;
    return n;
}
} // namespace

TEST_F(BillboardImagesTest, ImagesOfEveryAskedMapWithOpacityFirstAndAnOutlinePerView)
{
    CTreeWindow* pWindow = OpenBillboardSample("Sapling.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    const std::string strModeBefore = rModel.m_strRenderMode;
    const uint32_t uiFlagsBefore = rModel.m_uiDrawFlags;
    m_pView->makeCurrent();

    SExportOptions o;
    o.m_bGame = true;
    o.m_eLodMode = 2;
    o.m_nTextureBillboardSize = 256;
    std::vector<std::string> vFiles;
    std::string strFolder;
    {
        CExportContext cContext(&rModel, o);
        CollectForBillboards(rModel, cContext);
        std::vector<int> vMaps = {0, 2};
        CAssets::SMaterial sMaterial;
        std::vector<SBillboardView> vViews;
        ASSERT_TRUE(GenerateBillboardImages(cContext, "tree", vMaps, sMaterial, vViews));
        EXPECT_EQ(vMaps, std::vector<int>({1, 0, 2}));
        EXPECT_EQ(sMaterial.m_nID, 9999);
        EXPECT_EQ(sMaterial.m_strName, "tree_Billboard_Mat");
        ASSERT_EQ(vViews.size(), 9u);
        for (size_t i = 0; i < vViews.size(); ++i)
        {
            // The tree is seen from every side: six outline points and four triangles per view.
            EXPECT_EQ(vViews[i].m_vOutline.size(), 6u) << i;
            EXPECT_EQ(vViews[i].m_vOutlineIndices.size(), 12u) << i;
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_GE(vViews[i].m_vAtlasRect[k], 0.0f);
                EXPECT_LE(vViews[i].m_vAtlasRect[k], 1.0f);
            }
        }
        // The images lie in a folder of this export's own under the temporary folder, listed first
        // among the temporary files so that it goes after them.
        ASSERT_FALSE(cContext.m_vTemporaryFiles.empty());
        strFolder = cContext.m_vTemporaryFiles[0];
        EXPECT_EQ(QFileInfo(QString::fromStdString(strFolder)).absolutePath(), QDir::tempPath());
        EXPECT_TRUE(QFileInfo(QString::fromStdString(strFolder)).isDir());
        for (int nMap : {0, 1, 2})
        {
            const CAssets::SMaterialMap& rMap = sMaterial.m_aMaps[nMap];
            EXPECT_NE(rMap.m_uiFlags & CAssets::c_uiTexEnabled, 0u) << nMap;
            EXPECT_EQ(rMap.m_strTexFilename, strFolder + "/Billboard_" + GetMaterialMapName(nMap) + ".tif");
            vFiles.push_back(rMap.m_strTexFilename);
        }
        EXPECT_EQ(cContext.m_vTemporaryFiles,
                  std::vector<std::string>({strFolder, vFiles[1], vFiles[0], vFiles[2]}));

        // A second export running beside this one writes its images elsewhere.
        CExportContext cOther(&rModel, o);
        CollectForBillboards(rModel, cOther);
        std::vector<int> vOtherMaps = {1};
        CAssets::SMaterial sOtherMaterial;
        std::vector<SBillboardView> vOtherViews;
        ASSERT_TRUE(GenerateBillboardImages(cOther, "other", vOtherMaps, sOtherMaterial, vOtherViews));
        ASSERT_FALSE(cOther.m_vTemporaryFiles.empty());
        EXPECT_NE(cOther.m_vTemporaryFiles[0], strFolder);
        EXPECT_NE(sOtherMaterial.m_aMaps[1].m_strTexFilename, vFiles[1]);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(vFiles[1])));
        m_pView->makeCurrent();

        const SBillboardPicture sOpacity = ReadBillboardPicture(vFiles[1]);
        ASSERT_EQ(sOpacity.m_nWidth, 256);
        ASSERT_EQ(sOpacity.m_nHeight, 256);
        // Outside every view's picture (the corners lie in the packing margins) nothing is covered;
        // inside each view the tree covers pixels.
        EXPECT_EQ(sOpacity.At(0, 0)[0], 0);
        EXPECT_EQ(sOpacity.At(255, 255)[0], 0);
        size_t uiCovered = 0, uiStray = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
            {
                if (sOpacity.At(x, y)[0] <= 3)
                    continue;
                ++uiCovered;
                bool bInView = false;
                for (const SBillboardView& v : vViews)
                {
                    const float* r = v.m_vAtlasRect;
                    bInView = bInView || (x >= int(256 * r[0]) - 1 && x <= int(256 * (r[0] + r[2])) + 1 &&
                                          y >= int(256 * r[1]) - 1 && y <= int(256 * (r[1] + r[3])) + 1);
                }
                uiStray += bInView ? 0 : 1;
            }
        EXPECT_GT(uiCovered, 200u);
        EXPECT_EQ(uiStray, 0u);

        // The normal map's background is padded from the covered pixels: its corner takes the colour
        // of a covered pixel, not the clear colour.
        const SBillboardPicture sNormal = ReadBillboardPicture(vFiles[2]);
        ASSERT_EQ(sNormal.m_nWidth, 256);
        const uint8_t* pCorner = sNormal.At(0, 0);
        bool bFromCovered = false;
        for (int y = 0; y < 256 && !bFromCovered; ++y)
            for (int x = 0; x < 256 && !bFromCovered; ++x)
                bFromCovered = sOpacity.At(x, y)[0] > 3 && std::equal(pCorner, pCorner + 3, sNormal.At(x, y));
        EXPECT_TRUE(bFromCovered);
    }
    // The images are temporary: the run's end removes them. The model draws as before.
    for (const std::string& strFile : vFiles)
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strFile))) << strFile;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strFolder))) << strFolder;
    EXPECT_EQ(rModel.m_strRenderMode, strModeBefore);
    EXPECT_EQ(rModel.m_uiDrawFlags, uiFlagsBefore);
    EXPECT_FALSE(rModel.m_bBillboardRender);
}

TEST_F(BillboardImagesTest, RenderingSwitchesHoldWhileTheImagesRenderAndGoBackAfter)
{
    CTreeWindow* pWindow = OpenBillboardSample("Sapling.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    m_pView->makeCurrent();
    rModel.m_uiDrawFlags = 0xFFFFu;
    rModel.m_nLodPreviewMode = 1;
    rModel.m_fLodManualPosition = 0.7f;
    const std::string strMode = rModel.m_strRenderMode;
    {
        CBillboardRenderScope cScope(rModel);
        EXPECT_EQ(rModel.m_uiDrawFlags, 543u);
        EXPECT_TRUE(rModel.m_bBillboardRender);
        EXPECT_EQ(rModel.m_nLodPreviewMode, 0);
        EXPECT_EQ(rModel.m_fLodManualPosition, 0.0f);
        rModel.SetRenderMode(GetBillboardMapShader(2));
    }
    EXPECT_EQ(rModel.m_uiDrawFlags, 0xFFFFu);
    EXPECT_FALSE(rModel.m_bBillboardRender);
    EXPECT_EQ(rModel.m_nLodPreviewMode, 1);
    EXPECT_EQ(rModel.m_fLodManualPosition, 0.7f);
    EXPECT_EQ(rModel.m_strRenderMode, strMode);
    GLint nDepthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &nDepthFunction);
    EXPECT_EQ(nDepthFunction, GL_LESS);
}

TEST_F(BillboardImagesTest, GameExportsWriteTheBillboardCardsAndMaterial)
{
    CTreeWindow* pWindow = OpenBillboardSample("Sapling.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    m_pView->makeCurrent();
    for (const char* szFile : {"tree.obj", "tree.xml"})
    {
        SCOPED_TRACE(szFile);
        QTemporaryDir cFolder;
        SExportOptions o;
        o.m_bGame = true;
        o.m_eLodMode = 2;
        o.m_nTextureBillboardSize = 256;
        o.m_nGroupHierarchyLevel = 0;
        CExportContext cContext(&rModel, o);
        rModel.CollectExportData(cContext);
        cContext.CollectMaterials(nullptr);
        ASSERT_TRUE(cContext.Export(cFolder.filePath(szFile).toStdString()));
        ASSERT_TRUE(cContext.m_mapMaterials.count(9999));
        EXPECT_EQ(cContext.m_mapMaterials.at(9999).m_strName, "tree_Billboard_Mat");
        // The billboard is the last level: 9 views of six points and four triangles each.
        const SExportHierarchy& rBillboard = *cContext.m_sRoot.m_vChildren.back();
        EXPECT_EQ(rBillboard.m_strName, "Billboard");
        const size_t uiLevels = cContext.m_sRoot.m_vChildren.size();
        ASSERT_GE(uiLevels, 2u);
        if (std::string(szFile) == "tree.obj")
        {
            QFile cFile(cFolder.filePath(QString("tree_LOD%1.obj").arg(uiLevels - 1)));
            ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
            const std::string strText = cFile.readAll().toStdString();
            EXPECT_EQ(CountBillboardLines(strText, "v "), 54u);
            EXPECT_EQ(CountBillboardLines(strText, "f "), 36u);
            QFile cMtl(cFolder.filePath("tree.mtl"));
            ASSERT_TRUE(cMtl.open(QIODevice::ReadOnly));
            EXPECT_NE(cMtl.readAll().toStdString().find("newmtl tree_Billboard_Mat\n"), std::string::npos);
        }
        else
        {
            QFile cFile(cFolder.filePath(szFile));
            ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
            const std::string strText = cFile.readAll().toStdString();
            const size_t uiObject = strText.find("Name=\"Billboard\"");
            ASSERT_NE(uiObject, std::string::npos);
            EXPECT_EQ(strText.find("<Points Count=\"54\"", uiObject), strText.find("<Points", uiObject));
            EXPECT_NE(strText.find("tree_Billboard_Mat"), std::string::npos);
        }
    }
}

// A billboard render mode that fails to build fails the images and, through the context, the export,
// as a failed build of the tree's own programs does; the model keeps its render mode.
TEST_F(BillboardImagesTest, FailedBillboardProgramsFailTheExport)
{
    CTreeWindow* pWindow = OpenBillboardSample("Sapling.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    const std::string strModeBefore = rModel.m_strRenderMode;
    m_pView->makeCurrent();

    // An installation whose billboard render modes do not compile.
    QTemporaryDir cRoot;
    const QString strReal = QString::fromStdString(m_pApp->GetApplicationFolder()) + "/..";
    QDir().mkpath(cRoot.filePath("bin"));
    for (const char* szFolder : {"standard_shaders", "render_modes", "texture_packing", "vertex_packing"})
    {
        QDirIterator cFiles(strReal + "/" + szFolder, QDir::Files, QDirIterator::Subdirectories);
        while (cFiles.hasNext())
        {
            const QString strSource = cFiles.next();
            const QString strTarget = cRoot.filePath(
                QString(szFolder) + "/" + QDir(strReal + "/" + szFolder).relativeFilePath(strSource));
            QDir().mkpath(QFileInfo(strTarget).absolutePath());
            ASSERT_TRUE(QFile::copy(strSource, strTarget)) << strTarget.toStdString();
        }
    }
    // Every map's render mode is broken; the viewport's own modes stay as they are.
    int nBroken = 0;
    for (int k = 0; k < CAssets::eMapCount; ++k)
    {
        QFile cFile(cRoot.filePath(QString("render_modes/") + GetBillboardMapShader(k)));
        if (!cFile.exists())
            continue;
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cFile.write("vec4 RenderMode(SSurface s) { return missing; }\n");
        ++nBroken;
    }
    ASSERT_GT(nBroken, 0);
    m_pApp->m_strApplicationFolder = cRoot.filePath("bin").toStdString();
    ClearShaderCache(false);

    SExportOptions o;
    o.m_bGame = true;
    o.m_eLodMode = 2;
    o.m_nTextureBillboardSize = 64;
    o.m_nGroupHierarchyLevel = 0;
    {
        CExportContext cContext(&rModel, o);
        CollectForBillboards(rModel, cContext);
        std::vector<int> vMaps = {0, 2};
        CAssets::SMaterial sMaterial;
        std::vector<SBillboardView> vViews;
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(GenerateBillboardImages(cContext, "tree", vMaps, sMaterial, vViews));
        EXPECT_TRUE(cContext.m_bRenderingFailed);
        EXPECT_TRUE(vViews.empty());
        EXPECT_TRUE(vMaps.empty());
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find("<error> The billboard images could not be rendered"), std::string::npos)
            << strText;
    }
    EXPECT_EQ(rModel.m_strRenderMode, strModeBefore);
    EXPECT_TRUE(rModel.m_pShaderTable->m_aaKinds[0][0].IsValid())
        << "the tree's own programs are built again";

    // The whole export answers failure, though its writer wrote what it could.
    {
        QTemporaryDir cFolder;
        CExportContext cContext(&rModel, o);
        rModel.CollectExportData(cContext);
        cContext.CollectMaterials(nullptr);
        CCapturedOutput cOutput(false);
        cContext.Export(cFolder.filePath("tree.obj").toStdString());
        EXPECT_TRUE(cContext.m_bRenderingFailed);
        EXPECT_EQ(cContext.m_mapMaterials.count(9999), 0u) << "no billboard material without its images";
    }
    // The game-engine runtime files are not written at all: the previous file stays.
    for (const char* szExtension : {"gx", "gx09", "gxsdk"})
    {
        QTemporaryDir cFolder;
        const QString strTarget = cFolder.filePath(QString("tree.") + szExtension);
        {
            QFile cOld(strTarget);
            ASSERT_TRUE(cOld.open(QIODevice::WriteOnly));
            cOld.write("previous\n");
        }
        SExportOptions oGame = o;
        oGame.m_strTexturePacking = "Standard";
        oGame.m_strVertexPacking = "Standard";
        oGame.m_strBillboardVertexPacking = "Standard_Billboard";
        CExportContext cContext(&rModel, oGame);
        rModel.CollectExportData(cContext);
        cContext.CollectMaterials(nullptr);
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(cContext.Export(strTarget.toStdString())) << szExtension;
        EXPECT_TRUE(cContext.m_bRenderingFailed) << szExtension;
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find("<error> The billboard images could not be rendered"), std::string::npos)
            << szExtension << ": " << strText;
        EXPECT_EQ(strText.find("Could not load"), std::string::npos) << szExtension << ": " << strText;
        QFile cKept(strTarget);
        ASSERT_TRUE(cKept.open(QIODevice::ReadOnly)) << szExtension;
        EXPECT_EQ(cKept.readAll().toStdString(), "previous\n") << szExtension;
    }
    m_pApp->m_strApplicationFolder.clear();
    ClearShaderCache(false);
}
