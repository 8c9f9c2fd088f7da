#pragma once
// CTreeGeometryCustomGameExporter: the game exporter of the runtime-SDK file (".gxsdk"). It fills the
// runtime-SDK root writer from the export context: tree information, materials, wind, collision
// objects, bones and, per level of detail, the vertex streams that a vertex packer lays out. A packer
// is a description file in the "vertex_packing" folder (streams and their attributes) and a Lua script
// that computes every attribute of every vertex, may remove vertices and sorts triangles into batches.

#include "export/TreeGeometryExporter.h"
#include "export/exporters/runtime/RuntimeTables.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct lua_State;
struct SExportHierarchy;

struct SVertexAttributeDesc
{
    uint32_t m_uiType = 0;
    int m_nCount = 1;
    bool m_bNormalize = false;
    std::string m_strDescription;
    int m_nSlot = 0;
};

struct SVertexStreamDesc
{
    std::string m_strName;
    uint32_t m_uiStride = 0;
    std::vector<SVertexAttributeDesc> m_vAttributes;
};

struct SVertexBatchInfo
{
    uint32_t m_uiBatchType = 0;
    float m_fPriority = 0.0f;
    uint8_t m_bKilled = 0;
};

// One result slot of the vertex program: a real number or a signed 64-bit integer.
struct SVertexResultSlot
{
    bool m_bReal = false;
    double m_dReal = 0.0;
    int64_t m_nInteger = 0;
};

class CTreeGeometryCustomGameExporter : public CTreeGeometryExporter
{
  public:
    // The program's instance registers itself; others (tests) pass false and stay out of the registry.
    explicit CTreeGeometryCustomGameExporter(bool bRegister = true);
    virtual ~CTreeGeometryCustomGameExporter();

    bool IsGame() override { return true; }
    std::string GetExtension() override { return "gxsdk"; }
    std::string GetDescription() override { return "   Grovix SDK"; }
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 1; }
    bool UsesEngineGrouping() override { return true; }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The whole run; true only when the file was written.
    bool WriteRuntimeFile();
    void ResetWriter();
    bool PackMaterials();
    // Widens the bounds accumulator by the valid boxes of the objects with vertices; false once
    // cancelled.
    bool AccumulateBounds(const SExportHierarchy& rObject);

    // Vertex packer -----------------------------------------------------------------------------------
    // Loads the geometry (false) or billboard (true) packer: description, stream layout, attribute
    // records of the writer and the script. False on any failure; m_bLuaError tells Lua failures apart.
    bool LoadVertexPacker(bool bBillboard);
    // Appends one level's stream infos, draw calls, vertex and index data, packed from the objects
    // under the root. False when the walk was cancelled or the script failed (m_bLuaError): the
    // level is then incomplete.
    bool PackLod(const SExportHierarchy& rRoot);
    bool PackVertices(const SExportHierarchy& rObject, GrovixDataBuffer::GrovixSDK::CLodInfoWriter& rInfo,
                      GrovixDataBuffer::GrovixSDK::CLodDataWriter& rData);
    // Closes the Lua state when there is one.
    void CloseLua();

    // Component type index of a packer type name (lower-cased; unknown or empty: 0 "byte") and its size.
    static uint32_t ComponentType(const std::string& strName);
    static uint32_t ComponentSize(uint32_t uiType);
    // Writes one component of the type from the slot (ComponentSize bytes, little-endian).
    static void ConvertComponent(uint32_t uiType, const SVertexResultSlot& rSlot, uint8_t* pOut);
    // The index width of a packed level: 2 when it was collected at 4, 32 bits are not forced and
    // stream 0 holds fewer than 65535 vertices; else as collected (0 for a level without geometry).
    static uint32_t ChooseIndexWidth(uint32_t uiWidth, uint32_t uiVertices, bool bForce32);
    // A float as IEEE binary16, clamped to +-65500, low mantissa bits dropped.
    static uint16_t FloatToHalf(float f);

    // Where the packer descriptions and scripts are read from; the application folder's
    // "/../vertex_packing/" unless set (tests point it at their own folder). Ends with "/".
    std::string m_strVertexPackingFolder;
    // The same for the texture packing descriptions.
    std::string m_strTexturePackingFolder;

    GrovixDataBuffer::GrovixSDK::CTreeWriter m_cWriter;
    std::map<uint32_t, uint32_t> m_mapMaterialIndex;
    std::vector<SVertexStreamDesc> m_vStreams;
    bool m_bForce32bitIndices = false;
    lua_State* m_pLua = nullptr;
    bool m_bLuaError = false;
    // When the packer's script has used up its time for this export (armed as it loads).
    std::chrono::steady_clock::time_point m_tLuaDeadline;
    float m_afBounds[6];
    float m_afTreeExtents[6] = {};
    bool m_bRegistered = false;
};
