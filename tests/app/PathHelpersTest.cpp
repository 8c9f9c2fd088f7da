#include "app/PathHelpers.h"
#include "model/file/TreeDocument.h"
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <gtest/gtest.h>

TEST(PathHelpersTest, MakeAbsolutePath)
{
    struct SCase
    {
        const char* pPath;
        const char* pBase;
        const char* pExpected;
    };
    const SCase asCases[] = {
        // The absolute marker wins without looking at the base.
        {"*C:/Textures/bark.png", "/data/Trees/", "C:/Textures/bark.png"},
        {"*relative/../kept.png", "/data/Trees/", "relative/../kept.png"},
        {"*", "/data/Trees/", ""},
        // Absolute paths, drives, schemes and network paths stay as they are.
        {"/home/u/bark.png", "/data/Trees/", "/home/u/bark.png"},
        {"/home/u/../bark.png", "/opt/grovix/bin", "/home/u/../bark.png"},
        {"\\maps\\leaf.png", "/data/Trees/", "\\maps\\leaf.png"},
        {"C:\\maps\\leaf.png", "/data/Trees/", "C:\\maps\\leaf.png"},
        {"//server/share/leaf.png", "/data/Trees/", "//server/share/leaf.png"},
        {"file:relative.png", "/data/Trees/", "file:relative.png"},
        // Relative to a model folder, normalised.
        {"textures/../bark.png", "/data/Trees/", "/data/Trees/bark.png"},
        {"textures/bark.png", "/data/Trees/", "/data/Trees/textures/bark.png"},
        {"./textures//bark.png", "/data/Trees/", "/data/Trees/textures/bark.png"},
        {"../../x.png", "/data/Trees/", "/x.png"},
        // Relative to the application folder, which has no trailing separator.
        {"../app_data/closest.obj", "/opt/grovix/bin", "/opt/grovix/app_data/closest.obj"},
        {"app_data/closest.obj", "/opt/grovix/bin", "/opt/grovix/bin/app_data/closest.obj"},
        // An empty stored path stays empty (no file), and without a base a relative path stays as it is.
        {"", "/data/Trees/", ""},
        {"textures/bark.png", "", "textures/bark.png"},
    };
    for (const SCase& sCase : asCases)
        EXPECT_EQ(MakeAbsolutePath(sCase.pPath, sCase.pBase), sCase.pExpected)
            << "path '" << sCase.pPath << "' base '" << sCase.pBase << "'";
}

TEST(PathHelpersTest, MakeRelativePath)
{
    EXPECT_EQ(MakeRelativePath("/data/Trees/textures/bark.png", "/data/Trees/"), "textures/bark.png");
    EXPECT_EQ(MakeRelativePath("/data/Other/bark.png", "/data/Trees/"), "../Other/bark.png");
    EXPECT_EQ(MakeRelativePath("/data/Trees/bark.png", "/data/Trees"), "bark.png");
    EXPECT_EQ(MakeRelativePath("", "/data/Trees/"), "");
}

TEST(PathHelpersTest, RelativePathsResolveBack)
{
    const std::string strBase = "/data/Trees/";
    for (const char* pPath :
         {"/data/Trees/textures/bark.png", "/data/Other/leaf.png", "/x.png", "/data/Trees/a b/ü.png"})
        EXPECT_EQ(MakeAbsolutePath(MakeRelativePath(pPath, strBase), strBase), pPath);
}

class ElideTextMiddleTest : public ::testing::Test
{
  protected:
    ElideTextMiddleTest() : m_cMetrics(MakeFont()) {}

    static QFont MakeFont()
    {
        QFont cFont("DejaVu Sans");
        cFont.setPixelSize(11);
        return cFont;
    }

    int Width(const QString& strText) const { return m_cMetrics.horizontalAdvance(strText); }

    // A shortened text is a prefix + "..." + a suffix, the two kept parts differ in length by at most one,
    // it is narrower than the limit, and keeping one more character would not have been.
    void ExpectElided(const QString& strText, int nMaxWidth) const
    {
        const QString strResult = ElideTextMiddle(strText, nMaxWidth, m_cMetrics);
        ASSERT_NE(strResult, strText);
        ASSERT_EQ(strResult.count("..."), 1) << strResult.toStdString();
        const int nDots = strResult.indexOf("...");
        const QString strLeft = strResult.left(nDots);
        const QString strRight = strResult.mid(nDots + 3);
        EXPECT_TRUE(strText.startsWith(strLeft));
        EXPECT_TRUE(strText.endsWith(strRight));
        EXPECT_LE(std::abs(strLeft.length() - strRight.length()), 1) << strResult.toStdString();
        EXPECT_LT(Width(strResult), nMaxWidth);
        // The form tried just before this one was too wide. Forms are tried with the left part shortened
        // first, then the right part, so the step that produced the result follows from the lengths.
        const int nLeft0 = strText.length() / 2;
        const int nRight0 = strText.length() - nLeft0 - 1;
        const int nLeft = strLeft.length();
        const int nRight = strRight.length();
        const bool bLeftStep = nRight - nLeft == nRight0 - nLeft0 + 1;
        if (bLeftStep && nLeft + 1 == nLeft0)
            return; // the first form: only the whole text was tried before
        const QString strPrevious = bLeftStep ? strText.left(nLeft + 1) + "..." + strRight
                                              : strLeft + "..." + strText.right(nRight + 1);
        EXPECT_GE(Width(strPrevious), nMaxWidth) << strPrevious.toStdString();
    }

    QFontMetrics m_cMetrics;
};

TEST_F(ElideTextMiddleTest, TextThatFitsIsUnchanged)
{
    const QString strText = "/data/Trees/oak.gxm";
    EXPECT_EQ(ElideTextMiddle(strText, Width(strText), m_cMetrics), strText);
    EXPECT_EQ(ElideTextMiddle(strText, Width(strText) + 50, m_cMetrics), strText);
    EXPECT_EQ(ElideTextMiddle(QString(), 0, m_cMetrics), QString());
}

TEST_F(ElideTextMiddleTest, ShortTextsAreNeverShortened)
{
    EXPECT_EQ(ElideTextMiddle("W", 0, m_cMetrics), "W");
    EXPECT_EQ(ElideTextMiddle("WW", 1, m_cMetrics), "WW");
}

TEST_F(ElideTextMiddleTest, TextIsUnchangedWhenNoShortFormFits)
{
    const QString strText = "a rather long text";
    EXPECT_EQ(ElideTextMiddle(strText, Width("...") - 1, m_cMetrics), strText);
}

TEST_F(ElideTextMiddleTest, LongPathKeepsBeginningAndEnd)
{
    const QString strPath = "/home/someone/Documents/Grovix/Projects/Forest/Broadleaf/Summer/Variants/"
                            "oak_large_with_ivy_and_moss_final_version_3.gxm";
    ASSERT_GT(Width(strPath), 300);
    const QString strResult = ElideTextMiddle(strPath, 300, m_cMetrics);
    EXPECT_TRUE(strResult.startsWith("/home/"));
    EXPECT_TRUE(strResult.endsWith("version_3.gxm"));
    ExpectElided(strPath, 300);
}

TEST_F(ElideTextMiddleTest, ShortenedFormsAcrossWidths)
{
    const QString astrTexts[] = {"abcdefghijklmnopqrstuvwxyz0123456789",
                                 "abcdefghijklmnopqrstuvwxyz012345678", "iiiiiiiiiiWWWWWWWWWWiiiiiiiiii"};
    for (const QString& strText : astrTexts)
    {
        for (int nMaxWidth = Width("...") + Width("W") * 2; nMaxWidth < Width(strText); nMaxWidth += 7)
        {
            SCOPED_TRACE(strText.toStdString() + " at " + std::to_string(nMaxWidth));
            ExpectElided(strText, nMaxWidth);
        }
    }
}

// A form exactly as wide as the limit is not accepted: the comparison is strict.
TEST_F(ElideTextMiddleTest, LimitIsExclusive)
{
    const QString strText = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QString strFirst = ElideTextMiddle(strText, Width(strText) - 1, m_cMetrics);
    ASSERT_NE(strFirst, strText);
    const QString strAtLimit = ElideTextMiddle(strText, Width(strFirst), m_cMetrics);
    EXPECT_NE(strAtLimit, strFirst);
    EXPECT_LT(Width(strAtLimit), Width(strFirst));
}
