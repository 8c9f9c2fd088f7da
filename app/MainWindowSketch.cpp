// A new tree from a sketch: a new tree window, then the sketch pad on its model.
#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "editors/SketchPad.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"

// Opens a new tree window and makes it current, then runs the sketch pad on its model and brings
// the generation editor, property bar and view up to date with what the pad left.
void MainWindow::SlotNewFromSketch()
{
    // The pad is modal, and a batch run has nobody to close it.
    if (IsBatchMode())
        return;
    CTreeWindow* pNewWindow = new CTreeWindow;
    if (m_pForm != nullptr)
        m_pForm->dockGenerationEditor->raise();
    pNewWindow->AddDisplayObject(&pNewWindow->m_cTreeModel);
    pNewWindow->SetName("New Grovix");
    AddTreeWindowWidget(pNewWindow);
    if (C3dDisplaySystem* pSystem = pNewWindow->Get3dDisplaySystem())
        pSystem->ZoomAll(true);
    SetCurrentFile(QString());
    WindowActivated();

    // Without a current window the pad is skipped, but the selection and action updates at the end
    // still run.
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false))
    {
        // exec() returns only once the pad is closed, so it can live on the stack.
        CSketchPad cPad(nullptr);
        cPad.SetTreeModel(&pTreeWindow->m_cTreeModel);
        cPad.SetTreeWindow(pTreeWindow);
        cPad.exec();
        if (CGenerationEditor* pEditor = GetGenerationEditor())
        {
            if (pEditor->GetTreeModel() != &pTreeWindow->m_cTreeModel)
                pEditor->SetTreeModel(&pTreeWindow->m_cTreeModel);
            pEditor->UpdateHasDescendants();
            pEditor->ArrangeGenerators();
        }
        RequestPropertyBarUpdate(true, false);
        RequestUpdate(1);
        RequestRedraw();
    }
    SelectionChanged(false);
    UpdateActions();
}
