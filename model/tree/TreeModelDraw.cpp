// The model's draw: the geometry passes with the wire overlay, the selection outline and the hover
// highlight, each through the generators' batches.

#include "model/tree/TreeModel.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/Node.h"
#include "model/tree/ModelShaders.h"
#include "platform/OpenGL.h"

#include <algorithm>

// Draws the tree in two rounds chosen by the view's object pass: pass 0 lays down the generators'
// geometry, the wire overlay and the dimming veil, and any other pass puts the selection outline,
// the hover highlight and the node overlays on top. Generator batches go through RunPassLoop,
// which turns a batch mode into calls over the compute order; immediate-mode overlays are drawn
// after the shader program is unbound. Batches and force meshes marked as changed are rebuilt just
// before they are needed. The shadow-pass and offscreen flags decide which decorations are left
// out.
int32_t g_nNavigationPickState = 0;

namespace
{
const float c_afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float c_afYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float c_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// The alpha of one half shows only while blending is on, as in the first pass of selection style
// 1.
const float c_afHalfBlack[4] = {0.0f, 0.0f, 0.0f, 0.5f};

// The service is optional: with no function registered the answer is no, and the callers then
// leave the coverage state alone.
bool UsesAlphaToCoverage()
{
    return g_sBatchDrawServices.m_pfnUsesAlphaToCoverage != nullptr &&
           g_sBatchDrawServices.m_pfnUsesAlphaToCoverage();
}

} // namespace

// A picking call or a missing view draws nothing and leaves the dirty flags as they are, so the
// next real draw still does the pending updates.
void CTreeModel::Draw(SViewState* pView, bool bPicking)
{
    if (bPicking || pView == nullptr)
        return;
    if (m_bStatisticsDirty)
        UpdatePolygonStatistics();
    if (m_bForceMeshesChanged)
    {
        // Excluded forces are passed over here while the flag is cleared for all of them, so
        // including a force later has to raise the flag again to get its meshes built.
        for (CForceObject* pForce : m_vForces)
            if (pForce != nullptr && pForce->IsIncludedInModel(false))
                pForce->BuildDisplayMeshes();
        m_bForceMeshesChanged = false;
    }
    if (pView->m_nObjectPass == 0)
    {
        UpdateFacingMatrix(pView);
        SetFrameShaderConstants(pView);
        ApplyTransparencyStyle();
        // The veil in DrawDimming tests against the depth this call writes, so the two cannot be
        // swapped.
        DrawGeometryPasses(pView);
        DrawDimming();
    }
    else
    {
        DrawSelectionOutline(pView);
        DrawHoverHighlight(pView);
        if (m_pRootNode != nullptr && !m_bShadowPass)
            DrawNodeOverlays(pView);
        if (!m_bShadowPass && !m_bOffscreenRender)
        {
            // Immediate-mode colours and lines would otherwise go through whichever program the
            // batches left bound.
            UnbindShaderProgram();
            for (CForceObject* pForce : m_vForces)
                if (pForce != nullptr)
                    pForce->DrawMeshNormals(m_nShownLod);
        }
        // The root's edit overlay (the placement range of a selected child generator on the ground disk),
        // drawn in immediate mode without a program.
        if (m_pRootNode != nullptr && !m_bShadowPass && !m_bOffscreenRender)
        {
            UnbindShaderProgram();
            m_pRootNode->DrawSelectedChildRange(pView->m_nObjectPass);
        }
    }
    UnbindShaderProgram();
}

// The caller must have checked m_pRootNode, which is dereferenced here without a test.
void CTreeModel::DrawNodeOverlays(SViewState* pView)
{
    // The nodes' own overlays (normals, bones, frames, markers) in immediate mode: blended, unlit and
    // untextured thin lines, the tree walked from the root at the shown level of detail.
    UnbindShaderProgram();
    // The attribute push covers the enables, line, point and blend state changed below, and the
    // matching pop at the end gives the batches their state back.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    // The highlight word reaches every node's draw while the user drags a value (a dragged shape-control
    // value shows its sphere), 0 otherwise.
    const bool bDragging = g_pSysApp != nullptr && g_pSysApp->IsDraggingValue();
    // A band stitch that would show its blend picture when selected asks again in every frame.
    m_bStitchPreviewHint = false;
    m_pRootNode->DrawNode(true, bDragging ? m_nNodeDrawOption : 0, m_nShownLod, pView);
    // The vertices of every node selected on its own, as pickable points: a pass of its own, so that a
    // kind's DrawNode draws only its overlays. Each kind sets its point size.
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (pGenerator->IsHidden())
            continue;
        for (CNode* pNode : pGenerator->GetNodes())
        {
            if (pNode == nullptr || !pNode->IsSelected() || !pNode->IsVisibleInTree(false))
                continue;
            // A node may set its own point size, so the inner push keeps that size from reaching
            // the next node.
            glPushAttrib(GL_POINT_BIT);
            pNode->DrawSelectedPoints(m_nShownLod);
            glPopAttrib();
        }
    }
    glPopAttrib();
}

// Calls each matching generator pass by pass until a whole pass reports nothing further, with ten
// passes as the limit. If one generator returns true in passes 0 and 1 and the rest return false,
// passes 0, 1 and 2 run and the loop stops after pass 2. A generator that has reported no more is
// still called again while another has more, so it must cope with a pass number beyond its own
// last one.
void CTreeModel::RunPassLoop(int32_t nMode, CGenerator* pOnlyGenerator, bool bSkipRootAndZone)
{
    // Declared outside the pass loop, so that one counter serves all generators and passes of this
    // run instead of starting at zero in each pass.
    int32_t nCounter = 0;
    const int32_t nLod = m_bForceLod0 ? 0 : m_nShownLod;
    for (int32_t nPass = 0; nPass < 10; ++nPass)
    {
        bool bMore = false;
        for (CGenerator* pGenerator : m_vComputeOrder)
        {
            // A single generator is found by walking the compute order; one that is not in it
            // draws nothing, and the loop ends after its first pass.
            if (pOnlyGenerator != nullptr && pGenerator != pOnlyGenerator)
                continue;
            if (bSkipRootAndZone && pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->IsRootOrZoneKind())
                continue;
            if (pGenerator->DrawGeometryBatches(nMode, nLod, nPass, nCounter, false))
                bMore = true;
        }
        if (!bMore)
            break;
    }
}

void CTreeModel::DrawGeometryPasses(SViewState*)
{
    glLineWidth(1.5f);
    // A shadow pass needs depth alone, so it runs the depth mode and gets no wire overlay
    // afterwards.
    RunPassLoop(m_bShadowPass ? eBatchPassDepth : eBatchPassRender, nullptr, false);
    if (m_bWireOverlay && !m_bShadowPass && !m_bOffscreenRender)
    {
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        SetDrawColor(c_afBlack);
        glLineWidth(1.5f);
        RunPassLoop(eBatchPassWireframe, nullptr, false);
    }
}

// The dimming amount comes from a callback and is used as the opacity of a black quad: 0.25 leaves
// three quarters of the tree's colour, and anything above 1 counts as 1.
void CTreeModel::DrawDimming()
{
    if (m_pfnDrawDimming == nullptr || m_bShadowPass || m_bOffscreenRender)
        return;
    const float fDim = m_pfnDrawDimming(m_pDrawDimmingContext);
    // Written as a negated comparison so that a NaN from the callback also ends here; a plain test
    // for zero or less would let it through.
    if (!(fDim > 0.0f))
        return;
    // The tree is the first thing the views draw with depth: a black veil at the far plane that passes
    // only where something nearer was drawn covers exactly the tree's pixels.
    UnbindShaderProgram();
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The alpha factors zero and one keep the framebuffer's alpha as it was; only the colour is
    // darkened.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    // With identity matrices z = 1 lands at depth 1, the far end of the default range. GL_GREATER
    // then passes where the stored depth is below 1 and fails on background cleared to 1.
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(0.0f, 0.0f, 0.0f, std::min(fDim, 1.0f));
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, 1.0f);
    glVertex3f(1.0f, -1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The matrix mode is not among the pushed attribute groups, so it is put back to modelview by
    // hand.
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// Draws the given generators as coloured wireframes outside the normal passes, which is why it
// sets up the facing matrix and the frame constants itself. The colour is handed to SetDrawColor,
// which takes four-component colours elsewhere here. Null and hidden generators are skipped.
void CTreeModel::DrawGeneratorsInColor(SViewState* pView, const std::vector<CGenerator*>& vGenerators,
                                       const float* pafColor)
{
    if (pView == nullptr || m_bShadowPass)
        return;
    UpdateFacingMatrix(pView);
    SetFrameShaderConstants(pView);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    SetDrawColor(pafColor);
    glLineWidth(1.5f);
    for (CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator != nullptr && !pGenerator->IsHidden())
            RunPassLoop(eBatchPassWireframe, pGenerator, false);
    }
    glPopAttrib();
    UnbindShaderProgram();
}

// Marks the selection's silhouette in the stencil buffer, then draws thick lines only where the
// mark is absent, so that just the part of the lines outside the silhouette remains. Style 2 skips
// the drawing, and style 1 adds a translucent dark line pass first.
void CTreeModel::DrawSelectionOutline(SViewState*)
{
    if (m_bShadowPass || m_bOffscreenRender)
        return;
    if (m_bOutlineDirty)
        UpdatePolygonStatistics();
    if (!m_bSelectionHighlighting)
        return;
    const int32_t nLod = m_bForceLod0 ? 0 : m_nShownLod;
    if (m_bOutlineDirty)
    {
        CNode* pTarget = m_pRayCastTarget;
        // The selection batches must be rebuilt before the passes below draw them, and for the
        // same level of detail that RunPassLoop will choose.
        for (CGenerator* pGenerator : m_vComputeOrder)
            pGenerator->UpdateSelectionBatches(nLod, pTarget);
        UpdatePolygonStatistics();
        m_bOutlineDirty = false;
    }
    const bool bAlphaToCoverage = UsesAlphaToCoverage();
    if (g_nSelectionStyle != 2)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                     GL_POLYGON_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        if (bAlphaToCoverage)
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDepthMask(GL_FALSE);
        SetDrawColor(c_afYellow);
        glDepthFunc(GL_LEQUAL);
        if (g_nSelectionStyle == 1)
        {
            // The stencil test is not on yet, so these half-black lines also cover the inside of
            // the selection; the root and zone generators are left out of this pass alone.
            glLineWidth(2.0f);
            SetDrawColor(c_afHalfBlack);
            SetShaderOutlineColor(c_afBlack);
            RunPassLoop(eBatchPassSelectionOutline, nullptr, true);
            SetShaderOutlineColor(c_afBlack);
            SetDrawColor(c_afYellow);
        }
        glLineWidth(3.0f);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Without a depth test each filled fragment counts as passed, so the mark also covers
        // parts of the selection hidden behind other geometry.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        SetShaderOutlineColor(c_afBlack);
        RunPassLoop(eBatchPassSelectionFill, nullptr, false);
        SetShaderOutlineColor(c_afBlack);
        glStencilFunc(GL_NOTEQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        SetDrawColor(c_afYellow);
        SetShaderOutlineColor(c_afBlack);
        RunPassLoop(eBatchPassSelectionOutline, nullptr, false);
        SetShaderOutlineColor(c_afBlack);
        if (m_pRayCastTarget != nullptr && m_pRayCastTarget->IsVisibleInTree(false) &&
            (g_pSysApp == nullptr || g_pSysApp->GetFreehandTool() != 2))
        {
            // The stencil test is still on, so the current node's points show only outside the
            // filled selection. The pass is limited to that node's generator.
            glPointSize(15.0f);
            SetDrawColor(c_afYellow);
            SetShaderOutlineColor(c_afBlack);
            RunPassLoop(eBatchPassCurrentNode, m_pRayCastTarget->GetGenerator(), false);
            SetShaderOutlineColor(c_afBlack);
        }
        glDisable(GL_STENCIL_TEST);
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        glPopAttrib();
    }
    // Runs after the attributes are popped and also for style 2, so coverage is on when the method
    // returns, whatever it was before.
    if (bAlphaToCoverage)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
}

void CTreeModel::DrawHoverHighlight(SViewState*)
{
    if (m_bShadowPass)
        return;
    EyeBase* pHover = m_pHoverObject;
    CGenerator* pHoverGenerator = dynamic_cast<CGenerator*>(pHover);
    CNode* pHoverNode = dynamic_cast<CNode*>(pHover);
    if (pHoverGenerator == nullptr)
    {
        if (pHoverNode == nullptr)
            return;
        // While the space bar is held, only nodes that can be hand drawn light up; a hovered
        // generator is not subject to this test.
        if (g_pSysApp != nullptr && g_pSysApp->IsKeyDown(' ') && !pHoverNode->CanBeHandDrawn())
            return;
    }
    if (g_pSysApp != nullptr && g_pSysApp->IsNavigating(0))
        return;
    const int32_t nLod = m_bForceLod0 ? 0 : m_nShownLod;
    if (m_bHoverChanged)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateHighlightBatches(nLod, pHoverNode, pHoverGenerator);
        m_bHoverChanged = false;
    }
    const bool bAlphaToCoverage = UsesAlphaToCoverage();
    glPushAttrib(GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_LINE_BIT |
                 GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (bAlphaToCoverage)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    // All three results replace the stencil value, so fragments that fail the depth test are
    // marked too and no line is drawn inside the hidden part of the shape.
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    // Colour writes are masked off during the fill, so this colour cannot show in the fill itself.
    SetDrawColor(g_nNavigationPickState == 2 ? c_afYellow : c_afWhite);
    RunPassLoop(eBatchPassHighlightFill, nullptr, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4fv(c_afWhite);
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_LIGHTING);
    glLineWidth(3.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    RunPassLoop(eBatchPassHighlightOutline, nullptr, false);
    // The pop also brings back the alpha-to-coverage enable and the depth and colour masks changed
    // above.
    glPopAttrib();
}
