// The subdivision-branch sample: a cage generator above a trunk of subdivision branches, with limbs
// of subdivision branches on the trunk. Each limb opens a hole in the trunk's control cage and joins
// it, so the cage refines trunk and limbs into one smooth surface without seams.

#include "samples/source/MakeSubDivSample.h"
#include "samples/source/SampleGenerators.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

bool BuildSubDivSample(CTreeModel& rModel, int32_t nBarkMaterial,
                       bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    if (pTree == nullptr)
        return false;
    // The cage refines every subdivision branch below it twice, with a little relaxation.
    CGenerator* pCage = AddSampleGenerator(rModel, "Cage", pTree, "Cage");
    if (pCage == nullptr)
        return false;
    SetSampleInt(pCage, "Subdivision:Level", 2);
    SetSampleCurve(pCage, "Subdivision:Relax", 0.25f);

    // An upright trunk in the middle of the ground disk, tapering, with a gentle sway.
    CGenerator* pTrunk = AddSampleGenerator(rModel, "SubDiv", pCage, "Trunk");
    if (pTrunk == nullptr)
        return false;
    SetSampleCurve(pTrunk, "Generation:First", 0.0f);
    SetSampleCurve(pTrunk, "Generation:Last", 0.0f);
    SetSampleCurve(pTrunk, "Spine:Length", 14.0f);
    SetSampleCurve(pTrunk, "Branch:Absolute radius", 1.1f);
    SetSampleProfileLine(pTrunk, "Branch:Absolute radius", 1.0f, 0.3f);
    SetSampleCurve(pTrunk, "Segments:Radial", 10.0f);
    SetSampleCurve(pTrunk, "Segments:Absolute length", 16.0f);
    SetSampleCurve(pTrunk, "Spine:Perturbance:Disturbance", 0.05f);
    SetSampleCurve(pTrunk, "Branch:Flares:Number", 4.0f);
    SetSampleCurve(pTrunk, "Branch:Flares:Length", 0.6f);
    SetSampleCurve(pTrunk, "Cap:Border", 0.1f);

    // Limbs leave the upper trunk, each joined into the trunk's surface.
    CGenerator* pLimbs = AddSampleGenerator(rModel, "SubDiv", pTrunk, "Limbs");
    if (pLimbs == nullptr)
        return false;
    SetSampleCurve(pLimbs, "Generation:Frequency", 5.0f);
    SetSampleCurve(pLimbs, "Generation:First", 0.4f);
    SetSampleCurve(pLimbs, "Generation:Last", 0.85f);
    SetSampleCurve(pLimbs, "Spine:Start angle", 0.28f);
    SetSampleInt(pLimbs, "Spine:Length style", 1);
    SetSampleCurve(pLimbs, "Spine:Length %", 0.5f);
    SetSampleInt(pLimbs, "Branch:Radius style", 1);
    SetSampleCurve(pLimbs, "Branch:Relative radius", 0.7f);
    SetSampleProfileLine(pLimbs, "Branch:Relative radius", 1.0f, 0.35f);
    SetSampleCurve(pLimbs, "Segments:Radial", 8.0f);
    SetSampleCurve(pLimbs, "Segments:Absolute length", 10.0f);
    SetSampleCurve(pLimbs, "Spine:Perturbance:Disturbance", 0.1f);
    return pfnChooseMaterial(pTrunk, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pTrunk, "Materials:Cap", nBarkMaterial) &&
           pfnChooseMaterial(pLimbs, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pLimbs, "Materials:Cap", nBarkMaterial);
}
