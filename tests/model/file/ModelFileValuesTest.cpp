// The checked value readers of model files: what counts as a number, a colour and a GUID.

#include "model/file/ModelFileValues.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
TEST(ModelFileValuesTest, IntegerTexts)
{
    struct SCase
    {
        const char* m_szText;
        bool m_bValid;
        int32_t m_nValue;
    };
    const SCase asCases[] = {
        {"0", true, 0},          {"-17", true, -17},         {" 42 ", true, 42},
        {"+5", true, 5},         {"0x1F", true, 31},         {"0xFFFFFFFF", true, -1},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0}, {"", false, 0},            {"12abc", false, 0},
        {"1.5", false, 0},       {"0x", false, 0},           {"- 3", false, 0},
        {"0x1G", false, 0},
    };
    for (const SCase& sCase : asCases)
    {
        int32_t nValue = 0;
        EXPECT_EQ(ParseIntText(sCase.m_szText, nValue), sCase.m_bValid) << sCase.m_szText;
        if (sCase.m_bValid)
        {
            EXPECT_EQ(nValue, sCase.m_nValue) << sCase.m_szText;
        }
    }
}

// One reading of an integer text gives the plain reader's value and the check's verdict and value,
// exactly as the two separate readers do.
TEST(ModelFileValuesTest, IntegerTextsReadOnceForValueAndCheck)
{
    constexpr int32_t c_nMax = 2147483647;
    constexpr int32_t c_nMin = -2147483647 - 1;
    struct SCase
    {
        const char* m_szText;
        bool m_bValid;
        int32_t m_nValue;   // the plain reader's
        int32_t m_nChecked; // the check's, when valid
    };
    const SCase asCases[] = {
        // Valid texts, with signs, blanks and hexadecimal digits.
        {"0", true, 0, 0},
        {"7", true, 7, 7},
        {"007", true, 7, 7},
        {"-17", true, -17, -17},
        {"+5", true, 5, 5},
        {"-0", true, 0, 0},
        {" 42 ", true, 42, 42},
        {"\t-3\n", true, -3, -3},
        {"\v9\f\r", true, 9, 9},
        {"0x1F", true, 31, 31},
        {"0X1f", true, 31, 31},
        {"-0x10", true, -16, -16},
        {"2147483647", true, c_nMax, c_nMax},
        {"-2147483648", true, c_nMin, c_nMin},
        // Hexadecimal texts name 32 bits for the check; the plain reader saturates them.
        {"0x7FFFFFFF", true, c_nMax, c_nMax},
        {"0x80000000", true, c_nMax, c_nMin},
        {"0xFFFFFFFF", true, c_nMax, -1},
        {"-0x80000000", true, c_nMin, c_nMin},
        // Overflow: damage, and the plain reader saturates.
        {"2147483648", false, c_nMax, 0},
        {"-2147483649", false, c_nMin, 0},
        {"99999999999999999999999", false, c_nMax, 0},
        {"-99999999999999999999999", false, c_nMin, 0},
        {"0x100000000", false, c_nMax, 0},
        {"-0x80000001", false, c_nMin, 0},
        // Empty texts and lone signs.
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"+", false, 0, 0},
        {"-", false, 0, 0},
        {"0x", false, 0, 0},
        {"- 3", false, 0, 0},
        {"+-3", false, 0, 0},
        {"--3", false, 0, 0},
        // Leading and trailing junk: the plain reader keeps the digits before it.
        {"12abc", false, 12, 0},
        {"abc12", false, 0, 0},
        {"1.5", false, 1, 0},
        {"1e3", false, 1, 0},
        {"1 2", false, 1, 0},
        {"-4 x", false, -4, 0},
        {"0x1G", false, 1, 0},
        {"0xG", false, 0, 0},
        {"x12", false, 0, 0},
        {"&$UNKNOWN&$", false, 0, 0},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(std::string("text \"") + sCase.m_szText + "\"");
        const SIntText sRead = ReadIntText(sCase.m_szText);
        EXPECT_EQ(sRead.m_bValid, sCase.m_bValid);
        EXPECT_EQ(sRead.m_nValue, sCase.m_nValue);
        if (sCase.m_bValid)
        {
            EXPECT_EQ(sRead.m_nChecked, sCase.m_nChecked);
        }
        // The same as the two readers give.
        int32_t nChecked = 0;
        const bool bValid =
            ParseIntSpan(sCase.m_szText, sCase.m_szText + std::strlen(sCase.m_szText), nChecked);
        EXPECT_EQ(sRead.m_bValid, bValid);
        EXPECT_EQ(sRead.m_nValue, EyeXMLInterface::TextToInt(sCase.m_szText));
        if (bValid)
        {
            EXPECT_EQ(sRead.m_nChecked, nChecked);
        }
    }
    const SIntText sNone = ReadIntText(nullptr);
    EXPECT_FALSE(sNone.m_bValid);
    EXPECT_EQ(sNone.m_nValue, EyeXMLInterface::TextToInt(nullptr));
}

TEST(ModelFileValuesTest, RealTextsInTheCNotationWhateverTheLocale)
{
    // A decimal comma locale must not change what is read (when the machine has one).
    const char* szPrevious = std::setlocale(LC_NUMERIC, nullptr);
    const std::string strPrevious = szPrevious != nullptr ? szPrevious : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct SCase
    {
        const char* m_szText;
        bool m_bValid;
        double m_dValue;
    };
    const SCase asCases[] = {
        {"0.10000000149011612", true, 0.10000000149011612}, {"-2.5e3", true, -2500.0}, {"8", true, 8.0},
        {" 1.25\n", true, 1.25}, {"1,5", false, 0}, {"nan", false, 0}, {"inf", false, 0}, {"1e999", false, 0},
        {"0x10", false, 0}, {"", false, 0}, {"1.2.3", false, 0},
    };
    for (const SCase& sCase : asCases)
    {
        double dValue = 0.0;
        EXPECT_EQ(ParseRealText(sCase.m_szText, dValue), sCase.m_bValid) << sCase.m_szText;
        if (sCase.m_bValid)
        {
            EXPECT_EQ(dValue, sCase.m_dValue) << sCase.m_szText;
        }
    }
    std::setlocale(LC_NUMERIC, strPrevious.c_str());
}

TEST(ModelFileValuesTest, ColourAndGuidTexts)
{
    struct SColourCase
    {
        const char* m_szText;
        bool m_bValid;
        uint32_t m_uColor;
    };
    const SColourCase asColours[] = {{"ff00ff", true, 0xFF00FFu}, {"0", true, 0}, {"", true, 0},
                                     {"#ff", true, 0xFFu},        {"FFFFFFFF", true, 0xFFFFFFFFu},
                                     {"1ffffffff", false, 0},     {"fg", false, 0}, {"##1", false, 0}};
    for (const SColourCase& sCase : asColours)
    {
        uint32_t uColor = 7;
        EXPECT_EQ(ParseColorText(sCase.m_szText, uColor), sCase.m_bValid) << sCase.m_szText;
        if (sCase.m_bValid)
        {
            EXPECT_EQ(uColor, sCase.m_uColor) << sCase.m_szText;
        }
    }

    unsigned char aBytes[16];
    for (int i = 0; i < 16; ++i)
        aBytes[i] = static_cast<unsigned char>(i * 17);
    std::string strGuid;
    EyeBase64Encode(aBytes, 16, strGuid);
    ASSERT_EQ(strGuid.size(), 24u);
    unsigned char aRead[16] = {};
    EXPECT_TRUE(ParseGuidText(strGuid, aRead));
    EXPECT_EQ(std::memcmp(aRead, aBytes, 16), 0);
    for (const std::string& strBad : {strGuid.substr(0, 21), strGuid + "AAAA", std::string("*") + strGuid.substr(1),
                                      strGuid.substr(0, 21) + "B==", std::string("&$UNKNOWN&$")})
        EXPECT_FALSE(ParseGuidText(strBad, aRead)) << strBad;
}

TEST(ModelFileValuesTest, CheckedReadersReportDamageOnlyForPresentBadValues)
{
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<R a=\"1.5\" b=\"x\"><I>7</I><J>seven</J><F>0.5</F><G>0.5f</G></R>"));
    SReadDamage sDamage;
    {
        CReadDamageScope cScope(sDamage);
        EXPECT_EQ(ReadCheckedInt(xml, "I", 0), 7);
        EXPECT_EQ(ReadCheckedInt(xml, "Missing", 3), 3);
        EXPECT_EQ(ReadCheckedFloat(xml, "F", 0.0f), 0.5f);
        EXPECT_FLOAT_EQ(ReadCheckedFloatAttribute(xml, "a", 0.0f), 1.5f);
        EXPECT_EQ(sDamage.m_nCount, 0);
        EXPECT_EQ(ReadCheckedInt(xml, "J", 4), 4);
        EXPECT_EQ(ReadCheckedDouble(xml, "G", 2.0), 2.0);
        EXPECT_EQ(ReadCheckedIntAttribute(xml, "b", 9), 9);
    }
    EXPECT_EQ(sDamage.m_nCount, 3);
    EXPECT_EQ(sDamage.m_strFirst, "J = \"seven\"");
    // Without a damage record a bad value only falls back to the default.
    EXPECT_EQ(ReadCheckedInt(xml, "J", 5), 5);
    EXPECT_FALSE(IsCollectingReadDamage());
}

struct SCurveRecordCase
{
    const char* m_szRecord;
    bool m_bValid;
};

// Curve records, valid and damaged in each of their places.
const std::vector<SCurveRecordCase>& CurveRecordCases()
{
    static const std::vector<SCurveRecordCase> s_vCases = {
        {"<S><Value>1</Value><CompoundParentSpline Count=\"1\"><Spline><ControlPoint><X>0</X><Y>1</Y></ControlPoint>"
         "</Spline></CompoundParentSpline></S>",
         true},
        {"<S><Value>one</Value></S>", false},
        {"<S><CompoundParentSpline Count=\"2\"><Spline/></CompoundParentSpline></S>", false},
        {"<S><CompoundParentSpline Count=\"-1\"/></S>", false},
        {"<S><ProfileSpline><ControlPoint><Length>long</Length></ControlPoint></ProfileSpline></S>", false},
        {"<S><ProfileSpline DrawMode=\"true\"><DrawnCurve>0.1 0.2 x 0.4</DrawnCurve></ProfileSpline></S>", false},
        {"<S><ProfileSpline DrawMode=\"true\"><DrawnCurve>0.1 0.2 0.3 </DrawnCurve></ProfileSpline></S>", true},
        {"<S><ParentLevel>5000</ParentLevel></S>", false},
        {"<S><ParentLevel>2x</ParentLevel></S>", false},
        {"<S><ParentLevel>-1</ParentLevel></S>", false},
        // The reader takes the first element of a name: later ones are not its values.
        {"<S><ParentLevel>3</ParentLevel><ParentLevel>x</ParentLevel></S>", true},
        {"<S><ProfileSpline><DrawnCurve>0.1</DrawnCurve><DrawnCurve>x</DrawnCurve></ProfileSpline></S>", true},
        {"<S><ParentSpline/><ParentSpline><ControlPoint><X>x</X></ControlPoint></ParentSpline></S>", true},
        {"<S><CompoundParentSpline Count=\"0\"/><CompoundParentSpline Count=\"9\"/></S>", true},
        // Points after the drawn curve and parent curves in any order are still checked.
        {"<S><ProfileSpline><DrawnCurve>0.1</DrawnCurve><ControlPoint><Y>1..</Y></ControlPoint></ProfileSpline>"
         "</S>",
         false},
        {"<S><ProfileSpline/><ParentSpline><ControlPoint><TangentY>t</TangentY></ControlPoint></ParentSpline>"
         "<CompoundParentSpline Count=\"1\"><Spline/></CompoundParentSpline></S>",
         false},
        // Damage in curves the property holds besides the ones it reads, and in numbers past the
        // curves the list counts.
        {"<S><ParentLevel>1</ParentLevel><ParentSpline><ControlPoint><X>1</X></ControlPoint></ParentSpline>"
         "<CompoundParentSpline Count=\"1\"><Spline/><Spline><ControlPoint><Y>y</Y></ControlPoint></Spline>"
         "</CompoundParentSpline></S>",
         false},
        {"<S><Value>0.5</Value><Variance>0.25</Variance><Enabled>true</Enabled><Cohesion>0.3</Cohesion>"
         "<Outliers>0.1</Outliers><Distribution>1</Distribution><EnabledCombo>2</EnabledCombo>"
         "<CompoundParentSpline Count=\"2\"><Spline><ControlPoint><X>0</X><Y>0.5</Y><TangentX>1</TangentX>"
         "<TangentY>0</TangentY><Length>0.2</Length></ControlPoint></Spline><Spline DrawMode=\"true\">"
         "<DrawnCurve>0.1 0.4 0.9</DrawnCurve></Spline></CompoundParentSpline><ProfileSpline><ControlPoint>"
         "<X>0.5</X><Y>0.75</Y></ControlPoint></ProfileSpline></S>",
         true},
        {"<S><Value>2</Value><Variance>wide</Variance><ParentCascade>0.5.</ParentCascade>"
         "<ForceBehaviorID>1.5</ForceBehaviorID><CompoundParentSpline Count=\"two\"><Spline/>"
         "</CompoundParentSpline><ProfileSpline DrawMode=\"true\"><DrawnCurve>0.5 high</DrawnCurve>"
         "</ProfileSpline></S>",
         false},
        {"<S><Cohesion>&amp;$UNKNOWN&amp;$</Cohesion><ParentLevel>0x2</ParentLevel><ParentSpline><ControlPoint>"
         "<X>.5</X><Length>1e-3</Length></ControlPoint></ParentSpline></S>",
         true},
    };
    return s_vCases;
}

TEST(ModelFileValuesTest, CurveRecordsAreCheckedThroughout)
{
    for (const SCurveRecordCase& sCase : CurveRecordCases())
    {
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(sCase.m_szRecord));
        SReadDamage sDamage;
        CReadDamageScope cScope(sDamage);
        EXPECT_EQ(CheckCurveRecord(xml), sCase.m_bValid) << sCase.m_szRecord;
        EXPECT_EQ(sDamage.m_nCount == 0, sCase.m_bValid) << sCase.m_szRecord;
        EXPECT_EQ(xml.GetName(), "S");
    }
}
// The curve check tells a number by its form without converting it where the conversion cannot fail:
// it must still accept exactly the texts the checked real reader accepts, in control points and in
// drawn curves alike.
TEST(ModelFileValuesTest, CurveNumbersAreAcceptedExactlyAsTheRealReaderDoes)
{
    const std::string strLong(250, '9');
    const std::string asTexts[] = {
        "0",
        "-0",
        "+1",
        "1.",
        ".5",
        "-.5",
        "0.10000000149011612",
        "1e5",
        "1E+05",
        "2.5e-7",
        "1e99",
        "1e-99",
        "1e308",
        "1e309",
        "1e-400",
        "-1e999",
        "9.9e307",
        strLong,
        strLong + "e10",
        "0." + strLong + "e-300",
        " 7 ",
        "",
        ".",
        "-",
        "+",
        "e5",
        "1e",
        "1e+",
        "1e5.5",
        "1.2.3",
        "1..",
        "--1",
        "+-1",
        "1-",
        "0x10",
        "nan",
        "inf",
        "1,5",
        "1 2",
        "12abc",
        "1e5e5",
        "١",
        // About the float range.
        "3.4028235e38",
        "3.4028236e38",
        "-3.4028236e38",
        "1e38",
        "1e39",
        std::string(38, '9'),
        std::string(39, '9'),
        std::string(28, '9') + "e9",
        std::string(30, '9') + "e9",
        "0.5e39",
    };
    for (const std::string& strText : asTexts)
    {
        // Every number of a curve is kept as a float: the reader's finite numbers within the float range.
        double dValue = 0.0;
        const bool bReader = ParseRealText(strText, dValue) && std::fabs(dValue) <= 3.4028235e38;
        // A blank between two numbers of a drawn curve separates them: such texts are left to the
        // control point.
        const bool bOneWord = strText.find_first_of(" \t\n") == std::string::npos && !strText.empty();
        for (int nPlace = 0; nPlace < (bOneWord ? 2 : 1); ++nPlace)
        {
            const std::string strRecord =
                nPlace == 0 ? "<S><ParentSpline><ControlPoint><X>" + strText + "</X></ControlPoint></ParentSpline></S>"
                            : "<S><ProfileSpline><DrawnCurve>0.5 " + strText + " 0.25</DrawnCurve></ProfileSpline></S>";
            EyeMasterXMLInterface xml;
            ASSERT_TRUE(xml.LoadFromString(strRecord)) << strRecord;
            SReadDamage sDamage;
            CReadDamageScope cScope(sDamage);
            EXPECT_EQ(CheckCurveRecord(xml), bReader) << strRecord;
        }
    }
}

// The curve property's read that checks as it goes reports exactly what the separate check reports
// (how much and what first), and reads the same values as the plain read, whichever parts of the record
// the property uses.
TEST(ModelFileValuesTest, CurveReadsThatCheckReportAsTheCheckAndReadTheSame)
{
    auto SavedText = [](CSplineProperty& rCurve)
    {
        EyeMasterXMLInterface xml;
        EXPECT_TRUE(xml.LoadFromString("<S/>"));
        rCurve.Save(&xml);
        return xml.SaveToString();
    };
    for (const bool bUseAll : {true, false})
    {
        for (const SCurveRecordCase& sCase : CurveRecordCases())
        {
            SReadDamage sChecked;
            {
                EyeMasterXMLInterface xml;
                ASSERT_TRUE(xml.LoadFromString(sCase.m_szRecord));
                CReadDamageScope cScope(sChecked);
                CheckCurveRecord(xml);
            }
            CSplineProperty cPlain("Curve", nullptr);
            CSplineProperty cWithCheck("Curve", nullptr);
            for (CSplineProperty* pCurve : {&cPlain, &cWithCheck})
            {
                pCurve->m_bUseVariance = bUseAll;
                pCurve->m_bUseParentCurves = bUseAll;
                pCurve->m_bUseProfileCurve = bUseAll;
                pCurve->m_bUseEnabled = bUseAll;
                pCurve->m_bUseEnabledCombo = bUseAll;
            }
            SReadDamage sRead;
            {
                EyeMasterXMLInterface xml;
                ASSERT_TRUE(xml.LoadFromString(sCase.m_szRecord));
                CReadDamageScope cScope(sRead);
                cWithCheck.LoadAndCheck(&xml);
                EXPECT_EQ(xml.GetName(), "S");
            }
            {
                EyeMasterXMLInterface xml;
                ASSERT_TRUE(xml.LoadFromString(sCase.m_szRecord));
                SReadDamage sNone;
                CReadDamageScope cScope(sNone);
                cPlain.Load(&xml);
                EXPECT_EQ(sNone.m_nCount, 0) << sCase.m_szRecord;
            }
            EXPECT_EQ(sRead.m_nCount, sChecked.m_nCount) << sCase.m_szRecord;
            EXPECT_EQ(sRead.m_strFirst, sChecked.m_strFirst) << sCase.m_szRecord;
            EXPECT_EQ(sRead.m_nCount == 0, sCase.m_bValid) << sCase.m_szRecord;
            EXPECT_EQ(SavedText(cWithCheck), SavedText(cPlain)) << sCase.m_szRecord;
        }
    }
}

// Control point numbers are read exactly as strtof reads them, whatever their text: plain decimals,
// the edges of the float range, and texts strtof reads only in part.
TEST(ModelFileValuesTest, ControlPointNumbersReadAsStrtofReadsThem)
{
    std::vector<std::string> vTexts = {
        "0", "-0", "0.1", "1", "-1.5", ".5", "-.25", "1.", "3.4028235e38", "3.4028236e38", "1e39", "-1e39",
        "1.17549435e-38", "1e-40", "1.4e-45", "7e-46", "1e-50", "0.100000001490116119384765625",
        "123456789012345678901234567890", "2.5e-7", "1E5", "  5", "+5", "5abc", "nan", "inf", "0x10", "1e",
        "", "-", "1,5", "\t2.5",
    };
    // Numbers as the writer formats them, and with more digits than a float holds.
    std::srand(11);
    char szText[64];
    for (int i = 0; i < 3000; ++i)
    {
        const double dValue = (static_cast<double>(std::rand()) / RAND_MAX - 0.5) *
                              std::pow(10.0, static_cast<double>(std::rand() % 60 - 30));
        std::snprintf(szText, sizeof(szText), i % 3 == 0 ? "%.17g" : (i % 3 == 1 ? "%.9g" : "%.7g"), dValue);
        vTexts.emplace_back(szText);
    }
    for (const std::string& strText : vTexts)
    {
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString("<C><ControlPoint><X>" + strText + "</X><Y>0</Y></ControlPoint></C>"))
            << strText;
        EyeBezierSpline cCurve;
        ReadCurveXml(&xml, cCurve);
        ASSERT_EQ(cCurve.GetControlPoints().size(), 1u) << strText;
        // A number that is no finite float reads as the default, 0.
        const float fRead = cCurve.GetControlPoints()[0].m_vPosition.x;
        float fExpected = std::strtof(strText.c_str(), nullptr);
        if (!std::isfinite(fExpected))
            fExpected = 0.0f;
        EXPECT_EQ(std::memcmp(&fRead, &fExpected, sizeof(float)), 0)
            << strText << ": " << fRead << " instead of " << fExpected;
    }
}
// A curve record's reals are read as strtod (Value, Variance) and strtof (the others) read them, and
// the read that checks as it goes reports what the separate check reports, whatever their text.
TEST(ModelFileValuesTest, CurveRecordRealsReadAsStrtodAndStrtofReadThem)
{
    const char* const aszTexts[] = {"0",      "-0",    "0.1",   "0.10000000149011612", ".5",    "1.",
                                    "2.5e-7", "1E5",   "1e-005", "3.4028236e38",       "1e39",  "1e-50",
                                    "1e-320", "1e400", "  5",   "+5",                  "5abc",  "nan",
                                    "-inf",   "0x10",  "",      "-",                   "\t2.5", "1,5",
                                    // Just above halfway between two floats: a double rounds it onto the
                                    // halfway point, so only a direct float read rounds it up.
                                    "1.000000059604644775390626"};
    for (const char* szText : aszTexts)
    {
        std::string strRecord = "<S>";
        for (const char* szKey : {"Value", "Variance", "CohesionScale", "CohesionOffset"})
            strRecord += std::string("<") + szKey + ">" + szText + "</" + szKey + ">";
        strRecord += "</S>";
        SReadDamage sChecked;
        {
            EyeMasterXMLInterface xml;
            ASSERT_TRUE(xml.LoadFromString(strRecord)) << strRecord;
            CReadDamageScope cScope(sChecked);
            CheckCurveRecord(xml);
        }
        CSplineProperty cCurve("Curve", nullptr);
        cCurve.m_bUseVariance = 1;
        SReadDamage sRead;
        {
            EyeMasterXMLInterface xml;
            ASSERT_TRUE(xml.LoadFromString(strRecord)) << strRecord;
            CReadDamageScope cScope(sRead);
            cCurve.LoadAndCheck(&xml);
        }
        EXPECT_EQ(sRead.m_nCount, sChecked.m_nCount) << strRecord;
        EXPECT_EQ(sRead.m_strFirst, sChecked.m_strFirst) << strRecord;
        // A number that is no finite float (strtod's beyond the float range, strtof's infinite) reads as
        // the element's default: Value 1, Variance 0, CohesionScale 1, CohesionOffset 0.
        const double dRead = std::strtod(szText, nullptr);
        const bool bDoubleFits = std::fabs(dRead) <= 3.4028235e38;
        const float fDouble = static_cast<float>(bDoubleFits ? dRead : 0.0);
        const float fFloat = std::strtof(szText, nullptr);
        const bool bFloatFits = std::isfinite(fFloat);
        const std::pair<float, float> aRead[] = {{cCurve.m_fValue, bDoubleFits ? fDouble : 1.0f},
                                                 {cCurve.m_fVariance, bDoubleFits ? fDouble : 0.0f},
                                                 {cCurve.m_fCohesionScale, bFloatFits ? fFloat : 1.0f},
                                                 {cCurve.m_fCohesionOffset, bFloatFits ? fFloat : 0.0f}};
        for (const auto& [fRead, fExpected] : aRead)
            EXPECT_EQ(std::memcmp(&fRead, &fExpected, sizeof(float)), 0)
                << strRecord << ": " << fRead << " instead of " << fExpected;
    }
}
// A curve record's integers (the three values, the parent level and the parent list's count) are read
// as the plain integer reader reads them, and the read that checks as it goes reports what the
// separate check reports, whatever their text.
TEST(ModelFileValuesTest, CurveRecordIntegersReadAsTheIntReaderReadsThem)
{
    const char* const aszTexts[] = {
        // Valid, also beyond the parent levels and as 32-bit hexadecimal texts.
        "0", "2", " 3 ", "-1", "+4", "0x1F", "0x80000000", "0xFFFFFFFF", "5000", "1023",
        // Damaged, and the text that reads as missing.
        "2147483648", "99999999999999999999", "12abc", "1.5", "", "-", "0x", "x", "&$UNKNOWN&$"};
    enum EField
    {
        eDistribution,
        eForceBehaviorID,
        eEnabledCombo,
        eParentLevel,
        eCount,
    };
    for (const char* szText : aszTexts)
    {
        const std::string strText = EyeXMLEscape(szText);
        for (const EField eField : {eDistribution, eForceBehaviorID, eEnabledCombo, eParentLevel, eCount})
        {
            std::string strRecord;
            switch (eField)
            {
            case eDistribution:
                strRecord = "<S><Distribution>" + strText + "</Distribution></S>";
                break;
            case eForceBehaviorID:
                strRecord = "<S><ForceBehaviorID>" + strText + "</ForceBehaviorID></S>";
                break;
            case eEnabledCombo:
                strRecord = "<S><EnabledCombo>" + strText + "</EnabledCombo></S>";
                break;
            case eParentLevel:
                strRecord = "<S><ParentLevel>" + strText + "</ParentLevel><ParentSpline/></S>";
                break;
            case eCount:
                strRecord = "<S><CompoundParentSpline Count=\"" + strText + "\"/></S>";
                break;
            }
            SCOPED_TRACE(strRecord);
            SReadDamage sChecked;
            {
                EyeMasterXMLInterface xml;
                ASSERT_TRUE(xml.LoadFromString(strRecord));
                CReadDamageScope cScope(sChecked);
                CheckCurveRecord(xml);
            }
            CSplineProperty cCurve("Curve", nullptr);
            cCurve.m_bUseParentCurves = 1;
            cCurve.m_bUseEnabledCombo = 1;
            SReadDamage sRead;
            {
                EyeMasterXMLInterface xml;
                ASSERT_TRUE(xml.LoadFromString(strRecord));
                CReadDamageScope cScope(sRead);
                cCurve.LoadAndCheck(&xml);
            }
            EXPECT_EQ(sRead.m_nCount, sChecked.m_nCount);
            EXPECT_EQ(sRead.m_strFirst, sChecked.m_strFirst);

            const int nValue = EyeXMLInterface::TextToInt(szText);
            EXPECT_EQ(cCurve.m_eDistribution, eField == eDistribution ? nValue : 0);
            EXPECT_EQ(cCurve.m_nForceBehaviorID, eField == eForceBehaviorID ? nValue : -1);
            EXPECT_EQ(cCurve.m_nEnabledCombo, eField == eEnabledCombo ? nValue : 0);
            // A level within range gets its curve (and the ones below); a count gets as many curves, at
            // least one; out of range, the curves stay as they are.
            size_t nCurves = 0;
            if (eField == eParentLevel && nValue >= 0 && nValue < 1024)
                nCurves = static_cast<size_t>(nValue) + 1;
            if (eField == eCount)
                nCurves = nValue <= 0 ? 1 : (nValue > 1024 ? 0 : static_cast<size_t>(nValue));
            EXPECT_EQ(cCurve.m_vParentCurves.size(), nCurves);
        }
    }
}
} // namespace
