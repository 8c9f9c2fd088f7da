/*
 * Does the arithmetic for bounding boxes, 3x3 and 4x4 float matrices, and rotations as quaternions
 * or axis and angle. Points are row vectors standing left of the matrix, so the rows are the
 * images of the axes and a 4x4 keeps its translation in elements 12 to 14. Rotations, Multiply,
 * Ortho and LookAt put the new transform in front of the stored one, so the newest acts on a point
 * first. Both matrix classes share the file-local helpers, which take a row stride of 3 or 4, or
 * the size N. Angles go in and come out in degrees.
 */
#include "eye/EyeMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float c_fDegreesToRadians = 0.017453292f;
constexpr float c_fRadiansToDegrees = 57.295776f;

// Quaternion of the rotation held in the 3x3 part of a matrix whose rows are nStride floats apart.
EyeQuaternion QuaternionFromRows(const float* pM, int nStride)
{
    auto M = [pM, nStride](int r, int c) { return pM[r * nStride + c]; };
    EyeQuaternion q;
    // For a rotation the trace plus one equals 4w², so a positive t gives w directly and the
    // differences across the diagonal give x, y and z. For 90 degrees about z, t is 2, s is 0.354,
    // and z and w both come out as 0.707.
    const float t = M(0, 0) + M(1, 1) + M(2, 2) + 1.0f;
    if (t > 0.0f)
    {
        const float s = 0.5f / std::sqrt(t);
        q.x = (M(1, 2) - M(2, 1)) * s;
        q.y = (M(2, 0) - M(0, 2)) * s;
        q.z = (M(0, 1) - M(1, 0)) * s;
        q.w = 0.25f / s;
    }
    else if (M(0, 0) > M(1, 1) && M(0, 0) > M(2, 2))
    {
        // At a half turn w is 0 and cannot be divided by, so the largest diagonal element picks
        // the component to start from. For 180 degrees about x the diagonal is 1, -1, -1: t is 0,
        // l is 4 and x is 1.
        const float l = 2.0f * std::sqrt(1.0f + M(0, 0) - M(1, 1) - M(2, 2));
        q.x = l / 4.0f;
        q.y = (M(0, 1) + M(1, 0)) / l;
        q.z = (M(0, 2) + M(2, 0)) / l;
        q.w = (M(2, 1) - M(1, 2)) / l;
    }
    else if (M(1, 1) > M(2, 2))
    {
        const float l = 2.0f * std::sqrt(1.0f + M(1, 1) - M(0, 0) - M(2, 2));
        q.x = (M(0, 1) + M(1, 0)) / l;
        q.y = l / 4.0f;
        q.z = (M(1, 2) + M(2, 1)) / l;
        q.w = (M(2, 0) - M(0, 2)) / l;
    }
    else
    {
        const float l = 2.0f * std::sqrt(1.0f + M(2, 2) - M(0, 0) - M(1, 1));
        q.x = (M(0, 2) + M(2, 0)) / l;
        q.y = (M(1, 2) + M(2, 1)) / l;
        q.z = l / 4.0f;
        q.w = (M(1, 0) - M(0, 1)) / l;
    }
    // Takes out the rounding error of a matrix that is not quite orthonormal; a zero quaternion is
    // left as it is rather than divided by zero.
    const float fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (fLength != 0.0f)
    {
        q.x /= fLength;
        q.y /= fLength;
        q.z /= fLength;
        q.w /= fLength;
    }
    return q;
}

EyeAxisAngle AxisAngleFromQuaternion(const EyeQuaternion& q)
{
    // Rounding can leave w a hair outside [-1, 1] after normalising; acos would answer NaN there.
    const float w = std::clamp(q.w, -1.0f, 1.0f);
    EyeAxisAngle a;
    a.fAngle = 2.0f * std::acos(w) * c_fRadiansToDegrees;
    // This is the sine of half the angle, the length of the quaternion's vector part. With no
    // rotation it is 0, and dividing by 1 instead gives the axis (0, 0, 0) with angle 0, which
    // AxisRotationRows turns back into the identity.
    float s = std::sqrt(1.0f - w * w);
    if (std::fabs(s) < 0.000001f)
        s = 1.0f;
    a.vAxis = EyeVec3(q.x / s, q.y / s, q.z / s);
    if (a.fAngle > 180.0f)
        a.fAngle = 360.0f - a.fAngle;
    else if (a.fAngle < -180.0f)
        a.fAngle += 360.0f;
    return a;
}

// Rows of the 3x3 rotation about a unit axis (x, y, z) by an angle, for row vectors.
void AxisRotationRows(const EyeVec3& vAxis, float fDegrees, float aR[9])
{
    // The axis is not normalised here; one of another length would give rows that scale and skew.
    const float fRadians = fDegrees * c_fDegreesToRadians;
    const float c = std::cos(fRadians);
    const float s = std::sin(fRadians);
    const float u = 1.0f - c;
    const float x = vAxis.x, y = vAxis.y, z = vAxis.z;
    aR[0] = x * x * u + c;
    aR[1] = x * y * u + z * s;
    aR[2] = x * z * u - y * s;
    aR[3] = x * y * u - z * s;
    aR[4] = y * y * u + c;
    aR[5] = y * z * u + x * s;
    aR[6] = x * z * u + y * s;
    aR[7] = y * z * u - x * s;
    aR[8] = z * z * u + c;
}

// Rows of the plain rotation about axis 0 (x), 1 (y) or 2 (z).
void PlainRotationRows(int nAxis, float fDegrees, float aR[9])
{
    const float fRadians = fDegrees * c_fDegreesToRadians;
    const float c = std::cos(fRadians);
    const float s = std::sin(fRadians);
    // The fixed elements are exact zeros and ones, so turning about a main axis adds no rounding
    // error to the row it leaves alone. A positive angle about z turns x towards y: at 90 degrees
    // row 0 is (0, 1, 0).
    const float aX[9] = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
    const float aY[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
    const float aZ[9] = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(aR, nAxis == 0 ? aX : (nAxis == 1 ? aY : aZ), sizeof(aX));
}

// Rows 0-2 of the matrix (rows nStride floats apart, first three columns) <- R * rows.
void PremultiplyRows3(const float aR[9], float* pM, int nStride)
{
    // Each new row mixes all three old ones, so the result is built aside before it is copied
    // back. Twelve floats hold three rows of at most 4. The loop covers all nStride columns, so
    // the fourth column of a 4x4 takes part in the product too.
    float aResult[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < nStride; ++c)
            aResult[r * nStride + c] =
                aR[3 * r] * pM[c] + aR[3 * r + 1] * pM[nStride + c] + aR[3 * r + 2] * pM[2 * nStride + c];
    std::memcpy(pM, aResult, sizeof(float) * 3 * nStride);
}

// Gram-Schmidt on the first three elements of rows 0-2.
void OrthonormalizeRows(float* pM, int nStride)
{
    for (int r = 0; r < 3; ++r)
    {
        float* pRow = pM + r * nStride;
        // Takes off what the row shares with the earlier rows, which are already unit length. Row
        // 0 therefore keeps its direction and later rows give way: (2, 0, 0) and (1, 1, 0) become
        // (1, 0, 0) and (0, 1, 0).
        for (int k = 0; k < r; ++k)
        {
            const float* pEarlier = pM + k * nStride;
            const float d = pRow[0] * pEarlier[0] + pRow[1] * pEarlier[1] + pRow[2] * pEarlier[2];
            pRow[0] -= d * pEarlier[0];
            pRow[1] -= d * pEarlier[1];
            pRow[2] -= d * pEarlier[2];
        }
        const float fLength = std::sqrt(pRow[0] * pRow[0] + pRow[1] * pRow[1] + pRow[2] * pRow[2]);
        // A row that depends on the earlier ones can shrink to exactly zero; it stays zero, and
        // then takes nothing off the rows after it.
        if (fLength == 0.0f)
        {
            pRow[0] = pRow[1] = pRow[2] = 0.0f;
        }
        else
        {
            pRow[0] /= fLength;
            pRow[1] /= fLength;
            pRow[2] /= fLength;
        }
    }
}

// Inverse of an N x N matrix by L*U decomposition with implicit partial pivoting (Crout).
// False, matrix unchanged, when a row is all zero; a zero pivot is replaced by 1e-20.
template <int N> bool InvertMatrix(float* pMatrix)
{
    // The work is done in doubles on a copy, and pMatrix is written only at the end, so the early
    // return leaves the caller's matrix intact.
    double a[N][N];
    double aScale[N];
    int aIndex[N];
    for (int r = 0; r < N; ++r)
    {
        double fLargest = 0.0;
        for (int c = 0; c < N; ++c)
        {
            a[r][c] = pMatrix[r * N + c];
            fLargest = std::max(fLargest, std::fabs(a[r][c]));
        }
        if (fLargest == 0.0)
            return false;
        // Weights each row by its largest element, so that a row does not win the pivot choice
        // merely by having large numbers.
        aScale[r] = 1.0 / fLargest;
    }

    for (int j = 0; j < N; ++j)
    {
        // Elements above the diagonal belong to U and are final here. Those from the diagonal down
        // stay undivided until the pivot is chosen.
        for (int i = 0; i < j; ++i)
        {
            double fSum = a[i][j];
            for (int k = 0; k < i; ++k)
                fSum -= a[i][k] * a[k][j];
            a[i][j] = fSum;
        }
        double fLargest = 0.0;
        int nPivot = j;
        for (int i = j; i < N; ++i)
        {
            double fSum = a[i][j];
            for (int k = 0; k < j; ++k)
                fSum -= a[i][k] * a[k][j];
            a[i][j] = fSum;
            const double fMerit = aScale[i] * std::fabs(fSum);
            if (fMerit >= fLargest)
            {
                fLargest = fMerit;
                nPivot = i;
            }
        }
        if (nPivot != j)
        {
            for (int k = 0; k < N; ++k)
                std::swap(a[nPivot][k], a[j][k]);
            // Only row j's old weight has to move: the row now at j is finished and its weight is
            // not read again.
            aScale[nPivot] = aScale[j];
        }
        // Records the exchange for the substitution below, which must replay the swaps in the same
        // order.
        aIndex[j] = nPivot;
        // Keeps the divisions finite. A singular matrix without a zero row gets through this way,
        // so a true result does not prove that an inverse existed.
        if (a[j][j] == 0.0)
            a[j][j] = 1e-20;
        if (j != N - 1)
        {
            const double fInverse = 1.0 / a[j][j];
            for (int i = j + 1; i < N; ++i)
                a[i][j] *= fInverse;
        }
    }

    double aInverse[N][N];
    // Solves for one column of the identity at a time; the solution is the same column of the
    // inverse.
    for (int j = 0; j < N; ++j)
    {
        double b[N] = {};
        b[j] = 1.0;
        // Forward substitution with the row permutation unscrambled on the way.
        int nFirst = -1;
        for (int i = 0; i < N; ++i)
        {
            const int p = aIndex[i];
            double fSum = b[p];
            b[p] = b[i];
            // Until the first non-zero element of b turns up, the sums would only add zeros, so
            // they are skipped.
            if (nFirst >= 0)
            {
                for (int k = nFirst; k < i; ++k)
                    fSum -= a[i][k] * b[k];
            }
            else if (fSum != 0.0)
            {
                nFirst = i;
            }
            b[i] = fSum;
        }
        // Runs from the last row up, since each unknown needs those after it.
        for (int i = N - 1; i >= 0; --i)
        {
            double fSum = b[i];
            for (int k = i + 1; k < N; ++k)
                fSum -= a[i][k] * b[k];
            b[i] = fSum / a[i][i];
        }
        for (int i = 0; i < N; ++i)
            aInverse[i][j] = b[i];
    }
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            pMatrix[r * N + c] = static_cast<float>(aInverse[r][c]);
    return true;
}

bool IsExactly(const EyeVec3& v, float x, float y, float z)
{
    // Exact comparison is enough: an axis that is slightly off takes the general formula, which
    // gives the same rotation up to rounding.
    return v.x == x && v.y == y && v.z == z;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Bounds

void EyeBounds::SetEmpty()
{
    *this = EyeBounds();
}

bool EyeBounds::IsValid() const
{
    constexpr float c_fMax = 3.4028235e38f;
    for (int i = 0; i < 3; ++i)
    {
        // A box is valid only if all three axes have been set and none is reversed. A single
        // point, with vMin equal to vMax, is valid.
        if (vMin[i] == c_fMax || vMax[i] == -c_fMax || vMin[i] > vMax[i])
            return false;
    }
    return true;
}

void EyeBounds::Include(const EyeVec3& v)
{
    for (int i = 0; i < 3; ++i)
    {
        vMin[i] = std::min(vMin[i], v[i]);
        vMax[i] = std::max(vMax[i], v[i]);
    }
}

void EyeBounds::Include(const EyeBounds& cOther)
{
    // An empty box has its limits the wrong way round at ±FLT_MAX; including those corners would
    // stretch this box over the whole float range.
    if (!cOther.IsValid())
        return;
    Include(cOther.vMin);
    Include(cOther.vMax);
}

void EyeBounds::Transform(const EyeMatrix3& m)
{
    // The corners of the empty box are +-FLT_MAX; transforming them would give a finite box.
    if (!IsValid())
        return;
    EyeBounds cResult;
    for (int nCorner = 0; nCorner < 8; ++nCorner)
    {
        // The three bits of nCorner choose maximum or minimum for x, y and z: corner 5 is max x,
        // min y, max z. All eight are needed because any of them may become an extreme. The new
        // box can be larger than its contents: ±1 in x and y turned 45 degrees about z reaches
        // ±1.414, and turning back does not shrink it.
        const EyeVec3 p((nCorner & 1) ? vMax.x : vMin.x, (nCorner & 2) ? vMax.y : vMin.y,
                        (nCorner & 4) ? vMax.z : vMin.z);
        cResult.Include(m.TransformVector(p));
    }
    *this = cResult;
}

void EyeBounds::TransformByMatrix(const EyeMatrix4& m)
{
    // As in Transform, an empty box stays empty. Here the corners are moved as points, so the
    // translation counts.
    if (!IsValid())
        return;
    EyeBounds cResult;
    for (int nCorner = 0; nCorner < 8; ++nCorner)
    {
        const EyeVec3 p((nCorner & 1) ? vMax.x : vMin.x, (nCorner & 2) ? vMax.y : vMin.y,
                        (nCorner & 4) ? vMax.z : vMin.z);
        cResult.Include(m.TransformPoint(p));
    }
    *this = cResult;
}

// ---------------------------------------------------------------------------------------------
// 3x3 matrix

EyeMatrix3::EyeMatrix3(const float* pRows)
{
    std::memcpy(m_af, pRows, sizeof(m_af));
}

EyeMatrix3::EyeMatrix3(const EyeVec3& vRow0, const EyeVec3& vRow1, const EyeVec3& vRow2)
{
    SetRow(0, vRow0);
    SetRow(1, vRow1);
    SetRow(2, vRow2);
}

void EyeMatrix3::SetIdentity()
{
    *this = EyeMatrix3();
}

void EyeMatrix3::SetRow(int nRow, const EyeVec3& v)
{
    m_af[3 * nRow] = v.x;
    m_af[3 * nRow + 1] = v.y;
    m_af[3 * nRow + 2] = v.z;
}

void EyeMatrix3::Transpose()
{
    // For a pure rotation this is also the inverse, without the cost of Invert.
    std::swap(m_af[1], m_af[3]);
    std::swap(m_af[2], m_af[6]);
    std::swap(m_af[5], m_af[7]);
}

void EyeMatrix3::RotateX(float fDegrees)
{
    float aR[9];
    PlainRotationRows(0, fDegrees, aR);
    PremultiplyRows3(aR, m_af, 3);
}

void EyeMatrix3::RotateY(float fDegrees)
{
    float aR[9];
    PlainRotationRows(1, fDegrees, aR);
    PremultiplyRows3(aR, m_af, 3);
}

void EyeMatrix3::RotateZ(float fDegrees)
{
    float aR[9];
    PlainRotationRows(2, fDegrees, aR);
    PremultiplyRows3(aR, m_af, 3);
}

void EyeMatrix3::RotateAxisAngle(const EyeAxisAngle& cRotation)
{
    float aR[9];
    AxisRotationRows(cRotation.vAxis, cRotation.fAngle, aR);
    PremultiplyRows3(aR, m_af, 3);
}

void EyeMatrix3::Orthonormalize()
{
    OrthonormalizeRows(m_af, 3);
}

EyeQuaternion EyeMatrix3::ToQuaternion() const
{
    // Expects a pure rotation; scale in the rows distorts the trace, so call Orthonormalize first
    // when there may be some.
    return QuaternionFromRows(m_af, 3);
}

EyeAxisAngle EyeMatrix3::ToAxisAngle() const
{
    return AxisAngleFromQuaternion(ToQuaternion());
}

bool EyeMatrix3::Invert()
{
    return InvertMatrix<3>(m_af);
}

EyeMatrix3 EyeMatrix3::Multiply(const EyeMatrix3& cOther) const
{
    // The product is cOther times this matrix, so A.Multiply(B) transforms a vector by B first and
    // then by A. Swapping the operands changes the result.
    EyeMatrix3 cResult;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            cResult.m_af[3 * r + c] = cOther.m_af[3 * r] * m_af[c] + cOther.m_af[3 * r + 1] * m_af[3 + c] +
                                      cOther.m_af[3 * r + 2] * m_af[6 + c];
    return cResult;
}

EyeVec3 EyeMatrix3::TransformVector(const EyeVec3& v) const
{
    return {v.x * m_af[0] + v.y * m_af[3] + v.z * m_af[6], v.x * m_af[1] + v.y * m_af[4] + v.z * m_af[7],
            v.x * m_af[2] + v.y * m_af[5] + v.z * m_af[8]};
}

// ---------------------------------------------------------------------------------------------
// 4x4 matrix

EyeMatrix4::EyeMatrix4(const float* pRows)
{
    std::memcpy(m_af, pRows, sizeof(m_af));
}

EyeMatrix4::EyeMatrix4(const EyeMatrix3& m)
{
    // Only the upper left 3x3 is written; the fourth row and column keep the defaults that
    // SetIdentity also restores.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_af[4 * r + c] = m(r, c);
}

void EyeMatrix4::SetIdentity()
{
    *this = EyeMatrix4();
}

EyeMatrix3 EyeMatrix4::ToMatrix3() const
{
    EyeMatrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = m_af[4 * r + c];
    return m;
}

void EyeMatrix4::SetTranslation(const EyeVec3& v)
{
    m_af[12] = v.x;
    m_af[13] = v.y;
    m_af[14] = v.z;
}

EyeMatrix4 EyeMatrix4::Multiply(const EyeMatrix4& cOther) const
{
    EyeMatrix4 cResult;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cResult.m_af[4 * r + c] = cOther.m_af[4 * r] * m_af[c] + cOther.m_af[4 * r + 1] * m_af[4 + c] +
                                      cOther.m_af[4 * r + 2] * m_af[8 + c] +
                                      cOther.m_af[4 * r + 3] * m_af[12 + c];
    return cResult;
}

void EyeMatrix4::RotateAxis(const EyeVec3& vAxis, float fDegrees)
{
    // The three main axes get the exact rows; any other axis must have unit length.
    float aR[9];
    if (IsExactly(vAxis, 1.0f, 0.0f, 0.0f))
        PlainRotationRows(0, fDegrees, aR);
    else if (IsExactly(vAxis, 0.0f, 1.0f, 0.0f))
        PlainRotationRows(1, fDegrees, aR);
    else if (IsExactly(vAxis, 0.0f, 0.0f, 1.0f))
        PlainRotationRows(2, fDegrees, aR);
    else
        AxisRotationRows(vAxis, fDegrees, aR);
    // R has (0, 0, 0, 1) as its last row and column, so row 3 of M stays.
    PremultiplyRows3(aR, m_af, 4);
}

void EyeMatrix4::RotateAxisAngle(const EyeAxisAngle& cRotation)
{
    RotateAxis(cRotation.vAxis, cRotation.fAngle);
}

void EyeMatrix4::Ortho(float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar)
{
    // Maps the box to -1..1 on each axis, with -fNear going to -1 and -fFar to 1 in z. With left 0
    // and right 800 the scale is 0.0025 and the shift -1, so x = 800 gives 1. Opposite sides must
    // differ, or the divisions fail.
    float aO[16] = {};
    aO[0] = 2.0f / (fRight - fLeft);
    aO[5] = 2.0f / (fTop - fBottom);
    aO[10] = -2.0f / (fFar - fNear);
    aO[12] = -(fRight + fLeft) / (fRight - fLeft);
    aO[13] = -(fTop + fBottom) / (fTop - fBottom);
    aO[14] = -(fFar + fNear) / (fFar - fNear);
    aO[15] = 1.0f;
    *this = Multiply(EyeMatrix4(aO));
}

void EyeMatrix4::LookAt(const EyeVec3& vEye, const EyeVec3& vTarget, const EyeVec3& vUp)
{
    // The view looks down -z, hence -F in the third column. V is the up direction made
    // perpendicular to the line of sight; vUp must not be parallel to that line, or S and V
    // vanish.
    const EyeVec3 F = (vTarget - vEye).Normalized();
    const EyeVec3 U = vUp.Normalized();
    const EyeVec3 S = F.Cross(U);
    const EyeVec3 V = S.Cross(F);
    const float aR[16] = {S.x, V.x, -F.x, 0.0f, S.y,  V.y,  -F.y, 0.0f,
                          S.z, V.z, -F.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    *this = Multiply(EyeMatrix4(aR));
    // Multiplied in last, so it acts on points first: the eye moves to the origin before the axes
    // are turned.
    EyeMatrix4 cTranslation;
    cTranslation.SetTranslation(-vEye);
    *this = Multiply(cTranslation);
}

void EyeMatrix4::Orthonormalize()
{
    // Touches only the first three elements of rows 0 to 2, so the translation survives.
    OrthonormalizeRows(m_af, 4);
}

EyeQuaternion EyeMatrix4::ToQuaternion() const
{
    return QuaternionFromRows(m_af, 4);
}

EyeAxisAngle EyeMatrix4::ToAxisAngle() const
{
    return AxisAngleFromQuaternion(ToQuaternion());
}

bool EyeMatrix4::Invert()
{
    return InvertMatrix<4>(m_af);
}

EyeVec3 EyeMatrix4::TransformPoint(const EyeVec3& p) const
{
    // The point counts as having w = 1. The resulting w is neither computed nor divided by, so a
    // perspective matrix needs other handling.
    return {p.x * m_af[0] + p.y * m_af[4] + p.z * m_af[8] + m_af[12],
            p.x * m_af[1] + p.y * m_af[5] + p.z * m_af[9] + m_af[13],
            p.x * m_af[2] + p.y * m_af[6] + p.z * m_af[10] + m_af[14]};
}

EyeVec3 EyeMatrix4::TransformVector(const EyeVec3& v) const
{
    // Leaves out row 3, since a direction does not move with a translation; its length still
    // changes with any scale.
    return {v.x * m_af[0] + v.y * m_af[4] + v.z * m_af[8], v.x * m_af[1] + v.y * m_af[5] + v.z * m_af[9],
            v.x * m_af[2] + v.y * m_af[6] + v.z * m_af[10]};
}
