// Where the skin puts the ring vertices of an upright trunk and how it lights them: the relative term of
// the ring count, flares, shape noise, squash, "Skin:Roll" and "Skin:Light seam reduction".

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>
#include <functional>

using namespace BranchTest;

namespace
{
// The upright trunk of radius 1 without taper, vertex displacement and (unless fnSet turns them on)
// flares.
struct SRingTrunk
{
    explicit SRingTrunk(const std::function<void(CGenerator*)>& fnSet)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Radius", 0.0f);
        // Untapered: the tip ring is as wide as the base ring.
        SBranchModel::SetProfilePreset(tree.pTrunks, "Skin:Radius:Absolute", 1);
        fnSet(tree.pTrunks);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        EXPECT_NE(pTrunk, nullptr);
        EXPECT_GE(Spine().size(), 3u);
    }
    const std::vector<SSpinePoint>& Spine() const { return pTrunk->m_sLod0.m_vSpine; }
    const CSkin& Skin() const { return pTrunk->m_sLod0.m_cSkin0; }
    // Vertex k of ring j, seen from its spine point.
    EyeVec3 Offset(size_t j, int32_t k) const
    {
        const SSpinePoint& rPoint = Spine()[j];
        return Skin().m_pVertices[rPoint.m_nRingStart + k].m_vPosition - rPoint.m_vPosition;
    }
    // How far vertex k of ring j lies outside the ring's radius, as a share of that radius.
    float Excess(size_t j, int32_t k) const { return Offset(j, k).Length() / Spine()[j].m_fRadius - 1.0f; }

    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};

// Runs fnCheck for every ring vertex of two skins of the same layout.
void ForEachVertex(const SRingTrunk& a, const SRingTrunk& b,
                   const std::function<void(size_t, int32_t)>& fnCheck)
{
    ASSERT_EQ(a.Spine().size(), b.Spine().size());
    ASSERT_EQ(a.Skin().m_uiNumVertices, b.Skin().m_uiNumVertices);
    for (size_t j = 0; j < a.Spine().size(); ++j)
    {
        ASSERT_EQ(a.Spine()[j].m_nRingCount, b.Spine()[j].m_nRingCount);
        for (int32_t k = 0; k < a.Spine()[j].m_nRingCount; ++k)
            fnCheck(j, k);
    }
}

// The ring count b = trunc(relative x sqrt(R / size) x 2 pi) + absolute + 1, at least 4, on every ring
// of a flat radial profile.
TEST(BranchRingPlacement, RelativeRadialTermGrowsWithTheRootOfTheRadius)
{
    struct SCase
    {
        float m_fRadius;
        float m_fRelative;
        int m_nAbsolute;
        int32_t m_nCount; // worked by hand
    };
    const SCase aCases[] = {
        {1.0f, 1.0f, 3, 10}, // trunc(6.28) + 3 + 1
        {4.0f, 1.0f, 0, 13}, // trunc(12.57) + 0 + 1
        {0.25f, 2.0f, 1, 8}, // trunc(6.28) + 1 + 1
        {9.0f, 0.5f, 2, 12}, // trunc(9.42) + 2 + 1
        {1.0f, 0.1f, 0, 4},  // trunc(0.63) + 0 + 1 = 1, raised to 4
        {1.0f, 4.0f, 0, 26}, // trunc(25.13) + 0 + 1
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_nCount);
        SRingTrunk trunk(
            [&c](CGenerator* g)
            {
                SBranchModel::SetCurve(g, "Skin:Radius:Absolute", c.m_fRadius);
                SBranchModel::SetCurve(g, "Segments:Radial: + Relative", c.m_fRelative);
                SBranchModel::SetCurve(g, "Segments:Radial:Absolute", static_cast<float>(c.m_nAbsolute));
            });
        ASSERT_FLOAT_EQ(trunk.pTrunk->GetSizeScalar(), 1.0f);
        ASSERT_NEAR(trunk.pTrunk->m_fStartRadius, c.m_fRadius, 1e-5f);
        for (const SSpinePoint& rPoint : trunk.Spine())
            EXPECT_EQ(rPoint.m_nRingCount, c.m_nCount);
    }
}

// Flares widen the rings below the flare height by height(D) x J x radius x (1 - D), D = p / height,
// with J = q x 0.45 x (1 - E) + E and E = 0.5 - 0.5 x pinch: the noise q depends only on the place
// around the ring (shifted by the flare angle), so the rings differ only by (1 - D) and pinch 0 gives
// half of pinch 1's spread around 0.5.
TEST(BranchRingPlacement, FlaresWidenTheBaseByNoiseAroundTheRing)
{
    constexpr float c_fFlareRadius = 0.5f;
    constexpr float c_fHeight = 0.5f;
    auto Flared = [](float fPinch, float fAngle)
    {
        return [fPinch, fAngle](CGenerator* g)
        {
            SBranchModel::SetCurve(g, "Displacement:Flares:Radius", c_fFlareRadius);
            SBranchModel::SetCurve(g, "Displacement:Flares:Height", c_fHeight);
            SBranchModel::SetProfilePreset(g, "Displacement:Flares:Height", 1);
            SBranchModel::SetCurve(g, "Displacement:Flares:Pinch", fPinch);
            SBranchModel::SetCurve(g, "Displacement:Flares:Angle", fAngle);
        };
    };
    SRingTrunk pinched(Flared(1.0f, 0.0f));
    SRingTrunk open(Flared(0.0f, 0.0f));
    const int32_t n = pinched.Spine().front().m_nRingCount;
    SRingTrunk turned(Flared(1.0f, 1.0f / static_cast<float>(n - 1)));

    // J per vertex at pinch 1 (0.45 q), from the base ring (D = 0) of the pinched skin.
    std::vector<float> vNoise;
    for (int32_t k = 0; k < n; ++k)
        vNoise.push_back(pinched.Excess(0, k) / c_fFlareRadius);
    float fLargest = 0.0f;
    for (float q : vNoise)
        fLargest = std::max(fLargest, std::fabs(q));
    ASSERT_GT(fLargest, 0.01f);

    int nFlaredRings = 0;
    ForEachVertex(
        pinched, open,
        [&](size_t j, int32_t k)
        {
            const float p = pinched.Spine()[j].m_fPercent;
            const float D = std::min(p / c_fHeight, 1.0f);
            const float fScale = c_fFlareRadius * (1.0f - D);
            ASSERT_EQ(pinched.Spine()[j].m_nRingCount, n);
            EXPECT_NEAR(pinched.Excess(j, k), vNoise[static_cast<size_t>(k)] * fScale, 1e-4f)
                << j << " " << k;
            EXPECT_NEAR(open.Excess(j, k), (0.5f * vNoise[static_cast<size_t>(k)] + 0.5f) * fScale, 1e-4f)
                << j << " " << k;
            if (k + 1 < n)
            {
                EXPECT_NEAR(turned.Excess(j, k), pinched.Excess(j, k + 1), 1e-4f) << j << " " << k;
            }
            if (k == 0 && D < 1.0f)
                ++nFlaredRings;
        });
    EXPECT_GE(nFlaredRings, 2);
    EXPECT_LT(nFlaredRings, static_cast<int>(pinched.Spine().size()));
}

// Shape noise adds amount x (0.9 q + 0.39) x radius, q taken around the ring at p x twist + 2 pi u:
// linear in the amount, the same on every ring without twist; a twist of one vertex step per length
// moves the tip ring's pattern by one vertex and leaves the base ring.
TEST(BranchRingPlacement, ShapeNoiseScalesWithItsAmountAndTurnsWithItsTwist)
{
    auto Shaped = [](float fAmount, float fTwist)
    {
        return [fAmount, fTwist](CGenerator* g)
        {
            SBranchModel::SetCurve(g, "Displacement:Shape:Amount", fAmount);
            SBranchModel::SetProfilePreset(g, "Displacement:Shape:Amount", 1);
            SBranchModel::SetCurve(g, "Displacement:Shape:Twist", fTwist);
        };
    };
    SRingTrunk once(Shaped(0.1f, 0.0f));
    SRingTrunk twice(Shaped(0.2f, 0.0f));
    const int32_t n = once.Spine().front().m_nRingCount;
    SRingTrunk twisted(Shaped(0.1f, 2.0f * 3.14159265f / static_cast<float>(n - 1)));
    float fLargest = 0.0f;
    ForEachVertex(once, twice,
                  [&](size_t j, int32_t k)
                  {
                      ASSERT_EQ(once.Spine()[j].m_nRingCount, n);
                      EXPECT_NEAR(twice.Excess(j, k), 2.0f * once.Excess(j, k), 1e-4f) << j << " " << k;
                      EXPECT_NEAR(once.Excess(j, k), once.Excess(0, k), 1e-4f) << j << " " << k;
                      fLargest = std::max(fLargest, std::fabs(once.Excess(j, k)));
                  });
    EXPECT_GT(fLargest, 0.01f);
    const size_t nTip = once.Spine().size() - 1;
    ASSERT_NEAR(twisted.Spine()[nTip].m_fPercent, 1.0f, 1e-5f);
    for (int32_t k = 0; k < n; ++k)
    {
        EXPECT_NEAR(twisted.Excess(0, k), once.Excess(0, k), 1e-4f) << k;
        if (k + 1 < n)
        {
            EXPECT_NEAR(twisted.Excess(nTip, k), once.Excess(nTip, k + 1), 1e-3f) << k;
        }
    }
}

// Flares and shape noise both measure from the spine radius: together they widen a ring by the sum of
// what each adds alone (the shape term does not grow with the flared radius).
TEST(BranchRingPlacement, FlaresAndShapeNoiseAddUp)
{
    auto Displaced = [](bool bFlares, bool bShape)
    {
        return [bFlares, bShape](CGenerator* g)
        {
            if (bFlares)
            {
                SBranchModel::SetCurve(g, "Displacement:Flares:Radius", 0.5f);
                SBranchModel::SetCurve(g, "Displacement:Flares:Height", 0.5f);
            }
            if (bShape)
            {
                SBranchModel::SetCurve(g, "Displacement:Shape:Amount", 0.2f);
                SBranchModel::SetProfilePreset(g, "Displacement:Shape:Amount", 1);
            }
        };
    };
    SRingTrunk flared(Displaced(true, false));
    SRingTrunk shaped(Displaced(false, true));
    SRingTrunk both(Displaced(true, true));
    float fLargestProduct = 0.0f;
    ForEachVertex(flared, both,
                  [&](size_t j, int32_t k)
                  {
                      EXPECT_NEAR(both.Excess(j, k), flared.Excess(j, k) + shaped.Excess(j, k), 1e-4f)
                          << j << " " << k;
                      fLargestProduct =
                          std::max(fLargestProduct, std::fabs(flared.Excess(j, k) * shaped.Excess(j, k)));
                  });
    // Large enough that a shape term scaled by the flared radius would show.
    EXPECT_GT(fLargestProduct, 1e-3f);
}

// Squash moves every vertex toward the line through its spine point along the frame's first axis
// turned by rotate x 180 degrees, by the amount (at most 0.999, so the ring stays open).
TEST(BranchRingPlacement, SquashFlattensRingsTowardTheTurnedAxis)
{
    struct SCase
    {
        float m_fAmount;
        float m_fRotate;
        float m_fShare; // of the distance to the line that the vertex moves
        int m_nLineRow; // frame row along the line
    };
    const SCase aCases[] = {{0.5f, 0.0f, 0.5f, 0}, {1.0f, 0.0f, 0.999f, 0}, {0.5f, 0.5f, 0.5f, 1}};
    SRingTrunk plain([](CGenerator*) {});
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_fAmount) + " " + std::to_string(c.m_fRotate));
        SRingTrunk squashed(
            [&c](CGenerator* g)
            {
                SBranchModel::SetCurve(g, "Skin:Squash:Amount", c.m_fAmount);
                SBranchModel::SetCurve(g, "Skin:Squash:Rotate", c.m_fRotate);
            });
        float fNarrowest = 1.0f;
        ForEachVertex(plain, squashed,
                      [&](size_t j, int32_t k)
                      {
                          EyeVec3 vLine = plain.Spine()[j].m_mOrientation.GetRow(c.m_nLineRow);
                          vLine.Normalize();
                          const EyeVec3 o = plain.Offset(j, k);
                          const EyeVec3 vOnLine = vLine * o.Dot(vLine);
                          const EyeVec3 vExpected = o + (vOnLine - o) * c.m_fShare;
                          EXPECT_LT((squashed.Offset(j, k) - vExpected).Length(), 1e-4f) << j << " " << k;
                          const float fAcross = (o - vOnLine).Length();
                          if (fAcross > 0.5f * plain.Spine()[j].m_fRadius)
                              fNarrowest =
                                  std::min(fNarrowest, (squashed.Offset(j, k) - vOnLine).Length() / fAcross);
                      });
        EXPECT_NEAR(fNarrowest, 1.0f - c.m_fShare, 1e-3f);
    }
}

// "Skin:Roll" turns every ring about its spine direction by roll x 180 degrees.
TEST(BranchRingPlacement, SkinRollTurnsTheRings)
{
    SRingTrunk plain([](CGenerator*) {});
    float afTurns[2] = {0.0f, 0.0f};
    const float afRolls[2] = {0.25f, -0.25f};
    for (int r = 0; r < 2; ++r)
    {
        SCOPED_TRACE(afRolls[r]);
        SRingTrunk rolled([&](CGenerator* g) { SBranchModel::SetCurve(g, "Skin:Roll", afRolls[r]); });
        ForEachVertex(plain, rolled,
                      [&](size_t j, int32_t k)
                      {
                          EyeVec3 vAxis = plain.Spine()[j].m_mOrientation.GetRow(2);
                          vAxis.Normalize();
                          const EyeVec3 a = plain.Offset(j, k);
                          const EyeVec3 b = rolled.Offset(j, k);
                          EXPECT_NEAR(b.Length(), a.Length(), 1e-4f);
                          const float fTurn = std::atan2(a.Cross(b).Dot(vAxis), a.Dot(b)) * 57.2957795f;
                          EXPECT_NEAR(std::fabs(fTurn), 45.0f, 0.02f) << j << " " << k;
                          if (afTurns[r] == 0.0f)
                              afTurns[r] = fTurn;
                          EXPECT_NEAR(fTurn, afTurns[r], 0.02f) << j << " " << k;
                      });
    }
    EXPECT_NEAR(afTurns[0], -afTurns[1], 0.02f);
}

// "Skin:Light seam reduction" blends each normal toward the spine direction a: a + (N - a) x y with
// y = lambda x m + 1 - lambda at the ring's length fraction m (flat curve), not renormalised; the base
// ring's normals become a at lambda 1.
TEST(BranchRingPlacement, LightSeamReductionBlendsNormalsTowardTheSpine)
{
    SRingTrunk plain([](CGenerator*) {});
    for (float fLambda : {0.5f, 1.0f})
    {
        SCOPED_TRACE(fLambda);
        SRingTrunk reduced(
            [fLambda](CGenerator* g)
            {
                SBranchModel::SetCurve(g, "Skin:Light seam reduction", fLambda);
                SBranchModel::SetProfilePreset(g, "Skin:Light seam reduction", 1);
            });
        const std::vector<SSpinePoint>& vSpine = plain.Spine();
        const size_t N = vSpine.size();
        ForEachVertex(plain, reduced,
                      [&](size_t j, int32_t k)
                      {
                          const size_t nPrevious = j == 0 ? 0 : j - 1;
                          const size_t nNext = j == 0 ? 1 : std::min(j + 1, N - 1);
                          EyeVec3 a = vSpine[nNext].m_vPosition - vSpine[nPrevious].m_vPosition;
                          a.Normalize();
                          const float m = vSpine[j].m_fPercent;
                          const float y = fLambda * m + 1.0f - fLambda;
                          const uint32_t v = static_cast<uint32_t>(vSpine[j].m_nRingStart + k);
                          const EyeVec3& N0 = plain.Skin().m_pVertices[v].m_vNormal;
                          EXPECT_NEAR(N0.Length(), 1.0f, 1e-4f);
                          const EyeVec3 vExpected = a + (N0 - a) * y;
                          EXPECT_LT((reduced.Skin().m_pVertices[v].m_vNormal - vExpected).Length(), 1e-4f)
                              << j << " " << k;
                      });
    }
}
} // namespace
