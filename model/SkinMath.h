/*
 * Builds its vector operations from a few small inline functions that return new values; AddTo and
 * Normalise change their argument instead. Lengths and normalising rest on Dot through LengthSq.
 */
#pragma once
// Small single-precision vector helpers for the skin sources. Internal to model/Skin*.cpp.

#include "eye/EyeMath.h"

#include <cmath>

namespace SkinMath
{
inline EyeVec3 Make(float fX, float fY, float fZ)
{
    EyeVec3 v;
    v.x = fX;
    v.y = fY;
    v.z = fZ;
    return v;
}

inline EyeVec3 Add(const EyeVec3& a, const EyeVec3& b)
{
    return Make(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline EyeVec3 Sub(const EyeVec3& a, const EyeVec3& b)
{
    return Make(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline EyeVec3 Scale(const EyeVec3& a, float f)
{
    return Make(a.x * f, a.y * f, a.z * f);
}

inline void AddTo(EyeVec3& a, const EyeVec3& b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}

inline float Dot(const EyeVec3& a, const EyeVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The order of the arguments sets the sign: X cross Y gives Z, Y cross X gives -Z.
inline EyeVec3 Cross(const EyeVec3& a, const EyeVec3& b)
{
    return Make(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Enough for comparing lengths, as it saves the square root.
inline float LengthSq(const EyeVec3& a)
{
    return Dot(a, a);
}

inline float Length(const EyeVec3& a)
{
    return std::sqrt(LengthSq(a));
}

// Divides by the length unless the squared length is exactly 0: a zero vector stays zero.
inline EyeVec3 Normalised(const EyeVec3& a)
{
    const float fLengthSq = LengthSq(a);
    if (fLengthSq == 0.0f)
        return a;
    const float fLength = std::sqrt(fLengthSq);
    return Make(a.x / fLength, a.y / fLength, a.z / fLength);
}

inline void Normalise(EyeVec3& a)
{
    a = Normalised(a);
}

// fT is not clamped: from 2 to 6, 0.25 gives 3 and 1.5 runs on to 8.
inline float Lerp(float fA, float fB, float fT)
{
    return fA + (fB - fA) * fT;
}

// Works on each component through the scalar overload above, so values outside 0 to 1 extrapolate
// here too.
inline EyeVec3 Lerp(const EyeVec3& a, const EyeVec3& b, float fT)
{
    return Make(Lerp(a.x, b.x, fT), Lerp(a.y, b.y, fT), Lerp(a.z, b.z, fT));
}

inline EyeVec2 Lerp(const EyeVec2& a, const EyeVec2& b, float fT)
{
    EyeVec2 v;
    v.x = Lerp(a.x, b.x, fT);
    v.y = Lerp(a.y, b.y, fT);
    return v;
}
} // namespace SkinMath
