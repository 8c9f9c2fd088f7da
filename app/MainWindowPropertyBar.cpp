// The main window's side of the property bar: the "Properties" dock, the objects it edits, its
// updates in the idle pass, the filter and tab requests of the rest of the program.
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyePropertyContainer.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "model/graph/Generator.h"
#include <QAction>


QDockWidget* MainWindow::CreatePropertyBar()
{
    m_pPropertyBar = new CPropertyBar(this);
    m_pPropertyBar->setObjectName("dockPropertyBar");
    m_pPropertyBar->setFloating(false);
    m_pPropertyBar->m_fnFavorites = [this](const std::string& strClass)
    { return GetFavoriteProperties(strClass); };
    m_pPropertyBar->m_mapActions["AO"] = [this] { SlotComputeAmbientOcclusion(); };
    m_pPropertyBar->m_mapActions["Open"] = [this] { fileOpen(); };
    m_pPropertyBar->m_mapActions["BrowseSamples"] = [this] { BrowseSamples(); };
    m_pPropertyBar->m_mapActions["Export"] = [this] { m_pForm->actionExport->trigger(); };
    m_pPropertyBar->m_mapActions["Randomize"] = [this]
    {
        if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
        {
            pTreeWindow->m_cTreeModel.Randomize(false);
            RequestRedraw();
            RequestPropertyBarUpdate(false, false);
        }
    };
    // The row menu's "Help" and the group headers' help buttons.
    m_pPropertyBar->GetToolbox()->m_fnShowHelp =
        [this](EyePropertyContainer* pObject, const std::string& strName)
    { ShowPropertyHelp(pObject, strName); };
    // "New", "Preferences" and the Help pages are the menus' own commands (ConnectActions).
    m_pPropertyBar->SetGroupStacking(m_sPreferences.m_bUseGroupStacking);
    m_pPropertyBar->GetToolbox()->SetSmoothScrolling(m_sPreferences.m_bSmoothScrolling);
    m_pPropertyBar->GetToolbox()->m_bRevealOnClick = m_sPreferences.m_iGroupClick == 0 ? 1 : 0;
    return m_pPropertyBar;
}

std::vector<EyePropertyContainer*> MainWindow::GetPropertyBarObjects()
{
    std::vector<EyePropertyContainer*> vObjects;
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return vObjects;
    std::vector<EyeDisplayObject*> vSelected;
    pTreeWindow->GetSelectedObjects(vSelected);
    for (EyeDisplayObject* pObject : vSelected)
        if (EyePropertyContainer* pContainer = dynamic_cast<EyePropertyContainer*>(pObject))
            vObjects.push_back(pContainer);
    // The window's own properties are edited when the window itself is selected.
    if (vObjects.empty() && pTreeWindow->IsSelected())
        vObjects.push_back(pTreeWindow);
    return vObjects;
}

void MainWindow::PropertyBarIdleStep(bool bSelectionChanged)
{
    if (m_pPropertyBar == nullptr || m_bClosing)
        return;
    CScrollableToolbox* pToolbox = m_pPropertyBar->GetToolbox();
    if (bSelectionChanged)
        m_pPropertyBar->SetObjects(GetPropertyBarObjects(), false);
    else if (m_bPropertyBarPending)
    {
        // The edited objects are taken again from the live selection: an undo step or a deletion may
        // have removed some of them since the last pass.
        const std::vector<EyePropertyContainer*> vObjects = GetPropertyBarObjects();
        if (vObjects != m_pPropertyBar->GetObjects())
            m_pPropertyBar->SetObjects(vObjects, false);
        else if (m_bPropertyBarRebuild)
            m_pPropertyBar->RebuildRows();
        else
            m_pPropertyBar->RefreshValues();
    }
    pToolbox->m_bRebuildPending = false;
    if (m_bPropertyFilterPending)
    {
        m_bPropertyFilterPending = false;
        m_pPropertyBar->ApplyFilterText(m_strPendingPropertyFilter);
    }
}

std::string MainWindow::GetPropertyBarTab()
{
    return m_pPropertyBar != nullptr ? m_pPropertyBar->GetCurrentTabName() : std::string();
}
