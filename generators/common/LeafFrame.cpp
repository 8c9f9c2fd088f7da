// Leaf frame orientation: the sky, fold, align, face, parent and droop turns of a leaf's frame.

#include "generators/common/LeafFrame.h"

#include <cmath>

namespace
{
constexpr float c_fRadiansToDegrees = 57.295776f;
constexpr float c_fDegreesToRadians = 0.017453292f;
// At or below this angle the sky, fold and droop turns are skipped; the parent turn has no such
// floor.
constexpr float c_fMinimumDegrees = 0.001f;
// The smallest deflection by forces that still turns a leaf.
constexpr float c_fMinimumForceDegrees = 1e-7f;
const EyeVec3 c_vWorldUp(0.0f, 0.0f, 1.0f);

// The cosine of the angle between a and b; false when either has zero length.
bool AngleCosine(const EyeVec3& vA, const EyeVec3& vB, float& rfCosine)
{
    const float fLengths = vA.Length() * vB.Length();
    if (fLengths == 0.0f)
        return false;
    // Rounding can put the quotient slightly outside -1 to 1, where acos gives NaN, so the callers
    // handle both ends before calling it.
    rfCosine = vA.Dot(vB) / fLengths;
    return true;
}

// The angle in degrees; 0 when either vector has zero length.
float AngleDegrees(const EyeVec3& vA, const EyeVec3& vB)
{
    float c = 1.0f;
    if (!AngleCosine(vA, vB, c) || c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fRadiansToDegrees;
}

// The unit axis that turns a toward b; for opposite (or parallel) vectors, where the cross product
// vanishes, the frame row given as a fallback (perpendicular to a in the callers' use).
EyeVec3 TurnAxis(const EyeVec3& vA, const EyeVec3& vB, const EyeVec3& vFallback)
{
    EyeVec3 k = vA.Cross(vB);
    if (k.Normalize() == 0.0f)
    {
        k = vFallback;
        k.Normalize();
    }
    return k;
}
} // namespace

// Applies Rodrigues' formula to the rows one at a time. The axis must have unit length, or the
// rows get distorted. For 90 degrees about (0, 0, 1), c is 0 and s is 1, and the row (1, 0, 0)
// becomes (0, 1, 0).
void TurnFrameAboutAxis(EyeMatrix3& rmatFrame, const EyeVec3& vAxis, float fDegrees)
{
    const float fRadians = fDegrees * c_fDegreesToRadians;
    const float c = std::cos(fRadians);
    const float s = std::sin(fRadians);
    for (int nRow = 0; nRow < 3; ++nRow)
    {
        const EyeVec3 r = rmatFrame.GetRow(nRow);
        rmatFrame.SetRow(nRow, r * c + vAxis.Cross(r) * s + vAxis * (vAxis.Dot(r) * (1.0f - c)));
    }
}

void ApplyLocalOrientation(EyeMatrix3& rmatFrame, float fSky, float fFold, float fAlign, float fFace,
                           bool bFlipped, const EyeVec3& vDirection)
{
    if (fSky != 0.0f)
    {
        const EyeVec3 w = rmatFrame.GetRow(2);
        float c = 1.0f;
        if (AngleCosine(w, c_vWorldUp, c) && c < 1.0f)
        {
            const float fTheta = c <= -1.0f ? 180.0f : std::acos(c) * c_fRadiansToDegrees;
            // The axis leads from Z to up, so a positive fraction closes the angle: with Z
            // horizontal and fSky 0.5 the turn is 45 degrees.
            if (fTheta > c_fMinimumDegrees)
                TurnFrameAboutAxis(rmatFrame, TurnAxis(w, c_vWorldUp, rmatFrame.GetRow(0)), fTheta * fSky);
        }
    }
    // Measured after the sky turn, which may have moved Y. The angle has no sign, so the sense of
    // the fold comes from fFold alone, whichever side vDirection lies on.
    if (fFold != 0.0f)
    {
        float c = 1.0f;
        if (AngleCosine(rmatFrame.GetRow(1), vDirection, c) && c < 1.0f)
        {
            if (c <= -1.0f)
                rmatFrame.RotateX(180.0f * fFold);
            else
            {
                const float fTheta = std::acos(c) * c_fRadiansToDegrees;
                if (fTheta > c_fMinimumDegrees)
                    rmatFrame.RotateX(fTheta * fFold);
            }
        }
    }
    if (bFlipped)
    {
        // Rotations do not commute, so the Z turn must stay before the Y turn.
        rmatFrame.RotateZ(-90.0f * fAlign);
        rmatFrame.RotateY(180.0f * fFace);
    }
    else
    {
        rmatFrame.RotateZ(90.0f * fAlign);
        rmatFrame.RotateY(-180.0f * fFace);
    }
}

void ApplyParentSensitivity(EyeMatrix3& rmatFrame, float fSky, float fParent, const EyeVec3& vTarget,
                            const EyeVec3& vOrigin)
{
    if (fParent != 0.0f)
    {
        EyeVec3 d = vTarget - vOrigin;
        d.Normalize();
        const EyeVec3 w = rmatFrame.GetRow(2);
        const float fTheta = AngleDegrees(w, d);
        if (fTheta != 0.0f)
            TurnFrameAboutAxis(rmatFrame, TurnAxis(w, d, rmatFrame.GetRow(0)), fTheta * fParent);
    }
    if (fSky != 0.0f)
    {
        const EyeVec3 w = rmatFrame.GetRow(2);
        float c = 1.0f;
        if (!AngleCosine(w, c_vWorldUp, c) || c >= 1.0f)
            return;
        if ((c <= -1.0f ? 180.0f : std::acos(c) * c_fRadiansToDegrees) <= c_fMinimumDegrees)
            return;
        const EyeVec3 q = rmatFrame.GetRow(1) * -1.0f;
        EyeVec3 n = q.Cross(c_vWorldUp);
        n.Normalize();
        // u is the part of world up at right angles to Y, the nearest to up that Z can come by
        // rolling about Y. With Y vertical there is no such direction, and AngleDegrees gives 0
        // for a vector without length.
        EyeVec3 u = n.Cross(q);
        u.Normalize();
        const float fPhi = AngleDegrees(w, u) * fSky * c_fDegreesToRadians;
        // Returns a rolled copy, so both trial rolls start from the same frame. Row 1 stays as it
        // is, while rows 0 and 2 are mixed.
        auto RollAboutY = [&rmatFrame](float fRadians)
        {
            EyeMatrix3 m = rmatFrame;
            const EyeVec3 r0 = rmatFrame.GetRow(0);
            const EyeVec3 r2 = rmatFrame.GetRow(2);
            m.SetRow(0, r0 * std::cos(fRadians) + r2 * std::sin(fRadians));
            m.SetRow(2, r0 * -std::sin(fRadians) + r2 * std::cos(fRadians));
            return m;
        };
        const EyeMatrix3 mFirst = RollAboutY(fPhi);
        const EyeMatrix3 mSecond = RollAboutY(-fPhi);
        // fPhi does not tell which way to roll, so both senses are tried and the one with Z nearer
        // to up is kept, the first on a tie.
        rmatFrame = AngleDegrees(mSecond.GetRow(2), c_vWorldUp) < AngleDegrees(mFirst.GetRow(2), c_vWorldUp)
                        ? mSecond
                        : mFirst;
    }
}

void OrientLeafFrame(EyeMatrix3& rmatFrame, float fUp, float fRight, float fOut, float fDroop, bool bFlipped,
                     bool /*bReserved*/)
{
    rmatFrame.RotateX(180.0f * fUp);
    if (bFlipped)
    {
        rmatFrame.RotateZ(-180.0f * fOut);
        rmatFrame.RotateY(180.0f * fRight);
    }
    else
    {
        rmatFrame.RotateZ(180.0f * fOut);
        rmatFrame.RotateY(-180.0f * fRight);
    }
    if (fDroop == 0.0f)
        return;
    const EyeVec3 v = rmatFrame.GetRow(1) * -1.0f;
    float c = 1.0f;
    if (!AngleCosine(v, c_vWorldUp, c) || c >= 1.0f)
        return;
    const float fTheta = c <= -1.0f ? 180.0f : std::acos(c) * c_fRadiansToDegrees;
    if (fTheta <= c_fMinimumDegrees)
        return;
    const EyeVec3 k = TurnAxis(v, c_vWorldUp, rmatFrame.GetRow(0));
    EyeMatrix3 mFirst = rmatFrame;
    EyeMatrix3 mSecond = rmatFrame;
    // With -Y horizontal and fDroop 0.25 the trial turns are 22.5 and -22.5 degrees, leaving -Y at
    // 67.5 and 112.5 degrees from up, and the first is kept. Since the nearer one wins, an fDroop
    // of -0.25 gives the same pose.
    TurnFrameAboutAxis(mFirst, k, fTheta * fDroop);
    TurnFrameAboutAxis(mSecond, k, -fTheta * fDroop);
    rmatFrame = AngleDegrees(mSecond.GetRow(1) * -1.0f, c_vWorldUp) <
                        AngleDegrees(mFirst.GetRow(1) * -1.0f, c_vWorldUp)
                    ? mSecond
                    : mFirst;
}

void TurnFrameOntoDirection(EyeMatrix3& rmatFrame, const EyeVec3& vFrom, const EyeVec3& vTo)
{
    const EyeVec3 a = vFrom.Normalized();
    const EyeVec3 b = vTo.Normalized();
    if (a.LengthSquared() == 0.0f || b.LengthSquared() == 0.0f)
        return;
    EyeVec3 k = a.Cross(b);
    const float fSine = k.Length();
    // For 0.01 degrees the cosine rounds to exactly 1 in floats, while the sine is still about
    // 0.000175.
    const float fDegrees = std::atan2(fSine, a.Dot(b)) * c_fRadiansToDegrees;
    // The negated test also returns for a NaN angle.
    if (!(fDegrees > c_fMinimumForceDegrees))
        return;
    if (k.Normalize() == 0.0f)
    {
        // Opposite directions: any axis normal to vFrom turns it onto vTo.
        k = std::fabs(a.x) < 0.9f ? a.Cross(EyeVec3(1.0f, 0.0f, 0.0f)) : a.Cross(EyeVec3(0.0f, 1.0f, 0.0f));
        // The 0.9 limit keeps the helper axis well away from a, so the product does not vanish.
        // Its length is not 1 in general, and TurnFrameAboutAxis needs a unit axis: (0.8, 0.6, 0)
        // gives (0, 0, -0.6) before this step.
        k.Normalize();
    }
    TurnFrameAboutAxis(rmatFrame, k, fDegrees);
}
