/*
 * Turns DDS images, from memory or from a file, into OpenGL 2D textures. The file loader reads
 * everything into a buffer and hands it to the memory loader, which picks a pixel format from the
 * header, walks all mip levels once to check their sizes against the length, and only then creates
 * the texture and walks them again to upload. Both walks must skip, size and halve levels alike,
 * or offsets would differ from those checked. Flipping works level by level on a scratch copy. A
 * current GL context with GLEW initialised is needed, since a GLEW flag is tested first.
 */
#include "eye/EyeDDS.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Header layout: little-endian 32-bit words at these byte offsets.
constexpr int32_t c_nHeaderSize = 128;
constexpr int32_t c_nOffsetHeight = 12;
constexpr int32_t c_nOffsetWidth = 16;
constexpr int32_t c_nOffsetMipCount = 28;
constexpr int32_t c_nOffsetPixelFlags = 80;
constexpr int32_t c_nOffsetFourCC = 84;
constexpr int32_t c_nOffsetCaps3 = 116;

constexpr uint32_t c_uiPixelAlpha = 0x1;
constexpr uint32_t c_uiPixelFourCC = 0x4;
constexpr uint32_t c_uiPixelLuminance = 0x20000;
// Tested in the word at c_nOffsetCaps3, not in the pixel flags like the three bits above.
constexpr uint32_t c_uiCapsRefused = 0x200;

// Largest level 0 side: the reader reports sizes as 16-bit values.
constexpr uint32_t c_uiMaxSide = 0xFFFF;

// Builds the word byte by byte, so neither the alignment of pBytes nor the byte order of the
// machine matters: bytes 00 02 00 00 give 512. There is no bounds check; the caller must have
// nOffset + 4 bytes.
uint32_t ReadWord(const unsigned char* pBytes, int32_t nOffset)
{
    return uint32_t(pBytes[nOffset]) | (uint32_t(pBytes[nOffset + 1]) << 8) |
           (uint32_t(pBytes[nOffset + 2]) << 16) | (uint32_t(pBytes[nOffset + 3]) << 24);
}

enum class EBlockKind
{
    None,
    DXT1,
    DXT3,
    DXT5
};

// eBlocks decides which size field counts: nBlockBytes for compressed data, nComponents (one byte
// each) for the rest. The other one stays 0.
struct SDDSFormat
{
    EBlockKind eBlocks = EBlockKind::None;
    GLenum eFormat = 0; // compressed internal format, or source format of uncompressed data
    int32_t nBlockBytes = 0;
    int32_t nComponents = 0;
};

// Bytes of one level; 64-bit so that no header value can wrap the size around.
int64_t LevelSize(const SDDSFormat& sFormat, uint32_t uiWidth, uint32_t uiHeight)
{
    // Partial blocks are stored whole, hence the rounding up: a 6 x 6 DXT1 level takes 2 * 2 * 8 =
    // 32 bytes, and a 1 x 1 level still takes 8.
    if (sFormat.eBlocks != EBlockKind::None)
        return int64_t((uiHeight + 3) / 4) * int64_t((uiWidth + 3) / 4) * sFormat.nBlockBytes;
    return int64_t(uiWidth) * int64_t(uiHeight) * sFormat.nComponents;
}

// Reverses the four pixel rows of one 4 x 4 block.
void FlipBlock(unsigned char* pBlock, EBlockKind eKind)
{
    switch (eKind)
    {
    case EBlockKind::DXT1:
        // Bytes 0..3 hold the block's two colours, which apply to all rows and stay put. Bytes
        // 4..7 hold the 2-bit indices, one byte per pixel row, so swapping bytes mirrors the rows.
        std::swap(pBlock[4], pBlock[7]);
        std::swap(pBlock[5], pBlock[6]);
        break;
    case EBlockKind::DXT3:
        // four 16-bit alpha rows, then the colour part with its index bytes at 12..15
        std::swap(pBlock[0], pBlock[6]);
        std::swap(pBlock[1], pBlock[7]);
        std::swap(pBlock[2], pBlock[4]);
        std::swap(pBlock[3], pBlock[5]);
        std::swap(pBlock[12], pBlock[15]);
        std::swap(pBlock[13], pBlock[14]);
        break;
    case EBlockKind::DXT5:
    {
        // 48-bit alpha index field at bytes 2..7: four 12-bit rows, row 0 in the lowest bits
        uint64_t ulBits = 0;
        for (int i = 0; i < 6; ++i)
            ulBits |= uint64_t(pBlock[2 + i]) << (8 * i);
        uint64_t ulFlipped = 0;
        // Row n moves to row 3 - n: bits 0..11 land in bits 36..47, and bits 12..23 in bits
        // 24..35. The rows are not byte-aligned, so plain byte swaps would not do. The alpha end
        // values in bytes 0 and 1 apply to the whole block and stay.
        for (int nRow = 0; nRow < 4; ++nRow)
            ulFlipped |= ((ulBits >> (12 * nRow)) & 0xFFF) << (12 * (3 - nRow));
        for (int i = 0; i < 6; ++i)
            pBlock[2 + i] = static_cast<unsigned char>(ulFlipped >> (8 * i));
        std::swap(pBlock[12], pBlock[15]);
        std::swap(pBlock[13], pBlock[14]);
        break;
    }
    case EBlockKind::None:
        break;
    }
}

// Levels without a row to move (no width, or compressed levels under 4 pixels wide) are left as
// they are: their buffers may be empty, and copying from an empty buffer is undefined.
void FlipLevel(unsigned char* pData, const SDDSFormat& sFormat, uint32_t uiWidth, uint32_t uiHeight)
{
    if (sFormat.eBlocks == EBlockKind::None)
    {
        const size_t nRow = size_t(uiWidth) * size_t(sFormat.nComponents);
        if (nRow == 0)
            return;
        std::vector<unsigned char> aTemp(nRow);
        // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places, and row
        // 2 stays.
        for (uint32_t i = 0; i < uiHeight / 2; ++i)
        {
            unsigned char* pTop = pData + size_t(i) * nRow;
            unsigned char* pBottom = pData + size_t(uiHeight - 1 - i) * nRow;
            std::memcpy(aTemp.data(), pTop, nRow);
            std::memcpy(pTop, pBottom, nRow);
            std::memcpy(pBottom, aTemp.data(), nRow);
        }
        return;
    }

    // Block rows of levels under 4 pixels high are left as they are.
    const uint32_t uiBlocksPerRow = uiWidth / 4;
    const uint32_t uiBlockRows = uiHeight / 4;
    const size_t nRowBytes = size_t(uiBlocksPerRow) * size_t(sFormat.nBlockBytes);
    if (nRowBytes == 0)
        return;
    // A full flip takes two steps: mirror the pixel rows inside each block here, then swap whole
    // block rows below. In a level 8 pixels high, pixel row 0 first becomes row 3 of its block and
    // then, with block row 0 moved to 1, row 7 of the image.
    for (uint32_t j = 0; j < uiBlockRows; ++j)
    {
        unsigned char* pRow = pData + size_t(j) * nRowBytes;
        for (uint32_t i = 0; i < uiBlocksPerRow; ++i)
            FlipBlock(pRow + size_t(i) * size_t(sFormat.nBlockBytes), sFormat.eBlocks);
    }
    std::vector<unsigned char> aTemp(nRowBytes);
    // With an odd number of block rows the middle one is not moved; its pixels were already
    // mirrored above.
    for (uint32_t j = 0; j < uiBlockRows / 2; ++j)
    {
        unsigned char* pTop = pData + size_t(j) * nRowBytes;
        unsigned char* pBottom = pData + size_t(uiBlockRows - 1 - j) * nRowBytes;
        std::memcpy(aTemp.data(), pTop, nRowBytes);
        std::memcpy(pTop, pBottom, nRowBytes);
        std::memcpy(pBottom, aTemp.data(), nRowBytes);
    }
}
} // namespace

// Returns the texture name, which the caller then owns, or 0 on failure with both sizes 0.
// pDamaged, which may be null, is set only for an oversized side, a refused pixel budget or data
// shorter than the header implies; an unsupported format returns 0 with it false.
unsigned int EyeLoadDDS(const unsigned char* pBytes, int32_t nLength, int nMinFilter, int nMagFilter,
                        uint16_t& usWidth, uint16_t& usHeight, bool bFlip, bool* pDamaged)
{
    usWidth = 0;
    usHeight = 0;
    if (pDamaged)
        *pDamaged = false;
    // The length test covers the header words read below, the last of which ends at byte 119.
    // Lengths of 125 to 127 pass here but fail the level check, which starts counting at 128.
    if (!GLEW_ARB_texture_compression || pBytes == nullptr || nLength <= 124 ||
        std::memcmp(pBytes, "DDS ", 4) != 0)
        return 0;
    if (ReadWord(pBytes, c_nOffsetCaps3) & c_uiCapsRefused)
        return 0;

    SDDSFormat sFormat;
    const uint32_t uiPixelFlags = ReadWord(pBytes, c_nOffsetPixelFlags);
    // The order of the tests matters: the alpha bit may be set along with the four-character code
    // or luminance, so it decides alone only when neither of those is present.
    if (uiPixelFlags & c_uiPixelFourCC)
    {
        const unsigned char* pCode = pBytes + c_nOffsetFourCC;
        if (std::memcmp(pCode, "DXT1", 4) == 0)
            sFormat = {EBlockKind::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 0};
        else if (std::memcmp(pCode, "DXT3", 4) == 0)
            sFormat = {EBlockKind::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16, 0};
        else if (std::memcmp(pCode, "DXT5", 4) == 0)
            sFormat = {EBlockKind::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16, 0};
        else
            return 0;
    }
    else if (uiPixelFlags & c_uiPixelLuminance)
    {
        if (uiPixelFlags & c_uiPixelAlpha)
            sFormat = {EBlockKind::None, GL_LUMINANCE_ALPHA, 0, 2};
        else
            sFormat = {EBlockKind::None, GL_LUMINANCE, 0, 1};
    }
    else if (uiPixelFlags & c_uiPixelAlpha)
        sFormat = {EBlockKind::None, GL_BGRA, 0, 4};
    else
        sFormat = {EBlockKind::None, GL_BGR, 0, 3};

    // The raw count is kept beside uiLevels because 0 means one level to read but also selects the
    // filters further down.
    const uint32_t uiMipCount = ReadWord(pBytes, c_nOffsetMipCount);
    const uint32_t uiLevels = uiMipCount == 0 ? 1 : uiMipCount;
    const uint32_t uiWidth = ReadWord(pBytes, c_nOffsetWidth);
    const uint32_t uiHeight = ReadWord(pBytes, c_nOffsetHeight);

    // Check every level against the length before anything is created, so that a damaged
    // header can never make the reader look past the end of the data.
    if (uiWidth > c_uiMaxSide || uiHeight > c_uiMaxSide)
    {
        EyePrintf(g_pSysApp, "<error> DDS texture of %u x %u pixels refused (the largest side is %u)\n",
                  uiWidth, uiHeight, c_uiMaxSide);
        if (pDamaged)
            *pDamaged = true;
        return 0;
    }
    if (!ImageFitsPixelBudget(uiWidth, uiHeight, "DDS texture"))
    {
        if (pDamaged)
            *pDamaged = true;
        return 0;
    }
    {
        // nEnd is the end of the data needed so far. An 8 x 4 DXT1 image with two levels needs 128
        // + 16 + 8 = 152 bytes; extra bytes are accepted. Each level after the first adds at least
        // one byte, so even a huge level count stops the loop once the length is passed.
        int64_t nEnd = c_nHeaderSize;
        uint32_t w = uiWidth, h = uiHeight;
        for (uint32_t uiLevel = 0; uiLevel < uiLevels; ++uiLevel)
        {
            if (uiLevel > 0 || w != 0 || h != 0)
                nEnd += LevelSize(sFormat, w, h);
            if (nEnd > nLength)
            {
                EyePrintf(g_pSysApp,
                          "<error> DDS data of %d bytes is shorter than its header describes (%u x %u, %u "
                          "levels)\n",
                          nLength, uiWidth, uiHeight, uiLevels);
                if (pDamaged)
                    *pDamaged = true;
                return 0;
            }
            // Sides halve independently and stop at 1: 8 x 2 goes to 4 x 1, 2 x 1, 1 x 1.
            w = std::max(w / 2, 1u);
            h = std::max(h / 2, 1u);
        }
    }

    // GL state is touched only from here on. On success the new texture stays bound, and the pixel
    // store settings below stay in force for the caller.
    GLuint uiTexture = 0;
    glGenTextures(1, &uiTexture);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are tightly packed. With GL's default alignment of 4, a 5-pixel BGR row of 15 bytes
    // would be read as 16 and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Takes effect when level 0 is uploaded, so it must be set before the loop. Levels supplied by
    // the data come later and replace generated ones.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // A mip count of 0 ignores the caller's filters and uses plain linear filtering, which needs
    // no mip levels.
    if (uiMipCount == 0)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    else
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nMinFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nMagFilter);
    }

    // Set only after the checks above, so the casts cannot cut off bits.
    usWidth = static_cast<uint16_t>(uiWidth);
    usHeight = static_cast<uint16_t>(uiHeight);

    std::vector<unsigned char> aLevel;
    int64_t nOffset = c_nHeaderSize;
    uint32_t w = uiWidth, h = uiHeight;
    for (uint32_t uiLevel = 0; uiLevel < uiLevels; ++uiLevel)
    {
        if (uiLevel > 0 || w != 0 || h != 0)
        {
            const int64_t nSize = LevelSize(sFormat, w, h);
            if (nOffset + nSize > nLength) // checked above; kept as the last guard
            {
                glDeleteTextures(1, &uiTexture);
                usWidth = usHeight = 0;
                return 0;
            }
            const unsigned char* pLevel = pBytes + nOffset;
            if (bFlip)
            {
                // The input is const, so the flip works on a copy. The buffer is reused from level
                // to level and must stay unchanged until the upload call below returns.
                aLevel.assign(pLevel, pLevel + nSize);
                FlipLevel(aLevel.data(), sFormat, w, h);
                pLevel = aLevel.data();
            }
            // For uncompressed data the internal format is the bare component count, 1 to 4, which
            // legacy OpenGL accepts.
            if (sFormat.eBlocks != EBlockKind::None)
                glCompressedTexImage2D(GL_TEXTURE_2D, GLint(uiLevel), sFormat.eFormat, GLsizei(w), GLsizei(h),
                                       0, GLsizei(nSize), pLevel);
            else
                glTexImage2D(GL_TEXTURE_2D, GLint(uiLevel), sFormat.nComponents, GLsizei(w), GLsizei(h), 0,
                             sFormat.eFormat, GL_UNSIGNED_BYTE, pLevel);
            nOffset += nSize;
        }
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return uiTexture;
}

// Outputs and return value follow EyeLoadDDS. A file that cannot be opened or read in full gives 0
// with pDamaged false, as the data never reaches the decoder.
unsigned int EyeLoadDDSFile(const char* szFileName, int nMinFilter, int nMagFilter, uint16_t& usWidth,
                            uint16_t& usHeight, bool bFlip, bool* pDamaged)
{
    usWidth = 0;
    usHeight = 0;
    if (pDamaged)
        *pDamaged = false;
    if (szFileName == nullptr || szFileName[0] == '\0')
        return 0;
    // File names are UTF-8, which the file system here takes as they are.
    FILE* pFile = std::fopen(szFileName, "rb");
    if (pFile == nullptr)
        return 0;

    unsigned int uiTexture = 0;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
    {
        // ftell answers -1 on failure, which the test for a positive length catches along with
        // empty files. The upper limit keeps the cast to int32_t exact.
        const long nLength = std::ftell(pFile);
        if (nLength > 0 && nLength <= INT32_MAX && std::fseek(pFile, 0, SEEK_SET) == 0)
        {
            std::vector<unsigned char> aBytes(static_cast<size_t>(nLength));
            if (std::fread(aBytes.data(), 1, aBytes.size(), pFile) == aBytes.size())
                uiTexture = EyeLoadDDS(aBytes.data(), int32_t(nLength), nMinFilter, nMagFilter, usWidth,
                                       usHeight, bFlip, pDamaged);
        }
    }
    std::fclose(pFile);
    return uiTexture;
}
