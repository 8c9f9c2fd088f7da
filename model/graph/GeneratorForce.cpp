/*
 * Answers state queries for one force binding and tolerates a half-filled one: without a strength
 * property it counts as disabled and unmodified, without a force it neither aligns nor deflects.
 */
#include "model/graph/GeneratorForce.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"

bool SGeneratorForce::Refresh()
{
    const bool bEnabled = IsEnabled();
    // Compared before the store below, so a second call without another switch returns false.
    const bool bChanged = bEnabled != m_bWasEnabled;
    m_bWasEnabled = bEnabled;
    return bChanged;
}

bool SGeneratorForce::IsStrengthModified() const
{
    return m_pStrengthProperty != nullptr && m_pStrengthProperty->m_bModified;
}

bool SGeneratorForce::IsEnabled() const
{
    return m_pStrengthProperty != nullptr && m_pStrengthProperty->m_bEnabled;
}

bool SGeneratorForce::IsAligning() const
{
    return IsEnabled() && m_pForce != nullptr && m_pForce->GetAlignStrength() > 0.0f;
}

bool SGeneratorForce::IsDeflecting() const
{
    // Negating IsAligning's test keeps the two exclusive; a NaN strength lands here.
    return IsEnabled() && m_pForce != nullptr && !(m_pForce->GetAlignStrength() > 0.0f);
}

void SGeneratorForce::Bind(CForceObject* pForce)
{
    m_pForce = pForce;
    // SyncForces matches bindings by this GUID.
    m_guidForce = pForce != nullptr ? pForce->m_guid : EyeGuid();
    m_strForceName = pForce != nullptr ? pForce->GetName() : std::string();
}

void SGeneratorForce::RefreshBehaviorIndex()
{
    // An incomplete binding keeps its previous index.
    if (m_pStrengthProperty == nullptr || m_pForce == nullptr)
        return;
    m_nSetIndex = m_pForce->FindBehaviorIndex(m_pStrengthProperty->m_nForceBehaviorID);
}
