// The smooth cactus sample: a cage generator above a columnar SubD stem with SubD arms, every end
// closed by a SubD cap. The cage joins the control quads of the stem, the arms and the caps into one
// surface and rounds it off: the arms grow out of the stem without a seam and the tops are domes.

#include "samples/source/MakeCageCactusSample.h"
#include "samples/source/SampleGenerators.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

bool BuildCageCactusSample(CTreeModel& rModel, int32_t nSkinMaterial,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    if (pTree == nullptr)
        return false;
    // The cage gathers every SubD surface below it: two levels of refinement, a little relaxation.
    CGenerator* pCage = AddSampleGenerator(rModel, "Cage", pTree, "Cage");
    if (pCage == nullptr)
        return false;
    SetSampleInt(pCage, "Subdivision:Level", 2);
    SetSampleCurve(pCage, "Subdivision:Relax", 0.25f);

    // The stem stands in the middle of the ground disk, as thick at its top as at its foot; a coarse
    // ring of eight control points, which the refinement rounds.
    CGenerator* pStem = AddSampleGenerator(rModel, "Branch", pCage, "Stem");
    if (pStem == nullptr)
        return false;
    SetSampleInt(pStem, "Skin:Type", 1);
    SetSampleCurve(pStem, "Generation:First", 0.0f);
    SetSampleCurve(pStem, "Generation:Last", 0.0f);
    // A quarter turn off the ground disk: upright, as on the Tree node itself.
    SetSampleCurve(pStem, "Spine:Orientation:Start angle", 0.5f);
    SetSampleCurve(pStem, "Spine:Length:Absolute", 10.0f);
    SetSampleCurve(pStem, "Skin:Radius:Absolute", 1.3f);
    SetSampleCurve(pStem, "Skin:Radius:+ % of parent", 0.0f);
    SetSampleCurve(pStem, "Segments:Radial:Absolute", 8.0f);
    SetSampleProfilePreset(pStem, "Skin:Radius:Absolute", 1);
    SetSampleCurve(pStem, "Displacement:Amount", 0.0f);

    // Three SubD arms leave the stem's middle a little below square to it and join its surface; a
    // negative gravity that grows from nothing at the foot to full at the tip lets them run out first
    // and then turn and rise beside the stem. Their radius stays, so that their tips can be closed by
    // caps, and their ring has as many control points as the stem's, so that the joint stays even.
    CGenerator* pArms = AddSampleGenerator(rModel, "Branch", pStem, "Arms");
    if (pArms == nullptr)
        return false;
    SetSampleInt(pArms, "Skin:Type", 1);
    SetSampleCurve(pArms, "Generation:Frequency", 3.0f);
    SetSampleCurve(pArms, "Generation:First", 0.3f);
    SetSampleCurve(pArms, "Generation:Last", 0.6f);
    SetSampleCurve(pArms, "Spine:Orientation:Start angle", 0.55f);
    SetSampleCurve(pArms, "Spine:Shape:Gravity", -0.1f);
    SetSampleProfileLine(pArms, "Spine:Shape:Gravity", 0.0f, 1.0f);
    SetSampleCurve(pArms, "Spine:Length:Absolute", 0.0f);
    SetSampleCurve(pArms, "Spine:Length:+ % of parent", 0.55f);
    SetSampleCurve(pArms, "Skin:Radius:Absolute", 0.0f);
    SetSampleCurve(pArms, "Skin:Radius:+ % of parent", 0.55f);
    SetSampleCurve(pArms, "Segments:Radial:Absolute", 8.0f);
    SetSampleProfilePreset(pArms, "Skin:Radius:Absolute", 1);
    SetSampleCurve(pArms, "Displacement:Amount", 0.0f);

    // A cap closes every stem and arm end, a SubD surface of the same cage in the skin's material.
    bool bCaps = true;
    for (CGenerator* pBranches : {pStem, pArms})
    {
        CGenerator* pTip = AddSampleGenerator(rModel, "Cap", pBranches, "Tip");
        bCaps = bCaps && pTip != nullptr;
        if (pTip != nullptr)
        {
            SetSampleInt(pTip, "Generation:Shared:Extend parent", 1);
            // A level lid raised on a short wall, without relief: the refinement rounds it into a dome.
            // (A slope tilts the lid: one side of its wall rises, the other keeps no height, and the
            // refined tip comes out slanted with a notch on its low side.)
            SetSampleCurve(pTip, "Cap:Slope", 0.0f);
            SetSampleCurve(pTip, "Cap:Offset", 0.5f);
            SetSampleCurve(pTip, "Displacement:Amount", 0.0f);
            bCaps = pfnChooseMaterial(pTip, "Cap:Material", nSkinMaterial) && bCaps;
        }
    }
    return bCaps && pfnChooseMaterial(pStem, "Materials:Branch", nSkinMaterial) &&
           pfnChooseMaterial(pArms, "Materials:Branch", nSkinMaterial);
}
