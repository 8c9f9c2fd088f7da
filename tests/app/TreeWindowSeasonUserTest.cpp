// The season popup in the real main window, used as a user would: Alt+S in the viewport and the
// Season button open it, its slider sets the model's season, the arrow buttons step between the
// season labels, the dropped-leaves switch, and the label editor's rows.
#include "MainWindowTestSupport.h"

#include "editors/SeasonSelector.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "widgets/DragSpinBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>

class TreeWindowSeasonUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void OpenSample()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1200, 900);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"),
                                                 false, false));
        }
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        for (CDisplaySystemWidget* p : m_pWindow->findChildren<CDisplaySystemWidget*>())
            if (p->GetDisplaySystem() == m_pTree && (m_pView == nullptr || p->width() > m_pView->width()))
                m_pView = p;
        ASSERT_NE(m_pView, nullptr);
        m_pView->setFocus();
    }

    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    void SetSeason(float fSeason)
    {
        STimelineData sRecord = Model().m_sTimelineData;
        sRecord.m_fSeason = fSeason;
        Model().SetTimelineData(sRecord);
    }
    CSeasonSelector* Selector() { return qobject_cast<CSeasonSelector*>(m_pTree->m_pSeasonSelector); }
    // Opens the popup with Alt+S in the viewport.
    CSeasonSelector* OpenWithKeys()
    {
        m_pView->setFocus();
        QTest::keyClick(m_pView, Qt::Key_S, Qt::AltModifier);
        QApplication::processEvents();
        return Selector();
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTree = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
};

TEST_F(TreeWindowSeasonUserTest, AltSAndTheSeasonButtonOpenOnePopupThatSetsTheSeason)
{
    OpenSample();
    EXPECT_EQ(m_pTree->m_pSeasonSelector, nullptr) << "made on first use";
    SetSeason(0.25f);
    CSeasonSelector* pSelector = OpenWithKeys();
    ASSERT_NE(pSelector, nullptr);
    EXPECT_TRUE(pSelector->isVisible());
    EXPECT_EQ(pSelector->windowTitle(), "Season");
    // Opening shows the season without writing it back.
    EXPECT_EQ(pSelector->GetSlider()->value(), 2500);
    EXPECT_FLOAT_EQ(Model().m_sTimelineData.m_fSeason, 0.25f);

    // A click three quarters along the slider moves the season there.
    QSlider* pSlider = pSelector->GetSlider();
    QTest::mouseClick(pSlider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(pSlider->width() * 3 / 4, pSlider->height() / 2));
    QApplication::processEvents();
    EXPECT_NEAR(Model().m_sTimelineData.m_fSeason, 0.75f, 0.05f);
    EXPECT_FLOAT_EQ(Model().m_sTimelineData.m_fSeason, float(pSlider->value()) / 10000.0f);

    QTest::mouseClick(pSelector->GetShowDroppedLeaves(), Qt::LeftButton);
    EXPECT_TRUE(Model().m_sTimelineData.m_bSeasonShowDroppedLeaves);

    // The Season button shows the same popup, untitled, with the current state.
    pSelector->hide();
    QPushButton* pButton = m_pTree->GetToolbarButton(CTreeWindow::eButtonSeason);
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->isVisible());
    QTest::mouseClick(pButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Selector(), pSelector);
    EXPECT_TRUE(pSelector->isVisible());
    EXPECT_EQ(pSelector->windowTitle(), "");
    EXPECT_TRUE(pSelector->GetShowDroppedLeaves()->isChecked());
    if (const char* szFolder = std::getenv("GROVIX_SCREENSHOT_DIR"))
        pSelector->grab().save(QString(szFolder) + "/season_popup.png");
    pSelector->hide();
}

TEST_F(TreeWindowSeasonUserTest, ArrowButtonsStepBetweenTheLabelsAndWrap)
{
    OpenSample();
    CSeasonSelector* pSelector = OpenWithKeys();
    ASSERT_NE(pSelector, nullptr);
    QToolButton* pPrevious = pSelector->findChild<QToolButton*>("m_pPrevious");
    QToolButton* pNext = pSelector->findChild<QToolButton*>("m_pNext");
    ASSERT_NE(pPrevious, nullptr);
    ASSERT_NE(pNext, nullptr);
    struct SCase
    {
        float fSeason;
        bool bNext;
        int nSlider;
    };
    // Default labels: Spring 0, Summer 0.333, Autumn 0.666, Winter 1.
    const SCase aCases[] = {
        {0.5f, true, 6660}, {0.5f, false, 3330},  {1.0f, true, 0},       {0.0f, false, 10000},
        {0.333f, false, 0}, {0.333f, true, 6660}, {0.3335f, true, 6660},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.fSeason << (c.bNext ? " next" : " previous"));
        SetSeason(c.fSeason);
        QTest::mouseClick(c.bNext ? pNext : pPrevious, Qt::LeftButton);
        EXPECT_EQ(pSelector->GetSlider()->value(), c.nSlider);
        EXPECT_FLOAT_EQ(Model().m_sTimelineData.m_fSeason, float(c.nSlider) / 10000.0f);
    }
    // Without labels the arrows change nothing.
    STimelineData sRecord = Model().m_sTimelineData;
    sRecord.m_vSeasonLabels.clear();
    sRecord.m_fSeason = 0.4f;
    Model().SetTimelineData(sRecord);
    pSelector->GetSlider()->blockSignals(true);
    pSelector->GetSlider()->setValue(4000);
    pSelector->GetSlider()->blockSignals(false);
    QTest::mouseClick(pNext, Qt::LeftButton);
    QTest::mouseClick(pPrevious, Qt::LeftButton);
    EXPECT_EQ(pSelector->GetSlider()->value(), 4000);
    EXPECT_FLOAT_EQ(Model().m_sTimelineData.m_fSeason, 0.4f);

    // A press on a label's name moves the slider to that label.
    sRecord.m_vSeasonLabels = DefaultSeasonLabels();
    Model().SetTimelineData(sRecord);
    const QRect cAutumn = pSelector->LabelHitRect(0.666f, "Autumn");
    QTest::mousePress(pSelector, Qt::LeftButton, Qt::NoModifier, cAutumn.center());
    QTest::mouseRelease(pSelector, Qt::LeftButton, Qt::NoModifier, cAutumn.center());
    EXPECT_EQ(pSelector->GetSlider()->value(), 6660);
    pSelector->hide();
}

TEST_F(TreeWindowSeasonUserTest, LabelEditorDeletesAtOnceAndSortsWhatItWrites)
{
    OpenSample();
    CSeasonSelector* pSelector = OpenWithKeys();
    ASSERT_NE(pSelector, nullptr);
    QTest::mouseClick(pSelector->findChild<QPushButton*>("m_pEdit"), Qt::LeftButton);
    CSeasonLabelDialog* pEditor = pSelector->GetLabelDialog();
    ASSERT_TRUE(pEditor->isVisible());
    EXPECT_EQ(pEditor->windowTitle(), "");
    ASSERT_EQ(pEditor->GetRows().size(), 4);
    EXPECT_FALSE(pSelector->m_bHideOnDeactivate) << "the popup stays while the editor is open";

    // Deleting "Summer" reaches the model at once.
    QTest::mouseClick(pEditor->GetRows()[1].m_pDelete, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(Model().m_sTimelineData.m_vSeasonLabels.size(), 3u);
    EXPECT_EQ(Model().m_sTimelineData.m_vSeasonLabels[1].m_strName, "Autumn");

    // A new row takes the season as its position; a rename waits for the editor to close, which
    // writes the rows sorted by position.
    SetSeason(0.1f);
    QTest::mouseClick(pEditor->findChild<QPushButton*>("m_pAdd"), Qt::LeftButton);
    ASSERT_EQ(pEditor->GetRows().size(), 4);
    const SSeasonLabelRow& rNew = pEditor->GetRows().back();
    EXPECT_EQ(rNew.m_pName->text(), "New");
    EXPECT_NEAR(rNew.m_pPosition->value(), 0.1, 1e-6);
    rNew.m_pName->setText("Late winter");
    EXPECT_EQ(Model().m_sTimelineData.m_vSeasonLabels.size(), 3u);
    pEditor->hide();
    QApplication::processEvents();
    const std::vector<SSeasonLabel>& vLabels = Model().m_sTimelineData.m_vSeasonLabels;
    ASSERT_EQ(vLabels.size(), 4u);
    const char* c_aszOrder[] = {"Spring", "Late winter", "Autumn", "Winter"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(vLabels[i].m_strName, c_aszOrder[i]) << i;
    EXPECT_TRUE(pSelector->m_bHideOnDeactivate) << "closing the editor gives the popup its click-away back";
    // The editor keeps showing the rows in the order they were entered.
    EXPECT_EQ(pEditor->GetRows()[1].m_pName->text(), "Autumn");
    pSelector->hide();
}
