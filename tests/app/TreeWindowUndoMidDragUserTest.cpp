// Ctrl+Z pressed while the gizmo is being dragged, in the running program: the drag ends there, the
// undo gives back the tree as it was before the press, the rest of the mouse gesture moves nothing, and
// the step can be redone. A press the view only finds on a move (its own event went elsewhere) grabs
// no handle either.
#include "SaplingViewFixture.h"

#include "render/TransformManipulator.h"
#include "support/VertexWords.h"

#include <QAction>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <memory>

class TreeWindowUndoMidDragUserTest : public CSaplingViewFixture
{
  protected:
    // The sapling in its window, taking only the events the test sends (not the pointer or focus of
    // other programs on the display), with the gizmo on the trunk in node editing.
    void OpenWithTheGizmoOnTheTrunk()
    {
        ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
        QApplication::setActiveWindow(m_pWindow.get());
        m_pGizmo = m_pTree->Get3dDisplaySystem()->m_pTransformManipulator.get();
        m_pTree->SlotNodeEdit();
        const EyeBounds b = m_pTrunk->GetBoundingBox();
        const QPoint cTrunk =
            ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.3f * b.GetSize().z));
        // The click picks in the next frame.
        QTest::mouseMove(m_pHandle, InWindow(cTrunk));
        m_pView->grabFramebuffer();
        QTest::mouseClick(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTrunk));
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return m_pGizmo->HasTargets();
            },
            20000));
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    }

    // Hovers the gizmo's X arrow until a frame shows it hovered (true then). m_cArrow is the arrow's
    // point, m_cStep a quarter of the way from the gizmo's centre to it. bSynthetic moves with no button
    // through the view's own event (the real pointer does not move).
    bool HoverTheArrow(bool bSynthetic)
    {
        m_cArrow = ToWidget(m_pGizmo->m_mFrame.TransformPoint(EyeVec3(0.7f * m_pGizmo->m_fSize, 0, 0)));
        m_cStep = (m_cArrow - ToWidget(m_pGizmo->m_mFrame.GetTranslation())) / 4;
        if (bSynthetic)
            MoveWithButtons(m_cArrow, Qt::NoButton);
        else
            QTest::mouseMove(m_pHandle, InWindow(m_cArrow));
        return QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return m_pGizmo->GetHoveredHandle() == 1;
            },
            20000);
    }

    // Hovers the arrow, then presses it with the left button: true when the press took the arrow.
    bool PressTheArrow()
    {
        if (!HoverTheArrow(false))
            return false;
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(m_cArrow));
        return m_pGizmo->IsDragging();
    }

    // A move over the view that carries the given buttons whatever QTest holds: the view reads a
    // button change from it as one whose press or release event never came.
    void MoveWithButtons(const QPoint& cAt, Qt::MouseButtons eButtons)
    {
        QMouseEvent cMove(QEvent::MouseMove, QPointF(cAt), QPointF(InWindow(cAt)),
                          QPointF(m_pView->mapToGlobal(cAt)), Qt::NoButton, eButtons, Qt::NoModifier);
        QApplication::sendEvent(m_pView, &cMove);
    }

    CTransformManipulator* m_pGizmo = nullptr;
    QPoint m_cArrow, m_cStep;
};

// What the hand does after the undo, with the button still down.
enum class EAfterUndo
{
    // Goes on dragging the button held, then lets go.
    KeepsDragging,
    // The release and a press again on the arrow reach the view only as the buttons of later moves
    // (their events went to another window): the moves after that still move nothing.
    LetsGoAndPressesUnseen,
};

class TreeWindowUndoMidDragGestureTest : public TreeWindowUndoMidDragUserTest,
                                         public ::testing::WithParamInterface<EAfterUndo>
{
};

TEST_P(TreeWindowUndoMidDragGestureTest, UndoDuringAGizmoDragEndsTheDragAndRestoresTheTree)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheGizmoOnTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    const auto vBefore = CollectTreePositions(rModel);
    // The press takes the arrow once a frame shows it hovered; a compute that moved the gizmo between
    // the hover and the press leaves the press empty, and it is made again where the gizmo now is.
    bool bPressed = false;
    for (int nTry = 0; nTry < 3 && !bPressed; ++nTry)
    {
        bPressed = PressTheArrow();
        if (!bPressed)
        {
            QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(m_cArrow));
            ASSERT_TRUE(WaitForTree(rModel));
        }
    }
    ASSERT_TRUE(bPressed);
    // Half a drag along the arrow: the trunk follows.
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(m_pHandle, InWindow(m_cArrow + m_cStep * i));
    ASSERT_TRUE(m_pGizmo->IsDragging());
    EXPECT_GT(std::fabs(m_pGizmo->m_vDragDelta.x), 0.0f);
    // Edit > Undo, as Ctrl+Z chooses it (the shortcut needs the window active, which parallel test
    // programs on one display take from each other).
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    pUndo->trigger();
    EXPECT_FALSE(m_pGizmo->IsDragging());
    if (GetParam() == EAfterUndo::LetsGoAndPressesUnseen)
    {
        // The first move shows no button; the next ones show the left button down again, from the
        // arrow on.
        MoveWithButtons(m_cArrow + m_cStep, Qt::NoButton);
        for (int i = 0; i <= 4; ++i)
        {
            MoveWithButtons(m_cArrow + m_cStep * i, Qt::LeftButton);
            EXPECT_FALSE(m_pGizmo->IsDragging()) << "move " << i;
        }
        MoveWithButtons(m_cArrow + m_cStep * 4, Qt::NoButton);
        EXPECT_FALSE(m_pGizmo->IsDragging());
    }
    for (int i = 5; i <= 8; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(m_cArrow + m_cStep * i));
        EXPECT_FALSE(m_pGizmo->IsDragging()) << "move " << i;
    }
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(m_cArrow + m_cStep * 8));
    EXPECT_FALSE(m_pGizmo->IsDragging());
    // The tree is the one before the press: the moves after the undo changed nothing, and no step was
    // recorded after the undo (the redo is still there).
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    QAction* pRedo = m_pWindow->findChild<QAction*>("actionRedo");
    ASSERT_NE(pRedo, nullptr);
    EXPECT_EQ(pRedo->text(), "Redo manipulation");
}

INSTANTIATE_TEST_SUITE_P(AfterTheUndo, TreeWindowUndoMidDragGestureTest,
                         ::testing::Values(EAfterUndo::KeepsDragging, EAfterUndo::LetsGoAndPressesUnseen),
                         [](const ::testing::TestParamInfo<EAfterUndo>& rInfo)
                         {
                             return rInfo.param == EAfterUndo::KeepsDragging
                                        ? std::string("KeepsDragging")
                                        : std::string("LetsGoAndPressesUnseen");
                         });

// The left button found down on a move over the X arrow, its press never seen (it went to a pop-up or
// another window): the arrow is not grabbed, the moves that follow change nothing and record no step;
// once the button is seen up, a press on the arrow grabs it as always.
TEST_F(TreeWindowUndoMidDragUserTest, APressFirstSeenOnAMoveGrabsNoHandle)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheGizmoOnTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    const auto vBefore = CollectTreePositions(rModel);
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    const QString strUndoBefore = pUndo->text();
    ASSERT_TRUE(HoverTheArrow(true));
    for (int i = 0; i <= 4; ++i)
    {
        MoveWithButtons(m_cArrow + m_cStep * i, Qt::LeftButton);
        EXPECT_FALSE(m_pGizmo->IsDragging()) << "move " << i;
    }
    MoveWithButtons(m_cArrow + m_cStep * 4, Qt::NoButton);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    EXPECT_EQ(pUndo->text(), strUndoBefore);
    // The next press is a press again: it takes the arrow.
    bool bPressed = false;
    for (int nTry = 0; nTry < 3 && !bPressed; ++nTry)
    {
        bPressed = PressTheArrow();
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(m_cArrow));
        if (!bPressed)
        {
            ASSERT_TRUE(WaitForTree(rModel));
        }
    }
    EXPECT_TRUE(bPressed);
}

// A double click reports no press of its own: the button the moves then find held is that click's, so
// a drag that starts with a double click on the arrow still takes the arrow.
TEST_F(TreeWindowUndoMidDragUserTest, ADragStartedByADoubleClickTakesTheArrow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheGizmoOnTheTrunk());
    ASSERT_TRUE(HoverTheArrow(true));
    auto Send = [&](QEvent::Type eType, Qt::MouseButton eButton, Qt::MouseButtons eButtons)
    {
        QMouseEvent cEvent(eType, QPointF(m_cArrow), QPointF(InWindow(m_cArrow)),
                           QPointF(m_pView->mapToGlobal(m_cArrow)), eButton, eButtons, Qt::NoModifier);
        QApplication::sendEvent(m_pView, &cEvent);
    };
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    Send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    bool bDragging = false;
    for (int i = 1; i <= 4; ++i)
    {
        MoveWithButtons(m_cArrow + m_cStep * i, Qt::LeftButton);
        bDragging = bDragging || m_pGizmo->IsDragging();
    }
    EXPECT_TRUE(bDragging);
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}
