#pragma once
// CTreeGeometryExporter: the interface of every output format, and the two registries (mesh and
// game) that map a file extension to the exporter that writes it. Built-in exporters are static
// single instances that register themselves while static objects are constructed and remove
// themselves at exit.

#include <map>
#include <string>
#include <vector>

class CExportContext;
class CExportMeshDialog;
class CExportMeshDialogGame;

class CTreeGeometryExporter
{
  public:
    // True: the exporter belongs to the game registry; false: to the mesh registry.
    virtual bool IsGame() = 0;
    // The registry key: the file extension without the dot.
    virtual std::string GetExtension() = 0;
    // The label in the export file dialog's type list; more leading blanks sort it higher.
    virtual std::string GetDescription() = 0;
    // Adapts the game export options dialog to the format; true: show it before exporting.
    virtual bool SetupGameDialog(CExportMeshDialogGame& rDialog) = 0;
    // True: the mesh export options dialog is shown before exporting.
    virtual bool ShowOptionsDialog(CExportMeshDialog& rDialog) = 0;
    // The wind mode the format expects (the wind object's "Settings:Mode" index); 4 for none.
    virtual int GetWindMode() = 0;
    // True: a game export to this format groups its objects in the engine layout.
    virtual bool UsesEngineGrouping() = 0;
    // True: the written file carries the vertices' ambient occlusion (in their colours or a channel of
    // its own). A command-line export to a format without it has no occlusion volume built, and no
    // drawing done for one.
    virtual bool WritesVertexOcclusion() { return true; }
    // True: the export writes the material file's map textures beside the target (named as
    // PlannedTextureFiles names them), so an interactive export asks before replacing any of them.
    virtual bool WritesMaterialFile() { return false; }
    // The files beside strPath that an export to it writes besides strPath itself, as far as they are
    // known before it runs (material files and the textures they name), so that an interactive export
    // asks before it replaces any of them. The default: with a material file, the ".gxmat" beside the
    // target and the planned textures; for games, the packed textures of the materials.
    virtual std::vector<std::string> CompanionFiles(CExportContext& rContext, const std::string& strPath);
    // Stores path and context, writes the file or files and answers success.
    virtual bool Export(CExportContext* pContext, const std::string& strPath) = 0;

  protected:
    ~CTreeGeometryExporter() = default;
    // strPath with the extension of its file name replaced by szExtension (".mtl").
    static std::string BesideTarget(const std::string& strPath, const char* szExtension);

    std::string m_strFilename;
    CExportContext* m_pContext = nullptr;
};

// Stores the exporter under the key, exactly as given, in the registry its IsGame answer chooses; a
// key already present is taken over (the last registration wins).
void RegisterExporter(const std::string& strKey, CTreeGeometryExporter* pExporter);
// Removes every entry with the key from the exporter's registry, whichever exporter it holds.
void UnregisterExporter(const std::string& strKey, CTreeGeometryExporter* pExporter);
// The exporter of the mesh (game) registry for the lower-cased text after the last "." of the path;
// null when there is none.
CTreeGeometryExporter* FindExporter(const std::string& strPath);
CTreeGeometryExporter* FindGameExporter(const std::string& strPath);
// A registry, read-only, in ascending key order.
const std::map<std::string, CTreeGeometryExporter*>& GetExporterRegistry(bool bGame);

// The file-dialog filter of one registry: "description (*.ext)" entries sorted by byte order with
// their leading blanks removed, joined by ";;".
std::string BuildExporterFilter(bool bGame);
// The game registry's descriptions, sorted by byte order (blanks kept), joined by ";".
std::string ListGameExporterDescriptions();

// Formats the program knows but cannot write yet; a command-line export names them as such.
bool IsPlannedExportFormat(const std::string& strPath, bool bGame);
