// Texture image output: DDS through the block compressor (format, size, mipmap levels, orientation),
// FreeImage formats with their labels, the TIFF settings file, the console target without its SDK,
// the mipmap filter, and a command-line OBJ export that writes its textures as DDS.

#include "export/materials/TextureImage.h"
#include "ExportTestSupport.h"
#include "export/context/ExportBatch.h"
#include "support/DdsReader.h"
#include "support/ProgramRun.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>

namespace
{
// A bitmap of the size and depth: the top half red, the bottom half blue (alpha 255 at the top, 0
// below when 32-bit); 8-bit bitmaps are a grey ramp.
FIBITMAP* MakeTextureBitmap(int nWidth, int nHeight, int nBits)
{
    FIBITMAP* p = FreeImage_Allocate(nWidth, nHeight, nBits);
    for (int y = 0; y < nHeight; ++y)
    {
        // FreeImage's scan line 0 is the bottom row.
        const bool bTop = y >= nHeight / 2;
        BYTE* pRow = FreeImage_GetScanLine(p, y);
        for (int x = 0; x < nWidth; ++x)
        {
            if (nBits == 8)
            {
                pRow[x] = static_cast<BYTE>(x & 0xFF);
                continue;
            }
            BYTE* q = pRow + x * (nBits / 8);
            q[FI_RGBA_RED] = bTop ? 255 : 0;
            q[FI_RGBA_GREEN] = 0;
            q[FI_RGBA_BLUE] = bTop ? 0 : 255;
            if (nBits == 32)
                q[FI_RGBA_ALPHA] = bTop ? 255 : 0;
        }
    }
    if (nBits == 8)
    {
        RGBQUAD* pPalette = FreeImage_GetPalette(p);
        for (int i = 0; i < 256; ++i)
            pPalette[i].rgbRed = pPalette[i].rgbGreen = pPalette[i].rgbBlue = static_cast<BYTE>(i);
    }
    return p;
}
} // namespace

TEST(TextureImage, DdsFilesHoldTheirLevelsInTheirBlockFormat)
{
    struct SCase
    {
        int nWidth, nHeight, nBits;
        const char* szFormat;
        const char* szFourCC;
        uint32_t uiMips;
    };
    const SCase aCases[] = {
        {512, 256, 24, "DDS (DXT1)", "DXT1", 10},
        {600, 300, 32, "DDS (DXT5)", "DXT5", 10},
        {64, 1, 24, "DDS (DXT1)", "DXT1", 7},
        {8, 8, 32, "DDS (DXT5)", "DXT5", 4},
    };
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("a.dds").toStdString();
        FIBITMAP* p = MakeTextureBitmap(c.nWidth, c.nHeight, c.nBits);
        SExportTextureMap sRecord;
        ASSERT_TRUE(SaveTextureImage(p, strPath, c.nBits == 32 ? 1 : 0, sRecord)) << c.nWidth;
        // The caller's bitmap is untouched.
        EXPECT_EQ(FreeImage_GetBPP(p), static_cast<unsigned>(c.nBits));
        FreeImage_Unload(p);
        EXPECT_EQ(sRecord.m_strFile, strPath);
        EXPECT_EQ(sRecord.m_strFormat, c.szFormat);
        EXPECT_EQ(sRecord.m_nWidth, c.nWidth);
        EXPECT_EQ(sRecord.m_nHeight, c.nHeight);
        SDdsFile sFile;
        ASSERT_TRUE(ReadDdsFile(strPath, sFile));
        EXPECT_EQ(sFile.m_uiWidth, static_cast<uint32_t>(c.nWidth));
        EXPECT_EQ(sFile.m_uiHeight, static_cast<uint32_t>(c.nHeight));
        EXPECT_EQ(sFile.m_strFourCC, c.szFourCC);
        EXPECT_EQ(sFile.m_uiMipCount, c.uiMips) << c.nWidth << " x " << c.nHeight;
        EXPECT_TRUE(sFile.m_bSizeMatches);
        if (c.nHeight >= 8)
        {
            // The top row of blocks is the image's top: red (and opaque); the bottom row blue.
            const auto aTop = DecodeDdsBlock(sFile, 0, 0);
            const auto aBottom = DecodeDdsBlock(sFile, 0, static_cast<uint32_t>(c.nHeight / 4 - 1));
            EXPECT_GT(aTop[0][0], 200);
            EXPECT_LT(aTop[0][2], 50);
            EXPECT_GT(aBottom[0][2], 200);
            EXPECT_LT(aBottom[0][0], 50);
            if (c.nBits == 32)
            {
                EXPECT_EQ(aTop[5][3], 255);
                EXPECT_EQ(aBottom[5][3], 0);
            }
        }
    }
}

TEST(TextureImage, FreeImageFormatsLabelsAndTheTiffSettingsFile)
{
    struct SCase
    {
        const char* szFile;
        int nBits;
        int nMode;
        const char* szFormat;
        bool bSettings;
    };
    const SCase aCases[] = {
        {"g.png", 8, 0, "PNG (Grayscale)", false}, {"c.png", 24, 0, "PNG (RGB)", false},
        {"c.tga", 32, 1, "TARGA (RGBA)", false},   {"a.tif", 32, 1, "TIFF (RGBA)", true},
        {"b.tif", 32, 0, "TIFF (RGBA)", false},    {"n.tif", 32, 2, "TIFF (RGBA)", false},
        {"d.tif", 24, 1, "TIFF (RGB)", false},
    };
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath(c.szFile).toStdString();
        FIBITMAP* p = MakeTextureBitmap(16, 8, c.nBits);
        SExportTextureMap sRecord;
        EXPECT_TRUE(SaveTextureImage(p, strPath, c.nMode, sRecord)) << c.szFile;
        FreeImage_Unload(p);
        EXPECT_EQ(sRecord.m_strFormat, c.szFormat) << c.szFile;
        EXPECT_EQ(sRecord.m_nWidth, 16);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strPath)));
        const QString strSettings = QString::fromStdString(strPath + ".exportsettings");
        EXPECT_EQ(QFileInfo::exists(strSettings), c.bSettings) << c.szFile;
        if (c.bSettings)
        {
            // The text an external texture pipeline reads, without a line end.
            EXPECT_EQ(ReadTextFile(strSettings),
                      "/autooptimizefile=0 /M=40,50,55,65,75,80 /mc=1 /mipgenblur=0.330000 /mipgeneval=sum "
                      "/mipgentype=kaiser-sinc /preset=AlbedoWithGenericAlpha /reduce=1");
        }
    }
    // An extension no writer knows: false, the record untouched.
    QTemporaryDir cFolder;
    FIBITMAP* p = MakeTextureBitmap(16, 8, 24);
    SExportTextureMap sRecord;
    sRecord.m_strFormat = "before";
    EXPECT_FALSE(SaveTextureImage(p, cFolder.filePath("x.zzz").toStdString(), 0, sRecord));
    EXPECT_EQ(sRecord.m_strFormat, "before");

    // A save that cannot take its name (a folder stands there) fails and leaves nothing of its own: no
    // image half written under a side name, and the folder as it was.
    const QString strBlocked = cFolder.filePath("blocked.png");
    ASSERT_TRUE(QDir().mkpath(strBlocked + "/inside"));
    EXPECT_FALSE(SaveTextureImage(p, strBlocked.toStdString(), 0, sRecord));
    EXPECT_EQ(sRecord.m_strFormat, "before");
    EXPECT_TRUE(QFileInfo(strBlocked).isDir());
    EXPECT_TRUE(QFileInfo::exists(strBlocked + "/inside"));
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files), QStringList{});
    FreeImage_Unload(p);
}

TEST(TextureImage, ConsoleTargetWithoutItsSdkSaysSoAndLeavesNoDds)
{
    QTemporaryDir cFolder;
    qunsetenv("SCE_PROSPERO_SDK_DIR");
    FIBITMAP* p = MakeTextureBitmap(16, 16, 32);
    SExportTextureMap sRecord;
    testing::internal::CaptureStdout();
    const bool bResult = SaveTextureImage(p, cFolder.filePath("a.gnf").toStdString(), 0, sRecord);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    FreeImage_Unload(p);
    EXPECT_TRUE(bResult) << "the compression result";
    EXPECT_EQ(sRecord.m_strFile, cFolder.filePath("a.dds").toStdString());
    EXPECT_NE(strOutput.find("<error> There was a problem starting image2gnf.exe\n"), std::string::npos)
        << strOutput;
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("a.dds")));
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("a.gnf")));
}

// A compression that cannot finish its file (the process may write no more than a few hundred bytes)
// answers false and leaves no DDS file behind, under the target's name or as a console intermediate;
// the console converter is still asked for.
TEST(TextureImage, FailedCompressionLeavesNoFile)
{
    qunsetenv("SCE_PROSPERO_SDK_DIR");
    for (const char* szFile : {"a.dds", "b.gnf"})
    {
        QTemporaryDir cFolder;
        FIBITMAP* p = MakeTextureBitmap(256, 256, 32);
        SExportTextureMap sRecord;
        rlimit sLimit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &sLimit), 0);
        const rlimit sSmall{512, sLimit.rlim_max};
        void (*pfnBefore)(int) = std::signal(SIGXFSZ, SIG_IGN);
        testing::internal::CaptureStdout();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &sSmall), 0);
        const bool bResult = SaveTextureImage(p, cFolder.filePath(szFile).toStdString(), 0, sRecord);
        const std::string strOutput = testing::internal::GetCapturedStdout();
        setrlimit(RLIMIT_FSIZE, &sLimit);
        std::signal(SIGXFSZ, pfnBefore);
        FreeImage_Unload(p);
        EXPECT_FALSE(bResult) << szFile;
        EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files), QStringList{}) << szFile;
        EXPECT_EQ(strOutput.find("image2gnf.exe") != std::string::npos, std::string(szFile) == "b.gnf")
            << szFile << ": " << strOutput;
    }
}

TEST(TextureImage, MipmapFilterKeepsCoverageAndNormalLength)
{
    struct SCase
    {
        int nMode;
        BYTE aaPixels[4][4]; // blue, green, red, alpha of the four source pixels
        int anExpected[4];   // the destination's four bytes; -1: not checked
    };
    const SCase aCases[] = {
        // Plain: the average, truncated.
        {0, {{0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {0, 0, 0, 63}},
        // Opacity: halfway from the average (0.25) to the highest alpha (1), so 0.625, with an exponent
        // near 1 on a narrow level.
        {1, {{0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {0, 0, 0, 159}},
        // Normals: averaged, then of unit length again.
        {2,
         {{255, 128, 128, 255}, {128, 255, 128, 255}, {255, 128, 128, 255}, {128, 255, 128, 255}},
         {-1, -1, -1, 255}},
    };
    for (const SCase& c : aCases)
    {
        FIBITMAP* pSource = FreeImage_Allocate(2, 2, 32);
        FIBITMAP* pDestination = FreeImage_Allocate(1, 1, 32);
        for (int k = 0; k < 4; ++k)
            std::memcpy(FreeImage_GetScanLine(pSource, k / 2) + 4 * (k % 2), c.aaPixels[k], 4);
        DownsampleHalf(pSource, pDestination, c.nMode);
        const BYTE* q = FreeImage_GetScanLine(pDestination, 0);
        for (int k = 0; k < 4; ++k)
        {
            if (c.anExpected[k] >= 0)
            {
                EXPECT_EQ(q[k], c.anExpected[k]) << c.nMode << " " << k;
            }
        }
        if (c.nMode == 2)
        {
            double dLength = 0.0;
            for (int k = 0; k < 3; ++k)
                dLength += std::pow(q[k] / 255.0 * 2.0 - 1.0, 2.0);
            EXPECT_NEAR(std::sqrt(dLength), 1.0, 0.02);
        }
        FreeImage_Unload(pSource);
        FreeImage_Unload(pDestination);
    }
}

TEST(TextureImage, CommandLineObjExportWritesDdsTextures)
{
    QTemporaryDir cFolder;
    QFile cOptions(cFolder.filePath("dds.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nTextureSaveFormat=DDS\n");
    cOptions.close();
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("Broadleaf.gxm"), "-export", cFolder.filePath("x.obj"),
                             "-export_options", cOptions.fileName()},
                            cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    const std::string strMtl = ReadTextFile(cFolder.filePath("x.mtl"));
    const QStringList astrDds = QDir(cFolder.path()).entryList({"*.dds"}, QDir::Files);
    ASSERT_FALSE(astrDds.isEmpty());
    EXPECT_TRUE(QDir(cFolder.path()).entryList({"*.png"}, QDir::Files).isEmpty());
    for (const QString& strName : astrDds)
    {
        EXPECT_NE(strMtl.find(" " + strName.toStdString() + "\n"), std::string::npos)
            << strName.toStdString();
        SDdsFile sFile;
        ASSERT_TRUE(ReadDdsFile(cFolder.filePath(strName).toStdString(), sFile));
        EXPECT_TRUE(sFile.m_bSizeMatches) << strName.toStdString();
        // A full chain: levels down to one pixel.
        uint32_t uiLevels = 1;
        for (uint32_t n = std::max(sFile.m_uiWidth, sFile.m_uiHeight); n > 1; n /= 2)
            ++uiLevels;
        EXPECT_EQ(sFile.m_uiMipCount, uiLevels) << strName.toStdString();
        // The size of the sample's source image.
        const QString strSource = QCoreApplication::applicationDirPath() + "/../samples/textures/" +
                                  QString(strName).replace("_Opacity", "").replace(".dds", ".png");
        if (QFileInfo::exists(strSource))
        {
            FIBITMAP* p = FreeImage_Load(FIF_PNG, strSource.toUtf8().constData(), 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(sFile.m_uiWidth, FreeImage_GetWidth(p));
            EXPECT_EQ(sFile.m_uiHeight, FreeImage_GetHeight(p));
            FreeImage_Unload(p);
        }
    }
}
