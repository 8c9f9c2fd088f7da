// Material textures: the map adjustment block, the combined textures built from image files through
// the streamer (at once and in the background), finished requests of removed materials, and what
// drawing with a material puts on the texture units and into the constant block.

#include "assets/Assets.h"
#include "assets/TextureFiltering.h"
#include "assets/TextureStreamer.h"
#include "eye/ConstantBuffer.h"
#include "support/TestEnvironment.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "platform/GLContext.h"
#include "platform/OpenGL.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <memory>

namespace
{
std::string WriteSolidImage(const QTemporaryDir& rFolder, const char* szName, int nWidth, int nHeight,
                            QRgb uiColor)
{
    QImage cImage(nWidth, nHeight, QImage::Format_ARGB32);
    cImage.fill(uiColor);
    const std::string strPath = rFolder.filePath(szName).toStdString();
    EXPECT_TRUE(cImage.save(QString::fromStdString(strPath), "PNG"));
    return strPath;
}

// The texture bound to a unit.
GLuint BoundTexture(int nUnit)
{
    glActiveTexture(GL_TEXTURE0 + nUnit);
    GLint nName = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nName);
    glActiveTexture(GL_TEXTURE0);
    return GLuint(nName);
}

// Level 0 of a texture: its size and its first texel as RGBA bytes.
struct STexel
{
    int m_nWidth = 0, m_nHeight = 0;
    uint8_t m_aRgba[4] = {};
};

STexel ReadTexture(GLuint uiTexture)
{
    STexel s;
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &s.m_nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &s.m_nHeight);
    std::vector<uint8_t> vPixels(size_t(std::max(s.m_nWidth, 1) * std::max(s.m_nHeight, 1)) * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    std::copy(vPixels.begin(), vPixels.begin() + 4, s.m_aRgba);
    return s;
}

TEST(MaterialMapAdjustmentTest, BlockFollowsTheMapsSettings)
{
    using M = CAssets;
    struct SCase
    {
        const char* m_szName;
        uint32_t m_uiFlags;
        const char* m_szFile;
        float m_fContrast, m_fImageMin, m_fImageMax;
        bool m_bBothFlags;
        float m_afExpected[16];
    };
    const uint32_t e = M::c_uiTexEnabled;
    const SCase aCases[] = {
        {"no file: identity",
         e,
         "",
         0.5f,
         0.0f,
         1.0f,
         false,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"disabled: identity",
         0,
         "a.png",
         0.5f,
         0.0f,
         1.0f,
         false,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"failed: identity",
         e | M::c_uiLoadFailed,
         "a.png",
         0.5f,
         0.0f,
         1.0f,
         false,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"contrast 0.5 gives 3",
         e,
         "a.png",
         0.5f,
         0.0f,
         1.0f,
         false,
         {1, 0, 0, 0.1f, 0, 3, 0, 0.2f, 0, 0.25f, 1.5f, 0.3f, 0, 0, 0.05f, 0.9f}},
        {"contrast -0.5 gives 0.5",
         e,
         "a.png",
         -0.5f,
         0.0f,
         1.0f,
         false,
         {1, 0, 0, 0.1f, 0, 0.5f, 0, 0.2f, 0, 0.25f, 1.5f, 0.3f, 0, 0, 0.05f, 0.9f}},
        {"normalised range",
         e | M::c_uiNormalize,
         "a.png",
         0.0f,
         0.2f,
         0.7f,
         false,
         {2, 0, 0, 0.1f, -0.2f, 1, 0, 0.2f, 0, 0.25f, 1.5f, 0.3f, 0, 0, 0.05f, 0.9f}},
        {"normalise of an empty range keeps 1 and 0",
         e | M::c_uiNormalize,
         "a.png",
         0.0f,
         0.4f,
         0.4f,
         false,
         {1, 0, 0, 0.1f, 0, 1, 0, 0.2f, 0, 0.25f, 1.5f, 0.3f, 0, 0, 0.05f, 0.9f}},
        {"invert bits: red alone, invert flips all, to-linear",
         e | M::c_uiTexInvertRed | M::c_uiTexInvert | M::c_uiTexToLinear,
         "a.png",
         0.0f,
         0.0f,
         1.0f,
         false,
         {1, 0, 0, 0.1f, 0, 1, 0, 0.2f, 0, 0.25f, 1.5f, 0.3f, 14, 0, 0.05f, 0.9f}},
        {"both flags set row 2's first value",
         e,
         "",
         0.0f,
         0.0f,
         1.0f,
         true,
         {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        CAssets::SMaterialMap sMap;
        sMap.m_uiFlags = c.m_uiFlags;
        sMap.m_strTexFilename = c.m_szFile;
        sMap.m_fTexContrast = c.m_fContrast;
        sMap.m_fImageMin = c.m_fImageMin;
        sMap.m_fImageMax = c.m_fImageMax;
        sMap.m_vTexTint = EyeVec3(0.1f, 0.2f, 0.3f);
        sMap.m_fTexBrightness = 0.25f;
        sMap.m_fTexSaturation = 0.5f;
        sMap.m_fTexMin = 0.05f;
        sMap.m_fTexMax = 0.9f;
        float afBlock[16];
        sMap.GetShaderAdjustments(afBlock, c.m_bBothFlags, c.m_bBothFlags);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(afBlock[i], c.m_afExpected[i], 1e-5f) << "value " << i;
    }
}

class MaterialTextureTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ASSERT_TRUE(m_cFolder.isValid());
        m_pApp = CDocumentTestApp::Install();
        m_pAssets = std::make_unique<CAssets>(nullptr);
    }
    void TearDown() override
    {
        m_pAssets.reset();
        m_pApp.reset();
    }

    CAssets::SMaterial& AddMaterial(const char* szName)
    {
        const unsigned n = m_pAssets->AddMaterial(szName, -1);
        return m_pAssets->GetMaterials()[n];
    }

    QTemporaryDir m_cFolder;
    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CAssets> m_pAssets;
};

TEST_F(MaterialTextureTest, ColourAndNormalMapsReachTheUnitsWithTheMaterialsValues)
{
    CAssets::SMaterial& rMaterial = AddMaterial("Bark");
    rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename =
        WriteSolidImage(m_cFolder, "bark.png", 100, 40, qRgba(200, 40, 10, 255));
    rMaterial.m_aMaps[CAssets::eMapNormal].m_strTexFilename =
        WriteSolidImage(m_cFolder, "bark_n.png", 32, 32, qRgba(10, 250, 128, 255));
    rMaterial.m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.5f, 1.0f, 0.0f);
    rMaterial.m_bTwoSided = false;
    const int32_t nId = rMaterial.m_nID;

    SetMaterialShaderParameters(m_pAssets.get(), nId);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Every combined texture exists and is bound to its unit; the maps' pixels are on the GPU.
    CAssets::SMaterial* pMaterial = m_pAssets->GetMaterial(nId);
    for (int k = 0; k < CAssets::eTexCount; ++k)
    {
        EXPECT_NE(pMaterial->m_auiTextures[k], 0u) << k;
        EXPECT_EQ(BoundTexture(k), pMaterial->m_auiTextures[k]) << k;
    }
    const STexel sColor = ReadTexture(pMaterial->m_auiTextures[CAssets::eTexColorOpacity]);
    EXPECT_EQ(sColor.m_nWidth, 128);
    EXPECT_EQ(sColor.m_nHeight, 64);
    EXPECT_EQ(sColor.m_aRgba[0], 200);
    EXPECT_EQ(sColor.m_aRgba[1], 40);
    EXPECT_EQ(sColor.m_aRgba[2], 10);
    EXPECT_EQ(sColor.m_aRgba[3], 255);
    const STexel sNormal = ReadTexture(pMaterial->m_auiTextures[CAssets::eTexNormalGloss]);
    EXPECT_EQ(sNormal.m_nWidth, 32);
    EXPECT_EQ(sNormal.m_aRgba[0], 10);
    EXPECT_EQ(sNormal.m_aRgba[1], 250);
    // Without a file the normal texture would be the flat normal.
    const STexel sSpecular = ReadTexture(pMaterial->m_auiTextures[CAssets::eTexSpecularMetal]);
    EXPECT_EQ(sSpecular.m_nWidth, 16);

    // The material's values: colour in linear space, one-sided, texture size, the material flag.
    const float* c = g_cConstantBuffer.m_afValues;
    EXPECT_NEAR(c[140], SrgbToLinear(0.5f), 1e-6f);
    EXPECT_NEAR(c[140], 0.21404f, 1e-4f);
    EXPECT_FLOAT_EQ(c[141], 1.0f);
    EXPECT_FLOAT_EQ(c[142], 0.0f);
    EXPECT_FLOAT_EQ(c[139], 0.0f);
    EXPECT_FLOAT_EQ(c[173], 1.0f);
    EXPECT_FLOAT_EQ(c[175], 128.0f);
    EXPECT_FLOAT_EQ(c[176], 64.0f);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // The colour map's adjustment block is the first; with a file it carries the tint row.
    EXPECT_FLOAT_EQ(c[178 + 3], 0.0f);
    EXPECT_FLOAT_EQ(c[178 + 5], 1.0f);
    // The rebuild bits are spent: a second draw builds nothing new.
    for (const CAssets::SMaterialMap& rMap : pMaterial->m_aMaps)
        EXPECT_EQ(rMap.m_uiFlags & CAssets::c_uiRebuild, 0u);

    // Without a material: the default textures (white, flat normal) and neutral values.
    SetDefaultShaderParameters(m_pAssets.get());
    const STexel sWhite = ReadTexture(BoundTexture(0));
    const STexel sFlat = ReadTexture(BoundTexture(1));
    const STexel sHalf = ReadTexture(BoundTexture(5));
    EXPECT_EQ(sWhite.m_nWidth, 4);
    EXPECT_EQ(std::vector<int>(sWhite.m_aRgba, sWhite.m_aRgba + 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(std::vector<int>(sFlat.m_aRgba, sFlat.m_aRgba + 4), (std::vector<int>{128, 128, 255, 255}));
    EXPECT_EQ(std::vector<int>(sHalf.m_aRgba, sHalf.m_aRgba + 4), (std::vector<int>{255, 255, 255, 128}));
    EXPECT_NEAR(c[140], 0.2140f, 1e-4f);
    EXPECT_FLOAT_EQ(c[139], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(MaterialTextureTest, MissingColourFileDrawsWithTheErrorMaterial)
{
    CAssets::SMaterial& rMaterial = AddMaterial("Lost");
    rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename = m_cFolder.filePath("missing.png").toStdString();
    const int32_t nId = rMaterial.m_nID;
    SetMaterialShaderParameters(m_pAssets.get(), nId);
    const CAssets::SMaterial* pMaterial = m_pAssets->GetMaterial(nId);
    EXPECT_NE(pMaterial->m_aMaps[CAssets::eMapColor].m_uiFlags & CAssets::c_uiLoadFailed, 0u);
    // Red: the error material's colour.
    const float* c = g_cConstantBuffer.m_afValues;
    EXPECT_FLOAT_EQ(c[140], 1.0f);
    EXPECT_FLOAT_EQ(c[141], 0.0f);
    EXPECT_FLOAT_EQ(c[142], 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Face culling by the material's sidedness, unless the model forces it; drawing without a material
// never culls.
TEST_F(MaterialTextureTest, TwoSidedMaterialsAreCulledOnlyWhenTheModelForcesIt)
{
    EnsureTreeKindRegistered();
    CTreeDocument cDocument;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CAssets& rAssets = *rModel.GetAssets();
    CAssets::SMaterial& rMaterial = rAssets.GetMaterials()[rAssets.AddMaterial("Leaf", -1)];
    const int32_t nId = rMaterial.m_nID;
    struct SCase
    {
        const char* m_szName;
        bool m_bTwoSided;
        bool m_bForced;
        int32_t m_nMaterial; // 0: the leaf; -1: no material of the library
        bool m_bCulled;
    };
    const SCase aCases[] = {
        {"one-sided", false, false, 0, true},
        {"two-sided", true, false, 0, false},
        {"two-sided, culling forced", true, true, 0, true},
        {"one-sided, culling forced", false, true, 0, true},
        {"unknown material, culling forced", true, true, -1, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        rAssets.GetMaterial(nId)->m_bTwoSided = c.m_bTwoSided;
        rModel.m_bForceBackfaceCulling = c.m_bForced;
        glDisable(GL_CULL_FACE);
        if (!c.m_bCulled)
            glEnable(GL_CULL_FACE);
        SetMaterialShaderParameters(&rAssets, c.m_nMaterial == 0 ? nId : 987654);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.m_bCulled);
    }
    glDisable(GL_CULL_FACE);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MaterialTextureTest, StreamedTexturesArriveWhenTakenAndRemovedMaterialsDropThem)
{
    const std::string strImage = WriteSolidImage(m_cFolder, "leaf.png", 64, 64, qRgba(20, 180, 30, 255));
    // Adding a material may move the others: the kept one is known by its id.
    const int32_t nKept = AddMaterial("Kept").m_nID;
    AddMaterial("Gone");
    // A loaded model streams: no map waits for an immediate load.
    for (CAssets::SMaterial& rMaterial : m_pAssets->GetMaterials())
    {
        rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename = strImage;
        for (CAssets::SMaterialMap& rMap : rMaterial.m_aMaps)
            rMap.m_uiFlags &= ~CAssets::c_uiLoadNow;
    }
    SetMaterialShaderParameters(m_pAssets.get(), nKept);
    SetMaterialShaderParameters(m_pAssets.get(), m_pAssets->GetMaterials()[1].m_nID);
    // Until the images arrive: the streamer's 16 x 16 white placeholder.
    const GLuint uiKeptTexture = m_pAssets->GetMaterial(nKept)->m_auiTextures[CAssets::eTexColorOpacity];
    ASSERT_NE(uiKeptTexture, 0u);
    EXPECT_EQ(ReadTexture(uiKeptTexture).m_nWidth, 16);
    m_pAssets->RemoveMaterial(1);

    // The worker finishes both; the kept one is uploaded, the other dropped.
    CTextureStreamer* pStreamer = m_pAssets->GetTextureStreamer();
    QElapsedTimer cTimer;
    cTimer.start();
    while ((pStreamer->GetProgress(nullptr) || pStreamer->GetQueuedCount() > 0) && cTimer.elapsed() < 10000)
        QThread::msleep(5);
    m_pAssets->ApplyLoadedTextures();
    STextureRequest sLeft;
    EXPECT_FALSE(pStreamer->TakeLoadedTexture(sLeft));
    const STexel sKept = ReadTexture(m_pAssets->GetMaterial(nKept)->m_auiTextures[CAssets::eTexColorOpacity]);
    EXPECT_EQ(sKept.m_nWidth, 64);
    EXPECT_EQ(sKept.m_aRgba[1], 180);
    EXPECT_EQ(m_pAssets->GetMaterials().size(), 1u);
}
// Anisotropic filtering goes to the textures with an image to filter: an image of one colour (the
// stand-in of a map without a file) samples alike through every filter and takes plain sampling, at
// upload and when the level changes; images of several colours, small or large, take the level's.
TEST_F(MaterialTextureTest, OneColourTexturesTakeNoAnisotropicFiltering)
{
    if (!GLEW_EXT_texture_filter_anisotropic)
        GTEST_SKIP() << "no anisotropic filtering here";
    GLfloat fMax = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fMax);
    ASSERT_GT(fMax, 1.0f);

    // A checker of two colours small enough to keep a single level.
    QImage cChecker(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cChecker.setPixel(x, y, (x + y) % 2 ? qRgba(250, 250, 250, 255) : qRgba(10, 60, 10, 255));
    const QString strChecker = m_cFolder.filePath("checker.png");
    ASSERT_TRUE(cChecker.save(strChecker, "PNG"));

    CAssets::SMaterial& rMaterial = AddMaterial("Leaf");
    rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename =
        WriteSolidImage(m_cFolder, "leaf.png", 100, 40, qRgba(30, 120, 20, 255));
    rMaterial.m_aMaps[CAssets::eMapNormal].m_strTexFilename = strChecker.toStdString();
    const int32_t nId = rMaterial.m_nID;
    SetMaterialShaderParameters(m_pAssets.get(), nId);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const CAssets::SMaterial* pMaterial = m_pAssets->GetMaterial(nId);
    ASSERT_NE(pMaterial, nullptr);

    auto Anisotropy = [](GLuint uiTexture)
    {
        GLfloat f = 0.0f;
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &f);
        glBindTexture(GL_TEXTURE_2D, 0);
        return f;
    };
    struct SCase
    {
        int m_nTexture;
        const char* m_szWhat;
        bool m_bFiltered;
    };
    const SCase aCases[] = {{CAssets::eTexColorOpacity, "large image of one colour", true},
                            {CAssets::eTexNormalGloss, "small image of two colours", true},
                            {CAssets::eTexSpecularMetal, "stand-in without a file", false},
                            {CAssets::eTexSubsurface, "stand-in without a file", false}};
    // Checked at upload (level 4) and after each change of level, for the same textures.
    for (int32_t nLevel : {4, 2, 0, 3})
    {
        if (nLevel != GetTextureAnisotropyLevel(m_pAssets.get()))
        {
            SetTextureAnisotropyLevel(m_pAssets.get(), nLevel);
            ApplyTextureSettings(m_pAssets.get());
        }
        for (const SCase& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << c.m_szWhat << " at level " << nLevel);
            const GLuint uiTexture = pMaterial->m_auiTextures[c.m_nTexture];
            ASSERT_NE(uiTexture, 0u);
            EXPECT_FLOAT_EQ(Anisotropy(uiTexture), c.m_bFiltered ? AnisotropyOfLevel(nLevel, fMax) : 1.0f);
        }
    }
    // A change of level while other drawing code left a wide pack row length behind: the one-colour
    // check reads rows of the texture's own width (a row length of 512 made it write 16 rows of 2 KB
    // into the 1 KB buffer of a 16 x 16 stand-in), answers as before and gives the state back.
    glPixelStorei(GL_PACK_ROW_LENGTH, 512);
    SetTextureAnisotropyLevel(m_pAssets.get(), 1);
    ApplyTextureSettings(m_pAssets.get());
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_szWhat << " with a row length left behind");
        EXPECT_FLOAT_EQ(Anisotropy(pMaterial->m_auiTextures[c.m_nTexture]),
                        c.m_bFiltered ? AnisotropyOfLevel(1, fMax) : 1.0f);
    }
    GLint nRowLength = 0;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &nRowLength);
    EXPECT_EQ(nRowLength, 512);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    // The cases hold what they name: the stand-ins and the checker are single-level images, so the
    // level count alone does not decide.
    for (int nTexture : {int(CAssets::eTexNormalGloss), int(CAssets::eTexSpecularMetal)})
    {
        GLint nMaxLevel = -1;
        glBindTexture(GL_TEXTURE_2D, pMaterial->m_auiTextures[nTexture]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &nMaxLevel);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(nMaxLevel, 0) << nTexture;
    }
}
} // namespace

// A model file's stream placeholder holds one level: 64 x 64 texels of 64 x 64 x 4 bytes. Until the
// streamed image arrives that level alone is shown; no reduced level is read from beyond the buffer,
// and the placeholder the next save writes is the one the file held.
TEST_F(MaterialTextureTest, StoredPlaceholderUploadsOnlyTheLevelsItHolds)
{
    const std::string strImage = WriteSolidImage(m_cFolder, "bark.png", 256, 256, qRgba(20, 180, 30, 255));
    CAssets::SMaterial& rMaterial = AddMaterial("Bark");
    rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename = strImage;
    for (CAssets::SMaterialMap& rMap : rMaterial.m_aMaps)
        rMap.m_uiFlags &= ~CAssets::c_uiLoadNow;
    rMaterial.m_nPlaceholderSizeX = 64;
    rMaterial.m_nPlaceholderSizeY = 64;
    std::vector<uint8_t> vStored(64u * 64u * 4u);
    for (size_t i = 0; i < vStored.size(); ++i)
        vStored[i] = uint8_t(i % 4 == 3 ? 255 : 0x5A);
    rMaterial.m_vPlaceholder = vStored;
    const int32_t nId = rMaterial.m_nID;

    SetMaterialShaderParameters(m_pAssets.get(), nId);
    const CAssets::SMaterial* pMaterial = m_pAssets->GetMaterial(nId);
    ASSERT_NE(pMaterial, nullptr);
    const GLuint uiTexture = pMaterial->m_auiTextures[CAssets::eTexColorOpacity];
    ASSERT_NE(uiTexture, 0u);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    GLint nMaxLevel = -1, nLevel1Width = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &nMaxLevel);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &nLevel1Width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(nMaxLevel, 0);
    EXPECT_EQ(nLevel1Width, 0);
    const STexel sTexel = ReadTexture(uiTexture);
    EXPECT_EQ(sTexel.m_nWidth, 64);
    EXPECT_EQ(sTexel.m_aRgba[0], 0x5A);
    // What a save would write: the stored level, byte for byte.
    EXPECT_EQ(pMaterial->m_nPlaceholderSizeX, 64);
    EXPECT_EQ(pMaterial->m_nPlaceholderSizeY, 64);
    EXPECT_EQ(pMaterial->m_vPlaceholder, vStored);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    m_pAssets->GetTextureStreamer()->Stop();
}

// The reduced chain of an image stops at 16 texels on its shorter side. A software rasterizer takes the
// chain on to 1 x 1 (its anisotropic filter reads the whole footprint at the smallest level), with the
// image's colour in every level and the streamer's levels and the kept placeholder as they were; an
// image of one level stays one level. Any other renderer keeps the chain as the streamer made it.
TEST_F(MaterialTextureTest, SoftwareRasterizersTakeAReducedChainOnToOneTexel)
{
    const bool bSoftware = IsSoftwareRenderer();
    struct SCase
    {
        int m_nWidth, m_nHeight;
        int m_nStreamerLevels; // levels the streamer makes, down to 16 texels on the shorter side
        int m_nFullLevels;     // levels of the whole chain down to 1 x 1
    };
    const SCase aCases[] = {{64, 64, 3, 7}, {128, 32, 2, 8}, {32, 128, 2, 8}, {16, 16, 1, 5}, {256, 16, 1, 9}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_nWidth << " x " << c.m_nHeight);
        const std::string strName = "bark_" + std::to_string(c.m_nWidth) + "x" + std::to_string(c.m_nHeight);
        CAssets::SMaterial& rMaterial = AddMaterial(strName.c_str());
        rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename = WriteSolidImage(
            m_cFolder, (strName + ".png").c_str(), c.m_nWidth, c.m_nHeight, qRgba(200, 40, 10, 255));
        const int32_t nId = rMaterial.m_nID;
        SetMaterialShaderParameters(m_pAssets.get(), nId);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const CAssets::SMaterial* pMaterial = m_pAssets->GetMaterial(nId);
        ASSERT_NE(pMaterial, nullptr);
        glBindTexture(GL_TEXTURE_2D, pMaterial->m_auiTextures[CAssets::eTexColorOpacity]);
        GLint nMaxLevel = -1, nBaseLevel = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &nMaxLevel);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &nBaseLevel);
        const int nLevels = bSoftware && c.m_nStreamerLevels > 1 ? c.m_nFullLevels : c.m_nStreamerLevels;
        EXPECT_EQ(nMaxLevel, nLevels - 1);
        EXPECT_EQ(nBaseLevel, 0);
        for (int nLevel = 0; nLevel < nLevels; ++nLevel)
        {
            SCOPED_TRACE(testing::Message() << "level " << nLevel);
            GLint nWidth = 0, nHeight = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_WIDTH, &nWidth);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_HEIGHT, &nHeight);
            EXPECT_EQ(nWidth, std::max(c.m_nWidth >> nLevel, 1));
            EXPECT_EQ(nHeight, std::max(c.m_nHeight >> nLevel, 1));
            std::vector<uint8_t> vPixels(size_t(std::max(nWidth, 1) * std::max(nHeight, 1)) * 4u);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, nLevel, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
            const uint8_t* pLast = vPixels.data() + vPixels.size() - 4;
            EXPECT_NEAR(pLast[0], 200, 1);
            EXPECT_NEAR(pLast[1], 40, 1);
            EXPECT_NEAR(pLast[2], 10, 1);
            EXPECT_EQ(pLast[3], 255);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        // The placeholder kept for the next load is the smallest level the streamer made.
        if (c.m_nStreamerLevels > 1)
        {
            EXPECT_EQ(pMaterial->m_nPlaceholderSizeX, c.m_nWidth >> (c.m_nStreamerLevels - 1));
            EXPECT_EQ(pMaterial->m_nPlaceholderSizeY, c.m_nHeight >> (c.m_nStreamerLevels - 1));
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

namespace
{
// Every value of a material reaches its float of the constant block, colours in linear space, and
// the twelve adjustment blocks follow the combined textures' map pairs.
TEST_F(MaterialTextureTest, ConstantBlockCarriesEveryValueOfTheMaterial)
{
    CAssets::SMaterial& rMaterial = AddMaterial("Values");
    const std::string strImage = WriteSolidImage(m_cFolder, "grey.png", 16, 16, qRgba(128, 128, 128, 255));
    CAssets::SMaterialMap* m = rMaterial.m_aMaps;
    m[CAssets::eMapColor].m_vColor = EyeVec3(0.5f, 0.25f, 1.0f);
    m[CAssets::eMapOpacity].m_vColor.x = 0.7f;
    m[CAssets::eMapNormal].m_vColor.x = 0.5f;
    m[CAssets::eMapGloss].m_vColor.x = 0.3f;
    m[CAssets::eMapSpecular].m_vColor = EyeVec3(0.04f, 0.2f, 0.9f);
    m[CAssets::eMapMetallic].m_vColor.x = 0.6f;
    m[CAssets::eMapSubsurfaceColor].m_vColor = EyeVec3(0.1f, 0.8f, 0.3f);
    m[CAssets::eMapSubsurfaceAmount].m_vColor.x = 0.45f;
    m[CAssets::eMapCustom].m_vColor = EyeVec3(0.7f, 0.6f, 0.5f);
    m[CAssets::eMapAO].m_vColor.x = 0.85f;
    m[CAssets::eMapCustom2].m_vColor = EyeVec3(0.3f, 0.2f, 0.1f);
    m[CAssets::eMapHeight].m_vColor.x = 0.65f;
    rMaterial.m_fVariationAmount = 0.4f;
    rMaterial.m_avVariationColors[0] = EyeVec3(0.2f, 0.4f, 0.6f);
    rMaterial.m_avVariationColors[2] = EyeVec3(0.9f, 0.05f, 0.5f);
    rMaterial.m_bTwoSided = true;
    // Each map has a file and its own red tint, so that its adjustment block can be told apart.
    for (int i = 0; i < CAssets::eMapCount; ++i)
    {
        m[i].m_strTexFilename = strImage;
        m[i].m_vTexTint.x = 0.01f * float(i + 1);
    }
    SetMaterialShaderParameters(m_pAssets.get(), rMaterial.m_nID);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const float* c = g_cConstantBuffer.m_afValues;
    const struct
    {
        int m_nFloat;
        float m_fExpected;
    } asCases[] = {
        {139, 1.0f},
        {140, SrgbToLinear(0.5f)},
        {141, SrgbToLinear(0.25f)},
        {142, 1.0f},
        {143, 0.7f},
        {144, 2.0f},
        {145, 0.3f},
        {146, 0.04f / 12.92f},
        {147, SrgbToLinear(0.2f)},
        {148, SrgbToLinear(0.9f)},
        {149, 0.6f},
        {150, SrgbToLinear(0.1f)},
        {151, SrgbToLinear(0.8f)},
        {152, SrgbToLinear(0.3f)},
        {153, 0.45f},
        {154, SrgbToLinear(0.7f)},
        {155, SrgbToLinear(0.6f)},
        {156, SrgbToLinear(0.5f)},
        {157, 0.85f},
        {158, SrgbToLinear(0.3f)},
        {159, SrgbToLinear(0.2f)},
        {160, SrgbToLinear(0.1f)},
        {161, 0.65f},
        {163, 0.4f},
        {164, SrgbToLinear(0.2f)},
        {165, SrgbToLinear(0.4f)},
        {166, SrgbToLinear(0.6f)},
        {170, SrgbToLinear(0.9f)},
        {171, SrgbToLinear(0.05f)},
        {172, SrgbToLinear(0.5f)},
        {173, 1.0f},
        {174, 1.0f},
        {175, 16.0f},
        {176, 16.0f},
    };
    for (const auto& sCase : asCases)
        EXPECT_NEAR(c[sCase.m_nFloat], sCase.m_fExpected, 1e-6f) << "float " << sCase.m_nFloat;
    // With the material variation switched off the amount goes out as 0; the colours stay.
    g_fMaterialVariationOff = 1.0f;
    SetMaterialShaderParameters(m_pAssets.get(), rMaterial.m_nID);
    g_fMaterialVariationOff = 0.0f;
    EXPECT_EQ(c[163], 0.0f);
    EXPECT_NEAR(c[164], SrgbToLinear(0.2f), 1e-6f);
    SetMaterialShaderParameters(m_pAssets.get(), rMaterial.m_nID);
    EXPECT_NEAR(c[163], 0.4f, 1e-6f);
    EXPECT_NEAR(SrgbToLinear(0.5f), 0.21404f, 1e-5f);
    EXPECT_NEAR(SrgbToLinear(0.9f), 0.78741f, 1e-5f);
    // Block j starts at 178 + 16 j; its fourth value is its map's red tint.
    const int anBlockMaps[12] = {CAssets::eMapColor,           CAssets::eMapOpacity,
                                 CAssets::eMapNormal,          CAssets::eMapGloss,
                                 CAssets::eMapSpecular,        CAssets::eMapMetallic,
                                 CAssets::eMapSubsurfaceColor, CAssets::eMapSubsurfaceAmount,
                                 CAssets::eMapCustom,          CAssets::eMapAO,
                                 CAssets::eMapCustom2,         CAssets::eMapHeight};
    for (int j = 0; j < 12; ++j)
        EXPECT_NEAR(c[178 + 16 * j + 3], 0.01f * float(anBlockMaps[j] + 1), 1e-6f) << "block " << j;
    for (int i = 430; i <= 437; ++i)
        EXPECT_EQ(c[i], 0.0f) << i;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// A material whose colour file is missing draws with the error material: its red colour and its
// picture on unit 0, until the file is there and the map rebuilt.
TEST_F(MaterialTextureTest, MissingColourFileShowsTheErrorPictureUntilTheFileIsThere)
{
    const CAssets::SMaterial& rError = m_pAssets->GetErrorMaterial();
    ASSERT_TRUE(
        QFileInfo::exists(QString::fromStdString(rError.m_aMaps[CAssets::eMapColor].m_strTexFilename)))
        << rError.m_aMaps[CAssets::eMapColor].m_strTexFilename;
    CAssets::SMaterial& rMaterial = AddMaterial("Lost");
    const std::string strMissing = m_cFolder.filePath("later.png").toStdString();
    rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename = strMissing;
    rMaterial.m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.0f, 1.0f, 0.0f);
    const int32_t nId = rMaterial.m_nID;
    SetMaterialShaderParameters(m_pAssets.get(), nId);
    ASSERT_NE(rError.m_auiTextures[CAssets::eTexColorOpacity], 0u);
    EXPECT_EQ((rError.m_aMaps[CAssets::eMapColor].m_uiFlags & CAssets::c_uiLoadFailed), 0u)
        << "the error picture itself loads";
    EXPECT_EQ(BoundTexture(0), rError.m_auiTextures[CAssets::eTexColorOpacity]);
    const STexel sError = ReadTexture(BoundTexture(0));
    EXPECT_EQ(sError.m_nWidth, 64);
    const float* c = g_cConstantBuffer.m_afValues;
    EXPECT_FLOAT_EQ(c[140], 1.0f);
    EXPECT_FLOAT_EQ(c[141], 0.0f);
    EXPECT_FLOAT_EQ(c[139], 1.0f) << "the error material is two-sided";

    // Drawn again without a change: still the error material.
    SetMaterialShaderParameters(m_pAssets.get(), nId);
    EXPECT_EQ(BoundTexture(0), rError.m_auiTextures[CAssets::eTexColorOpacity]);

    // The file appears and the map is rebuilt: the material's own picture and colour.
    WriteSolidImage(m_cFolder, "later.png", 32, 32, qRgba(10, 200, 30, 255));
    m_pAssets->MarkMaterialTexturesDirty(nId);
    SetMaterialShaderParameters(m_pAssets.get(), nId);
    const CAssets::SMaterial* pMaterial = m_pAssets->GetMaterial(nId);
    EXPECT_EQ(pMaterial->m_aMaps[CAssets::eMapColor].m_uiFlags & CAssets::c_uiLoadFailed, 0u);
    EXPECT_EQ(BoundTexture(0), pMaterial->m_auiTextures[CAssets::eTexColorOpacity]);
    EXPECT_EQ(ReadTexture(BoundTexture(0)).m_aRgba[1], 200);
    EXPECT_FLOAT_EQ(c[140], 0.0f);
    EXPECT_FLOAT_EQ(c[141], 1.0f);
}
} // namespace
