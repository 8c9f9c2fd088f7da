// The tree window's wind menu: switching the wind and its gusting, the wind wizard, the condition
// presets, copy and paste of the wind settings, and when the fan is drawn.

#include "render/TreeWindow.h"

#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"
#include "scene/Fan.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace
{
// Each entry carries its choice number as the action's data and all of them share one slot, which
// reads the number back. A number passed here therefore needs a matching case in
// ApplyWindMenuChoice, and must not be used by two entries.
QAction* AddWindEntry(QMenu* pMenu, CTreeWindow* pWindow, const QString& strText, int nData)
{
    QAction* pAction = pMenu->addAction(strText);
    pAction->setData(nData);
    QObject::connect(pAction, &QAction::triggered, pWindow, &CTreeWindow::SlotWindMenuResult);
    return pAction;
}
} // namespace

// The position in the text list is the fan visibility value, offset by 3 to form the choice.
// "Never" has i = 2, so it carries 5, and ApplyWindMenuChoice turns that back into visibility 2.
// Reordering the texts would change what they set.
void CTreeWindow::AddFanEntries(QMenu* pMenu)
{
    const int nVisibility = g_pSysApp != nullptr ? g_pSysApp->GetFanVisibility() : 0;
    const char* const c_aszTexts[] = {"Always", "When wind is on", "Never"};
    for (int i = 0; i < 3; ++i)
    {
        QAction* pAction = AddWindEntry(pMenu, this, c_aszTexts[i], 3 + i);
        pAction->setCheckable(true);
        pAction->setChecked(nVisibility == i);
    }
}

void CTreeWindow::BuildWindMenu(QMenu* pMenu)
{
    CFan* pFan = m_cTreeModel.m_pFan;
    const bool bSelection = m_cTreeModel.m_nSelectedGenerators > 0 || m_cTreeModel.m_nSelectedNodes > 0;
    const bool bWindActive = m_cTreeModel.IsFanWindActive();

    AddWindEntry(pMenu, this, "Edit wind properties...", 1);
    AddWindEntry(pMenu, this, "Edit selected object's wind properties", 2)->setEnabled(bSelection);
    pMenu->addSeparator();
    // Qt shows the text after the tab in the menu's shortcut column. It does not bind a key, and
    // this 8 has nothing to do with choice 8, which is Paste.
    QAction* pEnabled = AddWindEntry(pMenu, this, "Enabled\t8", 0);
    pEnabled->setCheckable(true);
    pEnabled->setChecked(bWindActive);

    const int nWindMode = CTreeModel::GetWindMode(&m_cTreeModel);
    if (nWindMode != c_nWindModeLumberyard)
    {
        QAction* pGusting = AddWindEntry(pMenu, this, "Gusting", 6);
        pGusting->setCheckable(true);
        // Gusting can only be switched while the wind is active, though its check mark still shows
        // the fan's setting.
        pGusting->setEnabled(bWindActive);
        pGusting->setChecked(pFan != nullptr && pFan->IsGustingEnabled());
        pMenu->addSeparator();
        AddWindEntry(pMenu, this, "Wind wizard...", 9);
        if (nWindMode == c_nWindModeSdk)
            AddWindEntry(pMenu, this, "Set automatic wind weights", 10);
        QMenu* pConditions = pMenu->addMenu("Set conditions");
        const char* const c_aszConditions[] = {"Breezy", "Calm, occasional gusts", "Calm, occasional breezes",
                                               "Calm", "Stormy"};
        // Presets start at 100 to stay clear of the single choices, so "Stormy" carries 104 and
        // reaches the fan as preset 4.
        for (int i = 0; i < 5; ++i)
            AddWindEntry(pConditions, this, c_aszConditions[i], 100 + i);
        pMenu->addSeparator();
        AddWindEntry(pMenu, this, "Copy", 7);
        AddWindEntry(pMenu, this, "Paste", 8)->setEnabled(CFan::CanPasteWindSettings());
    }
    pMenu->addSeparator();
    AddFanEntries(pMenu->addMenu("Show fan"));
}

void CTreeWindow::SlotNewWindMenu()
{
    QMenu cMenu;
    BuildWindMenu(&cMenu);
    // exec blocks until the menu closes, so the menu and its actions still exist on the stack when
    // the triggered entry reaches SlotWindMenuResult.
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::SlotWindMenuResult()
{
    // sender() is only set while a signal is being delivered. A direct call yields null and does
    // nothing.
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction != nullptr)
        ApplyWindMenuChoice(pAction->data().toInt());
}

void CTreeWindow::ApplyWindMenuChoice(int nChoice)
{
    CFan* pFan = m_cTreeModel.m_pFan;
    switch (nChoice)
    {
    case 0:
        if (pFan != nullptr)
            pFan->ToggleEnabled();
        break;
    case 1:
        // Everything is deselected before the fan is selected, and the change is reported last,
        // once the new selection and the filter are both in place.
        if (g_pSysApp != nullptr)
            g_pSysApp->SetAllSelected(false);
        if (pFan != nullptr)
            pFan->SetSelected(true);
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->SetPropertyBarFilter("");
            g_pSysApp->SelectionChanged(false);
        }
        break;
    case 2:
        // Unlike choice 1, this keeps the current selection and only narrows the property bar.
        if (g_pSysApp != nullptr)
            g_pSysApp->SetPropertyBarFilter("Wind");
        break;
    case 3:
    case 4:
    case 5:
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->SetFanVisibility(nChoice - 3);
            g_pSysApp->RequestRedraw();
        }
        break;
    case 6:
        if (pFan != nullptr)
            pFan->ToggleGusting();
        break;
    case 7:
        if (pFan != nullptr)
            pFan->CopyWindSettings();
        break;
    case 8:
        if (pFan != nullptr)
            pFan->PasteWindSettings();
        break;
    case 9:
        if (pFan != nullptr)
            pFan->RunWindWizard();
        break;
    case 10:
        // This choice works on the tree model alone, so it needs no fan.
        m_cTreeModel.UpdateLevelScaleCurves(0, nullptr);
        break;
    default:
        // Only 100 to 104 are presets; any other unknown number is ignored.
        if (nChoice >= 100 && nChoice <= 104 && pFan != nullptr)
            pFan->ApplyWindPreset(nChoice - 100);
        break;
    }
}
