/*
 * Supplies the steps for writing a file beside its target and then renaming it into place or
 * removing it.
 */
#include "export/ExportFiles.h"

#include <cstdio>

std::string TemporaryPathFor(const std::string& strTarget)
{
    // Either kind of slash ends the folder: "out/tree.obj" gives "out/.tree.obj.part", and a bare
    // "tree.obj" gives ".tree.obj.part".
    const size_t uiSlash = strTarget.find_last_of("/\\");
    const std::string strFolder =
        uiSlash == std::string::npos ? std::string() : strTarget.substr(0, uiSlash + 1);
    const std::string strName = uiSlash == std::string::npos ? strTarget : strTarget.substr(uiSlash + 1);
    return strFolder + "." + strName + ".part";
}

bool CommitTemporaryFile(const std::string& strTemporary, const std::string& strTarget)
{
    // rename replaces the target in one step on the same file system.
    if (std::rename(strTemporary.c_str(), strTarget.c_str()) == 0)
        return true;
    std::remove(strTemporary.c_str());
    return false;
}

void DiscardTemporaryFile(const std::string& strTemporary)
{
    std::remove(strTemporary.c_str());
}
