// The smooth cactus sample: a cage generator above a columnar SubD stem closed by a SubD cap. The cage
// joins the stem's and the cap's control quads into one surface and rounds it off, so the top is a
// dome without a seam. The arms are polygon branches with caps of their own (a child's attachment on
// a SubD stem would take the stem's quads under it away).

#include "samples/source/MakeCageCactusSample.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

namespace
{
CGenerator* AddCactusGenerator(CTreeModel& rModel, const char* szKind, CGenerator* pParent,
                               const char* szName)
{
    CNode* pTemplate = rModel.FindNodeTemplateByClassName(szKind);
    if (pTemplate == nullptr || pParent == nullptr)
    {
        std::printf("<grovix error> Node kind '%s' is not registered.\n", szKind);
        return nullptr;
    }
    CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
    pGenerator->SetName(szName);
    rModel.CreateLink(pParent, pGenerator);
    return pGenerator;
}

void SetCactusCurve(CGenerator* pGenerator, const char* szName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else
        std::printf("<grovix warning> '%s' has no curve '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

// An Integer or choice property.
void SetCactusInt(CGenerator* pGenerator, const char* szName, int32_t nValue)
{
    if (EyeProperty* pProperty = pGenerator->FindProperty(szName))
        pProperty->SetInt(nValue);
    else
        std::printf("<grovix warning> '%s' has no property '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

void SetCactusProfile(CGenerator* pGenerator, const char* szName, int nPreset)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    pCurve->GetProfileSpline().SetPreset(nPreset);
    pCurve->NotifyChanged();
    pGenerator->EyePropertyContainer::Update();
}
} // namespace

bool BuildCageCactusSample(CTreeModel& rModel, int32_t nSkinMaterial,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    if (pTree == nullptr)
        return false;
    // The cage gathers every SubD surface below it: two levels of refinement, a little relaxation.
    CGenerator* pCage = AddCactusGenerator(rModel, "Cage", pTree, "Cage");
    if (pCage == nullptr)
        return false;
    SetCactusInt(pCage, "Subdivision:Level", 2);
    SetCactusCurve(pCage, "Subdivision:Relax", 0.25f);

    // The stem stands in the middle of the ground disk, as thick at its top as at its foot; a coarse
    // ring of eight control points, which the refinement rounds.
    CGenerator* pStem = AddCactusGenerator(rModel, "Branch", pCage, "Stem");
    if (pStem == nullptr)
        return false;
    SetCactusInt(pStem, "Skin:Type", 1);
    SetCactusCurve(pStem, "Generation:First", 0.0f);
    SetCactusCurve(pStem, "Generation:Last", 0.0f);
    SetCactusCurve(pStem, "Spine:Orientation:Start angle", 0.0f);
    SetCactusCurve(pStem, "Spine:Length:Absolute", 10.0f);
    SetCactusCurve(pStem, "Skin:Radius:Absolute", 1.3f);
    SetCactusCurve(pStem, "Skin:Radius:+ % of parent", 0.0f);
    SetCactusCurve(pStem, "Segments:Radial:Absolute", 8.0f);
    SetCactusProfile(pStem, "Skin:Radius:Absolute", 1);

    // Three polygon arms leave the stem's middle; their radius stays, so that their tips can be closed
    // by caps.
    CGenerator* pArms = AddCactusGenerator(rModel, "Branch", pStem, "Arms");
    if (pArms == nullptr)
        return false;
    SetCactusCurve(pArms, "Generation:Frequency", 3.0f);
    SetCactusCurve(pArms, "Generation:First", 0.3f);
    SetCactusCurve(pArms, "Generation:Last", 0.6f);
    SetCactusCurve(pArms, "Spine:Orientation:Start angle", 0.3f);
    SetCactusCurve(pArms, "Spine:Length:Absolute", 0.0f);
    SetCactusCurve(pArms, "Spine:Length:+ % of parent", 0.4f);
    SetCactusCurve(pArms, "Skin:Radius:Absolute", 0.0f);
    SetCactusCurve(pArms, "Skin:Radius:+ % of parent", 0.45f);
    SetCactusCurve(pArms, "Segments:Radial:Absolute", 16.0f);
    SetCactusProfile(pArms, "Skin:Radius:Absolute", 1);

    // A cap closes every stem and arm end; on the SubD stem it is a SubD surface of the same cage.
    bool bCaps = true;
    for (CGenerator* pBranches : {pStem, pArms})
    {
        CGenerator* pTip = AddCactusGenerator(rModel, "Cap", pBranches, "Tip");
        bCaps = bCaps && pTip != nullptr;
        if (pTip != nullptr)
            SetCactusInt(pTip, "Generation:Shared:Extend parent", 1);
    }
    return bCaps && pfnChooseMaterial(pStem, "Materials:Branch", nSkinMaterial) &&
           pfnChooseMaterial(pArms, "Materials:Branch", nSkinMaterial);
}
