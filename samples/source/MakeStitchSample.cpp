// The stitched trunk samples. Stitched: a trunk whose upper part is a branch of its own, joined to the trunk
// by a band stitch: the trunk's cut line and the branch's are bridged by a band of rings. StitchStyles: a
// column of ever thinner pieces on a tube mesh, each joined to the one below by a stitch of another style
// (the last one snapping its piece onto the loop it cuts).

#include "samples/source/MakeStitchSample.h"
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "generators/stitch/StitchNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cmath>
#include <cstdio>

namespace
{
// A straight, even surface around the join: the cut lines of trunk and top stay round.
void SetStitchSampleSmooth(CGenerator* pGenerator)
{
    for (const char* szName : {"Displacement:Amount", "Spine:Noise:Early:Amount", "Spine:Noise:Late:Amount",
                               "Segments:Radial: + Relative"})
        SetSampleCurve(pGenerator, szName, 0.0f);
    // As thick along the whole length as at the foot.
    EyeProperty* pRadius = pGenerator->FindProperty("Skin:Radius:Absolute");
    if (pRadius != nullptr && pRadius->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pRadius);
        pCurve->GetProfileSpline().SetPreset(1);
        pCurve->NotifyChanged();
        pGenerator->EyePropertyContainer::Update();
    }
}
} // namespace

bool BuildStitchSample(CTreeModel& rModel, int32_t nBarkMaterial,
                       bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pTrunk = AddSampleGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTrunk == nullptr)
        return false;
    SetSampleCurve(pTrunk, "Generation:First", 0.0f);
    SetSampleCurve(pTrunk, "Generation:Last", 0.0f);
    SetSampleCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetSampleCurve(pTrunk, "Spine:Length:Absolute", 8.0f);
    SetSampleCurve(pTrunk, "Skin:Radius:Absolute", 1.0f);
    SetSampleCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);
    SetSampleCurve(pTrunk, "Segments:Radial:Absolute", 24.0f);
    SetStitchSampleSmooth(pTrunk);

    // The stitch sits three quarters up the trunk; the band reaches up half the trunk's radius there.
    CGenerator* pStitches = AddSampleGenerator(rModel, "Stitch", pTrunk, "Stitches");
    if (pStitches == nullptr)
        return false;
    SetSampleInt(pStitches, "Settings:Style", 1);
    SetSampleCurve(pStitches, "Blend Region:Height", 0.8f);
    SetSampleCurve(pStitches, "Band Region:Geometry:Segments", 4.0f);

    // The top carries on along the stitch, thinner than the trunk at the join.
    CGenerator* pTop = AddSampleGenerator(rModel, "Branch", pStitches, "Top");
    if (pTop == nullptr)
        return false;
    SetSampleCurve(pTop, "Spine:Orientation:Start angle", 0.5f);
    SetSampleCurve(pTop, "Spine:Length:Absolute", 5.0f);
    SetSampleCurve(pTop, "Spine:Length:+ % of parent", 0.0f);
    SetSampleCurve(pTop, "Skin:Radius:Absolute", 0.6f);
    SetSampleCurve(pTop, "Skin:Radius:+ % of parent", 0.0f);
    SetSampleCurve(pTop, "Segments:Radial:Absolute", 16.0f);
    SetStitchSampleSmooth(pTop);
    // The band is drawn in the bark too.
    return pfnChooseMaterial(pStitches, "Band Region:Band Material:Material", nBarkMaterial) &&
           pfnChooseMaterial(pTrunk, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pTop, "Materials:Branch", nBarkMaterial);
}

namespace
{
// A round tube along z from 0 to 9 of radius 1, rings every 0.6 (a stitch three quarters up falls between
// two of them), the texture once round and three times along.
void FillStitchTube(SMeshData& rLevel)
{
    constexpr int c_nSides = 24;
    constexpr int c_nRings = 15;
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    for (int k = 0; k <= c_nRings; ++k)
    {
        const float t = static_cast<float>(k) / static_cast<float>(c_nRings);
        for (int i = 0; i <= c_nSides; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i % c_nSides) / static_cast<float>(c_nSides);
            SMeshVertex v;
            v.m_vPosition = EyeVec3(std::cos(a), std::sin(a), 9.0f * t);
            v.m_vNormal = EyeVec3(std::cos(a), std::sin(a), 0.0f);
            v.m_vBinormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal);
            v.m_vTexCoords = EyeVec2(static_cast<float>(i) / static_cast<float>(c_nSides), 3.0f * t);
            v.m_vTexCoords2 = v.m_vTexCoords;
            rLevel.m_vVertices.push_back(v);
            rLevel.m_cExtents.Include(v.m_vPosition);
        }
    }
    const uint32_t w = c_nSides + 1;
    for (uint32_t k = 0; k < static_cast<uint32_t>(c_nRings); ++k)
        for (uint32_t i = 0; i < static_cast<uint32_t>(c_nSides); ++i)
        {
            const uint32_t a = k * w + i, b = a + 1;
            // Counter-clockwise seen from outside.
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {a, b, b + w, a, b + w, a + w});
        }
}
} // namespace

bool BuildStitchStylesSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nTubeMaterial,
                             int32_t nTubeMesh,
                             bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    // The foot: a tube mesh standing for a trunk, in the tube material whose cut-out is the tube.
    CAssets* pAssets = rModel.GetAssets();
    CAssets::SMaterial* pTubeMaterial = pAssets != nullptr ? pAssets->GetMaterial(nTubeMaterial) : nullptr;
    if (pTubeMaterial == nullptr)
        return false;
    pTubeMaterial->m_nCutoutMeshID = nTubeMesh;
    CAssets::SMesh& rTube = pAssets->GetMeshes()[pAssets->AddMesh("Tube", nTubeMesh)];
    rTube.m_bEmbedded = true;
    rTube.m_vLods.resize(1);
    FillStitchTube(rTube.m_vLods[0]);
    pAssets->LoadMeshFile(rTube, -1);
    rModel.RefreshMaterialChoices(true, true);
    CGenerator* pFoot = AddSampleGenerator(rModel, "BranchMesh", rModel.FindTreeGenerator(), "Foot");
    if (pFoot == nullptr || !pfnChooseMaterial(pFoot, "Mesh:Material", nTubeMaterial))
        return false;
    SetSampleCurve(pFoot, "Generation:First", 0.0f);
    SetSampleCurve(pFoot, "Generation:Last", 0.0f);

    // Up the column: bake, band, wrap, cut and snapping stitches, each under the piece below and carrying
    // the next, thinner piece.
    struct SJoin
    {
        const char* szStitch;
        int32_t nStyle;
        const char* szPiece;
        float fRadius;
    };
    const SJoin aJoins[] = {
        {"Bake", 5, "Piece 1", 0.8f},
        {"Band", 1, "Piece 2", 0.62f},
        {"Wrap", 0, "Piece 3", 0.48f},
        {"Cut", 2, "Piece 4", 0.37f},
        {"Snap", CStitchNode::eStyleSnapToLoop, "Top", 0.29f},
    };
    CGenerator* pBelow = pFoot;
    for (const SJoin& r : aJoins)
    {
        CGenerator* pStitch = AddSampleGenerator(rModel, "Stitch", pBelow, r.szStitch);
        if (pStitch == nullptr)
            return false;
        SetSampleInt(pStitch, "Settings:Style", r.nStyle);
        SetSampleCurve(pStitch, "Blend Region:Height", 0.8f);
        CGenerator* pPiece = AddSampleGenerator(rModel, "Branch", pStitch, r.szPiece);
        if (pPiece == nullptr)
            return false;
        SetSampleCurve(pPiece, "Spine:Orientation:Start angle", 0.5f);
        SetSampleCurve(pPiece, "Spine:Length:Absolute", 6.0f);
        SetSampleCurve(pPiece, "Spine:Length:+ % of parent", 0.0f);
        SetSampleCurve(pPiece, "Skin:Radius:Absolute", r.fRadius);
        SetSampleCurve(pPiece, "Skin:Radius:+ % of parent", 0.0f);
        SetSampleCurve(pPiece, "Segments:Radial:Absolute", 16.0f);
        // The texture once round, so that a bake maps the piece's U onto one turn.
        SetSampleCurve(pPiece, "UV Mapping:U:Absolute", 1.0f);
        SetSampleCurve(pPiece, "UV Mapping:U:+ Relative", 0.0f);
        SetStitchSampleSmooth(pPiece);
        if (r.nStyle == 1 && !pfnChooseMaterial(pStitch, "Band Region:Band Material:Material", nBarkMaterial))
            return false;
        if (!pfnChooseMaterial(pPiece, "Materials:Branch", nBarkMaterial))
            return false;
        pBelow = pPiece;
    }
    return true;
}
