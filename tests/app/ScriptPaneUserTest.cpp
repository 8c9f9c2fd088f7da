// The rule-script pane in the real main window: the Rules entry shows it, a script typed into its
// editor is applied with Ctrl+Return as one undo step, the rule parameters become rows, errors and the
// script's prints reach the pane and the console, the pane keeps its editor open while it shows
// messages, the reset gives every parameter its default again, a script that never ends can be
// stopped, and characters the interpreter cannot read become blanks outside quoted strings.
#include "SaplingViewFixture.h"

#include "app/RuleScript.h"
#include "app/ScriptPane.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "widgets/CodeEdit.h"
#include "widgets/DragSpinBox.h"
#include "widgets/MessageConsole.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <memory>

class ScriptPaneUserTest : public CSaplingViewFixture
{
  protected:
    // The sapling, and the pane shown through the window's Rules entry.
    void OpenSample()
    {
        ASSERT_NO_FATAL_FAILURE(CSaplingViewFixture::OpenSample("Sapling.gxm"));
        m_pRules = dynamic_cast<CRuleScript*>(m_pTree->m_cTreeModel.m_pRuleScript);
        ASSERT_NE(m_pRules, nullptr);
        m_pPane = m_pWindow->GetScriptPane();
        ASSERT_NE(m_pPane, nullptr);
        QAction* pEntry = m_pWindow->findChild<QAction*>("actionScript_editor");
        ASSERT_NE(pEntry, nullptr);
        // The menus do not offer the entry; the dock is shown as the entry would show it.
        EXPECT_FALSE(pEntry->isVisible());
        pEntry->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(m_pPane->isVisible());
    }

    // Opens the editor, replaces its text by typing and applies it with Ctrl+Return.
    void TypeAndApply(const QString& strScript)
    {
        if (!m_pPane->m_pConfigureBox->isChecked())
            QTest::mouseClick(m_pPane->m_pConfigureBox, Qt::LeftButton, {},
                              QPoint(8, m_pPane->m_pConfigureBox->height() / 2));
        ASSERT_TRUE(m_pPane->m_pScriptEdit->isVisible());
        m_pPane->m_pScriptEdit->setFocus();
        m_pPane->m_pScriptEdit->selectAll();
        QTest::keyClick(m_pPane->m_pScriptEdit, Qt::Key_Delete);
        QTest::keyClicks(m_pPane->m_pScriptEdit, strScript);
        QTest::keyClick(m_pPane->m_pScriptEdit, Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
    }

    EyeProperty* Rule(const std::string& strName) const { return m_pRules->FindProperty("Rules:" + strName); }
    bool HasRow(const std::string& strName) const
    {
        return m_pPane->m_mapRows.count("Rules:" + strName) != 0;
    }

    CRuleScript* m_pRules = nullptr;
    CScriptPane* m_pPane = nullptr;
};

TEST_F(ScriptPaneUserTest, AScriptIsAppliedAsOneUndoStepAndItsRulesBecomeRows)
{
    OpenSample();
    EXPECT_EQ(m_pPane->m_pMessageLabel->text(), "No rules configured");

    TypeAndApply("rule('height', 2, 0, 10) rule_check('tall', true) print('hello from', 'rules')");
    EXPECT_EQ(m_pRules->m_strScript,
              "rule('height', 2, 0, 10) rule_check('tall', true) print('hello from', 'rules')");
    ASSERT_NE(Rule("height"), nullptr);
    EXPECT_DOUBLE_EQ(Rule("height")->GetReal(), 2.0);
    ASSERT_NE(Rule("tall"), nullptr);
    EXPECT_TRUE(HasRow("height"));
    EXPECT_TRUE(HasRow("tall"));
    EXPECT_FALSE(m_pPane->m_pMessageLabel->isVisible());
    EXPECT_EQ(m_pTree->GetUndoName(), "rule script change");

    // The print reaches the console.
    CConsoleView* pConsole = m_pWindow->findChild<CConsoleView*>("textOutput");
    ASSERT_NE(pConsole, nullptr);
    // The wait is a hang guard: the console shows the line from the event loop.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return pConsole->toPlainText().contains("[rules] hello from rules"); }, 20000));

    // Undo gives back the script before, without its parameters, in the model and in the pane.
    m_pWindow->SlotUndo();
    QApplication::processEvents();
    EXPECT_EQ(m_pRules->m_strScript, "");
    EXPECT_EQ(Rule("height"), nullptr);
    EXPECT_FALSE(HasRow("height"));
    EXPECT_EQ(m_pPane->m_pScriptEdit->toPlainText(), "");
    m_pWindow->SlotRedo();
    QApplication::processEvents();
    ASSERT_NE(Rule("height"), nullptr);
    EXPECT_TRUE(HasRow("height"));
    EXPECT_EQ(m_pPane->m_pScriptEdit->toPlainText().toStdString(), m_pRules->m_strScript);

    // Applying the same text again records nothing.
    QTest::keyClick(m_pPane->m_pScriptEdit, Qt::Key_Return, Qt::ControlModifier);
    m_pWindow->SlotUndo();
    EXPECT_EQ(Rule("height"), nullptr) << "the one step of the script was undone, not an empty one";
}

TEST_F(ScriptPaneUserTest, MessagesKeepTheEditorOpenAndResetGivesTheDefaultsBack)
{
    OpenSample();
    TypeAndApply("rule('a', 1) rule(");
    EXPECT_TRUE(m_pPane->m_pMessageLabel->isVisible());
    EXPECT_TRUE(m_pPane->m_pMessageLabel->text().startsWith("line 1:  "))
        << m_pPane->m_pMessageLabel->text().toStdString();
    // Unchecking the box while messages show leaves the editor open.
    QTest::mouseClick(m_pPane->m_pConfigureBox, Qt::LeftButton, {},
                      QPoint(8, m_pPane->m_pConfigureBox->height() / 2));
    EXPECT_TRUE(m_pPane->m_pConfigureBox->isChecked());
    EXPECT_TRUE(m_pPane->m_pScriptEdit->isVisible());

    TypeAndApply("rule('a', 1) rule_seed('s', 5)");
    EXPECT_FALSE(m_pPane->m_pMessageLabel->isVisible());
    Rule("a")->SetReal(4.0);
    Rule("s")->SetInt(9);
    QTest::mouseClick(m_pPane->m_pResetButton, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(Rule("a"), nullptr);
    EXPECT_DOUBLE_EQ(Rule("a")->GetReal(), 1.0);
    EXPECT_EQ(Rule("s")->GetInt(), 5);
    EXPECT_TRUE(m_pRules->HasRandomizeButton(Rule("s")));
    EXPECT_TRUE(HasRow("a"));
    EXPECT_EQ(m_pTree->GetUndoName(), "reset rules");
    m_pWindow->SlotUndo();
    QApplication::processEvents();
    ASSERT_NE(Rule("a"), nullptr);
    EXPECT_DOUBLE_EQ(Rule("a")->GetReal(), 4.0);
}

// A rule's row edits its parameter as one undo step; a seed's row has the randomize button.
TEST_F(ScriptPaneUserTest, RuleRowsEditTheirParameters)
{
    OpenSample();
    TypeAndApply("rule('h', 1, 0, 10) rule_seed('s', 5)");
    QApplication::processEvents();
    auto* pHeight = dynamic_cast<CGxiNumber*>(m_pPane->m_mapRows["Rules:h"]);
    auto* pSeed = dynamic_cast<CGxiNumber*>(m_pPane->m_mapRows["Rules:s"]);
    ASSERT_NE(pHeight, nullptr);
    ASSERT_NE(pSeed, nullptr);
    ASSERT_NE(pHeight->m_pwSpinBox, nullptr);
    EXPECT_NE(pSeed->m_pwRandomize, nullptr);
    EXPECT_EQ(pHeight->m_pwRandomize, nullptr);

    pHeight->m_pwSpinBox->setFocus();
    pHeight->m_pwSpinBox->selectAll();
    QTest::keyClicks(pHeight->m_pwSpinBox, "3");
    QTest::keyClick(pHeight->m_pwSpinBox, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(Rule("h")->GetReal(), 3.0);
    EXPECT_NE(m_pTree->GetUndoName(), "rule script change");
    m_pWindow->SlotUndo();
    QApplication::processEvents();
    ASSERT_NE(Rule("h"), nullptr);
    EXPECT_DOUBLE_EQ(Rule("h")->GetReal(), 1.0);
    EXPECT_EQ(m_pRules->m_strScript, "rule('h', 1, 0, 10) rule_seed('s', 5)") << "only the edit was undone";
}

// The rows let go of the parameters of a tree window that closes; the pane then shows no script.
TEST_F(ScriptPaneUserTest, ClosingTheTreeWindowEmptiesThePane)
{
    OpenSample();
    TypeAndApply("rule('a', 1) rule_check('b', true)");
    ASSERT_TRUE(HasRow("a"));
    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = "&No";
    m_pWindow->SlotClose();
    QApplication::processEvents();
    ASSERT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(m_pPane->m_mapRows.empty());
    EXPECT_EQ(m_pPane->m_pShownRules, nullptr);
    EXPECT_EQ(m_pPane->m_pScriptEdit->toPlainText(), "");
    m_pPane->m_pRuleList->viewport()->repaint();
    // Without a window the pane's commands do nothing.
    QTest::keyClick(m_pPane->m_pScriptEdit, Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(m_pPane->m_pResetButton, Qt::LeftButton);
    EXPECT_TRUE(m_pPane->m_mapRows.empty());
}

// One Stop ends the run, also when the script catches errors itself.
TEST_F(ScriptPaneUserTest, AScriptThatNeverEndsCanBeStopped)
{
    OpenSample();
    for (const char* szScript : {"rule('a') while true do end",
                                 "rule('a') while true do pcall(function() while true do end end) end"})
    {
        SCOPED_TRACE(szScript);
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "Stop";
        QElapsedTimer cTimer;
        cTimer.start();
        TypeAndApply(szScript);
        EXPECT_GE(cTimer.elapsed(), 5000);
        ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1);
        EXPECT_EQ(cAnswerer.m_astrBoxes[0],
                  "|The rule script is taking a long time to finish.\nDo you wish to stop execution?");
        EXPECT_TRUE(m_pPane->m_pMessageLabel->text().contains("Execution stopped by user"))
            << m_pPane->m_pMessageLabel->text().toStdString();
        EXPECT_NE(Rule("a"), nullptr);
    }
}

TEST(ScriptPaneSanitizing, CharactersAboveAsciiBecomeBlanksOutsideQuotedStrings)
{
    struct SCase
    {
        const char* m_szText;
        const char* m_szClean;
    };
    const SCase asCases[] = {
        {"caf\u00e9 = rule('caf\u00e9')", "caf  = rule('caf\u00e9')"},
        {"x = \"\u00e9\\\"\u00e9\" -- \u00e9", "x = \"\u00e9\\\"\u00e9\" --  "},
        // An apostrophe in a comment opens a quoted range up to the next one.
        {"-- it's \u00e9\nprint('\u00e9')", "-- it's \u00e9\nprint(' ')"},
        {"plain = 1", "plain = 1"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szText);
        EXPECT_EQ(CScriptPane::SanitizeScript(QString::fromUtf8(sCase.m_szText)),
                  QString::fromUtf8(sCase.m_szClean));
    }
}
