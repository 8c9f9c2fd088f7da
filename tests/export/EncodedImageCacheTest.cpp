// The cache of encoded texture files: a bitmap saved again comes out byte for byte as its first save
// and as the encoder writes it; any change of pixels, palette, format or flags is encoded anew; a
// bitmap carrying metadata is never taken from the cache; a target that cannot be written still fails.

#include "export/materials/EncodedImageCache.h"
#include "ExportTestSupport.h"
#include "export/context/ExportBatch.h"
#include "export/materials/TextureImage.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace
{
// A small bitmap whose texels depend on the seed, so that two seeds give two different images.
FIBITMAP* MakeSeededBitmap(int nBits, int nSeed)
{
    FIBITMAP* p = FreeImage_Allocate(24, 12, nBits);
    for (int y = 0; y < 12; ++y)
    {
        BYTE* pRow = FreeImage_GetScanLine(p, y);
        for (int i = 0; i < 24 * nBits / 8; ++i)
            pRow[i] = static_cast<BYTE>((i * 7 + y * 13 + nSeed * 31) & 0xFF);
    }
    if (nBits == 8)
    {
        RGBQUAD* pPalette = FreeImage_GetPalette(p);
        for (int i = 0; i < 256; ++i)
            pPalette[i].rgbRed = pPalette[i].rgbGreen = pPalette[i].rgbBlue = static_cast<BYTE>(i);
    }
    return p;
}

// The bytes FreeImage itself writes for the bitmap, without any cache.
std::string EncodeDirectly(FIBITMAP* p, FREE_IMAGE_FORMAT eFormat, int nFlags, const QString& strPath)
{
    EXPECT_TRUE(FreeImage_Save(eFormat, p, strPath.toUtf8().constData(), nFlags));
    return ReadTextFile(strPath);
}

int CountEntries(const QString& strFolder)
{
    return static_cast<int>(QDir(strFolder).entryList(QDir::Files).size());
}

// Points the cache at a folder of the test and back at the one before when the test ends.
class EncodedImageCache : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_strBefore = EncodedImageCacheFolder();
        m_strCache = m_cFolder.filePath("cache");
        SetEncodedImageCacheFolder(m_strCache.toStdString());
    }
    void TearDown() override { SetEncodedImageCacheFolder(m_strBefore); }
    QTemporaryDir m_cFolder;
    QString m_strCache;
    std::string m_strBefore;
};
} // namespace

TEST_F(EncodedImageCache, SavedAgainComesOutAsTheEncoderWritesIt)
{
    struct SCase
    {
        const char* szFile;
        FREE_IMAGE_FORMAT eFormat;
        int nFlags; // the flags the texture writer uses for the format
        int nBits;
    };
    for (const SCase& c : {SCase{"c.png", FIF_PNG, 1, 24}, SCase{"g.png", FIF_PNG, 1, 8},
                           SCase{"a.tga", FIF_TARGA, 2, 32}, SCase{"b.bmp", FIF_BMP, 1, 24}})
    {
        SCOPED_TRACE(c.szFile);
        FIBITMAP* p = MakeSeededBitmap(c.nBits, 1);
        const std::string strDirect = EncodeDirectly(p, c.eFormat, c.nFlags, m_cFolder.filePath("direct"));
        ASSERT_FALSE(strDirect.empty());
        const int nBefore = CountEntries(m_strCache);
        for (int nRun = 0; nRun < 2; ++nRun)
        {
            const QString strPath = m_cFolder.filePath(QString::number(nRun) + c.szFile);
            SExportTextureMap sRecord;
            ASSERT_TRUE(SaveTextureImage(p, strPath.toStdString(), 0, sRecord));
            EXPECT_EQ(ReadTextFile(strPath), strDirect) << "run " << nRun;
            EXPECT_EQ(sRecord.m_nWidth, 24);
            EXPECT_EQ(sRecord.m_nHeight, 12);
        }
        // The second save took the first one's file.
        EXPECT_EQ(CountEntries(m_strCache), nBefore + 1);
        FreeImage_Unload(p);
    }
}

TEST_F(EncodedImageCache, AnyChangeOfTheImageIsEncodedAnew)
{
    FIBITMAP* p = MakeSeededBitmap(24, 2);
    SExportTextureMap sRecord;
    ASSERT_TRUE(SaveTextureImage(p, m_cFolder.filePath("first.png").toStdString(), 0, sRecord));
    // One texel changed: the file shows the change.
    FreeImage_GetScanLine(p, 5)[7] ^= 0x40;
    const std::string strChanged = EncodeDirectly(p, FIF_PNG, 1, m_cFolder.filePath("direct.png"));
    ASSERT_TRUE(SaveTextureImage(p, m_cFolder.filePath("changed.png").toStdString(), 0, sRecord));
    EXPECT_EQ(ReadTextFile(m_cFolder.filePath("changed.png")), strChanged);
    EXPECT_NE(strChanged, ReadTextFile(m_cFolder.filePath("first.png")));
    // The same bitmap in another format is another file.
    ASSERT_TRUE(SaveTextureImage(p, m_cFolder.filePath("changed.tga").toStdString(), 0, sRecord));
    EXPECT_EQ(ReadTextFile(m_cFolder.filePath("changed.tga")),
              EncodeDirectly(p, FIF_TARGA, 2, m_cFolder.filePath("direct.tga")));
    EXPECT_EQ(CountEntries(m_strCache), 3);
    FreeImage_Unload(p);

    // A grey image with another palette writes that palette's colours.
    FIBITMAP* pGrey = MakeSeededBitmap(8, 3);
    ASSERT_TRUE(SaveTextureImage(pGrey, m_cFolder.filePath("grey.png").toStdString(), 0, sRecord));
    FreeImage_GetPalette(pGrey)[9].rgbGreen = 200;
    ASSERT_TRUE(SaveTextureImage(pGrey, m_cFolder.filePath("palette.png").toStdString(), 0, sRecord));
    EXPECT_EQ(ReadTextFile(m_cFolder.filePath("palette.png")),
              EncodeDirectly(pGrey, FIF_PNG, 1, m_cFolder.filePath("direct-palette.png")));
    FreeImage_Unload(pGrey);
}

TEST_F(EncodedImageCache, MetadataBypassesItAndFailedTargetsStillFail)
{
    FIBITMAP* p = MakeSeededBitmap(24, 4);
    FITAG* pTag = FreeImage_CreateTag();
    const char szComment[] = "made by a test";
    FreeImage_SetTagKey(pTag, "Comment");
    FreeImage_SetTagType(pTag, FIDT_ASCII);
    FreeImage_SetTagCount(pTag, sizeof(szComment));
    FreeImage_SetTagLength(pTag, sizeof(szComment));
    FreeImage_SetTagValue(pTag, szComment);
    FreeImage_SetMetadata(FIMD_COMMENTS, p, "Comment", pTag);
    FreeImage_DeleteTag(pTag);
    SExportTextureMap sRecord;
    ASSERT_TRUE(SaveTextureImage(p, m_cFolder.filePath("tagged.png").toStdString(), 0, sRecord));
    EXPECT_EQ(CountEntries(m_strCache), 0);
    FreeImage_Unload(p);

    // Known to the cache, the image still cannot go where a folder stands.
    FIBITMAP* pPlain = MakeSeededBitmap(24, 5);
    ASSERT_TRUE(SaveTextureImage(pPlain, m_cFolder.filePath("plain.png").toStdString(), 0, sRecord));
    const QString strBlocked = m_cFolder.filePath("out/blocked.png");
    ASSERT_TRUE(QDir().mkpath(strBlocked + "/inside"));
    SExportTextureMap sFailed;
    EXPECT_FALSE(SaveTextureImage(pPlain, strBlocked.toStdString(), 0, sFailed));
    EXPECT_TRUE(sFailed.m_strFile.empty());
    EXPECT_TRUE(QFileInfo(strBlocked).isDir());
    EXPECT_EQ(QDir(m_cFolder.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    FreeImage_Unload(pPlain);

    // Turned off, nothing is kept.
    SetEncodedImageCacheFolder(std::string());
    FIBITMAP* pOff = MakeSeededBitmap(24, 6);
    ASSERT_TRUE(SaveTextureImage(pOff, m_cFolder.filePath("off.png").toStdString(), 0, sRecord));
    EXPECT_EQ(CountEntries(m_strCache), 1);
    FreeImage_Unload(pOff);
}
