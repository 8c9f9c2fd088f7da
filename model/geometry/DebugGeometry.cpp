#include "model/geometry/DebugGeometry.h"

#include "platform/OpenGL.h"

void SDebugGeometry::AddLine(const EyeVec3& vStart, const EyeVec3& vEnd, const float afColor[4])
{
    m_vLines.push_back({vStart, vEnd, {afColor[0], afColor[1], afColor[2], afColor[3]}});
}

void SDebugGeometry::DrawLines(float fLineWidth, bool bNoDepthTest) const
{
    if (m_vLines.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glLineWidth(fLineWidth);
    // The overlay sets the depth test itself rather than inheriting whatever the previous draw left:
    // hidden by the geometry in front of it unless asked to show through.
    if (bNoDepthTest)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    for (const SLine& rLine : m_vLines)
    {
        glColor4fv(rLine.m_afColor);
        glVertex3f(rLine.m_vStart.x, rLine.m_vStart.y, rLine.m_vStart.z);
        glVertex3f(rLine.m_vEnd.x, rLine.m_vEnd.y, rLine.m_vEnd.z);
    }
    glEnd();
    glPopAttrib();
}
