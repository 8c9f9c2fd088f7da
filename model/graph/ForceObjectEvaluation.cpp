// Force evaluation: the vector a force gives one point a generator places, and the attenuation over
// the distance from the force. Called from the workers of a generator pass: reads the properties and
// the members the force's compute and per-compute preparation cached, and writes only its result.
#include "model/graph/ForceObject.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTransform.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// v normalised, or v unchanged when its length is 0.
EyeVec3 Unit(const EyeVec3& v)
{
    const float fLength = v.Length();
    return fLength != 0.0f ? v / fLength : v;
}

// A direction given in a frame's axes, in scene space.
EyeVec3 MapThrough(const EyeVec3& d, const EyeMatrix3& m)
{
    return m.GetRow(0) * d.x + m.GetRow(1) * d.y + m.GetRow(2) * d.z;
}

float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    return std::acos(std::clamp(a.Dot(b) / fLengths, -1.0f, 1.0f));
}
} // namespace

float CForceObject::Attenuate(bool bAlign, float fDistance, bool bNoneGivesZero) const
{
    const EyeProperty* pType = bAlign ? m_pAlignTypeProperty : m_pAttenuationTypeProperty;
    const int32_t nType = pType != nullptr ? const_cast<EyeProperty*>(pType)->GetInt() : eAttenuationNone;
    const float fStart = bAlign ? m_fAlignFalloffStart : m_fFalloffStart;
    const float fEnd = bAlign ? m_fAlignFalloffEnd : m_fFalloffEnd;
    const float fSpan = fEnd - fStart;
    // A span of 0 is a step at the end distance.
    const float t = fSpan != 0.0f ? (fDistance - fStart) / fSpan : (fDistance > fEnd ? 1.0f : -1.0f);
    switch (nType)
    {
    case eAttenuationNone:
        return bNoneGivesZero ? 0.0f : 1.0f;
    case eAttenuationLinear:
        return t < 0.0f ? 1.0f : 1.0f - std::min(1.0f, t);
    case eAttenuationQuadratic:
    {
        if (t < 0.0f)
            return 1.0f;
        const float u = 1.0f - std::min(1.0f, t);
        return u * u;
    }
    case eAttenuationHard:
        return fDistance > fEnd ? 0.0f : 1.0f;
    default:
        return 1.0f;
    }
}

void CForceObject::ApplyForce(int32_t nAlign, int32_t nAxis, float fStrength, const EyeVec3& vReference,
                              const EyeMatrix3& matAlignFrame, const EyeVec3& vPoint,
                              const EyeMatrix3& matPointFrame, const EyeVec3& vTarget,
                              const EyeVec3& vCrossAxis, EyeVec3& rvOut, int32_t nBehavior)
{
    // The answer is added into the caller's vector on every way out (callers sum several forces,
    // some onto a direction they already hold); a force that does nothing adds zero.
    struct SAddOnReturn
    {
        EyeVec3& m_rOut;
        EyeVec3 m_vResult;
        ~SAddOnReturn() { m_rOut += m_vResult; }
    } sAnswer{rvOut, EyeVec3()};
    EyeVec3& rvResult = sAnswer.m_vResult;
    const bool bAlign = nAlign != 0;
    float s = fStrength;

    // Animation along the timeline.
    if (m_pTreeModel != nullptr && m_pTreeModel->m_sTimelineData.m_bForces && m_uiAnimationDuration != 0 &&
        m_pProfileProperty != nullptr)
    {
        const uint32_t f = m_pTreeModel->m_sTimelineData.m_uiCurrentFrame;
        const uint32_t uiStart = m_uiAnimationStart;
        const uint32_t d = m_uiAnimationDuration;
        float u = 0.0f;
        if (f >= uiStart + d)
            u = 1.0f;
        else if (f > uiStart)
            u = static_cast<float>(f - uiStart) / static_cast<float>(d);
        s *= EvaluateCurve(&m_pProfileProperty->GetProfileSpline(), u);
    }

    // Containers: the strongest include container that holds the point, the weakest exclude one.
    if (!m_vIncludeForces.empty())
    {
        float w = 0.0f;
        for (size_t i = 0; i < m_vIncludeForces.size() && w < 1.0f; ++i)
            w = std::max(w, std::clamp(m_vIncludeForces[i]->GetContainerWeight(vPoint), 0.0f, 1.0f));
        s *= w;
    }
    if (!m_vExcludeForces.empty())
    {
        float w = 1.0f;
        for (size_t i = 0; i < m_vExcludeForces.size() && w > 0.0f; ++i)
            w = std::min(w, 1.0f - std::clamp(m_vExcludeForces[i]->GetContainerWeight(vPoint), 0.0f, 1.0f));
        s *= w;
    }

    if (!IsForceEnabled() || (s == 0.0f && !bAlign))
        return;

    const int32_t nType = GetForceType();
    const int nRow = std::clamp(nAxis, 0, 2);
    if (nType == eForceGeometry)
    {
        if (nBehavior < 0 || static_cast<size_t>(nBehavior) >= m_vBehaviors.size())
        {
            // Once per compute: a force without rows is asked for every point of every bound generator.
            if (!m_bBehaviorReported.exchange(true))
                EyePrintf(g_pSysApp, "<error>[INTERNAL] behavior index out of bounds.\n");
            return;
        }
        const int32_t nAction = m_vBehaviors[static_cast<size_t>(nBehavior)].m_nForceAction;
        if (nAction == eForceActionAvoid)
            ApplyAvoid(bAlign, nRow, s, vPoint, matPointFrame, rvResult);
        else if (nAction == eForceActionAttract)
            ApplyAttract(bAlign, nRow, s, vPoint, matPointFrame, vCrossAxis, rvResult);
        return;
    }

    if (m_vIncludeForces.empty() && m_vExcludeForces.empty())
        s *= Attenuate(bAlign, (m_vPosition - vPoint).Length(), false);
    if (!bAlign)
        s *= GetStrength();

    const EyeVec3 a = matPointFrame.GetRow(nRow);
    const EyeVec3& d = m_vDirection;
    switch (nType)
    {
    case eForceDirection:
    case eForceSeasonWind:
        rvResult = Unit(d) * s;
        break;
    case eForceMagnet:
        rvResult = Unit(m_vPosition - vPoint) * s;
        break;
    case eForceGnarl:
        rvResult = Unit(a.Cross(d)) * s;
        break;
    case eForceTwist:
    {
        const EyeVec3 t = MapThrough(d, matAlignFrame);
        rvResult = Unit(a.Cross(t)) * ((1.0f - std::fabs(a.Dot(t))) * s);
        break;
    }
    case eForceCurl:
        rvResult = Unit(a.Cross(MapThrough(m_vSideAxis, matPointFrame))) * s;
        break;
    case eForcePlanar:
        if (!bAlign)
            rvResult = Unit(a - d * d.Dot(a)) * s;
        else
        {
            const EyeVec3 p = matAlignFrame.GetRow(nRow);
            EyeVec3 w = p.Cross(d);
            if (w.Length() == 0.0f)
                rvResult = a * s;
            else
            {
                w.Normalize();
                rvResult = (AngleBetween(w, a) < AngleBetween(-w, a) ? w : -w) * s;
            }
        }
        break;
    case eForceReturn:
        rvResult = Unit(vTarget) * s;
        break;
    case eForceSeasonLight:
        rvResult = Unit(m_vPosition - vReference) * s;
        break;
    case eForceKnockout:
        // The force strength scales the knockout share like every other type's push; a combined
        // strength of 1 knocks out everything but the exact opposite of the force direction.
        rvResult.x = (d.Dot(vTarget) + 1.0f) / 2.0f > 1.0f - std::clamp(s, 0.0f, 1.0f) ? 1.0f : 0.0f;
        break;
    default:
        if (!m_bTypeReported.exchange(true))
            EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Invalid force type.\n", GetName().c_str());
        break;
    }
}

void CForceObject::ApplyAttract(bool bAlign, int32_t nAxis, float s, const EyeVec3& vPoint,
                                const EyeMatrix3& matPointFrame, const EyeVec3& vCrossAxis, EyeVec3& rvResult)
{
    if (!bAlign)
        s *= GetStrength();
    EyeVec3 c;
    float r = 0.0f;
    if (!FindClosestPoint(vPoint, c, r))
        return;
    const float k = Attenuate(bAlign, r, false) * s;
    const EyeVec3 vToSurface = Unit(c - vPoint);
    if (!bAlign)
    {
        rvResult = vToSurface * k;
        return;
    }
    EyeVec3 v = Unit(vCrossAxis.Cross(vToSurface));
    if (matPointFrame.GetRow(nAxis).Dot(v) < 0.0f)
        v = -v;
    rvResult = v * k;
}

void CForceObject::ApplyAvoid(bool bAlign, int32_t nAxis, float s, const EyeVec3& vPoint,
                              const EyeMatrix3& matPointFrame, EyeVec3& rvResult)
{
    if (!bAlign)
        s *= GetStrength();
    if (s < 0.0f)
        return;
    EyeVec3 c;
    float r = 0.0f;
    if (!FindClosestPoint(vPoint, c, r))
        return;
    const float k = Attenuate(bAlign, r, false) * s;
    const EyeVec3 e = Unit(vPoint - c);
    if (bAlign)
    {
        rvResult = e * k;
        return;
    }
    const EyeVec3 a = matPointFrame.GetRow(nAxis);
    const float u = a.Dot(e);
    if (u > 0.0f)
        return;
    // The growth axis slid along the surface: point + a projected onto the plane through the point
    // with normal e, relative to the point.
    const EyeVec3 vAlong = a - e * e.Dot(a);
    rvResult = Unit(vAlong) * (-u * k);
}

bool CForceObject::PrepareCompute()
{
    // The world frame of the force's origin and axes.
    EyeMatrix4 matWorld;
    GetMatrix(matWorld);
    m_vPosition = matWorld.TransformPoint(EyeVec3(0.0f, 0.0f, 0.0f));
    m_vDirection = (matWorld.TransformPoint(EyeVec3(0.0f, 0.0f, -1.0f)) - m_vPosition).Normalized();
    m_vSideAxis = (matWorld.TransformPoint(EyeVec3(-1.0f, 0.0f, 0.0f)) - m_vPosition).Normalized();

    m_vIncludeForces.clear();
    m_vExcludeForces.clear();
    if (m_pTreeModel != nullptr)
    {
        ResolveContainerForces(m_pTreeModel->m_vForces, m_pIncludeContainersProperty->GetString(),
                               m_vIncludeForces, this);
        ResolveContainerForces(m_pTreeModel->m_vForces, m_pExcludeContainersProperty->GetString(),
                               m_vExcludeForces, this);
    }
    m_bHasIncludeForces = !m_vIncludeForces.empty();
    m_bHasExcludeForces = !m_vExcludeForces.empty();
    m_bBehaviorReported = false;
    m_bTypeReported = false;

    CollectBehaviors(m_vBehaviors);
    if (GetForceType() != eForceGeometry)
        return false;
    if (m_bGeometryDirty)
    {
        PrepareMeshAsset();
        PrepareGeometryScene();
    }
    return m_eSource == eForceSourceGenerators;
}
