#pragma once
// Splitting a file path into its folder and its file name at the last separator of a set. Mesh and
// texture paths come from model files written on Windows as well, so callers pass "/\\".

#include <string>

// The text after the last character of the path that is in the separator set; the whole path when it
// holds none (also for an empty path or set).
std::string GetFileNameFromPath(const std::string& strPath, const std::string& strSeparators);
// The path up to and including its last separator; empty when it holds none.
std::string GetDirectoryFromPath(const std::string& strPath, const std::string& strSeparators);
