/*
 * Builds sample models by looking things up by name: node templates by kind, generators and their
 * properties by name, materials by id. The property setters share one pattern: find the property,
 * check its kind before casting it, change it, then call the generator's Update so that the change
 * is taken in. They dereference the generator at once, so a null result from the add or find
 * functions has to be caught before it reaches them. The mesh helpers write into the model's asset
 * library and leave the geometry itself to the caller.
 */
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "eye/EyeBezierSpline.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cstdio>

// Both checks come before anything is created, so a failure adds no generator. A null result may
// be passed on as the next call's parent, which then fails in the same way.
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

// Walks the generators in the model's order, so the first of several with the same name is
// returned.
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
        // Without a variance given, the curve keeps the one it has.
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

// The kind of the property decides how fValue is stored: a curve takes it as it is, others drop
// the fraction, so 2.9 becomes 2 and -2.9 becomes -2.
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
    // The preset was written straight into the spline, past the property, so the property has to
    // be told.
    pCurve->NotifyChanged();
    pGenerator->EyePropertyContainer::Update();
}

void SetSampleProfileLine(CGenerator* pGenerator, const char* szName, float fStart, float fEnd)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    // Has to run before the profile pointer is dereferenced below.
    pCurve->EnsureProfileCurve();
    EyeBezierSpline& rProfile = *pCurve->m_pProfileCurve;
    rProfile.Clear();
    // Both end points get the line's own direction as tangent, which keeps the curve between them
    // straight. From 1 to 0.2 it is (1, -0.8), scaled to about (0.78, -0.62).
    EyeVec2 vAlong(1.0f, fEnd - fStart);
    vAlong.Normalize();
    rProfile.AddControlPoint(EyeVec2(0.0f, fStart), vAlong, 0.3f);
    rProfile.AddControlPoint(EyeVec2(1.0f, fEnd), vAlong, 0.3f);
    pCurve->NotifyChanged();
    pGenerator->EyePropertyContainer::Update();
}

bool AddSampleCutoutMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId, const char* szName,
                         const std::function<void(SMeshData&, size_t)>& fnFillLevel)
{
    CAssets* pAssets = rModel.GetAssets();
    CAssets::SMaterial* pMaterial = pAssets != nullptr ? pAssets->GetMaterial(nMaterialId) : nullptr;
    // Checked before the library is touched, so a missing material leaves no mesh behind.
    if (pMaterial == nullptr)
        return false;
    pMaterial->m_nCutoutMeshID = nMeshId;
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh(szName, nMeshId)];
    rMesh.m_bEmbedded = true;
    rMesh.m_vLods.resize(3);
    for (size_t L = 0; L < 3; ++L)
        fnFillLevel(rMesh.m_vLods[L], L);
    pAssets->LoadMeshFile(rMesh, -1);
    return !rMesh.m_vLods[0].m_vVertices.empty();
}

// Appends indices that count from vertex 0, so the grid's vertices must be the first in the level.
// With 2 columns a row has 3 vertices, and the first cell (0, 1, 3, 4) gives the triangles 0 3 1
// and 1 3 4. No columns or no rows add nothing.
void AddSampleGridTriangles(SMeshData& rLevel, int nColumns, int nRows)
{
    const uint32_t w = static_cast<uint32_t>(nColumns + 1);
    for (uint32_t k = 0; k < static_cast<uint32_t>(nRows); ++k)
        for (uint32_t i = 0; i < static_cast<uint32_t>(nColumns); ++i)
        {
            const uint32_t a = k * w + i, b = a + 1, c = a + w, d = c + 1;
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {a, c, b, b, c, d});
        }
}
