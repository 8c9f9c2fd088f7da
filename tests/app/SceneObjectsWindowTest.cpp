// The scene's light and objects tried in the real main window as a new user tries them, judged by the
// pictures the view draws: the light's direction widget in the view's top-right corner (hidden with
// Show > Overlay > Light, turned with the light), Tools > Render and Clear ambient occlusion darkening
// and brightening the tree, a light preset and an HDR environment changing its shading, and a collision
// sphere added from the ribbon drawing in the view; a camera's export command looks through it. With GROVIX_SCREENSHOT_DIR set, the frames are saved.
#include "MainWindowTestSupport.h"
#include "TreeWindowMenuClicker.h"

#include "app/ImageRenderDialog.h"
#include "eye/EyeProperty.h"
#include "model/tree/TreeModel.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/Projection.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include "scene/SceneCamera.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
double SceneLuma(QRgb c)
{
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

// The pixels that differ between two frames of one view (above the status line), and their mean
// colours in each frame.
struct SSceneFrameChange
{
    int m_nCount = 0;
    QRect m_cBounds;
    double m_afMeanA[3] = {};
    double m_afMeanB[3] = {};
    double m_fLumaA = 0.0;
    double m_fLumaB = 0.0;
};

SSceneFrameChange CompareSceneFrames(const QImage& a, const QImage& b, const QRect& cInside = QRect())
{
    SSceneFrameChange s;
    for (int y = 0; y < std::min(a.height(), b.height()) - 24; ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
        {
            if (cInside.isValid() && !cInside.contains(x, y))
                continue;
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            if (std::abs(qRed(pa) - qRed(pb)) + std::abs(qGreen(pa) - qGreen(pb)) + std::abs(qBlue(pa) - qBlue(pb)) <
                6)
                continue;
            ++s.m_nCount;
            s.m_cBounds |= QRect(x, y, 1, 1);
            const QRgb ac[2] = {pa, pb};
            double* apMean[2] = {s.m_afMeanA, s.m_afMeanB};
            for (int k = 0; k < 2; ++k)
            {
                apMean[k][0] += qRed(ac[k]);
                apMean[k][1] += qGreen(ac[k]);
                apMean[k][2] += qBlue(ac[k]);
            }
            s.m_fLumaA += SceneLuma(pa);
            s.m_fLumaB += SceneLuma(pb);
        }
    if (s.m_nCount > 0)
    {
        for (int c = 0; c < 3; ++c)
        {
            s.m_afMeanA[c] /= s.m_nCount;
            s.m_afMeanB[c] /= s.m_nCount;
        }
        s.m_fLumaA /= s.m_nCount;
        s.m_fLumaB /= s.m_nCount;
    }
    return s;
}

// A small Radiance picture: a red sky over a dark ground, written as flat (unencoded) scanlines.
bool WriteRedSkyPicture(const QString& strPath)
{
    const int w = 16, h = 8;
    QByteArray a("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 16\n");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Mantissas with exponent 129 (a factor of 2): red 3.1, green and blue 0.2 in the sky.
            const bool bSky = y < h / 2;
            a.append(char(bSky ? 200 : 20));
            a.append(char(bSky ? 12 : 10));
            a.append(char(bSky ? 12 : 10));
            a.append(char(129));
        }
    QFile cFile(strPath);
    return cFile.open(QIODevice::WriteOnly) && cFile.write(a) == a.size();
}
} // namespace

class SceneObjectsWindowTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void OpenSapling(const char* szSample = "Sapling.gxm")
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1200, 800);
        m_pWindow->show();
        {
            CCapturedOutput cQuiet(false);
            const QString strModel = CopySampleInto(m_cModels.path(), szSample);
            ASSERT_FALSE(strModel.isEmpty()) << szSample;
            ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        }
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        ASSERT_NE(m_pTree->m_pToolbarHost, nullptr);
        m_pView = m_pTree->m_pToolbarHost->GetView();
        QApplication::setActiveWindow(m_pWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView));
        // A still tree: frames differ only by what the test changes. The textures it loads are taken
        // in (and the tree computed again for them) before the frames that count.
        Settle();
        ASSERT_TRUE(WaitForSettledTree(*m_pWindow, m_pTree->m_cTreeModel));
        Settle();
        if (m_pTree->m_cTreeModel.IsFanWindActive())
        {
            ASSERT_EQ(ClickAndChoose(CTreeWindow::eButtonWind, {"Enabled"}), "");
        }
        ASSERT_FALSE(m_pTree->m_cTreeModel.IsFanWindActive());
    }

    // Frames until the model is computed, its first frames are over and a requested bake is done.
    QImage Settle()
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        for (int i = 0; i < 400 && (i < 4 || rModel.NeedsCompute() || rModel.m_bComputing ||
                                    m_pView->GetStartFrames() > 0 || rModel.m_bAmbientOcclusionRequested);
             ++i)
        {
            QApplication::processEvents();
            m_pView->grabFramebuffer();
        }
        m_pView->grabFramebuffer();
        return m_pView->grabFramebuffer();
    }

    QString ClickAndChoose(int nButton, const QStringList& vPath)
    {
        QPushButton* pButton = m_pTree->GetToolbarButton(nButton);
        if (pButton == nullptr)
            return "no button";
        CMenuClicker cClicker(vPath);
        QTest::mouseClick(pButton, Qt::LeftButton);
        const bool bFinished = QTest::qWaitFor([&] { return cClicker.Done(); }, 20000);
        QApplication::processEvents();
        return bFinished ? cClicker.m_strProblem : QString("menu never finished");
    }

    void Save(const QImage& cFrame, const char* szName)
    {
        if (const char* szFolder = std::getenv("GROVIX_SCREENSHOT_DIR"))
            cFrame.save(QString(szFolder) + "/" + szName + ".png");
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTree = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
};

TEST_F(SceneObjectsWindowTest, TheLightsDirectionWidgetSitsInTheTopRightCornerAndTurnsWithTheLight)
{
    OpenSapling();
    EyeLight* pLight = m_pTree->m_cTreeModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    const QImage cShown = Settle();
    // The widget's square: 65 line widths at the view's top-right corner (the image's rows run down).
    const int s = int(65.0f * m_pWindow->GetLineWidth());
    const QRect cCorner(cShown.width() - s, 0, s, s);

    ASSERT_EQ(ClickAndChoose(CTreeWindow::eButtonShow, {"Overlay", "Light"}), "");
    EXPECT_FALSE(m_pTree->FindProperty("Viewport:Show light")->GetBool());
    const QImage cHidden = Settle();
    Save(cShown, "light_widget_shown");
    Save(cHidden, "light_widget_hidden");
    const SSceneFrameChange sWidget = CompareSceneFrames(cShown, cHidden);
    EXPECT_GT(sWidget.m_nCount, s * s / 10) << "the widget covers much of its square";
    EXPECT_TRUE(cCorner.contains(sWidget.m_cBounds)) << "changed pixels outside the corner";

    // Shown again, and turned: the widget follows the light's direction.
    ASSERT_EQ(ClickAndChoose(CTreeWindow::eButtonShow, {"Overlay", "Light"}), "");
    EXPECT_EQ(CompareSceneFrames(Settle(), cShown, cCorner).m_nCount, 0);
    pLight->FindProperty("Transform:Rotation:Angle")->SetReal(135.0);
    const QImage cTurned = Settle();
    Save(cTurned, "light_widget_turned");
    EXPECT_GT(CompareSceneFrames(cTurned, cShown, cCorner).m_nCount, s * s / 20);

    // The window's "3D icons" set to "None" leaves the corner to the scene.
    m_pTree->FindProperty("General Rendering:3D icons")->SetInt(0);
    m_pTree->Compute();
    EXPECT_EQ(CompareSceneFrames(Settle(), cHidden, cCorner).m_nCount, 0);
}

TEST_F(SceneObjectsWindowTest, RenderAndClearAmbientOcclusionDarkenAndBrightenTheTree)
{
    // A crowded crown shades its inner branches.
    OpenSapling("Conifer.gxm");
    QAction* pCompute = m_pWindow->findChild<QAction*>("actionCompute_ambient_occlusion");
    QAction* pClear = m_pWindow->findChild<QAction*>("actionClear_ambient_occlusion");
    ASSERT_NE(pCompute, nullptr);
    ASSERT_NE(pClear, nullptr);
    m_pWindow->UpdateActions();
    ASSERT_TRUE(pClear->isEnabled());
    // Tools > Clear ambient occlusion, Tools > Render ambient occlusion, and Clear once more.
    pClear->trigger();
    const QImage cOpen = Settle();
    pCompute->trigger();
    const QImage cRendered = Settle();
    pClear->trigger();
    const QImage cClearedAgain = Settle();
    Save(cOpen, "ao_open");
    Save(cRendered, "ao_rendered");

    const SSceneFrameChange sRendered = CompareSceneFrames(cRendered, cOpen);
    ASSERT_GT(sRendered.m_nCount, 500) << "rendering changes the tree's shading";
    EXPECT_LT(sRendered.m_fLumaA, sRendered.m_fLumaB - 3.0)
        << "rendered " << sRendered.m_fLumaA << ", open " << sRendered.m_fLumaB;
    EXPECT_EQ(CompareSceneFrames(cClearedAgain, cOpen).m_nCount, 0) << "clearing gives the open tree back";
}

TEST_F(SceneObjectsWindowTest, APresetAndAnHdrEnvironmentChangeTheTreesShading)
{
    OpenSapling();
    EyeLight* pLight = m_pTree->m_cTreeModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    ASSERT_GE(pLight->GetPresets().size(), 2u);
    const QImage cBefore = Settle();
    // The ribbon's light menu, as a user chooses a preset.
    const std::string strPreset = pLight->GetPresets()[1].m_strName;
    ASSERT_EQ(ClickAndChoose(CTreeWindow::eButtonLight, {"Presets", QString::fromStdString(strPreset)}), "");
    const QImage cPreset = Settle();
    Save(cPreset, "light_preset");
    EXPECT_GT(CompareSceneFrames(cPreset, cBefore).m_nCount, 1000) << strPreset;

    // An HDR picture of a red sky as the ambient environment: the tree turns redder.
    QTemporaryDir cFolder;
    const QString strSky = cFolder.filePath("red sky.hdr");
    ASSERT_TRUE(WriteRedSkyPicture(strSky));
    pLight->FindProperty("Environment:Ambient:HDRI")->SetString(strSky.toStdString());
    pLight->Update();
    EXPECT_EQ(pLight->FindProperty("Environment:Ambient:Type")->GetInt(), 1);
    EXPECT_NE(pLight->m_uiEnvironmentTexture, 0u);
    const QImage cSky = Settle();
    Save(cSky, "light_hdr");
    const SSceneFrameChange sSky = CompareSceneFrames(cSky, cPreset);
    ASSERT_GT(sSky.m_nCount, 1000);
    const double fRedBefore = sSky.m_afMeanB[0] - 0.5 * (sSky.m_afMeanB[1] + sSky.m_afMeanB[2]);
    const double fRedAfter = sSky.m_afMeanA[0] - 0.5 * (sSky.m_afMeanA[1] + sSky.m_afMeanA[2]);
    EXPECT_GT(fRedAfter, fRedBefore + 5.0) << fRedBefore << " -> " << fRedAfter;
}

TEST_F(SceneObjectsWindowTest, ACollisionSphereAddedFromTheRibbonDrawsInTheView)
{
    OpenSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ASSERT_TRUE(rModel.m_vCollisionObjects.empty());
    const QImage cBefore = Settle();
    ASSERT_EQ(ClickAndChoose(CTreeWindow::eButtonCollisionObjects, {"Add collision object", "Sphere"}), "");
    ASSERT_EQ(rModel.m_vCollisionObjects.size(), 1u);
    const QImage cAfter = Settle();
    Save(cAfter, "collision_sphere");
    const SSceneFrameChange sSphere = CompareSceneFrames(cAfter, cBefore);
    EXPECT_GT(sSphere.m_nCount, 200);
    // The new sphere is selected: its wires are yellow.
    int nYellow = 0;
    for (int y = 0; y < cAfter.height() - 24; ++y)
        for (int x = 0; x < cAfter.width(); ++x)
        {
            const QRgb c = cAfter.pixel(x, y), b = cBefore.pixel(x, y);
            nYellow += c != b && qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 100 ? 1 : 0;
        }
    EXPECT_GT(nYellow, 30);
}

TEST_F(SceneObjectsWindowTest, ACamerasExportCommandLooksThroughItWhileItsDialogIsOpen)
{
    OpenSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ASSERT_EQ(ClickAndChoose(CTreeWindow::eButtonCameras, {"Add camera", "Perspective"}), "");
    ASSERT_EQ(rModel.m_vSceneCameras.size(), 1u);
    CSceneCamera* pCamera = rModel.m_vSceneCameras.front();
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    const int32_t nView = rSystem.m_nActiveView;
    CProjection* pOwn = rSystem.GetProjection(nView);
    ASSERT_FALSE(pOwn->IsSceneCameraProjection());
    Settle();

    // The image dialog is looked at while it is open, then closed without rendering.
    int nShowings = 0;
    bool bThroughCamera = false;
    QTimer cPoll;
    QObject::connect(&cPoll, &QTimer::timeout,
                     [&]
                     {
                         auto* pDialog = qobject_cast<CRenderModeImageDialog*>(QApplication::activeModalWidget());
                         if (pDialog == nullptr || nShowings > 0)
                             return;
                         ++nShowings;
                         CProjection* pShown = rSystem.GetProjection(rSystem.m_nActiveView);
                         bThroughCamera = pShown != nullptr && pShown->IsSceneCameraProjection();
                         QTimer::singleShot(0, pDialog, &QDialog::reject);
                     });
    cPoll.start(20);
    pCamera->OnPropertyChanged(pCamera->FindProperty("Render:Export image..."));
    cPoll.stop();
    EXPECT_EQ(nShowings, 1);
    EXPECT_TRUE(bThroughCamera);
    EXPECT_EQ(rSystem.m_nActiveView, nView);
    EXPECT_EQ(rSystem.GetProjection(nView), pOwn) << "the window's own view comes back";
}
