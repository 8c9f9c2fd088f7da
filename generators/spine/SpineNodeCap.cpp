// End caps of the spine's tubes: whether a part gets one and with which settings, and the cap's dome of
// rings with its displacement, slope, border, normals and quads.

#include "generators/spine/SpineNode.h"

#include "assets/Assets.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fCapPi = 3.14159265f;
// The cap's angles are held in radians, while the matrix rotations take degrees.
constexpr float c_fCapRadToDeg = 57.2957764f;

EyeVec3 CapUnit(const EyeVec3& v)
{
    // A zero vector comes back as it is, because normalizing it would divide by zero.
    return v.Length() > 0.0f ? v.Normalized() : v;
}
} // namespace

CSpineCap::CSpineCap() = default;

void CSpineCap::SetDisplacementTransform(float fUOffset, float fVOffset, float fTile, float fAngle)
{
    // Starting from a fresh matrix keeps repeated calls from adding up.
    m_matDisplacement = EyeMatrix4();
    m_matDisplacement.SetTranslation(EyeVec3(fUOffset, fVOffset, 0.0f));
    m_matDisplacement.RotateAxis(EyeVec3(0.0f, 0.0f, 1.0f), fAngle * c_fCapRadToDeg);
    // Only rows 0 and 1 are scaled. Row 3 holds the translation that the samplers read, so the
    // tile factor leaves the offset alone.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            m_matDisplacement(r, c) *= fTile;
}

float CSpineCap::SampleDisplacement(CTreeModel* pModel, int32_t nSource, int32_t nMaterial, float fU,
                                    float fV) const
{
    const EyeMatrix4& M = m_matDisplacement;
    // The transform works around the texture's middle, hence 0.5 is taken off before and added
    // after. With a tile of 2, no angle and no offset, fU 0.75 becomes 0.25 * 2 + 0.5 = 1.
    const float a = (fV - 0.5f) * M(1, 0) + (fU - 0.5f) * M(0, 0) + M(3, 0) + 0.5f;
    const float b = (fV - 0.5f) * M(1, 1) + (fU - 0.5f) * M(0, 1) + M(3, 1) + 0.5f;
    // Without assets the sample is a neutral 0.5 everywhere, which Build turns into a displacement
    // of zero.
    if (pModel == nullptr || pModel->GetAssets() == nullptr)
        return 0.5f;
    return pModel->GetAssets()->SampleDisplacement(nSource, nMaterial, a, b);
}

// Lays the cap out as a flat disc of rings between the tube's last ring and its centre, samples
// the displacement, then lifts the vertices along the axis. It writes to the branch skin as well,
// so the tube must be complete and m_pLastPoint current before the call.
void CSpineCap::Build(CSkin& rBranchSkin, CTreeModel* pModel, int32_t nDisplacementSource, int32_t nMaterial,
                      float fHeightScale)
{
    // A cap needs at least a rim and an apex, and a tube ring of two vertices. Otherwise the skin
    // and rings are emptied, so nothing of an earlier build stays behind.
    if (m_nRingCount <= 1 || m_pLastPoint == nullptr || m_pLastPoint->m_nRingCount < 2)
    {
        m_cSkin.ClearVertices(false);
        m_cSkin.ClearTriangleIndices(false);
        m_cSkin.ClearQuadIndices(false);
        m_vRings.clear();
        return;
    }
    const SSpinePoint& rLast = *m_pLastPoint;
    // The tube's ring repeats its first vertex at the texture seam and the cap's rings don't, so
    // they have one vertex less.
    const int32_t N = rLast.m_nRingCount - 1;
    const int32_t nRings = m_nRingCount;
    // The last ring is the single apex. A tube ring of 9 and 4 cap rings give N = 8 and 8 * 3 + 1
    // = 25 vertices.
    const uint32_t uiVertices = static_cast<uint32_t>(N * (nRings - 1) + 1);
    m_cSkin.ResizeVertices(uiVertices);
    // An upper bound for the strips below; the number really written is set after them.
    m_cSkin.ResizeTriangleIndices(static_cast<uint32_t>(N * (6 * nRings - 3)));
    m_vRings.assign(static_cast<size_t>(nRings), SSpineCapRing());
    const uint32_t uiApex = uiVertices - 1;
    for (int32_t r = 0; r < nRings; ++r)
    {
        SSpineCapRing& rRing = m_vRings[static_cast<size_t>(r)];
        const int32_t nCount = r + 1 == nRings ? 1 : N;
        for (int32_t m = 0; m < nCount; ++m)
        {
            const uint32_t uiIndex = r + 1 == nRings ? uiApex : static_cast<uint32_t>(r * N + m);
            // The rings hold addresses into the skin's arrays. Resizing the vertices makes them
            // invalid, so they are collected anew after the resize. ComputeNormals, Smooth and
            // BuildQuads work through them.
            rRing.m_vVertices.push_back(&m_cSkin.m_pVertices[uiIndex]);
            rRing.m_vExtras.push_back(&m_cSkin.m_pVertexExtras[uiIndex]);
        }
    }
    auto VertexIndex = [&](int32_t r, int32_t m)
    { return r + 1 == nRings ? uiApex : static_cast<uint32_t>(r * N + (m % N)); };

    // Bands of strips; the last one turns into a fan around the apex.
    uint32_t uiWrite = 0;
    for (int32_t r = 0; r + 1 < nRings; ++r)
    {
        // Ends the previous band's strip; without it, triangles would join one band to the next.
        m_cSkin.ResetIdPair();
        for (int32_t m = 0; m < N; ++m)
        {
            m_cSkin.AddStripIndex(VertexIndex(r + 1, m), uiWrite);
            m_cSkin.AddStripIndex(VertexIndex(r, m), uiWrite);
        }
        // Repeats column 0 to close the band around the ring.
        m_cSkin.AddStripIndex(VertexIndex(r + 1, 0), uiWrite);
        m_cSkin.AddStripIndex(VertexIndex(r, 0), uiWrite);
    }
    m_cSkin.SetTriangleIndexCount(uiWrite);

    const EyeVec3 vAxis = rLast.m_mOrientation.GetRow(2);
    const EyeVec3 vCentre = rLast.m_vPosition;
    // The displacement amount grows with the size scalar; without an owner or a property the cap
    // gets slope but no displacement.
    const float fAmount = m_pOwner != nullptr && m_nAmountProperty >= 0
                              ? m_pOwner->GetValueFloat(m_nAmountProperty) * m_fSizeScalar
                              : 0.0f;
    const SSkinVertex* pTube = rBranchSkin.m_pVertices + rLast.m_nRingStart;

    // Positions and displacement samples.
    std::vector<float> vSamples(uiVertices, 0.5f);
    float fLargest = -0.5f;
    float fSmallest = 0.5f;
    // Two passes are needed: the heights are scaled by the range of all the samples, which is
    // known only once this loop has ended.
    for (int32_t r = 0; r < nRings; ++r)
    {
        const float e = static_cast<float>(r) / static_cast<float>(nRings - 1);
        const int32_t nCount = r + 1 == nRings ? 1 : N;
        for (int32_t m = 0; m < nCount; ++m)
        {
            const uint32_t uiIndex = VertexIndex(r, m);
            SSkinVertex& rVertex = m_cSkin.m_pVertices[uiIndex];
            m_cSkin.m_pVertexExtras[uiIndex] = SSkinVertexExtra();
            // The vertex starts as a copy of the tube's, so fields not set later keep the tube's
            // values. The apex copies the ring's first vertex.
            rVertex = pTube[m];
            float fSample = 0.5f;
            if (r + 1 == nRings)
            {
                rVertex.m_vPosition = vCentre;
                fSample = SampleDisplacementAtApex(pModel, nDisplacementSource, nMaterial);
            }
            else
            {
                rVertex.m_vPosition = pTube[m].m_vPosition + (vCentre - pTube[m].m_vPosition) * e;
                const float a = static_cast<float>(m) / static_cast<float>(nCount - 1 > 0 ? nCount - 1 : 1) *
                                2.0f * c_fCapPi;
                // Follows a circle in the displacement texture that shrinks to its middle as e
                // goes from 0 at the rim to 1 at the apex. For m = 0 and e = 0.5, s goes from 1 to
                // 0.75 while t stays at 0.5.
                float s = (std::cos(a) + 1.0f) * 0.5f;
                float t = (std::sin(a) + 1.0f) * 0.5f;
                s += (0.5f - s) * e;
                t += (0.5f - t) * e;
                fSample = SampleDisplacement(pModel, nDisplacementSource, nMaterial, s, t);
            }
            vSamples[uiIndex] = fSample;
            fLargest = std::max(fLargest, fSample);
            fSmallest = std::min(fSmallest, fSample);
        }
    }

    // ComputeNormals builds its binormals from this direction, so it must be set before either
    // path to it below.
    m_vSlopeDirection = CapUnit(rLast.m_mOrientation.GetRow(0) * std::cos(-m_fAngle) +
                                rLast.m_mOrientation.GetRow(1) * std::sin(-m_fAngle));
    EyeMatrix3 cTurn;
    cTurn.RotateZ(-m_fAngle * c_fCapRadToDeg);
    const float c00 = cTurn(0, 0);
    const float c01 = cTurn(0, 1);
    // The cap takes the wind data of a single tube vertex, so it moves as one piece instead of
    // being pulled apart.
    const SBranchWind sWind = pTube[0].m_sBranchWind;
    const SSkinVertexExtra& rTubeExtra = rBranchSkin.m_pVertexExtras[rLast.m_nRingStart];
    const bool bGrowth = pModel != nullptr && pModel->m_sTimelineData.m_bGrowth;
    const float fSlope = m_fSlope;
    for (int32_t r = 0; r < nRings; ++r)
    {
        const float x = static_cast<float>(r) / static_cast<float>(nRings - 1);
        const int32_t nCount = r + 1 == nRings ? 1 : N;
        // The amount's curve is read from the apex outward: the apex takes its value at 0, the rim
        // its value at 1.
        const float c = m_pOwner != nullptr && m_nAmountProperty >= 0
                            ? m_pOwner->GetCurveValue(m_nAmountProperty, 1.0f - x)
                            : 1.0f;
        for (int32_t m = 0; m < nCount; ++m)
        {
            const uint32_t uiIndex = VertexIndex(r, m);
            SSkinVertex& rVertex = m_cSkin.m_pVertices[uiIndex];
            SSkinVertexExtra& rExtra = m_cSkin.m_pVertexExtras[uiIndex];
            // Brings the samples into 0 to 1 over their range. Equal samples give 0, which also
            // avoids dividing by zero.
            const float n =
                fLargest == fSmallest ? 0.0f : (vSamples[uiIndex] - fSmallest) / (fLargest - fSmallest);
            float h = 0.5f;
            if (r + 1 != nRings)
            {
                const float b = static_cast<float>(m) / static_cast<float>(nCount) * 2.0f * c_fCapPi;
                // h runs from 0 to 1 across the cap along the slope's direction, with the apex at
                // 0.5.
                h = (std::cos(b) * c00 + std::sin(b) * c01 + 1.0f) * 0.5f;
            }
            // A negative slope lifts the opposite side instead of lowering one, so the slope's
            // share never goes below 0. With slope 0.5 and radius 2 the rim rises by 1 at h = 1
            // and by 0 at h = 0; with slope -0.5 it is the other way round.
            float y = n * fAmount * c + std::fabs(fSlope * rLast.m_fRadius) * (fSlope >= 0.0f ? h : 1.0f - h);
            if (bGrowth)
                y *= fHeightScale;
            rVertex.m_vPosition += vAxis * y;
            rVertex.m_fLodDataW = 1.0f;
            rVertex.m_vWindExtraXY = EyeVec2();
            rVertex.m_sBranchWind = sWind;
            rExtra.m_afGeneratorData0[0] = rTubeExtra.m_afGeneratorData0[0];
            rExtra.m_afGeneratorData0[1] = rTubeExtra.m_afGeneratorData0[1];
            rExtra.m_afGeneratorData0[2] = rTubeExtra.m_afGeneratorData0[2];
            if (r == 0)
            {
                const float b = static_cast<float>(m) / static_cast<float>(N) * 2.0f * c_fCapPi;
                const float u = (std::cos(b + m_fAngle) + 1.0f) * 0.5f;
                const float v = (std::sin(b + m_fAngle) + 1.0f) * 0.5f;
                // Shrinks or widens the rim's circle around the texture's middle: a scale of 0.5
                // keeps it between 0.25 and 0.75.
                rVertex.m_vTexCoords = EyeVec2(0.5f + (u - 0.5f) * m_fScale, 0.5f + (v - 0.5f) * m_fScale);
                // The tube's last ring follows the cap's rim.
                SSkinVertex& rTube = rBranchSkin.m_pVertices[rLast.m_nRingStart + m];
                // Without this the lifted rim would leave a gap above the tube.
                rTube.m_vPosition = rVertex.m_vPosition;
                // V is carried on over the added height to keep the bark from stretching. An
                // absolute V grows in proportion: length 10, y 1 and V 2 give 11 * 2 / 10 = 2.2.
                // Otherwise a step is added: y 1, tile 2 and PrepareCap's 0.075 add 0.15.
                rTube.m_vTexCoords.y =
                    m_sBaseUv.m_bVAbsolute && m_fPartLength != 0.0f
                        ? (m_fPartLength + y) * rTube.m_vTexCoords.y / m_fPartLength
                        : rTube.m_vTexCoords.y + y * m_sBaseUv.m_fVTile * m_fBorderTextureStep;
                // The seam vertex at the ring's end shares its place with vertex 0 and has to move
                // along. Its U is left alone, since that is what the seam is for.
                if (m == 0)
                {
                    SSkinVertex& rSeam = rBranchSkin.m_pVertices[rLast.m_nRingStart + rLast.m_nRingCount - 1];
                    rSeam.m_vPosition = rTube.m_vPosition;
                    rSeam.m_vTexCoords.y = rTube.m_vTexCoords.y;
                }
            }
            else
            {
                // Relies on ring 0 having been done first. The coordinates run from the rim's to
                // the middle, which the apex reaches exactly at x = 1.
                const EyeVec2 vRim = m_cSkin.m_pVertices[VertexIndex(0, m)].m_vTexCoords;
                rVertex.m_vTexCoords = vRim + (EyeVec2(0.5f, 0.5f) - vRim) * x;
            }
        }
    }
    // Smooth moves the vertices and then calls ComputeNormals itself, so exactly one normal pass
    // runs after the last move.
    if (m_fBorder != 0.0f)
        Smooth(rBranchSkin);
    else
        ComputeNormals();
    if (pModel != nullptr && pModel->UseQuadsForBranches())
        BuildQuads();
    else
        m_cSkin.ClearQuadIndices(true);
    m_cSkin.ApplyAmbientOcclusion(true, pModel != nullptr && pModel->m_bDiscardAmbientOcclusion);
}

float CSpineCap::SampleDisplacementAtApex(CTreeModel* pModel, int32_t nSource, int32_t nMaterial) const
{
    if (pModel == nullptr || pModel->GetAssets() == nullptr)
        return 0.5f;
    return pModel->GetAssets()->SampleDisplacement(nSource, nMaterial, m_matDisplacement(3, 0) + 0.5f,
                                                   m_matDisplacement(3, 1) + 0.5f);
}

// Takes each ring vertex's normal from its neighbours along and across the rings. It needs final
// positions, filled rings and m_vSlopeDirection.
void CSpineCap::ComputeNormals()
{
    const int32_t nRings = static_cast<int32_t>(m_vRings.size());
    if (nRings < 2)
        return;
    const int32_t N = static_cast<int32_t>(m_vRings.front().m_vVertices.size());
    SSkinVertex& rApex = *m_vRings.back().m_vVertices.front();
    for (int32_t r = 0; r + 1 < nRings; ++r)
        for (int32_t m = 0; m < N; ++m)
        {
            SSkinVertex& rVertex = *m_vRings[static_cast<size_t>(r)].m_vVertices[static_cast<size_t>(m)];
            // The span across the rings goes from the previous ring to the next. The rim has no
            // previous ring and uses itself; the ring before the apex uses the apex.
            const EyeVec3 vOuter =
                r + 2 == nRings
                    ? rApex.m_vPosition
                    : m_vRings[static_cast<size_t>(r) + 1].m_vVertices[static_cast<size_t>(m)]->m_vPosition;
            const EyeVec3 vInner =
                r == 0
                    ? rVertex.m_vPosition
                    : m_vRings[static_cast<size_t>(r) - 1].m_vVertices[static_cast<size_t>(m)]->m_vPosition;
            const EyeVec3 vRadial = CapUnit(vOuter - vInner);
            const std::vector<SSkinVertex*>& vRing = m_vRings[static_cast<size_t>(r)].m_vVertices;
            // The column wraps at both ends. Adding N before the modulo keeps column 0 from giving
            // a negative index.
            const EyeVec3 vAround = CapUnit(vRing[static_cast<size_t>((m + 1) % N)]->m_vPosition -
                                            vRing[static_cast<size_t>((m + N - 1) % N)]->m_vPosition);
            // The order of the cross product decides the side. On a flat cap whose ring runs
            // counter-clockwise around the axis, the normal points along the axis, away from the
            // tube.
            rVertex.m_vNormal = CapUnit(vAround.Cross(vRadial));
            rVertex.m_vBinormal = CapUnit(rVertex.m_vNormal.Cross(m_vSlopeDirection));
            rVertex.m_vTangent = CapUnit(rVertex.m_vBinormal.Cross(rVertex.m_vNormal));
        }
    // The apex has no ring direction of its own and takes its normal from the ring before it, so
    // this has to follow the loop.
    EyeVec3 vSum;
    const std::vector<SSkinVertex*>& vLastRing = m_vRings[static_cast<size_t>(nRings) - 2].m_vVertices;
    for (int32_t m = 1; m < N; ++m)
        vSum += vLastRing[static_cast<size_t>(m)]->m_vNormal;
    rApex.m_vNormal = CapUnit(vSum);
    rApex.m_vBinormal = CapUnit(rApex.m_vNormal.Cross(m_vSlopeDirection));
    rApex.m_vTangent = CapUnit(rApex.m_vBinormal.Cross(rApex.m_vNormal));
}

// Pulls the cap inward from the tube's edge and fills the opening with a border ring, whose
// shading is blended toward the tube's.
void CSpineCap::Smooth(CSkin& rBranchSkin)
{
    const int32_t nRings = static_cast<int32_t>(m_vRings.size());
    const EyeVec3 vAxis = m_pLastPoint->m_mOrientation.GetRow(2);
    SSkinVertex& rApex = *m_vRings.back().m_vVertices.front();
    // A border of 0.25 moves a vertex a quarter of the way to the apex, before the offset along
    // the axis. The apex itself moves only after the loop, because the others aim at its old
    // place.
    for (int32_t r = 0; r + 1 < nRings; ++r)
        for (SSkinVertex* pVertex : m_vRings[static_cast<size_t>(r)].m_vVertices)
            pVertex->m_vPosition = pVertex->m_vPosition +
                                   (rApex.m_vPosition - pVertex->m_vPosition) * m_fBorder + vAxis * m_fOffset;
    rApex.m_vPosition += vAxis * m_fOffset;
    ComputeNormals();

    const SSpinePoint& rLast = *m_pLastPoint;
    const int32_t nCount = rLast.m_nRingCount;
    const int32_t N = static_cast<int32_t>(m_vRings.front().m_vVertices.size());
    // The border ring lies directly behind the tube's last ring. If the skin ends before it, there
    // is nothing to fill.
    if (static_cast<uint32_t>(rLast.m_nRingStart + 2 * nCount) > rBranchSkin.m_uiNumVertices)
        return;
    for (int32_t k = 0; k < nCount; ++k)
    {
        SSkinVertex& rBorder = rBranchSkin.m_pVertices[rLast.m_nRingStart + nCount + k];
        const SSkinVertex& rTube = rBranchSkin.m_pVertices[rLast.m_nRingStart + k];
        // The border ring has the tube's count, one more than the rim, so its last vertex wraps to
        // rim vertex 0.
        const SSkinVertex& rRim = *m_vRings.front().m_vVertices[static_cast<size_t>(k % N)];
        rBorder = rRim;
        rBorder.m_fBinormalW = 0.0f;
        rBorder.m_fLodDataW = 1.0f;
        rBorder.m_vWindExtraXY = EyeVec2();
        // Place and frame come from the rim, but texture coordinates and extras from the tube, so
        // the bark runs on over the border.
        rBorder.m_vTexCoords = rTube.m_vTexCoords;
        rBranchSkin.m_pVertexExtras[rLast.m_nRingStart + nCount + k] =
            rBranchSkin.m_pVertexExtras[rLast.m_nRingStart + k];
        const float d = (rBorder.m_vPosition - rTube.m_vPosition).Length();
        // The same continuation of V as in Build, here over the distance between tube and border
        // vertex.
        rBorder.m_vTexCoords.y = m_sBaseUv.m_bVAbsolute && m_fPartLength != 0.0f
                                     ? (m_fPartLength + d) * rBorder.m_vTexCoords.y / m_fPartLength
                                     : rBorder.m_vTexCoords.y + d * m_sBaseUv.m_fVTile * m_fBorderTextureStep;
        // Tilt the border frame toward the tube's.
        const EyeVec3 vAxisTurn = CapUnit(rBorder.m_vNormal.Cross(rTube.m_vNormal));
        const float fLengths = rBorder.m_vNormal.Length() * rTube.m_vNormal.Length();
        float fAngle = 0.0f;
        if (fLengths != 0.0f)
        {
            const float c = rBorder.m_vNormal.Dot(rTube.m_vNormal) / fLengths;
            // Rounding can push the cosine just outside -1 to 1, where acos gives NaN, so both
            // ends are handled apart.
            fAngle = c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fCapRadToDeg;
        }
        // Normals that are parallel or opposite have no usable turn axis and keep the rim's frame.
        if (fAngle != 0.0f && vAxisTurn.Length() > 0.0f)
        {
            EyeMatrix3 R;
            // The offset sets the share of the turn, at most all of it. An offset of 0.5 with
            // normals 60 degrees apart turns the frame by 30. Turning all three vectors together
            // keeps the angles between them.
            R.RotateAxisAngle({vAxisTurn, std::min(m_fOffset, 1.0f) * fAngle});
            EyeMatrix3 cFrame(rBorder.m_vNormal, rBorder.m_vBinormal, rBorder.m_vTangent);
            cFrame = R.Multiply(cFrame);
            rBorder.m_vNormal = cFrame.GetRow(0);
            rBorder.m_vBinormal = cFrame.GetRow(1);
            rBorder.m_vTangent = cFrame.GetRow(2);
        }
    }
}

void CSpineCap::BuildQuads()
{
    const int32_t nRings = static_cast<int32_t>(m_vRings.size());
    if (nRings < 2)
        return;
    const int32_t a = static_cast<int32_t>(m_vRings.front().m_vVertices.size());
    const uint32_t uiApex = m_cSkin.m_uiNumVertices - 1;
    // Full bands take one quad per column, the apex fan one per two columns. With 8 columns and 4
    // rings that is 8 * 2 + 4 = 20 quads, or 80 indices.
    m_cSkin.ResizeQuadIndices(static_cast<uint32_t>(4 * (a * (nRings - 2) + a / 2)));
    uint32_t uiWrite = 0;
    auto Quad = [&](uint32_t p, uint32_t q, uint32_t r, uint32_t s)
    {
        m_cSkin.m_pQuadIndices[uiWrite++] = p;
        m_cSkin.m_pQuadIndices[uiWrite++] = q;
        m_cSkin.m_pQuadIndices[uiWrite++] = r;
        m_cSkin.m_pQuadIndices[uiWrite++] = s;
    };
    for (int32_t r = 0; r + 2 < nRings; ++r)
    {
        const uint32_t c = static_cast<uint32_t>(r * a);
        const uint32_t b = c + static_cast<uint32_t>(a);
        for (int32_t m = 0; m < a; ++m)
        {
            const uint32_t m1 = static_cast<uint32_t>((m + 1) % a);
            Quad(b + m1, b + static_cast<uint32_t>(m), c + static_cast<uint32_t>(m), c + m1);
        }
    }
    const uint32_t c = static_cast<uint32_t>((nRings - 2) * a);
    // Each quad spans two columns and the apex. With 8 columns the last one is 6, 7, 0 and the
    // apex, the modulo closing the fan.
    for (int32_t m = 0; m + 1 < a; m += 2)
        Quad(c + static_cast<uint32_t>(m), c + static_cast<uint32_t>((m + 1) % a),
             c + static_cast<uint32_t>((m + 2) % a), uiApex);
    m_cSkin.m_uiNumQuadIndices = uiWrite;
}

// Sets where vertices go in the transition to the next level: to the tube's end point if they
// collapse, else to their own place. It copies positions, so it must run after Build has settled
// them.
void CSpineCap::SetLodTargets(CSkin& rBranchSkin, bool bCollapseCap, bool bCollapseTube)
{
    if (m_pLastPoint == nullptr)
        return;
    const EyeVec3 vCentre = m_pLastPoint->m_vPosition;
    for (uint32_t i = 0; i < m_cSkin.m_uiNumVertices; ++i)
        m_cSkin.m_pVertices[i].m_vLodPosition =
            bCollapseCap || bCollapseTube ? vCentre : m_cSkin.m_pVertices[i].m_vPosition;
    if (m_pLastPoint->m_nRingStart < 0)
        return;
    // Runs to the end of the branch skin and so takes in the last ring and the border ring. That
    // holds only while they are its final vertices.
    for (uint32_t i = static_cast<uint32_t>(m_pLastPoint->m_nRingStart); i < rBranchSkin.m_uiNumVertices; ++i)
        rBranchSkin.m_pVertices[i].m_vLodPosition =
            bCollapseTube ? vCentre : rBranchSkin.m_pVertices[i].m_vPosition;
}

// ---- The node's side ------------------------------------------------------------------------------------

void CSpineNode::PrepareCap(SSpineLod& rLevel, float fLodPosition, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (!GetValueBool(eTypesCap))
    {
        rPart.m_pCap.reset();
        return;
    }
    CSkin* pSkin = rPart.m_pBranchSkin.get();
    // The main part of a forked spine runs on into its arms, so it has no open end to cap.
    if (m_bBifurcated && nPart == 0)
    {
        rPart.m_pCap.reset();
        if (pSkin != nullptr && !rPart.m_vPoints.empty())
            pSkin->RemoveLastVertices(static_cast<uint32_t>(rPart.m_vPoints.back().m_nRingCount));
        return;
    }
    if (rPart.m_vPoints.empty() || pSkin == nullptr)
    {
        rPart.m_pCap.reset();
        return;
    }
    const SSpinePoint& rLast = rPart.m_vPoints.back();
    float a = FLT_MAX;
    // Finds the squared distance of the ring's nearest vertex from its centre; the root is taken
    // below. An empty ring would leave FLT_MAX, hence the reset to 0.
    for (int32_t k = 0; k < rLast.m_nRingCount; ++k)
        a = std::min(
            a, (pSkin->m_pVertices[rLast.m_nRingStart + k].m_vPosition - rLast.m_vPosition).LengthSquared());
    if (rLast.m_nRingCount <= 0)
        a = 0.0f;
    if (m_fBaseRadius != 0.0f)
        a = GetValueFloat(eBranchRadius) * std::sqrt(a) / m_fBaseRadius;
    // Without a basis (a generator that never prepared its compute) no cap is built.
    SLodBasis sBasis;
    // The higher the threshold, the thinner the tubes that keep a cap. With threshold 0.9 and a
    // basis radius of 10, radius times curve must be above 1. GetLodBasis comes first because it
    // fills sBasis.
    const bool bWanted = GetLodBasis(m_pGenerator, sBasis) &&
                         std::max(0.0f, GetCurveValue(eLodCapThreshold, fLodPosition)) * a >
                             (1.0f - GetValueFloat(eLodCapThreshold)) * sBasis.m_fRadius;
    if (bWanted)
    {
        if (rPart.m_pCap == nullptr)
            rPart.m_pCap = std::make_unique<CSpineCap>();
        // A cap from an earlier call is reused, so settings have to be assigned anew below or they
        // keep their old values.
        CSpineCap& rCap = *rPart.m_pCap;
        rCap.m_fBorderTextureStep = 0.075f;
        rCap.m_pLastPoint = &rLast;
        // On an arm V has already run along the main part, so its length is added.
        rCap.m_fPartLength = nPart == 0 ? rPart.m_fLength : rLevel.m_apParts[0]->m_fLength + rPart.m_fLength;
        const float fSize = GetSizeScalar();
        const int32_t nStyle = GetValueChoice(eSegmentsStyle);
        // Styles 1 and 3 take the count as given. The others scale it by half the base radius over
        // size: 20 segments at a ratio of 3 give 30.
        int32_t g =
            nStyle == 1 || nStyle == 3
                ? GetValueInt(eSegmentsCap)
                : EyeTruncToInt(static_cast<float>(GetValueInt(eSegmentsCap)) *
                                                (fSize != 0.0f ? m_fBaseRadius / fSize : 0.0f) * 0.5f);
        g = EyeTruncToInt(static_cast<float>(g) * GetCurveValue(eLodCapRings, fLodPosition));
        const int32_t t =
            EyeTruncToInt(GetValueFloat(eSegmentsMultiplier) * static_cast<float>(g) *
                                          GetCurveValue(eLodSegmentMultiplier, fLodPosition));
        // At least two rings, the rim and the apex: t = 0 still gives 2, t = 4 gives 5.
        rCap.m_nRingCount = std::max(t, 1) + 1;
        rCap.m_pOwner = this;
        rCap.m_fScale = GetValueFloat(eCapScale);
        rCap.m_fBorder = GetValueFloat(eCapBorder);
        rCap.m_fOffset = GetValueFloat(eCapOffset) * fSize;
        rCap.m_fSizeScalar = fSize;
        rCap.m_nAmountProperty = eDisplacementCapAmount;
        float fDisplacementAngle = GetValueFloat(eDisplacementCapAngle);
        float fVOffset = GetValueFloat(eDisplacementCapVOffset);
        float fUOffset = GetValueFloat(eDisplacementCapUOffset);
        // Only the second arm is varied, so the two arms of a fork don't end in the same cap.
        if (nPart == 2)
        {
            SRandomStream stream = 0;
            ReduceSeed(stream, static_cast<uint32_t>(GetValueInt(eBifurcationSeed)));
            const float C = GetValueFloat(eBreakCapVariance);
            // The draws are tied to their order. Moving, adding or dropping one changes the caps
            // that an existing seed gives.
            const float r1 = NextRandom(stream);
            const float r2 = NextRandom(stream);
            const float r3 = NextRandom(stream);
            const float r4 = NextRandom(stream);
            const float r5 = NextRandom(stream);
            // The angle is given in turns. A variance of 0.1 and r1 of 0.75 add 0.05 turns, or 18
            // degrees.
            rCap.m_fAngle = (GetValueFloat(eCapAngle) + (2.0f * r1 - 1.0f) * C) * 2.0f * c_fCapPi;
            const float D = GetValueFloat(eCapSlope);
            // Blends from D toward a random slope between -D and D. With D 0.4, r2 0.75 and C 0.5
            // the random slope is 0.2 and the result 0.3; with C 0 it stays D.
            rCap.m_fSlope = D + (D * (2.0f * r2 - 1.0f) - D) * C;
            fDisplacementAngle += (2.0f * r3 - 1.0f) * C;
            fVOffset += (2.0f * r4 - 1.0f) * C;
            fUOffset += (2.0f * r5 - 1.0f) * C;
        }
        else
        {
            rCap.m_fAngle = GetValueFloat(eCapAngle) * 2.0f * c_fCapPi;
            rCap.m_fSlope = GetValueFloat(eCapSlope);
        }
        rCap.SetDisplacementTransform(fUOffset, fVOffset, GetValueFloat(eDisplacementCapUvTile),
                                      fDisplacementAngle);
        GetBaseUvSettings(rCap.m_sBaseUv);
        GetSpineStyle(rCap.m_sDetailUv);
    }
    else
        rPart.m_pCap.reset();
    // The border ring is needed only by Smooth, which runs only with a border, so otherwise it is
    // taken off the tube.
    if (rPart.m_pCap == nullptr || rPart.m_pCap->m_fBorder == 0.0f)
        pSkin->RemoveLastVertices(static_cast<uint32_t>(rLast.m_nRingCount));
}

void CSpineNode::BuildCapSkin(SSpineLod& rLevel, float /*fLodPosition*/, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (rPart.m_pCap == nullptr || rPart.m_pBranchSkin == nullptr)
        return;
    CSpineCap& rCap = *rPart.m_pCap;
    // The cap keeps a plain pointer into the point list. Setting it again covers a list that has
    // moved since PrepareCap.
    rCap.m_pLastPoint = &rPart.m_vPoints.back();
    rCap.Build(*rPart.m_pBranchSkin, GetTreeModel(), GetValueChoice(eDisplacementCapSource), m_nCapMaterial,
               1.0f);
    // Going through the indices lets only vertices used by triangles widen the bounds.
    for (uint32_t i = 0; i < rCap.m_cSkin.m_uiNumIndices; ++i)
        GrowBounds(rCap.m_cSkin.m_pVertices[rCap.m_cSkin.m_pIndices[i]].m_vPosition);
    rCap.m_cSkin.SetAnchor(m_vecStart, false);
}
