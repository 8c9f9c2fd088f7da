// The preferences dialog's effect on the running program, the theme (font, scaled style sheet and the
// document area's background), the layout reset and the three full-screen modes.
#include "app/MainWindow.h"

#include "app/AppPreferencesDialog.h"
#include "app/Application.h"
#include "app/MainWindowForm.h"
#include "app/StyleSheet.h"
#include "assets/Assets.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "render/TreeWindow.h"
#include "eye/Eye3dCamera.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <QTabWidget>
#include <QTextStream>

namespace
{
constexpr char c_szGeometryKey[] = "MainWindow/Geometry";
} // namespace

QString ScaleStyleSheet(const QString& strStyle, float fScale)
{
    QString strText = strStyle;
    strText.replace(" :", ":");
    strText.replace(": ", ":");
    // Every number directly before "px" is multiplied; the walk back stops at anything that is not a
    // digit or a point.
    int nFrom = 0;
    for (;;)
    {
        const int p = strText.indexOf("px", nFrom);
        if (p < 0)
            break;
        int nStart = p;
        while (nStart > 0 && (strText[nStart - 1].isDigit() || strText[nStart - 1] == '.'))
            --nStart;
        const float fValue = strText.mid(nStart, p - nStart).toFloat();
        const QString strScaled = QString::number(int(fValue * fScale + 0.25f));
        strText.replace(nStart, p - nStart, strScaled);
        nFrom = nStart + strScaled.size() + 2;
    }
    strText += QString("QMenu::item:checked, QMenu::item:unchecked { padding:%1px %2px %1px %1px }")
                   .arg(int(fScale * 4.0f + 0.25f))
                   .arg(int(double(fScale) * 20.02 + 0.25));
    return strText;
}

void MainWindow::slotPreferences(int iPage)
{
    if (m_bBatchMode)
        return;
    CAppPreferencesDialog cDialog(this);
    cDialog.CopyFromRecord(m_sPreferences);
    cDialog.tabWidget->setCurrentIndex(iPage);
    if (cDialog.exec() != QDialog::Accepted)
        return;

    const bool bBackgroundBefore = m_sPreferences.m_bUseBackgroundComputing;
    cDialog.CopyToRecord(m_sPreferences);
    if (m_sPreferences.m_bUseBackgroundComputing != bBackgroundBefore)
        NotifyPropertyEdited();
    Eye3dCamera::SetNavigationOptions(m_sPreferences.m_bReversePanning, m_sPreferences.m_bReverseRotating,
                                      m_sPreferences.m_bReverseZooming);

    // Textures already made are made again within the new size.
    if (m_sPreferences.m_nMaxTextureResolution != CAssets::GetTextureSizePreference())
    {
        CAssets::SetTextureSizePreference(m_sPreferences.m_nMaxTextureResolution);
        for (CTreeWindow* pOpen : GetOpenTreeWindows())
            if (CAssets* pAssets = pOpen->m_cTreeModel.GetAssets())
                pAssets->MarkAllMaterialTexturesDirty();
    }
    RestartAutosaveTimer();
    SlotChangeTheme(0);
    SetMultithreading(true);
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->SetGroupStacking(m_sPreferences.m_bUseGroupStacking);
    RequestPropertyBarUpdate(true, false);
    if (m_pPropertyBar != nullptr && m_pPropertyBar->GetToolbox() != nullptr)
    {
        m_pPropertyBar->GetToolbox()->SetRevealOnClick(m_sPreferences.m_iGroupClick == 0);
        m_pPropertyBar->GetToolbox()->SetSmoothScrolling(m_sPreferences.m_bSmoothScrolling);
    }
}

void MainWindow::SlotChangeTheme(int /*iForce*/)
{
    if (m_bBatchMode)
        return;
    // Setting an equal font would still lay every widget out again.
    const QFont cFont = CApplication::ApplicationFont();
    if (QApplication::font() != cFont)
        QApplication::setFont(cFont);
    if (font() != cFont)
        setFont(cFont);

    const QString strFolder = QString::fromStdString(GetApplicationFolder());
    QDir::setCurrent(strFolder);
    // A missing style sheet leaves the current one in place.
    QFile cStyle(strFolder + "/../app_data/style.css");
    if (cStyle.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        const float fScale = 2.0f * m_sPreferences.m_fDisplayScaling + 1.0f;
        qApp->setStyleSheet(ScaleStyleSheet(QTextStream(&cStyle).readAll(), fScale));
    }

    if (m_pMdiArea != nullptr)
    {
        const QPixmap cBackground(strFolder + "/../app_data/background_dark.png");
        QBrush cBrush(QColor(96, 96, 96));
        if (!cBackground.isNull())
            cBrush.setTexture(cBackground);
        m_pMdiArea->setBackground(cBrush);
    }

    if (!m_bConstructing)
    {
        UpdateActions();
        RequestPropertyBarUpdate(true, false);
    }
}

void MainWindow::ResetLayout()
{
    if (QMessageBox::question(this, "Reset Layout",
                              "This will reset all docking bars to their original location. Are you sure you "
                              "wish to continue?",
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    m_bLayoutReset = true;
    QSettings cSettings;
    for (const char* pKey :
         {"MainWindow/State", "MainWindow/Width", "MainWindow/Height", "MainWindow/Maximized"})
        cSettings.remove(pKey);
    QMessageBox::information(this, "Reset Layout", "Restart the application for the changes to take effect.",
                             QMessageBox::Ok);
}

void MainWindow::ToggleFullscreen()
{
    if (m_bBatchMode)
        return;
    const QAction* pAction = qobject_cast<QAction*>(sender());
    const int nRequested = pAction != nullptr ? pAction->data().toInt() : -1;
    const int nOld = m_nFullscreenMode;
    const int nNew = nRequested < 0 ? (nOld + 1) % 3 : std::min(nRequested, 2);
    m_nFullscreenMode = nNew;
    if (nNew == nOld)
    {
        UpdateActions();
        return;
    }
    if (nOld == 2)
        restoreState(QSettings().value(c_szGeometryKey).toByteArray(), 0);
    if (nNew == 2)
        QSettings().setValue(c_szGeometryKey, saveState(0));
    if (nNew != 0)
    {
        showFullScreen();
        if (nNew == 2)
            for (QDockWidget* pDock : findChildren<QDockWidget*>())
                pDock->hide();
    }
    else
        showMaximized();
    UpdateActions();
}

void MainWindow::keyPressEvent(QKeyEvent* pEvent)
{
    const bool bReturn = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    if (bReturn && pEvent->modifiers().testFlag(Qt::AltModifier))
    {
        ToggleFullscreen();
        return;
    }
    if (pEvent->key() == Qt::Key_Semicolon)
    {
        SlotChangeTheme(1);
        return;
    }
    QMainWindow::keyPressEvent(pEvent);
}
