// Region capture inside an analytic cylinder of known radius and axis: probes, fits of a curve along
// the axis, projections onto the curve and the curve utilities.

#include "model/geometry/RegionCapture.h"

#include "model/geometry/RayCast.h"
#include "model/geometry/Skin.h"
#include "support/CylinderSkin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A cylinder of radius 2 around the z axis from z = 0 to 10, fine enough that its facets lie within
// 0.2% of the radius, with its ray-cast scene.
struct SRegionCylinder
{
    SRegionCylinder()
    {
        CylinderTest::SCylinder c;
        c.m_fRadius = 2.0f;
        c.m_fLength = 10.0f;
        c.m_nSegments = 64;
        c.m_nRows = 10;
        CylinderTest::MakeCylinderSkin(c, cSkin);
        cScene.Build(&cSkin);
    }
    ~SRegionCylinder() { cScene.Release(); }
    CSkin cSkin;
    CRayCast cScene;
};

constexpr float c_fFacet = 0.005f; // radius error of the 64-sided polygon, with room

TEST(RegionCapture, ProbeFindsTheAxisAndRadiusOfACylinder)
{
    SRegionCylinder tube;
    // On the axis, looking along it: the start comes back with the radius.
    bool bFailed = false;
    float fMean = -1.0f, fMin = -1.0f, fMax = -1.0f;
    const EyeVec3 vCentre =
        ProbeRegionRadius(EyeVec3(0, 0, 5), EyeVec3(0, 0, 4), tube.cScene, bFailed, fMean, &fMin, &fMax);
    EXPECT_FALSE(bFailed);
    EXPECT_NEAR(vCentre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(vCentre.y, 0.0f, 1e-4f);
    EXPECT_NEAR(vCentre.z, 5.0f, 1e-4f);
    EXPECT_NEAR(fMean, 2.0f, 2.0f * c_fFacet);
    EXPECT_NEAR(fMin, 2.0f, 2.0f * c_fFacet);
    EXPECT_NEAR(fMax, 2.0f, 2.0f * c_fFacet);
    EXPECT_LE(fMin, fMax);

    // Off the axis: the centre moves onto it.
    const EyeVec3 vOff = ProbeRegionRadius(EyeVec3(0.6f, -0.4f, 5), EyeVec3(0.6f, -0.4f, 4), tube.cScene,
                                           bFailed, fMean, nullptr, nullptr);
    EXPECT_FALSE(bFailed);
    EXPECT_LT(std::hypot(vOff.x, vOff.y), 0.05f);
}

// From outside the tube no ray pair hits on both sides: the start point comes back, radius 0, failed.
TEST(RegionCapture, ProbeOutsideTheMeshFails)
{
    SRegionCylinder tube;
    bool bFailed = false;
    float fMean = 7.0f;
    const EyeVec3 vStart(6.0f, 0.0f, 5.0f);
    const EyeVec3 vCentre =
        ProbeRegionRadius(vStart, EyeVec3(6.0f, 0.0f, 4.0f), tube.cScene, bFailed, fMean, nullptr, nullptr);
    EXPECT_TRUE(bFailed);
    EXPECT_EQ(fMean, 0.0f);
    EXPECT_EQ(vCentre.x, vStart.x);
    EXPECT_EQ(vCentre.z, vStart.z);
    // The failed flag is never cleared by a later probe that succeeds.
    ProbeRegionRadius(EyeVec3(0, 0, 5), EyeVec3(0, 0, 4), tube.cScene, bFailed, fMean, nullptr, nullptr);
    EXPECT_TRUE(bFailed);
}

TEST(RegionCapture, FitWalksAlongTheAxisToItsLength)
{
    SRegionCylinder tube;
    TRegionCurve vCurve;
    float fMean = 0.0f;
    const bool bFailed = FitRegionFrame(tube.cScene, EyeVec3(0.0f, 0.0f, 2.0f), EyeVec3(0, 0, 1),
                                        EyeVec3(1, 0, 0), 5.0f, 0.5f, 100, vCurve, 1.0f, fMean, nullptr);
    EXPECT_FALSE(bFailed);
    ASSERT_GE(vCurve.size(), 3u);
    EXPECT_NEAR(fMean, 2.0f, 2.0f * c_fFacet);
    // The last slice is pulled back onto the length exactly.
    EXPECT_FLOAT_EQ(vCurve.back().m_fLength, 5.0f);
    EXPECT_FLOAT_EQ(vCurve.back().m_fNormalizedLength, 1.0f);
    EXPECT_EQ(vCurve.front().m_fNormalizedLength, 0.0f);
    for (size_t i = 1; i < vCurve.size(); ++i)
    {
        SCOPED_TRACE(i);
        const SRegionSlice& s = vCurve[i];
        EXPECT_GT(s.m_fLength, vCurve[i - 1].m_fLength);
        EXPECT_NEAR(s.m_vDirection.Dot(EyeVec3(0, 0, 1)), 1.0f, 0.05f);
        EXPECT_NEAR(s.m_mFrame.GetRow(2).Dot(s.m_vDirection), 1.0f, 1e-4f);
        // The side axis keeps facing +x: no twist along the curve.
        EXPECT_GT(s.m_mFrame.GetRow(0).x, 0.9f);
        EXPECT_NEAR(std::hypot(s.m_vPosition.x, s.m_vPosition.y), 0.0f, 0.02f);
    }
}

// A start off the axis stays where the user put it: the first slice takes only the radius of the tube
// there (measured across the probe's axis, which leans toward the tube's axis: about the radius), while
// the later slices find the axis.
TEST(RegionCapture, FitKeepsAnOffAxisStartAndGivesItTheTubesRadius)
{
    SRegionCylinder tube;
    TRegionCurve vCurve;
    float fMean = 0.0f;
    const EyeVec3 vStart(0.25f, -0.15f, 2.0f);
    EXPECT_FALSE(FitRegionFrame(tube.cScene, vStart, EyeVec3(0, 0, 1), EyeVec3(1, 0, 0), 5.0f, 0.5f, 100,
                                vCurve, 1.0f, fMean, nullptr));
    ASSERT_GE(vCurve.size(), 3u);
    const SRegionSlice& rFirst = vCurve.front();
    EXPECT_NEAR((rFirst.m_vPosition - vStart).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(rFirst.m_fRadius, 2.0f, 0.1f);
    EXPECT_LE(rFirst.m_fMinRadius, rFirst.m_fRadius);
    EXPECT_GE(rFirst.m_fMaxRadius, rFirst.m_fRadius);
    EXPECT_LT(std::hypot(vCurve.back().m_vPosition.x, vCurve.back().m_vPosition.y), 0.05f);
}

TEST(RegionCapture, FitFailsWithoutLengthOrIterations)
{
    SRegionCylinder tube;
    struct SFitCase
    {
        float fLength;
        int nIterations;
        EyeVec3 vStart;
    };
    const SFitCase aCases[] = {
        {0.0f, 100, {0, 0, 2}},
        {5.0f, 0, {0, 0, 2}},
        {5.0f, 2, {0, 0, 2}},   // iterations used up before the length
        {5.0f, 100, {6, 0, 2}}, // outside the mesh: the probe fails
    };
    for (const SFitCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.fLength << " " << c.nIterations);
        TRegionCurve vCurve;
        float fMean = 0.0f;
        EXPECT_TRUE(FitRegionFrame(tube.cScene, c.vStart, EyeVec3(0, 0, 1), EyeVec3(1, 0, 0), c.fLength, 0.5f,
                                   c.nIterations, vCurve, 1.0f, fMean, nullptr));
        EXPECT_FALSE(vCurve.empty());
    }
}

// A straight curve of three slices along z at 0, 1 and 2 with radius 1.
TRegionCurve StraightCurve(float fRadiusMiddle = 1.0f)
{
    TRegionCurve v(3);
    for (size_t i = 0; i < 3; ++i)
    {
        v[i].m_vPosition = EyeVec3(0, 0, static_cast<float>(i));
        v[i].m_mFrame = EyeMatrix3();
        v[i].m_fRadius = i == 1 ? fRadiusMiddle : 1.0f;
        v[i].m_fMinRadius = 0.5f + 0.1f * static_cast<float>(i);
        v[i].m_fMaxRadius = 1.0f + 0.1f * static_cast<float>(i);
    }
    RebuildSliceFrames(v, 0);
    return v;
}

TEST(RegionCapture, ProjectionGivesTheParameterAlongTheCurve)
{
    const TRegionCurve vCurve = StraightCurve();
    struct SProjectCase
    {
        EyeVec3 p;
        float fParameter;
    };
    const SProjectCase aCases[] = {
        {{0.2f, 0.0f, 0.5f}, 0.25f},  {{0.0f, 0.3f, 1.5f}, 0.75f},
        {{0.0f, 0.0f, 3.0f}, 1.5f},   // beyond the last plane: 1 + 1 / length 2
        {{0.0f, 0.0f, -1.0f}, -0.5f}, // behind the first plane
        {{0.0f, 0.0f, 0.0f}, 0.0f},   // on the first plane
    };
    for (const SProjectCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.p.z);
        EyeVec3 avSegment[2];
        float fParameter = -99.0f, fMin = 0.0f, fMax = 0.0f;
        EyeMatrix3 m;
        ProjectPointOntoSpine(c.p, 1.0f, vCurve, avSegment, fParameter, m, &fMin, &fMax);
        EXPECT_NEAR(fParameter, c.fParameter, 1e-5f);
    }
    // Between slices 0 and 1, halfway: the radii are interpolated.
    EyeVec3 avSegment[2];
    float fParameter = 0.0f, fMin = 0.0f, fMax = 0.0f;
    EyeMatrix3 m;
    ProjectPointOntoSpine(EyeVec3(0, 0, 0.5f), 1.0f, vCurve, avSegment, fParameter, m, &fMin, &fMax);
    EXPECT_NEAR(fMin, 0.55f, 1e-5f);
    EXPECT_NEAR(fMax, 1.05f, 1e-5f);
    EXPECT_EQ(avSegment[1].z, 1.0f);

    // One slice: parameter 1.
    TRegionCurve vOne(1);
    fParameter = 0.0f;
    ProjectPointOntoSpine(EyeVec3(0, 0, 5), 1.0f, vOne, avSegment, fParameter, m, nullptr, nullptr);
    EXPECT_EQ(fParameter, 1.0f);
}

// A point between two planes within the radius of only one of the two slices is near the curve, but the
// projection (which needs both) falls through to its end rules.
TEST(RegionCapture, NearnessNeedsOneRadiusProjectionBoth)
{
    const TRegionCurve vCurve = StraightCurve(3.0f);
    const EyeVec3 p(2.0f, 0.0f, 0.5f);
    EXPECT_TRUE(IsPointNearSpine(p, 1.0f, vCurve));
    EyeVec3 avSegment[2];
    float fParameter = -99.0f;
    EyeMatrix3 m;
    ProjectPointOntoSpine(p, 1.0f, vCurve, avSegment, fParameter, m, nullptr, nullptr);
    EXPECT_EQ(fParameter, 1.0f);
    EXPECT_FALSE(IsPointNearSpine(EyeVec3(5.0f, 0.0f, 0.5f), 1.0f, vCurve));
    EXPECT_FALSE(IsPointNearSpine(p, 1.0f, TRegionCurve(1)));
}

TEST(RegionCapture, RelaxSmoothsInteriorSlicesOnly)
{
    TRegionCurve vCurve = StraightCurve();
    vCurve[1].m_vPosition = EyeVec3(1.0f, 0.0f, 1.0f);
    RelaxSlices(vCurve, 1, 0);
    EXPECT_NEAR(vCurve[1].m_vPosition.x, 0.5f, 1e-6f);
    EXPECT_EQ(vCurve[0].m_vPosition.z, 0.0f);
    EXPECT_EQ(vCurve[2].m_vPosition.z, 2.0f);
    EXPECT_NEAR(vCurve[2].m_fNormalizedLength, 1.0f, 1e-6f);

    // Two slices: nothing changes, frames included.
    TRegionCurve vTwo(2);
    vTwo[1].m_vPosition = EyeVec3(0, 3, 0);
    vTwo[0].m_mFrame.RotateZ(30.0f);
    const TRegionCurve vBefore = vTwo;
    RelaxSlices(vTwo, 5, 0);
    EXPECT_EQ(vTwo[0].m_mFrame, vBefore[0].m_mFrame);
    EXPECT_EQ(vTwo[1].m_vPosition.y, 3.0f);
    EXPECT_EQ(vTwo[1].m_fLength, 0.0f);
}
} // namespace
