// Drawing of the transform manipulator: arrows, boxes and plane corners, the view-facing disk with
// its rings, and the boxed texts beside the gizmo.

#include "eye/EyeDisplayObject.h"
#include "eye/EyeTextureText.h"
#include "eye/ViewState.h"
#include "platform/OpenGL.h"
#include "render/TransformManipulator.h"

#include <cmath>

namespace
{
// Draws the gizmo in a fixed order: Draw refreshes the size, sets up the OpenGL state once, hands
// over to the axes or the rings by mode, and adds the texts last so that they lie on top. The axis
// and ring helpers emit points in the gizmo's own frame and rely on the modelview matrix that Draw
// has already multiplied; the disk and the centre point are given in world coordinates instead.
// Highlighting follows the active handle, or the hovered one while nothing is dragged.
constexpr float c_fDrawPi = 3.14159265358979f;
const float c_aafAxisColors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const float c_afHighlight[3] = {1, 1, 0};

EyeVec3 DrawVec(const float* p)
{
    return EyeVec3(p[0], p[1], p[2]);
}

// Only the colour is scaled, not the alpha: with a scale of 0.6 pure red becomes (0.6, 0, 0),
// which shades the underside of a cone or box.
void Color(const float* c, float fScale, float fAlpha)
{
    glColor4f(c[0] * fScale, c[1] * fScale, c[2] * fScale, fAlpha);
}

// A point on the given axis with two further coordinates in the plane across it.
EyeVec3 AxisPoint(int nAxis, float fAlong, float u, float v)
{
    switch (nAxis)
    {
    case 0:
        return EyeVec3(fAlong, u, v);
    case 1:
        return EyeVec3(u, fAlong, v);
    default:
        return EyeVec3(u, v, fAlong);
    }
}

void Vertex(const EyeVec3& p)
{
    glVertex3f(p.x, p.y, p.z);
}
} // namespace

// Each row lists the handles that move along that axis. Handle 4 is in the X and Y rows, so both
// arrows light up for it; 17 is in all three. Without a handle the id is 0, which no row holds. A
// grabbed handle hides the hovered one, so passing over other handles in a drag changes nothing.
bool CTransformManipulator::IsHighlighted(int32_t nAxis) const
{
    static const int32_t c_aanHandles[3][7] = {
        {1, 4, 6, 11, 14, 16, 17}, {2, 4, 5, 12, 14, 15, 17}, {3, 5, 6, 13, 15, 16, 17}};
    const int32_t nHandle = m_nActiveHandle != 0 ? m_nActiveHandle : m_nHoveredHandle;
    for (int32_t n : c_aanHandles[nAxis])
        if (n == nHandle)
            return true;
    return false;
}

bool CTransformManipulator::IsRingHighlighted(int32_t nHandle) const
{
    return (m_nActiveHandle != 0 ? m_nActiveHandle : m_nHoveredHandle) == nHandle;
}

// The pushed groups cover the enables, blend function, line and point widths and the colour, so
// they return to the caller's values at the end. The matrix mode is not among them and stays at
// GL_MODELVIEW. The size is refreshed even when no targets are left and nothing is drawn.
void CTransformManipulator::Draw(SViewState* pView, bool bActiveView)
{
    if (pView == nullptr)
        return;
    UpdateSize(pView);
    if (m_vTargets.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT |
                 GL_COLOR_BUFFER_BIT);
    EyeDisplayObject::DisableClipPlanes();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    if (m_bSmoothLines)
    {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
    }
    else
        glDisable(GL_BLEND);
    glLineWidth(2.0f);
    glMatrixMode(GL_MODELVIEW);
    if (IsTranslateMode() || IsScaleMode())
    {
        // OpenGL applies the last call to a vertex first: the drag offset is added in the gizmo's
        // frame, then the drawing frame takes the point to the world. Swapping the two calls would
        // make the offset a world vector.
        glPushMatrix();
        glMultMatrixf(m_mDrawingFrame.Data());
        glTranslatef(m_vDragDelta.x, m_vDragDelta.y, m_vDragDelta.z);
        // Once faint through the tree, once solid where it is in front.
        DrawAxes(0.3f);
        glEnable(GL_DEPTH_TEST);
        DrawAxes(1.0f);
        glDisable(GL_DEPTH_TEST);
        glPopMatrix();
    }
    else if (IsRotateMode())
    {
        const EyeVec3 vRight = DrawVec(pView->m_afRight), vDirection = DrawVec(pView->m_afDirection);
        glPointSize(3.0f);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_POINTS);
        Vertex(m_vPosition);
        glEnd();
        // The view's right vector is turned about the view direction in steps of 12 degrees, so
        // point 5 stands at 60 degrees and the disk always faces the viewer. The same points serve
        // the fill and the outline. Culling is off for the fill, so the direction in which the
        // points run does not matter.
        EyeVec3 avDisk[30];
        for (int i = 0; i < 30; ++i)
        {
            EyeMatrix4 m;
            m.RotateAxis(vDirection.Normalized(), float(i) / 30.0f * 360.0f);
            avDisk[i] = m_vPosition + m.TransformVector(vRight * m_fSize);
        }
        const bool bDisk = IsRingHighlighted(10);
        glDisable(GL_CULL_FACE);
        const float g = bDisk ? 0.75f : 0.25f;
        glColor4f(g, g, g, 0.15f);
        glBegin(GL_TRIANGLE_FAN);
        for (const EyeVec3& p : avDisk)
            Vertex(p);
        glEnd();
        glEnable(GL_CULL_FACE);
        if (bDisk)
        {
            Color(c_afHighlight, 1.0f, 1.0f);
            glLineWidth(4.0f);
        }
        else
            glColor4f(0.75f, 0.75f, 0.75f, 1.0f);
        glBegin(GL_LINE_LOOP);
        for (const EyeVec3& p : avDisk)
            Vertex(p);
        glEnd();
        glLineWidth(2.0f);
        // Only the half of each ring towards the viewer, the half that can be picked.
        const EyeVec3 vUp = DrawVec(pView->m_afUp);
        EyeVec3 n = vRight.Cross(vUp);
        if (n.Length() != 0.0f)
            n.Normalize();
        // OpenGL keeps points with n.p + d >= 0. With n = (0, 0, 1) and the gizmo at z = 5 the
        // plane is (0, 0, 1, -5): z = 7 stays, z = 3 is cut. The equation is transformed by the
        // modelview matrix current at this call, so it must be set before the drawing frame is
        // multiplied in.
        const double adPlane[4] = {n.x, n.y, n.z, -double(n.Dot(m_vPosition))};
        glClipPlane(GL_CLIP_PLANE0, adPlane);
        glEnable(GL_CLIP_PLANE0);
        glPushMatrix();
        glMultMatrixf(m_mDrawingFrame.Data());
        glTranslatef(m_vDragDelta.x, m_vDragDelta.y, m_vDragDelta.z);
        DrawRings();
        glPopMatrix();
        glDisable(GL_CLIP_PLANE0);
    }
    if (m_bShowText && bActiveView)
        DrawText(pView);
    glPopAttrib();
}

void CTransformManipulator::DrawAxes(float fPassAlpha)
{
    const float s = m_fSize, L = m_fBoxLength, C = m_fCornerLeg, r = m_fConeRadius;
    // Each arm reaches from m_fShaftStart to fBase, and the cone or box fills the rest up to s.
    // With s = 10 and L = 3 the head spans 7 to 10.
    const float fBase = s - L;
    bool abAxis[3];
    for (int nAxis = 0; nAxis < 3; ++nAxis)
    {
        abAxis[nAxis] = (m_uiModeMask & c_auiAxisMasks[nAxis]) != 0;
        if (!abAxis[nAxis])
            continue;
        const bool bHighlighted = IsHighlighted(nAxis);
        const float* c = bHighlighted ? c_afHighlight : c_aafAxisColors[nAxis];
        if (IsTranslateMode())
        {
            // The rim in the plane across the axis; the Y cone's pairs are swapped for its winding.
            auto Rim = [&](int i, bool bSwap)
            {
                float u = r * m_afCircle[i][0], v = r * m_afCircle[i][1];
                // Undoes the reversed handedness that AxisPoint gives the Y axis. Culling is on
                // here, so without the swap the outer faces of the Y cone would vanish.
                if (nAxis == 1)
                    std::swap(u, v);
                if (bSwap)
                    std::swap(u, v);
                return AxisPoint(nAxis, fBase, u, v);
            };
            Color(c, 1.0f, fPassAlpha);
            glBegin(GL_TRIANGLE_FAN);
            Vertex(AxisPoint(nAxis, s, 0, 0));
            for (int i = 0; i < 12; ++i)
                Vertex(Rim(i, false));
            glEnd();
            Color(c, 0.6f, 0.6f);
            glBegin(GL_TRIANGLE_FAN);
            Vertex(AxisPoint(nAxis, fBase, 0, 0));
            for (int i = 0; i < 12; ++i)
                Vertex(Rim(i, true));
            glEnd();
        }
        else if (IsScaleMode())
        {
            const float h = 0.2f * L;
            const EyeVec3 a[4] = {AxisPoint(nAxis, fBase, -h, -h), AxisPoint(nAxis, fBase, h, -h),
                                  AxisPoint(nAxis, fBase, h, h), AxisPoint(nAxis, fBase, -h, h)};
            const EyeVec3 b[4] = {AxisPoint(nAxis, s, -h, -h), AxisPoint(nAxis, s, h, -h),
                                  AxisPoint(nAxis, s, h, h), AxisPoint(nAxis, s, -h, h)};
            glDisable(GL_CULL_FACE);
            Color(c, 0.6f, 0.6f);
            glBegin(GL_QUADS);
            for (const EyeVec3& p : a)
                Vertex(p);
            glEnd();
            Color(c, 1.0f, 1.0f);
            glBegin(GL_QUADS);
            for (int i = 3; i >= 0; --i)
                Vertex(b[i]);
            for (int i = 0; i < 4; ++i)
            {
                const int j = (i + 1) % 4;
                Vertex(a[i]);
                Vertex(a[j]);
                Vertex(b[j]);
                Vertex(b[i]);
            }
            glEnd();
            glEnable(GL_CULL_FACE);
        }
        if (bHighlighted)
        {
            Color(c_afHighlight, 1.0f, fPassAlpha);
            glLineWidth(4.0f);
        }
        else
        {
            Color(c, 1.0f, fPassAlpha);
            glLineWidth(2.0f);
        }
        glBegin(GL_LINES);
        Vertex(AxisPoint(nAxis, m_fShaftStart, 0, 0));
        Vertex(AxisPoint(nAxis, fBase, 0, 0));
        glEnd();
    }
    if (!IsTranslateMode() && !IsScaleMode())
        return;
    glLineWidth(2.0f);
    auto Leg = [fPassAlpha](int nAxis, const EyeVec3& a, const EyeVec3& b)
    {
        Color(c_aafAxisColors[nAxis], 1.0f, fPassAlpha);
        Vertex(a);
        Vertex(b);
    };
    // A corner's two legs meet at full size on both axes. With s = 10 and C = 3 the X leg of the
    // XY corner runs from (7, 10, 0) to (10, 10, 0). Each leg has the colour of the axis it runs
    // along, and a corner appears only when the mode allows its axes.
    const float k = s - C;
    glBegin(GL_LINES);
    if (abAxis[0] && abAxis[1])
    {
        Leg(0, EyeVec3(k, s, 0), EyeVec3(s, s, 0));
        Leg(1, EyeVec3(s, k, 0), EyeVec3(s, s, 0));
    }
    if (abAxis[1] && abAxis[2])
    {
        Leg(1, EyeVec3(0, k, s), EyeVec3(0, s, s));
        Leg(2, EyeVec3(0, s, k), EyeVec3(0, s, s));
    }
    if (abAxis[0] && abAxis[2])
    {
        Leg(0, EyeVec3(k, 0, s), EyeVec3(s, 0, s));
        Leg(2, EyeVec3(s, 0, k), EyeVec3(s, 0, s));
    }
    if (IsScaleMode() && abAxis[0] && abAxis[1] && abAxis[2])
    {
        Leg(0, EyeVec3(k, s, s), EyeVec3(s, s, s));
        Leg(1, EyeVec3(s, k, s), EyeVec3(s, s, s));
        Leg(2, EyeVec3(s, s, k), EyeVec3(s, s, s));
    }
    glEnd();
}

void CTransformManipulator::DrawRings()
{
    const float s = m_fSize;
    for (int nAxis = 0; nAxis < 3; ++nAxis)
    {
        if ((m_uiModeMask & c_auiAxisMasks[nAxis]) == 0)
            continue;
        // The rings are handles 7, 8 and 9 for X, Y and Z; the disk drawn in Draw is 10.
        if (IsRingHighlighted(7 + nAxis))
        {
            Color(c_afHighlight, 1.0f, 1.0f);
            glLineWidth(4.0f);
        }
        else
        {
            Color(c_aafAxisColors[nAxis], 1.0f, 1.0f);
            glLineWidth(2.0f);
        }
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 30; ++i)
        {
            const float a = float(i) * 2.0f * c_fDrawPi / 30.0f;
            const float c = s * std::cos(a), v = s * std::sin(a);
            Vertex(nAxis == 0 ? EyeVec3(0, c, v) : nAxis == 1 ? EyeVec3(c, 0, v) : EyeVec3(c, v, 0));
        }
        glEnd();
        glLineWidth(2.0f);
    }
}

void CTransformManipulator::DrawText(SViewState* pView)
{
    const int32_t nWidth = pView->m_anViewport[2], nHeight = pView->m_anViewport[3];
    if (nWidth <= 0 || nHeight <= 0)
        return;
    EyeTextureText cText;
    cText.SetSize(8.0f);
    if (m_vTargets.size() > 1)
        m_strAbsoluteText = "a[multiple selections]";
    double w[3] = {};
    gluProject(m_vPosition.x, m_vPosition.y, m_vPosition.z, pView->m_adModelview, pView->m_adProjection,
               pView->m_anViewport, &w[0], &w[1], &w[2]);
    // gluProject returns window pixels, while the projection set below starts at 0 in the view's
    // corner. For a view that begins at x = 400, a window position of 500 becomes 100.
    const float px = float(w[0]) - float(pView->m_anViewport[0]);
    const float py = float(w[1]) - float(pView->m_anViewport[1]);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    EyeTextureText::BeginText(true);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, double(nWidth), 0.0, double(nHeight));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The two drag texts sit 25 pixels above and below the gizmo's centre and show only during a
    // drag. The hover line is 50 pixels above, clear of both, and needs no drag.
    if (IsDragging())
    {
        if (!m_strRelativeText.empty())
            DrawTextBox(cText, px, py + 25.0f, m_strRelativeText);
        if (!m_strAbsoluteText.empty())
            DrawTextBox(cText, px, py - 25.0f, m_strAbsoluteText);
    }
    const std::string strHover = GetHoverText();
    if (!strHover.empty())
        DrawTextBox(cText, px, py + 50.0f, strHover);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void CTransformManipulator::DrawTextBox(EyeTextureText& rText, float x, float y, const std::string& strText)
{
    // The text is drawn at twice its size, so its measured width and height serve as half extents.
    // With w = 40 and h = 8 the box spans -43 to 43 by -11 to 11, and the text starts at (-40, -8)
    // inside a margin of 3 pixels.
    const float w = rText.GetTextWidth(strText), h = rText.GetSize();
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glBegin(GL_QUADS);
    glVertex2f(-w - 3.0f, -h - 3.0f);
    glVertex2f(w + 3.0f, -h - 3.0f);
    glVertex2f(w + 3.0f, h + 3.0f);
    glVertex2f(-w - 3.0f, h + 3.0f);
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(-w - 3.0f, -h - 3.0f);
    glVertex2f(w + 3.0f, -h - 3.0f);
    glVertex2f(w + 3.0f, h + 3.0f);
    glVertex2f(-w - 3.0f, h + 3.0f);
    glEnd();
    glTranslatef(-w, -h, 0.0f);
    glScalef(2.0f, 2.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    rText.SetKeepTransform(false);
    rText.Draw(strText);
    glPopMatrix();
}
