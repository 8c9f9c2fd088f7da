// The main window's image commands: tree images, material maps, image sequences and photos, from the
// menus and from scene cameras.
#include "app/MainWindow.h"

#include "app/ImageRenderDialog.h"
#include "app/PhotoRenderDialog.h"
#include "eye/EyeSysApp.h"
#include "render/TreeWindow.h"

CRenderModeImageDialog* MainWindow::GetImageDialog(int nObject)
{
    if (nObject < 0 || nObject > 2)
        return nullptr;
    if (m_apImageDialogs[nObject] == nullptr)
        m_apImageDialogs[nObject] = new CRenderModeImageDialog(this);
    return m_apImageDialogs[nObject];
}

CRenderPhotoDialog* MainWindow::GetPhotoDialog()
{
    if (m_pPhotoDialog == nullptr)
        m_pPhotoDialog = new CRenderPhotoDialog(this);
    return m_pPhotoDialog;
}

void MainWindow::RunImageDialog(int nObject, int nKind, CSceneCamera* pCamera, const char* pUsage)
{
    CTreeWindow* pWindow = GetActiveTreeWindow();
    if (pWindow == nullptr || m_bBatchMode)
        return;
    CRenderModeImageDialog* pDialog = GetImageDialog(nObject);
    pDialog->SetCamera(pCamera);
    const bool bRunningBefore = m_bImageDialogRunning;
    m_bImageDialogRunning = true;
    pDialog->Setup(pWindow, nKind);
    m_bImageDialogRunning = bRunningBefore;
    ReportAnalyticsEvent("render", pUsage, "");
    RequestRedraw();
}

void MainWindow::RunPhotoDialog(CSceneCamera* pCamera)
{
    CTreeWindow* pWindow = GetActiveTreeWindow();
    if (pWindow == nullptr || m_bBatchMode)
        return;
    CRenderPhotoDialog* pDialog = GetPhotoDialog();
    const bool bRunningBefore = m_bImageDialogRunning;
    m_bImageDialogRunning = true;
    pDialog->Run(pWindow, pCamera);
    m_bImageDialogRunning = bRunningBefore;
    ReportAnalyticsEvent("render", "photo", "");
    RequestRedraw();
}

void MainWindow::SlotScreenshot()
{
    RunImageDialog(0, 0, nullptr, "image");
}

void MainWindow::SlotExportMaterial()
{
    RunImageDialog(1, 1, nullptr, "material");
}

void MainWindow::SlotImageSequence()
{
    if (m_pTimelineDock == nullptr)
        return;
    RunImageDialog(2, 2, nullptr, "sequence");
}

void MainWindow::SlotRenderPhoto()
{
    RunPhotoDialog(nullptr);
}

namespace
{
// While a scene camera's command runs its dialog, the tree window looks through that camera; it
// returns to its own view (and layout) afterwards.
class CLookThroughCamera
{
  public:
    CLookThroughCamera(CTreeWindow* pWindow, CSceneCamera* pCamera)
        : m_pWindow(pCamera != nullptr ? pWindow : nullptr)
    {
        if (m_pWindow != nullptr)
            m_pWindow->ViewThroughSceneCamera(pCamera);
    }
    ~CLookThroughCamera()
    {
        if (m_pWindow != nullptr)
            m_pWindow->EndViewThroughSceneCamera();
    }
    CLookThroughCamera(const CLookThroughCamera&) = delete;
    CLookThroughCamera& operator=(const CLookThroughCamera&) = delete;

  private:
    CTreeWindow* m_pWindow;
};
} // namespace

void MainWindow::RenderMaterialImage(CSceneCamera* pCamera)
{
    CLookThroughCamera cLook(m_bBatchMode ? nullptr : GetActiveTreeWindow(), pCamera);
    RunImageDialog(1, 1, pCamera, "material");
}

void MainWindow::RenderImage(CSceneCamera* pCamera)
{
    CLookThroughCamera cLook(m_bBatchMode ? nullptr : GetActiveTreeWindow(), pCamera);
    RunImageDialog(1, 0, pCamera, "image");
}

void MainWindow::RenderPhoto(CSceneCamera* pCamera)
{
    CLookThroughCamera cLook(m_bBatchMode ? nullptr : GetActiveTreeWindow(), pCamera);
    RunPhotoDialog(pCamera);
}
