// The palm sample: a slender trunk whose crown of leaf stalks carries a frond each, drooping under
// gravity and folded along the stalk.

#include "samples/source/MakePalmSample.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

namespace
{
CGenerator* AddPalmGenerator(CTreeModel& rModel, const char* szKind, CGenerator* pParent, const char* szName)
{
    CNode* pTemplate = rModel.FindNodeTemplateByClassName(szKind);
    if (pTemplate == nullptr)
    {
        std::printf("<grovix error> Node kind '%s' is not registered.\n", szKind);
        return nullptr;
    }
    CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
    pGenerator->SetName(szName);
    rModel.CreateLink(pParent, pGenerator);
    return pGenerator;
}

void SetPalmCurve(CGenerator* pGenerator, const char* szName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else
        std::printf("<grovix warning> '%s' has no curve '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

void SetPalmProfile(CGenerator* pGenerator, const char* szName, int nPreset)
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

bool BuildPalmSample(CTreeModel& rModel, int32_t nTrunkMaterial, int32_t nFrondMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pTrunk = AddPalmGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTree == nullptr || pTrunk == nullptr)
        return false;
    SetPalmCurve(pTrunk, "Generation:First", 0.0f);
    SetPalmCurve(pTrunk, "Generation:Last", 0.0f);
    SetPalmCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetPalmCurve(pTrunk, "Spine:Length:Absolute", 24.0f);
    SetPalmCurve(pTrunk, "Skin:Radius:Absolute", 0.5f);
    SetPalmCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);

    // The crown: leaf stalks from the top of the trunk, leaning out.
    CGenerator* pStalks = AddPalmGenerator(rModel, "Branch", pTrunk, "Stalks");
    if (pStalks == nullptr)
        return false;
    SetPalmCurve(pStalks, "Generation:Frequency", 14.0f);
    SetPalmCurve(pStalks, "Generation:First", 0.92f);
    SetPalmCurve(pStalks, "Generation:Last", 1.0f);
    SetPalmCurve(pStalks, "Spine:Orientation:Start angle", 0.42f);
    SetPalmCurve(pStalks, "Spine:Length:Absolute", 9.0f);
    SetPalmCurve(pStalks, "Spine:Length:+ % of parent", 0.0f);
    // A radius of their own: the trunk's tip is too thin to give them one.
    SetPalmCurve(pStalks, "Skin:Radius:Absolute", 0.15f);
    SetPalmCurve(pStalks, "Skin:Radius:+ % of parent", 0.0f);

    // One frond along the outer part of every stalk: narrow, folded and drooping toward its tip.
    CGenerator* pFronds = AddPalmGenerator(rModel, "Frond", pStalks, "Fronds");
    if (pFronds == nullptr)
        return false;
    SetPalmCurve(pFronds, "Shape:Boundary:Start", 0.15f);
    SetPalmCurve(pFronds, "Shape:Scale:Width", 0.45f);
    SetPalmCurve(pFronds, "Shape:Fold", 0.25f);
    SetPalmCurve(pFronds, "Shape:Gravity", 1.5f);
    SetPalmCurve(pFronds, "Segments:Width:Absolute", 6.0f);
    // "Droop": the ribs are full width at the stalk's start and narrow toward its tip.
    SetPalmProfile(pFronds, "Shape:Scale:Width", 9);
    return pfnChooseMaterial(pTrunk, "Materials:Branch", nTrunkMaterial) &&
           pfnChooseMaterial(pStalks, "Materials:Branch", nTrunkMaterial) &&
           pfnChooseMaterial(pFronds, "Material:Frond", nFrondMaterial);
}
