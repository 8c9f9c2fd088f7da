// Wrap and Cut stitches: the patch they take out of the parent mesh around the opening, and the shaping
// that lays a wrap's patch onto the child with an opacity fading up the stitch.

#include "generators/stitch/StitchNode.h"

#include "generators/common/KindRecords.h"
#include "model/geometry/GradientNoise.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Cuts the parent's triangles around the opening into a patch skin, then bends that patch towards
// the child and stores an opacity in its vertices. CutParentForWrap fills rData.m_cParentSkin,
// which ShapeWrapSkin edits in place, so the cut has to come first. In the same way
// BuildParentBlendSkin fills m_aBandSkins[3] for ShapeParentBlendSkin. An unsuitable parent clears
// m_bValidPosition; the cut and both band methods return at once when it is clear, while
// ShapeWrapSkin does not test it.
constexpr float c_fPatchRadiansToDegrees = 180.0f / 3.14159265358979f;
// The largest tessellation density of a wrap or cut patch: 33 times its triangles.
constexpr float c_fMostTessellation = 32.0f;

bool CanPatchBeStitched(CNode& rNode)
{
    return rNode.IsBranchKind() || rNode.IsBranchMeshKind();
}
} // namespace

void CStitchNode::CutParentForWrap(SStitchLodData& rData, int32_t nLod, CNode& rParentGeometry)
{
    if (!m_bValidPosition)
        return;
    if (!CanPatchBeStitched(rParentGeometry))
    {
        m_bValidPosition = false;
        AddMessage(79);
        return;
    }
    CSkin* pSkin = rParentGeometry.GetSkin(nLod, 0);
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr)
        return;
    const SStitchJoinFrame sFrame = GetJoinFrame();
    if (sFrame.m_fHeight < 0.0f)
    {
        m_bValidPosition = false;
        return;
    }
    GiveBackSkins(nLod);
    const bool bWrap = m_nStyle == eStyleWrap;
    std::vector<float> vFractions;
    // k segments have k - 1 inner fractions, so a value of 1 adds none. With k = 4 and a table
    // that is too short, the fallback j / k gives 0.25, 0.5 and 0.75.
    const int32_t k = std::clamp(GetValueInt(eWrapSegments), 1, 64);
    if (bWrap && k > 1)
    {
        std::vector<float> vTable;
        const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, eWrapSegments);
        const EyeBezierSpline* pProfile = pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
        m_aValues[eWrapSegments].SampleCurve(static_cast<unsigned int>(k), vTable, pProfile, m_vEdits, false);
        for (int32_t j = 1; j < k; ++j)
            vFractions.push_back(static_cast<size_t>(j) < vTable.size() ? vTable[static_cast<size_t>(j)]
                                                                        : static_cast<float>(j) / k);
    }
    CutRemembering(pSkin, nLod, 0,
                   [&] { ::CutParentPatch(sFrame, *pSkin, bWrap, vFractions, rData.m_cParentSkin); });
    m_anMaterialIds[ePatchMaterialId] = NodeMaterial(&rParentGeometry);
    m_anMaterialIds[eParentMaterialId] = m_anMaterialIds[ePatchMaterialId];
    // Finer triangles let the patch follow the wrap's shaping and the child's surface. Each step of the
    // density adds the patch's triangle count once more; a value beyond the cap would only stall the
    // compute.
    const float fDensity = GetValueFloat(eWrapTesselate);
    // NaN, infinite, zero and negative densities leave the patch as it was cut, so infinity is not
    // clamped to the cap; a density of 50 is refined as 32.
    if (std::isfinite(fDensity) && fDensity > 0.0f)
        rData.m_cParentSkin.Refine(std::min(fDensity, c_fMostTessellation));
    // Follows Refine so that the edits meet the vertices of the refined patch.
    ApplyVertexEdits(0, nLod);
}

void CStitchNode::ShapeWrapSkin(SStitchLodData& rData)
{
    const float R = m_fStitchRadius;
    const float h = GetValueFloat(eHeight) * R;
    // Written as a negation so that a NaN height also leaves the patch unshaped.
    if (!(h > 0.0f))
        return;
    const float fGap = GetValueFloat(eMinimumGap) * R * 0.1f;
    const bool bOpacity = GetValueBool(eOpacityEnable);
    const float fNoiseAmount = GetValueFloat(eNoiseAmount);
    const float fSeal = GetValueFloat(eSeal);
    CGradientNoise cNoise;
    cNoise.m_nSeed = GetValueInt(eNoiseSeed);
    cNoise.m_fFrequency = GetValueFloat(eNoiseScale) * 1.75f;
    cNoise.m_eNoiseType = CGradientNoise::NOISE_VALUE_CUBIC;
    cNoise.m_eFractalType = CGradientNoise::FRACTAL_NONE;
    cNoise.UpdateTransformType3D();
    cNoise.UpdateFractalBounding();

    const EyeVec3 X = m_mFrame.GetRow(0);
    const EyeVec3 Z = m_mFrame.GetRow(2).Normalized();
    const SPlane& rPlane0 = m_aPlanes[0];
    const EyeVec3 Q = m_vCenter - rPlane0.m_vNormal * rPlane0.SignedDistance(m_vCenter) + Z * (0.1f * R);
    CNode* pChild = GetFirstChildNode();
    CSkin& rSkin = rData.m_cParentSkin;
    const EyeVec3 vAxis = m_vP1 - m_vP0;
    const float fAxis2 = vAxis.Dot(vAxis);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        EyeVec3 p = v.m_vPosition;
        // Vertices below the plane, or above it by no more than the small offset along Z, keep
        // their place at full opacity, so the patch's outer part still meets the parent.
        if (!rPlane0.IsAbove(p - Z * (0.01f * m_fMinRadius)))
        {
            v.m_fLodDataW = 1.0f;
            v.m_vLodPosition = p;
            continue;
        }
        float S = rPlane0.SignedDistance(p);
        EyeVec3 d = p - Q;
        d = d - Z * d.Dot(Z);
        float t = 0.0f;
        if (d.Normalize() > 0.0f)
        {
            // t is the turn around Z from X as a fraction of a circle: 90 degrees gives 0.25 on
            // the positive side and 0.75 on the other. The clamp keeps rounding from handing acos
            // a value outside its domain.
            const float c = std::clamp(X.Dot(d), -1.0f, 1.0f);
            const float a = std::acos(c) * c_fPatchRadiansToDegrees;
            t = Z.Dot(X.Cross(d)) > 0.0f ? a / 360.0f : 1.0f - a / 360.0f;
        }
        const float H = h * GetCurveValue(eHeight, t);
        // From here S is the height fraction, 0 at the plane and 1 at the local height H: a
        // distance of 0.3 with H = 0.4 gives 0.75.
        S = H > 0.0f ? std::clamp(S / H, 0.0f, 1.0f) : 0.0f;

        float fOpacity = 1.0f;
        if (bOpacity)
        {
            const float n = cNoise.GetNoise3D(p.x, p.y, p.z);
            const float c = GetCurveValue(eNoiseContrast, std::clamp((0.9f * n + 0.6f) / 1.2f, 0.0f, 1.0f));
            const float f = std::clamp(GetCurveValue(eOpacityFade, S), 0.0f, 1.0f);
            // Simplifies to f + f * (1 - f) * (c - 1) * amount, so noise vanishes where the fade
            // is 0 or 1. With f = 0.5, c = 0 and amount 1 the opacity is 0.25.
            fOpacity = f + (f * ((c - 1.0f) * fNoiseAmount + 1.0f) - f) * (1.0f - f);
        }
        v.m_fLodDataW = fOpacity;

        // Without a child or a positive seal the vertex keeps its position, and the minimum gap is
        // not applied either.
        if (pChild != nullptr && fSeal > 0.0f)
        {
            const EyeVec3 A = fAxis2 > 0.0f ? m_vP0 + vAxis * ((p - m_vP0).Dot(vAxis) / fAxis2) : m_vP0;
            const EyeVec3 u = (A - p).Normalized();
            const float e = std::clamp(GetCurveValue(eSeal, S), 0.0f, 1.0f) * fSeal;
            SSkinVertex sHit;
            SSkinVertexExtra sExtra;
            EyeVec3 vKept;
            bool bSealed = false;
            // The ray towards the axis looks for the child's surface within half a stitch radius
            // and moves the vertex by the share e. Failing that, a hit on the outward ray puts the
            // vertex fully on the surface, whatever e is.
            if (pChild->IntersectRay(p, u, sHit, sExtra, FLT_MAX, -1, 0.0f) &&
                (sHit.m_vPosition - p).Length() <= 0.5f * R)
            {
                p = p + (sHit.m_vPosition - p) * e;
                v.m_vNormal = (v.m_vNormal + (sHit.m_vNormal - v.m_vNormal) * e).Normalized();
                vKept = sHit.m_vPosition;
                bSealed = true;
            }
            else if (pChild->IntersectRay(p, u * -1.0f, sHit, sExtra, FLT_MAX, -1, 0.0f))
            {
                p = sHit.m_vPosition;
                v.m_vNormal = sHit.m_vNormal;
                vKept = sHit.m_vPosition;
                bSealed = true;
            }
            else
            {
                v.m_fLodDataW = 1.0f;
                // Hint points go in as pairs, here a segment one unit long pointing away from the
                // axis, to mark where neither ray met the child.
                m_vecHintPoints.push_back(p);
                m_vecHintPoints.push_back(p - u);
            }
            if (bSealed)
            {
                // The gap wins over the seal: with g = 0.1 and D = 0.04 the vertex moves back out
                // by 0.06.
                const float g = fGap * GetCurveValue(eMinimumGap, S);
                const float D = (p - vKept).Length();
                if (g > D)
                    p = p - u * (g - D);
            }
        }
        v.m_vPosition = p;
        v.m_vLodPosition = p;
    }
}

// ---- The parent blend skin of a band
// -----------------------------------------------------------------------

void CStitchNode::BuildParentBlendSkin(SStitchLodData& /*rData*/, CNode& rParentGeometry)
{
    if (!m_bValidPosition)
        return;
    if (!CanPatchBeStitched(rParentGeometry))
    {
        m_bValidPosition = false;
        AddMessage(79);
        return;
    }
    // Always the parent's whole level-0 mesh: its triangles as they were before this stitch took some.
    CSkin* pSkin = rParentGeometry.GetSkin(0, 0);
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr)
    {
        m_bValidPosition = false;
        return;
    }
    // A copy, so that putting the taken triangles back does not alter the parent's own index
    // buffer.
    std::vector<uint32_t> vIndices(pSkin->m_pIndices, pSkin->m_pIndices + pSkin->m_uiNumIndices);
    const STakenTriangles& rTaken = TakenTriangles(0, 0);
    // The remembered triangles are offsets into one particular index buffer; if the skin or its
    // index count differs, they no longer fit and are left out.
    if (rTaken.m_pSkin == pSkin && rTaken.m_uiIndexCount == pSkin->m_uiNumIndices)
        for (const STakenTriangle& r : rTaken.m_vTriangles)
            if (r.m_uiFirstIndex + 2 < vIndices.size())
                std::copy(r.m_auiIndices, r.m_auiIndices + 3, vIndices.begin() + r.m_uiFirstIndex);
    ::GatherParentBlendSkin(GetJoinFrame(), *pSkin, vIndices, m_aBandSkins[3]);
    m_anMaterialIds[eParentMaterialId] = NodeMaterial(&rParentGeometry);
}

void CStitchNode::ShapeParentBlendSkin(SStitchLodData& rData)
{
    if (!m_bValidPosition)
        return;
    SBlendShape sShape;
    sShape.m_fnHeight = [this](float t) { return GetCurveValue(eHeight, t); };
    sShape.m_fSeal = GetValueFloat(eSeal);
    sShape.m_bOpacity = GetValueBool(eOpacityEnable);
    sShape.m_fStretch = GetValueFloat(eBandBlendStretch);
    sShape.m_fShift = GetValueFloat(eBandBlendShift);
    sShape.m_nRepeat = GetValueInt(eBandBlendRepeat);
    // The leading :: selects the free function, since the member of the same name would hide it. A
    // failure posts a message but leaves m_bValidPosition as it is.
    if (!::ShapeParentBlendSkin(GetJoinFrame(), sShape, rData.m_cBandSkin, m_aBandSkins[3], m_vecHintPoints))
        AddMessage(75);
}
