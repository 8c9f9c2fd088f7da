// Image files whose headers claim sizes their data cannot hold: a material's texture, a mask and a
// displacement refuse them before anything of that size is allocated, and the material draws with the
// error material.

#include "assets/Assets.h"
#include "assets/TextureStreamer.h"
#include "support/AddressSpaceBound.h"
#include "support/HeadlessApp.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <omp.h>

namespace
{
uint32_t Crc32(const uint8_t* pBytes, size_t nBytes)
{
    uint32_t uiCrc = 0xFFFFFFFFu;
    for (size_t i = 0; i < nBytes; ++i)
    {
        uiCrc ^= pBytes[i];
        for (int k = 0; k < 8; ++k)
            uiCrc = (uiCrc >> 1) ^ (0xEDB88320u & (0u - (uiCrc & 1u)));
    }
    return ~uiCrc;
}

void AppendBigEndian(std::string& rBytes, uint32_t uiValue)
{
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        rBytes.push_back(static_cast<char>((uiValue >> nShift) & 0xFFu));
}

void AppendChunk(std::string& rBytes, const char* szType, const std::string& strData)
{
    AppendBigEndian(rBytes, static_cast<uint32_t>(strData.size()));
    std::string strTyped = std::string(szType, 4) + strData;
    rBytes += strTyped;
    AppendBigEndian(rBytes, Crc32(reinterpret_cast<const uint8_t*>(strTyped.data()), strTyped.size()));
}

// A PNG whose header claims nWidth x nHeight RGBA pixels and whose data holds a few bytes.
std::string LyingPng(uint32_t uiWidth, uint32_t uiHeight)
{
    std::string strBytes("\x89PNG\r\n\x1a\n", 8);
    std::string strHeader;
    AppendBigEndian(strHeader, uiWidth);
    AppendBigEndian(strHeader, uiHeight);
    strHeader += std::string("\x08\x06\x00\x00\x00", 5);
    AppendChunk(strBytes, "IHDR", strHeader);
    AppendChunk(strBytes, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    AppendChunk(strBytes, "IEND", std::string());
    return strBytes;
}

// A BMP whose header claims the size with a handful of pixel bytes behind it.
std::string LyingBmp(int32_t nWidth, int32_t nHeight)
{
    std::string strBytes(54, '\0');
    auto Put32 = [&](size_t nAt, uint32_t uiValue)
    {
        for (int i = 0; i < 4; ++i)
            strBytes[nAt + i] = static_cast<char>((uiValue >> (8 * i)) & 0xFFu);
    };
    strBytes[0] = 'B';
    strBytes[1] = 'M';
    Put32(2, 54 + 16);
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, static_cast<uint32_t>(nWidth));
    Put32(22, static_cast<uint32_t>(nHeight));
    strBytes[26] = 1;
    strBytes[28] = 32;
    return strBytes + std::string(16, '\x7f');
}

TEST(AssetHostileImageTest, ClaimedSizesBeyondTheDataAreRefusedBeforeAllocating)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const struct
    {
        const char* m_szFile;
        std::string m_strBytes;
        // Whether the size itself is refused with a message (a size no reader takes fails quietly).
        bool m_bReported;
    } asFiles[] = {
        {"huge.png", LyingPng(60000, 60000), true},
        {"wide.png", LyingPng(2000000000u, 4), false},
        {"huge.bmp", LyingBmp(50000, 50000), true},
    };
    for (const auto& sFile : asFiles)
    {
        SCOPED_TRACE(sFile.m_szFile);
        const std::string strPath = cFolder.filePath(sFile.m_szFile).toStdString();
        QFile cFile(QString::fromStdString(strPath));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(sFile.m_strBytes.data(), qint64(sFile.m_strBytes.size()));
        cFile.close();

        // A material's colour and opacity maps, a mask and a displacement made from the file.
        auto Load = [&](STextureRequest& rRequest, CAssets::SMask& rMask, CAssets::SRoughness& rDisplacement,
                        CAssets& rAssets)
        {
            rRequest.m_strFirstPath = strPath;
            rRequest.m_strSecondPath = strPath;
            rRequest.m_nAlphaChannel = 4;
            rRequest.m_nSizeLimit = 4096;
            CTextureStreamer::LoadTexture(rRequest);
            rMask.m_strFilename = strPath;
            rAssets.LoadMaskImage(rMask);
            rDisplacement.m_strFilename = strPath;
            rDisplacement.m_fSmooth = 0.5f;
            rAssets.ProcessDisplacementImage(rDisplacement);
        };
        // Where it may take no more than 64 MB, whatever the header claims.
        EXPECT_TRUE(RunsWithinAddressSpace(std::size_t(64) << 20,
                                           [&]
                                           {
                                               // The forked child has none of the parent's OpenMP
                                               // threads: its parallel loops run on itself.
                                               omp_set_num_threads(1);
                                               CCapturedOutput cOutput(false);
                                               CAssets cAssets(nullptr);
                                               STextureRequest sRequest;
                                               CAssets::SMask sMask;
                                               CAssets::SRoughness sDisplacement;
                                               Load(sRequest, sMask, sDisplacement, cAssets);
                                           }))
            << "loading ran out of memory or crashed";

        CCapturedOutput cOutput(false);
        CAssets cAssets(nullptr);
        STextureRequest sRequest;
        CAssets::SMask sMask;
        CAssets::SRoughness sDisplacement;
        Load(sRequest, sMask, sDisplacement, cAssets);
        EXPECT_TRUE(sRequest.m_bFirstFailed);
        EXPECT_TRUE(sRequest.m_bSecondFailed);
        EXPECT_EQ(sMask.m_pfImage, nullptr);
        EXPECT_EQ(sMask.m_nImageWidth, 0);
        EXPECT_EQ(sDisplacement.m_pfImage, nullptr);
        EXPECT_EQ(sDisplacement.m_nImageWidth, 0);
        delete[] sRequest.m_pPixels;
        if (sFile.m_bReported)
        {
            EXPECT_NE(cOutput.Text().find("<error>"), std::string::npos) << cOutput.Text();
        }
    }
}
} // namespace
