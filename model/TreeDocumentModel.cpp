// The operations on the model that the document's file, clipboard and undo procedures need, gathered
// in one place: deleting objects, emptying the model, selection, names and the settings a read applies.

#include "model/TreeDocument.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/ForceObject.h"
#include "model/Generator.h"
#include "model/Link.h"
#include "model/Node.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace
{
// Takes out the first match and keeps the order of the rest. The object itself is not deleted;
// that is left to the caller.
template <class T> bool RemoveFromList(std::vector<T*>& vList, T* pObject)
{
    const auto it = std::find(vList.begin(), vList.end(), pObject);
    if (it == vList.end())
        return false;
    vList.erase(it);
    return true;
}

// Walks the tree with each parent ahead of its children. Unselected objects and those that aren't
// nodes are passed through, so a selected node below them is still found.
void CollectSelectedNodes(EyeDisplayObject* pObject, std::vector<EyeDisplayObject*>& vSelected)
{
    if (pObject == nullptr)
        return;
    if (pObject->IsNode() && pObject->IsSelected())
        vSelected.push_back(pObject);
    for (EyeDisplayObject* pChild : pObject->GetChildren())
        CollectSelectedNodes(pChild, vSelected);
}

void DeselectSubtree(EyeDisplayObject* pObject)
{
    if (pObject == nullptr)
        return;
    if (pObject->IsSelected())
        pObject->SetSelected(false);
    for (EyeDisplayObject* pChild : pObject->GetChildren())
        DeselectSubtree(pChild);
}
} // namespace

void CTreeDocument::DeleteModelObjects(const std::vector<EyeBase*>& vObjects)
{
    // Objects are found again by kind and GUID before each deletion: deleting a generator takes its
    // links and nodes along, so a pointer further down the list may be gone by then.
    struct SRef
    {
        int32_t m_eKind;
        EyeGuid m_guid;
    };
    std::vector<SRef> vRefs;
    for (EyeBase* pBase : vObjects)
    {
        // Entries that are null or have no property container carry no GUID and are left out.
        EyePropertyContainer* pObject = dynamic_cast<EyePropertyContainer*>(pBase);
        if (pObject == nullptr)
            continue;
        vRefs.push_back({GetUndoObjectKind(pObject), pObject->m_guid});
    }
    // Nodes, then links, then generators, then forces.
    for (int32_t eKind : {eUndoNode, eUndoLink, eUndoGenerator, eUndoForce})
    {
        // One pass over the full list per kind gives the deletion order without sorting; within a
        // kind the caller's order is kept.
        for (const SRef& sRef : vRefs)
        {
            if (sRef.m_eKind != eKind)
                continue;
            CTreeModel& rModel = m_cTreeModel;
            if (eKind == eUndoNode)
            {
                CNode* pNode = dynamic_cast<CNode*>(FindNodeByGuid(sRef.m_guid));
                // A node may already have gone with a parent's subtree. The root is not deleted on
                // this path; it goes with its generator.
                if (pNode == nullptr || pNode == rModel.m_pRootNode)
                    continue;
                // The cache entry goes first, so that a later lookup of this GUID can't return the
                // deleted node.
                if (g_pNodeGuidCache != nullptr)
                    g_pNodeGuidCache->erase(sRef.m_guid);
                // Deletes the node itself as well.
                pNode->DeleteSubtree(true, false);
            }
            else if (eKind == eUndoLink)
            {
                CLink* pLink = FindLink(sRef.m_guid);
                if (pLink == nullptr)
                    continue;
                // Taken off the model's list before it is freed, so the list holds no dangling
                // pointer while Release runs.
                RemoveFromList(rModel.m_vLinks, pLink);
                pLink->Release();
                delete pLink;
            }
            else if (eKind == eUndoGenerator)
            {
                CGenerator* pGenerator = FindGenerator(sRef.m_guid);
                if (pGenerator == nullptr)
                    continue;
                // The loop runs over a copy because it removes entries from the model's own list,
                // which would upset the iteration.
                const std::vector<CLink*> vLinks = rModel.m_vLinks;
                for (CLink* pLink : vLinks)
                {
                    // Links at either end of the generator go, both the one from its parent and
                    // those to its children.
                    if (pLink->GetParent() != pGenerator && pLink->GetChild() != pGenerator)
                        continue;
                    RemoveFromList(rModel.m_vLinks, pLink);
                    pLink->Release();
                    delete pLink;
                }
                // Must be tested while the root still exists, since the root goes together with
                // its generator.
                if (rModel.m_pRootNode != nullptr && rModel.m_pRootNode->GetGenerator() == pGenerator)
                    rModel.m_pRootNode = nullptr;
                // The generator is known to two lists and the waiting set, and has to leave all
                // three before it is freed.
                RemoveFromList(rModel.m_vGenerators, pGenerator);
                RemoveFromList(rModel.m_vComputeOrder, pGenerator);
                rModel.m_setWaitingGenerators.erase(pGenerator);
                pGenerator->Release();
                delete pGenerator;
            }
            else
            {
                CForceObject* pForce = FindForce(sRef.m_guid);
                if (pForce == nullptr)
                    continue;
                RemoveFromList(rModel.m_vForces, pForce);
                // Both sets of changed forces may still hold the pointer and would otherwise be
                // left with a dead one.
                rModel.m_setChangedForces.erase(pForce);
                rModel.m_setChangedForcesDeferred.erase(pForce);
                pForce->Release();
                delete pForce;
            }
            // Either pointer may refer to what was just deleted or to a node that went with it, so
            // both are dropped without checking which.
            if (rModel.m_pHoverObject != nullptr || rModel.m_pHighlighted != nullptr)
            {
                rModel.m_pHoverObject = nullptr;
                rModel.m_pHighlighted = nullptr;
            }
        }
    }
    // Done once after all deletions and not per object. It also runs if nothing was found to
    // delete.
    m_cTreeModel.m_bRefreshForceBindings = true;
    m_cTreeModel.RebuildGeneratorOrder();
    m_cTreeModel.SetNeedsCompute();
}

void CTreeDocument::DeleteAllModelObjects()
{
    CTreeModel& rModel = m_cTreeModel;
    // The thread has to stop before any object it might be working on is freed.
    rModel.StopCollisionThread();
    // Links first (they would touch the generators' nodes when released), then every node, then the
    // generators and the forces.
    for (CLink* pLink : rModel.m_vLinks)
        delete pLink;
    rModel.m_vLinks.clear();
    // The nodes of all generators go before the first generator is deleted, so no node is left
    // whose generator has gone.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->DestroyAllNodes();
    rModel.m_pRootNode = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        delete pGenerator;
    rModel.m_vGenerators.clear();
    // From here on the lists and pointers merely refer to objects already deleted above, so they
    // are cleared and not deleted again.
    rModel.m_vComputeOrder.clear();
    rModel.m_setWaitingGenerators.clear();
    rModel.m_vWaveQueue.clear();
    rModel.m_vWaveDone.clear();
    rModel.m_vPassForces.clear();
    for (CForceObject* pForce : rModel.m_vForces)
        delete pForce;
    rModel.m_vForces.clear();
    rModel.m_setChangedForces.clear();
    rModel.m_setChangedForcesDeferred.clear();
    rModel.m_pHoverObject = nullptr;
    rModel.m_pHighlighted = nullptr;
    rModel.m_pRayCastTarget = nullptr;
    rModel.m_pDrawnNode = nullptr;
    rModel.m_sDegradation.m_pComputeFocusNode = nullptr;
    rModel.m_sDegradation.m_pFocusNodeInUse = nullptr;
    rModel.m_mapHandDrawnInserts.clear();
    rModel.m_vControlPointRemovals.clear();
    // The history refers to earlier selections, whose objects no longer exist.
    ClearSelectionHistory();
}

void CTreeDocument::SetAllModelSelected(bool bSelected)
{
    CTreeModel& rModel = m_cTreeModel;
    rModel.SetSelected(bSelected);
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SetSelected(bSelected);
    for (CLink* pLink : rModel.m_vLinks)
        pLink->SetSelected(bSelected);
    for (CForceObject* pForce : rModel.m_vForces)
        pForce->SetSelected(bSelected);
    // Nodes are handled one way only: deselecting clears them throughout the tree, while selecting
    // all leaves them as they are.
    if (!bSelected)
        DeselectSubtree(rModel.m_pRootNode);
}

void CTreeDocument::CollectSelectedObjects(std::vector<EyeDisplayObject*>& vSelected)
{
    // The result is ordered as forces, links, generators, then nodes. The model itself is not
    // reported, even if it is selected.
    CTreeModel& rModel = m_cTreeModel;
    for (CForceObject* pForce : rModel.m_vForces)
    {
        if (pForce->IsSelected())
            vSelected.push_back(pForce);
    }
    for (CLink* pLink : rModel.m_vLinks)
    {
        if (pLink->IsSelected())
            vSelected.push_back(pLink);
    }
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->IsSelected())
            vSelected.push_back(pGenerator);
    }
    CollectSelectedNodes(rModel.m_pRootNode, vSelected);
}

std::string CTreeDocument::MakeUniqueGeneratorName(const std::string& strName, const CGenerator* pGenerator) const
{
    // The generator being named is left out of the comparison, so it may keep its present name.
    // With a null pointer every generator counts.
    auto IsTaken = [&](const std::string& strCandidate)
    {
        for (const CGenerator* pOther : m_cTreeModel.m_vGenerators)
        {
            if (pOther != pGenerator && pOther->GetName() == strCandidate)
                return true;
        }
        return false;
    };
    if (!IsTaken(strName))
        return strName;
    // A name that ends in a number counts on from it ("Branch 2" -> "Branch 3"); others get " 2".
    std::string strStem = strName;
    // The loop adds 1 before its first try, so a name without a number starts at 2.
    long nNumber = 1;
    const size_t nBlank = strName.find_last_of(' ');
    // Needs a blank followed by nothing but digits, at least one and at most eight. The limit
    // keeps std::stol within a 32-bit long. "Oak 12" goes on to "Oak 13", while "Oak2" has no
    // blank and becomes "Oak2 2".
    if (nBlank != std::string::npos && nBlank + 1 < strName.size() &&
        std::all_of(strName.begin() + static_cast<long>(nBlank) + 1, strName.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) &&
        strName.size() - nBlank - 1 < 9)
    {
        strStem = strName.substr(0, nBlank);
        nNumber = std::stol(strName.substr(nBlank + 1));
    }
    // Ends because the model has a finite number of names, and each round tries a new one.
    for (;;)
    {
        ++nNumber;
        const std::string strCandidate = strStem + " " + std::to_string(nNumber);
        if (!IsTaken(strCandidate))
            return strCandidate;
    }
}

bool CTreeDocument::UsesSmartSave() const
{
    // Smart saving is the Tree generator's "File:Embed geometry" switched off.
    const CGenerator* pTreeGenerator = m_cTreeModel.FindTreeGenerator();
    // Without a Tree generator, or without a boolean property of that name, smart saving counts as
    // off.
    if (pTreeGenerator == nullptr)
        return false;
    EyeProperty* pEmbed = pTreeGenerator->FindProperty("File:Embed geometry");
    return pEmbed != nullptr && pEmbed->GetType() == EyeProperty::eBoolean && !pEmbed->GetBool();
}

void CTreeDocument::ApplyDrawFlags(uint32_t uiFlags)
{
    m_cTreeModel.m_uiDrawFlags = uiFlags;
    // The flags affect what is drawn and counted, so batches and statistics must both be made
    // again.
    m_cTreeModel.m_bBatchesDirty = true;
    m_cTreeModel.m_bStatisticsDirty = true;
}

void CTreeDocument::FinishModelRead()
{
    CTreeModel& rModel = m_cTreeModel;
    // The same steps that follow a deletion, but here drawing is invalidated and no new
    // computation is requested.
    rModel.m_bRefreshForceBindings = true;
    rModel.RebuildGeneratorOrder();
    rModel.m_bBatchesDirty = true;
    rModel.m_bInvalidateRendering = true;
}

void CTreeDocument::ApplyWarning(const std::string& strText) const
{
    // A batch run has nobody to close a box: the warning goes to the console.
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    {
        // Also the way out when there is no QApplication, which a message box needs. The text is
        // passed as an argument and not as the format, so a percent sign in it does no harm.
        EyePrintf(g_pSysApp, "<warning>%s", strText.c_str());
        return;
    }
    // Blocks until the user closes the box.
    QMessageBox::warning(QApplication::activeWindow(), "Warning", QString::fromStdString(strText), QMessageBox::Ok);
}
