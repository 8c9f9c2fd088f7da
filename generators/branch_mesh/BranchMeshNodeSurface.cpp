// What a branch mesh offers the nodes that grow on it and the framework's queries: the triangle table of
// its placement surface, random surface points filtered by the child generator's masks, the mesh's
// anchors, and the surface area, size, colour, wind and bone at a child's place.

#include "generators/branch_mesh/BranchMeshNode.h"

#include "eye/RandomTable.h"
#include "generators/branch/BranchNode.h"
#include "generators/common/MeshAnchors.h"
#include "generators/mesh_detail/MeshDetailNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetMask.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/Placement.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Modulus for the random draws: it leaves 0 to 9998, so an index plus one stays within 1 to 9999,
// and only an index plus two can reach 10000, which TableAt wraps to entry 0.
constexpr uint32_t c_uiTable = 9999u;

// Table entries wrap from 9999 to 0.
float TableAt(uint32_t k)
{
    return g_afRandomTable[k % 10000u];
}

// The spine percent of the point of the spine polyline nearest to p (the first point's percent on a
// spine of one point, 0 on an empty one).
float PercentNearestOnSpine(const std::vector<SSpinePoint>& vSpine, const EyeVec3& p)
{
    if (vSpine.empty())
        return 0.0f;
    float fBest = FLT_MAX;
    float fPercent = vSpine.front().m_fPercent;
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        const EyeVec3& a = vSpine[i].m_vPosition;
        const EyeVec3 d = vSpine[i + 1].m_vPosition - a;
        const float fLength2 = d.Dot(d);
        // Projects p onto the segment and clamps to its ends. A segment of zero length takes t =
        // 0, which avoids a division by zero. For a = (0,0,0), d = (0,2,0) and p = (1,0.5,0), t is
        // 1 / 4 = 0.25, so percents 0.2 and 0.6 at the ends give 0.3.
        const float t = fLength2 > 0.0f ? std::clamp((p - a).Dot(d) / fLength2, 0.0f, 1.0f) : 0.0f;
        const float fDistance = (a + d * t - p).Length();
        // The strict comparison keeps the earlier segment on a tie, as when p is nearest to a
        // point shared by two segments.
        if (fDistance < fBest)
        {
            fBest = fDistance;
            fPercent = vSpine[i].m_fPercent + (vSpine[i + 1].m_fPercent - vSpine[i].m_fPercent) * t;
        }
    }
    return fPercent;
}

EyeVec3 Corner(const CSkin& rSkin, uint32_t uiIndex)
{
    return rSkin.m_pVertices[uiIndex].m_vPosition;
}
} // namespace

// ---- The surface table -------------------------------------------------------------------------------

void CBranchMeshNode::BuildSurfaceTable()
{
    // Cleared before the empty check, so that a skin without triangles leaves no entries of a
    // former skin behind and PlaceOnSurface refuses the placement.
    m_vTriangles.clear();
    const CSkin& S = m_cPlacementSkin;
    const uint32_t uiTriangles = S.m_uiNumIndices / 3;
    if (uiTriangles == 0)
        return;
    m_vTriangles.resize(uiTriangles);
    float m = 0.0f;
    for (uint32_t t = 0; t < uiTriangles; ++t)
    {
        const uint32_t* pI = S.m_pIndices + 3 * t;
        const EyeVec3 a = Corner(S, pI[0]), b = Corner(S, pI[1]), c = Corner(S, pI[2]);
        SBranchMeshTriangle& e = m_vTriangles[t];
        e.m_uiFirstIndex = 3 * t;
        // Half the length of the cross product of two edges. A degenerate triangle gets area 0 but
        // stays in the table.
        e.m_fArea = 0.5f * (b - a).Cross(c - a).Length();
        e.m_fRelativeArea = 0.0f;
        m = std::max(m, e.m_fArea);
    }
    // With only zero areas the relative areas stay 0 and nothing is divided by zero. Areas 2, 4
    // and 1 become 0.5, 1 and 0.25.
    if (m != 0.0f)
        for (SBranchMeshTriangle& e : m_vTriangles)
            e.m_fRelativeArea = e.m_fArea / m;
    // Largest first, so the running sum in PlaceOnSurface tends to reach its target early. The
    // stable sort keeps triangles of equal area in index order, which makes the pick repeatable
    // for the same skin; m_uiFirstIndex still leads back to the corners after the reordering.
    std::stable_sort(m_vTriangles.begin(), m_vTriangles.end(),
                     [](const SBranchMeshTriangle& a, const SBranchMeshTriangle& b)
                     { return a.m_fRelativeArea > b.m_fRelativeArea; });
}

// Picks a triangle in proportion to its area, then a point inside it, with table draws that depend
// only on a, b and c, so the same arguments give the same place on an unchanged mesh. The surface
// table must match m_cPlacementSkin, since its index offsets are used unchecked. When a mask
// rejects the point, rvPosition has already been written but rmatFrame has not.
bool CBranchMeshNode::PlaceOnSurface(float a, float b, uint32_t c, bool bAlign, CGenerator* pChild,
                                     EyeVec3& rvPosition, EyeMatrix3& rmatFrame)
{
    if (m_vTriangles.empty())
        return false;
    float T = 0.0f;
    for (const SBranchMeshTriangle& e : m_vTriangles)
        T += e.m_fArea;
    // The product goes through 64 bits because an input of 1.0 gives 2147483648, one more than a
    // signed 32-bit integer holds. An input of 0.5 gives 1073741824, whose remainder is 9208, so
    // entry 9209 is read below.
    const uint32_t i1 = static_cast<uint32_t>(static_cast<int64_t>(a * 2147483648.0) % c_uiTable);
    const uint32_t i2 = static_cast<uint32_t>(static_cast<int64_t>(b * 2147483648.0) % c_uiTable);
    const uint32_t i3 = c % c_uiTable;
    const float fSum = TableAt(i1 + 1) + TableAt(i2 + 1) + TableAt(i3 + 1);
    // Only the fraction of the summed draws counts: 0.7 + 0.6 + 0.4 = 1.7 picks the place 0.7 of
    // the way through the total area.
    const float fPick = (fSum - std::floor(fSum)) * T;
    // The last triangle stands in when the running sum never exceeds the pick, which happens when
    // all areas are 0 or when rounding brings the pick up to the total.
    const SBranchMeshTriangle* pTriangle = &m_vTriangles.back();
    float fRunning = 0.0f;
    for (const SBranchMeshTriangle& e : m_vTriangles)
    {
        fRunning += e.m_fArea;
        // The strict comparison passes over triangles of zero area. With areas 4, 2 and 1 and a
        // pick of 4.9, the sum goes 4, 6 and stops at the second triangle.
        if (fRunning > fPick)
        {
            pTriangle = &e;
            break;
        }
    }
    float w0 = TableAt(i2 + 1), w1 = TableAt(i2 + 2);
    // Two free weights cover a parallelogram; folding the far half back keeps the point inside the
    // triangle and the spread even. Draws 0.8 and 0.6 become 0.2 and 0.4, which leaves 0.4 for the
    // third corner.
    if (w0 + w1 > 1.0f)
    {
        w0 = 1.0f - w0;
        w1 = 1.0f - w1;
    }
    const float w2 = 1.0f - w0 - w1;
    const CSkin& S = m_cPlacementSkin;
    const uint32_t* pI = S.m_pIndices + pTriangle->m_uiFirstIndex;
    const EyeVec3 c0 = Corner(S, pI[0]), c1 = Corner(S, pI[1]), c2 = Corner(S, pI[2]);
    rvPosition = c0 * w0 + c1 * w1 + c2 * w2;

    // The child stands on the face: the mesh frame turned so that its third axis meets the face normal.
    EyeVec3 n = (c1 - c0).Cross(c2 - c0);
    const EyeVec3 Z = m_matMesh.GetRow(2);
    EyeMatrix3 F = m_matMesh;
    // A triangle without area has no normal, so the child then takes the mesh's frame unturned.
    if (n.Length() > 0.0f && Z.Length() > 0.0f)
    {
        n = n.Normalized();
        // Rounding can push the dot product of two unit vectors slightly outside -1 to 1, where
        // acos has no result.
        const float fCos = std::clamp(n.Dot(Z.Normalized()), -1.0f, 1.0f);
        const float fAngle = fCos <= -1.0f ? 180.0f : std::acos(fCos) * 180.0f / 3.14159265f;
        if (fAngle > 0.001f)
        {
            EyeVec3 vAxis = n.Cross(Z);
            // A normal exactly opposite to the mesh axis gives a zero cross product, so the half
            // turn needs another axis; the frame's first row serves.
            if (vAxis.Length() <= 0.0f)
                vAxis = m_matMesh.GetRow(0);
            // A negative angle about n x Z is the same turn as a positive one about Z x n, the
            // turn that leads from the axis to the normal.
            F.RotateAxisAngle(EyeAxisAngle{vAxis.Normalized(), -fAngle});
        }
    }
    F.Orthonormalize();
    // Without a generator there are no masks to pass and no alignment to apply, so the point is
    // accepted as it is.
    if (pChild != nullptr)
    {
        const EyeVec3 vNormal = S.m_pVertices[pI[0]].m_vNormal * w0 + S.m_pVertices[pI[1]].m_vNormal * w1 +
                                S.m_pVertices[pI[2]].m_vNormal * w2;
        const EyeVec2 vUv = S.m_pVertices[pI[0]].m_vTexCoords * w0 + S.m_pVertices[pI[1]].m_vTexCoords * w1 +
                            S.m_pVertices[pI[2]].m_vTexCoords * w2;
        if (!PassesSurfaceMasks(pChild, rvPosition, vNormal, vUv, i2 + 1))
            return false;
        // Mesh alignment: the child's frame rolled about its up axis toward the generator's alignment
        // vector, taken from the surface frame at the point; the latest such placement shows as the node's
        // debug frame.
        EyeVec3 vTarget;
        if (bAlign && pChild->HasMeshAlignment())
        {
            // Blends a vector field of the three corners with the same weights as the position, so
            // the surface frame belongs to the chosen point and not to a corner.
            const auto Mix = [&](EyeVec3 SSkinVertex::*pField)
            {
                return S.m_pVertices[pI[0]].*pField * w0 + S.m_pVertices[pI[1]].*pField * w1 +
                       S.m_pVertices[pI[2]].*pField * w2;
            };
            // When the generator yields no vector, the face frame F is kept and the debug lines
            // stay as they were.
            if (pChild->GetMeshAlignmentVector(vTarget, vNormal, Mix(&SSkinVertex::m_vBinormal),
                                               Mix(&SSkinVertex::m_vTangent), m_matStartFrame))
            {
                RollFrameTowardVector(vTarget, F.GetRow(1), F.GetRow(2), F);
                F.Orthonormalize();
                RecordAlignmentFrame(rvPosition, vTarget, F);
            }
        }
    }
    rmatFrame = F;
    return true;
}

void CBranchMeshNode::RecordAlignmentFrame(const EyeVec3& vPosition, const EyeVec3& vTarget,
                                           const EyeMatrix3& matFrame)
{
    // The alignment vector in yellow, the frame's side and up axes in red and green, a tenth of the mesh
    // long.
    const float fLength = std::max(m_fMeshScale, 1e-3f) * 0.1f;
    static const float c_afYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    static const float c_afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const float c_afGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // A zero vector is kept as it is and draws a line of no length.
    const EyeVec3 vAlong = vTarget.Length() > 0.0f ? vTarget.Normalized() : vTarget;
    // The lock spans the clearing and all three additions, so two placements recorded at once
    // cannot mix their lines.
    std::lock_guard<std::mutex> cLock(m_mtxDebug);
    m_sDebug.ClearLines();
    m_sDebug.AddLine(vPosition, vPosition + vAlong * fLength, c_afYellow);
    m_sDebug.AddLine(vPosition, vPosition + matFrame.GetRow(1) * fLength, c_afRed);
    m_sDebug.AddLine(vPosition, vPosition + matFrame.GetRow(2) * fLength, c_afGreen);
}

// A point has to satisfy every mask that can be resolved; the first failure ends the test. The
// draws follow from uiStream alone, so a repeated placement meets the same outcome while the masks
// stay unchanged.
bool CBranchMeshNode::PassesSurfaceMasks(CGenerator* pChild, const EyeVec3& vPosition, const EyeVec3& vNormal,
                                         const EyeVec2& vUv, uint32_t uiStream)
{
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const auto pfnGetMask = GetModelServiceFactories().m_pfnGetMask;
    // Without assets or a way to look masks up there is nothing to test against, and the point is
    // let through.
    if (pAssets == nullptr || pfnGetMask == nullptr)
        return true;
    std::vector<int32_t> vMasks;
    pChild->GetMaskIndices(vMasks);
    for (int32_t nId : vMasks)
    {
        const SAssetMask* pMask = pfnGetMask(pAssets, nId);
        // An unresolved mask is skipped before the stream advances, so it uses up no draw and the
        // masks after it read the entries they would read without it.
        if (pMask == nullptr)
            continue;
        // Every mask draws once from the placement's stream, whichever test it runs.
        uiStream = (uiStream + 1) % 10000u;
        const float r = TableAt(uiStream);
        bool bRaw = false;
        switch (pMask->m_eType)
        {
        case 0:
            bRaw = PassesMaskHeight(vPosition, vNormal, *pMask, r);
            break;
        case 1:
        {
            // The point's own texture coordinates inside the window, widened by the fuzziness.
            const float f = pMask->m_fFuzziness * r;
            // With a window of 0.25 to 0.75, fuzziness 0.2 and a draw of 0.5, f is 0.1 and
            // coordinates from 0.15 to 0.85 pass.
            bRaw = pMask->m_fMinU - f <= vUv.x && vUv.x <= pMask->m_fMaxU + f &&
                   pMask->m_fMinV - f <= vUv.y && vUv.y <= pMask->m_fMaxV + f;
            break;
        }
        case 2:
        {
            const auto pfnSample = GetModelServiceFactories().m_pfnSampleMask;
            const float m = pfnSample != nullptr ? pfnSample(*pMask, vUv.x, vUv.y) : 0.0f;
            // The sample has to exceed a threshold that the draw moves around 0.5: fuzziness 0.2
            // and a draw of 0.25 give 0.2 * -0.5 + 0.5 = 0.4. Without a sampler the value compared
            // is 0.
            bRaw = m > pMask->m_fFuzziness * (2.0f * r - 1.0f) + 0.5f;
            break;
        }
        // An unknown type leaves bRaw false, so an ordinary mask rejects the point and an
        // exclusive one accepts it.
        default:
            break;
        }
        // An exclusive mask turns the result round: equal values mean either an ordinary mask that
        // failed or an exclusive one that matched.
        if (bRaw == pMask->m_bExclusive)
            return false;
    }
    return true;
}

// Requires both the height along the mesh's axis and the slope of the surface to lie in the mask's
// windows, with one draw r disturbing both. A false result is still subject to the caller's
// exclusive flag, so an exclusive mask accepts a point for which no height can be measured.
bool CBranchMeshNode::PassesMaskHeight(const EyeVec3& vPosition, const EyeVec3& vNormal,
                                       const SAssetMask& rMask, float r) const
{
    EyeVec3 Z = m_matMesh.GetRow(2);
    if (Z.Length() <= 0.0f)
        return false;
    Z = Z.Normalized();
    // Signed distance from the mesh's start along its unit axis; points behind the start get
    // negative heights.
    const auto Height = [&](const EyeVec3& p) { return (p - m_vecStart).Dot(Z); };
    // The rigid build's height range; a mesh along a branch keeps none, and its placed surface's stands in.
    float fMin = m_fMinHeight, fMax = m_fMaxHeight;
    // An inverted range marks heights that were not kept. The loop widens from the stored values,
    // so these have to start far apart, as FLT_MAX and -FLT_MAX do, for the result to be the
    // surface's own range.
    if (!(fMin <= fMax))
        for (uint32_t i = 0; i < m_cPlacementSkin.m_uiNumVertices; ++i)
        {
            const float h = Height(m_cPlacementSkin.m_pVertices[i].m_vPosition);
            fMin = std::min(fMin, h);
            fMax = std::max(fMax, h);
        }
    // Still inverted when the placement skin has no vertices, so no height can be judged.
    if (!(fMin <= fMax))
        return false;
    // Maps a draw of 0 to 1 onto minus to plus the fuzziness: a draw of 0.75 with fuzziness 0.2
    // gives 0.1.
    const float d = rMask.m_fFuzziness * (2.0f * r - 1.0f);
    float lo = 0.0f, hi = 0.0f, fWidth = 0.0f;
    if (rMask.m_bUseRelative)
    {
        const float fRange = fMax - fMin;
        // Relative elevations are fractions of the mesh's height range and may come in either
        // order. For heights 2 to 10, elevations 0.25 and 0.5 give a window of 4 to 6.
        lo = fMin + fRange * std::min(rMask.m_fMinElevation, rMask.m_fMaxElevation);
        hi = fMin + fRange * std::max(rMask.m_fMinElevation, rMask.m_fMaxElevation);
        fWidth = fRange;
    }
    else
    {
        lo = std::min(rMask.m_fAbsMinElevation, rMask.m_fAbsMaxElevation);
        hi = std::max(rMask.m_fAbsMinElevation, rMask.m_fAbsMaxElevation);
        // An absolute window scales its disturbance by its own width, where a relative one uses
        // the whole height of the mesh.
        fWidth = hi - lo;
    }
    // The height itself is shifted, not the window widened: with d = 0.1 and a width of 8, a point
    // at 5.5 counts as 6.3 and falls out of a window of 4 to 6.
    const float h = Height(vPosition) + d * fWidth;
    if (h < lo || h > hi)
        return false;
    // 0 where the surface faces along the mesh's axis, 1 where it faces against it.
    const EyeVec3 n = vNormal.Length() > 0.0f ? vNormal.Normalized() : vNormal;
    const float f = 0.5f * (1.0f - n.Dot(Z));
    // The slope window, unlike the height, is widened on both sides whatever the sign of d, and
    // then kept within 0 to 1.
    return std::max(rMask.m_fMinSlope - std::fabs(d), 0.0f) <= f &&
           f <= std::min(rMask.m_fMaxSlope + std::fabs(d), 1.0f);
}

// The position comes from the built skin, so it follows the mesh as bent and scaled, while the
// anchor's own frame comes from the asset's corners and is then carried into place. Both index
// lists must therefore describe the same level with matching triangles.
bool CBranchMeshNode::GetAnchorPoint(int32_t nAnchor, EyeVec3& rvPosition, EyeMatrix3& rmatFrame)
{
    const SMeshInfo* pMesh = GetMeshInfo();
    const CSkin& M = m_sLod0.m_cMesh;
    if (!m_bValidPosition || M.m_uiNumVertices == 0 || pMesh == nullptr)
        return false;
    const int32_t g = ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, 0.0f));
    if (g < 0 || static_cast<size_t>(g) >= pMesh->m_vLods.size())
        return false;
    const SMeshData& rLevel = pMesh->m_vLods[static_cast<size_t>(g)];
    // Message 69 is raised where the anchor's index or its triangle does not fit the mesh; a
    // missing mesh or level fails silently.
    if (nAnchor < 0 || static_cast<size_t>(nAnchor) >= rLevel.m_vAnchors.size())
    {
        AddMessage(69);
        return false;
    }
    const SMeshAnchor a = ReadMeshAnchor(rLevel.m_vAnchors[static_cast<size_t>(nAnchor)]);
    // The anchor's triangle, in the built skin and in the asset level it was built from.
    const size_t t = static_cast<size_t>(std::max(a.m_nTriangle, 0));
    if (t + 2 >= M.m_uiNumIndices || t + 2 >= rLevel.m_vIndices.size())
    {
        AddMessage(69);
        return false;
    }
    EyeVec3 avOwn[3];
    for (size_t k = 0; k < 3; ++k)
    {
        const uint32_t i = rLevel.m_vIndices[t + k];
        // Checks the corner in the asset and in the built skin, because both are read below.
        if (i >= rLevel.m_vVertices.size() || M.m_pIndices[t + k] >= M.m_uiNumVertices)
        {
            AddMessage(69);
            return false;
        }
        avOwn[k] = rLevel.m_vVertices[i].m_vPosition;
    }
    const float* w = a.m_afPoint;
    const EyeVec3 vPosition = M.m_pVertices[M.m_pIndices[t]].m_vPosition * w[0] +
                              M.m_pVertices[M.m_pIndices[t + 1]].m_vPosition * w[1] +
                              M.m_pVertices[M.m_pIndices[t + 2]].m_vPosition * w[2];

    // The frame the anchor's own frame (in the mesh's coordinates) is carried by: the mesh's turn for a
    // rigid mesh, the spine's frame at the anchor's height for one along a branch.
    EyeMatrix3 F = m_matMesh;
    bool bResult = true;
    if (m_pFollowedBranch != nullptr)
    {
        const std::vector<SSpinePoint>* pSpine = GetFollowedSpine();
        const float fRange = rLevel.m_cExtents.vMax.y - rLevel.m_cExtents.vMin.y;
        SSpinePlace sPlace;
        // Without a spine the result is false, yet the position and a frame based on the mesh's
        // turn are still written.
        if (pSpine == nullptr || pSpine->empty())
            bResult = false;
        else if (fRange > 0.0f)
        {
            const float y = avOwn[0].y * w[0] + avOwn[1].y * w[1] + avOwn[2].y * w[2];
            // Carries the anchor's height in the asset over to a distance along the spine. With
            // extents of 0 to 4, an anchor at height 1, scale 8 and a deform start of 2, D is 1 /
            // 4 * 8 + 2 = 4.
            const float D = (y - rLevel.m_cExtents.vMin.y) / fRange * m_fMeshScale + m_fDeformStart;
            // A distance before the spine's start, or one for which no place is found, keeps the
            // mesh's turn and is no failure.
            if (D >= 0.0f && FindSpinePlace(*pSpine, D, CTreeModel::GetWindMode(GetTreeModel()), sPlace))
                F = sPlace.m_matFrame;
        }
    }
    const EyeMatrix3 A = MeshAnchorFrameFromCorners(avOwn[0], avOwn[1], avOwn[2], a, false, 0.0f);
    EyeMatrix3 matFrame;
    // Each row of the anchor's frame is a mix of F's rows, which re-expresses it from the mesh's
    // coordinates in the directions F gives them.
    for (int r = 0; r < 3; ++r)
        matFrame.SetRow(r, F.GetRow(0) * A(r, 0) + F.GetRow(1) * A(r, 1) + F.GetRow(2) * A(r, 2));
    matFrame.Orthonormalize();
    rvPosition = vPosition;
    rmatFrame = matFrame;
    return bResult;
}

// An anchor index of -1 asks for a random surface point, other values for that anchor. The results
// are collected in locals, so a refused child leaves the caller's outputs untouched; the radius is
// not written even on success.
bool CBranchMeshNode::AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                                  EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                                  float& /*rfRadius*/, void* /*pContext*/, uint32_t uiSeedId,
                                  CGenerator* pGenerator, bool bFlag)
{
    if (!m_bValidPosition)
        return false;
    EyeVec3 vPosition;
    EyeMatrix3 matFrame;
    const bool bPlaced = nAnchorIndex == -1 ? PlaceOnSurface(fPercent, fAngle, uiSeedId, bFlag, pGenerator,
                                                             vPosition, matFrame)
                                            : GetAnchorPoint(nAnchorIndex, vPosition, matFrame);
    if (!bPlaced)
        return false;
    rvPosition = vPosition;
    rmatStartFrame = matFrame;
    rmatAttachFrame = matFrame;
    // The straight distance from the mesh's start, not a length measured along the followed
    // branch.
    rfPathValue = (vPosition - m_vecStart).Length();
    return true;
}

bool CBranchMeshNode::ProvidesChildPlacements(size_t /*nCountSoFar*/)
{
    return m_bHasAnchors;
}

void CBranchMeshNode::GenerateChildPlacements(std::vector<SPlacement>& vPlacements,
                                              CGenerator* pChildGenerator, uint32_t nSeedAddend, float fFirst,
                                              float fLast, int32_t nAnchors)
{
    const SMeshInfo* pMesh = GetMeshInfo();
    if (!m_bValidPosition || m_sLod0.m_cMesh.m_uiNumVertices == 0 || pMesh == nullptr)
        return;
    // The level is chosen by the same curve value as in GetAnchorPoint, so an anchor index from
    // this list names the same anchor there.
    const int32_t g = ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, 0.0f));
    if (g < 0 || static_cast<size_t>(g) >= pMesh->m_vLods.size())
        return;
    AppendMeshAnchorPlacements(this, pMesh->m_vLods[static_cast<size_t>(g)].m_vAnchors, pChildGenerator,
                               nSeedAddend, fFirst, fLast, nAnchors, vPlacements);
}

// ---- Queries -------------------------------------------------------------------------------------------

float CBranchMeshNode::GetSurfaceArea()
{
    return m_sLod0.m_cMesh.ComputeSurfaceArea();
}

float CBranchMeshNode::GetLength()
{
    const EyeBounds& b = GetBoundingBox();
    // A box that no point has entered still holds its FLT_MAX limits, and their difference would
    // be no usable size.
    if (b.vMin.x == FLT_MAX || b.vMax.x == -FLT_MAX || b.vMax.x < b.vMin.x)
        return 0.0f;
    const EyeVec3 d = b.vMax - b.vMin;
    // The longest side of the box stands for the length: a box of 1 x 5 x 2 gives 5.
    return std::max({d.x, d.y, d.z});
}

// Returns a colour, not a position: x, y and z hold the three channels. Black is the answer
// whenever the mesh, level, anchor or triangle cannot be found.
EyeVec3 CBranchMeshNode::GetReferencePoint(float /*fPosition*/, int32_t nAnchor, bool /*bFromExtension*/,
                                           const EyeVec3* pPoint)
{
    CSkin& M = m_sLod0.m_cMesh;
    if (nAnchor >= 0)
    {
        const SMeshInfo* pMesh = GetMeshInfo();
        if (!m_bValidPosition || M.m_uiNumVertices == 0 || pMesh == nullptr)
            return EyeVec3();
        const int32_t g = ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, 0.0f));
        if (g < 0 || static_cast<size_t>(g) >= pMesh->m_vLods.size())
            return EyeVec3();
        const std::vector<TMeshAnchorRecord>& vAnchors = pMesh->m_vLods[static_cast<size_t>(g)].m_vAnchors;
        if (static_cast<size_t>(nAnchor) >= vAnchors.size())
        {
            AddMessage(69);
            return EyeVec3();
        }
        EyeVec3 vColor;
        return ComputeMeshAnchorColor(M, ReadMeshAnchor(vAnchors[static_cast<size_t>(nAnchor)]), false,
                                      vColor)
                   ? vColor
                   : EyeVec3();
    }
    if (M.m_uiNumIndices < 3)
        return EyeVec3();
    // The colour of the mesh where it is closest to the asking child's point (the mesh's start when the
    // child gives none).
    EyeVec3 vClosest;
    float fDistance = 0.0f;
    // The result is used as an offset into the index list, and a negative one means that no
    // triangle was found.
    const int32_t nFirst =
        M.FindClosestTriangle(pPoint != nullptr ? *pPoint : m_vecStart, vClosest, fDistance, true);
    if (nFirst < 0)
        return EyeVec3();
    const uint32_t* pI = M.m_pIndices + nFirst;
    // The colour is that of the triangle's first corner, not a blend at the closest point.
    const uint32_t c = M.m_pVertices[pI[0]].m_uiColor;
    // The lowest byte goes to x and the top byte is ignored: 0x00FF8000 gives 0, 128 / 255 = 0.502
    // and 1.
    return EyeVec3(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                   static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
}

void CBranchMeshNode::GetBranchWind(SBranchWindBlock& rBlock, float /*fPosition*/, int32_t nAnchor,
                                    int32_t& rnLevel)
{
    SBranchWind sDefault;
    DefaultBranchWind(sDefault, CTreeModel::GetWindMode(GetTreeModel()));
    // The defaults are written first, so each early return below leaves a complete block.
    std::copy(std::begin(sDefault.m_afWords), std::end(sDefault.m_afWords), rBlock.m_afValues);
    const CSkin& M = m_sLod0.m_cMesh;
    const SMeshInfo* pMesh = GetMeshInfo();
    if (!m_bValidPosition || M.m_uiNumVertices == 0 || pMesh == nullptr)
        return;
    // A child without an anchor takes the wind of the mesh's first vertex, and rnLevel then keeps
    // the caller's value.
    uint32_t uiVertex = 0;
    if (nAnchor >= 0)
    {
        const int32_t g = ChooseMeshLod(pMesh, GetCurveValue(eLodMeshIndex, 0.0f));
        if (g < 0 || static_cast<size_t>(g) >= pMesh->m_vLods.size())
            return;
        const std::vector<TMeshAnchorRecord>& vAnchors = pMesh->m_vLods[static_cast<size_t>(g)].m_vAnchors;
        if (static_cast<size_t>(nAnchor) >= vAnchors.size())
        {
            AddMessage(69);
            return;
        }
        const SMeshAnchor sAnchor = ReadMeshAnchor(vAnchors[static_cast<size_t>(nAnchor)]);
        if (sAnchor.m_nTriangle < 0 || static_cast<uint32_t>(sAnchor.m_nTriangle) >= M.m_uiNumIndices)
            return;
        // Only the first corner of the anchor's triangle is read; the wind is not blended across
        // the three.
        uiVertex = M.m_pIndices[sAnchor.m_nTriangle];
        CNode* pParent = GetParentNode();
        // The level is that of this mesh's parent, with a negative level or a missing parent
        // counted as 0.
        rnLevel = pParent != nullptr ? std::max(pParent->GetWindLevel(), 0) : 0;
    }
    std::copy(std::begin(M.m_pVertices[uiVertex].m_sBranchWind.m_afWords),
              std::end(M.m_pVertices[uiVertex].m_sBranchWind.m_afWords), rBlock.m_afValues);
}

int32_t CBranchMeshNode::FindSpinePointAt(float fPosition, uint32_t uiSeedId)
{
    if (m_pFollowedBranch != nullptr)
        return m_pFollowedBranch->FindSpinePointAt(fPosition, uiSeedId);
    CNode* pParent = GetParentNode();
    // A mesh that follows no branch has no spine of its own to search, so the parent is asked for
    // the point where this mesh starts, with this mesh's percent and seed in place of the
    // caller's.
    return pParent != nullptr ? pParent->FindSpinePointAt(GetEffectiveStartPercent(), m_uiSeedId) : 0;
}

float CBranchMeshNode::GetMeshAttachRadius()
{
    const EyeBounds& b = GetBoundingBox();
    if (b.vMin.x == FLT_MAX || b.vMax.x == -FLT_MAX || b.vMax.x < b.vMin.x)
        return 0.0f;
    const EyeVec3 d = b.vMax - b.vMin;
    // A quarter of the shortest side, which is half of that side's half-width: a box of 1 x 5 x 2
    // gives 0.25.
    return 0.25f * std::min({d.x, d.y, d.z});
}

bool CBranchMeshNode::FindSpinePositionNear(const EyeVec3& /*vPoint*/, float& rfFraction, float& rfAngle,
                                            int32_t& /*rnPart*/, const EyeVec3& /*vFirstPlane*/,
                                            const EyeVec3& /*vSecondPlane*/, const EyeVec3& /*vRayDirection*/)
{
    // Reports success at fraction and angle 0 for whatever point is asked about; rnPart is left as
    // it was.
    rfFraction = 0.0f;
    rfAngle = 0.0f;
    return true;
}

// ---- Skeleton pass -------------------------------------------------------------------------------------

void CBranchMeshNode::PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag)
{
    // A hidden generator ends the pass here, so the children get no step through this node either.
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return;
    auto* pBranch = dynamic_cast<CBranchNode*>(m_pFollowedBranch);
    // The general handling applies when the mesh follows no CBranchNode, when node updates are
    // skipped, or when the generator wants no bones below it.
    if (pBranch == nullptr ||
        (m_pGenerator != nullptr && (m_pGenerator->m_bSkipNodeUpdates || !m_pGenerator->m_bBonesBelow)))
    {
        CNode::PropagateGrowthStep(pGrowthContext, fTime, bFlag);
        return;
    }
    // The mesh is bent along the followed branch: each child hangs from that branch's bone where the
    // child starts along it (a child's start percent on the mesh surface is a random number, not a place
    // along the branch), a stitch (which joins the mesh's top) from the bone at the branch's end.
    SBone* pIncoming = static_cast<SBone*>(pGrowthContext);
    const std::vector<SSpinePoint>* pSpine = GetFollowedSpine();
    for (EyeDisplayObject* pChild : GetChildren())
    {
        // The node check has to come before the static_cast, which does not test the type itself.
        if (pChild == nullptr || !pChild->IsNode())
            continue;
        CNode* pNode = static_cast<CNode*>(pChild);
        // Uses the child's start position, so that has to be up to date before this pass. The
        // child's own percent is used only when no spine is available.
        const float b = pNode->IsStitchKind() ? 1.0f
                        : pSpine != nullptr   ? PercentNearestOnSpine(*pSpine, pNode->m_vecStart)
                                              : pNode->GetEffectiveStartPercent();
        // The incoming bone is handed to the lookup, and the child receives the bone the lookup
        // returns, so children of one mesh can hang from different bones.
        pNode->PropagateGrowthStep(pBranch->GetBoneAtPercent(b, pIncoming), fTime, bFlag);
    }
}
