// The main window's wind command: the wind wizard of the active tree window's wind object.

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
