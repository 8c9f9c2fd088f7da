// The main window's wind, lightmap and ambient-occlusion commands: the wind wizard of the active tree
// window's wind object, the lightmap-scalar reset and the occlusion bake of the current tree window's
// model.

#include "app/MainWindow.h"

#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"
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

void MainWindow::SlotComputeAmbientOcclusion()
{
    MakeGLContextCurrent();
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false);
    if (pTreeWindow == nullptr)
        return;
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    BeginWaitCursor();
    if (rModel.m_pOcclusion != nullptr)
        rModel.m_pOcclusion->BuildOcclusionVolume(GetLightAmbientOcclusionQuality(rModel.m_pLight));
    rModel.ComputeVertexAmbientOcclusion();
    EndWaitCursor();
    ReportAnalyticsEvent("render", "ao", "");
    RequestRedraw();
}

void MainWindow::SlotClearAmbientOcclusion()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false))
        pTreeWindow->m_cTreeModel.ClearAmbientOcclusion();
}
