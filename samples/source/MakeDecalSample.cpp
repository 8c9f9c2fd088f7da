// The decal sample: the trunk, limb meshes, twigs and leaves of the limb-mesh sample, with ivy leaves
// pressed onto the bark of the trunk and of the limb meshes as decals that follow its curve.

#include "samples/source/MakeDecalSample.h"
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "samples/source/MakeBranchMeshSample.h"
#include "samples/source/MakeThornMesh.h"

#include <cstdio>

namespace
{
// A flat nColumns x nRows grid over -0.25..0.25 x -0.5..0.5 in the xz plane, facing +y: the leaf picture
// stands along z.
void FillPatchLevel(SMeshData& rLevel, int nColumns, int nRows)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_vQuadIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    for (int k = 0; k <= nRows; ++k)
        for (int i = 0; i <= nColumns; ++i)
        {
            const float u = static_cast<float>(i) / static_cast<float>(nColumns);
            const float v = static_cast<float>(k) / static_cast<float>(nRows);
            SMeshVertex s;
            s.m_vPosition = EyeVec3(0.5f * u - 0.25f, 0.0f, v - 0.5f);
            s.m_vNormal = EyeVec3(0.0f, 1.0f, 0.0f);
            s.m_vBinormal = EyeVec3(0.0f, 0.0f, 1.0f);
            s.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            s.m_vTexCoords = EyeVec2(u, v);
            s.m_vTexCoords2 = s.m_vTexCoords;
            rLevel.m_vVertices.push_back(s);
            rLevel.m_cExtents.Include(s.m_vPosition);
        }
    // Counter-clockwise seen from +y.
    AddSampleGridTriangles(rLevel, nColumns, nRows);
}

} // namespace

bool AddDecalPatchMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId)
{
    return AddSampleCutoutMesh(rModel, nMeshId, nMaterialId, "Ivy patch",
                               [](SMeshData& rLevel, size_t L)
                               {
                                   const int anColumns[3] = {6, 3, 1};
                                   const int anRows[3] = {12, 6, 2};
                                   FillPatchLevel(rLevel, anColumns[L], anRows[L]);
                               });
}

bool BuildDecalSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nLimbMaterial, int32_t nLeafMaterial,
                      int32_t nIvyMaterial,
                      bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    if (!BuildBranchMeshSample(rModel, nBarkMaterial, nLimbMaterial, nLeafMaterial, pfnChooseMaterial))
        return false;
    const bool bMesh = AddDecalPatchMesh(rModel, 2, nIvyMaterial);
    CGenerator* pTrunk = FindSampleGenerator(rModel, "Trunk");
    CGenerator* pLimbMeshes = FindSampleGenerator(rModel, "Limb meshes");

    // Ivy leaves climbing the lower trunk, each turned a little its own way.
    CGenerator* pOnTrunk = AddSampleGenerator(rModel, "Decal", pTrunk, "Ivy on the trunk");
    if (pOnTrunk == nullptr)
        return false;
    SetSampleCurve(pOnTrunk, "Generation:Frequency", 40.0f, 0.0f);
    SetSampleCurve(pOnTrunk, "Generation:First", 0.02f, 0.0f);
    SetSampleCurve(pOnTrunk, "Generation:Last", 0.45f, 0.0f);
    SetSampleCurve(pOnTrunk, "Mesh:Scale:Absolute", 0.9f, 0.25f);
    SetSampleCurve(pOnTrunk, "Decal:Orientation", 0.5f, 0.15f);

    // A few small leaves on each limb mesh.
    CGenerator* pOnLimbs = AddSampleGenerator(rModel, "Decal", pLimbMeshes, "Ivy on the limbs");
    if (pOnLimbs == nullptr)
        return false;
    SetSampleCurve(pOnLimbs, "Generation:Frequency", 4.0f, 0.0f);
    SetSampleCurve(pOnLimbs, "Mesh:Scale:Absolute", 0.07f, 0.01f);
    SetSampleCurve(pOnLimbs, "Decal:Orientation", 0.0f, 0.5f);
    return bMesh && pfnChooseMaterial(pOnTrunk, "Mesh:Material", nIvyMaterial) &&
           ChooseListMesh(pOnTrunk, "Mesh:Material", -9) &&
           pfnChooseMaterial(pOnLimbs, "Mesh:Material", nIvyMaterial) &&
           ChooseListMesh(pOnLimbs, "Mesh:Material", -9);
}
