// The branch's own overlays in the viewport (its geometry goes through the generator's GPU batches):
// the spine of a "Spine only" branch, the cage of a failed SubD attachment ("Cages"), vertex frames
// ("Normals"), bone glyphs ("Bones"), spine points, the shape-control sphere and a failed weld ray
// ("Hints"), and its pickable points and cage faces. Immediate-mode
// OpenGL on the GUI thread, in the current context.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/BoneGlyph.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <cmath>
#include <numbers>

namespace
{
void OverlayVertex(const EyeVec3& v)
{
    glVertex3f(v.x, v.y, v.z);
}

// One bone glyph: two pyramids on a square at a fifth of the bone, filled then outlined.
void DrawBoneGlyph(const SBone& rBone, const EyeVec3& vFirstAxis, float fAlpha)
{
    EyeVec3 d = rBone.m_vEnd - rBone.m_vStart;
    const float L = d.Length();
    if (L > 0.0f)
        d = d * (1.0f / L);
    EyeVec3 s = d.Cross(vFirstAxis);
    if (s.Length() > 0.0f)
        s.Normalize();
    EyeVec3 u = s.Cross(d);
    if (u.Length() > 0.0f)
        u.Normalize();
    s = s * rBone.m_fRadius;
    u = u * rBone.m_fRadius;
    const EyeVec3 C = rBone.m_vStart + d * (0.2f * L);
    const EyeVec3 Q[4] = {C + (u * -1.0f - s) * 0.707f, C + (u * -1.0f + s) * 0.707f, C + (u + s) * 0.707f,
                          C + (u - s) * 0.707f};
    glColor4f(0.5f, 0.55f, 0.6f, fAlpha);
    DrawBoneGlyphFaces(rBone.m_vStart, rBone.m_vEnd, Q);
    glColor4f(0.0f, 0.0f, 0.0f, fAlpha);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrawBoneGlyphFaces(rBone.m_vStart, rBone.m_vEnd, Q);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void DrawFailedWeldRay(const SBranchWeldData& rWeld, float fLength, float fAlpha)
{
    glPointSize(10.0f);
    glColor4f(1.0f, 0.0f, 0.0f, fAlpha);
    glBegin(GL_POINTS);
    OverlayVertex(rWeld.m_vFailedRayOrigin);
    glEnd();
    glBegin(GL_LINES);
    OverlayVertex(rWeld.m_vFailedRayOrigin);
    OverlayVertex(rWeld.m_vFailedRayOrigin + rWeld.m_vFailedRayDirection * fLength);
    glEnd();
}
} // namespace

void CBranchNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    CTreeModel* pModel = GetTreeModel();
    const bool bGeneratorSelected = m_pGenerator != nullptr && m_pGenerator->IsSelected();
    const bool bSelected = IsSelected() || bGeneratorSelected;
    const bool bSubD = (m_uFlagsA & 8u) != 0;
    const bool bShown = !IsHidden() && !(m_pGenerator != nullptr && m_pGenerator->IsHidden());
    if (pModel != nullptr && (bSubD || (bShown && bSelected)))
        DrawOverlays(pModel->m_uiDrawFlags, static_cast<uint32_t>(nPass), nLod);
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CBranchNode::DrawOverlays(uint32_t uiDrawFlags, uint32_t uiHighlight, int32_t nLod)
{
    const SBranchLodData* pLevel = GetLodRecord(nLod);
    if (pLevel == nullptr)
        pLevel = &m_sLod0;
    const SBranchLodData& R = *pLevel;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();

    // The spine of a "Spine only" branch, always in front.
    if (GetValueChoice(eSkinType) == 3 && bSelected && IsSelectable(true))
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
        glDepthRange(0.0, 0.001);
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        glPointSize(5.0f);
        for (GLenum eMode : {GLenum(GL_POINTS), GLenum(GL_LINE_STRIP)})
        {
            glBegin(eMode);
            for (const SSpinePoint& rPoint : R.m_vSpine)
                OverlayVertex(rPoint.m_vPosition);
            glEnd();
        }
        glDepthRange(0.0, 1.0);
        glPopAttrib();
    }

    // The cage of a failed subdivision attachment, as a wireframe.
    const int nEditMode = g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
    const bool bSpace = g_pSysApp != nullptr && g_pSysApp->IsKeyDown(' ');
    if ((m_uFlagsA & 8u) != 0 && m_pSubD != nullptr && m_pSubD->m_bAttachmentFailed &&
        (uiDrawFlags & c_uiOverlayCages) != 0 && (bSelected || nEditMode > 0 || bSpace))
    {
        glLineWidth(1.0f);
        if (IsSelected())
            glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        else
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        DrawCageQuads();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    if ((uiDrawFlags & c_uiOverlayNormals) != 0 && bSelected)
    {
        CSkin& rSkin0 = const_cast<CSkin&>(R.m_cSkin0);
        CSkin& rSkin1 = const_cast<CSkin&>(R.m_cSkin1);
        if (rSkin0.m_uiNumVertices > 0)
            rSkin0.DrawDebugLines(false, nullptr, false, m_fStartRadius);
        if (rSkin1.m_uiNumVertices > 0)
            rSkin1.DrawDebugLines(false, nullptr, false, m_fStartRadius * 0.5f);
    }

    if ((uiDrawFlags & c_uiOverlayBones) != 0 && bSelected && !R.m_vBones.empty())
    {
        const EyeVec3 vFirstAxis = R.m_vSpine.empty() ? EyeVec3(1.0f, 0.0f, 0.0f) : R.m_vSpine.front().m_mOrientation.GetRow(0);
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        glDisable(GL_ALPHA_TEST);
        for (const SBone& rBone : R.m_vBones)
            DrawBoneGlyph(rBone, vFirstAxis, 0.8f);
        glEnable(GL_DEPTH_TEST);
        for (const SBone& rBone : R.m_vBones)
            DrawBoneGlyph(rBone, vFirstAxis, 1.0f);
        glPopAttrib();
    }

    if ((uiDrawFlags & c_uiOverlayHints) != 0)
    {
        const bool bEditNode = pModel != nullptr && pModel->GetEditNode() == this;
        if (IsSelected() || bEditNode)
        {
            glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT);
            glDisable(GL_DEPTH_TEST);
            glPointSize(8.0f);
            glColor4f(0.5f, 1.0f, 1.0f, 1.0f);
            glLineWidth(1.0f);
            for (GLenum eMode : {GLenum(GL_POINTS), GLenum(GL_LINE_STRIP)})
            {
                glBegin(eMode);
                for (const SSpinePoint& rPoint : m_vSpine)
                    OverlayVertex(rPoint.m_vPosition);
                glEnd();
            }
            glPopAttrib();
        }
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT);
        glDepthRange(0.0, 0.0);
        const bool bFailedWeld = (m_uFlagsA & 1u) == 0 && m_pWeld != nullptr;
        if ((uiHighlight & 0x10u) != 0 || bSelected)
        {
            if (m_bHasShapeControl)
            {
                glDisable(GL_DEPTH_TEST);
                glPointSize(15.0f);
                glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
                glBegin(GL_POINTS);
                OverlayVertex(m_vShapeControlAnchor);
                glEnd();
                glPointSize(9.0f);
                glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
                glBegin(GL_POINTS);
                OverlayVertex(m_vShapeControlAnchor);
                glEnd();
                // A circle facing the viewer: the screen axes are the first two rows of the view rotation.
                GLfloat afView[16];
                glGetFloatv(GL_MODELVIEW_MATRIX, afView);
                const EyeVec3 X(afView[0], afView[4], afView[8]);
                const EyeVec3 Y(afView[1], afView[5], afView[9]);
                glLineWidth(4.0f);
                glColor4f(1.0f, 1.0f, 1.0f, 0.75f);
                glBegin(GL_LINE_STRIP);
                for (int i = 0; i < 64; ++i)
                {
                    const float fTheta = static_cast<float>(i) / 63.0f * 2.0f * std::numbers::pi_v<float>;
                    OverlayVertex(m_vShapeControlAnchor +
                                  (X * std::cos(fTheta) + Y * std::sin(fTheta)) * m_fShapeControlSize);
                }
                glEnd();
            }
            if (bFailedWeld && GetValueBool(eWeldingEnabled))
                DrawFailedWeldRay(*m_pWeld, m_fStartRadius, 0.75f);
        }
        glDepthRange(0.0, 1.0);
        if (bFailedWeld)
            DrawFailedWeldRay(*m_pWeld, m_fStartRadius, 1.0f);
        glPopAttrib();
    }
}

void CBranchNode::DrawSelectedPoints(int32_t nPass)
{
    if (!IsSelectable(true))
        return;
    if ((m_uFlagsA & 8u) != 0 && m_pSubD != nullptr && m_pSubD->m_bAttachmentFailed)
    {
        // A failed SubD attachment offers the corners of its cage quads.
        glPointSize(12.0f);
        glBegin(GL_POINTS);
        for (const SBranchCageQuad& rQuad : m_pSubD->m_vCageQuads)
            for (int32_t nCorner : rQuad.m_anCorners)
                if (nCorner >= 0 && static_cast<size_t>(nCorner) < m_pSubD->m_vCageVertices.size())
                    OverlayVertex(m_pSubD->m_vCageVertices[static_cast<size_t>(nCorner)]);
        glEnd();
        return;
    }
    const SBranchLodData* pLevel = GetLodRecord(nPass);
    CSkin& rSkin = const_cast<CSkin&>((pLevel != nullptr ? *pLevel : m_sLod0).m_cSkin0);
    if (rSkin.m_uiNumVertices == 0)
        return;
    glPointSize(12.0f);
    rSkin.DrawDebugPoints();
}

void CBranchNode::DrawCageQuads()
{
    if (m_pSubD == nullptr)
        return;
    const std::vector<EyeVec3>& V = m_pSubD->m_vCageVertices;
    glBegin(GL_QUADS);
    for (const SBranchCageQuad& rQuad : m_pSubD->m_vCageQuads)
        for (int32_t nCorner : rQuad.m_anCorners)
            if (nCorner >= 0 && static_cast<size_t>(nCorner) < V.size())
                OverlayVertex(V[static_cast<size_t>(nCorner)]);
    glEnd();
}

void CBranchNode::DrawQuadOverlay(int32_t /*nPass*/)
{
    if (IsHidden() || m_bDeleted || (m_uFlagsA & 8u) == 0 || m_pSubD == nullptr || !m_pSubD->m_bAttachmentFailed)
        return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawCageQuads();
}
