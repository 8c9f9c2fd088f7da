// Undo and redo of the active tree window's document, and the edit actions that name them.
#include "app/MainWindow.h"
#include "app/ScriptPane.h"

#include "app/MainWindowForm.h"
#include "editors/AssetDisplacementPane.h"
#include "editors/AssetMaskPane.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMeshPane.h"
#include "editors/AssetPaneCommon.h"
#include "editors/CurveEditorDialog.h"
#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"

#include <QAction>

void MainWindow::SlotUndo()
{
    RestoreUndoStep(false);
}

void MainWindow::SlotRedo()
{
    RestoreUndoStep(true);
}

void MainWindow::RestoreUndoStep(bool bRedo)
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    // Nothing to restore: the document and its views stay as they are.
    if (pTreeWindow == nullptr || (bRedo ? pTreeWindow->GetRedoName() : pTreeWindow->GetUndoName()).empty())
        return;
    // A drag under way ends first: the step restored is the one its press recorded, and the rest of
    // its moves change nothing that no step could give back.
    pTreeWindow->EndDrags();
    // Control points an undo step deletes must not stay in the property bar.
    if (m_pPropertyBar != nullptr && m_pPropertyBar->HasControlPoint())
        m_pPropertyBar->SetObjects({}, false);
    // The rule rows let go of the parameters the restored script may delete, and show the restored ones.
    if (m_pScriptPane != nullptr)
        m_pScriptPane->ReleaseRows();
    // The geometry that takes a restored material's back side, cut-out meshes or set members computes
    // again (the restored library itself tells the generators nothing).
    CAssets* pAssets = pTreeWindow->m_cTreeModel.GetAssets();
    const std::map<int32_t, std::string> mapMaterials =
        pAssets != nullptr ? CAssetMaterialPane::GetGeometryKeys(*pAssets) : std::map<int32_t, std::string>();
    // So does the geometry that uses a restored displacement or mask.
    const std::map<int32_t, std::string> mapDisplacements =
        pAssets != nullptr ? CAssetDisplacementPane::GetSettingKeys(*pAssets)
                           : std::map<int32_t, std::string>();
    const std::map<int32_t, std::string> mapMasks =
        pAssets != nullptr ? CAssetMaskPane::GetSettingKeys(*pAssets) : std::map<int32_t, std::string>();
    // And the geometry made from a restored mesh.
    const std::map<int32_t, std::string> mapMeshes =
        pAssets != nullptr ? CAssetMeshPane::GetSettingKeys(*pAssets) : std::map<int32_t, std::string>();
    if (bRedo)
        pTreeWindow->Redo();
    else
        pTreeWindow->Undo();
    if (m_pScriptPane != nullptr)
        m_pScriptPane->ShowActiveScript();
    if (pAssets != nullptr && pAssets == pTreeWindow->m_cTreeModel.GetAssets())
        if (const std::set<int32_t> setChanged =
                CAssetMaterialPane::GetGeometryChanges(*pAssets, mapMaterials);
            !setChanged.empty())
            pTreeWindow->m_cTreeModel.InvalidateMaterialUsers(setChanged);
    if (pAssets != nullptr && pAssets == pTreeWindow->m_cTreeModel.GetAssets())
    {
        pTreeWindow->m_cTreeModel.InvalidateDisplacementUsers(
            GetSettingChanges(mapDisplacements, CAssetDisplacementPane::GetSettingKeys(*pAssets)));
        pTreeWindow->m_cTreeModel.InvalidateMaskUsers(
            GetSettingChanges(mapMasks, CAssetMaskPane::GetSettingKeys(*pAssets)));
        CAssetMeshPane::InvalidateChangedUsers(pTreeWindow->m_cTreeModel, *pAssets, mapMeshes);
    }
    // The generation editor lets go of the generator under the mouse and shows the restored graph.
    if (CGenerationEditor* pEditor = GetGenerationEditor();
        pEditor != nullptr && pEditor->GetTreeModel() == &pTreeWindow->m_cTreeModel)
        pEditor->RestoreAfterUndo();
    // An open curve editor shows the restored curve.
    if (m_pSplineEditorDialog != nullptr)
        m_pSplineEditorDialog->RefreshEditor();
    // The asset panes show the restored library.
    RefreshAssetPanes(pTreeWindow);
    RequestRedraw();
    RequestPropertyBarUpdate(true, false);
    UpdateActions();
}

void MainWindow::UpdateUndoActions()
{
    if (!m_pForm || m_pForm->actionUndo == nullptr || m_pForm->actionRedo == nullptr)
        return;
    const CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    const std::string strUndo = pTreeWindow != nullptr ? pTreeWindow->GetUndoName() : std::string();
    const std::string strRedo = pTreeWindow != nullptr ? pTreeWindow->GetRedoName() : std::string();
    m_pForm->actionUndo->setEnabled(!strUndo.empty());
    m_pForm->actionUndo->setText(strUndo.empty() ? "Nothing to undo"
                                                 : "Undo " + QString::fromStdString(strUndo));
    m_pForm->actionRedo->setEnabled(!strRedo.empty());
    m_pForm->actionRedo->setText(strRedo.empty() ? "Nothing to redo"
                                                 : "Redo " + QString::fromStdString(strRedo));
}

void MainWindow::SetAllSelected(bool bSelected)
{
    if (m_bBatchMode)
        return;
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
    {
        // The window's scene objects, then everything of its model.
        if (C3dDisplaySystem* pSystem = pTreeWindow->Get3dDisplaySystem())
            for (EyeDisplayObject* pRoot : pSystem->m_vRootObjects)
                pRoot->SetSelectedRecursive(bSelected);
        pTreeWindow->m_cTreeModel.SetAllSelected(bSelected, !bSelected);
        RequestRedraw();
    }
    SelectionChanged(false);
}
