// Which tree window the application works on, and the OpenGL contexts.
#include "app/MainWindow.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"
#include <QMdiArea>
#include <QMdiSubWindow>

CTreeWindow* MainWindow::GetCurrentTreeWindow(bool bIncludeLoading)
{
    if (m_bBatchMode)
        return m_pBatchTreeWindow;
    if (bIncludeLoading && m_pLoadingTreeWindow != nullptr)
        return m_pLoadingTreeWindow;
    // A sub-window shows a tree window through a display widget; no sub-window of the document area
    // holds one yet, so the current sub-window never yields a tree window.
    return nullptr;
}

CTreeWindow* MainWindow::FindTreeWindowOfModel(CTreeModel*)
{
    if (m_bBatchMode)
        return m_pBatchTreeWindow;
    return nullptr;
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
        const QSurfaceFormat cFormat = GetSurfaceFormat(this);
        m_pSharedContext = new QOpenGLContext(this);
        m_pSharedContext->setFormat(cFormat);
        // Sharing with the program-wide share context makes its objects visible to every view.
        m_pSharedContext->setShareContext(QOpenGLContext::globalShareContext());
        m_pSharedSurface = new QOffscreenSurface(nullptr, this);
        m_pSharedSurface->setFormat(cFormat);
        m_pSharedSurface->create();
        if (!m_pSharedContext->create() || !m_pSharedContext->makeCurrent(m_pSharedSurface))
            return false;
        return InitializeGlew();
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
    return !m_bImmediateMode;
}
