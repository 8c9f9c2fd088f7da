// The freehand tools in the real main window, used the way a user does: hold Space, press on the
// trunk of the sapling and drag, and a hand-drawn branch generator appears with one branch along the
// stroke; bend the trunk by dragging the bend gizmo's ring. One Ctrl+Z takes either away again. With
// GROVIX_SCREENSHOT_DIR set, the view is saved as PNG pictures.
#include "SaplingViewFixture.h"

#include "eye/ViewState.h"
#include "model/geometry/RayCast.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemWidget.h"
#include "render/EditHelper.h"
#include "render/EditTools.h"
#include "render/TransformManipulator.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/VertexWords.h"

#include <GL/glu.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <array>
#include <cmath>

class FreehandToolsUserTest : public CSaplingViewFixture
{
  protected:
    FreehandToolsUserTest() { m_cWindowSize = QSize(1100, 800); }

    // The generators marked hand drawn.
    std::vector<CGenerator*> HandDrawnGenerators()
    {
        std::vector<CGenerator*> v;
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
            if (pGenerator->m_bHandDrawn)
                v.push_back(pGenerator);
        return v;
    }

    // Holds Space, presses on the trunk and drags nSteps of the stroke to the right and up; the
    // release is left to the caller. Answers the point pressed.
    // Space alone chooses freehand editing; the freehand pane's "Hand Draw" button the tool that
    // draws strokes.
    void ChooseTheHandDrawTool() { ChooseTool("m_pHandDraw", CEditTools::eHandDraw); }

    void ChooseTool(const char* szButton, uint32_t uiTool)
    {
        QTest::keyClick(m_pView, Qt::Key_Space);
        CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetEditMode() == 2; }, 2000));
        QToolButton* pButton = m_pWindow->findChild<QToolButton*>(szButton);
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pButton->isVisible(); }, 3000)) << "the freehand pane shows";
        QTest::mouseClick(pButton, Qt::LeftButton);
        EXPECT_EQ(rTools.GetFreehandTool(), uiTool);
        EXPECT_TRUE(pButton->isChecked());
    }

    QPoint BeginStrokeOnTheTrunk(int nSteps)
    {
        const EyeBounds b = m_pTrunk->GetBoundingBox();
        const QPoint cStart =
            ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.35f * b.GetSize().z));
        QTest::mouseMove(m_pHandle, InWindow(cStart));
        m_pView->grabFramebuffer();
        QTest::keyPress(m_pView, Qt::Key_Space);
        EXPECT_TRUE(m_pWindow->IsSpaceDown());
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cStart));
        // The press is picked in the next frame, which turns the stroke into a drawn node.
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        (void)QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return rModel.m_pDrawnNode != nullptr;
            },
            5000);
        for (int i = 1; i <= nSteps; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cStart + QPoint(12 * i, -6 * i)));
            QTest::qWait(15);
        }
        m_pView->grabFramebuffer();
        return cStart;
    }

    // Node editing, a click on the trunk (the edit node then), Space for freehand editing: the bend
    // tool works on the trunk. rTrunk gets the point clicked.
    void EnterTheBendToolOnTheTrunk(QPoint& rTrunk)
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
        m_pTree->SlotNodeEdit();
        QTest::qWait(100);
        const EyeBounds b = m_pTrunk->GetBoundingBox();
        const QPoint cTrunk =
            ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.3f * b.GetSize().z));
        (void)ClickInView(cTrunk, [&] { return rModel.GetEditNode() == m_pTrunk; });
        ASSERT_EQ(rModel.GetEditNode(), m_pTrunk) << "the click made the trunk the edit node";
        QTest::keyClick(m_pView, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetEditMode() == 2; }, 2000));
        ASSERT_EQ(rTools.GetFreehandTool(), uint32_t(CEditTools::eBend));
        EXPECT_EQ(rTools.GetBendIndexText(), "No bends");
        rTrunk = cTrunk;
    }

    // With Space held, a press at cAt with eButton, a short drag up and the release: one paint press.
    void PaintPressWithSpace(const QPoint& cAt, Qt::MouseButton eButton)
    {
        QTest::keyPress(m_pView, Qt::Key_Space);
        QTest::mouseMove(m_pHandle, InWindow(cAt));
        m_pView->grabFramebuffer();
        QTest::mousePress(m_pHandle, eButton, Qt::NoModifier, InWindow(cAt));
        for (int i = 1; i <= 4; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cAt + QPoint(0, -3 * i)));
            QTest::qWait(15);
        }
        QTest::mouseRelease(m_pHandle, eButton, Qt::NoModifier, InWindow(cAt + QPoint(0, -12)));
        QTest::keyRelease(m_pView, Qt::Key_Space);
    }

    void ExpectAClickReusing(const char* szSample, const std::function<CGenerator*()>& fnPrepare);

    // The idle pass of the program: it ends the open undo step.
    void CloseStep()
    {
        m_pWindow->OnIdle();
        m_pTree->FlushPendingUndo();
    }

    // A point on the trunk's axis at a height between its foot (0) and its top (1), in widget pixels.
    QPoint TrunkPoint(float fHeight)
    {
        const EyeBounds b = m_pTrunk->GetBoundingBox();
        return ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + fHeight * b.GetSize().z));
    }

    // The first generator under the trunk's that fnTake takes, null when none.
    CGenerator* TrunkChild(const std::function<bool(CGenerator*)>& fnTake)
    {
        std::vector<CGenerator*> vChildren;
        m_pTree->m_cTreeModel.GetChildren(m_pTrunkGenerator, vChildren);
        for (CGenerator* pChild : vChildren)
            if (fnTake(pChild))
                return pChild;
        return nullptr;
    }

    // Of the settled tree: every generator's name, click-place list and node count, and the trunk's
    // click spots.
    std::vector<std::string> ClickPlaceState()
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        EXPECT_TRUE(WaitForTree(rModel));
        std::vector<std::string> v;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            v.push_back(pGenerator->GetName() + " list " +
                        std::to_string(pGenerator->FindProperty("Generation:Shared:Click place")->GetInt()) +
                        ", " + std::to_string(pGenerator->GetNodeCount()) + " nodes");
        const SFreeHandData* pHand = m_pTrunk->m_pFreeHand;
        v.push_back(std::to_string(pHand != nullptr ? pHand->m_vClickSpots.size() : size_t(0)) +
                    " trunk spots");
        return v;
    }
};

TEST_F(FreehandToolsUserTest, AStrokeOnTheTrunkDrawsABranchAndOneUndoRemovesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    Shot("hand-1-opened");
    const size_t nGenerators = rModel.m_vGenerators.size();
    const auto vBefore = CollectTreePositions(rModel);
    ASSERT_TRUE(HandDrawnGenerators().empty());
    ASSERT_NO_FATAL_FAILURE(ChooseTheHandDrawTool());

    const QPoint cStart = BeginStrokeOnTheTrunk(12);
    ASSERT_NE(rModel.m_pDrawnNode, nullptr)
        << "the press on the trunk began a drawn node; stroke " << rSystem.m_bStrokeInProgress << " target "
        << rSystem.m_pStrokeTargetNode << " pick " << rSystem.m_nPickRequest << " space navigation "
        << rSystem.IsSpaceNavigation() << " mode " << rSystem.GetEditTools()->GetEditMode() << " picked "
        << rSystem.m_pPickedNode << " generators " << rModel.m_vGenerators.size();
    CNode* pDrawn = rModel.m_pDrawnNode;
    EXPECT_EQ(pDrawn->GetParentNode(), m_pTrunk);
    EXPECT_TRUE(rSystem.m_bStrokeInProgress);
    EXPECT_EQ(rSystem.m_pFreehandTargetNode, pDrawn);
    EXPECT_GT(rSystem.m_vStrokePoints.size(), 4u) << "the moves added stroke points";
    EXPECT_EQ(rSystem.GetEditTools()->GetEditMode(), 2) << "drawing switches to freehand editing";
    Shot("hand-2-drawing");

    const QPoint cEnd = cStart + QPoint(12 * 12, -6 * 12);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cEnd));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    EXPECT_FALSE(rSystem.m_bStrokeInProgress);
    EXPECT_EQ(rSystem.m_pFreehandTargetNode, nullptr);
    EXPECT_EQ(rModel.m_pDrawnNode, nullptr) << "the release ends the stroke";

    // One new generator, hand drawn, under the trunk's, holding the drawn branch.
    ASSERT_EQ(rModel.m_vGenerators.size(), nGenerators + 1);
    const std::vector<CGenerator*> vHand = HandDrawnGenerators();
    ASSERT_EQ(vHand.size(), 1u);
    CGenerator* pHand = vHand.front();
    EXPECT_EQ(pHand->GetName(), "Branches");
    EXPECT_TRUE(pHand->m_bHandDrawnTarget);
    EXPECT_EQ(pHand->GetLevel(), m_pTrunk->GetGenerator()->GetLevel() + 1);
    ASSERT_EQ(pHand->GetNodeCount(), 1u);
    EXPECT_EQ(pHand->GetNodes().front(), pDrawn);

    // The branch grows along the stroke: its far end lies toward where the mouse went.
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    const EyeBounds cBranch = pDrawn->GetBoundingBox();
    ASSERT_TRUE(cBranch.IsValid()) << "the drawn branch has geometry";
    const QPoint cCenter = ToWidget(cBranch.GetCenter());
    EXPECT_GT(cCenter.x(), cStart.x() + 20) << "the branch reaches right, as the stroke did";
    EXPECT_LT(cCenter.y(), cStart.y()) << "and upward";
    EXPECT_NE(CollectTreePositions(rModel), vBefore);
    Shot("hand-3-drawn");

    // One Ctrl+Z: the tree as it was.
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators);
    EXPECT_TRUE(HandDrawnGenerators().empty());
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    Shot("hand-4-undone");
}

// A stroke's seeds come from the model, not the clock: the same stroke drawn again, after undo and a
// pause of over a second, grows a branch with the same seed, and so the same branch.
TEST_F(FreehandToolsUserTest, TheSameStrokeAgainGivesTheSameSeeds)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    const size_t nSteps = m_pTree->m_vUndo.size();
    ASSERT_NO_FATAL_FAILURE(ChooseTheHandDrawTool());
    uint32_t auiSeeds[2] = {0, 0};
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        const QPoint cStart = BeginStrokeOnTheTrunk(8);
        ASSERT_NE(rModel.m_pDrawnNode, nullptr) << "round " << nRound;
        auiSeeds[nRound] = rModel.m_pDrawnNode->m_uiSeedId;
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cStart + QPoint(96, -48)));
        QTest::keyRelease(m_pView, Qt::Key_Space);
        ASSERT_TRUE(WaitForTree(rModel));
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1) << "the stroke is one undo step, round " << nRound;
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(rModel));
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps) << "round " << nRound;
        EXPECT_TRUE(HandDrawnGenerators().empty());
        // Past the next second before the second stroke, so a clock-drawn seed would differ.
        if (nRound == 0)
            QTest::qWait(1100);
    }
    EXPECT_NE(auiSeeds[0], 0u);
    EXPECT_EQ(auiSeeds[0], auiSeeds[1]);
}

// The view loses the focus while the stroke is drawn and the release goes elsewhere: the stroke ends
// there with the branch drawn so far, and later moves of the mouse add nothing.
TEST_F(FreehandToolsUserTest, AStrokeWhoseReleaseNeverArrivesEndsCleanly)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    ASSERT_NO_FATAL_FAILURE(ChooseTheHandDrawTool());
    const QPoint cStart = BeginStrokeOnTheTrunk(6);
    ASSERT_NE(rModel.m_pDrawnNode, nullptr);
    CNode* pDrawn = rModel.m_pDrawnNode;

    QFocusEvent cFocusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(m_pView, &cFocusOut);
    EXPECT_FALSE(rSystem.m_bStrokeInProgress);
    EXPECT_EQ(rSystem.m_pFreehandTargetNode, nullptr);
    EXPECT_EQ(rSystem.m_pStrokeTargetNode, nullptr);
    EXPECT_EQ(rModel.m_pDrawnNode, nullptr);
    const std::vector<CGenerator*> vHand = HandDrawnGenerators();
    ASSERT_EQ(vHand.size(), 1u) << "the branch drawn so far stays, whole";
    ASSERT_EQ(vHand.front()->GetNodeCount(), 1u);
    EXPECT_EQ(vHand.front()->GetNodes().front(), pDrawn);

    const size_t nPoints = rSystem.m_vStrokePoints.size();
    QTest::mouseMove(m_pHandle, InWindow(cStart + QPoint(200, -150)));
    QTest::qWait(50);
    m_pView->grabFramebuffer();
    EXPECT_EQ(rSystem.m_vStrokePoints.size(), nPoints) << "no point after the stroke ended";
    EXPECT_EQ(rModel.m_pDrawnNode, nullptr) << "and no second drawn node";
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cStart + QPoint(200, -150)));
    EXPECT_EQ(HandDrawnGenerators().front()->GetNodeCount(), 1u);
}

// Node editing, a click on the trunk, Space for freehand editing: the bend tool's gizmo shows on the
// trunk. Dragging its ring sideways bends the trunk while the mouse moves; Ctrl+Z straightens it, and
// the gizmo, the bone count and the trunk's edits (none: deleting it would ask nothing) are as before.
TEST_F(FreehandToolsUserTest, DraggingTheBendRingBendsTheTrunkAndUndoStraightensIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));

    // Hovering shows the gizmo; the ring sits on the trunk at the bend end.
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    const uint32_t uiShown = rTools.GetVisibleBendHandles();
    EXPECT_NE(uiShown & CEditTools::eBendRing, 0u);
    EXPECT_NE(uiShown & CEditTools::eBendSlide, 0u);
    EXPECT_NE(uiShown & CEditTools::eBendSize, 0u);
    EXPECT_NEAR(rTools.GetBendStart(), rTools.GetBendEnd() - rTools.GetBendSize(), 1e-5f);
    const EyeVec3 vRingBefore = rTools.GetBendEndPosition();
    const QPoint cRing = ToWidget(rTools.GetBendEndPosition());
    QTest::mouseMove(m_pHandle, InWindow(cRing));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendRing; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), "Drag to bend, Space+Drag to stretch");
    m_pView->grabFramebuffer();
    Shot("bend-1-gizmo");

    const auto vBefore = CollectTreePositions(rModel);
    const EyeBounds cBefore = m_pTrunk->GetBoundingBox();
    const int32_t nBonesBefore = rModel.m_sModelStatistics.m_nBones;
    // The overlay counts the selected trunk's polygons (the node being edited is the selection).
    const auto SelectedBranchPolygons = [&]
    {
        m_pView->grabFramebuffer();
        const int32_t* n = rModel.m_sSelectionStatistics.m_anPrimitives;
        return rModel.m_nSelectedNodes > 0 ? (long long)n[0] + n[1] : -1;
    };
    const long long nSelectedBefore = SelectedBranchPolygons();
    EXPECT_GT(nSelectedBefore, 0);
    // Entering the bend tool made nothing the user could lose: deleting the trunk asks nothing.
    EXPECT_EQ(rModel.CountNodeEditLosses({m_pTrunk->GetGenerator()}, true), 0);
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing));
    for (int i = 1; i <= 10; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cRing + QPoint(8 * i, 0)));
        QTest::qWait(20);
    }
    EXPECT_TRUE(rTools.IsBendDragging());
    m_pView->grabFramebuffer();
    EXPECT_EQ(m_pTrunk->GetBendCount(), 1) << "the drag made one bend";
    Shot("bend-2-dragging");
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing + QPoint(80, 0)));
    EXPECT_FALSE(rTools.IsBendDragging());
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    EXPECT_EQ(rTools.GetBendIndexText(), "Bend: 1 of 1");
    const EyeBounds cAfter = m_pTrunk->GetBoundingBox();
    EXPECT_GT(cAfter.GetSize().x + cAfter.GetSize().y, cBefore.GetSize().x + cBefore.GetSize().y + 0.05f)
        << "the bent trunk leans out sideways";
    EXPECT_NE(CollectTreePositions(rModel), vBefore);
    Shot("bend-3-bent");
    EXPECT_EQ(rModel.CountNodeEditLosses({m_pTrunk->GetGenerator()}, true), 1) << "the bend is an edit";

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    // The gizmo follows the straightened trunk, the trunk's bones are counted as before.
    m_pView->grabFramebuffer();
    EXPECT_LT((rTools.GetBendEndPosition() - vRingBefore).Length(), 1e-3f);
    EXPECT_EQ(rModel.m_sModelStatistics.m_nBones, nBonesBefore);
    EXPECT_EQ(SelectedBranchPolygons(), nSelectedBefore) << "the straightened trunk counted once";
    EXPECT_EQ(rModel.CountNodeEditLosses({m_pTrunk->GetGenerator()}, true), 0);

    Shot("bend-4-undone");
}

// The trunk's generator selected in generator editing, the overlay counts the trunk's polygons. The user
// edits the trunk's node (node editing, a click on the trunk, Space for the bend tool, a bend dragged and
// taken back with Ctrl+Z) and goes back to generator editing: the overlay counts the trunk once again, not
// the generator's batch and the node last edited on top of it (it did so after a bend and its undo, until the
// next click).
TEST_F(FreehandToolsUserTest, BackInGeneratorEditingTheOverlayCountsTheTrunkOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    // The overlay's counts of the selection, as drawn once the idle passes have handled the selection
    // and the outline is rebuilt.
    const auto Selected = [&]
    {
        QTest::qWait(100);
        EXPECT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return !rModel.m_bOutlineDirty;
            },
            2000));
        const SModelStatistics& r = rModel.m_sSelectionStatistics;
        return std::array<long long, 2>{(long long)r.m_anPrimitives[0] + r.m_anPrimitives[1], r.m_nBones};
    };
    m_pTree->SlotGeneratorEdit();
    rModel.SetAllSelected(false, true);
    m_pTrunkGenerator->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    const std::array<long long, 2> aBefore = Selected();
    ASSERT_GT(aBefore[0], 0);

    rModel.SetAllSelected(false, true);
    m_pWindow->SelectionChanged(false);
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    EXPECT_EQ(rModel.GetEditNode(), m_pTrunk);

    // A bend dragged on the trunk's ring, then Ctrl+Z.
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    const QPoint cRing = ToWidget(rTools.GetBendEndPosition());
    QTest::mouseMove(m_pHandle, InWindow(cRing));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendRing; }, 2000));
    m_pView->grabFramebuffer();
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing));
    for (int i = 1; i <= 10; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cRing + QPoint(8 * i, 0)));
        QTest::qWait(20);
    }
    EXPECT_TRUE(rTools.IsBendDragging());
    m_pView->grabFramebuffer();
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing + QPoint(80, 0)));
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_EQ(m_pTrunk->GetBendCount(), 1) << "the drag made one bend";
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(m_pTrunk->GetBendCount(), 0) << "Ctrl+Z took the bend away";

    QTest::keyClick(m_pView, Qt::Key_Space);
    m_pTree->SlotGeneratorEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rModel.m_nSelectedGenerators == 1; }, 2000));
    EXPECT_EQ(rModel.m_nSelectedNodes, 0);
    EXPECT_EQ(Selected(), aBefore) << "branch polygons and bones of the selection";
}

// With the trunk's generator selected in generator editing, the user goes to node editing, clicks the
// trunk and presses Space for the bend tool. The ring, once hovered, stays hovered through the idle
// passes that handle the new selection, and a press on it without a further move starts a bend, also
// when that press is what brings the keyboard focus back to the view (the view then took the pointer's
// position from the system cursor, which need not be where the press is, and lost the ring).
TEST_F(FreehandToolsUserTest, FromASelectedGeneratorTheHoveredBendRingTakesThePress)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    m_pTree->SlotGeneratorEdit();
    rModel.SetAllSelected(false, true);
    m_pTrunkGenerator->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    QTest::qWait(100);
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));

    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(5, 5)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    const QPoint cRing = ToWidget(rTools.GetBendEndPosition());
    QTest::mouseMove(m_pHandle, InWindow(cRing));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendRing; }, 2000));
    // The idle passes run with the mouse still.
    for (int i = 0; i < 5; ++i)
    {
        m_pWindow->OnIdle();
        QTest::qWait(20);
        m_pView->grabFramebuffer();
    }
    EXPECT_EQ(rTools.GetHoveredBendHandle(), uint32_t(CEditTools::eBendRing)) << "the ring is still hovered";
    EXPECT_TRUE(rTools.HasCurrentBend());
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing));
    EXPECT_TRUE(rTools.IsBendDragging()) << "the press on the ring starts a bend";
    for (int i = 1; i <= 10; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cRing + QPoint(8 * i, 0)));
        QTest::qWait(20);
    }
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cRing + QPoint(80, 0)));
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(m_pTrunk->GetBendCount(), 1) << "the drag made one bend";
}

// The "Click Place" tool: Space and a click on the trunk place a branch there. The first click makes
// the click-place generator under the trunk's generator, a second click adds a second branch to it,
// and Ctrl+Z takes the second one back.
TEST_F(FreehandToolsUserTest, ClickPlacingOnTheTrunkGrowsABranchAtEachClick)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ASSERT_NO_FATAL_FAILURE(ChooseTool("m_pClickPlacement", CEditTools::eClickPlace));
    const size_t nGenerators = rModel.m_vGenerators.size();
    const EyeBounds b = m_pTrunk->GetBoundingBox();
    auto ClickAt = [&](float fHeight)
    {
        SpaceStrokeInView(
            ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + fHeight * b.GetSize().z)));
        EXPECT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
    };
    auto Placer = [&]() -> CGenerator*
    {
        std::vector<CGenerator*> vChildren;
        rModel.GetChildren(m_pTrunk->GetGenerator(), vChildren);
        for (CGenerator* pChild : vChildren)
            if (pChild->GetName() == "Click placed")
                return pChild;
        return nullptr;
    };

    ClickAt(0.3f);
    ASSERT_EQ(rModel.m_vGenerators.size(), nGenerators + 1);
    CGenerator* pPlacer = Placer();
    ASSERT_NE(pPlacer, nullptr) << "the click-place generator hangs under the trunk's";
    EXPECT_EQ(pPlacer->GetClickPlace(), 1);
    EXPECT_EQ(pPlacer->GetNodeCount(), 1u) << "one branch where the click was";
    Shot("click-1-placed");

    ClickAt(0.6f);
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators + 1) << "the second click reuses the generator";
    EXPECT_EQ(pPlacer->GetNodeCount(), 2u);
    Shot("click-2-placed");

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    pPlacer = Placer();
    ASSERT_NE(pPlacer, nullptr);
    EXPECT_EQ(pPlacer->GetNodeCount(), 1u) << "undo takes the second branch back";
}

// Two clicks of the "Click Place" tool on the trunk, each one undo step: the first brings the
// click-place generator, the second a second branch. Undo takes them back one at a time, down to the
// tree without the generator, and redo gives each again.
TEST_F(FreehandToolsUserTest, UndoAndRedoOfClickPlacingGiveEachClickBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ASSERT_NO_FATAL_FAILURE(ChooseTool("m_pClickPlacement", CEditTools::eClickPlace));
    const EyeBounds b = m_pTrunk->GetBoundingBox();
    auto Steps = [&]
    {
        m_pWindow->OnIdle();
        m_pTree->FlushPendingUndo();
        return m_pTree->m_vUndo.size();
    };
    // Generators, and the nodes of the click-place generators.
    auto State = [&]
    {
        EXPECT_TRUE(WaitForTree(rModel));
        size_t nPlaced = 0;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetName() == "Click placed")
                nPlaced += pGenerator->GetNodeCount();
        return std::make_pair(rModel.m_vGenerators.size(), nPlaced);
    };
    std::vector<std::pair<size_t, size_t>> vStates = {State()};
    for (const float fHeight : {0.3f, 0.6f})
    {
        SCOPED_TRACE(fHeight);
        const size_t nSteps = Steps();
        SpaceStrokeInView(
            ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + fHeight * b.GetSize().z)));
        vStates.push_back(State());
        EXPECT_EQ(Steps(), nSteps + 1) << "a click is one step";
        EXPECT_EQ(vStates.back().second, vStates.size() - 1) << "each click places one branch";
    }
    ASSERT_EQ(vStates[1].first, vStates[0].first + 1) << "the first click brings the generator";
    for (int i = 1; i >= 0; --i)
    {
        m_pWindow->SlotUndo();
        EXPECT_EQ(State(), vStates[size_t(i)]) << "undo back to " << i << " clicks";
    }
    for (size_t i = 1; i <= 2; ++i)
    {
        m_pWindow->SlotRedo();
        EXPECT_EQ(State(), vStates[i]) << "redo to " << i << " clicks";
    }
}

// A click that places into a generator already under the clicked one, instead of bringing a new one,
// is one undo step with that generator in it: undo gives back the tree of before the click, redo the
// tree after it. fnPrepare readies the generator the click reuses and answers it.
void FreehandToolsUserTest::ExpectAClickReusing(const char* szSample,
                                                const std::function<CGenerator*()>& fnPrepare)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithItsTrunk(szSample));
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CGenerator* pReused = fnPrepare();
    ASSERT_NE(pReused, nullptr);
    CloseStep();
    const size_t nGenerators = rModel.m_vGenerators.size();
    const size_t nSteps = m_pTree->m_vUndo.size();
    const std::vector<std::string> vBefore = ClickPlaceState();
    // The click goes where the trunk shows: how the window's docks share its width moves the camera,
    // and a branch or a leaf in front of one height of the trunk takes the click instead (a click on
    // them places nothing and records no step).
    std::vector<std::string> vAfter = vBefore;
    for (const float fHeight : {0.6f, 0.5f, 0.7f, 0.4f, 0.8f, 0.3f})
    {
        SpaceStrokeInView(TrunkPoint(fHeight));
        vAfter = ClickPlaceState();
        CloseStep();
        if (m_pTree->m_vUndo.size() != nSteps)
            break;
    }
    ASSERT_EQ(m_pTree->m_vUndo.size(), nSteps + 1) << "the click is one step";
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators) << "the click brings no generator";
    EXPECT_GT(pReused->FindProperty("Generation:Shared:Click place")->GetInt(), 0) << "it takes a list";
    ASSERT_NE(vAfter, vBefore);
    m_pWindow->SlotUndo();
    EXPECT_EQ(ClickPlaceState(), vBefore) << "undo";
    m_pWindow->SlotRedo();
    EXPECT_EQ(ClickPlaceState(), vAfter) << "redo";
}

// The click-place generator a former click brought, set "Ready" by the user: it holds no node until a
// click gives it a list again.
TEST_F(FreehandToolsUserTest, AClickPlacingIntoAReadyGeneratorUndoesAndRedoesIt)
{
    ExpectAClickReusing("Sapling.gxm",
                        [&]() -> CGenerator*
                        {
                            CTreeModel& rModel = m_pTree->m_cTreeModel;
                            ChooseTool("m_pClickPlacement", CEditTools::eClickPlace);
                            SpaceStrokeInView(TrunkPoint(0.3f));
                            EXPECT_TRUE(WaitForTree(rModel));
                            CGenerator* pPlacer =
                                TrunkChild([](CGenerator* p) { return p->GetName() == "Click placed"; });
                            if (pPlacer == nullptr)
                                return nullptr;
                            EXPECT_EQ(pPlacer->GetNodeCount(), 1u);
                            g_pSysApp->AddUndo(pPlacer, "Click place", false);
                            pPlacer->FindProperty("Generation:Shared:Click place")->SetInt(-3);
                            pPlacer->InvalidateAllNodes();
                            rModel.SetNeedsCompute();
                            g_pSysApp->RequestUpdate(1);
                            EXPECT_TRUE(WaitForTree(rModel));
                            EXPECT_EQ(pPlacer->GetNodeCount(), 0u) << "a Ready generator holds no node";
                            return pPlacer;
                        });
}

// The edit node's generator grows on the trunk: a click on the trunk gives it the first free list.
TEST_F(FreehandToolsUserTest, AClickPlacingIntoTheEditNodesGeneratorUndoesAndRedoesIt)
{
    ExpectAClickReusing(
        "Broadleaf.gxm",
        [&]() -> CGenerator*
        {
            CTreeModel& rModel = m_pTree->m_cTreeModel;
            CGenerator* pBranches = TrunkChild(
                [](CGenerator* p)
                {
                    return p->GetNodeCount() > 0 && p->GetTemplateNode() != nullptr &&
                           p->GetTemplateNode()->SupportsClickPlace(1);
                });
            if (pBranches == nullptr)
                return nullptr;
            // Node editing, a click on one of the branches: the edit node.
            m_pTree->SlotNodeEdit();
            QTest::qWait(100);
            for (CNode* pNode : pBranches->GetNodes())
            {
                const EyeBounds bNode = pNode->GetBoundingBox();
                if (bNode.IsValid() &&
                    ClickInView(ToWidget(bNode.GetCenter()), [&] { return rModel.GetEditNode() == pNode; }))
                    break;
            }
            if (rModel.GetEditNode() == nullptr || rModel.GetEditNode()->GetGenerator() != pBranches)
                return nullptr;
            ChooseTool("m_pClickPlacement", CEditTools::eClickPlace);
            return pBranches;
        });
}

// The bend region slid along the trunk by its slide handle keeps its width and stops at the base and
// at the tip.
TEST_F(FreehandToolsUserTest, TheBendRegionSlidesAlongTheTrunkAndStopsAtItsEnds)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    // "]" five times: a region of 0.3.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(m_pView, Qt::Key_BracketRight);
    ASSERT_NEAR(rTools.GetBendSize(), 0.30f, 1e-4f);
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(3, 3)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000));
    ASSERT_NEAR(rTools.GetBendEnd() - rTools.GetBendStart(), 0.30f, 1e-4f);

    // The middle of the region, on the trunk's spine.
    EyeVec3 vMiddle;
    ASSERT_TRUE(m_pTrunk->FindSpineAt(0.5f * (rTools.GetBendStart() + rTools.GetBendEnd()), vMiddle, 0));
    const QPoint cMiddle = ToWidget(vMiddle);
    QTest::mouseMove(m_pHandle, InWindow(cMiddle));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eBendSlide; }, 2000));

    EyeVec3 vBase, vTip;
    ASSERT_TRUE(m_pTrunk->FindSpineAt(0.0f, vBase, 0));
    ASSERT_TRUE(m_pTrunk->FindSpineAt(1.0f, vTip, 0));
    const QPoint cBelow = ToWidget(vBase) + QPoint(0, 40), cAbove = ToWidget(vTip) - QPoint(0, 40);
    struct SCase
    {
        const char* szWhere;
        QPoint cTo;
        float fStart, fEnd;
    };
    const SCase aCases[] = {{"past the base", cBelow, 0.0f, 0.3f}, {"past the tip", cAbove, 0.7f, 1.0f}};
    QPoint cFrom = cMiddle;
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom));
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhere);
        for (int i = 1; i <= 10; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cFrom + (c.cTo - cFrom) * i / 10));
            QTest::qWait(10);
        }
        cFrom = c.cTo;
        EXPECT_NEAR(rTools.GetBendStart(), c.fStart, 1e-4f);
        EXPECT_NEAR(rTools.GetBendEnd(), c.fEnd, 1e-4f);
    }
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom));
    EXPECT_FALSE(rTools.IsBendDragging());
    EXPECT_EQ(m_pTrunk->GetBendCount(), 0) << "sliding the region bends nothing";
}

// A branch drawn by hand on the trunk, then clicked in node editing: the move handle stands where
// it meets the trunk. Dragging the handle up the trunk moves the branch up; Ctrl+Z puts it back.
TEST_F(FreehandToolsUserTest, TheMoveHandleSlidesABranchAlongItsParent)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    ASSERT_NO_FATAL_FAILURE(ChooseTheHandDrawTool());
    const QPoint cStart = BeginStrokeOnTheTrunk(10);
    CNode* pBranch = rModel.m_pDrawnNode;
    ASSERT_NE(pBranch, nullptr);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cStart + QPoint(120, -60)));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    ASSERT_TRUE(WaitForTree(rModel));

    m_pTree->SlotNodeEdit();
    QTest::qWait(100);
    m_pView->grabFramebuffer();
    const QPoint cBranch = ToWidget(pBranch->GetBoundingBox().GetCenter());
    (void)ClickInView(cBranch, [&] { return rModel.GetEditNode() == pBranch; });
    ASSERT_EQ(rModel.GetEditNode(), pBranch);
    QTest::mouseMove(m_pHandle, InWindow(cBranch + QPoint(2, 2)));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(rTools.IsMoveHandleVisible());
    const EyeVec3 vBefore = pBranch->GetStartPosition();
    EXPECT_NEAR((rTools.GetMoveHandlePosition() - vBefore).Length(), 0.0f, 1e-4f);
    const QPoint cHandle = ToWidget(rTools.GetMoveHandlePosition());
    QTest::mouseMove(m_pHandle, InWindow(cHandle));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eMoveHandle; }, 2000));
    EXPECT_EQ(rTools.GetHoverTipText(), "Drag to move/rotate");
    Shot("move-1-hovered");

    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cHandle));
    for (int i = 1; i <= 10; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cHandle + QPoint(0, -6 * i)));
        QTest::qWait(15);
    }
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cHandle + QPoint(0, -60)));
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    EXPECT_GT(pBranch->GetCommonEditFloat(CNode::eEditPosition), 0.02f) << "the branch moved toward the tip";
    EXPECT_GT(pBranch->GetStartPosition().z, vBefore.z + 0.1f);
    Shot("move-2-moved");

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NEAR(pBranch->GetCommonEditFloat(CNode::eEditPosition), 0.0f, 1e-6f);
}

namespace
{
// The cell-by-cell change of a paint layer between two copies (the missing cells of an empty layer
// count as 0).
std::pair<float, float> ChangeRange(const std::vector<float>& vBefore, const std::vector<float>& vAfter)
{
    float fLow = 0.0f, fHigh = 0.0f;
    for (size_t i = 0; i < vAfter.size(); ++i)
    {
        const float d = vAfter[i] - (i < vBefore.size() ? vBefore[i] : 0.0f);
        fLow = std::min(fLow, d);
        fHigh = std::max(fHigh, d);
    }
    return {fLow, fHigh};
}
} // namespace

// The paint tool on the trunk: with Space held the brush sits on the bark under the mouse; a press
// paints one dab of 0.025 x the strength into the displacement layer (the right button takes it
// away), a drag paints a stroke that shows while the mouse moves, and each press is one undo step.
TEST_F(FreehandToolsUserTest, PaintingTheTrunkAddsDisplacementAndEachStrokeIsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    QToolButton* pPaint = m_pWindow->findChild<QToolButton*>("m_pPaintDisplacement");
    ASSERT_NE(pPaint, nullptr);
    QTest::mouseClick(pPaint, Qt::LeftButton);
    ASSERT_EQ(rTools.GetFreehandTool(), uint32_t(CEditTools::ePaint));
    rTools.SetBrushStrength(0.4f);
    const auto vBefore = CollectTreePositions(rModel);

    // Space and a move: the brush lands on the trunk where the mouse points.
    QTest::keyPress(m_pView, Qt::Key_Space);
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(1, 0)));
    QTest::mouseMove(m_pHandle, InWindow(cTrunk));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.IsBrushOnSurface(); }, 2000));
    const QPoint cBrush = ToWidget(rTools.GetBrushPosition());
    EXPECT_LE((cBrush - cTrunk).manhattanLength(), 4) << "the brush sits under the mouse";
    EXPECT_GT(rTools.GetBrushRadius(), 0.0f) << "it takes the trunk's radius there";
    Shot("paint-1-brush");

    auto Layer = [&]() -> std::vector<float>
    {
        return m_pTrunk->m_pFreeHand != nullptr
                   ? m_pTrunk->m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement].m_vData
                   : std::vector<float>();
    };
    auto Dab = [&](Qt::MouseButton eButton)
    {
        QTest::mousePress(m_pHandle, eButton, Qt::NoModifier, InWindow(cTrunk));
        QTest::mouseRelease(m_pHandle, eButton, Qt::NoModifier, InWindow(cTrunk));
        EXPECT_FALSE(rTools.IsPainting()) << "the release ends the stroke";
        EXPECT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
    };
    const std::vector<float> vEmpty = Layer();
    Dab(Qt::LeftButton);
    const std::vector<float> vLeft = Layer();
    ASSERT_FALSE(vLeft.empty()) << "the dab made the layer";
    auto [fLow, fHigh] = ChangeRange(vEmpty, vLeft);
    EXPECT_NEAR(fHigh, 0.025f * 0.4f, 1e-5f) << "one dab adds 0.025 x the strength at its centre";
    EXPECT_GE(fLow, 0.0f);
    Dab(Qt::RightButton);
    const std::vector<float> vRight = Layer();
    std::tie(fLow, fHigh) = ChangeRange(vLeft, vRight);
    EXPECT_NEAR(fLow, -0.025f * 0.4f, 1e-5f) << "the right button subtracts";
    EXPECT_LE(fHigh, 0.0f);

    // A stroke up the trunk: the bark changes while the button is still held.
    rTools.SetBrushStrength(1.0f);
    const auto vBeforeStroke = CollectTreePositions(rModel);
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTrunk));
    for (int i = 1; i <= 8; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(0, -3 * i)));
        QTest::qWait(20);
    }
    EXPECT_TRUE(rTools.IsPainting());
    EXPECT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    EXPECT_NE(CollectTreePositions(rModel), vBeforeStroke) << "the painted trunk shows during the stroke";
    Shot("paint-2-stroke");
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTrunk + QPoint(0, -24)));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    ASSERT_TRUE(WaitForTree(rModel));

    // One Ctrl+Z per press: the stroke, the subtracting dab, the first dab.
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(Layer(), vRight);
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(Layer(), vLeft);
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
    Shot("paint-3-undone");

    // A stroke whose release never comes (the view loses the focus) ends there: later moves paint nothing.
    QTest::keyPress(m_pView, Qt::Key_Space);
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTrunk));
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(0, -6)));
    ASSERT_TRUE(rTools.IsPainting());
    QFocusEvent cFocusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(m_pView, &cFocusOut);
    EXPECT_FALSE(rTools.IsPainting());
    const std::vector<float> vCut = Layer();
    QTest::keyRelease(m_pView, Qt::Key_Space);
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(0, -20)));
    m_pView->grabFramebuffer();
    EXPECT_EQ(Layer(), vCut) << "no dab after the stroke ended";
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTrunk + QPoint(0, -20)));
}

// Every paint press with Space held is one undo step, also one whose dabs all miss the edit node
// (beside the trunk, with either button): that one paints nothing; a press on the bark paints.
TEST_F(FreehandToolsUserTest, EveryPaintPressIsOneUndoStepAndOnlyOneOnTheBarkPaints)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    ASSERT_NO_FATAL_FAILURE(ChooseTool("m_pPaintDisplacement", CEditTools::ePaint));
    const QPoint cBeside = cTrunk + QPoint(m_pView->width() / 4, 0);
    ASSERT_TRUE(m_pView->rect().contains(cBeside));
    auto Steps = [&]
    {
        m_pWindow->OnIdle();
        m_pTree->FlushPendingUndo();
        return m_pTree->m_vUndo.size();
    };
    auto Painted = [&]
    {
        size_t n = 0;
        if (m_pTrunk->m_pFreeHand != nullptr)
            for (const SPaintLayer& r : m_pTrunk->m_pFreeHand->m_aPaintLayers)
                n += r.m_vData.size();
        return n;
    };
    struct SCase
    {
        const char* m_szWhat;
        Qt::MouseButton m_eButton;
        QPoint m_cAt;
        bool m_bPaints;
    };
    const SCase aCases[] = {{"left, beside the trunk", Qt::LeftButton, cBeside, false},
                            {"right, beside the trunk", Qt::RightButton, cBeside, false},
                            {"left, on the bark", Qt::LeftButton, cTrunk, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        const size_t nSteps = Steps();
        const size_t nPainted = Painted();
        PaintPressWithSpace(c.m_cAt, c.m_eButton);
        ASSERT_TRUE(WaitForTree(rModel));
        EXPECT_EQ(Steps(), nSteps + 1) << "every press is one step";
        EXPECT_EQ(Painted() != nPainted, c.m_bPaints);
    }
}

// Undo and redo of paint strokes give the edit node's five paint layers back exactly, whichever layers
// the stroke painted and whatever else the node's record held: a colour stroke on a bare trunk, a
// second colour stroke over it, and a colour stroke on a trunk that already had displacement painted.
TEST_F(FreehandToolsUserTest, UndoAndRedoOfPaintStrokesGiveEveryPaintLayerBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    ASSERT_NO_FATAL_FAILURE(ChooseTool("m_pPaintDisplacement", CEditTools::ePaint));
    rTools.SetBrushStrength(1.0f);
    using TLayers = std::array<std::vector<float>, SFreeHandData::ePaintLayerCount>;
    auto Layers = [&]
    {
        TLayers a;
        if (m_pTrunk->m_pFreeHand != nullptr)
            for (int i = 0; i < SFreeHandData::ePaintLayerCount; ++i)
                a[size_t(i)] = m_pTrunk->m_pFreeHand->m_aPaintLayers[i].m_vData;
        return a;
    };
    auto Painted = [](const TLayers& a, int nLayer) { return !a[size_t(nLayer)].empty(); };
    auto Stroke = [&](uint32_t uiLayer, int nAcross)
    {
        rTools.SetPaintLayer(uiLayer);
        PaintPressWithSpace(cTrunk + QPoint(nAcross, 0), Qt::LeftButton);
        EXPECT_TRUE(WaitForTree(rModel));
        return Layers();
    };
    auto Undo = [&]
    {
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitForTree(rModel));
        return Layers();
    };
    auto Redo = [&]
    {
        QTest::keyClick(m_pView, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(WaitForTree(rModel));
        return Layers();
    };

    const TLayers aBare = Layers();
    for (int i = 0; i < SFreeHandData::ePaintLayerCount; ++i)
        ASSERT_FALSE(Painted(aBare, i)) << "layer " << i << " is bare before the first stroke";

    // A colour stroke on the bare trunk, undone and redone, then a second one over it.
    const TLayers aFirst = Stroke(CEditTools::eLayerColors, 0);
    for (int i : {SFreeHandData::ePaintRed, SFreeHandData::ePaintGreen, SFreeHandData::ePaintBlue})
        ASSERT_TRUE(Painted(aFirst, i)) << "the colour stroke paints colour layer " << i;
    EXPECT_FALSE(Painted(aFirst, SFreeHandData::ePaintDisplacement));
    EXPECT_TRUE(Undo() == aBare) << "undo of the first colour stroke leaves no layer painted";
    EXPECT_TRUE(Redo() == aFirst) << "redo gives the first colour stroke back";
    const TLayers aSecond = Stroke(CEditTools::eLayerColors, 3);
    ASSERT_FALSE(aSecond == aFirst) << "the second stroke paints";
    EXPECT_TRUE(Undo() == aFirst) << "undo of the second stroke gives the first back";
    EXPECT_TRUE(Undo() == aBare);

    // Displacement first, then colour: undo of the colour stroke keeps the displacement and only it.
    const TLayers aDisplaced = Stroke(CEditTools::eLayerDisplacement, 0);
    ASSERT_TRUE(Painted(aDisplaced, SFreeHandData::ePaintDisplacement));
    const TLayers aBoth = Stroke(CEditTools::eLayerColors, 0);
    ASSERT_TRUE(Painted(aBoth, SFreeHandData::ePaintRed));
    EXPECT_TRUE(Undo() == aDisplaced) << "undo of a colour stroke over displacement leaves no colour on";
    EXPECT_TRUE(Redo() == aBoth);
    EXPECT_TRUE(Undo() == aDisplaced);
    EXPECT_TRUE(Undo() == aBare);
}

// The vertex tool on the trunk: the pointer over a vertex finds it, a click selects it and puts the
// gizmo on it; dragging the gizmo's arrow moves the vertex while the mouse moves, the release keeps the
// move, and one Ctrl+Z puts the vertex back.
TEST_F(FreehandToolsUserTest, TheVertexToolMovesAPickedVertexWithTheGizmoAndUndoPutsItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    CEditTools& rTools = *rSystem.GetEditTools();
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    QToolButton* pEdit = m_pWindow->findChild<QToolButton*>("m_pVertexEdit");
    ASSERT_NE(pEdit, nullptr);
    QTest::mouseClick(pEdit, Qt::LeftButton);
    ASSERT_TRUE(rTools.IsVertexToolActive());
    SVertexEdits* pEdits = rTools.GetCurrentMeshEdits();
    ASSERT_NE(pEdits, nullptr);
    ASSERT_NE(pEdits->m_pSkin, nullptr) << "the trunk's mesh is bound";
    EXPECT_EQ(rTools.GetVertexSelectionTitle(), "No vertex selected");

    // A vertex the viewer sees: the corner nearest to where the ray through the trunk point hits.
    const SViewState& s = *rSystem.GetActiveViewState();
    const qreal r = m_pView->devicePixelRatioF();
    const double wx = cTrunk.x() * r, wy = (m_pView->height() - cTrunk.y()) * r;
    double n[3], f[3];
    gluUnProject(wx, wy, 0.0, s.m_adModelview, s.m_adProjection, s.m_anViewport, &n[0], &n[1], &n[2]);
    gluUnProject(wx, wy, 1.0, s.m_adModelview, s.m_adProjection, s.m_anViewport, &f[0], &f[1], &f[2]);
    const EyeVec3 d = EyeVec3(float(f[0] - n[0]), float(f[1] - n[1]), float(f[2] - n[2])).Normalized();
    const float afRay[6] = {float(n[0]), float(n[1]), float(n[2]), d.x, d.y, d.z};
    SRayHit sHit;
    ASSERT_TRUE(rModel.IntersectRayCastTarget(afRay, sHit));
    uint32_t uiVertex = pEdits->GetCornerVertex(sHit.m_uiFirstIndex);
    for (uint32_t k = 1; k < 3; ++k)
    {
        const uint32_t c = pEdits->GetCornerVertex(sHit.m_uiFirstIndex + k);
        if ((pEdits->GetMeshPosition(c) - sHit.m_vPosition).Length() <
            (pEdits->GetMeshPosition(uiVertex) - sHit.m_vPosition).Length())
            uiVertex = c;
    }
    const EyeVec3 vStart = pEdits->GetMeshPosition(uiVertex);
    const QPoint cVertex = ToWidget(vStart);

    QTest::mouseMove(m_pHandle, InWindow(cVertex + QPoint(1, 1)));
    QTest::mouseMove(m_pHandle, InWindow(cVertex));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.IsVertexHovered(); }, 2000)) << "the pointer finds it";
    QTest::mouseClick(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cVertex));
    CTransformManipulator& rGizmo = *rSystem.m_pTransformManipulator;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return rTools.GetSelectedVertexCount() == 1 && rGizmo.HasTargets();
        },
        3000));
    pEdits = rTools.GetCurrentMeshEdits();
    EXPECT_EQ(rTools.GetVertexSelectionTitle().rfind("Vertex ", 0), 0u) << rTools.GetVertexSelectionTitle();
    ASSERT_EQ(rGizmo.m_vTargets.size(), 1u);
    EXPECT_EQ(rGizmo.m_vTargets[0].m_pObject, static_cast<EyeDisplayObject*>(rTools.GetEditHelper()))
        << "the gizmo moves the selection through the edit helper";
    uint32_t uiSelected = 0;
    for (size_t i = 0; i < pEdits->m_aSelection.size(); ++i)
        if (pEdits->m_aSelection[i].m_bSelected)
            uiSelected = uint32_t(i);
    const EyeVec3 vSelected = pEdits->GetMeshPosition(uiSelected);
    EXPECT_LT((rGizmo.m_vPosition - vSelected).Length(), 1e-3f) << "the gizmo sits on the vertex";
    Shot("vertex-1-picked");

    // Drag the X arrow outwards.
    const QPoint cArrow = ToWidget(rGizmo.m_mFrame.TransformPoint(EyeVec3(0.7f * rGizmo.m_fSize, 0, 0)));
    const QPoint cOrigin = ToWidget(rGizmo.m_mFrame.GetTranslation());
    QTest::mouseMove(m_pHandle, InWindow(cArrow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rGizmo.GetHoveredHandle() == 1; }, 2000))
        << "the gizmo on the vertex answers the pointer; vertex hovered " << rTools.IsVertexHovered();
    const QPoint cOut = cArrow + (cArrow - cOrigin);
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
    for (int i = 1; i <= 8; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cArrow + (cOut - cArrow) * i / 8));
        QTest::qWait(20);
    }
    EXPECT_EQ(rGizmo.GetActiveHandle(), 1);
    EXPECT_GT(pEdits->m_vecOffset.Length(), 0.0f) << "the drag is live on the vertex edits";
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    const EyeVec3 vDragged = pEdits->GetMeshPosition(uiSelected);
    EXPECT_GT((vDragged - vSelected).Length(), 1e-3f) << "the vertex moves while the mouse moves";
    Shot("vertex-2-dragging");
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cOut));
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    EXPECT_EQ(pEdits->m_vecOffset.Length(), 0.0f) << "the release bakes the drag in";
    EXPECT_GT(pEdits->m_aMoves[uiSelected].Length(), 0.0f);
    EXPECT_LT((pEdits->GetMeshPosition(uiSelected) - vDragged).Length(), 1e-3f) << "and keeps the move";

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    SVertexEdits* pAfterUndo = rTools.GetCurrentMeshEdits();
    ASSERT_NE(pAfterUndo, nullptr);
    EXPECT_LT((pAfterUndo->GetMeshPosition(uiSelected) - vSelected).Length(), 1e-4f)
        << "one undo puts it back";
    Shot("vertex-3-undone");

    // Space and a click on the bark add a vertex there; one Ctrl+Z takes it away.
    const uint32_t uiVertices = pAfterUndo->m_pSkin->m_uiNumVertices;
    const size_t nCustom = pAfterUndo->m_aCustomVertices.size();
    const QPoint cBark = cTrunk + QPoint(0, -12);
    QTest::mouseMove(m_pHandle, InWindow(cBark));
    m_pView->grabFramebuffer();
    QTest::keyPress(m_pView, Qt::Key_Space);
    QTest::mouseClick(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cBark));
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            SVertexEdits* p = rTools.GetCurrentMeshEdits();
            return p != nullptr && p->m_aCustomVertices.size() == nCustom + 1;
        },
        3000));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    SVertexEdits* pAdded = rTools.GetCurrentMeshEdits();
    ASSERT_NE(pAdded, nullptr);
    ASSERT_NE(pAdded->m_pSkin, nullptr);
    EXPECT_EQ(pAdded->m_pSkin->m_uiNumVertices, uiVertices + 1) << "the mesh has the new vertex";
    const uint32_t uiNew = pAdded->m_pSkin->m_uiNumVertices - 1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return rTools.GetSelectedVertexCount() == 1 && rGizmo.HasTargets();
        },
        3000));
    EXPECT_TRUE(pAdded->m_aSelection[uiNew].m_bSelected) << "the new vertex comes in selected";
    // The gizmo follows its object's drawn place, a frame later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return (rGizmo.m_vPosition - pAdded->GetMeshPosition(uiNew)).Length() < 1e-3f;
        },
        3000))
        << "with the gizmo on it";
    Shot("vertex-4-added");
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    SVertexEdits* pBack = rTools.GetCurrentMeshEdits();
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->m_aCustomVertices.size(), nCustom);
    ASSERT_NE(pBack->m_pSkin, nullptr);
    EXPECT_EQ(pBack->m_pSkin->m_uiNumVertices, uiVertices);
}

// The brush's handles, with Space up: the pointer over one names it in the hover tip, and dragging it
// changes that brush value (and nothing of the tree) without showing the tip.
TEST_F(FreehandToolsUserTest, TheBrushHandlesNameThemselvesAndChangeTheBrushWhenDragged)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    QToolButton* pPaint = m_pWindow->findChild<QToolButton*>("m_pPaintDisplacement");
    ASSERT_NE(pPaint, nullptr);
    QTest::mouseClick(pPaint, Qt::LeftButton);
    QTest::keyPress(m_pView, Qt::Key_Space);
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(1, 0)));
    QTest::mouseMove(m_pHandle, InWindow(cTrunk));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.IsBrushOnSurface(); }, 2000));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    m_pView->grabFramebuffer();
    const auto vBefore = CollectTreePositions(rModel);

    // Feel around the brush for a handle, as a user would.
    const QPoint cBrush = ToWidget(rTools.GetBrushPosition());
    QPoint cFound = cTrunk;
    for (int r = 0; r <= 24; r += 2)
    {
        for (int a = 0; a < 16; ++a)
        {
            const double t = a * 3.14159265 / 8.0;
            cFound = cBrush + QPoint(int(std::lround(r * std::cos(t))), int(std::lround(r * std::sin(t))));
            QTest::mouseMove(m_pHandle, InWindow(cFound));
            if (rTools.GetHoveredBrushHandle() != 0)
                break;
        }
        if (rTools.GetHoveredBrushHandle() != 0)
            break;
    }
    const uint32_t uiHandle = rTools.GetHoveredBrushHandle();
    ASSERT_NE(uiHandle, 0u) << "a brush handle lies around the brush";
    EXPECT_EQ(rTools.GetHoverTipText(), CEditTools::GetHandleHelpText(uiHandle));
    Shot("brush-1-handle");

    // The handle a press takes is the one under it in the picture drawn last (with Space up the
    // strength bar shows too).
    uint32_t uiDragged = 0;
    auto Value = [&](uint32_t uiOf)
    {
        return uiOf == CEditTools::eBrushSize      ? rTools.GetBrushSize()
               : uiOf == CEditTools::eBrushFalloff ? rTools.GetBrushFalloff()
                                                   : rTools.GetBrushStrength();
    };
    const float afStart[3] = {Value(CEditTools::eBrushSize), Value(CEditTools::eBrushFalloff),
                              Value(CEditTools::eBrushStrength)};
    // Two drags of different lengths in crossing directions: whichever way the handle measures, the
    // value moves.
    auto DragBy = [&](const QPoint& cBy)
    {
        QTest::mouseMove(m_pHandle, InWindow(cFound));
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFound));
        for (int i = 1; i <= 6; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cFound + cBy * i / 6));
            QTest::qWait(15);
        }
        EXPECT_TRUE(rTools.IsDragging());
        uiDragged = rTools.GetHoveredBrushHandle();
        EXPECT_EQ(rTools.GetHoverTipText(), "") << "no tip while dragging";
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFound + cBy));
        EXPECT_FALSE(rTools.IsDragging());
        m_pView->grabFramebuffer();
    };
    DragBy(QPoint(40, -40));
    DragBy(QPoint(-20, -20));
    ASSERT_NE(uiDragged, 0u);
    const uint32_t auiHandles[3] = {CEditTools::eBrushSize, CEditTools::eBrushFalloff,
                                    CEditTools::eBrushStrength};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(auiHandles[i]);
        if (auiHandles[i] == uiDragged)
            EXPECT_NE(Value(auiHandles[i]), afStart[i]) << "the drag changed its value";
        else
            EXPECT_EQ(Value(auiHandles[i]), afStart[i]) << "and no other";
        EXPECT_GE(Value(auiHandles[i]), 0.0f);
        EXPECT_LE(Value(auiHandles[i]), 1.0f);
    }
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore) << "the tree is untouched";
}

// The tree window is closed (File > Close, not saving) while a stroke is drawn and while the trunk is
// painted: the stroke or dab goes with the window, the release lands on nothing, and the sapling
// opened next starts with no stroke, no paint and no hand-drawn generator.
TEST_F(FreehandToolsUserTest, ClosingTheTreeMidStrokeLeavesNothingBehind)
{
    for (const bool bPaint : {false, true})
    {
        SCOPED_TRACE(bPaint ? "paint" : "hand-drawn stroke");
        if (m_pWindow == nullptr)
            ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
        else
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(
                m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false));
            m_pTree = m_pWindow->GetCurrentTreeWindow(true);
            ASSERT_NE(m_pTree, nullptr);
            ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
            m_pView = TreeView();
            ASSERT_NE(m_pView, nullptr);
            for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
                if (pGenerator->GetNodeCount() == 1 && pGenerator->GetTemplateNode() != nullptr &&
                    pGenerator->GetTemplateNode()->GetClassName() == "Branch" &&
                    pGenerator->GetNodes().front()->GetBoundingBox().GetSize().z > 1.0f)
                {
                    m_pTrunk = pGenerator->GetNodes().front();
                    m_pTrunkGenerator = pGenerator;
                }
        }
        CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
        QPoint cAt;
        if (bPaint)
        {
            ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cAt));
            QToolButton* pPaint = m_pWindow->findChild<QToolButton*>("m_pPaintDisplacement");
            ASSERT_NE(pPaint, nullptr);
            QTest::mouseClick(pPaint, Qt::LeftButton);
            QTest::keyPress(m_pView, Qt::Key_Space);
            QTest::mouseMove(m_pHandle, InWindow(cAt));
            m_pView->grabFramebuffer();
            QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cAt));
            QTest::mouseMove(m_pHandle, InWindow(cAt + QPoint(0, -6)));
            ASSERT_TRUE(rTools.IsPainting());
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(ChooseTheHandDrawTool());
            cAt = BeginStrokeOnTheTrunk(6);
            ASSERT_NE(m_pTree->m_cTreeModel.m_pDrawnNode, nullptr);
            ASSERT_TRUE(m_pTree->Get3dDisplaySystem()->m_bStrokeInProgress);
        }
        const QPoint cAfter = InWindow(cAt + QPoint(40, -40));
        if (m_pWindow->IsSpaceDown())
            QTest::keyRelease(m_pView, Qt::Key_Space);
        ASSERT_TRUE(bPaint ? rTools.IsPainting() : m_pTree->Get3dDisplaySystem()->m_bStrokeInProgress)
            << "letting Space go ends nothing while the button is held";
        {
            CModalAnswerer cAnswerer;
            cAnswerer.m_strButton = "&No";
            QAction* pClose = m_pWindow->findChild<QAction*>("actionClose");
            ASSERT_NE(pClose, nullptr);
            pClose->trigger();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return m_pWindow->GetCurrentTreeWindow(true) == nullptr; }, 5000));
            EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 1) << "the tree was changed by the stroke";
        }
        m_pTree = nullptr;
        m_pView = nullptr;
        m_pTrunk = nullptr;
        QTest::mouseMove(m_pHandle, cAfter);
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, cAfter);
        QTest::qWait(50);
    }

    CCapturedOutput cQuiet(false);
    ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false));
    m_pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(m_pTree, nullptr);
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    m_pView = TreeView();
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    EXPECT_FALSE(rSystem.m_bStrokeInProgress);
    EXPECT_FALSE(rSystem.IsDragging());
    EXPECT_FALSE(rSystem.GetEditTools()->IsPainting());
    EXPECT_EQ(m_pTree->m_cTreeModel.m_pDrawnNode, nullptr);
    EXPECT_TRUE(HandDrawnGenerators().empty());
}

// With Space up the brush shows the picture of the layer it paints, 40 pixels across on its centre,
// and the picture follows the layer; with Space held (moving or painting) it is not drawn.
TEST_F(FreehandToolsUserTest, TheBrushShowsThePictureOfItsLayer)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    QPoint cTrunk;
    ASSERT_NO_FATAL_FAILURE(EnterTheBendToolOnTheTrunk(cTrunk));
    QToolButton* pPaint = m_pWindow->findChild<QToolButton*>("m_pPaintDisplacement");
    ASSERT_NE(pPaint, nullptr);
    QTest::mouseClick(pPaint, Qt::LeftButton);
    QTest::keyPress(m_pView, Qt::Key_Space);
    QTest::mouseMove(m_pHandle, InWindow(cTrunk + QPoint(1, 0)));
    QTest::mouseMove(m_pHandle, InWindow(cTrunk));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.IsBrushOnSurface(); }, 2000));
    const QPoint cBrush = ToWidget(rTools.GetBrushPosition());
    // The pixels of the 24-pixel square on the brush centre, and how many of them are of a deep blue
    // (not bark, sky or the light blue of the brush rings; the colour layer's picture has a blue drop).
    auto Centre = [&](int& rnBlue)
    {
        const QImage cImage = m_pView->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        const qreal r = m_pView->devicePixelRatioF();
        std::vector<QRgb> v;
        rnBlue = 0;
        for (int dy = -12; dy < 12; ++dy)
            for (int dx = -12; dx < 12; ++dx)
            {
                const QRgb c = cImage.pixel(int((cBrush.x() + dx) * r), int((cBrush.y() + dy) * r));
                v.push_back(c);
                rnBlue += qBlue(c) - qRed(c) > 120 && qGreen(c) < 160 ? 1 : 0;
            }
        return v;
    };
    auto Difference = [](const std::vector<QRgb>& a, const std::vector<QRgb>& b)
    {
        long n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += std::abs(qRed(a[i]) - qRed(b[i])) + std::abs(qGreen(a[i]) - qGreen(b[i])) +
                 std::abs(qBlue(a[i]) - qBlue(b[i]));
        return n / long(a.size());
    };
    rTools.SetPaintLayer(CEditTools::eLayerColors);
    int nBlueHeld = 0;
    const std::vector<QRgb> vHeld = Centre(nBlueHeld);
    EXPECT_EQ(nBlueHeld, 0) << "no picture while Space is held";

    QTest::keyRelease(m_pView, Qt::Key_Space);
    int nBlueColour = 0, nBlueDisplacement = 0;
    const std::vector<QRgb> vColour = Centre(nBlueColour);
    Shot("paint-4-colour-layer-picture");
    EXPECT_GT(nBlueColour, 10) << "the colour layer's picture shows on the brush";
    EXPECT_GT(Difference(vHeld, vColour), 20);
    rTools.SetPaintLayer(CEditTools::eLayerDisplacement);
    const std::vector<QRgb> vDisplacement = Centre(nBlueDisplacement);
    Shot("paint-5-displacement-layer-picture");
    EXPECT_LT(nBlueDisplacement, nBlueColour);
    EXPECT_GT(Difference(vColour, vDisplacement), 10) << "the picture follows the layer";
}

// A drawn branch of the trunk's own kind takes the trunk generator's skin type along.
TEST_F(FreehandToolsUserTest, ADrawnBranchTakesTheSkinTypeOfItsParentsGenerator)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CGenerator* pTrunkGenerator = m_pTrunk->GetGenerator();
    EyeProperty* pSkinType = pTrunkGenerator->FindProperty("Skin:Type");
    ASSERT_NE(pSkinType, nullptr);
    pSkinType->SetInt(1);
    ASSERT_NO_FATAL_FAILURE(ChooseTheHandDrawTool());
    const QPoint cStart = BeginStrokeOnTheTrunk(8);
    ASSERT_NE(rModel.m_pDrawnNode, nullptr);
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cStart + QPoint(96, -48)));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    ASSERT_TRUE(WaitForTree(rModel));
    const std::vector<CGenerator*> vHand = HandDrawnGenerators();
    ASSERT_EQ(vHand.size(), 1u);
    ASSERT_EQ(vHand.front()->GetTemplateNode(), pTrunkGenerator->GetTemplateNode());
    EyeProperty* pDrawnSkinType = vHand.front()->FindProperty("Skin:Type");
    ASSERT_NE(pDrawnSkinType, nullptr);
    EXPECT_EQ(pDrawnSkinType->GetInt(), 1);
}
