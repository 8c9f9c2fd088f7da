// The File menu's export commands: the mesh export and the game export of the current tree through
// the export manager, with the target chosen in a save dialog filtered by the registered formats and
// the options chosen in the format's option dialog.

#include "app/ExportCommands.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "export/ExportManager.h"
#include "export/TreeGeometryExporter.h"
#include "export/dialogs/ExportDialogHooks.h"
#include "export/dialogs/ExportMeshDialog.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/dialogs/UnwrapMeshDialog.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

void MainWindow::ConnectExportActions()
{
    connect(m_pForm->actionExport, &QAction::triggered, this, [this]() { SlotExport(false); });
    connect(m_pForm->actionExportSelected, &QAction::triggered, this, &MainWindow::SlotExportSelected);
    connect(m_pForm->actionExport_world_building_data, &QAction::triggered, this, &MainWindow::SlotExportGxf);
    // The option dialogs ask for files through the remembered file dialogs and find the current
    // document through this window.
    SExportDialogHooks::s_fnSaveFileName =
        [this](QWidget* pParent, const QString& strCaption, const QString& strFilter)
    { return GetSaveFileNameRemembered(pParent, strCaption, strFilter, QString()); };
    SExportDialogHooks::s_fnOpenFileName =
        [this](QWidget* pParent, const QString& strCaption, const QString& strFilter)
    { return GetOpenFileNameRemembered(pParent, strCaption, strFilter, QString()); };
    SExportDialogHooks::s_fnCurrentDocument = [this]() -> CTreeDocument*
    { return GetCurrentTreeWindow(true); };
    SExportDialogHooks::s_pOwner = this;
    connect(this, &QObject::destroyed,
            [pOwner = static_cast<const void*>(this)]()
            {
                if (SExportDialogHooks::s_pOwner != pOwner)
                    return;
                SExportDialogHooks::s_pOwner = nullptr;
                SExportDialogHooks::s_fnSaveFileName = nullptr;
                SExportDialogHooks::s_fnOpenFileName = nullptr;
                SExportDialogHooks::s_fnCurrentDocument = nullptr;
            });

    QStringList astrNames;
    for (const QString& strName : QString::fromStdString(ListGameExporterDescriptions()).split(';'))
        if (!strName.trimmed().isEmpty())
            astrNames << strName.trimmed();
    if (astrNames.isEmpty())
    {
        m_pDefaultExportAction = m_pForm->actionExport;
        return;
    }
    // One game format is named and preselected (data 0); with several the user chooses (data -1).
    const bool bSingle = astrNames.size() == 1;
    const QString strText = bSingle ? "Export to " + astrNames.front() + "..." : QString("Export to game...");
    QAction* pGame = new QAction(strText, this);
    pGame->setObjectName("actionGameExport");
    pGame->setData(bSingle ? 0 : -1);
    connect(pGame, &QAction::triggered, this, &MainWindow::SlotGameExport);
    m_pForm->menuFile->insertAction(m_pForm->actionExport, pGame);

    QAction* pQuick = new QAction("Quick " + strText.toLower(), this);
    pQuick->setObjectName("actionQuickGameExport");
    pQuick->setData(bSingle ? 0 : -1);
    connect(pQuick, &QAction::triggered, this, &MainWindow::SlotGameExport);
    m_pForm->menuFile->insertAction(m_pForm->actionExport, pQuick);
    m_pForm->menuFile->insertSeparator(m_pForm->actionExport);

    m_pForm->actionExport->setShortcut(QKeySequence("Ctrl+Shift+E"));
    pGame->setShortcut(QKeySequence("Ctrl+E"));
    m_pDefaultExportAction = pGame;
    m_pQuickGameExportAction = pQuick;
}

QString MainWindow::ChooseExportTarget(CTreeWindow* pTreeWindow, const QString& strFilter,
                                       QString& rstrSelectedFilter)
{
    const QString strName = ProposedExportName(QString::fromStdString(pTreeWindow->GetFileName()),
                                               QString::fromStdString(pTreeWindow->GetName()));
    const QString strTarget = GetSaveFileNameRemembered(this, "Export Mesh", strFilter,
                                                        strName + ExportFilterExtension(rstrSelectedFilter),
                                                        0, &rstrSelectedFilter);
    QCoreApplication::processEvents();
    return strTarget;
}

bool MainWindow::AskToReplaceFiles(const QStringList& astrFiles)
{
    // One question for all of them: the list is cut after a dozen names.
    QStringList astrShown;
    for (const QString& strFile : astrFiles.mid(0, 12))
        astrShown << QDir::toNativeSeparators(strFile);
    if (astrFiles.size() > astrShown.size())
        astrShown << QString("... and %1 more").arg(astrFiles.size() - astrShown.size());
    const QString strText =
        QString("The export would replace %1 file%2 beside the exported file:\n\n%3\n\nReplace %4?")
            .arg(astrFiles.size())
            .arg(astrFiles.size() == 1 ? "" : "s")
            .arg(astrShown.join('\n'))
            .arg(astrFiles.size() == 1 ? "it" : "them");
    return QMessageBox::question(this, "Export", strText, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::TriggerDefaultExport()
{
    if (m_pDefaultExportAction != nullptr)
        m_pDefaultExportAction->trigger();
}

void MainWindow::SlotExportSelected()
{
    SlotExport(true);
}

void MainWindow::SlotExport(bool bSelected)
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return;
    const QString strFilter = QString::fromStdString(BuildExporterFilter(false));
    QString strSelected = ChooseExportFilter(SplitExportFilter(strFilter),
                                             QSettings().value(c_szMeshExportFilterKey).toString(),
                                             c_szMeshExportDefaultFilter);
    const QString strTarget = ChooseExportTarget(pTreeWindow, strFilter, strSelected);
    if (strTarget.isEmpty())
        return;
    // A target whose extension no registered format writes ends the command without a message. The
    // engine file (".gxe": the library's material file and the model document) has no exporter of its
    // own; the export run writes it.
    CTreeGeometryExporter* pExporter = FindExporter(strTarget.toStdString());
    const bool bEngineFile = ExportFileExtension(strTarget) == "gxe";
    if (pExporter == nullptr && !bEngineFile)
        return;

    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    CExportMeshDialog cDialog(this);
    cDialog.Setup(&rModel, strTarget.toStdString());
    // Without the dialog the remembered settings of the extension are used unchanged. A cancelled dialog
    // remembers nothing; the view's occlusion is baked again all the same.
    if ((bEngineFile || pExporter->ShowOptionsDialog(cDialog)) && cDialog.exec() != QDialog::Accepted)
    {
        rModel.m_bAmbientOcclusionRequested = true;
        return;
    }
    QSettings().setValue(c_szMeshExportFilterKey, strSelected);
    SExportOptions sOptions = cDialog.GetOptions();
    sOptions.m_bGame = false;
    sOptions.m_bSelectedOnly = bSelected;
    // Unwrapped textures ask for their layout; anything but OK ends the command.
    if (sOptions.m_bTextureUnwrapUVs)
    {
        CUnwrappedMeshDialog* pUnwrap = CUnwrappedMeshDialog::Instance(false);
        if (pUnwrap == nullptr)
            return;
        pUnwrap->SetTree(&rModel);
        if (pUnwrap->exec() != QDialog::Accepted)
            return;
    }
    TAtlasAdjustments mapAdjustments;
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetDocumentLookup([this](CTreeModel* pModel) -> CTreeDocument*
                                { return FindTreeWindowOfModel(pModel); });
    pManager->SetOverwriteQuestion([this](const QStringList& astrFiles)
                                   { return AskToReplaceFiles(astrFiles); });
    QElapsedTimer cStarted;
    cStarted.start();
    if (pManager->ExportTree(&rModel, sOptions, strTarget, mapAdjustments))
        ReportFileStep("Exported", strTarget, cStarted);
    // The manager outlives this window.
    pManager->SetDocumentLookup(nullptr);
    pManager->SetOverwriteQuestion(nullptr);
    // The export sampled its own occlusion into the tree's vertices: the view bakes its own again.
    rModel.m_bAmbientOcclusionRequested = true;
}

void MainWindow::SlotGameExport()
{
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return;

    // Data -1 offers every game format, another value only that entry of the sorted list.
    const int nEntry = pAction->data().toInt();
    const QString strAll = QString::fromStdString(BuildExporterFilter(true));
    QString strFilter = strAll;
    QString strSelected;
    if (nEntry < 0)
        strSelected = ChooseExportFilter(SplitExportFilter(strAll),
                                         QSettings().value(c_szGameExportFilterKey).toString(),
                                         c_szGameExportDefaultFilter);
    else
        strFilter = SplitExportFilter(strAll).value(nEntry);
    const QString strTarget = ChooseExportTarget(pTreeWindow, strFilter, strSelected);
    if (strTarget.isEmpty())
        return;
    CTreeGeometryExporter* pExporter = FindGameExporter(strTarget.toStdString());
    if (pExporter == nullptr)
        return;

    // Every open tree loses its selection; a format that expects a wind mode warns when a tree's wind
    // object is set to another one.
    const int nWindMode = pExporter->GetWindMode();
    bool bCurrentMismatch = false;
    bool bOtherMismatch = false;
    for (CTreeWindow* pOpen : GetOpenTreeWindows())
    {
        CFan* pFan = pOpen->m_cTreeModel.m_pFan;
        if (nWindMode != 4 && pFan != nullptr && pFan->GetMode() != nWindMode)
            (pOpen == pTreeWindow ? bCurrentMismatch : bOtherMismatch) = true;
        pOpen->m_cTreeModel.SetAllSelected(false, false);
    }
    if (bCurrentMismatch || bOtherMismatch)
    {
        const QString strMode = nWindMode == 0   ? "Visual Effects"
                                : nWindMode == 2 ? "Legacy UE4/Tessary"
                                : nWindMode == 3 ? "Lumberyard"
                                                 : "Games";
        const QString strText =
            bCurrentMismatch
                ? QString(
                      "The tree being exported is not currently set to the '%1' wind algorithm expected by "
                      "this format.\n\nIt may not work correctly in wind.\n\nDo you wish to continue?")
                : QString(
                      "One or more open trees is not currently set to the '%1' wind algorithm expected by "
                      "this format.\n\nIt may not work correctly in wind if you combine them during "
                      "export.\n\nDo you wish to continue?");
        if (QMessageBox::warning(this, "Wind Export", strText.arg(strMode),
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        {
            // The wind object is selected, so that its settings show.
            SetAllSelected(false);
            if (CFan* pFan = pTreeWindow->m_cTreeModel.m_pFan)
                pFan->SetSelected(true);
            SelectionChanged(false);
            return;
        }
    }

    QSettings().setValue(c_szGameExportFilterKey, strSelected);
    std::vector<CTreeModel*> vOpen;
    for (CTreeWindow* pOpen : GetOpenTreeWindows())
        vOpen.push_back(&pOpen->m_cTreeModel);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    const std::vector<CTreeModel*> vModels = GameExportModels(vOpen, &rModel);

    CExportMeshDialogGame cDialog(this);
    cDialog.setWindowTitle(GameExportDialogTitle(pAction->text()));
    const bool bShow = pExporter->SetupGameDialog(cDialog);
    // A quick export takes the options the document kept from its last accepted dialog; its dialog is
    // never shown.
    const bool bQuick = pAction->text().startsWith("Quick");
    cDialog.Setup(vModels, pExporter, strTarget.toStdString(), !bQuick);
    cDialog.OfferStoredAdjustments(rModel.m_mapAtlasAdjustments);
    if (bQuick)
        cDialog.LoadQuick(false);
    else if (bShow && cDialog.exec() != QDialog::Accepted)
        return;

    SExportOptions sOptions = cDialog.GetOptions();
    sOptions.m_bGame = true;
    if (pExporter->UsesEngineGrouping())
        sOptions.m_eGrouping = 3;
    TAtlasAdjustments mapAdjustments = cDialog.GetAtlasAdjustments();
    // A tree the user chose to export although it is set to another wind family is written in the
    // format's family, as the command-line export does, so that the file's wind fields hold values
    // of the layout they are read in; the trees get their own wind settings back after the export.
    CExportWindFamily cWindFamily;
    for (CTreeModel* pModel : cDialog.IsCombined() ? vModels : std::vector<CTreeModel*>{&rModel})
        if (pModel != nullptr && cWindFamily.Convert(*pModel, nWindMode))
            pModel->ComputeModel();
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetDocumentLookup([this](CTreeModel* pModel) -> CTreeDocument*
                                { return FindTreeWindowOfModel(pModel); });
    pManager->SetOverwriteQuestion([this](const QStringList& astrFiles)
                                   { return AskToReplaceFiles(astrFiles); });
    QElapsedTimer cStarted;
    bool bExported = false;
    if (cDialog.IsCombined())
    {
        std::vector<std::string> vOwnNames;
        for (CTreeModel* pModel : vModels)
        {
            CTreeWindow* pWindow = FindTreeWindowOfModel(pModel);
            vOwnNames.push_back(pWindow == nullptr
                                    ? std::string()
                                    : ProposedExportName(QString::fromStdString(pWindow->GetFileName()),
                                                         QString::fromStdString(pWindow->GetName()))
                                          .toStdString());
        }
        const QFileInfo cTarget(strTarget);
        cStarted.start();
        bExported = pManager->ExportGame(
            vModels, CombinedExportNames(strTarget, vOwnNames, cDialog.UsesSequentialNames()), sOptions,
            cTarget.absolutePath(), "." + cTarget.suffix(), cDialog.GetAtlasName(), mapAdjustments,
            strTarget);
    }
    else
    {
        cStarted.start();
        bExported = pManager->ExportTree(&rModel, sOptions, strTarget, mapAdjustments);
    }
    if (bExported)
        ReportFileStep("Exported", strTarget, cStarted);
    pManager->SetDocumentLookup(nullptr);
    pManager->SetOverwriteQuestion(nullptr);
    cWindFamily.Restore();
    // The export sampled its own occlusion into the exported trees: their views bake their own again.
    for (CTreeModel* pModel : cDialog.IsCombined() ? vOpen : std::vector<CTreeModel*>{&rModel})
        pModel->m_bAmbientOcclusionRequested = true;
    // Changed atlas adjustments are kept with every exported model, which then counts as modified.
    bool bChanged = false;
    for (CTreeModel* pModel : cDialog.IsCombined() ? vModels : std::vector<CTreeModel*>{&rModel})
    {
        if (pModel == nullptr || AtlasAdjustmentsEqual(pModel->m_mapAtlasAdjustments, mapAdjustments))
            continue;
        pModel->m_mapAtlasAdjustments = mapAdjustments;
        if (CTreeWindow* pWindow = FindTreeWindowOfModel(pModel))
            pWindow->m_bModified = true;
        bChanged = true;
    }
    if (bChanged)
        UpdateActions();
    // The next export starts from the unwrap defaults again.
    CUnwrappedMeshDialog::Instance(true);
}
