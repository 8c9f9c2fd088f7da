// The subdivision branch's geometry on plain values: generated spines, ring samples, cage vertices,
// cage faces with the end cap, and a child's attachment to a patch of its parent's cage.

#include "generators/subdiv/SubDivGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace
{
constexpr float c_fTolerance = 1e-4f;

void ExpectNearPoint(const EyeVec3& a, const EyeVec3& b, float fTolerance = c_fTolerance)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// A spine standing up along +Z from the origin, start frame the identity.
SSubDivSpineInput StraightSpine(float fLength, int32_t nPoints)
{
    SSubDivSpineInput sIn;
    sIn.m_fLength = fLength;
    sIn.m_nAccuracy = nPoints;
    sIn.m_fStartRadius = 1.0f;
    return sIn;
}

// A whole straight branch: spine, rings at the given fractions, cage vertices and faces.
struct SBranch
{
    SSubDivSpine sSpine;
    SSubDivRings sRings;
    SSubDivCageInput sCageIn;
    SSubDivFaceInput sFaceIn;
    SSubDivCage sCage;

    SBranch(const SSubDivSpineInput& rSpineIn, std::vector<float> vFractions, int32_t nRadial)
    {
        EXPECT_TRUE(BuildSubDivSpine(rSpineIn, sSpine));
        SSubDivRingInput sRingIn;
        sRingIn.m_vFractions = std::move(vFractions);
        BuildSubDivRingSamples(sSpine, sRingIn, sRings);
        sCageIn.m_nRadial = nRadial;
        sCageIn.m_fStartRadius = rSpineIn.m_fStartRadius;
    }
    void Build(CNode* pSource = nullptr)
    {
        BuildSubDivCageRings(sCageIn, sRings, sCage);
        BuildSubDivCageFaces(sFaceIn, sCageIn, sRings, sCage, pSource);
    }
};

// Positions as exact keys (faces share corners by copying the same vertex).
using TKey = std::tuple<float, float, float>;
TKey Key(const EyeVec3& v)
{
    return {v.x, v.y, v.z};
}

// Directed edges of the used faces: each (from, to) with the number of faces that run along it.
std::map<std::pair<TKey, TKey>, int> DirectedEdges(const std::vector<const SCageQuad*>& vFaces)
{
    std::map<std::pair<TKey, TKey>, int> mapEdges;
    for (const SCageQuad* pFace : vFaces)
        for (int c = 0; c < 4; ++c)
        {
            const TKey a = Key(pFace->m_aCorners[c].m_vPosition);
            const TKey b = Key(pFace->m_aCorners[(c + 1) % 4].m_vPosition);
            if (a != b)
                ++mapEdges[{a, b}];
        }
    return mapEdges;
}

// The edges of the faces that only one face runs along (the surface's border); -1 when two faces run
// the same way along an edge (their windings disagree).
int BorderEdges(const std::vector<const SCageQuad*>& vFaces)
{
    const auto mapEdges = DirectedEdges(vFaces);
    int nBorder = 0;
    for (const auto& [sEdge, nCount] : mapEdges)
    {
        if (nCount > 1)
            return -1;
        if (mapEdges.count({sEdge.second, sEdge.first}) == 0)
            ++nBorder;
    }
    return nBorder;
}

std::vector<const SCageQuad*> UsedFaces(const SSubDivCage& rCage)
{
    std::vector<const SCageQuad*> vFaces;
    for (const SCageQuad& rFace : rCage.m_vFaces)
        if (rFace.m_bUsed)
            vFaces.push_back(&rFace);
    return vFaces;
}

EyeVec3 FaceNormal(const SCageQuad& rFace)
{
    const EyeVec3& a = rFace.m_aCorners[0].m_vPosition;
    const EyeVec3& b = rFace.m_aCorners[1].m_vPosition;
    const EyeVec3& c = rFace.m_aCorners[2].m_vPosition;
    const EyeVec3& d = rFace.m_aCorners[3].m_vPosition;
    return ((c - a).Cross(d - b)).Normalized();
}

EyeVec3 FaceCentre(const SCageQuad& rFace)
{
    EyeVec3 v;
    for (const SCageCorner& rCorner : rFace.m_aCorners)
        v += rCorner.m_vPosition;
    return v * 0.25f;
}
} // namespace

// ---- Spine ------------------------------------------------------------------------------------

TEST(SubDivGeometrySpine, StraightSpineIsEvenlySpacedAlongTheStartAngle)
{
    struct SCase
    {
        float fStartAngle;
        EyeVec3 vGrowth;
    };
    // The start angle tilts the growth from the start frame's Z toward its Y.
    const SCase aCases[] = {
        {0.0f, {0.0f, 0.0f, 1.0f}}, {90.0f, {0.0f, 1.0f, 0.0f}}, {180.0f, {0.0f, 0.0f, -1.0f}}};
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.fStartAngle);
        SSubDivSpineInput sIn = StraightSpine(10.0f, 6);
        sIn.m_vStart = EyeVec3(1.0f, 2.0f, 3.0f);
        sIn.m_fStartAngle = rCase.fStartAngle;
        SSubDivSpine sSpine;
        ASSERT_TRUE(BuildSubDivSpine(sIn, sSpine));
        ASSERT_EQ(sSpine.m_vPoints.size(), 6u);
        EXPECT_FLOAT_EQ(sSpine.m_fLength, 10.0f);
        for (size_t i = 0; i < 6; ++i)
        {
            ExpectNearPoint(sSpine.m_vPoints[i].m_vPosition,
                       sIn.m_vStart + rCase.vGrowth * (2.0f * static_cast<float>(i)));
            ExpectNearPoint(sSpine.m_vPoints[i].m_mOrientation.GetRow(2), rCase.vGrowth);
        }
    }
}

TEST(SubDivGeometrySpine, CountsLengthsAndBadInput)
{
    SSubDivSpine sSpine;
    // Accuracy below 2 gives two points.
    for (int32_t n : {0, 1, -5})
    {
        ASSERT_TRUE(BuildSubDivSpine(StraightSpine(4.0f, n), sSpine));
        EXPECT_EQ(sSpine.m_vPoints.size(), 2u);
    }
    // An absurd accuracy is bounded, not allocated.
    ASSERT_TRUE(BuildSubDivSpine(StraightSpine(4.0f, 2000000000), sSpine));
    EXPECT_LE(sSpine.m_vPoints.size(), 65536u);
    // No length, or input that is not a number, grows nothing and leaves the spine empty.
    const float fNaN = std::nanf("");
    for (float fLength : {0.0f, -3.0f, fNaN, INFINITY})
    {
        SCOPED_TRACE(fLength);
        ASSERT_TRUE(BuildSubDivSpine(StraightSpine(4.0f, 5), sSpine));
        EXPECT_FALSE(BuildSubDivSpine(StraightSpine(fLength, 5), sSpine));
        EXPECT_TRUE(sSpine.m_vPoints.empty());
        EXPECT_EQ(sSpine.m_fLength, 0.0f);
    }
    SSubDivSpineInput sIn = StraightSpine(4.0f, 5);
    sIn.m_vStart.y = fNaN;
    EXPECT_FALSE(BuildSubDivSpine(sIn, sSpine));

    EXPECT_FLOAT_EQ(SubDivSpineLength(false, true, -3.0f, 0.5f, 10.0f, 2.0f), 3.0f);
    EXPECT_FLOAT_EQ(SubDivSpineLength(true, true, 3.0f, -0.5f, 10.0f, 2.0f), 2.5f);
    EXPECT_FLOAT_EQ(SubDivSpineLength(true, true, 3.0f, 0.5f, 10.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SubDivSpineLength(true, false, 3.0f, 0.5f, 10.0f, 2.0f), 3.0f);
    EXPECT_FLOAT_EQ(SubDivStartRadius(false, 2.0f, 0.5f, 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(SubDivStartRadius(false, 2.0f, 0.5f, -1.0f), 2.0f);
    EXPECT_FLOAT_EQ(SubDivStartRadius(true, 2.0f, 0.5f, 3.0f), 1.5f);
    EXPECT_FLOAT_EQ(SubDivStartRadius(true, 2.0f, 1.5f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(SubDivStartRadius(true, 2.0f, 0.5f, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ(SubDivStartAngle(0.5f), 90.0f);
    EXPECT_FLOAT_EQ(SubDivStartAngle(2.0f), 180.0f);
    EXPECT_FLOAT_EQ(SubDivStartAngle(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(SubDivStartAngle(fNaN), 0.0f);
}

TEST(SubDivGeometrySpine, SinkAndThePushOffASubdivisionParent)
{
    struct SCase
    {
        float fStartAngle;
        bool bOnParent;
        float fSink;
        EyeVec3 vFirst;
    };
    // Radius 2: at 0 degrees the start moves out by the whole radius along Y; at 90 not at all. The
    // sink moves it back along the tilted growth direction.
    const SCase aCases[] = {{0.0f, true, 0.0f, {0.0f, 2.0f, 0.0f}},
                            {90.0f, true, 0.0f, {0.0f, 0.0f, 0.0f}},
                            {0.0f, false, 0.0f, {0.0f, 0.0f, 0.0f}},
                            {0.0f, false, 0.5f, {0.0f, 0.0f, -0.5f}},
                            {90.0f, false, 0.5f, {0.0f, -0.5f, 0.0f}}};
    for (const SCase& rCase : aCases)
    {
        SSubDivSpineInput sIn = StraightSpine(3.0f, 4);
        sIn.m_fStartRadius = 2.0f;
        sIn.m_fStartAngle = rCase.fStartAngle;
        sIn.m_bOnSubdivisionParent = rCase.bOnParent;
        sIn.m_fSink = rCase.fSink;
        SSubDivSpine sSpine;
        ASSERT_TRUE(BuildSubDivSpine(sIn, sSpine));
        ExpectNearPoint(sSpine.m_vPoints[0].m_vPosition, rCase.vFirst);
    }
}

TEST(SubDivGeometrySpine, JinksKeepTheirGapAndAConstantRollTurnsOnce)
{
    // A jink at every chance: 21 points 1 apart, gap trunc(20 x 0.1 / 1 + 1) = 3, so the jinks fall on
    // points 4, 8, 12 and 16 (point 20 has no segment after it). Only a jink turns the spine here.
    SSubDivSpineInput sIn = StraightSpine(20.0f, 21);
    sIn.m_fJinkFrequency = 1.0f;
    sIn.m_fJinkAmount = 0.2f;
    sIn.m_uiSeed = 77;
    SSubDivSpine sSpine;
    ASSERT_TRUE(BuildSubDivSpine(sIn, sSpine));
    std::vector<int> vTurns;
    for (size_t i = 1; i + 1 < sSpine.m_vPoints.size(); ++i)
    {
        const EyeVec3 a =
            (sSpine.m_vPoints[i].m_vPosition - sSpine.m_vPoints[i - 1].m_vPosition).Normalized();
        const EyeVec3 b =
            (sSpine.m_vPoints[i + 1].m_vPosition - sSpine.m_vPoints[i].m_vPosition).Normalized();
        if (a.Dot(b) < 0.99999f)
            vTurns.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(vTurns, (std::vector<int>{4, 8, 12, 16}));
    // Switched off, the same settings grow straight.
    sIn.m_bPerturbance = false;
    ASSERT_TRUE(BuildSubDivSpine(sIn, sSpine));
    ExpectNearPoint(sSpine.m_vPoints.back().m_vPosition, EyeVec3(0.0f, 0.0f, 20.0f));

    // Roll 0.25 with a constant profile: a quarter of a half turn (45 degrees) at the start, no more.
    SSubDivSpineInput sRoll = StraightSpine(5.0f, 6);
    sRoll.m_fRoll = 0.25f;
    ASSERT_TRUE(BuildSubDivSpine(sRoll, sSpine));
    const float h = std::sqrt(0.5f);
    for (const SSpinePoint& rPoint : sSpine.m_vPoints)
    {
        const EyeVec3 X = rPoint.m_mOrientation.GetRow(0);
        EXPECT_NEAR(std::fabs(X.x), h, 1e-4f);
        EXPECT_NEAR(std::fabs(X.y), h, 1e-4f);
        ExpectNearPoint(rPoint.m_mOrientation.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f));
    }
}

TEST(SubDivGeometrySpine, ForcesBendAndCollisionCodesDecide)
{
    // A force pulling along +X bends the spine toward X.
    SSubDivSpineInput sIn = StraightSpine(10.0f, 11);
    sIn.m_sForces.m_nCount = 1;
    sIn.m_sForces.m_fnApply = [](int32_t, float, const EyeVec3&, const EyeMatrix3&, const EyeVec3&,
                                 const EyeVec3&) { return EyeVec3(0.2f, 0.0f, 0.0f); };
    SSubDivSpine sSpine;
    ASSERT_TRUE(BuildSubDivSpine(sIn, sSpine));
    EXPECT_GT(sSpine.m_vPoints.back().m_vPosition.x, 1.0f);

    struct SCase
    {
        int32_t nCode;
        bool bBuilt;
        int32_t nInvalid;
    };
    const SCase aCases[] = {{0, true, 0}, {3, true, 0}, {2, true, 0}, {4, false, 0}, {9, true, 11}};
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.nCode);
        int nCalls = 0;
        SSubDivSpineInput sCollide = StraightSpine(10.0f, 11);
        sCollide.m_sForces.m_nCount = 1;
        sCollide.m_sForces.m_fnCollide =
            [&](int32_t, const EyeVec3&, const EyeVec3&, EyeVec3&, float, float, float, float)
        {
            ++nCalls;
            return rCase.nCode;
        };
        EXPECT_EQ(BuildSubDivSpine(sCollide, sSpine), rCase.bBuilt);
        EXPECT_EQ(sSpine.m_vPoints.empty(), !rCase.bBuilt);
        EXPECT_EQ(sSpine.m_nInvalidCollisionCodes, rCase.nInvalid);
        // Stop ends the tests for the rest of the spine; an end ends the spine at the first point.
        EXPECT_EQ(nCalls, rCase.nCode == 2 || rCase.nCode == 4 ? 1 : 11);
    }
    // Code 1: the collision bent the direction; the next point follows it.
    SSubDivSpineInput sBend = StraightSpine(10.0f, 11);
    sBend.m_sForces.m_nCount = 1;
    sBend.m_sForces.m_fnCollide =
        [](int32_t, const EyeVec3&, const EyeVec3&, EyeVec3& rvDirection, float, float, float, float)
    {
        rvDirection = EyeVec3(0.0f, 1.0f, 0.0f);
        return 1;
    };
    ASSERT_TRUE(BuildSubDivSpine(sBend, sSpine));
    ExpectNearPoint(sSpine.m_vPoints[1].m_vPosition, EyeVec3(0.0f, 1.0f, 0.0f));
}

TEST(SubDivGeometrySpine, HandDrawnStraightPathGivesAnEvenStraightSpine)
{
    SSubDivSpineInput sIn = StraightSpine(0.0f, 5);
    SSubDivDrawnInput sDrawn;
    // One cubic segment along +Z with its handles bunched toward the start: resampling evens it out.
    sDrawn.m_vControlPath = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 8.0f}};
    SSubDivSpine sSpine;
    SSubDivDrawnPath sPath;
    ASSERT_TRUE(BuildSubDivDrawnSpine(sIn, sDrawn, sSpine, sPath));
    EXPECT_NEAR(sSpine.m_fLength, 8.0f, 1e-3f);
    ASSERT_EQ(sSpine.m_vPoints.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        ExpectNearPoint(sSpine.m_vPoints[i].m_vPosition, EyeVec3(0.0f, 0.0f, 2.0f * static_cast<float>(i)), 1e-3f);
        ExpectNearPoint(sSpine.m_vPoints[i].m_mOrientation.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f));
    }
    // A path that turns: the spine follows it to its end.
    sDrawn.m_vControlPath = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 3.0f}, {0.0f, 3.0f, 3.0f}};
    sIn.m_nAccuracy = 40;
    ASSERT_TRUE(BuildSubDivDrawnSpine(sIn, sDrawn, sSpine, sPath));
    ExpectNearPoint(sSpine.m_vPoints.back().m_vPosition, EyeVec3(0.0f, 3.0f, 3.0f), 0.05f);
    // Fewer than two control points keep the spine as it was.
    const size_t nBefore = sSpine.m_vPoints.size();
    sDrawn.m_vControlPath = {{1.0f, 1.0f, 1.0f}};
    EXPECT_FALSE(BuildSubDivDrawnSpine(sIn, sDrawn, sSpine, sPath));
    EXPECT_EQ(sSpine.m_vPoints.size(), nBefore);
}

// ---- Ring samples -----------------------------------------------------------------------------

TEST(SubDivGeometryRings, CountsFractionsAndIntersectionRings)
{
    EXPECT_EQ(SubDivRingCount(true, 7.0f, 0.0f, 10.0f, 1.0f), 7);
    EXPECT_EQ(SubDivRingCount(true, 1.0f, 0.0f, 10.0f, 1.0f), 2);
    EXPECT_EQ(SubDivRingCount(false, 0.0f, 100.0f, 10.0f, 2.0f), 20);
    EXPECT_EQ(SubDivRingCount(false, 0.0f, 1.0f, 10.0f, 1.0f), 2);
    EXPECT_EQ(SubDivRingCount(false, 0.0f, 100.0f, 10.0f, 0.0f), 2);
    EXPECT_EQ(SubDivRingCount(false, 0.0f, std::nanf(""), 10.0f, 1.0f), 2);
    EXPECT_LE(SubDivRingCount(true, 1e30f, 0.0f, 10.0f, 1.0f), 65536);

    SSubDivSpine sSpine;
    ASSERT_TRUE(BuildSubDivSpine(StraightSpine(8.0f, 5), sSpine));
    SSubDivRingInput sIn;
    sIn.m_vFractions = {0.0f, 0.25f, 0.6f, 1.0f};
    SSubDivRings sRings;
    BuildSubDivRingSamples(sSpine, sIn, sRings);
    ASSERT_EQ(sRings.m_vSamples.size(), 4u);
    EXPECT_NEAR(sRings.m_fLength, 8.0f, 1e-4f);
    for (size_t s = 0; s < 4; ++s)
    {
        const float f = sIn.m_vFractions[s];
        ExpectNearPoint(sRings.m_vSamples[s].m_vPosition, EyeVec3(0.0f, 0.0f, 8.0f * f));
        EXPECT_NEAR(sRings.m_vSamples[s].m_fDistance, 8.0f * f, 1e-4f);
        EXPECT_FLOAT_EQ(sRings.m_vSamples[s].m_fPercent, f);
    }

    // Over a subdivision parent of radius 0.4 (length 8, smooth 0): rings start at 0 and
    // 0.05 x 0.4 / 8 = 0.0025, and the fractions below 0.00375 are dropped.
    sIn.m_bOnSubdivisionParent = true;
    sIn.m_fParentRadius = 0.4f;
    sIn.m_vFractions = {0.0f, 0.003f, 0.5f, 1.0f};
    BuildSubDivRingSamples(sSpine, sIn, sRings);
    ASSERT_EQ(sRings.m_vSamples.size(), 4u);
    EXPECT_FLOAT_EQ(sRings.m_vSamples[0].m_fPercent, 0.0f);
    EXPECT_FLOAT_EQ(sRings.m_vSamples[1].m_fPercent, 0.0025f);
    EXPECT_FLOAT_EQ(sRings.m_vSamples[2].m_fPercent, 0.5f);
    // Smooth 1: o = 0.05, h = max(0.42, 0.8) / 8 = 0.1.
    sIn.m_fIntersectionSmooth = 1.0f;
    BuildSubDivRingSamples(sSpine, sIn, sRings);
    ASSERT_EQ(sRings.m_vSamples.size(), 4u);
    EXPECT_FLOAT_EQ(sRings.m_vSamples[0].m_fPercent, 0.05f);
    EXPECT_FLOAT_EQ(sRings.m_vSamples[1].m_fPercent, 0.1f);
}

TEST(SubDivGeometryRings, LegacyWindOpensALevelOrKeepsTheParents)
{
    SSubDivSpine sSpine;
    ASSERT_TRUE(BuildSubDivSpine(StraightSpine(4.0f, 3), sSpine));
    SSubDivRingInput sIn;
    sIn.m_vFractions = {0.0f, 0.5f, 1.0f};
    sIn.m_bLegacyWind = true;
    sIn.m_bWindApply = true;
    sIn.m_fWindWeight = 0.5f;
    sIn.m_fWindRotation = 0.25f;
    for (int i = 0; i < 12; ++i)
        sIn.m_afParentWind[i] = 0.1f * static_cast<float>(i + 1);
    SSubDivRings sRings;
    BuildSubDivRingSamples(sSpine, sIn, sRings);
    EXPECT_EQ(sRings.m_nWindLevel, 1);
    // Weight 0.5 stored as 500 plus the rotation's fraction 0.25.
    EXPECT_FLOAT_EQ(sRings.m_vSamples[1].m_sBranchWind[0], 500.25f);
    EXPECT_FLOAT_EQ(sRings.m_afLegacyWind[0], 0.5f);
    // On level 1 of the parent the new weights go to the second pair, behind the parent's.
    sIn.m_nParentWindLevel = 1;
    BuildSubDivRingSamples(sSpine, sIn, sRings);
    EXPECT_EQ(sRings.m_nWindLevel, 2);
    EXPECT_FLOAT_EQ(sRings.m_vSamples[1].m_sBranchWind[0], 0.1f);
    EXPECT_FLOAT_EQ(sRings.m_vSamples[1].m_sBranchWind[2], 500.25f);
    // Level 2 opens no level: the parent's whole block.
    sIn.m_nParentWindLevel = 2;
    BuildSubDivRingSamples(sSpine, sIn, sRings);
    EXPECT_EQ(sRings.m_nWindLevel, 2);
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(sRings.m_vSamples[2].m_sBranchWind[i], sIn.m_afParentWind[i]);
}

// ---- Cage vertices ----------------------------------------------------------------------------

TEST(SubDivGeometryCage, RingsHaveTheRadiusEvenCountsAndSeamU)
{
    struct SCase
    {
        int32_t nRadial;
        int32_t nVertices;
    };
    const SCase aCases[] = {{3, 4}, {4, 4}, {5, 6}, {8, 8}, {0, 4}, {-7, 4}};
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.nRadial);
        SSubDivSpineInput sSpineIn = StraightSpine(6.0f, 4);
        sSpineIn.m_fStartRadius = 0.5f;
        SBranch b(sSpineIn, {0.0f, 0.5f, 1.0f}, rCase.nRadial);
        b.sCageIn.m_sTexCoords.m_fUTiles = 3.0f;
        b.sCageIn.m_sTexCoords.m_bUFixed = true;
        b.sCageIn.m_sTexCoords.m_fVTiles = 2.0f;
        b.Build();
        const size_t N = static_cast<size_t>(rCase.nVertices);
        ASSERT_EQ(b.sCage.m_vVertices.size(), 3 * N);
        ASSERT_EQ(b.sCage.m_vSeamVertices.size(), 3u);
        EXPECT_FLOAT_EQ(b.sCage.m_fBaseUTiles, 3.0f);
        for (size_t r = 0; r < 3; ++r)
        {
            const SSpinePoint& rSample = b.sRings.m_vSamples[r];
            EXPECT_EQ(rSample.m_nRingStart, static_cast<int32_t>(r * N));
            EXPECT_EQ(rSample.m_nRingCount, rCase.nVertices);
            EXPECT_NEAR(rSample.m_fTexVBase, rSample.m_fDistance * 2.0f * 0.075f, 1e-5f);
            for (size_t k = 0; k < N; ++k)
            {
                const SCageVertex& v = b.sCage.m_vVertices[r * N + k];
                const EyeVec3 d = v.m_vPosition - rSample.m_vPosition;
                EXPECT_NEAR(d.Length(), 0.5f, 1e-5f);
                EXPECT_NEAR(d.z, 0.0f, 1e-5f);
                ExpectNearPoint(v.m_vDirection, d * 2.0f);
                EXPECT_NEAR(v.m_vBaseTexCoords.x, 3.0f * static_cast<float>(k) / static_cast<float>(N),
                            1e-5f);
                // No map, no flares: nothing displaced.
                ExpectNearPoint(v.m_vDisplacement, EyeVec3());
            }
            const SCageVertex& rSeam = b.sCage.m_vSeamVertices[r];
            ExpectNearPoint(rSeam.m_vPosition, b.sCage.m_vVertices[r * N].m_vPosition);
            EXPECT_FLOAT_EQ(rSeam.m_vBaseTexCoords.x, 3.0f);
        }
        // Rings of a multiple of four vertices reach the radius on both axes.
        if (N % 4 == 0)
        {
            ExpectNearPoint(b.sCage.m_cBounds.vMin, EyeVec3(-0.5f, -0.5f, 0.0f));
            ExpectNearPoint(b.sCage.m_cBounds.vMax, EyeVec3(0.5f, 0.5f, 6.0f));
        }
    }
}

TEST(SubDivGeometryCage, SqueezeDisplacementAndFlares)
{
    SSubDivSpineInput sSpineIn = StraightSpine(4.0f, 3);
    // Squeeze 0.5 halves the ring across; the direction stays the round ring's.
    SBranch b(sSpineIn, {0.0f, 1.0f}, 4);
    b.sCageIn.m_fSqueeze = 0.5f;
    b.Build();
    for (const SCageVertex& v : b.sCage.m_vVertices)
    {
        EXPECT_NEAR(std::hypot(v.m_vPosition.x, v.m_vPosition.y), 0.5f, 1e-5f);
        EXPECT_NEAR(v.m_vDirection.Length(), 1.0f, 1e-5f);
    }

    // A white map, amount 1: every vertex moves out by half the radius along its direction.
    SBranch d(sSpineIn, {0.0f, 1.0f}, 4);
    d.sCageIn.m_fnDisplacementMap = [](float, float) { return 1.0f; };
    d.sCageIn.m_fDisplacementAmount = 1.0f;
    d.Build();
    for (const SCageVertex& v : d.sCage.m_vVertices)
        ExpectNearPoint(v.m_vDisplacement, v.m_vDirection * 0.5f);

    // Balance 1 spaces four flares a quarter turn apart.
    SBranch f(sSpineIn, {0.0f, 1.0f}, 8);
    f.sCageIn.m_sFlares.m_nNumber = 4;
    f.sCageIn.m_sFlares.m_fBalance = 1.0f;
    f.sCageIn.m_sFlares.m_fWidth = 0.5f;
    f.sCageIn.m_sFlares.m_fHeight = 2.0f;
    f.sCageIn.m_sFlares.m_fLength = 1.0f;
    f.sCageIn.m_sFlares.m_uiSeed = 5;
    f.Build();
    ASSERT_EQ(f.sCage.m_vFlares.size(), 4u);
    const float fStart = f.sCage.m_vFlares[0].m_fCentre;
    for (size_t j = 0; j < 4; ++j)
    {
        float fExpected = fStart + static_cast<float>(j) * 3.14159265f * 0.5f;
        if (fExpected > 2.0f * 3.14159265f)
            fExpected -= 2.0f * 3.14159265f;
        EXPECT_NEAR(f.sCage.m_vFlares[j].m_fCentre, fExpected, 1e-4f);
        EXPECT_NEAR(f.sCage.m_vFlares[j].m_fWidth, 0.5f * 2.0f * 3.14159265f / 4.0f, 1e-5f);
    }
    // External flares push the first ring out somewhere, never in; the top ring (beyond the flares'
    // height of 2) stays round.
    float fMost = 0.0f;
    for (size_t k = 0; k < 8; ++k)
    {
        const SCageVertex& v = f.sCage.m_vVertices[k];
        EXPECT_GE(v.m_vDisplacement.Dot(v.m_vDirection), -1e-6f);
        fMost = std::max(fMost, v.m_vDisplacement.Length());
        ExpectNearPoint(f.sCage.m_vVertices[8 + k].m_vDisplacement, EyeVec3());
    }
    EXPECT_GT(fMost, 0.1f);
    // Internal flares pull in everywhere but on the flares.
    f.sCageIn.m_sFlares.m_bInternal = true;
    f.Build();
    float fLeast = 0.0f;
    for (size_t k = 0; k < 8; ++k)
    {
        const SCageVertex& v = f.sCage.m_vVertices[k];
        EXPECT_LE(v.m_vDisplacement.Dot(v.m_vDirection), 1e-6f);
        fLeast = std::min(fLeast, v.m_vDisplacement.Dot(v.m_vDirection));
    }
    EXPECT_LT(fLeast, -0.1f);
}

TEST(SubDivGeometryCage, NonFiniteValuesBuildWithoutReadingPastTheLists)
{
    const float fNaN = std::nanf("");
    for (float fValue : {fNaN, INFINITY, 1e30f})
    {
        SCOPED_TRACE(fValue);
        SBranch b(StraightSpine(4.0f, 3), {0.0f, 0.5f, 1.0f}, 6);
        b.sCageIn.m_fStartRadius = fValue;
        b.sCageIn.m_fSqueeze = fValue;
        b.sCageIn.m_sFlares.m_nNumber = 3;
        b.sCageIn.m_sFlares.m_fHeight = fValue;
        b.sCageIn.m_fnDisplacementMap = [fValue](float, float) { return fValue; };
        b.sCageIn.m_fDisplacementAmount = 1.0f;
        b.sFaceIn.m_sCap.m_nCapRings = 1000000;
        b.Build();
        // A start radius that is not a number makes no cage.
        EXPECT_EQ(b.sCage.m_vVertices.size(), std::isnan(fValue) ? 0u : 18u);
        // Two bands, at most three lip bands, the bounded inner cap rings and the centre.
        EXPECT_LE(b.sCage.m_vFaces.size(), 12u + 18u + 6u * 256u + 3u);
    }
}

TEST(SubDivGeometryCage, ATaperedTipStaysARingAndABranchWithoutRadiusHasNoCage)
{
    // The radius profile falls to 0: the tip ring keeps a hundredth of the start radius, so that no
    // face of the cage loses its area.
    SBranch b(StraightSpine(6.0f, 4), {0.0f, 0.5f, 1.0f}, 6);
    b.sCageIn.m_sRadius.m_fConstant = 0.0f;
    b.sCageIn.m_fStartRadius = 2.0f;
    b.Build();
    for (const SSpinePoint& rSample : b.sRings.m_vSamples)
        EXPECT_FLOAT_EQ(rSample.m_fRadius, 0.02f);
    for (const SCageQuad& rFace : b.sCage.m_vFaces)
        for (int c = 0; c < 4; ++c)
            EXPECT_NE(Key(rFace.m_aCorners[c].m_vPosition), Key(rFace.m_aCorners[(c + 1) % 4].m_vPosition));
    EXPECT_EQ(BorderEdges(UsedFaces(b.sCage)), 6);
    // No start radius: nothing for the cage.
    SBranch none(StraightSpine(6.0f, 4), {0.0f, 0.5f, 1.0f}, 6);
    none.sCageIn.m_fStartRadius = 0.0f;
    none.Build();
    EXPECT_TRUE(none.sCage.m_vVertices.empty());
    EXPECT_TRUE(none.sCage.m_vFaces.empty());
}

// ---- Cage faces and end cap -------------------------------------------------------------------

TEST(SubDivGeometryFaces, BandsAndCapCountsAndAClosedOutwardSurface)
{
    struct SCase
    {
        float fLip;
        int32_t nCapRings;
        size_t nFaces;
    };
    // Three rings of four: 8 band faces; a lip band of 4 (three with a lip); 4 per inner cap ring; 2
    // centre faces.
    const SCase aCases[] = {{0.0f, 1, 14}, {0.3f, 1, 22}, {0.0f, 2, 18}, {-0.2f, 3, 30}};
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.nFaces);
        SBranch b(StraightSpine(6.0f, 4), {0.0f, 0.5f, 1.0f}, 4);
        b.sFaceIn.m_sCap.m_fLip = rCase.fLip;
        b.sFaceIn.m_sCap.m_nCapRings = rCase.nCapRings;
        b.Build();
        ASSERT_EQ(b.sCage.m_vFaces.size(), rCase.nFaces);
        ASSERT_EQ(b.sCage.m_vBandFlags.size(), rCase.nFaces);
        EXPECT_EQ(b.sCage.m_vSubdFaces.size(), 8u);
        EXPECT_EQ(b.sCage.m_nLastBandFace, 4);
        int nPart1 = 0;
        for (size_t f = 0; f < rCase.nFaces; ++f)
        {
            EXPECT_EQ(b.sCage.m_vBandFlags[f], f < 8 ? 1 : 0);
            nPart1 += b.sCage.m_vFaces[f].m_nSkin;
        }
        EXPECT_EQ(nPart1, 4 * (rCase.nCapRings - 1) + 2);
        // One surface wound one way, open only at the base ring.
        EXPECT_EQ(BorderEdges(UsedFaces(b.sCage)), 4);
        // Facing outward: away from the axis on the bands, up on the cap's centre.
        for (size_t f = 0; f < 8; ++f)
        {
            const SCageQuad& rFace = b.sCage.m_vFaces[f];
            const EyeVec3 c = FaceCentre(rFace);
            EXPECT_GT(FaceNormal(rFace).Dot(EyeVec3(c.x, c.y, 0.0f).Normalized()), 0.5f);
        }
        EXPECT_GT(FaceNormal(b.sCage.m_vFaces.back()).z, 0.5f);
        ExpectNearPoint(b.sCage.m_vCapCentre, EyeVec3(0.0f, 0.0f, 6.0f));
        // The band faces' corners are the cage vertices their indices name.
        for (size_t f = 0; f < 8; ++f)
            for (int c = 0; c < 4; ++c)
                ExpectNearPoint(b.sCage.m_vFaces[f].m_aCorners[c].m_vPosition,
                           b.sCage.m_vVertices[static_cast<size_t>(b.sCage.m_vSubdFaces[f].m_anCorners[c])]
                               .m_vPosition);
    }
}

TEST(SubDivGeometryFaces, SeamCornersTakeTheFullTurnAndTheCapPushFollowsTheSlope)
{
    SBranch b(StraightSpine(6.0f, 4), {0.0f, 0.5f, 1.0f}, 4);
    b.sCageIn.m_sTexCoords.m_fUTiles = 2.0f;
    b.sCageIn.m_sTexCoords.m_bUFixed = true;
    b.Build();
    // The closing face of each band runs from u 1.5 to the full turn 2, not back to 0.
    const SCageQuad& rClosing = b.sCage.m_vFaces[3];
    EXPECT_FLOAT_EQ(rClosing.m_aCorners[0].m_vTexCoords.x, 2.0f);
    EXPECT_FLOAT_EQ(rClosing.m_aCorners[1].m_vTexCoords.x, 1.5f);
    EXPECT_FLOAT_EQ(rClosing.m_aCorners[3].m_vTexCoords.x, 2.0f);
    // Slope 1, angle 0: the tip vertex at angle 0 moves up by the whole radius, the one opposite stays.
    b.sFaceIn.m_sCap.m_fSlope = 1.0f;
    b.Build();
    const size_t nTip = 8;
    EXPECT_NEAR(b.sCage.m_vVertices[nTip].m_vPosition.z, 7.0f, 1e-5f);
    EXPECT_NEAR(b.sCage.m_vVertices[nTip + 2].m_vPosition.z, 6.0f, 1e-5f);
    EXPECT_EQ(BorderEdges(UsedFaces(b.sCage)), 4);
}

// ---- Attachment on a parent -------------------------------------------------------------------

namespace
{
// A parent standing up along +Z, radius 1, eight vertices a ring, rings at 0, 1/4 .. 1 of 8 units.
struct SParent : SBranch
{
    SParent() : SBranch(StraightSpine(8.0f, 9), {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 8) { Build(); }
};

// A child start on the parent's surface at height z facing out along +X: Y of the frame is the outward
// normal, Z the parent's growth.
EyeMatrix3 OutwardFrame()
{
    return EyeMatrix3(EyeVec3(0.0f, -1.0f, 0.0f), EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f));
}

bool FreeFlags(const SSubDivCage& rCage, size_t f)
{
    return rCage.m_vFaces[f].m_bUsed && rCage.m_vSubdFaces[f].m_bEnabled;
}
} // namespace

TEST(SubDivGeometryAttach, ASmallCircleTakesTheFaceUnderItAndASiblingIsRefused)
{
    SParent p;
    SSubDivAttachment sOut;
    // A point inside the band between z 2 and 4, just off the +X column's middle.
    EyeVec3 vStart(0.9f, 0.1f, 3.0f);
    ASSERT_EQ(AttachSubDivChild(p.sCage, true, false, vStart, OutwardFrame(), 0.05f, 0.0f, 0.0f, sOut), 0);
    ASSERT_EQ(sOut.m_vClaimedFaces.size(), 1u);
    const size_t h = static_cast<size_t>(sOut.m_vClaimedFaces[0]);
    EXPECT_EQ(h, 8u);
    EXPECT_FALSE(p.sCage.m_vFaces[h].m_bUsed);
    EXPECT_FALSE(p.sCage.m_vSubdFaces[h].m_bEnabled);
    // The start lies on the face now, and the opening is its four corners.
    EXPECT_NEAR(vStart.z, 3.0f, 1e-5f);
    ASSERT_EQ(sOut.m_vOpening.size(), 4u);
    std::set<TKey> setCorners;
    for (const SCageCorner& c : p.sCage.m_vFaces[h].m_aCorners)
        setCorners.insert(Key(c.m_vPosition));
    for (const SCageLoopVertex& v : sOut.m_vOpening)
        EXPECT_EQ(setCorners.count(Key(v.m_vPosition)), 1u);
    EXPECT_FLOAT_EQ(sOut.m_fParentBaseUTiles, p.sCage.m_fBaseUTiles);

    // A sibling on the next face whose circle reaches over the taken face is refused and takes nothing.
    SSubDivAttachment sSibling;
    EyeVec3 vSibling(0.5f, 0.75f, 3.1f);
    EXPECT_EQ(AttachSubDivChild(p.sCage, true, false, vSibling, OutwardFrame(), 0.1f, 0.0f, 0.0f, sSibling),
              1);
    EXPECT_NE(vSibling.x, 0.5f);
    EXPECT_TRUE(sSibling.m_vClaimedFaces.empty());
    size_t nTaken = 0;
    for (size_t f = 0; f < p.sCage.m_vSubdFaces.size(); ++f)
        nTaken += FreeFlags(p.sCage, f) ? 0 : 1;
    EXPECT_EQ(nTaken, 1u);

    // Given back, the face is free again.
    SSubDivAttachment sKept = sOut;
    ReleaseSubDivFaces(p.sCage, sOut);
    EXPECT_TRUE(sOut.m_vClaimedFaces.empty());
    EXPECT_TRUE(FreeFlags(p.sCage, h));
    // Claims of an earlier build of the parent's faces free nothing: the face may be another child's now.
    p.Build();
    EyeVec3 vAgain(0.9f, 0.1f, 3.0f);
    SSubDivAttachment sOther;
    ASSERT_EQ(AttachSubDivChild(p.sCage, true, false, vAgain, OutwardFrame(), 0.05f, 0.0f, 0.0f, sOther), 0);
    ReleaseSubDivFaces(p.sCage, sKept);
    EXPECT_TRUE(sKept.m_vClaimedFaces.empty());
    EXPECT_FALSE(FreeFlags(p.sCage, h));
}

TEST(SubDivGeometryAttach, MissesAndAParentOutsideACage)
{
    SParent p;
    SSubDivAttachment sOut;
    // Above the cap, facing out sideways: the line misses every free face.
    EyeVec3 vAbove(0.0f, 0.0f, 20.0f);
    EXPECT_EQ(AttachSubDivChild(p.sCage, true, false, vAbove, OutwardFrame(), 0.1f, 0.0f, 0.0f, sOut), 1);
    EXPECT_FLOAT_EQ(vAbove.z, 20.0f);
    EyeVec3 vStart(0.9f, 0.1f, 3.0f);
    EXPECT_EQ(AttachSubDivChild(p.sCage, false, false, vStart, OutwardFrame(), 0.1f, 0.0f, 0.0f, sOut), 4);
    EXPECT_EQ(AttachSubDivChild(p.sCage, true, true, vStart, OutwardFrame(), 0.1f, 0.0f, 0.0f, sOut), 4);
    EyeVec3 vNaN(std::nanf(""), 0.0f, 3.0f);
    EXPECT_EQ(AttachSubDivChild(p.sCage, true, false, vNaN, OutwardFrame(), 0.1f, 0.0f, 0.0f, sOut), 1);
    for (size_t f = 0; f < p.sCage.m_vSubdFaces.size(); ++f)
        EXPECT_TRUE(FreeFlags(p.sCage, f));
}

TEST(SubDivGeometryAttach, ALargerCircleTakesAPatchAndTheChildClosesTheHole)
{
    SParent p;
    SSubDivAttachment sOut;
    // On the +X column's edge between two faces, at a ring: the circle reaches the four faces there.
    const float c = std::cos(3.14159265f / 8.0f);
    EyeVec3 vStart(c, 0.0f, 4.0f);
    ASSERT_EQ(AttachSubDivChild(p.sCage, true, false, vStart, OutwardFrame(), 0.3f, 0.0f, 0.0f, sOut), 0);
    ASSERT_EQ(sOut.m_vClaimedFaces.size(), 4u);
    // The opening is the patch's boundary: eight vertices, each next to the one before on a face.
    ASSERT_EQ(sOut.m_vOpening.size(), 8u);

    // The child: a branch out along +X from the start, its first ring against the opening.
    SSubDivSpineInput sChildIn = StraightSpine(3.0f, 4);
    sChildIn.m_vStart = vStart;
    sChildIn.m_matStart = OutwardFrame();
    sChildIn.m_fStartAngle = 90.0f;
    sChildIn.m_fStartRadius = 0.3f;
    sChildIn.m_bOnSubdivisionParent = true;
    SBranch child(sChildIn, {0.0f, 0.3f, 0.6f, 1.0f}, 8);
    child.sCageIn.m_vOpening = sOut.m_vOpening;
    child.sCageIn.m_vStartY = OutwardFrame().GetRow(1);
    child.Build();
    // Eight attachment faces, then three bands of eight, then the cap.
    ASSERT_GE(child.sCage.m_vFaces.size(), 8u + 24u);
    EXPECT_EQ(child.sCage.m_vSubdFaces.size(), 32u);
    for (size_t l = 0; l < 8; ++l)
        EXPECT_EQ(child.sCage.m_vBandFlags[l], 0);
    // Parent and child together: one surface wound one way, open only at the parent's base ring.
    std::vector<const SCageQuad*> vAll = UsedFaces(p.sCage);
    for (const SCageQuad* pFace : UsedFaces(child.sCage))
        vAll.push_back(pFace);
    EXPECT_EQ(BorderEdges(vAll), 8);
    // The parent alone now has the hole's eight edges more.
    EXPECT_EQ(BorderEdges(UsedFaces(p.sCage)), 16);
}

TEST(SubDivGeometryAttach, TheFirstRingIsPulledOntoTheOpeningOnlyWhereItIsUneven)
{
    // A child along +Z with an opening of eight vertices around its base: a circle of radius 0.6 about
    // the axis, or an ellipse half as wide again across X.
    for (float fStretch : {1.0f, 1.5f})
    {
        SCOPED_TRACE(fStretch);
        SSubDivSpineInput sIn = StraightSpine(3.0f, 4);
        sIn.m_fStartRadius = 0.3f;
        SBranch child(sIn, {0.0f, 0.3f, 0.6f, 1.0f}, 8);
        for (int k = 0; k < 8; ++k)
        {
            const float a = static_cast<float>(k) * 3.14159265f / 4.0f;
            SCageLoopVertex v;
            v.m_vPosition = EyeVec3(0.6f * fStretch * std::cos(a), 0.6f * std::sin(a), 0.0f);
            child.sCageIn.m_vOpening.push_back(v);
        }
        child.sCageIn.m_vStartY = EyeVec3(0.0f, 1.0f, 0.0f);
        child.Build();
        ASSERT_EQ(child.sCage.m_vOpeningDisplacement.size(), 8u);
        EXPECT_EQ(BorderEdges(UsedFaces(child.sCage)), 8);
        float fMoved = 0.0f;
        for (size_t l = 0; l < 8; ++l)
        {
            const SCageQuad& rFace = child.sCage.m_vFaces[l];
            ExpectNearPoint(rFace.m_aCorners[2].m_vPosition, child.sCageIn.m_vOpening[l].m_vPosition);
            ExpectNearPoint(rFace.m_aCorners[3].m_vPosition, child.sCageIn.m_vOpening[(l + 1) % 8].m_vPosition);
            // The ring corner and the first band's corner at the same vertex move together.
            ExpectNearPoint(rFace.m_aCorners[1].m_vBeforeOffset,
                       child.sCage.m_vFaces[8 + l].m_aCorners[2].m_vBeforeOffset);
            fMoved = std::max(fMoved, rFace.m_aCorners[1].m_vBeforeOffset.Length());
        }
        if (fStretch == 1.0f)
            EXPECT_EQ(fMoved, 0.0f);
        else
            EXPECT_GT(fMoved, 0.01f);
    }
}
