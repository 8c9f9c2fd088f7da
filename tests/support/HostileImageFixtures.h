#pragma once
// Small image files whose headers lie, as a fuzzer found them: a DDS of 193 bytes that claims
// 9,502,728 x 8 pixels, OpenEXR headers that claim 200,000 x 200,000 pixels, that stop before their
// end, or whose attribute claims more bytes than the file has.

#include <cstdint>
#include <string>

enum class EHostileImage
{
    eWideDds,
    eHugeExr,
    eCutExrHeader,
    eLongExrAttribute
};

// The bytes of the file.
std::string HostileImageBytes(EHostileImage eImage);
// Writes the file; false when it cannot be written.
bool WriteHostileImage(const std::string& strPath, EHostileImage eImage);
