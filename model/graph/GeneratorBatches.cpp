// The generator's GPU batches: the batch table and its rebuild from the nodes, drawing per pass and
// geometry kind, the selection, highlight and current-node index lists, picking, statistics, the
// batches for the ambient-occlusion bake and the forwarding to the batched node of a batched-leaf
// generator.
#include "model/graph/Generator.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>

// Geometry passes through here in three stages. A rebuild walks the nodes of one row and gathers
// their skins into batches keyed by kind and material. The list updates then copy index ranges out
// of those batches, using the batch pointer and range kept in each skin, so they must follow the
// rebuild of the same row. The draw pass reads both, and in the pick pass it also numbers the
// batches, which the two pick lookups depend on afterwards. A generator with a batched node skips
// the table when drawing and picking. Callbacks in this shared service table supply programs,
// materials and visibility, with a plain default for an unset entry.
SBatchDrawServices g_sBatchDrawServices;

namespace
{
constexpr uint32_t c_uiInitialIndices = 1024;
constexpr uint32_t c_uiInitialVertices = 1024;

// The drawing services with their defaults ------------------------------------------------------

int32_t s_nDefaultMaterialValue = -1;

// Without a callback, program 0 is bound and drawing goes through the fixed-function pipeline,
// which is what the glColor4fv fallbacks of the colour helpers rely on. The result tells whether a
// callback bound a program; the callers here do not use it.
bool BindKindProgram(CTreeModel* pModel, int32_t nKind, int32_t eProgram)
{
    if (g_sBatchDrawServices.m_pfnBindKindProgram != nullptr)
        return g_sBatchDrawServices.m_pfnBindKindProgram(pModel, nKind, eProgram);
    glUseProgram(0);
    return false;
}

// With no callback each kind belongs to layer 0, so a render pass over layer 0 draws everything
// and never asks for another layer.
int32_t GetKindDrawLayer(CTreeModel* pModel, int32_t nKind)
{
    return g_sBatchDrawServices.m_pfnGetKindDrawLayer != nullptr
               ? g_sBatchDrawServices.m_pfnGetKindDrawLayer(pModel, nKind)
               : 0;
}

// The default is the reverse of the yes/no services below: with no callback a kind counts as
// visible, so geometry is not lost when the service is absent.
bool IsKindVisible(CTreeModel* pModel, int32_t nKind)
{
    return g_sBatchDrawServices.m_pfnIsKindVisible == nullptr ||
           g_sBatchDrawServices.m_pfnIsKindVisible(pModel, nKind);
}

bool HidesOverlayGeometry(CTreeModel* pModel)
{
    return g_sBatchDrawServices.m_pfnHidesOverlayGeometry != nullptr &&
           g_sBatchDrawServices.m_pfnHidesOverlayGeometry(pModel);
}

bool SuppressesOverlays(CTreeModel* pModel)
{
    return g_sBatchDrawServices.m_pfnSuppressesOverlays != nullptr &&
           g_sBatchDrawServices.m_pfnSuppressesOverlays(pModel);
}

bool UsesVertexColors(CTreeModel* pModel)
{
    return g_sBatchDrawServices.m_pfnUsesVertexColors != nullptr &&
           g_sBatchDrawServices.m_pfnUsesVertexColors(pModel);
}

void SetDrawMaterial(CTreeModel* pModel, uint32_t uiMaterial, int32_t nKind)
{
    if (g_sBatchDrawServices.m_pfnSetDrawMaterial != nullptr)
        g_sBatchDrawServices.m_pfnSetDrawMaterial(pModel, uiMaterial, nKind);
}

void SetDefaultMaterialParameters(CTreeModel* pModel)
{
    if (g_sBatchDrawServices.m_pfnSetDefaultMaterialParameters != nullptr)
        g_sBatchDrawServices.m_pfnSetDefaultMaterialParameters(pModel);
}

// Reads the value that SetMaterialValue writes, so that DrawRenderPassBatch can save and restore
// it. The two callbacks belong together: the fallback value, -1 until first set, serves whichever
// of them is not installed.
int32_t GetMaterialValue()
{
    return g_sBatchDrawServices.m_pfnGetMaterialValue != nullptr
               ? g_sBatchDrawServices.m_pfnGetMaterialValue()
               : s_nDefaultMaterialValue;
}

void SetMaterialValue(int32_t nValue)
{
    if (g_sBatchDrawServices.m_pfnSetMaterialValue != nullptr)
        g_sBatchDrawServices.m_pfnSetMaterialValue(nValue);
    else
        s_nDefaultMaterialValue = nValue;
}

void SetDrawColor(float r, float g, float b, float a)
{
    const float afColor[4] = {r, g, b, a};
    if (g_sBatchDrawServices.m_pfnSetDrawColor != nullptr)
        g_sBatchDrawServices.m_pfnSetDrawColor(afColor);
    else
        glColor4fv(afColor);
}

// The components are whole bytes divided by 255, so the colour must reach the framebuffer
// unchanged. Blending, lighting or smoothing would turn it into another batch number.
void SetPickColor(const float afColor[4])
{
    if (g_sBatchDrawServices.m_pfnSetPickColor != nullptr)
        g_sBatchDrawServices.m_pfnSetPickColor(afColor);
    else
        glColor4fv(afColor);
}

void SetPickThrough(bool bPickThrough)
{
    if (g_sBatchDrawServices.m_pfnSetPickThrough != nullptr)
        g_sBatchDrawServices.m_pfnSetPickThrough(bPickThrough);
}

bool UsesAlphaToCoverage()
{
    return g_sBatchDrawServices.m_pfnUsesAlphaToCoverage != nullptr &&
           g_sBatchDrawServices.m_pfnUsesAlphaToCoverage();
}

int32_t GetSelectionStyle()
{
    return g_sBatchDrawServices.m_pfnGetSelectionStyle != nullptr
               ? g_sBatchDrawServices.m_pfnGetSelectionStyle()
               : 0;
}

// Application state -------------------------------------------------------------------------------

int32_t EditMode()
{
    // Zero means generator editing, where the selection covers whole batches. Values above zero
    // mean node or freehand editing, where it covers index lists. Without an application the mode
    // is zero.
    return g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
}

bool IsRenderingImage()
{
    return g_pSysApp != nullptr && g_pSysApp->IsRenderingImage();
}

bool IsBeautyRender()
{
    return g_pSysApp != nullptr && g_pSysApp->IsBeautyRender();
}

// Small helpers -----------------------------------------------------------------------------------

bool IsOverlayKind(int32_t nKind)
{
    return nKind == eGeometryOverlayLines || nKind == eGeometryDarkOverlay;
}

// Kinds whose primitives count toward the generator's primitive total.
bool CountsTowardTotal(int32_t nKind)
{
    return nKind == 0 || nKind == 1 || (nKind >= 3 && nKind <= 10) || nKind == eGeometryZone;
}

// Guards the statistics arrays that are indexed by kind. A batch of a kind outside the range can
// still be drawn, but must not be used as an index there.
bool IsKindIndex(int32_t nKind)
{
    return nKind >= 0 && nKind < eGeometryKindCount;
}

// Visits the buckets in order and the entries of each in map order. The callback gets a reference,
// so each entry must hold a batch; it cannot stop the walk, and it must not add or remove entries
// while the loops run.
template <typename TFunction> void ForEachBatch(TGeometryBatchRow& rRow, TFunction fn)
{
    for (TGeometryBatchBucket& rBucket : rRow)
    {
        for (auto& entry : rBucket)
            fn(entry.first, *entry.second);
    }
}

// Clears only the copy in memory. The element buffer keeps its name and old contents, which does
// no harm because the draws take their index count from m_vIndices.
void EmptyList(SBatchHighlightList& rList)
{
    rList.m_vIndices.clear();
    rList.m_nBoneCount = 0;
    rList.m_nProxyCount = 0;
}

// Sends an index list to its element buffer (created on first use). Allocation failures are
// reported; the list stays in memory whatever happens.
void UploadList(SBatchHighlightList& rList)
{
    if (rList.m_vIndices.empty())
        return;
    if (rList.m_uiBuffer == 0)
        glGenBuffers(1, &rList.m_uiBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rList.m_uiBuffer);
    // Errors left over from earlier GL calls are dropped first, so that the check after
    // glBufferData speaks only for this allocation.
    CGpuBatch::ClearPendingErrors();
    const size_t uiBytes = (rList.m_vIndices.size() * sizeof(uint32_t)) & ~static_cast<size_t>(3);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiBytes), rList.m_vIndices.data(),
                 GL_STATIC_DRAW);
    CGpuBatch::CheckUploadError(uiBytes);
    // Nothing stays bound, because a later indexed draw from client memory would have its pointer
    // read as an offset into this buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Adds the node's skins of a row to one index list of their batches; the node's bone and proxy
// counts go to the list of the first skin's batch. bAlsoCurrent also fills the current-node list.
void AddNodeRanges(CNode* pNode, int32_t nRow, int32_t eList, bool bAlsoCurrent)
{
    std::vector<CSkin*> vSkins;
    pNode->CollectGeometryBatches(nRow, vSkins);
    if (vSkins.empty())
        return;
    // The counts belong to the node, not to the skin, so they are added once. A node with 5 bones
    // and 3 skins adds 5; adding them in the loop below would give 15.
    if (vSkins.front() != nullptr && vSkins.front()->m_pBatch != nullptr)
    {
        SBatchHighlightList& rList = vSkins.front()->m_pBatch->m_aHighlightLists[eList];
        rList.m_nBoneCount += pNode->GetBoneCount(nRow);
        rList.m_nProxyCount += pNode->GetProxyCount(nRow);
    }
    for (CSkin* pSkin : vSkins)
    {
        // AddToGeometryBatch links only skins that have vertices to a batch, so a node may well
        // return skins without one.
        if (pSkin == nullptr || pSkin->m_pBatch == nullptr)
            continue;
        CGpuBatch& rBatch = *pSkin->m_pBatch;
        // Several nodes and skins can share a batch, so their ranges gather one after another in
        // the same list and are later drawn with a single call.
        rBatch.CopyIndexRange(rBatch.m_aHighlightLists[eList].m_vIndices, pSkin->m_uiBatchIndexStart,
                              pSkin->m_uiBatchIndexEnd);
        if (bAlsoCurrent)
            rBatch.CopyIndexRange(rBatch.m_aHighlightLists[eBatchListCurrentNode].m_vIndices,
                                  pSkin->m_uiBatchIndexStart, pSkin->m_uiBatchIndexEnd);
    }
}

// The enable, line and point state around one batch's drawing.
struct SSavedDrawState
{
    // Saves the enable switches, among them blending, alpha test, culling, polygon offset and
    // alpha to coverage. Polygon mode, depth function, depth mask, blend factors and offset
    // amounts are not in these groups, so code that changes them has to put them back by hand.
    SSavedDrawState() { glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT); }
    ~SSavedDrawState() { glPopAttrib(); }
    // A copy would pop the attribute stack a second time for one push.
    SSavedDrawState(const SSavedDrawState&) = delete;
    SSavedDrawState& operator=(const SSavedDrawState&) = delete;
};

void EnableOverlayBlending()
{
    glEnable(GL_BLEND);
    // Colour is mixed by source alpha, while the alphas are added up. Black at alpha 0.1 over grey
    // 0.5 gives 0.1 * 0 + 0.9 * 0.5 = 0.45.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
}
// Pass 0: the render state of the batch's kind, its material, the draw, and the state back.
void DrawRenderPassBatch(CGenerator& rGenerator, uint32_t uiMaterial, CGpuBatch* pBatch,
                         int32_t& rnPickCounter)
{
    // Relies on the SSavedDrawState that DrawGeometryBatches holds around each batch: the enable
    // switches changed here return to their old setting when that goes out of scope.
    CTreeModel* pModel = rGenerator.m_pTreeModel;
    const int32_t nKind = pBatch->m_nKind;
    const bool bAlphaToCoverage = UsesAlphaToCoverage();
    SetPickThrough(rGenerator.m_bPickThrough);
    glDepthFunc(GL_LESS);
    switch (nKind)
    {
    case eGeometryBlendedBranch:
    case eGeometryBlendedSecond:
        // Same offset amounts as the default case, so a blended surface lying exactly on a default
        // one gets the same depth. GL_LEQUAL below lets it pass there; GL_LESS would reject it.
        glPolygonOffset(1.0f, 2.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        if (bAlphaToCoverage)
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_ALPHA_TEST);
        EnableOverlayBlending();
        break;
    // These kinds are drawn with the state as it comes in and get no offset, so they win against
    // an offset surface at the same depth.
    case 3:
    case 5:
    case 11:
    case 12:
    case 13:
    case 14:
    case 19:
        break;
    case eGeometryZone:
        // Twice the default offset. On a surface facing the viewer the slope term is zero, which
        // leaves 4 depth units against 2, so a zone lying on ordinary geometry ends up behind it.
        glPolygonOffset(2.0f, 4.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        if (bAlphaToCoverage)
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_ALPHA_TEST);
        EnableOverlayBlending();
        break;
    case eGeometryOverlayLines:
        EnableOverlayBlending();
        glDisable(GL_ALPHA_TEST);
        // Lines take their colour from the selection: yellow for a selected generator, white
        // otherwise.
        if (rGenerator.IsSelected())
            SetDrawColor(1.0f, 1.0f, 0.0f, 1.0f);
        else
            SetDrawColor(1.0f, 1.0f, 1.0f, 1.0f);
        break;
    case eGeometryDarkOverlay:
        EnableOverlayBlending();
        glDisable(GL_ALPHA_TEST);
        if (bAlphaToCoverage)
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        // Black at alpha 0.1 leaves nine tenths of the colour beneath it, a slight darkening.
        SetDrawColor(0.0f, 0.0f, 0.0f, 0.1f);
        break;
    default:
        glPolygonOffset(1.0f, 2.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        break;
    }

    if (!pBatch->IsEmpty())
    {
        // The material calls and the draw may change the current material value. It is read before
        // them and put back after, so that one batch's material does not carry over to whatever is
        // drawn next.
        const int32_t nKeptMaterial = GetMaterialValue();
        if (nKind == eGeometryEditOnly)
            SetDefaultMaterialParameters(pModel);
        else
            SetDrawMaterial(pModel, uiMaterial, nKind);
        rGenerator.DrawBatch(eBatchPassRender, nKind, pBatch, rnPickCounter);
        SetMaterialValue(nKeptMaterial);
    }

    // Depth function and depth mask are outside the saved attribute groups, so they are reset here
    // for the next batch. The dark overlay switches alpha to coverage off too, but leaves it to
    // the caller's saved state to switch it on again.
    if (nKind == eGeometryBlendedBranch || nKind == eGeometryZone || nKind == eGeometryBlendedSecond)
    {
        if (bAlphaToCoverage)
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The batch table

void CGenerator::AddToGeometryBatch(int32_t nKind, uint32_t uiNodeIndex, int32_t nMaterialRecord,
                                    int32_t nRow, int32_t nBucket, uint32_t uiMaterial, CSkin* pSkin,
                                    int32_t nProxies, int32_t nBones, int32_t nHidden)
{
    // Both the row and its bucket must exist before a node adds to them. A bad index is reported
    // and the call dropped whole, so neither geometry nor counts are taken over.
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vGeometryBatches.size())
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Geometry batch row %d does not exist.\n",
                  GetName().c_str(), static_cast<int>(nRow));
        return;
    }
    TGeometryBatchRow& rRow = m_vGeometryBatches[static_cast<size_t>(nRow)];
    if (nBucket < 0 || static_cast<size_t>(nBucket) >= rRow.size())
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Geometry batch bucket %d does not exist.\n",
                  GetName().c_str(), static_cast<int>(nBucket));
        return;
    }
    // The lookup creates the entry when it is missing, so all skins of one kind and material in a
    // bucket share a batch. The reference is to the slot in the map, which lets the new batch be
    // stored straight into it.
    std::unique_ptr<CGpuBatch>& rpBatch =
        rRow[static_cast<size_t>(nBucket)][SGeometryBatchKey{nKind, uiMaterial}];
    if (!rpBatch)
        rpBatch = std::make_unique<CGpuBatch>(c_uiInitialIndices, c_uiInitialVertices);
    CGpuBatch& rBatch = *rpBatch;

    rBatch.m_nKind = nKind;
    // The counters add up over all calls for this batch. The material record at the end is
    // overwritten instead, so the last caller's record is the one that picking returns.
    rBatch.m_nHiddenPrimitives += nHidden;
    // A call without a usable skin still creates the batch and adds its counts. That is how bones
    // with no geometry reach the statistics.
    if (pSkin != nullptr && pSkin->m_uiNumVertices > 0 && pSkin->m_pVertices != nullptr)
    {
        pSkin->m_pBatch = &rBatch;
        // The list is set only while RebuildGeometryBatches walks a row of one bucket. In that
        // case just the place is reserved, and the skin's data must stay alive and unchanged until
        // the copying after the walk. Appending to the list is not locked, so it must not be used
        // with several threads.
        if (m_pReservedSkinCopies != nullptr)
            m_pReservedSkinCopies->push_back(
                rBatch.ReserveSkin(pSkin, uiNodeIndex, UsesVertexColors(m_pTreeModel)));
        else
            rBatch.AppendSkin(pSkin, uiNodeIndex, UsesVertexColors(m_pTreeModel));
    }
    if (nKind == eGeometryOverlayLines)
        rBatch.m_bDrawAsLines = true;
    rBatch.m_nStatistic0 += nProxies;
    rBatch.m_nStatistic1 += nBones;
    rBatch.m_nMaterialRecord = nMaterialRecord;
}

// Call this for the rows in ascending order up to nRowCount - 1, since only the last row clears
// the dirty flag. The row is emptied if needed, filled by the nodes, copied, and then sent to the
// GPU. Hidden or isolated generators return early and stay dirty, so they are rebuilt once shown.
void CGenerator::RebuildGeometryBatches(int32_t nRow, int32_t nRowCount, bool bKeep)
{
    if (IsHiddenOrIsolated() || !m_bBatchesDirty)
        return;
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vGeometryBatches.size())
        return;

    // With bKeep the row keeps its contents unless a clear is pending; without it the row is
    // always emptied.
    bool bClear = bKeep ? m_bPendingBatchClear : true;
    // Nodes upload only when an update is being resumed or has finished. Otherwise the call can
    // still empty the row, but nothing is put into it.
    const bool bUpload = m_nResumeIndex != 0 || m_bProgressiveDone || m_bUpdateDone;
    TGeometryBatchRow& rRow = m_vGeometryBatches[static_cast<size_t>(nRow)];
    // A freshly resized table has rows with no bucket at all, so the first rebuild of a row comes
    // through here and gives it one.
    if (rRow.size() != 1)
    {
        rRow.resize(1);
        bClear = true;
    }

    // Rows after the first are rebuilt whole each time they are uploaded: emptied first, so that the
    // nodes' uploads do not land on top of the last ones.
    if (nRow != 0 && bUpload)
        bClear = true;
    // A node skips its upload once it has made one; an emptied row needs every node's upload again,
    // or showing a lower level and coming back would leave the full-detail row empty.
    const bool bForce = m_bForceGeometryUpload || bClear;
    const int nBuckets = static_cast<int>(rRow.size());
    // One bucket per iteration: the nodes' uploads into one bucket stay on one thread. A row of one
    // bucket (every row, as rows are kept now) is walked on this thread, the nodes only reserving
    // their skins' places in the batches (cheap: counts and ranges); the copying of the vertices and
    // indices, the bulk of the work, is then shared by the team skin by skin.
    std::vector<SPendingSkinCopy> vReserved;
    // Resets the member however the function is left, including by an exception. It is declared
    // after vReserved and so destroyed before it, which means the member never points to a dead
    // list.
    struct SReserveScope
    {
        std::vector<SPendingSkinCopy>*& m_rpList;
        ~SReserveScope() { m_rpList = nullptr; }
    } sScope{m_pReservedSkinCopies};
    // The list can be shared by the nodes because a single bucket keeps the loop below on one
    // thread. With more buckets the pointer stays null and the skins are appended directly.
    if (nBuckets == 1 && bUpload)
    {
        vReserved.reserve(m_vNodes.size());
        m_pReservedSkinCopies = &vReserved;
    }
#pragma omp parallel for schedule(static) if (nBuckets > 1)
    for (int b = 0; b < nBuckets; ++b)
    {
        if (bClear)
        {
            // Clearing keeps the batch object and its table entry, so pointers to it stay valid. A
            // kind and material no longer in use remains as an empty batch, which the draw loop
            // skips.
            for (auto& entry : rRow[static_cast<size_t>(b)])
                entry.second->Clear();
        }
        if (bUpload)
        {
            // Each node is told its position in m_vNodes, the same index by which PickNode looks a
            // node up, so reordering the nodes calls for a new upload.
            for (size_t k = 0; k < m_vNodes.size(); ++k)
                m_vNodes[k]->UploadGeometry(static_cast<int32_t>(k), nRow, b, nBuckets, bForce);
        }
    }
    // The order matters: first the reserving ends, then the data is copied into the reserved
    // places, and only then are the batches sent to the GPU. Uploading earlier would send places
    // not yet filled.
    m_pReservedSkinCopies = nullptr;
    CGpuBatch::CopyReservedSkins(vReserved);

    // Cleared after the first row already. Later rows do not need it, since they are emptied on
    // each upload and that forces the nodes as well.
    m_bForceGeometryUpload = false;
    // Runs after the parallel loop, on the calling thread, because a GL context is current on one
    // thread only.
    if (bUpload)
        ForEachBatch(rRow, [](const SGeometryBatchKey&, CGpuBatch& rBatch) { rBatch.UploadIfEnabled(); });

    if (m_pTemplateNode != nullptr && m_pTemplateNode->IsBatched() && m_pBatchedNode != nullptr)
        m_pBatchedNode->ComputeBatchedLeaves();

    // With 3 rows, rows 0 and 1 leave the flag set and row 2 clears it. Clearing it sooner would
    // make the test at the top turn the remaining rows away.
    if (nRow >= nRowCount - 1)
        m_bBatchesDirty = false;
    m_bPendingBatchClear = false;
}

// The context has to be current before the table is cleared, because the GL buffers are deleted as
// the batches are destroyed.
void CGenerator::ReleaseGeometryBatches()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    // The batches delete their buffers and index lists with themselves.
    m_vGeometryBatches.clear();
}

// A changed row count throws all batches away; an unchanged one only empties them and keeps the
// objects. Either way the table holds no geometry until the next rebuild, which the two flags make
// sure will run and will ask every node again. A negative count is taken as zero.
void CGenerator::ResizeGeometryBatches(int32_t nRowCount)
{
    nRowCount = std::max(nRowCount, 0);
    if (m_vGeometryBatches.size() != static_cast<size_t>(nRowCount))
    {
        ReleaseGeometryBatches();
        m_vGeometryBatches.resize(static_cast<size_t>(nRowCount));
    }
    m_bBatchesDirty = true;
    m_bForceGeometryUpload = true;
    for (TGeometryBatchRow& rRow : m_vGeometryBatches)
        ForEachBatch(rRow, [](const SGeometryBatchKey&, CGpuBatch& rBatch) { rBatch.Clear(); });
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool CGenerator::DrawGeometryBatches(int32_t nPass, int32_t nRow, int32_t nLayer, int32_t& rnPickCounter,
                                     bool bDarkOverlay)
{
    // Returns true when a batch was passed over because its kind belongs to a higher layer, so the
    // caller knows to come back with a larger nLayer. False means no such batch was met or the
    // generator does not take part.
    if (!m_bActive || IsHiddenOrIsolated() || m_bPassRunning)
        return false;
    // Picking looks through a pass-through generator to the drawn branch on it.
    if (m_bPassThrough && nPass == eBatchPassPick)
        return false;
    const int32_t m = EditMode();

    // The batched node draws everything for the generator, so the table is not looked at. It takes
    // part in layer 0 only, since a second layer would draw the same leaves again.
    if (m_pBatchedNode != nullptr)
    {
        if (nLayer != 0)
            return false;
        // Here the selection follows the generator alone, whatever the edit mode. There are no
        // index lists for single nodes on this path.
        const bool bSelectionPass =
            (nPass == eBatchPassSelectionFill || nPass == eBatchPassSelectionOutline) && IsSelected();
        const bool bPlainPass = nPass == eBatchPassRender || nPass == eBatchPassPick ||
                                nPass == eBatchPassDepth || nPass == eBatchPassWireframe;
        const bool bHighlightPass = nPass == eBatchPassHighlightFill && m_pTreeModel != nullptr &&
                                    m_pTreeModel->m_pHighlighted == static_cast<EyeBase*>(this);
        if (bSelectionPass || bPlainPass || bHighlightPass)
        {
            SSavedDrawState sSaved;
            m_pBatchedNode->DrawBatchedLeaves(nPass, rnPickCounter);
        }
        return false;
    }

    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vGeometryBatches.size())
        return false;
    // In generator editing an unselected generator has nothing to show in these passes. In node
    // editing it goes on, because single nodes of it may be selected; the lists of each batch
    // decide.
    if ((nPass == eBatchPassSelectionFill || nPass == eBatchPassSelectionOutline ||
         nPass == eBatchPassCurrentNode) &&
        !IsSelected() && m < 1)
        return false;

    TGeometryBatchRow& rRow = m_vGeometryBatches[static_cast<size_t>(nRow)];
    if (nPass == eBatchPassPick)
    {
        // Old numbers are wiped before any test can skip a batch. A batch left out of this pass
        // would otherwise keep its last number and answer for a batch that now has the same one.
        // This also covers the generator that leaves just below.
        ForEachBatch(rRow, [](const SGeometryBatchKey&, CGpuBatch& rBatch) { rBatch.m_nPickIndex = -1; });
        if (m_bPickThrough)
            return false;
    }

    const bool bHideOverlays = HidesOverlayGeometry(m_pTreeModel);
    const bool bBeauty = IsBeautyRender();
    bool bLaterLayer = false;
    for (TGeometryBatchBucket& rBucket : rRow)
    {
        for (auto& entry : rBucket)
        {
            const SGeometryBatchKey& key = entry.first;
            CGpuBatch* pBatch = entry.second.get();
            const int32_t nKind = pBatch->m_nKind;

            if (nKind == eGeometryDarkOverlay && !bDarkOverlay && nPass == eBatchPassRender)
                continue;
            if (nKind == eGeometryEditOnly && m != 1)
                continue;
            if (IsOverlayKind(nKind) && bHideOverlays)
                continue;
            // Zones with material 0 are left out of a beauty render; zones with another material
            // are drawn.
            if (nKind == eGeometryZone && key.m_uiMaterial == 0 && bBeauty)
                continue;
            if (pBatch->IsEmpty())
                continue;
            if (nPass == eBatchPassRender)
            {
                // For a kind in layer 2, a call with nLayer 0 skips the batch and reports a later
                // layer, nLayer 2 draws it, and nLayer 3 skips it silently. Each batch is thus
                // drawn in exactly one layer. The other passes ignore layers.
                const int32_t nKindLayer = GetKindDrawLayer(m_pTreeModel, nKind);
                if (nLayer < nKindLayer)
                {
                    bLaterLayer = true;
                    continue;
                }
                if (nLayer != nKindLayer)
                    continue;
            }
            if (!IsKindVisible(m_pTreeModel, nKind))
                continue;

            // Made anew for each batch, so the switches set for one kind cannot reach the next.
            // The breaks in the switch below still run its destructor.
            SSavedDrawState sSaved;
            const bool bGeneratorSelected = IsSelected();
            switch (nPass)
            {
            case eBatchPassSelectionFill:
            case eBatchPassSelectionOutline:
            {
                const SBatchHighlightList& rList = pBatch->m_aHighlightLists[eBatchListSelection];
                if (nKind == eGeometryBlendedBranch && GetSelectionStyle() == 1)
                {
                    // A negative offset pulls the lines toward the viewer, so they are not lost in
                    // the surface they lie on. The enable for lines is the one that applies to
                    // polygons drawn in line mode.
                    glPolygonOffset(-1.0f, -4.0f);
                    glEnable(GL_POLYGON_OFFSET_LINE);
                    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                    glEnable(GL_CULL_FACE);
                    glCullFace(GL_BACK);
                    // Generator editing outlines the whole batch. Node editing uses the batch's
                    // own vertices with the index list of the selected nodes.
                    if (m < 1 && bGeneratorSelected)
                    {
                        BindKindProgram(m_pTreeModel, nKind, eBatchProgramSolid);
                        pBatch->Draw();
                    }
                    if (m > 0 && !rList.m_vIndices.empty())
                    {
                        BindKindProgram(m_pTreeModel, nKind, eBatchProgramSolid);
                        pBatch->DrawRange(rList.m_uiBuffer, static_cast<uint32_t>(rList.m_vIndices.size()));
                    }
                    // Polygon mode is not part of the saved state, so without this line the
                    // following batches would be drawn as wireframe.
                    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                    glDisable(GL_CULL_FACE);
                    glDisable(GL_POLYGON_OFFSET_LINE);
                }
                else
                {
                    // Lines have no area to fill, so they are left to the outline pass.
                    if (nPass == eBatchPassSelectionFill && nKind == eGeometryOverlayLines)
                        break;
                    if (m < 1 && bGeneratorSelected)
                        DrawBatch(nPass, nKind, pBatch, rnPickCounter);
                    else if (m >= 1 && !rList.m_vIndices.empty())
                        DrawHighlightList(nPass, nKind, pBatch, rList.m_uiBuffer,
                                          static_cast<uint32_t>(rList.m_vIndices.size()));
                }
                break;
            }
            case eBatchPassHighlightFill:
            case eBatchPassHighlightOutline:
            {
                if (nKind == eGeometryDarkOverlay)
                    break;
                const SBatchHighlightList& rList = pBatch->m_aHighlightLists[eBatchListHighlight];
                // The flag stands for the whole generator being highlighted, in which case the
                // lists are empty. Otherwise only the batches holding the highlighted node have
                // indices to draw.
                if (m_bHighlightBatches)
                    DrawBatch(nPass, nKind, pBatch, rnPickCounter);
                else if (!rList.m_vIndices.empty())
                    DrawHighlightList(nPass, nKind, pBatch, rList.m_uiBuffer,
                                      static_cast<uint32_t>(rList.m_vIndices.size()));
                break;
            }
            case eBatchPassPick:
                SetDrawMaterial(m_pTreeModel, key.m_uiMaterial, nKind);
                DrawBatch(nPass, nKind, pBatch, rnPickCounter);
                break;
            case eBatchPassDepth:
                if (IsOverlayKind(nKind))
                    break;
                // Only the switch is set here; the amounts are those of the last glPolygonOffset
                // call.
                glEnable(GL_POLYGON_OFFSET_FILL);
                SetDrawMaterial(m_pTreeModel, key.m_uiMaterial, nKind);
                DrawBatch(nPass, nKind, pBatch, rnPickCounter);
                break;
            case eBatchPassWireframe:
                if (nKind != eGeometryDarkOverlay)
                    DrawBatch(nPass, nKind, pBatch, rnPickCounter);
                break;
            case eBatchPassCurrentNode:
            {
                // The list is passed on without a test for emptiness. A batch without the current
                // node has a count of zero.
                const SBatchHighlightList& rList = pBatch->m_aHighlightLists[eBatchListCurrentNode];
                DrawHighlightList(nPass, nKind, pBatch, rList.m_uiBuffer,
                                  static_cast<uint32_t>(rList.m_vIndices.size()));
                break;
            }
            case eBatchPassRender:
                DrawRenderPassBatch(*this, key.m_uiMaterial, pBatch, rnPickCounter);
                break;
            default:
                break;
            }
        }
    }
    return bLaterLayer;
}

// Draws one whole batch with the program that suits the pass. A pass not listed in the switch
// draws nothing, among them the current-node pass, which goes through DrawHighlightList. Only the
// pick pass changes rnPickCounter.
void CGenerator::DrawBatch(int32_t nPass, int32_t nKind, CGpuBatch* pBatch, int32_t& rnPickCounter)
{
    if (pBatch == nullptr)
        return;
    // Overlays are working aids and stay out of rendered images. Leaving here also means that a
    // suppressed overlay takes no pick number and keeps -1.
    if (IsOverlayKind(nKind) && (IsRenderingImage() || IsBeautyRender() || SuppressesOverlays(m_pTreeModel)))
        return;

    int32_t eProgram = -1;
    switch (nPass)
    {
    case eBatchPassRender:
        eProgram = eBatchProgramRender;
        break;
    case eBatchPassPick:
    case eBatchPassDepth:
        eProgram = eBatchProgramDepth;
        break;
    case eBatchPassSelectionFill:
    case eBatchPassHighlightFill:
    case eBatchPassWireframe:
    case eBatchPassSelectionOutline:
    case eBatchPassHighlightOutline:
        eProgram = eBatchProgramSolid;
        break;
    default:
        return;
    }
    BindKindProgram(m_pTreeModel, nKind, eProgram);

    if (nPass == eBatchPassPick)
    {
        // The counter is passed by reference and runs on from batch to batch and from call to
        // call, so numbers stay unique as long as the caller does not reset it within a pass.
        pBatch->m_nPickIndex = rnPickCounter;
        const uint32_t uiIndex = static_cast<uint32_t>(rnPickCounter);
        ++rnPickCounter;
        // The number is split into bytes, lowest in red. Number 300 is 1 * 256 + 44, giving red
        // 44/255, green 1/255, blue 0 and alpha 0; an eight-bit target returns the bytes 44 and 1.
        const float afColor[4] = {static_cast<float>(uiIndex & 0xFFu) / 255.0f,
                                  static_cast<float>((uiIndex >> 8) & 0xFFu) / 255.0f,
                                  static_cast<float>((uiIndex >> 16) & 0xFFu) / 255.0f,
                                  static_cast<float>((uiIndex >> 24) & 0xFFu) / 255.0f};
        SetPickColor(afColor);
    }

    // The overlay is nearly transparent, so it must not write depth and hide what is drawn after
    // it. The mask is not in the saved state and is switched back on after the draw.
    if (nKind == eGeometryDarkOverlay)
        glDepthMask(GL_FALSE);
    // The test depends on the order of the pass enumerators: a pass added between these two is
    // drawn as wireframe. DrawHighlightList makes the same test.
    if (nPass >= eBatchPassWireframe && nPass <= eBatchPassHighlightOutline)
        pBatch->DrawWireframe();
    else
        pBatch->Draw();
    if (nKind == eGeometryDarkOverlay)
        glDepthMask(GL_TRUE);
}

// Draws part of a batch, using its vertices with the uiCount indices in uiBuffer. The solid
// program is used for every pass, and the pass decides only between filled, line and point
// drawing.
void CGenerator::DrawHighlightList(int32_t nPass, int32_t nKind, CGpuBatch* pBatch, unsigned int uiBuffer,
                                   uint32_t uiCount)
{
    if (pBatch == nullptr)
        return;
    BindKindProgram(m_pTreeModel, nKind, eBatchProgramSolid);
    const bool bLines = nPass >= eBatchPassWireframe && nPass <= eBatchPassHighlightOutline;
    const bool bPoints = nPass == eBatchPassCurrentNode;
    if (bLines)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    else if (bPoints)
    {
        // Control points: round sprites with a rim in the shader outline colour.
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        glEnable(GL_POINT_SPRITE);
        SetShaderOutlinePoints(true);
    }
    pBatch->DrawRange(uiBuffer, uiCount);
    if (bPoints)
    {
        // The outline setting is not GL state that the saved attributes would restore, so it has
        // to be switched off before anything else is drawn.
        SetShaderOutlinePoints(false);
        glDisable(GL_POINT_SPRITE);
    }
    if (bLines || bPoints)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// ---------------------------------------------------------------------------------------------
// Highlight, selection and current-node lists

void CGenerator::UpdateHighlightBatches(int32_t nRow, CNode* pHighlightedNode,
                                        CGenerator* pHighlightedGenerator)
{
    // An invalid row does not end the call at once, because highlighting the whole generator needs
    // no row, only the flag.
    const bool bRowValid = nRow >= 0 && static_cast<size_t>(nRow) < m_vGeometryBatches.size();
    if (bRowValid)
    {
        ForEachBatch(m_vGeometryBatches[static_cast<size_t>(nRow)],
                     [](const SGeometryBatchKey&, CGpuBatch& rBatch)
                     { EmptyList(rBatch.m_aHighlightLists[eBatchListHighlight]); });
    }
    // No list is built for a highlighted generator; the flag makes the draw pass use the full
    // batches.
    if (pHighlightedGenerator == this)
    {
        m_bHighlightBatches = true;
        return;
    }
    m_bHighlightBatches = false;
    // Reached with the old list already emptied and the flag off, so calling this with a node of
    // another generator, or with none, removes the highlight.
    if (!bRowValid || pHighlightedNode == nullptr || pHighlightedNode->GetGenerator() != this)
        return;

    AddNodeRanges(pHighlightedNode, nRow, eBatchListHighlight, false);
    // Goes over all batches, since a node's skins may be spread over several. Those that received
    // nothing are skipped by UploadList.
    ForEachBatch(m_vGeometryBatches[static_cast<size_t>(nRow)],
                 [](const SGeometryBatchKey&, CGpuBatch& rBatch)
                 { UploadList(rBatch.m_aHighlightLists[eBatchListHighlight]); });
}

void CGenerator::UpdateSelectionBatches(int32_t nRow, CNode* pCurrentNode)
{
    // Both lists are built again from scratch, so calling this twice gives the same result. The
    // row must have been rebuilt before, because the ranges are read from the skins.
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vGeometryBatches.size())
        return;
    TGeometryBatchRow& rRow = m_vGeometryBatches[static_cast<size_t>(nRow)];
    ForEachBatch(rRow,
                 [](const SGeometryBatchKey&, CGpuBatch& rBatch)
                 {
                     EmptyList(rBatch.m_aHighlightLists[eBatchListSelection]);
                     EmptyList(rBatch.m_aHighlightLists[eBatchListCurrentNode]);
                 });
    for (CNode* pNode : m_vNodes)
    {
        const bool bCurrent = pNode == pCurrentNode;
        // The current node joins the selection list even when it is not selected itself. It also
        // fills the point list, which no other node does.
        if (pNode->IsSelected() || bCurrent)
            AddNodeRanges(pNode, nRow, eBatchListSelection, bCurrent);
    }
    ForEachBatch(rRow,
                 [](const SGeometryBatchKey&, CGpuBatch& rBatch)
                 {
                     UploadList(rBatch.m_aHighlightLists[eBatchListSelection]);
                     UploadList(rBatch.m_aHighlightLists[eBatchListCurrentNode]);
                 });
}

// ---------------------------------------------------------------------------------------------
// Picking

bool CGenerator::FindPickedBatch(int32_t nRow, int32_t nPickIndex, int32_t& rnMaterial,
                                 int32_t& rnMaterialRecord)
{
    // Works on the numbers given by the last pick pass over the same row. Pass a number that was
    // read back from that pass: -1 marks batches that were not drawn. The outputs are written only
    // when a batch of the table is found or by the batched node.
    if (IsHiddenOrIsolated())
        return false;
    if (m_pBatchedNode != nullptr)
        return m_pBatchedNode->FindBatchedLeaf(nPickIndex, rnMaterial, rnMaterialRecord);
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vGeometryBatches.size())
        return false;
    for (TGeometryBatchBucket& rBucket : m_vGeometryBatches[static_cast<size_t>(nRow)])
    {
        for (auto& entry : rBucket)
        {
            if (entry.second->m_nPickIndex != nPickIndex)
                continue;
            rnMaterial = static_cast<int32_t>(entry.first.m_uiMaterial);
            rnMaterialRecord = entry.second->m_nMaterialRecord;
            return true;
        }
    }
    return false;
}

// The second step of picking, after the batch number is known. The batch is drawn again by itself
// and the pixel under the cursor is read back as a node index. The caller has to provide a
// framebuffer and view that match x and y.
CNode* CGenerator::PickNode(int32_t nRow, int32_t nPickIndex, int32_t x, int32_t y)
{
    if (IsHiddenOrIsolated() || m_pBatchedNode != nullptr)
        return nullptr;
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vGeometryBatches.size())
        return nullptr;
    for (TGeometryBatchBucket& rBucket : m_vGeometryBatches[static_cast<size_t>(nRow)])
    {
        for (auto& entry : rBucket)
        {
            CGpuBatch& rBatch = *entry.second;
            if (rBatch.m_nPickIndex != nPickIndex)
                continue;
            BindKindProgram(m_pTreeModel, rBatch.m_nKind, eBatchProgramDepth);
            SetDrawMaterial(m_pTreeModel, entry.first.m_uiMaterial, rBatch.m_nKind);
            rBatch.Draw();
            glFinish();
            unsigned char aucPixel[4] = {0, 0, 0, 0};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucPixel);
            // The lowest byte is in red, as with the batch numbers, but alpha is ignored, which
            // limits the index to 24 bits. The bytes 44, 1, 0 give 44 + 256 = 300.
            const uint32_t uiNode = static_cast<uint32_t>(aucPixel[0]) |
                                    (static_cast<uint32_t>(aucPixel[1]) << 8) |
                                    (static_cast<uint32_t>(aucPixel[2]) << 16);
            // Also turns away a pixel that the batch did not cover if its colour decodes to a
            // number beyond the nodes: white, for instance, gives 16777215.
            if (uiNode < m_nNumNodes && uiNode < m_vNodes.size())
                return m_vNodes[uiNode];
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Statistics and batch lists

void CGenerator::GatherStatistics(int32_t nRow, SGeometryStatistics& rModel, SGeometryStatistics& rSelection)
{
    // Reset before the test, so a hidden generator reports zero and not its last total. The two
    // structures passed in are only added to, which lets a caller sum over many generators.
    m_nPrimitiveTotal = 0;
    if (IsHiddenOrIsolated())
        return;
    const int32_t m = EditMode();
    const bool bGeneratorSelected = IsSelected();

    // For such a template the cage sizes are the whole statistic, and the batches are not counted.
    if (m_pTemplateNode != nullptr && m_pTemplateNode->ComputesBeforeWalk(-1))
    {
        for (CNode* pNode : m_vNodes)
        {
            const float fCage = pNode->GetCageSize();
            rModel.m_fCages += fCage;
            if (bGeneratorSelected || pNode->IsSelected())
                rSelection.m_fCages += fCage;
        }
        return;
    }
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vGeometryBatches.size())
        return;

    ForEachBatch(m_vGeometryBatches[static_cast<size_t>(nRow)],
                 [&](const SGeometryBatchKey&, CGpuBatch& rBatch)
                 {
                     const int32_t nKind = rBatch.m_nKind;
                     if (!IsKindVisible(m_pTreeModel, nKind))
                         return;
                     const bool bKindIndex = IsKindIndex(nKind);
                     const int32_t eMode = static_cast<int32_t>(rBatch.m_eMode);
                     // Added before the test for emptiness, since a batch can carry bones without
                     // having any geometry.
                     rModel.m_nBones += rBatch.m_nStatistic1;
                     if (!rBatch.IsEmpty())
                     {
                         const int32_t n = rBatch.GetVisiblePrimitiveCount();
                         if (bKindIndex)
                         {
                             rModel.m_anPrimitives[nKind] += n;
                             rModel.m_anPrimitiveModes[nKind] = eMode;
                         }
                         if (CountsTowardTotal(nKind))
                             m_nPrimitiveTotal += n;
                         if (rBatch.m_cBounds.IsValid())
                             rModel.m_cBounds.Include(rBatch.m_cBounds);
                         rModel.m_nProxies += rBatch.m_nStatistic0;
                     }

                     // As the selection is drawn: in node and freehand editing the selected (and
                     // current) nodes' ranges, in generator editing the selected generators' whole
                     // batches. The node ranges outlive a switch to generator editing, where they
                     // would count the node last edited a second time.
                     const SBatchHighlightList& rList = rBatch.m_aHighlightLists[eBatchListSelection];
                     if (m > 0)
                         rSelection.m_nBones += rList.m_nBoneCount;
                     if (m > 0 && !rList.m_vIndices.empty())
                     {
                         // The list holds indices, so 12 of them make 3 quads or 4 triangles.
                         const int32_t nPerPrimitive = rBatch.m_eMode == CGpuBatch::k_eQuads ? 4 : 3;
                         if (bKindIndex)
                         {
                             rSelection.m_anPrimitiveModes[nKind] = eMode;
                             rSelection.m_anPrimitives[nKind] +=
                                 static_cast<int32_t>(rList.m_vIndices.size()) / nPerPrimitive;
                         }
                         rSelection.m_nProxies += rList.m_nProxyCount;
                     }
                     // The exact counterpart of the m > 0 cases above: only one of the two ways
                     // runs, so nothing is counted twice for the selection.
                     if (m == 0 && bGeneratorSelected)
                     {
                         if (bKindIndex)
                         {
                             rSelection.m_anPrimitives[nKind] += rBatch.GetVisiblePrimitiveCount();
                             rSelection.m_anPrimitiveModes[nKind] = eMode;
                         }
                         if (rBatch.m_cBounds.IsValid())
                             rSelection.m_cBounds.Include(rBatch.m_cBounds);
                         rSelection.m_nProxies += rBatch.m_nStatistic0;
                         rSelection.m_nBones += rBatch.m_nStatistic1;
                     }
                 });
}

// Appends to three parallel vectors, so entry i of each describes the same batch. They are not
// cleared first, and callers can collect several generators in one set.
void CGenerator::GetGeometryBatches(std::vector<CGpuBatch*>& vBatches, std::vector<uint32_t>& vMaterials,
                                    std::vector<bool>& vFlags)
{
    if (m_nLevel == 0 || m_pTemplateNode == nullptr)
        return;
    const bool bFlag = m_pTemplateNode->AvoidsBreakExtensions();
    if (m_pTemplateNode->IsBatched())
    {
        if (m_pBatchedNode == nullptr)
            return;
        // The batched node lists its own GPU batches; their materials are its business.
        std::vector<void*> vOwn;
        m_pBatchedNode->CollectBatchedGeometry(vOwn);
        // CGpuBatch pointers travel as void* here, so CollectBatchedGeometry must put in exactly
        // that type for the cast back to be valid.
        for (void* pBatch : vOwn)
        {
            vBatches.push_back(static_cast<CGpuBatch*>(pBatch));
            // A zero is still added for each batch, because leaving it out would shift the
            // materials of all later entries.
            vMaterials.push_back(0);
            vFlags.push_back(bFlag);
        }
        return;
    }
    // Takes the batches of every row, not just the one on display. The pointers stay owned by the
    // table and become invalid when it is released or its row count changes.
    for (TGeometryBatchRow& rRow : m_vGeometryBatches)
    {
        ForEachBatch(rRow,
                     [&](const SGeometryBatchKey& key, CGpuBatch& rBatch)
                     {
                         if (rBatch.IsEmpty())
                             return;
                         vBatches.push_back(&rBatch);
                         vMaterials.push_back(key.m_uiMaterial);
                         vFlags.push_back(bFlag);
                     });
    }
}

// ---------------------------------------------------------------------------------------------
// Batched-leaf forwarding

bool CGenerator::HasBatchedLeaves()
{
    // A batched template alone is not enough: the generator must also have a parent in the tree.
    return !IsHiddenOrIsolated() && m_pTemplateNode != nullptr && m_pTemplateNode->IsBatched() &&
           m_pTreeModel != nullptr && m_pTreeModel->HasParent(this);
}

void CGenerator::ApplyToBatchedLeaves(uint32_t uiValue)
{
    if (HasBatchedLeaves() && m_pBatchedNode != nullptr)
        m_pBatchedNode->ApplyBatchedLeafSecondSetting(m_vDerivedProperties, m_nFirstMaterialListIndex,
                                                      static_cast<int32_t>(uiValue));
}

void CGenerator::CollectExportBatches(CExportContext* pContext)
{
    if (m_pBatchedNode != nullptr && !IsHiddenOrIsolated())
        m_pBatchedNode->CollectExportBatches(pContext);
}

void CGenerator::ComputeLeafCollision(void* pCollisionContext, bool /*bFlag*/)
{
    if (IsHiddenOrIsolated() || m_pTemplateNode == nullptr)
        return;
    // The node operation takes the context alone; the flag has no counterpart there.
    if (m_pTemplateNode->IsBatched() && m_pTreeModel != nullptr && m_pTreeModel->HasParent(this))
    {
        // The batched node stands for all leaves, so the single nodes are not asked, even when no
        // batched node exists. A batched generator without a parent does not come here and may
        // still take the way through its nodes below.
        if (m_pBatchedNode != nullptr)
            m_pBatchedNode->ComputeLeafCollision(pCollisionContext);
        return;
    }
    if (m_pTemplateNode->IsLeafLike())
    {
        for (CNode* pNode : m_vNodes)
            pNode->ComputeLeafCollision(pCollisionContext);
    }
}

void CGenerator::GatherBatchedLeafStatistics(SGeometryStatistics& rModel, SGeometryStatistics& rSelection,
                                             void* pThird, void* pFourth)
{
    if (!HasBatchedLeaves() || m_pBatchedNode == nullptr)
        return;
    // The structure lives on the stack and only lends the four pointers, so the batched node may
    // use it during the call but must not keep it.
    SBatchedLeafStatistics sStatistics{&rModel, &rSelection, pThird, pFourth};
    m_pBatchedNode->CollectBatchedLeafGeometry(&sStatistics);
}
