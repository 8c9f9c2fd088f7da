#include "render/ScreenSpaceTranslation.h"

#include "eye/EyeDisplayObject.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Node.h"
#include "platform/OpenGL.h"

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

void RecordUndo(EyeBase* pObject)
{
    if (g_pSysApp != nullptr && pObject != nullptr)
        g_pSysApp->AddUndo(pObject, "screen space translation", false);
}

// A control point sits at its position and moves through its owner's curve; other objects through
// their transform.
EyeVec3 PositionOf(EyeDisplayObject* pObject)
{
    if (const CControlPoint* pPoint = dynamic_cast<const CControlPoint*>(pObject))
        return pPoint->m_vPosition;
    return pObject->GetTranslation();
}

void MoveObject(EyeDisplayObject* pObject, const EyeVec3& vPosition)
{
    if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject))
        pPoint->MoveTo(vPosition);
    else
        pObject->SetTranslation(vPosition);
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
    m_vEntries.clear();
    // The first point of a curve never moves, and a drag that holds it moves nothing.
    for (EyeDisplayObject* pObject : vObjects)
        if (const CControlPoint* pPoint = dynamic_cast<const CControlPoint*>(pObject);
            pPoint != nullptr && !pPoint->CanTranslate())
        {
            Clear();
            return;
        }
    m_bActive = true;
    m_bChangeBegun = false;
    m_vObjects = vObjects;
    for (EyeDisplayObject* pObject : vObjects)
    {
        // An anchor carries its two handles along.
        if (const CControlPoint* pPoint = dynamic_cast<const CControlPoint*>(pObject);
            pPoint != nullptr && pPoint->m_eKind == CControlPoint::eAnchor)
            for (CControlPoint* pHandle : {pPoint->m_pPrevPoint, pPoint->m_pNextPoint})
                if (pHandle != nullptr && pHandle->m_eKind != CControlPoint::eAnchor)
                    m_vEntries.push_back({pHandle, PositionOf(pHandle)});
        m_vEntries.push_back({pObject, PositionOf(pObject)});
    }
}

void CScreenSpaceTranslation::BeginChange()
{
    // The undo steps wait for the first move: a press that lets go where it was pressed edits nothing.
    if (m_bChangeBegun)
        return;
    m_bChangeBegun = true;
    for (EyeDisplayObject* pObject : m_vObjects)
    {
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject))
        {
            // The curve's node is what changes: it takes the undo step and refits its curve.
            if (pPoint->m_pOwnerNode != nullptr)
            {
                pPoint->m_pOwnerNode->MarkHandDrawnForRefit();
                RecordUndo(pPoint->m_pOwnerNode);
            }
            if (pPoint->m_eKind != CControlPoint::eAnchor)
                RecordUndo(pPoint);
        }
        else
        {
            // As a gizmo drag: the object starts its manipulation and may keep the undo step itself.
            pObject->OnManipulationBegin();
            if (pObject->RecordsManipulationUndo())
                RecordUndo(pObject);
        }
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
    BeginChange();
    for (const SEntry& rEntry : m_vEntries)
        MoveObject(rEntry.m_pObject, rEntry.m_vStart + vDelta);
}

void CScreenSpaceTranslation::Clear()
{
    m_bActive = false;
    m_bChangeBegun = false;
    m_vEntries.clear();
    m_vObjects.clear();
}
