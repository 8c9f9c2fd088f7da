// Geometry forces over a mesh asset: the render copies of the asset, one per display level of detail,
// and the mesh a force included in the model adds to an export.

#include "scene/GeometryForce.h"

#include "assets/Assets.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// The asset level a display level shows: level 2 for the farthest, 0 for the nearest, falling back to
// the next finer level that has vertices.
size_t ChooseAssetLevel(const SMeshInfo& rMesh, float f)
{
    // Rounds the curve value to the nearest of three levels: f = 1 gives 0.5, cut to 0; f = 0.5
    // gives 1.5, cut to 1; f = 0 gives 2.5, cut to 2. The change from level 0 to 1 therefore comes
    // at f = 0.75, and from 1 to 2 at f = 0.25.
    int L = EyeTruncToInt(2.0f * (1.0f - f) + 0.5f);
    // A curve may leave the range 0 to 1, so the level is clamped: f = 2 gives -1 here and becomes
    // 0.
    L = L > 1 ? 2 : (L < 1 ? 0 : 1);
    // The size test lets an asset with fewer than three levels through: with one level, a request
    // for 2 walks down to 0.
    for (int l = L; l >= 0; --l)
        if (static_cast<size_t>(l) < rMesh.m_vLods.size() &&
            !rMesh.m_vLods[static_cast<size_t>(l)].m_vVertices.empty())
            return static_cast<size_t>(l);
    // Reached when no level tried has vertices. The caller has already checked that the list is
    // not empty, so index 0 exists, and an empty level 0 then gives an empty skin.
    return 0;
}

// The skin of one asset level in the render vertex layout, in the force's own frame. The colour is
// white, or, for the Lumberyard wind mode, bytes 0, 0, 255, 255 (that mode reads its wind weights
// from the vertex colour: the mesh stays still).
void FillSkin(CSkin& rSkin, const SMeshData& rLevel, float fScale, bool bLumberyard)
{
    const uint32_t uiVertices = static_cast<uint32_t>(rLevel.m_vVertices.size());
    // Integer division drops an incomplete last triangle: 10 indices become 9.
    uint32_t uiIndices = static_cast<uint32_t>(rLevel.m_vIndices.size() / 3 * 3);
    // One index beyond the vertices discards all triangles of the level, not just the one that
    // holds it. The vertices are still copied, so the skin then has a vertex count but no
    // triangles.
    for (uint32_t i = 0; i < uiIndices; ++i)
        if (rLevel.m_vIndices[i] >= uiVertices)
        {
            uiIndices = 0;
            break;
        }
    rSkin.ResizeVertices(uiVertices);
    rSkin.ResizeTriangleIndices(uiIndices);
    EyeBounds cBounds;
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        const SMeshVertex& rSource = rLevel.m_vVertices[i];
        SSkinVertex& v = rSkin.m_pVertices[i];
        v.InitWhite();
        // Only the position is scaled. One factor for all three axes leaves the directions of the
        // normal, binormal and tangent as they are.
        v.m_vPosition = rSource.m_vPosition * fScale;
        v.m_fAmbientOcclusion = 1.0f;
        v.m_vNormal = rSource.m_vNormal;
        v.m_vBinormal = rSource.m_vBinormal;
        v.m_vTangent = rSource.m_vTangent;
        v.m_vTexCoords = rSource.m_vTexCoords;
        v.m_vWindExtraXY = EyeVec2();
        // Takes the position after scaling, so this line has to stay below the one that sets
        // m_vPosition.
        v.m_vLodPosition = v.m_vPosition;
        v.m_fLodDataW = 1.0f;
        std::fill(std::begin(v.m_sBranchWind.m_afWords), std::end(v.m_sBranchWind.m_afWords), 0.0f);
        v.m_vAnchor = EyeVec3();
        v.m_fWindExtraZ = 0.0f;
        v.m_uiColor = bLumberyard ? 0xFFFF0000u : 0xFFFFFFFFu;
        // Bounds come from the scaled positions and cover vertices that no triangle uses.
        cBounds.Include(v.m_vPosition);
    }
    // Copies up to the trimmed count rather than to the end of the source, because the target
    // array was sized for that count. With the count at 0 nothing is copied.
    std::copy(rLevel.m_vIndices.begin(), rLevel.m_vIndices.begin() + uiIndices, rSkin.m_pIndices);
    rSkin.SetBounds(cBounds);
}
} // namespace

// Refills one record per display level. Skins are reused and batches made anew; a level that can't
// be filled keeps a zero vertex and triangle count, which the readers below take as "nothing to
// show". Pointers to batches taken from an earlier build are invalid afterwards.
void CGeometryForce::BuildDisplayMeshes()
{
    EyeBounds cBox;
    const int32_t nMesh = m_pMeshProperty != nullptr ? m_pMeshProperty->GetInt() : 0;
    CAssets* pAssets = m_pTreeModel != nullptr ? m_pTreeModel->GetAssets() : nullptr;
    // Mesh indices start at 1. A null result is not an error here: the loop still runs and leaves
    // all records empty, so the old mesh disappears.
    SMeshInfo* pMesh =
        IsGeometryForce() && nMesh > 0 && pAssets != nullptr ? pAssets->GetMeshInfo(nMesh) : nullptr;
    // There is at least one record after a build, even with a level count of 0.
    const size_t nCount = static_cast<size_t>(std::max(m_nDisplayLodCount, 1));
    // Too many records drop the whole list, and the loop below makes it again from nothing; too
    // few only add the missing ones.
    if (m_vDisplayMeshes.size() > nCount)
        m_vDisplayMeshes.clear();
    while (m_vDisplayMeshes.size() < nCount)
        m_vDisplayMeshes.push_back(std::make_unique<SForceDisplayMesh>());
    // All batches go before any skin is touched, because a batch draws from the arrays of its skin
    // and those are resized below.
    for (std::unique_ptr<SForceDisplayMesh>& pRecord : m_vDisplayMeshes)
        pRecord->m_pBatch.reset();
    const bool bQuads = m_pTreeModel != nullptr && m_pTreeModel->UseQuadsForMeshes();
    // Remembers which colour the skins were filled with. DisplayMeshesOutOfDate compares it with
    // the current wind mode, so a change of mode causes a rebuild without anyone setting the
    // rebuild flag.
    m_bLumberyardDisplayColour =
        m_pTreeModel != nullptr && m_pTreeModel->m_sWindState.m_nMode == c_nWindModeLumberyard;
    // The cast gives null both for a missing property and for one of another type; the loop then
    // uses a straight line from 1 down to 0.
    CSplineProperty* pLod = dynamic_cast<CSplineProperty*>(FindProperty("Mesh:Level of detail"));
    for (size_t i = 0; i < nCount; ++i)
    {
        SForceDisplayMesh& rRecord = *m_vDisplayMeshes[i];
        // Made before the early exits below, so an empty level has a batch too.
        rRecord.m_pBatch = std::make_unique<CGpuBatch>(1024, 1024);
        CSkin& rSkin = *rRecord.m_pSkin;
        rSkin.Reset();
        rRecord.m_nVertexCount = 0;
        rRecord.m_nTriangleCount = 0;
        if (pMesh == nullptr || pMesh->m_vLods.empty())
            continue;
        // Spreads the display levels over 0 to 1: three levels give p = 0, 0.5 and 1, and without
        // a curve f = 1, 0.5 and 0, hence asset levels 0, 1 and 2. A single level takes p = 0,
        // which avoids a division by zero.
        const float p = nCount > 1 ? static_cast<float>(i) / static_cast<float>(nCount - 1) : 0.0f;
        const float f = pLod != nullptr ? pLod->EvaluateProfileCurve(p) : 1.0f - p;
        // A negative curve value switches the level off: its record stays empty.
        if (f < 0.0f)
            continue;
        const SMeshData& rLevel = pMesh->m_vLods[ChooseAssetLevel(*pMesh, f)];
        // The asset's own scale and the scale its level 0 was read at.
        const float fScale = pMesh->m_fScale * pMesh->m_vLods[0].m_fOrigScale;
        FillSkin(rSkin, rLevel, fScale, m_bLumberyardDisplayColour);
        rRecord.m_nVertexCount = static_cast<int32_t>(rSkin.m_uiNumVertices);
        rRecord.m_nTriangleCount = static_cast<int32_t>(rSkin.m_uiNumIndices / 3);
        // The force's box is that of the nearest display level. If that level is empty, the box
        // stays in its initial state even when later levels have vertices.
        if (i == 0 && rSkin.m_uiNumVertices > 0)
            cBox = rSkin.m_cBounds;
        // Every vertex starts fully open; the batch draws from the skin's own arrays.
        rSkin.ApplyAmbientOcclusion(true, false);
        rRecord.m_pBatch->SetSkin(&rSkin, bQuads);
        rRecord.m_pBatch->UploadIfEnabled();
    }
    SetBoundingBox(cBox);
    m_bRebuildDisplayMesh = false;
}

// Turns a force whose mesh index names a mesh collection into one made from the generators that
// use that collection. Returns false, with nothing changed, for any other force. Order matters:
// the source and generator set are written first, then the force's limits are handed to the
// generators bound to it.
bool CGeometryForce::ConvertLegacyCollection()
{
    if (!IsGeometryForce() || m_pTreeModel == nullptr || m_pMeshProperty == nullptr)
        return false;
    CAssets* pAssets = m_pTreeModel->GetAssets();
    const int32_t nMesh = m_pMeshProperty->GetInt();
    if (pAssets == nullptr || !pAssets->IsMeshCollection(nMesh))
        return false;
    std::vector<CGenerator*> vUsers;
    std::vector<int32_t> vCollections;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        // Emptied for each generator, so that the search below sees no collection of the one
        // before.
        vCollections.clear();
        pGenerator->GetCollectionIndices(vCollections);
        if (std::find(vCollections.begin(), vCollections.end(), nMesh) != vCollections.end())
            vUsers.push_back(pGenerator);
    }
    m_pSourceProperty->SetInt(eForceSourceGenerators);
    SetGenerators(vUsers);

    // The collection kept its obstruction limits itself; the generators it pushed take them over, and
    // grow in the pass after their surface.
    const float fIterations = static_cast<float>(m_pMaxIterationsProperty->GetInt());
    const float fMaxAngle = static_cast<float>(m_pMaxAngleProperty->GetReal());
    const int32_t nKeep = m_pKeepActionProperty->GetInt();
    // Writes to spline properties only, which is what makes the static cast valid. A generator
    // without the named property is passed over silently.
    auto SetCurveValue = [](CGenerator* pGenerator, const char* pszName, float fValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(pszName);
        if (pProperty != nullptr && pProperty->IsSplineProperty())
            static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    };
    // Goes through all generators of the model, not just the users found above: the limits belong
    // to those the force deflects, which need not use the collection.
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
        {
            if (rBinding.m_pForce != this || !rBinding.IsDeflecting())
                continue;
            SetCurveValue(pGenerator, "Forces:Obstruction:Max iterations", fIterations);
            SetCurveValue(pGenerator, "Forces:Obstruction:Deflection limit", fMaxAngle);
            // The next compute of the generator counts the binding as changed.
            rBinding.ToggleEnabled();
            if (EyeProperty* pKeep = pGenerator->FindProperty("Forces:Obstruction:Keep action"))
                pKeep->SetInt(nKeep);
            if (EyeProperty* pPass = pGenerator->FindProperty("Generation:Shared:Pass"))
                pPass->SetInt(2);
        }
    }
    return true;
}

// Adds the triangles and world bounds of the level now shown, to the totals and, when the force is
// selected, to the selection as well. The rebuild comes before the filters, so a hidden force also
// gets its meshes and bounding box refreshed.
void CGeometryForce::AddMeshStatistics(SModelStatistics& rTotals, SModelStatistics& rSelected)
{
    if (m_bRebuildDisplayMesh)
        BuildDisplayMeshes();
    if (!IsGeometryForce() || m_pIncludeInModelProperty == nullptr || !m_pIncludeInModelProperty->GetBool() ||
        IsHiddenOrIsolated() || m_pTreeModel == nullptr)
        return;
    const int32_t nLod = m_pTreeModel->m_nShownLod;
    // A shown level outside the list adds nothing.
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vDisplayMeshes.size())
        return;
    const SForceDisplayMesh& rRecord = *m_vDisplayMeshes[static_cast<size_t>(nLod)];
    if (rRecord.m_nTriangleCount < 1)
        return;
    EyeMatrix4 mWorld;
    GetMatrix(mWorld);
    EyeBounds cBounds;
    // The skin is in the force's own frame, so its bounds have to go through the world matrix
    // before they can be merged with those of the model.
    rRecord.m_pSkin->ComputeTransformedBounds(cBounds, mWorld);
    for (SModelStatistics* pTotals : {&rTotals, IsSelected() ? &rSelected : nullptr})
    {
        if (pTotals == nullptr)
            continue;
        pTotals->m_cBounds.Include(cBounds);
        pTotals->m_nGeometryForcePrimitives += rRecord.m_nTriangleCount;
    }
}

// A first record without vertices counts as out of date, so a force whose mesh was not available
// is tried again at the next request, though the build cleared the flag. The test for an empty
// list must stay ahead of front().
bool CGeometryForce::DisplayMeshesOutOfDate() const
{
    const bool bLumberyard =
        m_pTreeModel != nullptr && m_pTreeModel->m_sWindState.m_nMode == c_nWindModeLumberyard;
    return m_bRebuildDisplayMesh || m_vDisplayMeshes.empty() ||
           m_vDisplayMeshes.front()->m_nVertexCount == 0 || bLumberyard != m_bLumberyardDisplayColour;
}

// Hands out the skin of one display level for export. On false rMesh is left untouched. The skin
// pointer is borrowed: the record keeps ownership, and the next build refills or frees it, so it
// must be used before then.
bool CGeometryForce::GetExportMesh(int32_t nLod, SForceExportMesh& rMesh)
{
    if (!IsGeometryForce() || m_bGeneratorSource || IsHiddenOrIsolated())
        return false;
    EyeProperty* pInclude = FindProperty("Mesh:Include in model");
    EyeProperty* pMaterial = FindProperty("Mesh:Material:Material");
    // A missing material property reads as 0 and is refused below, as exported meshes need a
    // material index of at least 1.
    const int32_t nMaterial = pMaterial != nullptr ? pMaterial->GetInt() : 0;
    if (pInclude == nullptr || !pInclude->GetBool() || nMaterial < 1)
        return false;
    // The rebuild has to precede the range test, since it decides how many records exist.
    if (DisplayMeshesOutOfDate())
        BuildDisplayMeshes();
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vDisplayMeshes.size())
        return false;
    SForceDisplayMesh& rRecord = *m_vDisplayMeshes[static_cast<size_t>(nLod)];
    if (rRecord.m_nTriangleCount < 1)
        return false;
    // The export places scene-object meshes by the object's world matrix, which only the viewport's
    // draw pass keeps up to date: a batch export has drawn nothing.
    EyeMatrix4 mWorld;
    GetMatrix(mWorld);
    SetLocalMatrix(mWorld);
    rMesh.m_pSkin = rRecord.m_pSkin.get();
    rMesh.m_nMaterial = nMaterial;
    EyeProperty* pLightmap = FindProperty("Mesh:Material:Lightmap:Scale");
    rMesh.m_fLightmapScalar = pLightmap != nullptr ? static_cast<float>(pLightmap->GetReal()) : 1.0f;
    return true;
}

// Appends one entry to each of the four lists per usable batch, so that equal indices belong
// together; an addition to one list needs its match in the others. All display levels are offered,
// not just the one shown.
void CGeometryForce::CollectOcclusionMeshes(std::vector<CGpuBatch*>& vBatches,
                                            std::vector<int32_t>& vMaterials, std::vector<bool>& vTreeFlags,
                                            std::vector<EyeMatrix4>& vMatrices)
{
    // A force made of generators has no mesh of its own: their batches already take part.
    if (!IsGeometryForce() || m_eSource == eForceSourceGenerators)
        return;
    EyeProperty* pInclude = FindProperty("Mesh:Include in model");
    EyeProperty* pOccluder = FindProperty("Mesh:Ambient occluder");
    // Either switch is enough: a mesh left out of the model can still darken it as an occluder.
    if (!((pInclude != nullptr && pInclude->GetBool()) || (pOccluder != nullptr && pOccluder->GetBool())))
        return;
    if (DisplayMeshesOutOfDate())
        BuildDisplayMeshes();
    EyeProperty* pMaterial = FindProperty("Mesh:Material:Material");
    EyeMatrix4 mWorld;
    GetMatrix(mWorld);
    for (const std::unique_ptr<SForceDisplayMesh>& pRecord : m_vDisplayMeshes)
    {
        // Borrowed from the record, and valid until the next BuildDisplayMeshes replaces the
        // batch.
        CGpuBatch* pBatch = pRecord->m_pBatch.get();
        if (pBatch == nullptr || pBatch->GetVertexCount() == 0 || pBatch->GetIndexCount() == 0)
            continue;
        vBatches.push_back(pBatch);
        // Unlike the export, a force without a material still takes part, with index 0.
        vMaterials.push_back(pMaterial != nullptr ? pMaterial->GetInt() : 0);
        vTreeFlags.push_back(false);
        vMatrices.push_back(mWorld);
    }
}
