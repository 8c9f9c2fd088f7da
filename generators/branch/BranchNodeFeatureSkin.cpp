// The feature-vertex skin: the ring vertices of a level and extra feature points (the vertices of the
// branch material's cutout meshes repeated over its texture tiles, and painted feature density) are
// laid out in the unrolled surface plane (around the ring x, along the spine y), that
// plane is triangulated by Delaunay, and every point becomes a skin vertex between the two regular
// rings around its length percentage (sampled at its place around the ring, so the ring builder's
// flares, shape and displacement carry over).

#include "generators/branch/BranchNode.h"

#include "eye/RandomTable.h"
#include "assets/Assets.h"
#include "model/geometry/DelaunayTriangulate.h"
#include "model/geometry/MeshInfo.h"
#include "model/tree/TreeModel.h"
#include "model/graph/NodeHandData.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
constexpr int32_t c_nMessageInvalidTriangulation = 50;
constexpr float c_fFeatureTwoPi = 2.0f * std::numbers::pi_v<float>;

// The next value of a local random stream: the index advances (wrapping after 9999), then the table
// is read.
float NextFeatureRandom(SRandomStream& rStream)
{
    return NextRandom(rStream);
}

// A painted map sampled bilinearly at (u, v) in 0..1; element (column c, row r) at r + W x c.
float SampleFeatureMap(const SPaintLayer& rMap, float u, float v)
{
    const int32_t W = rMap.m_nWidth;
    const int32_t H = rMap.m_nHeight;
    if (W <= 0 || H <= 0 || rMap.m_vData.size() < static_cast<size_t>(W) * static_cast<size_t>(H))
        return 0.0f;
    const int32_t xi = std::clamp(static_cast<int32_t>((static_cast<float>(W) - 0.5f) * u), 0, W - 1);
    const int32_t yi = std::clamp(static_cast<int32_t>((static_cast<float>(H) - 0.5f) * v), 0, H - 1);
    const int32_t xi1 = std::clamp(xi + 1, 0, W - 1);
    const int32_t yi1 = std::clamp(yi + 1, 0, H - 1);
    const float fx = u * static_cast<float>(W - 1) - static_cast<float>(xi);
    const float fy = v * static_cast<float>(H - 1) - static_cast<float>(yi);
    auto Value = [&](int32_t c, int32_t r) { return rMap.m_vData[static_cast<size_t>(r + W * c)]; };
    const float a = Value(xi, yi) + (Value(xi1, yi) - Value(xi, yi)) * fx;
    const float b = Value(xi, yi1) + (Value(xi1, yi1) - Value(xi, yi1)) * fx;
    return a + (b - a) * fy;
}

uint32_t LerpFeatureColor(uint32_t a, uint32_t b, float f)
{
    uint32_t uResult = 0;
    for (int nShift = 0; nShift < 32; nShift += 8)
    {
        const float ca = static_cast<float>((a >> nShift) & 0xFFu) / 255.0f;
        const float cb = static_cast<float>((b >> nShift) & 0xFFu) / 255.0f;
        const float c = std::clamp(ca + (cb - ca) * f, 0.0f, 1.0f);
        uResult |= static_cast<uint32_t>(c * 255.0f + 0.5f) << nShift;
    }
    return uResult;
}
// The vertex of a spine point's regular ring at ring fraction u, blended between its two neighbours.
bool SampleRegularRing(const std::vector<SSkinVertex>& vRegular, const SSpinePoint& rPoint, float u, SSkinVertex& rOut)
{
    const int32_t n = rPoint.m_nRingCount;
    const int32_t nStart = rPoint.m_nRingStart;
    if (n <= 0 || nStart < 0 || static_cast<size_t>(nStart) + static_cast<size_t>(n) > vRegular.size())
        return false;
    if (n == 1)
    {
        rOut = vRegular[static_cast<size_t>(nStart)];
        return true;
    }
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(n - 1);
    const int32_t k = std::min(static_cast<int32_t>(x), n - 1);
    const int32_t k1 = std::min(k + 1, n - 1);
    const float t = x - static_cast<float>(k);
    const SSkinVertex& a = vRegular[static_cast<size_t>(nStart + k)];
    const SSkinVertex& b = vRegular[static_cast<size_t>(nStart + k1)];
    rOut = a;
    rOut.m_vPosition = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * t;
    rOut.m_vTexCoords = a.m_vTexCoords + (b.m_vTexCoords - a.m_vTexCoords) * t;
    return true;
}
} // namespace

bool CBranchNode::UsesFeatureSkin(SBranchLodData& rLevel)
{
    bool bFeatures = !GetFeatureMeshIds().empty();
    if (m_pFreeHand != nullptr)
    {
        const SPaintLayer& rDensity = m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices];
        bFeatures = bFeatures || (rDensity.m_nWidth > 0 && rDensity.m_nHeight > 0 && !rDensity.m_vData.empty());
    }
    rLevel.m_uFlags = static_cast<uint8_t>((rLevel.m_uFlags & ~4u) | (bFeatures ? 4u : 0u));
    return bFeatures;
}

std::vector<int32_t> CBranchNode::GetFeatureMeshIds()
{
    std::vector<int32_t> vIds;
    CTreeModel* pModel = GetTreeModel();
    if (!GetValueBool(eFeaturesMeshEnabled) || pModel == nullptr || pModel->GetAssets() == nullptr ||
        m_nMaterialId <= 0)
        return vIds;
    std::vector<int32_t> vAll;
    pModel->GetAssets()->GetCutoutMeshIds(m_nMaterialId, -10, vAll);
    for (int32_t nId : vAll)
        if (nId != -3 && pModel->GetAssets()->GetMeshInfo(nId) != nullptr)
            vIds.push_back(nId);
    return vIds;
}

void CBranchNode::AppendFeatureMeshPoints(std::vector<double>& vPoints, double D, const SBranchLodData& rLevel,
                                          const std::vector<SSkinVertex>& vRegular, int32_t nLevel, float fLodValue)
{
    const std::vector<int32_t> vIds = GetFeatureMeshIds();
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    if (vIds.empty() || vSpine.size() < 2 || vRegular.empty())
        return;
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel->GetAssets();
    const float F = std::clamp(std::clamp(GetValueFloat(eFeaturesMeshScale), 0.0f, 1.0f) *
                                   GetCurveValue(eResolutionFeatures, 0.0f) *
                                   GetCurveValue(eDynamicLodFeatures, fLodValue),
                               0.0f, 1.0f);
    const float fKeep = GetValueFloat(eFeaturesMeshKeepChance);
    const bool bPreserve = GetValueChoice(eFeaturesStitchingStyle) != 0;
    const int32_t nLodOffset = GetValueInt(eFeaturesMeshLodOffset);
    SRandomStream sStream = 0;
    ReduceSeed(sStream, m_uiSeedId);

    // The texture ranges of the first ring and of the spine.
    const SSpinePoint& rFirst = vSpine.front();
    if (rFirst.m_nRingStart < 0 || rFirst.m_nRingCount < 2 ||
        static_cast<size_t>(rFirst.m_nRingStart + rFirst.m_nRingCount) > vRegular.size())
        return;
    const float uFirst = vRegular[static_cast<size_t>(rFirst.m_nRingStart)].m_vTexCoords.x;
    const float uLast = vRegular[static_cast<size_t>(rFirst.m_nRingStart + rFirst.m_nRingCount - 1)].m_vTexCoords.x;
    const float du = uLast - uFirst;
    const float su = uFirst <= uLast ? 1.0f : -1.0f;
    const float vFirst = vSpine.front().m_fTexV;
    const float vLast = vSpine.back().m_fTexV;
    const float sv = vFirst <= vLast ? 1.0f : -1.0f;
    const int32_t U = static_cast<int32_t>(std::lround(std::fabs(du)));
    const int32_t Vt = static_cast<int32_t>(std::lround(std::fabs(vLast - vFirst))) + 1;
    const float uBase = std::floor(uFirst);
    const float vBase = std::floor(std::min(vFirst, vLast));
    if (du == 0.0f)
        return;

    for (int32_t nId : vIds)
    {
        SMeshInfo* pInfo = pAssets->GetMeshInfo(nId);
        if (pInfo == nullptr || pInfo->m_vLods.empty())
            continue;
        // The mesh level of this level of detail.
        const int32_t nCount = static_cast<int32_t>(pInfo->m_vLods.size());
        const float g = pModel->m_bLodEnabled && pModel->m_nLodCount > 1
                            ? std::clamp(static_cast<float>(nLevel) / static_cast<float>(pModel->m_nLodCount - 1), 0.0f, 1.0f)
                            : 0.0f;
        int32_t m = std::min(nLodOffset + static_cast<int32_t>(static_cast<float>(nCount) * g), nCount - 1);
        while (m > 0 && pInfo->m_vLods[static_cast<size_t>(m)].m_vVertices.empty())
            --m;
        m = std::max(m, 0);
        const std::vector<SMeshVertex>& vMesh = pInfo->m_vLods[static_cast<size_t>(m)].m_vVertices;
        const size_t K = std::min(vMesh.size(), static_cast<size_t>(static_cast<float>(vMesh.size()) * F + 0.5f));

        // Tiles that lose their points (the keep chance), drawn column by column.
        std::vector<uint8_t> vDropped;
        if (bPreserve && fKeep < 1.0f)
        {
            vDropped.assign(static_cast<size_t>(U + 1) * static_cast<size_t>(Vt), 0);
            for (int32_t c = 0; c <= U; ++c)
                for (int32_t r = 0; r < Vt; ++r)
                    vDropped[static_cast<size_t>(r * (U + 1) + c)] = NextFeatureRandom(sStream) > fKeep ? 1 : 0;
        }
        for (size_t i = 0; i < K; ++i)
        {
            const EyeVec2 vTex = vMesh[i].m_vTexCoords;
            for (int32_t c = 0; c <= U; ++c)
            {
                const float u = vTex.x + uBase + static_cast<float>(c) * su;
                const float f = (u - uFirst) / du;
                if (!(f > 0.0f && f < 1.0f) || Vt <= 0)
                    continue;
                for (int32_t r = 0; r < Vt; ++r)
                {
                    if (!vDropped.empty() && vDropped[static_cast<size_t>(r * (U + 1) + c)] != 0)
                        continue;
                    const float v = vTex.y + vBase + static_cast<float>(r) * sv;
                    if (sv < 0.0f)
                        continue;
                    for (size_t j = 0; j + 1 < vSpine.size(); ++j)
                    {
                        const float V0 = vSpine[j].m_fTexV;
                        const float V1 = vSpine[j + 1].m_fTexV;
                        if (!(V0 <= v && v <= V1 && V0 < V1))
                            continue;
                        const float w = (v - V0) / (V1 - V0);
                        vPoints.push_back(static_cast<double>(f) * D);
                        vPoints.push_back(vSpine[j].m_fPercent + (vSpine[j + 1].m_fPercent - vSpine[j].m_fPercent) * w);
                        break;
                    }
                }
            }
        }
    }
}

void CBranchNode::AppendFeatureDensityPoints(std::vector<double>& vPoints, std::vector<int32_t>& vSeamPairs, double D,
                                             float fLodValue)
{
    if (m_pFreeHand == nullptr)
        return;
    const SPaintLayer& rMap = m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices];
    if (rMap.m_nWidth <= 0 || rMap.m_nHeight <= 0)
        return;
    SRandomStream sStream = 0;
    ReduceSeed(sStream, static_cast<uint32_t>(GetValueInt(eFeaturesFreehandSeed)));
    const float d = GetValueFloat(eFeaturesFreehandDensity) * GetCurveValue(eResolutionFeatures, 0.0f) *
                    GetCurveValue(eDynamicLodFeatures, fLodValue);
    if (!(d > 0.0f) || !(D > 0.0))
        return;
    float fStep = std::max(0.001f, 1.0f / d);
    float su = D <= 1.0 ? fStep : fStep / static_cast<float>(D);
    float sv = D <= 1.0 ? fStep * static_cast<float>(D) : fStep;
    // A dense painting (or a huge density value) would sample the map billions of times: the grid is
    // widened evenly until it holds at most c_nMaxFeatureDensityGrid samples.
    const double fSamples = (100.0 / su + 1.0) * (100.0 / sv + 1.0);
    if (fSamples > static_cast<double>(c_nMaxFeatureDensityGrid))
    {
        const float fWiden = static_cast<float>(std::sqrt(fSamples / static_cast<double>(c_nMaxFeatureDensityGrid)));
        su *= fWiden * 1.001f;
        sv *= fWiden * 1.001f;
    }
    const int32_t nColumns = static_cast<int32_t>(100.0f / su) + 1;
    const int32_t nRows = static_cast<int32_t>(100.0f / sv) + 1;
    for (int32_t c = 0; c < nColumns; ++c)
    {
        const float pu = static_cast<float>(c) * su;
        for (int32_t r = 0; r < nRows; ++r)
        {
            const float pv = static_cast<float>(r) * sv;
            const float u = pu / 100.0f;
            const float v = pv / 100.0f;
            const float fDensity = SampleFeatureMap(rMap, u, v);
            if (!(fDensity > NextFeatureRandom(sStream)))
                continue;
            vPoints.push_back(static_cast<double>(u) * D);
            vPoints.push_back(v);
            if (pu < 0.0001f)
            {
                vSeamPairs.push_back(static_cast<int32_t>(vPoints.size() / 2));
                vPoints.push_back(D);
                vPoints.push_back(v);
            }
            else if (std::fabs(pu - 100.0f) < 0.0001f)
            {
                vSeamPairs.push_back(static_cast<int32_t>(vPoints.size() / 2));
                vPoints.push_back(0.0);
                vPoints.push_back(v);
            }
        }
    }
}

bool CBranchNode::BuildFeatureSkin(SBranchLodData& rLevel, int32_t nLevel, float fLodValue)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const uint32_t Nr = rSkin.m_uiNumVertices;
    auto Fail = [&]()
    {
        // No triangle may point at vertices that were never built: the level's skins are emptied.
        rLevel.m_cSkin0.Reset();
        rLevel.m_cSkin1.Reset();
        AddMessage(c_nMessageInvalidTriangulation);
        if (&rLevel == &m_sLod0)
            ResetGeometryCache();
        return false;
    };
    if (vSpine.empty() || Nr == 0 || rSkin.m_pVertexExtras == nullptr || !(rLevel.m_fLength > 0.0f))
        return Fail();
    const double D = static_cast<double>(c_fFeatureTwoPi * m_fStartRadius / rLevel.m_fLength);

    // The ring vertices in the unrolled plane, then the feature points.
    std::vector<double> vPoints;
    vPoints.reserve(2u * Nr);
    for (uint32_t i = 0; i < Nr; ++i)
    {
        const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        vPoints.push_back(D * static_cast<double>(rExtra.m_vSpineRange.x));
        vPoints.push_back(static_cast<double>(rExtra.m_fBoneParameter));
    }
    // The regular skin as built, for the ring texture ranges.
    const std::vector<SSkinVertex> vRegular(rSkin.m_pVertices, rSkin.m_pVertices + Nr);
    AppendFeatureMeshPoints(vPoints, D, rLevel, vRegular, nLevel, fLodValue);
    std::vector<int32_t> vSeamPairs;
    AppendFeatureDensityPoints(vPoints, vSeamPairs, D, fLodValue);
    const size_t nPoints = vPoints.size() / 2;
    if (nPoints > 0xFFFFFFF0u)
        return Fail();

    // Triangulate a copy truncated to five decimals.
    std::vector<double> vTruncated(vPoints.size());
    for (size_t i = 0; i < vPoints.size(); ++i)
        vTruncated[i] = std::floor(static_cast<double>(static_cast<float>(vPoints[i])) * 100000.0) / 100000.0;
    std::vector<uint32_t> vTriangles;
    std::vector<int32_t> vHalfEdges;
    if (!DelaunayTriangulate(vTruncated, vTriangles, vHalfEdges) || vTriangles.empty())
        return Fail();

    rSkin.ResizeVertices(static_cast<uint32_t>(nPoints));
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(vTriangles.size()));
    const int64_t nTriangles = static_cast<int64_t>(vTriangles.size() / 3);
    uint32_t* pIndices = rSkin.m_pIndices;
#pragma omp parallel for schedule(static) if (!omp_in_parallel())
    for (int64_t t = 0; t < nTriangles; ++t)
    {
        const uint32_t a = vTriangles[static_cast<size_t>(3 * t)];
        const uint32_t b = vTriangles[static_cast<size_t>(3 * t + 1)];
        const uint32_t c = vTriangles[static_cast<size_t>(3 * t + 2)];
        const float ax = static_cast<float>(vPoints[2 * a]), ay = static_cast<float>(vPoints[2 * a + 1]);
        const float bx = static_cast<float>(vPoints[2 * b]), by = static_cast<float>(vPoints[2 * b + 1]);
        const float cx = static_cast<float>(vPoints[2 * c]), cy = static_cast<float>(vPoints[2 * c + 1]);
        const float X = (ay - cy) * (bx - ax) - (ax - cx) * (by - ay);
        const bool bSwap = X > 0.0f;
        pIndices[3 * t] = bSwap ? b : a;
        pIndices[3 * t + 1] = bSwap ? a : b;
        pIndices[3 * t + 2] = c;
    }

    // Every point becomes a vertex rebuilt from the spine segment around its length percentage.
    const int32_t nSpine = static_cast<int32_t>(vSpine.size());
    for (size_t i = 0; i < nPoints; ++i)
    {
        SSkinVertex& rVertex = rSkin.m_pVertices[i];
        SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        rVertex.InitWhite();
        rExtra.Reset();
        const float u = static_cast<float>(vPoints[2 * i] / D);
        const float y = static_cast<float>(vPoints[2 * i + 1]);
        rExtra.m_vSpineRange = EyeVec2(u, u);
        rExtra.m_fBoneParameter = y;
        int32_t s = -1;
        for (int32_t j = 0; j + 1 < nSpine && s < 0; ++j)
            if (vSpine[static_cast<size_t>(j)].m_fPercent <= y && y <= vSpine[static_cast<size_t>(j) + 1].m_fPercent)
                s = j;
        if (s < 0 && nSpine == 1)
            s = 0;
        if (s < 0)
            continue;
        const SSpinePoint& q = vSpine[static_cast<size_t>(s)];
        const SSpinePoint& r = vSpine[static_cast<size_t>(std::min(s + 1, nSpine - 1))];
        const float fSpan = r.m_fPercent - q.m_fPercent;
        const float f = fSpan != 0.0f ? (y - q.m_fPercent) / fSpan : 1.0f;
        const EyeVec3 P = q.m_vPosition + (r.m_vPosition - q.m_vPosition) * f;
        // The regular rings of q and r sampled at u carry every radius term of the ring builder (flares,
        // shape, squash, displacement); the point lies between them.
        SSkinVertex sOnQ, sOnR;
        if (!SampleRegularRing(vRegular, q, u, sOnQ) || !SampleRegularRing(vRegular, r, u, sOnR))
            continue;
        rVertex.m_vPosition = sOnQ.m_vPosition + (sOnR.m_vPosition - sOnQ.m_vPosition) * f;
        rVertex.m_vLodPosition = rVertex.m_vPosition;
        rExtra.m_afGeneratorData0[0] = P.x;
        rExtra.m_afGeneratorData0[1] = P.y;
        rExtra.m_afGeneratorData0[2] = P.z;
        rVertex.m_vTexCoords = EyeVec2(sOnQ.m_vTexCoords.x, q.m_fTexV + (r.m_fTexV - q.m_fTexV) * f);
        std::copy(std::begin(q.m_sBranchWind), std::end(q.m_sBranchWind), rVertex.m_sBranchWind.m_afWords);
        rVertex.m_uiColor = LerpFeatureColor(q.m_uiColor, r.m_uiColor, f);
    }
    rSkin.ComputeTangentFrames();
    // The two copies of a seam point share one frame.
    for (int32_t k : vSeamPairs)
        if (k >= 1 && static_cast<size_t>(k) < nPoints)
        {
            SSkinVertex& a = rSkin.m_pVertices[k - 1];
            SSkinVertex& b = rSkin.m_pVertices[k];
            const EyeVec3 vNormal = (a.m_vNormal + b.m_vNormal).Normalized();
            a.m_vNormal = vNormal;
            b.m_vNormal = vNormal;
        }
    return true;
}
