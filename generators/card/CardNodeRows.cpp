// The card's rows in the property bar (which rows show, the tabs), the lightmap weight's reset and the
// wind rows the wind wizard and the wind-mode switch set.

#include "generators/card/CardNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindRecords.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

namespace
{
// Finds the curve behind a record index for the lightmap and wind methods below, which reshape
// curves through it. A negative index turns into a huge unsigned number and fails the size test,
// so it yields null just as an index past the end, an empty entry or a non-spline property does.
// Callers must test the result before use.
CSplineProperty* RecordCurve(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    if (static_cast<size_t>(nRecord) >= vProperties.size())
        return nullptr;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}
} // namespace

void CCardNode::Compute()
{
    // The after-compute mark of the wind group and vertex-colour styles asks nothing more of a card.
    ComputeWithRecordEffects();
}

bool CCardNode::HasRecordChangeEffects() const
{
    return true;
}

bool CCardNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    // These names must match in full, while the vertex colour test below matches its text anywhere
    // in the name.
    for (const char* szHidden : {"Common:Number of children", "Leaves:Fix winding",
                                 "Leaves:Resolution:Size increase %", "Leaves:Resolution:Mesh LOD"})
        if (strName == szHidden)
            return false;
    CTreeModel* pModel = GetTreeModel();
    // Without a model the vertex colour rows stay visible, since the flag can't be read.
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        strName.find("Vertex Color:") != std::string::npos)
        return false;
    if (CTreeModel::GetWindMode(GetTreeModel()) == 8 && (strName == "Wind:Group" || strName == "Wind:Seed"))
        return false;
    return true;
}

void CCardNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    // The generation tab comes first, and only in edit mode 0 with an application present.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() == 0)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    // One tab can list several groups separated by bars, and a group may recur: "Lighting:" is
    // under both Skin and Lighting.
    vTabs.push_back({"Skin", "Leaves:|Lighting:|Deformation:", "", ""});
    vTabs.push_back({"Orientation", "Orientation:|Sensitivity:|Adjustments:|Deformation:", "", ""});
    vTabs.push_back({"Lighting", "Lighting:|Material:|Lightmap", "", ""});
    vTabs.push_back({"Material", "Season|Leaves:Type|Vertex Color:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
    vTabs.push_back({"Animation", "Wind|Growth", "", ""});
    vTabs.push_back({"Collision", "Collision:", "", ""});
}

void CCardNode::ResetLightmapScalars()
{
    // The undo step has to be recorded before the reset discards the edit. With no active edit or
    // no application it is skipped, but the reset still runs.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

void CCardNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    if (CSplineProperty* pCurve = RecordCurve(vGeneratorProperties, eLightmapWeight))
    {
        pCurve->SetValue(0.0f);
        // The parent curve must exist before front() is called, as front() on an empty vector is
        // undefined.
        pCurve->EnsureParentCurve();
        pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
    }
}

void CCardNode::ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                          int32_t /*nWindMode*/)
{
    // The mode argument is ignored, so every wind mode gives the same value, variance and curves.
    CSplineProperty* pCurve = RecordCurve(vGeneratorProperties, eWindScalar);
    if (pCurve == nullptr)
        return;
    pCurve->SetValue(1.0f);
    pCurve->SetVariance(0.0f);
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
    // The rising profile: (0, 0) leaving flat, (1, 1) arriving steeply; the "Exp growth" points.
    pCurve->GetProfileSpline().SetPreset(KindCurvePreset("Exp growth"));
    // Notification comes last, once value, variance and both curves are in place.
    pCurve->NotifyChanged();
}

void CCardNode::ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool /*bFlag*/)
{
    CSplineProperty* pCurve = RecordCurve(vGeneratorProperties, eWindScalar);
    // Modes above 1 only zero the wind scalar; the group and the profile keep their settings.
    if (nMode > 1)
    {
        if (pCurve != nullptr)
            pCurve->SetValue(0.0f);
        return;
    }
    // The group is checked separately from the curve, so either one can be missing and the other
    // is still updated.
    if (static_cast<size_t>(eWindGroup) < vGeneratorProperties.size() &&
        vGeneratorProperties[static_cast<size_t>(eWindGroup)] != nullptr)
        vGeneratorProperties[static_cast<size_t>(eWindGroup)]->SetInt(nMode);
    if (pCurve != nullptr)
    {
        // Mode 1 selects "Max", while 0 or a negative mode selects "Linear growth". Only the
        // profile is set here, not the scalar's value.
        pCurve->GetProfileSpline().SetPreset(KindCurvePreset(nMode == 1 ? "Max" : "Linear growth"));
        pCurve->NotifyChanged();
    }
}

bool CCardNode::HasWindWizardChoice()
{
    return true;
}

// Names the same record that the wind methods above edit and ResetWindPropertyEdits clears.
int32_t CCardNode::GetWindWizardCurveRecord()
{
    return eWindScalar;
}

void CCardNode::ResetWindPropertyEdits()
{
    ResetDerivedEdit(eWindScalar);
    CNode::ResetWindPropertyEdits();
}

// The caller's array needs room for four floats: the card position, then a third of the card size,
// so size 6 gives 2.
void CCardNode::GetLeafDimensions(float afDimensions[4])
{
    afDimensions[0] = m_vCardPosition.x;
    afDimensions[1] = m_vCardPosition.y;
    afDimensions[2] = m_vCardPosition.z;
    afDimensions[3] = m_fCardSize / 3.0f;
}
