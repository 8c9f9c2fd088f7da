// Kinks of a branch spine for the "Bifurcation" generation mode: every interior spine sample is
// weighted by how sharply the spine turns there and how long the straight runs on both sides are;
// close candidates are merged, and each kink gets the roll that faces it.

#include "generators/branch/BranchNode.h"

#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <cmath>

namespace
{
// Scores the interior spine samples as kinks and appends a position and a signed roll for each one
// kept. FindBifurcations grows a nearly straight run to both sides of a sample, turns run length
// and turning angle into a weight, thins out close neighbours and then picks the roll direction by
// trial. The small helpers work in degrees and accept zero-length vectors, so repeated spine
// points do not produce NaN angles.
float KinkAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * 57.2957795f;
}

float KinkClamp01(float x)
{
    return x <= 0.0f ? 0.0f : x >= 1.0f ? 1.0f : x;
}

EyeVec3 KinkUnit(const EyeVec3& v)
{
    // A zero vector comes back unchanged instead of being divided by its length.
    return v.Length() > 0.0f ? v.Normalized() : v;
}
} // namespace

// Results are added to vPoints without clearing it: first the position along the spine, then the
// roll as a fraction of a full turn.
void CBranchNode::FindBifurcations(float fThreshold, float fSpread, float fHalfSpacing, float fLocality,
                                   std::vector<std::pair<float, float>>& vPoints, bool bBeforeBends)
{
    // The spine before the bends when asked and when bends were replayed, else the LOD 0 samples.
    const bool bUnbent = bBeforeBends && m_pFreeHand != nullptr && m_pFreeHand->m_nCurrentBendIndex >= 0 &&
                         !m_vBendSamples.empty();
    const std::vector<SSpinePoint>& vSpine = bUnbent ? m_vBendSamples : m_sLod0.m_vSpine;
    const int32_t N = static_cast<int32_t>(vSpine.size());
    const float s = fHalfSpacing;
    // An interior sample needs a neighbour on each side, and the spacing is a divisor below.
    if (N < 3 || s == 0.0f)
        return;
    auto P = [&](int32_t i) { return vSpine[static_cast<size_t>(i)].m_vPosition; };
    auto T = [&](int32_t i) { return vSpine[static_cast<size_t>(i)].m_fPercent; };
    const float m = fThreshold * 0.25f;
    const float fWindow = fSpread * 90.0f;

    std::vector<std::pair<float, float>> vFound;
    std::vector<int32_t> vIndices;
    std::vector<EyeVec3> vDirections;
    std::vector<float> vAngles;
    for (int32_t k = 1; k <= N - 2; ++k)
    {
        EyeVec3 u = P(k) - P(k - 1);
        float f = T(k) - T(k - 1);
        // The run grows backward until a segment turns away from the summed direction by fWindow
        // degrees or more. Distant segments count less: at f = 0.2 the factor is about 0.33.
        for (int32_t j = k - 1; j >= 1; --j)
        {
            const EyeVec3 d = P(j) - P(j - 1);
            if (!(KinkAngle(d, u) < fWindow))
                break;
            f = T(k) - T(j - 1);
            u = u + d * std::pow(1.0f - f, 5.0f);
        }
        EyeVec3 v = P(k + 1) - P(k);
        float g = T(k + 1) - T(k);
        for (int32_t j = k + 2; j <= N - 1; ++j)
        {
            const EyeVec3 d = P(j) - P(j - 1);
            if (!(KinkAngle(d, v) < fWindow))
                break;
            g = T(j) - T(k);
            v = v + d * std::pow(1.0f - g, 5.0f);
        }
        // Run lengths become shares of the spacing: a run of 0.1 with a spacing of 0.2 gives 0.5,
        // and longer runs stop at 1.
        f = KinkClamp01(f / s);
        g = KinkClamp01(g / s);
        const float fTheta = KinkAngle(P(k) - P(k - 1), P(k + 1) - P(k));
        const float D = KinkClamp01(fTheta / 90.0f);
        const float E = KinkClamp01(std::sqrt(D));
        // A 45 degree turn gives D = 0.5 and E of about 0.71, so f = 1 and g = 0.5 yield about
        // 0.53. A locality of 0 keeps this weight; 1 uses D alone and ignores the runs.
        float F = (f + g) / 2.0f * E;
        F = F + (D - F) * fLocality;
        if (F >= m)
        {
            vFound.emplace_back(T(k), F);
            vIndices.push_back(k);
            // Incoming minus outgoing direction points to the outer side of the bend. The four
            // lists share one index, so the merge has to erase from all of them.
            vDirections.push_back(KinkUnit(u) - KinkUnit(v));
            vAngles.push_back(fTheta);
        }
    }

    // Merge candidates closer than half the spacing: the weaker goes (the later one on a tie).
    const float fMerge = s / 2.0f;
    // After a drop the index stays put, so the survivor is compared with its next neighbour too.
    for (size_t i = 0; i + 1 < vFound.size();)
    {
        if (vFound[i + 1].first - vFound[i].first < fMerge)
        {
            const size_t nDrop = vFound[i + 1].second > vFound[i].second ? i : i + 1;
            vFound.erase(vFound.begin() + static_cast<std::ptrdiff_t>(nDrop));
            vIndices.erase(vIndices.begin() + static_cast<std::ptrdiff_t>(nDrop));
            vDirections.erase(vDirections.begin() + static_cast<std::ptrdiff_t>(nDrop));
            vAngles.erase(vAngles.begin() + static_cast<std::ptrdiff_t>(nDrop));
        }
        else
            ++i;
    }

    for (size_t i = 0; i < vFound.size(); ++i)
    {
        const EyeVec3& q = vDirections[i];
        // The position moves slightly past the sample, by 0.005 for a 45 degree turn and by at
        // most 0.01.
        const float fPosition = vFound[i].first + KinkClamp01(vAngles[i] / 90.0f) * 0.01f;
        const EyeMatrix3& R = vSpine[static_cast<size_t>(vIndices[i])].m_mOrientation;
        // The angle has no sign, so both rolls are tried: R1 is turned by a, and R2 goes back by
        // twice that to reach -a. The one that leaves the row closer to q wins, and a tie takes
        // the negative roll. An angle of 90 is stored as 0.25 or -0.25.
        const float a = KinkAngle(q, R.GetRow(1));
        EyeMatrix3 R1 = R;
        R1.RotateZ(a);
        const float l = KinkAngle(q, R1.GetRow(1));
        EyeMatrix3 R2 = R1;
        R2.RotateZ(-2.0f * a);
        const float m2 = KinkAngle(q, R2.GetRow(1));
        vPoints.emplace_back(fPosition, l < m2 ? a / 360.0f : -a / 360.0f);
    }
}
