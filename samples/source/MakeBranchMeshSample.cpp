// The limb-mesh sample: a trunk whose limbs are spines only, each carrying a modelled limb mesh bent
// along it and welded onto the trunk's bark, with twigs and leaves growing on the mesh surface.

#include "samples/source/MakeBranchMeshSample.h"
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "samples/source/MakeThornMesh.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr float c_fPi = 3.14159265f;

// The limb's radius at height y: a taper from 0.16 to 0.05 with a flare at the base.
float LimbRadius(float y)
{
    const float f = 1.0f - y;
    return 0.05f + 0.11f * f + 0.1f * f * f * f * f;
}

void FillLimbLevel(SMeshData& rLevel, int nSides, int nRings)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_vQuadIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    // Each ring repeats its first vertex so that the texture wraps once around.
    for (int k = 0; k <= nRings; ++k)
    {
        const float y = static_cast<float>(k) / static_cast<float>(nRings);
        const float r = LimbRadius(y);
        const float fSlope =
            (LimbRadius(std::min(y + 0.01f, 1.0f)) - LimbRadius(std::max(y - 0.01f, 0.0f))) / 0.02f;
        for (int i = 0; i <= nSides; ++i)
        {
            const float a = 2.0f * c_fPi * static_cast<float>(i) / static_cast<float>(nSides);
            const EyeVec3 vOut(std::cos(a), 0.0f, std::sin(a));
            SMeshVertex v;
            v.m_vPosition = EyeVec3(r * vOut.x, y, r * vOut.z);
            v.m_vNormal = (vOut - EyeVec3(0.0f, fSlope, 0.0f)).Normalized();
            v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal).Normalized();
            v.m_vTexCoords = EyeVec2(static_cast<float>(i) / static_cast<float>(nSides), 3.0f * y);
            v.m_vTexCoords2 = v.m_vTexCoords;
            rLevel.m_vVertices.push_back(v);
            rLevel.m_cExtents.Include(v.m_vPosition);
        }
    }
    // Counter-clockwise seen from outside.
    AddSampleGridTriangles(rLevel, nSides, nRings);
}

} // namespace

bool AddLimbMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId)
{
    return AddSampleCutoutMesh(rModel, nMeshId, nMaterialId, "Limb",
                               [](SMeshData& rLevel, size_t L)
                               {
                                   const int anSides[3] = {8, 6, 4};
                                   const int anRings[3] = {12, 6, 3};
                                   FillLimbLevel(rLevel, anSides[L], anRings[L]);
                               });
}

bool BuildBranchMeshSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nLimbMaterial,
                           int32_t nLeafMaterial,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    const bool bMesh = AddLimbMesh(rModel, 1, nLimbMaterial);
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pTrunk = AddSampleGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTrunk == nullptr)
        return false;
    SetSampleValue(pTrunk, "Generation:First", 0.0f);
    SetSampleValue(pTrunk, "Generation:Last", 0.0f);
    SetSampleValue(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetSampleValue(pTrunk, "Spine:Length:Absolute", 12.0f);
    SetSampleValue(pTrunk, "Skin:Radius:Absolute", 0.9f);
    SetSampleValue(pTrunk, "Skin:Radius:+ % of parent", 0.0f);

    // The limbs are spines only: the mesh along each is its wood.
    CGenerator* pLimbs = AddSampleGenerator(rModel, "Branch", pTrunk, "Limbs");
    if (pLimbs == nullptr)
        return false;
    SetSampleValue(pLimbs, "Skin:Type", 3.0f);
    SetSampleValue(pLimbs, "Generation:Frequency", 5.0f);
    SetSampleValue(pLimbs, "Generation:First", 0.3f);
    SetSampleValue(pLimbs, "Generation:Last", 0.75f);
    SetSampleValue(pLimbs, "Spine:Orientation:Start angle", 0.3f);
    SetSampleValue(pLimbs, "Spine:Length:Absolute", 0.0f);
    SetSampleValue(pLimbs, "Spine:Length:+ % of parent", 0.45f);
    SetSampleValue(pLimbs, "Skin:Radius:Absolute", 0.05f);
    SetSampleValue(pLimbs, "Skin:Radius:+ % of parent", 0.5f);

    // One limb mesh per limb, as long as the limb, welded onto the trunk where it leaves it: narrower
    // there than the trunk, so that every ray of the weld band finds the bark.
    CGenerator* pMeshes = AddSampleGenerator(rModel, "BranchMesh", pLimbs, "Limb meshes");
    if (pMeshes == nullptr)
        return false;
    SetSampleValue(pMeshes, "Generation:Frequency", 1.0f);
    SetSampleValue(pMeshes, "Deformation:Radial scale", 0.15f);
    SetSampleValue(pMeshes, "Weld:Enabled", 1.0f);
    SetSampleValue(pMeshes, "Weld:Start", 1.2f);
    SetSampleValue(pMeshes, "Weld:Distance", 0.4f);
    SetSampleValue(pMeshes, "Weld:Clearance", 0.15f);

    // Twigs on the mesh surface and leaves on the twigs.
    CGenerator* pTwigs = AddSampleGenerator(rModel, "Branch", pMeshes, "Twigs");
    if (pTwigs == nullptr)
        return false;
    SetSampleValue(pTwigs, "Generation:Frequency", 8.0f);
    SetSampleValue(pTwigs, "Spine:Length:Absolute", 1.6f);
    SetSampleValue(pTwigs, "Spine:Length:+ % of parent", 0.0f);
    SetSampleValue(pTwigs, "Skin:Radius:Absolute", 0.035f);
    SetSampleValue(pTwigs, "Skin:Radius:+ % of parent", 0.0f);
    CGenerator* pLeaves = AddSampleGenerator(rModel, "Leaf Mesh", pTwigs, "Leaves");
    if (pLeaves == nullptr)
        return false;
    SetSampleValue(pLeaves, "Generation:Frequency", 6.0f);
    return bMesh && pfnChooseMaterial(pTrunk, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pLimbs, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pMeshes, "Mesh:Material", nLimbMaterial) &&
           ChooseListMesh(pMeshes, "Mesh:Material", -9) &&
           pfnChooseMaterial(pTwigs, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pLeaves, "Leaves:Type", nLeafMaterial);
}
