// The freehand pane and its brush panels in the real main window: the property bar shows the pane in
// freehand editing, its tool buttons choose the tree window's freehand tool and paint target, its
// controls write the edit tools' settings, and its commands edit the edit node (one undo step each).
#include "SaplingViewFixture.h"

#include "editors/FreehandPaintWidget.h"
#include "editors/FreehandWidget.h"
#include "editors/PropertyBar.h"
#include "eye/EyeProperty.h"
#include "model/graph/NodeHandData.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

class FreehandPaneUserTest : public CSaplingViewFixture
{
  protected:
    CEditTools& Tools() { return *m_pTree->Get3dDisplaySystem()->GetEditTools(); }
    CFreehandWidget& Pane() { return *m_pWindow->GetPropertyBar()->GetFreehandWidget(); }

    // The sapling with its trunk as the edit node (a click in node editing), then freehand editing
    // through the property bar's "Freehand" button: the pane shows.
    void OpenWithTheTrunkInFreehand()
    {
        ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        m_pTree->SlotNodeEdit();
        QTest::qWait(100);
        const EyeBounds b = m_pTrunk->GetBoundingBox();
        m_cTrunk = ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.3f * b.GetSize().z));
        (void)ClickInView(m_cTrunk, [&] { return rModel.GetEditNode() == m_pTrunk; });
        ASSERT_EQ(rModel.GetEditNode(), m_pTrunk);
        QPushButton* pFreehand = m_pWindow->GetPropertyBar()->findChild<QPushButton*>("RightRibbon");
        ASSERT_NE(pFreehand, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pFreehand->isVisible(); }, 3000));
        QTest::mouseClick(pFreehand, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Tools().GetEditMode() == 2; }, 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Pane().isVisible(); }, 3000)) << "the bar shows the pane";
        // The view may have changed its size for the pane: the trunk's point again, after a frame.
        m_pView->grabFramebuffer();
        m_cTrunk = ToWidget(EyeVec3(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.3f * b.GetSize().z));
    }

    void Choose(QToolButton* pButton)
    {
        ASSERT_TRUE(pButton->isVisible());
        QTest::mouseClick(pButton, Qt::LeftButton);
    }

    // The idle pass of the program: it ends the open undo step.
    void CloseStep()
    {
        m_pWindow->OnIdle();
        m_pTree->FlushPendingUndo();
    }

    void Undo()
    {
        CloseStep();
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    }

    // With GROVIX_SCREENSHOT_DIR set, the property bar as a PNG picture.
    void ShotBar(const char* szName)
    {
        const QByteArray strFolder = qgetenv("GROVIX_SCREENSHOT_DIR");
        if (!strFolder.isEmpty())
            m_pWindow->GetPropertyBar()->grab().save(QString::fromUtf8(strFolder) + "/" + szName + ".png");
    }

    QPoint m_cTrunk;
};

// Each tool button shows its page and sets the tool (and for the paint buttons the paint target);
// entering freehand editing again shows the button and page of the tools' state, and a paint
// target the pane does not know leaves every button unchecked.
TEST_F(FreehandPaneUserTest, ToolButtonsAndTheEditToolsStateAgreeBothWays)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheTrunkInFreehand());
    CFreehandWidget& rPane = Pane();
    const struct
    {
        QToolButton* pButton;
        int nPage;
        uint32_t uiTool;
        int nLayer;
    } aCases[] = {{rPane.m_pBend, 3, CEditTools::eBend, -1},
                  {rPane.m_pPaintDisplacement, 0, CEditTools::ePaint, 0},
                  {rPane.m_pHandDraw, 4, CEditTools::eHandDraw, -1},
                  {rPane.m_pClickPlacement, 6, CEditTools::eClickPlace, -1},
                  {rPane.m_pVertexEdit, 5, CEditTools::eVertex, -1},
                  {rPane.m_pPaintVertices, 1, CEditTools::ePaint, 1},
                  {rPane.m_pPaintVertexColors, 2, CEditTools::ePaint, 2}};
    const std::vector<QToolButton*> vButtons = {
        rPane.m_pBend,       rPane.m_pPaintDisplacement, rPane.m_pHandDraw,         rPane.m_pClickPlacement,
        rPane.m_pVertexEdit, rPane.m_pPaintVertices,     rPane.m_pPaintVertexColors};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pButton->objectName().toStdString());
        // Every tool shows its picture.
        EXPECT_FALSE(c.pButton->icon().pixmap(16, 16).isNull());
        // Start from another tool, so that the click is what sets the state.
        QToolButton* pOther = c.pButton == rPane.m_pVertexEdit ? rPane.m_pBend : rPane.m_pVertexEdit;
        ASSERT_NO_FATAL_FAILURE(Choose(pOther));
        ASSERT_NO_FATAL_FAILURE(Choose(c.pButton));
        EXPECT_EQ(rPane.m_pStack->currentIndex(), c.nPage);
        EXPECT_EQ(Tools().GetFreehandTool(), c.uiTool);
        if (c.nLayer >= 0)
        {
            EXPECT_EQ(Tools().GetPaintLayer(), uint32_t(c.nLayer));
        }
        for (QToolButton* pButton : vButtons)
            EXPECT_EQ(pButton->isChecked(), pButton == c.pButton) << pButton->objectName().toStdString();

        // The same state set elsewhere, then the bar's next rebuild in freehand editing.
        ASSERT_NO_FATAL_FAILURE(Choose(pOther));
        Tools().SetFreehandTool(c.uiTool);
        if (c.nLayer >= 0)
            Tools().SetPaintLayer(uint32_t(c.nLayer));
        m_pWindow->GetPropertyBar()->RebuildRows();
        EXPECT_TRUE(c.pButton->isChecked());
        EXPECT_FALSE(pOther->isChecked());
        EXPECT_EQ(rPane.m_pStack->currentIndex(), c.nPage);
    }

    const int nPage = rPane.m_pStack->currentIndex();
    Tools().SetFreehandTool(CEditTools::ePaint);
    Tools().SetPaintLayer(7);
    m_pWindow->GetPropertyBar()->RebuildRows();
    for (QToolButton* pButton : vButtons)
        EXPECT_FALSE(pButton->isChecked()) << pButton->objectName().toStdString();
    EXPECT_EQ(rPane.m_pStack->currentIndex(), nPage);
    // A click still chooses a tool afterwards.
    ASSERT_NO_FATAL_FAILURE(Choose(rPane.m_pBend));
    EXPECT_EQ(Tools().GetFreehandTool(), uint32_t(CEditTools::eBend));
}

// The three brush panels edit one brush: a slider moved on one page shows on every page, the channel
// boxes store their mask, a chosen colour goes to the button and the tools at once, and a refresh
// stores nothing back (the tools keep values the sliders cannot show exactly).
TEST_F(FreehandPaneUserTest, TheBrushPanelsShareTheBrushOfTheEditTools)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheTrunkInFreehand());
    CFreehandWidget& rPane = Pane();
    ASSERT_NO_FATAL_FAILURE(Choose(rPane.m_pPaintVertices));
    CFreehandPaintWidget* apPanels[] = {rPane.m_pPaintWidget, rPane.m_pPaintWidget_2, rPane.m_pPaintWidget_3};

    // Value mode and colour mode show different value controls.
    for (CFreehandPaintWidget* pPanel : {rPane.m_pPaintWidget, rPane.m_pPaintWidget_2})
    {
        EXPECT_TRUE(pPanel->m_pwSetValue->isVisibleTo(pPanel));
        for (QWidget* pWidget : std::initializer_list<QWidget*>{pPanel->m_pwRGB, pPanel->m_pwR, pPanel->m_pwG,
                                                                pPanel->m_pwB, pPanel->m_pwSetColor})
            EXPECT_FALSE(pWidget->isVisibleTo(pPanel)) << pWidget->objectName().toStdString();
    }
    EXPECT_FALSE(rPane.m_pPaintWidget_3->m_pwSetValue->isVisibleTo(rPane.m_pPaintWidget_3));
    EXPECT_TRUE(rPane.m_pPaintWidget_3->m_pwSetColor->isVisibleTo(rPane.m_pPaintWidget_3));

    rPane.m_pPaintWidget_2->m_pwBrushSize->setValue(50);
    EXPECT_FLOAT_EQ(Tools().GetBrushSize(), 50.0f / 99.0f);
    QTest::mouseClick(rPane.m_pPaintWidget_2->m_pwSmoothCheck, Qt::LeftButton);
    EXPECT_EQ(Tools().GetPaintMode(), uint32_t(CEditTools::ePaintSmooth));
    g_pSysApp->UpdateFreehandPanel();
    for (CFreehandPaintWidget* pPanel : apPanels)
    {
        EXPECT_EQ(pPanel->m_pwBrushSize->value(), 50);
        EXPECT_TRUE(pPanel->m_pwSmoothCheck->isChecked());
        EXPECT_FALSE(pPanel->m_pwPlusMinusCheck->isChecked());
    }

    ASSERT_NO_FATAL_FAILURE(Choose(rPane.m_pPaintVertexColors));
    CFreehandPaintWidget& rColors = *rPane.m_pPaintWidget_3;
    Tools().SetPaintColorChannels(7);
    g_pSysApp->UpdateFreehandPanel();
    EXPECT_EQ(rColors.isEnabled(), Tools().AreVertexColorsEnabled());
    EXPECT_EQ(rPane.m_pwVertexColorMessage->text().toStdString(), Tools().GetVertexColorMessage());
    // The channel boxes as on a model with vertex colours.
    rColors.setEnabled(true);
    QTest::mouseClick(rColors.m_pwG, Qt::LeftButton);
    EXPECT_EQ(Tools().GetPaintColorChannels(), 5u) << "red and blue";
    rColors.ColorChanged(QColor(255, 0, 51));
    EXPECT_EQ(rColors.m_pwSetColor->GetColor(), QColor(255, 0, 51));
    EXPECT_FLOAT_EQ(Tools().GetPaintSetColor(0), 1.0f);
    EXPECT_FLOAT_EQ(Tools().GetPaintSetColor(1), 0.0f);
    EXPECT_FLOAT_EQ(Tools().GetPaintSetColor(2), 0.2f);
    ShotBar("freehand-pane-colors");

    Tools().SetBrushSize(0.2f);
    Tools().SetBrushFalloff(0.7f);
    Tools().SetBrushStrength(0.9f);
    Tools().SetPaintSetValue(1.2345f);
    g_pSysApp->UpdateFreehandPanel();
    EXPECT_FLOAT_EQ(Tools().GetBrushSize(), 0.2f);
    EXPECT_FLOAT_EQ(Tools().GetBrushFalloff(), 0.7f);
    EXPECT_FLOAT_EQ(Tools().GetBrushStrength(), 0.9f);
    EXPECT_FLOAT_EQ(Tools().GetPaintSetValue(), 1.2345f);
    for (CFreehandPaintWidget* pPanel : apPanels)
    {
        EXPECT_EQ(pPanel->m_pwBrushSize->value(), 20);
        EXPECT_EQ(pPanel->m_pwBrushFalloff->value(), 69);
        EXPECT_EQ(pPanel->m_pwBrushStrength->value(), 89);
    }
}

// The bend page: a slider at 500 of 999 stores 500 / 999 and reads back as 500; the trunk can be
// bent, so its controls are enabled with the tip. With growth on only the growth message shows.
TEST_F(FreehandPaneUserTest, BendPageStoresItsSlidersAndGrowthHidesThePages)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheTrunkInFreehand());
    CFreehandWidget& rPane = Pane();
    ASSERT_NO_FATAL_FAILURE(Choose(rPane.m_pBend));
    rPane.m_pwBendBrushSize->setValue(500);
    EXPECT_FLOAT_EQ(Tools().GetBendSize(), 500.0f / 999.0f);
    rPane.m_pwBendBrushCurvature->setValue(999);
    EXPECT_FLOAT_EQ(Tools().GetBendCurvature(), 1.0f);
    Tools().AdjustBendSize(0.0f);
    g_pSysApp->UpdateFreehandPanel();
    EXPECT_EQ(rPane.m_pwBendBrushSize->value(), 500);
    EXPECT_TRUE(rPane.m_pwBendClear->isEnabled());
    EXPECT_EQ(rPane.m_pwBendMessage->text(), "Tip: Hold down Ctrl to make the tool follow the pointer.");
    EXPECT_EQ(rPane.m_pwBendIndexLabel->text().toStdString(), Tools().GetBendIndexText());
    ShotBar("freehand-pane-bend");

    m_pTree->m_cTreeModel.m_sTimelineData.m_bGrowth = true;
    g_pSysApp->UpdateFreehandPanel();
    EXPECT_FALSE(rPane.m_pStack->isVisible());
    EXPECT_TRUE(rPane.m_pwModeMessage->isVisible());
    EXPECT_EQ(rPane.m_pwModeMessage->text(), "Disable growth to use freehand editing.");
    EXPECT_TRUE(rPane.m_pHandDraw->isEnabled()) << "the tool buttons stay usable";
    m_pTree->m_cTreeModel.m_sTimelineData.m_bGrowth = false;
    g_pSysApp->UpdateFreehandPanel();
    EXPECT_TRUE(rPane.m_pStack->isVisible());
    EXPECT_FALSE(rPane.m_pwModeMessage->isVisible());
}

// The click list: rows 1 and 3 of five placements removed leave 0, 2 and 4; "5" in "Change ID" gives
// the selected entries ID 5 and the box returns to "Change ID"; each command is one undo step.
TEST_F(FreehandPaneUserTest, ClickListRemovesAndRenumbersTheSelectedPlacements)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheTrunkInFreehand());
    CFreehandWidget& rPane = Pane();
    ASSERT_NO_FATAL_FAILURE(Choose(rPane.m_pClickPlacement));
    for (int i = 0; i < 5; ++i)
        m_pTrunk->AddClickSpot(0.1f * float(i + 1), 0.0f, 1);
    auto Percents = [&]
    {
        std::vector<float> v;
        for (const SClickSpot& r : m_pTrunk->m_pFreeHand->m_vClickSpots)
            v.push_back(r.m_fPercent);
        return v;
    };
    auto Groups = [&]
    {
        std::vector<int> v;
        for (const SClickSpot& r : m_pTrunk->m_pFreeHand->m_vClickSpots)
            v.push_back(r.m_nGroup);
        return v;
    };
    CloseStep();
    g_pSysApp->UpdateFreehandPanel();
    QListWidget& rList = *rPane.m_pwClickList;
    ASSERT_EQ(rList.count(), 5);
    EXPECT_EQ(rList.item(1)->text(), "ID: 1\t(p: 0.20, r: 0.00)");
    EXPECT_FALSE(rPane.m_pwRemoveClick->isEnabled()) << "nothing selected";

    auto Select = [&](std::initializer_list<int> lRows)
    {
        rList.clearSelection();
        for (int nRow : lRows)
        {
            const QRect r = rList.visualItemRect(rList.item(nRow));
            QTest::mouseClick(rList.viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
        }
    };
    Select({1, 3});
    ASSERT_EQ(rList.selectedItems().size(), 2);
    EXPECT_TRUE(rPane.m_pwRemoveClick->isEnabled());
    const size_t nSteps = m_pTree->m_vUndo.size();
    QTest::mouseClick(rPane.m_pwRemoveClick, Qt::LeftButton);
    EXPECT_EQ(Percents(), (std::vector<float>{0.1f, 0.3f, 0.5f}));
    EXPECT_EQ(rList.count(), 3);
    CloseStep();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);

    Select({0, 2});
    rPane.m_pwSelectecClickID->setCurrentIndex(0);
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 1})) << "\"Change ID\" itself changes nothing";
    rPane.m_pwSelectecClickID->setCurrentIndex(5);
    EXPECT_EQ(Groups(), (std::vector<int>{5, 1, 5}));
    EXPECT_EQ(rPane.m_pwSelectecClickID->currentIndex(), 0);
    EXPECT_EQ(rList.item(0)->text(), "ID: 5\t(p: 0.10, r: 0.00)");
    ShotBar("freehand-pane-clicks");

    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 1}));
    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_EQ(Percents(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));

    QTest::mouseClick(rPane.m_pwClearClicks, Qt::LeftButton);
    EXPECT_TRUE(m_pTrunk->m_pFreeHand->m_vClickSpots.empty());
    EXPECT_EQ(rList.count(), 0);
    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_EQ(m_pTrunk->m_pFreeHand->m_vClickSpots.size(), 5u);

    rPane.m_pwNextClickID->setCurrentIndex(4);
    EXPECT_EQ(Tools().GetForcedClickList(), 4);
}

// The hand-draw page converts the trunk (one undo step) and then moves its curve-fit scalar by half
// the node's scalar: "More" from 1.0 with scalar 1.0 gives 1.5, "Fewer" gives 0.5.
TEST_F(FreehandPaneUserTest, HandDrawPageConvertsTheTrunkAndStepsItsCurveFitScalar)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheTrunkInFreehand());
    CFreehandWidget& rPane = Pane();
    ASSERT_NO_FATAL_FAILURE(Choose(rPane.m_pHandDraw));
    ASSERT_TRUE(rPane.m_pwConvertButton->isEnabled());
    EXPECT_FALSE(rPane.m_pwMoreControlPoints->isEnabled());
    const size_t nSteps = m_pTree->m_vUndo.size();
    QTest::mouseClick(rPane.m_pwConvertButton, Qt::LeftButton);
    ASSERT_TRUE(m_pTrunk->IsHandDrawn());
    CloseStep();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    g_pSysApp->UpdateFreehandPanel();
    EXPECT_FALSE(rPane.m_pwConvertButton->isEnabled());
    ASSERT_TRUE(rPane.m_pwMoreControlPoints->isEnabled());
    ShotBar("freehand-pane-hand-draw");

    EyeProperty* pScalar = m_pTrunk->FindProperty("Hand Drawn:Resample:Curve fit scalar");
    ASSERT_NE(pScalar, nullptr);
    // The step is half the node's curve-fit scalar, which for a branch is the property's value; the
    // stroke's stored fit scalar differs so that a step taken from it shows.
    pScalar->SetReal(1.0);
    ASSERT_FLOAT_EQ(m_pTrunk->GetControlPointSpacing(), 1.0f);
    m_pTrunk->m_pHandDrawn->m_fControlPointScalar = 3.0f;
    QTest::mouseClick(rPane.m_pwMoreControlPoints, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(pScalar->GetReal(), 1.5);
    // "Fewer" goes down by half of whatever scalar the node reports now.
    const double dValue = pScalar->GetReal();
    const double dScalar = m_pTrunk->GetControlPointSpacing();
    ASSERT_NE(dScalar, double(m_pTrunk->m_pHandDrawn->m_fControlPointScalar));
    QTest::mouseClick(rPane.m_pwFewerControlPoints, Qt::LeftButton);
    EXPECT_NEAR(pScalar->GetReal(), std::max(0.0, dValue - 0.5 * dScalar), 1e-6);
    QTest::mouseClick(rPane.m_pwRedistributeControlPoints, Qt::LeftButton);
    EXPECT_FALSE(m_pTrunk->m_pHandDrawn->m_vTransformedControlPoints.empty())
        << "the stroke was fitted again";
}

// "Features" paints the feature layer: a Space stroke on the trunk is one undo step, the panel's
// "Clear" empties that layer (one more step) and the displacement layer is never touched.
TEST_F(FreehandPaneUserTest, FeaturesPaintsTheFeatureLayerAndClearEmptiesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTheTrunkInFreehand());
    CFreehandWidget& rPane = Pane();
    ASSERT_NO_FATAL_FAILURE(Choose(rPane.m_pPaintVertices));
    rPane.m_pPaintWidget_2->m_pwBrushStrength->setValue(99);
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    auto Layer = [&](int nLayer)
    {
        return m_pTrunk->m_pFreeHand != nullptr ? m_pTrunk->m_pFreeHand->m_aPaintLayers[nLayer].m_vData
                                                : std::vector<float>();
    };
    CloseStep();
    const size_t nSteps = m_pTree->m_vUndo.size();
    // The view takes the focus back from the pane before the pointer comes in.
    m_pView->setFocus();
    (void)QTest::qWaitFor([&] { return m_pView->hasFocus(); }, 1000);
    QTest::keyPress(m_pView, Qt::Key_Space);
    QTest::mouseMove(m_pHandle, InWindow(m_cTrunk + QPoint(1, 0)));
    QTest::mouseMove(m_pHandle, InWindow(m_cTrunk));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tools().IsBrushOnSurface(); }, 2000));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(m_cTrunk));
    for (int i = 1; i <= 6; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(m_cTrunk + QPoint(0, -3 * i)));
        QTest::qWait(15);
    }
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(m_cTrunk + QPoint(0, -18)));
    QTest::keyRelease(m_pView, Qt::Key_Space);
    ASSERT_TRUE(WaitForTree(rModel));
    CloseStep();
    const std::vector<float> vPainted = Layer(SFreeHandData::ePaintVertices);
    ASSERT_FALSE(vPainted.empty()) << "the stroke painted the feature layer";
    EXPECT_TRUE(Layer(SFreeHandData::ePaintDisplacement).empty());
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);

    QTest::mouseClick(rPane.m_pPaintWidget_2->m_pwClear, Qt::LeftButton);
    EXPECT_TRUE(Layer(SFreeHandData::ePaintVertices).empty());
    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_EQ(Layer(SFreeHandData::ePaintVertices), vPainted);
    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_TRUE(Layer(SFreeHandData::ePaintVertices).empty());
}
