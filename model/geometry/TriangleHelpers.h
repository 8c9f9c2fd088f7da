#pragma once
#include "eye/EyeMath.h"

// The point of triangle (a, b, c) closest to p, found by the vertex, edge and face regions of the
// triangle. A point beyond a corner gets that corner exactly.
EyeVec3 ClosestPointOnTriangle(const EyeVec3& a, const EyeVec3& b, const EyeVec3& c, const EyeVec3& p);

// Whether p lies inside triangle (a, b, c) or on its border, tested in 3D: p must lie on the same
// side of each edge as the opposite corner. A triangle with two equal corners contains nothing.
bool IsPointInTriangle(const EyeVec3& p, const EyeVec3& a, const EyeVec3& b, const EyeVec3& c);
