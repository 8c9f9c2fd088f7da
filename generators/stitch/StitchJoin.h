#pragma once
// The placement a stitch's join operations read: the stitch centre and frame, its radius, the bottom and
// top of the stitch along its axis and the three cut planes, with the values of the node that shape the
// cuts. Taken from the node after its ring fit (CStitchNode::GetJoinFrame).

#include "eye/EyeMath.h"
#include "model/geometry/MeshClip.h"

struct SStitchJoinFrame
{
    // Centre C and frame (rows X, Y, Z; Z points out of the parent along the child).
    EyeVec3 m_vCenter;
    EyeMatrix3 m_mFrame;
    // Stitch radius R.
    float m_fRadius = 1.0f;
    // Bottom and top of the stitch along Z.
    EyeVec3 m_vP0;
    EyeVec3 m_vP1;
    // Plane 0: normal Z through P0; plane 1: normal Z through P1; plane 2: normal -Z through P1.
    SPlane m_aPlanes[3];
    // "Settings:Height" x R, the clearance radius H = "Settings:Clearance" x R and the cone widening S =
    // "Settings:Clearance spread" / 10.
    float m_fHeight = 0.0f;
    float m_fClearance = 1.2f;
    float m_fSpread = 0.0f;
    // "Settings:Weld Scale:Position" and "Settings:Weld Scale:UV".
    float m_fWeldPositionScale = 1.0f;
    float m_fWeldUvScale = 1.0f;
    // The model's wind mode (vertex interpolation and default wind blocks).
    int m_nWindMode = 0;

    EyeVec3 AxisX() const { return m_mFrame.GetRow(0); }
    EyeVec3 AxisZ() const { return m_mFrame.GetRow(2); }
};
