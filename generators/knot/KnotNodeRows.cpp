// The knot's rows in the property bar: which rows show, the tabs, and the lightmap weights' reset; its
// record change effects and level-of-detail answers.

#include "generators/knot/KnotNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindRecords.h"
#include "model/graph/SplineProperty.h"

namespace
{
// Decides by row name or list position what the property bar offers for a knot, and keeps its
// three lightmap weights consistent. Both visibility tests share the forces filter, and both
// lightmap methods walk this one record list: one drops a node's edits, the other writes the
// generator's values. Compute hands over to the shared record-effect pass, and
// HasRecordChangeEffects reports that the kind has such effects.
const int32_t c_anLightmapRecords[] = {CKnotNode::eLightmapOuter, CKnotNode::eLightmapInner,
                                       CKnotNode::eLightmapCore};
// Paired by position with c_anLightmapRecords: outer 1, inner 0, core 0.25. Reordering one array
// means reordering the other.
const float c_afLightmapDefaults[] = {1.0f, 0.0f, 0.25f};

bool IsForcesRow(const std::string& strName)
{
    // Matches the text anywhere in the name, not just at its start.
    return strName.find("Forces:") != std::string::npos;
}
} // namespace

bool CKnotNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    return strName != "Common:Number of children" && strName != "Segments:Resolution" &&
           !IsForcesRow(strName);
}

bool CKnotNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                           const TGeneratorProperties& vGeneratorProperties,
                                           bool /*bDisplay*/)
{
    if (pProperty == nullptr || IsForcesRow(pProperty->GetName()))
        return false;
    // The resolution row is recognised by its position in the list, not its name. With a list too
    // short to hold it, the row stays visible.
    return !(static_cast<size_t>(eResolution) < vGeneratorProperties.size() &&
             vGeneratorProperties[static_cast<size_t>(eResolution)] == pProperty);
}

void CKnotNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Geometry", "Outer:|^Inner:|^Core:|Segments:", "", ""});
    vTabs.push_back({"Outer", "Outer:", "", ""});
    // Read as a regular expression, the lookahead rejects "Material:" directly followed by "Core";
    // the Core tab does the same for "Inner".
    vTabs.push_back({"Inner", "(Material:)(?!Core)|Inner:", "", ""});
    vTabs.push_back({"Core", "(Material:)(?!Inner)|Core:", "", ""});
    vTabs.push_back({"Segments", "Segments:", "", ""});
    vTabs.push_back({"Material", "Material|Lightmap", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
}

void CKnotNode::ResetLightmapScalars()
{
    bool bEdited = false;
    for (int32_t nRecord : c_anLightmapRecords)
        bEdited = bEdited || IsDerivedValueActive(nRecord);
    // The undo step comes before the loop below drops the edits, and is left out when none of the
    // three records is edited.
    if (bEdited && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    for (int32_t nRecord : c_anLightmapRecords)
        ResetDerivedEdit(nRecord);
    CNode::ResetLightmapScalars();
}

void CKnotNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    for (size_t i = 0; i < std::size(c_anLightmapRecords); ++i)
    {
        const size_t nRecord = static_cast<size_t>(c_anLightmapRecords[i]);
        if (nRecord >= vGeneratorProperties.size())
            continue;
        EyeProperty* pProperty = vGeneratorProperties[nRecord];
        // This test is what makes the static_cast below valid.
        if (pProperty == nullptr || !pProperty->IsSplineProperty())
            continue;
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        pCurve->SetValue(c_afLightmapDefaults[i]);
        // Must precede front(), which is undefined on an empty vector.
        pCurve->EnsureParentCurve();
        pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
    }
}

void CKnotNode::Compute()
{
    ComputeWithRecordEffects();
}

bool CKnotNode::HasRecordChangeEffects() const
{
    return true;
}

int32_t CKnotNode::GetLodStyle()
{
    return 1;
}

float CKnotNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eLodWeight);
}
