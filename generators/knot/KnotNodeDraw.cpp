// A knot's skins for the renderer and the tools, its GPU batches, its frame lines in the viewport and its
// export batches.

#include "generators/knot/KnotNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/common/LevelCollection.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The draw flag that shows the vertex frames of selected meshes.
constexpr uint32_t c_uiMeshFramesFlag = 0x100;

// The returned pointers don't own the tiles: they hold until the unique_ptr list is cleared or
// rebuilt, so use them at once.
std::vector<CSkin*> TileList(const std::vector<std::unique_ptr<CSkin>>& vTiles)
{
    std::vector<CSkin*> v;
    for (const std::unique_ptr<CSkin>& pTile : vTiles)
        v.push_back(pTile.get());
    return v;
}
} // namespace

// Appends the level's whole skins, not its texture tiles, so a caller sees one skin per part even
// where the batches are tiled. Entries already in the list stay.
void CKnotNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (!CollectsLevelGeometry(*this, bIncludeHidden))
        return;
    SKnotLodGeometry* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // The test is on vertices, while the batch and export code tests indices. A part that was
    // never built has none and is left out.
    for (CSkin* pSkin : {&pLevel->m_cOuter, &pLevel->m_cInner, &pLevel->m_cCore})
        if (pSkin->m_uiNumVertices > 0)
            vSkins.push_back(pSkin);
}

// Has to choose the same skins in the same order as UploadGeometry: outer, inner, core, with tiles
// in place of the whole skin where they exist. A change to the choice there belongs here too.
void CKnotNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    SKnotLodGeometry* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // The skins as UploadGeometry hands them to the batches.
    const bool bOuterTiles = !pLevel->m_vOuterTiles.empty() &&
                             pLevel->m_vOuterTiles.size() == pLevel->m_vOuterTileMaterials.size();
    // A null second member means the part goes out as its whole skin. Outer tiles count only when
    // there is one material per tile, because UploadGeometry reads both lists with the same index.
    const std::pair<CSkin*, const std::vector<std::unique_ptr<CSkin>>*> aParts[3] = {
        {&pLevel->m_cOuter, bOuterTiles ? &pLevel->m_vOuterTiles : nullptr},
        {&pLevel->m_cInner, pLevel->m_vInnerTiles.empty() ? nullptr : &pLevel->m_vInnerTiles},
        {&pLevel->m_cCore, pLevel->m_vCoreTiles.empty() ? nullptr : &pLevel->m_vCoreTiles}};
    for (const auto& [pSkin, pTiles] : aParts)
    {
        // Tiles are passed on without an index test; a whole skin needs at least one index.
        if (pTiles != nullptr)
            for (const std::unique_ptr<CSkin>& pTile : *pTiles)
                vSkins.push_back(pTile.get());
        else if (pSkin->m_uiNumIndices > 0)
            vSkins.push_back(pSkin);
    }
}

// Returns a pointer into the level's own storage, for 0 outer, 1 inner and 2 core, and null for
// another number or a missing level. It doesn't test m_bRemoved, so a level the knot left still
// gives its skins.
CSkin* CKnotNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SKnotLodGeometry* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return nullptr;
    return nSkin == 0   ? &pLevel->m_cOuter
           : nSkin == 1 ? &pLevel->m_cInner
           : nSkin == 2 ? &pLevel->m_cCore
                        : nullptr;
}

std::string CKnotNode::GetVertexEditSkinName(int32_t nSkin)
{
    // The numbers must stay in step with GetSkin and with the nMesh order in FinishPart.
    return nSkin == 0 ? "Outer" : nSkin == 1 ? "Inner" : nSkin == 2 ? "Core" : "Error";
}

// Puts the level's skins into the generator's batches once. m_bGeometryUploaded blocks repeats,
// and bForce lifts that block but none of the later tests.
void CKnotNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                               bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    // The early returns from here on leave m_bGeometryUploaded as it was, so a knot that isn't
    // ready or shown yet is tried again on the next call.
    if (IsHidden() || m_bDeleted || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    // Spreads the nodes over buckets by remainder: with 4 buckets, bucket 1 takes nodes 1, 5, 9
    // and so on. A count of 0 turns the split off and must not reach the modulo.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (m_pGenerator == nullptr || IsHiddenOrIsolated() || m_pGenerator->IsHiddenOrIsolated())
        return;
    SKnotLodGeometry* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    const EyeBounds& cBox = GetBoundingBox();
    const uint32_t uiNode = static_cast<uint32_t>(nNodeIndex);
    auto Add = [&](int32_t nKind, int32_t nTag, int32_t nMaterial, CSkin* pSkin)
    {
        // Each skin or tile gets the bounds of the whole knot, not its own.
        pSkin->SetBounds(cBox);
        // The clamp comes before the cast: a material of -1 would otherwise turn into 4294967295.
        m_pGenerator->AddToGeometryBatch(nKind, uiNode, nTag, nRow, nBucket,
                                         static_cast<uint32_t>(std::max(nMaterial, 0)), pSkin, 0, 0, 0);
    };
    // Outer: the tiles with their materials, else the whole skin in the parent's material.
    if (!pLevel->m_vOuterTiles.empty() &&
        pLevel->m_vOuterTiles.size() == pLevel->m_vOuterTileMaterials.size())
    {
        // Reading the materials with the tile index is covered by the size test above.
        for (size_t i = 0; i < pLevel->m_vOuterTiles.size(); ++i)
            Add(0, 0, pLevel->m_vOuterTileMaterials[i].m_nMaterial, pLevel->m_vOuterTiles[i].get());
    }
    else if (pLevel->m_cOuter.m_uiNumIndices > 0)
        Add(0, 0, m_nOuterMaterial, &pLevel->m_cOuter);
    if (!pLevel->m_vInnerTiles.empty())
    {
        for (CSkin* pTile : TileList(pLevel->m_vInnerTiles))
            Add(0, 0, m_nInnerMaterial, pTile);
    }
    else if (pLevel->m_cInner.m_uiNumIndices > 0)
        Add(0, 0, m_nInnerMaterial, &pLevel->m_cInner);
    // The core is cap geometry as a whole skin; its tiles go with the branch geometry.
    if (!pLevel->m_vCoreTiles.empty())
    {
        for (CSkin* pTile : TileList(pLevel->m_vCoreTiles))
            Add(0, 1, m_nCoreMaterial, pTile);
    }
    else if (pLevel->m_cCore.m_uiNumIndices > 0)
        Add(4, 1, m_nCoreMaterial, &pLevel->m_cCore);
    // Set even when no part had anything to add, so an empty knot isn't walked again until the
    // flag is cleared or bForce is given.
    m_bGeometryUploaded = true;
}

// Draws nothing of the surface itself, just the vertex frame lines of a selected knot. A hidden,
// deleted or culled knot returns first and so skips its children as well.
void CKnotNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (IsHidden() || m_bDeleted || m_bCulled)
        return;
    const bool bShown =
        m_pGenerator != nullptr && !IsHiddenOrIsolated() && !m_pGenerator->IsHiddenOrIsolated();
    // A selected generator counts as selecting its knots; the export uses the same rule.
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SKnotLodGeometry* pLevel = GetLevel(nLod);
    if (bShown && bSelected && pModel != nullptr && pLevel != nullptr &&
        (pModel->m_uiDrawFlags & c_uiMeshFramesFlag) != 0)
    {
        // The box starts inside out, so the first point added sets both corners. If nothing is
        // added, the FLT_MAX values remain, bSet is false and s stays 0.
        EyeBounds cBox(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
        pLevel->m_cOuter.ComputeBounds(cBox);
        float s = 0.0f;
        const EyeVec3 a = cBox.vMin, b = cBox.vMax;
        const bool bSet = std::fabs(a.x) < FLT_MAX && std::fabs(a.y) < FLT_MAX && std::fabs(a.z) < FLT_MAX &&
                          std::fabs(b.x) < FLT_MAX && std::fabs(b.y) < FLT_MAX && std::fabs(b.z) < FLT_MAX;
        // The longest side sets the line length: an outer part of 2 x 0.5 x 1 gives s = 2 and
        // lines of 0.2.
        if (bSet && a.x <= b.x && a.y <= b.y && a.z <= b.z)
            s = std::max({b.x - a.x, b.y - a.y, b.z - a.z});
        // All three parts use the outer part's size, so their lines have equal length.
        for (CSkin* pSkin : {&pLevel->m_cInner, &pLevel->m_cOuter, &pLevel->m_cCore})
            pSkin->DrawDebugLines(false, nullptr, false, 0.1f * s);
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CKnotNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    // A level the knot left is exported neither as whole skins nor as tiles.
    SKnotLodGeometry* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->m_bRemoved)
        return;
    // The knot sways with the parent's bone at its place.
    CNode* pParent = GetParentNode();
    // Without a parent the bone is 0. All skins of the knot share this one bone.
    const uint32_t uiBone = static_cast<uint32_t>(
        pParent != nullptr ? pParent->FindSpinePointAt(GetKnotStartU(), m_uiSeedId) : 0);
    // One record is reused for all batches. Level, node and generator are set once here, and
    // Export must overwrite every other field it uses on each call, or the previous part's value
    // would go out.
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    auto Export =
        [&](CSkin* pSkin, int32_t nRecord, EExportGeometryType eType, int32_t nPart, int32_t nMaterial)
    {
        // Empty skins are dropped here, so the loop below needn't test them.
        if (pSkin->m_uiNumIndices == 0)
            return;
        sBatch.m_fLightmapScalar = GetValueFloat(nRecord);
        // Points at the node's own value rather than a copy, so m_aNodeValues has to outlive the
        // use of the batch.
        sBatch.m_pLightmapScalarValue = &m_aNodeValues[nRecord];
        sBatch.m_eGeometryType = eType;
        sBatch.m_nPart = nPart;
        sBatch.m_nMaterial = nMaterial;
        sBatch.m_pSkin = pSkin;
        // The bone is written into the skin before the batch is added, so the context receives it
        // with the bone already in place.
        pSkin->SetBoneIds(uiBone);
        pContext->AddBatch(sBatch);
    };
    struct SPart
    {
        CSkin* m_pSkin;
        const std::vector<std::unique_ptr<CSkin>>* m_pTiles;
        bool m_bUseTiles;
        int32_t m_nLightmap;
        EExportGeometryType m_eType;
        int32_t m_nPart;
        int32_t m_nMaterial;
    };
    // Outer and inner go out as branches and the core as caps, each with its own lightmap record.
    // The outer row repeats the size test from UploadGeometry.
    const SPart aParts[3] = {{&pLevel->m_cOuter, &pLevel->m_vOuterTiles,
                              !pLevel->m_vOuterTiles.empty() &&
                                  pLevel->m_vOuterTiles.size() == pLevel->m_vOuterTileMaterials.size(),
                              eLightmapOuter, eExportBranches, 0, m_nOuterMaterial},
                             {&pLevel->m_cInner, &pLevel->m_vInnerTiles, !pLevel->m_vInnerTiles.empty(),
                              eLightmapInner, eExportBranches, 1, m_nInnerMaterial},
                             {&pLevel->m_cCore, &pLevel->m_vCoreTiles, !pLevel->m_vCoreTiles.empty(),
                              eLightmapCore, eExportCaps, 2, m_nCoreMaterial}};
    for (const SPart& rPart : aParts)
    {
        if (rPart.m_bUseTiles)
        {
            for (size_t i = 0; i < rPart.m_pTiles->size(); ++i)
            {
                // Outer tiles can differ in material, as each lies on its own tile of the parent;
                // inner and core tiles share their part's material.
                const int32_t nMaterial =
                    rPart.m_nPart == 0 ? pLevel->m_vOuterTileMaterials[i].m_nMaterial : rPart.m_nMaterial;
                // Tiles carry part number 0 for all three parts; whole skins carry 0, 1 or 2.
                Export((*rPart.m_pTiles)[i].get(), rPart.m_nLightmap, rPart.m_eType, 0, nMaterial);
            }
        }
        else
            Export(rPart.m_pSkin, rPart.m_nLightmap, rPart.m_eType, rPart.m_nPart, rPart.m_nMaterial);
    }
}
