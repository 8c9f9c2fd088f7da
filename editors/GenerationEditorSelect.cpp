// The generation editor's selection commands: generators like the selected one (by kind, level,
// icon colours, among descendants), descendants, nodes with edits or hidden nodes, and the forces and
// collision objects picked from their menus.
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "scene/CollisionObject.h"

#include <QAction>
#include <QVariant>

#include <cstring>

namespace
{
// Changes selection flags on the tree's generators, nodes, forces and collision objects in answer
// to menu commands. The generator commands add to what is selected, while the node and force
// commands clear the selection first, so whatever they need from it is gathered before the clear.
// Without a tree the commands do nothing. The application object may be absent; the flags are then
// still set, but nobody is notified.
bool SameColors(CGenerator* a, const float* afBack, const float* afFore)
{
    float afB[4], afF[4];
    a->GetBackgroundIconColor(afB);
    a->GetForegroundIconColor(afF);
    // Compares raw bytes, so the match is exact, with no tolerance: 0.5 and 0.5000001 differ. The
    // sizes come from the local arrays (16 bytes each), as sizeof on the parameters would give a
    // pointer's size.
    return std::memcmp(afB, afBack, sizeof(afB)) == 0 && std::memcmp(afF, afFore, sizeof(afF)) == 0;
}
} // namespace

void CGenerationEditor::SelectLike(bool bLevel, bool bColor, bool bDescendants)
{
    if (m_pTreeModel == nullptr)
        return;
    // Each selected generator overwrites the reference values, so the last one in tree order
    // decides: with A at level 1 and then B at level 2 selected, B is matched. Descendants are
    // requested for each selected generator.
    std::string strReference;
    int32_t nLevel = 0;
    float afBack[4] = {}, afFore[4] = {};
    std::vector<CGenerator*> vDescendants;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        strReference = pGenerator->GetDetailedTypeName();
        nLevel = pGenerator->GetLevel();
        pGenerator->GetBackgroundIconColor(afBack);
        pGenerator->GetForegroundIconColor(afFore);
        if (bDescendants)
            m_pTreeModel->GetDescendants(pGenerator, vDescendants);
    }
    // An empty name means that no selected generator supplied a reference, so nothing is matched,
    // though the application is still notified below.
    if (!strReference.empty())
    {
        const std::vector<CGenerator*> vCandidates =
            bDescendants ? vDescendants : m_pTreeModel->m_vGenerators;
        for (CGenerator* pGenerator : vCandidates)
        {
            if (pGenerator->GetDetailedTypeName() != strReference)
                continue;
            if (bLevel && pGenerator->GetLevel() != nLevel)
                continue;
            if (bColor && !SameColors(pGenerator, afBack, afFore))
                continue;
            // Flags are only ever switched on here, so selected generators of another type stay
            // selected.
            pGenerator->SetSelected(true);
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
}

// This slot and the next four differ only in the flags passed, in the order level, colour,
// descendants.
void CGenerationEditor::SlotSelectAllLike()
{
    SelectLike(false, false, false);
}

void CGenerationEditor::SlotSelectAllLikeLevel()
{
    SelectLike(true, false, false);
}

void CGenerationEditor::SlotSelectAllLikeSameColor()
{
    SelectLike(false, true, false);
}

void CGenerationEditor::SlotSelectAllLikeDescendants()
{
    SelectLike(false, false, true);
}

void CGenerationEditor::SlotSelectAllLikeDescendantsSameColor()
{
    SelectLike(false, true, true);
}

void CGenerationEditor::SlotSelectAllDescendants()
{
    if (m_pTreeModel == nullptr)
        return;
    // Collected in full before any flag changes, so the IsSelected test sees the user's own
    // selection and not generators added by this command.
    std::vector<CGenerator*> vDescendants;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        if (pGenerator->IsSelected())
            m_pTreeModel->GetDescendants(pGenerator, vDescendants);
    for (CGenerator* pGenerator : vDescendants)
        pGenerator->SetSelected(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
}

void CGenerationEditor::SlotSelectNodesWithEdits()
{
    if (m_pTreeModel == nullptr)
        return;
    // Gathered before SetAllSelected(false) wipes the flags that this test reads. Root generators
    // are left out.
    std::vector<CGenerator*> vList;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        if (pGenerator->IsSelected() && !pGenerator->IsRootGenerator())
            vList.push_back(pGenerator);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->SetAllSelected(false);
        g_pSysApp->EnterNodeEditMode();
    }
    // Writes the flag both ways: a node with edits is selected, and one without is deselected even
    // if the clear above did not run.
    for (CGenerator* pGenerator : vList)
        for (CNode* pNode : pGenerator->GetNodes())
            if (pNode != nullptr)
                pNode->SetSelected(pNode->HasNodeEdits());
}

void CGenerationEditor::SlotSelectAndRevealHiddenNodes()
{
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*> vList;
    m_pTreeModel->GetSelectedGenerators(vList);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->SetAllSelected(false);
        g_pSysApp->EnterNodeEditMode();
    }
    for (CGenerator* pGenerator : vList)
        for (CNode* pNode : pGenerator->GetNodes())
            if (pNode != nullptr && pNode->IsHiddenOrIsolated())
            {
                // Shown again is a visibility change like any other: one undo step hides them again.
                if (g_pSysApp != nullptr)
                    g_pSysApp->AddUndo(pNode, "reveal hidden nodes", false);
                // Comes after AddUndo, so the undo record is made while the node is still hidden.
                pNode->SetHidden(false);
                pNode->SetSelected(true);
            }
    m_pTreeModel->SetNeedsCompute();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CGenerationEditor::SlotSelectForce()
{
    // sender() is set only while a signal is being delivered, so a direct call ends here without
    // touching the selection.
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr || m_pTreeModel == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    const QVariant vData = pAction->data();
    // The data's type picks the case: a byte array stands for one force, anything else for a
    // group. The number 1 means the forces of type 6; another number, or no data, means the rest.
    if (vData.type() != QVariant::ByteArray)
    {
        // "Select all": the forces that are not geometry forces.
        const bool bGeometry = vData.toUInt() == 1;
        for (CForceObject* pForce : m_pTreeModel->m_vForces)
            if ((pForce->GetForceType() == 6) == bGeometry)
                pForce->SetSelected(true);
    }
    else if (CForceObject* pForce = ForceOfAction(pAction))
    {
        pForce->SetSelected(true);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
}

void CGenerationEditor::SlotSelectCollisionObject()
{
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr || m_pTreeModel == nullptr)
        return;
    if (pAction->data().type() != QVariant::ByteArray)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->SetAllSelected(false);
        for (CCollisionObject* pObject : m_pTreeModel->m_vCollisionObjects)
            pObject->SetSelected(true);
    }
    else if (CCollisionObject* pObject = CollisionObjectOfAction(pAction))
    {
        // Read before the clear, which would lose it. Picking an object that is already selected
        // therefore leaves it deselected, and picking another leaves that one selected. An object
        // that cannot be resolved leaves the selection as it was.
        const bool bWasSelected = pObject->IsSelected();
        if (g_pSysApp != nullptr)
            g_pSysApp->SetAllSelected(false);
        pObject->SetSelected(!bWasSelected);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
}
