// The frond built from a mesh asset: the mesh's y axis runs along the frond, its x axis across it
// (negative x toward the positive rib), its z axis off the surface; every vertex is carried onto the
// frond's spine and ribs at its place, with the lighting shape and wind data of the flat frond.

#include "generators/frond/FrondNode.h"

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Lays a mesh, from an asset or a built-in card, along a frond's spine and ribs and shades it.
// BuildFrondLevel is the way in: it needs a finished spine, tries BuildMeshFrond when a mesh is
// set, falls back on the flat surface when that answers false, and applies the vertex edits last.
// BuildMeshFrond picks a mesh level, places and colours the vertices one by one, then adjusts the
// lighting and makes any separate back skin from the result. The place along the frond kept in the
// vertex extras is what ApplyFrondParentPuffiness later reads its curve with.
EyeVec3 Unit(const EyeVec3& v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}

// A box with every coordinate set and no maximum below its minimum.
bool IsUsableBox(const EyeBounds& cBox)
{
    // Equal limits are accepted, as a flat card has no depth in z.
    return cBox.IsValid() && cBox.vMin.x <= cBox.vMax.x && cBox.vMin.y <= cBox.vMax.y &&
           cBox.vMin.z <= cBox.vMax.z;
}

// The built-in card's grid: columns across, rows along (enough rows to follow a bent spine).
constexpr int c_nCardColumns = 5;
// Nine rows of five columns make 45 vertices and 32 cells, so 64 triangles.
constexpr int c_nCardRows = 9;
} // namespace

// The card is built on the first call and then shared by the fronds that use it, which is why it
// is handed out as const.
const SMeshInfo& CFrondNode::GetBuiltInFrondMesh()
{
    static const SMeshInfo s_sMesh = []
    {
        SMeshInfo sMesh;
        sMesh.m_strName = "Built-in frond";
        sMesh.m_vLods.resize(1);
        SMeshData& rLevel = sMesh.m_vLods.front();
        rLevel.m_cExtents.SetEmpty();
        for (int r = 0; r < c_nCardRows; ++r)
            for (int c = 0; c < c_nCardColumns; ++c)
            {
                // Both run from 0 to 1 inclusive: the last column and row give u = 1 and v = 1, at
                // position (0.5, 1, 0).
                const float u = static_cast<float>(c) / static_cast<float>(c_nCardColumns - 1);
                const float v = static_cast<float>(r) / static_cast<float>(c_nCardRows - 1);
                SMeshVertex sVertex;
                // Negative x lies toward the positive rib, where the flat surface starts its texture.
                sVertex.m_vPosition = EyeVec3(u - 0.5f, v, 0.0f);
                sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
                sVertex.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
                sVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
                sVertex.m_vTexCoords = EyeVec2(u, v);
                sVertex.m_vTexCoords2 = sVertex.m_vTexCoords;
                sVertex.m_vLightmapTexCoords = sVertex.m_vTexCoords;
                rLevel.m_vVertices.push_back(sVertex);
                rLevel.m_vVertexRadii.push_back(sVertex.m_vPosition.Length());
                rLevel.m_cExtents.Include(sVertex.m_vPosition);
            }
        rLevel.m_cOrigExtents = rLevel.m_cExtents;
        // Two triangles per cell, facing +z, and the same cell as one quad.
        for (int r = 0; r + 1 < c_nCardRows; ++r)
            for (int c = 0; c + 1 < c_nCardColumns; ++c)
            {
                // The first cell has a = 0 and n = 5: triangles 0, 1, 6 and 0, 6, 5, and the quad
                // 0, 1, 6, 5. The loops stop one row and one column early because a cell reaches
                // to the next of each.
                const uint32_t a = static_cast<uint32_t>(r * c_nCardColumns + c);
                const uint32_t n = static_cast<uint32_t>(c_nCardColumns);
                rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
                rLevel.m_vQuadIndices.insert(rLevel.m_vQuadIndices.end(), {a, a + 1, a + n + 1, a + n});
            }
        return sMesh;
    }();
    return s_sMesh;
}

const SMeshInfo* CFrondNode::GetFrondMesh() const
{
    // A null from here, for want of an id, a model, its assets or the mesh itself, makes
    // BuildMeshFrond give up and leaves the frond its flat surface. The built-in card is not
    // looked up this way.
    if (m_nMeshId <= 0)
        return nullptr;
    CTreeModel* pModel = m_pGenerator != nullptr ? m_pGenerator->GetTreeModel() : nullptr;
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    return pAssets != nullptr ? pAssets->GetMeshInfo(m_nMeshId) : nullptr;
}

int32_t CFrondNode::ChooseMeshLevel(const SMeshInfo& rMesh, float x) const
{
    const bool bParentsHidden = m_pGenerator != nullptr && m_pGenerator->m_bChildrenHidden;
    int32_t nLevel =
        ChooseFrondMeshLod(static_cast<int32_t>(rMesh.m_vLods.size()), GetCurveValue(eMeshResolution, 0.0f),
                           x, GetValueInt(eMeshIndex), bParentsHidden);
    // A level without vertices gives way to the next finer one.
    while (nLevel > 0 && rMesh.m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty())
        --nLevel;
    // Negative answers pass through the loop unchanged, and the caller tells -2 from the others.
    // Level 0 may still be empty; the caller tests for that as well.
    return nLevel;
}

// On false both skins are empty and no back side is marked, so the flat surface can be built into
// the same level. On true the front is finished, the bounding box is set, and the back skin is
// filled if the material has one.
bool CFrondNode::BuildMeshFrond(SFrondLodLevel& rLevel, int32_t /*nLod*/, float x)
{
    CSkin& rFront = rLevel.m_cFront;
    rFront.Reset();
    rLevel.m_cBack.Reset();
    m_bHasBackside = false;
    // Two points are the least that make a segment, and the last segment is indexed from N - 2
    // below.
    if (m_vSpinePoints.size() < 2)
        return false;
    const SMeshInfo* pMesh = m_nMeshId == c_nBuiltInMesh ? &GetBuiltInFrondMesh() : GetFrondMesh();
    if (pMesh == nullptr)
        return false;
    int32_t nLevel = m_nMeshId == c_nBuiltInMesh ? 0 : ChooseMeshLevel(*pMesh, GetCurveValue(eLodMesh, x));
    if (nLevel == -2)
    {
        // The mesh offers no level here: the built-in card stands in, for this node until its next
        // spine build.
        m_nMeshId = c_nBuiltInMesh;
        pMesh = &GetBuiltInFrondMesh();
        nLevel = 0;
    }
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= pMesh->m_vLods.size())
        return false;
    const SMeshData& rData = pMesh->m_vLods[static_cast<size_t>(nLevel)];
    // Two levels are measured: the full mesh's length places the vertices along the frond, so a
    // coarser level that is a little shorter is not stretched, while width and wind use the chosen
    // level's own box.
    const SMeshData& rFull = pMesh->m_vLods.front();
    if (!IsUsableBox(rData.m_cExtents) || !IsUsableBox(rFull.m_cExtents) || rData.m_vVertices.empty())
        return false;
    const float E0 = rFull.m_cExtents.vMax.y - rFull.m_cExtents.vMin.y;
    const float y0 = rData.m_cExtents.vMin.y;
    const float ey = rData.m_cExtents.vMax.y - y0;
    // The half width is measured from x = 0, not from the box's centre: a mesh from -1 to 3 has hw
    // = 3, and its left edge reaches a third of the way out on its rib.
    const float hw = std::max(std::fabs(rData.m_cExtents.vMax.x), std::fabs(rData.m_cExtents.vMin.x));
    // Both are divisors for the vertex places below.
    if (!(E0 > 0.0f) || !(hw > 0.0f))
        return false;

    CTreeModel* pModel = GetTreeModel();
    const int nWindMode = CTreeModel::GetWindMode(pModel);
    const bool bTwoSided = GetValueBool(eTwoSided);
    const uint32_t v = static_cast<uint32_t>(rData.m_vVertices.size());
    const uint32_t m = static_cast<uint32_t>(rData.m_vIndices.size());
    rFront.SetAnchor(m_vecStart, false);
    // Vertices get separate anchors on the spine further down, and ComputeLod shrinks a finer
    // level onto those.
    rFront.m_bKeepVertexAnchors = true;
    rFront.ResizeVertices(bTwoSided ? 2 * v : v);
    rFront.ResizeTriangleIndices(bTwoSided ? 2 * m : m);
    std::copy(rData.m_vIndices.begin(), rData.m_vIndices.end(), rFront.m_pIndices);
    // The second side is a full copy with its vertices from v on and its triangles wound the other
    // way: with v = 45, triangle 0, 1, 6 is repeated as 45, 51, 46.
    if (bTwoSided)
        for (uint32_t t = 0; t + 2 < m; t += 3)
        {
            rFront.m_pIndices[m + t] = v + rData.m_vIndices[t];
            rFront.m_pIndices[m + t + 1] = v + rData.m_vIndices[t + 2];
            rFront.m_pIndices[m + t + 2] = v + rData.m_vIndices[t + 1];
        }
    const uint32_t q = static_cast<uint32_t>(rData.m_vQuadIndices.size());
    if (pModel != nullptr && pModel->UseQuadsForMeshes() && q > 0)
    {
        rFront.ResizeQuadIndices(bTwoSided ? 2 * q : q);
        std::copy(rData.m_vQuadIndices.begin(), rData.m_vQuadIndices.end(), rFront.m_pQuadIndices);
        // Quads are read backwards for the same reason: 0, 1, 6, 5 becomes 50, 51, 46, 45 when v
        // is 45.
        if (bTwoSided)
            for (uint32_t j = 0; j + 3 < q; j += 4)
                for (uint32_t c = 0; c < 4; ++c)
                    rFront.m_pQuadIndices[q + j + c] = v + rData.m_vQuadIndices[j + 3 - c];
    }
    else
        rFront.ClearQuadIndices(false);
    // A flipped frond has its x mirrored below, which turns the triangles over, so the winding has
    // to change with it. This waits until both sides' indices are in place.
    if (m_bFlipped)
        rFront.FlipWinding();

    // Along the frond: the spine's length; its place of every vertex is y over the full mesh's length.
    const size_t N = m_vSpinePoints.size();
    const float L = m_vSpinePoints.back().m_fDistance - m_vSpinePoints.front().m_fDistance;
    const float fLastSegment = m_vSpinePoints[N - 1].m_fDistance - m_vSpinePoints[N - 2].m_fDistance;
    const float hs = GetValueFloat(eScaleHeight);
    const float fAlignment = GetValueFloat(eLightingAlignment);
    const float fSpread = GetValueFloat(eLightingSpread);
    int32_t nWeight = eWindAmount;
    int32_t nCross = eWindCross;
    int32_t nBoost = eWindBoost;
    // The records start as the mode-less ones and are replaced here to suit the wind mode; the
    // weight and the curves below must be read through these variables.
    GetWindRecords(nWindMode, nWeight, nCross, nBoost);
    const float W = GetValueFloat(nWeight);
    // Multiplying by 2 to the power -31 brings a 32-bit signed seed into -1 to 1: 1073741824 gives
    // 0.5.
    const float fSeedW = static_cast<float>(m_iPlacementSeed) * (1.0f / 2147483648.0f);
    const EyeVec3 vFirstZ = Unit(m_vSpinePoints.front().m_mOrientation.GetRow(2));

    // The colour sources of the vertices.
    SMeshColorSources sColors;
    sColors.m_bColors = pModel != nullptr && pModel->m_bComputeVertexColors;
    // Computed colours take precedence over the mode 8 colours; with neither, MeshVertexColor
    // answers plain white.
    sColors.m_bLumberyard = !sColors.m_bColors && nWindMode == 8;
    sColors.m_nWeight = nWeight;
    sColors.m_nCross = nCross;
    sColors.m_fWeight = W;
    sColors.m_bVisibleChildren = m_pGenerator != nullptr && !m_pGenerator->m_bChildrenHidden;
    sColors.m_bAdd = GetValueInt(eMeshStyle) == 1;
    sColors.m_fContribution = sColors.m_bColors ? GetValueFloat(eMeshContribution) : 0.0f;
    const int32_t anStyles[3] = {eRedStyle, eGreenStyle, eBlueStyle};
    const int32_t anValues[3] = {eRedValue, eGreenValue, eBlueValue};
    for (int c = 0; c < 3; ++c)
    {
        sColors.m_abOffset[c] = GetValueInt(anStyles[c]) == 1;
        sColors.m_afValue[c] = sColors.m_bColors ? GetValueFloat(anValues[c]) : 0.0f;
    }

    EyeBounds cBox;
    cBox.SetEmpty();
    const int nSides = bTwoSided ? 2 : 1;
    for (int s = 0; s < nSides; ++s)
    {
        const float g = s == 0 ? 1.0f : -1.0f;
        for (uint32_t i = 0; i < v; ++i)
        {
            const SMeshVertex& V = rData.m_vVertices[i];
            // In a mesh 4 units long, y = 3 gives u = 0.75. The value may fall below 0 or above 1,
            // since y is measured from the mesh's origin and not from the bottom of its box.
            const float u = V.m_vPosition.y / E0;
            // The spine segment under the vertex and the fraction along it.
            size_t a = 0;
            size_t b = 0;
            float f = 0.0f;
            if (u == 1.0f)
            {
                // The tip: the last point itself, with its own axis.
                a = N - 1;
                b = N - 1;
            }
            else if (u > 1.0f)
            {
                // Past the tip the frond runs on along its last segment, (u - 1) frond lengths beyond the
                // last point: the length is the frond's own (from its first point), so that the mesh keeps
                // its proportions wherever the frond starts on its parent.
                a = N - 2;
                b = N - 1;
                // With L = 10, a last segment of 2 and u = 1.1 the vertex belongs 1 unit past the
                // tip, and f = 1 + 0.1 * 10 / 2 = 1.5, half a segment further on. A last segment
                // without length would divide by zero, so f stays at 1.
                f = fLastSegment > 0.0f ? 1.0f + (u - 1.0f) * L / fLastSegment : 1.0f;
            }
            else if (u > 0.0f)
                for (size_t k = 0; k + 1 < N; ++k)
                {
                    const float p = m_vSpinePoints[k].m_fPercent;
                    const float r = m_vSpinePoints[k + 1].m_fPercent;
                    // Between points at 0.5 and 0.75, u = 0.6 gives f = 0.4. The search runs on
                    // after a hit, so a vertex exactly on an inner point takes the later segment
                    // with f = 0. Requiring p < r skips points that coincide and keeps the
                    // division valid; with no hit the first point stands for both ends.
                    if (p <= u && u <= r && p < r)
                    {
                        a = k;
                        b = k + 1;
                        f = (u - p) / (r - p);
                    }
                }
            const SFrondSpinePoint& rA = m_vSpinePoints[a];
            const SFrondSpinePoint& rB = m_vSpinePoints[b];
            const EyeVec3 za = Unit(rA.m_mOrientation.GetRow(2));
            const float xv = m_bFlipped ? -V.m_vPosition.x : V.m_vPosition.x;
            // The distance from the middle as a share of the half width: 0 on the spine, 1 at the
            // widest vertex.
            const float qx = std::fabs(xv) / hw;
            // These are copies, so sampling the ribs and shifting the places below does not alter
            // the spine shared by the other vertices.
            SSpinePoint Ra = rA;
            SSpinePoint Rb = rB;
            SampleFrondRib(Ra, xv < 0.0f ? rA.m_vRibPositive : rA.m_vRibNegative, qx, nWindMode);
            SampleFrondRib(Rb, xv < 0.0f ? rB.m_vRibPositive : rB.m_vRibNegative, qx, nWindMode);
            if (u < 0.0f)
            {
                // Before the first spine point the frond runs on along the first point's axis.
                Ra.m_vPosition += vFirstZ * (u * L);
                // Here a and b are both the first point, so both ends need the same shift: u =
                // -0.1 with L = 10 moves the vertex 1 unit back.
                Rb.m_vPosition += vFirstZ * (u * L);
            }
            SSpinePoint P;
            SSpinePoint::Interpolate(P, Ra, Rb, f, nWindMode);
            EyeMatrix3 F = P.m_mOrientation;
            F.RotateY(90.0f);
            if (xv >= 0.0f)
                F.RotateZ(180.0f);

            SSkinVertex& rVertex = rFront.m_pVertices[static_cast<uint32_t>(s) * v + i];
            SSkinVertexExtra& rExtra = rFront.m_pVertexExtras[static_cast<uint32_t>(s) * v + i];
            // On the second side g is -1: normal and tangent both reverse while the binormal
            // stays, which keeps the frame's handedness.
            rVertex.m_vNormal = F.TransformVector(V.m_vNormal * g);
            rVertex.m_vTangent = F.TransformVector(V.m_vTangent * g);
            rVertex.m_vBinormal = F.TransformVector(V.m_vBinormal);
            const EyeVec3 n = rVertex.m_vNormal;
            EyeVec3 n2 = n;
            // The normal is blended toward the spine's direction: a product of 0 leaves it alone,
            // and 1 replaces it.
            if (fAlignment != 0.0f)
                n2 = n2 + (za - n2) * (GetCurveValue(eLightingAlignment, u) * fAlignment);
            if (fSpread != 0.0f)
            {
                // This vector points outward from the middle on either half. The second side's
                // tangent was reversed above, so multiplying by g undoes that, and the factor qx
                // leaves the middle of the frond unspread.
                const EyeVec3 e = xv < 0.0f ? rVertex.m_vTangent * -1.0f : rVertex.m_vTangent;
                n2 = n2 + (e * g - n2) * (GetCurveValue(eLightingSpread, u) * qx * fSpread);
            }
            if (!(n2 == n))
            {
                // The frame is turned as a whole, not just the normal, so that binormal and
                // tangent keep their angles to it.
                EyeMatrix3 T(rVertex.m_vNormal, rVertex.m_vBinormal, rVertex.m_vTangent);
                RotateByVectorToVector(Unit(n2), n, T);
                rVertex.m_vNormal = T.GetRow(0);
                rVertex.m_vBinormal = T.GetRow(1);
                rVertex.m_vTangent = T.GetRow(2);
            }
            // The mirrored x reverses the tangent. It is turned here, after the spread has used it
            // in its earlier direction.
            if (m_bFlipped)
                rVertex.m_vTangent = rVertex.m_vTangent * -1.0f;
            // Mesh depth scales with the frond's length: L = 10, z = 0.02, a height of 1 and a
            // curve value of 1 lift the vertex 0.2 off the surface.
            rVertex.m_vPosition = P.m_vPosition + Unit(F.GetRow(2)) * (L * V.m_vPosition.z * hs *
                                                                       GetCurveValue(eScaleHeight, u));
            rVertex.m_fAmbientOcclusion = 1.0f;
            rVertex.m_fNormalW = 0.0f;
            rVertex.m_vTexCoords = V.m_vTexCoords;
            // The level-of-detail target starts at the vertex itself, so there is no movement
            // until ComputeLod gives it another.
            rVertex.m_vLodPosition = rVertex.m_vPosition;
            rVertex.m_fLodDataW = 1.0f;
            rVertex.m_fBinormalW = fSeedW;
            // These are the undivided words that PropagateGrowthStep scales at level 0.
            std::memcpy(&rVertex.m_sBranchWind, P.m_sBranchWind, sizeof(P.m_sBranchWind));
            // The anchor is the point of the spine line beside the vertex; past the tip f exceeds
            // 1 and the anchor runs on with it.
            rVertex.m_vAnchor = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * f;
            // The wind weight runs along the chosen level's own length, in mesh units.
            const float t = ey > 0.0f ? (V.m_vPosition.y - y0) / ey : 0.0f;
            // The place t differs from u when the mesh does not start at y = 0: for y from -1 to
            // 3, a vertex at y = 1 has t = 0.5 but u = 0.25.
            float cw = W * GetCurveValue(nWeight, t);
            if (nWindMode == c_nWindModeSdk)
            {
                // This mode stores one combined weight, held within 0 to 1. The other modes below
                // keep cross and boost apart from the plain weight and do not clamp.
                rVertex.m_vWindExtraXY = EyeVec2(
                    std::clamp(W * GetCurveValue(nBoost, t) + cw * GetCurveValue(nCross, qx), 0.0f, 1.0f),
                    0.0f);
                rVertex.m_fWindExtraZ = 0.0f;
            }
            else
            {
                // The sign tells the two halves apart: the half with negative x carries a negative
                // weight, in the cross part as well, while the boost keeps its own sign.
                if (xv < 0.0f)
                    cw = -cw;
                rVertex.m_vWindExtraXY = EyeVec2(QuantizeDirectionKey(za), cw * GetCurveValue(nCross, qx) +
                                                                               W * GetCurveValue(nBoost, t));
                rVertex.m_fWindExtraZ = cw;
            }
            rVertex.m_uiPickIndex = 0;
            const float fParentPercent =
                rA.m_fParentPercent + (rB.m_fParentPercent - rA.m_fParentPercent) * f;
            // The colour curves get u held within 0 to 1, although the vertex itself may lie
            // beyond either end.
            rVertex.m_uiColor =
                MeshVertexColor(sColors, std::clamp(u, 0.0f, 1.0f), qx, fParentPercent, V.m_vColor);
            rExtra.Reset();
            rExtra.m_vAmbientOcclusion = {0.0f, 0.0f, 1.0f, 1.0f};
            // A provisional bone: CollectExportBatches assigns the real ones, looking them up on a
            // parent with bones by the m_fBoneParameter stored below.
            rExtra.m_uiBoneId = 1;
            rExtra.m_vSpineRange = EyeVec2(1.0f, 0.0f);
            // ApplyFrondParentPuffiness reads this place back to sample its curve.
            rExtra.m_afGeneratorData0[0] = u;
            rExtra.m_afGeneratorData0[1] = 0.0f;
            rExtra.m_afGeneratorData0[2] = P.m_vOffset.x;
            rExtra.m_vAltCoords = EyeVec2(P.m_vOffset.y, P.m_vOffset.z);
            rExtra.m_fBoneParameter = rA.m_fParentPercent + (rB.m_fParentPercent - rA.m_fParentPercent) * f;
            // The second side repeats the first side's positions, so counting one side is enough
            // for the bounds.
            if (s == 0)
                cBox.Include(rVertex.m_vPosition);
        }
    }
    SetBoundingBox(cBox);

    // The lighting of the front first, so that a separate back side takes the finished frames with it.
    const float fSmooth = GetValueFloat(eLightingSmooth);
    // Smoothing comes before the other adjustments because it recomputes the normals and would
    // undo a turn already made to them.
    if (fSmooth != 0.0f)
        rFront.RecomputeNormals(fSmooth, m_bFlipped);
    ApplyFrondParentPuffiness(rFront);
    ApplyFrondLightingAdjustments(rLevel);
    float fSpacing = 0.0f;
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    m_nBackMaterialId = pAssets != nullptr ? pAssets->GetBackMaterial(m_nMaterialId, fSpacing) : -1;
    // Without assets the id is -1 and there is no back side. UploadGeometry and
    // CollectExportBatches test this flag before they use the id.
    m_bHasBackside = m_nBackMaterialId > 0;
    if (m_bHasBackside)
        rLevel.m_cBack.MakeBackside(rFront, fSpacing);
    return true;
}

// Turns each vertex frame toward the ray from a point on an ancestor through the vertex, by a
// share of the angle between that ray and the normal. An amount that is not positive, an empty
// spine or a missing ancestor point leaves the skin as it was.
void CFrondNode::ApplyFrondParentPuffiness(CSkin& rSkin)
{
    const float a = GetValueFloat(ePuffinessAmount);
    if (!(a > 0.0f) || m_vSpinePoints.empty())
        return;
    EyeVec3 P;
    if (!FindAncestorByDepthFraction(GetValueInt(ePuffinessAnchor), P, 0.0f, 0.0f))
        return;
    const float fNear = 0.001f * m_fMaxWidth;
    // The spine's first direction serves until a vertex lies far enough from the point to give one
    // of its own.
    EyeVec3 d = m_vSpinePoints.front().m_mOrientation.GetRow(2);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        const EyeVec3 e = v.m_vPosition - P;
        // A vertex too close to the point keeps the direction of the vertex before it.
        if (e.LengthSquared() >= fNear)
        {
            const float fLength = e.Length();
            d = fLength > 0.0f ? e * (1.0f / fLength) : e;
        }
        const EyeVec3 n = v.m_vNormal;
        EyeVec3 vAxis = n.Cross(d);
        const float fAxis = vAxis.Length();
        // A normal that already lies along the ray, or exactly against it, has no axis to turn
        // about and is left alone.
        if (!(fAxis > 0.0f))
            continue;
        vAxis = vAxis * (1.0f / fAxis);
        const float fLengths = n.Length() * d.Length();
        if (!(fLengths > 0.0f))
            continue;
        const float k = n.Dot(d) / fLengths;
        // Rounding can push the cosine slightly past 1 or -1, where acos would give NaN.
        const float fAngle = k >= 1.0f ? 0.0f : k <= -1.0f ? 3.14159265f : std::acos(k);
        const float fAlong =
            rSkin.m_pVertexExtras != nullptr ? rSkin.m_pVertexExtras[i].m_afGeneratorData0[0] : 0.0f;
        // With 90 degrees between normal and ray, a curve value of 1 and an amount of 0.5, the
        // turn is 45 degrees.
        const float fTurn = GetCurveValue(ePuffinessAmount, fAlong) * fAngle * a;
        if (fTurn == 0.0f)
            continue;
        // Right-handed about n x d: the normal turns toward d.
        const float c = std::cos(fTurn);
        const float s = std::sin(fTurn);
        // Rodrigues' rotation about a unit axis. Using it on the three vectors alike keeps the
        // frame rigid.
        auto Turn = [&vAxis, c, s](const EyeVec3& w)
        { return w * c + vAxis.Cross(w) * s + vAxis * (vAxis.Dot(w) * (1.0f - c)); };
        v.m_vNormal = Turn(v.m_vNormal);
        v.m_vBinormal = Turn(v.m_vBinormal);
        v.m_vTangent = Turn(v.m_vTangent);
    }
}

// Answers one of three colours: channels computed from the curves, the mode 8 wind colour, or
// opaque white. Here u runs along the frond and q outward from its middle.
uint32_t CFrondNode::MeshVertexColor(const SMeshColorSources& rSources, float u, float q,
                                     float fParentPercent, const EyeVec3& vMeshColor)
{
    // Adding 0.5 before the cast rounds to the nearest step, so 0.5 becomes 128. The clamp also
    // catches sums that went past 1.
    auto Byte = [](float v)
    { return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); };
    // Red takes the lowest byte and alpha is fixed at 255, so pure red packs to 0xFF0000FF.
    auto Pack = [&Byte](const float af[3])
    { return Byte(af[0]) | (Byte(af[1]) << 8) | (Byte(af[2]) << 16) | (255u << 24); };
    CNode* pParent = GetParentNode();
    if (rSources.m_bColors)
    {
        // The parent is asked for its colour just when a channel builds on it; otherwise the
        // offset is zero.
        const bool bAnyOffset = rSources.m_abOffset[0] || rSources.m_abOffset[1] || rSources.m_abOffset[2];
        const EyeVec3 vParent = bAnyOffset && pParent != nullptr
                                    ? pParent->GetReferencePoint(fParentPercent, m_nAnchorIndex, false)
                                    : EyeVec3();
        const float afParent[3] = {vParent.x, vParent.y, vParent.z};
        const int32_t anValues[3] = {eRedValue, eGreenValue, eBlueValue};
        const int32_t anCross[3] = {eRedCross, eGreenCross, eBlueCross};
        const float afMesh[3] = {vMeshColor.x, vMeshColor.y, vMeshColor.z};
        const float fMeshCurve = rSources.m_fContribution > 0.0f ? GetCurveValue(eMeshContribution, u) : 0.0f;
        float af[3];
        for (int c = 0; c < 3; ++c)
        {
            float v = (rSources.m_abOffset[c] ? afParent[c] : 0.0f) +
                      rSources.m_afValue[c] * GetCurveValue(anValues[c], u) * GetCurveValue(anCross[c], q);
            // The cap applies before the mesh colour comes in, so a parent and curve sum above 1
            // does not outweigh the mix.
            v = std::min(v, 1.0f);
            if (rSources.m_fContribution > 0.0f)
            {
                // With v = 0.6, a mesh colour of 0.2, a curve value of 1 and a contribution of
                // 0.5, adding gives 0.7 and blending gives 0.4.
                if (rSources.m_bAdd)
                    v += fMeshCurve * afMesh[c] * rSources.m_fContribution;
                else
                    v += (fMeshCurve * afMesh[c] - v) * rSources.m_fContribution;
            }
            af[c] = v;
        }
        return Pack(af);
    }
    if (rSources.m_bLumberyard)
    {
        const EyeVec3 vParent = pParent != nullptr
                                    ? pParent->GetReferencePoint(fParentPercent, m_nAnchorIndex, false)
                                    : EyeVec3();
        // Red holds the wind weight just when the generator's children are hidden; green and blue
        // are passed on from the parent in either case.
        const float fRed = rSources.m_bVisibleChildren
                               ? 0.0f
                               : rSources.m_fWeight * GetCurveValue(rSources.m_nWeight, u) *
                                     GetCurveValue(rSources.m_nCross, q);
        const float af[3] = {fRed, vParent.y, vParent.z};
        return Pack(af);
    }
    return 0xFFFFFFFFu;
}

// The spine must already be built for this level, as ComputePrepass and ComputeLod do before
// calling.
void CFrondNode::BuildFrondLevel(SFrondLodLevel& rLevel, int32_t nLod, float x)
{
    // A mesh whose level cannot be laid along the frond leaves it its flat surface.
    if (!(m_nMeshId != 0 && BuildMeshFrond(rLevel, nLod, x)))
        BuildFrondSurface(rLevel, nLod, x);
    // Fresh level 0 words are undivided, so the remembered divisor returns to 1. A lower level
    // must not reset it, because the words of level 0 are still divided then.
    if (nLod == 0)
        m_fWindScale = 1.0f;
    // The edits go on last, since building the level has just rewritten the vertices they move.
    ApplyFrondVertexEdits(rLevel, nLod);
}
