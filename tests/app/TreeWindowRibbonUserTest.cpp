// The tree window's ribbon tried in the real main window with mouse clicks and keys, as a new user
// tries it: the groups and buttons with their tooltips, the draw-flag actions, the compressed toolbar
// and its stored preference, choosing a render mode from the Render button and with Ctrl+digit, hiding
// the leaves from the Show menu, the light pop-up, switching the wind off and on, and the message badge
// of a generation warning. With GROVIX_SCREENSHOT_DIR set, the window is saved as PNG pictures.
#include "MainWindowTestSupport.h"
#include "TreeWindowMenuClicker.h"

#include "eye/EyeProperty.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"
#include "model/tree/MessageTable.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "support/HeadlessApp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A pixel counts once when its 32-bit value differs in any way, even by one step in one channel.
// Pictures of different size are compared over the part they share, so the size difference itself
// adds nothing. A null picture gives 0, because its height of 0 leaves no row to visit.
int CountChangedPixels(const QImage& a, const QImage& b)
{
    // The bottom 24 rows are left out, so a status text that changes there cannot pass for a
    // change of the scene.
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()) - 24; ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// Clearly green pixels (the sapling's leaves), above the status line.
int CountGreenPixels(const QImage& cImage)
{
    int n = 0;
    for (int y = 0; y < cImage.height() - 24; ++y)
        for (int x = 0; x < cImage.width(); ++x)
        {
            const QColor c = cImage.pixelColor(x, y);
            // Green must lead both other channels by more than 30, which keeps grey and brownish
            // pixels out: (90, 121, 90) counts, (100, 130, 90) does not, since 130 is not above
            // 130.
            n += c.green() > c.red() + 30 && c.green() > c.blue() + 30 ? 1 : 0;
        }
    return n;
}
} // namespace

// Holds one main window with the sapling open. A test calls OpenSapling first, since the helpers
// below go through the pointers it fills in, and usually Settle next, so that its picture or state
// is not taken in the middle of a computation.
class TreeWindowRibbonUserTest : public MainWindowFixture
{
  protected:
    // The scope was built on the window's raw pointer, so it is released before the window. The
    // base class cleans up last, when neither exists any more.
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void OpenSapling()
    {
        // Assigning here replaces whatever window the fixture still held, so a test may call
        // OpenSapling a second time to get a fresh one.
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1400, 900);
        m_pWindow->show();
        {
            // The inner braces limit the capture to the loading of the model; output of the later
            // steps is not caught by it.
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"),
                                                 false, false));
        }
        // The three pointers taken from here on are borrowed from the window. They go stale as
        // soon as m_pWindow is reset, and the next OpenSapling fetches them anew.
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        m_pHost = m_pTree->m_pToolbarHost;
        ASSERT_NE(m_pHost, nullptr);
        m_pView = m_pHost->GetView();
        QApplication::setActiveWindow(m_pWindow.get());
        // Mouse events and frames need a window that is really on the screen, and show() alone
        // does not wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView));
    }

    // Frames until the model is computed and drawn; the last frame.
    QImage Settle()
    {
        // Drives the window by hand: event processing lets timers and finished work be delivered,
        // and each grab draws a frame. The two alternate because a frame can start work that later
        // events complete.
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        QImage cFrame;
        // At least four frames are drawn even if the model looks finished at once, and at most
        // 200, so that a model which never comes to rest cannot hang the test. A model that is
        // idle from the start leaves the loop at i == 4, and the frame returned is then the fifth.
        for (int i = 0; i < 200 && (i < 4 || rModel.NeedsCompute() || rModel.m_bComputing ||
                                    m_pView->GetStartFrames() > 0);
             ++i)
        {
            QApplication::processEvents();
            cFrame = m_pView->grabFramebuffer();
        }
        return m_pView->grabFramebuffer();
    }

    // Clicks a ribbon button and chooses through the menu it opens.
    QString ClickAndChoose(int nButton, const QStringList& vPath, QStringList* pFirstMenu = nullptr)
    {
        // The result is the text of what went wrong, empty on success, so callers compare it with
        // "" and a failed check prints the reason.
        QPushButton* pButton = m_pTree->GetToolbarButton(nButton);
        if (pButton == nullptr)
            return "no button";
        // The clicker has to exist before the click. A menu that runs its own event loop keeps
        // mouseClick from returning until it is closed, and something must already be waiting to
        // choose from it.
        CMenuClicker cClicker(vPath);
        QTest::mouseClick(pButton, Qt::LeftButton);
        // A loaded machine can take seconds to open a menu.
        const bool bFinished = QTest::qWaitFor([&] { return cClicker.Done(); }, 20000);
        // Lets events queued by the choice arrive before the caller looks at the model.
        QApplication::processEvents();
        if (!bFinished)
            return "menu never finished";
        // The entries are handed over even when the choice itself failed, but not after a timeout,
        // when the caller's list stays as it was.
        if (pFirstMenu != nullptr)
            *pFirstMenu = cClicker.m_vFirstMenu;
        return cClicker.m_strProblem;
    }

    // Does nothing unless the environment variable is set, so ordinary runs write no files. The
    // name is given without folder and extension: "ribbon" becomes ribbon.png in the chosen
    // folder.
    void Picture(const char* szName)
    {
        if (const char* szFolder = std::getenv("GROVIX_SCREENSHOT_DIR"))
            m_pWindow->grab().save(QString(szFolder) + "/" + szName + ".png");
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    // Declared after the temporary folder and before the scope. Members are destroyed in reverse
    // order, so even without TearDown the scope would go first, then the window, and the folder
    // with the model last.
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTree = nullptr;
    CDisplaySystemGroupWidget* m_pHost = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
};

TEST_F(TreeWindowRibbonUserTest, RibbonGroupsButtonsTooltipsAndDrawFlagActions)
{
    OpenSapling();
    // The groups in ribbon order; the resolution and misc groups stay hidden.
    QStringList vTitles;
    // vTitles takes every group box in layout order, vShown just the visible ones. Comparing both
    // lists proves that a hidden group exists and is hidden, which a missing title alone could not
    // tell apart from a group that was never made.
    QStringList vShown;
    QLayout* pLayout = m_pHost->GetRibbon()->layout();
    // The layout may also hold spacers. Their widget() is null, qobject_cast passes the null on,
    // and the item is skipped.
    for (int i = 0; i < pLayout->count(); ++i)
        if (QGroupBox* pGroup = qobject_cast<QGroupBox*>(pLayout->itemAt(i)->widget()))
        {
            vTitles << pGroup->title();
            if (pGroup->isVisible())
                vShown << pGroup->title();
        }
    EXPECT_EQ(vTitles, (QStringList{"View", "Scene", "Resolution", "Mode", "Edit", "Misc", "Post"}));
    EXPECT_EQ(vShown, (QStringList{"View", "Scene", "Mode", "Edit", "Post"}));
    Picture("ribbon");

    // One expected button per row. The style is the widget's object name, by which a Qt style
    // sheet can select it, and the tooltip is compared by its beginning, so the rest of its
    // wording may change freely.
    struct SButton
    {
        int m_nButton;
        const char* m_szGroup;
        const char* m_szStyle;
        const char* m_szText;
        bool m_bCheckable;
        bool m_bShown;
        const char* m_szTooltipStart;
    };
    // A button is expected to be hidden for one of two reasons: its whole group is hidden
    // (Resolution and Misc), or the button alone is, as with Target, Standard and Export, whose
    // groups are shown. A new ribbon button needs its own row here, as the loop checks just what
    // the table lists.
    const SButton c_asButtons[] = {
        {CTreeWindow::eButtonRender, "View", "RibbonButton", "Render", false, true,
         "Specify the style in which the scene is rendered."},
        {CTreeWindow::eButtonShow, "View", "RibbonButton", "Show", false, true,
         "Control which geometry types are shown in the viewport."},
        {CTreeWindow::eButtonZoom, "View", "RibbonButton", "Zoom", false, true, "Zoom the camera view"},
        {CTreeWindow::eButtonTarget, "View", "RibbonButton", "Target", false, false, "Click this button"},
        {CTreeWindow::eButtonForces, "Scene", "RibbonButton", "Forces", false, true,
         "Access force functions."},
        {CTreeWindow::eButtonCollisionObjects, "Scene", "RibbonButton", "Collision Objects", false, true,
         "Access collision object functions."},
        {CTreeWindow::eButtonWind, "Scene", "RibbonButton", "Wind", false, true, "Access high level wind"},
        {CTreeWindow::eButtonLight, "Scene", "RibbonButton", "Light", false, true,
         "Access light properties."},
        {CTreeWindow::eButtonCameras, "Scene", "RibbonButton", "Cameras", false, true, "Access scene camera"},
        {CTreeWindow::eButtonHigh, "Resolution", "LeftRibbon", "High", true, false, "High resolution"},
        {CTreeWindow::eButtonMedium, "Resolution", "MiddleRibbon", "Medium", true, false,
         "Medium resolution"},
        {CTreeWindow::eButtonLow, "Resolution", "MiddleRibbon", "Low", true, false, "Low resolution"},
        {CTreeWindow::eButtonDraft, "Resolution", "RightRibbon", "Draft", true, false, "Draft resolution"},
        {CTreeWindow::eButtonGenerators, "Mode", "LeftRibbon", "Generator", true, true,
         "All property edits apply to the selected generator(s)."},
        {CTreeWindow::eButtonNodes, "Mode", "MiddleRibbon", "Node", true, true,
         "All property edits apply to the selected node(s)."},
        {CTreeWindow::eButtonFreehand, "Mode", "RightRibbon", "Freehand", true, true,
         "Use the freehand tools"},
        {CTreeWindow::eButtonComputeStyle, "Mode", "RibbonButton", "Standard", false, false,
         "Change the algorithm"},
        {CTreeWindow::eButtonAdd, "Edit", "RibbonButton", "Add", false, true, "Add geometry to the model"},
        {CTreeWindow::eButtonVisibility, "Edit", "RibbonButton", "Visibility", false, true,
         "Control how much"},
        {CTreeWindow::eButtonGizmo, "Edit", "RibbonButton", "Gizmo", false, true,
         "Set options for the transform gizmo."},
        {CTreeWindow::eButtonSeason, "Edit", "RibbonButton", "Season", false, true, "Set the season"},
        {CTreeWindow::eButtonFastEdit, "Misc", "RibbonButton", "Fast Edit", true, false,
         "Enable this option"},
        {CTreeWindow::eButtonTool, "Misc", "RibbonButton", "Tool", false, false, "Select which tool"},
        {CTreeWindow::eButtonAO, "Post", "RibbonButton", "AO", false, true, "Compute ambient occlusion"},
        {CTreeWindow::eButtonCollision, "Post", "RibbonButton", "Collision", false, true,
         "Eliminate colliding leaf meshes."},
        {CTreeWindow::eButtonExport, "Post", "RibbonButton", "Export", false, false, "Export the model"},
        // The fold button shows its arrow picture alone.
        {CTreeWindow::eButtonCollapse, "Post", "RibbonButton", "", false, true,
         "Collapse or expand the toolbar."},
    };
    for (const SButton& r : c_asButtons)
    {
        // A null button ends the test at once, because the checks after it would read through the
        // pointer.
        QPushButton* pButton = m_pTree->GetToolbarButton(r.m_nButton);
        ASSERT_NE(pButton, nullptr) << r.m_szText;
        SCOPED_TRACE(r.m_szText);
        // The button must be a direct child of its group box; a container placed between the two
        // would make this cast null.
        QGroupBox* pGroup = qobject_cast<QGroupBox*>(pButton->parentWidget());
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pGroup->title(), r.m_szGroup);
        EXPECT_EQ(pButton->objectName(), r.m_szStyle);
        EXPECT_EQ(pButton->text(), r.m_szText);
        EXPECT_EQ(pButton->isCheckable(), r.m_bCheckable);
        EXPECT_EQ(pButton->isVisible(), r.m_bShown);
        EXPECT_TRUE(pButton->toolTip().startsWith(r.m_szTooltipStart)) << pButton->toolTip().toStdString();
    }
    // The buttons show their pictures from the data folder.
    for (int nButton : {CTreeWindow::eButtonRender, CTreeWindow::eButtonShow, CTreeWindow::eButtonForces,
                        CTreeWindow::eButtonSeason, CTreeWindow::eButtonGenerators, CTreeWindow::eButtonCollapse})
    {
        QPushButton* pButton = m_pTree->GetToolbarButton(nButton);
        // A picture file that cannot be loaded gives an icon without a pixmap, and that shows up
        // here as a null pixmap.
        EXPECT_FALSE(pButton->icon().pixmap(16, 16).isNull()) << pButton->toolTip().toStdString();
    }
    // Hot-key hints name only keys the viewport really has.
    EXPECT_TRUE(m_pTree->GetToolbarButton(CTreeWindow::eButtonZoom)->toolTip().endsWith("\n\nHot key: Z"));
    EXPECT_FALSE(m_pTree->GetToolbarButton(CTreeWindow::eButtonTarget)->toolTip().contains("Hot key"));
    EXPECT_FALSE(m_pTree->GetToolbarButton(CTreeWindow::eButtonAO)->toolTip().contains("Hot key"));
    EXPECT_FALSE(m_pTree->GetToolbarButton(CTreeWindow::eButtonHigh)->toolTip().contains("Ctrl+D"));
    EXPECT_TRUE(m_pTree->GetToolbarButton(CTreeWindow::eButtonGenerators)->isChecked())
        << "generator editing";

    // The six draw-flag actions live on the hidden tool bar; each flips exactly its bits.
    EXPECT_FALSE(m_pHost->GetToolBar()->isVisible());
    // The text includes the tab and the key hint after it, which Qt menus show in the shortcut
    // column. The bits are what the action carries as its data and flips in the model's draw
    // flags.
    struct SFlag
    {
        const char* m_szText;
        uint32_t m_uiBits;
    };
    // Leaves own two bits (3 is 1 + 2), the others one each, and no bit belongs to two rows. That
    // is why a flip can be checked with a plain exclusive or.
    const SFlag c_asFlags[6] = {{"Leaves\t1", 3},     {"Fronds\t2", 8},
                                {"Branches\t3", 4},   {"Zones / Meshes (no wind)\t4", 512},
                                {"Proxies\t9", 4096}, {"Targets\t5", 1024}};
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    for (int i = 0; i < 6; ++i)
    {
        QAction* pAction = m_pTree->m_apDrawFlagActions[i];
        ASSERT_NE(pAction, nullptr);
        SCOPED_TRACE(c_asFlags[i].m_szText);
        EXPECT_EQ(pAction->text(), c_asFlags[i].m_szText);
        EXPECT_EQ(pAction->data().toUInt(), c_asFlags[i].m_uiBits);
        EXPECT_TRUE(pAction->isCheckable());
        // The starting flags are read rather than assumed, so the check holds whichever flags are
        // on by default.
        const uint32_t uiBefore = rModel.m_uiDrawFlags;
        pAction->trigger();
        // With flags 15, the leaves action gives 15 ^ 3 = 12 and leaves the bits 4 and 8 alone.
        // Comparing the whole value also catches an action that touches a foreign bit.
        EXPECT_EQ(rModel.m_uiDrawFlags, uiBefore ^ c_asFlags[i].m_uiBits);
        EXPECT_EQ(pAction->isChecked(), (rModel.m_uiDrawFlags & c_asFlags[i].m_uiBits) != 0);
        // The second trigger must restore the exact value, so that each action of the loop starts
        // from the same flags.
        pAction->trigger();
        EXPECT_EQ(rModel.m_uiDrawFlags, uiBefore);
    }
}

TEST_F(TreeWindowRibbonUserTest, CollapseButtonCompressesTheToolbarAndTheNextWindowRemembersIt)
{
    OpenSapling();
    QPushButton* pRender = m_pTree->GetToolbarButton(CTreeWindow::eButtonRender);
    QPushButton* pCollapse = m_pTree->GetToolbarButton(CTreeWindow::eButtonCollapse);
    EXPECT_FALSE(m_pTree->m_bCompressedToolbar) << "no stored preference: expanded";
    EXPECT_EQ(pCollapse->property("iconFile").toString(), "arrow_left.png");

    // The one click has three effects that are checked in turn: the labels vanish, the arrow
    // picture turns round, and the preference is written at once, not just when the window closes.
    QTest::mouseClick(pCollapse, Qt::LeftButton);
    EXPECT_TRUE(m_pTree->m_bCompressedToolbar);
    for (int nButton : {CTreeWindow::eButtonRender, CTreeWindow::eButtonAO, CTreeWindow::eButtonGenerators,
                        CTreeWindow::eButtonCameras})
        EXPECT_TRUE(m_pTree->GetToolbarButton(nButton)->text().isEmpty()) << nButton;
    EXPECT_EQ(pCollapse->property("iconFile").toString(), "arrow_right.png");
    // Without a default, a missing key reads as false, so this passes only if true was really
    // stored.
    EXPECT_TRUE(QSettings().value("preferences/m_bCompressedToolbar").toBool());
    Picture("ribbon-compressed");

    QTest::mouseClick(pCollapse, Qt::LeftButton);
    EXPECT_EQ(pRender->text(), "Render");
    EXPECT_EQ(m_pTree->GetToolbarButton(CTreeWindow::eButtonNodes)->text(), "Node");
    // Here the default is true for the opposite reason: a missing key would read as true and fail,
    // so the check proves that false was stored and the key not merely removed.
    EXPECT_FALSE(QSettings().value("preferences/m_bCompressedToolbar", true).toBool());

    // A stored true makes the next window start compressed.
    QSettings().setValue("preferences/m_bCompressedToolbar", true);
    // Destroying the window takes its buttons along, so pRender and pCollapse must not be used
    // below. The last check asks the new window for its button.
    m_pWindow.reset();
    m_pScope.reset();
    OpenSapling();
    EXPECT_TRUE(m_pTree->m_bCompressedToolbar);
    EXPECT_TRUE(m_pTree->GetToolbarButton(CTreeWindow::eButtonRender)->text().isEmpty());
}

TEST_F(TreeWindowRibbonUserTest, RenderButtonAndCtrlDigitChooseRenderModesThatChangeThePicture)
{
    OpenSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    // Kept as the reference picture; it must be settled, or the differences counted later could
    // come from the model still being computed.
    const QImage cStandard = Settle();
    EXPECT_EQ(rModel.m_strRenderMode, "_____Standard.fx") << "the first by name is the default";

    // The Render button: the program's modes by name, with their Ctrl+digit hints.
    QStringList vEntries;
    // The entry is named without its key hint: "Normals" finds "Normals\tCtrl+3".
    EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonRender, {"Normals"}, &vEntries), "");
    ASSERT_GE(vEntries.size(), 4);
    // The first four entries are fixed in order, and further modes may follow. A label is the
    // mode's file name without leading underscores and extension, as "___AO.fx" is listed as "AO".
    EXPECT_EQ(vEntries.mid(0, 4),
              (QStringList{"Standard\tCtrl+1", "AO\tCtrl+2", "Normals\tCtrl+3", "Unlit\tCtrl+4"}));
    EXPECT_EQ(rModel.m_strRenderMode, "Normals.fx");
    const QImage cNormals = Settle();
    // Checking the mode's name alone would miss a mode that is set but never drawn. More than 500
    // changed pixels show that the new mode reached the picture.
    EXPECT_GT(CountChangedPixels(cStandard, cNormals), 500);
    Picture("render-normals");

    // Ctrl+2 on the view: the second mode of the menu.
    m_pView->setFocus();
    QTest::keyClick(m_pView, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(rModel.m_strRenderMode, "___AO.fx");
    const QImage cOcclusion = Settle();
    // Compared with the Normals picture, not the first one, because that is the mode the key press
    // replaced.
    EXPECT_GT(CountChangedPixels(cNormals, cOcclusion), 500);
    QTest::keyClick(m_pView, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(rModel.m_strRenderMode, "_____Standard.fx");
}

TEST_F(TreeWindowRibbonUserTest, ShowMenuHidesTheLeavesAndShowsThemAgain)
{
    OpenSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    const QImage cWithLeaves = Settle();
    const int nGreen = CountGreenPixels(cWithLeaves);
    // The later limits are fractions of this count. With at least 21 green pixels, a quarter is
    // still 5, so the comparison below keeps some room for stray pixels.
    ASSERT_GT(nGreen, 20) << "the sapling's leaves are green";

    EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonShow, {"Leaves"}), "");
    // Both leaf bits have to go; a single one left over would make this nonzero.
    EXPECT_EQ(rModel.m_uiDrawFlags & 3u, 0u);
    // The menu entry and the tool bar action stand for the same flags, so a choice in the menu
    // must also update the action's check mark.
    EXPECT_FALSE(m_pTree->m_apDrawFlagActions[0]->isChecked());
    const QImage cWithout = Settle();
    // Relative limits keep the test independent of the exact rendering: with 400 green pixels at
    // first, fewer than 100 may remain when hidden, and more than 200 must be there once the
    // leaves are back.
    EXPECT_LT(CountGreenPixels(cWithout), nGreen / 4);
    Picture("leaves-hidden");

    EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonShow, {"Leaves"}), "");
    EXPECT_EQ(rModel.m_uiDrawFlags & 3u, 3u);
    EXPECT_GT(CountGreenPixels(Settle()), nGreen / 2);
}

TEST_F(TreeWindowRibbonUserTest, LightMenuChangesTheShadowsAndThePresetAsUndoSteps)
{
    OpenSapling();
    EyeLight* pLight = m_pTree->m_cTreeModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    EyeProperty* pQuality = pLight->FindProperty("Shadows:Quality");
    ASSERT_NE(pQuality, nullptr);
    Settle();
    const int32_t nBefore = pQuality->GetInt();
    // Picks a quality that differs from the current one, 4 if it is 1 and otherwise 1. Choosing
    // the current value would change nothing and leave no undo step to look for.
    const int32_t nChoice = nBefore == 1 ? 4 : 1;
    QStringList vTop;
    EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonLight,
                             {"Shadows", QString::fromStdString(EyeLight::GetShadowQualityName(nChoice))},
                             &vTop),
              "");
    EXPECT_EQ(vTop, (QStringList{"Edit light properties...", "Presets", "Shadows", "Ambient occlusion"}));
    EXPECT_EQ(pQuality->GetInt(), nChoice);
    // Pending changes have to be turned into an undo step before its name can be asked for.
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->GetUndoName(), "shadow quality");
    Settle();

    // A preset other than the current colours changes the light's properties.
    if (pLight->GetPresets().size() >= 2)
    {
        // The second preset is taken by its place in the list, so the test does not depend on the
        // names the presets have.
        EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonLight,
                                 {"Presets", QString::fromStdString(pLight->GetPresets()[1].m_strName)}),
                  "");
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_pTree->GetUndoName(), "lighting preset");
    }
    // Undo goes back from the newest step: first the preset, then the shadow quality.
    m_pTree->Undo();
    m_pTree->Undo();
    // The property is looked up again instead of being read through pQuality, so the check does
    // not rely on undo keeping the same property object.
    EXPECT_EQ(pLight->FindProperty("Shadows:Quality")->GetInt(), nBefore);
}

TEST_F(TreeWindowRibbonUserTest, WindMenuSwitchesTheWindOffAndOnAgain)
{
    OpenSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ASSERT_NE(rModel.m_pFan, nullptr);
    Settle();
    // The sapling's own wind state is not assumed. Two choices must flip it and flip it back,
    // whichever way it started.
    const bool bStart = rModel.IsFanWindActive();
    EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonWind, {"Enabled"}), "");
    EXPECT_NE(rModel.IsFanWindActive(), bStart);
    EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonWind, {"Enabled"}), "");
    EXPECT_EQ(rModel.IsFanWindActive(), bStart);
    // The comparison of moving pictures below needs the wind on, so it is switched on here if the
    // file had it off.
    if (!bStart)
    {
        EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonWind, {"Enabled"}), "");
    }
    ASSERT_TRUE(rModel.IsFanWindActive());

    // With the wind on the tree sways: two frames a moment apart differ; switched off it stands still.
    Settle();
    const QImage cFirst = m_pView->grabFramebuffer();
    // Gives the tree time to sway visibly. The limit of 20 pixels below is low because the moving
    // parts of a small tree cover little of the picture.
    QTest::qWait(400);
    const QImage cLater = m_pView->grabFramebuffer();
    EXPECT_GT(CountChangedPixels(cFirst, cLater), 20);
    EXPECT_EQ(ClickAndChoose(CTreeWindow::eButtonWind, {"Enabled"}), "");
    EXPECT_FALSE(rModel.IsFanWindActive());
    // The tree must have come to rest before the reference frame is taken, since the following
    // check allows not one changed pixel.
    Settle();
    const QImage cStill = m_pView->grabFramebuffer();
    QTest::qWait(400);
    EXPECT_EQ(CountChangedPixels(cStill, m_pView->grabFramebuffer()), 0);
}

TEST_F(TreeWindowRibbonUserTest, GenerationWarningShowsTheMessageBadge)
{
    OpenSapling();
    Settle();
    // Makes sure the sapling brings no badge of its own, which could otherwise be mistaken for the
    // one added below.
    EXPECT_TRUE(m_pTree->m_strDrawnBadgeText.empty());
    const int nWarning = FirstGenerationWarning();
    ASSERT_GE(nWarning, 0);
    CGenerator* pGenerator = m_pTree->m_cTreeModel.m_vGenerators.back();
    // The message is attached to the generator's first node, so there must be one.
    ASSERT_FALSE(pGenerator->GetNodes().empty());
    SThreadMessageLists* pLists = pGenerator->GetMessageLists();
    // Add and Collect come before the selection change, because that is the moment the message
    // list reads them.
    pLists->Add(nWarning, pGenerator->GetNodes()[0]);
    pLists->Collect();
    // The window's message list reads the messages when the selection changes.
    g_pSysApp->SelectionChanged(false);
    QTest::qWait(100);
    // The badge text and icon are recorded while a frame is drawn, so a new frame is needed before
    // they are checked.
    m_pView->grabFramebuffer();
    EXPECT_EQ(m_pTree->m_strDrawnBadgeText, GetGenerationMessage(nWarning)->m_strTitle);
    EXPECT_EQ(m_pTree->m_nDrawnBadgeIcon, 1) << "the warning icon";
    Picture("message-badge");
}

TEST_F(TreeWindowRibbonUserTest, ViewportCornerLightButtonAndMessageBadgeAnswerTheMouse)
{
    OpenSapling();
    Settle();
    EyeLight* pLight = m_pTree->m_cTreeModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    EyeProperty* pQuality = pLight->FindProperty("Shadows:Quality");
    // Takes 3 if the quality is 2 and otherwise 2, so the choice from the menu is sure to be a
    // change.
    const int32_t nChoice = pQuality->GetInt() == 2 ? 3 : 2;
    {
        // A right click on the light button in the top right corner opens the light menu.
        CMenuClicker cClicker({"Shadows", QString::fromStdString(EyeLight::GetShadowQualityName(nChoice))});
        // The point lies 10 pixels in from the right edge and 10 down from the top, reckoned from
        // the view's current width.
        QTest::mouseClick(m_pView, Qt::RightButton, Qt::NoModifier, QPoint(m_pView->width() - 10, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return cClicker.Done(); }, 20000)) << "the light menu opened";
        EXPECT_EQ(cClicker.m_strProblem, "");
        EXPECT_EQ(pQuality->GetInt(), nChoice);
    }

    // A warning's badge: a click on it opens the window's message list at the pointer.
    const int nWarning = FirstGenerationWarning();
    CGenerator* pGenerator = m_pTree->m_cTreeModel.m_vGenerators.back();
    pGenerator->GetMessageLists()->Add(nWarning, pGenerator->GetNodes()[0]);
    pGenerator->GetMessageLists()->Collect();
    g_pSysApp->SelectionChanged(false);
    QTest::qWait(100);
    m_pView->grabFramebuffer();
    const SOverlayRect r = m_pTree->m_rMessageBadge;
    ASSERT_FALSE(r.IsEmpty());
    ASSERT_NE(m_pTree->m_pMessageDialog, nullptr);
    // The dialog must be closed at first, or its being visible after the click would prove
    // nothing.
    EXPECT_FALSE(m_pTree->m_pMessageDialog->isVisible());
    // The pointer rests on the badge where the last frame drew it (the status lines above it may still
    // settle while the machine is busy). It comes through the window, as a user's pointer does.
    QPoint cBadge;
    QWindow* pBadgeWindow = m_pView->window()->windowHandle();
    ASSERT_NE(pBadgeWindow, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            // The rectangle is read again on every try, as the badge can move between frames.
            // cBadge is captured by reference and therefore ends up holding the position that
            // worked, which the click below uses.
            const SOverlayRect& rNow = m_pTree->m_rMessageBadge;
            // Overlay rectangles measure upwards from the bottom of the view, Qt downwards from
            // the top. In a view 600 high, a badge from 20 to 40 has its middle at 30 and so at y
            // = 570 for Qt.
            cBadge = QPoint(int((rNow.m_fLeft + rNow.m_fRight) / 2),
                            m_pView->height() - int((rNow.m_fBottom + rNow.m_fTop) / 2));
            QTest::mouseMove(pBadgeWindow, m_pView->mapTo(m_pView->window(), cBadge));
            m_pView->grabFramebuffer();
            return m_pTree->m_bMessageBadgeHovered;
        },
        20000));
    QTest::mouseClick(m_pView, Qt::LeftButton, Qt::NoModifier, cBadge);
    EXPECT_TRUE(m_pTree->m_pMessageDialog->isVisible());
    Picture("message-list");
    // Closed again so that the list is not left open while the window is taken down.
    m_pTree->m_pMessageDialog->hide();
}

// The wind gauge's four controls answer the mouse as a user drags them, each drag one undo step: the
// strength handle sets the wind strength, the gust handle the gust above it (never below 0.026), the
// frequency handle the gust frequency and the band the gust variance. Holding V and dragging turns the
// light, again one step.
TEST_F(TreeWindowRibbonUserTest, WindGaugeDragsAndTheLightDragAreOneUndoStepEach)
{
    OpenSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CFan* pFan = rModel.m_pFan;
    ASSERT_NE(pFan, nullptr);
    // Sets known values that lie away from where the drags below end, so that each drag has a real
    // change to make and to undo.
    pFan->FindProperty("Settings:Enabled")->SetBool(true);
    pFan->FindProperty("Gusting:Enabled")->SetBool(true);
    pFan->FindProperty("Settings:Strength")->SetReal(0.3);
    pFan->SetGustStrengthValue(0.2f);
    pFan->SetGustFrequencyValue(0.5f);
    pFan->SetGustStrengthVariance(0.1f);
    Settle();
    ASSERT_TRUE(rModel.IsFanWindActive());
    ASSERT_TRUE(pFan->IsGustingEnabled());
    const int H = m_pView->height();
    // Middle of an overlay rectangle in the view's coordinates, with y turned over. The height H
    // is copied once, so the view must keep its size for the rest of the test.
    auto Centre = [H](const SOverlayRect& r)
    { return QPoint(int((r.m_fLeft + r.m_fRight) / 2), H - int((r.m_fBottom + r.m_fTop) / 2)); };
    // Through the window, as a user's pointer comes: press, four moves with the button held, release.
    QWindow* pHandle = m_pView->window()->windowHandle();
    ASSERT_NE(pHandle, nullptr);
    auto InWindow = [&](const QPoint& p) { return m_pView->mapTo(m_pView->window(), p); };
    // Both points are given in the view's coordinates and converted to the window's just before
    // sending. The short waits let the view handle a move before the next one comes.
    auto Drag = [&](QPoint cFrom, QPoint cTo)
    {
        QTest::mouseMove(pHandle, InWindow(cFrom));
        QTest::qWait(20);
        QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom));
        for (int i = 1; i <= 4; ++i)
        {
            // The moves divide the way into quarters: a drag of 80 pixels goes to 20, 40, 60 and
            // 80, so the last move already stands on the target when the button is released.
            QTest::mouseMove(pHandle, InWindow(cFrom + (cTo - cFrom) * i / 4));
            QTest::qWait(20);
        }
        QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTo));
        QApplication::processEvents();
        // Closes the drag's undo step, so that callers can read its name straight away.
        m_pTree->FlushPendingUndo();
    };
    const float fRange = m_pTree->m_fWindTop - m_pTree->m_fWindBottom;
    // Ensures that the gauge has been laid out tall enough; with hardly any height a drag could
    // not be turned into a meaningful value.
    ASSERT_GT(fRange, 40.0f);
    const int nTop = H - int(m_pTree->m_fWindTop);

    // The control and its value are functions, not stored results, because handles move with their
    // values and must be located anew after each undo. The target y is in the view's coordinates,
    // where smaller means higher.
    struct SCase
    {
        const char* szUndo;
        std::function<SOverlayRect()> fnControl;
        std::function<float()> fnRead;
        int nTargetY;
    };
    const int nHalf = H - int(m_pTree->m_fWindBottom + 0.5f * fRange);
    // Targets 20 pixels above the gauge's top, or 40 below its bottom, go past the end on purpose:
    // the value has to stop at its limit instead of following the pointer.
    const SCase aCases[] = {
        // Dragged far below the strength handle the gust stays a small positive one.
        {"Gust strength", [&] { return m_pTree->m_rWindGustHandle; }, [&] { return pFan->GetGustStrengthValue(); },
         H - int(m_pTree->m_fWindBottom) + 40},
        {"Gust frequency", [&] { return m_pTree->m_rWindFrequencyHandle; }, [&] { return pFan->GetGustFrequency(); },
         nTop - 20},
        {"Gust variance", [&] { return m_pTree->m_rWindVarianceBand; },
         [&] { return pFan->GetGustStrengthVariance(); }, nHalf - 30},
        {"Wind strength", [&] { return m_pTree->m_rWindStrengthHandle; },
         [&] { return float(pFan->FindProperty("Settings:Strength")->GetReal()); }, nTop - 20},
    };
    // Runs parallel to aCases, so a new case needs an entry here too. A negative number means that
    // no exact value is expected and the control must merely have grown by more than 0.05, as for
    // the gust variance.
    const std::vector<float> vExpected = {0.026f, 1.0f, -1.0f, 1.0f};
    for (size_t k = 0; k < std::size(aCases); ++k)
    {
        const SCase& c = aCases[k];
        SCOPED_TRACE(c.szUndo);
        Settle();
        // Read after settling, as the rectangle is valid for the frame just drawn; an empty one
        // would mean the control is not on the gauge.
        const SOverlayRect r = c.fnControl();
        ASSERT_FALSE(r.IsEmpty());
        const float fBefore = c.fnRead();
        const QPoint cFrom = Centre(r);
        // On the control the pointer is the pointing hand.
        QTest::mouseMove(pHandle, InWindow(cFrom));
        QTest::qWait(20);
        EXPECT_EQ(m_pView->cursor().shape(), Qt::PointingHandCursor);
        // Only y changes, so the drag is purely vertical.
        Drag(cFrom, QPoint(cFrom.x(), c.nTargetY));
        if (vExpected[k] >= 0.0f)
            EXPECT_NEAR(c.fnRead(), vExpected[k], 1e-4f);
        else
            EXPECT_GT(c.fnRead(), fBefore + 0.05f);
        EXPECT_EQ(m_pTree->GetUndoName(), c.szUndo);
        m_pTree->Undo();
        EXPECT_NEAR(c.fnRead(), fBefore, 1e-5f);
        // After one undo the newest step must be a different one. If the four moves had left a
        // step each, the same name would still be on top here.
        EXPECT_NE(m_pTree->GetUndoName(), c.szUndo);
    }

    // V held: a drag across the view turns the light about the world's up axis; one undo turns it back.
    EyeLight* pLight = rModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    EyeMatrix4 cBefore;
    pLight->GetMatrix(cBefore);
    const QPoint cMiddle(m_pView->width() / 3, H / 2);
    // The key stays down for the whole drag and is released only after the mouse button, since it
    // is what makes the drag turn the light.
    QTest::keyPress(m_pView, Qt::Key_V);
    Drag(cMiddle, cMiddle + QPoint(80, 0));
    QTest::keyRelease(m_pView, Qt::Key_V);
    EyeMatrix4 cAfter;
    pLight->GetMatrix(cAfter);
    // The largest change of any entry in the matrix's 3 by 3 rotation part. An unturned light
    // rotated by 0.1 radian changes an entry by sin(0.1), about 0.0998, which is above the limit
    // of 0.05.
    float fTurned = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            fTurned = std::max(fTurned, std::fabs(cAfter(i, j) - cBefore(i, j)));
    EXPECT_GT(fTurned, 0.05f);
    EXPECT_EQ(m_pTree->GetUndoName(), "Light direction");
    m_pTree->Undo();
    pLight->GetMatrix(cAfter);
    // Here all 16 entries are compared, so an undo that restored the direction but shifted the
    // light's position would also be noticed.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(cAfter(i, j), cBefore(i, j), 1e-4f) << i << " " << j;
}

// "Target": after the button, the pointer over the view is the target and a click on the tree glides
// the view to the point under it, selecting nothing; the next click is an ordinary one again.
TEST_F(TreeWindowRibbonUserTest, TargetButtonThenAClickOnTheTreeFocusesTheViewThere)
{
    OpenSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    // Starts with nothing selected, so that the count of 0 after the click shows that the click
    // selected nothing.
    rModel.SetAllSelected(false, true);
    const QImage cFrame = Settle();
    // A point of the tree: the first pixel up the middle column that is not the background.
    const QColor cBackground = cFrame.pixelColor(5, 5);
    // A negative x marks that no tree pixel has been found yet; it also ends the loop below at the
    // first hit.
    QPoint cOnTree(-1, -1);
    // Searches the middle half of the column from below: in a frame 800 high, from row 600 up to
    // row 201. The corner pixel read above serves as the background colour.
    for (int y = cFrame.height() * 3 / 4; y > cFrame.height() / 4 && cOnTree.x() < 0; --y)
    {
        const QColor c = cFrame.pixelColor(cFrame.width() / 2, y);
        if (std::abs(c.red() - cBackground.red()) + std::abs(c.green() - cBackground.green()) +
                std::abs(c.blue() - cBackground.blue()) > 60)
            cOnTree = QPoint(cFrame.width() / 2, y);
    }
    ASSERT_GE(cOnTree.x(), 0) << "no tree pixel up the middle of the view";
    // The frame can have more pixels than the view has units, as on a high-density screen. If the
    // frame is 2000 wide and the view 1000, frame column 1000 becomes view column 500.
    const QPoint cInView(cOnTree.x() * m_pView->width() / cFrame.width(),
                         cOnTree.y() * m_pView->height() / cFrame.height());

    QTest::mouseClick(m_pTree->GetToolbarButton(CTreeWindow::eButtonTarget), Qt::LeftButton);
    // Pick mode 1 means the next click in the view sets the target; the click below must bring it
    // back to 0.
    EXPECT_EQ(m_pTree->m_nPickMode, 1);
    QWindow* pHandle = m_pView->window()->windowHandle();
    const QPoint cAt = m_pView->mapTo(m_pView->window(), cInView);
    // Arrives from 3 pixels to the left, so that the second move is a real change of position that
    // the view gets to see.
    QTest::mouseMove(pHandle, cAt - QPoint(3, 0));
    QTest::mouseMove(pHandle, cAt);
    Settle();
    ASSERT_NE(m_pTree->m_pTargetCursor, nullptr);
    EXPECT_EQ(m_pView->cursor().shape(), m_pTree->m_pTargetCursor->shape());
    C3dDisplaySystem* pSystem = m_pTree->Get3dDisplaySystem();
    // The point under the pointer is already known while hovering, before any click.
    EXPECT_TRUE(pSystem->m_bPivotValid);
    const EyeVec3 vPivot = pSystem->m_vPivot;
    const EyeBounds cTree = rModel.GetBoundingBox();
    // The point must lie on the tree and not on something behind it. The 0.5 on each side leaves
    // room for geometry slightly outside the bounding box.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GE(vPivot[i], cTree.vMin[i] - 0.5f) << i;
        EXPECT_LE(vPivot[i], cTree.vMax[i] + 0.5f) << i;
    }

    QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, cAt);
    QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, cAt);
    EXPECT_EQ(m_pTree->m_nPickMode, 0);
    EXPECT_EQ(rModel.GetSelectedObjectCount(), 0);
    // The target cursor must go away together with the pick mode, showing that the view is back to
    // ordinary clicks.
    EXPECT_NE(m_pView->cursor().shape(), m_pTree->m_pTargetCursor->shape());
    // The view glides toward the point: the picture changes.
    QTest::qWait(600);
    // cFrame was taken before the button was used, so the count measures how far the glide moved
    // the picture.
    EXPECT_GT(CountChangedPixels(cFrame, Settle()), 200);
}
