/*
 * Tests a Bezier curve from its control points to the numbers read from it. The first evaluation
 * sorts a curve into a simple shape answered by formula or into a table of 1000 samples; running
 * weights over that table then drive position tables, inverse lookups and random draws. This state
 * is built on demand, even in const curves, and a weight query turns a simple shape into a table,
 * so checks of the shape come before such queries. Frozen curves read their table and ignore later
 * control points. Expected values come from hand calculation, a dense walk along the curve or a
 * plain summing loop.
 */
#include "eye/EyeBezierSpline.h"
#include "eye/RandomTable.h"

#include <gtest/gtest.h>
#include <cstring>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
EyeBezierSpline Preset(int nPreset)
{
    EyeBezierSpline c;
    c.SetPreset(nPreset);
    return c;
}

// The curve's height at x, read from a dense walk along the Bezier chain (independent of the table).
float ReferenceHeight(const EyeBezierSpline& cCurve, float x)
{
    // A call may visit all 200000 points, so it suits a handful of samples per curve, not whole
    // tables.
    const int nSteps = 200000;
    EyeVec2 vPrevious = cCurve.GetPointAt(0.0f);
    // Positions at or before the start take the start height; those the walk never reaches take
    // the height of the last point, at the end of the function.
    if (x <= vPrevious.x)
        return vPrevious.y;
    for (int i = 1; i <= nSteps; ++i)
    {
        const EyeVec2 v = cCurve.GetPointAt(static_cast<float>(i) / nSteps);
        // The second condition keeps the division below from being by zero where the curve runs
        // vertically. The height is interpolated between the two neighbouring points, and the
        // first step that reaches x wins.
        if (v.x >= x && v.x > vPrevious.x)
            return vPrevious.y + (v.y - vPrevious.y) * (x - vPrevious.x) / (v.x - vPrevious.x);
        vPrevious = v;
    }
    return vPrevious.y;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Presets

struct SPresetCase
{
    int nPreset;
    const char* szName;
    std::vector<EyeVec2> aPoints;
    int nShapeMode; // after the first evaluation
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a failed
// case; without it the struct would be printed as raw bytes.
void PrintTo(const SPresetCase& c, std::ostream* pStream)
{
    *pStream << c.nPreset << " " << c.szName;
}

class BezierPresetTest : public ::testing::TestWithParam<SPresetCase>
{
};

TEST_P(BezierPresetTest, ControlPointsNameShapeAndSampleTable)
{
    const SPresetCase& p = GetParam();
    EXPECT_STREQ(EyeBezierSpline::GetPresetName(p.nPreset), p.szName);

    EyeBezierSpline c;
    c.AddControlPoint({0.3f, 0.3f}, {1, 0}, 0); // replaced by the preset
    c.SetPreset(p.nPreset);
    ASSERT_EQ(c.GetControlPointCount(), static_cast<int>(p.aPoints.size()));
    for (size_t i = 0; i < p.aPoints.size(); ++i)
    {
        EXPECT_EQ(c.GetControlPoints()[i].m_vPosition, p.aPoints[i]) << i;
        // Stored tangents have length one whatever vector the preset was given; the reach of a
        // handle is kept separately as the tangent length.
        EXPECT_NEAR(c.GetControlPoints()[i].m_vTangent.Length(), 1.0f, 1e-6f) << i;
    }
    // Each of n points is listed, with two handles for each of the n - 1 segments between them: n
    // + 2(n - 1) = 3n - 2. Three points give 7 entries.
    EXPECT_EQ(c.GetHandlePoints().size(), 3 * p.aPoints.size() - 2);

    // The ends evaluate to the end control points.
    EXPECT_NEAR(EvaluateCurve(&c, 0.0f), p.aPoints.front().y, 1e-6f);
    EXPECT_NEAR(EvaluateCurve(&c, 1.0f), p.aPoints.back().y, 1e-6f);
    // The mode is settled by the evaluations above, so it cannot be checked before them.
    EXPECT_EQ(c.GetShapeMode(), p.nShapeMode);
    if (p.nShapeMode != EyeBezierSpline::SHAPE_TABLE)
    {
        EXPECT_TRUE(c.GetSamples().empty());
        return;
    }

    // The 1000-entry table: ends at the control points, inner samples one thousandth apart, each on
    // the curve; evaluation at k / 999 reads sample k.
    const std::vector<EyeVec2>& aSamples = c.GetSamples();
    // The comparisons below index up to 999, so a table of another size has to stop the test here.
    ASSERT_EQ(aSamples.size(), 1000u);
    EXPECT_EQ(aSamples.front(), p.aPoints.front());
    // The last sample sits at x = 1 although its neighbour is at 0.998, so the final step in x is
    // twice as wide as the others.
    EXPECT_EQ(aSamples.back(), p.aPoints.back());
    // The expected extremes cover samples 1 to 999. Sample 0 takes no part, so a curve that is
    // lowest exactly at its start is compared by the height of the next samples.
    float fMin = aSamples[999].y, fMax = aSamples[999].y;
    for (int i = 1; i < 999; ++i)
    {
        EXPECT_FLOAT_EQ(aSamples[i].x, i / 1000.0f);
        fMin = std::min(fMin, aSamples[i].y);
        fMax = std::max(fMax, aSamples[i].y);
    }
    EXPECT_EQ(c.GetMinimum(), fMin);
    EXPECT_EQ(c.GetMaximum(), fMax);
    // The table may differ from the dense walk by 0.002, as both are approximations of the same
    // curve.
    for (int i : {1, 37, 250, 499, 500, 731, 998})
        EXPECT_NEAR(aSamples[i].y, ReferenceHeight(c, aSamples[i].x), 2e-3f) << i;
    for (int k : {0, 1, 100, 499, 500, 998, 999})
        EXPECT_NEAR(EvaluateCurve(&c, k / 999.0f), aSamples[k].y, 1e-4f) << k;
}

// Only constant one, constant zero and the two straight diagonals have a simple shape; even the
// constant half goes through the table. Cases are named by number because GoogleTest allows only
// letters, digits and underscores, which rules out names like "S-Curve".
INSTANTIATE_TEST_SUITE_P(
    All, BezierPresetTest,
    ::testing::Values(
        SPresetCase{1, "Max", {{0, 1}, {1, 1}}, EyeBezierSpline::SHAPE_ONE},
        SPresetCase{2, "Min", {{0, 0}, {1, 0}}, EyeBezierSpline::SHAPE_ZERO},
        SPresetCase{3, "Half", {{0, 0.5f}, {1, 0.5f}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{4, "Linear growth", {{0, 0}, {1, 1}}, EyeBezierSpline::SHAPE_RISING},
        SPresetCase{5, "Linear decay", {{0, 1}, {1, 0}}, EyeBezierSpline::SHAPE_FALLING},
        SPresetCase{6, "Exp growth", {{0, 0}, {1, 1}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{7, "Exp decay", {{0, 1}, {1, 0}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{8, "Rise", {{0, 0}, {1, 0.5f}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{9, "Droop", {{0, 1}, {1, 0.5f}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{10, "Round", {{0, 0}, {0.5f, 1}, {1, 0}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{11, "Bell", {{0, 0}, {0.5f, 1}, {1, 0}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{12, "S-Curve", {{0, 0}, {1, 1}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{13, "Conical", {{0, 0}, {0.2f, 1}, {1, 0}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{14, "Fade in/out", {{0, 0}, {0.2f, 1}, {0.8f, 1}, {1, 0}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{
            15, "Season - blossom", {{0, 1}, {0.05f, 1}, {0.1f, 0}, {1, 0}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{
            16, "Season - spring", {{0, 1}, {0.075f, 1}, {0.15f, 0}, {1, 0}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{17,
                    "Season - summer",
                    {{0, 0}, {0.075f, 0}, {0.15f, 1}, {0.35f, 1}, {0.5f, 0}, {1, 0}},
                    EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{18,
                    "Season - transition to autumn",
                    {{0, 0}, {0.5f, 0}, {0.575f, 1}, {0.75f, 0}, {1, 0}},
                    EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{19,
                    "Season - autumn",
                    {{0, 0}, {0.6f, 0}, {0.65f, 1}, {0.75f, 1}, {0.8f, 0}, {1, 0}},
                    EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{20, "Season - dead", {{0, 0}, {0.825f, 0}, {1, 1}}, EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{21,
                    "Resolution - standard",
                    {{0, 1}, {0.333f, 0.75f}, {0.667f, 0.5f}, {1, 0.25f}},
                    EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{22,
                    "Resolution - aggressive",
                    {{0, 1}, {0.333f, 0.667f}, {0.667f, 0.333f}, {1, 0}},
                    EyeBezierSpline::SHAPE_TABLE},
        SPresetCase{23,
                    "Resolution - draft knockout",
                    {{0, 0}, {0.333f, 0}, {0.667f, 0}, {1, 0.5f}},
                    EyeBezierSpline::SHAPE_TABLE}),
    [](const ::testing::TestParamInfo<SPresetCase>& info)
    { return "Preset" + std::to_string(info.param.nPreset); });

TEST(BezierPresetTest, CustomAndUnknownNumbersFallBackToMax)
{
    EXPECT_STREQ(EyeBezierSpline::GetPresetName(0), "Custom");

    EyeBezierSpline cEmpty;
    // On a curve without points number 0 has nothing to keep, so it gives the flat curve at one.
    cEmpty.SetPreset(0);
    EXPECT_TRUE(cEmpty.IsFlatOne());

    EyeBezierSpline cCurve = Preset(12);
    cCurve.SetPreset(0); // a real curve stays as it is
    // The flat curve at one also ends in (1, 1), so this check alone would not tell them apart;
    // the next one does.
    EXPECT_EQ(cCurve.GetControlPoints()[1].m_vPosition, EyeVec2(1, 1));
    EXPECT_FALSE(cCurve.IsFlatOne());

    // The presets run from 1 to 23, so 24 is the first number past the end.
    for (int n : {-3, 24, 1000})
    {
        EyeBezierSpline c = Preset(12);
        c.SetPreset(n);
        EXPECT_TRUE(c.IsFlatOne()) << n;
    }
}

TEST(BezierPresetTest, PresetHandlesFollowTangentsAndLengths)
{
    // "Exp growth": (0, 0) tangent (1, 0) length 0.5; (1, 1) tangent (0.25, 1) length 0.75.
    const EyeBezierSpline c = Preset(6);
    const std::vector<EyeVec2>& H = c.GetHandlePoints();
    ASSERT_EQ(H.size(), 4u);
    // The vector has length 1.0308, which makes the unit tangent (0.2425, 0.9701). The handle
    // arriving at (1, 1) lies 0.75 back along it, at about (0.818, 0.272).
    const EyeVec2 vTangent = EyeVec2(0.25f, 1.0f) / EyeVec2(0.25f, 1.0f).Length();
    // The list runs point, leaving handle, arriving handle, point. A leaving handle is the
    // position plus tangent times length, an arriving one the position minus it.
    EXPECT_NEAR(H[1].x, 0.5f, 1e-6f);
    EXPECT_NEAR(H[1].y, 0.0f, 1e-6f);
    EXPECT_NEAR(H[2].x, 1.0f - vTangent.x * 0.75f, 1e-6f);
    EXPECT_NEAR(H[2].y, 1.0f - vTangent.y * 0.75f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Shapes, evaluation and points

TEST(BezierEvaluateTest, SpecialShapesSkipTheTable)
{
    struct SCase
    {
        int nPreset;
        float fAt25;
        float fMin, fMax;
    };
    // Simple shapes are computed directly, so exact equality is expected here, unlike with values
    // interpolated from a table.
    const SCase aCases[] = {{1, 1.0f, 1, 1}, {2, 0.0f, 0, 0}, {4, 0.25f, 0, 1}, {5, 0.75f, 0, 1}};
    for (const SCase& s : aCases)
    {
        const EyeBezierSpline c = Preset(s.nPreset);
        // This evaluation must come first: it finds the shape on which the emptiness of the table
        // and the extremes below depend.
        EXPECT_EQ(EvaluateCurve(&c, 0.25f), s.fAt25) << s.nPreset;
        EXPECT_TRUE(c.GetSamples().empty()) << s.nPreset;
        EXPECT_EQ(c.GetMinimum(), s.fMin);
        EXPECT_EQ(c.GetMaximum(), s.fMax);
    }

    // Long horizontal tangents keep "Max" constant; a rising line with its handles on the line is
    // still y = x.
    EyeBezierSpline cLongMax(1.0f, 0.4f, 1.0f, 0.4f);
    // The result is not needed; the call is made so that the shape gets classified before it is
    // read.
    EvaluateCurve(&cLongMax, 0.5f);
    EXPECT_EQ(cLongMax.GetShapeMode(), EyeBezierSpline::SHAPE_ONE);
    EyeBezierSpline cLine;
    // The lengths differ, so the curve does not move evenly along the diagonal, but all four
    // Bezier points lie on it and y = x holds at each position.
    cLine.AddControlPoint({0, 0}, {1, 1}, 0.2f);
    cLine.AddControlPoint({1, 1}, {1, 1}, 0.3f);
    EXPECT_FLOAT_EQ(EvaluateCurve(&cLine, 0.3f), 0.3f);
    EXPECT_EQ(cLine.GetShapeMode(), EyeBezierSpline::SHAPE_RISING);
    // A rising curve with horizontal handles is not.
    EyeBezierSpline cS = Preset(12);
    // This preset has the same end points as the rising line, so end points alone do not decide
    // the shape.
    EvaluateCurve(&cS, 0.3f);
    EXPECT_EQ(cS.GetShapeMode(), EyeBezierSpline::SHAPE_TABLE);
}

TEST(BezierEvaluateTest, WeightQueryTurnsSpecialShapeIntoTable)
{
    const EyeBezierSpline c = Preset(4);
    EXPECT_EQ(EvaluateCurve(&c, 0.5f), 0.5f);
    // The curve is const and still changes its mode here: the table and weights are working data
    // filled when asked for.
    c.UpdateWeights();
    EXPECT_EQ(c.GetShapeMode(), EyeBezierSpline::SHAPE_TABLE);
    ASSERT_EQ(c.GetSamples().size(), 1000u);
    // The total is the plain sum of sample heights, not an average: 0.001 + 0.002 + ... + 0.998 is
    // 498.501, and the last sample adds 1.
    EXPECT_NEAR(c.GetTotalWeight(), 499.5f, 0.01f);
    // The table path now gives nearly the same values.
    EXPECT_NEAR(EvaluateCurve(&c, 0.5f), 0.5f, 1e-3f);
}

TEST(BezierEvaluateTest, ParameterIsClampedAndTableReadWithStep1Over999)
{
    const EyeBezierSpline c = Preset(12);
    const float fAtZero = EvaluateCurve(&c, 0.0f);
    // Parameters below 0 read the start and those above 1 the end; nothing is extrapolated.
    EXPECT_EQ(EvaluateCurve(&c, -0.5f), fAtZero);
    EXPECT_EQ(EvaluateCurve(&c, 1.0f), 1.0f);
    EXPECT_EQ(EvaluateCurve(&c, 7.0f), 1.0f);

    // t = 0.5 lies between samples 499 (x = 0.499) and 500 (x = 0.5), half way in table steps.
    const std::vector<EyeVec2>& S = c.GetSamples();
    // Samples lie 1/1000 apart in x, but t is multiplied by 999 to find the table position: 0.5 *
    // 999 = 499.5. That explains why t = 0.5 does not read exactly sample 500.
    EXPECT_FLOAT_EQ(S[499].x, 0.499f);
    EXPECT_FLOAT_EQ(S[500].x, 0.5f);
    EXPECT_NEAR(EvaluateCurve(&c, 0.5f), S[499].y + 0.5f * (S[500].y - S[499].y), 1e-6f);

    // A second curve adds its value.
    const EyeBezierSpline cHalf = Preset(3);
    EXPECT_NEAR(EvaluateCurve(&c, 0.3f, &cHalf), EvaluateCurve(&c, 0.3f) + 0.5f, 1e-6f);
    // A null first curve counts as zero, so the second one alone makes up the result.
    EXPECT_EQ(EvaluateCurve(nullptr, 0.3f, &cHalf), 0.5f);
}

TEST(BezierEvaluateTest, InverseEvaluate)
{
    const EyeBezierSpline cMax = Preset(1);
    // A result beyond 1 lies outside the curve's positions and so stands apart from a real answer.
    EXPECT_EQ(cMax.InverseEvaluate(2.0f), 2.0f); // never exceeded
    EXPECT_EQ(cMax.InverseEvaluate(0.5f), 0.0f); // exceeded at 0 already
    const EyeBezierSpline cLine = Preset(4);
    EXPECT_NEAR(cLine.InverseEvaluate(0.3f), 0.3f, 1e-4f);
    const EyeBezierSpline cS = Preset(12);
    const float x = cS.InverseEvaluate(0.8f);
    // A round trip is checked because this curve has no simple inverse to compare with; the
    // tolerance allows for interpolation in the table.
    EXPECT_NEAR(EvaluateCurve(&cS, x), 0.8f, 2e-3f);
    // With a second curve the sum is inverted.
    const EyeBezierSpline cHalf = Preset(3);
    // Height 0.8 is reached where x + 0.5 = 0.8.
    EXPECT_NEAR(cLine.InverseEvaluate(0.8f, &cHalf), 0.3f, 1e-4f);
}

TEST(BezierEvaluateTest, GetPointAtGivesEachSegmentEqualShare)
{
    const EyeBezierSpline cRound = Preset(10);
    EXPECT_EQ(cRound.GetPointAt(0.0f), EyeVec2(0, 0));
    // Three points make two segments, each taking half of the parameter range whatever its length,
    // so 0.5 hits the joint exactly.
    EXPECT_EQ(cRound.GetPointAt(0.5f), EyeVec2(0.5f, 1));
    EXPECT_EQ(cRound.GetPointAt(1.0f), EyeVec2(1, 0));
    EXPECT_EQ(cRound.GetPointAt(3.0f), EyeVec2(1, 0));

    // The middle of one segment is (P0 + 3 H0 + 3 H1 + P1) / 8.
    const EyeBezierSpline cS = Preset(12);
    const std::vector<EyeVec2>& H = cS.GetHandlePoints();
    // These are the cubic Bezier weights at one half: 1/8, 3/8, 3/8 and 1/8.
    const EyeVec2 vExpected = (H[0] + H[1] * 3.0f + H[2] * 3.0f + H[3]) / 8.0f;
    EXPECT_NEAR(cS.GetPointAt(0.5f).x, vExpected.x, 1e-6f);
    EXPECT_NEAR(cS.GetPointAt(0.5f).y, vExpected.y, 1e-6f);

    // A curve without points answers with the origin instead of failing.
    EXPECT_EQ(EyeBezierSpline().GetPointAt(0.5f), EyeVec2(0, 0));
}

TEST(BezierEvaluateTest, FlatTestsAndMonotonicity)
{
    EXPECT_TRUE(Preset(1).IsFlatOne());
    EXPECT_FALSE(Preset(1).IsFlatZero());
    EXPECT_TRUE(Preset(2).IsFlatZero());
    EyeBezierSpline cThree;
    cThree.AddControlPoint({0, 1}, {1, 0}, 0);
    cThree.AddControlPoint({0.5f, 1}, {1, 0}, 0);
    cThree.AddControlPoint({1, 1}, {1, 0}, 0);
    // The flat test does not look at heights alone: three points that all lie at one are still not
    // accepted, while the two-point curve is.
    EXPECT_FALSE(cThree.IsFlatOne());
    // Tangent lengths are not compared.
    EXPECT_TRUE(EyeBezierSpline(1.0f, 0.3f, 1.0f, 0.2f).IsFlatOne());

    // Monotonic refers to x running forward. This curve rises and falls in y and still passes; a
    // curve without points does not.
    EXPECT_TRUE(Preset(10).IsMonotonic(1000));
    EXPECT_FALSE(EyeBezierSpline().IsMonotonic(1000));
    EyeBezierSpline cFolded;
    cFolded.AddControlPoint({0, 0}, {1, 0}, 0);
    // With length 0.8 and a tangent pointing left, the leaving handle is at 0.5 - 0.8 = -0.3 and
    // the arriving one at 1.3, so x turns back on itself.
    cFolded.AddControlPoint({0.5f, 1}, {-1, 0}, 0.8f); // handle reaches back past the start
    cFolded.AddControlPoint({1, 0}, {1, 0}, 0);
    EXPECT_FALSE(cFolded.IsMonotonic(1000));
}

TEST(BezierEvaluateTest, AssignmentCopiesShapeAndRepairsEmptyCurves)
{
    const EyeBezierSpline cS = Preset(13);
    // Evaluating first fills the source's table, so the size check on the copy shows that the
    // table was copied along with the points.
    EvaluateCurve(&cS, 0.2f);
    const EyeBezierSpline cCopy(cS);
    EXPECT_EQ(cCopy.GetControlPointCount(), 3);
    EXPECT_EQ(cCopy.GetSamples().size(), 1000u);
    for (float t : {0.0f, 0.1f, 0.33f, 0.8f, 1.0f})
        EXPECT_EQ(EvaluateCurve(&cCopy, t), EvaluateCurve(&cS, t)) << t;

    EyeBezierSpline cTarget = Preset(12);
    // Assigning a curve with fewer than two points does not copy it as it is: the target becomes
    // the flat curve at one. The case with a single point below behaves alike.
    cTarget = EyeBezierSpline();
    EXPECT_TRUE(cTarget.IsFlatOne());
    EXPECT_EQ(EvaluateCurve(&cTarget, 0.4f), 1.0f);

    EyeBezierSpline cOnePoint;
    cOnePoint.AddControlPoint({0, 0.2f}, {1, 0}, 0);
    cTarget = cOnePoint;
    EXPECT_TRUE(cTarget.IsFlatOne());
}

// A curve keeps its first points in itself and the rest on the heap: copies and assignments in every
// direction across that limit keep every point and handle, and each curve owns its own points.
TEST(BezierEvaluateTest, CopiesKeepEveryPointAcrossTheCurvesOwnRoom)
{
    // Needs at least two points, because x is divided by nPoints - 1. Height, tangent and length
    // vary with the index, so a lost or swapped point shows up in the comparison.
    auto Curve = [](int nPoints)
    {
        EyeBezierSpline c;
        for (int i = 0; i < nPoints; ++i)
        {
            const float x = static_cast<float>(i) / static_cast<float>(nPoints - 1);
            c.AddControlPoint({x, 0.5f + 0.4f * std::sin(3.0f * x)}, {1, 0.25f * static_cast<float>(i)},
                              0.05f + 0.01f * static_cast<float>(i));
        }
        return c;
    };
    // The ASSERTs leave only this lambda, so after a wrong count the remaining steps of the caller
    // still run. They also guard the indexing in the loops.
    auto ExpectSame = [](const EyeBezierSpline& a, const EyeBezierSpline& b, int nPoints)
    {
        ASSERT_EQ(a.GetControlPointCount(), nPoints);
        ASSERT_EQ(b.GetControlPointCount(), nPoints);
        ASSERT_EQ(a.GetHandlePoints().size(), static_cast<size_t>(3 * nPoints - 2));
        ASSERT_EQ(b.GetHandlePoints().size(), a.GetHandlePoints().size());
        for (int i = 0; i < nPoints; ++i)
        {
            EXPECT_EQ(a.GetControlPoints()[i].m_vPosition, b.GetControlPoints()[i].m_vPosition) << i;
            EXPECT_EQ(a.GetControlPoints()[i].m_vTangent, b.GetControlPoints()[i].m_vTangent) << i;
            EXPECT_EQ(a.GetControlPoints()[i].m_fTangentLength, b.GetControlPoints()[i].m_fTangentLength) << i;
        }
        for (size_t i = 0; i < a.GetHandlePoints().size(); ++i)
            EXPECT_EQ(a.GetHandlePoints()[i], b.GetHandlePoints()[i]) << i;
        for (float t : {0.0f, 0.3f, 0.71f, 1.0f})
            EXPECT_EQ(EvaluateCurve(&a, t), EvaluateCurve(&b, t)) << t;
    };
    // The two loops cover all 16 pairs, including growing, shrinking and equal sizes.
    for (int nFrom : {2, 4, 5, 9})
    {
        for (int nTo : {2, 4, 5, 9})
        {
            SCOPED_TRACE(std::to_string(nFrom) + " points assigned over " + std::to_string(nTo));
            const EyeBezierSpline cReference = Curve(nFrom);
            EyeBezierSpline cTarget = Curve(nTo);
            {
                // The inner block ends the source's life before the target is looked at, so points
                // merely borrowed from it would no longer be there.
                const EyeBezierSpline cSource = Curve(nFrom);
                cTarget = cSource;
            }
            // The source is gone: the target's points are its own.
            ExpectSame(cTarget, cReference, nFrom);
            const EyeBezierSpline cCopy(cTarget);
            // Overwriting the curve that was copied would change cCopy too if the two shared
            // storage.
            cTarget = Curve(nTo);
            ExpectSame(cCopy, cReference, nFrom);
            // Growing a copy leaves the curve it was copied from as it was.
            EyeBezierSpline cGrown(cCopy);
            cGrown.AddControlPoint({1.5f, 0.0f}, {1, 0}, 0.1f);
            EXPECT_EQ(cGrown.GetControlPointCount(), nFrom + 1);
            ExpectSame(cCopy, cReference, nFrom);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Weighted positions

struct SSampleTableCase
{
    const char* szName;
    int nPreset;
    int nSecondPreset; // -1: none
    unsigned int uiCount;
    bool bInverted;
    std::vector<float> aTable;  // GetSampleTable
    std::vector<float> aTable2; // GetSampleTable2
};

void PrintTo(const SSampleTableCase& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

class BezierSampleTableTest : public ::testing::TestWithParam<SSampleTableCase>
{
};

TEST_P(BezierSampleTableTest, PositionsSpreadByCumulativeWeight)
{
    const SSampleTableCase& p = GetParam();
    const EyeBezierSpline c = Preset(p.nPreset);
    // A second curve is built in any case so that it can be referred to, but the pointer stays
    // null when the case has none.
    const EyeBezierSpline cSecond = Preset(p.nSecondPreset < 0 ? 1 : p.nSecondPreset);
    const EyeBezierSpline* pSecond = p.nSecondPreset < 0 ? nullptr : &cSecond;

    // The old entry must disappear: the result replaces what is in the vector and is not appended
    // to it.
    std::vector<float> aTable = {7.0f};
    c.GetSampleTable(p.uiCount, aTable, pSecond, p.bInverted);
    ASSERT_EQ(aTable.size(), p.aTable.size());
    for (size_t i = 0; i < aTable.size(); ++i)
        EXPECT_NEAR(aTable[i], p.aTable[i], 1e-5f) << i;

    std::vector<float> aTable2;
    c.GetSampleTable2(p.uiCount, aTable2, pSecond, p.bInverted);
    ASSERT_EQ(aTable2.size(), p.aTable2.size());
    for (size_t i = 0; i < aTable2.size(); ++i)
        EXPECT_NEAR(aTable2[i], p.aTable2[i], 1e-5f) << i;

    // A second call answers the same from the cache.
    std::vector<float> aAgain;
    // The call in between used the other table form with the same arguments, so it must not have
    // disturbed the stored result of the first.
    c.GetSampleTable(p.uiCount, aAgain, pSecond, p.bInverted);
    EXPECT_EQ(aAgain, aTable);
}

// A table for count n has n + 1 positions, but without weight it shrinks to 0 and 1. Inverting
// replaces height y by 1 - y, so "Max" loses its weight and "Min" gains it. For "Max" a quarter of
// the weight is 250 samples: the first form gives that sample's x, 0.25, the second the table
// position 250 / 999 = 0.25025.
INSTANTIATE_TEST_SUITE_P(
    Cases, BezierSampleTableTest,
    ::testing::Values(SSampleTableCase{"MaxInQuarters",
                                       1,
                                       -1,
                                       4,
                                       false,
                                       {0, 0.25f, 0.5f, 0.75f, 1},
                                       {0, 0.25025f, 0.5005f, 0.75075f, 1}},
                      SSampleTableCase{"CountOne", 1, -1, 1, false, {0, 1}, {0, 1}},
                      SSampleTableCase{"ZeroWeight", 2, -1, 4, false, {0, 1}, {0, 1}},
                      SSampleTableCase{"InvertedMaxHasNoWeight", 1, -1, 4, true, {0, 1}, {0, 1}},
                      SSampleTableCase{"InvertedMinIsLikeMax",
                                       2,
                                       -1,
                                       4,
                                       true,
                                       {0, 0.25f, 0.5f, 0.75f, 1},
                                       {0, 0.25025f, 0.5005f, 0.75075f, 1}},
                      SSampleTableCase{"SecondCurveAddsWeight",
                                       1,
                                       1,
                                       4,
                                       false,
                                       {0, 0.25f, 0.5f, 0.75f, 1},
                                       {0, 0.25025f, 0.5005f, 0.75075f, 1}},
                      SSampleTableCase{"ZeroSecondCurve", 1, 2, 2, false, {0, 0.5f, 1}, {0, 0.5005f, 1}},
                      // y = x: the weight up to x grows as x^2, so half of it lies below sqrt(1/2).
                      // The interpolated form starts at the first sample with weight (sample 1).
                      SSampleTableCase{
                          "RisingLine", 4, -1, 2, false, {0, 0.707f, 1}, {0.001001f, 0.70796f, 1}}),
    [](const ::testing::TestParamInfo<SSampleTableCase>& info) { return std::string(info.param.szName); });

TEST(BezierSampleTableTest, CacheFollowsChangesOfBothCurves)
{
    EyeBezierSpline c = Preset(1);
    EyeBezierSpline cSecond = Preset(2);
    std::vector<float> aBefore, aAfter;
    c.GetSampleTable(2, aBefore);
    c.SetPreset(4);
    c.GetSampleTable(2, aAfter);
    EXPECT_NE(aBefore, aAfter);

    // The second curve changes and has its weights brought up to date elsewhere first.
    c.SetPreset(1);
    c.GetSampleTable(2, aBefore, &cSecond);
    // The second curve is zero at this point and adds nothing, so half the weight lies at half the
    // width.
    ASSERT_EQ(aBefore, (std::vector<float>{0, 0.5f, 1}));
    cSecond.SetPreset(4);
    SRandomStream uiIndex = 0;
    EyeVec2 vResult;
    // The draw brings the second curve's weights up to date. From then on that curve no longer
    // looks changed by itself, and the first curve must still notice that its stored table is old.
    ASSERT_TRUE(cSecond.RandomSample(uiIndex, vResult));
    // The weight up to x is x + x * x / 2. Setting it to 0.75 gives x = sqrt(2.5) - 1, about
    // 0.581, where the old table had 0.5.
    c.GetSampleTable(2, aAfter, &cSecond);
    ASSERT_EQ(aAfter.size(), 3u);
    // Weight 1 + x: half of it (0.75 of 1.5) lies below sqrt(2.5) - 1.
    EXPECT_NEAR(aAfter[1], std::sqrt(2.5f) - 1.0f, 0.002f);

    // Assigning a new shape to a curve with cached tables drops them.
    std::vector<float> aCopied;
    c.GetSampleTable(2, aBefore);
    // Here the change comes through assignment, not through SetPreset, with a table for the same
    // count already stored.
    c = Preset(4);
    c.GetSampleTable(2, aCopied);
    EXPECT_NEAR(aCopied[1], 0.707f, 0.002f);
}

TEST(BezierSampleTableTest, InverseCumulative)
{
    const EyeBezierSpline cMax = Preset(1);
    EXPECT_FLOAT_EQ(InverseCumulative(&cMax, 0.5f), 0.5f);
    EXPECT_EQ(InverseCumulative(&cMax, 0.0f), 0.0f);
    // Fractions outside the range are held at the start.
    EXPECT_EQ(InverseCumulative(&cMax, -1.0f), 0.0f);
    EXPECT_EQ(InverseCumulative(&cMax, 1.0f), 1.0f);
    const EyeBezierSpline cLine = Preset(4);
    // On y = x the share of weight up to x is x squared, so a quarter of it ends at x = 0.5.
    EXPECT_NEAR(InverseCumulative(&cLine, 0.25f), 0.5f, 0.01f);
    const EyeBezierSpline cMin = Preset(2);
    EXPECT_EQ(InverseCumulative(&cMin, 0.5f), 0.0f); // no weight at all
    // Adding the full curve supplies the missing weight, and the result is that of the full curve
    // alone.
    EXPECT_FLOAT_EQ(InverseCumulative(&cMin, 0.5f, &cMax), 0.5f);
}

TEST(BezierSampleTableTest, BuildDistributionRaisesSamplesInPlace)
{
    EyeBezierSpline cHalf = Preset(3);
    std::vector<float> aPositions;
    // The last argument is an exponent applied to each height. A constant stays constant, 0.5 *
    // 0.5 = 0.25, so the positions remain evenly spread although the samples changed.
    cHalf.BuildDistribution(4, aPositions, 2.0f);
    EXPECT_EQ(aPositions, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_FLOAT_EQ(cHalf.GetSamples()[500].y, 0.25f);

    EyeBezierSpline cLine = Preset(4);
    // The line starts as a simple shape without samples, so its table has to be built before the
    // heights can be raised.
    cLine.BuildDistribution(2, aPositions, 2.0f);
    ASSERT_EQ(aPositions.size(), 3u);
    // Weight x^2: half of it lies below the cube root of 1/2.
    EXPECT_NEAR(aPositions[1], std::cbrt(0.5f), 0.002f);
}

TEST(BezierSampleTableTest, RandomSampleDrawsByWeightAndWraps)
{
    const EyeBezierSpline cMin = Preset(2);
    // Any start value would do; it must come back unchanged, as a draw from a curve without weight
    // uses up no random number and leaves the result alone.
    SRandomStream uiIndex = 17;
    EyeVec2 vResult(5, 5);
    EXPECT_FALSE(cMin.RandomSample(uiIndex, vResult));
    EXPECT_EQ(uiIndex, 17u);
    EXPECT_EQ(vResult, EyeVec2(5, 5));

    // From 9999 the index wraps to 0: r = 1000 x table[0] = 548.814 walks 548 unit samples.
    const EyeBezierSpline cMax = Preset(1);
    uiIndex = 9999;
    ASSERT_TRUE(cMax.RandomSample(uiIndex, vResult));
    EXPECT_EQ(uiIndex, 0u);
    EXPECT_FLOAT_EQ(vResult.x, 0.548f);
    // The returned y is not the curve's height but what is left of r on reaching the chosen
    // sample: 548.814 - 548 = 0.814.
    EXPECT_NEAR(vResult.y, 1000.0f * g_afRandomTable[0] - 548.0f, 1e-3f);

    ASSERT_TRUE(cMax.RandomSample(uiIndex, vResult));
    EXPECT_EQ(uiIndex, 1u);
    // With heights of one, the number of whole samples passed is the integer part of r, and each
    // is 0.001 wide.
    EXPECT_FLOAT_EQ(vResult.x, std::floor(1000.0f * g_afRandomTable[1]) / 1000.0f);

    // With a second curve the weights add: the same draw lands at the same place for Max + Max.
    uiIndex = 9999;
    // The total is now 2000 and each sample takes off 2: 1097.628 passes 548 samples and leaves
    // 1.628.
    ASSERT_TRUE(cMax.RandomSample(uiIndex, vResult, &cMax));
    EXPECT_FLOAT_EQ(vResult.x, 0.548f);
    EXPECT_NEAR(vResult.y, 2000.0f * g_afRandomTable[0] - 2.0f * 548.0f, 2e-3f);

    // Over many draws a rising line hands out more large positions than small ones.
    const EyeBezierSpline cLine = Preset(4);
    int nUpperHalf = 0;
    uiIndex = 0;
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_TRUE(cLine.RandomSample(uiIndex, vResult));
        nUpperHalf += vResult.x >= 0.5f ? 1 : 0;
    }
    // A quarter of the weight of y = x lies below 0.5, so three quarters of the draws should fall
    // in the upper half.
    EXPECT_NEAR(nUpperHalf / 2000.0, 0.75, 0.04);
}

// The draw by binary search stops at the same sample as a walk that subtracts the heights one by one in
// float, for every position of the random table: on every preset, on drawn tables with negative heights
// and tiny steps, and after the samples were raised in place.
TEST(BezierSampleTableTest, RandomSampleStopsWhereTheFloatWalkStops)
{
    auto Walk = [](const EyeBezierSpline& c, SRandomStream& uiIndex, EyeVec2& vResult)
    {
        const float W = c.GetTotalWeight();
        // Written as a negation so that NaN is turned away as well. It comes before NextRandom, so
        // the index stays put, as it does in RandomSample.
        if (!(W > 0.0f))
            return false;
        float r = W * NextRandom(uiIndex);
        for (const EyeVec2& v : c.GetSamples())
        {
            // Storing each difference in a float rounds it at every step. Summing in double, or in
            // another order, could stop at a different sample and would no longer be the
            // reference.
            const float d = r - v.y;
            if (d <= 0.0f)
            {
                vResult = EyeVec2(v.x, r);
                return true;
            }
            r = d;
        }
        // Reached when rounding leaves a rest after the last sample. The random number has been
        // used by then, so the index has moved on, unlike in the case without weight.
        return false;
    };
    std::vector<EyeBezierSpline> vCurves;
    for (int nPreset = 1; nPreset < EyeBezierSpline::c_nPresetCount; ++nPreset)
        vCurves.push_back(Preset(nPreset));
    uint32_t uiState = 12345u;
    // A fixed start value makes the tables the same on every run. The unsigned product wraps by
    // definition, and the upper 24 bits fit a float exactly, giving values from 0 up to but not
    // including 1.
    auto Next = [&uiState]
    {
        uiState = uiState * 1664525u + 1013904223u;
        return static_cast<float>(uiState >> 8) / static_cast<float>(1u << 24);
    };
    // The heights range from 0 to 1.3, from -0.3 to 1, and from 1e-7 to about 1.1e-6. With
    // negative heights the running sum can fall again, so the first sample that reaches r need not
    // be the only crossing.
    for (float fLow : {0.0f, -0.3f, 1e-7f})
    {
        std::vector<float> aHeights(EyeBezierSpline::c_nSampleCount);
        for (float& h : aHeights)
            h = fLow + Next() * (fLow == 1e-7f ? 1e-6f : 1.3f);
        EyeBezierSpline c;
        ASSERT_TRUE(c.SetDrawnSamples(aHeights));
        vCurves.push_back(c);
    }
    // Raising the heights in place changes the table after it was built, so the weights used by
    // the draw must follow the new heights.
    EyeBezierSpline cRaised = Preset(5);
    std::vector<float> aPositions;
    cRaised.BuildDistribution(4, aPositions, 3.0f);
    vCurves.push_back(cRaised);

    for (size_t nCurve = 0; nCurve < vCurves.size(); ++nCurve)
    {
        const EyeBezierSpline& c = vCurves[nCurve];
        SRandomStream uiFast = 0;
        SRandomStream uiWalk = 0;
        // One draw per table entry takes the index through the whole random table once.
        for (int i = 0; i < c_nRandomTableSize; ++i)
        {
            // Both results start alike, so they still compare equal when neither draw succeeds, as
            // with the preset without weight.
            EyeVec2 vFast(-1.0f, -1.0f);
            EyeVec2 vWalk(-1.0f, -1.0f);
            // The draw goes first because it brings the weights and samples up to date that Walk
            // then reads.
            const bool bFast = c.RandomSample(uiFast, vFast);
            const bool bWalk = Walk(c, uiWalk, vWalk);
            ASSERT_EQ(bFast, bWalk) << nCurve << ' ' << i;
            ASSERT_EQ(uiFast, uiWalk);
            // The chosen sample must match exactly. Only the rest in y may differ, by a share of
            // the total weight, because the two ways round differently.
            ASSERT_EQ(vFast.x, vWalk.x) << nCurve << ' ' << i;
            ASSERT_NEAR(vFast.y, vWalk.y, 1e-4f * c.GetTotalWeight()) << nCurve << ' ' << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Freezing

TEST(BezierFrozenTest, FrozenCurveKeepsItsTable)
{
    EyeBezierSpline c = Preset(12);
    // The curve has not been evaluated yet, so freezing has to build the table itself.
    c.SetFrozen(true);
    EXPECT_TRUE(c.IsFrozen());
    const std::vector<float> aTimes = {0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f};
    std::vector<float> aBefore;
    for (float t : aTimes)
        aBefore.push_back(EvaluateCurve(&c, t));
    // The points are still added to the frozen curve, far outside the old range, but evaluation
    // keeps reading the table made from the earlier ones.
    c.AddControlPoint({2, 0}, {1, 0}, 0);
    c.AddControlPoint({3, 5}, {1, 0}, 0);
    for (size_t i = 0; i < aTimes.size(); ++i)
        EXPECT_EQ(EvaluateCurve(&c, aTimes[i]), aBefore[i]) << aTimes[i];
    // Freezing twice changes nothing.
    c.SetFrozen(true);
    EXPECT_EQ(EvaluateCurve(&c, 0.5f), aBefore[3]);
}

TEST(BezierFrozenTest, FreezingSpecialShapeBuildsItsTable)
{
    EyeBezierSpline c = Preset(4);
    // Evaluating first puts the curve into the rising shape, which has no table; freezing then has
    // to make one.
    EvaluateCurve(&c, 0.5f);
    c.SetFrozen(true);
    EXPECT_EQ(c.GetShapeMode(), EyeBezierSpline::SHAPE_TABLE);
    ASSERT_EQ(c.GetSamples().size(), 1000u);
    EXPECT_NEAR(EvaluateCurve(&c, 0.3f), 0.3f, 1e-3f);
}

TEST(BezierFrozenTest, DrawnTableIsKeptAndUnfreezingFitsIt)
{
    EyeBezierSpline c = Preset(1);
    // The table must have exactly 1000 heights. One too few is refused and the curve stays
    // unfrozen.
    EXPECT_FALSE(c.SetDrawnSamples(std::vector<float>(999, 0.5f)));
    EXPECT_FALSE(c.IsFrozen());

    // Draw a bump: 0 at the ends, 1 in the middle.
    std::vector<float> aHeights(1000);
    for (int i = 0; i < 1000; ++i)
    {
        const float x = i / 1000.0f;
        // A parabola with its peak of 1 at sample 500.
        aHeights[i] = 4.0f * x * (1.0f - x);
    }
    ASSERT_TRUE(c.SetDrawnSamples(aHeights));
    EXPECT_TRUE(c.IsFrozen());
    EXPECT_EQ(c.GetSamples()[250], EyeVec2(0.25f, aHeights[250]));
    EXPECT_FLOAT_EQ(c.GetMaximum(), 1.0f);
    EXPECT_NEAR(EvaluateCurve(&c, 0.5f), 1.0f, 1e-3f);
    c.UpdateWeights();
    // The mean height of the parabola is 2/3, so 1000 samples add up to about 666.7.
    EXPECT_NEAR(c.GetTotalWeight(), 1000.0f * 2.0f / 3.0f, 1.0f);

    c.SetFrozen(false);
    EXPECT_FALSE(c.IsFrozen());
    const int n = c.GetControlPointCount();
    // Both ends are read next, and front and back would be undefined on a curve without points.
    ASSERT_GE(n, 2);
    const EyeBezierSpline::SControlPoint& cFirst = c.GetControlPoints().front();
    const EyeBezierSpline::SControlPoint& cLast = c.GetControlPoints().back();
    EXPECT_EQ(cFirst.m_vPosition, EyeVec2(0, 0));
    EXPECT_EQ(cFirst.m_vTangent, EyeVec2(1, 0));
    EXPECT_EQ(cFirst.m_fTangentLength, 0.0f);
    // In a drawn table sample i lies at i / 1000 right up to the end, so the last one is at 0.999
    // and the fitted curve ends there, not at 1.
    EXPECT_NEAR(cLast.m_vPosition.x, 0.999f, 1e-6f);
    EXPECT_NEAR(cLast.m_vPosition.y, aHeights[999], 1e-6f);
    EXPECT_EQ(cLast.m_fTangentLength, 0.0f);
    // The refitted curve follows the drawing.
    for (float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
        EXPECT_NEAR(EvaluateCurve(&c, x), 4.0f * x * (1.0f - x), 0.08f) << x;
}

TEST(BezierFrozenTest, UnfreezingDropsSteepInnerKnots)
{
    // A step drawn freehand: the knots on its vertical flank would need a vertical tangent.
    std::vector<float> aHeights(1000);
    // The whole jump lies between two neighbouring samples, at 0.499 and 0.5.
    for (int i = 0; i < 1000; ++i)
        aHeights[i] = i < 500 ? 0.0f : 1.0f;
    EyeBezierSpline c;
    ASSERT_TRUE(c.SetDrawnSamples(aHeights));
    c.SetFrozen(false);
    ASSERT_GE(c.GetControlPointCount(), 2);
    for (const EyeBezierSpline::SControlPoint& p : c.GetControlPoints())
        EXPECT_LE(std::fabs(p.m_vTangent.y), 0.99f);
    EXPECT_NEAR(EvaluateCurve(&c, 0.1f), 0.0f, 0.05f);
    EXPECT_NEAR(EvaluateCurve(&c, 0.9f), 1.0f, 0.05f);
}

TEST(BezierFrozenTest, PresetEndsDrawnMode)
{
    EyeBezierSpline c;
    ASSERT_TRUE(c.SetDrawnSamples(std::vector<float>(1000, 0.25f)));
    // The curve was drawn without ever having control points; the preset supplies them and its own
    // shape replaces the drawn table.
    c.SetPreset(4);
    EXPECT_FALSE(c.IsFrozen());
    EXPECT_FLOAT_EQ(EvaluateCurve(&c, 0.6f), 0.6f);
}

// ---------------------------------------------------------------------------------------------
// Threads

TEST(BezierThreadTest, WorkersUsingFreshCurvesAgreeWithSerialResults)
{
    // Workers first evaluate out-of-date curves together, then ask for position tables together
    // (mixing both on one curve in one parallel phase is not supported: a table request turns a
    // simple shape into a table).
    const int nCurves = 23;
    // These curves get a preset but no evaluation, so the first access, including the building of
    // shared data, happens inside the parallel loops.
    std::vector<EyeBezierSpline> aCurves(nCurves);
    std::vector<float> aExpected(nCurves);
    std::vector<std::vector<float>> aExpectedTables(nCurves);
    for (int i = 0; i < nCurves; ++i)
    {
        EyeBezierSpline cSerial = Preset(i + 1);
        // Same order as in the workers: evaluation while the simple shapes still hold, then the
        // table request. Swapped, the simple shapes would be read from a table and could differ in
        // the last bits from what the workers get.
        aExpected[i] = EvaluateCurve(&cSerial, 0.37f);
        cSerial.GetSampleTable2(9, aExpectedTables[i]);
        aCurves[i].SetPreset(i + 1);
    }
    // Each curve is used by 16 jobs, 368 in all, so several threads can meet on one curve.
    const int nJobs = nCurves * 16;
    // Each job writes only its own int. A vector<bool> would pack neighbours into one word and
    // make those writes collide.
    std::vector<int> aEvaluateFailures(nJobs, 0), aTableFailures(nJobs, 0);
#pragma omp parallel for num_threads(8) schedule(dynamic)
    for (int nJob = 0; nJob < nJobs; ++nJob)
        aEvaluateFailures[nJob] =
            EvaluateCurve(&aCurves[nJob % nCurves], 0.37f) == aExpected[nJob % nCurves] ? 0 : 1;
#pragma omp parallel for num_threads(8) schedule(dynamic)
    // The first parallel loop ends with a barrier, so no evaluation is still running when the
    // table requests begin.
    for (int nJob = 0; nJob < nJobs; ++nJob)
    {
        std::vector<float> aTable;
        aCurves[nJob % nCurves].GetSampleTable2(9, aTable);
        aTableFailures[nJob] = aTable == aExpectedTables[nJob % nCurves] ? 0 : 1;
    }
    // Results are checked here on one thread, so no test assertion runs inside the parallel loops.
    for (int i = 0; i < nJobs; ++i)
    {
        EXPECT_EQ(aEvaluateFailures[i], 0) << i;
        EXPECT_EQ(aTableFailures[i], 0) << i;
    }
}

// A curve rebuilt from its own control points (as reading a saved curve does) has the same points, bit
// for bit: a unit tangent is not normalised a second time.
TEST(BezierControlPointTest, RebuildingFromStoredPointsKeepsTangentsExactly)
{
    // The lengths range from one to five: (3, 4) is stored as (0.6, 0.8), while (1, 0) already is
    // a unit vector.
    const EyeVec2 avTangents[] = {{0.25f, 1.0f}, {1.0f, 0.0f}, {0.3f, -0.7f}, {3.0f, 4.0f}, {-0.001f, 2.5f}};
    for (const EyeVec2& vTangent : avTangents)
    {
        EyeBezierSpline cFirst;
        cFirst.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.2f);
        cFirst.AddControlPoint(EyeVec2(1.0f, 1.0f), vTangent, 0.5f);
        EyeBezierSpline cCurve = cFirst;
        // Several save-and-read cycles.
        for (int nCycle = 0; nCycle < 3; ++nCycle)
        {
            EyeBezierSpline cRead;
            // Stored tangents go in again. Dividing by a length that is off from one in the last
            // bit would shift the values a little in each cycle, and the control points would
            // drift.
            for (const auto& sPoint : cCurve.GetControlPoints())
                cRead.AddControlPoint(sPoint.m_vPosition, sPoint.m_vTangent, sPoint.m_fTangentLength);
            cCurve = cRead;
        }
        const EyeVec2 vStored = cFirst.GetControlPoints()[1].m_vTangent;
        const EyeVec2 vRead = cCurve.GetControlPoints()[1].m_vTangent;
        // Comparing bytes is stricter than comparing floats, which would accept 0 and -0 as equal.
        EXPECT_EQ(std::memcmp(&vStored, &vRead, sizeof(EyeVec2)), 0) << vTangent.x << ", " << vTangent.y;
        // The first addition still makes the tangent a unit vector.
        EXPECT_NEAR(vStored.x * vStored.x + vStored.y * vStored.y, 1.0f, 1e-6f);
    }
}
