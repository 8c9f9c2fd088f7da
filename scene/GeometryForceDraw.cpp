// Geometry forces over a mesh asset in the viewport: the display copy of the asset level the view's
// level of detail shows, shaded in the force's display colour with its edges, outlined when selected.
// Drawn under the force's own matrix (the display system sets it), legacy OpenGL, GUI thread.

#include "scene/GeometryForce.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>

namespace
{
// The model's draw flag that shows the vertex frames of meshes.
constexpr uint32_t c_uiMeshFramesFlag = 0x100;

// The packed colour (bytes R, G, B, A from the lowest) as four floats.
void UnpackForceColor(uint32_t uColor, float afColor[4])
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

SForceDisplayMesh* CGeometryForce::GetDrawnMesh()
{
    if (!IsGeometryForce() || m_bGeneratorSource)
        return nullptr;
    if (DisplayMeshesOutOfDate())
        BuildDisplayMeshes();
    // The view's level of detail; one beyond the display meshes draws the first.
    size_t nLod = m_pTreeModel != nullptr ? static_cast<size_t>(std::max(m_pTreeModel->m_nShownLod, 0)) : 0;
    if (nLod >= m_vDisplayMeshes.size())
        nLod = 0;
    if (m_vDisplayMeshes.empty() || m_vDisplayMeshes[nLod]->m_nTriangleCount < 1)
        return nullptr;
    return m_vDisplayMeshes[nLod].get();
}

const CSkin* CGeometryForce::GetDrawnSkin()
{
    SForceDisplayMesh* pMesh = GetDrawnMesh();
    return pMesh != nullptr ? pMesh->m_pSkin.get() : nullptr;
}

bool CGeometryForce::DrawMeshLit(SForceDisplayMesh& rMesh, SViewState* pView, int32_t nMaterial)
{
    CGpuBatch* pBatch = rMesh.m_pBatch.get();
    if (m_pTreeModel == nullptr || pBatch == nullptr || pBatch->GetIndexCount() == 0)
        return false;
    EyeMatrix4 mWorld;
    GetMatrix(mWorld);
    // The fixed-function fallback below changes the light model and colour material: restored too.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    m_pTreeModel->SetObjectShaderConstants(nMaterial, pView, mWorld.Data(), false, nullptr);
    GLint nProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    if (nProgram == 0)
    {
        // No program for the render mode (it failed to build): the fixed-function light over the
        // vertices' own normals, in the material's place a neutral grey.
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glColor4f(0.75f, 0.75f, 0.75f, 1.0f);
        const CSkin& rSkin = *rMesh.m_pSkin;
        glBegin(GL_TRIANGLES);
        for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        {
            const SSkinVertex& v = rSkin.m_pVertices[rSkin.m_pIndices[i]];
            glNormal3f(v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z);
            glVertex3f(v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z);
        }
        glEnd();
    }
    else
    {
        pBatch->BindVertexAttributes();
        pBatch->BindIndexBuffer();
        pBatch->Draw();
        pBatch->UnbindIndexBuffer();
        pBatch->EndDraw();
    }
    UnbindShaderProgram();
    glUseProgram(0);
    glPopAttrib();
    return true;
}

void CGeometryForce::DrawMeshNormals(int32_t nLod)
{
    if (!IsGeometryForce() || IsHiddenOrIsolated() || !IsSelected() || m_pTreeModel == nullptr ||
        (m_pTreeModel->m_uiDrawFlags & c_uiMeshFramesFlag) == 0 || nLod < 0 ||
        static_cast<size_t>(nLod) >= m_vDisplayMeshes.size())
        return;
    CSkin& rSkin = *m_vDisplayMeshes[static_cast<size_t>(nLod)]->m_pSkin;
    if (rSkin.m_uiNumVertices == 0)
        return;
    const EyeBounds& cBox = GetBoundingBox();
    float fExtent = 0.0f;
    if (cBox.vMin.x <= cBox.vMax.x && cBox.vMin.y <= cBox.vMax.y && cBox.vMin.z <= cBox.vMax.z)
    {
        const EyeVec3 vSize = cBox.vMax - cBox.vMin;
        fExtent = std::max({vSize.x, vSize.y, vSize.z});
    }
    // The frames keep their length on screen whatever the object's own scale.
    const EyeVec3 vScale = GetScale();
    const float fSmallest = std::min({std::fabs(vScale.x), std::fabs(vScale.y), std::fabs(vScale.z)});
    const float fCompensation = fSmallest > 0.0f ? 1.0f / fSmallest : 1.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(GetLocalMatrix().Data());
    rSkin.DrawDebugLines(false, nullptr, false, 0.075f * fExtent * fCompensation);
    glPopMatrix();
    glPopAttrib();
}

void CGeometryForce::DrawMeshFlat(SViewState*)
{
    const CSkin* pSkin = GetDrawnSkin();
    if (pSkin == nullptr)
        return;
    float afColor[4] = {0.5f, 0.5f, 0.55f, 1.0f};
    if (m_pMeshColorProperty != nullptr)
        UnpackForceColor(m_pMeshColorProperty->GetColor(), afColor);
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
    SForceDisplayMesh* pMesh = GetDrawnMesh();
    if (pMesh == nullptr)
        return;
    const CSkin* pSkin = pMesh->m_pSkin.get();
    // A mesh that is part of the model with a material is shaded as the tree is; in the wireframe
    // display it is flat grey with its edges over it.
    const bool bLit = IsIncludedInModel(true);
    const bool bWire = m_pTreeModel != nullptr && m_pTreeModel->m_bWireOverlay;
    if (bLit && bWire)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 2.0f);
        glColor4f(0.65f, 0.65f, 0.65f, 1.0f);
        glBegin(GL_TRIANGLES);
        for (uint32_t i = 0; i < pSkin->m_uiNumIndices; ++i)
        {
            const EyeVec3& p = pSkin->m_pVertices[pSkin->m_pIndices[i]].m_vPosition;
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
        glDisable(GL_POLYGON_OFFSET_FILL);
        glLineWidth(1.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        DrawEdges(*pSkin);
        glPopAttrib();
    }
    else if (!bLit || !DrawMeshLit(*pMesh, pView, m_pMaterialProperty->GetInt()))
        DrawMeshFlat(pView);
    float afColor[4] = {0.5f, 0.5f, 0.55f, 1.0f};
    if (m_pMeshColorProperty != nullptr)
        UnpackForceColor(m_pMeshColorProperty->GetColor(), afColor);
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
