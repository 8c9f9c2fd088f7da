#pragma once
// Normal passes shared by the leaf-like kinds: they turn the vertex frames of a range of skin vertices
// so that the lighting reads as one puffy crown or one flat card rather than as separate leaves.

#include "eye/EyeMath.h"

#include <cstdint>

class CSkin;

// Leans each vertex frame away from vPoint by the fraction fAmount of the angle between the normal and
// the direction from the point to the vertex. Vertices with |p - point|^2 < 0.001 x fSize keep their frame.
// vPiecePosition is the caller's leaf position; the pass does not depend on it.
void PuffNormalsFromPoint(float fAmount, const EyeVec3& vPiecePosition, const EyeVec3& vPoint, float fSize,
                          CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount);

// Turns each vertex frame of the range toward world up (0, 0, 1): the normal by the fraction
// pafFractions[i - uiFirst] of the angle between it and up, binormal and tangent with it.
void TurnNormalsTowardWorldUp(const float* pafFractions, CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount);

// Blends every normal and tangent of the range toward the range's average by fAmount, then rebuilds
// binormal = normal x tangent and tangent = binormal x normal. Nothing when either sum is zero.
void UnifyNormals(float fAmount, CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount);
