// The main window's menu actions: their connections, the entries that are not offered, and the refresh
// of enabled states, texts and check marks after every change.
#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "editors/GenerationEditorDockWidget.h"
#include "editors/PropertyBar.h"
#include "editors/TimelineDock.h"
#include "model/tree/TreeModel.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>

// Wires the menu entries to the main window's slots and keeps what they show in step with the
// current document. ConnectActions needs a filled form and makes plain connections, so a second
// call would run the slots twice per click; the property bar must exist beforehand for its buttons
// to be wired. It ends in UpdateActions, which derives the states afresh from the current
// sub-window, its tree, the docks and the full-screen mode, and may be called repeatedly. The
// handlers for selection steps, draw flags and fan visibility change their state first and call it
// afterwards, while the view toggles just forward to the current tree window.
void MainWindow::ConnectActions()
{
    Ui_MainWindow& rForm = *m_pForm;
    const struct
    {
        QAction* pAction;
        void (MainWindow::*pfnSlot)();
    } aSlots[] = {
        {rForm.actionImport_material_asset, &MainWindow::ImportMaterialAsset},
        {rForm.actionImport_mesh_asset, &MainWindow::ImportMeshAsset},
        {rForm.actionImport_camera_from_FBX, &MainWindow::SlotImportCamera},
        {rForm.actionRender_photo, &MainWindow::SlotRenderPhoto},
        {rForm.actionExport_image, &MainWindow::SlotScreenshot},
        {rForm.actionExport_material, &MainWindow::SlotExportMaterial},
        {rForm.actionExport_image_sequence, &MainWindow::SlotImageSequence},
        {rForm.actionUndo_selection, &MainWindow::UndoSelection},
        {rForm.actionRedo_selection, &MainWindow::RedoSelection},
        {rForm.actionTree_info, &MainWindow::TreeInfo},
        {rForm.actionGenerate_collision_primitives, &MainWindow::SlotGenerateCollsionPrimitives},
        {rForm.actionCreate_Geometry_Force_from_selected_generators, &MainWindow::SlotCreateGeometryForce},
        {rForm.actionScene_unit_conversion, &MainWindow::SlotSceneUnitConversion},
        {rForm.actionArbitrary_scene_scale, &MainWindow::SlotArbitrarySceneScale},
        {rForm.actionRemove_unused_assets, &MainWindow::SlotRemoveUnusedAssets},
        {rForm.actionEdit_Tree_Window_properties, &MainWindow::SlotShowWindowProperties},
        {rForm.m_pwMenuResetLayout, &MainWindow::ResetLayout},
        {rForm.actionNormal, &MainWindow::ToggleFullscreen},
        {rForm.actionFullscreen_2, &MainWindow::ToggleFullscreen},
        {rForm.actionFullscreen_no_bars, &MainWindow::ToggleFullscreen},
        {rForm.actionUser_manual, &MainWindow::Help},
        {rForm.actionVideo_tutorials, &MainWindow::SlotVideoTutorials},
        {rForm.actionAbout_Grovix_Vurudiz, &MainWindow::SlotAbout},
        {rForm.actionFollow_us_on_Twitter_2, &MainWindow::SlotTwitter},
        {rForm.actionYouTube_channel_2, &MainWindow::SlotYouTube},
        {rForm.actionFacebook_2, &MainWindow::SlotFacebook},
        {rForm.actionWebSite, &MainWindow::SlotWebSite},
        {rForm.actionShop_for_tree_models_2, &MainWindow::SlotShopForTrees},
        {rForm.actionSupport_for_UE4_integration_issues, &MainWindow::SlotUE4Issues},
        {rForm.actionSupport_for_modeling_issues, &MainWindow::SlotUE4ModelingIssues},
    };
    // The signal carries a checked flag that these slots do not take. Qt drops the surplus
    // argument, so one member pointer type serves the whole table.
    for (const auto& rEntry : aSlots)
        connect(rEntry.pAction, &QAction::triggered, this, rEntry.pfnSlot);
    // slotPreferences and CheckForUpdates take an argument of their own, so they are bound through
    // lambdas instead of table rows; connected directly, the signal's checked flag would arrive in
    // its place.
    connect(rForm.actionPreferences, &QAction::triggered, this, [this]() { slotPreferences(0); });
    connect(rForm.actionCheck_for_updates, &QAction::triggered, this, [this]() { CheckForUpdates(false); });
    // The property bar's preferences button opens the Property Bar page.
    if (m_pPropertyBar != nullptr)
    {
        m_pPropertyBar->m_mapActions["Preferences"] = [this] { slotPreferences(2); };
        // The start panel's page buttons open the same pages as the Help menu.
        m_pPropertyBar->m_mapActions["Url:Documentation"] = [this] { Help(); };
        m_pPropertyBar->m_mapActions["Url:VideoTutorials"] = [this] { SlotVideoTutorials(); };
        m_pPropertyBar->m_mapActions["Url:Shop"] = [this] { SlotShopForTrees(); };
        m_pPropertyBar->m_mapActions["Url:Forum"] = [this] { SlotUE4ModelingIssues(); };
        m_pPropertyBar->m_mapActions["New"] = [this] { fileNew(); };
    }

    // The list replaces any shortcuts set earlier, and its first entry is the primary one, which
    // the menu displays.
    rForm.actionRedo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    // The three full-screen entries share one slot, so each carries its own number. UpdateActions
    // compares m_nFullscreenMode with the same 0, 1 and 2 for the check marks, so the two places
    // must change together.
    rForm.actionNormal->setData(0);
    rForm.actionFullscreen_2->setData(1);
    rForm.actionFullscreen_no_bars->setData(2);

    // A missing icon file gives an empty icon.
    const QString strData = QString::fromStdString(m_strAppFolder) + "/../app_data/";
    rForm.actionFollow_us_on_Twitter_2->setIcon(QIcon(strData + "twitter.png"));
    rForm.actionYouTube_channel_2->setIcon(QIcon(strData + "youtube.png"));
    rForm.actionWebSite->setIcon(QIcon(strData + "grovix.png"));
    rForm.actionFacebook_2->setIcon(QIcon(strData + "facebook.png"));

    // Entries that exist but are not offered.
    for (QAction* pAction : {rForm.actionExport_world_building_data, rForm.actionShop_for_tree_models_2,
                             rForm.actionSupport_for_UE4_integration_issues,
                             rForm.actionSupport_for_modeling_issues, rForm.actionCheck_for_updates})
        pAction->setVisible(false);
    rForm.actionCheck_for_updates->setEnabled(false);

    // The growth wizard joins the wind wizard before the separator that follows it.
    if (QAction* pGrowth = findChild<QAction*>("actionGrowth_wizard"))
    {
        // Removing an action from a menu does not delete it, so the same object can be inserted
        // again at its new place.
        rForm.menuTools->removeAction(pGrowth);
        rForm.menuTools->insertAction(rForm.separatorAfterWizards, pGrowth);
    }

    // The first refresh comes after the wiring and the menu changes, so the entries start with
    // states that match the empty or loaded window.
    UpdateActions();
    UpdateRecentFileMenu();
}

// Recomputes the states from scratch, broad rules first and narrower ones after them. The order
// matters: a later setEnabled overrides an earlier one on the same action. Batch mode and a window
// without a form leave everything untouched.
void MainWindow::UpdateActions()
{
    if (m_bBatchMode || !m_pForm)
        return;
    Ui_MainWindow& rForm = *m_pForm;
    QMdiSubWindow* pSubWindow = m_pMdiArea != nullptr ? m_pMdiArea->activeSubWindow() : nullptr;
    // The window the user last worked in still counts while another program has the focus.
    if (pSubWindow == nullptr && m_pMdiArea != nullptr)
        pSubWindow = m_pMdiArea->currentSubWindow();
    // T says that a sub-window exists, W that a tree window is active. The two are found
    // separately, so T can be true while W is null, and each use of W checks it.
    const bool T = pSubWindow != nullptr;
    CTreeWindow* W = GetActiveTreeWindow();
    if (T && W != nullptr)
        pSubWindow->setWindowModified(W->m_bModified);

    // Enabled states.
    for (QAction* pAction :
         {rForm.actionSave, rForm.actionSaveAs, rForm.actionSaveAsWithAssets, rForm.actionClose,
          rForm.actionExport, rForm.actionExport_image, rForm.actionExport_material,
          rForm.actionExport_image_sequence, rForm.actionRender_photo, rForm.actionImport_material_asset,
          rForm.actionImport_mesh_asset, rForm.actionImport_tree_parts})
        pAction->setEnabled(T);
    // Both pointers depend on the registered game formats. With none, the default export action is
    // actionExport itself and ConnectExportActions creates no quick action, hence the null test.
    for (QAction* pAction : {m_pDefaultExportAction, m_pQuickGameExportAction})
        if (pAction != nullptr)
            pAction->setEnabled(T);
    // Besides an open window this needs a file name, so a tree that was never given one leaves the
    // entry disabled.
    rForm.actionSaveIncremental->setEnabled(T && W != nullptr && !W->m_strFileName.empty());

    // Without an active tree these defaults stand, so the entries that depend on geometry or on a
    // selection end up disabled.
    bool bHasGeometry = false;
    int nSelected = 0;
    if (W != nullptr)
    {
        const SModelStatistics& rStatistics = W->m_cTreeModel.m_sModelStatistics;
        // One nonzero count is enough: counts of 0, 0 and 12 give true. If all are zero, the
        // geometry force primitives can still make it true.
        for (int32_t nPrimitives : rStatistics.m_anPrimitives)
            bHasGeometry = bHasGeometry || nPrimitives != 0;
        bHasGeometry = bHasGeometry || rStatistics.m_nGeometryForcePrimitives != 0;
        nSelected = W->m_cTreeModel.GetSelectedObjectCount();
    }
    rForm.actionExport_world_building_data->setEnabled(T && bHasGeometry);
    // This reads back the state given to actionExport above, so it has to follow that loop.
    rForm.actionExportSelected->setEnabled(nSelected > 0 && rForm.actionExport->isEnabled());
    rForm.actionImport_camera_from_FBX->setEnabled(rForm.actionExport->isEnabled());
    // The entries follow the histories of the active tree window, so switching windows can change
    // them without any selection step.
    rForm.actionUndo_selection->setEnabled(W != nullptr && !W->m_vSelectionUndo.empty());
    rForm.actionRedo_selection->setEnabled(W != nullptr && !W->m_vSelectionRedo.empty());
    rForm.actionTree_info->setEnabled(W != nullptr);
    rForm.menuTools->setEnabled(T);
    // The loop gives every entry of the Tools menu the same state, whatever it was before. An
    // entry with a stricter condition must therefore be set after it, as the collection command is
    // next.
    for (QAction* pAction : rForm.menuTools->actions())
        pAction->setEnabled(T);
    if (QAction* pCollection = findChild<QAction*>("actionCreate_collection_from_selection"))
        pCollection->setEnabled(nSelected > 0);
    // Commands whose work this build does not offer stay disabled (see DisabledActionReason).
    for (QAction* pAction : findChildren<QAction*>())
        if (!DisabledActionReason(pAction->objectName()).isEmpty())
            pAction->setEnabled(false);

    UpdateUndoActions();

    // The Window menu's check marks follow what each entry shows.
    if (m_pPropertyBar != nullptr)
    {
        rForm.actionEdit_Tree_Window_properties->setEnabled(T);
        // A dock or action that is null is skipped, so its entry keeps the check mark it had.
        const struct
        {
            QAction* pAction;
            QDockWidget* pDock;
        } aEntries[] = {
            {rForm.actionProperties, m_pPropertyBarDock},
            {rForm.actionGeneration_Editor, rForm.dockGenerationEditor},
            {rForm.actionMaterials_2, m_pMaterialPaneDock},
            {rForm.actionMaterial_sets, m_pMaterialSetPaneDock},
            {rForm.actionMeshes_2, m_pMeshPaneDock},
            {rForm.actionDisplacements, m_pDisplacementPaneDock},
            {rForm.actionMasks, m_pMaskPaneDock},
            {rForm.actionOutput, rForm.dockOutput},
            {rForm.actionTimeline, m_pTimelineDock},
        };
        for (const auto& rEntry : aEntries)
            if (rEntry.pAction != nullptr && rEntry.pDock != nullptr)
                rEntry.pAction->setChecked(IsDockShown(rEntry.pDock));
        // setChecked emits toggled but not triggered, so setting the marks here does not run
        // ToggleFullscreen, which is connected to triggered.
        rForm.actionNormal->setChecked(m_nFullscreenMode == 0);
        rForm.actionFullscreen_2->setChecked(m_nFullscreenMode == 1);
        rForm.actionFullscreen_no_bars->setChecked(m_nFullscreenMode == 2);
    }

    // Tab bars of tabbed docks can be rearranged; each reports a move exactly once.
    for (QTabBar* pTabBar : findChildren<QTabBar*>())
    {
        pTabBar->setElideMode(Qt::ElideNone);
        // The tab bars that Qt makes for tabbed docks are direct children of the main window.
        // Those deeper in the widget tree, such as inside a dock, only get the elide mode.
        if (pTabBar->parent() != this)
            continue;
        pTabBar->setMovable(true);
        // This function runs after many changes, and each connect would add another connection.
        // Without the disconnect, three refreshes would make one tab move call the slot three
        // times.
        disconnect(pTabBar, &QTabBar::tabMoved, this, &MainWindow::SlotRearrangeTab);
        connect(pTabBar, &QTabBar::tabMoved, this, &MainWindow::SlotRearrangeTab);
    }

    // Sub-windows carry the program's icon and the style's icons in their system menus.
    const QString strStyle = QString::fromStdString(m_strAppFolder) + "/../app_data/AppStyle/";
    for (QMdiSubWindow* pWindow : findChildren<QMdiSubWindow*>())
    {
        pWindow->setWindowIcon(windowIcon());
        if (QMenu* pMenu = pWindow->systemMenu())
            for (QAction* pAction : pMenu->actions())
            {
                // text() keeps the ampersand that marks the mnemonic, so the comparisons include
                // it.
                if (pAction->text() == "&Close")
                {
                    pAction->setIcon(QIcon(strStyle + "close-button.png"));
                    // Ctrl+W is File > Close: the sub-window's own close shortcut would make it ambiguous.
                    pAction->setShortcut(QKeySequence());
                }
                else if (pAction->text() == "&Restore")
                    pAction->setIcon(QIcon(strStyle + "float-button.png"));
                else if (pAction->text() == "Mi&nimize")
                    pAction->setIcon(QIcon(strStyle + "minimize.png"));
            }
    }
}

// Returns why a command is held back, looked up by the action's object name. An empty string means
// that it is offered, which is the test UpdateActions makes, so a row added here needs a non-empty
// reason to take effect.
QString MainWindow::DisabledActionReason(const QString& strObjectName)
{
    // Each of these commands opens a dialog or runs a model operation that this build does not have
    // yet; the entry stays in its menu, disabled, so that the menus keep their layout.
    static const char* const s_apEntries[][2] = {
        {nullptr, nullptr}, // the end of the table: none is held back at present
    };
    // A row with a null name is skipped before the comparison. With just that row in the table,
    // every name falls through to the empty string.
    for (const auto& rEntry : s_apEntries)
        if (rEntry[0] != nullptr && strObjectName == rEntry[0])
            return rEntry[1];
    return QString();
}

void MainWindow::UndoSelection()
{
    StepSelection(false);
}

void MainWindow::RedoSelection()
{
    StepSelection(true);
}

// Moves the active tree's selection one step through its history, forward for redo and backward
// for undo.
void MainWindow::StepSelection(bool bForward)
{
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
    {
        // An empty history in the wanted direction ends the call before any redraw or refresh,
        // since nothing has changed.
        if (bForward ? pTreeWindow->m_vSelectionRedo.empty() : pTreeWindow->m_vSelectionUndo.empty())
            return;
        if (bForward)
            pTreeWindow->RedoSelection();
        else
            pTreeWindow->UndoSelection();
        RequestRedraw();
    }
    // Reached after a step and also when no tree window is active. The step moves the histories,
    // so the undo and redo entries are recomputed last.
    SelectionChanged(false);
    UpdateActions();
}

void MainWindow::SlotShowWindowProperties()
{
    ShowWindowProperties();
}

void MainWindow::SlotDrawFlag()
{
    // The flag to switch comes from the action that sent the signal. In a direct call sender() is
    // null, and nothing happens.
    QAction* pAction = qobject_cast<QAction*>(sender());
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pAction == nullptr || pTreeWindow == nullptr)
        return;
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    // The exclusive or flips just the bits in the action's data: flags 5 with data 4 become 1, and
    // the next click gives 5 again. An action without data yields 0 and changes no flag.
    rModel.SetDrawFlags(rModel.m_uiDrawFlags ^ pAction->data().toUInt());
    UpdateActions();
    RequestStatusUpdate();
    RequestRedraw();
}

// This toggle and those below leave the state and any redraw to the tree window; without a current
// one they do nothing.
void MainWindow::SlotToggleAxisIndicator()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->ToggleAxisIndicator();
}

void MainWindow::SlotToggleGrid()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->ToggleGrid();
}

void MainWindow::SlotToggleGroundShadow()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->ToggleGroundShadow();
}

void MainWindow::SlotToggleHeightIndicator()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->ToggleHeightIndicator();
}

void MainWindow::SlotToggleLight()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->ToggleLight();
}

void MainWindow::SlotToggleOverlay()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->ToggleOverlay();
}

void MainWindow::SlotToggleExtras()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->SlotToggleExtras(true);
}

void MainWindow::SlotFanAlways()
{
    SetFanVisibilityFromMenu(0);
}

void MainWindow::SlotFanWhenWindIsOn()
{
    SetFanVisibilityFromMenu(1);
}

void MainWindow::SlotFanNever()
{
    SetFanVisibilityFromMenu(2);
}

// Shared end of the three fan slots, which pass 0 for always, 1 for when the wind is on and 2 for
// never. The value goes into the window's preferences, not into a tree, so it needs no open
// document.
void MainWindow::SetFanVisibilityFromMenu(int nVisibility)
{
    m_sPreferences.m_nFanVisibility = nVisibility;
    RequestRedraw();
    UpdateActions();
}
