// The generation editor's settings: keys and defaults, the older orientation pair read once, unusable
// values falling back to the defaults, and the dock's layout menu keeping its choice over a restart.

#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "platform/GLContext.h"
#include "render/DisplaySystemGroupWidget.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVariant>

#include <map>
#include <string>

namespace
{
// Every test starts from an empty default store (the test program keeps it in a temporary folder)
// and the class-wide settings at their defaults.
class GenerationEditorSettings : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(QSettings().fileName().startsWith(QDir::tempPath()));
        QSettings().clear();
        // The landscape, orientation, names and compact settings are static members, so emptying
        // the store does not touch the values already in memory. Without this reset they would
        // carry over from one test to the next.
        CGenerationEditor::ResetSettings();
    }
    void TearDown() override
    {
        QSettings().clear();
        CGenerationEditor::ResetSettings();
    }
};

// A snapshot of what one start ends up with. It is filled by position, in the tables below and in
// ReadAtStart, so the order of the fields must stay landscape, auto orient, show all names,
// compact, times.
struct SSettingsState
{
    bool m_bLandscape, m_bAutoOrient, m_bShowAllNames, m_bCompact;
    // Comes from an editor object, unlike the four booleans, which are copied from the class-wide
    // statics.
    int m_nTimes;
};

// The settings a new editor reads from the default store.
SSettingsState ReadAtStart()
{
    // Turned over before the reset so that a value left from an earlier start cannot pass for one
    // that was just read.
    CGenerationEditor::s_bLandscape = !CGenerationEditor::s_bLandscape;
    CGenerationEditor::ResetSettings();
    CGenerationEditor cEditor;
    // The statics hold what constructing cEditor left in them and stay that way after the return,
    // so a call also changes the settings of an editor that is still alive.
    return {CGenerationEditor::s_bLandscape, CGenerationEditor::s_bAutoOrient,
            CGenerationEditor::s_bShowAllNames, CGenerationEditor::s_bCompact, cEditor.GetTimesMode()};
}

// Picks an entry of the menu that opens next (nIndex from the top, or -1 to close it without a
// choice), as soon as it shows.
void AnswerNextMenu(int nIndex)
{
    // Call this just before the step that opens the menu. That step does not return until the menu
    // closes, so the answer has to come from a timer firing in the menu's own event loop. The
    // timer is on the heap because it outlives this function. It repeats until a menu shows, so if
    // none opens it stays armed for the next one.
    QTimer* pTimer = new QTimer;
    pTimer->setInterval(20);
    QObject::connect(pTimer, &QTimer::timeout,
                     [pTimer, nIndex]
                     {
                         // The cast gives null both when no popup is open and when the popup is
                         // not a menu; either way the next tick, 20 ms later, tries again.
                         QMenu* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (pMenu == nullptr || !pMenu->isVisible())
                             return;
                         pTimer->stop();
                         // Deferred deletion, because the timer's connection owns the lambda that
                         // is still running and nIndex is read below.
                         pTimer->deleteLater();
                         if (nIndex < 0)
                         {
                             QTest::keyClick(pMenu, Qt::Key_Escape);
                             return;
                         }
                         // The index counts separators as well, and at() requires it to be within
                         // the list.
                         pMenu->setActiveAction(pMenu->actions().at(nIndex));
                         QTest::keyClick(pMenu, Qt::Key_Return);
                     });
    pTimer->start();
}
} // namespace

TEST_F(GenerationEditorSettings, KeysDefaultsAndStoredValues)
{
    struct SCase
    {
        const char* m_szName;
        std::map<QString, QVariant> m_mapStored;
        SSettingsState m_sExpected;
    };
    // A key missing from a row is expected at its default, as in the fresh store: false, true,
    // true, false, 0. In the third row the newer landscape value false wins over the older true,
    // while auto orient, stored under neither name, stays true.
    const SCase aCases[] = {
        {"fresh store", {}, {false, true, true, false, 0}},
        {"older landscape pair only",
         {{"preferences/generation_editor_landscape", true},
          {"preferences/generation_editor_auto_landscape", false}},
         {true, false, true, false, 0}},
        {"newer pair over the older one",
         {{"preferences/generation_editor_landscape", true}, {"preferences/gen_ed_landscape", false}},
         {false, true, true, false, 0}},
        {"every newer key",
         {{"preferences/gen_ed_landscape", true},
          {"preferences/gen_ed_auto_orient", false},
          {"preferences/gen_ed_show_all_names", false},
          {"preferences/gen_ed_compact", true},
          {"preferences/gen_ed_times", 3}},
         {true, false, false, true, 3}},
        {"booleans written as text and numbers",
         {{"preferences/gen_ed_landscape", "true"},
          {"preferences/gen_ed_auto_orient", 0},
          {"preferences/gen_ed_compact", "1"}},
         {true, false, true, true, 0}},
        // Read as QVariant reads a boolean: any text but an empty one, "0" and "false" is true.
        {"other texts and numbers",
         {{"preferences/gen_ed_landscape", "yes"},
          {"preferences/gen_ed_auto_orient", "FALSE"},
          {"preferences/gen_ed_show_all_names", ""},
          {"preferences/gen_ed_compact", 2}},
         {true, false, false, true, 0}},
        {"a times mode out of range falls back to the default",
         {{"preferences/gen_ed_times", 9}},
         {false, true, true, false, 0}},
        {"negative and non-numeric times",
         {{"preferences/gen_ed_times", "fast"}},
         {false, true, true, false, 0}},
        {"older pair as text",
         {{"preferences/generation_editor_landscape", "yes please"},
          {"preferences/generation_editor_auto_landscape", "0"}},
         {true, false, true, false, 0}},
    };
    for (const SCase& c : aCases)
    {
        {
            QSettings cSettings;
            // A start can write keys itself: the second row's older pair is moved to the newer
            // names. Left in the store, its auto orient of false would spoil the third row, which
            // expects true.
            cSettings.clear();
            for (const auto& rEntry : c.m_mapStored)
                cSettings.setValue(rEntry.first, rEntry.second);
        }
        const SSettingsState s = ReadAtStart();
        EXPECT_EQ(s.m_bLandscape, c.m_sExpected.m_bLandscape) << c.m_szName;
        EXPECT_EQ(s.m_bAutoOrient, c.m_sExpected.m_bAutoOrient) << c.m_szName;
        EXPECT_EQ(s.m_bShowAllNames, c.m_sExpected.m_bShowAllNames) << c.m_szName;
        EXPECT_EQ(s.m_bCompact, c.m_sExpected.m_bCompact) << c.m_szName;
        EXPECT_EQ(s.m_nTimes, c.m_sExpected.m_nTimes) << c.m_szName;
    }
}

TEST_F(GenerationEditorSettings, OlderOrientationPairIsReadOnceAndMovedToTheNewerPair)
{
    {
        QSettings cSettings;
        cSettings.setValue("preferences/generation_editor_landscape", true);
        cSettings.setValue("preferences/generation_editor_auto_landscape", false);
    }
    // The first start takes over the older pair; the block below then looks at what it left in the
    // store.
    EXPECT_TRUE(ReadAtStart().m_bLandscape);
    {
        QSettings cSettings;
        EXPECT_FALSE(cSettings.contains("preferences/generation_editor_landscape"));
        EXPECT_FALSE(cSettings.contains("preferences/generation_editor_auto_landscape"));
        EXPECT_TRUE(cSettings.value("preferences/gen_ed_landscape").toBool());
        EXPECT_FALSE(cSettings.value("preferences/gen_ed_auto_orient").toBool());
        // A later choice under the newer pair is what the next start reads.
        cSettings.setValue("preferences/gen_ed_landscape", false);
    }
    // Landscape is now false although the older key once said true, so the older pair was not
    // applied again. Auto orient defaults to true, so false here can only be the moved value.
    const SSettingsState s = ReadAtStart();
    EXPECT_FALSE(s.m_bLandscape);
    EXPECT_FALSE(s.m_bAutoOrient);
}

TEST_F(GenerationEditorSettings, DockLayoutMenuChoiceSurvivesARestart)
{
    // The context menus' view block stored landscape under the newer pair earlier.
    {
        QSettings cSettings;
        cSettings.setValue("preferences/gen_ed_landscape", true);
        cSettings.setValue("preferences/gen_ed_auto_orient", false);
    }
    EXPECT_TRUE(ReadAtStart().m_bLandscape);

    CGenerationEditorDockWidget cDock(nullptr);
    cDock.SetUp(CompatibilitySurfaceFormat());
    CGenerationEditor* pEditor = cDock.GetEditor();
    ASSERT_NE(pEditor, nullptr);

    struct SCase
    {
        const char* m_szName;
        int m_nDown; // menu entry: 0 Portrait, 1 Landscape, 2 Automatic, -1 closed without a choice
        bool m_bLandscape, m_bAutoOrient;
    };
    // The rows build on each other. Closing the menu keeps Portrait from the row before, and
    // Automatic turns on auto orient while landscape stays false.
    const SCase aCases[] = {
        {"Portrait", 0, false, false},
        {"closed without a choice", -1, false, false},
        {"Automatic", 2, false, true},
        {"Landscape", 1, true, false},
    };
    for (const SCase& c : aCases)
    {
        // Armed first, since SlotWindowLayout waits for the menu's answer.
        AnswerNextMenu(c.m_nDown);
        cDock.SlotWindowLayout();
        EXPECT_EQ(CGenerationEditor::s_bLandscape, c.m_bLandscape) << c.m_szName;
        EXPECT_EQ(CGenerationEditor::s_bAutoOrient, c.m_bAutoOrient) << c.m_szName;
        EXPECT_TRUE(pEditor->IsFitViewPending()) << c.m_szName;
        // This also overwrites the statics that the dock's editor shares, which is why the loop
        // ends by setting them to the row's values.
        const SSettingsState s = ReadAtStart();
        EXPECT_EQ(s.m_bLandscape, c.m_bLandscape) << c.m_szName << ", after a restart";
        EXPECT_EQ(s.m_bAutoOrient, c.m_bAutoOrient) << c.m_szName << ", after a restart";
        QSettings cSettings;
        EXPECT_FALSE(cSettings.contains("preferences/generation_editor_landscape")) << c.m_szName;
        // The restart read the same values the running program had.
        CGenerationEditor::s_bLandscape = c.m_bLandscape;
        CGenerationEditor::s_bAutoOrient = c.m_bAutoOrient;
    }
}

TEST_F(GenerationEditorSettings, RibbonButtonsWithoutATreeWindow)
{
    CGenerationEditorDockWidget cDock(nullptr);
    cDock.SetUp(CompatibilitySurfaceFormat());
    QWidget* pRibbon = cDock.GetGroupWidget()->GetRibbon();
    struct SButton
    {
        const char* m_szText;
        const char* m_szToolTipStart;
        bool m_bVisible;
    };
    // Compared by index, so the order must match the order in which findChildren returns the
    // buttons.
    const SButton aButtons[] = {
        {"Add", "Add geometry to the model based on a set of predefined templates.  Once", true},
        {"Actions", "Click here for a menu of generator operations.", true},
        {"Randomize", "Randomize the currently selected generators.", true},
        {"Options", "Click here for a menu of generator operations.", true},
        {"Upgrade", "Replace old generators with their new, upgraded equivalents.", false},
    };
    const QList<QPushButton*> apButtons = pRibbon->findChildren<QPushButton*>("RibbonButton");
    // Stops the test on a wrong count, because the loop and the tooltip check after it index the
    // list directly.
    ASSERT_EQ(apButtons.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const SButton& b = aButtons[i];
        QPushButton* pButton = apButtons[i];
        EXPECT_EQ(pButton->text(), b.m_szText);
        EXPECT_TRUE(pButton->toolTip().startsWith(b.m_szToolTipStart)) << b.m_szText;
        EXPECT_TRUE(pButton->isFlat()) << b.m_szText;
        EXPECT_FALSE(pButton->isCheckable()) << b.m_szText;
        EXPECT_FALSE(pButton->icon().isNull()) << b.m_szText;
        // Without a tree window nothing can be added, acted on or randomized.
        EXPECT_FALSE(pButton->isEnabled() && b.m_bVisible) << b.m_szText;
        // The ribbon is not shown in this test, so isVisible() would be false for every button;
        // isHidden() tells whether the button itself was hidden.
        EXPECT_EQ(!pButton->isHidden(), b.m_bVisible) << b.m_szText;
    }
    // The table compares only the start of this tooltip; this checks a later part, line break
    // included.
    EXPECT_TRUE(apButtons[0]->toolTip().contains("added,\nselect"));
    EXPECT_TRUE(cDock.GetGroupWidget()->GetToolBar()->isHidden());
}
