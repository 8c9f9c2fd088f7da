#pragma once
// The text of the export summary: per exported file its geometry objects with their counts, the
// textures written grouped by material, and the bone and collision-object counts.

#include <QString>

#include <string>
#include <vector>

class CExportContext;
struct SExportHierarchy;

// n tabs, the line, a line break.
void AppendIndentedLine(const std::string& strLine, std::string& rstrText, int n);
// One object and its children, nested in braces.
void FormatExportSummary(const SExportHierarchy& rObject, std::string& rstrText, int n);
// The whole summary of an export: context i wrote folder/name i + extension.
std::string BuildExportSummary(const std::vector<CExportContext*>& vContexts,
                               const std::vector<std::string>& vNames, const QString& strFolder,
                               const QString& strExtension);
