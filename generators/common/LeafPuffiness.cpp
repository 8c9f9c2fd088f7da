/*
 * Bends the shading frames of a run of vertices in two passes: the first gathers their bounding
 * box, the second turns each vertex's frame vectors towards the direction from the box centre to
 * that vertex. Positions are only read. The turn grows with the distance from the centre, measured
 * against the box's largest side.
 */
#include "generators/common/LeafPuffiness.h"

#include "model/geometry/Skin.h"

#include <algorithm>
#include <cmath>

namespace
{
// v turned about the unit axis by the angle whose cosine and sine are given (Rodrigues).
EyeVec3 TurnAbout(const EyeVec3& v, const EyeVec3& a, float c, float s)
{
    return v * c + a.Cross(v) * s + a * (a.Dot(v) * (1.0f - c));
}
} // namespace

void PuffNormalsFromCenter(float fAmount, CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount)
{
    if (uiCount == 0 || uiFirst >= rSkin.m_uiNumVertices)
        return;
    const uint32_t uiEnd = std::min(uiFirst + uiCount, rSkin.m_uiNumVertices);
    EyeBounds cBox;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
        cBox.Include(rSkin.m_pVertices[i].m_vPosition);
    const EyeVec3 c = cBox.IsValid() ? cBox.GetCenter() : EyeVec3();
    const EyeVec3 e = cBox.IsValid() ? cBox.GetSize() : EyeVec3();
    // A box whose largest side is 4 gives R = 1: with an amount of 1, a vertex 0.5 from the centre
    // turns halfway and one at 1 or beyond turns fully.
    const float R = std::max({e.x, e.y, e.z}) * 0.25f;
    if (R == 0.0f)
        return;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        const EyeVec3 d = v.m_vPosition - c;
        const float fDistance = d.Length();
        if (fDistance == 0.0f)
            continue;
        const EyeVec3 u = d * (1.0f / fDistance);
        const EyeVec3 n = v.m_vNormal;
        EyeVec3 a = n.Cross(u);
        if (a.Length() != 0.0f)
            a.Normalize();
        const float fLengths = u.Length() * n.Length();
        float fAngle = 0.0f;
        if (fLengths != 0.0f)
        {
            const float k = u.Dot(n) / fLengths;
            // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
            fAngle = k >= 1.0f ? 0.0f : k <= -1.0f ? 3.14159265f : std::acos(k);
        }
        const float t = std::clamp(fDistance / R * fAmount, 0.0f, 1.0f);
        const float fTurn = t * fAngle;
        // A normal parallel or opposite to the outward direction gives no axis to turn about, so
        // it stays as it is.
        if (fTurn == 0.0f || a.Length() == 0.0f)
            continue;
        const float fCos = std::cos(fTurn);
        const float fSin = std::sin(fTurn);
        v.m_vNormal = TurnAbout(v.m_vNormal, a, fCos, fSin);
        v.m_vBinormal = TurnAbout(v.m_vBinormal, a, fCos, fSin);
        v.m_vTangent = TurnAbout(v.m_vTangent, a, fCos, fSin);
    }
}
