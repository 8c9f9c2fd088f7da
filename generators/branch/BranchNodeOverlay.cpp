// The branch's own overlays in the viewport (its geometry goes through the generator's GPU batches):
// the spine of a "Spine only" branch, the cage of a failed SubD attachment ("Cages"), vertex frames
// ("Normals"), bone glyphs ("Bones"), spine points, the shape-control sphere and a failed weld ray
// ("Hints"), its pickable points and cage faces, and the edit tools' falloff beads and bend range.
// Immediate-mode OpenGL on the GUI thread, in the current context.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/BoneGlyph.h"
#include "model/geometry/DebugGeometry.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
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

// One spine point as a full vertex of the render-mode programs' layout: a fixed frame, no texture
// coordinates, the point's position as its LOD position and its three wind vectors, white; the
// position goes last, in attribute 0, which emits the vertex.
void SpineShaderVertex(const SSpinePoint& rPoint)
{
    const EyeVec3& P = rPoint.m_vPosition;
    glVertexAttrib4f(1, 0.0f, 0.0f, 1.0f, 0.0f);
    glVertexAttrib4f(2, 0.0f, 1.0f, 0.0f, 0.0f);
    glVertexAttrib3f(3, 1.0f, 0.0f, 0.0f);
    glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(5, P.x, P.y, P.z, 1.0f);
    glVertexAttrib4fv(6, rPoint.m_sBranchWind);
    glVertexAttrib4fv(7, rPoint.m_sBranchWind + 4);
    glVertexAttrib4fv(8, rPoint.m_sBranchWind + 8);
    glVertexAttrib4f(9, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(10, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4Nub(11, 255, 255, 255, 255);
    glVertexAttrib3f(0, P.x, P.y, P.z);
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
    // A node hidden by isolation shows no overlays either.
    const bool bShown = !IsHiddenOrIsolated() && !(m_pGenerator != nullptr && m_pGenerator->IsHidden());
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
        // Drawn through the model's flat-colour render-mode program, so the line bends with the wind
        // like the geometry around it; the program's colour constant is the draw colour.
        const float afYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        if (pModel != nullptr)
        {
            pModel->SetDrawColor(afYellow);
            BindModelShader(pModel, 0, false, false, true);
        }
        glDepthRange(0.0, 0.001);
        glColor4fv(afYellow);
        glPointSize(5.0f);
        for (GLenum eMode : {GLenum(GL_POINTS), GLenum(GL_LINE_STRIP)})
        {
            glBegin(eMode);
            for (const SSpinePoint& rPoint : R.m_vSpine)
                SpineShaderVertex(rPoint);
            glEnd();
        }
        if (pModel != nullptr)
            UnbindModelShader();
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
        else if (m_pSubD->m_bCageMarked)
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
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

    // The node the edit tools work on shows the two wind directions packed into its first vertex.
    if (pModel != nullptr && pModel->GetEditNode() == this && m_sLod0.m_cSkin0.m_uiNumVertices > 0 &&
        m_sLod0.m_cSkin0.m_pVertices != nullptr)
    {
        const float* afWind = m_sLod0.m_cSkin0.m_pVertices[0].m_sBranchWind.m_afWords;
        const float afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        const float afGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        SDebugGeometry sPoints;
        sPoints.AddPoint(SphericalKeyToDirection(afWind[0]), 4.0f, afRed, std::string());
        sPoints.AddPoint(SphericalKeyToDirection(afWind[3]), 4.0f, afGreen, std::string());
        sPoints.DrawPoints(false, 1.0f);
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

namespace
{
// The place on the level's spine at a length percentage: from the first point at or past it, back
// toward the point before. False past the spine's end or before its start.
bool OverlaySpinePlaceAt(const std::vector<SSpinePoint>& vSpine, float fPercent, EyeVec3& rvPlace)
{
    if (vSpine.empty() || fPercent < vSpine.front().m_fPercent - 0.0000001f)
        return false;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        if (vSpine[i].m_fPercent < fPercent - 0.0000001f)
            continue;
        const SSpinePoint& A = GetSpinePointClamped(static_cast<int64_t>(i) - 1, vSpine);
        const SSpinePoint& B = vSpine[i];
        const float s = B.m_fPercent != A.m_fPercent ? (fPercent - A.m_fPercent) / (B.m_fPercent - A.m_fPercent) : 1.0f;
        rvPlace = A.m_vPosition + (B.m_vPosition - A.m_vPosition) * s;
        return true;
    }
    return false;
}

// More beads than any brush shows along one spine: a walk stops there whatever its step.
constexpr int c_nMaxBeadsPerWalk = 10000;
} // namespace

std::vector<std::pair<EyeVec3, float>> CBranchNode::ComputeFalloffBeads(int32_t nLod, float fStart, float fEnd,
                                                                        float fCentre, float fRadius, float fHardness)
{
    std::vector<std::pair<EyeVec3, float>> vBeads;
    if (fStart == fEnd)
        return vBeads;
    const SBranchLodData* pLevel = GetLodRecord(nLod);
    const std::vector<SSpinePoint>& vSpine = (pLevel != nullptr ? *pLevel : m_sLod0).m_vSpine;
    const float b = m_fStartRadius * 0.5f;
    const float fStep = m_sLod0.m_fLength > 0.0f ? 2.1f * b / m_sLod0.m_fLength : 2.1f * 0.1f;
    // A branch without radius gives no step: the walk would never leave its first place.
    if (!(fStep > 0.0f) || !std::isfinite(fStep))
        return vBeads;
    const float fExponent = 50.0f - std::pow(fHardness, 0.0291473f) * 50.0f;
    const float o0 = fStart + (fEnd - fStart) * fCentre;
    // The walk up starts with the centre bead; the walk down starts one step below it and only when
    // the centre bead has a size (a brush of radius 0 shows one bead of size 0).
    float fCentreSize = 1.0f;
    for (float fDirection : {1.0f, -1.0f})
    {
        float fLastSize = fCentreSize;
        // Walking down ends at the spine's base as walking up ends at its tip.
        for (int k = fDirection > 0.0f ? 0 : 1; k < c_nMaxBeadsPerWalk && fLastSize > 0.0f; ++k)
        {
            const float o = o0 + fDirection * fStep * static_cast<float>(k);
            if (o > 1.0f || o < 0.0f)
                break;
            EyeVec3 vPlace;
            if (!OverlaySpinePlaceAt(vSpine, o, vPlace))
                continue;
            const float u = std::fabs(fCentre - (o - fStart) / (fEnd - fStart));
            float v = 0.0f;
            if (fRadius > u)
                v = std::pow(1.0f - u / fRadius, fExponent);
            if (!(v > 0.0f))
                v = 0.0f;
            vBeads.emplace_back(vPlace, v * b);
            fLastSize = v;
            if (k == 0)
                fCentreSize = v;
        }
    }
    return vBeads;
}

void CBranchNode::DrawEditOverlay(int32_t nLod, bool bDraw, float fStart, float fEnd, float fCentre,
                                  float fRadius, float fHardness, CNode* /*pChild*/, uint32_t uiDisplayList,
                                  bool bActive)
{
    if (IsHiddenOrIsolated() || m_bDeleted || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) ||
        fStart == fEnd)
        return;
    if (bActive)
        glColor4f(0.49f, 0.588f, 0.647f, 1.0f);
    else
        glColor4f(0.616f, 0.753f, 0.447f, 1.0f);
    glLineWidth(4.0f);
    if (!bDraw)
        return;
    glDepthMask(GL_FALSE);
    for (const std::pair<EyeVec3, float>& rBead : ComputeFalloffBeads(nLod, fStart, fEnd, fCentre, fRadius, fHardness))
    {
        glPushMatrix();
        glTranslatef(rBead.first.x, rBead.first.y, rBead.first.z);
        glScalef(rBead.second, rBead.second, rBead.second);
        glCallList(uiDisplayList);
        glPopMatrix();
    }
    glDepthMask(GL_TRUE);
}

std::vector<std::pair<int32_t, float>> CBranchNode::ComputeBendRangePoints(float fStart, float fEnd, float fGrowth,
                                                                           float fMinSize, float fMaxSize) const
{
    std::vector<std::pair<int32_t, float>> vPoints;
    const int32_t n = static_cast<int32_t>(m_vSpine.size());
    if (n == 0)
        return vPoints;
    const int32_t i0 = static_cast<int32_t>(static_cast<float>(n - 1) * fStart + 0.5f);
    const int32_t i1 = static_cast<int32_t>(static_cast<float>(n - 1) * fEnd + 0.5f);
    for (int32_t i = std::max(i0, 0); i <= i1 && i < n; ++i)
    {
        const float f = i1 > i0 ? static_cast<float>(i - i0) / static_cast<float>(i1 - i0) : 1.0f;
        vPoints.emplace_back(i, std::pow(f, fGrowth * 10.0f) * (fMaxSize - fMinSize) + fMinSize);
    }
    return vPoints;
}

void CBranchNode::SmoothSpineRange(float fStart, float fEnd, float fGrowth, float fMinSize, float fMaxSize, bool bDrawLine)
{
    const std::vector<std::pair<int32_t, float>> vPoints = ComputeBendRangePoints(fStart, fEnd, fGrowth, fMinSize, fMaxSize);
    if (bDrawLine)
    {
        glBegin(GL_LINE_STRIP);
        for (const std::pair<int32_t, float>& rPoint : vPoints)
            OverlayVertex(m_vSpine[static_cast<size_t>(rPoint.first)].m_vPosition);
        glEnd();
    }
    for (const std::pair<int32_t, float>& rPoint : vPoints)
    {
        glPointSize(rPoint.second);
        glBegin(GL_POINTS);
        OverlayVertex(m_vSpine[static_cast<size_t>(rPoint.first)].m_vPosition);
        glEnd();
    }
}
