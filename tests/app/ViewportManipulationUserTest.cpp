// The viewport as an editing surface, tried the way a new user tries it in the real main window with
// real mouse events: a click on the trunk selects it, the transform gizmo shows on it, hovering its
// arrow names the handle, dragging the arrow moves the trunk and the tree grows anew, and Ctrl+Z gives
// the tree back exactly. With GROVIX_SCREENSHOT_DIR set, the view is saved as PNG pictures.
#include "SaplingViewFixture.h"

#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "eye/ViewState.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"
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
#include <QFocusEvent>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

class ViewportManipulationUserTest : public CSaplingViewFixture
{
  protected:
    ViewportManipulationUserTest() { m_cWindowSize = QSize(1100, 800); }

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

    // Node editing, a click on the trunk (the edit node then), Space for freehand editing: the bend
    // tool works on the trunk. Answers the point clicked.
    QPoint EnterTheBendToolOnTheTrunk()
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
        m_pTree->SlotNodeEdit();
        QTest::qWait(100);
        const EyeBounds b = m_pTrunk->GetBoundingBox();
        const QPoint cTrunk =
            ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.3f * b.GetSize().z));
        (void)ClickInView(cTrunk, [&] { return rModel.GetEditNode() == m_pTrunk; });
        EXPECT_EQ(rModel.GetEditNode(), m_pTrunk) << "the click made the trunk the edit node";
        QTest::keyClick(m_pView, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rTools.GetEditMode() == 2; }, 2000));
        EXPECT_EQ(rTools.GetFreehandTool(), uint32_t(CEditTools::eBend));
        return cTrunk;
    }

    // Runs frames until the tree's points differ from vBefore (the drag's compute has shown), for at
    // most five seconds; answers whether they did.
    bool WaitForChangedTree(const std::vector<std::pair<std::string, std::vector<float>>>& vBefore)
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        return QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return !rModel.NeedsCompute() && !rModel.m_bComputing &&
                       CollectTreePositions(rModel) != vBefore;
            },
            5000);
    }

    // One drag step of the edit tools as the display system makes it, in its (GL window)
    // coordinates, with the mouse delta it reports (dx, dy) and whether the left button is held.
    bool ToolDragStep(const QPoint& c, float dx, float dy, bool bLeft = true)
    {
        C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
        CEditTools& rTools = *rSystem.GetEditTools();
        rTools.SetLeftButtonHeld(bLeft);
        const int32_t x = int32_t(c.x() * m_pView->devicePixelRatioF()),
                      y = int32_t((m_pView->height() - c.y()) * m_pView->devicePixelRatioF());
        return rTools.Drag(const_cast<SViewState*>(rSystem.GetActiveViewState()), x, y, dx, dy);
    }

    // The GL window point (viewport origin included) the display system hands the tools for a widget
    // point.
    EyeVec2 GlPoint(const QPoint& c)
    {
        const SViewState& rView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        const float r = float(m_pView->devicePixelRatioF());
        return EyeVec2(float(int32_t(c.x() * r) + rView.m_anViewport[0]),
                       float(int32_t((m_pView->height() - c.y()) * r) + rView.m_anViewport[1]));
    }

    // A scene point at a GL window point, at depth z (0 near, 1 far).
    EyeVec3 Unproject(const EyeVec2& w, double z)
    {
        const SViewState& rView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        double a[3] = {};
        gluUnProject(w.x, w.y, z, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &a[0], &a[1],
                     &a[2]);
        return EyeVec3(float(a[0]), float(a[1]), float(a[2]));
    }

    EyeVec2 GlProject(const EyeVec3& p)
    {
        const SViewState& rView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        double w[3] = {};
        gluProject(p.x, p.y, p.z, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &w[0], &w[1],
                   &w[2]);
        return EyeVec2(float(w[0]), float(w[1]));
    }

    // A drag line through two window points: from the scene point halfway down the view under the
    // second to the one under the first.
    std::pair<EyeVec3, EyeVec3> DragLine(const EyeVec2& vFirst, const EyeVec2& vSecond)
    {
        return {(Unproject(vSecond, 0.0) + Unproject(vSecond, 1.0)) * 0.5f,
                (Unproject(vFirst, 0.0) + Unproject(vFirst, 1.0)) * 0.5f};
    }

    // How far along a drag line (in scene units, signed by its direction) the mouse went from one
    // window point to another: the points of the line closest to the two mouse rays.
    float DistanceAlong(const std::pair<EyeVec3, EyeVec3>& rLine, const EyeVec2& vFrom, const EyeVec2& vTo)
    {
        const EyeVec3 u = (rLine.second - rLine.first).Normalized();
        auto Closest = [&](const EyeVec2& w)
        {
            const EyeVec3 vNear = Unproject(w, 0.0), v = (Unproject(w, 1.0) - vNear).Normalized();
            const EyeVec3 d = rLine.first - vNear;
            const float b = u.Dot(v);
            return (b * v.Dot(d) - u.Dot(d)) / (1.0f - b * b);
        };
        return Closest(vTo) - Closest(vFrom);
    }

    // A branch generator grown on the trunk (with its default values), computed.
    void GrowBranchesOnTheTrunk()
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        CNode* pTemplate = rModel.FindNodeTemplateByClassName("Branch");
        ASSERT_NE(pTemplate, nullptr);
        CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
        ASSERT_NE(pGenerator, nullptr);
        pGenerator->SetName("Limbs");
        ASSERT_NE(rModel.CreateLink(m_pTrunkGenerator, pGenerator), nullptr);
        pGenerator->m_bEverBeenLinked = true;
        EyeProperty* pFrequency = pGenerator->FindProperty("Generation:Frequency");
        ASSERT_TRUE(pFrequency != nullptr && pFrequency->IsSplineProperty());
        static_cast<CSplineProperty*>(pFrequency)->SetValue(4.0f);
        // The same seeds every run: the limbs grow in the same places.
        SRandomStream nStream = 7;
        pGenerator->Randomize(&nStream);
        pGenerator->EyePropertyContainer::Update();
        rModel.MarkAllDirty();
        ASSERT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        ASSERT_GE(pGenerator->GetNodeCount(), 2u) << "the limbs grow on the trunk";
    }

    // A branch node growing on the trunk.
    CNode* BranchOnTheTrunk()
    {
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
            if (pGenerator != m_pTrunkGenerator)
                for (CNode* pNode : pGenerator->GetNodes())
                    if (pNode != nullptr && pNode->GetParentNode() == m_pTrunk && pNode->SupportsBends())
                        return pNode;
        return nullptr;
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

    // Grabbing the arrow and letting go where it was grabbed, also after a mouse move that stays at
    // the grabbed pixel, is no edit: no undo step, the trunk where it was.
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    const auto vBefore = CollectTreePositions(rModel);
    ASSERT_FALSE(vBefore.empty());
    const auto CloseStep = [&]
    {
        m_pWindow->OnIdle();
        m_pTree->FlushPendingUndo();
    };
    CloseStep();
    const size_t nSteps = m_pTree->m_vUndo.size();
    const QString strUndoText = pUndo->text();
    for (const int nMoves : {0, 3})
    {
        SCOPED_TRACE(nMoves);
        QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
        EXPECT_EQ(rGizmo.GetActiveHandle(), 1) << "the arrow is grabbed";
        for (int i = 0; i < nMoves; ++i)
        {
            QTest::mouseMove(pHandle, InWindow(cArrow));
            QTest::qWait(20);
        }
        QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
        CloseStep();
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
        EXPECT_EQ(pUndo->text(), strUndoText);
        ASSERT_FALSE(rGizmo.m_vTargets.empty());
        EXPECT_EQ(rGizmo.m_vTargets[0].m_pObject->GetTranslation(), vStart);
    }

    // Dragging the arrow outwards moves the trunk along X while the mouse moves; one undo step.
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
    CloseStep();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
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
    // The first ring dial bound to a value that drags along its band (the trunk's length).
    QPoint cGrab, cAlong;
    const int32_t nRecord = FindRingDial(cGrab, cAlong);
    ASSERT_GE(nRecord, 0) << pHandles->GetRecordCount() << " records";
    // The handles are made anew with every frame: what the test needs of this one is copied now.
    const std::string strLabel = pHandles->GetRecord(size_t(nRecord)).m_strName;
    EyeProperty* pProperty = pHandles->GetRecord(size_t(nRecord)).m_pProperty;
    const double dBefore = pProperty->GetReal();
    const auto vBefore = CollectTreePositions(rModel);

    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), strLabel);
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
    EXPECT_TRUE(WaitForChangedTree(vBefore)) << "the trunk grows anew while the button is still held";
    EXPECT_TRUE(rTools.IsDragging());
    EXPECT_EQ(rTools.GetStatusText().rfind(strLabel + " (offset): ", 0), 0u) << rTools.GetStatusText();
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

// Generator editing: the trunk's handles stand for its generator's values. Dragging one changes the
// generator's value while the mouse moves, the property bar shows its row, the tree grows anew before
// the release, and the drag is one undo step "Edit '<label>'" that Ctrl+Z takes back.
TEST_F(ViewportManipulationUserTest, DraggingANodeHandleInGeneratorEditingChangesTheGenerator)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    m_pTree->SlotGeneratorEdit();
    ASSERT_EQ(rTools.GetEditMode(), 0);
    ASSERT_EQ(rModel.GetEditNode(), m_pTrunk);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    ASSERT_GT(pHandles->GetRecordCount(), 0u) << "the edit node's handles show in generator editing";
    QPoint cGrab, cAlong;
    const int32_t nRecord = FindRingDial(cGrab, cAlong);
    ASSERT_GE(nRecord, 0);
    // The handles are made anew with every frame: what the test needs of this one is copied now, and
    // the record is not kept.
    std::string strLabel;
    int32_t nValueIndex = -1;
    EyeProperty* pProperty = nullptr;
    {
        const SManipulator& rRecord = pHandles->GetRecord(size_t(nRecord));
        strLabel = rRecord.m_strName;
        nValueIndex = rRecord.m_nValueIndex;
        pProperty = rTools.GetHandleProperty(&rRecord);
    }
    ASSERT_NE(pProperty, nullptr);
    ASSERT_EQ(pProperty, m_pTrunkGenerator->GetPropertyByIndex(uint32_t(nValueIndex)))
        << "the generator's own value";
    auto Value = [&]
    {
        return pProperty->IsSplineProperty() ? double(static_cast<CSplineProperty*>(pProperty)->m_fValue)
                                             : pProperty->GetReal();
    };
    const double dBefore = Value();
    const auto vBefore = CollectTreePositions(rModel);

    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), strLabel);
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    ASSERT_TRUE(rTools.IsDragging());
    EXPECT_EQ(m_pWindow->GetPropertyBar()->GetShownProperty(), pProperty->GetLabel());
    const QPoint cEnd = cGrab + cAlong * 4;
    for (int i = 1; i <= 6; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cGrab + (cEnd - cGrab) * i / 6));
        QTest::qWait(20);
    }
    EXPECT_NE(Value(), dBefore) << "the generator's value follows the mouse";
    EXPECT_EQ(rTools.GetStatusText().rfind(strLabel + ": ", 0), 0u) << rTools.GetStatusText();
    EXPECT_TRUE(WaitForChangedTree(vBefore)) << "the tree grows anew while the button is still held";
    Shot("manip-11-generator-handle-dragging");
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cEnd));
    EXPECT_FALSE(rTools.IsDragging());
    ASSERT_TRUE(WaitForTree(rModel));
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text().toStdString(), "Undo Edit '" + strLabel + "'");

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    pProperty = m_pTrunkGenerator->GetPropertyByIndex(uint32_t(nValueIndex));
    EXPECT_EQ(Value(), dBefore);
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
}

// A node handle dragged with the left button changes its value; a move with only another button
// held changes nothing.
TEST_F(ViewportManipulationUserTest, OnlyTheLeftButtonDragsANodeHandle)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    m_pView->grabFramebuffer();
    QPoint cGrab, cAlong;
    const int32_t nRecord = FindRingDial(cGrab, cAlong);
    ASSERT_GE(nRecord, 0);
    EyeProperty* pProperty = m_pTree->GetNodeManipulators()->GetRecord(size_t(nRecord)).m_pProperty;
    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    ASSERT_TRUE(rTools.IsDragging());
    const double dBefore = pProperty->GetReal();
    SViewState* pView = const_cast<SViewState*>(rSystem.GetActiveViewState());
    // The display system's steps, in its (GL window) coordinates: the first with the middle button in
    // place of the left one, the second with the left one again.
    auto Step = [&](const QPoint& c, bool bLeft)
    {
        rTools.SetLeftButtonHeld(bLeft);
        const int32_t x = int32_t(c.x() * m_pView->devicePixelRatioF()),
                      y = int32_t((m_pView->height() - c.y()) * m_pView->devicePixelRatioF());
        return rTools.Drag(pView, x, y, float(cAlong.x() * 2), float(-cAlong.y() * 2));
    };
    EXPECT_TRUE(Step(cGrab + cAlong * 2, false));
    EXPECT_EQ(pProperty->GetReal(), dBefore) << "no value changes without the left button";
    EXPECT_TRUE(Step(cGrab + cAlong * 4, true));
    EXPECT_NE(pProperty->GetReal(), dBefore);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab + cAlong * 4));
}

// The bend tool's rotation circles show only with the rotate gizmo on. Hovering the X circle names
// it; dragging along it turns the bend end about the bend start: the trunk bends while the mouse
// moves, one undo step takes it back.
TEST_F(ViewportManipulationUserTest, TheBendGizmosRotationCircleTurnsTheTrunk)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    const bool bWasShown = CEditTools::IsRotateGizmoShown();
    rTools.SetRotateGizmo(false);
    const QPoint cTrunk = EnterTheBendToolOnTheTrunk();
    ASSERT_EQ(rTools.GetEditMode(), 2);
    const uint32_t uiCircles = CEditTools::eBendRotateX | CEditTools::eBendRotateY | CEditTools::eBendRotateZ;

    // Off: ring, slide, size and twist show, no circle.
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    EXPECT_EQ(rTools.GetVisibleBendHandles() & uiCircles, 0u);
    EXPECT_NE(rTools.GetVisibleBendHandles() & CEditTools::eBendRing, 0u);
    // The place the X circle would be grabbed picks no circle while they are off.
    const std::vector<EyeVec3>& vCircle = rTools.GetRotationCircle(0);
    ASSERT_FALSE(vCircle.empty());
    const SViewState& rView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
    const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
    const EyeVec3 c = rTools.GetBendStartPosition();
    size_t nGrab = vCircle.size();
    float fBest = 0.0f;
    for (size_t k = 0; k + 1 < vCircle.size(); ++k)
    {
        // The front of the circle, where it shows longest on screen.
        const float fFront = -(vCircle[k] - c).Normalized().Dot(vLook);
        const QPoint a = ToWidget(vCircle[k]), b = ToWidget(vCircle[k + 1]);
        const float fLength = float((b - a).manhattanLength());
        if (fFront > 0.3f && fLength * fFront > fBest)
        {
            fBest = fLength * fFront;
            nGrab = k;
        }
    }
    ASSERT_LT(nGrab, vCircle.size()) << "the X circle has a front half";
    const QPoint cGrab = ToWidget(vCircle[nGrab]);
    const QPoint cTangent = ToWidget(vCircle[nGrab + 1]) - cGrab;
    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    m_pView->grabFramebuffer();
    EXPECT_EQ(rTools.GetHoveredBendHandle() & uiCircles, 0u);

    // On: the three circles show around the bend start and the X circle is grabbed.
    rTools.SetRotateGizmo(true);
    QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 0)));
    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    m_pView->grabFramebuffer();
    EXPECT_EQ(rTools.GetVisibleBendHandles() & uiCircles, uiCircles);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendRotateX; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), "Bend around X (Q toggles coord space)");
    Shot("bend-5-rotation-circles");

    const auto vBefore = CollectTreePositions(rModel);
    const EyeVec3 vTipBefore = m_pTrunk->GetBoundingBox().GetCenter();
    const EyeVec3 cSizeBefore = m_pTrunk->GetBoundingBox().GetSize();
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    ASSERT_TRUE(rTools.IsBendDragging());
    // Along the rim: the step of the circle there, repeated.
    const QPointF d =
        QPointF(cTangent) / std::max(1.0, std::hypot(double(cTangent.x()), double(cTangent.y())));
    for (int i = 1; i <= 10; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cGrab + (d * 8.0 * i).toPoint()));
        QTest::qWait(20);
    }
    EXPECT_TRUE(rTools.IsBendDragging());
    EXPECT_EQ(m_pTrunk->GetBendCount(), 1) << "the drag made one bend";
    EXPECT_TRUE(WaitForChangedTree(vBefore)) << "the trunk bends while the button is still held";
    Shot("bend-6-rotating");

    // The same mouse path in an orthographic view turns the bend end five times as far about X.
    const EyeVec3 vPivot = rTools.GetBendStartPosition();
    auto Turned = [&]
    {
        const SBend* pBend = m_pTrunk->GetCurrentBend();
        if (pBend == nullptr)
            return 0.0f;
        const EyeVec3 a = pBend->m_vecGrabAtBend - vPivot, b = pBend->m_vecBendPos - vPivot;
        return std::atan2(a.y * b.z - a.z * b.y, a.y * b.y + a.z * b.z);
    };
    const float fPerspective = Turned();
    ASSERT_GT(std::fabs(fPerspective), 0.01f);
    ASSERT_LT(std::fabs(fPerspective) * 5.0f, 3.0f) << "a turn that stays below half a circle";
    const QPoint cLast = cGrab + (d * 80.0).toPoint();
    const int32_t xLast = int32_t(cLast.x() * m_pView->devicePixelRatioF()),
                  yLast = int32_t((m_pView->height() - cLast.y()) * m_pView->devicePixelRatioF());
    SViewState cView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
    cView.m_bOrthographic = true;
    EXPECT_TRUE(rTools.Drag(&cView, xLast, yLast, 0.0f, 0.0f));
    EXPECT_NEAR(Turned(), 5.0f * fPerspective, 0.02f * std::fabs(fPerspective) * 5.0f);
    cView.m_bOrthographic = false;
    EXPECT_TRUE(rTools.Drag(&cView, xLast, yLast, 0.0f, 0.0f));
    EXPECT_NEAR(Turned(), fPerspective, 0.02f * std::fabs(fPerspective));
    EXPECT_EQ(m_pTrunk->GetBendCount(), 1) << "still the one bend of the drag";
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab + (d * 80.0).toPoint()));
    EXPECT_FALSE(rTools.IsBendDragging());
    ASSERT_TRUE(WaitForTree(rModel));
    // The X circle turns the bend end in the world's Y-Z plane: the trunk leans out along Y.
    const EyeBounds cAfter = m_pTrunk->GetBoundingBox();
    EXPECT_GT((cAfter.GetCenter() - vTipBefore).Length(), 1e-2f) << "the trunk turned";
    EXPECT_GT(cAfter.GetSize().y, cSizeBefore.y + 0.05f) << "it leans out along Y";
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text(), "Undo Bend");

    // Q: the circles turn into the spine's frame at the bend start (Z along the spine); Q again gives
    // the world's axes back.
    auto Hover = [&]
    {
        QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(6, 3)));
        QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
        m_pView->grabFramebuffer();
    };
    QTest::keyClick(m_pView, Qt::Key_Q);
    Hover();
    ASSERT_TRUE(m_pTree->IsManipulatorLocal());
    EyeVec3 vAt, vNext;
    ASSERT_TRUE(m_pTrunk->FindSpineAt(rTools.GetBendStart(), vAt, 0));
    ASSERT_TRUE(m_pTrunk->FindSpineAt(rTools.GetBendStart(), vNext, 1));
    const EyeVec3 vAlong = (vNext - vAt).Normalized();
    const EyeMatrix3& F = rTools.GetRotationHandleFrame();
    EXPECT_NEAR((F.GetRow(2) - vAlong).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR(F.GetRow(0).Dot(F.GetRow(2)), 0.0f, 1e-4f);
    EXPECT_NEAR(F.GetRow(0).Length(), 1.0f, 1e-4f);
    const float fTilt = (vAlong - EyeVec3(0.0f, 0.0f, 1.0f)).Length();
    QTest::keyClick(m_pView, Qt::Key_Q);
    Hover();
    EXPECT_FALSE(m_pTree->IsManipulatorLocal());
    EXPECT_NEAR((rTools.GetRotationHandleFrame().GetRow(2) - EyeVec3(0.0f, 0.0f, 1.0f)).Length(), 0.0f,
                1e-5f);
    EXPECT_GT(fTilt, 1e-3f) << "the spine at the bend start leans after the bend";

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    rTools.SetRotateGizmo(bWasShown);
}

// The view loses the focus in the middle of a bend drag: the drag ends there with the bend it made,
// and later moves of the mouse bend nothing more.
TEST_F(ViewportManipulationUserTest, FocusLostDuringABendDragEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    const QPoint cTrunk = EnterTheBendToolOnTheTrunk();
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    const QPoint cRing = ToWidget(rTools.GetBendEndPosition());
    QTest::mouseMove(m_pHandle, InWindow(cRing));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendRing; }, 2000));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing));
    for (int i = 1; i <= 5; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cRing + QPoint(8 * i, 0)));
        QTest::qWait(20);
    }
    ASSERT_TRUE(rTools.IsBendDragging());
    ASSERT_EQ(m_pTrunk->GetBendCount(), 1);

    QFocusEvent cFocusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(m_pView, &cFocusOut);
    EXPECT_FALSE(rTools.IsBendDragging());
    EXPECT_FALSE(rTools.IsDragging());
    EXPECT_FALSE(m_pTree->Get3dDisplaySystem()->IsDragging());
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    const auto vAfter = CollectTreePositions(m_pTree->m_cTreeModel);
    QTest::mouseMove(m_pHandle, InWindow(cRing + QPoint(90, 0)));
    QTest::qWait(50);
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    EXPECT_EQ(m_pTrunk->GetBendCount(), 1);
    EXPECT_EQ(CollectTreePositions(m_pTree->m_cTreeModel), vAfter) << "the bend stays as the drag left it";
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing + QPoint(90, 0)));
}

// In node editing a batched leaf edit node offers no handles: none show for it or for the other
// selected nodes, while a branch edit node shows its own.
TEST_F(ViewportManipulationUserTest, ABatchedLeafEditNodeHasNoHandles)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    m_pView->grabFramebuffer();
    ASSERT_GT(pHandles->GetRecordCount(), 0u) << "the trunk offers handles";

    // Batched leaves under the trunk, from the generation editor.
    int nTemplate = -1;
    for (uint32_t i = 0; i < rModel.GetNodeTemplateCount(); ++i)
        if (CNode* pTemplate = rModel.GetNodeTemplate(i);
            pTemplate != nullptr && pTemplate->GetClassName() == "BatchedLeaf")
            nTemplate = int(i);
    ASSERT_GE(nTemplate, 0);
    g_pSysApp->SetAllSelected(false);
    m_pTrunkGenerator->SetSelected(true);
    m_pWindow->GetGenerationEditor()->AddDefaultGenerator(nTemplate);
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pLeaves = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->m_pBatchedNode != nullptr)
            pLeaves = pGenerator;
    ASSERT_NE(pLeaves, nullptr);
    CNode* pBatched = pLeaves->m_pBatchedNode;

    m_pTree->SlotNodeEdit();
    g_pSysApp->SetAllSelected(false);
    m_pTrunk->SetSelected(true);
    pBatched->SetSelected(true);
    struct SCase
    {
        CNode* pEditNode;
        bool bHandles;
    };
    const SCase aCases[] = {{pBatched, false}, {m_pTrunk, true}, {pBatched, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pEditNode->GetClassName());
        rModel.SetRayCastTarget(c.pEditNode);
        ASSERT_EQ(rModel.GetEditNode(), c.pEditNode);
        rTools.Refresh(nullptr, 0, 0, nullptr);
        EXPECT_EQ(pHandles->GetRecordCount() > 0, c.bHandles);
        m_pView->grabFramebuffer();
        EXPECT_EQ(pHandles->GetRecordCount() > 0, c.bHandles) << "after a frame";
        EXPECT_EQ(rTools.GetHoveredNodeHandle() >= 0 && !c.bHandles, false);
    }
}

// The model's choice to compute the edit node afresh when a handle drag begins and everything when it
// ends: without it, a press changes nothing and the release leaves the model computed; with it, the
// press asks for a compute of the edit node and the release for one of the whole model.
TEST_F(ViewportManipulationUserTest, AHandleDragRecomputesTheModelOnlyWhenTheModelAsks)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    for (const bool bRecompute : {false, true})
    {
        SCOPED_TRACE(bRecompute ? "recompute" : "only what changed");
        rModel.m_bRecomputeOnNodeManipulation = bRecompute;
        ASSERT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        QPoint cGrab, cAlong;
        const int32_t nRecord = FindRingDial(cGrab, cAlong);
        ASSERT_GE(nRecord, 0);
        QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
        QTest::mouseMove(m_pHandle, InWindow(cGrab));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
        ASSERT_FALSE(rModel.NeedsCompute());
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
        ASSERT_TRUE(rTools.IsDragging());
        EXPECT_EQ(rModel.NeedsCompute(), bRecompute) << "at the press";
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
        EXPECT_FALSE(rTools.IsDragging());
        EXPECT_EQ(rModel.NeedsCompute(), bRecompute) << "at the release";
    }
    rModel.m_bRecomputeOnNodeManipulation = false;
}

// The twist arc beside the bend ring: dragging along it twists the trunk while the mouse moves (one
// new bend record), and Ctrl+Z takes the twist back.
TEST_F(ViewportManipulationUserTest, DraggingTheTwistArcTwistsTheTrunk)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    const QPoint cTrunk = EnterTheBendToolOnTheTrunk();
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    ASSERT_NE(rTools.GetVisibleBendHandles() & CEditTools::eBendTwist, 0u);
    // The middle of the arc, halfway between its radii (40 and 55 pixels from the bend end).
    const float fUnits = rTools.GetBendRingUnitsPerPixel();
    const EyeVec3 vEnd = rTools.GetBendEndPosition();
    const QPoint cArc = ToWidget(vEnd + rTools.GetTwistAxis() * (47.5f * fUnits));
    const QPoint cRing = ToWidget(vEnd);
    QTest::mouseMove(m_pHandle, InWindow(cArc));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendTwist; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), "Drag to twist");

    const auto vBefore = CollectTreePositions(rModel);
    // Along the arc: across the line from the ring to the grabbed point.
    const QPoint r = cArc - cRing;
    const QPointF d = QPointF(-r.y(), r.x()) / std::max(1.0, std::hypot(double(r.x()), double(r.y())));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArc));
    ASSERT_TRUE(rTools.IsBendDragging());
    for (int i = 1; i <= 8; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cArc + (d * 6.0 * i).toPoint()));
        QTest::qWait(20);
    }
    EXPECT_EQ(m_pTrunk->GetBendCount(), 1) << "the twist is one new record";
    // The twist is the distance the mouse went along the arc since the drag's first step, measured on
    // the drag line (halfway down the view, where a pixel spans the scene units found there).
    ASSERT_NE(m_pTrunk->m_pFreeHand, nullptr);
    ASSERT_FALSE(m_pTrunk->m_pFreeHand->m_vBends.empty());
    const float fTwist = m_pTrunk->m_pFreeHand->m_vBends.back().m_fTwist;
    const EyeVec2 vFirst = GlPoint(cArc + (d * 6.0).toPoint()), vLast = GlPoint(cArc + (d * 48.0).toPoint());
    const EyeVec2 vArc = GlPoint(cArc);
    const float fPixelUnits =
        CNodeManipulators::UnitsPerPixel((Unproject(vArc, 0.0) + Unproject(vArc, 1.0)) * 0.5f,
                                         *m_pTree->Get3dDisplaySystem()->GetActiveViewState());
    const float fRatio = std::fabs(fTwist) / ((vLast - vFirst).Length() * fPixelUnits);
    EXPECT_GT(fRatio, 0.8f) << "twist " << fTwist;
    EXPECT_LT(fRatio, 1.05f) << "twist " << fTwist;
    EXPECT_TRUE(WaitForChangedTree(vBefore)) << "the trunk twists while the button is still held";
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArc + (d * 48.0).toPoint()));
    ASSERT_TRUE(WaitForTree(rModel));
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
}

// The size handle beside the bend ring: a plain drag along the trunk sizes the bend; with Space held a
// drag up the screen lessens only the curvature (never below 0) and leaves the size alone.
TEST_F(ViewportManipulationUserTest, SpaceAndTheSizeHandleShapeTheCurvatureOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    const QPoint cTrunk = EnterTheBendToolOnTheTrunk();
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    ASSERT_NE(rTools.GetVisibleBendHandles() & CEditTools::eBendSize, 0u);
    const QPoint cSize = ToWidget(rTools.GetSizeHandlePosition());
    QTest::mouseMove(m_pHandle, InWindow(cSize));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendSize; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), "Drag = brush size, Space+Drag = curvature");
    const float fSize = rTools.GetBendSize(), fCurvature = rTools.GetBendCurvature();

    QTest::keyPress(m_pView, Qt::Key_Space);
    ASSERT_TRUE(m_pWindow->IsSpaceDown());
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cSize));
    ASSERT_TRUE(rTools.IsBendDragging());
    float fPrevious = fCurvature;
    bool bFalling = true;
    for (int i = 1; i <= 6; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cSize + QPoint(0, -4 * i)));
        QTest::qWait(15);
        bFalling = bFalling && rTools.GetBendCurvature() <= fPrevious;
        fPrevious = rTools.GetBendCurvature();
    }
    EXPECT_TRUE(bFalling);
    EXPECT_LT(rTools.GetBendCurvature(), fCurvature) << "dragging up lessens the curvature";
    EXPECT_FLOAT_EQ(rTools.GetBendSize(), fSize) << "the size stays";
    // Far up: the curvature stops at 0.
    for (int i = 1; i <= 6; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cSize + QPoint(0, -24 - 60 * i)));
        QTest::qWait(15);
    }
    EXPECT_FLOAT_EQ(rTools.GetBendCurvature(), 0.0f);
    EXPECT_FLOAT_EQ(rTools.GetBendSize(), fSize);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cSize + QPoint(0, -384)));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    EXPECT_FALSE(rTools.IsBendDragging());
    EXPECT_EQ(m_pTrunk->GetBendCount(), 0) << "shaping the brush bends nothing";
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
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false));
    }
    m_pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(m_pTree, nullptr);
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    EXPECT_FALSE(rSystem.m_pTransformManipulator->IsDragging());
    EXPECT_FALSE(rSystem.IsDragging());
    EXPECT_FALSE(pUndo->isEnabled());
}

// Node editing with the trunk and other nodes selected: every selected node makes handles, but only
// the edit node's are drawn and can be grabbed; the mouse over another node's handle finds nothing.
TEST_F(ViewportManipulationUserTest, OnlyTheEditNodesHandlesShowAndCanBeGrabbed)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    // The first node of every other generator joins the selection.
    std::set<CNode*> setOthers;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator != m_pTrunkGenerator && pGenerator->GetNodeCount() > 0 &&
            pGenerator->GetNodes().front() != m_pTrunk)
        {
            pGenerator->GetNodes().front()->SetSelected(true);
            setOthers.insert(pGenerator->GetNodes().front());
        }
    ASSERT_FALSE(setOthers.empty());
    rModel.SetRayCastTarget(m_pTrunk);
    g_pSysApp->SelectionChanged(false);
    ASSERT_EQ(rModel.GetEditNode(), m_pTrunk);
    m_pView->grabFramebuffer();

    const SViewState& rView = *rSystem.GetActiveViewState();
    const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
    size_t uiTrunkShown = 0, uiBranchRecords = 0;
    int32_t nBranchRecord = -1;
    QPoint cBranchHandle;
    for (size_t i = 0; i < pHandles->GetRecordCount(); ++i)
    {
        const SManipulator& r = pHandles->GetRecord(i);
        if (rTools.GetHandleProperty(&r) == nullptr)
        {
            EXPECT_FALSE(rTools.IsHandleShown(r)) << "a handle without a value is not drawn";
            continue;
        }
        if (r.m_pOwner == m_pTrunk)
        {
            uiTrunkShown += rTools.IsHandleShown(r) ? 1 : 0;
            continue;
        }
        if (setOthers.count(r.m_pOwner) == 0)
            continue;
        ++uiBranchRecords;
        EXPECT_FALSE(rTools.IsHandleShown(r)) << r.m_strName;
        const std::vector<EyeVec3> vStrip = CNodeManipulators::BuildStrip(
            r, CNodeManipulators::UnitsPerPixel(r.m_vPosition, rView) * 40.0f, vLook);
        if (nBranchRecord < 0 && vStrip.size() >= 3)
        {
            const QPoint c = ToWidget((vStrip[0] + vStrip[1] + vStrip[2]) * (1.0f / 3.0f));
            if (m_pView->rect().contains(c))
            {
                nBranchRecord = int32_t(i);
                cBranchHandle = c;
            }
        }
    }
    EXPECT_GT(uiTrunkShown, 0u);
    ASSERT_GT(uiBranchRecords, 0u) << "the other selected nodes make handles of their own";
    if (nBranchRecord >= 0)
    {
        QTest::mouseMove(m_pHandle, InWindow(cBranchHandle));
        QTest::qWait(50);
        m_pView->grabFramebuffer();
        const int32_t nHovered = rTools.GetHoveredNodeHandle();
        EXPECT_TRUE(nHovered < 0 || pHandles->GetRecord(size_t(nHovered)).m_pOwner == m_pTrunk)
            << "another node's handle was picked";
    }
}

// A node handle may ask for the drag's screen amount (the pixels the mouse moved along it) instead of
// its world amount, or be left alone by the property drag. The steps below go along the ring and back
// with the same mouse positions; only the mouse delta the display system reports differs. The world
// amount does not see that delta, the screen amount grows with it, and a handle left alone changes
// nothing. In generator editing the generator's value takes the amount its handle asks for.
TEST_F(ViewportManipulationUserTest, NodeHandlesTakeTheDragAmountTheyAskFor)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    m_pView->grabFramebuffer();
    QPoint cGrab, cAlong;
    const int32_t nRecord = FindRingDial(cGrab, cAlong);
    ASSERT_GE(nRecord, 0);
    // The handles are made anew with every frame: a handle is set up through its number just before
    // the step that reads it.
    auto Handle = [&](int32_t n) -> SManipulator&
    { return const_cast<SManipulator&>(pHandles->GetRecord(size_t(n))); };
    EyeProperty* pProperty = Handle(nRecord).m_pProperty;
    const float fScale = Handle(nRecord).m_afDragScale[Handle(nRecord).m_uDragAcross != 0 ? 1 : 0];
    ASSERT_NE(fScale, 0.0f);
    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    ASSERT_TRUE(rTools.IsDragging());

    // The reported delta is chosen so that one screen step changes the value by 0.01 x k.
    const float fUnit = 0.01f / std::fabs(fScale);
    struct SCase
    {
        bool bScreen, bLeftAlone;
        float k;
    };
    const SCase aCases[] = {{false, false, 1.0f}, {false, false, 2.0f}, {true, false, 1.0f},
                            {true, false, 2.0f},  {false, true, 1.0f},  {true, true, 2.0f}};
    double dWorldStep = 0.0;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "screen " << c.bScreen << " left alone " << c.bLeftAlone << " x" << c.k);
        Handle(nRecord).m_uUseScreenAmount = c.bScreen ? 1 : 0;
        Handle(nRecord).m_uNoPropertyDrag = c.bLeftAlone ? 1 : 0;
        const double dBefore = pProperty->GetReal();
        EXPECT_TRUE(ToolDragStep(cGrab + cAlong * 2, fUnit * c.k, 0.0f)) << "the drag keeps the mouse";
        const double dStep = pProperty->GetReal() - dBefore;
        EXPECT_TRUE(ToolDragStep(cGrab, -fUnit * c.k, 0.0f));
        if (c.bLeftAlone)
        {
            EXPECT_EQ(pProperty->GetReal(), dBefore);
            continue;
        }
        EXPECT_NEAR(pProperty->GetReal(), dBefore, 1e-4) << "back where it started";
        if (!c.bScreen)
        {
            ASSERT_GT(std::fabs(dStep), 1e-4) << "the world amount moves the value";
            if (dWorldStep == 0.0)
                dWorldStep = dStep;
            EXPECT_NEAR(dStep, dWorldStep, 1e-4 * std::fabs(dWorldStep))
                << "the reported delta does not count";
        }
        else
        {
            EXPECT_NEAR(std::fabs(dStep), 0.01 * c.k, 1e-5);
            EXPECT_EQ(dStep > 0.0, dWorldStep > 0.0) << "the same way as the world amount";
        }
    }
    // A handle with a scale of its own per scene unit takes it for the world amount.
    {
        Handle(nRecord).m_uUseScreenAmount = 0;
        Handle(nRecord).m_uNoPropertyDrag = 0;
        Handle(nRecord).m_fWorldDragScale = 3.0f * fScale;
        const double dBefore = pProperty->GetReal();
        EXPECT_TRUE(ToolDragStep(cGrab + cAlong * 2, fUnit, 0.0f));
        EXPECT_NEAR(pProperty->GetReal() - dBefore, 3.0 * dWorldStep, 1e-3 * std::fabs(dWorldStep));
        EXPECT_TRUE(ToolDragStep(cGrab, -fUnit, 0.0f));
        EXPECT_NEAR(pProperty->GetReal(), dBefore, 1e-4);
    }
    Handle(nRecord).m_fWorldDragScale = 0.0f;
    Handle(nRecord).m_uUseScreenAmount = 0;
    Handle(nRecord).m_uNoPropertyDrag = 0;
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    ASSERT_TRUE(WaitForTree(rModel));

    // Generator editing: the generator's value of the same handle.
    m_pTree->SlotGeneratorEdit();
    ASSERT_EQ(rTools.GetEditMode(), 0);
    m_pView->grabFramebuffer();
    const int32_t nGeneratorRecord = FindRingDial(cGrab, cAlong);
    ASSERT_GE(nGeneratorRecord, 0);
    SManipulator sHandle = pHandles->GetRecord(size_t(nGeneratorRecord));
    EyeProperty* pValue = rTools.GetHandleProperty(&sHandle);
    ASSERT_NE(pValue, nullptr);
    auto Value = [&]
    {
        return pValue->IsSplineProperty() ? double(static_cast<CSplineProperty*>(pValue)->m_fValue)
                                          : pValue->GetReal();
    };
    for (const bool bScreen : {false, true})
    {
        SCOPED_TRACE(bScreen ? "screen amount" : "world amount");
        sHandle.m_uUseScreenAmount = bScreen ? 1 : 0;
        const double dBefore = Value();
        rTools.ApplyPropertyDelta(sHandle, 0.02f, -0.01f);
        EXPECT_NEAR(Value() - dBefore, bScreen ? -0.01 : 0.02, 1e-5);
        rTools.ApplyPropertyDelta(sHandle, -0.02f, 0.01f);
        EXPECT_NEAR(Value(), dBefore, 1e-5);
    }
    // A drag of the generator's handle left alone changes nothing; once it is not, the drag does.
    QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nGeneratorRecord; }, 2000));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    ASSERT_TRUE(rTools.IsDragging());
    const double dStart = Value();
    Handle(nGeneratorRecord).m_uNoPropertyDrag = 1;
    EXPECT_TRUE(ToolDragStep(cGrab + cAlong * 2, 1.0f, 0.0f));
    EXPECT_EQ(Value(), dStart);
    Handle(nGeneratorRecord).m_uNoPropertyDrag = 0;
    EXPECT_TRUE(ToolDragStep(cGrab + cAlong * 4, 1.0f, 0.0f));
    EXPECT_NE(Value(), dStart);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab + cAlong * 4));
    ASSERT_TRUE(WaitForTree(rModel));
}

// The move handle of a branch on the trunk, in node editing with the trunk selected as well: the press
// records both selected nodes for undo; a drag along the trunk moves the branch by a quarter of the
// drag (scene units along the handle's line, per tenth of the trunk's length, times the scene units per
// pixel at the handle), a drag across it turns the branch back by half of it.
TEST_F(ViewportManipulationUserTest, TheMoveHandleTakesQuarterStepsAlongAndHalfStepsAcrossTheParent)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    ASSERT_NO_FATAL_FAILURE(GrowBranchesOnTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    CNode* pBranch = BranchOnTheTrunk();
    ASSERT_NE(pBranch, nullptr);
    pBranch->SetSelected(true);
    rModel.SetRayCastTarget(pBranch);
    g_pSysApp->SelectionChanged(false);
    ASSERT_EQ(rModel.GetEditNode(), pBranch);
    ASSERT_TRUE(m_pTrunk->IsSelected());
    m_pView->grabFramebuffer();
    m_pView->grabFramebuffer();

    // Where the handle's two lines lie: along the trunk between its points a tenth of its length on
    // either side of the branch, and across it through the handle.
    const SViewState& rView = *rSystem.GetActiveViewState();
    const float f = pBranch->GetEffectiveStartPercent();
    EyeVec3 A, B;
    ASSERT_TRUE(m_pTrunk->FindSpineAt(std::min(f + 0.1f, 1.0f), A, 0));
    ASSERT_TRUE(m_pTrunk->FindSpineAt(std::max(f - 0.1f, 0.0f), B, 0));
    const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
    const EyeVec3 V = (A - B).Cross(vLook).Normalized();
    const float fHalf = 0.5f * (A - B).Length();
    const float fLineScale = 0.1f * m_pTrunk->GetLength() * (rView.m_bOrthographic ? 0.1f : 1.0f);

    const QPoint cHandle = ToWidget(pBranch->GetStartPosition());
    QTest::mouseMove(m_pHandle, InWindow(cHandle + QPoint(1, 0)));
    QTest::mouseMove(m_pHandle, InWindow(cHandle));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eMoveHandle; }, 2000));
    const float fMoveScale = CNodeManipulators::UnitsPerPixel(rTools.GetMoveHandlePosition(), rView);
    ASSERT_GT(fMoveScale, 0.0f);
    const auto lAlong = DragLine(GlProject(A), GlProject(B));
    const auto lAcross = DragLine(GlProject(rTools.GetMoveHandlePosition() - V * fHalf),
                                  GlProject(rTools.GetMoveHandlePosition() + V * fHalf));

    // The press (as the display system makes it) records both selected nodes in one step.
    m_pTree->FlushPendingUndo();
    const EyeVec2 vPress = GlPoint(cHandle);
    ASSERT_TRUE(rTools.BeginDrag(const_cast<SViewState*>(&rView), int32_t(vPress.x) - rView.m_anViewport[0],
                                 int32_t(vPress.y) - rView.m_anViewport[1]));
    EXPECT_EQ(m_pTree->m_mapPendingUndo.count(pBranch), 1u);
    EXPECT_EQ(m_pTree->m_mapPendingUndo.count(m_pTrunk), 1u) << "every node of the handle list";
    EXPECT_EQ(m_pTree->GetUndoName(), "node manipulation");

    // Screen directions of the two lines.
    EyeVec2 sAlong = GlProject(A) - GlProject(B);
    EyeVec2 sAcross = GlProject(rTools.GetMoveHandlePosition() - V * fHalf) -
                      GlProject(rTools.GetMoveHandlePosition() + V * fHalf);
    ASSERT_GT(sAlong.Normalize(), 1.0f);
    ASSERT_GT(sAcross.Normalize(), 1.0f);
    struct SCase
    {
        const char* szWhat;
        EyeVec2 vStep;
    };
    const SCase aCases[] = {{"up the trunk", sAlong * 10.0f},
                            {"across it", sAcross * 10.0f},
                            {"back across", sAcross * -6.0f},
                            {"down the trunk", sAlong * -6.0f}};
    QPoint cFrom = cHandle;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        const QPoint cTo = cFrom + QPoint(int(std::lround(c.vStep.x)), -int(std::lround(c.vStep.y)));
        const float fPosition = pBranch->GetCommonEditFloat(CNode::eEditPosition);
        const float fRotation = pBranch->GetCommonEditFloat(CNode::eEditRotation);
        EXPECT_TRUE(ToolDragStep(cTo, 0.0f, 0.0f));
        const float w1 = DistanceAlong(lAlong, GlPoint(cFrom), GlPoint(cTo)) / fLineScale;
        const float w2 = DistanceAlong(lAcross, GlPoint(cFrom), GlPoint(cTo)) / fLineScale;
        const float fExpectedPosition = fMoveScale * w1 * 0.25f, fExpectedRotation = -w2 * fMoveScale * 0.5f;
        EXPECT_NEAR(pBranch->GetCommonEditFloat(CNode::eEditPosition) - fPosition, fExpectedPosition,
                    0.02f * std::fabs(fExpectedPosition) + 1e-6f);
        EXPECT_NEAR(pBranch->GetCommonEditFloat(CNode::eEditRotation) - fRotation, fExpectedRotation,
                    0.02f * std::fabs(fExpectedRotation) + 1e-6f);
        cFrom = cTo;
    }
    EXPECT_TRUE(rTools.EndDrag());
    ASSERT_TRUE(WaitForTree(rModel));
}

// The limbs of one generator selected in node editing: dragging a handle of the edit node changes that
// value of every limb by the same amount and shows only the edit node's value in the status text; one
// undo step gives them all back. With the node handles hidden (A), nothing shows and the same
// drag changes nothing.
TEST_F(ViewportManipulationUserTest, AHandleDragMovesEverySelectedNodeOfItsKindAlikeUnlessTheHandlesAreHidden)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    ASSERT_NO_FATAL_FAILURE(GrowBranchesOnTheTrunk());
    CNode* pLimb = BranchOnTheTrunk();
    ASSERT_NE(pLimb, nullptr);
    // Every limb is selected; the edit node is the first one with a ring dial in the view.
    m_pTrunk->SetSelected(false);
    for (CNode* pNode : pLimb->GetGenerator()->GetNodes())
        if (pNode != nullptr)
            pNode->SetSelected(true);
    QPoint cGrab, cAlong;
    int32_t nRecord = -1;
    CNode* pFirst = nullptr;
    for (CNode* pNode : pLimb->GetGenerator()->GetNodes())
    {
        if (pNode == nullptr)
            continue;
        rModel.SetRayCastTarget(pNode);
        g_pSysApp->SelectionChanged(false);
        ASSERT_EQ(rModel.GetEditNode(), pNode);
        ASSERT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        nRecord = FindRingDial(cGrab, cAlong, pNode);
        if (nRecord >= 0)
        {
            pFirst = pNode;
            break;
        }
    }
    ASSERT_NE(pFirst, nullptr) << "a limb's ring dial lies in the view";
    const SManipulator& rRecord = pHandles->GetRecord(size_t(nRecord));
    const std::string strLabel = rRecord.m_strName, strName = rRecord.m_pProperty->GetName();
    EyeProperty* pFirstValue = rRecord.m_pProperty;
    // The same value of the other limbs.
    std::vector<EyeProperty*> vOthers;
    for (size_t i = 0; i < pHandles->GetRecordCount(); ++i)
    {
        const SManipulator& r = pHandles->GetRecord(i);
        if (r.m_pOwner != pFirst && r.m_pProperty != nullptr && r.m_pProperty->GetName() == strName)
            vOthers.push_back(r.m_pProperty);
    }
    ASSERT_FALSE(vOthers.empty()) << "another limb has " << strName;
    const auto vBefore = CollectTreePositions(rModel);

    for (const bool bHidden : {false, true})
    {
        SCOPED_TRACE(bHidden ? "handles hidden" : "handles shown");
        if (bHidden)
        {
            QTest::keyClick(m_pView, Qt::Key_A);
            ASSERT_TRUE(rTools.IsArtDirectorGizmoHidden());
            m_pView->grabFramebuffer();
            EXPECT_EQ(pHandles->GetRecordCount(), 0u) << "no handle is drawn";
        }
        const double dFirst = pFirstValue->GetReal();
        std::vector<double> vOtherBefore;
        for (EyeProperty* p : vOthers)
            vOtherBefore.push_back(p->GetReal());
        QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
        QTest::mouseMove(m_pHandle, InWindow(cGrab));
        if (!bHidden)
            ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
        else
            QTest::qWait(50);
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
        EXPECT_EQ(rTools.IsDragging(), !bHidden);
        for (int i = 1; i <= 4; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cGrab + cAlong * i));
            QTest::qWait(20);
        }
        const double dChange = pFirstValue->GetReal() - dFirst;
        if (!bHidden)
        {
            EXPECT_EQ(rTools.GetStatusText().rfind(strLabel + " (offset): ", 0), 0u)
                << rTools.GetStatusText();
            EXPECT_NE(dChange, 0.0);
        }
        else
            EXPECT_EQ(dChange, 0.0);
        for (size_t i = 0; i < vOthers.size(); ++i)
            EXPECT_NEAR(vOthers[i]->GetReal() - vOtherBefore[i], dChange, 1e-5) << "limb " << i << " alike";
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab + cAlong * 4));
        ASSERT_TRUE(WaitForTree(rModel));
    }
    QTest::keyClick(m_pView, Qt::Key_A);
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text(), "Undo node manipulation");
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore) << "one undo step gives every limb back";
}

// With the model's choice to compute everything after a handle drag, the drag's end also makes every
// generator's list of visible nodes afresh (a node hidden since the list was made leaves it); without
// that choice the release leaves the lists to the next compute.
TEST_F(ViewportManipulationUserTest, TheEndOfAHandleDragMakesTheVisibleListsAfreshWhenTheModelAsks)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    ASSERT_NO_FATAL_FAILURE(GrowBranchesOnTheTrunk());
    CNode* pBranch = BranchOnTheTrunk();
    ASSERT_NE(pBranch, nullptr);
    CGenerator* pGenerator = pBranch->GetGenerator();
    auto Listed = [&]
    {
        const std::vector<CNode*>& v = pGenerator->GetVisibleNodes();
        return std::find(v.begin(), v.begin() + pGenerator->GetVisibleNodeCount(), pBranch) !=
               v.begin() + pGenerator->GetVisibleNodeCount();
    };
    for (const bool bRecompute : {false, true})
    {
        SCOPED_TRACE(bRecompute ? "recompute" : "only what changed");
        rModel.m_bRecomputeOnNodeManipulation = bRecompute;
        ASSERT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        QPoint cGrab, cAlong;
        const int32_t nRecord = FindRingDial(cGrab, cAlong, m_pTrunk);
        ASSERT_GE(nRecord, 0);
        // A busy machine may rebuild the handles between the hover and the press: the press is tried
        // again then.
        for (int nTry = 0; nTry < 3 && !rTools.IsDragging(); ++nTry)
        {
            QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
            QTest::mouseMove(m_pHandle, InWindow(cGrab));
            ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 20000));
            QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
            if (!rTools.IsDragging())
                QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
        }
        ASSERT_TRUE(rTools.IsDragging());
        // The branch is hidden behind the lists' back.
        pBranch->SetHiddenOwnState(true);
        ASSERT_TRUE(Listed());
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
        EXPECT_FALSE(rTools.IsDragging());
        EXPECT_EQ(Listed(), !bRecompute);
        pBranch->SetHiddenOwnState(false);
        pGenerator->CollectVisibleNodes();
        rModel.MarkAllDirty();
    }
    rModel.m_bRecomputeOnNodeManipulation = false;
    ASSERT_TRUE(WaitForTree(rModel));
}

// The real mouse with another button than the left one on a node handle: a middle button drag changes
// nothing (a right press opens the view's menu, which its own tests follow).
TEST_F(ViewportManipulationUserTest, OnlyTheLeftButtonOfTheRealMouseDragsANodeHandle)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectTheTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    for (const Qt::MouseButton eButton : {Qt::MiddleButton})
    {
        SCOPED_TRACE("middle");
        ASSERT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        QPoint cGrab, cAlong;
        const int32_t nRecord = FindRingDial(cGrab, cAlong, m_pTrunk);
        ASSERT_GE(nRecord, 0);
        EyeProperty* pProperty = m_pTree->GetNodeManipulators()->GetRecord(size_t(nRecord)).m_pProperty;
        const double dBefore = pProperty->GetReal();
        QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
        QTest::mouseMove(m_pHandle, InWindow(cGrab));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000));
        QTest::mousePress(m_pHandle, eButton, Qt::NoModifier, InWindow(cGrab));
        for (int i = 1; i <= 4; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cGrab + cAlong * i));
            QTest::qWait(20);
        }
        EXPECT_EQ(pProperty->GetReal(), dBefore);
        QTest::mouseRelease(m_pHandle, eButton, Qt::NoModifier, InWindow(cGrab + cAlong * 4));
        EXPECT_EQ(pProperty->GetReal(), dBefore);
        EXPECT_FALSE(rTools.IsDragging());
    }
}
