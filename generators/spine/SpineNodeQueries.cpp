// Small queries the generator, the property bar and the wind wizard ask a spine node: the button and
// seed rows, and the wind switch and weight record.

#include "generators/spine/SpineNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <omp.h>

bool CSpineNode::HasRandomizeButton(EyeProperty* pProperty)
{
    if (!m_bHasNodeProperties || pProperty == nullptr)
        return false;
    for (const char* szName :
         {"Spine:Disturbance seed", "Spine:Break seed", "Bifurcation:Seed", "Branch:Flares:Seed"})
        if (FindProperty(szName) == pProperty)
            return true;
    return false;
}

bool CSpineNode::IsStructuralProperty(EyeProperty* pProperty)
{
    if (pProperty != nullptr && (pProperty->GetName() == "Wind:Edit global wind" ||
                                 pProperty->GetName() == "Hand Drawn:Toggle hand drawn"))
        return true;
    return CNode::IsStructuralProperty(pProperty);
}

bool CSpineNode::IsWindWizardOptionOn()
{
    if (m_pGenerator == nullptr)
        return false;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    if (static_cast<size_t>(eWindApply) >= vProperties.size() || vProperties[eWindApply] == nullptr)
        return false;
    vProperties[eWindApply]->Refresh();
    return vProperties[eWindApply]->GetValue().GetInt() != 0;
}

int32_t CSpineNode::GetWindWizardCurveRecord()
{
    return eWindWeight;
}

void CSpineNode::RefreshPropertyLabels()
{
    if (!m_bHasNodeProperties)
        return;
    const int32_t nStyle = GetValueChoice(eSegmentsStyle);
    auto SetCount = [this](const char* szName, bool bCount)
    {
        EyeProperty* pProperty = FindProperty(szName);
        if (pProperty != nullptr && pProperty->IsSplineProperty() &&
            static_cast<bool>(static_cast<CSplineProperty*>(pProperty)->m_bIntegerValued) != bCount)
            static_cast<CSplineProperty*>(pProperty)->SetHalfOffsetFlag(bCount);
    };
    SetCount("Segments:Length", nStyle > 1);
    SetCount("Physics:Bones", GetValueChoice(ePhysicsBoneStyle) != 1);
    const bool bRadialCount = nStyle != 0 && nStyle != 2;
    SetCount("Segments:Radial", bRadialCount);
    // The cap and frond-shape counts of a node are plain numbers: they change type.
    for (const char* szName : {"Segments:Cap", "Segments:Frond shape"})
    {
        EyeProperty* pProperty = FindProperty(szName);
        const int32_t eType = bRadialCount ? EyeProperty::eInteger : EyeProperty::eReal;
        if (pProperty != nullptr && !pProperty->IsSplineProperty() && pProperty->GetType() != eType)
            pProperty->ChangeType(eType);
    }
    // The property bar is asked from the GUI thread only.
    if (IsSelected() && g_pSysApp != nullptr && !omp_in_parallel())
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CSpineNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    if (m_pGenerator != nullptr)
    {
        std::vector<int32_t> vOwn;
        m_pGenerator->GetCollectionIndices(vOwn);
        for (int32_t nCollection : vOwn)
            if (std::find(vCollections.begin(), vCollections.end(), nCollection) == vCollections.end())
                vCollections.push_back(nCollection);
    }
    CNode::CollectCollections(vCollections);
}
