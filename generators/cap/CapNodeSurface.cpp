// The cap's surface: a disc of concentric rings closing the parent's end ring, lifted along the branch
// axis by offset, slope and displacement, with disc texture coordinates, frames, optional cage quads,
// ambient occlusion and an optional atlas area; and the finish step both skins of a level go through.

#include "generators/cap/CapNode.h"

#include "assets/Assets.h"
#include "generators/branch/BranchNode.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fTwoPi = 6.28318531f;

EyeVec3 SurfaceNormalizedOrZero(const EyeVec3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}
} // namespace

bool CCapNode::GetParentSpineAndSkin(int32_t nLod, const std::vector<SSpinePoint>*& rpSpine,
                                     const CSkin*& rpSkin)
{
    rpSpine = nullptr;
    rpSkin = nullptr;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return false;
    if (pParent->IsBranchKind())
    {
        CBranchNode* pBranch = static_cast<CBranchNode*>(pParent);
        // An attachment index past the branch's ends (1 on a branch that does not split) names no spine:
        // the cap stays empty.
        if (m_nPlacementCode > 0 && m_nPlacementCode >= pBranch->GetExtensionCount())
            return false;
        // Reading only: a cap never writes its parent's spine or skin.
        SBranchLodData* pLevel = pBranch->GetLodRecord(nLod);
        if (pLevel == nullptr || (nLod > 0 && (pLevel->m_uFlags & 1u) != 0))
            return false;
        // The end the attachment index names, at this level: on a split branch index 0 or 1 closes that
        // limb's arc of the tip ring (its half spine), so each limb gets its own cap; -5 sits on the
        // branch's separate spine, the one that runs from its tip down (the main spine where the level
        // keeps none); any other index closes the main spine's end ring.
        rpSpine = pBranch->GetLevelExtensionSpine(m_nPlacementCode, nLod);
        rpSkin = &pLevel->m_cSkin0;
        return rpSpine != nullptr;
    }
    if (nLod != 0)
        return false;
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    pParent->GetSpineAndSkin(pSpine, pSkin);
    rpSpine = pSpine;
    rpSkin = pSkin;
    return pSkin != nullptr;
}

void CCapNode::BuildSurface(SCapLod& rLevel, int32_t nLod, float x)
{
    m_nCapMaterial = 0;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    m_nCapMaterial = m_aNodeValues[eMaterial].GetIntOverride(m_vEdits);
    m_nSurfaceUvArea = m_nUvPatch;

    const std::vector<SSpinePoint>* pSpine = nullptr;
    const CSkin* pParentSkin = nullptr;
    if (!GetParentSpineAndSkin(nLod, pSpine, pParentSkin))
    {
        // A level the parent has no skin at is skipped; only LOD 0 takes the whole cap away.
        rLevel.SetEmpty(true);
        if (nLod == 0)
            m_bValidPosition = false;
        return;
    }

    // Ring count from the segments, the resolution curve and the level's ring curve.
    const int32_t rv = GetValueInt(eRings);
    const float c1 = GetCurveValue(eRingsResolution, 0.0f);
    const float c2 = GetCurveValue(eLodRingSegments, x);
    const int32_t n =
        static_cast<int32_t>(static_cast<float>(static_cast<int32_t>((rv + 1) * c1 + 0.5f)) * c2 + 0.5f);
    const bool bFlat = n < 2;
    const int32_t b = bFlat ? 2 : n;

    CSkin& rS = rLevel.m_cSurface;
    rS.Reset();

    const bool bReplaced = NeedsPrepass() && pParent->HasPrepassResult();
    if (pSpine == nullptr || pSpine->empty() || pParentSkin == nullptr || pParentSkin->m_uiNumVertices == 0 ||
        bReplaced)
    {
        rLevel.SetEmpty(true);
        return;
    }
    const SSpinePoint& E = pSpine->back();
    const int32_t g = E.m_nRingCount;
    // A ring needs a seam vertex and at least one more, all inside the parent's skin.
    if (g < 2 || E.m_nRingStart < 0 ||
        static_cast<uint32_t>(E.m_nRingStart + g) > pParentSkin->m_uiNumVertices)
    {
        rLevel.SetEmpty(true);
        return;
    }
    const uint32_t N = static_cast<uint32_t>(g - 1);
    const uint32_t uiRingStart = static_cast<uint32_t>(E.m_nRingStart);
    const EyeVec3 C = E.m_vPosition;
    const float R = E.m_fRadius;
    const EyeVec3 A = E.m_mOrientation.GetRow(2);
    m_fDebugLineScale = R * 0.25f;

    const uint32_t uiCentre = static_cast<uint32_t>(b - 1) * N;
    rS.ResizeVertices(uiCentre + 1);
    rS.ResizeTriangleIndices(static_cast<uint32_t>(6 * b - 3) * N);
    m_vRings.assign(static_cast<size_t>(b), SCapRing());

    // One strip per band: inner ring (or centre) then outer ring, closed over the first vertex.
    uint32_t uiWritten = 0;
    for (int32_t r = 0; r <= b - 2; ++r)
    {
        rS.ResetIdPair();
        const uint32_t k0 = static_cast<uint32_t>(r) * N;
        SCapRing& rRing = m_vRings[static_cast<size_t>(r)];
        for (uint32_t l = 0; l < N; ++l)
        {
            const uint32_t k = k0 + l;
            const uint32_t m = r == b - 2 ? uiCentre : k + N;
            rS.AddStripIndex(m, uiWritten);
            rS.AddStripIndex(k, uiWritten);
            rRing.m_vVertices.push_back(k);
        }
        rS.AddStripIndex(static_cast<uint32_t>(r + 1) * N, uiWritten);
        rS.AddStripIndex(k0, uiWritten);
    }
    m_vRings[static_cast<size_t>(b - 1)].m_vVertices.push_back(uiCentre);
    rS.SetTriangleIndexCount(uiWritten);
    if (bFlat)
    {
        // The flat fan over the outer ring, apex vertex 0; the centre stays unused.
        const uint32_t uiTriangles = N >= 3 ? N - 2 : 0;
        rS.ResizeTriangleIndices(3 * uiTriangles);
        uint32_t w = 0;
        for (uint32_t o = 2; o < N; ++o)
        {
            rS.m_pIndices[w++] = o;
            rS.m_pIndices[w++] = 0;
            rS.m_pIndices[w++] = o - 1;
        }
    }

    // Displacement transform of disc points into the map.
    const int32_t nSource = m_aNodeValues[eDisplacementSource].GetIntReplace(m_vEdits);
    const float fAmount = GetValueFloat(eDisplacementAmount);
    const float fU = GetValueFloat(eDisplacementU);
    const float fV = GetValueFloat(eDisplacementV);
    const float fMapAngle = GetValueFloat(eDisplacementAngle);
    const float fTile = GetValueFloat(eDisplacementTile);
    CTreeModel* pModel = GetTreeModel();
    const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    auto Sample = [&](float px, float py)
    {
        const float u = fTile * (px * std::cos(fMapAngle) - py * std::sin(fMapAngle)) + fU + 0.5f;
        const float v = fTile * (px * std::sin(fMapAngle) + py * std::cos(fMapAngle)) + fV + 0.5f;
        return pAssets != nullptr ? pAssets->SampleDisplacement(nSource, m_nCapMaterial, u, v) : 0.5f;
    };

    // First pass: positions between the ring and the centre, colours and displacement samples.
    const SSkinVertex* pRing = pParentSkin->m_pVertices + uiRingStart;
    const SSkinVertexExtra* pRingExtras = pParentSkin->m_pVertexExtras + uiRingStart;
    float lo = 0.5f;
    float hi = -0.5f;
    for (int32_t r = 0; r < b; ++r)
    {
        const float t = static_cast<float>(r) / static_cast<float>(b - 1);
        SCapRing& rRing = m_vRings[static_cast<size_t>(r)];
        rRing.m_vSamples.resize(rRing.m_vVertices.size());
        for (size_t l = 0; l < rRing.m_vVertices.size(); ++l)
        {
            const SSkinVertex& rSource = pRing[l];
            SSkinVertex& rVertex = rS.m_pVertices[rRing.m_vVertices[l]];
            rVertex = rSource;
            rVertex.m_vPosition = rSource.m_vPosition + (C - rSource.m_vPosition) * t;
            float fSample = 0.0f;
            if (r == b - 1)
                fSample = Sample(0.0f, 0.0f);
            else
            {
                const float theta =
                    N > 1 ? c_fTwoPi * static_cast<float>(l) / static_cast<float>(N - 1) : 0.0f;
                fSample = Sample((1.0f - t) * 0.5f * std::cos(theta), (1.0f - t) * 0.5f * std::sin(theta));
            }
            rRing.m_vSamples[l] = fSample;
            lo = std::min(lo, fSample);
            hi = std::max(hi, fSample);
        }
    }

    // Second pass: slope, displacement and offset along the axis; texture coordinates; wind.
    const float fPhi = c_fTwoPi * GetValueFloat(eAngle);
    const float S = GetValueFloat(eSlope);
    const float T = GetValueFloat(eLipThickness);
    const float fOffset = GetValueFloat(eOffset);
    const float fScale = GetValueFloat(eScale);
    std::vector<EyeVec2> vOuterTex(N);
    for (int32_t r = 0; r < b; ++r)
    {
        const float t = static_cast<float>(r) / static_cast<float>(b - 1);
        SCapRing& rRing = m_vRings[static_cast<size_t>(r)];
        for (size_t k = 0; k < rRing.m_vVertices.size(); ++k)
        {
            const uint32_t uiIndex = rRing.m_vVertices[k];
            SSkinVertex& rVertex = rS.m_pVertices[uiIndex];
            const float thetaK = c_fTwoPi * static_cast<float>(k) / static_cast<float>(N);
            const float dk = r == b - 1 ? 0.5f : (1.0f + std::cos(thetaK + fPhi)) * 0.5f;
            const float dn = hi == lo ? 0.0f : (rRing.m_vSamples[k] - lo) / (hi - lo);
            float w = dk + (0.5f - dk) * t;
            if (S < 0.0f)
                w = 1.0f - w;
            const float h = std::fabs(S * R) * w +
                            dn * fAmount * GetCurveValue(eDisplacementAmount, 1.0f - t) + fOffset * R;
            EyeVec3 P = rVertex.m_vPosition;
            P = P + (C - P) * T;
            rVertex.m_vLodPosition = P;
            rVertex.m_vPosition = P + A * h;
            rVertex.m_fLodDataW = 1.0f;
            rVertex.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
            rVertex.m_sBranchWind = pRing[0].m_sBranchWind;
            // Side record: no second texture pair, the ring start's three occlusion directions, the
            // occlusion value and bone id cleared (both are set again later); the rest stays as made.
            SSkinVertexExtra& rExtra = rS.m_pVertexExtras[uiIndex];
            rExtra.m_vTexCoords2 = EyeVec2(0.0f, 0.0f);
            for (size_t w = 0; w < 3; ++w)
                rExtra.m_vAmbientOcclusion[w] = pRingExtras[0].m_vAmbientOcclusion[w];
            rExtra.m_vAmbientOcclusion[3] = 0.0f;
            rExtra.m_uiBoneId = 0;
            if (r == 0)
            {
                EyeVec2 uv((std::cos(thetaK + fPhi) + 1.0f) * 0.5f, (std::sin(thetaK + fPhi) + 1.0f) * 0.5f);
                uv.x = (uv.x - 0.5f) * fScale + 0.5f;
                uv.y = (uv.y - 0.5f) * fScale + 0.5f;
                vOuterTex[k] = uv;
                rVertex.m_vTexCoords = uv;
            }
            else
            {
                const EyeVec2 uv0 = vOuterTex[r == b - 1 ? 0 : k];
                rVertex.m_vTexCoords = EyeVec2(uv0.x + (0.5f - uv0.x) * t, uv0.y + (0.5f - uv0.y) * t);
            }
        }
        rRing.m_vSamples.clear();
        rRing.m_vSamples.shrink_to_fit();
    }

    const EyeVec3 Q = SurfaceNormalizedOrZero(E.m_mOrientation.GetRow(0) * std::cos(fPhi) -
                                              E.m_mOrientation.GetRow(1) * std::sin(fPhi));
    ComputeSurfaceFrames(Q, N, b, rS);

    const bool bQuads = pModel != nullptr && pModel->UseQuadsForBranches();
    if (bQuads || NeedsPrepass())
    {
        if (NeedsPrepass())
            BuildCageQuads(rS, N, b);
        else
            rS.BuildQuadIndices();
    }
    else
        rS.ClearQuadIndices(false);

    rS.ApplyAmbientOcclusion(true, pModel != nullptr && pModel->m_bDiscardAmbientOcclusion);

    if (m_nSurfaceUvArea != -10 && pAssets != nullptr)
    {
        std::vector<CAssets::SUVArea> vAreas;
        pAssets->GetMaterialUvAreas(m_nCapMaterial, vAreas);
        if (m_nSurfaceUvArea >= 0 && static_cast<size_t>(m_nSurfaceUvArea) < vAreas.size())
            rS.RemapTexCoords(vAreas[static_cast<size_t>(m_nSurfaceUvArea)].m_afCorners);
    }
}

void CCapNode::ComputeSurfaceFrames(const EyeVec3& vReference, uint32_t N, int32_t b, CSkin& rS)
{
    const uint32_t uiCentre = static_cast<uint32_t>(b - 1) * N;
    auto P = [&](int32_t r, uint32_t k) -> EyeVec3
    {
        if (r >= b - 1)
            return rS.m_pVertices[uiCentre].m_vPosition;
        return rS.m_pVertices[static_cast<uint32_t>(r) * N + k].m_vPosition;
    };
    auto SetFrame = [&](SSkinVertex& rVertex, const EyeVec3& vNormal)
    {
        rVertex.m_vNormal = vNormal;
        rVertex.m_vBinormal = SurfaceNormalizedOrZero(vNormal.Cross(vReference));
        rVertex.m_vTangent = SurfaceNormalizedOrZero(rVertex.m_vBinormal.Cross(vNormal));
    };
    for (int32_t r = 0; r <= b - 2; ++r)
    {
        for (uint32_t k = 0; k < N; ++k)
        {
            const EyeVec3 D1 = SurfaceNormalizedOrZero(P(r + 1, k) - P(r == 0 ? 0 : r - 1, k));
            const EyeVec3 D2 = SurfaceNormalizedOrZero(P(r, (k + 1) % N) - P(r, (k + N - 1) % N));
            SetFrame(rS.m_pVertices[static_cast<uint32_t>(r) * N + k], SurfaceNormalizedOrZero(D2.Cross(D1)));
        }
    }
    // The centre: the average normal of the innermost ring, its vertex 0 left out.
    EyeVec3 vSum(0.0f, 0.0f, 0.0f);
    for (uint32_t k = 1; k < N; ++k)
        vSum = vSum + rS.m_pVertices[static_cast<uint32_t>(b - 2) * N + k].m_vNormal;
    SetFrame(rS.m_pVertices[uiCentre], SurfaceNormalizedOrZero(vSum));
}

void CCapNode::BuildCageQuads(CSkin& rS, uint32_t N, int32_t b)
{
    const uint32_t a = N;
    const uint32_t uiQuads = static_cast<uint32_t>(b - 2) * a + a / 2;
    rS.ResizeQuadIndices(4 * uiQuads);
    uint32_t w = 0;
    for (int32_t r = 0; r <= b - 2; ++r)
    {
        const uint32_t uiRing = static_cast<uint32_t>(r) * N;
        const uint32_t uiNext = static_cast<uint32_t>(r + 1) * N;
        if (r < b - 2)
        {
            for (uint32_t i = 0; i < a; ++i)
            {
                const uint32_t d = uiNext + i;
                const bool bLast = i + 1 == a;
                const uint32_t aQuad[4] = {bLast ? uiNext : d + 1, d, d - a, bLast ? uiRing : d - a + 1};
                for (uint32_t c : aQuad)
                    rS.m_pQuadIndices[w++] = c;
            }
        }
        else
        {
            const uint32_t uiCentre = uiNext;
            auto Wrap = [&](uint32_t i) { return i == uiNext ? uiRing : i; };
            for (uint32_t l = 0; l + 1 < a; l += 2)
            {
                rS.m_pQuadIndices[w++] = Wrap(uiRing + l);
                rS.m_pQuadIndices[w++] = Wrap(uiRing + l + 1);
                rS.m_pQuadIndices[w++] = Wrap(uiRing + l + 2);
                rS.m_pQuadIndices[w++] = uiCentre;
            }
        }
    }
    rS.m_uiNumQuadIndices = w;
}

void CCapNode::FinishSkins(SCapLod& rLevel)
{
    for (CSkin* pSkin : {&rLevel.m_cSurface, &rLevel.m_cLip})
    {
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        {
            SSkinVertex& v = pSkin->m_pVertices[i];
            v.m_vLodPosition = v.m_vPosition;
            if (m_bMirrored)
            {
                v.m_vNormal = v.m_vNormal * -1.0f;
                v.m_vBinormal = v.m_vBinormal * -1.0f;
            }
        }
    }
    if (m_bMirrored)
    {
        rLevel.m_cSurface.FlipWinding();
        rLevel.m_cLip.FlipWinding();
    }
}
