/*
 * Writes small files to a temporary folder and checks how EyeTextScanner splits them into lines
 * and typed tokens. Each test follows the same path: set the options, Open the file, call
 * ReadLine, then take tokens until a null pointer ends them. The parameterised suite covers single
 * lines and the type given to each token, while the other tests cover line ends, buffer growth,
 * overlong tokens, warnings and failed opens. Types are the EyeProperty type codes.
 */
#include "eye/EyeProperty.h"
#include "eye/EyeTextScanner.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct SToken
{
    std::string strText;
    int nType;
    // Lets whole token vectors be compared in one expectation.
    bool operator==(const SToken&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SToken.
// Without it a failed comparison would show raw bytes.
void PrintTo(const SToken& t, std::ostream* pStream)
{
    *pStream << "\"" << t.strText << "\":" << t.nType;
}

class ScannerTest : public ::testing::Test
{
  protected:
    // Writes the bytes to a file in a fresh folder and answers its path.
    std::string WriteFile(const std::string& strBytes, const std::string& strName = "input.obj")
    {
        EXPECT_TRUE(m_cDir.isValid());
        const std::string strPath = m_cDir.path().toStdString() + "/" + strName;
        // Binary mode keeps line feeds and carriage returns as given on every platform; the tests
        // on line ends and byte counts depend on it. The stream closes on return, so the data is
        // on disk before the scanner opens the file.
        std::ofstream cFile(strPath, std::ios::binary);
        cFile << strBytes;
        return strPath;
    }

    // Every token of the first line, classified.
    std::vector<SToken> TokensOfLine(EyeTextScanner& s)
    {
        std::vector<SToken> aTokens;
        int nType = -1;
        // The false keeps the scan on the current line; with true it would run on into the
        // following ones.
        while (const char* szToken = s.NextToken(nType, false, true))
        {
            aTokens.push_back({szToken, nType});
            // A scanner that never reports the end of the line would loop here for ever; stopping
            // after 101 tokens turns that into a failed comparison.
            if (aTokens.size() > 100)
                break;
        }
        return aTokens;
    }

    std::vector<SToken> Scan(const std::string& strLine, bool bBlankSeparates, bool bNumbersAsReal,
                             bool bQuotedStrings)
    {
        EyeTextScanner s;
        s.SetBlankSeparates(bBlankSeparates);
        s.SetNumbersAsReal(bNumbersAsReal);
        s.SetQuotedStrings(bQuotedStrings);
        EXPECT_TRUE(s.Open(WriteFile(strLine).c_str()));
        EXPECT_NE(s.ReadLine(), nullptr);
        return TokensOfLine(s);
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own folder, removed with
    // its files when the fixture goes.
    QTemporaryDir m_cDir;
};

constexpr int I = EyeProperty::eInteger;
constexpr int R = EyeProperty::eReal;
constexpr int S = EyeProperty::eString;
constexpr int C = EyeProperty::eColor;
} // namespace

struct SLineCase
{
    // Becomes part of the test name, so it must be unique in the list and made of letters and
    // digits.
    const char* szName;
    std::string strLine;
    bool bBlankSeparates, bNumbersAsReal;
    std::vector<SToken> aTokens;
};

void PrintTo(const SLineCase& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

class ScannerLineTest : public ScannerTest, public ::testing::WithParamInterface<SLineCase>
{
};

TEST_P(ScannerLineTest, TokensAndTypes)
{
    const SLineCase& c = GetParam();
    // Quoted strings are on for each case of the suite; the test for the other setting stands
    // alone below.
    EXPECT_EQ(Scan(c.strLine, c.bBlankSeparates, c.bNumbersAsReal, true), c.aTokens);
}

// A token's first character decides much of its type. A letter makes it a string, and so does
// being quoted or empty; # with exactly 6 or 8 hexadecimal digits makes a colour; digits with an
// optional minus make an integer. Whatever is left falls to real, which is why 1/2/3, _x, a lone -
// and #FF880 are listed as R. Numbers as real changes only the integers. Two commas in a row
// enclose an empty token, but blanks around one comma add none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerLineTest,
    ::testing::Values(
        SLineCase{"ObjVertex", "v 1 2.5 -3\n", true, false, {{"v", S}, {"1", I}, {"2.5", R}, {"-3", I}}},
        SLineCase{"NumbersAsReal", "v 1 2.5 -3\n", true, true, {{"v", S}, {"1", R}, {"2.5", R}, {"-3", R}}},
        SLineCase{
            "ObjFace", "f 1/2/3 4//6\t7\n", true, false, {{"f", S}, {"1/2/3", R}, {"4//6", R}, {"7", I}}},
        SLineCase{"Colours",
                  "#FF8800 #ff8800aa #FF880 #FF88G0 #\n",
                  true,
                  false,
                  {{"#FF8800", C}, {"#ff8800aa", C}, {"#FF880", R}, {"#FF88G0", R}, {"#", R}}},
        SLineCase{"OtherNumbers",
                  "- -12 +5 1e5 .5 007 _x\n",
                  true,
                  false,
                  {{"-", R}, {"-12", I}, {"+5", R}, {"1e5", R}, {".5", R}, {"007", I}, {"_x", R}}},
        // Letters make a string even with numbers as real; a colour stays a colour.
        SLineCase{"StringsBeatReal", "abc Z9 #00ff00\n", true, true, {{"abc", S}, {"Z9", S}, {"#00ff00", C}}},
        SLineCase{"LeadingComma", ",a,b\n", true, false, {{"", S}, {"a", S}, {"b", S}}},
        SLineCase{"TwoCommas", "a,,b\n", true, false, {{"a", S}, {"", S}, {"b", S}}},
        SLineCase{"CommaWithBlanks", "1 , 2\n", true, false, {{"1", I}, {"2", I}}},
        // Without blank separation only tabs, line ends and commas end a token.
        SLineCase{"BlanksInsideTokens",
                  "usemtl bark 01\tx,y\n",
                  false,
                  false,
                  {{"usemtl bark 01", S}, {"x", S}, {"y", S}}},
        SLineCase{"QuotedKeepsBlank",
                  "usemtl \"bark 01\" x\n",
                  true,
                  false,
                  {{"usemtl", S}, {"bark 01", S}, {"x", S}}},
        SLineCase{"QuotedNumberIsString", "\"12\" 12\n", true, false, {{"12", S}, {"12", I}}},
        SLineCase{"TrailingBlanks", "v  7  \n", true, false, {{"v", S}, {"7", I}}}),
    [](const ::testing::TestParamInfo<SLineCase>& info) { return std::string(info.param.szName); });

TEST_F(ScannerTest, QuotesAreOrdinaryCharactersWhenQuotedStringsAreOff)
{
    // The blank splits the text in two. The first piece begins with a quote and so falls to real,
    // the second begins with a letter and is a string.
    EXPECT_EQ(Scan("\"a b\"\n", true, false, false), (std::vector<SToken>{{"\"a", R}, {"b\"", S}}));
}

TEST_F(ScannerTest, UnclosedQuoteWarnsWithLineNumber)
{
    EyeTextScanner s;
    s.SetBlankSeparates(true);
    s.SetQuotedStrings(true);
    ASSERT_TRUE(s.Open(WriteFile("o tree\nusemtl \"leaf green\n").c_str()));
    ASSERT_NE(s.ReadLine(), nullptr);
    ASSERT_NE(s.ReadLine(), nullptr);
    // Both lines are read before capturing starts, so the warning is shown to come from taking the
    // tokens. The unclosed string runs to the end of the line, without the line feed.
    CCapturedOutput output(false);
    EXPECT_EQ(TokensOfLine(s), (std::vector<SToken>{{"usemtl", S}, {"leaf green", S}}));
    EXPECT_EQ(output.Text(), "<warning> string \"leaf green\" on line 2 missing closing double quotes\n");
}

TEST_F(ScannerTest, LinesEndAtLineFeedsWithCarriageReturnsAsBlanks)
{
    EyeTextScanner s;
    ASSERT_TRUE(s.Open(WriteFile("v 1\r\n\r\nvt 2 3\r\nlast").c_str()));
    // Each carriage return becomes a blank and the line feed stays part of the line. The last line
    // has none in the file and gets none added.
    const std::vector<std::string> aExpected = {"v 1 \n", " \n", "vt 2 3 \n", "last"};
    for (size_t i = 0; i < aExpected.size(); ++i)
    {
        const char* szLine = s.ReadLine();
        ASSERT_NE(szLine, nullptr) << i;
        EXPECT_EQ(std::string(szLine), aExpected[i]);
        EXPECT_EQ(s.GetLineNumber(), static_cast<int>(i) + 1);
    }
    EXPECT_EQ(s.ReadLine(), nullptr);
    EXPECT_EQ(s.GetLineNumber(), 4);
    // Counts bytes of the file, carriage returns included: 5 + 2 + 8 + 4 = 19. The failed read
    // before it leaves the line number at 4.
    EXPECT_EQ(s.GetBytesRead(), 19);
}

TEST_F(ScannerTest, LongLinesCrossChunksAndGrowTheBuffer)
{
    // 10,000 characters, far beyond one 4096-byte chunk and the first 1024-byte line buffer.
    std::string strLong;
    // Each turn adds four characters, such as "3.5 ", which makes 8000 in all. A token damaged
    // where two chunks meet would change the count, a type or the line text.
    for (int i = 0; i < 2000; ++i)
        strLong += std::to_string(i % 10) + "." + std::to_string(i % 7) + " ";
    ASSERT_EQ(strLong.size(), 8000u);
    const std::string strText = "first\n" + strLong + "\nafter\n";
    EyeTextScanner s;
    s.SetBlankSeparates(true);
    ASSERT_TRUE(s.Open(WriteFile(strText).c_str()));
    ASSERT_NE(s.ReadLine(), nullptr);
    const char* szLine = s.ReadLine();
    ASSERT_NE(szLine, nullptr);
    EXPECT_EQ(std::string(szLine), strLong + "\n");
    int nCount = 0, nType = -1;
    std::string strLast;
    while (const char* szToken = s.NextToken(nType, false, true))
    {
        ++nCount;
        strLast = szToken;
        EXPECT_EQ(nType, R);
    }
    EXPECT_EQ(nCount, 2000);
    // The last turn has i = 1999: 1999 % 10 is 9 and 1999 % 7 is 4.
    EXPECT_EQ(strLast, "9.4");
    ASSERT_NE(s.ReadLine(), nullptr);
    EXPECT_EQ(s.GetLineNumber(), 3);
}

TEST_F(ScannerTest, OverlongTokenIsCutWithWarning)
{
    const std::string strWord(1500, 'a');
    EyeTextScanner s;
    s.SetBlankSeparates(true);
    ASSERT_TRUE(s.Open(WriteFile(strWord + " 5\n").c_str()));
    ASSERT_NE(s.ReadLine(), nullptr);
    CCapturedOutput output(false);
    const std::vector<SToken> aTokens = TokensOfLine(s);
    // The word is cut, not dropped: 1500 letters come out as 1024 and then 476, followed by the 5.
    // Only the first piece reaches the limit, so there is one warning.
    ASSERT_EQ(aTokens.size(), 3u);
    EXPECT_EQ(aTokens[0].strText, std::string(1024, 'a'));
    EXPECT_EQ(aTokens[1].strText, std::string(476, 'a'));
    EXPECT_EQ(aTokens[2], (SToken{"5", I}));
    EXPECT_EQ(output.Text(), "<warning> Max word size of 1024 reached\n");

    // Exactly 1024 characters fit without a warning.
    EyeTextScanner cExact;
    ASSERT_TRUE(cExact.Open(WriteFile(std::string(1024, 'b') + "\n", "exact.txt").c_str()));
    ASSERT_NE(cExact.ReadLine(), nullptr);
    CCapturedOutput cExactOutput(false);
    EXPECT_EQ(cExact.NextWord(false), std::string(1024, 'b'));
    EXPECT_EQ(cExactOutput.Text(), "");
}

TEST_F(ScannerTest, ReadingLinesThroughTokens)
{
    EyeTextScanner s;
    s.SetBlankSeparates(true);
    ASSERT_TRUE(s.Open(WriteFile("# cube\nv 0 1 2\nf 1 2 3").c_str()));
    // Before any line the first token call reads one.
    std::vector<std::string> aWords;
    // With true the scanner reads the next line whenever one runs out, so the null pointer comes
    // only at the end of the file. The # is an ordinary token here and does not start a comment.
    while (const char* szWord = s.NextWord(true))
        aWords.push_back(szWord);
    EXPECT_EQ(aWords, (std::vector<std::string>{"#", "cube", "v", "0", "1", "2", "f", "1", "2", "3"}));
    EXPECT_EQ(s.GetLineNumber(), 3);

    // Without reading lines the tokens stop at the end of the current line.
    ASSERT_TRUE(s.Open(WriteFile("a b\nc\n", "two.txt").c_str()));
    // Opening a file leaves no current line, and false forbids reading one, so there is no token
    // yet. That a and b come out apart below shows that the blank setting outlasts a second Open.
    EXPECT_EQ(s.NextWord(false), nullptr);
    ASSERT_NE(s.ReadLine(), nullptr);
    EXPECT_STREQ(s.NextWord(false), "a");
    EXPECT_STREQ(s.NextWord(false), "b");
    EXPECT_EQ(s.NextWord(false), nullptr);
    EXPECT_STREQ(s.NextWord(true), "c");
}

TEST_F(ScannerTest, OpenAndCloseFailures)
{
    EyeTextScanner s;
    EXPECT_FALSE(s.Close());
    EXPECT_FALSE(s.Open(""));
    EXPECT_FALSE(s.Open(nullptr));
    EXPECT_FALSE(s.Open((m_cDir.path().toStdString() + "/missing.obj").c_str()));
    // After the failed opens there is nothing to read from. The token call with reading allowed
    // must also give up and not wait for a line.
    EXPECT_EQ(s.ReadLine(), nullptr);
    int nType = 0;
    EXPECT_EQ(s.NextToken(nType, true, true), nullptr);

    // A UTF-8 name opens; opening again restarts the line counter.
    const std::string strPath = WriteFile("x\ny\n", "b\xc3\xa4um.obj");
    ASSERT_TRUE(s.Open(strPath.c_str()));
    ASSERT_NE(s.ReadLine(), nullptr);
    ASSERT_NE(s.ReadLine(), nullptr);
    EXPECT_EQ(s.GetLineNumber(), 2);
    // Opens again with no Close in between. The counter returns to 0 and the next line read is the
    // first of the file.
    ASSERT_TRUE(s.Open(strPath.c_str()));
    EXPECT_EQ(s.GetLineNumber(), 0);
    EXPECT_STREQ(s.ReadLine(), "x\n");
    EXPECT_TRUE(s.Close());
    // Close answers true only if a file was open, so the second call in a row answers false.
    EXPECT_FALSE(s.Close());
    EXPECT_EQ(s.ReadLine(), nullptr);
}
