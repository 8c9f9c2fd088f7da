/*
 * Captures property values as snapshots that do not depend on the live properties, writes them
 * back by name, and rebuilds the on/off switches of collections without losing their state. The
 * clipboard functions fill and query one global list of snapshots together with the name of its
 * source. CapturePropertyValue and ApplyPropertyValue are a pair: the flags and type the first
 * stores decide which branch the second takes, so a new field has to be handled in both.
 */
#include "model/graph/PropertySnapshot.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyePropertyContainer.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"

#include <cmath>

std::vector<SPropertyValue> g_vecPropertyClipboard;
std::string g_strClipboardSource;

void CopyToPropertyClipboard(const std::vector<EyeProperty*>& vProperties, const std::string& strSource)
{
    // The old values go before the new source name is stored, so list and name describe the same
    // copy.
    g_vecPropertyClipboard.clear();
    g_strClipboardSource = strSource;
    for (EyeProperty* pProperty : vProperties)
        CapturePropertyValue(pProperty, g_vecPropertyClipboard);
}

bool PropertyClipboardHolds(const std::string& strSource)
{
    // A matching name is not enough: copying only null properties leaves the list empty, and then
    // there is nothing to paste.
    return g_strClipboardSource == strSource && !g_vecPropertyClipboard.empty();
}

void CapturePropertyValue(EyeProperty* pProperty, std::vector<SPropertyValue>& vOut)
{
    if (pProperty == nullptr)
        return;
    SPropertyValue value;
    value.m_strName = pProperty->GetName();
    if (pProperty->IsSplineProperty())
    {
        CSplineProperty* pSpline = static_cast<CSplineProperty*>(pProperty);
        value.m_fValue = pSpline->m_fValue;
        value.m_fVariance = pSpline->m_fVariance;
        value.m_vecCurves = pSpline->m_vParentCurves;
        // The curve is copied through a pointer on the next line, so it has to exist first.
        pSpline->EnsureProfileCurve();
        value.m_Profile = *pSpline->m_pProfileCurve;
        value.m_bEnabled = pSpline->m_bEnabled;
        value.m_bSpline = true;
    }
    else
    {
        if (pProperty->IsMultiProperty())
        {
            // For a table the row count is stored as well; applying the snapshot uses that count,
            // not the value.
            value.m_bMulti = true;
            value.m_nChildCount = static_cast<int>(static_cast<EyeMultiProperty*>(pProperty)->GetRowCount());
        }
        // Refreshed before it is read, so that the snapshot takes the current value.
        pProperty->Refresh();
        value.m_Value = pProperty->GetValue();
        value.m_bSpline = false;
        value.m_bHasChoices = pProperty->HasChoices();
        value.m_nType = pProperty->GetType();
        if (value.m_bHasChoices)
        {
            std::vector<int32_t> vValues;
            pProperty->GetChoices(value.m_vecChoiceNames, vValues);
            value.m_vecChoiceValues.assign(vValues.begin(), vValues.end());
        }
    }
    vOut.push_back(std::move(value));
}

// Applies the snapshot to every property in the list that has its name, not just the first. The
// list may grow: cells of newly added rows are appended, so a caller that goes on with further
// snapshots can reach them.
void ApplyPropertyValue(const SPropertyValue& value, std::vector<EyeProperty*>& vProperties)
{
    // Cells appended for new rows are not visited by this call.
    const size_t nCount = vProperties.size();
    // Walks by index because push_back below may reallocate the vector and would invalidate
    // iterators.
    for (size_t i = 0; i < nCount; ++i)
    {
        EyeProperty* pProperty = vProperties[i];
        if (pProperty == nullptr || pProperty->GetName() != value.m_strName)
            continue;
        // A snapshot goes only into a property of its own kind: a curve into a curve, a plain value into
        // the same type (Integer and Real are converted into each other); anything else is skipped.
        if (pProperty->IsSplineProperty() != value.m_bSpline)
            continue;
        if (pProperty->IsSplineProperty())
        {
            CSplineProperty* pSpline = static_cast<CSplineProperty*>(pProperty);
            // Value and variance are compared first and notify only when they differ; curves,
            // profile and enabled state are assigned without a comparison, followed by one
            // notification.
            if (pSpline->m_fValue != value.m_fValue)
            {
                pSpline->m_fValue = value.m_fValue;
                pSpline->NotifyChanged();
            }
            if (pSpline->m_fVariance != value.m_fVariance)
            {
                pSpline->m_fVariance = value.m_fVariance;
                pSpline->NotifyChanged();
            }
            pSpline->m_vParentCurves = value.m_vecCurves;
            pSpline->EnsureProfileCurve();
            *pSpline->m_pProfileCurve = value.m_Profile;
            pSpline->m_bEnabled = value.m_bEnabled;
            pSpline->NotifyChanged();
        }
        else if (!value.m_bMulti)
        {
            // Real to Integer rounds to the nearest, with halves away from zero: 2.5 becomes 3 and
            // -2.5 becomes -3. Any other pair of different types leaves the property unchanged.
            const int32_t eTarget = pProperty->GetType();
            if (value.m_nType == eTarget)
                pProperty->SetValue(value.m_Value);
            else if (value.m_nType == EyeProperty::eInteger && eTarget == EyeProperty::eReal)
                pProperty->SetReal(value.m_Value.GetInt());
            else if (value.m_nType == EyeProperty::eReal && eTarget == EyeProperty::eInteger)
                pProperty->SetInt(static_cast<int32_t>(std::lround(value.m_Value.GetFloat())));
        }
        else if (pProperty->IsMultiProperty())
        {
            EyeMultiProperty* pMulti = static_cast<EyeMultiProperty*>(pProperty);
            // Rows are only added, never removed: a snapshot of 4 rows brings a table of 2 up to 4
            // and leaves a table of 6 as it is.
            while (static_cast<int>(pMulti->GetRowCount()) < value.m_nChildCount)
            {
                const size_t nRowsBefore = pMulti->GetRowCount();
                pMulti->AddRow();
                // A table that cannot grow (no container, cells the application did not make) ends here.
                if (pMulti->GetRowCount() == nRowsBefore)
                    break;
                const int nRow = static_cast<int>(pMulti->GetRowCount()) - 1;
                for (size_t c = 0; c < pMulti->GetColumnCount(); ++c)
                {
                    // Cells that do not exist are left out, so no null entries are added to the
                    // list.
                    if (EyeProperty* pCell = pMulti->GetChild(nRow, static_cast<int>(c)))
                        vProperties.push_back(pCell);
                }
            }
        }
    }
}

// Replaces the switches in vList by one per collection. Ticks are carried over by collection id,
// so a renamed collection keeps its state and a removed one loses its switch.
void UpdateCollectionProperties(EyePropertyContainer* pObject, std::vector<SCollectionProperty>& vList,
                                const std::vector<SCollectionRecord>& vCollections,
                                const std::string& strPrefix)
{
    if (pObject == nullptr)
        return;
    // The copy carries the old states across the rebuild, since vList is cleared before the new
    // switches are made.
    std::vector<SCollectionProperty> vRemembered = vList;
    // The switches are made anew: rows of the property bar bound to the old ones let go first.
    if (!vList.empty() && g_sNodeServices.m_pfnReleaseShownProperties != nullptr)
        g_sNodeServices.m_pfnReleaseShownProperties(pObject, false);
    for (SCollectionProperty& entry : vRemembered)
    {
        if (entry.m_pProperty == nullptr)
            continue;
        // The state must be read before the property is deleted; afterwards the pointer is cleared
        // because only the id and the value are still needed.
        entry.m_pProperty->Refresh();
        entry.m_nValue = entry.m_pProperty->GetValue().GetBool() ? 1 : 0;
        pObject->DeleteProperty(entry.m_pProperty);
        entry.m_pProperty = nullptr;
    }
    vList.clear();

    for (const SCollectionRecord& record : vCollections)
    {
        EyeProperty* pProperty =
            pObject->CreateProperty(strPrefix + record.m_strName, EyeProperty::eBoolean, true);
        // A collection whose switch could not be created gets no entry, so entries added here have
        // a property.
        if (pProperty == nullptr)
            continue;
        for (const SCollectionProperty& entry : vRemembered)
        {
            // A collection without a remembered entry keeps the value its new property was created
            // with.
            if (entry.m_nCollectionId == record.m_nId)
                pProperty->SetBool(entry.m_nValue != 0);
        }
        vList.push_back(SCollectionProperty{record.m_nId, pProperty, -1});
    }
}

bool AnyCollectionTicked(const std::vector<SCollectionProperty>& vList)
{
    for (const SCollectionProperty& entry : vList)
    {
        if (entry.m_pProperty != nullptr && entry.m_pProperty->GetBool())
            return true;
    }
    return false;
}

// Appends the ids in list order and does not clear vIds, so a caller can gather several lists into
// one.
void GetTickedCollections(const std::vector<SCollectionProperty>& vList, std::vector<int>& vIds)
{
    for (const SCollectionProperty& entry : vList)
    {
        if (entry.m_pProperty != nullptr && entry.m_pProperty->GetBool())
            vIds.push_back(entry.m_nCollectionId);
    }
}
