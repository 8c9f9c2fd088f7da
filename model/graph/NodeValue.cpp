/*
 * Keeps node property values as plain 32-bit words that are read as float, integer or switch, and
 * lays per-node edits over them. A value holds only an index into an edit list that the caller
 * passes to each read, so value and list must belong together. Each reader looks up its edit first
 * and falls back to the raw word without one; what the edit's word means depends on the reader.
 * Curve queries work the same way with the edit's profile. The rest fills in property records and
 * settles material and mesh choices.
 */
#include "model/graph/NodeValue.h"
#include "eye/EyeBezierSpline.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Node.h"

#include <cmath>
#include <cstring>

namespace
{
// Reinterprets the bits without converting the number: 0x3F800000 gives 1.0f. Copying the bytes
// avoids reading an integer through a float pointer, which is undefined.
float BitsToFloat(uint32_t uBits)
{
    float f;
    std::memcpy(&f, &uBits, sizeof f);
    return f;
}

uint32_t FloatToBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

// SNodeEdit

SNodeEdit::SNodeEdit(const SNodeEdit& other)
    : m_uOffset(other.m_uOffset),
      m_pProfile(other.m_pProfile ? new EyeBezierSpline(*other.m_pProfile) : nullptr),
      m_nOverride(other.m_nOverride)
{
}

SNodeEdit::SNodeEdit(SNodeEdit&& other) noexcept
    : m_uOffset(other.m_uOffset), m_pProfile(other.m_pProfile), m_nOverride(other.m_nOverride)
{
    // Both destructors delete their profile, so the source must let go of it or the spline would
    // be freed twice.
    other.m_pProfile = nullptr;
}

SNodeEdit& SNodeEdit::operator=(const SNodeEdit& other)
{
    if (this == &other)
        return *this;
    m_uOffset = other.m_uOffset;
    m_nOverride = other.m_nOverride;
    if (other.m_pProfile)
    {
        // An existing spline is overwritten in place; a new one is made only when this edit had
        // none. Either way the two edits never share a profile.
        if (!m_pProfile)
            m_pProfile = new EyeBezierSpline();
        *m_pProfile = *other.m_pProfile;
    }
    else
    {
        delete m_pProfile;
        m_pProfile = nullptr;
    }
    return *this;
}

SNodeEdit& SNodeEdit::operator=(SNodeEdit&& other) noexcept
{
    if (this == &other)
        return *this;
    m_uOffset = other.m_uOffset;
    m_nOverride = other.m_nOverride;
    // The old profile is freed before the new pointer is taken. The self check above matters here:
    // moving an edit onto itself would otherwise lose its curve.
    delete m_pProfile;
    m_pProfile = other.m_pProfile;
    other.m_pProfile = nullptr;
    return *this;
}

SNodeEdit::~SNodeEdit()
{
    delete m_pProfile;
}

float SNodeEdit::GetOffsetFloat() const
{
    // The bits come from files as they are: a pattern that is no finite float adds nothing.
    const float fOffset = BitsToFloat(m_uOffset);
    return std::isfinite(fOffset) ? fOffset : 0.0f;
}

int32_t SNodeEdit::GetOffsetInt() const
{
    return static_cast<int32_t>(m_uOffset);
}

void SNodeEdit::SetOffsetFloat(float fOffset)
{
    m_uOffset = FloatToBits(fOffset);
}

void SNodeEdit::SetOffsetInt(int32_t nOffset)
{
    m_uOffset = static_cast<uint32_t>(nOffset);
}

// SEditableValue

void SEditableValue::Reset()
{
    m_uValue = 0;
    // -1 means no edit. The entry in the edit list is not removed, only no longer referred to.
    m_nEditIndex = -1;
}

void SEditableValue::CopyValue(const SEditableValue& other)
{
    if (this == &other)
        return;
    // The edit index stays as it was, so this value goes on using its own edit over the copied
    // word.
    m_uValue = other.m_uValue;
}

const SNodeEdit* SEditableValue::GetEdit(const TNodeEdits& vEdits) const
{
    // An index past the end counts as no edit, so a list shorter than expected falls back to the
    // raw value. The result points into the caller's list and must not be kept across changes to
    // it.
    if (m_nEditIndex < 0 || static_cast<size_t>(m_nEditIndex) >= vEdits.size())
        return nullptr;
    return &vEdits[static_cast<size_t>(m_nEditIndex)];
}

float SEditableValue::GetRawFloat() const
{
    return BitsToFloat(m_uValue);
}

void SEditableValue::SetFloat(float fValue)
{
    m_uValue = FloatToBits(fValue);
}

float SEditableValue::GetFloat(const TNodeEdits& vEdits) const
{
    const SNodeEdit* pEdit = GetEdit(vEdits);
    // Only the offset is checked for being finite; the raw value passes through unchanged.
    return pEdit ? GetRawFloat() + pEdit->GetOffsetFloat() : GetRawFloat();
}

int32_t SEditableValue::GetIntPlusOffset(const TNodeEdits& vEdits) const
{
    const SNodeEdit* pEdit = GetEdit(vEdits);
    if (!pEdit)
        return GetRawInt();
    // Wrapping addition, as the 32-bit words would.
    return static_cast<int32_t>(m_uValue + pEdit->m_uOffset);
}

bool SEditableValue::GetBool(const TNodeEdits& vEdits) const
{
    const SNodeEdit* pEdit = GetEdit(vEdits);
    if (!pEdit)
        return GetRawBool();
    // The edit is a code here, not an offset: 0 keeps the raw switch, 1 forces true, and all
    // others, such as 2 or -1, force false.
    switch (pEdit->GetOffsetInt())
    {
    case 0:
        return GetRawBool();
    case 1:
        return true;
    default:
        return false;
    }
}

int32_t SEditableValue::GetChoice(const TNodeEdits& vEdits, bool bRaw) const
{
    const SNodeEdit* pEdit = GetEdit(vEdits);
    if (!pEdit)
        return GetRawInt();
    const int32_t nCode = pEdit->GetOffsetInt();
    // With bRaw the code is the choice itself and -1 keeps the own value. Otherwise codes are
    // shifted by one so that 0 can mean unchanged: code 3 selects choice 2.
    if (bRaw)
        return nCode == -1 ? GetRawInt() : nCode;
    return nCode == 0 ? GetRawInt() : nCode - 1;
}

int32_t SEditableValue::GetIntOverride(const TNodeEdits& vEdits) const
{
    const SNodeEdit* pEdit = GetEdit(vEdits);
    if (!pEdit)
        return GetRawInt();
    const int32_t nCode = pEdit->GetOffsetInt();
    // Since 0 means keep, -1 stands for an explicit zero. With an own value of 7, codes -1, 0 and
    // 4 give 0, 7 and 4.
    if (nCode == -1)
        return 0;
    return nCode == 0 ? GetRawInt() : nCode;
}

int32_t SEditableValue::GetIntReplace(const TNodeEdits& vEdits) const
{
    const SNodeEdit* pEdit = GetEdit(vEdits);
    if (!pEdit)
        return GetRawInt();
    const int32_t nCode = pEdit->GetOffsetInt();
    // Unlike in GetIntOverride, 0 is a real replacement here and -1 keeps the own value.
    return nCode == -1 ? GetRawInt() : nCode;
}

uint32_t SEditableValue::GetEditOffset(uint32_t& ruWord, const TNodeEdits& vEdits) const
{
    const SNodeEdit* pEdit = GetEdit(vEdits);
    // A result of 0 does not tell a missing edit from one whose word is 0.
    ruWord = pEdit ? pEdit->m_uOffset : 0u;
    return ruWord;
}

namespace
{
// The curve and the second curve of a curve query on a value.
void ChooseCurves(const SNodeEdit* pEdit, const EyeBezierSpline* pPropertyCurve,
                  const EyeBezierSpline*& rpCurve, const EyeBezierSpline*& rpSecond)
{
    // An edited profile takes the place of the property's curve, which then moves to second.
    // Without a profile there is no second curve, and the first may be null.
    if (pEdit && pEdit->m_pProfile)
    {
        rpCurve = pEdit->m_pProfile;
        rpSecond = pPropertyCurve;
    }
    else
    {
        rpCurve = pPropertyCurve;
        rpSecond = nullptr;
    }
}
} // namespace

void SEditableValue::SampleCurve(unsigned int uiCount, std::vector<float>& vTable,
                                 const EyeBezierSpline* pPropertyCurve, const TNodeEdits& vEdits,
                                 bool bSecondTable) const
{
    const EyeBezierSpline* pCurve;
    const EyeBezierSpline* pSecond;
    ChooseCurves(GetEdit(vEdits), pPropertyCurve, pCurve, pSecond);
    if (!pCurve)
    {
        vTable.clear();
        return;
    }
    if (bSecondTable)
        pCurve->GetSampleTable2(uiCount, vTable, pSecond);
    else
        pCurve->GetSampleTable(uiCount, vTable, pSecond);
}

float SEditableValue::InverseCumulative(float fFraction, const EyeBezierSpline* pPropertyCurve,
                                        const TNodeEdits& vEdits) const
{
    const EyeBezierSpline* pCurve;
    const EyeBezierSpline* pSecond;
    ChooseCurves(GetEdit(vEdits), pPropertyCurve, pCurve, pSecond);
    // The :: is needed: the bare name would find this method and hide the free function.
    return ::InverseCumulative(pCurve, fFraction, pSecond);
}

float SEditableValue::EvaluateCurve(float fPosition, const EyeBezierSpline* pPropertyCurve,
                                    const TNodeEdits& vEdits) const
{
    const EyeBezierSpline* pCurve;
    const EyeBezierSpline* pSecond;
    ChooseCurves(GetEdit(vEdits), pPropertyCurve, pCurve, pSecond);
    return ::EvaluateCurve(pCurve, fPosition, pSecond);
}

int32_t ResolveIntOverride(int32_t nOwn, int32_t nCode)
{
    // The same code mapping as GetIntOverride, for a code already at hand.
    switch (nCode)
    {
    case -2:
        return -2;
    case -1:
        return 0;
    case 0:
        return nOwn;
    default:
        return nCode;
    }
}

// SPropertyRecord

float SPropertyRecord::GetDefaultFloat() const
{
    return BitsToFloat(m_uDefaultValue);
}

float SPropertyRecord::GetDefaultVarianceFloat() const
{
    return BitsToFloat(m_uDefaultVariance);
}

void SPropertyRecord::SetDefaultFloat(float fValue)
{
    m_uDefaultValue = FloatToBits(fValue);
}

void SPropertyRecord::SetDefaultVarianceFloat(float fValue)
{
    m_uDefaultVariance = FloatToBits(fValue);
}

void BuildRecordIndexMap(const TPropertyRecords& vRecords, TPropertyRecordMap& rMap)
{
    rMap.clear();
    for (size_t i = 0; i < vRecords.size(); ++i)
        rMap[vRecords[i].m_strName] = static_cast<int32_t>(i);
}

void GetEditedSeasonMaterial(const SEditableValue& rValue, CNode* pNode, int32_t nRecord,
                             const TNodeEdits& vEdits, int32_t nMeshOverride, int32_t& rnMaterial,
                             int32_t& rnMesh, bool bQuiet, int32_t* pnUvArea)
{
    // Without a node or generator this lookup is skipped and the caller's incoming material and
    // mesh act as the base, so both must be set beforehand.
    if (pNode != nullptr && pNode->GetGenerator() != nullptr)
        GetSeasonMaterialForNode(pNode->GetGenerator(), pNode, nRecord, rnMaterial, rnMesh, bQuiet, pnUvArea);
    if (const SNodeEdit* pEdit = rValue.GetEdit(vEdits))
    {
        const int32_t nEdit = pEdit->GetOffsetInt();
        // The edit beats the season's material: -1 gives 0, and 0 leaves the material found above.
        if (nEdit != 0)
            rnMaterial = nEdit == -1 ? 0 : nEdit;
    }
    rnMesh = ResolveIntOverride(rnMesh, nMeshOverride);
}

void AddRecordHelp(TPropertyRecords& vRecords, const SPropertyHelp* pHelp, size_t nCount)
{
    // Help goes to every record of the same name; names without a record are skipped, and a later
    // entry replaces an earlier one.
    for (size_t n = 0; n < nCount; ++n)
        for (SPropertyRecord& rRecord : vRecords)
            if (rRecord.m_strName == pHelp[n].m_szName)
                rRecord.m_strHelp = pHelp[n].m_szHelp;
}
