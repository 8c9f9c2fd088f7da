// The cap's rows in the property bar: which node rows show, the tabs, and the lightmap weights' reset.

#include "generators/cap/CapNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindRecords.h"
#include "model/graph/SplineProperty.h"

bool CCapNode::IsPropertyVisible(EyeProperty* pProperty)
{
    // A null property counts as hidden, which also protects the name lookup below.
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    // These are exact, case-sensitive matches on the full "Group:Name" text, so renaming one of
    // these rows makes it visible again.
    return strName != "Common:Number of children" && strName != "Segments:Rings resolution" &&
           strName != "Segments:Lip resolution";
}

void CCapNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                               const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    // The generation tab needs both an application object and edit mode 0; the remaining tabs are
    // added regardless.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() == 0)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Geometry", "Forces:|Cap:|Displacement:", "", ""});
    vTabs.push_back({"Displacement", "Displacement:", "", ""});
    vTabs.push_back({"Material", ":Material|Lightmap", "", ""});
    vTabs.push_back({"Segments", "Segments:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
}

void CCapNode::ResetLightmapScalars()
{
    // The undo step has to be taken before the resets, while the old edits still exist. It is
    // skipped when neither weight is active, so a reset that changes nothing here adds no step of
    // its own.
    if ((IsDerivedValueActive(eLightmapBranchWeight) || IsDerivedValueActive(eLightmapCapWeight)) &&
        g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapBranchWeight);
    ResetDerivedEdit(eLightmapCapWeight);
    CNode::ResetLightmapScalars();
}

void CCapNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    for (int32_t nRecord : {eLightmapBranchWeight, eLightmapCapWeight})
    {
        // The list may be shorter than the record numbers; a missing, null or non-curve entry is
        // skipped and the other weight is still handled.
        if (static_cast<size_t>(nRecord) >= vGeneratorProperties.size())
            continue;
        EyeProperty* pProperty = vGeneratorProperties[static_cast<size_t>(nRecord)];
        if (pProperty == nullptr || !pProperty->IsSplineProperty())
            continue;
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        pCurve->SetValue(0.0f);
        // Must precede front(), which is undefined on an empty vector.
        pCurve->EnsureParentCurve();
        pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
    }
}
