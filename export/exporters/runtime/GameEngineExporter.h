#pragma once
// The game-engine exporters: CTreeGeometryGameExporter writes the generation-8 file (".gx"),
// CTreeGeometryGameExporter9 the generation-9 file (".gx09"). Both fill their root writer from the
// export context (levels of detail as fixed vertex records with 32-bit indices, materials, collision
// objects, bones, tree information, wind) and write it in one go, replacing the target only when the
// whole file was written.

#include "export/TreeGeometryExporter.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportHierarchy.h"
#include "export/exporters/runtime/RuntimeTables.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace RuntimeExport
{
// The export's base name: the part of the path after its last "/" or "\", cut before its last ".".
std::string BaseName(const std::string& strPath);
// Metres per length unit of the export (the option's unit, else the scene's closest unit).
float UnitScaleOfExport(int nConvertUnit);
// Swap flag, unit scale and the Tree generator's information items in key order.
void FillTreeInfo(CExportContext& rContext, GrovixDataBuffer::GrovixSDK::CTreeInfoWriter& rInfo);
// Whether the game export writes a material of that name under the level-of-detail mode.
bool IsMaterialExported(const std::string& strName, int nLodMode);
// The object's geometry type (of its first batch, else of its first vertex; 0 without either).
uint32_t GeometryTypeOf(const SExportHierarchy& rObject);
// Calls fn(corner a, b, c) for every triangle of the polygon list (quads as two triangles).
template <class F> void ForEachTriangle(const std::vector<SExportPolygon>& vPolygons, F fn)
{
    for (const SExportPolygon& p : vPolygons)
    {
        fn(p.m_anVertices[0], p.m_anVertices[1], p.m_anVertices[2]);
        if (p.IsQuad())
            fn(p.m_anVertices[0], p.m_anVertices[2], p.m_anVertices[3]);
    }
}
// Number of triangles of the polygon list (quads count two).
size_t CountTriangles(const std::vector<SExportPolygon>& vPolygons);
// The map writers of the packed outputs, in output order.
template <class TMap>
void AppendMaterialMaps(const std::vector<SPackedTexture>& vOutputs, std::vector<TMap>& rvMaps)
{
    for (const SPackedTexture& rOutput : vOutputs)
    {
        TMap cMap;
        cMap.m_bUsed = rOutput.m_bUsed ? 1 : 0;
        cMap.m_strTexture = rOutput.m_strFile;
        for (int c = 0; c < 4; ++c)
            cMap.m_vColor[c] = rOutput.m_vColor[c];
        rvMaps.push_back(cMap);
    }
}

// The packed textures an export writes beside its target. What lay in the target's folder before the
// packing is noted, so that a failed export removes the textures it wrote and never a file that was
// there before.
struct SPackedTextureNote
{
    std::string m_strFolder;
    std::set<std::string> m_setBefore;
    // Where the context's list of written textures ended.
    size_t m_uiFirstRecord = 0;
};
SPackedTextureNote NotePackedTextures(const CExportContext& rContext, const std::string& strTarget);
// A texture packer the options name that cannot be loaded leaves every material without maps: the
// export goes on and says so ("Could not load texture packer <name>"). No name asks for no packing.
void WarnOfMissingTexturePacker(const SExportOptions& rOptions);
// Removes the texture files written since the note that were not there then (with their side files
// and their records in the context's list); with a selection, only those whose file name it accepts.
void RemovePackedTextures(CExportContext& rContext, const SPackedTextureNote& rNote,
                          const std::function<bool(const std::string&)>& fnSelect = {});
} // namespace RuntimeExport

class CTreeGeometryGameExporter : public CTreeGeometryExporter
{
  public:
    CTreeGeometryGameExporter();
    virtual ~CTreeGeometryGameExporter();

    bool IsGame() override { return true; }
    std::string GetExtension() override { return "gx"; }
    std::string GetDescription() override { return "     Tessary / UnrealEngine"; }
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 2; }
    bool UsesEngineGrouping() override { return true; }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The whole run; true when the file was written to the target.
    bool WriteEngineFile();
    void ResetWriter();
    bool PackMaterials();
    // The object's vertices, indices and draw calls, then its children (false once cancelled).
    bool AddObjectGeometry(const SExportHierarchy& rObject, GrovixDataBuffer::GameEngine8::CLodWriter& rLod);

    GrovixDataBuffer::GameEngine8::CTreeWriter m_cWriter;
    std::map<uint32_t, uint32_t> m_mapMaterialIndex;
    // Called after each object's geometry was added; empty in the program (tests press Cancel here).
    std::function<void(const SExportHierarchy&)> m_fnObjectAdded;
};

class CTreeGeometryGameExporter9 : public CTreeGeometryExporter
{
  public:
    CTreeGeometryGameExporter9();
    virtual ~CTreeGeometryGameExporter9();

    bool IsGame() override { return true; }
    std::string GetExtension() override { return "gx09"; }
    std::string GetDescription() override { return "     UnrealEngine"; }
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 1; }
    bool UsesEngineGrouping() override { return false; }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    bool WriteEngineFile();
    void ResetWriter();
    bool PackMaterials();
    // Widens m_afBounds by the valid boxes of the objects that have vertices (false once cancelled).
    bool AccumulateBounds(const SExportHierarchy& rObject);
    bool AddObjectGeometry(const SExportHierarchy& rObject, GrovixDataBuffer::GameEngine9::CLodWriter& rLod);

    GrovixDataBuffer::GameEngine9::CTreeWriter m_cWriter;
    std::map<uint32_t, uint32_t> m_mapMaterialIndex;
    float m_afBounds[6];
    // The transformed extents the branch positions are quantised in.
    EyeBounds m_sTransformedBounds;
    // Called after each object's geometry was added; empty in the program (tests press Cancel here).
    std::function<void(const SExportHierarchy&)> m_fnObjectAdded;
};

// The starting values both game-engine formats give the game export dialog.
void SetupEngineGameDialog(CExportMeshDialogGame& rDialog);
