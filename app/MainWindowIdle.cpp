// Idle and draw scheduling and the application events the main window watches.
#include "app/MainWindow.h"
#include "editors/TimelineDock.h"
#include "editors/AssetMeshPane.h"
#include "export/ExportManager.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <omp.h>

namespace
{
// Set by a Tab press that the event filter took for itself; the matching release switches the edit
// mode.
bool g_bTabPressed = false;

// Requests from OpenMP worker threads never touch the timers.
bool IsOpenMPWorkerThread()
{
    return omp_in_parallel() && omp_get_thread_num() != 0;
}

// Arms a single-shot timer unless it runs already, so that an earlier deadline is kept.
void ArmTimer(QTimer* pTimer, float fDelayMs)
{
    if (pTimer->isActive())
        return;
    pTimer->setSingleShot(true);
    pTimer->start(static_cast<int>(fDelayMs));
}

// Widgets that use Tab themselves (to move the focus or to edit); over any other widget Tab switches
// the edit mode of the current tree window.
bool KeepsTabKey(const QWidget* pFocus)
{
    if (pFocus == nullptr)
        return false;
    return qobject_cast<const QLineEdit*>(pFocus) || qobject_cast<const QComboBox*>(pFocus) ||
           qobject_cast<const QSlider*>(pFocus) || qobject_cast<const QDoubleSpinBox*>(pFocus) ||
           qobject_cast<const QSpinBox*>(pFocus) || qobject_cast<const QTextEdit*>(pFocus) ||
           qobject_cast<const QPushButton*>(pFocus) || qobject_cast<const QToolButton*>(pFocus) ||
           qobject_cast<const QMenu*>(pFocus) || qobject_cast<const QCheckBox*>(pFocus) ||
           qobject_cast<const QPlainTextEdit*>(pFocus) || pFocus->inherits("CThumbWheel") ||
           pFocus->inherits("COptimalMeshDialog") || pFocus->inherits("COptimalMeshWidget");
}
} // namespace

void MainWindow::ScheduleIdle(float fDelayMs)
{
    if (m_bBatchMode || m_bClosing || IsOpenMPWorkerThread())
        return;
    ArmTimer(m_pIdleTimer, fDelayMs);
}

void MainWindow::ScheduleIdleDraw(float fDelayMs)
{
    if (m_bBatchMode || m_bClosing || IsOpenMPWorkerThread())
        return;
    ArmTimer(m_pDrawTimer, fDelayMs);
}

void MainWindow::SchedulePropertyBarRedraw(float fDelayMs)
{
    if (m_pPropertyBarTimer == nullptr)
    {
        m_pPropertyBarTimer = new QTimer(this);
        m_pPropertyBarTimer->setObjectName("PropertyBarTimer");
        connect(m_pPropertyBarTimer, &QTimer::timeout, this, &MainWindow::ScheduledPropertyBarRedraw);
    }
    if (m_pPropertyBarTimer->isActive())
        return;
    m_pPropertyBarTimer->setInterval(static_cast<int>(fDelayMs + 0.5f));
    m_pPropertyBarTimer->setSingleShot(true);
    m_pPropertyBarTimer->start();
}

void MainWindow::ScheduledPropertyBarRedraw()
{
    RequestPropertyBarUpdate(false, false);
}

void MainWindow::OnIdle()
{
    // A running export processes events for its progress window: nothing may compute meanwhile.
    if (m_bConstructing || m_bClosing || m_bImageDialogRunning || CExportManager::Instance()->IsProgressVisible())
        return;

    // The mesh pane's refresh is consumed here: its preview rebuilds the mesh geometry.
    if (m_bMeshPaneRefreshPending)
    {
        m_bMeshPaneRefreshPending = false;
        const bool bGeometryChanged = m_bMeshPaneRefreshFull;
        m_bMeshPaneRefreshFull = false;
        RefreshMeshPreview();
        if (m_pMeshPane != nullptr)
            m_pMeshPane->OnIdleRefresh(bGeometryChanged);
    }

    if (m_pPendingTabBar)
    {
        if (IsNavigating(0))
            ScheduleIdle(1);
        else
            RearrangePendingTabBar();
    }

    CTreeWindow* pTreeWindow = nullptr;
    CDisplaySystemWidget* pView = FindActiveView(pTreeWindow);
    bool bTreeAnimates = false;
    bool bOthersAnimate = false;
    if (pTreeWindow != nullptr)
    {
        // An edit that opened an undo step since the last pass ends its step here, unless it waits
        // for the answer to a question it asked.
        if (m_nQuestionsInsideEdits == 0)
        {
            if (pTreeWindow->HasPendingUndo())
                UpdateActions();
            pTreeWindow->FlushPendingUndo();
        }
        bTreeAnimates = pTreeWindow->Animate();
        // No computing while the camera is dragged. The active view is the current sub-window's, so
        // its context is made current directly instead of being looked up again.
        if (!IsNavigating(0) && !IsNavigating(1))
        {
            pView->makeCurrent();
            pTreeWindow->m_cTreeModel.IdleStep(false);
        }
        if (m_bLaunchReportDue)
        {
            m_bLaunchReportDue = false;
            ReportLaunch();
        }
    }
    else
    {
        bOthersAnimate = AnimateAllTreeWindows();
    }
    // A playing timeline keeps the passes coming.
    if (m_pTimelineDock != nullptr && m_pTimelineDock->AdvancePlayback())
        bTreeAnimates = true;

    const bool bPropertyBarSelection = m_bSelectionPending;
    if (m_bSelectionPending || m_bViewRefreshPending || m_nRedrawFlags != 0 || bTreeAnimates)
    {
        if (m_bSelectionPending)
        {
            if (EyeDisplaySystem* pActive = GetActiveDisplaySystem())
                pActive->OnSelectionChanged();
            if (pTreeWindow != nullptr)
            {
                pTreeWindow->UpdateSelectionHistory();
                UpdateActions();
                pTreeWindow->UpdateToolbar();
                pTreeWindow->RefreshMessages();
            }
            m_bPropertyBarRebuild = false;
            m_bAssetPanesPending = true;
            // An open message pop-up follows the selection.
            RefreshMessageDialog();
        }
        m_bSelectionPending = false;
        m_nRedrawFlags = 1;
        m_bEditorUpdatePending = true;
    }
    PropertyBarIdleStep(bPropertyBarSelection);
    if (m_bPropertyBarPending)
    {
        m_bPropertyBarRebuild = false;
        // An edit, an undo step or a script may have changed the timeline record.
        RefreshTimeline();
    }
    GenerationEditorIdleStep(m_bEditorUpdatePending || m_nRedrawFlags != 0);

    if (m_nRedrawFlags != 0 && pView != nullptr)
    {
        pView->update();
        if (m_bRepaintNow && pTreeWindow != nullptr)
        {
            m_bRepaintNow = false;
            pView->repaint();
        }
    }
    if (m_bStatusPending && pTreeWindow != nullptr)
        pTreeWindow->UpdateToolbar();
    m_bStatusPending = false;
    // A click that picked a generator some forces are made from offers those forces once.
    if (pTreeWindow != nullptr && !IsBatchMode())
        pTreeWindow->OfferGeneratorForces();
    if (!m_bImageDialogRunning && (bTreeAnimates || bOthersAnimate))
        ScheduleIdle(1);
    m_bEditorUpdatePending = false;
    m_bViewRefreshPending = false;
    m_nRedrawFlags = 0;
    m_bPropertyBarPending = false;
    if (m_bAssetPanesPending)
        RefreshAssetPanes(pTreeWindow);
    m_bAssetPanesPending = false;
    m_strStatusText.clear();
    // The view asks for its start frames itself (see CDisplaySystemWidget::paintGL).

    if (m_bSaveAndExit)
    {
        // The program ends through the regular close, so that no other tree is lost unasked; it
        // reports success only when the tree was written.
        m_bSaveAndExit = false;
        const bool bSaved = Save();
        m_bExitStatusRequested = true;
        m_nRequestedExitStatus = bSaved ? 0 : 1;
        if (!close())
            m_bExitStatusRequested = false;
    }
}

void MainWindow::OnIdleDraw()
{
    if (m_bConstructing || m_bClosing)
        return;
    CTreeWindow* pTreeWindow = nullptr;
    CDisplaySystemWidget* pView = FindActiveView(pTreeWindow);
    bool bTreeAnimates = false;
    bool bOthersAnimate = false;
    if (pTreeWindow != nullptr)
        bTreeAnimates = pTreeWindow->Animate();
    else
        bOthersAnimate = AnimateAllTreeWindows();
    if (m_pTimelineDock != nullptr && m_pTimelineDock->AdvancePlayback())
        bTreeAnimates = true;
    if ((m_bSelectionPending || m_bViewRefreshPending || m_nRedrawFlags != 0 || bTreeAnimates) &&
        pView != nullptr)
        pView->update();
    if (!m_bImageDialogRunning && (bTreeAnimates || bOthersAnimate))
        ScheduleIdleDraw(1);
    m_bViewRefreshPending = false;
    m_nRedrawFlags = 0;
}

void MainWindow::RearrangePendingTabBar()
{
    QTabBar* pTabBar = m_pPendingTabBar;
    m_pPendingTabBar = nullptr;
    const QStringList astrOrder = m_astrPendingTabOrder;
    m_astrPendingTabOrder.clear();
    const QString strCurrent = pTabBar->tabText(pTabBar->currentIndex());

    // The docks in the moved order: for each tab the first dock with that title.
    const QList<QDockWidget*> apAllDocks = findChildren<QDockWidget*>();
    QList<QDockWidget*> apOrdered;
    for (const QString& strText : astrOrder)
    {
        for (QDockWidget* pDock : apAllDocks)
        {
            if (pDock->windowTitle() == strText)
            {
                apOrdered.append(pDock);
                break;
            }
        }
    }
    for (int i = 1; i < apOrdered.size(); ++i)
        tabifyDockWidget(apOrdered.first(), apOrdered[i]);

    pTabBar->updateGeometry();
    for (int i = 0; i < pTabBar->count(); ++i)
        if (pTabBar->tabText(i) == strCurrent)
            pTabBar->setCurrentIndex(i);
}

void MainWindow::SlotRearrangeTab(int, int)
{
    m_pPendingTabBar = qobject_cast<QTabBar*>(sender());
    m_astrPendingTabOrder.clear();
    if (m_pPendingTabBar)
        for (int i = 0; i < m_pPendingTabBar->count(); ++i)
            m_astrPendingTabOrder << m_pPendingTabBar->tabText(i);
    ScheduleIdle(1);
}

void MainWindow::DockingBarsChanged(bool)
{
    UpdateActions();
}

void MainWindow::ClearInputState()
{
    std::fill(std::begin(m_abKeyDown), std::end(m_abKeyDown), false);
    std::fill(std::begin(m_abButtonDown), std::end(m_abButtonDown), false);
}

bool MainWindow::event(QEvent* pEvent)
{
    switch (pEvent->type())
    {
    case QEvent::WindowDeactivate:
        // Keys and buttons released while another window is active are never seen here.
        ClearInputState();
        break;
    case QEvent::WindowActivate:
        if (m_pMdiArea != nullptr)
        {
            if (QMdiSubWindow* pSubWindow = m_pMdiArea->currentSubWindow())
            {
                if (QWidget* pWidget = pSubWindow->widget())
                {
                    pWidget->raise();
                    pWidget->activateWindow();
                    pWidget->setFocus();
                }
            }
        }
        break;
    case QEvent::WindowStateChange:
        SendLeftButtonRelease(this);
        break;
    default:
        break;
    }
    return QMainWindow::event(pEvent);
}

void MainWindow::changeEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ActivationChange)
        ScheduleIdle(0);
    QMainWindow::changeEvent(pEvent);
}

bool MainWindow::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type())
    {
    case QEvent::Paint:
        return FilterAssetPreviewEvent(pWatched, pEvent);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    {
        const Qt::MouseButtons eButtons = static_cast<QMouseEvent*>(pEvent)->buttons();
        m_abButtonDown[0] = eButtons.testFlag(Qt::LeftButton);
        m_abButtonDown[1] = (eButtons & (Qt::MiddleButton | Qt::BackButton | Qt::ForwardButton)) != 0;
        m_abButtonDown[2] = eButtons.testFlag(Qt::RightButton);
        if (pEvent->type() == QEvent::MouseButtonRelease)
            ScheduleIdle(1);
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    {
        const QKeyEvent* pKey = static_cast<QKeyEvent*>(pEvent);
        const int nKey = pKey->key();
        const bool bPress = pEvent->type() == QEvent::KeyPress;
        if (nKey >= 32 && nKey <= 126)
            m_abKeyDown[nKey] = bPress;
        if (nKey == Qt::Key_Tab || nKey == Qt::Key_Backtab)
        {
            if (bPress && !KeepsTabKey(QApplication::focusWidget()))
            {
                g_bTabPressed = true;
                return true;
            }
            if (!bPress && g_bTabPressed)
            {
                // The release advances the current tree window's edit mode (generator, node,
                // freehand) once; without one the key only ends.
                g_bTabPressed = false;
                if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
                    pTreeWindow->CycleEditMode();
                return true;
            }
        }
        g_bTabPressed = false;
        return false;
    }
    case QEvent::DragLeave:
    case QEvent::Drop:
        m_abButtonDown[0] = m_abButtonDown[1] = m_abButtonDown[2] = false;
        SendLeftButtonRelease(this);
        return false;
    case QEvent::Close:
    {
        // A sub-window closed by other means than the Close command (its system menu, a shortcut)
        // is closed through that command, which asks about unsaved changes. The close is deferred:
        // the sub-window must not be deleted while it handles this event.
        QMdiSubWindow* pSubWindow = qobject_cast<QMdiSubWindow*>(pWatched);
        if (pSubWindow == nullptr || m_pMdiArea == nullptr || pSubWindow->mdiArea() != m_pMdiArea)
            return QMainWindow::eventFilter(pWatched, pEvent);
        pEvent->ignore();
        const QPointer<QMdiSubWindow> pTarget(pSubWindow);
        QTimer::singleShot(0, this,
                           [this, pTarget]
                           {
                               if (pTarget.isNull())
                                   return;
                               m_pMdiArea->setActiveSubWindow(pTarget);
                               SlotClose();
                           });
        return true;
    }
    case QEvent::FileOpen:
        OpenModelFile(static_cast<QFileOpenEvent*>(pEvent)->file(), false, false);
        return true;
    case QEvent::Shortcut:
    {
        const QKeySequence cKeys = static_cast<QShortcutEvent*>(pEvent)->key();
        for (int i = 0; i < cKeys.count(); ++i)
        {
            const int nKey = cKeys[i] & ~Qt::KeyboardModifierMask;
            if (nKey >= 32 && nKey <= 126)
                m_abKeyDown[nKey] = true;
        }
        return false;
    }
    default:
        return QMainWindow::eventFilter(pWatched, pEvent);
    }
}

void SendLeftButtonRelease(QWidget* pWidget)
{
    if (pWidget == nullptr)
        return;
    QMouseEvent cRelease(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(pWidget, &cRelease);
}
