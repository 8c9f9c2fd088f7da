// The stitched trunk sample: a trunk whose upper part is a branch of its own, joined to the trunk by a
// band stitch: the trunk's cut line and the branch's are bridged by a band of rings.

#include "samples/source/MakeStitchSample.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

namespace
{
CGenerator* AddStitchSampleGenerator(CTreeModel& rModel, const char* szKind, CGenerator* pParent,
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

void SetStitchSampleCurve(CGenerator* pGenerator, const char* szName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else
        std::printf("<grovix warning> '%s' has no curve '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

void SetStitchSampleInt(CGenerator* pGenerator, const char* szName, int32_t nValue)
{
    if (EyeProperty* pProperty = pGenerator->FindProperty(szName))
        pProperty->SetInt(nValue);
    else
        std::printf("<grovix warning> '%s' has no value '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}
// A straight, even surface around the join: the cut lines of trunk and top stay round.
void SetStitchSampleSmooth(CGenerator* pGenerator)
{
    for (const char* szName : {"Displacement:Amount", "Spine:Noise:Early:Amount", "Spine:Noise:Late:Amount",
                               "Segments:Radial: + Relative"})
        SetStitchSampleCurve(pGenerator, szName, 0.0f);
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
    CGenerator* pTrunk = AddStitchSampleGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTrunk == nullptr)
        return false;
    SetStitchSampleCurve(pTrunk, "Generation:First", 0.0f);
    SetStitchSampleCurve(pTrunk, "Generation:Last", 0.0f);
    SetStitchSampleCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetStitchSampleCurve(pTrunk, "Spine:Length:Absolute", 8.0f);
    SetStitchSampleCurve(pTrunk, "Skin:Radius:Absolute", 1.0f);
    SetStitchSampleCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);
    SetStitchSampleCurve(pTrunk, "Segments:Radial:Absolute", 24.0f);
    SetStitchSampleSmooth(pTrunk);

    // The stitch sits three quarters up the trunk; the band reaches up half the trunk's radius there.
    CGenerator* pStitches = AddStitchSampleGenerator(rModel, "Stitch", pTrunk, "Stitches");
    if (pStitches == nullptr)
        return false;
    SetStitchSampleInt(pStitches, "Settings:Style", 1);
    SetStitchSampleCurve(pStitches, "Blend Region:Height", 0.8f);
    SetStitchSampleCurve(pStitches, "Band Region:Geometry:Segments", 4.0f);

    // The top carries on along the stitch, thinner than the trunk at the join.
    CGenerator* pTop = AddStitchSampleGenerator(rModel, "Branch", pStitches, "Top");
    if (pTop == nullptr)
        return false;
    SetStitchSampleCurve(pTop, "Spine:Orientation:Start angle", 0.5f);
    SetStitchSampleCurve(pTop, "Spine:Length:Absolute", 5.0f);
    SetStitchSampleCurve(pTop, "Spine:Length:+ % of parent", 0.0f);
    SetStitchSampleCurve(pTop, "Skin:Radius:Absolute", 0.6f);
    SetStitchSampleCurve(pTop, "Skin:Radius:+ % of parent", 0.0f);
    SetStitchSampleCurve(pTop, "Segments:Radial:Absolute", 16.0f);
    SetStitchSampleSmooth(pTop);
    // The band is drawn in the bark too.
    return pfnChooseMaterial(pStitches, "Band Region:Band Material:Material", nBarkMaterial) &&
           pfnChooseMaterial(pTrunk, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pTop, "Materials:Branch", nBarkMaterial);
}
