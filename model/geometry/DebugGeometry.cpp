/*
 * Collects coloured segments and labelled points in two lists and replays them in immediate-mode
 * OpenGL. Adding only copies values into a list; the drawing methods are const and leave the lists
 * alone, so the same overlay is drawn again on each call until it is cleared. Both drawing methods
 * bracket their state changes with an attribute push and pop.
 */
#include "model/geometry/DebugGeometry.h"

#include "eye/EyeTextureText.h"
#include "platform/OpenGL.h"

#include <algorithm>

SDebugGeometry g_sDebugGeometry;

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
    // One glBegin block serves the whole list, since only colour and position change between
    // segments; the width has to be set before it.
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

void SDebugGeometry::AddPoint(const EyeVec3& vPosition, float fSize, const float afColor[4],
                              const std::string& strText)
{
    m_vPoints.push_back({vPosition, fSize, {afColor[0], afColor[1], afColor[2], afColor[3]}, strText});
}

void SDebugGeometry::DrawPoints(bool bNoDepthTest, float fTextSize) const
{
    if (m_vPoints.empty())
        return;
    // The mask also covers blending and texture state, because the labels are drawn inside the
    // same push.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    if (bNoDepthTest)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    for (const SDebugPoint& rPoint : m_vPoints)
    {
        glColor4fv(rPoint.m_afColor);
        glPointSize(rPoint.m_fSize);
        // Each point gets a block of its own: glPointSize is not allowed between glBegin and
        // glEnd.
        glBegin(GL_POINTS);
        glVertex3f(rPoint.m_vPosition.x, rPoint.m_vPosition.y, rPoint.m_vPosition.z);
        glEnd();
    }
    // Labels only where a point has one: points without text need no font.
    if (std::any_of(m_vPoints.begin(), m_vPoints.end(),
                    [](const SDebugPoint& rPoint) { return !rPoint.m_strText.empty(); }))
    {
        EyeTextureText cText;
        cText.SetSize(fTextSize);
        cText.SetAlignment(9);
        EyeTextureText::BeginText(true);
        for (const SDebugPoint& rPoint : m_vPoints)
        {
            if (rPoint.m_strText.empty())
                continue;
            glColor4fv(rPoint.m_afColor);
            // The translation puts the label's origin at the point; the pop keeps it from adding
            // up over the labels.
            glPushMatrix();
            glTranslatef(rPoint.m_vPosition.x, rPoint.m_vPosition.y, rPoint.m_vPosition.z);
            cText.Draw(rPoint.m_strText);
            glPopMatrix();
        }
    }
    glPopAttrib();
}
