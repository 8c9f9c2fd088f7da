// A fin's levels of detail (lower levels rebuilt from coarser mesh levels, a level the fin leaves
// shrinking into its base), its skins for the renderer, GPU batches, export batches, viewport overlays,
// its leaf-collision item and its seven handles in node edit mode.

#include "generators/fin/FinNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "generators/common/Manipulator.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>

namespace
{
// The draw flag that shows the vertex frames of selected meshes.
constexpr uint32_t c_uiMeshFramesFlag = 0x100;
constexpr float c_fDegreesToRadians = 0.017453292f;
} // namespace

// Level 0 is a member and the lower levels sit one place down in the vector, so level 3 is
// m_vLowerLevels[2]. A negative level or one past the last gives null, which callers must test.
SFinLodLevel* CFinNode::GetLevel(int32_t nLod)
{
    if (nLod == 0)
        return &m_sLevel0;
    if (nLod < 0 || static_cast<size_t>(nLod) > m_vLowerLevels.size())
        return nullptr;
    return m_vLowerLevels[static_cast<size_t>(nLod - 1)].get();
}

int32_t CFinNode::GetLodStyle()
{
    return 1;
}

float CFinNode::GetSurfaceArea()
{
    return m_sLevel0.m_cSkin.ComputeSurfaceArea();
}

float CFinNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eLodWeight);
}

// A count of 4 makes three lower levels; 0 or 1 makes none. Clearing the vector destroys the old
// levels, so pointers to them or their skins must not be kept across this call.
void CFinNode::SetLodCount(int32_t nCount)
{
    m_vLowerLevels.clear();
    for (int32_t i = 1; i < nCount; ++i)
        m_vLowerLevels.push_back(std::make_unique<SFinLodLevel>());
    m_sLevel0.m_bSkipped = false;
}

// Levels have to be computed from fine to coarse. A level the fin leaves writes shrink targets
// into the next finer skin, and computing that finer level afterwards would reset them.
void CFinNode::ComputeLod(int32_t nLod)
{
    SFinLodLevel* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bDrop = pState != nullptr && pState->m_bRemoved;

    // A fin knocked out by leaf collision has zero normals: it builds no lower levels.
    const CSkin& rFull = m_sLevel0.m_cSkin;
    // The first vertex's normal stands for the whole skin, and the vertex count is tested first so
    // that an empty skin is never read.
    const bool bBuilt = rFull.m_uiNumVertices > 0 && !(rFull.m_pVertices[0].m_vNormal == EyeVec3());
    if (!m_bValidPosition || !bBuilt)
    {
        pLevel->m_bSkipped = true;
        pLevel->m_cSkin.Reset();
        return;
    }
    if (nLod > 0)
    {
        // Lower levels keep the node's place and box, which the full level set.
        const EyeVec3 vStart = m_vecStart;
        const EyeBounds cBox = GetBoundingBox();
        BuildFinSkin(m_nMeshId, pLevel->m_cSkin, nLod, x, GetSeasonState().m_fSeasonPosition);
        m_vecStart = vStart;
        SetBoundingBox(cBox);
    }
    CNode* pParent = GetParentNode();
    const bool bParentDrops = pParent != nullptr && pParent->IsLodDegenerate(nLod);
    // The full level is kept whatever the drop flags say. A lower level is left out if the tree
    // model removed the fin there or if the parent itself degenerates at that level.
    if (nLod == 0 || (!bDrop && !bParentDrops))
    {
        pLevel->m_bSkipped = false;
        pLevel->m_cSkin.ResetLodPositions();
        return;
    }
    // The fin leaves this level: the finer level shrinks into the fin's base as it fades.
    pLevel->m_bSkipped = true;
    SFinLodLevel* pFiner = GetLevel(nLod - 1);
    // If the finer level was skipped too, there is nothing on screen to shrink. With levels 2 and
    // 3 both dropped, level 1 gets its targets when level 2 is computed, and level 3 changes
    // nothing.
    if (pFiner != nullptr && !pFiner->m_bSkipped)
        for (uint32_t i = 0; i < pFiner->m_cSkin.m_uiNumVertices; ++i)
            pFiner->m_cSkin.m_pVertices[i].m_vLodPosition = m_vAttachPoint;
}

// Hands out pointers to skins this node still owns. bIncludeHidden overrides hiding of the node or
// its generator, but not culling, deletion or rejection.
void CFinNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    if (!bIncludeHidden && (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    SFinLodLevel* pLevel = GetLevel(nLod);
    if (pLevel != nullptr && !pLevel->m_bSkipped)
        vSkins.push_back(&pLevel->m_cSkin);
}

void CFinNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    CollectSkins(nRow, vSkins, false);
}

// A fin has a single skin per level, so any other skin index gives null. Unlike CollectSkins, this
// also returns the skin of a skipped level.
CSkin* CFinNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SFinLodLevel* pLevel = nSkin == 0 ? GetLevel(nLod) : nullptr;
    return pLevel != nullptr ? &pLevel->m_cSkin : nullptr;
}

void CFinNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                              bool bForce)
{
    // There is one flag for the node, not one per level, so once a row has been uploaded another
    // needs bForce or a cleared flag. It is set after the batch call, so a node turned away by the
    // tests below can be tried again.
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bCulled || m_bDeleted || m_bRejected || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown ||
        !m_bHasSkin || m_bGrowthHidden)
        return;
    // Spreads the nodes over the buckets by index: with 4 buckets, node 7 is taken by bucket 3
    // alone. A bucket count of zero turns the split off.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    SFinLodLevel* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bSkipped || pLevel->m_cSkin.m_uiNumVertices == 0)
        return;
    pLevel->m_cSkin.SetBounds(GetBoundingBox());
    // A node without a material has a negative id, which would become a huge number as unsigned,
    // so it is raised to 0 first.
    m_pGenerator->AddToGeometryBatch(eGeometryFrond, static_cast<uint32_t>(nNodeIndex), eType, nRow, nBucket,
                                     static_cast<uint32_t>(std::max(m_nMaterialId, 0)), &pLevel->m_cSkin, 0,
                                     0, 0);
    m_bGeometryUploaded = true;
}

// Draws just the vertex frames of a selected fin, in pass 0 and when the model's draw flag asks
// for them. The early return for a culled, deleted or rejected fin also leaves out its children.
void CFinNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    const bool bShown = !IsHidden() && m_pGenerator != nullptr && !m_pGenerator->IsHidden();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SFinLodLevel* pLevel = GetLevel(nLod);
    if (bShown && bSelected && nPass == 0 && pModel != nullptr && pLevel != nullptr &&
        (pModel->m_uiDrawFlags & c_uiMeshFramesFlag) != 0)
    {
        const EyeBounds cBox = GetBoundingBox();
        // The extent stays 0 for an invalid or inverted box. Otherwise the longest side sets the
        // line length: a box of 2 by 1 by 4 passes 0.4.
        float fExtent = 0.0f;
        if (cBox.IsValid() && cBox.vMin.x <= cBox.vMax.x)
        {
            const EyeVec3 e = cBox.GetSize();
            fExtent = std::max({e.x, e.y, e.z});
        }
        pLevel->m_cSkin.DrawDebugLines(false, nullptr, true, 0.1f * fExtent);
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CFinNode::DrawSelectedPoints(int32_t nLod)
{
    SFinLodLevel* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bSkipped)
        return;
    glPointSize(10.0f);
    pLevel->m_cSkin.DrawDebugPoints();
}

// Adds at most one batch, for the level picked in the export options. A fin that is unselected in
// a selected-only export, invisible, skipped at that level or without indices adds nothing.
void CFinNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    if (m_bCulled || m_bDeleted || m_bRejected || !m_bHasSkin)
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SFinLodLevel* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bSkipped || pLevel->m_cSkin.m_uiNumIndices == 0)
        return;
    // The fin sways with the bone of its place on the parent.
    const float fPosition = m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition);
    CNode* pParent = GetParentNode();
    const int32_t nBone = pParent != nullptr ? pParent->FindSpinePointAt(fPosition, m_uiSeedId) : 0;
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    // Fins are mesh pieces: they export under their own type, apart from fronds.
    sBatch.m_eGeometryType = eExportMeshes;
    sBatch.m_nMaterial = std::max(m_nMaterialId, 0);
    sBatch.m_nMeshId = m_nMeshId;
    sBatch.m_pSkin = &pLevel->m_cSkin;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aDerived[eLightmapWeight];
    // The batch refers to the skin by pointer, so the bone ids are written into the skin itself
    // before the batch is handed over. A negative bone becomes bone 0.
    pLevel->m_cSkin.SetBoneIds(static_cast<uint32_t>(std::max(nBone, 0)));
    pContext->AddBatch(sBatch);
}

// ---- Leaf collision ---------------------------------------------------------------------------------

void CFinNode::ComputeLeafCollision(void* pCollisionContext)
{
    SLeafCollisionContext* pContext = static_cast<SLeafCollisionContext*>(pCollisionContext);
    if (pContext == nullptr)
        return;
    const int32_t nStyle = m_aDerived[eCollisionStyle].GetChoice(m_vEdits, false);
    CSkin& rSkin = m_sLevel0.m_cSkin;
    if (nStyle == 3 || IsHiddenOrIsolated() ||
        (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated()) || m_bCulled || m_bRejected ||
        m_bDeleted || m_sLevel0.m_bSkipped || rSkin.m_pVertices == nullptr || rSkin.m_uiNumVertices == 0)
        return;
    // This has to come before the box is measured, since the loop below reads the vertices this
    // call may change.
    if (pContext->m_bRestore)
        rSkin.ParallelCopyVertices();

    SLeafCollisionItem sItem;
    sItem.m_sBounds.SetEmpty();
    // Walking the indices rather than the vertices keeps vertices that no triangle uses out of the
    // box.
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
    {
        // The box reaches from the fin's vertices down to where each sits on the parent's surface.
        const SSkinVertex& rVertex = rSkin.m_pVertices[rSkin.m_pIndices[i]];
        sItem.m_sBounds.Include(rVertex.m_vPosition);
        sItem.m_sBounds.Include(rVertex.m_vAnchor);
    }
    const EyeVec3 s = m_vecStart;
    // The seed comes from the fin's place, so the same place draws the same random weight whatever
    // the order of nodes. Each term is cut to an integer by itself: start (1.25, 2.5, 0.5) with
    // angle share 0.25 gives 50 + 125 + 250 + 125 = 550.
    const int32_t nSeed = static_cast<int32_t>(100.0f * s.z) +
                          static_cast<int32_t>(500.0f * m_fAngleStartPercent) +
                          static_cast<int32_t>(100.0f * s.y) + static_cast<int32_t>(100.0f * s.x);
    SRandomStream uiStream = 0;
    ReduceSeed(uiStream, static_cast<uint32_t>(nSeed));
    sItem.m_fWeight = GetValueFloat(eCollisionWeight) * NextRandom(uiStream);
    if (sItem.m_sBounds.IsValid())
    {
        const EyeVec3 e = sItem.m_sBounds.GetSize();
        // A pivot value of 0.2 and a longest side of 5 give a radius of 1. With no valid box the
        // item keeps its initial radius.
        sItem.m_fRadius = GetValueFloat(eCollisionPivot) * std::max({e.x, e.y, e.z});
    }
    sItem.m_bIgnoreSiblings = nStyle == 1 ? 1 : 0;
    sItem.m_bKnockOutOthersOnly = nStyle == 2 ? 1 : 0;
    sItem.m_pOwner = GetParentNode();
    sItem.m_pNode = this;
    sItem.m_nIndexCount = static_cast<int32_t>(rSkin.m_uiNumIndices);
    sItem.m_fSphereFactor = 0.1f;
    sItem.m_bSpherical = 0;
    // A fin stands on its parent's bark: the parent's own surface never knocks it out.
    sItem.m_bIgnoreParent = 1;
    // The item borrows the skin's arrays. The skin must not be rebuilt or reset while the context
    // still uses the item.
    sItem.m_pVertices = rSkin.m_pVertices;
    sItem.m_pIndices = rSkin.m_pIndices;
    sItem.m_bQuads = 0;
    // The same group as fronds and leaves: everything that grows on the branch the parent grows on.
    CNode* pParent = GetParentNode();
    CNode* pBranch = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    const EyeVec3 vKey = pBranch != nullptr ? pBranch->GetStartPosition() : EyeVec3();
    // The key is a position and not a node, so branches that start at exactly the same point share
    // a group. Fins without such a branch share the group of the default position.
    pContext->m_mapGroups[vKey].m_vItems.push_back(sItem);
}

// False for style 2, which is registered as knocking out others only, and for style 3, which
// ComputeLeafCollision never registers.
bool CFinNode::NeedsRecompute()
{
    const int32_t nStyle = m_aDerived[eCollisionStyle].GetChoice(m_vEdits, false);
    return nStyle == 0 || nStyle == 1;
}

void CFinNode::ClearSkinVertexData()
{
    // Collapses the full level alone; the lower levels' skins are left as they are here.
    m_sLevel0.m_cSkin.CollapseIndexedVertices();
    CNode::ClearSkinVertexData();
}

void CFinNode::SetCulled(bool bCulled)
{
    const bool bWasCulled = m_bCulled;
    m_bCulled = bCulled;
    // Only the change from culled to shown needs a rebuild. Culling a fin, or setting the same
    // state twice, invalidates nothing.
    if (bWasCulled && !bCulled)
        Invalidate();
}

// ---- Manipulators -----------------------------------------------------------------------------------

void CFinNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    // Reserves empty slots behind those of the base class. BuildFinManipulators later fills them
    // by index, counting from m_nFirstManipulator, so the count has to cover the five arcs and the
    // two handles after them.
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CFinNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    PlaceBuiltManipulators(vManipulators, m_nFirstManipulator,
                           [this](std::vector<SManipulator>& vList) { BuildFinManipulators(vList); });
}

void CFinNode::BuildFinManipulators(std::vector<SManipulator>& vList)
{
    const int32_t i = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    if (i < 0 || i >= n)
        return;
    const EyeMatrix3& F = m_matStartFrame;
    struct SArc
    {
        const char* szName;
        int32_t nRecord;
        float afTurns[3][2]; // up to three turns: axis (0 x, 1 y) and degrees; axis -1 none
        float fDrag1, fDrag2;
        float fArc;
        float fInner, fOuter;
        int32_t nSegments;
        uint8_t uMode;
    };
    // Start angle and Roll share the inner ring, and Size and Fold the next one, in differently
    // turned frames; Curl lies outside both. The radii leave gaps between the rings, such as 2.2
    // to 2.38.
    const SArc aArcs[5] = {
        {"Start angle", eStartAngle, {{1, 90}, {1, 90}, {-1, 0}}, 500, 500, 35, 1.6f, 2.2f, 69, 0},
        {"Roll", eRoll, {{0, 90}, {1, 90}, {0, 45}}, -500, 500, 35, 1.6f, 2.2f, 69, 0},
        {"Size", eSize, {{-1, 0}, {-1, 0}, {-1, 0}}, 100, 100, 6, 2.38f, 2.74f, 11, 1},
        {"Fold", eFold, {{0, 90}, {1, 90}, {0, 45}}, -500, -500, 6, 2.38f, 2.74f, 11, 1},
        {"Curl", eCurl, {{0, 90}, {1, 90}, {0, 65}}, -500, -500, 6, 2.92f, 3.28f, 11, 1},
    };
    for (int k = 0; k < 5; ++k)
    {
        const int32_t j = i + k;
        // Stops at the first slot outside the list. Handles written before it stay, and the
        // rebuild flag at the end of the method is not cleared.
        if (j >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", j,
                      n);
            return;
        }
        const SArc& a = aArcs[k];
        EyeMatrix3 M = F;
        // Turns are applied in table order, and swapping two about different axes would give
        // another frame. Start angle turns twice by 90 degrees about y, 180 in all, while Size
        // with its -1 axes keeps the fin's own frame.
        for (const auto& t : a.afTurns)
        {
            if (t[0] == 0)
                M.RotateX(t[1]);
            else if (t[0] == 1)
                M.RotateY(t[1]);
        }
        SManipulator r;
        r.m_strName = a.szName;
        r.m_pOwner = this;
        r.m_nKind = 4;
        r.m_pProperty = GetNodeRow(a.nRecord);
        r.m_nValueIndex = a.nRecord;
        r.m_matFrame = M;
        r.m_vPosition = m_vecStart;
        r.m_fSize = 0.8f;
        r.m_fHandleWidth = 0.04f;
        r.m_afDragScale[0] = a.fDrag1;
        r.m_afDragScale[1] = a.fDrag2;
        // The arc is given as a half angle in degrees: 35 runs from about -0.61 to 0.61 radians.
        r.m_fStartAngle = -a.fArc * c_fDegreesToRadians;
        r.m_fEndAngle = a.fArc * c_fDegreesToRadians;
        r.m_fInnerRadius = a.fInner;
        r.m_fOuterRadius = a.fOuter;
        r.m_nSegments = a.nSegments;
        r.m_uActive = 1;
        r.m_uDialMode = a.uMode;
        vList[static_cast<size_t>(j)] = r;
    }
    // The last two handles edit node properties instead of kind records, so their value index is
    // -1. They sit at the attach point, where the arcs sit at the node's start.
    for (int k = 5; k < 7; ++k)
    {
        const int32_t j = i + k;
        if (j >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), j);
            return;
        }
        SManipulator r;
        r.m_pOwner = this;
        r.m_vPosition = m_vAttachPoint;
        r.m_uActive = 1;
        r.m_nValueIndex = -1;
        r.m_fHandleWidth = 0.04f;
        r.m_matFrame = F;
        if (k == 5)
        {
            r.m_strName = "Position";
            r.m_nKind = 5;
            // The property array may be absent, in which case the handle is still placed but has
            // no property to edit.
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropPosition] : nullptr;
            r.m_fSize = 0.4f;
            r.m_afDragScale[0] = 1.0f;
            r.m_afDragScale[1] = 10000.0f;
            r.m_vLabelPoint = m_vAttachPoint + F.GetRow(2) * 1.2f;
        }
        else
        {
            r.m_strName = "Rotation";
            r.m_nKind = 4;
            r.m_matFrame.RotateY(90.0f);
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropRotation] : nullptr;
            r.m_fSize = 0.8f;
            r.m_afDragScale[0] = -500.0f;
            r.m_afDragScale[1] = -5000.0f;
            r.m_fStartAngle = -45.0f * c_fDegreesToRadians;
            r.m_fEndAngle = 45.0f * c_fDegreesToRadians;
            r.m_fInnerRadius = 0.8f;
            r.m_fOuterRadius = 1.08f;
            r.m_nSegments = 32;
            r.m_vLabelPoint = m_vAttachPoint + F.GetRow(2) * 0.8f;
        }
        vList[static_cast<size_t>(j)] = r;
    }
    SetManipulatorRebuild(false);
}
