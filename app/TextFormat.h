#pragma once
#include <string>

// printf-style formatting into a new text of any length; an empty format gives an empty text.
std::string FormatString(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// The version number text ("9.3.0 ": the digits and points followed by one blank) and the product
// line ("Vurudiz " + version number text) that titles and the banner use.
void FormatVersionString(std::string& strVersion, std::string& strProductLine);

#include <cstddef>
#include <vector>

// nCount names for objects renamed together: strName, then strName + " 2", strName + " 3", ...
std::vector<std::string> NumberedNames(const std::string& strName, size_t nCount);
