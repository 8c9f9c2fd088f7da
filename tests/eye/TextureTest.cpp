/*
 * Checks texture loading, the shared texture cache and image decoding against small files written
 * into a temporary folder. The first half uploads patterned PNGs through EyeTexture and reads
 * names, reference counts and mip levels back from OpenGL, so it runs on the CGLTest fixture. The
 * second half checks the bytes EyeImage holds after decoding, resizing or a failed load. Pixels
 * decoded from files are expected in one layout: blue, green, red, alpha, bottom row first. Cached
 * textures outlive the handles that loaded them, so the fixture empties the cache before and after
 * each test.
 */
#include "eye/EyeImage.h"
#include "eye/EyeTexture.h"
#include "platform/OpenGL.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"
#include "tests/eye/RenderTestApp.h"
#include <FreeImage.h>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace
{
using PixelFunction = std::function<int(int x, int yFromBottom, int channel)>;

// Writes a PNG whose pixels come from f (channel 0 blue, 1 green, 2 red, 3 alpha; rows counted
// from the bottom, as the textures store them).
std::string WritePng(const QTemporaryDir& cDir, const QString& strName, int nWidth, int nHeight,
                     const PixelFunction& f, bool bAlpha = true)
{
    QImage cImage(nWidth, nHeight, bAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            // QImage counts rows from the top while f counts from the bottom: with nHeight 8, row
            // 0 asks f for row 7.
            const int yb = nHeight - 1 - y;
            cImage.setPixel(x, y, qRgba(f(x, yb, 2), f(x, yb, 1), f(x, yb, 0), bAlpha ? f(x, yb, 3) : 255));
        }
    const QString strPath = cDir.filePath(strName);
    // The format is passed explicitly, so the content is PNG whatever the extension says; the test
    // with x.DDS depends on that.
    EXPECT_TRUE(cImage.save(strPath, "PNG"));
    return strPath.toStdString();
}

// Gives neighbouring pixels, rows and channels different bytes, so that swapped channels or
// flipped rows show up. Pixel (1, 2) has 37 + 202 + 10 = 249 in blue and 302, wrapped to 46, in
// green. The modulo keeps the result within a byte.
int Pattern(int x, int y, int c)
{
    return (x * 37 + y * 101 + c * 53 + 10) % 256;
}

// Asks OpenGL for the width of one mip level; a level without an image answers 0, and -1 remains
// if the query fails. The texture stays bound afterwards, and the mip chain test uses that binding
// for its glGetTexParameteriv queries.
GLint LevelWidth(GLuint uiName, int nLevel)
{
    GLint nWidth = -1;
    glBindTexture(GL_TEXTURE_2D, uiName);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_WIDTH, &nWidth);
    return nWidth;
}

class TextureTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        // Every test starts with an empty cache.
        EyeTexture::PurgeCache(true);
    }
    // The handles are locals of the test body, so they are already destroyed when this runs, even
    // after a failed ASSERT.
    void TearDown() override { EyeTexture::PurgeCache(true); }

    QTemporaryDir m_cDir;
};
} // namespace

// Follows one cache entry through its reference count: 2 after two loads, then 1, then 0. Reaching
// 0 deletes nothing, so a later load takes up the same texture; the purge at the end removes it.
// The count then reads -1 for an unknown name, as opposed to 0 for a cached name that no handle
// holds.
TEST_F(TextureTest, SameNameSharesOneTextureUntilPurged)
{
    const std::string strPath = WritePng(m_cDir, "a.png", 8, 8, Pattern);
    EyeTexture cFirst, cSecond;
    ASSERT_TRUE(cFirst.Load(strPath, true));
    ASSERT_TRUE(cSecond.Load(strPath, true));
    EXPECT_EQ(cFirst.GetTextureName(), cSecond.GetTextureName());
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strPath), 2);

    const GLuint uiName = cFirst.GetTextureName();
    cFirst.Release();
    EXPECT_FALSE(cFirst.IsLoaded());
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strPath), 1);
    {
        // A purge leaves textures that are still referred to.
        EyeTexture::PurgeCache(false);
        EXPECT_TRUE(glIsTexture(uiName));
    }
    cSecond.Release();
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strPath), 0);
    EXPECT_TRUE(glIsTexture(uiName)) << "the texture stays until a purge";

    // Loading again while the count is 0 reuses the same texture.
    EyeTexture cThird;
    ASSERT_TRUE(cThird.Load(strPath, true));
    EXPECT_EQ(cThird.GetTextureName(), uiName);
    cThird.Release();

    EyeTexture::PurgeCache(false);
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strPath), -1);
    EXPECT_FALSE(glIsTexture(uiName));
}

TEST_F(TextureTest, DestructorGivesTheReferenceBack)
{
    const std::string strPath = WritePng(m_cDir, "a.png", 4, 4, Pattern);
    EyeTexture cKept;
    ASSERT_TRUE(cKept.Load(strPath, false));
    {
        EyeTexture cTemporary;
        ASSERT_TRUE(cTemporary.Load(strPath, false));
        EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strPath), 2);
    }
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strPath), 1);
    // Loading another file into a handle gives back the reference it held.
    const std::string strOther = WritePng(m_cDir, "b.png", 4, 4, Pattern);
    ASSERT_TRUE(cKept.Load(strOther, false));
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strPath), 0);
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strOther), 1);
}

TEST_F(TextureTest, NamesAreComparedExactly)
{
    const std::string strUpper = WritePng(m_cDir, "Leaf.PNG", 4, 4, Pattern);
    const std::string strLower = WritePng(m_cDir, "leaf.png", 4, 4, Pattern);
    EyeTexture cUpper, cLower;
    ASSERT_TRUE(cUpper.Load(strUpper, true));
    ASSERT_TRUE(cLower.Load(strLower, true));
    EXPECT_NE(cUpper.GetTextureName(), cLower.GetTextureName());
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strUpper), 1);
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strLower), 1);
}

// x.dds.png ends in .png, so the .dds in its middle must not matter. IsDDS tells how the texture
// was decoded, not what the name says, and so is false for x.DDS too.
TEST_F(TextureTest, OnlyTheLastExtensionChoosesTheDdsReader)
{
    // A PNG named as a DDS file is refused by the DDS reader and decoded through FreeImage.
    const std::string strFake = WritePng(m_cDir, "x.DDS", 4, 4, Pattern);
    const std::string strPng = WritePng(m_cDir, "x.dds.png", 4, 4, Pattern);
    EyeTexture cFake, cPng;
    ASSERT_TRUE(cFake.Load(strFake, true));
    ASSERT_TRUE(cPng.Load(strPng, true));
    EXPECT_FALSE(cFake.IsDDS());
    EXPECT_FALSE(cPng.IsDDS());
    EXPECT_TRUE(cPng.HasAlpha());
}

// The chain halves both sides and ends before a side falls below 2: 256 x 64, 128 x 32, 64 x 16,
// 32 x 8, 16 x 4 and 8 x 2 make levels 0 to 5.
TEST_F(TextureTest, MipChainStopsAtTwoPixels)
{
    const std::string strWide = WritePng(m_cDir, "wide.png", 256, 64, Pattern);
    EyeTexture cWide;
    ASSERT_TRUE(cWide.Load(strWide, true));
    EXPECT_EQ(cWide.GetWidth(), 256);
    EXPECT_EQ(cWide.GetHeight(), 64);
    const GLuint uiName = cWide.GetTextureName();
    const int anWidths[] = {256, 128, 64, 32, 16, 8};
    for (int nLevel = 0; nLevel < 6; ++nLevel)
        EXPECT_EQ(LevelWidth(uiName, nLevel), anWidths[nLevel]) << "level " << nLevel;
    EXPECT_EQ(LevelWidth(uiName, 6), 0) << "4 x 1 is not uploaded";
    GLint nMaxLevel = -2;
    // GL_TEXTURE_MAX_LEVEL has to name the last uploaded level. Its default is 1000, and with a
    // mipmap filter OpenGL would then treat the shortened chain as incomplete and not sample the
    // texture.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &nMaxLevel);
    EXPECT_EQ(nMaxLevel, 5);
    GLint nMinFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMinFilter);
    EXPECT_EQ(nMinFilter, GL_LINEAR_MIPMAP_LINEAR);

    // Reading pixels back afterwards is not affected by the upload.
    GLint nPackRowLength = -1;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &nPackRowLength);
    EXPECT_EQ(nPackRowLength, 0);

    // One pixel high: a texture name, but no level at all.
    const std::string strLine = WritePng(m_cDir, "line.png", 256, 1, Pattern);
    EyeTexture cLine;
    // Load succeeds although a height of 1 is already below the limit, so success alone does not
    // prove that there is an image to sample.
    ASSERT_TRUE(cLine.Load(strLine, true));
    EXPECT_EQ(LevelWidth(cLine.GetTextureName(), 0), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, MipLevelsAreTwoByTwoBoxMeans)
{
    // A 2 x 2 block of 10, 11, 12, 13 in the blue channel averages to 11 (11.5 truncated).
    const auto f = [](int x, int y, int c)
    {
        // The four values sum to 46, and 46 / 4 is 11 in integer arithmetic where rounding would
        // give 12, so the block tells the two apart.
        if (c == 0 && x < 2 && y < 2)
            return 10 + x + 2 * y;
        return Pattern(x, y, c);
    };
    const int nSize = 8;
    const std::string strPath = WritePng(m_cDir, "box.png", nSize, nSize, f);
    EyeTexture cTexture;
    ASSERT_TRUE(cTexture.Load(strPath, true));
    ASSERT_TRUE(cTexture.Bind());

    // Level 0 is the image itself, in blue, green, red, alpha order, bottom row first.
    std::vector<unsigned char> aLevel0(nSize * nSize * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, aLevel0.data());
    // ASSERT stops at the first wrong byte, since the expected values of the smaller levels are
    // built from this one.
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(aLevel0[(y * nSize + x) * 4 + c], f(x, y, c)) << x << "," << y << "," << c;

    // Levels 1 and 2 from the level above, truncated means.
    std::vector<int> aAbove(aLevel0.begin(), aLevel0.end());
    int nAbove = nSize;
    for (int nLevel = 1; nLevel <= 2; ++nLevel)
    {
        const int n = nAbove / 2;
        std::vector<unsigned char> aLevel(n * n * 4);
        glGetTexImage(GL_TEXTURE_2D, nLevel, GL_BGRA, GL_UNSIGNED_BYTE, aLevel.data());
        std::vector<int> aExpected(n * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const auto at = [&](int xx, int yy) { return aAbove[(yy * nAbove + xx) * 4 + c]; };
                    aExpected[(y * n + x) * 4 + c] = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) +
                                                      at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) /
                                                     4;
                    EXPECT_EQ(aLevel[(y * n + x) * 4 + c], aExpected[(y * n + x) * 4 + c])
                        << "level " << nLevel << " at " << x << "," << y << " channel " << c;
                }
        if (nLevel == 1)
        {
            EXPECT_EQ(aLevel[0], 11);
        }
        // The next level is averaged from these truncated values, not from level 0, and that can
        // differ: blocks averaging 11.75 three times and 12.75 once become 11, 11, 11, 12 and then
        // 11, whereas their sixteen pixels together average 12.
        aAbove = aExpected;
        nAbove = n;
    }
}

// Integer halving turns 5 x 3 into 2 x 1, whose height of 1 ends the chain, so level 0 is also the
// last level.
TEST_F(TextureTest, OddSizesDropTheLastRowAndColumn)
{
    const std::string strPath = WritePng(m_cDir, "odd.png", 5, 3, Pattern);
    EyeTexture cTexture;
    ASSERT_TRUE(cTexture.Load(strPath, true));
    ASSERT_TRUE(cTexture.Bind());
    EXPECT_EQ(LevelWidth(cTexture.GetTextureName(), 1), 0) << "2 x 1 is not uploaded";
    GLint nMaxLevel = -2;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &nMaxLevel);
    EXPECT_EQ(nMaxLevel, 0);
}

TEST_F(TextureTest, ThreeChannelImagesStillLoadWithAlphaFlag)
{
    // FreeImage images are always converted to four channels.
    const std::string strPath = WritePng(m_cDir, "rgb.png", 4, 4, Pattern, false);
    EyeTexture cTexture;
    ASSERT_TRUE(cTexture.Load(strPath, true));
    EXPECT_TRUE(cTexture.HasAlpha());
    EXPECT_FALSE(cTexture.IsDDS());
}

// A file that cannot be decoded and one that does not exist behave alike. The second argument of
// Load decides about the warning, not the result, and an empty name is refused without a warning
// even when one is asked for.
TEST_F(TextureTest, FailedLoadsWarnOnlyWhenAsked)
{
    QFile cBroken(m_cDir.filePath("broken.png"));
    ASSERT_TRUE(cBroken.open(QIODevice::WriteOnly));
    cBroken.write("\x89PNG\r\n\x1a\n this is no image");
    cBroken.close();
    const std::string strBroken = cBroken.fileName().toStdString();
    const std::string strMissing = m_cDir.filePath("missing.png").toStdString();

    for (const std::string& strName : {strBroken, strMissing})
    {
        EyeTexture cTexture;
        {
            CCapturedOutput cOutput(false);
            EXPECT_FALSE(cTexture.Load(strName, true));
            EXPECT_EQ(cOutput.Text(), "<warning> Texture [" + strName + "] failed to load\n");
        }
        {
            CCapturedOutput cOutput(false);
            EXPECT_FALSE(cTexture.Load(strName, false));
            EXPECT_EQ(cOutput.Text(), "");
        }
        EXPECT_FALSE(cTexture.IsLoaded());
        EXPECT_FALSE(cTexture.Bind());
        // -1 shows that a failed load leaves no entry behind in the cache.
        EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strName), -1);
    }
    EyeTexture cEmpty;
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(cEmpty.Load("", true));
    EXPECT_EQ(cOutput.Text(), "");
}

// ---------------------------------------------------------------------------------------------
// Images

namespace
{
struct SImageCase
{
    const char* szName;
    FREE_IMAGE_TYPE eType;
    FREE_IMAGE_FORMAT eFormat;
    const char* szFile;
    // writes the test value into the one pixel
    std::function<void(BYTE*)> fWrite;
    unsigned char aucExpected[4]; // blue, green, red, alpha
};
} // namespace

// Fills a 3 x 2 bitmap with one value, saves it, loads it through EyeImage and compares all six
// pixels. Values are scaled to 0 to 255, clamped and truncated: 0.25 gives 63.75 and so 63, while
// 1.5 gives 255. The 16-bit 32768 gives 127, where its high byte alone would be 128. Grey is
// copied into blue, green and red, and types without alpha get 255.
TEST(ImageTest, ConvertsEveryPixelTypeToBytes)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const SImageCase asCases[] = {
        {"grey16 full",
         FIT_UINT16,
         FIF_PNG,
         "g16.png",
         [](BYTE* p) { *reinterpret_cast<uint16_t*>(p) = 65535; },
         {255, 255, 255, 255}},
        {"grey16 half",
         FIT_UINT16,
         FIF_PNG,
         "g16h.png",
         [](BYTE* p) { *reinterpret_cast<uint16_t*>(p) = 32768; },
         {127, 127, 127, 255}},
        {"float grey clamps",
         FIT_FLOAT,
         FIF_EXR,
         "f.exr",
         [](BYTE* p) { *reinterpret_cast<float*>(p) = 2.5f; },
         {255, 255, 255, 255}},
        {"float grey negative",
         FIT_FLOAT,
         FIF_EXR,
         "fn.exr",
         [](BYTE* p) { *reinterpret_cast<float*>(p) = -1.0f; },
         {0, 0, 0, 255}},
        {"rgb16",
         FIT_RGB16,
         FIF_PNG,
         "rgb16.png",
         [](BYTE* p)
         {
             auto* s = reinterpret_cast<FIRGB16*>(p);
             s->red = 65535;
             s->green = 0;
             s->blue = 13107; // 0.2
         },
         {51, 0, 255, 255}},
        {"rgba16",
         FIT_RGBA16,
         FIF_PNG,
         "rgba16.png",
         [](BYTE* p)
         {
             auto* s = reinterpret_cast<FIRGBA16*>(p);
             s->red = 0;
             s->green = 65535;
             s->blue = 0;
             s->alpha = 26214; // 0.4
         },
         {0, 255, 0, 102}},
        {"rgbf",
         FIT_RGBF,
         FIF_EXR,
         "rgbf.exr",
         [](BYTE* p)
         {
             auto* s = reinterpret_cast<FIRGBF*>(p);
             s->red = 0.5f;
             s->green = 0.25f;
             s->blue = 1.5f;
         },
         {255, 63, 127, 255}},
        {"rgbaf",
         FIT_RGBAF,
         FIF_EXR,
         "rgbaf.exr",
         [](BYTE* p)
         {
             auto* s = reinterpret_cast<FIRGBAF*>(p);
             s->red = 1.0f;
             s->green = 0.0f;
             s->blue = 0.0f;
             s->alpha = 0.5f;
         },
         {0, 0, 255, 127}},
    };
    for (const SImageCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.szName);
        FIBITMAP* pBitmap = FreeImage_AllocateT(sCase.eType, 3, 2);
        ASSERT_NE(pBitmap, nullptr);
        const unsigned nBytes = FreeImage_GetBPP(pBitmap) / 8;
        // Rows are reached through FreeImage_GetScanLine because FreeImage pads them to multiples
        // of four bytes: three 16-bit grey pixels take 6 bytes in a row of 8.
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 3; ++x)
                sCase.fWrite(FreeImage_GetScanLine(pBitmap, int(y)) + x * nBytes);
        const std::string strPath = cDir.filePath(sCase.szFile).toStdString();
        const bool bSaved = FreeImage_Save(sCase.eFormat, pBitmap, strPath.c_str(), 0);
        // Freed before the ASSERT, which on failure leaves the function at once.
        FreeImage_Unload(pBitmap);
        ASSERT_TRUE(bSaved);

        EyeImage cImage;
        ASSERT_TRUE(cImage.Load(strPath.c_str(), 1));
        ASSERT_EQ(cImage.GetWidth(), 3);
        ASSERT_EQ(cImage.GetHeight(), 2);
        ASSERT_EQ(cImage.GetChannels(), 4);
        for (int i = 0; i < 6; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(cImage.GetPixels()[i * 4 + c], sCase.aucExpected[c])
                    << "pixel " << i << " channel " << c;
    }
}

// Gives each corner its own colour and compares the memory order. The bottom left blue pixel comes
// first, then (10, 20, 30) as 30, 20, 10, 255, and the top row follows.
TEST(ImageTest, RowsAreStoredBottomFirst)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    QImage cSource(2, 2, QImage::Format_ARGB32);
    cSource.setPixel(0, 0, qRgba(255, 0, 0, 255)); // top left red
    cSource.setPixel(1, 0, qRgba(0, 255, 0, 128)); // top right green, half alpha
    cSource.setPixel(0, 1, qRgba(0, 0, 255, 255)); // bottom left blue
    cSource.setPixel(1, 1, qRgba(10, 20, 30, 255));
    const QString strPath = cDir.filePath("order.png");
    ASSERT_TRUE(cSource.save(strPath, "PNG"));

    EyeImage cImage;
    ASSERT_TRUE(cImage.Load(strPath.toUtf8().constData(), 1));
    const unsigned char* p = cImage.GetPixels();
    const unsigned char aucExpected[16] = {255, 0, 0, 255, 30, 20, 10, 255, 0, 0, 255, 255, 0, 255, 0, 128};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], aucExpected[i]) << i;
}

TEST(ImageTest, UnreadableFilesAreRefusedQuietly)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    QFile cText(cDir.filePath("notes.txt"));
    ASSERT_TRUE(cText.open(QIODevice::WriteOnly));
    cText.write("plain text, no image");
    cText.close();

    EyeImage cImage;
    // The image starts with pixels of its own, so the checks below show that a failed Load
    // discards earlier content instead of keeping it.
    cImage.Allocate(2, 2, 4);
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(cImage.Load(cText.fileName().toUtf8().constData(), 1));
    EXPECT_EQ(cImage.GetWidth(), 0);
    EXPECT_EQ(cImage.GetHeight(), 0);
    EXPECT_EQ(cImage.GetPixels(), nullptr);
    EXPECT_FALSE(cImage.Load(cDir.filePath("missing.png").toUtf8().constData(), 1));
    EXPECT_FALSE(cImage.Load("", 1));
    EXPECT_EQ(cOutput.Text(), "");
}

TEST(ImageTest, ResizeGoesThroughTheApplication)
{
    EyeImage cImage;
    EXPECT_FALSE(cImage.Resize(2, 2)) << "no pixels";

    cImage.Allocate(2, 1, 3);
    const unsigned char aucSource[6] = {1, 2, 3, 4, 5, 6};
    std::copy(aucSource, aucSource + 6, cImage.GetPixels());

    CScopedRenderApp cApp;
    // With m_bResample false the resampling is refused; Resize then returns false and leaves size
    // and pixels as they were.
    cApp->m_bResample = false;
    EXPECT_FALSE(cImage.Resize(4, 2));
    EXPECT_EQ(cImage.GetWidth(), 2);
    EXPECT_EQ(cImage.GetPixels()[5], 6);

    cApp->m_bResample = true;
    ASSERT_TRUE(cImage.Resize(4, 2));
    EXPECT_EQ(cImage.GetWidth(), 4);
    EXPECT_EQ(cImage.GetHeight(), 2);
    EXPECT_EQ(cImage.GetChannels(), 3);
    // Going from 2 x 1 to 4 x 2 repeats each pixel twice and then the whole row, 24 bytes in all;
    // i % 12 compares both rows with these twelve.
    const unsigned char aucRow[12] = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(cImage.GetPixels()[i], aucRow[i % 12]) << i;
}

TEST(ImageTest, FileFilterListsTheImageFormats)
{
    const std::string strFilter = EyeImage::GetFileFilter();
    EXPECT_EQ(strFilter.size(), 262u);
    EXPECT_EQ(strFilter.rfind("Images (*.bmp *.exr", 0), 0u);
    // 21 is the length of the entry's text before its pattern. The first *.dds in the string must
    // be the one in this entry, so the combined image list at the front does not offer it.
    EXPECT_EQ(strFilter.find("*.dds"), strFilter.find("Direct Draw Surface (*.dds)") + 21);
}
