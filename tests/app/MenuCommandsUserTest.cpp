// The main window's menus as a user meets them in the real program: every entry's text, shortcut and
// visibility; the enabled states with no tree, with a tree and with a selection; redo by both
// shortcuts; full screen and back; the preferences dialog with its effect on the autosave surviving a
// restart; scene unit conversion as one undo step; the tree information dialog; the About dialog.
#include "MainWindowTestSupport.h"
#include "UrlCatcher.h"

#include "app/Analytics.h"
#include "app/AppPreferencesDialog.h"
#include "assets/Assets.h"
#include "app/MainWindowForm.h"
#include "editors/PropertyBar.h"
#include "eye/EyeProperty.h"
#include "generators/spine/StartNode.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "widgets/TreeInfoDialog.h"

#include <set>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{
// The path climbs two levels from the compile-time test data directory to the samples. This shared
// model is copied before a test opens it as a titled file, because the window writes beside the
// model it has open. Opened directly, it is loaded as an untitled tree.
const QString c_strMenuSample = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm";

// Flattens a menu into one string so that a single comparison catches a missing, extra, renamed or
// moved entry. Mnemonic ampersands stay in the text. For example, the actions New, separator, a
// hidden entry, separator, Save give "New|-|Save".
QString VisibleEntries(QMenu* pMenu)
{
    // What the user sees: texts of the visible entries, "-" for a separator Qt shows.
    QStringList astrEntries;
    // A separator is held back until another visible entry follows it. This drops a trailing one
    // and merges neighbouring ones, as QMenu does when it collapses separators on screen.
    bool bPendingSeparator = false;
    for (QAction* pAction : pMenu->actions())
    {
        // Hidden actions are skipped before the flag is touched, so a group whose entries are all
        // hidden leaves one separator behind, not two.
        if (!pAction->isVisible())
            continue;
        if (pAction->isSeparator())
        {
            // With nothing listed yet the flag stays false, which drops a separator at the top of
            // the menu.
            bPendingSeparator = !astrEntries.isEmpty();
            continue;
        }
        if (bPendingSeparator)
            astrEntries << "-";
        bPendingSeparator = false;
        // A submenu is written as its own title plus ">", so "Advanced>" can't be mistaken for a
        // plain entry called "Advanced".
        astrEntries << (pAction->menu() != nullptr ? pAction->menu()->title() + ">" : pAction->text());
    }
    return astrEntries.join("|");
}
} // namespace

// Shared fixture: a test calls OpenWindow first, then usually OpenSample, and drives the window
// through its named actions or simulated input. Action, Menu and OpenSample dereference m_pWindow,
// so they need OpenWindow to have run. Pointers they return belong to the window and die with it.
class MenuCommandsUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        // The scope was built from the window's raw pointer, so it has to go while the window
        // still exists. The base fixture is torn down last, after both.
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // ASSERT_TRUE leaves just this helper when it fails: Activate is then skipped, the failure is
    // recorded and the calling test carries on.
    // PreferencesChangeTheAutosaveIntervalAndHoldAfterARestart calls this a second time to play a
    // restart.
    void OpenWindow()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->show();
        // Showing a window is asynchronous on many platforms. Simulated clicks and keys need a
        // window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        Activate();
    }

    // Qt matches window shortcuts against the active window, so the key tests depend on this. The
    // result of the wait is dropped on purpose: where the platform grants no activation, the test
    // goes on after two seconds.
    void Activate()
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }

    // Searches the window's children recursively by object name and gives nullptr for an unknown
    // name. Tests that use the result unchecked rely on the action existing.
    QAction* Action(const char* pName) { return m_pWindow->findChild<QAction*>(pName); }
    QMenu* Menu(const char* pName) { return m_pWindow->findChild<QMenu*>(pName); }

    // Returns nullptr when the file can't be opened or no tree window is current, so callers
    // assert on the result before they use it.
    CTreeWindow* OpenSample()
    {
        // A copy: the window writes its autosave copy beside its model.
        if (!m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false))
            return nullptr;
        // Runs the event loop briefly so that work queued by the open is done before the current
        // tree window is asked for.
        QTest::qWait(50);
        return m_pWindow->GetCurrentTreeWindow(false);
    }

    // Declared before the window, hence destroyed after it: the folder is still there for as long
    // as the window may write into it.
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

// The expected strings are in the form VisibleEntries produces, including ampersands, the dots and
// the ">" of submenus. Adding, hiding or moving a menu entry means editing the matching row here.
TEST_F(MenuCommandsUserTest, EveryMenuShowsItsEntriesInOrder)
{
    OpenWindow();
    const struct
    {
        const char* pMenu;
        const char* pTitle;
        QString strEntries;
    } asMenus[] = {
        {"menuFile", "&File",
         "&New|New from s&ketch...|&Open...|&Close|-|&Save|Sa&ve incremental|S&ave as...|Save as &with "
         "assets...|-|"
         "Import tree parts...|Import material asset...|Import mesh asset...|Import camera from FBX...|-|"
         "Export to game...|Quick export to game...|-|&Export mesh...|Ex&port selected as mesh...|-|"
         "Render photo...|Export image...|Export material...|Export image sequence...|-|Advanced>|-|"
         "&Recent files|-|E&xit"},
        {"menuEdit", "&Edit",
         "Nothing to undo|Nothing to redo|-|U&ndo selection|R&edo selection|-|&Tree info...|&Preferences..."},
        {"menuTools", "&Tools",
         "&Generate collision objects...|-|&Render ambient occlusion|C&lear ambient occlusion|-|"
         "Create geometry force from selected generators|-|&Scene unit conversion...|"
         "&Arbitrary scene scale...|-|Wind wizard...|Growth wizard...|-|Remove unused assets|-|"
         "Reset lightmap scalars"},
        {"menuWindow", "&Window",
         "Edit Tree Window properties...|-|Fullscreen>|-|&Properties|&Generation editor|&Assets>|&Output|"
         "Timeline|-|&Reset layout..."},
        {"menuHelp", "&Help ",
         "&User manual...|Video tutorials...|&About Grovix Vurudiz...|-|Follow us on Twitter...|"
         "YouTube channel...|Facebook...|vurudiz.grovix.example..."},
        {"menuFullscreen", "Fullscreen", "Normal|Full screen|Full screen, no bars"},
        {"menuAssets", "&Assets", "&Materials|Material sets|M&eshes|&Displacements|M&asks"},
        {"menuAdvanced", "Advanced", "Open (compute disabled)..."},
    };
    for (const auto& c : asMenus)
    {
        QMenu* pMenu = Menu(c.pMenu);
        // A missing menu ends the test here, because the next checks dereference the pointer.
        ASSERT_NE(pMenu, nullptr) << c.pMenu;
        EXPECT_EQ(pMenu->title(), c.pTitle);
        EXPECT_EQ(VisibleEntries(pMenu), c.strEntries) << c.pMenu;
    }
    // The menu bar's order, and the entries that exist without being offered.
    QStringList astrTitles;
    // The bar's actions carry the menu titles in display order. The space after "&Help" belongs to
    // the title and must be matched exactly.
    for (QAction* pAction : m_pWindow->findChild<QMenuBar*>("menuBar")->actions())
        astrTitles << pAction->text();
    EXPECT_EQ(astrTitles.join("|"), "&File|&Edit|&Tools|&Window|&Help ");
    for (const char* pHidden : {"actionExport_world_building_data", "actionShop_for_tree_models_2",
                                "actionSupport_for_UE4_integration_issues",
                                "actionSupport_for_modeling_issues", "actionCheck_for_updates"})
        EXPECT_FALSE(Action(pHidden)->isVisible()) << pHidden;
    EXPECT_FALSE(Action("actionCheck_for_updates")->isEnabled());
    // The search field beside the menu bar.
    EXPECT_NE(m_pWindow->findChild<QLineEdit*>(), nullptr);
}

// Compares each action's complete shortcut list, so an added second shortcut fails just as a
// missing one does. An empty expected string means the action must have no shortcut at all.
TEST_F(MenuCommandsUserTest, ShortcutsAndActionData)
{
    OpenWindow();
    const struct
    {
        const char* pName;
        QString strShortcuts;
    } asCases[] = {
        {"actionNew", "Ctrl+N"},
        {"actionOpen", "Ctrl+O"},
        {"actionClose", "Ctrl+W"},
        {"actionSave", "Ctrl+S"},
        {"actionSaveAs", "Ctrl+Shift+S"},
        {"actionSaveAsWithAssets", "Ctrl+Alt+Shift+S"},
        {"actionImport_tree_parts", "Ctrl+I"},
        {"actionGameExport", "Ctrl+E"},
        {"actionExport", "Ctrl+Shift+E"},
        {"actionRender_photo", "F9"},
        {"actionExport_material", "F10"},
        {"actionUndo", "Ctrl+Z"},
        {"actionRedo", "Ctrl+Y, Ctrl+Shift+Z"},
        {"actionUndo_selection", "Alt+Z"},
        {"actionRedo_selection", "Alt+Y"},
        {"actionCompute_ambient_occlusion", "O"},
        {"actionUser_manual", "F1"},
        {"actionTree_info", ""},
        {"actionPreferences", ""},
    };
    for (const auto& c : asCases)
    {
        QAction* pAction = Action(c.pName);
        ASSERT_NE(pAction, nullptr) << c.pName;
        QStringList astrKeys;
        // QKeySequence::toString defaults to the portable form, so the expectations hold on every
        // platform and in every language. That form puts modifiers in the order Ctrl, Alt, Shift,
        // which is why the table says "Ctrl+Alt+Shift+S". Redo's two keys join to "Ctrl+Y,
        // Ctrl+Shift+Z".
        for (const QKeySequence& cKey : pAction->shortcuts())
            astrKeys << cKey.toString();
        EXPECT_EQ(astrKeys.join(", "), c.strShortcuts) << c.pName;
    }
    // These numbers are the modes that GetFullscreenMode reports in FullScreenCyclesAndComesBack:
    // 0 for normal, 1 for full screen, 2 for full screen without bars.
    EXPECT_EQ(Action("actionNormal")->data().toInt(), 0);
    EXPECT_EQ(Action("actionFullscreen_2")->data().toInt(), 1);
    EXPECT_EQ(Action("actionFullscreen_no_bars")->data().toInt(), 2);
    EXPECT_TRUE(Action("actionNormal")->isChecked());
    // Several game formats: the user chooses in the dialog.
    EXPECT_EQ(Action("actionGameExport")->data().toInt(), -1);
    EXPECT_EQ(Action("actionQuickGameExport")->data().toInt(), -1);
}

// Walks one window through three states and checks the same table in each. The steps build on one
// another: state 2 needs the tree opened for state 1, and the undo check after it needs the two
// selections recorded for state 2.
TEST_F(MenuCommandsUserTest, EnabledStatesFollowTreeAndSelection)
{
    OpenWindow();
    // Columns: no tree, the sample (a titled tree), the sample with a generator selected.
    const struct
    {
        const char* pName;
        // Indexed by the state number given to fCheck. {false, false, true}, for instance, means
        // enabled once a generator is selected and not before.
        bool abEnabled[3];
    } asCases[] = {
        {"actionSave", {false, true, true}},
        {"actionSaveAs", {false, true, true}},
        {"actionSaveAsWithAssets", {false, true, true}},
        {"actionClose", {false, true, true}},
        {"actionSaveIncremental", {false, true, true}},
        {"actionExport", {false, true, true}},
        {"actionGameExport", {false, true, true}},
        {"actionQuickGameExport", {false, true, true}},
        {"actionExportSelected", {false, false, true}},
        {"actionImport_tree_parts", {false, true, true}},
        {"actionImport_camera_from_FBX", {false, true, true}},
        {"actionTree_info", {false, true, true}},
        {"actionEdit_Tree_Window_properties", {false, true, true}},
        {"actionScene_unit_conversion", {false, true, true}},
        {"actionArbitrary_scene_scale", {false, true, true}},
        {"actionCompute_ambient_occlusion", {false, true, true}},
        {"actionWind_wizard", {false, true, true}},
        {"actionReset_lightmap_scalars", {false, true, true}},
        {"actionGenerate_collision_primitives", {false, true, true}},
        {"actionCreate_Geometry_Force_from_selected_generators", {false, true, true}},
        {"actionRemove_unused_assets", {false, true, true}},
        {"actionUndo_selection", {false, false, true}},
        {"actionRedo_selection", {false, false, false}},
        {"actionRender_photo", {false, true, true}},
        {"actionExport_image", {false, true, true}},
        {"actionImport_material_asset", {false, true, true}},
        // Entries whose dialogs this build lacks stay disabled throughout.
        {"actionImport_mesh_asset", {false, true, true}},
        // Always available.
        {"actionOpen", {true, true, true}},
        {"actionPreferences", {true, true, true}},
        {"actionUser_manual", {true, true, true}},
        {"actionAbout_Grovix_Vurudiz", {true, true, true}},
    };
    // The ASSERT inside returns from the lambda, not from the test, so a missing action ends this
    // state's check while later states still run.
    const auto fCheck = [&](int nState)
    {
        for (const auto& c : asCases)
        {
            ASSERT_NE(Action(c.pName), nullptr) << c.pName;
            EXPECT_EQ(Action(c.pName)->isEnabled(), c.abEnabled[nState]) << c.pName << " in state " << nState;
        }
        // The Tools menu is switched as a whole: it is disabled in state 0 and enabled as soon as
        // a tree is open.
        EXPECT_EQ(Menu("menuTools")->isEnabled(), nState > 0);
    };
    fCheck(0);
    EXPECT_EQ(Action("actionUndo")->text(), "Nothing to undo");
    EXPECT_EQ(Action("actionRedo")->text(), "Nothing to redo");

    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    // Brings the actions up to date with the new tree before their states are read.
    m_pWindow->UpdateActions();
    fCheck(1);

    // Two selections in a row: the history has a previous one.
    CTreeModel& rModel = pTree->m_cTreeModel;
    // Two different generators are needed to make two distinct entries in the selection history.
    ASSERT_GE(rModel.m_vGenerators.size(), 2u);
    rModel.m_vGenerators[0]->SetSelected(true);
    // Records the selection as it stands at this moment. Called after each of the two changes, it
    // leaves generator 0 as the step to go back to from generator 1. Without the first call, Undo
    // selection would have nothing to return to.
    pTree->UpdateSelectionHistory();
    rModel.m_vGenerators[0]->SetSelected(false);
    rModel.m_vGenerators[1]->SetSelected(true);
    pTree->UpdateSelectionHistory();
    m_pWindow->SelectionChanged(false);
    m_pWindow->UpdateActions();
    // Redo selection is still expected to be disabled here, since no selection step has been
    // undone yet.
    fCheck(2);

    // Undo selection steps back: afterwards Redo selection is offered.
    Action("actionUndo_selection")->trigger();
    EXPECT_TRUE(Action("actionRedo_selection")->isEnabled());
    // The previous selection is restored in full: generator 0 is selected again and generator 1 no
    // longer is.
    EXPECT_TRUE(rModel.m_vGenerators[0]->IsSelected());
    EXPECT_FALSE(rModel.m_vGenerators[1]->IsSelected());

    // Only the light selected counts for the selected-objects export.
    rModel.SetAllSelected(false, true);
    pTree->UpdateSelectionHistory();
    m_pWindow->UpdateActions();
    EXPECT_FALSE(Action("actionExportSelected")->isEnabled());
    EyeDisplayObject* pLight = rModel.GetLightObject();
    ASSERT_NE(pLight, nullptr);
    pLight->SetSelected(true);
    m_pWindow->UpdateActions();
    EXPECT_TRUE(Action("actionExportSelected")->isEnabled());
}

// Moves one undo step back and forth and reads the entry texts after each move. The steps depend
// on one another: each redo shortcut needs the Ctrl+Z before it, which puts the step on the redo
// side.
TEST_F(MenuCommandsUserTest, UndoTextsAndBothRedoShortcuts)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    CFan* pFan = pTree->m_cTreeModel.m_pFan;
    ASSERT_NE(pFan, nullptr);
    EyeProperty* pProperty = pFan->GetProperty(0);
    // Records a step under this name without altering the fan. The entry text is built from it:
    // "property change" becomes "Undo property change".
    m_pWindow->AddUndo(pFan, "property change", false);
    m_pWindow->UpdateActions();
    EXPECT_EQ(Action("actionUndo")->text(), "Undo property change");
    EXPECT_TRUE(Action("actionUndo")->isEnabled());
    (void)pProperty;

    QWidget* pFocus = m_pWindow->GetMdiArea();
    // QTest offers a key press to Qt's shortcut handling before it reaches the widget, so this
    // runs the action through its real shortcut and not through a direct call.
    QTest::keyClick(pFocus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Action("actionRedo")->text(), "Redo property change");
    // The single step has moved to the redo side, so Undo falls back to its empty text.
    EXPECT_EQ(Action("actionUndo")->text(), "Nothing to undo");
    QTest::keyClick(pFocus, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Action("actionUndo")->text(), "Undo property change");
    // Undoes the step again, so that the second redo shortcut has something to redo.
    QTest::keyClick(pFocus, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(pFocus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Action("actionUndo")->text(), "Undo property change");
    // With the step redone, nothing is left on the redo side, so the text is the empty one again.
    EXPECT_EQ(Action("actionRedo")->text(), "Nothing to redo");
}

// Ctrl+W closes the tree, whatever has the focus inside the window: the tree's sub-window offers no
// second Ctrl+W that would make the shortcut ambiguous.
TEST_F(MenuCommandsUserTest, ControlWClosesTheTree)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    // The Close action is disabled without a tree, and the shortcut of a disabled action doesn't
    // fire. The actions are therefore brought up to date before the key is pressed.
    m_pWindow->UpdateActions();
    QMdiSubWindow* pSubWindow = m_pWindow->GetMdiArea()->currentSubWindow();
    ASSERT_NE(pSubWindow, nullptr);
    // The key goes to the widget inside the sub-window, where a shortcut of the sub-window would
    // compete with that of the main window. Qt triggers neither action when two enabled shortcuts
    // match.
    QTest::keyClick(pSubWindow->widget(), Qt::Key_W, Qt::ControlModifier);
    // The tree window may disappear a few event loop turns after the key, so the condition is
    // polled for up to five seconds instead of being checked once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pWindow->GetCurrentTreeWindow(false) == nullptr; }, 5000));
    EXPECT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
}

// Takes the modes in the order 0, 1, 2, 0: the menu makes the first change and Alt+Return the
// other two. The output dock stands for all docks: it is visible at the start, hidden in mode 2
// and visible again in mode 0.
TEST_F(MenuCommandsUserTest, FullScreenCyclesAndComesBack)
{
    OpenWindow();
    QDockWidget* pOutput = m_pWindow->findChild<QDockWidget*>("dockOutput");
    ASSERT_TRUE(pOutput->isVisible());

    Action("actionFullscreen_2")->trigger();
    // Gives the window system time to carry out the state change, which is not complete when
    // trigger returns.
    QTest::qWait(50);
    EXPECT_EQ(m_pWindow->GetFullscreenMode(), 1);
    EXPECT_TRUE(m_pWindow->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(Action("actionFullscreen_2")->isChecked());
    EXPECT_FALSE(Action("actionNormal")->isChecked());
    // Choosing the current mode again changes nothing, and its entry stays checked.
    Action("actionFullscreen_2")->trigger();
    EXPECT_EQ(m_pWindow->GetFullscreenMode(), 1);
    EXPECT_TRUE(Action("actionFullscreen_2")->isChecked());

    // Alt+Return goes on to full screen without docks, then back to normal with the docks.
    QTest::keyClick(m_pWindow.get(), Qt::Key_Return, Qt::AltModifier);
    QTest::qWait(50);
    EXPECT_EQ(m_pWindow->GetFullscreenMode(), 2);
    EXPECT_FALSE(pOutput->isVisible());
    EXPECT_TRUE(Action("actionFullscreen_no_bars")->isChecked());
    QTest::keyClick(m_pWindow.get(), Qt::Key_Return, Qt::AltModifier);
    QTest::qWait(50);
    EXPECT_EQ(m_pWindow->GetFullscreenMode(), 0);
    EXPECT_FALSE(m_pWindow->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(pOutput->isVisible());
    EXPECT_TRUE(Action("actionNormal")->isChecked());
}

TEST_F(MenuCommandsUserTest, ResetLayoutForgetsTheStoredArrangementOnlyAfterOk)
{
    OpenWindow();
    // Plants a recognisable value through the application's default settings, so the test doesn't
    // depend on whether an arrangement has been stored before.
    QSettings().setValue("MainWindow/State", QByteArray("x"));
    {
        // The answerer has to exist before the trigger, because the action doesn't return until
        // its message box is answered. Each block has its own, so that the recorded boxes belong
        // to one run.
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "Cancel";
        Action("m_pwMenuResetLayout")->trigger();
        // After Cancel there must be no second box: the restart notice belongs to the confirmed
        // path.
        EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    }
    EXPECT_TRUE(QSettings().contains("MainWindow/State"));
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "OK";
        Action("m_pwMenuResetLayout")->trigger();
        // Index 1 is the second box, shown after the question has been confirmed. QList::value
        // gives an empty string when that box never came, so the test fails cleanly instead of
        // reading past the end. Boxes are recorded as title, "|" and text.
        EXPECT_EQ(cAnswerer.m_astrBoxes.value(1),
                  "Reset Layout|Restart the application for the changes to take effect.");
    }
    EXPECT_FALSE(QSettings().contains("MainWindow/State"));
    // The close does not store the arrangement again.
    m_pWindow->close();
    EXPECT_FALSE(QSettings().contains("MainWindow/State"));
}

// Sets an interval, checks that the running timer follows it, checks that Cancel keeps it, then
// builds a new window to see whether the value was stored.
TEST_F(MenuCommandsUserTest, PreferencesChangeTheAutosaveIntervalAndHoldAfterARestart)
{
    OpenWindow();
    {
        CModalAnswerer cAnswerer;
        // Runs while the dialog is open. The answerer then accepts the dialog, unless
        // m_bCancelOptions is set, so values entered here are the ones applied.
        cAnswerer.m_pfnOptions = [](QDialog* pDialog)
        {
            auto* pTabs = pDialog->findChild<QTabWidget*>("tabWidget");
            EXPECT_EQ(pTabs->currentIndex(), 0);
            auto* pInterval = pDialog->findChild<QDoubleSpinBox*>("m_pwAutosaveInterval");
            // 0 is refused: the smallest interval is kept.
            pInterval->setValue(0.0);
            EXPECT_GT(pInterval->value(), 0.0);
            pInterval->setValue(2.5);
        };
        Action("actionPreferences")->trigger();
        // Option dialogs are recorded as object name, "|" and window title. The whole list is
        // compared, so a second dialog would fail as well.
        EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"AppPreferences|Preferences"});
    }
    EXPECT_FLOAT_EQ(m_pWindow->GetPreferences().m_fAutosaveInterval, 2.5f);
    QTimer* pAutosave = FindTimer(*m_pWindow, "AutosaveTimer");
    ASSERT_NE(pAutosave, nullptr);
    EXPECT_TRUE(pAutosave->isActive());
    // QTimer counts milliseconds while the preference is in minutes: 2.5 * 60 * 1000 = 150000.
    EXPECT_EQ(pAutosave->interval(), 150000);

    // A cancelled dialog changes nothing, even after a reset button.
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_bCancelOptions = true;
        // The reset changes the dialog's own fields. Because the dialog is then cancelled, the 2.5
        // accepted before must remain in the window's preferences.
        cAnswerer.m_pfnOptions = [](QDialog* pDialog)
        { static_cast<CAppPreferencesDialog*>(pDialog)->ResetGeneral(); };
        Action("actionPreferences")->trigger();
    }
    EXPECT_FLOAT_EQ(m_pWindow->GetPreferences().m_fAutosaveInterval, 2.5f);

    // Plays a restart inside one process: close the window, drop the scope that refers to it,
    // destroy it, then build a new one. Every object that held the preference is gone by then, so
    // the 2.5 read below must have been loaded from storage.
    m_pWindow->close();
    m_pScope.reset();
    m_pWindow.reset();
    OpenWindow();
    EXPECT_FLOAT_EQ(m_pWindow->GetPreferences().m_fAutosaveInterval, 2.5f);
    EXPECT_EQ(FindTimer(*m_pWindow, "AutosaveTimer")->interval(), 150000);
}

// Follows three values from different places through a cancelled conversion, an accepted one and
// an undo: the window's icon scale, the tree generator's size scalar and the fan's motion
// distance. All three must move by the same factor and return together.
TEST_F(MenuCommandsUserTest, SceneUnitConversionIsOneUndoStep)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    ASSERT_NE(rModel.m_pFan, nullptr);
    EyeProperty* pIconScale = pTree->m_vProperties[CTreeWindow::ePropIconScale];
    const float fIconScale = pIconScale->GetReal();
    CGenerator* pTreeGenerator = rModel.m_pRootNode->m_pGenerator;
    ASSERT_NE(pTreeGenerator, nullptr);
    // Looks the property up from the root node at each call, so the reading stays valid if undo
    // puts other objects in place. A missing property or one of another kind yields -1, which the
    // assertion below rejects.
    const auto fSize = [&rModel]()
    {
        EyeProperty* pSize = rModel.m_pRootNode->m_pGenerator->FindProperty("Generation:Size scalar");
        return pSize != nullptr && pSize->IsSplineProperty() ? static_cast<CSplineProperty*>(pSize)->m_fValue
                                                             : -1.0f;
    };
    const float fSizeBefore = fSize();
    // The value must be above zero for a second reason too: a zero would look the same before and
    // after any scaling.
    ASSERT_GT(fSizeBefore, 0.0f);
    const auto fWindDistance = [&rModel]()
    {
        EyeProperty* pDistance = rModel.m_pFan->FindProperty("Global Motion:Distance");
        return pDistance != nullptr && pDistance->IsSplineProperty()
                   ? static_cast<CSplineProperty*>(pDistance)->m_fValue
                   : -1.0f;
    };
    const float fWindDistanceBefore = fWindDistance();
    ASSERT_GT(fWindDistanceBefore, 0.0f);
    // Baseline for the step counts below: unchanged after Cancel, one more after the conversion,
    // and back to this number after the undo.
    const size_t nUndoSteps = pTree->m_vUndo.size();

    // Cancel changes nothing.
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_bCancelOptions = true;
        Action("actionScene_unit_conversion")->trigger();
        // Shows that the dialog really opened and was cancelled. Without this, an action that did
        // nothing would pass the next check.
        EXPECT_EQ(cAnswerer.m_astrOptionDialogs.size(), 1);
    }
    EXPECT_EQ(pTree->m_vUndo.size(), nUndoSteps);

    // Feet (the preference's unit) to metres.
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_pfnOptions = [](QDialog* pDialog)
        {
            EXPECT_EQ(pDialog->findChild<QLabel*>("m_pCurrentUnit")->text(),
                      "The current scene unit is Foot");
            // The units are chosen by position in the lists: entry 5 is the foot and entry 1 the
            // metre, which gives the factor 0.3048 expected below.
            pDialog->findChild<QComboBox*>("m_pwConvertFrom")->setCurrentIndex(5);
            pDialog->findChild<QComboBox*>("m_pwConvertTo")->setCurrentIndex(1);
        };
        Action("actionScene_unit_conversion")->trigger();
    }
    QTest::qWait(20);
    // The factor must be applied exactly once. A scale of 1 becomes 0.3048, whereas a second pass
    // over the same value would give about 0.0929 and fail.
    EXPECT_NEAR(pIconScale->GetReal(), fIconScale * 0.3048f, 1e-5f);
    // Scaled once: the tree's size scalar, the wind's distances and the window's icons.
    EXPECT_NEAR(fSize(), fSizeBefore * 0.3048f, 1e-5f);
    EXPECT_NEAR(fWindDistance(), fWindDistanceBefore * 0.3048f, 1e-5f);
    // Three kinds of value were changed, yet just one step may be added. Otherwise a single undo
    // would leave the scene partly converted.
    ASSERT_EQ(pTree->m_vUndo.size(), nUndoSteps + 1);
    EXPECT_EQ(pTree->GetUndoName(), "Scene unit conversion");

    // One undo gives everything back.
    Action("actionUndo")->trigger();
    QTest::qWait(20);
    // Fetches the property again, because the pointer taken before the undo need not be the one
    // the window holds now.
    pIconScale = pTree->m_vProperties[CTreeWindow::ePropIconScale];
    EXPECT_NEAR(pIconScale->GetReal(), fIconScale, 1e-5f);
    EXPECT_NEAR(fSize(), fSizeBefore, 1e-5f);
    EXPECT_NEAR(fWindDistance(), fWindDistanceBefore, 1e-5f);
    EXPECT_EQ(pTree->m_vUndo.size(), nUndoSteps);
}

TEST_F(MenuCommandsUserTest, TreeInfoDialogKeepsEveryItemAndIsOneUndoStep)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    auto* pRoot = dynamic_cast<CStartNode*>(pTree->m_cTreeModel.m_pRootNode);
    ASSERT_NE(pRoot, nullptr);
    // One standard item plus "custom a" to "custom g", which makes seven custom items for the
    // dialog's five rows. Items f and g have no row of their own, so they are the ones a careless
    // write-back would lose.
    TTreeInfo mapStart = {{"Author", "Ann"}};
    for (char c = 'a'; c <= 'g'; ++c)
        mapStart[std::string("custom ") + c] = std::string("value ") + c;
    // Written straight into the node, so this setup adds no undo step of its own.
    pRoot->m_mapTreeInfo = mapStart;

    // Accepted unchanged: the seven custom items (two beyond the five rows) survive, and the step is
    // recorded.
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_pfnOptions = [](QDialog* pDialog)
        {
            EXPECT_EQ(pDialog->findChild<QLineEdit*>("m_pAuthor")->text(), "Ann");
            EXPECT_EQ(pDialog->findChild<QLineEdit*>("m_pCustom1")->text(), "custom a");
            // isHidden tells whether the label itself was hidden, independently of whether its
            // parents are on screen yet. The label must be offered here because two items don't
            // fit.
            EXPECT_FALSE(pDialog->findChild<QLabel*>("m_pMoreCustom")->isHidden());
        };
        Action("actionTree_info")->trigger();
        EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"TreeInfoDialog|Tree Info"});
    }
    // The full record is compared, including the two items the dialog gave no row.
    EXPECT_EQ(pRoot->m_mapTreeInfo, mapStart);
    // The step is recorded even though accepting the dialog altered nothing.
    EXPECT_EQ(pTree->GetUndoName(), "file info");

    // An edit, then undo restores the record.
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_pfnOptions = [](QDialog* pDialog)
        { pDialog->findChild<QLineEdit*>("m_pAuthor")->setText("Bo"); };
        Action("actionTree_info")->trigger();
    }
    EXPECT_EQ(pRoot->m_mapTreeInfo.at("Author"), "Bo");
    Action("actionUndo")->trigger();
    // The root is fetched again after the undo, since the node held before it may have been
    // replaced.
    pRoot = dynamic_cast<CStartNode*>(pTree->m_cTreeModel.m_pRootNode);
    // The undo takes back just the edit, so the record is again the one from before the second
    // dialog.
    EXPECT_EQ(pRoot->m_mapTreeInfo.at("Author"), "Ann");
}

TEST_F(MenuCommandsUserTest, AboutShowsTheVersion)
{
    OpenWindow();
    CModalAnswerer cAnswerer;
    QString strVersion;
    // The label's text is copied out while the dialog is open, because the dialog has closed by
    // the time trigger returns. The pattern below accepts a one-digit day padded with a space,
    // such as "Jan  5", as well as a two-digit one.
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    { strVersion = pDialog->findChild<QLabel*>("m_pwVersionLabel")->text(); };
    Action("actionAbout_Grovix_Vurudiz")->trigger();
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"AboutDialog|About Grovix Vurudiz"});
    // The build date is the program's own, which may be a day before this test's (a build across
    // midnight): its form is checked, not its day.
    EXPECT_TRUE(strVersion.contains(QRegularExpression(R"(Version 9\.3\.0 \(Build [A-Z][a-z]{2} [ 0-9]\d \d{4}\))")))
        << strVersion.toStdString();
}

// Gives two generators the same name in one command and expects the second to receive a number.
TEST_F(MenuCommandsUserTest, RenamingSeveralObjectsKeepsTheirNamesApart)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    // Generators 1 and 2 are renamed and 0 is left alone, so at least three are needed.
    ASSERT_GE(rModel.m_vGenerators.size(), 3u);
    rModel.SetAllSelected(false, true);
    std::vector<CGenerator*> vPicked = {rModel.m_vGenerators[1], rModel.m_vGenerators[2]};
    for (CGenerator* pGenerator : vPicked)
        pGenerator->SetSelected(true);
    CModalAnswerer cAnswerer;
    // This is the text entered when the rename asks for a name. It applies to both selected
    // generators.
    cAnswerer.m_strInput = "Branch";
    m_pWindow->RenameSelected();
    // A set drops duplicates, so two generators with equal names would leave one entry and fail.
    // It also leaves open which of the two got "Branch" and which "Branch 2".
    std::set<std::string> setNames;
    for (CGenerator* pGenerator : vPicked)
        setNames.insert(pGenerator->GetName());
    EXPECT_EQ(setNames, (std::set<std::string>{"Branch", "Branch 2"}));
}

TEST_F(MenuCommandsUserTest, HelpOpensPagesOnlyWhenAsked)
{
    // Created before the window, so that a page opened during start-up would be caught too. The
    // emptiness check right after OpenWindow relies on this order.
    CUrlCatcher cCatcher;
    OpenWindow();
    EXPECT_TRUE(cCatcher.m_astrUrls.isEmpty());
    QLineEdit* pSearch = m_pWindow->findChild<QLineEdit*>();
    ASSERT_NE(pSearch, nullptr);
    pSearch->setFocus();
    QTest::keyClicks(pSearch, "wind wizard");
    QTest::keyClick(pSearch, Qt::Key_Return);
    ASSERT_EQ(cCatcher.m_astrUrls.size(), 1);
    // The typed text arrives as a query in which the space has become "+": "wind wizard" gives
    // "wind+wizard". Checking just the end leaves the host part of the address out of the test.
    EXPECT_TRUE(cCatcher.m_astrUrls[0].endsWith("vurudiz/doku.php?do=search&id=wind+wizard"))
        << cCatcher.m_astrUrls[0].toStdString();
    // The field is cleared by the search, which is also what makes the next Return a search with
    // an empty term.
    EXPECT_TRUE(pSearch->text().isEmpty());
    // An empty field still searches.
    QTest::keyClick(pSearch, Qt::Key_Return);
    ASSERT_EQ(cCatcher.m_astrUrls.size(), 2);
    EXPECT_TRUE(cCatcher.m_astrUrls[1].endsWith("id="));

    Action("actionUser_manual")->trigger();
    Action("actionVideo_tutorials")->trigger();
    Action("actionYouTube_channel_2")->trigger();
    // Two searches plus three menu entries make five. They are caught in call order, so index 2 is
    // the manual and indices 3 and 4 are the two video entries.
    ASSERT_EQ(cCatcher.m_astrUrls.size(), 5);
    EXPECT_TRUE(cCatcher.m_astrUrls[2].endsWith("vurudiz/doku.php"));
    // Both video entries open the same channel.
    EXPECT_EQ(cCatcher.m_astrUrls[3], cCatcher.m_astrUrls[4]);
}

// Compares the list of temporary folders before and after three attempts: no tree, an untitled
// tree and a titled, writable one. CompileTree must return false each time and leave no folder
// behind.
TEST_F(MenuCommandsUserTest, CompilingATreeWithoutAWritableFileCreatesNothing)
{
    OpenWindow();
    // Lists folders in the system's temp directory whose names are enclosed in braces. The braces
    // are literal characters in a QDir name filter and the star is the wildcard.
    const auto fTempFolders = []()
    { return QDir(QDir::tempPath()).entryList({"{*}"}, QDir::Dirs | QDir::NoDotAndDotDot); };
    // The temp directory may already hold such folders, so the test compares with this list and
    // doesn't expect an empty one.
    const QStringList astrBefore = fTempFolders();
    // No tree, then an untitled tree: nothing is created.
    EXPECT_FALSE(m_pWindow->CompileTree());
    m_pWindow->OpenModelFile(c_strMenuSample, true, false);
    ASSERT_NE(m_pWindow->GetCurrentTreeWindow(false), nullptr);
    EXPECT_FALSE(m_pWindow->CompileTree());
    EXPECT_EQ(fTempFolders(), astrBefore);

    // A saved tree without the compiler: the run fails, says so, and its temporary folder is gone.
    QTemporaryDir cDir;
    // The extra dot in the name puts a file through the run whose base name is ambiguous: "oak" or
    // "oak.young".
    const QString strModel = cDir.path() + "/oak.young.gxm";
    ASSERT_TRUE(QFile::copy(c_strMenuSample, strModel));
    // QFile::copy carries the source's permissions over, so a copy of a read-only sample would be
    // read-only too. This case needs a model that can be written.
    QFile::setPermissions(strModel, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
    EXPECT_FALSE(m_pWindow->CompileTree());
    EXPECT_EQ(fTempFolders(), astrBefore);
    // The model's own folder is checked as well: after the failed run it must contain just the
    // copied model.
    EXPECT_EQ(QDir(cDir.path()).entryList(QDir::Files), QStringList{"oak.young.gxm"});
}

TEST_F(MenuCommandsUserTest, MenusOpenFromTheMenuBarAndRunTheirEntries)
{
    OpenWindow();
    QMenuBar* pBar = m_pWindow->findChild<QMenuBar*>("menuBar");
    ASSERT_NE(pBar, nullptr);
    // Each menu opens under its title with the mouse and closes with Escape; the Tools menu only with
    // a tree.
    const auto fOpenAndClose = [&](const char* pName)
    {
        QMenu* pMenu = Menu(pName);
        // actionGeometry gives the title's rectangle in the menu bar's own coordinates, which is
        // what mouseClick expects for that widget.
        QTest::mouseClick(pBar, Qt::LeftButton, {}, pBar->actionGeometry(pMenu->menuAction()).center());
        // Where the menu is expected to stay closed, this second is the time given to it before
        // the answer is no.
        const bool bOpened = QTest::qWaitFor([&] { return pMenu->isVisible(); }, 1000);
        if (bOpened)
        {
            // An open popup takes the mouse and keyboard input, so leaving it up would swallow the
            // click on the next title.
            QTest::keyClick(pMenu, Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !pMenu->isVisible(); }, 2000)) << pName;
        }
        return bOpened;
    };
    for (const char* pName : {"menuFile", "menuEdit", "menuWindow", "menuHelp"})
        EXPECT_TRUE(fOpenAndClose(pName)) << pName;
    EXPECT_FALSE(fOpenAndClose("menuTools"));

    // Edit > Preferences... clicked with the mouse opens the dialog on its first page.
    QMenu* pEdit = Menu("menuEdit");
    // Installed before the click, because the dialog is modal and must be answered from within its
    // own event loop.
    CModalAnswerer cAnswerer;
    // No page has the index -1, so the final comparison with 0 also fails when the callback never
    // ran.
    int nPage = -1;
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    { nPage = pDialog->findChild<QTabWidget*>()->currentIndex(); };
    QTest::mouseClick(pBar, Qt::LeftButton, {}, pBar->actionGeometry(pEdit->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pEdit->isVisible(); }, 2000));
    QTest::mouseClick(pEdit, Qt::LeftButton, {}, pEdit->actionGeometry(Action("actionPreferences")).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cAnswerer.m_astrOptionDialogs.isEmpty(); }, 5000));
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"AppPreferences|Preferences"});
    EXPECT_EQ(nPage, 0);

    // A disabled entry does nothing when clicked: Tree info without a tree.
    cAnswerer.m_astrOptionDialogs.clear();
    QTest::mouseClick(pBar, Qt::LeftButton, {}, pBar->actionGeometry(pEdit->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pEdit->isVisible(); }, 2000));
    QTest::mouseClick(pEdit, Qt::LeftButton, {}, pEdit->actionGeometry(Action("actionTree_info")).center());
    // There is no event to wait for when nothing should happen, so a fixed pause gives an unwanted
    // dialog time to show.
    QTest::qWait(100);
    EXPECT_TRUE(cAnswerer.m_astrOptionDialogs.isEmpty());
    // Clicking a disabled entry may leave the menu open. It is closed here, so that the click on
    // Tools below reaches the menu bar.
    if (pEdit->isVisible())
        QTest::keyClick(pEdit, Qt::Key_Escape);

    ASSERT_NE(OpenSample(), nullptr);
    EXPECT_TRUE(fOpenAndClose("menuTools"));
}

TEST_F(MenuCommandsUserTest, UnitConversionProposesTheModelsUnitAndScaleByOneIsStillAStep)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    // A model saved in metres while the program works in feet.
    pTree->m_cTreeModel.m_fSceneUnitScale = 1.8288f;
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_bCancelOptions = true;
        QString strFrom, strTo;
        cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
        {
            strFrom = pDialog->findChild<QComboBox*>("m_pwConvertFrom")->currentText();
            strTo = pDialog->findChild<QComboBox*>("m_pwConvertTo")->currentText();
        };
        Action("actionScene_unit_conversion")->trigger();
        EXPECT_EQ(strFrom, "Meters");
        EXPECT_EQ(strTo, "Feet");
    }

    // Taken after the cancelled dialog. The two accepted scalings below must raise it by one each.
    const size_t nSteps = pTree->m_vUndo.size();
    EyeProperty* pIconScale = pTree->m_vProperties[CTreeWindow::ePropIconScale];
    const float fIconScale = pIconScale->GetReal();
    {
        CModalAnswerer cAnswerer;
        // The dialog is accepted with its initial factor of 1.0, so the values stay the same while
        // the step is still recorded.
        cAnswerer.m_pfnOptions = [](QDialog* pDialog)
        { EXPECT_EQ(pDialog->findChild<QDoubleSpinBox*>("m_pwScale")->value(), 1.0); };
        Action("actionArbitrary_scene_scale")->trigger();
        EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"ScaleDialog|Scene Scale"});
    }
    EXPECT_EQ(pTree->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(pTree->GetUndoName(), "Arbitrary scene scale");
    EXPECT_FLOAT_EQ(pTree->m_vProperties[CTreeWindow::ePropIconScale]->GetReal(), fIconScale);

    // Stepping the factor down with the arrow key ends at the smallest factor the field shows, not at 0,
    // so the scene can be scaled back.
    double dFactor = -1.0;
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_pfnOptions = [&dFactor](QDialog* pDialog)
        {
            auto* pScale = pDialog->findChild<QDoubleSpinBox*>("m_pwScale");
            // Twelve presses from the initial 1.0 must end exactly at 0.00001. A factor of 0 would
            // turn every size into 0, and no later factor could restore it.
            for (int i = 0; i < 12; ++i)
                QTest::keyClick(pScale, Qt::Key_Down);
            dFactor = pScale->value();
        };
        Action("actionArbitrary_scene_scale")->trigger();
    }
    EXPECT_DOUBLE_EQ(dFactor, 0.00001);
    EXPECT_EQ(pTree->m_vUndo.size(), nSteps + 2);
    // Neither command changes the preference.
    EXPECT_FLOAT_EQ(m_pWindow->GetPreferences().m_fSizeIndicator, 6.0f);
}

// Covers a second way into the preferences and a button whose effect doesn't wait for the dialog's
// OK.
TEST_F(MenuCommandsUserTest, PreferencesFromThePropertyBarAndTheShaderCacheButton)
{
    OpenWindow();
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    EXPECT_FALSE(m_pWindow->m_bClearShaderCacheOnExit);
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_bCancelOptions = true;
        int nPage = -1;
        cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
        { nPage = pDialog->findChild<QTabWidget*>("tabWidget")->currentIndex(); };
        pBar->Prefs();
        // The property bar opens the dialog on the page with index 2, unlike Edit > Preferences,
        // which starts on index 0.
        EXPECT_EQ(nPage, 2);
    }

    // "Clear Shader Cache" acts at once, whatever becomes of the dialog.
    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = "OK";
    {
        // The dialog is built directly and never run modally. The click is handled at once, and
        // the reject after it must not take the flag back.
        CAppPreferencesDialog cDialog(m_pWindow.get());
        cDialog.findChild<QPushButton*>("m_pClearShaderCache")->click();
        cDialog.reject();
    }
    EXPECT_TRUE(m_pWindow->m_bClearShaderCacheOnExit);
    // The whole list is compared, so exactly one box with this text may have appeared.
    EXPECT_EQ(
        cAnswerer.m_astrBoxes,
        QStringList{"Shader Cache|The shader cache will be cleared the next time you close and restart the "
                    "Grovix Vurudiz"});
}

// The view switches reached by name: each slot turns its switch of the current tree window over, and
// back again; without a tree window they do nothing.
TEST_F(MenuCommandsUserTest, ViewSwitchSlotsTurnTheCurrentTreeWindowsSwitches)
{
    OpenWindow();
    struct SCase
    {
        // The slot is looked up by this name at run time, so renaming it in the window compiles
        // without complaint and fails here.
        const char* szSlot;
        int nEntry;
    };
    const SCase aCases[] = {
        {"SlotToggleAxisIndicator", CTreeWindow::ePropShowAxisIndicator},
        {"SlotToggleGrid", CTreeWindow::ePropShowGrid},
        {"SlotToggleGroundShadow", CTreeWindow::ePropShowGround},
        {"SlotToggleHeightIndicator", CTreeWindow::ePropShowHeight},
        {"SlotToggleLight", CTreeWindow::ePropShowLight},
        {"SlotToggleOverlay", CTreeWindow::ePropShowOverlay},
    };
    for (const SCase& c : aCases)
        EXPECT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), c.szSlot)) << c.szSlot << " without a tree";

    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    for (const SCase& c : aCases)
    {
        EyeProperty* pSwitch = pTree->GetWindowProperty(c.nEntry);
        ASSERT_NE(pSwitch, nullptr) << c.szSlot;
        // The starting state is read, not assumed. Calling the slot twice then covers both
        // directions, whether the switch was on or off in the sample.
        const bool bBefore = pSwitch->GetBool();
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), c.szSlot)) << c.szSlot;
        EXPECT_EQ(pSwitch->GetBool(), !bBefore) << c.szSlot;
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), c.szSlot)) << c.szSlot;
        EXPECT_EQ(pSwitch->GetBool(), bBefore) << c.szSlot;
    }

    // The extras: the debug draw flags go, and the same slot brings back the ones that were on.
    constexpr uint32_t c_uiNormals = 64;
    CTreeModel& rModel = pTree->m_cTreeModel;
    // Sets this flag in addition to those already on, so that the extras slot has something to
    // hide and later to bring back.
    rModel.SetDrawFlags(rModel.m_uiDrawFlags | c_uiNormals);
    ASSERT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), "SlotToggleExtras"));
    EXPECT_EQ(rModel.m_uiDrawFlags & c_uiNormals, 0u);
    ASSERT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), "SlotToggleExtras"));
    // Masking looks at this one flag and ignores the others, whose state depends on the sample.
    EXPECT_EQ(rModel.m_uiDrawFlags & c_uiNormals, c_uiNormals);
}

// Tools > Remove unused assets takes out what nothing uses and keeps what the used materials bring
// along (a set's members, a back material, a cut-out mesh); one undo brings every asset back.
TEST_F(MenuCommandsUserTest, RemoveUnusedAssetsKeepsWhatTheTreeUsesAndIsOneUndoStep)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    CAssets* pAssets = rModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    // What the sample's tree uses stays.
    std::set<int32_t> setMaterials, setMeshes, setDisplacements, setMasks;
    // Each call adds to the four sets, so after the loop they hold the assets used by all
    // generators together.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        CTreeModel::CollectUsedAssets(pGenerator, setMaterials, setMeshes, setDisplacements, setMasks);
    // At least one used material is required, because the links below are attached to it.
    ASSERT_FALSE(setMaterials.empty());
    const int32_t nUsed = *setMaterials.begin();
    const int nUsedIndex = pAssets->GetMaterialIndex(nUsed);
    ASSERT_GE(nUsedIndex, 0);
    // The used material gets a back material and a cut-out mesh; two more assets nothing uses.
    pAssets->AddMaterial("Back of used", 901);
    pAssets->AddMesh("Cutout of used", 902);
    // The material is looked up again through the container after the additions. A reference taken
    // earlier could be left dangling when the container grows.
    pAssets->GetMaterials()[size_t(pAssets->GetMaterialIndex(nUsed))].m_nBackMaterialID = 901;
    pAssets->GetMaterials()[size_t(pAssets->GetMaterialIndex(nUsed))].m_nCutoutMeshID = 902;
    pAssets->AddMaterial("Nobody's", 903);
    pAssets->AddMesh("Nobody's mesh", 904);
    // Counted after the four additions and before the removal, so these are the sizes the undo has
    // to restore.
    const size_t nMaterialsBefore = pAssets->GetMaterials().size();
    const size_t nMeshesBefore = pAssets->GetMeshes().size();

    m_pWindow->UpdateActions();
    ASSERT_TRUE(Action("actionRemove_unused_assets")->isEnabled());
    Action("actionRemove_unused_assets")->trigger();
    // Completes any undo step still pending, so that the step name read below belongs to this
    // command.
    pTree->FlushPendingUndo();
    for (const int32_t nId : setMaterials)
        EXPECT_GE(pAssets->GetMaterialIndex(nId), 0) << nId;
    // The generators were examined before 901 existed. It survives through the back material link
    // alone, and the mesh 902 likewise through the cut-out link.
    EXPECT_GE(pAssets->GetMaterialIndex(901), 0);
    EXPECT_NE(pAssets->GetMeshInfo(902), nullptr);
    // A negative index means that no material has this ID, and a null mesh info means the same for
    // meshes.
    EXPECT_LT(pAssets->GetMaterialIndex(903), 0);
    EXPECT_EQ(pAssets->GetMeshInfo(904), nullptr);
    EXPECT_EQ(pTree->GetUndoName(), "remove unused assets");

    QTest::keyClick(m_pWindow->GetMdiArea(), Qt::Key_Z, Qt::ControlModifier);
    // The asset container is fetched again after the undo, in case the model now holds another
    // one.
    pAssets = rModel.GetAssets();
    EXPECT_EQ(pAssets->GetMaterials().size(), nMaterialsBefore);
    EXPECT_EQ(pAssets->GetMeshes().size(), nMeshesBefore);
    EXPECT_GE(pAssets->GetMaterialIndex(903), 0);
    EXPECT_NE(pAssets->GetMeshInfo(904), nullptr);
}

// Tools > Create Geometry Force from selected generators adds a geometry force made from the selected
// generator, one undo step.
TEST_F(MenuCommandsUserTest, GeometryForceFromTheSelectedGeneratorIsOneUndoStep)
{
    OpenWindow();
    CTreeWindow* pTree = OpenSample();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    // The force is made from computed nodes, so the test waits until a computation has finished
    // and no further one is due. Thirty seconds leave room for slow machines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rModel.m_bHasComputed && !rModel.NeedsCompute(); }, 30000));
    // The sapling's stem.
    CGenerator* pBranches = nullptr;
    // A generator may have no template node, hence the null check. The loop runs to the end, so
    // the last matching generator is taken if there are several.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->GetClassName() == "Branch")
            pBranches = pGenerator;
    ASSERT_NE(pBranches, nullptr);
    // Without nodes there would be no geometry to make the force from.
    ASSERT_FALSE(pBranches->GetNodes().empty());
    // Clears the selection first, so that the force comes from this one generator.
    rModel.SetAllSelected(false, true);
    pBranches->SetSelected(true);
    m_pWindow->UpdateActions();
    const size_t nForces = rModel.m_vForces.size();
    QAction* pAction = Action("actionCreate_Geometry_Force_from_selected_generators");
    ASSERT_TRUE(pAction->isEnabled());
    pAction->trigger();
    pTree->FlushPendingUndo();
    ASSERT_EQ(rModel.m_vForces.size(), nForces + 1);
    // The new force is expected at the end of the list. The size check before this guarantees that
    // the list is not empty.
    EXPECT_EQ(rModel.m_vForces.back()->GetForceType(), eForceGeometry);
    EXPECT_EQ(pTree->GetUndoName(), "new force");
    // The text is checked without a call to UpdateActions: within this time the window has to
    // refresh its actions by itself.
    QTest::qWait(200);
    EXPECT_EQ(Action("actionUndo")->text(), "Undo new force");
    QTest::keyClick(m_pWindow->GetMdiArea(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rModel.m_vForces.size(), nForces);
}

// Commands of the Tools menu tell the usage reports what was done: the record names the kind of work
// first ("render", "wizard") and the command second.
TEST_F(MenuCommandsUserTest, ToolsCommandsReportTheirUseUnderTheirKindOfWork)
{
    OpenWindow();
    ASSERT_NE(OpenSample(), nullptr);
    const struct
    {
        const char* pAction;
        const char* pDialog; // accepted when it shows
        CAnalytics::TRecord vExpected;
    } asCases[] = {
        {"actionCompute_ambient_occlusion", nullptr, {{"type", "render"}, {"data", "ao"}}},
        {"actionGrowth_wizard", "CGrowthWizardDialog", {{"type", "wizard"}, {"data", "growth"}}},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.pAction);
        bool bAccepted = false;
        // Started before the trigger. While the dialog runs its own event loop, the timer keeps
        // firing every 20 ms, finds the dialog and accepts it.
        QTimer cTimer;
        cTimer.setInterval(20);
        QObject::connect(&cTimer, &QTimer::timeout,
                         [&]
                         {
                             QDialog* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             // The object name must match, so a different dialog is not accepted
                             // by mistake. For a row without a dialog name nothing is accepted.
                             if (pDialog != nullptr && c.pDialog != nullptr && pDialog->objectName() == c.pDialog)
                             {
                                 bAccepted = true;
                                 pDialog->accept();
                             }
                         });
        cTimer.start();
        // Puts a neutral record in last place, so that a command which reports nothing can't pass
        // on the record left by the previous row.
        ReportAnalyticsEvent("none", "", "");
        Action(c.pAction)->trigger();
        cTimer.stop();
        // Fails in both directions: when the expected dialog didn't come, and when one was
        // accepted for a row that names none.
        EXPECT_EQ(bAccepted, c.pDialog != nullptr);
        CAnalytics* pAnalytics = m_pWindow->findChild<CAnalytics*>();
        ASSERT_NE(pAnalytics, nullptr);
        // A copy, because the first pair is removed from it below.
        CAnalytics::TRecord vRecord = pAnalytics->GetLastRecord();
        ASSERT_FALSE(vRecord.empty());
        EXPECT_EQ(vRecord.front().first, "id");
        // The "id" pair is checked by name and then dropped, since its value isn't part of the
        // expectation. A record of id, type and data becomes {type, render}, {data, ao}, which can
        // be compared directly.
        vRecord.erase(vRecord.begin());
        EXPECT_EQ(vRecord, c.vExpected);
    }
}

// The plain O key renders the ambient occlusion, unless a text field takes the letter: in the help
// search field it is typed.
TEST_F(MenuCommandsUserTest, ThePlainOKeyRendersTheOcclusionOutsideTextFields)
{
    OpenWindow();
    ASSERT_NE(OpenSample(), nullptr);
    // Returns the second pair's value, which is the type because "id" comes first. A missing
    // reporter or a record with fewer than two pairs gives an empty string, which matches neither
    // expectation.
    const auto fLastType = [&]() -> std::string
    {
        CAnalytics* pAnalytics = m_pWindow->findChild<CAnalytics*>();
        if (pAnalytics == nullptr || pAnalytics->GetLastRecord().size() < 2)
            return std::string();
        return pAnalytics->GetLastRecord()[1].second;
    };
    QLineEdit* pSearch = m_pWindow->findChild<QLineEdit*>();
    ASSERT_NE(pSearch, nullptr);

    // Sets the last type to "none", so that either outcome can be told apart: it stays "none" if
    // the shortcut was not run and becomes "render" if it was.
    ReportAnalyticsEvent("none", "", "");
    pSearch->setFocus();
    QTest::keyClick(pSearch, Qt::Key_O);
    // The letter must arrive in the field and the last record must be unchanged. Either check
    // alone would miss a key that did both.
    EXPECT_EQ(pSearch->text(), "o");
    EXPECT_EQ(fLastType(), "none");

    QWidget* pArea = m_pWindow->GetMdiArea();
    // Focus leaves the text field first, so that the same key is now free to act as the shortcut.
    pArea->setFocus();
    QTest::keyClick(pArea, Qt::Key_O);
    EXPECT_EQ(fLastType(), "render");
}
