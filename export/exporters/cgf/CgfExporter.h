#pragma once
// CTreeGeometryCGFExporter: the Lumberyard game export. One CryEngine chunk file (format 0x746) holds
// the levels of detail as meshes under named nodes and the scene's collision objects as physics proxy
// meshes; a Lumberyard material file (".mtl") beside it describes the materials and refers to their
// packed textures. Registered under "cgf" in the game registry.
//
// The chunk file is built in memory: a table of chunk entries and one growing data area, written in
// a single write at the end. All numbers are little-endian.

#include "export/TreeGeometryExporter.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SExportCollisionObject;
struct SExportHierarchy;

// Chunk kinds and their versions.
constexpr uint16_t c_uiCgfMeshChunk = 0x1000;
constexpr uint16_t c_uiCgfMeshVersion = 0x745;
constexpr uint16_t c_uiCgfNodeChunk = 0x100B;
constexpr uint16_t c_uiCgfNodeVersion = 0x824;
constexpr uint16_t c_uiCgfMaterialNameChunk = 0x1014;
constexpr uint16_t c_uiCgfMaterialNameVersion = 0x802;
constexpr uint32_t c_uiCgfFileVersion = 0x746;
// Sizes of the fixed heads: file header, table entry, material name descriptor, mesh header, node
// descriptor.
constexpr size_t c_uiCgfHeaderSize = 16;
constexpr size_t c_uiCgfEntrySize = 16;
constexpr size_t c_uiCgfMaterialNameSize = 132;
constexpr size_t c_uiCgfMeshHeaderSize = 20;
constexpr size_t c_uiCgfNodeSize = 204;
// Keys of m_mapMaterialChunks that hold chunk ids: the tree's multi-material, the proxy material and
// the collision material.
constexpr int32_t c_nCgfMultiMaterialKey = -1;
constexpr int32_t c_nCgfProxyMaterialKey = -3;
constexpr int32_t c_nCgfCollisionMaterialKey = -5;

// One entry of the chunk table. The offset is relative to the data area until the file is written.
struct SCgfChunkEntry
{
    uint16_t m_uiType = 0;
    uint16_t m_uiVersion = 0;
    uint32_t m_uiId = 0;
    uint32_t m_uiSize = 0;
    uint32_t m_uiOffset = 0;
};

// The 20-byte head of a mesh chunk. Bits of m_uiArrays: 1 vertex colours, 2 vertex alpha, 4 topology ids.
struct SCgfMeshHeader
{
    uint8_t m_uiFlags = 0;
    uint8_t m_uiArrays = 0;
    int32_t m_nVertices = 0;
    int32_t m_nTextureVertices = 0;
    int32_t m_nFaces = 0;
    int32_t m_nVertexAnimation = 0;
};

// The fixed head of a node chunk (204 bytes once written): the name (at most 63 bytes are kept), the
// object and parent chunk ids, the material chunk id and the property-text length; the transform is
// the identity and every other field 0.
struct SCgfNodeDescriptor
{
    std::string m_strName;
    int32_t m_nObject = 0;
    int32_t m_nParent = 0;
    int32_t m_nChildren = 0;
    int32_t m_nMaterial = 0;
    std::array<float, 16> m_afTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t m_nPositionController = 0;
    int32_t m_nRotationController = 0;
    int32_t m_nScaleController = 0;
    int32_t m_nPropertyLength = 0;
};

// The 132 bytes that open a material name chunk: the name, NUL-filled and cut to 127 characters, and
// the sub-material count.
std::array<uint8_t, c_uiCgfMaterialNameSize> MakeCgfMaterialNameDescriptor(const std::string& strName,
                                                                           int32_t nSubMaterials);

class CTreeGeometryCGFExporter : public CTreeGeometryExporter
{
  public:
    // The registered instance.
    CTreeGeometryCGFExporter();
    // bRegister false: a writer outside the registry, for building chunk files directly.
    explicit CTreeGeometryCGFExporter(bool bRegister);
    virtual ~CTreeGeometryCGFExporter();

    bool IsGame() override { return true; }
    std::string GetExtension() override { return "cgf"; }
    std::string GetDescription() override { return "   Lumberyard"; }
    // Fixed axes, TIFF textures without V flip, scale 0.3, vertex blends on; no presets, leaf
    // references, bones, hierarchy grouping or vertex packing.
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    // The engine's material file (".mtl") beside the chunk file.
    std::vector<std::string> CompanionFiles(CExportContext& rContext, const std::string& strPath) override;
    int GetWindMode() override { return 3; }
    bool UsesEngineGrouping() override { return false; }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The whole export: materials, physics proxies and levels of detail, then the chunk file. A run
    // that fails or is cancelled leaves neither the material file nor the packed textures it wrote.
    bool WriteCgf();
    // Appends the mesh chunk of one level-of-detail object (its own vertices and polygons, not its
    // children) and answers its chunk id; -1 and nothing appended when the object has no polygon.
    int32_t WriteMeshChunk(const SExportHierarchy& rObject);
    // Appends the proxy mesh of a collision object (sphere or capsule) and its node under nParent;
    // answers the node's chunk id.
    int32_t WriteCollisionProxy(const std::string& strName, int32_t nParent,
                                const SExportCollisionObject& rObject);
    // The three material name chunks and the material file with the packed textures; false when the
    // material file cannot be created.
    bool WriteMaterials();

    // Chunk writer ------------------------------------------------------------------------------------
    // Next id 0, table and data emptied, material map cleared, texture folder emptied.
    void ResetChunks();
    // A new chunk of the kind with its fixed head; the caller appends the rest and ends it.
    int32_t BeginMaterialNameChunk(const std::array<uint8_t, c_uiCgfMaterialNameSize>& aDescriptor);
    int32_t BeginMeshChunk(const SCgfMeshHeader& sHeader);
    void AppendChunkData(const void* pBytes, size_t uiCount);
    // Sizes the newest chunk, pads the data area to a multiple of 4 (an empty chunk gets one zero byte
    // first) and answers the chunk's id.
    int32_t EndChunk();
    // A complete node chunk: a material id of 0 takes the multi-material's chunk id; the property
    // length is set from the text.
    int32_t AddNodeChunk(SCgfNodeDescriptor sDescriptor, const std::string& strProperties);
    int32_t AddNode(const std::string& strName, int32_t nObject, int32_t nParent,
                    const std::string& strProperties);
    // Writes header, table (offsets made absolute) and data to m_strPath; false when the file cannot
    // be created or written (the target then keeps what it held).
    bool WriteChunkFile();

    // Target and context of the running export.
    std::string m_strPath;
    // Chunk writer state.
    int32_t m_nNextChunkId = 0;
    std::vector<SCgfChunkEntry> m_vChunkTable;
    std::vector<uint8_t> m_vChunkData;
    // Material id -> sub-material number; the negative keys above -> chunk ids.
    std::map<int32_t, int32_t> m_mapMaterialChunks;
    // The target folder relative to the game project folder, followed by "/"; empty without a project
    // (or when the target lies in the project folder itself).
    std::string m_strTextureFolder;

  private:
    // Files the material step wrote for the running export, removed when it fails: the material file
    // waits under its temporary name until the chunk file is written.
    void DiscardMaterialFiles();
    std::string m_strMaterialFile;
    std::string m_strMaterialTemporary;
    std::vector<std::string> m_vWrittenTextures;
    bool m_bRegistered = false;
};

// The text the texture references start with: the target's folder relative to the nearest folder at
// or above it holding "project.json", followed by "/"; empty when there is none or when the target
// lies in that folder.
std::string CgfTextureFolder(const std::string& strPath);
