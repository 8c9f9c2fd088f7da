// libtiff's messages once the program has taken them over: a damaged file's error is still printed,
// unknown-tag questions and warnings are not.

#include "platform/ImageLibraryMessages.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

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
