#pragma once
// Checked reading of the values of model files, templates and snapshots. The plain readers of the
// XML interface turn any text into a number; these readers answer the default for a missing key as
// they do, but a key whose text is no valid value of its type is reported to the damage record of the
// read in progress, so that a damaged file can be refused as a whole before anything of it reaches the
// open model.

#include <cstdint>
#include <string>

class EyeXMLInterface;

// What a read found damaged: how many values, and a description of the first.
struct SReadDamage
{
    int m_nCount = 0;
    std::string m_strFirst;
};

// Makes a damage record the one that checked readers report to while the scope lasts (scopes nest;
// the innermost one collects).
class CReadDamageScope
{
  public:
    explicit CReadDamageScope(SReadDamage& rDamage);
    ~CReadDamageScope();
    CReadDamageScope(const CReadDamageScope&) = delete;
    CReadDamageScope& operator=(const CReadDamageScope&) = delete;

  private:
    SReadDamage* m_pPrevious;
};

// Records a damaged value in the current damage record (nothing without one).
void ReportReadDamage(const std::string& strKey, const std::string& strText);
// True when a damage record is collecting.
bool IsCollectingReadDamage();

// Switches the process's numeric locale to "C" while the scope lasts, so that number conversions of
// every object's reader and writer use "." as decimal point.
class CNumericLocaleScope
{
  public:
    CNumericLocaleScope();
    ~CNumericLocaleScope();
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

  private:
    std::string m_strPrevious;
};

// Runs OpenMP regions of the calling thread on that thread alone while the scope lasts. Reading and
// writing object records lets objects compute (a property read refreshes its dirty container), and the
// compute hooks of generators open parallel regions even for empty node lists; a record has no parallel
// work, and starting thread teams for every object would dominate reads and writes of large models.
class CSingleThreadScope
{
  public:
    CSingleThreadScope();
    ~CSingleThreadScope();
    CSingleThreadScope(const CSingleThreadScope&) = delete;
    CSingleThreadScope& operator=(const CSingleThreadScope&) = delete;

  private:
    int m_nPreviousThreads;
};

// Text parsers: the whole text (blanks around it allowed) must be the value.
// Decimal, or hexadecimal after "0x", with an optional sign, within 32 bits.
bool ParseIntText(const std::string& strText, int32_t& rnValue);
// A finite decimal number in the "C" notation.
bool ParseRealText(const std::string& strText, double& rdValue);
// A packed colour as stored: an optional "#" and at most eight hexadecimal digits; empty is 0.
bool ParseColorText(const std::string& strText, uint32_t& ruColor);
// Base64 text of exactly 16 bytes.
bool ParseGuidText(const std::string& strText, unsigned char aBytes[16]);

// The same over a text in place (szEnd at its end, blanks around it allowed), without a copy.
bool ParseIntSpan(const char* szBegin, const char* szEnd, int32_t& rnValue);
bool ParseRealSpan(const char* szBegin, const char* szEnd, double& rdValue);
// True when ParseRealSpan accepts the text; converts only where the form alone cannot tell.
bool IsRealSpan(const char* szBegin, const char* szEnd);
// The same, and the number lies within the float range (a curve's numbers are floats).
bool IsFloatSpan(const char* szBegin, const char* szEnd);

// An integer text read in one pass for both uses of a checked read: the value the plain reader
// (EyeXMLInterface::TextToInt) gives it, whatever the text, and whether ParseIntSpan accepts it, with
// the value ParseIntSpan reads then. The two values differ only for hexadecimal texts above 0x7FFFFFFF,
// which the plain reader saturates and the check reads as the 32 bits they name.
struct SIntText
{
    int32_t m_nValue = 0;
    bool m_bValid = false;
    int32_t m_nChecked = 0;
};
SIntText ReadIntText(const char* szText);

// Element readers (a child element of the cursor): the default when the element is missing; the
// default and a damage report when its text is no valid value.
int32_t ReadCheckedInt(const EyeXMLInterface& xml, const std::string& strName, int32_t nDefault);
float ReadCheckedFloat(const EyeXMLInterface& xml, const std::string& strName, float fDefault);
double ReadCheckedDouble(const EyeXMLInterface& xml, const std::string& strName, double dDefault);
// The same for attributes of the cursor element.
int32_t ReadCheckedIntAttribute(const EyeXMLInterface& xml, const std::string& strName, int32_t nDefault);
float ReadCheckedFloatAttribute(const EyeXMLInterface& xml, const std::string& strName, float fDefault);

// Checks the numbers of a curve property's record at the cursor (its values, the counts of its curve
// lists and every control point) and reports what is damaged; true when nothing is.
bool CheckCurveRecord(EyeXMLInterface& xml);
