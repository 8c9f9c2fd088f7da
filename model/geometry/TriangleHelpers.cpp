#include "model/geometry/TriangleHelpers.h"

EyeVec3 ClosestPointOnTriangle(const EyeVec3& a, const EyeVec3& b, const EyeVec3& c, const EyeVec3& p)
{
    const EyeVec3 ab = b - a;
    const EyeVec3 ac = c - a;

    // Corner region of a.
    const EyeVec3 ap = p - a;
    const float d1 = ab.Dot(ap);
    const float d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;

    // Corner region of b.
    const EyeVec3 bp = p - b;
    const float d3 = ab.Dot(bp);
    const float d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;

    // Edge region of ab.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));

    // Corner region of c.
    const EyeVec3 cp = p - c;
    const float d5 = ab.Dot(cp);
    const float d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;

    // Edge region of ac.
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));

    // Edge region of bc.
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));

    // Face region: barycentric projection.
    const float s = va + vb + vc;
    return a + ab * (vb / s) + ac * (vc / s);
}

bool IsPointInTriangle(const EyeVec3& p, const EyeVec3& a, const EyeVec3& b, const EyeVec3& c)
{
    if (a == b || b == c || a == c)
        return false;

    // Same side of each edge as the opposite corner; zero counts, so the border is inside.
    const EyeVec3 cb = c - b;
    if (cb.Cross(a - b).Dot(cb.Cross(p - b)) < 0.0f)
        return false;
    const EyeVec3 ca = c - a;
    if (ca.Cross(b - a).Dot(ca.Cross(p - a)) < 0.0f)
        return false;
    const EyeVec3 ba = b - a;
    return ba.Cross(c - a).Dot(ba.Cross(p - a)) >= 0.0f;
}
