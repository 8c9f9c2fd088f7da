// The material pane's editors in the real window: a map tile's thumbnail opens the map editor, whose
// burst of changes is one undo step on the map; a new Color file there offers the maps beside it; the
// season button opens the curve editor on the material's season curve; the colour buttons of the map
// tiles and of the variations open the colour picker, one step per opening; and the material's
// preview is stored as its thumbnail, which the model file keeps.
#include "MaterialPaneFixture.h"
#include "editors/AssetMaterialSetPane.h"
#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "editors/MapDialog.h"
#include "editors/OpenGLPreview.h"
#include "model/graph/SplineProperty.h"
#include "widgets/ColorButton.h"
#include "widgets/MiniColorDialog.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace
{
class MaterialMapEditorUserTest : public CMaterialPaneFixture
{
  protected:
    QGroupBox* Tile(int k)
    {
        const QList<QGroupBox*> apTiles =
            Child<QWidget>("m_pMaps")->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
        return k < apTiles.size() ? apTiles[k] : nullptr;
    }
    // Clicks the tile's thumbnail as the user does; the map editor it opened.
    CMapDialog* OpenMapEditor(int k)
    {
        QTest::mouseClick(Tile(k)->findChild<COpenGLPushButton*>("MapTexture"), Qt::LeftButton);
        CMapDialog* pDialog = m_pPane->GetMapDialog();
        EXPECT_NE(pDialog, nullptr);
        EXPECT_TRUE(pDialog != nullptr && pDialog->isVisible());
        return pDialog;
    }
    // The user clicks elsewhere: the popup loses the activation and hides.
    void ClickAway(QWidget* pPopup)
    {
        m_pWindow->activateWindow();
        // The activation comes back from the display later; waiting for it keeps it from reaching the
        // next popup the test opens, which would then hide as if the user had clicked away from it.
        (void)QTest::qWaitForWindowActive(m_pWindow.get(), 5000);
        QEvent cDeactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(pPopup, &cDeactivate);
        EXPECT_FALSE(pPopup->isVisible());
        // The focus changes the display still owes for this (the popup's window went away while it
        // had the focus) are taken now, not when the next popup has opened.
        QGuiApplication::sync();
        QApplication::processEvents();
    }
    CMiniColorDialog* Picker()
    {
        CMiniColorDialog* pPicker = m_pWindow->GetMiniColorDialog();
        // The picker asks for the activation when it opens; once the display has given it, no late
        // activation change of an earlier opening can reach it and hide it as a click away would.
        QGuiApplication::sync();
        if (pPicker != nullptr)
            (void)QTest::qWaitForWindowActive(pPicker, 5000);
        EXPECT_TRUE(pPicker != nullptr && pPicker->isVisible());
        return pPicker;
    }
};

TEST_F(MaterialMapEditorUserTest, AMapTilesThumbnailOpensTheMapEditorWhoseBurstIsOneUndoStep)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    const int32_t nId = Material().m_nID;
    const CAssets::SMaterialMap sBefore = Material().m_aMaps[CAssets::eMapGloss];
    ASSERT_TRUE(sBefore.m_strTexFilename.empty());
    QImage cImage(8, 8, QImage::Format_RGB32);
    cImage.fill(Qt::darkGray);
    const QString strGloss = m_cDir.filePath("bark_Gloss.png");
    ASSERT_TRUE(cImage.save(strGloss));

    // The Gloss map has no file: the editor asks for one at once, and the file chosen is one step.
    CModalAnswerer cAnswer;
    cAnswer.m_strFile = strGloss;
    const uint64_t nOpened = UndoState();
    CMapDialog* pDialog = OpenMapEditor(CAssets::eMapGloss);
    ASSERT_NE(pDialog, nullptr);
    ASSERT_EQ(cAnswer.m_astrFileDialogs.size(), 1);
    EXPECT_TRUE(cAnswer.m_astrFileDialogs[0].startsWith("Open Map|"))
        << cAnswer.m_astrFileDialogs[0].toStdString();
    EXPECT_EQ(pDialog->windowTitle(), "Edit Map - Gloss");
    EXPECT_TRUE(pDialog->m_pChannel->isEnabled()) << "Gloss is a single-channel map";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pDialog->IsEmitPending(); }, 5000));
    EndStep();
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapGloss].m_strTexFilename, strGloss.toStdString());
    EXPECT_NE(Material().m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiLoadNow, 0u)
        << "read from the file";
    EXPECT_EQ(Tree()->GetUndoName(), "map change");
    EXPECT_NE(UndoState(), nOpened);

    // A drag of the Brightness slider over several idle passes: one step.
    const uint64_t nState = UndoState();
    QSlider* pBrightness = pDialog->Slider(CMapDialog::eBrightness);
    pBrightness->setSliderDown(true);
    for (int nPosition = 1000; nPosition <= 5000; nPosition += 1000)
    {
        pBrightness->setValue(nPosition);
        QTest::qWait(40);
        EndStep();
    }
    pBrightness->setSliderDown(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pDialog->IsEmitPending(); }, 5000));
    EndStep();
    EXPECT_NEAR(Material().m_aMaps[CAssets::eMapGloss].m_fTexBrightness, 0.25f, 1e-6f);
    EXPECT_EQ(Tree()->GetUndoName(), "map change");
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState) << "the drag is one step";
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapGloss].m_fTexBrightness, sBefore.m_fTexBrightness);
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapGloss].m_strTexFilename, strGloss.toStdString());
    EXPECT_EQ(Assets().GetMaterial(nId), &Material());
    // The open editor shows the map as undo gave it back, and edits the restored record.
    ASSERT_TRUE(pDialog->isVisible());
    EXPECT_EQ(pDialog->GetMaterial(), &Material());
    EXPECT_EQ(pBrightness->value(), CMapDialog::SignedSliderPosition(sBefore.m_fTexBrightness));
    m_pWindow->SlotRedo();
    EXPECT_NEAR(Material().m_aMaps[CAssets::eMapGloss].m_fTexBrightness, 0.25f, 1e-6f);

    // A change just before the click away is kept, as a step of its own.
    const uint64_t nBeforeInvert = UndoState();
    pDialog->m_pInvert->click();
    ClickAway(pDialog);
    EndStep();
    EXPECT_NE(Material().m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiTexInvert,
              sBefore.m_uiFlags & CAssets::c_uiTexInvert);
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nBeforeInvert);
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiTexInvert,
              sBefore.m_uiFlags & CAssets::c_uiTexInvert);
    EXPECT_FALSE(pDialog->isVisible());

    // Opened again on the map that now has a file: no file dialog; the channel reads the map again.
    pDialog = OpenMapEditor(CAssets::eMapGloss);
    EXPECT_EQ(cAnswer.m_astrFileDialogs.size(), 1);
    const int nChannel = pDialog->m_pChannel->currentIndex() == 3 ? 0 : 3;
    pDialog->m_pChannel->setCurrentIndex(nChannel);
    ClickAway(pDialog);
    EndStep();
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapGloss].m_nTexSource, nChannel + 1);
    EXPECT_NE(Material().m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiLoadNow, 0u);
    EXPECT_EQ(Tree()->GetUndoName(), "map change");
}

// A change in the map editor shows in the material preview at once, and one undo gives the old look
// back: the Color map made darker darkens the preview.
TEST_F(MaterialMapEditorUserTest, AMapEditorChangeShowsInThePreviewAndUndoRestoresIt)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    ComputeAll();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Material().m_auiTextures[CAssets::eTexColorOpacity] != 0; }, 5000));
    auto* pPreview = Child<COpenGLPreview>("m_pwPreview");
    ASSERT_NE(pPreview, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pPreview->isVisible(); }, 5000));
    // The preview's mean brightness in the middle, where the ball of the material is.
    const auto Brightness = [&]
    {
        QApplication::processEvents();
        const QImage cImage = pPreview->grabFramebuffer();
        const int nHalf = std::max(1, cImage.height() / 10);
        const QPoint ptCentre(cImage.width() / 2, cImage.height() / 2);
        double dSum = 0.0;
        int nCount = 0;
        for (int y = ptCentre.y() - nHalf; y <= ptCentre.y() + nHalf; ++y)
            for (int x = ptCentre.x() - nHalf; x <= ptCentre.x() + nHalf; ++x)
                if (cImage.valid(x, y))
                {
                    dSum += qGray(cImage.pixel(x, y));
                    ++nCount;
                }
        return dSum / double(std::max(1, nCount));
    };
    const double dBefore = Brightness();
    ASSERT_FALSE(Material().m_aMaps[CAssets::eMapColor].m_strTexFilename.empty());

    CModalAnswerer cAnswer;
    const uint64_t nState = UndoState();
    CMapDialog* pDialog = OpenMapEditor(CAssets::eMapColor);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_TRUE(cAnswer.m_astrFileDialogs.empty()) << "the map has its file";
    QSlider* pBrightness = pDialog->Slider(CMapDialog::eBrightness);
    pBrightness->setSliderDown(true);
    pBrightness->setValue(pBrightness->minimum());
    pBrightness->setSliderDown(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pDialog->IsEmitPending(); }, 5000));
    EndStep();
    ASSERT_NE(UndoState(), nState);
    // The tree views' next frame builds the changed texture, as the idle loop draws them.
    ComputeAll();
    const double dDarker = Brightness();
    EXPECT_LT(Material().m_aMaps[CAssets::eMapColor].m_fTexBrightness, -0.5f);
    EXPECT_LT(dDarker, dBefore * 0.8) << "before " << dBefore << ", after " << dDarker;

    ClickAway(pDialog);
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState);
    EXPECT_NEAR(Brightness(), dBefore, 1.0);
}

TEST_F(MaterialMapEditorUserTest, ANewColorFileOffersTheMapsBesideIt)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    QImage cImage(4, 4, QImage::Format_RGB32);
    cImage.fill(Qt::gray);
    const auto Make = [&](const QString& strName)
    {
        const QString strPath = m_cDir.filePath(strName);
        EXPECT_TRUE(cImage.save(strPath));
        return strPath;
    };
    const QString strColor = Make("bark_Color.png");
    Make("bark_NRM.png");
    const QString strNormal = Make("bark_Normal.png");
    const QString strRoughness = Make("bark_Roughness.png");
    const QString strLone = Make("lone_Color.png");
    Make("lone_Roughness.png");

    CMapDialog* pDialog = OpenMapEditor(CAssets::eMapColor);
    ASSERT_NE(pDialog, nullptr);
    QString strAnswer;
    pDialog->SetOpenFileNameHandler([&](QWidget*, const QString&, const QString&, const QString&)
                                    { return strAnswer; });
    CModalAnswerer cAnswer;
    const auto Choose = [&](const QString& strFile)
    {
        strAnswer = strFile;
        QTest::mouseClick(pDialog->m_pBrowse, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pDialog->IsEmitPending(); }, 5000));
        EndStep();
    };
    const QString strQuestion = "|Maps for other material slots detected.\n\nUse them?";

    // A roughness file alone starts no question.
    cAnswer.m_strButton = "&Yes";
    Choose(strLone);
    EXPECT_TRUE(cAnswer.m_astrBoxes.isEmpty());
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapColor].m_strTexFilename, strLone.toStdString());
    EXPECT_TRUE(Material().m_aMaps[CAssets::eMapGloss].m_strTexFilename.empty());

    // No: the Color file alone changes.
    const CAssets::SMaterialMap sNormal = Material().m_aMaps[CAssets::eMapNormal];
    cAnswer.m_strButton = "&No";
    Choose(strColor);
    EXPECT_EQ(cAnswer.m_astrBoxes, QStringList({strQuestion}));
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapColor].m_strTexFilename, strColor.toStdString());
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapNormal].m_strTexFilename, sNormal.m_strTexFilename);

    // Yes, at the next report while the Color file is new: the later row wins for the Normal map; a
    // roughness file is an inverted gloss map in red.
    const uint64_t nState = UndoState();
    cAnswer.m_strButton = "&Yes";
    pDialog->Slider(CMapDialog::eContrast)->setValue(2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pDialog->IsEmitPending(); }, 5000));
    EndStep();
    EXPECT_EQ(cAnswer.m_astrBoxes.size(), 2);
    const CAssets::SMaterial& r = Material();
    EXPECT_EQ(r.m_aMaps[CAssets::eMapNormal].m_strTexFilename, strNormal.toStdString());
    EXPECT_EQ(r.m_aMaps[CAssets::eMapNormal].m_vColor, EyeVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(r.m_aMaps[CAssets::eMapGloss].m_strTexFilename, strRoughness.toStdString());
    EXPECT_NE(r.m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiTexInvert, 0u);
    EXPECT_EQ(r.m_aMaps[CAssets::eMapGloss].m_vColor, EyeVec3(1.0f, 0.0f, 0.0f));
    ClickAway(pDialog);
    // The maps found belong to the step of the edit that found them.
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState);
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapNormal].m_strTexFilename, sNormal.m_strTexFilename);
}

TEST_F(MaterialMapEditorUserTest, TheSeasonButtonEditsTheMaterialsSeasonCurveInTheCurveEditor)
{
    Open(m_strModel);
    const int32_t nId = ChoosePartlyUsedMaterial();
    ASSERT_NE(nId, -1);
    ComputeAll();
    const auto Samples = [](const EyeBezierSpline& c)
    {
        std::vector<float> v;
        for (int i = 0; i <= 16; ++i)
            v.push_back(EvaluateCurve(&c, float(i) / 16.0f));
        return v;
    };
    const std::vector<float> vBefore = Samples(Material().m_cSeasonCurve);
    auto* pSeason = Child<CSplineButton>("CurveButton");
    ASSERT_NE(pSeason, nullptr);
    EXPECT_TRUE(pSeason->isEnabled());
    QTest::mouseClick(pSeason, Qt::LeftButton);
    CSplineEditorDialog* pEditor = m_pWindow->GetSplineEditorDialog();
    ASSERT_NE(pEditor, nullptr);
    ASSERT_TRUE(pEditor->isVisible());
    ASSERT_EQ(pEditor->GetProperties().count(m_pPane->GetSeasonCurve()), 1u);

    const uint64_t nState = UndoState();
    pEditor->GetForm()->m_pwPresets->setCurrentIndex(3);
    EndStep();
    const std::vector<float> vEdited = Samples(Material().m_cSeasonCurve);
    EXPECT_NE(vEdited, vBefore);
    EXPECT_EQ(vEdited, Samples(m_pPane->GetSeasonCurve()->GetProfileSpline()));
    ExpectUsersRecompute(nId, "edited");
    pEditor->hide();
    ComputeAll();

    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState) << "one step";
    EXPECT_EQ(Samples(Material().m_cSeasonCurve), vBefore);
    EXPECT_EQ(Samples(m_pPane->GetSeasonCurve()->GetProfileSpline()), vBefore) << "the pane follows undo";
    ExpectUsersRecompute(nId, "undone");
    m_pWindow->SlotRedo();
    EXPECT_EQ(Samples(Material().m_cSeasonCurve), vEdited);

    // The model file keeps the curve.
    const QString strSaved = m_cDir.filePath("Season.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    Open(strSaved);
    const CAssets::SMaterial* pSaved = Assets().GetMaterial(nId);
    ASSERT_NE(pSaved, nullptr);
    EXPECT_EQ(Samples(pSaved->m_cSeasonCurve), vEdited);
}

// The colour buttons open the colour picker: its changes while open are one step, named after what
// they change; the preview, stored as the material's thumbnail, follows; the model file keeps both.
TEST_F(MaterialMapEditorUserTest, ColourPickerOpeningsAreOneStepEachAndTheThumbnailFollows)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    const int32_t nId = Material().m_nID;
    // The preview draws the material's textures once the viewport has built them.
    ComputeAll();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Material().m_auiTextures[CAssets::eTexColorOpacity] != 0; }, 5000));
    const std::vector<uint8_t> vThumbnailBefore = Material().m_vPreview;
    // A set of this material: the material set pane shows its members' thumbnails.
    QTest::mouseClick(m_pPane->findChild<QPushButton*>("m_pMakeNewGroup"), Qt::LeftButton);
    Tree()->FlushPendingUndo();
    auto* pSetPane = m_pWindow->findChild<CAssetMaterialSetPane*>("AssetMaterialSetPane");
    ASSERT_NE(pSetPane, nullptr);
    ASSERT_NE(pSetPane->GetCurrentSet(), -1);
    ASSERT_EQ(pSetPane->GetChildRows().size(), 1u);
    // The user goes back to the material pane, which the new set's pane came in front of.
    m_pPane->show();
    m_pPane->raise();
    m_pWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(m_pWindow.get(), 5000);
    NameCombo()->setCurrentIndex(0);
    ASSERT_EQ(Material().m_nID, nId);
    ASSERT_TRUE(m_pPane->isVisible());

    struct SCase
    {
        const char* m_szButton;
        QWidget* m_pParent;
        const char* m_szUndo;
        std::function<EyeVec3()> m_fnStored;
    };
    const SCase asCases[] = {
        {"MapColor", Tile(CAssets::eMapColor), "color change",
         [&] { return Material().m_aMaps[CAssets::eMapColor].m_vColor; }},
        {"m_pVariation2", m_pPane, "variation change", [&] { return Material().m_avVariationColors[1]; }},
    };
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.m_szUndo);
        auto* pButton = c.m_pParent->findChild<CColorButton*>(c.m_szButton);
        ASSERT_NE(pButton, nullptr);
        const EyeVec3 vBefore = c.m_fnStored();
        const uint64_t nState = UndoState();
        QTest::mouseClick(pButton, Qt::LeftButton);
        CMiniColorDialog* pPicker = Picker();
        ASSERT_NE(pPicker, nullptr);
        EXPECT_EQ(pPicker->GetColor(), pButton->GetColor());
        // Two moves of the picker, an idle pass between them.
        pPicker->SetRed(250);
        EndStep();
        pPicker->SetGreen(10);
        EndStep();
        ClickAway(pPicker);
        const QColor cPicked = pPicker->GetColor();
        EXPECT_EQ(pButton->GetColor(), cPicked);
        const EyeVec3 vStored = c.m_fnStored();
        EXPECT_NEAR(vStored.x, 250.0f / 255.0f, 1e-5f);
        EXPECT_NEAR(vStored.y, 10.0f / 255.0f, 1e-5f);
        EXPECT_EQ(Tree()->GetUndoName(), c.m_szUndo);
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState) << "one step per opening";
        EXPECT_EQ(c.m_fnStored(), vBefore);
        m_pWindow->SlotRedo();
        EXPECT_EQ(c.m_fnStored(), vStored);
    }

    // The Color map's new colour is in the stored 50 x 50 thumbnail.
    const std::vector<uint8_t>& vThumbnail = Material().m_vPreview;
    ASSERT_FALSE(vThumbnail.empty());
    EXPECT_NE(vThumbnail, vThumbnailBefore);
    QImage cThumbnail;
    ASSERT_TRUE(cThumbnail.loadFromData(vThumbnail.data(), int(vThumbnail.size()), "PNG"));
    EXPECT_EQ(cThumbnail.size(), QSize(50, 50));
    // A thumbnail that merely differs from before could be any picture (before may have been none):
    // the Color map now tints the preview with (250, 10, ...), so red outweighs green where it shows.
    double dRed = 0.0, dGreen = 0.0;
    for (int y = 0; y < cThumbnail.height(); ++y)
        for (int x = 0; x < cThumbnail.width(); ++x)
        {
            const QColor cPixel = cThumbnail.pixelColor(x, y);
            dRed += cPixel.redF() * cPixel.alphaF();
            dGreen += cPixel.greenF() * cPixel.alphaF();
        }
    EXPECT_GT(dRed, 0.0);
    EXPECT_LT(dGreen, 0.5 * dRed) << "red " << dRed << ", green " << dGreen;
    // The material set pane shows the new thumbnail at once.
    ASSERT_EQ(pSetPane->GetChildRows().size(), 1u);
    const QIcon cIcon = pSetPane->GetChildRows()[0]->m_pPreview->icon();
    ASSERT_FALSE(cIcon.isNull());
    const QImage cShown = cIcon.pixmap(cIcon.availableSizes().value(0)).toImage();
    const QImage cExpected =
        cThumbnail.scaledToWidth(cShown.width(), Qt::SmoothTransformation).convertToFormat(cShown.format());
    EXPECT_EQ(cShown, cExpected);
    const std::vector<uint8_t> vKept = vThumbnail;
    const QString strSaved = m_cDir.filePath("Thumbnail.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    Open(strSaved);
    ASSERT_NE(Assets().GetMaterial(nId), nullptr);
    EXPECT_EQ(Assets().GetMaterial(nId)->m_vPreview, vKept);
}

// Each tile's thumbnail shows its own map, the four after Subsurface% included; the material preview
// leaves the tiles their room from the first model on.
TEST_F(MaterialMapEditorUserTest, EachTileShowsItsOwnMap)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    QApplication::processEvents();
    auto* pMaterialPreview = Child<COpenGLPreview>("m_pwPreview");
    ASSERT_NE(pMaterialPreview, nullptr);
    EXPECT_LE(pMaterialPreview->height(), m_pPane->height() / 5);
    // Maps without files, each a grey of its own: the thumbnail is the map's value.
    for (int k = 0; k < CAssets::eMapCount; ++k)
    {
        CAssets::SMaterialMap& rMap = Material().m_aMaps[k];
        rMap.m_strTexFilename.clear();
        rMap.m_uiFlags |= CAssets::c_uiTexEnabled | CAssets::c_uiRebuild | CAssets::c_uiLoadNow;
        const float f = 0.05f + 0.08f * float(k);
        rMap.m_vColor = EyeVec3(f, f, f);
    }
    m_pPane->RefreshControls();
    for (int k : {int(CAssets::eMapGloss), int(CAssets::eMapAO), int(CAssets::eMapHeight),
                  int(CAssets::eMapCustom), int(CAssets::eMapCustom2)})
    {
        SCOPED_TRACE(k);
        COpenGLPreview* pPreview = Tile(k)->findChild<COpenGLPushButton*>("MapTexture")->Preview();
        ASSERT_NE(pPreview, nullptr);
        ASSERT_TRUE(pPreview->isVisible());
        const QImage cImage = pPreview->grabFramebuffer();
        const QRgb c = cImage.pixel(cImage.width() / 2, cImage.height() / 2);
        const float fExpected = 0.05f + 0.08f * float(k);
        EXPECT_NEAR(qGray(c) / 255.0f, fExpected, 0.03f);
    }

    // Materials added to the library behind the pane's back move its records: the thumbnails and the
    // preview paint the current record, never the address it had.
    const int32_t nId = Material().m_nID;
    for (int i = 0; i < 64; ++i)
        Assets().AddMaterial("Extra", -1);
    ASSERT_EQ(Material().m_nID, nId);
    COpenGLPreview* pAO = Tile(CAssets::eMapAO)->findChild<COpenGLPushButton*>("MapTexture")->Preview();
    const QImage cImage = pAO->grabFramebuffer();
    EXPECT_NEAR(qGray(cImage.pixel(cImage.width() / 2, cImage.height() / 2)) / 255.0f,
                0.05f + 0.08f * float(CAssets::eMapAO), 0.03f);
    pMaterialPreview->grabFramebuffer();
}
} // namespace

namespace
{
// Another tree made current closes the map editor and the colour picker, which never write into the
// library of the tree that came to the front.
TEST_F(MaterialMapEditorUserTest, AnotherTreeClosesTheMaterialEditors)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    CMapDialog* pDialog = OpenMapEditor(CAssets::eMapColor);
    ASSERT_NE(pDialog, nullptr);
    QTest::mouseClick(m_pPane->findChild<CColorButton*>("m_pVariation1"), Qt::LeftButton);
    CMiniColorDialog* pPicker = Picker();
    ASSERT_NE(pPicker, nullptr);

    ASSERT_TRUE(QDir().mkpath(m_cDir.filePath("second")));
    const QString strSecond = CopySampleInto(m_cDir.filePath("second"), "Broadleaf.gxm");
    ASSERT_FALSE(strSecond.isEmpty());
    CAssets* pFirst = &Assets();
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSecond, false, false));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_pPane->GetAssets() != nullptr && m_pPane->GetAssets() != pFirst; }, 5000));
    EXPECT_FALSE(pDialog->isVisible());
    EXPECT_FALSE(pPicker->isVisible());
    const CAssets::SMaterial sBefore = Material();
    const uint64_t nState = UndoState();
    pDialog->Slider(CMapDialog::eBrightness)->setValue(5000);
    pDialog->ScheduleEmit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pDialog->IsEmitPending(); }, 5000));
    EndStep();
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapColor].m_fTexBrightness,
              sBefore.m_aMaps[CAssets::eMapColor].m_fTexBrightness);
    EXPECT_EQ(UndoState(), nState);
}
} // namespace
