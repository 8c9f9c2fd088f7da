// The knotted trunk sample: a stout trunk whose bark swells into knots, and limbs carrying thorn
// meshes as mesh details.

#include "samples/source/MakeKnotSample.h"
#include "samples/source/SampleGenerators.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "samples/source/MakeThornMesh.h"

#include <cstdio>

bool BuildKnotSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nThornMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    // The thorns are the cone mesh of the cactus sample, stored in the model file (mesh id 1).
    const bool bThorn = AddThornMesh(rModel, 1, nThornMaterial);
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pTrunk = AddSampleGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTrunk == nullptr)
        return false;
    SetSampleCurve(pTrunk, "Generation:First", 0.0f);
    SetSampleCurve(pTrunk, "Generation:Last", 0.0f);
    SetSampleCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetSampleCurve(pTrunk, "Spine:Length:Absolute", 14.0f);
    SetSampleCurve(pTrunk, "Skin:Radius:Absolute", 1.6f);
    SetSampleCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);

    CGenerator* pLimbs = AddSampleGenerator(rModel, "Branch", pTrunk, "Limbs");
    if (pLimbs == nullptr)
        return false;
    SetSampleCurve(pLimbs, "Skin:Radius:Absolute", 0.05f);
    SetSampleCurve(pLimbs, "Generation:Frequency", 5.0f);
    SetSampleCurve(pLimbs, "Generation:First", 0.4f);
    SetSampleCurve(pLimbs, "Generation:Last", 0.9f);
    SetSampleCurve(pLimbs, "Spine:Orientation:Start angle", 0.35f);
    SetSampleCurve(pLimbs, "Spine:Length:Absolute", 0.0f);
    SetSampleCurve(pLimbs, "Spine:Length:+ % of parent", 0.35f);
    SetSampleCurve(pLimbs, "Skin:Radius:+ % of parent", 0.6f);

    // Knots on the lower trunk, below the limbs, about half as wide as the trunk is thick.
    CGenerator* pKnots = AddSampleGenerator(rModel, "Knot", pTrunk, "Knots");
    if (pKnots == nullptr)
        return false;
    SetSampleCurve(pKnots, "Generation:Frequency", 7.0f);
    SetSampleCurve(pKnots, "Generation:First", 0.05f);
    SetSampleCurve(pKnots, "Generation:Last", 0.8f);
    SetSampleCurve(pKnots, "Outer:Size", 0.8f);
    // The swelling and its heart are bark too, as the trunk is.
    const bool bKnotMaterials = pfnChooseMaterial(pKnots, "Material:Inner", nBarkMaterial) &&
                                pfnChooseMaterial(pKnots, "Material:Core", nBarkMaterial);

    // Thorns along the limbs.
    CGenerator* pThorns = AddSampleGenerator(rModel, "MeshDetail", pLimbs, "Thorns");
    if (pThorns == nullptr)
        return false;
    SetSampleCurve(pThorns, "Generation:Frequency", 6.0f);
    return bThorn && bKnotMaterials && pfnChooseMaterial(pTrunk, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pLimbs, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pThorns, "Mesh:Material", nThornMaterial) &&
           ChooseListMesh(pThorns, "Mesh:Material", -9);
}
