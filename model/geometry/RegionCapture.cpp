/*
 * Fits a curve of slices through the inside of a tube-shaped mesh by ray casting, then measures
 * points against that curve. FitRegionFrame steps forward from a start point and lets
 * ProbeRegionRadius centre each step and measure its half-widths; a kept position becomes a slice
 * with a direction, a plane and a frame rolled from the slice before. ProjectPointOntoSpine and
 * IsPointNearSpine use those planes and radii to find the two slices a point lies between. Moving
 * positions makes planes, frames and lengths stale, so RelaxSlices ends in RebuildSliceFrames, and
 * that in RecomputeSliceLengths. All state lives in the caller's curve.
 */
#include "model/geometry/RegionCapture.h"

#include "model/geometry/RayCast.h"
#include "model/graph/NodeServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// The identity turned so that (0, 0, 1) lands on vDirection, rolled so that row 0 turns toward vSide.
EyeMatrix3 FrameAlong(const EyeVec3& vDirection, const EyeVec3& vSide)
{
    EyeMatrix3 m;
    RotateByVectorToVector(vDirection, EyeVec3(0.0f, 0.0f, 1.0f), m);
    RollFrameTowardVector(vSide, m.GetRow(0), vDirection, m);
    return m;
}

// The normal is normalised in a copy, so the plane value of a point is its signed distance. Normal
// (0, 0, 2) through (0, 0, 5) is stored as (0, 0, 1, -5), and the point (0, 0, 7) then gives 2.
void SetPlane(SRegionSlice& rSlice, const EyeVec3& vNormal, const EyeVec3& vPoint)
{
    EyeVec3 n = vNormal;
    n.Normalize();
    rSlice.m_afPlane[0] = n.x;
    rSlice.m_afPlane[1] = n.y;
    rSlice.m_afPlane[2] = n.z;
    rSlice.m_afPlane[3] = -n.Dot(vPoint);
}

// Distance from p to the segment ab.
float SegmentDistance(const EyeVec3& p, const EyeVec3& a, const EyeVec3& b)
{
    const EyeVec3 ab = b - a;
    const float fLength2 = ab.Dot(ab);
    // A segment without length would divide by zero; t = 0 makes the result the distance to a.
    float t = fLength2 > 0.0f ? (p - a).Dot(ab) / fLength2 : 0.0f;
    // Past either end the nearest point is the end itself. With a at the origin, b = (0, 0, 4) and
    // p = (3, 0, 8), t is 2, clamped to 1, and the distance is 5.
    t = std::clamp(t, 0.0f, 1.0f);
    return (p - (a + ab * t)).Length();
}

EyeVec3 UnitOrZero(const EyeVec3& v)
{
    EyeVec3 u = v;
    u.Normalize();
    return u;
}
} // namespace

EyeVec3 ProbeRegionRadius(const EyeVec3& vStart, const EyeVec3& vToward, const CRayCast& rScene,
                          bool& rbFailed, float& rfMeanRadius, float* pfMin, float* pfMax)
{
    EyeVec3 vCentre = vStart;
    float fMin = FLT_MAX;
    float fMax = -FLT_MAX;
    float fPhase = 0.0f;
    float fMean = 0.0f;
    bool bFound = false;
    for (int nSweep = 0; nSweep < 5; ++nSweep)
    {
        // The axis is taken anew for each sweep because the centre has moved; the five fans of a
        // sweep share one frame.
        const EyeVec3 vAxis = UnitOrZero(vCentre - vToward);
        EyeMatrix3 mFan;
        RotateByVectorToVector(vAxis, EyeVec3(0.0f, 0.0f, 1.0f), mFan);
        const EyeVec3 vRow0 = mFan.GetRow(0);
        const EyeVec3 vRow1 = mFan.GetRow(1);
        for (int nFan = 0; nFan < 5; ++nFan)
        {
            EyeVec3 vSum;
            int nPairs = 0;
            float fHalfSum = 0.0f;
            int nHalves = 0;
            // Half a turn is enough, as each direction is also shot backwards.
            for (float u = 0.0f; u < 1.0f; u += 0.1f)
            {
                const float fAngle = u * c_fPi + fPhase;
                const EyeVec3 d = vRow0 * std::cos(fAngle) + vRow1 * std::sin(fAngle);
                SRayHit sA, sB;
                // A ray that leaves through a hole has no opposite wall to be centred against, so
                // the whole pair is dropped.
                if (!rScene.Intersect(vCentre, d, sA, FLT_MAX) ||
                    !rScene.Intersect(vCentre, d * -1.0f, sB, FLT_MAX))
                    continue;
                vSum += (sA.m_vPosition + sB.m_vPosition) * 0.5f;
                ++nPairs;
                // Only the fifth fan measures, after four fans have moved the centre. The sum
                // starts again with each fan, while fMin and fMax run on over all five sweeps.
                if (nFan == 4)
                {
                    const float fHalf = (sA.m_vPosition - sB.m_vPosition).Length() * 0.5f;
                    fHalfSum += fHalf;
                    ++nHalves;
                    fMin = std::min(fMin, fHalf);
                    fMax = std::max(fMax, fHalf);
                }
            }
            if (nPairs > 0)
            {
                // The next fan shoots from here. One pair hitting at x = -1 and x = 3 moves the
                // centre to x = 1 and has a half-width of 2.
                vCentre = vSum * (1.0f / static_cast<float>(nPairs));
                bFound = true;
            }
            fMean = nHalves > 0 ? fHalfSum / static_cast<float>(nHalves) : 0.0f;
            // The small turn keeps fans from repeating the same directions; it runs on across
            // sweeps and is about 0.8 radians at the last fan.
            fPhase += 0.0333f;
        }
    }
    // pfMin and pfMax are not written on this path, so the caller's values stand.
    if (!bFound)
    {
        rfMeanRadius = 0.0f;
        rbFailed = true;
        return vStart;
    }
    rfMeanRadius = fMean;
    if (pfMin != nullptr)
        *pfMin = fMin;
    if (pfMax != nullptr)
        *pfMax = fMax;
    return vCentre;
}

// Each iteration tries one candidate ahead of the last slice, and either appends it or tries again
// farther out from the same slice. An overshooting last slice is then pulled back to fLength.
bool FitRegionFrame(const CRayCast& rScene, const EyeVec3& vStart, const EyeVec3& vDirection,
                    const EyeVec3& vSideReference, float fLength, float fStep, int nMaxIterations,
                    TRegionCurve& rCurve, float fVScale, float& rfMeanRadius, const TRegionGuide& fnGuide)
{
    const float b = std::min(0.25f * fLength, fStep);
    const EyeMatrix3 mStart = FrameAlong(vDirection, vSideReference);
    SRegionSlice sFirst;
    sFirst.m_vPosition = vStart;
    sFirst.m_vDirection = UnitOrZero(mStart.GetRow(2));
    SetPlane(sFirst, sFirst.m_vDirection, vStart);
    sFirst.m_mFrame = mStart;
    rCurve.push_back(sFirst);
    // The curve may already hold slices, so this fit's own are found by index; a reference would
    // not survive a push_back that reallocates.
    const size_t nFirst = rCurve.size() - 1;

    rfMeanRadius = 0.0f;
    float m = 1.0f;
    float fRunning = 0.0f;
    float fRadiusSum = 0.0f;
    int nRadiusCount = 0;
    int nIterations = 0;
    bool bFailed = false;
    const float fGuideSpan = fLength - b;
    if (fLength > 0.0f)
    {
        do
        {
            if (nIterations >= nMaxIterations || bFailed)
                break;
            ++nIterations;
            const SRegionSlice sLast = rCurve.back();
            // Wide tubes get longer steps: with b = 2 and a last radius of 12 the step is 3, with
            // a radius of 4 it is 2. The multiplier m stretches it after a rejected candidate.
            const float fThisStep = std::max(0.25f * sLast.m_fRadius, b);
            const EyeVec3 vCandidate = sLast.m_vPosition + sLast.m_vDirection * (fThisStep * m);
            SRegionSlice sNew;
            const EyeVec3 vCentre = ProbeRegionRadius(vCandidate, sLast.m_vPosition, rScene, bFailed,
                                                      sNew.m_fRadius, &sNew.m_fMinRadius, &sNew.m_fMaxRadius);
            EyeVec3 vPosition = vCandidate;
            // The first iteration keeps its candidate uncentred, so the curve leaves the start
            // exactly along the given direction.
            if (nIterations > 1)
            {
                vPosition = vCentre;
                if (fnGuide && fGuideSpan > 0.0f)
                {
                    // a is the walked length if the centre were taken, and t maps b..fLength to
                    // 0..1: with fLength = 10 and b = 2, a = 6 gives 0.5. A guide value of 0 stays
                    // on the centre, 1 goes to the straight line. vDirection is used at the length
                    // it was passed with, so a is a distance along it only for a unit vector.
                    const float a = (vCentre - sLast.m_vPosition).Length() + fRunning;
                    const float t = std::clamp((a - b) / fGuideSpan, 0.0f, 1.0f);
                    const float h = fnGuide(t);
                    vPosition = vCentre + ((vStart + vDirection * a) - vCentre) * h;
                }
            }
            sNew.m_vPosition = vPosition;
            sNew.m_vDirection = UnitOrZero(vPosition - sLast.m_vPosition);
            SetPlane(sNew, sNew.m_vDirection, vPosition);
            // Rolling toward the previous side axis keeps neighbouring frames from twisting
            // against each other.
            sNew.m_mFrame = FrameAlong(sNew.m_vDirection, sLast.m_mFrame.GetRow(0));
            const float fAdvance = (vPosition - sLast.m_vPosition).Length();
            fRunning += fAdvance;
            sNew.m_fLength = fRunning;
            // A slice must lie in front of the last plane and at least a quarter radius on, or the
            // curve could fold back or bunch up.
            if (sLast.PlaneValue(vPosition) > 0.0f && fAdvance >= 0.25f * sLast.m_fRadius)
            {
                m = 1.0f;
                fRadiusSum += sNew.m_fRadius;
                ++nRadiusCount;
                if (nIterations == 1)
                {
                    // The first slice stays at the start the user chose; the probe gives only its radius.
                    SRegionSlice& rFirst = rCurve[nFirst];
                    // The second argument is one unit behind the start, so the probe's fans lie
                    // across the new direction. rFirst must be finished with before the push_back
                    // below, which may move the slices.
                    ProbeRegionRadius(rFirst.m_vPosition, rFirst.m_vPosition - sNew.m_vDirection, rScene,
                                      bFailed, rFirst.m_fRadius, &rFirst.m_fMinRadius, &rFirst.m_fMaxRadius);
                    fRadiusSum += rFirst.m_fRadius;
                    ++nRadiusCount;
                }
                rCurve.push_back(sNew);
            }
            else
                m += 1.0f;
        } while (fLength > fRunning);
        if (nIterations >= nMaxIterations || bFailed)
            bFailed = true;
    }
    else
        bFailed = true;

    const size_t nSlices = rCurve.size() - nFirst;
    // Without two slices of rising length there is nothing to interpolate, and the division below
    // could be by zero. The appended slices stay and rfMeanRadius is 0.
    if (nSlices < 2 || !(rCurve.back().m_fLength > rCurve[rCurve.size() - 2].m_fLength))
        return true;
    SRegionSlice& rLast = rCurve.back();
    const SRegionSlice& rPrevious = rCurve[rCurve.size() - 2];
    if (rLast.m_fLength > fLength)
    {
        // With lengths 8 and 12 and fLength = 10, t is 0.5. The slice moves along its own segment,
        // so its direction holds and only the plane offset changes.
        const float t = (fLength - rPrevious.m_fLength) / (rLast.m_fLength - rPrevious.m_fLength);
        rLast.m_vPosition = rPrevious.m_vPosition + (rLast.m_vPosition - rPrevious.m_vPosition) * t;
        rLast.m_fRadius = rPrevious.m_fRadius + (rLast.m_fRadius - rPrevious.m_fRadius) * t;
        SetPlane(rLast, rLast.m_vDirection, rLast.m_vPosition);
        // Must come before the next line, which overwrites the overshooting length it reads.
        fRunning -= rLast.m_fLength - fLength;
        rLast.m_fLength = fLength;
    }
    for (size_t i = nFirst; i < rCurve.size(); ++i)
        rCurve[i].m_fNormalizedLength = fRunning > 0.0f ? rCurve[i].m_fLength / fRunning : 0.0f;
    // The last slice counts with its measured radius, not the interpolated one.
    rfMeanRadius = (nRadiusCount > 0 ? fRadiusSum / static_cast<float>(nRadiusCount) : 0.0f) * fVScale;
    return bFailed;
}

void ProjectPointOntoSpine(const EyeVec3& p, float fRadiusScale, const TRegionCurve& rCurve,
                           EyeVec3 avSegment[2], float& rfParameter, EyeMatrix3& rmatFrame, float* pfMin,
                           float* pfMax)
{
    if (rCurve.size() < 2)
    {
        rfParameter = 1.0f;
        return;
    }
    for (size_t i = 0; i + 1 < rCurve.size(); ++i)
    {
        const SRegionSlice& A = rCurve[i];
        const SRegionSlice& B = rCurve[i + 1];
        const float c = B.PlaneValue(p);
        const float a = A.PlaneValue(p);
        // In front of A and behind or on B: a point exactly on a shared plane belongs to the
        // segment that ends there. The first segment that passes both tests wins.
        if (c > 0.0f || !(a > 0.0f))
            continue;
        const float d = SegmentDistance(p, A.m_vPosition, B.m_vPosition);
        if (!(d < fRadiusScale * A.m_fRadius && d < fRadiusScale * B.m_fRadius))
            continue;
        const EyeVec3 nA(A.m_afPlane[0], A.m_afPlane[1], A.m_afPlane[2]);
        const EyeVec3 nB(B.m_afPlane[0], B.m_afPlane[1], B.m_afPlane[2]);
        // The two planes need not be parallel, so the point is dropped onto each and the gap
        // between the feet is the local thickness. With a = 1 and c = -3 on parallel planes, the
        // gap is 4 and t is 0.25; normalised lengths 0.2 and 0.4 then give 0.25.
        const EyeVec3 pA = p - nA * a;
        const EyeVec3 pB = p - nB * c;
        const float fGap = (pA - pB).Length();
        const float t = fGap > 0.0f ? a / fGap : 0.0f;
        rfParameter = A.m_fNormalizedLength + (B.m_fNormalizedLength - A.m_fNormalizedLength) * t;
        avSegment[0] = A.m_vPosition;
        avSegment[1] = B.m_vPosition;
        rmatFrame = A.m_mFrame;
        if (pfMin != nullptr)
            *pfMin = A.m_fMinRadius + (B.m_fMinRadius - A.m_fMinRadius) * t;
        if (pfMax != nullptr)
            *pfMax = A.m_fMaxRadius + (B.m_fMaxRadius - A.m_fMaxRadius) * t;
        return;
    }
    const SRegionSlice& rLast = rCurve.back();
    const SRegionSlice& rFirst = rCurve.front();
    const float e = rLast.PlaneValue(p);
    if (e > 0.0f)
    {
        // A point 2 beyond the last plane of a curve of length 10 gets 1.2; 3 behind the first
        // plane gives -0.3 further down.
        rfParameter = 1.0f + (rLast.m_fLength > 0.0f ? e / rLast.m_fLength : 0.0f);
        avSegment[0] = rCurve[rCurve.size() - 2].m_vPosition;
        avSegment[1] = rLast.m_vPosition;
        rmatFrame = rLast.m_mFrame;
        if (pfMin != nullptr)
            *pfMin = rLast.m_fMinRadius;
        if (pfMax != nullptr)
            *pfMax = rLast.m_fMaxRadius;
        return;
    }
    const float f = rFirst.PlaneValue(p);
    if (!(f > 0.0f))
    {
        rfParameter = rLast.m_fLength > 0.0f ? -(std::fabs(f) / rLast.m_fLength) : 0.0f;
        avSegment[0] = rFirst.m_vPosition;
        avSegment[1] = rCurve[1].m_vPosition;
        rmatFrame = rFirst.m_mFrame;
        if (pfMin != nullptr)
            *pfMin = rFirst.m_fMinRadius;
        if (pfMax != nullptr)
            *pfMax = rFirst.m_fMaxRadius;
        return;
    }
    // Left over are points between the end planes but outside the radius test: the parameter is 1
    // and no segment, frame or radius is written.
    rfParameter = 1.0f;
}

bool IsPointNearSpine(const EyeVec3& p, float fRadiusScale, const TRegionCurve& rCurve)
{
    if (rCurve.size() < 2)
        return false;
    for (size_t i = 0; i + 1 < rCurve.size(); ++i)
    {
        const SRegionSlice& A = rCurve[i];
        const SRegionSlice& B = rCurve[i + 1];
        if (B.PlaneValue(p) > 0.0f || !(A.PlaneValue(p) > 0.0f))
            continue;
        const float d = SegmentDistance(p, A.m_vPosition, B.m_vPosition);
        // One radius is enough here, where ProjectPointOntoSpine asks for both: with radii 1 and
        // 3, scale 1 and a distance of 2, the point is near but is not projected.
        if (d < fRadiusScale * A.m_fRadius || d < fRadiusScale * B.m_fRadius)
            return true;
    }
    return false;
}

void RecomputeSliceLengths(TRegionCurve& rCurve)
{
    if (rCurve.empty())
        return;
    rCurve[0].m_fLength = 0.0f;
    rCurve[0].m_fNormalizedLength = 0.0f;
    for (size_t i = 1; i < rCurve.size(); ++i)
        rCurve[i].m_fLength =
            rCurve[i - 1].m_fLength + (rCurve[i].m_vPosition - rCurve[i - 1].m_vPosition).Length();
    const float fTotal = rCurve.back().m_fLength;
    if (fTotal > 0.0f)
        for (size_t i = 1; i < rCurve.size(); ++i)
            rCurve[i].m_fNormalizedLength = rCurve[i].m_fLength / fTotal;
}

// Each slice now points to the next one, where the fit pointed it away from the previous; the last
// has no next and is rebuilt whatever nFirst is.
void RebuildSliceFrames(TRegionCurve& rCurve, size_t nFirst)
{
    if (rCurve.size() < 2)
        return;
    auto Rebuild = [](SRegionSlice& rSlice, const EyeVec3& vDirection)
    {
        rSlice.m_vDirection = vDirection;
        SetPlane(rSlice, vDirection, rSlice.m_vPosition);
        rSlice.m_mFrame = FrameAlong(vDirection, rSlice.m_mFrame.GetRow(0));
    };
    for (size_t i = nFirst; i + 1 < rCurve.size(); ++i)
        Rebuild(rCurve[i], UnitOrZero(rCurve[i + 1].m_vPosition - rCurve[i].m_vPosition));
    const size_t n = rCurve.size();
    Rebuild(rCurve[n - 1], UnitOrZero(rCurve[n - 1].m_vPosition - rCurve[n - 2].m_vPosition));
    RecomputeSliceLengths(rCurve);
}

void RelaxSlices(TRegionCurve& rCurve, int nIterations, size_t nFirst)
{
    if (rCurve.size() < 3)
        return;
    for (int n = 0; n < nIterations; ++n)
    {
        // Reading neighbours from a copy makes a pass independent of slice order. The ends never
        // move, so with three slices a middle one 4 off the line is 2 off after one pass and 1
        // after two.
        const TRegionCurve vCopy = rCurve;
        for (size_t i = 1; i + 1 < rCurve.size(); ++i)
        {
            const EyeVec3 vMean = (vCopy[i - 1].m_vPosition + vCopy[i + 1].m_vPosition) * 0.5f;
            rCurve[i].m_vPosition = rCurve[i].m_vPosition + (vMean - rCurve[i].m_vPosition) * 0.5f;
        }
    }
    // nFirst limits only the rebuilt frames; the passes above move interior slices before it too.
    RebuildSliceFrames(rCurve, nFirst);
}
