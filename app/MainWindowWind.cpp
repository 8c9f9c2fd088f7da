// The main window's wind and lightmap commands: the wind wizard of the active tree window's wind object
// and the lightmap-scalar reset of the current tree window's model.

#include "app/MainWindow.h"

#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"

void MainWindow::SlotWindWizard()
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow != nullptr && pTreeWindow->m_cTreeModel.m_pFan != nullptr)
        pTreeWindow->m_cTreeModel.m_pFan->RunWindWizard();
}

void MainWindow::SlotResetLightmapScalars()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false))
        pTreeWindow->m_cTreeModel.ResetLightmapScalars();
}
