// The mesh converter's overlays in the viewport: the tiling curve with its tube, the outline of the blend
// meshes and the blend curves, while the node or its generator is selected. Immediate-mode OpenGL on the GUI
// thread, in the current context.

#include "generators/conversion/ConversionToolsNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "platform/OpenGL.h"

#include <cmath>

namespace
{
constexpr float c_fTwoPi = 6.28318531f;

// A region curve: its slices as dots (white under the colour of the state), a dotted line through them, and
// with bTubes the tube of each segment; bSelected adds the tube's yellow wire frame. A failed curve is red
// and has no tube.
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
    if (n > 2)
    {
        const size_t nFirst = bFirstPoint ? 0 : 1;
        const size_t nLast = bLastPoint ? n - 1 : n - 2;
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
                const float a = static_cast<float>(j) / 23.0f * c_fTwoPi;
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
            glPolygonOffset(-1.0f, -2.0f);
            glDepthFunc(GL_LESS);
            DrawTubes();
            glDepthFunc(GL_LEQUAL);
        }
    }
    glPopAttrib();
}
} // namespace

void CConversionToolsNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if (bSelected && (m_pGenerator == nullptr || !m_pGenerator->IsHidden()))
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glEnable(GL_CULL_FACE);
        DrawRegionCurves();
        glPopAttrib();
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CConversionToolsNode::DrawRegionCurves()
{
    if (!m_bValidPosition)
        return;
    const float w = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    const float s = GetValueFloat(eClearance);
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(0);
    const float afTube[3] = {1.0f, 0.6f, 0.8f};
    DrawRegionCapture(m_aTilingSlices, afTube, m_bTilingFitFailed, s, bSelected, true, false, false);
    glEnable(GL_DEPTH_TEST);
    if (m_BlendSkin.m_uiNumVertices > 0 && m_BlendSkin.m_uiNumIndices > 0)
    {
        glLineWidth(w);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-4.0f, -8.0f);
        glDisable(GL_CLIP_PLANE0);
        glDisable(GL_CLIP_PLANE1);
        glColor4f(1.0f, 0.75f, 0.25f, 1.0f);
        glBegin(GL_TRIANGLES);
        for (uint32_t i = 0; i < m_BlendSkin.m_uiNumIndices; ++i)
        {
            const EyeVec3& p = m_BlendSkin.m_pVertices[m_BlendSkin.m_pIndices[i]].m_vPosition;
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
        const float afBlend[3] = {0.5f, 0.25f, 0.0f};
        for (int k = 0; k < 2; ++k)
            DrawRegionCapture(m_aBlendRegions[static_cast<size_t>(k)].m_vSlices, afBlend,
                              m_aBlendRegions[static_cast<size_t>(k)].m_bFitFailed, s, false, false, false,
                              true);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopAttrib();
}
