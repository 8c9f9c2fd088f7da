// The leaf's overlays in the viewport (its mesh goes through the generator's GPU batches): the vertex
// frames ("Normals" draw flag), the parent-puffiness and parent-sensitivity anchors ("Hints" draw
// flag) and, when the renderer's point pass asks, the leaf's vertices as pickable points.
// Immediate-mode OpenGL on the GUI thread, in the current context.

#include "generators/leaf/LeafMeshNode.h"

#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

namespace
{
constexpr uint32_t c_uiLeafNormalsFlag = 256;
constexpr uint32_t c_uiLeafHintsFlag = 128;

void LeafOverlayVertex(const EyeVec3& v)
{
    glVertex3f(v.x, v.y, v.z);
}

// A cross of three lines of half length h along x, y and z through the point, on top of everything.
void DrawLeafAnchorCross(const EyeVec3& vAnchor, float h)
{
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (const EyeVec3& vAxis : {EyeVec3(h, 0.0f, 0.0f), EyeVec3(0.0f, h, 0.0f), EyeVec3(0.0f, 0.0f, h)})
    {
        LeafOverlayVertex(vAnchor - vAxis);
        LeafOverlayVertex(vAnchor + vAxis);
    }
    glEnd();
    glLineWidth(1.0f);
}
} // namespace

void CLeafMeshNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    const bool bGeneratorShown = m_pGenerator != nullptr && !m_pGenerator->IsHidden();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SLeafMeshLod* pLevel = GetLevel(nLod);
    if (!IsHiddenOrIsolated() && bGeneratorShown && bSelected && pModel != nullptr && pLevel != nullptr)
    {
        const uint32_t uiFlags = pModel->m_uiDrawFlags;
        // The vertex anchors hold the leaf's position (for wind), not an offset: the frames sit on the
        // vertex positions themselves.
        if ((uiFlags & c_uiLeafNormalsFlag) != 0)
        {
            pLevel->m_cFront.DrawDebugLines(false, nullptr, true, 0.3f * m_fLeafSize);
            if ((m_uFlags & eFlagBackSide) != 0)
                pLevel->m_cBack.DrawDebugLines(false, nullptr, true, 0.3f * m_fLeafSize);
        }
        // The anchors are drawn for the selected leaf and for the leaf under the pointer (the model's
        // hover object), so that they show while the generator is selected.
        const bool bFocused = IsSelected() || pModel->m_pHoverObject == static_cast<EyeBase*>(this);
        if ((uiFlags & c_uiLeafHintsFlag) != 0 && bFocused)
        {
            glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
            const float c = 0.05f * m_fLeafSize;
            EyeVec3 vAnchor;
            // Parent puffiness: the anchor and the directions the normals are bent along (a little
            // past each vertex).
            if (GetValueFloat(eLightingParentPuffiness) > 0.0f &&
                FindAncestorByDepthFraction(GetValueChoice(eLightingPuffinessAnchor), vAnchor,
                                            GetValueFloat(eLightingShiftPosition),
                                            GetValueFloat(eLightingShiftAmount)))
            {
                glDepthRange(0.0, 0.0);
                glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
                DrawLeafAnchorCross(vAnchor, c);
                const CSkin& rSkin = pLevel->m_cFront;
                glBegin(GL_LINES);
                for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                {
                    LeafOverlayVertex(vAnchor);
                    LeafOverlayVertex(vAnchor + (rSkin.m_pVertices[i].m_vPosition - vAnchor) * 1.1f);
                }
                glEnd();
                glDepthRange(0.0, 1.0);
            }
            // Parent sensitivity: the anchor the leaf turns toward, and the line to the leaf's start.
            if (GetValueFloat(eSensitivityParent) != 0.0f &&
                FindAncestorByDepthFraction(GetValueChoice(eSensitivityAnchor), vAnchor, 0.0f, 0.0f))
            {
                glDepthRange(0.0, 0.0);
                glColor4f(1.0f, 0.25f, 1.0f, 1.0f);
                DrawLeafAnchorCross(vAnchor, c);
                glBegin(GL_LINES);
                LeafOverlayVertex(vAnchor);
                LeafOverlayVertex(m_vecStart);
                glEnd();
                glDepthRange(0.0, 1.0);
            }
            glPopAttrib();
        }
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CLeafMeshNode::DrawSelectedPoints(int32_t nLod)
{
    SLeafMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_cFront.m_uiNumVertices == 0)
        return;
    // The 12-pixel points must not leak into later draws.
    glPushAttrib(GL_POINT_BIT);
    glPointSize(12.0f);
    pLevel->m_cFront.DrawDebugPoints();
    glPopAttrib();
}
