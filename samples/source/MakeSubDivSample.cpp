// The subdivision-branch sample: a cage generator above a trunk of subdivision branches, with limbs
// of subdivision branches on the trunk. Each limb opens a hole in the trunk's control cage and joins
// it, so the cage refines trunk and limbs into one smooth surface without seams.

#include "samples/source/MakeSubDivSample.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

namespace
{
CGenerator* AddSubDivGenerator(CTreeModel& rModel, const char* szKind, CGenerator* pParent,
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

void SetSubDivCurve(CGenerator* pGenerator, const char* szName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else
        std::printf("<grovix warning> '%s' has no curve '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

// An Integer, Boolean or choice property.
void SetSubDivInt(CGenerator* pGenerator, const char* szName, int32_t nValue)
{
    if (EyeProperty* pProperty = pGenerator->FindProperty(szName))
        pProperty->SetInt(nValue);
    else
        std::printf("<grovix warning> '%s' has no property '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}
// The profile of a curve property: a straight line from fStart at the base to fEnd at the tip.
void SetSubDivProfileLine(CGenerator* pGenerator, const char* szName, float fStart, float fEnd)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    pCurve->EnsureProfileCurve();
    EyeBezierSpline& rProfile = *pCurve->m_pProfileCurve;
    rProfile.Clear();
    EyeVec2 vAlong(1.0f, fEnd - fStart);
    vAlong.Normalize();
    rProfile.AddControlPoint(EyeVec2(0.0f, fStart), vAlong, 0.3f);
    rProfile.AddControlPoint(EyeVec2(1.0f, fEnd), vAlong, 0.3f);
    pCurve->NotifyChanged();
    pGenerator->EyePropertyContainer::Update();
}
} // namespace

bool BuildSubDivSample(CTreeModel& rModel, int32_t nBarkMaterial,
                       bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    if (pTree == nullptr)
        return false;
    // The cage refines every subdivision branch below it twice, with a little relaxation.
    CGenerator* pCage = AddSubDivGenerator(rModel, "Cage", pTree, "Cage");
    if (pCage == nullptr)
        return false;
    SetSubDivInt(pCage, "Subdivision:Level", 2);
    SetSubDivCurve(pCage, "Subdivision:Relax", 0.25f);

    // An upright trunk in the middle of the ground disk, tapering, with a gentle sway.
    CGenerator* pTrunk = AddSubDivGenerator(rModel, "SubDiv", pCage, "Trunk");
    if (pTrunk == nullptr)
        return false;
    SetSubDivCurve(pTrunk, "Generation:First", 0.0f);
    SetSubDivCurve(pTrunk, "Generation:Last", 0.0f);
    SetSubDivCurve(pTrunk, "Spine:Length", 14.0f);
    SetSubDivCurve(pTrunk, "Branch:Absolute radius", 1.1f);
    SetSubDivProfileLine(pTrunk, "Branch:Absolute radius", 1.0f, 0.3f);
    SetSubDivCurve(pTrunk, "Segments:Radial", 10.0f);
    SetSubDivCurve(pTrunk, "Segments:Absolute length", 16.0f);
    SetSubDivCurve(pTrunk, "Spine:Perturbance:Disturbance", 0.05f);
    SetSubDivCurve(pTrunk, "Branch:Flares:Number", 4.0f);
    SetSubDivCurve(pTrunk, "Branch:Flares:Length", 0.6f);
    SetSubDivCurve(pTrunk, "Cap:Border", 0.1f);

    // Limbs leave the upper trunk, each joined into the trunk's surface.
    CGenerator* pLimbs = AddSubDivGenerator(rModel, "SubDiv", pTrunk, "Limbs");
    if (pLimbs == nullptr)
        return false;
    SetSubDivCurve(pLimbs, "Generation:Frequency", 5.0f);
    SetSubDivCurve(pLimbs, "Generation:First", 0.4f);
    SetSubDivCurve(pLimbs, "Generation:Last", 0.85f);
    SetSubDivCurve(pLimbs, "Spine:Start angle", 0.28f);
    SetSubDivInt(pLimbs, "Spine:Length style", 1);
    SetSubDivCurve(pLimbs, "Spine:Length %", 0.5f);
    SetSubDivInt(pLimbs, "Branch:Radius style", 1);
    SetSubDivCurve(pLimbs, "Branch:Relative radius", 0.7f);
    SetSubDivProfileLine(pLimbs, "Branch:Relative radius", 1.0f, 0.35f);
    SetSubDivCurve(pLimbs, "Segments:Radial", 8.0f);
    SetSubDivCurve(pLimbs, "Segments:Absolute length", 10.0f);
    SetSubDivCurve(pLimbs, "Spine:Perturbance:Disturbance", 0.1f);
    return pfnChooseMaterial(pTrunk, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pTrunk, "Materials:Cap", nBarkMaterial) &&
           pfnChooseMaterial(pLimbs, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pLimbs, "Materials:Cap", nBarkMaterial);
}
