// The tree window's own share of the mouse, before the display system's routing: a right press on
// the level-of-detail gauge or on the wind gauge opens their menus, the light button in the top right
// corner opens the light menu, a click on the message badge opens the message list, and the wheel
// with N held scales the drawn normals.
#include "render/TreeWindow.h"

#include "eye/EyeMouseState.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"

#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace
{
// Side of the corner buttons in window pixels.
float CornerSide()
{
    // The display scale, as the overlay draws with it.
    const float s = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    return std::trunc(65.0f * s);
}

bool Inside(const SOverlayRect& r, float x, float y)
{
    return !r.IsEmpty() && x > r.m_fLeft && x < r.m_fRight && y > r.m_fBottom && y < r.m_fTop;
}
} // namespace

bool CTreeWindow::IsOverMessageBadge(float x, float y) const
{
    return Inside(m_rMessageBadge, x, y);
}

bool CTreeWindow::IsOverCornerLightButton(float x, float y) const
{
    const float c = CornerSide();
    return x > float(m_nWidth) - c && y > float(m_nHeight) - c;
}

void CTreeWindow::ShowMessageDialog()
{
    if (m_pMessageDialog == nullptr)
        return;
    RefreshMessages();
    const QPoint cCursor = QCursor::pos();
    m_pMessageDialog->move(cCursor.x() - m_pMessageDialog->width() / 2,
                           cCursor.y() - m_pMessageDialog->height() / 2);
    m_pMessageDialog->show();
    m_pMessageDialog->raise();
}

bool CTreeWindow::WindowMouseDown(EyeMouseState* pMouse)
{
    const float x = float(pMouse->GetX()), y = float(pMouse->GetY());
    const bool bRight = pMouse->GetMode() == 2;
    const bool bLeft = pMouse->GetMode() == 0;
    CTreeModel& rModel = m_cTreeModel;
    // The level-of-detail gauge: its menu from a right press or from its round button.
    if (rModel.m_bLodEnabled && rModel.m_nLodCount > 1 && !rModel.m_bLightmapRenderMode &&
        Inside(m_rLodSliderArea, x, y) && (bRight || (bLeft && m_rLodMenuButton.Contains(x, y))))
    {
        m_bLodThumbDragging = false;
        ShowLodMenu();
        return true;
    }
    // The wind gauge's menu.
    if (bRight && rModel.IsFanWindActive() && Inside(m_rWindWidget, x, y))
    {
        StopWindGaugeDrags();
        SlotNewWindMenu();
        return true;
    }
    // The light button in the top right corner takes every press but a left one; a right press opens
    // the light menu.
    if (!bLeft && IsOverCornerLightButton(x, y) && !(rModel.IsFanWindActive() && Inside(m_rWindWidget, x, y)))
    {
        if (bRight)
            ShowLightMenu();
        return true;
    }
    // A press on the message badge waits for its release.
    if (bLeft && IsOverMessageBadge(x, y))
        return true;
    return false;
}

bool CTreeWindow::WindowMouseUp(EyeMouseState* pMouse)
{
    const float x = float(pMouse->GetX()), y = float(pMouse->GetY());
    if (pMouse->GetMode() == 0 && m_bMessageBadgeHovered && IsOverMessageBadge(x, y))
    {
        ShowMessageDialog();
        return true;
    }
    return false;
}

bool CTreeWindow::WindowMouseMove(EyeMouseState* pMouse)
{
    const bool bBefore = m_bMessageBadgeHovered;
    m_bMessageBadgeHovered = IsOverMessageBadge(float(pMouse->GetX()), float(pMouse->GetY()));
    return m_bMessageBadgeHovered != bBefore;
}

bool CTreeWindow::WindowMouseWheel(int32_t nDelta)
{
    if (g_pSysApp == nullptr || !g_pSysApp->IsKeyDown('N'))
        return false;
    EyeProperty* pScale = m_vProperties[ePropNormalsScale];
    pScale->SetReal(std::max(0.01, pScale->GetReal() + double(nDelta) * 0.001));
    EyePropertyContainer::Update();
    m_cTreeModel.SetDrawFlags(m_cTreeModel.m_uiDrawFlags | 256u);
    RequestRedraw();
    return true;
}

void CTreeWindow::RotateObjectByDrag(EyeTransform* pObject, const EyeVec3& vLocalPoint, float dx, float dy,
                                     bool bShift)
{
    if (pObject == nullptr)
        return;
    if (std::fabs(dx) > std::fabs(dy))
        dy = 0.0f;
    else
        dx = 0.0f;
    EyeMatrix4 cMatrix;
    pObject->GetMatrix(cMatrix);
    EyeMatrix4 cYaw;
    cYaw.RotateAxis(EyeVec3(0.0f, 0.0f, 1.0f), dx * (bShift ? 2.0f : 1.0f));
    const EyeVec3 p = cMatrix.TransformPoint(vLocalPoint);
    EyeVec3 vAxis(p.y, -p.x, 0.0f);
    EyeMatrix4 cPitch;
    const float fLength = std::sqrt(vAxis.x * vAxis.x + vAxis.y * vAxis.y);
    if (fLength > 0.0f)
        cPitch.RotateAxis(vAxis * (1.0f / fLength), dy * 0.25f);
    // The object's own transform first, then the yaw, then the pitch (row vectors).
    pObject->SetFromMatrix(cPitch.Multiply(cYaw.Multiply(cMatrix)));
}

bool CTreeWindow::WindowDrag(EyeMouseState* pMouse, EyeVec2 vDelta)
{
    if (g_pSysApp == nullptr)
        return false;
    const bool bShift = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
    CTreeModel& rModel = m_cTreeModel;
    EyeDisplayObject* pWind = GetFanObject(rModel.m_pFan);
    // Each drag is one undo step of the object it turns or changes.
    if (pMouse->IsNavigating(0) && g_pSysApp->IsKeyDown('V') && rModel.m_pLight != nullptr)
    {
        RecordDragUndo(rModel.m_pLight, "Light direction");
        RotateObjectByDrag(rModel.m_pLight, EyeVec3(0.0f, 0.0f, -1.0f), vDelta.x, vDelta.y, bShift);
    }
    else if (pMouse->IsNavigating(0) && g_pSysApp->IsKeyDown('G') && pWind != nullptr)
    {
        RecordDragUndo(rModel.m_pFan, "Wind direction");
        RotateObjectByDrag(pWind, EyeVec3(1.0f, 0.0f, 0.0f), vDelta.x, vDelta.y, bShift);
    }
    else if (pMouse->IsNavigating(1) && g_pSysApp->IsKeyDown('G') && rModel.m_pFan != nullptr)
    {
        EyeProperty* pStrength = rModel.m_pFan->FindProperty("Settings:Strength");
        if (pStrength == nullptr)
            return false;
        RecordDragUndo(rModel.m_pFan, "Wind strength");
        pStrength->SetReal(pStrength->GetReal() + double(vDelta.y) * 0.0025);
        rModel.m_pFan->EyePropertyContainer::Update();
    }
    else
        return false;
    m_p3dDisplaySystem->m_bClickWithoutDrag = false;
    RequestRedraw();
    return true;
}

bool CTreeWindow::IsSpaceNavigation() const
{
    return m_p3dDisplaySystem->IsSpaceNavigation();
}

bool CTreeWindow::IsBendActive(const CEditTools& rTools)
{
    const bool bSpace = g_pSysApp != nullptr && g_pSysApp->IsSpaceDown();
    return rTools.HasCurrentBend() && !rTools.IsBendDragging() && !bSpace;
}

bool CTreeWindow::IsBendFocusActive()
{
    const CEditTools& rTools = *m_p3dDisplaySystem->GetEditTools();
    if (rTools.IsBendDragging())
    {
        // The bent branch shows at full strength while it moves.
        m_fFadeEndTime = -1.0f;
        m_fFadeStart = m_fFadeTarget = m_fFadeValue = 1.0f;
        return true;
    }
    const bool bSpace = g_pSysApp != nullptr && g_pSysApp->IsSpaceDown();
    return rTools.HasCurrentBend() && !bSpace;
}

float CTreeWindow::GetDrawDimming()
{
    return IsBendFocusActive() ? 0.35f * (1.0f - m_fFadeValue) : 0.0f;
}

void CTreeWindow::StartTreeFade(bool bPinned)
{
    const float fNow = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f;
    m_fFadeStart = m_fFadeValue;
    m_fFadeTarget = bPinned ? 0.0f : 1.0f;
    m_fFadeEndTime = fNow + 0.25f;
    RequestRedraw();
}

namespace
{
// Inside or on the edge of the triangle abc.
bool InTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy)
{
    const auto Side = [](float x0, float y0, float x1, float y1, float x2, float y2)
    { return (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0); };
    const float d1 = Side(ax, ay, bx, by, px, py), d2 = Side(bx, by, cx, cy, px, py),
                d3 = Side(cx, cy, ax, ay, px, py);
    const bool bNegative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
    const bool bPositive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
    return !(bNegative && bPositive);
}
} // namespace

bool CTreeWindow::SelectFromLightmapPreview(float x, float y, bool bControl)
{
    CTreeModel& rModel = m_cTreeModel;
    if (!rModel.m_bLightmapRenderMode || !IsOverlayShown())
        return false;
    float B = 0.0f, C = 0.0f;
    GetLightmapPreviewSquare(float(m_nWidth), float(m_nHeight),
                             float(m_vProperties[ePropLightmapView]->GetReal()), B, C);
    const float P = C - B;
    const std::vector<float>& vUv = rModel.m_vLightmapTriangles;
    const std::vector<EyeSandboxIcon*>& vOwners = rModel.m_vLightmapTriangleOwners;
    const size_t nTriangles = std::min(vUv.size() / 6, vOwners.size());
    for (size_t t = 0; t < nTriangles; ++t)
    {
        const float* u = &vUv[t * 6];
        if (!InTriangle(x, y, B + P * u[0], B + P * u[1], B + P * u[2], B + P * u[3], B + P * u[4],
                        B + P * u[5]))
            continue;
        EyeSandboxIcon* pOwner = vOwners[t];
        if (pOwner == nullptr)
            return false;
        if (!bControl && g_pSysApp != nullptr)
            g_pSysApp->SetAllSelected(false);
        EyeSandboxIcon* pTarget = pOwner;
        if (GetEditMode() == 0)
            if (CNode* pNode = dynamic_cast<CNode*>(pOwner))
                if (pNode->GetGenerator() != nullptr)
                    pTarget = pNode->GetGenerator();
        pTarget->SetSelected(true);
        if (g_pSysApp != nullptr)
            g_pSysApp->SelectionChanged(false);
        m_bLightmapPicking = true;
        RequestRedraw();
        return true;
    }
    return false;
}
