#pragma once
// Curves the property and snapshot tests build their cases from.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMath.h"

// A curve of constant height h over 0..1.
inline EyeBezierSpline FlatCurve(float h)
{
    EyeBezierSpline cCurve;
    cCurve.AddControlPoint(EyeVec2(0.0f, h), EyeVec2(1.0f, 0.0f), 0.1f);
    cCurve.AddControlPoint(EyeVec2(1.0f, h), EyeVec2(1.0f, 0.0f), 0.1f);
    return cCurve;
}
