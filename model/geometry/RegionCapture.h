#pragma once
// Region capture: a length of a roughly tube-shaped mesh (a trunk, a limb) described by a curve of slices
// that runs along the inside of the tube. Centring a point inside the tube by fans of ray pairs, walking
// a curve of a given length through it, projecting points onto the curve and smoothing it. Free
// functions without state; the rays go to the mesh's ray-cast scene (Embree), which its owner builds
// before the first query.

#include "eye/EyeMath.h"

#include <functional>
#include <vector>

class CRayCast;

// One slice of a region curve.
struct SRegionSlice
{
    // Centre of the slice.
    EyeVec3 m_vPosition;
    // Unit tangent of the curve at the slice.
    EyeVec3 m_vDirection;
    // The slice plane: unit normal (the direction) and d = -(normal . position); a point p is in front
    // of the slice when normal . p + d > 0.
    float m_afPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    // Mean half-width of the tube at the slice.
    float m_fRadius = 0.0f;
    // Arc length from the first slice, and that divided by the curve's length.
    float m_fLength = 0.0f;
    float m_fNormalizedLength = 0.0f;
    // Rows: the side axis, the second axis, the tangent.
    EyeMatrix3 m_mFrame;
    // Smallest and largest half-width measured at the slice.
    float m_fMinRadius = 0.0f;
    float m_fMaxRadius = 0.0f;

    float PlaneValue(const EyeVec3& p) const
    {
        return m_afPlane[0] * p.x + m_afPlane[1] * p.y + m_afPlane[2] * p.z + m_afPlane[3];
    }
};

using TRegionCurve = std::vector<SRegionSlice>;

// The curve value of a guide at t in [0, 1] (a node's curve of one of its properties).
using TRegionGuide = std::function<float(float)>;

// Centres a point inside the tube: five sweeps of five fans of ten ray pairs across the axis from
// vToward to the current centre; each fan with a complete pair (both rays hit) moves the centre to the
// mean of its pairs' midpoints. Answers the centre and, in rfMeanRadius, the mean half-width of the last
// fan; pfMin and pfMax (when given) get the extremes of the fifth fans. Without any complete pair the start
// point is answered, the mean radius is 0 and rbFailed is set (it is never cleared).
EyeVec3 ProbeRegionRadius(const EyeVec3& vStart, const EyeVec3& vToward, const CRayCast& rScene,
                          bool& rbFailed, float& rfMeanRadius, float* pfMin, float* pfMax);

// Walks a curve of length fLength from vStart along vDirection through the tube, one probe per step, at
// most nMaxIterations steps, appending its slices to rCurve (the first at vStart). With a guide, positions
// are pulled toward the straight line by the guide's curve value along the walk. rfMeanRadius gets the mean
// slice radius times fVScale. True when the fit failed (iterations used up, a failed probe, fewer than two
// slices, a last slice that did not advance).
bool FitRegionFrame(const CRayCast& rScene, const EyeVec3& vStart, const EyeVec3& vDirection,
                    const EyeVec3& vSideReference, float fLength, float fStep, int nMaxIterations,
                    TRegionCurve& rCurve, float fVScale, float& rfMeanRadius, const TRegionGuide& fnGuide);

// Projects a point onto the curve: the parameter along it (normalised length; above 1 beyond the last
// plane, at or below 0 behind the first), the segment it lies by, the frame and the radii there. Outputs a
// case does not reach keep the caller's values. Points between two planes count only within fRadiusScale
// times the radius of both slices.
void ProjectPointOntoSpine(const EyeVec3& p, float fRadiusScale, const TRegionCurve& rCurve,
                           EyeVec3 avSegment[2], float& rfParameter, EyeMatrix3& rmatFrame, float* pfMin,
                           float* pfMax);

// Whether the point lies between two consecutive slice planes within fRadiusScale times the radius of
// either slice.
bool IsPointNearSpine(const EyeVec3& p, float fRadiusScale, const TRegionCurve& rCurve);

// Lengths from the positions: the first 0, each further one the running distance, normalised by the total.
void RecomputeSliceLengths(TRegionCurve& rCurve);

// Directions, planes and frames from the positions, from slice nFirst on (each frame rolled toward its
// old side axis), then the lengths.
void RebuildSliceFrames(TRegionCurve& rCurve, size_t nFirst);

// nIterations passes moving each interior slice halfway toward the mean of its neighbours, then
// RebuildSliceFrames from nFirst; nothing for fewer than three slices.
void RelaxSlices(TRegionCurve& rCurve, int nIterations, size_t nFirst);

// Draws a region curve: its slices as dots (white under the colour of the state), a dotted line through
// them, and with bTubes the tube of each segment (radius times fScale) in afColour; bSelected adds the
// tube's yellow wire frame. A failed curve is red and has no tube. bFirstPoint and bLastPoint include the
// end slices among the dots. Immediate-mode OpenGL in the current context.
void DrawRegionCapture(const TRegionCurve& rCurve, const float afColour[3], bool bFailed, float fScale,
                       bool bSelected, bool bTubes, bool bFirstPoint, bool bLastPoint);
