#include "render/ScreenSpaceTranslation.h"

#include "eye/EyeDisplayObject.h"
#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"
#include "eye/ViewState.h"

namespace
{
bool Unproject(const SViewState* v, int32_t x, int32_t y, double dDepth, EyeVec3& rOut)
{
    double a[3] = {};
    if (gluUnProject(double(x), double(y), dDepth, v->m_adModelview, v->m_adProjection, v->m_anViewport,
                     &a[0], &a[1], &a[2]) != GL_TRUE)
        return false;
    rOut = EyeVec3(float(a[0]), float(a[1]), float(a[2]));
    return true;
}
} // namespace

void CScreenSpaceTranslation::Begin(SViewState* pView, int32_t x, int32_t y, float fDepth,
                                    const std::vector<EyeDisplayObject*>& vObjects)
{
    if (!Unproject(pView, x, y, fDepth, m_vGrabPoint))
    {
        Clear();
        return;
    }
    const EyeVec3 vRight(pView->m_afRight[0], pView->m_afRight[1], pView->m_afRight[2]);
    const EyeVec3 vUp(pView->m_afUp[0], pView->m_afUp[1], pView->m_afUp[2]);
    const EyeVec3 n = vRight.Cross(vUp).Normalized();
    m_afPlane[0] = n.x;
    m_afPlane[1] = n.y;
    m_afPlane[2] = n.z;
    m_afPlane[3] = -n.Dot(m_vGrabPoint);
    m_bActive = true;
    m_vEntries.clear();
    for (EyeDisplayObject* pObject : vObjects)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pObject, "screen space translation", false);
        m_vEntries.push_back({pObject, pObject->GetTranslation()});
    }
}

void CScreenSpaceTranslation::Drag(SViewState* pView, int32_t x, int32_t y)
{
    if (m_vEntries.empty())
        return;
    EyeVec3 o, vFar;
    if (!Unproject(pView, x, y, 0.0, o) || !Unproject(pView, x, y, 1.0, vFar))
        return;
    const EyeVec3 u = (vFar - o).Normalized();
    const EyeVec3 n(m_afPlane[0], m_afPlane[1], m_afPlane[2]);
    const float v = n.Dot(u);
    if (v >= 0.0f)
        return;
    const float t = -(n.Dot(o) + m_afPlane[3]) / v;
    if (t < 0.0f)
        return;
    const EyeVec3 vDelta = o + u * t - m_vGrabPoint;
    if (vDelta == EyeVec3())
        return;
    for (const SEntry& rEntry : m_vEntries)
        rEntry.m_pObject->SetTranslation(rEntry.m_vStart + vDelta);
}

void CScreenSpaceTranslation::Clear()
{
    m_bActive = false;
    m_vEntries.clear();
}
