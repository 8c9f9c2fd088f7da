// Images, photos and thumbnails from the real main window, driven as a user drives them: the menu
// commands open their dialogs, the dialogs are filled in and confirmed, the file dialog is answered,
// and the files that come out are read back (Qt's readers, OpenEXR's for the layers).
#include "MainWindowTestSupport.h"

#include "app/ImageRenderDialog.h"
#include "app/ImageRenderThumbnail.h"
#include "app/PhotoRenderDialog.h"
#include "editors/NewTreeDialog.h"
#include "editors/OpenGLPreview.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelShaders.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"
#include "widgets/ThumbWheel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QOpenGLFramebufferObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <half.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Answers the modal windows of one command: the image dialog (m_fnImage fills it in, then OK is
// clicked; a second showing of the same dialog is cancelled), the photo dialog (m_fnPhoto, then Ok
// once it is enabled), file dialogs (m_strFile) and message boxes (recorded, then Ok).
class CImageDriver : public QObject
{
  public:
    CImageDriver()
    {
        connect(&m_cTimer, &QTimer::timeout, this, &CImageDriver::Poll);
        m_cTimer.start(20);
    }
    std::function<void(CRenderModeImageDialog*)> m_fnImage;
    std::function<void(CRenderPhotoDialog*)> m_fnPhoto;
    QString m_strFile;
    QStringList m_astrBoxes;
    QStringList m_astrFileDialogs;
    int m_nImageShowings = 0;

  private:
    // Answers pModal from the event loop, if it is still the window that waits for an answer then.
    // An answer queued just before the program closed the dialog by itself (the image dialog closes
    // after telling of a failed write) would otherwise stay queued and close the same dialog object
    // at once when the next command shows it again; with the driver as the context, an answer
    // still queued when the driver ends is dropped too.
    template <typename TDialog, typename TAnswer> void Later(TDialog* pModal, TAnswer fnAnswer, int nMs = 0)
    {
        QTimer::singleShot(nMs, this,
                           [pDialog = QPointer<TDialog>(pModal), fnAnswer]
                           {
                               if (pDialog != nullptr && QApplication::activeModalWidget() == pDialog)
                                   fnAnswer();
                           });
    }

    void Poll()
    {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal == nullptr)
            return;
        if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
        {
            if (pBox != m_pLastBox)
            {
                m_pLastBox = pBox;
                m_astrBoxes << pBox->text();
                QAbstractButton* pButton = pBox->button(QMessageBox::Ok);
                if (pButton == nullptr)
                    pButton = pBox->button(QMessageBox::Yes);
                if (pButton != nullptr)
                    Later(pBox, [pButton] { pButton->click(); });
                else
                    Later(pBox, [pBox] { pBox->reject(); });
            }
        }
        else if (auto* pFile = qobject_cast<QFileDialog*>(pModal))
        {
            if (pFile != m_pLastFile)
            {
                m_pLastFile = pFile;
                m_astrFileDialogs << pFile->windowTitle() + "|" + pFile->nameFilters().join(";;") + "|" +
                                         QFileInfo(pFile->selectedFiles().value(0)).fileName();
                // The name is typed once the dialog has read its folder (which selects the proposed
                // name), and accepted from the event loop: a question the dialog asks then (replace a
                // file?) is answered by a later poll.
                const QString strFile = m_strFile;
                Later(
                    pFile,
                    [pFile, strFile]
                    {
                        if (auto* pEdit = pFile->findChild<QLineEdit*>("fileNameEdit"))
                            pEdit->setText(strFile);
                        pFile->selectFile(strFile);
                        static_cast<QDialog*>(pFile)->accept();
                    },
                    300);
            }
        }
        else if (auto* pImage = qobject_cast<CRenderModeImageDialog*>(pModal))
        {
            // The buttons are pressed from the event loop, so that the dialogs they open are answered
            // by later polls.
            if (pImage != m_pLastImage)
            {
                m_pLastImage = pImage;
                ++m_nImageShowings;
                if (m_fnImage)
                    m_fnImage(pImage);
                Later(pImage, [pImage] { pImage->m_pButtonBox->button(QDialogButtonBox::Ok)->click(); });
            }
            else if (!m_astrBoxes.isEmpty() && !m_bRejectQueued)
            {
                // Still open after a message about the name: the user gives up.
                m_bRejectQueued = true;
                Later(pImage, [pImage] { pImage->reject(); });
            }
        }
        else if (auto* pPhoto = qobject_cast<CRenderPhotoDialog*>(pModal))
        {
            if (!m_bPhotoSet)
            {
                m_bPhotoSet = true;
                if (m_fnPhoto)
                    m_fnPhoto(pPhoto);
            }
            if (pPhoto->m_pOk->isEnabled() && !m_bOkQueued)
            {
                m_bOkQueued = true;
                Later(pPhoto, [pPhoto] { pPhoto->m_pOk->click(); });
            }
        }
    }
    QTimer m_cTimer;
    bool m_bPhotoSet = false;
    bool m_bOkQueued = false;
    bool m_bRejectQueued = false;
    QPointer<CRenderModeImageDialog> m_pLastImage;
    QPointer<QMessageBox> m_pLastBox;
    QPointer<QFileDialog> m_pLastFile;
};

QSet<QRgb> Colours(const QImage& cImage)
{
    QSet<QRgb> set;
    for (int y = 0; y < cImage.height(); y += 2)
        for (int x = 0; x < cImage.width(); x += 2)
            set.insert(cImage.pixel(x, y));
    return set;
}

double MeanDifference(const QImage& a, const QImage& b)
{
    double d = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            d +=
                std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return d / (a.width() * a.height());
}
// The R, G and B channels of an OpenEXR file without layers, three floats a pixel, top row first.
std::vector<float> ReadExrRgb(const QString& strFile, int& rnWidth, int& rnHeight)
{
    Imf::InputFile cFile(strFile.toLocal8Bit().constData());
    const Imath::Box2i cWindow = cFile.header().dataWindow();
    rnWidth = cWindow.max.x - cWindow.min.x + 1;
    rnHeight = cWindow.max.y - cWindow.min.y + 1;
    std::vector<half> vHalf(size_t(rnWidth) * size_t(rnHeight) * 3);
    Imf::FrameBuffer cBuffer;
    const char* apNames[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c)
        cBuffer.insert(apNames[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(vHalf.data() + c),
                                              3 * sizeof(half), size_t(rnWidth) * 3 * sizeof(half)));
    cFile.setFrameBuffer(cBuffer);
    cFile.readPixels(cWindow.min.y, cWindow.max.y);
    return std::vector<float>(vHalf.begin(), vHalf.end());
}
} // namespace

class ImageOutputUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void Open(const char* szSample)
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1100, 800);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        {
            CCapturedOutput cQuiet(false);
            const QString strModel = CopySampleInto(m_cModels.path(), szSample);
            ASSERT_FALSE(strModel.isEmpty()) << szSample;
            ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        }
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        ASSERT_TRUE(WaitForSettledTree(*m_pWindow, Model()));
    }

    QAction* Action(const char* pName) { return m_pWindow->findChild<QAction*>(pName); }

    // Runs a menu command as a user does, once its action is enabled (the window updates its actions from
    // its idle pass; a trigger of a disabled action does nothing).
    void Trigger(const char* pName)
    {
        QAction* pAction = Action(pName);
        ASSERT_NE(pAction, nullptr) << pName;
        ASSERT_TRUE(QTest::qWaitFor([pAction] { return pAction->isEnabled(); }, 30000))
            << pName << " stays disabled";
        pAction->trigger();
    }

    // Runs an image command of the menu: the dialog is filled in by fnFill and confirmed, the file
    // dialog answered with strFile. Returns the texts of the message boxes shown.
    QStringList RenderImage(const char* szAction, const QString& strFile,
                            const std::function<void(CRenderModeImageDialog*)>& fnFill)
    {
        CImageDriver cDriver;
        cDriver.m_strFile = strFile;
        cDriver.m_fnImage = fnFill;
        CCapturedOutput cQuiet(false);
        Trigger(szAction);
        EXPECT_EQ(cDriver.m_nImageShowings, 1);
        EXPECT_EQ(cQuiet.Text().find("<error>"), std::string::npos) << cQuiet.Text();
        return cDriver.m_astrBoxes;
    }
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTree = nullptr;
};

TEST_F(ImageOutputUserTest, ExportImageWritesPngAndLayeredExrAndRefusesUnknownFormats)
{
    Open("Sapling.gxm");
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    CGenerator* pSelected = Model().m_vGenerators.back();
    pSelected->SetSelected(true);
    ASSERT_TRUE(Action("actionExport_image")->isEnabled());

    // A PNG of 160 x 120.
    {
        CImageDriver cDriver;
        cDriver.m_strFile = cDir.path() + "/Sapling.png";
        cDriver.m_fnImage = [](CRenderModeImageDialog* p)
        {
            EXPECT_EQ(p->windowTitle(), "Export Tree Image");
            EXPECT_EQ(p->RowCount(), 1);
            p->m_pAspectRatio->setChecked(false);
            p->m_pWidth->setValue(160);
            p->m_pHeight->setValue(120);
        };
        CCapturedOutput cQuiet(false);
        Trigger("actionExport_image");
        ASSERT_EQ(cDriver.m_nImageShowings, 1);
        ASSERT_EQ(cDriver.m_astrFileDialogs.size(), 1);
        EXPECT_TRUE(cDriver.m_astrFileDialogs[0].startsWith("Save Image|"));
        EXPECT_TRUE(cDriver.m_astrFileDialogs[0].contains("OpenEXR (*.exr)"));
    }
    QImage cPng(cDir.path() + "/Sapling.png");
    ASSERT_FALSE(cPng.isNull());
    EXPECT_EQ(cPng.size(), QSize(160, 120));
    EXPECT_GT(Colours(cPng).size(), 20) << "the tree is in the picture";
    EXPECT_TRUE(pSelected->IsSelected());
    EXPECT_FALSE(m_pTree->m_bRenderingImage);

    // An EXR with a second, alpha-carrying layer named by its suffix.
    ASSERT_TRUE(Action("actionExport_image")->isEnabled());
    ASSERT_NE(m_pWindow->GetCurrentTreeWindow(true), nullptr);
    {
        CImageDriver cDriver;
        cDriver.m_strFile = cDir.path() + "/Sapling.exr";
        cDriver.m_fnImage = [](CRenderModeImageDialog* p)
        {
            p->AddImage();
            CRenderModeImage* pRow = p->Row(1);
            ASSERT_NE(pRow, nullptr);
            EXPECT_EQ(pRow->m_pSuffix->text(), "2");
            pRow->m_pSuffix->setText("Opacity");
            SelectRenderModeByName(pRow->m_pRGB, "Material / Opacity");
            SelectRenderModeByName(pRow->m_pAlpha, "Material / Opacity");
            EXPECT_GT(pRow->m_pAlpha->currentIndex(), 0);
        };
        CCapturedOutput cQuiet(false);
        Trigger("actionExport_image");
        EXPECT_EQ(cQuiet.Text().find("<error>"), std::string::npos) << cQuiet.Text();
        EXPECT_EQ(cDriver.m_nImageShowings, 1);
        EXPECT_EQ(cDriver.m_astrFileDialogs.size(), 1);
    }
    {
        Imf::InputFile cFile((cDir.path() + "/Sapling.exr").toLocal8Bit().constData());
        QStringList astrChannels;
        for (auto i = cFile.header().channels().begin(); i != cFile.header().channels().end(); ++i)
            astrChannels << i.name();
        astrChannels.sort();
        EXPECT_EQ(astrChannels,
                  QStringList({"B", "G", "Opacity.A", "Opacity.B", "Opacity.G", "Opacity.R", "R"}));
        const Imath::Box2i cWindow = cFile.header().dataWindow();
        EXPECT_EQ(cWindow.max.x - cWindow.min.x + 1, 160);
        EXPECT_EQ(cWindow.max.y - cWindow.min.y + 1, 120);
        std::vector<half> vG(160 * 120), vA(160 * 120);
        Imf::FrameBuffer cBuffer;
        cBuffer.insert(
            "G", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(vG.data()), sizeof(half), 160 * sizeof(half)));
        cBuffer.insert("Opacity.A", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(vA.data()), sizeof(half),
                                               160 * sizeof(half)));
        cFile.setFrameBuffer(cBuffer);
        cFile.readPixels(cWindow.min.y, cWindow.max.y);
        float fMin = 1e9f, fMax = -1e9f, fAlphaMax = 0.0f, fAlphaMin = 1e9f;
        for (size_t i = 0; i < vG.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(float(vG[i])));
            fMin = std::min(fMin, float(vG[i]));
            fMax = std::max(fMax, float(vG[i]));
            fAlphaMax = std::max(fAlphaMax, float(vA[i]));
            fAlphaMin = std::min(fAlphaMin, float(vA[i]));
        }
        EXPECT_GT(fMax - fMin, 0.05f) << "the colour layer shows the tree";
        EXPECT_GT(fAlphaMax, 0.5f) << "the tree is opaque";
        EXPECT_LT(fAlphaMin, 0.05f) << "the background is transparent";
    }
    EXPECT_TRUE(pSelected->IsSelected());

    // Names without a writable format are refused with a message; nothing is written.
    for (const char* pName : {"/Refused", "/Refused.xyz"})
    {
        CImageDriver cDriver;
        cDriver.m_strFile = cDir.path() + pName;
        CCapturedOutput cQuiet(false);
        Trigger("actionExport_image");
        ASSERT_EQ(cDriver.m_astrBoxes.size(), 1)
            << pName << " " << cDriver.m_astrBoxes.join("|").toStdString();
        EXPECT_TRUE(cDriver.m_astrBoxes[0].contains("Refused")) << cDriver.m_astrBoxes[0].toStdString();
    }
    const QStringList astrFiles = QDir(cDir.path()).entryList(QDir::Files);
    EXPECT_EQ(astrFiles, QStringList({"Sapling.exr", "Sapling.png"}));
    pSelected->SetSelected(false);
}

TEST_F(ImageOutputUserTest, MaterialAndCameraImagesKeepTheirOwnSettings)
{
    Open("Sapling.gxm");
    CRenderModeImageDialog* pDialog = m_pWindow->GetImageDialog(1);
    pDialog->Prepare(m_pTree, 1);
    EXPECT_EQ(pDialog->windowTitle(), "Export Material");
    EXPECT_EQ(pDialog->RowCount(), 7);
    EXPECT_TRUE(pDialog->m_pStreak->isChecked());
    pDialog->SaveSettings("Material");
    // The same object prepared for a camera's tree image gets the tree image's rows and options...
    pDialog->Prepare(m_pTree, 0);
    EXPECT_EQ(pDialog->windowTitle(), "Export Tree Image");
    EXPECT_EQ(pDialog->RowCount(), 1);
    EXPECT_FALSE(pDialog->m_pStreak->isChecked());
    pDialog->SaveSettings("TreeImage");
    // ...and back again the material maps come with their own settings.
    pDialog->Prepare(m_pTree, 1);
    EXPECT_EQ(pDialog->RowCount(), 7);
    EXPECT_EQ(pDialog->Row(1)->m_pSuffix->text(), "Opacity");
    QSettings cSettings;
    EXPECT_EQ(cSettings.value("ExportImage_Material/Images/size").toInt(), 7);
    EXPECT_EQ(cSettings.value("ExportImage_TreeImage/Images/size").toInt(), 1);
}

TEST_F(ImageOutputUserTest, PhotoIsSavedAndLeavesWindAndSelectionAsTheyWere)
{
    Open("Sapling.gxm");
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    CGenerator* pSelected = Model().m_vGenerators.front();
    pSelected->SetSelected(true);
    EyeProperty* pEnabled =
        Model().m_pFan != nullptr ? Model().m_pFan->FindProperty("Settings:Enabled") : nullptr;
    ASSERT_NE(pEnabled, nullptr);
    if (!pEnabled->GetBool())
        Model().m_pFan->ToggleEnabled();
    ASSERT_TRUE(pEnabled->GetBool());
    {
        CImageDriver cDriver;
        cDriver.m_strFile = cDir.path() + "/Photo.png";
        cDriver.m_fnPhoto = [](CRenderPhotoDialog* p)
        {
            EXPECT_EQ(p->windowTitle(), "Render Photo");
            // A small, fast photo: a pinhole lens and a small size.
            p->m_pFocusMaxBlur->SetValue(0.0f, false);
            p->m_pWidth->setValue(128);
            EXPECT_EQ(int(p->m_pHeight->value()) > 0, true);
        };
        CCapturedOutput cQuiet(false);
        Trigger("actionRender_photo");
        ASSERT_EQ(cDriver.m_astrFileDialogs.size(), 1);
        EXPECT_FALSE(cDriver.m_astrFileDialogs[0].contains("exr"));
    }
    const QImage cPhoto(cDir.path() + "/Photo.png");
    ASSERT_FALSE(cPhoto.isNull());
    EXPECT_EQ(cPhoto.width(), 128);
    EXPECT_GT(Colours(cPhoto).size(), 20);
    EXPECT_TRUE(pEnabled->GetBool()) << "the wind runs again after the photo";
    EXPECT_TRUE(pSelected->IsSelected());
    pSelected->SetSelected(false);
}

TEST_F(ImageOutputUserTest, SavedModelCarriesAnUprightThumbnailThatTheStartDialogShows)
{
    Open("Sapling.gxm");
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    CGenerator* pSelected = Model().m_vGenerators.back();
    pSelected->SetSelected(true);
    const QString strModel = cDir.path() + "/Thumbnailed.gxm";
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = strModel;
        cAnswer.m_strButton = "&No";
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->SaveAs(false));
    }
    EXPECT_TRUE(pSelected->IsSelected()) << "the thumbnail render keeps the selection";

    // The stored JPEG: 512 x 512, upright like the view itself.
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strModel.toStdString()));
    xml.GoToBase();
    const int nSize = xml.ReadInt("ThumbnailSize", 0);
    ASSERT_GT(nSize, 0);
    std::vector<unsigned char> vJpeg(size_t(nSize), 0);
    ASSERT_TRUE(xml.ReadBinary("Thumbnail", vJpeg.data(), nSize));
    QImage cThumb;
    ASSERT_TRUE(cThumb.loadFromData(vJpeg.data(), nSize, "JPG"));
    ASSERT_EQ(cThumb.size(), QSize(512, 512));
    EXPECT_GT(Colours(cThumb).size(), 20);

    // The same view drawn into a framebuffer, read the right way up.
    m_pWindow->MakeGLContextCurrent();
    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    cFormat.setSamples(8);
    QOpenGLFramebufferObject cTarget(512, 512, cFormat);
    RefreshRenderModeList();
    ASSERT_FALSE(RenderModeList().m_astrPaths.isEmpty());
    m_pTree->RenderImageWithRenderMode(512, 512, true, true, RenderModeList().m_astrPaths[0].toStdString(),
                                       false, nullptr, &cTarget);
    const QImage cUpright = cTarget.toImage().convertToFormat(QImage::Format_RGB32);
    cTarget.release();
    const double dUpright = MeanDifference(cThumb, cUpright);
    const double dMirrored = MeanDifference(cThumb, cUpright.mirrored(false, true));
    EXPECT_LT(dUpright, 12.0);
    EXPECT_LT(dUpright * 2.0, dMirrored);
    // The thumbnail renders the same picture every time (a fixed render mode).
    QImage cAgain;
    const QByteArray aAgain = RenderModelThumbnail(m_pTree);
    ASSERT_TRUE(cAgain.loadFromData(aAgain, "JPG"));
    EXPECT_LT(MeanDifference(cThumb, cAgain), 2.0);

    // The start dialog's tile of the model shows that picture.
    QSettings().setValue("recentFileList", QStringList({strModel}));
    QSettings().remove("ShowNewOnStart");
    QIcon cIcon;
    bool bSeen = false;
    QTimer cTimer;
    cTimer.setInterval(20);
    QObject::connect(&cTimer, &QTimer::timeout,
                     [&]
                     {
                         auto* pDialog = qobject_cast<CNewTreeDialog*>(QApplication::activeModalWidget());
                         if (pDialog == nullptr || bSeen)
                             return;
                         bSeen = true;
                         QWidget* pList = pDialog->findChild<QWidget*>("m_pOpenList");
                         ASSERT_NE(pList, nullptr);
                         const QList<QToolButton*> vTiles =
                             pList->findChildren<QToolButton*>("NewTemplateButton");
                         EXPECT_TRUE(pDialog->GetLoader()->wait(20000));
                         QApplication::processEvents();
                         if (!vTiles.isEmpty())
                             cIcon = vTiles.front()->icon();
                         pDialog->findChild<QPushButton*>("m_pCancel")->click();
                     });
    cTimer.start();
    m_pWindow->fileNew();
    cTimer.stop();
    ASSERT_TRUE(bSeen);
    const QImage cShown = cIcon.pixmap(90, 90).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(cShown.isNull());
    const QImage cExpected = cThumb.scaled(cShown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(MeanDifference(cShown, cExpected), 20.0);
    pSelected->SetSelected(false);
}

TEST_F(ImageOutputUserTest, PhotoSettingChangedWhileTheSettleTimerRunsIsRendered)
{
    Open("Sapling.gxm");
    CRenderPhotoDialog* pDialog = m_pWindow->GetPhotoDialog();
    pDialog->resize(500, 400);
    pDialog->Prepare(m_pTree, nullptr);
    QTimer* pTimer = pDialog->findChild<QTimer*>("PhotoSettleTimer");
    ASSERT_NE(pTimer, nullptr);
    pTimer->stop();
    pDialog->m_bNeedsRender = pDialog->m_bNeedsProcess = false;
    // An image effect starts the timer; a focus change half a second later must not be dropped.
    pDialog->m_pExposure->SetValue(1.5f, false);
    ASSERT_TRUE(pTimer->isActive());
    EXPECT_TRUE(pDialog->m_bNeedsProcess);
    EXPECT_FALSE(pDialog->m_bNeedsRender);
    pDialog->m_pFocusRange->SetValue(0.3f, false);
    EXPECT_TRUE(pDialog->m_bNeedsRender);
    EXPECT_EQ(pDialog->m_pDepthImage, nullptr);
    pTimer->stop();
    {
        CCapturedOutput cQuiet(false);
        pDialog->OnTimer();
    }
    // The render ran: the first one measures the depth, then focuses on the centre and asks again.
    ASSERT_NE(pDialog->m_pDepthImage, nullptr);
    EXPECT_GT(pDialog->m_pFocusDistance->value(), 0.0);
    EXPECT_TRUE(pDialog->m_bNeedsRender);
    EXPECT_TRUE(pTimer->isActive());
    pTimer->stop();
    {
        CCapturedOutput cQuiet(false);
        pDialog->OnTimer();
    }
    ASSERT_NE(pDialog->m_pPhotoImage, nullptr);
    EXPECT_TRUE(pDialog->m_pOk->isEnabled());
    EXPECT_FALSE(pDialog->m_pPreview->m_cImage.isNull());
    EXPECT_FALSE(pDialog->m_bBusy);
}

TEST_F(ImageOutputUserTest, NewRowsTakeTheFirstFreeNumberAndDeletedRowsRenumberTheRest)
{
    Open("Sapling.gxm");
    CRenderModeImageDialog* pDialog = m_pWindow->GetImageDialog(0);
    pDialog->Prepare(m_pTree, 0);
    ASSERT_EQ(pDialog->RowCount(), 1);
    EXPECT_EQ(pDialog->Row(0)->m_pSuffix->text(), "");
    pDialog->AddImage();
    pDialog->AddImage();
    ASSERT_EQ(pDialog->RowCount(), 3);
    EXPECT_EQ(pDialog->Row(1)->m_pSuffix->text(), "2");
    EXPECT_EQ(pDialog->Row(2)->m_pSuffix->text(), "3");
    pDialog->Row(2)->m_pSuffix->setText("4");
    pDialog->AddImage();
    EXPECT_EQ(pDialog->Row(3)->m_pSuffix->text(), "3");
    // The first row's "X": the others become 1, 2 and 3.
    QTest::mouseClick(pDialog->Row(0)->m_pDelete, Qt::LeftButton);
    ASSERT_EQ(pDialog->RowCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pDialog->Row(i)->m_nIndex, i);
        EXPECT_EQ(pDialog->Row(i)->m_pName->title(), QString::number(i + 1));
    }
    EXPECT_EQ(pDialog->Row(0)->m_pSuffix->text(), "2");
    // The rows' RGB boxes list every render mode; the alpha boxes start at "None".
    EXPECT_EQ(pDialog->Row(0)->m_pRGB->count(), RenderModeList().m_astrNames.size());
    EXPECT_EQ(pDialog->Row(0)->m_pAlpha->itemText(0), "None");
    EXPECT_EQ(pDialog->Row(0)->m_pAlpha->currentIndex(), 0);
}

// A three-frame sequence over the timeline, rendered from the menu: the files are numbered by frame,
// the timeline ends on the last frame, and the frames differ exactly where something drives them: the
// timeline's wind curve, or the capture camera's "Sequence render" style. Without either the frames
// are the same picture. "Include wind" switches the wind object on for the run only, also while the
// timeline drives the wind.
TEST_F(ImageOutputUserTest, SequenceFramesFollowTheTimelineWindAndTheCaptureCamera)
{
    Open("Sapling.gxm");
    struct SCase
    {
        const char* szName;
        bool bTimelineWind;
        bool bCaptureCamera;
        bool bIncludeWind;
        bool bFramesDiffer;
    };
    const SCase aCases[] = {
        {"still", false, false, false, false},
        {"timeline wind", true, false, false, true},
        {"capture camera", false, true, false, true},
        {"timeline wind with the wind object", true, false, true, true},
    };
    EyeProperty* pEnabled =
        Model().m_pFan != nullptr ? Model().m_pFan->FindProperty("Settings:Enabled") : nullptr;
    ASSERT_NE(pEnabled, nullptr);
    if (pEnabled->GetBool())
        Model().m_pFan->ToggleEnabled();
    CSplineProperty* pCurve = Model().m_sTimelineData.m_pWindCurve;
    ASSERT_NE(pCurve, nullptr);
    EyeBezierSpline cRising;
    cRising.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.1f);
    cRising.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(1.0f, 0.0f), 0.1f);
    pCurve->SetProfileCurve(cRising);
    ASSERT_NEAR(pCurve->EvaluateProfileCurve(1.0f), 1.0f, 0.01f);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        QTemporaryDir cDir;
        ASSERT_TRUE(cDir.isValid());
        Model().m_sTimelineData.m_uiEndFrame = 3;
        Model().SetTimelineTime(0);
        Model().m_sTimelineData.m_bWind = c.bTimelineWind;
        m_pTree->m_vProperties[CTreeWindow::ePropCaptureStyle]->SetInt(c.bCaptureCamera ? 2 : 0);
        m_pTree->m_vProperties[CTreeWindow::ePropCaptureLeftX]->SetReal(c.bCaptureCamera ? 40.0 : 0.0);
        // A turntable of one and a half turns over the three frames: the last frame (360 degrees) faces
        // as the first, and the run leaves the rotation at identity.
        g_cConstantBuffer.m_afValues[81] = 0.5f;
        {
            CImageDriver cDriver;
            cDriver.m_strFile = cDir.path() + "/Seq.png";
            cDriver.m_fnImage = [&c](CRenderModeImageDialog* p)
            {
                p->m_pAspectRatio->setChecked(false);
                p->m_pWidth->setValue(160);
                p->m_pHeight->setValue(160);
                p->m_pSequence->setChecked(true);
                p->m_pUseTimeline->setChecked(true);
                p->m_pWind->setChecked(c.bIncludeWind);
                p->m_pTurntable->setChecked(true);
                p->m_pRotations->setValue(1.5);
            };
            CCapturedOutput cQuiet(false);
            Trigger("actionExport_image_sequence");
            ASSERT_EQ(cDriver.m_nImageShowings, 1);
            EXPECT_EQ(cQuiet.Text().find("<error>"), std::string::npos) << cQuiet.Text();
        }
        EXPECT_EQ(QDir(cDir.path()).entryList(QDir::Files),
                  QStringList({"Seq_0000.png", "Seq_0001.png", "Seq_0002.png"}));
        EXPECT_EQ(Model().m_sTimelineData.m_uiCurrentFrame, 2u) << "the timeline stays on the last frame";
        EXPECT_FALSE(pEnabled->GetBool()) << "the wind object is off again";
        const QImage cFirst(cDir.path() + "/Seq_0000.png"), cLast(cDir.path() + "/Seq_0002.png");
        ASSERT_FALSE(cFirst.isNull());
        ASSERT_FALSE(cLast.isNull());
        const double dDifference = MeanDifference(cFirst, cLast);
        if (c.bFramesDiffer)
            EXPECT_GT(dDifference, 0.2);
        else
            EXPECT_LT(dDifference, 0.05);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(g_cConstantBuffer.m_afValues[80 + i], i % 4 == 0 ? 1.0f : 0.0f) << i;
            EXPECT_EQ(g_cConstantBuffer.m_afValues[89 + i], i % 4 == 0 ? 1.0f : 0.0f) << i;
        }
    }
    m_pTree->m_vProperties[CTreeWindow::ePropCaptureStyle]->SetInt(0);
    Model().m_sTimelineData.m_bWind = false;
}

// A valid name whose file cannot be created (a folder nobody may write to, root included) is told to
// the user in a message box naming the file, for FreeImage's formats and for OpenEXR alike; the dialog
// closes and the selection is kept.
// The default material export writes its seven maps, the subsurface amount last; a row whose mode is
// missing is refused with a message and nothing is written.
TEST_F(ImageOutputUserTest, MaterialExportWritesItsSevenMapsAndRefusesARowWithoutAMode)
{
    Open("Sapling.gxm");
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QStringList astrBoxes =
        RenderImage("actionExport_material", cDir.path() + "/Maps.png",
                    [](CRenderModeImageDialog* p)
                    {
                        ASSERT_EQ(p->RowCount(), 7);
                        for (int i = 0; i < 7; ++i)
                            EXPECT_GE(p->Row(i)->m_pRGB->currentIndex(), 0) << "row " << i + 1;
                        EXPECT_EQ(p->Row(6)->m_pRGB->currentText(), "Material / Subsurface Amount");
                        p->m_pWidth->setValue(32);
                        p->m_pHeight->setValue(32);
                    });
    EXPECT_TRUE(astrBoxes.isEmpty()) << astrBoxes.join("|").toStdString();
    QStringList astrFiles = QDir(cDir.path()).entryList(QDir::Files);
    astrFiles.sort();
    EXPECT_EQ(astrFiles,
              QStringList({"Maps.png", "Maps_AO.png", "Maps_Gloss.png", "Maps_Normal.png", "Maps_Opacity.png",
                           "Maps_Subsurface.png", "Maps_SubsurfaceAmount.png"}));
    EXPECT_FALSE(QImage(cDir.path() + "/Maps_SubsurfaceAmount.png").isNull());

    QTemporaryDir cRefused;
    ASSERT_TRUE(cRefused.isValid());
    CImageDriver cDriver;
    cDriver.m_strFile = cRefused.path() + "/Maps.png";
    cDriver.m_fnImage = [](CRenderModeImageDialog* p) { p->Row(1)->m_pRGB->setCurrentIndex(-1); };
    CCapturedOutput cQuiet(false);
    Trigger("actionExport_material");
    ASSERT_EQ(cDriver.m_astrBoxes.size(), 1) << cQuiet.Text();
    EXPECT_TRUE(cDriver.m_astrBoxes[0].contains("Image 2 has no render mode"))
        << cDriver.m_astrBoxes[0].toStdString();
    EXPECT_TRUE(cDriver.m_astrFileDialogs.isEmpty()) << "refused before a name is asked for";
    EXPECT_TRUE(QDir(cRefused.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ImageOutputUserTest, WriteThatFailsAfterAValidNameIsShownToTheUser)
{
    Open("Sapling.gxm");
    CGenerator* pSelected = Model().m_vGenerators.back();
    pSelected->SetSelected(true);
    for (const char* szName : {"/proc/Unwritable.png", "/proc/Unwritable.exr"})
    {
        SCOPED_TRACE(szName);
        CImageDriver cDriver;
        cDriver.m_strFile = szName;
        cDriver.m_fnImage = [](CRenderModeImageDialog* p)
        {
            p->m_pAspectRatio->setChecked(false);
            p->m_pWidth->setValue(64);
            p->m_pHeight->setValue(64);
        };
        CCapturedOutput cQuiet(false);
        Trigger("actionExport_image");
        EXPECT_EQ(cDriver.m_nImageShowings, 1);
        ASSERT_EQ(cDriver.m_astrBoxes.size(), 1) << cQuiet.Text();
        EXPECT_TRUE(cDriver.m_astrBoxes[0].contains("Unwritable")) << cDriver.m_astrBoxes[0].toStdString();
        EXPECT_TRUE(cDriver.m_astrBoxes[0].contains("could not be written"))
            << cDriver.m_astrBoxes[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(szName));
        EXPECT_TRUE(pSelected->IsSelected());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    pSelected->SetSelected(false);
}

// The asset docks of the real window show their previews: the bark texture of the first material, the
// thorn mesh of the cactus drawn on the preview's checkerboard, and nothing once the model is closed.
TEST_F(ImageOutputUserTest, AssetDocksPreviewTheModelsFirstAssets)
{
    Open("Cactus.gxm");
    // Each asset dock names its current asset in its combo: the model's first of the kind, or the
    // dock's word for none.
    struct SDock
    {
        const char* m_szName;
        const char* m_szNone;
        std::function<std::string()> m_fnFirst;
    };
    CAssets& rAssets = *Model().GetAssets();
    const auto First = [](const auto& vRecords)
    { return vRecords.empty() ? std::string() : vRecords.front().m_strName; };
    const SDock asDocks[] = {
        {"AssetMaterialPane", "No materials", [&] { return First(rAssets.GetMaterials()); }},
        {"AssetMeshPane", "No meshes", [&] { return First(rAssets.GetMeshes()); }},
        {"AssetMaskPane", "No masks", [&] { return First(rAssets.GetMasks()); }},
        {"AssetDisplacementPane", "No displacements", [&] { return First(rAssets.GetDisplacements()); }},
    };
    const auto Named = [&](const SDock& rDock)
    {
        QDockWidget* pDock = m_pWindow->findChild<QDockWidget*>(rDock.m_szName);
        QComboBox* pCombo = pDock != nullptr ? pDock->findChild<QComboBox*>("m_pwNameCombo") : nullptr;
        return pCombo != nullptr ? pCombo->currentText().toStdString() : std::string("(no combo)");
    };
    // The background's two greys and nothing else: nothing drawn on it.
    const auto DrawnPixels = [](const QImage& cImage)
    {
        int n = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                const int g = qGray(cImage.pixel(x, y));
                n += std::abs(g - 115) > 6 && std::abs(g - 140) > 6;
            }
        return n;
    };
    QDockWidget* pMeshes = m_pWindow->findChild<QDockWidget*>("AssetMeshPane");
    ASSERT_NE(pMeshes, nullptr);
    pMeshes->show();
    pMeshes->raise();
    // The mesh pane shows its current mesh, the first, named in its combo, on its preview.
    COpenGLPreview* pMesh = pMeshes->findChild<COpenGLPreview*>("m_pwPreview");
    ASSERT_NE(pMesh, nullptr);
    QComboBox* pMeshNames = pMeshes->findChild<QComboBox*>("m_pwNameCombo");
    ASSERT_NE(pMeshNames, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pMesh->isVisible() && pMeshNames->currentText() == "Thorn"; }, 10000))
        << pMeshNames->currentText().toStdString();
    const QImage cMesh = pMesh->grabFramebuffer();
    EXPECT_EQ(pMesh->Kind(), COpenGLPreview::eKindMesh);
    EXPECT_GT(DrawnPixels(cMesh), 500) << "the thorn is drawn";
    // The mask pane lists the model's masks, the first of them current; so does every other dock.
    EXPECT_FALSE(rAssets.GetMasks().empty());
    EXPECT_EQ(Named(asDocks[2]), "Terrain");
    for (const SDock& rDock : asDocks)
    {
        const std::string strFirst = rDock.m_fnFirst();
        EXPECT_EQ(Named(rDock), strFirst.empty() ? std::string(rDock.m_szNone) : strFirst) << rDock.m_szName;
    }

    // The material pane shows its current material, the first, named in its combo, on its preview.
    QDockWidget* pMaterials = m_pWindow->findChild<QDockWidget*>("AssetMaterialPane");
    ASSERT_NE(pMaterials, nullptr);
    pMaterials->raise();
    COpenGLPreview* pMaterial = pMaterials->findChild<COpenGLPreview*>("m_pwPreview");
    ASSERT_NE(pMaterial, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pMaterial->isVisible(); }, 10000));
    QComboBox* pNames = pMaterials->findChild<QComboBox*>("m_pwNameCombo");
    ASSERT_NE(pNames, nullptr);
    EXPECT_EQ(pNames->currentText().toStdString(), Model().GetAssets()->GetMaterials().front().m_strName);
    EXPECT_EQ(pMaterial->Kind(), COpenGLPreview::eKindMaterial);
    // The same preview showing the colour map alone.
    pMaterial->SetMap(&Model().GetAssets()->GetMaterials().front(), 0, true);
    pMaterial->EnableAutoFit();
    EXPECT_EQ(pMaterial->Kind(), COpenGLPreview::eKindMap);
    EXPECT_GT(DrawnPixels(pMaterial->grabFramebuffer()), 5000) << "the colour map covers the preview";
    // The map is drawn with its adjustments: inverted (and left in its own colour space), each texel
    // becomes the tint minus what it was.
    {
        CAssets::SMaterialMap& rMap = Model().GetAssets()->GetMaterials().front().m_aMaps[CAssets::eMapColor];
        const uint32_t uiFlags = rMap.m_uiFlags;
        rMap.m_uiFlags &= ~CAssets::c_uiTexToLinear;
        const QPoint ptMiddle(pMaterial->width() / 2, pMaterial->height() / 2);
        const QRgb cPlain = pMaterial->grabFramebuffer().pixel(ptMiddle);
        rMap.m_uiFlags |= CAssets::c_uiTexInvert;
        const QRgb cInverted = pMaterial->grabFramebuffer().pixel(ptMiddle);
        rMap.m_uiFlags = uiFlags & ~CAssets::c_uiTexToLinear;
        const int anPlain[3] = {qRed(cPlain), qGreen(cPlain), qBlue(cPlain)};
        const int anInverted[3] = {qRed(cInverted), qGreen(cInverted), qBlue(cInverted)};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(anPlain[k] + anInverted[k], 255.0 * double(rMap.m_vColor[k]), 4.0)
                << "channel " << k << ": " << anPlain[k] << " " << anInverted[k];
        EXPECT_EQ(pMaterial->grabFramebuffer().pixel(ptMiddle), cPlain);
        rMap.m_uiFlags = uiFlags;
    }

    // The same preview showing the material on its sample meshes: the sphere in the middle takes the
    // material's colour, the card shows beside it and the base below. A sample file that is missing
    // leaves only its own mesh out.
    {
        CAssets::SMaterial& rFirst = Model().GetAssets()->GetMaterials().front();
        const EyeVec3 vColour = rFirst.m_aMaps[CAssets::eMapColor].m_vColor;
        pMaterial->SetMaterial(&rFirst);
        EXPECT_EQ(pMaterial->Kind(), COpenGLPreview::eKindMaterial);
        const auto Background = [](QRgb c)
        {
            const int g = qGray(c);
            return std::abs(qRed(c) - qBlue(c)) < 4 && std::abs(qRed(c) - qGreen(c)) < 4 &&
                   (std::abs(g - 115) <= 6 || std::abs(g - 140) <= 6);
        };
        const int s = std::min(pMaterial->width(), pMaterial->height());
        const QPoint ptSphere(pMaterial->width() / 2, pMaterial->height() / 2);
        const QPoint ptCard = ptSphere + QPoint(int(0.65f * float(s) / 2.0f), 0);
        const QPoint ptBase = ptSphere + QPoint(0, int(0.9f * float(s) / 2.0f));
        struct SProbe
        {
            EyeVec3 vColour;
            int nChannel; // 0 red, 1 green, 2 blue
        };
        for (const SProbe& r :
             {SProbe{EyeVec3(1, 0, 0), 0}, SProbe{EyeVec3(0, 1, 0), 1}, SProbe{EyeVec3(0, 0, 1), 2}})
        {
            SCOPED_TRACE(r.nChannel);
            rFirst.m_aMaps[CAssets::eMapColor].m_vColor = r.vColour;
            const QImage cImage = pMaterial->grabFramebuffer();
            const QRgb c = cImage.pixel(ptSphere);
            const int anChannels[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int k = 0; k < 3; ++k)
            {
                if (k != r.nChannel)
                {
                    EXPECT_GT(anChannels[r.nChannel], anChannels[k] + 10)
                        << "the sphere takes the colour: " << qRed(c) << " " << qGreen(c) << " " << qBlue(c);
                }
            }
            EXPECT_FALSE(Background(cImage.pixel(ptCard))) << "the card beside the sphere";
            EXPECT_FALSE(Background(cImage.pixel(ptBase))) << "the base below the sphere";
        }
        // The material pane's 50 x 50 snapshot: the same view, the base at the bottom, free sky above.
        const QImage cThumbnail = pMaterial->GrabThumbnail().toImage();
        ASSERT_EQ(cThumbnail.size(), QSize(50, 50));
        EXPECT_FALSE(Background(cThumbnail.pixel(25, 25))) << "the sphere";
        EXPECT_FALSE(Background(cThumbnail.pixel(25, 47))) << "the base";
        EXPECT_TRUE(Background(cThumbnail.pixel(25, 1))) << "above the card";
        rFirst.m_aMaps[CAssets::eMapColor].m_vColor = vColour;

        QTemporaryDir cFolder;
        ASSERT_TRUE(cFolder.isValid());
        ASSERT_TRUE(
            QFile::copy(QCoreApplication::applicationDirPath() + "/../app_data/Asset Bars/material_tex.skd",
                        cFolder.filePath("material_tex.skd")));
        COpenGLPreview::SetSampleMeshFolder(cFolder.path());
        QImage cImage = pMaterial->grabFramebuffer();
        EXPECT_EQ(COpenGLPreview::SampleMeshVertexCount(1), 0);
        EXPECT_EQ(COpenGLPreview::SampleMeshVertexCount(2), 0);
        EXPECT_FALSE(Background(cImage.pixel(ptSphere))) << "the sphere is still drawn";
        EXPECT_TRUE(Background(cImage.pixel(ptCard))) << "no card";
        EXPECT_TRUE(Background(cImage.pixel(ptBase))) << "no base";
        ASSERT_TRUE(QFile::remove(cFolder.filePath("material_tex.skd")));
        COpenGLPreview::SetSampleMeshFolder(cFolder.path());
        EXPECT_EQ(DrawnPixels(pMaterial->grabFramebuffer()), 0) << "without sample files only the background";
        COpenGLPreview::SetSampleMeshFolder(QString());
        cImage = pMaterial->grabFramebuffer();
        EXPECT_GT(COpenGLPreview::SampleMeshVertexCount(1), 0);
        EXPECT_FALSE(Background(cImage.pixel(ptBase))) << "the base is back";
    }

    // Closing the model leaves the previews without assets.
    {
        CCapturedOutput cQuiet(false);
        CModalAnswerer cAnswers;
        cAnswers.m_strButton = "No";
        Action("actionClose")->trigger();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pWindow->GetCurrentTreeWindow(true) == nullptr; }, 10000));
    pMaterial->grabFramebuffer();
    for (const SDock& rDock : asDocks)
        EXPECT_EQ(Named(rDock), rDock.m_szNone) << rDock.m_szName;
    EXPECT_EQ(DrawnPixels(pMaterial->grabFramebuffer()), 0);
    EXPECT_EQ(DrawnPixels(pMesh->grabFramebuffer()), 0) << "the thorn is gone";
    m_pTree = nullptr;
}

// Tab walks both dialogs' controls in reading order: each control comes after the one before it in
// the dialog's focus chain.
TEST_F(ImageOutputUserTest, DialogsTabThroughTheirControlsInReadingOrder)
{
    Open("Sapling.gxm");
    const auto ExpectChainOrder = [](QWidget* pDialog, const QList<QWidget*>& apExpected)
    {
        QList<QWidget*> apChain;
        QWidget* p = apExpected.front();
        do
        {
            apChain << p;
            p = p->nextInFocusChain();
        } while (p != nullptr && p != apExpected.front() && apChain.size() < 1000);
        ASSERT_TRUE(pDialog->isAncestorOf(apExpected.front()));
        for (int i = 0; i + 1 < apExpected.size(); ++i)
        {
            const int a = int(apChain.indexOf(apExpected[i])), b = int(apChain.indexOf(apExpected[i + 1]));
            EXPECT_GE(a, 0) << i;
            EXPECT_GT(b, a) << "control " << i + 1 << " (" << apExpected[i + 1]->metaObject()->className()
                            << ") comes after control " << i;
        }
    };
    CRenderModeImageDialog* pImage = m_pWindow->GetImageDialog(2);
    pImage->Prepare(m_pTree, 2);
    ExpectChainOrder(pImage, QList<QWidget*>{pImage->m_pAspectRatio, pImage->m_pWidth, pImage->m_pHeight,
                                             pImage->m_pOverrideBackground, pImage->m_pShadows,
                                             pImage->m_pStreak, pImage->m_pGround, pImage->m_pClipGround,
                                             pImage->m_pSequence, pImage->m_pUseTimeline, pImage->m_pWind,
                                             pImage->m_pLength, pImage->m_pFps, pImage->m_pFrames,
                                             pImage->m_pImageScroll, pImage->m_pAddImage});
    CRenderPhotoDialog* pPhoto = m_pWindow->GetPhotoDialog();
    ExpectChainOrder(pPhoto,
                     QList<QWidget*>{pPhoto->m_pWidth, pPhoto->m_pHeight, pPhoto->m_pFocusDistance,
                                     pPhoto->m_pFocusRange->m_pwWheel, pPhoto->m_pFocusMaxBlur->m_pwWheel,
                                     pPhoto->m_pExposure->m_pwWheel, pPhoto->m_pBrightness->m_pwWheel,
                                     pPhoto->m_pContrast->m_pwWheel, pPhoto->m_pSaturation->m_pwWheel,
                                     pPhoto->m_pVignette->m_pwWheel, pPhoto->m_pSepia->m_pwWheel,
                                     pPhoto->m_pSepiaColor, pPhoto->m_pOk, pPhoto->m_pCancel,
                                     pPhoto->m_pToClipboard});
    EXPECT_EQ(pPhoto->m_pExposure->m_pwWheel->focusPolicy(), Qt::StrongFocus);
}

// An OpenEXR image holds the light as it falls, before the light's tone curve; an 8-bit picture of the
// same view holds it after the curve. With the Reinhard curve every lit pixel of the tree in the PNG
// is c / (1 + c) of its EXR value c. The lit pixels are those the curve changes: they differ between
// the PNG and a PNG without a curve ("None"); icons drawn without the light stay alike.
TEST_F(ImageOutputUserTest, ExrImagesKeepTheLightBeforeTheToneCurveThatPicturesGetIt)
{
    Open("Sapling.gxm");
    EyeProperty* pTonemapper = Model().m_pLight->FindProperty("Rendering:Tonemapper");
    ASSERT_NE(pTonemapper, nullptr);
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const auto Fill = [](CRenderModeImageDialog* p)
    {
        p->m_pAspectRatio->setChecked(false);
        p->m_pWidth->setValue(128);
        p->m_pHeight->setValue(128);
        p->m_pMultisampling->setChecked(false);
        p->m_pGround->setChecked(false);
        p->m_pOverrideBackground->setChecked(true);
        p->Row(0)->m_pBackgroundRGB->SetColor(QColor(0, 0, 0));
    };
    const std::pair<const char*, int> aRenders[] = {
        {"/Linear.exr", 4}, {"/Mapped.png", 4}, {"/Plain.png", 6}};
    for (const auto& [szName, nTonemapper] : aRenders)
    {
        pTonemapper->SetInt(nTonemapper);
        ASSERT_EQ(Model().m_pLight->GetTonemapper(), nTonemapper);
        Model().BuildRenderModeShaders();
        EXPECT_TRUE(RenderImage("actionExport_image", cDir.path() + szName, Fill).isEmpty()) << szName;
    }
    int W = 0, H = 0;
    const std::vector<float> vLinear = ReadExrRgb(cDir.path() + "/Linear.exr", W, H);
    const QImage cMapped(cDir.path() + "/Mapped.png"), cPlain(cDir.path() + "/Plain.png");
    ASSERT_EQ(cMapped.size(), QSize(W, H));
    ASSERT_EQ(cPlain.size(), QSize(W, H));
    int nLit = 0, nMatching = 0, nAboveTheirMapping = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const QColor c = cMapped.pixelColor(x, y), d = cPlain.pixelColor(x, y);
            if (std::abs(c.red() - d.red()) + std::abs(c.green() - d.green()) +
                    std::abs(c.blue() - d.blue()) <
                8)
                continue;
            ++nLit;
            const int anMapped[3] = {c.red(), c.green(), c.blue()};
            bool bMatch = true;
            for (int k = 0; k < 3; ++k)
            {
                const float e = vLinear[(size_t(y) * size_t(W) + size_t(x)) * 3 + size_t(k)];
                bMatch = bMatch && std::abs(e / (1.0f + e) * 255.0f - float(anMapped[k])) <= 3.0f;
                if (e > float(anMapped[k]) / 255.0f + 0.05f)
                    ++nAboveTheirMapping;
            }
            nMatching += bMatch ? 1 : 0;
        }
    ASSERT_GT(nLit, 100) << "the lit tree is in the picture";
    EXPECT_GT(nMatching, nLit * 9 / 10) << nMatching << " of " << nLit;
    EXPECT_GT(nAboveTheirMapping, nLit / 2) << "the light is brighter than its mapping";
}

// The view's own background in an OpenEXR image is linear like the tree: a solid colour and a
// stretched background picture both come out as the linear values of their sRGB colours, while an
// 8-bit picture of the same view shows the sRGB colours themselves.
TEST_F(ImageOutputUserTest, ExrBackgroundIsTheLinearValueOfTheViewsColourAndPicture)
{
    Open("Sapling.gxm");
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    QImage cPicture(16, 16, QImage::Format_RGB32);
    cPicture.fill(QColor(100, 150, 200));
    const QString strPicture = cDir.path() + "/back.png";
    ASSERT_TRUE(cPicture.save(strPicture));
    const auto Linear = [](int n)
    {
        const double c = n / 255.0;
        return float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    };
    const auto Fill = [](CRenderModeImageDialog* p)
    {
        p->m_pAspectRatio->setChecked(false);
        p->m_pWidth->setValue(64);
        p->m_pHeight->setValue(64);
        p->m_pMultisampling->setChecked(false);
        p->m_pGround->setChecked(false);
        p->m_pOverrideBackground->setChecked(false);
    };
    struct SCase
    {
        const char* m_szName;
        int m_nStyle;
        bool m_bPicture;
        int m_anColor[3];
    };
    const SCase aCases[] = {{"solid", 1, false, {60, 120, 180}}, {"stretched", 4, true, {100, 150, 200}}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The window's colour is (60, 120, 180); the picture covers it in the image style.
        m_pTree->GetWindowProperty(CTreeWindow::ePropBackgroundColor)->SetColor(0xFFB4783Cu);
        m_pTree->GetWindowProperty(CTreeWindow::ePropBackgroundStyle)->SetInt(c.m_nStyle);
        m_pTree->GetWindowProperty(CTreeWindow::ePropBackgroundImage)
            ->SetString(c.m_bPicture ? strPicture.toStdString() : std::string());
        m_pTree->Compute();
        const QString strExr = cDir.path() + "/" + c.m_szName + ".exr";
        const QString strPng = cDir.path() + "/" + c.m_szName + ".png";
        EXPECT_TRUE(RenderImage("actionExport_image", strExr, Fill).isEmpty());
        EXPECT_TRUE(RenderImage("actionExport_image", strPng, Fill).isEmpty());
        int W = 0, H = 0;
        const std::vector<float> vExr = ReadExrRgb(strExr, W, H);
        const QImage cPng(strPng);
        ASSERT_EQ(cPng.size(), QSize(W, H));
        // Near the bottom-left corner, away from the tree and the corner widgets.
        const int x = 2, y = H - 3;
        const QColor cShown = cPng.pixelColor(x, y);
        const int anShown[3] = {cShown.red(), cShown.green(), cShown.blue()};
        for (int k = 0; k < 3; ++k)
        {
            const float fExr = vExr[(size_t(y) * size_t(W) + size_t(x)) * 3 + size_t(k)];
            EXPECT_NEAR(fExr, Linear(c.m_anColor[k]), 0.006f) << "channel " << k;
            EXPECT_NEAR(anShown[k], c.m_anColor[k], 3) << "channel " << k;
        }
    }
}

// A turntable sequence turns the model about its vertical axis: two turns over four frames show it
// at 0, 180, 360 and 540 degrees, so frames 0 and 2 (and 1 and 3) are the same picture while frames
// 0 and 1 show the model from opposite sides.
TEST_F(ImageOutputUserTest, TurntableSequenceTurnsTheModelAboutItsVerticalAxis)
{
    Open("Sapling.gxm");
    EyeProperty* pEnabled =
        Model().m_pFan != nullptr ? Model().m_pFan->FindProperty("Settings:Enabled") : nullptr;
    ASSERT_NE(pEnabled, nullptr);
    if (pEnabled->GetBool())
        Model().m_pFan->ToggleEnabled();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    EXPECT_TRUE(RenderImage("actionExport_image_sequence", cDir.path() + "/Turn.png",
                            [](CRenderModeImageDialog* p)
                            {
                                p->m_pAspectRatio->setChecked(false);
                                p->m_pWidth->setValue(128);
                                p->m_pHeight->setValue(128);
                                p->m_pSequence->setChecked(true);
                                p->m_pUseTimeline->setChecked(false);
                                p->m_pWind->setChecked(false);
                                p->m_pLength->setValue(4.0);
                                p->m_pFps->setValue(1.0);
                                p->m_pTurntable->setChecked(true);
                                p->m_pRotations->setValue(2.0);
                                EXPECT_EQ(p->m_pFrames->value(), 4.0);
                            })
                    .isEmpty());
    EXPECT_EQ(QDir(cDir.path()).entryList(QDir::Files),
              QStringList({"Turn_0000.png", "Turn_0001.png", "Turn_0002.png", "Turn_0003.png"}));
    QImage aFrames[4];
    for (int f = 0; f < 4; ++f)
    {
        aFrames[f] = QImage(cDir.path() + QString::asprintf("/Turn_%04d.png", f));
        ASSERT_FALSE(aFrames[f].isNull()) << f;
    }
    // Share of the pixels whose colour differs clearly.
    const auto Changed = [](const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                        std::abs(p.blue() - q.blue()) >
                    30)
                    ++n;
            }
        return double(n) / double(a.width() * a.height());
    };
    const double dTurn = Changed(aFrames[0], aFrames[2]), dHalf = Changed(aFrames[0], aFrames[1]);
    EXPECT_LT(dTurn, 0.0005) << "a whole turn comes back";
    EXPECT_LT(Changed(aFrames[1], aFrames[3]), 0.0005);
    EXPECT_GT(dHalf, 0.003) << "half a turn shows the sapling's leaf on the other side";
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g_cConstantBuffer.m_afValues[80 + i], i % 4 == 0 ? 1.0f : 0.0f) << i;
}

// The photo's lens: with Blur at 0 every sample looks through the lens's centre and the average is
// one sharp picture; with Blur at 1 the samples look through points across the lens, so what lies
// off the focus plane lands on other pixels from sample to sample and the average spreads it.
TEST_F(ImageOutputUserTest, PhotoSamplesLookThroughPointsAcrossTheLens)
{
    Open("Sapling.gxm");
    EyeProperty* pEnabled =
        Model().m_pFan != nullptr ? Model().m_pFan->FindProperty("Settings:Enabled") : nullptr;
    ASSERT_NE(pEnabled, nullptr);
    if (pEnabled->GetBool())
        Model().m_pFan->ToggleEnabled();
    CRenderPhotoDialog cDialog(m_pWindow.get());
    cDialog.m_pTreeWindow = m_pTree;
    constexpr int W = 64, H = 64;
    cDialog.RenderPhoto(W, H, true);
    ASSERT_NE(cDialog.m_pDepthImage, nullptr) << "the first render measures the depth";
    ASSERT_EQ(cDialog.m_pPhotoImage, nullptr);
    // Focus in front of the tree, so that the tree lies off the focus plane.
    const float fCentre = cDialog.m_pDepthImage->Row(H / 2)[W / 2];
    ASSERT_GT(fCentre, 0.0f);
    cDialog.m_pFocusDistance->setValue(0.2 * fCentre);
    std::vector<float> avPhotos[2];
    const float afBlur[2] = {0.0f, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        cDialog.m_pFocusMaxBlur->SetValue(afBlur[i], true);
        cDialog.RenderPhoto(W, H, true);
        ASSERT_NE(cDialog.m_pPhotoImage, nullptr);
        avPhotos[i] = cDialog.m_pPhotoImage->m_vData;
    }
    ASSERT_EQ(avPhotos[0].size(), avPhotos[1].size());
    int nChanged = 0;
    for (size_t k = 0; k < avPhotos[0].size(); ++k)
        if (std::abs(avPhotos[0][k] - avPhotos[1][k]) > 0.02f)
            ++nChanged;
    EXPECT_GT(nChanged, 100) << nChanged << ": the sapling spreads across the lens";
    for (int nRegister : {103 * 4 + 3, 104 * 4, 105 * 4, 105 * 4 + 3, 106 * 4})
        EXPECT_EQ(g_cConstantBuffer.m_afValues[nRegister], 0.0f) << nRegister;
}

// "Clip below ground" leaves out what lies below height 0: a trunk leaning down into the ground shows
// its lower side with the ground disc off until the image clips it, uncovering the background behind
// it and nothing else.
TEST_F(ImageOutputUserTest, ClipBelowGroundUncoversTheBackgroundWhereTheTreeReachesBelowHeightZero)
{
    Open("Sapling.gxm");
    // The trunk leans down into the ground.
    CGenerator* pTrunk = nullptr;
    for (CGenerator* p : Model().m_vGenerators)
        if (pTrunk == nullptr && std::string(p->GetClassName()) == "Branch")
            pTrunk = p;
    ASSERT_NE(pTrunk, nullptr);
    static_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Orientation:Start angle"))->SetValue(0.05f);
    pTrunk->EyePropertyContainer::Update();
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_LT(Model().GetBoundingBox().vMin.z, -1.0f) << "the trunk reaches below the ground";
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    for (const auto& [szName, bClip] :
         {std::pair<const char*, bool>{"/Whole.png", false}, {"/Clipped.png", true}})
        EXPECT_TRUE(RenderImage("actionExport_image", cDir.path() + szName,
                                [bClip = bClip](CRenderModeImageDialog* p)
                                {
                                    p->m_pAspectRatio->setChecked(false);
                                    p->m_pWidth->setValue(400);
                                    p->m_pHeight->setValue(400);
                                    p->m_pGround->setChecked(false);
                                    p->m_pShadows->setChecked(false);
                                    p->m_pOverrideBackground->setChecked(true);
                                    p->Row(0)->m_pBackgroundRGB->SetColor(QColor(255, 0, 255));
                                    p->m_pClipGround->setChecked(bClip);
                                })
                        .isEmpty());
    EXPECT_EQ(g_cConstantBuffer.m_afValues[98 * 4 + 2], 0.0f) << "the switch is off after the image";
    const QImage cWhole(cDir.path() + "/Whole.png"), cClipped(cDir.path() + "/Clipped.png");
    ASSERT_EQ(cWhole.size(), QSize(400, 400));
    ASSERT_EQ(cClipped.size(), QSize(400, 400));
    int nChanged = 0, nUncovered = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (cWhole.pixel(x, y) != cClipped.pixel(x, y))
            {
                ++nChanged;
                if (cClipped.pixel(x, y) == qRgb(255, 0, 255))
                    ++nUncovered;
            }
    EXPECT_GT(nChanged, 40) << nChanged << ": the part below the ground is gone";
    EXPECT_GE(nUncovered, nChanged * 9 / 10) << nUncovered << " of " << nChanged;
}

// With the safe frame shown at 1:1, a wide image is the middle band of a square render: 200 x 100
// gives rows 50 to 149 of the 200 x 200 picture of the same view.
TEST_F(ImageOutputUserTest, WideImageOfASquareSafeFrameIsTheMiddleBandOfTheSquareRender)
{
    Open("Sapling.gxm");
    m_pTree->m_vProperties[CTreeWindow::ePropSafeFrameWidth]->SetInt(1);
    m_pTree->m_vProperties[CTreeWindow::ePropSafeFrameHeight]->SetInt(1);
    m_pTree->m_vProperties[CTreeWindow::ePropSafeFrameShow]->SetBool(true);
    int32_t w = 0, h = 0;
    m_pTree->GetSize(&w, &h, true);
    ASSERT_EQ(w, h) << "the safe frame is square";
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    for (const auto& [szName, nHeight] :
         {std::pair<const char*, int>{"/Square.png", 200}, {"/Band.png", 100}})
        EXPECT_TRUE(RenderImage("actionExport_image", cDir.path() + szName,
                                [nHeight = nHeight](CRenderModeImageDialog* p)
                                {
                                    p->m_pAspectRatio->setChecked(false);
                                    p->m_pWidth->setValue(200);
                                    p->m_pHeight->setValue(nHeight);
                                })
                        .isEmpty());
    m_pTree->m_vProperties[CTreeWindow::ePropSafeFrameShow]->SetBool(false);
    const QImage cSquare(cDir.path() + "/Square.png"), cBand(cDir.path() + "/Band.png");
    ASSERT_EQ(cSquare.size(), QSize(200, 200));
    ASSERT_EQ(cBand.size(), QSize(200, 100));
    EXPECT_GT(Colours(cBand).size(), 20) << "the tree is in the band";
    EXPECT_LT(MeanDifference(cBand, cSquare.copy(0, 50, 200, 100)), 0.5);
    EXPECT_GT(MeanDifference(cBand, cSquare.copy(0, 0, 200, 100)), 2.0) << "not the top half";
}

// "Streak colors": the colour image's uncovered pixels take the colours of covered ones instead of the
// background, while the opacity image (the coverage itself) is left as rendered. Every pixel of the
// colour image that the opacity image shows uncovered has a colour found among its covered pixels.
TEST_F(ImageOutputUserTest, StreakedColourImageCarriesTheTreesColoursIntoTheUncoveredPixels)
{
    Open("Sapling.gxm");
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    EXPECT_TRUE(RenderImage("actionExport_image", cDir.path() + "/Streak.png",
                            [](CRenderModeImageDialog* p)
                            {
                                p->m_pAspectRatio->setChecked(false);
                                p->m_pWidth->setValue(96);
                                p->m_pHeight->setValue(96);
                                p->m_pStreak->setChecked(true);
                                p->m_pGround->setChecked(false);
                                p->m_pShadows->setChecked(false);
                                p->Row(0)->m_pBackgroundRGB->SetColor(QColor(255, 0, 255));
                                p->AddImage();
                                p->Row(1)->m_pSuffix->setText("Opacity");
                                SelectRenderModeByName(p->Row(1)->m_pRGB, "Material / Opacity");
                            })
                    .isEmpty());
    const QImage cColour(cDir.path() + "/Streak.png"), cOpacity(cDir.path() + "/Streak_Opacity.png");
    ASSERT_EQ(cColour.size(), QSize(96, 96));
    ASSERT_EQ(cOpacity.size(), QSize(96, 96));
    QSet<QRgb> setCovered;
    int nUncovered = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            if (qGreen(cOpacity.pixel(x, y)) > 64)
                setCovered.insert(cColour.pixel(x, y));
            else
                ++nUncovered;
    ASSERT_GT(setCovered.size(), 20) << "the tree is in the picture";
    ASSERT_GT(nUncovered, 96 * 96 / 4) << "and leaves room around it";
    EXPECT_LT(qGreen(cOpacity.pixel(0, 0)), 10) << "the opacity image keeps its black background";
    int nForeign = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            if (qGreen(cOpacity.pixel(x, y)) <= 64 && !setCovered.contains(cColour.pixel(x, y)))
                ++nForeign;
    EXPECT_EQ(nForeign, 0);
}

// A rendered image shows the scene without the wind object's fan: the sapling's picture on a magenta
// background holds its orange trunk and green leaf, and none of the fan's greys.
TEST_F(ImageOutputUserTest, RenderedImagesLeaveTheWindObjectsFanOut)
{
    Open("Sapling.gxm");
    ASSERT_NE(Model().m_pFan, nullptr);
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    EXPECT_TRUE(RenderImage("actionExport_image", cDir.path() + "/NoFan.png",
                            [](CRenderModeImageDialog* p)
                            {
                                p->m_pAspectRatio->setChecked(false);
                                p->m_pWidth->setValue(200);
                                p->m_pHeight->setValue(200);
                                p->m_pGround->setChecked(false);
                                p->m_pShadows->setChecked(false);
                                p->m_pOverrideBackground->setChecked(true);
                                p->Row(0)->m_pBackgroundRGB->SetColor(QColor(255, 0, 255));
                            })
                    .isEmpty());
    const QImage cImage(cDir.path() + "/NoFan.png");
    ASSERT_EQ(cImage.size(), QSize(200, 200));
    int nModel = 0, nGrey = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const QColor c = cImage.pixelColor(x, y);
            if (c == QColor(255, 0, 255))
                continue;
            ++nModel;
            if (std::abs(c.red() - c.green()) < 16 && std::abs(c.green() - c.blue()) < 16 && c.red() > 40)
                ++nGrey;
        }
    EXPECT_GT(nModel, 200) << "the sapling is in the picture";
    EXPECT_LT(nGrey, 5) << nGrey << " grey pixels";
}
