// The set-up shared by the views drawn in a view's corner.

#include "scene/CornerWidget.h"

#include "eye/ViewState.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>

void BeginCornerWidgetView(const SViewState* pView, int nLeft, int nBottom, int nSize)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(nLeft, nBottom, nSize, nSize);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // 45 degrees, square, near 2; the far plane keeps the view's depth ratio.
    const double dNear = 2.0;
    const double dFar =
        pView->m_fNearPlane > 0.0f ? 2.0 * (double(pView->m_fFarPlane) / double(pView->m_fNearPlane)) : 100.0;
    const double dTop = dNear * std::tan(22.5 * M_PI / 180.0);
    glFrustum(-dTop, dTop, -dTop, dTop, dNear, std::max(dFar, dNear + 1.0));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glEnable(GL_LIGHTING);
    for (int i = 0; i < 7; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    const float afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float afAtEye[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT7, GL_POSITION, afAtEye);
    glLightfv(GL_LIGHT7, GL_AMBIENT, afWhite);
    glLightfv(GL_LIGHT7, GL_DIFFUSE, afWhite);
    glLightfv(GL_LIGHT7, GL_SPECULAR, afWhite);
    glEnable(GL_LIGHT7);

    // The view camera's orientation from 3.1 away; the light stays at the eye (set above, before it).
    const float* R = pView->m_afRight;
    const float* U = pView->m_afUp;
    const float* D = pView->m_afDirection;
    const float afCamera[16] = {R[0], U[0], -D[0], 0.0f, R[1], U[1], -D[1], 0.0f,
                                R[2], U[2], -D[2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    glTranslatef(0.0f, 0.0f, -3.1f);
    glMultMatrixf(afCamera);
}
