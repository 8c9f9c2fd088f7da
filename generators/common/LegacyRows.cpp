/*
 * Carries generator settings from one property container to another, looking the rows up by name.
 * The table copies share one helper, which fills only a target table without rows and returns how
 * many rows may be copied; the callers then copy cell by cell. Repeating a table copy therefore
 * changes nothing once the target has rows. The texture-coordinate copy works on single named rows
 * and has no such guard.
 */
#include "generators/common/LegacyRows.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Finds the table szTable on both sides; when both are tables and the target's has no rows yet, the
// target is given as many rows as the source has (as far as rows can be added) and the answer is the
// number of rows to copy. 0 when there is nothing to copy.
size_t GrowEmptyTable(EyePropertyContainer* pSource, EyePropertyContainer* pTarget, const char* szTable,
                      EyeMultiProperty*& rpFromTable, EyeMultiProperty*& rpToTable)
{
    EyeProperty* pFrom = pSource->FindProperty(szTable);
    EyeProperty* pTo = pTarget->FindProperty(szTable);
    // The kind test has to come before the static_casts below, which check nothing themselves.
    if (pFrom == nullptr || pTo == nullptr || !pFrom->IsMultiProperty() || !pTo->IsMultiProperty())
        return 0;
    rpFromTable = static_cast<EyeMultiProperty*>(pFrom);
    rpToTable = static_cast<EyeMultiProperty*>(pTo);
    // A single row in the target is enough to leave its whole table as it is.
    if (rpToTable->GetRowCount() != 0)
        return 0;
    const size_t nRows = rpFromTable->GetRowCount();
    // Stopping at the first failed AddRow keeps the loop from running forever; with 5 source rows
    // and a target that takes only 3, the answer is 3.
    while (rpToTable->GetRowCount() < nRows)
        if (rpToTable->AddRow() == nullptr)
            break;
    return std::min(nRows, rpToTable->GetRowCount());
}
} // namespace

void CopyLegacyMaterialRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                            const char* szSwitch, const char* szTable, bool bWithWeights)
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    EyeProperty* pSwitch = pSource->FindProperty(szSwitch);
    // A missing switch counts as off.
    if (pSwitch == nullptr || pSwitch->GetInt() == 0)
        return;
    EyeMultiProperty* pFromTable = nullptr;
    EyeMultiProperty* pToTable = nullptr;
    // Both table pointers are set whenever the count is above 0, so the loop needs no null test
    // for them.
    const size_t nCopied = GrowEmptyTable(pSource, pTarget, szTable, pFromTable, pToTable);
    for (size_t i = 0; i < nCopied; ++i)
    {
        const int nRow = static_cast<int>(i);
        // Column 0 holds the material and column 1 the weight; a cell missing on either side is
        // skipped without stopping the copy.
        EyeProperty* pFromMaterial = pFromTable->GetChild(nRow, 0);
        EyeProperty* pToMaterial = pToTable->GetChild(nRow, 0);
        if (pFromMaterial != nullptr && pToMaterial != nullptr)
            pToMaterial->SetInt(pFromMaterial->GetInt());
        if (!bWithWeights)
            continue;
        EyeProperty* pFromWeight = pFromTable->GetChild(nRow, 1);
        EyeProperty* pToWeight = pToTable->GetChild(nRow, 1);
        if (pFromWeight != nullptr && pToWeight != nullptr)
            pToWeight->SetReal(pFromWeight->GetReal());
    }
}

void CopyLegacyTexCoordRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                            bool bDetailNeedsBase)
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    EyeProperty* pFromStyle = pSource->FindProperty("Texture Coordinates:Base:Style");
    EyeProperty* pToStyle = pTarget->FindProperty("Texture Coordinates:Base:Style");
    if (pFromStyle != nullptr && pToStyle != nullptr)
    {
        // Style 0 copies both tiles, 1 only the U tile and 2 only the V tile. A style of 3 leaves
        // the base rows alone but still goes on to the detail rows.
        const int32_t s = pFromStyle->GetInt();
        if (s == 0 || s == 1)
            CopySplinePropertyValue(pSource, pTarget, "Texture Coordinates:Base:U tile");
        if (s == 0 || s == 2)
            CopySplinePropertyValue(pSource, pTarget, "Texture Coordinates:Base:V tile");
        if (s >= 0 && s <= 2)
            pToStyle->SetInt(s);
    }
    else if (bDetailNeedsBase)
        return;
    // Also reached when a base style row is missing, unless bDetailNeedsBase returned above.
    for (const char* szName :
         {"Texture Coordinates:Detail:Style", "Texture Coordinates:Detail:U tile",
          "Texture Coordinates:Detail:V tile", "Texture Coordinates:Detail:Twist",
          "Texture Coordinates:Detail:Random twist direction", "Texture Coordinates:Detail:Clamp:Style",
          "Texture Coordinates:Detail:Clamp:Left", "Texture Coordinates:Detail:Clamp:Right",
          "Texture Coordinates:Detail:Clamp:Bottom", "Texture Coordinates:Detail:Clamp:Top"})
        CopySplinePropertyValue(pSource, pTarget, szName);
}

void CopyLeafTypeRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget)
{
    CopyChoiceRows(pSource, pTarget, "Leaves:Type");
}

void CopyChoiceRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget, const char* szTable)
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    EyeMultiProperty* pFromTable = nullptr;
    EyeMultiProperty* pToTable = nullptr;
    const size_t nCopied = GrowEmptyTable(pSource, pTarget, szTable, pFromTable, pToTable);
    if (nCopied == 0)
        return;
    // The narrower table sets the number of columns, and the last of these is the weight: with 3
    // columns, 0 and 1 are copied as integers and 2 as a real value.
    const int nColumns = static_cast<int>(std::min(pFromTable->GetColumnCount(), pToTable->GetColumnCount()));
    for (size_t i = 0; i < nCopied; ++i)
        for (int c = 0; c < nColumns; ++c)
        {
            EyeProperty* pFromCell = pFromTable->GetChild(static_cast<int>(i), c);
            EyeProperty* pToCell = pToTable->GetChild(static_cast<int>(i), c);
            if (pFromCell == nullptr || pToCell == nullptr)
                continue;
            // In the weight column, m_fValue is used only when both cells are spline properties;
            // any other pair goes through GetReal and SetReal.
            if (c + 1 < nColumns)
                pToCell->SetInt(pFromCell->GetInt());
            else if (pFromCell->IsSplineProperty() && pToCell->IsSplineProperty())
                static_cast<CSplineProperty*>(pToCell)->SetValue(
                    static_cast<CSplineProperty*>(pFromCell)->m_fValue);
            else
                pToCell->SetReal(pFromCell->GetReal());
        }
}
