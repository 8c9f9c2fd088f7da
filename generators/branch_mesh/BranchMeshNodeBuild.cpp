// Computing a branch mesh: the place on the parent or at the followed branch's start, the material and
// mesh choice, the mesh scale, level 0 (the mesh rigid, bent along the followed spine, or a placeholder
// box), the mesh level choice and the further levels of detail.

#include "generators/branch_mesh/BranchMeshNode.h"

#include "assets/Assets.h"
#include "eye/RandomTable.h"
#include "generators/common/KindRecords.h"
#include "generators/common/LevelCollection.h"
#include "generators/mesh_detail/MeshDetailNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/SpinePoint.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The matrix rows are the frame's axes, so a local vector becomes the sum of the rows weighted by
// its components. No translation is added: callers add one for positions and leave it out for
// normals, binormals and tangents.
EyeVec3 ToFrame(const EyeMatrix3& m, const EyeVec3& v)
{
    return m.GetRow(0) * v.x + m.GetRow(1) * v.y + m.GetRow(2) * v.z;
}

// Adding 0.5 before the truncation rounds to the nearest step, so 0.5 gives 128. The mask keeps
// eight bits, so an input outside 0 to 1 wraps instead of saturating (1.2 gives 306, which becomes
// 50); callers run Clamp01 first.
uint32_t PackChannel(float f)
{
    return static_cast<uint32_t>(static_cast<int32_t>(f * 255.0f + 0.5f)) & 0xFFu;
}

// Alpha is fixed at 255 in the top byte, then z, y and x downwards, so (1, 0, 0) packs to
// 0xFF0000FF. UnpackColor reads the same layout, and the two must change together.
uint32_t PackColor(const EyeVec3& c)
{
    return 0xFF000000u + (PackChannel(c.z) << 16) + (PackChannel(c.y) << 8) + PackChannel(c.x);
}

EyeVec3 Clamp01(const EyeVec3& c)
{
    return EyeVec3(std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f));
}

// Inverse of PackColor except for the alpha byte, which is dropped.
EyeVec3 UnpackColor(uint32_t c)
{
    return EyeVec3(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                   static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
}

// After the quarter turn about X, row 1 is the direction along the spine, and rows 0 and 2 span
// its cross-section. FindSpinePlace and BuildFollowingMesh rely on this order of the rows.
EyeMatrix3 SpineFrame(const SSpinePoint& rPoint)
{
    EyeMatrix3 m = rPoint.m_mOrientation;
    m.RotateX(90.0f);
    return m;
}

void Grow(EyeBounds& b, const EyeVec3& p)
{
    b.vMin = EyeVec3(std::min(b.vMin.x, p.x), std::min(b.vMin.y, p.y), std::min(b.vMin.z, p.z));
    b.vMax = EyeVec3(std::max(b.vMax.x, p.x), std::max(b.vMax.y, p.y), std::max(b.vMax.z, p.z));
}

// An inverted box: the first point given to Grow replaces both corners. A box that never grew
// stays inverted, so its maximum lies below its minimum.
const EyeBounds c_cEmptyBounds(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));

// The side-record slots a branch mesh writes: the reference vector (the point the vertex was placed
// from), the rest position and the side value.
void SetReference(SSkinVertexExtra& x, const EyeVec3& v)
{
    x.m_afGeneratorData0[0] = v.x;
    x.m_afGeneratorData0[1] = v.y;
    x.m_afGeneratorData0[2] = v.z;
}
// WriteCommonFields fills this slot with the final vertex position, after the nudge away from the
// origin.
void SetRest(SSkinVertexExtra& x, const EyeVec3& v)
{
    x.m_afGeneratorData2[0] = v.x;
    x.m_afGeneratorData2[1] = v.y;
    x.m_afGeneratorData2[2] = v.z;
}
} // namespace

// Maps the detail position x (1 is the finest, 0 the coarsest), weighted by the strength a and
// shifted by the offset o, to an index into the mesh's own levels. A null mesh is treated as
// having three levels. The result -2 means that no level is to be drawn; callers treat a negative
// index as no mesh.
int32_t ChooseBranchMeshLevel(const SMeshInfo* pMesh, float x, float a, int32_t o, bool bParentsHidden)
{
    const int32_t n = pMesh != nullptr ? static_cast<int32_t>(pMesh->m_vLods.size()) : 3;
    // Steps over levels without vertices towards the finer ones. Level 0 is returned without a
    // test, so the result may still be an empty level.
    auto Lower = [pMesh](int32_t i)
    {
        while (pMesh != nullptr && i > 0 && pMesh->m_vLods[static_cast<size_t>(i)].m_vVertices.empty())
            --i;
        return i;
    };
    // Three-level meshes have their own thresholds. With a = 1 and o = 0, x = 1 gives 0.75 and
    // level 0, x = 0.5 gives 1.75 and level 1, and x = 0 gives 2.75 and level 2. The offset is
    // added after the truncation, so it moves by whole levels before the clamp.
    if (n == 3)
        return Lower(std::clamp(static_cast<int32_t>(2.75f - 2.0f * a * x) + o, 0, 2));
    if (n <= 0)
        return -2;
    if (a <= 0.0f && bParentsHidden)
        return -2;
    // Other counts spread the levels evenly and round to the nearest. With five levels, a = 1 and
    // o = 0, x = 0.5 gives 4 * 0.5 + 0.5 = 2.5 and so level 2. The offset can push the index past
    // either end, hence the limits that follow.
    int32_t i = static_cast<int32_t>(static_cast<float>(n - 1) * (1.0f - a * x) + 0.5f) + o;
    i = std::min(i, n - 1);
    if (i < 1)
        return 0;
    return Lower(i);
}

// Finds the position, frame, wind, colour and side value at distance K along the spine. Points
// must be in order of rising m_fDistance. K may lie before the start or past the end, where the
// place runs on in a straight line. It returns false only for an empty spine, and then rPlace is
// left untouched.
bool FindSpinePlace(const std::vector<SSpinePoint>& vSpine, float K, int nWindMode, SSpinePlace& rPlace)
{
    const size_t n = vSpine.size();
    if (n == 0)
        return false;
    // Runs straight on from point Q along its spine direction, backwards when K is below Q's
    // distance. Wind and colour are taken from Q unblended, and the side value is whatever the
    // caller passes.
    auto Extrapolate = [&](const SSpinePoint& Q, float fSide)
    {
        rPlace.m_matFrame = SpineFrame(Q);
        rPlace.m_vPosition = Q.m_vPosition + rPlace.m_matFrame.GetRow(1) * (K - Q.m_fDistance);
        std::copy(std::begin(Q.m_sBranchWind), std::end(Q.m_sBranchWind), rPlace.m_afWind);
        rPlace.m_vColor = UnpackColor(Q.m_uiColor);
        rPlace.m_fSide = fSide;
    };
    if (K < 0.0f)
    {
        Extrapolate(vSpine[0], 0.0f);
        // Before the start K itself is the offset from the first point, so the position is written
        // again without subtracting that point's own distance.
        rPlace.m_vPosition = vSpine[0].m_vPosition + rPlace.m_matFrame.GetRow(1) * K;
        return true;
    }
    // Looks for the first point strictly beyond K. Starting at 1 keeps i - 1 valid, and a K that
    // falls exactly on a point goes on to the segment that begins there.
    size_t i = 1;
    while (i < n && !(vSpine[i].m_fDistance > K))
        ++i;
    // K is at or past the last point, or the spine has a single point.
    if (i >= n)
    {
        Extrapolate(vSpine[n - 1], 1.0f);
        return true;
    }
    // The last segment is not blended: it runs straight from the last point but one, with side
    // value 1. With points at 0, 1, 2 and 3, K = 2.5 is placed half a unit beyond the point at 2,
    // along that point's direction.
    if (i == n - 1)
    {
        Extrapolate(vSpine[n - 2], 1.0f);
        return true;
    }
    const SSpinePoint& Q = vSpine[i - 1];
    const SSpinePoint& N = vSpine[i];
    const float d = N.m_fDistance - Q.m_fDistance;
    // Two points at the same distance would divide by zero; the place then falls on the first of
    // them.
    const float t = d != 0.0f ? (K - Q.m_fDistance) / d : 0.0f;
    rPlace.m_vPosition = Q.m_vPosition + (N.m_vPosition - Q.m_vPosition) * t;
    // A row-by-row blend of two rotations is in general no rotation, so the rows are made
    // orthonormal again. The quarter turn comes afterwards, as in SpineFrame, so that blended and
    // extrapolated frames agree on which row follows the spine.
    EyeMatrix3 F;
    for (int r = 0; r < 3; ++r)
        F.SetRow(r,
                 Q.m_mOrientation.GetRow(r) + (N.m_mOrientation.GetRow(r) - Q.m_mOrientation.GetRow(r)) * t);
    F.Orthonormalize();
    F.RotateX(90.0f);
    rPlace.m_matFrame = F;
    // The spine points hold their wind as plain arrays, while LerpBranchWind works on SBranchWind,
    // hence the copies in and out. The wind mode is passed along because the blend takes it into
    // account.
    SBranchWind a, b, w;
    std::copy(std::begin(Q.m_sBranchWind), std::end(Q.m_sBranchWind), a.m_afWords);
    std::copy(std::begin(N.m_sBranchWind), std::end(N.m_sBranchWind), b.m_afWords);
    LerpBranchWind(w, a, b, t, nWindMode);
    std::copy(std::begin(w.m_afWords), std::end(w.m_afWords), rPlace.m_afWind);
    // The packed colours are split into floats before blending; blending the packed integers would
    // carry from one channel into the next.
    const EyeVec3 cq = UnpackColor(Q.m_uiColor), cn = UnpackColor(N.m_uiColor);
    rPlace.m_vColor = cq + (cn - cq) * t;
    rPlace.m_fSide = std::clamp(Q.m_fPercent + (N.m_fPercent - Q.m_fPercent) * t, 0.0f, 1.0f);
    return true;
}

// ---- Values ----------------------------------------------------------------------------------------------

bool CBranchMeshNode::GetValueBool(int32_t nRecord) const
{
    // Reads the value through this node's own edits, so two nodes of one generator can answer
    // differently.
    return m_pDerivedValues[nRecord].GetBool(m_vEdits);
}

// Walks up the parents to the nearest branch, passing over other kinds of node. Another branch
// mesh, or a conversion or target node, ends the search with null, and the mesh is then built
// rigid.
CNode* CBranchMeshNode::FindFollowedBranch() const
{
    for (CNode* pNode = GetParentNode(); pNode != nullptr; pNode = pNode->GetParentNode())
    {
        if (pNode->IsBranchKind())
            return pNode;
        if (pNode->IsBranchMeshKind() || pNode->IsConversionOrTargetKind())
            return nullptr;
    }
    return nullptr;
}

// The spine stays the property of the followed branch, so the pointer must not be kept beyond a
// rebuild of that branch. The result is null when no branch is followed.
const std::vector<SSpinePoint>* CBranchMeshNode::GetFollowedSpine() const
{
    if (m_pFollowedBranch == nullptr)
        return nullptr;
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    m_pFollowedBranch->GetSpineAndSkin(pSpine, pSkin);
    return pSpine;
}

// Looks up m_nMeshId, so it is meaningful only once ComputeGeometry has resolved that id. The id
// -3 is never looked up, and a missing model or asset store also gives null.
const SMeshInfo* CBranchMeshNode::GetMeshInfo() const
{
    CTreeModel* pModel = const_cast<CBranchMeshNode*>(this)->GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    return pAssets != nullptr && m_nMeshId != -3 ? pAssets->GetMeshInfo(m_nMeshId) : nullptr;
}

// The strength is the eMeshLod curve read at 0, while x is the position on the level scale. Hidden
// parents are not considered here, so for an existing mesh the result is negative only when it has
// no levels.
int32_t CBranchMeshNode::ChooseMeshLod(const SMeshInfo* pMesh, float x) const
{
    return ChooseBranchMeshLevel(pMesh, x, GetCurveValue(eMeshLod, 0.0f), GetValueInt(eMeshLodOffset), false);
}

SBranchMeshLod* CBranchMeshNode::GetLevel(int32_t nLod)
{
    return LevelAt(m_sLod0, m_vLods, nLod);
}

// The list of missed weld rays is shared by all levels of the node, so resetting one level clears
// it for the others too.
void CBranchMeshNode::ResetLod(SBranchMeshLod& rLevel)
{
    rLevel.m_cMesh.Reset();
    rLevel.m_cWeld.Reset();
    m_vMissedRays.clear();
}

// ---- Placement and level 0 ----------------------------------------------------------------------------

void CBranchMeshNode::ComputeNode()
{
    // First of the two passes: it settles where the mesh stands and leaves the geometry to
    // ComputeGeometry. All results of an earlier run are dropped first, so an early return leaves
    // an empty node with m_bValidPosition false.
    ResetLod(m_sLod0);
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_bWeldComputed = false;
    m_bWeldFailed = false;
    m_fMeshScale = 0.0f;
    m_fDeformStart = 0.0f;
    m_uiWeldCutCount = 0;
    ReleaseRayCast();

    // The pointer is kept for the later passes: the geometry, the levels of detail, the wind
    // choice and the bones all test it to tell a following mesh from a rigid one.
    m_pFollowedBranch = FindFollowedBranch();
    if (m_pFollowedBranch != nullptr)
    {
        // Along a branch the mesh takes the branch's place: its own placement and turns do not apply.
        m_vecStart = m_pFollowedBranch->m_vecStart;
        m_matStartFrame = m_pFollowedBranch->m_matStartFrame;
        m_matMesh = m_matStartFrame;
        m_bValidPosition = true;
        return;
    }
    // Without a start frame m_bValidPosition stays false, and ComputeGeometry then builds nothing.
    if (!ComputeStartFrame(nullptr))
        return;
    // Pushes the mesh into its parent, against row 1 of the frame on an anchor and against row 2
    // elsewhere. This uses the frame before the node's own turns, so rotating the mesh does not
    // change the direction in which it sinks.
    const float d = GetEffectiveSink();
    m_vecStart -= m_matStartFrame.GetRow(m_nAnchorIndex >= 0 ? 1 : 2) * d;
    m_bValidPosition = true;
    m_matMesh = m_matStartFrame;
    // The rotation values are fractions of a full turn, so 0.25 means 90 degrees. Only m_matMesh
    // is turned; m_matStartFrame keeps the unturned frame. The turns are applied in the order X,
    // Y, Z, and another order would give another pose.
    m_matMesh.RotateX(360.0f * GetValueFloat(eRotateX));
    m_matMesh.RotateY(360.0f * GetValueFloat(eRotateY));
    m_matMesh.RotateZ(360.0f * GetValueFloat(eRotateZ));
}

// Second pass, to run after ComputeNode: it resolves material and mesh, works out the scale, then
// builds level 0 and its lookup data. The order matters, because the mesh lookup needs m_nMeshId
// and the builders need m_fGroupSizeFactor.
void CBranchMeshNode::ComputeGeometry()
{
    m_cPlacementSkin.Reset();
    m_bHasSkin = false;
    m_uiWeldCutCount = 0;
    m_bHasAnchors = false;
    m_bWeldComputed = false;
    // The further levels were built from the previous result, so they are dropped here;
    // SetLodCount and ComputeLod make them anew.
    m_vLods.clear();
    m_vTriangles.clear();
    ReleaseRayCast();
    if (!m_bValidPosition)
        return;

    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    // The first material decides both the cut-out mesh and the material id. Of the render material
    // only the id is kept; its mesh number is ignored.
    int32_t nMaterial = 0, nMesh = 0;
    GetEditedSeasonMaterial(m_aNodeValues[eMaterial], this, eMaterial, m_vEdits, m_nMeshOverride, nMaterial,
                            nMesh, true);
    int32_t nRender = 0, nRenderMesh = 0;
    GetEditedSeasonMaterial(m_aNodeValues[eRenderMaterial], this, eRenderMaterial, m_vEdits, 0, nRender,
                            nRenderMesh, true);
    m_nMaterialId = nMaterial;
    m_nRenderMaterialId = nRender;
    // The number comes only from the hierarchy seed and the placement seed, so the same seeds pass
    // the same number to ResolveCutoutMesh on each recompute.
    SRandomStream stream = 0;
    ReduceSeed(stream, GetHierarchySeed() + static_cast<uint32_t>(m_iPlacementSeed));
    int32_t nRunning = static_cast<int32_t>(NextRandom(stream) * 1000.0f);
    m_nMeshId = ResolveCutoutMesh(pAssets, nMaterial, nMesh, nRunning);

    m_fGroupSizeFactor = 1.0f;
    const SMeshInfo* pMesh = GetMeshInfo();
    // The group is every cut-out mesh of the material: this mesh's raw top against the group's tallest.
    if (GetValueBool(eAdjustForGroup) && pAssets != nullptr && pMesh != nullptr && !pMesh->m_vLods.empty())
    {
        const EyeBounds cGroup = pAssets->GetMaterialCutoutBounds(m_nMaterialId);
        const float fGroupTop = cGroup.vMax.y;
        // A group top of zero or less cannot be divided by, and the factor then stays 1. Otherwise
        // the curve is read at the ratio of the tops: a mesh of height 0.5 in a group of height 2
        // reads it at 0.25.
        if (fGroupTop > 0.0f && fGroupTop != -FLT_MAX)
            m_fGroupSizeFactor =
                GetCurveValue(eGroupSizeScale, pMesh->m_vLods[0].m_cOrigExtents.vMax.y / fGroupTop);
    }
    CNode* pParent = GetParentNode();
    const float fParentLength = pParent != nullptr ? pParent->GetLength() : 0.0f;
    // A share of the parent's length plus the node's own size, both times the group factor. A
    // parent of length 10 with share 0.1, and scale 2 with size scalar 1, give 1 + 2 = 3 at factor
    // 1. The placeholder box uses this value as it is; the builders work out their own scale and
    // overwrite it.
    m_fMeshScale = (fParentLength * GetValueFloat(eScaleOfParent) + GetValueFloat(eScale) * GetSizeScalar()) *
                   m_fGroupSizeFactor;

    // Material 0 gives the placeholder box without a message. A real material whose mesh could not
    // be resolved gives the same box, but reports it.
    bool bBox = m_nMaterialId == 0;
    if (!bBox && (m_nMeshId == 0 || m_nMeshId == -1))
    {
        AddMessage(67);
        bBox = true;
    }
    // For this material id the node gets no geometry at all, not even the box. Clearing
    // m_bValidPosition also keeps it out of the skins, uploads and export batches.
    if (!bBox && m_nMaterialId == -9)
    {
        m_bValidPosition = false;
        ResetLod(m_sLod0);
        AddMessage(68);
        m_sLod0.m_bRemoved = true;
        return;
    }
    if (bBox)
    {
        EyeBounds cBox;
        MakePlaceholderBox(m_sLod0.m_cMesh, m_fMeshScale, m_vecStart, m_matMesh, cBox);
        m_sLod0.m_cWeld.Reset();
        SetBoundingBox(cBox);
        // The box takes the same steps as a real mesh, so children can be placed on it, but it
        // returns before the weld.
        m_cPlacementSkin = m_sLod0.m_cMesh;
        m_sLod0.m_cMesh.BuildTriangleCache();
        BuildSurfaceTable();
        m_bHasSkin = true;
        m_sLod0.m_bRemoved = false;
        return;
    }
    // Level 0 is built with level position 0. Both builders also refresh m_cPlacementSkin for this
    // level, and the surface table is built after them.
    if (m_pFollowedBranch != nullptr)
        BuildFollowingMesh(m_sLod0, 0.0f);
    else
        BuildRigidMesh(m_sLod0, 0, 0.0f);
    BuildSurfaceTable();
    m_bHasSkin = true;
    m_sLod0.m_bRemoved = false;
    // The children look their colour up on the mesh while they compute side by side: the closest-triangle
    // cache must stand before they start.
    m_sLod0.m_cMesh.BuildTriangleCache();
    // The weld comes last, so m_cPlacementSkin was copied before it and holds the mesh as it was
    // built.
    if (GetValueBool(eWeldEnabled))
        Weld(m_sLod0);
}

// ---- The two builders ---------------------------------------------------------------------------------

namespace
{
// Copies a mesh level's indices into a skin sized for its vertices.
void SizeSkinFor(CSkin& rSkin, const SMeshData& rLevel, bool bQuads)
{
    rSkin.Reset();
    rSkin.ResizeVertices(static_cast<uint32_t>(rLevel.m_vVertices.size()));
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(rLevel.m_vIndices.size()));
    std::copy(rLevel.m_vIndices.begin(), rLevel.m_vIndices.end(), rSkin.m_pIndices);
    // Quads are copied only if the model asks for them and the mesh has some. The triangle indices
    // are filled in either case.
    if (bQuads && !rLevel.m_vQuadIndices.empty())
    {
        rSkin.ResizeQuadIndices(static_cast<uint32_t>(rLevel.m_vQuadIndices.size()));
        std::copy(rLevel.m_vQuadIndices.begin(), rLevel.m_vQuadIndices.end(), rSkin.m_pQuadIndices);
    }
    else
        rSkin.ClearQuadIndices(true);
}

// The vertex fields both builders write the same way.
void WriteCommonFields(SSkinVertex& v, SSkinVertexExtra& e, const SMeshVertex& src, const EyeMatrix3& F,
                       const EyeVec3& vPosition, const EyeVec3& vAnchor, float fNudge)
{
    // The defaults go in first, because the lines below overwrite part of them. Wind, colour,
    // reference vector and side value are left to the two builders, which must set them after this
    // call.
    v.InitWhite();
    v.m_vPosition = vPosition;
    // The target position for level changes starts equal to the position, so the vertex does not
    // move until ComputeLod gives it another target.
    v.m_vLodPosition = vPosition;
    v.m_fLodDataW = 1.0f;
    // A vertex at the origin would read as no position at all to the shaders' anchor offsets.
    if (v.m_vPosition.Length() < fNudge)
        v.m_vPosition.z += fNudge;
    v.m_fAmbientOcclusion = 1.0f;
    // The directions are only turned, never scaled, so they keep their length as long as F is
    // orthonormal.
    v.m_vNormal = ToFrame(F, src.m_vNormal);
    v.m_vBinormal = ToFrame(F, src.m_vBinormal);
    v.m_fBinormalW = 0.0f;
    v.m_vTangent = ToFrame(F, src.m_vTangent);
    v.m_vTexCoords = src.m_vTexCoords;
    v.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
    v.m_vAnchor = vAnchor;
    v.m_fWindExtraZ = 0.0f;
    // The side record is cleared before its fields are set; SetReference must therefore come after
    // this function, or its values would be lost.
    e.Reset();
    e.m_vTexCoords2 = src.m_vTexCoords;
    e.m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, 1.0f};
    std::fill(std::begin(e.m_afGeneratorData3), std::end(e.m_afGeneratorData3), 0.0f);
    e.m_vAltCoords = src.m_vTexCoords2;
    SetRest(e, v.m_vPosition);
}
// The vertex-colour channels of one build: each channel's value times its profile at t (with the node's
// edit profile), over the base colour. The generator's profiles are looked up once for every vertex.
class CVertexColorCurves
{
  public:
    // Holds a reference to the node and raw pointers to the generator's profiles, so an object
    // must not outlive the build that made it.
    CVertexColorCurves(const CBranchMeshNode& rNode, const EyeVec3& vBase) : m_rNode(rNode), m_vBase(vBase)
    {
        for (int k = 0; k < 3; ++k)
        {
            const CSplineProperty* pCurve = KindRecordCurve(rNode.m_pGenerator, c_anRecords[k]);
            m_apProfiles[k] = pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
            m_afValues[k] = rNode.GetValueFloat(c_anRecords[k]);
        }
    }
    // Gives each channel as profile times value plus base: 0.8 * 0.5 + 0.25 = 0.65. A channel
    // without a profile counts as 1 everywhere. The sum is not limited, so callers apply Clamp01
    // before packing.
    EyeVec3 At(float t) const
    {
        float af[3];
        for (int k = 0; k < 3; ++k)
        {
            const float p = m_apProfiles[k] != nullptr
                                ? m_rNode.m_pDerivedValues[c_anRecords[k]].EvaluateCurve(
                                      std::clamp(t, 0.0f, 1.0f), m_apProfiles[k], m_rNode.m_vEdits)
                                : 1.0f;
            af[k] = p * m_afValues[k];
        }
        return EyeVec3(af[0] + m_vBase.x, af[1] + m_vBase.y, af[2] + m_vBase.z);
    }

  private:
    // The order red, green, blue must match x, y, z of the base colour and of the result.
    static constexpr int32_t c_anRecords[3] = {CBranchMeshNode::eRedValue, CBranchMeshNode::eGreenValue,
                                               CBranchMeshNode::eBlueValue};
    const CBranchMeshNode& m_rNode;
    EyeVec3 m_vBase;
    const EyeBezierSpline* m_apProfiles[3];
    float m_afValues[3];
};
} // namespace

// Scales the chosen mesh level evenly, turns it by m_matMesh and moves it to m_vecStart. It also
// writes node members such as the bounding box and m_fMeshScale, which is why ComputeLod saves and
// restores them around further levels.
void CBranchMeshNode::BuildRigidMesh(SBranchMeshLod& rLevel, int32_t nSlot, float x)
{
    EyeBounds cBox = c_cEmptyBounds;
    SetBoundingBox(cBox);
    const SMeshInfo* pMesh = GetMeshInfo();
    m_uiWeldCutCount = 0;
    // The eLodMeshIndex curve first reshapes the level position, then ChooseMeshLod picks the
    // index. With no usable mesh level the skin is emptied and the box stays inverted.
    const int32_t g = pMesh != nullptr ? ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, x)) : -1;
    if (pMesh == nullptr || g < 0 || static_cast<size_t>(g) >= pMesh->m_vLods.size())
    {
        ResetLod(rLevel);
        return;
    }
    const_cast<SMeshInfo*>(pMesh)->PrepareRayCast(0);
    const SMeshData& rSource = pMesh->m_vLods[static_cast<size_t>(g)];
    // The flag is only ever raised here; ComputeGeometry clears it, so one built level with
    // anchors is enough.
    if (!rSource.m_vAnchors.empty())
        m_bHasAnchors = true;
    CTreeModel* pModel = GetTreeModel();
    CSkin& M = rLevel.m_cMesh;
    SizeSkinFor(M, rSource, pModel->UseQuadsForMeshes());

    CNode* pParent = GetParentNode();
    const float fParentLength = pParent != nullptr ? pParent->GetLength() : 0.0f;
    // Same formula as in ComputeGeometry, except that eUseActualSize multiplies the node's own
    // part by the mesh's original scale. Scale 2, size scalar 1.5 and original scale 0.5 give 1.5;
    // a parent part of 1 makes it 2.5.
    const float s = (GetValueFloat(eScale) * GetSizeScalar() *
                         (GetValueBool(eUseActualSize) ? rSource.m_fOrigScale : 1.0f) +
                     fParentLength * GetValueFloat(eScaleOfParent)) *
                    m_fGroupSizeFactor;
    m_fMeshScale = s;

    const bool bColors = pModel->m_bComputeVertexColors;
    const bool bWindColors = CTreeModel::GetWindMode(pModel) == 8;
    EyeVec3 vParentColor;
    const int32_t aStyles[3] = {GetValueInt(eRedStyle), GetValueInt(eGreenStyle), GetValueInt(eBlueStyle)};
    // Style 1 makes a channel start from the parent's colour. The parent is asked only if some
    // channel needs it, or if wind mode 8 carries that colour without computed vertex colours.
    if (pParent != nullptr &&
        ((bColors && (aStyles[0] == 1 || aStyles[1] == 1 || aStyles[2] == 1)) || (!bColors && bWindColors)))
        vParentColor =
            pParent->GetReferencePoint(GetEffectiveStartPercent(), m_nAnchorIndex, false, &m_vecStart);
    const EyeVec3 vBase(aStyles[0] == 1 ? vParentColor.x : 0.0f, aStyles[1] == 1 ? vParentColor.y : 0.0f,
                        aStyles[2] == 1 ? vParentColor.z : 0.0f);
    const CVertexColorCurves cColors(*this, vBase);
    SBranchWind sWind;
    // A rigid mesh has no spine to read wind from, so all its vertices share the default wind of
    // the current mode.
    DefaultBranchWind(sWind, CTreeModel::GetWindMode(pModel));

    const uint32_t uiCount = M.m_uiNumVertices;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const SMeshVertex& src = rSource.m_vVertices[i];
        const EyeVec3 p = src.m_vPosition * s;
        if (i == 0)
        {
            m_fMinHeight = FLT_MAX;
            m_fMaxHeight = -FLT_MAX;
        }
        // The heights are measured along the mesh's own Z after scaling, before the turn and the
        // move.
        m_fMinHeight = std::min(m_fMinHeight, p.z);
        m_fMaxHeight = std::max(m_fMaxHeight, p.z);
        SSkinVertex& v = M.m_pVertices[i];
        SSkinVertexExtra& e = M.m_pVertexExtras[i];
        WriteCommonFields(v, e, src, m_matMesh, ToFrame(m_matMesh, p) + m_vecStart, m_vecStart, 0.001f * s);
        v.m_sBranchWind = sWind;
        e.m_afGeneratorData3[3] = 1.0f;
        // The reference is the start point for every vertex, so a level that shrinks to its
        // references collapses into that one point.
        SetReference(e, m_vecStart);
        Grow(cBox, v.m_vPosition);
        if (bColors)
        {
            // The colour profiles run over the vertex radius here; a vertex without a stored
            // radius reads them at 0.
            const float t = i < rSource.m_vVertexRadii.size() ? rSource.m_vVertexRadii[i] : 0.0f;
            v.m_uiColor = PackColor(Clamp01(cColors.At(t)));
        }
        else if (bWindColors)
            v.m_uiColor = PackColor(Clamp01(vParentColor));
        else
            v.m_uiColor = 0xFFFFFFFFu;
    }
    SetBoundingBox(cBox);

    // Only edits the user made are bound: fresh ones would report themselves lost on their first bind.
    if (SVertexEdits* pEdits = GetMeshEdits(nSlot, 0, false))
    {
        if (pEdits->BindToMesh(this, &M, static_cast<uint32_t>(nSlot), 0))
            AddMessage(102);
        // The edits address vertices of the skin just bound, so moves and rotations must follow
        // BindToMesh.
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }
    // Copied after the user's edits, so the copy includes them. Further levels leave it alone.
    if (&rLevel == &m_sLod0)
        m_cPlacementSkin = M;
}

// Bends the mesh along the followed branch: a vertex's Y chooses a distance along the spine, and
// its X and Z are laid out in the cross-section there. An unusable mesh level, a mesh without
// height or an empty spine leaves the level empty.
void CBranchMeshNode::BuildFollowingMesh(SBranchMeshLod& rLevel, float x)
{
    EyeBounds cBox = c_cEmptyBounds;
    SetBoundingBox(cBox);
    const SMeshInfo* pMesh = GetMeshInfo();
    const int32_t g = pMesh != nullptr ? ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, x)) : -1;
    if (pMesh == nullptr || g < 0 || static_cast<size_t>(g) >= pMesh->m_vLods.size())
    {
        ResetLod(rLevel);
        return;
    }
    m_uiWeldCutCount = 0;
    const SMeshData& rSource = pMesh->m_vLods[static_cast<size_t>(g)];
    if (!rSource.m_vAnchors.empty())
        m_bHasAnchors = true;
    // The height of the chosen level is the divisor for each vertex below. The negated comparison
    // further down turns away NaN as well as zero.
    const float h = rSource.m_cExtents.vMax.y - rSource.m_cExtents.vMin.y;
    const std::vector<SSpinePoint>* pSpine = GetFollowedSpine();
    if (!(h > 0.0f) || pSpine == nullptr || pSpine->empty())
    {
        ResetLod(rLevel);
        return;
    }
    // The frame at the first spine point replaces the one ComputeNode took from the branch.
    m_matStartFrame = SpineFrame(pSpine->front());
    m_matMesh = m_matStartFrame;
    CTreeModel* pModel = GetTreeModel();
    CSkin& M = rLevel.m_cMesh;
    SizeSkinFor(M, rSource, pModel->UseQuadsForMeshes());

    CNode* pParent = GetParentNode();
    const float fParentLength = pParent != nullptr ? pParent->GetLength() : 0.0f;
    float s;
    // Locked to the parent, the scale is the parent's length itself, so the height of the mesh
    // covers that length at group factor 1; the node's own scale values then play no part.
    if (GetValueBool(eLockToParent))
        s = fParentLength * m_fGroupSizeFactor;
    else
        s = (GetValueFloat(eScale) * GetSizeScalar() *
                 (GetValueBool(eUseActualSize) ? rSource.m_fOrigScale : 1.0f) +
             fParentLength * GetValueFloat(eScaleOfParent)) *
            m_fGroupSizeFactor;
    m_fMeshScale = s;
    // An absolute offset plus a share of the followed branch's length: 0.5 + 0.25 * 8 starts the
    // mesh 2.5 units along the spine.
    m_fDeformStart = GetValueFloat(eDeformStartAbsolute) +
                     GetValueFloat(eDeformStartOfParent) * m_pFollowedBranch->GetLength();
    const float r = GetValueFloat(eRadialScale);
    const int nWindMode = CTreeModel::GetWindMode(pModel);
    const bool bColors = pModel->m_bComputeVertexColors;
    const int32_t aStyles[3] = {GetValueInt(eRedStyle), GetValueInt(eGreenStyle), GetValueInt(eBlueStyle)};
    EyeVec3 vParentColor;
    if (pParent != nullptr && bColors && (aStyles[0] == 1 || aStyles[1] == 1 || aStyles[2] == 1))
        vParentColor =
            pParent->GetReferencePoint(GetEffectiveStartPercent(), m_nAnchorIndex, false, &m_vecStart);
    const EyeVec3 vBase(aStyles[0] == 1 ? vParentColor.x : 0.0f, aStyles[1] == 1 ? vParentColor.y : 0.0f,
                        aStyles[2] == 1 ? vParentColor.z : 0.0f);
    const CVertexColorCurves cColors(*this, vBase);

    m_fMinHeight = FLT_MAX;
    m_fMaxHeight = -FLT_MAX;
    for (uint32_t i = 0; i < M.m_uiNumVertices; ++i)
    {
        const SMeshVertex& src = rSource.m_vVertices[i];
        // Y is divided by the mesh height before scaling, so s is the length covered on the spine.
        // With h = 2, y = 1, s = 6 and a start of 2.5 the vertex lands at distance 5.5.
        const float K = src.m_vPosition.y / h * s + m_fDeformStart;
        SSpinePlace sPlace;
        // The result needs no test, because an empty spine was turned away above.
        FindSpinePlace(*pSpine, K, nWindMode, sPlace);
        const EyeMatrix3& F = sPlace.m_matFrame;
        // Across the spine X and Z are scaled by s and the radial scale, without the division by
        // the height: x = 0.1, s = 6 and r = 0.5 give 0.3.
        const EyeVec3 vPosition = sPlace.m_vPosition + F.GetRow(0) * (src.m_vPosition.x * s * r) +
                                  F.GetRow(2) * (src.m_vPosition.z * s * r);
        SSkinVertex& v = M.m_pVertices[i];
        SSkinVertexExtra& e = M.m_pVertexExtras[i];
        WriteCommonFields(v, e, src, F, vPosition, m_vecStart, 0.001f * s);
        std::copy(std::begin(sPlace.m_afWind), std::end(sPlace.m_afWind), v.m_sBranchWind.m_afWords);
        // CollectExportBatches reads this slot back as the place along the branch when it picks
        // the vertex's bone.
        e.m_afGeneratorData3[3] = sPlace.m_fSide;
        // The reference is the vertex's own point on the spine, so shrinking to the references
        // draws the mesh onto the spine and not into one point.
        SetReference(e, sPlace.m_vPosition);
        Grow(cBox, v.m_vPosition);
        if (bColors)
        {
            // The colour profiles run along the mesh's raw Y, limited to 0 to 1, and not along the
            // branch.
            const float t = std::clamp(src.m_vPosition.y, 0.0f, 1.0f);
            v.m_uiColor = PackColor(Clamp01(cColors.At(t)));
        }
        else if (nWindMode == 8)
            v.m_uiColor = PackColor(Clamp01(sPlace.m_vColor));
        else
            v.m_uiColor = 0xFFFFFFFFu;
    }
    SetBoundingBox(cBox);
    if (&rLevel == &m_sLod0)
        m_cPlacementSkin = M;
}

// ---- Levels of detail ------------------------------------------------------------------------------------

void CBranchMeshNode::SetLodCount(int32_t nCount)
{
    // Prepares empty levels which ComputeLod then fills one at a time.
    ResetLevels(m_sLod0, m_vLods, nCount);
    for (const std::unique_ptr<SBranchMeshLod>& pLevel : m_vLods)
        pLevel->m_bRemoved = false;
}

// Builds further level nLod, then decides whether it is shown. For a culled level 1 it also gives
// level 0 the positions it shrinks to. Level 0 has to be handled before level 1, because its own
// call runs ResetLodPositions over the same vertices.
void CBranchMeshNode::ComputeLod(int32_t nLod)
{
    SBranchMeshLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bCulled = pState != nullptr && pState->m_bRemoved;
    const int32_t k = GetLodStyle();
    // Level 0 counts as built if it has vertices and its first normal is not zero; without it no
    // further level is made.
    const bool bLevel0 =
        m_sLod0.m_cMesh.m_uiNumVertices > 0 && m_sLod0.m_cMesh.m_pVertices[0].m_vNormal.Length() > 0.0f;
    if (!bLevel0)
    {
        pLevel->m_bRemoved = true;
        return;
    }
    if (nLod > 0)
    {
        // The further levels change the builders' members; level 0's box, scale and count of cut-away
        // triangles are kept.
        const EyeBounds cBox = GetBoundingBox();
        const float fScale = m_fMeshScale;
        const EyeMatrix3 matStart = m_matStartFrame;
        const uint32_t uiCut = m_uiWeldCutCount;
        if (m_nMaterialId == 0 || m_nMeshId == 0 || m_nMeshId == -1)
        {
            EyeBounds cLevelBox;
            MakePlaceholderBox(pLevel->m_cMesh, m_fMeshScale, m_vecStart, m_matMesh, cLevelBox);
            pLevel->m_cWeld.Reset();
        }
        else if (m_pFollowedBranch != nullptr)
        {
            BuildFollowingMesh(*pLevel, x);
            if (GetValueBool(eWeldEnabled))
                Weld(*pLevel);
        }
        else
            BuildRigidMesh(*pLevel, nLod, x);
        // Restored after the build, so the upload, the overlays and later levels see the values of
        // level 0.
        SetBoundingBox(cBox);
        m_fMeshScale = fScale;
        m_matStartFrame = matStart;
        m_uiWeldCutCount = uiCut;
    }
    if (!bCulled)
    {
        pLevel->m_bRemoved = false;
        pLevel->m_cMesh.ResetLodPositions();
        pLevel->m_cWeld.ResetLodPositions();
        return;
    }
    pLevel->m_bRemoved = true;
    // Only the step from level 0 to a culled level 1 needs shrink targets, as there is no coarser
    // mesh to take over.
    if (nLod != 1 || m_sLod0.m_bRemoved)
        return;
    CSkin& M = m_sLod0.m_cMesh;
    for (uint32_t i = 0; i < M.m_uiNumVertices; ++i)
    {
        const float* r = M.m_pVertexExtras[i].m_afGeneratorData0;
        // Style 2 gives each vertex a default EyeVec3; the other styles use the reference the
        // builder stored, the start point for a rigid mesh or the spine point for a following one.
        M.m_pVertices[i].m_vLodPosition = k == 2 ? EyeVec3() : EyeVec3(r[0], r[1], r[2]);
    }
    // The weld skin follows along only for a mesh on a branch with level style 0; in other cases
    // its targets stay as they were.
    if (m_pFollowedBranch != nullptr && k == 0)
    {
        CSkin& W = m_sLod0.m_cWeld;
        for (uint32_t i = 0; i < W.m_uiNumVertices; ++i)
        {
            const float* r = W.m_pVertexExtras[i].m_afGeneratorData0;
            W.m_pVertices[i].m_vLodPosition = EyeVec3(r[0], r[1], r[2]);
        }
    }
}
