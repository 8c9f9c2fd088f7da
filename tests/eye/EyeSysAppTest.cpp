/*
 * Checks how the single application object is registered, how formatted text reaches it, and what
 * the interface answers when an implementer overrides almost nothing. The global pointer g_pSysApp
 * is set by the headless application before these tests run, and no test may replace it. Text
 * printed with an application goes to that object, while text printed without one goes to standard
 * output unless the thread has a message capture installed. Output is therefore observed in three
 * ways: captured application output, captured standard output and the per-thread message lists.
 */
#include "eye/EyeSysApp.h"
#include "eye/EyeMath.h"
#include "eye/EyeMessageCapture.h"
#include "support/HeadlessApp.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// An application object that supplies only what every implementer must; everything else keeps the
// interface's own behaviour. Constructing it while the headless application is registered is a
// second registration.
class CMinimalApp : public EyeSysApp
{
  public:
    // The base constructor receives the pointer before m_strPrinted has been constructed.
    // Registration may store or compare it, but must not print through it.
    CMinimalApp() : EyeSysApp(this) {}
    EyeGuid CreateGuid() override { return EyeGuid(); }
    void Print(const std::string& strText) override { m_strPrinted += strText; }
    std::string m_strPrinted;
};

// Formats through a non-literal format so that empty and null formats reach EyePrintf unchanged.
void PrintWithFormat(const char* szFormat)
{
    // Passing the format as a variable keeps the compiler from checking it, which a literal null
    // or empty format would invite.
    EyePrintf(g_pSysApp, szFormat);
}
} // namespace

TEST(EyeSysAppTest, HeadlessApplicationIsRegisteredInBatchMode)
{
    ASSERT_NE(g_pSysApp, nullptr);
    ASSERT_NE(CHeadlessApp::Get(), nullptr);
    EXPECT_TRUE(g_pSysApp->IsBatchMode());
    EXPECT_EQ(g_pSysApp->GetActiveDisplaySystem(), nullptr);
    EXPECT_FALSE(g_pSysApp->GetApplicationFolder().empty());
}

TEST(EyeSysAppTest, SecondRegistrationIsRefusedAndReportedThroughTheFirst)
{
    // Remembered so that the pointer can be compared both while the refused object lives and after
    // its destruction.
    EyeSysApp* pFirst = g_pSysApp;
    CCapturedOutput output(false);
    {
        CMinimalApp second;
        EXPECT_EQ(g_pSysApp, pFirst);
        // The complaint has to go to the object that is already registered. Had it been sent to
        // the newcomer, this string would hold it.
        EXPECT_TRUE(second.m_strPrinted.empty());
    }
    // Destroying the refused object leaves the registration alone.
    EXPECT_EQ(g_pSysApp, pFirst);
    EXPECT_EQ(output.Text(), "[FATALERROR]Two classes have registered as the EyeSysApp class!");
}

TEST(EyeSysAppTest, CreateGuidGivesDistinctValues)
{
    const EyeGuid a = g_pSysApp->CreateGuid();
    const EyeGuid b = g_pSysApp->CreateGuid();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.IsNull());
    // Standard UUID layout: version 4 in the high nibble of the third field.
    EXPECT_EQ(a.m_uData3 >> 12, 4);
}

TEST(EyeSysAppTest, NullOrEmptyFormatPrintsNothing)
{
    CCapturedOutput output(false);
    PrintWithFormat(nullptr);
    PrintWithFormat("");
    EXPECT_EQ(output.Text(), "");
    // An ordinary print follows in the same capture, which shows that the earlier silence came
    // from the formats and not from a capture that records nothing.
    PrintWithFormat("x");
    EXPECT_EQ(output.Text(), "x");
}

TEST(EyeSysAppTest, FormattedTextIsNeverCut)
{
    struct SCase
    {
        const char* szName;
        std::string strArgument;
    };
    // The lengths are chosen against the four characters of the format "<%s>". Seven letters plus
    // the two brackets make 9, just over twice 4, while 10000 and 300 letters need far larger
    // buffers. The result must be complete however often the buffer has to grow.
    const SCase aCases[] = {
        {"shorter than the first buffer", "ab"},
        {"just over twice the format", std::string(7, 'q')},
        {"grows past twice the buffer at once", std::string(10000, 'z')},
        {"grows in several steps", std::string(300, 'k')},
    };
    for (const SCase& c : aCases)
    {
        CCapturedOutput output(false);
        EyePrintf(g_pSysApp, "<%s>", c.strArgument.c_str());
        EXPECT_EQ(output.Text(), "<" + c.strArgument + ">") << c.szName;
    }

    CCapturedOutput output(false);
    // Mixed argument types go through one call: 255 prints as ff in hexadecimal, and the doubled
    // percent sign comes out as a single one.
    EyePrintf(g_pSysApp, "%d %s %.2f %x%%", 42, "name", 1.5, 255u);
    EXPECT_EQ(output.Text(), "42 name 1.50 ff%");
}

TEST(EyeSysAppTest, EmbeddedNulEndsTheText)
{
    CCapturedOutput output(false);
    // The %c conversion with 0 writes a NUL between "ab" and "de", and the text is then treated as
    // a C string that stops there.
    EyePrintf(g_pSysApp, "ab%cde", 0);
    EXPECT_EQ(output.Text(), "ab");
}

TEST(EyeSysAppTest, WithoutApplicationObjectTextGoesToStandardOutput)
{
    testing::internal::CaptureStdout();
    EyePrintf(nullptr, "<warning>%s %d\n", "no application", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<warning>no application 7\n");
}

// A capture inside another keeps the inner thread's texts apart and hands the outer list back: the
// texts printed after the inner one ends go to the outer list, in order, and none is printed.
TEST(EyeSysAppTest, ANestedMessageCaptureGivesTheOuterOneBack)
{
    testing::internal::CaptureStdout();
    std::vector<std::string> vOuter;
    std::vector<std::string> vInner;
    // Each call installs a new list and returns the one it replaces. The first call returns null
    // because nothing was being captured on this thread.
    EXPECT_EQ(CaptureThreadMessages(&vOuter), nullptr);
    EyePrintf(nullptr, "one\n");
    std::vector<std::string>* pvBefore = CaptureThreadMessages(&vInner);
    EXPECT_EQ(pvBefore, &vOuter);
    EyePrintf(nullptr, "two\n");
    EXPECT_EQ(CaptureThreadMessages(pvBefore), &vInner);
    EyePrintf(nullptr, "three\n");
    // Passing null ends the capture. This has to happen before the test returns, since the
    // installed pointer refers to a local vector.
    EXPECT_EQ(CaptureThreadMessages(nullptr), &vOuter);
    EXPECT_EQ(vOuter, (std::vector<std::string>{"one\n", "three\n"}));
    EXPECT_EQ(vInner, (std::vector<std::string>{"two\n"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(EyeSysAppTest, HeadlessPrintWritesTheTextUnchangedToStandardOutput)
{
    testing::internal::CaptureStdout();
    // The percent sign followed by " d" would be a valid conversion if Print treated its text as a
    // format, so this input shows that it does not.
    g_pSysApp->Print("<error>100% done\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<error>100% done\n");
}

TEST(EyeSysAppTest, InterfaceDefaultsWithoutApplication)
{
    CCapturedOutput output(false); // the construction below is a refused registration
    CMinimalApp app;
    EXPECT_EQ(app.GetSizeIndicator(), 6.0f);
    EXPECT_EQ(app.GetShadowSampleCount(), 1);
    EXPECT_TRUE(app.GetWarnAboutNodeEditLosses());
    EXPECT_TRUE(app.GetHighlightSelectedGeneratorsNodes());
    EXPECT_TRUE(app.GetUseSliders());
    EXPECT_FALSE(app.UseBackgroundComputing());
    EXPECT_EQ(app.GetFanVisibility(), 0);
    EXPECT_EQ(app.GetControlScheme(), 0);
    EXPECT_EQ(app.GetEditMode(), 0);
    EXPECT_EQ(app.GetWindMode(), 9);
    EXPECT_EQ(app.GetFreehandTool(), 5);
    EXPECT_EQ(app.GetNormalsLength(), 1.0f);
    EXPECT_EQ(app.GetLineWidth(), 1.0f);
    EXPECT_EQ(app.GetWindowScaleFactor(), 1.0f);
    EXPECT_EQ(app.ResolveNodeGeneratorConflict("m", "d"), 3);
    EXPECT_TRUE(app.ConfirmNodeEditLoss(2));
    EXPECT_TRUE(app.BeginProgress("Compute", 10, false));
    EXPECT_TRUE(app.StepProgress(1, "Pass 1 of 10"));
    EXPECT_FALSE(app.CanUseBufferedRendering());
    // This is the interface's own answer; the registered headless application overrides it and
    // reports true.
    EXPECT_FALSE(app.IsBatchMode());
    EXPECT_FALSE(app.WarnUnsupportedExport(0));
    EXPECT_EQ(app.GetActiveDisplaySystem(), nullptr);
    EXPECT_EQ(app.CreateRowProperty(22, nullptr, "Row", true), nullptr);
    EXPECT_EQ(app.GetRayTracingDevice(), nullptr);
    EXPECT_EQ(app.GetApplicationFolder(), "");
    // With no application folder to build on, even a relative path gives an empty string instead
    // of coming back unchanged.
    EXPECT_EQ(app.MakeAbsolutePath("a/b"), "");
    EXPECT_FALSE(app.IsNavigating(0));
    EXPECT_FALSE(app.IsKeyDown('A'));
    EXPECT_EQ(app.GetViewDirection(), EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(app.GetCursorWorldPosition(), EyeVec3(0.0f, 0.0f, 0.0f));
}

TEST(EyeSysAppTest, HeadlessMakeAbsolutePath)
{
    EyeSysApp* pApp = g_pSysApp;
    const std::string strFolder = pApp->GetApplicationFolder();
    struct SCase
    {
        std::string strIn;
        std::string strOut;
    };
    // A leading star is removed and the rest is kept as it stands. Paths that start with a drive,
    // a slash or a double slash are already absolute and come back unchanged. A relative path is
    // joined to the application folder and its ".." is folded, so "textures/.." vanishes.
    const SCase aCases[] = {
        {"", ""},
        {"*C:/models/tree.gxm", "C:/models/tree.gxm"},
        {"//server/share/tree.gxm", "//server/share/tree.gxm"},
        {"D:/data/a.png", "D:/data/a.png"},
        {"/home/u/bark.png", "/home/u/bark.png"},
        {"textures/../bark.png", strFolder + "/bark.png"},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(pApp->MakeAbsolutePath(c.strIn), c.strOut) << c.strIn;
}
