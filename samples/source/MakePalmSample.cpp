// The palm sample: a slender trunk whose crown of leaf stalks carries a frond each, drooping under
// gravity and folded along the stalk.

#include "samples/source/MakePalmSample.h"
#include "samples/source/SampleGenerators.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

bool BuildPalmSample(CTreeModel& rModel, int32_t nTrunkMaterial, int32_t nFrondMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pTrunk = AddSampleGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTree == nullptr || pTrunk == nullptr)
        return false;
    SetSampleCurve(pTrunk, "Generation:First", 0.0f);
    SetSampleCurve(pTrunk, "Generation:Last", 0.0f);
    SetSampleCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetSampleCurve(pTrunk, "Spine:Length:Absolute", 24.0f);
    SetSampleCurve(pTrunk, "Skin:Radius:Absolute", 0.5f);
    SetSampleCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);

    // The crown: leaf stalks from the top of the trunk, leaning out.
    CGenerator* pStalks = AddSampleGenerator(rModel, "Branch", pTrunk, "Stalks");
    if (pStalks == nullptr)
        return false;
    SetSampleCurve(pStalks, "Generation:Frequency", 14.0f);
    SetSampleCurve(pStalks, "Generation:First", 0.92f);
    SetSampleCurve(pStalks, "Generation:Last", 1.0f);
    SetSampleCurve(pStalks, "Spine:Orientation:Start angle", 0.42f);
    SetSampleCurve(pStalks, "Spine:Length:Absolute", 9.0f);
    SetSampleCurve(pStalks, "Spine:Length:+ % of parent", 0.0f);
    // A radius of their own: the trunk's tip is too thin to give them one.
    SetSampleCurve(pStalks, "Skin:Radius:Absolute", 0.15f);
    SetSampleCurve(pStalks, "Skin:Radius:+ % of parent", 0.0f);

    // One frond along the outer part of every stalk: narrow, folded and drooping toward its tip.
    CGenerator* pFronds = AddSampleGenerator(rModel, "Frond", pStalks, "Fronds");
    if (pFronds == nullptr)
        return false;
    SetSampleCurve(pFronds, "Shape:Boundary:Start", 0.15f);
    SetSampleCurve(pFronds, "Shape:Scale:Width", 0.45f);
    SetSampleCurve(pFronds, "Shape:Fold", 0.25f);
    SetSampleCurve(pFronds, "Shape:Gravity", 1.5f);
    SetSampleCurve(pFronds, "Segments:Width:Absolute", 6.0f);
    // "Droop": the ribs are full width at the stalk's start and narrow toward its tip.
    SetSampleProfilePreset(pFronds, "Shape:Scale:Width", 9);
    return pfnChooseMaterial(pTrunk, "Materials:Branch", nTrunkMaterial) &&
           pfnChooseMaterial(pStalks, "Materials:Branch", nTrunkMaterial) &&
           pfnChooseMaterial(pFronds, "Material:Frond", nFrondMaterial);
}
