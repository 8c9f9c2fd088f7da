#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>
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

// The first bytes of the file (at most uiMost), or fewer when the file is shorter; the file's whole size
// in *puiFileBytes when asked.
std::vector<unsigned char> ReadFileStart(const char* szFileName, size_t uiMost, uint64_t* puiFileBytes = nullptr)
{
    std::ifstream cFile(szFileName, std::ios::binary | std::ios::ate);
    const std::streamoff nSize = cFile ? std::streamoff(cFile.tellg()) : std::streamoff(0);
    const uint64_t uiFileBytes = nSize > 0 ? uint64_t(nSize) : 0;
    if (puiFileBytes != nullptr)
        *puiFileBytes = uiFileBytes;
    std::vector<unsigned char> vBytes(size_t(std::min<uint64_t>(uiMost, uiFileBytes)));
    cFile.seekg(0);
    cFile.read(reinterpret_cast<char*>(vBytes.data()), std::streamsize(vBytes.size()));
    vBytes.resize(cFile.good() || cFile.eof() ? size_t(cFile.gcount()) : 0);
    return vBytes;
}

enum class EHeader
{
    eSize,
    eDamaged,
    eTooManyTiles,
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

// Whether an OpenEXR attribute value of nSize bytes holds what the library reads for its type. The
// library reads most types by their own layout, not by the size the header gives: a value whose size
// does not match would leave it reading the rest of the header from the wrong place, and past the end
// of the file it goes on for good (the image library's stream reports no end). Types the library does
// not know are read by their size.
bool ExrValueFitsType(const std::string& strType, const unsigned char* p, size_t nSize)
{
    static const std::pair<const char*, size_t> c_aFixed[] = {{"box2i", 16},
                                                              {"box2f", 16},
                                                              {"chromaticities", 32},
                                                              {"compression", 1},
                                                              {"deepImageState", 1},
                                                              {"double", 8},
                                                              {"envmap", 1},
                                                              {"float", 4},
                                                              {"int", 4},
                                                              {"keycode", 28},
                                                              {"lineOrder", 1},
                                                              {"m33f", 36},
                                                              {"m33d", 72},
                                                              {"m44f", 64},
                                                              {"m44d", 128},
                                                              {"rational", 8},
                                                              {"tiledesc", 9},
                                                              {"timecode", 8},
                                                              {"v2i", 8},
                                                              {"v2f", 8},
                                                              {"v2d", 16},
                                                              {"v3i", 12},
                                                              {"v3f", 12},
                                                              {"v3d", 24}};
    for (const auto& rFixed : c_aFixed)
        if (strType == rFixed.first)
            return nSize == rFixed.second;
    if (strType == "chlist")
    {
        // Channels (a name of at most 255 characters, its end, 16 bytes of layout) up to an empty name,
        // which is the value's last byte.
        size_t i = 0;
        while (i < nSize && p[i] != 0)
        {
            const size_t uiStart = i;
            while (i < nSize && p[i] != 0)
                ++i;
            if (i - uiStart > 255 || nSize - i < 17)
                return false;
            i += 17;
        }
        return i + 1 == nSize;
    }
    if (strType == "preview")
    {
        // Width and height, then four bytes a pixel.
        if (nSize < 8)
            return false;
        const uint64_t uiPixels = uint64_t(ReadWord(p)) * uint64_t(ReadWord(p + 4));
        return uiPixels <= (nSize - 8) / 4 && 8 + 4 * uiPixels == nSize;
    }
    if (strType == "stringvector")
    {
        // Strings of a length word each, filling the value exactly.
        size_t i = 0;
        while (i < nSize)
        {
            if (nSize - i < 4)
                return false;
            const int32_t nLength = int32_t(ReadWord(p + i));
            i += 4;
            if (nLength < 0 || size_t(nLength) > nSize - i)
                return false;
            i += size_t(nLength);
        }
        return true;
    }
    if (strType == "floatvector")
        return nSize % 4 == 0;
    return true;
}

// Walks the attributes of an OpenEXR header (name, type, size, value) up to the empty name that ends
// it, never past the bytes read, and takes the data window's size. Every value must hold what its
// type is read as (ExrValueFitsType), so that the library's walk over the header is this one. A multi-part
// file (version bit 0x1000) holds one such header per part and an empty one after the last: each is walked
// the same way and the largest window is taken. A tiled part whose level 0 alone has more tiles than the file
// could hold offsets for (eight bytes a tile) is damaged: its reader would walk them all.
EHeader ReadExrSize(const char* szFileName, int64_t& rnWidth, int64_t& rnHeight)
{
    uint64_t uiFileBytes = 0;
    const std::vector<unsigned char> v = ReadFileStart(szFileName, c_uiMaxExrHeaderBytes, &uiFileBytes);
    if (v.size() < 8 || ReadWord(v.data()) != 20000630u)
        return EHeader::eDamaged;
    const uint32_t uiVersion = ReadWord(v.data() + 4);
    const bool bMultiPart = (uiVersion & 0x1000u) != 0;
    size_t i = 8;
    bool bWindow = false;
    rnWidth = rnHeight = 0;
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
    for (int nPart = 0;; ++nPart)
    {
        // The empty header after the last part of a multi-part file.
        if (bMultiPart && nPart > 0)
        {
            if (i >= v.size())
                return EHeader::eDamaged;
            if (v[i] == 0)
                break;
        }
        bool bPartWindow = false;
        int64_t nWidth = 0, nHeight = 0;
        uint64_t uiTileWidth = 0, uiTileHeight = 0;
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
            if (nSize < 0 || size_t(nSize) > v.size() - i || strName.size() > 255 || strType.size() > 255 ||
                !ExrValueFitsType(strType, v.data() + i, size_t(nSize)))
                return EHeader::eDamaged;
            if (strName == "dataWindow" && strType == "box2i" && nSize == 16)
            {
                const int32_t x0 = int32_t(ReadWord(v.data() + i)), y0 = int32_t(ReadWord(v.data() + i + 4));
                const int32_t x1 = int32_t(ReadWord(v.data() + i + 8)),
                              y1 = int32_t(ReadWord(v.data() + i + 12));
                nWidth = int64_t(x1) - int64_t(x0) + 1;
                nHeight = int64_t(y1) - int64_t(y0) + 1;
                bPartWindow = true;
            }
            else if (strName == "tiles" && strType == "tiledesc" && nSize == 9)
            {
                uiTileWidth = ReadWord(v.data() + i);
                uiTileHeight = ReadWord(v.data() + i + 4);
                if (uiTileWidth == 0 || uiTileHeight == 0)
                    return EHeader::eDamaged;
            }
            i += size_t(nSize);
        }
        if (!bPartWindow)
            return EHeader::eDamaged;
        if (uiTileWidth != 0 && nWidth > 0 && nHeight > 0)
        {
            const uint64_t uiTiles = ((uint64_t(nWidth) + uiTileWidth - 1) / uiTileWidth) *
                                     ((uint64_t(nHeight) + uiTileHeight - 1) / uiTileHeight);
            if (uiTiles > uiFileBytes / 8)
                return EHeader::eTooManyTiles;
        }
        // The largest part decides; a negative size counts as the largest, for the budget to refuse.
        auto Pixels = [](int64_t w, int64_t h) { return w < 0 || h < 0 ? HUGE_VAL : double(w) * double(h); };
        if (!bWindow || Pixels(nWidth, nHeight) > Pixels(rnWidth, rnHeight))
        {
            rnWidth = nWidth;
            rnHeight = nHeight;
        }
        bWindow = true;
        if (!bMultiPart)
            break;
    }
    return bWindow ? EHeader::eSize : EHeader::eDamaged;
}
// GIF: the logical screen's size, and that of the first image (its offset added), whichever is larger;
// the extension blocks before it are stepped over within the bytes read.
EHeader ReadGifSize(const char* szFileName, int64_t& rnWidth, int64_t& rnHeight)
{
    constexpr size_t c_uiMostBytes = size_t(1) << 20;
    const std::vector<unsigned char> v = ReadFileStart(szFileName, c_uiMostBytes);
    if (v.size() < 13 || std::memcmp(v.data(), "GIF", 3) != 0)
        return EHeader::eDamaged;
    auto Half = [&v](size_t i) { return int64_t(v[i]) | (int64_t(v[i + 1]) << 8); };
    rnWidth = Half(6);
    rnHeight = Half(8);
    size_t i = 13;
    if ((v[10] & 0x80) != 0)
        i += 3 * (size_t(2) << (v[10] & 7));
    while (i < v.size())
    {
        if (v[i] == 0x2C)
        {
            if (i + 9 > v.size())
                return EHeader::eDamaged;
            rnWidth = std::max(rnWidth, Half(i + 1) + Half(i + 5));
            rnHeight = std::max(rnHeight, Half(i + 3) + Half(i + 7));
            break;
        }
        if (v[i] != 0x21 || i + 2 > v.size())
            break;
        // An extension: its label, then sub-blocks up to an empty one.
        i += 2;
        while (i < v.size() && v[i] != 0)
            i += 1 + size_t(v[i]);
        ++i;
    }
    return EHeader::eSize;
}

// WBMP (type 0): type and fixed-header fields, then width and height as multi-byte integers (seven
// bits a byte, the high bit set on every byte but the last).
EHeader ReadWbmpSize(const char* szFileName, int64_t& rnWidth, int64_t& rnHeight)
{
    const std::vector<unsigned char> v = ReadFileStart(szFileName, 64);
    size_t i = 0;
    auto ReadNumber = [&v, &i](int64_t& rnOut)
    {
        rnOut = 0;
        for (int k = 0; k < 8; ++k)
        {
            if (i >= v.size())
                return false;
            const unsigned char c = v[i++];
            rnOut = (rnOut << 7) | (c & 0x7F);
            if ((c & 0x80) == 0)
                return true;
        }
        return false;
    };
    int64_t nType = 0;
    if (!ReadNumber(nType) || nType != 0 || i >= v.size())
        return EHeader::eDamaged;
    // The fixed header byte, and any extension headers it announces.
    const bool bExtended = (v[i++] & 0x80) != 0;
    while (bExtended && i < v.size() && (v[i++] & 0x80) != 0)
    {
    }
    if (!ReadNumber(rnWidth) || !ReadNumber(rnHeight))
        return EHeader::eDamaged;
    return EHeader::eSize;
}

// SGI: the magic 474, then storage, bytes per channel and dimension, then the x and y sizes (big
// endian 16-bit words).
EHeader ReadSgiSize(const char* szFileName, int64_t& rnWidth, int64_t& rnHeight)
{
    const std::vector<unsigned char> v = ReadFileStart(szFileName, 12);
    if (v.size() < 12 || v[0] != 0x01 || v[1] != 0xDA)
        return EHeader::eDamaged;
    rnWidth = (int64_t(v[6]) << 8) | v[7];
    rnHeight = (int64_t(v[8]) << 8) | v[9];
    return EHeader::eSize;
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
    else if (eFormat == FIF_GIF)
        eHeader = ReadGifSize(szFileName, nWidth, nHeight);
    else if (eFormat == FIF_WBMP)
        eHeader = ReadWbmpSize(szFileName, nWidth, nHeight);
    else if (eFormat == FIF_SGI)
        eHeader = ReadSgiSize(szFileName, nWidth, nHeight);
    else if (eFormat == FIF_KOALA)
        return true; // always 320 x 200
    else if (!FreeImage_FIFSupportsNoPixels(eFormat))
    {
        // Its size could only be known by decoding it, which might ask for any amount of memory.
        EyePrintf(g_pSysApp,
                  "<error>Image [%s] refused: the size of a %s image cannot be read before decoding it.\n",
                  szFileName, FreeImage_GetFormatFromFIF(eFormat));
        return false;
    }
    else
    {
        if (FIBITMAP* pHeader = FreeImage_Load(eFormat, szFileName, FIF_LOAD_NOPIXELS))
        {
            nWidth = FreeImage_GetWidth(pHeader);
            nHeight = FreeImage_GetHeight(pHeader);
            FreeImage_Unload(pHeader);
            eHeader = EHeader::eSize;
        }
    }
    if (eHeader == EHeader::eTooManyTiles)
    {
        EyePrintf(g_pSysApp,
                  "<error>Image [%s] refused: its header asks for more tiles than the file holds.\n",
                  szFileName);
        return false;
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

FREE_IMAGE_FORMAT ImageFormatFromFileName(const char* szFileName)
{
    static std::mutex s_cNames;
    const std::lock_guard<std::mutex> cLock(s_cNames);
    return FreeImage_GetFIFFromFilename(szFileName);
}

FREE_IMAGE_FORMAT ReadableImageFormat(const char* szFileName)
{
    FREE_IMAGE_FORMAT eFormat = FreeImage_GetFileType(szFileName, 0);
    if (eFormat == FIF_UNKNOWN)
        eFormat = ImageFormatFromFileName(szFileName);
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
