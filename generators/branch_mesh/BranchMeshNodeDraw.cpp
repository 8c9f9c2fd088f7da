// A branch mesh's skins for the renderer and the tools, its GPU batches, its weld overlays in the
// viewport, its export batches and the stitch bake of its buttons.

#include "generators/branch_mesh/BranchMeshBake.h"
#include "generators/branch_mesh/BranchMeshNode.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapRender.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/LevelCollection.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draw flags of the model: the weld hints and the vertex frames.
constexpr uint32_t c_uiHintsFlag = 0x80;
constexpr uint32_t c_uiNormalsFlag = 0x100;
// Batch kinds: geometry that sways like a branch, and rigid meshes drawn as plain lit geometry (kind 15 is
// the zones' unlit overlay here).
constexpr int32_t c_nSwayingKind = 0;
constexpr int32_t c_nRigidKind = 14;
} // namespace

// Returns the slot by reference, so the bake is installed by assigning to the result. Until then
// it is null, and BakeStitches writes no file.
TBakeBranchMeshTextures& BranchMeshTextureBake()
{
    static TBakeBranchMeshTextures s_pfnBake = nullptr;
    return s_pfnBake;
}

// ---- Skins -------------------------------------------------------------------------------------------

void CBranchMeshNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    // Appends the skins that have vertices, the mesh before its weld. A caller cannot tell from
    // the position in the list which of the two it got, since either may be left out.
    if (!m_bValidPosition || !CollectsLevelGeometry(*this, bIncludeHidden))
        return;
    SBranchMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    for (CSkin* pSkin : {&pLevel->m_cMesh, &pLevel->m_cWeld})
        if (pSkin->m_uiNumVertices > 0)
            vSkins.push_back(pSkin);
}

// Unlike CollectSkins this appends both skins even when they are empty, so a level that is present
// always adds exactly two entries, mesh first.
void CBranchMeshNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bCulled || m_bDeleted || m_bRejected || !m_bValidPosition)
        return;
    SBranchMeshLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    vSkins.push_back(&pLevel->m_cMesh);
    vSkins.push_back(&pLevel->m_cWeld);
}

// Index 0 is the mesh and 1 the weld; other indices give null. Neither m_bRemoved nor an empty
// skin is tested, so callers must check for vertices themselves.
CSkin* CBranchMeshNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SBranchMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || nSkin < 0 || nSkin > 1)
        return nullptr;
    return nSkin == 0 ? &pLevel->m_cMesh : &pLevel->m_cWeld;
}

std::string CBranchMeshNode::GetVertexEditSkinName(int32_t nSkin)
{
    return nSkin == 0 ? "Mesh" : "Error";
}

// ---- GPU batches -------------------------------------------------------------------------------------

void CBranchMeshNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                     bool bForce)
{
    // A node is uploaded once, until a caller forces it or the flag is cleared. The flag is set
    // only at the end, so a call that leaves early is simply tried again next time.
    if (m_bGeometryUploaded && !bForce)
        return;
    if (IsHidden() || m_bDeleted || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown || !m_bValidPosition)
        return;
    // The nodes are dealt out over the buckets by index: with four buckets node 7 is handled only
    // in the call for bucket 3. A count of zero turns the split off.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (m_pGenerator == nullptr || IsHiddenOrIsolated() || m_pGenerator->IsHiddenOrIsolated())
        return;
    SBranchMeshLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // "Wind:Apply": Auto sways meshes that stand in for a branch or are welded into one.
    const int32_t nWind = GetValueInt(eWindApply);
    // Level style 0 makes the mesh sway whatever the wind setting says. A setting of 1 always
    // sways, and 0 leaves it to the followed branch or to a weld that cut triangles.
    const bool bSway = nWind == 1 || (nWind == 0 && (m_pFollowedBranch != nullptr || m_uiWeldCutCount > 0)) ||
                       GetLodStyle() == 0;
    const int32_t nKind = bSway ? c_nSwayingKind : c_nRigidKind;
    const bool bRender = m_nRenderMaterialId > 0;
    // The id is raised to at least 0 before the cast; a negative one such as -1 would turn into
    // 4294967295. The record number passed on must name the same source as the material, hence the
    // second choice on bRender.
    const uint32_t uiMaterial =
        static_cast<uint32_t>(std::max(bRender ? m_nRenderMaterialId : m_nMaterialId, 0));
    const int32_t nRecord = bRender ? eRenderMaterial : eMaterial;
    const EyeBounds& cBox = GetBoundingBox();
    // Both skins get the node's box instead of boxes of their own, so mesh and weld share the same
    // bounds.
    pLevel->m_cMesh.SetBounds(cBox);
    // Only the mesh batch carries the number of cut-away triangles; the weld batch passes 0.
    m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), nRecord, nRow, nBucket,
                                     uiMaterial, &pLevel->m_cMesh, 0, 0,
                                     static_cast<int32_t>(m_uiWeldCutCount));
    pLevel->m_cWeld.SetBounds(cBox);
    m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), nRecord, nRow, nBucket,
                                     uiMaterial, &pLevel->m_cWeld, 0, 0, 0);
    m_bGeometryUploaded = true;
}

// ---- Viewport overlays --------------------------------------------------------------------------------

void CBranchMeshNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    // Returning here also skips the children, while the selection test below affects only this
    // node's overlays.
    if (IsHidden() || m_bDeleted || m_bCulled)
        return;
    const bool bShown =
        m_pGenerator != nullptr && !IsHiddenOrIsolated() && !m_pGenerator->IsHiddenOrIsolated();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SBranchMeshLod* pLevel = GetLevel(nLod);
    if (bShown && bSelected && pModel != nullptr)
    {
        // Saves the enable flags, colour and line state, which glPopAttrib puts back. The point
        // size is not in this mask, so it is set back to 1 by hand after use.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
        glEnable(GL_DEPTH_TEST);
        glLineWidth(1.0f);
        {
            // The debug lines are guarded by m_mtxDebug; the inner block lets go of the lock as
            // soon as they are drawn.
            std::lock_guard<std::mutex> cLock(m_mtxDebug);
            m_sDebug.DrawLines(1.0f, false);
        }
        if (pLevel != nullptr && (pModel->m_uiDrawFlags & c_uiNormalsFlag) != 0)
        {
            // The lines of the vertex frames are a tenth of the mesh scale long, so they stay in
            // proportion to the mesh.
            pLevel->m_cMesh.DrawDebugLines(m_pFollowedBranch != nullptr, nullptr, false, m_fMeshScale * 0.1f);
            pLevel->m_cWeld.DrawDebugLines(m_pFollowedBranch != nullptr, nullptr, false, m_fMeshScale * 0.1f);
        }
        // A failed weld is shown in red whenever the mesh is selected; a successful one appears in
        // cyan, and only with the hints flag set.
        if (m_bWeldComputed && (m_bWeldFailed || (pModel->m_uiDrawFlags & c_uiHintsFlag) != 0))
        {
            // The two weld discs in the plane of the mesh's X and Z axes, joined by four lines.
            if (m_bWeldFailed)
                glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
            else
                glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
            glLineWidth(2.0f);
            const EyeVec3 X = m_matMesh.GetRow(0), Z = m_matMesh.GetRow(2);
            const float r = m_fClearanceRadius;
            for (const EyeVec3& c : {m_vWeldStart, m_vWeldEnd})
            {
                glBegin(GL_LINE_STRIP);
                // Dividing by 63 puts the last of the 64 points back at the full turn, which
                // closes the strip without GL_LINE_LOOP.
                for (int i = 0; i < 64; ++i)
                {
                    const float a = static_cast<float>(i) / 63.0f * 6.2831853f;
                    const EyeVec3 p = c + X * (r * std::cos(a)) + Z * (r * std::sin(a));
                    glVertex3f(p.x, p.y, p.z);
                }
                glEnd();
            }
            glBegin(GL_LINES);
            for (int k = 0; k < 4; ++k)
            {
                // Four directions a quarter turn apart, taken in the same plane as the circles, so
                // each line meets both rims.
                const float a = static_cast<float>(k) * 1.5707963f;
                const EyeVec3 o = X * (r * std::cos(a)) + Z * (r * std::sin(a));
                const EyeVec3 p0 = m_vWeldStart + o, p1 = m_vWeldEnd + o;
                glVertex3f(p0.x, p0.y, p0.z);
                glVertex3f(p1.x, p1.y, p1.z);
                const EyeVec3 d = p1 - p0;
                // Weld ends that coincide have no direction to normalize, so the arrow head is
                // left out.
                if (d.Length() > 0.0f)
                {
                    const EyeVec3 dir = d.Normalized();
                    const EyeVec3 side = o.Length() > 0.0f ? o.Normalized() : X;
                    for (float f : {1.0f, -1.0f})
                    {
                        // Two short strokes form the arrow head at the end disc, a tenth of the
                        // radius back and a twentieth to each side: for r = 2 that is 0.2 and 0.1.
                        const EyeVec3 h = p1 - dir * (0.1f * r) + side * (0.05f * r * f);
                        glVertex3f(p1.x, p1.y, p1.z);
                        glVertex3f(h.x, h.y, h.z);
                    }
                }
            }
            glEnd();
            glLineWidth(1.0f);
        }
        if (!m_vMissedRays.empty())
        {
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
            glPointSize(10.0f);
            glBegin(GL_POINTS);
            // The points come in pairs, one line each. Only the first of each pair gets a dot, so
            // the list must hold an even number of entries.
            for (size_t i = 0; i < m_vMissedRays.size(); i += 2)
                glVertex3f(m_vMissedRays[i].x, m_vMissedRays[i].y, m_vMissedRays[i].z);
            glEnd();
            glBegin(GL_LINES);
            for (const EyeVec3& p : m_vMissedRays)
                glVertex3f(p.x, p.y, p.z);
            glEnd();
            glPointSize(1.0f);
        }
        glPopAttrib();
    }
    // The children are drawn whether or not this mesh is selected.
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

// ---- Export ----------------------------------------------------------------------------------------------

void CBranchMeshNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr || !m_bValidPosition)
        return;
    // Skins without indices add no batch. The batch stores a pointer to the skin, which stays with
    // the node, so the level must not be rebuilt while the context still uses the batch.
    auto Add = [&](CSkin& rSkin, int32_t nLod, int32_t nMaterial, int32_t nPart)
    {
        if (rSkin.m_uiNumIndices == 0)
            return;
        SExportBatch sBatch;
        sBatch.m_nLod = nLod;
        sBatch.m_pNode = this;
        sBatch.m_pGenerator = m_pGenerator;
        sBatch.m_eGeometryType = eExportBranches;
        sBatch.m_nPart = nPart;
        sBatch.m_nMeshId = m_nMeshId;
        sBatch.m_nMaterial = nMaterial;
        sBatch.m_pSkin = &rSkin;
        sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
        pContext->AddBatch(sBatch);
    };
    // While a bake runs, only the level 0 mesh is handed over, with its own material and not the
    // render material. This stands before the selection and visibility tests, so they cannot leave
    // the node out of its own bake.
    if (m_bBakeMode)
    {
        Add(m_sLod0.m_cMesh, 0, m_nMaterialId, 0);
        return;
    }
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    // With selected-only export, selecting the generator counts for all of its nodes.
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SBranchMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // Bones: along a followed branch each vertex takes the branch's bone at its place along it.
    for (CSkin* pSkin : {&pLevel->m_cMesh, &pLevel->m_cWeld})
    {
        if (m_pFollowedBranch != nullptr)
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            {
                SSkinVertexExtra& e = pSkin->m_pVertexExtras[i];
                // The builder stored the place along the branch, 0 to 1, in this slot. A negative
                // answer from FindSpinePointAt becomes bone 0, as the cast to unsigned would
                // otherwise give a huge id.
                e.m_uiBoneId = static_cast<uint32_t>(
                    std::max(m_pFollowedBranch->FindSpinePointAt(e.m_afGeneratorData3[3], m_uiSeedId), 0));
            }
        else
        {
            CNode* pParent = GetParentNode();
            // A rigid mesh moves as one piece, so all its vertices take the single bone at the
            // place where it sits on the parent, or bone 0 without a parent.
            pSkin->SetBoneIds(static_cast<uint32_t>(
                pParent != nullptr
                    ? std::max(pParent->FindSpinePointAt(GetEffectiveStartPercent(), m_uiSeedId), 0)
                    : 0));
        }
    }
    // The render material wins when it is set, the same rule as in UploadGeometry and
    // QueryIntValue.
    const int32_t nMaterial = m_nRenderMaterialId > 0 ? m_nRenderMaterialId : m_nMaterialId;
    // The part numbers match the skin indices of GetSkin: 0 for the mesh, 1 for the weld.
    Add(pLevel->m_cMesh, nLod, nMaterial, 0);
    Add(pLevel->m_cWeld, nLod, nMaterial, 1);
}

// ---- Stitch baking
// -------------------------------------------------------------------------------------------

namespace
{
// The map size of the node's material scaled by "Tools:Resolution" (Original, Half, Quarter, Eighth).
void BakeSize(CBranchMeshNode& rNode, int& rnWidth, int& rnHeight)
{
    CTreeModel* pModel = rNode.GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const EyeVec2 vSize =
        pAssets != nullptr ? pAssets->GetMaterialMaxMapSize(rNode.m_nMaterialId) : EyeVec2();
    // The clamp keeps the shift within 0 to 3. Choice 2 gives a factor of 1/4, so a 2048 map is
    // baked at 512.
    const int32_t nChoice = std::clamp(rNode.GetValueInt(CBranchMeshNode::eBakeResolution), 0, 3);
    const float f = 1.0f / static_cast<float>(1 << nChoice);
    // At least one pixel is kept, so a tiny or unknown map size does not reach the renderer as 0.
    rnWidth = std::max(1, static_cast<int>(vSize.x * f));
    rnHeight = std::max(1, static_cast<int>(vSize.y * f));
}

// Bakes the node and the children baked into it; the written file, empty when nothing was written. While
// it runs the texture renderer reports each map it writes.
std::string BakeStitches(CBranchMeshNode& rNode)
{
    EyePrintf(g_pSysApp, "\nBaking stitches...\n");
    struct SReportScope
    {
        // The flag is raised and lowered by the object's lifetime, so it is also lowered when the
        // bake throws.
        SReportScope() { g_bReportStitchBake = true; }
        ~SReportScope() { g_bReportStitchBake = false; }
    } cReport;
    // The mesh and every child whose result is baked into it.
    std::vector<CNode*> vNodes{&rNode};
    for (EyeDisplayObject* pChild : rNode.GetChildren())
        if (pChild != nullptr && pChild->IsNode() && static_cast<CNode*>(pChild)->HasStitchResult())
            vNodes.push_back(static_cast<CNode*>(pChild));
    int nWidth = 0, nHeight = 0;
    BakeSize(rNode, nWidth, nHeight);
    std::string strFile;
    // All nodes are switched before the bake starts, since it handles them together; for a branch
    // mesh this sets the mode that CollectExportBatches tests.
    for (CNode* pNode : vNodes)
        pNode->SetStitchMode(1);
    if (BranchMeshTextureBake() != nullptr)
        strFile = BranchMeshTextureBake()(vNodes, nWidth, nHeight);
    // The mode must be taken back here, or the next ordinary export would still give only the
    // level 0 mesh without its weld.
    for (CNode* pNode : vNodes)
        pNode->SetStitchMode(0);
    EyePrintf(g_pSysApp, "Done.\n\n");
    return strFile;
}

// The baked file as a new material set into the first row of a render-material list, as one undo step of
// pUndoObject; the new material is chosen in the material pane. False when nothing was assigned.
bool AssignBakedMaterial(CBranchMeshNode& rNode, const std::string& strFile, EyeMultiProperty* pRows,
                         EyeBase* pUndoObject, EyePropertyContainer* pUpdated)
{
    CTreeModel* pModel = rNode.GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    // An empty file name or a missing asset store gives 0, which counts as no material.
    const int32_t nMaterial =
        !strFile.empty() && pAssets != nullptr ? pAssets->AddMaterialFromTexture(strFile, false) : 0;
    // Leaves before the undo step is recorded, so a bake without a result does not add an empty
    // step.
    if (nMaterial <= 0 || pRows == nullptr)
        return false;
    // The new render material is one step of its own: its undo gives the old rows back.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pUndoObject, "bake new material", false);
    // The material goes into the first row, so an empty list gets a row first; rows already there
    // are kept and only the first one changes.
    if (pRows->GetRowCount() == 0)
        pRows->AddRow();
    if (EyeProperty* pCell = pRows->GetChild(0, 0))
        pCell->SetInt(nMaterial);
    if (pModel != nullptr)
        pModel->RefreshMaterialChoices(true, true);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RefreshAssetPanes();
        g_pSysApp->SelectAsset(1, nMaterial, false);
    }
    // The qualified name calls the container's own Update directly and passes over any override in
    // a derived class.
    pUpdated->EyePropertyContainer::Update();
    return true;
}
} // namespace

void CBranchMeshNode::OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                                 const TGeneratorProperties& vGeneratorProperties)
{
    // Setting a value while a document loads or an undo is restored must not start a bake. The
    // size test keeps the button lookups below within the list.
    if (pProperty == nullptr || IsLoadingDocument() || IsRestoringUndo() ||
        vGeneratorProperties.size() <= static_cast<size_t>(eBakeNewMaterial))
        return;
    const bool bMapsOnly = vGeneratorProperties[eBakeMapsOnly] == pProperty;
    const bool bNewMaterial = vGeneratorProperties[eBakeNewMaterial] == pProperty;
    CGenerator* pGenerator = GetGenerator();
    // The generator's template answers for a generator without nodes: there is no mesh to bake.
    if ((!bMapsOnly && !bNewMaterial) || pGenerator == nullptr || pGenerator->GetNodes().empty())
        return;
    // A selected generator stands for all of its nodes, and a bake works on one mesh, so more than
    // one node is refused with a message.
    if (pGenerator->IsSelected() && pGenerator->GetNodes().size() > 1)
    {
        EyePrintf(g_pSysApp,
                  bMapsOnly
                      ? "<alert> This operation must be done one mesh at a time.  Please go into 'node' "
                        "mode, select a mesh, and then generate the maps for it.\n"
                      : "<alert> This operation must be done one mesh at a time.  Please go into 'node' "
                        "mode, select a mesh, and then generate the materials for it.\n");
        return;
    }
    const std::string strFile = BakeStitches(*this);
    // The maps are already written by now; only the other button goes on to make a material. It is
    // assigned on the generator, which is also the object of the undo step.
    if (bMapsOnly)
        return;
    AssignBakedMaterial(*this, strFile,
                        dynamic_cast<EyeMultiProperty*>(vGeneratorProperties[eRenderMaterial]), pGenerator,
                        pGenerator);
}

// Compares stored names and not pointers, so it recognizes the two bake buttons on any object that
// carries them, not just this node's own.
bool CBranchMeshNode::IsStructuralProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const TPropertyRecords& vRecords = GetPropertyRecords();
    return pProperty->GetStoredName() == vRecords[eBakeMapsOnly].m_strName ||
           pProperty->GetStoredName() == vRecords[eBakeNewMaterial].m_strName;
}

// Here the pointers are compared, so only this node's own button properties match; everything else
// is left to CNode.
bool CBranchMeshNode::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty != nullptr && (pProperty == GetRecordProperty(GetPropertyRecords()[eBakeMapsOnly]) ||
                                 pProperty == GetRecordProperty(GetPropertyRecords()[eBakeNewMaterial])))
        return true;
    return CNode::IsDrivingProperty(pProperty);
}

// Any value other than 0 turns the bake mode on. BakeStitches sets it to 1 before the bake and
// back to 0 afterwards.
void CBranchMeshNode::SetStitchMode(int32_t nMode)
{
    m_bBakeMode = nMode != 0;
}

// Answers only for eMaterial, with the material the mesh is drawn with; any other question gives
// 0.
int32_t CBranchMeshNode::QueryIntValue(int32_t nWhich)
{
    if (nWhich != eMaterial)
        return 0;
    return m_nRenderMaterialId > 0 ? m_nRenderMaterialId : m_nMaterialId;
}

void CBranchMeshNode::OnPropertyChanged(EyeProperty* pProperty)
{
    // During undo or file reading the base class is not told of the change either, because this
    // returns before the call at the end.
    if (g_pSysApp != nullptr && (g_pSysApp->IsRestoringUndo() || g_pSysApp->IsReadingModelFile()))
        return;
    EyeProperty* pMapsOnly = GetRecordProperty(GetPropertyRecords()[eBakeMapsOnly]);
    EyeProperty* pNewMaterial = GetRecordProperty(GetPropertyRecords()[eBakeNewMaterial]);
    // The node's own buttons bake this one mesh, so the single-mesh test of the generator version
    // is not needed. The new material goes to the node's own rows, with the node as the undo
    // object.
    if (pProperty != nullptr && pProperty == pMapsOnly)
        BakeStitches(*this);
    else if (pProperty != nullptr && pProperty == pNewMaterial)
        AssignBakedMaterial(
            *this, BakeStitches(*this),
            dynamic_cast<EyeMultiProperty*>(GetRecordProperty(GetPropertyRecords()[eRenderMaterial])), this,
            this);
    CNode::OnPropertyChanged(pProperty);
}
