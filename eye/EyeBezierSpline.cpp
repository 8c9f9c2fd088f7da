/*
 * Evaluates and samples a height curve over 0 to 1, given by control points or by a drawn table.
 * Edits to the points mark the table and the weights dirty; BuildSamples then recognises a simple
 * shape or lays out a table evenly spaced in x, and UpdateWeights sums its heights. Evaluation
 * reads the shape or the table, while the weighted position and random functions walk the table,
 * which they bring up to date first. Position tables are cached per curve, and a version number
 * tells when the second curve of a pair has changed.
 */
#include "eye/EyeBezierSpline.h"

#include "eye/PolylineFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <tuple>

// Every curve shares one lock (an OpenMP critical section named EyeBezierSpline) for putting new
// sample tables and shapes in place, updating total weights and touching the position-table caches.
// A table is worked out before the lock is taken: workers evaluating the same out-of-date curve may
// each work it out, and the dirty flags, tested again inside the lock, let only the first put it in
// place. Never call one locking operation from inside another's critical section.

namespace
{
constexpr float c_fShapeTolerance = 0.00001f;
// The table is read as if its entries were 1/999 apart.
constexpr float c_fTableStep = 0.001001001f;
// Least amount a sample takes in the countdown walks: a hundred samples of height 0 use as much as
// one of height 1, so a long empty stretch can still receive positions. The total weight is summed
// without it.
constexpr float c_fMinimumSampleWeight = 0.01f;

bool IsNear(float a, float b)
{
    return std::fabs(a - b) < c_fShapeTolerance;
}

// One control point of a preset: position, tangent and tangent length. The tangent need not be of
// unit length, since AddControlPoint normalises it. With length 0 at both ends of a segment the
// handles fall on the points and the segment is straight.
struct SPresetPoint
{
    float x, y, tx, ty, fLength;
};

struct SPreset
{
    const char* szName;
    std::vector<SPresetPoint> aPoints;
};

// The index in this list is the preset number. SetPreset and GetPresetName test against
// c_nPresetCount alone, so the list must hold that many entries, and 0 (no points) and 1 (the
// fallback) must keep their places.
const std::vector<SPreset>& Presets()
{
    static const std::vector<SPreset> s_aPresets = {
        {"Custom", {}},
        {"Max", {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}},
        {"Min", {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
        {"Half", {{0, 0.5f, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
        {"Linear growth", {{0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}},
        {"Linear decay", {{0, 1, 1, 0, 0}, {1, 0, 1, 0, 0}}},
        {"Exp growth", {{0, 0, 1, 0, 0.5f}, {1, 1, 0.25f, 1, 0.75f}}},
        {"Exp decay", {{0, 1, 0.25f, -1, 0.5f}, {1, 0, 1, 0, 0.5f}}},
        {"Rise", {{0, 0, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
        {"Droop", {{0, 1, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
        {"Round", {{0, 0, 0.1f, 0.98f, 0.25f}, {0.5f, 1, 1, 0, 0.4f}, {1, 0, 0.1f, -0.98f, 0.25f}}},
        {"Bell", {{0, 0, 1, 0, 0.5f}, {0.5f, 1, 1, 0, 0.2f}, {1, 0, 1, 0, 0.5f}}},
        {"S-Curve", {{0, 0, 1, 0, 0.45f}, {1, 1, 1, 0, 0.45f}}},
        {"Conical", {{0, 0, 0.11f, 0.99f, 0.1f}, {0.2f, 1, 1, 0, 0.2f}, {1, 0, 0.707f, -0.707f, 0.1f}}},
        {"Fade in/out",
         {{0, 0, 1, 0, 0.1f}, {0.2f, 1, 1, 0, 0.1f}, {0.8f, 1, 1, 0, 0.1f}, {1, 0, 1, 0, 0.1f}}},
        {"Season - blossom", {{0, 1, 1, 0, 0}, {0.05f, 1, 1, 0, 0}, {0.1f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
        {"Season - spring", {{0, 1, 1, 0, 0}, {0.075f, 1, 1, 0, 0}, {0.15f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
        {"Season - summer",
         {{0, 0, 1, 0, 0},
          {0.075f, 0, 1, 0, 0},
          {0.15f, 1, 1, 0, 0},
          {0.35f, 1, 1, 0, 0},
          {0.5f, 0, 1, 0, 0},
          {1, 0, 1, 0, 0}}},
        {"Season - transition to autumn",
         {{0, 0, 1, 0, 0}, {0.5f, 0, 1, 0, 0}, {0.575f, 1, 1, 0, 0}, {0.75f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
        {"Season - autumn",
         {{0, 0, 1, 0, 0},
          {0.6f, 0, 1, 0, 0},
          {0.65f, 1, 1, 0, 0},
          {0.75f, 1, 1, 0, 0},
          {0.8f, 0, 1, 0, 0},
          {1, 0, 1, 0, 0}}},
        {"Season - dead", {{0, 0, 1, 0, 0}, {0.825f, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}},
        {"Resolution - standard",
         {{0, 1, 1, 0, 0}, {0.333f, 0.75f, 1, 0, 0}, {0.667f, 0.5f, 1, 0, 0}, {1, 0.25f, 1, 0, 0}}},
        {"Resolution - aggressive",
         {{0, 1, 1, 0, 0}, {0.333f, 0.667f, 1, 0, 0}, {0.667f, 0.333f, 1, 0, 0}, {1, 0, 1, 0, 0}}},
        {"Resolution - draft knockout",
         {{0, 0, 1, 0, 0}, {0.333f, 0, 1, 0, 0}, {0.667f, 0, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
    };
    return s_aPresets;
}

EyeVec2 Lerp(const EyeVec2& a, const EyeVec2& b, float u)
{
    return a + (b - a) * u;
}
} // namespace

// Orders by count, second curve, inversion and kind of table. The second curve counts by address
// alone, so a change of its heights shows in the version stored with the table, not in the key.
bool EyeBezierSpline::SPositionTableKey::operator<(const SPositionTableKey& o) const
{
    return std::tie(m_uiCount, m_pSecond, m_bInverted, m_bInterpolated) <
           std::tie(o.m_uiCount, o.m_pSecond, o.m_bInverted, o.m_bInterpolated);
}

// ---------------------------------------------------------------------------------------------
// Construction and control points

EyeBezierSpline::EyeBezierSpline() = default;

// A two-point curve from x 0 to 1 with level tangents; with both lengths 0 it is a straight line
// between the two heights.
EyeBezierSpline::EyeBezierSpline(float fStartHeight, float fStartTangentLength, float fEndHeight,
                                 float fEndTangentLength)
{
    AddControlPoint(EyeVec2(0.0f, fStartHeight), EyeVec2(1.0f, 0.0f), fStartTangentLength);
    AddControlPoint(EyeVec2(1.0f, fEndHeight), EyeVec2(1.0f, 0.0f), fEndTangentLength);
}

// Goes through assignment, so copying a curve of fewer than two points yields "Max" here as well.
EyeBezierSpline::EyeBezierSpline(const EyeBezierSpline& cOther)
{
    *this = cOther;
}

// Copies points, table, weights and flags, so a frozen or dirty state carries over. The source is
// read without the lock; no other thread may build it meanwhile.
EyeBezierSpline& EyeBezierSpline::operator=(const EyeBezierSpline& cOther)
{
    if (this == &cOther)
        return *this;
    m_aControlPoints = cOther.m_aControlPoints;
    m_aHandlePoints = cOther.m_aHandlePoints;
    m_aSamples = cOther.m_aSamples;
    SamplesChanged();
    m_fTotalWeight = cOther.m_fTotalWeight;
    m_fMinimum = cOther.m_fMinimum;
    m_fMaximum = cOther.m_fMaximum;
    m_nMode = cOther.m_nMode.load();
    m_uiFlags.store(cOther.m_uiFlags.load(std::memory_order_acquire), std::memory_order_release);
    // Tables cached for the former shape would outlive it otherwise.
    EmptyCache();
    // Other curves may have cached tables with this one as their second curve; the new version
    // makes those fail the test in FindCachedTable.
    ++m_uiWeightsVersion;
    // A source of fewer than two points is not kept as it is: SetPreset also drops the drawn table
    // and the frozen flag just copied.
    if (m_aControlPoints.size() < 2)
        SetPreset(1);
    return *this;
}

EyeBezierSpline::~EyeBezierSpline() = default;

// Extends the chain of handle points, laid out as point, outgoing handle, incoming handle, point:
// n control points make 3 * (n - 1) + 1 entries, seven for three points. Points stay in call order
// and are not sorted by x.
void EyeBezierSpline::AddControlPoint(const EyeVec2& vPosition, const EyeVec2& vTangent, float fTangentLength)
{
    EyeVec2 vDirection = vTangent;
    // A tangent that is of unit length already (as every tangent read back from a saved curve is) stays
    // exactly as it is: normalising it again can move it by a rounding step, and a curve saved and read
    // again would then differ from the one that was saved.
    const float fLengthSq = vDirection.Dot(vDirection);
    if (std::fabs(fLengthSq - 1.0f) > 4.0f * FLT_EPSILON)
        vDirection.Normalize();
    if (!m_aControlPoints.empty())
    {
        // Refers to the former last point, so both handles must be added before the new point goes
        // in. One length serves both sides of an inner point.
        const SControlPoint& cLast = m_aControlPoints.back();
        m_aHandlePoints.push_back(cLast.m_vPosition + cLast.m_vTangent * cLast.m_fTangentLength);
        m_aHandlePoints.push_back(vPosition - vDirection * fTangentLength);
    }
    m_aControlPoints.push_back({vPosition, vDirection, fTangentLength});
    m_aHandlePoints.push_back(vPosition);
    // A frozen curve keeps its drawn table whatever control points are added.
    if (!HasFlag(FLAG_FROZEN))
    {
        m_aSamples.clear();
        SamplesChanged();
    }
    // On a frozen curve BuildSamples still leaves the table alone, and the next weight update sums
    // the drawn heights again.
    SetFlags(FLAG_SAMPLES_DIRTY | FLAG_WEIGHTS_DIRTY);
}

// Leaves the frozen flag as it was, unlike Clear, so a frozen curve emptied this way has no table
// and evaluates to 0.
void EyeBezierSpline::Empty()
{
    m_aControlPoints.clear();
    m_aHandlePoints.clear();
    m_aSamples.clear();
    SamplesChanged();
    m_fTotalWeight = 0.0f;
    m_nMode = SHAPE_TABLE;
    SetFlags(FLAG_SAMPLES_DIRTY | FLAG_WEIGHTS_DIRTY | FLAG_RESERVED);
}

void EyeBezierSpline::Clear()
{
    Empty();
    ClearFlags(FLAG_FROZEN);
}

// Takes the shared lock, so it must not be called where that lock is held; UpdateWeights, already
// inside it, clears the map directly.
void EyeBezierSpline::EmptyCache() const
{
#pragma omp critical(EyeBezierSpline)
    m_mapPositionTables.clear();
}

// ---------------------------------------------------------------------------------------------
// Points on the chain

namespace
{
// A position on the curve clamped to [0, 1]; NaN (a damaged or overflowed input) reads as 0, so that
// no index is made from it.
inline float ClampPosition(float t)
{
    return t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
}
} // namespace

// Works by repeated interpolation (de Casteljau) on one segment. The parameter is shared out
// evenly among the segments, not along x: with three control points t = 0.75 gives s = 1.5, so
// segment 1 at u = 0.5, using handle points 3 to 6.
EyeVec2 EyeBezierSpline::GetPointAt(float t) const
{
    t = ClampPosition(t);
    const int n = static_cast<int>(m_aControlPoints.size());
    // With fewer than two points there is no segment, and a handle chain too short for the points
    // would be read past its end below.
    if (n <= 1 || static_cast<int>(m_aHandlePoints.size()) < 3 * (n - 1) + 1)
        return EyeVec2(0.0f, 0.0f);
    const float s = t * static_cast<float>(n - 1);
    const int i = std::min(static_cast<int>(s), n - 1);
    // At t = 1 the index reaches the last point, which starts no segment.
    if (i + 1 >= n)
        return m_aControlPoints.back().m_vPosition;
    const float u = s - static_cast<float>(i);
    const EyeVec2* H = &m_aHandlePoints[3 * i];
    const EyeVec2 a = Lerp(H[0], H[1], u), b = Lerp(H[1], H[2], u), c = Lerp(H[2], H[3], u);
    const EyeVec2 d = Lerp(a, b, u), e = Lerp(b, c, u);
    return Lerp(d, e, u);
}

// Tests x at nSteps + 1 evenly spaced parameters, so a fold narrower than a step can pass unseen.
bool EyeBezierSpline::IsMonotonic(int nSteps) const
{
    if (m_aControlPoints.size() < 2 || nSteps <= 0)
        return false;
    // Just below 0, so that a curve starting at x = 0 passes the strict comparison.
    float fPrevious = -0.00001f;
    for (int i = 0; i <= nSteps; ++i)
    {
        const float x = GetPointAt(static_cast<float>(i) / static_cast<float>(nSteps)).x;
        // Written as a negation so that a NaN x fails too.
        if (!(x > fPrevious))
            return false;
        fPrevious = x;
    }
    return true;
}

// Makes the two ends meet by giving the last point the height and tangent of the first, or the
// other way round if x would then run backwards. "Linear growth" turns flat 0, as its end point
// becomes (1, 0). False leaves the curve untouched; a curve that was replaced is no longer frozen.
bool EyeBezierSpline::MakeCyclic()
{
    const int n = static_cast<int>(m_aControlPoints.size());
    if (n < 2)
        return true;
    const SControlPoint cFirst = m_aControlPoints[0];
    const SControlPoint cLast = m_aControlPoints[n - 1];
    EyeBezierSpline cEndsAtStart;
    for (int i = 0; i + 1 < n; ++i)
        cEndsAtStart.AddControlPoint(m_aControlPoints[i].m_vPosition, m_aControlPoints[i].m_vTangent,
                                     m_aControlPoints[i].m_fTangentLength);
    // Takes the first point's tangent along with its height, so that the direction agrees across
    // the seam as well.
    cEndsAtStart.AddControlPoint(EyeVec2(1.0f, cFirst.m_vPosition.y), cFirst.m_vTangent, cFirst.m_fTangentLength);
    if (cEndsAtStart.IsMonotonic(1000))
    {
        *this = cEndsAtStart;
        return true;
    }
    EyeBezierSpline cStartsAtEnd;
    cStartsAtEnd.AddControlPoint(EyeVec2(0.0f, cLast.m_vPosition.y), cLast.m_vTangent, cLast.m_fTangentLength);
    for (int i = 1; i < n; ++i)
        cStartsAtEnd.AddControlPoint(m_aControlPoints[i].m_vPosition, m_aControlPoints[i].m_vTangent,
                                     m_aControlPoints[i].m_fTangentLength);
    if (cStartsAtEnd.IsMonotonic(1000))
    {
        *this = cStartsAtEnd;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Sample table and weights

void EyeBezierSpline::BuildSamples(bool bDetectShape) const
{
    // A drawn table does not follow from the control points, so rebuilding it would lose the
    // drawing.
    if (HasFlag(FLAG_FROZEN))
        return;
    // Whether this call has anything to build: a dirty curve, or a shape where a table is asked for.
    auto NeedsBuild = [this, bDetectShape]
    { return HasFlag(FLAG_SAMPLES_DIRTY) || (m_nMode != SHAPE_TABLE && !bDetectShape); };
    if (!NeedsBuild())
        return;

    // The shape or the table is worked out without the lock, so that curves build side by side; it
    // only reads the control points, which no compute changes. Under the lock the result goes in
    // place only if the curve still needs it: a builder that another has overtaken drops its own.
    int nMode = SHAPE_TABLE;
    // Detection is for evaluation. It leaves the table empty, so code that walks the samples
    // passes false, which also turns a shape found earlier into a table. "Linear growth", with its
    // tangent lengths of 0, is recognised as rising, while "Half" matches no shape and gets a
    // table.
    if (bDetectShape && m_aControlPoints.size() == 2 && m_aHandlePoints.size() == 4)
    {
        const EyeVec2 &P0 = m_aHandlePoints[0], &H0 = m_aHandlePoints[1];
        const EyeVec2 &H1 = m_aHandlePoints[2], &P1 = m_aHandlePoints[3];
        // A handle with no width from its point has no slope to work out, which would divide by
        // zero, and is accepted.
        auto SlopeNear = [](const EyeVec2& a, const EyeVec2& b, float fSlope)
        { return IsNear(b.x - a.x, 0.0f) || IsNear((b.y - a.y) / (b.x - a.x), fSlope); };
        if (IsNear(P0.y, 0) && IsNear(P1.y, 0) && (IsNear(H0.x, 0) || IsNear(H0.y, 0)) &&
            (IsNear(H1.x, 1) || IsNear(H1.y, 0)))
            nMode = SHAPE_ZERO;
        else if (IsNear(P0.y, 0) && IsNear(P1.y, 1) && SlopeNear(P0, H0, 1.0f) && SlopeNear(H1, P1, 1.0f))
            nMode = SHAPE_RISING;
        else if (IsNear(P0.y, 1) && IsNear(P1.y, 0) && SlopeNear(P0, H0, -1.0f) && SlopeNear(H1, P1, -1.0f))
            nMode = SHAPE_FALLING;
        else if (IsNear(P0.y, 1) && IsNear(P1.y, 1) && (IsNear(H0.x, 0) || IsNear(H0.y, 1)) &&
                 (IsNear(H1.x, 1) || IsNear(H1.y, 1)))
            nMode = SHAPE_ONE;
    }

    std::vector<EyeVec2> aSamples;
    float fMinimum = 0.0f;
    float fMaximum = 0.0f;
    if (nMode != SHAPE_TABLE)
    {
        fMinimum = nMode == SHAPE_ONE ? 1.0f : 0.0f;
        fMaximum = nMode == SHAPE_ZERO ? 0.0f : 1.0f;
    }
    else
    {
        // Both start at the opposite extreme, so that the first height compared replaces them.
        fMinimum = 3.4028235e38f;
        fMaximum = -3.4028235e38f;
        std::vector<EyeVec2> C(c_nSampleCount);
        // C is evenly spaced in the curve parameter, not in x; the loop below resamples it at even
        // x.
        for (int k = 0; k < c_nSampleCount; ++k)
            C[k] = GetPointAt(static_cast<float>(k) / 1000.0f);

        // Without control points (an invariant broken by the caller) the table is flat 0.
        const EyeVec2 vFirst = m_aControlPoints.empty() ? EyeVec2() : m_aControlPoints.front().m_vPosition;
        const EyeVec2 vLast = m_aControlPoints.empty() ? EyeVec2() : m_aControlPoints.back().m_vPosition;
        aSamples.resize(c_nSampleCount);
        // The end entries are the control points themselves, so the table starts and ends at their
        // own x and height, whatever the grid would give.
        aSamples[0] = vFirst;
        int j = 0;
        for (int i = 1; i < c_nSampleCount - 1; ++i)
        {
            const float x = static_cast<float>(i) / 1000.0f;
            // The search goes on from the step found last, as x keeps growing; when no step holds
            // x, j stays where it was. The half-open test gives a shared border to the later step.
            for (int jj = j; jj < c_nSampleCount - 1; ++jj)
            {
                if (C[jj].x <= x && x < C[jj + 1].x)
                {
                    j = jj;
                    break;
                }
            }
            // A step without width (only when no step holds x) gives its start height.
            const float fWidth = C[j + 1].x - C[j].x;
            const float y = fWidth > 0.0f ? C[j].y + (C[j + 1].y - C[j].y) * (x - C[j].x) / fWidth : C[j].y;
            aSamples[i] = EyeVec2(x, y);
            fMinimum = std::min(fMinimum, y);
            fMaximum = std::max(fMaximum, y);
        }
        aSamples[c_nSampleCount - 1] = vLast;
        fMinimum = std::min(fMinimum, vLast.y);
        fMaximum = std::max(fMaximum, vLast.y);
    }

#pragma omp critical(EyeBezierSpline)
    {
        // Another thread may have finished since the first test, and its table may be in use
        // already, so it must not be swapped out.
        if (NeedsBuild())
        {
            // The table is in place before the mode says to read it.
            m_aSamples.swap(aSamples);
            SamplesChanged();
            m_fMinimum = fMinimum;
            m_fMaximum = fMaximum;
            m_nMode.store(nMode, std::memory_order_release);
        }
        // Cleared last: other threads take a clean flag to mean that mode and table are in place.
        ClearFlags(FLAG_SAMPLES_DIRTY);
    }
}

// Sums the heights of the table, negative ones counting as 0. Heights of 1 throughout make the
// total equal to the number of samples.
void EyeBezierSpline::UpdateWeights() const
{
    // A shape has no samples to sum, so it is turned into a table first. The call stands outside
    // the critical section because BuildSamples takes the same lock.
    if (HasFlag(FLAG_SAMPLES_DIRTY) || m_nMode != SHAPE_TABLE)
        BuildSamples(false);
#pragma omp critical(EyeBezierSpline)
    {
        if (HasFlag(FLAG_WEIGHTS_DIRTY))
        {
            float fTotal = 0.0f;
            for (const EyeVec2& v : m_aSamples)
                fTotal += std::max(0.0f, v.y);
            m_fTotalWeight = fTotal;
            // Cached position tables belong to the former weights.
            m_mapPositionTables.clear();
            ++m_uiWeightsVersion;
            // Cleared after total, cache and version are set, as readers test this flag without
            // the lock.
            ClearFlags(FLAG_WEIGHTS_DIRTY);
        }
    }
}

// Callers need this before they read m_fTotalWeight or m_aSamples: a curve evaluated as a plain
// shape has no samples until its weights are updated.
void EyeBezierSpline::PrepareWeights(const EyeBezierSpline* pSecond) const
{
    // Recomputing this curve's weights empties its cache.
    if (HasFlag(FLAG_WEIGHTS_DIRTY))
        UpdateWeights();
    if (pSecond != nullptr && pSecond->HasFlag(FLAG_WEIGHTS_DIRTY))
        pSecond->UpdateWeights();
}

bool EyeBezierSpline::FindCachedTable(const SPositionTableKey& cKey, const EyeBezierSpline* pSecond,
                                      std::vector<float>& aPositions) const
{
    // Dirty weights mean a changed curve, so tables cached before the change no longer hold.
    if (HasFlag(FLAG_WEIGHTS_DIRTY) || (pSecond != nullptr && pSecond->HasFlag(FLAG_WEIGHTS_DIRTY)))
        return false;
    bool bFound = false;
#pragma omp critical(EyeBezierSpline)
    {
        // Looked up and copied out under the lock, as another thread may add to the map or clear
        // it. A second curve is compared by version, since its address stays the same when its
        // heights change.
        const auto it = m_mapPositionTables.find(cKey);
        if (it != m_mapPositionTables.end() &&
            (pSecond == nullptr || it->second.m_uiSecondVersion == pSecond->m_uiWeightsVersion))
        {
            aPositions = it->second.m_aPositions;
            bFound = true;
        }
    }
    return bFound;
}

void EyeBezierSpline::StoreCachedTable(const SPositionTableKey& cKey, const EyeBezierSpline* pSecond,
                                       const std::vector<float>& aPositions) const
{
#pragma omp critical(EyeBezierSpline)
    // Overwrites a stale entry of the same key. Callers have run PrepareWeights by now, so the
    // version stored belongs to the weights the positions were made from.
    m_mapPositionTables[cKey] =
        SPositionTable{pSecond != nullptr ? pSecond->m_uiWeightsVersion : 0u, aPositions};
}

// ---------------------------------------------------------------------------------------------
// Evaluation

float EvaluateCurve(const EyeBezierSpline* pCurve, float t, const EyeBezierSpline* pSecond)
{
    // A null curve counts as 0, and two curves are added without limiting the sum, so two of
    // height 1 give 2.
    float fValue = 0.0f;
    if (pCurve != nullptr)
    {
        // Passing true allows a plain shape, which is answered from t alone without a table.
        if (pCurve->HasFlag(EyeBezierSpline::FLAG_SAMPLES_DIRTY))
            pCurve->BuildSamples(true);
        t = ClampPosition(t);
        // Pairs with the release store in BuildSamples: a thread that sees SHAPE_TABLE from there
        // also sees the samples.
        switch (pCurve->m_nMode.load(std::memory_order_acquire))
        {
        case EyeBezierSpline::SHAPE_ONE:
            fValue = 1.0f;
            break;
        case EyeBezierSpline::SHAPE_ZERO:
            fValue = 0.0f;
            break;
        case EyeBezierSpline::SHAPE_RISING:
            fValue = t;
            break;
        case EyeBezierSpline::SHAPE_FALLING:
            fValue = 1.0f - t;
            break;
        default:
        {
            const std::vector<EyeVec2>& aSamples = pCurve->m_aSamples;
            const int nLast = static_cast<int>(aSamples.size()) - 1;
            if (nLast < 0)
                break; // no table: only a frozen curve emptied by hand can get here
            // For t = 0.5, t * 999 = 499.5 picks entry 499, and the remaining half step gives the
            // mean of entries 499 and 500. The cap keeps k inside the table.
            const int k = std::min(static_cast<int>(t * 999.0f), nLast);
            if (k >= nLast)
            {
                fValue = aSamples[k].y;
            }
            else
            {
                const float fStep = c_fTableStep;
                fValue = aSamples[k].y +
                         (t - static_cast<float>(k) * fStep) / fStep * (aSamples[k + 1].y - aSamples[k].y);
            }
            break;
        }
        }
    }
    // The null third argument ends the recursion after one level.
    if (pSecond != nullptr)
        fValue += EvaluateCurve(pSecond, t, nullptr);
    return fValue;
}

// Steps t up from 0 until the value exceeds fValue and interpolates inside that step, so it finds
// the first crossing of a curve that rises more than once. For 0.5 on a rising straight line the
// crossing lies between t of about 0.4995 and 0.5005, which interpolates to 0.5. A late crossing
// costs about a thousand evaluations.
float EyeBezierSpline::InverseEvaluate(float fValue, const EyeBezierSpline* pSecond) const
{
    float t = 0.0f;
    float fPreviousT = 0.0f, fPreviousValue = 0.0f;
    float w = 0.0f;
    for (;;)
    {
        w = EvaluateCurve(this, t, pSecond);
        if (w > fValue)
            break;
        fPreviousT = t;
        fPreviousValue = w;
        t += c_fTableStep;
        // A curve that does not rise above fValue gives fValue itself back.
        if (t > 1.0f)
            return fValue;
    }
    // The curve starts above fValue, so there is no earlier step to interpolate in.
    if (t == 0.0f)
        return 0.0f;
    return fPreviousT + (fValue - fPreviousValue) / (w - fPreviousValue) * (t - fPreviousT);
}

// ---------------------------------------------------------------------------------------------
// Weighted positions

void EyeBezierSpline::GetSampleTable(unsigned int uiCount, std::vector<float>& aPositions,
                                     const EyeBezierSpline* pSecond, bool bInverted) const
{
    // Shares the total weight out into uiCount equal steps and records the x of the sample where a
    // step is used up, so positions crowd where the curve is high. With heights of 1 and a step of
    // 250, the countdown first falls below 0 at index 250 (x = 0.25), then at 500 and 750. A
    // sample yields at most one position, so there may be fewer steps than uiCount.
    const SPositionTableKey cKey{uiCount, pSecond, bInverted, false};
    if (FindCachedTable(cKey, pSecond, aPositions))
        return;
    PrepareWeights(pSecond);

    aPositions.clear();
    aPositions.reserve(uiCount + 1);
    aPositions.push_back(0.0f);
    if (pSecond != nullptr)
    {
        const float W = m_fTotalWeight + pSecond->m_fTotalWeight;
        if (W > 0.0f && uiCount > 1)
        {
            const float fStep = W / static_cast<float>(uiCount);
            float c = fStep;
            // A frozen curve that was emptied has no samples, so the shorter table sets the
            // length.
            const size_t nSamples = std::min(m_aSamples.size(), pSecond->m_aSamples.size());
            for (size_t i = 0; i < nSamples; ++i)
            {
                // Both heights are added before the minimum applies. bInverted plays no part in
                // this branch, though it is in the key.
                c -= std::max(m_aSamples[i].y + pSecond->m_aSamples[i].y, c_fMinimumSampleWeight);
                if (c < 0.0f)
                {
                    // Keeps the positions strictly rising: a first sample at x = 0 would otherwise
                    // repeat the 0 already there.
                    if (m_aSamples[i].x > aPositions.back())
                        aPositions.push_back(m_aSamples[i].x);
                    // Adds to the overshoot instead of starting afresh, so the excess counts
                    // towards the next step and does not build up.
                    c += fStep;
                }
            }
        }
    }
    else
    {
        // Inverted, a sample weighs 1 - y, which over a thousand samples comes to 1000 less the
        // plain total.
        const float W = bInverted ? 1000.0f - m_fTotalWeight : m_fTotalWeight;
        if (W > 0.0f && uiCount > 1)
        {
            const float fStep = W / static_cast<float>(uiCount);
            float c = fStep;
            for (const EyeVec2& v : m_aSamples)
            {
                const float w = bInverted ? 1.0f - v.y : v.y;
                c -= std::max(w, c_fMinimumSampleWeight);
                if (c < 0.0f)
                {
                    if (v.x > aPositions.back())
                        aPositions.push_back(v.x);
                    c += fStep;
                }
            }
        }
    }
    // Without weight, or with a count of 0 or 1, the answer is thus just 0 and 1.
    if (aPositions.back() < 1.0f)
        aPositions.push_back(1.0f);
    StoreCachedTable(cKey, pSecond, aPositions);
}

void EyeBezierSpline::GetSampleTable2(unsigned int uiCount, std::vector<float>& aPositions,
                                      const EyeBezierSpline* pSecond, bool bInverted) const
{
    // Works like GetSampleTable, but positions fall between samples and one heavy sample can take
    // several. There is no minimum weight, so stretches of height 0 get no positions of their own.
    // With heights of 1 and a step of 250 the second position is 250 * 0.001001001, about 0.25025.
    const SPositionTableKey cKey{uiCount, pSecond, bInverted, true};
    if (FindCachedTable(cKey, pSecond, aPositions))
        return;
    PrepareWeights(pSecond);

    aPositions.clear();
    aPositions.reserve(uiCount + 1);
    auto Total = [bInverted](const EyeBezierSpline* p)
    { return bInverted ? 1000.0f - p->m_fTotalWeight : p->m_fTotalWeight; };
    // Inversion applies to each curve on its own here, both totals being taken from 1000.
    const float W = Total(this) + (pSecond != nullptr ? Total(pSecond) : 0.0f);
    if (W > 0.0f && uiCount > 1)
    {
        const float fStep = W / static_cast<float>(uiCount);
        auto Weight = [bInverted](const EyeVec2& v) { return std::max(bInverted ? 1.0f - v.y : v.y, 0.0f); };
        const size_t nSamples =
            pSecond != nullptr ? std::min(m_aSamples.size(), pSecond->m_aSamples.size()) : m_aSamples.size();
        float s = 0.0f, c = 0.0f;
        for (size_t i = 0; i < nSamples; ++i)
        {
            float e = c + Weight(m_aSamples[i]);
            if (pSecond != nullptr)
                e += Weight(pSecond->m_aSamples[i]);
            // c and e are the weights summed before and after sample i, and s is the next mark. A
            // mark between them lands at the same share of the table step: c = 2, e = 4 and s = 3
            // give i + 0.5 steps.
            while (e > s)
            {
                aPositions.push_back(((s - c) / (e - c) + static_cast<float>(i)) * c_fTableStep);
                const float fNext = s + fStep;
                if (fNext == s)
                    break; // the step vanished against s: more positions would all be equal
                s = fNext;
            }
            c = e;
        }
    }
    // The last entry can place marks past 1, since its index plus a fraction is multiplied by the
    // step.
    while (!aPositions.empty() && aPositions.back() > 1.0f)
        aPositions.pop_back();
    // Too few marks to form an interval, as with no weight or a count below 2.
    if (aPositions.size() < 2)
        aPositions = {0.0f, 1.0f};
    else if (aPositions.back() < 1.0f)
        aPositions.push_back(1.0f);
    StoreCachedTable(cKey, pSecond, aPositions);
}

// Raises the stored heights to fPower, then places positions by the countdown of GetSampleTable,
// using its own sum and no cache. The raised heights stay in the table: with power 2 a height of
// 0.5 becomes 0.25, and a second call makes it 0.0625.
void EyeBezierSpline::BuildDistribution(unsigned int uiCount, std::vector<float>& aPositions, float fPower)
{
    // The loops below need samples, so a plain shape is turned into a table first.
    BuildSamples(false);
    float fTotal = 0.0f;
    for (EyeVec2& v : m_aSamples)
    {
        v.y = std::pow(v.y, fPower);
        fTotal += std::max(0.0f, v.y);
    }
    SamplesChanged();
    aPositions.clear();
    aPositions.reserve(uiCount + 1);
    aPositions.push_back(0.0f);
    if (fTotal > 0.0f && uiCount > 1)
    {
        const float fStep = fTotal / static_cast<float>(uiCount);
        float c = fStep;
        for (const EyeVec2& v : m_aSamples)
        {
            c -= std::max(v.y, c_fMinimumSampleWeight);
            if (c < 0.0f)
            {
                if (v.x > aPositions.back())
                    aPositions.push_back(v.x);
                c += fStep;
            }
        }
    }
    if (aPositions.back() < 1.0f)
        aPositions.push_back(1.0f);
}

float InverseCumulative(const EyeBezierSpline* pCurve, float fFraction, const EyeBezierSpline* pSecond)
{
    // The result is the x at which the running weight passes fFraction of the total. Both ends are
    // answered before the curve is looked at, so even a null curve maps 1 to 1.
    if (fFraction <= 0.0f)
        return 0.0f;
    if (fFraction >= 1.0f)
        return 1.0f;
    if (pCurve == nullptr)
        return 0.0f;
    pCurve->PrepareWeights(pSecond);
    const float W = pCurve->m_fTotalWeight + (pSecond != nullptr ? pSecond->m_fTotalWeight : 0.0f);
    if (W > 0.0f)
    {
        const std::vector<EyeVec2>& aSamples = pCurve->m_aSamples;
        const size_t nSamples =
            pSecond != nullptr ? std::min(aSamples.size(), pSecond->m_aSamples.size()) : aSamples.size();
        // With heights of 1 and a total of 1000, a fraction of 0.25 makes a = 250, which falls
        // below 0 at index 250: x = 0.25.
        float a = W * fFraction;
        for (size_t i = 0; i < nSamples; ++i)
        {
            const float y = aSamples[i].y + (pSecond != nullptr ? pSecond->m_aSamples[i].y : 0.0f);
            a -= std::max(y, c_fMinimumSampleWeight);
            if (a < 0.0f)
                return aSamples[i].x;
        }
    }
    // No weight, or a walk that ends before the amount is used up, gives 0.
    return 0.0f;
}

// Builds the running sums that RandomSample searches, once for each version of the samples. False
// means that some height is infinite or NaN, and the caller has to walk instead.
bool EyeBezierSpline::PrepareDrawTable() const
{
    const uint32_t uiVersion = m_uiSamplesVersion.load(std::memory_order_acquire);
    if (m_uiDrawTableVersion.load(std::memory_order_acquire) != uiVersion)
    {
#pragma omp critical(EyeBezierSpline)
        // Another thread may have built the table while this one waited for the lock.
        if (m_uiDrawTableVersion.load(std::memory_order_acquire) != uiVersion)
        {
            SDrawTable& t = m_cDrawTable;
            const size_t n = m_aSamples.size();
            t.m_adSums.resize(n);
            t.m_adRising.resize(n);
            t.m_adSumOfSums.resize(n + 1);
            t.m_bUsable = true;
            double dSum = 0.0;
            // Negative heights make the plain sums fall back, so a running maximum is kept beside
            // them; it does not decrease, as a binary search requires. Sums of 0.5, 0.3 and 0.6
            // give 0.5, 0.5 and 0.6.
            double dRising = -std::numeric_limits<double>::infinity();
            double dSumOfSums = 0.0;
            double dAbsolute = 0.0;
            t.m_adSumOfSums[0] = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                const float y = m_aSamples[i].y;
                if (!std::isfinite(y))
                    t.m_bUsable = false;
                dSum += static_cast<double>(y);
                dAbsolute += std::fabs(static_cast<double>(y));
                dRising = std::max(dRising, dSum);
                t.m_adSums[i] = dSum;
                t.m_adRising[i] = dRising;
                dSumOfSums += dSum;
                // Entry j holds the sum of the first j running sums, from which RandomSample gets
                // the total of its first j remainders without walking.
                t.m_adSumOfSums[i + 1] = dSumOfSums;
            }
            t.m_dAbsoluteTotal = dAbsolute;
            // Stored last, with release: a thread that finds this version without taking the lock
            // must find the table finished.
            m_uiDrawTableVersion.store(uiVersion, std::memory_order_release);
        }
    }
    return m_cDrawTable.m_bUsable;
}

bool EyeBezierSpline::RandomSample(SRandomStream& uiIndex, EyeVec2& vResult,
                                   const EyeBezierSpline* pSecond) const
{
    // The result is a point under the curve: x chosen by weight, y what is left of the draw on
    // reaching that sample. Heights 0.2, 0.5 and 0.3 with r = 0.6 leave 0.4 after the first, which
    // the second uses up, so the second sample's x comes back with y = 0.4.
    if (HasFlag(FLAG_WEIGHTS_DIRTY))
        UpdateWeights();
    if (pSecond != nullptr && pSecond->HasFlag(FLAG_WEIGHTS_DIRTY))
        pSecond->UpdateWeights();
    const float W = m_fTotalWeight + (pSecond != nullptr ? pSecond->m_fTotalWeight : 0.0f);
    // Nothing to draw from; the negated test catches a NaN total too. The random stream is not
    // advanced in this case.
    if (!(W > 0.0f))
        return false;
    float r = W * NextRandom(uiIndex);

    // The walk subtracts the heights one by one in float and stops at the first sample where the
    // remainder reaches 0. The running sums in double find that sample by binary search; the rounding
    // of the float walk moves each remainder by at most half a float step of it, so wherever the sums
    // pass r by more than those steps add up to, the walk stops at the same sample. Closer calls walk.
    // A draw over the sum of two curves walks as well: its table would depend on the pair, and the
    // program's draws all come from one curve.
    if (pSecond == nullptr && PrepareDrawTable())
    {
        const SDrawTable& t = m_cDrawTable;
        const size_t n = t.m_adRising.size();
        const double r0 = static_cast<double>(r);
        // Index of the first sample at which the running sum reaches r, or n when none does.
        const size_t k = static_cast<size_t>(std::lower_bound(t.m_adRising.begin(), t.m_adRising.end(), r0) -
                                             t.m_adRising.begin());
        // Bound of the float walk's rounding up to sample j: 2^-24 of the sum of its remainders (with a
        // margin for the double sums themselves).
        auto RoundingBound = [&](size_t j, double dLastRemainder)
        {
            // The first j remainders are r less the first j running sums, so together they make j
            // * r less the sum of those sums.
            const double dRemainders =
                static_cast<double>(j) * r0 - t.m_adSumOfSums[j] + std::fabs(dLastRemainder);
            return dRemainders * (1.0 + 1e-4) * 0x1p-24 + 1e-12 * (r0 + t.m_dAbsoluteTotal) + 1e-35;
        };
        if (k == n)
        {
            const double dGap = n > 0 ? r0 - t.m_adRising[n - 1] : r0;
            // The sums end short of r by more than rounding could make up, so the walk would find
            // nothing either. A closer call goes on to the walk.
            if (n == 0 || dGap > RoundingBound(n - 1, r0 - t.m_adSums[n - 1]))
                return false;
        }
        else
        {
            const double dPast = t.m_adSums[k] - r0;
            const double dBound = RoundingBound(k, dPast);
            // Both neighbours must be clear of r by the rounding bound: sum k past it, and the
            // largest earlier sum short of it. Otherwise the walk decides.
            if (dPast >= dBound && (k == 0 || r0 - t.m_adRising[k - 1] > dBound))
            {
                // The same y as in the walk: the draw less the heights before sample k.
                vResult = EyeVec2(m_aSamples[k].x, k == 0 ? r : static_cast<float>(r0 - t.m_adSums[k - 1]));
                return true;
            }
        }
    }

    const size_t nSamples =
        pSecond != nullptr ? std::min(m_aSamples.size(), pSecond->m_aSamples.size()) : m_aSamples.size();
    for (size_t i = 0; i < nSamples; ++i)
    {
        const float d = r - m_aSamples[i].y - (pSecond != nullptr ? pSecond->m_aSamples[i].y : 0.0f);
        if (d <= 0.0f)
        {
            vResult = EyeVec2(m_aSamples[i].x, r);
            return true;
        }
        r = d;
    }
    // The heights ran out before r did, through rounding or because negative heights, which the
    // total leaves out, added to the remainder.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Presets

void EyeBezierSpline::SetPreset(int nPreset)
{
    // Number 0 keeps the points of a curve that already has two; with fewer it ends as "Max", as
    // does a number out of range.
    if (nPreset == 0 && m_aControlPoints.size() >= 2)
        return;
    // A preset replaces a drawn shape as well: the new shape must not be hidden by the old table.
    Clear();
    if (nPreset <= 0 || nPreset >= c_nPresetCount)
        nPreset = 1;
    // Every generator sets hundreds of presets when it is made: a preset of more points than the curve
    // keeps in itself gets its room once (a point brings three handles after the first).
    const std::vector<SPresetPoint>& aPoints = Presets()[nPreset].aPoints;
    m_aControlPoints.reserve(aPoints.size());
    m_aHandlePoints.reserve(aPoints.empty() ? 0 : 3 * aPoints.size() - 2);
    for (const SPresetPoint& p : aPoints)
        AddControlPoint(EyeVec2(p.x, p.y), EyeVec2(p.tx, p.ty), p.fLength);
}

// Gives an empty text for a number out of range, otherwise a string literal, which stays valid for
// the whole run.
const char* EyeBezierSpline::GetPresetName(int nPreset)
{
    if (nPreset < 0 || nPreset >= c_nPresetCount)
        return "";
    return Presets()[nPreset].szName;
}

// Judged by the control points alone, so a drawn table is not considered. Tangent lengths do not
// matter: level tangents keep the handles at height 1 as well.
bool EyeBezierSpline::IsFlatOne() const
{
    return m_aControlPoints.size() == 2 && m_aControlPoints[0].m_vPosition == EyeVec2(0, 1) &&
           m_aControlPoints[1].m_vPosition == EyeVec2(1, 1) &&
           m_aControlPoints[0].m_vTangent == EyeVec2(1, 0) && m_aControlPoints[1].m_vTangent == EyeVec2(1, 0);
}

bool EyeBezierSpline::IsFlatZero() const
{
    return m_aControlPoints.size() == 2 && m_aControlPoints[0].m_vPosition == EyeVec2(0, 0) &&
           m_aControlPoints[1].m_vPosition == EyeVec2(1, 0) &&
           m_aControlPoints[0].m_vTangent == EyeVec2(1, 0) && m_aControlPoints[1].m_vTangent == EyeVec2(1, 0);
}

// ---------------------------------------------------------------------------------------------
// Freezing

bool EyeBezierSpline::IsFrozen() const
{
    return HasFlag(FLAG_FROZEN);
}

// Freezing turns the curve into a table that no longer follows the control points. Thawing fits
// new control points to that table, and they need not match the ones from before.
void EyeBezierSpline::SetFrozen(bool bFrozen)
{
    if (HasFlag(FLAG_FROZEN) == bFrozen)
        return;
    if (bFrozen)
    {
        m_fTotalWeight = 0.0f;
        m_nMode = SHAPE_TABLE;
        // Forces a build from the control points, which has to happen before FLAG_FROZEN is set,
        // as BuildSamples returns at once on a frozen curve. The weights stay dirty and are summed
        // at the next use.
        SetFlags(FLAG_SAMPLES_DIRTY | FLAG_WEIGHTS_DIRTY | FLAG_RESERVED);
        BuildSamples(false);
        ClearFlags(FLAG_SAMPLES_DIRTY);
        SetFlags(FLAG_FROZEN);
        return;
    }

    // Has to be cleared before points are added, or BuildSamples would refuse to make a table from
    // them.
    ClearFlags(FLAG_FROZEN);
    std::vector<EyeVec3> aPoints;
    aPoints.reserve(m_aSamples.size());
    for (const EyeVec2& v : m_aSamples)
        aPoints.emplace_back(v.x, v.y, 0.0f);
    std::vector<EyeVec3> aFitted;
    FitCurveToPolyline(aFitted, aPoints, 0.02f, CONTROL_POINT_SMOOTH, false);

    // Discards the samples, so it has to come after they were copied and fitted.
    Empty();
    const int nFitted = static_cast<int>(aFitted.size());
    // The fitted points are read as knot, handle, handle, knot, so knots stand at multiples of 3
    // and k + 1 is the outgoing handle.
    for (int k = 0; k < nFitted; k += 3)
    {
        const EyeVec3& K = aFitted[k];
        const bool bFirst = k == 0;
        const bool bLast = k + 3 >= nFitted;
        if (bFirst || bLast)
        {
            // The ends become level with length 0, so their handles lie on the points.
            AddControlPoint(EyeVec2(K.x, K.y), EyeVec2(1.0f, 0.0f), 0.0f);
            continue;
        }
        const EyeVec3& H = aFitted[k + 1];
        // The added 0.01 gives a handle lying on its knot a level direction instead of none.
        EyeVec2 d(H.x - K.x + 0.01f, H.y - K.y);
        const float m = d.Length();
        const EyeVec2 u = m != 0.0f ? d / m : d;
        // Leaves out inner knots whose tangent is almost vertical: a handle offset of (0, 0.2)
        // becomes (0.01, 0.2), with u.y about 0.999, and is dropped.
        if (std::fabs(u.y) <= 0.99f)
            AddControlPoint(EyeVec2(K.x, K.y), u, m / 2.0f);
    }
    // A table too short to fit (nothing drawn) leaves no curve: fall back to "Max".
    if (m_aControlPoints.size() < 2)
        SetPreset(1);
}

// Takes over exactly c_nSampleCount heights; any other number changes nothing. The curve ends up
// frozen, its control points kept but without effect on the table.
bool EyeBezierSpline::SetDrawnSamples(const std::vector<float>& aHeights)
{
    if (aHeights.size() != static_cast<size_t>(c_nSampleCount))
        return false;
    // Comes first because freezing builds a table of its own, which the drawn heights then
    // replace.
    SetFrozen(true);
    m_aSamples.resize(c_nSampleCount);
    m_fMinimum = 3.4028235e38f;
    m_fMaximum = -3.4028235e38f;
    for (int i = 0; i < c_nSampleCount; ++i)
    {
        m_aSamples[i] = EyeVec2(static_cast<float>(i) / 1000.0f, aHeights[i]);
        m_fMinimum = std::min(m_fMinimum, aHeights[i]);
        m_fMaximum = std::max(m_fMaximum, aHeights[i]);
    }
    SamplesChanged();
    m_fTotalWeight = 0.0f;
    m_nMode = SHAPE_TABLE;
    ClearFlags(FLAG_SAMPLES_DIRTY);
    // Makes the next weighted use sum the new heights and drop the cached position tables.
    SetFlags(FLAG_WEIGHTS_DIRTY);
    return true;
}
