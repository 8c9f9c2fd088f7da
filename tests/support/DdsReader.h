#pragma once
// A small reader of DDS files for the tests: the header (size, mip count, block format), whether the
// file holds exactly the blocks its levels need, and the colours of one 4 x 4 block decoded.

#include <array>
#include <cstdint>
#include <string>

struct SDdsFile
{
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    uint32_t m_uiMipCount = 0;
    std::string m_strFourCC;
    // The file is 128 header bytes and exactly the blocks of every level.
    bool m_bSizeMatches = false;
    std::string m_strBytes;
};

bool ReadDdsFile(const std::string& strPath, SDdsFile& rFile);
// The decoded colours (r, g, b, a per pixel, row by row, top row first) of the block at block
// coordinates (bx, by) of level 0.
std::array<std::array<uint8_t, 4>, 16> DecodeDdsBlock(const SDdsFile& rFile, uint32_t bx, uint32_t by);
