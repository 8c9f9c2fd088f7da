// The zone sample: a bare trunk with three zones on its lower third, each a disc around the bark in which
// shoots with leaves grow, and moss patches higher up: zones covered by a small domed mesh stored in
// the model file, drawn and exported with the tree, on which leaves lie.

#include "samples/source/MakeZoneSample.h"
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cmath>
#include <cstdio>

namespace
{
// The moss patch: a 5 x 5 grid over [-1, 1] in x and y, domed up to 0.3 in its middle, in the zone's
// plane; added as the embedded mesh asset nMeshId.
bool AddPatchMesh(CTreeModel& rModel, int32_t nMeshId)
{
    CAssets* pAssets = rModel.GetAssets();
    if (pAssets == nullptr)
        return false;
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Moss patch", nMeshId)];
    rMesh.m_bEmbedded = true;
    SMeshData& rLevel = rMesh.m_vLods[0];
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    constexpr int c_nSide = 5;
    for (int j = 0; j < c_nSide; ++j)
        for (int i = 0; i < c_nSide; ++i)
        {
            const float x = -1.0f + 2.0f * static_cast<float>(i) / (c_nSide - 1);
            const float y = -1.0f + 2.0f * static_cast<float>(j) / (c_nSide - 1);
            SMeshVertex v;
            v.m_vPosition = EyeVec3(x, y, 0.3f * std::max(0.0f, 1.0f - 0.5f * (x * x + y * y)));
            EyeVec3 n(0.3f * x, 0.3f * y, 1.0f);
            v.m_vNormal = n * (1.0f / n.Length());
            v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            v.m_vTexCoords = EyeVec2(0.5f * (x + 1.0f), 0.5f * (y + 1.0f));
            v.m_vTexCoords2 = v.m_vTexCoords;
            rLevel.m_vVertices.push_back(v);
            rLevel.m_cExtents.Include(v.m_vPosition);
        }
    for (uint32_t j = 0; j + 1 < c_nSide; ++j)
        for (uint32_t i = 0; i + 1 < c_nSide; ++i)
        {
            const uint32_t a = j * c_nSide + i, b = a + 1, c = a + c_nSide, d = c + 1;
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {a, b, d, a, d, c});
        }
    pAssets->LoadMeshFile(rMesh, -1);
    return !rMesh.m_vLods[0].m_vVertices.empty();
}
} // namespace

bool BuildZoneSample(CTreeModel& rModel, int32_t nWoodMaterial, int32_t nLeafMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pTrunk = AddSampleGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTree == nullptr || pTrunk == nullptr)
        return false;
    SetSampleCurve(pTrunk, "Generation:First", 0.0f);
    SetSampleCurve(pTrunk, "Generation:Last", 0.0f);
    SetSampleCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetSampleCurve(pTrunk, "Spine:Length:Absolute", 12.0f);
    SetSampleCurve(pTrunk, "Skin:Radius:Absolute", 0.5f);
    SetSampleCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);

    // Three zones on the lower third of the trunk, close to the bark.
    CGenerator* pZones = AddSampleGenerator(rModel, "Zone", pTrunk, "Zones");
    if (pZones == nullptr)
        return false;
    SetSampleCurve(pZones, "Generation:Frequency", 3.0f);
    SetSampleCurve(pZones, "Generation:First", 0.1f);
    SetSampleCurve(pZones, "Generation:Last", 0.35f);
    SetSampleCurve(pZones, "Placement:Radius", 0.8f);
    SetSampleCurve(pZones, "Placement:Max distance", 0.1f);

    // Short shoots inside the zones, standing out of the disc, with leaves.
    CGenerator* pShoots = AddSampleGenerator(rModel, "Branch", pZones, "Shoots");
    if (pShoots == nullptr)
        return false;
    SetSampleCurve(pShoots, "Generation:Frequency", 6.0f);
    SetSampleCurve(pShoots, "Spine:Length:Absolute", 1.2f);
    SetSampleCurve(pShoots, "Spine:Length:+ % of parent", 0.0f);
    SetSampleCurve(pShoots, "Skin:Radius:Absolute", 0.04f);
    SetSampleCurve(pShoots, "Skin:Radius:+ % of parent", 0.0f);
    CGenerator* pLeaves = AddSampleGenerator(rModel, "Leaf Mesh", pShoots, "Leaves");
    if (pLeaves == nullptr)
        return false;
    SetSampleCurve(pLeaves, "Generation:Frequency", 5.0f);

    // Moss patches higher up: zones covered by the patch mesh, part of the model, with leaves lying
    // on the mesh and stuck to its surface.
    constexpr int32_t c_nPatchMesh = 1;
    CGenerator* pPatches = AddSampleGenerator(rModel, "Zone", pTrunk, "Moss patches");
    if (pPatches == nullptr || !AddPatchMesh(rModel, c_nPatchMesh))
        return false;
    rModel.RefreshMeshChoices(true, true);
    SetSampleCurve(pPatches, "Generation:Frequency", 2.0f);
    SetSampleCurve(pPatches, "Generation:First", 0.5f);
    SetSampleCurve(pPatches, "Generation:Last", 0.6f);
    // Turned square to the trunk before the distance: the patch lies on the bark, facing away from it.
    SetSampleCurve(pPatches, "Placement:Angle", 0.5f);
    SetSampleCurve(pPatches, "Placement:Max distance", 0.05f);
    // The mesh list's row with the patch (the drop switches meshes on), included in the model.
    pPatches->SetMultiPropertyItemsMatching(0, 0, c_nPatchMesh, 14, true, true);
    for (const char* szFlag : {"Meshes:Enable", "Meshes:Include in model"})
        if (EyeProperty* pFlag = pPatches->FindProperty(szFlag))
            pFlag->SetBool(true);
    if (EyeProperty* pActual = pPatches->FindProperty("Meshes:Use actual size"))
        pActual->SetBool(false);
    SetSampleCurve(pPatches, "Meshes:Size", 1.6f);
    if (EyeProperty* pAdhesion = pPatches->FindProperty("Meshes:Growth:Surface Adhesion"))
        pAdhesion->SetReal(1.0);
    pPatches->EyePropertyContainer::Update();
    CGenerator* pMossLeaves = AddSampleGenerator(rModel, "Leaf Mesh", pPatches, "Moss leaves");
    if (pMossLeaves == nullptr)
        return false;
    SetSampleCurve(pMossLeaves, "Generation:Frequency", 20.0f);
    SetSampleCurve(pMossLeaves, "Leaves:Size", 0.45f);
    return pfnChooseMaterial(pTrunk, "Materials:Branch", nWoodMaterial) &&
           pfnChooseMaterial(pShoots, "Materials:Branch", nWoodMaterial) &&
           pfnChooseMaterial(pLeaves, "Leaves:Type", nLeafMaterial) &&
           pfnChooseMaterial(pPatches, "Meshes:Meshes", nLeafMaterial) &&
           pfnChooseMaterial(pMossLeaves, "Leaves:Type", nLeafMaterial);
}
