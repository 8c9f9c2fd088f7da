#include "generators/common/KindRecords.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"

#include <cstring>

int32_t KindCurvePreset(const char* szName)
{
    for (int n = 1; n < EyeBezierSpline::c_nPresetCount; ++n)
        if (std::strcmp(EyeBezierSpline::GetPresetName(n), szName) == 0)
            return n;
    return 1;
}

void WriteKindRecord(const SKindRecordRow& rRow, SPropertyRecord& rRecord)
{
    auto Has = [&rRow](char c) { return std::strchr(rRow.m_szOptions, c) != nullptr; };
    rRecord.m_strName = rRow.m_szName;
    rRecord.m_eType = rRow.m_cType == 'B'   ? EyeProperty::eBoolean
                      : rRow.m_cType == 'I' ? EyeProperty::eInteger
                                            : EyeProperty::eReal;
    if (rRow.m_cType == 'R')
    {
        rRecord.SetDefaultFloat(rRow.m_fDefault);
        rRecord.SetDefaultVarianceFloat(rRow.m_fVariance);
    }
    else
    {
        rRecord.SetDefaultInt(static_cast<int32_t>(rRow.m_fDefault));
        rRecord.m_uDefaultVariance = static_cast<uint32_t>(static_cast<int32_t>(rRow.m_fVariance));
    }
    rRecord.m_fMin = rRow.m_fMin;
    rRecord.m_fMax = rRow.m_fMax;
    rRecord.m_nSeedIndex = rRow.m_nSeed;
    if (rRow.m_szParentPreset != nullptr)
    {
        rRecord.m_bParentCurves = true;
        rRecord.m_nParentCurvePreset = KindCurvePreset(rRow.m_szParentPreset);
    }
    if (rRow.m_szProfilePreset != nullptr)
    {
        rRecord.m_bProfileCurve = true;
        rRecord.m_nProfilePreset = KindCurvePreset(rRow.m_szProfilePreset);
    }
    rRecord.m_bCurveValued = rRow.m_cKind == 'c';
    if (rRow.m_cKind == 'l')
    {
        rRecord.m_bMaterialList = true;
        rRecord.m_nSecondValueRecord = 0;
    }
    rRecord.m_vChoiceNames.assign(rRow.m_vChoices.begin(), rRow.m_vChoices.end());
    rRecord.m_bRecomputeNode = Has('c');
    rRecord.m_bRecomputeGeometry = Has('g');
    rRecord.m_bRefreshWhenSelected = Has('R');
    rRecord.m_bNotifySelection = Has('H');
    rRecord.m_bShowVariance = !Has('n');
    rRecord.m_bShowValue = !Has('v');
    rRecord.m_bCurveOptionC = Has('Z');
    rRecord.m_bCurveOptionB = Has('L');
    rRecord.m_bRandomizable = Has('S');
    rRecord.m_bAssetChoice = Has('M');
    rRecord.m_bUvPatchColumn = Has('U');
    rRecord.m_bDisplacementSource = Has('X');
    rRecord.m_bPersistent = true;
}
