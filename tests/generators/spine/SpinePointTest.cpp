// The spine point's defaults by wind mode, its interpolation and the packed direction key, and the
// frame rotation onto a direction.

#include "model/graph/SpinePoint.h"
#include "support/StandInApp.h"
#include "generators/spine/SpineNode.h"
#include "model/geometry/SkinVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Stands in for the application with a chosen wind mode while it lives.
class CSpinePointWindMode : public CStandInApp
{
  public:
    explicit CSpinePointWindMode(int nMode) : m_nMode(nMode) {}
    // SSpinePoint's default constructor takes no mode and gets it from the active application, so
    // an object of this class must be declared before the points whose defaults a test looks at.
    int GetWindMode() override { return m_nMode; }

  private:
    int m_nMode;
};

// Copies the bytes with memcpy, because reading a float through an integer pointer is undefined
// behaviour. Comparing the bits catches a difference in the last place.
uint32_t FloatBits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// The array reference admits exactly three rows. A NaN in any component fails too, since no
// tolerance comparison with NaN holds.
void ExpectRows(const EyeMatrix3& m, const EyeVec3 (&avRows)[3], float fTolerance)
{
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_NEAR(m.GetRow(r).x, avRows[r].x, fTolerance) << "row " << r;
        EXPECT_NEAR(m.GetRow(r).y, avRows[r].y, fTolerance) << "row " << r;
        EXPECT_NEAR(m.GetRow(r).z, avRows[r].z, fTolerance) << "row " << r;
    }
}
} // namespace

TEST(SpinePoint, DefaultsFollowTheActiveWindMode)
{
    struct SCase
    {
        int nMode;
        float afWind[12];
    };
    // k is the packed key of the direction (0, 0, 1), as the direction key test below shows; mode
    // 7 repeats (s, k, 0) four times, while mode 6 has k only in floats 8 and 9.
    const float k = 50.5099f;
    const float s = 0.0001f;
    const SCase aCases[] = {
        {7, {s, k, 0, s, k, 0, s, k, 0, s, k, 0}},
        {6, {0, 0, 0, 0, 0, 0, 0, 0, k, k, 0, 0}},
        {9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const SCase& rCase : aCases)
    {
        // Lives for one pass of the loop and is built before sPoint, so each point sees its own
        // case's mode.
        CSpinePointWindMode cMode(rCase.nMode);
        const SSpinePoint sPoint;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(sPoint.m_sBranchWind[i], rCase.afWind[i]) << "mode " << rCase.nMode << " float " << i;
        EXPECT_EQ(sPoint.m_mOrientation, EyeMatrix3());
        // A fresh point has start -1 with count 0 in both ranges. Interpolation gives a frond
        // start of 0 instead, so an empty range is known by its count, not by -1.
        EXPECT_EQ(sPoint.m_nRingStart, -1);
        EXPECT_EQ(sPoint.m_nRingCount, 0);
        EXPECT_EQ(sPoint.m_nFrondStart, -1);
        EXPECT_EQ(sPoint.m_nFrondCount, 0);
        EXPECT_EQ(sPoint.m_fDisplacementScale, 1.0f);
        EXPECT_EQ(sPoint.m_uiColor, 0xFF000000u);
        EXPECT_EQ(sPoint.m_uiFirstIndex, 0u);
        EXPECT_FALSE(sPoint.m_bFrondSkipped);
        EXPECT_FALSE(sPoint.m_bFlag1);
    }
    // The exact bit patterns of the visual-effects defaults.
    CSpinePointWindMode cMode(7);
    const SSpinePoint sPoint;
    EXPECT_EQ(FloatBits(sPoint.m_sBranchWind[0]), 0x38D1B717u);
    EXPECT_EQ(FloatBits(sPoint.m_sBranchWind[1]), 0x424A0A23u);
}

// In the expected keys the whole part carries x, the next two decimals y and the last two z, each
// moved from -1..1 to roughly 0..100. So (0, -1, 0) reads 50, 00, 50, which is 50.0050, and z = 1
// reads 99 so that it does not spill into y.
TEST(SpinePoint, DirectionKeyPacksUpToTheWindSystemsNumber)
{
    struct SCase
    {
        EyeVec3 v;
        float fKey;
    };
    const SCase aCases[] = {
        {EyeVec3(0.0f, 0.0f, 1.0f), 50.5099f},
        {EyeVec3(1.0f, 0.0f, 0.0f), 100.5050f},
        {EyeVec3(0.0f, -1.0f, 0.0f), 50.0050f},
    };
    for (const SCase& rCase : aCases)
        EXPECT_NEAR(QuantizeDirectionKey(rCase.v), rCase.fKey, 1e-4f);
    // Unpacking gives the direction back within the packing's resolution.
    const EyeVec3 vUp = UnpackDirection(50.5099f);
    // A hundred steps cover -1..1, so one step is about 0.02 of a component and the result can
    // only be compared loosely.
    EXPECT_NEAR(vUp.z, 1.0f, 0.01f);
    EXPECT_NEAR(vUp.x, 0.0f, 0.05f);
}

TEST(SpinePoint, InterpolationBlendsFieldsAndKeepsTheFirstRing)
{
    CSpinePointWindMode cMode(9);
    SSpinePoint a;
    SSpinePoint b;
    a.m_vPosition = EyeVec3(0.0f, 0.0f, 0.0f);
    b.m_vPosition = EyeVec3(2.0f, 4.0f, 6.0f);
    a.m_fRadius = 1.0f;
    b.m_fRadius = 3.0f;
    a.m_fUnscaledRadius = 2.0f;
    b.m_fUnscaledRadius = 4.0f;
    a.m_fDistance = 0.0f;
    b.m_fDistance = 10.0f;
    a.m_fPercent = 0.0f;
    b.m_fPercent = 1.0f;
    a.m_fTexVBase = 1.0f;
    b.m_fTexVBase = 2.0f;
    // The two ring ranges differ, and the first point's frond range, index and flag are not the
    // defaults, so a field copied from the wrong point or copied at all shows up below.
    a.m_nRingStart = 5;
    a.m_nRingCount = 7;
    b.m_nRingStart = 12;
    b.m_nRingCount = 9;
    a.m_nFrondStart = 3;
    a.m_nFrondCount = 4;
    a.m_uiFirstIndex = 33;
    a.m_bFlag1 = 1;
    a.m_uiColor = 0xFF000000u;
    b.m_uiColor = 0xFFFFFFFFu;

    // The factor is not clamped: t = 1.5 gives x = 0 + 1.5 * 2 = 3 and radius 1 + 1.5 * 2 = 4, and
    // t = -0.5 gives radius 1 - 0.5 * 2 = 0.
    struct SCase
    {
        float t;
        float fX;
        float fRadius;
        float fDistance;
    };
    const SCase aCases[] = {{0.0f, 0.0f, 1.0f, 0.0f},
                            {0.5f, 1.0f, 2.0f, 5.0f},
                            {1.0f, 2.0f, 3.0f, 10.0f},
                            {1.5f, 3.0f, 4.0f, 15.0f},
                            {-0.5f, -1.0f, 0.0f, -5.0f}};
    for (const SCase& rCase : aCases)
    {
        SSpinePoint sOut;
        SSpinePoint::Interpolate(sOut, a, b, rCase.t, 9);
        EXPECT_FLOAT_EQ(sOut.m_vPosition.x, rCase.fX) << rCase.t;
        EXPECT_FLOAT_EQ(sOut.m_fRadius, rCase.fRadius) << rCase.t;
        EXPECT_FLOAT_EQ(sOut.m_fDistance, rCase.fDistance) << rCase.t;
        // The ring range is always the first point's, the frond range empty, index and flags default.
        EXPECT_EQ(sOut.m_nRingStart, 5);
        EXPECT_EQ(sOut.m_nRingCount, 7);
        EXPECT_EQ(sOut.m_nFrondStart, 0);
        EXPECT_EQ(sOut.m_nFrondCount, 0);
        EXPECT_EQ(sOut.m_uiFirstIndex, 0u);
        EXPECT_FALSE(sOut.m_bFlag1);
    }

    // Each colour channel rounds to the nearest byte: 127.5 + 0.5 truncates to 128; alpha stays.
    SSpinePoint sHalf;
    SSpinePoint::Interpolate(sHalf, a, b, 0.5f, 9);
    EXPECT_EQ(sHalf.m_uiColor, 0xFF808080u);
    EXPECT_FLOAT_EQ(sHalf.m_fTexVBase, 1.5f);
    EXPECT_FLOAT_EQ(sHalf.m_fUnscaledRadius, 3.0f);
}

TEST(SpinePoint, InterpolatedFramesAreOrthonormalOrZero)
{
    CSpinePointWindMode cMode(9);
    SSpinePoint a;
    SSpinePoint b;
    // A skewed frame comes back orthonormal even at t = 0.
    a.m_mOrientation =
        EyeMatrix3(EyeVec3(2.0f, 0.0f, 0.0f), EyeVec3(1.0f, 1.0f, 0.0f), EyeVec3(0.0f, 0.0f, 3.0f));
    SSpinePoint sOut;
    // Blending a point with itself leaves only the clean-up of the frame to see. Row 0 keeps its
    // direction and is scaled to length 1; row 1 loses its x part, so (1, 1, 0) becomes (0, 1, 0).
    SSpinePoint::Interpolate(sOut, a, a, 0.0f, 9);
    const EyeVec3 aExpected[3] = {EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 1.0f, 0.0f),
                                  EyeVec3(0.0f, 0.0f, 1.0f)};
    ExpectRows(sOut.m_mOrientation, aExpected, 1e-6f);

    // Opposite frames meet in zero rows, not in NaN.
    b.m_mOrientation =
        EyeMatrix3(EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(0.0f, -1.0f, 0.0f), EyeVec3(0.0f, 0.0f, -1.0f));
    // The default frame is the identity, so each blended entry is 0 and the rows have no length to
    // divide by. Users of an interpolated frame must therefore expect zero rows.
    SSpinePoint::Interpolate(sOut, SSpinePoint(), b, 0.5f, 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FALSE(std::isnan(sOut.m_mOrientation[i]));
        EXPECT_EQ(sOut.m_mOrientation[i], 0.0f);
    }
}

TEST(SpinePoint, WindBlocksBlendByTheGivenMode)
{
    CSpinePointWindMode cMode(6);
    SSpinePoint a;
    SSpinePoint b;
    a.m_sBranchWind[0] = 1.0f;
    b.m_sBranchWind[0] = 3.0f;
    SSpinePoint sOut;
    SSpinePoint::Interpolate(sOut, a, b, 0.5f, 6);
    EXPECT_FLOAT_EQ(sOut.m_sBranchWind[0], 2.0f);
    // Both points hold the same mode 6 default here, so the blend has to return that key
    // unchanged.
    EXPECT_NEAR(sOut.m_sBranchWind[8], 50.5099f, 1e-3f);
    // Mode 9 carries no wind data: the result keeps the default block.
    SSpinePoint::Interpolate(sOut, a, b, 0.5f, 9);
    // sOut still held 2.0 from the call before, so the 0 shows that the block is reset and not
    // merely left alone.
    EXPECT_FLOAT_EQ(sOut.m_sBranchWind[0], 0.0f);
}

// Each case starts from the identity, and row 2 is where the local Z axis ends up: turning Z onto
// X gives row 2 = X and row 0 = -Z. The target needs no unit length. A zero vector or a tiny angle
// leaves the frame untouched.
TEST(FrameRotation, TurnsTheLocalAxisOntoTheTarget)
{
    struct SCase
    {
        const char* szName;
        EyeVec3 vTarget;
        EyeVec3 vAxis;
        EyeVec3 aRows[3];
    };
    const EyeVec3 x(1.0f, 0.0f, 0.0f);
    const EyeVec3 y(0.0f, 1.0f, 0.0f);
    const EyeVec3 z(0.0f, 0.0f, 1.0f);
    const SCase aCases[] = {
        {"already along", EyeVec3(0.0f, 0.0f, 5.0f), z, {x, y, z}},
        {"worked example", x, z, {EyeVec3(0.0f, 0.0f, -1.0f), y, x}},
        {"zero target", EyeVec3(), z, {x, y, z}},
        {"zero axis", x, EyeVec3(), {x, y, z}},
        {"below the least angle", EyeVec3(1e-5f, 0.0f, 1.0f), z, {x, y, z}},
    };
    for (const SCase& rCase : aCases)
    {
        EyeMatrix3 m;
        CalculateRotationToVector(rCase.vTarget, rCase.vAxis, m);
        SCOPED_TRACE(rCase.szName);
        ExpectRows(m, rCase.aRows, 1e-6f);
    }

    // A slightly larger angle (0.05 degrees) turns.
    EyeMatrix3 m;
    // Together with the 1e-5 radian case above, this puts the least angle that turns somewhere
    // between 1e-5 and 0.000873 radians.
    CalculateRotationToVector(EyeVec3(std::sin(0.000873f), 0.0f, std::cos(0.000873f)), z, m);
    EXPECT_GT(m.GetRow(2).x, 0.0f);
}

TEST(FrameRotation, UsesTheFramesOwnAxisAndTurnsOppositeDirectionsWithoutReflection)
{
    // A frame turned a quarter about Z: its local X axis is the world Y axis.
    EyeMatrix3 m(EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f));
    // The axis is given in the frame's own space. Taken as a world axis, the turn from X to Z
    // would go about Y, leave the local X axis lying on Y, and give z = 0 below.
    CalculateRotationToVector(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(1.0f, 0.0f, 0.0f), m);
    const EyeVec3 vLocalX = m.TransformVector(EyeVec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(vLocalX.z, 1.0f, 1e-6f);

    // Opposite directions: a half turn that keeps the frame right-handed.
    EyeMatrix3 o;
    CalculateRotationToVector(EyeVec3(0.0f, 0.0f, -1.0f), EyeVec3(0.0f, 0.0f, 1.0f), o);
    EXPECT_NEAR(o.GetRow(2).z, -1.0f, 1e-6f);
    // The cross product of opposite vectors is zero and gives no turning axis, so this case needs
    // its own answer. Merely negating row 2 would pass the check above, but the triple product
    // here would then be -1.
    const EyeVec3 vHanded = o.GetRow(0).Cross(o.GetRow(1));
    EXPECT_NEAR(vHanded.Dot(o.GetRow(2)), 1.0f, 1e-5f);
}
