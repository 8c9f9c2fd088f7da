// libtiff's messages once the program has taken them over: a damaged file's error is still printed,
// unknown-tag questions and warnings are not.

#include "platform/ImageLibraryMessages.h"

#include "eye/EyeImageBudget.h"
#include "support/HeadlessApp.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

TEST(ImageLibraryMessages, ADamagedTiffStillPrintsLibtiffsError)
{
    QuietImageLibraryWarnings();
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("damaged.tif").toStdString();
    {
        // A little-endian TIFF header whose first directory lies far beyond the end of the file.
        QFile cFile(QString::fromStdString(strPath));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(QByteArray("II*\0\xff\xff\x00\x01", 8));
        cFile.write(QByteArray(64, '\0'));
    }
    testing::internal::CaptureStderr();
    FIBITMAP* pBitmap = FreeImage_Load(FIF_TIFF, strPath.c_str(), 0);
    const std::string strErrors = testing::internal::GetCapturedStderr();
    if (pBitmap != nullptr)
        FreeImage_Unload(pBitmap);
    EXPECT_EQ(pBitmap, nullptr);
    EXPECT_NE(strErrors.find("TIFF"), std::string::npos) << strErrors;
    EXPECT_EQ(strErrors.find("TIFFFieldWithTag"), std::string::npos) << strErrors;
    EXPECT_EQ(strErrors.find("libtiff's message handlers were not found"), std::string::npos) << strErrors;
}

namespace
{
// A 2 x 2 grey TIFF, little-endian and uncompressed, whose first directory also holds a private tag
// (65000) and a photo tag (0xa215) that belong to no main directory: libtiff does not know them.
QByteArray TiffWithUnknownTags()
{
    QByteArray cFile("II*\0\x08\0\0\0", 8);
    const auto Add16 = [&cFile](uint16_t u) { cFile.append(char(u & 0xff)).append(char(u >> 8)); };
    const auto Add32 = [&](uint32_t u)
    {
        Add16(uint16_t(u & 0xffff));
        Add16(uint16_t(u >> 16));
    };
    struct SEntry
    {
        uint16_t uiTag, uiType;
        uint32_t uiValue;
    };
    const uint16_t c_uiShort = 3, c_uiLong = 4, c_uiAscii = 2;
    const SEntry aEntries[] = {
        {256, c_uiShort, 2}, // width
        {257, c_uiShort, 2}, // height
        {258, c_uiShort, 8}, // bits per sample
        {259, c_uiShort, 1}, // no compression
        {262, c_uiShort, 1}, // black is zero
        {273, c_uiLong, 0},  // strip offset, set below
        {277, c_uiShort, 1}, // samples per pixel
        {278, c_uiShort, 2}, // rows per strip
        {279, c_uiLong, 4},  // strip bytes
        {0xa215, c_uiShort, 5}, {65000, c_uiAscii, 'x'},
    };
    const uint32_t uiPixels = 8 + 2 + uint32_t(std::size(aEntries)) * 12 + 4;
    Add16(uint16_t(std::size(aEntries)));
    for (const SEntry& e : aEntries)
    {
        Add16(e.uiTag);
        Add16(e.uiType);
        Add32(e.uiType == c_uiAscii ? 2 : 1);
        const uint32_t uiValue = e.uiTag == 273 ? uiPixels : e.uiValue;
        if (e.uiType == c_uiShort)
        {
            Add16(uint16_t(uiValue));
            Add16(0);
        }
        else
            Add32(uiValue);
    }
    Add32(0);
    cFile.append(QByteArray("\x10\x80\xc0\xff", 4));
    return cFile;
}
} // namespace

// Loading a texture whose TIFF holds tags libtiff does not know (as photos and paint programs write
// them) goes through without a line on either stream or on the console: the image library's questions
// about its metadata tags and libtiff's unknown-tag warnings are the ones the program silences.
TEST(ImageLibraryMessages, ATiffWithUnknownTagsLoadsWithoutALine)
{
    QuietImageLibraryWarnings();
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("tagged.tif").toStdString();
    {
        QFile cFile(QString::fromStdString(strPath));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(TiffWithUnknownTags());
    }
    CCapturedOutput cConsole(false);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    FIBITMAP* pBitmap = LoadImageFileWithinBudget(strPath.c_str());
    const std::string strErrors = testing::internal::GetCapturedStderr();
    const std::string strOutput = testing::internal::GetCapturedStdout();
    ASSERT_NE(pBitmap, nullptr) << strErrors;
    EXPECT_EQ(FreeImage_GetWidth(pBitmap), 2u);
    EXPECT_EQ(FreeImage_GetHeight(pBitmap), 2u);
    // The top row first in the file; the image library keeps the bottom row first.
    BYTE uiTopLeft = 0, uiBottomRight = 0;
    EXPECT_TRUE(FreeImage_GetPixelIndex(pBitmap, 0, 1, &uiTopLeft));
    EXPECT_TRUE(FreeImage_GetPixelIndex(pBitmap, 1, 0, &uiBottomRight));
    EXPECT_EQ(uiTopLeft, 0x10);
    EXPECT_EQ(uiBottomRight, 0xff);
    FreeImage_Unload(pBitmap);
    EXPECT_EQ(strErrors, "");
    EXPECT_EQ(strOutput, "");
    EXPECT_EQ(cConsole.Text(), "");
}
