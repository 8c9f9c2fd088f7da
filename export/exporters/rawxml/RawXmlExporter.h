#pragma once
// The raw XML document (root "GrovixRaw"): an engine-neutral text dump of one export run with its
// materials, leaf meshes and the exported objects with their points, vertices and polygons.
// CTreeGeometryRawExporter writes it for mesh exports, CTreeGeometryRawExporterGame for game
// exports, both under the key "xml".

#include "export/TreeGeometryExporter.h"
#include "eye/EyeXMLStreamWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

struct SExportHierarchy;

// The writer state of one raw XML run.
struct SRawXmlState
{
    EyeXMLStreamWriter m_cWriter;
    // (mesh asset id, material id) -> the MeshID the "Meshes" block gave the pair.
    std::map<std::pair<int32_t, int32_t>, int32_t> m_mapMeshIds;
    // Report one progress step per written object.
    bool m_bProgress = false;
    uint32_t m_nObjectsWritten = 0;
};

// The "Object" element of the object and then, recursively, those of its descendants (a flat list:
// each element is closed before its children). bGame adds the game-only lists; bBoneIds the bone ids.
void WriteRawXmlObject(SRawXmlState& rState, SExportHierarchy& rObject, const SExportHierarchy* pParent,
                       CExportContext& rContext, bool bGame, bool bBoneIds);
// The "Bones" element.
void WriteRawXmlBones(EyeXMLStreamWriter& rWriter, CExportContext& rContext);
// The "Meshes" block of the leaf meshes referenced by leaf batches; nothing when none takes part.
void WriteRawXmlMeshes(SRawXmlState& rState, CExportContext& rContext, bool bBinormals);
// The "Wind" element of game documents: the wind settings of the exported tree's wind mode.
void WriteRawXmlWind(EyeXMLStreamWriter& rWriter, CExportContext& rContext);
// The seven-significant-digit list text: every value followed by one blank.
void AppendRawXmlListValue(std::string& rstrList, double dValue);

class CTreeGeometryRawExporter : public CTreeGeometryExporter
{
  public:
    CTreeGeometryRawExporter();
    ~CTreeGeometryRawExporter();

    bool IsGame() override { return false; }
    std::string GetExtension() override { return "xml"; }
    std::string GetDescription() override { return "Grovix Raw XML"; }
    bool SetupGameDialog(CExportMeshDialogGame&) override { return true; }
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 4; }
    bool UsesEngineGrouping() override { return false; }
    bool WritesMaterialFile() override { return !IsGame(); }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The whole mesh document; true when it was written to its end.
    bool WriteRawXmlMesh();

  private:
    SRawXmlState m_sState;
};

class CTreeGeometryRawExporterGame : public CTreeGeometryExporter
{
  public:
    CTreeGeometryRawExporterGame();
    ~CTreeGeometryRawExporterGame();

    bool IsGame() override { return true; }
    std::string GetExtension() override { return "xml"; }
    std::string GetDescription() override { return "Grovix Raw XML"; }
    // Textures up to 2048 pixels; no vertex packing or vertex colour rows.
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 4; }
    bool UsesEngineGrouping() override { return true; }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The whole game document; true when it was written to its end.
    bool WriteRawXmlGame();

  private:
    SRawXmlState m_sState;
};
