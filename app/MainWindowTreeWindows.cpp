// Which tree window the application works on, and the OpenGL contexts.
#include "app/AppPreferences.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/ProgramMain.h"
#include "editors/AssetDisplacementPane.h"
#include "editors/AssetMaskPane.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMaterialSetPane.h"
#include "editors/AssetMeshPane.h"
#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "editors/MessageDialog.h"
#include "editors/TimelineDock.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QStatusBar>

namespace
{
// The view a sub-window of the document area shows; null for any other sub-window.
CDisplaySystemWidget* ViewOfSubWindow(QMdiSubWindow* pSubWindow)
{
    CDisplaySystemGroupWidget* pWidget =
        pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
    return pWidget != nullptr ? pWidget->GetView() : nullptr;
}

// The tree window a sub-window of the document area shows; null for any other sub-window.
CTreeWindow* TreeWindowOfSubWindow(QMdiSubWindow* pSubWindow)
{
    CDisplaySystemWidget* pView = ViewOfSubWindow(pSubWindow);
    return pView != nullptr ? dynamic_cast<CTreeWindow*>(pView->GetDisplaySystem()) : nullptr;
}
} // namespace

CTreeWindow* MainWindow::GetCurrentTreeWindow(bool bIncludeLoading)
{
    if (m_bBatchMode)
        return m_pBatchTreeWindow;
    if (bIncludeLoading && m_pLoadingTreeWindow != nullptr)
        return m_pLoadingTreeWindow;
    return m_pMdiArea != nullptr ? TreeWindowOfSubWindow(m_pMdiArea->currentSubWindow()) : nullptr;
}

CDisplaySystemWidget* MainWindow::FindActiveView(CTreeWindow*& rpTreeWindow) const
{
    rpTreeWindow = nullptr;
    if (m_bBatchMode || m_pMdiArea == nullptr)
        return nullptr;
    // While the timeline plays, the current sub-window's view keeps playing when another window
    // (a dock floating, a dialog) is active.
    const bool bPlaying = m_pTimelineDock != nullptr && m_pTimelineDock->IsPlaying();
    CDisplaySystemWidget* pView =
        ViewOfSubWindow(bPlaying ? m_pMdiArea->currentSubWindow() : m_pMdiArea->activeSubWindow());
    if (pView != nullptr)
        rpTreeWindow = dynamic_cast<CTreeWindow*>(pView->GetDisplaySystem());
    return pView;
}

bool MainWindow::AnimateAllTreeWindows()
{
    if (m_pMdiArea == nullptr)
        return false;
    bool bAnimates = false;
    for (QMdiSubWindow* pSubWindow : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
    {
        if (CTreeWindow* pTreeWindow = TreeWindowOfSubWindow(pSubWindow))
            bAnimates = pTreeWindow->Animate() || bAnimates;
    }
    return bAnimates;
}

std::vector<CTreeWindow*> MainWindow::GetOpenTreeWindows() const
{
    std::vector<CTreeWindow*> vTreeWindows;
    if (m_pMdiArea == nullptr)
        return vTreeWindows;
    for (QMdiSubWindow* pSubWindow : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (CTreeWindow* pTreeWindow = TreeWindowOfSubWindow(pSubWindow))
            vTreeWindows.push_back(pTreeWindow);
    return vTreeWindows;
}

CTreeWindow* MainWindow::GetActiveTreeWindow()
{
    return m_bBatchMode ? nullptr : GetCurrentTreeWindow(true);
}

float MainWindow::GetNormalsLength()
{
    CTreeWindow* pWindow = GetActiveTreeWindow();
    return pWindow != nullptr ? pWindow->GetNormalsLength() : 1.0f;
}

EyeDisplaySystem* MainWindow::GetActiveDisplaySystem()
{
    return GetActiveTreeWindow();
}

CTreeWindow* MainWindow::FindTreeWindowOfModel(CTreeModel* pModel)
{
    if (m_bBatchMode)
        return m_pBatchTreeWindow;
    if (m_pMdiArea == nullptr)
        return nullptr;
    for (QMdiSubWindow* pSubWindow : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
    {
        CTreeWindow* pTreeWindow = TreeWindowOfSubWindow(pSubWindow);
        if (pTreeWindow != nullptr && &pTreeWindow->m_cTreeModel == pModel)
            return pTreeWindow;
    }
    return nullptr;
}

CDisplaySystemGroupWidget* MainWindow::AddTreeWindowWidget(CTreeWindow* pTreeWindow)
{
    // The widget's view owns the tree window from now on: deleting the sub-window deletes both.
    // Every view shares its objects with the others through the application's shared context, so
    // the generation editor's view is only named when it exists.
    QOpenGLWidget* pShareView =
        m_pForm ? m_pForm->dockGenerationEditor->findChild<QOpenGLWidget*>() : nullptr;
    CDisplaySystemGroupWidget* pWidget =
        new CDisplaySystemGroupWidget(pTreeWindow, this, GetSurfaceFormat(this), pShareView);
    pTreeWindow->CreateToolbar(pWidget);
    // The window's own message dialog; its message bar shows the dialog's first message, with
    // "[raising objects/examined objects]" when more than one object was examined, and the title only
    // while the full-message setting is on.
    CErrorDialog* pMessages =
        new CErrorDialog(pTreeWindow, pWidget, &g_nWindowMessageStyle, &g_bWindowMessageFull);
    pMessages->hide();
    pTreeWindow->m_pMessageDialog = pMessages;
    pTreeWindow->m_fnCurrentMessage = [pMessages](int32_t& rnId, int32_t& rnIndex, int32_t& rnCount)
    {
        int nReporters = 0, nExamined = 0;
        rnId = pMessages->GetDisplayMessage(nReporters, nExamined);
        rnIndex = nReporters;
        rnCount = nExamined;
        CTreeWindow::s_bShowMessageText = g_bWindowMessageFull;
    };
    pTreeWindow->m_fnRefreshMessages = [pMessages] { pMessages->UpdateMessages(); };
    pMessages->UpdateMessages();
    // The display system's cursors (splitters, manipulator handles) show on its view; the view owns
    // the tree window, so the hook never outlives the widget it sets.
    CDisplaySystemWidget* pView = pWidget->GetView();
    pTreeWindow->Get3dDisplaySystem()->m_fnSetCursor = [this, pView](int32_t nShape)
    { pView->setCursor(CursorForShape(nShape)); };
    // Programs a frame built go to the cache file at once: the next start draws its first frame from
    // them even when this run is killed or crashes before its normal end.
    connect(pView, &CDisplaySystemWidget::ProgramsBuilt, this,
            [this]
            {
                if (m_sPreferences.m_bCacheShadersToDisk && !m_bClearShaderCacheOnExit)
                    SaveShaderCache();
            });
    QMdiSubWindow* pSubWindow = m_pMdiArea->addSubWindow(pWidget);
    pSubWindow->setWindowTitle(UntitledTreeTitle(pSubWindow));
    pSubWindow->showMaximized();
    pTreeWindow->OnWindowShown();
    m_pMdiArea->setActiveSubWindow(pSubWindow);
    pWidget->update();
    pWidget->setFocus();
    return pWidget;
}

QString MainWindow::UntitledTreeTitle(const QMdiSubWindow* pFor) const
{
    // The lowest number no other sub-window shows: "New Grovix", then "New Grovix 2", "New Grovix 3" ...
    QStringList astrTaken;
    if (m_pMdiArea != nullptr)
        for (const QMdiSubWindow* pSubWindow : m_pMdiArea->subWindowList())
            if (pSubWindow != pFor)
                astrTaken << pSubWindow->windowTitle();
    QString strTitle = "New Grovix[*]";
    for (int nNumber = 2; astrTaken.contains(strTitle); ++nNumber)
        strTitle = QString("New Grovix %1[*]").arg(nNumber);
    return strTitle;
}

QMdiSubWindow* MainWindow::FindSubWindowOfFile(const QString& strPath) const
{
    if (m_pMdiArea == nullptr || strPath.isEmpty())
        return nullptr;
    const QFileInfo cWanted(strPath);
    const QString strWanted = cWanted.exists() ? cWanted.canonicalFilePath() : cWanted.absoluteFilePath();
    for (QMdiSubWindow* pSubWindow : m_pMdiArea->subWindowList())
    {
        const CTreeWindow* pTreeWindow = TreeWindowOfSubWindow(pSubWindow);
        if (pTreeWindow == nullptr || pTreeWindow->m_strFileName.empty())
            continue;
        const QFileInfo cOpen(QString::fromStdString(pTreeWindow->m_strFileName));
        if ((cOpen.exists() ? cOpen.canonicalFilePath() : cOpen.absoluteFilePath()) == strWanted)
            return pSubWindow;
    }
    return nullptr;
}

QMdiSubWindow* MainWindow::GetClosingCandidate() const
{
    if (m_pMdiArea == nullptr)
        return nullptr;
    if (QMdiSubWindow* pSubWindow = m_pMdiArea->currentSubWindow())
        return pSubWindow;
    const QList<QMdiSubWindow*> apSubWindows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    return apSubWindows.isEmpty() ? nullptr : apSubWindows.last();
}

void MainWindow::DeleteSubWindow(QMdiSubWindow* pSubWindow)
{
    // The panes and previews let go of the assets of the model that goes.
    if (m_pMaterialPane != nullptr)
        m_pMaterialPane->SetModel(nullptr);
    if (m_pMaterialSetPane != nullptr)
        m_pMaterialSetPane->SetModel(nullptr);
    for (CAssetImagePane* pPane :
         {static_cast<CAssetImagePane*>(m_pMaskPane), static_cast<CAssetImagePane*>(m_pDisplacementPane)})
        if (pPane != nullptr)
            pPane->SetModel(nullptr);
    if (m_pMeshPane != nullptr)
        m_pMeshPane->SetModel(nullptr);
    ShowAssetPreviews(nullptr);
    if (CDisplaySystemGroupWidget* pWidget = dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()))
        pWidget->SetClosing(true);
    // The generation editor lets go of the model before it goes.
    if (CGenerationEditor* pEditor = GetGenerationEditor())
    {
        CTreeWindow* pTreeWindow = TreeWindowOfSubWindow(pSubWindow);
        if (pTreeWindow != nullptr && pEditor->GetTreeModel() == &pTreeWindow->m_cTreeModel)
            pEditor->SetTreeModel(nullptr);
    }
    m_pMdiArea->removeSubWindow(pSubWindow);
    delete pSubWindow;
    // Taken out of the tab area by hand, the sub-window leaves the others as plain sub-windows: the
    // tree that comes to the front fills the tab area again (the next one activated takes that over).
    const QList<QMdiSubWindow*> apLeft = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (!apLeft.isEmpty() && m_pMdiArea->viewMode() == QMdiArea::TabbedView)
    {
        QMdiSubWindow* pNext = m_pMdiArea->currentSubWindow();
        if (pNext == nullptr || !apLeft.contains(pNext))
            pNext = apLeft.last();
        m_pMdiArea->setActiveSubWindow(pNext);
        if (!pNext->isMaximized())
            pNext->showMaximized();
    }
    // The timeline shows the next tree or none; its curve buttons let go of the closed tree's curves.
    if (m_pTimelineDock != nullptr)
        m_pTimelineDock->UpdateFromDocument();
}

QSurfaceFormat GetSurfaceFormat(MainWindow* pMainWindow)
{
    QSurfaceFormat cFormat = CompatibilitySurfaceFormat();
    const int nChoice = pMainWindow != nullptr ? pMainWindow->GetPreferences().m_nSamples : 0;
    switch (nChoice)
    {
    case 1:
        cFormat.setSamples(2);
        break;
    case 2:
        cFormat.setSamples(4);
        break;
    case 3:
        cFormat.setSamples(8);
        break;
    default:
        cFormat.setSamples(0);
        break;
    }
    cFormat.setDepthBufferSize(24);
    cFormat.setStencilBufferSize(8);
    cFormat.setAlphaBufferSize(8);
    cFormat.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    cFormat.setSwapInterval(1);
    return cFormat;
}

void MainWindow::MakeGLContextCurrent()
{
    if (m_bBatchMode)
    {
        // A batch run makes its context for the first step that renders. A tree window that goes
        // (at the end, or after a failed open) while no context was ever made has nothing to release:
        // none is made for it.
        if (m_pSharedContext != nullptr || !(m_bClosing || m_bReleasingTreeWindow))
            MakeSharedGLContextCurrent();
        return;
    }
    // The OpenGL view of the current sub-window; without a current sub-window nothing happens.
    QMdiSubWindow* pSubWindow = m_pMdiArea != nullptr ? m_pMdiArea->currentSubWindow() : nullptr;
    if (pSubWindow == nullptr)
        return;
    if (QOpenGLWidget* pView = pSubWindow->findChild<QOpenGLWidget*>())
        pView->makeCurrent();
}

bool MainWindow::MakeSharedGLContextCurrent()
{
    if (m_pSharedContext == nullptr)
    {
        // A batch run that started without OpenGL starts again with it (nothing is written yet).
        if (m_bBatchMode && IsOpenGLDeferred())
            RestartWithOpenGL();
        const QSurfaceFormat cFormat = GetSurfaceFormat(this);
        m_pSharedContext = new QOpenGLContext(this);
        m_pSharedContext->setFormat(cFormat);
        // Sharing with the program-wide share context makes its objects visible to every view.
        m_pSharedContext->setShareContext(QOpenGLContext::globalShareContext());
        m_pSharedSurface = new QOffscreenSurface(nullptr, this);
        m_pSharedSurface->setFormat(cFormat);
        m_pSharedSurface->create();
        if (!m_pSharedContext->create() || !m_pSharedContext->makeCurrent(m_pSharedSurface) ||
            !InitializeGlew())
            return false;
        // What the batch model's light left for a context (its environment texture) is made now,
        // before anything renders with it.
        if (m_bBatchMode && m_pBatchTreeWindow != nullptr)
            if (EyeLight* pLight = m_pBatchTreeWindow->m_cTreeModel.m_pLight;
                pLight != nullptr && pLight->m_bEnvironmentTextureDue)
                pLight->BuildEnvironmentTexture();
        return true;
    }
    return m_pSharedContext->makeCurrent(m_pSharedSurface);
}

void MainWindow::ReportRenderingFailure(const std::string& strReason)
{
    EyePrintf(this, "<error>High speed rendering has failed.\n");
    EyePrintf(this, "<error>\n");
    EyePrintf(this, "<error>reason: %s\n", strReason.c_str());
    EyePrintf(this, "<error>\n");
    EyePrintf(this, "<error>The application may be in an unstable state.  Please save your work.\n");
    EyePrintf(this, "<error>Consider using the tree_window setting 'Conserve graphics card memory'\n");
    EyePrintf(this, "<error>on this tree if it is a high polygon model.'\n");
    EyePrintf(this, "<error>\n");
    EyePrintf(this, "<error>Immediate mode rendering will be used for the rest of the session.\n\n");
    m_bImmediateMode = true;
    RequestRedraw();
}

bool MainWindow::CanUseBufferedRendering()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
    {
        if (pTreeWindow->IsConservingGraphicsMemory())
            return false;
    }
    return !m_bImmediateMode;
}

void MainWindow::WarmUpTreePrograms()
{
    if (m_bTreeProgramsWarmedUp || IsBatchMode() || m_bClosing || m_pMdiArea == nullptr ||
        m_pLoadingTreeWindow != nullptr || !m_pMdiArea->subWindowList().isEmpty())
        return;
    const QString strSample = QString::fromStdString(GetApplicationFolder()) + "/../samples/Sapling.gxm";
    if (!QFileInfo::exists(strSample))
        return;
    m_bTreeProgramsWarmedUp = true;
    QStatusBar* pStatus = m_pForm ? m_pForm->statusBar : nullptr;
    if (pStatus != nullptr)
    {
        pStatus->showMessage("Preparing the shaders of the tree views ...");
        pStatus->repaint();
    }
    QElapsedTimer cStarted;
    cStarted.start();
    const int nBuiltBefore = GetBuiltProgramCount();
    CTreeWindow* pTreeWindow = new CTreeWindow;
    m_pLoadingTreeWindow = pTreeWindow;
    pTreeWindow->AddDisplayObject(&pTreeWindow->m_cTreeModel);
    const bool bOpened = pTreeWindow->Open(strSample.toUtf8().toStdString(), false);
    m_pLoadingTreeWindow = nullptr;
    m_bReleasingTreeWindow = true;
    if (!bOpened)
        delete pTreeWindow;
    else
    {
        // A small hidden view draws the tree as a tab would: its start frames, then real ones. The
        // view owns the window it shows.
        QOpenGLWidget* pShareView =
            m_pForm ? m_pForm->dockGenerationEditor->findChild<QOpenGLWidget*>() : nullptr;
        CDisplaySystemGroupWidget cGroup(pTreeWindow, nullptr, GetSurfaceFormat(this), pShareView);
        CDisplaySystemWidget* pView = cGroup.GetView();
        const QSize cSize(160, 160);
        pView->resize(cSize);
        pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
        for (int i = 0; i < 100 && pView->GetStartFrames() > 0; ++i)
            pView->grabFramebuffer();
        pView->grabFramebuffer();
    }
    m_bReleasingTreeWindow = false;
    const int nBuilt = GetBuiltProgramCount() - nBuiltBefore;
    if (nBuilt > 0 && m_sPreferences.m_bCacheShadersToDisk && !m_bClearShaderCacheOnExit &&
        MakeSharedGLContextCurrent())
        SaveShaderCache();
    EyePrintf(this, "Shader programs of the tree views prepared in %.2f s (%d built).\n",
              double(cStarted.elapsed()) / 1000.0, nBuilt);
    if (pStatus != nullptr)
        pStatus->clearMessage();
}
