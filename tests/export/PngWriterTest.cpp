// The texture PNG writer gives every file the image library's own PNG save writes, byte for byte, and
// leaves every other bitmap to the library.

#include "export/materials/PngWriter.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace
{
// Returns the whole file as raw bytes, or an empty string if it cannot be opened. A missing file
// therefore looks like an empty one, and two missing files would compare equal; callers must check
// the size of the expected bytes before comparing.
std::string PngFileBytes(const QString& strPath)
{
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray ab = cFile.readAll();
    return std::string(ab.constData(), static_cast<size_t>(ab.size()));
}

// A bitmap of the size and depth whose byte at (x, y, channel) the pattern gives.
FIBITMAP* MakeTestBitmap(int W, int H, int nBits, const std::function<uint8_t(int, int, int)>& fnByte)
{
    FIBITMAP* p = FreeImage_Allocate(W, H, nBits);
    if (nBits == 8)
    {
        // Entry i becomes the grey (i, i, i), so a pixel's index is its grey level. The "colour
        // palette" case below starts from this ramp and breaks it in one entry.
        RGBQUAD* pPalette = FreeImage_GetPalette(p);
        for (int i = 0; i < 256; ++i)
            pPalette[i].rgbRed = pPalette[i].rgbGreen = pPalette[i].rgbBlue = static_cast<BYTE>(i);
    }
    const int nBytes = nBits / 8;
    for (int y = 0; y < H; ++y)
    {
        // FreeImage stores rows bottom up, so y = 0 is the lowest row of the picture. Writing
        // through the row pointer also skips the padding at the end of each row, which the pattern
        // never sees.
        BYTE* pRow = FreeImage_GetScanLine(p, y);
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < nBytes; ++c)
                pRow[x * nBytes + c] = fnByte(x, y, c);
    }
    return p;
}
} // namespace

TEST(TexturePngWriter, WritesTheImageLibrarysBytesForGreyAndColourImages)
{
    // The fixed seed gives the same noise on every run, so a mismatch can be reproduced.
    std::mt19937 cRandom(7);
    std::vector<uint8_t> vNoise(1 << 20);
    for (uint8_t& u : vNoise)
        u = static_cast<uint8_t>(cRandom());
    // Each row starts 7919 bytes further into the noise, so neighbouring rows differ; (1, 1, 2)
    // reads byte 7919 + 3 + 2 = 7924. The modulo wraps the tall images around the one-megabyte
    // buffer.
    const auto Noise = [&vNoise](int x, int y, int c)
    { return vNoise[(static_cast<size_t>(y) * 7919 + x * 3 + c) % vNoise.size()]; };
    // Each case must have more than 16 KB of filtered rows, one filter byte per row included, or
    // the writer would decline it. The thin images are sized for that: 17000 grey pixels in one
    // row give 17001 bytes, 6000 colour pixels give 18001.
    struct SCase
    {
        const char* m_szName;
        int m_nWidth, m_nHeight, m_nBits;
        std::function<uint8_t(int, int, int)> m_fnByte;
    };
    // Rows where each filter wins: noise (none or sub), smooth gradients (sub, up, average, Paeth),
    // stripes and flat areas (ties, first filter wins), and bands of each in one image.
    const SCase aCases[] = {
        {"colour noise", 300, 77, 24, Noise},
        {"colour gradient", 512, 512, 24,
         [](int x, int y, int c) { return static_cast<uint8_t>(x * (c + 1) + y * 2); }},
        {"colour stripes", 257, 129, 24,
         [](int x, int, int c) { return static_cast<uint8_t>((x % 2) * 100 + c); }},
        {"colour bands", 256, 256, 24,
         [&Noise](int x, int y, int c)
         {
             return y < 64    ? static_cast<uint8_t>(x % 2 ? 100 : 0)
                    : y < 128 ? static_cast<uint8_t>(Noise(x, y, c) % 7)
                    : y < 192 ? static_cast<uint8_t>(x * 3 + y)
                              : Noise(x, y, c);
         }},
        {"flat colour", 200, 100, 24, [](int, int, int c) { return static_cast<uint8_t>(40 * c); }},
        {"one column", 1, 20000, 24, Noise},
        {"one row", 6000, 1, 24, Noise},
        {"one grey column", 1, 20000, 8, Noise},
        {"one grey row", 17000, 1, 8, Noise},
        {"grey noise", 300, 300, 8, Noise},
        {"grey gradient", 512, 256, 8,
         [](int x, int y, int) { return static_cast<uint8_t>((x * x + y) / 64); }},
        {"grey bands", 256, 256, 8,
         [&Noise](int x, int y, int c)
         {
             // The last band adds 4 in every second run of four pixels: in row 200, x = 3 gives
             // 200 and x = 4 gives 204.
             return y < 64    ? static_cast<uint8_t>(x % 2 ? 100 : 0)
                    : y < 128 ? static_cast<uint8_t>(Noise(x, y, c) % 7)
                    : y < 192 ? static_cast<uint8_t>(x * 3 + y)
                              : static_cast<uint8_t>(y + (x & 4));
         }},
    };
    QTemporaryDir cFolder;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        FIBITMAP* p = MakeTestBitmap(c.m_nWidth, c.m_nHeight, c.m_nBits, c.m_fnByte);
        const QString strLibrary = cFolder.filePath("library.png"), strOurs = cFolder.filePath("ours.png");
        // The compression level is part of the expected result: the same pixels deflated at
        // another level would give other bytes.
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, p, strLibrary.toUtf8().constData(), PNG_Z_BEST_SPEED));
        EXPECT_EQ(WriteTexturePng(p, strOurs.toStdString()), EPngWrite::eWritten);
        FreeImage_Unload(p);
        const std::string strExpected = PngFileBytes(strLibrary);
        // Guards the comparison below, which two unreadable files would otherwise pass.
        ASSERT_GT(strExpected.size(), 0u);
        // Compared as a plain condition so that a failure prints the two sizes and not the binary
        // contents.
        EXPECT_TRUE(PngFileBytes(strOurs) == strExpected)
            << "sizes " << PngFileBytes(strOurs).size() << " and " << strExpected.size();
    }
}

TEST(TexturePngWriter, LeavesOtherBitmapsToTheLibraryAndAFailedFileBehindNothing)
{
    QTemporaryDir cFolder;
    const auto Grey = [](int x, int y, int) { return static_cast<uint8_t>(x + y); };
    struct SCase
    {
        const char* m_szName;
        // A factory and not a finished bitmap, so that each one is made and unloaded within its
        // own pass of the loop.
        std::function<FIBITMAP*()> m_fnMake;
    };
    const SCase aCases[] = {
        // Filtered rows of 16 KB or less: the library compresses them with a smaller window.
        {"small grey", [&] { return MakeTestBitmap(64, 64, 8, Grey); }},
        {"small colour", [&] { return MakeTestBitmap(40, 40, 24, Grey); }},
        {"32-bit", [&] { return MakeTestBitmap(256, 256, 32, Grey); }},
        {"16-bit", [] { return FreeImage_AllocateT(FIT_UINT16, 256, 256); }},
        {"colour palette",
         [&]
         {
             // Entry 3 turns from (3, 3, 3) into (200, 3, 3). One coloured entry is enough for the
             // palette to stop being a grey ramp.
             FIBITMAP* p = MakeTestBitmap(256, 256, 8, Grey);
             FreeImage_GetPalette(p)[3].rgbRed = 200;
             return p;
         }},
        {"no resolution",
         [&]
         {
             FIBITMAP* p = MakeTestBitmap(256, 256, 24, Grey);
             FreeImage_SetDotsPerMeterX(p, 0);
             return p;
         }},
        {"background colour",
         [&]
         {
             FIBITMAP* p = MakeTestBitmap(256, 256, 24, Grey);
             RGBQUAD sColor{1, 2, 3, 0};
             FreeImage_SetBackgroundColor(p, &sColor);
             return p;
         }},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        FIBITMAP* p = c.m_fnMake();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(WriteTexturePng(p, cFolder.filePath("x.png").toStdString()), EPngWrite::eNotHandled);
        FreeImage_Unload(p);
        // All cases share one file name, so a file left by one of them would also show up in those
        // after it.
        EXPECT_FALSE(QFile::exists(cFolder.filePath("x.png")));
    }

    // Size, depth and resolution are ones the writer accepts, which leaves the missing folder as
    // the reason for the failure and tells eFailed from eNotHandled.
    FIBITMAP* p = MakeTestBitmap(256, 256, 24, Grey);
    EXPECT_EQ(WriteTexturePng(p, cFolder.filePath("missing/x.png").toStdString()), EPngWrite::eFailed);
    FreeImage_Unload(p);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would count.
    // The check covers every case above as well.
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              0);
}
