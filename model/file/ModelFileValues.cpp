#include "model/file/ModelFileValues.h"

#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <omp.h>

namespace
{
// The record checked readers report to; per thread, as reads run on the thread that started them.
thread_local SReadDamage* t_pReadDamage = nullptr;

// A number no plain reader may hand on (not finite in its type) is damage of the read in progress.
void ReportNonFiniteNumber(const char* szName, const char* szText)
{
    ReportReadDamage(szName != nullptr && *szName != '\0' ? szName : "number",
                     szText != nullptr ? szText : "");
}
const bool s_bNonFiniteHandlerSet = []()
{
    EyeXMLInterface::SetNonFiniteHandler(&ReportNonFiniteNumber);
    return true;
}();

// Curves hold far fewer parent levels than this; a count above it is damage.
constexpr int c_nMaxCurveLevels = 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text without blanks at either end.
std::string Trimmed(const std::string& strText)
{
    size_t nBegin = 0;
    size_t nEnd = strText.size();
    while (nBegin < nEnd && IsBlank(strText[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsBlank(strText[nEnd - 1]))
        --nEnd;
    return strText.substr(nBegin, nEnd - nBegin);
}

locale_t CNumericLocale()
{
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_cLocale;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// A checked element or attribute value: absent, valid or damaged.
template <class T, class Parse>
T ReadChecked(const std::string& strText, const std::string& strName, T tDefault, Parse parse)
{
    if (strText == g_strUnknownGuid)
        return tDefault;
    T tValue{};
    if (!parse(strText, tValue))
    {
        ReportReadDamage(strName, strText);
        return tDefault;
    }
    return tValue;
}

// The text between szBegin and szEnd without blanks at either end.
void TrimSpan(const char*& szBegin, const char*& szEnd)
{
    while (szBegin < szEnd && IsBlank(*szBegin))
        ++szBegin;
    while (szEnd > szBegin && IsBlank(szEnd[-1]))
        --szEnd;
}

} // namespace

// ParseIntText and ParseRealText over a text in place (the file's own buffer), so that the checks of
// the many numbers of a model make no copies.
bool ParseIntSpan(const char* szBegin, const char* szEnd, int32_t& rnValue)
{
    TrimSpan(szBegin, szEnd);
    const char* p = szBegin;
    bool bNegative = false;
    if (p < szEnd && (*p == '+' || *p == '-'))
    {
        bNegative = *p == '-';
        ++p;
    }
    int nBase = 10;
    if (p + 1 < szEnd && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        nBase = 16;
        p += 2;
    }
    if (p >= szEnd)
        return false;
    const uint64_t uLimit = bNegative ? 2147483648ull : (nBase == 16 ? 4294967295ull : 2147483647ull);
    uint64_t uValue = 0;
    for (; p < szEnd; ++p)
    {
        const int nDigit = HexDigit(*p);
        if (nDigit < 0 || nDigit >= nBase)
            return false;
        uValue = uValue * static_cast<uint64_t>(nBase) + static_cast<uint64_t>(nDigit);
        if (uValue > uLimit)
            return false;
    }
    // Hexadecimal texts name the 32 bits (0xFFFFFFFF is -1).
    if (bNegative)
        rnValue = static_cast<int32_t>(-static_cast<int64_t>(uValue));
    else
        rnValue = static_cast<int32_t>(static_cast<uint32_t>(uValue));
    return true;
}

SIntText ReadIntText(const char* szText)
{
    SIntText sRead;
    if (szText == nullptr)
        return sRead;
    const char* p = szText;
    while (IsBlank(*p))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
    {
        bNegative = *p == '-';
        ++p;
    }
    int nBase = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        nBase = 16;
        p += 2;
    }
    // The digits up to the first other character; past 32 bits the sum stops growing, beyond every
    // limit of either reading.
    constexpr uint64_t c_uBeyondLimits = 4294967296ull;
    const char* const pDigits = p;
    uint64_t uValue = 0;
    for (;; ++p)
    {
        const int nDigit = HexDigit(*p);
        if (nDigit < 0 || nDigit >= nBase)
            break;
        uValue = std::min<uint64_t>(uValue * static_cast<uint64_t>(nBase) + static_cast<uint64_t>(nDigit),
                                    c_uBeyondLimits);
    }
    // The plain reader takes what it found, saturated to the int range.
    const uint64_t uRead = std::min<uint64_t>(uValue, bNegative ? 2147483648ull : 2147483647ull);
    sRead.m_nValue =
        bNegative ? static_cast<int32_t>(-static_cast<int64_t>(uRead)) : static_cast<int32_t>(uRead);
    // The check wants digits, nothing but blanks after them, and a value within 32 bits.
    const char* q = p;
    while (IsBlank(*q))
        ++q;
    const uint64_t uLimit = bNegative ? 2147483648ull : (nBase == 16 ? 4294967295ull : 2147483647ull);
    sRead.m_bValid = p > pDigits && *q == '\0' && uValue <= uLimit;
    if (sRead.m_bValid)
        sRead.m_nChecked = bNegative ? static_cast<int32_t>(-static_cast<int64_t>(uValue))
                                     : static_cast<int32_t>(static_cast<uint32_t>(uValue));
    return sRead;
}

bool ParseRealSpan(const char* szBegin, const char* szEnd, double& rdValue)
{
    TrimSpan(szBegin, szEnd);
    if (szBegin == szEnd)
        return false;
    // Only the characters of decimal notation: strtod would also take "inf", "nan" and hex floats.
    for (const char* p = szBegin; p < szEnd; ++p)
    {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    // The character at szEnd is a blank or the terminating zero: strtod stops there at the latest.
    char* pEnd = nullptr;
    const double dValue = strtod_l(szBegin, &pEnd, CNumericLocale());
    if (pEnd != szEnd || !std::isfinite(dValue))
        return false;
    rdValue = dValue;
    return true;
}

// True when ParseRealSpan would accept the text, without converting it where that cannot matter: a
// check only needs to know that the reader will find a number there. Decimal notation is
// sign, digits with at most one point (one digit at least), and an exponent of sign and digits; a
// number of that form is finite unless its exponent or its digits run to hundreds of decimal places,
// which only the conversion can tell.
bool IsRealSpan(const char* szBegin, const char* szEnd)
{
    TrimSpan(szBegin, szEnd);
    const char* p = szBegin;
    if (p < szEnd && (*p == '+' || *p == '-'))
        ++p;
    size_t nDigits = 0;
    bool bPoint = false;
    for (; p < szEnd; ++p)
    {
        if (*p >= '0' && *p <= '9')
            ++nDigits;
        else if (*p == '.' && !bPoint)
            bPoint = true;
        else
            break;
    }
    if (nDigits == 0)
        return false;
    size_t nExponentDigits = 0;
    if (p < szEnd && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p < szEnd && (*p == '+' || *p == '-'))
            ++p;
        for (; p < szEnd && *p >= '0' && *p <= '9'; ++p)
            ++nExponentDigits;
        if (nExponentDigits == 0)
            return false;
    }
    if (p != szEnd)
        return false;
    if (nDigits > 200 || nExponentDigits > 2)
    {
        double dValue = 0.0;
        return ParseRealSpan(szBegin, szEnd, dValue);
    }
    return true;
}

bool IsFloatSpan(const char* szBegin, const char* szEnd)
{
    if (!IsRealSpan(szBegin, szEnd))
        return false;
    // Without an exponent, fewer than 39 characters stay below 1e38; with a one-digit exponent, fewer
    // than 29. Every other text is converted.
    TrimSpan(szBegin, szEnd);
    const char* pExponent = szBegin;
    while (pExponent < szEnd && *pExponent != 'e' && *pExponent != 'E')
        ++pExponent;
    const ptrdiff_t nMantissa = pExponent - szBegin;
    const ptrdiff_t nExponent = szEnd - pExponent;
    if ((nExponent == 0 && nMantissa < 39) || (nExponent == 2 && nMantissa < 29))
        return true;
    double dValue = 0.0;
    return ParseRealSpan(szBegin, szEnd, dValue) && std::fabs(dValue) <= 3.4028235e38;
}

namespace
{
bool ParseFloatText(const std::string& strText, float& rfValue)
{
    double dValue = 0.0;
    if (!ParseRealText(strText, dValue))
        return false;
    // A float key holds a float: a magnitude beyond its range is no value written by a writer.
    if (std::fabs(dValue) > 3.4028235e38)
        return false;
    rfValue = static_cast<float>(dValue);
    return true;
}

// Checks the child elements of the cursor that are numbers: the first element of each name, as a read
// finds it, reals first and then integers, each in the order given. One pass over the children finds
// them all (curve records hold many numbers, and a model many curves).
void CheckNumberElements(EyeXMLInterface& xml, std::initializer_list<const char*> aszReals,
                         std::initializer_list<const char*> aszIntegers)
{
    constexpr size_t c_nMaxNames = 16;
    const size_t nReals = aszReals.size();
    const size_t nNames = nReals + aszIntegers.size();
    if (nNames > c_nMaxNames)
    {
        for (const char* szName : aszReals)
            ReadCheckedDouble(xml, szName, 0.0);
        for (const char* szName : aszIntegers)
            ReadCheckedInt(xml, szName, 0);
        return;
    }
    const char* aszNames[c_nMaxNames];
    std::copy(aszReals.begin(), aszReals.end(), aszNames);
    std::copy(aszIntegers.begin(), aszIntegers.end(), aszNames + nReals);
    const char* aszTexts[c_nMaxNames];
    xml.FindChildTexts(aszNames, aszTexts, nNames);
    for (size_t i = 0; i < nNames; ++i)
    {
        const char* szText = aszTexts[i];
        if (szText == nullptr)
            continue;
        const char* szEnd = szText + std::strlen(szText);
        int32_t nValue = 0;
        // Curve numbers are kept as floats.
        const bool bValid = i < nReals ? IsFloatSpan(szText, szEnd) : ParseIntSpan(szText, szEnd, nValue);
        // The text that reads as missing is no damage (ReadChecked's rule).
        if (!bValid && std::strcmp(szText, g_strUnknownGuid) != 0)
            ReportReadDamage(aszNames[i], szText);
    }
}

// The control points and drawn samples of one curve element at the cursor.
void CheckCurveElement(EyeXMLInterface& xml)
{
    if (xml.FirstChild())
    {
        do
        {
            if (xml.IsNamed("ControlPoint"))
                CheckNumberElements(xml, {"X", "Y", "TangentX", "TangentY", "Length"}, {});
        } while (xml.NextSibling());
        xml.Parent();
    }
    const std::string strDrawn = xml.ReadString("DrawnCurve", g_strUnknownGuid);
    if (strDrawn == g_strUnknownGuid)
        return;
    // Blank-separated heights.
    size_t nPosition = 0;
    while (nPosition < strDrawn.size())
    {
        while (nPosition < strDrawn.size() && IsBlank(strDrawn[nPosition]))
            ++nPosition;
        size_t nEnd = nPosition;
        while (nEnd < strDrawn.size() && !IsBlank(strDrawn[nEnd]))
            ++nEnd;
        if (nEnd > nPosition)
        {
            if (!IsFloatSpan(strDrawn.data() + nPosition, strDrawn.data() + nEnd))
            {
                ReportReadDamage("DrawnCurve", strDrawn.substr(nPosition, nEnd - nPosition));
                return;
            }
        }
        nPosition = nEnd;
    }
}
} // namespace

CReadDamageScope::CReadDamageScope(SReadDamage& rDamage) : m_pPrevious(t_pReadDamage)
{
    t_pReadDamage = &rDamage;
}

CReadDamageScope::~CReadDamageScope()
{
    t_pReadDamage = m_pPrevious;
}

CNumericLocaleScope::CNumericLocaleScope()
{
    const char* szPrevious = std::setlocale(LC_NUMERIC, nullptr);
    m_strPrevious = szPrevious != nullptr ? szPrevious : "C";
    std::setlocale(LC_NUMERIC, "C");
}

CNumericLocaleScope::~CNumericLocaleScope()
{
    std::setlocale(LC_NUMERIC, m_strPrevious.c_str());
}

CSingleThreadScope::CSingleThreadScope() : m_nPreviousThreads(omp_get_max_threads())
{
    omp_set_num_threads(1);
}

CSingleThreadScope::~CSingleThreadScope()
{
    omp_set_num_threads(m_nPreviousThreads);
}

void ReportReadDamage(const std::string& strKey, const std::string& strText)
{
    if (t_pReadDamage == nullptr)
        return;
    if (t_pReadDamage->m_nCount++ == 0)
    {
        // Long texts (blobs) are cut: the message names the key, not the data.
        std::string& rFirst = t_pReadDamage->m_strFirst;
        rFirst.assign(strKey).append(" = \"").append(strText, 0, 40);
        if (strText.size() > 40)
            rFirst.append("...");
        rFirst.append("\"");
    }
}

bool IsCollectingReadDamage()
{
    return t_pReadDamage != nullptr;
}

bool ParseIntText(const std::string& strText, int32_t& rnValue)
{
    return ParseIntSpan(strText.data(), strText.data() + strText.size(), rnValue);
}

bool ParseRealText(const std::string& strText, double& rdValue)
{
    return ParseRealSpan(strText.data(), strText.data() + strText.size(), rdValue);
}

bool ParseColorText(const std::string& strText, uint32_t& ruColor)
{
    const std::string strValue = Trimmed(strText);
    size_t i = 0;
    if (i < strValue.size() && strValue[i] == '#')
        ++i;
    if (strValue.size() - i > 8)
        return false;
    uint32_t uColor = 0;
    for (; i < strValue.size(); ++i)
    {
        const int nDigit = HexDigit(strValue[i]);
        if (nDigit < 0)
            return false;
        uColor = (uColor << 4) | static_cast<uint32_t>(nDigit);
    }
    ruColor = uColor;
    return true;
}

bool ParseGuidText(const std::string& strText, unsigned char aBytes[16])
{
    const std::string strValue = Trimmed(strText);
    // 16 bytes are 22 digits, padded with "==" to 24 characters.
    size_t nDigits = strValue.size();
    while (nDigits > 0 && strValue[nDigits - 1] == '=')
        --nDigits;
    if (nDigits != 22 || strValue.size() - nDigits > 2)
        return false;
    for (size_t i = 0; i < nDigits; ++i)
    {
        if (Base64Digit(strValue[i]) < 0)
            return false;
    }
    // The last digit carries 2 bits of data and 4 bits that must be zero.
    if ((Base64Digit(strValue[21]) & 0x0F) != 0)
        return false;
    return EyeBase64Decode(strValue, aBytes, 16);
}

int32_t ReadCheckedInt(const EyeXMLInterface& xml, const std::string& strName, int32_t nDefault)
{
    return ReadChecked<int32_t>(xml.ReadString(strName, g_strUnknownGuid), strName, nDefault, ParseIntText);
}

float ReadCheckedFloat(const EyeXMLInterface& xml, const std::string& strName, float fDefault)
{
    return ReadChecked<float>(xml.ReadString(strName, g_strUnknownGuid), strName, fDefault, ParseFloatText);
}

double ReadCheckedDouble(const EyeXMLInterface& xml, const std::string& strName, double dDefault)
{
    return ReadChecked<double>(xml.ReadString(strName, g_strUnknownGuid), strName, dDefault, ParseRealText);
}

int32_t ReadCheckedIntAttribute(const EyeXMLInterface& xml, const std::string& strName, int32_t nDefault)
{
    return ReadChecked<int32_t>(xml.ReadStringAttribute(strName, g_strUnknownGuid), strName, nDefault,
                                ParseIntText);
}

float ReadCheckedFloatAttribute(const EyeXMLInterface& xml, const std::string& strName, float fDefault)
{
    return ReadChecked<float>(xml.ReadStringAttribute(strName, g_strUnknownGuid), strName, fDefault,
                              ParseFloatText);
}

bool CheckCurveRecord(EyeXMLInterface& xml)
{
    SReadDamage* pOuter = t_pReadDamage;
    SReadDamage sLocal;
    {
        CReadDamageScope cScope(sLocal);
        CheckNumberElements(xml,
                            {"Value", "Variance", "Cohesion", "Outliers", "CohesionScale", "CohesionOffset",
                             "ParentCascade"},
                            {"Distribution", "ForceBehaviorID", "EnabledCombo"});
        const int32_t nParentLevel = ReadCheckedInt(xml, "ParentLevel", 0);
        if (nParentLevel < 0 || nParentLevel >= c_nMaxCurveLevels)
            ReportReadDamage("ParentLevel", std::to_string(nParentLevel));
        if (xml.EnterChild("CompoundParentSpline"))
        {
            const int32_t nCount = ReadCheckedIntAttribute(xml, "Count", 0);
            int nSplines = 0;
            if (xml.FirstChild())
            {
                do
                {
                    if (xml.IsNamed("Spline"))
                    {
                        ++nSplines;
                        CheckCurveElement(xml);
                    }
                } while (xml.NextSibling());
                xml.Parent();
            }
            // The count names the curves that follow; it cannot exceed them.
            if (nCount < 0 || nCount > nSplines || nCount > c_nMaxCurveLevels)
                ReportReadDamage("CompoundParentSpline Count", std::to_string(nCount));
            xml.Parent();
        }
        for (const char* szCurve : {"ParentSpline", "ProfileSpline"})
        {
            if (xml.EnterChild(szCurve))
            {
                CheckCurveElement(xml);
                xml.Parent();
            }
        }
    }
    if (sLocal.m_nCount > 0 && pOuter != nullptr)
    {
        if (pOuter->m_nCount == 0)
            pOuter->m_strFirst = sLocal.m_strFirst;
        pOuter->m_nCount += sLocal.m_nCount;
    }
    return sLocal.m_nCount == 0;
}
