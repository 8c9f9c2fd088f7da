// How a region curve shows in the viewport (immediate-mode OpenGL in the current context).

#include "model/geometry/RegionCapture.h"

#include "platform/OpenGL.h"

#include <cmath>

namespace
{
constexpr float c_fFullTurn = 6.28318531f;
} // namespace

// Dots and line are drawn first without depth test, so they show through the mesh, then the tube
// with it.
void DrawRegionCapture(const TRegionCurve& rCurve, const float afColour[3], bool bFailed, float fScale,
                       bool bSelected, bool bTubes, bool bFirstPoint, bool bLastPoint)
{
    if (rCurve.empty())
        return;
    const size_t n = rCurve.size();
    const float g = bFailed ? 1.0f : 0.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT |
                 GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glLineWidth(3.0f);
    // At least three slices are needed, which also keeps n - 2 a valid index when the last slice
    // is left out.
    if (n > 2)
    {
        const size_t nFirst = bFirstPoint ? 0 : 1;
        const size_t nLast = bLastPoint ? n - 1 : n - 2;
        // The smaller coloured dot is painted over the larger white one and leaves a white rim;
        // this rests on drawing order, as the depth test is off.
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            glPointSize(nPass == 0 ? 10.0f : 5.0f);
            if (nPass == 0)
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            else
                glColor4f(g, 0.0f, 0.0f, 1.0f);
            glBegin(GL_POINTS);
            for (size_t i = nFirst; i <= nLast; ++i)
                glVertex3f(rCurve[i].m_vPosition.x, rCurve[i].m_vPosition.y, rCurve[i].m_vPosition.z);
            glEnd();
        }
    }
    if (n > 1)
    {
        glEnable(GL_LINE_STIPPLE);
        // The pattern is read from the low bit, so each dash is eight pixels of gap, then eight
        // drawn.
        glLineStipple(1, 0xFF00);
        glColor4f(g, 0.0f, 0.0f, 1.0f);
        glBegin(GL_LINE_STRIP);
        for (const SRegionSlice& s : rCurve)
            glVertex3f(s.m_vPosition.x, s.m_vPosition.y, s.m_vPosition.z);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
    }
    glEnable(GL_DEPTH_TEST);
    auto DrawTubes = [&]()
    {
        for (size_t i = 0; i + 1 < n; ++i)
        {
            glBegin(GL_QUAD_STRIP);
            for (int j = 0; j < 24; ++j)
            {
                // Dividing by 23 puts columns 0 and 23 at the same angle, which closes the ring
                // with 23 quads.
                const float a = static_cast<float>(j) / 23.0f * c_fFullTurn;
                for (size_t k = i; k <= i + 1; ++k)
                {
                    const SRegionSlice& s = rCurve[k];
                    const EyeVec3 p = s.m_vPosition +
                                      s.m_mFrame.GetRow(0) * (std::cos(a) * s.m_fRadius * fScale) +
                                      s.m_mFrame.GetRow(1) * (std::sin(a) * s.m_fRadius * fScale);
                    glVertex3f(p.x, p.y, p.z);
                }
            }
            glEnd();
        }
    };
    if (!bFailed && bTubes)
    {
        glColor4f(afColour[0], afColour[1], afColour[2], 1.0f);
        DrawTubes();
        if (bSelected)
        {
            glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
            glLineWidth(1.0f);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glEnable(GL_POLYGON_OFFSET_LINE);
            // The negative offset pulls the wire toward the viewer; without it the lines would
            // have to pass GL_LESS against the filled tube at nearly equal depth.
            glPolygonOffset(-1.0f, -2.0f);
            glDepthFunc(GL_LESS);
            DrawTubes();
            glDepthFunc(GL_LEQUAL);
        }
    }
    // Restores the caller's line width, point size, polygon mode, colour and depth state changed
    // above.
    glPopAttrib();
}
