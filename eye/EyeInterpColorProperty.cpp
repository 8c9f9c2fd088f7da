/*
 * Ties a colour property to high, low and interpolation companions that the container creates as
 * separate properties. The private definition only points at them and its deletion frees none, so
 * DeleteChildren has to run while the container can still be reached. Renaming, modified checks
 * and the real value go through whichever companions exist.
 */
#include "eye/EyeInterpColorProperty.h"
#include "eye/EyePropertyContainer.h"

struct EyeInterpColorPropertyDef
{
    EyeInterpColorProperty* m_pOwner = nullptr;
    EyeProperty* m_pHighColor = nullptr;
    EyeProperty* m_pLowColor = nullptr;
    EyeProperty* m_pInterpolation = nullptr;
};

EyeInterpColorProperty::EyeInterpColorProperty(const std::string& strName, EyePropertyContainer* pContainer,
                                               bool bPersistent)
    : EyeProperty(strName, pContainer, eColor, bPersistent), m_pDef(new EyeInterpColorPropertyDef)
{
    m_bComposite = 1;
    m_pDef->m_pOwner = this;
    // Without a container the three pointers stay null, which is why the other methods test each
    // one before use.
    if (pContainer == nullptr)
        return;
    // The companions join the list before the owner, which the container appends afterwards.
    m_pDef->m_pHighColor = pContainer->CreateProperty(strName + ":High color", eColor, bPersistent);
    m_pDef->m_pLowColor = pContainer->CreateProperty(strName + ":Low color", eColor, bPersistent);
    m_pDef->m_pInterpolation = pContainer->CreateProperty(strName + ":Interpolation", eReal, bPersistent);
    if (m_pDef->m_pHighColor != nullptr)
        m_pDef->m_pHighColor->SetColor(0xFFFFFFFFu);
    if (m_pDef->m_pLowColor != nullptr)
        m_pDef->m_pLowColor->SetColor(0xFF000000u);
    if (m_pDef->m_pInterpolation != nullptr)
        m_pDef->m_pInterpolation->SetReal(1.0);
    EyeProperty::SetColor(0xFFFFFFFFu);
    // Clears the companions' flags after the defaults are set, so that IsModified does not take
    // those defaults for a change.
    for (EyeProperty* pChild : {m_pDef->m_pHighColor, m_pDef->m_pLowColor, m_pDef->m_pInterpolation})
    {
        if (pChild != nullptr)
            pChild->m_bModified = 0;
    }
}

EyeInterpColorProperty::~EyeInterpColorProperty()
{
    delete m_pDef;
}

bool EyeInterpColorProperty::SetName(const std::string& strName)
{
    if (!EyeProperty::SetName(strName))
        return false;
    // SetName stands left of && so that each companion is still renamed after an earlier one
    // fails. A false result undoes nothing: names already changed stay changed.
    bool bAll = true;
    if (m_pDef->m_pHighColor != nullptr)
        bAll = m_pDef->m_pHighColor->SetName(strName + ":High Color") && bAll;
    if (m_pDef->m_pLowColor != nullptr)
        bAll = m_pDef->m_pLowColor->SetName(strName + ":Low Color") && bAll;
    if (m_pDef->m_pInterpolation != nullptr)
        bAll = m_pDef->m_pInterpolation->SetName(strName + ":Interpolation") && bAll;
    return bAll;
}

double EyeInterpColorProperty::GetReal()
{
    if (m_pDef->m_pInterpolation != nullptr)
        return m_pDef->m_pInterpolation->GetReal();
    // Reached when there was no container, or after DeleteChildren has cleared the pointer.
    return EyeProperty::GetReal();
}

bool EyeInterpColorProperty::IsModified()
{
    if (m_bModified)
        return true;
    for (EyeProperty* pChild : {m_pDef->m_pHighColor, m_pDef->m_pLowColor, m_pDef->m_pInterpolation})
    {
        if (pChild != nullptr && pChild->IsModified())
            return true;
    }
    return false;
}

void EyeInterpColorProperty::DeleteChildren()
{
    EyePropertyContainer* pContainer = GetContainer();
    if (pContainer == nullptr)
        return;
    for (EyeProperty** ppChild : {&m_pDef->m_pHighColor, &m_pDef->m_pLowColor, &m_pDef->m_pInterpolation})
    {
        if (*ppChild != nullptr)
        {
            // The pointer is cleared before the deletion, so this object never refers to a deleted
            // companion and a second call finds nothing to do.
            EyeProperty* pChild = *ppChild;
            *ppChild = nullptr;
            pContainer->DeleteProperty(pChild);
        }
    }
}
