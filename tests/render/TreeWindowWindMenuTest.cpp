// The tree window's wind menu: its entries by wind mode, checks and enables, and what each choice does.

#include "eye/EyeProperty.h"
#include "model/tree/WindState.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QAction>
#include <QMenu>

namespace
{
// The application while a case runs: a chosen wind mode, the fan preference, and a record of the
// selection and property-bar calls.
class CWindMenuApp : public CHeadlessApp
{
  public:
    // The global pointer is cleared before the new application is constructed, and the earlier one
    // is handed to the new object, whose destructor puts it back.
    static std::unique_ptr<CWindMenuApp> Install()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return std::unique_ptr<CWindMenuApp>(new CWindMenuApp(pPrevious));
    }
    ~CWindMenuApp() override { g_pSysApp = m_pPrevious; }
    int GetWindMode() override { return m_nWindMode; }
    int GetFanVisibility() override { return m_nFanVisibility; }
    void SetFanVisibility(int nVisibility) override { m_nFanVisibility = nVisibility; }
    // Each recorded call appends a short word ending in a semicolon, so one string comparison
    // checks which calls came and in what order. Nothing is selected here; the call is just
    // written down.
    void SetAllSelected(bool bSelected) override { m_strCalls += bSelected ? "all+;" : "all-;"; }
    void SetPropertyBarFilter(const std::string& strFilter) override
    {
        m_strCalls += "filter:" + strFilter + ";";
    }
    void SelectionChanged(bool) override { m_strCalls += "changed;"; }

    // The cases leave this value alone and change the mode through the model's wind state instead.
    int m_nWindMode = c_nWindModeVfx;
    int m_nFanVisibility = 0;
    std::string m_strCalls;

  private:
    // Private, so an instance comes from Install and has the earlier application to restore.
    explicit CWindMenuApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}
    EyeSysApp* m_pPrevious;
};

// Each case gets a window with its own wind object, and an application that stores or records what
// the menu asks of it. One case compares the entries with the state they were built from; the
// other passes choice numbers straight to the window, with no menu involved.
class TreeWindowWindMenuTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureTreeKindRegistered();
        m_pApp = CWindMenuApp::Install();
        m_pWindow = std::make_unique<CTreeWindow>();
        // A fatal failure in SetUp keeps the case body from running, so the cases can use Fan()
        // without checking it.
        ASSERT_NE(Fan(), nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while its application is still the global one; destroying the
        // application then restores the earlier pointer.
        m_pWindow.reset();
        m_pApp.reset();
    }
    CFan* Fan() { return m_pWindow->m_cTreeModel.m_pFan; }

    // "text|data|flags" per entry (flags: c checkable, x checked, d disabled), "-" for a separator,
    // "[title]" ... "[end]" around a submenu.
    static std::vector<std::string> Entries(QMenu& rMenu)
    {
        std::vector<std::string> vEntries;
        for (QAction* pAction : rMenu.actions())
        {
            if (pAction->isSeparator())
                vEntries.push_back("-");
            else if (pAction->menu() != nullptr)
            {
                vEntries.push_back("[" + pAction->menu()->title().toStdString() + "]");
                // The submenu's entries are placed in the same flat list, so positions in the
                // result count the "[title]" and "[end]" lines too.
                for (const std::string& strInner : Entries(*pAction->menu()))
                    vEntries.push_back(strInner);
                vEntries.push_back("[end]");
            }
            else
            {
                // The letters are added in a fixed order, so a checkable, disabled entry is "cd".
                // The number in the middle is the action's data, the same number
                // ApplyWindMenuChoice takes.
                std::string strFlags;
                if (pAction->isCheckable())
                    strFlags += "c";
                if (pAction->isChecked())
                    strFlags += "x";
                if (!pAction->isEnabled())
                    strFlags += "d";
                vEntries.push_back(pAction->text().toStdString() + "|" +
                                   pAction->data().toString().toStdString() + "|" + strFlags);
            }
        }
        return vEntries;
    }

    std::unique_ptr<CWindMenuApp> m_pApp;
    std::unique_ptr<CTreeWindow> m_pWindow;
};
} // namespace

TEST_F(TreeWindowWindMenuTest, EntriesFollowTheWindModeAndState)
{
    Fan()->FindProperty("Settings:Enabled")->SetBool(true);
    Fan()->FindProperty("Gusting:Enabled")->SetBool(false);
    // Visibility 1 is the value behind "When wind is on", entry 4: the entry numbers run three
    // ahead of the visibility values.
    m_pApp->m_nFanVisibility = 1;
    // Whether pasting is possible belongs to the class, not to this window, so a copy made by
    // another case in the same process can change it. It is read here instead of assumed, which
    // keeps the expected list right in either order.
    const bool bCanPaste = CFan::CanPasteWindSettings();
    const std::string strPaste = std::string("Paste|8|") + (bCanPaste ? "" : "d");
    {
        QMenu cMenu;
        m_pWindow->BuildWindMenu(&cMenu);
        const std::vector<std::string> vExpected = {"Edit wind properties...|1|",
                                                    "Edit selected object's wind properties|2|d",
                                                    "-",
                                                    "Enabled\t8|0|cx",
                                                    "Gusting|6|c",
                                                    "-",
                                                    "Wind wizard...|9|",
                                                    "[Set conditions]",
                                                    "Breezy|100|",
                                                    "Calm, occasional gusts|101|",
                                                    "Calm, occasional breezes|102|",
                                                    "Calm|103|",
                                                    "Stormy|104|",
                                                    "[end]",
                                                    "-",
                                                    "Copy|7|",
                                                    strPaste,
                                                    "-",
                                                    "[Show fan]",
                                                    "Always|3|c",
                                                    "When wind is on|4|cx",
                                                    "Never|5|c",
                                                    "[end]"};
        EXPECT_EQ(Entries(cMenu), vExpected);
    }
    // The games mode offers the automatic weights; wind off disables the gusting entry.
    m_pWindow->m_cTreeModel.m_sWindState.SetMode(c_nWindModeSdk);
    // Turning the wind off clears the check mark of "Enabled" and disables "Gusting", while both
    // entries stay in the list.
    Fan()->FindProperty("Settings:Enabled")->SetBool(false);
    {
        QMenu cMenu;
        m_pWindow->BuildWindMenu(&cMenu);
        const std::vector<std::string> vEntries = Entries(cMenu);
        EXPECT_EQ(vEntries[3], "Enabled\t8|0|c");
        EXPECT_EQ(vEntries[4], "Gusting|6|cd");
        // Position 7 is where the first menu had "[Set conditions]", right after the wizard.
        EXPECT_EQ(vEntries[7], "Set automatic wind weights|10|");
    }
    // The Lumberyard mode keeps only the edit entries, the switch and the fan.
    m_pWindow->m_cTreeModel.m_sWindState.SetMode(c_nWindModeLumberyard);
    {
        QMenu cMenu;
        m_pWindow->BuildWindMenu(&cMenu);
        // The wind is still off from the block before, so "Enabled" has no check mark. Gusting,
        // the wizard, the conditions and copy and paste are absent.
        const std::vector<std::string> vExpected = {"Edit wind properties...|1|",
                                                    "Edit selected object's wind properties|2|d",
                                                    "-",
                                                    "Enabled\t8|0|c",
                                                    "-",
                                                    "[Show fan]",
                                                    "Always|3|c",
                                                    "When wind is on|4|cx",
                                                    "Never|5|c",
                                                    "[end]"};
        EXPECT_EQ(Entries(cMenu), vExpected);
    }
}

TEST_F(TreeWindowWindMenuTest, ChoicesActOnTheWindObjectAndTheApplication)
{
    Fan()->FindProperty("Settings:Enabled")->SetBool(false);
    // Choice 0 flips the switch instead of setting it, so two calls lead from off to on and back.
    m_pWindow->ApplyWindMenuChoice(0);
    EXPECT_TRUE(Fan()->IsEnabled());
    m_pWindow->ApplyWindMenuChoice(0);
    EXPECT_FALSE(Fan()->IsEnabled());

    // The conditions: "Stormy" sets the strength and switches the wind on.
    m_pWindow->ApplyWindMenuChoice(104);
    EXPECT_FLOAT_EQ(static_cast<float>(Fan()->FindProperty("Settings:Strength")->GetReal()), 0.65f);
    EXPECT_TRUE(Fan()->IsEnabled());
    // "Calm" lowers the strength from 0.65 to 0.15 and turns gusting off. The toggle that follows
    // relies on that known state, and the copy further down on the strength.
    m_pWindow->ApplyWindMenuChoice(103);
    EXPECT_FALSE(Fan()->IsGustingEnabled());
    EXPECT_FLOAT_EQ(static_cast<float>(Fan()->FindProperty("Settings:Strength")->GetReal()), 0.15f);
    m_pWindow->ApplyWindMenuChoice(6);
    EXPECT_TRUE(Fan()->IsGustingEnabled());

    // The order makes each step change the value: from 0 to 2, to 0, to 1. Starting with 3 would
    // pass even if the choice did nothing, since visibility begins at 0.
    for (int nChoice : {5, 3, 4})
    {
        m_pWindow->ApplyWindMenuChoice(nChoice);
        EXPECT_EQ(m_pApp->m_nFanVisibility, nChoice - 3);
    }

    // Emptied so that the comparison covers the calls of the next choice alone.
    m_pApp->m_strCalls.clear();
    m_pWindow->ApplyWindMenuChoice(1);
    // Editing the wind deselects everything, clears the filter and reports the change. The
    // application merely records the first call, so the selected wind object is the window's own
    // work.
    EXPECT_EQ(m_pApp->m_strCalls, "all-;filter:;changed;");
    EXPECT_TRUE(Fan()->IsSelected());
    m_pApp->m_strCalls.clear();
    m_pWindow->ApplyWindMenuChoice(2);
    // Editing the selected object's wind sets the filter and leaves the selection as it is.
    EXPECT_EQ(m_pApp->m_strCalls, "filter:Wind;");

    // Copy, then paste brings the copied strength back; unknown words do nothing.
    m_pWindow->ApplyWindMenuChoice(7);
    EXPECT_TRUE(CFan::CanPasteWindSettings());
    // Moves the strength away from the copied 0.15; otherwise a paste that did nothing would pass.
    Fan()->FindProperty("Settings:Strength")->SetReal(0.4);
    m_pWindow->ApplyWindMenuChoice(8);
    EXPECT_FLOAT_EQ(static_cast<float>(Fan()->FindProperty("Settings:Strength")->GetReal()), 0.15f);
    m_pApp->m_strCalls.clear();
    // The numbers lie just outside the ones in use: -1 below 0, 11 above 10, and 99 and 105 on
    // either side of the conditions 100 to 104.
    for (int nChoice : {-1, 11, 99, 105})
        m_pWindow->ApplyWindMenuChoice(nChoice);
    EXPECT_EQ(m_pApp->m_strCalls, "");
    EXPECT_FLOAT_EQ(static_cast<float>(Fan()->FindProperty("Settings:Strength")->GetReal()), 0.15f);
}
