// Computing a decal: material and mesh choice, the place on the parent's surface and the turn of the
// mesh, level 0 (the decal mesh or a placeholder box), the mesh of one level projected onto the parent
// through its ray-cast scene, the choice of the mesh's level and the lower levels of detail.

#include "generators/common/AttachedMesh.h"
#include "generators/common/LevelCollection.h"
#include "generators/decal/DecalNode.h"
#include "generators/mesh_detail/MeshDetailNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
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
#include <memory>

namespace
{
bool IsFinite(const EyeVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A box with no coordinate left at +-FLT_MAX and its minimum at or below its maximum on every axis.
bool IsUsableBox(const EyeBounds& b)
{
    for (int i = 0; i < 3; ++i)
        if (b.vMin[i] == FLT_MAX || b.vMax[i] == -FLT_MAX || b.vMax[i] < b.vMin[i])
            return false;
    return true;
}

// The fallback mesh of a decal whose mesh id names no asset: the grid file of the application's data
// folder in all three levels. False when the file cannot be read.
bool ReadFallbackGrid(SMeshInfo& rMesh)
{
    const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    SMeshData sLevel;
    sLevel.m_strFilename = strFolder + "/../app_data/grid.obj";
    if (!sLevel.LoadFile() || sLevel.m_vVertices.empty())
        return false;
    rMesh.m_vLods.assign(3, sLevel);
    rMesh.m_fScale = 1.0f;
    return true;
}
} // namespace

int32_t ChooseDecalMeshLevel(const SMeshInfo* pMesh, float y, float r, int32_t o, bool bParentsHidden)
{
    const int32_t m = pMesh != nullptr ? static_cast<int32_t>(pMesh->m_vLods.size()) : 0;
    if (pMesh != nullptr && m != 3)
    {
        if (r <= 0.0f && bParentsHidden)
            return -2;
        return ChooseMeshDetailLevel(*pMesh, y, r, o);
    }
    int32_t l = std::clamp(static_cast<int32_t>(2.0f - 2.0f * r * y + 0.75f) + o, 0, 2);
    while (pMesh != nullptr && l > 0 && pMesh->m_vLods[static_cast<size_t>(l)].m_vVertices.empty())
        --l;
    return l;
}

CNode* CDecalNode::GetSurfaceNode() const
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
}

int32_t CDecalNode::ChooseMeshLod(const SMeshInfo* pMesh, float y) const
{
    // The resolution is the generator's curve alone: a node's edit of it does not choose the level.
    const float r = GetGeneratorCurveValue(eResolution, 0.0f);
    // The generator's rows of the parent curves are hidden when its parent generator is the tree's.
    return ChooseDecalMeshLevel(pMesh, y, r, GetValueInt(eMeshLodOffset), false);
}

// ---- Placement and level 0 ----------------------------------------------------------------------------

void CDecalNode::ComputeNode()
{
    m_sLod0.m_cSkin.Reset();
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_fMeshScale = 0.0f;

    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    GetEditedSeasonMaterial(m_aNodeValues[eMaterial], this, eMaterial, m_vEdits, m_nMeshOverride, nMaterial,
                            nMesh, true);
    SRandomStream stream = 0;
    ReduceSeed(stream, GetHierarchySeed() + static_cast<uint32_t>(m_iPlacementSeed));
    int32_t nRunning = static_cast<int32_t>(NextRandom(stream) * 1000.0f);
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    m_nMaterial = nMaterial;
    m_nMesh = ResolveCutoutMesh(pAssets, nMaterial, nMesh, nRunning);

    // The common placement sets the node's valid flag; the decal clears it again below when it finds no
    // place after all.
    if (!ComputeStartFrame(nullptr))
        return;
    // A place beyond any model (huge or broken edits) is no place.
    if (!IsFinite(m_vecStart))
    {
        m_bValidPosition = false;
        return;
    }
    // A branch mesh places its children on its faces with a frame built for child branches, whose second
    // axis need not stand out of the surface: there the frame is stood on the face's normal (the spot is
    // on the surface, so no snap follows), and a spot the mesh's weld has cut away places no decal.
    CNode* pParent = GetParentNode();
    const bool bOnMesh = pParent != nullptr && pParent->IsBranchMeshKind();
    if (bOnMesh && !AlignFrameToSurfaceNormal())
    {
        m_bValidPosition = false;
        return;
    }
    m_vPlacement = m_vecStart;

    const EyeVec3 U = m_matStartFrame.GetRow(1);
    if (CNode* pSurface = bOnMesh ? nullptr : GetSurfaceNode())
    {
        SRayHit sHit;
        if (pSurface->IntersectRayUnlimited(m_vecStart, U, sHit) && IsFinite(sHit.m_vPosition))
            m_vecStart = sHit.m_vPosition;
    }
    m_matPlacement = m_matStartFrame;

    // The mesh's thin axis is stood along the up axis, then the decal is spun about it.
    const SMeshInfo* pMesh = pAssets != nullptr ? pAssets->GetMeshInfo(m_nMesh) : nullptr;
    const int32_t l = ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, 0.0f));
    if (pMesh != nullptr && l >= 0 && static_cast<size_t>(l) < pMesh->m_vLods.size())
    {
        const float r = GetValueFloat(eOrientation) * 360.0f;
        const EyeBounds& b = pMesh->m_vLods[static_cast<size_t>(l)].m_cExtents;
        if (!IsUsableBox(b) || b.vMax.z - b.vMin.z == 0.0f)
        {
            m_matStartFrame.RotateX(-90.0f);
            m_matStartFrame.RotateZ(r);
        }
        else if (b.vMax.y - b.vMin.y == 0.0f)
            m_matStartFrame.RotateY(r);
        else if (b.vMax.x - b.vMin.x == 0.0f)
        {
            m_matStartFrame.RotateZ(90.0f);
            m_matStartFrame.RotateX(r);
        }
        else
            m_matStartFrame.RotateY(r);
    }
    m_bValidPosition = true;
}

bool CDecalNode::AlignFrameToSurfaceNormal()
{
    CNode* pSurface = GetSurfaceNode();
    const CSkin* pSkin = pSurface != nullptr ? pSurface->GetSkin(0, 0) : nullptr;
    if (pSkin == nullptr || pSkin->m_uiNumIndices < 3)
        return false;
    pSurface->BuildRayCast();
    EyeVec3 vClosest;
    uint32_t uiFirst = 0;
    if (!pSurface->m_cRayCast.FindClosestPoint(m_vecStart, vClosest, uiFirst, FLT_MAX) ||
        uiFirst + 2 >= pSkin->m_uiNumIndices || !IsFinite(vClosest))
        return false;
    // A spot off the surface the mesh shows now (on a part its weld has cut away and collapsed) is no
    // place for a decal.
    const EyeBounds cBox = pSurface->GetBoundingBox();
    const float fSize = IsUsableBox(cBox) ? (cBox.vMax - cBox.vMin).Length() : 1.0f;
    if ((vClosest - m_vecStart).Length() > 1e-4f * std::max(fSize, 1.0f))
        return false;
    const SSkinVertex* apCorner[3];
    for (uint32_t k = 0; k < 3; ++k)
        apCorner[k] = &pSkin->m_pVertices[pSkin->m_pIndices[uiFirst + k]];
    EyeVec3 n = (apCorner[1]->m_vPosition - apCorner[0]->m_vPosition)
                    .Cross(apCorner[2]->m_vPosition - apCorner[0]->m_vPosition);
    if (!(n.Length() > 0.0f) || !IsFinite(n))
        return false;
    // The face's normal on the side its vertex normals give (the outside).
    const EyeVec3 vSide = apCorner[0]->m_vNormal + apCorner[1]->m_vNormal + apCorner[2]->m_vNormal;
    n = n.Normalized() * (n.Dot(vSide) < 0.0f ? -1.0f : 1.0f);
    // The second axis becomes the normal; the first keeps its direction in the surface as far as it can.
    EyeVec3 r0 = m_matStartFrame.GetRow(0);
    r0 = r0 - n * r0.Dot(n);
    if (!(r0.Length() > 1e-6f))
    {
        r0 = m_matStartFrame.GetRow(2);
        r0 = r0 - n * r0.Dot(n);
    }
    if (!(r0.Length() > 1e-6f))
        return false;
    r0 = r0.Normalized();
    m_matStartFrame = EyeMatrix3(r0, n, r0.Cross(n));
    return true;
}

void CDecalNode::ComputeGeometry()
{
    m_bHasSkin = false;
    m_vLods.clear();
    if (!m_bValidPosition)
        return;
    const float b = GetValueFloat(eScaleAbsolute) * GetSizeScalar() +
                    GetValueFloat(eScaleOfParent) * GetParentSizeBasis();
    if (m_nMaterial != 0)
    {
        if (m_nMesh != 0 && m_nMesh != -1)
        {
            if (m_nMaterial == -9)
            {
                m_bValidPosition = false;
                m_sLod0.m_cSkin.Reset();
                AddMessage(68);
                m_sLod0.m_bRemoved = true;
                return;
            }
            BuildDecalMesh(m_sLod0, 0, 0.0f);
            // A mesh that could not be built (no file, no level, values beyond any model) shows nothing.
            m_sLod0.m_bRemoved = m_sLod0.m_cSkin.m_uiNumVertices == 0;
            m_bHasSkin = !m_sLod0.m_bRemoved;
            return;
        }
        AddMessage(67);
    }
    EyeBounds cBox;
    if (!std::isfinite(b) || std::fabs(b) > c_fMostCommonEditOffset)
    {
        m_sLod0.m_cSkin.Reset();
        m_sLod0.m_bRemoved = true;
        return;
    }
    MakePlaceholderBox(m_sLod0.m_cSkin, b, m_vecStart, m_matStartFrame, cBox);
    m_fMeshScale = b;
    SetBoundingBox(cBox);
    m_bHasSkin = true;
    m_sLod0.m_bRemoved = false;
}

// ---- One level from the mesh asset ------------------------------------------------------------------------

void CDecalNode::BuildDecalMesh(SDecalLod& rLevel, int32_t nLod, float x)
{
    CSkin& M = rLevel.m_cSkin;
    EyeBounds cBox(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    SetBoundingBox(cBox);

    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const SMeshInfo* pMesh = pAssets != nullptr ? pAssets->GetMeshInfo(m_nMesh) : nullptr;
    // Each build that needs the fallback grid reads it into a record of its own.
    std::unique_ptr<SMeshInfo> pFallback;
    if (pMesh == nullptr)
    {
        pFallback = std::make_unique<SMeshInfo>();
        if (!ReadFallbackGrid(*pFallback))
            return;
        pMesh = pFallback.get();
    }
    const int32_t nSource = ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, x));
    if (nSource < 0 || static_cast<size_t>(nSource) >= pMesh->m_vLods.size())
    {
        M.Reset();
        return;
    }
    const SMeshData& rSource = pMesh->m_vLods[static_cast<size_t>(nSource)];

    const float Q = GetParentSizeBasis();
    const bool bActualSize = m_aNodeValues[eUseActualSize].GetBool(m_vEdits);
    const float s =
        (GetValueFloat(eScaleAbsolute) * GetSizeScalar() * (bActualSize ? rSource.m_fOrigScale : 1.0f) +
         GetValueFloat(eScaleOfParent) * Q) *
        pMesh->m_fScale;
    // A scale beyond any model (or not a number) builds nothing: float geometry has lost its shape there.
    if (!std::isfinite(s) || std::fabs(s) > c_fMostCommonEditOffset)
    {
        M.Reset();
        return;
    }
    m_fMeshScale = s;

    M.Reset();
    M.ResizeVertices(static_cast<uint32_t>(rSource.m_vVertices.size()));
    CopyAttachedIndices(M, rSource, pModel);
    // The parent's colour and wind where the decal sits, taken once.
    FillAttachedVertices(M, rSource, m_matStartFrame, s, m_vecStart, EyeVec3(0.0f, 0.0f, 0.0f),
                         SampleAttachedLook(*this, pModel), cBox);

    ConformToSurface(M);
    for (uint32_t i = 0; i < M.m_uiNumVertices; ++i)
        if (!IsFinite(M.m_pVertices[i].m_vPosition))
        {
            M.Reset();
            SetBoundingBox(
                EyeBounds(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX)));
            return;
        }
    SetBoundingBox(cBox);

    if (SVertexEdits* pEdits = GetMeshEdits(0, nLod, true))
    {
        if (pEdits->BindToMesh(this, &M, 0u, static_cast<uint32_t>(nLod)))
            AddMessage(102);
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }
}

// ---- Projection onto the parent
// ----------------------------------------------------------------------------

void CDecalNode::ConformToSurface(CSkin& rSkin)
{
    CNode* pSurface = GetSurfaceNode();
    if (pSurface == nullptr)
        return;
    pSurface->BuildRayCast();
    const float s = m_fMeshScale;
    const float f = GetValueFloat(eOffset) * s * 0.1f;
    const float h = GetValueFloat(eHeightAmount) * s;
    const float z = GetValueFloat(eHeightZero);
    // Down the placement's up axis: the user's rotation does not turn the projection.
    const EyeVec3 D = m_matPlacement.GetRow(1) * -1.0f;
    CTreeModel* pModel = GetTreeModel();
    const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        SRayHit sHit;
        if (!pSurface->IntersectRayUnlimited(v.m_vPosition - D * s, D, sHit))
            continue;
        const float fLength = sHit.m_vGeometricNormal.Length();
        v.m_vNormal = fLength > 0.0f ? sHit.m_vGeometricNormal * (1.0f / fLength) : sHit.m_vGeometricNormal;
        v.m_vPosition = sHit.m_vPosition - D * f;
        if (h > 0.0f)
        {
            const float fHeight =
                pAssets != nullptr
                    ? pAssets->SampleDisplacement(-3, m_nMaterial, v.m_vTexCoords.x, v.m_vTexCoords.y)
                    : 0.5f;
            v.m_vPosition = v.m_vPosition - D * ((fHeight - z) * h);
        }
    }
}

// ---- Levels of detail ------------------------------------------------------------------------------------

SDecalLod* CDecalNode::GetLevel(int32_t nLod)
{
    return LevelAt(m_sLod0, m_vLods, nLod);
}

void CDecalNode::SetLodCount(int32_t nCount)
{
    ResetLevels(m_sLod0, m_vLods, nCount);
}

void CDecalNode::ComputeLod(int32_t nLod)
{
    SDecalLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bCulled = pState != nullptr && pState->m_bRemoved;

    const bool bLevel0 =
        m_sLod0.m_cSkin.m_uiNumVertices > 0 && m_sLod0.m_cSkin.m_pVertices[0].m_vNormal.Length() > 0.0f;
    if (!bLevel0 || !m_bValidPosition)
    {
        pLevel->m_bRemoved = true;
        return;
    }
    if (nLod > 0)
    {
        if (m_nMaterial != 0 && m_nMesh != 0 && m_nMesh != -1)
            BuildDecalMesh(*pLevel, nLod, x);
        else
        {
            // The placeholder box stands in at every level.
            EyeBounds cBox = GetBoundingBox();
            MakePlaceholderBox(pLevel->m_cSkin, m_fMeshScale, m_vecStart, m_matStartFrame, cBox);
        }
    }
    CNode* pParent = GetParentNode();
    const bool bParentRemoved = pParent != nullptr && pParent->IsLodDegenerate(nLod);
    if (!bCulled && !bParentRemoved && pLevel->m_cSkin.m_uiNumVertices > 0)
    {
        pLevel->m_bRemoved = false;
        pLevel->m_cSkin.ResetLodPositions();
        return;
    }
    // The decal leaves this level: level 0 shrinks into its place as level 1 takes over.
    pLevel->m_bRemoved = true;
    if (nLod != 1 || m_sLod0.m_bRemoved)
        return;
    const EyeVec3 vTarget = bParentRemoved ? m_vPlacement : m_vecStart;
    for (uint32_t i = 0; i < m_sLod0.m_cSkin.m_uiNumVertices; ++i)
        m_sLod0.m_cSkin.m_pVertices[i].m_vLodPosition = vTarget;
}
