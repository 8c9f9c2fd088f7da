/*
 * Turns one bitmap into a texture file and fills the export record for it. Both save functions
 * meet in SaveTextureImageAs, which picks the format from the final path's extension and then
 * takes one of two routes. DDS and gnf targets go through WriteDds, which halves the bitmap level
 * by level with DownsampleHalf, hands the levels to the compressor and streams its output into the
 * open file. Other formats are saved by FreeImage under a side name and renamed once complete. The
 * mipmap mode shapes the DDS levels and also decides whether a TIFF gets its settings file.
 */
#include "export/materials/TextureImage.h"

#include "export/context/ExportBatch.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <nvtt/nvtt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

const char* const c_szTextureExportSettings =
    "/autooptimizefile=0 /M=40,50,55,65,75,80 /mc=1 /mipgenblur=0.330000 /mipgeneval=sum "
    "/mipgentype=kaiser-sinc /preset=AlbedoWithGenericAlpha /reduce=1";

namespace
{
// Compressor errors show only in its answer.
struct SDDSErrorHandler : nvtt::ErrorHandler
{
    void error(nvtt::Error) override {}
};

// The compressed file goes straight into the open file.
struct SDDSFileOutput : nvtt::OutputHandler
{
    explicit SDDSFileOutput(FILE* pFile) : m_pFile(pFile) {}
    void beginImage(int, int, int, int, int, int) override {}
    bool writeData(const void* pData, int nSize) override
    {
        // An empty block counts as written, so it can't stop the compression.
        if (nSize <= 0)
            return true;
        // The flag is sticky: after one short write the left side is true and fwrite is not called
        // again. WriteDds reads it too, besides the compressor's own answer.
        m_bFailed = m_bFailed ||
                    std::fwrite(pData, 1, static_cast<size_t>(nSize), m_pFile) != static_cast<size_t>(nSize);
        return !m_bFailed;
    }
    // Borrowed: WriteDds opens the file and closes it after the compressor is done.
    FILE* m_pFile;
    bool m_bFailed = false;
};

// The pixels of a 32-bit bitmap top row first, four bytes each in memory order (blue, green, red, alpha).
std::vector<unsigned char> TopDownPixels(FIBITMAP* p)
{
    const unsigned w = FreeImage_GetWidth(p), h = FreeImage_GetHeight(p);
    std::vector<unsigned char> v(static_cast<size_t>(w) * h * 4);
    for (unsigned y = 0; y < h; ++y)
    {
        const BYTE* pRow = FreeImage_GetScanLine(p, static_cast<int>(h - 1 - y));
        std::copy(pRow, pRow + w * 4, v.begin() + static_cast<long>(static_cast<size_t>(y) * w * 4));
    }
    return v;
}

// The text after the last dot of the file name, its case kept. A dot inside a folder name doesn't
// count: "a.b/c" gives an empty string, "a.b/c.gnf" gives "gnf".
std::string Extension(const std::string& strPath)
{
    const size_t uiDot = strPath.rfind('.');
    const size_t uiSlash = strPath.find_last_of("/\\");
    if (uiDot == std::string::npos || (uiSlash != std::string::npos && uiDot < uiSlash))
        return std::string();
    return strPath.substr(uiDot + 1);
}

// False when the image cannot be compressed or written; rbOpened tells whether the file was created.
bool WriteDds(FIBITMAP* pBitmap, const std::string& strWritePath, int nMipmapMode, bool bAlpha,
              bool& rbOpened)
{
    // Set before the first return, so the caller can rely on it even when the conversion fails.
    rbOpened = false;
    // A conversion makes a second bitmap that belongs to this function; a 32-bit source is used
    // directly and must not be unloaded at the end.
    FIBITMAP* p32 = FreeImage_GetBPP(pBitmap) == 32 ? pBitmap : FreeImage_ConvertTo32Bits(pBitmap);
    if (p32 == nullptr)
        return false;
    const int nWidth = static_cast<int>(FreeImage_GetWidth(p32));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(p32));
    nvtt::InputOptions cInput;
    cInput.setAlphaMode(bAlpha ? nvtt::AlphaMode_Transparency : nvtt::AlphaMode_None);
    cInput.setWrapMode(nvtt::WrapMode_Clamp);
    cInput.setTextureLayout(nvtt::TextureType_2D, nWidth, nHeight, 1);
    // Generation stays on with no level limit, so the compressor fills in the levels that are not
    // handed over below.
    cInput.setMipmapGeneration(true, -1);
    cInput.setMipmapFilter(nvtt::MipmapFilter_Box);
    cInput.setNormalizeMipmaps(false);
    // Levels built here (alpha coverage kept, normals renormalised); the last 1-pixel-sided level is
    // left to the compressor.
    std::vector<FIBITMAP*> vLevels;
    FIBITMAP* pLevel = p32;
    int j = 0;
    // An 8x4 image hands over 8x4 as level 0 and 4x2 as level 1. The 2x1 bitmap made last ends the
    // loop, and the compressor makes the levels from there down.
    while (FreeImage_GetWidth(pLevel) >= 2 && FreeImage_GetHeight(pLevel) >= 2)
    {
        const int w = static_cast<int>(FreeImage_GetWidth(pLevel)),
                  h = static_cast<int>(FreeImage_GetHeight(pLevel));
        const std::vector<unsigned char> vPixels = TopDownPixels(pLevel);
        cInput.setMipmapData(vPixels.data(), w, h, 1, 0, j);
        FIBITMAP* pHalf = FreeImage_Allocate(w / 2, h / 2, 32);
        // Running out of memory only shortens the chain: the levels given so far stay. If it
        // happens on the first pass, j is still 0 and the block below gives level 0 again.
        if (pHalf == nullptr)
            break;
        DownsampleHalf(pLevel, pHalf, nMipmapMode);
        // Each half is the source of the next pass, so all are kept here and unloaded together
        // after compression.
        vLevels.push_back(pHalf);
        pLevel = pHalf;
        ++j;
    }
    if (j == 0)
    {
        // An image with a side of one pixel: the image itself is the only given level.
        const std::vector<unsigned char> vPixels = TopDownPixels(p32);
        cInput.setMipmapData(vPixels.data(), nWidth, nHeight, 1, 0, 0);
    }
    nvtt::CompressionOptions cCompression;
    cCompression.setFormat(bAlpha ? nvtt::Format_DXT5 : nvtt::Format_DXT1);
    cCompression.setQuality(nvtt::Quality_Normal);
    bool bResult = false;
    FILE* pFile = std::fopen(strWritePath.c_str(), "wb");
    rbOpened = pFile != nullptr;
    if (pFile != nullptr)
    {
        SDDSFileOutput cOutput(pFile);
        SDDSErrorHandler cErrors;
        nvtt::OutputOptions cOptions;
        cOptions.setOutputHandler(&cOutput);
        cOptions.setErrorHandler(&cErrors);
        nvtt::Compressor cCompressor;
        cCompressor.enableCudaAcceleration(false);
        bResult = cCompressor.process(cInput, cCompression, cOptions) && !cOutput.m_bFailed;
        // fclose stands on the left so that it runs even after a failed compression. Its answer
        // matters because buffered bytes may reach the disk only here.
        bResult = std::fclose(pFile) == 0 && bResult;
    }
    for (FIBITMAP* p : vLevels)
        FreeImage_Unload(p);
    if (p32 != pBitmap)
        FreeImage_Unload(p32);
    return bResult;
}

// FreeImage reads these flags per format, so a value can't be moved from one case to another; 0
// asks for the format's defaults.
int SaveFlags(FREE_IMAGE_FORMAT eFormat)
{
    switch (eFormat)
    {
    case FIF_BMP:
    case FIF_PNG:
        return 1;
    case FIF_TARGA:
        return 2;
    case FIF_TIFF:
        return 0x4000;
    default:
        return 0;
    }
}
} // namespace

// Averages 2x2 blocks. The loops run over the destination's size, so the source needs at least
// twice its width and height; an odd last column or row is left out (a width of 5 gives 2, from
// columns 0 to 3).
void DownsampleHalf(FIBITMAP* pSource, FIBITMAP* pDestination, int nMipmapMode)
{
    const int nW = static_cast<int>(FreeImage_GetWidth(pDestination));
    const int nH = static_cast<int>(FreeImage_GetHeight(pDestination));
    // The exponent falls as the level gets wider: 0.75 from a width of 2048 up, 0.9375 at 1024,
    // and close to 1 for small levels. Only mode 1 uses it.
    const float k = std::min(std::max(static_cast<float>(nW) / 2048.0f, 0.0f), 1.0f);
    // Each pass writes just its own destination row and only reads the source, so rows can run in
    // parallel.
    const float fExponent = 1.0f - k * k * 0.25f;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nH; ++i)
    {
        const BYTE* pA = FreeImage_GetScanLine(pSource, 2 * i);
        const BYTE* pB = FreeImage_GetScanLine(pSource, 2 * i + 1);
        BYTE* pOut = FreeImage_GetScanLine(pDestination, i);
        for (int x = 0; x < nW; ++x)
        {
            const BYTE* q[4] = {pA + 8 * x, pA + 8 * x + 4, pB + 8 * x, pB + 8 * x + 4};
            float afAverage[4];
            for (int c = 0; c < 4; ++c)
                afAverage[c] = (q[0][c] + q[1][c] + q[2][c] + q[3][c]) / 255.0f * 0.25f;
            if (nMipmapMode == 2)
            {
                // Colours store a direction around 0.5. Averaging shortens it, so it is stretched
                // back to unit length: (0.5, 0.5, 0.75) becomes (0.5, 0.5, 1). A zero length is
                // left alone to avoid dividing by zero, and alpha keeps its plain average.
                float n[3] = {afAverage[0] - 0.5f, afAverage[1] - 0.5f, afAverage[2] - 0.5f};
                const float fLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (int c = 0; c < 3; ++c)
                    afAverage[c] = 0.5f * (fLength > 0.0f ? n[c] / fLength : n[c]) + 0.5f;
            }
            else if (nMipmapMode == 1)
            {
                float m = 0.0f;
                for (int s = 0; s < 4; ++s)
                    m = std::max(m, q[s][3] / 255.0f);
                const float a = afAverage[3];
                // Alpha moves halfway from the average to the block's maximum, then the exponent
                // lifts it further, so thin opaque parts fade less. One opaque pixel of four gives
                // a = 0.25, m = 1 and 0.625: byte 159 with an exponent near 1, 179 with 0.75.
                afAverage[3] = std::pow((m - a) * 0.5f + a, fExponent);
            }
            // The cast cuts the fraction off, so 0.5 becomes 127; the cap keeps a value above 1
            // from wrapping in the byte.
            for (int c = 0; c < 4; ++c)
                pOut[4 * x + c] = static_cast<BYTE>(std::min(static_cast<int>(afAverage[c] * 255.0f), 255));
        }
    }
}

bool SaveTextureImage(FIBITMAP* pBitmap, const std::string& strPath, int nMipmapMode,
                      SExportTextureMap& rRecord)
{
    return SaveTextureImageAs(pBitmap, strPath, strPath, nMipmapMode, rRecord);
}

bool SaveTextureImageAs(FIBITMAP* pBitmap, const std::string& strPathIn, const std::string& strWritePath,
                        int nMipmapMode, SExportTextureMap& rRecord)
{
    if (pBitmap == nullptr)
        return false;
    std::string strPath = strPathIn;
    std::string strWrite = strWritePath;
    const bool bConsole = Extension(strPath) == "gnf";
    if (bConsole)
    {
        // The compressor's output takes the .dds name, leaving the .gnf name for the converter. A
        // write path that differs from the target is kept as given.
        strPath = strPath.substr(0, strPath.rfind('.')) + ".dds";
        if (strWrite == strPathIn)
            strWrite = strPath;
    }
    const unsigned uiBits = FreeImage_GetBPP(pBitmap);
    const bool bAlpha = uiBits == 32;
    // Taken from the final path, since a temporary write path need not carry the extension.
    const FREE_IMAGE_FORMAT eFormat = ImageFormatFromFileName(strPath.c_str());
    if (eFormat == FIF_DDS)
    {
        // On this route the record is filled before anything is written, so it has changed even
        // when the answer is false.
        rRecord.m_strFile = strPath;
        rRecord.m_strFormat = bAlpha ? "DDS (DXT5)" : "DDS (DXT1)";
        rRecord.m_nWidth = static_cast<int32_t>(FreeImage_GetWidth(pBitmap));
        rRecord.m_nHeight = static_cast<int32_t>(FreeImage_GetHeight(pBitmap));
        bool bOpened = false;
        const bool bResult = WriteDds(pBitmap, strWrite, nMipmapMode, bAlpha, bOpened);
        if (bConsole && bOpened)
        {
            // The console format comes from its SDK's converter, where the SDK's folder is set.
            const QString strSdk = QProcessEnvironment::systemEnvironment().value("SCE_PROSPERO_SDK_DIR");
            // QProcess::execute also answers -2 when a program can't be started, so an unset
            // folder ends in the same message. The call waits for the converter, which is why its
            // input can be removed afterwards.
            int nExit = -2;
            if (!strSdk.isEmpty())
                nExit = QProcess::execute(QDir(strSdk).filePath("host_tools/bin/image2gnf.exe"),
                                          {"-f", "Auto", "-i", QString::fromStdString(strWrite), "-o",
                                           QString::fromStdString(strPathIn)});
            if (nExit < 0)
                EyePrintf(g_pSysApp, "<error> There was a problem starting image2gnf.exe\n");
        }
        // The intermediate file of a console target never stays, nor does a DDS file whose compression
        // stopped half-way.
        if (bOpened && (bConsole || !bResult))
            std::remove(strWrite.c_str());
        return bResult;
    }
    if (eFormat == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(eFormat))
        return false;
    // The settings file is named after the final path, for example "bark.tif.exportsettings".
    // Failing to write it only warns, and the image is still saved.
    if (eFormat == FIF_TIFF && bAlpha && nMipmapMode == 1)
    {
        const std::string strSettings = strPath + ".exportsettings";
        FILE* pSettings = std::fopen(strSettings.c_str(), "w");
        bool bSettings = pSettings != nullptr && std::fputs(c_szTextureExportSettings, pSettings) >= 0;
        if (pSettings != nullptr)
            bSettings = std::fclose(pSettings) == 0 && bSettings;
        if (!bSettings)
        {
            std::remove(strSettings.c_str());
            EyePrintf(g_pSysApp, "<warning> Unable to write the texture settings [%s]\n",
                      strSettings.c_str());
        }
    }
    // The image goes to a side file first: a save that fails part-way leaves no half image under the
    // texture's name, and a file of that name stays as it was.
    const std::string strPartial = strWrite + ".partial";
    // The format is passed explicitly, so the ".partial" ending has no effect on what is written.
    bool bResult = FreeImage_Save(eFormat, pBitmap, strPartial.c_str(), SaveFlags(eFormat)) != 0;
    if (bResult)
        bResult = std::rename(strPartial.c_str(), strWrite.c_str()) == 0;
    // Covers both a failed save and a failed rename.
    if (!bResult)
        std::remove(strPartial.c_str());
    if (bResult)
    {
        // Filled only after the rename, so a failed save leaves the caller's record untouched.
        rRecord.m_strFile = strPath;
        // The label joins the format's name and the channels by bit depth: a 24-bit PNG gives "PNG
        // (RGB)", and depths other than 8, 32 and 128 are labelled RGB too.
        rRecord.m_strFormat =
            std::string(FreeImage_GetFormatFromFIF(eFormat)) +
            (uiBits == 8 ? " (Grayscale)" : (bAlpha || uiBits == 128 ? " (RGBA)" : " (RGB)"));
        rRecord.m_nWidth = static_cast<int32_t>(FreeImage_GetWidth(pBitmap));
        rRecord.m_nHeight = static_cast<int32_t>(FreeImage_GetHeight(pBitmap));
    }
    return bResult;
}
