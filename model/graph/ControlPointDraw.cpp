// Drawing of a hand-drawn curve's control point in the viewport.

#include "model/graph/ControlPoint.h"

#include "platform/OpenGL.h"

#include "eye/ConstantBuffer.h"

void CControlPoint::Draw(SViewState* /*pView*/, bool /*bPicking*/)
{
    // A square of 9 pixels on the point (the caller's matrix holds the position), drawn on the
    // depth buffer so that the depth pick finds it. Handles are smaller than anchors.
    // Fixed-function drawing: whatever program the tree's drawing left current is let go first.
    UnbindShaderProgram();
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_POINT_SMOOTH);
    glPointSize(m_eKind == eAnchor ? 9.0f : 7.0f);
    if (IsSelected())
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else if (m_eKind == eAnchor)
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    else
        glColor4f(0.4f, 0.8f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    glPopAttrib();
}
