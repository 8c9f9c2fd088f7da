// Small queries the generator, the property bar and the wind wizard ask a spine node: the button and
// seed rows, and the wind switch and weight record.

#include "generators/spine/SpineNode.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"


bool CSpineNode::HasRandomizeButton(EyeProperty* pProperty)
{
    if (!m_bHasNodeProperties || pProperty == nullptr)
        return false;
    for (const char* szName : {"Spine:Disturbance seed", "Spine:Break seed", "Bifurcation:Seed", "Branch:Flares:Seed"})
        if (FindProperty(szName) == pProperty)
            return true;
    return false;
}

bool CSpineNode::IsStructuralProperty(EyeProperty* pProperty)
{
    if (pProperty != nullptr &&
        (pProperty->GetName() == "Wind:Edit global wind" || pProperty->GetName() == "Hand Drawn:Toggle hand drawn"))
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
