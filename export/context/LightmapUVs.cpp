// Lightmap coordinates: grouping and measuring the batches, sizing their regions, and writing the
// coordinates into the skins' side records and the model's lists (the packing is LightmapPacking.cpp).

#include "export/context/LightmapUVs.h"

#include "export/context/ExportContext.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/NodeValue.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>

namespace
{
uint64_t Identity(const void* p)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

bool UsesSideOffset(const SExportBatch& rBatch)
{
    return rBatch.m_eGeometryType == eExportBranches || rBatch.m_eGeometryType == eExportSubDivBranches;
}

// The texture coordinate of a vertex as the lightmap pass measures it: branch geometry takes the u
// offset of its texture ring off u (every lightmap group is one node's).
EyeVec2 MeasuredTexCoord(const CSkin& rSkin, uint32_t i, bool bSideOffset)
{
    EyeVec2 v = rSkin.m_pVertices[i].m_vTexCoords;
    if (bSideOffset && rSkin.m_pVertexExtras != nullptr)
        v.x -= UnwrapSideOffset(rSkin.m_pVertexExtras[i]);
    return v;
}

// The triangle range [first, end) of a batch, clipped to its skin's index list.
void TriangleRange(const SExportBatch& rBatch, uint32_t& ruiFirst, uint32_t& ruiEnd)
{
    const CSkin& s = *rBatch.m_pSkin;
    ruiFirst = static_cast<uint32_t>(std::max(rBatch.m_nFirstTriangleIndex, 0));
    ruiEnd = std::min(static_cast<uint32_t>(std::max(rBatch.m_nEndTriangleIndex, 0)), s.m_uiNumIndices);
    if (s.m_pIndices == nullptr || s.m_pVertices == nullptr)
        ruiEnd = ruiFirst;
}

// Where t of a coordinate lands along the region: a batch with a lightmap scalar value follows that
// value's profile curve (the node edit's, else the generator's), read from the far end. A value with no
// curve at all leaves t as it is (evaluating nothing would put every coordinate on one line).
float ScalarCurveT(const SExportBatch& rBatch, float t)
{
    static const TNodeEdits s_vNoEdits;
    const SEditableValue* pValue = rBatch.m_pLightmapScalarValue;
    if (pValue == nullptr)
        return t;
    const TNodeEdits& vEdits = rBatch.m_pNode != nullptr ? rBatch.m_pNode->m_vEdits : s_vNoEdits;
    const SNodeEdit* pEdit = pValue->GetEdit(vEdits);
    const bool bEditCurve = pEdit != nullptr && pEdit->m_pProfile != nullptr;
    if (!bEditCurve && rBatch.m_pLightmapScalarCurve == nullptr)
        return t;
    return pValue->EvaluateCurve(1.0f - t, rBatch.m_pLightmapScalarCurve, vEdits);
}

// Fraction of x between lo and hi; the middle for an empty or unset range (a group whose coordinates
// all coincide, or one that was never measured).
float Fraction(float x, float fLow, float fHigh)
{
    const float fExtent = fHigh - fLow;
    if (!(fExtent > 0.0f) || !std::isfinite(fExtent))
        return fHigh == fLow ? 0.5f : 0.0f;
    return (x - fLow) / fExtent;
}

// A fraction kept inside its region: a curve that leaves 0..1, a lower level's coordinates beyond the
// level-0 bounds, or a coordinate that is not a number would otherwise reach into other regions.
float InRegion(float f)
{
    return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

// The reference triangle: the one whose corners reach furthest (largest of C.z, B.y, A.x).
struct SReferenceTriangle
{
    const CSkin* m_pSkin = nullptr;
    uint32_t m_auiCorners[3] = {0, 0, 0};
    float m_fKey = 0.0f;
};

} // namespace

std::vector<SUnwrapGroup*> LightmapGroupsInBatchOrder(CExportContext& rContext)
{
    std::vector<std::pair<size_t, SUnwrapGroup*>> v;
    const SExportBatch* pFirst = rContext.m_vBatches.data();
    for (auto& [sKey, rGroup] : rContext.m_mapUnwrapGroups)
    {
        size_t uiFirst = std::numeric_limits<size_t>::max();
        for (const SExportBatch* pBatch : rGroup.m_vBatches)
            uiFirst = std::min(uiFirst, static_cast<size_t>(pBatch - pFirst));
        v.emplace_back(uiFirst, &rGroup);
    }
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SUnwrapGroup*> vGroups;
    vGroups.reserve(v.size());
    for (const auto& [uiFirst, pGroup] : v)
        vGroups.push_back(pGroup);
    return vGroups;
}

SUnwrapGroupKey LightmapGroupKey(const SExportBatch& rBatch)
{
    SUnwrapGroupKey sKey;
    sKey.m_nPass = 0;
    sKey.m_nMaterial = rBatch.m_nMaterial;
    sKey.m_uiClass = static_cast<uint64_t>(static_cast<uint32_t>(rBatch.m_eGeometryType));
    sKey.m_uiInstance =
        rBatch.m_pSceneObject != nullptr
            ? Identity(rBatch.m_pSceneObject)
            : Identity(rBatch.m_pNode) + static_cast<uint64_t>(static_cast<int64_t>(rBatch.m_nPart));
    sKey.m_nSubMaterial = 0;
    sKey.m_nAtlas = 0;
    return sKey;
}

EyeVec2 LightmapRelativeSize(const SUnwrapGroup& rGroup, float fLargestArea)
{
    const EyeVec2 &vMin = rGroup.m_vMin, &vMax = rGroup.m_vMax;
    const bool bSet = vMin.x != FLT_MAX && vMin.y != FLT_MAX && vMax.x != -FLT_MAX && vMax.y != -FLT_MAX;
    if (!bSet || vMin.x > vMax.x || vMin.y > vMax.y)
        return EyeVec2(0.0f, 0.0f);
    const float fWidth = vMax.x - vMin.x, fHeight = vMax.y - vMin.y;
    const float M = std::max(fWidth, fHeight);
    if (!(M >= 1e-5f))
        return EyeVec2(0.0f, 0.0f);
    const float sx = std::sqrt(fWidth / M) + 1.0f, sy = std::sqrt(fHeight / M) + 1.0f;
    const float g = std::sqrt(sx * sy);
    const float a = fLargestArea > 0.0f ? std::pow(rGroup.m_fArea / fLargestArea, 0.25f) : 0.0f;
    const float f = (a + 1.0f) * rGroup.m_fLightmapScalar;
    return EyeVec2(sx / g * f, sy / g * f);
}

EyeVec2 LightmapPackingSize(const SUnwrapGroup& rGroup, float fExponent)
{
    if (rGroup.m_vBatches.empty())
        return EyeVec2(6.0f, 6.0f);
    auto Side = [fExponent](float r) { return std::max(1.0f, std::floor(std::pow(r, fExponent))) + 1.0f; };
    return EyeVec2(Side(rGroup.m_vRelativeSize.x), Side(rGroup.m_vRelativeSize.y));
}

int32_t LightmapStartResolution(int32_t nResolution, size_t uiGroups)
{
    if (uiGroups == 0)
        return nResolution;
    // A resolution of 0 (or less) would never grow by doubling.
    int64_t R = std::max<int64_t>(nResolution, 1);
    const int64_t nNeeded = 2 * static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(uiGroups))));
    while (nNeeded > R)
        R *= 2;
    return static_cast<int32_t>(std::min<int64_t>(R, std::numeric_limits<int32_t>::max()));
}

void CExportContext::GroupBatchesForUnwrap(int32_t& rnResolution)
{
    // 1. The level-0 batches by their lightmap key.
    m_mapUnwrapGroups.clear();
    auto Group = [this](const SExportBatch& rBatch) -> SUnwrapGroup&
    {
        const auto [it, bNew] = m_mapUnwrapGroups.try_emplace(LightmapGroupKey(rBatch));
        if (bNew)
        {
            it->second.m_fScale = 1.0f;
            it->second.m_bUnwrapped = 1;
            it->second.m_fLightmapScalar = 0.0f;
        }
        return it->second;
    };
    for (SExportBatch& rBatch : m_vBatches)
        if (rBatch.m_nLod == 0)
            Group(rBatch).m_vBatches.push_back(&rBatch);

    // 2. Bounds of the texture coordinates, surface area, lightmap scalar; the reference triangle.
    SReferenceTriangle sReference;
    float fLargestArea = 0.0f;
    const std::vector<SUnwrapGroup*> vGroups = LightmapGroupsInBatchOrder(*this);
    for (SUnwrapGroup* pGroup : vGroups)
    {
        SUnwrapGroup& g = *pGroup;
        for (const SExportBatch* pBatch : g.m_vBatches)
        {
            g.m_fLightmapScalar = std::max(g.m_fLightmapScalar, pBatch->m_fLightmapScalar);
            if (pBatch->m_pSkin == nullptr)
                continue;
            const CSkin& s = *pBatch->m_pSkin;
            const bool bSideOffset = UsesSideOffset(*pBatch);
            uint32_t uiFirst = 0, uiEnd = 0;
            TriangleRange(*pBatch, uiFirst, uiEnd);
            double dArea = 0.0;
            for (uint32_t t = uiFirst; t + 3 <= uiEnd; t += 3)
            {
                const uint32_t a = s.m_pIndices[t], b = s.m_pIndices[t + 1], c = s.m_pIndices[t + 2];
                if (a >= s.m_uiNumVertices || b >= s.m_uiNumVertices || c >= s.m_uiNumVertices)
                    continue;
                for (uint32_t i : {a, b, c})
                {
                    const EyeVec2 uv = MeasuredTexCoord(s, i, bSideOffset);
                    g.m_vMin.x = std::min(g.m_vMin.x, uv.x), g.m_vMin.y = std::min(g.m_vMin.y, uv.y);
                    g.m_vMax.x = std::max(g.m_vMax.x, uv.x), g.m_vMax.y = std::max(g.m_vMax.y, uv.y);
                }
                const EyeVec3 &A = s.m_pVertices[a].m_vPosition, &B = s.m_pVertices[b].m_vPosition,
                              &C = s.m_pVertices[c].m_vPosition;
                dArea += 0.5 * static_cast<double>((B - A).Cross(C - A).Length());
                const float fKey = std::max({C.z, B.y, A.x});
                if (sReference.m_pSkin == nullptr || fKey > sReference.m_fKey)
                    sReference = {&s, {a, b, c}, fKey};
            }
            g.m_fArea = std::max(g.m_fArea, static_cast<float>(dArea));
        }
        fLargestArea = std::max(fLargestArea, g.m_fArea);
    }

    // 3. The relative size of every region.
    for (SUnwrapGroup* pGroup : vGroups)
        pGroup->m_vLayoutSize = pGroup->m_vRelativeSize = LightmapRelativeSize(*pGroup, fLargestArea);

    // 4. Packing.
    PackLightmapGroups(*this, rnResolution);

    // 5. and 6. The coordinates of every batch of every level of detail, into the side records and the
    // model's lists.
    std::vector<float>* pCoordinates = m_pModel != nullptr ? &m_pModel->m_vLightmapTriangles : nullptr;
    std::vector<EyeSandboxIcon*>* pOwners =
        m_pModel != nullptr ? &m_pModel->m_vLightmapTriangleOwners : nullptr;
    if (pCoordinates != nullptr)
    {
        pCoordinates->clear();
        pOwners->clear();
    }
    for (SExportBatch& rBatch : m_vBatches)
    {
        const SUnwrapGroup& g = Group(rBatch);
        if (rBatch.m_pSkin == nullptr)
            continue;
        CSkin& s = *rBatch.m_pSkin;
        const bool bSideOffset = g.m_bUnwrapped && UsesSideOffset(rBatch);
        uint32_t uiFirst = 0, uiEnd = 0;
        TriangleRange(rBatch, uiFirst, uiEnd);
        for (uint32_t k = uiFirst; k < uiEnd; ++k)
        {
            const uint32_t i = s.m_pIndices[k];
            EyeVec2 vLightmap(0.0f, 0.0f);
            if (i < s.m_uiNumVertices)
            {
                const EyeVec2 uv = MeasuredTexCoord(s, i, bSideOffset);
                const float fS = InRegion(Fraction(uv.x, g.m_vMin.x, g.m_vMax.x));
                const float fT = InRegion(ScalarCurveT(rBatch, Fraction(uv.y, g.m_vMin.y, g.m_vMax.y)));
                vLightmap = EyeVec2(fS * g.m_vSize.x + g.m_vPosition.x, fT * g.m_vSize.y + g.m_vPosition.y);
                if (s.m_pVertexExtras != nullptr)
                    s.m_pVertexExtras[i].m_vTexCoords2 = vLightmap;
            }
            if (pCoordinates != nullptr)
                pCoordinates->insert(pCoordinates->end(), {vLightmap.x, vLightmap.y});
        }
        if (pCoordinates != nullptr)
        {
            EyeSandboxIcon* pOwner = rBatch.m_pSceneObject != nullptr
                                         ? static_cast<EyeSandboxIcon*>(rBatch.m_pSceneObject)
                                         : static_cast<EyeSandboxIcon*>(rBatch.m_pNode);
            while (pOwners->size() < pCoordinates->size() / 6)
                pOwners->push_back(pOwner);
        }
    }

    // 7. The billboard cards' reference coordinates.
    if (sReference.m_pSkin != nullptr && sReference.m_pSkin->m_pVertexExtras != nullptr)
        for (int k = 0; k < 3; ++k)
            m_avLightmapReferenceUVs[static_cast<size_t>(k)] =
                sReference.m_pSkin->m_pVertexExtras[sReference.m_auiCorners[k]].m_vTexCoords2;
}

namespace
{
// The model's lightmap display lays the model out on a context of its own: a game run of the highest
// level of detail with the default options; the display size is the layout's times the root node's
// display multiplier.
void LayoutModelLightmap(CTreeModel* pModel, int32_t nRequested, int32_t& rnLayout, int32_t& rnDisplay)
{
    rnLayout = rnDisplay = nRequested;
    if (pModel == nullptr)
        return;
    SExportOptions sOptions;
    sOptions.m_bGame = true;
    sOptions.m_eLodMode = 0;
    CExportContext cContext(pModel, sOptions);
    pModel->CollectExportData(cContext);
    cContext.CollectMaterials(nullptr);
    cContext.GroupBatchesForUnwrap(rnLayout);
    rnDisplay = pModel->GetLightmapDisplayMultiplier() * rnLayout;
}

const bool s_bLightmapLayoutRegistered = []()
{
    GetModelServiceFactories().m_pfnLayoutUnwrap = &LayoutModelLightmap;
    return true;
}();
} // namespace
