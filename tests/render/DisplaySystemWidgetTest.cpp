// The display widgets: the group widget's frame and closing mark, ownership of the display system,
// the grey start frames before the display system draws, the tree window's background, and how mouse,
// key and drag events reach the display system.

#include "render/DisplaySystemWidget.h"
#include "eye/EyeDisplaySystem.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeProperty.h"
#include "platform/GLContext.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/TreeWindow.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QToolBar>

#include <string>
#include <vector>

#include "eye/QtGuiLayer.h"
#include <QFocusEvent>

namespace
{
// A display system that records what its host asks of it.
class CRecordingDisplaySystem : public EyeDisplaySystem
{
  public:
    explicit CRecordingDisplaySystem(bool* pDeleted = nullptr) : m_pDeleted(pDeleted) {}
    ~CRecordingDisplaySystem() override
    {
        if (m_pDeleted != nullptr)
            *m_pDeleted = true;
    }

    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "Recording"; }

    void InitializeGL() override { m_vCalls.push_back("InitializeGL"); }
    // Records the context current at the release (null when none is).
    void ReleaseGraphics() override
    {
        if (m_pReleasedIn != nullptr)
            m_pReleasedIn->push_back(QOpenGLContext::currentContext());
    }
    void InitResources() override { m_vCalls.push_back("InitResources"); }
    void SetSize(int32_t nWidth, int32_t nHeight) override
    {
        EyeDisplaySystem::SetSize(nWidth, nHeight);
        m_vCalls.push_back("SetSize " + std::to_string(nWidth) + "x" + std::to_string(nHeight));
    }
    void Render() override { ++m_nRenders; }
    std::array<float, 4> GetBackgroundColor() override { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    void OnMouseDown(EyeMouseState* pMouse) override
    {
        m_vCalls.push_back("Down " + std::to_string(pMouse->GetMode()));
    }
    void OnMouseUp(EyeMouseState* pMouse) override
    {
        m_vCalls.push_back("Up " + std::to_string(pMouse->GetMode()));
    }
    void OnMouseDoubleClick(EyeMouseState* pMouse) override
    {
        m_vCalls.push_back("DoubleClick " + std::to_string(pMouse->GetMode()));
    }
    bool OnMouseMove(EyeMouseState*, EyeVec2 vDelta, bool* pResetReference) override
    {
        m_vCalls.push_back("Move " + std::to_string(static_cast<int>(vDelta.x)) + "," +
                           std::to_string(static_cast<int>(vDelta.y)));
        *pResetReference = m_bAskResync;
        m_bAskResync = false;
        return true;
    }
    void OnMouseWheel(EyeMouseState* pMouse, int32_t nDelta) override
    {
        m_vCalls.push_back("Wheel " + std::to_string(pMouse->GetMode()) + " " + std::to_string(nDelta));
    }

    std::vector<std::string> m_vCalls;
    int m_nRenders = 0;
    bool m_bAskResync = false;

    std::vector<QOpenGLContext*>* m_pReleasedIn = nullptr;

  private:
    bool* m_pDeleted;
};

// A GUI layer that records the key, focus, leave and drag input its view passes on.
class CRecordingGuiLayer : public CQtGuiLayer
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "RecordingLayer"; }
    void OnKeyPress(QKeyEvent* pEvent) override
    {
        m_vCalls.push_back("KeyPress " + std::to_string(pEvent->key()));
    }
    void OnKeyRelease(QKeyEvent* pEvent) override
    {
        m_vCalls.push_back("KeyRelease " + std::to_string(pEvent->key()));
    }
    void OnDrop(QDropEvent*) override { m_vCalls.push_back("Drop"); }
    void OnDragMove(QDragMoveEvent*) override { m_vCalls.push_back("DragMove"); }
    void OnLeave(QEvent*) override { m_vCalls.push_back("Leave"); }
    void OnFocusOut(QFocusEvent*) override { m_vCalls.push_back("FocusOut"); }
    void OnFocusIn(QFocusEvent*) override { m_vCalls.push_back("FocusIn"); }
    std::vector<std::string> m_vCalls;
};

class DisplaySystemWidgetTest : public ::testing::Test
{
  protected:
    void SetUp() override { EnsureTreeKindRegistered(); }

    // Paints the view once and answers the colour of its centre pixel.
    static QColor PaintOnce(CDisplaySystemWidget* pView)
    {
        const QImage cImage = pView->grabFramebuffer();
        return cImage.pixelColor(cImage.width() / 2, cImage.height() / 2);
    }

    // Gives the view its GL context at a size: the first paint creates the context (and, the view
    // having no size yet, draws nothing); the resize then reaches the view as it would on screen.
    static void PrepareView(CDisplaySystemWidget* pView, const QSize& cSize)
    {
        pView->resize(cSize);
        pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
    }

    static void SendMouse(QWidget* pView, QEvent::Type eType, Qt::MouseButton eButton,
                          Qt::MouseButtons eButtons)
    {
        QMouseEvent cEvent(eType, QPointF(10, 20), eButton, eButtons, Qt::NoModifier);
        QApplication::sendEvent(pView, &cEvent);
    }
};

TEST_F(DisplaySystemWidgetTest, GroupWidgetFramesOneViewAndOwnsItsDisplaySystem)
{
    bool bDeleted = false;
    CRecordingDisplaySystem* pDisplaySystem = new CRecordingDisplaySystem(&bDeleted);
    QPointer<CDisplaySystemGroupWidget> pGroup =
        new CDisplaySystemGroupWidget(pDisplaySystem, nullptr, CompatibilitySurfaceFormat(), nullptr);

    EXPECT_EQ(pGroup->objectName(), "DisplaySystem");
    EXPECT_EQ(pGroup->sizeHint(), QSize(300, 400));
    ASSERT_NE(pGroup->GetToolBar(), nullptr);
    EXPECT_EQ(pGroup->GetToolBar()->iconSize(), QSize(19, 19));
    ASSERT_NE(pGroup->GetRibbon(), nullptr);
    EXPECT_EQ(pGroup->GetRibbon()->objectName(), "Ribbon");
    ASSERT_NE(pGroup->GetView(), nullptr);
    EXPECT_EQ(pGroup->GetView()->GetDisplaySystem(), pDisplaySystem);
    EXPECT_TRUE(pGroup->GetView()->acceptDrops());
    EXPECT_EQ(pGroup->GetView()->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(pGroup->GetView()->hasMouseTracking());

    // The widget refuses to close itself; its owner marks and deletes it.
    QCloseEvent cClose;
    QApplication::sendEvent(pGroup, &cClose);
    EXPECT_FALSE(cClose.isAccepted());
    EXPECT_FALSE(pGroup->IsClosing());
    pGroup->SetClosing(true);
    EXPECT_TRUE(pGroup->IsClosing());

    EXPECT_FALSE(bDeleted);
    delete pGroup;
    EXPECT_TRUE(bDeleted);
}

// The view lets its display system release its GL objects once, in the view's own context, before
// it deletes it.
TEST_F(DisplaySystemWidgetTest, DisplaySystemReleasesItsGraphicsInTheViewsContext)
{
    bool bDeleted = false;
    std::vector<QOpenGLContext*> vReleasedIn;
    CRecordingDisplaySystem* pDisplaySystem = new CRecordingDisplaySystem(&bDeleted);
    pDisplaySystem->m_pReleasedIn = &vReleasedIn;
    auto* pGroup =
        new CDisplaySystemGroupWidget(pDisplaySystem, nullptr, CompatibilitySurfaceFormat(), nullptr);
    pGroup->GetView()->resize(32, 32);
    pGroup->GetView()->grabFramebuffer();
    QOpenGLContext* pContext = pGroup->GetView()->context();
    ASSERT_NE(pContext, nullptr);
    EXPECT_TRUE(vReleasedIn.empty());
    delete pGroup;
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(vReleasedIn, std::vector<QOpenGLContext*>{pContext});
}

TEST_F(DisplaySystemWidgetTest, ViewPaintsFourGreyFramesBeforeTheDisplaySystemDraws)
{
    CRecordingDisplaySystem* pDisplaySystem = new CRecordingDisplaySystem;
    CDisplaySystemGroupWidget cGroup(pDisplaySystem, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();
    pView->resize(64, 48);
    // Without a size the view paints nothing: no start frame is used up and nothing is drawn.
    pView->grabFramebuffer();
    EXPECT_EQ(pView->GetStartFrames(), 4);
    EXPECT_EQ(pDisplaySystem->m_nRenders, 0);
    QResizeEvent cResize(QSize(64, 48), QSize());
    QApplication::sendEvent(pView, &cResize);
    // The resize of a view with a context paints at once: the first grey frame.
    EXPECT_EQ(pView->GetStartFrames(), 3);

    for (int nFrame = 1; nFrame < 4; ++nFrame)
    {
        const QColor cColor = PaintOnce(pView);
        EXPECT_EQ(cColor.red(), 102) << "frame " << nFrame;
        EXPECT_EQ(cColor.green(), 102);
        EXPECT_EQ(cColor.blue(), 102);
        EXPECT_EQ(pDisplaySystem->m_nRenders, 0);
    }
    EXPECT_EQ(pView->GetStartFrames(), 0);
    EXPECT_TRUE(CDisplaySystemWidget::IsGlewInitialized());
    ASSERT_GE(pDisplaySystem->m_vCalls.size(), 3u);
    EXPECT_EQ(pDisplaySystem->m_vCalls[0], "InitializeGL");
    EXPECT_EQ(pDisplaySystem->m_vCalls[1], "InitResources");
    EXPECT_EQ(pDisplaySystem->m_vCalls[2], "SetSize 64x48");

    // The fifth frame is the display system's, on its background colour.
    const QColor cColor = PaintOnce(pView);
    EXPECT_EQ(pDisplaySystem->m_nRenders, 1);
    EXPECT_EQ(cColor.red(), 255);
    EXPECT_EQ(cColor.green(), 0);
    EXPECT_EQ(cColor.blue(), 0);
}

TEST_F(DisplaySystemWidgetTest, TreeWindowViewShowsTheWindowBackground)
{
    std::unique_ptr<CDocumentTestApp> pApp = CDocumentTestApp::Install();
    CTreeWindow* pWindow = new CTreeWindow;
    pWindow->FindProperty("Viewport:Background:Color")->SetColor(0xFF204060u);
    // The status overlay would cover the middle of so small a view.
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    CDisplaySystemGroupWidget cGroup(pWindow, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();
    PrepareView(pView, QSize(32, 32));
    EXPECT_EQ(dynamic_cast<CTreeWindow*>(pView->GetDisplaySystem()), pWindow);

    while (pView->GetStartFrames() > 0)
        PaintOnce(pView);
    EXPECT_TRUE(pWindow->m_bRedrawPending);
    EXPECT_EQ(pWindow->m_nWidth, 32);
    EXPECT_EQ(pWindow->m_nHeight, 32);
    const QColor cColor = PaintOnce(pView);
    EXPECT_EQ(cColor.red(), 0x60);
    EXPECT_EQ(cColor.green(), 0x40);
    EXPECT_EQ(cColor.blue(), 0x20);
}

TEST_F(DisplaySystemWidgetTest, ButtonEdgesReachTheDisplaySystemInButtonOrder)
{
    CRecordingDisplaySystem* pDisplaySystem = new CRecordingDisplaySystem;
    CDisplaySystemGroupWidget cGroup(pDisplaySystem, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();
    pView->resize(100, 100);
    std::vector<std::string>& rCalls = pDisplaySystem->m_vCalls;
    rCalls.clear();

    // Two buttons newly held in one event: left before right.
    SendMouse(pView, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"Down 0", "Down 2"}));
    // The position has y from the bottom edge.
    EXPECT_EQ(pView->GetMouseState().GetX(), 10);
    EXPECT_EQ(pView->GetMouseState().GetY(), 80);
    EXPECT_TRUE(pView->GetMouseState().IsButtonDown(0));
    EXPECT_TRUE(pView->GetMouseState().IsButtonDown(2));
    rCalls.clear();

    // A double click reports itself only, and leaves the remembered buttons as they were.
    SendMouse(pView, QEvent::MouseButtonDblClick, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"DoubleClick 2"}));
    rCalls.clear();

    // The right release arrives; the left one never does and is reported at the next move.
    SendMouse(pView, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"Up 2"}));
    rCalls.clear();
    SendMouse(pView, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"Up 0"}));
    rCalls.clear();

    QWheelEvent cWheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(pView, &cWheel);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"Wheel 1 120"}));
}

TEST_F(DisplaySystemWidgetTest, MovesReportTheirChangeOnlyInTheActiveWindow)
{
    CRecordingDisplaySystem* pDisplaySystem = new CRecordingDisplaySystem;
    CDisplaySystemGroupWidget cGroup(pDisplaySystem, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();
    cGroup.resize(300, 400);
    cGroup.show();
    QApplication::setActiveWindow(&cGroup);
    ASSERT_TRUE(cGroup.isActiveWindow());
    const int nHeight = pView->height();
    std::vector<std::string>& rCalls = pDisplaySystem->m_vCalls;
    auto Move = [&](int x, int y)
    {
        QMouseEvent cEvent(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pView, &cEvent);
    };
    Move(10, 10);
    rCalls.clear();

    Move(15, 7);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"Move 5,3"}));
    rCalls.clear();
    // The same pixel again is no move.
    Move(15, 7);
    EXPECT_TRUE(rCalls.empty());

    // After the display system asks for a resynchronisation the next move only takes its position.
    pDisplaySystem->m_bAskResync = true;
    Move(20, 7);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"Move 5,0"}));
    rCalls.clear();
    Move(40, 17);
    EXPECT_TRUE(rCalls.empty());
    EXPECT_EQ(pView->GetMouseState().GetX(), 40);
    EXPECT_EQ(pView->GetMouseState().GetY(), nHeight - 17);
    Move(41, 17);
    EXPECT_EQ(rCalls, (std::vector<std::string>{"Move 1,0"}));
    rCalls.clear();

    // Another window becomes active: moves are not reported.
    QWidget cOther;
    cOther.show();
    QApplication::setActiveWindow(&cOther);
    ASSERT_FALSE(cGroup.isActiveWindow());
    Move(60, 60);
    EXPECT_TRUE(rCalls.empty());
}

TEST_F(DisplaySystemWidgetTest, KeysStayInTheViewExceptAltReturn)
{
    CDisplaySystemGroupWidget cGroup(new CRecordingDisplaySystem, nullptr, CompatibilitySurfaceFormat(),
                                     nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();

    // Records the key presses that reach the view's parent.
    class CKeyRecorder : public QObject
    {
      public:
        bool eventFilter(QObject*, QEvent* pEvent) override
        {
            if (pEvent->type() == QEvent::KeyPress)
                m_vKeys.push_back(static_cast<QKeyEvent*>(pEvent)->key());
            return false;
        }
        std::vector<int> m_vKeys;
    };
    CKeyRecorder cRecorder;
    pView->parentWidget()->installEventFilter(&cRecorder);

    QKeyEvent cTab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(pView, &cTab);
    QKeyEvent cReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pView, &cReturn);
    EXPECT_TRUE(cRecorder.m_vKeys.empty());
    QKeyEvent cAltReturn(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QApplication::sendEvent(pView, &cAltReturn);
    EXPECT_EQ(cRecorder.m_vKeys, std::vector<int>{Qt::Key_Return});
}

TEST_F(DisplaySystemWidgetTest, KeysFocusLeaveAndDragsReachOnlyAGuiLayer)
{
    // Sends the same input to a view; answers whether each drag was accepted.
    auto SendInput = [](QWidget* pView)
    {
        std::vector<bool> vAccepted;
        QKeyEvent cPress(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(pView, &cPress);
        QKeyEvent cReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pView, &cReturn);
        QKeyEvent cAltReturn(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
        QApplication::sendEvent(pView, &cAltReturn);
        QKeyEvent cRelease(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(pView, &cRelease);
        QFocusEvent cFocusIn(QEvent::FocusIn);
        QApplication::sendEvent(pView, &cFocusIn);
        QFocusEvent cFocusOut(QEvent::FocusOut);
        QApplication::sendEvent(pView, &cFocusOut);
        QEvent cLeave(QEvent::Leave);
        QApplication::sendEvent(pView, &cLeave);
        QMimeData cData;
        cData.setText("anything");
        QDragMoveEvent cMove(QPoint(2, 2), Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        cMove.setAccepted(false);
        // Outside a real drag the application delivers no drag moves or drops: the view gets them
        // directly, as the drag manager would hand them over.
        static_cast<QObject*>(pView)->event(&cMove);
        vAccepted.push_back(cMove.isAccepted());
        QDropEvent cDrop(QPointF(2, 2), Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        cDrop.setAccepted(false);
        static_cast<QObject*>(pView)->event(&cDrop);
        vAccepted.push_back(cDrop.isAccepted());
        return vAccepted;
    };

    CRecordingGuiLayer* pLayer = new CRecordingGuiLayer;
    CDisplaySystemGroupWidget cGroup(pLayer, nullptr, CompatibilitySurfaceFormat(), nullptr);
    EXPECT_EQ(SendInput(cGroup.GetView()), (std::vector<bool>{true, true}));
    // Alt+Return belongs to the windows around the view; plain Return stays.
    const std::string strA = std::to_string(Qt::Key_A), strReturn = std::to_string(Qt::Key_Return);
    EXPECT_EQ(pLayer->m_vCalls,
              (std::vector<std::string>{"KeyPress " + strA, "KeyPress " + strReturn, "KeyRelease " + strA,
                                        "FocusIn", "FocusOut", "Leave", "DragMove", "Drop"}));

    // A display system that is no GUI layer hears nothing of it; drags are still accepted.
    CRecordingDisplaySystem* pPlain = new CRecordingDisplaySystem;
    CDisplaySystemGroupWidget cPlainGroup(pPlain, nullptr, CompatibilitySurfaceFormat(), nullptr);
    EXPECT_EQ(SendInput(cPlainGroup.GetView()), (std::vector<bool>{true, true}));
    EXPECT_TRUE(pPlain->m_vCalls.empty());
}

TEST_F(DisplaySystemWidgetTest, DragsAreAcceptedOnlyWithAnAssetPayload)
{
    CDisplaySystemGroupWidget cGroup(new CRecordingDisplaySystem, nullptr, CompatibilitySurfaceFormat(),
                                     nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();

    QMimeData cText;
    cText.setText("plain text");
    QDragEnterEvent cTextDrag(QPoint(1, 1), Qt::CopyAction, &cText, Qt::LeftButton, Qt::NoModifier);
    cTextDrag.setAccepted(false);
    QApplication::sendEvent(pView, &cTextDrag);
    EXPECT_FALSE(cTextDrag.isAccepted());

    QMimeData cMask;
    cMask.setText("also text");
    cMask.setData("GX_Mask", QByteArray(12, '\0'));
    QDragEnterEvent cMaskDrag(QPoint(1, 1), Qt::CopyAction, &cMask, Qt::LeftButton, Qt::NoModifier);
    cMaskDrag.setAccepted(false);
    QApplication::sendEvent(pView, &cMaskDrag);
    EXPECT_TRUE(cMaskDrag.isAccepted());
}
} // namespace

// A failed GLEW start names the code GLEW returned, not one fixed reason.
TEST_F(DisplaySystemWidgetTest, GlewFailureMessageNamesTheReturnedCode)
{
    const struct
    {
        uint32_t m_uiCode;
        const char* m_szReason;
    } aCases[] = {
        {GLEW_ERROR_NO_GL_VERSION, "Missing GL version"},
        {GLEW_ERROR_GL_VERSION_10_ONLY, "GL 1.1 and up are not supported"},
        {GLEW_ERROR_GLX_VERSION_11_ONLY, "GLX 1.2 and up are not supported"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_uiCode);
        EXPECT_EQ(CDisplaySystemWidget::GlewFailureMessage(c.m_uiCode),
                  std::string("<error> GLEW initialization failed: ") + c.m_szReason + "\n");
    }
}
