#pragma once
// The wind motion of exported points, evaluated on the processor: the same motion the viewport's wind
// shaders give the visual-effects mode (7), the legacy modes (0-5) and the Lumberyard mode (8). Each
// evaluation is a pure function of one point's inputs and the wind state's shader values, so the
// frames of an animated export move like the tree in the viewport.

#include "eye/EyeMath.h"

#include <cstdint>

struct SExportVertex;

// A 3 x 3 matrix of rows; it turns column vectors (v' = M v).
struct SWindMatrix3
{
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EyeVec3 operator*(const EyeVec3& v) const;
    SWindMatrix3 operator*(const SWindMatrix3& o) const;
    SWindMatrix3 Transposed() const;
};

// Shared helpers ----------------------------------------------------------------------------------------
// Value noise and simplex noise of a 3D point, both in 0 .. 1.
float ValueNoise3(const EyeVec3& p);
float SimplexNoise3(const EyeVec3& p);
// A level origin packed as floor(length x 10) plus two angles in the decimals.
EyeVec3 UnpackLevelOrigin(float fValue);
// Rotation about the direction of the axis a by the angle in radians times the axis's length (to first
// order I + angle x [a], the axis taken as it is); the identity for a zero axis.
SWindMatrix3 AxisAngleMatrix(const EyeVec3& a, float fAngle);
// Per component: a smoothed triangle wave in -1 .. 1.
void SmoothTriangleWave4(const float afIn[4], float afOut[4]);
// Motion kind of an export vertex: 0 none, 1 branch, 2 frond, 3/4 leaf of group 1/2, 5/6 camera-facing
// leaf of group 1/2.
int WindMotionKind(const SExportVertex& rVertex);

// Visual-effects mode -------------------------------------------------------------------------------------
constexpr int c_nVfxWindBlockSize = 84;
struct SVfxWindScratch
{
    EyeVec3 m_vPosition;
    float m_fKind = 0.0f;
    EyeVec3 m_vAnchor;
    EyeVec3 m_vNormal, m_vBinormal, m_vTangent;
    EyeVec2 m_vTexCoord;
    float m_afWind[16] = {};
    float m_afInstance[12] = {};
    uint8_t m_bValueNoise = 0;
    float m_fInstanceScale = 0.0f;
    float m_afBlock[c_nVfxWindBlockSize] = {};

    // Loads the point inputs of an export vertex (position = anchor + position).
    void LoadVertex(const SExportVertex& rVertex);
};
// Moves rScratch.m_vPosition by the visual-effects wind.
void EvaluateVfxWindVertex(SVfxWindScratch& rScratch);

// Legacy modes ----------------------------------------------------------------------------------------------
constexpr int c_nLegacyWindBlockSize = 60;
constexpr int c_nLegacyWindOptionBytes = 28;
struct LegacyWindRecord
{
    EyeVec3 m_vPosition;
    EyeVec3 m_vNormal, m_vTangent;
    EyeVec2 m_vTexCoord;
    EyeVec3 m_vAnchor;
    int m_nKind = 0;
    float m_fGroup = 0.0f;
    // Per branch level: weight, direction (three values), packed direction, phase offset.
    float m_aafLevels[2][6] = {};
    // w4 .. w15 of the vertex (index 0 is w4).
    float m_afWind[12] = {};
    float m_afInstance[12] = {};
    // The 14 global and branch options, 1 (the branch step), the 13 leaf and frond options.
    uint8_t m_abOptions[c_nLegacyWindOptionBytes] = {};
    float m_afBlock[c_nLegacyWindBlockSize] = {};

    // Loads an export vertex; options and block are set by the caller.
    void LoadVertex(const SExportVertex& rVertex);
    // Fills the option bytes from the 29 legacy option flags of a wind parameter block.
    void LoadOptions(const bool abFlags[]);
};
EyeVec3 EvaluateLegacyWindVertex(const LegacyWindRecord& rRecord);

// Lumberyard mode -------------------------------------------------------------------------------------------
constexpr int c_nLumberyardWindBlockSize = 12;
struct LumberyardWindRecord
{
    EyeVec3 m_vPosition;
    EyeVec3 m_vNormal, m_vTangent, m_vBinormal;
    EyeVec2 m_vTexCoord;
    EyeVec3 m_vColor;
    float m_afInstance[12] = {};
    float m_afBlock[c_nLumberyardWindBlockSize] = {};

    void LoadVertex(const SExportVertex& rVertex);
};
EyeVec3 EvaluateLumberyardWindVertex(const LumberyardWindRecord& rRecord);
