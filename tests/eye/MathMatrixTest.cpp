/*
 * Checks the matrix, bounds and vector mathematics by computing alone, without OpenGL. Points are
 * row vectors: the translation sits in the last row, elements 12 to 14, and a new rotation or
 * projection acts before what the matrix already holds. Most expected values follow from that
 * order, so a change of convention shows up in many tests at once. Inversion, axis and angle, and
 * viewing run from named case tables; the other tests build their input in place.
 */
#include "eye/EyeMath.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace
{
// Elements agree within the tolerance, relative to the expected element when that exceeds 1.
template <class TMatrix>
void ExpectMatrixNear(const TMatrix& a, const TMatrix& b, float fTolerance, int nCount)
{
    // The second matrix is the expected one, as its elements set the scale: with a tolerance of
    // 2e-4 an expected 2000 may be off by 0.4, while an expected 0 may be off by 2e-4. A tolerance
    // of 0 demands equality.
    for (int i = 0; i < nCount; ++i)
        EXPECT_NEAR(a[i], b[i], fTolerance * std::max(1.0f, std::fabs(b[i]))) << "element " << i;
}

EyeMatrix4 TranslationMatrix(const EyeVec3& v)
{
    // A default-constructed matrix is the identity, which the tests also use as an expected value.
    EyeMatrix4 m;
    m.SetTranslation(v);
    return m;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Inversion

struct SInvert4Case
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* szName;
    float af[16];
    float fTolerance;
};

// GoogleTest finds this through the argument's type and prints the case name in place of the raw
// bytes. It has to stay in the namespace of the struct.
void PrintTo(const SInvert4Case& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

class MathInvert4Test : public ::testing::TestWithParam<SInvert4Case>
{
};

TEST_P(MathInvert4Test, InverseTimesMatrixIsIdentityAndDoubleInverseGivesStart)
{
    const EyeMatrix4 cStart(GetParam().af);
    EyeMatrix4 cInverse = cStart;
    ASSERT_TRUE(cInverse.Invert());
    const float fTolerance = GetParam().fTolerance;
    // Both orders are checked because rounding can spoil one product more than the other.
    ExpectMatrixNear(cStart.Multiply(cInverse), EyeMatrix4(), fTolerance, 16);
    ExpectMatrixNear(cInverse.Multiply(cStart), EyeMatrix4(), fTolerance, 16);

    EyeMatrix4 cTwice = cInverse;
    ASSERT_TRUE(cTwice.Invert());
    ExpectMatrixNear(cTwice, cStart, fTolerance, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MathInvert4Test,
    ::testing::Values(
        SInvert4Case{"Identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f},
        SInvert4Case{"Translation", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1}, 1e-6f},
        SInvert4Case{"ScaleAndTranslation", {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1}, 1e-6f},
        // A zero on the diagonal forces row exchanges.
        SInvert4Case{"NeedsPivoting", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0}, 1e-6f},
        SInvert4Case{"General", {4, -2, 1, 0.5f, 3, 6, -4, 2, 2, 1, 8, -3, 1, -1, 2, 5}, 1e-5f},
        // Rows of very different magnitude (the implicit row scaling matters here).
        SInvert4Case{
            "BadlyScaledRows", {1000, 2000, 0, 1, 0.001f, 0.003f, 0.002f, 0, 5, 1, 2, 0, 0, 0, 0, 1}, 2e-4f}),
    [](const ::testing::TestParamInfo<SInvert4Case>& info) { return std::string(info.param.szName); });

TEST(MathInvertTest, Matrix3InverseAndDoubleInverse)
{
    // The determinant is -51, so the matrix is well away from singular.
    const float af[9] = {2, -1, 0, 1, 3, 2, 0, 4, -5};
    const EyeMatrix3 cStart(af);
    EyeMatrix3 cInverse = cStart;
    ASSERT_TRUE(cInverse.Invert());
    ExpectMatrixNear(cStart.Multiply(cInverse), EyeMatrix3(), 1e-5f, 9);
    EyeMatrix3 cTwice = cInverse;
    ASSERT_TRUE(cTwice.Invert());
    ExpectMatrixNear(cTwice, cStart, 1e-5f, 9);
}

TEST(MathInvertTest, Matrix3GetInverseAnswersTheInverseOrTheCopy)
{
    // A shear and a scale with an exact inverse.
    const float af[9] = {1, 2, 0, 0, 1, 0, 0, 0, 2};
    // All elements, 0.5 included, are exact in float, which allows comparison without a tolerance.
    const float afInverse[9] = {1, -2, 0, 0, 1, 0, 0, 0, 0.5f};
    const EyeMatrix3 cStart(af);
    EXPECT_EQ(cStart.GetInverse(), EyeMatrix3(afInverse));
    EXPECT_EQ(cStart, EyeMatrix3(af));

    // A matrix that cannot be inverted comes back as it is.
    const float afSingular[9] = {1, 2, 3, 0, 0, 0, 4, 5, 6};
    // GetInverse gives no sign of failure: a caller who must know whether an inverse exists has to
    // use Invert and its result.
    EXPECT_EQ(EyeMatrix3(afSingular).GetInverse(), EyeMatrix3(afSingular));
}

TEST(MathInvertTest, AllZeroRowAnswersFalseAndLeavesMatrixUnchanged)
{
    const float afZero4[16] = {};
    EyeMatrix4 cZero4(afZero4);
    EXPECT_FALSE(cZero4.Invert());
    EXPECT_EQ(cZero4, EyeMatrix4(afZero4));

    const float afZero3[9] = {};
    EyeMatrix3 cZero3(afZero3);
    EXPECT_FALSE(cZero3.Invert());
    EXPECT_EQ(cZero3, EyeMatrix3(afZero3));

    // Only one row is zero.
    const float afRow[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3};
    // The zero row comes second, after a usable one, so a version that changes the matrix before
    // it meets the zero row would fail the comparison below.
    EyeMatrix4 cRow(afRow);
    EXPECT_FALSE(cRow.Invert());
    EXPECT_EQ(cRow, EyeMatrix4(afRow));
}

TEST(MathInvertTest, SingularMatrixWithoutZeroRowGoesThroughTinyPivot)
{
    // Row 1 is twice row 0: no zero row, so the decomposition replaces the zero pivot by 1e-20.
    const float af[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    EyeMatrix3 m(af);
    // A true result is therefore no proof that the matrix has an inverse: dependent rows pass, and
    // the tiny pivot shows up as huge elements.
    EXPECT_TRUE(m.Invert());
    float fLargest = 0.0f;
    for (int i = 0; i < 9; ++i)
        fLargest = std::max(fLargest, std::fabs(m[i]));
    EXPECT_GT(fLargest, 1e10f);
}

// ---------------------------------------------------------------------------------------------
// Rotations, axis and angle

TEST(MathRotationTest, PlainRotationsTurnAxesCounterClockwise)
{
    struct SCase
    {
        // 0 turns about x, 1 about y and 2 about z, as the branches below choose.
        int nAxis;
        EyeVec3 vIn, vOut;
    };
    // 90 degrees about each axis, seen from the axis tip: x -> y about z, y -> z about x, z -> x about y.
    const SCase aCases[] = {
        {0, {0, 1, 0}, {0, 0, 1}},  {0, {0, 0, 1}, {0, -1, 0}}, {1, {0, 0, 1}, {1, 0, 0}},
        {1, {1, 0, 0}, {0, 0, -1}}, {2, {1, 0, 0}, {0, 1, 0}},  {2, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const SCase& c : aCases)
    {
        EyeMatrix3 m;
        if (c.nAxis == 0)
            m.RotateX(90.0f);
        else if (c.nAxis == 1)
            m.RotateY(90.0f);
        else
            m.RotateZ(90.0f);
        SCOPED_TRACE(c.nAxis);
        ExpectVecNear(m.TransformVector(c.vIn), c.vOut, 1e-6f);
    }
}

TEST(MathRotationTest, RotationIsAppliedBeforeTheFormerMatrix)
{
    // M <- R * M: with a translation already in M, a point is turned first, then moved.
    EyeMatrix4 m = TranslationMatrix({10, 0, 0});
    m.RotateAxis({0, 0, 1}, 90.0f);
    // The point turns to (0, 1, 0) and then moves to (10, 1, 0). Moving first would give (0, 11,
    // 0).
    ExpectVecNear(m.TransformPoint({1, 0, 0}), {10, 1, 0}, 1e-5f);

    EyeMatrix3 m3;
    m3.RotateX(90.0f);
    m3.RotateZ(90.0f); // z acts first, then x
    // The turn about z takes x to y, then the turn about x takes y to z. In the other order x
    // would stay in place first and end at (0, 1, 0).
    ExpectVecNear(m3.TransformVector({1, 0, 0}), {0, 0, 1}, 1e-6f);
}

TEST(MathRotationTest, RotateAxisAboutYMatchesRotateY)
{
    for (float fAngle : {-270.0f, -90.0f, -33.5f, 0.0f, 17.0f, 90.0f, 135.0f, 180.0f, 400.0f})
    {
        SCOPED_TRACE(fAngle);
        EyeMatrix4 cAxis;
        cAxis.RotateAxis({0, 1, 0}, fAngle);
        EyeMatrix3 cPlain;
        cPlain.RotateY(fAngle);
        // Exact equality: RotateAxis about y and RotateY must give the same floats, so a change
        // that rounds differently in one of them breaks this. The general formula below is allowed
        // 1e-6.
        EXPECT_EQ(cAxis, EyeMatrix4(cPlain));

        // The general formula agrees with the plain rotation for the same axis.
        EyeMatrix3 cGeneral;
        cGeneral.RotateAxisAngle({{0, 1, 0}, fAngle});
        ExpectMatrixNear(cGeneral, cPlain, 1e-6f, 9);
    }
}

TEST(MathRotationTest, RotateAxisKeepsTranslationRowAndTurnsAboutGeneralAxis)
{
    EyeMatrix4 m = TranslationMatrix({1, 2, 3});
    const EyeVec3 vAxis = EyeVec3(1, 1, 1).Normalized();
    m.RotateAxis(vAxis, 120.0f);
    // A third of a turn about the diagonal cycles the axes: x -> y -> z -> x.
    ExpectVecNear(m.TransformVector({1, 0, 0}), {0, 1, 0}, 1e-6f);
    ExpectVecNear(m.TransformVector({0, 0, 1}), {1, 0, 0}, 1e-6f);
    // The rotation is multiplied in front and its own last row is 0, 0, 0, 1, so the translation
    // must come through without even a rounding error. The vectors above are not moved by it.
    ExpectVecNear(m.GetTranslation(), {1, 2, 3}, 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[3], 0.0f);
}

struct SAxisAngleCase
{
    const char* szName;
    EyeAxisAngle cRotation; // applied to the identity
    // Differs from the applied rotation where that has another form: -45 degrees about x comes
    // back as 45 about -x, and the identity comes back with a zero axis.
    EyeAxisAngle cExpected;
};

void PrintTo(const SAxisAngleCase& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

class MathAxisAngleTest : public ::testing::TestWithParam<SAxisAngleCase>
{
};

TEST_P(MathAxisAngleTest, MatrixOfRotationGivesBackAxisAndAngle)
{
    const SAxisAngleCase& c = GetParam();
    EyeMatrix3 m3;
    m3.RotateAxisAngle(c.cRotation);
    EyeMatrix4 m4;
    m4.RotateAxisAngle(c.cRotation);
    // The matrices of both sizes must give the same answer. The list and its two elements live
    // until the loop ends, so the reference stays valid.
    for (const EyeAxisAngle& a : {m3.ToAxisAngle(), m4.ToAxisAngle()})
    {
        ExpectVecNear(a.vAxis, c.cExpected.vAxis, 1e-4f);
        EXPECT_NEAR(a.fAngle, c.cExpected.fAngle, 2e-3f);
    }
}

// The trace of a rotation is 1 + 2 cos(angle), so 180 degrees gives -1. An axis and its opposite
// describe the same half turn; these cases fix the positive one as the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, MathAxisAngleTest,
    ::testing::Values(SAxisAngleCase{"Identity", {{0, 0, 1}, 0}, {{0, 0, 0}, 0}},
                      SAxisAngleCase{"Z90", {{0, 0, 1}, 90}, {{0, 0, 1}, 90}},
                      SAxisAngleCase{"NegativeAngleFlipsAxis", {{1, 0, 0}, -45}, {{-1, 0, 0}, 45}},
                      SAxisAngleCase{"General",
                                     {{0.267261f, 0.534522f, 0.801784f}, 70},
                                     {{0.267261f, 0.534522f, 0.801784f}, 70}},
                      // Half turns have a trace of -1 and take the three other branches.
                      SAxisAngleCase{"HalfTurnX", {{1, 0, 0}, 180}, {{1, 0, 0}, 180}},
                      SAxisAngleCase{"HalfTurnY", {{0, 1, 0}, 180}, {{0, 1, 0}, 180}},
                      SAxisAngleCase{"HalfTurnZ", {{0, 0, 1}, 180}, {{0, 0, 1}, 180}}),
    [](const ::testing::TestParamInfo<SAxisAngleCase>& info) { return std::string(info.param.szName); });

TEST(MathRotationTest, ToAxisAngleOfRotateZ90AndIdentity)
{
    EyeMatrix3 m;
    const EyeAxisAngle cIdentity = m.ToAxisAngle();
    // No turn has no axis, so the answer is a zero vector. Code that needs a unit axis has to
    // handle this case.
    EXPECT_EQ(cIdentity.vAxis, EyeVec3(0, 0, 0));
    EXPECT_EQ(cIdentity.fAngle, 0.0f);

    m.RotateZ(90.0f);
    const EyeAxisAngle a = m.ToAxisAngle();
    ExpectVecNear(a.vAxis, {0, 0, 1}, 1e-6f);
    EXPECT_NEAR(a.fAngle, 90.0f, 1e-4f);
}

TEST(MathRotationTest, QuaternionIsNormalisedEvenForScaledMatrix)
{
    EyeMatrix4 m;
    m.RotateAxis({0, 0, 1}, 60.0f);
    // Elements 0 to 11 are the first three rows; the translation row stays as it is. The rotation
    // part is now three times too large.
    for (int i = 0; i < 12; ++i)
        m[i] *= 3.0f;
    const EyeQuaternion q = m.ToQuaternion();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    // For the scaled matrix just the length, the zero x and y and the signs of z and w are
    // checked, not the angle.
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_GT(q.z, 0.0f);
    EXPECT_GT(q.w, 0.0f);

    // An unscaled rotation gives the half-angle quaternion.
    EyeMatrix4 cRotation;
    cRotation.RotateAxis({0, 0, 1}, 60.0f);
    const EyeQuaternion r = cRotation.ToQuaternion();
    // Half of 60 degrees is 30: z is sin 30 = 0.5 and w is cos 30 = 0.866.
    EXPECT_NEAR(r.z, 0.5f, 1e-6f);
    EXPECT_NEAR(r.w, std::sqrt(3.0f) / 2.0f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Orthonormalisation

TEST(MathOrthonormalizeTest, RowsBecomeOrthonormalKeepingFirstDirection)
{
    EyeMatrix3 m(EyeVec3(2, 0, 0), EyeVec3(1, 3, 0), EyeVec3(1, 1, 5));
    // Each row loses its parts along the rows before it and is then normalised: (1, 3, 0) becomes
    // (0, 3, 0) and then (0, 1, 0); (1, 1, 5) becomes (0, 0, 5) and then (0, 0, 1).
    m.Orthonormalize();
    ExpectVecNear(m.GetRow(0), {1, 0, 0}, 1e-6f);
    ExpectVecNear(m.GetRow(1), {0, 1, 0}, 1e-6f);
    ExpectVecNear(m.GetRow(2), {0, 0, 1}, 1e-6f);

    EyeMatrix3 cSkewed(EyeVec3(1, 1, 0), EyeVec3(0, 1, 1), EyeVec3(1, 0, 1));
    cSkewed.Orthonormalize();
    // The first row keeps its direction and changes in length alone. The rows after it are checked
    // through their dot products: 1 with themselves, 0 with the others.
    ExpectVecNear(cSkewed.GetRow(0), EyeVec3(1, 1, 0).Normalized(), 1e-6f);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(cSkewed.GetRow(a).Dot(cSkewed.GetRow(b)), a == b ? 1.0f : 0.0f, 1e-6f);
}

TEST(MathOrthonormalizeTest, ZeroAndDependentRowsBecomeZero)
{
    // The zero row cannot be normalised and must not yield NaN. The third row is parallel to the
    // second, so nothing is left after subtracting 5 times (0, 1, 0). The result is then no
    // rotation matrix.
    EyeMatrix3 m(EyeVec3(0, 0, 0), EyeVec3(0, 2, 0), EyeVec3(0, 5, 0));
    m.Orthonormalize();
    ExpectVecNear(m.GetRow(0), {0, 0, 0}, 0.0f);
    ExpectVecNear(m.GetRow(1), {0, 1, 0}, 0.0f);
    ExpectVecNear(m.GetRow(2), {0, 0, 0}, 0.0f);
}

TEST(MathOrthonormalizeTest, Matrix4LeavesFourthColumnAndRow)
{
    // The upper 3x3 part has the rows of the first test above. 7, 8 and 9 fill the fourth column
    // and 4, 5, 6, 2 the last row, all different so that a misplaced write shows.
    const float af[16] = {2, 0, 0, 7, 1, 3, 0, 8, 1, 1, 5, 9, 4, 5, 6, 2};
    EyeMatrix4 m(af);
    m.Orthonormalize();
    ExpectVecNear({m[0], m[1], m[2]}, {1, 0, 0}, 1e-6f);
    ExpectVecNear({m[4], m[5], m[6]}, {0, 1, 0}, 1e-6f);
    ExpectVecNear({m[8], m[9], m[10]}, {0, 0, 1}, 1e-6f);
    EXPECT_EQ(m[3], 7.0f);
    EXPECT_EQ(m[7], 8.0f);
    EXPECT_EQ(m[11], 9.0f);
    EXPECT_EQ(m.GetTranslation(), EyeVec3(4, 5, 6));
    EXPECT_EQ(m[15], 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Product, projection and viewing

TEST(MathProductTest, MultiplyAnswersOtherTimesThis)
{
    const EyeMatrix4 cTranslate = TranslationMatrix({1, 0, 0});
    EyeMatrix4 cRotate;
    cRotate.RotateAxis({0, 0, 1}, 90.0f);
    // The argument acts first: turn, then move.
    const EyeMatrix4 m = cTranslate.Multiply(cRotate);
    // (1, 0, 0) turns to (0, 1, 0) and moves to (1, 1, 0). In the other order it moves to (2, 0,
    // 0) and turns to (0, 2, 0).
    ExpectVecNear(m.TransformPoint({1, 0, 0}), {1, 1, 0}, 1e-6f);
    // The other order: move, then turn.
    ExpectVecNear(cRotate.Multiply(cTranslate).TransformPoint({1, 0, 0}), {0, 2, 0}, 1e-6f);
}

struct SLookAtCase
{
    const char* szName;
    // The point is given in world space and the expected value in view space, where x points
    // right, y up and the view direction is -z.
    EyeVec3 vEye, vTarget, vUp, vPoint, vExpected;
};

void PrintTo(const SLookAtCase& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

class MathLookAtTest : public ::testing::TestWithParam<SLookAtCase>
{
};

TEST_P(MathLookAtTest, KnownPointLandsInViewSpace)
{
    const SLookAtCase& c = GetParam();
    EyeMatrix4 m;
    m.LookAt(c.vEye, c.vTarget, c.vUp);
    ExpectVecNear(m.TransformPoint(c.vPoint), c.vExpected, 1e-5f);
}

// In FromSide the view direction is -x and up is y, so right is their cross product, -z; the point
// lies 1 along +z from the eye and lands at x = -1. In LongUpVector an up vector left at length 10
// would stretch y to 10. EyeIsOrigin is the one case whose up vector is not at right angles to the
// view; its point is the eye itself, so the length of the side vector does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, MathLookAtTest,
    ::testing::Values(
        // Looking down -z from z = 5: the target sits 5 units in front, on -z.
        SLookAtCase{"TargetInFront", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -5}},
        // Looking along -x from x = 5 with y up: +z is on the viewer's left.
        SLookAtCase{"FromSide", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {5, 0, 1}, {-1, 0, 0}},
        SLookAtCase{"FromSideUpStaysUp", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 2, -5}},
        // The eye itself is always the origin of view space.
        SLookAtCase{"EyeIsOrigin", {1, 2, 3}, {4, -2, 0}, {0, 0, 1}, {1, 2, 3}, {0, 0, 0}},
        // The up vector is normalised before use.
        SLookAtCase{"LongUpVector", {0, 0, 5}, {0, 0, 0}, {0, 10, 0}, {1, 1, 0}, {1, 1, -5}}),
    [](const ::testing::TestParamInfo<SLookAtCase>& info) { return std::string(info.param.szName); });

TEST(MathProjectionTest, OrthoMapsBoxCornersToUnitCube)
{
    EyeMatrix4 m;
    // Near and far are distances along -z: z = -1 maps to -1, z = -10 to 1 and the middle, -5.5,
    // to 0.
    m.Ortho(-2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 10.0f);
    ExpectVecNear(m.TransformPoint({2, 1, -10}), {1, 1, 1}, 1e-6f);
    ExpectVecNear(m.TransformPoint({-2, -1, -1}), {-1, -1, -1}, 1e-6f);
    ExpectVecNear(m.TransformPoint({0, 0, -5.5f}), {0, 0, 0}, 1e-6f);

    // The projection acts first, then the former matrix.
    EyeMatrix4 cScaled = TranslationMatrix({0, 0, 3});
    cScaled.Ortho(0.0f, 4.0f, 0.0f, 2.0f, -1.0f, 1.0f);
    // The projection takes the point to (1, 1, 0), then the translation adds 3 to z.
    ExpectVecNear(cScaled.TransformPoint({4, 2, 0}), {1, 1, 3}, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Bounds and vectors

TEST(MathBoundsTest, TransformsGiveBoxOfTransformedCorners)
{
    const EyeBounds cBox({0, 0, 0}, {1, 2, 3});
    EyeMatrix3 cRotate;
    cRotate.RotateZ(90.0f);
    EyeBounds cTurned = cBox;
    cTurned.Transform(cRotate);
    // The turn maps (x, y) to (-y, x), so y from 0 to 2 becomes x from -2 to 0. Turning just the
    // two stored corners would give a minimum x of 0 and a maximum of -2, hence the need for all
    // the corners.
    ExpectVecNear(cTurned.vMin, {-2, 0, 0}, 1e-6f);
    ExpectVecNear(cTurned.vMax, {0, 1, 3}, 1e-6f);

    EyeMatrix4 m(cRotate);
    m.SetTranslation({10, 0, 0});
    EyeBounds cMoved = cBox;
    cMoved.TransformByMatrix(m);
    // The turned box moved by 10 along x: -2 to 0 becomes 8 to 10.
    ExpectVecNear(cMoved.vMin, {8, 0, 0}, 1e-6f);
    ExpectVecNear(cMoved.vMax, {10, 1, 3}, 1e-6f);

    // A 45-degree turn widens the box.
    EyeBounds cUnit({-1, -1, -1}, {1, 1, 1});
    EyeMatrix3 c45;
    c45.RotateY(45.0f);
    cUnit.Transform(c45);
    // The corner (1, 1, 1) reaches x = cos 45 + sin 45 = 1.4142; y lies on the axis and keeps its
    // range.
    ExpectVecNear(cUnit.vMax, {std::sqrt(2.0f), 1, std::sqrt(2.0f)}, 1e-6f);
}

TEST(MathBoundsTest, EmptyBoxStaysEmptyThroughTransforms)
{
    EyeBounds cEmpty;
    EXPECT_FALSE(cEmpty.IsValid());
    EyeMatrix3 m;
    m.RotateZ(45.0f);
    cEmpty.Transform(m);
    // An empty box must compare equal to a new one after a transform, so its limits may not be
    // turned or moved like real corners.
    EXPECT_EQ(cEmpty, EyeBounds());
    EyeMatrix4 m4(m);
    m4.SetTranslation({1, 2, 3});
    cEmpty.TransformByMatrix(m4);
    EXPECT_EQ(cEmpty, EyeBounds());

    cEmpty.Include(EyeVec3(1, 2, 3));
    EXPECT_TRUE(cEmpty.IsValid());
    // The first point becomes both minimum and maximum; a box without extent still counts as
    // valid.
    EXPECT_EQ(cEmpty, EyeBounds({1, 2, 3}, {1, 2, 3}));
}

TEST(MathVectorTest, NormalizeLeavesZeroVectorAndCrossIsRightHanded)
{
    EyeVec3 v(0, 0, 0);
    // Normalize answers the former length. Zero tells the caller that the vector had no direction
    // and was left alone, not divided by 0.
    EXPECT_EQ(v.Normalize(), 0.0f);
    EXPECT_EQ(v, EyeVec3(0, 0, 0));
    EyeVec3 w(3, 0, 4);
    EXPECT_EQ(w.Normalize(), 5.0f);
    ExpectVecNear(w, {0.6f, 0, 0.8f}, 1e-7f);
    EXPECT_EQ(EyeVec3(1, 0, 0).Cross({0, 1, 0}), EyeVec3(0, 0, 1));
    EyeVec2 v2(0, -2);
    EXPECT_EQ(v2.Normalize(), 2.0f);
    EXPECT_EQ(v2, EyeVec2(0, -1));
}
