// Geometry forces over a mesh asset in the viewport: the display copy of the asset level the view's
// level of detail shows, shaded in the force's display colour with its edges, outlined when selected.
// Drawn under the force's own matrix (the display system sets it), legacy OpenGL, GUI thread.

#include "scene/GeometryForce.h"

#include "eye/EyeProperty.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>

namespace
{
// The packed colour (bytes R, G, B, A from the lowest) as four floats.
void UnpackColor(uint32_t uColor, float afColor[4])
{
    for (int i = 0; i < 4; ++i)
        afColor[i] = static_cast<float>((uColor >> (8 * i)) & 0xFFu) / 255.0f;
}

// The skin's triangles, each shaded by how much its normal faces a light over the viewer's shoulder.
void DrawShadedTriangles(const CSkin& rSkin, const float afColor[4])
{
    const EyeVec3 vLight = EyeVec3(0.3f, -0.5f, 0.8f).Normalized();
    glBegin(GL_TRIANGLES);
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
    {
        const EyeVec3& a = rSkin.m_pVertices[rSkin.m_pIndices[i]].m_vPosition;
        const EyeVec3& b = rSkin.m_pVertices[rSkin.m_pIndices[i + 1]].m_vPosition;
        const EyeVec3& c = rSkin.m_pVertices[rSkin.m_pIndices[i + 2]].m_vPosition;
        const float fLight = 0.45f + 0.55f * std::max((b - a).Cross(c - a).Normalized().Dot(vLight), 0.0f);
        glColor4f(afColor[0] * fLight, afColor[1] * fLight, afColor[2] * fLight, afColor[3]);
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
}

void DrawEdges(const CSkin& rSkin)
{
    glBegin(GL_LINES);
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
        for (uint32_t k = 0; k < 3; ++k)
        {
            const EyeVec3& a = rSkin.m_pVertices[rSkin.m_pIndices[i + k]].m_vPosition;
            const EyeVec3& b = rSkin.m_pVertices[rSkin.m_pIndices[i + (k + 1) % 3]].m_vPosition;
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
        }
    glEnd();
}
} // namespace

const CSkin* CGeometryForce::GetDrawnSkin()
{
    if (!IsGeometryForce() || m_bGeneratorSource)
        return nullptr;
    if (m_bRebuildDisplayMesh || m_vDisplayMeshes.empty() || m_vDisplayMeshes.front()->m_nVertexCount == 0)
        BuildDisplayMeshes();
    // The view's level of detail; one beyond the display meshes draws the first.
    size_t nLod = m_pTreeModel != nullptr ? static_cast<size_t>(std::max(m_pTreeModel->m_nShownLod, 0)) : 0;
    if (nLod >= m_vDisplayMeshes.size())
        nLod = 0;
    if (m_vDisplayMeshes.empty() || m_vDisplayMeshes[nLod]->m_nTriangleCount < 1)
        return nullptr;
    return m_vDisplayMeshes[nLod]->m_pSkin.get();
}

void CGeometryForce::DrawMeshFlat(SViewState*)
{
    const CSkin* pSkin = GetDrawnSkin();
    if (pSkin == nullptr)
        return;
    float afColor[4] = {0.5f, 0.5f, 0.55f, 1.0f};
    if (m_pMeshColorProperty != nullptr)
        UnpackColor(m_pMeshColorProperty->GetColor(), afColor);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    DrawShadedTriangles(*pSkin, afColor);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPopAttrib();
}

void CGeometryForce::DrawMeshAsset(SViewState* pView)
{
    const CSkin* pSkin = GetDrawnSkin();
    if (pSkin == nullptr)
        return;
    DrawMeshFlat(pView);
    float afColor[4] = {0.5f, 0.5f, 0.55f, 1.0f};
    if (m_pMeshColorProperty != nullptr)
        UnpackColor(m_pMeshColorProperty->GetColor(), afColor);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // A force that is not part of the model shows its edges a little lighter than its faces; a
    // selected one is outlined in yellow.
    if (IsSelected())
    {
        glLineWidth(3.0f);
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        DrawEdges(*pSkin);
    }
    else if (!IsIncludedInModel(false))
    {
        glLineWidth(1.0f);
        glColor4f(std::min(afColor[0] * 1.25f, 1.0f), std::min(afColor[1] * 1.25f, 1.0f),
                  std::min(afColor[2] * 1.25f, 1.0f), afColor[3]);
        DrawEdges(*pSkin);
    }
    glPopAttrib();
}
