#include "MainWindowTestSupport.h"
#include "app/Application.h"
#include "model/tree/MessageTable.h"
#include "render/DirectoryView.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/OpenDialog.h"
#include "render/TreeWindow.h"
#include "support/DisplayInputShield.h"
#include "support/HeadlessApp.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <omp.h>

namespace
{
// The first time a tree window's sub-window comes to the front, its material textures are set to plain
// (not anisotropic) filtering.
void FilterTexturesPlainly(QMdiSubWindow* pSubWindow)
{
    auto* pGroup =
        pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
    CDisplaySystemWidget* pView = pGroup != nullptr ? pGroup->GetView() : nullptr;
    auto* pTreeWindow = pView != nullptr ? dynamic_cast<CTreeWindow*>(pView->GetDisplaySystem()) : nullptr;
    if (pTreeWindow == nullptr || pView->property("grovixTestFiltering").toBool())
        return;
    pView->setProperty("grovixTestFiltering", true);
    if (EyeProperty* pFiltering = pTreeWindow->FindProperty("General Rendering:Anisotropic filtering"))
        pFiltering->SetInt(0);
}
} // namespace

std::unique_ptr<MainWindow> MakeMainWindow(bool bInteractive, bool bStartUp)
{
    CCapturedOutput cQuiet(false);
    auto pWindow = std::make_unique<MainWindow>(bInteractive, bStartUp);
    // The virtual display renders in software, where a multisampled tree window takes minutes to draw
    // a textured tree: the tests' tree windows draw single-sampled unless a test chooses samples itself.
    pWindow->GetPreferences().m_nSamples = 0;
    // Anisotropic filtering in software reads every texel of a pixel's footprint: a leafy sample's
    // frame takes fifteen times as long with it. A test that looks at it sets the level itself.
    if (QMdiArea* pArea = pWindow->GetMdiArea())
        QObject::connect(pArea, &QMdiArea::subWindowActivated, pArea, &FilterTexturesPlainly);
    return pWindow;
}

QTimer* FindTimer(MainWindow& cWindow, const char* pName)
{
    return cWindow.findChild<QTimer*>(pName, Qt::FindDirectChildrenOnly);
}

CModalAnswerer::CModalAnswerer()
{
    connect(&m_cTimer, &QTimer::timeout, this, &CModalAnswerer::Poll);
    m_cTimer.start(5);
}

void CModalAnswerer::Poll()
{
    QWidget* pModal = QApplication::activeModalWidget();
    if (QMessageBox* pBox = qobject_cast<QMessageBox*>(pModal))
    {
        m_astrBoxes << pBox->windowTitle() + "|" + pBox->text();
        const QString strButton = m_astrButtons.isEmpty() ? m_strButton : m_astrButtons.takeFirst();
        for (QAbstractButton* pButton : pBox->buttons())
        {
            if (!strButton.isEmpty() && pButton->text() == strButton)
            {
                pButton->click();
                return;
            }
        }
        pBox->reject();
    }
    else if (QInputDialog* pInput = qobject_cast<QInputDialog*>(pModal))
    {
        m_astrBoxes << pInput->windowTitle() + "|" + pInput->labelText() + "|" + pInput->textValue();
        if (m_strInput.isEmpty())
        {
            pInput->reject();
            return;
        }
        pInput->setTextValue(m_strInput);
        pInput->accept();
    }
    else if (COpenDialog* pOpen = qobject_cast<COpenDialog*>(pModal))
    {
        // The program's own open dialog: the file is typed into its path field, as a user would.
        SOpenDialogForm* pForm = pOpen->GetForm();
        m_astrDialogFolders << QDir(pForm->m_pDirectoryView->m_strPath).absolutePath();
        m_astrFileDialogs << pOpen->windowTitle() + "|" + pOpen->GetFilter() + "||";
        if (m_strFile.isEmpty())
        {
            pOpen->reject();
            return;
        }
        pForm->m_pCustomPath->setText(m_strFile);
        QTest::keyClick(pForm->m_pCustomPath, Qt::Key_Return);
    }
    else if (QFileDialog* pDialog = qobject_cast<QFileDialog*>(pModal))
    {
        m_astrDialogFolders << pDialog->directory().absolutePath();
        m_astrFileDialogs << pDialog->windowTitle() + "|" + pDialog->nameFilters().join(";;") + "|" +
                                 pDialog->selectedNameFilter() + "|" +
                                 QFileInfo(pDialog->selectedFiles().value(0)).fileName();
        if (m_strFile.isEmpty())
        {
            pDialog->reject();
            return;
        }
        pDialog->selectFile(m_strFile);
        static_cast<QDialog*>(pDialog)->accept();
    }
    else if (QDialog* pOptions = qobject_cast<QDialog*>(pModal);
             pOptions != nullptr &&
             (pOptions->objectName().startsWith("CExportMeshDialog") ||
              pOptions->objectName() == "GxfExportDialog" || pOptions->objectName() == "CTreeImportDialog" ||
              pOptions->objectName() == "UpgradeDialog" || pOptions->objectName() == "AppPreferences" ||
              pOptions->objectName() == "TreeInfoDialog" || pOptions->objectName() == "ScaleDialog" ||
              pOptions->objectName() == "UnitConversionDialog" || pOptions->objectName() == "AboutDialog" ||
              pOptions->objectName() == "CollisionObjectDialog" ||
              pOptions->objectName() == "UnwrappedMeshDialog"))
    {
        m_astrOptionDialogs << pOptions->objectName() + "|" + pOptions->windowTitle();
        if (m_pfnOptions)
            m_pfnOptions(pOptions);
        if (m_bCancelOptions)
            pOptions->reject();
        else
            pOptions->accept();
    }
}

MainWindowFixture::MainWindowFixture() = default;
MainWindowFixture::~MainWindowFixture() = default;

void MainWindowFixture::SetUp()
{
    // Before any window of the test opens, so none of them ever sees the display's own pointer.
    m_pInputShield = std::make_unique<CDisplayInputShield>();
    const QString strSettings = QSettings().fileName();
    ASSERT_TRUE(strSettings.startsWith(QDir::tempPath())) << strSettings.toStdString();
    QSettings().clear();
    m_nThreads = omp_get_max_threads();
    // The program's font, as main sets it before the window exists.
    if (QApplication::font() != CApplication::ApplicationFont())
        QApplication::setFont(CApplication::ApplicationFont());
}

namespace
{
QString SamplesFolder()
{
    return QDir(QString(GROVIX_TEST_DATA_DIR) + "/../../samples").absolutePath();
}
} // namespace

QString CopySampleInto(const QString& strFolder, const char* szSample)
{
    const QDir cFolder(strFolder);
    const QString strCopy = cFolder.filePath(szSample);
    if (!QFile::exists(strCopy) && !QFile::copy(QDir(SamplesFolder()).filePath(szSample), strCopy))
        return QString();
    // The samples name their textures relative to themselves.
    const QString strTextures = cFolder.filePath("textures");
    if (!QFileInfo::exists(strTextures) &&
        !QFile::link(QDir(SamplesFolder()).filePath("textures"), strTextures))
        return QString();
    return strCopy;
}

int FirstGenerationWarning()
{
    for (int i = 0; i < c_nGenerationMessageCount; ++i)
        if (const SMessageInfo* pInfo = GetGenerationMessage(i);
            pInfo != nullptr && pInfo->m_strTitle[0] != 0 && pInfo->m_nSeverity == 2)
            return i;
    return -1;
}

void MainWindowFixture::TearDown()
{
    omp_set_num_threads(m_nThreads);
    QSettings().clear();
    m_pInputShield.reset();
}
