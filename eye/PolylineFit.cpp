/*
 * Turns a polyline into a chain of cubic Bezier control points and turns such a chain back into
 * points. Fitting first resamples the input at even arc-length steps, then scores how strongly
 * each sample bends, keeps the strongest bends as control points, and derives handles from the
 * neighbouring samples. The chain is laid out as point, out handle, in handle, point, so k
 * segments take 3k + 1 entries, which is the layout the sampler reads. Nothing is kept between
 * calls, and output vectors are cleared before the input is read, so input and output must be
 * different vectors.
 */
#include "eye/PolylineFit.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fHandleFraction = 0.33333f;
constexpr float c_fFitRadiansToDegrees = 57.29578f;

// Cumulative arc lengths of the polyline: 0 for the first point.
void CumulativeLengths(const std::vector<EyeVec3>& aPoints, std::vector<float>& aLengths)
{
    aLengths.resize(aPoints.size());
    if (aPoints.empty())
        return;
    aLengths[0] = 0.0f;
    for (size_t i = 1; i < aPoints.size(); ++i)
        aLengths[i] = aLengths[i - 1] + (aPoints[i] - aPoints[i - 1]).Length();
}

// Distance from p to the segment a-b.
float DistanceToSegment(const EyeVec3& p, const EyeVec3& a, const EyeVec3& b)
{
    const EyeVec3 e = b - a;
    const float q = (p - a).Dot(e);
    // When a and b coincide, q is 0 and this branch returns, so the division by the squared length
    // below never sees zero.
    if (q <= 0.0f)
        return (p - a).Length();
    const float fLengthSquared = e.LengthSquared();
    if (q >= fLengthSquared)
        return (p - b).Length();
    return (p - (a + e * (q / fLengthSquared))).Length();
}

// Turning angle in degrees between two consecutive legs.
float TurningAngle(const EyeVec3& u, const EyeVec3& w)
{
    const float fLengths = u.Length() * w.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = u.Dot(w) / fLengths;
    // Rounding can push the cosine just past 1 or -1, where acos gives NaN, so both ends are
    // answered directly.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fFitRadiansToDegrees;
}
} // namespace

float ResamplePolyline(const std::vector<EyeVec3>& aInput, std::vector<EyeVec3>& aOutput, int nCount)
{
    aOutput.clear();
    const int n = static_cast<int>(aInput.size());
    if (n < 2)
        return 0.0f;

    std::vector<float> aLengths;
    CumulativeLengths(aInput, aLengths);
    const float fLength = aLengths[n - 1];

    // A count of -1 asks for as many points as the input has.
    if (nCount == -1)
        nCount = n;
    if (nCount < 1)
        return fLength;
    aOutput.resize(nCount);
    aOutput[0] = aInput[0];

    // Distances only grow with j, so the search resumes at the last segment found. With arc
    // lengths 0, 2, 10 and five output points, j = 1 gives d = 2.5, which lies in segment 1 at t =
    // 0.5 / 8 = 0.0625.
    int k = 0;
    for (int j = 1; j <= nCount - 2; ++j)
    {
        const float d = (static_cast<float>(j) / static_cast<float>(nCount - 1)) * fLength;
        for (int s = k; s <= n - 2; ++s)
        {
            if (aLengths[s] <= d && d < aLengths[s + 1])
            {
                k = s;
                break;
            }
        }
        // A zero-length segment is never found by the search; when it is kept because no segment
        // matched (a polyline without length, or rounding at the far end) its start point is used
        // instead of dividing by zero.
        const float fSegment = aLengths[k + 1] - aLengths[k];
        const float t = fSegment > 0.0f ? (d - aLengths[k]) / fSegment : 0.0f;
        aOutput[j] = aInput[k] + (aInput[k + 1] - aInput[k]) * t;
    }
    // The last input point is copied rather than interpolated, so the end is exact. With a count
    // of 1 it replaces the first point written above.
    aOutput[nCount - 1] = aInput[n - 1];
    return fLength;
}

// The returned indices refer to the evenly resampled points, not to the entries of aPolyline, even
// though both have about the same count.
std::vector<int> FitCurveToPolyline(std::vector<EyeVec3>& aChain, const std::vector<EyeVec3>& aPolyline,
                                    float fScalar, int nStyle, bool bForceUpwardStart)
{
    aChain.clear();
    std::vector<int> aIndices;
    const int n = static_cast<int>(aPolyline.size());
    if (n < 2)
        return aIndices;

    std::vector<float> aInputLengths;
    CumulativeLengths(aPolyline, aInputLengths);
    const float fLength = aInputLengths[n - 1];
    // A polyline whose points all coincide has no spacing to fit: treated as no polyline.
    if (!(fLength > 0.0f))
        return aIndices;
    const float fSpacing = fLength / static_cast<float>(n);

    const int v = static_cast<int>(fLength / fSpacing + 0.5f);
    std::vector<EyeVec3> P;
    ResamplePolyline(aPolyline, P, v);
    if (v < 2 || static_cast<int>(P.size()) != v)
        return aIndices;
    std::vector<float> C;
    CumulativeLengths(P, C);

    // Parameters from the curve-fit scalar.
    const int W = std::max(2, static_cast<int>(10.0f * fScalar));
    float T = 0.75f * fSpacing;
    int G = 8;
    if (fScalar != 0.0f)
    {
        T = 0.75f * fSpacing / fScalar;
        G = static_cast<int>(8.0f / std::sqrt(fScalar) + 0.5f);
    }

    // Bend of every interior point: weighted mean distance from the chords over growing windows.
    std::vector<float> B(v, 0.0f);
    for (int i = 1; i <= v - 2; ++i)
    {
        float fWeighted = 0.0f, fWeights = 0.0f;
        for (int k = 1; i - k >= 0 && i + k <= v - 1 && k <= W; ++k)
        {
            fWeighted += static_cast<float>(k) * DistanceToSegment(P[i], P[i - k], P[i + k]);
            fWeights += static_cast<float>(k);
        }
        B[i] = (fWeighted / fWeights) / T;
    }

    // Candidates: the ends and every point that bends more than the threshold.
    std::vector<int> K;
    K.push_back(0);
    for (int i = 1; i <= v - 2; ++i)
    {
        if (B[i] > 1.0f)
            K.push_back(i);
    }
    K.push_back(v - 1);

    // Merge candidates that are close together and turn little.
    const int g3 = G / 3;
    // The bound keeps nNext short of the final entry, so both ends of the polyline survive
    // merging. After an erase m stays put, and the remaining candidate is tested against its new
    // neighbours.
    for (size_t m = 1; m + 2 < K.size();)
    {
        const int nPrev = K[m - 1], nCur = K[m], nNext = K[m + 1];
        const int nGap = nNext - nCur;
        if (nGap >= G)
        {
            ++m;
            continue;
        }
        float f = 1.0f;
        if (nGap > g3)
        {
            const float r = static_cast<float>(nGap - g3) / static_cast<float>(G - g3);
            // The angle limit falls from 120 degrees to 0 as the gap approaches G. With G = 8 and
            // a gap of 5, r = 3 / 6, f = 0.75, and turns below 90 degrees are merged.
            f = 1.0f - r * r;
        }
        const float fTurn = TurningAngle(P[nCur] - P[nPrev], P[nNext] - P[nCur]);
        if (fTurn < 120.0f * f)
        {
            if (B[nNext] > B[nCur])
                K.erase(K.begin() + m);
            else
                K.erase(K.begin() + m + 1);
        }
        else
        {
            ++m;
        }
    }

    // Fill long gaps with a control point every 2G samples.
    if (G > 0)
    {
        const int nStep = 2 * G;
        const int nLimit = static_cast<int>(static_cast<float>(nStep) * 1.5f);
        // With G = 8, a gap of 40 gets one point at 16; the remaining 24 does not exceed the limit
        // and stays whole.
        for (size_t m = 0; m + 1 < K.size(); ++m)
        {
            if (K[m + 1] - K[m] > nLimit && K[m] + nStep < v)
                K.insert(K.begin() + m + 1, K[m] + nStep);
        }
    }

    // Control points with their handles.
    const int h = W / 2;
    const size_t nLast = K.size() - 1;
    aChain.reserve(3 * K.size() - 2);
    aIndices.reserve(K.size());
    for (size_t m = 0; m <= nLast; ++m)
    {
        const int c = K[m];
        const EyeVec3 X = P[c];
        aIndices.push_back(c);

        EyeVec3 vBack, vForward;
        for (int k = 1; k <= h; ++k)
        {
            if (c - k >= 0)
                vBack += (X - P[c - k]).Normalized() * static_cast<float>(k);
            if (c + k <= v - 1)
                vForward += (P[c + k] - X).Normalized() * static_cast<float>(k);
        }
        // The shared tangent is taken before the two sums are normalised, so the side with the
        // longer sum pulls it harder. At an end one sum is zero and the other side decides alone.
        const EyeVec3 vMid = (vBack + vForward).Normalized();
        vBack.Normalize();
        vForward.Normalize();

        float J = m == 0 ? 0.0f : C[c] - C[K[m - 1]];
        float F = m == nLast ? 0.0f : C[K[m + 1]] - C[c];
        if (J == 0.0f)
            J = F;
        if (F == 0.0f)
            F = J;

        EyeVec3 vIn, vOut;
        if (nStyle == CONTROL_POINT_CORNER)
        {
            vIn = X - vBack * (J * c_fHandleFraction);
            vOut = X + vForward * (F * c_fHandleFraction);
        }
        else
        {
            // Interior points get handles of equal length, set by the shorter neighbouring span:
            // spans of 9 and 3 both become 3, giving handles of about 1.
            if (nStyle != CONTROL_POINT_LINEAR && m != 0 && m != nLast)
                J = F = std::min(J, F);
            vIn = X - vMid * (J * c_fHandleFraction);
            vOut = X + vMid * (F * c_fHandleFraction);
        }

        if (m != 0)
            aChain.push_back(vIn);
        aChain.push_back(X);
        if (m != nLast)
            aChain.push_back(vOut);
    }

    if (bForceUpwardStart && aChain.size() >= 2)
    {
        const float fHandle = (aChain[1] - aChain[0]).Length();
        // Only the direction changes; the handle keeps its fitted length.
        aChain[1] = aChain[0] + EyeVec3(0.0f, 0.0f, 1.0f) * fHandle;
    }
    return aIndices;
}

void SampleBezierControlPoints(const std::vector<EyeVec3>& aChain, int nCount, std::vector<EyeVec3>& aOutput)
{
    aOutput.clear();
    if (nCount <= 0)
        return;
    aOutput.resize(nCount);
    // Only whole segments are read: entries beyond the last 3k + 1 are ignored, and a chain without
    // a segment gives its first point (or the origin when empty).
    const int n = aChain.size() < 4 ? 0 : 3 * ((static_cast<int>(aChain.size()) - 1) / 3) + 1;
    if (n == 0 || nCount == 1)
    {
        std::fill(aOutput.begin(), aOutput.end(), aChain.empty() ? EyeVec3() : aChain[0]);
        return;
    }
    const int S = n / 3;
    const float fLast = static_cast<float>(n - 1);
    for (int i = 0; i < nCount; ++i)
    {
        const float a = static_cast<float>(i) / static_cast<float>(nCount - 1);
        // At a = 1 the index reaches the last point, which is returned as is because no segment
        // starts there.
        const int s3 = std::min(3 * static_cast<int>(static_cast<float>(S) * a), n - 1);
        if (s3 == n - 1)
        {
            aOutput[i] = aChain[n - 1];
            continue;
        }
        const float fStart = static_cast<float>(s3) / fLast;
        // Each segment covers an equal share of the parameter whatever its length. With two
        // segments and a = 0.75, s3 = 3, fStart = 0.5 and t = 0.25 / 0.5 = 0.5.
        const float t = (a - fStart) / (static_cast<float>(s3 + 3) / fLast - fStart);
        const float u = 1.0f - t;
        aOutput[i] = aChain[s3] * (u * u * u) + aChain[s3 + 1] * (3.0f * u * u * t) +
                     aChain[s3 + 2] * (3.0f * u * t * t) + aChain[s3 + 3] * (t * t * t);
    }
}

bool CompareVec3WithTolerance::operator()(const EyeVec3& a, const EyeVec3& b) const
{
    // A coordinate decides only when it differs by more than the tolerance. With 0.5, x values 1
    // and 1.25 count as equal and y is compared next.
    if (std::fabs(a.x - b.x) > m_fTolerance)
        return a.x < b.x;
    if (std::fabs(a.y - b.y) > m_fTolerance)
        return a.y < b.y;
    if (std::fabs(a.z - b.z) > m_fTolerance)
        return a.z < b.z;
    return false;
}
