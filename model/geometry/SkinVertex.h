#pragma once
// The render vertex shared by the OpenGL vertex stream, the ray tracer's vertex buffer and the
// binary skin files, its side record and the branch-wind block it carries. Layouts are fixed to
// the byte: every field offset is checked at compile time below.

#include "eye/EyeMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Twelve wind words; their meaning depends on the wind mode (see SkinVertex.cpp). Fed to the
// shaders as three 4-float attributes (alpha = words 0-3, beta = 4-7, gamma = 8-11).
struct SBranchWind
{
    float m_afWords[12];
};

struct SSkinVertex
{
    EyeVec3 m_vPosition;         // attribute 0 xyz
    float m_fAmbientOcclusion;   // attribute 0 w
    EyeVec3 m_vNormal;           // attribute 1 xyz
    float m_fNormalW;            // attribute 1 w
    EyeVec3 m_vBinormal;         // attribute 2 xyz
    float m_fBinormalW;          // attribute 2 w
    EyeVec3 m_vTangent;          // attribute 3
    EyeVec2 m_vTexCoords;        // attribute 4 xy
    EyeVec2 m_vWindExtraXY;      // attribute 4 zw
    EyeVec3 m_vLodPosition;      // attribute 5 xyz
    float m_fLodDataW;           // attribute 5 w
    SBranchWind m_sBranchWind;   // attributes 6, 7, 8
    EyeVec3 m_vAnchor;           // attribute 9 xyz
    float m_fWindExtraZ;         // attribute 9 w
    std::uint32_t m_uiPickIndex; // attribute 10, four normalised bytes
    std::uint32_t m_uiColor;     // attribute 11, bytes R, G, B, A from the lowest

    // Defaults; the wind block takes the defaults of the active window's wind mode.
    SSkinVertex();
    // Overwrites every word: frame vectors and fourth components set, wind block zero, pick index
    // and colour all bits set.
    void InitWhite();
};

struct SSkinVertexExtra
{
    EyeVec2 m_vTexCoords2;
    std::array<float, 4> m_vAmbientOcclusion; // the fourth float is the occlusion value (1 open)
    std::uint32_t m_uiBoneId;
    EyeVec2 m_vSpineRange;
    float m_afGeneratorData0[3];
    EyeVec2 m_vAltCoords;
    float m_afGeneratorData1[2];
    float m_fBoneParameter;
    float m_afGeneratorData2[3];
    float m_afGeneratorData3[5];
    std::uint32_t m_uiReserved; // written by neither initialiser

    SSkinVertexExtra();
    // The values skins give the side records of vertices they append.
    void Reset();
};

// Face and vertex records of the subdivision generators.
struct SSubdFace
{
    std::int32_t m_anCorners[4];
    bool m_bEnabled;
    std::uint64_t m_uiUserValue;
    std::uint8_t m_aucData[64];
    float m_afWeights[4];

    SSubdFace();
};

struct SSubdVertex
{
    float m_afValues[22];

    SSubdVertex();
};

// Layout checks: the vertex is the GPU stream (stride 164), the ray tracer reads the frame and
// texture coordinates in place, and files store the same bytes.
static_assert(sizeof(SBranchWind) == 48);
static_assert(sizeof(SSkinVertex) == 164);
static_assert(std::is_standard_layout_v<SSkinVertex>);
static_assert(std::is_trivially_copyable_v<SSkinVertex>);
static_assert(std::is_trivially_destructible_v<SSkinVertex>);
static_assert(offsetof(SSkinVertex, m_vPosition) == 0);
static_assert(offsetof(SSkinVertex, m_fAmbientOcclusion) == 12);
static_assert(offsetof(SSkinVertex, m_vNormal) == 16);
static_assert(offsetof(SSkinVertex, m_fNormalW) == 28);
static_assert(offsetof(SSkinVertex, m_vBinormal) == 32);
static_assert(offsetof(SSkinVertex, m_fBinormalW) == 44);
static_assert(offsetof(SSkinVertex, m_vTangent) == 48);
static_assert(offsetof(SSkinVertex, m_vTexCoords) == 60);
static_assert(offsetof(SSkinVertex, m_vWindExtraXY) == 68);
static_assert(offsetof(SSkinVertex, m_vLodPosition) == 76);
static_assert(offsetof(SSkinVertex, m_fLodDataW) == 88);
static_assert(offsetof(SSkinVertex, m_sBranchWind) == 92);
static_assert(offsetof(SSkinVertex, m_vAnchor) == 140);
static_assert(offsetof(SSkinVertex, m_fWindExtraZ) == 152);
static_assert(offsetof(SSkinVertex, m_uiPickIndex) == 156);
static_assert(offsetof(SSkinVertex, m_uiColor) == 160);

static_assert(sizeof(SSkinVertexExtra) == 104);
static_assert(std::is_standard_layout_v<SSkinVertexExtra>);
static_assert(std::is_trivially_copyable_v<SSkinVertexExtra>);
static_assert(offsetof(SSkinVertexExtra, m_vTexCoords2) == 0);
static_assert(offsetof(SSkinVertexExtra, m_vAmbientOcclusion) == 8);
static_assert(offsetof(SSkinVertexExtra, m_uiBoneId) == 24);
static_assert(offsetof(SSkinVertexExtra, m_vSpineRange) == 28);
static_assert(offsetof(SSkinVertexExtra, m_afGeneratorData0) == 36);
static_assert(offsetof(SSkinVertexExtra, m_vAltCoords) == 48);
static_assert(offsetof(SSkinVertexExtra, m_afGeneratorData1) == 56);
static_assert(offsetof(SSkinVertexExtra, m_fBoneParameter) == 64);
static_assert(offsetof(SSkinVertexExtra, m_afGeneratorData2) == 68);
static_assert(offsetof(SSkinVertexExtra, m_afGeneratorData3) == 80);
static_assert(offsetof(SSkinVertexExtra, m_uiReserved) == 100);

static_assert(sizeof(SSubdVertex) == 88);

// Branch-wind block helpers. Wind modes: 0-5 legacy, 6 game-engine runtime, 7 visual effects,
// 8 and 9 others (no wind data).
void ClearBranchWind(SBranchWind& sBlock);
// Fills the block with the defaults of the active window's wind mode (EyeSysApp::GetWindMode); a node
// passes its own model's mode (CTreeModel::GetWindMode) instead.
SBranchWind& DefaultBranchWind(SBranchWind& sBlock);
SBranchWind& DefaultBranchWind(SBranchWind& sBlock, int nWindMode);
SBranchWind& LerpBranchWind(SBranchWind& sOut, const SBranchWind& sA, const SBranchWind& sB, float fT,
                            int nWindMode);
// Barycentric blend of the blocks of three vertices; the weights apply to a, b and c in order.
SBranchWind& InterpolateBranchWind(SBranchWind& sOut, const SSkinVertex& sA, const SSkinVertex& sB,
                                   const SSkinVertex& sC, float fWeightA, float fWeightB, float fWeightC,
                                   int nWindMode);

// The vertex at fraction t from a to b; the pick index of out is left as it was.
void LerpSkinVertex(SSkinVertex& sOut, const SSkinVertex& sA, const SSkinVertex& sB, float fT, int nWindMode);

// A unit direction packed into one float: integer part x, two decimals y, two more z.
float QuantizeDirectionKey(const EyeVec3& vDirection);
EyeVec3 UnpackDirection(float fKey);

// A vector packed as floor(length x 10) plus azimuth and elevation in the decimals, and back.
float DirectionToSphericalKey(const EyeVec3& vVector);
EyeVec3 SphericalKeyToDirection(float fKey);

// Orderings used to weld coincident vertices: positions within 1e-5 are equivalent; whole vertices
// compare word by word as floats (unordered words count as equal).
bool PositionLess(const EyeVec3& vA, const EyeVec3& vB);
bool VertexLess(const SSkinVertex& sA, const SSkinVertex& sB);
