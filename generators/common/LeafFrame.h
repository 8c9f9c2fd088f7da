#pragma once
// Orientation steps shared by the leaf-like kinds (leaf meshes, batched leaves, cards). Each turns a
// leaf frame in place: rows 0, 1, 2 are the leaf's X, Y (base to tip) and Z (out) axes in model space.
// The callers compute the fractions from their own properties; these functions only do the geometry.

#include "eye/EyeMath.h"

// Tilts Z toward world up by the fraction sky, folds about the frame's X axis by the fraction fold of
// the angle between Y and vDirection, then turns about Z by align quarter turns and about Y by face half
// turns (the other way round when flipped).
void ApplyLocalOrientation(EyeMatrix3& rmatFrame, float fSky, float fFold, float fAlign, float fFace,
                           bool bFlipped, const EyeVec3& vDirection);

// Tilts Z toward the direction from vOrigin to vTarget by the fraction parent, then rolls the frame about
// its own Y axis so that Z turns the fraction sky of the way toward world up.
void ApplyParentSensitivity(EyeMatrix3& rmatFrame, float fSky, float fParent, const EyeVec3& vTarget,
                            const EyeVec3& vOrigin);

// The final adjustments: up half turns about X, out and right half turns about Z and Y (mirrored when
// flipped), then bends -Y toward world up by the fraction droop (the sky blend). bReserved is a flag
// some callers hand on (cards pass false); the turns do not depend on it.
void OrientLeafFrame(EyeMatrix3& rmatFrame, float fUp, float fRight, float fOut, float fDroop, bool bFlipped,
                     bool bReserved);

// Turns every row r of the frame about the unit axis by the right-handed rotation of fDegrees.
void TurnFrameAboutAxis(EyeMatrix3& rmatFrame, const EyeVec3& vAxis, float fDegrees);

// Turns the frame's rows by the rotation that carries the direction vFrom onto the direction vTo, when
// the angle between them exceeds 1e-7 degrees (the angle is taken from atan2 of the cross and dot
// products, so that turns far below what acos can resolve in floats are still made). Opposite
// directions turn 180 degrees about an axis normal to vFrom. Nothing when either has zero length.
void TurnFrameOntoDirection(EyeMatrix3& rmatFrame, const EyeVec3& vFrom, const EyeVec3& vTo);
