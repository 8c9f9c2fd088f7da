// Billboard images of a sample tree shown in a window: the square images of every asked map, the
// opacity picture clear outside the tree, padded edges of the other maps, an outline per view, the
// model left as it was, the billboard object in a game OBJ export, and a failed billboard build failing
// the export.

#include "export/ExportManager.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeProperty.h"
#include "eye/ShaderCache.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeForce.h"
#include "model/tree/ModelShaders.h"
#include "platform/GLContext.h"
#include "platform/OpenGL.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/ForceMeshFixtures.h"
#include "support/HeadlessApp.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <FreeImage.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QResizeEvent>
#include <QTemporaryDir>

#include <climits>

namespace
{
// The test application, which also notes at every request for the shared context (the billboard pass
// asks before it starts and before each map) the window's image-capture switch and the material
// variation switch.
class CBillboardWatchApp : public CDocumentTestApp
{
  public:
    CBillboardWatchApp() : CDocumentTestApp(Detach()) {}
    void MakeGLContextCurrent() override
    {
        m_vWindowCapturing.push_back(m_pWatched != nullptr && m_pWatched->m_bRenderingImage);
        m_vVariationOff.push_back(g_fMaterialVariationOff);
    }

    CTreeWindow* m_pWatched = nullptr;
    std::vector<bool> m_vWindowCapturing;
    std::vector<float> m_vVariationOff;

  private:
    static EyeSysApp* Detach()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pPrevious;
    }
};

class BillboardImagesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pWatch = new CBillboardWatchApp;
        m_pApp.reset(m_pWatch);
    }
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
    CBillboardWatchApp* m_pWatch = nullptr;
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

// Pixels of the opacity picture the tree covers (blue byte above 3, as the outline counts them).
size_t CountCoveredPixels(const SBillboardPicture& s)
{
    size_t n = 0;
    for (int y = 0; y < s.m_nHeight; ++y)
        for (int x = 0; x < s.m_nWidth; ++x)
            n += s.At(x, y)[0] > 3 ? 1 : 0;
    return n;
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

// The padded maps take their coverage from the opacity picture's green byte: a pixel counts as covered
// above 64; every other pixel takes the colour of a covered pixel at the least Euclidean distance.
TEST_F(BillboardImagesTest, PaddingFillsFromTheNearestPixelCoveredAbove64)
{
    CTreeWindow* pWindow = OpenBillboardSample("Sapling.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    m_pView->makeCurrent();
    SExportOptions o;
    o.m_bGame = true;
    o.m_eLodMode = 2;
    o.m_nTextureBillboardSize = 128;
    CExportContext cContext(&rModel, o);
    CollectForBillboards(rModel, cContext);
    std::vector<int> vMaps = {0};
    CAssets::SMaterial sMaterial;
    std::vector<SBillboardView> vViews;
    ASSERT_TRUE(GenerateBillboardImages(cContext, "tree", vMaps, sMaterial, vViews));
    const SBillboardPicture sOpacity =
        ReadBillboardPicture(sMaterial.m_aMaps[CAssets::eMapOpacity].m_strTexFilename);
    const SBillboardPicture sColor =
        ReadBillboardPicture(sMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename);
    ASSERT_EQ(sOpacity.m_nWidth, 128);
    ASSERT_EQ(sColor.m_nWidth, 128);

    std::vector<std::pair<int, int>> vCovered;
    size_t uiFaint = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const int nGreen = sOpacity.At(x, y)[1];
            if (nGreen > 64)
                vCovered.emplace_back(x, y);
            else if (nGreen > 3)
                ++uiFaint;
        }
    ASSERT_GT(vCovered.size(), 50u);
    // Leaf edges give faint coverage too, which must not count.
    ASSERT_GT(uiFaint, 0u);
    size_t uiChecked = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            if (sOpacity.At(x, y)[1] > 64)
                continue;
            int nBest = INT_MAX;
            for (const auto& [cx, cy] : vCovered)
                nBest = std::min(nBest, (cx - x) * (cx - x) + (cy - y) * (cy - y));
            bool bFromNearest = false;
            for (const auto& [cx, cy] : vCovered)
                if ((cx - x) * (cx - x) + (cy - y) * (cy - y) == nBest)
                    bFromNearest =
                        bFromNearest || std::equal(sColor.At(x, y), sColor.At(x, y) + 3, sColor.At(cx, cy));
            EXPECT_TRUE(bFromNearest) << x << ", " << y;
            if (!bFromNearest)
                return;
            ++uiChecked;
        }
    EXPECT_GT(uiChecked, 128u * 32u);
}

// Geometry forces included in the model or occluding it appear in the pictures, under their own
// matrix; others stay out. The cube stands under the tree, where the tree covers nothing.
TEST_F(BillboardImagesTest, GeometryForcesInTheModelOrOccludingItAreDrawn)
{
    CTreeWindow* pWindow = OpenBillboardSample("Sapling.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    m_pView->makeCurrent();
    const EyeBounds cTree = rModel.GetPassBounds();
    const float fHeight = cTree.vMax.z - cTree.vMin.z;
    ASSERT_GT(fHeight, 0.0f);
    CAssets* pAssets = rModel.GetAssets();
    pAssets->AddMaterial("Stone", 77);
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Rock", -1)];
    FillForceCube(rMesh.m_vLods[0], EyeVec3(), 0.2f * fHeight);
    CForceObject* pForce = rModel.CreateForce(c_nForceTypeGeometry);
    ASSERT_NE(pForce, nullptr);
    pForce->FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
    pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
    pForce->FindProperty("Mesh:Material:Material")->SetInt(77);
    pForce->FindProperty("Mesh:Include in model")->SetBool(true);
    pForce->SetTranslation(EyeVec3(0.0f, 0.0f, cTree.vMin.z - 0.4f * fHeight));
    pForce->EyePropertyContainer::Update();

    SExportOptions o;
    o.m_bGame = true;
    o.m_eLodMode = 2;
    o.m_nTextureBillboardSize = 256;
    // The export holds the cube (included, with a material), so every case fits the same views.
    CExportContext cContext(&rModel, o);
    CollectForBillboards(rModel, cContext);
    struct SCase
    {
        bool m_bInclude;
        bool m_bOccluder;
        bool m_bDrawn;
    };
    size_t uiWithout = 0;
    for (const SCase& c : {SCase{false, false, false}, SCase{true, false, true}, SCase{false, true, true}})
    {
        pForce->FindProperty("Mesh:Include in model")->SetBool(c.m_bInclude);
        pForce->FindProperty("Mesh:Ambient occluder")->SetBool(c.m_bOccluder);
        std::vector<int> vMaps = {1};
        CAssets::SMaterial sMaterial;
        std::vector<SBillboardView> vViews;
        ASSERT_TRUE(GenerateBillboardImages(cContext, "tree", vMaps, sMaterial, vViews));
        m_pView->makeCurrent();
        // The views reach below the ground, down to the cube.
        EXPECT_GT(vViews[0].m_fHeight, 1.5f * fHeight);
        const size_t uiCovered = CountCoveredPixels(
            ReadBillboardPicture(sMaterial.m_aMaps[CAssets::eMapOpacity].m_strTexFilename));
        if (!c.m_bDrawn)
            uiWithout = uiCovered;
        else
            EXPECT_GT(uiCovered, uiWithout + 500u) << c.m_bInclude << c.m_bOccluder;
    }
    EXPECT_GT(uiWithout, 200u);
}

// While the images render, the window showing the model captures an image (its helpers stay out) and,
// for an export without texture variations, the materials' colour variation is off; both end with it.
TEST_F(BillboardImagesTest, WindowCapturesAndVariationFollowsTheOptionWhileRendering)
{
    CTreeWindow* pWindow = OpenBillboardSample("Sapling.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    m_pView->makeCurrent();
    m_pWatch->m_pWatched = pWindow;
    m_pApp->m_pDocument = pWindow;
    for (bool bVariations : {false, true})
    {
        SCOPED_TRACE(bVariations);
        SExportOptions o;
        o.m_bGame = true;
        o.m_eLodMode = 2;
        o.m_nTextureBillboardSize = 64;
        o.m_bTextureVariations = bVariations;
        CExportContext cContext(&rModel, o);
        CollectForBillboards(rModel, cContext);
        m_pWatch->m_vWindowCapturing.clear();
        m_pWatch->m_vVariationOff.clear();
        std::vector<int> vMaps = {0, 2};
        CAssets::SMaterial sMaterial;
        std::vector<SBillboardView> vViews;
        ASSERT_TRUE(GenerateBillboardImages(cContext, "tree", vMaps, sMaterial, vViews));
        m_pView->makeCurrent();
        // Requests before the rendering starts see neither switch; those before each of the three
        // maps (and any after them) see both.
        const std::vector<bool>& v = m_pWatch->m_vWindowCapturing;
        const size_t uiFirst = static_cast<size_t>(std::find(v.begin(), v.end(), true) - v.begin());
        EXPECT_GE(uiFirst, 1u);
        EXPECT_GE(v.size() - uiFirst, 3u);
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_EQ(v[i], i >= uiFirst) << i;
            EXPECT_EQ(m_pWatch->m_vVariationOff[i], i >= uiFirst && !bVariations ? 1.0f : 0.0f) << i;
        }
        EXPECT_FALSE(pWindow->m_bRenderingImage);
        EXPECT_EQ(g_fMaterialVariationOff, 0.0f);
    }
    m_pApp->m_pDocument = nullptr;
    m_pWatch->m_pWatched = nullptr;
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
