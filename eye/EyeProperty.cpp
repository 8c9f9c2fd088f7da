/*
 * Holds one typed 32-bit value with its range, choices and texts, and ties it to its container.
 * The readers call Refresh first, which repairs a value outside the choice list and lets a dirty
 * container update; GetInt and GetReal then clamp the result. The scalar writers store a differing
 * value and call NotifyChanged, which sends the container a reason through DispatchChange.
 * SetClamp and SetChoices leave the stored value alone, so it is the next read that brings it into
 * line.
 */
#include "eye/EyeProperty.h"
#include "eye/EyeMath.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// A float truncated toward zero into the int range (saturating); a NaN gives nNaN.
int32_t TruncOr(float fValue, int32_t nNaN)
{
    return std::isnan(fValue) ? nNaN : EyeTruncToInt(fValue);
}
} // namespace

EyePropertyValue::EyePropertyValue(int32_t eType)
{
    if (eType == EyeProperty::eColor)
        m_uBits = 0xFFFFFFFFu;
    else
        m_uBits = 0;
}

int32_t EyePropertyValue::GetInt() const
{
    int32_t nValue;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, which a pointer
    // cast would.
    std::memcpy(&nValue, &m_uBits, sizeof(nValue));
    return nValue;
}

float EyePropertyValue::GetFloat() const
{
    float fValue;
    std::memcpy(&fValue, &m_uBits, sizeof(fValue));
    return fValue;
}

void EyePropertyValue::SetInt(int32_t nValue)
{
    std::memcpy(&m_uBits, &nValue, sizeof(nValue));
}

void EyePropertyValue::SetFloat(double dValue)
{
    const float fValue = static_cast<float>(dValue);
    std::memcpy(&m_uBits, &fValue, sizeof(fValue));
}

EyeProperty::EyeProperty(const std::string& strName, EyePropertyContainer* pContainer, int32_t eType,
                         bool bPersistent)
    : m_bFlag0(0), m_bEditable(1), m_bNotifies(1), m_bModified(1), m_bRefreshing(0), m_bFlag5(0),
      m_bPersistent(bPersistent ? 1 : 0), m_bRowCell(0), m_bComposite(0), m_uSpareFlags(0), m_uValue(eType),
      m_pContainer(pContainer), m_fMin(-FLT_MAX), m_fMax(FLT_MAX), m_eType(eType)
{
    // No duplicate check here: the container decides about names.
    EyeBase::SetName(strName);
    // With both bounds set, GetClamp answers 3 for a new Boolean.
    if (eType == eBoolean)
    {
        m_fMin = 0.0f;
        m_fMax = 1.0f;
    }
}

EyeProperty::~EyeProperty()
{
    delete m_pChoices;
    delete m_pLabel;
    delete m_pString;
    delete m_pHelp;
}

bool EyeProperty::SetName(const std::string& strName)
{
    // Without a usable container any name is accepted. A refused name leaves the old one in place.
    if (EyePropertyContainer* pContainer = GetContainer())
    {
        if (!pContainer->IsNameFree(this, strName))
            return false;
    }
    return EyeBase::SetName(strName);
}

int32_t EyeProperty::ClampInt(int32_t nValue) const
{
    // The unbounded range stops one short of INT_MIN.
    const int32_t nLower = (m_fMin == -FLT_MAX) ? -2147483647 : TruncOr(m_fMin, -2147483647);
    // An unset or NaN bound falls back to the integer limit, so it does not restrict the value.
    const int32_t nUpper = (m_fMax == FLT_MAX) ? 2147483647 : TruncOr(m_fMax, 2147483647);
    int32_t nResult = std::min(nValue, nUpper);
    // The lower bound is applied last and wins when the range is reversed: with 5 to 3, the value
    // 4 first becomes 3 and then 5.
    nResult = std::max(nResult, nLower);
    return nResult;
}

float EyeProperty::ClampReal(double dValue) const
{
    // A NaN fails every comparison and would pass through both std::min and std::max below, so it
    // is replaced here. Without an upper bound the result is FLT_MAX.
    if (std::isnan(dValue))
        return m_fMax;
    double dResult = std::min(dValue, static_cast<double>(m_fMax));
    dResult = std::max(dResult, static_cast<double>(m_fMin));
    return static_cast<float>(dResult);
}

double EyeProperty::GetReal()
{
    Refresh();
    return ClampReal(m_uValue.GetFloat());
}

uint32_t EyeProperty::GetColor()
{
    Refresh();
    return m_uValue.GetColor();
}

bool EyeProperty::SetColorRGBA(float fRed, float fGreen, float fBlue, float fAlpha)
{
    // Channels are scaled and truncated, then added without masking: values outside 0..1 spill
    // into the neighbouring channel as they always did.
    const int64_t nRed = static_cast<int64_t>(fRed * 255.0f);
    const int64_t nGreen = static_cast<int64_t>(fGreen * 255.0f);
    const int64_t nBlue = static_cast<int64_t>(fBlue * 255.0f);
    const int64_t nAlpha = static_cast<int64_t>(fAlpha * 255.0f);
    // Red ends up in the lowest byte and alpha in the highest: red 1, green 0, blue 0, alpha 1
    // gives 0xFF0000FF. A channel of 0.5 becomes 127, as 127.5 is truncated.
    const int64_t nPacked = ((nAlpha * 256 + nBlue) * 256 + nGreen) * 256 + nRed;
    // The qualified call runs this class's SetColor even when a derived class overrides it.
    EyeProperty::SetColor(static_cast<uint32_t>(nPacked));
    return true;
}

bool EyeProperty::SetColor(uint32_t uColor)
{
    if (m_uValue.GetColor() != uColor)
    {
        m_uValue.SetColor(uColor);
        NotifyChanged();
    }
    return true;
}

void EyeProperty::SetEditable(bool bEditable)
{
    m_bEditable = bEditable;
}

std::string EyeProperty::GetLabel() const
{
    if (m_pLabel != nullptr)
        return *m_pLabel;
    return GetName();
}

bool EyeProperty::GetUIRange(double& dMin, double& dMax)
{
    // These defaults do not depend on m_fMin and m_fMax; a derived class has to override the
    // method to offer another range.
    dMin = 0.0;
    dMax = 1.0;
    return true;
}

bool EyeProperty::IsModified()
{
    return m_bModified;
}

bool EyeProperty::IsMultiProperty()
{
    return false;
}

bool EyeProperty::IsSplineProperty()
{
    return false;
}

bool EyeProperty::GetBool()
{
    Refresh();
    return m_uValue.GetBool();
}

int32_t EyeProperty::GetInt()
{
    Refresh();
    return ClampInt(m_uValue.GetInt());
}

std::string EyeProperty::GetString()
{
    Refresh();
    return m_pString != nullptr ? *m_pString : std::string();
}

bool EyeProperty::SetBool(bool bValue)
{
    // The low byte is compared with exactly 0 or 1, not by truth. A raw 2 copied in by SetValue
    // already reads as true, yet SetBool(true) still rewrites it to 1 and reports a change.
    if ((m_uValue.m_uBits & 0xFFu) != (bValue ? 1u : 0u))
    {
        m_uValue.SetBool(bValue);
        NotifyChanged();
    }
    return true;
}

bool EyeProperty::SetInt(int32_t nValue)
{
    // Compared unclamped: setting 15 twice under a maximum of 10 reports twice.
    if (m_uValue.GetInt() != nValue)
    {
        m_uValue.SetInt(ClampInt(nValue));
        NotifyChanged();
    }
    return true;
}

bool EyeProperty::SetReal(double dValue)
{
    // The stored float is widened for the comparison. Setting 0.5 twice reports once, but 0.1 has
    // no exact float form, so the stored value differs from the argument and each call reports.
    if (static_cast<double>(m_uValue.GetFloat()) != dValue)
    {
        m_uValue.SetFloat(ClampReal(dValue));
        NotifyChanged();
    }
    return true;
}

bool EyeProperty::SetValue(const EyePropertyValue& value)
{
    // Bits are compared, not numbers: for a Real, 0.0 and -0.0 count as different, while two NaNs
    // with the same bits count as equal.
    if (m_uValue != value)
    {
        m_uValue = value;
        NotifyChanged();
    }
    return true;
}

bool EyeProperty::SetString(const std::string& strValue)
{
    if (m_pString == nullptr)
        m_pString = new std::string;
    *m_pString = strValue;
    NotifyChanged();
    return true;
}

void EyeProperty::SetClamp(int32_t nMin, int32_t nMax)
{
    // A type mismatch only prints a warning; the range is stored all the same.
    if (m_eType != eInteger)
        EyePrintf(g_pSysApp,
                  "<warning> Integer version of EyeProperty::SetClamp called on property [%s] of type [%s]\n",
                  GetFullName().c_str(), GetTypeName(m_eType).c_str());
    // A float holds every integer only up to 16777216, so larger bounds can shift: 16777217 is
    // stored as 16777216.
    m_fMin = static_cast<float>(nMin);
    m_fMax = static_cast<float>(nMax);
}

void EyeProperty::SetClamp(float fMin, float fMax)
{
    if (m_eType != eReal)
        EyePrintf(
            g_pSysApp,
            "<warning> Double/float version of EyeProperty::SetClamp called on property [%s] of type [%s]\n",
            GetFullName().c_str(), GetTypeName(m_eType).c_str());
    m_fMin = fMin;
    m_fMax = fMax;
}

int EyeProperty::GetClamp(float& fMin, float& fMax) const
{
    fMin = m_fMin;
    fMax = m_fMax;
    int nMask = 0;
    if (m_fMin > -FLT_MAX)
        nMask |= 1;
    if (m_fMax < FLT_MAX)
        nMask |= 2;
    return nMask;
}

bool EyeProperty::SetChoices(const std::vector<std::string>& vNames, const std::vector<int32_t>& vValues)
{
    if (m_eType != eInteger)
        return false;
    if (m_pChoices == nullptr)
        m_pChoices = new EyePropertyChoices;
    // Only the offered entries are replaced; unlisted choices set earlier stay in the same object.
    // A stored value that no longer fits remains until the next Refresh.
    m_pChoices->names = vNames;
    m_pChoices->values = vValues;
    return true;
}

bool EyeProperty::GetChoices(std::vector<std::string>& vNames, std::vector<int32_t>& vValues) const
{
    // On false the caller's vectors keep their contents.
    if (!HasChoices())
        return false;
    vNames = m_pChoices->names;
    vValues = m_pChoices->values;
    return true;
}

bool EyeProperty::HasChoices() const
{
    return m_eType == eInteger && m_pChoices != nullptr && !m_pChoices->names.empty();
}

bool EyeProperty::HasChoiceValues() const
{
    return m_eType == eInteger && m_pChoices != nullptr && !m_pChoices->values.empty();
}

bool EyeProperty::SetUnlistedChoices(const std::vector<std::string>& vNames,
                                     const std::vector<int32_t>& vValues)
{
    // SetChoices must have supplied values first. The equal lengths matter because
    // GetUnlistedChoiceName finds a position in the values and uses it to index the names without
    // another check.
    if (!HasChoiceValues() || vNames.size() != vValues.size())
        return false;
    m_pChoices->unlistedNames = vNames;
    m_pChoices->unlistedValues = vValues;
    return true;
}

bool EyeProperty::GetUnlistedChoiceName(int32_t nValue, std::string& rstrName) const
{
    if (!HasChoiceValues())
        return false;
    for (size_t i = 0; i < m_pChoices->unlistedValues.size(); ++i)
    {
        if (m_pChoices->unlistedValues[i] == nValue)
        {
            rstrName = m_pChoices->unlistedNames[i];
            return true;
        }
    }
    return false;
}

void EyeProperty::SetLabel(const std::string& strLabel)
{
    if (strLabel.empty())
        return;
    if (m_pLabel == nullptr)
        m_pLabel = new std::string;
    *m_pLabel = strLabel;
}

void EyeProperty::SetHelp(const std::string& strHelp)
{
    if (strHelp.empty())
    {
        delete m_pHelp;
        m_pHelp = nullptr;
        return;
    }
    if (m_pHelp == nullptr)
        m_pHelp = new std::string;
    *m_pHelp = strHelp;
}

void EyeProperty::SetUserData(void* pUserData, int32_t nUserTag)
{
    m_pUserData = pUserData;
    m_nUserTag = nUserTag;
}

EyePropertyContainer* EyeProperty::GetContainer() const
{
    // SetName, Refresh and NotifyChanged all fetch the container through here, so none of them
    // calls into one that is being torn down.
    if (m_pContainer == nullptr || m_pContainer->IsBeingDestroyed())
        return nullptr;
    return m_pContainer;
}

std::string EyeProperty::GetFullName() const
{
    if (EyePropertyContainer* pContainer = GetContainer())
        return pContainer->GetName() + "." + GetName();
    return "(no container)." + GetName();
}

void EyeProperty::ChangeType(int32_t eType)
{
    if (eType == m_eType)
        return;
    // The number is converted, not the bits: Integer 3 becomes 3.0 and Real 2.9 becomes 2.
    // Changing m_eType alone would make the old bits read as an unrelated number. The value is
    // written directly, so no change is reported, and the range and choices stay.
    if (m_eType == eInteger && eType == eReal)
        m_uValue.SetFloat(static_cast<double>(m_uValue.GetInt()));
    else if (m_eType == eReal && eType == eInteger)
        m_uValue.SetInt(EyeTruncToInt(m_uValue.GetFloat()));
    else
    {
        EyePrintf(g_pSysApp, "<error> INTERNAL: Unsupported type change (%d to %d)\n", m_eType, eType);
        return;
    }
    m_eType = eType;
}

void EyeProperty::Assign(const EyeProperty& other)
{
    // Self-assignment has to stop here, as the choices are deleted below before they are copied
    // from the source.
    if (&other == this)
        return;
    // Fields are written directly, so no container is told. The name, the range, the text in
    // m_pString and the persistent flag stay those of the target.
    m_eType = other.m_eType;
    m_pContainer = other.m_pContainer;
    m_uValue = other.m_uValue;
    m_bModified = other.m_bModified;
    m_bEditable = other.m_bEditable;
    m_bRefreshing = 0;

    delete m_pChoices;
    // A copy of its own is needed because each property deletes its choices in the destructor.
    m_pChoices = other.m_pChoices != nullptr ? new EyePropertyChoices(*other.m_pChoices) : nullptr;

    // A source without a label leaves the target's label as it is; the help below behaves the same
    // way.
    if (other.m_pLabel != nullptr)
    {
        const std::string strLabel = other.GetLabel();
        if (!strLabel.empty())
        {
            if (m_pLabel == nullptr)
                m_pLabel = new std::string;
            *m_pLabel = strLabel;
        }
    }
    if (other.m_pHelp != nullptr)
        SetHelp(*other.m_pHelp);
}

std::string EyeProperty::GetTypeName(int32_t eType)
{
    switch (eType)
    {
    case eUninitialized:
        return "Uninitialized";
    case eBoolean:
        return "Boolean";
    case eInteger:
        return "Integer";
    case eReal:
        return "Real";
    case eString:
        return "String";
    case eFilename:
        return "Filename";
    case eFolder:
        return "Folder";
    case eColor:
        return "Color";
    case eInterpolatedColor:
        return "Interpolated Color";
    case eInputObject:
        return "Input Object";
    case eDisplayObject:
        return "Display Object";
    case eDisplaySystem:
        return "Display System";
    case eManipulatorObject:
        return "Manipulator Object";
    case eContainerObject:
        return "Container Object";
    default:
        return "Unknown";
    }
}

std::string EyeProperty::ValueToText(int32_t eType, const EyePropertyValue& value, EyeProperty* pProperty)
{
    char szBuffer[64];
    switch (eType)
    {
    case eBoolean:
        return value.GetBool() ? "True" : "False";
    case eReal:
        // Even the longest finite value, -FLT_MAX, takes 44 characters here and fits the buffer.
        std::snprintf(szBuffer, sizeof(szBuffer), "%.3f", value.GetFloat());
        return szBuffer;
    case eInteger:
    {
        const int32_t nValue = value.GetInt();
        if (pProperty != nullptr && pProperty->HasChoices())
        {
            const EyePropertyChoices& choices = *pProperty->m_pChoices;
            // Value mode searches for the number, index mode uses it as a position shifted by one.
            // With the names Head, A and B in index mode, -1 gives Head, 1 gives B and 2 falls
            // through to the plain number. The sum is made in 64 bits because 2147483647 + 1 would
            // overflow an int32.
            if (!choices.values.empty())
            {
                // The name at the last position whose value matches.
                for (size_t i = choices.values.size(); i-- > 0;)
                {
                    if (choices.values[i] == nValue)
                    {
                        if (i < choices.names.size())
                            return choices.names[i];
                        // A matching value without a name at its position ends the search; the
                        // unlisted names are tried next, then the decimal text.
                        break;
                    }
                }
                std::string strUnlisted;
                if (pProperty->GetUnlistedChoiceName(nValue, strUnlisted))
                    return strUnlisted;
            }
            else if (nValue >= -1 &&
                     static_cast<int64_t>(nValue) + 1 < static_cast<int64_t>(choices.names.size()))
            {
                // Index lists start with a heading entry: value 0 names the second entry.
                return choices.names[static_cast<size_t>(nValue) + 1];
            }
        }
        return std::to_string(nValue);
    }
    default:
        return std::string();
    }
}

void EyeProperty::Refresh()
{
    // The repair writes m_uValue directly instead of calling SetInt, so a read never reports a
    // change by itself.
    if (m_eType == eInteger && m_pChoices != nullptr && !m_pChoices->names.empty())
    {
        if (m_pChoices->values.empty())
        {
            const int32_t nLast = static_cast<int32_t>(m_pChoices->names.size()) - 1;
            const int32_t nValue = m_uValue.GetInt();
            if (nValue < 0)
                m_uValue.SetInt(0);
            else if (nValue > nLast)
                m_uValue.SetInt(nLast);
        }
        else
        {
            // With the values 10 and 20, a stored 15 becomes 10, unless 15 is among the unlisted
            // values, in which case it stays.
            const int32_t nValue = m_uValue.GetInt();
            bool bFound = false;
            for (int32_t nChoice : m_pChoices->values)
                bFound = bFound || nChoice == nValue;
            for (int32_t nChoice : m_pChoices->unlistedValues)
                bFound = bFound || nChoice == nValue;
            if (!bFound)
                m_uValue.SetInt(m_pChoices->values.front());
        }
    }

    // Update may read this same property again. The nested read has had its choice repaired above,
    // but must not start a second update.
    if (m_bRefreshing)
        return;
    m_bRefreshing = 1;
    EyePropertyContainer* pContainer = GetContainer();
    if (m_bNotifies && pContainer != nullptr && pContainer->IsDirty())
    {
        // Cleared before Update because m_bRefreshing guards this property only. Another property
        // read during Update would otherwise find the container still dirty and start Update
        // again.
        pContainer->ClearDirty();
        pContainer->Update();
    }
    m_bRefreshing = 0;
}

void EyeProperty::NotifyChanged()
{
    EyePropertyContainer* pContainer = GetContainer();
    // With m_bNotifies off, m_bModified is not set either, so the change leaves no trace beyond
    // the new value.
    if (pContainer == nullptr || !m_bNotifies)
        return;
    m_bModified = 1;
    // Exactly one reason is sent: a driving property reports ePropagate in place of eValueChanged,
    // not in addition to it.
    if (pContainer->IsDrivingProperty(this))
        pContainer->DispatchChange(ePropagate, this);
    else
        pContainer->DispatchChange(eValueChanged, this);
}

bool EyeProperty::NotifyContainer()
{
    // This only asks the container and dispatches nothing; a property without a usable container
    // is never driving.
    EyePropertyContainer* pContainer = GetContainer();
    if (pContainer == nullptr)
        return false;
    return pContainer->IsDrivingProperty(this);
}
