// The billboard in the export: its material under id 9999 and the "Billboard" object holding one flat
// card per view, appended as the last child of the export's root object.

#include "export/billboard/Billboard.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"

#include <algorithm>
#include <cmath>

// Turns rendered billboard views into export geometry and registers the material that shows them.
// AddBillboardsToExport has the images rendered first, because that step also fills the card
// outlines, then stores the material and passes the views on to AddBillboardCards. The cards refer
// to their material by id alone, and their lightmap coordinates blend three reference points held
// in the export context. The views are used up on the way: they are cleared once their cards are
// built or the export is cancelled.
int GetBillboardSideViewCount(const SExportOptions& sOptions)
{
    std::vector<SBillboardView> vViews;
    // Running the real setup keeps the count in step with the views that are rendered.
    SetUpBillboardViews(sOptions, vViews);
    return static_cast<int>(std::count_if(vViews.begin(), vViews.end(),
                                          [](const SBillboardView& v) { return v.m_bTopDown == 0; }));
}

namespace
{
// Must equal the id GenerateBillboardImages gives the material, since the polygons are filed under
// this number.
constexpr int32_t c_nBillboardMaterial = 9999;

// Per view, the weights (a, b, c) of the three reference lightmap coordinates at the card corners
// (u, v) = (0, 0), (1, 0), (1, 1), (0, 1).
const float c_aafCornerWeights[12][4][3] = {
    {{0.989583f, 0.005208f, 0.005208f}, {0.752083f, 0.242708f, 0.005208f}, {0.672917f, 0.163542f, 0.163542f}, {0.752083f, 0.005208f, 0.242708f}},
    {{0.742708f, 0.252083f, 0.005208f}, {0.505208f, 0.489583f, 0.005208f}, {0.505208f, 0.252083f, 0.242708f}, {0.663542f, 0.172917f, 0.163542f}},
    {{0.742708f, 0.005208f, 0.252083f}, {0.663542f, 0.163542f, 0.172917f}, {0.505208f, 0.242708f, 0.252083f}, {0.505208f, 0.005208f, 0.489583f}},
    {{0.489583f, 0.505208f, 0.005208f}, {0.252083f, 0.742708f, 0.005208f}, {0.172917f, 0.663542f, 0.163542f}, {0.252083f, 0.505208f, 0.242708f}},
    {{0.242708f, 0.752083f, 0.005208f}, {0.005208f, 0.989583f, 0.005208f}, {0.005208f, 0.752083f, 0.242708f}, {0.163542f, 0.672917f, 0.163542f}},
    {{0.242708f, 0.505208f, 0.252083f}, {0.163542f, 0.663542f, 0.172917f}, {0.005208f, 0.742708f, 0.252083f}, {0.005208f, 0.505208f, 0.489583f}},
    {{0.489583f, 0.005208f, 0.505208f}, {0.252083f, 0.242708f, 0.505208f}, {0.172917f, 0.163542f, 0.663542f}, {0.252083f, 0.005208f, 0.742708f}},
    {{0.242708f, 0.252083f, 0.505208f}, {0.005208f, 0.489583f, 0.505208f}, {0.005208f, 0.252083f, 0.742708f}, {0.163542f, 0.172917f, 0.663542f}},
    {{0.242708f, 0.005208f, 0.752083f}, {0.163542f, 0.163542f, 0.672917f}, {0.005208f, 0.242708f, 0.752083f}, {0.005208f, 0.005208f, 0.989583f}},
    {{0.494792f, 0.494792f, 0.010417f}, {0.257292f, 0.494792f, 0.247917f}, {0.336458f, 0.336458f, 0.327083f}, {0.494792f, 0.257292f, 0.247917f}},
    {{0.247917f, 0.494792f, 0.257292f}, {0.010417f, 0.494792f, 0.494792f}, {0.247917f, 0.257292f, 0.494792f}, {0.327083f, 0.336458f, 0.336458f}},
    {{0.494792f, 0.247917f, 0.257292f}, {0.336458f, 0.327083f, 0.336458f}, {0.257292f, 0.247917f, 0.494792f}, {0.494792f, 0.010417f, 0.494792f}},
};

// The lightmap coordinate of card point (u, v) of view i; false for a view past the weight table.
bool CardLightmapUV(const CExportContext& rContext, size_t i, float u, float v, EyeVec2& rUV)
{
    // Tested before the table is indexed; rUV is left untouched on failure.
    if (i >= 12)
        return false;
    const float(*w)[3] = c_aafCornerWeights[i];
    float afWeights[3];
    for (int k = 0; k < 3; ++k)
    {
        // Bilinear blend: along u on the bottom and top edges, then along v between them. The
        // weights of a corner add up to about 1, and so do the blended ones. The middle of view 0
        // (0.5, 0.5) gives about 0.792, 0.104 and 0.104.
        const float fBottom = w[0][k] + (w[1][k] - w[0][k]) * u;
        const float fTop = w[3][k] + (w[2][k] - w[3][k]) * u;
        afWeights[k] = fBottom + (fTop - fBottom) * v;
    }
    const auto& P = rContext.m_avLightmapReferenceUVs;
    rUV = P[0] * afWeights[0] + P[1] * afWeights[1] + P[2] * afWeights[2];
    return true;
}
} // namespace

std::string BillboardBaseName(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    const std::string strName = uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
    // The folder is cut off first, so its dots do not count, and only the last extension goes:
    // "my.trees/oak.v2.fbx" gives "oak.v2". A name without a dot stays whole.
    const size_t uiDot = strName.rfind('.');
    return uiDot == std::string::npos ? strName : strName.substr(0, uiDot);
}

void AddBillboardCards(CExportContext& rContext, std::vector<SBillboardView>& vViews)
{
    const SExportOptions& o = rContext.m_sOptions;
    // Each flipped axis mirrors the geometry and reverses the triangle winding, so two flips
    // cancel out and only an odd number matters.
    const bool bOddFlips = ((o.m_bTransformFlipX ? 1 : 0) + (o.m_bTransformFlipY ? 1 : 0) +
                            (o.m_bTransformFlipZ ? 1 : 0)) % 2 == 1;
    SExportHierarchy* pObject = new SExportHierarchy;
    pObject->m_strName = "Billboard";
    pObject->m_nEngineGroup = 4;
    // The objects were numbered when the tree was finished: the cards take the next free number, so
    // that no two written objects share one.
    pObject->m_nId = rContext.m_nNumObjects;
    rContext.m_sRoot.m_vChildren.push_back(pObject);
    std::vector<SExportPolygon>& vPolygons = pObject->m_mapPolygons[c_nBillboardMaterial];

    for (size_t i = 0; i < vViews.size(); ++i)
    {
        SBillboardView& rView = vViews[i];
        // A zero direction has no unit length to be scaled to and stays zero.
        if (rView.m_vDirection.Length() != 0.0f)
            rView.m_vDirection = rView.m_vDirection.Normalized();
        const float* r = rView.m_vAtlasRect;
        // Outline indices count from 0 in each view; with 8 vertices already stored, index 2 of
        // the next card becomes 10.
        const uint32_t uiBase = static_cast<uint32_t>(pObject->m_vVertices.size());
        for (const EyeVec2& p : rView.m_vOutline)
        {
            SExportVertex v;
            // Outline points run from 0 to 1 and the centre is at 0.5: on a card 4 wide, p.x =
            // 0.25 lies 1 unit to the left of the centre.
            v.m_vPosition = rView.m_vCenter + rView.m_vRight * ((p.x - 0.5f) * rView.m_fWidth) +
                            rView.m_vUp * ((p.y - 0.5f) * rView.m_fHeight);
            // The view was rendered looking along its direction, so the normal points back to the
            // camera.
            v.m_vNormal = -rView.m_vDirection;
            v.m_vBinormal = rView.m_vUp;
            v.m_vTangent = rView.m_vRight;
            v.m_fAmbientOcclusion = 1.0f;
            // With the picture rectangle (0.5, 0, 0.25, 0.5), the card's middle maps to (0.625,
            // 0.25); a V flip makes that (0.625, 0.75).
            v.m_vTexCoord = EyeVec2(r[0] + p.x * r[2], r[1] + p.y * r[3]);
            if (o.m_bTextureFlipV)
                v.m_vTexCoord.y = 1.0f - v.m_vTexCoord.y;
            EyeVec2 vLightmap;
            if (o.m_eLodMode != 3 && CardLightmapUV(rContext, i, p.x, p.y, vLightmap))
            {
                // Flipped separately here, because the fallback below copies a picture coordinate
                // that has been flipped already.
                if (o.m_bTextureFlipV)
                    vLightmap.y = 1.0f - vLightmap.y;
                v.m_vLightmapUV = vLightmap;
            }
            else
            {
                // Billboard-only exports, and views past the weight table, light the card by its picture.
                v.m_vLightmapUV = v.m_vTexCoord;
            }
            v.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
            v.m_fColorAlpha = 1.0f;
            pObject->m_vVertices.push_back(v);
            pObject->m_sBounds.Include(v.m_vPosition);
            pObject->m_sSubtreeBounds.Include(v.m_vPosition);
        }
        const std::vector<int32_t>& vIndices = rView.m_vOutlineIndices;
        // Written as t + 2 < size, the test also holds for an empty list, where size - 2 would
        // wrap around.
        for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
        {
            const uint32_t i0 = uiBase + static_cast<uint32_t>(vIndices[t]);
            const uint32_t i1 = uiBase + static_cast<uint32_t>(vIndices[t + 1]);
            const uint32_t i2 = uiBase + static_cast<uint32_t>(vIndices[t + 2]);
            SExportPolygon sPolygon;
            // The first two corners are swapped from the outline's order unless the flips are odd,
            // when that order is kept.
            const uint32_t auiCorners[3] = {bOddFlips ? i0 : i1, bOddFlips ? i1 : i0, i2};
            // Points and vertices share one numbering, as every card vertex has its own position.
            for (int k = 0; k < 3; ++k)
                sPolygon.m_anPoints[k] = sPolygon.m_anVertices[k] = auiCorners[k];
            vPolygons.push_back(sPolygon);
            ++pObject->m_nNumTriangles;
            ++pObject->m_nNumPolygons;
        }
    }
    pObject->m_vIndices.resize(pObject->m_vVertices.size());
    for (size_t i = 0; i < pObject->m_vIndices.size(); ++i)
        pObject->m_vIndices[i] = static_cast<uint32_t>(i);
    ClearBillboardViews(vViews);
}

void AddBillboardsToExport(CExportContext& rContext, const std::string& strBaseName, const std::vector<int>& vMaps)
{
    std::vector<SBillboardView> vViews;
    CAssets::SMaterial sMaterial;
    // Rendering puts the opacity map first and may empty the list, so it works on a copy.
    std::vector<int> vMapsCopy = vMaps;
    GenerateBillboardImages(rContext, strBaseName, vMapsCopy, sMaterial, vViews);
    // Emptiness is the test for every failure: an early cancel, no geometry, no OpenGL context or
    // a failed shader build all end with no views.
    if (vViews.empty())
        return;
    // The material is named for the export already ("<base>_Billboard_Mat"): it keeps that name.
    SExportMaterial& rStored = rContext.m_mapMaterials[c_nBillboardMaterial];
    rStored = SExportMaterial(sMaterial);
    rStored.m_bExportNamed = true;
    for (int i = 0; i < CAssets::eMapCount; ++i)
        rStored.m_astrSourceFiles[static_cast<size_t>(i)] = rStored.m_aMaps[i].m_strTexFilename;
    // Points at the stored entry, not at the local material, which is gone after this call.
    rContext.m_mapMaterialsByName[rStored.m_strName] = &rStored;
    // A cancel between two maps ends the rendering early but leaves the fitted views in place,
    // perhaps without outlines, so the check above does not catch it.
    if (CExportManager::Instance()->CheckCancel())
    {
        ClearBillboardViews(vViews);
        return;
    }
    AddBillboardCards(rContext, vViews);
}
