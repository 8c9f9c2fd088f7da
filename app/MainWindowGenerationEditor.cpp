// The main window's side of the generation editor: which model it shows, its idle steps and the
// relayout requests of the document.
#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"

CGenerationEditor* MainWindow::GetGenerationEditor() const
{
    if (m_pForm == nullptr || m_pForm->dockGenerationEditor == nullptr)
        return nullptr;
    return m_pForm->dockGenerationEditor->GetEditor();
}

void MainWindow::WindowActivated()
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr || m_bClosing)
        return;
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false);
    CTreeModel* pModel = pTreeWindow != nullptr ? &pTreeWindow->m_cTreeModel : nullptr;
    if (pModel != pEditor->GetTreeModel())
    {
        pEditor->SetTreeModel(pModel);
        pEditor->SetFitViewPending();
        if (pModel != nullptr)
            pEditor->UpdateHasDescendants();
        if (QOpenGLWidget* pView = pEditor->GetWidget())
            pView->update();
    }
    m_pForm->dockGenerationEditor->UpdateButtons();
}

void MainWindow::LayoutGenerationEditor()
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr)
        return;
    pEditor->LayoutGenerators();
    RequestUpdate(0);
}

void MainWindow::GenerationEditorIdleStep(bool bRedraw)
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr)
        return;
    // The model shown follows the active sub-window, also when it changes without an activation
    // signal (a sub-window closed or opened while the program was busy).
    WindowActivated();
    const bool bAnimates = pEditor->Animate();
    if ((bRedraw || bAnimates) && pEditor->GetWidget() != nullptr)
        pEditor->GetWidget()->update();
    if (bAnimates)
        ScheduleIdle(16);
}
