#pragma once
// The exported object tree: objects with their own vertices, distinct positions and polygons by
// material, built from the context's batches and finished for the writers.

#include "export/context/ExportBatch.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CExportContext;
class CSkin;
struct SUnwrapGroup;
struct SSkinVertex;

// One exported vertex, relative to its anchor (absolute position = anchor + position).
struct SExportVertex
{
    EyeVec3 m_vLodPosition;
    EyeVec3 m_vAnchor;
    EyeVec3 m_vPosition;
    EyeVec3 m_vNormal;
    EyeVec3 m_vBinormal;
    EyeVec3 m_vTangent;
    float m_fAmbientOcclusion = 0.0f;
    EyeVec2 m_vLightmapUV;
    EyeVec2 m_vTexCoord;
    float m_afWind[16] = {};
    EyeVec3 m_vMotion;
    float m_fBlend = 0.0f;
    EyeVec3 m_vColor;
    float m_fColorAlpha = 1.0f;
    // The batch's scene object, or the node's address plus the batch's part.
    uintptr_t m_pInstance = 0;
    uint8_t m_eGeometryType = 0;
    uint8_t m_bWindLeaf2 = 0;
    // A mesh piece of a tree node (a fin) rather than of a scene object: it sways with its branch.
    uint8_t m_bNodeMesh = 0;
    // Counted from 1; 0 = no bone.
    int32_t m_nBoneId = 0;
    uint8_t m_bTwoSided = 0;

    // One channel of the game vertex-colour packing: 0 zero, 2-4 red, green, blue, 5 blend, 6 AO,
    // 7-9 colour times AO; any other selector one.
    float GetChannelValue(int nSelector) const;
};

// A polygon: position indices (into the object's distinct positions) and vertex indices; a triangle
// has all bits set in both fourth entries.
struct SExportPolygon
{
    static constexpr uint32_t c_uiNone = 0xFFFFFFFFu;
    uint32_t m_anPoints[4] = {c_uiNone, c_uiNone, c_uiNone, c_uiNone};
    uint32_t m_anVertices[4] = {c_uiNone, c_uiNone, c_uiNone, c_uiNone};
    bool IsQuad() const { return m_anPoints[3] != c_uiNone && m_anVertices[3] != c_uiNone; }
};

// A branch spine sample: position, three unused floats, radius and the twelve wind floats.
struct SExportSpinePoint
{
    float m_af[19] = {};
};

struct SExportHierarchy
{
    SExportHierarchy() = default;
    ~SExportHierarchy();
    SExportHierarchy(const SExportHierarchy&) = delete;
    SExportHierarchy& operator=(const SExportHierarchy&) = delete;

    // Deletes the children, empties every list and map, zeroes counters and pivots, clears the owner
    // and empties both boxes; name and engine group stay.
    void Reset();
    // Appends the batch's triangles and quads (and, for branches, its blend skin) to the object.
    void AddBatchGeometry(SExportBatch& sBatch, CExportContext& rContext);
    // The object vertex of skin vertex i, added on first use within the pass (the map). With an unwrap
    // group its texture coordinate is placed by the group and its tangent frame turned with it.
    uint32_t AddVertex(uint32_t i, CSkin& rSkin, const SExportBatch& sBatch,
                       std::map<uint32_t, uint32_t>& rMap, const SUnwrapGroup* pGroup, int nWindMode,
                       bool bTwoSided, bool bNoLightmap);
    // Fills the spine points once from a vector of spine samples (null: nothing).
    void CopySpinePoints(const void* pSpinePoints);
    // Number of polygons over every material.
    size_t CountPolygons() const;

    uint32_t m_nId = 0;
    std::string m_strName;
    EyeVec3 m_vPosition;
    EyeVec3 m_vRelativePosition;
    EyeBounds m_sBounds;
    EyeBounds m_sSubtreeBounds;
    std::vector<SExportHierarchy*> m_vChildren;
    std::vector<SExportBatch*> m_vBatches;
    std::vector<SExportVertex> m_vVertices;
    std::vector<uint32_t> m_vIndices;
    std::map<int32_t, std::vector<SExportPolygon>> m_mapPolygons;
    int32_t m_nNumQuads = 0;
    int32_t m_nNumTriangles = 0;
    int32_t m_nNumPolygons = 0;
    int32_t m_nNumLeafReferences = 0;
    std::map<int32_t, std::vector<SExportBatch*>> m_mapLeafReferences;
    std::vector<SExportSpinePoint> m_vSpinePoints;
    const void* m_pOwner = nullptr;
    int32_t m_nEngineGroup = 5;
};

// Object names unique within one build: blanks become "_"; a taken name loses its trailing digits
// and "_" and gets "_2", "_3" ... until it is free. The chosen name joins the set.
std::string MakeUniqueName(std::string& rstrName, std::set<std::string>& rsetUsed);
