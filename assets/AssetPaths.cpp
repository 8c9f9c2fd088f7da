/*
 * Both functions cut at the same last separator, which stays with the folder, so folder plus name
 * rebuilds the path: "a/b.png" gives "a/" and "b.png".
 */
#include "assets/AssetPaths.h"

std::string GetFileNameFromPath(const std::string& strPath, const std::string& strSeparators)
{
    const size_t nAt = strSeparators.empty() ? std::string::npos : strPath.find_last_of(strSeparators);
    return nAt == std::string::npos ? strPath : strPath.substr(nAt + 1);
}

std::string GetDirectoryFromPath(const std::string& strPath, const std::string& strSeparators)
{
    const size_t nAt = strSeparators.empty() ? std::string::npos : strPath.find_last_of(strSeparators);
    return nAt == std::string::npos ? std::string() : strPath.substr(0, nAt + 1);
}
