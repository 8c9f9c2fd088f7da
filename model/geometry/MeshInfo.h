#pragma once
// Mesh records: one vertex of a mesh, one level of detail of a mesh and the description of a whole
// mesh with its levels. The asset library keeps mesh assets in these records and the tree model
// holds its built-in leaf meshes in them. They are plain values: containers copy them freely.

#include "eye/EyeMath.h"
#include "model/geometry/RayCast.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CSkin;
struct SSkinVertex;

// One vertex of a mesh, 148 bytes. Embedded mesh data stores these records verbatim, so the layout
// is part of the model file format.
struct SMeshVertex
{
    SMeshVertex();

    EyeVec3 m_vPosition;          // byte 0
    EyeVec3 m_vNormal;            // byte 12
    EyeVec3 m_vBinormal;          // byte 24
    EyeVec3 m_vTangent;           // byte 36
    EyeVec2 m_vTexCoords;         // byte 48
    EyeVec2 m_vTexCoords2;        // byte 56
    EyeVec3 m_vColor;             // byte 64, (1, 1, 1) by default
    EyeVec2 m_vLightmapTexCoords; // byte 76; a copy of the first pair after every load
    // Further per-vertex values that nothing here interprets; they are carried unchanged so that
    // model files keep them.
    uint8_t m_aucExtra[60]; // byte 84
    int32_t m_nGroup;       // byte 144, the group index the mesh readers assign

    // Order used to weld identical vertices: position, normal, texture coordinates, second texture
    // coordinates and colour, component by component; binormal, tangent, lightmap coordinates, the
    // extra bytes and the group take no part.
    bool operator<(const SMeshVertex& sOther) const;
};

// A leaf placement carried by a mesh level (read from raw XML and FBX files).
struct SMeshLeafReference
{
    int32_t m_nTriangle = -1;
    float m_fDistance = 0.0f;
    EyeVec3 m_vPosition;
    float m_mRotation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    int32_t m_nMaterialGroup = 0;
    EyeVec3 m_vNormal;
    EyeVec3 m_vSide;
};

// A set of bits held in 32-bit words with its bit count.
struct SMeshBitSet
{
    std::vector<uint32_t> m_vWords;
    uint32_t m_uiBitCount = 0;
};

// Opaque 40-byte anchor record that only the asset file stores and restores.
using TMeshAnchorRecord = std::array<uint8_t, 40>;

// The geometry of one level of detail of a mesh.
struct SMeshData
{
    SMeshData();
    // Shares the source's skin and its built ray-cast scene; no new scene is built. Only the
    // library's own levels release them.
    SMeshData(const SMeshData& sOther);
    // Copies the geometry; releases the target's own ray-cast scene and deletes its skin, leaving
    // both empty (the source's are not taken over; the next ray-cast preparation builds new ones).
    SMeshData& operator=(const SMeshData& sOther);
    // A move hands the skin and its scene over (the source keeps neither); a move assignment swaps
    // them, so that each stays with exactly one level.
    SMeshData(SMeshData&& sOther) noexcept;
    SMeshData& operator=(SMeshData&& sOther) noexcept;
    // Releases strings and vectors only: skins and scenes belong to the asset library.
    ~SMeshData();

    // Reads the file m_strFilename names as it is (no selector split off; raw XML splits its own)
    // and turns its quads into triangles, without orienting or unitizing; m_cExtents grows by the
    // positions. Whether vertices and faces were read.
    bool LoadFile();

    std::vector<SMeshVertex> m_vVertices;
    // Triangle corners, three per triangle.
    std::vector<uint32_t> m_vIndices;
    // Per vertex: distance of the position from the origin (normalised by the largest distance for
    // mesh assets); stale when its length differs from the vertex count.
    std::vector<float> m_vVertexRadii;
    // Quads, four corners each (a triangle stored as a quad repeats its third corner).
    std::vector<uint32_t> m_vQuadIndices;
    std::string m_strFilename;
    // Bounds of the stored positions, and bounds before unitizing.
    EyeBounds m_cExtents;
    EyeBounds m_cOrigExtents;
    // The level's radius before unitizing.
    float m_fOrigScale = 1.0f;
    // Set again after every successful load from a file.
    bool m_bLoaded = true;
    std::vector<TMeshAnchorRecord> m_vAnchors;
    std::vector<SMeshLeafReference> m_vLeafReferences;
    // Ray-cast copy of the geometry and the scene over it; may be null / empty.
    CSkin* m_pSkin = nullptr;
    CRayCast m_cRayCast;

    // Cut-out data.
    bool m_bIsCutout = false;
    bool m_bTwoSided = false;
    bool m_bImproveFolding = false;
    float m_fTessellation = 0.0f;
    float m_fAngle = 0.0f;
    float m_fPivotX = 0.0f;
    float m_fPivotY = 0.0f;
    std::vector<EyeVec2> m_vPoints;
    SMeshBitSet m_vSolidMask;
    std::vector<EyeVec2> m_vCutoutAnchors;
    std::vector<int32_t> m_vAnchorIds;
    std::vector<int32_t> m_vAnchorSides;
    // Packed colours, bytes R, G, B, A in memory order.
    std::vector<uint32_t> m_vColors;
    float m_afStraighten[10] = {0.5f, 0.0f, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f, 1.0f, 1.0f, 0.0f};
    float m_fAngle2 = 0.0f;
    float m_fSnapTolerance = 0.0f;

  private:
    // Every field except the skin and the ray-cast scene.
    void CopyGeometry(const SMeshData& sOther);
    // Exchanges the skin and the ray-cast scene with another level.
    void SwapRayCast(SMeshData& sOther);
};

// The description of one mesh with its levels of detail.
struct SMeshInfo
{
    // Three empty levels.
    SMeshInfo();

    EyeVec3 m_vWind;
    bool m_bRippleDirectionIsNormal = false;
    EyeVec3 m_vRippleDir;
    // Three-bit code of axis flips.
    int32_t m_nFlip = 0;
    int32_t m_nOrient = 6;
    int32_t m_nSpineStyle = 0;
    int32_t m_nPivotStyle = 0;
    std::string m_strName;
    float m_fWeight = 1.0f;
    float m_fCollisionScale = 1.0f;
    bool m_bUnitized = false;
    bool m_bLightmapUVs = true;
    bool m_bDraftIsSimple = true;
    float m_fScale = 1.0f;
    // The leaf instancer's actual size takes the original scale of the level it copies; off, every
    // level takes the original scale of level 0. Not stored in asset files.
    bool m_bPerLevelScale = false;
    std::vector<SMeshData> m_vLods;

    // The base a level's positions were divided by: its own original scale when the mesh is
    // unitized (and for level 0), else level 0's. Ray casts and writers multiply by it again.
    float GetLevelBase(int nLevel) const;
    // Builds the level's ray-cast skin (positions back at their size before unitizing) and scene once;
    // safe from generation threads.
    void PrepareRayCast(int nLevel);
    // The nearest hit of the ray on level 0's ray-cast skin with the attributes interpolated there;
    // false on a miss or before PrepareRayCast.
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& rHit,
                      SSkinVertex& rAttributes) const;
    // Gives every level that is not yet a cut-out the default cut-out data (a square outline, a full
    // mask and white colours of 256 x 256 cells) and marks it.
    void InitCutouts();
};
