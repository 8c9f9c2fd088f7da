#pragma once
// One sample of a generated node's spine: a local frame, a position and what the geometry builders
// hang on it. Spine and branch nodes fill arrays of these; generators attached to a spine read them
// (the placement reads the radius of a spine end).

#include "eye/EyeMath.h"

#include <cstdint>

struct SSpinePoint
{
    // Identity frame, the default branch-wind block of the active window's wind mode, no ring, no
    // frond range, black with full alpha; every other field 0 (displacement scale 1).
    SSpinePoint();

    // Writes into rOut the point a fraction fT of the way from rA to rB (fT is not clamped): the frame
    // is blended and orthonormalised, positions, lengths, radii and texture V are blended, the ring
    // range is rA's, the frond range empty, the wind block blended for the wind mode and each colour
    // channel blended on its own. The first index and the flag bits keep their defaults.
    static void Interpolate(SSpinePoint& rOut, const SSpinePoint& rA, const SSpinePoint& rB, float fT,
                            int nWindMode);

    // A child's place a fraction fT of the way from rFrom to rTo (fT in [0, 1]): the blended position,
    // the blended and orthonormalised frame turned fAngle turns about its third axis, the distance along
    // the spine there, and 0.85 of the blended radius (the child's start radius).
    static void PlaceChild(const SSpinePoint& rFrom, const SSpinePoint& rTo, float fT, float fAngle,
                           EyeVec3& rvPosition, EyeMatrix3& rmatFrame, float& rfDistance, float& rfRadius);

    // Rows: two cross-section axes, then the growth direction.
    EyeMatrix3 m_mOrientation;
    // The branch-wind block of twelve floats.
    float m_sBranchWind[12] = {};
    EyeVec3 m_vPosition;
    EyeVec3 m_vOffset;
    float m_fAuxiliary = 0.0f;
    // Length of the spine from point 0 to here, and that over the whole length.
    float m_fDistance = 0.0f;
    float m_fPercent = 0.0f;
    float m_fDisplacementScale = 1.0f;
    float m_fRadius = 0.0f;
    float m_fUnscaledRadius = 0.0f;
    int32_t m_nRingStart = -1;
    int32_t m_nRingCount = 0;
    int32_t m_nFrondStart = -1;
    int32_t m_nFrondCount = 0;
    float m_fTexV = 0.0f;
    float m_fTexVBase = 0.0f;
    float m_fTexVDetail = 0.0f;
    uint32_t m_uiFirstIndex = 0;
    uint32_t m_uiColor = 0xFF000000u;
    uint8_t m_bFrondSkipped : 1 = 0;
    uint8_t m_bFlag1 : 1 = 0;
};

static_assert(sizeof(SSpinePoint) == 172, "SSpinePoint is a 172-byte record");
