// The cap's overlays in the viewport (its meshes go through the generator's GPU batches): the start
// point of a selected cap and, with the "Normals" draw flag, the vertex frames of both meshes.
// Immediate-mode OpenGL on the GUI thread, in the current context.

#include "generators/cap/CapNode.h"

#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

namespace
{
constexpr uint32_t c_uiCapFramesFlag = 0x100;
}

void CCapNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected || IsHidden())
        return;
    const bool bGeneratorShown = m_pGenerator != nullptr && !m_pGenerator->IsHidden();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if (bGeneratorShown && bSelected)
    {
        if (IsSelected())
        {
            const EyeVec3 vStart = GetStartPosition();
            glPointSize(8.0f);
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
            glBegin(GL_POINTS);
            glVertex3f(vStart.x, vStart.y, vStart.z);
            glEnd();
        }
        CTreeModel* pModel = GetTreeModel();
        SCapLod* pLevel = GetLevel(nLod);
        if (pModel != nullptr && (pModel->m_uiDrawFlags & c_uiCapFramesFlag) != 0 && pLevel != nullptr)
        {
            // Frames as long as a quarter of the end radius, so they stay readable on thin and thick ends.
            pLevel->m_cSurface.DrawDebugLines(false, nullptr, false, m_fDebugLineScale);
            pLevel->m_cLip.DrawDebugLines(false, nullptr, false, m_fDebugLineScale);
        }
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}
