// The decorator skin: a branch with "Decorator:Enabled" grows no spine of its own but lays a shell over
// its parent branch, a copy of the parent's spine and skins from its base up to "Decorator:Position",
// pushed outward by "Decorator:Scale" (moss, bark layers).

#include "generators/branch/BranchNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "model/graph/NodeValue.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t c_nMessageNoParentSpine = 32;
// Ring 0 of both skins of a shell over a welded parent onto the grandparent's surface: each vertex takes
// the position and normal of the nearest hit of a ray cast back along its normal; a blend vertex also
// takes the hit's texture coordinates.
void SnapShellBaseRing(SBranchLodData& rLevel, CNode& rSurface)
{
    if (rLevel.m_vSpine.empty())
        return;
    const SSpinePoint& rBase = rLevel.m_vSpine.front();
    CSkin& rSkin0 = rLevel.m_cSkin0;
    CSkin& rSkin1 = rLevel.m_cSkin1;
    for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
    {
        const int64_t j = static_cast<int64_t>(rBase.m_nRingStart) + k;
        if (j < 0 || j >= static_cast<int64_t>(rSkin0.m_uiNumVertices))
            continue;
        // A ray from two units outside the vertex back along its normal; the nearest hit on the
        // surface, searched over the whole skin.
        auto Cast = [&](const SSkinVertex& rVertex, SSkinVertex& rHit)
        {
            SSkinVertexExtra sExtra;
            return rSurface.IntersectRay(rVertex.m_vPosition + rVertex.m_vNormal * 2.0f,
                                         rVertex.m_vNormal * -1.0f, rHit, sExtra, 0.0f, -1, 0.0f);
        };
        SSkinVertex& rVertex = rSkin0.m_pVertices[j];
        SSkinVertex sHit;
        if (Cast(rVertex, sHit))
        {
            rVertex.m_vPosition = sHit.m_vPosition;
            rVertex.m_vNormal = sHit.m_vNormal;
            rVertex.m_vLodPosition = rVertex.m_vPosition;
        }
        if (j >= static_cast<int64_t>(rSkin1.m_uiNumVertices))
            continue;
        SSkinVertex& rBlend = rSkin1.m_pVertices[j];
        if (!Cast(rBlend, sHit))
            continue;
        rBlend.m_vPosition = sHit.m_vPosition;
        rBlend.m_vNormal = sHit.m_vNormal;
        rBlend.m_vLodPosition = rBlend.m_vPosition;
        // The surface's U, moved by whole turns to the blend vertex's own side of the seam.
        const float u = sHit.m_vTexCoords.x;
        rBlend.m_vTexCoords = EyeVec2(u - std::round(u - rBlend.m_vTexCoords.x), sHit.m_vTexCoords.y);
    }
}
} // namespace

void CBranchNode::BuildDecoratorSkin(SBranchLodData& rLevel, int32_t nLevel)
{
    auto NoGeometry = [&]()
    {
        if (nLevel > 0)
        {
            rLevel.m_uFlags |= 1u;
            rLevel.m_cSkin0.Reset();
            rLevel.m_cSkin1.Reset();
        }
        else
        {
            ResetGeometryCache();
            m_bHasSkin = false;
        }
    };

    rLevel.m_vSpine.clear();
    rLevel.m_cSkin0.Reset();
    rLevel.m_cSkin1.Reset();
    CNode* pParent = GetParentNode();
    // A parent whose place on its subdivision cage failed offers nothing to cover.
    if (pParent == nullptr || pParent->HasPrepassResult())
        return;
    m_fMaxRadius = 0.0f;
    const bool bParentExtension =
        pParent->IsBranchKind() && static_cast<CBranchNode*>(pParent)->IsExtensionNode();
    const int32_t nStyle = GetValueChoice(eDecoratorExtensionStyle);
    if (bParentExtension && nStyle == 2)
    {
        NoGeometry();
        return;
    }

    // The parent's spine and skins of this level.
    const SBranchLodData* pSource =
        pParent->IsBranchKind() ? static_cast<CBranchNode*>(pParent)->GetLodRecord(nLevel) : nullptr;
    if (pSource == nullptr || pSource->m_vSpine.empty())
    {
        AddMessage(c_nMessageNoParentSpine);
        NoGeometry();
        return;
    }
    const std::vector<SSpinePoint>& S = pSource->m_vSpine;
    const CSkin& K0 = pSource->m_cSkin0;
    const CSkin& K1 = pSource->m_cSkin1;
    CBranchNode* pParentBranch = static_cast<CBranchNode*>(pParent);
    // A split parent's two limbs: each ring's first arc belongs to half 0, the rest to half 1. The
    // halves of this level are read (they follow this level's spine point by point).
    const std::vector<SSpinePoint>* pHalves = nullptr;
    if (pParent->GetExtensionCount() == 2)
    {
        const std::vector<SSpinePoint>(&aHalves)[2] = pSource->m_avHalfSpines;
        if (aHalves[0].size() == S.size() && aHalves[1].size() == S.size() && !S.empty())
            pHalves = aHalves;
    }

    float h = std::clamp(GetValueFloat(eDecoratorPosition), 0.0f, 1.0f);
    const float m = std::max(GetValueFloat(eDecoratorScale), 1.0f) - 1.0f;

    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    GetEditedSeasonMaterial(m_aValues[eMaterialsBranch], this, eMaterialsBranch, m_vEdits, 0, nMaterial,
                            nMesh, true);
    if (nMaterial == -9)
    {
        ClearGeometry();
        return;
    }
    m_nMaterialId = nMaterial;

    // "Automatic" on an extension parent: one V tile of the parent's base ring.
    CTreeModel* pModel = GetTreeModel();
    const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const float a = pAssets != nullptr ? pAssets->GetMaterialAspect(nMaterial, -10) : 1.0f;
    if (bParentExtension && nStyle == 0 && a > 0.0f && S.front().m_nRingCount > 1 &&
        S.back().m_fDistance > 0.0f && K0.m_uiNumVertices > 0)
    {
        const int32_t s = S.front().m_nRingStart;
        const int32_t n = S.front().m_nRingCount;
        float c = 0.0f;
        float fMinU = K0.m_pVertices[s].m_vTexCoords.x;
        float fMaxU = fMinU;
        for (int32_t k = 1; k < n && static_cast<uint32_t>(s + k) < K0.m_uiNumVertices; ++k)
        {
            c += (K0.m_pVertices[s + k].m_vPosition - K0.m_pVertices[s + k - 1].m_vPosition).Length();
            fMinU = std::min(fMinU, K0.m_pVertices[s + k].m_vTexCoords.x);
            fMaxU = std::max(fMaxU, K0.m_pVertices[s + k].m_vTexCoords.x);
        }
        const float du = std::fabs(fMaxU - fMinU);
        if (du > 0.0f)
            h = std::min(c / du / a / S.back().m_fDistance, 1.0f);
    }

    // The spine points up to h; the shell reaches at least over the parent's blend skin.
    const uint32_t q = pParent->GetParentNode() != nullptr ? K1.m_uiNumVertices : 0u;
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    uint32_t T = 0;
    float w = 1.0f;
    bool bInterpolated = false;
    bool bCoveredBlend = false;
    for (size_t j = 0; j < S.size(); ++j)
    {
        if (S[j].m_fPercent <= h)
        {
            vSpine.push_back(S[j]);
            T += static_cast<uint32_t>(std::max(S[j].m_nRingCount, 0));
            continue;
        }
        if (T < q)
        {
            vSpine.push_back(S[j]);
            T += static_cast<uint32_t>(std::max(S[j].m_nRingCount, 0));
            bCoveredBlend = true;
            continue;
        }
        if (!bCoveredBlend && j > 0 && S[j].m_nRingCount == S[j - 1].m_nRingCount)
        {
            vSpine.push_back(S[j]);
            T += static_cast<uint32_t>(std::max(S[j].m_nRingCount, 0));
            const float fSpan = S[j].m_fPercent - S[j - 1].m_fPercent;
            w = fSpan > 0.0f ? (h - S[j - 1].m_fPercent) / fSpan : 1.0f;
            bInterpolated = true;
        }
        break;
    }
    const size_t n = vSpine.size();
    if (n < 2 || (n == 2 && w <= 0.0f))
    {
        vSpine.clear();
        NoGeometry();
        return;
    }

    float A = vSpine.back().m_fDistance;
    if (bInterpolated)
    {
        A = vSpine[n - 2].m_fDistance + (vSpine[n - 1].m_fDistance - vSpine[n - 2].m_fDistance) * w;
        vSpine.back().m_fDistance = A;
    }
    if (nLevel == 0)
    {
        m_fSpineLength = m_fSpineLength2 = m_fLod0Length = A;
        rLevel.m_fLength = A;
    }
    if (!(A > 0.0f))
        A = 1.0f;
    const int32_t nHalf0Count = pHalves != nullptr ? pHalves[0].back().m_nRingCount : 0;

    // The rings, each scaled about its spine point (a split parent's limbs about their own centres); the
    // interpolated last ring blends toward the one before it.
    T = std::min(T, K0.m_uiNumVertices);
    rLevel.m_cSkin0.ResizeVertices(T);
    rLevel.m_cSkin1.ResizeVertices(K1.m_uiNumVertices);
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    bool bFirst = true;
    for (size_t j = 0; j < n; ++j)
    {
        SSpinePoint& rPoint = vSpine[j];
        m_fMaxRadius = std::max(m_fMaxRadius, rPoint.m_fRadius);
        const bool bLerp = bInterpolated && j == n - 1;
        const float B = rPoint.m_fDistance / A;
        rPoint.m_fPercent = B;
        if (bLerp)
        {
            rPoint.m_fTexV = vSpine[j - 1].m_fTexV + (rPoint.m_fTexV - vSpine[j - 1].m_fTexV) * w;
            rPoint.m_fTexVBase = rPoint.m_fTexV;
        }
        const float s = GetCurveValue(eDecoratorScale, B) * m + 1.0f;
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            const uint32_t i = static_cast<uint32_t>(rPoint.m_nRingStart + k);
            if (i >= T)
                break;
            // Each limb of a split parent is pushed out from its own centre.
            const EyeVec3 vCentre =
                pHalves != nullptr ? pHalves[k < nHalf0Count ? 0 : 1][j].m_vPosition : rPoint.m_vPosition;
            SSkinVertex& rVertex = rLevel.m_cSkin0.m_pVertices[i];
            rVertex = K0.m_pVertices[i];
            rLevel.m_cSkin0.m_pVertexExtras[i] = K0.m_pVertexExtras[i];
            rVertex.m_vPosition = vCentre + (rVertex.m_vPosition - vCentre) * s;
            if (bFirst)
            {
                m_fStartRadius = (rVertex.m_vPosition - vCentre).Length();
                bFirst = false;
            }
            if (i < K1.m_uiNumVertices)
            {
                SSkinVertex& rBlend = rLevel.m_cSkin1.m_pVertices[i];
                rBlend = K1.m_pVertices[i];
                rLevel.m_cSkin1.m_pVertexExtras[i] = K1.m_pVertexExtras[i];
                rBlend.m_vPosition = vCentre + (rBlend.m_vPosition - vCentre) * s;
            }
            if (bLerp && j > 0)
            {
                const SSpinePoint& rBefore = vSpine[j - 1];
                const int32_t kb = std::min(k, rBefore.m_nRingCount - 1);
                const uint32_t ib = static_cast<uint32_t>(rBefore.m_nRingStart + kb);
                if (ib < T)
                {
                    SSkinVertex sMixed;
                    LerpSkinVertex(sMixed, rLevel.m_cSkin0.m_pVertices[ib], rVertex, w, nWindMode);
                    rVertex = sMixed;
                }
            }
            rVertex.m_vLodPosition = rVertex.m_vPosition;
        }
    }

    // Outside a growth frame the growth record keeps the spine the frames grow along.
    if ((m_uFlagsA & 64u) == 0 && m_pGrowth != nullptr)
        m_pGrowth->m_vSpine = m_sLod0.m_vSpine;

    // Over a parent welded into its own parent, the base ring follows the grandparent's surface
    // instead of standing off it by the scale.
    CNode* pGrandparent = pParent->GetParentNode();
    if (pGrandparent != nullptr && (pParentBranch->m_uFlagsA & 1u) != 0)
        SnapShellBaseRing(rLevel, *pGrandparent);

    // V along the shell by this node's own V settings; U around each ring by its U settings, except
    // over an extension, whose shell keeps the U its parent continues from the branch below.
    SBranchUvSettings sSettings;
    GetWindSettings(sSettings);
    ComputeSkinTexCoords(rLevel, sSettings, true, bParentExtension);
    BuildSkinTriangles(rLevel);
    const bool bQuads = pModel != nullptr && pModel->UseQuadsForBranches();
    if (bQuads)
        BuildSkinQuads(rLevel);
    else
        rLevel.m_cSkin0.ClearQuadIndices(false);
    // The rings copied from a reversed extension run the other way round: the triangles built over them
    // face inward until turned.
    if (pParentBranch->IsReversedExtension())
        rLevel.m_cSkin0.FlipWinding();

    // The blend skin keeps the parent's blend triangles, and its quads when quads are drawn.
    if (K1.m_uiNumIndices > 0)
    {
        rLevel.m_cSkin1.ResizeTriangleIndices(K1.m_uiNumIndices);
        std::copy(K1.m_pIndices, K1.m_pIndices + K1.m_uiNumIndices, rLevel.m_cSkin1.m_pIndices);
        rLevel.m_cSkin1.SetTriangleIndexCount(K1.m_uiNumIndices);
    }
    rLevel.m_cSkin1.ClearQuadIndices(false);
    if (bQuads && K1.m_uiNumQuadIndices > 0 && K1.m_pQuadIndices != nullptr)
    {
        rLevel.m_cSkin1.ResizeQuadIndices(K1.m_uiNumQuadIndices);
        std::copy(K1.m_pQuadIndices, K1.m_pQuadIndices + K1.m_uiNumQuadIndices,
                  rLevel.m_cSkin1.m_pQuadIndices);
    }
    rLevel.m_uFlags &= static_cast<uint8_t>(~1u);
    m_bHasSkin = true;
    m_bValidPosition = true;
}
