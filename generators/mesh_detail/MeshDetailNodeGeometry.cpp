// Computing a mesh detail: material and mesh choice, the place on the parent's surface and the rotation,
// level 0 (the mesh or a placeholder box), the mesh of one level sunk into the parent and blended into
// it, the interior strips and the lower levels of detail.

#include "generators/common/AttachedMesh.h"
#include "generators/common/LevelCollection.h"
#include "generators/mesh_detail/MeshDetailNode.h"

#include "assets/Assets.h"
#include "eye/RandomTable.h"
#include "generators/common/KindRecords.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/RayCast.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <utility>

namespace
{
// A box with no coordinate at +-FLT_MAX and its minimum at or below its maximum on every axis, with depth.
bool IsUprightBox(const EyeBounds& b)
{
    // Minimum and maximum are laid out so that a[i] and a[i + 3] are the two ends of one axis. A
    // box still in its reset state has FLT_MAX as its minimum and fails here.
    const float a[6] = {b.vMin.x, b.vMin.y, b.vMin.z, b.vMax.x, b.vMax.y, b.vMax.z};
    for (int i = 0; i < 3; ++i)
        if (a[i] == FLT_MAX || a[i + 3] == -FLT_MAX || a[i + 3] < a[i])
            return false;
    // Only an exactly zero depth counts as flat: z from 2 to 2 fails, z from 0 to 0.01 passes.
    return b.vMax.z - b.vMin.z != 0.0f;
}

// The side-record slots the mesh detail writes beyond the common ones: the blend-band mark and ratio,
// and the reference vector (the place, then the unblended normal).
float& BandMark(SSkinVertexExtra& x)
{
    return x.m_afGeneratorData1[0];
}
float& BandRatio(SSkinVertexExtra& x)
{
    return x.m_afGeneratorData1[1];
}
void SetReference(SSkinVertexExtra& x, const EyeVec3& v)
{
    x.m_afGeneratorData0[0] = v.x;
    x.m_afGeneratorData0[1] = v.y;
    x.m_afGeneratorData0[2] = v.z;
}
} // namespace

uint32_t InterpolatePackedColor(uint32_t uiC1, uint32_t uiC2, uint32_t uiC3, float fW1, float fW2)
{
    // The third weight is derived, so the three always add up to 1 and callers pass only two.
    const float fW3 = 1.0f - fW1 - fW2;
    uint32_t uiOut = 0;
    for (int nShift = 0; nShift < 32; nShift += 8)
    {
        const float f = static_cast<float>((uiC1 >> nShift) & 0xFFu) / 255.0f * fW1 +
                        static_cast<float>((uiC2 >> nShift) & 0xFFu) / 255.0f * fW2 +
                        static_cast<float>((uiC3 >> nShift) & 0xFFu) / 255.0f * fW3;
        // Adding 0.5 before truncation rounds to nearest. With channels 0, 255, 0 and weights
        // 0.25, 0.25 the sum is 63.75, which is stored as 64.
        uiOut |= (static_cast<uint32_t>(static_cast<int32_t>(f * 255.0f + 0.5f)) & 0xFFu) << nShift;
    }
    return uiOut;
}

void MakePlaceholderBox(CSkin& rSkin, float s, const EyeVec3& vPosition, const EyeMatrix3& matFrame,
                        EyeBounds& rBounds)
{
    // The inverted box makes the first position set both ends on every axis.
    rBounds = EyeBounds(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    rSkin.Reset();
    rSkin.ResizeVertices(24);
    rSkin.ResizeTriangleIndices(36);
    rSkin.ClearQuadIndices(true);
    const float h = 0.5f * s;
    // Per face: the outward normal and the two in-plane axes its corners run along.
    struct SFace
    {
        EyeVec3 n, a, b;
    };
    // In each row a x b equals n, so the corner order below winds the same way around the outward
    // normal on all six faces. Swapping a and b in one row would flip that face.
    const SFace aFaces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                             {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                             {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // Raising the centre by half an edge puts the base on the place: for s = 2, h is 1 and the box
    // spans 0 to 2 along the third axis.
    const EyeVec3 vCentre(0.0f, 0.0f, h);
    const float aCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (uint32_t k = 0; k < 6; ++k)
    {
        const SFace& f = aFaces[k];
        for (uint32_t c = 0; c < 4; ++c)
        {
            SSkinVertex& v = rSkin.m_pVertices[4 * k + c];
            v.InitWhite();
            rSkin.m_pVertexExtras[4 * k + c].Reset();
            const EyeVec3 p = vCentre + (f.n + f.a * aCorners[c][0] + f.b * aCorners[c][1]) * h;
            v.m_vPosition = matFrame.TransformVector(p) + vPosition;
            v.m_vLodPosition = v.m_vPosition;
            v.m_vNormal = matFrame.TransformVector(f.n);
            v.m_vBinormal = matFrame.TransformVector(f.b);
            v.m_vTangent = matFrame.TransformVector(f.a);
            v.m_vTexCoords = EyeVec2(aCorners[c][0] > 0 ? 1.0f : 0.0f, aCorners[c][1] > 0 ? 1.0f : 0.0f);
            rBounds.vMin =
                EyeVec3(std::min(rBounds.vMin.x, v.m_vPosition.x), std::min(rBounds.vMin.y, v.m_vPosition.y),
                        std::min(rBounds.vMin.z, v.m_vPosition.z));
            rBounds.vMax =
                EyeVec3(std::max(rBounds.vMax.x, v.m_vPosition.x), std::max(rBounds.vMax.y, v.m_vPosition.y),
                        std::max(rBounds.vMax.z, v.m_vPosition.z));
        }
        // Each face is split along the diagonal from its first to its third corner; face 1 gives
        // 4, 5, 6 and 4, 6, 7.
        const uint32_t aTriangles[6] = {4 * k, 4 * k + 1, 4 * k + 2, 4 * k, 4 * k + 2, 4 * k + 3};
        std::copy(std::begin(aTriangles), std::end(aTriangles), rSkin.m_pIndices + 6 * k);
    }
}

int32_t ChooseMeshDetailLevel(const SMeshInfo& rMesh, float y, float r, int32_t o)
{
    const int32_t m = static_cast<int32_t>(rMesh.m_vLods.size());
    if (m == 0)
        return -1;
    // A larger r * y picks a finer level. Three levels use a larger rounding term and so leave the
    // finest level sooner: r * y = 0.8 gives 1.15, level 1, where the general form would give 0.9,
    // level 0. With four levels, r * y = 1 gives 0.5, level 0, and r * y = 0 gives 3.5, level 3.
    int32_t i =
        m == 3 ? static_cast<int32_t>(2.0f - 2.0f * r * y + 0.75f)
               : static_cast<int32_t>(r * y * static_cast<float>(1 - m) + static_cast<float>(m - 1) + 0.5f);
    // The offset is added before the clamp, so an offset past either end stays at the finest or
    // coarsest level.
    i = std::clamp(i + o, 0, m - 1);
    // The search for vertices moves towards finer levels and stops at level 0, which is returned
    // even if it is empty too.
    while (i > 0 && rMesh.m_vLods[static_cast<size_t>(i)].m_vVertices.empty())
        --i;
    return i;
}

// ---- Placement and level 0 ----------------------------------------------------------------------------

void CMeshDetailNode::ComputeNode()
{
    // The state is cleared before anything can fail, so a return without a start frame leaves an
    // empty detail with an invalid position, which ComputeGeometry then skips.
    m_sLod0.m_cMesh.Reset();
    m_sLod0.m_cStrips.Reset();
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_fMeshScale = 0.0f;
    m_bVertexBlend = false;

    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    GetEditedSeasonMaterial(m_aNodeValues[eMaterial], this, eMaterial, m_vEdits, m_nMeshOverride, nMaterial,
                            nMesh, true);
    SRandomStream stream = 0;
    // The random number comes only from the hierarchy and placement seeds, so recomputing the node
    // with unchanged seeds repeats the same mesh choice.
    ReduceSeed(stream, GetHierarchySeed() + static_cast<uint32_t>(m_iPlacementSeed));
    int32_t nRunning = static_cast<int32_t>(NextRandom(stream) * 1000.0f);
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    m_nMaterial = nMaterial;
    m_nMesh = ResolveCutoutMesh(pAssets, nMaterial, nMesh, nRunning);

    if (!ComputeStartFrame(nullptr))
        return;
    // Kept apart from m_vecStart, which the snap below may move. ComputeLod shrinks the detail to
    // this point when the parent has gone at level 1.
    m_vPlacement = m_vecStart;

    // The up axis is read before the user's rotations, so turning the mesh does not change where
    // it lands on the parent.
    const EyeVec3 U = m_matStartFrame.GetRow(1);
    if (CNode* pParent = GetParentNode())
        if (CNode* pSurface = pParent->GetSpineOwner())
        {
            SRayHit sHit;
            // Without a hit the start stays where ComputeStartFrame put it; a missed snap does not
            // invalidate the detail.
            if (pSurface->IntersectRayUnlimited(m_vecStart, U, sHit))
                m_vecStart = sHit.m_vPosition;
        }

    // A mesh lying flat in its xy plane (or without a usable box) is turned upright first.
    float d = 0.0f;
    // Only the extents of the first mesh level decide the turn, so all levels share one frame.
    // Without a mesh asset d stays 0.
    if (const SMeshInfo* pMesh = pAssets != nullptr ? pAssets->GetMeshInfo(m_nMesh) : nullptr)
        if (!pMesh->m_vLods.empty() && !IsUprightBox(pMesh->m_vLods[0].m_cExtents))
            d = -90.0f;
    // The extra turn is added to the user's X rotation: a setting of 0.25 gives 90 degrees, or 0
    // for a flat mesh. The rotations change row 1 of the frame, which BuildMeshLod and
    // AttachAndBlend later read as the up axis.
    m_matStartFrame.RotateX(GetValueFloat(eRotationX) * 360.0f + d);
    m_matStartFrame.RotateY(GetValueFloat(eRotationY) * 360.0f);
    m_matStartFrame.RotateZ(GetValueFloat(eRotationZ) * 360.0f);
    // Set last, because ComputeGeometry and the collectors take it as proof that the place and
    // frame are complete.
    m_bValidPosition = true;
}

void CMeshDetailNode::ComputeGeometry()
{
    m_bHasSkin = false;
    // The lower levels are dropped with every rebuild of level 0, so SetLodCount has to allocate
    // them again before ComputeLod can find them.
    m_vLods.clear();
    if (!m_bValidPosition)
        return;
    // The placeholder's edge adds an absolute part and a share of the parent: 2 with a size scalar
    // of 1, plus 0.5 of a parent size of 4, gives 4. The mesh's own scale factors play no part
    // here.
    const float b = GetValueFloat(eScaleAbsolute) * GetSizeScalar() +
                    GetValueFloat(eScaleOfParent) * GetParentSizeBasis();
    if (m_nMaterial != 0)
    {
        if (m_nMesh != 0 && m_nMesh != -1)
        {
            // This material value together with a usable mesh yields neither mesh nor placeholder:
            // the skins are emptied, the position is invalidated and level 0 is marked removed.
            if (m_nMaterial == -9)
            {
                m_bValidPosition = false;
                m_sLod0.m_cMesh.Reset();
                m_sLod0.m_cStrips.Reset();
                AddMessage(68);
                m_sLod0.m_bRemoved = true;
                return;
            }
            // BuildMeshLod returns nothing; it reports failure through m_bValidPosition, which
            // AttachAndBlend may clear.
            BuildMeshLod(m_sLod0, 0, 0.0f);
            // An edge that found no surface to sink into discards the detail.
            if (!m_bValidPosition)
            {
                DiscardLevels();
                return;
            }
            m_bHasSkin = true;
            m_sLod0.m_bRemoved = false;
            return;
        }
        // Reached when a material is set but its mesh is 0 or -1. Without a material the box below
        // appears with no message.
        AddMessage(67);
    }
    EyeBounds cBox;
    MakePlaceholderBox(m_sLod0.m_cMesh, b, m_vecStart, m_matStartFrame, cBox);
    m_sLod0.m_cStrips.Reset();
    // ComputeLod reads this back as the edge length when it repeats the box at lower levels.
    m_fMeshScale = b;
    SetBoundingBox(cBox);
    m_bHasSkin = true;
    m_sLod0.m_bRemoved = false;
}

// ---- One level from the mesh asset ------------------------------------------------------------------------

void CMeshDetailNode::BuildMeshLod(SMeshDetailLod& rLevel, int32_t nLod, float x)
{
    CSkin& M = rLevel.m_cMesh;
    CSkin& T = rLevel.m_cStrips;
    const int32_t a = GetValueInt(eAttachStyle);
    EyeBounds cBox(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    // The inverted box is stored first, so a return without a usable mesh level does not leave the
    // bounds of an earlier build.
    SetBoundingBox(cBox);

    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const SMeshInfo* pMesh = pAssets != nullptr ? pAssets->GetMeshInfo(m_nMesh) : nullptr;
    // The mesh index curve is read at this level's LOD value, but the resolution always at 0, so
    // resolution shifts every level's choice by the same profile value.
    const int32_t nSource = pMesh != nullptr ? ChooseMeshDetailLevel(*pMesh, GetCurveValue(eLodMeshIndex, x),
                                                                     GetCurveValue(eResolution, 0.0f),
                                                                     GetValueInt(eMeshLodOffset))
                                             : -1;
    if (nSource < 0)
    {
        M.Reset();
        T.Reset();
        return;
    }
    const SMeshData& rSource = pMesh->m_vLods[static_cast<size_t>(nSource)];

    // The skin gets exactly one vertex per source vertex, in the same order. AttachAndBlend relies
    // on this when it finds edge vertices in the source and moves them in the skin.
    M.Reset();
    M.ResizeVertices(static_cast<uint32_t>(rSource.m_vVertices.size()));
    CopyAttachedIndices(M, rSource, pModel);

    const float Q = GetParentSizeBasis();
    const bool bActualSize = m_aNodeValues[eUseActualSize].GetBool(m_vEdits);
    // The original scale affects only the absolute part. With absolute 2, size scalar 1, original
    // scale 3, a parent share of 2 and a mesh scale of 0.5, actual size gives (6 + 2) * 0.5 = 4;
    // without it the result is (2 + 2) * 0.5 = 2.
    const float s =
        (GetValueFloat(eScaleAbsolute) * GetSizeScalar() * (bActualSize ? rSource.m_fOrigScale : 1.0f) +
         GetValueFloat(eScaleOfParent) * Q) *
        pMesh->m_fScale;
    m_fMeshScale = s;
    const EyeVec3 U = m_matStartFrame.GetRow(1);
    // The attach offset is applied once: style 0 lifts the vertices here, while the other styles
    // pass it to AttachAndBlend, which takes it off the sink depth.
    const EyeVec3 O = a == 0 ? U * (s * GetValueFloat(eAttachOffset)) : EyeVec3();
    const EyeVec3& P = m_vecStart;

    // The parent's colour and wind where the detail sits, taken once.
    FillAttachedVertices(M, rSource, m_matStartFrame, s, P, O, SampleAttachedLook(*this, pModel), cBox);

    if (a != 0)
    {
        const int32_t nVertexStyle = GetValueInt(eBlendVertexStyle);
        // Blend distances are in units of the final mesh scale, so the band grows with the mesh: a
        // setting of 0.1 at scale 4 reaches 0.4.
        const float ns = GetValueFloat(eBlendNormals) * s;
        // Vertex style 0 turns the alpha blend off through a zero distance, which also rules out
        // the strips below.
        const float vs = nVertexStyle == 0 ? 0.0f : GetValueFloat(eBlendVertexDistance) * s;
        AttachAndBlend(a, rSource, M, ns, vs, GetValueFloat(eBlendFlatten), GetValueFloat(eAttachOffset) * s);
        // The strips are chosen by the band marks and ratios that AttachAndBlend has just written,
        // so they have to be built after it.
        if (vs > 0.0f && nVertexStyle == 2)
            BuildInteriorStrips(M, T);
        else
            T.Reset();
    }
    SetBoundingBox(cBox);

    // The user's vertex edits come last, on top of the sunk and blended vertices; applied earlier,
    // they would change the distances the blending measures.
    if (SVertexEdits* pEdits = GetMeshEdits(0, nLod, true))
    {
        if (pEdits->BindToMesh(this, &M, 0u, static_cast<uint32_t>(nLod)))
            AddMessage(102);
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }
}

// ---- Sinking and blending ---------------------------------------------------------------------------------

void CMeshDetailNode::AttachAndBlend(int32_t nStyle, const SMeshData& rSource, CSkin& rMesh, float ns,
                                     float vs, float f, float os)
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    // Without a parent surface the mesh stays where it was placed, unblended, and the position
    // remains valid.
    if (pSurface == nullptr)
        return;
    pSurface->BuildRayCast();
    // D runs against the rotated up axis, towards the parent. Positive distances along it sink the
    // mesh.
    const EyeVec3 D = m_matStartFrame.GetRow(1) * -1.0f;
    auto Cast = [pSurface](const EyeVec3& o, const EyeVec3& d, SRayHit& rHit)
    { return pSurface->IntersectRayUnlimited(o, d, rHit); };

    // The edge vertices: the ends of the open edges, or the vertices marked in a colour channel.
    std::vector<uint32_t> vEdges;
    const int32_t nSource = GetValueInt(eEdgesSource);
    const uint32_t uiCount =
        std::min<uint32_t>(rMesh.m_uiNumVertices, static_cast<uint32_t>(rSource.m_vVertices.size()));
    if (nSource == 0)
    {
        // Counts how many triangles use each edge. The smaller index goes first, so neighbours
        // that run along an edge in opposite directions share one entry. For triangles 0 1 2 and 0
        // 2 3, edge 0-2 counts 2 and the outer four count 1, so all four vertices are open. Edges
        // match by index, not position, so vertices duplicated along a seam count as open too.
        std::map<std::pair<uint32_t, uint32_t>, int32_t> mapEdges;
        for (size_t t = 0; t + 2 < rSource.m_vIndices.size(); t += 3)
            for (int c = 0; c < 3; ++c)
            {
                const uint32_t i0 = rSource.m_vIndices[t + static_cast<size_t>(c)];
                const uint32_t i1 = rSource.m_vIndices[t + static_cast<size_t>((c + 1) % 3)];
                ++mapEdges[{std::min(i0, i1), std::max(i0, i1)}];
            }
        // Flags instead of direct pushes keep a vertex on several open edges from entering the
        // list twice.
        std::vector<bool> vOpen(uiCount, false);
        for (const auto& [edge, nUses] : mapEdges)
            if (nUses == 1)
                for (uint32_t i : {edge.first, edge.second})
                    if (i < uiCount)
                        vOpen[i] = true;
        for (uint32_t i = 0; i < uiCount; ++i)
            if (vOpen[i])
                vEdges.push_back(i);
    }
    else
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            const EyeVec3& c = rSource.m_vVertices[i].m_vColor;
            // Source 1 reads the first colour component, 2 the second and any other nonzero value
            // the third; from 0.5 upwards a vertex counts as an edge.
            const float fChannel = nSource == 1 ? c.x : nSource == 2 ? c.y : c.z;
            if (fChannel >= 0.5f)
                vEdges.push_back(i);
        }

    // The sink depth: the deepest edge vertex lying outside the surface.
    float h = 0.0f;
    for (uint32_t e : vEdges)
    {
        const EyeVec3& pe = rMesh.m_pVertices[e].m_vPosition;
        SRayHit sDown;
        if (!Cast(pe, D, sDown))
        {
            // Style 1 demands surface below every edge vertex and gives up at the first miss; the
            // callers then discard all levels. Other styles ignore that vertex.
            if (nStyle == 1)
            {
                m_bValidPosition = false;
                return;
            }
            continue;
        }
        SRayHit sUp;
        // A hit upwards as well means that the vertex already lies beneath the surface, so it adds
        // no depth. Outside vertices at distances 0.3 and 0.5 give h = 0.5, which sinks both.
        if (!Cast(pe, D * -1.0f, sUp))
            h = std::max(h, (sDown.m_vPosition - pe).Length());
    }

    // The offset holds the mesh back: a depth of 0.5 with an offset of 0.2 sinks it by 0.3. An
    // offset beyond the depth makes g negative and lifts the mesh instead.
    const float g = h - os;
    const EyeVec3 V = D * g;
    // This final lift is applied after the rays and blending, so it changes neither distances nor
    // weights. A setting of 1 at scale 4 raises every vertex by 0.4.
    const float J = GetValueFloat(eBlendVertexOffset) * m_fMeshScale * 0.1f;
    bool bBlend = false;
    const CSkin* pParentSkin = pSurface->GetSkin(0, 0);
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    for (uint32_t i = 0; i < rMesh.m_uiNumVertices; ++i)
    {
        SSkinVertex& v = rMesh.m_pVertices[i];
        SSkinVertexExtra& x = rMesh.m_pVertexExtras[i];
        EyeVec3 n = v.m_vNormal;
        // The normal is saved before any blending changes n.
        SetReference(x, n);
        BandMark(x) = 0.0f;
        BandRatio(x) = 0.0f;
        v.m_vPosition = v.m_vPosition + V;
        v.m_fLodDataW = 1.0f;
        const EyeVec3 p = v.m_vPosition;
        // The blend rays look down the frame towards the parent, whatever the sign of the net sink.
        SRayHit sA, sB;
        const bool bA = Cast(p, D, sA);
        // The upward ray is cast only after a downward hit, so whenever bTarget is set, sA holds a
        // valid hit for the wind and colour lookup below.
        const bool bB = bA && Cast(p, D * -1.0f, sB);
        bool bTarget = false;
        EyeVec3 vTarget, vTargetNormal = n;
        float wn = 0.0f, wa = 0.0f;
        // Hits both ways put the vertex beneath the surface: it blends fully towards the surface
        // above it. Its band mark stays 0, so the strips do not count it as part of the band.
        if (bA && bB)
        {
            bTarget = true;
            vTarget = sB.m_vPosition;
            vTargetNormal = sB.m_vGeometricNormal.Normalized();
            wn = wa = 1.0f;
        }
        else if (bA)
        {
            bTarget = true;
            vTarget = sA.m_vPosition;
            vTargetNormal = sA.m_vGeometricNormal.Normalized();
            BandMark(x) = 1.0f;
            const float dist = (sA.m_vPosition - p).Length();
            // The weight falls linearly from 1 at the surface to 0 at the blend distance: 0.1 away
            // with a distance of 0.4 gives 0.75. The test also avoids dividing by zero.
            wn = ns > 0.0f ? 1.0f - std::clamp(dist / ns, 0.0f, 1.0f) : 0.0f;
            if (vs > 0.0f)
            {
                // The ratio is stored unclamped, because BuildInteriorStrips recognises vertices
                // beyond the band by values above 1.
                BandRatio(x) = dist / vs;
                wa = 1.0f - std::clamp(dist / vs, 0.0f, 1.0f);
            }
        }
        auto Blend = [](const EyeVec3& a, const EyeVec3& b, float t)
        {
            // Opposite normals mixed half and half cancel to zero length; that vector is returned
            // as it is, since it cannot be normalized.
            const EyeVec3 r = a + (b - a) * t;
            return r.Length() > 0.0f ? r.Normalized() : r;
        };
        if (ns > 0.0f)
            n = Blend(n, vTargetNormal, GetCurveValue(eBlendNormals, wn));
        if (vs > 0.0f)
        {
            // The linear weight is shaped by the profile of the blend distance setting. A vertex
            // with no surface below enters the curve at 0.
            v.m_fLodDataW = GetCurveValue(eBlendVertexDistance, wa);
            bBlend = true;
        }
        bool bWindAndColor = bTarget;
        if (f > 0.0f && bTarget)
        {
            // Flattening moves the vertex a fraction f of the way to its target: 0.5 halfway, 1
            // onto the surface. Beneath the surface the target is the upper hit, otherwise the
            // lower one.
            v.m_vPosition = v.m_vPosition + (vTarget - v.m_vPosition) * f;
            n = Blend(n, vTargetNormal, GetCurveValue(eBlendNormals, f));
        }
        else if (f > 0.0f)
            bWindAndColor = false;
        v.m_vNormal = n;
        // The triangle comes from the downward hit, even for vertices whose target is the upward
        // one. The range check keeps the three index reads inside the parent's level 0 skin.
        if (bWindAndColor && pParentSkin != nullptr && sA.m_uiFirstIndex + 2 < pParentSkin->m_uiNumIndices)
        {
            const SSkinVertex& r0 = pParentSkin->m_pVertices[pParentSkin->m_pIndices[sA.m_uiFirstIndex]];
            const SSkinVertex& r1 = pParentSkin->m_pVertices[pParentSkin->m_pIndices[sA.m_uiFirstIndex + 1]];
            const SSkinVertex& r2 = pParentSkin->m_pVertices[pParentSkin->m_pIndices[sA.m_uiFirstIndex + 2]];
            const float u = sA.m_fU, w = sA.m_fV;
            // The hit's u and w weigh the second and third corner and the first gets the rest: u =
            // 0.2, w = 0.3 gives 0.5, 0.2, 0.3. The colour call passes only the first two, as it
            // derives the third itself.
            InterpolateBranchWind(v.m_sBranchWind, r0, r1, r2, 1.0f - u - w, u, w, nWindMode);
            v.m_uiColor = InterpolatePackedColor(r0.m_uiColor, r1.m_uiColor, r2.m_uiColor, 1.0f - u - w, u);
        }
        v.m_vPosition = v.m_vPosition - D * J;
    }
    // The flag is only raised here; ComputeNode clears it. Building a lower level can therefore
    // switch the whole node to blend geometry.
    if (bBlend)
        m_bVertexBlend = true;
}

void CMeshDetailNode::BuildInteriorStrips(const CSkin& rMesh, CSkin& rStrips)
{
    // Maps a mesh vertex to its strip vertex, with UINT32_MAX for those not copied yet. Triangles
    // 7 9 12 and 9 12 15 become 0 1 2 and 1 2 3, with four vertices copied instead of six.
    std::vector<uint32_t> vMap(rMesh.m_uiNumVertices, UINT32_MAX);
    std::vector<uint32_t> vOld;
    std::vector<uint32_t> vIndices;
    for (uint32_t t = 0; t + 2 < rMesh.m_uiNumIndices; t += 3)
    {
        bool bAllUnmarked = true, bAllBeyond = true;
        for (uint32_t c = 0; c < 3; ++c)
        {
            // Copied because the mesh is const, while BandMark and BandRatio return writable
            // references.
            SSkinVertexExtra x = rMesh.m_pVertexExtras[rMesh.m_pIndices[t + c]];
            bAllUnmarked = bAllUnmarked && BandMark(x) < 0.5f;
            bAllBeyond = bAllBeyond && BandRatio(x) > 1.0f;
        }
        // A triangle is dropped only if all three corners agree. Marked corners with ratios 0.5,
        // 1.2 and 1.4 keep it, since it reaches into the band; 1.1, 1.2 and 1.4 drop it.
        if (bAllUnmarked || bAllBeyond)
            continue;
        for (uint32_t c = 0; c < 3; ++c)
        {
            const uint32_t i = rMesh.m_pIndices[t + c];
            if (vMap[i] == UINT32_MAX)
            {
                vMap[i] = static_cast<uint32_t>(vOld.size());
                vOld.push_back(i);
            }
            vIndices.push_back(vMap[i]);
        }
    }
    // The shift scales with the mesh: a setting of 0.5 at scale 4 moves vertices by 0.2.
    const float fShift = GetValueFloat(eBlendStripShift) * m_fMeshScale * 0.1f;
    rStrips.Reset();
    rStrips.ResizeVertices(static_cast<uint32_t>(vOld.size()));
    for (size_t k = 0; k < vOld.size(); ++k)
    {
        SSkinVertex v = rMesh.m_pVertices[vOld[k]];
        v.m_fAmbientOcclusion = 1.0f;
        // The copy carries the blended weight of the mesh vertex; the strips lie beneath the
        // fading band and need full weight.
        v.m_fLodDataW = 1.0f;
        EyeVec3 dir = v.m_vPosition - m_vecStart;
        // A vertex exactly at the place has no direction to move in and stays put.
        if (dir.Length() > 0.0f)
            v.m_vPosition = v.m_vPosition + dir.Normalized() * fShift;
        v.m_vLodPosition = v.m_vPosition;
        rStrips.m_pVertices[k] = v;
        rStrips.m_pVertexExtras[k].Reset();
    }
    rStrips.ResizeTriangleIndices(static_cast<uint32_t>(vIndices.size()));
    std::copy(vIndices.begin(), vIndices.end(), rStrips.m_pIndices);
    rStrips.ClearQuadIndices(true);
}

// ---- Levels of detail ------------------------------------------------------------------------------------

SMeshDetailLod* CMeshDetailNode::GetLevel(int32_t nLod)
{
    return LevelAt(m_sLod0, m_vLods, nLod);
}

void CMeshDetailNode::DiscardLevels()
{
    m_bHasSkin = false;
    auto Discard = [](SMeshDetailLod& rLevel)
    {
        rLevel.m_cMesh.Reset();
        rLevel.m_cStrips.Reset();
        rLevel.m_bRemoved = true;
    };
    // The lower levels are emptied but stay allocated, so GetLevel still finds them and their
    // removed flag makes callers skip them.
    Discard(m_sLod0);
    for (const std::unique_ptr<SMeshDetailLod>& pLevel : m_vLods)
        Discard(*pLevel);
}

void CMeshDetailNode::SetLodCount(int32_t nCount)
{
    ResetLevels(m_sLod0, m_vLods, nCount);
}

void CMeshDetailNode::ComputeLod(int32_t nLod)
{
    SMeshDetailLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    // Without a stored LOD state the level is built at position 0 and counts as not culled.
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bCulled = pState != nullptr && pState->m_bRemoved;

    // Level 0 counts as built if it has vertices and its first normal is not zero; otherwise no
    // level is shown, whatever its own state says.
    const bool bLevel0 =
        m_sLod0.m_cMesh.m_uiNumVertices > 0 && m_sLod0.m_cMesh.m_pVertices[0].m_vNormal.Length() > 0.0f;
    if (!bLevel0)
    {
        pLevel->m_bRemoved = true;
        return;
    }
    // Level 0 was already built by ComputeGeometry, so for it only the removed flag and LOD
    // positions are handled.
    if (nLod > 0)
    {
        if (m_nMaterial != 0 && m_nMesh != 0 && m_nMesh != -1)
        {
            BuildMeshLod(*pLevel, nLod, x);
            // One lower level that fails to attach takes down the whole detail, including a level
            // 0 that was built successfully.
            if (!m_bValidPosition)
            {
                DiscardLevels();
                return;
            }
        }
        else
        {
            // The placeholder box stands in at every level.
            EyeBounds cBox = GetBoundingBox();
            // The bounds go to a local box, so the node keeps those set with level 0.
            MakePlaceholderBox(pLevel->m_cMesh, m_fMeshScale, m_vecStart, m_matStartFrame, cBox);
            pLevel->m_cStrips.Reset();
        }
    }
    CNode* pParent = GetParentNode();
    const bool bParentRemoved = pParent != nullptr && pParent->IsLodDegenerate(nLod);
    if (!bCulled && !bParentRemoved)
    {
        pLevel->m_bRemoved = false;
        pLevel->m_cMesh.ResetLodPositions();
        pLevel->m_cStrips.ResetLodPositions();
        return;
    }
    // The detail leaves this level: level 0 shrinks into its place as level 1 takes over.
    pLevel->m_bRemoved = true;
    // Each level 0 vertex stores a single LOD position, so only the change to level 1 may write
    // it. A level 0 that is itself removed has nothing to shrink.
    if (nLod != 1 || m_sLod0.m_bRemoved)
        return;
    // With the parent gone at this level, the detail shrinks to its place before the snap;
    // otherwise it shrinks to the snapped point on the surface that is still there.
    const EyeVec3 vTarget = bParentRemoved ? m_vPlacement : m_vecStart;
    for (CSkin* pSkin : {&m_sLod0.m_cMesh, &m_sLod0.m_cStrips})
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            pSkin->m_pVertices[i].m_vLodPosition = vTarget;
}

float CMeshDetailNode::GetSurfaceArea()
{
    return m_sLod0.m_cMesh.ComputeSurfaceArea();
}
