// Model files, command-line jobs, the recent-file list, window titles, remembered file dialogs and
// the manipulator cursors.
#include "app/ExportCommands.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/ModelFileNames.h"
#include "app/PathHelpers.h"
#include "app/RecentFiles.h"
#include "app/TextFormat.h"
#include "assets/TreeImportDialog.h"
#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "export/ExportManager.h"
#include "export/TreeGeometryExporter.h"
#include "export/dialogs/UnwrapMeshDialog.h"
#include "export/materials/TexturePrefetch.h"
#include "eye/EyeProperty.h"
#include "render/OpenDialog.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include <QAction>
#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QUrl>
#include <cstdio>

namespace
{
QString FilterKey(const QString& strFilter)
{
    return QString(c_strFilterDirectoriesGroup) + strFilter;
}

// The remembered folder of a filter; empty when none is stored.
QString RememberedFolder(const QString& strFilter)
{
    const QString strNone = "&&NONE&&";
    const QString strStored = QSettings().value(FilterKey(strFilter), strNone).toString();
    return strStored == strNone ? QString() : strStored;
}

void RememberFolder(const QString& strFilter, const QString& strFile)
{
    QSettings().setValue(FilterKey(strFilter), QFileInfo(strFile).absolutePath());
}
// A 25 x 25 rotate cursor: three quarters of a ring around the hot spot (12, 12) with an arrow head
// at its open end, black with a white outline so it shows on any background.
QPixmap PaintRotateCursor()
{
    QPixmap cPixmap(25, 25);
    cPixmap.fill(Qt::transparent);
    QPainter cPainter(&cPixmap);
    cPainter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF cRing(4.5, 4.5, 16.0, 16.0);
    QPolygonF cHead;
    cHead << QPointF(20.5, 6.0) << QPointF(20.5, 13.5) << QPointF(13.5, 12.5);
    for (const bool bOutline : {true, false})
    {
        const QColor cColor = bOutline ? Qt::white : Qt::black;
        cPainter.setPen(QPen(cColor, bOutline ? 4.0 : 2.0, Qt::SolidLine, Qt::FlatCap));
        cPainter.setBrush(Qt::NoBrush);
        cPainter.drawArc(cRing, 90 * 16, 270 * 16);
        cPainter.setPen(QPen(cColor, bOutline ? 2.0 : 0.5));
        cPainter.setBrush(cColor);
        cPainter.drawPolygon(cHead);
    }
    cPainter.end();
    return cPixmap;
}
} // namespace

bool MainWindow::OpenModelFile(const QString& strPath, bool bAsNew, bool bComputeDisabled)
{
    // A file that is open already is not opened a second time (two windows would write one file):
    // its tab comes to the front.
    if (!bAsNew && !m_bBatchMode)
        if (QMdiSubWindow* pOpen = FindSubWindowOfFile(strPath))
        {
            m_pMdiArea->setActiveSubWindow(pOpen);
            EyePrintf(this, "'%s' is open already.\n", FileNameOfPath(strPath).toUtf8().constData());
            return true;
        }
    QElapsedTimer cStarted;
    cStarted.start();
    CTreeWindow* pTreeWindow = new CTreeWindow;
    if (!m_bBatchMode && m_pForm)
        m_pForm->dockGenerationEditor->raise();

    // While the document loads, everything it asks of the application concerns this window.
    CTreeWindow* pPreviousBatchWindow = m_pBatchTreeWindow;
    if (m_bBatchMode)
        m_pBatchTreeWindow = pTreeWindow;
    else
        m_pLoadingTreeWindow = pTreeWindow;
    pTreeWindow->AddDisplayObject(&pTreeWindow->m_cTreeModel);

    const bool bOpened = pTreeWindow->Open(strPath.toUtf8().toStdString(), bComputeDisabled);
    if (bOpened)
    {
        if (!m_bBatchMode)
            AddTreeWindowWidget(pTreeWindow);
        if (bAsNew)
        {
            pTreeWindow->m_strFileName.clear();
            pTreeWindow->SetName("New Grovix");
        }
        else
            SetCurrentFile(strPath);
        // The generation editor shows the new tree, recounts its generators' descendants and looks
        // for legacy generators.
        WindowActivated();
        CGenerationEditor* pEditor = GetGenerationEditor();
        if (pEditor != nullptr && pEditor->GetTreeModel() == &pTreeWindow->m_cTreeModel)
        {
            pEditor->UpdateHasDescendants();
            bool bSpine = false, bLeaf = false;
            if (pEditor->FindLegacyGenerators(&bSpine, &bLeaf))
                EyePrintf(this, "<warning>This model uses legacy generators.  Consider upgrading them in the "
                                "Generation Editor for better peformance and more modeling features.\n");
        }
        m_bRepaintNow = true;
        // The next model-file dialog starts in this folder; batch runs leave the user's dialogs alone.
        if (!bAsNew && !m_bBatchMode)
            RememberFolder(c_strModelFileFilter, QFileInfo(strPath).absoluteFilePath());
        m_bAssetPanesPending = true;
        ReportFileStep(bAsNew ? "Loaded template" : "Opened", strPath, cStarted);
        // A batch run works on exactly one tree.
        if (m_bBatchMode)
        {
            m_bReleasingTreeWindow = true;
            delete pPreviousBatchWindow;
            m_bReleasingTreeWindow = false;
        }
    }
    else
    {
        // The document has reported why; a file that has gone away also leaves the recent-file list.
        if (m_bBatchMode)
            m_pBatchTreeWindow = pPreviousBatchWindow;
        m_pLoadingTreeWindow = nullptr;
        QSettings cSettings;
        cSettings.setValue(c_strRecentFileListKey,
                           RemoveRecentFile(cSettings.value(c_strRecentFileListKey).toStringList(), strPath));
        UpdateRecentFileMenu();
        m_bReleasingTreeWindow = true;
        delete pTreeWindow;
        m_bReleasingTreeWindow = false;
        SelectionChanged(false);
    }
    m_pLoadingTreeWindow = nullptr;
    UpdateActions();
    RequestRedraw();
    return bOpened;
}

void MainWindow::OpenChosenModelFiles(const QString& strDefaultPath, bool bComputeDisabled)
{
    const QStringList astrFiles =
        GetOpenFileNamesRemembered(this, "Open Grovix Model File", c_strModelFileFilter, strDefaultPath);
    for (const QString& strFile : astrFiles)
        OpenModelFile(strFile, false, bComputeDisabled);
}

void MainWindow::fileOpen()
{
    OpenChosenModelFiles(QString(), false);
}

void MainWindow::fileOpenComputeDisabled()
{
    OpenChosenModelFiles(QString(), true);
}

void MainWindow::BrowseSamples()
{
    OpenChosenModelFiles(QString::fromStdString(m_strAppFolder) + "/../samples/", false);
}

void MainWindow::fileImport()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return;
    const QString strFile =
        GetOpenFileNameRemembered(this, "Import Grovix Model File", c_strModelFileFilter, QString());
    if (strFile.isEmpty())
        return;
    // The user picks the parts of the file to take over; cancelling imports nothing.
    STreeImportOptions sOptions;
    {
        CTreeImportDialog cDialog(nullptr);
        if (cDialog.exec() != QDialog::Accepted)
            return;
        cDialog.GetOptions(&sOptions);
    }
    m_pLoadingTreeWindow = pTreeWindow;
    const bool bImported = pTreeWindow->ImportFile(strFile.toUtf8().toStdString(), sOptions);
    m_pLoadingTreeWindow = nullptr;
    // The imported generators join the graph: the editor sorts the whole graph again.
    if (bImported)
    {
        if (CGenerationEditor* pEditor = GetGenerationEditor())
            pEditor->ArrangeGenerators();
    }
    UpdateActions();
    RequestRedraw();
}

void MainWindow::MarkCurrentTreeUntitled()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->m_strFileName.clear();
    SetCurrentFile(QString());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* pEvent)
{
    pEvent->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* pEvent)
{
    const QMimeData* pData = pEvent->mimeData();
    if (pData == nullptr || !pData->hasUrls())
        return;
    bool bOpened = false;
    for (const QUrl& cUrl : pData->urls())
    {
        const QString strPath = cUrl.toLocalFile();
        if (LowerCaseExtension(strPath) == "gxm" && !QFileInfo(strPath).isDir())
            bOpened = OpenModelFile(strPath, false, false) || bOpened;
    }
    if (bOpened)
        pEvent->acceptProposedAction();
}

// Both command-line jobs work on the batch tree window, which only a successfully opened model
// creates; without it they do nothing and answer false.
void MainWindow::RandomizeCommandLineTree(int nSeed)
{
    if (m_pBatchTreeWindow == nullptr)
        return;
    CTreeModel& rModel = m_pBatchTreeWindow->m_cTreeModel;
    if (nSeed == -1)
        rModel.Randomize(false);
    else
        rModel.RandomizeWithSeed(static_cast<uint32_t>(nSeed));
}

void MainWindow::EditCommandLineTreeProperty(const std::string& strGenerator, const std::string& strProperty,
                                             const std::string& strValue)
{
    if (m_pBatchTreeWindow != nullptr)
        m_pBatchTreeWindow->m_cTreeModel.SetPropertyByName(strGenerator, strProperty, strValue);
}

bool MainWindow::ExportCommandLineTree(const std::string& strFile, const std::string& strOptionsFilename,
                                       bool bGame)
{
    if (m_pBatchTreeWindow == nullptr)
        return false;
    CTreeModel& rModel = m_pBatchTreeWindow->m_cTreeModel;
    // The batch tree draws nowhere, but its export may render with the model's shaders: they are built
    // in the off-screen context first. Only an export that renders makes that context, so one that
    // does not also runs where OpenGL is not to be had. A failed build has printed its error and ends
    // the run as failed.
    auto MakeContextCurrent = [this]
    {
        if (MakeSharedGLContextCurrent())
            return true;
        std::printf("<grovix error> Unable to create an OpenGL context for the export.\n");
        std::fflush(stdout);
        return false;
    };
    CTreeGeometryExporter* pExporter = bGame ? FindGameExporter(strFile) : FindExporter(strFile);
    if (pExporter == nullptr)
    {
        if (IsPlannedExportFormat(strFile, bGame))
            std::printf("<grovix error> Export to the format of [%s] is not available yet.\n",
                        strFile.c_str());
        else if (bGame)
            std::printf("<grovix error> No game exporter found for file [%s].\n", strFile.c_str());
        else
            std::printf("<grovix error> No exporter found for file [%s].\n", strFile.c_str());
        std::fflush(stdout);
        return false;
    }

    // A format made for one wind family reads its wind fields in that family's layout: a tree set to
    // another is exported in the format's family (the model file is not changed), and the run says
    // which one was written.
    CExportWindFamily cWindFamily;
    cWindFamily.Convert(rModel, pExporter->GetWindMode());

    // Textures begun early that no material file took over go with the call, however it ends (the
    // export's own end removes them too, but an export that throws before it never gets there).
    struct SReleaseTexturePrefetch
    {
        ~SReleaseTexturePrefetch() { CExportManager::Instance()->SetTexturePrefetch(nullptr); }
    } sReleaseTexturePrefetch;
    // An export draws the tree (and needs the model's render-mode shaders, its batches and its
    // occlusion volume) only for what its file carries: vertex occlusion, an atlas or unwrapped
    // textures, billboard images; animated exports draw their frames as the window would.
    auto DrawsTree = [pExporter, bGame](const SExportOptions& rOptions)
    {
        return pExporter->WritesVertexOcclusion() || rOptions.m_bAtlas || rOptions.m_bTextureUnwrapUVs ||
               rOptions.m_bAnimationGrowth || rOptions.m_bAnimationWind ||
               (bGame && (rOptions.m_eLodMode == 2 || rOptions.m_eLodMode == 3));
    };
    SExportOptions sOptions;
    if (bGame)
    {
        // A game export packs its textures with OpenGL, so it always makes the context. The game
        // options dialog reads the computed tree (its levels of detail and counts), but what an export
        // draws does not depend on those: a format that carries no vertex occlusion reads its options
        // once before the compute to know whether the tree is drawn, and again, for the export, after
        // it (a tree prepared without drawing is prepared once more should they differ).
        bool bDraws = pExporter->WritesVertexOcclusion();
        if (!bDraws)
            bDraws = DrawsTree(
                CommandLineExportOptions(this, &rModel, pExporter, strFile, strOptionsFilename, bGame));
        if (!MakeContextCurrent() || !rModel.PrepareBatchExport(m_pBatchTreeWindow, bDraws))
            return false;
        sOptions = CommandLineExportOptions(this, &rModel, pExporter, strFile, strOptionsFilename, bGame);
        if (!bDraws && DrawsTree(sOptions) && !rModel.PrepareBatchExport(m_pBatchTreeWindow, true))
            return false;
    }
    else
    {
        // The options read the wind's strength as the preparation leaves it.
        rModel.ResetWindSimulation(true);
        sOptions = CommandLineExportOptions(this, &rModel, pExporter, strFile, strOptionsFilename, bGame);
        const bool bDraws = DrawsTree(sOptions);
        // A run that started without OpenGL starts again with it when it first makes its context:
        // that comes first, so that no textures are being written when the process is replaced.
        if (bDraws && !MakeContextCurrent())
            return false;
        // The material textures depend only on the materials, their files and the options: they are
        // written while the tree computes and its mesh is written.
        CExportManager::Instance()->SetTexturePrefetch(CTexturePrefetch::Start(&rModel, sOptions, strFile));
        if (!rModel.PrepareBatchExport(m_pBatchTreeWindow, bDraws))
            return false;
        // Unwrapped textures take the unwrap dialog's defaults, which it has once bound to the model.
        if (sOptions.m_bTextureUnwrapUVs)
            if (CUnwrappedMeshDialog* pUnwrap = CUnwrappedMeshDialog::Instance(false))
                pUnwrap->SetTree(&rModel);
    }
    TAtlasAdjustments mapAdjustments;
    if (bGame)
        mapAdjustments = rModel.m_mapAtlasAdjustments;
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetDocumentLookup([this](CTreeModel* pModel) -> CTreeDocument*
                                { return FindTreeWindowOfModel(pModel); });
    const bool bWritten =
        pManager->ExportTree(&rModel, sOptions, QString::fromStdString(strFile), mapAdjustments);
    // The manager outlives this window.
    pManager->SetDocumentLookup(nullptr);
    return bWritten;
}

void MainWindow::SetCurrentFile(const QString& strPath)
{
    if (m_bBatchMode)
        return;
    if (!strPath.isEmpty())
    {
        QSettings cSettings;
        cSettings.setValue(c_strRecentFileListKey,
                           AddRecentFile(cSettings.value(c_strRecentFileListKey).toStringList(), strPath));
        UpdateRecentFileMenu();
    }
    if (m_pMdiArea != nullptr)
    {
        // The current sub-window is the active one, or the last active one while another program
        // has the focus: the tree just saved or opened is titled either way.
        if (QMdiSubWindow* pSubWindow = m_pMdiArea->currentSubWindow())
        {
            if (strPath.isEmpty())
                pSubWindow->setWindowTitle(UntitledTreeTitle(pSubWindow));
            else
            {
                pSubWindow->setWindowTitle(FileNameOfPath(strPath) + "[*]");
                const QList<QTabBar*> apTabBars = m_pMdiArea->findChildren<QTabBar*>();
                if (apTabBars.size() == 1)
                    apTabBars.first()->setTabToolTip(apTabBars.first()->currentIndex(), strPath);
            }
        }
    }
    UpdateActions();
}

void MainWindow::ReportFileStep(const char* pDone, const QString& strFile, const QElapsedTimer& cStarted)
{
    // Batch runs print only what went wrong.
    if (m_bBatchMode)
        return;
    EyePrintf(this, "%s '%s' (%.2f s).\n", pDone, QDir::toNativeSeparators(strFile).toUtf8().constData(),
              static_cast<double>(cStarted.elapsed()) / 1000.0);
}

void MainWindow::UpdateRecentFileMenu()
{
    if (m_bBatchMode || !m_pForm)
        return;
    const QStringList astrFiles = QSettings().value(c_strRecentFileListKey).toStringList();
    QAction* pPlaceholder = m_pForm->actionRecentFiles;
    QMenu* pMenu = m_pForm->menuFile;

    QList<QAction*> apActions;
    if (astrFiles.isEmpty())
    {
        pPlaceholder->setVisible(true);
        pPlaceholder->setEnabled(false);
    }
    else
    {
        const QFontMetrics cMetrics(pMenu->font());
        for (int i = 0; i < astrFiles.size() && i < c_nMaxRecentFiles; ++i)
        {
            const QString strLabel = ElideTextMiddle(RecentFileLabel(i + 1, astrFiles[i]), 300, cMetrics);
            QAction* pAction = new QAction(strLabel, this);
            pAction->setData(astrFiles[i]);
            connect(pAction, &QAction::triggered, this, &MainWindow::SlotRecentFile);
            pMenu->insertAction(pPlaceholder, pAction);
            apActions.append(pAction);
        }
        pPlaceholder->setVisible(false);
        pPlaceholder->setEnabled(false);
    }
    qDeleteAll(m_apRecentFileActions);
    m_apRecentFileActions = apActions;
}

void MainWindow::SlotRecentFile()
{
    if (const QAction* pAction = qobject_cast<const QAction*>(sender()))
        OpenModelFile(pAction->data().toString(), false, false);
}

void MainWindow::CompleteStartup()
{
    FormatVersionString(m_strVersion, m_strProductLine);
    setWindowTitle(QString::fromStdString("Grovix " + m_strProductLine));
    UpdateRecentFileMenu();
    SelectionChanged(false);
    UpdateActions();
    EyePrintf(this, "Ready.\n<flush>");
}

QString MainWindow::GetOpenFileNameRemembered(QWidget* pParent, const QString& strCaption,
                                              const QString& strFilter, const QString& strDefaultPath,
                                              int nOptions)
{
    const QString strStart = OpenDialogStartFolder(strDefaultPath, RememberedFolder(strFilter),
                                                   QString::fromStdString(m_strAppFolder));
    m_bImageDialogRunning = true;
    // Without the preference for the platform's dialog, the program's own open dialog is used.
    const QString strFile = m_sPreferences.m_bAlwaysUseNativeFileDialog
                                ? QFileDialog::getOpenFileName(pParent, strCaption, strStart, strFilter,
                                                               nullptr, QFileDialog::Options(nOptions))
                                : COpenDialog::GetOpenFileName(this, strCaption, strFilter, strStart);
    m_bImageDialogRunning = false;
    if (!strFile.isEmpty())
        RememberFolder(strFilter, strFile);
    RequestRedraw();
    QCoreApplication::processEvents();
    return strFile;
}

QStringList MainWindow::GetOpenFileNamesRemembered(QWidget* pParent, const QString& strCaption,
                                                   const QString& strFilter, const QString& strDefaultPath,
                                                   int nOptions)
{
    const QString strSamples = QString::fromStdString(m_strAppFolder) + "/../samples/";
    QString strStart = OpenDialogStartFolder(strDefaultPath, RememberedFolder(strFilter),
                                             QString::fromStdString(m_strAppFolder));
    if (!QFileInfo::exists(strStart))
        strStart = strSamples;
    m_bImageDialogRunning = true;
    const QStringList astrFiles =
        m_sPreferences.m_bAlwaysUseNativeFileDialog
            ? QFileDialog::getOpenFileNames(pParent, strCaption, strStart, strFilter, nullptr,
                                            QFileDialog::Options(nOptions))
            : COpenDialog::GetOpenFileNames(this, strCaption, strFilter, strStart);
    m_bImageDialogRunning = false;
    if (!astrFiles.isEmpty())
        RememberFolder(strFilter, astrFiles.first());
    RequestRedraw();
    QCoreApplication::processEvents();
    return astrFiles;
}

QString MainWindow::GetSaveFileNameRemembered(QWidget* pParent, const QString& strCaption,
                                              const QString& strFilter, const QString& strDefaultPath,
                                              int nOptions, QString* pSelectedFilter)
{
    // Without a folder remembered for the filter the dialog starts beside the current tree's model,
    // else in the documents folder, or the home folder where there is none (never in the folder the
    // program happens to run in, nor on a proposed name "Documents").
    QString strFallback = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(strFallback).isDir())
        strFallback = QDir::homePath();
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false))
    {
        const QString strModel = QString::fromStdString(pTreeWindow->m_strFileName);
        if (!strModel.isEmpty() && !IsBackupCopyName(strModel) && QFileInfo(strModel).absoluteDir().exists())
            strFallback = QFileInfo(strModel).absolutePath();
    }
    const QString strStart = SaveDialogStart(strDefaultPath, RememberedFolder(strFilter), strFallback);
    m_bImageDialogRunning = true;
    const QString strFile = QFileDialog::getSaveFileName(pParent, strCaption, strStart, strFilter,
                                                         pSelectedFilter, QFileDialog::Options(nOptions));
    m_bImageDialogRunning = false;
    if (!strFile.isEmpty())
    {
        RememberFolder(strFilter, strFile);
        RequestRedraw();
    }
    QCoreApplication::processEvents();
    return strFile;
}

QCursor* MainWindow::LoadCursor(const char* pImage, const char* pMask, int nHotX, int nHotY,
                                int nFallbackShape)
{
    const QString strFolder = QString::fromStdString(m_strAppFolder);
    const QBitmap cImage(strFolder + pImage);
    const QBitmap cMask(strFolder + pMask);
    // Without its bitmaps the cursor takes the nearest standard shape.
    if (cImage.isNull() || cMask.isNull())
        return new QCursor(static_cast<Qt::CursorShape>(nFallbackShape));
    return new QCursor(cImage, cMask, nHotX, nHotY);
}

QCursor* MainWindow::GetRotateCursor()
{
    if (m_pRotateCursor == nullptr)
    {
        m_pRotateCursor = LoadCursor("/../app_data/Cursors/rotate.bmp",
                                     "/../app_data/Cursors/rotate_mask.bmp", 12, 12, Qt::ClosedHandCursor);
        // Qt has no rotate shape: without the bitmaps the cursor is painted here.
        if (m_pRotateCursor->shape() != Qt::BitmapCursor)
        {
            delete m_pRotateCursor;
            m_pRotateCursor = new QCursor(PaintRotateCursor(), 12, 12);
        }
    }
    return m_pRotateCursor;
}

QCursor MainWindow::CursorForShape(int32_t nShape)
{
    if (nShape == -1)
        return *GetSizeAllCursor();
    if (nShape == -2)
        return *GetRotateCursor();
    if (nShape < 0 || nShape > Qt::LastCursor)
        return QCursor(Qt::ArrowCursor);
    return QCursor(static_cast<Qt::CursorShape>(nShape));
}

QCursor* MainWindow::GetSizeAllCursor()
{
    if (m_pSizeAllCursor == nullptr)
        m_pSizeAllCursor = LoadCursor("/../app_data/Cursors/size_all.bmp",
                                      "/../app_data/Cursors/size_all_mask.bmp", 13, 13, Qt::SizeAllCursor);
    return m_pSizeAllCursor;
}
