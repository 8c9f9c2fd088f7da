// How a batched-leaf generator presents itself outside its generation: property rows and tabs, node
// selection, the wind wizard and older wind rows, the lightmap reset, leaf collision and exports.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <iterator>

namespace
{
// Serves the editor, the collision pass and the exporters with what they need to know about
// batched leaves. The property functions find rows by record position and reach curve rows through
// this cast, which gives null for a null row or one that is no spline, so callers need one test.
// ComputeLeafCollision reads the leaf sets already held in m_vBatches and queues their leaves,
// grouped by branch. The export and instance functions instead have BuildBatches fill a list of
// leaves, and both use IsCollapsedExportItem to drop leaves that have no triangles or a zero
// normal.
CSplineProperty* BatchedCurveRow(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}
} // namespace

// ---- Property rows ---------------------------------------------------------------------------------------

bool CBatchedLeafNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                                  const TGeneratorProperties& vGeneratorProperties,
                                                  bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    // Looks a row up by record position. A negative position turns into a huge size_t and fails
    // the bounds test, so it gives null just like one past the end.
    auto Record = [&vGeneratorProperties](int32_t nRecord) -> EyeProperty*
    {
        return static_cast<size_t>(nRecord) < vGeneratorProperties.size() ? vGeneratorProperties[nRecord]
                                                                          : nullptr;
    };
    // The template node has no generator of its own: the row's generator knows the model.
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        if (CGenerator* pOwner = dynamic_cast<CGenerator*>(pProperty->GetContainer()))
            pModel = pOwner->GetTreeModel();
    // The test is on the row's name, so it covers the whole Vertex Color group at once. Without a
    // model the group stays visible.
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        pProperty->GetName().find("Vertex Color:") != std::string::npos)
        return false;
    // Besides answering the visibility question, this call updates the row's editable state. Keep
    // failed welds can be edited only while Weld is on, but remains visible either way.
    if (pProperty == Record(eKeepFailedWelds) && Record(eWeld) != nullptr)
        pProperty->SetEditable(Record(eWeld)->GetBool());
    // The opposite dependency: Initial orientation is locked while Flip is on.
    if (pProperty == Record(eInitialOrientation) && Record(eFlip) != nullptr)
        pProperty->SetEditable(!Record(eFlip)->GetBool());
    // These rows are hidden in every wind mode, yet they still hold values:
    // ConfigureGeneratorProperties reads eWindScalar and eWindGroup to fill the newer wind rows.
    for (int32_t nHidden : {eSizeIncrease, eMeshLod, eWindScalar, eWindGroup})
        if (pProperty == Record(nHidden))
            return false;

    static const int32_t c_anGames[] = {eWindGamesWeight, eWindGamesCross};
    static const int32_t c_anVfx[] = {eWindVfxWeight, eWindVfxCross, eWindVfxGroup};
    static const int32_t c_anLumberyard[] = {eWindLumberyardWeight, eWindLumberyardCross};
    static const int32_t c_anLegacy[] = {eWindLegacyWeight, eWindLegacyCross};
    // Rows are compared by pointer. A record that is not in the list gives null, which cannot
    // match because pProperty was tested at the top.
    auto In = [&](const auto& anRecords)
    {
        return std::any_of(std::begin(anRecords), std::end(anRecords),
                           [&](int32_t r) { return pProperty == Record(r); });
    };
    const bool bGames = In(c_anGames);
    const bool bVfx = In(c_anVfx);
    const bool bLumberyard = In(c_anLumberyard);
    const bool bLegacy = In(c_anLegacy);
    if (!bGames && !bVfx && !bLumberyard && !bLegacy)
        return true;
    // One wind family is shown at a time. In mode 7 the VFX weight, cross and group rows return
    // true and the Games, Lumberyard and Legacy rows false; a mode other than 6, 7 or 8 shows the
    // Legacy rows.
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    if (nMode == 6)
        return bGames;
    if (nMode == 7)
        return bVfx;
    if (nMode == 8)
        return bLumberyard;
    return bLegacy;
}

void CBatchedLeafNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                       const std::vector<EyeProperty*>* /*pContext*/)
{
    // The caller's list is replaced, not extended. The second field of each tab holds name parts
    // separated by a bar, and a part may serve two tabs: Deformation: stands under both Skin and
    // Orientation.
    vTabs.clear();
    vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Skin", "Leaves:|Lighting:|Deformation:", "", ""});
    vTabs.push_back({"Forces", "Forces:", "", ""});
    vTabs.push_back({"Orientation", "Local Orientation:|Sensitivity:|Adjustments:|Deformation:", "", ""});
    vTabs.push_back({"Material", "Season|Leaves:Type|Vertex Color:|Lightmap", "", ""});
    vTabs.push_back({"Lighting", "Normal|Ambient|Lighting|Lightmap", "", ""});
    vTabs.push_back({"Wind", "Wind|Growth", "", ""});
    vTabs.push_back({"Collision", "Collision:", "", ""});
}

// Does not depend on the node's state. Hidden, rejected and deleted nodes are sorted out in
// IsSelectable.
bool CBatchedLeafNode::IsPresent()
{
    return true;
}

bool CBatchedLeafNode::IsSelectable(bool bWithAncestors)
{
    // The leaves live in the batch skins: no skin of the node's own is asked for. A proxy-culled node
    // (rejected) cannot be picked any more than a deleted one.
    if (!m_bValidPosition || m_bRejected || m_bDeleted || IsHiddenOrIsolated())
        return false;
    // A hidden generator blocks all its nodes, while a node without a generator passes this test.
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return false;
    // The walk starts at the parent and goes up to the root; one ancestor that is hidden or
    // invalid is enough to refuse. A node without a parent passes.
    if (bWithAncestors)
        for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr; pAncestor = pAncestor->GetParentNode())
            if (!pAncestor->IsShownAndValid())
                return false;
    return true;
}

// ---- Wind ------------------------------------------------------------------------------------------------

void CBatchedLeafNode::ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode,
                                     bool /*bFlag*/)
{
    // Acts only while the model is in wind mode 7, the mode whose rows are written below. nMode is
    // a different number: 0 and 1 choose a group and a profile, 2 and above switch the weight off,
    // and negative values change nothing.
    if (CTreeModel::GetWindMode(GetTreeModel()) != 7)
        return;
    auto Record = [&vGeneratorProperties](int32_t nRecord) -> EyeProperty*
    {
        return static_cast<size_t>(nRecord) < vGeneratorProperties.size() ? vGeneratorProperties[nRecord]
                                                                          : nullptr;
    };
    CSplineProperty* pWeight = BatchedCurveRow(Record(eWindVfxWeight));
    if (nMode >= 2)
    {
        // Writes only when the value differs, so a weight that is already zero is not set again.
        // The group and the profile keep their settings.
        if (pWeight != nullptr && pWeight->m_fValue != 0.0f)
            pWeight->SetValue(0.0f);
        return;
    }
    if (nMode < 0)
        return;
    // Comes before the test of the weight row, so the group is set even when there is no weight
    // curve.
    if (EyeProperty* pGroup = Record(eWindVfxGroup))
    {
        pGroup->SetInt(nMode);
        pGroup->GetInt();
    }
    if (pWeight == nullptr)
        return;
    EyeBezierSpline& rProfile = pWeight->GetProfileSpline();
    if (nMode == 1)
        rProfile.SetPreset(1);
    else
    {
        // The old points must go first, or the two new ones would be added to them. The new
        // profile starts at 0.8 at position 0 and ends at 1.0 at position 1.
        rProfile.Clear();
        rProfile.AddControlPoint(EyeVec2(0.0f, 0.8f), EyeVec2(1.0f, 0.0f), 0.0f);
        rProfile.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(1.0f, 0.0f), 0.5f);
    }
    // The profile was edited in place through a reference, so the row is told once, after the last
    // point is in.
    pWeight->NotifyChanged();
}

// Carries the older wind rows over to the rows of the newer wind modes, overwriting what those
// held. Rows that are absent or are no curves are skipped one by one, so a partial set of rows is
// still handled.
void CBatchedLeafNode::ConfigureGeneratorProperties(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return;
    auto Row = [pGenerator](int32_t nRecord)
    { return pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord)); };
    if (CSplineProperty* pScalar = BatchedCurveRow(Row(eWindScalar)))
    {
        // The four weight rows take over the scalar as a whole.
        for (int32_t r : {eWindVfxWeight, eWindGamesWeight, eWindLegacyWeight, eWindLumberyardWeight})
            if (CSplineProperty* pTarget = BatchedCurveRow(Row(r)))
                pTarget->Assign(*pScalar);
        // The cross rows receive only the scalar's profile curve and keep their own value.
        const EyeBezierSpline& rScalarProfile = pScalar->GetProfileSpline();
        for (int32_t r : {eWindVfxCross, eWindGamesCross, eWindLegacyCross, eWindLumberyardCross})
            if (CSplineProperty* pTarget = BatchedCurveRow(Row(r)))
                pTarget->GetProfileSpline() = rScalarProfile;
    }
    // Does not depend on the scalar above. Among the newer families only VFX has a group row, so
    // there is one target.
    if (EyeProperty* pGroup = Row(eWindGroup))
        if (EyeProperty* pTarget = Row(eWindVfxGroup))
            pTarget->SetInt(pGroup->GetInt());
}

// ---- Lightmap scalars ------------------------------------------------------------------------------------

void CBatchedLeafNode::ResetLightmapScalars()
{
    // The undo entry is made before the edit is dropped, so that it can hold the old state.
    // Without an active edit there is no entry. The base class reset runs in both cases.
    if (IsDerivedValueActive(eLightmapWeight))
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
        ResetDerivedEdit(eLightmapWeight);
    }
    CNode::ResetLightmapScalars();
}

// Sets the generator's lightmap weight to zero and its first parent curve to preset 1. A property
// list that is too short, or a row that is no curve, is left alone.
void CBatchedLeafNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    if (static_cast<size_t>(eLightmapWeight) >= vGeneratorProperties.size())
        return;
    CSplineProperty* pWeight = BatchedCurveRow(vGeneratorProperties[eLightmapWeight]);
    if (pWeight == nullptr)
        return;
    if (pWeight->m_fValue != 0.0f)
        pWeight->SetValue(0.0f);
    // Must come before front(), which is undefined on an empty list.
    pWeight->EnsureParentCurve();
    pWeight->m_vParentCurves.front().SetPreset(1);
    pWeight->NotifyChanged();
}

// ---- Leaf collision -------------------------------------------------------------------------------------

bool IsCollapsedExportItem(const SBatchedLeafExportItem& rItem)
{
    const CSkin& rFront = rItem.m_pLeafSet->m_sFrontSkin;
    // A negative first index becomes a very large unsigned number and so also counts as out of
    // range. The indices are tested before they are used to read the skin.
    if (rItem.m_nTriangleIndexCount <= 0 ||
        static_cast<uint32_t>(rItem.m_nFirstTriangleIndex) >= rFront.m_uiNumIndices)
        return true;
    const uint32_t uiFirstVertex = rFront.m_pIndices[rItem.m_nFirstTriangleIndex];
    if (uiFirstVertex >= rFront.m_uiNumVertices)
        return true;
    // The first vertex of the first triangle speaks for the whole leaf, so a removed leaf must
    // have a zero normal there. The comparison is exact, and a very small normal still counts as
    // present.
    const EyeVec3 vNormal = rFront.m_pVertices[uiFirstVertex].m_vNormal;
    return vNormal.x == 0.0f && vNormal.y == 0.0f && vNormal.z == 0.0f;
}

// Queues one item per leaf in the context's groups and decides no collision itself. Only the front
// skins are read.
void CBatchedLeafNode::ComputeLeafCollision(void* pCollisionContext)
{
    SLeafCollisionContext* pContext = static_cast<SLeafCollisionContext*>(pCollisionContext);
    if (pContext == nullptr)
        return;
    const int32_t nStyle = GetPlainInt(eCollisionStyle);
    // Style 3 is the Nothing choice of Collision:Style, so these leaves are never queued.
    if (nStyle == 3)
        return;
    const float fPivot = GetPlainFloat(eCollisionPivot);
    const bool bTakeParent = GetPlainBool(eCollisionTakeParent);
    CTreeModel* pModel = GetTreeModel();
    const bool bQuads = pModel != nullptr && pModel->UseQuadsForMeshes();

    for (SBatchedLeafBatch& rBatch : m_vBatches)
        for (std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            CSkin& rSkin = pSet->m_sFrontSkin;
            if (rSkin.m_uiNumVertices == 0 || rSkin.m_uiNumIndices == 0)
                continue;
            // The copy has to precede the bounds below, which are measured on the skin's vertices.
            if (pContext->m_bRestore)
                rSkin.ParallelCopyVertices();
            // F is the length of the whole index list and c the share of one leaf. With F = 18 and
            // c = 6 the leaves start at 0, 6 and 12 and belong to owners 0, 1 and 2.
            const uint32_t F = bQuads ? rSkin.m_uiNumQuadIndices : rSkin.m_uiNumIndices;
            const uint32_t c = bQuads ? rSkin.m_uiInstanceQuadIndexCount : rSkin.m_uiInstanceIndexCount;
            const uint32_t* pIndices = bQuads ? rSkin.m_pQuadIndices : rSkin.m_pIndices;
            // A zero share would divide by zero below and keep the loop from advancing.
            if (c == 0 || pIndices == nullptr)
                continue;
            for (uint32_t i = 0; i < F; i += c)
            {
                const size_t nLeaf = i / c;
                CNode* pOwner = nLeaf < pSet->m_vLeafOwners.size() ? pSet->m_vLeafOwners[nLeaf] : nullptr;
                if (pOwner == nullptr)
                    continue;
                SLeafCollisionItem sItem;
                sItem.m_sBounds.SetEmpty();
                for (uint32_t j = i; j < i + c && j < F; ++j)
                    sItem.m_sBounds.Include(rSkin.m_pVertices[pIndices[j]].m_vPosition);
                sItem.m_nFirstIndex = static_cast<int32_t>(i);
                // The weight is read at the leaf's first vertex and applied to the whole leaf.
                sItem.m_fWeight = rSkin.m_pVertexExtras[pIndices[i]].m_afGeneratorData1[0];
                if (sItem.m_sBounds.IsValid())
                {
                    // The longest side sets the radius: a leaf of 2 by 1 by 4 with a pivot
                    // threshold of 0.2 gets 0.8.
                    const EyeVec3 e = sItem.m_sBounds.GetSize();
                    sItem.m_fRadius = std::max({e.x, e.y, e.z}) * fPivot;
                }
                sItem.m_bIgnoreSiblings = nStyle == 1 ? 1 : 0;
                sItem.m_pOwner = pOwner;
                sItem.m_nIndexCount = static_cast<int32_t>(c);
                sItem.m_bKnockOutOthersOnly = nStyle == 2 ? 1 : 0;
                sItem.m_bTakeParent = bTakeParent ? 1 : 0;
                // The item points into the skin's own arrays, so these must not be freed or moved
                // while the item is in use.
                sItem.m_pVertices = rSkin.m_pVertices;
                sItem.m_pIndices = pIndices;
                sItem.m_bQuads = bQuads ? 1 : 0;
                CNode* pBranch = pOwner->GetParentNode();
                // Leaves on branches that start at the same point share a group. A leaf without a
                // parent branch goes to the group of the default vector.
                const EyeVec3 vKey = pBranch != nullptr ? pBranch->GetStartPosition() : EyeVec3();
                pContext->m_mapGroups[vKey].m_vItems.push_back(sItem);
            }
        }
}

// ---- Exports
// -----------------------------------------------------------------------------------------------

void CBatchedLeafNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr || m_pGenerator == nullptr)
        return;
    if (pContext->m_sOptions.m_bSelectedOnly && !m_pGenerator->IsSelected())
        return;
    std::vector<SBatchedLeafExportItem> vItems;
    BuildBatches(&vItems);

    // Holds what all leaves of this node have in common. Each leaf copies it and fills in its own
    // fields, and the curve and value pointers still refer to this node.
    SExportBatch sBatch;
    sBatch.m_nLod = pContext->m_sOptions.m_nCurrentLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportLeaves;
    sBatch.m_bWindLeaf2 = GetWindGroup() == 2 ? 1 : 0;
    sBatch.m_fLightmapScalar = m_aNodeValues[eLightmapWeight].GetFloat(m_vEdits);
    sBatch.m_pLightmapScalarValue = &m_aNodeValues[eLightmapWeight];
    sBatch.m_pLightmapScalarCurve = const_cast<EyeBezierSpline*>(GetProfileCurve(eLightmapWeight));

    // Each leaf sways with the physics bone of the branch it sits on: the bone's id goes into the side
    // records of the leaf's vertices.
    auto WriteBoneIds = [](CSkin& rSkin, const SBatchedLeafExportItem& rLeaf, uint32_t uiBoneId)
    {
        if (rSkin.m_pVertexExtras == nullptr || rLeaf.m_nFirstVertex < 0)
            return;
        // The end is clamped to the skin: a leaf with first vertex 96 and 8 vertices in a skin of
        // 100 stops at 100, not 104. A negative count gives an empty range.
        const uint32_t uiEnd =
            std::min(rSkin.m_uiNumVertices,
                     static_cast<uint32_t>(rLeaf.m_nFirstVertex + std::max(rLeaf.m_nVertexCount, 0)));
        for (uint32_t i = static_cast<uint32_t>(rLeaf.m_nFirstVertex); i < uiEnd; ++i)
            rSkin.m_pVertexExtras[i].m_uiBoneId = uiBoneId;
    };

    // Each leaf is its own item of the node in the export: the batch's part number is the leaf's index in
    // the item list, so the vertices of different leaves carry different hierarchy keys while a leaf's
    // front and back share one. The context's list grows once, to hold at least the batches below.
    size_t nBatches = 0;
    // This is an upper bound, because collapsed leaves are counted here but skipped below. A back
    // side counts as a second batch under the same condition that adds it later.
    for (const SBatchedLeafExportItem& rItem : vItems)
        if (rItem.m_nLod == pContext->m_sOptions.m_nCurrentLod)
            nBatches +=
                rItem.m_pLeafType->m_nBackMaterialId > 0 && rItem.m_pLeafSet->m_sBackSkin.m_uiNumVertices > 0
                    ? 2u
                    : 1u;
    // By half its size at least, for the generators that add theirs after this one.
    std::vector<SExportBatch>& vBatches = pContext->m_vBatches;
    // With 90 batches, a capacity of 100 and 20 to add, the larger of 110 and 150 is reserved.
    // Growing to the exact need would move the list again for each further generator.
    if (vBatches.size() + nBatches > vBatches.capacity())
        vBatches.reserve(std::max(vBatches.size() + nBatches, vBatches.capacity() + vBatches.capacity() / 2));
    for (size_t uiItem = 0; uiItem < vItems.size(); ++uiItem)
    {
        const SBatchedLeafExportItem& rItem = vItems[uiItem];
        if (rItem.m_nLod != pContext->m_sOptions.m_nCurrentLod)
            continue;
        CSkin& rFront = rItem.m_pLeafSet->m_sFrontSkin;
        if (IsCollapsedExportItem(rItem))
            continue;
        const EyeAxisAngle cRotation = rItem.m_mFrame.ToAxisAngle();
        SExportBatch sLeaf = sBatch;
        // The index counts skipped leaves too, so part numbers can have gaps but do not repeat
        // within the node.
        sLeaf.m_nPart = static_cast<int32_t>(uiItem);
        sLeaf.m_pHierarchyParent = rItem.m_pPlacement->m_pParentNode;
        sLeaf.m_nMaterial = rItem.m_pLeafType->m_nMaterialId;
        sLeaf.m_nMeshId = rItem.m_nMeshId;
        sLeaf.m_nMeshLod = rItem.m_nMeshLevel;
        sLeaf.m_pSkin = &rFront;
        sLeaf.m_nFirstTriangleIndex = rItem.m_nFirstTriangleIndex;
        // The end is exclusive: first index 12 with 6 indices ends at 18. Quad ranges work the
        // same way, with -1 at both ends for a leaf that has no quads.
        sLeaf.m_nEndTriangleIndex = rItem.m_nFirstTriangleIndex + rItem.m_nTriangleIndexCount;
        sLeaf.m_nFirstQuadIndex = rItem.m_nQuadIndexCount > 0 ? rItem.m_nFirstQuadIndex : -1;
        sLeaf.m_nEndQuadIndex =
            rItem.m_nQuadIndexCount > 0 ? rItem.m_nFirstQuadIndex + rItem.m_nQuadIndexCount : -1;
        sLeaf.m_vLeafPosition = rItem.m_vPosition;
        sLeaf.m_vLeafRotationAxis = cRotation.vAxis;
        sLeaf.m_fLeafRotationAngle = cRotation.fAngle;
        sLeaf.m_fScale = rItem.m_fSize;
        CNode* pParent = rItem.m_pPlacement->m_pParentNode;
        // The bone is looked up at the leaf's position along its parent. Without a parent the id
        // is 0.
        const uint32_t uiBoneId = pParent != nullptr
                                      ? static_cast<uint32_t>(pParent->FindSpinePointAt(
                                            rItem.m_pPlacement->m_fAbsolutePercent, m_uiSeedId))
                                      : 0u;
        WriteBoneIds(rFront, rItem, uiBoneId);
        pContext->AddBatch(sLeaf);

        CSkin& rBack = rItem.m_pLeafSet->m_sBackSkin;
        if (rItem.m_pLeafType->m_nBackMaterialId > 0 && rBack.m_uiNumVertices > 0)
        {
            // Copied from the finished front batch, so part number, index ranges and placement
            // stay the same and only material and skin differ. The back skin has its own side
            // records, so the bone id is written there too.
            SExportBatch sBack = sLeaf;
            sBack.m_nMaterial = rItem.m_pLeafType->m_nBackMaterialId;
            sBack.m_pSkin = &rBack;
            WriteBoneIds(rBack, rItem, uiBoneId);
            pContext->AddBatch(sBack);
        }
    }
}

// Adds one record of 13 numbers per leaf to the list of its material: three for the position, nine
// for the frame and one for the scale. Leaves of all detail levels are included, as there is no
// level test here.
void CBatchedLeafNode::CollectInstancesByMaterial(
    std::map<std::string, std::vector<std::vector<float>>>& mapInstances)
{
    std::vector<SBatchedLeafExportItem> vItems;
    BuildBatches(&vItems);
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    std::vector<std::vector<float>>* pList = nullptr;
    int32_t nListMaterial = 0;
    int32_t nSizeMesh = 0;
    float fMeshSize = 1.0f;
    bool bFirst = true;
    for (const SBatchedLeafExportItem& rItem : vItems)
    {
        // Leaves the collision pass removed (collapsed, zero normal) leave no instance, as in the export.
        if (IsCollapsedExportItem(rItem))
            continue;
        const int32_t nMaterial = rItem.m_pLeafType->m_nMaterialId;
        // The list is looked up again only when the material changes. Keeping the pointer is sound
        // because a std::map does not move its values when others are added. bFirst forces the
        // lookup for the first leaf, whose material may equal the starting value 0.
        if (bFirst || nMaterial != nListMaterial)
        {
            const std::string strName =
                pAssets != nullptr ? pAssets->GetMaterialName(nMaterial) : std::string();
            pList = &mapInstances[strName];
            nListMaterial = nMaterial;
        }
        if (bFirst || rItem.m_nMeshId != nSizeMesh)
        {
            const SMeshInfo* pMesh = FindMesh(rItem.m_nMeshId);
            // A mesh that is not found or has zero scale counts as size 1, which keeps the
            // division below defined.
            fMeshSize = pMesh != nullptr && pMesh->m_fScale != 0.0f ? pMesh->m_fScale : 1.0f;
            nSizeMesh = rItem.m_nMeshId;
        }
        bFirst = false;
        std::vector<float> vRecord = {rItem.m_vPosition.x, rItem.m_vPosition.y, rItem.m_vPosition.z};
        for (int i = 0; i < 9; ++i)
            vRecord.push_back(rItem.m_mFrame[i]);
        // The scale is relative to the mesh: a leaf of size 3 on a mesh with scale 1.5 is written
        // as 2.
        vRecord.push_back(rItem.m_fSize / fMeshSize);
        pList->push_back(vRecord);
    }
}
