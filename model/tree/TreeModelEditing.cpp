// Editing operations that change the model's object graph or the hand-drawn state of its nodes as a
// whole: deleting objects, hand-drawn mode of nodes and generators, clearing freehand edits, culling
// overlapping collision proxies and the growth wizard. Each records its undo steps before it changes
// anything and ends by asking for a compute and a redraw.

#include "model/tree/TreeModel.h"

#include "eye/EyeDisplaySystem.h"
#include "eye/EyeSysApp.h"
#include "eye/PolylineFit.h"
#include "model/geometry/RayCast.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace
{
// Edits the object graph and the nodes' hand-drawn state, and keeps the model free of pointers to
// what it deletes. Both deletion entry points end in the Destroy methods, which call ForgetObject
// while the object is still alive, take it out of its owning list, then release and delete it.
// Links go before the generators they touch, since releasing a link deletes the nodes its child
// grew. Undo records are taken before the change they cover, because a record has to hold the
// former state. Hand-drawn conversion, proxy culling and the resets work on existing objects and
// mark the model for a new compute or redraw.
const char* const c_szDeletionAction = "object deletion";

// Accepts a null object, so callers can pass a node's parent or generator without testing it
// first.
void RecordUndo(EyeBase* pObject, const char* szAction)
{
    if (g_pSysApp != nullptr && pObject != nullptr)
        g_pSysApp->AddUndo(pObject, szAction, false);
}

// Compares addresses and never looks inside the object, which lets DeleteObjects ask about a
// pointer whose object an earlier step may have deleted.
template <typename T> bool Contains(const std::vector<T*>& vList, const T* pObject)
{
    return std::find(vList.begin(), vList.end(), pObject) != vList.end();
}

// Removes each occurrence of the pointer and leaves the list as it is when there is none. The
// object itself is not deleted.
template <typename T> void Erase(std::vector<T*>& vList, const T* pObject)
{
    vList.erase(std::remove(vList.begin(), vList.end(), pObject), vList.end());
}

// Puts the objects to delete into the order the model keeps them in, so that the undo step, which
// re-creates them in the order they were recorded, gives the model back its former order.
template <typename T> void OrderLikeModel(std::vector<T*>& vList, const std::vector<T*>& vModel)
{
    // An object the model does not hold gets the list's size as its position and therefore sorts
    // last. With the model at A, B, C, a list of C, X, A becomes A, C, X; the stable sort keeps
    // several unknown objects in their given order.
    auto Position = [&](const T* pObject)
    { return static_cast<size_t>(std::find(vModel.begin(), vModel.end(), pObject) - vModel.begin()); };
    std::stable_sort(vList.begin(), vList.end(),
                     [&](const T* pA, const T* pB) { return Position(pA) < Position(pB); });
}
} // namespace

// Forgetting deleted objects ---------------------------------------------------------------------------

void CTreeModel::ForgetObject(EyeBase* pObject)
{
    if (pObject == nullptr)
        return;
    // Set only while DeleteObjects runs, whose later steps use the set to recognise nodes that
    // went along with a link or a generator.
    if (m_pDeletedObjects != nullptr)
        m_pDeletedObjects->insert(pObject);
    if (m_pHoverObject == pObject)
        m_pHoverObject = nullptr;
    if (m_pHighlighted == pObject)
        m_pHighlighted = nullptr;
    m_setChangedForces.erase(pObject);
    m_setChangedForcesDeferred.erase(pObject);

    if (CNode* pNode = dynamic_cast<CNode*>(pObject))
    {
        if (m_pRayCastTarget == pNode)
        {
            // The ray-cast data belongs to this node, so it is released with the target, and the
            // two flags report that the target changed.
            if (m_pRayCast)
                m_pRayCast->Release();
            m_pRayCastTarget = nullptr;
            m_bRayCastTargetChanged = true;
            m_bDrawDataDirty = true;
        }
        // The root pointer goes null when the root node itself is deleted, so users of m_pRootNode
        // have to test it.
        if (m_pRootNode == pNode)
            m_pRootNode = nullptr;
        if (m_sDegradation.m_pComputeFocusNode == pNode)
            m_sDegradation.m_pComputeFocusNode = nullptr;
        if (m_sDegradation.m_pFocusNodeInUse == pNode)
            m_sDegradation.m_pFocusNodeInUse = nullptr;
        if (m_pDrawnNode == pNode)
            m_pDrawnNode = nullptr;
        Erase(m_vControlPointRemovals, pNode);
        m_mapHandDrawnInserts.erase(pNode);
    }
    else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
    {
        // The compute order and the wave lists hold plain pointers, and a generator left in one of
        // them would be visited after its deletion.
        Erase(m_vComputeOrder, pGenerator);
        Erase(m_vWaveQueue, pGenerator);
        Erase(m_vWaveDone, pGenerator);
        m_setWaitingGenerators.erase(pGenerator);
    }
    else if (CForceObject* pForce = dynamic_cast<CForceObject*>(pObject))
    {
        Erase(m_vPassForces, pForce);
        // Generators and nodes keep bindings to the force until they are synchronised with the force
        // list again; none may point at it once it is gone.
        for (CGenerator* pGenerator : m_vGenerators)
        {
            for (SGeneratorForce& rEntry : pGenerator->m_vGeneratorForces)
            {
                // The entry is emptied rather than erased, so the other bindings keep their places
                // in the list; code that walks the bindings before the next synchronisation meets
                // null here.
                if (rEntry.m_pForce == pForce)
                    rEntry.m_pForce = nullptr;
            }
            Erase(pGenerator->m_vIncludeContainers, pForce);
            Erase(pGenerator->m_vExcludeContainers, pForce);
            for (CNode* pNode : pGenerator->GetNodes())
            {
                for (SNodeForce& rBinding : pNode->m_vForces)
                {
                    if (rBinding.m_pForce == pForce)
                        rBinding.m_pForce = nullptr;
                }
            }
        }
        m_bRefreshForceBindings = true;
    }

    if (g_pSysApp != nullptr)
    {
        if (EyeDisplaySystem* pDisplay = g_pSysApp->GetActiveDisplaySystem())
        {
            // Scene objects are objects of the display system itself; everything else may be held
            // by the document's selection history.
            if (CForceObject* pForce = dynamic_cast<CForceObject*>(pObject))
                pDisplay->ForgetObject(pForce);
            pDisplay->OnObjectRemoved(pObject);
        }
    }
}

// The subtree is listed before it is deleted, since afterwards there is nothing left to walk. The
// set is filled here as well as through ForgetObject, because DeleteSelection passes a set of its
// own that m_pDeletedObjects does not point to.
void CTreeModel::DeleteNodeSubtree(CNode* pNode, std::set<EyeBase*>& setDeleted)
{
    std::vector<EyeDisplayObject*> vSubtree;
    pNode->CollectDescendants(vSubtree, false);
    for (EyeDisplayObject* pObject : vSubtree)
    {
        ForgetObject(pObject);
        setDeleted.insert(pObject);
    }
    pNode->DeleteSubtree(true, false);
}

// May name a node twice when the generator holds both a node and one of its ancestors, as each
// contributes its descendants. The callers that need each node once filter the result through a
// set. A null generator gives an empty list.
std::vector<EyeDisplayObject*> CTreeModel::NodesOf(CGenerator* pGenerator) const
{
    std::vector<EyeDisplayObject*> vNodes;
    if (pGenerator == nullptr)
        return vNodes;
    for (CNode* pNode : pGenerator->GetNodes())
        pNode->CollectDescendants(vNodes, false);
    return vNodes;
}

// The nodes stay allocated; this only drops references to them ahead of the release that deletes
// them.
void CTreeModel::ForgetNodesOf(CGenerator* pGenerator)
{
    // Every node of the generator, and with each node its subtree.
    const std::vector<EyeDisplayObject*> vNodes = NodesOf(pGenerator);
    // Forgetting does not depend on order, so a set sorted by address is enough to handle each
    // node once.
    const std::set<EyeBase*> setNodes(vNodes.begin(), vNodes.end());
    for (EyeBase* pNode : setNodes)
        ForgetObject(pNode);
}

void CTreeModel::RecordNodesOf(CGenerator* pGenerator, const std::string& strAction)
{
    RecordNodesOf(std::set<CGenerator*>{pGenerator}, strAction);
}

std::vector<EyeDisplayObject*> CTreeModel::NodesOf(const std::set<CGenerator*>& setGenerators) const
{
    // In the order the generators compute (those not computed yet last), so that every node comes
    // after its parent, and each once.
    std::vector<CGenerator*> vOrder = m_vComputeOrder;
    for (CGenerator* pGenerator : m_vGenerators)
        if (!Contains(vOrder, pGenerator))
            vOrder.push_back(pGenerator);
    std::vector<EyeDisplayObject*> vNodes;
    std::set<EyeDisplayObject*> setTaken;
    for (CGenerator* pGenerator : vOrder)
    {
        // The walk follows the model's lists and not the set, so a null entry, such as the child
        // of a link without one, is simply never reached.
        if (setGenerators.count(pGenerator) == 0)
            continue;
        for (EyeDisplayObject* pObject : NodesOf(pGenerator))
            if (setTaken.insert(pObject).second)
                vNodes.push_back(pObject);
    }
    return vNodes;
}

// Records nothing while an undo step is being restored, since the restore would otherwise create
// new steps of its own.
void CTreeModel::RecordNodesOf(const std::set<CGenerator*>& setGenerators, const std::string& strAction)
{
    if (g_pSysApp == nullptr || g_pSysApp->IsRestoringUndo())
        return;
    for (EyeDisplayObject* pObject : NodesOf(setGenerators))
        g_pSysApp->AddUndo(pObject, strAction, false);
}

// Deletes a link together with the nodes that depend on it. The caller's pointer is invalid
// afterwards, so anything needed from the link, such as its two ends, has to be read before the
// call.
void CTreeModel::DestroyLink(CLink* pLink)
{
    // Releasing a link deletes the nodes its child generator grew on the parent's nodes.
    if (pLink->GetChild() != nullptr)
        ForgetNodesOf(pLink->GetChild());
    ForgetObject(pLink);
    Erase(m_vLinks, pLink);
    pLink->Release();
    delete pLink;
}

// Expects the links that touch the generator to be gone already; both deletion paths destroy them
// first. A link left behind would still point at the deleted generator.
void CTreeModel::DestroyGenerator(CGenerator* pGenerator)
{
    ForgetNodesOf(pGenerator);
    ForgetObject(pGenerator);
    Erase(m_vGenerators, pGenerator);
    // The template node keeps a reference of its own to the generator and has to drop it before
    // the generator is deleted.
    if (CNode* pTemplate = pGenerator->GetTemplateNode())
        pTemplate->ForgetGenerator(pGenerator);
    pGenerator->Release();
    delete pGenerator;
}

// Detaches the force from generators and nodes through ForgetObject, then from the other forces,
// and only then deletes it.
void CTreeModel::DestroyForce(CForceObject* pForce)
{
    ForgetObject(pForce);
    Erase(m_vForces, pForce);
    // The forces that hold it as a container drop it now, not at their next preparation.
    for (CForceObject* pOther : m_vForces)
    {
        Erase(pOther->m_vIncludeForces, pForce);
        Erase(pOther->m_vExcludeForces, pForce);
    }
    pForce->Release();
    delete pForce;
}

// Scene cameras and collision objects are reached here through their framework object, which the
// given function looks up. Forgetting and deletion both go through that pointer, while the list
// holds the typed one. If the lookup gives null, only the list entry is removed.
template <typename T>
void CTreeModel::DestroySceneObject(std::vector<T*>& vList, T* pObject, EyeDisplayObject* (*pfnFramework)(T*))
{
    EyeDisplayObject* pFramework = pfnFramework(pObject);
    ForgetObject(pFramework);
    Erase(vList, pObject);
    if (pFramework != nullptr)
    {
        pFramework->Release();
        delete pFramework;
    }
}

void CTreeModel::DestroyCollisionObject(CCollisionObject* pObject)
{
    DestroySceneObject(m_vCollisionObjects, pObject, GetCollisionObjectObject);
}

void CTreeModel::DestroySceneCamera(CSceneCamera* pCamera)
{
    DestroySceneObject(m_vSceneCameras, pCamera, GetSceneCameraObject);
}

// Deleting objects ----------------------------------------------------------------------------------------

int32_t CTreeModel::CountNodeEditLosses(const std::vector<CGenerator*>& vGenerators, bool bRecursive) const
{
    if (g_pSysApp == nullptr || !g_pSysApp->GetWarnAboutNodeEditLosses())
        return 0;
    int32_t nCount = 0;
    std::vector<CGenerator*> vLevel = vGenerators;
    std::set<const CGenerator*> setVisited;
    for (bool bFirstLevel = true; !vLevel.empty(); bFirstLevel = false)
    {
        std::vector<CGenerator*> vNext;
        for (CGenerator* pGenerator : vLevel)
        {
            if (pGenerator == nullptr)
                continue;
            // Below the first level a selected generator is left out, so that it is not counted
            // twice when the given list is the selection. Given A with 3 edits, whose children are
            // B, selected with 2, and C, unselected with 4, the walk from A alone gives 3 + 4 = 7.
            if (bFirstLevel || !pGenerator->IsSelected())
                nCount += static_cast<int32_t>(pGenerator->CountEditedNodes());
            // A damaged graph may link back up; each generator's children are walked once.
            if (bRecursive && setVisited.insert(pGenerator).second)
                GetChildren(pGenerator, vNext);
        }
        vLevel.swap(vNext);
    }
    return nCount;
}

// True means the deletion may go on. Nobody is asked when no edits would be lost or while an undo
// step is restored. Nodes and forces in the list add nothing to the count; only generators and the
// children of links do.
bool CTreeModel::ConfirmDeletion(const std::vector<EyeBase*>& vObjects) const
{
    if (g_pSysApp == nullptr || g_pSysApp->IsRestoringUndo())
        return true;
    // A link takes its child's nodes along, a generator its own.
    std::vector<CGenerator*> vAffected;
    for (EyeBase* pObject : vObjects)
    {
        if (CLink* pLink = dynamic_cast<CLink*>(pObject))
        {
            if (pLink->GetChild() != nullptr)
                vAffected.push_back(pLink->GetChild());
        }
        else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
            vAffected.push_back(pGenerator);
    }
    const int32_t nLosses = CountNodeEditLosses(vAffected, true);
    return nLosses == 0 || g_pSysApp->ConfirmNodeEditLoss(nLosses);
}

// Deletes any mix of nodes, links, generators, forces, collision objects and scene cameras. With
// bExactly the list is taken literally: collapsed generators are not expanded and the user is not
// asked, which suits CreateLink, as it has already confirmed. The result is false only when the
// user declines, and at that point no object has been deleted or recorded.
bool CTreeModel::DeleteObjects(const std::vector<EyeBase*>& vObjects, bool bUndo, bool bExactly)
{
    // A running progressive pass is abandoned for a full compute, as after a property edit.
    OnPropertyEdited();
    StopCollisionThread();

    // A collapsed generator takes everything below it along.
    std::vector<EyeBase*> vList;
    for (EyeBase* pObject : vObjects)
    {
        if (pObject != nullptr)
            vList.push_back(pObject);
    }
    // The bound is fixed before the loop because descendants are appended to the same vector;
    // those additions are not expanded again.
    const size_t nGiven = vList.size();
    for (size_t i = 0; i < nGiven; ++i)
    {
        CGenerator* pGenerator = dynamic_cast<CGenerator*>(vList[i]);
        if (pGenerator == nullptr || !pGenerator->m_bCollapsed || bExactly)
            continue;
        std::vector<CGenerator*> vBelow;
        GetDescendants(pGenerator, vBelow);
        // If collapsed A stands above B and C and the caller gave A and C, the list becomes A, C,
        // B, C here, and A, C, B once the duplicates are removed.
        vList.insert(vList.end(), vBelow.begin(), vBelow.end());
    }
    // Duplicates go; the first mention keeps its place.
    {
        std::set<EyeBase*> setSeen;
        vList.erase(std::remove_if(vList.begin(), vList.end(),
                                   [&](EyeBase* pObject) { return !setSeen.insert(pObject).second; }),
                    vList.end());
    }

    if (!bExactly && !ConfirmDeletion(vList))
        return false;

    // Sorted into kinds before anything goes: a later step must not look at an object an earlier one
    // deleted (a node inside a deleted subtree, the nodes a released link took along).
    std::vector<CNode*> vNodes;
    std::vector<CLink*> vLinks;
    std::vector<CGenerator*> vGenerators;
    std::vector<CForceObject*> vForces;
    std::vector<CCollisionObject*> vCollisionObjects;
    std::vector<CSceneCamera*> vCameras;
    // Null entries were dropped above, and an object of none of these kinds falls through and is
    // left alone. The first four kinds are found by cast, the last two by a lookup in the model's
    // own lists.
    for (EyeBase* pObject : vList)
    {
        if (CNode* pNode = dynamic_cast<CNode*>(pObject))
            vNodes.push_back(pNode);
        else if (CLink* pLink = dynamic_cast<CLink*>(pObject))
            vLinks.push_back(pLink);
        else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
            vGenerators.push_back(pGenerator);
        else if (CForceObject* pForce = dynamic_cast<CForceObject*>(pObject))
            vForces.push_back(pForce);
        else if (CCollisionObject* pCollision = FindCollisionObjectFor(m_vCollisionObjects, pObject))
            vCollisionObjects.push_back(pCollision);
        else if (CSceneCamera* pCamera = FindSceneCameraFor(m_vSceneCameras, pObject))
            vCameras.push_back(pCamera);
    }
    OrderLikeModel(vLinks, m_vLinks);
    OrderLikeModel(vGenerators, m_vGenerators);
    OrderLikeModel(vForces, m_vForces);
    OrderLikeModel(vCollisionObjects, m_vCollisionObjects);
    OrderLikeModel(vCameras, m_vSceneCameras);
    std::set<EyeBase*> setDeleted;
    // The pointer refers to a local set, so it has to be reset before this method returns.
    m_pDeletedObjects = &setDeleted;
    bool bGraphChanged = false;
    bool bProxyCull = false;
    bool bPrepass = false;
    bool bGraphMark = false;

    // The nodes the deletion takes along are recorded before any of them goes, each once and parents
    // before their children (a node's record is read back onto its parent): the generators that lose
    // nodes in the order they compute, whatever the order of the links that release them.
    if (bUndo)
    {
        std::set<CGenerator*> setLosing;
        for (CGenerator* pGenerator : vGenerators)
        {
            if (!Contains(m_vGenerators, pGenerator))
                continue;
            setLosing.insert(pGenerator);
            // A link touching the generator costs its child the nodes grown over it. For P to G to
            // C, deleting G puts G and C into the set, while P keeps its nodes.
            for (CLink* pLink : m_vLinks)
                if (pLink->GetParent() == pGenerator || pLink->GetChild() == pGenerator)
                    setLosing.insert(pLink->GetChild());
        }
        for (CLink* pLink : vLinks)
            if (Contains(m_vLinks, pLink))
                setLosing.insert(pLink->GetChild());
        RecordNodesOf(setLosing, c_szDeletionAction);
        // A force made of a deleted generator's geometry drops it from its set at the next compute:
        // the step keeps the force as it was, so that undo gives it its generator back.
        for (CForceObject* pForce : m_vForces)
        {
            const bool bLoses = std::any_of(vGenerators.begin(), vGenerators.end(),
                                            [&](CGenerator* pGenerator) {
                                                return Contains(m_vGenerators, pGenerator) &&
                                                       pForce->m_cGeneratorSet.Contains(pGenerator);
                                            });
            if (bLoses && !Contains(vForces, pForce))
                RecordUndo(pForce, c_szDeletionAction);
        }
    }

    // Links into or out of a deleted generator cannot stay behind. (Undo steps only when asked for.)
    for (CGenerator* pGenerator : vGenerators)
    {
        if (!Contains(m_vGenerators, pGenerator))
            continue;
        // DestroyLink erases from m_vLinks, so the loop runs over a copy. The copy is taken anew
        // for each generator and therefore holds no link destroyed for an earlier one.
        const std::vector<CLink*> vAllLinks = m_vLinks;
        for (CLink* pLink : vAllLinks)
        {
            // Links that were asked for by name are left to the link loop below, which also notes
            // the prepass and graph marks of their ends.
            if ((pLink->GetParent() != pGenerator && pLink->GetChild() != pGenerator) ||
                Contains(vLinks, pLink))
                continue;
            if (bUndo)
                RecordUndo(pLink, c_szDeletionAction);
            DestroyLink(pLink);
            bGraphChanged = true;
        }
    }

    // Nodes, with their subtrees.
    for (CNode* pNode : vNodes)
    {
        // The node may already be gone with a link destroyed above or with the subtree of a node
        // handled before it.
        if (setDeleted.count(pNode) != 0)
            continue;
        bProxyCull = bProxyCull || pNode->IsSecondaryGeometry();
        if (bUndo)
            RecordUndo(pNode, c_szDeletionAction);
        DeleteNodeSubtree(pNode, setDeleted);
    }

    for (CLink* pLink : vLinks)
    {
        if (!Contains(m_vLinks, pLink))
            continue;
        if (bUndo)
            RecordUndo(pLink, c_szDeletionAction);
        // Both ends are read now because the link no longer exists after DestroyLink.
        CGenerator* pParent = pLink->GetParent();
        CGenerator* pChild = pLink->GetChild();
        if (pParent != nullptr && pChild != nullptr)
        {
            pChild->m_bBatchesDirty = true;
            bPrepass = bPrepass || pParent->IsPrepassGenerator() || pChild->IsPrepassGenerator();
            bGraphMark = bGraphMark || pParent->m_bGraphMark || pChild->m_bGraphMark;
        }
        DestroyLink(pLink);
        bGraphChanged = true;
    }

    for (CGenerator* pGenerator : vGenerators)
    {
        if (!Contains(m_vGenerators, pGenerator))
            continue;
        CNode* pTemplate = pGenerator->GetTemplateNode();
        // The template, prepass and mark values are gathered before the generator is destroyed and
        // acted on once at the end, when the graph has settled.
        bProxyCull = bProxyCull || (pTemplate != nullptr && pTemplate->IsSecondaryGeometry());
        bPrepass = bPrepass || pGenerator->IsPrepassGenerator();
        bGraphMark = bGraphMark || pGenerator->m_bGraphMark;
        if (bUndo)
            RecordUndo(pGenerator, c_szDeletionAction);
        DestroyGenerator(pGenerator);
        bGraphChanged = true;
    }

    // The generators' bindings to a deleted force (their curves and switches) come back with it.
    if (bUndo && !vForces.empty())
    {
        // Has to come before the first DestroyForce, which empties the bindings these records are
        // meant to keep.
        for (CGenerator* pGenerator : m_vGenerators)
            RecordUndo(pGenerator, c_szDeletionAction);
    }
    for (CForceObject* pForce : vForces)
    {
        if (!Contains(m_vForces, pForce))
            continue;
        if (bUndo)
            RecordUndo(pForce, c_szDeletionAction);
        DestroyForce(pForce);
    }
    for (CCollisionObject* pObject : vCollisionObjects)
    {
        if (bUndo)
            RecordUndo(GetCollisionObjectObject(pObject), c_szDeletionAction);
        DestroyCollisionObject(pObject);
    }
    for (CSceneCamera* pCamera : vCameras)
    {
        if (bUndo)
            RecordUndo(GetSceneCameraObject(pCamera), c_szDeletionAction);
        DestroySceneCamera(pCamera);
    }
    // The local set ends with this call; a pointer kept beyond it would make the next ForgetObject
    // write into freed memory.
    m_pDeletedObjects = nullptr;

    if (bGraphMark)
        MarkAllDirty();
    if (bGraphChanged)
    {
        // Nodes depend on the links and generators above them, so a changed graph calls for a
        // compute and for the proxies to be culled anew.
        SetNeedsCompute();
        m_bProxyCullPending = true;
    }
    if (bProxyCull)
        m_bProxyCullPending = true;
    if (bPrepass)
        InvalidatePrepassGenerators();

    // ForgetObject has only taken the deleted generators out of the old order; rebuilding it takes
    // the changed links into account.
    RebuildGeneratorOrder();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->SelectionChanged(false);
    }
    m_bInvalidateRendering = true;
    return true;
}

// A deletion that touched one prepass generator invalidates the nodes of all of them.
void CTreeModel::InvalidatePrepassGenerators()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsPrepassGenerator())
            pGenerator->InvalidateAllNodes();
    }
}

// Deletes what is selected in the tree: first nodes, then forces, then generators with their
// links. Unlike DeleteObjects it never asks for confirmation, records undo steps in each case and
// leaves the root generator in place even when it is selected.
void CTreeModel::DeleteSelection()
{
    StopCollisionThread();
    bool bProxyCull = false;
    bool bPrepass = false;

    // Selected nodes, deepest first: hand-drawn nodes go with their subtree, any other node stays in
    // the tree as deleted, so that the next compute regrows its place without it.
    std::vector<EyeDisplayObject*> vSelected;
    CollectSelectedObjects(m_pRootNode, vSelected);
    // m_pDeletedObjects is not set on this path, so only DeleteNodeSubtree fills this set.
    std::set<EyeBase*> setDeleted;
    for (auto it = vSelected.rbegin(); it != vSelected.rend(); ++it)
    {
        CNode* pNode = dynamic_cast<CNode*>(*it);
        if (pNode == nullptr || setDeleted.count(pNode) != 0)
            continue;
        bProxyCull = bProxyCull || pNode->IsSecondaryGeometry();
        bPrepass =
            bPrepass || (pNode->GetGenerator() != nullptr && pNode->GetGenerator()->IsPrepassGenerator());
        if (pNode->IsHandDrawn())
        {
            RecordUndo(pNode, c_szDeletionAction);
            // Removing a hand-drawn node also changes its generator and its parent, so both are
            // recorded with it; either may be null.
            RecordUndo(pNode->GetGenerator(), c_szDeletionAction);
            RecordUndo(pNode->GetParentNode(), c_szDeletionAction);
            DeleteNodeSubtree(pNode, setDeleted);
        }
        else
        {
            RecordUndo(pNode, c_szDeletionAction);
            pNode->MarkDeleted();
        }
    }

    // Selected forces: every generator and node records its state first, since their force bindings
    // change.
    std::vector<CForceObject*> vForces;
    // The selected forces are collected first because DestroyForce erases from the list being
    // walked here.
    for (CForceObject* pForce : m_vForces)
    {
        if (pForce->IsSelected())
            vForces.push_back(pForce);
    }
    if (!vForces.empty())
    {
        for (CForceObject* pForce : vForces)
            RecordUndo(pForce, c_szDeletionAction);
        for (CGenerator* pGenerator : m_vGenerators)
        {
            RecordUndo(pGenerator, c_szDeletionAction);
            for (CNode* pNode : pGenerator->GetNodes())
                RecordUndo(pNode, c_szDeletionAction);
        }
        // Destruction waits until all records above are taken, since destroying a single force
        // already changes bindings across the generators and nodes.
        for (CForceObject* pForce : vForces)
            DestroyForce(pForce);
    }

    // Selected generators other than the Tree generator, with the links that touch them.
    const std::vector<CGenerator*> vGenerators = m_vGenerators;
    for (CGenerator* pGenerator : vGenerators)
    {
        if (!pGenerator->IsSelected() || pGenerator->IsRootGenerator())
            continue;
        const std::vector<CLink*> vLinks = m_vLinks;
        for (CLink* pLink : vLinks)
        {
            if (pLink->GetParent() != pGenerator && pLink->GetChild() != pGenerator)
                continue;
            // Both ends are examined while the link still exists, because the generator that stays
            // may be the prepass one.
            for (CGenerator* pEnd : {pLink->GetParent(), pLink->GetChild()})
                bPrepass = bPrepass || (pEnd != nullptr && pEnd->IsPrepassGenerator());
            RecordUndo(pLink, c_szDeletionAction);
            DestroyLink(pLink);
        }
        CNode* pTemplate = pGenerator->GetTemplateNode();
        bProxyCull = bProxyCull || (pTemplate != nullptr && pTemplate->IsSecondaryGeometry());
        RecordUndo(pGenerator, c_szDeletionAction);
        DestroyGenerator(pGenerator);
    }

    if (bProxyCull)
        m_bProxyCullPending = true;
    if (bPrepass)
        InvalidatePrepassGenerators();
    m_bInvalidateRendering = true;
    SetNeedsCompute();
    RebuildGeneratorOrder();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(true, true);
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestRedraw();
    }
}

// Hand-drawn mode
// --------------------------------------------------------------------------------------------

bool CTreeModel::SetHandDrawn(CNode* pNode, bool bExplicit, bool bOn, bool bFlag)
{
    if (pNode == nullptr || !pNode->HasSpine())
        return false;
    const bool bCurrent = pNode->IsHandDrawn();
    const bool bWanted = bExplicit ? bOn : !bCurrent;
    if (bWanted == bCurrent)
        return false;

    std::vector<EyeVec3> vSpine;
    if (bWanted)
    {
        // The spine is read before any state changes, for the stroke is fitted to the shape the
        // node has now. An empty spine refuses the switch while there is still nothing to undo.
        pNode->CollectSpineControlPoints(vSpine);
        if (vSpine.empty())
            return false;
    }

    pNode->RefreshNodeProperties();
    RecordUndo(pNode, "Toggle hand drawn");

    bool bResult = false;
    if (!bWanted)
    {
        bResult = pNode->ClearHandDrawn();
        pNode->Invalidate();
        RemoveControlPoints(pNode, true);
    }
    else
    {
        std::vector<EyeVec3> vPoints;
        // The stroke gets at least 100 points: a spine of 12 control points is resampled to 100,
        // one of 250 keeps 250.
        ResamplePolyline(vSpine, vPoints, std::max<int>(100, static_cast<int>(vSpine.size())));
        // The position and rotation edits become part of the node's own placement values.
        const float fPositionEdit = pNode->GetCommonEditFloat(CNode::eEditPosition);
        if (fPositionEdit != 0.0f)
        {
            // A start of 0.4 with an edit of 0.1 becomes 0.5 with an edit of 0. Without the reset
            // on the next line the edit would still be there to be added again.
            pNode->m_fAbsoluteStartPercent += fPositionEdit;
            pNode->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.0f);
        }
        const float fRotationEdit = pNode->GetCommonEditFloat(CNode::eEditRotation);
        if (fRotationEdit != 0.0f)
        {
            pNode->m_fAngleStartPercent += fRotationEdit;
            pNode->EnsureCommonEdit(CNode::eEditRotation).SetOffsetFloat(0.0f);
        }
        // The same scale goes to the mode switch and to the stroke fit, so both describe the
        // stroke at one size.
        const float fScale = pNode->GetSizeScalar();
        pNode->SetHandDrawn(true, pNode->m_vecStart, pNode->m_matStartFrame, fScale, bFlag);
        pNode->UpdateHandDrawnStart();
        pNode->FitHandDrawnStroke(vPoints, fScale, pNode->GetDefaultStrokeStyle());
        pNode->Invalidate();
    }
    SetNeedsCompute();
    return bResult;
}

// Works in one direction only: a generator that is already hand drawn is left alone, as is one
// without nodes or whose template has no spine.
void CTreeModel::ToggleHandDrawn(CGenerator* pGenerator)
{
    if (pGenerator == nullptr || pGenerator->m_bHandDrawn || pGenerator->GetTemplateNode() == nullptr ||
        !pGenerator->GetTemplateNode()->HasSpine() || pGenerator->GetNodeCount() == 0)
        return;
    RecordUndo(pGenerator, "Toggle hand drawn");
    // Sized for the generator's full node list; AppendNodes advances the index past the entries it
    // fills, and the resize below cuts off the unused rest.
    std::vector<CNode*> vNodes(pGenerator->GetNodes().size());
    size_t nIndex = 0;
    pGenerator->AppendNodes(nIndex, vNodes);
    vNodes.resize(nIndex);
    // Nodes that are already hand drawn come back from this call unchanged, since the wanted state
    // is given explicitly.
    for (CNode* pNode : vNodes)
        SetHandDrawn(pNode, true, true, true);
    pGenerator->SetHandDrawn(true);

    std::vector<CGenerator*> vParents;
    GetParents(pGenerator, vParents);
    // The target flag is exclusive among the children of one parent. With no parent or with
    // several there is no single group of siblings to compare, so the flags stay as they are.
    if (vParents.size() == 1)
    {
        std::vector<CGenerator*> vSiblings;
        GetChildren(vParents.front(), vSiblings);
        // A sibling that loses the target comes back as the target with the same undo step.
        for (CGenerator* pSibling : vSiblings)
            if (pSibling != pGenerator && pSibling->m_bHandDrawnTarget)
            {
                RecordUndo(pSibling, "Toggle hand drawn");
                pSibling->m_bHandDrawnTarget = false;
            }
        pGenerator->m_bHandDrawnTarget = true;
    }
    SetNeedsCompute();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestUpdate(0);
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, true);
    }
}

// Flips each selected node on its own, so a mixed selection swaps: hand-drawn nodes are cleared
// and the others become hand drawn.
void CTreeModel::ConvertSelectionToHandDrawn()
{
    std::vector<EyeDisplayObject*> vSelected;
    UpdateCounts(vSelected, true);
    for (EyeDisplayObject* pObject : vSelected)
    {
        if (CNode* pNode = dynamic_cast<CNode*>(pObject))
            SetHandDrawn(pNode, false, false, false);
    }
    SetNeedsCompute();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, true);
    }
}

void CTreeModel::ClearFreehandEdits()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        for (CNode* pNode : pGenerator->GetNodes())
        {
            // Only nodes with edits that are still in the tree get an undo step, and they get it
            // before the refresh below touches the generator's nodes.
            if (pNode->HasNodeEdits() && !pNode->m_bDeleted)
                RecordUndo(pNode, "clear freehand edits");
        }
        pGenerator->RefreshNodesOnLevel();
    }
    m_bInvalidateRendering = true;
    SetNeedsCompute();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Collision proxies
// --------------------------------------------------------------------------------------------

void CTreeModel::CullProxies()
{
    struct SProxy
    {
        CNode* m_pNode;
        float m_fPriority;
    };
    std::vector<SProxy> vProxies;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate == nullptr || !pTemplate->HasProxyGeometry())
            continue;
        for (CNode* pNode : pGenerator->GetNodes())
            vProxies.push_back({pNode, pNode->GetProxySecondValue()});
    }
    for (const SProxy& rProxy : vProxies)
        rProxy.m_pNode->SetCulled(true);
    // The stable sort leaves proxies of equal priority in generator and node order, so the same
    // model gives the same choice each time.
    std::stable_sort(vProxies.begin(), vProxies.end(),
                     [](const SProxy& a, const SProxy& b) { return a.m_fPriority > b.m_fPriority; });

    const int nCount = static_cast<int>(vProxies.size());
    if (g_pSysApp != nullptr)
        g_pSysApp->BeginProgress("Culling Proxies", nCount, true);
    std::vector<CNode*> vKept;
    bool bCancelled = false;
    for (int i = 0; i < nCount; ++i)
    {
        CNode* pNode = vProxies[static_cast<size_t>(i)].m_pNode;
        // Such a node stays culled and does not take up room, because it never enters the kept
        // list.
        if (!pNode->m_bValidPosition || pNode->m_bDeleted || pNode->m_bExcluded)
            continue;
        char szText[64];
        std::snprintf(szText, sizeof(szText), "Pass %d of %d", i, nCount);
        if (g_pSysApp != nullptr && !g_pSysApp->StepProgress(i, szText))
        {
            bCancelled = true;
            break;
        }
        const EyeVec3 vPosition = pNode->GetStartPosition();
        const float fRadius = pNode->GetProxyFirstValue();
        const bool bOverlaps =
            std::any_of(vKept.begin(), vKept.end(),
                        [&](CNode* pKept)
                        {
                            const float fDistance = (pKept->GetStartPosition() - vPosition).Length();
                            // The threshold is the sum of both radii times the spacing. Radii 2
                            // and 1 with spacing 1 give 3: a distance of 2.5 overlaps, while
                            // exactly 3 does not. Spacing 0.5 lowers the threshold to 1.5 and lets
                            // proxies interpenetrate.
                            return fDistance < (fRadius + pKept->GetProxyFirstValue()) * m_fProxySpacing;
                        });
        if (!bOverlaps)
            vKept.push_back(pNode);
    }
    if (!bCancelled)
    {
        // Only the kept nodes are switched back on; the rest keep the culled state given to them
        // before the sort.
        for (CNode* pNode : vKept)
            pNode->SetCulled(false);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->EndProgress();
    m_bInvalidateRendering = true;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Growth wizard
// ----------------------------------------------------------------------------------------------------

void CTreeModel::ApplyGrowthWizard(bool bInPlace)
{
    // The loop below walks m_vComputeOrder, which has to match the present links first.
    RebuildGeneratorOrder();
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (CNode* pTemplate = pGenerator->GetTemplateNode())
            pTemplate->ApplyGeneratorDefaults(pGenerator->GetDerivedProperties(), bInPlace,
                                              pGenerator->GetLevel());
    }
}

// Lightmap scalars
// ----------------------------------------------------------------------------------------------------

void CTreeModel::ResetLightmapScalars()
{
    if (m_pRootNode != nullptr)
        m_pRootNode->ResetLightmapScalars();
    for (CForceObject* pForce : m_vForces)
    {
        if (pForce == nullptr)
            continue;
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pForce, "reset lightmap scalars", false);
        pForce->ResetLightmapScale();
    }
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator == nullptr)
            continue;
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pGenerator, "reset lightmap scalars", false);
        pGenerator->ApplyLightmapDefaults();
    }
    // The reset reaches all generators, so the whole model is marked dirty, and the unwrap is
    // flagged as stale along with it.
    MarkAllDirty();
    m_bUnwrapStale = true;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestMaterialPaneRefresh();
    }
}
