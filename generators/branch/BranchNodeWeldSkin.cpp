// The weld rings in a branch's skins: the spine's lead-in from the weld centre, ring 0 laid on the
// outer weld ring and the rings of the weld region blended toward the branch's own first ring, and
// skin 1, the blend skin that covers the welded base in the parent's texture coordinates and fades
// out along the branch.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/GradientNoise.h"
#include "model/geometry/SkinMath.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include <omp.h>

using SkinMath::Lerp;

namespace
{
constexpr int32_t c_nMessageWeldFailed = 51;
constexpr int32_t c_nRecordWeldScalar = 49;
constexpr int32_t c_nRecordBlendTexture = 83;
constexpr int32_t c_nRecordBlendContrast = 131;
constexpr int32_t c_nRecordBlendNoise = 132;
constexpr int32_t c_nRecordBlendLighting = 84;
constexpr float c_fWeldTwoPi = 2.0f * std::numbers::pi_v<float>;

// A straight blend of two unit vectors is shorter than one between its ends: two perpendicular
// normals at t 0.5 give a length of about 0.71. The length is therefore restored before the vector
// is used as a frame axis.
EyeVec3 NormalizedLerp(const EyeVec3& a, const EyeVec3& b, float t)
{
    EyeVec3 v = Lerp(a, b, t);
    v.Normalize();
    return v;
}

// Position and frame of a between a and b at t (frame vectors renormalised).
void LerpFrame(SSkinVertex& rOut, const SSkinVertex& a, const SSkinVertex& b, float t)
{
    // Only the position and the three frame vectors are written. Texture coordinates, fade weight
    // and the rest keep what rOut already holds, so callers copy a whole vertex into it first.
    rOut.m_vPosition = Lerp(a.m_vPosition, b.m_vPosition, t);
    rOut.m_vNormal = NormalizedLerp(a.m_vNormal, b.m_vNormal, t);
    rOut.m_vTangent = NormalizedLerp(a.m_vTangent, b.m_vTangent, t);
    rOut.m_vBinormal = NormalizedLerp(a.m_vBinormal, b.m_vBinormal, t);
}

// Whether triangle i of the skin holds both vertices.
bool TriangleHolds(const CSkin& rSkin, uint32_t i, uint32_t a, uint32_t b)
{
    // i counts triangles, not indices, and is not range checked here; the caller keeps it inside
    // the index list.
    const uint32_t* p = rSkin.m_pIndices + 3 * i;
    const bool bA = p[0] == a || p[1] == a || p[2] == a;
    const bool bB = p[0] == b || p[1] == b || p[2] == b;
    return bA && bB;
}
} // namespace

// The guard for the weld code here: once it holds, m_pWeld may be dereferenced, one index k serves
// both the outer and the inner ring, and a division by the ring count minus one is never by zero.
// The middle ring is not covered by it.
bool CBranchNode::WeldsIntoParent() const
{
    return (m_uFlagsA & 1u) != 0 && m_pWeld != nullptr && m_pWeld->m_bValid &&
           m_pWeld->m_vOuter.size() >= 2 && m_pWeld->m_vInner.size() == m_pWeld->m_vOuter.size() &&
           !IsExtensionNode();
}

// Puts the lead-in points in front of the level's spine and returns the length grown by the lead.
// It also stores m_nSkinStartIndex, which the ring count, ring blend and blend skin methods read,
// so it has to run before them. Failure is reported through the message and m_bValidPosition, not
// through the return value.
float CBranchNode::AddWeldLeadIn(SBranchLodData& rLevel, float fLodValue, float fLength)
{
    if (!WeldsIntoParent() || m_vSpine.empty() || rLevel.m_vSpine.empty())
        return fLength;
    SBranchWeldData& rWeld = *m_pWeld;
    // The lead-in count of level 0 comes from the weld offset and the weld segment scalar.
    int32_t R =
        EyeTruncToInt(GetValueFloat(eWeldingOffset) * GetValueFloat(c_nRecordWeldScalar) *
                                      static_cast<float>(rWeld.m_vOuter.size())) /
        2;
    // The halved count needs a floor of 2 so that at least one ring lies between the base ring and
    // ring R. For example, an offset of 0.5, a scalar of 1 and 17 outer points give 8.5, cut to 8
    // and halved to 4; a product below 4 ends up here.
    if (R <= 1)
        R = 2;
    rWeld.m_nSkinStartIndex = R;
    const int32_t b = fLodValue > 0.0f ? 2 : R;
    // A lead-in far longer than the walked spine (an absurd weld offset) cannot weld: it fails before
    // its points are made.
    if (static_cast<size_t>(b) > 100 * std::max(m_vSpine.size(), rLevel.m_vSpine.size()))
    {
        // On this path the level's spine, its distances and the bounding box are still untouched,
        // and the length goes back unchanged.
        AddMessage(c_nMessageWeldFailed);
        m_bValidPosition = false;
        return fLength;
    }

    // Straight from the weld centre to the walked start: b points at k / b of the way.
    const SSpinePoint& rStart = m_vSpine[GetSampleStartIndex()];
    const EyeVec3 vFrom = rWeld.m_vCentre;
    const float fLead = (rStart.m_vPosition - vFrom).Length();
    // Each lead-in point starts as a copy of the walked start point, so every field other than
    // position and distance carries that point's value.
    std::vector<SSpinePoint> vLead(static_cast<size_t>(b), rStart);
    EyeBounds cBox = GetBoundingBox();
    for (int32_t k = 0; k < b; ++k)
    {
        // f runs from 0 to (b - 1) / b, so the first point sits on the weld centre and the walked
        // start is not doubled. With b = 4 the points lie at 0, 0.25, 0.5 and 0.75.
        const float f = static_cast<float>(k) / static_cast<float>(b);
        SSpinePoint& rPoint = vLead[static_cast<size_t>(k)];
        rPoint.m_vPosition = Lerp(vFrom, rStart.m_vPosition, f);
        rPoint.m_fDistance = fLead * f;
        if (&rLevel == &m_sLod0)
            cBox.Include(rPoint.m_vPosition);
    }
    if (&rLevel == &m_sLod0)
        SetBoundingBox(cBox);
    // The points already in the level move on by the lead length, so that their distances and
    // those of the lead-in are both measured from the weld centre.
    for (SSpinePoint& rPoint : rLevel.m_vSpine)
        rPoint.m_fDistance += fLead;
    // Inserting in front shifts the level's indices: what was spine point 0 is now point b.
    rLevel.m_vSpine.insert(rLevel.m_vSpine.begin(), vLead.begin(), vLead.end());

    // The lead-in and the ring after it need spine points of their own. The test counts the lead-in
    // of this level (2 at coarser levels), so a coarse level is not failed for the lead-in of level 0.
    if (static_cast<size_t>(b) + 1 >= rLevel.m_vSpine.size())
    {
        // The size already includes the b inserted points, so this happens when the level had a
        // single point before: there would be a ring b but no ring b + 1. Unlike the earlier
        // failure, the lead-in stays in the spine and the returned length includes it.
        AddMessage(c_nMessageWeldFailed);
        m_bValidPosition = false;
    }
    return fLength + fLead;
}

// Rings 0 to W + 1 take the outer weld ring's point count, so vertex k of one ring belongs to
// vertex k of the next. Ring W + 1 is included because the blend draws a line through rings W and
// W + 1. Later rings keep nCount.
int32_t CBranchNode::GetWeldRingCount(int32_t j, int32_t nCount) const
{
    if (!WeldsIntoParent() || j > m_pWeld->m_nSkinStartIndex + 1)
        return nCount;
    return static_cast<int32_t>(m_pWeld->m_vOuter.size());
}

// Confirms what GetWeldRingCount asked for. Rings up to W + 1 are read, so W = 4 needs at least
// six spine points. One ring with a different count is enough for BlendWeldRings and
// FinishWeldRings to leave the skin alone.
bool CBranchNode::HasWeldRingsInSkin(const SBranchLodData& rLevel) const
{
    if (!WeldsIntoParent())
        return false;
    const SBranchWeldData& rWeld = *m_pWeld;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t W = rWeld.m_nSkinStartIndex;
    const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
    // The weld rings must be there, each of the outer ring's count.
    if (W < 0 || static_cast<size_t>(W) + 2 > vSpine.size())
        return false;
    for (int32_t j = 0; j <= W + 1; ++j)
        if (vSpine[static_cast<size_t>(j)].m_nRingCount != X)
            return false;
    return true;
}

// Rings W and W + 1 must already have their positions, since the rings between are derived from
// them. Ring 0 is placed first because it is the other end of that blend.
void CBranchNode::BlendWeldRings(SBranchLodData& rLevel)
{
    if (!HasWeldRingsInSkin(rLevel))
        return;
    const SBranchWeldData& rWeld = *m_pWeld;
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t W = rWeld.m_nSkinStartIndex;
    const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());

    // Ring 0 lies on the outer weld ring.
    const int32_t s0 = vSpine[0].m_nRingStart;
    EyeBounds cBox = GetBoundingBox();
    for (int32_t k = 0; k < X; ++k)
    {
        rSkin.m_pVertices[s0 + k].m_vPosition = rWeld.m_vOuter[static_cast<size_t>(k)].m_vPosition;
        cBox.Include(rSkin.m_pVertices[s0 + k].m_vPosition);
    }
    if (&rLevel == &m_sLod0)
        SetBoundingBox(cBox);
    // With W below 2 there is no ring between the base and ring W, and placing ring 0 was the
    // whole job.
    if (W < 2)
        return;

    // The rings between: from the base ring toward ring W, drawn through the middle ring by the
    // spread profile, and leaning onto the line of the branch's first two own rings.
    const int32_t sW = vSpine[static_cast<size_t>(W)].m_nRingStart;
    const int32_t sU = vSpine[static_cast<size_t>(W) + 1].m_nRingStart;
    const int32_t nMiddle = static_cast<int32_t>(rWeld.m_vMiddle.size());
    const float fLean = rWeld.m_fLean;
#pragma omp parallel for schedule(static) if (omp_get_level() == 0)
    for (int32_t i = 1; i < W; ++i)
    {
        const float b = static_cast<float>(i) / static_cast<float>(W);
        // c is how strongly the middle ring shapes this ring. A profile value of 1 gives c = 0, a
        // straight line from base to ring W; a value of 0 gives c = 1, a line that starts at the
        // middle ring instead.
        const float c = 1.0f - GetCurveValue(eWeldingSpreadAmount, b);
        // A smooth step over c for the lean: about 0.002 at c = 0, exactly 0.5 at c = 0.5 and
        // about 0.998 at c = 1. Rings the spread shapes strongly therefore also lean strongly.
        const float fSigma = 1.0f / (1.0f + std::exp(6.0f - 12.0f * c));
        const int32_t s = vSpine[static_cast<size_t>(i)].m_nRingStart;
        for (int32_t k = 0; k < X; ++k)
        {
            // Rings 0, W and W + 1 are only read in this loop and each pass writes ring i alone,
            // which is what lets the rings run in parallel.
            const EyeVec3& B = rSkin.m_pVertices[s0 + k].m_vPosition;
            const EyeVec3& T = rSkin.m_pVertices[sW + k].m_vPosition;
            const EyeVec3& U = rSkin.m_pVertices[sU + k].m_vPosition;
            // The middle ring may have another point count, so k is scaled to it and cut down: 9
            // middle points, 17 ring points and k = 5 give 2.5, hence point 2. With equal counts m
            // is k. With no middle ring M falls back to B, and the spread then changes nothing.
            const int32_t m =
                nMiddle > 0
                    ? std::min(static_cast<int32_t>(static_cast<float>(nMiddle - 1) * static_cast<float>(k) /
                                                    static_cast<float>(X - 1)),
                               nMiddle - 1)
                    : -1;
            const EyeVec3 M = m >= 0 ? rWeld.m_vMiddle[static_cast<size_t>(m)].m_vPosition : B;
            EyeVec3 v = Lerp(B, T, b);
            v = v + (Lerp(M, T, b) - v) * c;
            EyeVec3 vLine = T - U;
            // When the two own ring vertices coincide there is no line to project on, and the test
            // keeps the division below from being by zero.
            const float fLine = vLine.Dot(vLine);
            if (fLine > 0.0f)
            {
                // The foot of the perpendicular from v on the line through U and T. The line is
                // not cut off at its ends, so the foot may lie beyond T, on the base side.
                const EyeVec3 vProjection = U + vLine * ((v - U).Dot(vLine) / fLine);
                v = v + (vProjection - v) * (fSigma * fLean);
            }
            rSkin.m_pVertices[s + k].m_vPosition = v;
        }
    }
}

// Sets the base ring again and rebuilds V from ring W downwards. It measures distances between the
// skin's current positions, so the rings must have reached their final places, or V would follow
// the earlier shape.
void CBranchNode::FinishWeldRings(SBranchLodData& rLevel)
{
    if (!HasWeldRingsInSkin(rLevel))
        return;
    const SBranchWeldData& rWeld = *m_pWeld;
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t W = rWeld.m_nSkinStartIndex;
    const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
    // The base ring stays on the parent: displacement does not move it.
    const int32_t s0 = vSpine[0].m_nRingStart;
    for (int32_t k = 0; k < X; ++k)
    {
        SSkinVertex& rVertex = rSkin.m_pVertices[s0 + k];
        rVertex.m_vPosition = rWeld.m_vOuter[static_cast<size_t>(k)].m_vPosition;
        // The LOD position is written too, otherwise it would keep a value that no longer agrees
        // with the restored base vertex.
        rVertex.m_vLodPosition = rVertex.m_vPosition;
    }
    // V below the weld ring follows the distances to the ring above at the mean V gradient of the first
    // own band, so the weld flare does not stretch the texture.
    auto Vertex = [&rSkin, &vSpine](int32_t nRing, int32_t k) -> SSkinVertex&
    { return rSkin.m_pVertices[vSpine[static_cast<size_t>(nRing)].m_nRingStart + k]; };
    float fSum = 0.0f;
    int32_t nCount = 0;
    for (int32_t k = 0; k < X; ++k)
    {
        // Columns whose two vertices coincide have no gradient and are left out of the mean. If
        // that holds for all columns, the gradient is 0 and each ring below takes over the V of
        // the ring above.
        const float fDistance = (Vertex(W + 1, k).m_vPosition - Vertex(W, k).m_vPosition).Length();
        if (fDistance > 0.0f)
        {
            fSum += (Vertex(W + 1, k).m_vTexCoords.y - Vertex(W, k).m_vTexCoords.y) / fDistance;
            ++nCount;
        }
    }
    const float fGradient = nCount > 0 ? fSum / static_cast<float>(nCount) : 0.0f;
    // Goes from the top down because each ring starts from the finished V of the ring above. With
    // a gradient of 0.5, a vertex 0.2 below one with V 1.0 gets 0.9 before bounding.
    for (int32_t i = W - 1; i >= 0; --i)
        for (int32_t k = 0; k < X; ++k)
            Vertex(i, k).m_vTexCoords.y =
                BoundTexCoord(Vertex(i + 1, k).m_vTexCoords.y -
                              (Vertex(i + 1, k).m_vPosition - Vertex(i, k).m_vPosition).Length() * fGradient);
}

// Turns the shading frames only; positions stay. It asks for less than the position blend does:
// just ring 0 has to match the outer ring's count, as rings above are matched by their fraction
// around the ring.
void CBranchNode::BlendWeldFrames(SBranchLodData& rLevel)
{
    if (!WeldsIntoParent())
        return;
    const SBranchWeldData& rWeld = *m_pWeld;
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t W = rWeld.m_nSkinStartIndex;
    const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
    if (W < 0 || static_cast<size_t>(W) >= vSpine.size() || vSpine[0].m_nRingCount != X)
        return;
    // The distance of ring W is the divisor that turns spine distances into a 0 to 1 place in the
    // weld region, so a zero value ends the method here.
    const float dW = vSpine[static_cast<size_t>(W)].m_fDistance;
    if (!(dW > 0.0f))
        return;
    // The base ring takes on the parent's surface frame, the rings above turn toward the base ring's
    // frames, by the lighting blend profile over the weld region.
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        // Ring 0 must come first: the later rings read its frames from the skin after they have
        // been blended, so the passes cannot be reordered or run in parallel.
        const SSpinePoint& rPoint = vSpine[i];
        const float f = i == 0 ? 0.0f : std::clamp(rPoint.m_fDistance / dW, 0.0f, 1.0f);
        // Points beyond ring W have f clamped to 1, so the profile's end value applies to the
        // whole rest of the branch, and only an end value of 0 leaves it unturned. The upper limit
        // keeps a trace of the vertex's own frame.
        const float w = std::clamp(GetCurveValue(c_nRecordBlendLighting, f), 0.0f, 0.99999f);
        if (w == 0.0f)
            continue;
        const int32_t n = rPoint.m_nRingCount;
        for (int32_t j = 0; j < n; ++j)
        {
            SSkinVertex& rVertex = rSkin.m_pVertices[rPoint.m_nRingStart + j];
            const float t = n > 1 ? static_cast<float>(j) / static_cast<float>(n - 1) : 0.0f;
            if (i == 0)
            {
                const SSkinVertex& rOuter = rWeld.m_vOuter[static_cast<size_t>(j)];
                rVertex.m_vNormal = NormalizedLerp(rVertex.m_vNormal, rOuter.m_vNormal, w);
                rVertex.m_vTangent = NormalizedLerp(rVertex.m_vTangent, rOuter.m_vTangent, w);
                rVertex.m_vBinormal = NormalizedLerp(rVertex.m_vBinormal, rOuter.m_vBinormal, w);
                continue;
            }
            // The base ring's frame at the same ring fraction.
            const int32_t n0 = vSpine[0].m_nRingCount;
            // The ring's fraction t is carried over to ring 0, whose count may differ. With 5
            // vertices here and 6 in ring 0, j = 1 gives t = 0.25 and x = 1.25, a quarter of the
            // way from vertex 1 to vertex 2. At t = 1 both a and b are the last vertex.
            const float x = static_cast<float>(n0 - 1) * t;
            const int32_t a = std::clamp(EyeTruncToInt(x), 0, std::max(n0 - 1, 0));
            const int32_t b = std::min(a + 1, n0 - 1);
            const SSkinVertex& rA = rSkin.m_pVertices[vSpine[0].m_nRingStart + a];
            const SSkinVertex& rB = rSkin.m_pVertices[vSpine[0].m_nRingStart + b];
            const EyeVec3 vBaseNormal = Lerp(rA.m_vNormal, rB.m_vNormal, x - static_cast<float>(a));
            const EyeVec3 vBaseBinormal = Lerp(rA.m_vBinormal, rB.m_vBinormal, x - static_cast<float>(a));
            const EyeVec3 N = NormalizedLerp(rVertex.m_vNormal, vBaseNormal, w);
            const EyeVec3 B = NormalizedLerp(rVertex.m_vBinormal, vBaseBinormal, w);
            // Normal and binormal were blended separately and need no longer be perpendicular. The
            // tangent comes from their cross product and the binormal is then rebuilt from normal
            // and tangent, so the normal is kept and the binormal gives way.
            EyeVec3 T = B.Cross(N);
            T.Normalize();
            EyeVec3 vBinormal = N.Cross(T);
            vBinormal.Normalize();
            rVertex.m_vTangent = T;
            rVertex.m_vBinormal = vBinormal;
            rVertex.m_vNormal = N;
        }
    }
}

// Both blend skin builders use these settings, so their fades break up alike. The callers sample
// the noise only when the contrast is above 0.
void CBranchNode::SetUpWeldBlendNoise(CGradientNoise& rNoise, float fContrast) const
{
    rNoise.m_nSeed = fContrast != 0.0f ? m_iPlacementSeed : 1337;
    rNoise.m_fFrequency = GetValueFloat(c_nRecordBlendNoise) * 1.75f;
    rNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(4);
    rNoise.m_eFractalType = CGradientNoise::FRACTAL_NONE;
    rNoise.m_nOctaves = 3;
    rNoise.m_fLacunarity = 2.0f;
    rNoise.m_fGain = 0.5f;
    rNoise.m_fPingPongStrength = 2.0f;
    // One over the sum of three octave amplitudes at gain 0.5: 1 / (1 + 0.5 + 0.25) = 0.5714286.
    // It depends on the octave count and gain set above and has to change with them.
    rNoise.m_fFractalBounding = 0.5714286f;
    rNoise.m_fOutputScale = 0.9f;
}

// Callers divide the noise coordinate along the branch by this, so it must not be 0, and 1 stands
// in when there is no weld, no radius or no distance. A start 2 units from the weld centre on a
// branch of radius 0.5 gives 5, so a long weld stretches the pattern.
float CBranchNode::GetWeldBlendNoiseScale(const EyeVec3& vSkinStart) const
{
    if (m_pWeld == nullptr || !(m_fStartRadius > 0.0f))
        return 1.0f;
    const float fScale = (m_pWeld->m_vCentre - vSkinStart).Length() * 1.25f / m_fStartRadius;
    return fScale != 0.0f ? fScale : 1.0f;
}

float CBranchNode::ApplyWeldBlendContrast(float w, float n, float c)
{
    // The last factor is 1 at w = 0.5 and 0 at w = 0 and w = 1, so noise roughens the middle of
    // the fade and leaves both ends exact. With n = 0.5 and c = 1, a weight of 0.5 becomes 0.95
    // and 0.25 becomes 0.475.
    return std::clamp(w + n * 0.9f * c * c * (1.0f - 2.0f * std::fabs(0.5f - w)), 0.0f, 1.0f);
}

// Reads the ring at fraction u of its point count, not of its length: five points and u = 0.6 give
// x = 2.4, so 0.4 of the way from point 2 to point 3. An empty ring returns false and leaves rOut
// as it was.
bool CBranchNode::SampleWeldRing(const std::vector<SSkinVertex>& vRing, float u, SSkinVertex& rOut) const
{
    const int32_t m = static_cast<int32_t>(vRing.size());
    if (m == 0)
        return false;
    if (m == 1)
    {
        rOut = vRing.front();
        return true;
    }
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(m - 1);
    const int32_t j = std::clamp(EyeTruncToInt(x), 0, m - 1);
    // The last point has no successor to blend with, so it is returned as it is.
    if (j == m - 1)
    {
        rOut = vRing.back();
        return true;
    }
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    LerpSkinVertex(rOut, vRing[static_cast<size_t>(j)], vRing[static_cast<size_t>(j) + 1],
                   x - static_cast<float>(j), nWindMode);
    return true;
}

// Builds skin 1 from skin 0's finished rings and ends by pulling those rings inward. It must
// therefore run after the ring positions, frames, V coordinates and triangles are done, and a
// second run on the same level would pull the rings in again.
void CBranchNode::BuildWeldBlendSkin(SBranchLodData& rLevel)
{
    // A level built with feature vertices has no regular rings at its base.
    if ((rLevel.m_uFlags & 4u) != 0)
    {
        BuildFeatureWeldBlendSkin(rLevel);
        return;
    }
    CSkin& rBlend = rLevel.m_cSkin1;
    const CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const float r0 = m_fStartRadius;
    float a = std::clamp(GetValueFloat(c_nRecordBlendTexture), 0.0f, 5.0f);
    if (GetValueChoice(eSkinType) != 0)
        a = 0.0f;
    if (a <= 0.0f || !WeldsIntoParent() || !(r0 > 0.0f))
    {
        rBlend.Reset();
        return;
    }
    const SBranchWeldData& rWeld = *m_pWeld;
    const int32_t W = rWeld.m_nSkinStartIndex;
    const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
    // Besides matching counts, the rings must be packed so that ring j starts at vertex j * X. The
    // rows of the blend skin have the same layout, and only then can skin 0's triangle indices be
    // copied without renumbering.
    bool bRings = W >= 1 && static_cast<size_t>(W) + 2 <= vSpine.size() && rSkin.m_uiNumIndices > 0;
    for (int32_t j = 0; bRings && j <= W + 1; ++j)
        bRings = vSpine[static_cast<size_t>(j)].m_nRingCount == X &&
                 vSpine[static_cast<size_t>(j)].m_nRingStart == j * X;
    if (!bRings)
    {
        rBlend.Reset();
        return;
    }
    rBlend.ClearQuadIndices(false);

    // The blend edge, as a fraction of the weld region: the narrowest gap between the outer and inner
    // weld rings over the widest reach of the weld region, times the blend amount.
    auto Vertex = [&rSkin, &vSpine](int32_t nRing, int32_t k) -> const SSkinVertex&
    { return rSkin.m_pVertices[vSpine[static_cast<size_t>(nRing)].m_nRingStart + k]; };
    float c = FLT_MAX;
    float bReach = 0.0f;
    for (int32_t k = 0; k < X; ++k)
    {
        bReach = std::max(bReach, (Vertex(W, k).m_vPosition - Vertex(0, k).m_vPosition).Length());
        c = std::min(c, (rWeld.m_vOuter[static_cast<size_t>(k)].m_vPosition -
                         rWeld.m_vInner[static_cast<size_t>(k)].m_vPosition)
                            .Length());
    }
    if (!(bReach > 0.0f))
    {
        rBlend.Reset();
        return;
    }
    // A narrowest gap of 0.3, a widest reach of 1.5 and an amount of 2 put the edge at 0.4 of the
    // weld region.
    const float t = (c / bReach) * a;

    // Rows: the first ring index whose fraction reaches the edge, plus one.
    int32_t F = W + 1;
    // With W = 5 and t = 0.5, ring 3 at 0.6 is the first to reach the edge, so F = 4 and the rows
    // come from rings 0 to 3. An edge beyond ring W - 1 uses all rings up to W.
    for (int32_t i = 0; i < W; ++i)
        if (t <= static_cast<float>(i) / static_cast<float>(W))
        {
            F = i + 1;
            break;
        }
    // This is also where an edge at 0 ends, for instance when outer and inner ring touch. Past
    // this point t is above 0 and can be divided by.
    if (F <= 1)
    {
        rBlend.Reset();
        return;
    }
    // F - 1 rows of X vertices plus a last row of 2X - 1, which has a cut point between each two
    // ring points. For X = 17 and F = 4 that is 51 + 33 = 84.
    rBlend.ResizeVertices(static_cast<uint32_t>(X * (F + 1) - 1));

    const float fEpsilon = GetWeldBlendNoiseScale(vSpine[static_cast<size_t>(W)].m_vPosition);
    const float fContrast = GetValueFloat(c_nRecordBlendContrast);
    CGradientNoise cNoise;
    SetUpWeldBlendNoise(cNoise, fContrast);

    const float fW = static_cast<float>(W);
    // The first and last vertex of a ring are a full turn apart and so have the same cosine. That
    // gives them the same noise and keeps the fade closed at the seam.
    const float fAngleStep = X > 1 ? c_fWeldTwoPi / static_cast<float>(X - 1) : 0.0f;
    // The last row's cut between ring e - 1 and ring e: J and beta of that row.
    const int32_t eLast = F - 1;
    const float lLast = static_cast<float>(eLast) / fW;
    const float JLast = static_cast<float>(eLast - 1) / fW;
    const float fBetaLast =
        lLast - JLast > 0.0f ? std::clamp((t - JLast) / (lLast - JLast), 0.0f, 1.0f) : 1.0f;
    // The triangle indices of the band between the last two rows, searched below to learn which
    // way each quad is split.
    const uint32_t uiBandStart = vSpine[static_cast<size_t>(eLast) - 1].m_uiFirstIndex;
    const uint32_t uiBandEnd = vSpine[static_cast<size_t>(eLast)].m_uiFirstIndex;

#pragma omp parallel for schedule(static) if (omp_get_level() == 0)
    for (int32_t e = 0; e < F; ++e)
    {
        // Each pass writes only its own row of the blend skin and reads skin 0, so the rows can
        // run in parallel. The inward pull of skin 0 has to wait until they are done.
        const float l = static_cast<float>(e) / fW;
        const bool bLast = e == eLast;
        const uint32_t uiRow = static_cast<uint32_t>(e * X);
        for (int32_t k = 0; k < X; ++k)
        {
            const SSkinVertex& rSource = Vertex(e, k);
            const uint32_t uiSource = static_cast<uint32_t>(vSpine[static_cast<size_t>(e)].m_nRingStart + k);
            // In the last row ring points take the even slots and leave the odd ones to the cut
            // points.
            const uint32_t uiOut =
                bLast ? uiRow + static_cast<uint32_t>(2 * k) : uiRow + static_cast<uint32_t>(k);
            SSkinVertex& rOut = rBlend.m_pVertices[uiOut];
            SSkinVertexExtra& rOutExtra = rBlend.m_pVertexExtras[uiOut];
            rOut = rSource;
            rOutExtra = rSkin.m_pVertexExtras[uiSource];
            float fDelta = l;
            // Only the last row can lie past the edge. Its vertices are drawn back along the
            // branch to the edge itself: ring 3 at 0.6 with t = 0.5 goes halfway back to ring 2 at
            // 0.4, and its fade base becomes 0.
            if (l > t)
            {
                const float J = static_cast<float>(e - 1) / fW;
                if (l - J > 0.0f)
                {
                    LerpFrame(rOut, Vertex(e - 1, k), rSource, (t - J) / (l - J));
                    fDelta = t;
                }
            }
            // The parent's texture coordinates: from the outer ring toward the inner ring as the vertex
            // leaves the outer ring.
            const SSkinVertex& rOuter = rWeld.m_vOuter[static_cast<size_t>(k)];
            const SSkinVertex& rInner = rWeld.m_vInner[static_cast<size_t>(k)];
            // The gap between the rings is the measure for the texture blend. A vertex further out
            // than the gap stays at the inner ring's coordinates, and where the rings coincide the
            // outer ring's are used.
            const float S = (rOuter.m_vPosition - rInner.m_vPosition).Length();
            const float ck =
                S > 0.0f ? std::min((rOut.m_vPosition - rOuter.m_vPosition).Length() / S, 1.0f) : 0.0f;
            rOut.m_vTexCoords = Lerp(rOuter.m_vTexCoords, rInner.m_vTexCoords, ck);
            rOutExtra.m_vTexCoords2 = rSource.m_vTexCoords;
            // Alpha: 1 at the parent, 0 at the blend edge, broken up by noise.
            const float fBase = 1.0f - fDelta / t;
            float fAlpha = fBase;
            if (fContrast > 0.0f)
            {
                const float q = cNoise.GetNoise2D(l / fEpsilon, std::cos(fAngleStep * static_cast<float>(k)));
                fAlpha = ApplyWeldBlendContrast(fAlpha, q, fContrast);
            }
            rOut.m_fLodDataW = fAlpha;
            if (!bLast || k == 0)
                continue;

            // The point where the blend edge crosses skin 0's diagonal between ring e - 1 and ring e.
            const uint32_t uiPrevious =
                static_cast<uint32_t>(vSpine[static_cast<size_t>(e) - 1].m_nRingStart);
            const uint32_t uiHere = static_cast<uint32_t>(vSpine[static_cast<size_t>(e)].m_nRingStart);
            // Assumes the diagonal from vertex k - 1 of the lower ring to vertex k of the upper
            // one. If a triangle of the band holds the opposite pair, the quad is split the other
            // way and the ends are swapped. A cut point off the real diagonal would leave the
            // blend skin off the surface of skin 0.
            uint32_t uiLow = uiPrevious + static_cast<uint32_t>(k - 1);
            uint32_t uiHigh = uiHere + static_cast<uint32_t>(k);
            for (uint32_t i = uiBandStart / 3; i < uiBandEnd / 3; ++i)
                if (TriangleHolds(rSkin, i, uiHere + static_cast<uint32_t>(k - 1),
                                  uiPrevious + static_cast<uint32_t>(k)))
                {
                    uiLow = uiPrevious + static_cast<uint32_t>(k);
                    uiHigh = uiHere + static_cast<uint32_t>(k - 1);
                    break;
                }
            SSkinVertex& rCut = rBlend.m_pVertices[uiOut - 1];
            SSkinVertexExtra& rCutExtra = rBlend.m_pVertexExtras[uiOut - 1];
            rCut = rSkin.m_pVertices[uiLow];
            rCutExtra = rSkin.m_pVertexExtras[uiLow];
            LerpFrame(rCut, rSkin.m_pVertices[uiLow], rSkin.m_pVertices[uiHigh], fBetaLast);
            rCutExtra.m_vTexCoords2 = Lerp(rSkin.m_pVertices[uiLow].m_vTexCoords,
                                           rSkin.m_pVertices[uiHigh].m_vTexCoords, fBetaLast);
            float fCutAlpha = fBase;
            if (fContrast > 0.0f)
            {
                const float q =
                    cNoise.GetNoise2D(l / fEpsilon, std::cos(fAngleStep * (static_cast<float>(k) - 0.5f)));
                fCutAlpha = fBase + q * 0.9f * fContrast * (1.0f - 2.0f * std::fabs(0.5f - fBase));
            }
            rCut.m_fLodDataW = fCutAlpha;
        }
    }
    // The cut points take the parent's coordinates between their neighbours.
    const uint32_t uiLastRow = static_cast<uint32_t>(eLast * X);
    // Each odd slot has a ring point on both sides, since the row begins and ends with one. Until
    // here the cut points still carry the branch's own coordinates, copied with the vertex from
    // skin 0.
    for (int32_t n = 1; n < 2 * X - 1; n += 2)
    {
        SSkinVertex& rCut = rBlend.m_pVertices[uiLastRow + static_cast<uint32_t>(n)];
        const SSkinVertex& rBefore = rBlend.m_pVertices[uiLastRow + static_cast<uint32_t>(n - 1)];
        const SSkinVertex& rAfter = rBlend.m_pVertices[uiLastRow + static_cast<uint32_t>(n + 1)];
        rCut.m_vTexCoords = Lerp(rBefore.m_vTexCoords, rAfter.m_vTexCoords, fBetaLast);
        rBlend.m_pVertexExtras[uiLastRow + static_cast<uint32_t>(n)].m_vTexCoords2 =
            Lerp(rBlend.m_pVertexExtras[uiLastRow + static_cast<uint32_t>(n - 1)].m_vTexCoords2,
                 rBlend.m_pVertexExtras[uiLastRow + static_cast<uint32_t>(n + 1)].m_vTexCoords2, fBetaLast);
    }

    // Triangles: skin 0's bands below the last row, then one strip from the row before it to the
    // last row's alternating edge and cut points.
    const uint32_t uiCopied = static_cast<uint32_t>((F - 2) * (X - 1) * 6);
    // The copied part has F - 2 bands of X - 1 quads with six indices each, 192 for F = 4 and X =
    // 17. The strip below has 4X - 2 entries, so at most 4X - 4 triangles or 12X - 12 indices,
    // which fits the room added.
    rBlend.ResizeTriangleIndices(uiCopied + static_cast<uint32_t>(12 * X));
    std::copy(rSkin.m_pIndices, rSkin.m_pIndices + std::min(uiCopied, rSkin.m_uiNumIndices),
              rBlend.m_pIndices);
    uint32_t uiWrite = std::min(uiCopied, rSkin.m_uiNumIndices);
    rBlend.ResetIdPair();
    const uint32_t uiRowBefore = static_cast<uint32_t>((F - 2) * X);
    for (int32_t k = 0; k < X; ++k)
    {
        // The last row has two points for each one of the row before it. To keep step, point k + 1
        // of the row before is entered twice, once on either side of last row point 2k + 2.
        rBlend.AddStripIndex(uiLastRow + static_cast<uint32_t>(2 * k), uiWrite);
        rBlend.AddStripIndex(uiRowBefore + static_cast<uint32_t>(k), uiWrite);
        if (k < X - 1)
        {
            rBlend.AddStripIndex(uiLastRow + static_cast<uint32_t>(2 * k + 1), uiWrite);
            rBlend.AddStripIndex(uiRowBefore + static_cast<uint32_t>(k + 1), uiWrite);
        }
    }
    // The room reserved was an upper bound; the count is set to what was really written.
    rBlend.SetTriangleIndexCount(uiWrite);

    // The branch skin under the blend skin is pulled in toward the spine.
    CSkin& rOwn = rLevel.m_cSkin0;
    for (int32_t n = 0; n < F; ++n)
    {
        const float fRatio = static_cast<float>(n) / static_cast<float>(F);
        // The pull is one percent of the start radius at the base and fades toward row F. With a
        // radius of 2 and F = 4, row 0 moves by 0.02, row 2 by 0.015 and row 3 by 0.00875. Without
        // it the two skins would lie in the same place.
        const float fPull = 0.01f * r0 * (1.0f - fRatio * fRatio);
        const SSpinePoint& rPoint = vSpine[static_cast<size_t>(n)];
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            SSkinVertex& rVertex = rOwn.m_pVertices[rPoint.m_nRingStart + k];
            EyeVec3 vIn = rPoint.m_vPosition - rVertex.m_vPosition;
            // A vertex already on the ring's centre has no direction to move in and stays.
            if (vIn.Normalize() > 0.0f)
                rVertex.m_vPosition = rVertex.m_vPosition + vIn * fPull;
        }
    }
}

// Makes a weld with the point count of a coarser level by walking the outer ring at even arc
// length. m_pWeld must be set, and rOut must be another object, because it is cleared before the
// source rings are read.
void CBranchNode::BuildLodWeldData(SBranchWeldData& rOut, float fLodValue)
{
    const SBranchWeldData& rWeld = *m_pWeld;
    const int32_t m = static_cast<int32_t>(rWeld.m_vOuter.size());
    // At least two points, so that the division by n - 1 below holds.
    const int32_t n = std::max(ComputeRadialSegments(fLodValue), 2);
    rOut = SBranchWeldData();
    rOut.m_vCentre = rWeld.m_vCentre;
    rOut.m_vSavedStart = rWeld.m_vSavedStart;
    rOut.m_fLean = rWeld.m_fLean;
    rOut.m_bHasRadius = rWeld.m_bHasRadius;
    // One segment index is used for all four arrays, so they must have equal counts. If they do
    // not, rOut comes back marked invalid with empty rings.
    rOut.m_bValid = rWeld.m_bValid && m >= 2 && static_cast<int32_t>(rWeld.m_vMiddle.size()) == m &&
                    static_cast<int32_t>(rWeld.m_vInner.size()) == m &&
                    static_cast<int32_t>(rWeld.m_vOuterExtras.size()) == m;
    rOut.m_nSkinStartIndex = 1;
    if (!rOut.m_bValid)
        return;
    // Cumulative arc length along the outer ring.
    std::vector<float> vArc(static_cast<size_t>(m), 0.0f);
    for (int32_t i = 1; i < m; ++i)
        vArc[static_cast<size_t>(i)] =
            vArc[static_cast<size_t>(i) - 1] + (rWeld.m_vOuter[static_cast<size_t>(i)].m_vPosition -
                                                rWeld.m_vOuter[static_cast<size_t>(i) - 1].m_vPosition)
                                                   .Length();
    const float S = vArc.back();
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    rOut.m_vOuter.resize(static_cast<size_t>(n));
    rOut.m_vOuterExtras.resize(static_cast<size_t>(n));
    rOut.m_vMiddle.resize(static_cast<size_t>(n));
    rOut.m_vInner.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
    {
        const float fTarget = static_cast<float>(k) / static_cast<float>(n - 1) * S;
        // Used when no arc value lies beyond the target, as for the last point: the end of the
        // last segment. With arc values 0, 1 and 4 and n = 3, the middle target 2 falls in segment
        // 1 at a third of its length, and the last target 4 ends here.
        int32_t e = m - 2;
        float g = 1.0f;
        for (int32_t i = 0; i < m; ++i)
            if (fTarget < vArc[static_cast<size_t>(i)])
            {
                e = std::max(i - 1, 0);
                const float fSpan = vArc[static_cast<size_t>(i)] - vArc[static_cast<size_t>(e)];
                // Repeated ring points make a segment of no length, for which its start is taken.
                g = fSpan > 0.0f ? (fTarget - vArc[static_cast<size_t>(e)]) / fSpan : 0.0f;
                break;
            }
        const size_t a = static_cast<size_t>(e);
        LerpSkinVertex(rOut.m_vOuter[static_cast<size_t>(k)], rWeld.m_vOuter[a], rWeld.m_vOuter[a + 1], g,
                       nWindMode);
        // Middle and inner ring use the outer ring's segment and fraction, not their own arc
        // lengths, so point k of the three rings still belongs together.
        LerpSkinVertex(rOut.m_vMiddle[static_cast<size_t>(k)], rWeld.m_vMiddle[a], rWeld.m_vMiddle[a + 1], g,
                       nWindMode);
        LerpSkinVertex(rOut.m_vInner[static_cast<size_t>(k)], rWeld.m_vInner[a], rWeld.m_vInner[a + 1], g,
                       nWindMode);
        // The side record is not blended but taken whole from the segment's first point.
        rOut.m_vOuterExtras[static_cast<size_t>(k)] = rWeld.m_vOuterExtras[a];
    }
}
