#pragma once
// Small numeric kit of the framework: vectors, an axis-aligned box and 3x3 / 4x4 float matrices.
//
// Convention for every matrix helper: matrices are row-major and points are row vectors multiplied
// from the left (p' = p * M). The rows of the 3x3 part are the images of the x, y and z axes and the
// translation sits in row 3 (elements 12, 13, 14). This is also the memory order OpenGL's
// fixed-function matrix calls take. Angles are in degrees; a positive angle turns counter-clockwise
// seen from the tip of the axis towards the origin.

#include <cmath>

struct EyeVec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr EyeVec2() = default;
    constexpr EyeVec2(float fX, float fY) : x(fX), y(fY) {}

    constexpr EyeVec2 operator+(const EyeVec2& v) const { return {x + v.x, y + v.y}; }
    constexpr EyeVec2 operator-(const EyeVec2& v) const { return {x - v.x, y - v.y}; }
    constexpr EyeVec2 operator-() const { return {-x, -y}; }
    constexpr EyeVec2 operator*(float f) const { return {x * f, y * f}; }
    constexpr EyeVec2 operator/(float f) const { return {x / f, y / f}; }
    constexpr EyeVec2& operator+=(const EyeVec2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr EyeVec2& operator-=(const EyeVec2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr EyeVec2& operator*=(float f)
    {
        x *= f;
        y *= f;
        return *this;
    }
    constexpr bool operator==(const EyeVec2&) const = default;

    constexpr float Dot(const EyeVec2& v) const { return x * v.x + y * v.y; }
    float Length() const { return std::sqrt(x * x + y * y); }
    // Scales to unit length; a zero vector stays zero. Answers the former length.
    float Normalize()
    {
        const float fLength = Length();
        if (fLength != 0.0f)
        {
            x /= fLength;
            y /= fLength;
        }
        return fLength;
    }
};

struct EyeVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr EyeVec3() = default;
    constexpr EyeVec3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    constexpr EyeVec3 operator+(const EyeVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr EyeVec3 operator-(const EyeVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr EyeVec3 operator-() const { return {-x, -y, -z}; }
    constexpr EyeVec3 operator*(float f) const { return {x * f, y * f, z * f}; }
    constexpr EyeVec3 operator/(float f) const { return {x / f, y / f, z / f}; }
    constexpr EyeVec3& operator+=(const EyeVec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr EyeVec3& operator-=(const EyeVec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr EyeVec3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    constexpr bool operator==(const EyeVec3&) const = default;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    constexpr float Dot(const EyeVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr EyeVec3 Cross(const EyeVec3& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // Scales to unit length; a zero vector stays zero. Answers the former length.
    float Normalize()
    {
        const float fLength = Length();
        if (fLength != 0.0f)
        {
            x /= fLength;
            y /= fLength;
            z /= fLength;
        }
        return fLength;
    }
    // A unit-length copy; the zero vector for a zero vector.
    EyeVec3 Normalized() const
    {
        EyeVec3 v = *this;
        v.Normalize();
        return v;
    }
};

// A float truncated towards zero into the 32-bit range: values beyond it saturate and NaN gives 0, so
// that a damaged or overflowed number never makes an undefined conversion (or an index of INT_MIN).
inline int EyeTruncToInt(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483520.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(f);
}

inline constexpr EyeVec2 operator*(float f, const EyeVec2& v)
{
    return v * f;
}
inline constexpr EyeVec3 operator*(float f, const EyeVec3& v)
{
    return v * f;
}

// A rotation as a unit axis and an angle in degrees (four floats, in this order).
struct EyeAxisAngle
{
    EyeVec3 vAxis;
    float fAngle = 0.0f;
};

// A rotation quaternion (x, y, z, w).
struct EyeQuaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

class EyeMatrix3;
class EyeMatrix4;

// Axis-aligned box. The empty box has its minima at +FLT_MAX and its maxima at -FLT_MAX, so that
// growing it by any point gives that point.
struct EyeBounds
{
    EyeVec3 vMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    EyeVec3 vMax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

    constexpr EyeBounds() = default;
    constexpr EyeBounds(const EyeVec3& vLow, const EyeVec3& vHigh) : vMin(vLow), vMax(vHigh) {}
    constexpr bool operator==(const EyeBounds&) const = default;

    // Back to the empty box.
    void SetEmpty();
    // True when no minimum is +FLT_MAX, no maximum is -FLT_MAX and min <= max on every axis.
    bool IsValid() const;
    // Grows the box to hold the point / the other box (an invalid other box adds nothing).
    void Include(const EyeVec3& v);
    void Include(const EyeBounds& cOther);
    EyeVec3 GetCenter() const { return (vMin + vMax) * 0.5f; }
    EyeVec3 GetSize() const { return vMax - vMin; }

    // Replaces the box by the axis-aligned box of its eight corners multiplied as row vectors by the
    // 3x3 matrix (no translation) / by the 4x4 matrix (with its translation row). An invalid box is
    // left as it is.
    void Transform(const EyeMatrix3& m);
    void TransformByMatrix(const EyeMatrix4& m);
};

class EyeMatrix3
{
  public:
    // The identity.
    EyeMatrix3() = default;
    // From nine floats in row order.
    explicit EyeMatrix3(const float* pRows);
    EyeMatrix3(const EyeVec3& vRow0, const EyeVec3& vRow1, const EyeVec3& vRow2);

    bool operator==(const EyeMatrix3&) const = default;
    float& operator()(int nRow, int nColumn) { return m_af[3 * nRow + nColumn]; }
    float operator()(int nRow, int nColumn) const { return m_af[3 * nRow + nColumn]; }
    float& operator[](int i) { return m_af[i]; }
    float operator[](int i) const { return m_af[i]; }
    float* Data() { return m_af; }
    const float* Data() const { return m_af; }

    void SetIdentity();
    EyeVec3 GetRow(int nRow) const { return {m_af[3 * nRow], m_af[3 * nRow + 1], m_af[3 * nRow + 2]}; }
    void SetRow(int nRow, const EyeVec3& v);
    void Transpose();

    // M <- R * M for the rotation about the x, y or z axis.
    void RotateX(float fDegrees);
    void RotateY(float fDegrees);
    void RotateZ(float fDegrees);
    // M <- R * M for the rotation about the axis (taken as given: callers pass a unit axis).
    void RotateAxisAngle(const EyeAxisAngle& cRotation);
    // Gram-Schmidt on the rows in order; a row of length 0 becomes zero.
    void Orthonormalize();
    EyeQuaternion ToQuaternion() const;
    EyeAxisAngle ToAxisAngle() const;
    // Replaces the matrix by its inverse; false, matrix unchanged, when a row is all zero.
    bool Invert();
    // A copy passed through Invert (so the matrix itself when it cannot be inverted).
    EyeMatrix3 GetInverse() const
    {
        EyeMatrix3 m = *this;
        m.Invert();
        return m;
    }
    // Answers cOther * this: in row-vector use cOther acts first.
    EyeMatrix3 Multiply(const EyeMatrix3& cOther) const;
    // v * M.
    EyeVec3 TransformVector(const EyeVec3& v) const;

  private:
    float m_af[9]{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

class EyeMatrix4
{
  public:
    // The identity.
    EyeMatrix4() = default;
    // From sixteen floats in row order.
    explicit EyeMatrix4(const float* pRows);
    // The 3x3 matrix in the upper left, no translation.
    explicit EyeMatrix4(const EyeMatrix3& m);

    bool operator==(const EyeMatrix4&) const = default;
    float& operator()(int nRow, int nColumn) { return m_af[4 * nRow + nColumn]; }
    float operator()(int nRow, int nColumn) const { return m_af[4 * nRow + nColumn]; }
    float& operator[](int i) { return m_af[i]; }
    float operator[](int i) const { return m_af[i]; }
    float* Data() { return m_af; }
    const float* Data() const { return m_af; }

    void SetIdentity();
    // The upper-left 3x3 part.
    EyeMatrix3 ToMatrix3() const;
    EyeVec3 GetTranslation() const { return {m_af[12], m_af[13], m_af[14]}; }
    void SetTranslation(const EyeVec3& v);

    // Answers cOther * this: result(r, c) = sum over k of cOther(r, k) * this(k, c).
    EyeMatrix4 Multiply(const EyeMatrix4& cOther) const;
    // M <- R * M; an axis exactly along x, y or z uses the plain rotation about that axis.
    void RotateAxis(const EyeVec3& vAxis, float fDegrees);
    void RotateAxisAngle(const EyeAxisAngle& cRotation);
    // M <- O * M with the orthographic projection O (as glOrtho).
    void Ortho(float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar);
    // Viewing transform: a point is moved by -eye, turned into the view frame, then transformed by
    // the former M.
    void LookAt(const EyeVec3& vEye, const EyeVec3& vTarget, const EyeVec3& vUp);
    // Gram-Schmidt on the x, y, z parts of rows 0 to 2; column 3 and row 3 stay.
    void Orthonormalize();
    EyeQuaternion ToQuaternion() const;
    EyeAxisAngle ToAxisAngle() const;
    // Replaces the matrix by its inverse; false, matrix unchanged, when a row is all zero.
    bool Invert();

    // p * M with w = 1 (translation applied, no projective divide).
    EyeVec3 TransformPoint(const EyeVec3& p) const;
    // v * M without the translation row.
    EyeVec3 TransformVector(const EyeVec3& v) const;

  private:
    float m_af[16]{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};
