#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace
{
// The DDS header's height and width words (after the four-byte magic).
constexpr size_t c_uiDdsHeight = 12;
constexpr size_t c_uiDdsWidth = 16;
constexpr size_t c_uiDdsHeaderBytes = 128;
// An OpenEXR header holds a few dozen attributes; a larger one is not read.
constexpr size_t c_uiMaxExrHeaderBytes = size_t(1) << 20;

uint32_t ReadWord(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The first bytes of the file (at most uiMost), or fewer when the file is shorter.
std::vector<unsigned char> ReadFileStart(const char* szFileName, size_t uiMost)
{
    std::vector<unsigned char> vBytes(uiMost);
    std::ifstream cFile(szFileName, std::ios::binary);
    cFile.read(reinterpret_cast<char*>(vBytes.data()), std::streamsize(uiMost));
    vBytes.resize(cFile.good() || cFile.eof() ? size_t(cFile.gcount()) : 0);
    return vBytes;
}

enum class EHeader
{
    eSize,
    eDamaged,
    eUnknown
};

EHeader ReadDdsSize(const char* szFileName, int64_t& rnWidth, int64_t& rnHeight)
{
    const std::vector<unsigned char> vBytes = ReadFileStart(szFileName, c_uiDdsHeaderBytes);
    if (vBytes.size() < c_uiDdsHeaderBytes || std::memcmp(vBytes.data(), "DDS ", 4) != 0)
        return EHeader::eDamaged;
    rnHeight = ReadWord(vBytes.data() + c_uiDdsHeight);
    rnWidth = ReadWord(vBytes.data() + c_uiDdsWidth);
    return EHeader::eSize;
}

// Walks the attributes of a single-part OpenEXR header (name, type, size, value) up to the empty
// name that ends it, never past the bytes read, and takes the data window's size.
EHeader ReadExrSize(const char* szFileName, int64_t& rnWidth, int64_t& rnHeight)
{
    const std::vector<unsigned char> v = ReadFileStart(szFileName, c_uiMaxExrHeaderBytes);
    if (v.size() < 8 || ReadWord(v.data()) != 20000630u)
        return EHeader::eDamaged;
    const uint32_t uiVersion = ReadWord(v.data() + 4);
    // Multi-part and deep files are laid out otherwise; their reader is left to judge them.
    if ((uiVersion & 0x1800u) != 0)
        return EHeader::eUnknown;
    size_t i = 8;
    bool bWindow = false;
    // A zero-terminated string inside the bytes; false when none ends there.
    auto ReadString = [&v, &i](std::string& rstrOut)
    {
        const size_t uiStart = i;
        while (i < v.size() && v[i] != 0)
            ++i;
        if (i >= v.size())
            return false;
        rstrOut.assign(reinterpret_cast<const char*>(v.data() + uiStart), i - uiStart);
        ++i;
        return true;
    };
    for (;;)
    {
        std::string strName, strType;
        if (!ReadString(strName))
            return EHeader::eDamaged;
        if (strName.empty())
            break;
        if (!ReadString(strType) || i + 4 > v.size())
            return EHeader::eDamaged;
        const int32_t nSize = int32_t(ReadWord(v.data() + i));
        i += 4;
        if (nSize < 0 || size_t(nSize) > v.size() - i)
            return EHeader::eDamaged;
        if (strName == "dataWindow" && strType == "box2i" && nSize == 16)
        {
            const int32_t x0 = int32_t(ReadWord(v.data() + i)), y0 = int32_t(ReadWord(v.data() + i + 4));
            const int32_t x1 = int32_t(ReadWord(v.data() + i + 8)), y1 = int32_t(ReadWord(v.data() + i + 12));
            rnWidth = int64_t(x1) - int64_t(x0) + 1;
            rnHeight = int64_t(y1) - int64_t(y0) + 1;
            bWindow = true;
        }
        i += size_t(nSize);
    }
    return bWindow ? EHeader::eSize : EHeader::eDamaged;
}
} // namespace

bool ImageFitsPixelBudget(int64_t nWidth, int64_t nHeight, const std::string& strWhat)
{
    if (nWidth >= 0 && nHeight >= 0 && (nHeight == 0 || nWidth <= c_nMaxImagePixels / nHeight))
        return true;
    EyePrintf(g_pSysApp,
              "<error>Image [%s] of %lld x %lld pixels refused: images may have at most %lld pixels.\n",
              strWhat.c_str(), static_cast<long long>(nWidth), static_cast<long long>(nHeight),
              static_cast<long long>(c_nMaxImagePixels));
    return false;
}

bool CheckImageFileSize(const char* szFileName, FREE_IMAGE_FORMAT eFormat)
{
    if (szFileName == nullptr)
        return false;
    int64_t nWidth = 0, nHeight = 0;
    EHeader eHeader = EHeader::eUnknown;
    if (eFormat == FIF_DDS)
        eHeader = ReadDdsSize(szFileName, nWidth, nHeight);
    else if (eFormat == FIF_EXR)
        eHeader = ReadExrSize(szFileName, nWidth, nHeight);
    else if (FreeImage_FIFSupportsNoPixels(eFormat))
    {
        if (FIBITMAP* pHeader = FreeImage_Load(eFormat, szFileName, FIF_LOAD_NOPIXELS))
        {
            nWidth = FreeImage_GetWidth(pHeader);
            nHeight = FreeImage_GetHeight(pHeader);
            FreeImage_Unload(pHeader);
            eHeader = EHeader::eSize;
        }
    }
    if (eHeader == EHeader::eDamaged)
    {
        EyePrintf(g_pSysApp, "<error>Image [%s] refused: its header is damaged or cut short.\n", szFileName);
        return false;
    }
    return eHeader == EHeader::eUnknown || ImageFitsPixelBudget(nWidth, nHeight, szFileName);
}

FIBITMAP* LoadImageWithinBudget(const char* szFileName, FREE_IMAGE_FORMAT eFormat, int nFlags)
{
    if (!CheckImageFileSize(szFileName, eFormat))
        return nullptr;
    return FreeImage_Load(eFormat, szFileName, nFlags);
}

FREE_IMAGE_FORMAT ReadableImageFormat(const char* szFileName)
{
    FREE_IMAGE_FORMAT eFormat = FreeImage_GetFileType(szFileName, 0);
    if (eFormat == FIF_UNKNOWN)
        eFormat = FreeImage_GetFIFFromFilename(szFileName);
    if (eFormat == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(eFormat))
        return FIF_UNKNOWN;
    return eFormat;
}

FIBITMAP* LoadImageFileWithinBudget(const char* szFileName)
{
    const FREE_IMAGE_FORMAT eFormat = ReadableImageFormat(szFileName);
    if (eFormat == FIF_UNKNOWN)
        return nullptr;
    int nFlags = 0;
    if (eFormat == FIF_ICO)
        nFlags = ICO_MAKEALPHA;
    else if (eFormat == FIF_JPEG)
        nFlags = JPEG_ACCURATE | JPEG_EXIFROTATE;
    return LoadImageWithinBudget(szFileName, eFormat, nFlags);
}
