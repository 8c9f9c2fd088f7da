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
    // A camera's images show what the camera sees: the view looks through it while the dialog runs.
    if (pCamera != nullptr)
        pWindow->ViewThroughSceneCamera(pCamera);
    pDialog->Setup(pWindow, nKind);
    if (pCamera != nullptr)
        pWindow->EndViewThroughSceneCamera();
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
    if (pCamera != nullptr)
        pWindow->ViewThroughSceneCamera(pCamera);
    pDialog->Run(pWindow, pCamera);
    if (pCamera != nullptr)
        pWindow->EndViewThroughSceneCamera();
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

void MainWindow::RenderMaterialImage(CSceneCamera* pCamera)
{
    RunImageDialog(1, 1, pCamera, "material");
}

void MainWindow::RenderImage(CSceneCamera* pCamera)
{
    RunImageDialog(1, 0, pCamera, "image");
}

void MainWindow::RenderPhoto(CSceneCamera* pCamera)
{
    RunPhotoDialog(pCamera);
}
