// Subdivision branches in the real main window, as a user works: the sample's limbs dragged onto the
// cage in the generation editor grow there on their own, smooth, and one Ctrl+Z puts them back; a
// trunk made hand drawn shows its control points, one of them dragged with the mouse bends the trunk,
// and one Ctrl+Z puts it back; "Extend parent" chosen for the limbs grows one from the trunk's tip; with
// the limbs made the drawing target, a stroke held with Space from the trunk draws one more limb along
// the stroke, and one Ctrl+Z takes it away.

#include "SaplingViewFixture.h"

#include "support/BarRowSteps.h"

#include "GenerationEditorTestAccess.h"
#include "editors/GenerationEditor.h"
#include "generators/subdiv/SubDivNode.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/NodeHandData.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"

#include <QComboBox>
#include <QMenu>
#include <QOpenGLWidget>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace
{
class SubDivUserTest : public CSaplingViewFixture
{
  protected:
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    CGenerator* Named(const char* szName)
    {
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetName() == szName)
                return pGenerator;
        return nullptr;
    }
    void Press(Qt::Key eKey, Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_pView, eKey, eModifiers);
        QApplication::processEvents();
    }
    void SelectOnly(CGenerator* pGenerator)
    {
        Model().SetAllSelected(false, true);
        pGenerator->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        m_pWindow->OnIdle();
    }
    static size_t SubDivGenerators(CTreeModel& rModel)
    {
        return size_t(std::count_if(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end(),
                                    [](CGenerator* p) {
                                        return p->GetTemplateNode() != nullptr &&
                                               p->GetTemplateNode()->GetClassName() == "SubDiv";
                                    }));
    }
};
} // namespace

TEST_F(SubDivUserTest, LimbsDraggedOntoTheCageGrowThereSmoothAndOneUndoPutsThemBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SubDivTree.gxm"));
    CGenerator* pLimbs = Named("Limbs");
    CGenerator* pCage = Named("Cage");
    CGenerator* pTrunks = Named("Trunk");
    ASSERT_TRUE(pLimbs != nullptr && pCage != nullptr && pTrunks != nullptr);
    auto* pTrunk = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0));
    const uint32_t uiTrunkWithHoles = pTrunk->m_cBranchSkin.m_uiNumIndices;
    ASSERT_GT(uiTrunkWithHoles, 0u);
    const size_t nSteps = m_pTree->m_vUndo.size();

    // In the generation editor the limbs' icon is dragged onto the cage's.
    CGenerationEditor& rEditor = *m_pWindow->GetGenerationEditor();
    QOpenGLWidget* pEditorView = rEditor.GetWidget();
    QWindow* pEditorHandle = pEditorView->window()->windowHandle();
    const QPoint cFrom = CGenerationEditorTestAccess::InWindow(
        rEditor, CGenerationEditorTestAccess::IconPoint(rEditor, pLimbs));
    const QPoint cTo = CGenerationEditorTestAccess::InWindow(
        rEditor, CGenerationEditorTestAccess::IconPoint(rEditor, pCage));
    for (int nTry = 0; nTry < 3 && Model().GetParent(pLimbs) != pCage; ++nTry)
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        QTest::mouseMove(pEditorHandle, cFrom);
        QTest::qWait(30);
        QTest::mousePress(pEditorHandle, Qt::LeftButton, Qt::NoModifier, cFrom);
        for (int i = 1; i <= 10; ++i)
        {
            QTest::mouseMove(pEditorHandle, cFrom + (cTo - cFrom) * i / 10);
            QTest::qWait(10);
        }
        QTest::mouseRelease(pEditorHandle, Qt::LeftButton, Qt::NoModifier, cTo);
        (void)QTest::qWaitFor([&] { return Model().GetParent(pLimbs) == pCage; }, 2000);
    }
    ASSERT_EQ(Model().GetParent(pLimbs), pCage);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1) << "one undo step";
    // The limbs now stand under the cage on their own, each with a smooth skin from it; the trunk has
    // no holes for them any more.
    ASSERT_FALSE(pLimbs->GetNodes().empty());
    for (CNode* pNode : pLimbs->GetNodes())
    {
        auto* pLimb = static_cast<CSubDivNode*>(pNode);
        EXPECT_GT(pLimb->m_cBranchSkin.m_uiNumIndices, 0u);
        EXPECT_TRUE(pLimb->m_sAttachment.m_vClaimedFaces.empty());
    }
    pTrunk = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0));
    EXPECT_GT(pTrunk->m_cBranchSkin.m_uiNumIndices, uiTrunkWithHoles);

    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(Model().GetParent(pLimbs), pTrunks);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
    pTrunk = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0));
    EXPECT_EQ(pTrunk->m_cBranchSkin.m_uiNumIndices, uiTrunkWithHoles);
}

TEST_F(SubDivUserTest, DraggingAControlPointBendsTheTrunkAndOneUndoPutsItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SubDivTree.gxm"));
    CGenerator* pTrunks = Named("Trunk");
    ASSERT_NE(pTrunks, nullptr);
    auto* pTrunk = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0));
    // The trunk's own row switches it to hand drawing.
    Model().SetAllSelected(false, true);
    pTrunk->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pWindow->OnIdle();
    pTrunk->RefreshNodeProperties();
    EyeProperty* pToggle = pTrunk->FindProperty("Hand Drawn:Toggle hand drawn");
    ASSERT_NE(pToggle, nullptr);
    pToggle->SetBool(true);
    pTrunk->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(Model()));
    ASSERT_TRUE(pTrunk->IsHandDrawn());
    ASSERT_NE(pTrunk->m_pControlPoints, nullptr);
    const std::vector<std::unique_ptr<CControlPoint>>& vPoints = pTrunk->m_pControlPoints->m_vPoints;
    ASSERT_GE(vPoints.size(), 4u);
    m_pView->grabFramebuffer();

    // The last anchor, the trunk's tip, grabbed and dragged sideways across the view.
    CControlPoint* pTip = vPoints.back().get();
    const std::vector<EyeVec3> vOffsetsBefore = pTrunk->m_pHandDrawn->m_vControlPointOffsets;
    const EyeVec3 vTipBefore = pTrunk->m_sSpine.m_vPoints.back().m_vPosition;
    const QPoint cGrab = ToWidget(pTip->m_vPosition + pTip->m_vDrawOffset);
    ASSERT_TRUE(m_pView->rect().contains(cGrab));
    const size_t nSteps = m_pTree->m_vUndo.size();
    QTest::mouseMove(m_pHandle, InWindow(cGrab));
    m_pView->grabFramebuffer();
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
    m_pView->grabFramebuffer();
    QTest::qWait(30);
    const QPoint cBy(60, 0);
    for (int k = 1; k <= 6; ++k)
    {
        QTest::mouseMove(m_pHandle, InWindow(cGrab + cBy * k / 6));
        m_pView->grabFramebuffer();
        QTest::qWait(20);
    }
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab + cBy));
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1) << "the drag is one undo step";
    const EyeVec3 vTipAfter = pTrunk->m_sSpine.m_vPoints.back().m_vPosition;
    EXPECT_GT((vTipAfter - vTipBefore).Length(), 0.5f) << "the trunk's tip follows the point";
    // The tip moved toward the side the mouse went.
    EXPECT_GT(ToWidget(vTipAfter).x(), ToWidget(vTipBefore).x());

    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    pTrunk = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0));
    ASSERT_NE(pTrunk->m_pHandDrawn, nullptr);
    EXPECT_EQ(pTrunk->m_pHandDrawn->m_vControlPointOffsets, vOffsetsBefore);
    EXPECT_NEAR((pTrunk->m_sSpine.m_vPoints.back().m_vPosition - vTipBefore).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
}

// The trunk's radius typed into the property bar: the trunk grows thicker (its limbs with it, as they
// take their radius from it) and one Ctrl+Z gives the thinner tree back.
TEST_F(SubDivUserTest, ARadiusTypedIntoTheBarThickensTheTrunkAndOneUndoRestoresIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SubDivTree.gxm"));
    CGenerator* pTrunks = Named("Trunk");
    ASSERT_NE(pTrunks, nullptr);
    auto Width = [&]
    {
        const EyeBounds cBox = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0))->GetBoundingBox();
        return cBox.IsValid() ? cBox.GetSize().x : 0.0f;
    };
    const float fBefore = Width();
    ASSERT_GT(fBefore, 0.0f);
    const size_t nSteps = m_pTree->m_vUndo.size();
    SelectOnly(pTrunks);
    ASSERT_TRUE(TestSupport::TypeIntoBarRow(*m_pWindow, "Branch:Absolute radius", "2.2"));
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(pTrunks->FindProperty("Branch:Absolute radius"))->m_fValue,
                    2.2f);
    EXPECT_GT(Width(), fBefore * 1.5f) << "twice the radius";
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);

    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_NEAR(Width(), fBefore, 1e-4f);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
}

// The cage's level typed into the property bar: every subdivision skin is refined again (four times the
// triangles per level) and one Ctrl+Z gives the coarser surface back.
TEST_F(SubDivUserTest, ACageLevelTypedIntoTheBarRefinesTheSkinsAndOneUndoRestoresThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SubDivTree.gxm"));
    CGenerator* pCage = Named("Cage");
    CGenerator* pTrunks = Named("Trunk");
    CGenerator* pLimbs = Named("Limbs");
    ASSERT_TRUE(pCage != nullptr && pTrunks != nullptr && pLimbs != nullptr);
    auto Triangles = [&]
    {
        uint32_t n = 0;
        for (CGenerator* pGenerator : {pTrunks, pLimbs})
            for (CNode* pNode : pGenerator->GetNodes())
                n += static_cast<CSubDivNode*>(pNode)->m_cBranchSkin.GetTriangleCount();
        return n;
    };
    const uint32_t uiBefore = Triangles();
    ASSERT_GT(uiBefore, 0u);
    const int nLevel = pCage->FindProperty("Subdivision:Level")->GetInt();
    ASSERT_LT(nLevel, 3);
    const size_t nSteps = m_pTree->m_vUndo.size();
    SelectOnly(pCage);
    ASSERT_TRUE(TestSupport::TypeIntoBarRow(*m_pWindow, "Subdivision:Level", QString::number(nLevel + 1)));
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(pCage->FindProperty("Subdivision:Level")->GetInt(), nLevel + 1);
    EXPECT_GT(Triangles(), uiBefore * 3) << "one level more: four times the triangles";
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);

    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(pCage->FindProperty("Subdivision:Level")->GetInt(), nLevel);
    EXPECT_EQ(Triangles(), uiBefore);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
}

TEST_F(SubDivUserTest, ExtendParentChosenInTheBarGrowsALimbFromTheTrunksTipAndOneUndoRemovesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SubDivTree.gxm"));
    CGenerator* pTrunks = Named("Trunk");
    CGenerator* pLimbs = Named("Limbs");
    ASSERT_TRUE(pTrunks != nullptr && pLimbs != nullptr);
    const size_t nLimbs = pLimbs->GetNodes().size();
    ASSERT_GT(nLimbs, 0u);
    SelectOnly(pLimbs);
    // The row of "Generation:Shared:Extend parent", under the label the bar shows it with.
    EyeProperty* pExtend = pLimbs->FindProperty("Generation:Shared:Extend parent");
    ASSERT_NE(pExtend, nullptr);
    QComboBox* pChoice =
        TestSupport::ShownBarRowWidget<QComboBox>(*m_pWindow, "Generation:Shared:Extend parent:Type");
    ASSERT_NE(pChoice, nullptr);
    m_pTree->FlushPendingUndo();
    const size_t nSteps = m_pTree->m_vUndo.size();
    ASSERT_EQ(pChoice->currentText(), QString("None"));
    // One step down the list: "Any".
    pChoice->setFocus();
    QTest::keyClick(pChoice, Qt::Key_Down);
    ASSERT_TRUE(WaitForTree(Model()));
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(pExtend->GetInt(), 1);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    // One more limb, on the trunk's tip in place of its end cap, with a smooth skin from the cage.
    ASSERT_EQ(pLimbs->GetNodes().size(), nLimbs + 1);
    CSubDivNode* pTip = nullptr;
    for (CNode* pNode : pLimbs->GetNodes())
        if (pNode->IsExtension())
            pTip = static_cast<CSubDivNode*>(pNode);
    ASSERT_NE(pTip, nullptr);
    EXPECT_FALSE(pTip->m_sAttachment.m_vClaimedFaces.empty());
    EXPECT_GT(pTip->m_cBranchSkin.m_uiNumIndices, 0u);
    auto* pTrunk = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0));
    EXPECT_FLOAT_EQ(pTip->m_sRings.m_vSamples.front().m_fTexVBase,
                    pTrunk->m_sRings.m_vSamples.back().m_fTexVBase);

    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(pExtend->GetInt(), 0);
    EXPECT_EQ(pLimbs->GetNodes().size(), nLimbs);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
}

// The limbs converted to hand drawn in the generation editor become the drawing target; Space, the freehand
// pane's "Hand Draw" button, and a stroke from the trunk with the mouse draw one more limb there: its
// spine runs along the stroke on screen, its skin comes from the cage, and one Ctrl+Z removes it.
TEST_F(SubDivUserTest, AStrokeFromTheTrunkDrawsALimbAlongItAndOneUndoRemovesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SubDivTree.gxm"));
    CGenerator* pTrunks = Named("Trunk");
    CGenerator* pLimbs = Named("Limbs");
    ASSERT_TRUE(pTrunks != nullptr && pLimbs != nullptr);
    ASSERT_FALSE(pLimbs->GetNodes().empty());
    auto* pTrunk = static_cast<CSubDivNode*>(pTrunks->GetNodes().at(0));

    // The limbs' generator chosen in the generation editor, and "Convert to hand drawn" from its
    // menu: the limbs become drawn ones and their generator the target of strokes.
    SelectOnly(pLimbs);
    QMenu cMenu;
    m_pWindow->GetGenerationEditor()->BuildGeneratorMenu(&cMenu, false);
    std::function<QAction*(QMenu*)> fnFind = [&](QMenu* pMenu) -> QAction*
    {
        for (QAction* pAction : pMenu->actions())
        {
            if (pAction->text() == "Convert to hand drawn")
                return pAction;
            if (pAction->menu() != nullptr)
                if (QAction* pFound = fnFind(pAction->menu()))
                    return pFound;
        }
        return nullptr;
    };
    QAction* pConvert = fnFind(&cMenu);
    ASSERT_TRUE(pConvert != nullptr && pConvert->isEnabled());
    pConvert->trigger();
    ASSERT_TRUE(WaitForTree(Model()));
    ASSERT_TRUE(pLimbs->m_bHandDrawn);
    ASSERT_TRUE(pLimbs->m_bHandDrawnTarget);
    m_pWindow->OnIdle();
    m_pTree->FlushPendingUndo();
    const size_t nGenerators = Model().m_vGenerators.size();
    const size_t nLimbs = pLimbs->GetNodes().size();
    const size_t nSteps = m_pTree->m_vUndo.size();

    // Space alone for freehand editing, then the pane's "Hand Draw" button.
    QTest::keyClick(m_pView, Qt::Key_Space);
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rTools.GetEditMode() == 2; }, 2000));
    QToolButton* pButton = m_pWindow->findChild<QToolButton*>("m_pHandDraw");
    ASSERT_NE(pButton, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pButton->isVisible(); }, 3000));
    QTest::mouseClick(pButton, Qt::LeftButton);
    ASSERT_EQ(rTools.GetFreehandTool(), uint32_t(CEditTools::eHandDraw));

    // Space held, a press on the trunk's axis a third of the way up, and a drag right and up.
    const EyeBounds b = pTrunk->GetBoundingBox();
    const QPoint cStart =
        ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.35f * b.GetSize().z));
    ASSERT_TRUE(m_pView->rect().contains(cStart));
    const QPoint cStep(10, -6);
    const int nMoves = 12;
    QTest::mouseMove(m_pHandle, InWindow(cStart));
    m_pView->grabFramebuffer();
    QTest::keyPress(m_pView, Qt::Key_Space);
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cStart));
    (void)QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return Model().m_pDrawnNode != nullptr;
        },
        5000);
    ASSERT_NE(Model().m_pDrawnNode, nullptr) << "the press on the trunk began a drawn node";
    CNode* pDrawn = Model().m_pDrawnNode;
    for (int i = 1; i <= nMoves; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cStart + cStep * i));
        QTest::qWait(15);
    }
    m_pView->grabFramebuffer();
    const QPoint cEnd = cStart + cStep * nMoves;
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cEnd));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    ASSERT_TRUE(WaitForTree(Model()));
    m_pView->grabFramebuffer();

    // The limb went into the target, a subdivision branch on the trunk; no generator was added.
    EXPECT_EQ(Model().m_vGenerators.size(), nGenerators);
    ASSERT_EQ(pLimbs->GetNodes().size(), nLimbs + 1);
    ASSERT_EQ(pDrawn->GetGenerator(), pLimbs);
    EXPECT_EQ(pDrawn->GetParentNode(), pTrunk);
    auto* pLimb = static_cast<CSubDivNode*>(pDrawn);
    ASSERT_TRUE(pLimb->m_bValidPosition);
    EXPECT_TRUE(pLimb->IsHandDrawn());

    // Its spine, seen in the view, lies along the stroke and reaches toward its end.
    const std::vector<SSpinePoint>& vSpine = pLimb->m_sSpine.m_vPoints;
    ASSERT_GE(vSpine.size(), 3u);
    const QPointF cLine = QPointF(cEnd - cStart);
    const double fLength = std::hypot(cLine.x(), cLine.y());
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        const QPointF c = QPointF(ToWidget(vSpine[i].m_vPosition) - cStart);
        const double fAcross = std::fabs(c.x() * cLine.y() - c.y() * cLine.x()) / fLength;
        EXPECT_LT(fAcross, 15.0) << "spine point " << i << " off the stroke's line";
    }
    const QPoint cTip = ToWidget(vSpine.back().m_vPosition);
    EXPECT_LT(QPointF(cTip - cEnd).manhattanLength(), 0.35 * fLength)
        << "the limb ends near the stroke's end";
    // Its skin is refined from a cage built around the drawn spine.
    EXPECT_FALSE(pLimb->m_sCage.m_vFaces.empty());
    EXPECT_GT(pLimb->m_cBranchSkin.GetTriangleCount(), 0u);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1) << "the stroke is one undo step";

    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(pLimbs->GetNodes().size(), nLimbs);
    EXPECT_EQ(Model().m_vGenerators.size(), nGenerators);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
}
