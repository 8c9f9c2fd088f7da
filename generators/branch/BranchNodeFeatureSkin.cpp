// The feature-vertex skin: the ring vertices of a level and extra feature points (the vertices of the
// branch material's cutout meshes repeated over its texture tiles, and painted feature density) are
// laid out in the unrolled surface plane (around the ring x, along the spine y), that
// plane is triangulated by Delaunay, and every point becomes a skin vertex between the two regular
// rings around its length percentage (sampled at its place around the ring, so the ring builder's
// flares, shape and displacement carry over).

#include "generators/branch/BranchNode.h"

#include "model/graph/GenerationModeSupport.h"
#include "model/graph/VertexEdits.h"

#include "assets/Assets.h"
#include "eye/RandomTable.h"
#include "model/geometry/DelaunayTriangulate.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/SkinMath.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/geometry/GradientNoise.h"
#include "model/tree/TreeModel.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
// Record positions of the weld's lighting blend profile and of the extension normal smoothing.
constexpr int32_t c_nFeatureRecordBlendLighting = 84;
constexpr int32_t c_nFeatureRecordExtensionNormalSmooth = 251;
constexpr int32_t c_nMessageInvalidTriangulation = 50;
constexpr int32_t c_nMessageFeaturesSplit = 82;
constexpr float c_fFeatureTwoPi = 2.0f * std::numbers::pi_v<float>;

// The next value of a local random stream: the index advances (wrapping after 9999), then the table
// is read.
float NextFeatureRandom(SRandomStream& rStream)
{
    return NextRandom(rStream);
}

// One texture tile of the feature grid while "Preserve cross section" keeps tiles whole: the box of its
// points in the unrolled plane, the spine segments they fall in, their heights, and whether the keep
// chance dropped it.
struct SFeatureTileCell
{
    double m_adBox[4] = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    int32_t m_nLowSegment = 0x3FFFFFFF;
    int32_t m_nHighSegment = 0;
    std::vector<double> m_vHeights;
    bool m_bDropped = false;
};

} // namespace

bool CBranchNode::InterpolateSpineSamples(const SSkinVertex* pVertices, size_t nVertices,
                                          const SSpinePoint& rPoint, float u, SSkinVertex& rOut)
{
    const int32_t n = rPoint.m_nRingCount;
    const int32_t nStart = rPoint.m_nRingStart;
    if (pVertices == nullptr || n <= 0 || nStart < 0 ||
        static_cast<size_t>(nStart) + static_cast<size_t>(n) > nVertices)
        return false;
    if (n == 1)
    {
        rOut = pVertices[nStart];
        return true;
    }
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(n - 1);
    const int32_t k = std::clamp(EyeTruncToInt(x), 0, n - 1);
    const int32_t k1 = std::min(k + 1, n - 1);
    const float t = x - static_cast<float>(k);
    const SSkinVertex& a = pVertices[nStart + k];
    const SSkinVertex& b = pVertices[nStart + k1];
    rOut = a;
    rOut.m_vPosition = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * t;
    rOut.m_vNormal = a.m_vNormal + (b.m_vNormal - a.m_vNormal) * t;
    rOut.m_vBinormal = a.m_vBinormal + (b.m_vBinormal - a.m_vBinormal) * t;
    rOut.m_vTangent = a.m_vTangent + (b.m_vTangent - a.m_vTangent) * t;
    rOut.m_vTexCoords = a.m_vTexCoords + (b.m_vTexCoords - a.m_vTexCoords) * t;
    return true;
}

bool CBranchNode::GetWeldBlendPosition(const std::vector<SSkinVertex>& vRegular,
                                       const std::vector<SSpinePoint>& vSpine, float u, float t,
                                       EyeVec3& rOut) const
{
    if (!WeldsIntoParent())
        return false;
    const SBranchWeldData& rWeld = *m_pWeld;
    const int32_t W = rWeld.m_nSkinStartIndex;
    if (W < 1 || static_cast<size_t>(W) + 1 >= vSpine.size())
        return false;
    SSkinVertex sBase, sStart, sAfter, sMiddle;
    if (!InterpolateSpineSamples(vRegular.data(), vRegular.size(), vSpine.front(), u, sBase) ||
        !InterpolateSpineSamples(vRegular.data(), vRegular.size(), vSpine[static_cast<size_t>(W)], u,
                                 sStart) ||
        !InterpolateSpineSamples(vRegular.data(), vRegular.size(), vSpine[static_cast<size_t>(W) + 1], u,
                                 sAfter) ||
        !SampleWeldRing(rWeld.m_vMiddle, u, sMiddle))
        return false;
    const float k = 1.0f - GetCurveValue(eWeldingSpreadAmount, t);
    const EyeVec3 vDirect = SkinMath::Lerp(sBase.m_vPosition, sStart.m_vPosition, t);
    const EyeVec3 vThroughMiddle = SkinMath::Lerp(sMiddle.m_vPosition, sStart.m_vPosition, t);
    EyeVec3 v = SkinMath::Lerp(vDirect, vThroughMiddle, k);
    // Lean onto the line through the branch's first two own rings, the more the less it spreads.
    const EyeVec3 vLine = sStart.m_vPosition - sAfter.m_vPosition;
    const float fLine = vLine.Dot(vLine);
    if (fLine > 0.0f)
    {
        const EyeVec3 vClosest = sAfter.m_vPosition + vLine * ((v - sAfter.m_vPosition).Dot(vLine) / fLine);
        const float fSigma = 1.0f / (1.0f + std::exp(-(12.0f * k - 6.0f)));
        v = SkinMath::Lerp(v, vClosest, fSigma * rWeld.m_fLean);
    }
    rOut = v;
    return true;
}

bool CBranchNode::HasPaintedLayer(int32_t nLayer) const
{
    if (m_pFreeHand == nullptr || nLayer < 0 || nLayer >= SFreeHandData::ePaintLayerCount)
        return false;
    const SPaintLayer& rLayer = m_pFreeHand->m_aPaintLayers[nLayer];
    return rLayer.m_nWidth > 0 && rLayer.m_nHeight > 0 && !rLayer.m_vData.empty();
}

void CBranchNode::BlendVertexColor(SSkinVertex& rVertex, const SSpinePoint& q, const SSpinePoint& r, float f,
                                   float u, float lp) const
{
    // Painted red, green and blue add to the spine's colour channels.
    const int32_t aLayers[4] = {SFreeHandData::ePaintRed, SFreeHandData::ePaintGreen,
                                SFreeHandData::ePaintBlue, -1};
    uint32_t uResult = 0;
    for (int nChannel = 0; nChannel < 4; ++nChannel)
    {
        const int nShift = 8 * nChannel;
        const float a = static_cast<float>((q.m_uiColor >> nShift) & 0xFFu) / 255.0f;
        const float b = static_cast<float>((r.m_uiColor >> nShift) & 0xFFu) / 255.0f;
        float c = a + (b - a) * f;
        if (HasPaintedLayer(aLayers[nChannel]))
            c = std::clamp(c + SamplePaintedMap(m_pFreeHand->m_aPaintLayers[aLayers[nChannel]], u, lp), 0.0f,
                           1.0f);
        uResult |= (std::isnan(c) ? 0u : static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f))
                   << nShift;
    }
    rVertex.m_uiColor = uResult;
}

bool CBranchNode::UsesFeatureSkin(SBranchLodData& rLevel)
{
    // Only a polygon skin carries feature vertices.
    if (GetValueChoice(eSkinType) != 0)
    {
        rLevel.m_uFlags = static_cast<uint8_t>(rLevel.m_uFlags & ~4u);
        return false;
    }
    // Feature vertices: cutout meshes of the material, a painted density map, or painted colours (which
    // need vertices where they were painted).
    bool bFeatures =
        !GetFeatureMeshIds().empty() || HasPaintedLayer(SFreeHandData::ePaintVertices) ||
        HasPaintedLayer(SFreeHandData::ePaintRed) || HasPaintedLayer(SFreeHandData::ePaintGreen) ||
        HasPaintedLayer(SFreeHandData::ePaintBlue) || HasCustomVertexEdits(GetLevelIndex(rLevel));
    // A stitch parent with stitch regions: the skin starts from its stitch ring (the ring itself is
    // asked for while the vertices are built, under the skin's failure guard).
    if (!bFeatures)
        if (CNode* pParent = GetParentNode(); pParent != nullptr)
            bFeatures = pParent->HasStitchSeams();
    // The feature triangulation cannot follow the two limbs of a split skin.
    if (bFeatures && m_nSplitMode > 1)
    {
        AddMessage(c_nMessageFeaturesSplit);
        bFeatures = false;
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

void CBranchNode::AddTriangulationRow(double y, double D, float fScaleU, const double (&adBox)[4], int32_t n,
                                      std::vector<double>& vPoints, std::vector<int32_t>& vSeamPairs,
                                      bool bKeepInside)
{
    const int32_t g = std::max(4, static_cast<int32_t>(static_cast<float>(n) * fScaleU + 0.5f));
    const double fSpacing = D / static_cast<double>(g - 1);
    const double fQuarter = fSpacing / 4.0;
    for (int32_t i = 0; i < g - 1; ++i)
    {
        const double x = static_cast<double>(i) * fSpacing;
        if (i == 0)
        {
            vPoints.push_back(x);
            vPoints.push_back(y);
            vSeamPairs.push_back(static_cast<int32_t>(vPoints.size() / 2));
            vPoints.push_back(D);
            vPoints.push_back(y);
            continue;
        }
        if (!bKeepInside && x >= adBox[0] - fQuarter && x <= adBox[2] + fQuarter &&
            y >= adBox[1] - fQuarter && y <= adBox[3] + fQuarter)
            continue;
        bool bNear = false;
        for (size_t k = 0; k + 1 < vPoints.size() && !bNear; k += 2)
            bNear = std::fabs(vPoints[k] - x) < fQuarter && std::fabs(vPoints[k + 1] - y) < fQuarter;
        // A point on top of an existing one would give slivers: it becomes a copy of point 0, which the
        // triangulation leaves out.
        vPoints.push_back(bNear ? vPoints[0] : x);
        vPoints.push_back(bNear ? vPoints[1] : y);
    }
}

void CBranchNode::AppendFeatureMeshPoints(std::vector<double>& vPoints, std::vector<int32_t>& vSeamPairs,
                                          double D, const SBranchLodData& rLevel,
                                          const std::vector<SSkinVertex>& vRegular, int32_t nLevel,
                                          float fLodValue)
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
    const float fScaleU = GetValueFloat(eFeaturesStitchingScaleU);
    const float fScaleV = GetValueFloat(eFeaturesStitchingScaleV);
    const bool bReversed = IsReversedExtension();
    SRandomStream sStream = 0;
    ReduceSeed(sStream, m_uiSeedId);

    // The texture ranges of the first ring and of the spine.
    const SSpinePoint& rFirst = vSpine.front();
    if (rFirst.m_nRingStart < 0 || rFirst.m_nRingCount < 2 ||
        static_cast<size_t>(rFirst.m_nRingStart + rFirst.m_nRingCount) > vRegular.size())
        return;
    const float uFirst = vRegular[static_cast<size_t>(rFirst.m_nRingStart)].m_vTexCoords.x;
    const float uLast =
        vRegular[static_cast<size_t>(rFirst.m_nRingStart + rFirst.m_nRingCount - 1)].m_vTexCoords.x;
    const float du = uLast - uFirst;
    const float su = uFirst <= uLast ? 1.0f : -1.0f;
    const float vFirst = vSpine.front().m_fTexV;
    const float vLast = vSpine.back().m_fTexV;
    const float sv = vFirst <= vLast ? 1.0f : -1.0f;
    // Texture ranges that are not finite have no tiles to place meshes on.
    if (du == 0.0f || !std::isfinite(du) || !std::isfinite(vLast - vFirst))
        return;
    const int32_t U = EyeTruncToInt(std::round(std::fabs(du)));
    const int32_t Vt = GenerationMode::ClampToInt(
        static_cast<long long>(EyeTruncToInt(std::round(std::fabs(vLast - vFirst)))) + 1);
    const float uBase = std::floor(uFirst);
    const float vBase = std::floor(std::min(vFirst, vLast));
    // A feature point the user deleted stays in the list as a copy of point 0, so the numbers of the
    // points after it are kept; the triangulation leaves it out.
    const SVertexEdits* pEdits = FindVertexEdits(0, nLevel);

    for (int32_t nId : vIds)
    {
        SMeshInfo* pInfo = pAssets->GetMeshInfo(nId);
        if (pInfo == nullptr || pInfo->m_vLods.empty())
            continue;
        // The mesh level of this level of detail.
        const int32_t nCount = static_cast<int32_t>(pInfo->m_vLods.size());
        const float g =
            pModel->m_bLodEnabled && pModel->m_nLodCount > 1
                ? std::clamp(static_cast<float>(nLevel) / static_cast<float>(pModel->m_nLodCount - 1), 0.0f,
                             1.0f)
                : 0.0f;
        int32_t m =
            std::min(nLodOffset + EyeTruncToInt(static_cast<float>(nCount) * g), nCount - 1);
        while (m > 0 && pInfo->m_vLods[static_cast<size_t>(m)].m_vVertices.empty())
            --m;
        m = std::max(m, 0);
        const std::vector<SMeshVertex>& vMesh = pInfo->m_vLods[static_cast<size_t>(m)].m_vVertices;
        const size_t K = std::min(vMesh.size(), static_cast<size_t>(GenerationMode::TruncateToCount(
                                                    static_cast<float>(vMesh.size()) * F + 0.5f)));

        // The tile grid (a fresh one per mesh) and the tiles that lose their points (the keep chance),
        // drawn column by column.
        std::vector<SFeatureTileCell> vCells;
        if (bPreserve && Vt > 0)
            vCells.resize(static_cast<size_t>(U + 1) * static_cast<size_t>(Vt));
        if (!vCells.empty() && fKeep < 1.0f)
            for (int32_t c = 0; c <= U; ++c)
                for (int32_t r = 0; r < Vt; ++r)
                    vCells[static_cast<size_t>(r * (U + 1) + c)].m_bDropped =
                        NextFeatureRandom(sStream) > fKeep;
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
                    SFeatureTileCell* pCell =
                        vCells.empty() ? nullptr : &vCells[static_cast<size_t>(r * (U + 1) + c)];
                    if (pCell != nullptr && pCell->m_bDropped)
                        continue;
                    const float v = vTex.y + vBase + static_cast<float>(r) * sv;
                    if (pEdits != nullptr && !vPoints.empty() &&
                        pEdits->IsDeleted(static_cast<uint32_t>(vPoints.size() / 2)))
                    {
                        vPoints.push_back(vPoints[0]);
                        vPoints.push_back(vPoints[1]);
                        continue;
                    }
                    if (sv < 0.0f)
                        continue;
                    for (size_t j = 0; j + 1 < vSpine.size(); ++j)
                    {
                        const float V0 = vSpine[j].m_fTexV;
                        const float V1 = vSpine[j + 1].m_fTexV;
                        if (!(V0 <= v && v <= V1 && V0 < V1))
                            continue;
                        const float w = (v - V0) / (V1 - V0);
                        // A reversed extension stores its rings the other way round: texture
                        // fraction f lies at the ring fraction 1 - f.
                        const double x = static_cast<double>(bReversed ? 1.0f - f : f) * D;
                        const double y =
                            vSpine[j].m_fPercent + (vSpine[j + 1].m_fPercent - vSpine[j].m_fPercent) * w;
                        vPoints.push_back(x);
                        vPoints.push_back(y);
                        if (pCell != nullptr)
                        {
                            pCell->m_adBox[0] = std::min(pCell->m_adBox[0], x);
                            pCell->m_adBox[1] = std::min(pCell->m_adBox[1], y);
                            pCell->m_adBox[2] = std::max(pCell->m_adBox[2], x);
                            pCell->m_adBox[3] = std::max(pCell->m_adBox[3], y);
                            pCell->m_nLowSegment = std::min(pCell->m_nLowSegment, static_cast<int32_t>(j));
                            pCell->m_nHighSegment = std::max(pCell->m_nHighSegment, static_cast<int32_t>(j));
                            pCell->m_vHeights.push_back(y);
                        }
                        break;
                    }
                }
            }
        }

        // Every kept tile gets rings across the branch through its points, so its cutout stays whole
        // between full cross sections.
        for (int32_t c = 0; c <= U && !vCells.empty(); ++c)
            for (int32_t r = 0; r < Vt; ++r)
            {
                const SFeatureTileCell& rCell = vCells[static_cast<size_t>(r * (U + 1) + c)];
                const double(&B)[4] = rCell.m_adBox;
                if (rCell.m_bDropped || B[0] == DBL_MAX || B[1] == DBL_MAX || B[2] == -DBL_MAX ||
                    B[3] == -DBL_MAX || B[0] > B[2] || B[1] > B[3])
                    continue;
                const SSpinePoint& rLow = vSpine[static_cast<size_t>(rCell.m_nLowSegment)];
                const SSpinePoint& rHigh =
                    GetSpinePointClamped(static_cast<int64_t>(rCell.m_nHighSegment) + 1, vSpine);
                const double a = rLow.m_fPercent;
                const double b = rHigh.m_fPercent;
                if (b - a == 0.0)
                    continue;
                const int32_t nLowCount = rLow.m_nRingCount;
                const int32_t nHighCount = rHigh.m_nRingCount;
                const int32_t nFewest = std::min(nLowCount, nHighCount);
                if (nFewest <= 0)
                    continue;
                const double fSpacing = D / static_cast<double>(nFewest);
                const double h = B[3] - B[1];
                auto RingCount = [&](double y)
                {
                    return static_cast<int32_t>(static_cast<double>(nHighCount - nLowCount) * (y - a) /
                                                    (b - a) +
                                                static_cast<double>(nLowCount) + 0.5);
                };
                const int32_t nRings =
                    GenerationMode::ClampToInt(static_cast<long long>(EyeTruncToInt(
                                                   static_cast<float>(EyeTruncToInt(
                                                       static_cast<float>(h / fSpacing + 0.5))) *
                                                       fScaleV +
                                                   0.5f)) +
                                               1);
                if (nRings < 2 || (nRings == 2 && h <= fSpacing))
                {
                    const double y = (B[1] + B[3]) / 2.0;
                    AddTriangulationRow(y, D, fScaleU, B, RingCount(y), vPoints, vSeamPairs, true);
                    continue;
                }
                const double fHalf = h / static_cast<double>(nRings - 1) * 0.5;
                for (int32_t i = 0; i < nRings; ++i)
                {
                    const double y = B[1] + h * static_cast<double>(i) / static_cast<double>(nRings - 1);
                    const bool bHasPoint = std::any_of(
                        rCell.m_vHeights.begin(), rCell.m_vHeights.end(),
                        [y, fHalf](double fHeight) { return fHeight >= y - fHalf && fHeight <= y + fHalf; });
                    if (bHasPoint)
                        AddTriangulationRow(y, D, fScaleU, B, RingCount(y), vPoints, vSeamPairs, true);
                }
            }
    }
}

void CBranchNode::AppendFeatureDensityPoints(std::vector<double>& vPoints, std::vector<int32_t>& vSeamPairs,
                                             double D, float fLodValue)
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
    const double fStep = std::max(0.001, 1.0 / static_cast<double>(d));
    double su = D <= 1.0 ? fStep : fStep / D;
    double sv = D <= 1.0 ? fStep * D : fStep;
    // A dense painting (or a huge density value) would sample the map billions of times: the grid is
    // widened evenly until it holds at most c_nMaxFeatureDensityGrid samples; once one axis is down to
    // a single row or column, the other axis takes the whole cut.
    auto Count = [](double fSpacing) { return std::floor(100.0 / fSpacing) + 1.0; };
    auto SpacingFor = [](double fCount) { return fCount > 1.0 ? 100.0 / (fCount - 1.0) * (1.0 + 1e-9) : 101.0; };
    const double fCap = static_cast<double>(c_nMaxFeatureDensityGrid);
    double fColumns = Count(su), fRows = Count(sv);
    if (fColumns * fRows > fCap)
    {
        const double fWiden = std::sqrt(fColumns * fRows / fCap) * 1.001;
        su *= fWiden;
        sv *= fWiden;
        fColumns = Count(su);
        fRows = Count(sv);
        if (fColumns * fRows > fCap)
        {
            if (fColumns <= fRows)
            {
                sv = SpacingFor(std::floor(fCap / fColumns));
                fRows = Count(sv);
            }
            else
            {
                su = SpacingFor(std::floor(fCap / fRows));
                fColumns = Count(su);
            }
        }
    }
    const int32_t nColumns = EyeTruncToInt(std::min(fColumns, fCap));
    const int32_t nRows = EyeTruncToInt(std::min(fRows, fCap));
    // While a growth frame is computed the painted points slide down with the grown part: a point
    // keeps only what is grown below it.
    const float fHidden =
        (m_uFlagsA & 64u) != 0 && m_pGrowth != nullptr ? 1.0f - m_pGrowth->m_fShownFraction : 0.0f;
    for (int32_t c = 0; c < nColumns; ++c)
    {
        const float pu = static_cast<float>(static_cast<double>(c) * su);
        for (int32_t r = 0; r < nRows; ++r)
        {
            const float pv = static_cast<float>(static_cast<double>(r) * sv);
            const float u = pu / 100.0f;
            const float fDensity = SamplePaintedMap(rMap, u, pv / 100.0f);
            if (!(fDensity > NextFeatureRandom(sStream)))
                continue;
            const float v = pv / 100.0f - fHidden;
            if (v < 0.0f)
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
    // A vertex the user deleted stands as a copy of point 0, which the triangulation skips.
    const SVertexEdits* pEdits = FindVertexEdits(0, nLevel);
    for (uint32_t i = 0; i < Nr; ++i)
    {
        if (pEdits != nullptr && i > 0 && pEdits->IsDeleted(i))
        {
            vPoints.push_back(vPoints[0]);
            vPoints.push_back(vPoints[1]);
            continue;
        }
        const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        vPoints.push_back(D * static_cast<double>(rExtra.m_afGeneratorData1[1]));
        vPoints.push_back(static_cast<double>(rExtra.m_fBoneParameter));
    }
    // The regular skin as built, for the ring texture ranges.
    const std::vector<SSkinVertex> vRegular(rSkin.m_pVertices, rSkin.m_pVertices + Nr);
    std::vector<int32_t> vSeamPairs;
    AppendFeatureMeshPoints(vPoints, vSeamPairs, D, rLevel, vRegular, nLevel, fLodValue);
    // The user's custom vertices follow the generated points: their vertex numbers start at the
    // computed vertex count, so binding sees an added vertex on the same mesh.
    const uint32_t uiGenerated = static_cast<uint32_t>(vPoints.size() / 2);
    // While a growth frame is computed only the grown part of the branch takes custom vertices.
    const double dVisible = (m_uFlagsA & 64u) != 0 && m_pGrowth != nullptr
                                ? static_cast<double>(m_pGrowth->m_fShownFraction)
                                : 1.0;
    if (pEdits != nullptr)
        pEdits->AppendCustomPoints(vPoints, D, dVisible);
    AppendFeatureDensityPoints(vPoints, vSeamPairs, D, fLodValue);
    const size_t nPoints = vPoints.size() / 2;
    if (nPoints > 0xFFFFFFF0u)
        return Fail();

    // The triangulation and the vertex construction run under one guard: any failure there (the
    // triangulation library's errors, running out of memory) leaves the node without this skin.
    try
    {
        if (!TriangulateFeaturePoints(rLevel, vPoints, uiGenerated))
            return Fail();
        BuildFeatureVertices(rLevel, nLevel, vPoints, vRegular, vSeamPairs);
    }
    catch (...)
    {
        return Fail();
    }
    return true;
}

bool CBranchNode::TriangulateFeaturePoints(SBranchLodData& rLevel, const std::vector<double>& vPoints,
                                           uint32_t uiGenerated)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    const size_t nPoints = vPoints.size() / 2;
    // Triangulate a copy truncated to five decimals.
    std::vector<double> vTruncated(vPoints.size());
    for (size_t i = 0; i < vPoints.size(); ++i)
        vTruncated[i] = std::floor(static_cast<double>(static_cast<float>(vPoints[i])) * 100000.0) / 100000.0;
    std::vector<uint32_t> vTriangles;
    std::vector<int32_t> vHalfEdges;
    if (!DelaunayTriangulate(vTruncated, vTriangles, vHalfEdges) || vTriangles.empty())
        return false;

    rSkin.ResizeVertices(static_cast<uint32_t>(nPoints));
    rSkin.m_uiComputedVertexCount = uiGenerated;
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
    return true;
}

void CBranchNode::BuildFeatureVertices(SBranchLodData& rLevel, int32_t nLevel, const std::vector<double>& vPoints,
                                       const std::vector<SSkinVertex>& vRegular,
                                       const std::vector<int32_t>& vSeamPairs)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const size_t nPoints = vPoints.size() / 2;
    const double D = static_cast<double>(c_fFeatureTwoPi * m_fStartRadius / rLevel.m_fLength);

    // Set-up: the ring builder's flare, shape, squash and roll terms and the build's displacement.
    const std::shared_ptr<SDisplacementSettings> pDisplacement = MakeFeatureDisplacement(rLevel);
    SFlareSettings sFlares;
    FillFlareSettings(sFlares);
    SShapeSettings sShape;
    FillShapeSettings(sShape);
    const CGradientNoise cFlareNoise = MakeRingNoise(sFlares.m_nSeed);
    const CGradientNoise cShapeNoise = MakeRingNoise(sShape.m_nSeed);
    const float fSquash = std::min(GetValueFloat(eSquashAmount), 0.999f);
    const float fSquashRotate = GetValueFloat(eSquashRotate) * 180.0f;
    const float fRoll = GetValueFloat(eSkinRoll) * 180.0f;
    const bool bScaleRadii = ScalesRingRadii();
    // A stitch parent hands over the ring the skin starts from, and pulls the points near it onto
    // its surface.
    CNode* pParent = GetParentNode();
    std::vector<SSkinVertex> vStitch;
    if (pParent != nullptr && pParent->HasStitchSeams())
        pParent->CopyStitchData(nLevel, vStitch);
    CNode* pStitch = vStitch.empty() ? nullptr : pParent;
    std::vector<EyeVec3> vHitNormals;
    if (pStitch != nullptr)
    {
        // Siblings stitched to the same parent compute at the same time: the parent builds its
        // ray-cast scene once for all of them, and the casts only read it.
        pStitch->BuildRayCastScene();
        vHitNormals.assign(nPoints, EyeVec3());
    }
    const size_t nStitch = vStitch.size();

    // Every point becomes a vertex rebuilt from the spine segment around its length percentage.
    const int32_t nSpine = static_cast<int32_t>(vSpine.size());
    const bool bReversed = IsReversedExtension();
    // One decision for the whole feature skin: whether the node welds into its parent, and the weld
    // zone's length (the length percentage of the weld's skin start ring), for the positions, the relief
    // and the weld lighting of the normals alike.
    const bool bWelds = WeldsIntoParent();
    const int32_t W = bWelds ? m_pWeld->m_nSkinStartIndex : -1;
    const float fWeldLength = W >= 0 && W < nSpine ? vSpine[static_cast<size_t>(W)].m_fPercent : 0.0f;
    std::vector<int32_t> vSegments(nPoints, 0);
    for (size_t i = 0; i < nPoints; ++i)
    {
        SSkinVertex& rVertex = rSkin.m_pVertices[i];
        SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        rVertex.InitWhite();
        rExtra.Reset();
        const float u = static_cast<float>(vPoints[2 * i] / D);
        const float y = static_cast<float>(vPoints[2 * i + 1]);
        rExtra.m_afGeneratorData1[0] = u;
        rExtra.m_afGeneratorData1[1] = u;
        rExtra.m_fBoneParameter = y;
        int32_t s = -1;
        for (int32_t j = 0; j + 1 < nSpine && s < 0; ++j)
            if (vSpine[static_cast<size_t>(j)].m_fPercent <= y &&
                y <= vSpine[static_cast<size_t>(j) + 1].m_fPercent)
                s = j;
        if (s < 0)
            continue;
        vSegments[i] = s;
        const SSpinePoint& q = vSpine[static_cast<size_t>(s)];
        const SSpinePoint& r = vSpine[static_cast<size_t>(s) + 1];
        const float fSpan = r.m_fPercent - q.m_fPercent;
        const float f = fSpan != 0.0f ? (y - q.m_fPercent) / fSpan : 1.0f;

        // Spine values at the point.
        const EyeVec3 P = SkinMath::Lerp(q.m_vPosition, r.m_vPosition, f);
        const float lp = q.m_fPercent + (r.m_fPercent - q.m_fPercent) * f;
        rExtra.m_afGeneratorData0[0] = P.x;
        rExtra.m_afGeneratorData0[1] = P.y;
        rExtra.m_afGeneratorData0[2] = P.z;
        std::copy(std::begin(q.m_sBranchWind), std::end(q.m_sBranchWind), rVertex.m_sBranchWind.m_afWords);
        const float R0 = q.m_fRadius + (r.m_fRadius - q.m_fRadius) * f;
        float R = bScaleRadii ? R0 * m_fGrowthScale : R0;

        // The frames turned to the point's place around the ring.
        EyeMatrix3 Fq = q.m_mOrientation;
        Fq.RotateZ(fRoll + u * 360.0f);
        EyeMatrix3 Fr = r.m_mOrientation;
        Fr.RotateZ(fRoll + u * 360.0f);
        EyeMatrix3 Fi = q.m_mOrientation;
        RotateVectorTowards(r.m_mOrientation.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), f, Fi);
        Fi.RotateZ(u * 360.0f);

        // Radius and position as the ring builder makes them, at this point.
        R = ApplyFlaresToRadius(sFlares, cFlareNoise, lp, u, R);
        R = ApplyShapeToRadius(sShape, cShapeNoise,
                               sShape.m_fAmount != 0.0f ? GetCurveValue(eDisplacementShapeAmount, lp) : 0.0f, lp,
                               u, R0, R);
        rVertex.m_vPosition = SkinMath::Lerp(Fq.GetRow(0) * R, Fr.GetRow(0) * R, f) + P;
        SquashSkinVertex(rVertex, fSquash, fSquashRotate, P, q, lp, 1.0f);

        // Texture: the ring's U range (read from the regular skin), V along the spine.
        rExtra.m_vSpineRange =
            EyeVec2(vRegular[static_cast<size_t>(q.m_nRingStart)].m_vTexCoords.x,
                    vRegular[static_cast<size_t>(q.m_nRingStart + q.m_nRingCount - 1)].m_vTexCoords.x);
        rExtra.m_vAltCoords = rExtra.m_vSpineRange;
        const float uTexture = bReversed ? 1.0f - u : u;
        rVertex.m_vTexCoords =
            EyeVec2(rExtra.m_vSpineRange.x + (rExtra.m_vSpineRange.y - rExtra.m_vSpineRange.x) * uTexture,
                    q.m_fTexV + (r.m_fTexV - q.m_fTexV) * f);

        // Below the weld's skin start the surface curves from the parent into the branch: the regular
        // rings there carry the weld curve (their first ring lies on the parent's surface) with the
        // relief faded into it, so the point lies between them, taking the curve's bend away from the
        // straight line between the two rings around it.
        const bool bInWeld = lp < fWeldLength;
        if (bInWeld)
        {
            const float uStored = bReversed ? 1.0f - u : u;
            SSkinVertex sOnQ, sOnR;
            EyeVec3 vHere, vAtQ, vAtR;
            if (InterpolateSpineSamples(vRegular.data(), vRegular.size(), q, uStored, sOnQ) &&
                InterpolateSpineSamples(vRegular.data(), vRegular.size(), r, uStored, sOnR))
            {
                rVertex.m_vPosition = SkinMath::Lerp(sOnQ.m_vPosition, sOnR.m_vPosition, f);
                if (GetWeldBlendPosition(vRegular, vSpine, u, lp / fWeldLength, vHere) &&
                    GetWeldBlendPosition(vRegular, vSpine, u, std::min(q.m_fPercent / fWeldLength, 1.0f), vAtQ) &&
                    GetWeldBlendPosition(vRegular, vSpine, u, std::min(r.m_fPercent / fWeldLength, 1.0f), vAtR))
                    rVertex.m_vPosition = rVertex.m_vPosition + vHere - SkinMath::Lerp(vAtQ, vAtR, f);
            }
        }

        // Relief, sampled at the point's own place. Inside the weld zone the point lies between regular
        // rings that already carry the relief faded toward the parent: adding it again would count it
        // twice.
        if (pDisplacement != nullptr && !bInWeld)
        {
            SSpinePoint sSample = q;
            sSample.m_vPosition = P;
            sSample.m_fPercent = lp;
            sSample.m_fDistance = q.m_fDistance + (r.m_fDistance - q.m_fDistance) * f;
            sSample.m_fDisplacementScale =
                q.m_fDisplacementScale + (r.m_fDisplacementScale - q.m_fDisplacementScale) * f;
            // The relief runs by the rings' stored order (the other way round on a reversed extension).
            DisplaceFeatureVertex(rVertex, sSample, bReversed ? 1.0f - u : u, 1.0f, *pDisplacement);
        }
        BlendVertexColor(rVertex, q, r, f, u, lp);

        // A stitch parent pulls the point onto its surface; its first ring is the stitch ring.
        if (pStitch != nullptr)
        {
            const float w = pStitch->GetStitchFalloff(q.m_fDistance + (r.m_fDistance - q.m_fDistance) * f);
            if (w > 0.0f)
            {
                const float d = pStitch->ProjectOntoParent(P, Fi.GetRow(0), q.m_mOrientation.GetRow(2) * -1.0f,
                                                           vHitNormals[i]);
                if (d > 0.0f)
                    rVertex.m_vPosition = SkinMath::Lerp(rVertex.m_vPosition, P + Fi.GetRow(0) * d, w);
                else
                    vHitNormals[i].x = -1000.0f;
            }
            if (i <= nStitch)
                rVertex.m_vPosition = vStitch[i < nStitch ? i : 0].m_vPosition;
        }
        rVertex.m_vLodPosition = rVertex.m_vPosition;
    }
    rSkin.ComputeTangentFrames();
    if (pStitch != nullptr && pStitch->HasStitchSeams())
        ApplyStitchNormals(rLevel, vPoints, vStitch, vHitNormals);
    ApplyVertexEdits(rLevel, 0, nLevel, eVertexEditRecomputeNormals);
    ComputeFeatureSkinFrames(rLevel, vPoints, vSegments, vSeamPairs, bWelds, fWeldLength);
}

void CBranchNode::ApplyStitchNormals(SBranchLodData& rLevel, const std::vector<double>& vPoints,
                                     const std::vector<SSkinVertex>& vStitch,
                                     const std::vector<EyeVec3>& vHitNormals)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    CNode* pParent = GetParentNode();
    const size_t nPoints = std::min<size_t>({vPoints.size() / 2, vHitNormals.size(), rSkin.m_uiNumVertices});
    const size_t nStitch = vStitch.size();
    if (pParent == nullptr || nStitch == 0)
        return;
    auto Unit = [](EyeVec3 v)
    {
        v.Normalize();
        return v;
    };
    for (size_t j = 0; j < nPoints; ++j)
    {
        SSkinVertex& rVertex = rSkin.m_pVertices[j];
        if (j > nStitch)
        {
            const float w = pParent->GetStitchFalloff(static_cast<float>(vPoints[2 * j + 1]) * rLevel.m_fLength);
            if (!(w > 0.0f) || !(vHitNormals[j].x > -500.0f))
                continue;
            rVertex.m_vNormal = Unit(SkinMath::Lerp(rVertex.m_vNormal, vHitNormals[j], w));
        }
        else
            rVertex.m_vNormal = Unit(vStitch[j < nStitch ? j : 0].m_vNormal);
        rVertex.m_vBinormal = Unit(rVertex.m_vNormal.Cross(rVertex.m_vTangent));
        rVertex.m_vTangent = Unit(rVertex.m_vBinormal.Cross(rVertex.m_vNormal));
    }
}

void CBranchNode::ComputeFeatureSkinFrames(SBranchLodData& rLevel, const std::vector<double>& vPoints,
                                           const std::vector<int32_t>& vSegments,
                                           const std::vector<int32_t>& vSeamPairs, bool bWelds, float fWeldLength)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const size_t nPoints = std::min<size_t>({vPoints.size() / 2, vSegments.size(), rSkin.m_uiNumVertices});
    if (vSpine.empty())
        return;

    // Light-seam reduction turns normals toward the spine's forward axis (as on the regular skin); near
    // a weld the normals blend toward the parent's surface normals under the outer weld ring.
    const float fLambda = GetValueFloat(eSkinLightSeamReduction);
    for (size_t j = 0; j < nPoints; ++j)
    {
        SSkinVertex& rVertex = rSkin.m_pVertices[j];
        const float y = static_cast<float>(vPoints[2 * j + 1]);
        if (fLambda > 0.0f)
        {
            const EyeVec3 F = vSpine[static_cast<size_t>(vSegments[j])].m_mOrientation.GetRow(2);
            const float k = (fLambda * y + (1.0f - fLambda)) * GetCurveValue(eSkinLightSeamReduction, y);
            rVertex.m_vNormal = F + (rVertex.m_vNormal - F) * k;
        }
        if (bWelds)
        {
            SSkinVertex sOuter;
            if (!SampleWeldRing(m_pWeld->m_vOuter, rSkin.m_pVertexExtras[j].m_afGeneratorData1[0], sOuter))
                continue;
            const float t = fWeldLength > 0.0f ? std::clamp(y / fWeldLength, 0.0f, 1.0f) : y;
            const float g = std::clamp(GetCurveValue(c_nFeatureRecordBlendLighting, t), 0.0f, 0.99999f);
            rVertex.m_vNormal = rVertex.m_vNormal + (sOuter.m_vNormal - rVertex.m_vNormal) * g;
        }
    }

    // An extension's normals lean outward from its start, from the second spine point on.
    const float e = IsExtensionNode() ? GetValueFloat(c_nFeatureRecordExtensionNormalSmooth) : 0.0f;
    EyeVec3 vAxis = m_matStartFrame.GetRow(2);
    if (e != 0.0f && vAxis.Normalize() > 0.0f)
        for (size_t k = 0; k < nPoints; ++k)
        {
            // Point 0 keeps its normal.
            if (k == 0)
                continue;
            const float y = static_cast<float>(vPoints[2 * k + 1]);
            SSkinVertex& rVertex = rSkin.m_pVertices[k];
            const EyeVec3 vProjection =
                rVertex.m_vPosition - vAxis * (rVertex.m_vPosition - m_vecStart).Dot(vAxis);
            EyeVec3 d = vProjection - m_vecStart;
            if (d.Normalize() <= 0.0f)
                continue;
            const float fCurve = GetCurveValue(c_nFeatureRecordExtensionNormalSmooth, y) * e;
            float a = fCurve > 0.0f ? std::min(fCurve, 1.0f) : 0.0f;
            a *= (rVertex.m_vNormal.Dot(d) + 1.0f) * 0.5f;
            EyeVec3 vNormal = rVertex.m_vNormal + (d - rVertex.m_vNormal) * a;
            if (vNormal.Normalize() > 0.0f)
                rVertex.m_vNormal = vNormal;
        }

    // The two copies of a ring's seam, and of every seam pair, share one position and one frame.
    auto JoinSeam = [&rSkin](uint32_t a, uint32_t b)
    {
        if (a >= rSkin.m_uiNumVertices || b >= rSkin.m_uiNumVertices || a == b)
            return;
        SSkinVertex& A = rSkin.m_pVertices[a];
        SSkinVertex& Z = rSkin.m_pVertices[b];
        EyeVec3 N = A.m_vNormal + Z.m_vNormal;
        N.Normalize();
        EyeVec3 T = A.m_vTangent + Z.m_vTangent;
        T.Normalize();
        EyeVec3 B = N.Cross(T);
        B.Normalize();
        T = B.Cross(N);
        T.Normalize();
        const EyeVec3 P = (A.m_vPosition + Z.m_vPosition) * 0.5f;
        for (SSkinVertex* pVertex : {&A, &Z})
        {
            pVertex->m_vNormal = N;
            pVertex->m_vBinormal = B;
            pVertex->m_vTangent = T;
            pVertex->m_vPosition = P;
            pVertex->m_vLodPosition = P;
        }
    };
    for (const SSpinePoint& rPoint : vSpine)
        if (rPoint.m_nRingStart >= 0 && rPoint.m_nRingCount > 1)
            JoinSeam(static_cast<uint32_t>(rPoint.m_nRingStart),
                     static_cast<uint32_t>(rPoint.m_nRingStart + rPoint.m_nRingCount - 1));
    for (int32_t k : vSeamPairs)
        if (k >= 1 && static_cast<size_t>(k) < nPoints)
            JoinSeam(static_cast<uint32_t>(k - 1), static_cast<uint32_t>(k));
}
