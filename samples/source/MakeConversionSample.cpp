// The scanned trunk sample: the lower part of a trunk is a modelled trunk piece (a mesh asset of ridged,
// flaring bark, as a scan would give), carried by a mesh generator on a spine; a mesh converter captures
// a length of it and converts it into the procedural trunk that carries on above, in the bark baked from
// that capture.

#include "samples/source/MakeConversionSample.h"
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "generators/conversion/ConversionToolsNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "samples/source/MakeThornMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr float c_fPi = 3.14159265f;

// The piece's radius at height y (0 to 1) and angle a: ridges of bark round it, a wider foot.
float PieceRadius(float y, float a)
{
    const float fFoot = 0.25f * std::pow(1.0f - y, 6.0f);
    const float fRidges = 0.035f * std::sin(11.0f * a + 4.0f * y) + 0.02f * std::sin(27.0f * a - 9.0f * y);
    return 0.5f * (1.0f + fFoot + fRidges);
}

void FillPieceLevel(SMeshData& rLevel, int nSides, int nRings)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_vQuadIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    // Each ring repeats its first vertex so that the texture wraps once around.
    for (int k = 0; k <= nRings; ++k)
    {
        const float y = static_cast<float>(k) / static_cast<float>(nRings);
        for (int i = 0; i <= nSides; ++i)
        {
            const float a = 2.0f * c_fPi * static_cast<float>(i) / static_cast<float>(nSides);
            const EyeVec3 vOut(std::cos(a), 0.0f, std::sin(a));
            const float r = PieceRadius(y, a);
            // The normal from the neighbouring points round and up the surface.
            const float e = 0.01f;
            const EyeVec3 vRound = EyeVec3(std::cos(a + e), 0.0f, std::sin(a + e)) * PieceRadius(y, a + e) -
                                   EyeVec3(std::cos(a - e), 0.0f, std::sin(a - e)) * PieceRadius(y, a - e);
            const float yUp = std::min(y + e, 1.0f), yDown = std::max(y - e, 0.0f);
            const EyeVec3 vUp = vOut * PieceRadius(yUp, a) + EyeVec3(0.0f, yUp, 0.0f) -
                                (vOut * PieceRadius(yDown, a) + EyeVec3(0.0f, yDown, 0.0f));
            SMeshVertex v;
            v.m_vPosition = EyeVec3(r * vOut.x, y, r * vOut.z);
            v.m_vNormal = vUp.Cross(vRound).Normalized();
            v.m_vBinormal = vUp.Normalized();
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal).Normalized();
            v.m_vTexCoords = EyeVec2(static_cast<float>(i) / static_cast<float>(nSides), 2.0f * y);
            v.m_vTexCoords2 = v.m_vTexCoords;
            rLevel.m_vVertices.push_back(v);
            rLevel.m_cExtents.Include(v.m_vPosition);
        }
    }
    // Counter-clockwise seen from outside.
    AddSampleGridTriangles(rLevel, nSides, nRings);
}

bool AddTrunkPieceMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId)
{
    return AddSampleCutoutMesh(rModel, nMeshId, nMaterialId, "Trunk piece",
                               [](SMeshData& rLevel, size_t L)
                               {
                                   const int anSides[3] = {48, 24, 12};
                                   const int anRings[3] = {32, 16, 8};
                                   FillPieceLevel(rLevel, anSides[L], anRings[L]);
                               });
}
} // namespace

bool BuildConversionSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nMeshId,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t),
                           const std::string& strMapFile, const TRunConverterAction& fnWithProgram)
{
    const bool bMesh = AddTrunkPieceMesh(rModel, nMeshId, nBarkMaterial);
    CGenerator* pTree = rModel.FindTreeGenerator();
    // The spine the piece is bent along: straight up, no skin of its own.
    CGenerator* pSpine = AddSampleGenerator(rModel, "Branch", pTree, "Scan spine");
    if (pSpine == nullptr)
        return false;
    SetSampleValue(pSpine, "Skin:Type", 3.0f);
    SetSampleValue(pSpine, "Generation:First", 0.0f);
    SetSampleValue(pSpine, "Generation:Last", 0.0f);
    SetSampleValue(pSpine, "Spine:Orientation:Start angle", 0.5f);
    SetSampleValue(pSpine, "Spine:Length:Absolute", 4.0f);
    SetSampleValue(pSpine, "Skin:Radius:Absolute", 1.0f);
    SetSampleValue(pSpine, "Skin:Radius:+ % of parent", 0.0f);
    for (const char* szName : {"Spine:Noise:Early:Amount", "Spine:Noise:Late:Amount"})
        SetSampleValue(pSpine, szName, 0.0f);

    CGenerator* pPiece = AddSampleGenerator(rModel, "BranchMesh", pSpine, "Scanned trunk");
    if (pPiece == nullptr)
        return false;
    SetSampleValue(pPiece, "Generation:Frequency", 1.0f);
    SetSampleValue(pPiece, "Deformation:Radial scale", 0.22f);
    CGenerator* pConverters = AddSampleGenerator(rModel, "Conversion-Tools", pPiece, "Converter");
    if (pConverters == nullptr)
        return false;
    const bool bMaterials = pfnChooseMaterial(pSpine, "Materials:Branch", nBarkMaterial) &&
                            pfnChooseMaterial(pPiece, "Mesh:Material", nBarkMaterial) &&
                            ChooseListMesh(pPiece, "Mesh:Material", -9);

    // The converter's region: the middle of the piece, above the foot.
    rModel.MarkAllDirty();
    rModel.ComputeModel();
    auto* pConverter = pConverters->GetNodes().size() == 1
                           ? static_cast<CConversionToolsNode*>(pConverters->GetNodes().front())
                           : nullptr;
    CNode* pMesh = pPiece->GetNodes().size() == 1 ? pPiece->GetNodes().front() : nullptr;
    if (pConverter == nullptr || pMesh == nullptr)
    {
        std::printf("<grovix error> The scanned trunk has no converter on a mesh.\n");
        return false;
    }
    const EyeBounds cBox = pMesh->GetBoundingBox();
    const EyeVec3 vCentre = cBox.GetCenter();
    const float fHeight = cBox.GetSize().z;
    pConverter->SetRegionPointWorld(CConversionToolsNode::ePointBottom,
                                    EyeVec3(vCentre.x, vCentre.y, cBox.vMin.z + 0.35f * fHeight));
    pConverter->SetRegionPointWorld(CConversionToolsNode::ePointTop,
                                    EyeVec3(vCentre.x, vCentre.y, cBox.vMin.z + 0.85f * fHeight));
    rModel.ComputeModel();
    if (!pConverter->m_bValidPosition || pConverter->m_TilingSkin.m_uiNumVertices == 0)
    {
        std::printf("<grovix error> The scanned trunk's converter captured nothing.\n");
        return false;
    }

    // The trunk above the piece, made as a user makes it: "Convert to trunk..." bakes the region's maps
    // (the smallest, which the sample ships), makes the material from them and adds a trunk generator of
    // the internal template, sized by the region and wearing that material. The new trunk is then linked
    // on at the tip of the spine, where the piece ends, and carries on along it.
    SetSampleValue(pConverters, "Actions:Settings:Resolution", 0.0f);
    rModel.ComputeModel();
    const size_t nGenerators = rModel.m_vGenerators.size();
    const bool bConverted = fnWithProgram(
        [&]()
        {
            if (pConverters->GetNodes().size() != 1)
                return false;
            static_cast<CConversionToolsNode*>(pConverters->GetNodes().front())->ConvertToTrunk(strMapFile);
            return rModel.m_vGenerators.size() == nGenerators + 1;
        });
    if (!bConverted)
    {
        std::printf("<grovix error> The scanned trunk's converter made no trunk.\n");
        return false;
    }
    CGenerator* pTop = rModel.m_vGenerators.back();
    rModel.SetAllSelected(false, true);
    pTop->SetName("Converted trunk");
    if (rModel.CreateLink(pSpine, pTop) == nullptr)
        return false;
    SetSampleValue(pTop, "Generation:Frequency", 1.0f);
    SetSampleValue(pTop, "Generation:First", 1.0f);
    SetSampleValue(pTop, "Generation:Last", 1.0f);
    SetSampleValue(pTop, "Spine:Orientation:Start angle", 0.0f);
    SetSampleValue(pTop, "Segments:Radial:Absolute", 24.0f);
    rModel.RebuildGeneratorOrder();
    rModel.ComputeModel();
    return bMesh && bMaterials;
}
