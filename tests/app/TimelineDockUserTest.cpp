// The timeline dock in the real main window, used as a user would: the transport buttons, the time
// slider and the frame box move the model's frame, playback steps it, the end-frame, Speed and rate
// boxes and the Growth and Wind groups edit the model's timeline record (with undo), another tree
// window shows its own timeline, and the settings survive saving and reopening.
#include "MainWindowTestSupport.h"

#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "editors/GrowthWizardDialog.h"
#include "editors/TimelineDock.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace
{
// The vertex count and the largest coordinate of everything the tree's nodes computed.
std::pair<uint64_t, float> TreeExtent(CTreeModel& rModel)
{
    // An empty tree gives {0, -FLT_MAX}: the start value lies below every real coordinate, so the
    // first vertex replaces it even when its coordinates are negative.
    uint64_t nVertices = 0;
    float fTop = -FLT_MAX;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
        {
            // The list is made anew for each node, so the skins of one node are not counted again
            // with the next.
            std::vector<CSkin*> vSkins;
            pNode->CollectSkins(0, vSkins, true);
            for (const CSkin* pSkin : vSkins)
            {
                nVertices += pSkin->m_uiNumVertices;
                // The maximum runs over x, y and z alike, so it is not simply the height: a vertex
                // at (4, -1, 2) raises it to 4.
                for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    for (int k = 0; k < 3; ++k)
                        fTop = std::max(fTop, pSkin->m_pVertices[i].m_vPosition[k]);
            }
        }
    return {nVertices, fTop};
}

// Builds one mouse event by hand and delivers it before returning, so the widget has already
// reacted when the caller goes on. eButtons are the buttons held down after the event, as Qt
// defines them: the left one for a press or a move, none for the release.
void SendSpinMouse(QWidget* pWidget, QEvent::Type eType, QPoint pt, Qt::MouseButtons eButtons)
{
    // In Qt a move is caused by no button; the one held during a drag appears in the held buttons
    // alone. A press and a release name the left button as their cause.
    const Qt::MouseButton eButton = eType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent cEvent(eType, pt, pWidget->mapToGlobal(pt), eButton, eButtons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cEvent);
}
} // namespace

// Drives one main window through its real widgets. MakeWindow has to run before Open, and Open has
// to succeed before Model, Record or the typing helpers for tree settings make sense, because it
// sets m_pTree. Model and Record follow m_pTree and not the active tab, so a test that changes
// tabs sets m_pTree itself.
class TimelineDockUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        // The scope was built on the raw window pointer, so it goes first; the window follows
        // before the base fixture takes down its own part.
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void MakeWindow()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1280, 1000);
        m_pWindow->show();
        // ASSERT macros need a function that returns void, and a failure leaves this method alone.
        // Open returns a pointer, so it reports failure as nullptr and leaves the assertion to its
        // caller.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        m_pDock = m_pWindow->findChild<CTimelineDockWidget*>("dockTimeline");
        ASSERT_NE(m_pDock, nullptr);
    }

    // Opens a copy of a sample and shows the timeline through the Window menu's entry.
    CTreeWindow* Open(const char* szSample)
    {
        {
            // Output is captured just while the model loads; the inner block ends the capture
            // before the dock is shown.
            CCapturedOutput cQuiet(false);
            if (!m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), szSample), false, false))
                return nullptr;
        }
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        // The menu entry is a checkable switch, so it is triggered just when the dock is hidden.
        // On a second Open in the same test the dock is already there and stays as it is.
        if (!m_pDock->isVisible())
            m_pWindow->findChild<QAction*>("actionTimeline")->trigger();
        Settle();
        return m_pTree;
    }

    void OpenSample()
    {
        MakeWindow();
        ASSERT_NE(Open("Sapling.gxm"), nullptr);
        ASSERT_TRUE(m_pDock->isVisible());
    }

    // Lets the idle passes run (undo steps close, the dock refreshes after edits).
    void Settle()
    {
        // Several short waits instead of one long one: each runs the event loop, so work queued by
        // one round gets its turn in a later one.
        for (int i = 0; i < 5; ++i)
            QTest::qWait(10);
    }

    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    // A reference to the live record inside the model, not a copy: read after an edit or an undo,
    // it shows the new values. Being const, it forces tests that change the record directly to go
    // through SetTimelineData.
    const STimelineData& Record() { return Model().m_sTimelineData; }
    Ui_Timeline& Form() { return *m_pDock->GetForm(); }

    // Replaces the widget's text and commits it with Return. The old text is selected first;
    // otherwise typing 20 into a box showing 300 would mix the two numbers. Unlike the click, drag
    // and undo helpers it does not call Settle, so the checks after it see what the edit did at
    // once.
    void Type(QWidget* pWidget, const QString& strText)
    {
        // Keyboard focus is given to a widget in the active window, so the window is activated
        // before setFocus.
        m_pWindow->activateWindow();
        pWidget->setFocus();
        if (auto* pSpin = qobject_cast<QAbstractSpinBox*>(pWidget))
            pSpin->selectAll();
        else if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget))
            pEdit->selectAll();
        QTest::keyClicks(pWidget, strText);
        QTest::keyClick(pWidget, Qt::Key_Return);
    }
    void TypeFrame(const QString& strText) { Type(Form().m_pwFrameBox, strText); }
    void TypeEndFrame(const QString& strText) { Type(Form().m_pwEndFrame, strText); }
    // The line edit inside the combo box is passed, not the box itself: Type selects old text for
    // spin boxes and line edits, and a combo box is neither.
    void TypeRate(const QString& strText) { Type(Form().m_pPlaybackFPS->lineEdit(), strText); }

    // Clicks the check box in a group's title.
    void ClickGroupCheck(QGroupBox* pGroup)
    {
        // Where the check box sits depends on the style, so the style is asked for its rectangle
        // instead of clicking at a fixed offset. The option describes the group as it is painted,
        // with title, check box and frame, because the layout follows from these. The click flips
        // the current state, so calling this twice restores it.
        QStyleOptionGroupBox cOption;
        cOption.initFrom(pGroup);
        cOption.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
        cOption.features = QStyleOptionFrame::None;
        cOption.text = pGroup->title();
        cOption.lineWidth = 1;
        const QRect cBox = pGroup->style()->subControlRect(QStyle::CC_GroupBox, &cOption,
                                                           QStyle::SC_GroupBoxCheckBox, pGroup);
        QTest::mouseClick(pGroup, Qt::LeftButton, Qt::NoModifier, cBox.center());
        Settle();
    }

    // Drags a spin box upwards from its arrows in a few moves, as one drag.
    void DragSpin(CDoubleSpinBox* pSpin, int nMoves)
    {
        // Six pixels in from the right edge at half height, which is where the arrows are.
        const QPoint pt(pSpin->width() - 6, pSpin->height() / 2);
        SendSpinMouse(pSpin, QEvent::MouseButtonPress, pt, Qt::LeftButton);
        for (int i = 0; i < nMoves; ++i)
        {
            // Each move goes to the same point, 10 pixels above the press; the position does not
            // climb from one move to the next.
            SendSpinMouse(pSpin, QEvent::MouseMove, pt - QPoint(0, 10), Qt::LeftButton);
            // Passes run during the drag: the step stays open until the drag ends.
            Settle();
        }
        // On release the button is no longer held, hence no held buttons here.
        SendSpinMouse(pSpin, QEvent::MouseButtonRelease, pt, Qt::NoButton);
        Settle();
    }

    void Undo()
    {
        m_pWindow->findChild<QAction*>("actionUndo")->trigger();
        Settle();
    }

    // Receives the sample copies and the files that tests save, so the samples themselves are not
    // changed. TearDown has already released the window when this folder is removed.
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    // The dock and the tree window are not owned here. The dock is a child of the main window, and
    // m_pTree must not be used once its window has been closed.
    CTimelineDockWidget* m_pDock = nullptr;
    CTreeWindow* m_pTree = nullptr;
};

TEST_F(TimelineDockUserTest, TheDockWaitsForATreeAndThenShowsItsTimeline)
{
    MakeWindow();
    EXPECT_EQ(m_pWindow->dockWidgetArea(m_pDock), Qt::RightDockWidgetArea);
    EXPECT_FALSE(m_pDock->isVisible());
    EXPECT_FALSE(Form().dockWidgetContents->isEnabled()) << "no tree window yet";
    // Asked relative to the dock: plain isVisible() would be false for any widget in here while
    // the dock itself is hidden, and so prove nothing.
    EXPECT_FALSE(Form().m_pwAnimateForces->isVisibleTo(m_pDock)) << "the forces group stays hidden";

    ASSERT_NE(Open("Sapling.gxm"), nullptr);
    EXPECT_TRUE(m_pDock->isVisible());
    EXPECT_TRUE(m_pWindow->findChild<QAction*>("actionTimeline")->isChecked());
    EXPECT_TRUE(Form().dockWidgetContents->isEnabled());
    EXPECT_EQ(Form().m_pwEndFrame->value(), double(Record().m_uiEndFrame));
    EXPECT_EQ(Form().m_pwTimeSlider->maximum(), int(Record().m_uiEndFrame));
    EXPECT_EQ(Form().m_pwFrameBox->text(), QString::number(Record().m_uiCurrentFrame));
    EXPECT_EQ(Form().m_pwGrowth->isChecked(), Record().m_bGrowth);
    EXPECT_EQ(Form().m_pwBranchRate->isEnabled(), Record().m_bGrowth);
    EXPECT_GE(Form().m_pwGrowthCurve->GetBadgeIndex(), 0) << "the tree's growth curve is shown";
    // Optional picture of the dock for looking at; without the variable the test runs the same
    // checks.
    if (const char* szFolder = std::getenv("GROVIX_SCREENSHOT_DIR"))
        m_pDock->grab().save(QString(szFolder) + "/timeline_dock.png");

    // With the last tree closed there is nothing to show: the dock is disabled again.
    {
        // Closing may ask a question in a modal box, which would block the test. The answerer
        // stays alive through Settle, so a box that comes up in a later pass is covered too. The
        // ampersand belongs to the button's text.
        CModalAnswerer cAnswer;
        cAnswer.m_strButton = "&No";
        m_pWindow->SlotClose();
        Settle();
    }
    ASSERT_EQ(m_pWindow->GetCurrentTreeWindow(false), nullptr);
    EXPECT_FALSE(Form().dockWidgetContents->isEnabled());
    // The curve buttons no longer draw the closed tree's curves.
    EXPECT_EQ(Form().m_pwGrowthCurve->GetBadgeIndex(), -1);
    EXPECT_EQ(Form().m_pwWindCurve->GetBadgeIndex(), -1);
    // Grabbing paints the dock, so its widgets have to draw themselves with no tree behind them.
    EXPECT_FALSE(m_pDock->grab().isNull());
}

TEST_F(TimelineDockUserTest, TransportAndTypedFramesMoveTheModelsFrameWithinTheTimeline)
{
    OpenSample();
    TypeEndFrame("20");
    ASSERT_EQ(Record().m_uiEndFrame, 20u);
    EXPECT_EQ(Form().m_pwTimeSlider->maximum(), 20);

    // Stepping back at frame 0 stays there; forward moves one frame.
    TypeFrame("0");
    QTest::mouseClick(Form().m_pwStepBack, Qt::LeftButton);
    EXPECT_EQ(Record().m_uiCurrentFrame, 0u);
    QTest::mouseClick(Form().m_pwStepForward, Qt::LeftButton);
    QTest::mouseClick(Form().m_pwStepForward, Qt::LeftButton);
    EXPECT_EQ(Record().m_uiCurrentFrame, 2u);
    EXPECT_EQ(Form().m_pwFrameBox->text(), "2");
    EXPECT_EQ(Form().m_pwTimeSlider->value(), 2);

    // With the end at 20, 5000 is cut to 20 and -3 to 0. Text is read as a leading number: spaces
    // and a plus sign are passed over and reading stops at the first other character, so "
    // +12xyz" gives 12 and "abc" gives 0. The twenty-digit value exceeds 64 bits and must end at
    // 20 instead of wrapping round.
    const struct
    {
        const char* szTyped;
        uint32_t uiFrame;
    } aCases[] = {{"7", 7},   {"5000", 20},     {"-3", 0},
                  {"abc", 0}, {"  +12xyz", 12}, {"99999999999999999999", 20}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szTyped);
        TypeFrame(c.szTyped);
        EXPECT_EQ(Record().m_uiCurrentFrame, c.uiFrame);
        EXPECT_EQ(m_pDock->GetFrame(), c.uiFrame);
        EXPECT_EQ(Form().m_pwTimeSlider->value(), int(c.uiFrame));
        EXPECT_EQ(Form().m_pwFrameBox->text(), QString::number(c.uiFrame));
    }

    // At the end frame stepping forward stays there.
    TypeFrame("20");
    QTest::mouseClick(Form().m_pwStepForward, Qt::LeftButton);
    EXPECT_EQ(Record().m_uiCurrentFrame, 20u);

    // A click on the slider jumps there.
    CClickSlider* pSlider = Form().m_pwTimeSlider;
    // A quarter of the way along 0 to 20 is frame 5. The tolerance of 2 allows for the handle and
    // margins, which differ between styles.
    QTest::mouseClick(pSlider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(pSlider->width() / 4, pSlider->height() / 2));
    EXPECT_NEAR(double(Record().m_uiCurrentFrame), 5.0, 2.0);
    EXPECT_EQ(Form().m_pwFrameBox->text(), QString::number(Record().m_uiCurrentFrame));

    // Lowering the end frame below the current frame brings the frame along.
    TypeFrame("15");
    TypeEndFrame("10");
    EXPECT_EQ(Record().m_uiEndFrame, 10u);
    EXPECT_EQ(Record().m_uiCurrentFrame, 10u);
    EXPECT_EQ(Form().m_pwFrameBox->text(), "10");

    QTest::mouseClick(Form().m_pwRewind, Qt::LeftButton);
    EXPECT_EQ(Record().m_uiCurrentFrame, 0u);
    EXPECT_EQ(Form().m_pwTimeSlider->value(), 0);
}

TEST_F(TimelineDockUserTest, PlaybackStepsByRateLoopsAndStopsAtTheEnd)
{
    OpenSample();
    // vElapsed holds the milliseconds handed to each step and vFrames the frame expected after it.
    // With "all frames" the time does not matter: 500, 0 and 7 ms each move one frame. With a
    // rate, whole frames are taken and the rest is kept: at 24 per second the sums 2.4, 4.8 and
    // 7.2 show frames 2, 4 and 7. A 10 ms step is worth 0.24 frames and so moves none.
    const struct
    {
        const char* szName;
        const char* szRate;
        bool bLoop;
        uint32_t uiEnd;
        uint32_t uiStart;
        std::vector<int64_t> vElapsed;
        std::vector<uint32_t> vFrames;
        bool bPlayingAfter;
    } aCases[] = {
        {"every frame", "all frames", false, 300, 4, {500, 0, 7}, {5, 6, 7}, true},
        {"text that is no number plays every frame", "fast", false, 300, 0, {100, 100}, {1, 2}, true},
        // 2.4 frames per 100 ms: the carry makes it 2, 2, then 3.
        {"24 per second", "24", false, 300, 0, {100, 100, 100}, {2, 4, 7}, true},
        {"a loop shows 0 .. end - 1", "all frames", true, 10, 8, {1, 1, 1, 1}, {9, 0, 1, 2}, true},
        {"the end frame stops", "all frames", false, 10, 9, {1, 1}, {10, 10}, false},
        {"a step that does not advance does not stop", "24", false, 10, 10, {10, 100}, {10, 10}, false},
        {"a loop over no frames stays on 0", "all frames", true, 0, 0, {1, 1}, {0, 0}, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // The end frame goes first because a typed frame is cut to the end in force, which is
        // still that of the previous case.
        TypeEndFrame(QString::number(c.uiEnd));
        TypeFrame(QString::number(c.uiStart));
        TypeRate(c.szRate);
        // The loop button keeps its state from case to case, so it is clicked just when it
        // differs.
        if (Form().m_pwLoop->isChecked() != c.bLoop)
            QTest::mouseClick(Form().m_pwLoop, Qt::LeftButton);
        ASSERT_EQ(m_pDock->GetFrame(), c.uiStart);
        QTest::mouseClick(Form().m_pwPlay, Qt::LeftButton);
        ASSERT_TRUE(m_pDock->IsPlaying());
        // Steps with given elapsed times, before any idle pass runs.
        for (size_t i = 0; i < c.vElapsed.size(); ++i)
        {
            // The elapsed time is passed in instead of measured, which makes the expected frames
            // exact on a slow machine as well.
            m_pDock->AdvancePlaybackBy(c.vElapsed[i]);
            EXPECT_EQ(m_pDock->GetFrame(), c.vFrames[i]) << "step " << i;
            EXPECT_EQ(Record().m_uiCurrentFrame, c.vFrames[i]) << "step " << i;
            EXPECT_EQ(Form().m_pwTimeSlider->value(), int(c.vFrames[i]));
        }
        // The "a step that does not advance" case: the first step kept playing.
        EXPECT_EQ(m_pDock->IsPlaying(), c.bPlayingAfter);
        QTest::mouseClick(Form().m_pwStop, Qt::LeftButton);
        // After Stop a step reports false, also in the cases where playback had already ended by
        // itself.
        EXPECT_FALSE(m_pDock->AdvancePlayback());
    }
}

TEST_F(TimelineDockUserTest, PlayRunsThroughTheIdlePassesUntilStopped)
{
    OpenSample();
    // An end this far away keeps playback from reaching it and stopping before the test presses
    // Stop.
    TypeEndFrame("1000");
    TypeFrame("0");
    TypeRate("all frames");
    QTest::mouseClick(Form().m_pwPlay, Qt::LeftButton);
    // Waits up to about two seconds but leaves as soon as frame 5 is reached.
    for (int i = 0; i < 200 && Record().m_uiCurrentFrame < 5; ++i)
        QTest::qWait(10);
    EXPECT_GE(Record().m_uiCurrentFrame, 5u) << "the main window's passes step the playback";
    QTest::mouseClick(Form().m_pwStop, Qt::LeftButton);
    // The first Settle lets passes that were already under way finish before the frame is noted;
    // the second gives a playback that was still running time to show itself.
    Settle();
    const uint32_t uiStopped = Record().m_uiCurrentFrame;
    Settle();
    EXPECT_EQ(Record().m_uiCurrentFrame, uiStopped);
    EXPECT_EQ(Form().m_pwFrameBox->text(), QString::number(uiStopped));
}

TEST_F(TimelineDockUserTest, ThePlaybackRateIsStoredAsANumberOrEmpty)
{
    OpenSample();
    // The text is read as a number and written back in short form, so 29.970 becomes 29.97 and 1e3
    // becomes 1000. Text that is no number, and 0, mean "all frames", which the record keeps as an
    // empty string.
    const struct
    {
        const char* szTyped;
        const char* szShown;
        const char* szStored;
    } aCases[] = {{"29.970", "29.97", "29.97"},
                  {"abc", "all frames", ""},
                  {"24", "24", "24"},
                  {"0", "all frames", ""},
                  {"1e3", "1000", "1000"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szTyped);
        TypeRate(c.szTyped);
        EXPECT_EQ(Form().m_pPlaybackFPS->currentText(), c.szShown);
        EXPECT_EQ(Record().m_strPlaybackFPS, c.szStored);
    }
    // A rate picked from the list.
    CNoWheelComboBox* pBox = Form().m_pPlaybackFPS;
    pBox->setFocus();
    // The Down key moves to another entry without opening the list. The stored text must also not
    // be empty, which shows that a real rate was picked and not "all frames".
    QTest::keyClick(pBox, Qt::Key_Down);
    EXPECT_EQ(Record().m_strPlaybackFPS, pBox->currentText().toStdString());
    EXPECT_FALSE(Record().m_strPlaybackFPS.empty());
}

TEST_F(TimelineDockUserTest, SpeedAndEndFrameEditsAreUndoStepsAndTheDockFollowsUndo)
{
    OpenSample();
    ASSERT_FALSE(Record().m_bGrowth);
    EXPECT_FALSE(Form().m_pwBranchRate->isEnabled());
    ClickGroupCheck(Form().m_pwGrowth);
    ASSERT_TRUE(Record().m_bGrowth);
    EXPECT_TRUE(Form().m_pwBranchRate->isEnabled());
    EXPECT_TRUE(Form().m_pwGrowthCurve->isEnabled());
    EXPECT_EQ(m_pTree->GetUndoName(), "Growth change");

    // A drag of the Speed box, however long, is one step.
    const size_t nSteps = m_pTree->m_vUndo.size();
    // The step count was taken after Growth was switched on, so that step is already in it. The
    // drag, the typed speed and the end frame then add one each, which is why four undos follow
    // below.
    const float fBefore = Record().m_fBranchRateGUI;
    DragSpin(Form().m_pwBranchRate, 4);
    EXPECT_GT(Record().m_fBranchRateGUI, fBefore);
    // The record holds the speed twice, as shown in the box and as a tenth of it: 2.5 in the box
    // goes with 0.25.
    EXPECT_FLOAT_EQ(Record().m_fBranchRate, Record().m_fBranchRateGUI / 10.0f);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(m_pTree->GetUndoName(), "BranchRate change");

    // A typed value is a step of its own; Enter again without a change is none.
    Type(Form().m_pwBranchRate, "2.5");
    EXPECT_FLOAT_EQ(Record().m_fBranchRateGUI, 2.5f);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 2);
    QTest::keyClick(Form().m_pwBranchRate, Qt::Key_Return);
    Settle();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 2);

    Type(Form().m_pwEndFrame, "120");
    EXPECT_EQ(Record().m_uiEndFrame, 120u);
    EXPECT_EQ(m_pTree->GetUndoName(), "EndFrame change");

    // Undo gives back each value, and the dock shows it.
    Undo();
    EXPECT_EQ(Record().m_uiEndFrame, 300u);
    EXPECT_EQ(Form().m_pwEndFrame->value(), 300.0);
    EXPECT_EQ(Form().m_pwTimeSlider->maximum(), 300);
    // Takes back the typed 2.5, which returns to the dragged value and so still lies above
    // fBefore. The next undo removes the drag and the last one the Growth switch.
    Undo();
    EXPECT_FLOAT_EQ(Form().m_pwBranchRate->value(), float(Record().m_fBranchRateGUI));
    EXPECT_GT(Record().m_fBranchRateGUI, fBefore);
    Undo();
    EXPECT_FLOAT_EQ(Record().m_fBranchRateGUI, fBefore);
    Undo();
    EXPECT_FALSE(Record().m_bGrowth);
    EXPECT_FALSE(Form().m_pwGrowth->isChecked());
    EXPECT_FALSE(Form().m_pwBranchRate->isEnabled());
}

TEST_F(TimelineDockUserTest, WindGroupAndCurveButtonsReachTheModelsCurves)
{
    OpenSample();
    ClickGroupCheck(Form().m_pwWind);
    ASSERT_TRUE(Record().m_bWind);
    EXPECT_TRUE(Form().m_pwWindCurve->isEnabled());
    EXPECT_EQ(m_pTree->GetUndoName(), "Wind change");

    QTest::mouseClick(Form().m_pwWindCurve, Qt::LeftButton);
    CSplineEditorDialog* pEditor = m_pWindow->GetSplineEditorDialog();
    ASSERT_NE(pEditor, nullptr);
    EXPECT_TRUE(pEditor->isVisible());
    ASSERT_NE(Record().m_pWindCurve, nullptr);
    // Comparing whole sets shows that the editor holds this one curve and nothing else. The growth
    // button below must replace the wind curve in the same dialog, not add to it.
    EXPECT_EQ(pEditor->GetProperties(), std::set<CSplineProperty*>{Record().m_pWindCurve});
    // Hidden so that finding it visible after the next click proves that the click opened it.
    pEditor->hide();

    ClickGroupCheck(Form().m_pwGrowth);
    QTest::mouseClick(Form().m_pwGrowthCurve, Qt::LeftButton);
    EXPECT_TRUE(pEditor->isVisible());
    EXPECT_EQ(pEditor->GetProperties(), std::set<CSplineProperty*>{Record().m_pGrowthCurve});
    pEditor->hide();

    // The first undo takes back Growth, the second Wind. Had opening the curve editor recorded a
    // step of its own, Wind would still be on after two.
    Undo();
    Undo();
    EXPECT_FALSE(Record().m_bWind);
    EXPECT_FALSE(Form().m_pwWindCurve->isEnabled());
}

TEST_F(TimelineDockUserTest, TheWizardButtonOpensTheGrowthWizardWhichSwitchesGrowthOn)
{
    OpenSample();
    EXPECT_FALSE(Form().m_pwGrowthWizard->isEnabled());
    ClickGroupCheck(Form().m_pwGrowth);
    ASSERT_TRUE(Form().m_pwGrowthWizard->isEnabled());
    ClickGroupCheck(Form().m_pwGrowth);
    ASSERT_FALSE(Record().m_bGrowth);
    // The wizard is reached from the main window's menu too; accepted there, the dock checks Growth.
    bool bShown = false;
    // SlotGrowthWizard does not return until the dialog is closed, so the answer is armed
    // beforehand and runs inside the dialog's own event loop. If another widget or none is modal
    // at that moment, bShown stays false and the test fails.
    QTimer::singleShot(100,
                       [&]
                       {
                           if (auto* pDialog =
                                   qobject_cast<CGrowthWizardDialog*>(QApplication::activeModalWidget()))
                           {
                               bShown = true;
                               pDialog->accept();
                           }
                       });
    m_pWindow->SlotGrowthWizard();
    Settle();
    EXPECT_TRUE(bShown);
    EXPECT_TRUE(Record().m_bGrowth);
    EXPECT_TRUE(Form().m_pwGrowth->isChecked());
    EXPECT_TRUE(Form().m_pwBranchRate->isEnabled());

    // One undo step takes the wizard back, growth switch included.
    EXPECT_EQ(m_pTree->GetUndoName(), "growth wizard");
    Undo();
    EXPECT_FALSE(Record().m_bGrowth);
    EXPECT_FALSE(Form().m_pwGrowth->isChecked());
}

TEST_F(TimelineDockUserTest, ForceSmoothingShowsAndStoresTheIterations)
{
    OpenSample();
    // Each pair is an iteration count and its place in the list. 50 matches no entry and shows the
    // first one.
    const struct
    {
        int32_t nIterations;
        int nChoice;
    } aCases[] = {{1, 0}, {20, 1}, {100, 2}, {1000, 3}, {10000, 4}, {50, 0}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nIterations);
        // The whole record is copied, changed in one field and set again. No idle pass runs in
        // this loop, so the dock is told to refresh by hand.
        STimelineData sRecord = Record();
        sRecord.m_nForceIterations = c.nIterations;
        Model().SetTimelineData(sRecord);
        m_pDock->UpdateFromDocument();
        EXPECT_EQ(Form().m_pwForceSmoothing->currentIndex(), c.nChoice);
    }
    for (const auto& c : aCases)
    {
        // No entry stands for 50: choosing entry 0 stores 1, so this case works in one direction
        // only.
        if (c.nIterations == 50)
            continue;
        // Setting a combo box to the index it already has sends no change signal, and nothing
        // would be stored. The choice therefore goes through another entry first: 1 for entry 0,
        // and 0 for the others.
        Form().m_pwForceSmoothing->setCurrentIndex(c.nChoice == 0 ? 1 : 0);
        Form().m_pwForceSmoothing->setCurrentIndex(c.nChoice);
        EXPECT_EQ(Record().m_nForceIterations, c.nIterations);
    }
}

TEST_F(TimelineDockUserTest, EachTreeWindowShowsItsOwnTimelineAndKeepsItWhenSaved)
{
    MakeWindow();
    CTreeWindow* pFirst = Open("Sapling.gxm");
    ASSERT_NE(pFirst, nullptr);
    TypeEndFrame("120");
    TypeFrame("17");
    TypeRate("30");
    ClickGroupCheck(Form().m_pwGrowth);
    ASSERT_TRUE(Record().m_bGrowth);

    CTreeWindow* pSecond = Open("Palm.gxm");
    ASSERT_NE(pSecond, nullptr);
    ASSERT_NE(pSecond, pFirst);
    EXPECT_EQ(Form().m_pwFrameBox->text(), QString::number(Record().m_uiCurrentFrame));
    // Differs from the first tree's 17, so a frame leaking from one window to the other would show
    // in the checks after the tab change.
    TypeFrame("4");
    EXPECT_EQ(Record().m_uiCurrentFrame, 4u);

    // A click on the first window's tab: its frame, range and settings.
    QTabBar* pTabs = m_pWindow->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(pTabs, nullptr);
    ASSERT_EQ(pTabs->count(), 2);
    QTest::mouseClick(pTabs, Qt::LeftButton, Qt::NoModifier, pTabs->tabRect(0).center());
    Settle();
    ASSERT_EQ(m_pWindow->GetCurrentTreeWindow(false), pFirst);
    // The tab click changed the window's current tree but not this pointer, which Open had left on
    // the second tree.
    m_pTree = pFirst;
    EXPECT_EQ(Form().m_pwFrameBox->text(), "17");
    EXPECT_EQ(Form().m_pwTimeSlider->value(), 17);
    EXPECT_EQ(Form().m_pwTimeSlider->maximum(), 120);
    EXPECT_EQ(Form().m_pPlaybackFPS->currentText(), "30");
    EXPECT_TRUE(Form().m_pwGrowth->isChecked());
    // Read through pSecond because Record now means the first tree.
    EXPECT_EQ(pSecond->m_cTreeModel.m_sTimelineData.m_uiCurrentFrame, 4u);

    // Saved and opened again, the first tree's timeline comes back in the dock.
    const QString strSaved = m_cModels.path() + "/Timeline.gxm";
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(pFirst->Save(strSaved.toStdString(), false, false));
        // A copy is opened: the saved file itself is open already, and opening it again would only
        // bring its tab to the front.
        const QString strCopy = m_cModels.path() + "/Timeline copy.gxm";
        ASSERT_TRUE(QFile::copy(strSaved, strCopy));
        ASSERT_TRUE(m_pWindow->OpenModelFile(strCopy, false, false));
    }
    // From here Record means the reopened copy, so the checks below test what came through the
    // file and not what the first window still holds in memory.
    m_pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(m_pTree, pFirst);
    Settle();
    EXPECT_EQ(Record().m_uiEndFrame, 120u);
    EXPECT_EQ(Form().m_pwFrameBox->text(), "17");
    EXPECT_EQ(Form().m_pwEndFrame->value(), 120.0);
    EXPECT_EQ(Form().m_pPlaybackFPS->currentText(), "30");
    EXPECT_TRUE(Form().m_pwGrowth->isChecked());
}

TEST_F(TimelineDockUserTest, GrowthAnimationAndItsUndoRecomputeTheTree)
{
    OpenSample();
    // Set before Growth is switched on, so that the animation starts from its very beginning and
    // the tree differs clearly from the grown one.
    TypeFrame("0");
    ASSERT_TRUE(WaitForSettledTree(*m_pWindow, Model()));
    const auto sGrown = TreeExtent(Model());
    // With no vertices at all the comparisons below would say nothing.
    ASSERT_GT(sGrown.first, 0u);

    // At frame 0 of a growth animation the tree has not grown yet.
    ClickGroupCheck(Form().m_pwGrowth);
    ASSERT_TRUE(WaitForSettledTree(*m_pWindow, Model()));
    EXPECT_NE(TreeExtent(Model()), sGrown);

    // Undo gives back the tree without growth, computed again.
    Undo();
    ASSERT_FALSE(Record().m_bGrowth);
    ASSERT_TRUE(WaitForSettledTree(*m_pWindow, Model()));
    // Vertex count and largest coordinate are compared exactly, without a tolerance: computing the
    // same tree again must give the same numbers.
    EXPECT_EQ(TreeExtent(Model()), sGrown);
}
