#pragma once
// Geometry on lists of 3D points that turns drawn or computed strokes into curves.

#include "eye/EyeMath.h"

#include <vector>

// Control-point styles of FitCurveToPolyline; any other value behaves as Smooth.
enum EControlPointStyle
{
    CONTROL_POINT_CORNER = 0,
    CONTROL_POINT_LINEAR = 1,
    CONTROL_POINT_SMOOTH = 2,
};

// Replaces aOutput by nCount points spaced evenly by arc length along aInput, the first and last
// equal to the input's first and last points; nCount -1 keeps the input's number of points.
// Answers the input's total length. aOutput must be a different list from aInput.
float ResamplePolyline(const std::vector<EyeVec3>& aInput, std::vector<EyeVec3>& aOutput, int nCount);

// Fits a chain of cubic Bezier segments to the polyline. aChain is replaced by P0, O0, I1, P1, O1, ...,
// I(k-1), P(k-1) (control points with their outgoing and incoming handles, 3k - 2 entries). The
// answer holds, per control point, its index in the evenly resampled copy of the input (which has
// as many points as the input). fScalar >= 0 sets how many control points are kept (larger: more);
// nStyle is an EControlPointStyle; bForceUpwardStart turns the first outgoing handle towards +Z.
std::vector<int> FitCurveToPolyline(std::vector<EyeVec3>& aChain, const std::vector<EyeVec3>& aPolyline,
                                    float fScalar, int nStyle, bool bForceUpwardStart);

// Replaces aOutput by nCount points of the chain's curve (3k + 1 entries for k segments) at evenly
// spaced parameters from 0 to 1.
void SampleBezierControlPoints(const std::vector<EyeVec3>& aChain, int nCount, std::vector<EyeVec3>& aOutput);

// Ordering of points that treats coordinates closer than a tolerance as equal (x, then y, then z);
// the key comparison of maps that weld coincident vertices.
class CompareVec3WithTolerance
{
  public:
    explicit CompareVec3WithTolerance(float fTolerance = 0.0f) : m_fTolerance(fTolerance) {}
    bool operator()(const EyeVec3& a, const EyeVec3& b) const;

  private:
    float m_fTolerance;
};
