/*
 * Builds small DDS and OpenEXR files byte by byte in memory and writes them to disk on request.
 * The little helpers append up to a complete OpenEXR header, which each case then cuts, pads or
 * extends with one more attribute. Since Attribute computes its size field from the value it is
 * given, a size that lies about the data has to come from an ill-formed value or be written by
 * hand.
 */
#include "support/HostileImageFixtures.h"

#include <cstring>
#include <fstream>

namespace
{
// Stores the value lowest byte first on any host, as both formats want: 9502728 is 0x910008 and
// becomes 08 00 91 00. The four bytes must already exist in the string.
void PutWord(std::string& rBytes, size_t uiAt, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        rBytes[uiAt + size_t(i)] = char((uiValue >> (8 * i)) & 0xFFu);
}

std::string Word(uint32_t uiValue)
{
    std::string strBytes(4, '\0');
    PutWord(strBytes, 0, uiValue);
    return strBytes;
}

std::string Attribute(const std::string& strName, const std::string& strType, const std::string& strValue)
{
    // The NULs are added as characters, because a NUL inside a string literal would end the text
    // there.
    return strName + '\0' + strType + '\0' + Word(uint32_t(strValue.size())) + strValue;
}

std::string Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return Word(uint32_t(x0)) + Word(uint32_t(y0)) + Word(uint32_t(x1)) + Word(uint32_t(y1));
}

std::string Float(float f)
{
    uint32_t u = 0;
    // Copies the bit pattern, not the number: 1.0f becomes 0x3F800000.
    std::memcpy(&u, &f, 4);
    return Word(u);
}

// A scan-line OpenEXR header of one half channel "Y", without the byte that ends it; the channel list
// attribute ends with strAfterChannels.
std::string ExrHeader(int32_t nWidth, int32_t nHeight, const std::string& strAfterChannels = std::string())
{
    // The list takes 19 bytes: name and NUL 2, pixel type 4, linear flag with padding 4, two
    // samplings 8, closing NUL 1.
    std::string strChannels = std::string("Y") + '\0' + Word(1) + std::string(4, '\0') + Word(1) + Word(1) +
                              '\0' + strAfterChannels;
    // Both windows have inclusive corners, hence the minus one: a width of 4 gives 0 to 3.
    return Word(20000630u) + Word(2) + Attribute("channels", "chlist", strChannels) +
           Attribute("compression", "compression", std::string(1, '\0')) +
           Attribute("dataWindow", "box2i", Box(0, 0, nWidth - 1, nHeight - 1)) +
           Attribute("displayWindow", "box2i", Box(0, 0, nWidth - 1, nHeight - 1)) +
           Attribute("lineOrder", "lineOrder", std::string(1, '\0')) +
           Attribute("pixelAspectRatio", "float", Float(1.0f)) +
           Attribute("screenWindowCenter", "v2f", Float(0.0f) + Float(0.0f)) +
           Attribute("screenWindowWidth", "float", Float(1.0f));
}
} // namespace

std::string HostileImageBytes(EHostileImage eImage)
{
    switch (eImage)
    {
    case EHostileImage::eWideDds:
    {
        // DXT1, one level, a 128-byte header and 65 bytes of blocks.
        std::string strBytes(193, '\0');
        std::memcpy(strBytes.data(), "DDS ", 4);
        PutWord(strBytes, 4, 124);
        PutWord(strBytes, 8, 0x1007u);
        PutWord(strBytes, 12, 8);
        // At 8 bytes per 4 x 4 block this width needs 2375682 * 2 * 8 = 38,010,912 bytes of data.
        PutWord(strBytes, 16, 9502728u);
        PutWord(strBytes, 28, 1);
        PutWord(strBytes, 76, 32);
        PutWord(strBytes, 80, 0x4u);
        std::memcpy(strBytes.data() + 84, "DXT1", 4);
        PutWord(strBytes, 108, 0x1000u);
        return strBytes;
    }
    case EHostileImage::eHugeExr:
        // The single NUL ends the header. One 8-byte offset per line would take 1,600,000 bytes,
        // but only 32 follow.
        return ExrHeader(200000, 200000) + '\0' + std::string(32, '\0');
    case EHostileImage::eCutExrHeader:
        // The displayWindow value spans bytes 137 to 152, so the cut leaves 13 of its 16 bytes.
        return ExrHeader(4, 4).substr(0, 150);
    case EHostileImage::eLongExrAttribute:
        // The first 12 bytes are "junk" and "string" with their NULs; the true size of zero is
        // dropped and a huge one takes its place as the file's last word.
        return ExrHeader(4, 4) + Attribute("junk", "string", std::string()).substr(0, 12) + Word(0x7FFFFF00u);
    case EHostileImage::eExrShortChannelList:
        return ExrHeader(4, 4, "xxxxxxx") + '\0' + std::string(96, '\0');
    case EHostileImage::eExrWideCompression:
        return ExrHeader(4, 4) + Attribute("compression", "compression", Word(0)) + '\0' +
               std::string(96, '\0');
    case EHostileImage::eExrHugePreview:
        // At four bytes a pixel the claimed preview is 14,400,000,000 bytes, more than 32 bits can
        // count.
        return ExrHeader(4, 4) + Attribute("preview", "preview", Word(60000) + Word(60000)) + '\0' +
               std::string(96, '\0');
    case EHostileImage::eExrLongStringVector:
        return ExrHeader(4, 4) + Attribute("names", "stringvector", Word(2) + "ab" + Word(40) + "cd") + '\0' +
               std::string(96, '\0');
    case EHostileImage::eWholeExr:
    {
        // Every offset below is counted from the start of the file, so the header must be finished
        // before its size is taken.
        std::string strBytes =
            ExrHeader(4, 4) + Attribute("comments", "string", "made by hand") +
            Attribute("names", "stringvector", Word(2) + "ab" + Word(0) + Word(3) + "cde") +
            Attribute("weights", "floatvector", Float(0.5f) + Float(2.0f)) +
            Attribute("preview", "preview", Word(1) + Word(1) + std::string(4, '\x7f')) + '\0';
        // The offsets of the four lines, then each line: its y, its size, four halves of 0.5.
        const size_t uiFirstLine = strBytes.size() + 4 * 8;
        // Offsets are 64 bits wide, so each is a low word and a zero high word. A line takes 4 + 4
        // + 8 = 16 bytes, which is the step between them.
        for (uint32_t y = 0; y < 4; ++y)
            strBytes += Word(uint32_t(uiFirstLine + y * 16)) + Word(0);
        for (uint32_t y = 0; y < 4; ++y)
        {
            strBytes += Word(y) + Word(8);
            // 0x3800 is 0.5 as a half. The explicit length of 2 is needed because the literal
            // begins with a NUL.
            for (int x = 0; x < 4; ++x)
                strBytes += std::string("\x00\x38", 2);
        }
        return strBytes;
    }
    }
    // Reached only by a value outside the enumeration's cases.
    return std::string();
}

bool WriteHostileImage(const std::string& strPath, EHostileImage eImage)
{
    const std::string strBytes = HostileImageBytes(eImage);
    std::ofstream cFile(strPath, std::ios::binary | std::ios::trunc);
    cFile.write(strBytes.data(), std::streamsize(strBytes.size()));
    return bool(cFile);
}
