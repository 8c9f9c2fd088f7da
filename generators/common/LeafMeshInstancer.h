#pragma once
// InstanceLeafMesh: writes one copy of one level of a mesh asset into a skin as a leaf: crossed, noised,
// scaled, folded, curled and twisted in leaf space, sized, mirrored, turned into the leaf frame and
// moved to the leaf's position, with its frame vectors, wind data, anchor, packed direction and colour.
// The leaf-mesh, batched-leaf and card kinds fill an SLeafState and call it.

#include "eye/EyeMath.h"

#include <cstdint>

class CNode;
class CSkin;
class EyeBezierSpline;
struct SMeshInfo;

// A curve pair is a curve with an optional profile; a missing pair means "full effect" (1) except
// where a field says otherwise.
struct SLeafState
{
    float m_aBranchWind[12] = {};
    float m_fWindLevel1 = 0.0f;
    float m_fWindLevel2 = 0.0f;
    float m_fSize = 1.0f;
    bool m_bUseActualSize = false;
    bool m_bQuads = false;
    EyeVec3 m_vPosition;
    float m_fWindWeight = 0.0f;
    // Without a weight curve the wind weight is m_fWindWeight; without a cross curve nothing is added.
    const EyeBezierSpline* m_pWindWeightCurve = nullptr;
    const EyeBezierSpline* m_pWindWeightProfile = nullptr;
    const EyeBezierSpline* m_pWindCrossCurve = nullptr;
    const EyeBezierSpline* m_pWindCrossProfile = nullptr;
    float m_fWindDirection = 0.0f;
    float m_fRandom1 = 0.0f;
    float m_fRandom2 = 0.0f;
    int32_t m_nNoiseSeed = 0;
    float m_fNoiseAmount = 0.0f;
    const EyeBezierSpline* m_pNoiseCurve = nullptr;
    const EyeBezierSpline* m_pNoiseProfile = nullptr;
    float m_fNoiseFrequency = 1.0f;
    float m_fCurl = 0.0f;
    float m_fFold = 0.0f;
    const EyeBezierSpline* m_pFoldCurve = nullptr;
    const EyeBezierSpline* m_pFoldProfile = nullptr;
    bool m_bMirror = false;
    EyeVec3 m_vMotion;
    float m_fGrowthSpeed = 0.0f;
    EyeVec3 m_vScale{1.0f, 1.0f, 1.0f};
    float m_fTwist = 0.0f;
    const EyeBezierSpline* m_pTwistCurve = nullptr;
    const EyeBezierSpline* m_pTwistProfile = nullptr;
    float m_fRandom = 0.0f;
    float m_fCollisionWeight = 1.0f;
    CNode* m_pNode = nullptr;
    bool m_bCross = false;
    EyeVec3 m_vParentColor;
    EyeVec3 m_vColorValue{1.0f, 1.0f, 1.0f};
    float m_fAssetColorContribution = 0.0f;
    bool m_bAddAssetColor = false;
    const EyeBezierSpline* m_pColorCurves[3] = {};
    const EyeBezierSpline* m_pContributionCurve = nullptr;
    const EyeBezierSpline* m_pColorProfiles[3] = {};
    const EyeBezierSpline* m_pContributionProfile = nullptr;
    EyeVec3 m_vPositionOffset;
};

// Writes the vertices of level nLevel of the mesh to uiFirst.. of the skin, which must already hold
// them. Side records: (0, 0, 0, 1) occlusion, the second texture coordinates, the motion vector in
// generator data 0, the collision weight in generator data 1 and the final position in generator data 2.
// False (nothing written) when the level does not exist or the skin is too small.
bool InstanceLeafMesh(const SMeshInfo& sMesh, uint32_t uiFirst, CSkin& rSkin, int nLevel,
                      const EyeMatrix3& matFrame, const SLeafState& sState, bool bVertexColors,
                      int nWindMode);
