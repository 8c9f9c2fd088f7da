// The textures of material maps: their size (at least 4 x 4, the maximum size, powers of two for
// games, billboard-like materials kept), their names ("Bark", "Bark_Normal", variants naming their
// base material's files) and the files written beside the material file.

#include "ExportTestSupport.h"
#include "export/context/ExportContext.h"
#include "export/materials/MaterialFile.h"
#include "support/GeneratorTestKinds.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(MaterialMapTexture, SizesFollowTheMaximumAndGamesUsePowersOfTwo)
{
    struct SCase
    {
        int nWidth, nHeight, nMax;
        bool bGame, bKeep;
        int nOutWidth, nOutHeight;
    };
    const SCase aCases[] = {
        {600, 300, 0, true, false, 1024, 512},    {600, 300, 99999999, false, false, 600, 300},
        {1, 1, 2048, false, false, 4, 4},         {1024, 1024, 512, false, false, 512, 512},
        {512, 256, 2048, false, false, 512, 256}, {3000, 1500, 2048, true, false, 2048, 1024},
        {600, 300, 512, true, true, 600, 300},    {1200, 600, 1000, true, false, 1024, 512},
        {2, 100, -1, true, false, 4, 128},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(ExportTextureSize(c.nWidth, c.nHeight, c.nMax, c.bGame, c.bKeep),
                  std::make_pair(c.nOutWidth, c.nOutHeight))
            << c.nWidth << " x " << c.nHeight << " max " << c.nMax << " game " << c.bGame;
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
    }
}
