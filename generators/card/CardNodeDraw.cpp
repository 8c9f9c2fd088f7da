// The card's overlays in the viewport (its mesh goes through the generator's GPU batches): the vertex
// frames ("Normals" draw flag), the parent-puffiness anchor with the directions it bends the normals
// along ("Lighting" draw flag), and the card's vertices as pickable points. Immediate-mode OpenGL on the
// GUI thread, in the current context.

#include "generators/card/CardNode.h"

#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

namespace
{
constexpr uint32_t c_uiCardFramesFlag = 0x100;
constexpr uint32_t c_uiCardPuffinessFlag = 0x80;

void CardOverlayVertex(const EyeVec3& v)
{
    glVertex3f(v.x, v.y, v.z);
}
} // namespace

void CCardNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected || IsHidden())
        return;
    const bool bGeneratorShown = m_pGenerator != nullptr && !m_pGenerator->IsHidden();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SCardLod* pLevel = GetLevel(nLod);
    if (bGeneratorShown && bSelected && pModel != nullptr && pLevel != nullptr)
    {
        CSkin& rSkin = pLevel->m_cFirst;
        if ((pModel->m_uiDrawFlags & c_uiCardFramesFlag) != 0)
            rSkin.DrawDebugLines(false, nullptr, false, 0.3f * m_fCardSize);
        EyeVec3 vAnchor;
        // The anchor is drawn for the selected card and for the model's current node (the one under the
        // pointer), so that it shows while the generator is selected.
        const bool bFocused = IsSelected() || pModel->m_pRayCastTarget == this;
        if ((pModel->m_uiDrawFlags & c_uiCardPuffinessFlag) != 0 && bFocused &&
            GetValueFloat(eParentPuffinessAmount) > 0.0f &&
            FindAncestorByDepthFraction(GetValueChoice(eParentPuffinessAnchor), vAnchor, 0.0f, 0.0f))
        {
            glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
            glLineWidth(2.0f);
            // On top of everything: the anchor sits inside the crown.
            glDepthRange(0.0, 0.0);
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
            const float h = 0.05f * m_fCardSize;
            glBegin(GL_LINES);
            for (const EyeVec3& vAxis : {EyeVec3(h, 0.0f, 0.0f), EyeVec3(0.0f, h, 0.0f), EyeVec3(0.0f, 0.0f, h)})
            {
                CardOverlayVertex(vAnchor - vAxis);
                CardOverlayVertex(vAnchor + vAxis);
            }
            glEnd();
            // One line per vertex, from the anchor a little past the vertex: the directions the normals
            // are bent along.
            glLineWidth(1.0f);
            glBegin(GL_LINES);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            {
                CardOverlayVertex(vAnchor);
                CardOverlayVertex(vAnchor + (rSkin.m_pVertices[i].m_vPosition - vAnchor) * 1.1f);
            }
            glEnd();
            glDepthRange(0.0, 1.0);
            glPopAttrib();
        }
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CCardNode::DrawSelectedPoints(int32_t nPass)
{
    SCardLod* pLevel = GetLevel(nPass);
    if (pLevel == nullptr || pLevel->m_cFirst.m_uiNumVertices == 0)
        return;
    glPointSize(12.0f);
    pLevel->m_cFirst.DrawDebugPoints();
}
