// Usage reports: the installation's identifier is made once and kept, records hold what the report
// steps put in them, and exports reach the sender through the framework's report function.

#include "MainWindowTestSupport.h"
#include "app/Analytics.h"
#include "eye/EyeSysApp.h"

#include <QPointer>
#include <QSettings>

// Checks usage reporting at two levels, through the sender object directly and through the
// framework's free report function with a main window present. The direct tests pass a null parent
// and compare whole records or single pairs. The window tests look the sender up among the
// window's child objects, then destroy the window to check that the sender's lifetime follows it.
class AnalyticsTest : public MainWindowFixture
{
};

TEST_F(AnalyticsTest, IdentifierIsMadeOnceAndKept)
{
    // The test needs settings without an identifier, otherwise it would only prove that an old one
    // is read back.
    ASSERT_FALSE(QSettings().contains("id"));
    QUuid cFirst;
    {
        CAnalytics cAnalytics(nullptr);
        cFirst = cAnalytics.GetId();
        EXPECT_FALSE(cFirst.isNull());
        const QString strStored = QSettings().value("id").toString();
        EXPECT_EQ(strStored, cFirst.toString(QUuid::WithBraces));
        // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
        EXPECT_EQ(strStored.size(), 38);
    }
    // The first object is gone by now, so equal identifiers mean the value outlived it.
    CAnalytics cSecond(nullptr);
    EXPECT_EQ(cSecond.GetId(), cFirst);
}

TEST_F(AnalyticsTest, RecordsHoldTheirPairsInOrder)
{
    CAnalytics cAnalytics(nullptr);
    const std::string strId = cAnalytics.GetId().toString(QUuid::WithBraces).toStdString();
    using TRecord = CAnalytics::TRecord;
    struct SCase
    {
        const char* m_szType;
        const char* m_szData;
        const char* m_szData2;
        TRecord m_vExpected;
    };
    const SCase aCases[] = {
        {"render", "photo", "", {{"id", strId}, {"type", "render"}, {"data", "photo"}}},
        {"export", "obj", "120/0.5/1", {{"id", strId}, {"type", "export"}, {"data", "obj"}, {"data2", "120/0.5/1"}}},
        {"wizard", "", "", {{"id", strId}, {"type", "wizard"}}},
    };
    for (const SCase& c : aCases)
    {
        cAnalytics.SendAnalyticsEvent(c.m_szType, c.m_szData, c.m_szData2);
        // Comparing the whole vector checks the order too, and that no pair of the previous case
        // lingers.
        EXPECT_EQ(cAnalytics.GetLastRecord(), c.m_vExpected) << c.m_szType;
    }
    cAnalytics.SendLaunchReport("Vendor", "Renderer");
    const TRecord& rLaunch = cAnalytics.GetLastRecord();
    // Stops the test here on a wrong size, since the indexing below has no bounds check.
    ASSERT_EQ(rLaunch.size(), 6u);
    EXPECT_EQ(rLaunch[0], TRecord::value_type("id", strId));
    EXPECT_EQ(rLaunch[4], TRecord::value_type("gpum", "Vendor"));
    EXPECT_EQ(rLaunch[5], TRecord::value_type("gpu", "Renderer"));
}

TEST_F(AnalyticsTest, TheMainWindowReceivesReportsOfTheFramework)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    ReportAnalyticsEvent("game_export", "xml", "10/0.25/1");
    CAnalytics* pAnalytics = pWindow->findChild<CAnalytics*>();
    ASSERT_NE(pAnalytics, nullptr);
    EXPECT_EQ(pAnalytics->GetLastRecord().back(), CAnalytics::TRecord::value_type("data2", "10/0.25/1"));
    pWindow.reset();
    // The sender went with its window; a report now makes a new one instead of touching a deleted one.
    ReportAnalyticsEvent("render", "image", "");
}

TEST_F(AnalyticsTest, AReportBetweenTwoWindowsLeavesNothingBehindForTheNext)
{
    MakeMainWindow(true).reset();
    // No window is left to own a sender: the report is dropped.
    ReportAnalyticsEvent("render", "image", "");

    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    ReportAnalyticsEvent("export", "obj", "3/0.5/1");
    CAnalytics* pAnalytics = pWindow->findChild<CAnalytics*>();
    ASSERT_NE(pAnalytics, nullptr) << "the new window owns the sender";
    EXPECT_EQ(pAnalytics->GetLastRecord().back(), CAnalytics::TRecord::value_type("data2", "3/0.5/1"));
    EXPECT_EQ(pAnalytics->GetId().toString(QUuid::WithBraces), QSettings().value("id").toString());
    // QPointer turns null when its object is destroyed, while the raw pointer would dangle after
    // the reset.
    QPointer<CAnalytics> pGone(pAnalytics);
    pWindow.reset();
    EXPECT_TRUE(pGone.isNull());
}
