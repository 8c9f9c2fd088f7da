// What of a model is shown and what is computed: conceal and expose by generator level, isolation,
// the compute focus, the visibility commands of the viewport and the generation editor, the global
// invalidation entry points, the dirty-object set, the leaf-collision switch and the bookkeeping at
// the end of every compute pass.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <algorithm>
#include <climits>

namespace
{
// An object is shown when neither its hidden flag nor its isolation flag is set.
bool IsShown(EyeNode* pObject)
{
    return !pObject->IsHiddenOrIsolated();
}
} // namespace

// Conceal and expose -------------------------------------------------------------------------------

void CTreeModel::Conceal()
{
    // The limit is the deepest level among the selected generators, with INT_MIN standing for no
    // selection. In that case the limit becomes 1, so levels up to 1 are never concealed without a
    // selection.
    int32_t nLimit = INT_MIN;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsSelected())
            nLimit = std::max(nLimit, pGenerator->GetLevel());
    }
    if (nLimit == INT_MIN)
        nLimit = 1;

    // Each call hides one level, the deepest still shown below the limit. With levels 1 to 4 shown
    // and a generator selected at level 2, the first call hides level 4, the second level 3, and a
    // third finds nothing to hide.
    int32_t nDeepest = INT_MIN;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->GetLevel() > nLimit && IsShown(pGenerator))
            nDeepest = std::max(nDeepest, pGenerator->GetLevel());
    }
    if (nDeepest != INT_MIN)
    {
        // The level is known only after all generators have been looked at, hence a second pass.
        // nDeepest stays fixed while generators are being hidden.
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (pGenerator->GetLevel() == nDeepest && IsShown(pGenerator))
            {
                // Like every visibility toggle, one undo step brings the level back.
                if (g_pSysApp != nullptr)
                    g_pSysApp->AddUndo(pGenerator, "toggle visibility", false);
                pGenerator->SetHidden(true);
            }
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CTreeModel::Expose()
{
    int32_t nFrom = INT_MIN;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsSelected())
            nFrom = std::max(nFrom, pGenerator->GetLevel());
    }
    // Without a selection the search starts from the deepest level still shown. If nothing is
    // shown either, there is no starting level and the call ends without a change.
    if (nFrom == INT_MIN)
    {
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (IsShown(pGenerator))
                nFrom = std::max(nFrom, pGenerator->GetLevel());
        }
    }
    if (nFrom == INT_MIN)
        return;

    int32_t nShallowest = INT_MAX;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        // The starting level itself is included, so hidden generators beside or among the selected
        // ones come back before deeper ones. With levels 0 to 2 shown, 3 and 4 hidden and no
        // selection, nFrom is 2 and level 3 is shown; the next call shows level 4.
        if (!IsShown(pGenerator) && pGenerator->GetLevel() >= nFrom)
            nShallowest = std::min(nShallowest, pGenerator->GetLevel());
    }
    if (nShallowest != INT_MAX)
    {
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (!IsShown(pGenerator) && pGenerator->GetLevel() == nShallowest)
            {
                if (g_pSysApp != nullptr)
                    g_pSysApp->AddUndo(pGenerator, "toggle visibility", false);
                pGenerator->SetHidden(false);
                // Unlike hiding in Conceal, showing a generator again asks for its placement to be
                // invalidated and for a new compute pass.
                pGenerator->InvalidatePlacement();
                m_bNeedsCompute = true;
            }
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

// Isolation --------------------------------------------------------------------------------------

void CTreeModel::GatherIsolationObjects(bool bGenerators, std::vector<EyeDisplayObject*>& vObjects)
{
    // Objects are added to what vObjects already holds; ToggleIsolateSelection depends on this
    // when it gathers the objects of both edit modes into one list.
    if (bGenerators)
        vObjects.insert(vObjects.end(), m_vGenerators.begin(), m_vGenerators.end());
    else if (CNode* pRoot = m_pRootNode)
        pRoot->CollectDescendants(vObjects, false);
}

// Isolates when something is selected and something unselected is still shown, and clears the
// isolation otherwise. Calling it twice with the same selection therefore switches isolation on
// and off: after the first call no unselected object is shown, so the second call clears.
void CTreeModel::ToggleIsolateSelection()
{
    m_bIsolationActive = false;
    const bool bGeneratorMode = g_pSysApp == nullptr || g_pSysApp->GetEditMode() < 1;
    std::vector<EyeDisplayObject*> vObjects;
    GatherIsolationObjects(bGeneratorMode, vObjects);
    // Forces belong to neither edit mode's list, so they are added in both.
    vObjects.insert(vObjects.end(), m_vForces.begin(), m_vForces.end());

    const bool bAnySelected =
        std::any_of(vObjects.begin(), vObjects.end(), [](EyeDisplayObject* p) { return p->IsSelected(); });
    const bool bAnyOtherShown = std::any_of(
        vObjects.begin(), vObjects.end(), [](EyeDisplayObject* p) { return !p->IsSelected() && IsShown(p); });
    if (bAnySelected && bAnyOtherShown)
    {
        for (EyeDisplayObject* pObject : vObjects)
        {
            // Selected objects lose the isolation flag as the others gain it, so a new selection
            // can be isolated without clearing the former isolation first. The ordinary hidden
            // flag is not touched.
            const bool bIsolate = !pObject->IsSelected();
            pObject->SetIsolateHidden(bIsolate);
            if (bIsolate)
                m_bIsolationActive = true;
        }
        m_bInvalidateRendering = true;
        return;
    }

    // Clearing: the objects of the other edit mode lose their isolation too.
    GatherIsolationObjects(!bGeneratorMode, vObjects);
    for (EyeDisplayObject* pObject : vObjects)
    {
        // The state has to be read before the flag is cleared. Only objects that really come back
        // into view are invalidated: one that was shown all along, or is still hidden by its own
        // flag, is passed over.
        const bool bWasHidden = pObject->IsHiddenOrIsolated();
        pObject->SetIsolateHidden(false);
        if (!bWasHidden || pObject->IsHidden())
            continue;
        if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
            pGenerator->InvalidatePlacement();
        else if (CNode* pNode = dynamic_cast<CNode*>(pObject))
            pNode->Invalidate();
        // A force matches neither cast above, yet its return still requests a compute pass.
        m_bNeedsCompute = true;
    }
}

// Derives the model's flag again from the flags stored on the objects, without changing any of
// them. It looks at the forces and at the objects of the current edit mode.
void CTreeModel::UpdateIsolationFlag()
{
    m_bIsolationActive = false;
    const bool bGeneratorMode = g_pSysApp == nullptr || g_pSysApp->GetEditMode() < 1;
    std::vector<EyeDisplayObject*> vObjects;
    GatherIsolationObjects(bGeneratorMode, vObjects);
    vObjects.insert(vObjects.end(), m_vForces.begin(), m_vForces.end());
    m_bIsolationActive = std::any_of(vObjects.begin(), vObjects.end(),
                                     [](EyeDisplayObject* p) { return p->IsIsolateHidden(); });
}

// Compute focus ----------------------------------------------------------------------------------

void CTreeModel::SetComputeFocus(const std::vector<CNode*>& vNodes, int32_t nMode)
{
    // The former value is kept and put back at the end, so a caller that had already suspended
    // computing finds it still suspended.
    const bool bWasSuspended = m_bComputingSuspended;
    m_bComputingSuspended = true;

    for (CGenerator* pGenerator : m_vGenerators)
    {
        // The root generator is left out, so its nodes are not hidden here.
        if (pGenerator->IsRootGenerator())
            continue;
        pGenerator->MarkFullUpdate();
        pGenerator->HideAllNodes();
    }
    for (CNode* pNode : vNodes)
    {
        // All the ancestors are shown too, since a focused node would otherwise hang below nodes
        // that were just hidden. For a node three steps below the root, the node, its two
        // ancestors in between and the root are shown.
        for (CNode* pChain = pNode; pChain != nullptr; pChain = pChain->GetParentNode())
            pChain->SetHidden(false);
    }
    // This runs after the chains are shown and only adds to them. Mode 0 adds everything below
    // each node and mode 1 all children of its parent; other values keep just the chains.
    for (CNode* pNode : vNodes)
    {
        if (nMode == 0)
        {
            std::vector<EyeDisplayObject*> vSubtree;
            pNode->CollectDescendants(vSubtree, false);
            for (EyeDisplayObject* pObject : vSubtree)
                pObject->SetHidden(false);
        }
        else if (nMode == 1)
        {
            if (CNode* pParent = pNode->GetParentNode())
            {
                for (int32_t i = 0; i < pParent->GetChildCount(); ++i)
                    pParent->GetChild(i)->SetHidden(false);
            }
        }
    }

    // The hidden flags must be final before the visible nodes are collected, so this is a loop of
    // its own after all the changes above.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->CollectVisibleNodes();
    // Both flags are reset before MarkAllDirty, so that nothing it requests is lost.
    m_bNeedsCompute = false;
    m_bDeferredCompute = false;
    MarkAllDirty();
    InvalidateRendering();
    m_bComputingSuspended = bWasSuspended;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Ends the state SetComputeFocus leaves behind: nodes of all generators but the root generator are
// shown, and the visible nodes are collected once that is done for all of them.
void CTreeModel::RevealAllNodes()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (!pGenerator->IsRootGenerator())
            pGenerator->ShowAllNodes();
    }
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->CollectVisibleNodes();
    MarkAllDirty();
    InvalidateRendering();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Invalidation -----------------------------------------------------------------------------------

void CTreeModel::MarkAllDirtyAndRedraw()
{
    MarkAllDirty();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTreeModel::AddDirtyObject(EyeBase* pObject)
{
    if (pObject == nullptr)
        return;
    // With degradation enabled, an object changed while the user navigates goes into the deferred
    // set instead of the regular one. Without an application object nothing is deferred.
    const bool bDefer = m_sDegradation.m_bEnabled && g_pSysApp != nullptr && g_pSysApp->IsNavigating(0);
    (bDefer ? m_setChangedForcesDeferred : m_setChangedForces).insert(pObject);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTreeModel::SetLeafCollisionEnabled(bool bEnabled)
{
    // Setting the same value again must not restore leaves, so only a real change gets past this
    // point.
    if (bEnabled == m_bLeafCollisionEnabled)
        return;
    m_bLeafCollisionEnabled = bEnabled;
    // Switched off: the culled and moved leaves come back (not for the stored settings a model takes
    // over, which keep the leaves as they were saved).
    if (!bEnabled && !m_bApplyingRootSettings)
    {
        RestoreCulledLeaves();
        RestoreLeafPositions();
    }
}

// Visibility commands ----------------------------------------------------------------------------

void CTreeModel::ApplyVisibilityCommand(int32_t nKind)
{
    switch (nKind)
    {
    case 0:
        ToggleSelectedHidden();
        break;
    case 1:
        ToggleIsolateSelection();
        break;
    case 2:
        ShowAllObjects();
        break;
    default:
        break;
    }
    // The visible nodes are collected here once for all commands, after the flags have changed. An
    // unknown nKind changes no flags but still gets this refresh.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->CollectVisibleNodes();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestUpdate(1);
        g_pSysApp->RequestRedraw();
    }
}

void CTreeModel::ToggleSelectedHidden()
{
    // Selected forces are toggled in both edit modes, before the code splits into generators and
    // nodes.
    std::vector<EyeDisplayObject*> vSceneObjects(m_vForces.begin(), m_vForces.end());
    for (EyeDisplayObject* pObject : vSceneObjects)
    {
        if (pObject->IsSelected())
            pObject->ToggleHidden();
    }

    if (g_pSysApp == nullptr || g_pSysApp->GetEditMode() < 1)
    {
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (!pGenerator->IsSelected())
                continue;
            // Read before the toggle, because the test below needs both the old and the new state.
            const bool bWasHidden = pGenerator->IsHiddenOrIsolated();
            pGenerator->ToggleHidden();
            pGenerator->InvalidatePlacement();
            m_bNeedsCompute = true;
            // A prepass generator that comes back into view needs more than a new placement: its
            // nodes and the prepass generators are invalidated too. If it is still isolated after
            // the toggle, IsShown is false and this is left for later.
            if (bWasHidden && IsShown(pGenerator) && pGenerator->IsPrepassGenerator())
            {
                pGenerator->InvalidateAllNodes();
                InvalidatePrepassGenerators(pGenerator);
            }
        }
        return;
    }

    std::vector<EyeDisplayObject*> vSelected;
    CollectSelectedObjects(m_pRootNode, vSelected);
    for (EyeDisplayObject* pObject : vSelected)
    {
        // The selection can hold objects that are not nodes; the cast leaves those unchanged.
        if (CNode* pNode = dynamic_cast<CNode*>(pObject))
            pNode->ToggleHidden();
    }
}

void CTreeModel::ShowAllObjects()
{
    std::vector<EyeDisplayObject*> vObjects(m_vForces.begin(), m_vForces.end());
    if (CNode* pRoot = m_pRootNode)
        pRoot->CollectDescendants(vObjects, false);
    for (EyeDisplayObject* pObject : vObjects)
    {
        pObject->SetHidden(false);
        pObject->SetIsolateHidden(false);
    }
    // Generators are kept apart from the other objects because only those that were out of view
    // need a new placement and a compute pass.
    for (CGenerator* pGenerator : m_vGenerators)
    {
        const bool bWasHidden = pGenerator->IsHiddenOrIsolated();
        pGenerator->SetHidden(false);
        pGenerator->SetIsolateHidden(false);
        if (bWasHidden && IsShown(pGenerator))
        {
            pGenerator->InvalidatePlacement();
            m_bNeedsCompute = true;
        }
    }
    // The flag can be cleared without a search, since the isolation flag was just removed from the
    // forces, nodes and generators.
    m_bIsolationActive = false;
    m_bInvalidateRendering = true;
}

namespace
{
// Hides the whole group when any of it is shown, else shows it all; the isolation flags stay.
void ToggleGroupHidden(const std::vector<EyeDisplayObject*>& vGroup)
{
    // Decided once before the loop, so hiding the first object cannot change what happens to the
    // rest. With one of three shown, all three end up hidden; the next call finds none shown and
    // clears the hidden flag on all three.
    const bool bAnyShown =
        std::any_of(vGroup.begin(), vGroup.end(), [](EyeDisplayObject* p) { return IsShown(p); });
    for (EyeDisplayObject* pObject : vGroup)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pObject, "toggle visibility", false);
        pObject->SetHidden(bAnyShown);
    }
}
} // namespace

void CTreeModel::ToggleForceGroupVisibility(bool bGeometryForces)
{
    std::vector<EyeDisplayObject*> vGroup;
    for (CForceObject* pForce : m_vForces)
    {
        // Comparing the two truth values picks the geometry forces when bGeometryForces is true
        // and all other forces when it is false.
        if ((pForce->GetForceType() == c_nForceTypeGeometry) == bGeometryForces)
            vGroup.push_back(pForce);
    }
    ToggleGroupHidden(vGroup);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestStatusUpdate();
        g_pSysApp->RequestRedraw();
    }
}

void CTreeModel::ToggleMeshForceVisibility()
{
    ToggleForceGroupVisibility(true);
}

void CTreeModel::ToggleForceVisibility()
{
    ToggleForceGroupVisibility(false);
}

// Hand-drawn flags of generators -----------------------------------------------------------------

namespace
{
// The hand-drawn flags are kept in the file: every change is recorded for undo first.
void RecordHandDrawnFlags(CGenerator* pGenerator, const char* szAction)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pGenerator, szAction, false);
}

// pGenerator becomes the only hand-drawn target among the children of its single parent.
void MakeSoleTarget(CTreeModel& rModel, CGenerator* pGenerator, CGenerator* pParent, const char* szAction)
{
    // With a null parent no sibling is touched and only the generator's own flag is set.
    if (pParent != nullptr)
    {
        std::vector<CGenerator*> vSiblings;
        rModel.GetChildren(pParent, vSiblings);
        for (CGenerator* pSibling : vSiblings)
            if (pSibling->m_bHandDrawnTarget && pSibling != pGenerator)
            {
                RecordHandDrawnFlags(pSibling, szAction);
                pSibling->m_bHandDrawnTarget = false;
            }
    }
    // A generator that is already the target gets no undo entry, as nothing on it changes.
    if (!pGenerator->m_bHandDrawnTarget)
    {
        RecordHandDrawnFlags(pGenerator, szAction);
        pGenerator->m_bHandDrawnTarget = true;
    }
}
} // namespace

// Each selected generator flips its own flag, so a mixed selection swaps its states instead of
// becoming uniform. A set m_bHandDrawnSource means unlocked, which is how SetHoverObject reads it
// while the Space key is down.
void CTreeModel::ToggleGeneratorLock()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsSelected())
        {
            RecordHandDrawnFlags(pGenerator, "toggle lock");
            pGenerator->m_bHandDrawnSource = !pGenerator->m_bHandDrawnSource;
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CTreeModel::ToggleHandDrawnTarget()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (!pGenerator->IsSelected() || !pGenerator->m_bHandDrawn)
            continue;
        if (pGenerator->m_bHandDrawnTarget)
        {
            RecordHandDrawnFlags(pGenerator, "hand drawn target");
            pGenerator->m_bHandDrawnTarget = false;
            continue;
        }
        // Targets are set one generator at a time, so of two selected siblings that are both not
        // yet targets, the later one in m_vGenerators takes the flag from the earlier one and
        // remains the target.
        MakeSoleTarget(*this, pGenerator, GetParent(pGenerator), "hand drawn target");
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CTreeModel::SetHandDrawnTarget(CGenerator* pGenerator)
{
    if (pGenerator != nullptr && pGenerator->m_bHandDrawn)
    {
        std::vector<CGenerator*> vParents;
        GetParents(pGenerator, vParents);
        // Siblings give up the flag only when there is exactly one parent. With none or several,
        // null is passed and just this generator's flag is set.
        MakeSoleTarget(*this, pGenerator, vParents.size() == 1 ? vParents.front() : nullptr,
                       "hand drawn target");
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}
