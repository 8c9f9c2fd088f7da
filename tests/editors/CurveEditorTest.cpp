// The curve editor on the trunk radius curve of a real sample model in the real main window: menus and
// their disabled texts, inserting steps and pulses, making curves cyclical, zooming, the level-of-detail
// strips, one undo step per edit and the refusal of invalid curves from every path.
#include "editors/CurveEditor.h"
#include "app/MainWindow.h"
#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "editors/PropertyRowCurve.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "support/VertexWords.h"
#include "tests/app/MainWindowTestSupport.h"
#include "widgets/DragSpinBox.h"
#include "widgets/MessageConsole.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <functional>

namespace
{
// Other test programs share the virtual display and take its activation away at any time: the dialog
// under test does not hear of it (its click-away behaviour is not what these tests look at).
class CIgnoreDeactivation : public QObject
{
  public:
    bool eventFilter(QObject*, QEvent* pEvent) override { return pEvent->type() == QEvent::WindowDeactivate; }
};

struct SMenuEntry
{
    QString strText;
    bool bEnabled;
};

// A curve of control points with handles of the given lengths along x.
EyeBezierSpline MakeCurve(const std::vector<std::pair<EyeVec2, float>>& vPoints)
{
    EyeBezierSpline cCurve;
    for (const auto& [v, fLength] : vPoints)
        cCurve.AddControlPoint(v, EyeVec2(1.0f, 0.0f), fLength);
    return cCurve;
}

EyeBezierSpline Rising();

class CurveEditing : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        const QString strSample = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        m_pWindow->OnIdle();
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
            if (EyeProperty* pProperty = pGenerator->FindProperty("Skin:Radius:Absolute"))
            {
                m_pTrunk = pGenerator;
                m_pRadius = dynamic_cast<CSplineProperty*>(pProperty);
                break;
            }
        ASSERT_NE(m_pRadius, nullptr);
        m_pWindow->OnIdle();
        // The main window is active before the curve editor opens over it.
        m_pWindow->show();
        m_pWindow->activateWindow();
        (void)QTest::qWaitForWindowActive(m_pWindow.get(), 3000);
        QTest::qWait(50);
    }
    void TearDown() override
    {
        g_CurveClipboard = EyeBezierSpline();
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // Opens the curve editor on the radius curve (mode 1 parent curves, 2 the profile) and gives the
    // editor a known size and the unit view.
    CBezierSplineEditor* Open(int nMode, CSplineProperty* pProperty = nullptr)
    {
        m_pWindow->ShowSplineEditor({pProperty != nullptr ? pProperty : m_pRadius}, nMode, QPoint(40, 40),
                                    0.0f, 1.0f, -1);
        m_pDialog = m_pWindow->GetSplineEditorDialog();
        if (m_pDialog == nullptr)
            return nullptr;
        CBezierSplineEditor* pEditor = m_pDialog->GetForm()->m_pwEditor;
        m_pDialog->installEventFilter(&m_cIgnoreDeactivation);
        // The window system's activation settles before the test goes on.
        (void)QTest::qWaitForWindowActive(m_pDialog, 1000);
        QTest::qWait(20);
        m_pDialog->resize(538, 332);
        pEditor->resize(500, 400);
        pEditor->SetView(0.0f, 1.0f, 0.0f, 1.0f);
        return pEditor;
    }
    // The edited curve replaced by a curve of our own, without an undo step.
    CBezierSplineEditor* OpenWith(const EyeBezierSpline& cCurve)
    {
        CBezierSplineEditor* pEditor = Open(1);
        *pEditor->GetEditedCurve() = cCurve;
        pEditor->RebuildPoints();
        return pEditor;
    }
    // Widget position (y downward) of a curve point in the unit view.
    static QPoint At(CBezierSplineEditor* pEditor, float x, float y)
    {
        float l, r, b, t;
        pEditor->GetView(l, r, b, t);
        return QPoint(static_cast<int>(std::lround((x - l) / (r - l) * pEditor->width())),
                      pEditor->height() -
                          static_cast<int>(std::lround((y - b) / (t - b) * pEditor->height())));
    }
    static void Send(CBezierSplineEditor* pEditor, QEvent::Type eType, const QPoint& pt,
                     Qt::MouseButton eButton, Qt::MouseButtons eHeld)
    {
        QMouseEvent cEvent(eType, pt, pEditor->mapToGlobal(pt), eButton, eHeld, Qt::NoModifier);
        QApplication::sendEvent(pEditor, &cEvent);
    }
    // Right-clicks at the point, reads the menu's entries and chooses the entry with the text (none: the
    // menu closes).
    std::vector<SMenuEntry> RunMenu(CBezierSplineEditor* pEditor, const QPoint& pt, const QString& strChoice)
    {
        std::vector<SMenuEntry> vEntries;
        Send(pEditor, QEvent::MouseMove, pt, Qt::NoButton, Qt::NoButton);
        QTimer cPoll;
        cPoll.setInterval(5);
        QObject::connect(&cPoll, &QTimer::timeout,
                         [&]()
                         {
                             auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             if (pMenu == nullptr)
                                 return;
                             cPoll.stop();
                             QAction* pChoice = nullptr;
                             for (QAction* pAction : pMenu->actions())
                             {
                                 if (pAction->isSeparator())
                                     continue;
                                 vEntries.push_back({pAction->text(), pAction->isEnabled()});
                                 if (pAction->text() == strChoice && pAction->isEnabled())
                                     pChoice = pAction;
                             }
                             if (pChoice != nullptr)
                             {
                                 QTest::mouseClick(pMenu, Qt::LeftButton, Qt::NoModifier,
                                                   pMenu->actionGeometry(pChoice).center());
                             }
                             else
                             {
                                 pMenu->close();
                             }
                         });
        cPoll.start();
        Send(pEditor, QEvent::MouseButtonPress, pt, Qt::RightButton, Qt::RightButton);
        Send(pEditor, QEvent::MouseButtonRelease, pt, Qt::RightButton, Qt::NoButton);
        QTest::qWait(20);
        return vEntries;
    }
    static bool Has(const std::vector<SMenuEntry>& v, const QString& strText, bool bEnabled)
    {
        for (const SMenuEntry& e : v)
            if (e.strText == strText)
                return e.bEnabled == bEnabled;
        return false;
    }
    size_t UndoSteps()
    {
        m_pWindow->OnIdle();
        return m_pTree->m_vUndo.size();
    }
    // Runs the idle passes until the tree has computed what it was asked to.
    void ComputeTree()
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        for (int i = 0; i < 2000; ++i)
        {
            m_pWindow->OnIdle();
            if (!rModel.NeedsCompute() && !rModel.IsProgressivePassPending() && !rModel.m_bComputing)
                break;
            QTest::qWait(2);
        }
    }
    // The radius's profile curve in drawn form (samples from the function), shown in the editor with
    // the Draw button checked.
    CBezierSplineEditor* OpenDrawn(const std::function<float(int)>& fnSample)
    {
        CBezierSplineEditor* pEditor = Open(2);
        EyeBezierSpline* pCurve = pEditor->GetEditedCurve();
        *pCurve = Rising();
        pCurve->SetFrozen(true);
        std::vector<float> aHeights(1000);
        for (int i = 0; i < 1000; ++i)
            aHeights[i] = fnSample(i);
        pCurve->SetDrawnSamples(aHeights);
        m_pRadius->NotifyChanged();
        pEditor = Open(2);
        pEditor->SetView(0.0f, 1.0f, 0.0f, 1.0f);
        return pEditor;
    }
    std::vector<EyeVec2> Points(const EyeBezierSpline& cCurve)
    {
        std::vector<EyeVec2> v;
        for (const auto& c : cCurve.GetControlPoints())
            v.push_back(c.m_vPosition);
        return v;
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CTreeWindow* m_pTree = nullptr;
    CGenerator* m_pTrunk = nullptr;
    CSplineProperty* m_pRadius = nullptr;
    CSplineEditorDialog* m_pDialog = nullptr;
    CIgnoreDeactivation m_cIgnoreDeactivation;
};

// A rising curve through (0.2, 0.2) and (0.8, 0.8) between (0, 0) and (1, 1).
EyeBezierSpline Rising()
{
    return MakeCurve({{EyeVec2(0.0f, 0.0f), 0.05f},
                      {EyeVec2(0.2f, 0.2f), 0.05f},
                      {EyeVec2(0.8f, 0.8f), 0.05f},
                      {EyeVec2(1.0f, 1.0f), 0.05f}});
}

TEST_F(CurveEditing, InsertEntriesShowTheirCannotTextsWhereTheCurveWouldFold)
{
    struct SCase
    {
        float x;
        bool bInside;
    };
    for (const SCase& c :
         {SCase{0.5f, true}, SCase{0.0f, false}, SCase{1.0f, false}, SCase{-0.1f, false}, SCase{1.2f, false}})
    {
        CBezierSplineEditor* pEditor = OpenWith(Rising());
        pEditor->SetView(-0.5f, 1.5f, -0.5f, 1.5f);
        const std::vector<SMenuEntry> v = RunMenu(pEditor, At(pEditor, c.x, 0.3f), QString());
        ASSERT_FALSE(v.empty()) << c.x;
        EXPECT_TRUE(Has(v, "Insert pulse to here", true) == c.bInside) << c.x;
        EXPECT_TRUE(Has(v, "Cannot insert pulse to here", false) == !c.bInside) << c.x;
        EXPECT_TRUE(Has(v, "Cannot insert step point here", false) == !c.bInside) << c.x;
        EXPECT_TRUE(Has(v, "Cannot insert point here", false) == !c.bInside) << c.x;
        EXPECT_TRUE(Has(v, "Cannot insert collapsed point here", false) == !c.bInside) << c.x;
        // Nothing is selected: handles cannot be collapsed and nothing deleted.
        EXPECT_TRUE(Has(v, "Cannot collapse/expand handles\tH", false)) << c.x;
        EXPECT_TRUE(Has(v, "Delete selected control points\tDEL", false)) << c.x;
        EXPECT_TRUE(Has(v, "Make cyclical", true)) << c.x;
    }
}

TEST_F(CurveEditing, StepAndPulseInsertTheirPointsAroundTheClick)
{
    struct SCase
    {
        const char* szEntry;
        std::vector<EyeVec2> vNew;
    };
    const float x = 0.5f, y = 0.9f;
    const std::vector<SCase> vCases = {
        {"Insert step here", {EyeVec2(x - 0.0025f, 0.2f), EyeVec2(x + 0.0025f, 0.8f)}},
        {"Insert point here", {EyeVec2(x, y)}},
        {"Insert collapsed point here", {EyeVec2(x, y)}},
    };
    for (const SCase& c : vCases)
    {
        CBezierSplineEditor* pEditor = OpenWith(Rising());
        const size_t nSteps = UndoSteps();
        RunMenu(pEditor, At(pEditor, x, y), c.szEntry);
        const std::vector<EyeVec2> v = Points(*pEditor->GetEditedCurve());
        ASSERT_EQ(v.size(), 4 + c.vNew.size()) << c.szEntry;
        // The click lands on whole pixels: compare to what it reached.
        for (size_t i = 0; i < c.vNew.size(); ++i)
        {
            EXPECT_NEAR(v[2 + i].x, c.vNew[i].x, 0.003f) << c.szEntry;
            EXPECT_NEAR(v[2 + i].y, c.vNew[i].y, 0.003f) << c.szEntry;
        }
        if (c.vNew.size() == 2)
        {
            EXPECT_NEAR(v[3].x - v[2].x, 0.005f, 1e-5f) << c.szEntry;
        }
        EXPECT_EQ(UndoSteps(), nSteps + 1) << c.szEntry;
        EXPECT_EQ(m_pTree->GetUndoName(), "curve edit") << c.szEntry;
    }

    // A pulse over a flat curve at 0.5: outer pair on the curve, inner pair at the clicked height.
    CBezierSplineEditor* pEditor =
        OpenWith(MakeCurve({{EyeVec2(0.0f, 0.5f), 0.0f}, {EyeVec2(1.0f, 0.5f), 0.0f}}));
    RunMenu(pEditor, At(pEditor, x, y), "Insert pulse to here");
    const std::vector<EyeVec2> v = Points(*pEditor->GetEditedCurve());
    ASSERT_EQ(v.size(), 6u);
    const float fClick = v[1].x + 0.01f;
    EXPECT_NEAR(fClick, x, 0.003f);
    const float afX[4] = {-0.01f, -0.0075f, 0.0075f, 0.01f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(v[1 + i].x - fClick, afX[i], 1e-5f) << i;
    EXPECT_NEAR(v[1].y, 0.5f, 1e-5f);
    EXPECT_NEAR(v[4].y, 0.5f, 1e-5f);
    EXPECT_NEAR(v[2].y, y, 0.003f);
    EXPECT_NEAR(v[3].y, y, 0.003f);
}

// A curve whose first control point lies right of the click has no height to step from.
TEST_F(CurveEditing, StepLeftOfTheFirstPointIsRefused)
{
    CBezierSplineEditor* pEditor =
        OpenWith(MakeCurve({{EyeVec2(0.3f, 0.2f), 0.05f}, {EyeVec2(1.0f, 0.8f), 0.05f}}));
    const EyeBezierSpline cBefore = *pEditor->GetEditedCurve();
    const size_t nSteps = UndoSteps();
    const std::vector<SMenuEntry> v = RunMenu(pEditor, At(pEditor, 0.1f, 0.5f), "Insert step here");
    EXPECT_TRUE(Has(v, "Cannot insert step point here", false));
    EXPECT_EQ(Points(*pEditor->GetEditedCurve()), Points(cBefore));
    EXPECT_EQ(UndoSteps(), nSteps);
}

TEST_F(CurveEditing, MakeCyclicalJoinsTheEndsOrLeavesTheCurveWithoutAnUndoStep)
{
    CBezierSplineEditor* pEditor =
        OpenWith(MakeCurve({{EyeVec2(0.0f, 0.0f), 0.1f}, {EyeVec2(1.0f, 1.0f), 0.1f}}));
    size_t nSteps = UndoSteps();
    RunMenu(pEditor, At(pEditor, 0.5f, 0.2f), "Make cyclical");
    std::vector<EyeVec2> v = Points(*pEditor->GetEditedCurve());
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], EyeVec2(1.0f, 0.0f));
    EXPECT_EQ(UndoSteps(), nSteps + 1);
    m_pWindow->SlotUndo();
    EXPECT_EQ(Points(*pEditor->GetEditedCurve())[1], EyeVec2(1.0f, 1.0f));

    // Neither way fits this curve: its last but one point lies past x = 1, so it cannot end at 1, and
    // the last point's long handle folds it when it starts the curve before a point close to 0.
    const EyeBezierSpline cFolding = MakeCurve({{EyeVec2(0.0f, 0.0f), 0.01f},
                                                {EyeVec2(0.05f, 0.3f), 0.01f},
                                                {EyeVec2(1.01f, 0.6f), 0.01f},
                                                {EyeVec2(1.5f, 1.0f), 0.3f}});
    ASSERT_TRUE(cFolding.IsMonotonic(1000));
    EyeBezierSpline cTry = cFolding;
    ASSERT_FALSE(cTry.MakeCyclic());
    pEditor = OpenWith(cFolding);
    nSteps = UndoSteps();
    RunMenu(pEditor, At(pEditor, 0.5f, 0.2f), "Make cyclical");
    EXPECT_EQ(Points(*pEditor->GetEditedCurve()), Points(cFolding));
    EXPECT_EQ(UndoSteps(), nSteps);
}

TEST_F(CurveEditing, WheelZoomsByOnePercentPerTenthOfANotchUntilTheLimit)
{
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    auto Wheel = [&](int nDelta)
    {
        QWheelEvent cEvent(QPointF(100, 100), pEditor->mapToGlobal(QPoint(100, 100)), QPoint(),
                           QPoint(0, nDelta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pEditor, &cEvent);
    };
    float l, r, b, t;
    Wheel(120);
    pEditor->GetView(l, r, b, t);
    EXPECT_NEAR(r - l, 1.12f, 1e-5f);
    EXPECT_NEAR(t - b, 1.12f, 1e-5f);
    EXPECT_NEAR((l + r) / 2.0f, 0.5f, 1e-5f);
    // Zooming in stops once the view is at most 0.1 wide and high; zooming out still works.
    pEditor->SetView(0.45f, 0.5499f, 0.45f, 0.5499f);
    Wheel(-120);
    pEditor->GetView(l, r, b, t);
    EXPECT_NEAR(r - l, 0.0999f, 1e-6f);
    Wheel(120);
    pEditor->GetView(l, r, b, t);
    EXPECT_NEAR(r - l, 0.0999f * 1.12f, 1e-5f);
    pEditor->SetView(0.4f, 0.6f, 0.4f, 0.6f);
    Wheel(-120);
    pEditor->GetView(l, r, b, t);
    EXPECT_NEAR(r - l, 0.2f * 0.88f, 1e-5f);
}

TEST_F(CurveEditing, LevelOfDetailCurvesShowFourStripsWithTheActiveOneMarked)
{
    m_pRadius->m_bLodCurve = true;
    CBezierSplineEditor* pEditor = Open(1);
    const std::vector<SCurveLabelStrip> v = pEditor->GetLabelStrips();
    ASSERT_EQ(v.size(), 4u);
    const float afX[4] = {0.0f, 0.333f, 0.667f, 1.0f};
    const char* const aszLabels[4] = {"High (active)", "Medium", "Low", "Draft"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].fX, afX[i]);
        EXPECT_EQ(v[i].strLabel, aszLabels[i]);
    }
    // The strips are drawn: grey columns at their places, none between them.
    pEditor->SetView(-0.1f, 1.1f, -0.1f, 1.1f);
    const QImage cImage = pEditor->grabFramebuffer();
    const int y = At(pEditor, 0.0f, 0.75f).y();
    const QColor cStrip(89, 89, 89);
    for (float x : afX)
    {
        const QColor c = cImage.pixelColor(At(pEditor, x, 0.75f).x(), y);
        EXPECT_NEAR(c.red(), cStrip.red(), 3) << x;
        EXPECT_NEAR(c.green(), cStrip.green(), 3) << x;
    }
    const QColor cBetween = cImage.pixelColor(At(pEditor, 0.5f, 0.75f).x(), y);
    EXPECT_GT(std::abs(cBetween.red() - cStrip.red()), 10);

    m_pRadius->m_bLodCurve = false;
    EXPECT_TRUE(pEditor->GetLabelStrips().empty());
}

TEST_F(CurveEditing, DraggingAPointIsOneUndoStepAndUndoRestoresTheCurve)
{
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    const EyeBezierSpline cBefore = *pEditor->GetEditedCurve();
    const size_t nSteps = UndoSteps();
    const QPoint ptFrom = At(pEditor, 0.2f, 0.2f);
    Send(pEditor, QEvent::MouseMove, ptFrom, Qt::NoButton, Qt::NoButton);
    Send(pEditor, QEvent::MouseButtonPress, ptFrom, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i)
    {
        Send(pEditor, QEvent::MouseMove, ptFrom + QPoint(0, -8 * i), Qt::NoButton, Qt::LeftButton);
        // Idle passes between the moves close undo steps: the drag must still make only one.
        m_pWindow->OnIdle();
    }
    Send(pEditor, QEvent::MouseButtonRelease, ptFrom + QPoint(0, -80), Qt::LeftButton, Qt::NoButton);
    const std::vector<EyeVec2> vAfter = Points(*pEditor->GetEditedCurve());
    EXPECT_NEAR(vAfter[1].y, 0.2f + 80.0f / pEditor->height(), 0.003f);
    EXPECT_FLOAT_EQ(vAfter[1].x, 0.2f);
    EXPECT_EQ(UndoSteps(), nSteps + 1);
    EXPECT_EQ(m_pTree->GetUndoName(), "curve edit");
    m_pWindow->SlotUndo();
    EXPECT_EQ(Points(m_pRadius->m_vParentCurves[pEditor->GetParentLevel()]), Points(cBefore));
    // The editor shows the restored curve.
    EXPECT_NEAR(pEditor->GetPoints()[1].cPoint.y, 0.2f, 1e-6f);
}

// Dragging a point past its neighbour would fold the curve: it is never written, and the release
// returns to the last valid curve.
TEST_F(CurveEditing, ADragThatFoldsTheCurveNeverReachesTheModel)
{
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    const QPoint ptFrom = At(pEditor, 0.2f, 0.2f);
    const size_t nSteps = UndoSteps();
    Send(pEditor, QEvent::MouseMove, ptFrom, Qt::NoButton, Qt::NoButton);
    Send(pEditor, QEvent::MouseButtonPress, ptFrom, Qt::LeftButton, Qt::LeftButton);
    const QPoint ptFar = At(pEditor, 0.9f, 0.2f);
    Send(pEditor, QEvent::MouseMove, ptFar, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(pEditor->GetStatusText(), "Invalid curve created");
    EXPECT_TRUE(pEditor->GetEditedCurve()->IsMonotonic(1000));
    EXPECT_FLOAT_EQ(Points(*pEditor->GetEditedCurve())[1].x, 0.2f);
    Send(pEditor, QEvent::MouseButtonRelease, ptFar, Qt::LeftButton, Qt::NoButton);
    EXPECT_FLOAT_EQ(pEditor->GetPoints()[1].cPoint.x, 0.2f);
    // Nothing reached the curve, so nothing is in the undo history either.
    EXPECT_EQ(UndoSteps(), nSteps);
}

// Every way a curve comes in passes the same check: an invalid clipboard curve is refused with the
// message and without an undo step.
TEST_F(CurveEditing, InvalidClipboardCurvesAreRefusedOnEveryPath)
{
    EyeBezierSpline cFolded;
    cFolded.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.0f);
    cFolded.AddControlPoint(EyeVec2(0.7f, 0.5f), EyeVec2(1.0f, 0.0f), 0.0f);
    cFolded.AddControlPoint(EyeVec2(0.3f, 0.6f), EyeVec2(1.0f, 0.0f), 0.0f);
    cFolded.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(1.0f, 0.0f), 0.0f);
    ASSERT_FALSE(cFolded.IsMonotonic(1000));
    EyeBezierSpline cFoldedDrawn = cFolded;
    std::vector<float> aHeights(1000, 0.5f);
    cFoldedDrawn.SetDrawnSamples(aHeights);

    enum EPath
    {
        KEY_PASTE,
        MENU_PASTE,
        BUTTON_PASTE,
    };
    struct SCase
    {
        const char* szName;
        EPath ePath;
        bool bDrawnClipboard;
        bool bDrawnTarget;
    };
    for (const SCase& c :
         {SCase{"Ctrl+V", KEY_PASTE, false, false}, SCase{"Ctrl+V drawn", KEY_PASTE, true, false},
          SCase{"Ctrl+V into drawn", KEY_PASTE, true, true}, SCase{"menu", MENU_PASTE, false, false},
          SCase{"menu drawn", MENU_PASTE, true, true}, SCase{"thumbnail", BUTTON_PASTE, false, false},
          SCase{"thumbnail drawn", BUTTON_PASTE, true, false}})
    {
        EyeBezierSpline cTarget = Rising();
        if (c.bDrawnTarget)
            cTarget.SetFrozen(true);
        CBezierSplineEditor* pEditor = OpenWith(cTarget);
        const std::vector<EyeVec2> vBefore = Points(*pEditor->GetEditedCurve());
        g_CurveClipboard = c.bDrawnClipboard ? cFoldedDrawn : cFolded;
        const size_t nSteps = UndoSteps();
        const size_t nConsole = m_pWindow->GetConsole()->GetHtml().size();
        switch (c.ePath)
        {
        case KEY_PASTE:
            pEditor->setFocus();
            QTest::keyClick(pEditor, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(pEditor->GetStatusText(), "Invalid curve created") << c.szName;
            break;
        case MENU_PASTE:
        {
            const std::vector<SMenuEntry> v =
                RunMenu(pEditor, At(pEditor, 0.5f, 0.5f), "Paste curve\tCtrl-V");
            EXPECT_TRUE(Has(v, "Paste curve\tCtrl-V", false)) << c.szName;
            break;
        }
        case BUTTON_PASTE:
        {
            CSplineButton cButton;
            cButton.SetProperties({m_pRadius}, true, false);
            EXPECT_FALSE(cButton.PasteCurves()) << c.szName;
            break;
        }
        }
        EXPECT_EQ(Points(*pEditor->GetEditedCurve()), vBefore) << c.szName;
        EXPECT_TRUE(m_pRadius->GetProfileSpline().IsMonotonic(1000)) << c.szName;
        EXPECT_EQ(UndoSteps(), nSteps) << c.szName;
        if (c.ePath != MENU_PASTE)
        {
            EXPECT_NE(m_pWindow->GetConsole()->GetHtml().find("Invalid curve created", nConsole),
                      std::string::npos)
                << c.szName;
        }
    }

    // A valid clipboard curve pastes through the keys, in one undo step.
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    g_CurveClipboard = MakeCurve({{EyeVec2(0.0f, 0.3f), 0.0f}, {EyeVec2(1.0f, 0.6f), 0.0f}});
    const size_t nSteps = UndoSteps();
    pEditor->setFocus();
    QTest::keyClick(pEditor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Points(*pEditor->GetEditedCurve()), Points(g_CurveClipboard));
    EXPECT_EQ(UndoSteps(), nSteps + 1);
}

// A typed X is kept inside the curve's 0..1 only while it is being typed; the finished number is taken
// as typed. A handle then reaches beyond the end instead of collapsing onto its point, and a position
// that would fold the curve is refused, leaving the last valid one.
TEST_F(CurveEditing, TypedXIsClampedOnlyWhileTyping)
{
    struct SCase
    {
        const char* szName;
        int nPoint;
        bool bTaken;
    };
    for (const SCase& c :
         {SCase{"out-handle of the last point", 3, true}, SCase{"out-handle of an inner point", 2, false}})
    {
        CBezierSplineEditor* pEditor = OpenWith(Rising());
        m_pWindow->ShowSplineEditor({m_pRadius}, 1, QPoint(40, 40), 0.0f, 10.0f, -1);
        pEditor->SetView(0.0f, 1.0f, 0.0f, 1.0f);
        const float fPoint = pEditor->GetPoints()[c.nPoint].cPoint.x;
        pEditor->SelectItem(c.nPoint, 2);
        CDoubleSpinBox* pX = m_pDialog->GetForm()->m_pwX;
        EXPECT_NEAR(pX->value(), 10.0 * (fPoint + 0.05f), 1e-4) << c.szName;
        const size_t nSteps = UndoSteps();
        // The user types 12 of the range 0..10 (1.2 on the curve) and confirms it.
        pX->setFocus();
        pX->selectAll();
        QTest::keyClicks(pX, "12");
        EXPECT_NEAR(pEditor->GetPoints()[c.nPoint].cOut.x, 1.0f, 1e-5f) << c.szName << ": while typing";
        QTest::keyClick(pX, Qt::Key_Return);
        const SCurveEditPoint& e = pEditor->GetPoints()[c.nPoint];
        EXPECT_NEAR(e.cOut.x, c.bTaken ? 1.2f : 1.0f, 1e-5f) << c.szName;
        EXPECT_NEAR(e.cIn.x, 2.0f * fPoint - e.cOut.x, 1e-5f) << c.szName;
        EXPECT_NEAR(e.cPoint.x, fPoint, 1e-6f) << c.szName;
        EXPECT_TRUE(pEditor->GetEditedCurve()->IsMonotonic(1000)) << c.szName;
        if (!c.bTaken)
            EXPECT_EQ(pEditor->GetStatusText(), "Invalid curve created") << c.szName;
        // Typing and confirming is one undo step.
        EXPECT_EQ(UndoSteps(), nSteps + 1) << c.szName;
    }
}
// Painting on a drawn curve is an edit like every other: the stroke (and a single click's dot)
// reaches the model as one undo step, the tree follows, and undo gives the tree back.
TEST_F(CurveEditing, PaintingADrawnCurveReachesTheModelAsOneUndoStep)
{
    CBezierSplineEditor* pEditor = OpenDrawn([](int) { return 0.3f; });
    EXPECT_TRUE(m_pDialog->GetForm()->m_pDraw->isChecked());
    ComputeTree();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    const auto vBefore = CollectTreePositions(rModel);
    const size_t nSteps = UndoSteps();

    const QPoint ptFrom = At(pEditor, 0.2f, 0.9f);
    Send(pEditor, QEvent::MouseMove, ptFrom, Qt::NoButton, Qt::NoButton);
    Send(pEditor, QEvent::MouseButtonPress, ptFrom, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
    {
        Send(pEditor, QEvent::MouseMove, At(pEditor, 0.2f + 0.075f * i, 0.9f), Qt::NoButton, Qt::LeftButton);
        m_pWindow->OnIdle();
    }
    Send(pEditor, QEvent::MouseButtonRelease, At(pEditor, 0.8f, 0.9f), Qt::LeftButton, Qt::NoButton);
    EyeBezierSpline& rCurve = m_pRadius->GetProfileSpline();
    EXPECT_TRUE(rCurve.IsFrozen());
    EXPECT_NEAR(EvaluateCurve(&rCurve, 0.5f), 0.9f, 0.02f);
    EXPECT_NEAR(EvaluateCurve(&rCurve, 0.05f), 0.3f, 0.02f);
    EXPECT_EQ(UndoSteps(), nSteps + 1);
    ComputeTree();
    const auto vPainted = CollectTreePositions(rModel);
    EXPECT_NE(vPainted, vBefore) << "the trunk follows the painted radius";

    m_pWindow->SlotUndo();
    EXPECT_NEAR(EvaluateCurve(&m_pRadius->GetProfileSpline(), 0.5f), 0.3f, 0.02f);
    ComputeTree();
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);

    // A click paints a dot: also one step that reaches the model.
    pEditor = m_pDialog->GetForm()->m_pwEditor;
    const size_t nNow = UndoSteps();
    const QPoint ptDot = At(pEditor, 0.5f, 1.0f);
    Send(pEditor, QEvent::MouseMove, ptDot, Qt::NoButton, Qt::NoButton);
    Send(pEditor, QEvent::MouseButtonPress, ptDot, Qt::LeftButton, Qt::LeftButton);
    Send(pEditor, QEvent::MouseButtonRelease, ptDot, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(m_pRadius->GetProfileSpline().GetSamples()[500].y, 1.0f, 0.02f);
    EXPECT_TRUE(rModel.NeedsCompute()) << "the model hears of the dot";
    EXPECT_EQ(UndoSteps(), nNow + 1);
}

// Leaving drawn form fits control points to the drawing. A fit that folds is refused with the
// message: the curve stays drawn, Draw stays checked, and no undo step is recorded.
TEST_F(CurveEditing, LeavingDrawModeKeepsOnlyAValidFit)
{
    struct SCase
    {
        const char* szName;
        std::function<float(int)> fnSample;
        bool bValid;
    };
    const SCase aCases[] = {
        {"a gentle rise", [](int i) { return 0.2f + 0.0006f * static_cast<float>(i); }, true},
        // A square wave of period 4 samples gives a fit whose handles fold back in x.
        {"a fine square wave", [](int i) { return (i / 4) % 2 != 0 ? 1.0f : 0.0f; }, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CBezierSplineEditor* pEditor = OpenDrawn(c.fnSample);
        QPushButton* pDraw = m_pDialog->GetForm()->m_pDraw;
        ASSERT_TRUE(pDraw->isChecked());
        const size_t nSteps = UndoSteps();
        const size_t nConsole = m_pWindow->GetConsole()->GetHtml().size();
        QTest::mouseClick(pDraw, Qt::LeftButton);
        EyeBezierSpline& rCurve = m_pRadius->GetProfileSpline();
        EXPECT_EQ(pDraw->isChecked(), !c.bValid);
        EXPECT_EQ(rCurve.IsFrozen(), !c.bValid);
        EXPECT_TRUE(rCurve.IsFrozen() || IsValidCurve(rCurve));
        EXPECT_EQ(UndoSteps(), nSteps + (c.bValid ? 1u : 0u));
        if (!c.bValid)
        {
            EXPECT_EQ(pEditor->GetStatusText(), "Invalid curve created");
            EXPECT_NE(m_pWindow->GetConsole()->GetHtml().find("Invalid curve created", nConsole),
                      std::string::npos);
        }
        else
        {
            EXPECT_GE(pEditor->GetPoints().size(), 2u);
            m_pWindow->SlotUndo();
            EXPECT_TRUE(m_pRadius->GetProfileSpline().IsFrozen()) << "undo returns to the drawing";
        }
    }
}

// The Draw button follows a pasted drawn curve and a preset inside the edit's own undo step: undo
// returns to the curve and the form before.
TEST_F(CurveEditing, TheDrawButtonFollowsPastesAndPresetsWithinTheirStep)
{
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    QPushButton* pDraw = m_pDialog->GetForm()->m_pDraw;
    ASSERT_FALSE(pDraw->isChecked());
    g_CurveClipboard = Rising();
    g_CurveClipboard.SetFrozen(true);
    std::vector<float> aHeights(1000, 0.7f);
    g_CurveClipboard.SetDrawnSamples(aHeights);
    const size_t nSteps = UndoSteps();
    pEditor->setFocus();
    QTest::keyClick(pEditor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(pDraw->isChecked());
    EXPECT_TRUE(pEditor->GetEditedCurve()->IsFrozen());
    EXPECT_EQ(UndoSteps(), nSteps + 1);

    // A preset while drawn: the curve leaves drawn form, one step.
    m_pDialog->GetForm()->m_pwPresets->setCurrentIndex(4);
    EXPECT_FALSE(pDraw->isChecked());
    EXPECT_FALSE(pEditor->GetEditedCurve()->IsFrozen());
    EXPECT_EQ(UndoSteps(), nSteps + 2);
    m_pWindow->SlotUndo();
    m_pWindow->SlotUndo();
    EXPECT_FALSE(pEditor->GetEditedCurve()->IsFrozen());
    EXPECT_EQ(Points(*pEditor->GetEditedCurve()), Points(Rising()));
}

// A drag of the Y field passes many values and idle passes but is one undo step; a click into the
// field records nothing, and typing a value after it (each keystroke changes it) is one step for the
// whole edit; a typed position that folds the curve is refused without a step.
TEST_F(CurveEditing, CoordinateFieldsRecordOneStepPerDragOrTypedEdit)
{
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    pEditor->SelectItem(1, 0);
    CDoubleSpinBox* pY = m_pDialog->GetForm()->m_pwY;
    ASSERT_TRUE(pY->isEnabled());
    size_t nSteps = UndoSteps();
    const QPoint pt(pY->width() / 2, pY->height() / 2);
    QMouseEvent cPress(QEvent::MouseButtonPress, pt, pY->mapToGlobal(pt), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(pY, &cPress);
    for (int i = 0; i < 6; ++i)
    {
        QMouseEvent cMove(QEvent::MouseMove, pt - QPoint(0, 20), pY->mapToGlobal(pt - QPoint(0, 20)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pY, &cMove);
        m_pWindow->OnIdle();
    }
    QMouseEvent cRelease(QEvent::MouseButtonRelease, pt, pY->mapToGlobal(pt), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(pY, &cRelease);
    EXPECT_GT(pEditor->GetEditedCurve()->GetControlPoints()[1].m_vPosition.y, 0.2f);
    EXPECT_EQ(UndoSteps(), nSteps + 1) << "one step for the drag";

    // A click on the field (its frame, not its text) is no edit: no step. The value typed after the
    // click is one step.
    nSteps = UndoSteps();
    const QPoint cFrame(1, pY->height() / 2);
    ASSERT_EQ(pY->childAt(cFrame), nullptr);
    QTest::mouseClick(pY, Qt::LeftButton, Qt::NoModifier, cFrame);
    EXPECT_EQ(UndoSteps(), nSteps) << "a click alone";
    pY->setFocus();
    pY->selectAll();
    for (const char* szKey : {"0", ".", "4", "5"})
    {
        QTest::keyClicks(pY, szKey);
        m_pWindow->OnIdle();
    }
    // Return applies the typed value and leaves the popup open for the next value (a close key hands
    // the activation back to the main window, which hides the popup: the popup hears of it here).
    m_pDialog->removeEventFilter(&m_cIgnoreDeactivation);
    QTest::keyClick(pY, Qt::Key_Return);
    // A close would show within this wait (the window system's activation round trip).
    EXPECT_FALSE(QTest::qWaitFor([&] { return !m_pDialog->isVisible(); }, 500))
        << "Return closed the curve editor";
    m_pDialog->installEventFilter(&m_cIgnoreDeactivation);
    // The field shows the curve's y times the property's Value.
    EXPECT_NEAR(pEditor->GetEditedCurve()->GetControlPoints()[1].m_vPosition.y * m_pRadius->m_fValue, 0.45f,
                1e-5f);
    EXPECT_EQ(UndoSteps(), nSteps + 1) << "one step for the typed value";

    // The out-handle of the point at 0.2 typed past the next point: refused.
    pEditor->SelectItem(1, 2);
    nSteps = UndoSteps();
    const std::vector<EyeVec2> vBefore = Points(*pEditor->GetEditedCurve());
    m_pDialog->GetForm()->m_pwX->setValue(0.95);
    QMetaObject::invokeMethod(m_pDialog, "XYEditingFinished");
    EXPECT_EQ(Points(*pEditor->GetEditedCurve()), vBefore);
    EXPECT_TRUE(pEditor->GetEditedCurve()->IsMonotonic(1000));
    EXPECT_EQ(UndoSteps(), nSteps);
}

// A flip whose result folds (a curve ending at x 0.5 mirrors its inner point past its end) is
// refused with the message and leaves the undo history alone; a valid flip is one step.
TEST_F(CurveEditing, RefusedFlipsLeaveNoUndoStep)
{
    const EyeBezierSpline cShort =
        MakeCurve({{EyeVec2(0.0f, 0.0f), 0.0f}, {EyeVec2(0.02f, 0.3f), 0.0f}, {EyeVec2(0.5f, 1.0f), 0.0f}});
    ASSERT_TRUE(IsValidCurve(cShort));
    CBezierSplineEditor* pEditor = OpenWith(cShort);
    size_t nSteps = UndoSteps();
    RunMenu(pEditor, At(pEditor, 0.3f, 0.3f), "Flip curve horizontally");
    EXPECT_EQ(Points(*pEditor->GetEditedCurve()), Points(cShort));
    EXPECT_EQ(UndoSteps(), nSteps);

    pEditor = OpenWith(Rising());
    nSteps = UndoSteps();
    RunMenu(pEditor, At(pEditor, 0.3f, 0.3f), "Flip curve horizontally");
    EXPECT_NEAR(Points(*pEditor->GetEditedCurve())[1].x, 0.2f, 1e-5f);
    EXPECT_NEAR(Points(*pEditor->GetEditedCurve())[1].y, 0.8f, 1e-5f);
    EXPECT_EQ(UndoSteps(), nSteps + 1);
}

// The thumbnail's copy menu: "Paste" is disabled for an invalid clipboard and says why; a right
// click inside the menu chooses nothing; a direct paste of an invalid curve tells the user.
TEST_F(CurveEditing, TheThumbnailMenuRefusesInvalidCurvesAndIgnoresRightClicks)
{
    CSplineButton cButton;
    cButton.resize(60, 20);
    cButton.SetProperties({m_pRadius}, true, false);
    cButton.show();
    (void)QTest::qWaitForWindowExposed(&cButton);

    // Opens the menu, looks at "Paste", then runs fnInMenu on it; the menu is closed afterwards.
    auto RunThumbnailMenu = [&](const std::function<void(QMenu*, QAction*)>& fnInMenu)
    {
        QTimer cPoll;
        cPoll.setInterval(5);
        QObject::connect(&cPoll, &QTimer::timeout,
                         [&]()
                         {
                             auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             if (pMenu == nullptr)
                                 return;
                             cPoll.stop();
                             QAction* pPaste = nullptr;
                             for (QAction* pAction : pMenu->actions())
                                 if (pAction->text() == "Paste")
                                     pPaste = pAction;
                             fnInMenu(pMenu, pPaste);
                             if (pMenu->isVisible())
                                 pMenu->close();
                         });
        cPoll.start();
        QTest::mouseClick(&cButton, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QTest::qWait(20);
    };

    EyeBezierSpline cFolded = MakeCurve({{EyeVec2(0.0f, 0.0f), 0.0f},
                                         {EyeVec2(0.7f, 0.5f), 0.0f},
                                         {EyeVec2(0.3f, 0.6f), 0.0f},
                                         {EyeVec2(1.0f, 1.0f), 0.0f}});
    g_CurveClipboard = cFolded;
    bool bSeen = false;
    RunThumbnailMenu(
        [&](QMenu*, QAction* pPaste)
        {
            ASSERT_NE(pPaste, nullptr);
            bSeen = true;
            EXPECT_FALSE(pPaste->isEnabled());
            EXPECT_EQ(pPaste->toolTip(), "Invalid curve created");
        });
    EXPECT_TRUE(bSeen);
    const size_t nSteps = UndoSteps();
    EXPECT_FALSE(cButton.PasteCurves());
    EXPECT_EQ(QToolTip::text(), "Invalid curve created");
    EXPECT_EQ(UndoSteps(), nSteps);

    // A valid clipboard: the right button in the menu does not paste, the left one does.
    const EyeBezierSpline cValid = MakeCurve({{EyeVec2(0.0f, 0.4f), 0.0f}, {EyeVec2(1.0f, 0.6f), 0.0f}});
    g_CurveClipboard = cValid;
    bool bRightPasted = true;
    RunThumbnailMenu(
        [&](QMenu* pMenu, QAction* pPaste)
        {
            ASSERT_NE(pPaste, nullptr);
            EXPECT_TRUE(pPaste->isEnabled());
            QTest::mouseClick(pMenu, Qt::RightButton, Qt::NoModifier, pMenu->actionGeometry(pPaste).center());
            bRightPasted = Points(m_pRadius->GetProfileSpline()) == Points(cValid);
        });
    EXPECT_FALSE(bRightPasted);
    EXPECT_EQ(UndoSteps(), nSteps);
    RunThumbnailMenu(
        [&](QMenu* pMenu, QAction* pPaste) {
            QTest::mouseClick(pMenu, Qt::LeftButton, Qt::NoModifier, pMenu->actionGeometry(pPaste).center());
        });
    EXPECT_EQ(Points(m_pRadius->GetProfileSpline()), Points(cValid));
    EXPECT_EQ(UndoSteps(), nSteps + 1);
}

// While the mouse drags a point and the model works through a time-sliced pass, the moves leave the
// pass alone; the release spreads the edit, which abandons the pass for a fresh compute.
TEST_F(CurveEditing, ADragDuringATimeSlicedPassWaitsForTheRelease)
{
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ComputeTree();
    const QPoint ptFrom = At(pEditor, 0.2f, 0.2f);
    // The pointer comes over the point as the editor's own move (the display's pointer is not moved).
    Send(pEditor, QEvent::MouseMove, ptFrom, Qt::NoButton, Qt::NoButton);
    QTest::mousePress(pEditor, Qt::LeftButton, Qt::NoModifier, ptFrom);
    ASSERT_TRUE(m_pWindow->IsNavigating(0)) << "the window sees the held button";
    // A pass under way (the idle pass computes no slices while the button is held).
    rModel.BeginProgressivePass();
    ASSERT_TRUE(rModel.IsProgressivePassPending());
    for (int i = 1; i <= 4; ++i)
    {
        Send(pEditor, QEvent::MouseMove, ptFrom + QPoint(0, -10 * i), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(m_pWindow->IsNavigating(0));
    }
    EXPECT_GT(pEditor->GetEditedCurve()->GetControlPoints()[1].m_vPosition.y, 0.21f) << "the curve moves";
    EXPECT_TRUE(rModel.IsProgressivePassPending()) << "the running pass is not restarted by every move";
    QTest::mouseRelease(pEditor, Qt::LeftButton, Qt::NoModifier, ptFrom + QPoint(0, -40));
    EXPECT_FALSE(rModel.IsProgressivePassPending());
    EXPECT_TRUE(rModel.NeedsCompute());
}

// A drag of the Y field while a time-sliced pass runs: the field has no release the editor sees, so
// the drag's end gives the model the edit the pass held back.
TEST_F(CurveEditing, AFieldDragDuringATimeSlicedPassReachesTheModelAtItsEnd)
{
    CBezierSplineEditor* pEditor = OpenWith(Rising());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ComputeTree();
    pEditor->SelectItem(1, 0);
    CDoubleSpinBox* pY = m_pDialog->GetForm()->m_pwY;
    ASSERT_TRUE(pY->isEnabled());
    const QPoint pt(pY->width() / 2, pY->height() / 2);
    QTest::mousePress(pY, Qt::LeftButton, Qt::NoModifier, pt);
    ASSERT_TRUE(m_pWindow->IsNavigating(0));
    rModel.BeginProgressivePass();
    ASSERT_TRUE(rModel.IsProgressivePassPending());
    for (int i = 1; i <= 4; ++i)
    {
        QMouseEvent cMove(QEvent::MouseMove, pt - QPoint(0, 10 * i), pY->mapToGlobal(pt - QPoint(0, 10 * i)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pY, &cMove);
    }
    EXPECT_GT(pEditor->GetEditedCurve()->GetControlPoints()[1].m_vPosition.y, 0.21f) << "the curve moves";
    EXPECT_TRUE(rModel.IsProgressivePassPending()) << "the drag leaves the running pass alone";
    QTest::mouseRelease(pY, Qt::LeftButton, Qt::NoModifier, pt - QPoint(0, 40));
    EXPECT_FALSE(rModel.IsProgressivePassPending());
    EXPECT_TRUE(rModel.NeedsCompute()) << "the edit reached the model";
}

// A generator two levels down, with a curve property of its own.
CGenerator* FindGrandchild(CTreeModel& rModel, CSplineProperty*& rpCurve)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        std::vector<CGenerator*> vAncestors;
        rModel.GetAncestors(pGenerator, vAncestors);
        if (vAncestors.size() < 2)
            continue;
        for (size_t n = 0; n < pGenerator->GetPropertyCount(); ++n)
            if (pGenerator->GetProperty(n)->IsSplineProperty())
            {
                rpCurve = static_cast<CSplineProperty*>(pGenerator->GetProperty(n));
                return pGenerator;
            }
    }
    return nullptr;
}

TEST_F(CurveEditing, ThumbnailBadgeNamesTheFirstCustomParentLevel)
{
    CSplineProperty* pCurve = nullptr;
    CGenerator* pGenerator = FindGrandchild(m_pTree->m_cTreeModel, pCurve);
    ASSERT_NE(pGenerator, nullptr);
    struct SCase
    {
        int nCustom; // the first parent curve that is not flat, -1 for none
        int nBadge;  // the number the badge shows, 0 for no badge
    };
    for (const SCase& c : {SCase{-1, 0}, SCase{0, 0}, SCase{1, 2}})
    {
        pCurve->m_vParentCurves.assign(2, EyeBezierSpline());
        for (int i = 0; i < 2; ++i)
            pCurve->m_vParentCurves[i].SetPreset(i == c.nCustom ? 4 : 1);
        CSplineButton cButton;
        cButton.resize(60, 22);
        cButton.SetProperties({pCurve}, false, false);
        EXPECT_EQ(cButton.GetBadgeIndex(), std::max(0, c.nCustom)) << c.nCustom;
        // The badge is a lighter patch at the bottom right of the thumbnail (the rising curve is drawn at
        // the top there).
        const QImage cImage = cButton.grab().toImage();
        const QColor cBadgeArea = cImage.pixelColor(cImage.width() - 4, cImage.height() - 4);
        const QColor cWindow = cButton.palette().color(QPalette::Active, QPalette::Window);
        if (c.nBadge > 0)
        {
            EXPECT_GT(cBadgeArea.lightness(), cWindow.lightness() + 8) << c.nCustom;
        }
        else
        {
            EXPECT_NEAR(cBadgeArea.lightness(), cWindow.lightness(), 4) << c.nCustom;
        }
        // The profile view never shows a badge.
        CSplineButton cProfile;
        cProfile.resize(60, 22);
        cProfile.SetProperties({pCurve}, true, false);
        const QImage cProfileImage = cProfile.grab().toImage();
        EXPECT_LE(cProfileImage.pixelColor(cProfileImage.width() - 4, cProfileImage.height() - 4).lightness(),
                  cWindow.lightness() + 4)
            << c.nCustom;
    }
}

// The parent level the dialog opens at is one of the levels its list offers, also for generation
// curves, whose list leaves out the nearest ancestor.
TEST_F(CurveEditing, TheOpenedParentLevelIsAlwaysInTheList)
{
    CSplineProperty* pCurve = nullptr;
    CGenerator* pGenerator = FindGrandchild(m_pTree->m_cTreeModel, pCurve);
    ASSERT_NE(pGenerator, nullptr);
    std::vector<CGenerator*> vAncestors;
    m_pTree->m_cTreeModel.GetAncestors(pGenerator, vAncestors);
    const int nAncestors = static_cast<int>(vAncestors.size());
    for (bool bGeneration : {false, true})
    {
        pCurve->m_bUseParentCurves = true;
        pCurve->m_bGenerationCurve = bGeneration;
        // Every level flat but the deepest.
        pCurve->m_vParentCurves.assign(nAncestors, EyeBezierSpline());
        for (int i = 0; i < nAncestors; ++i)
            pCurve->m_vParentCurves[i].SetPreset(i == nAncestors - 1 ? 5 : 1);
        CBezierSplineEditor* pEditor = Open(1, pCurve);
        ASSERT_NE(pEditor, nullptr);
        CNoWheelComboBox* pList = m_pDialog->GetForm()->m_pwParent;
        const int nLevels = bGeneration ? nAncestors - 1 : nAncestors;
        EXPECT_EQ(pList->count(), std::max(1, nLevels)) << bGeneration;
        EXPECT_GE(pEditor->GetParentLevel(), 0) << bGeneration;
        EXPECT_LT(pEditor->GetParentLevel(), pList->count()) << bGeneration;
        EXPECT_EQ(pList->currentIndex(), pEditor->GetParentLevel()) << bGeneration;
        // The entry names its generator: nearest first, without the nearest for generation curves.
        EXPECT_TRUE(pList->itemText(0).startsWith(
            QString("1 - %1").arg(QString::fromStdString(vAncestors[bGeneration ? 1 : 0]->GetName()))))
            << pList->itemText(0).toStdString();
    }
    pCurve->m_bGenerationCurve = false;
}

TEST(CurveRowText, VarianceButtonShowsTheVarianceInFewCharacters)
{
    struct SCase
    {
        float fVariance;
        const char* szText;
    };
    for (const SCase& c :
         {SCase{0.0f, "+/-"}, SCase{0.25f, ".25"}, SCase{-0.25f, ".25"}, SCase{0.004f, ".00"},
          SCase{2.345f, "2.3"}, SCase{12.6f, "13"}, SCase{999.0f, "999"}, SCase{1000.0f, "+/-"}})
        EXPECT_EQ(CGxiSpline::VarianceText(c.fVariance), c.szText) << c.fVariance;
}
} // namespace

// Delete removes the selected inner points in one step; the ends of a curve are never deleted, so a
// Delete with only an end selected is refused and leaves the curve and the undo history alone.
TEST_F(CurveEditing, DeleteRemovesInnerPointsAndRefusesTheEnds)
{
    struct SCase
    {
        int m_nPoint;
        bool m_bDeletes;
    };
    for (const SCase& c : {SCase{0, false}, SCase{3, false}, SCase{1, true}, SCase{2, true}})
    {
        SCOPED_TRACE(c.m_nPoint);
        CBezierSplineEditor* pEditor = OpenWith(Rising());
        const std::vector<EyeVec2> vBefore = Points(*pEditor->GetEditedCurve());
        pEditor->SelectItem(c.m_nPoint, 0);
        const size_t nSteps = UndoSteps();
        pEditor->setFocus();
        QTest::keyClick(pEditor, Qt::Key_Delete);
        const std::vector<EyeVec2> vAfter = Points(*pEditor->GetEditedCurve());
        if (c.m_bDeletes)
        {
            std::vector<EyeVec2> vExpected = vBefore;
            vExpected.erase(vExpected.begin() + c.m_nPoint);
            EXPECT_EQ(vAfter, vExpected);
            EXPECT_EQ(UndoSteps(), nSteps + 1);
        }
        else
        {
            EXPECT_EQ(vAfter, vBefore);
            EXPECT_EQ(UndoSteps(), nSteps);
        }
    }
}
