/*
 * Keeps a container's properties in one ordered list of owned pointers and turns reported changes
 * into recomputation. The creation methods build a property and hand it to the virtual
 * AddProperty; DeleteProperty takes it off the list and destroys it. DispatchChange receives
 * change reports, sets the dirty and modified flags, and calls OnPropertyChanged when a driving
 * property propagates its change. Update runs Compute and then clears those flags. List order
 * matters, because lookups return the first match.
 */
#include "eye/EyePropertyContainer.h"
#include "eye/EyeInterpColorProperty.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include <algorithm>

// The bit-fields get their start values here because C++ before C++20 allows no default
// initialisers on them.
EyePropertyContainer::EyePropertyContainer()
    : m_bDirty(0), m_bUpdating(0), m_bFlag2(0), m_bBeingDestroyed(0), m_uSpareFlags(0)
{
}

EyePropertyContainer::~EyePropertyContainer()
{
    // From here on properties treat the container as absent.
    m_bBeingDestroyed = 1;
    for (EyeProperty* pProperty : m_vProperties)
        delete pProperty;
    m_vProperties.clear();
}

void EyePropertyContainer::Release()
{
    // This neither deletes the properties nor takes them off the list; the destructor does both.
    for (EyeProperty* pProperty : m_vProperties)
        pProperty->Release();
}

void EyePropertyContainer::Compute() {}

void EyePropertyContainer::OnPropertyChanged(EyeProperty*) {}

bool EyePropertyContainer::AddProperty(EyeProperty* pProperty)
{
    m_vProperties.push_back(pProperty);
    return true;
}

// Also serves a property that is not on the list, such as one AddProperty refused: the search
// finds nothing and the rest still runs.
void EyePropertyContainer::DeleteProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
    {
        EyePrintf(g_pSysApp, "<warning> EyePropertyContainer - NULL passed to DeleteProperty\n");
        return;
    }
    auto it = std::find(m_vProperties.begin(), m_vProperties.end(), pProperty);
    if (it != m_vProperties.end())
        m_vProperties.erase(it);
    // DispatchChange still touches this property after its handler returns, so here the deletion
    // is only noted. The property is already off the list, and the dispatch calls this method
    // again to finish the job.
    if (pProperty == m_pDispatchedProperty)
    {
        m_bDeleteDispatched = true;
        return;
    }
    if (EyeInterpColorProperty* pInterp = dynamic_cast<EyeInterpColorProperty*>(pProperty))
        pInterp->DeleteChildren();
    pProperty->Release();
    delete pProperty;
}

std::string EyePropertyContainer::GetPropertyDescription(EyeProperty* pProperty)
{
    if (pProperty != nullptr && pProperty->HasName() && pProperty->GetName() == "Reserved:This")
        return "Object pointer to this object";
    return std::string();
}

std::string EyePropertyContainer::GetFileFilter(EyeProperty*)
{
    return std::string();
}

bool EyePropertyContainer::IsDrivingProperty(EyeProperty*)
{
    return false;
}

bool EyePropertyContainer::IsPropertyVisible(EyeProperty*)
{
    return true;
}

uint32_t EyePropertyContainer::GetDefaultColor()
{
    return 0xFF000000u;
}

EyeProperty* EyePropertyContainer::CreateProperty(const std::string& strName, int32_t eType, bool bPersistent)
{
    EyeProperty* pProperty = nullptr;
    if (eType == EyeProperty::eInterpolatedColor)
        pProperty = new EyeInterpColorProperty(strName, this, bPersistent);
    else
        pProperty = new EyeProperty(strName, this, eType, bPersistent);
    // AddProperty is virtual and may refuse. The new property is then destroyed here, so the
    // caller gets null and has nothing to free.
    if (!AddProperty(pProperty))
    {
        DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}

EyeMultiProperty* EyePropertyContainer::CreateMultiProperty(const std::string& strName,
                                                            const std::vector<std::string>& vColumnSuffixes,
                                                            const std::vector<int32_t>& vColumnTypes,
                                                            bool bPersistent)
{
    EyeMultiProperty* pProperty =
        new EyeMultiProperty(strName, this, vColumnSuffixes, vColumnTypes, bPersistent);
    if (!AddProperty(pProperty))
    {
        DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}

EyeMultiProperty* EyePropertyContainer::CreateIndexedMultiProperty(const std::string& strName, int32_t eType,
                                                                   bool bPersistent)
{
    const size_t nColon = strName.rfind(':');
    // The suffix repeats the last part of the name: "Level:Distance" gives ":Distance %d", and
    // "Size", which has no colon, gives ":Size %d".
    const std::string strLast = (nColon == std::string::npos) ? strName : strName.substr(nColon + 1);
    return CreateMultiProperty(strName, {":" + strLast + " %d"}, {eType}, bPersistent);
}

EyeProperty* EyePropertyContainer::FindProperty(const std::string& strName) const
{
    // Properties keep their stored name as their name: it is compared in place.
    for (EyeProperty* pProperty : m_vProperties)
    {
        if (pProperty->HasStoredName(strName))
            return pProperty;
    }
    return nullptr;
}

EyeProperty* EyePropertyContainer::FindPropertyByLabel(const std::string& strLabel) const
{
    for (EyeProperty* pProperty : m_vProperties)
    {
        if (pProperty->GetLabel() == strLabel)
            return pProperty;
    }
    return nullptr;
}

void EyePropertyContainer::GetProperties(std::vector<EyeProperty*>& vProperties, bool bSorted) const
{
    vProperties = m_vProperties;
    // Stable, so properties with equal names keep their list order. Only the caller's copy is
    // sorted; the container's own order stays.
    if (bSorted)
    {
        // std::string compares bytes as unsigned characters, a prefix first.
        std::stable_sort(vProperties.begin(), vProperties.end(),
                         [](const EyeProperty* a, const EyeProperty* b)
                         { return a->GetName() < b->GetName(); });
    }
}

bool EyePropertyContainer::IsNameFree(const EyeProperty* pProperty, const std::string& strName) const
{
    const std::string strWanted(strName.c_str()); // names end at their first NUL
    for (const EyeProperty* pOther : m_vProperties)
    {
        if (pOther != pProperty && pOther->HasStoredName(strWanted))
            return false;
    }
    return true;
}

void EyePropertyContainer::MoveProperty(EyeProperty* pProperty, int nIndex)
{
    const std::string strName = pProperty != nullptr ? pProperty->GetName() : std::string("(null)");
    // The size is cast to int before the subtraction, so an empty list gives -1 and every index is
    // out of range instead of the limit wrapping to a huge unsigned value.
    if (nIndex < 0 || nIndex > static_cast<int>(m_vProperties.size()) - 1)
    {
        EyePrintf(g_pSysApp,
                  "<warning>Could not move property [%s] in list. Index passed [%i] is out of range.\n",
                  strName.c_str(), nIndex);
        return;
    }
    auto it = std::find(m_vProperties.begin(), m_vProperties.end(), pProperty);
    if (it == m_vProperties.end())
    {
        EyePrintf(g_pSysApp, "<warning>Property [%s] could not be found in current list of properties\n",
                  strName.c_str());
        return;
    }
    const int nPosition = static_cast<int>(it - m_vProperties.begin());
    if (nPosition == nIndex)
        return;
    // nIndex is the position after the move, not an insertion point in the old list. Moving A to 2
    // in A B C D erases it, leaving B C D, and inserts it before D: B C A D.
    m_vProperties.erase(it);
    m_vProperties.insert(m_vProperties.begin() + nIndex, pProperty);
}

void EyePropertyContainer::DispatchChange(uint32_t uReasons, EyeProperty* pProperty)
{
    // A null property is allowed: the container becomes dirty, but no single property is marked
    // modified.
    if (uReasons & EyeProperty::eValueChanged)
    {
        m_bDirty = 1;
        if (pProperty != nullptr)
            pProperty->m_bModified = 1;
    }
    if (uReasons & EyeProperty::eStructureChanged)
        m_bDirty = 1;
    if ((uReasons & EyeProperty::ePropagate) && pProperty != nullptr)
    {
        // The property's own container decides; whatever the handler changes reports itself.
        EyePropertyContainer* pContainer = pProperty->GetContainer();
        if (pContainer != nullptr && pContainer->IsDrivingProperty(pProperty))
        {
            // The handler may delete the property (a reset that rebuilds the properties): it stays
            // alive until the handler has returned.
            EyeProperty* pOuterProperty = pContainer->m_pDispatchedProperty;
            // The outer dispatch's state is kept because a handler can change another driving
            // property of the same container and so enter this code again.
            const bool bOuterDelete = pContainer->m_bDeleteDispatched;
            pContainer->m_pDispatchedProperty = pProperty;
            pContainer->m_bDeleteDispatched = false;
            pContainer->OnPropertyChanged(pProperty);
            // Marked only after the handler, since an Update run inside it would have cleared the
            // flag.
            pProperty->m_bModified = 1;
            // The flag is read before the outer state returns, and the deletion comes after it. If
            // the outer dispatch is running on the same property, DeleteProperty then just notes
            // the request again and the outer level deletes it.
            const bool bDelete = pContainer->m_bDeleteDispatched;
            pContainer->m_pDispatchedProperty = pOuterProperty;
            pContainer->m_bDeleteDispatched = bOuterDelete;
            if (bDelete)
                pContainer->DeleteProperty(pProperty);
        }
    }
}

void EyePropertyContainer::Update()
{
    // Compute may lead back here, for example by reading a property; the nested call returns at
    // once instead of recursing.
    if (m_bUpdating)
        return;
    m_bUpdating = 1;
    Compute();
    // Cleared after Compute, so changes that Compute itself makes to properties do not cause
    // another run.
    m_bDirty = 0;
    for (EyeProperty* pProperty : m_vProperties)
        pProperty->m_bModified = 0;
    m_bUpdating = 0;
}
