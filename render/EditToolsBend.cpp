// The bend gizmo of the freehand bend tool: where its handles sit on the edit node, what hovering
// and dragging them hands to the node, the bend list's pane operations and the drawing.
#include "render/EditTools.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/Node.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "scene/NodeManipulators.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float c_fRingPixels = 12.0f;
constexpr float c_fSizeOffsetPixels = 20.0f;
constexpr float c_fTwistInner = 40.0f;
constexpr float c_fTwistOuter = 55.0f;
constexpr float c_fTwistHalfArc = 0.3926991f;

bool ToWindow(const SViewState& s, const EyeVec3& p, EyeVec2& rOut)
{
    double x = 0.0, y = 0.0, z = 0.0;
    if (gluProject(p.x, p.y, p.z, s.m_adModelview, s.m_adProjection, s.m_anViewport, &x, &y, &z) != GL_TRUE ||
        z < 0.0 || z > 1.0)
        return false;
    rOut = EyeVec2(float(x), float(y));
    return true;
}

bool MouseRay(const SViewState& s, float x, float y, EyeVec3& rNear, EyeVec3& rFar)
{
    double a[3], b[3];
    if (gluUnProject(x, y, 0.0, s.m_adModelview, s.m_adProjection, s.m_anViewport, &a[0], &a[1], &a[2]) !=
            GL_TRUE ||
        gluUnProject(x, y, 1.0, s.m_adModelview, s.m_adProjection, s.m_anViewport, &b[0], &b[1], &b[2]) !=
            GL_TRUE)
        return false;
    rNear = EyeVec3(float(a[0]), float(a[1]), float(a[2]));
    rFar = EyeVec3(float(b[0]), float(b[1]), float(b[2]));
    return true;
}

float DistanceToSegment(const EyeVec2& p, const EyeVec2& a, const EyeVec2& b)
{
    const EyeVec2 ab = b - a, ap = p - a;
    const float fLength = ab.x * ab.x + ab.y * ab.y;
    const float t = fLength > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / fLength, 0.0f, 1.0f) : 0.0f;
    const EyeVec2 d = p - (a + ab * t);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

EyeVec3 ViewVector(const float* p)
{
    return EyeVec3(p[0], p[1], p[2]);
}
} // namespace

CNode* CEditTools::BendNode() const
{
    CNode* pNode = GetActiveNode();
    return pNode != nullptr && IsBendToolActive() && pNode->SupportsBends() ? pNode : nullptr;
}

float CEditTools::SpineFractionAt(const SViewState& rView, float x, float y) const
{
    CNode* pNode = GetActiveNode();
    EyeVec3 vNear, vFar;
    if (pNode == nullptr || !MouseRay(rView, x, y, vNear, vFar))
        return -1.0f;
    return pNode->GetDistanceToSpine(vNear, vFar);
}

void CEditTools::SetBendCurvature(float fCurvature)
{
    m_fBendCurvature = std::clamp(fCurvature, 0.0f, 1.0f);
}

void CEditTools::SetRotateGizmo(bool bShown)
{
    s_bRotateGizmoShown = bShown;
    RequestRedraw();
}

void CEditTools::UpdateBendGizmo(const SViewState* pView, bool bDragging)
{
    CNode* pNode = BendNode();
    if (m_bReloadBend && pNode != nullptr)
    {
        if (const SBend* pBend = pNode->GetCurrentBend())
        {
            m_fBendStart = pBend->m_fPivot;
            m_fBendEnd = pBend->m_fGrab;
            m_fBendSize = m_fBendEnd - m_fBendStart;
            m_fBendCurvature = pBend->m_fCurvature;
        }
        m_bReloadBend = false;
    }
    if (pNode == nullptr || pView == nullptr)
    {
        ClearBends();
        return;
    }
    const SViewState& s = *pView;
    const EyeVec3 vLook = ViewVector(s.m_afDirection);

    // The bend ring at the bend end, the size handle beside it and the twist arc around it.
    uint32_t uiVisible = 0;
    EyeVec3 vEnd, vBefore;
    if (pNode->FindSpineAt(m_fBendEnd, vEnd, 0))
    {
        uiVisible |= eBendRing | eBendTwist;
        if (!bDragging)
            m_vBendEndPosition = vEnd;
        m_fUnitsPerPixel = CNodeManipulators::UnitsPerPixel(vEnd, s);
        m_vTwistAxis = EyeVec3(0.0f, 0.0f, 1.0f);
        if (pNode->FindSpineAt(m_fBendEnd, vBefore, -1) && (vEnd - vBefore).Length() > 0.0f)
        {
            const EyeVec3 t = (vEnd - vBefore).Normalized();
            EyeVec3 vSide = vLook.Cross(t);
            if (vSide.Length() > 0.0f)
            {
                m_vSizeHandlePosition = vEnd + vSide.Normalized() * (m_fUnitsPerPixel * c_fSizeOffsetPixels);
                uiVisible |= eBendSize;
            }
            EyeVec3 n = t.Cross(vLook);
            if (n.Length() > 0.0f)
                m_vTwistAxis = n.Normalized();
        }
    }
    if (!bDragging)
        m_fBendStart = std::clamp(m_fBendEnd - m_fBendSize, 0.0f, 1.0f);
    EyeVec3 vStart;
    if (pNode->FindSpineAt(m_fBendStart, vStart, 0))
        m_vBendStartPosition = vStart;

    // The region between start and end, projected for the slide handle.
    std::vector<EyeVec3> vRegion;
    pNode->CollectSpineRange(m_fBendStart, std::min(m_fBendEnd, 1.0f), vRegion);
    m_vBendCurve.clear();
    for (const EyeVec3& p : vRegion)
    {
        EyeVec2 w;
        if (ToWindow(s, p, w))
            m_vBendCurve.push_back(w);
    }
    if (!vRegion.empty())
        uiVisible |= eBendSlide;
    if (!m_bBendHandlesShown)
        uiVisible &= eBendSlide;
    m_uiVisibleBendHandles = uiVisible;
    m_bBendGizmoVisible = true;
}

bool CEditTools::BendHover(int32_t x, int32_t y, const SViewState& rView)
{
    const uint32_t uiBefore = m_uiHoveredBendHandle;
    // Control held: the handles hide and the bend end follows the mouse along the branch.
    m_bBendHandlesShown = !(g_pSysApp != nullptr && g_pSysApp->IsControlDown());
    if (!m_bBendHandlesShown && BendNode() != nullptr)
    {
        const float f = SpineFractionAt(rView, float(x), float(y));
        if (f >= 0.0f && f <= 1.0f)
            m_fBendEnd = f;
    }
    UpdateBendGizmo(&rView, false);
    m_uiHoveredBendHandle = 0;
    if (!m_bBendGizmoVisible)
        return uiBefore != 0;
    const EyeVec2 vMouse{float(x), float(y)};
    EyeVec2 vRing, vSize;
    const bool bRing = ToWindow(rView, m_vBendEndPosition, vRing);
    auto Distance = [&](const EyeVec2& a)
    {
        const EyeVec2 d = vMouse - a;
        return std::sqrt(d.x * d.x + d.y * d.y);
    };
    if ((m_uiVisibleBendHandles & eBendSize) != 0 && ToWindow(rView, m_vSizeHandlePosition, vSize) &&
        Distance(vSize) <= 6.0f)
        m_uiHoveredBendHandle = eBendSize;
    else if ((m_uiVisibleBendHandles & eBendRing) != 0 && bRing && Distance(vRing) <= c_fRingPixels + 3.0f)
        m_uiHoveredBendHandle = eBendRing;
    else if ((m_uiVisibleBendHandles & eBendTwist) != 0 && bRing)
    {
        // The arc on the twist axis's side of the ring, between the two radii.
        EyeVec2 vAxis;
        const float fDistance = Distance(vRing);
        if (fDistance >= c_fTwistInner && fDistance <= c_fTwistOuter &&
            ToWindow(rView, m_vBendEndPosition + m_vTwistAxis * (m_fUnitsPerPixel * c_fTwistInner), vAxis))
        {
            const EyeVec2 a = vAxis - vRing, m = vMouse - vRing;
            const float fAngle = std::atan2(a.x * m.y - a.y * m.x, a.x * m.x + a.y * m.y);
            if (std::fabs(fAngle) <= c_fTwistHalfArc)
                m_uiHoveredBendHandle = eBendTwist;
        }
    }
    if (m_uiHoveredBendHandle == 0 && (m_uiVisibleBendHandles & eBendSlide) != 0)
        for (size_t i = 0; i + 1 < m_vBendCurve.size(); i += 2)
            if (DistanceToSegment(vMouse, m_vBendCurve[i], m_vBendCurve[i + 1]) <= 10.0f)
            {
                m_uiHoveredBendHandle = eBendSlide;
                break;
            }
    return true;
}

bool CEditTools::BendBeginDrag(const SViewState& rView, int32_t x, int32_t y)
{
    CNode* pNode = BendNode();
    if (pNode == nullptr)
        return false;
    const float fx = float(x + rView.m_anViewport[0]), fy = float(y + rView.m_anViewport[1]);
    const uint32_t uiHandle = m_uiHoveredBendHandle;
    switch (uiHandle)
    {
    case eBendRing:
    {
        // The drag plane faces the viewer through the ring.
        const EyeVec3 n = ViewVector(rView.m_afRight).Cross(ViewVector(rView.m_afUp)).Normalized();
        m_afBendDragPlane[0] = n.x;
        m_afBendDragPlane[1] = n.y;
        m_afBendDragPlane[2] = n.z;
        m_afBendDragPlane[3] = -n.Dot(m_vBendEndPosition);
        EyeVec3 vPoint;
        if (pNode->FindSpineAt(m_fBendStart, vPoint, 0))
            m_vBendStartPosition = vPoint;
        if (pNode->FindSpineAt(m_fBendEnd, vPoint, 0))
            m_vBendEndPosition = vPoint;
        m_vBendAnchor = m_vBendEndPosition;
        break;
    }
    case eBendSlide:
        m_fSlideReference = SpineFractionAt(rView, fx, fy);
        m_fSlideStart = m_fBendStart;
        m_fSlideEnd = m_fBendEnd;
        break;
    case eBendSize:
        m_fSizeReference = SpineFractionAt(rView, fx, fy);
        m_fSizeEnd = m_fBendEnd;
        break;
    case eBendTwist:
        break;
    default:
        return false;
    }
    m_bFirstDragStep = true;
    m_nDragStartX = x;
    m_nDragStartY = y;
    m_uiActiveBendHandle = uiHandle;
    m_bDragging = true;
    // The node records its own undo step for a bend or a twist; moving the brush is recorded here.
    if (uiHandle != eBendTwist && uiHandle != eBendRing && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pNode, "node manipulation", false);
    return true;
}

bool CEditTools::BendDrag(const SViewState& rView, int32_t x, int32_t y)
{
    CNode* pNode = BendNode();
    if (pNode == nullptr)
        return false;
    const float fx = float(x + rView.m_anViewport[0]), fy = float(y + rView.m_anViewport[1]);
    switch (m_uiActiveBendHandle)
    {
    case eBendRing:
    {
        EyeVec3 vNear, vFar;
        if (!MouseRay(rView, fx, fy, vNear, vFar))
            return true;
        const EyeVec3 n(m_afBendDragPlane[0], m_afBendDragPlane[1], m_afBendDragPlane[2]);
        const EyeVec3 d = (vFar - vNear).Normalized();
        const float fFacing = n.Dot(d);
        if (std::fabs(fFacing) < 1e-6f)
            return true;
        const EyeVec3 vTarget = vNear + d * (-(n.Dot(vNear) + m_afBendDragPlane[3]) / fFacing);
        const bool bStretch = g_pSysApp != nullptr && g_pSysApp->IsSpaceDown();
        pNode->ApplyBendAt(m_fBendStart, m_fBendEnd, m_vBendAnchor, vTarget, m_bFirstDragStep,
                           m_fBendCurvature, bStretch);
        if (m_bFirstDragStep && g_pSysApp != nullptr)
            g_pSysApp->UpdateFreehandPanel();
        m_bFirstDragStep = false;
        UpdateBendGizmo(&rView, true);
        break;
    }
    case eBendSlide:
    {
        const float f = SpineFractionAt(rView, fx, fy);
        if (f < 0.0f)
            return true;
        const float fWidth = m_fSlideEnd - m_fSlideStart;
        float fStart = m_fSlideStart + (f - m_fSlideReference);
        float fEnd = m_fSlideEnd + (f - m_fSlideReference);
        if (fStart < 0.0f)
        {
            fStart = 0.0f;
            fEnd = fWidth;
        }
        if (fEnd > 1.0f)
        {
            fEnd = 1.0f;
            fStart = 1.0f - fWidth;
        }
        m_fBendStart = fStart;
        m_fBendEnd = fEnd;
        UpdateBendGizmo(&rView, true);
        break;
    }
    case eBendSize:
    {
        if (g_pSysApp != nullptr && g_pSysApp->IsSpaceDown())
        {
            // Space: the curvature follows the vertical mouse movement instead of the size.
            SetBendCurvature(m_fBendCurvature - float(y - m_nDragStartY) * m_fUnitsPerPixel * 0.01f);
            m_nDragStartY = y;
            break;
        }
        const float f = SpineFractionAt(rView, fx, fy);
        if (f < 0.0f)
            return true;
        m_fBendSize = std::clamp(f - m_fSizeReference + (m_fSizeEnd - m_fBendStart), 0.0f, 1.0f);
        m_fBendEnd = m_fBendStart + m_fBendSize;
        UpdateBendGizmo(&rView, true);
        break;
    }
    case eBendTwist:
    {
        // One degree of twist per pixel along the screen's horizontal.
        const float fAmount = float(x - m_nDragStartX);
        pNode->ApplyBendSpan(m_fBendStart, m_fBendEnd, fAmount, m_bFirstDragStep, m_fBendCurvature);
        m_bFirstDragStep = false;
        UpdateBendGizmo(&rView, true);
        break;
    }
    default:
        return false;
    }
    RequestRedraw();
    return true;
}

void CEditTools::StepBendIndex(int32_t nStep)
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr)
        return;
    pNode->SetCurrentBend(std::clamp(pNode->GetCurrentBendIndex() + nStep, 0, pNode->GetBendCount()));
    m_bReloadBend = true;
    RequestRedraw();
}

void CEditTools::ClearNodeBends()
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr)
        return;
    m_bReloadBend = true;
    pNode->ClearBends();
    RequestRedraw();
}

std::string CEditTools::GetBendIndexText() const
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr || !pNode->SupportsBends())
        return "- None -";
    const int32_t nCount = pNode->GetBendCount();
    if (nCount <= 0)
        return "No bends";
    char szText[64];
    std::snprintf(szText, sizeof(szText), "Bend: %d of %d", pNode->GetCurrentBendIndex(), nCount);
    return szText;
}

void CEditTools::DrawBendGizmo(const SViewState& rView)
{
    CNode* pNode = BendNode();
    if (pNode == nullptr)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glUseProgram(0);
    // The region: a black outline under a light line, growing dots toward the end.
    const bool bSlideHovered = m_uiHoveredBendHandle == eBendSlide || m_uiActiveBendHandle == eBendSlide;
    const float fEnd = std::min(m_fBendEnd, 1.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(5.0f);
    pNode->SmoothSpineRange(m_fBendStart, fEnd, m_fBendCurvature, 2.0f, 15.0f, true);
    if (bSlideHovered)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(0.8f, 0.9f, 1.0f, 1.0f);
    glLineWidth(1.0f);
    pNode->SmoothSpineRange(m_fBendStart, fEnd, m_fBendCurvature, 1.0f, 12.0f, bSlideHovered);
    glPointSize(18.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex3f(m_vBendStartPosition.x, m_vBendStartPosition.y, m_vBendStartPosition.z);
    glEnd();
    glPointSize(10.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex3f(m_vBendStartPosition.x, m_vBendStartPosition.y, m_vBendStartPosition.z);
    glEnd();

    const EyeVec3 vRight = ViewVector(rView.m_afRight).Normalized(),
                  vUp = ViewVector(rView.m_afUp).Normalized();
    auto Colour = [&](uint32_t uiHandle)
    {
        if (m_uiHoveredBendHandle == uiHandle || m_uiActiveBendHandle == uiHandle)
            glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        else
            glColor4f(0.3f, 0.8f, 1.0f, 1.0f);
    };
    glLineWidth(2.0f);
    if ((m_uiVisibleBendHandles & eBendRing) != 0)
    {
        // The ring faces the viewer around the bend end.
        Colour(eBendRing);
        const float r = m_fUnitsPerPixel * c_fRingPixels;
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 32; ++i)
        {
            const float a = float(i) * 6.2831853f / 32.0f;
            const EyeVec3 p = m_vBendEndPosition + vRight * (r * std::cos(a)) + vUp * (r * std::sin(a));
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
    if ((m_uiVisibleBendHandles & eBendSize) != 0)
    {
        Colour(eBendSize);
        glPointSize(9.0f);
        glBegin(GL_POINTS);
        glVertex3f(m_vSizeHandlePosition.x, m_vSizeHandlePosition.y, m_vSizeHandlePosition.z);
        glEnd();
    }
    if ((m_uiVisibleBendHandles & eBendTwist) != 0)
    {
        // The twist arc on the side the twist axis points to, between the two radii.
        Colour(eBendTwist);
        const EyeVec3 vSide = m_vTwistAxis.Cross(ViewVector(rView.m_afDirection)).Normalized();
        for (const float fRadius : {c_fTwistInner, c_fTwistOuter})
        {
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i <= 12; ++i)
            {
                const float a = -c_fTwistHalfArc + float(i) * (2.0f * c_fTwistHalfArc / 12.0f);
                const EyeVec3 p = m_vBendEndPosition + (m_vTwistAxis * std::cos(a) + vSide * std::sin(a)) *
                                                           (m_fUnitsPerPixel * fRadius);
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    glPopAttrib();
}

void CEditTools::PlaceMoveHandle(const SViewState& rView)
{
    m_bMoveHandleVisible = false;
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr || !(m_nEditMode == 1 || (m_nEditMode == 2 && m_uiFreehandTool == eBend)))
        return;
    CNode* pParent = pNode->GetParentNode();
    if (pParent == nullptr)
        return;
    const float f = pNode->GetEffectiveStartPercent();
    EyeVec3 a, b;
    if (!pParent->FindSpineAt(std::min(f + 0.1f, 1.0f), a, 0) ||
        !pParent->FindSpineAt(std::max(f - 0.1f, 0.0f), b, 0))
        return;
    const float fLength = (a - b).Length();
    const EyeVec3 vAcross = (a - b).Cross(ViewVector(rView.m_afDirection));
    if (!(fLength > 0.0f) || !(vAcross.Length() > 0.0f))
        return;
    m_vMoveAlong = (a - b) * (1.0f / fLength);
    m_vMoveAcross = vAcross.Normalized();
    m_vMoveHandlePosition = pNode->GetStartPosition();
    m_fMoveParentLength = std::max(pParent->GetLength(), 1e-3f);
    m_bMoveHandleVisible = true;
}

bool CEditTools::MoveHandleHover(int32_t x, int32_t y, const SViewState& rView)
{
    PlaceMoveHandle(rView);
    EyeVec2 w;
    const bool bHovered = m_bMoveHandleVisible && ToWindow(rView, m_vMoveHandlePosition, w) &&
                          std::hypot(float(x) - w.x, float(y) - w.y) <= 12.0f;
    if (bHovered)
    {
        m_uiHoveredBendHandle = eMoveHandle;
        m_nHoveredRecord = -1;
    }
    else if (m_uiHoveredBendHandle == eMoveHandle)
        m_uiHoveredBendHandle = 0;
    return bHovered;
}

bool CEditTools::MoveHandleDrag(const SViewState& rView, int32_t x, int32_t y)
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr)
        return false;
    // The mouse step as a world step in the view's plane at the handle, then along and across the
    // parent: the handle follows the mouse along the parent.
    const float fUnits = CNodeManipulators::UnitsPerPixel(m_vMoveHandlePosition, rView);
    const EyeVec3 vStep = (ViewVector(rView.m_afRight).Normalized() * float(x - m_nPreviousDragX) +
                           ViewVector(rView.m_afUp).Normalized() * float(y - m_nPreviousDragY)) *
                          fUnits;
    m_nPreviousDragX = x;
    m_nPreviousDragY = y;
    const float w1 = vStep.Dot(m_vMoveAlong), w2 = vStep.Dot(m_vMoveAcross);
    if (w1 == 0.0f && w2 == 0.0f)
        return true;
    pNode->RefreshNodeProperties();
    if (EyeProperty* pPosition = pNode->FindProperty("Common:Position"))
        pPosition->SetReal(
            double(pNode->GetCommonEditFloat(CNode::eEditPosition) + w1 / m_fMoveParentLength));
    if (EyeProperty* pRotation = pNode->FindProperty("Common:Rotation"))
        pRotation->SetReal(pRotation->GetReal() - double(w2 / m_fMoveParentLength * 0.5f));
    pNode->EyePropertyContainer::Update();
    pNode->Invalidate();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    RequestRedraw();
    return true;
}

void CEditTools::DrawMoveHandle(const SViewState& rView)
{
    if (!m_bMoveHandleVisible)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glUseProgram(0);
    (void)rView;
    const bool bHovered = m_uiHoveredBendHandle == eMoveHandle || m_uiActiveBendHandle == eMoveHandle;
    glPointSize(16.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex3f(m_vMoveHandlePosition.x, m_vMoveHandlePosition.y, m_vMoveHandlePosition.z);
    glEnd();
    if (bHovered)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else if (m_nEditMode == 1)
        glColor4f(1.0f, 0.55f, 0.1f, 1.0f);
    else
        glColor4f(0.3f, 0.6f, 1.0f, 1.0f);
    glPointSize(12.0f);
    glBegin(GL_POINTS);
    glVertex3f(m_vMoveHandlePosition.x, m_vMoveHandlePosition.y, m_vMoveHandlePosition.z);
    glEnd();
    glPopAttrib();
}

const char* CEditTools::GetHandleHelpText(uint32_t uiFlag)
{
    switch (uiFlag)
    {
    case eBendRing:
        return "Drag to bend, Space+Drag to stretch";
    case eBendRotateX:
        return "Bend around X (Q toggles coord space)";
    case eBendRotateY:
        return "Bend around Y (Q toggles coord space)";
    case eBendRotateZ:
        return "Bend around Z (Q toggles coord space)";
    case eBendSlide:
        return "Slide brush";
    case eBendSize:
        return "Drag = brush size, Space+Drag = curvature";
    case eBendTwist:
        return "Drag to twist";
    case eMoveHandle:
        return "Drag to move/rotate";
    case eBrushSize:
        return "Drag to change size";
    case eBrushFalloff:
        return "Drag to change falloff";
    case eBrushStrength:
        return "Drag to change strength";
    default:
        return nullptr;
    }
}
