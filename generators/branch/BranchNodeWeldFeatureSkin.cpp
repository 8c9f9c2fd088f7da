// The blend skin of a welded branch whose level is built with feature vertices: a feature skin has no
// regular rings near its base, so the blend skin takes the main skin's triangles that reach below the
// blend edge, merges their vertices by position, and gives each one the parent's texture coordinates
// and frame from the weld rings and a fade weight from its place along the branch.

#include "generators/branch/BranchNode.h"

#include "model/geometry/GradientNoise.h"
#include "model/geometry/SkinMath.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace
{
constexpr int32_t c_nRecordFeatureBlendTexture = 83;
constexpr int32_t c_nRecordFeatureBlendContrast = 131;

EyeVec3 FeatureBlendNormalizedLerp(const EyeVec3& a, const EyeVec3& b, float t)
{
    EyeVec3 v = SkinMath::Lerp(a, b, t);
    v.Normalize();
    return v;
}
} // namespace

void CBranchNode::BuildFeatureWeldBlendSkin(SBranchLodData& rLevel)
{
    CSkin& rBlend = rLevel.m_cSkin1;
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    if (!WeldsIntoParent() || rSkin.m_pVertexExtras == nullptr || rSkin.m_uiNumIndices < 3)
    {
        rBlend.Reset();
        return;
    }
    const SBranchWeldData& rWeld = *m_pWeld;
    const int32_t W = rWeld.m_nSkinStartIndex;
    if (W < 1 || static_cast<size_t>(W) >= vSpine.size())
    {
        rBlend.Reset();
        return;
    }
    // The blend edge: a share of the length percentage just below the branch's own first ring.
    const float Q = vSpine[static_cast<size_t>(W) - 1].m_fPercent;
    const float P = std::clamp(GetValueFloat(c_nRecordFeatureBlendTexture), 0.0f, 1.0f) * Q;
    if (!(P > 0.0f))
    {
        rBlend.Reset();
        return;
    }

    // The triangles with a vertex at or below the edge; their vertices merged by position (x, then y,
    // then z), blend indices handed out in order of first use.
    using SPositionKey = std::tuple<float, float, float>;
    std::map<SPositionKey, std::pair<uint32_t, uint32_t>> mapVertices; // key -> (main vertex, blend index)
    std::vector<uint32_t> vIndices;
    const uint32_t uiTriangles = rSkin.m_uiNumIndices / 3;
    for (uint32_t t = 0; t < uiTriangles; ++t)
    {
        const uint32_t* pTriangle = rSkin.m_pIndices + 3 * t;
        bool bTaken = false;
        bool bInside = true;
        for (int c = 0; c < 3; ++c)
        {
            if (pTriangle[c] >= rSkin.m_uiNumVertices)
            {
                bInside = false;
                break;
            }
            bTaken = bTaken || rSkin.m_pVertexExtras[pTriangle[c]].m_fBoneParameter <= P;
        }
        if (!bInside || !bTaken)
            continue;
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t a = pTriangle[c];
            const EyeVec3& v = rSkin.m_pVertices[a].m_vPosition;
            const auto it = mapVertices
                                .try_emplace(SPositionKey(v.x, v.y, v.z), a,
                                             static_cast<uint32_t>(mapVertices.size()))
                                .first;
            vIndices.push_back(it->second.second);
        }
    }
    if (vIndices.empty())
    {
        rBlend.Reset();
        return;
    }
    rBlend.ClearQuadIndices(false);
    rBlend.ResizeTriangleIndices(static_cast<uint32_t>(vIndices.size()));
    std::copy(vIndices.begin(), vIndices.end(), rBlend.m_pIndices);
    rBlend.SetTriangleIndexCount(static_cast<uint32_t>(vIndices.size()));

    const float fContrast = GetValueFloat(c_nRecordFeatureBlendContrast);
    CGradientNoise cNoise;
    SetUpWeldBlendNoise(cNoise, fContrast);
    const SSpinePoint& rSkinStart = vSpine[static_cast<size_t>(W)];
    const float X = GetWeldBlendNoiseScale(rSkinStart.m_vPosition);

    rBlend.ResizeVertices(static_cast<uint32_t>(mapVertices.size()));
    for (const auto& rEntry : mapVertices)
    {
        const uint32_t a = rEntry.second.first;
        const uint32_t b = rEntry.second.second;
        SSkinVertex& rOut = rBlend.m_pVertices[b];
        rOut = rSkin.m_pVertices[a];
        rBlend.m_pVertexExtras[b] = rSkin.m_pVertexExtras[a];
        const float u = rSkin.m_pVertexExtras[a].m_afGeneratorData1[1];
        const float lp = rSkin.m_pVertexExtras[a].m_fBoneParameter;
        SSkinVertex O, I, S;
        if (!SampleWeldRing(rWeld.m_vOuter, u, O) || !SampleWeldRing(rWeld.m_vInner, u, I))
            continue;
        if (!InterpolateSpineSamples(rSkin.m_pVertices, rSkin.m_uiNumVertices, rSkinStart, u, S))
            S = O;
        // How far the vertex has left the outer ring toward the branch's own first ring.
        const float fReach = (S.m_vPosition - O.m_vPosition).Length();
        const float E =
            fReach > 0.0f ? std::min((rOut.m_vPosition - O.m_vPosition).Length() / fReach, 1.0f) : 0.0f;
        rOut.m_vTexCoords = SkinMath::Lerp(O.m_vTexCoords, I.m_vTexCoords, E);
        rOut.m_vNormal = FeatureBlendNormalizedLerp(O.m_vNormal, I.m_vNormal, E);
        rOut.m_vBinormal = FeatureBlendNormalizedLerp(O.m_vBinormal, I.m_vBinormal, E);
        rOut.m_vTangent = FeatureBlendNormalizedLerp(O.m_vTangent, I.m_vTangent, E);
        // The branch's own texture coordinates stay in the side record for the fade.
        rBlend.m_pVertexExtras[b].m_vTexCoords2 = rSkin.m_pVertices[a].m_vTexCoords;
        float w = std::clamp(1.0f - lp / P, 0.0f, 1.0f);
        if (fContrast > 0.0f)
        {
            const float n = cNoise.GetNoise2D(lp / Q / X, std::cos(2.0f * std::numbers::pi_v<float> * u));
            w = ApplyWeldBlendContrast(w, n, fContrast);
        }
        rOut.m_fLodDataW = w;
    }

    // The main skin under the blend skin moves toward its ring centres, most at the base. Every main
    // vertex at the place of a blend vertex moves, so the copies of a seam vertex stay together.
    for (uint32_t a = 0; a < rSkin.m_uiNumVertices; ++a)
    {
        const EyeVec3& v = rSkin.m_pVertices[a].m_vPosition;
        if (mapVertices.find(SPositionKey(v.x, v.y, v.z)) == mapVertices.end())
            continue;
        const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[a];
        const float V = rExtra.m_fBoneParameter / Q;
        if (V > 1.0f)
            continue;
        const EyeVec3 vCentre(rExtra.m_afGeneratorData0[0], rExtra.m_afGeneratorData0[1],
                              rExtra.m_afGeneratorData0[2]);
        SSkinVertex& rVertex = rSkin.m_pVertices[a];
        rVertex.m_vPosition = rVertex.m_vPosition + (vCentre - rVertex.m_vPosition) * ((1.0f - V * V) * 0.01f);
    }
}
