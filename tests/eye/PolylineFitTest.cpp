/*
 * Checks the polyline tools: resampling by arc length, fitting a chain of cubic Bezier segments,
 * sampling such a chain, and a tolerance comparison for welding points. A fitted chain alternates
 * a control point with two handles, so n control points take 3n - 2 entries and control point k
 * sits at entry 3k. The fit returns the indices of the input samples it kept, in step with those
 * control points. Several output vectors are filled beforehand or reused, because a call has to
 * replace what they held.
 */
#include "eye/PolylineFit.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <vector>

namespace
{
// 21 points along +x to (20, 0, 0), then 20 more up +y to (20, 20, 0): one sharp corner at index 20.
std::vector<EyeVec3> CornerPolyline()
{
    std::vector<EyeVec3> a;
    for (int i = 0; i <= 20; ++i)
        a.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
    // Starting at 1 avoids a second copy of (20, 0, 0); the result has 41 points with indices 0 to
    // 40.
    for (int i = 1; i <= 20; ++i)
        a.emplace_back(20.0f, static_cast<float>(i), 0.0f);
    return a;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Resampling

struct SResampleCase
{
    const char* szName;
    std::vector<EyeVec3> aInput;
    // -1 keeps the number of input points.
    int nCount;
    // Only x is listed, because the inputs run along the x axis and y and z are expected to be 0.
    std::vector<float> aExpectedX;
    float fExpectedLength;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const SResampleCase& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

class PolylineFitResampleTest : public ::testing::TestWithParam<SResampleCase>
{
};

TEST_P(PolylineFitResampleTest, PointsAreEvenlySpacedByArcLength)
{
    const SResampleCase& c = GetParam();
    // The stale point must be gone afterwards, even in the cases that return nothing.
    std::vector<EyeVec3> aOutput = {{9, 9, 9}};
    EXPECT_FLOAT_EQ(ResamplePolyline(c.aInput, aOutput, c.nCount), c.fExpectedLength);
    ASSERT_EQ(aOutput.size(), c.aExpectedX.size());
    for (size_t i = 0; i < aOutput.size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectVecNear(aOutput[i], {c.aExpectedX[i], 0, 0}, 1e-6f);
    }
}

// With n points the spacing is length / (n - 1): the input of length 3 gives steps of 1.5 for
// three points and 0.75 for five. A single point has no such spacing and is the last input point,
// while an input of fewer than two points gives an empty result and length 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolylineFitResampleTest,
    ::testing::Values(
        SResampleCase{"KeepCount", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, -1, {0, 1.5f, 3}, 3},
        SResampleCase{"FivePoints", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 5, {0, 0.75f, 1.5f, 2.25f, 3}, 3},
        SResampleCase{"TwoPointsAreTheEnds", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 2, {0, 3}, 3},
        SResampleCase{"OnePointIsTheLast", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 1, {3}, 3},
        SResampleCase{"SinglePointGivesNothing", {{5, 0, 0}}, 4, {}, 0},
        SResampleCase{"NoPointsGiveNothing", {}, -1, {}, 0},
        SResampleCase{"ZeroLengthSegmentInside",
                      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                      5,
                      {0, 0.5f, 1, 1.5f, 2},
                      2},
        // A polyline without length: every point is the start point.
        SResampleCase{"AllPointsCoincide", {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}}, 4, {2, 2, 2, 2}, 0}),
    [](const ::testing::TestParamInfo<SResampleCase>& info) { return std::string(info.param.szName); });

TEST(PolylineFitResampleTest, FollowsBendsOfThePolyline)
{
    const std::vector<EyeVec3> aInput = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    std::vector<EyeVec3> aOutput;
    // The spacing is 4 / 4 = 1, so the third point falls on the bend and the fourth is one unit up
    // the second leg.
    EXPECT_FLOAT_EQ(ResamplePolyline(aInput, aOutput, 5), 4.0f);
    const EyeVec3 aExpected[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}};
    ASSERT_EQ(aOutput.size(), 5u);
    for (int i = 0; i < 5; ++i)
        ExpectVecNear(aOutput[i], aExpected[i], 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Curve fitting

TEST(PolylineFitCurveTest, StraightLineKeepsNoBendAndFillsTheGap)
{
    std::vector<EyeVec3> aLine;
    for (int i = 0; i < 50; ++i)
        aLine.emplace_back(static_cast<float>(i) * 0.5f, 1.0f, 2.0f);
    std::vector<EyeVec3> aChain;
    const std::vector<int> aIndices = FitCurveToPolyline(aChain, aLine, 1.0f, CONTROL_POINT_CORNER, false);
    EXPECT_EQ(aIndices, (std::vector<int>{0, 16, 32, 49}));
    ASSERT_EQ(aChain.size(), 10u);
    for (const EyeVec3& p : aChain)
    {
        EXPECT_NEAR(p.y, 1.0f, 1e-6f);
        EXPECT_NEAR(p.z, 2.0f, 1e-6f);
    }
    // Control points sit on their samples; handles lie between their control points.
    ExpectVecNear(aChain[0], aLine[0], 1e-5f);
    ExpectVecNear(aChain[3], aLine[16], 1e-4f);
    ExpectVecNear(aChain[6], aLine[32], 1e-4f);
    ExpectVecNear(aChain[9], aLine[49], 1e-5f);
    for (size_t i = 1; i < aChain.size(); ++i)
        EXPECT_GT(aChain[i].x, aChain[i - 1].x) << i;
}

TEST(PolylineFitCurveTest, TooFewPointsGiveNothing)
{
    for (const std::vector<EyeVec3>& aInput : {std::vector<EyeVec3>{}, std::vector<EyeVec3>{{1, 2, 3}}})
    {
        std::vector<EyeVec3> aChain = {{1, 1, 1}};
        EXPECT_TRUE(FitCurveToPolyline(aChain, aInput, 1.0f, CONTROL_POINT_SMOOTH, false).empty());
        EXPECT_TRUE(aChain.empty());
    }
}

TEST(PolylineFitCurveTest, CornerIsKeptAndCornerStyleFollowsTheLegs)
{
    std::vector<EyeVec3> aChain;
    const std::vector<int> aIndices =
        FitCurveToPolyline(aChain, CornerPolyline(), 1.0f, CONTROL_POINT_CORNER, false);
    ASSERT_GE(aIndices.size(), 3u);
    ASSERT_EQ(aChain.size(), 3 * aIndices.size() - 2);
    EXPECT_EQ(aIndices.front(), 0);
    EXPECT_EQ(aIndices.back(), 40);
    const auto itCorner = std::find(aIndices.begin(), aIndices.end(), 20);
    ASSERT_NE(itCorner, aIndices.end());
    // Index 20 is neither the first nor the last kept sample, so m - 1 and m + 1 stay inside
    // aIndices.
    const size_t m = itCorner - aIndices.begin();
    // Neighbouring control points lie on the two legs, so the spans are index differences.
    const float J = static_cast<float>(20 - aIndices[m - 1]);
    const float F = static_cast<float>(aIndices[m + 1] - 20);
    ExpectVecNear(aChain[3 * m], {20, 0, 0}, 1e-4f);
    // Incoming handle back along the x leg, outgoing handle up the y leg, each a third of its span.
    ExpectVecNear(aChain[3 * m - 1], {20.0f - J * 0.33333f, 0, 0}, 1e-3f);
    ExpectVecNear(aChain[3 * m + 1], {20, F * 0.33333f, 0}, 1e-3f);
    ExpectVecNear(aChain.back(), {20, 20, 0}, 1e-4f);
}

TEST(PolylineFitCurveTest, SmoothStyleGivesEqualOppositeHandles)
{
    // Make the second leg shorter so that min(J, F) shows.
    std::vector<EyeVec3> aPolyline = CornerPolyline();
    // Keeps indices 0 to 30, so the legs at the corner are 20 and 10 long.
    aPolyline.resize(31);
    std::vector<EyeVec3> aChain;
    const std::vector<int> aIndices =
        FitCurveToPolyline(aChain, aPolyline, 1.0f, CONTROL_POINT_SMOOTH, false);
    // Kept are the two ends and the corner, so entry 3 is the corner with its handles at 2 and 4.
    ASSERT_EQ(aIndices.size(), 3u);
    ASSERT_EQ(aChain.size(), 7u);
    const EyeVec3 X = aChain[3];
    const EyeVec3 vIn = aChain[2] - X;
    const EyeVec3 vOut = aChain[4] - X;
    EXPECT_NEAR(vIn.Length(), vOut.Length(), 1e-4f);
    // Both handles take a third of the shorter leg: min(20, 10) / 3 is about 3.33.
    EXPECT_NEAR(vIn.Length(), 10.0f * 0.33333f, 2e-3f);
    ExpectVecNear(vIn.Normalized(), -vOut.Normalized(), 1e-5f);
    // The direction is the mean of the two legs.
    ExpectVecNear(vOut.Normalized(), EyeVec3(1, 1, 0).Normalized(), 1e-5f);

    // Linear style keeps the shared direction but each side's own length.
    const std::vector<int> aLinear = FitCurveToPolyline(aChain, aPolyline, 1.0f, CONTROL_POINT_LINEAR, false);
    // The call above has overwritten aChain; equal indices mean that entries 2 to 4 still surround
    // the same corner.
    ASSERT_EQ(aLinear, aIndices);
    EXPECT_NEAR((aChain[2] - aChain[3]).Length(), 20.0f * 0.33333f, 2e-3f);
    EXPECT_NEAR((aChain[4] - aChain[3]).Length(), 10.0f * 0.33333f, 2e-3f);
}

TEST(PolylineFitCurveTest, ForcedUpwardStartPointsTheFirstHandleAlongZ)
{
    std::vector<EyeVec3> aChain;
    std::vector<EyeVec3> aFree;
    // The unforced fit serves as reference: forcing turns the first handle straight up, but keeps
    // its length and leaves the entries from index 2 on unchanged.
    FitCurveToPolyline(aFree, CornerPolyline(), 1.0f, CONTROL_POINT_SMOOTH, false);
    FitCurveToPolyline(aChain, CornerPolyline(), 1.0f, CONTROL_POINT_SMOOTH, true);
    ASSERT_EQ(aChain.size(), aFree.size());
    EXPECT_EQ(aChain[1].x, aChain[0].x);
    EXPECT_EQ(aChain[1].y, aChain[0].y);
    EXPECT_NEAR(aChain[1].z - aChain[0].z, (aFree[1] - aFree[0]).Length(), 1e-5f);
    for (size_t i = 2; i < aChain.size(); ++i)
        EXPECT_EQ(aChain[i], aFree[i]) << i;
}

TEST(PolylineFitCurveTest, SmallScalarKeepsFewerPointsThanLargeScalar)
{
    // A wavy line: a large scalar keeps its bends, a small one smooths most of them away.
    std::vector<EyeVec3> aWave;
    for (int i = 0; i < 200; ++i)
        aWave.emplace_back(static_cast<float>(i) * 0.05f, std::sin(static_cast<float>(i) * 0.15f), 0.0f);
    std::vector<EyeVec3> aChain;
    const size_t nFine = FitCurveToPolyline(aChain, aWave, 4.0f, CONTROL_POINT_SMOOTH, false).size();
    const size_t nCoarse = FitCurveToPolyline(aChain, aWave, 0.02f, CONTROL_POINT_SMOOTH, false).size();
    EXPECT_GT(nFine, nCoarse);
    EXPECT_GE(nCoarse, 2u);
    // aChain holds the coarse result, since the second call replaced the fine one.
    EXPECT_EQ(aChain.size(), 3 * nCoarse - 2);
}

// ---------------------------------------------------------------------------------------------
// Sampling a chain and welding order

TEST(PolylineFitSampleTest, EndsAreExactAndSegmentsShareTheParameterRange)
{
    // Two straight segments share the control point (3, 0, 0). Their handles are evenly spaced, so
    // position grows linearly with the parameter.
    const std::vector<EyeVec3> aChain = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                                         {3, 1, 0}, {3, 2, 0}, {3, 3, 0}};
    std::vector<EyeVec3> aOutput;
    SampleBezierControlPoints(aChain, 2, aOutput);
    ASSERT_EQ(aOutput.size(), 2u);
    EXPECT_EQ(aOutput[0], aChain[0]);
    EXPECT_EQ(aOutput[1], aChain[6]);

    // Five samples over two segments step the parameter by half a segment: sample 1 is the middle
    // of the first one at x = 1.5, and sample 2 is the shared point.
    SampleBezierControlPoints(aChain, 5, aOutput);
    ASSERT_EQ(aOutput.size(), 5u);
    ExpectVecNear(aOutput[1], {1.5f, 0, 0}, 1e-5f);
    ExpectVecNear(aOutput[2], {3, 0, 0}, 1e-5f);
    ExpectVecNear(aOutput[3], {3, 1.5f, 0}, 1e-5f);
    EXPECT_EQ(aOutput[4], aChain[6]);

    SampleBezierControlPoints(aChain, 0, aOutput);
    EXPECT_TRUE(aOutput.empty());
}

TEST(PolylineFitSampleTest, ChainOfWrongLengthReadsOnlyWholeSegments)
{
    // Two stray entries after one segment are ignored instead of being read past the end.
    const std::vector<EyeVec3> aChain = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {9, 9, 9}, {9, 9, 9}};
    std::vector<EyeVec3> aOutput;
    // Six entries hold (6 - 1) / 3 = 1 whole segment, so the last sample is entry 3, not the last
    // entry.
    SampleBezierControlPoints(aChain, 3, aOutput);
    ASSERT_EQ(aOutput.size(), 3u);
    ExpectVecNear(aOutput[1], {1.5f, 0, 0}, 1e-5f);
    EXPECT_EQ(aOutput[2], aChain[3]);
}

TEST(PolylineFitCompareTest, CoordinatesWithinToleranceAreEqual)
{
    const CompareVec3WithTolerance cLess(0.001f);
    struct SCase
    {
        EyeVec3 a, b;
        bool bLess, bGreater;
    };
    // Coordinates are compared in the order x, y, z, and the first difference above the tolerance
    // decides. A difference equal to the tolerance, as in z of the second row, still counts as
    // equal.
    const SCase aCases[] = {
        {{0, 0, 0}, {0.0005f, 5, 0}, true, false},              // x within tolerance, y decides
        {{0, 0, 0}, {0.0005f, 0.0009f, -0.001f}, false, false}, // equivalent
        {{1, 0, 0}, {0, 9, 9}, false, true},                    // x decides
        {{0, 0, 0.5f}, {0, 0, 0.6f}, true, false},              // z decides
        {{0, 0, 0}, {0.002f, -5, 0}, true, false},
    };
    for (const SCase& c : aCases)
    {
        EXPECT_EQ(cLess(c.a, c.b), c.bLess);
        EXPECT_EQ(cLess(c.b, c.a), c.bGreater);
    }

    // As a map key it welds nearby points.
    std::map<EyeVec3, int, CompareVec3WithTolerance> mapWeld(cLess);
    mapWeld[{1, 1, 1}] = 1;
    // Each coordinate lies within 0.001 of the first key, so this finds that entry and changes its
    // value from 1 to 2.
    mapWeld[{1.0004f, 0.9996f, 1.0f}] = 2;
    mapWeld[{1, 1, 1.5f}] = 3;
    EXPECT_EQ(mapWeld.size(), 2u);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((mapWeld[{1, 1, 1}]), 2);
}
