// The flat frond surface: a grid of one row per frond spine point, running across the frond from the
// tip of the positive rib through the spine to the tip of the negative rib, with the lighting shape of
// its normals, the wind data of the active wind mode, vertex colours, texture coordinates, triangles
// (and quads), both faces of a two-sided frond, the separate back side and the lighting adjustments.
// Also the choice of a mesh level.

#include "generators/frond/FrondNode.h"

#include "assets/Assets.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// A vector of zero length comes back unchanged, so no division by zero happens; callers can't rely
// on the result having length 1.
EyeVec3 SurfaceUnit(const EyeVec3& v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}

// The unit Z axis of a spine point packed into one float, two decimal digits per component.
float PackDirection(const EyeVec3& z)
{
    // x fills the whole part, y the first two decimals and z the next two. The factor 0.99 keeps y
    // and z at 99 or less (1.99 * 50 = 99.5, floored), so neither carries into the digits above
    // it; x may reach 100 because nothing sits above it. The axis (0, 0, 1) gives 50 + 0.50 +
    // 0.0099 = 50.5099.
    return std::floor((z.y * 0.99f + 1.0f) * 0.5f * 100.0f) / 100.0f +
           std::floor((z.x + 1.0f) * 0.5f * 100.0f) +
           std::floor((z.z * 0.99f + 1.0f) * 0.5f * 100.0f) / 10000.0f;
}

// Red lands in the lowest byte and the top byte, alpha, is 255 whatever the input. Each channel is
// clamped before the conversion, so sums above 1 saturate instead of spilling into the next byte;
// 0.5 becomes 128.
uint32_t PackColor(float r, float g, float b)
{
    auto Byte = [](float f)
    { return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f)); };
    return Byte(r) | (Byte(g) << 8) | (Byte(b) << 16) | (255u << 24);
}

// Turns normal, binormal and tangent together by the rotation that carries vFrom onto vTo.
void TurnFrame(const EyeVec3& vFrom, const EyeVec3& vTo, SSkinVertex& rVertex)
{
    // The three vectors become the rows of one matrix, so a single rotation turns them all and
    // they must be read back in the same row order.
    EyeMatrix3 M(rVertex.m_vNormal, rVertex.m_vBinormal, rVertex.m_vTangent);
    RotateByVectorToVector(vTo, vFrom, M);
    rVertex.m_vNormal = M.GetRow(0);
    rVertex.m_vBinormal = M.GetRow(1);
    rVertex.m_vTangent = M.GetRow(2);
}
} // namespace

// Returns a level from 0 to nLevels - 1, or -2 when no level is to be used. With 4 levels, c = 1,
// x = 0.5 and k = 1, the scaled place is 0.5 * 3 = 1.5, adding 0.25 and truncating gives 1, and
// the shift makes it level 2.
int32_t CFrondNode::ChooseFrondMeshLod(int32_t nLevels, float c, float x, int32_t k, bool bParentsHidden)
{
    if (nLevels < 1)
        return -2;
    // A resolution of zero drops the mesh only while the parents are hidden too. With visible
    // parents fCoarse becomes 0 and the choice starts from level 0.
    if (c <= 0.0f && bParentsHidden)
        return -2;
    // One rule for every level count: x is the "Dynamic LOD:Mesh" curve's value, falling from 1 (full
    // detail, the curve's default everywhere) to 0 (the lowest); scaled by the resolution it runs from
    // level 0 to the last level, then the node's index shifts it.
    const int32_t nLast = nLevels - 1;
    const float fCoarse = std::clamp(c, 0.0f, 1.0f) * (1.0f - std::clamp(x, 0.0f, 1.0f));
    // The 0.25 moves the step to the next level to a fraction of 0.75. The shift k comes after
    // truncation and may push the index outside the range in either direction, hence the clamp
    // below.
    const int32_t nIndex = static_cast<int32_t>(fCoarse * static_cast<float>(nLast) + 0.25f) + k;
    return std::clamp(nIndex, 0, nLast);
}

// Rebuilds both skins of one level from m_vSpinePoints, which must already be filled, as must
// m_fMaxWidth. Vertices come first, then the indices that refer to them, then the back side, and
// last the changes to the finished normals. An empty spine leaves both skins reset and
// m_bHasBackside false, while m_nBackMaterialId and the bounding box keep their earlier values.
void CFrondNode::BuildFrondSurface(SFrondLodLevel& rLevel, int32_t /*nLod*/, float x)
{
    CSkin& rFront = rLevel.m_cFront;
    rFront.Reset();
    rLevel.m_cBack.Reset();
    m_bHasBackside = false;
    if (m_vSpinePoints.empty())
        return;
    CTreeModel* pModel = GetTreeModel();
    const int nWindMode = CTreeModel::GetWindMode(pModel);
    rFront.SetAnchor(m_vecStart, false);
    rFront.m_bKeepVertexAnchors = true;

    // Vertices across.
    const int32_t nTotal =
        GetValueInt(eWidthAbsolute) + static_cast<int32_t>(GetValueFloat(eWidthRelative) * m_fMaxWidth) + 1;
    // The LOD curve thins the columns and the product is truncated. With an absolute width of 4, a
    // relative width of 0.5 and a maximum width of 3, nTotal is 4 + 1 + 1 = 6, and a curve value
    // of 0.5 leaves 3 columns.
    int32_t c = static_cast<int32_t>(GetCurveValue(eLodMesh, x) * static_cast<float>(nTotal));
    // Two columns are the least that form a cell, and the divisions by uc - 1 below depend on this
    // minimum.
    if (c < 2)
        c = 2;
    const uint32_t N = static_cast<uint32_t>(m_vSpinePoints.size());
    const uint32_t uc = static_cast<uint32_t>(c);
    const uint32_t h = N * uc;
    const bool bTwoSided = GetValueBool(eTwoSided);
    // The faces lie one after the other: vertices 0 to h - 1 are the front, h to 2h - 1 the back.
    // The index loops find a face by adding s * h.
    rFront.ResizeVertices(bTwoSided ? 2 * h : h);

    const float p0 = m_vSpinePoints.front().m_fPercent;
    const float fRange = m_vSpinePoints.back().m_fPercent - p0;
    const float fAlignment = GetValueFloat(eLightingAlignment);
    const float fSpread = GetValueFloat(eLightingSpread);
    const bool bColors = pModel != nullptr && pModel->m_bComputeVertexColors;
    const float afColorValue[3] = {GetValueFloat(eRedValue), GetValueFloat(eGreenValue),
                                   GetValueFloat(eBlueValue)};
    // Style 1 adds the colour to that of the parent; with another style the channel starts from
    // zero.
    const bool abOffset[3] = {GetValueInt(eRedStyle) == 1, GetValueInt(eGreenStyle) == 1,
                              GetValueInt(eBlueStyle) == 1};
    const int32_t anCross[3] = {eRedCross, eGreenCross, eBlueCross};
    const int32_t anValue[3] = {eRedValue, eGreenValue, eBlueValue};
    int32_t nWeight = 0;
    int32_t nCross = 0;
    int32_t nBoost = 0;
    GetWindRecords(nWindMode, nWeight, nCross, nBoost);
    const float W = GetValueFloat(nWeight);
    // Divides the placement seed by 2 to the power 31, so 1073741824 becomes 0.5. Every vertex of
    // the frond carries the same value in m_fBinormalW.
    const float fSeedW = static_cast<float>(m_iPlacementSeed) * (1.0f / 2147483648.0f);
    const bool bVisibleChildren = m_pGenerator != nullptr && !m_pGenerator->m_bChildrenHidden;
    CNode* pParent = GetParentNode();

    // What depends only on the column: the place across (2|b|) and the rib fraction there.
    std::vector<float> vCross(uc);
    // Curve values that depend on the column alone are looked up once here and reused for each row
    // and face. The colour curves are skipped when vertex colours are off.
    std::vector<std::array<float, 3>> vColorCross(uc);
    for (uint32_t k = 0; k < uc; ++k)
    {
        const float u = static_cast<float>(k) / static_cast<float>(uc - 1);
        const float t = m_bFlipped ? 1.0f - u : u;
        // Five columns give 1, 0.5, 0, 0.5, 1: the curves read 0 at the spine and 1 at both rib
        // tips, flipped or not.
        const float fAcross = 2.0f * std::fabs(t - 0.5f);
        vCross[k] = GetCurveValue(nCross, fAcross);
        // The rib fraction of the sample (1 - 2t on the positive rib, 2t - 1 on the negative one).
        for (int i = 0; i < 3; ++i)
            vColorCross[k][static_cast<size_t>(i)] = bColors ? GetCurveValue(anCross[i], fAcross) : 0.0f;
    }

    EyeBounds cBox;
    cBox.SetEmpty();
    const int nSides = bTwoSided ? 2 : 1;
    for (int s = 0; s < nSides; ++s)
    {
        // The back face reuses the same positions and turns the normal round through this sign.
        const float g = s == 0 ? 1.0f : -1.0f;
        for (uint32_t j = 0; j < N; ++j)
        {
            const SFrondSpinePoint& rSpine = m_vSpinePoints[j];
            const float pj = rSpine.m_fPercent;
            // The parent's colour under this row.
            EyeVec3 vBase;
            // The parent is asked only when its colour will be used: for a channel with the offset
            // style, or for green and blue in Lumberyard mode without computed colours.
            if (pParent != nullptr && ((bColors && (abOffset[0] || abOffset[1] || abOffset[2])) ||
                                       (!bColors && nWindMode == c_nWindModeLumberyard)))
            {
                const EyeVec3 vParent =
                    pParent->GetReferencePoint(rSpine.m_fParentPercent, m_nAnchorIndex, false);
                vBase = vParent;
                if (bColors)
                {
                    if (!abOffset[0])
                        vBase.x = 0.0f;
                    if (!abOffset[1])
                        vBase.y = 0.0f;
                    if (!abOffset[2])
                        vBase.z = 0.0f;
                }
            }
            // The weight record's value scales the boost curve as well, so a weight of zero
            // silences both.
            const float cw = W * GetCurveValue(nWeight, pj);
            const float fBoost = W * GetCurveValue(nBoost, pj);
            const float fAlignmentRow =
                fAlignment != 0.0f ? fAlignment * GetCurveValue(eLightingAlignment, pj) : 0.0f;
            const float fSpreadRow =
                fSpread != 0.0f ? GetCurveValue(eLightingSpread, pj) * 2.0f * fSpread : 0.0f;
            float afValueRow[3] = {0.0f, 0.0f, 0.0f};
            if (bColors)
                for (int i = 0; i < 3; ++i)
                    afValueRow[i] = afColorValue[i] * GetCurveValue(anValue[i], pj);
            const EyeVec3 vZ = SurfaceUnit(rSpine.m_mOrientation.GetRow(2));
            for (uint32_t k = 0; k < uc; ++k)
            {
                const float u = static_cast<float>(k) / static_cast<float>(uc - 1);
                const float t = m_bFlipped ? 1.0f - u : u;
                const float b = t - 0.5f;
                // The sample starts as a copy of the spine point, so moving it out along a rib
                // leaves the row's own point intact for the next column. At t = 0.25 it lies
                // halfway out on the positive rib, at t = 0.75 halfway out on the negative one; t
                // = 0.5 takes the negative rib at fraction 0.
                SSpinePoint P = rSpine;
                if (t < 0.5f)
                    SampleFrondRib(P, rSpine.m_vRibPositive, 1.0f - 2.0f * t, nWindMode);
                else
                    SampleFrondRib(P, rSpine.m_vRibNegative, 2.0f * t - 1.0f, nWindMode);
                const EyeVec3 X = P.m_mOrientation.GetRow(0);
                const EyeVec3 Y = P.m_mOrientation.GetRow(1);
                const EyeVec3 Z = P.m_mOrientation.GetRow(2);

                const uint32_t uiVertex = static_cast<uint32_t>(s) * h + j * uc + k;
                SSkinVertex& rVertex = rFront.m_pVertices[uiVertex];
                SSkinVertexExtra& rExtra = rFront.m_pVertexExtras[uiVertex];
                rVertex.m_vNormal = X * g;
                // The signs of normal, binormal and tangent multiply to -1 on both halves and both
                // faces, so up to the flip below all frames have the same handedness relative to
                // the sampled one. Changing one sign alone would break that.
                rVertex.m_vBinormal = t < 0.5f ? Y : Y * -1.0f;
                rVertex.m_vTangent = t < 0.5f ? Z * -g : Z * g;
                const EyeVec3 n = rVertex.m_vNormal;
                EyeVec3 n2 = n;
                // Blends from the normal towards the binormal: a row factor of 0 keeps the normal,
                // 1 reaches the binormal.
                if (fAlignment != 0.0f)
                    n2 = n2 + (SurfaceUnit(rVertex.m_vBinormal) - n2) * fAlignmentRow;
                if (fSpread != 0.0f)
                {
                    // The tangent must still be unturned here. Its signs then cancel and e * g
                    // equals Z on both halves and both faces, so front and back spread in the same
                    // direction.
                    const EyeVec3 e = t < 0.5f ? rVertex.m_vTangent * -1.0f : rVertex.m_vTangent;
                    // The pull grows from nothing at the spine to its full strength at the tips,
                    // where |b| is 0.5: with a spread of 0.8 and a curve value of 1 the tip factor
                    // is 1.6 * 0.5 = 0.8.
                    n2 = n2 + (e * g - n2) * (fSpreadRow * std::fabs(b));
                }
                // An unchanged normal skips the rotation, so without lighting shape the frame
                // stays exactly as sampled.
                if (!(n2 == n))
                    TurnFrame(n, SurfaceUnit(n2), rVertex);
                // Comes after the spread and the turn, since the spread reads the tangent's sign.
                if (m_bFlipped)
                    rVertex.m_vTangent = rVertex.m_vTangent * -1.0f;
                rVertex.m_vPosition = P.m_vPosition;
                rVertex.m_fAmbientOcclusion = 1.0f;
                rVertex.m_fNormalW = 0.0f;
                // Texture u follows the column and not t, so it runs from 0 to 1 in a flipped
                // frond too. v is stretched over the part the spine covers: from 0.2 to 1.0, a row
                // at 0.6 gets 0.5. A spine without extent gets 0.
                rVertex.m_vTexCoords = EyeVec2(u, fRange > 0.0f ? (pj - p0) / fRange : 0.0f);
                rVertex.m_vLodPosition = P.m_vPosition;
                rVertex.m_fLodDataW = 1.0f;
                rVertex.m_fBinormalW = fSeedW;
                // The wind data is copied byte for byte, so both layouts must change together;
                // this check catches a difference in size only.
                static_assert(sizeof(rVertex.m_sBranchWind) == sizeof(P.m_sBranchWind));
                std::memcpy(&rVertex.m_sBranchWind, P.m_sBranchWind, sizeof(P.m_sBranchWind));
                // The whole row is anchored at its spine point, not at the place on the rib.
                rVertex.m_vAnchor = rSpine.m_vPosition;
                if (nWindMode == c_nWindModeSdk)
                {
                    // In this mode the combined weight is a single value held within 0 and 1; the
                    // other modes store it unclamped beside the packed spine direction and the
                    // row's weight.
                    rVertex.m_vWindExtraXY = EyeVec2(std::clamp(fBoost + cw * vCross[k], 0.0f, 1.0f), 0.0f);
                    rVertex.m_fWindExtraZ = 0.0f;
                }
                else
                {
                    rVertex.m_vWindExtraXY = EyeVec2(PackDirection(vZ), cw * vCross[k] + fBoost);
                    rVertex.m_fWindExtraZ = cw;
                }
                rVertex.m_uiPickIndex = 0;
                if (bColors)
                {
                    float afChannel[3] = {vBase.x, vBase.y, vBase.z};
                    for (int i = 0; i < 3; ++i)
                        afChannel[i] += afValueRow[i] * vColorCross[k][static_cast<size_t>(i)];
                    rVertex.m_uiColor = PackColor(afChannel[0], afChannel[1], afChannel[2]);
                }
                else if (nWindMode == c_nWindModeLumberyard)
                {
                    // Red carries the frond's own wind weight only if no visible children hang
                    // from it; green and blue come from the parent.
                    const float fRed = bVisibleChildren ? 0.0f : cw * vCross[k];
                    rVertex.m_uiColor = PackColor(fRed, vBase.y, vBase.z);
                }
                else
                    rVertex.m_uiColor = 0xFFFFFFFFu;
                rExtra.Reset();
                rExtra.m_vAmbientOcclusion = {0.0f, 0.0f, 1.0f, 1.0f};
                rExtra.m_uiBoneId = 1;
                rExtra.m_vSpineRange = EyeVec2(1.0f, 0.0f);
                rExtra.m_afGeneratorData0[0] = pj;
                rExtra.m_afGeneratorData0[1] = 0.0f;
                rExtra.m_afGeneratorData0[2] = P.m_vOffset.x;
                rExtra.m_vAltCoords = EyeVec2(P.m_vOffset.y, P.m_vOffset.z);
                rExtra.m_afGeneratorData1[0] = 0.0f;
                rExtra.m_afGeneratorData1[1] = 0.0f;
                rExtra.m_fBoneParameter = rSpine.m_fParentPercent;
                // The front face is enough for the bounds because the back face has the same
                // positions.
                if (s == 0)
                    cBox.Include(P.m_vPosition);
            }
        }
    }
    SetBoundingBox(cBox);

    // Triangles, row by row and cell by cell; the back faces of a two-sided frond wind the other way.
    const uint32_t uiCells = (uc - 1) * (N - 1);
    // A spine of a single point has no cells, so it gets vertices but no indices.
    rFront.ResizeTriangleIndices(6 * uiCells * static_cast<uint32_t>(nSides));
    uint32_t* pIndex = rFront.m_pIndices;
    for (int s = 0; s < nSides; ++s)
        for (uint32_t j = 0; j + 1 < N; ++j)
            for (uint32_t k = 0; k + 1 < uc; ++k)
            {
                const uint32_t a = static_cast<uint32_t>(s) * h + j * uc + k;
                // Flipping mirrors the columns and thereby reverses the winding, as the back face
                // does; a flipped back face is therefore forward again.
                const bool bForward = (s == 0) != m_bFlipped;
                if (bForward)
                {
                    // Each cell is split along the diagonal from a + uc to a + 1. With 3 columns,
                    // the first cell of the second row has a = 3 and yields 6, 3, 4 and 7, 6, 4.
                    const uint32_t aTri[6] = {a + uc, a, a + 1, a + uc + 1, a + uc, a + 1};
                    pIndex = std::copy(aTri, aTri + 6, pIndex);
                }
                else
                {
                    const uint32_t aTri[6] = {a + uc, a + 1, a, a + uc + 1, a + 1, a + uc};
                    pIndex = std::copy(aTri, aTri + 6, pIndex);
                }
            }
    if (pModel != nullptr && pModel->UseQuadsForMeshes())
    {
        rFront.ResizeQuadIndices(4 * uiCells * static_cast<uint32_t>(nSides));
        uint32_t* pQuad = rFront.m_pQuadIndices;
        for (int s = 0; s < nSides; ++s)
            for (uint32_t j = 0; j + 1 < N; ++j)
                for (uint32_t k = 0; k + 1 < uc; ++k)
                {
                    const uint32_t a = static_cast<uint32_t>(s) * h + j * uc + k;
                    const bool bForward = (s == 0) != m_bFlipped;
                    // The quads go round in the same direction as the triangles of their cell; a
                    // change of winding has to be made in both places.
                    const uint32_t aForward[4] = {a + uc + 1, a + uc, a, a + 1};
                    const uint32_t aBackward[4] = {a + uc + 1, a + 1, a, a + uc};
                    pQuad = std::copy(bForward ? aForward : aBackward, (bForward ? aForward : aBackward) + 4,
                                      pQuad);
                }
    }
    else
        rFront.ClearQuadIndices(false);

    // The separate back side of a material with a back material.
    float fSpacing = 0.0f;
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    m_nBackMaterialId = pAssets != nullptr ? pAssets->GetBackMaterial(m_nMaterialId, fSpacing) : -1;
    // Only an id above 0 counts as a back material, so both 0 and the -1 used without assets leave
    // the back skin empty.
    m_bHasBackside = m_nBackMaterialId > 0;
    if (m_bHasBackside)
        rLevel.m_cBack.MakeBackside(rFront, fSpacing);

    // The back side has been made by now, so smoothing acts on the front skin alone, while the
    // adjustments after it turn both.
    const float fSmooth = GetValueFloat(eLightingSmooth);
    if (fSmooth != 0.0f)
        rFront.RecomputeNormals(fSmooth, m_bFlipped);
    ApplyFrondLightingAdjustments(rLevel);
}

// Turns the frames in place by one rotation shared by all vertices. It must run once per build, as
// a second call would add the rotation again.
void CFrondNode::ApplyFrondLightingAdjustments(SFrondLodLevel& rLevel)
{
    const float fUp = GetValueFloat(eAdjustUp);
    const float fRight = GetValueFloat(eAdjustRight);
    const float fOut = GetValueFloat(eAdjustOut);
    if (fUp == 0.0f && fRight == 0.0f && fOut == 0.0f)
        return;
    // The settings count in half turns: 0.5 passes 90 to the rotation. The order X, Z, Y matters,
    // because rotations about different axes don't commute.
    EyeMatrix3 M;
    M.RotateX(fUp * 180.0f);
    M.RotateZ(fOut * -180.0f);
    M.RotateY(fRight * 180.0f);
    for (CSkin* pSkin : {&rLevel.m_cFront, &rLevel.m_cBack})
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        {
            SSkinVertex& rVertex = pSkin->m_pVertices[i];
            rVertex.m_vNormal = M.TransformVector(rVertex.m_vNormal);
            rVertex.m_vBinormal = M.TransformVector(rVertex.m_vBinormal);
            rVertex.m_vTangent = M.TransformVector(rVertex.m_vTangent);
        }
}

// Picks the three records that hold the weight, cross and boost curves for a wind mode; the weight
// record also supplies the overall strength.
void CFrondNode::GetWindRecords(int nMode, int32_t& rnWeight, int32_t& rnCross, int32_t& rnBoost)
{
    // These stay in force for any mode outside 0 to 8, negative ones included.
    rnWeight = eWindAmount;
    rnCross = eWindCross;
    rnBoost = eWindBoost;
    if (nMode >= 0 && nMode <= 5)
    {
        rnWeight = eLegacyWeight;
        rnCross = eLegacyCross;
        rnBoost = eLegacyBoost;
    }
    else if (nMode == 6)
    {
        rnWeight = eGamesWeight;
        rnCross = eGamesCross;
        rnBoost = eGamesBoost;
    }
    else if (nMode == 7)
    {
        rnWeight = eVfxWeight;
        rnCross = eVfxCross;
        rnBoost = eVfxBoost;
    }
    else if (nMode == 8)
    {
        // This mode replaces weight and cross only; the boost remains eWindBoost.
        rnWeight = eLumberyardWeight;
        rnCross = eLumberyardCross;
    }
}
