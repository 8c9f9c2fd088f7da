// The textures of material maps: their size (at least 4 x 4, the maximum size, powers of two for
// games, billboard-like materials kept), their names ("Bark", "Bark_Normal", variants naming their
// base material's files), the files written beside the material file with the maps' adjustments
// baked in, unwrapped UDIM tiles, and the material file's own text.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"
#include "export/context/UnwrapRender.h"
#include "export/materials/MaterialFile.h"
#include "support/DdsReader.h"
#include "support/GeneratorTestKinds.h"
#include "support/ProgramRun.h"
#include "support/SampleReadApp.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace
{
// Writes the material file "m.gxmat" of the mesh "m.obj" in the folder; rOutput receives what the
// writer printed meanwhile.
bool WriteMaterialFileBesideMesh(CExportContext& rContext, const QTemporaryDir& cFolder, std::string& rOutput)
{
    testing::internal::CaptureStdout();
    const bool bWritten = WriteMaterialFile(rContext, cFolder.filePath("m.gxmat").toStdString(),
                                            cFolder.filePath("m.obj").toStdString(), true, nullptr, false);
    rOutput = testing::internal::GetCapturedStdout();
    return bWritten;
}
} // namespace

TEST(MaterialMapTexture, SizesFollowTheMaximumAndGamesUsePowersOfTwo)
{
    struct SCase
    {
        int nWidth, nHeight, nMax;
        bool bGame, bKeep;
        int nOutWidth, nOutHeight;
    };
    const SCase aCases[] = {
        {600, 300, 0, true, false, 1024, 512},     {600, 300, 99999999, false, false, 600, 300},
        {1, 1, 2048, false, false, 4, 4},          {1024, 1024, 512, false, false, 512, 512},
        {512, 256, 2048, false, false, 512, 256},  {600, 300, 512, true, true, 600, 300},
        {1200, 600, 1000, true, false, 1024, 512}, {2, 100, -1, true, false, 4, 128},
    };
    QTemporaryDir cFolder;
    for (const SCase& c : aCases)
    {
        const std::string strImage =
            cFolder.filePath(QString("s%1x%2.tga").arg(c.nWidth).arg(c.nHeight)).toStdString();
        ASSERT_TRUE(WriteTestImage(strImage, c.nWidth, c.nHeight, false));
        CAssets::SMaterial sMaterial;
        // Billboard pictures keep their size.
        sMaterial.m_strName = c.bKeep ? "Tree_Billboard_Mat" : "Bark_Mat";
        sMaterial.m_nID = 1;
        sMaterial.m_aMaps[0].m_strTexFilename = strImage;
        sMaterial.m_aMaps[0].m_uiFlags |= CAssets::c_uiTexEnabled;
        SExportOptions o;
        o.m_nTextureMaxSize = c.nMax;
        o.m_bGame = c.bGame;
        CExportContext cContext(nullptr, o);
        std::vector<SMapImage> vImages;
        ASSERT_TRUE(cContext.LoadMaterialMaps(sMaterial, {0}, false, vImages));
        ASSERT_EQ(vImages.size(), 1u);
        EXPECT_EQ(std::make_pair(vImages[0].m_nWidth, vImages[0].m_nHeight),
                  std::make_pair(c.nOutWidth, c.nOutHeight))
            << c.nWidth << " x " << c.nHeight << " max " << c.nMax << " game " << c.bGame;
        EXPECT_EQ(vImages[0].m_vTexels.size(), size_t(c.nOutWidth) * size_t(c.nOutHeight) * 3u);
    }
    // Two maps of one material share the larger size: 512 x 256 and 1024 x 1024 give 1024 x 1024 under
    // a maximum of 2048 and 512 x 512 under 512.
    const std::string strSmall = cFolder.filePath("a.tga").toStdString();
    const std::string strLarge = cFolder.filePath("b.tga").toStdString();
    ASSERT_TRUE(WriteTestImage(strSmall, 512, 256, false));
    ASSERT_TRUE(WriteTestImage(strLarge, 1024, 1024, false));
    for (const int nMax : {2048, 512})
    {
        CAssets::SMaterial sMaterial;
        sMaterial.m_strName = "Bark_Mat";
        sMaterial.m_aMaps[0].m_strTexFilename = strSmall;
        sMaterial.m_aMaps[2].m_strTexFilename = strLarge;
        for (int n : {0, 2})
            sMaterial.m_aMaps[n].m_uiFlags |= CAssets::c_uiTexEnabled;
        SExportOptions o;
        o.m_nTextureMaxSize = nMax;
        CExportContext cContext(nullptr, o);
        std::vector<SMapImage> vImages;
        ASSERT_TRUE(cContext.LoadMaterialMaps(sMaterial, {0, 2}, false, vImages));
        for (const SMapImage& rImage : vImages)
        {
            EXPECT_EQ(rImage.m_nWidth, nMax == 2048 ? 1024 : 512) << nMax;
            EXPECT_EQ(rImage.m_nHeight, nMax == 2048 ? 1024 : 512) << nMax;
        }
    }
}

// Grey images of every integer pixel type are read as textures, each scaled to 0..1 by its type's
// range (16-bit unsigned / 65535, signed / 32767, 32-bit unsigned times 2^-32, signed times 2^-31):
// an 8 x 4 image whose left half is at a quarter and right half at three quarters of the range reads
// as 0.25 and 0.75 whatever the type, and never as a missing texture.
TEST(MaterialMapTexture, GreyImagesOfEveryIntegerTypeAreRead)
{
    struct SCase
    {
        const char* szName;
        FREE_IMAGE_TYPE eType;
        double dRange;
    };
    const SCase aCases[] = {{"uint16", FIT_UINT16, 65535.0},
                            {"int16", FIT_INT16, 32767.0},
                            {"uint32", FIT_UINT32, 4294967296.0},
                            {"int32", FIT_INT32, 2147483648.0}};
    QTemporaryDir cFolder;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const int W = 8, H = 4;
        FIBITMAP* p = FreeImage_AllocateT(c.eType, W, H);
        ASSERT_NE(p, nullptr);
        for (int y = 0; y < H; ++y)
        {
            BYTE* pRow = FreeImage_GetScanLine(p, y);
            for (int x = 0; x < W; ++x)
            {
                const double d = (x < W / 2 ? 0.25 : 0.75) * c.dRange;
                switch (c.eType)
                {
                case FIT_UINT16:
                    reinterpret_cast<uint16_t*>(pRow)[x] = static_cast<uint16_t>(d);
                    break;
                case FIT_INT16:
                    reinterpret_cast<int16_t*>(pRow)[x] = static_cast<int16_t>(d);
                    break;
                case FIT_UINT32:
                    reinterpret_cast<uint32_t*>(pRow)[x] = static_cast<uint32_t>(d);
                    break;
                default:
                    reinterpret_cast<int32_t*>(pRow)[x] = static_cast<int32_t>(d);
                    break;
                }
            }
        }
        const std::string strImage = cFolder.filePath(QString("%1.tif").arg(c.szName)).toStdString();
        ASSERT_TRUE(FreeImage_Save(FIF_TIFF, p, strImage.c_str(), TIFF_NONE));
        FreeImage_Unload(p);
        CAssets::SMaterial sMaterial;
        sMaterial.m_strName = "Bark_Mat";
        sMaterial.m_aMaps[3].m_strTexFilename = strImage;
        sMaterial.m_aMaps[3].m_uiFlags |= CAssets::c_uiTexEnabled;
        sMaterial.m_aMaps[3].m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
        CExportContext cContext(nullptr, SExportOptions());
        std::vector<SMapImage> vImages;
        ASSERT_TRUE(cContext.LoadMaterialMaps(sMaterial, {3}, false, vImages));
        ASSERT_EQ(vImages.size(), 1u);
        const SMapImage& rImage = vImages[0];
        ASSERT_EQ(rImage.m_nWidth, W);
        ASSERT_EQ(rImage.m_nHeight, H);
        ASSERT_EQ(rImage.m_vTexels.size(), static_cast<size_t>(W * H * 3));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(rImage.m_vTexels[static_cast<size_t>((y * W + x) * 3 + k)],
                                x < W / 2 ? 0.25f : 0.75f, 0.002f)
                        << x << " " << y << " " << k;
    }
}

TEST(MaterialMapTexture, NamesAndFilesBesideTheMaterialFile)
{
    for (const bool bGame : {false, true})
    {
        QTemporaryDir cFolder;
        const std::string strImage = cFolder.filePath("src/bark.tga").toStdString();
        ASSERT_TRUE(QDir().mkpath(cFolder.filePath("src")));
        ASSERT_TRUE(WriteTestImage(strImage, 600, 300, false));
        STestTree tree;
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 1);
        CAssets::SMaterial& rBark = *pAssets->GetMaterial(1);
        rBark.m_aMaps[0].m_strTexFilename = strImage;
        rBark.m_aMaps[2].m_strTexFilename = strImage;
        rBark.m_fVariationAmount = 0.5f;
        for (int k = 0; k < 3; ++k)
            rBark.m_avVariationColors[k] = EyeVec3(0.2f, 0.3f, 0.4f);
        CSkin aSkins[2];
        MakeBoxSkin(aSkins[0], EyeVec3(), 1.0f);
        MakeBoxSkin(aSkins[1], EyeVec3(), 1.0f);
        // The second box picks the third variant.
        for (uint32_t v = 0; v < aSkins[1].m_uiNumVertices; ++v)
            aSkins[1].m_pVertices[v].m_fBinormalW = 0.6f;
        SExportOptions o;
        o.m_strTextureSaveFormat = "PNG";
        o.m_bGame = bGame;
        CExportContext cContext(&tree.model, o);
        cContext.AddBatch(MakeBatch(&aSkins[0], 1));
        cContext.AddBatch(MakeBatch(&aSkins[1], 1));
        cContext.CollectMaterials(nullptr);
        const std::string strPath = cFolder.filePath("m.gxmat").toStdString();
        testing::internal::CaptureStdout();
        const bool bWritten = WriteMaterialFile(cContext, strPath, cFolder.filePath("m.obj").toStdString(),
                                                true, nullptr, false);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten);
        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(strPath.c_str()));
        std::map<std::string, std::string> mapFiles;
        for (const pugi::xml_node& m : cDocument.child("Materials").children("Material"))
            for (const pugi::xml_node& c : m.children("Map"))
                if (c.attribute("File"))
                    mapFiles[std::string(m.attribute("Name").value()) + ":" + c.attribute("Name").value()] =
                        c.attribute("File").value();
        EXPECT_EQ(mapFiles["Bark_Mat:Color"], "Bark.png");
        EXPECT_EQ(mapFiles["Bark_Mat:Normal"], "Bark_Normal.png");
        // A variant names its base material's normal map and writes none of its own.
        EXPECT_EQ(mapFiles["Bark_v3_Mat:Normal"], "Bark_Normal.png") << testing::PrintToString(mapFiles);
        EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("Bark_v3_Normal.png")));
        FIBITMAP* p = FreeImage_Load(FIF_PNG, cFolder.filePath("Bark_Normal.png").toUtf8().constData(), 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(p), bGame ? 1024u : 600u);
        EXPECT_EQ(FreeImage_GetHeight(p), bGame ? 512u : 300u);
        FreeImage_Unload(p);
        // The variant's own colour map carries its variation: its pixels lie nearer the variation
        // colour (0.2, 0.3, 0.4) than the base material's.
        auto DistanceToVariation = [](const QString& strFile)
        {
            FIBITMAP* pImage = FreeImage_Load(FIF_PNG, strFile.toUtf8().constData(), 0);
            if (pImage == nullptr)
                return -1.0;
            FIBITMAP* p24 = FreeImage_ConvertTo24Bits(pImage);
            FreeImage_Unload(pImage);
            double dSum = 0.0;
            const unsigned w = FreeImage_GetWidth(p24), h = FreeImage_GetHeight(p24);
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                {
                    const BYTE* q = FreeImage_GetScanLine(p24, int(y)) + 3 * x;
                    dSum += std::abs(q[FI_RGBA_RED] / 255.0 - 0.2) +
                            std::abs(q[FI_RGBA_GREEN] / 255.0 - 0.3) +
                            std::abs(q[FI_RGBA_BLUE] / 255.0 - 0.4);
                }
            FreeImage_Unload(p24);
            return dSum / double(w * h);
        };
        const double dBase = DistanceToVariation(cFolder.filePath("Bark.png"));
        const double dVariant = DistanceToVariation(cFolder.filePath("Bark_v3.png"));
        ASSERT_GE(dBase, 0.0);
        ASSERT_GE(dVariant, 0.0) << "Bark_v3.png";
        EXPECT_LT(dVariant, dBase - 0.05) << dBase;
    }
}

// The material file's own text: byte-order mark, declaration, the comment, the Materials element, and
// one Material line per material with "ID" 0 for ids of 0 and below and the user data escaped.
TEST(MaterialMapTexture, MaterialFileTextBeginsWithItsHeaderAndEscapesItsTexts)
{
    QTemporaryDir cFolder;
    STestTree tree;
    CAssets* pAssets = tree.model.GetAssets();
    pAssets->AddMaterial("Zero", 0);
    pAssets->GetMaterial(0)->m_strUserData = "a&b \"q\" 'x' <y>";
    pAssets->AddMaterial("Seven", 7);
    pAssets->GetMaterial(7)->m_bTwoSided = true;
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    SExportOptions o;
    o.m_bTextureFlipOpacity = true;
    o.m_nVertexBlends = 1;
    CExportContext cContext(&tree.model, o);
    cContext.AddBatch(MakeBatch(&cSkin, 0));
    cContext.AddBatch(MakeBatch(&cSkin, 7));
    // An id the library lacks draws with the default material, whose id is -1.
    cContext.AddBatch(MakeBatch(&cSkin, 9));
    cContext.CollectMaterials(nullptr);
    // The scene light flips back-side normals unless told otherwise.
    const std::string strPath = cFolder.filePath("m.gxmat").toStdString();
    ASSERT_TRUE(WriteMaterialFile(cContext, strPath, cFolder.filePath("sub/m.obj").toStdString(), true,
                                  nullptr, false));
    const std::string strText = ReadTextFile(QString::fromStdString(strPath));
    const std::string strHead = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!-- Generated using Grovix tools -->\n"
                                "<Materials Count=\"3\" Mesh=\"m.obj\" FlipOpacity=\"1\">\n"
                                "\t<Material ID=\"0\" Name=\"Default_Mat\" TwoSided=\"1\" UserData=\"\" "
                                "VertexOpacity=\"1\" FlipNormalsOnBackside=\"1\">\n"
                                "\t\t<Map Name=\"Color\" ColorR=\"0.8\" ColorG=\"0.8\" ColorB=\"0.8\" />\n";
    EXPECT_EQ(strText.substr(0, strHead.size()), strHead);
    for (const char* szLine :
         {"\n\t<Material ID=\"7\" Name=\"Seven_Mat\" TwoSided=\"1\" UserData=\"\" VertexOpacity=\"1\" "
          "FlipNormalsOnBackside=\"1\">\n",
          "\n\t<Material ID=\"0\" Name=\"Zero_Mat\" TwoSided=\"0\" "
          "UserData=\"a&amp;b &quot;q&quot; &apos;x&apos; &lt;y&gt;\" VertexOpacity=\"1\" "
          "FlipNormalsOnBackside=\"1\">\n",
          "\n\t</Material>\n</Materials>\n"})
        EXPECT_NE(strText.find(szLine), std::string::npos) << szLine << "\n" << strText;
    // Default, Seven, Zero: in the byte order of their names.
    EXPECT_LT(strText.find("Seven_Mat"), strText.find("Zero_Mat"));
}

// Unwrapped UDIM textures: every one of the twelve maps of both materials (which share one page) names
// its "<UDIM>" file, and each map's tiles are written once beside the mesh, in the export's format.
TEST(MaterialMapTexture, UdimTilesAreWrittenOncePerTileAndNamedAsOne)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(QDir().mkpath(cFolder.filePath("render")));
    STestTree tree;
    tree.model.GetAssets()->AddMaterial("Bark", 1);
    tree.model.GetAssets()->AddMaterial("Leaf", 2);
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    SExportOptions o;
    o.m_strTextureSaveFormat = "PNG";
    o.m_bTextureUnwrapUVs = true;
    CExportContext cContext(&tree.model, o);
    cContext.AddBatch(MakeBatch(&cSkin, 1));
    cContext.AddBatch(MakeBatch(&cSkin, 2));
    cContext.CollectMaterials(nullptr);
    // What the unwrap step leaves: three tiles of every map, rendered under the unwrap name.
    cContext.m_strUnwrapName = cFolder.filePath("render/u").toStdString();
    cContext.m_sUnwrapSettings.m_bAtlas = false;
    cContext.m_nNumUdimTiles = 3;
    for (int n = 0; n < CAssets::eMapCount; ++n)
        for (int t = 1001; t <= 1003; ++t)
            ASSERT_TRUE(WriteTestImage(
                GetUnwrappedTextureFileName(cContext, cContext.m_mapMaterials[1], n, t), 8, 4, false));
    ApplyUnwrappedMaterials(cContext, cFolder.filePath("x.obj").toStdString(), {});
    const std::string strPath = cFolder.filePath("x.gxmat").toStdString();
    testing::internal::CaptureStdout();
    const bool bWritten =
        WriteMaterialFile(cContext, strPath, cFolder.filePath("x.obj").toStdString(), true, nullptr, false);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    EXPECT_EQ(strOutput.find("<warning>"), std::string::npos) << strOutput;

    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strPath.c_str()));
    for (const char* szMaterial : {"Bark_Mat", "Leaf_Mat"})
    {
        std::vector<std::string> vFiles;
        for (const pugi::xml_node& c : cDocument.child("Materials")
                                           .find_child_by_attribute("Material", "Name", szMaterial)
                                           .children("Map"))
            vFiles.push_back(c.attribute("File").value());
        ASSERT_EQ(vFiles.size(), 12u) << szMaterial;
        EXPECT_EQ(vFiles[0], "u.<UDIM>.png");
        EXPECT_EQ(vFiles[2], "u_Normal.<UDIM>.png");
        EXPECT_EQ(vFiles[11], "u_Custom2.<UDIM>.png");
    }
    // The copies keep naming every tile at once.
    EXPECT_EQ(cContext.m_mapMaterials[2].m_aMaps[1].m_strTexFilename, "u_Opacity.<UDIM>.png");
    QStringList astrExpected;
    for (int n = 0; n < CAssets::eMapCount; ++n)
        for (int t = 1001; t <= 1003; ++t)
            astrExpected << QString::fromStdString("u" +
                                                   (n > 0 ? "_" + GetMaterialMapName(n) : std::string()) +
                                                   "." + std::to_string(t) + ".png");
    astrExpected.sort();
    EXPECT_EQ(QDir(cFolder.path()).entryList({"*.png"}, QDir::Files, QDir::Name), astrExpected);
    // One record per map: its last tile.
    ASSERT_EQ(cContext.m_vTextureFiles.size(), 12u);
    EXPECT_EQ(cContext.m_vTextureFiles[0].m_strFile, cFolder.filePath("u.1003.png").toStdString());
    EXPECT_EQ(cContext.m_vTextureFiles[0].m_nWidth, 8);
}

namespace
{
// The alpha channel of an image file, row by row from the bottom (empty when it cannot be read).
std::vector<int> AlphaOf(const std::string& strPath)
{
    FIBITMAP* p = FreeImage_Load(FreeImage_GetFileType(strPath.c_str(), 0), strPath.c_str(), 0);
    if (p == nullptr)
        return {};
    FIBITMAP* p32 = FreeImage_ConvertTo32Bits(p);
    FreeImage_Unload(p);
    std::vector<int> v;
    for (unsigned y = 0; y < FreeImage_GetHeight(p32); ++y)
        for (unsigned x = 0; x < FreeImage_GetWidth(p32); ++x)
            v.push_back(FreeImage_GetScanLine(p32, int(y))[4 * x + FI_RGBA_ALPHA]);
    FreeImage_Unload(p32);
    return v;
}
} // namespace

// The program exports the sample from the command line: the leaf's opacity texture is a grey picture of
// the leaf image's alpha (one channel where the format has one), its colour texture is not, and the
// plain material maps bring no texture-pipeline settings files with them.
TEST(MaterialMapTexture, CommandLineExportBakesTheOpacityMapFromTheLeafsAlpha)
{
    const std::string strSource = SampleModelPath("textures/Leaf.png").toStdString();
    const std::vector<int> vAlpha = AlphaOf(strSource);
    ASSERT_EQ(vAlpha.size(), 256u * 512u) << strSource;
    for (const char* szFormat : {"PNG", "TIFF", "DDS"})
    {
        QTemporaryDir cFolder;
        QFile cOptions(cFolder.filePath("o.ini"));
        ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
        cOptions.write(QByteArray("[Options]\nTextureSaveFormat=") + szFormat + "\n");
        cOptions.close();
        const SProgramRun sRun =
            RunProgramOffscreen({SampleModelPath("Broadleaf.gxm"), "-export", cFolder.filePath("x.obj"),
                                 "-export_options", cOptions.fileName()},
                                cFolder.path());
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
        const QString strExtension = QString::fromLatin1(szFormat).toLower();
        const std::string strOpacity = cFolder.filePath("Leaf_Opacity." + strExtension).toStdString();
        const std::string strColour = cFolder.filePath("Leaf." + strExtension).toStdString();
        EXPECT_EQ(QDir(cFolder.path()).entryList({"*.exportsettings"}, QDir::Files), QStringList{})
            << szFormat;
        if (std::string(szFormat) == "DDS")
        {
            SDdsFile sOpacity, sColour;
            ASSERT_TRUE(ReadDdsFile(strOpacity, sOpacity));
            ASSERT_TRUE(ReadDdsFile(strColour, sColour));
            ASSERT_EQ(sOpacity.m_uiWidth, 256u);
            ASSERT_EQ(sOpacity.m_uiHeight, 512u);
            // The leaf's middle is opaque, its corner is not; the colour map is green in the middle.
            const auto aMiddle = DecodeDdsBlock(sOpacity, 32, 64)[5];
            const auto aCorner = DecodeDdsBlock(sOpacity, 0, 0)[5];
            const auto aGreen = DecodeDdsBlock(sColour, 32, 64)[5];
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_GT(aMiddle[c], 245) << c;
                EXPECT_LT(aCorner[c], 10) << c;
            }
            EXPECT_GT(aGreen[1], aGreen[0] + 20);
            EXPECT_NE(sOpacity.m_strBytes, sColour.m_strBytes);
            continue;
        }
        FIBITMAP* p = FreeImage_Load(FreeImage_GetFileType(strOpacity.c_str(), 0), strOpacity.c_str(), 0);
        ASSERT_NE(p, nullptr) << strOpacity;
        EXPECT_EQ(FreeImage_GetBPP(p), 8u) << szFormat;
        EXPECT_EQ(FreeImage_GetColorType(p), FIC_MINISBLACK) << szFormat;
        ASSERT_EQ(FreeImage_GetWidth(p), 256u);
        ASSERT_EQ(FreeImage_GetHeight(p), 512u);
        int nWorst = 0;
        for (unsigned y = 0; y < 512; ++y)
            for (unsigned x = 0; x < 256; ++x)
                nWorst = std::max(nWorst,
                                  std::abs(int(FreeImage_GetScanLine(p, int(y))[x]) - vAlpha[y * 256 + x]));
        EXPECT_LE(nWorst, 1) << szFormat;
        FreeImage_Unload(p);
        FIBITMAP* pColour = FreeImage_Load(FreeImage_GetFileType(strColour.c_str(), 0), strColour.c_str(), 0);
        ASSERT_NE(pColour, nullptr) << strColour;
        EXPECT_EQ(FreeImage_GetBPP(pColour), 24u) << szFormat;
        FreeImage_Unload(pColour);
    }
}

// A whole mesh export of the sample with unwrapped UDIM textures, the unwrap dialog's state as the run
// reads it: the material file names every map of every material by its "<UDIM>" name, and each map's
// tiles 1001 ... lie beside the mesh in the export's format.
TEST(MaterialMapTexture, UdimUnwrapExportWritesEveryTileBesideTheMesh)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
    // The program's own renderer draws the tiles (other tests may have swapped it out).
    const TUnwrapRenderer pfnRenderer = g_pfnRenderUnwrappedTextures;
    g_pfnRenderUnwrappedTextures = RenderUnwrappedTextures;
    const TUnwrapSettingsReader pfnReader = g_pfnReadUnwrapSettings;
    g_pfnReadUnwrapSettings = [](SUnwrapSettings& r)
    {
        r.m_bAtlas = false;
        r.m_nSize = 128;
    };
    SExportOptions o;
    o.m_bTextureUnwrapUVs = true;
    o.m_strTextureSaveFormat = "PNG";
    QTemporaryDir cFolder;
    const QString strPath = cFolder.filePath("x.obj");
    TAtlasAdjustments mapAdjustments;
    testing::internal::CaptureStdout();
    const bool bWritten =
        CExportManager::Instance()->ExportTree(&cDocument.m_cTreeModel, o, strPath, mapAdjustments);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    g_pfnReadUnwrapSettings = pfnReader;
    g_pfnRenderUnwrappedTextures = pfnRenderer;
    ASSERT_TRUE(bWritten) << strOutput;
    ASSERT_EQ(strOutput.find("<warning>"), std::string::npos) << strOutput;
    ASSERT_EQ(strOutput.find("<error>"), std::string::npos) << strOutput;

    pugi::xml_document cMaterials;
    ASSERT_TRUE(cMaterials.load_file(cFolder.filePath("x.gxmat").toStdString().c_str()));
    std::set<std::string> setNames;
    int nMaterials = 0;
    for (const pugi::xml_node& m : cMaterials.child("Materials").children("Material"))
    {
        ++nMaterials;
        int nMaps = 0;
        for (const pugi::xml_node& c : m.children("Map"))
        {
            ++nMaps;
            const std::string strFile = c.attribute("File").value();
            EXPECT_NE(strFile.find(".<UDIM>.png"), std::string::npos) << c.attribute("Name").value();
            setNames.insert(strFile);
        }
        EXPECT_EQ(nMaps, 12) << m.attribute("Name").value();
    }
    ASSERT_GE(nMaterials, 2);
    // The tiles of each named map, numbered from 1001 without a gap, and nothing else.
    const QStringList astrPng = QDir(cFolder.path()).entryList({"*.png"}, QDir::Files);
    ASSERT_FALSE(astrPng.isEmpty());
    std::map<std::string, std::set<int>> mapTiles;
    for (const QString& strFile : astrPng)
    {
        const QStringList astrParts = strFile.split('.');
        ASSERT_EQ(astrParts.size(), 3) << strFile.toStdString();
        mapTiles[(astrParts[0] + ".<UDIM>.png").toStdString()].insert(astrParts[1].toInt());
    }
    std::set<std::string> setTiled;
    for (const auto& [strName, setTile] : mapTiles)
        setTiled.insert(strName);
    EXPECT_EQ(setTiled, setNames);
    const std::set<int> setFirst = mapTiles.begin()->second;
    ASSERT_FALSE(setFirst.empty());
    EXPECT_EQ(*setFirst.begin(), 1001);
    EXPECT_EQ(*setFirst.rbegin(), 1000 + int(setFirst.size()));
    for (const auto& [strName, setTile] : mapTiles)
        EXPECT_EQ(setTile, setFirst) << strName;
}

namespace
{
// A DDS header (no pixels) whose size is over the image budget: loading it prints a refusal.
bool WriteOversizedDdsHeader(const std::string& strPath)
{
    unsigned char aHeader[128] = {'D', 'D', 'S', ' ', 124};
    const uint32_t uiSide = 100000;
    for (int k = 0; k < 4; ++k)
        aHeader[12 + k] = aHeader[16 + k] = static_cast<unsigned char>((uiSide >> (8 * k)) & 0xFFu);
    QFile cFile(QString::fromStdString(strPath));
    return cFile.open(QIODevice::WriteOnly) &&
           cFile.write(reinterpret_cast<const char*>(aHeader), sizeof(aHeader)) == qint64(sizeof(aHeader));
}

std::pair<unsigned, unsigned> PngSize(const QString& strFile)
{
    FIBITMAP* p = FreeImage_Load(FIF_PNG, strFile.toUtf8().constData(), 0);
    if (p == nullptr)
        return {0, 0};
    const std::pair<unsigned, unsigned> sSize(FreeImage_GetWidth(p), FreeImage_GetHeight(p));
    FreeImage_Unload(p);
    return sSize;
}
} // namespace

// Many materials with several textures each: every texture is written from its own map (each has a
// size of its own), and the messages of maps that cannot be read come in the file's order, each
// refusal before the warning of its map, as if the textures were written one after the other.
TEST(MaterialMapTexture, ManyTexturesKeepTheirOwnContentsAndTheMessagesTheirOrder)
{
    QTemporaryDir cFolder;
    STestTree tree;
    CAssets* pAssets = tree.model.GetAssets();
    constexpr int c_nMaterials = 8;
    CSkin aSkins[c_nMaterials];
    SExportOptions o;
    o.m_strTextureSaveFormat = "PNG";
    std::vector<std::string> vExpected;
    for (int k = 0; k < c_nMaterials; ++k)
    {
        const std::string strName = "M" + std::to_string(k);
        pAssets->AddMaterial(strName, k + 1);
        CAssets::SMaterial& rMaterial = *pAssets->GetMaterial(k + 1);
        // Even materials: the colour map is refused, the normal map is read; odd ones: both are read.
        const std::string strColor =
            cFolder.filePath(QString::fromStdString(strName + (k % 2 == 0 ? ".dds" : ".tga"))).toStdString();
        const std::string strNormal =
            cFolder.filePath(QString::fromStdString(strName + "n.tga")).toStdString();
        ASSERT_TRUE(k % 2 == 0 ? WriteOversizedDdsHeader(strColor)
                               : WriteTestImage(strColor, 8 + 4 * k, 8, false));
        ASSERT_TRUE(WriteTestImage(strNormal, 8, 8 + 4 * k, false));
        rMaterial.m_aMaps[0].m_strTexFilename = strColor;
        rMaterial.m_aMaps[2].m_strTexFilename = strNormal;
        if (k % 2 == 0)
        {
            vExpected.push_back("<error>Image [" + strColor + "] of 100000 x 100000 pixels refused");
            vExpected.push_back("<warning> The Color texture of material " + strName +
                                "_Mat could not be written");
        }
        MakeBoxSkin(aSkins[k], EyeVec3(), 1.0f);
    }
    CExportContext cContext(&tree.model, o);
    for (int k = 0; k < c_nMaterials; ++k)
        cContext.AddBatch(MakeBatch(&aSkins[k], k + 1));
    cContext.CollectMaterials(nullptr);
    const std::string strPath = cFolder.filePath("m.gxmat").toStdString();
    std::string strOutput;
    ASSERT_TRUE(WriteMaterialFileBesideMesh(cContext, cFolder, strOutput));
    std::vector<std::string> vMessages;
    for (const std::string& strLine : SplitLines(strOutput))
        if (strLine.find("refused") != std::string::npos ||
            strLine.find("could not be written") != std::string::npos)
            vMessages.push_back(strLine);
    ASSERT_EQ(vMessages.size(), vExpected.size()) << strOutput;
    for (size_t i = 0; i < vExpected.size(); ++i)
        EXPECT_EQ(vMessages[i].compare(0, vExpected[i].size(), vExpected[i]), 0) << vMessages[i];

    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strPath.c_str()));
    std::vector<std::string> vFiles;
    for (const pugi::xml_node& m : cDocument.child("Materials").children("Material"))
        for (const pugi::xml_node& c : m.children("Map"))
            if (c.attribute("File"))
                vFiles.push_back(c.attribute("File").value());
    std::vector<std::string> vExpectedFiles;
    for (int k = 0; k < c_nMaterials; ++k)
    {
        const QString strName = QString("M%1").arg(k);
        // A refused colour map is named all the same; its file is missing.
        vExpectedFiles.push_back(strName.toStdString() + ".png");
        if (k % 2 != 0)
            EXPECT_EQ(PngSize(cFolder.filePath(strName + ".png")), std::make_pair(8u + 4u * k, 8u)) << k;
        else
            EXPECT_FALSE(QFileInfo::exists(cFolder.filePath(strName + ".png")));
        vExpectedFiles.push_back(strName.toStdString() + "_Normal.png");
        EXPECT_EQ(PngSize(cFolder.filePath(strName + "_Normal.png")), std::make_pair(8u, 8u + 4u * k)) << k;
    }
    EXPECT_EQ(vFiles, vExpectedFiles);
    EXPECT_EQ(cContext.m_vTextureFiles.size(), size_t(c_nMaterials + c_nMaterials / 2));
}

// A textured map whose texture was not written still names its file, which is missing: the exported
// file when writing failed, the library file's name in the export's format when its image could not be
// read. No texture record stands for it; the other maps are written as usual.
TEST(MaterialMapTexture, AMapWhoseTextureWasNotWrittenNamesTheMissingFile)
{
    struct SCase
    {
        const char* m_szTitle;
        const char* m_szSource;  // the colour map's library file
        bool m_bReadable;        // a real image, or bytes no image reader takes
        const char* m_szBlocked; // a folder standing where a texture is to be written ("" none)
        const char* m_szNamed;   // what the colour map's "File" holds
    };
    const SCase aCases[] = {
        {"texture target taken by a folder", "bark_diffuse.tga", true, "Bark.png", "Bark.png"},
        {"library image unreadable", "bark_diffuse.tga", false, "", "bark_diffuse.png"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szTitle);
        QTemporaryDir cLibrary;
        QTemporaryDir cFolder;
        const std::string strColor = cLibrary.filePath(c.m_szSource).toStdString();
        const std::string strNormal = cLibrary.filePath("bark_normal.tga").toStdString();
        ASSERT_TRUE(WriteTestImage(strNormal, 8, 8, false));
        if (c.m_bReadable)
        {
            ASSERT_TRUE(WriteTestImage(strColor, 8, 8, false));
        }
        else
        {
            QFile cJunk(QString::fromStdString(strColor));
            ASSERT_TRUE(cJunk.open(QIODevice::WriteOnly));
            cJunk.write("no image here");
        }
        if (*c.m_szBlocked != '\0')
        {
            ASSERT_TRUE(QDir(cFolder.path()).mkdir(c.m_szBlocked));
        }
        STestTree tree;
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 1);
        CAssets::SMaterial& rBark = *pAssets->GetMaterial(1);
        rBark.m_aMaps[0].m_strTexFilename = strColor;
        rBark.m_aMaps[2].m_strTexFilename = strNormal;
        rBark.m_aMaps[2].m_uiFlags |= CAssets::c_uiTexEnabled;
        CSkin cSkin;
        MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
        SExportOptions o;
        o.m_strTextureSaveFormat = "PNG";
        CExportContext cContext(&tree.model, o);
        cContext.AddBatch(MakeBatch(&cSkin, 1));
        cContext.CollectMaterials(nullptr);
        const std::string strPath = cFolder.filePath("m.gxmat").toStdString();
        std::string strOutput;
        ASSERT_TRUE(WriteMaterialFileBesideMesh(cContext, cFolder, strOutput));
        EXPECT_NE(strOutput.find("<warning> The Color texture of material Bark_Mat could not be written"),
                  std::string::npos)
            << strOutput;

        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(strPath.c_str()));
        const pugi::xml_node cMaterial = cDocument.child("Materials").child("Material");
        const pugi::xml_node cColor = cMaterial.find_child_by_attribute("Map", "Name", "Color");
        ASSERT_FALSE(cColor.empty());
        EXPECT_STREQ(cColor.attribute("File").value(), c.m_szNamed);
        EXPECT_EQ(cColor.attribute("Source").value(), strColor);
        EXPECT_TRUE(cColor.attribute("ColorR").empty());
        EXPECT_FALSE(QFileInfo(cFolder.filePath(c.m_szNamed)).isFile());
        // The export copy keeps the name for the writers that follow (the MTL names it too).
        const SExportMaterial& rCopy = cContext.m_mapMaterials.at(1);
        EXPECT_EQ(rCopy.m_aMaps[0].m_strTexFilename, c.m_szNamed);
        EXPECT_NE(rCopy.m_aMaps[0].m_uiFlags & CAssets::c_uiTexEnabled, 0u);
        // The normal map is written and is the one texture on record.
        EXPECT_STREQ(cMaterial.find_child_by_attribute("Map", "Name", "Normal").attribute("File").value(),
                     "Bark_Normal.png");
        EXPECT_TRUE(QFileInfo(cFolder.filePath("Bark_Normal.png")).isFile());
        ASSERT_EQ(cContext.m_vTextureFiles.size(), 1u);
        EXPECT_EQ(cContext.m_vTextureFiles[0].m_strFile, cFolder.filePath("Bark_Normal.png").toStdString());
    }
}

// Unwrapped textures are named after their library files: two library files of one name in two folders
// write two textures, the later one counted on as material names are ("Bark", "Bark_2"), and every
// material names the texture of its own library file, also one whose file another material wrote.
TEST(MaterialMapTexture, TexturesOfOneNameFromTwoFoldersKeepBothMaps)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(QDir().mkpath(cFolder.filePath("a")) && QDir().mkpath(cFolder.filePath("b")));
    STestTree tree;
    CAssets* pAssets = tree.model.GetAssets();
    // Material, its library file's folder, and that file's width.
    const struct
    {
        const char* szName;
        const char* szFolder;
        unsigned uiWidth;
    } aMaterials[] = {{"Alder", "a", 24}, {"Birch", "b", 40}, {"Cedar", "b", 40}};
    CSkin aSkins[3];
    for (int k = 0; k < 3; ++k)
    {
        pAssets->AddMaterial(aMaterials[k].szName, k + 1);
        const std::string strImage =
            cFolder.filePath(QString("%1/Bark.tga").arg(aMaterials[k].szFolder)).toStdString();
        if (!QFileInfo::exists(QString::fromStdString(strImage)))
            ASSERT_TRUE(WriteTestImage(strImage, static_cast<int>(aMaterials[k].uiWidth), 8, false));
        pAssets->GetMaterial(k + 1)->m_aMaps[0].m_strTexFilename = strImage;
        MakeBoxSkin(aSkins[k], EyeVec3(), 1.0f);
    }
    SExportOptions o;
    o.m_strTextureSaveFormat = "PNG";
    o.m_bTextureUnwrapUVs = true;
    CExportContext cContext(&tree.model, o);
    for (int k = 0; k < 3; ++k)
        cContext.AddBatch(MakeBatch(&aSkins[k], k + 1));
    cContext.CollectMaterials(nullptr);
    testing::internal::CaptureStdout();
    const bool bWritten = WriteMaterialFile(cContext, cFolder.filePath("m.gxmat").toStdString(),
                                            cFolder.filePath("m.obj").toStdString(), true, nullptr, false);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    // Alder's a/Bark.tga is 24 wide, Birch's and Cedar's b/Bark.tga 40.
    EXPECT_EQ(PngSize(cFolder.filePath("Bark.png")), std::make_pair(24u, 8u));
    EXPECT_EQ(PngSize(cFolder.filePath("Bark_2.png")), std::make_pair(40u, 8u));
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("Bark_3.png")));
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("m.gxmat").toStdString().c_str()));
    for (int k = 0; k < 3; ++k)
    {
        const std::string strPath =
            std::string("/Materials/Material[@Name='") + aMaterials[k].szName + "_Mat']/Map[@Name='Color']";
        const pugi::xml_node cMap = cDocument.select_node(strPath.c_str()).node();
        EXPECT_EQ(std::string(cMap.attribute("File").value()), k == 0 ? "Bark.png" : "Bark_2.png")
            << aMaterials[k].szName;
    }
}

// A texture step that throws (out of memory) fails the whole material file: the call throws, and the
// folder keeps none of the textures the call wrote beside it, nor the material file or a temporary
// file of either. The steps before the failing one have written theirs, also when two unwrapped
// textures are named after library files of one name (the later one written as "c0_2").
TEST(MaterialMapTexture, ATextureThatThrowsTakesTheCallsOtherTexturesWithIt)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bOneName;
        const char* m_szFailing;
        // The textures of the first call stay in the folder: the failing call must leave them.
        bool m_bEarlierExportStays;
    };
    const SCase aCases[] = {
        {"side by side, a middle texture throws", false, "M3_Normal", false},
        {"side by side, the last texture throws", false, "M5_Normal", false},
        {"one name in two folders", true, "n2", false},
        {"over an earlier export, side by side", false, "M3_Normal", true},
        {"over an earlier export, one name in two folders", true, "n2", true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        QTemporaryDir cSources;
        QTemporaryDir cFolder;
        STestTree tree;
        CAssets* pAssets = tree.model.GetAssets();
        constexpr int c_nMaterials = 6;
        CSkin aSkins[c_nMaterials];
        for (int k = 0; k < c_nMaterials; ++k)
        {
            pAssets->AddMaterial("M" + std::to_string(k), k + 1);
            CAssets::SMaterial& rMaterial = *pAssets->GetMaterial(k + 1);
            // The second material's colour file has the first one's name in a folder of its own.
            const bool bSecondFolder = c.m_bOneName && k == 1;
            ASSERT_TRUE(!bSecondFolder || QDir().mkpath(cSources.filePath("b")));
            const std::string strColor =
                cSources.filePath(bSecondFolder ? QString("b/c0.tga") : QString("c%1.tga").arg(k))
                    .toStdString();
            const std::string strNormal = cSources.filePath(QString("n%1.tga").arg(k)).toStdString();
            ASSERT_TRUE(WriteTestImage(strColor, 16 + 4 * k, 16, false));
            ASSERT_TRUE(WriteTestImage(strNormal, 16, 16 + 4 * k, false));
            rMaterial.m_aMaps[0].m_strTexFilename = strColor;
            rMaterial.m_aMaps[2].m_strTexFilename = strNormal;
            MakeBoxSkin(aSkins[k], EyeVec3(), 1.0f);
        }
        SExportOptions o;
        o.m_strTextureSaveFormat = "PNG";
        o.m_bTextureUnwrapUVs = c.m_bOneName;
        CExportContext cContext(&tree.model, o);
        for (int k = 0; k < c_nMaterials; ++k)
            cContext.AddBatch(MakeBatch(&aSkins[k], k + 1));
        cContext.CollectMaterials(nullptr);
        const std::string strPath = cFolder.filePath("m.gxmat").toStdString();

        // The same call without the failure writes every texture.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(WriteMaterialFile(cContext, strPath, cFolder.filePath("m.obj").toStdString(), true,
                                      nullptr, false));
        testing::internal::GetCapturedStdout();
        const QStringList astrWritten = QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden);
        // The material file and a colour and a normal texture per material.
        EXPECT_EQ(astrWritten.size(), 13) << astrWritten.join(" ").toStdString();
        EXPECT_EQ(astrWritten.contains("c0_2.png"), c.m_bOneName) << astrWritten.join(" ").toStdString();
        EXPECT_TRUE(astrWritten.contains(QString(c.m_szFailing) + ".png"));
        if (!c.m_bEarlierExportStays)
            for (const QString& strFile : astrWritten)
                ASSERT_TRUE(QFile::remove(cFolder.filePath(strFile)));

        CExportContext cFailing(&tree.model, o);
        for (int k = 0; k < c_nMaterials; ++k)
            cFailing.AddBatch(MakeBatch(&aSkins[k], k + 1));
        cFailing.CollectMaterials(nullptr);
        setenv("GROVIX_TEST_TEXTURE_OUT_OF_MEMORY", c.m_szFailing, 1);
        testing::internal::CaptureStdout();
        bool bThrew = false;
        try
        {
            WriteMaterialFile(cFailing, strPath, cFolder.filePath("m.obj").toStdString(), true, nullptr,
                              false);
        }
        catch (const std::bad_alloc&)
        {
            bThrew = true;
        }
        testing::internal::GetCapturedStdout();
        unsetenv("GROVIX_TEST_TEXTURE_OUT_OF_MEMORY");
        EXPECT_TRUE(bThrew);
        EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden).join(" ").toStdString(),
                  c.m_bEarlierExportStays ? astrWritten.join(" ").toStdString() : "");
    }
}

// A material file that cannot take its name (a folder of that name is in the way) fails and takes the
// textures it wrote with it; a texture of the same name an earlier export left there stays.
TEST(MaterialMapTexture, AMaterialFileThatCannotBeWrittenLeavesNoTexturesOfItsOwn)
{
    for (const bool bEarlierTexture : {false, true})
    {
        SCOPED_TRACE(bEarlierTexture ? "earlier texture" : "no earlier texture");
        SBlockedBarkExport sExport("m.gxmat", bEarlierTexture);
        ASSERT_TRUE(sExport.bReady);
        std::string strOutput;
        EXPECT_FALSE(WriteMaterialFileBesideMesh(*sExport.pContext, sExport.cFolder, strOutput)) << strOutput;
        EXPECT_EQ(sExport.Left(), bEarlierTexture ? "Bark.png m.gxmat source" : "m.gxmat source");
    }
}

// One map written as DDS and as PNG looks the same in an engine, which reads both top row first: an
// image whose top half is red and bottom half blue (rows kept from the bottom, as the image library
// keeps them) has red on top in both files and blue at the bottom.
TEST(MaterialMapTexture, DdsAndPngOfOneMapHaveTheSameTopRow)
{
    const int W = 16, H = 16;
    SMapImage sImage;
    sImage.m_nWidth = W;
    sImage.m_nHeight = H;
    sImage.m_nChannels = 3;
    sImage.m_vTexels.resize(static_cast<size_t>(W * H * 3));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            float* p = &sImage.m_vTexels[static_cast<size_t>((y * W + x) * 3)];
            const bool bTop = y >= H / 2;
            p[0] = bTop ? 1.0f : 0.0f;
            p[1] = 0.0f;
            p[2] = bTop ? 0.0f : 1.0f;
        }
    QTemporaryDir cFolder;
    CExportContext cContext(nullptr, SExportOptions());
    SExportTextureMap sRecord;
    const std::string strPng = cFolder.filePath("m.png").toStdString();
    const std::string strDds = cFolder.filePath("m.dds").toStdString();
    ASSERT_TRUE(cContext.WriteMapImage(strPng, false, sImage, false, sRecord, 0));
    ASSERT_TRUE(cContext.WriteMapImage(strDds, false, sImage, false, sRecord, 0));
    FIBITMAP* pPng = FreeImage_Load(FIF_PNG, strPng.c_str(), 0);
    ASSERT_NE(pPng, nullptr);
    ASSERT_EQ(FreeImage_GetHeight(pPng), static_cast<unsigned>(H));
    const unsigned uiBytes = FreeImage_GetBPP(pPng) / 8;
    // The image library's last scan line is the file's first row.
    const BYTE* pTop = FreeImage_GetScanLine(pPng, H - 1);
    const BYTE* pBottom = FreeImage_GetScanLine(pPng, 0);
    EXPECT_EQ(pTop[FI_RGBA_RED], 255);
    EXPECT_EQ(pTop[FI_RGBA_BLUE], 0);
    EXPECT_EQ(pBottom[FI_RGBA_RED], 0);
    EXPECT_EQ(pBottom[FI_RGBA_BLUE], 255);
    EXPECT_GE(uiBytes, 3u);
    FreeImage_Unload(pPng);
    SDdsFile sDds;
    ASSERT_TRUE(ReadDdsFile(strDds, sDds));
    const auto aTop = DecodeDdsBlock(sDds, 0, 0);
    const auto aBottom = DecodeDdsBlock(sDds, 0, H / 4 - 1);
    EXPECT_GT(aTop[0][0], 200);
    EXPECT_LT(aTop[0][2], 50);
    EXPECT_LT(aBottom[15][0], 50);
    EXPECT_GT(aBottom[15][2], 200);
}

// The adjustments treat every texel alike, whatever its place in the image: a 7 x 5 image of one
// colour (its rows not a multiple of four texels) comes out as one colour, with the values each
// setting gives, for 24-bit and 32-bit sources.
TEST(MaterialMapTexture, AdjustmentsGiveEveryTexelOfAOneColourImageTheSameValue)
{
    struct SCase
    {
        const char* szName;
        int nMap;
        unsigned uiBits;
        float fSaturation, fContrast;
        uint32_t uiFlags;
        float afExpected[3]; // negative: only the sameness is checked
    };
    const float r = 200.0f / 255.0f, g = 100.0f / 255.0f, b = 50.0f / 255.0f;
    const float L = 0.299f * r + 0.587f * g + 0.114f * b;
    const SCase aCases[] = {
        {"plain", 0, 24, 0.0f, 0.0f, 0u, {r, g, b}},
        {"plain 32-bit", 0, 32, 0.0f, 0.0f, 0u, {r, g, b}},
        {"grey", 0, 24, -1.0f, 0.0f, 0u, {L, L, L}},
        {"inverted", 0, 24, 0.0f, 0.0f, CAssets::c_uiTexInvert, {1.0f - r, 1.0f - g, 1.0f - b}},
        {"inverted green", 0, 32, 0.0f, 0.0f, CAssets::c_uiTexInvertGreen, {r, 1.0f - g, b}},
        {"contrast clamps", 0, 24, 0.0f, 1.0f, 0u, {1.0f, 0.0f, 0.0f}},
        {"normal map", 2, 24, 0.0f, 0.5f, 0u, {-1.0f, -1.0f, -1.0f}},
    };
    QTemporaryDir cFolder;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const std::string strImage = cFolder.filePath(QString("%1.png").arg(c.szName)).toStdString();
        FIBITMAP* pBitmap = FreeImage_Allocate(7, 5, static_cast<int>(c.uiBits));
        ASSERT_NE(pBitmap, nullptr);
        const unsigned uiBytes = c.uiBits / 8;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
            {
                BYTE* p = FreeImage_GetScanLine(pBitmap, y) + uiBytes * static_cast<unsigned>(x);
                p[FI_RGBA_RED] = 200;
                p[FI_RGBA_GREEN] = 100;
                p[FI_RGBA_BLUE] = 50;
                if (uiBytes == 4)
                    p[FI_RGBA_ALPHA] = 255;
            }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, pBitmap, strImage.c_str(), 0));
        FreeImage_Unload(pBitmap);

        CAssets::SMaterial sMaterial;
        sMaterial.m_strName = "Bark_Mat";
        CAssets::SMaterialMap& rMap = sMaterial.m_aMaps[c.nMap];
        rMap.m_strTexFilename = strImage;
        rMap.m_uiFlags = CAssets::c_uiTexEnabled | c.uiFlags;
        rMap.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
        rMap.m_fTexSaturation = c.fSaturation;
        rMap.m_fTexContrast = c.fContrast;
        CExportContext cContext(nullptr, SExportOptions());
        std::vector<SMapImage> vImages;
        ASSERT_TRUE(cContext.LoadMaterialMaps(sMaterial, {c.nMap}, false, vImages));
        const SMapImage& rImage = vImages.at(0);
        ASSERT_EQ(std::make_pair(rImage.m_nWidth, rImage.m_nHeight), std::make_pair(7, 5));
        ASSERT_EQ(rImage.m_vTexels.size(), 7u * 5u * 3u);
        for (size_t t = 1; t < 35; ++t)
        {
            for (size_t k = 0; k < 3; ++k)
            {
                ASSERT_EQ(rImage.m_vTexels[3 * t + k], rImage.m_vTexels[k])
                    << "texel " << t << " channel " << k;
            }
        }
        if (c.afExpected[0] >= 0.0f)
        {
            for (size_t k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(rImage.m_vTexels[k], c.afExpected[k], 1e-5f) << "channel " << k;
            }
        }
        if (c.nMap == 2)
        {
            // A normal map stays of unit length.
            float fLength = 0.0f;
            for (size_t k = 0; k < 3; ++k)
                fLength += (2.0f * rImage.m_vTexels[k] - 1.0f) * (2.0f * rImage.m_vTexels[k] - 1.0f);
            EXPECT_NEAR(fLength, 1.0f, 1e-3f);
        }
    }
}

// A material file never names a source the export made itself: a temporary file of the run (a
// rendered page), anything in one of the run's temporary folders, or a page another context of the
// same export (a combined export of several trees) rendered into its folder in the system's
// temporary folder. Library files, also those whose names merely begin like a temporary folder's, stay.
TEST(MaterialMapTexture, StoredSourcesNeverNameTemporaryFiles)
{
    CExportContext cContext(nullptr, SExportOptions());
    cContext.m_vTemporaryFiles = {"/work/run/grovix-unwrap-a", "/work/run/page_Normal.tif"};
    const std::string strOther = QDir::tempPath().toStdString() + "/grovix-unwrap-other/tree_Color.tif";
    const std::pair<std::string, std::string> aCases[] = {
        {"/work/run/page_Normal.tif", ""},
        {"/work/run/grovix-unwrap-a/tree_Color.tif", ""},
        {"/work/run/grovix-unwrap-a/./sub/../tree_Gloss.tif", ""},
        {strOther, ""},
        {QDir::tempPath().toStdString() + "/grovix-billboard-b/Billboard.tif", ""},
        {"/work/run/grovix-unwrap-ab/bark.tga", "/work/run/grovix-unwrap-ab/bark.tga"},
        {"/work/run/page_Normal.tif.tga", "/work/run/page_Normal.tif.tga"},
        {QDir::tempPath().toStdString() + "/bark.tga", QDir::tempPath().toStdString() + "/bark.tga"},
        {"C:/tex/bark_diffuse.tga", "C:/tex/bark_diffuse.tga"},
        {"", ""}};
    for (const auto& [strSource, strStored] : aCases)
        EXPECT_EQ(StoredMapSource(cContext, strSource), strStored) << strSource;
}

// Without a folder of its own (the temporary folder cannot take one) the run's unwrap folder is none,
// with a message, and never the shared temporary folder that another export writes into as well.
TEST(MaterialMapTexture, AnUnwrapFolderThatCannotBeMadeIsNone)
{
    QTemporaryDir cFolder;
    // A file where the temporary folder should be: nothing can be made inside it.
    QFile cFile(cFolder.filePath("not a folder"));
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    cFile.close();
    const QByteArray strOld = qgetenv("TMPDIR");
    qputenv("TMPDIR", cFile.fileName().toUtf8());
    CExportContext cContext(nullptr, SExportOptions());
    testing::internal::CaptureStdout();
    const std::string strFolder = UnwrapImageFolder(cContext);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    if (strOld.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", strOld);
    EXPECT_EQ(strFolder, "");
    EXPECT_TRUE(cContext.m_vTemporaryFiles.empty());
    EXPECT_NE(strOutput.find("<error> No temporary folder for the unwrapped textures"), std::string::npos)
        << strOutput;
    // With the folder back, the run gets its own folder there.
    const std::string strOwn = UnwrapImageFolder(cContext);
    EXPECT_NE(strOwn.find("/grovix-unwrap-"), std::string::npos) << strOwn;
}
