#include "model/graph/GeneratorForce.h"
#include "model/graph/SplineProperty.h"

bool SGeneratorForce::Refresh()
{
    const bool bEnabled = IsEnabled();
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
