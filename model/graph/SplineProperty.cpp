#include "model/graph/SplineProperty.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"
#include "model/file/ModelFileValues.h"
#include "model/geometry/GradientNoise.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool g_bUpgradingLegacyGenerators = false;

namespace
{
// More parent levels than any tree has; a document asking for more is damaged.
constexpr int c_nMaxParentLevels = 1024;

// The largest magnitude a Value or Variance takes in a change where its range is open (the float range):
// at a million units float geometry has lost the precision to show a branch (a node's common edits stop
// there too), and far beyond it the sums and products of a compute overflow into infinities and NaN.
constexpr float c_fMostCurveNumber = 1.0e6f;

// x within [fMin, fMax]; an open end of the range (at the float range) stops at c_fMostCurveNumber,
// a range the row gives keeps its own ends.
float ClampCurveNumber(float x, float fMin, float fMax)
{
    const float fLow = fMin <= -FLT_MAX ? -c_fMostCurveNumber : fMin;
    const float fHigh = fMax >= FLT_MAX ? c_fMostCurveNumber : fMax;
    if (fLow <= fHigh)
        return std::min(std::max(x, fLow), fHigh);
    return std::min(std::max(x, fMin), fMax);
}

// Random-table position after m, wrapping past 9999 as often as needed.
uint32_t WrapIndex(uint32_t m)
{
    while (m > 9999u)
        m -= 9999u;
    return m;
}

// The "DrawnCurve" text: numbers separated by white space. Reading stops at the first token that is
// not a number, so a damaged text counts fewer numbers than it holds.
std::vector<float> ParseDrawnCurve(const char* szText)
{
    std::vector<float> vNumbers;
    const char* p = szText;
    const char* const pEnd = p + std::strlen(szText);
    auto IsSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (p < pEnd)
    {
        while (p < pEnd && IsSpace(*p))
            ++p;
        if (p >= pEnd)
            break;
        const char* q = p;
        if (*q == '-' || *q == '+')
            ++q;
        const char* const pDigits = q;
        while (q < pEnd && std::isdigit(static_cast<unsigned char>(*q)))
            ++q;
        if (q < pEnd && *q == '.')
        {
            ++q;
            while (q < pEnd && std::isdigit(static_cast<unsigned char>(*q)))
                ++q;
        }
        if (q == pDigits || (q == pDigits + 1 && *pDigits == '.'))
            break;
        std::string strNumber(p, q);
        if (q < pEnd && (*q == 'e' || *q == 'E'))
        {
            const char* r = q + 1;
            while (r < pEnd && IsSpace(*r))
                ++r;
            const char* const pSign = r;
            if (r < pEnd && *r == '-')
                ++r;
            const char* const pExponent = r;
            while (r < pEnd && std::isdigit(static_cast<unsigned char>(*r)))
                ++r;
            if (r > pExponent)
            {
                strNumber += 'e';
                strNumber.append(pSign, r);
                q = r;
            }
        }
        // A height beyond the float range reads as 0, as a text that is no number does.
        const float fNumber = std::strtof(strNumber.c_str(), nullptr);
        vNumbers.push_back(std::isfinite(fNumber) ? fNumber : 0.0f);
        p = q;
    }
    return vNumbers;
}

// The damage checks of a curve record's read: a present text that is no valid number of its kind is
// reported to the read's damage record under the element's name (the text that reads as missing is
// none).
void CheckRealText(const char* szName, const char* szText)
{
    if (szText == nullptr || std::strcmp(szText, g_strUnknownGuid) == 0)
        return;
    if (!IsFloatSpan(szText, szText + std::strlen(szText)))
        ReportReadDamage(szName, szText);
}

// An integer text already read by ReadIntText.
void CheckIntText(const char* szName, const char* szText, const SIntText& sRead)
{
    if (szText == nullptr || sRead.m_bValid || std::strcmp(szText, g_strUnknownGuid) == 0)
        return;
    ReportReadDamage(szName, szText);
}

// The blank-separated heights of a drawn curve; the first that is no number is reported.
void CheckDrawnCurveText(const char* szText)
{
    auto IsBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    const char* p = szText;
    while (*p != '\0')
    {
        while (*p != '\0' && IsBlank(*p))
            ++p;
        const char* q = p;
        while (*q != '\0' && !IsBlank(*q))
            ++q;
        if (q > p && !IsFloatSpan(p, q))
        {
            ReportReadDamage("DrawnCurve", std::string(p, q));
            return;
        }
        p = q;
    }
}

// A control point's number as EyeXMLInterface::TextToFloat reads it. A plain decimal text (the form
// the writer uses) goes through std::from_chars, which rounds exactly as strtof does and is several
// times faster; every other text (blanks, a sign of "+", words, trailing characters, values beyond
// the float range) is left to strtof.
float ControlPointNumber(const char* szText, float fDefault)
{
    const char c = szText[0];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.')
    {
        const char* const szEnd = szText + std::strlen(szText);
        float fValue = 0.0f;
        const std::from_chars_result sResult = std::from_chars(szText, szEnd, fValue);
        if (sResult.ec == std::errc() && sResult.ptr == szEnd)
            return fValue;
    }
    return EyeXMLInterface::TextToFloat(szText, fDefault);
}

// A number in the writer's form (a decimal text within the range of T), checked and read in one step:
// such a text is a valid number for the check, and from_chars reads it as strtof and strtod do. False
// for every other text, which the full check and the general readers then take; rValue is then
// undefined.
template <class T>
bool ReadPlainNumber(const char* szText, T& rValue)
{
    const char c = szText[0];
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
        return false;
    const char* const szEnd = szText + std::strlen(szText);
    const std::from_chars_result sResult = std::from_chars(szText, szEnd, rValue);
    // from_chars also reads "-inf" and "-nan", which the check refuses; every number of a curve is kept
    // as a float, so a double beyond the float range is no plain number either.
    return sResult.ec == std::errc() && sResult.ptr == szEnd && std::isfinite(rValue) &&
           std::fabs(static_cast<double>(rValue)) <= 3.4028235e38;
}

// One curve as the content of the cursor element into pCurve (none: only checked); with bCheck, every
// damaged number is reported on the way.
void ReadCurveElement(EyeXMLInterface* pXml, EyeBezierSpline* pCurve, bool bCheck)
{
    if (pCurve != nullptr)
        pCurve->Clear();
    static const char* const c_aszNames[] = {"X", "Y", "TangentX", "TangentY", "Length"};
    bool bDrawnElement = false;
    if (pXml->FirstChild())
    {
        do
        {
            if (!pXml->IsNamed("ControlPoint"))
            {
                bDrawnElement = bDrawnElement || pXml->IsNamed("DrawnCurve");
                continue;
            }
            // The five numbers of a point in one pass over its children (a model holds many points).
            const char* aszTexts[5];
            pXml->FindChildTexts(c_aszNames, aszTexts, 5);
            float afValues[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.001f};
            for (size_t i = 0; i < 5; ++i)
            {
                if (aszTexts[i] == nullptr || ReadPlainNumber(aszTexts[i], afValues[i]))
                    continue;
                if (bCheck)
                    CheckRealText(c_aszNames[i], aszTexts[i]);
                afValues[i] = ControlPointNumber(aszTexts[i], afValues[i]);
            }
            if (pCurve == nullptr)
                continue;
            pCurve->AddControlPoint(EyeVec2(afValues[0], afValues[1]), EyeVec2(afValues[2], afValues[3]), afValues[4]);
        } while (pXml->NextSibling());
        pXml->Parent();
    }
    const bool bDrawn = pCurve != nullptr && pXml->ReadBoolAttribute("DrawMode", false);
    if (!bCheck && !bDrawn)
        return;
    static const char* const c_aszDrawn[] = {"DrawnCurve"};
    const char* szDrawn = nullptr;
    if (bDrawnElement)
        pXml->FindChildTexts(c_aszDrawn, &szDrawn, 1);
    if (bCheck && szDrawn != nullptr && std::strcmp(szDrawn, g_strUnknownGuid) != 0)
        CheckDrawnCurveText(szDrawn);
    if (bDrawn)
    {
        if (!pCurve->SetDrawnSamples(ParseDrawnCurve(szDrawn != nullptr ? szDrawn : "")))
            EyePrintf(g_pSysApp, "doh!\n");
    }
}
} // namespace

CSplineProperty::CSplineProperty(const std::string& strName, EyePropertyContainer* pContainer)
    : EyeProperty(strName, pContainer, eReal, true), m_fValueMin(-FLT_MAX), m_fValueMax(FLT_MAX),
      m_fVarianceMin(-FLT_MAX), m_fVarianceMax(FLT_MAX), m_bUseValue(1), m_bUseVariance(0),
      m_bUseParentCurves(0), m_bUseProfileCurve(0), m_bProfileIsDistribution(0), m_bClampParentProduct(0),
      m_bClampProfile(0), m_bUseEnabled(0), m_bEnabled(0), m_bIntegerValued(0), m_bHighlightParent(0),
      m_bHighlightProfile(0), m_bNoVariance(0), m_bForceCurve(0), m_bUseEnabledCombo(0), m_bLodCurve(0),
      m_bWindCurve(0), m_bGenerationCurve(0), m_bLockFirstPoint(0), m_bLodOnly(0), m_uSpareOptions(0)
{
}

CSplineProperty::~CSplineProperty()
{
    delete m_pProfileCurve.Get();
}

bool CSplineProperty::IsSplineProperty()
{
    return true;
}

bool CSplineProperty::SaveValue(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return false;
    Save(pXml);
    return true;
}

bool CSplineProperty::LoadValue(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return false;
    Load(pXml);
    return true;
}

void CSplineProperty::NotifyChanged()
{
    if (!IsLoadingDocument())
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->NotifyCurvePropertyChanged(GetName());
        m_fValue = ClampValue(m_fValue);
        m_fVariance = ClampVariance(m_fVariance);
    }
    m_bModified = 1;
    if (EyePropertyContainer* pContainer = GetContainer())
        pContainer->DispatchChange(eValueChanged, this);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CSplineProperty::EnsureParentCurve()
{
    if (m_vParentCurves.empty())
    {
        m_vParentCurves.emplace_back();
        m_vParentCurves.back().SetPreset(4);
    }
}

void CSplineProperty::EnsureParentCurveCount(int nCount)
{
    if (nCount > static_cast<int>(m_vParentCurves.capacity()))
        m_vParentCurves.reserve(static_cast<size_t>(nCount));
    while (static_cast<int>(m_vParentCurves.size()) < nCount)
    {
        m_vParentCurves.emplace_back();
        m_vParentCurves.back().SetPreset(1);
    }
}

void CSplineProperty::EnsureProfileCurve(int nPreset)
{
    // Worker threads may ask for the same curve at once: test, lock, test again. The curve is built
    // with its preset before it is published, so a thread that finds it without the lock finds it
    // whole.
    if (m_pProfileCurve.Get() != nullptr)
        return;
#pragma omp critical(SplinePropertyProfile)
    {
        if (m_pProfileCurve.Get() == nullptr)
        {
            EyeBezierSpline* pCurve = new EyeBezierSpline;
            pCurve->SetPreset(nPreset);
            m_pProfileCurve.Publish(pCurve);
        }
    }
}

EyeBezierSpline& CSplineProperty::GetProfileSpline()
{
    EnsureProfileCurve();
    return *m_pProfileCurve;
}

void CSplineProperty::SetParentCurve(const EyeBezierSpline& cCurve)
{
    EnsureParentCurve();
    m_vParentCurves.front() = cCurve;
    NotifyChanged();
}

void CSplineProperty::SetProfileCurve(const EyeBezierSpline& cCurve)
{
    EnsureProfileCurve();
    *m_pProfileCurve = cCurve;
    NotifyChanged();
}

void CSplineProperty::Assign(const CSplineProperty& other)
{
    if (&other == this)
        return;
    m_vParentCurves = other.m_vParentCurves;
    if (other.m_pProfileCurve != nullptr)
    {
        EnsureProfileCurve();
        *m_pProfileCurve = *other.m_pProfileCurve;
    }
    m_fValue = other.m_fValue;
    m_fVariance = other.m_fVariance;
    if (!g_bUpgradingLegacyGenerators)
    {
        m_fValueMin = other.m_fValueMin;
        m_fValueMax = other.m_fValueMax;
        m_fVarianceMin = other.m_fVarianceMin;
        m_fVarianceMax = other.m_fVarianceMax;
        m_fCohesion = other.m_fCohesion;
        m_fCohesionScale = other.m_fCohesionScale;
        m_fCohesionOffset = other.m_fCohesionOffset;
        m_fOutliers = other.m_fOutliers;
        m_bUseValue = other.m_bUseValue;
        m_bUseVariance = other.m_bUseVariance;
        m_bUseParentCurves = other.m_bUseParentCurves;
        m_bUseProfileCurve = other.m_bUseProfileCurve;
        m_bProfileIsDistribution = other.m_bProfileIsDistribution;
        m_bClampParentProduct = other.m_bClampParentProduct;
        m_bClampProfile = other.m_bClampProfile;
        m_bUseEnabled = other.m_bUseEnabled;
        m_bIntegerValued = other.m_bIntegerValued;
        m_bHighlightParent = other.m_bHighlightParent;
        m_bHighlightProfile = other.m_bHighlightProfile;
        m_bNoVariance = other.m_bNoVariance;
        m_bForceCurve = other.m_bForceCurve;
        m_bUseEnabledCombo = other.m_bUseEnabledCombo;
        m_bLodCurve = other.m_bLodCurve;
        m_bLockFirstPoint = other.m_bLockFirstPoint;
        m_bLodOnly = other.m_bLodOnly;
    }
    m_nEnabledCombo = other.m_nEnabledCombo;
    m_bEnabled = other.m_bEnabled;
}

void CSplineProperty::SetValue(float fValue)
{
    if (fValue == m_fValue)
        return;
    m_fValue = fValue;
    NotifyChanged();
}

void CSplineProperty::SetVariance(float fVariance)
{
    if (fVariance == m_fVariance)
        return;
    m_fVariance = fVariance;
    NotifyChanged();
}

void CSplineProperty::SetEnabledCombo(int nValue)
{
    if (nValue == m_nEnabledCombo)
        return;
    m_nEnabledCombo = nValue;
    NotifyChanged();
}

void CSplineProperty::SetCurveOptions(bool bParent, bool bProfile)
{
    m_bUseParentCurves = bParent;
    m_bUseProfileCurve = bProfile;
    NotifyChanged();
}

void CSplineProperty::SetUseValue(bool bUse)
{
    m_bUseValue = bUse;
    NotifyChanged();
}

void CSplineProperty::SetUseVariance(bool bUse)
{
    m_bUseVariance = bUse;
    NotifyChanged();
}

void CSplineProperty::SetHalfOffsetFlag(bool bInteger)
{
    m_bIntegerValued = bInteger;
    NotifyChanged();
}

void CSplineProperty::SetHighlightProfile(bool bHighlight)
{
    m_bHighlightProfile = bHighlight;
    NotifyChanged();
}

void CSplineProperty::SetWindCurve(bool bWind)
{
    m_bWindCurve = bWind;
    NotifyChanged();
}

float CSplineProperty::ClampValue(float f) const
{
    return ClampCurveNumber(f, m_fValueMin, m_fValueMax);
}

float CSplineProperty::ClampVariance(float f) const
{
    return ClampCurveNumber(f, m_fVarianceMin, m_fVarianceMax);
}

int CSplineProperty::GetValueClamp(float& fMin, float& fMax) const
{
    fMin = std::max(m_fValueMin, -FLT_MAX);
    fMax = std::min(m_fValueMax, FLT_MAX);
    int nMask = 0;
    if (m_fValueMin > -FLT_MAX)
        nMask |= 1;
    if (m_fValueMax < FLT_MAX)
        nMask |= 2;
    return nMask;
}

EyeBezierSpline& CSplineProperty::FindFirstCustomParentCurve(int& nIndex, int nLevels)
{
    EnsureParentCurveCount(1);
    const int nCount = std::min(nLevels, static_cast<int>(m_vParentCurves.size()));
    for (int i = 0; i < nCount; ++i)
    {
        if (!m_vParentCurves[static_cast<size_t>(i)].IsFlatOne())
        {
            nIndex = i;
            return m_vParentCurves[static_cast<size_t>(i)];
        }
    }
    nIndex = 0;
    return m_vParentCurves.front();
}

float CSplineProperty::EvaluateProfileCurve(float x, const EyeBezierSpline* pAdd) const
{
    const EyeBezierSpline* pProfile = m_pProfileCurve;
    if (pProfile == nullptr)
        return 0.0f;
    float fValue = EvaluateCurve(pProfile, x, pAdd);
    if (m_bClampProfile)
        fValue = std::clamp(fValue, 0.0f, 1.0f);
    return fValue;
}

void CSplineProperty::GetProfileDistribution(unsigned int n, std::vector<float>& vPositions,
                                             const EyeBezierSpline* pSecond, bool bInvert) const
{
    if (const EyeBezierSpline* pProfile = m_pProfileCurve)
        pProfile->GetSampleTable(n, vPositions, pSecond, bInvert);
}

bool CSplineProperty::RandomProfileSample(SRandomStream& nRandomIndex, float afResult[2],
                                          const EyeBezierSpline* pSecond) const
{
    const EyeBezierSpline* pProfile = m_pProfileCurve;
    if (pProfile == nullptr)
        return false;
    EyeVec2 vResult;
    if (!pProfile->RandomSample(nRandomIndex, vResult, pSecond))
        return false;
    afResult[0] = vResult.x;
    afResult[1] = vResult.y;
    return true;
}

float CSplineProperty::SampleValue(float fCurve, float fNoiseX, float fNoiseY, float fNoiseSeed,
                                   SRandomStream* pRandomIndex, const CGradientNoise* pNoise) const
{
    float c = fCurve;
    if (m_bClampParentProduct)
        c = std::clamp(c, 0.0f, 1.0f);
    float r = c * m_fValue;

    if (m_bUseVariance && pRandomIndex != nullptr && !m_bNoVariance)
    {
        float h = 0.0f;
        if (m_eDistribution == 0)
        {
            h = m_fVariance * (2.0f * NextRandom(*pRandomIndex) - 1.0f);
        }
        else if (m_eDistribution == 1)
        {
            // Polar method on the table; the caller's stream advances by exactly one.
            uint32_t i = *pRandomIndex + 1;
            if (i > 9999u)
                i = 0;
            *pRandomIndex = i;
            float a = 0.0f;
            float s = 1.0f;
            for (uint32_t k = 0;; ++k)
            {
                const float u = (k == 0) ? g_afRandomTable[i] : g_afRandomTable[WrapIndex(i + 133u + k)];
                const float w = g_afRandomTable[WrapIndex(i + 527u + k)];
                a = 2.0f * u - 1.0f;
                const float b = 2.0f * w - 1.0f;
                s = a * a + b * b;
                // s of 0 would divide by zero below; the table never gives (0.5, 0.5) exactly.
                if (s < 1.0f && s > 0.0f)
                    break;
            }
            h = a * std::sqrt(-2.0f * std::log(s) / s) / 3.5f * m_fVariance;
        }

        if (m_fCohesion != 0.0f && pNoise != nullptr)
        {
            const float n = pNoise->GetNoise2D(m_fCohesionScale * fNoiseX + fNoiseSeed,
                                               fNoiseSeed + m_fCohesionOffset + m_fCohesionScale * fNoiseY) *
                            pNoise->m_fOutputScale;
            h = n / 0.6f * m_fVariance * m_fCohesion + (1.0f - m_fCohesion) * h;
        }
        if (m_fOutliers != 0.0f)
        {
            const float t = h >= 0.0f ? m_fVariance : -m_fVariance;
            h = h + (t - h) * m_fOutliers;
        }
        r += h;
    }

    if (m_bIntegerValued)
        r += 0.5f;
    return r;
}

void CSplineProperty::Save(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    if (m_bUseValue)
        pXml->WriteDouble("Value", m_fValue);
    if (m_bUseVariance)
        pXml->WriteDouble("Variance", m_fVariance);
    if (m_bUseEnabled)
        pXml->WriteBool("Enabled", m_bEnabled);
    if (m_fCohesion > 0.0f)
        pXml->WriteFloat("Cohesion", m_fCohesion);
    if (m_fOutliers > 0.0f)
        pXml->WriteFloat("Outliers", m_fOutliers);
    pXml->WriteFloat("CohesionScale", m_fCohesionScale);
    pXml->WriteFloat("CohesionOffset", m_fCohesionOffset);
    pXml->WriteInt("Distribution", m_eDistribution);
    pXml->WriteInt("ForceBehaviorID", m_nForceBehaviorID);
    if (m_bUseEnabledCombo)
        pXml->WriteInt("EnabledCombo", m_nEnabledCombo);

    if (pXml->AppendChild("CompoundParentSpline"))
    {
        pXml->WriteIntAttribute("Count", static_cast<int>(m_vParentCurves.size()));
        for (const EyeBezierSpline& cCurve : m_vParentCurves)
        {
            if (pXml->AppendChild("Spline"))
            {
                WriteCurveXml(pXml, cCurve);
                pXml->Parent();
            }
        }
        pXml->Parent();
    }

    if (m_bUseProfileCurve && m_pProfileCurve != nullptr && pXml->AppendChild("ProfileSpline"))
    {
        WriteCurveXml(pXml, *m_pProfileCurve);
        pXml->Parent();
    }
}

void CSplineProperty::Load(EyeXMLInterface* pXml)
{
    LoadRecord(pXml, false);
}

void CSplineProperty::LoadAndCheck(EyeXMLInterface* pXml)
{
    LoadRecord(pXml, true);
}

void CSplineProperty::LoadRecord(EyeXMLInterface* pXml, bool bCheck)
{
    if (pXml == nullptr)
        return;
    // The record's values in one pass over its elements (a model holds many curve records); each by
    // the rule of the reader of its type.
    enum
    {
        eValue,
        eVariance,
        eEnabled,
        eCohesion,
        eOutliers,
        eCohesionScale,
        eCohesionOffset,
        eDistribution,
        eForceBehaviorID,
        eEnabledCombo,
        eParentLevel,
        eParentCascade,
        // The curve elements: found in the same pass, entered only when there.
        eSingleParent,
        eParentList,
        eProfile,
        eCount
    };
    static const char* const c_aszNames[eCount] = {
        "Value",          "Variance",     "Enabled",         "Cohesion",     "Outliers",   "CohesionScale",
        "CohesionOffset", "Distribution", "ForceBehaviorID", "EnabledCombo", "ParentLevel", "ParentCascade",
        "ParentSpline",   "CompoundParentSpline", "ProfileSpline"};
    const char* aszTexts[eCount];
    pXml->FindChildTexts(c_aszNames, aszTexts, eCount);
    // The reals, each read once by the rule of its reader (Value and Variance as doubles, the others as
    // floats, kept exactly in a double); one in the writer's form needs no check of its own.
    // A number that is no finite float reads as the default of its element, as a missing one does.
    double adReals[eCount] = {};
    adReals[eValue] = 1.0;
    adReals[eCohesionScale] = 1.0;
    bool abPlain[eCount] = {};
    for (int i : {eValue, eVariance})
    {
        const double dDefault = adReals[i];
        if (aszTexts[i] != nullptr && !(abPlain[i] = ReadPlainNumber(aszTexts[i], adReals[i])))
        {
            adReals[i] = EyeXMLInterface::TextToDouble(aszTexts[i], dDefault);
            if (std::fabs(adReals[i]) > 3.4028235e38)
                adReals[i] = dDefault;
        }
    }
    for (int i : {eCohesion, eOutliers, eCohesionScale, eCohesionOffset, eParentCascade})
    {
        float fValue = static_cast<float>(adReals[i]);
        if (aszTexts[i] != nullptr && !(abPlain[i] = ReadPlainNumber(aszTexts[i], fValue)))
            fValue = EyeXMLInterface::TextToFloat(aszTexts[i], static_cast<float>(adReals[i]));
        adReals[i] = fValue;
    }
    // The integers, each read once for its value and its check.
    SIntText asInts[eCount];
    for (int i : {eDistribution, eForceBehaviorID, eEnabledCombo, eParentLevel})
        asInts[i] = ReadIntText(aszTexts[i]);
    if (bCheck)
    {
        // Every number of the record is checked, also those this property does not use, reals first.
        for (int i : {eValue, eVariance, eCohesion, eOutliers, eCohesionScale, eCohesionOffset, eParentCascade})
        {
            if (!abPlain[i])
                CheckRealText(c_aszNames[i], aszTexts[i]);
        }
        for (int i : {eDistribution, eForceBehaviorID, eEnabledCombo})
            CheckIntText(c_aszNames[i], aszTexts[i], asInts[i]);
        // The level range is checked on the value the check reads (0 for a damaged text).
        int32_t nLevel = 0;
        const char* szLevel = aszTexts[eParentLevel];
        if (szLevel != nullptr && std::strcmp(szLevel, g_strUnknownGuid) != 0)
        {
            if (asInts[eParentLevel].m_bValid)
                nLevel = asInts[eParentLevel].m_nChecked;
            else
                ReportReadDamage("ParentLevel", szLevel);
        }
        if (nLevel < 0 || nLevel >= c_nMaxParentLevels)
            ReportReadDamage("ParentLevel", std::to_string(nLevel));
    }
    auto Double = [&](int i, double dDefault) { return aszTexts[i] != nullptr ? adReals[i] : dDefault; };
    auto Float = [&](int i, float fDefault)
    { return aszTexts[i] != nullptr ? static_cast<float>(adReals[i]) : fDefault; };
    auto Int = [&](int i, int nDefault) { return aszTexts[i] != nullptr ? asInts[i].m_nValue : nDefault; };
    // A value beyond the row's range is clamped into it, as a typed one is.
    if (m_bUseValue)
        m_fValue = std::min(std::max(static_cast<float>(Double(eValue, 1.0)), m_fValueMin), m_fValueMax);
    if (m_bUseVariance)
        m_fVariance =
            std::min(std::max(static_cast<float>(Double(eVariance, 0.0)), m_fVarianceMin), m_fVarianceMax);
    if (m_bUseEnabled)
        m_bEnabled = aszTexts[eEnabled] != nullptr ? EyeXMLInterface::TextToBool(aszTexts[eEnabled]) : false;
    // Negative weights are never written; a damaged one reads as 0 like a missing one.
    m_fCohesion = std::max(0.0f, Float(eCohesion, 0.0f));
    m_fOutliers = std::max(0.0f, Float(eOutliers, 0.0f));
    m_fCohesionScale = Float(eCohesionScale, 1.0f);
    m_fCohesionOffset = Float(eCohesionOffset, 0.0f);
    m_eDistribution = Int(eDistribution, 0);
    m_nForceBehaviorID = Int(eForceBehaviorID, -1);
    if (m_bUseEnabledCombo)
        m_nEnabledCombo = Int(eEnabledCombo, 0);

    const int nParentLevel = Int(eParentLevel, 0);
    const float fCascade = Float(eParentCascade, 0.0f);

    // A single "ParentSpline" sets one level; without one, a "CompoundParentSpline" sets them all. A
    // check looks at both, the list first, and at the curves this property does not use.
    const bool bSingleParent = m_bUseParentCurves && aszTexts[eSingleParent] != nullptr;
    const bool bApplyList = m_bUseParentCurves && !bSingleParent;
    // The name is longer than a string keeps without an allocation: made once.
    static const std::string c_strParentList(c_aszNames[eParentList]);
    if ((bApplyList || bCheck) && aszTexts[eParentList] != nullptr && pXml->EnterChild(c_strParentList))
    {
        // The count, read once: as the plain attribute reader takes it, and with bCheck as the checked
        // reader does (0 and a damage report for a damaged text).
        const std::string strCount = pXml->ReadStringAttribute("Count", g_strUnknownGuid);
        const bool bCountGiven = strCount != g_strUnknownGuid;
        const SIntText sCount = bCountGiven ? ReadIntText(strCount.c_str()) : SIntText();
        const int nCount = sCount.m_nValue;
        int32_t nCheckedCount = 0;
        if (bCheck && bCountGiven)
        {
            if (sCount.m_bValid)
                nCheckedCount = sCount.m_nChecked;
            else
                ReportReadDamage("Count", strCount);
        }
        int nApply = 0;
        if (bApplyList)
        {
            if (nCount <= 0)
            {
                EnsureParentCurveCount(1);
            }
            else if (nCount > c_nMaxParentLevels)
            {
                EyePrintf(g_pSysApp,
                          "<error>Curve property [%s] has an invalid parent curve count [%d]; its curves "
                          "are left unchanged.\n",
                          GetName().c_str(), nCount);
            }
            else
            {
                EnsureParentCurveCount(nCount);
                nApply = nCount;
            }
        }
        int nSplines = 0;
        if ((nApply > 0 || bCheck) && pXml->FirstChild())
        {
            do
            {
                if (!pXml->IsNamed("Spline"))
                    continue;
                EyeBezierSpline* pCurve =
                    nSplines < nApply ? &m_vParentCurves[static_cast<size_t>(nSplines)] : nullptr;
                ++nSplines;
                if (pCurve != nullptr || bCheck)
                    ReadCurveElement(pXml, pCurve, bCheck);
            } while ((bCheck || nSplines < nApply) && pXml->NextSibling());
            pXml->Parent();
        }
        // The count names the curves that follow; it cannot exceed them.
        if (bCheck && (nCheckedCount < 0 || nCheckedCount > nSplines || nCheckedCount > c_nMaxParentLevels))
            ReportReadDamage("CompoundParentSpline Count", std::to_string(nCheckedCount));
        pXml->Parent();
    }
    if ((bSingleParent || bCheck) && aszTexts[eSingleParent] != nullptr && pXml->EnterChild("ParentSpline"))
    {
        EyeBezierSpline* pCurve = nullptr;
        if (bSingleParent)
        {
            if (nParentLevel >= 0 && nParentLevel < c_nMaxParentLevels)
            {
                EnsureParentCurveCount(nParentLevel + 1);
                pCurve = &m_vParentCurves[static_cast<size_t>(nParentLevel)];
            }
            else
            {
                EyePrintf(g_pSysApp,
                          "<error>Curve property [%s] has an invalid parent level [%d]; its curves are "
                          "left unchanged.\n",
                          GetName().c_str(), nParentLevel);
            }
        }
        if (pCurve != nullptr || bCheck)
            ReadCurveElement(pXml, pCurve, bCheck);
        pXml->Parent();
    }

    if ((m_bUseProfileCurve || bCheck) && aszTexts[eProfile] != nullptr && pXml->EnterChild("ProfileSpline"))
    {
        EyeBezierSpline* pCurve = nullptr;
        if (m_bUseProfileCurve)
        {
            EnsureProfileCurve();
            pCurve = m_pProfileCurve;
        }
        ReadCurveElement(pXml, pCurve, bCheck);
        pXml->Parent();
    }

    // Without a cascade there is nothing to apply (and no name to copy for each of a model's records).
    if (fCascade != 0.0f)
        ApplyParentCascade(fCascade, GetName().find("Generation:") != std::string::npos);
    NotifyChanged();
}

void CSplineProperty::ApplyParentCascade(float fCascade, bool bGenerationProperty)
{
    if (fCascade == 0.0f || m_vParentCurves.empty())
        return;
    const EyeBezierSpline cLast = m_vParentCurves.back();
    const EyeBezierSpline::TControlPoints& vPoints = cLast.GetControlPoints();
    const bool bForward = bGenerationProperty || fCascade > 0.0f;
    const float fAbs = std::fabs(fCascade);
    for (size_t i = 0; i + 1 < m_vParentCurves.size(); ++i)
    {
        EyeBezierSpline& cCurve = m_vParentCurves[i];
        cCurve.Clear();
        const size_t n = vPoints.size();
        for (size_t k = 0; k < n; ++k)
        {
            const EyeBezierSpline::SControlPoint& P = bForward ? vPoints[k] : vPoints[n - 1 - k];
            EyeVec2 vPosition;
            if (bForward)
                vPosition = EyeVec2(P.m_vPosition.x, (P.m_vPosition.y - 1.0f) * fCascade + 1.0f);
            else
                vPosition = EyeVec2(1.0f - P.m_vPosition.x, (P.m_vPosition.y - 1.0f) * fAbs + 1.0f);
            if (vPosition.y < 0.0f)
                vPosition.y = 0.0f;
            // AddControlPoint normalises a tangent of non-zero length.
            const EyeVec2 vTangent(P.m_vTangent.x, P.m_vTangent.y * fCascade);
            cCurve.AddControlPoint(vPosition, vTangent, P.m_fTangentLength);
        }
    }
}

CSplineProperty* AddSplineProperty(EyePropertyContainer* pContainer, const std::string& strName)
{
    if (pContainer == nullptr)
        return nullptr;
    CSplineProperty* pProperty = new CSplineProperty(strName, pContainer);
    if (!pContainer->AddProperty(pProperty))
    {
        pContainer->DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}

void SetCurvePreset(CSplineProperty* pCurve, float fValue, float fVariance, int nProfilePreset)
{
    if (pCurve == nullptr)
        return;
    pCurve->SetValue(fValue);
    if (fVariance >= 0.0f)
        pCurve->SetVariance(fVariance);
    if (nProfilePreset > 0)
    {
        pCurve->GetProfileSpline().SetPreset(nProfilePreset);
        pCurve->NotifyChanged();
    }
}

void WriteCurveXml(EyeXMLInterface* pXml, const EyeBezierSpline& cCurve)
{
    if (pXml == nullptr)
        return;
    for (const EyeBezierSpline::SControlPoint& P : cCurve.GetControlPoints())
    {
        if (!pXml->AppendChild("ControlPoint"))
            continue;
        pXml->WriteDouble("X", P.m_vPosition.x);
        pXml->WriteDouble("Y", P.m_vPosition.y);
        pXml->WriteDouble("TangentX", P.m_vTangent.x);
        pXml->WriteDouble("TangentY", P.m_vTangent.y);
        pXml->WriteDouble("Length", P.m_fTangentLength);
        pXml->Parent();
    }
    const bool bDrawn = cCurve.IsFrozen();
    pXml->WriteBoolAttribute("DrawMode", bDrawn);
    if (bDrawn)
    {
        std::string strText;
        char szNumber[32];
        for (const EyeVec2& v : cCurve.GetSamples())
        {
            std::snprintf(szNumber, sizeof(szNumber), "%.7g ", static_cast<double>(v.y));
            strText += szNumber;
        }
        pXml->WriteString("DrawnCurve", strText);
    }
}

void ReadCurveXml(EyeXMLInterface* pXml, EyeBezierSpline& cCurve)
{
    if (pXml == nullptr)
        return;
    ReadCurveElement(pXml, &cCurve, false);
}
