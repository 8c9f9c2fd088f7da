// The fronds of a spine part: a sheet of cross-sections laid along the part's frond samples, shaped by
// the contour, width and height curves, rolled, displaced and textured; its vertex frames; the triangle
// strips (and quads) joining the cross-sections; and the copies fanned around the spine.

#include "generators/spine/SpineNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// 180 / pi, since std::acos works in radians and the angles here are in degrees.
constexpr float c_fFrondRadToDeg = 57.2957795f;

// A zero vector comes back unchanged, which avoids a division by zero. Callers that need a real
// axis must check the length themselves.
EyeVec3 FrondUnit(const EyeVec3& v)
{
    return v.Length() > 0.0f ? v.Normalized() : v;
}

// Angle between two vectors in degrees; 0 when one has zero length.
float FrondAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can push the cosine of parallel vectors slightly past 1, where std::acos gives NaN,
    // so both ends are answered directly.
    return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fFrondRadToDeg;
}

// Rotation by fDegrees about the unit axis (right-handed).
EyeMatrix3 FrondRotation(const EyeVec3& vAxis, float fDegrees)
{
    EyeMatrix3 R;
    R.RotateAxisAngle({vAxis, fDegrees});
    return R;
}

// The kept sample after j up to the end (j itself when none), or before j down to the start.
uint32_t NextKept(const std::vector<SSpinePoint>& v, uint32_t j, uint32_t uiEnd)
{
    for (uint32_t k = j + 1; k <= uiEnd && k < v.size(); ++k)
        if (!v[k].m_bFrondSkipped)
            return k;
    return j;
}
uint32_t PreviousKept(const std::vector<SSpinePoint>& v, uint32_t j, uint32_t uiStart)
{
    // The decrement comes before the test, so uiStart itself is examined and the unsigned index
    // cannot wrap below zero.
    for (uint32_t k = j; k > uiStart;)
    {
        --k;
        if (!v[k].m_bFrondSkipped)
            return k;
    }
    return j;
}
} // namespace

// Runs the steps of one part in a fixed order: sheet, vertex frames, indices, mesh mapping,
// copies, then the choice of faces. Each step reads what the earlier ones stored in the part, such
// as the shape count, the skipped count and each sample's first vertex.
void CSpineNode::BuildFrondPart(SSpineLod& rLevel, float fLodPosition, int32_t nPart)
{
    SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return;
    // Parts 1 and 2 exist only on a bifurcated spine. Their old skins are released here so that no
    // geometry from an earlier build survives.
    if ((nPart > 0 && !m_bBifurcated) || pPart->m_vPoints.empty())
    {
        pPart->m_pFrondSkin.reset();
        pPart->m_pFrondMeshSkin.reset();
        return;
    }
    m_bHasSkin = true;
    m_nFrondMeshInUse = 0;
    const SSpinePart* pMain = rLevel.m_apParts[0].get();
    // The points are reduced here only if branches are off or the main part has no branch
    // triangles. It must happen before BuildFrondSheet, which lays its cross-sections on these
    // points.
    if (!GetValueBool(eTypesBranch) || pMain == nullptr || pMain->m_pBranchSkin == nullptr ||
        pMain->m_pBranchSkin->m_uiNumIndices == 0)
        ReduceSpinePoints(rLevel, fLodPosition);
    BuildFrondSheet(rLevel, fLodPosition, nPart);
    // BuildFrondSheet leaves the skin empty when the sample range is unusable or the vertex bound
    // cannot be met; a mesh skin from an earlier build must not outlive the sheet.
    if (pPart->m_pFrondSkin == nullptr || pPart->m_pFrondSkin->m_uiNumVertices == 0)
    {
        pPart->m_pFrondMeshSkin.reset();
        return;
    }
    if (pPart->m_uiFrondEnd > pPart->m_uiFrondStart)
    {
        // The frames must be ready before the mesh mapping, which interpolates the sheet's normals
        // and wind directions, and before CopyFronds, which rotates them.
        ComputeFrondNormals(rLevel, nPart);
        BuildFrondIndices(rLevel, nPart);
        // 0 means a flat frond. Any other index, including -2 for the parent's mesh, goes through
        // MapMeshToFrond.
        const int32_t nAsset = GetMaterialSetIndex(0);
        if (nAsset != 0)
        {
            // A failed mapping leaves the node without any frond geometry, also for the parts after.
            if (!MapMeshToFrond(nAsset, rLevel, fLodPosition, nPart))
            {
                m_bFrondMappingFailed = true;
                return;
            }
        }
        else
            pPart->m_pFrondMeshSkin.reset();
        if (pPart->m_uiFrondCount > 1)
            CopyFronds(rLevel, fLodPosition, nPart);
        // A flat frond (no mesh bent onto it) shows both faces, or its other face, as asked.
        CSkin* pFrond = pPart->m_pFrondSkin.get();
        // Both skins are fetched after the mapping, because it can release the sheet as well as
        // fill or drop the mesh.
        const CSkin* pMesh = pPart->m_pFrondMeshSkin.get();
        if (pFrond != nullptr && (pMesh == nullptr || pMesh->m_uiNumVertices == 0))
        {
            // Two-sided wins over inverted when both are set.
            if (GetValueBool(eFrondNormalsTwoSided))
                pFrond->MakeDoubleSided();
            else if (GetValueBool(eFrondNormalsInvert))
                pFrond->TurnInsideOut();
        }
    }
}

// Works out the sheet's size and vertex count, then writes one cross-section for each kept sample.
// Only the first copy's vertices are filled; the room behind them is for CopyFronds. The sheet
// stays in place if no mesh replaces it, and otherwise serves as the surface the mesh is bent
// onto.
void CSpineNode::BuildFrondSheet(SSpineLod& rLevel, float fLodPosition, int32_t nPart)
{
    SSpinePart& P = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    std::vector<SSpinePoint>& vPoints = P.m_vPoints;
    // The frond mesh's width over its height sets the sheet's proportions; 0.25 without one.
    float a = 0.25f;
    int32_t nAsset = GetMaterialSetIndex(0);
    // -2: the parent's frond mesh in use (a parent of another kind has none).
    if (nAsset == -2)
        nAsset = GetParentNode() != nullptr
                     ? static_cast<int32_t>(GetParentNode()->QuerySpineValue(eMaterialsFrond, 0.0f))
                     : 0;
    if (nAsset != 0)
        if (CTreeModel* pTree = GetTreeModel(); pTree != nullptr && pTree->GetAssets() != nullptr)
            if (const SMeshInfo* pMesh = pTree->GetAssets()->GetMeshInfo(nAsset);
                pMesh != nullptr && !pMesh->m_vLods.empty())
            {
                // The extents of the mesh's first level are used, whichever level is mapped later,
                // so the proportions do not change with the level of detail.
                const EyeBounds& rBox = pMesh->m_vLods.front().m_cOrigExtents;
                bool bSet = true;
                for (int i = 0; i < 3; ++i)
                    bSet = bSet && rBox.vMin[i] != FLT_MAX && rBox.vMax[i] != -FLT_MAX &&
                           rBox.vMin[i] <= rBox.vMax[i];
                // A box of zero height keeps the default ratio instead of dividing by zero. A mesh
                // 3 wide and 6 high gives 0.5.
                if (bSet && rBox.vMax.y - rBox.vMin.y != 0.0f)
                    a = (rBox.vMax.x - rBox.vMin.x) / (rBox.vMax.y - rBox.vMin.y);
            }
    const bool bLeafStyle = GetValueBool(eTypesLeafStyle);
    if (P.m_pFrondSkin == nullptr)
        P.m_pFrondSkin = std::make_unique<CSkin>();
    CSkin& rSkin = *P.m_pFrondSkin;
    rSkin.SetAnchor(m_vecStart, bLeafStyle);
    // At least two samples inside the point list are needed. From here on the sample count is 2 or
    // more and uiFrondEnd is a valid index.
    if (vPoints.empty() || P.m_uiFrondCount == 0 || P.m_uiFrondStart >= vPoints.size() ||
        P.m_uiFrondStart >= P.m_uiFrondEnd || P.m_uiFrondEnd >= vPoints.size())
    {
        rSkin.Reset();
        return;
    }
    const float fSize = GetSizeScalar();
    const bool bLock = GetValueBool(eFrondLockRatio);
    // With the ratio locked, width follows the frond's length along the spine; otherwise it
    // follows the node's size. For a frond 4 long, ratio 0.25 and width 1, this is 1 and the half
    // width below becomes 0.5.
    const float L =
        bLock ? (vPoints[P.m_uiFrondEnd].m_fDistance - vPoints[P.m_uiFrondStart].m_fDistance) * a : fSize;
    float w = GetValueFloat(eFrondShapeWidth) * L * 0.5f;
    float h = bLock ? GetValueFloat(eFrondShapeHeight) * a * P.m_fFrondLength
                    : GetValueFloat(eFrondShapeHeight) * fSize;
    // The arms of a fork are scaled by their radius settings. A radius scale of 0.8 with an offset
    // of 0.1 and an arm scale of 0.5 gives 0.45, applied to width and height alike.
    if (nPart > 0)
    {
        const float k =
            (GetValueFloat(eBifurcationRadiusScale) +
             (nPart == 1 ? m_fLeftArmRadiusOffset : m_fRightArmRadiusOffset)) *
            GetValueFloat(nPart == 1 ? eBifurcationLeftRadiusScale : eBifurcationRightRadiusScale);
        w *= k;
        h *= k;
    }
    rLevel.m_fFrondHalfWidth = w;

    // Vertices per cross-section.
    const int32_t nStyle = GetValueChoice(eSegmentsStyle);
    float S = 0.0f;
    // Styles 1 and 3 take the count as given. The others scale it by the sheet's size relative to
    // the node: with a count of 20, half width 3, height 4 and size 10, the diagonal gives 0.5 and
    // the result is 5.
    if (nStyle == 1 || nStyle == 3)
        S = static_cast<float>(GetValueInt(eSegmentsFrondShape));
    else
    {
        const float z = fSize != 0.0f ? std::sqrt(h * h + w * w) / fSize : 0.0f;
        S = std::trunc(static_cast<float>(GetValueInt(eSegmentsFrondShape)) * z * 0.5f);
    }
    if (S > 10000.0f)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL] Frond guide vertices exceed usable value.\n");
        S = 10000.0f;
    }
    // The added 1 turns segments into vertices. With 5 segments and all multipliers at 1 this
    // gives 6; a shape-segment curve of 0.5 then lowers it to 3.
    S = std::trunc(S * GetValueFloat(eSegmentsMultiplier) *
                   GetCurveValue(eLodSegmentMultiplier, fLodPosition)) +
        1.0f;
    S = std::trunc(S * GetCurveValue(eLodFrondShapeSegments, fLodPosition));
    // The storage is S x samples x copies vertices, worked out in 64 bits: a shape count or copy count
    // that would take it past the bound is lowered (the shape only when one copy alone is too large).
    const uint64_t uiSamples = static_cast<uint64_t>(P.m_uiFrondEnd - P.m_uiFrondStart) + 1;
    const uint64_t uiMost = c_uiMostFrondVertices;
    // The bound is tested in float first, because converting a float outside the integer's range
    // is undefined. The argument order of std::max also matters: a NaN compares false and leaves
    // 2. Two is the least that has an edge, and later code divides by uiS - 1.
    uint64_t uiShape = S >= static_cast<float>(uiMost) ? uiMost : static_cast<uint64_t>(std::max(2.0f, S));
    bool bLowered = false;
    if (uiShape * uiSamples > uiMost)
    {
        // For example, with a bound of 1000, 300 samples and 8 vertices across, the shape drops to
        // 3.
        uiShape = std::max<uint64_t>(2, uiMost / uiSamples);
        bLowered = true;
    }
    const uint64_t uiPerCopy = uiShape * uiSamples;
    // Copies are reduced only when one copy fits by itself. With a bound of 1000 and 300 vertices
    // per copy, 5 copies become 3.
    if (uiPerCopy <= uiMost && uiPerCopy * P.m_uiFrondCount > uiMost)
    {
        P.m_uiFrondCount = static_cast<uint32_t>(std::max<uint64_t>(1, uiMost / uiPerCopy));
        // The current count must not exceed the copies actually built, since CopyFronds compares
        // copy numbers with it.
        m_uiCurrentFrondCount = std::min(m_uiCurrentFrondCount, P.m_uiFrondCount);
        bLowered = true;
    }
    if (bLowered)
    {
        // The warning is printed only while neither flag is set, so a node with many levels and
        // parts does not repeat it.
        if (!m_bFrondLimitHit && !m_bFrondLimitSaid)
            EyePrintf(g_pSysApp,
                      "<warning>The fronds of [%s] need more than %u vertices; fewer copies or cross-section "
                      "vertices are built.\n",
                      GetName().c_str(), c_uiMostFrondVertices);
        m_bFrondLimitHit = true;
    }
    if (uiPerCopy > uiMost)
    {
        // Even two vertices per sample do not fit: the part gets no frond.
        rSkin.Reset();
        return;
    }
    const uint32_t uiS = static_cast<uint32_t>(uiShape);
    P.m_uiFrondShapeCount = uiS;
    // Reserves room as if no sample were skipped; the count is trimmed at the end.
    rSkin.ResizeVertices(static_cast<uint32_t>(uiPerCopy * P.m_uiFrondCount));

    // Flips: the property's for even seed ids, or the node edit's code.
    const int32_t nFlip = GetValueInt(eFrondFlip);
    const bool bEven = (m_uiSeedId & 1u) == 0;
    // Property codes: 1 flips the mapping, 2 the shape, 3 both, and only for even seed ids, so odd
    // ones keep the unflipped form.
    bool bFlipShape = (nFlip == 2 || nFlip == 3) && bEven;
    bool bFlipMapping = (nFlip == 1 || nFlip == 3) && bEven;
    const int32_t nFlipEdit = GetEditOffset(eFrondFlip);
    // Edit codes are shifted by one and replace the property whatever the seed: 1 flips nothing, 2
    // the mapping, 3 the shape, 4 both. 0 means no edit.
    if (nFlipEdit >= 1 && nFlipEdit <= 4)
    {
        bFlipMapping = nFlipEdit == 2 || nFlipEdit == 4;
        bFlipShape = nFlipEdit == 3 || nFlipEdit == 4;
    }
    else if (nFlipEdit != 0)
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - %s] Invalid flip setting (%d).\n", GetName().c_str(),
                  nFlipEdit);
    // Kept for ComputeFrondNormals, which has to turn the tangent to agree with the reversed
    // texture direction.
    P.m_bFrondMappingFlipped = bFlipMapping;

    const float fAmount = GetValueFloat(eDisplacementFrondAmount);
    const float fOffset = GetValueFloat(eDisplacementFrondOffset);
    const float fUTile = GetValueFloat(eDisplacementFrondUTile);
    const float fVTile = GetValueFloat(eDisplacementFrondVTile);
    const float fUOffset = GetValueFloat(eDisplacementFrondUOffset);
    const float fVOffset = GetValueFloat(eDisplacementFrondVOffset);
    const int32_t nSource = GetValueChoice(eDisplacementFrondSource);
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;

    // Contour across the sheet, its middle on the spine.
    std::vector<float> c(uiS);
    // Style 0 "Right side": the curve runs from the centre to either edge; 1 "Full width": edge to edge.
    const bool bRightSide = GetValueChoice(eFrondShapeContourStyle) == 0;
    for (uint32_t i = 0; i < uiS; ++i)
    {
        const float f = static_cast<float>(i) / static_cast<float>(uiS - 1);
        // In the right-side style the curve is read mirrored: positions 0, 0.5 and 1 across the
        // sheet read it at 1, 0 and 1.
        c[i] = bRightSide ? GetCurveValue(eFrondShapeContour, f < 0.5f ? 1.0f - 2.0f * f : (f - 0.5f) * 2.0f)
                          : GetCurveValue(eFrondShapeContour, f);
    }
    // Subtracting the middle height puts the sheet's centre on the spine. An even count has no
    // middle vertex, so the mean of the two inner ones is taken.
    const float fMiddle = (uiS & 1u) != 0 ? c[uiS / 2] : 0.5f * (c[uiS / 2 - 1] + c[uiS / 2]);
    for (float& rc : c)
        rc -= fMiddle;

    const int32_t nMapping = GetValueChoice(eFrondMapping);
    // The roll is in half turns, so 0.5 gives -90 degrees, or +90 on a flipped orientation.
    float r = GetValueFloat(eFrondRoll) * -180.0f;
    if (m_bOrientationFlipped)
        r = -r;
    const bool bAsset = GetMaterialSetIndex(0) != 0;
    // With a mesh, no sample may be dropped, because MapMeshToFrond fails on a skipped one.
    const float t0 = bAsset ? 0.0f : GetValueFloat(eSegmentsFrondOptimization) * 15.0f;
    P.m_uiFrondSkipped = 0;
    const float fRipple = GetValueFloat(eWindFrondRippleScale);
    const float fWindWeight = GetValueFloat(eWindWeight);
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    float D = 0.0f;
    if (bLeafStyle)
    {
        // A leaf-style frond has one wind direction for the whole sheet: from the main part's
        // first point to its last, or the first row of the start frame when there are fewer than
        // two points.
        const SSpinePart* pMain = rLevel.m_apParts[0].get();
        const EyeVec3 d =
            pMain != nullptr && pMain->m_vPoints.size() >= 2
                ? FrondUnit(pMain->m_vPoints.back().m_vPosition - pMain->m_vPoints.front().m_vPosition)
                : m_matStartFrame.GetRow(0);
        D = PackSpineWindDirection(d);
    }

    // Counts the vertices written so far. It grows only for kept samples, so each sample must
    // remember its own first vertex.
    uint32_t n = 0;
    std::vector<float> vArc(uiS);
    for (uint32_t j = P.m_uiFrondStart; j <= P.m_uiFrondEnd; ++j)
    {
        SSpinePoint& p = vPoints[j];
        // Place along the frond from 0 to 1; the curves below and the texture's v are read at it.
        // A span of zero puts each sample at 0.
        const float v =
            P.m_fFrondSpan > 0.0f
                ? std::clamp((p.m_fDistance - P.m_fFrondStartDistance) / P.m_fFrondSpan, 0.0f, 1.0f)
                : 0.0f;
        // The two end samples are not dropped, so NextKept and PreviousKept find a kept neighbour
        // from any inner sample, and j + 1 stays inside the list.
        if (j > P.m_uiFrondStart && j < P.m_uiFrondEnd && !bAsset)
        {
            const float fBend =
                FrondAngle(p.m_mOrientation.GetRow(2), vPoints[j + 1].m_mOrientation.GetRow(2));
            const float fThreshold = std::max(0.0f, GetCurveValue(eSegmentsFrondOptimization, v) * t0);
            // Drops samples where the spine hardly bends. An optimization of 0.4 gives a limit of
            // 6 degrees where the curve is 1: a bend of 4 to the next sample is dropped, one of 8
            // is kept. At a limit of 0 nothing is dropped, as the comparison is strict.
            if (fThreshold > fBend)
            {
                ++P.m_uiFrondSkipped;
                p.m_bFrondSkipped = 1;
                // -1 and 0 mark the sample as having no vertices; the later passes test for them
                // before indexing.
                p.m_nFrondStart = -1;
                p.m_nFrondCount = 0;
                continue;
            }
        }
        p.m_nFrondStart = static_cast<int32_t>(n);
        p.m_nFrondCount = static_cast<int32_t>(uiS);
        p.m_bFrondSkipped = 0;
        const float H = GetCurveValue(eFrondShapeHeight, v) * h;
        float W = GetCurveValue(eFrondShapeWidth, v);
        // A curve value of exactly 0 would collapse the cross-section to a point with edges of no
        // length, so it gets a tiny width instead.
        if (W == 0.0f)
            W = w * 0.001f;
        const float hw = W * w;
        EyeMatrix3 F = p.m_mOrientation;
        // Turns the sample's frame about its own third axis by the roll plus a quarter turn.
        // Afterwards row 0 runs across the sheet and row 1 points off it.
        F.RotateZ(GetCurveValue(eFrondRoll, v) * r + 90.0f);
        const EyeVec3 R0 = F.GetRow(0);
        const EyeVec3 R1 = F.GetRow(1);
        float A = 0.0f;
        const uint32_t uiFirst = n;
        for (uint32_t i = 0; i < uiS; ++i, ++n)
        {
            SSkinVertex& rV = rSkin.m_pVertices[n];
            SSkinVertexExtra& rX = rSkin.m_pVertexExtras[n];
            rV = SSkinVertex();
            rX = SSkinVertexExtra();
            const float t = static_cast<float>(i) / static_cast<float>(uiS - 1);
            // Without a flip, u runs from 1 down to 0 across the sheet.
            const float u = bFlipMapping ? t : 1.0f - t;
            const float fContour = bFlipShape ? c[uiS - 1 - i] : c[i];
            // A coordinate made infinite or NaN by a broken value samples nothing: no displacement.
            const float fSampleU = u * fUTile + fUOffset;
            const float fSampleV = fVTile * v - fVOffset;
            // Without assets the sample is 0.5, which the next expression cancels, leaving only
            // the offset to act.
            const float s = pAssets != nullptr && std::isfinite(fSampleU) && std::isfinite(fSampleV)
                                ? pAssets->SampleDisplacement(nSource, m_nFrondMaterial, fSampleU, fSampleV)
                                : 0.5f;
            // The sample is centred on 0.5, so darker values push one way and brighter ones the
            // other. A sample of 0.75 with amount 2, curve 1 and no offset moves the vertex by
            // 0.5, added to the contour's height.
            const float e =
                (s - 0.5f + fOffset) * (GetCurveValue(eDisplacementFrondAmount, v) * fAmount) + H * fContour;
            const float x = -hw + 2.0f * hw * t;
            EyeVec3 vPosition = p.m_vPosition + R0 * x + R1 * e;
            // A leaf-style vertex lying practically on the anchor is lifted a little, so its
            // offset from the anchor keeps a direction.
            if (bLeafStyle && (vPosition - rSkin.m_vAnchor).Length() < w * 0.001f)
                vPosition.z += w * 0.001f;
            rV.m_vPosition = vPosition;
            rV.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            rV.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            rV.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            rV.m_fBinormalW = 0.0f;
            rV.m_fLodDataW = 1.0f;
            rV.m_uiColor = 0;
            rV.m_vTexCoords = EyeVec2(u, v);
            // Either the spine point, so the cross-section shrinks onto the spine, or the vertex
            // itself, so it does not move.
            rV.m_vLodPosition = m_bFrondLodPositions ? p.m_vPosition : vPosition;
            std::copy(p.m_sBranchWind, p.m_sBranchWind + 12, rV.m_sBranchWind.m_afWords);
            rX.m_vAmbientOcclusion = {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, 0.0f};
            rX.m_vTexCoords2 = EyeVec2(0.0f, 1.0f);
            if (bLeafStyle)
            {
                // For leaf-style fronds x holds the weight and y the shared direction;
                // ComputeFrondNormals fills z with the packed normal.
                rV.m_vWindExtraXY.x =
                    std::clamp(GetCurveValue(eWindWeight, p.m_fPercent) * fWindWeight, -10.0f, 10.0f);
                rV.m_vWindExtraXY.y = D;
            }
            else if (nWindMode == 6 || nWindMode == 7)
            {
                rV.m_vWindExtraXY.y = 0.0f;
                rV.m_fWindExtraZ = 0.0f;
            }
            else
            {
                // The ripple is zero at the middle and strongest at the edges: u at 0.75 gives
                // half the scale. ComputeFrondNormals fills x with the packed normal.
                rV.m_vWindExtraXY.y =
                    std::fabs(u - 0.5f) * 2.0f * fRipple * GetCurveValue(eWindFrondRippleScale, v);
                rV.m_fWindExtraZ = v;
            }
            // Mapping 2 keeps the evenly spaced u. The other modes need the distance run across
            // the sheet, summed here from vertex to vertex.
            if (nMapping != 2)
            {
                if (i > 0)
                    A += (vPosition - rSkin.m_pVertices[n - 1].m_vPosition).Length();
                vArc[i] = A;
            }
            GrowBounds(vPosition);
        }
        // Texture u by arc length across the sheet.
        if (nMapping != 2 && A > 0.0f)
            for (uint32_t i = 0; i < uiS; ++i)
            {
                float uArc = 0.0f;
                if (nMapping == 1)
                    uArc = vArc[i] / A;
                else
                {
                    // Each half is spread over its own 0.5 so that the middle stays at u 0.5. With
                    // arc lengths 0, 1 and 4, mapping 1 gives 0, 0.25 and 1, while this gives 0,
                    // 0.5 and 1. With an even count the centre lies halfway between the two inner
                    // vertices.
                    const float fCentre =
                        (uiS & 1u) != 0 ? vArc[uiS / 2]
                                        : (vArc[uiS / 2] - vArc[uiS / 2 - 1]) * 0.5f + vArc[uiS / 2 - 1];
                    const uint32_t uiLeft = (uiS & 1u) != 0 ? uiS / 2 + 1 : uiS / 2;
                    if (i < uiLeft)
                        uArc = fCentre > 0.0f ? vArc[i] / fCentre * 0.5f : 0.5f;
                    else
                        uArc = A > fCentre ? (vArc[i] - fCentre) / (A - fCentre) * 0.5f + 0.5f : 0.5f;
                }
                // Only the texture coordinate moves to arc length; the displacement and ripple
                // above were taken at the evenly spaced u.
                rSkin.m_pVertices[uiFirst + i].m_vTexCoords.x = bFlipMapping ? uArc : 1.0f - uArc;
            }
    }
    // Skipped samples wrote nothing, so the count shrinks to the vertices in use times the copies.
    // CopyFronds relies on this layout of equal blocks.
    rSkin.TrimVertexCount(P.m_uiFrondCount * n);
}

// Takes each vertex's frame from the edges to its neighbours across and along the sheet, then
// bends it by alignment, spread and light seam, in that order. Each turn works on the result of
// the one before, so the order affects the shading. Only the first copy is treated; CopyFronds
// rotates the finished frames.
void CSpineNode::ComputeFrondNormals(SSpineLod& rLevel, int32_t nPart)
{
    SSpinePart& P = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (P.m_pFrondSkin == nullptr)
        return;
    CSkin& rSkin = *P.m_pFrondSkin;
    const std::vector<SSpinePoint>& v = P.m_vPoints;
    const uint32_t S = P.m_uiFrondShapeCount;
    const float fAlignment = GetValueFloat(eFrondNormalsAlignment);
    const float fSpread = GetValueFloat(eFrondNormalsSpread);
    const float fSeam = GetValueFloat(eFrondNormalsLightSeam);
    const bool bLeafStyle = GetValueBool(eTypesLeafStyle);
    const bool bAsset = GetMaterialSetIndex(0) != 0;
    for (uint32_t j = P.m_uiFrondStart; j <= P.m_uiFrondEnd && j < v.size(); ++j)
    {
        if (v[j].m_bFrondSkipped || v[j].m_nFrondStart < 0)
            continue;
        // Skipped samples have no vertices, so the neighbours are the nearest kept ones. At either
        // end the sample stands in for the missing neighbour, which makes the difference
        // one-sided.
        const uint32_t uiPrev = PreviousKept(v, j, P.m_uiFrondStart);
        const uint32_t uiNext = NextKept(v, j, P.m_uiFrondEnd);
        // Divides by the number of samples, not intervals, so the last one stays below 1: for
        // samples 2 to 6 it is 4 / 5 = 0.8.
        const float f = static_cast<float>(j - P.m_uiFrondStart) /
                        static_cast<float>(P.m_uiFrondEnd - P.m_uiFrondStart + 1);
        const float fAlignCurve = GetCurveValue(eFrondNormalsAlignment, f);
        const float fSpreadCurve = GetCurveValue(eFrondNormalsSpread, f);
        const uint32_t uiBase = static_cast<uint32_t>(v[j].m_nFrondStart);
        for (uint32_t k = 0; k < S; ++k)
        {
            SSkinVertex& rV = rSkin.m_pVertices[uiBase + k];
            // At the edges the vertex itself replaces the missing neighbour, so the edge across is
            // one segment long there and two elsewhere.
            SSkinVertex& rAcross0 = rSkin.m_pVertices[uiBase + (k > 0 ? k - 1 : k)];
            const SSkinVertex& rAcross1 = rSkin.m_pVertices[uiBase + (k + 1 < S ? k + 1 : k)];
            // Coincident neighbours would give a zero edge and no normal, so one is shifted
            // slightly along the sample's first axis. This changes the stored position, not just
            // the calculation.
            if (rAcross0.m_vPosition == rAcross1.m_vPosition)
                rAcross0.m_vPosition += v[j].m_mOrientation.GetRow(0) * 0.01f;
            const EyeVec3 a = rAcross0.m_vPosition - rAcross1.m_vPosition;
            const EyeVec3 b =
                rSkin.m_pVertices[static_cast<uint32_t>(v[uiNext].m_nFrondStart) + k].m_vPosition -
                rSkin.m_pVertices[static_cast<uint32_t>(v[uiPrev].m_nFrondStart) + k].m_vPosition;
            EyeVec3 vNormal = FrondUnit(a.Cross(b));
            EyeVec3 vTangent = FrondUnit(a);
            EyeVec3 vBinormal = FrondUnit(b);
            if (P.m_bFrondMappingFlipped)
                vTangent = vTangent * -1.0f;
            // The wind direction is packed here, before the shading adjustments below, so it
            // follows the sheet's true surface. The slot differs by style: x normally, z for leaf
            // style.
            if (!bLeafStyle)
                rV.m_vWindExtraXY.x = PackSpineWindDirection(vNormal);
            else
            {
                rV.m_fWindExtraZ = PackSpineWindDirection(vNormal);
                if (bAsset)
                {
                    // With a mesh, the direction is that of the spine at the frond's start.
                    // SampleFrondSection passes it on unblended, as it is the same for the whole
                    // sheet.
                    rV.m_vWindExtraXY.y =
                        PackSpineWindDirection(v[P.m_uiFrondStart].m_mOrientation.GetRow(2));
                    rV.m_vWindExtraXY.x = 1.0f;
                }
            }
            if (fAlignment != 0.0f)
            {
                // Tilts normal and binormal about the edge across the sheet; an alignment of 1
                // with the curve at 1 is 90 degrees. The tangent is that axis, so it needs no
                // turn.
                const EyeMatrix3 R = FrondRotation(FrondUnit(a * -1.0f), fAlignCurve * fAlignment * 90.0f);
                vNormal = R.TransformVector(vNormal);
                vBinormal = R.TransformVector(vBinormal);
            }
            if (fSpread != 0.0f && S > 1)
            {
                // The angle runs from minus to plus across the sheet: 5 vertices at a spread of
                // 0.5 get -45, -22.5, 0, 22.5 and 45 degrees. S has to exceed 1 for the division.
                const float fAngle = fSpreadCurve * fSpread * 90.0f *
                                     (2.0f * static_cast<float>(k) / static_cast<float>(S - 1) - 1.0f);
                const EyeMatrix3 R = FrondRotation(FrondUnit(vBinormal * -1.0f), fAngle);
                vTangent = R.TransformVector(vTangent);
                vNormal = R.TransformVector(vNormal);
            }
            if (fSeam != 0.0f)
            {
                // Turns the frame part of the way to the start-up direction. A normal 60 degrees
                // away with a seam of 0.5 and the curve at 1 turns by 30.
                const float g =
                    FrondAngle(vNormal, m_vStartUp) * fSeam * GetCurveValue(eFrondNormalsLightSeam, f);
                const EyeVec3 vAxis = vNormal.Cross(m_vStartUp);
                // A normal parallel or opposite to the start-up direction gives no axis to turn
                // about, so the frame stays as it is.
                if (vAxis.Length() > 0.0f && g != 0.0f)
                {
                    const EyeMatrix3 R = FrondRotation(vAxis.Normalized(), g);
                    vNormal = R.TransformVector(vNormal);
                    vTangent = R.TransformVector(vTangent);
                    vBinormal = R.TransformVector(vBinormal);
                }
            }
            rV.m_vNormal = vNormal;
            rV.m_vTangent = vTangent;
            rV.m_vBinormal = vBinormal;
        }
    }
}

// Joins each kept cross-section to the next kept one by a zigzag strip, written out as separate
// triangles. It needs the first vertex that BuildFrondSheet stored for each sample. Room is made
// for all copies, but only the first one's indices are written; CopyFronds shifts them for the
// rest.
void CSpineNode::BuildFrondIndices(SSpineLod& rLevel, int32_t nPart)
{
    SSpinePart& P = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (P.m_pFrondSkin == nullptr)
        return;
    CSkin& rSkin = *P.m_pFrondSkin;
    const std::vector<SSpinePoint>& v = P.m_vPoints;
    const uint32_t S = P.m_uiFrondShapeCount;
    // Number of gaps between kept samples: from 0 to 10 with 3 skipped there are 7.
    const uint32_t g = P.m_uiFrondEnd - P.m_uiFrondSkipped - P.m_uiFrondStart;
    // Two triangles for each of the S - 1 segments make 6 * S - 6 indices per gap, so 4 vertices
    // across need 18.
    P.m_uiFrondIndexCount = (6 * S - 6) * g;
    rSkin.ResizeTriangleIndices(P.m_uiFrondIndexCount * P.m_uiFrondCount);
    uint32_t uiWrite = 0;
    for (uint32_t cS = P.m_uiFrondStart; cS < P.m_uiFrondEnd; ++cS)
    {
        if (v[cS].m_bFrondSkipped || v[cS].m_nFrondStart < 0)
            continue;
        const uint32_t dS = NextKept(v, cS, P.m_uiFrondEnd);
        std::vector<uint32_t> vStrip;
        bool bParity = true;
        auto Add = [&](uint32_t uiIndex)
        {
            // The first two entries only start the strip; each later one closes a triangle with
            // the two before it.
            if (vStrip.size() >= 2)
            {
                const uint32_t uiA = vStrip[vStrip.size() - 2];
                const uint32_t uiB = vStrip.back();
                const bool bWasSet = bParity;
                // The parity changes even when the triangle is left out, otherwise all triangles
                // after a degenerate one would face the other way.
                bParity = !bParity;
                if (uiA != uiB && uiB != uiIndex && uiA != uiIndex && uiWrite + 3 <= rSkin.m_uiNumIndices)
                {
                    // Every second triangle is written backwards to keep one winding. With rows
                    // starting at 0 and 4, the strip 0, 4, 1, 5 gives (0, 4, 1) and (5, 1, 4),
                    // which run along their shared edge in opposite directions.
                    if (bWasSet)
                    {
                        rSkin.m_pIndices[uiWrite++] = uiA;
                        rSkin.m_pIndices[uiWrite++] = uiB;
                        rSkin.m_pIndices[uiWrite++] = uiIndex;
                    }
                    else
                    {
                        rSkin.m_pIndices[uiWrite++] = uiIndex;
                        rSkin.m_pIndices[uiWrite++] = uiB;
                        rSkin.m_pIndices[uiWrite++] = uiA;
                    }
                }
            }
            vStrip.push_back(uiIndex);
        };
        for (uint32_t k = 0; k < S; ++k)
        {
            // Alternates between this row and the next at the same place across; swapping the two
            // calls would turn the sheet over.
            Add(static_cast<uint32_t>(v[cS].m_nFrondStart) + k);
            Add(static_cast<uint32_t>(v[dS].m_nFrondStart) + k);
        }
    }
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || !pModel->UseQuadsForMeshes())
    {
        rSkin.ClearQuadIndices(false);
        return;
    }
    // Four indices for each of the S - 1 quads per gap.
    rSkin.ResizeQuadIndices((4 * S - 4) * g * P.m_uiFrondCount);
    uint32_t uiQuad = 0;
    for (uint32_t cS = P.m_uiFrondStart; cS < P.m_uiFrondEnd; ++cS)
    {
        if (v[cS].m_bFrondSkipped || v[cS].m_nFrondStart < 0)
            continue;
        const uint32_t dS = NextKept(v, cS, P.m_uiFrondEnd);
        const uint32_t C = static_cast<uint32_t>(v[cS].m_nFrondStart);
        const uint32_t D = static_cast<uint32_t>(v[dS].m_nFrondStart);
        for (uint32_t k = 0; k + 1 < S && uiQuad + 4 <= rSkin.m_uiNumQuadIndices; ++k)
        {
            // Same facing as the triangles: rows starting at 0 and 4 give the quad 4, 5, 1, 0.
            rSkin.m_pQuadIndices[uiQuad++] = D + k;
            rSkin.m_pQuadIndices[uiQuad++] = D + k + 1;
            rSkin.m_pQuadIndices[uiQuad++] = C + k + 1;
            rSkin.m_pQuadIndices[uiQuad++] = C + k;
        }
    }
}

// Fans copies of the finished sheet around the spine. Copy 0 is the sheet itself; each further
// copy is rotated cross-section by cross-section and its indices shifted. A mesh frond with
// triangles is not copied here, and its sheet has been emptied.
void CSpineNode::CopyFronds(SSpineLod& rLevel, float /*fLodPosition*/, int32_t nPart)
{
    SSpinePart& P = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (P.m_uiFrondCount <= 1 || P.m_pFrondSkin == nullptr ||
        (P.m_pFrondMeshSkin != nullptr && P.m_pFrondMeshSkin->m_uiNumIndices > 0))
        return;
    CSkin& rSkin = *P.m_pFrondSkin;
    const std::vector<SSpinePoint>& v = P.m_vPoints;
    const uint32_t S = P.m_uiFrondShapeCount;
    // Vertices in one copy, counting kept samples only. It must match what BuildFrondSheet wrote,
    // because it is both the block size and the index offset.
    const uint32_t V = S * (P.m_uiFrondEnd - P.m_uiFrondSkipped - P.m_uiFrondStart + 1);
    // Only half a turn is shared out, since a sheet reaches to both sides of the spine. With 3
    // copies and a spacing of 1 the step is 60 degrees, which puts the copies at 0, 60 and 120.
    const float fStep = GetValueFloat(eFrondSpacing) * 180.0f / static_cast<float>(P.m_uiFrondCount);
    const bool bMirror = GetValueInt(eFrondFlip) != 0;
    const float fSpan = v[P.m_uiFrondEnd].m_fPercent - v[P.m_uiFrondStart].m_fPercent;
    if (rSkin.m_uiNumVertices < V)
        return;
    rSkin.TrimVertexCount(V * P.m_uiFrondCount);
    for (uint32_t i = 1; i < P.m_uiFrondCount; ++i)
    {
        uint32_t uiWrite = V * i;
        for (uint32_t j = P.m_uiFrondStart; j <= P.m_uiFrondEnd; ++j)
        {
            if (v[j].m_bFrondSkipped || v[j].m_nFrondStart < 0)
                continue;
            // Place of the sample within the frond, 0 at its start and 1 at its end; the spacing
            // curve can thus open or close the fan along the length.
            const float x = fSpan != 0.0f ? (v[j].m_fPercent - v[P.m_uiFrondStart].m_fPercent) / fSpan : 0.0f;
            const float fAngle = GetCurveValue(eFrondSpacing, x) * static_cast<float>(i) * fStep;
            // Each cross-section turns about the spine's direction at its own sample, with that
            // sample as the centre, so the copies follow a curved spine.
            EyeMatrix3 R = FrondRotation(FrondUnit(v[j].m_mOrientation.GetRow(2)), fAngle);
            R.Orthonormalize();
            const EyeVec3 vCentre = v[j].m_vPosition;
            for (uint32_t k = 0; k < S; ++k, ++uiWrite)
            {
                const uint32_t uiSource = static_cast<uint32_t>(v[j].m_nFrondStart) + k;
                SSkinVertex& rTarget = rSkin.m_pVertices[uiWrite];
                // The whole vertex is copied first, so wind and texture data match the source, and
                // then the geometric fields are rotated. Only vertices of copy 0 are read, so
                // rotations do not add up from copy to copy.
                rTarget = rSkin.m_pVertices[uiSource];
                rSkin.m_pVertexExtras[uiWrite] = rSkin.m_pVertexExtras[uiSource];
                rTarget.m_vPosition = R.TransformVector(rTarget.m_vPosition - vCentre) + vCentre;
                rTarget.m_vNormal = R.TransformVector(rTarget.m_vNormal);
                rTarget.m_vBinormal = R.TransformVector(rTarget.m_vBinormal);
                rTarget.m_vTangent = R.TransformVector(rTarget.m_vTangent);
                // Odd copies get mirrored texture coordinates when any flip code is set.
                if (bMirror && (i & 1u) != 0)
                    rTarget.m_vTexCoords.x = 1.0f - rTarget.m_vTexCoords.x;
                rTarget.m_uiColor = 0;
                // Copies beyond the current count have their level-of-detail position on the
                // spine, so they shrink away while the first ones stay.
                rTarget.m_vLodPosition =
                    m_bFrondLodPositions || i >= m_uiCurrentFrondCount ? vCentre : rTarget.m_vPosition;
                GrowBounds(rTarget.m_vPosition);
            }
        }
        // The first copy's triangles are repeated with the vertex offset added: with 12 vertices
        // per copy, index 5 becomes 29 in copy 2. The size test keeps the writes inside the index
        // buffer.
        for (uint32_t t = 0;
             t < P.m_uiFrondIndexCount && P.m_uiFrondIndexCount * (i + 1) <= rSkin.m_uiNumIndices; ++t)
            rSkin.m_pIndices[P.m_uiFrondIndexCount * i + t] = rSkin.m_pIndices[t] + i * V;
        if (rSkin.m_uiNumQuadIndices > 0 && rSkin.m_pQuadIndices != nullptr)
        {
            // BuildFrondIndices sized the quad buffer as equal shares, one per copy, with the
            // first already filled.
            const uint32_t uiShare = rSkin.m_uiNumQuadIndices / P.m_uiFrondCount;
            for (uint32_t t = 0; t < uiShare; ++t)
                rSkin.m_pQuadIndices[uiShare * i + t] = rSkin.m_pQuadIndices[t] + i * V;
        }
    }
}

// ---- A mesh laid onto the frond ---------------------------------------------------------------------------

namespace
{
// A box holds bounds when it carries no empty-box sentinel and its minimum is not above its maximum.
bool FrondBoxSet(const EyeBounds& rBox)
{
    for (int i = 0; i < 3; ++i)
        if (rBox.vMin[i] == FLT_MAX || rBox.vMax[i] == -FLT_MAX || rBox.vMin[i] > rBox.vMax[i])
            return false;
    return true;
}

// Directions are packed into single floats, which cannot be blended as numbers. They are unpacked,
// blended and brought back to unit length; the caller packs the result. Two opposite directions at
// g = 0.5 give a zero vector.
EyeVec3 FrondBlendDirections(float fA, float fB, float g)
{
    const EyeVec3 a = UnpackDirection(fA);
    const EyeVec3 b = UnpackDirection(fB);
    return FrondUnit(a + (b - a) * g);
}
} // namespace

// Finds the point at fAcross of the way across one cross-section, measured by arc length, and
// blends the two vertices around it. The sample must have at least two vertices and vArc one entry
// for each; MapMeshToFrond checks the count before calling.
void CSpineNode::SampleFrondSection(SSkinVertex& rVertex, SSkinVertexExtra& rExtra,
                                    const SSpinePoint& rSample, float fAcross, const CSkin& rSkin,
                                    EyeVec3& rvEdge, float fTotal, const std::vector<float>& vArc) const
{
    const int32_t n = rSample.m_nFrondCount;
    const uint32_t uiFirst = static_cast<uint32_t>(rSample.m_nFrondStart);
    const float s = fAcross * fTotal;
    // Starts at the last segment, which remains the choice when fAcross is 1 and no arc length
    // lies beyond the target.
    int32_t i = n - 2;
    for (int32_t j = 1; j < n; ++j)
        if (s < vArc[static_cast<size_t>(j)])
        {
            i = j - 1;
            break;
        }
    i = std::max(0, i);
    const float fGap = vArc[static_cast<size_t>(i) + 1] - vArc[static_cast<size_t>(i)];
    // With arc lengths 0, 1 and 4 and fAcross 0.5, the target is 2: segment 1 is chosen and f is
    // 1/3. A segment of zero length uses its first vertex.
    const float f = fGap != 0.0f ? (s - vArc[static_cast<size_t>(i)]) / fGap : 0.0f;
    const SSkinVertex& a = rSkin.m_pVertices[uiFirst + static_cast<uint32_t>(i)];
    const SSkinVertex& b = rSkin.m_pVertices[uiFirst + static_cast<uint32_t>(i) + 1];
    // Copying the first vertex fills the fields that are not blended below, such as the texture
    // coordinates.
    rVertex = a;
    rVertex.m_vPosition = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * f;
    rVertex.m_vNormal = a.m_vNormal + (b.m_vNormal - a.m_vNormal) * f;
    rVertex.m_vBinormal = a.m_vBinormal + (b.m_vBinormal - a.m_vBinormal) * f;
    rVertex.m_vTangent = a.m_vTangent + (b.m_vTangent - a.m_vTangent) * f;
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    LerpBranchWind(rVertex.m_sBranchWind, a.m_sBranchWind, b.m_sBranchWind, f, nMode);
    // Not of unit length; MapMeshToFrond normalises it to build the mesh's local axes.
    rvEdge = b.m_vPosition - a.m_vPosition;
    rExtra = rSkin.m_pVertexExtras[uiFirst + static_cast<uint32_t>(i)];
    if (GetValueBool(eTypesLeafStyle))
    {
        // The slots follow what BuildFrondSheet and ComputeFrondNormals stored: leaf style keeps a
        // packed direction in z, the other fronds in x. Blending a packed slot as a plain number
        // would give a meaningless direction.
        rVertex.m_vWindExtraXY.x = a.m_vWindExtraXY.x + (b.m_vWindExtraXY.x - a.m_vWindExtraXY.x) * f;
        rVertex.m_vWindExtraXY.y = a.m_vWindExtraXY.y;
        rVertex.m_fWindExtraZ =
            PackSpineWindDirection(FrondBlendDirections(a.m_fWindExtraZ, b.m_fWindExtraZ, f));
    }
    else
    {
        rVertex.m_vWindExtraXY.x =
            PackSpineWindDirection(FrondBlendDirections(a.m_vWindExtraXY.x, b.m_vWindExtraXY.x, f));
        rVertex.m_vWindExtraXY.y = a.m_vWindExtraXY.y + (b.m_vWindExtraXY.y - a.m_vWindExtraXY.y) * f;
        rVertex.m_fWindExtraZ = a.m_fWindExtraZ + (b.m_fWindExtraZ - a.m_fWindExtraZ) * f;
    }
}

// Bends a mesh onto the sheet: a vertex's y picks the place along the frond, x the place across,
// and z the distance off the surface. Returns false only if a vertex finds no usable samples. If
// the mesh does not exist it returns true and leaves the flat sheet standing; once a mesh is
// mapped, the sheet is emptied.
bool CSpineNode::MapMeshToFrond(int32_t nMesh, SSpineLod& rLevel, float fLodPosition, int32_t nPart)
{
    SSpinePart& P = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (nMesh == -2)
        nMesh = GetParentNode() != nullptr
                    ? static_cast<int32_t>(GetParentNode()->QuerySpineValue(eMaterialsFrond, 0.0f))
                    : 0;
    CTreeModel* pModel = GetTreeModel();
    SMeshInfo* pMesh = pModel != nullptr && pModel->GetAssets() != nullptr
                           ? pModel->GetAssets()->GetMeshInfo(nMesh)
                           : nullptr;
    if (pMesh == nullptr || pMesh->m_vLods.empty())
    {
        P.m_pFrondMeshSkin.reset();
        return true;
    }
    // Remembered so that child nodes can ask for it through QuerySpineValue.
    m_nFrondMeshInUse = nMesh;
    // Picks one of up to three levels. An index value of 0 gives q = 1 and level 2, 0.6 gives q =
    // 0.4 and level 1, and 1 gives level 0.
    const float q =
        1.0f - GetValueFloat(eLodFrondMeshIndex) * GetCurveValue(eLodFrondMeshIndex, fLodPosition);
    int32_t nLevel = std::clamp(EyeTruncToInt(q * 2.0f + 0.5f), 0, 2);
    nLevel = std::min(nLevel, static_cast<int32_t>(pMesh->m_vLods.size()) - 1);
    // Falls back to a lower-numbered level when the chosen one has no vertices; level 0 is
    // accepted even if empty and handled further down.
    while (nLevel >= 1 && pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty())
        --nLevel;
    const SMeshData& rData = pMesh->m_vLods[static_cast<size_t>(nLevel)];

    std::vector<SSpinePoint>& v = P.m_vPoints;
    const CSkin& rSheet = *P.m_pFrondSkin;
    // Arc lengths across each cross-section.
    std::vector<std::vector<float>> vArcs(v.size());
    std::vector<float> vTotals(v.size(), 0.0f);
    for (size_t j = 0; j < v.size(); ++j)
    {
        // Samples without vertices keep an empty list and a total of 0.
        if (v[j].m_nFrondCount <= 0 || v[j].m_nFrondStart < 0)
            continue;
        std::vector<float>& rArc = vArcs[j];
        rArc.assign(static_cast<size_t>(v[j].m_nFrondCount), 0.0f);
        for (int32_t k = 1; k < v[j].m_nFrondCount; ++k)
            rArc[static_cast<size_t>(k)] = rArc[static_cast<size_t>(k) - 1] +
                                           (rSheet.m_pVertices[v[j].m_nFrondStart + k].m_vPosition -
                                            rSheet.m_pVertices[v[j].m_nFrondStart + k - 1].m_vPosition)
                                               .Length();
        vTotals[j] = rArc.back();
    }
    const bool bLeafStyle = GetValueBool(eTypesLeafStyle);
    if (P.m_pFrondMeshSkin == nullptr)
        P.m_pFrondMeshSkin = std::make_unique<CSkin>();
    CSkin& rMesh = *P.m_pFrondMeshSkin;
    rMesh.SetAnchor(m_vecStart, bLeafStyle);
    // Happens when the index value times its curve is negative. The part then has neither sheet
    // nor mesh, and the reference to the sheet is invalid from here on, hence the immediate
    // return.
    if (q > 1.0f)
    {
        P.m_pFrondSkin.reset();
        rMesh.Reset();
        return true;
    }
    const uint32_t V = static_cast<uint32_t>(rData.m_vVertices.size());
    rMesh.ResizeVertices(V);
    P.m_vFrondMeshFractions.assign(V, 0.0f);
    // Only the property's shape flip for even seeds is looked at here, not the node edit's code.
    const bool bFlipShape =
        (GetValueInt(eFrondFlip) == 2 || GetValueInt(eFrondFlip) == 3) && (m_uiSeedId & 1u) == 0;
    const float fBias = GetValueFloat(eFrondMeshNormalBias);
    const bool bAlongSpine = GetValueChoice(eFrondMeshOffsetDirection) == 1;
    const float fZScale = GetValueFloat(eFrondMeshZScale);
    const bool bInvert = GetValueBool(eFrondNormalsInvert);
    const float fHeight =
        FrondBoxSet(rData.m_cExtents) ? rData.m_cExtents.vMax.y - rData.m_cExtents.vMin.y : 0.0f;
    // Reciprocal of the mesh's height, used below to scale depth in the same proportion as length;
    // 1 when the height is unknown or zero.
    const float k = fHeight != 0.0f ? 1.0f / fHeight : 1.0f;
    const float F = v[P.m_uiFrondEnd].m_fDistance - v[P.m_uiFrondStart].m_fDistance;
    const bool bOrigSet = FrondBoxSet(rData.m_cOrigExtents);
    float x0 = bOrigSet ? rData.m_cOrigExtents.vMin.x : 0.0f;
    float w = bOrigSet ? rData.m_cOrigExtents.vMax.x - rData.m_cOrigExtents.vMin.x : 0.0f;
    // Mapping 0 widens the box evenly about x = 0, so the mesh's own centre line lands on the
    // spine. Extents from -1 to 3 become -3 to 3, which puts x = 0 at 0.5 instead of 0.25.
    if (GetValueChoice(eFrondMapping) == 0 && bOrigSet)
    {
        const float e = std::max(rData.m_cOrigExtents.vMax.x, std::fabs(rData.m_cOrigExtents.vMin.x));
        x0 = -e;
        w = 2.0f * e;
    }
    const float y0 = bOrigSet ? rData.m_cOrigExtents.vMin.y : 0.0f;
    const float fYSpan = bOrigSet ? rData.m_cOrigExtents.vMax.y - rData.m_cOrigExtents.vMin.y : 0.0f;
    const float r = GetValueFloat(eFrondRoll) * -180.0f;
    const float fRipple = GetValueFloat(eWindFrondRippleScale);
    const float fWindWeight = GetValueFloat(eWindWeight);
    const bool bLock = GetValueBool(eFrondLockRatio);
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());

    // Indices: the level's, reversed when the shape is mirrored.
    rMesh.ResizeTriangleIndices(static_cast<uint32_t>(rData.m_vIndices.size()));
    std::copy(rData.m_vIndices.begin(), rData.m_vIndices.end(), rMesh.m_pIndices);
    // pModel cannot be null here, since the mesh was found through it.
    if (pModel->UseQuadsForBranches() && !rData.m_vQuadIndices.empty())
    {
        rMesh.ResizeQuadIndices(static_cast<uint32_t>(rData.m_vQuadIndices.size()));
        std::copy(rData.m_vQuadIndices.begin(), rData.m_vQuadIndices.end(), rMesh.m_pQuadIndices);
    }
    else
        rMesh.ClearQuadIndices(false);
    // Mirroring the shape turns the triangles over, so their order is reversed to keep the same
    // side facing out.
    if (bFlipShape)
        rMesh.FlipWinding();
    if (V == 0)
    {
        if (P.m_pFrondSkin != nullptr)
            P.m_pFrondSkin->Reset();
        return true;
    }

    const float fStartDistance = v[P.m_uiFrondStart].m_fDistance;
    for (uint32_t j = 0; j < V; ++j)
    {
        const SMeshVertex& rSource = rData.m_vVertices[j];
        // The original scale brings the vertex into the units of the original extents.
        float t = fYSpan != 0.0f ? (rData.m_fOrigScale * rSource.m_vPosition.y - y0) / fYSpan : 0.0f;
        // Written so that a NaN also ends up as 0, because the comparison with it is false.
        t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
        const float D = F * t;
        // The samples around the vertex's place along the frond.
        uint32_t uiLower = P.m_uiFrondStart;
        uint32_t uiUpper = P.m_uiFrondEnd;
        float g = 0.0f;
        bool bFailed = false;
        for (uint32_t i = P.m_uiFrondStart; i <= P.m_uiFrondEnd; ++i)
        {
            if (v[i].m_bFrondSkipped)
            {
                bFailed = true;
                break;
            }
            // Stops at the first sample at or beyond the target distance. With distances 0, 2 and
            // 4 and a target of 3, the pair is samples 1 and 2 and g is 0.5.
            if (i == P.m_uiFrondEnd || v[i].m_fDistance - fStartDistance >= D)
            {
                // The target is at the very start: uiLower is already the first sample and g stays
                // 0, so the upper sample has no weight in the blends.
                if (i == P.m_uiFrondStart)
                    break;
                uiUpper = i;
                uiLower = i - 1;
                const float fDiff = v[uiUpper].m_fDistance - v[uiLower].m_fDistance;
                g = fDiff != 0.0f ? (D + fStartDistance - v[uiLower].m_fDistance) / fDiff : 1.0f;
                break;
            }
        }
        if (!bFailed && g < 0.0f)
            bFailed = true;
        // A lower sample without vertices is replaced by the upper one; if neither has any, the
        // mapping fails.
        if (!bFailed && v[uiLower].m_nFrondCount == 0)
        {
            if (v[uiUpper].m_nFrondCount == 0)
                bFailed = true;
            else
            {
                uiLower = uiUpper;
                g = 0.0f;
            }
        }
        // SampleFrondSection needs a segment, so two vertices in both cross-sections.
        if (!bFailed && (v[uiUpper].m_nFrondCount < 2 || v[uiLower].m_nFrondCount < 2))
            bFailed = true;
        if (bFailed)
        {
            EyePrintf(g_pSysApp, "<warning> Failed to map mesh to frond for node '%s'.\n", GetName().c_str());
            // Releases the frond geometry, after which the references taken above must not be
            // used. The false result makes BuildFrondPart set m_bFrondMappingFailed and stop.
            ReleaseFrondGeometry();
            return false;
        }
        float fAcross = w != 0.0f ? (rData.m_fOrigScale * rSource.m_vPosition.x - x0) / w : 0.0f;
        fAcross = fAcross > 0.0f ? std::min(fAcross, 1.0f) : 0.0f;
        // Reversed unless the shape is flipped, to match the sheet.
        if (!bFlipShape)
            fAcross = 1.0f - fAcross;
        SSkinVertex U;
        SSkinVertex W;
        SSkinVertexExtra sUx;
        SSkinVertexExtra sWx;
        EyeVec3 vEdge;
        EyeVec3 vUnused;
        // The place is found across both neighbouring cross-sections first and then blended along
        // the spine by g. Only the lower one's edge is kept, for the local axes.
        SampleFrondSection(U, sUx, v[uiUpper], fAcross, rSheet, vUnused, vTotals[uiUpper], vArcs[uiUpper]);
        SampleFrondSection(W, sWx, v[uiLower], fAcross, rSheet, vEdge, vTotals[uiLower], vArcs[uiLower]);

        SSkinVertex& rV = rMesh.m_pVertices[j];
        SSkinVertexExtra& rX = rMesh.m_pVertexExtras[j];
        rV = SSkinVertex();
        rX = SSkinVertexExtra();
        rV.m_vPosition = W.m_vPosition + (U.m_vPosition - W.m_vPosition) * g;
        EyeVec3 N = FrondUnit(W.m_vNormal + (U.m_vNormal - W.m_vNormal) * g);
        EyeVec3 B = FrondUnit(W.m_vBinormal + (U.m_vBinormal - W.m_vBinormal) * g);
        EyeVec3 T = FrondUnit(W.m_vTangent + (U.m_vTangent - W.m_vTangent) * g);
        LerpBranchWind(rV.m_sBranchWind, W.m_sBranchWind, U.m_sBranchWind, g, nWindMode);
        // A bone id cannot be blended, so the upper sample's is taken.
        rX.m_uiBoneId = sUx.m_uiBoneId;
        rX.m_vTexCoords2 = EyeVec2(0.0f, 0.0f);
        const EyeVec3 vBetween =
            v[uiLower].m_vPosition + (v[uiUpper].m_vPosition - v[uiLower].m_vPosition) * g;

        // Wind extras.
        if (bLeafStyle)
        {
            // A vertex without a stored radius counts as 0.
            const float fRadius = j < rData.m_vVertexRadii.size() ? rData.m_vVertexRadii[j] : 0.0f;
            rV.m_vWindExtraXY.x =
                std::clamp(GetCurveValue(eWindWeight, fRadius) * fWindWeight, -10.0f, 10.0f);
            rV.m_vWindExtraXY.y = W.m_vWindExtraXY.y;
            rV.m_fWindExtraZ =
                PackSpineWindDirection(FrondBlendDirections(W.m_fWindExtraZ, U.m_fWindExtraZ, g));
        }
        else if (nWindMode == 6 || nWindMode == 7)
        {
            rV.m_vWindExtraXY.x = PackSpineWindDirection(FrondUnit(U.m_vPosition - W.m_vPosition));
            rV.m_vWindExtraXY.y = std::fabs(rSource.m_vPosition.x);
            rV.m_fWindExtraZ = std::fabs(rSource.m_vPosition.x);
        }
        else
        {
            // The mesh decides: either the sheet's blended direction or the mesh's own ripple
            // direction, turned by the node's start frame.
            rV.m_vWindExtraXY.x =
                pMesh->m_bRippleDirectionIsNormal
                    ? PackSpineWindDirection(FrondBlendDirections(W.m_vWindExtraXY.x, U.m_vWindExtraXY.x, g))
                    : PackSpineWindDirection(FrondUnit(m_matStartFrame.TransformVector(pMesh->m_vRippleDir)));
            // Set before the ripple amount, which reads its curve at this value.
            rV.m_fWindExtraZ = W.m_fWindExtraZ + (U.m_fWindExtraZ - W.m_fWindExtraZ) * g;
            rV.m_vWindExtraXY.y = std::fabs(fAcross - 0.5f) * 2.0f * fRipple *
                                  GetCurveValue(eWindFrondRippleScale, rV.m_fWindExtraZ);
            // Marks one half of the frond in the same channel by adding 0.75, so 0.2 becomes 0.95.
            // It has to come after the curve was read above, or the ripple would be taken at the
            // wrong place.
            if (fAcross < 0.5f)
                rV.m_fWindExtraZ += 0.75f;
        }
        rV.m_fLodDataW = 1.0f;
        rV.m_fBinormalW = 0.0f;
        rV.m_uiColor = 0;

        // The mesh's own frame on the sheet.
        EyeVec3 A;
        EyeVec3 Bv;
        EyeVec3 C;
        if (!bAlongSpine)
        {
            // Default axes from the surface itself: one along the lower cross-section's edge, one
            // perpendicular to the local patch of sheet, and one perpendicular to both.
            const EyeVec3 e = FrondUnit(vEdge);
            C = FrondUnit(e.Cross(W.m_vPosition - U.m_vPosition));
            A = e * -1.0f;
            Bv = FrondUnit(C.Cross(e)) * -1.0f;
        }
        else
        {
            // Otherwise the axes come from the spine's frames, so the offset ignores the sheet's
            // contour and displacement.
            EyeVec3 a0 = v[uiLower].m_mOrientation.GetRow(0);
            const EyeVec3 a1 = v[uiUpper].m_mOrientation.GetRow(0);
            const float fAngle = FrondAngle(a0, a1);
            // The first axis is turned from the lower frame towards the upper one by the fraction
            // g. Below 0.1 degrees the cross product is too short to give a reliable axis, and the
            // turn would not be seen.
            if (a0.Length() > 0.0f && a1.Length() > 0.0f && fAngle >= 0.1f)
                a0 = FrondRotation(FrondUnit(a0.Cross(a1)), g * fAngle).TransformVector(a0);
            const EyeVec3 vGrowth = v[uiUpper].m_mOrientation.GetRow(2);
            // Applies the same roll curve as the sheet, about the spine's direction.
            const EyeVec3 u = FrondUnit(FrondRotation(FrondUnit(vGrowth), GetCurveValue(eFrondRoll, t) * r)
                                            .TransformVector(FrondUnit(a0)));
            C = u * -1.0f;
            A = FrondUnit(C.Cross(vGrowth));
            Bv = FrondUnit(C.Cross(A)) * -1.0f;
        }
        const float z = rSource.m_vPosition.z;
        const float c = GetCurveValue(eFrondMeshZScale, t);
        // With the ratio locked, depth grows with the frond's length over the mesh's height: z =
        // 0.5 on a mesh 5 high and a frond 10 long moves by 1 at scale 1. Unlocked, it follows the
        // node's size instead.
        rV.m_vPosition +=
            bLock ? C * (z * F * k * fZScale * c) : C * (2.0f * z * fZScale * GetSizeScalar() * c);
        rV.m_vTexCoords = rSource.m_vTexCoords;
        // The vertex's place on the whole spine, not on the frond.
        P.m_vFrondMeshFractions[j] =
            v[uiLower].m_fPercent + (v[uiUpper].m_fPercent - v[uiLower].m_fPercent) * g;
        // Leaf-style positions are stored relative to the spine's start. A vertex exactly on the
        // anchor is moved a hair so that it does not coincide with it.
        if (bLeafStyle)
        {
            rV.m_vPosition -= m_vecStart;
            if (rV.m_vPosition == rMesh.m_vAnchor)
                rV.m_vPosition.z += F * 1e-7f;
        }
        // The spine position must be shifted in the same way as the vertex for leaf style, or the
        // two would be in different spaces.
        rV.m_vLodPosition =
            m_bFrondLodPositions ? (bLeafStyle ? vBetween - m_vecStart : vBetween) : rV.m_vPosition;
        rX.m_vAmbientOcclusion = {vBetween.x, vBetween.y, vBetween.z, 0.0f};

        // Carries a vector of the mesh into the sheet's local axes, with x mirrored when the shape
        // is.
        auto Local = [&](EyeVec3 vIn)
        {
            if (bFlipShape)
                vIn.x = -vIn.x;
            return A * vIn.x + Bv * vIn.y + C * vIn.z;
        };
        // Only the sheet's normal is inverted. It has to be done before the blend below, where a
        // bias of 0 keeps the sheet's frame and 1 takes the mesh's own.
        if (bInvert)
            N = N * -1.0f;
        rV.m_vNormal = FrondUnit(N + (Local(rSource.m_vNormal) - N) * fBias);
        rV.m_vBinormal = FrondUnit(B + (Local(rSource.m_vBinormal) - B) * fBias);
        rV.m_vTangent = FrondUnit(T + (Local(rSource.m_vTangent) - T) * fBias);
        // The bounds are kept in unshifted space, so leaf-style positions get the start added
        // back.
        GrowBounds(bLeafStyle ? rV.m_vPosition + m_vecStart : rV.m_vPosition);
    }
    // The mesh replaces the sheet. It is emptied only after the loop, since each vertex above was
    // read from it.
    if (P.m_pFrondSkin != nullptr)
        P.m_pFrondSkin->Reset();
    return true;
}
