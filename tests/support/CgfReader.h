#pragma once
// An independent reader of the CryEngine chunk files the Lumberyard exporter writes: the header, the
// chunk table, the layout of the data area (each chunk's data where the table says, zero padding to
// the next multiple of 4, nothing in between) and the material name, mesh and node chunks field by
// field. It reads the bytes as the engine would, without the writer's code.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SCgfReadEntry
{
    uint16_t m_uiType = 0;
    uint16_t m_uiVersion = 0;
    uint32_t m_uiId = 0;
    uint32_t m_uiSize = 0;
    uint32_t m_uiOffset = 0;
};

struct SCgfReadMaterial
{
    uint32_t m_uiChunk = 0;
    std::string m_strName;
    int32_t m_nSubMaterials = 0;
    std::vector<int32_t> m_vPhysics;
    std::vector<std::string> m_vSubMaterialNames;
    // The bytes after the physicalisation types, terminating NULs included.
    std::string m_strNamesBlock;
};

struct SCgfReadMesh
{
    uint32_t m_uiChunk = 0;
    uint8_t m_uiFlags = 0;
    uint8_t m_uiArrays = 0;
    uint16_t m_uiReserved = 0;
    int32_t m_nVertices = 0;
    int32_t m_nTextureVertices = 0;
    int32_t m_nFaces = 0;
    int32_t m_nVertexAnimation = 0;
    std::vector<std::array<float, 3>> m_vPositions;
    std::vector<std::array<float, 3>> m_vNormals;
    // Three vertex indices and the sub-material number.
    std::vector<std::array<int32_t, 4>> m_vFaces;
    std::vector<int32_t> m_vTopology;
    std::vector<std::array<float, 2>> m_vTexCoords;
    std::vector<std::array<uint8_t, 3>> m_vColors;
    std::vector<uint8_t> m_vAlpha;
};

struct SCgfReadNode
{
    uint32_t m_uiChunk = 0;
    std::string m_strName;
    int32_t m_nObject = 0;
    int32_t m_nParent = 0;
    int32_t m_nChildren = 0;
    int32_t m_nMaterial = 0;
    std::array<float, 16> m_afTransform = {};
    int32_t m_anControllers[3] = {0, 0, 0};
    int32_t m_nPropertyLength = 0;
    std::string m_strProperties;
};

struct SCgfReadFile
{
    std::string m_strSignature;
    uint32_t m_uiVersion = 0;
    uint32_t m_uiChunkCount = 0;
    uint32_t m_uiTableOffset = 0;
    std::vector<SCgfReadEntry> m_vEntries;
    std::vector<SCgfReadMaterial> m_vMaterials;
    std::vector<SCgfReadMesh> m_vMeshes;
    std::vector<SCgfReadNode> m_vNodes;
    // Everything that breaks the layout: short data, wrong offsets, non-zero padding or reserved bytes,
    // counts that do not match the sizes. Empty for a sound file.
    std::vector<std::string> m_vProblems;
    std::vector<uint8_t> m_vBytes;

    const SCgfReadNode* FindNode(const std::string& strName) const;
    const SCgfReadMesh* FindMesh(int32_t nChunk) const;
    const SCgfReadNode* FindNodeByChunk(int32_t nChunk) const;
    // All problems in one text, for failure messages.
    std::string Problems() const;
};

// Reads the file (false when it cannot be opened); the result holds what could be read and the
// problems found.
bool ReadCgfFile(const std::string& strPath, SCgfReadFile& rFile);
void ReadCgfBytes(const std::vector<uint8_t>& vBytes, SCgfReadFile& rFile);

// The engine's material file beside a chunk file: the root's attributes and, per sub-material, its
// attributes in file order, its textures (map, file) and its public parameters in file order.
struct SCgfMtlMaterial
{
    std::vector<std::pair<std::string, std::string>> m_vAttributes;
    std::vector<std::pair<std::string, std::string>> m_vTextures;
    std::vector<std::pair<std::string, std::string>> m_vPublicParams;
    // The attribute's value; "<absent>" when there is none.
    std::string Attribute(const std::string& strName) const;
    std::string PublicParam(const std::string& strName) const;
};

struct SCgfMtlFile
{
    // The file starts with the UTF-8 byte-order mark and holds no XML declaration and no comment.
    bool m_bBomWithoutDeclaration = false;
    std::vector<std::pair<std::string, std::string>> m_vRootAttributes;
    std::vector<SCgfMtlMaterial> m_vMaterials;
};

// False when the file cannot be read or parsed, or its root is not "Material" with one "SubMaterials".
bool ReadCgfMtlFile(const std::string& strPath, SCgfMtlFile& rFile);
