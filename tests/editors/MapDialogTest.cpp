// The map editor popup on its own, over a material record of the test: the square-root scale of its
// sliders, the size in its map title, which controls each kind of map offers, the reports of a burst
// of changes (once, 100 ms after the first, and at once when the popup closes), the channel, the file
// browser of a map without a file, and copy, paste and reset of the adjustments.
#include "editors/MapDialog.h"
#include "assets/Assets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
class MapDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pDialog = std::make_unique<CMapDialog>(nullptr);
        // No dialog of the main window here: the file question answers from the test.
        m_pDialog->SetOpenFileNameHandler(
            [this](QWidget*, const QString&, const QString&, const QString& strStart)
            {
                m_astrBrowseStarts << strStart;
                return m_strBrowseAnswer;
            });
        for (CAssets::SMaterialMap& rMap : m_sMaterial.m_aMaps)
            rMap.m_strTexFilename = "map.png";
    }
    void Open(int nMap)
    {
        m_pDialog->EditMap(&m_sMaterial, nMap, nullptr, nullptr, QPoint(700, 100));
        m_pSpy = std::make_unique<QSignalSpy>(m_pDialog.get(), &CMapDialog::MapEdited);
    }
    // The reports so far as (undo, reload) pairs; the list is emptied.
    std::vector<std::pair<bool, bool>> TakeReports()
    {
        std::vector<std::pair<bool, bool>> v;
        for (const QList<QVariant>& r : *m_pSpy)
            v.emplace_back(r[0].toBool(), r[1].toBool());
        m_pSpy->clear();
        return v;
    }
    // Waits out the burst timer.
    void WaitForReport()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_pDialog->IsEmitPending(); }, 5000));
    }
    CAssets::SMaterialMap Stored()
    {
        CAssets::SMaterialMap sMap = m_sMaterial.m_aMaps[m_pDialog->GetMapIndex()];
        m_pDialog->StoreMap(sMap);
        return sMap;
    }

    CAssets::SMaterial m_sMaterial;
    std::unique_ptr<CMapDialog> m_pDialog;
    std::unique_ptr<QSignalSpy> m_pSpy;
    QStringList m_astrBrowseStarts;
    QString m_strBrowseAnswer;
};

using TReports = std::vector<std::pair<bool, bool>>;

TEST_F(MapDialogTest, SignedSlidersWorkOnASquareRootScaleAndTheTitleGivesTheHeldSize)
{
    const struct
    {
        int nPosition;
        float fValue;
    } asCases[] = {{0, 0.0f},     {5000, 0.25f},   {-5000, -0.25f},
                   {10000, 1.0f}, {-10000, -1.0f}, {-3000, -0.09f}};
    for (const auto& c : asCases)
    {
        EXPECT_NEAR(CMapDialog::SignedSliderValue(c.nPosition), c.fValue, 1e-6f) << c.nPosition;
        EXPECT_EQ(CMapDialog::SignedSliderPosition(c.fValue), c.nPosition) << c.fValue;
    }
    EXPECT_EQ(CMapDialog::MapGroupTitle(16, 16, 16, 16), "Map");
    EXPECT_EQ(CMapDialog::MapGroupTitle(512, 512, 512, 512), "Map  ( 512 x 512 )");
    EXPECT_EQ(CMapDialog::MapGroupTitle(2048, 2048, 1024, 1024), "Map  ( 1024 x 1024 ) (Orig: 2048 x 2048 )");
    EXPECT_EQ(CMapDialog::MapGroupTitle(8, 40.5f, 8, 40.5f), "Map  ( 8 x 40 )");

    // Opened on a map, the controls show its values and its group the size it is held at.
    CAssets::SMaterialMap& rMap = m_sMaterial.m_aMaps[CAssets::eMapGloss];
    rMap.m_fTexContrast = -0.09f;
    rMap.m_fTexMax = 0.5f;
    rMap.m_fTexSizeX = rMap.m_fTexSizeY = 2048.0f;
    m_sMaterial.m_avTextureSizes[CAssets::eTexNormalGloss] = EyeVec2(1024.0f, 1024.0f);
    Open(CAssets::eMapGloss);
    EXPECT_EQ(m_pDialog->windowTitle(), "Edit Map - Gloss");
    EXPECT_EQ(m_pDialog->Slider(CMapDialog::eContrast)->value(), -3000);
    EXPECT_EQ(m_pDialog->Slider(CMapDialog::eMaximum)->value(), 5000);
    EXPECT_EQ(m_pDialog->m_pMapLabel->title(), "Map  ( 1024 x 1024 ) (Orig: 2048 x 2048 )");
    EXPECT_TRUE(m_pDialog->isVisible());
    // The popup's top-right corner is at the point it was opened at (it fits the screen there).
    EXPECT_EQ(m_pDialog->frameGeometry().topRight() + QPoint(1, 0), QPoint(700, 100));
}

TEST_F(MapDialogTest, EachKindOfMapOffersItsOwnControls)
{
    const struct
    {
        int nMap;
        bool bChannel, bColorAdjustments, bInvertRgb, bLevels;
    } asCases[] = {
        {CAssets::eMapOpacity, true, false, false, true}, {CAssets::eMapNormal, false, false, true, false},
        {CAssets::eMapColor, false, true, true, true},    {CAssets::eMapAO, true, false, false, true},
        {CAssets::eMapCustom2, false, true, true, true},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.nMap);
        Open(c.nMap);
        EXPECT_EQ(m_pDialog->m_pChannel->isEnabled(), c.bChannel);
        EXPECT_EQ(m_pDialog->m_pNormalize->isEnabled(), c.bChannel);
        for (int i : {CMapDialog::eSaturation, CMapDialog::eRed, CMapDialog::eGreen, CMapDialog::eBlue})
        {
            EXPECT_EQ(m_pDialog->Slider(i)->isEnabled(), c.bColorAdjustments) << i;
            EXPECT_EQ(m_pDialog->ResetButton(i)->isEnabled(), c.bColorAdjustments) << i;
        }
        EXPECT_EQ(m_pDialog->m_pToLinear->isEnabled(), c.bColorAdjustments);
        EXPECT_EQ(m_pDialog->m_pInvertRed->isEnabled(), c.bInvertRgb);
        EXPECT_EQ(m_pDialog->m_pInvertBlue->isEnabled(), c.bInvertRgb);
        for (int i : {CMapDialog::eBrightness, CMapDialog::eMinimum, CMapDialog::eMaximum})
        {
            EXPECT_EQ(m_pDialog->Slider(i)->isEnabled(), c.bLevels) << i;
            EXPECT_TRUE(m_pDialog->ResetButton(i)->isEnabled()) << i;
        }
        EXPECT_TRUE(m_pDialog->Slider(CMapDialog::eContrast)->isEnabled());
        EXPECT_TRUE(m_pDialog->m_pInvert->isEnabled());
        EXPECT_TRUE(m_pDialog->m_pFilename->isEnabled());
    }
}

TEST_F(MapDialogTest, ABurstOfChangesIsReportedOnceAndADragAsksForOneUndoStep)
{
    // Opened on a map whose channel the combo already shows: nothing is left pending.
    m_sMaterial.m_aMaps[CAssets::eMapColor].m_nTexSource = 1;
    Open(CAssets::eMapColor);
    QSlider* pBrightness = m_pDialog->Slider(CMapDialog::eBrightness);
    // A drag: pressed, moved in steps; the first report asks for the undo step, later ones not.
    pBrightness->setSliderDown(true);
    for (int nPosition = 500; nPosition <= 2500; nPosition += 500)
        pBrightness->setValue(nPosition);
    EXPECT_TRUE(m_pDialog->IsEmitPending());
    EXPECT_TRUE(TakeReports().empty()) << "nothing before the burst's time is up";
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, false}}));
    for (int nPosition = 3000; nPosition <= 5000; nPosition += 1000)
        pBrightness->setValue(nPosition);
    WaitForReport();
    pBrightness->setSliderDown(false);
    EXPECT_EQ(TakeReports(), (TReports{{false, false}}));
    EXPECT_NEAR(Stored().m_fTexBrightness, 0.25f, 1e-6f);
    // A move without a drag, by the keyboard, asks for a step of its own.
    pBrightness->setFocus();
    QTest::keyClick(pBrightness, Qt::Key_Right);
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, false}}));
    EXPECT_GT(Stored().m_fTexBrightness, 0.25f);

    // A check box, a reset button and the file: each asks for its step; the file reloads the map.
    m_pDialog->m_pInvert->click();
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, false}}));
    EXPECT_NE(Stored().m_uiFlags & CAssets::c_uiTexInvert, 0u);
    QTest::mouseClick(m_pDialog->ResetButton(CMapDialog::eBrightness), Qt::LeftButton);
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, false}}));
    EXPECT_EQ(Stored().m_fTexBrightness, 0.0f);
    m_pDialog->m_pFilename->setFocus();
    m_pDialog->m_pFilename->selectAll();
    QTest::keyClicks(m_pDialog->m_pFilename, "bark.png");
    QTest::keyClick(m_pDialog->m_pFilename, Qt::Key_Return);
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, true}}));
    EXPECT_EQ(Stored().m_strTexFilename, "bark.png");
    EXPECT_TRUE(m_pDialog->isVisible()) << "the Return that ended the file name keeps the popup";
    // Reload reads the file again at once and asks for no step.
    QTest::mouseClick(m_pDialog->m_pReload, Qt::LeftButton);
    EXPECT_EQ(TakeReports(), (TReports{{false, true}}));

    // Closing within the burst's time reports first, then lets go of the receiver and hides.
    QObject cReceiver;
    int nReceived = 0;
    QObject::connect(m_pDialog.get(), &CMapDialog::MapEdited, &cReceiver, [&](bool, bool) { ++nReceived; });
    m_pDialog->Slider(CMapDialog::eContrast)->setValue(4000);
    ASSERT_TRUE(m_pDialog->IsEmitPending());
    QEvent cDeactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(m_pDialog.get(), &cDeactivate);
    EXPECT_EQ(nReceived, 1);
    EXPECT_FALSE(m_pDialog->IsEmitPending());
    EXPECT_FALSE(m_pDialog->isVisible());
    m_pDialog->ScheduleEmit();
    WaitForReport();
    EXPECT_EQ(nReceived, 1) << "disconnected once hidden";
}

TEST_F(MapDialogTest, TheChannelIsStoredWithAReloadAndComesAlongWhenTheNextMapOpens)
{
    // Opening the Opacity map after a map without a channel changes the channel combo while
    // loading: the first change then asks for a step and a reload.
    m_sMaterial.m_aMaps[CAssets::eMapColor].m_nTexSource = 0;
    Open(CAssets::eMapColor);
    EXPECT_EQ(m_pDialog->m_pChannel->currentIndex(), -1);
    m_pDialog->EditMap(&m_sMaterial, CAssets::eMapOpacity, nullptr, nullptr, QPoint(700, 100));
    EXPECT_FALSE(m_pDialog->IsEmitPending()) << "filling the controls starts no report";
    m_pDialog->Slider(CMapDialog::eMinimum)->setValue(1000);
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, true}}));
    EXPECT_NEAR(Stored().m_fTexMin, 0.1f, 1e-6f);

    m_pDialog->m_pChannel->setCurrentIndex(3);
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, true}}));
    EXPECT_EQ(Stored().m_nTexSource, 4) << "Alpha";
}

TEST_F(MapDialogTest, AMapWithoutAFileOpensTheBrowserAtTheMaterialsFirstFile)
{
    for (CAssets::SMaterialMap& rMap : m_sMaterial.m_aMaps)
        rMap.m_strTexFilename.clear();
    m_sMaterial.m_aMaps[CAssets::eMapGloss].m_strTexFilename = "/maps/bark_Gloss.png";
    m_sMaterial.m_aMaps[CAssets::eMapHeight].m_strTexFilename = "/maps/bark_Height.png";
    // Cancelled: nothing changes.
    Open(CAssets::eMapNormal);
    EXPECT_EQ(m_astrBrowseStarts, QStringList({"/maps/bark_Gloss.png"}));
    EXPECT_FALSE(m_pDialog->IsEmitPending());
    EXPECT_EQ(m_pDialog->m_pFilename->text(), "");
    // Chosen: the file is reported with a step and a reload.
    m_strBrowseAnswer = "/maps/bark_Normal.png";
    QTest::mouseClick(m_pDialog->m_pBrowse, Qt::LeftButton);
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, true}}));
    EXPECT_EQ(Stored().m_strTexFilename, "/maps/bark_Normal.png");
    EXPECT_EQ(m_astrBrowseStarts.size(), 2);
    // A map with a file opens no browser; Clear empties the file.
    Open(CAssets::eMapGloss);
    EXPECT_EQ(m_astrBrowseStarts.size(), 2);
    QTest::mouseClick(m_pDialog->m_pResetFilename, Qt::LeftButton);
    WaitForReport();
    EXPECT_EQ(TakeReports(), (TReports{{true, true}}));
    EXPECT_EQ(Stored().m_strTexFilename, "");
}

TEST_F(MapDialogTest, AdjustmentsAreCopiedPastedAndResetWithTheirOwnReport)
{
    // Reset on the Color map: every enabled adjustment back to its start, sRGB to Linear on.
    CAssets::SMaterialMap& rColor = m_sMaterial.m_aMaps[CAssets::eMapColor];
    rColor.m_fTexBrightness = 0.25f;
    rColor.m_fTexSaturation = -0.5f;
    rColor.m_vTexTint = EyeVec3(0.1f, 0.2f, 0.3f);
    rColor.m_fTexMin = 0.2f;
    rColor.m_fTexMax = 0.7f;
    rColor.m_uiFlags =
        (rColor.m_uiFlags & ~CAssets::c_uiTexToLinear) | CAssets::c_uiTexInvert | CAssets::c_uiTexInvertGreen;
    Open(CAssets::eMapColor);
    m_pDialog->ResetAdjustments();
    EXPECT_EQ(TakeReports(), (TReports{{true, false}}));
    const CAssets::SMaterialMap sReset = Stored();
    EXPECT_EQ(sReset.m_fTexBrightness, 0.0f);
    EXPECT_EQ(sReset.m_fTexSaturation, 0.0f);
    EXPECT_EQ(sReset.m_vTexTint, EyeVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(sReset.m_fTexMin, 0.0f);
    EXPECT_EQ(sReset.m_fTexMax, 1.0f);
    EXPECT_EQ(sReset.m_uiFlags & (CAssets::c_uiTexInvert | CAssets::c_uiTexInvertGreen), 0u);
    EXPECT_NE(sReset.m_uiFlags & CAssets::c_uiTexToLinear, 0u);
    EXPECT_EQ(sReset.m_nTexSource, rColor.m_nTexSource) << "the Color map has no channel to reset";

    // Paste waits for a copy; a Gloss map's adjustments (channel Alpha) pasted into a Metallic map
    // whose channel is Red select Alpha and reload.
    EXPECT_FALSE(m_pDialog->HasCopiedAdjustments());
    CAssets::SMaterialMap& rGloss = m_sMaterial.m_aMaps[CAssets::eMapGloss];
    rGloss.m_nTexSource = 4;
    rGloss.m_fTexContrast = 0.36f;
    rGloss.m_uiFlags |= CAssets::c_uiTexInvert;
    rGloss.m_strTexFilename = "gloss.png";
    Open(CAssets::eMapGloss);
    m_pDialog->CopyAdjustments();
    EXPECT_TRUE(m_pDialog->HasCopiedAdjustments());
    m_sMaterial.m_aMaps[CAssets::eMapMetallic].m_nTexSource = 1;
    Open(CAssets::eMapMetallic);
    m_pDialog->PasteAdjustments();
    EXPECT_EQ(TakeReports(), (TReports{{true, true}}));
    const CAssets::SMaterialMap sPasted = Stored();
    EXPECT_EQ(sPasted.m_nTexSource, 4);
    EXPECT_NEAR(sPasted.m_fTexContrast, 0.36f, 1e-4f);
    EXPECT_NE(sPasted.m_uiFlags & CAssets::c_uiTexInvert, 0u);
    EXPECT_EQ(sPasted.m_strTexFilename, "map.png") << "the file is never pasted";
    // The same channel again: no reload.
    m_pDialog->PasteAdjustments();
    EXPECT_EQ(TakeReports(), (TReports{{true, false}}));

    // The menu of the adjustments button, opened by a press, offers the three entries.
    QStringList astrEntries;
    std::function<void()> fnPoll = [&]
    {
        QMenu* pMenu = m_pDialog->findChild<QMenu*>();
        if (pMenu == nullptr || !pMenu->isVisible())
        {
            QTimer::singleShot(10, fnPoll);
            return;
        }
        for (QAction* pAction : pMenu->actions())
            if (!pAction->isSeparator())
                astrEntries << pAction->text() + (pAction->isEnabled() ? "" : " (off)");
        QTest::mouseClick(pMenu, Qt::LeftButton, Qt::NoModifier,
                          pMenu->actionGeometry(pMenu->actions().last()).center());
    };
    QTimer::singleShot(0, fnPoll);
    QTest::mousePress(m_pDialog->m_pCopyPaste, Qt::LeftButton);
    EXPECT_EQ(astrEntries, QStringList({"Copy adjustments", "Paste adjustments", "Reset adjustments"}));
    EXPECT_EQ(TakeReports(), (TReports{{true, true}})) << "Reset sets the Metallic map's channel back to Red";
    EXPECT_EQ(Stored().m_nTexSource, 1);
}
} // namespace
