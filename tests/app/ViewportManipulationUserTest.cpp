// The viewport as an editing surface, tried the way a new user tries it in the real main window with
// real mouse events: a click on the trunk selects it, the transform gizmo shows on it, hovering its
// arrow names the handle, dragging the arrow moves the trunk and the tree grows anew, and Ctrl+Z gives
// the tree back exactly. With GROVIX_SCREENSHOT_DIR set, the view is saved as PNG pictures.
#include "SaplingViewFixture.h"

#include "editors/PropertyBar.h"
#include "eye/ViewState.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemWidget.h"
#include "render/EditTools.h"
#include "render/TransformManipulator.h"
#include "render/TreeWindow.h"
#include "scene/Anchor.h"
#include "scene/NodeManipulators.h"
#include "support/HeadlessApp.h"
#include "support/VertexWords.h"

#include <GL/glu.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <cstring>

class ViewportManipulationUserTest : public CSaplingViewFixture
{
  protected:
    // Opens the sapling in a shown main window and selects its trunk with a click in node editing; the
    // gizmo then stands on the trunk's anchor.
    void OpenAndSelectTheTrunk()
    {
        ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
        CNode* pTrunk = m_pTrunk;
        CGenerator* pTrunkGenerator = m_pTrunkGenerator;
        QWindow* pHandle = m_pHandle;
        Shot("manip-1-opened");

        // In node editing a click on the trunk selects its node; the gizmo shows on the node's anchor.
        m_pTree->SlotNodeEdit();
        QTest::qWait(100);
        const EyeBounds b = pTrunk->GetBoundingBox();
        const QPoint cTrunk =
            ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.3f * b.GetSize().z));
        CTransformManipulator& rGizmo = *m_pTree->Get3dDisplaySystem()->m_pTransformManipulator;
        m_pGizmo = &rGizmo;
        // A loaded machine may draw the hover frame late: the click is repeated once if it found nothing.
        for (int nTry = 0; nTry < 2 && !rGizmo.HasTargets(); ++nTry)
        {
            QTest::mouseMove(pHandle, InWindow(cTrunk));
            m_pView->grabFramebuffer();
            QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTrunk));
            (void)QTest::qWaitFor([&] { return rGizmo.HasTargets(); }, 5000);
        }
        ASSERT_TRUE(rGizmo.HasTargets())
            << "trunk selected " << pTrunkGenerator->IsSelected() << " node " << pTrunk->IsSelected();
        Shot("manip-2-selected");

        ASSERT_EQ(rGizmo.m_vTargets.size(), 1u);
        EXPECT_NE(dynamic_cast<CAnchor*>(rGizmo.m_vTargets[0].m_pObject), nullptr);
    }

    CTransformManipulator* m_pGizmo = nullptr;
};

TEST_F(ViewportManipulationUserTest, DragTheGizmoArrowMovesTheTrunkAndUndoGivesItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTransformManipulator& rGizmo = *m_pGizmo;
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    QWindow* pHandle = m_pHandle;
    const EyeVec3 vStart = rGizmo.m_vTargets[0].m_pObject->GetTranslation();

    // Hovering the X arrow names it beside the gizmo.
    const QPoint cArrow = ToWidget(rGizmo.m_mFrame.TransformPoint(EyeVec3(0.7f * rGizmo.m_fSize, 0, 0)));
    const QPoint cOrigin = ToWidget(rGizmo.m_mFrame.GetTranslation());
    QTest::mouseMove(pHandle, InWindow(cArrow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rGizmo.GetHoveredHandle() == 1; }, 2000));
    EXPECT_EQ(rGizmo.GetHoverText(), "global: translate [x]");
    Shot("manip-3-hovered");

    // Dragging the arrow outwards moves the trunk along X while the mouse moves; one undo step.
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    const auto vBefore = CollectTreePositions(rModel);
    ASSERT_FALSE(vBefore.empty());
    const QPoint cOut = cArrow + (cArrow - cOrigin);
    QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
    for (int i = 1; i <= 8; ++i)
    {
        QTest::mouseMove(pHandle, InWindow(cArrow + (cOut - cArrow) * i / 8));
        QTest::qWait(20);
    }
    EXPECT_EQ(rGizmo.GetActiveHandle(), 1);
    EXPECT_EQ(rGizmo.m_strRelativeText.rfind("r[", 0), 0u);
    Shot("manip-4-dragging");
    QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cOut));
    EXPECT_FALSE(rGizmo.IsDragging());
    const EyeVec3 vMoved = m_pTree->Get3dDisplaySystem()->m_pTransformManipulator->m_vTargets.empty()
                               ? vStart
                               : rGizmo.m_vTargets[0].m_pObject->GetTranslation();
    EXPECT_GT(vMoved.x - vStart.x, 0.05f);
    EXPECT_NEAR(vMoved.y, vStart.y, 1e-3f);
    EXPECT_NEAR(vMoved.z, vStart.z, 1e-3f);
    ASSERT_TRUE(WaitForTree(rModel));
    const auto vAfter = CollectTreePositions(rModel);
    EXPECT_NE(vAfter, vBefore) << "the trunk grows at its new place";
    EXPECT_EQ(pUndo->text(), "Undo manipulation");
    Shot("manip-5-moved");

    // Ctrl+Z: the tree as it was.
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    Shot("manip-6-undone");
}

// The view loses the focus in the middle of a drag (another window comes up) and the release goes
// elsewhere: the drag ends there, keeps what it did as one undo step, and later moves of the mouse
// change nothing.
TEST_F(ViewportManipulationUserTest, ADragWhoseReleaseNeverArrivesEndsCleanly)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTransformManipulator& rGizmo = *m_pGizmo;
    EyeDisplayObject* pAnchor = rGizmo.m_vTargets[0].m_pObject;
    const EyeVec3 vStart = pAnchor->GetTranslation();
    const QPoint cArrow = ToWidget(rGizmo.m_mFrame.TransformPoint(EyeVec3(0.7f * rGizmo.m_fSize, 0, 0)));
    const QPoint cOut = cArrow + (cArrow - ToWidget(rGizmo.m_mFrame.GetTranslation()));
    QTest::mouseMove(m_pHandle, InWindow(cArrow));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
    for (int i = 1; i <= 4; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cArrow + (cOut - cArrow) * i / 4));
        QTest::qWait(20);
    }
    ASSERT_TRUE(rGizmo.IsDragging());
    const EyeVec3 vHalfway = pAnchor->GetTranslation();
    ASSERT_GT(vHalfway.x - vStart.x, 0.01f);

    QFocusEvent cFocusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(m_pView, &cFocusOut);
    EXPECT_FALSE(rGizmo.IsDragging());
    EXPECT_FALSE(m_pTree->Get3dDisplaySystem()->IsDragging());
    EXPECT_EQ(m_pTree->Get3dDisplaySystem()->m_nPickRequest, C3dDisplaySystem::ePickNone)
        << "no click either";
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text(), "Undo manipulation");

    // The gizmo, rebuilt where the trunk is now, is not dragged by the mouse any more.
    QTest::mouseMove(m_pHandle, InWindow(cOut + (cOut - cArrow)));
    QTest::qWait(50);
    EXPECT_NEAR((pAnchor->GetTranslation() - vHalfway).Length(), 0.0f, 1e-5f);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cOut + (cOut - cArrow)));
}

// The viewport keys: W on the mode already chosen turns the gizmo off and on again, E and R turn it
// into the rotate and scale gizmo (an anchor cannot be scaled: no gizmo then), Q flips its axes to local and
// back, A hides and shows the trunk's node handles, "[" and "]" step the bend size.
TEST_F(ViewportManipulationUserTest, KeysChooseTheGizmoAndStepTheTools)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTransformManipulator& rGizmo = *m_pGizmo;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    auto Key = [&](Qt::Key eKey)
    {
        QTest::keyClick(m_pView, eKey);
        QTest::qWait(30);
    };
    ASSERT_EQ(rGizmo.GetModeMask(), CTransformManipulator::c_uiTranslateMask);
    struct SCase
    {
        Qt::Key eKey;
        uint32_t uiMask;
        bool bTargets;
    };
    const SCase aCases[] = {{Qt::Key_W, 0u, false},
                            {Qt::Key_W, CTransformManipulator::c_uiTranslateMask, true},
                            {Qt::Key_E, CTransformManipulator::c_uiRotateMask, true},
                            {Qt::Key_R, CTransformManipulator::c_uiScaleMask, false},
                            {Qt::Key_W, CTransformManipulator::c_uiTranslateMask, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "key " << QKeySequence(c.eKey).toString().toStdString() << " to mask " << c.uiMask);
        Key(c.eKey);
        EXPECT_EQ(rGizmo.GetModeMask(), c.uiMask);
        EXPECT_EQ(rGizmo.HasTargets(), c.bTargets);
        if (c.eKey == Qt::Key_E)
            Shot("manip-8-rotate");
    }
    Key(Qt::Key_Q);
    EXPECT_EQ(rGizmo.m_nCoordinateSystem, 2);
    Key(Qt::Key_Q);
    EXPECT_EQ(rGizmo.m_nCoordinateSystem, 0);

    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    m_pView->grabFramebuffer();
    const size_t nHandles = pHandles->GetRecordCount();
    EXPECT_GT(nHandles, 0u) << "the trunk's handles show";
    Key(Qt::Key_A);
    m_pView->grabFramebuffer();
    EXPECT_EQ(pHandles->GetRecordCount(), 0u);
    Shot("manip-7-handles-hidden");
    Key(Qt::Key_A);
    m_pView->grabFramebuffer();
    EXPECT_EQ(pHandles->GetRecordCount(), nHandles);

    CEditTools& rTools = *rSystem.GetEditTools();
    const float fSize = rTools.GetBendSize();
    Key(Qt::Key_BracketRight);
    EXPECT_NEAR(rTools.GetBendSize(), fSize + 0.01f, 1e-5f);
    Key(Qt::Key_BracketLeft);
    Key(Qt::Key_BracketLeft);
    EXPECT_NEAR(rTools.GetBendSize(), fSize - 0.01f, 1e-5f);
    const bool bShown = rTools.AreBendHandlesShown();
    Key(Qt::Key_S);
    EXPECT_NE(rTools.AreBendHandlesShown(), bShown);
}

// A node handle of the selected trunk dragged along its ring: the value it stands for changes while
// the mouse moves, the tip names it, the trunk grows anew, and Ctrl+Z gives the value back.
TEST_F(ViewportManipulationUserTest, DraggingANodeHandleChangesItsValue)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    m_pView->grabFramebuffer();
    // The first ring dial bound to a value that drags along its band (the trunk's length), grabbed in
    // the middle of the band.
    const SViewState& rView = *rSystem.GetActiveViewState();
    const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
    int32_t nRecord = -1;
    QPoint cGrab, cAlong;
    for (size_t i = 0; i < pHandles->GetRecordCount() && nRecord < 0; ++i)
    {
        const SManipulator& r = pHandles->GetRecord(i);
        if (r.m_nKind != 4 || r.m_pProperty == nullptr || r.m_uDragAcross != 0)
            continue;
        const std::vector<EyeVec3> vStrip = CNodeManipulators::BuildStrip(
            r, CNodeManipulators::UnitsPerPixel(r.m_vPosition, rView) * 40.0f, vLook);
        if (vStrip.size() < 8)
            continue;
        const size_t m = (vStrip.size() / 4) * 2;
        const QPoint a = ToWidget((vStrip[m] + vStrip[m + 1]) * 0.5f);
        const size_t n = std::min(m + 4, vStrip.size() - 2);
        const QPoint b = ToWidget((vStrip[n] + vStrip[n + 1]) * 0.5f);
        if ((b - a).manhattanLength() < 3 || !m_pView->rect().contains(a))
            continue;
        nRecord = int32_t(i);
        cGrab = a;
        cAlong = b - a;
    }
    ASSERT_GE(nRecord, 0) << pHandles->GetRecordCount() << " records";
    const SManipulator& rRecord = pHandles->GetRecord(size_t(nRecord));
    EyeProperty* pProperty = rRecord.m_pProperty;
    const double dBefore = pProperty->GetReal();
    const auto vBefore = CollectTreePositions(rModel);

    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), rRecord.m_strName);
    Shot("manip-9-node-handle-hovered");
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    EXPECT_TRUE(rTools.IsDragging());
    EXPECT_FALSE(rSystem.m_pTransformManipulator->IsDragging()) << "the handle took the press";
    // The property bar follows: it shows the row of the value the handle edits.
    ASSERT_NE(m_pWindow->GetPropertyBar(), nullptr);
    EXPECT_EQ(m_pWindow->GetPropertyBar()->GetShownProperty(), pProperty->GetLabel());
    const QPoint cEnd = cGrab + cAlong * 4;
    for (int i = 1; i <= 6; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cGrab + (cEnd - cGrab) * i / 6));
        QTest::qWait(20);
    }
    EXPECT_NE(pProperty->GetReal(), dBefore) << "the value follows the mouse";
    EXPECT_EQ(rTools.GetStatusText().rfind(rRecord.m_strName + " (offset): ", 0), 0u)
        << rTools.GetStatusText();
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cEnd));
    EXPECT_FALSE(rTools.IsDragging());
    const double dAfter = pProperty->GetReal();
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(CollectTreePositions(rModel), vBefore) << "the trunk grows with the new value";
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text(), "Undo node manipulation");
    Shot("manip-10-node-handle-dragged");

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    EXPECT_NE(dAfter, dBefore);
}

// The tree grows anew while the arrow is still held: mid-drag the trunk stands where the gizmo has
// taken it, back at the press point it is the tree it was, and out again it follows once more. The
// whole drag is one undo step.
TEST_F(ViewportManipulationUserTest, TheTreeFollowsTheArrowBeforeTheRelease)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTransformManipulator& rGizmo = *m_pGizmo;
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    EyeDisplayObject* pAnchor = rGizmo.m_vTargets[0].m_pObject;
    const EyeVec3 vStart = pAnchor->GetTranslation();
    auto TrunkCentre = [&]() { return m_pTrunkGenerator->GetNodes().front()->GetBoundingBox().GetCenter(); };
    const EyeVec3 vCentreBefore = TrunkCentre();
    const auto vBefore = CollectTreePositions(rModel);
    const QPoint cArrow = ToWidget(rGizmo.m_mFrame.TransformPoint(EyeVec3(0.7f * rGizmo.m_fSize, 0, 0)));
    const QPoint cOut = cArrow + (cArrow - ToWidget(rGizmo.m_mFrame.GetTranslation()));
    auto MoveTo = [&](const QPoint& a, const QPoint& b)
    {
        for (int i = 1; i <= 6; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(a + (b - a) * i / 6));
            QTest::qWait(20);
        }
        // The recompute the drag asked for runs while the button is held.
        EXPECT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        EXPECT_TRUE(rGizmo.IsDragging()) << "still dragging";
    };
    QTest::mouseMove(m_pHandle, InWindow(cArrow));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
    ASSERT_EQ(rGizmo.GetActiveHandle(), 1);

    MoveTo(cArrow, cOut);
    const EyeVec3 vMoved = pAnchor->GetTranslation();
    ASSERT_GT(vMoved.x - vStart.x, 0.05f);
    EXPECT_NE(CollectTreePositions(rModel), vBefore) << "the regrown trunk shows during the drag";
    const EyeVec3 vShift = TrunkCentre() - vCentreBefore;
    EXPECT_NEAR(vShift.x, vMoved.x - vStart.x, 0.1f * (vMoved.x - vStart.x))
        << "it went as far as the anchor";
    EXPECT_NEAR(vShift.y, 0.0f, 0.02f);
    EXPECT_NEAR(vShift.z, 0.0f, 0.02f);
    Shot("manip-11-mid-drag");

    MoveTo(cOut, cArrow);
    EXPECT_NEAR((pAnchor->GetTranslation() - vStart).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(CollectTreePositions(rModel), vBefore) << "back at the press point the tree is as it was";

    MoveTo(cArrow, cOut);
    EXPECT_NEAR((pAnchor->GetTranslation() - vMoved).Length(), 0.0f, 1e-4f);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cOut));
    ASSERT_TRUE(WaitForTree(rModel));
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text(), "Undo manipulation");
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    EXPECT_FALSE(pUndo->isEnabled()) << "the drag was one step";
}

// The tree window is closed while the arrow is held (File > Close, not saving): the drag goes with it, the
// release and later moves land on nothing, and the model opened next starts with no drag running.
TEST_F(ViewportManipulationUserTest, ClosingTheTreeMidDragEndsTheDragWithTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTransformManipulator& rGizmo = *m_pGizmo;
    const QPoint cArrow = ToWidget(rGizmo.m_mFrame.TransformPoint(EyeVec3(0.7f * rGizmo.m_fSize, 0, 0)));
    const QPoint cOut = cArrow + (cArrow - ToWidget(rGizmo.m_mFrame.GetTranslation()));
    QTest::mouseMove(m_pHandle, InWindow(cArrow));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
    for (int i = 1; i <= 4; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cArrow + (cOut - cArrow) * i / 4));
        QTest::qWait(20);
    }
    ASSERT_TRUE(rGizmo.IsDragging());
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text(), "Undo manipulation");
    const QPoint cAfter = InWindow(cOut + QPoint(30, 0));

    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "&No";
        QAction* pClose = m_pWindow->findChild<QAction*>("actionClose");
        ASSERT_NE(pClose, nullptr);
        pClose->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_pWindow->GetCurrentTreeWindow(true) == nullptr; }, 5000));
        EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 1)
            << "the dragged tree was modified: " << cAnswerer.m_astrBoxes.join(";").toStdString();
    }
    m_pTree = nullptr;
    m_pView = nullptr;
    m_pGizmo = nullptr;
    // The rest of the gesture reaches the main window only.
    QTest::mouseMove(m_pHandle, cAfter);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, cAfter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pUndo->isEnabled(); }, 3000))
        << "the closed tree's steps went with it";

    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm",
                                             false, false));
    }
    m_pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(m_pTree, nullptr);
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    EXPECT_FALSE(rSystem.m_pTransformManipulator->IsDragging());
    EXPECT_FALSE(rSystem.IsDragging());
    EXPECT_FALSE(pUndo->isEnabled());
}
