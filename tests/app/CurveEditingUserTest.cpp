// Curve editing as a new user meets it in the real main window: the trunk selected, the thumbnail of
// its "Skin:Radius" curve opens the curve editor, dragging a point changes the trunk, Ctrl+Z in the
// editor gives the exact tree back, and a pasted invalid curve is refused with its message.
#include "MainWindowTestSupport.h"

#include "editors/CurveEditor.h"
#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRowCurve.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "support/VertexWords.h"
#include "widgets/MessageConsole.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include <cstring>

namespace
{
// Other test programs share the virtual display and take its activation away at any time: the dialog
// under test does not hear of it.
class CIgnoreUserDeactivation : public QObject
{
  public:
    // Returning true stops an event before the watched object gets it, so a WindowDeactivate sent
    // to the dialog is dropped. For other event types the result is false and they are delivered
    // as usual. The filter acts on nothing until it is installed on an object.
    bool eventFilter(QObject*, QEvent* pEvent) override { return pEvent->type() == QEvent::WindowDeactivate; }
};

// Each test gets a fresh fixture object, and with it an empty model folder, no window and no
// scope. The tests build the window and then the scope themselves, because the scope takes the raw
// window pointer.
class CurveEditingUserTest : public MainWindowFixture
{
  protected:
    // Runs even when a failed ASSERT has left the test body early, so it must cope with a window
    // or scope that was never made; reset() on an empty unique_ptr does nothing.
    void TearDown() override
    {
        // The clipboard curve is a global and outlives the fixture. The first test leaves an
        // invalid curve in it, which a later test in the same process would otherwise find.
        g_CurveClipboard = EyeBezierSpline();
        // The scope was given a raw pointer to the window, so it has to end while the window still
        // exists.
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }
    bool WaitForTree(CTreeModel& rModel) { return WaitForSettledTree(*m_pWindow, rModel); }
    // Sends a mouse event straight to the widget and returns after its handler has run, with no
    // need for the real pointer. pt is in the widget's own coordinates. eButton is the button that
    // caused the event and eHeld the buttons down after it: Left/Left for a press, NoButton/Left
    // for a dragging move, Left/NoButton for a release.
    static void Send(QWidget* pWidget, QEvent::Type eType, const QPoint& pt, Qt::MouseButton eButton,
                     Qt::MouseButtons eHeld)
    {
        QMouseEvent cEvent(eType, pt, pWidget->mapToGlobal(pt), eButton, eHeld, Qt::NoModifier);
        QApplication::sendEvent(pWidget, &cEvent);
    }
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    // Declared after the window, so plain member destruction keeps the same order as TearDown:
    // scope first, then window.
    std::unique_ptr<CSysAppScope> m_pScope;
    // Being a member, the filter is still alive while TearDown destroys the window.
    CIgnoreUserDeactivation m_cIgnoreDeactivation;
};

TEST_F(CurveEditingUserTest, EditTheTrunkRadiusFromItsThumbnail)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1600, 1000);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    // Exposure is required, but activation is merely asked for: the wait's result is dropped,
    // since another program on the display may hold the activation.
    m_pWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(m_pWindow.get(), 3000);
    {
        // The inner block bounds the lifetime of the capture, so output is captured just while the
        // model opens.
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Broadleaf.gxm"),
                                             false, false));
    }
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    // Positions are compared exactly later on, so the tree has to be settled before the first
    // snapshot is taken.
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == "Trunk")
            pTrunk = pGenerator;
    ASSERT_NE(pTrunk, nullptr);

    // The trunk selected: the bar shows its curve row for the radius.
    rModel.SetAllSelected(false, true);
    pTrunk->SetSelected(true);
    // The selection flags were set directly on the model; this call tells the window, which then
    // fills the property bar. The bar may follow later, hence the wait for exactly one object.
    m_pWindow->SelectionChanged(false);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetObjects().size() == 1; }, 5000));
    auto it = pBar->GetRows().find("Skin:Radius:Absolute");
    ASSERT_NE(it, pBar->GetRows().end());
    auto* pRow = dynamic_cast<CGxiSpline*>(it->second);
    ASSERT_NE(pRow, nullptr) << "curve properties have the curve row";
    // The property is kept for the whole test, while the row that shows it is looked up again
    // after the bar is updated.
    auto* pRadius = dynamic_cast<CSplineProperty*>(pRow->GetProperty());
    ASSERT_NE(pRadius, nullptr);
    // The thumbnail must be visible to be clicked, and the row may lie outside the scrolled area.
    pBar->GetToolbox()->ScrollToItem(pRow, true);
    CSplineButton* pThumbnail = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            // The row can offer two curve buttons; the profile one is preferred and the parent one
            // is the fallback. Both are read anew on each poll, so a button made late is still
            // found.
            pThumbnail = pRow->m_pwProfileCurveButton != nullptr ? pRow->m_pwProfileCurveButton
                                                                 : pRow->m_pwParentCurveButton;
            return pThumbnail != nullptr && pThumbnail->isVisible();
        },
        3000));
    EXPECT_EQ(pThumbnail->objectName(), "CurveButton");

    // A click on the thumbnail opens the curve editor on the radius curve.
    const auto vBefore = CollectTreePositions(rModel);
    // Counted before the editor opens, so the later check for nSteps + 1 also shows that opening
    // it recorded no step.
    const size_t nSteps = m_pWindow->GetCurrentTreeWindow(true)->m_vUndo.size();
    QTest::mouseClick(pThumbnail, Qt::LeftButton);
    CSplineEditorDialog* pDialog = m_pWindow->GetSplineEditorDialog();
    ASSERT_NE(pDialog, nullptr);
    pDialog->installEventFilter(&m_cIgnoreDeactivation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pDialog->isVisible(); }, 3000));
    (void)QTest::qWaitForWindowActive(pDialog, 3000);
    ASSERT_EQ(pDialog->GetProperties().size(), 1u);
    EXPECT_EQ(*pDialog->GetProperties().begin(), pRadius);
    EXPECT_TRUE(pDialog->windowTitle().startsWith("Curve - Trunk.")) << pDialog->windowTitle().toStdString();
    CBezierSplineEditor* pEditor = pDialog->GetForm()->m_pwEditor;
    EyeBezierSpline* pCurve = pEditor->GetEditedCurve();
    ASSERT_NE(pCurve, nullptr);
    // A copy, not a reference: the drag changes *pCurve in place, and the later checks need the
    // old values.
    const EyeBezierSpline cOriginal = *pCurve;

    // Dragging the first point down by a fifth of the editor's height.
    float l, r, b, t;
    pEditor->GetView(l, r, b, t);
    const SCurveEditItem& cFirst = pEditor->GetPoints().front().cPoint;
    // Maps the point from the view's range to widget pixels, turning y over because widget y grows
    // downwards. With a view of 0 to 1 both ways and a widget 400 by 200, the point (0, 0.75)
    // lands at x = 0, y = 200 - 150 = 50.
    const QPoint ptFrom(static_cast<int>((cFirst.x - l) / (r - l) * pEditor->width()),
                        pEditor->height() - static_cast<int>((cFirst.y - b) / (t - b) * pEditor->height()));
    Send(pEditor, QEvent::MouseMove, ptFrom, Qt::NoButton, Qt::NoButton);
    Send(pEditor, QEvent::MouseButtonPress, ptFrom, Qt::LeftButton, Qt::LeftButton);
    // Eight moves of a fortieth of the height add up to the fifth at which the button is released.
    // At a height of 400 the offsets are 10, 20 and so on to 80, and the release is at 80 too, so
    // it adds no further movement.
    for (int i = 1; i <= 8; ++i)
    {
        Send(pEditor, QEvent::MouseMove, ptFrom + QPoint(0, i * pEditor->height() / 40), Qt::NoButton,
             Qt::LeftButton);
        // Lets the event loop run between moves, so timers and repaints come in the middle of the
        // drag as they do for a user.
        QTest::qWait(10);
    }
    Send(pEditor, QEvent::MouseButtonRelease, ptFrom + QPoint(0, pEditor->height() / 5), Qt::LeftButton,
         Qt::NoButton);
    // The margin keeps a tiny shift from passing as a drag.
    EXPECT_LT(pCurve->GetControlPoints()[0].m_vPosition.y,
              cOriginal.GetControlPoints()[0].m_vPosition.y - 0.05f);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(CollectTreePositions(rModel), vBefore) << "the trunk follows its radius curve";
    // The press, eight moves and release must be recorded as one step, not one for each move.
    EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true)->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true)->GetUndoName(), "curve edit");

    // Ctrl+Z in the editor undoes through the main window: the exact tree comes back.
    pEditor->setFocus();
    QTest::keyClick(pEditor, Qt::Key_Z, Qt::ControlModifier);
    // Compared for equality without a tolerance, as undo has to restore the stored value itself.
    // The next check covers the editor's own point list, which must follow the curve.
    EXPECT_EQ(pCurve->GetControlPoints()[0].m_vPosition.y, cOriginal.GetControlPoints()[0].m_vPosition.y);
    EXPECT_EQ(pEditor->GetPoints().front().cPoint.y, cOriginal.GetControlPoints()[0].m_vPosition.y);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);

    // An invalid curve on the clipboard: Ctrl+V is refused with the message, the curve stays.
    pEditor = pDialog->GetForm()->m_pwEditor;
    // Editor and curve are fetched again after the undo instead of relying on the earlier
    // pointers.
    pCurve = pEditor->GetEditedCurve();
    ASSERT_NE(pCurve, nullptr);
    g_CurveClipboard.Clear();
    g_CurveClipboard.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.0f);
    g_CurveClipboard.AddControlPoint(EyeVec2(0.8f, 0.5f), EyeVec2(1.0f, 0.0f), 0.0f);
    // This point makes the curve invalid: x runs 0, 0.8, 0.2, 1, so the curve turns back on
    // itself.
    g_CurveClipboard.AddControlPoint(EyeVec2(0.2f, 0.6f), EyeVec2(1.0f, 0.0f), 0.0f);
    g_CurveClipboard.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(1.0f, 0.0f), 0.0f);
    // The old length is the offset from which the search below starts, so an earlier message of
    // the same text cannot satisfy it.
    const size_t nConsole = m_pWindow->GetConsole()->GetHtml().size();
    const size_t nStepsNow = m_pWindow->GetCurrentTreeWindow(true)->m_vUndo.size();
    pEditor->setFocus();
    QTest::keyClick(pEditor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pEditor->GetStatusText(), "Invalid curve created");
    EXPECT_NE(m_pWindow->GetConsole()->GetHtml().find("Invalid curve created", nConsole), std::string::npos);
    EXPECT_EQ(pCurve->GetControlPointCount(), cOriginal.GetControlPointCount());
    EXPECT_TRUE(pCurve->IsMonotonic(1000));
    // An idle pass runs before the count, so a step the refused paste had left open would show up
    // in it.
    m_pWindow->OnIdle();
    EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true)->m_vUndo.size(), nStepsNow);

    // The enabled combo and the force behaviour set are edits like every other: one undo step each.
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    // Set directly on the property, so the bar has to be asked to update before the row can show
    // the combo. The value 0 is also what the undo below must bring back.
    pRadius->m_bUseEnabled = true;
    pRadius->m_bUseEnabledCombo = true;
    pRadius->m_nEnabledCombo = 0;
    m_pWindow->RequestPropertyBarUpdate(true, false);
    // Gives the requested update time to run before the polling starts.
    QTest::qWait(300);
    QComboBox* pCombo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            auto itRow = pBar->GetRows().find("Skin:Radius:Absolute");
            // The update may have replaced the row, so the old pointer is not used; a missing row
            // or one of another type yields null and the poll goes on.
            pRow = itRow != pBar->GetRows().end() ? dynamic_cast<CGxiSpline*>(itRow->second) : nullptr;
            if (pRow == nullptr)
                return false;
            pBar->GetToolbox()->ScrollToItem(pRow, true);
            pCombo = pRow->m_pwEnabledCombo;
            return pCombo != nullptr && pCombo->isVisible();
        },
        5000));
    EXPECT_EQ(pCombo->currentText(), "Gen");
    // Steps still open are closed first, as the next idle pass would.
    pTreeWindow->FlushPendingUndo();
    size_t nCount = pTreeWindow->m_vUndo.size();
    pCombo->setCurrentIndex(2);
    EXPECT_EQ(pRadius->m_nEnabledCombo, 2);
    // Closes the step the combo change opened, so that it is counted now and the undo after it
    // takes back this edit alone.
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nCount + 1);
    m_pWindow->SlotUndo();
    EXPECT_EQ(pRadius->m_nEnabledCombo, 0);

    pTreeWindow->FlushPendingUndo();
    // Read again because the undo just made may have changed the number of steps.
    nCount = pTreeWindow->m_vUndo.size();
    const int32_t nBehavior = pRadius->m_nForceBehaviorID;
    // The offset just makes the new value differ from the old one, so both the change and its undo
    // can be seen.
    pRow->SetForceBehavior(nBehavior + 7);
    EXPECT_EQ(pRadius->m_nForceBehaviorID, nBehavior + 7);
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nCount + 1);
    m_pWindow->SlotUndo();
    EXPECT_EQ(pRadius->m_nForceBehaviorID, nBehavior);
}
} // namespace

// A curve edit marks for computing only the generator whose curve it is (and what grows from it):
// right after a point of the limbs' radius curve is moved, the trunk's nodes keep their result.
TEST_F(CurveEditingUserTest, ACurveEditRecomputesOnlyTheGeneratorThatUsesIt)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1600, 1000);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(m_pWindow.get(), 3000);
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Broadleaf.gxm"),
                                             false, false));
    }
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = nullptr;
    CGenerator* pLimbs = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->GetName() == "Trunk")
            pTrunk = pGenerator;
        if (pGenerator->GetName() == "Limbs")
            pLimbs = pGenerator;
    }
    ASSERT_TRUE(pTrunk && pLimbs);
    // Counts the generator's nodes still marked for computing; 0 means all its results are
    // current.
    auto Waiting = [](CGenerator* pGenerator)
    {
        int n = 0;
        for (CNode* pNode : pGenerator->GetNodes())
            n += pNode->m_bNeedsCompute ? 1 : 0;
        return n;
    };
    // Without nodes the count for the limbs would stay 0 whatever the edit did.
    ASSERT_FALSE(pLimbs->GetNodes().empty());

    rModel.SetAllSelected(false, true);
    // The limbs are selected this time, so the same row key now leads to their radius curve and
    // not the trunk's.
    pLimbs->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetObjects().size() == 1; }, 5000));
    auto it = pBar->GetRows().find("Skin:Radius:Absolute");
    ASSERT_NE(it, pBar->GetRows().end());
    auto* pRow = dynamic_cast<CGxiSpline*>(it->second);
    ASSERT_NE(pRow, nullptr);
    pBar->GetToolbox()->ScrollToItem(pRow, true);
    CSplineButton* pThumbnail = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            pThumbnail = pRow->m_pwProfileCurveButton != nullptr ? pRow->m_pwProfileCurveButton
                                                                 : pRow->m_pwParentCurveButton;
            return pThumbnail != nullptr && pThumbnail->isVisible();
        },
        3000));
    QTest::mouseClick(pThumbnail, Qt::LeftButton);
    CSplineEditorDialog* pDialog = m_pWindow->GetSplineEditorDialog();
    ASSERT_NE(pDialog, nullptr);
    pDialog->installEventFilter(&m_cIgnoreDeactivation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pDialog->isVisible(); }, 3000));
    CBezierSplineEditor* pEditor = pDialog->GetForm()->m_pwEditor;
    ASSERT_NE(pEditor->GetEditedCurve(), nullptr);
    // Nothing may be waiting before the drag; otherwise marks left by loading or by opening the
    // editor would be taken for the effect of the edit.
    ASSERT_EQ(Waiting(pTrunk), 0);
    ASSERT_EQ(Waiting(pLimbs), 0);

    float l, r, b, t;
    pEditor->GetView(l, r, b, t);
    const SCurveEditItem& cFirst = pEditor->GetPoints().front().cPoint;
    const QPoint ptFrom(static_cast<int>((cFirst.x - l) / (r - l) * pEditor->width()),
                        pEditor->height() - static_cast<int>((cFirst.y - b) / (t - b) * pEditor->height()));
    Send(pEditor, QEvent::MouseMove, ptFrom, Qt::NoButton, Qt::NoButton);
    Send(pEditor, QEvent::MouseButtonPress, ptFrom, Qt::LeftButton, Qt::LeftButton);
    // One move is enough here, and there is no wait between the events: running the event loop
    // could let the computation start and clear the marks before they are counted.
    Send(pEditor, QEvent::MouseMove, ptFrom + QPoint(0, pEditor->height() / 5), Qt::NoButton, Qt::LeftButton);
    Send(pEditor, QEvent::MouseButtonRelease, ptFrom + QPoint(0, pEditor->height() / 5), Qt::LeftButton,
         Qt::NoButton);
    // Checked straight after the release, while the marks are still set. Both counts matter: the
    // first shows that the edit took effect, the second that it did not spread to the trunk.
    EXPECT_GT(Waiting(pLimbs), 0) << "the limbs compute again";
    EXPECT_EQ(Waiting(pTrunk), 0) << "the trunk keeps what it made";
    pDialog->hide();
    // Lets the computation the edit started finish before TearDown destroys the window.
    ASSERT_TRUE(WaitForTree(rModel));
}
