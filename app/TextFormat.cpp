/*
 * Builds texts by value: FormatString enlarges a buffer until the output fits, FormatVersionString
 * makes both version texts from one such call, and NumberedNames tells equal names apart by a
 * counter.
 */
#include "app/TextFormat.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int c_nVersionMajor = 9;
constexpr int c_nVersionMinor = 3;
constexpr int c_nVersionBuild = 0;
constexpr char c_strVersionSuffix[] = "";
} // namespace

std::string FormatString(const char* szFormat, ...)
{
    if (szFormat == nullptr || szFormat[0] == '\0')
        return std::string();

    // Start at twice the format's length and double the buffer while the output is cut off.
    std::vector<char> vBuffer(2 * std::strlen(szFormat));
    va_list args;
    va_start(args, szFormat);
    for (;;)
    {
        // vsnprintf uses up the argument list it reads, so each attempt needs a fresh copy.
        va_list copy;
        va_copy(copy, args);
        const int nWritten = std::vsnprintf(vBuffer.data(), vBuffer.size(), szFormat, copy);
        va_end(copy);
        if (nWritten < 0)
        {
            // An encoding error does not go away with a larger buffer.
            vBuffer.assign(1, '\0');
            break;
        }
        // The count leaves out the terminating null, so a count equal to the buffer size was cut
        // off too. For "%s" with ten characters the sizes tried are 4, 8 and 16.
        if (static_cast<size_t>(nWritten) < vBuffer.size())
            break;
        vBuffer.resize(2 * vBuffer.size());
    }
    va_end(args);
    return std::string(vBuffer.data());
}

void FormatVersionString(std::string& strVersion, std::string& strProductLine)
{
    strVersion =
        FormatString("%d.%d.%d %s", c_nVersionMajor, c_nVersionMinor, c_nVersionBuild, c_strVersionSuffix);
    strProductLine = "Vurudiz " + strVersion;
}

std::vector<std::string> NumberedNames(const std::string& strName, size_t nCount)
{
    std::vector<std::string> vNames;
    vNames.reserve(nCount);
    // Numbering starts at 2: three names from "Oak" are "Oak", "Oak 2" and "Oak 3".
    for (size_t i = 0; i < nCount; ++i)
        vNames.push_back(i == 0 ? strName : strName + " " + std::to_string(i + 1));
    return vNames;
}
