// The mesh converter's unwrapped meshes: the triangles of the parent mesh along a region curve, copied
// with U round the curve, V along it and the height off it; the tiling mesh with its height variation
// profile, and the blend meshes of the preview.

#include "generators/conversion/ConversionToolsNode.h"

#include "model/geometry/MeshClip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace
{
// Turns the parent mesh's skin into flat meshes along a region curve. Triangles near the curve are
// copied, then each corner is projected onto the curve to give U from the angle, V from the place
// along it and a height from the distance. Triangles that cross the seam where U jumps from 1 to 0
// are split into two shifted copies before the result is stored. The tiling build makes its own
// skin and a ten-step height profile, and needs the slices and a valid position beforehand. The
// blend build appends each region to lists its caller owns, so several regions can share one mesh.
constexpr float c_fRadiansToDegrees = 180.0f / 3.14159265358979f;

// The triangles of the skin with a corner near the curve, their vertices renumbered by first use and
// copied whole (position w and LOD-data w 1.0); the box of the copies.
void CaptureTriangles(const CSkin& rSkin, const TRegionCurve& rCurve, float fClearance,
                      std::vector<SSkinVertex>& vVertices, std::vector<uint32_t>& vIndices, EyeBounds& rBox)
{
    // Old vertex index to new one. The new number is the map's size before the insertion, and a
    // known index keeps its first number: corners 7, 3, 7 become 0, 1, 0.
    std::map<uint32_t, uint32_t> mapNew;
    vIndices.clear();
    vIndices.reserve(1000);
    // Stops before an incomplete triple at the end of the index list.
    for (uint32_t t = 0; t + 2 < rSkin.m_uiNumIndices; t += 3)
    {
        const uint32_t* pCorners = rSkin.m_pIndices + t;
        bool bNear = false;
        // One corner near the curve is enough, so triangles reaching over the clearance are taken
        // whole and the captured edge is ragged, not cut.
        for (int k = 0; k < 3 && !bNear; ++k)
            bNear = pCorners[k] < rSkin.m_uiNumVertices &&
                    IsPointNearSpine(rSkin.m_pVertices[pCorners[k]].m_vPosition, fClearance, rCurve);
        // The near test stops at its first hit, so the other corners may not have been looked at
        // yet; a triangle with any index past the vertex count is dropped here, before it is
        // numbered.
        if (!bNear || pCorners[0] >= rSkin.m_uiNumVertices || pCorners[1] >= rSkin.m_uiNumVertices ||
            pCorners[2] >= rSkin.m_uiNumVertices)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            const auto it = mapNew.emplace(pCorners[k], static_cast<uint32_t>(mapNew.size())).first;
            vIndices.push_back(it->second);
        }
    }
    // The new numbers run from 0 without gaps, so the loop over the map fills each slot exactly
    // once.
    vVertices.assign(mapNew.size(), SSkinVertex());
    // The box starts inside out so that the first vertex sets both of its corners.
    EyeVec3 vMin(FLT_MAX, FLT_MAX, FLT_MAX);
    EyeVec3 vMax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const auto& [uiOld, uiNew] : mapNew)
    {
        SSkinVertex& rVertex = vVertices[uiNew];
        rVertex = rSkin.m_pVertices[uiOld];
        rVertex.m_fAmbientOcclusion = 1.0f;
        rVertex.m_fLodDataW = 1.0f;
        vMin = EyeVec3(std::min(vMin.x, rVertex.m_vPosition.x), std::min(vMin.y, rVertex.m_vPosition.y),
                       std::min(vMin.z, rVertex.m_vPosition.z));
        vMax = EyeVec3(std::max(vMax.x, rVertex.m_vPosition.x), std::max(vMax.y, rVertex.m_vPosition.y),
                       std::max(vMax.z, rVertex.m_vPosition.z));
    }
    rBox = EyeBounds(vMin, vMax);
}

// The unwrap of one point against the curve.
struct SUnwrap
{
    // Place along the curve as the projection reports it; it becomes V.
    float m_fT = 0.0f;
    // Turn round the curve as a fraction of 360 degrees, from 0 to 1.
    float m_fU = 0.0f;
    float m_fDistance = 0.0f;
    // Smallest and largest radius at the projected place, used only to localise the height.
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    // Set when U lies just after the seam (below 0.33) or just before it (above 0.667); a triangle
    // that has both kinds of corner crosses the seam.
    bool m_bLow = false;
    bool m_bHigh = false;
};

// Projects the point to find its curve segment and the frame there, then measures the distance
// from the segment's line and the angle from the frame's first row, turning about its third row.
SUnwrap UnwrapPoint(const EyeVec3& p, const TRegionCurve& rCurve, float fClearance)
{
    SUnwrap s;
    EyeVec3 avSegment[2] = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 0.0f)};
    EyeMatrix3 mFrame;
    ProjectPointOntoSpine(p, fClearance, rCurve, avSegment, s.m_fT, mFrame, &s.m_fMin, &s.m_fMax);
    const EyeVec3 vSide = mFrame.GetRow(0);
    const EyeVec3 vTangent = mFrame.GetRow(2);
    const EyeVec3 ab = avSegment[1] - avSegment[0];
    const float fLength2 = ab.Dot(ab);
    // The foot of the perpendicular is not held between the segment's ends, so the distance is
    // taken square to the line even for a point beyond them. A segment of no length uses its start
    // point instead of dividing by zero.
    const EyeVec3 q =
        fLength2 > 0.0f ? avSegment[0] + ab * ((p - avSegment[0]).Dot(ab) / fLength2) : avSegment[0];
    EyeVec3 r = p - q;
    s.m_fDistance = r.Length();
    float fAngle = 0.0f;
    const float fLengths = r.Length() * vSide.Length();
    if (fLengths > 0.0f)
    {
        const float fDot = r.Dot(vSide) / fLengths;
        // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
        fAngle = fDot >= 1.0f ? 0.0f : fDot <= -1.0f ? 180.0f : std::acos(fDot) * c_fRadiansToDegrees;
    }
    r.Normalize();
    // The arc cosine only covers 0 to 180 degrees, so the side of the cross product picks the
    // half: 90 degrees gives U 0.25 on one side and 0.75 on the other. A point exactly on the side
    // axis has a zero cross product and gets U 1 with the high mark, not U 0.
    if (vSide.Cross(r).Dot(vTangent) > 0.0f)
    {
        s.m_fU = fAngle / 360.0f;
        s.m_bLow = s.m_fU < 0.33f;
    }
    else
    {
        s.m_fU = (360.0f - fAngle) / 360.0f;
        s.m_bHigh = s.m_fU > 0.667f;
    }
    return s;
}

// The localised height of a distance: pulled toward its place between the slice's smallest and largest
// radius by the localisation h.
float LocalizedHeight(const SUnwrap& s, float h)
{
    float d = s.m_fDistance;
    // With a distance of 3 between radii 2 and 4, h = 0 keeps 3, h = 1 gives 0.5 and h = 0.5 gives
    // 1.75. Where the radii are equal there is no place between them and the distance stays as it
    // is.
    if (s.m_fMax > s.m_fMin)
        d = d + ((d - s.m_fMin) / (s.m_fMax - s.m_fMin) - d) * h;
    return d;
}

// The heights, U and V stay in the side record (U, V first; the height in the tenth word).
float& Height(SSkinVertexExtra& rExtra)
{
    return rExtra.m_afGeneratorData0[0];
}

// In the unwrapped plane all vertices share one frame: normal +Z, tangent +X and, from the order
// of the second cross product, binormal -Y.
void SetFlatFrame(SSkinVertex& rVertex)
{
    rVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
    EyeVec3 vTangent = EyeVec3(0.0f, 1.0f, 0.0f).Cross(rVertex.m_vNormal);
    vTangent.Normalize();
    EyeVec3 vBinormal = vTangent.Cross(rVertex.m_vNormal);
    vBinormal.Normalize();
    rVertex.m_vTangent = vTangent;
    rVertex.m_vBinormal = vBinormal;
}

// Triangles across the seam (corners marked both low and high) are replaced by two copies, one with U
// raised into the high side and one with U lowered into the low side; the original becomes 0, 0, 0.
// fnShift moves a copy's further U values by the same whole steps.
template <class TShift>
void SplitSeamTriangles(std::vector<SSkinVertex>& vVertices, std::vector<SSkinVertexExtra>& vExtras,
                        std::vector<uint32_t>& vIndices, const std::vector<uint8_t>& vMarks, TShift fnShift)
{
    // Counted before the loop because the copies are appended to the same index list; they have no
    // entry in vMarks.
    const size_t nTriangles = vIndices.size() / 3;
    for (size_t t = 0; t < nTriangles; ++t)
    {
        // The marks of the three corners are combined by OR, so 3 means low and high both occur: U
        // 0.95, 0.02 and 0.1 give 2 | 1 | 1.
        if (vMarks[t] != 3)
            continue;
        const uint32_t aCorners[3] = {vIndices[3 * t], vIndices[3 * t + 1], vIndices[3 * t + 2]};
        for (int nSide = 0; nSide < 2; ++nSide)
            for (int k = 0; k < 3; ++k)
            {
                // Taken by value, since the appends below may move the vectors' storage.
                SSkinVertex sVertex = vVertices[aCorners[k]];
                SSkinVertexExtra sExtra = vExtras[aCorners[k]];
                float fSteps = 0.0f;
                // For U 0.95 and 0.02 the raised copy holds 0.95 and 1.02, the lowered one -0.05
                // and 0.02, so neither spans the whole width.
                if (nSide == 0)
                    while (sExtra.m_vTexCoords2.x < 0.667f)
                    {
                        sExtra.m_vTexCoords2.x += 1.0f;
                        fSteps += 1.0f;
                    }
                else
                    while (sExtra.m_vTexCoords2.x > 0.333f)
                    {
                        sExtra.m_vTexCoords2.x -= 1.0f;
                        fSteps -= 1.0f;
                    }
                fnShift(sVertex, fSteps);
                // The index is read before the append. Both vectors must grow together, because a
                // vertex and its side record share one index.
                vIndices.push_back(static_cast<uint32_t>(vVertices.size()));
                vVertices.push_back(sVertex);
                vExtras.push_back(sExtra);
            }
        // The emptied triangle keeps its place, so the later triangles still line up with their
        // marks.
        vIndices[3 * t] = vIndices[3 * t + 1] = vIndices[3 * t + 2] = 0;
    }
}
} // namespace

// Gives each bucket a weight from how much its heights vary: standard deviation, scaled to 0..1,
// cubed, averaged with the neighbours and scaled again to 0.1..1. Deviations 0, 1, 2 become 0,
// 0.125, 1 after cubing, then 0.0625, 0.375, 0.5625, and end as 0.1, 0.6625, 1. An empty bucket
// counts as deviation 0.
void ComputeHeightVariationProfile(const std::vector<std::vector<float>>& vBuckets,
                                   std::vector<float>& vProfile)
{
    const size_t n = vBuckets.size();
    vProfile.assign(n, 0.0f);
    if (n == 0)
        return;
    float fLargest = -FLT_MAX;
    float fSmallest = FLT_MAX;
    for (size_t k = 0; k < n; ++k)
    {
        const std::vector<float>& rBucket = vBuckets[k];
        float fDeviation = 0.0f;
        if (!rBucket.empty())
        {
            double fMean = 0.0;
            for (float h : rBucket)
                fMean += h;
            fMean /= static_cast<double>(rBucket.size());
            double fSquares = 0.0;
            for (float h : rBucket)
                fSquares += (h - fMean) * (h - fMean);
            fDeviation = static_cast<float>(std::sqrt(fSquares / static_cast<double>(rBucket.size())));
        }
        vProfile[k] = fDeviation;
        fLargest = std::max(fLargest, fDeviation);
        fSmallest = std::min(fSmallest, fDeviation);
    }
    for (float& p : vProfile)
    {
        // With equal deviations there is nothing to scale by; the middle value is used and the
        // profile ends as 0.5 throughout.
        const float f = fLargest - fSmallest > 0.0f ? (p - fSmallest) / (fLargest - fSmallest) : 0.5f;
        p = f * f * f;
    }
    // The averaging reads this copy, otherwise each bucket would take in its already smoothed
    // predecessor.
    const std::vector<float> vCopy = vProfile;
    fLargest = -FLT_MAX;
    fSmallest = FLT_MAX;
    for (size_t k = 0; k < n; ++k)
    {
        // A single bucket has no neighbour, and the next case would read past the copy's end.
        if (n == 1)
            vProfile[k] = vCopy[k];
        else if (k == 0)
            vProfile[k] = (vCopy[0] + vCopy[1]) * 0.5f;
        else if (k + 1 == n)
            vProfile[k] = (vCopy[n - 2] + vCopy[n - 1]) * 0.5f;
        else
            vProfile[k] = (vCopy[k - 1] + vCopy[k] + vCopy[k + 1]) / 3.0f;
        fLargest = std::max(fLargest, vProfile[k]);
        fSmallest = std::min(fSmallest, vProfile[k]);
    }
    for (float& p : vProfile)
        p = fLargest - fSmallest > 0.0f ? (p - fSmallest) / (fLargest - fSmallest) * 0.9f + 0.1f : 0.5f;
}

bool HeightsSpread(float fLow, float fHigh)
{
    const float fSize = std::max(std::fabs(fLow), std::fabs(fHigh));
    return fHigh - fLow > 1.0e-4f * fSize;
}

bool IsConvertibleMesh(CNode& rMesh)
{
    return rMesh.HasSpineGeometry() || (rMesh.IsBranchMeshKind() && rMesh.GetVertexEditSkinCount() > 0);
}

// A spine mesh's skin is returned as it is, while other kinds yield null when they have no
// vertices or indices; callers have to test for null.
CSkin* ConversionMeshSkin(CNode& rMesh)
{
    if (rMesh.HasSpineGeometry())
    {
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        rMesh.GetSpineAndSkin(pSpine, pSkin);
        return pSkin;
    }
    // A mesh generator's node keeps its mesh as the first skin of its first level of detail, the skin
    // its vertices are edited in.
    CSkin* pSkin =
        rMesh.IsBranchMeshKind() && rMesh.GetVertexEditSkinCount() > 0 ? rMesh.GetSkin(0, 0) : nullptr;
    return pSkin != nullptr && pSkin->m_uiNumVertices > 0 && pSkin->m_uiNumIndices > 0 ? pSkin : nullptr;
}

void CConversionToolsNode::BuildTilingMesh(CNode& rMesh)
{
    if (!m_bValidPosition)
        return;
    // Only a parent of the wrong kind gets a message; a missing skin or an empty curve below just
    // clears the valid flag.
    if (!IsConvertibleMesh(rMesh))
    {
        m_bValidPosition = false;
        AddMessage(8);
        return;
    }
    // A convertible mesh without triangles at level 0 captures nothing and says nothing.
    CSkin* pSkin = ConversionMeshSkin(rMesh);
    if (pSkin == nullptr || m_aTilingSlices.empty())
    {
        m_bValidPosition = false;
        return;
    }
    const float c = GetValueFloat(eClearance);
    std::vector<SSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    EyeBounds cBox;
    CaptureTriangles(*pSkin, m_aTilingSlices, c, vVertices, vIndices, cBox);
    SetBoundingBox(cBox);

    m_fRadiusMin = m_fHeightMin = FLT_MAX;
    m_fRadiusMax = m_fHeightMax = -FLT_MAX;
    const float h = GetValueFloat(eHeightLocalization);
    std::vector<SSkinVertexExtra> vExtras(vVertices.size());
    std::vector<uint8_t> vMarks(vIndices.size() / 3, 0);
    // Runs over triangles rather than vertices because the seam marks belong to triangles; a
    // shared vertex is unwrapped again with the same result.
    for (size_t t = 0; t < vMarks.size(); ++t)
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t i = vIndices[3 * t + static_cast<size_t>(k)];
            const SUnwrap s = UnwrapPoint(vVertices[i].m_vPosition, m_aTilingSlices, c);
            vMarks[t] |= static_cast<uint8_t>((s.m_bLow ? 1 : 0) | (s.m_bHigh ? 2 : 0));
            m_fRadiusMin = std::min(m_fRadiusMin, s.m_fDistance);
            m_fRadiusMax = std::max(m_fRadiusMax, s.m_fDistance);
            const float fHeight = LocalizedHeight(s, h);
            m_fHeightMin = std::min(m_fHeightMin, fHeight);
            m_fHeightMax = std::max(m_fHeightMax, fHeight);
            vExtras[i].m_vTexCoords2 = EyeVec2(s.m_fU, s.m_fT);
            Height(vExtras[i]) = fHeight;
        }
    // Must follow the loop that fills the side records, since the copies take their height from
    // them. The tiling mesh keeps U only there, so nothing else has to be shifted.
    SplitSeamTriangles(vVertices, vExtras, vIndices, vMarks, [](SSkinVertex&, float) {});

    std::vector<std::vector<float>> vBuckets(c_nProfileBuckets);
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        // When the heights are practically equal the buckets stay empty and the profile becomes
        // 0.5 throughout.
        if (HeightsSpread(m_fHeightMin, m_fHeightMax))
        {
            float u = vExtras[i].m_vTexCoords2.x;
            // Seam copies have U outside 0..1 and are brought back to the same place on the tube:
            // 1.02 to 0.02, -0.05 to 0.95.
            while (u < 0.0f)
                u += 1.0f;
            while (u > 1.0f)
                u -= 1.0f;
            // Rounds to the nearest of ten positions: U 0.02 goes to bucket 0, 0.5 to 5 and 1 to
            // 9.
            const int nBucket = std::clamp(static_cast<int>(9.0f * u + 0.5f), 0, c_nProfileBuckets - 1);
            vBuckets[static_cast<size_t>(nBucket)].push_back(Height(vExtras[i]));
        }
        SetFlatFrame(vVertices[i]);
    }
    m_afTilingProfile.clear();
    ComputeHeightVariationProfile(vBuckets, m_afTilingProfile);
    BuildSkinFromVertices(m_TilingSkin, vVertices, vIndices, &vExtras);
}

// Captures and unwraps one region as the tiling build does, but also writes the blend values into
// the branch wind words and appends to the caller's lists instead of making a skin.
void CConversionToolsNode::BuildBlendMesh(CNode& rMesh, const SConversionBlendRegion& rRegion,
                                          std::vector<SSkinVertex>& vAllVertices,
                                          std::vector<SSkinVertexExtra>& vAllExtras,
                                          std::vector<uint32_t>& vAllIndices)
{
    if (rRegion.m_vSlices.empty())
        return;
    CSkin* pSkin = ConversionMeshSkin(rMesh);
    if (pSkin == nullptr)
    {
        m_bValidPosition = false;
        return;
    }
    const float c = GetValueFloat(eClearance);
    std::vector<SSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    EyeBounds cBox;
    CaptureTriangles(*pSkin, rRegion.m_vSlices, c, vVertices, vIndices, cBox);
    SetBoundingBox(cBox);

    const float h = GetValueFloat(eHeightLocalization);
    std::vector<SSkinVertexExtra> vExtras(vVertices.size());
    std::vector<uint8_t> vMarks(vIndices.size() / 3, 0);
    for (size_t t = 0; t < vMarks.size(); ++t)
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t i = vIndices[3 * t + static_cast<size_t>(k)];
            const SUnwrap s = UnwrapPoint(vVertices[i].m_vPosition, rRegion.m_vSlices, c);
            vMarks[t] |= static_cast<uint8_t>((s.m_bLow ? 1 : 0) | (s.m_bHigh ? 2 : 0));
            // The marks still hold after mirroring, because low and high merely change places:
            // 0.02 becomes 0.98 and 0.95 becomes 0.05.
            float fU = rRegion.m_bMirrorU ? 1.0f - s.m_fU : s.m_fU;
            float fV = s.m_fT * rRegion.m_fRelativeLength;
            float* pWind = vVertices[i].m_sBranchWind.m_afWords;
            pWind[0] = fU;
            // A flipped region runs back from V 1: with relative length 0.25 its far end lies at
            // 0.75.
            if (rRegion.m_bFlipV)
                fV = 1.0f - fV;
            pWind[2] = rRegion.m_bFlipV ? 1.0f : 0.0f;
            // Stretch 0.5 gives 0.5 at the region's end; stretch 0 would give 1 and is held at
            // 0.95.
            pWind[1] = std::min((1.0f - rRegion.m_fStretch) * s.m_fT, 0.95f);
            // The place along the region (0 at the tile's edge the layer continues, 1 at its inner
            // end): the programs fade the layer from full to nothing over it, shaped by the weight.
            pWind[3] = s.m_fT;
            const float fHeight = LocalizedHeight(s, h);
            if (rRegion.m_bCustomSource)
            {
                // The range is only widened here, so it has to be reset before the first region is
                // built.
                m_fBlendHeightMin = std::min(m_fBlendHeightMin, fHeight);
                m_fBlendHeightMax = std::max(m_fBlendHeightMax, fHeight);
            }
            vExtras[i].m_vTexCoords2 = EyeVec2(fU, fV);
            Height(vExtras[i]) = fHeight;
        }
    SplitSeamTriangles(vVertices, vExtras, vIndices, vMarks,
                       [](SSkinVertex& rVertex, float fSteps)
                       { rVertex.m_sBranchWind.m_afWords[0] += fSteps; });
    for (SSkinVertex& rVertex : vVertices)
    {
        float* pWind = rVertex.m_sBranchWind.m_afWords;
        // Repeat and shift come after the split, whose steps are whole turns of U: with repeat 2,
        // U 0.02 is raised to 1.02 and ends at 2.04. Scaled first, it would move by only half of
        // its turn.
        pWind[0] = pWind[0] * rRegion.m_fRepeat + rRegion.m_fShift;
        SetFlatFrame(rVertex);
    }
    // Taken before the append: with 100 vertices already in the list, this region's index 5
    // becomes 105. Emptied seam triangles become three equal indices and stay empty.
    const uint32_t uiBase = static_cast<uint32_t>(vAllVertices.size());
    vAllVertices.insert(vAllVertices.end(), vVertices.begin(), vVertices.end());
    vAllExtras.insert(vAllExtras.end(), vExtras.begin(), vExtras.end());
    for (uint32_t i : vIndices)
        vAllIndices.push_back(i + uiBase);
}
