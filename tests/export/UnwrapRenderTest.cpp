// Unwrapped texture rendering: the uniform-page test, the fill from the nearest covered pixel, the
// file names materials refer to, an atlas of two small groups rendered offscreen and read back, blend
// skins drawn over their groups, single-node bakes, the progress of a run and the bake paths.

#include "export/context/UnwrapRender.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"
#include "eye/ImagePadding.h"
#include "model/geometry/Skin.h"
#include "model/tree/ModelShaders.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/ImageFileReading.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <FreeImage.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QResizeEvent>
#include <QTemporaryDir>

#include <set>

namespace
{
TEST(UnwrapRender, OnlyPagesOfANeutralOrPlainColourAreLeftOut)
{
    const struct
    {
        int nPass;
        uint32_t uiRgb;
        bool bDropped;
    } asCases[] = {
        {CAssets::eMapSpecular, 12566463u, true},  // (191, 191, 191)
        {CAssets::eMapSpecular, 0xBFBFC2u, true},  // within 3
        {CAssets::eMapSpecular, 0xBFBFC3u, false}, // 4 off in blue
        {CAssets::eMapSpecular, 0x000000u, false}, // black is not neutral for specular
        {CAssets::eMapNormal, 0x8080FFu, true},
        {CAssets::eMapNormal, 0x7D8380u, false},
        {CAssets::eMapGloss, 0x404040u, true},
        {CAssets::eMapGloss, 0xFFFFFFu, false},
        {CAssets::eMapColor, 0x000000u, true},
        {CAssets::eMapColor, 0xFDFEFFu, true},
        {CAssets::eMapColor, 0x808080u, false},
        {CAssets::eMapAO, 0xFFFFFFu, true},
        {CAssets::eMapOpacity, 0x000000u, false}, // opacity pages are always written
        {CAssets::eMapOpacity, 0xFFFFFFu, false},
        {12, 0xFFFFFFu, false}, // the displacement image is never dropped
    };
    for (const auto& c : asCases)
        EXPECT_EQ(IsDroppableUniformColor(c.nPass, c.uiRgb), c.bDropped)
            << GetUnwrapPassMapName(c.nPass) << " " << std::hex << c.uiRgb;
}

TEST(UnwrapRender, UncoveredPixelsTakeTheColourOfTheNearestCoveredOne)
{
    // A 6 x 2 coverage image: columns 1 and 4 of the top row covered.
    QImage cCoverage(6, 2, QImage::Format_RGB32);
    cCoverage.fill(qRgb(0, 0, 0));
    cCoverage.setPixel(1, 0, qRgb(0, 255, 0));
    cCoverage.setPixel(4, 0, qRgb(0, 65, 0));
    QImage cImage(6, 2, QImage::Format_RGB32);
    cImage.fill(qRgb(9, 9, 9));
    cImage.setPixel(1, 0, qRgb(200, 0, 0));
    cImage.setPixel(4, 0, qRgb(0, 0, 200));
    std::vector<int32_t> vNearest;
    ComputeNearestCoveredPixels(cCoverage, vNearest);
    FillFromNearestCoveredPixels(cImage, vNearest);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(cImage.pixel(x, y) & 0xFFFFFFu, x <= 2 ? 0xC80000u : 0x0000C8u) << x << "," << y;

    // A table of another size leaves the image as it is.
    QImage cOther(3, 3, QImage::Format_RGB32);
    cOther.fill(qRgb(1, 2, 3));
    FillFromNearestCoveredPixels(cOther, vNearest);
    EXPECT_EQ(cOther.pixel(2, 2) & 0xFFFFFFu, 0x010203u);
}

TEST(UnwrapRender, MaterialsNameTheirPageOrTileFiles)
{
    CExportContext cContext(nullptr, SExportOptions());
    SExportMaterial sMaterial;
    sMaterial.m_nID = 5;
    // The page the layout put the material on names its files.
    cContext.m_mapAtlasNameByMaterial[5] = "Bark";
    EXPECT_EQ(GetUnwrappedTextureFileName(cContext, sMaterial, 0, -1), "");
    cContext.m_strUnwrapName = "/tmp/tree";
    const struct
    {
        int nUdimTiles;
        int nMap;
        int nTile;
        const char* szName;
    } asCases[] = {
        {0, 0, -1, "/tmp/treeBark.tif"},
        {0, 3, -1, "/tmp/treeBark_Gloss.tif"},
        {0, 11, 1002, "/tmp/treeBark_Custom2.tif"},
        {3, 0, -1, "/tmp/treeBark.<UDIM>.tif"},
        {3, 6, 1003, "/tmp/treeBark_SubsurfaceColor.1003.tif"},
    };
    for (const auto& c : asCases)
    {
        cContext.m_sUnwrapSettings.m_bAtlas = c.nUdimTiles == 0;
        EXPECT_EQ(GetUnwrappedTextureFileName(cContext, sMaterial, c.nMap, c.nTile), c.szName);
    }
}

// A sample model shown in a viewport (its programs and textures then exist), and a context with two
// hand-made groups: a red material in the left quarter of the page, a blue one in the right quarter.
class UnwrapRenderAtlasTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pPreviousContext = QOpenGLContext::currentContext();
        m_pPreviousSurface = m_pPreviousContext != nullptr ? m_pPreviousContext->surface() : nullptr;
        m_pApp = CDocumentTestApp::Install();
        m_pWindow = new CTreeWindow;
        m_pApp->m_pDocument = m_pWindow;
        const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm";
        ASSERT_TRUE(m_pWindow->Open(strPath, false));
        m_pApp->m_pDocument = nullptr;
        m_pGroup = std::make_unique<CDisplaySystemGroupWidget>(m_pWindow, nullptr,
                                                               CompatibilitySurfaceFormat(), nullptr);
        m_pView = m_pGroup->GetView();
        m_pView->resize(QSize(64, 64));
        m_pView->grabFramebuffer();
        m_pView->makeCurrent();
    }
    void TearDown() override
    {
        m_pGroup.reset();
        m_pApp.reset();
        // The tests after this one draw with the context that was current before.
        if (m_pPreviousContext != nullptr && m_pPreviousSurface != nullptr)
            m_pPreviousContext->makeCurrent(m_pPreviousSurface);
    }

    // A unit quad with texture coordinates 0..1 as two triangles.
    static void MakeQuad(CSkin& rSkin)
    {
        rSkin.ResizeVertices(4);
        rSkin.ResizeTriangleIndices(6);
        const float afUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (uint32_t i = 0; i < 4; ++i)
        {
            rSkin.m_pVertices[i] = SSkinVertex();
            rSkin.m_pVertices[i].m_vPosition = EyeVec3(afUv[i][0], 0.0f, afUv[i][1]);
            rSkin.m_pVertices[i].m_vTexCoords = EyeVec2(afUv[i][0], afUv[i][1]);
            rSkin.m_pVertexExtras[i] = SSkinVertexExtra();
        }
        const uint32_t auiIndices[6] = {0, 1, 2, 0, 2, 3};
        std::copy(auiIndices, auiIndices + 6, rSkin.m_pIndices);
        rSkin.SetTriangleIndexCount(6);
    }

    void AddGroup(CExportContext& rContext, int32_t nMaterial, float fLeft, SExportBatch& rBatch)
    {
        rBatch.m_nMaterial = nMaterial;
        rBatch.m_pSkin = &m_cSkin;
        rBatch.m_eGeometryType = eExportBranches;
        SUnwrapGroupKey sKey;
        sKey.m_nMaterial = nMaterial;
        SUnwrapGroup& rGroup = rContext.m_mapUnwrapGroups[sKey];
        rGroup.m_vBatches.push_back(&rBatch);
        rGroup.m_vMin = EyeVec2(0.0f, 0.0f);
        rGroup.m_vMax = EyeVec2(1.0f, 1.0f);
        rGroup.m_vPosition = EyeVec2(fLeft, 0.0f);
        rGroup.m_vSize = EyeVec2(0.25f, 1.0f);
        SExportMaterial& rMaterial = rContext.m_mapMaterials[nMaterial];
        rMaterial.m_nID = nMaterial;
        rMaterial.m_strName = "M" + std::to_string(nMaterial);
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    CTreeWindow* m_pWindow = nullptr;
    std::unique_ptr<CDisplaySystemGroupWidget> m_pGroup;
    CDisplaySystemWidget* m_pView = nullptr;
    CSkin m_cSkin;
    QOpenGLContext* m_pPreviousContext = nullptr;
    QSurface* m_pPreviousSurface = nullptr;
};

QImage ReadTiff(const std::string& strPath)
{
    FIBITMAP* pImage = FreeImage_Load(FIF_TIFF, strPath.c_str(), 0);
    if (pImage == nullptr)
        return QImage();
    FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pImage);
    FreeImage_Unload(pImage);
    const int w = int(FreeImage_GetWidth(p32)), h = int(FreeImage_GetHeight(p32));
    QImage cImage(w, h, QImage::Format_RGB32);
    FreeImage_ConvertToRawBits(cImage.bits(), p32, cImage.bytesPerLine(), 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    FreeImage_Unload(p32);
    return cImage;
}
} // namespace

TEST_F(UnwrapRenderAtlasTest, EachCellShowsItsMaterialAndTheGapIsFilledFromTheNearestCell)
{
    MakeQuad(m_cSkin);
    SExportOptions o;
    o.m_bTextureUnwrapUVs = true;
    std::vector<std::string> vFiles;
    {
        CExportContext cContext(&m_pWindow->m_cTreeModel, o);
        SExportBatch sRed, sBlue;
        AddGroup(cContext, 901, 0.0f, sRed);
        AddGroup(cContext, 902, 0.75f, sBlue);
        cContext.m_mapMaterials[901].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
        cContext.m_mapMaterials[902].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.0f, 0.0f, 1.0f);
        // The gloss record of the blue material differs from the neutral grey: that page is written.
        cContext.m_mapMaterials[902].m_aMaps[CAssets::eMapGloss].m_vColor = EyeVec3(0.9f, 0.9f, 0.9f);
        cContext.m_mapMaterials[901].m_aMaps[CAssets::eMapGloss].m_vColor = EyeVec3(0.9f, 0.9f, 0.9f);

        RenderUnwrappedTextures(cContext, true, EyeVec2(64.0f, 64.0f), "/out/cells.fbx", 0, false);
        ASSERT_FALSE(cContext.m_bRenderingFailed);
        const std::string strBase = UnwrapImageFolder(cContext) + "/cells";
        EXPECT_EQ(cContext.m_strUnwrapName, strBase);
        const QImage cColor = ReadTiff(strBase + ".tif");
        ASSERT_EQ(cColor.size(), QSize(64, 64));
        // Inside the cells, and in the gap on either side of its middle.
        for (int y : {4, 32, 60})
        {
            EXPECT_EQ(cColor.pixel(8, y) & 0xFFFFFFu, 0xFF0000u) << y;
            EXPECT_EQ(cColor.pixel(56, y) & 0xFFFFFFu, 0x0000FFu) << y;
            EXPECT_EQ(cColor.pixel(24, y) & 0xFFFFFFu, 0xFF0000u) << y;
            EXPECT_EQ(cColor.pixel(40, y) & 0xFFFFFFu, 0x0000FFu) << y;
        }
        // The opacity page keeps the coverage: the cells white, the gap black.
        const QImage cOpacity = ReadTiff(strBase + "_Opacity.tif");
        ASSERT_EQ(cOpacity.size(), QSize(64, 64));
        EXPECT_EQ(cOpacity.pixel(8, 32) & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(cOpacity.pixel(32, 32) & 0xFFFFFFu, 0x000000u);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strBase + "_Gloss.tif")));
        // Plain neutral specular in the cells, but the black gap differs: the page is written.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strBase + "_Specular.tif")));
        EXPECT_EQ(cContext.m_mapUnwrapMaterials.count(901), 1u);
        EXPECT_EQ(cContext.m_mapUnwrapMaterials.count(1902), 1u);
        vFiles = cContext.m_vTemporaryFiles;
    }
    {
        // One group over the whole page: its neutral specular page is one colour throughout, left out.
        CExportContext cContext(&m_pWindow->m_cTreeModel, o);
        SExportBatch sWhole;
        AddGroup(cContext, 903, 0.0f, sWhole);
        cContext.m_mapUnwrapGroups.begin()->second.m_vSize = EyeVec2(1.0f, 1.0f);
        cContext.m_mapMaterials[903].m_aMaps[CAssets::eMapSpecular].m_vColor = EyeVec3(0.75f, 0.75f, 0.75f);
        cContext.m_mapMaterials[903].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.0f, 1.0f, 0.0f);
        RenderUnwrappedTextures(cContext, true, EyeVec2(32.0f, 32.0f), "/out/whole.obj", 0, false);
        const std::string strBase = UnwrapImageFolder(cContext) + "/whole";
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strBase + "_Specular.tif")));
        // Opacity is written even when uniform; a plain colour that is neither black nor white too.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strBase + "_Opacity.tif")));
        EXPECT_EQ(ReadTiff(strBase + ".tif").pixel(3, 29) & 0xFFFFFFu, 0x00FF00u);

        // A mesh export names the written pages; a left-out page gives its colour instead of a file.
        ApplyUnwrappedMaterials(cContext, "/out/whole.obj", {});
        const SExportMaterial& rMaterial = cContext.m_mapMaterials[903];
        EXPECT_EQ(rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename, strBase + ".tif");
        EXPECT_EQ(rMaterial.m_aMaps[CAssets::eMapOpacity].m_strTexFilename, strBase + "_Opacity.tif");
        EXPECT_TRUE(rMaterial.m_aMaps[CAssets::eMapSpecular].m_strTexFilename.empty());
        EXPECT_NEAR(rMaterial.m_aMaps[CAssets::eMapSpecular].m_vColor.x, 191.0f / 255.0f, 0.02f);
        vFiles.insert(vFiles.end(), cContext.m_vTemporaryFiles.begin(), cContext.m_vTemporaryFiles.end());
    }
    // The context removes its temporary files when it ends.
    ASSERT_FALSE(vFiles.empty());
    for (const std::string& strFile : vFiles)
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strFile))) << strFile;
}

TEST(UnwrapRenderMaterials, GameAtlasReplacesUnwrappedMaterialsByOnePerPage)
{
    const struct
    {
        bool bSplit;
        bool bTwoSidedOnly;
        std::vector<int32_t> vIds;
        std::vector<std::string> vNames;
    } asCases[] = {
        {false, false, {23456}, {"forest_Mat"}},
        {true, true, {23456}, {"forest_Mat"}},
        {true, false, {12345, 23456}, {"forest_Opaque_Mat", "forest_TwoSided_Mat"}},
    };
    for (const auto& c : asCases)
    {
        SExportOptions o;
        o.m_bGame = true;
        o.m_bAtlas = true;
        o.m_bTextureUnwrapSplitMergedMaterials = c.bSplit;
        CExportContext cContext(nullptr, o);
        cContext.m_mapAtlasIndexByName[""] = 0;
        for (int32_t nId : {3, 4})
        {
            SExportMaterial& rMaterial = cContext.m_mapMaterials[nId];
            rMaterial.m_nID = nId;
            rMaterial.m_bTwoSided = c.bTwoSidedOnly || nId == 3;
            cContext.m_mapUnwrapMaterials[nId] = rMaterial.m_bTwoSided ? 1 : 0;
        }
        // A material the layout left alone keeps its id.
        cContext.m_mapMaterials[7].m_nID = 7;
        ApplyUnwrappedMaterials(cContext, "/out/forest.fbx", {});
        std::vector<int32_t> vIds;
        std::vector<std::string> vNames;
        for (const auto& [nId, rMaterial] : cContext.m_mapMaterials)
            if (nId != 7)
            {
                vIds.push_back(nId);
                vNames.push_back(rMaterial.m_strName);
            }
        EXPECT_EQ(vIds, c.vIds) << c.bSplit << c.bTwoSidedOnly;
        EXPECT_EQ(vNames, c.vNames) << c.bSplit << c.bTwoSidedOnly;
        EXPECT_EQ(cContext.m_mapMaterials.count(7), 1u);
        EXPECT_EQ(cContext.m_mapMaterialRemap[3], 23456);
        EXPECT_EQ(cContext.m_mapMaterialRemap[4], c.bSplit && !c.bTwoSidedOnly ? 12345 : 23456);
        EXPECT_EQ(cContext.m_mapMaterialsByName.size(), cContext.m_mapMaterials.size());
    }
}

TEST_F(UnwrapRenderAtlasTest, UdimTilesAreWrittenPerMapAtTheirOwnSizes)
{
    MakeQuad(m_cSkin);
    SExportOptions o;
    o.m_bTextureUnwrapUVs = true;
    CExportContext cContext(&m_pWindow->m_cTreeModel, o);
    SExportBatch sFirst, sSecond;
    AddGroup(cContext, 911, 0.0f, sFirst);
    AddGroup(cContext, 912, 0.0f, sSecond);
    const EyeVec2 avSizes[2] = {EyeVec2(48.0f, 16.0f), EyeVec2(16.0f, 32.0f)};
    int nTile = 1001;
    for (auto& [sKey, rGroup] : cContext.m_mapUnwrapGroups)
    {
        rGroup.m_nUdimTile = nTile;
        rGroup.m_vLayoutSize = avSizes[nTile - 1001];
        ++nTile;
    }
    cContext.m_nNumUdimTiles = 2;
    cContext.m_sUnwrapSettings.m_bAtlas = false;
    cContext.m_mapMaterials[911].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(1.0f, 1.0f, 0.0f);
    cContext.m_mapMaterials[912].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.0f, 1.0f, 1.0f);
    RenderUnwrappedTextures(cContext, false, EyeVec2(), "/out/tiles.usd", 0, false);
    const std::string strBase = UnwrapImageFolder(cContext) + "/tiles";
    const struct
    {
        const char* szFile;
        QSize cSize;
        uint32_t uiCentre;
    } asCases[] = {
        {".1001.tif", QSize(48, 16), 0xFFFF00u},
        {".1002.tif", QSize(16, 32), 0x00FFFFu},
        {"_Opacity.1001.tif", QSize(48, 16), 0xFFFFFFu},
        {"_Normal.1002.tif", QSize(16, 32), 0x8080FFu},
    };
    for (const auto& c : asCases)
    {
        const QImage cTile = ReadTiff(strBase + c.szFile);
        ASSERT_EQ(cTile.size(), c.cSize) << c.szFile;
        const uint32_t uiCentre = cTile.pixel(c.cSize.width() / 2, c.cSize.height() / 2) & 0xFFFFFFu;
        for (int nShift : {0, 8, 16})
            EXPECT_NEAR(int((uiCentre >> nShift) & 0xFFu), int((c.uiCentre >> nShift) & 0xFFu), 2)
                << c.szFile << " " << std::hex << uiCentre;
    }
    // Tiles are never left out as uniform: every map of both tiles is there.
    for (int n = 0; n < 12; ++n)
        for (const char* szTile : {".1001.tif", ".1002.tif"})
        {
            const std::string strName =
                strBase + (n > 0 ? std::string("_") + GetUnwrapPassMapName(n) : "") + szTile;
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strName))) << strName;
        }
    // Mesh materials name the tiles with the UDIM token.
    ApplyUnwrappedMaterials(cContext, "/out/tiles.usd", {});
    EXPECT_EQ(cContext.m_mapMaterials[911].m_aMaps[CAssets::eMapNormal].m_strTexFilename,
              strBase + "_Normal.<UDIM>.tif");
}

namespace
{
// A quad over [u0, u1] x [0, 1]: its texture coordinates, and in the side records (where blend skins
// keep the child's own coordinates and bakes their image coordinates) the same or the given range.
void MakeRangeQuad(CSkin& rSkin, float u0, float u1, float fSideU0, float fSideU1, float fAlpha, float fDepth)
{
    rSkin.ResizeVertices(4);
    rSkin.ResizeTriangleIndices(6);
    const float afCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        v = SSkinVertex();
        v.m_vTexCoords = EyeVec2(u0 + afCorner[i][0] * (u1 - u0), afCorner[i][1]);
        v.m_fLodDataW = fAlpha;
        SSkinVertexExtra& e = rSkin.m_pVertexExtras[i];
        e = SSkinVertexExtra();
        e.m_vTexCoords2 = EyeVec2(fSideU0 + afCorner[i][0] * (fSideU1 - fSideU0), afCorner[i][1]);
        e.m_afGeneratorData0[0] = fDepth;
    }
    const uint32_t auiIndices[6] = {0, 1, 2, 0, 2, 3};
    std::copy(auiIndices, auiIndices + 6, rSkin.m_pIndices);
    rSkin.SetTriangleIndexCount(6);
}

int UnwrapChannel(QRgb uiPixel, int nShift)
{
    return int((uiPixel >> nShift) & 0xFFu);
}

// The fractions the renderer reports, recorded through its progress hook while the recorder lives.
struct SProgressRecorder
{
    SProgressRecorder()
    {
        s_vFractions.clear();
        m_sSaved = g_sUnwrapProgressHooks;
        g_sUnwrapProgressHooks.m_pfnSetProgress = [](const char* szMessage, float fFraction)
        {
            if (std::string(szMessage) == "Rendering unwrapped textures")
                s_vFractions.push_back(fFraction);
        };
        g_sUnwrapProgressHooks.m_pfnCheckCancel = nullptr;
    }
    ~SProgressRecorder() { g_sUnwrapProgressHooks = m_sSaved; }
    SUnwrapProgressHooks m_sSaved;
    static std::vector<float> s_vFractions;
};
std::vector<float> SProgressRecorder::s_vFractions;

// The unwrap choices of the progress test: layout and a small size.
bool s_bProgressAtlas = true;
void ReadProgressSettings(SUnwrapSettings& rSettings)
{
    rSettings.m_bAtlas = s_bProgressAtlas;
    rSettings.m_nSize = 32;
}
} // namespace

TEST_F(UnwrapRenderAtlasTest, BlendSkinsCoverTheirOwnRegionWithTheBlendMaterialByTheirAlpha)
{
    // The branch covers the left half of its region; its blend skin the right half (placed by the
    // child's own coordinates in its side records), drawn with the parent's green material.
    MakeRangeQuad(m_cSkin, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.0f);
    SExportOptions o;
    o.m_bTextureUnwrapUVs = true;
    const struct
    {
        bool bBlend;
        float fAlpha;
        int nOpacity; // opacity at the blend's texels
        int nGreen;   // green of the colour there before streaking fills it (sRGB-encoded: half of the
                      // linear green over black is 188)
    } asCases[] = {{false, 1.0f, 0, 0}, {true, 1.0f, 255, 255}, {true, 0.5f, 128, 188}};
    for (const auto& c : asCases)
    {
        CSkin cBlend;
        MakeRangeQuad(cBlend, 0.0f, 1.0f, 0.5f, 1.0f, c.fAlpha, 0.0f);
        CExportContext cContext(&m_pWindow->m_cTreeModel, o);
        SExportBatch sBranch;
        AddGroup(cContext, 921, 0.0f, sBranch);
        SUnwrapGroup& rGroup = cContext.m_mapUnwrapGroups.begin()->second;
        rGroup.m_vSize = EyeVec2(1.0f, 1.0f);
        rGroup.m_bUnwrapped = 1;
        if (c.bBlend)
        {
            sBranch.m_pBlendSkin = &cBlend;
            sBranch.m_nBlendMaterial = 922;
        }
        cContext.m_mapMaterials[921].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
        SExportMaterial& rParent = cContext.m_mapMaterials[922];
        rParent.m_nID = 922;
        rParent.m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.0f, 1.0f, 0.0f);
        RenderUnwrappedTextures(cContext, true, EyeVec2(32.0f, 32.0f), "/out/blend.obj", 0, false);
        const std::string strBase = UnwrapImageFolder(cContext) + "/blend";
        const QImage cOpacity = ReadImageFileRgb32(strBase + "_Opacity.tif");
        const QImage cColor = ReadImageFileRgb32(strBase + ".tif");
        ASSERT_EQ(cOpacity.size(), QSize(32, 32));
        ASSERT_EQ(cColor.size(), QSize(32, 32));
        // The branch's own texels are covered and red in every case.
        EXPECT_EQ(UnwrapChannel(cOpacity.pixel(6, 16), 8), 255);
        EXPECT_EQ(cColor.pixel(6, 16) & 0xFFFFFFu, 0xFF0000u);
        for (int x : {20, 28})
        {
            EXPECT_NEAR(UnwrapChannel(cOpacity.pixel(x, 16), 8), c.nOpacity, 3)
                << c.bBlend << " " << c.fAlpha;
            const QRgb uiColor = cColor.pixel(x, 16);
            if (c.bBlend)
            {
                // Green over the black clear colour by the blend alpha, mixed in linear.
                EXPECT_NEAR(UnwrapChannel(uiColor, 8), c.nGreen, 3) << c.fAlpha;
                EXPECT_EQ(UnwrapChannel(uiColor, 16), 0) << c.fAlpha;
            }
            else
            {
                // Uncovered: filled from the nearest covered (red) texel.
                EXPECT_EQ(uiColor & 0xFFFFFFu, 0xFF0000u);
            }
        }
        // The blend material was drawn into the page.
        EXPECT_EQ(cContext.m_mapUnwrapMaterials.count(922), c.bBlend ? 1u : 0u);
    }
}

TEST_F(UnwrapRenderAtlasTest, SingleNodeBakesDrawInSideRecordCoordinatesWithDepthIntoTheChosenFormat)
{
    // The red node lies nearer (depth 0.5) than the blue one (-0.5) over the left half of the image;
    // the blue one also covers the right half. Their texture coordinates span the whole image: the
    // bake must place them by the side records instead.
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    CSkin cNear, cFar;
    MakeRangeQuad(cNear, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f);
    MakeRangeQuad(cFar, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, -0.5f);
    SExportOptions o;
    o.m_bGame = true;
    o.m_strTextureSaveFormat = "JPEG";
    const std::string strPath = cDir.path().toStdString() + "/node.jpeg";
    {
        CExportContext cContext(&m_pWindow->m_cTreeModel, o);
        cContext.m_bBakeSingleNode = 1;
        cContext.m_vBakeImageSize = EyeVec2(32.0f, 16.0f);
        SExportBatch sNear, sFar;
        AddGroup(cContext, 931, 0.0f, sNear);
        AddGroup(cContext, 932, 0.0f, sFar);
        sNear.m_pSkin = &cNear;
        sFar.m_pSkin = &cFar;
        for (auto& [sKey, rGroup] : cContext.m_mapUnwrapGroups)
            rGroup.m_vSize = EyeVec2(1.0f, 1.0f);
        cContext.m_mapMaterials[931].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
        cContext.m_mapMaterials[932].m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.0f, 0.0f, 1.0f);
        // Gloss differs between the two: that map is not one plain colour, so it is written.
        cContext.m_mapMaterials[931].m_aMaps[CAssets::eMapGloss].m_vColor = EyeVec3(0.9f, 0.9f, 0.9f);
        RenderUnwrappedTextures(cContext, true, cContext.m_vBakeImageSize, strPath, 0, true);
        ASSERT_FALSE(cContext.m_bRenderingFailed);
    }
    // The images outlive the context: they are the user's files.
    const QImage cColor = ReadImageFileRgb32(strPath);
    ASSERT_EQ(cColor.size(), QSize(32, 16));
    EXPECT_EQ(FreeImage_GetFileType(strPath.c_str(), 0), FIF_JPEG);
    const QRgb uiLeft = cColor.pixel(6, 8), uiRight = cColor.pixel(26, 8);
    EXPECT_GT(UnwrapChannel(uiLeft, 16), 240) << std::hex << uiLeft;
    EXPECT_LT(UnwrapChannel(uiLeft, 0), 16) << std::hex << uiLeft;
    EXPECT_GT(UnwrapChannel(uiRight, 0), 240) << std::hex << uiRight;
    EXPECT_LT(UnwrapChannel(uiRight, 16), 16) << std::hex << uiRight;
    // Companions carry the map names; a bake writes no opacity file; the displacement image is there.
    const std::string strStem = cDir.path().toStdString() + "/node";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strStem + "_Gloss.jpeg")));
    // A map of the neutral value throughout is left out, as in every atlas page.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strStem + "_Normal.jpeg")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strStem + "_Opacity.jpeg")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strStem + ".tif")));
    const QImage cDisplacement = ReadImageFileRgb32(strStem + "_VertexDisplacement.jpeg");
    ASSERT_EQ(cDisplacement.size(), QSize(32, 16));
    // The nearer node's depth is its displacement (grey 0.5); the blue one's -0.5 reads black.
    EXPECT_NEAR(UnwrapChannel(cDisplacement.pixel(6, 8), 8), 128, 6);
    EXPECT_LT(UnwrapChannel(cDisplacement.pixel(26, 8), 8), 8);
}

TEST_F(UnwrapRenderAtlasTest, ProgressRunsFromZeroTowardsOneOverAllPagesAndTiles)
{
    MakeQuad(m_cSkin);
    TUnwrapSettingsReader pfnSaved = g_pfnReadUnwrapSettings;
    g_pfnReadUnwrapSettings = ReadProgressSettings;
    // Layout tests replace the renderer with stand-ins: this run renders.
    const TUnwrapRenderer pfnSavedRenderer = g_pfnRenderUnwrappedTextures;
    g_pfnRenderUnwrappedTextures = RenderUnwrappedTextures;
    const struct
    {
        bool bAtlas;
        bool bTwoPages;
        bool bDisplacement;
        size_t uiUnits; // pages (atlas) or tiles (UDIM) rendered
    } asCases[] = {{true, false, false, 1},
                   {true, true, false, 2},
                   {true, true, true, 2},
                   {false, false, false, 4},
                   {false, true, true, 4}};
    for (const auto& c : asCases)
    {
        s_bProgressAtlas = c.bAtlas;
        SExportOptions o;
        o.m_bTextureUnwrapUVs = true;
        o.m_bTextureUnwrapAllowSeparateAtlases = c.bTwoPages;
        CExportContext cContext(&m_pWindow->m_cTreeModel, o);
        // Four groups (one material each); with two pages every other material is on page "B".
        for (int32_t nId = 941; nId <= 944; ++nId)
        {
            SExportBatch sBatch;
            sBatch.m_nMaterial = nId;
            sBatch.m_pSkin = &m_cSkin;
            sBatch.m_eGeometryType = eExportBranches;
            cContext.AddBatch(sBatch);
            SExportMaterial& rMaterial = cContext.m_mapMaterials[nId];
            rMaterial.m_nID = nId;
            rMaterial.m_strName = "P" + std::to_string(nId);
            rMaterial.m_strAtlasName = c.bTwoPages && nId % 2 == 0 ? "B" : "A";
        }
        SProgressRecorder cRecorder;
        ASSERT_TRUE(
            ExportUnwrappedTextures(cContext, "/out/progress.obj", nullptr, c.bDisplacement, false, nullptr));
        ASSERT_EQ(cContext.m_mapUnwrapGroups.size(), 4u);
        const std::vector<float>& v = SProgressRecorder::s_vFractions;
        const size_t uiPasses = c.bDisplacement ? 13u : 12u;
        // One report per pass and page (atlas) or per pass and tile (UDIM), from 0 up, never past 1.
        ASSERT_EQ(v.size(), uiPasses * c.uiUnits) << c.bAtlas << c.bTwoPages << c.bDisplacement;
        EXPECT_FLOAT_EQ(v.front(), 0.0f);
        for (size_t i = 1; i < v.size(); ++i)
            EXPECT_GT(v[i], v[i - 1]) << i;
        EXPECT_LT(v.back(), 1.0f);
        EXPECT_NEAR(v.back(), float(v.size() - 1) / float(v.size()), 1e-5f);
    }
    g_pfnReadUnwrapSettings = pfnSaved;
    g_pfnRenderUnwrappedTextures = pfnSavedRenderer;
}

TEST(NodeTextureBake, ThePathsExtensionGivesTheFormatAndAPathWithoutOneIsRefused)
{
    const struct
    {
        const char* szPath;
        const char* szFormat; // empty: refused
    } asCases[] = {
        {"/maps/bark.png", "PNG"},   {"/maps/bark.tif", "TIF"}, {"/maps/bark.tiff", "TIFF"},
        {"/maps/bark.jpeg", "JPEG"}, {"/maps/bark.JPG", "JPG"}, {"/maps/bark.tga", "TGA"},
        {"/maps/bark.bmp", "BMP"},   {"/maps/bark", ""},        {"/maps.v2/bark", ""},
        {"/maps/bark.", ""},         {"/maps/bark.exr", ""},    {"/maps/bark.gxm", ""},
    };
    for (const auto& c : asCases)
    {
        CCapturedOutput cOutput(false);
        EXPECT_EQ(CheckBakeImagePath(c.szPath), c.szFormat) << c.szPath;
        const std::string strText = cOutput.Text();
        if (*c.szFormat == 0)
        {
            EXPECT_NE(strText.find("<error>"), std::string::npos) << c.szPath;
            EXPECT_NE(strText.find(c.szPath), std::string::npos) << strText;
        }
        else
            EXPECT_EQ(strText, "") << c.szPath;
    }
}

TEST(NodeTextureBake, ABakeKeepsBlendSkinsWithTheirBatchesForTheRenderer)
{
    CSkin cSkin, cBlend;
    MakeRangeQuad(cSkin, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    MakeRangeQuad(cBlend, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f);
    SExportOptions o;
    o.m_bGame = true;
    o.m_nVertexBlends = 1;
    for (const bool bBake : {false, true})
    {
        CExportContext cContext(nullptr, o);
        cContext.m_bBakeSingleNode = bBake ? 1 : 0;
        SExportBatch sBatch;
        sBatch.m_nMaterial = 3;
        sBatch.m_pSkin = &cSkin;
        sBatch.m_pBlendSkin = &cBlend;
        sBatch.m_nBlendMaterial = 4;
        cContext.AddBatch(sBatch);
        // A game export splits the blend geometry into a copy of its own; a bake draws it blended over
        // its batch, so it stays there.
        ASSERT_EQ(cContext.m_vBatches.size(), bBake ? 1u : 2u);
        EXPECT_EQ(cContext.m_vBatches[0].m_pBlendSkin, bBake ? &cBlend : nullptr);
        if (!bBake)
        {
            EXPECT_EQ(cContext.m_vBatches[1].m_nMaterial, 4);
        }
    }
}
