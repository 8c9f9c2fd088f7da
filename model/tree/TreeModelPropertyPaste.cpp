// Pasting copied property values into the selected objects of the model (or, with nothing selected,
// into the Tree generator). A value goes to the first property of each target that matches it by label
// and type (a single clicked row) or by name; numbers cross between Integer and Real converted and
// clamped, and a copied table gets its rows back with their values. The wind object and the light take
// only copies of their own kind or of property-bar rows, and a whole copy of their own kind goes in
// through the object's own paste.

#include "model/tree/TreeModel.h"

#include "eye/EyeDisplaySystem.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "eye/ProgramConstants.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsNumberType(int32_t eType)
{
    return eType == EyeProperty::eInteger || eType == EyeProperty::eReal;
}

// The type the record stands for: a curve snapshot is a Real value.
int32_t RecordType(const SPropertyValue& rValue)
{
    return rValue.m_bSpline ? static_cast<int32_t>(EyeProperty::eReal) : rValue.m_nType;
}

// Label and type agree (the single-row rule): a curve takes numbers, a choice list only the same list,
// other properties the record types of their own type (Integer and Real both ways). A String property
// takes nothing: a snapshot carries no text.
bool TypesMatch(EyeProperty* pProperty, const SPropertyValue& rValue)
{
    if (pProperty->IsSplineProperty())
        return rValue.m_bSpline ||
               (!rValue.m_bHasChoices && !rValue.m_bMulti && IsNumberType(rValue.m_nType));
    if (pProperty->IsMultiProperty() || rValue.m_bMulti)
        return pProperty->IsMultiProperty() && rValue.m_bMulti;
    const bool bChoices = pProperty->HasChoices();
    if (bChoices != rValue.m_bHasChoices)
        return false;
    if (bChoices)
    {
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        pProperty->GetChoices(vNames, vValues);
        return vNames == rValue.m_vecChoiceNames && vValues == rValue.m_vecChoiceValues;
    }
    const int32_t eType = pProperty->GetType();
    const int32_t eRecord = RecordType(rValue);
    switch (eType)
    {
    case EyeProperty::eBoolean:
    case EyeProperty::eFilename:
    case EyeProperty::eFolder:
    case EyeProperty::eColor:
        return eRecord == eType && !rValue.m_bSpline;
    case EyeProperty::eInteger:
    case EyeProperty::eReal:
        return IsNumberType(eRecord);
    default:
        return false;
    }
}

// The name rule: without a title the record's name is the property's label; with one, what follows
// the title's first occurrence in both must agree.
bool NamesMatch(const std::string& strLabel, const std::string& strName, const std::string& strTitle)
{
    if (strTitle.empty())
        return strName == strLabel;
    const size_t nInLabel = strLabel.find(strTitle);
    const size_t nInName = strName.find(strTitle);
    if (nInLabel == std::string::npos || nInName == std::string::npos)
        return false;
    return strLabel.compare(nInLabel + strTitle.size(), std::string::npos, strName, nInName + strTitle.size(),
                            std::string::npos) == 0;
}

// The record's number as a double (a curve record's value for curves).
double RecordNumber(const SPropertyValue& rValue)
{
    if (rValue.m_bSpline)
        return rValue.m_fValue;
    return rValue.m_nType == EyeProperty::eInteger ? static_cast<double>(rValue.m_Value.GetInt())
                                                   : static_cast<double>(rValue.m_Value.GetFloat());
}

// Writes a plain record into a plain property: numbers converted and clamped by the property's own
// setter, every other value word as it was copied.
void WritePlainValue(EyeProperty* pProperty, const SPropertyValue& rValue)
{
    const int32_t eType = pProperty->GetType();
    if (!pProperty->HasChoices() && IsNumberType(eType) && (rValue.m_bSpline || RecordType(rValue) != eType))
    {
        const double dNumber = RecordNumber(rValue);
        if (eType == EyeProperty::eInteger)
            pProperty->SetInt(static_cast<int32_t>(std::lround(dNumber)));
        else
            pProperty->SetReal(dNumber);
        return;
    }
    pProperty->SetValue(rValue.m_Value);
}

void WriteCurve(CSplineProperty* pCurve, const SPropertyValue& rValue)
{
    if (!rValue.m_bSpline)
    {
        // A plain number sets the curve's value only.
        const float fValue = static_cast<float>(RecordNumber(rValue));
        if (pCurve->m_fValue != fValue)
        {
            pCurve->m_fValue = fValue;
            pCurve->NotifyChanged();
        }
        return;
    }
    if (pCurve->m_fValue != rValue.m_fValue)
    {
        pCurve->m_fValue = rValue.m_fValue;
        pCurve->NotifyChanged();
    }
    if (pCurve->m_fVariance != rValue.m_fVariance)
    {
        pCurve->m_fVariance = rValue.m_fVariance;
        pCurve->NotifyChanged();
    }
    pCurve->m_vParentCurves = rValue.m_vecCurves;
    pCurve->EnsureProfileCurve();
    *pCurve->m_pProfileCurve = rValue.m_Profile;
    if (pCurve->m_pProfileCurve->GetControlPointCount() < 2)
        pCurve->m_pProfileCurve->SetPreset(1);
    pCurve->m_bEnabled = rValue.m_bEnabled;
    pCurve->NotifyChanged();
}
} // namespace

void CTreeModel::CollectPasteTargets(std::vector<EyePropertyContainer*>& vTargets)
{
    std::vector<EyeDisplayObject*> vSelected;
    UpdateCounts(vSelected, false);
    for (EyeDisplayObject* pObject : vSelected)
        vTargets.push_back(pObject);
    // The wind object's settings never go into the light, nor the light's into the wind object; such a
    // selected object is still the paste's target, so the paste does not fall to the Tree generator.
    EyeDisplayObject* pFan = GetFanObject(m_pFan);
    EyeDisplayObject* pLight = GetLightObject();
    bool bRefusedTarget = false;
    for (EyeDisplayObject* pObject : {pFan, pLight, m_pAxisObject})
        if (pObject != nullptr && pObject->IsSelected())
        {
            if ((pObject == pFan && g_strClipboardSource == g_strLightObjectType) ||
                (pObject == pLight && g_strClipboardSource == g_strFanObjectType))
                bRefusedTarget = true;
            else
                vTargets.push_back(pObject);
        }
    if (g_pSysApp != nullptr)
        if (EyeDisplaySystem* pSystem = g_pSysApp->GetActiveDisplaySystem();
            pSystem != nullptr && pSystem->IsSelected())
            vTargets.push_back(pSystem);
    if (vTargets.empty() && !bRefusedTarget)
        if (CGenerator* pTree = FindTreeGenerator())
            vTargets.push_back(pTree);
}

bool CTreeModel::PasteProperties(std::string strTitle, EyeProperty* pRowProperty, bool bTestOnly)
{
    std::vector<EyePropertyContainer*> vTargets;
    CollectPasteTargets(vTargets);
    if (vTargets.empty())
        return false;
    std::vector<SPropertyValue> vClipboard = g_vecPropertyClipboard;
    // A row takes from a whole copy of the wind object or the light only its own value, and only into
    // its own property: other settings share the row's title and label ("Intensity" of the key light and
    // of the ambient light, the wind's "Turbulence" of the legacy and of the VFX branch motion).
    const bool bOwnRowOnly = pRowProperty != nullptr && (g_strClipboardSource == g_strFanObjectType ||
                                                         g_strClipboardSource == g_strLightObjectType);
    if (bOwnRowOnly)
        vClipboard.erase(std::remove_if(vClipboard.begin(), vClipboard.end(),
                                        [&](const SPropertyValue& rValue)
                                        { return rValue.m_strName != pRowProperty->GetName(); }),
                         vClipboard.end());
    const bool bSingleRow = vClipboard.size() == 1 && pRowProperty != nullptr;
    const std::string strRowLabel = pRowProperty != nullptr ? pRowProperty->GetLabel() : std::string();
    bool bAnyMatch = false;

    // A whole copy of the wind object or of the light pasted without a row goes in as the object's own
    // paste does, under this paste's undo name.
    const SSceneObjectFactories& rScene = GetSceneObjectFactories();
    const bool bWholeCopy = strTitle.empty() && pRowProperty == nullptr;
    auto PasteOwnKind = [&](EyePropertyContainer* pTarget)
    {
        if (!bWholeCopy)
            return false;
        if (m_pFan != nullptr && pTarget == GetFanObject(m_pFan) && rScene.m_pfnPasteFanSettings != nullptr &&
            PropertyClipboardHolds(g_strFanObjectType))
        {
            if (!bTestOnly)
                rScene.m_pfnPasteFanSettings(m_pFan, "Paste");
            return true;
        }
        if (m_pLight != nullptr && pTarget == GetLightObject() && rScene.m_pfnPasteLightSettings != nullptr &&
            PropertyClipboardHolds(g_strLightObjectType))
        {
            if (!bTestOnly)
                rScene.m_pfnPasteLightSettings(m_pLight, "Paste");
            return true;
        }
        return false;
    };

    for (EyePropertyContainer* pTarget : vTargets)
    {
        if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pTarget); pGenerator != nullptr && !bTestOnly)
            pGenerator->GetMessageLists()->Clear();
        if (PasteOwnKind(pTarget))
        {
            bAnyMatch = true;
            continue;
        }
        bool bRecorded = false;
        // Cells of rows a paste made again, still waiting for the values that follow their table.
        std::vector<EyeProperty*> vNewCells;
        for (const SPropertyValue& rValue : vClipboard)
        {
            if (!vNewCells.empty() && !rValue.m_bMulti && !rValue.m_bSpline)
            {
                const auto it =
                    std::find_if(vNewCells.begin(), vNewCells.end(),
                                 [&](EyeProperty* pCell) { return pCell->GetLabel() == rValue.m_strName; });
                if (it != vNewCells.end())
                {
                    if (!bTestOnly && TypesMatch(*it, rValue))
                        WritePlainValue(*it, rValue);
                    vNewCells.erase(vNewCells.begin(), it + 1);
                    continue;
                }
            }
            vNewCells.clear();
            std::vector<EyeProperty*> vProperties;
            pTarget->GetProperties(vProperties, false);
            const int nPasses = pRowProperty != nullptr && !bOwnRowOnly ? 2 : 1;
            for (int nPass = 0; nPass < nPasses; ++nPass)
            {
                EyeProperty* pMatch = nullptr;
                for (EyeProperty* pProperty : vProperties)
                {
                    if (pProperty == nullptr || pTarget->IsDrivingProperty(pProperty))
                        continue;
                    if (bOwnRowOnly)
                    {
                        if (pProperty == pRowProperty && TypesMatch(pProperty, rValue))
                        {
                            pMatch = pProperty;
                            break;
                        }
                        continue;
                    }
                    const bool bRowRule = bSingleRow && pProperty->GetLabel() == strRowLabel;
                    if (bRowRule ? TypesMatch(pProperty, rValue)
                                 : nPass == nPasses - 1 &&
                                       NamesMatch(pProperty->GetLabel(), rValue.m_strName, strTitle) &&
                                       TypesMatch(pProperty, rValue))
                    {
                        pMatch = pProperty;
                        break;
                    }
                }
                if (pMatch == nullptr)
                    continue;
                bAnyMatch = true;
                if (!bTestOnly)
                {
                    if (!bRecorded && g_pSysApp != nullptr)
                        g_pSysApp->AddUndo(pTarget, "Paste", false);
                    bRecorded = true;
                    if (pMatch->IsMultiProperty())
                    {
                        EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pMatch);
                        // The rows are made anew: the property bar lets go of their cells first.
                        if (pTable->GetRowCount() > 0 &&
                            g_sNodeServices.m_pfnReleaseShownProperties != nullptr)
                            g_sNodeServices.m_pfnReleaseShownProperties(pTarget, false);
                        while (pTable->GetRowCount() > 0)
                        {
                            const size_t nBefore = pTable->GetRowCount();
                            pTable->RemoveRow(-1);
                            if (pTable->GetRowCount() == nBefore)
                                break;
                        }
                        for (int nRow = 0; nRow < rValue.m_nChildCount; ++nRow)
                        {
                            const size_t nBefore = pTable->GetRowCount();
                            pTable->AddRow();
                            if (pTable->GetRowCount() == nBefore)
                                break;
                            for (EyeProperty* pCell :
                                 pTable->GetRow(static_cast<int>(pTable->GetRowCount()) - 1))
                                if (pCell != nullptr)
                                    vNewCells.push_back(pCell);
                        }
                    }
                    else if (pMatch->IsSplineProperty())
                        WriteCurve(static_cast<CSplineProperty*>(pMatch), rValue);
                    else
                        WritePlainValue(pMatch, rValue);
                }
                pMatch->Refresh();
            }
        }
    }
    if (bAnyMatch && !bTestOnly)
    {
        MarkAllDirty();
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->RequestPropertyBarUpdate(true, false);
            g_pSysApp->RequestRedraw();
        }
    }
    return bAnyMatch;
}
