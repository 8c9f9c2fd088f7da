// What the edit tools' helpers of a branch draw: the bend range's spine points with their growing
// sizes, and the falloff beads walking out from the brush centre, one walk each way, each ending after
// a bead of size 0; a branch without radius or an empty range draws nothing and never hangs.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

namespace
{
struct SOverlayTrunk
{
    SOverlayTrunk()
    {
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};
} // namespace

TEST(BranchOverlayHelpers, BendRangePointsGrowTowardTheEnd)
{
    SOverlayTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    const int32_t n = static_cast<int32_t>(s.pTrunk->m_vSpine.size());
    ASSERT_GE(n, 5);
    const int32_t iMiddle = static_cast<int32_t>(static_cast<float>(n - 1) * 0.5f + 0.5f);
    struct SCase
    {
        const char* szName;
        float fStart, fEnd, fGrowth;
        int32_t nFirst, nLast;
        float fFirstSize, fLastSize;
    };
    const SCase aCases[] = {
        {"start equals end: one point of the largest size", 0.5f, 0.5f, 0.3f, iMiddle, iMiddle, 8.0f, 8.0f},
        {"linear growth from the smallest size", 0.0f, 1.0f, 0.1f, 0, n - 1, 2.0f, 8.0f},
        {"no growth: every point the largest size", 0.0f, 1.0f, 0.0f, 0, n - 1, 8.0f, 8.0f},
        {"an end past the tip stops at the last point", 0.5f, 1.5f, 0.1f, iMiddle, n - 1, 2.0f, -1.0f},
    };
    for (const SCase& c : aCases)
    {
        const std::vector<std::pair<int32_t, float>> v =
            s.pTrunk->ComputeBendRangePoints(c.fStart, c.fEnd, c.fGrowth, 2.0f, 8.0f);
        ASSERT_FALSE(v.empty()) << c.szName;
        EXPECT_EQ(v.front().first, c.nFirst) << c.szName;
        EXPECT_EQ(v.back().first, c.nLast) << c.szName;
        EXPECT_EQ(static_cast<int32_t>(v.size()), c.nLast - c.nFirst + 1) << c.szName;
        EXPECT_FLOAT_EQ(v.front().second, c.fFirstSize) << c.szName;
        if (c.fLastSize >= 0.0f)
        {
            EXPECT_FLOAT_EQ(v.back().second, c.fLastSize) << c.szName;
        }
        for (size_t i = 1; i < v.size(); ++i)
            EXPECT_GE(v[i].second, v[i - 1].second) << c.szName;
    }
    // Linear growth: the point a third of the way has a third of the size span.
    const std::vector<std::pair<int32_t, float>> v = s.pTrunk->ComputeBendRangePoints(0.0f, 1.0f, 0.1f, 2.0f, 8.0f);
    const size_t k = static_cast<size_t>(n - 1) / 3;
    EXPECT_NEAR(v[k].second, 2.0f + 6.0f * static_cast<float>(k) / static_cast<float>(n - 1), 1e-4f);
}

TEST(BranchOverlayHelpers, FalloffBeadsWalkBothWaysFromTheCentre)
{
    SOverlayTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    CBranchNode& t = *s.pTrunk;
    const float b = t.m_fStartRadius * 0.5f;
    ASSERT_GT(b, 0.0f);
    EyeVec3 vCentre;
    EyeMatrix3 F;
    int32_t nKind = 0;
    float fRadius = 0.0f;
    ASSERT_TRUE(t.FindSpineFrameAt(0.5f, vCentre, F, 0u, nKind, fRadius));

    // Radius 0: one bead at the centre, of size 0.
    const std::vector<std::pair<EyeVec3, float>> vPoint = t.ComputeFalloffBeads(0, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    ASSERT_EQ(vPoint.size(), 1u);
    EXPECT_EQ(vPoint[0].second, 0.0f);
    EXPECT_NEAR((vPoint[0].first - vCentre).Length(), 0.0f, 1e-3f);

    // Hardness 1: full-size beads inside the radius, and each walk ends with one bead of size 0.
    const std::vector<std::pair<EyeVec3, float>> vBeads = t.ComputeFalloffBeads(0, 0.0f, 1.0f, 0.5f, 0.2f, 1.0f);
    ASSERT_GE(vBeads.size(), 4u);
    int nZero = 0;
    for (const std::pair<EyeVec3, float>& rBead : vBeads)
    {
        if (rBead.second == 0.0f)
            ++nZero;
        else
            EXPECT_FLOAT_EQ(rBead.second, b);
    }
    EXPECT_EQ(nZero, 2);
    EXPECT_NEAR((vBeads.front().first - vCentre).Length(), 0.0f, 1e-3f);
    // The beads reach about the radius up and down the spine (a fifth of the length each way).
    const float fLength = t.m_sLod0.m_fLength;
    float fUp = 0.0f, fDown = 0.0f;
    for (const std::pair<EyeVec3, float>& rBead : vBeads)
    {
        const float d = (rBead.first - vCentre).Dot(F.GetRow(2));
        fUp = std::max(fUp, d);
        fDown = std::min(fDown, d);
    }
    EXPECT_NEAR(fUp, 0.2f * fLength, 2.1f * b + 0.05f * fLength);
    EXPECT_NEAR(fDown, -0.2f * fLength, 2.1f * b + 0.05f * fLength);

    // An empty range draws nothing; a branch without radius has no step and draws nothing either.
    EXPECT_TRUE(t.ComputeFalloffBeads(0, 0.3f, 0.3f, 0.5f, 0.2f, 1.0f).empty());
    t.m_fStartRadius = 0.0f;
    EXPECT_TRUE(t.ComputeFalloffBeads(0, 0.0f, 1.0f, 0.5f, 0.2f, 1.0f).empty());
}
