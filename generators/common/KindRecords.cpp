/*
 * Turns the compact rows of a kind's table into full property records and later finds curves on
 * generators that carry them. WriteKindRecords sizes the list and passes the rows to
 * WriteKindRecord, which resolves curve names to numbers, leaves the common fields to
 * WriteKindRecordBase and adds what the row's kind and option letters say. CheckKindSchema
 * compares table sizes, so it belongs after they are filled. The curve helpers use a record's
 * index as the index of the generator's derived property.
 */
#include "generators/common/KindRecords.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"

#include <cstdlib>
#include <cstring>

int32_t KindCurvePreset(const char* szName)
{
    // The search starts at 1 because WriteKindRecordBase reads 0 as no curve, so a given name must
    // never come back as 0.
    for (int n = 1; n < EyeBezierSpline::c_nPresetCount; ++n)
        if (std::strcmp(EyeBezierSpline::GetPresetName(n), szName) == 0)
            return n;
    return 1;
}

void WriteKindRecordBase(const char* szName, char cType, float fDefault, float fVariance, float fMin,
                         float fMax, int32_t nSeed, int32_t nParentPreset, int32_t nProfilePreset,
                         SPropertyRecord& rRecord)
{
    rRecord.m_strName = szName;
    rRecord.m_eType = cType == 'B'   ? EyeProperty::eBoolean
                      : cType == 'R' ? EyeProperty::eReal
                                     : EyeProperty::eInteger;
    if (cType == 'R')
    {
        rRecord.SetDefaultFloat(fDefault);
        rRecord.SetDefaultVarianceFloat(fVariance);
    }
    else
    {
        rRecord.SetDefaultInt(static_cast<int32_t>(fDefault));
        // The variance goes through int32_t first: -1.0f becomes -1 and then 0xFFFFFFFF, while
        // converting a negative float straight to unsigned is undefined. Fractions are cut toward
        // zero, 2.9 to 2.
        rRecord.m_uDefaultVariance = static_cast<uint32_t>(static_cast<int32_t>(fVariance));
    }
    rRecord.m_fMin = fMin;
    rRecord.m_fMax = fMax;
    rRecord.m_nSeedIndex = nSeed;
    if (nParentPreset != 0)
    {
        rRecord.m_bParentCurves = true;
        rRecord.m_nParentCurvePreset = nParentPreset;
    }
    if (nProfilePreset != 0)
    {
        rRecord.m_bProfileCurve = true;
        rRecord.m_nProfilePreset = nProfilePreset;
    }
}

void WriteKindRecord(const SKindRecordRow& rRow, SPropertyRecord& rRecord)
{
    // Letters are case-sensitive: 'c' and 'C' set different fields, as do 'x' and 'X'. m_szOptions
    // may be empty but not null, since strchr reads it.
    auto Has = [&rRow](char c) { return std::strchr(rRow.m_szOptions, c) != nullptr; };
    WriteKindRecordBase(
        rRow.m_szName, rRow.m_cType, rRow.m_fDefault, rRow.m_fVariance, rRow.m_fMin, rRow.m_fMax,
        rRow.m_nSeed, rRow.m_szParentPreset != nullptr ? KindCurvePreset(rRow.m_szParentPreset) : 0,
        rRow.m_szProfilePreset != nullptr ? KindCurvePreset(rRow.m_szProfilePreset) : 0, rRecord);
    rRecord.m_bCurveValued = rRow.m_cKind == 'c';
    if (rRow.m_cKind == 'l' || rRow.m_cKind == 'w')
        rRecord.m_nSecondValueRecord = 0;
    if (rRow.m_cKind == 'l' || rRow.m_cKind == 'w' || rRow.m_cKind == 'm')
        rRecord.m_bMaterialList = true;
    if (rRow.m_cKind == 'w')
    {
        rRecord.m_bAssetChoice = true;
        rRecord.m_bGeometryColumn = true;
        rRecord.m_bCardsChoice = true;
        rRecord.m_bSimpleLeafChoice = true;
    }
    if (rRow.m_cKind == 'm')
        rRecord.m_bMeshColumn = true;
    rRecord.m_vChoiceNames.assign(rRow.m_vChoices.begin(), rRow.m_vChoices.end());
    rRecord.m_bRecomputeNode = Has('c');
    rRecord.m_bRecomputeGeometry = Has('g');
    rRecord.m_bRefreshWhenSelected = Has('R');
    rRecord.m_bNotifySelection = Has('H');
    // The letters n, v and x switch something off, so a row with empty options shows its value and
    // variance and is saved.
    rRecord.m_bShowVariance = !Has('n');
    rRecord.m_bShowValue = !Has('v');
    rRecord.m_bCurveOptionC = Has('Z');
    rRecord.m_bCurveOptionB = Has('L');
    rRecord.m_bRandomizable = Has('S');
    // Keeps the choice a 'w' row has set above; a plain assignment would clear it for rows without
    // 'M'.
    rRecord.m_bAssetChoice = rRecord.m_bAssetChoice || Has('M');
    rRecord.m_bUvPatchColumn = Has('U');
    rRecord.m_bDisplacementSource = Has('X');
    rRecord.m_bReplaceChildren = Has('C');
    rRecord.m_bClampProfile = Has('K');
    rRecord.m_bClampPosition = Has('Q');
    rRecord.m_bPlainBoolean = Has('P');
    rRecord.m_bPersistent = !Has('x');
    rRecord.m_bKeepAssigning = Has('O');
}

void WriteKindRecords(const SKindRecordRow* pRows, size_t nRows, int32_t nRecordCount,
                      TPropertyRecords& vRecords)
{
    vRecords.assign(static_cast<size_t>(nRecordCount), SPropertyRecord());
    // m_nIndex is used as a subscript without a check and must lie in 0 to nRecordCount - 1. An
    // index no row names keeps a default record.
    for (size_t n = 0; n < nRows; ++n)
        WriteKindRecord(pRows[n], vRecords[static_cast<size_t>(pRows[n].m_nIndex)]);
}

void CheckKindSchema(const SKindSchema& rSchema, int32_t nRecordCount, const char* szKindClass,
                     const std::string& strNodeName)
{
    const size_t nCount = static_cast<size_t>(nRecordCount);
    if (rSchema.m_vRecords.size() == nCount && rSchema.m_vOrder.size() == nCount)
        return;
    EyePrintf(g_pSysApp,
              "<alert>[INTERNAL ERROR - %s]%s template does not have matching property order and property "
              "record vectors.\n",
              strNodeName.c_str(), szKindClass);
    std::exit(-1);
}

CSplineProperty* KindRecordCurve(const CGenerator* pGenerator, int32_t nRecord)
{
    if (pGenerator == nullptr)
        return nullptr;
    const std::vector<EyeProperty*>& vProperties = pGenerator->GetDerivedProperties();
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return nullptr;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return nullptr;
    return static_cast<CSplineProperty*>(pProperty);
}

void RaiseLengthCurve(const CGenerator* pGenerator, int32_t nRecord, float fLength)
{
    CSplineProperty* pLength = KindRecordCurve(pGenerator, nRecord);
    if (pLength == nullptr)
        return;
    // With the curve at 5 and a request of 3, a generator of four nodes keeps 5, while one with a
    // single node goes down to 3. The null test above also covers pGenerator, which is read here.
    if (fLength <= pLength->m_fValue && pGenerator->GetNodes().size() != 1)
        return;
    if (pLength->m_fValue != fLength)
        pLength->SetValue(fLength);
    if (pLength->m_fVariance != 0.0f)
        pLength->SetVariance(0.0f);
    // front() needs an element, so this call has to come before the preset is set.
    pLength->EnsureParentCurve();
    pLength->m_vParentCurves.front().SetPreset(1);
    pLength->GetProfileSpline().SetPreset(1);
    // Comes last, once value, variance and both curve shapes are in place.
    pLength->NotifyChanged();
}
