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
// The ring is drawn with this radius and picked with the same one, so the whole disc inside it
// grabs the handle, not just the outline.
constexpr float c_fRingPixels = 12.0f;
// At 20 pixels from the bend end, the size handle's 6 pixel pick radius begins at 14 pixels and
// stays clear of the ring's 12.
constexpr float c_fSizeOffsetPixels = 20.0f;
// The twist arc is picked between 40 and 55 pixels from the bend end and up to pi/8 (22.5 degrees)
// to either side of its axis. BendHover and DrawBendGizmo share these values, so what is drawn is
// what can be grabbed.
constexpr float c_fTwistInner = 40.0f;
constexpr float c_fTwistOuter = 55.0f;
constexpr float c_fTwistHalfArc = 0.3926991f;

// Projects a world point to window pixels with gluProject, viewport origin included. Points before
// the near plane or beyond the far plane fail and leave rOut untouched. Points outside the
// viewport's sides still succeed.
bool ToWindow(const SViewState& s, const EyeVec3& p, EyeVec2& rOut)
{
    double x = 0.0, y = 0.0, z = 0.0;
    if (gluProject(p.x, p.y, p.z, s.m_adModelview, s.m_adProjection, s.m_anViewport, &x, &y, &z) != GL_TRUE ||
        z < 0.0 || z > 1.0)
        return false;
    rOut = EyeVec2(float(x), float(y));
    return true;
}

// Unprojects the window position at depth 0 and depth 1 to get the two ends of the ray.
// gluUnProject fails when the matrices cannot be inverted; the outputs are then left as they were.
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
    // The projection onto the segment is clamped to its ends. For a = (0,0), b = (10,0), p =
    // (13,4), t is 130/100, clamped to 1, and the distance is that from (3,4), which is 5. A
    // segment of no length gives t = 0, the distance to a.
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

// The world point halfway between the near and far points under a window position.
bool MidDepth(const SViewState& s, const EyeVec2& p, EyeVec3& rOut)
{
    EyeVec3 vNear, vFar;
    if (!MouseRay(s, p.x, p.y, vNear, vFar))
        return false;
    rOut = (vNear + vFar) * 0.5f;
    return true;
}

// The point of a world line closest to the mouse ray through a window position; the line's start
// when the ray cannot be made (with the warning) or runs parallel to the line.
EyeVec3 PointOnLine(const SViewState& s, const EyeVec3* pLine, float x, float y)
{
    EyeVec3 vNear, vFar;
    if (!MouseRay(s, x, y, vNear, vFar))
    {
        EyePrintf(g_pSysApp, "<warning> Failed to compute property manipulation data %d %d\n", 0, 0);
        return pLine[0];
    }
    // Closest point between two lines with unit directions, so the denominator 1 - b*b is the
    // squared sine of the angle between them. For the X axis from the origin and a ray from
    // (3,0,5) along -Z: b = 0, d = -3, e = 5, and the result is 3 along the line, (3,0,0).
    const EyeVec3 u = (pLine[1] - pLine[0]).Normalized(), v = (vFar - vNear).Normalized();
    const EyeVec3 w = pLine[0] - vNear;
    const float b = u.Dot(v), d = u.Dot(w), e = v.Dot(w), fDenominator = 1.0f - b * b;
    if (std::fabs(fDenominator) < 1e-9f)
        return pLine[0];
    return pLine[0] + u * ((b * e - d) / fDenominator);
}

// A signed amount along a world line: the step's length times the cosine of its angle with the line.
float AmountAlong(const EyeVec3& vStep, const EyeVec3* pLine)
{
    const float fLength = vStep.Length();
    const EyeVec3 d = pLine[1] - pLine[0];
    // The negated comparison catches zero lengths as well as NaN before anything is normalized, so
    // a drag step without movement counts as 0.
    if (!(fLength > 0.0f) || !(d.Length() > 0.0f))
        return 0.0f;
    return vStep.Normalized().Dot(d.Normalized()) * fLength;
}

// Frames as rows of axes: a local vector to the world and back.
EyeVec3 FrameToWorld(const EyeMatrix3& F, const EyeVec3& v)
{
    return F.GetRow(0) * v.x + F.GetRow(1) * v.y + F.GetRow(2) * v.z;
}

// This undoes FrameToWorld only because the rows are orthonormal; the frames built in
// UpdateBendGizmo keep to that.
EyeVec3 WorldToFrame(const EyeMatrix3& F, const EyeVec3& w)
{
    return EyeVec3(w.Dot(F.GetRow(0)), w.Dot(F.GetRow(1)), w.Dot(F.GetRow(2)));
}

// A local vector turned by degrees about the frame's X (0), Y (1) or Z (2) axis.
EyeVec3 RotateAbout(int nAxis, const EyeVec3& v, float fDegrees)
{
    // Degrees become radians here. A quarter turn about Z takes (1,0,0) to (0,1,0), and one about
    // Y takes (0,0,1) to (1,0,0).
    const float a = fDegrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    switch (nAxis)
    {
    case 0:
        return EyeVec3(v.x, v.y * c - v.z * s, v.y * s + v.z * c);
    case 1:
        return EyeVec3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
    default:
        return EyeVec3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
    }
}

// Any flag other than the X and Y circles maps to 2, so pass only one of the three rotation
// handles.
int AxisOfHandle(uint32_t uiHandle)
{
    return uiHandle == CEditTools::eBendRotateX ? 0 : uiHandle == CEditTools::eBendRotateY ? 1 : 2;
}

constexpr float c_fRotationPixels = 40.0f;
// The point parameter is divided by 63, so the last point falls on the first and a plain line
// strip closes the circle.
constexpr int c_nRotationPoints = 64;
} // namespace

// The common gate of the bend gizmo: null unless there is an active node, the bend tool is active
// and the node supports bends. Updating, dragging and drawing stop when it returns null.
CNode* CEditTools::BendNode() const
{
    CNode* pNode = GetActiveNode();
    return pNode != nullptr && IsBendToolActive() && pNode->SupportsBends() ? pNode : nullptr;
}

// Returns -1 when there is no active node or no ray can be made. Callers take a negative value as
// a mouse off the branch.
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
    // Hiding takes effect at once, since picking and drawing test this flag themselves. The
    // circles' visibility bits are set only in UpdateBendGizmo, so after an update with the
    // circles hidden they need another update to come back.
    s_bRotateGizmoShown = bShown;
    RequestRedraw();
}

// Recomputes the handle positions and visibility bits that picking and drawing read. With
// bDragging false, the bend end and size are the given values and the start is derived from them.
// With it true, the start and end set by the drag are kept.
void CEditTools::UpdateBendGizmo(const SViewState* pView, bool bDragging)
{
    CNode* pNode = BendNode();
    // Takes the node's current bend over into the brush: pivot 0.2 and grab 0.6 give size 0.4. The
    // request stays pending while there is no bend node, and it is dropped without changing the
    // brush when the node has no current bend.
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
    // A null view still gets the reload above, but the handles cannot be placed without one.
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
        // During a drag the stored end position keeps the value that BendBeginDrag gave it.
        if (!bDragging)
            m_vBendEndPosition = vEnd;
        // World units per pixel at the bend end keep the ring, size handle and twist arc at a
        // constant size on screen.
        m_fUnitsPerPixel = CNodeManipulators::UnitsPerPixel(vEnd, s);
        // World Z stays as the fallback when the spine has no usable direction here or the view
        // looks straight along it.
        m_vTwistAxis = EyeVec3(0.0f, 0.0f, 1.0f);
        if (pNode->FindSpineAt(m_fBendEnd, vBefore, -1) && (vEnd - vBefore).Length() > 0.0f)
        {
            const EyeVec3 t = (vEnd - vBefore).Normalized();
            // The direction across both view and spine puts the handle beside the branch as seen
            // on screen. It vanishes when looking along the spine, and then there is no size
            // handle.
            EyeVec3 vSide = vLook.Cross(t);
            if (vSide.Length() > 0.0f)
            {
                m_vSizeHandlePosition = vEnd + vSide.Normalized() * (m_fUnitsPerPixel * c_fSizeOffsetPixels);
                uiVisible |= eBendSize;
            }
            // The reversed cross product points the opposite way from vSide, so the twist arc sits
            // across the branch from the size handle.
            EyeVec3 n = t.Cross(vLook);
            if (n.Length() > 0.0f)
                m_vTwistAxis = n.Normalized();
        }
    }
    if (!bDragging)
        m_fBendStart = std::clamp(m_fBendEnd - m_fBendSize, 0.0f, 1.0f);

    // The rotation circles around the bend start: world axes, or with Q (local space) Z along the
    // spine there and X as near as it gets to the node's own X axis.
    EyeVec3 vStart;
    if (pNode->FindSpineAt(m_fBendStart, vStart, 0))
    {
        m_vBendStartPosition = vStart;
        m_matRotationHandles.SetIdentity();
        EyeVec3 vNext;
        if (g_pSysApp != nullptr && g_pSysApp->IsLocalManipulatorSpace() &&
            pNode->FindSpineAt(m_fBendStart, vNext, 1) && (vNext - vStart).Length() > 0.0f)
        {
            const EyeVec3 z = (vNext - vStart).Normalized();
            EyeVec3 x = pNode->m_matStartFrame.GetRow(0);
            // Removing the part along z leaves the node's X axis square to the spine. If almost
            // nothing is left, the two were parallel and another axis has to serve.
            x = x - z * x.Dot(z);
            if (x.Length() < 1e-4f)
            {
                // World X is tried next, then world Y. A spine along world X ends with x =
                // (0,1,0), since z cannot be parallel to both.
                x = EyeVec3(1.0f, 0.0f, 0.0f) - z * z.x;
                if (x.Length() < 1e-4f)
                    x = EyeVec3(0.0f, 1.0f, 0.0f) - z * z.y;
            }
            x = x.Normalized();
            // z cross x completes a right-handed orthonormal frame, which WorldToFrame depends on.
            m_matRotationHandles = EyeMatrix3(x, z.Cross(x), z);
        }
        // Must come after the start position and the frame are set, because the circles are built
        // from both.
        PlaceRotationCircles(s);
        if (m_bBendHandlesShown && s_bRotateGizmoShown && !m_avRotationWorld[0].empty())
            uiVisible |= eBendRotateX | eBendRotateY | eBendRotateZ;
    }

    // The region between start and end, projected for the slide handle.
    std::vector<EyeVec3> vRegion;
    // The size drag can push the end past the tip, for example start 0.7 with size 0.5 gives 1.2,
    // so the range is cut at 1.
    pNode->CollectSpineRange(m_fBendStart, std::min(m_fBendEnd, 1.0f), vRegion);
    m_vBendCurve.clear();
    for (const EyeVec3& p : vRegion)
    {
        EyeVec2 w;
        // Points that cannot be projected are dropped, and the slide handle's picking then joins
        // their neighbours directly.
        if (ToWindow(s, p, w))
            m_vBendCurve.push_back(w);
    }
    if (!vRegion.empty())
        uiVisible |= eBendSlide;
    // With the handles hidden just the slide bit remains, and BendHover does not pick that one in
    // this state, so no bend handle can be grabbed.
    if (!m_bBendHandlesShown)
        uiVisible &= eBendSlide;
    m_uiVisibleBendHandles = uiVisible;
    m_bBendGizmoVisible = true;
}

// Builds each circle twice, as world points for drawing and as window points for picking, with a
// radius of 40 pixels at the bend start. Without a positive scale the lists stay empty and
// UpdateBendGizmo does not show the circles.
void CEditTools::PlaceRotationCircles(const SViewState& rView)
{
    m_fRotationUnitsPerPixel = CNodeManipulators::UnitsPerPixel(m_vBendStartPosition, rView);
    const float r = m_fRotationUnitsPerPixel * c_fRotationPixels;
    for (int nAxis = 0; nAxis < 3; ++nAxis)
    {
        std::vector<EyeVec3>& vWorld = m_avRotationWorld[nAxis];
        std::vector<EyeVec2>& vWindow = m_avRotationWindow[nAxis];
        vWorld.clear();
        vWindow.clear();
        if (!(r > 0.0f))
            continue;
        // X turns in the frame's Y-Z plane, Y in X-Z, Z in X-Y.
        const EyeVec3 a = m_matRotationHandles.GetRow(nAxis == 0 ? 1 : 0);
        const EyeVec3 b = m_matRotationHandles.GetRow(nAxis == 2 ? 1 : 2);
        // After the first point that fails to project, no more window points are added. This keeps
        // the window list a prefix of the world list, so PickRotationCircle can use one index for
        // both.
        bool bProjected = true;
        for (int i = 0; i < c_nRotationPoints; ++i)
        {
            const float t = float(i) / float(c_nRotationPoints - 1) * 6.2831853f;
            const EyeVec3 p = m_vBendStartPosition + (a * std::cos(t) + b * std::sin(t)) * r;
            vWorld.push_back(p);
            EyeVec2 w;
            if (bProjected && ToWindow(rView, p, w))
                vWindow.push_back(w);
            else
                bProjected = false;
        }
    }
}

uint32_t CEditTools::PickRotationCircle(const SViewState& rView, const EyeVec2& vMouse)
{
    // The three circle bits are set together, so testing X stands for all of them.
    if ((m_uiVisibleBendHandles & eBendRotateX) == 0 || !s_bRotateGizmoShown)
        return 0;
    const EyeVec3 vLook = ViewVector(rView.m_afDirection);
    // The search goes on after a hit and a later hit replaces an earlier one. X comes last, so
    // where circles cross X wins over Z, and Z over Y.
    const uint32_t auiOrder[4] = {eBendRotateX, eBendRotateY, eBendRotateZ, eBendRotateX};
    uint32_t uiFound = 0;
    EyeVec2 avSegment[2];
    for (const uint32_t uiHandle : auiOrder)
    {
        const int nAxis = AxisOfHandle(uiHandle);
        const std::vector<EyeVec2>& vWindow = m_avRotationWindow[nAxis];
        const std::vector<EyeVec3>& vWorld = m_avRotationWorld[nAxis];
        for (size_t k = 0; k + 1 < vWindow.size(); ++k)
        {
            // Only the half of the circle that faces the viewer can be grabbed.
            if ((vWorld[k] - m_vBendStartPosition).Dot(vLook) > 0.0f)
                continue;
            if (DistanceToSegment(vMouse, vWindow[k], vWindow[k + 1]) <= 10.0f)
            {
                uiFound = uiHandle;
                // With the later point passed first, the drag line runs from point k to point k +
                // 1, the way the circle was generated.
                avSegment[0] = vWindow[k + 1];
                avSegment[1] = vWindow[k];
                break;
            }
        }
    }
    // A circle without a usable drag line cannot be dragged, so it does not count as picked.
    if (uiFound != 0 && !SetDragLine(rView, avSegment[0], avSegment[1]))
        return 0;
    return uiFound;
}

// The line runs from vSecond to vFirst, so a drag toward vFirst counts as positive. Both ends lie
// halfway between the near and far points, so amounts are world units at that depth, not at the
// handle's. On failure the previous line is kept.
bool CEditTools::SetDragLine(const SViewState& rView, const EyeVec2& vFirst, const EyeVec2& vSecond)
{
    EyeVec3 a, b;
    if (!MidDepth(rView, vSecond, a) || !MidDepth(rView, vFirst, b) || !((b - a).Length() > 0.0f))
        return false;
    m_avDragLine[0] = a;
    m_avDragLine[1] = b;
    return true;
}

// Rebuilds the gizmo and picks the handle under the mouse, leaving m_uiHoveredBendHandle and the
// drag line ready for BendBeginDrag. Returns true while the gizmo is visible; otherwise true only
// if a hover highlight or handle was just lost.
bool CEditTools::BendHover(int32_t x, int32_t y, const SViewState& rView)
{
    const uint32_t uiBefore = m_uiHoveredBendHandle;
    // Control held: the handles hide and the bend end follows the mouse along the branch; off the
    // branch the gizmo stays as it was.
    m_bBendHandlesShown = !(g_pSysApp != nullptr && g_pSysApp->IsControlDown());
    if (!m_bBendHandlesShown && BendNode() != nullptr)
    {
        const float f = SpineFractionAt(rView, float(x), float(y));
        if (f < 0.0f || f > 1.0f)
        {
            m_uiHoveredBendHandle = 0;
            return uiBefore != 0;
        }
        // Only the end is set here; the update below lets the start follow at the brush's size.
        m_fBendEnd = f;
    }
    UpdateBendGizmo(&rView, false);
    m_uiHoveredBendHandle = 0;
    if (!m_bBendGizmoVisible)
        return uiBefore != 0;
    const EyeVec2 vMouse{float(x), float(y)};
    EyeVec2 vRing, vSize;
    // The bend end's window position serves both the twist arc and the ring; if it cannot be
    // projected, neither can be picked.
    const bool bRing = ToWindow(rView, m_vBendEndPosition, vRing);
    auto Distance = [&](const EyeVec2& a)
    {
        const EyeVec2 d = vMouse - a;
        return std::sqrt(d.x * d.x + d.y * d.y);
    };
    if ((m_uiVisibleBendHandles & eBendTwist) != 0 && bRing)
    {
        // The arc on the twist axis's side of the ring, between the two radii; it drags along the
        // arc's rim where it is grabbed.
        EyeVec2 vAxis;
        const float fDistance = Distance(vRing);
        if (fDistance >= c_fTwistInner && fDistance <= c_fTwistOuter &&
            ToWindow(rView, m_vBendEndPosition + m_vTwistAxis * (m_fUnitsPerPixel * c_fTwistInner), vAxis))
        {
            const EyeVec2 a = vAxis - vRing, m = vMouse - vRing;
            // Signed angle from the axis to the mouse, from cross and dot product. For a = (40,0)
            // and m = (45,10) it is atan2(400, 1800), about 0.22, which is inside the half arc of
            // 0.39; the distance of about 46 pixels is inside the band too.
            const float fAngle = std::atan2(a.x * m.y - a.y * m.x, a.x * m.x + a.y * m.y);
            if (std::fabs(fAngle) <= c_fTwistHalfArc)
            {
                const EyeVec3 vSide = m_vTwistAxis.Cross(ViewVector(rView.m_afDirection)).Normalized();
                std::vector<EyeVec2> vRim;
                // Thirteen points give twelve rim segments of 3.75 degrees each on the outer
                // radius.
                for (int i = 0; i <= 12; ++i)
                {
                    const float t = -c_fTwistHalfArc + float(i) * (2.0f * c_fTwistHalfArc / 12.0f);
                    EyeVec2 w;
                    if (!ToWindow(rView,
                                  m_vBendEndPosition + (m_vTwistAxis * std::cos(t) + vSide * std::sin(t)) *
                                                           (m_fUnitsPerPixel * c_fTwistOuter),
                                  w))
                        break;
                    vRim.push_back(w);
                }
                // The nearest rim segment becomes the drag line, so the drag follows the arc's
                // direction at the grabbed spot.
                size_t nBest = 0;
                float fBest = 1e30f;
                for (size_t k = 0; k + 1 < vRim.size(); ++k)
                    if (const float d = DistanceToSegment(vMouse, vRim[k], vRim[k + 1]); d < fBest)
                    {
                        fBest = d;
                        nBest = k;
                    }
                if (vRim.size() >= 2 && SetDragLine(rView, vRim[nBest + 1], vRim[nBest]))
                    m_uiHoveredBendHandle = eBendTwist;
            }
        }
    }
    // The gizmo's own picking overrides: the ring, else the size handle, else the region; a rotation
    // circle wins over all of them.
    if ((m_uiVisibleBendHandles & eBendRing) != 0 && bRing && Distance(vRing) <= c_fRingPixels)
        m_uiHoveredBendHandle = eBendRing;
    else if ((m_uiVisibleBendHandles & eBendSize) != 0 && ToWindow(rView, m_vSizeHandlePosition, vSize) &&
             Distance(vSize) <= 6.0f)
    {
        // With Space the size handle shapes the curvature by dragging up and down the screen.
        if (SetDragLine(rView, vSize + EyeVec2(0.0f, 1.0f), vSize))
            m_uiHoveredBendHandle = eBendSize;
    }
    else if (m_bBendHandlesShown && (m_uiVisibleBendHandles & eBendSlide) != 0)
    {
        // The region is picked within 10 pixels of its projected curve, not of its end points
        // alone.
        for (size_t i = 0; i + 1 < m_vBendCurve.size(); ++i)
            if (DistanceToSegment(vMouse, m_vBendCurve[i], m_vBendCurve[i + 1]) <= 10.0f)
            {
                m_uiHoveredBendHandle = eBendSlide;
                break;
            }
    }
    if (const uint32_t uiCircle = PickRotationCircle(rView, vMouse))
        m_uiHoveredBendHandle = uiCircle;
    return true;
}

// Starts a drag on the handle that the last BendHover found, using the drag line it left. Returns
// false, with no drag started, when there is no bend node, no bend handle is hovered or the
// rotation circle is not shown.
bool CEditTools::BendBeginDrag(const SViewState& rView, int32_t x, int32_t y)
{
    CNode* pNode = BendNode();
    if (pNode == nullptr)
        return false;
    // gluUnProject works in window coordinates, so the viewport's origin is added before rays are
    // made.
    const float fx = float(x + rView.m_anViewport[0]), fy = float(y + rView.m_anViewport[1]);
    const uint32_t uiHandle = m_uiHoveredBendHandle;
    switch (uiHandle)
    {
    case eBendRing:
    case eBendRotateX:
    case eBendRotateY:
    case eBendRotateZ:
    {
        if ((uiHandle & (eBendRotateX | eBendRotateY | eBendRotateZ)) != 0 &&
            (!s_bRotateGizmoShown || (m_uiVisibleBendHandles & uiHandle) == 0))
            return false;
        // The drag plane faces the viewer through the handle.
        const EyeVec3 n = ViewVector(rView.m_afRight).Cross(ViewVector(rView.m_afUp)).Normalized();
        const EyeVec3 vHandle = uiHandle == eBendRing ? m_vBendEndPosition : m_vBendStartPosition;
        m_afBendDragPlane[0] = n.x;
        m_afBendDragPlane[1] = n.y;
        m_afBendDragPlane[2] = n.z;
        // The plane is stored as n.p + d = 0. With n = (0,0,1) and a handle at z = 5, d is -5.
        m_afBendDragPlane[3] = -n.Dot(vHandle);
        EyeVec3 vPoint;
        // Both positions are read again from the spine, so the drag starts from the node's present
        // shape.
        if (pNode->FindSpineAt(m_fBendStart, vPoint, 0))
            m_vBendStartPosition = vPoint;
        if (pNode->FindSpineAt(m_fBendEnd, vPoint, 0))
            m_vBendEndPosition = vPoint;
        // The anchor and the frame are frozen for the whole drag. The bend moves the spine and
        // UpdateBendGizmo rebuilds m_matRotationHandles at each step, so live values would feed
        // the bend back into itself.
        m_vBendAnchor = m_vBendEndPosition;
        m_matRotationFrame = m_matRotationHandles;
        break;
    }
    case eBendSlide:
        // The fraction under the mouse at the press is the reference; the region then moves by the
        // difference and does not jump to the mouse.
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
    // Stays set until a step really reaches the node, since BendDrag's early returns leave it
    // alone.
    m_bFirstDragStep = true;
    m_bCaptureDragStart = true;
    m_vPreviousDragPoint = PointOnLine(rView, m_avDragLine, fx, fy);
    m_nDragStartX = x;
    m_nDragStartY = y;
    m_uiActiveBendHandle = uiHandle;
    m_bDragging = true;
    // The gizmo's handles stand for no property.
    RevealHandleProperty(nullptr);
    // A bend or a twist records its own "Bend" step in the node when it first changes it (the handle
    // list is empty in freehand editing, so the node is all a bend touches); moving and sizing the
    // brush is recorded here.
    if (uiHandle == eBendSlide || uiHandle == eBendSize)
        RecordHandleNodesUndo(pNode);
    return true;
}

// Applies one mouse move to the active handle. Returns false when there is no bend node or no bend
// handle is active; a move that cannot be used still returns true, so the drag goes on.
bool CEditTools::BendDrag(const SViewState& rView, int32_t x, int32_t y)
{
    CNode* pNode = BendNode();
    if (pNode == nullptr)
        return false;
    const float fx = float(x + rView.m_anViewport[0]), fy = float(y + rView.m_anViewport[1]);
    // The drag amounts along the handle's drag line: P under the mouse, S where the drag's first step
    // found it, w1 this step's amount.
    const EyeVec3 P = PointOnLine(rView, m_avDragLine, fx, fy);
    const float w1 = AmountAlong(P - m_vPreviousDragPoint, m_avDragLine);
    m_vPreviousDragPoint = P;
    // The start is taken at the first move, not at the press, so the first rotation or twist step
    // has an amount of exactly zero.
    if (m_bCaptureDragStart)
    {
        m_vDragStartPoint = P;
        m_bCaptureDragStart = false;
    }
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
        // A ray lying almost in the drag plane has no usable crossing, so this step is skipped.
        if (std::fabs(fFacing) < 1e-6f)
            return true;
        // Where the mouse ray meets the drag plane. For the plane z = 5 (n = (0,0,1), d = -5), a
        // near point (1,2,10) and direction -Z, the distance is -(10 - 5) / -1 = 5 and the target
        // (1,2,5).
        const EyeVec3 vTarget = vNear + d * (-(n.Dot(vNear) + m_afBendDragPlane[3]) / fFacing);
        const bool bStretch = g_pSysApp != nullptr && g_pSysApp->IsSpaceDown();
        pNode->ApplyBendAt(m_fBendStart, m_fBendEnd, m_vBendAnchor, vTarget, m_bFirstDragStep,
                           m_fBendCurvature, bStretch);
        if (m_bFirstDragStep && g_pSysApp != nullptr)
            g_pSysApp->UpdateFreehandPanel();
        m_bFirstDragStep = false;
        // Passing true keeps the brush's start and end as they are while the handles follow the
        // bent spine.
        UpdateBendGizmo(&rView, true);
        break;
    }
    case eBendRotateX:
    case eBendRotateY:
    case eBendRotateZ:
    {
        // Degrees from the drag's start along the rim (five times as many in an orthographic view):
        // the bend end turns about the circle's axis through the bend start.
        float fDegrees = AmountAlong(P - m_vDragStartPoint, m_avDragLine);
        if (rView.m_bOrthographic)
            fDegrees *= 5.0f;
        // Each step turns the original anchor by the total angle since the start, so rounding does
        // not build up. With world axes, the start at the origin and the anchor at (0,0,2), 90
        // degrees about X gives (0,-2,0).
        const EyeVec3 vLocal = WorldToFrame(m_matRotationFrame, m_vBendAnchor - m_vBendStartPosition);
        const EyeVec3 vTurned = RotateAbout(AxisOfHandle(m_uiActiveBendHandle), vLocal, fDegrees);
        const EyeVec3 vTarget = FrameToWorld(m_matRotationFrame, vTurned) + m_vBendStartPosition;
        pNode->ApplyBendAt(m_fBendStart, m_fBendEnd, m_vBendAnchor, vTarget, m_bFirstDragStep,
                           m_fBendCurvature, false);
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
        // The width is kept when the region reaches an end. Region 0.2 to 0.5 grabbed at 0.3 and
        // dragged to 0.9 would be 0.8 to 1.1 and becomes 0.7 to 1; dragged to 0.05 it becomes 0 to
        // 0.3.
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
        // Curvature adds up step by step from w1, unlike the size, which is measured from the
        // press. A step of 5 along the drag line lowers it by 0.05, within 0 to 1.
        if (g_pSysApp != nullptr && g_pSysApp->IsSpaceDown())
        {
            // Space: the curvature follows the drag up and down the screen instead of the size.
            SetBendCurvature(m_fBendCurvature - w1 * 0.01f);
            break;
        }
        const float f = SpineFractionAt(rView, fx, fy);
        if (f < 0.0f)
            return true;
        // The start stays fixed. Start 0.2 and end 0.6, pressed at 0.62 and dragged to 0.72, give
        // size 0.1 + 0.4 = 0.5 and end 0.7. The end itself is not limited to 1, so users of the
        // region cut it.
        m_fBendSize = std::clamp(f - m_fSizeReference + (m_fSizeEnd - m_fBendStart), 0.0f, 1.0f);
        m_fBendEnd = m_fBendStart + m_fBendSize;
        UpdateBendGizmo(&rView, true);
        break;
    }
    case eBendTwist:
    {
        // The twist follows the mouse along the arc, measured from the drag's start.
        const float fAmount = AmountAlong(P - m_vDragStartPoint, m_avDragLine);
        // The amount passed is the total since the drag's start, not this step's part.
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
    // The index runs from 0 to the count inclusive: with three bends, stepping up from 3 stays at
    // 3 and stepping down from 0 stays at 0.
    pNode->SetCurrentBend(std::clamp(pNode->GetCurrentBendIndex() + nStep, 0, pNode->GetBendCount()));
    // The brush takes the new bend's values at the next UpdateBendGizmo that finds a bend node.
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
    // Two 32-bit numbers and the fixed text need well under 64 characters, so nothing is cut off.
    std::snprintf(szText, sizeof(szText), "Bend: %d of %d", pNode->GetCurrentBendIndex(), nCount);
    return szText;
}

// Draws from the positions and bits of the last UpdateBendGizmo and computes none of them anew.
// With the depth test off, what is drawn later lies on top, so the order of the parts matters.
void CEditTools::DrawBendGizmo(const SViewState& rView)
{
    CNode* pNode = BendNode();
    if (pNode == nullptr)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // The bound program is not part of what glPushAttrib saves, so program 0 is still bound after
    // glPopAttrib.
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
    // A black 18 pixel point under a white 10 pixel one leaves a 4 pixel border. The start point
    // is drawn whatever handles are visible.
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

    if ((m_uiVisibleBendHandles & eBendRotateX) != 0 && s_bRotateGizmoShown)
        DrawRotationCircles(rView);

    const EyeVec3 vRight = ViewVector(rView.m_afRight).Normalized(),
                  vUp = ViewVector(rView.m_afUp).Normalized();
    auto Colour = [&](uint32_t uiHandle)
    {
        // Testing the active handle as well keeps the highlight during the drag, whatever is
        // hovered then.
        if (m_uiHoveredBendHandle == uiHandle || m_uiActiveBendHandle == uiHandle)
            glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        else
            glColor4f(0.3f, 0.8f, 1.0f, 1.0f);
    };
    // Set again here because DrawRotationCircles leaves its own line width behind.
    glLineWidth(2.0f);
    if ((m_uiVisibleBendHandles & eBendRing) != 0)
    {
        // The ring faces the viewer around the bend end.
        Colour(eBendRing);
        const float r = m_fUnitsPerPixel * c_fRingPixels;
        glBegin(GL_LINE_LOOP);
        // The line loop closes itself, so the angle is divided by the full 32 points, unlike the
        // rotation circles' strips.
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
        // Same side vector and angles as the picking in BendHover; change both together or the arc
        // will not be where it can be grabbed.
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

// Relies on DrawBendGizmo's saved attributes to restore the line width, point size and colour it
// changes.
void CEditTools::DrawRotationCircles(const SViewState& rView)
{
    const EyeVec3 c = m_vBendStartPosition;
    const EyeVec3 vLook = ViewVector(rView.m_afDirection).Normalized();
    const EyeVec3 vRight = ViewVector(rView.m_afRight).Normalized(), vUp = ViewVector(rView.m_afUp).Normalized();
    // Must match the radius in PlaceRotationCircles for the guide to fit around the circles.
    const float r = m_fRotationUnitsPerPixel * c_fRotationPixels;
    // A black guide circle in the view's plane around them.
    glLineWidth(6.0f);
    glPointSize(6.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < c_nRotationPoints; ++i)
    {
        const float t = float(i) / float(c_nRotationPoints - 1) * 6.2831853f;
        const EyeVec3 p = c + (vRight * std::cos(t) + vUp * std::sin(t)) * r;
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    // The far half of each circle is clipped away: only the half facing the viewer is drawn.
    const GLdouble adPlane[4] = {-vLook.x, -vLook.y, -vLook.z, vLook.Dot(c)};
    // OpenGL transforms the plane by the modelview matrix current at this call, so that has to be
    // the view's matrix for a world plane. The plane goes through the centre: looking along -Z at
    // the origin it is (0,0,1,0) and keeps z >= 0, the same half that PickRotationCircle accepts.
    glClipPlane(GL_CLIP_PLANE0, adPlane);
    glEnable(GL_CLIP_PLANE0);
    const uint32_t auiHandles[3] = {eBendRotateX, eBendRotateY, eBendRotateZ};
    // All the black outlines are drawn before the coloured lines, so no circle's outline covers
    // another's line. A highlighted circle is yellow in both passes and looks thicker.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        const float fWidth = nPass == 0 ? 6.0f : 2.0f;
        glLineWidth(fWidth);
        glPointSize(fWidth);
        for (int nAxis = 0; nAxis < 3; ++nAxis)
        {
            if ((m_uiVisibleBendHandles & auiHandles[nAxis]) == 0)
                continue;
            const bool bHot = m_uiHoveredBendHandle == auiHandles[nAxis] || m_uiActiveBendHandle == auiHandles[nAxis];
            if (bHot)
                glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
            else if (nPass == 0)
                glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            else
                glColor4f(0.447f, 0.733f, 1.0f, 1.0f);
            // The points fill the gaps that wide line segments leave at their joints.
            for (const GLenum eMode : {GLenum(GL_LINE_STRIP), GLenum(GL_POINTS)})
            {
                glBegin(eMode);
                for (const EyeVec3& p : m_avRotationWorld[nAxis])
                    glVertex3f(p.x, p.y, p.z);
                glEnd();
            }
        }
    }
    // The ring, size handle and twist arc are drawn after this and must not be clipped.
    glDisable(GL_CLIP_PLANE0);
}

void CEditTools::PlaceMoveHandle(const SViewState& rView)
{
    // Cleared first, so each early return below leaves the handle hidden.
    m_bMoveHandleVisible = false;
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr || !(m_nEditMode == 1 || (m_nEditMode == 2 && m_uiFreehandTool == eBend)))
        return;
    CNode* pParent = pNode->GetParentNode();
    // A drag along the parent is measured in tenths of its length (a hundredth in an orthographic view).
    m_fMoveLineScale = pParent != nullptr ? 0.1f * pParent->GetLength() : 2.5f;
    // For a parent of length 30 the scale is 3, or 0.3 in an orthographic view.
    if (rView.m_bOrthographic)
        m_fMoveLineScale *= 0.1f;
    if (pParent == nullptr)
        return;
    // The samples lie a tenth of the parent to either side of the node's start, cut at the
    // parent's ends. A start at 0.95 gives 1.0 and 0.85, so they stay apart even at the tip.
    const float f = pNode->GetEffectiveStartPercent();
    EyeVec3 a, b;
    if (!pParent->FindSpineAt(std::min(f + 0.1f, 1.0f), a, 0) ||
        !pParent->FindSpineAt(std::max(f - 0.1f, 0.0f), b, 0))
        return;
    const float fLength = (a - b).Length();
    const EyeVec3 vAcross = (a - b).Cross(ViewVector(rView.m_afDirection));
    // Rejects samples that coincide and a view straight along the parent, where the across
    // direction vanishes, before anything is divided or normalized.
    if (!(fLength > 0.0f) || !(vAcross.Length() > 0.0f) || !(m_fMoveLineScale > 0.0f))
        return;
    m_vMoveSampleAhead = a;
    m_vMoveSampleBehind = b;
    m_vMoveAlong = (a - b) * (1.0f / fLength);
    m_vMoveAcross = vAcross.Normalized();
    m_vMoveHandlePosition = pNode->GetStartPosition();
    m_fMoveParentLength = std::max(pParent->GetLength(), 1e-3f);
    m_fMoveScale = CNodeManipulators::UnitsPerPixel(m_vMoveHandlePosition, rView);
    m_bMoveHandleVisible = true;
}

// Places the move handle, tests it within 12 pixels and prepares the two lines that
// BeginMoveHandleDrag and MoveHandleDrag measure on. If either line cannot be made, the handle
// does not count as hovered.
bool CEditTools::MoveHandleHover(int32_t x, int32_t y, const SViewState& rView)
{
    PlaceMoveHandle(rView);
    EyeVec2 w;
    bool bHovered = m_bMoveHandleVisible && ToWindow(rView, m_vMoveHandlePosition, w) &&
                    std::hypot(float(x) - w.x, float(y) - w.y) <= 12.0f;
    if (bHovered)
    {
        // Drag line 1 runs along the parent toward its tip (between its samples a tenth of its length
        // on either side), line 2 across it.
        const float L = (m_vMoveSampleAhead - m_vMoveSampleBehind).Length();
        const EyeVec3 c = m_vMoveHandlePosition;
        EyeVec2 wA, wB, wPlus, wMinus;
        bHovered = ToWindow(rView, m_vMoveSampleAhead, wA) && ToWindow(rView, m_vMoveSampleBehind, wB) &&
                   ToWindow(rView, c - m_vMoveAcross * (0.5f * L), wMinus) &&
                   ToWindow(rView, c + m_vMoveAcross * (0.5f * L), wPlus) && SetDragLine(rView, wA, wB);
        if (bHovered)
        {
            // SetDragLine writes only to m_avDragLine, so the line along the parent is put aside
            // while the cross line is built there, copied out and then replaced by the saved one.
            // The cross line runs from the plus side to the minus side.
            const EyeVec3 avAlong[2] = {m_avDragLine[0], m_avDragLine[1]};
            bHovered = SetDragLine(rView, wMinus, wPlus);
            m_avMoveCrossLine[0] = m_avDragLine[0];
            m_avMoveCrossLine[1] = m_avDragLine[1];
            m_avDragLine[0] = avAlong[0];
            m_avDragLine[1] = avAlong[1];
        }
    }
    if (bHovered)
    {
        m_uiHoveredBendHandle = eMoveHandle;
        m_nHoveredRecord = -1;
    }
    else if (m_uiHoveredBendHandle == eMoveHandle)
        m_uiHoveredBendHandle = 0;
    return bHovered;
}

// Both previous points are set at the press, so that the first move measures from there and the
// node does not jump.
void CEditTools::BeginMoveHandleDrag(const SViewState& rView, int32_t x, int32_t y)
{
    const float fx = float(x + rView.m_anViewport[0]), fy = float(y + rView.m_anViewport[1]);
    m_vPreviousDragPoint = PointOnLine(rView, m_avDragLine, fx, fy);
    m_vPreviousCrossPoint = PointOnLine(rView, m_avMoveCrossLine, fx, fy);
    m_bCaptureDragStart = true;
}

bool CEditTools::MoveHandleDrag(const SViewState& rView, int32_t x, int32_t y)
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr)
        return false;
    const float fx = float(x + rView.m_anViewport[0]), fy = float(y + rView.m_anViewport[1]);
    const EyeVec3 P = PointOnLine(rView, m_avDragLine, fx, fy), Q = PointOnLine(rView, m_avMoveCrossLine, fx, fy);
    // The amounts along and across the parent, in drag-line units.
    const float w1 = AmountAlong(P - m_vPreviousDragPoint, m_avDragLine) / m_fMoveLineScale;
    // Both amounts cover this step alone and are added to the current values below.
    const float w2 = AmountAlong(Q - m_vPreviousCrossPoint, m_avMoveCrossLine) / m_fMoveLineScale;
    m_vPreviousDragPoint = P;
    m_vPreviousCrossPoint = Q;
    if (m_bCaptureDragStart)
    {
        m_vDragStartPoint = P;
        m_bCaptureDragStart = false;
    }
    pNode->RefreshNodeProperties();
    // A mouse move without any amount changes no property and asks for no redraw.
    if (m_fMoveScale > 0.0f && (w1 != 0.0f || w2 != 0.0f))
    {
        // With a move scale of 0.1, a cross amount of 4 lowers the rotation by 0.2, and an along
        // amount of 4 raises the position by 0.1. A property that is not found is skipped.
        if (EyeProperty* pRotation = pNode->FindProperty("Common:Rotation"))
            pRotation->SetReal(pRotation->GetReal() - double(w2 * m_fMoveScale * 0.5f));
        if (EyeProperty* pPosition = pNode->FindProperty("Common:Position"))
            pPosition->SetReal(
                double(pNode->GetCommonEditFloat(CNode::eEditPosition) + m_fMoveScale * w1 * 0.25f));
        // Called after both properties are written, so one update covers the two. The qualified
        // name calls the container's own version directly, not an override.
        pNode->EyePropertyContainer::Update();
        pNode->Invalidate();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(false, false);
        RequestRedraw();
    }
    return true;
}

// Uses the position stored by PlaceMoveHandle and the current OpenGL matrices.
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
    // The black 16 pixel point under the 12 pixel one leaves a 2 pixel border.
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

// Expects exactly one handle flag; zero or several combined match no case and give null, so the
// caller must allow for null.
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
