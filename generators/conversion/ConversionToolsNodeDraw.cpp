// The mesh converter's overlays in the viewport: the tiling curve with its tube, the outline of the blend
// meshes and the blend curves, while the node or its generator is selected. Immediate-mode OpenGL on the GUI
// thread, in the current context.

#include "generators/conversion/ConversionToolsNode.h"

#include "assets/Assets.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeSysApp.h"
#include "eye/ShaderProgram.h"
#include "eye/ViewState.h"
#include "generators/common/UnwrappedPicture.h"
#include "generators/conversion/TopoHelper.h"
#include "model/geometry/RegionCapture.h"
#include "model/graph/Generator.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr float c_fTwoPi = 6.28318531f;

// A small triangle pointing left with its tip at (x, y), l long and 2 d high, filled and outlined in the
// current colour.
void DrawPreviewMarker(float x, float y, float l, float d)
{
    glBegin(GL_TRIANGLES);
    glVertex2f(x, y);
    glVertex2f(x + l, y - d);
    glVertex2f(x + l, y + d);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex2f(x, y);
    glVertex2f(x + l, y - d);
    glVertex2f(x + l, y + d);
    glEnd();
}

void FillRect(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}
} // namespace

void CConversionToolsNode::GetPreviewLayout(int32_t nViewWidth, int32_t nViewHeight, int32_t& rnWidth,
                                            int32_t& rnTileHeight, int32_t& rnTiles) const
{
    rnWidth = static_cast<int32_t>(GetValueFloat(ePreviewSize) * static_cast<float>(nViewWidth / 5));
    const float L = GetTilingLength();
    rnTileHeight = m_fTilingRadius > 0.0f
                       ? static_cast<int32_t>(L / (c_fTwoPi * m_fTilingRadius) * static_cast<float>(rnWidth))
                       : 0;
    rnTiles = 1;
    if (GetValueBool(ePreviewShowTiles) && rnTileHeight > 0)
        rnTiles = std::min(std::max((nViewHeight - 100) / rnTileHeight, 1), 10) + 1;
}

void CConversionToolsNode::DrawTilePreview(float x, float y, float fWidth, float fHeight)
{
    // The layers in the mesh's own material, as the bake renders them: the tiling region, then the blend
    // regions over it through the two masks ("Preview:Options" picks which).
    CNode* pParent = GetParentNode();
    CNode* pMesh = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    CTreeModel* pModel = GetTreeModel();
    if (pMesh == nullptr || pModel == nullptr)
        return;
    const int32_t nMaterial = pMesh->QueryIntValue(pMesh->GetReferenceRecord());
    const int32_t nMode = GetValueChoice(ePreviewOptions);
    float* c = g_cConstantBuffer.m_afValues;
    c[c_nBlendLayerFloat] = 0.0f;
    c[c_nConversionBakeFloat] = 1.0f;
    GLint anViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    glScissor(anViewport[0] + static_cast<GLint>(x), anViewport[1] + static_cast<GLint>(y),
              static_cast<GLsizei>(fWidth), static_cast<GLsizei>(fHeight));
    glEnable(GL_SCISSOR_TEST);
    const SUnwrappedRect sRect{x, y, fWidth, fHeight};
    if (nMode == 0 || nMode == 2)
        DrawUnwrappedLayer(pModel, nMaterial, m_TilingSkin, sRect, EUnwrappedVertices::eWholeVertex, false);
    if ((nMode == 0 || nMode == 1) && m_BlendSkin.m_uiNumIndices > 0)
        DrawUnwrappedLayer(pModel, nMaterial, m_BlendSkin, sRect, EUnwrappedVertices::eWholeVertex, true,
                           GetValueChoice(eBottomMask), GetValueChoice(eTopMask));
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
}

void CConversionToolsNode::DrawTexturePreview()
{
    if (!m_bValidPosition || m_TilingSkin.m_uiNumVertices == 0)
        return;
    GLint anViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    const int32_t W = anViewport[2], H = anViewport[3];
    int32_t C = 0, A = 0, F = 1;
    GetPreviewLayout(W, H, C, A, F);
    if (C <= 0 || A <= 0)
        return;
    const float c = static_cast<float>(C), a = static_cast<float>(A);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT |
                 GL_TEXTURE_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    UnbindShaderProgram();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    EyeDisplayObject::DisableClipPlanes();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(W), 0.0, static_cast<double>(H), -10.0, 10.0);
    float afProjection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The tiles are drawn in the panel's projection; the block's matrices, shadow strength and switches
    // are the scene's again once the panel is done.
    float* pc = g_cConstantBuffer.m_afValues;
    const float fConversionBake = pc[c_nConversionBakeFloat];
    std::optional<CUnwrappedPictureBlock> cBlock(std::in_place, afProjection);

    // The backdrop, then each tile with its bar and the markers of its ends.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    FillRect(45.0f, 45.0f, c + 55.0f, static_cast<float>(F) * a + 55.0f);
    glLineWidth(1.0f);
    for (int32_t t = 0; t < F; ++t)
    {
        const float J = 50.0f + static_cast<float>(t) * a;
        DrawTilePreview(50.0f, J, c, a);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1.0f, 0.6f, 0.8f, 1.0f);
        FillRect(c + 50.0f, J, c + 55.0f, J + a);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        DrawPreviewMarker(c + 50.0f, J, 12.0f, 5.0f);
        DrawPreviewMarker(c + 50.0f, J + a, 12.0f, 5.0f);
        glBegin(GL_LINES);
        glVertex2f(c + 55.0f, J + a);
        glVertex2f(c + 55.0f, J);
        glEnd();
    }
    // The blend ranges beside the first tile: the top one from its top down, the bottom one from its foot up.
    const float Y = 50.0f;
    const SConversionBlendRegion& rTop = m_aBlendRegions[0];
    const SConversionBlendRegion& rBottom = m_aBlendRegions[1];
    if (rTop.m_bActive && !rTop.m_vSlices.empty())
    {
        const float y0 = Y + a - a * rTop.m_fRelativeLength;
        glColor4f(1.0f, 0.75f, 0.25f, 1.0f);
        FillRect(c + 55.0f, y0, c + 60.0f, Y + a);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex2f(c + 60.0f, y0);
        glVertex2f(c + 60.0f, Y + a);
        glVertex2f(c + 60.0f, y0);
        glVertex2f(c + 55.0f, y0);
        glEnd();
    }
    if (rBottom.m_bActive && !rBottom.m_vSlices.empty())
    {
        const float y1 = Y + a * rBottom.m_fRelativeLength;
        glColor4f(0.8f, 0.4f, 0.7f, 1.0f);
        FillRect(c + 55.0f, Y, c + 60.0f, y1);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex2f(c + 60.0f, Y);
        glVertex2f(c + 60.0f, y1);
        glVertex2f(c + 55.0f, y1);
        glVertex2f(c + 60.0f, y1);
        glEnd();
    }

    cBlock.reset();
    // The switch would leave the whole scene flat and unlit in the next frame: it goes back to what it
    // was (a bake sets it itself). The blend-layer value ends at 0.
    pc[c_nConversionBakeFloat] = fConversionBake;
    pc[c_nBlendLayerFloat] = 0.0f;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    UnbindShaderProgram();
}

void CConversionToolsNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    // The overlays answer (-1) covers a hidden generator whose helper the user holds.
    const bool bOverlays = IsHelperVisible(-1);
    if (bSelected || bOverlays)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glEnable(GL_CULL_FACE);
        DrawRegionCurves();
        // The panel goes into the views of a tree window, not into renders of the model elsewhere, and
        // only while the converter is chosen.
        const auto* pView = static_cast<const SViewState*>(pDrawContext);
        if (bSelected && bOverlays && pView != nullptr && !pView->m_bShadowRender &&
            !pView->m_bOffscreenSquareRender && !pView->m_bPickRender && g_pSysApp != nullptr &&
            !g_pSysApp->IsRenderingImage())
            DrawTexturePreview();
        glPopAttrib();
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CConversionToolsNode::Draw(SViewState* pView, bool bPicking)
{
    if (bPicking || pView == nullptr || pView->m_bLeaveOutSceneObjects)
        return;
    if (std::none_of(m_apHelpers.begin(), m_apHelpers.end(),
                     [](const CTopoHelper* p) { return p != nullptr && p->WasLastDrawnVisible(); }))
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    DrawRegionCurves();
    glPopAttrib();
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
