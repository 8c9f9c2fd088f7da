// Saving and closing tree windows, save-and-exit, and the autosave copy with its recovery at start.
#include "app/MainWindow.h"
#include "app/ModelFileNames.h"
#include "assets/Assets.h"
#include "render/TreeWindow.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

bool MainWindow::Save()
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return false;
    const QString strPath = QString::fromStdString(pTreeWindow->m_strFileName);
    // An untitled tree and a tree opened from an autosave copy need a real file name first.
    if (strPath.isEmpty() || IsBackupCopyName(strPath))
        return SaveAs(false);
    QElapsedTimer cStarted;
    cStarted.start();
    if (!pTreeWindow->Save(std::string(), false, false))
        return false;
    ReportFileStep("Saved", strPath, cStarted);
    SetCurrentFile(strPath);
    RestartAutosaveTimer();
    return true;
}

bool MainWindow::SaveAs(bool bWithAssets)
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return false;
    const QString strCurrent = QString::fromStdString(pTreeWindow->m_strFileName);
    // An untitled tree proposes the name its tab shows ("New Grovix 2").
    QString strProposal = SaveAsProposal(strCurrent);
    if (strProposal.isEmpty() && m_pMdiArea != nullptr && m_pMdiArea->currentSubWindow() != nullptr)
        strProposal = m_pMdiArea->currentSubWindow()->windowTitle().remove("[*]");
    const QString strChosen =
        GetSaveFileNameRemembered(this, tr("Save Grovix Model File"), c_strModelFileFilter, strProposal);
    if (strChosen.isEmpty())
        return false;
    const QString strTarget = WithModelExtension(strChosen);
    QElapsedTimer cStarted;
    cStarted.start();
    if (!pTreeWindow->Save(strTarget.toUtf8().toStdString(), bWithAssets, false))
        return false;
    ReportFileStep("Saved", strTarget, cStarted);
    // The copy of the old name goes only once the tree is safely on disk under the new one: a failed
    // write keeps it as the last good state.
    DeleteBackupCopy(strCurrent);
    SetCurrentFile(strTarget);
    return true;
}

void MainWindow::SlotSave()
{
    Save();
}

void MainWindow::SlotSaveAs()
{
    SaveAs(false);
}

void MainWindow::SlotSaveAsWithAssets()
{
    SaveAs(true);
}

void MainWindow::SlotSaveIncremental()
{
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
    {
        if (pTreeWindow->SaveIncremental())
            SetCurrentFile(QString::fromStdString(pTreeWindow->m_strFileName));
    }
    UpdateActions();
}

void MainWindow::SaveAndExit()
{
    m_bSaveAndExit = true;
    // The flag is read by the idle pass; make sure one comes.
    ScheduleIdle(1);
}

bool MainWindow::GetRequestedExitStatus(int& rStatus) const
{
    if (m_bExitStatusRequested)
        rStatus = m_nRequestedExitStatus;
    return m_bExitStatusRequested;
}

bool MainWindow::ConfirmClose()
{
    if (isMinimized())
        showMaximized();
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return true;
    if (!ConfirmMissingMeshFiles(*pTreeWindow))
        return false;
    if (!pTreeWindow->m_bModified)
        return true;
    // Nobody could answer in a batch run; the tree is kept as it is on disk.
    if (m_bBatchMode)
        return true;
    QMessageBox cBox(QMessageBox::Warning, QString(),
                     ModifiedTreeQuestion(QString::fromStdString(pTreeWindow->m_strFileName)),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    cBox.setDefaultButton(QMessageBox::Cancel);
    switch (cBox.exec())
    {
    case QMessageBox::Yes:
        return Save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool MainWindow::ConfirmMissingMeshFiles(CTreeWindow& rTreeWindow)
{
    CAssets* pAssets = rTreeWindow.m_cTreeModel.GetAssets();
    if (pAssets == nullptr)
        return true;
    std::vector<std::string> vMissing;
    pAssets->FindMissingMeshFiles(vMissing);
    if (vMissing.empty())
        return true;
    QString strText = QStringLiteral("The following meshes were unembedded but their ") +
                      QStringLiteral("associated files have not been confirmed via ") +
                      QStringLiteral("reloading or reassigning.\n\n");
    for (const std::string& strFile : vMissing)
        strText += QString::fromStdString(strFile) + "\n";
    // Nobody could answer in a batch run: the warning is printed and the tree closes.
    if (m_bBatchMode)
    {
        Print("<warning>" + strText.toStdString());
        return true;
    }
    QMessageBox cBox(QMessageBox::Warning, QString(), strText, QMessageBox::Close | QMessageBox::Cancel,
                     this);
    cBox.setWindowModality(Qt::ApplicationModal);
    cBox.setInformativeText("Close anyway?");
    return cBox.exec() != QMessageBox::Cancel;
}

void MainWindow::SlotClose()
{
    // The question and the close concern the same sub-window.
    QMdiSubWindow* pSubWindow = GetClosingCandidate();
    if (pSubWindow != nullptr)
        m_pMdiArea->setActiveSubWindow(pSubWindow);
    if (!ConfirmClose())
        return;
    QElapsedTimer cStarted;
    cStarted.start();
    m_bClosing = true;
    RequestPropertyBarUpdate(true, false);
    QString strClosed;
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
    {
        strClosed = QString::fromStdString(pTreeWindow->m_strFileName);
        DeleteBackupCopy(strClosed);
    }
    if (pSubWindow != nullptr)
    {
        if (strClosed.isEmpty())
            strClosed = pSubWindow->windowTitle().remove("[*]");
        if (QWidget* pWidget = pSubWindow->widget())
            pWidget->setFocus();
        DeleteSubWindow(pSubWindow);
        ReportFileStep("Closed", strClosed, cStarted);
    }
    m_bClosing = false;
    SelectionChanged(false);
    // The menus follow at once: with no tree left the idle pass has no window to update them for.
    UpdateActions();
    // With the last tree closed the start dialog offers the next one.
    if (pSubWindow != nullptr && m_pMdiArea != nullptr && m_pMdiArea->subWindowList().isEmpty())
        ShowStartDialogIfWanted(false);
}

void MainWindow::SlotCloseTab(int nWhich)
{
    if (m_pMdiArea == nullptr || nWhich < 0)
        return;
    const QList<QMdiSubWindow*> apSubWindows = m_pMdiArea->subWindowList();
    if (nWhich >= apSubWindows.size())
        return;
    m_pMdiArea->setActiveSubWindow(apSubWindows[nWhich]);
    SlotClose();
}

// ---------------------------------------------------------------------------------------------------
// Autosave

void MainWindow::RestartAutosaveTimer()
{
    if (m_pAutosaveTimer != nullptr)
        m_pAutosaveTimer->stop();
    if (!m_sPreferences.m_bEnableAutosave)
        return;
    // An interval of 0 or less would fire the timer continuously: it means off.
    const int nIntervalMs = AutosaveIntervalMs(m_sPreferences.m_fAutosaveInterval);
    if (nIntervalMs <= 0)
        return;
    if (m_pAutosaveTimer == nullptr)
    {
        m_pAutosaveTimer = new QTimer(this);
        m_pAutosaveTimer->setObjectName("AutosaveTimer");
        connect(m_pAutosaveTimer, &QTimer::timeout, this, &MainWindow::SlotAutoSave);
    }
    m_pAutosaveTimer->setSingleShot(true);
    m_pAutosaveTimer->start(nIntervalMs);
}

void MainWindow::SlotAutoSave()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    // An untitled tree gets no copy, nor does a tree that is as it was saved (its edits undone too).
    if (pTreeWindow != nullptr && !pTreeWindow->m_strFileName.empty() && pTreeWindow->m_bModified)
    {
        const QString strCopy = AutosaveCopyPath(QString::fromStdString(pTreeWindow->m_strFileName),
                                                 QString::fromStdString(m_strAppFolder));
        if (strCopy != BackupCopyPath(QString::fromStdString(pTreeWindow->m_strFileName)))
            QDir().mkpath(QFileInfo(strCopy).absolutePath());
        const bool bNotify = m_sPreferences.m_bNotifyInConsole;
        if (bNotify)
            EyePrintf(this, "Autosaving '%s' ... ", FileNameOfPath(strCopy).toUtf8().constData());
        m_bAutosaving = true;
        const bool bWritten = pTreeWindow->Save(strCopy.toUtf8().toStdString(), false, false);
        m_bAutosaving = false;
        if (bNotify)
            EyePrintf(this, bWritten ? "success.\n" : "failed.\n");
        QSettings().setValue(c_strLastBackupFileKey, bWritten ? strCopy : QString());
    }
    RestartAutosaveTimer();
}

void MainWindow::OfferBackupRecovery()
{
    QSettings cSettings;
    if (!cSettings.contains(c_strLastBackupFileKey))
        return;
    const QString strCopy = cSettings.value(c_strLastBackupFileKey).toString();
    if (strCopy.isEmpty() || !QFile::exists(strCopy))
        return;

    QMessageBox cBox(this);
    cBox.setWindowTitle("Backup File Detected");
    cBox.setText(QString("The Grovix Vurudiz has detected the presence of the following recovery file: '%1'")
                     .arg(strCopy));
    cBox.setInformativeText("Would you like to load this file now?");
    cBox.setIcon(QMessageBox::Information);
    cBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QPushButton* pDeleteButton = cBox.addButton("No (and delete the file)", QMessageBox::RejectRole);
    cBox.setDefaultButton(QMessageBox::Yes);
    cBox.exec();
    if (cBox.clickedButton() == cBox.button(QMessageBox::Yes))
        OpenModelFile(strCopy, false, false);
    else if (cBox.clickedButton() == pDeleteButton)
        QFile::remove(strCopy);
}
