/*
 * Loads a DDS file whole into memory, checks its header and size, and decodes single blocks of its
 * top level on request. ReadDdsFile has to fill the SDdsFile first, because DecodeDdsBlock takes
 * the width, the format code and the bytes from it. Any format code other than DXT1 is measured
 * and decoded as DXT5, with 16 bytes a block.
 */
#include "support/DdsReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// Gives 0 when fewer than four bytes remain at uiAt. The copy avoids an unaligned read.
uint32_t U32(const std::string& s, size_t uiAt)
{
    uint32_t u = 0;
    if (uiAt + 4 <= s.size())
        std::memcpy(&u, s.data() + uiAt, 4);
    return u;
}

// Widens the 5, 6 and 5 bit channels to 0..255, rounding down: red 31 gives 255, green 32 gives 32
// * 255 / 63 = 129.
std::array<uint8_t, 4> Color565(uint16_t c)
{
    const uint8_t r = static_cast<uint8_t>(((c >> 11) & 31) * 255 / 31);
    const uint8_t g = static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63);
    const uint8_t b = static_cast<uint8_t>((c & 31) * 255 / 31);
    return {r, g, b, 255};
}
} // namespace

bool ReadDdsFile(const std::string& strPath, SDdsFile& rFile)
{
    std::ifstream cIn(strPath, std::ios::binary);
    if (!cIn)
        return false;
    std::stringstream cBuffer;
    cBuffer << cIn.rdbuf();
    rFile.m_strBytes = cBuffer.str();
    const std::string& s = rFile.m_strBytes;
    if (s.size() < 128 || s.compare(0, 4, "DDS ") != 0 || U32(s, 4) != 124)
        return false;
    rFile.m_uiHeight = U32(s, 12);
    rFile.m_uiWidth = U32(s, 16);
    rFile.m_uiMipCount = std::max<uint32_t>(U32(s, 28), 1);
    rFile.m_strFourCC = s.substr(84, 4);
    const size_t uiBlock = rFile.m_strFourCC == "DXT1" ? 8 : 16;
    size_t uiExpected = 128;
    uint32_t w = rFile.m_uiWidth, h = rFile.m_uiHeight;
    // Partial blocks count as whole and sizes stop at 1: an 8 x 8 DXT1 file of 4 levels needs 32 +
    // 8 + 8 + 8 bytes after the header, 184 in all.
    for (uint32_t i = 0; i < rFile.m_uiMipCount; ++i)
    {
        uiExpected += static_cast<size_t>(std::max<uint32_t>(1, (w + 3) / 4)) *
                      std::max<uint32_t>(1, (h + 3) / 4) * uiBlock;
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
    }
    rFile.m_bSizeMatches = uiExpected == s.size();
    return true;
}

std::array<std::array<uint8_t, 4>, 16> DecodeDdsBlock(const SDdsFile& rFile, uint32_t bx, uint32_t by)
{
    std::array<std::array<uint8_t, 4>, 16> a{};
    const bool bDxt1 = rFile.m_strFourCC == "DXT1";
    const size_t uiBlock = bDxt1 ? 8 : 16;
    const size_t uiAt = 128 + (static_cast<size_t>(by) * ((rFile.m_uiWidth + 3) / 4) + bx) * uiBlock;
    const std::string& s = rFile.m_strBytes;
    // A block beyond the end of the data comes back as all zeros, alpha included.
    if (uiAt + uiBlock > s.size())
        return a;
    const size_t uiColor = bDxt1 ? uiAt : uiAt + 8;
    uint16_t c0 = 0, c1 = 0;
    std::memcpy(&c0, s.data() + uiColor, 2);
    std::memcpy(&c1, s.data() + uiColor + 2, 2);
    std::array<std::array<uint8_t, 4>, 4> aPalette;
    aPalette[0] = Color565(c0);
    aPalette[1] = Color565(c1);
    for (int k = 0; k < 3; ++k)
    {
        // In DXT1 the order of the packed end points selects the mode: c0 > c1 gives two blends at
        // thirds, otherwise one midpoint and a transparent black. DXT5 colours use thirds whatever
        // the order.
        if (c0 > c1 || !bDxt1)
        {
            aPalette[2][k] = static_cast<uint8_t>((2 * aPalette[0][k] + aPalette[1][k]) / 3);
            aPalette[3][k] = static_cast<uint8_t>((aPalette[0][k] + 2 * aPalette[1][k]) / 3);
        }
        else
        {
            aPalette[2][k] = static_cast<uint8_t>((aPalette[0][k] + aPalette[1][k]) / 2);
            aPalette[3][k] = 0;
        }
    }
    aPalette[2][3] = 255;
    aPalette[3][3] = (c0 > c1 || !bDxt1) ? 255 : 0;
    const uint32_t uiIndices = U32(s, uiColor + 4);
    for (int p = 0; p < 16; ++p)
        a[static_cast<size_t>(p)] = aPalette[(uiIndices >> (2 * p)) & 3];
    if (!bDxt1)
    {
        // DXT5 alpha: two end points and 3-bit indices.
        const uint8_t a0 = static_cast<uint8_t>(s[uiAt]), a1 = static_cast<uint8_t>(s[uiAt + 1]);
        // The six bytes join into 48 bits, lowest byte first, because a 3-bit index can straddle
        // two bytes: pixel 5 uses bits 15 to 17.
        uint64_t uiBits = 0;
        for (int k = 0; k < 6; ++k)
            uiBits |= static_cast<uint64_t>(static_cast<uint8_t>(s[uiAt + 2 + static_cast<size_t>(k)]))
                      << (8 * k);
        for (int p = 0; p < 16; ++p)
        {
            // With a0 = 200 and a1 = 60, index 2 gives (6 * 200 + 60) / 7 = 180. With a0 = 50 and
            // a1 = 100, index 3 gives (3 * 50 + 2 * 100) / 5 = 70.
            const int i = static_cast<int>((uiBits >> (3 * p)) & 7);
            int v = 0;
            if (i == 0)
                v = a0;
            else if (i == 1)
                v = a1;
            else if (a0 > a1)
                v = ((8 - i) * a0 + (i - 1) * a1) / 7;
            else
                v = i == 6 ? 0 : i == 7 ? 255 : ((6 - i) * a0 + (i - 1) * a1) / 5;
            a[static_cast<size_t>(p)][3] = static_cast<uint8_t>(v);
        }
    }
    return a;
}
