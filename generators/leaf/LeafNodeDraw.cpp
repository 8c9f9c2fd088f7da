// The leaf's overlays in the viewport (its skin goes through the generator's GPU batches): the vertex
// frames ("Normals" draw flag), the sensitivity point and the lighting centre as markers ("Hints" draw
// flag), and the skin's vertices as pickable points. Immediate-mode OpenGL on the GUI thread.

#include "generators/leaf/LeafNode.h"

#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

namespace
{
constexpr uint32_t c_uiLeafDrawNormalsFlag = 0x100;
constexpr uint32_t c_uiLeafDrawHintsFlag = 0x80;

// An 8-pixel point with a cross of three lines of half length c through it, drawn on top of everything.
void DrawLeafMarker(const EyeVec3& v, float c, const float afColor[4])
{
    glDepthRange(0.0, 0.0);
    glColor4fv(afColor);
    glPointSize(8.0f);
    glBegin(GL_POINTS);
    glVertex3f(v.x, v.y, v.z);
    glEnd();
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (const EyeVec3& vAxis : {EyeVec3(c, 0.0f, 0.0f), EyeVec3(0.0f, c, 0.0f), EyeVec3(0.0f, 0.0f, c)})
    {
        const EyeVec3 a = v - vAxis;
        const EyeVec3 b = v + vAxis;
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
    }
    glEnd();
    glDepthRange(0.0, 1.0);
}
} // namespace

void CLeafNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    const bool bShown = !IsHiddenOrIsolated() && m_pGenerator != nullptr && !m_pGenerator->IsHiddenOrIsolated();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    if (bShown && bSelected && pModel != nullptr && !m_vSkinSlots.empty())
    {
        const bool bCard = (m_uFlags & eFlagFacing) != 0;
        CSkin* pSkin = nLod >= 0 && static_cast<size_t>(nLod) < m_vSkinSlots.size()
                           ? m_vSkinSlots[static_cast<size_t>(nLod)].m_pSkin.get()
                           : nullptr;
        if ((pModel->m_uiDrawFlags & c_uiLeafDrawNormalsFlag) != 0 && pSkin != nullptr)
        {
            // A card's corners sit around its anchor: the frames are drawn with the anchor added.
            EyeMatrix4 matIdentity;
            matIdentity.SetIdentity();
            if (bCard)
                pSkin->DrawDebugLines(true, &matIdentity, false, 0.3f * m_fWidth);
            else
                pSkin->DrawDebugLines(false, nullptr, false, 0.3f * m_fWidth);
        }
        if ((pModel->m_uiDrawFlags & c_uiLeafDrawHintsFlag) != 0)
        {
            const float c = 0.05f * m_fWidth;
            glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
            if (!bCard && GetValueChoice(eOrientation) == 1)
            {
                const float afColor[4] = {1.0f, 0.25f, 1.0f, 0.5f};
                DrawLeafMarker(FindAnatomicalPoint(1.0f - GetValueFloat(eSensitivityParent)), c, afColor);
            }
            EyeVec3 vCenter;
            if (FindGlobalLightingCenter(vCenter))
            {
                const float afColor[4] = {1.0f, 0.5f, 0.0f, 0.5f};
                DrawLeafMarker(vCenter, c, afColor);
            }
            glPopAttrib();
        }
        DrawSelectedPoints(nLod);
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CLeafNode::DrawSelectedPoints(int32_t nLod)
{
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vSkinSlots.size())
        return;
    CSkin* pSkin = m_vSkinSlots[static_cast<size_t>(nLod)].m_pSkin.get();
    if (pSkin == nullptr)
        return;
    // The point size is the caller's again afterwards: later point draws keep their own size.
    glPushAttrib(GL_POINT_BIT);
    glPointSize(12.0f);
    pSkin->DrawDebugPoints();
    glPopAttrib();
}
