// The end of a press in the generation editor's real view when its release is not the plain one: a
// release the platform never reported (found on a later move), a release outside the view, focus
// lost or the pointer gone while a generator is dragged. None of them lands the generator anywhere
// or leaves a drag, a dragged icon or a grabbing cursor behind, and the next click works as usual.
#include "EditorMouseTestSupport.h"

#include "model/graph/ForceObject.h"
#include "platform/GLContext.h"
#include "render/DisplaySystemWidget.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTest>

#include <functional>

class GenerationEditorReleaseTest : public CEditorMouseFixture
{
  public:
    void SetUp() override
    {
        CEditorMouseFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_pView = new CDisplaySystemWidget(nullptr, CompatibilitySurfaceFormat());
        // The view owns the editor from now on.
        m_pViewEditor = m_pEditor.release();
        m_pView->SetDisplaySystem(m_pViewEditor);
        m_pViewEditor->SetWidget(m_pView);
        m_pEditor.reset(m_pViewEditor);
        m_pView->resize(m_nWidth, m_nHeight);
        m_pView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView));
        // Made active here, after the last event loop of the test: other programs on the same
        // display cannot take it away while the test sends its events.
        QApplication::setActiveWindow(m_pView);
        ASSERT_TRUE(m_pView->isActiveWindow());
        m_nWidth = m_pView->width();
        m_nHeight = m_pView->height();
        PlaceAtHome();
    }

    void TearDown() override
    {
        // The view deletes the editor.
        (void)m_pEditor.release();
        delete m_pView;
        m_pView = nullptr;
        CEditorMouseFixture::TearDown();
    }

    // A mouse event on the view at a layout point (or at a view pixel, y from the top).
    void Send(QEvent::Type eType, const QPoint& cPixel, Qt::MouseButton eButton, Qt::MouseButtons eButtons)
    {
        m_pApp->m_abButtons[0] = (eButtons & Qt::LeftButton) != 0;
        QMouseEvent cEvent(eType, QPointF(cPixel), eButton, eButtons, Qt::NoModifier);
        QApplication::sendEvent(m_pView, &cEvent);
    }
    QPoint ViewPixel(const EyeVec2& vLayout)
    {
        const EyeVec2 v = Pixel(vLayout);
        return QPoint(int(v.x), m_nHeight - int(v.y));
    }

    // Presses Twig and drags it to the empty row of level 3, where a release would move it there.
    void StartTwigDrag()
    {
        Send(QEvent::MouseMove, ViewPixel(EyeVec2(-4, 8)), Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, ViewPixel(EyeVec2(-4, 8)), Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 6; ++i)
            Send(QEvent::MouseMove, ViewPixel(EyeVec2(-4.0f + float(i), 8.0f + float(i) * 0.7f)),
                 Qt::NoButton, Qt::LeftButton);
    }

    CDisplaySystemWidget* m_pView = nullptr;
    CGenerationEditor* m_pViewEditor = nullptr;
};

TEST_F(GenerationEditorReleaseTest, APressThatEndsElsewhereLandsNothing)
{
    const struct
    {
        const char* m_szWhat;
        std::function<void(GenerationEditorReleaseTest&)> m_fnEnd;
    } asCases[] = {
        {"the release is only found on a later move", [](GenerationEditorReleaseTest& t)
         { t.Send(QEvent::MouseMove, t.ViewPixel(EyeVec2(2.5f, 12.5f)), Qt::NoButton, Qt::NoButton); }},
        {"the release comes outside the view",
         [](GenerationEditorReleaseTest& t)
         {
             const QPoint cOutside(-30, t.ViewPixel(EyeVec2(0, 12)).y());
             t.Send(QEvent::MouseMove, cOutside, Qt::NoButton, Qt::LeftButton);
             t.Send(QEvent::MouseButtonRelease, cOutside, Qt::LeftButton, Qt::NoButton);
         }},
        {"the view loses the focus, then the release arrives",
         [](GenerationEditorReleaseTest& t)
         {
             QFocusEvent cFocus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(t.m_pView, &cFocus);
             EXPECT_TRUE(t.m_pViewEditor->m_mapDragged.empty()) << "given up at once";
             EXPECT_EQ(t.m_pView->cursor().shape(), Qt::ArrowCursor);
             t.Send(QEvent::MouseButtonRelease, t.ViewPixel(EyeVec2(2, 12)), Qt::LeftButton, Qt::NoButton);
         }},
        {"the pointer leaves without a held button",
         [](GenerationEditorReleaseTest& t)
         {
             QEvent cLeave(QEvent::Leave);
             QApplication::sendEvent(t.m_pView, &cLeave);
             EXPECT_TRUE(t.m_pViewEditor->m_mapDragged.empty()) << "given up at once";
             t.Send(QEvent::MouseMove, t.ViewPixel(EyeVec2(2, 12)), Qt::NoButton, Qt::NoButton);
         }},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        const auto vParents = Parents();
        const auto vLevels = Levels();
        const auto vOrder = Model().m_vGenerators;
        StartTwigDrag();
        ASSERT_TRUE(m_pViewEditor->IsDragged(m_pTwig)) << "the drag is under way";
        ASSERT_EQ(m_pViewEditor->m_nDropLevel, 3);
        c.m_fnEnd(*this);

        EXPECT_EQ(Parents(), vParents);
        EXPECT_EQ(Levels(), vLevels);
        EXPECT_EQ(Model().m_vGenerators, vOrder);
        m_pDocument->FlushPendingUndo();
        EXPECT_EQ(m_pDocument->GetUndoName(), "");
        EXPECT_TRUE(m_pViewEditor->m_mapDragged.empty());
        EXPECT_FALSE(m_pViewEditor->m_bGeneratorPressed);
        EXPECT_EQ(Grid().GetDragMode(), 0);
        for (CGenerator* pGenerator : Model().m_vGenerators)
            EXPECT_FALSE(pGenerator->m_bDragged) << pGenerator->GetName();
        EXPECT_EQ(m_pView->cursor().shape(), Qt::ArrowCursor);
        // Twig glides home.
        EXPECT_LT(std::hypot(m_pTwig->m_vecGraphPosition.x + 4.0f, m_pTwig->m_vecGraphPosition.y - 8.0f),
                  1e-4f);

        // The next click selects as usual.
        PlaceAtHome();
        Send(QEvent::MouseMove, ViewPixel(EyeVec2(4, 4)), Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, ViewPixel(EyeVec2(4, 4)), Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, ViewPixel(EyeVec2(4, 4)), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Side"});
        Model().SetAllSelected(false, true);
        m_pApp->TakeOutput();
    }
}

TEST_F(GenerationEditorReleaseTest, TheCursorShowsWhereADropWouldLand)
{
    auto Shape = [&] { return m_pView->cursor().shape(); };
    auto DragOver = [&](const EyeVec2& v)
    { Send(QEvent::MouseMove, ViewPixel(v), Qt::NoButton, Qt::LeftButton); };

    // Hovering without a drag: the pointing hand over an icon, the arrow elsewhere.
    Send(QEvent::MouseMove, ViewPixel(EyeVec2(4, 4)), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(m_pViewEditor->m_bHandCursor);
    EXPECT_NE(Shape(), Qt::ArrowCursor);
    Send(QEvent::MouseMove, ViewPixel(EyeVec2(8, -3)), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Shape(), Qt::ArrowCursor);

    StartTwigDrag();
    const Qt::CursorShape eGrab = Shape();
    EXPECT_NE(eGrab, Qt::ForbiddenCursor) << "an empty row takes the drop";
    EXPECT_NE(eGrab, Qt::ArrowCursor);
    DragOver(EyeVec2(-4, 4));
    EXPECT_EQ(Shape(), Qt::ForbiddenCursor) << "its own parent";
    EXPECT_FALSE(m_pViewEditor->m_bHandCursor);
    DragOver(EyeVec2(4, 4));
    EXPECT_EQ(Shape(), eGrab) << "a branch takes it";
    EXPECT_TRUE(m_pViewEditor->m_bHandCursor);
    DragOver(EyeVec2(4, 8));
    EXPECT_EQ(Shape(), Qt::ForbiddenCursor) << "a cap takes no children";
    DragOver(EyeVec2(0, 4.5f));
    EXPECT_EQ(Shape(), Qt::ForbiddenCursor) << "no slot on its parent's row";
    DragOver(EyeVec2(9, 0.5f));
    Send(QEvent::MouseButtonRelease, ViewPixel(EyeVec2(9, 0.5f)), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Shape(), Qt::ArrowCursor);
    EXPECT_EQ(m_pApp->TakeOutput(), "<warning>'Twig' can not go below level 1.\n");
}

namespace
{
// A force acting on the generators the test names.
class CActingForce : public CForceObject
{
  public:
    CActingForce(CTreeModel* pModel, std::vector<CGenerator*> vGenerators)
        : CForceObject(pModel), m_vGenerators(std::move(vGenerators))
    {
    }
    void GetGenerators(std::vector<CGenerator*>& vOut) override
    {
        vOut.insert(vOut.end(), m_vGenerators.begin(), m_vGenerators.end());
    }
    std::vector<CGenerator*> m_vGenerators;
};
} // namespace

TEST_F(GenerationEditorReleaseTest, TheTopmostForceMarkerIsHoveredAndAClickSelectsItsForce)
{
    CActingForce* pFirst = new CActingForce(&Model(), {m_pTrunk});
    CActingForce* pSecond = new CActingForce(&Model(), {m_pTrunk});
    Model().AddForce(pFirst, "Force");
    Model().AddForce(pSecond, "Force");
    // Portrait whatever the view's shape, in the view the test set.
    CGenerationEditor::s_bAutoOrient = false;
    PlaceAtHome();
    auto Draw = [&]
    {
        // The view paints a few plain frames before the editor's own.
        for (int i = 0; i < 6; ++i)
            (void)m_pView->grabFramebuffer();
    };
    // The markers of the two forces on Trunk overlap at this point: 200 and 229 degrees around it.
    const EyeVec2 vBoth(-4.6f, 3.6f);
    // The first frame the editor draws frames the graph; then the test's view again.
    Draw();
    PlaceAtHome();
    Draw();
    const auto& rMarkers = CGenerationEditorTestAccess::Markers(*m_pViewEditor);
    ASSERT_EQ(rMarkers.size(), 2u) << "one marker per force on Trunk";
    EXPECT_EQ(Grid().GetView(), SGridBox(-10.0f, -4.0f, 10.0f, 16.0f));
    Send(QEvent::MouseMove, ViewPixel(vBoth), Qt::NoButton, Qt::NoButton);
    ASSERT_NE(m_pViewEditor->m_pHoverForceMarker, nullptr);
    EXPECT_EQ(m_pViewEditor->m_pHoverForceMarker->m_pForce, pSecond) << "the one drawn last";

    // A selected force's markers are drawn again on top.
    pFirst->SetSelected(true);
    Draw();
    Send(QEvent::MouseMove, ViewPixel(vBoth + EyeVec2(0.05f, 0.0f)), Qt::NoButton, Qt::NoButton);
    ASSERT_NE(m_pViewEditor->m_pHoverForceMarker, nullptr);
    EXPECT_EQ(m_pViewEditor->m_pHoverForceMarker->m_pForce, pFirst);

    // Frames drawn between the move and the click rebuild the markers; the click still selects the
    // hovered force alone, and presses no generator.
    pFirst->SetSelected(false);
    m_pSide->SetSelected(true);
    Draw();
    Send(QEvent::MouseMove, ViewPixel(vBoth), Qt::NoButton, Qt::NoButton);
    Draw();
    Send(QEvent::MouseButtonPress, ViewPixel(vBoth), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(m_pViewEditor->m_bGeneratorPressed);
    Draw();
    Send(QEvent::MouseButtonRelease, ViewPixel(vBoth), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(pSecond->IsSelected());
    EXPECT_FALSE(pFirst->IsSelected());
    EXPECT_TRUE(SelectedNames().empty()) << "the other selection is cleared";
}
