#pragma once
// CTreeGeometryCustomExporter: an export format added by the user. A descriptor file ("*.gxme", root
// element GrovixMeshExporter with Name, Extension, Executable, ExtraArguments and GameExporter) in
// the custom_exporters data folder names an external program; exporting to the descriptor's
// extension writes the raw XML document to a temporary hand-off file beside the target, runs the
// program on it (no shell: the program and the hand-off path are single arguments, the extra
// arguments are split like a command line), waits for it and removes the hand-off file again.

#include "export/TreeGeometryExporter.h"

#include <string>
#include <vector>

class CTreeGeometryCustomExporter : public CTreeGeometryExporter
{
  public:
    CTreeGeometryCustomExporter() = default;
    // Removes the exporter from its registry when it was registered.
    virtual ~CTreeGeometryCustomExporter();

    bool IsGame() override { return m_bGameExporter; }
    std::string GetExtension() override { return m_strExtension; }
    std::string GetDescription() override { return m_strName; }
    // Hides the vertex-packing rows of the game export dialog.
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 4; }
    bool UsesEngineGrouping() override { return false; }
    // Raw XML export to a hand-off file, the program run on it, the file removed. False when the raw
    // export fails, the program cannot be started, crashes or ends with a non-zero exit code.
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // Reads a descriptor; false (nothing changed) when it cannot be loaded or its root is not
    // GrovixMeshExporter. The extension is kept in lower case; the program is resolved against the
    // descriptor's folder.
    bool ReadDescriptor(const std::string& strFile);
    // The program to start: the descriptor folder's file, then with ".exe", then the name as written
    // (absolute or relative to the working directory), then with ".exe"; the name as written when
    // none is a file.
    std::string ResolveProgram() const;
    // The arguments: the extra arguments split like a command line (double quotes keep blanks), then
    // the hand-off path as one argument.
    std::vector<std::string> BuildArguments(const std::string& strHandOff) const;

    std::string m_strExtension;
    std::string m_strName;
    std::string m_strExecutable;
    std::string m_strExtraArguments;
    bool m_bGameExporter = false;
    // Folder of the descriptor file.
    std::string m_strFolder;
    bool m_bRegistered = false;
};

// Reads every descriptor of the folder (default: the application folder + "/../custom_exporters")
// and registers its exporter. A descriptor that cannot be read, has no extension, or names "xml" or
// the extension of a built-in exporter of its registry is skipped (the last two with a warning). A
// descriptor taking the extension of an earlier custom exporter replaces it. Answers the number of
// exporters registered.
int LoadCustomExporters(const std::string& strFolder = std::string());
