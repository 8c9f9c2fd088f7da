// The generation editor's context menus (generator, empty space, forces, collision objects) and the
// slots their entries run. Menus are built when they open; an entry that names an object carries the
// object's GUID, so a slot finds it again after the menu's event loop (or does nothing when it went).
#include "editors/GenerationEditor.h"

#include "assets/Assets.h"
#include "eye/EyeObject.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/PropertySnapshot.h"
#include "editors/ScrollableToolbox.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "widgets/MiniColorDialog.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QOpenGLWidget>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace
{
// Null without an application, and also when the active display is something other than a tree
// window. Builders and slots both ask again instead of keeping the pointer, because the active
// window can change between them.
CTreeWindow* ActiveMenuTreeWindow()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// Copies the bytes of the GUID into the array, so the action holds no pointer to the object and
// stays usable after the object is deleted.
QByteArray GuidData(const EyeSandboxIcon* pObject)
{
    return QByteArray(reinterpret_cast<const char*>(&pObject->m_guid), int(sizeof(EyeGuid)));
}

// The size is compared before the bytes. An action without data gives an empty array, and the 0 of
// a "Select all" entry becomes a one-character text, so neither is taken for an object.
bool HasGuid(const EyeSandboxIcon* pObject, const QVariant& vData)
{
    const QByteArray a = vData.toByteArray();
    return pObject != nullptr && a.size() == int(sizeof(EyeGuid)) &&
           std::memcmp(a.constData(), &pObject->m_guid, sizeof(EyeGuid)) == 0;
}

// A picture of the data folder, by its path below "app_data".
QIcon DataIcon(const char* szFile)
{
    // The data folder lies beside the application folder, hence the step up. Without an
    // application the path starts from the current folder.
    const std::string strApp = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    return QIcon(QString::fromStdString(strApp) + "/../app_data/" + szFile);
}

// szSlot must come from the SLOT macro; a wrong signature shows up at run time, not when
// compiling. In the texts, the part after a tab is displayed in the shortcut column but does not
// register a shortcut.
QAction* AddAction(QMenu* pMenu, const QString& strText, QObject* pReceiver, const char* szSlot)
{
    QAction* pAction = pMenu->addAction(strText);
    QObject::connect(pAction, SIGNAL(triggered()), pReceiver, szSlot);
    return pAction;
}

// setChecked does not emit triggered(), so setting up the check mark while the menu is built does
// not run the slot.
QAction* AddCheckable(QMenu* pMenu, const QString& strText, QObject* pReceiver, const char* szSlot,
                      bool bChecked)
{
    QAction* pAction = AddAction(pMenu, strText, pReceiver, szSlot);
    pAction->setCheckable(true);
    pAction->setChecked(bChecked);
    return pAction;
}

// Kind 6 is treated apart throughout these menus: BuildForcesMenu leaves it out of its plain list
// and offers it through the "Geometry" submenu.
bool IsGeometryForce(CForceObject* pForce)
{
    return pForce != nullptr && pForce->GetForceType() == 6;
}

// The action that sent the running slot, null when the sender is no action.
QAction* SendingAction(QObject* pSender)
{
    return qobject_cast<QAction*>(pSender);
}
} // namespace

// Runs the menu until it closes; the slot of a chosen entry runs inside this call. A function set
// in m_pfnRunMenu takes the place of the blocking exec at the mouse position.
void CGenerationEditor::RunMenu(QMenu* pMenu)
{
    if (m_pfnRunMenu != nullptr)
        m_pfnRunMenu(pMenu);
    else
        pMenu->exec(QCursor::pos());
}

// ---------------------------------------------------------------------------------------------
// Generator menu

void CGenerationEditor::AddViewBlock(QMenu* pMenu)
{
    AddAction(pMenu, "Zoom all\tA", this, SLOT(SlotZoomAll()));
    AddAction(pMenu, "Layout generators", this, SLOT(SlotArrangeGenerators()));
    QMenu* pStyle = pMenu->addMenu("Style");
    AddCheckable(pStyle, "Standard", this, SLOT(SlotStandard()), !s_bCompact);
    AddCheckable(pStyle, "Compact", this, SLOT(SlotCompact()), s_bCompact);
    QMenu* pOrientation = pMenu->addMenu("Orientation");
    // The three entries share one slot, which tells them apart by the numbers 0, 1 and 2. Portrait
    // and Landscape lose their mark while Automatic is on, so exactly one of the three is checked.
    AddCheckable(pOrientation, "Portrait", this, SLOT(SlotOrganize()), !s_bLandscape && !s_bAutoOrient)
        ->setData(0);
    AddCheckable(pOrientation, "Landscape", this, SLOT(SlotOrganize()), s_bLandscape && !s_bAutoOrient)
        ->setData(1);
    AddCheckable(pOrientation, "Automatic", this, SLOT(SlotOrganize()), s_bAutoOrient)->setData(2);
}

// First gathers what the selection allows, then adds the entries in their fixed order. Most
// unsuitable entries are greyed out, while a few, such as the template submenu, the upgrade and
// the conversions, are left out altogether. bFromDock drops the view block at the end.
void CGenerationEditor::BuildGeneratorMenu(QMenu* pMenu, bool bFromDock)
{
    if (m_pTreeModel == nullptr || pMenu == nullptr)
        return;
    CTreeModel& rModel = *m_pTreeModel;
    // The "any" flags start false and one selected generator is enough to set them. The "all"
    // flags start true and one generator of another kind clears them.
    bool bAnySelected = false, bCanTakeChildren = false, bAnyHandDrawn = false, bAnyCanHandDraw = false;
    bool bAllBatchedLeaf = true, bAllLeafMesh = true;
    bool bPasteValid = false, bPasteIntoAllowed = false;
    // Without a tree window the selection is not scanned, so entries that depend on these flags
    // stay disabled.
    if (ActiveMenuTreeWindow() != nullptr)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            if (!pGenerator->IsSelected())
                continue;
            CNode* pTemplate = pGenerator->GetTemplateNode();
            bAnySelected = true;
            bCanTakeChildren |= pTemplate != nullptr && pTemplate->AcceptsChildGenerators();
            bAnyHandDrawn |= pGenerator->m_bHandDrawn;
            bAnyCanHandDraw |= pTemplate != nullptr && pTemplate->CanBeHandDrawn();
            // A generator without a template has an empty kind, which clears both "all" flags. The
            // two names must match what GetClassName returns; ConvertSelectedGenerators is called
            // with the same strings.
            const std::string strKind = pTemplate != nullptr ? pTemplate->GetClassName() : std::string();
            bAllBatchedLeaf &= strKind == "BatchedLeaf";
            bAllLeafMesh &= strKind == "Leaf Mesh";
        }
        bPasteValid = g_cClipboard.IsValid();
        // "Paste into" needs a target as well as the right content: something selected, and a
        // clipboard that holds one generator.
        bPasteIntoAllowed = bAnySelected && g_bClipboardHasOneGenerator;
    }
    const bool bTreeWindow = ActiveMenuTreeWindow() != nullptr;
    bool bSpine = false, bLeaf = false;
    FindLegacyGenerators(&bSpine, &bLeaf);

    if (bCanTakeChildren)
        BuildTemplateMenu(pMenu->addMenu("Add geometry to selected"), m_strTemplateFolder);
    AddAction(pMenu, "Save selected as template...", this, SLOT(SlotSaveAsTemplate()))
        ->setEnabled(bAnySelected);
    pMenu->addSeparator();
    if (bSpine || bLeaf)
    {
        AddAction(pMenu, "Upgrade legacy generator(s)...", this, SLOT(SlotUpgradeLegacyGenerators()));
        pMenu->addSeparator();
    }
    AddAction(pMenu, "Make geometry force from selected", this, SLOT(SlotAddGeneratorMeshForce()));
    QMenu* pForceActions = pMenu->addMenu("Geometry force actions");
    bool bAnyGeometryForce = false;
    struct SForceSub
    {
        const char* m_szTitle;
        const char* m_szSlot;
    };
    // The three submenus list the same forces and differ in their slot. Each slot is a thin
    // wrapper that passes its own mode to ChangeForceMembership.
    const SForceSub asSubs[3] = {{"Add selected to", SLOT(SlotAddToForce())},
                                 {"Remove selected from", SLOT(SlotRemoveFromForce())},
                                 {"Replace with selected in", SLOT(SlotReplaceInForce())}};
    for (const SForceSub& rSub : asSubs)
    {
        QMenu* pSub = pForceActions->addMenu(rSub.m_szTitle);
        for (size_t i = 0; i < rModel.m_vForces.size(); ++i)
        {
            CForceObject* pForce = rModel.m_vForces[i];
            // Offers just the geometry forces whose source is set to generators, since those have
            // a generator list to change. The null test must come before GetInt.
            if (!IsGeometryForce(pForce) || pForce->m_pSourceProperty == nullptr ||
                pForce->m_pSourceProperty->GetInt() != eForceSourceGenerators)
                continue;
            bAnyGeometryForce = true;
            QAction* pAction =
                AddAction(pSub, QString::fromStdString(pForce->GetName()), this, rSub.m_szSlot);
            pAction->setData(GuidData(pForce));
            if (bTreeWindow)
                CTreeWindow::SetForceActionIcon(pAction, eForceGeometry, 0);
        }
    }
    // When no force qualifies, the three submenus are empty and their parent is greyed out.
    pForceActions->setEnabled(bAnyGeometryForce);
    pMenu->addSeparator();
    QMenu* pHand = pMenu->addMenu("Hand drawing");
    // The two flags are collected separately over the selection, so they may come from two
    // different generators.
    const bool bHandEdits = bAnyHandDrawn && bAnyCanHandDraw;
    AddAction(pHand, "Clear", this, SLOT(SlotClearHandDrawn()))->setEnabled(bHandEdits);
    pHand->addSeparator();
    QAction* pTarget = AddAction(pHand, "Draw into selected\tT", this, SLOT(SlotTarget()));
    pTarget->setEnabled(bHandEdits);
    pTarget->setIcon(DataIcon("Generation ToolBar/target.png"));
    QAction* pLock = AddAction(pHand, "Toggle lock on selected\tL", this, SLOT(SlotToggleLock()));
    pLock->setEnabled(bHandEdits);
    pLock->setIcon(DataIcon("Generation ToolBar/lock.png"));
    pHand->addSeparator();
    AddAction(pHand, "Convert to hand drawn", this, SLOT(SlotConvertToHandDrawn()))
        ->setEnabled(bAnyCanHandDraw);
    pMenu->addSeparator();
    AddAction(pMenu, "Toggle visibility\tH", this, SLOT(SlotToggleVisibility()));
    pMenu->addSeparator();
    AddAction(pMenu, "Clear node edits", this, SLOT(SlotClearNodeEdits()));
    AddAction(pMenu, "Select nodes with edits", this, SLOT(SlotSelectNodesWithEdits()));
    AddAction(pMenu, "Select and reveal hidden nodes", this, SLOT(SlotSelectAndRevealHiddenNodes()));
    pMenu->addSeparator();
    AddAction(pMenu, "Clear freehand edits", this, SLOT(SlotClearFreehandEdits()));
    pMenu->addSeparator();
    AddAction(pMenu, "Randomize selected", this, SLOT(SlotRandomize()));
    QMenu* pVariance = pMenu->addMenu("Variance");
    AddAction(pVariance, "Clear", this, SLOT(SlotClearVariances()));
    pVariance->addSeparator();
    AddAction(pVariance, "All uniform", this, SLOT(SlotUniformVariances()));
    AddAction(pVariance, "All gaussian", this, SLOT(SlotGaussianVariances()));
    AddAction(pVariance, "All cohesive", this, SLOT(SlotCohesiveVariances()));
    AddAction(pVariance, "All blended", this, SLOT(SlotBlendedVariances()));
    pMenu->addSeparator();
    QMenu* pSelect = pMenu->addMenu("Select");
    // These commands start from one generator as the pattern or ancestor, so they are enabled with
    // exactly one selected, not with none or several.
    const bool bOne = CountSelectedGenerators() == 1;
    AddAction(pSelect, "All like selected\tShift+L", this, SLOT(SlotSelectAllLike()))->setEnabled(bOne);
    AddAction(pSelect, "All like selected, same color", this, SLOT(SlotSelectAllLikeSameColor()))
        ->setEnabled(bOne);
    AddAction(pSelect, "All like selected at this level", this, SLOT(SlotSelectAllLikeLevel()))
        ->setEnabled(bOne);
    pSelect->addSeparator();
    AddAction(pSelect, "All descendants\tShift+D", this, SLOT(SlotSelectAllDescendants()))->setEnabled(bOne);
    AddAction(pSelect, "All descendants like selected", this, SLOT(SlotSelectAllLikeDescendants()))
        ->setEnabled(bOne);
    AddAction(pSelect, "All descendants like selected, same color", this,
              SLOT(SlotSelectAllLikeDescendantsSameColor()))
        ->setEnabled(bOne);
    pMenu->addSeparator();
    AddAction(pMenu, "Cut\tCtrl+X", this, SLOT(SlotCut()));
    AddAction(pMenu, "Copy\tCtrl+C", this, SLOT(SlotCopy()));
    AddAction(pMenu, "Paste\tCtrl+V", this, SLOT(SlotPaste()))->setEnabled(bPasteValid);
    AddAction(pMenu, "Paste into\tCtrl+Shift+V", this, SLOT(SlotPasteInto()))->setEnabled(bPasteIntoAllowed);
    // The entry appears when the property clipboard has a source name. Its enabled state comes
    // from the call that the slot makes later, here with bTest set, so menu and slot follow the
    // same rule.
    if (!g_strClipboardSource.empty())
        AddAction(pMenu, "Paste '" + QString::fromStdString(g_strClipboardSource) + "'", this,
                  SLOT(SlotPasteProperties()))
            ->setEnabled(PasteProperties(true));
    AddAction(pMenu, "Duplicate\tCtrl+D", this, SLOT(SlotDuplicate()));
    pMenu->addSeparator();
    AddAction(pMenu, "Rename\tF2", this, SLOT(SlotRename()))->setEnabled(bAnySelected);
    AddAction(pMenu, "Delete\tDel", this, SLOT(SlotDelete()))->setEnabled(bAnySelected);
    QMenu* pColors = pMenu->addMenu("Icon colors");
    AddAction(pColors, "Background...", this, SLOT(SlotSetBackgroundColor()))->setEnabled(bAnySelected);
    AddAction(pColors, "Reset", this, SLOT(SlotResetBackgroundColor()));
    pColors->addSeparator();
    AddAction(pColors, "Foreground...", this, SLOT(SlotSetForegroundColor()))->setEnabled(bAnySelected);
    AddAction(pColors, "Reset", this, SLOT(SlotResetForegroundColor()));
    // With nothing selected both "all" flags keep their starting value true. The extra test on the
    // second entry then keeps the two conversions from appearing together.
    if (bAllBatchedLeaf)
        AddAction(pMenu, "Convert to 'Leaf Mesh'", this, SLOT(SlotConvertToLeafMesh()));
    if (bAllLeafMesh && !bAllBatchedLeaf)
        AddAction(pMenu, "Convert to 'Batched Leaves'", this, SLOT(SlotConvertToBatchedLeaf()));
    if (!bFromDock)
    {
        pMenu->addSeparator();
        AddViewBlock(pMenu);
    }
}

// The dock variant leaves out "Add geometry" and "Randomize"; the view block stays in both, unlike
// in the generator menu.
void CGenerationEditor::BuildEmptySpaceMenu(QMenu* pMenu, bool bFromDock)
{
    if (m_pTreeModel == nullptr || pMenu == nullptr)
        return;
    if (!bFromDock)
    {
        BuildTemplateMenu(pMenu->addMenu("Add geometry"), m_strTemplateFolder);
        pMenu->addSeparator();
    }
    AddViewBlock(pMenu);
    pMenu->addSeparator();
    if (!bFromDock)
        AddAction(pMenu, "Randomize", this, SLOT(SlotRandomize()));
    // Pasting goes through the tree window, so a filled clipboard alone does not enable the entry.
    AddAction(pMenu, "Paste\tCtrl+V", this, SLOT(SlotPaste()))
        ->setEnabled(ActiveMenuTreeWindow() != nullptr && g_cClipboard.IsValid());
    pMenu->addSeparator();
    // Two entries for one flag: exactly one of them is checked, and choosing the other switches
    // over.
    AddCheckable(pMenu, "Show all names", this, SLOT(SlotShowAllNames()), s_bShowAllNames);
    AddCheckable(pMenu, "Show selected names", this, SLOT(SlotShowSelectedNames()), !s_bShowAllNames);
    pMenu->addSeparator();
    const char* const aszTimes[4] = {"No statistics", "Total time", "Average time", "Polygon count"};
    // The position in the list is the mode itself: it is compared with m_eTimesMode for the check
    // mark and handed to SetTimesMode by the slot. Reordering the texts would change the meaning
    // of the saved setting.
    for (int i = 0; i < 4; ++i)
        AddCheckable(pMenu, aszTimes[i], this, SLOT(SlotTimes()), m_eTimesMode == i)->setData(i);
}

// Lists the existing forces with their selection state, then the kinds that can be added. The
// visibility entry appears when there is at least one force to act on.
void CGenerationEditor::BuildForcesMenu(QMenu* pMenu)
{
    if (m_pTreeModel == nullptr || pMenu == nullptr)
        return;
    // The pictures of the force kinds come from the tree window's folder: only with one open.
    const bool bIcons = ActiveMenuTreeWindow() != nullptr;
    const std::vector<CForceObject*>& vForces = m_pTreeModel->m_vForces;
    for (CForceObject* pForce : vForces)
    {
        QAction* pAction = AddCheckable(pMenu, QString::fromStdString(pForce->GetName()), this,
                                        SLOT(SlotSelectForce()), pForce->IsSelected());
        pAction->setData(GuidData(pForce));
        if (bIcons)
            CTreeWindow::SetForceActionIcon(pAction, pForce->GetForceType(), 0);
    }
    if (vForces.size() >= 2)
    {
        pMenu->addSeparator();
        // Carries the number 0 in place of a GUID. ForceOfAction finds no force for it, which sets
        // it apart from the entries of single forces.
        AddAction(pMenu, "Select all", this, SLOT(SlotSelectForce()))->setData(0);
    }
    if (!vForces.empty())
        pMenu->addSeparator();
    QMenu* pAdd = pMenu->addMenu("Add");
    // The loop number is the force kind and goes unchanged to CreateForce. Kind 6 is skipped
    // because the submenu below offers it with a choice of source.
    for (int nType = 0; nType <= 10; ++nType)
    {
        if (nType == 6)
            continue;
        QAction* pAction = AddAction(pAdd, GetForceTypeName(nType), this, SLOT(SlotAddForce()));
        pAction->setData(nType);
        if (bIcons)
            CTreeWindow::SetForceActionIcon(pAction, nType, 0);
    }
    QMenu* pGeometry = pAdd->addMenu("Geometry");
    if (bIcons)
        pGeometry->menuAction()->setIcon(DataIcon("Tree Window ToolBar/force-mesh.png"));
    AddAction(pGeometry, "From selected generators", this, SLOT(SlotAddGeneratorMeshForce()))
        ->setEnabled(CountSelectedGenerators() != 0);
    AddAction(pGeometry, "No specified mesh", this, SLOT(SlotAddMeshForce()))->setData(6);
    if (CAssets* pAssets = m_pTreeModel->GetAssets())
    {
        std::vector<std::pair<std::string, int32_t>> vMeshes;
        pAssets->GetMeshNames(vMeshes);
        if (!vMeshes.empty())
            pGeometry->addSeparator();
        for (size_t i = 0; i < vMeshes.size(); ++i)
            AddAction(pGeometry, QString::fromStdString(vMeshes[i].first), this, SLOT(SlotAddMeshForce()))
                ->setData(int(11 + i));
    }
    if (!vForces.empty())
    {
        pMenu->addSeparator();
        AddAction(pMenu, "Toggle visibility", this, SLOT(SlotToggleForceVisibility()));
    }
}

// Built like the forces menu: the existing objects by GUID, "Select all" from two objects on, then
// "Add". Generating objects is offered at all times, even with an empty list.
void CGenerationEditor::BuildCollisionMenu(QMenu* pMenu)
{
    if (m_pTreeModel == nullptr || pMenu == nullptr)
        return;
    const bool bIcons = ActiveMenuTreeWindow() != nullptr;
    const std::vector<CCollisionObject*>& vObjects = m_pTreeModel->m_vCollisionObjects;
    for (CCollisionObject* pObject : vObjects)
    {
        QAction* pAction = AddCheckable(pMenu, QString::fromStdString(pObject->GetName()), this,
                                        SLOT(SlotSelectCollisionObject()), pObject->IsSelected());
        pAction->setData(GuidData(pObject));
        if (bIcons)
            CTreeWindow::SetCollisionActionIcon(pAction, pObject->IsCapsule());
    }
    if (vObjects.size() >= 2)
    {
        pMenu->addSeparator();
        // As in the forces menu, the number 0 matches no GUID, so CollisionObjectOfAction answers
        // null for it.
        AddAction(pMenu, "Select all", this, SLOT(SlotSelectCollisionObject()))->setData(0);
    }
    if (!vObjects.empty())
        pMenu->addSeparator();
    QMenu* pAdd = pMenu->addMenu("Add");
    QAction* pSphere = AddAction(pAdd, "Sphere", this, SLOT(SlotAddCollisionSphere()));
    QAction* pCapsule = AddAction(pAdd, "Capsule", this, SLOT(SlotAddCollisionCapsule()));
    if (bIcons)
    {
        CTreeWindow::SetCollisionActionIcon(pSphere, false);
        CTreeWindow::SetCollisionActionIcon(pCapsule, true);
    }
    if (!vObjects.empty())
    {
        pMenu->addSeparator();
        AddAction(pMenu, "Toggle visibility", this, SLOT(SlotToggleCollisionObjectVisibility()));
    }
    pMenu->addSeparator();
    AddAction(pMenu, "Generate collision objects...", this, SLOT(SlotGenerateCollisionPrimitives()));
}

// The menu lives on the stack, and its submenus and actions go with it. They must outlast RunMenu,
// because the slots read the data of their sending action while it runs. Without a model the
// builder returns early and the menu stays empty.
void CGenerationEditor::ShowGeneratorMenu(bool bFromDock)
{
    QMenu cMenu;
    BuildGeneratorMenu(&cMenu, bFromDock);
    RunMenu(&cMenu);
}

void CGenerationEditor::ShowEmptySpaceMenu(bool bFromDock)
{
    QMenu cMenu;
    BuildEmptySpaceMenu(&cMenu, bFromDock);
    RunMenu(&cMenu);
}

void CGenerationEditor::ShowForcesMenu()
{
    QMenu cMenu;
    BuildForcesMenu(&cMenu);
    RunMenu(&cMenu);
}

void CGenerationEditor::ShowCollisionMenu()
{
    QMenu cMenu;
    BuildCollisionMenu(&cMenu);
    RunMenu(&cMenu);
}

// ---------------------------------------------------------------------------------------------
// Objects named by menu entries

CForceObject* CGenerationEditor::ForceOfAction(QObject* pSender) const
{
    // Works in a slot started by a menu action. Called in any other way there is no sending action
    // and the answer is null, so callers have to test it.
    QAction* pAction = SendingAction(pSender);
    if (pAction == nullptr || m_pTreeModel == nullptr)
        return nullptr;
    // Compares stored bytes with the forces the model holds now, so a force deleted since the menu
    // was built is not touched.
    for (CForceObject* pForce : m_pTreeModel->m_vForces)
        if (HasGuid(pForce, pAction->data()))
            return pForce;
    return nullptr;
}

CCollisionObject* CGenerationEditor::CollisionObjectOfAction(QObject* pSender) const
{
    QAction* pAction = SendingAction(pSender);
    if (pAction == nullptr || m_pTreeModel == nullptr)
        return nullptr;
    // The same search as for forces, over the current collision objects; null when the object is
    // gone or the action carries no GUID.
    for (CCollisionObject* pObject : m_pTreeModel->m_vCollisionObjects)
        if (HasGuid(pObject, pAction->data()))
            return pObject;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// View and settings slots

void CGenerationEditor::SlotZoomAll()
{
    ZoomAll();
}

void CGenerationEditor::SlotArrangeGenerators()
{
    if (m_pTreeModel == nullptr)
        return;
    // The command may change levels and places in the rows, which the file keeps: when it does, the
    // rows it changes are one undo step. Their state before is put back for a moment to record it.
    std::vector<CGenerator*>& rList = m_pTreeModel->m_vGenerators;
    // A copy, not a reference: ArrangeGenerators reorders the list itself, and the old order is
    // needed below.
    const std::vector<CGenerator*> vListBefore = rList;
    std::map<CGenerator*, std::pair<int32_t, int32_t>> mapBefore;
    for (CGenerator* pGenerator : rList)
        mapBefore[pGenerator] = {pGenerator->GetLevel(), pGenerator->m_nOrderValue};
    ArrangeGenerators();
    std::set<int32_t> setLevels;
    std::map<CGenerator*, std::pair<int32_t, int32_t>> mapAfter;
    for (CGenerator* pGenerator : rList)
    {
        const std::pair<int32_t, int32_t> sNow(pGenerator->GetLevel(), pGenerator->m_nOrderValue);
        mapAfter[pGenerator] = sNow;
        const auto it = mapBefore.find(pGenerator);
        // ArrangeGenerators ends in a layout that renumbers the order values, so comparing level
        // and order together finds both moved and reordered generators.
        if (it == mapBefore.end() || it->second == sNow)
            continue;
        // Both the row left and the row entered belong to the undo step. A generator that goes
        // from level 3 to level 2 adds 2 and 3; one that merely changes its order adds its single
        // level.
        setLevels.insert(it->second.first);
        setLevels.insert(sNow.first);
    }
    // A new order among generators of different rows shows nothing and keeps nothing new.
    if (setLevels.empty())
        return;
    const std::vector<CGenerator*> vListAfter = rList;
    // From here until the list is set again, the model shows its old state, and
    // RecordLevelsForUndo must run within that span. Recorded later, the step would store the new
    // state and undoing it would change nothing.
    rList = vListBefore;
    for (const auto& [pGenerator, sBefore] : mapBefore)
    {
        pGenerator->SetLevel(sBefore.first);
        pGenerator->m_nOrderValue = sBefore.second;
    }
    RecordLevelsForUndo(setLevels, "layout generators");
    rList = vListAfter;
    // Puts the arranged state back with plain setters. The generators that changed level were
    // already invalidated in ArrangeGenerators, so that is not repeated here.
    for (const auto& [pGenerator, sAfter] : mapAfter)
    {
        pGenerator->SetLevel(sAfter.first);
        pGenerator->m_nOrderValue = sAfter.second;
    }
}

void CGenerationEditor::SlotOrganize()
{
    if (QAction* pAction = SendingAction(sender()))
    {
        // Data that is missing or not a number reads as 0 and so selects portrait.
        switch (pAction->data().toInt())
        {
        case 0:
            s_bLandscape = false;
            s_bAutoOrient = false;
            break;
        case 1:
            s_bLandscape = true;
            s_bAutoOrient = false;
            break;
        case 2:
            // Leaves s_bLandscape as it is; UpdateAutoOrientation changes it when window and
            // layout do not fit.
            s_bAutoOrient = true;
            break;
        default:
            break;
        }
        // The layout has to come first, because ZoomAll frames the bounds it computes.
        LayoutGenerators();
        ZoomAll();
    }
    QSettings cSettings;
    cSettings.setValue("preferences/gen_ed_landscape", s_bLandscape);
    cSettings.setValue("preferences/gen_ed_auto_orient", s_bAutoOrient);
}

void CGenerationEditor::SlotShowAllNames()
{
    // The flag, the saved setting and the redraw go together: the flag alone would be lost at the
    // next start, and the view would keep the old names until something else repainted it.
    s_bShowAllNames = true;
    QSettings().setValue("preferences/gen_ed_show_all_names", s_bShowAllNames);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::SlotShowSelectedNames()
{
    s_bShowAllNames = false;
    QSettings().setValue("preferences/gen_ed_show_all_names", s_bShowAllNames);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::SlotStandard()
{
    // The flag must change before the layout, which reads it to choose between LayoutStandard and
    // LayoutCompact. The view is not zoomed here, so the framing stays as the user left it.
    s_bCompact = false;
    LayoutGenerators();
    QSettings().setValue("preferences/gen_ed_compact", s_bCompact);
}

void CGenerationEditor::SlotCompact()
{
    s_bCompact = true;
    LayoutGenerators();
    QSettings().setValue("preferences/gen_ed_compact", s_bCompact);
}

void CGenerationEditor::SlotTimes()
{
    QAction* pAction = SendingAction(sender());
    if (pAction == nullptr)
        return;
    // The mode is set before it is saved, so the setting stores what SetTimesMode left in
    // m_eTimesMode.
    SetTimesMode(pAction->data().toInt());
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
    QSettings().setValue("preferences/gen_ed_times", m_eTimesMode);
}

// ---------------------------------------------------------------------------------------------
// Generator slots

void CGenerationEditor::SlotAddDefault()
{
    // The action's number names the default generator to add; without a sending action nothing
    // happens.
    if (QAction* pAction = SendingAction(sender()))
        AddDefaultGenerator(pAction->data().toInt());
}

void CGenerationEditor::SlotToggleVisibility()
{
    ToggleVisibility();
}

void CGenerationEditor::SlotMoveUp()
{
    // The layout pass afterwards reads the levels and the list again, so the icons follow the move
    // and the order values are renumbered.
    MoveSelectedUp();
    LayoutGenerators();
}

void CGenerationEditor::SlotMoveDown()
{
    MoveSelectedDown();
    LayoutGenerators();
}

void CGenerationEditor::SlotMoveLeft()
{
    MoveSelectedLeft();
}

void CGenerationEditor::SlotMoveRight()
{
    MoveSelectedRight();
}

void CGenerationEditor::SlotRename()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RenameSelected();
}

void CGenerationEditor::SlotCut()
{
    CTreeWindow* pWindow = ActiveMenuTreeWindow();
    // Nothing is deleted without a tree window, since the copy could not be made and the selection
    // would be lost.
    if (pWindow == nullptr || m_pTreeModel == nullptr)
        return;
    // The cut copy deletes the selected scene objects itself; the delete then takes the generators
    // and links only.
    pWindow->CopySelection(nullptr, true);
    DeleteSelected(false);
}

void CGenerationEditor::SlotCopy()
{
    if (CTreeWindow* pWindow = ActiveMenuTreeWindow())
        pWindow->CopySelection(nullptr, false);
}

void CGenerationEditor::SlotPaste()
{
    if (CTreeWindow* pWindow = ActiveMenuTreeWindow())
    {
        pWindow->Paste(nullptr);
        // Pasting changes the links, so the descendant state is refreshed, and the layout then
        // gives the new icons their places.
        UpdateHasDescendants();
        LayoutGenerators();
    }
}

void CGenerationEditor::SlotPasteInto()
{
    if (CTreeWindow* pWindow = ActiveMenuTreeWindow())
    {
        pWindow->PasteInto();
        UpdateHasDescendants();
        LayoutGenerators();
    }
}

void CGenerationEditor::SlotDuplicate()
{
    DuplicateSelected();
}

void CGenerationEditor::SlotDelete()
{
    DeleteSelected();
}

void CGenerationEditor::SlotTarget()
{
    if (m_pTreeModel != nullptr)
        m_pTreeModel->ToggleHandDrawnTarget();
}

void CGenerationEditor::SlotToggleLock()
{
    if (m_pTreeModel == nullptr)
        return;
    m_pTreeModel->ToggleGeneratorLock();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::SlotConvertToHandDrawn()
{
    if (m_pTreeModel == nullptr)
        return;
    // The selection is collected into its own list first, so the loop does not depend on the
    // model's generator list while generators change.
    std::vector<CGenerator*> vSelected;
    m_pTreeModel->GetSelectedGenerators(vSelected);
    for (CGenerator* pGenerator : vSelected)
        m_pTreeModel->ToggleHandDrawn(pGenerator);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CGenerationEditor::SlotClearHandDrawn()
{
    if (m_pTreeModel == nullptr)
        return;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (!pGenerator->IsSelected() || !pGenerator->m_bHandDrawn)
            continue;
        // The undo state is recorded before the nodes are deleted, otherwise the step would hold
        // the generator already emptied. Each cleared generator gets its own call.
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pGenerator, "clear hand drawn", false);
        pGenerator->DeleteAllNodes();
        // Child generators are placed on the nodes just deleted, so their placements have to be
        // worked out again.
        pGenerator->InvalidateChildPlacements();
    }
    // Asked for once after the loop, so that clearing several generators leads to one compute
    // request.
    m_pTreeModel->SetNeedsCompute();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CGenerationEditor::SlotClearNodeEdits()
{
    if (m_pTreeModel == nullptr)
        return;
    m_pTreeModel->ClearNodeEdits();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CGenerationEditor::SlotClearFreehandEdits()
{
    if (m_pTreeModel != nullptr)
        m_pTreeModel->ClearFreehandEdits();
}

void CGenerationEditor::SlotRandomize()
{
    Randomize();
}

void CGenerationEditor::SlotClearVariances()
{
    // The five variance slots differ in the command number alone: 0 clears, 1 is uniform, 2
    // gaussian, 3 cohesive and 4 blended.
    ApplyVarianceCommand(0);
}

void CGenerationEditor::SlotUniformVariances()
{
    ApplyVarianceCommand(1);
}

void CGenerationEditor::SlotGaussianVariances()
{
    ApplyVarianceCommand(2);
}

void CGenerationEditor::SlotCohesiveVariances()
{
    ApplyVarianceCommand(3);
}

void CGenerationEditor::SlotBlendedVariances()
{
    ApplyVarianceCommand(4);
}

void CGenerationEditor::SlotConvertToLeafMesh()
{
    // Takes the class name that BuildGeneratorMenu compares with, not the text on the menu. For
    // the opposite conversion the two differ: "BatchedLeaf" here, 'Batched Leaves' in the entry.
    ConvertSelectedGenerators("Leaf Mesh");
}

void CGenerationEditor::SlotConvertToBatchedLeaf()
{
    ConvertSelectedGenerators("BatchedLeaf");
}

// ---------------------------------------------------------------------------------------------
// Icon colours

bool CGenerationEditor::IconColorRecordsUndo() const
{
    // False while a colour step is open and the picker is still on screen, so the colours tried in
    // between join the first undo step. The visibility test is needed because closing the picker
    // does not reset the flag here.
    return !(m_bIconColorStepOpen && m_pColorDialog != nullptr && m_pColorDialog->isVisible());
}

void CGenerationEditor::PickIconColor(bool bForeground)
{
    if (m_pTreeModel == nullptr)
        return;
    float afStart[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The picker starts from the generator under the mouse, or from white when there is none, even
    // if several generators are selected.
    if (m_pHoverGenerator != nullptr)
    {
        if (bForeground)
            m_pHoverGenerator->GetForegroundIconColor(afStart);
        else
            m_pHoverGenerator->GetBackgroundIconColor(afStart);
    }
    // The components are expected in the range 0 to 1 and the fraction is cut off: 0.5 gives 127.
    // The alpha is set to full, whatever the generator returned.
    const QColor cStart(int(afStart[0] * 255.0f), int(afStart[1] * 255.0f), int(afStart[2] * 255.0f), 255);
    // The start colour opens the step; every colour picked until the picker closes joins it.
    m_bIconColorStepOpen = false;
    if (bForeground)
        ForegroundColorChanged(cStart);
    else
        BackgroundColorChanged(cStart);
    // Batch mode ends here with the start colour applied, so no window waits for input.
    if (g_pSysApp != nullptr && g_pSysApp->IsBatchMode())
        return;
    // Created on first use and kept, so both colour commands share one picker.
    if (m_pColorDialog == nullptr)
        m_pColorDialog = new CMiniColorDialog(m_pWidget);
    // Set after the start colour was applied. Set earlier, with the picker still open from a
    // previous command, it would make the start colour join the old undo step.
    m_bIconColorStepOpen = true;
    m_pColorDialog->PopUp(bForeground ? "Foreground Color" : "Background Color", cStart, this,
                          bForeground ? SLOT(ForegroundColorChanged(QColor)) : SLOT(BackgroundColorChanged(QColor)),
                          QCursor::pos());
}

void CGenerationEditor::SlotSetForegroundColor()
{
    PickIconColor(true);
}

void CGenerationEditor::SlotSetBackgroundColor()
{
    PickIconColor(false);
}

void CGenerationEditor::SlotResetForegroundColor()
{
    ResetIconColors(true);
}

void CGenerationEditor::SlotResetBackgroundColor()
{
    ResetIconColors(false);
}

// ---------------------------------------------------------------------------------------------
// Forces and collision objects

void CGenerationEditor::SlotAddForce()
{
    QAction* pAction = SendingAction(sender());
    CTreeWindow* pWindow = ActiveMenuTreeWindow();
    // The kind comes from the action and the creation from the window, so both are needed. Neither
    // a direct call nor a lost tree window creates anything.
    if (pAction == nullptr || pWindow == nullptr)
        return;
    pWindow->CreateForce(pAction->data().toInt());
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CGenerationEditor::SlotAddMeshForce()
{
    // A plain call keeps sender() pointing at the same action, so the mesh numbers from 11 up pass
    // through the same path as the force kinds.
    SlotAddForce();
}

void CGenerationEditor::SlotAddGeneratorMeshForce()
{
    CTreeWindow* pWindow = ActiveMenuTreeWindow();
    // A null answer means no force was made, and then neither the update nor the renaming may
    // follow. Renaming waits for the user, so batch mode skips it.
    if (pWindow == nullptr || pWindow->CreateForceFromGenerators(true) == nullptr || g_pSysApp == nullptr)
        return;
    g_pSysApp->RequestUpdate(1);
    if (!g_pSysApp->IsBatchMode())
        g_pSysApp->RenameSelected();
}

// Mode 0 adds the selection, 1 removes it and any other value replaces the members with it. With
// members A and B and a selection of B and C, the results are A, B, C for mode 0, A for mode 1,
// and B, C for mode 2.
void CGenerationEditor::ChangeForceMembership(int nMode)
{
    CForceObject* pForce = ForceOfAction(sender());
    if (pForce == nullptr || m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*> vSelected;
    m_pTreeModel->GetSelectedGenerators(vSelected);
    std::vector<CGenerator*> vMembers;
    pForce->ResolveGeneratorSet(vMembers);
    if (nMode == 0)
    {
        // Members already present are skipped, so adding twice leaves no duplicates, and the old
        // members keep their order.
        for (CGenerator* pGenerator : vSelected)
            if (std::find(vMembers.begin(), vMembers.end(), pGenerator) == vMembers.end())
                vMembers.push_back(pGenerator);
    }
    else if (nMode == 1)
    {
        vMembers.erase(
            std::remove_if(vMembers.begin(), vMembers.end(),
                           [&](CGenerator* p)
                           { return std::find(vSelected.begin(), vSelected.end(), p) != vSelected.end(); }),
            vMembers.end());
    }
    else
    {
        // An empty selection leaves the force with an empty list.
        vMembers = vSelected;
    }
    // Must come before SetGenerators, so that the undo step holds the old members.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pForce, "force generators", false);
    pForce->SetGenerators(vMembers);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CGenerationEditor::SlotAddToForce()
{
    ChangeForceMembership(0);
}

void CGenerationEditor::SlotRemoveFromForce()
{
    ChangeForceMembership(1);
}

void CGenerationEditor::SlotReplaceInForce()
{
    ChangeForceMembership(2);
}

void CGenerationEditor::SlotToggleForceVisibility()
{
    if (m_pTreeModel == nullptr)
        return;
    m_pTreeModel->ToggleForceVisibility();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

bool CGenerationEditor::PasteProperties(bool bTest)
{
    // The model owns the paste rules; the editor pastes with no title and no row.
    if (m_pTreeModel == nullptr || g_vecPropertyClipboard.empty())
        return false;
    const bool bPasted = m_pTreeModel->PasteProperties(std::string(), nullptr, bTest);
    // A test call reports whether the paste would work and leaves the display alone; an update
    // follows just after a real paste that succeeded.
    if (bPasted && !bTest && g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
    return bPasted;
}

void CGenerationEditor::SlotPasteProperties()
{
    PasteProperties(false);
}

void CGenerationEditor::SlotToggleMeshForceVisibility()
{
    if (m_pTreeModel == nullptr)
        return;
    m_pTreeModel->ToggleMeshForceVisibility();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::SlotToggleCollisionObjectVisibility()
{
    if (m_pTreeModel == nullptr)
        return;
    // One visible object is enough to hide them all; they are shown when all are hidden. With
    // three objects of which one is hidden, the first call hides all three and the second shows
    // them. The selection plays no part.
    bool bAnyShown = false;
    for (CCollisionObject* pObject : m_pTreeModel->m_vCollisionObjects)
        bAnyShown |= !pObject->IsHidden();
    // A second loop is needed because the common target state is known after all objects were
    // looked at. Each object's state is recorded before it changes, even if its visibility stays
    // the same.
    for (CCollisionObject* pObject : m_pTreeModel->m_vCollisionObjects)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pObject, "toggle visibility", false);
        pObject->SetHidden(bAnyShown);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CGenerationEditor::SlotGenerateCollisionPrimitives()
{
    // Without a tree window the command does nothing; the menu entry itself is not disabled in
    // that case.
    if (CTreeWindow* pWindow = ActiveMenuTreeWindow())
        pWindow->GenerateCollisionObjects();
}

void CGenerationEditor::SlotAddCollisionSphere()
{
    // The tree window's own command: named, shown in its view, one undo step.
    if (CTreeWindow* pWindow = ActiveMenuTreeWindow())
        pWindow->SlotAddCollisionSphere();
}

void CGenerationEditor::SlotAddCollisionCapsule()
{
    // Goes through the tree window like the sphere command, so both kinds are created in the same
    // way from either menu.
    if (CTreeWindow* pWindow = ActiveMenuTreeWindow())
        pWindow->SlotAddCollisionCapsule();
}
