#include "samples/source/SampleGenerators.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

CGenerator* AddSampleGenerator(CTreeModel& rModel, const char* szKind, CGenerator* pParent,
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

CGenerator* FindSampleGenerator(CTreeModel& rModel, const char* szName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator != nullptr && pGenerator->GetName() == szName)
            return pGenerator;
    std::printf("<grovix error> The sample has no generator '%s'.\n", szName);
    return nullptr;
}

void SetSampleCurve(CGenerator* pGenerator, const char* szName, float fValue, std::optional<float> oVariance)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        pCurve->SetValue(fValue);
        if (oVariance)
            pCurve->SetVariance(*oVariance);
    }
    else
        std::printf("<grovix warning> '%s' has no curve '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

void SetSampleInt(CGenerator* pGenerator, const char* szName, int32_t nValue)
{
    if (EyeProperty* pProperty = pGenerator->FindProperty(szName))
        pProperty->SetInt(nValue);
    else
        std::printf("<grovix warning> '%s' has no property '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

void SetSampleValue(CGenerator* pGenerator, const char* szName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else if (pProperty != nullptr)
        pProperty->SetInt(static_cast<int32_t>(fValue));
    else
        std::printf("<grovix warning> '%s' has no row '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}

void SetSampleProfilePreset(CGenerator* pGenerator, const char* szName, int nPreset)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    pCurve->GetProfileSpline().SetPreset(nPreset);
    pCurve->NotifyChanged();
    pGenerator->EyePropertyContainer::Update();
}

void SetSampleProfileLine(CGenerator* pGenerator, const char* szName, float fStart, float fEnd)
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
