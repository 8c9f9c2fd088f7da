// The row factory of the property bar: which properties of the edited objects get a row (those every
// object shares and the filter lets through), under which group rows, with which row class and value
// text. Rows come from the toolbox's per-class pools.
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include <QRegExp>
#include <map>

// The row class of a property, in the order of the tests; null (a group row) gets a plain row.
CGxiProperty* AcquireRowFor(CScrollableToolbox* pToolbox, EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return pToolbox->AcquirePooledRow<CGxiProperty>();
    if (pProperty->IsMultiProperty())
        return pToolbox->AcquirePooledRow<CGxiMultiGroup>();
    if (pProperty->IsSplineProperty())
        return pToolbox->AcquirePooledRow<CGxiSpline>();
    switch (pProperty->GetType())
    {
    case EyeProperty::eBoolean:
    {
        EyePropertyContainer* pOwner = pProperty->GetContainer();
        if (pOwner != nullptr && pOwner->IsDrivingProperty(pProperty))
            return pToolbox->AcquirePooledRow<CGxiButton>();
        return pToolbox->AcquirePooledRow<CGxiCheckbox>();
    }
    case EyeProperty::eInteger:
    case EyeProperty::eReal:
        return pToolbox->AcquirePooledRow<CGxiNumber>();
    case EyeProperty::eString:
    case EyeProperty::eFilename:
    case EyeProperty::eFolder:
        return pToolbox->AcquirePooledRow<CGxiString>();
    case EyeProperty::eColor:
        return pToolbox->AcquirePooledRow<CGxiColor>();
    case EyeProperty::eUvPatch:
        return pToolbox->AcquirePooledRow<CGxiUvPatchButton>();
    default:
        return pToolbox->AcquirePooledRow<CGxiProperty>();
    }
}

CScrollableToolboxItem* AcquireNamedRow(CScrollableToolbox* pToolbox,
                                        std::map<std::string, CScrollableToolboxItem*>& rmapRows,
                                        const std::string& strFullName, const std::string& strValueText,
                                        EyeProperty* pProperty)
{
    if (auto it = rmapRows.find(strFullName); it != rmapRows.end())
        return it->second;
    CScrollableToolboxItem* pParent = nullptr;
    std::string strLabel = strFullName;
    const size_t nColon = strFullName.rfind(':');
    if (nColon != std::string::npos)
    {
        pParent = AcquireNamedRow(pToolbox, rmapRows, strFullName.substr(0, nColon), strValueText, nullptr);
        strLabel = strFullName.substr(nColon + 1);
    }
    CGxiProperty* pRow = AcquireRowFor(pToolbox, pProperty);
    pRow->m_strName = QString::fromStdString(strLabel);
    pRow->m_strValueText = QString::fromStdString(strValueText);
    rmapRows[strFullName] = pRow;
    if (pParent != nullptr)
        pParent->AddChild(pRow);
    else
        pToolbox->AddItem(pRow);
    return pRow;
}

CScrollableToolboxItem* CPropertyBar::GetRow(const std::string& strFullName, const std::string& strValueText,
                                             EyeProperty* pProperty)
{
    return AcquireNamedRow(m_pToolbox, m_mapRows, strFullName, strValueText, pProperty);
}

void CPropertyBar::BuildRows()
{
    // Collection: the first object sets the keys and their order; later objects only add to keys
    // already present.
    std::map<std::string, std::vector<EyeProperty*>> mapProperties;
    std::vector<std::pair<std::string, EyeProperty*>> vOrder;
    for (size_t nObject = 0; nObject < m_vObjects.size(); ++nObject)
    {
        EyePropertyContainer* pObject = m_vObjects[nObject];
        pObject->Update();
        // Only objects of this program decide which of their properties are shown.
        const bool bFilters = dynamic_cast<CGrovixBaseObject*>(pObject) != nullptr;
        for (size_t n = 0; n < pObject->GetPropertyCount(); ++n)
        {
            EyeProperty* pProperty = pObject->GetProperty(n);
            if (pProperty == nullptr || (bFilters && !pObject->IsPropertyVisible(pProperty)))
                continue;
            const std::string strKey = pProperty->GetLabel();
            if (nObject == 0)
            {
                auto [it, bNew] = mapProperties.try_emplace(strKey);
                it->second.push_back(pProperty);
                if (bNew)
                    vOrder.emplace_back(strKey, pProperty);
            }
            else if (auto it = mapProperties.find(strKey); it != mapProperties.end())
                it->second.push_back(pProperty);
        }
    }

    const QRegExp cPattern(QString::fromStdString(m_strFilter), Qt::CaseInsensitive);
    for (const auto& [strKey, pProperty] : vOrder)
    {
        if (strKey.find("Reserved:") != std::string::npos || !PassesFilter(strKey, cPattern))
            continue;
        std::vector<EyeProperty*>& vList = mapProperties[strKey];
        if (vList.size() != m_vObjects.size())
            continue;
        // Node properties point at the value their generator computed (m_pUserData, type in
        // m_nUserTag): one object shows it, several show "<multi>". Plain values carry no text: the
        // row's widgets show the first object's value and an edit sets every object's.
        std::string strValueText;
        if (pProperty->m_pUserData != nullptr)
        {
            if (m_vObjects.size() >= 2)
                strValueText = "<multi>";
            else
            {
                EyePropertyValue sValue;
                sValue.m_uBits = *static_cast<const uint32_t*>(pProperty->m_pUserData);
                strValueText = EyeProperty::ValueToText(pProperty->m_nUserTag, sValue, pProperty);
            }
        }
        CScrollableToolboxItem* pRow = GetRow(strKey, strValueText, vList.front());
        if (CGxiProperty* pPropertyRow = dynamic_cast<CGxiProperty*>(pRow))
            pPropertyRow->SetProperties(vList);
    }
}
