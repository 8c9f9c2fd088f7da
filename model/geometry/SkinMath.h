#pragma once
// Linear interpolation in single precision, p + (q - p) t, for the skin sources.

#include "eye/EyeMath.h"

namespace SkinMath
{
inline float Lerp(float fA, float fB, float fT)
{
    return fA + (fB - fA) * fT;
}

inline EyeVec3 Lerp(const EyeVec3& a, const EyeVec3& b, float fT)
{
    return EyeVec3(Lerp(a.x, b.x, fT), Lerp(a.y, b.y, fT), Lerp(a.z, b.z, fT));
}

inline EyeVec2 Lerp(const EyeVec2& a, const EyeVec2& b, float fT)
{
    return EyeVec2(Lerp(a.x, b.x, fT), Lerp(a.y, b.y, fT));
}
} // namespace SkinMath
