// Skin splits: a split branch divides into two limbs. Its rings are cut into two arcs at U-tile
// boundaries, each arc is pulled, more and more toward the tip, onto a smaller ring around its own
// centre, and the cleft between them is pushed up the branch; each limb gets a half spine.

#include "generators/branch/BranchNode.h"
#include "model/graph/GenerationModeSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr int32_t c_nMessageSplitOneTile = 26;
constexpr int32_t c_nMessageSplitSubD = 27;
constexpr float c_fSplitPi = std::numbers::pi_v<float>;
} // namespace

void CBranchNode::ChooseSplitMode(const SBranchUvSettings& sSettings)
{
    m_nSplitMode = 1;
    if (m_bBroken)
        return;
    const float x = GetValueFloat(eSplitsChance);
    if (x == 0.0f)
        return;
    SRandomStream stream = 0;
    ReduceSeed(stream, static_cast<uint32_t>(GetValueInt(eSplitsSeed)));
    if (x > NextRandom(stream))
        m_nSplitMode = 2;
    if (sSettings.m_fUTileCount < 2.0f && x > 0.0f)
    {
        AddMessage(c_nMessageSplitOneTile);
        m_nSplitMode = 1;
    }
    if ((m_uFlagsA & 8u) != 0)
    {
        AddMessage(c_nMessageSplitSubD);
        m_nSplitMode = 1;
    }
}

int32_t CBranchNode::ApplySplitCount(int32_t nCount, const SBranchUvSettings& sSettings) const
{
    if (m_nSplitMode != 2 || IsExtensionNode())
        return nCount;
    const int32_t g = std::max(static_cast<int32_t>(sSettings.m_fUTileCount + 0.5f), 1);
    int32_t m = std::max(nCount, 3 * g);
    while ((m - 1) % g != 0)
        ++m;
    return m;
}

void CBranchNode::BuildSplitSkin(SBranchLodData& rLevel, const SBranchUvSettings& sSettings)
{
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    CSkin& rSkin = rLevel.m_cSkin0;
    const float beta0 = GetValueFloat(eSplitsBalance);
    const float s1 = GetValueFloat(eSplitsSpread1);
    const float s2 = GetValueFloat(eSplitsSpread2);
    const float x1 = GetValueFloat(eSplitsExpand1);
    const float x2 = GetValueFloat(eSplitsExpand2);
    const float am = (s1 + s2) / 2.0f;
    const float pIn = 10.0f * GetValueFloat(eSplitsSmoothInner) * (1.0f + 2.0f * am);
    const float pOut =
        std::max(1.0f, 10.0f * (0.9f * GetValueFloat(eSplitsSmoothOuter) + 0.1f) * (1.0f - 0.85f * am));

    const int32_t e = std::max(static_cast<int32_t>(sSettings.m_fUTileCount + 0.5f), 2);
    float beta = beta0;
    int32_t g = EyeTruncToInt(static_cast<float>(e) * beta + 0.5f);
    if (g <= 0)
    {
        g = 1;
        beta = std::max(beta, 0.5f / static_cast<float>(e));
    }
    else if (g >= e)
    {
        g = e - 1;
        beta = std::min(beta, 1.0f - 0.5f / static_cast<float>(e));
    }
    const float eta = 1.0f - beta;
    if (beta <= eta)
        m_uFlagsA |= 16u;
    float lambda = eta + beta;
    if (lambda == 0.0f)
        lambda = 1.0f;
    const float alpha = (360.0f * static_cast<float>(g) / static_cast<float>(e)) / 2.0f;

    float tau = -GetValueFloat(eSpineTwist) * m_fSpineLength;
    if (!vSpine.empty() && vSpine.front().m_fRadius != 0.0f)
        tau *= vSpine.back().m_fRadius / vSpine.front().m_fRadius;

    rLevel.m_avHalfSpines[0].clear();
    rLevel.m_avHalfSpines[1].clear();
    const bool bReversed = IsReversedExtension();
    const size_t N = vSpine.size();
    for (size_t i = 0; i < N; ++i)
    {
        const SSpinePoint& rPoint = vSpine[i];
        const float t = N > 1 ? static_cast<float>(i) / static_cast<float>(N - 1) : 0.0f;
        const EyeVec3 P = rPoint.m_vPosition;
        const EyeMatrix3& F = rPoint.m_mOrientation;
        const float r = rPoint.m_fRadius;
        const int32_t n = rPoint.m_nRingCount;
        const int32_t s = rPoint.m_nRingStart;
        const float seg = i + 1 < N ? vSpine[i + 1].m_fDistance - rPoint.m_fDistance : 0.0f;
        const int32_t m0 = std::clamp((n / e) * g, 1, std::max(n - 2, 1));

        EyeMatrix3 Fa = F;
        Fa.RotateZ(alpha);
        const EyeVec3 C = P + Fa.GetRow(0) * (r * ((2.0f * eta / lambda) - 1.0f));
        const float aIn = std::pow(t, pIn);
        const float aOut = std::pow(t, pOut);
        const float push = seg * (am / 2.0f) * t;
        const EyeVec3 vForward = F.GetRow(2);

        // Ring vertex k sits at the ring fraction k / (n - 1); a reversed extension stores its rings the
        // other way round, so that vertex is stored at the other end of the ring.
        auto Pull = [&](int32_t k, const EyeVec3& T, float u)
        {
            const int32_t v = bReversed ? s + n - 1 - k : s + k;
            if (v < 0 || static_cast<uint32_t>(v) >= rSkin.m_uiNumVertices)
                return;
            SSkinVertex& rVertex = rSkin.m_pVertices[v];
            const float J = std::fabs(2.0f * u - 1.0f);
            const float fMove = aOut + (aIn - aOut) * J;
            rVertex.m_vPosition = rVertex.m_vPosition + (T - rVertex.m_vPosition) * fMove;
            rVertex.m_vPosition = rVertex.m_vPosition + vForward * (push * t * J * J * J);
            rVertex.m_vLodPosition = rVertex.m_vPosition;
        };

        // Half 0.
        const float R0 = r * (1.0f + s1 / 2.0f) * beta * (1.0f + x1);
        EyeMatrix3 F0 = Fa;
        F0.RotateY(45.0f * s1);
        F0.RotateX(tau);
        const EyeVec3 M0 = C + F0.GetRow(0) * R0;
        for (int32_t k = 0; k <= m0; ++k)
        {
            const float u = static_cast<float>(k) / static_cast<float>(m0);
            const float phi = 2.0f * c_fSplitPi * u - c_fSplitPi;
            Pull(k, M0 + F0.GetRow(0) * (R0 * std::cos(phi)) + F0.GetRow(1) * (R0 * std::sin(phi)), u);
        }
        SSpinePoint sHalf0 = rPoint;
        sHalf0.m_mOrientation = F0;
        sHalf0.m_vPosition = P + (M0 - P) * t;
        sHalf0.m_fRadius = R0;
        // Each half lists the stored vertices of its own arc, ring vertices 0 .. m0 and m0 .. n - 1. A
        // reversed extension stores vertex k at s + n - 1 - k: half 0's arc is then the stored range
        // from s + n - 1 - m0 to the ring's end, half 1's the range from s to s + n - 1 - m0.
        sHalf0.m_nRingStart = bReversed ? s + n - 1 - m0 : s;
        sHalf0.m_nRingCount = m0 + 1;
        rLevel.m_avHalfSpines[0].push_back(sHalf0);

        // Half 1.
        const float R1 = r * (1.0f + s2 / 2.0f) * eta * (1.0f + x2);
        EyeMatrix3 F1 = F;
        F1.RotateZ(alpha + 180.0f);
        F1.RotateY(45.0f * s2);
        F1.RotateX(tau);
        const EyeVec3 M1 = C + F1.GetRow(0) * R1;
        const int32_t nRest = n - m0 - 1;
        for (int32_t b = 1; b <= nRest; ++b)
        {
            const float u = static_cast<float>(b) / static_cast<float>(nRest);
            const float phi = 2.0f * c_fSplitPi * u + c_fSplitPi;
            Pull(m0 + b, M1 + F1.GetRow(0) * (R1 * std::cos(phi)) + F1.GetRow(1) * (R1 * std::sin(phi)), u);
        }
        SSpinePoint sHalf1 = rPoint;
        sHalf1.m_mOrientation = F1;
        sHalf1.m_vPosition = P + (M1 - P) * t;
        sHalf1.m_fRadius = R1;
        sHalf1.m_nRingStart = bReversed ? s : s + m0;
        sHalf1.m_nRingCount = n - m0;
        rLevel.m_avHalfSpines[1].push_back(sHalf1);
    }
}
