// The measures of sketched strokes (length, start angle, droop, wiggle), their ancestor samples, and
// the summary of one stroke level that a generator is fitted to.
#include "editors/Sketch.h"

#include "eye/EyeBezierSpline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Start value for the maximum searches: the lowest finite float, so the first real measure
// replaces it. A maximum that still holds it has met no stroke.
constexpr float c_fLowest = -3.4028235e38f;
// Curves of a level are compared and summed at this many even positions: 0, 1/6, 2/6 and so on up
// to 1.
constexpr int c_nMeasuredCurvePoints = 7;

// Takes its argument by value, so normalising does not touch the caller's vector.
EyeVec2 UnitDirection(EyeVec2 v)
{
    v.Normalize();
    return v;
}

EyeVec2 MeasuredPointPosition(const SSketchPoint& p)
{
    return {p.x, p.y};
}

// The angle between two vectors in degrees; 0 when either has no length.
float AngleBetween(const EyeVec2& a, const EyeVec2& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float fCos = a.Dot(b) / fLengths;
    // Rounding can push the quotient slightly past 1 or -1, where acos returns NaN; parallel and
    // opposite vectors are therefore answered without it.
    if (fCos >= 1.0f)
        return 0.0f;
    if (fCos <= -1.0f)
        return 180.0f;
    return std::acos(fCos) * 180.0f / 3.14159265358979f;
}

// The sign tells the side: positive when b is turned counter-clockwise from a with y pointing up,
// as for (1, 0) and (0, 1), which give 1.
float Cross(const EyeVec2& a, const EyeVec2& b)
{
    return a.x * b.y - a.y * b.x;
}

// Each value becomes the mean of its own and its existing neighbours'.
void SmoothValues(TSketchCurve& vPairs)
{
    // The means are taken from a copy; reading the list itself would mix in neighbours that are
    // already smoothed. Heights 0, 3, 0 become 1.5, 1, 1.5. The x values stay as they are.
    const TSketchCurve vSource = vPairs;
    const size_t n = vSource.size();
    for (size_t i = 0; i < n; ++i)
    {
        float fSum = vSource[i].y;
        int nCount = 1;
        if (i > 0)
        {
            fSum += vSource[i - 1].y;
            ++nCount;
        }
        if (i + 1 < n)
        {
            fSum += vSource[i + 1].y;
            ++nCount;
        }
        vPairs[i].y = fSum / float(nCount);
    }
}

// The distance from a point to the nearest point of a polyline.
float DistanceToLine(const EyeVec2& p, const TSketchCurve& vLine)
{
    // Starting with the first point covers a line of one point, which has no segment to measure.
    // An empty line gives 0.
    float fBest = vLine.empty() ? 0.0f : (p - vLine.front()).Length();
    for (size_t i = 0; i + 1 < vLine.size(); ++i)
    {
        float f = 0.0f;
        fBest = std::min(fBest, (p - CSketch::ClosestPointOnSegment(p, vLine[i], vLine[i + 1], f)).Length());
    }
    return fBest;
}

// Profile of strokes that have too few points to be measured: no height anywhere from start to
// end.
const TSketchCurve c_vFlatProfile = {{0.0f, 0.0f}, {1.0f, 0.0f}};

// A stroke without a parent is the ground line. When this returns false, m_pParent may be
// dereferenced, and ComputeStrokeStatistics relies on that.
bool IsGroundLine(const SSketchStroke& rStroke)
{
    return rStroke.m_pParent == nullptr;
}

// The mean local direction of the parent around the segment a stroke starts on. On the ground it is
// the ground's own direction away from its middle: a trunk's start angle is measured from the ground
// disk as the generators measure it, so that an upright trunk gets 0.5 and stands.
EyeVec2 ParentDirection(const SSketchStroke& rStroke)
{
    const SSketchStroke* pParent = rStroke.m_pParent;
    if (pParent == nullptr || IsGroundLine(*pParent))
        return {!rStroke.m_vPoints.empty() && rStroke.m_vPoints.front().x < 0.0f ? -1.0f : 1.0f, 0.0f};
    // Without a known parent segment there is no direction; AngleBetween turns the zero vector
    // into a start angle of 0.
    if (rStroke.m_nParentSegment < 0)
        return {0.0f, 0.0f};
    const int k = rStroke.m_nParentSegment;
    const int n = int(pParent->m_vPoints.size());
    EyeVec2 vSum;
    int nCount = 0;
    // Up to five chords centred on segment k, each reaching one point further on both sides, until
    // one end leaves the parent. With k = 1 on a parent of 6 points these are 1 to 2 and 0 to 3;
    // the next would need point -1.
    for (int j = 0; j <= 4; ++j)
    {
        if (k - j < 0 || k + 1 + j >= n)
            break;
        vSum += UnitDirection(MeasuredPointPosition(pParent->m_vPoints[size_t(k + 1 + j)]) -
                              MeasuredPointPosition(pParent->m_vPoints[size_t(k - j)]));
        ++nCount;
    }
    // The mean of unit vectors is usually shorter than 1. That does no damage, because
    // AngleBetween divides the lengths out.
    return nCount > 0 ? vSum / float(nCount) : EyeVec2{0.0f, 0.0f};
}

// The mean direction of the stroke's first third.
EyeVec2 StartDirection(const SSketchStroke& rStroke)
{
    const std::vector<SSketchPoint>& P = rStroke.m_vPoints;
    // A third of fewer than 6 points holds no step, so such a stroke has no start direction and
    // gets the angle 0. With 12 points m is 4, and the three steps between points 0 and 3 are
    // averaged.
    const int m = int(P.size()) / 3;
    if (m <= 1)
        return {0.0f, 0.0f};
    EyeVec2 vSum;
    for (int i = 1; i <= m - 1; ++i)
        vSum += UnitDirection(MeasuredPointPosition(P[size_t(i)]) - MeasuredPointPosition(P[size_t(i - 1)]));
    return vSum / float(m - 1);
}
} // namespace

// Prepares an empty level for GatherLevel: one set of sample lists for each step up the ancestors,
// so level 2 gets two and a level of 0 or below gets none.
SSketchLevel::SSketchLevel(int32_t nLevel)
{
    m_afMaxima.fill(c_fLowest);
    m_vSamples.resize(size_t(std::max(nLevel, 0)));
    for (int j = 0; j < c_nMeasuredCurvePoints; ++j)
    {
        // The same x positions that ResampleCurve yields for this count. GatherLevel adds profiles
        // index by index, so both must keep to one grid.
        m_vDroopProfile.push_back({float(j) / float(c_nMeasuredCurvePoints - 1), 0.0f});
        m_vWiggleProfile.push_back({float(j) / float(c_nMeasuredCurvePoints - 1), 0.0f});
    }
}

// Measures a stroke, then its children. The ground line gets no measures of its own but is still
// walked through. The lengths of both the stroke and its parent must be set beforehand, because
// they are read here and not computed.
void CSketch::ComputeStrokeStatistics(SSketchStroke& rStroke)
{
    if (!IsGroundLine(rStroke))
    {
        std::array<float, eSketchMeasureCount>& a = rStroke.m_afStatistics;
        a[eSketchLength] = rStroke.m_fLength;
        const float fParentLength = rStroke.m_pParent->m_fLength;
        // A stroke of length 40 on a parent of length 100 gets 0.4; a parent without length gives
        // 0 in place of a division by zero.
        a[eSketchRelativeLength] = fParentLength != 0.0f ? rStroke.m_fLength / fParentLength : 0.0f;
        // Scaled from 0 to 180 degrees down to 0 to 1, so a right angle is 0.5.
        a[eSketchStartAngle] = AngleBetween(ParentDirection(rStroke), StartDirection(rStroke)) / 180.0f;
        ComputeDroop(rStroke);
        ComputeWiggle(rStroke);
    }
    for (const std::unique_ptr<SSketchStroke>& pChild : rStroke.m_vChildren)
        ComputeStrokeStatistics(*pChild);
}

// Yields two separate results: a profile of where along the stroke it bends, taken from a smoothed
// and thinned copy, and one droop value taken from three angles on the final line itself.
void CSketch::ComputeDroop(SSketchStroke& rStroke)
{
    const TSketchCurve& Q2 = rStroke.m_vFinalLine;
    float& rDroop = rStroke.m_afStatistics[eSketchDroop];
    // A bend needs a segment before and one after a point. The clamp to 1 .. c - 2 below also
    // needs at least three points.
    if (Q2.size() < 3)
    {
        rStroke.m_vDroopProfile = c_vFlatProfile;
        rDroop = 0.0f;
        return;
    }
    // A copy with its heights averaged, thinned to at most 20 points.
    TSketchCurve vLine = Q2;
    SmoothValues(vLine);
    // Each pass keeps the points with even index: 50 points become 25, then 13. The smallest list
    // that is thinned has 21 points and leaves 11, so three points always remain for the bends.
    while (vLine.size() > 20)
    {
        TSketchCurve vEven;
        for (size_t i = 0; i < vLine.size(); i += 2)
            vEven.push_back(vLine[i]);
        vLine.swap(vEven);
    }
    const int c = int(vLine.size());
    // The bend at each point: how much the line turns downwards there.
    TSketchCurve vProfile;
    float fMin = std::numeric_limits<float>::max(), fMax = std::numeric_limits<float>::lowest();
    for (int i = 0; i < c; ++i)
    {
        // The first and last points lack a neighbour on one side and take the bend of the point
        // next to them.
        const int j = std::clamp(i, 1, c - 2);
        const EyeVec2 vIn = UnitDirection(vLine[size_t(j)] - vLine[size_t(j - 1)]);
        const EyeVec2 vOut = UnitDirection(vLine[size_t(j + 1)] - vLine[size_t(j)]);
        // Positive when the line turns downwards: from level (1, 0) to (0.6, -0.8) the bend is 0 +
        // 0.8 = 0.8.
        const float m = vIn.y - vOut.y;
        vProfile.push_back({float(i) / float(c - 1), m});
        fMin = std::min(fMin, m);
        fMax = std::max(fMax, m);
    }
    // Heights are stretched to 0 .. 1, and positions move towards the start while the ends stay:
    // 0.5 becomes 0.5 * 1.5 * 0.5 = 0.375. A constant bend is left as it is, since its range of 0
    // cannot be divided by.
    if (fMin < fMax)
        for (EyeVec2& p : vProfile)
            p = {p.x * (p.x + 1.0f) * 0.5f, (p.y - fMin) / (fMax - fMin)};
    rStroke.m_vDroopProfile = vProfile;

    // c is at most 20 here, so the index is at most 7; the minimum keeps it inside short lines. s
    // is the direction in which the stroke sets out, o the straight direction from its start to
    // its end.
    const size_t j = std::min(size_t(c / 4 + 2), Q2.size() - 1);
    const EyeVec2 s = UnitDirection(Q2[j] - Q2.front());
    const EyeVec2 o = UnitDirection(Q2.back() - Q2.front());
    const EyeVec2 vDown{0.0f, -1.0f};
    const float A = AngleBetween(s, vDown);
    const float B = AngleBetween(s, o);
    const float C = AngleBetween(o, vDown);
    // Droop counts when the end lies nearer to straight down than the start direction does.
    // Setting out level (A = 90) with the end 45 degrees below (C = 45, B = 45) gives 45 / 180 =
    // 0.25; a stroke that bends upwards gets 0.
    rDroop = A > C ? B / 180.0f : 0.0f;
}

// Amplitude and profile compare the raw points with the final line, the frequency compares them
// with the once-smoothed line.
void CSketch::ComputeWiggle(SSketchStroke& rStroke)
{
    const TSketchCurve& Q1 = rStroke.m_vFirstLine;
    const TSketchCurve& Q2 = rStroke.m_vFinalLine;
    const std::vector<SSketchPoint>& P = rStroke.m_vPoints;
    float& rAmplitude = rStroke.m_afStatistics[eSketchWiggleAmplitude];
    float& rFrequency = rStroke.m_afStatistics[eSketchWiggleFrequency];
    const size_t n = Q2.size();
    // The loops below use one index for all three lines, so their sizes must agree. Otherwise, or
    // with fewer than 5 points, the stroke counts as straight with a middle frequency.
    if (n < 5 || Q1.size() != n || P.size() != n)
    {
        rStroke.m_vWiggleProfile = c_vFlatProfile;
        rAmplitude = 0.0f;
        rFrequency = 0.5f;
        return;
    }
    // How far each raw point lies off the final line. (The smoothing also slides points along the line,
    // most near the ends: the distance to the point of the same index would give a straight stroke a
    // wiggle.)
    TSketchCurve vProfile;
    float fLargest = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float d = DistanceToLine(MeasuredPointPosition(P[i]), Q2);
        const float t = float(i) / float(n - 1);
        // Weighted by position, so deviations near the base count less in the profile. fLargest
        // stays unweighted, which keeps the heights at or below 1 after the division.
        vProfile.push_back({t, d * t});
        fLargest = std::max(fLargest, d);
    }
    // Side changes of the raw points about the once-smoothed line.
    int nChanges = 0;
    float fPrevious = 0.0f;
    for (size_t i = 1; i < n; ++i)
    {
        // The sign of u is the side of the smoothed segment on which the raw point lies.
        const float u =
            Cross(UnitDirection(Q1[i] - Q1[i - 1]), UnitDirection(MeasuredPointPosition(P[i]) - Q1[i - 1]));
        // A change needs two opposite signs in a row. The start value 0 keeps the first point from
        // counting, and a point exactly on the segment counts for neither side.
        if ((u > 0.0f && fPrevious < 0.0f) || (u < 0.0f && fPrevious > 0.0f))
            ++nChanges;
        fPrevious = u;
    }
    // Relative to the number of points: 5 changes over 40 points give 8 * 5 / 40 = 1.
    rFrequency = 8.0f * float(nChanges) / float(n);
    if (fLargest > 0.0f)
    {
        for (EyeVec2& p : vProfile)
            p.y /= fLargest;
        vProfile.front().y = 0.0f;
    }
    rStroke.m_vWiggleProfile = vProfile;
    // Relative to the stroke's length: a largest deviation of 5 on a length of 100 gives 0.4.
    rAmplitude = rStroke.m_fLength > 0.0f ? 8.0f * fLargest / rStroke.m_fLength : 0.0f;
}

// For each step up the ancestors, stores how the best stroke of this level in the smaller subtree
// compares with the best in the next larger one. The maxima read siblings and cousins, so
// ComputeStrokeStatistics must have finished for the whole tree first. Records are appended; a
// second run would add a second set.
void CSketch::CollectAncestorSamples(SSketchStroke& rStroke)
{
    const int L = rStroke.m_nLevel;
    if (L > 0)
    {
        // The per-measure maximum over the strokes of level L in a subtree.
        const auto fnMaxima = [L](const SSketchStroke& rRoot)
        {
            std::array<float, eSketchMeasureCount> afMax;
            afMax.fill(c_fLowest);
            // A std::function because the visitor calls itself, which a plain lambda cannot do by
            // name.
            const std::function<void(const SSketchStroke&)> fnVisit = [&](const SSketchStroke& r)
            {
                if (r.m_nLevel == L)
                    for (int k = 0; k < eSketchMeasureCount; ++k)
                        afMax[size_t(k)] = std::max(afMax[size_t(k)], r.m_afStatistics[size_t(k)]);
                for (const std::unique_ptr<SSketchStroke>& pChild : r.m_vChildren)
                    fnVisit(*pChild);
            };
            fnVisit(rRoot);
            return afMax;
        };
        // Index 0 is the stroke itself, followed by its parent and so on to the ground.
        std::vector<const SSketchStroke*> vAncestors;
        for (const SSketchStroke* p = &rStroke; p != nullptr; p = p->m_pParent)
            vAncestors.push_back(p);
        // A stroke of level 2 gets two records: itself against the best on its parent, then the
        // best on its parent against the best on its grandparent.
        for (int i = 0; i < L && i + 1 < int(vAncestors.size()); ++i)
        {
            const std::array<float, eSketchMeasureCount> afAbove = fnMaxima(*vAncestors[size_t(i + 1)]);
            std::array<float, eSketchMeasureCount> afOwn = rStroke.m_afStatistics;
            if (i > 0)
                afOwn = fnMaxima(*vAncestors[size_t(i)]);
            std::array<EyeVec2, eSketchMeasureCount> aRecord;
            for (int k = 0; k < eSketchMeasureCount; ++k)
            {
                // A stroke of length 30 where the longest in the larger subtree is 60 gives 0.5,
                // stored at the position of ancestor i. The larger subtree contains this stroke,
                // so the maximum is a real measure and not c_fLowest.
                const float fDivisor = afAbove[size_t(k)];
                aRecord[size_t(k)] = {vAncestors[size_t(i)]->m_fPosition,
                                      fDivisor != 0.0f ? afOwn[size_t(k)] / fDivisor : 0.0f};
            }
            rStroke.m_vAncestorSamples.push_back(aRecord);
        }
    }
    for (const std::unique_ptr<SSketchStroke>& pChild : rStroke.m_vChildren)
        CollectAncestorSamples(*pChild);
}

// Turns loose pairs into a smooth curve at nCount even positions from 0 to 1: sort, extend to both
// ends, drop repeated positions, smooth, fit a spline, sample it and smooth again. Fewer than 2
// points return nothing, since the step divides by nCount - 1; an empty input gives a flat line at
// 0.
TSketchCurve CSketch::ResampleCurve(const TSketchCurve& vPairs, int nCount)
{
    TSketchCurve vOut;
    if (nCount < 2)
        return vOut;
    if (vPairs.empty())
    {
        for (int i = 0; i < nCount; ++i)
            vOut.push_back({float(i) / float(nCount - 1), 0.0f});
        return vOut;
    }
    TSketchCurve vSorted = vPairs;
    // Stable, so of several pairs at one position the first given comes first, and that is the one
    // std::unique keeps.
    std::stable_sort(vSorted.begin(), vSorted.end(),
                     [](const EyeVec2& a, const EyeVec2& b) { return a.x < b.x; });
    // The outer heights are carried on to 0 and 1, so the spline is not evaluated beyond its
    // points.
    if (vSorted.front().x > 0.0f)
        vSorted.insert(vSorted.begin(), EyeVec2{0.0f, vSorted.front().y});
    if (vSorted.back().x < 1.0f)
        vSorted.push_back({1.0f, vSorted.back().y});
    vSorted.erase(std::unique(vSorted.begin(), vSorted.end(),
                              [](const EyeVec2& a, const EyeVec2& b) { return a.x == b.x; }),
                  vSorted.end());
    SmoothValues(vSorted);
    EyeBezierSpline cCurve;
    SetCurvePoints(cCurve, vSorted);
    for (int i = 0; i < nCount; ++i)
    {
        const float t = float(i) / float(nCount - 1);
        vOut.push_back({t, EvaluateCurve(&cCurve, t)});
    }
    SmoothValues(vOut);
    return vOut;
}

// Projects p onto the segment and returns in rf how far along it the point lies, 0 at a and 1 at
// b. For a = (0, 0), b = (10, 0) and p = (3, 4), rf is 0.3 and the result (3, 0). A segment
// without length gives a.
EyeVec2 CSketch::ClosestPointOnSegment(const EyeVec2& p, const EyeVec2& a, const EyeVec2& b, float& rf)
{
    const EyeVec2 ab = b - a;
    const float fSquared = ab.Dot(ab);
    rf = fSquared > 0.0f ? std::clamp((p - a).Dot(ab) / fSquared, 0.0f, 1.0f) : 0.0f;
    return a + ab * rf;
}

// Replaces whatever the curve held. The pairs are added in the order given; ResampleCurve passes
// them sorted by position with no position twice.
void CSketch::SetCurvePoints(EyeBezierSpline& rCurve, const TSketchCurve& vPairs)
{
    rCurve.Clear();
    for (const EyeVec2& p : vPairs)
        rCurve.AddControlPoint(p, EyeVec2{1.0f, 0.0f}, 0.0f);
}

// Sums up the strokes of one level in a single walk, then turns the sums into curves and ranges.
// Both the statistics and the ancestor samples of the strokes must be complete before this is
// called.
SSketchLevel CSketch::GatherLevel(const SSketchStroke& rGround, int32_t nLevel)
{
    SSketchLevel sLevel(nLevel);
    // Profiles are summed weighted by the stroke's own droop or wiggle amplitude, so a stroke that
    // hardly droops hardly shapes the droop curve, and one with 0 adds nothing.
    const auto fnAddProfile =
        [](TSketchCurve& vSum, float& rWeight, const TSketchCurve& vProfile, float fWeight)
    {
        const TSketchCurve vResampled = ResampleCurve(vProfile, c_nMeasuredCurvePoints);
        rWeight += fWeight;
        for (size_t j = 0; j < vSum.size() && j < vResampled.size(); ++j)
            vSum[j] = {vResampled[j].x, vSum[j].y + fWeight * vResampled[j].y};
    };
    const std::function<void(const SSketchStroke&)> fnWalk = [&](const SSketchStroke& rStroke)
    {
        // The walk ends at a stroke of the wanted level; its children are not visited.
        if (rStroke.m_nLevel != nLevel)
        {
            for (const std::unique_ptr<SSketchStroke>& pChild : rStroke.m_vChildren)
                fnWalk(*pChild);
            return;
        }
        ++sLevel.m_nCount;
        sLevel.m_fFirst = std::min(sLevel.m_fFirst, rStroke.m_fPosition);
        sLevel.m_fLast = std::max(sLevel.m_fLast, rStroke.m_fPosition);
        // A stroke may hold fewer ancestor records than the level has depths, hence both limits.
        for (size_t i = 0; i < sLevel.m_vSamples.size() && i < rStroke.m_vAncestorSamples.size(); ++i)
            for (int k = 0; k < eSketchMeasureCount; ++k)
                sLevel.m_vSamples[i][size_t(k)].push_back(rStroke.m_vAncestorSamples[i][size_t(k)]);
        for (int k = 0; k < eSketchMeasureCount; ++k)
            sLevel.m_afMaxima[size_t(k)] =
                std::max(sLevel.m_afMaxima[size_t(k)], rStroke.m_afStatistics[size_t(k)]);
        fnAddProfile(sLevel.m_vDroopProfile, sLevel.m_fDroopWeight, rStroke.m_vDroopProfile,
                     rStroke.m_afStatistics[eSketchDroop]);
        fnAddProfile(sLevel.m_vWiggleProfile, sLevel.m_fWiggleWeight, rStroke.m_vWiggleProfile,
                     rStroke.m_afStatistics[eSketchWiggleAmplitude]);
    };
    fnWalk(rGround);
    // With no stroke found the maxima still hold c_fLowest and must not enter the droop formula
    // below.
    if (sLevel.m_nCount < 1)
        return sLevel;

    // So far each list holds one pair per stroke; from here on it is a curve over position.
    for (std::array<TSketchCurve, eSketchMeasureCount>& aDepth : sLevel.m_vSamples)
        for (TSketchCurve& vList : aDepth)
            if (!vList.empty())
                vList = ResampleCurve(vList, c_nMeasuredCurvePoints);
    const auto fnNormalise = [](TSketchCurve& vSum, float fWeight)
    {
        float fMin = std::numeric_limits<float>::max(), fMax = std::numeric_limits<float>::lowest();
        for (EyeVec2& p : vSum)
        {
            // Dividing by the total weight gives the weighted mean, or a flat 0 when no stroke had
            // any weight. The mean is then stretched to 0 .. 1 unless it is constant.
            p.y = fWeight > 0.0f ? p.y / fWeight : 0.0f;
            fMin = std::min(fMin, p.y);
            fMax = std::max(fMax, p.y);
        }
        if (fMin < fMax)
            for (EyeVec2& p : vSum)
                p.y = (p.y - fMin) / (fMax - fMin);
    };
    fnNormalise(sLevel.m_vDroopProfile, sLevel.m_fDroopWeight);
    fnNormalise(sLevel.m_vWiggleProfile, sLevel.m_fWiggleWeight);
    // The range of positions is widened a little and kept within 0 .. 1: strokes from 0.3 to 0.8
    // give 0.27 to 0.88.
    sLevel.m_fFirst = std::max(sLevel.m_fFirst * 0.9f, 0.0f);
    sLevel.m_fLast = std::min(sLevel.m_fLast * 1.1f, 1.0f);
    // Wiggly strokes weaken the droop.
    const float fWiggle =
        sLevel.m_afMaxima[eSketchWiggleAmplitude] * sLevel.m_afMaxima[eSketchWiggleFrequency];
    // A maximum amplitude of 0.8 and frequency of 0.5 give 0.4, so a droop of 0.5 becomes 0.5 *
    // 0.8 = 0.4. From a product of 1 upwards the droop is halved and falls no further.
    sLevel.m_fDroop = sLevel.m_afMaxima[eSketchDroop] * (1.0f - 0.5f * std::min(fWiggle, 1.0f));
    return sLevel;
}
