// Upkeep of a branch generator's property rows: the bone count rounds to whole bones in the
// "Absolute" bone style, absolute V coordinates get a settings warning, and the material rows and
// texture-coordinate settings of an older file's properties are carried over to the current ones.

#include "generators/branch/BranchNode.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"

#include <cfloat>

namespace
{
EyeProperty* BranchRowProperty(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    return nRecord >= 0 && static_cast<size_t>(nRecord) < vProperties.size() ? vProperties[static_cast<size_t>(nRecord)]
                                                                             : nullptr;
}

int32_t BranchRowInt(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    EyeProperty* pProperty = BranchRowProperty(vProperties, nRecord);
    if (pProperty == nullptr)
        return 0;
    if (pProperty->IsSplineProperty())
        return static_cast<int32_t>(static_cast<CSplineProperty*>(pProperty)->m_fValue);
    return pProperty->GetInt();
}

// Copies the material rows of one table into another that has none yet: the target gets the source's
// row count first, then column 0 (the material) and column 1 (the weight) of every row.
void CopyMaterialRows(EyePropertyContainer* pSource, EyePropertyContainer* pTarget, const char* szSwitch,
                      const char* szTable)
{
    EyeProperty* pSwitch = pSource->FindProperty(szSwitch);
    if (pSwitch == nullptr || pSwitch->GetInt() != 1)
        return;
    EyeProperty* pFrom = pSource->FindProperty(szTable);
    EyeProperty* pTo = pTarget->FindProperty(szTable);
    if (pFrom == nullptr || pTo == nullptr || !pFrom->IsMultiProperty() || !pTo->IsMultiProperty())
        return;
    EyeMultiProperty* pFromTable = static_cast<EyeMultiProperty*>(pFrom);
    EyeMultiProperty* pToTable = static_cast<EyeMultiProperty*>(pTo);
    if (pToTable->GetRowCount() != 0)
        return;
    const size_t nRows = pFromTable->GetRowCount();
    while (pToTable->GetRowCount() < nRows)
        if (pToTable->AddRow() == nullptr)
            break;
    const size_t nCopied = std::min(nRows, pToTable->GetRowCount());
    for (size_t i = 0; i < nCopied; ++i)
    {
        const int nRow = static_cast<int>(i);
        EyeProperty* pFromMaterial = pFromTable->GetChild(nRow, 0);
        EyeProperty* pToMaterial = pToTable->GetChild(nRow, 0);
        if (pFromMaterial != nullptr && pToMaterial != nullptr)
            pToMaterial->SetInt(pFromMaterial->GetInt());
        EyeProperty* pFromWeight = pFromTable->GetChild(nRow, 1);
        EyeProperty* pToWeight = pToTable->GetChild(nRow, 1);
        if (pFromWeight != nullptr && pToWeight != nullptr)
            pToWeight->SetReal(pFromWeight->GetReal());
    }
}
} // namespace

void CBranchNode::OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties)
{
    EyeProperty* pBones = BranchRowProperty(vGeneratorProperties, ePhysicsBones);
    if (pBones == nullptr || !pBones->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pBones);
    pCurve->SetHalfOffsetFlag(BranchRowInt(vGeneratorProperties, ePhysicsBoneStyle) != 1);
    pCurve->NotifyChanged();
    pCurve->m_fValueMin = 0.0f;
    pCurve->m_fValueMax = FLT_MAX;
    pCurve->NotifyChanged();
}

void CBranchNode::RefreshPropertyLabels()
{
    if (m_pDerivedValues == nullptr || !m_bHasNodeProperties || m_apNodeProperties == nullptr)
        return;
    EyeProperty* pBones = FindProperty(GetPropertyRecords()[ePhysicsBones].m_strName);
    if (pBones == nullptr || !pBones->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pBones);
    pCurve->SetHalfOffsetFlag(GetValueChoice(ePhysicsBoneStyle) != 1);
    pCurve->NotifyChanged();
}

void CBranchNode::DescribeDirection(std::vector<std::string>& vLines)
{
    if (m_pGenerator == nullptr)
        return;
    const TGeneratorProperties& P = m_pGenerator->GetDerivedProperties();
    if (BranchRowInt(P, eDecoratorEnabled) == 0 && BranchRowInt(P, eUvVStyle) == 0 &&
        BranchRowInt(P, eSpineLengthMatchOneVTile) == 0)
    {
        static const std::string c_strAbsoluteV =
            "<warning>Absolute V coord style used, consider relative to maintain aspect ratio\n";
        vLines.push_back(c_strAbsoluteV);
    }
}

void CBranchNode::TransferLegacySettings(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                         bool bWithTexCoords)
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    CopyMaterialRows(pSource, pTarget, "Geometry Types:Branch", "Materials:Branch");
    CopyMaterialRows(pSource, pTarget, "Geometry Types:Cap", "Materials:Cap");
    if (!bWithTexCoords)
        return;
    EyeProperty* pFromStyle = pSource->FindProperty("Texture Coordinates:Base:Style");
    EyeProperty* pToStyle = pTarget->FindProperty("Texture Coordinates:Base:Style");
    if (pFromStyle == nullptr || pToStyle == nullptr)
        return;
    const int32_t s = pFromStyle->GetInt();
    const bool bU = s <= 1;
    const bool bV = s == 0 || s == 2;
    if (bU)
        CopySplinePropertyValue(pSource, pTarget, "Texture Coordinates:Base:U tile");
    if (bV)
        CopySplinePropertyValue(pSource, pTarget, "Texture Coordinates:Base:V tile");
    if (bU && bV)
        pToStyle->SetInt(0);
    else if (bU)
        pToStyle->SetInt(1);
    else if (bV)
        pToStyle->SetInt(2);
    for (const char* szName :
         {"Texture Coordinates:Detail:Style", "Texture Coordinates:Detail:U tile", "Texture Coordinates:Detail:V tile",
          "Texture Coordinates:Detail:Twist", "Texture Coordinates:Detail:Random twist direction",
          "Texture Coordinates:Detail:Clamp:Style", "Texture Coordinates:Detail:Clamp:Left",
          "Texture Coordinates:Detail:Clamp:Right", "Texture Coordinates:Detail:Clamp:Bottom",
          "Texture Coordinates:Detail:Clamp:Top"})
        CopySplinePropertyValue(pSource, pTarget, szName);
}
