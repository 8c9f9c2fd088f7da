#pragma once
// Number texts of the export files, independent of the process locale: "%g" (six significant
// digits, shortest form) and the seven-digit form of raw XML lists.

#include <charconv>
#include <string>

inline void AppendShortReal(std::string& rstrOut, double dValue, int nDigits = 6)
{
    char szBuffer[64];
    const std::to_chars_result cResult =
        std::to_chars(szBuffer, szBuffer + sizeof(szBuffer), dValue, std::chars_format::general, nDigits);
    rstrOut.append(szBuffer, cResult.ptr);
}

inline std::string FormatShortReal(double dValue, int nDigits = 6)
{
    std::string strOut;
    AppendShortReal(strOut, dValue, nDigits);
    return strOut;
}
