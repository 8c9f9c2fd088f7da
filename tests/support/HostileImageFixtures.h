#pragma once
// Small image files whose headers lie, as a fuzzer found them: a DDS of 193 bytes that claims
// 9,502,728 x 8 pixels, OpenEXR headers that claim 200,000 x 200,000 pixels, that stop before their
// end, whose attribute claims more bytes than the file has, or whose attribute's size does not match
// what its type holds. And a small OpenEXR file that is whole, with attributes of every type whose
// layout is checked.

#include <cstdint>
#include <string>

enum class EHostileImage
{
    eWideDds,
    eHugeExr,
    eCutExrHeader,
    eLongExrAttribute,
    // The channel list ends eight bytes before the size its attribute gives.
    eExrShortChannelList,
    // A "compression" attribute of four bytes (its type holds one).
    eExrWideCompression,
    // A preview image of 60,000 x 60,000 pixels in an attribute of eight bytes.
    eExrHugePreview,
    // A string vector whose second string runs past the attribute.
    eExrLongStringVector,
    // A whole 4 x 4 scan-line file of one half channel, with string, string vector, float vector and
    // preview attributes.
    eWholeExr
};

// The bytes of the file.
std::string HostileImageBytes(EHostileImage eImage);
// Writes the file; false when it cannot be written.
bool WriteHostileImage(const std::string& strPath, EHostileImage eImage);
