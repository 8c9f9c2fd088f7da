// The knotted trunk sample: a stout trunk whose bark swells into knots, and limbs carrying thorn
// meshes as mesh details.

#include "samples/source/MakeKnotSample.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "samples/source/MakeThornMesh.h"

#include <cstdio>

namespace
{
CGenerator* AddKnotSampleGenerator(CTreeModel& rModel, const char* szKind, CGenerator* pParent,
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

void SetKnotSampleCurve(CGenerator* pGenerator, const char* szName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else
        std::printf("<grovix warning> '%s' has no curve '%s'.\n", pGenerator->GetName().c_str(), szName);
    pGenerator->EyePropertyContainer::Update();
}
} // namespace

bool BuildKnotSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nThornMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t))
{
    // The thorns are the cone mesh of the cactus sample, stored in the model file (mesh id 1).
    const bool bThorn = AddThornMesh(rModel, 1, nThornMaterial);
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pTrunk = AddKnotSampleGenerator(rModel, "Branch", pTree, "Trunk");
    if (pTrunk == nullptr)
        return false;
    SetKnotSampleCurve(pTrunk, "Generation:First", 0.0f);
    SetKnotSampleCurve(pTrunk, "Generation:Last", 0.0f);
    SetKnotSampleCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetKnotSampleCurve(pTrunk, "Spine:Length:Absolute", 14.0f);
    SetKnotSampleCurve(pTrunk, "Skin:Radius:Absolute", 1.6f);
    SetKnotSampleCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);

    CGenerator* pLimbs = AddKnotSampleGenerator(rModel, "Branch", pTrunk, "Limbs");
    if (pLimbs == nullptr)
        return false;
    SetKnotSampleCurve(pLimbs, "Skin:Radius:Absolute", 0.05f);
    SetKnotSampleCurve(pLimbs, "Generation:Frequency", 5.0f);
    SetKnotSampleCurve(pLimbs, "Generation:First", 0.4f);
    SetKnotSampleCurve(pLimbs, "Generation:Last", 0.9f);
    SetKnotSampleCurve(pLimbs, "Spine:Orientation:Start angle", 0.35f);
    SetKnotSampleCurve(pLimbs, "Spine:Length:Absolute", 0.0f);
    SetKnotSampleCurve(pLimbs, "Spine:Length:+ % of parent", 0.35f);
    SetKnotSampleCurve(pLimbs, "Skin:Radius:+ % of parent", 0.6f);

    // Knots on the lower trunk, below the limbs, about half as wide as the trunk is thick.
    CGenerator* pKnots = AddKnotSampleGenerator(rModel, "Knot", pTrunk, "Knots");
    if (pKnots == nullptr)
        return false;
    SetKnotSampleCurve(pKnots, "Generation:Frequency", 7.0f);
    SetKnotSampleCurve(pKnots, "Generation:First", 0.05f);
    SetKnotSampleCurve(pKnots, "Generation:Last", 0.8f);
    SetKnotSampleCurve(pKnots, "Outer:Size", 0.8f);

    // Thorns along the limbs.
    CGenerator* pThorns = AddKnotSampleGenerator(rModel, "MeshDetail", pLimbs, "Thorns");
    if (pThorns == nullptr)
        return false;
    SetKnotSampleCurve(pThorns, "Generation:Frequency", 6.0f);
    return bThorn && pfnChooseMaterial(pTrunk, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pLimbs, "Materials:Branch", nBarkMaterial) &&
           pfnChooseMaterial(pThorns, "Mesh:Material", nThornMaterial) &&
           ChooseListMesh(pThorns, "Mesh:Material", -9);
}
