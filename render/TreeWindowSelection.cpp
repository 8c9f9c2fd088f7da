// Selection navigation along the generator graph and the node tree, the selection of forces,
// collision objects and scene cameras, and the focus and visibility commands of the tree window.

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "render/TreeWindow.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace
{
// The slot is named by its SLOT() text, so one helper serves different receivers. The value in
// vData stays on the action, and the slot reads it back through sender().
QAction* AddEntry(QMenu* pMenu, const char* szText, QObject* pReceiver, const char* szSlot,
                  const QVariant& vData)
{
    QAction* pAction = pMenu->addAction(szText);
    pAction->setData(vData);
    QObject::connect(pAction, SIGNAL(triggered()), pReceiver, szSlot);
    return pAction;
}

// The object a selection entry carries (its address), or null for "All" (data 0).
void* EntryObject(QObject* pSender)
{
    QAction* pAction = qobject_cast<QAction*>(pSender);
    return pAction != nullptr ? reinterpret_cast<void*>(pAction->data().toULongLong()) : nullptr;
}

// T is the item type of the model's list, and fnObject yields the display object that carries the
// selection flag. An item with no such object is skipped.
template <typename T, typename FnObject>
void SelectFromEntry(QObject* pSender, const std::vector<T*>& vList, FnObject fnObject)
{
    if (qobject_cast<QAction*>(pSender) == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    // Null here means "All", since a call from anything but an action has already returned above.
    void* pChosen = EntryObject(pSender);
    for (T* pItem : vList)
    {
        EyeDisplayObject* pObject = fnObject(pItem);
        if (pObject == nullptr)
            continue;
        // An entry may carry the address of the list item or that of its display object, and the
        // two can differ, so both are compared. The chosen object is toggled, not set, so the
        // result depends on its state after the clearing above.
        if (pChosen == nullptr)
            pObject->SetSelected(true);
        else if (pChosen == static_cast<void*>(pItem) || pChosen == static_cast<void*>(pObject))
            pObject->SetSelected(!pObject->IsSelected());
    }
    // Sent once after the loop, so listeners see the finished selection and not one change per
    // item.
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
}
} // namespace

// Gathers the selected objects below every root into one list and hands it to the model, whose
// answer decides whether the bend gizmos are cleared.
void CTreeWindow::OnSelectionChanged()
{
    std::vector<EyeDisplayObject*> vSelected;
    for (EyeDisplayObject* pObject : m_p3dDisplaySystem->m_vRootObjects)
        pObject->CollectSelected(vSelected);
    // The bend gizmo went with the node it was on.
    if (m_cTreeModel.OnSelectionChanged(vSelected))
        m_p3dDisplaySystem->GetEditTools()->ClearBends();
}

void CTreeWindow::SlotSelection()
{
    QMenu cMenu;
    // The numbers 0 to 5 reach ExtendSelection unchanged through SlotSelectAction, so they must
    // keep matching its modes. The key name after the tab is only menu text; no shortcut is bound
    // here.
    AddEntry(&cMenu, "Parent\tDown", this, SLOT(SlotSelectAction()), 0);
    AddEntry(&cMenu, "Next sibling\tRight", this, SLOT(SlotSelectAction()), 1);
    AddEntry(&cMenu, "Previous sibling\tLeft", this, SLOT(SlotSelectAction()), 2);
    AddEntry(&cMenu, "All siblings", this, SLOT(SlotSelectAction()), 3);
    AddEntry(&cMenu, "Child\tUp", this, SLOT(SlotSelectAction()), 4);
    AddEntry(&cMenu, "All children", this, SLOT(SlotSelectAction()), 5);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::SlotSelectAction()
{
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    // The bend gizmos belong to the selection that goes.
    m_p3dDisplaySystem->GetEditTools()->ClearBends();
    m_cTreeModel.ExtendSelection(pAction->data().toInt());
}

void CTreeWindow::SlotSelectForce()
{
    SelectFromEntry(sender(), m_cTreeModel.m_vForces, [](CForceObject* p) -> EyeDisplayObject* { return p; });
}

void CTreeWindow::SlotSelectCollisionObject()
{
    SelectFromEntry(sender(), m_cTreeModel.m_vCollisionObjects, GetCollisionObjectObject);
}

void CTreeWindow::SlotSelectCamera()
{
    SelectFromEntry(sender(), m_cTreeModel.m_vSceneCameras, GetSceneCameraObject);
}

// These actions have no slots. exec() returns the chosen one, or null when the menu is closed, and
// the chain below compares it with each pointer.
void CTreeWindow::SlotVisibilityMenu()
{
    QMenu cMenu;
    QAction* pHide = cMenu.addAction("Hide/unhide selected\tH");
    QAction* pShowAll = cMenu.addAction("Show all");
    cMenu.addSeparator();
    QAction* pFocus = cMenu.addAction("Focus\tF");
    QAction* pSiblings = cMenu.addAction("Focus siblings\tShift+F");
    QAction* pAncestors = cMenu.addAction("Focus ancestors");
    QAction* pClear = cMenu.addAction("Clear focus\tCtrl+F");
    cMenu.addSeparator();
    QAction* pConceal = cMenu.addAction("Conceal\tC");
    QAction* pExpose = cMenu.addAction("E&xpose\tX");
    QAction* pChosen = cMenu.exec(QCursor::pos());
    if (pChosen == nullptr)
        return;
    if (pChosen == pHide)
        m_cTreeModel.ApplyVisibilityCommand(0);
    else if (pChosen == pShowAll)
        m_cTreeModel.ApplyVisibilityCommand(2);
    else if (pChosen == pFocus)
        SlotComputeFocus();
    else if (pChosen == pSiblings)
        SlotComputeFocusSiblings();
    else if (pChosen == pAncestors)
        SlotComputeFocusAncestors();
    else if (pChosen == pClear)
        SlotEndComputeFocus();
    else if (pChosen == pConceal)
        m_cTreeModel.Conceal();
    else if (pChosen == pExpose)
        m_cTreeModel.Expose();
}

// The command comes from the action's data. Without a sending action it falls back to 0, the code
// the menu above uses for "Hide/unhide selected".
void CTreeWindow::SlotVisibilityAction(bool)
{
    QAction* pAction = qobject_cast<QAction*>(sender());
    m_cTreeModel.ApplyVisibilityCommand(pAction != nullptr ? pAction->data().toInt() : 0);
}

// Works on the node stored as the ray-cast target, not on the selection, and does nothing without
// one. Mode 0 stands for the node itself, 1 for its siblings and 2 for its ancestors.
void CTreeWindow::SelectFocusNode(int32_t nMode)
{
    if (m_cTreeModel.m_pRayCastTarget == nullptr)
        return;
    m_cTreeModel.SetComputeFocus({m_cTreeModel.m_pRayCastTarget}, nMode);
}

void CTreeWindow::SlotComputeFocus()
{
    SelectFocusNode(0);
}

void CTreeWindow::SlotComputeFocusSiblings()
{
    SelectFocusNode(1);
}

void CTreeWindow::SlotComputeFocusAncestors()
{
    SelectFocusNode(2);
}

void CTreeWindow::SlotEndComputeFocus()
{
    m_cTreeModel.RevealAllNodes();
}
