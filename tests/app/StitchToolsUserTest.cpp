// The stitch's placement buttons as a user presses them: the stitched sample opened in the real window, its
// stitch selected in node editing (Tab), the property bar's "Settings:Tools:" buttons clicked with the mouse.
// Each button that moves the stitch is one undo step, and Ctrl+Z puts the stitch back where it was.

#include "SaplingViewFixture.h"

#include "support/BarRowSteps.h"

#include "assets/Assets.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "generators/stitch/StitchNode.h"
#include "render/TransformManipulator.h"
#include "scene/Anchor.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

namespace
{
class StitchToolsUserTest : public CSaplingViewFixture
{
  protected:
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    CGenerator* StitchGenerator()
    {
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == "Stitch")
                return pGenerator;
        return nullptr;
    }
    CStitchNode* Stitch()
    {
        CGenerator* pStitches = StitchGenerator();
        return pStitches == nullptr || pStitches->GetNodes().empty()
                   ? nullptr
                   : static_cast<CStitchNode*>(pStitches->GetNodes().front());
    }
    // The stitch generator picked in the generation editor, then Tab: its stitch edited as a node.
    void EditTheStitchAsANode()
    {
        CGenerator* pStitches = StitchGenerator();
        ASSERT_NE(pStitches, nullptr);
        Model().SetAllSelected(false, true);
        pStitches->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        QTest::keyClick(m_pView, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(m_pTree->GetEditMode(), 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pWindow->OnIdle();
                const std::vector<EyePropertyContainer*>& vObjects =
                    m_pWindow->GetPropertyBar()->GetObjects();
                return vObjects.size() == 1 && vObjects.front() == Stitch() &&
                       m_pWindow->GetPropertyBar()->GetRows().count("Settings:Tools:Center") != 0;
            },
            10000));
    }
    // Clicks the bar's button of a row, waits for the tree and answers the undo steps it added.
    size_t ClickTool(const char* szRow)
    {
        m_pTree->FlushPendingUndo();
        const size_t nSteps = m_pTree->m_vUndo.size();
        QPushButton* pButton = TestSupport::ShownBarRowWidget<QPushButton>(*m_pWindow, szRow, true);
        EXPECT_NE(pButton, nullptr) << szRow;
        if (pButton == nullptr)
            return 0;
        QTest::mouseClick(pButton, Qt::LeftButton);
        EXPECT_TRUE(WaitForTree(Model()));
        m_pTree->FlushPendingUndo();
        return m_pTree->m_vUndo.size() - nSteps;
    }
    void Undo()
    {
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(Model()));
    }
    EyeVec3 Axis() { return Stitch()->m_matStartFrame.GetRow(2); }
    EyeVec3 Start() { return Stitch()->GetStartPosition(); }
};

void ExpectClose(const EyeVec3& a, const EyeVec3& b, float fTolerance, const char* szWhat)
{
    EXPECT_LT((a - b).Length(), fTolerance) << szWhat << ": (" << a.x << ", " << a.y << ", " << a.z
                                            << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}
} // namespace

TEST_F(StitchToolsUserTest, TheToolButtonsTurnMoveAndResetTheStitchOneUndoStepEach)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("Stitched.gxm"));
    ASSERT_NE(Stitch(), nullptr);
    ASSERT_TRUE(Stitch()->m_bValidPosition);
    ASSERT_NO_FATAL_FAILURE(EditTheStitchAsANode());
    Shot("stitch_in_node_editing");
    const EyeVec3 vStart = Start();
    const EyeVec3 vAxis = Axis();
    const EyeVec3 vTrunkAxis = Stitch()->GetParentNode()->m_matStartFrame.GetRow(2);
    ExpectClose(vAxis, vTrunkAxis, 1e-3f, "the sample's stitch follows its trunk");

    // Pointed at the viewer; one undo step back.
    EyeVec3 vView = g_pSysApp->GetViewDirection();
    vView.Normalize();
    ASSERT_LT(std::fabs(vView.Dot(vTrunkAxis)), 0.9f) << "the view looks across the trunk";
    EXPECT_EQ(ClickTool("Settings:Tools:Orient to look vector"), 1u);
    ExpectClose(Axis(), vView * -1.0f, 5e-3f, "oriented to the viewer");
    ExpectClose(Start(), vStart, 1e-3f, "turned where it stands");
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Axis(), vAxis, 1e-3f, "undo of the orientation");

    // Leaning 20 degrees off the trunk (as a turn of the anchor's dial leaves it), then aligned with the
    // trunk.
    CStitchNode* pStitch = Stitch();
    EyeMatrix3 mLeaning = pStitch->m_matStartFrame;
    mLeaning.RotateAxisAngle({pStitch->m_matStartFrame.GetRow(0), 20.0f});
    pStitch->WriteAnchorRotation(mLeaning, pStitch->GetAnchorBaseFrame());
    pStitch->FinishPlacementEdit(true);
    ASSERT_TRUE(WaitForTree(Model()));
    const EyeVec3 vLeaning = Axis();
    ASSERT_NEAR(vLeaning.Dot(vTrunkAxis), std::cos(20.0f * 3.14159265f / 180.0f), 1e-3f);
    ASSERT_TRUE(Stitch()->m_bValidPosition);
    EXPECT_GT(Stitch()->GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u) << "the leaning stitch keeps its band";
    Shot("stitch_leaning");
    EXPECT_EQ(ClickTool("Settings:Tools:Align with parent (long branch)"), 1u);
    EXPECT_GT(Axis().Dot(vTrunkAxis), 0.9995f) << "aligned with the trunk: " << Axis().Dot(vTrunkAxis);
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Axis(), vLeaning, 1e-3f, "undo of the alignment");
    EXPECT_EQ(ClickTool("Settings:Tools:Reset"), 1u);
    ExpectClose(Axis(), vAxis, 1e-3f, "reset of the leaning stitch");

    // Off the trunk's axis (as an anchor drag leaves it), then centred.
    pStitch = Stitch();
    pStitch->MoveAnchorTo(vStart + Stitch()->m_matStartFrame.GetRow(0) * 0.3f, pStitch->GetAnchorBaseFrame());
    pStitch->FinishPlacementEdit(true);
    ASSERT_TRUE(WaitForTree(Model()));
    const EyeVec3 vOff = Start();
    ASSERT_GT((vOff - vStart).Length(), 0.25f);
    EXPECT_EQ(ClickTool("Settings:Tools:Center"), 1u);
    EXPECT_LT((Start() - vStart).Cross(vTrunkAxis).Length(), 0.03f) << "centred on the trunk's axis";
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Start(), vOff, 1e-3f, "undo of the centring");

    // The off-axis placement copied; reset gives the first placement, paste the copied one.
    EXPECT_EQ(ClickTool("Settings:Tools:Copy placement"), 0u);
    EXPECT_TRUE(CStitchNode::HasCopiedPlacement());
    EXPECT_EQ(ClickTool("Settings:Tools:Reset"), 1u);
    ExpectClose(Start(), vStart, 1e-3f, "reset");
    ExpectClose(Axis(), vAxis, 1e-3f, "reset");
    EXPECT_EQ(ClickTool("Settings:Tools:Paste placement"), 1u);
    ExpectClose(Start(), vOff, 2e-3f, "pasted");
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Start(), vStart, 1e-3f, "undo of the paste");
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Start(), vOff, 1e-3f, "undo of the reset");
    // The band follows the stitch wherever it went.
    EXPECT_TRUE(Stitch()->m_bValidPosition);
    EXPECT_GT(Stitch()->GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
    CStitchNode::ForgetCopiedPlacement();
}

// With T held, a click on the trunk in the view places the selected stitch inside the trunk under the
// click, its axis leaving the trunk toward the click; one undo step takes it back.
TEST_F(StitchToolsUserTest, ATClickOnTheTrunkPlacesTheStitchInsideItUnderTheClick)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("Stitched.gxm"));
    ASSERT_NO_FATAL_FAILURE(EditTheStitchAsANode());
    CNode* pTrunk = Stitch()->GetParentNode();
    ASSERT_NE(pTrunk, nullptr);
    const EyeVec3 vFoot = pTrunk->GetStartPosition();
    const EyeVec3 vTrunkAxis = pTrunk->m_matStartFrame.GetRow(2);
    const EyeVec3 vStart = Start();
    const EyeVec3 vTarget = vFoot + vTrunkAxis * 3.0f;
    ASSERT_GT((vStart - vTarget).Length(), 2.0f);
    m_pTree->FlushPendingUndo();
    const size_t nSteps = m_pTree->m_vUndo.size();

    QTest::keyPress(m_pView, Qt::Key_T);
    const bool bPlaced = ClickInView(ToWidget(vTarget),
                                     [&]
                                     {
                                         m_pWindow->OnIdle();
                                         return Stitch() != nullptr && (Start() - vTarget).Length() < 0.3f;
                                     });
    QTest::keyRelease(m_pView, Qt::Key_T);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_TRUE(bPlaced);
    // On the trunk's axis at the click's height, not on its surface.
    EXPECT_LT((Start() - vTarget).Cross(vTrunkAxis).Length(), 0.05f);
    EXPECT_NEAR((Start() - vFoot).Dot(vTrunkAxis), 3.0f, 0.3f);
    EXPECT_GT(Axis().Dot(vTrunkAxis), 0.5f) << "the axis leaves the trunk upward";
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Start(), vStart, 1e-3f, "undo of the placement");
}

// The stitch's gizmo dragged as a user drags it: by its X arrow across the trunk the stitch stays centred
// inside the trunk (the gizmo follows it); by its Z arrow down the trunk it slides down inside it. Each
// drag is one undo step.
TEST_F(StitchToolsUserTest, DraggingTheGizmoKeepsTheStitchInsideTheTrunk)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("Stitched.gxm"));
    ASSERT_NO_FATAL_FAILURE(EditTheStitchAsANode());
    CTransformManipulator& rGizmo = *m_pTree->Get3dDisplaySystem()->m_pTransformManipulator;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return rGizmo.HasTargets();
        },
        5000));
    ASSERT_EQ(rGizmo.m_vTargets.size(), 1u);
    ASSERT_NE(dynamic_cast<CAnchor*>(rGizmo.m_vTargets[0].m_pObject), nullptr);
    CNode* pTrunk = Stitch()->GetParentNode();
    const EyeVec3 vFoot = pTrunk->GetStartPosition();
    const EyeVec3 vTrunkAxis = pTrunk->m_matStartFrame.GetRow(2);
    const EyeVec3 vStart = Start();
    const float fHeight = (vStart - vFoot).Dot(vTrunkAxis);
    auto OffAxis = [&] { return (Start() - vFoot).Cross(vTrunkAxis).Length(); };
    ASSERT_LT(OffAxis(), 1e-3f);

    // Drags the arrow of handle nHandle (its tip at vTip in the gizmo's frame) by fBy of its length in
    // the view; answers whether the arrow was held all the way.
    auto Drag = [&](int nHandle, const EyeVec3& vTip, float fBy) -> bool
    {
        m_pTree->FlushPendingUndo();
        const size_t nSteps = m_pTree->m_vUndo.size();
        const QPoint cArrow = ToWidget(rGizmo.m_mFrame.TransformPoint(vTip * (0.7f * rGizmo.m_fSize)));
        const QPoint cOrigin = ToWidget(rGizmo.m_mFrame.GetTranslation());
        // Onto the arrow from beside it: the hover follows a move.
        QTest::mouseMove(m_pHandle, InWindow(cArrow + QPoint(0, 12)));
        m_pView->grabFramebuffer();
        QTest::mouseMove(m_pHandle, InWindow(cArrow));
        EXPECT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return rGizmo.GetHoveredHandle() == nHandle;
            },
            2000))
            << rGizmo.GetHoveredHandle();
        const QPoint cBy(static_cast<int>(std::lround((cArrow - cOrigin).x() * fBy)),
                         static_cast<int>(std::lround((cArrow - cOrigin).y() * fBy)));
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow));
        bool bDragged = true;
        for (int i = 1; i <= 8; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cArrow + cBy * i / 8));
            QTest::qWait(20);
            bDragged = bDragged && rGizmo.GetActiveHandle() == nHandle;
        }
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cArrow + cBy));
        EXPECT_TRUE(WaitForTree(Model()));
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
        return bDragged;
    };

    // Across the trunk (moved as it stands, the stitch would leave the axis by more than 0.8).
    EXPECT_TRUE(Drag(1, EyeVec3(1.0f, 0.0f, 0.0f), 0.5f));
    EXPECT_LT(OffAxis(), 0.05f) << "centred inside the trunk";
    EXPECT_NEAR((Start() - vFoot).Dot(vTrunkAxis), fHeight, 0.2f);
    EXPECT_GT(Axis().Dot(vTrunkAxis), 0.95f) << "along the trunk";
    EXPECT_TRUE(Stitch()->m_bValidPosition);
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Start(), vStart, 1e-3f, "undo of the drag across");

    // Down the trunk: it slides down inside it.
    EXPECT_TRUE(Drag(3, EyeVec3(0.0f, 0.0f, 1.0f), -2.5f));
    EXPECT_LT((Start() - vFoot).Dot(vTrunkAxis), fHeight - 0.5f) << "slid down the trunk";
    EXPECT_LT(OffAxis(), 0.05f) << "on the trunk's axis";
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectClose(Start(), vStart, 1e-3f, "undo of the drag down");
}

// The band stitch's generator selected: "Generate textures..." bakes the band into the picture the user
// names, as wide as the texture size row and as high as the band's aspect makes it; "Create/Apply
// material..." bakes again and makes the band's material of it, one undo step.
TEST_F(StitchToolsUserTest, TheBandMaterialButtonsBakeTheBandAndMakeItsMaterial)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("Stitched.gxm"));
    CGenerator* pStitches = StitchGenerator();
    ASSERT_NE(pStitches, nullptr);
    ASSERT_TRUE(Stitch()->m_bValidPosition);
    // The smallest pictures (512 wide) keep the bake short.
    pStitches->FindProperty("Band Region:Band Material:Texture size")->SetInt(3);
    pStitches->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(Model()));
    Model().SetAllSelected(false, true);
    pStitches->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    QTemporaryDir cDir;
    CModalAnswerer cAnswerer;

    cAnswerer.m_strFile = cDir.filePath("band.png");
    EXPECT_EQ(ClickTool("Band:Band Material:Generate textures..."), 0u);
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs.front().startsWith("Save Image|"));
    const QImage cBaked(cDir.filePath("band.png"));
    ASSERT_FALSE(cBaked.isNull());
    EXPECT_EQ(cBaked.width(), 512);
    EXPECT_EQ(cBaked.height(), static_cast<int>(512.0f * Stitch()->m_fBandAspect));
    EXPECT_FALSE(Stitch()->m_bBaking);
    // The band's bark, not one plain colour; the child's surface fills the picture under the parent's
    // blended layer (no black where the child should show).
    std::set<QRgb> setColours;
    int nSamples = 0, nBlack = 0;
    for (int y = 0; y < cBaked.height(); y += 3)
        for (int x = 0; x < cBaked.width(); x += 3)
        {
            const QRgb c = cBaked.pixel(x, y);
            setColours.insert(c);
            ++nSamples;
            nBlack += qRed(c) < 8 && qGreen(c) < 8 && qBlue(c) < 8;
        }
    EXPECT_GT(setColours.size(), 8u);
    EXPECT_LT(nBlack, nSamples / 20) << nBlack << " of " << nSamples << " samples black";

    CAssets* pAssets = Model().GetAssets();
    const size_t nMaterials = pAssets->GetMaterials().size();
    cAnswerer.m_strFile = cDir.filePath("made.png");
    EXPECT_EQ(ClickTool("Band:Band Material:Create/Apply material..."), 1u);
    ASSERT_EQ(pAssets->GetMaterials().size(), nMaterials + 1);
    const int32_t nMade = pAssets->GetMaterials().back().m_nID;
    EXPECT_EQ(pAssets->GetMaterials().back().m_strName, "made");
    EXPECT_EQ(Stitch()->m_anMaterialIds[CStitchNode::eBandMaterialId], nMade);
    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_NE(Stitch()->m_anMaterialIds[CStitchNode::eBandMaterialId], nMade);
}

// The styles sample's snapping stitch, its generator picked: the bar's style list shows "Snap to loop"
// (a style it offers no entry for) rather than its first entry; a step up the list is one undo step, and
// Ctrl+Z brings the snapping style back.
TEST_F(StitchToolsUserTest, TheSnappingStyleShowsInTheBarAndComesBackAfterAnUndo)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("StitchStyles.gxm"));
    CGenerator* pSnap = nullptr;
    for (CGenerator* pGenerator : Model().m_vGenerators)
        if (pGenerator->GetName() == "Snap")
            pSnap = pGenerator;
    ASSERT_NE(pSnap, nullptr);
    EyeProperty* pStyle = pSnap->FindProperty("Settings:Style");
    ASSERT_NE(pStyle, nullptr);
    ASSERT_EQ(pStyle->GetInt(), CStitchNode::eStyleSnapToLoop);
    auto StyleCombo = [&]
    {
        QComboBox* pCombo = TestSupport::ShownBarRowWidget<QComboBox>(*m_pWindow, "Settings:Style");
        EXPECT_NE(pCombo, nullptr);
        return pCombo;
    };
    Model().SetAllSelected(false, true);
    pSnap->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    QComboBox* pCombo = StyleCombo();
    ASSERT_NE(pCombo, nullptr);
    EXPECT_EQ(pCombo->currentText(), QString("Snap to loop"));

    m_pTree->FlushPendingUndo();
    const size_t nSteps = m_pTree->m_vUndo.size();
    pCombo->setFocus();
    QTest::keyClick(pCombo, Qt::Key_Up);
    ASSERT_TRUE(WaitForTree(Model()));
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(pStyle->GetInt(), CStitchNode::eStyleDisabled);

    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_EQ(pStyle->GetInt(), CStitchNode::eStyleSnapToLoop);
    ASSERT_FALSE(pSnap->GetNodes().empty());
    EXPECT_EQ(static_cast<CStitchNode*>(pSnap->GetNodes().front())->GetStyle(),
              CStitchNode::eStyleSnapToLoop);
    pCombo = StyleCombo();
    ASSERT_NE(pCombo, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pCombo->currentText() == QString("Snap to loop"); }, 5000))
        << pCombo->currentText().toStdString();
}

// Opened in generator editing with nothing selected, the stitched sample shows the stitch's status icon (the
// green tick of a stitch that sits on its parent) over the trunk at the stitch's centre; with the stitches
// selected it is still there.
TEST_F(StitchToolsUserTest, TheStatusIconShowsInGeneratorEditingWithNothingSelected)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("Stitched.gxm"));
    ASSERT_EQ(m_pTree->GetEditMode(), 0);
    Model().SetAllSelected(false, true);
    m_pWindow->SelectionChanged(false);
    ASSERT_TRUE(WaitForTree(Model()));
    ASSERT_NE(Stitch(), nullptr);
    ASSERT_TRUE(Stitch()->m_bValidPosition);
    // Green pixels within the icon's square round the centre (the bark round it is brown).
    auto GreenAtTheCentre = [&]()
    {
        m_pView->grabFramebuffer();
        const QImage cImage = m_pView->grabFramebuffer();
        const qreal r = m_pView->devicePixelRatioF();
        const QPoint c = ToWidget(Stitch()->m_vCenter);
        int n = 0;
        for (int y = int((c.y() - 20) * r); y <= int((c.y() + 20) * r); ++y)
            for (int x = int((c.x() - 20) * r); x <= int((c.x() + 20) * r); ++x)
            {
                if (x < 0 || y < 0 || x >= cImage.width() || y >= cImage.height())
                    continue;
                const QRgb p = cImage.pixel(x, y);
                n += qGreen(p) > 120 && qRed(p) < 100 && qBlue(p) < 100 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(GreenAtTheCentre(), 40);
    StitchGenerator()->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_GT(GreenAtTheCentre(), 40);
}

// The band stitch of the sample without a band material of its own: with its generator picked, the foot of
// the view shows the band's blend picture on its black backdrop; picked off again the view is the tree's,
// and in node editing with nothing picked the view asks for a stitch instead.
TEST_F(StitchToolsUserTest, TheBandBlendPictureShowsWhileTheStitchIsPicked)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("Stitched.gxm"));
    ASSERT_NE(Stitch(), nullptr);
    ASSERT_TRUE(Stitch()->m_bValidPosition);
    // The band's material row emptied: the band waits for a material made from its blend.
    StitchGenerator()->SetMultiPropertyItem(0, 0, CStitchNode::eBandMaterial, true, false);
    StitchGenerator()->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(Model()));
    ASSERT_LT(Stitch()->m_anMaterialIds[CStitchNode::eBandMaterialId], 1);
    // The backdrop's rim (45 to 50 pixels in from the lower left corner) and a row of the picture above it.
    auto Foot = [&](int& nRim, int& nPicture)
    {
        m_pView->grabFramebuffer();
        const QImage cImage = m_pView->grabFramebuffer();
        const int h = cImage.height();
        nRim = nPicture = 0;
        for (int x = 60; x < cImage.width() - 60; x += 4)
        {
            const QRgb p = cImage.pixel(x, h - 1 - 47);
            nRim += qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8 ? 1 : 0;
            const QRgb q = cImage.pixel(x, h - 1 - 52);
            nPicture += qRed(q) + qGreen(q) + qBlue(q) > 40 ? 1 : 0;
        }
    };
    int nRim = 0, nPicture = 0;
    Model().SetAllSelected(false, true);
    m_pWindow->SelectionChanged(false);
    ASSERT_TRUE(WaitForTree(Model()));
    Foot(nRim, nPicture);
    const int nRimBefore = nRim;
    EXPECT_FALSE(Model().m_bStitchPreviewHint);

    StitchGenerator()->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    ASSERT_TRUE(WaitForTree(Model()));
    Foot(nRim, nPicture);
    EXPECT_GT(nRim, nRimBefore + 20) << "the black rim of the picture";
    EXPECT_GT(nPicture, 20) << "the band's surface in the picture";

    Model().SetAllSelected(false, true);
    m_pWindow->SelectionChanged(false);
    QTest::keyClick(m_pView, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(m_pTree->GetEditMode(), 1);
    ASSERT_TRUE(WaitForTree(Model()));
    Foot(nRim, nPicture);
    EXPECT_LE(nRim, nRimBefore + 20);
    EXPECT_TRUE(Model().m_bStitchPreviewHint);
}
