// Batched leaves on the graphics card: GPU batches made from the leaf-set skins, drawing per render pass,
// picking back to a material, counts and statistics, the leaf size for the wind and material drops.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/NumberText.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>

namespace
{
// Hands each leaf set's front and back skins to GPU batches and serves drawing, picking, counting
// and export from them. ComputeBatchedLeaves comes first: drawing and picking use the batches it
// fills, while the overlays read the skins themselves. Within each entry of m_vBatches, set t
// belongs to m_vLeafTypes[t], which is how a half finds its material. The pick pass of
// DrawBatchedLeaves stores a number in each half it draws, and FindBatchedLeaf later turns that
// number back into a material. A half lacking vertices or indices is passed over when batches are
// filled and drawn.
bool HalfHasData(const CSkin& rSkin)
{
    return rSkin.m_uiNumVertices > 0 && rSkin.m_uiNumIndices > 0;
}

// Asks the batch rather than the skin, so drawing depends on what was handed over and not on what
// the skin holds at the moment.
bool BatchHasData(const CGpuBatch& rBatch)
{
    return rBatch.GetIndexCount() > 0 && rBatch.GetVertexCount() > 0;
}
} // namespace

// Works in two steps: the skins are handed over, possibly by several threads, then the batches are
// uploaded one after the other. The skins must be complete by then, because their counts decide
// which halves take part.
void CBatchedLeafNode::ComputeBatchedLeaves()
{
    const int nBatches = static_cast<int>(m_vBatches.size());
    // Handing the skins to their batches copies their vertices: a team shares that only for a skin's
    // worth of vertices.
    int64_t nVertices = 0;
    // Front and back vertices are summed in 64 bits, so that many large sets cannot overflow the
    // total compared with the threshold.
    for (const SBatchedLeafBatch& rBatch : m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            nVertices +=
                static_cast<int64_t>(pSet->m_sFrontSkin.m_uiNumVertices) + pSet->m_sBackSkin.m_uiNumVertices;
    const bool bParallel = nBatches > 1 && nVertices >= c_nMinParallelSkinItems;
#pragma omp parallel for schedule(dynamic, 1) if (bParallel)
    // One thread handles a whole batch with all its sets, so no two threads touch the same skin
    // and no lock is needed. Batches can differ much in size, hence the dynamic schedule.
    for (int b = 0; b < nBatches; ++b)
    {
        for (std::unique_ptr<SBatchedLeafSet>& pSet : m_vBatches[static_cast<size_t>(b)].m_vLeafSets)
        {
            SBatchedLeafSet& L = *pSet;
            const std::pair<CSkin*, CGpuBatch*> aHalves[2] = {{&L.m_sFrontSkin, &L.m_sFrontBatch},
                                                              {&L.m_sBackSkin, &L.m_sBackBatch}};
            for (const auto& rHalf : aHalves)
            {
                // The batch of an empty half is left as it is; ComputeBatched has already cleared
                // it before the new leaves were placed.
                if (!HalfHasData(*rHalf.first))
                    continue;
                rHalf.second->Clear();
                // Both halves receive the bounds of the whole set, and receive them before the
                // skin is handed to its batch.
                rHalf.first->SetBounds(L.m_sBounds);
                rHalf.second->SetSkin(rHalf.first, false);
            }
        }
    }
    // The upload stays outside the parallel loop because an OpenGL context is current on one
    // thread at a time. The skins are tested again so that a half skipped above is not uploaded
    // either.
    for (SBatchedLeafBatch& rBatch : m_vBatches)
        for (std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            if (HalfHasData(pSet->m_sFrontSkin))
                pSet->m_sFrontBatch.UploadIfEnabled();
            if (HalfHasData(pSet->m_sBackSkin))
                pSet->m_sBackBatch.UploadIfEnabled();
        }
}

// Returns false on every path, so the result does not tell whether anything was drawn. The pick
// counter is read and advanced in the pick pass alone and is left unchanged in the others.
bool CBatchedLeafNode::DrawBatchedLeaves(int32_t nPass, int32_t& rnPickCounter)
{
    const bool bSelected = m_pGenerator != nullptr && m_pGenerator->IsSelected();
    // Both early returns come before glPushAttrib, so the attribute stack stays balanced when
    // nothing is drawn.
    if ((nPass == eBatchPassSelectionFill || nPass == eBatchPassSelectionOutline) && !bSelected)
        return false;
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || (pModel->m_uiDrawFlags & 2u) == 0)
        return false;
    const float w = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    m_sDebugGeometry.DrawLines(1.0f, false);
    // The program of the leaf kind of the chosen wind group (8 group 1, 10 group 2).
    const int32_t nKind = GetWindGroup() == 2 ? 10 : 8;
    const bool bWireframe = nPass == 7 || nPass == 8 || nPass == 9;
    // Pick and depth passes share the depth program, pass 1 and the wireframe passes take the
    // solid one, and what remains takes the render program.
    const int32_t eProgram = (nPass == eBatchPassPick || nPass == eBatchPassDepth) ? eBatchProgramDepth
                             : (nPass == 1 || bWireframe)                          ? eBatchProgramSolid
                                                                                   : eBatchProgramRender;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    if (bWireframe)
        glLineWidth(2.0f * w);
    for (SBatchedLeafBatch& rBatch : m_vBatches)
    {
        // The second bound matters when the leaf types and the sets differ in number: a set
        // without a type has no material to draw with and is left out.
        for (size_t t = 0; t < rBatch.m_vLeafSets.size() && t < m_vLeafTypes.size(); ++t)
        {
            SBatchedLeafSet& L = *rBatch.m_vLeafSets[t];
            const SBatchedLeafType& T = m_vLeafTypes[t];
            for (int nHalf = 0; nHalf < 2; ++nHalf)
            {
                CGpuBatch& rGpu = nHalf == 0 ? L.m_sFrontBatch : L.m_sBackBatch;
                if (!BatchHasData(rGpu))
                    continue;
                const int32_t nMaterial = nHalf == 0 ? T.m_nMaterialId : T.m_nBackMaterialId;
                if (nPass == eBatchPassPick)
                {
                    (nHalf == 0 ? L.m_nFrontPickId : L.m_nBackPickId) = rnPickCounter;
                    // The number is spread over the four colour channels, lowest byte in red.
                    // Number 300, for example, is 1 * 256 + 44 and gives red 44/255, green 1/255,
                    // blue 0 and alpha 0.
                    const uint32_t u = static_cast<uint32_t>(rnPickCounter);
                    // The counter belongs to the caller, so nodes drawn in turn with the same
                    // counter get distinct numbers. A half without data uses up no number.
                    ++rnPickCounter;
                    const float afColor[4] = {static_cast<float>(u & 0xFFu) / 255.0f,
                                              static_cast<float>((u >> 8) & 0xFFu) / 255.0f,
                                              static_cast<float>((u >> 16) & 0xFFu) / 255.0f,
                                              static_cast<float>((u >> 24) & 0xFFu) / 255.0f};
                    if (g_sBatchDrawServices.m_pfnSetPickColor != nullptr)
                        g_sBatchDrawServices.m_pfnSetPickColor(afColor);
                    else
                        glColor4fv(afColor);
                }
                // A positive offset moves the filled triangles slightly away from the viewer, so
                // lines lying on the same surface are not lost in depth fighting.
                glPolygonOffset(1.0f, 2.0f);
                glEnable(GL_POLYGON_OFFSET_FILL);
                if ((nPass == eBatchPassRender || nPass == eBatchPassPick || nPass == eBatchPassDepth) &&
                    g_sBatchDrawServices.m_pfnSetDrawMaterial != nullptr)
                    g_sBatchDrawServices.m_pfnSetDrawMaterial(pModel, static_cast<uint32_t>(nMaterial),
                                                              nKind);
                if (g_sBatchDrawServices.m_pfnBindKindProgram != nullptr)
                    g_sBatchDrawServices.m_pfnBindKindProgram(pModel, nKind, eProgram);
                if (bWireframe)
                    rGpu.DrawWireframe();
                else
                    rGpu.Draw();
                // Unbinding after each half keeps the leaf program from acting on whatever is
                // drawn next without a program of its own.
                glUseProgram(0);
            }
        }
    }
    glPopAttrib();
    // The overlays follow glPopAttrib and set up their own state, so the line width and offset
    // used for the leaves do not reach them.
    if (nPass == eBatchPassRender && bSelected)
        DrawLeafOverlays(pModel->m_uiDrawFlags, w);
    return false;
}

// Draws with the fixed pipeline, hence no program, texture or lighting: the plain colours have to
// arrive unchanged. Both overlays scale with the leaf size property and have their own bit in the
// draw flags.
void CBatchedLeafNode::DrawLeafOverlays(uint32_t uiDrawFlags, float fLineWidth) const
{
    const float fSize = GetPlainFloat(eSize);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    if ((uiDrawFlags & 0x100u) != 0)
    {
        // The vertex frames: normal blue, binormal green, tangent red.
        const float l = 0.3f * fSize;
        glLineWidth(fLineWidth);
        glBegin(GL_LINES);
        for (const SBatchedLeafBatch& rBatch : m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
                for (const CSkin* pSkin : {&pSet->m_sFrontSkin, &pSet->m_sBackSkin})
                    for (uint32_t i = 0; HalfHasData(*pSkin) && i < pSkin->m_uiNumIndices; ++i)
                    {
                        // The walk goes over indices, not vertices, so a vertex shared by several
                        // triangles is drawn once per use, while one that no index names gets no
                        // frame. The data test in the loop condition keeps an empty skin from
                        // being read.
                        const SSkinVertex& v = pSkin->m_pVertices[pSkin->m_pIndices[i]];
                        const std::pair<EyeVec3, EyeVec3> aAxes[3] = {
                            {v.m_vNormal, EyeVec3(0.0f, 0.0f, 1.0f)},
                            {v.m_vBinormal, EyeVec3(0.0f, 1.0f, 0.0f)},
                            {v.m_vTangent, EyeVec3(1.0f, 0.0f, 0.0f)}};
                        for (const auto& rAxis : aAxes)
                        {
                            glColor3f(rAxis.second.x, rAxis.second.y, rAxis.second.z);
                            // With a leaf size of 10, l is 3, so an axis of unit length ends 3
                            // units from its vertex.
                            const EyeVec3 e = v.m_vPosition + rAxis.first * l;
                            glVertex3f(v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z);
                            glVertex3f(e.x, e.y, e.z);
                        }
                    }
        glEnd();
    }
    if ((uiDrawFlags & 0x80u) != 0)
    {
        // The anchor points of parent sensitivity (magenta) and parent puffiness (orange), over everything.
        const float h = 0.05f * fSize;
        // Squeezing the depth range to zero puts the crosses at the nearest depth, in front of the
        // leaves. The range belongs to the viewport attributes, which the push above does not
        // save, so it must be set back by hand before returning.
        glDepthRange(0.0, 0.0);
        // Emits three axis-parallel lines through the point, six vertices in all, and so must be
        // called between glBegin and glEnd. With a leaf size of 10, h is 0.5 and each line is 1
        // unit long.
        auto Cross = [h](const EyeVec3& c)
        {
            for (int k = 0; k < 3; ++k)
            {
                EyeVec3 d;
                // One component is set per turn; the other two must be zero from construction, or
                // the line would leave its axis.
                d[k] = h;
                glVertex3f(c.x - d.x, c.y - d.y, c.z - d.z);
                glVertex3f(c.x + d.x, c.y + d.y, c.z + d.z);
            }
        };
        glLineWidth(4.0f * fLineWidth);
        glColor4f(1.0f, 0.25f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        for (const SBatchedLeafBatch& rBatch : m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
                Cross(pSet->m_vSensitivityAnchor);
        glEnd();
        // OpenGL does not accept a width change between glBegin and glEnd, which is why the two
        // kinds of anchor are drawn as separate groups. The magenta lines are four times as wide,
        // so they still show where both anchors coincide.
        glLineWidth(fLineWidth);
        glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        for (const SBatchedLeafBatch& rBatch : m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
                Cross(pSet->m_vPuffinessAnchor);
        glEnd();
        // Left at zero, the range would flatten the depth of everything drawn afterwards.
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}

// Compares against the numbers stored by the latest pick pass, so the id must come from that pass.
// On a miss the two outputs keep the caller's values.
bool CBatchedLeafNode::FindBatchedLeaf(int32_t nPickId, int32_t& rnMaterial, int32_t& rnKind)
{
    for (SBatchedLeafBatch& rBatch : m_vBatches)
        for (size_t t = 0; t < rBatch.m_vLeafSets.size() && t < m_vLeafTypes.size(); ++t)
        {
            const SBatchedLeafSet& L = *rBatch.m_vLeafSets[t];
            if (!BatchHasData(L.m_sFrontBatch))
                continue;
            if (nPickId == L.m_nFrontPickId)
            {
                rnMaterial = m_vLeafTypes[t].m_nMaterialId;
                rnKind = 4;
                return true;
            }
            if (nPickId == L.m_nBackPickId)
            {
                rnMaterial = m_vLeafTypes[t].m_nBackMaterialId;
                rnKind = 4;
                return true;
            }
        }
    return false;
}

// Sums m_nBuilt, not m_nAssigned, which PlaceLeaves raises as soon as a leaf is given its type.
// Without batches the count is 0.
int32_t CBatchedLeafNode::CountBatchedLeaves()
{
    int32_t nCount = 0;
    for (const SBatchedLeafBatch& rBatch : m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            nCount += pSet->m_nBuilt;
    return nCount;
}

std::string CBatchedLeafNode::DescribeBatchedLeaves()
{
    return FormatNumberWithCommas(CountBatchedLeaves());
}

// The argument is untyped and cast without a check, so the caller must pass an
// SBatchedLeafStatistics. Its model statistics are required; the selection statistics and both
// boxes may be null.
void CBatchedLeafNode::CollectBatchedLeafGeometry(void* pStatistics)
{
    SBatchedLeafStatistics* pRecord = static_cast<SBatchedLeafStatistics*>(pStatistics);
    if (pRecord == nullptr || pRecord->m_pModel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const bool bSelected = m_pGenerator != nullptr && m_pGenerator->IsSelected();
    EyeBounds* pModelBox = static_cast<EyeBounds*>(pRecord->m_pThird);
    EyeBounds* pSelectionBox = static_cast<EyeBounds*>(pRecord->m_pFourth);
    int32_t nTotal = 0;
    for (SBatchedLeafBatch& rBatch : m_vBatches)
        for (std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            SBatchedLeafSet& L = *pSet;
            nTotal += L.m_sFrontBatch.GetVisiblePrimitiveCount() + L.m_sBackBatch.GetVisiblePrimitiveCount();
            // A set that received no leaves has empty bounds, and the validity tests keep those
            // out of the boxes. The model box grows by the front skin's bounds, the selection box
            // by those of the set.
            if (pModelBox != nullptr && L.m_sFrontSkin.m_cBounds.IsValid())
                pModelBox->Include(L.m_sFrontSkin.m_cBounds);
            if (bSelected && pSelectionBox != nullptr && L.m_sBounds.IsValid())
                pSelectionBox->Include(L.m_sBounds);
        }
    // Leaves count in the statistics of the leaf kind they are drawn as.
    const int32_t nKind = GetWindGroup() == 2 ? 10 : 8;
    // These are the OpenGL values of GL_QUADS (7) and GL_TRIANGLES (4).
    const int32_t nMode = pModel != nullptr && pModel->UseQuadsForMeshes() ? 7 : 4;
    // Counts are added because several nodes may report into the same kind, whereas the mode is
    // overwritten and the last node to report decides it.
    pRecord->m_pModel->m_anPrimitives[nKind] += nTotal;
    pRecord->m_pModel->m_anPrimitiveModes[nKind] = nMode;
    if (bSelected && pRecord->m_pSelection != nullptr)
    {
        pRecord->m_pSelection->m_anPrimitives[nKind] += nTotal;
        pRecord->m_pSelection->m_anPrimitiveModes[nKind] = nMode;
    }
}

// The radius can grow but not shrink: with a leaf size of 3, an incoming 5 stays 5 and an incoming
// 2 becomes 3.
void CBatchedLeafNode::ExtendBatchedLeafRadius(float& rfRadius)
{
    rfRadius = std::max(rfRadius, m_fLeafSize);
}

// Writes the value into the material cell of each row, whichever record the drop landed on. The
// leaf types keep their former materials until BuildLeafTypes reads the rows again.
void CBatchedLeafNode::ApplyBatchedLeafSecondSetting(const TGeneratorProperties& /*vGeneratorProperties*/,
                                                     int32_t /*nRecord*/, int32_t nValue)
{
    EyeProperty* pList = m_pGenerator != nullptr ? m_pGenerator->GetPropertyByIndex(eType) : nullptr;
    if (pList == nullptr || !pList->IsMultiProperty())
        return;
    EyeMultiProperty* pRows = static_cast<EyeMultiProperty*>(pList);
    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
        for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
        {
            if (pCell == nullptr)
                continue;
            const std::string strName = pCell->GetName();
            // The length test must come first: for a shorter name the unsigned subtraction would
            // wrap around and compare would throw. In "Type:Material", 13 characters long, the
            // comparison starts at position 4.
            if (strName.size() >= 9 && strName.compare(strName.size() - 9, 9, ":Material") == 0)
            {
                pCell->SetInt(nValue);
                pCell->GetInt();
            }
        }
}

// Appends to three lists that must stay in step: entry i of each describes the same half. The
// batches still belong to the node, and the pointers become invalid once ComputeBatched drops
// their sets.
void CBatchedLeafNode::CollectBatchedGeometry(std::vector<CGpuBatch*>& vBatches,
                                              std::vector<int32_t>& vMaterials, std::vector<bool>& vFlags)
{
    if (m_pGenerator == nullptr || !m_pGenerator->HasBatchedLeaves())
        return;
    for (SBatchedLeafBatch& rBatch : m_vBatches)
        for (size_t t = 0; t < rBatch.m_vLeafSets.size() && t < m_vLeafTypes.size(); ++t)
        {
            SBatchedLeafSet& L = *rBatch.m_vLeafSets[t];
            if (L.m_sFrontBatch.GetIndexCount() != 0)
            {
                vBatches.push_back(&L.m_sFrontBatch);
                vMaterials.push_back(m_vLeafTypes[t].m_nMaterialId);
                vFlags.push_back(true);
            }
            if (L.m_sBackBatch.GetIndexCount() != 0)
            {
                vBatches.push_back(&L.m_sBackBatch);
                vMaterials.push_back(m_vLeafTypes[t].m_nBackMaterialId);
                vFlags.push_back(true);
            }
        }
}

// Goes through the typed overload, so both give the same batches in the same order; materials and
// flags are discarded, and entries already in the caller's list are kept.
void CBatchedLeafNode::CollectBatchedGeometry(std::vector<void*>& vBatches)
{
    std::vector<CGpuBatch*> vOwn;
    std::vector<int32_t> vMaterials;
    std::vector<bool> vFlags;
    CollectBatchedGeometry(vOwn, vMaterials, vFlags);
    vBatches.insert(vBatches.end(), vOwn.begin(), vOwn.end());
}
