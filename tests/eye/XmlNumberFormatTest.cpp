/*
 * The tests write numbers through EyeXMLInterface and EyeXMLStreamWriter, compare the resulting
 * text character by character and, for the document class, read the values back. The fixture sets
 * the process-wide numeric locale before a test body runs and puts the old one back afterwards, so
 * a body simply formats and parses under whichever locale is active. The German runs depend on a
 * helper that compiles the locale on first use; when that fails they are skipped, while the "C"
 * runs still take place.
 */
#include "eye/EyeXMLInterface.h"
#include "eye/EyeXMLStreamWriter.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

// Numbers in documents use "." as decimal point whatever the user's locale. Every case runs in the
// "C" locale and in a German locale (decimal comma), which is compiled into a temporary folder for
// the test because this machine installs none.
namespace
{
// This one string is the name of the compiled locale's folder, the name passed to setlocale and
// the test parameter. The three must stay equal, or the lookup below LOCPATH finds nothing.
const char kGermanLocale[] = "de_DE.UTF-8";

class CGermanLocale
{
  public:
    // Builds the locale once; false when the tools for it are missing.
    static bool Available()
    {
        // A function-local static is initialised on the first call only, so localedef runs at most
        // once per process. A failure is remembered too: later German cases skip at once instead
        // of trying again.
        static const bool s_bAvailable = Build();
        return s_bAvailable;
    }

  private:
    static bool Build()
    {
        // Static, because LOCPATH keeps pointing into this folder after Build returns and SetUp
        // loads the locale from it later. An automatic object would delete the folder on return.
        static QTemporaryDir s_cFolder;
        if (!s_cFolder.isValid())
            return false;
        QProcess cProcess;
        cProcess.start("localedef", QStringList() << "-i"
                                                  << "de_DE"
                                                  << "-f"
                                                  << "UTF-8" << s_cFolder.filePath(kGermanLocale));
        // waitForFinished also returns false when the program could not be started, which covers
        // machines without localedef. The limit is in milliseconds, so one minute. The exit status
        // is checked before the exit code because the code means something only after a normal
        // exit.
        if (!cProcess.waitForFinished(60000) || cProcess.exitStatus() != QProcess::NormalExit ||
            cProcess.exitCode() != 0)
            return false;
        // Must come before the setlocale calls that name the German locale, since the C library
        // looks there for it. The variable stays set for the rest of the process, as every German
        // SetUp needs it again.
        setenv("LOCPATH", s_cFolder.path().toLocal8Bit().constData(), 1);
        // Check that the locale really uses a decimal comma.
        const std::string strOld = std::setlocale(LC_NUMERIC, nullptr);
        const bool bSet = std::setlocale(LC_NUMERIC, kGermanLocale) != nullptr;
        // Starts empty so that a failed setlocale leaves a defined text for the comparison below.
        char szText[32] = "";
        if (bSet)
            std::snprintf(szText, sizeof(szText), "%g", 1.5);
        // Puts the caller's locale back whatever the check found, since this function only probes.
        // The old name was copied into a string because the pointer from setlocale may no longer
        // be valid after the next call.
        std::setlocale(LC_NUMERIC, strOld.c_str());
        return bSet && std::string(szText) == "1,5";
    }
};

// Switches the numeric locale for one test and restores it afterwards.
class XmlNumberFormatTest : public ::testing::TestWithParam<const char*>
{
  protected:
    void SetUp() override
    {
        // Saved before anything can skip or fail: googletest calls TearDown even when SetUp ended
        // early, and TearDown hands this name to setlocale.
        m_strOldLocale = std::setlocale(LC_NUMERIC, nullptr);
        if (std::string(GetParam()) != "C")
        {
            // Has to precede the setlocale call, because Available() is what builds the locale and
            // sets LOCPATH. The skip returns from SetUp and the test body is then not run.
            if (!CGermanLocale::Available())
                GTEST_SKIP() << "no locale with a decimal comma can be built here";
            ASSERT_NE(std::setlocale(LC_NUMERIC, GetParam()), nullptr);
        }
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, m_strOldLocale.c_str()); }

    std::string m_strOldLocale;
};

// Pairs a value with its exact expected text. The digits depend on the writer under test: nine in
// the table below, six in the stream writer's own table.
struct SFloatCase
{
    float fValue;
    const char* szText;
};

struct SDoubleCase
{
    double dValue;
    const char* szText;
};

// Nine significant digits are enough to tell any two floats apart. Floats near 123456789 are 8
// apart, so that literal is stored as 123456792 and must be written so. Trailing zeros are dropped
// (8, not 8.00000000), and an exponent appears once the decimal exponent is below -4 or reaches 9,
// as in 1e+10.
const SFloatCase kFloatCases[] = {
    {0.1f, "0.100000001"},
    {0.3f, "0.300000012"},
    {8.0f, "8"},
    {0.0f, "0"},
    {-0.0f, "-0"},
    {1.5f, "1.5"},
    {-2.5f, "-2.5"},
    {1e10f, "1e+10"},
    {123456789.0f, "123456792"},
    {1.0f / 3.0f, "0.333333343"},
    {1e-5f, "9.99999975e-06"},
    {FLT_MIN, "1.17549435e-38"},
    {FLT_MAX, "3.40282347e+38"},
    {std::numeric_limits<float>::denorm_min(), "1.40129846e-45"},
    {std::numeric_limits<float>::infinity(), "inf"},
    {-std::numeric_limits<float>::infinity(), "-inf"},
};

// Doubles need seventeen digits to be told apart, which shows the stored value rather than the
// literal: 0.3 becomes 0.29999999999999999. 123456789012345678 has eighteen digits, one more than
// the precision, and so takes the exponent form.
const SDoubleCase kDoubleCases[] = {
    {0.1, "0.10000000000000001"},
    {0.3, "0.29999999999999999"},
    {1.0 / 3.0, "0.33333333333333331"},
    {8.0, "8"},
    {-0.5, "-0.5"},
    {1e100, "1e+100"},
    {123456789012345678.0, "1.2345678901234568e+17"},
    {DBL_MAX, "1.7976931348623157e+308"},
    {DBL_MIN, "2.2250738585072014e-308"},
    {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
};
} // namespace

TEST_P(XmlNumberFormatTest, FloatsHaveNineSignificantDigitsAndReadBackExactly)
{
    for (const SFloatCase& sCase : kFloatCases)
    {
        EyeXMLInterface xml;
        xml.NewDocument("R", "");
        // The element becomes a child of R while the attribute goes on R itself, so one document
        // exercises both paths with the same value.
        ASSERT_TRUE(xml.WriteFloat("V", sCase.fValue));
        ASSERT_TRUE(xml.WriteFloatAttribute("a", sCase.fValue));
        EXPECT_EQ(xml.ReadString("V", ""), sCase.szText);
        EXPECT_EQ(xml.ReadStringAttribute("a", ""), sCase.szText);

        // Through the text form and back; an infinity is written as it is but reads as the default,
        // since no reader hands a number that is not finite on to a compute.
        EyeXMLInterface copy;
        ASSERT_TRUE(copy.LoadFromString(xml.SaveToString()));
        // 42 is not in the table, so a reader that wrongly falls back to its default cannot pass
        // for a finite value.
        const float fExpected = std::isfinite(sCase.fValue) ? sCase.fValue : 42.0f;
        const float fRead = copy.ReadFloat("V", 42.0f);
        // Compares bits, because == holds 0 and -0 equal and would miss a lost sign in the -0
        // case.
        EXPECT_EQ(std::memcmp(&fRead, &fExpected, sizeof(float)), 0) << sCase.szText << " read as " << fRead;
        const float fAttribute = copy.ReadFloatAttribute("a", 42.0f);
        EXPECT_EQ(std::memcmp(&fAttribute, &fExpected, sizeof(float)), 0) << sCase.szText;
    }
}

TEST_P(XmlNumberFormatTest, DoublesHaveSeventeenSignificantDigitsAndReadBackExactly)
{
    for (const SDoubleCase& sCase : kDoubleCases)
    {
        EyeXMLInterface xml;
        xml.NewDocument("R", "");
        ASSERT_TRUE(xml.WriteDouble("V", sCase.dValue));
        EXPECT_EQ(xml.ReadString("V", ""), sCase.szText);
        EyeXMLInterface copy;
        ASSERT_TRUE(copy.LoadFromString(xml.SaveToString()));
        // Exact equality is intended, without a tolerance: seventeen digits must give back the
        // very same double, down to the smallest denormal.
        EXPECT_EQ(copy.ReadDouble("V", 42.0), sCase.dValue) << sCase.szText;
    }
}

// Whole numbers take a shorter way to their text than other values: both forms give the texts of the
// general format with nine and seventeen digits, on both sides of the way's bound.
TEST_P(XmlNumberFormatTest, WholeNumbersHaveTheTextsOfTheGeneralForm)
{
    // The list mixes signs, fractions and sizes around 1e9. -0.0 is whole but loses its sign if
    // turned into an integer. 999999999.0 differs by type: the double is written as 999999999,
    // while the nearest float is 1000000000, whose ten digits exceed the nine allowed and give
    // 1e+09.
    const double adValues[] = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               2.0,
                               10.0,
                               100000.0,
                               -65536.0,
                               16777216.0,
                               123456789.0,
                               999999999.0,
                               -999999999.0,
                               1000000000.0,
                               -1e9,
                               4294967296.0,
                               1e15,
                               -123456789012.0,
                               0.5,
                               999999999.5,
                               1e9 + 0.5};
    for (const double dValue : adValues)
    {
        EyeXMLInterface xml;
        xml.NewDocument("R", "");
        ASSERT_TRUE(xml.WriteDouble("D", dValue));
        ASSERT_TRUE(xml.WriteFloat("F", static_cast<float>(dValue)));
        // The C library's texts, with a decimal point whatever the locale's separator.
        char szDouble[64];
        char szFloat[64];
        std::snprintf(szDouble, sizeof(szDouble), "%.17g", dValue);
        // Narrowed exactly as in the WriteFloat call above, so both sides format the same float;
        // widening it back to double changes nothing.
        std::snprintf(szFloat, sizeof(szFloat), "%.9g", static_cast<double>(static_cast<float>(dValue)));
        std::string strDouble(szDouble);
        std::string strFloat(szFloat);
        std::replace(strDouble.begin(), strDouble.end(), ',', '.');
        std::replace(strFloat.begin(), strFloat.end(), ',', '.');
        EXPECT_EQ(xml.ReadString("D", ""), strDouble) << dValue;
        EXPECT_EQ(xml.ReadString("F", ""), strFloat) << dValue;
    }
}

// Texts that are no finite number of the type read (NaN, infinity, a double beyond the float range read
// as a float) read as the default, 0 for the text readers, and the handler is told each of them.
TEST_P(XmlNumberFormatTest, NotANumberIsWrittenButReadAsTheDefault)
{
    // Static so that the handler, a lambda without captures, can reach it. It therefore survives
    // from one locale's run to the next and must be cleared first.
    static std::vector<std::string> s_vReported;
    s_vReported.clear();
    // The handler is set for the class, not for one object, so the previous one is kept and put
    // back at the end. The checks in between use EXPECT, which carries on after a failure and so
    // still gets there.
    const EyeXMLInterface::TNonFiniteHandler pfnPrevious =
        EyeXMLInterface::SetNonFiniteHandler([](const char* szName, const char* szText)
                                             { s_vReported.push_back(std::string(szName) + "=" + szText); });
    EyeXMLInterface xml;
    xml.NewDocument("R", "");
    xml.WriteFloat("F", std::numeric_limits<float>::quiet_NaN());
    xml.WriteDouble("D", std::numeric_limits<double>::quiet_NaN());
    xml.WriteString("Huge", "1e308");
    xml.WriteString("Inf", "-inf");
    EXPECT_EQ(xml.ReadString("F", ""), "nan");
    EXPECT_EQ(xml.ReadString("D", ""), "nan");
    EXPECT_EQ(xml.ReadFloat("F", 0.5f), 0.5f);
    EXPECT_EQ(xml.ReadDouble("D", 0.25), 0.25);
    // 1e308 is finite as a double but beyond the largest float, about 3.4e38. This read therefore
    // gives the default and a report, while the ReadDouble of the same element gives the value and
    // no report.
    EXPECT_EQ(xml.ReadFloat("Huge", 2.0f), 2.0f);
    EXPECT_EQ(xml.ReadDouble("Huge", 2.0), 1e308);
    EXPECT_EQ(xml.ReadDouble("Inf", 3.0), 3.0);
    // The text readers answer their fallback and leave the report to their callers' own checks.
    EXPECT_EQ(EyeXMLInterface::TextToFloat("nan"), 0.0f);
    EXPECT_EQ(EyeXMLInterface::TextToFloat("1e308", 7.0f), 7.0f);
    EXPECT_EQ(EyeXMLInterface::TextToDouble("inf", 8.0), 8.0);
    EXPECT_EQ(EyeXMLInterface::TextToDouble("1e308", 8.0), 1e308);
    EyeXMLInterface::SetNonFiniteHandler(pfnPrevious);
    // One entry for each rejected read by name, in call order. ReadString and the static text
    // readers add none.
    EXPECT_EQ(s_vReported, (std::vector<std::string>{"F=nan", "D=nan", "Huge=1e308", "Inf=-inf"}));
}

TEST_P(XmlNumberFormatTest, NumberTextsAreParsedWithADecimalPoint)
{
    struct SCase
    {
        const char* szText;
        int nInt;
        float fFloat;
        double dDouble;
    };
    // Parsing stops at the first character that does not fit the type: "1e3" is 1 as an integer
    // but 1000 as a float, and "1,5" is 1 even where the locale's separator is a comma. Integers
    // out of range are clamped, so 2147483648 gives INT_MAX.
    const SCase kCases[] = {
        {"0x1F", 31, 31.0f, 31.0},
        {"0X1f", 31, 31.0f, 31.0},
        {"-12", -12, -12.0f, -12.0},
        {"+7", 7, 7.0f, 7.0},
        {"  42", 42, 42.0f, 42.0},
        {"-0x10", -16, -16.0f, -16.0},
        {"12abc", 12, 12.0f, 12.0},
        {"3.9", 3, 3.9f, 3.9},
        {"1,5", 1, 1.0f, 1.0},
        {"1e3", 1, 1000.0f, 1000.0},
        {"-2.5", -2, -2.5f, -2.5},
        {".5", 0, 0.5f, 0.5},
        {"abc", 0, 0.0f, 0.0},
        {"2147483647", INT_MAX, 2147483647.0f, 2147483647.0},
        {"2147483648", INT_MAX, 2147483648.0f, 2147483648.0},
        {"-2147483648", INT_MIN, -2147483648.0f, -2147483648.0},
        {"-99999999999", INT_MIN, -99999999999.0f, -99999999999.0},
        {"0x7fffffff", INT_MAX, 2147483647.0f, 2147483647.0},
        {"0xFFFFFFFFFF", INT_MAX, 1099511627775.0f, 1099511627775.0},
    };
    for (const SCase& sCase : kCases)
    {
        EyeXMLInterface xml;
        ASSERT_TRUE(
            xml.LoadFromString(std::string("<R a=\"") + sCase.szText + "\"><V>" + sCase.szText + "</V></R>"));
        // No case expects -1, so the default cannot be mistaken for a result. "abc" shows the
        // rule: an element that is present but holds no number reads as 0, not as the default.
        EXPECT_EQ(xml.ReadInt("V", -1), sCase.nInt) << sCase.szText;
        EXPECT_EQ(xml.ReadIntAttribute("a", -1), sCase.nInt) << sCase.szText;
        EXPECT_EQ(xml.ReadFloat("V", -1.0f), sCase.fFloat) << sCase.szText;
        EXPECT_EQ(xml.ReadFloatAttribute("a", -1.0f), sCase.fFloat) << sCase.szText;
        EXPECT_EQ(xml.ReadDouble("V", -1.0), sCase.dDouble) << sCase.szText;
    }
}

TEST_P(XmlNumberFormatTest, IntegersAndBooleansHaveOneTextForm)
{
    EyeXMLInterface xml;
    xml.NewDocument("R", "");
    xml.WriteInt("Min", INT_MIN);
    xml.WriteInt("Max", INT_MAX);
    // With German digit grouping this would come out as 1.234.567.
    xml.WriteInt("Big", 1234567);
    xml.WriteBool("T", true);
    xml.WriteBool("F", false);
    xml.WriteBoolAttribute("t", true);
    xml.WriteIntAttribute("n", -1234567);
    EXPECT_EQ(xml.ReadString("Min", ""), "-2147483648");
    EXPECT_EQ(xml.ReadString("Max", ""), "2147483647");
    EXPECT_EQ(xml.ReadString("Big", ""), "1234567") << "no digit grouping";
    EXPECT_EQ(xml.ReadString("T", ""), "true");
    EXPECT_EQ(xml.ReadString("F", ""), "false");
    EXPECT_EQ(xml.ReadStringAttribute("t", ""), "true");
    EXPECT_EQ(xml.ReadStringAttribute("n", ""), "-1234567");
}

TEST_P(XmlNumberFormatTest, BooleansAreTrueOnlyForTheWordTrue)
{
    struct SCase
    {
        const char* szText;
        bool bValue;
    };
    // The whole text has to match, in any letter case: neither a leading blank nor a trailing
    // letter is tolerated, and "1" and "yes" count as false.
    const SCase kCases[] = {
        {"true", true}, {"TRUE", true},   {"True", true},   {"tRuE", true},   {"1", false},
        {"yes", false}, {"false", false}, {"truex", false}, {" true", false}, {"", false},
    };
    for (const SCase& sCase : kCases)
    {
        EyeXMLInterface xml;
        ASSERT_TRUE(
            xml.LoadFromString(std::string("<R a=\"") + sCase.szText + "\"><V>" + sCase.szText + "</V></R>"));
        // The default is the opposite of the expected value, so a reader that merely returns its
        // default fails in every case.
        EXPECT_EQ(xml.ReadBool("V", !sCase.bValue), sCase.bValue) << "'" << sCase.szText << "'";
        EXPECT_EQ(xml.ReadBoolAttribute("a", !sCase.bValue), sCase.bValue) << "'" << sCase.szText << "'";
    }
}

TEST_P(XmlNumberFormatTest, StreamWriterFloatsHaveSixSignificantDigits)
{
    // With six digits, 1234567 needs one more than allowed and becomes 1.23457e+06. 0.0001 is the
    // smallest power of ten still written without an exponent; 1e-5 gets one. These texts are
    // shorter than those of the document class and need not read back exactly.
    const SFloatCase kCases[] = {
        {0.1f, "0.1"},       {100000.0f, "100000"}, {1234567.0f, "1.23457e+06"},
        {0.0001f, "0.0001"}, {1e-5f, "1e-05"},      {-2.5f, "-2.5"},
    };
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strPath = cFolder.filePath("numbers.xml").toStdString();
    {
        EyeXMLStreamWriter writer;
        ASSERT_TRUE(writer.WriteHeader(strPath, "", true));
        writer.BeginElement("N");
        // The index makes the names distinct, v0 to v5, as XML forbids repeating an attribute
        // within an element.
        for (size_t i = 0; i < std::size(kCases); ++i)
            writer.WriteFloatAttribute("v" + std::to_string(i), kCases[i].fValue);
        writer.WriteIntAttribute("i", -1234567);
        EXPECT_TRUE(writer.EndAll());
    }
    // Attributes are expected in call order on one line, and an element without content closes
    // itself with " />".
    std::string strExpected = "\xEF\xBB\xBF<N";
    for (size_t i = 0; i < std::size(kCases); ++i)
        strExpected += " v" + std::to_string(i) + "=\"" + kCases[i].szText + "\"";
    strExpected += " i=\"-1234567\" />\n";
    std::ifstream cFile(strPath, std::ios::binary);
    std::stringstream cText;
    cText << cFile.rdbuf();
    EXPECT_EQ(cText.str(), strExpected);
}

INSTANTIATE_TEST_SUITE_P(Locales, XmlNumberFormatTest, ::testing::Values("C", kGermanLocale),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, so the locale's own name, with its hyphen and dot, cannot
                             // serve.
                             return std::string(info.param) == "C" ? std::string("C") : std::string("German");
                         });
