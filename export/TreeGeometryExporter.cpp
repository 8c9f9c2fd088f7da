/*
 * Keeps two registries of exporters, one for mesh and one for game formats, and picks an exporter
 * by the extension of the target path. An exporter's own IsGame decides which registry it enters,
 * and lookups lower-case the extension, so keys must be lower case without the dot. The registries
 * also supply the file-dialog filter and the list of game descriptions. The base class methods at
 * the end work out which files an export writes beside its target.
 */
#include "export/TreeGeometryExporter.h"

#include "export/TexturePacking.h"
#include "export/materials/MaterialFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace
{
using TRegistry = std::map<std::string, CTreeGeometryExporter*>;

// Created on first use, so that registration works from static initialisers in any order; never
// destroyed, so that exporters may unregister from their own static destructors.
TRegistry& Registry(bool bGame)
{
    static TRegistry* s_pMesh = new TRegistry;
    static TRegistry* s_pGame = new TRegistry;
    return bGame ? *s_pGame : *s_pMesh;
}

// The text after the last "." of the path, lower-cased byte by byte; empty without a ".".
std::string LowerCaseExtension(const std::string& strPath)
{
    const size_t uiDot = strPath.rfind('.');
    std::string strExtension = uiDot == std::string::npos ? std::string() : strPath.substr(uiDot + 1);
    for (char& c : strExtension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strExtension;
}

CTreeGeometryExporter* Find(bool bGame, const std::string& strPath)
{
    const TRegistry& rRegistry = Registry(bGame);
    const auto it = rRegistry.find(LowerCaseExtension(strPath));
    return it != rRegistry.end() ? it->second : nullptr;
}
} // namespace

// The pointer is stored without taking ownership and must not be null, since IsGame is called on
// it. A second registration under the same key replaces the first.
void RegisterExporter(const std::string& strKey, CTreeGeometryExporter* pExporter)
{
    Registry(pExporter->IsGame())[strKey] = pExporter;
}

// Removes by key; the exporter is only asked which registry to use, so it must still be alive. An
// unknown key changes nothing.
void UnregisterExporter(const std::string& strKey, CTreeGeometryExporter* pExporter)
{
    Registry(pExporter->IsGame()).erase(strKey);
}

CTreeGeometryExporter* FindExporter(const std::string& strPath)
{
    return Find(false, strPath);
}

CTreeGeometryExporter* FindGameExporter(const std::string& strPath)
{
    return Find(true, strPath);
}

// Returns the live map, so later registrations show through the reference.
const std::map<std::string, CTreeGeometryExporter*>& GetExporterRegistry(bool bGame)
{
    return Registry(bGame);
}

// Entries are sorted with their leading spaces, which are stripped only afterwards: a description
// starting with a space moves to the front of the list without showing it. The ";;" is Qt's
// separator between filters.
std::string BuildExporterFilter(bool bGame)
{
    std::vector<std::string> vEntries;
    for (const auto& [strKey, pExporter] : Registry(bGame))
        vEntries.push_back(pExporter->GetDescription() + " (*." + pExporter->GetExtension() + ")");
    std::sort(vEntries.begin(), vEntries.end());
    std::string strFilter;
    for (const std::string& strEntry : vEntries)
    {
        if (!strFilter.empty())
            strFilter += ";;";
        strFilter += strEntry.substr(std::min(strEntry.find_first_not_of(' '), strEntry.size()));
    }
    return strFilter;
}

std::string ListGameExporterDescriptions()
{
    std::vector<std::string> vDescriptions;
    for (const auto& [strKey, pExporter] : Registry(true))
        vDescriptions.push_back(pExporter->GetDescription());
    std::sort(vDescriptions.begin(), vDescriptions.end());
    std::string strList;
    for (size_t i = 0; i < vDescriptions.size(); ++i)
        strList += (i > 0 ? ";" : "") + vDescriptions[i];
    return strList;
}

// Answers from fixed lists, not from the registries, so a format can be known here while
// FindExporter returns null for it.
bool IsPlannedExportFormat(const std::string& strPath, bool bGame)
{
    static const std::vector<std::string> s_vMesh = {"abc", "fbx", "obj", "usd", "xml"};
    static const std::vector<std::string> s_vGame = {"fbx", "gx", "gx09", "gxsdk", "obj", "usd", "xml"};
    const std::vector<std::string>& vKnown = bGame ? s_vGame : s_vMesh;
    return std::find(vKnown.begin(), vKnown.end(), LowerCaseExtension(strPath)) != vKnown.end();
}

std::vector<std::string> CTreeGeometryExporter::CompanionFiles(CExportContext& rContext,
                                                               const std::string& strPath)
{
    std::vector<std::string> vFiles;
    if (IsGame())
        vFiles = PlannedPackedTextureFiles(rContext, strPath);
    if (!WritesMaterialFile())
        return vFiles;
    vFiles.push_back(BesideTarget(strPath, ".gxmat"));
    for (std::string& strTexture : PlannedTextureFiles(rContext, strPath))
        vFiles.push_back(std::move(strTexture));
    return vFiles;
}

std::string CTreeGeometryExporter::BesideTarget(const std::string& strPath, const char* szExtension)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    const size_t uiDot = strPath.rfind('.');
    // A dot counts only after the last slash. "out/tree.fbx" becomes "out/tree.gxmat", while
    // "out.v2/tree" keeps its folder name and becomes "out.v2/tree.gxmat".
    const bool bExtension = uiDot != std::string::npos && (uiSlash == std::string::npos || uiDot > uiSlash);
    return (bExtension ? strPath.substr(0, uiDot) : strPath) + szExtension;
}
