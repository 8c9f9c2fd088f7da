// What a generator does with its own property edits, the seeding of its nodes, and the two node
// update drivers of a compute pass (all at once, or in time slices).
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/AffinityLoop.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"
#include "model/tree/TreeModel.h"
#include "platform/CpuTopology.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <utility>

namespace
{
bool RowModified(const EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->m_bModified;
}

// Nodes of serial updates go by seed id, so that force-dependent results do not depend on list order.
std::vector<CNode*> SortedBySeedId(const std::vector<CNode*>& vNodes)
{
    std::vector<CNode*> vSorted = vNodes;
    std::stable_sort(vSorted.begin(), vSorted.end(),
                     [](const CNode* a, const CNode* b) { return a->m_uiSeedId < b->m_uiSeedId; });
    return vSorted;
}

void GrowBounds(EyeBounds& rBounds, CNode* pNode)
{
    const EyeBounds cBox = pNode->GetBoundingBox();
    if (cBox.IsValid())
        rBounds.Include(cBox);
}

// Every force that uses the generator's geometry rebuilds what it holds of a changed node.
void TellForces(const std::vector<CForceObject*>& vForces, CNode* pNode)
{
    for (CForceObject* pForce : vForces)
        pForce->OnNodeChanged(pNode);
}

// The changes to shared lists that the nodes of a parallel update made, kept by each worker with the
// node's position in the update's list, and the worker's answers of its child generators.
using TIndexedChanges = std::pair<int, CNode::SDeferredChildChanges>;
struct SWorkerChanges
{
    std::vector<TIndexedChanges> m_vKept;
    std::vector<CNode::SPlacementAnswer> m_vAnswers;
};
using TWorkerChanges = std::vector<SThreadSlot<SWorkerChanges>>;

// Whether a node asked for its children can have any: its generator has links to children, or there
// are child nodes left to delete. A node of a generator without links (a leaf) keeps asking after its
// children went, so that a link made later still finds it waiting for them.
bool MakesChildren(const CNode* pNode)
{
    const CGenerator* pGenerator = pNode->GetGenerator();
    const CTreeModel* pModel = pNode->GetTreeModel();
    return pNode->HasChildNodes() || pGenerator == nullptr || pModel == nullptr ||
           pModel->HasLinksFrom(pGenerator);
}

// Whether the node walk has anything to do at the node: compute it, build its geometry or make its
// children (the others are only visited).
bool HasWalkWork(const CNode* pNode)
{
    return pNode->m_bNeedsCompute || pNode->m_bNeedsGeometry ||
           (pNode->m_bNeedsChildren && MakesChildren(pNode));
}

SComputeBudget* BudgetOf(CNode* pNode)
{
    CGenerator* pGenerator = pNode->GetGenerator();
    return pGenerator != nullptr ? &pGenerator->m_sComputeBudget : nullptr;
}

// Runs a step with pBudget named for the geometry it builds. An allocation that fails (beyond the
// budget, or with memory gone) ends the step there and marks the budget as passed; the tree model
// stops the generator once the stage of the pass that ran the step is done. Nothing is thrown on: the
// step then counts as having changed what it computed.
template <typename TStep> bool StepWithinBudget(SComputeBudget* pBudget, TStep&& step)
{
    const CComputeBudgetScope cScope(pBudget);
    try
    {
        return step();
    }
    catch (const std::bad_alloc&)
    {
        if (pBudget != nullptr)
            pBudget->MarkExceeded();
        return true;
    }
}

// Updates a node within its generator's budget (StepWithinBudget).
bool UpdateWithinBudget(CNode* pNode, int32_t nPass)
{
    SComputeBudget* pBudget = BudgetOf(pNode);
    if (pBudget != nullptr)
    {
        // A generator past its budget computes no more nodes; every few nodes that have work (the
        // others allocate nothing) the process's heap is compared with the bound of the whole pass.
        // The comparison asks the allocator for its statistics, which walks and locks every arena:
        // an allocation on another worker meanwhile waits for the lock asleep, and waking it costs
        // more than the walk. The nodes of the pass are counted together, whichever thread updates
        // them, and the heap is asked at the spacing CountNodeWithWork gives the team this node
        // updates on.
        if (pBudget->WasExceeded())
            return false;
        const CTreeModel* pModel = pNode->GetTreeModel();
        const bool bWork = HasWalkWork(pNode) || (pModel != nullptr && pModel->m_bComputeAll);
        if (bWork && SComputeBudget::CountNodeWithWork(omp_get_num_threads()) &&
            pBudget->HeapPastPassBound())
            return false;
    }
    return StepWithinBudget(pBudget, [pNode, nPass]() { return pNode->Update(nPass); });
}

// Computes a dirty node ahead of its update within its generator's budget, as the update would have
// computed it; a generator past its budget computes no more nodes. True when the node computed (or
// began to).
bool ComputeWithinBudget(CNode* pNode)
{
    SComputeBudget* pBudget = BudgetOf(pNode);
    if (pBudget != nullptr && pBudget->WasExceeded())
        return false;
    return StepWithinBudget(pBudget, [pNode]() { return pNode->ComputeIfDirty(); });
}

// Updates the node at position i of a parallel update on this worker: the node makes and links its
// own new children; entering them in the child generators' lists (and drawing their random tags,
// deleting children no longer placed and storing whether the node placed its children itself) is kept
// in rWorker for ApplyInNodeOrder, so that no worker waits for another and the result is the same at
// every thread count.
bool UpdateKeepingChildChanges(CNode* pNode, int32_t nPass, int i, SWorkerChanges& rWorker)
{
    CNode::SDeferredChildChanges cChanges;
    cChanges.m_pPlacementAnswers = &rWorker.m_vAnswers;
    cChanges.m_nPosition = i;
    bool bChanged = false;
    {
        CNode::SDeferredChildScope cCollect(cChanges);
        bChanged = UpdateWithinBudget(pNode, nPass);
    }
    if (!cChanges.m_vCreated.empty() || !cChanges.m_vRemoved.empty())
        rWorker.m_vKept.emplace_back(i, std::move(cChanges));
    return bChanged;
}

// Makes the kept changes of every worker in the order of the nodes' positions, as a serial update
// would have made them, and empties the workers' lists; a team of nThreads writes what only needs
// places worked out beforehand.
void ApplyInNodeOrder(TWorkerChanges& vWorkerChanges, int nThreads)
{
    // Each child generator takes the answer of its parent latest in the list.
    std::vector<CNode::SPlacementAnswer> vLatest;
    for (SThreadSlot<SWorkerChanges>& rSlot : vWorkerChanges)
    {
        for (const CNode::SPlacementAnswer& rAnswer : rSlot.m_value.m_vAnswers)
            CNode::SPlacementAnswer::KeepLatest(vLatest, rAnswer);
        rSlot.m_value.m_vAnswers.clear();
    }
    for (const CNode::SPlacementAnswer& rAnswer : vLatest)
        rAnswer.m_pGenerator->m_bParentProvidesPlacements.store(rAnswer.m_bParentProvides,
                                                                std::memory_order_relaxed);

    std::vector<TIndexedChanges*> vChildChanges;
    for (SThreadSlot<SWorkerChanges>& rSlot : vWorkerChanges)
        for (TIndexedChanges& rChanges : rSlot.m_value.m_vKept)
            vChildChanges.push_back(&rChanges);
    if (vChildChanges.empty())
        return;
    std::sort(vChildChanges.begin(), vChildChanges.end(),
              [](const TIndexedChanges* a, const TIndexedChanges* b) { return a->first < b->first; });
    std::vector<CNode::SDeferredChildChanges*> vInOrder;
    vInOrder.reserve(vChildChanges.size());
    for (TIndexedChanges* pChanges : vChildChanges)
        vInOrder.push_back(&pChanges->second);
    CNode::ApplyDeferredChildChanges(vInOrder, nThreads);
    for (SThreadSlot<SWorkerChanges>& rSlot : vWorkerChanges)
        rSlot.m_value.m_vKept.clear();
}
} // namespace

void CGenerator::Compute()
{
    m_bAssigningProperties = false;
    const bool bPrepass = IsPrepassGenerator();
    bool bRebuildPropertyBar = false;

    // Masks.
    bool bMasksModified = RowModified(m_pMasksProperty);
    if (m_pMasksProperty != nullptr)
    {
        for (EyeProperty* pItem : m_pMasksProperty->GetAllChildren())
            bMasksModified = bMasksModified || RowModified(pItem);
    }
    // The mask choices follow the model's asset library; without one they stay as they are (an empty
    // list would turn every chosen mask into "None").
    CAssets* pAssets = m_pTreeModel != nullptr ? m_pTreeModel->GetAssets() : nullptr;
    if (RowModified(m_pMasksProperty) && pAssets != nullptr)
    {
        TAssetNameList vMasks;
        GetMaskNames(pAssets, vMasks);
        UpdateMaskChoices(vMasks);
    }

    // Mode and anchors.
    if (RowModified(m_pModeProperty))
    {
        m_nMode = m_pModeProperty->GetInt();
        InvalidateChildPlacements();
        bRebuildPropertyBar = true;
    }
    if (RowModified(m_pAnchorsProperty))
        InvalidateChildPlacements();
    // The nodes a pass deleted for the budget are placed again with the changed values.
    if (m_bStoppedPastBudget)
    {
        m_bStoppedPastBudget = false;
        InvalidatePlacementsStoppedSince();
    }

    CGenerationAlgorithm* pAlgorithm = GetAlgorithm(m_nMode);
    if (m_pGenerationSeedProperty != nullptr)
    {
        if (m_bRootGenerator)
        {
            if (RowModified(m_pSizeScalarProperty) && !m_vNodes.empty())
                m_vNodes.front()->SetSizeScalar(
                    EvaluatePropertyForParent(m_vNodes.front(), m_pSizeScalarProperty, nullptr, 0.0f));
        }
        else if (RowModified(m_pGenerationSeedProperty))
        {
            // Also when an undo gives the seed back: the undo takes the nodes of the other seed, keeps
            // them in the opposite step and deletes them before the step's node records are read.
            m_bBatchesDirty = true;
            InvalidateChildPlacements();
            if (IsRestoringUndo() && m_pTreeModel != nullptr && m_pTreeModel->m_fnTakeNodesForNewSeed)
                m_pTreeModel->m_fnTakeNodesForNewSeed(this);
            else
                DeleteNodesForNewSeed();
        }

        const EyeProperty* apShared[] = {m_pFirstProperty,
                                         m_pLastProperty,
                                         m_pActiveProperty,
                                         m_pRotationProperty,
                                         m_pPositionProperty,
                                         m_pClipProperty,
                                         m_pPassProperty,
                                         m_pSizeScalarProperty,
                                         m_pSinkProperty,
                                         m_pIncludeContainersProperty,
                                         m_pExcludeContainersProperty,
                                         m_pExtendParentProperty,
                                         m_pExtendParentCountProperty,
                                         m_pClickPlaceProperty,
                                         m_pPruningProperty,
                                         m_pKnockoutProperty,
                                         m_pProximityRangeProperty,
                                         m_pProximityWeightProperty,
                                         m_pResolutionProperty,
                                         m_pMeshAlignmentProperty};
        const bool bSharedChanged = std::any_of(std::begin(apShared), std::end(apShared), RowModified);
        if (bSharedChanged && m_bHandDrawn)
        {
            // Hand-drawn nodes are never re-placed: the new values reach them directly.
            for (CNode* pNode : m_vNodes)
            {
                SRandomStream stream = 0;
                ReduceSeed(stream, pNode->GetHierarchySeed());
                CNode* pParent = pNode->GetParentNode();
                if (RowModified(m_pSizeScalarProperty))
                    pNode->SetSizeScalar(EvaluatePropertyForNode(pParent, m_pSizeScalarProperty, &stream,
                                                                 pNode->GetRelativeStartPercent(), 0.0f,
                                                                 22.0f));
                if (RowModified(m_pSinkProperty))
                {
                    ReduceSeed(stream, pNode->GetHierarchySeed());
                    pNode->SetSink(EvaluatePropertyForNode(pParent, m_pSinkProperty, &stream,
                                                           pNode->GetRelativeStartPercent(), 0.0f, 25.0f));
                }
            }
        }

        if (pAlgorithm != nullptr)
            pAlgorithm->UpdateChangeFlags();
        if (bSharedChanged || (pAlgorithm != nullptr && pAlgorithm->GetRegenerate()))
        {
            InvalidateChildPlacements();
            InvalidateAllNodes();
        }
        if (RowModified(m_pGenerationSeedProperty) ||
            (pAlgorithm != nullptr && pAlgorithm->GetReplaceNodes()))
            InvalidatePlacement();
        if (pAlgorithm != nullptr && pAlgorithm->GetRebuildPropertyBar())
            bRebuildPropertyBar = true;
    }

    // Template properties.
    bool bSeedChanged = false;
    bool bAllKeepAssigning = true;
    bool bNotifySelection = false;
    bool bInvalidateParent = false;
    const int32_t nGate = m_pTemplateNode != nullptr ? m_pTemplateNode->GetListGateRecord() : -1;
    const bool bGateModified = nGate >= 0 && static_cast<size_t>(nGate) < m_vDerivedProperties.size() &&
                               RowModified(m_vDerivedProperties[static_cast<size_t>(nGate)]);
    auto SeedReferenceError = [](EyeProperty* P)
    {
        EyePrintf(g_pSysApp,
                  "<error>[INTERNAL ERROR] '%s' seed reference greater than the number of reported "
                  "seeds.\n",
                  P != nullptr ? P->GetName().c_str() : "undefined");
    };
    // An edited record whose edits do not keep assigning asks for a compute of the tree.
    auto ComputeAgainUnlessKeptAssigning = [&](const SPropertyRecord& rRecord)
    {
        if (rRecord.m_bKeepAssigning)
            return;
        bAllKeepAssigning = false;
        if (m_pTreeModel != nullptr)
            m_pTreeModel->SetNeedsCompute();
    };
    for (size_t r = 0; r < m_vDerivedProperties.size() && r < m_vPropertyRecords.size(); ++r)
    {
        EyeProperty* P = m_vDerivedProperties[r];
        if (P == nullptr)
            continue;
        const SPropertyRecord& record = m_vPropertyRecords[r];
        const bool bModified = RowModified(P) || (record.m_bMaterialList && bGateModified);
        if (!bModified)
        {
            if (!record.m_bMaterialList || !P->IsMultiProperty())
                continue;
            // An edited row of a list reaches the nodes through the record's seed.
            EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(P);
            for (size_t nRow = 0; nRow < pList->GetRowCount(); ++nRow)
            {
                const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(nRow));
                if (std::none_of(vRow.begin(), vRow.end(), RowModified))
                    continue;
                if (record.m_nSeedIndex != -1)
                {
                    if (record.m_nSeedIndex < 0 || static_cast<uint32_t>(record.m_nSeedIndex) >= m_nNumSeeds)
                    {
                        SeedReferenceError(P);
                        return;
                    }
                    m_vSeedProperties[static_cast<size_t>(record.m_nSeedIndex)].m_bChanged = true;
                    bSeedChanged = true;
                }
                else
                {
                    // A list without a seed of its own has no seed to mark: the list is assigned to the
                    // nodes again, as for an edit of the whole list.
                    ComputeAgainUnlessKeptAssigning(record);
                    AssignPropertyToAllNodes(static_cast<uint32_t>(r));
                }
                if (record.m_bUvPatchColumn && !vRow.empty())
                {
                    EyeProperty* pMaterial = vRow[record.m_bGeometryColumn && vRow.size() > 1 ? 1 : 0];
                    if (CUvPatchProperty* pPatch = dynamic_cast<CUvPatchProperty*>(vRow.back()))
                        pPatch->SetMaterialId(pMaterial->GetInt());
                }
                break;
            }
            // The mesh column offers the cut-out meshes of each row's material.
            if (record.m_bMeshColumn)
                UpdateManyMeshAssetProperty(this, P, record, true);
            continue;
        }

        ComputeAgainUnlessKeptAssigning(record);
        if (record.m_bInvalidateParent)
            bInvalidateParent = true;
        if (record.m_bFullRecompute && m_pTreeModel != nullptr &&
            !CDeferredFullRecomputeScope::Defer(m_pTreeModel))
            m_pTreeModel->MarkAllDirty();
        if (record.m_bReplaceChildren && !IsLoadingDocument())
            InvalidateChildPlacements();
        if (record.m_bNotifySelection)
            bNotifySelection = true;
        if (record.m_bRefreshWhenSelected)
            bRebuildPropertyBar = true;
        if (record.m_bPlainChoices && g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(true, false);
        if (record.m_bPrepassEdit && m_pTreeModel != nullptr)
        {
            m_pTreeModel->ApplyHighlightPreference();
            m_pTreeModel->m_bDisplayRefresh = true;
        }
        if (record.m_nSeedIndex == -1)
        {
            AssignPropertyToAllNodes(static_cast<uint32_t>(r));
        }
        else if (record.m_nSeedIndex < 0 || static_cast<uint32_t>(record.m_nSeedIndex) >= m_nNumSeeds)
        {
            SeedReferenceError(P);
            return;
        }
        else
        {
            m_vSeedProperties[static_cast<size_t>(record.m_nSeedIndex)].m_bChanged = true;
            bSeedChanged = true;
        }
    }

    m_bAssigningProperties = bAllKeepAssigning;
    for (SSeedProperty& seed : m_vSeedProperties)
    {
        if (RowModified(seed.m_pProperty))
        {
            seed.m_bChanged = true;
            bSeedChanged = true;
            m_bAssigningProperties = false;
        }
    }

    // Forces.
    bool bForcesChanged = RowModified(m_pForcesSeedProperty) || RowModified(m_pAllowForcesProperty);
    if (RowModified(m_pAllowForcesProperty) && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    // Every binding's remembered switch is brought up to date; one that differs counts as a change.
    for (SGeneratorForce& force : m_vGeneratorForces)
    {
        const bool bSwitched = force.Refresh();
        bForcesChanged = bForcesChanged || bSwitched || force.IsStrengthModified();
    }

    if (bNotifySelection)
    {
        if (m_pTemplateNode != nullptr)
            m_pTemplateNode->OnGeneratorPropertiesApplied(m_vDerivedProperties);
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->SelectionChanged(false);
            g_pSysApp->RequestUpdate(0);
        }
    }
    if (bSeedChanged || bForcesChanged || bNotifySelection)
    {
        ReseedNodes(bForcesChanged, bNotifySelection);
        for (SSeedProperty& seed : m_vSeedProperties)
            seed.m_bChanged = false;
    }

    if (bInvalidateParent)
    {
        m_cMessages.Clear();
        if (m_pTreeModel != nullptr)
        {
            std::vector<CGenerator*> vParents;
            m_pTreeModel->GetParents(this, vParents);
            for (CGenerator* pParent : vParents)
                pParent->InvalidateAllNodes();
        }
    }

    if (bMasksModified)
    {
        RefreshParentChildData();
        InvalidateChildPlacements();
    }

    if (bPrepass && IsPrepassGenerator() && m_pTreeModel != nullptr)
        m_pTreeModel->InvalidatePrepassGenerators(this);

    if (m_pTemplateNode != nullptr && m_pTemplateNode->IsBatched())
    {
        if (!IsHidden() && m_pTreeModel != nullptr && m_pTreeModel->HasParent(this))
            m_pTreeModel->SetNeedsCompute();
        m_bNodesChanged = true;
    }

    if ((bSeedChanged || bAllKeepAssigning) && m_pTreeModel != nullptr)
    {
        m_pTreeModel->SetNeedsCompute();
        m_pTreeModel->m_bAssignOnly = m_pTreeModel->m_bAssignOnly && bAllKeepAssigning;
    }

    if (bForcesChanged)
    {
        const bool bEditable = m_pAllowForcesProperty != nullptr && m_pAllowForcesProperty->GetBool() &&
                               !(m_pTemplateNode != nullptr && m_pTemplateNode->IsStartNode());
        for (SGeneratorForce& force : m_vGeneratorForces)
        {
            if (force.m_pStrengthProperty != nullptr)
                force.m_pStrengthProperty->SetEditable(bEditable);
        }
    }

    m_bAssigningProperties = false;
    if (g_pSysApp != nullptr)
    {
        if (bRebuildPropertyBar)
            g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->RequestRedraw();
    }
}

void CGenerator::DeleteNodesForNewSeed()
{
    const std::vector<CNode*> vNodes = m_vNodes;
    for (CNode* pNode : vNodes)
    {
        if (std::find(m_vNodes.begin(), m_vNodes.end(), pNode) == m_vNodes.end())
            continue;
        // A node on a parent node leaves the parent's children first.
        if (CNode* pParent = pNode->GetParentNode())
            pParent->RemoveChild(pNode, true);
        pNode->DeleteSubtree(true, false);
    }
    m_vNodes.clear();
    m_vVisibleNodes.clear();
    m_nNumNodes = 0;
    m_nNumVisibleNodes = 0;
}

void CGenerator::ApplySeedingInvalidation(SNodeSeeding& rSeeding)
{
    if (rSeeding.m_bGeometryInvalidationFirst)
        rSeeding.m_pNode->InvalidateGeometry();
    if (rSeeding.m_bInvalidatePending)
        rSeeding.m_pNode->Invalidate();
    rSeeding.m_bGeometryInvalidationFirst = false;
    rSeeding.m_bInvalidatePending = false;
}

void CGenerator::AssignNodeSeeds(CNode* pNode, bool bForces, bool bAll)
{
    if (pNode == nullptr || pNode->IsHiddenOrIsolated())
        return;
    if (m_pTreeModel != nullptr && m_pTreeModel->m_bComputingSuspended)
        return;
    const uint32_t h = pNode->GetHierarchySeed();
    for (uint32_t i = 0; i < m_nNumSeeds; ++i)
    {
        if (!bAll && !m_vSeedProperties[i].m_bChanged)
            continue;
        uint32_t* pSlot = pNode->GetSeedSlot(static_cast<int32_t>(i));
        EyeProperty* pSeed = m_vSeedProperties[i].m_pProperty;
        if (pSlot != nullptr && pSeed != nullptr)
            *pSlot = RestartSeedStream(h, static_cast<uint32_t>(ReadPropertyInt(pSeed)));
    }

    // Every record and force of the node is evaluated at the same place with the same noise terms.
    SNodeSeeding seeding;
    GatherNodeSeeding(pNode, seeding);
    seeding.m_bOnWorker = omp_in_parallel() != 0;
    // A start node reacts to its values as they arrive (its model's settings): it is invalidated then.
    const bool bStartNode = pNode->IsStartNode();
    seeding.m_bDeferInvalidation = !bStartNode;

    if (bStartNode)
        pNode->SetSizeScalar(EvaluateForSeeding(seeding, m_pSizeScalarProperty, nullptr, 0.0f));

    const size_t nRecords = m_vPropertyRecords.size();
    for (size_t r = 0; r < nRecords; ++r)
    {
        if (!bAll)
        {
            const int32_t nSeed = m_vPropertyRecords[r].m_nSeedIndex;
            const bool bSeedChanged = nSeed >= 0 && static_cast<uint32_t>(nSeed) < m_nNumSeeds &&
                                      m_vSeedProperties[static_cast<size_t>(nSeed)].m_bChanged;
            if (!bSeedChanged)
                continue;
        }
        // Drawn again for a changed seed, a record keeps a node that comes out the same valid.
        AssignRecord(pNode, static_cast<uint32_t>(r), !bAll, &seeding);
    }
    ApplySeedingInvalidation(seeding);

    if (bForces || bAll)
    {
        const uint32_t uForcesSeed = m_pForcesSeedProperty != nullptr
                                         ? static_cast<uint32_t>(ReadPropertyInt(m_pForcesSeedProperty))
                                         : 0u;
        pNode->m_uiForceRandom = RestartSeedStream(h, uForcesSeed);
        const bool bEnabled = ReadPropertyBool(m_pAllowForcesProperty) &&
                              !(m_pTemplateNode != nullptr && m_pTemplateNode->IsStartNode());
        for (size_t j = 0; j < m_vGeneratorForces.size(); ++j)
        {
            CSplineProperty* pStrength = m_vGeneratorForces[j].m_pStrengthProperty;
            if (pStrength == nullptr)
                continue;
            const float fStrength = EvaluateForSeeding(seeding, pStrength, &pNode->m_uiForceRandom, 0.0f);
            pStrength->EnsureProfileCurve();
            pNode->SetForceBinding(static_cast<int32_t>(j), pStrength->m_bEnabled && bEnabled, fStrength,
                                   pStrength->m_pProfileCurve);
        }
        pNode->Invalidate();
    }
}

void CGenerator::RefreshPropertiesForWorkers()
{
    for (EyeProperty* pProperty : m_vProperties)
        pProperty->Refresh();
    // Every parallel loop starts with no remembered material row on any worker (nor on this thread):
    // a row from an earlier loop belongs to a node that is not assigned now.
    const size_t nSlots = static_cast<size_t>(std::max(1, omp_get_max_threads()));
    m_vChosenMaterialRows.assign(std::max(nSlots, m_vChosenMaterialRows.size()), SThreadSlot<int32_t>(-1));
    m_nChosenMaterialRow = -1;
}

void CGenerator::RefreshPropertiesForChildWorkers()
{
    RefreshPropertiesForWorkers();
    // The workers place, seed and bind the children of these nodes, reading the child generators'
    // properties as they stand: those are brought up to date before they start.
    if (m_pTreeModel != nullptr)
    {
        std::vector<CGenerator*> vChildGenerators;
        m_pTreeModel->GetChildren(this, vChildGenerators);
        for (CGenerator* pChild : vChildGenerators)
            pChild->RefreshPropertiesForWorkers();
    }
}

void CGenerator::ReseedNodes(bool bForces, bool bAll)
{
    RefreshPropertiesForWorkers();
    const int nCount = static_cast<int>(m_vVisibleNodes.size());
    // Every property update of a generator comes here, most often with no nodes at all (while a model
    // is read): a thread team is started only when there is enough work to share.
    constexpr int c_nMinParallelNodes = 64;
    // An edited record that refits hand-drawn strokes drops the nodes' control points through the
    // model's one list (and frees the point objects, which the property bar may show): such an
    // update seeds the nodes on this thread.
    bool bRefits = false;
    for (size_t r = 0; r < m_vPropertyRecords.size() && r < m_vDerivedProperties.size() && !bRefits; ++r)
        bRefits = m_vPropertyRecords[r].m_bRefitOnChange && m_vDerivedProperties[r] != nullptr &&
                  m_vDerivedProperties[r]->m_bModified;
#pragma omp parallel for schedule(static) if (nCount >= c_nMinParallelNodes && !bRefits)
    for (int i = 0; i < nCount; ++i)
        AssignNodeSeeds(m_vVisibleNodes[static_cast<size_t>(i)], bForces, bAll);
}

bool CGenerator::IsSerialUpdate(const std::vector<CForceObject*>& vForces)
{
    if (m_pTemplateNode != nullptr && m_pTemplateNode->UpdatesSerially())
        return true;
    if (!m_vNodes.empty())
    {
        CNode* pParent = m_vNodes.front()->GetParentNode();
        if (pParent != nullptr && pParent->ChildrenUpdateSerially())
            return true;
    }
    return std::any_of(vForces.begin(), vForces.end(),
                       [this](CForceObject* pForce) { return UsesForce(pForce); });
}

void CGenerator::UpdateNodes(EyeBounds& rModelBounds, const std::vector<CForceObject*>& vForces,
                             bool& rbAnyChanged)
{
    m_bPassRunning = false;
    m_bAnyNodeChanged = false;
    EyeTimer cTimer;
    cTimer.Start();

    if (m_bSkipNodeUpdates)
    {
        cTimer.Stop();
        m_fUpdateMilliseconds = cTimer.GetElapsedMilliseconds();
        return;
    }

    // Nodes that compute before the walk but were made or invalidated after the pre-pass (their
    // parent computed in the walk) take their two steps here; Update(0) leaves all of them alone.
    if (UpdatePendingPrepassNodes())
        m_bAnyNodeChanged = true;

    if (IsSerialUpdate(vForces))
    {
        for (CNode* pNode : SortedBySeedId(m_vNodes))
        {
            const bool bChanged = UpdateWithinBudget(pNode, 0);
            if (bChanged)
                m_bAnyNodeChanged = true;
            GrowBounds(rModelBounds, pNode);
            if (bChanged)
                TellForces(vForces, pNode);
        }
    }
    else
    {
        const int W = NodeUpdateWorkers();
        if (UsesNodeTeam(W))
        {
            // The node list does not change while the nodes update (children belong to other
            // generators), and UpdateNodesInParallel reads it only then: no copy is needed.
            if (UpdateNodesInParallel(m_vNodes, 0, W, rModelBounds))
                m_bAnyNodeChanged = true;
        }
        else
        {
            // Few nodes update here while the other processors wait for the next level: what a node
            // can share out and is worth a thread (the rings of a big skin) gets a team of its own.
            const AffinityLoop::CAloneScope cAlone(W > 1 && BuildsGeometry());
            const std::vector<CNode*> vNodes = m_vNodes;
            for (CNode* pNode : vNodes)
            {
                if (UpdateWithinBudget(pNode, 0))
                    m_bAnyNodeChanged = true;
                GrowBounds(rModelBounds, pNode);
            }
        }
    }

    cTimer.Stop();
    m_fUpdateMilliseconds = cTimer.GetElapsedMilliseconds();
    m_bNodesChanged = true;
    rbAnyChanged = rbAnyChanged || m_bAnyNodeChanged;
    m_bUpdateDone = true;
    m_bFullUpdate = false;
}

bool CGenerator::UsesNodeTeam(int nWorkers) const
{
    if (m_vNodes.empty())
        return false;
    // A level the walk only visits (an edit below it) has nothing to share: waking the team would
    // cost more than the visits, and on a busy machine its end waits for a worker's core.
    const bool bComputeAll = m_pTreeModel != nullptr && m_pTreeModel->m_bComputeAll;
    if (!bComputeAll && std::none_of(m_vNodes.begin(), m_vNodes.end(), HasWalkWork))
        return false;
    // Few nodes (a trunk) update on the calling thread: the team's start and end, and handing a
    // sleeping worker a share, cost more than most of their work (a trunk's rings and seeding take
    // a few hundred microseconds); work worth sharing starts a team of its own (BuildsGeometry).
    return static_cast<int>(m_vNodes.size()) > nWorkers / 4;
}

bool CGenerator::BuildsGeometry() const
{
    const bool bComputeAll = m_pTreeModel != nullptr && m_pTreeModel->m_bComputeAll;
    return bComputeAll ||
           std::any_of(m_vNodes.begin(), m_vNodes.end(),
                       [](const CNode* pNode) { return pNode->m_bNeedsCompute || pNode->m_bNeedsGeometry; });
}

bool CGenerator::UpdateNodesInParallel(const std::vector<CNode*>& vNodes, int32_t nPass, int nThreads,
                                       EyeBounds& rBounds)
{
    const int W = std::max(1, nThreads);
    RefreshPropertiesForChildWorkers();
    const int nCount = static_cast<int>(vNodes.size());
    std::vector<SThreadSlot<uint8_t>> vChanged(static_cast<size_t>(W), SThreadSlot<uint8_t>(0));
    std::vector<SThreadSlot<EyeBounds>> vBounds(static_cast<size_t>(W));
    TWorkerChanges vWorkerChanges(static_cast<size_t>(W));
    ParallelForWithAffinity(nCount, W,
                            [&](int i, int nWorker)
                            {
                                const size_t t = static_cast<size_t>(nWorker);
                                CNode* pNode = vNodes[static_cast<size_t>(i)];
                                if (UpdateKeepingChildChanges(pNode, nPass, i, vWorkerChanges[t].m_value))
                                    vChanged[t].m_value = 1;
                                GrowBounds(vBounds[t].m_value, pNode);
                            });
    ApplyInNodeOrder(vWorkerChanges, W);
    bool bChanged = false;
    for (int t = 0; t < W; ++t)
    {
        if (vChanged[static_cast<size_t>(t)].m_value)
            bChanged = true;
        rBounds.Include(vBounds[static_cast<size_t>(t)].m_value);
    }
    return bChanged;
}

namespace
{
// Whether an ancestor that computes in the walk (not before it) will compute, rebuild or place its
// children again in this pass: the node then waits for the walk, which places it anew.
bool WaitsForWalk(CNode* pNode, bool bComputeAll)
{
    for (CNode* pAncestor = pNode->GetParentNode(); pAncestor != nullptr;
         pAncestor = pAncestor->GetParentNode())
    {
        if (pAncestor->ComputesBeforeWalk(-1) || pAncestor->NeedsPrepass())
            return false;
        if (bComputeAll || HasWalkWork(pAncestor))
            return true;
    }
    return false;
}
} // namespace

bool CGenerator::RunPrepassSteps(const std::vector<CNode*>& vNodes)
{
    if (vNodes.empty())
        return false;
    // A node that computed here changed, also when its generator passes its budget before the node's
    // update (which then does not run).
    bool bChanged = false;
    for (CNode* pNode : vNodes)
        bChanged = ComputeWithinBudget(pNode) || bChanged;
    // The node update's workers: one per physical core.
    const int W = NodeUpdateWorkers();
    EyeBounds cBounds;
    if (static_cast<int>(vNodes.size()) > W / 4)
        return UpdateNodesInParallel(vNodes, -1, W, cBounds) || bChanged;
    // A few nodes update here, within their generator's budget as the team's nodes do.
    for (CNode* pNode : vNodes)
        bChanged = UpdateWithinBudget(pNode, -1) || bChanged;
    return bChanged;
}

void CGenerator::UpdatePrepassNodes()
{
    const bool bComputeAll = m_pTreeModel != nullptr && m_pTreeModel->m_bComputeAll;
    std::vector<CNode*> vNodes;
    vNodes.reserve(m_vNodes.size());
    for (CNode* pNode : m_vNodes)
        if (!WaitsForWalk(pNode, bComputeAll))
            vNodes.push_back(pNode);
    RunPrepassSteps(vNodes);
}

bool CGenerator::UpdatePendingPrepassNodes()
{
    if (m_pTemplateNode == nullptr)
        return false;
    // Cage nodes whose parent computes in the walk were left alone by the pre-pass and are skipped by
    // the walk's node update: they take their two steps here, before the sources below them register.
    const bool bCages = m_pTemplateNode->ComputesBeforeWalk(-1) && !m_pTemplateNode->IsStartNode();
    if (!bCages && !m_pTemplateNode->AsksNodesForPrepass())
        return false;
    std::vector<CNode*> vPending;
    for (CNode* pNode : m_vNodes)
        if ((pNode->m_bNeedsCompute || pNode->m_bNeedsGeometry) && (bCages || pNode->NeedsPrepass()))
            vPending.push_back(pNode);
    return RunPrepassSteps(vPending);
}

void CGenerator::UpdateNodesProgressive(EyeBounds& rModelBounds, const std::vector<CForceObject*>& vForces,
                                        bool& rbAnyChanged, EyeTimer& rSliceTimer, bool& rbDone,
                                        const EyeTimer& rComputeTimer, bool bProgressive)
{
    if (m_bProgressiveStarted && m_bProgressiveDone)
    {
        // Nothing to compute in this pass: the nodes are in the model's bounds all the same, as in
        // UpdateNodes.
        if (!m_bSkipNodeUpdates)
            for (CNode* pNode : m_vNodes)
                GrowBounds(rModelBounds, pNode);
        rbDone = true;
        return;
    }
    m_bPassRunning = false;
    m_bUpdateDone = false;
    m_bAnyNodeChanged = false;

    if (m_bSkipNodeUpdates)
    {
        m_cTimer.Stop();
        m_fUpdateMilliseconds = 0.0f;
        rbDone = true;
        return;
    }

    const int nCount = static_cast<int>(m_vNodes.size());
    if (!m_bProgressiveStarted)
    {
        m_cTimer.Start();
        m_bSerialUpdate = IsSerialUpdate(vForces);
        // One worker per physical core, as in UpdateNodes: a second hardware thread of a core adds
        // little to compute-bound nodes, and the team keeps the size of the other node updates (a
        // team of another size ends or starts threads of the pool).
        m_nUpdateThreads = NodeUpdateWorkers();
        m_bFewNodes = nCount <= m_nUpdateThreads / 4;
        if (!m_bSerialUpdate && !m_bFewNodes)
        {
            m_vThreadChanged.assign(static_cast<size_t>(m_nUpdateThreads), SThreadSlot<uint8_t>(0));
            m_vThreadBounds.assign(static_cast<size_t>(m_nUpdateThreads), SThreadSlot<EyeBounds>());
        }
        m_bProgressiveStarted = true;
        m_nResumeIndex = 0;
        // The pre-pass nodes made or invalidated since the pre-pass (see UpdateNodes).
        if (UpdatePendingPrepassNodes())
        {
            m_bAnyNodeChanged = true;
            rbAnyChanged = true;
        }
    }

    // The slice ends only after a node that changed.
    const float fBudget = m_pTreeModel != nullptr ? m_pTreeModel->GetSliceBudget() : 300.0f;
    auto TimeIsUp = [&]()
    {
        if (!bProgressive)
            return rComputeTimer.GetMillisecondsSinceStart() > 300.0f;
        return rSliceTimer.GetMillisecondsSinceStart() > fBudget;
    };

    // A generator walked only because one above it recomputes often finds none of its nodes with work
    // (a twig skin edit leaves the leaves as they are): the walk then only marks its nodes visited,
    // on this thread, without waking the team.
    const bool bComputeAll = m_pTreeModel != nullptr && m_pTreeModel->m_bComputeAll;
    const bool bNoWork = !m_bSerialUpdate && !m_bFewNodes && m_nResumeIndex == 0 && !bComputeAll &&
                         std::none_of(m_vNodes.begin(), m_vNodes.end(), HasWalkWork);
    if (bNoWork)
    {
        for (CNode* pNode : m_vNodes)
        {
            if (UpdateWithinBudget(pNode, 0))
                m_bAnyNodeChanged = true;
            GrowBounds(rModelBounds, pNode);
        }
        rbAnyChanged = rbAnyChanged || m_bAnyNodeChanged;
    }
    else if (!m_bSerialUpdate && !m_bFewNodes)
    {
        RefreshPropertiesForChildWorkers();
        const int nThreads = m_nUpdateThreads;
        const std::vector<CNode*> vNodes = m_vNodes;
        if (m_vThreadChanged.size() != static_cast<size_t>(nThreads))
        {
            m_vThreadChanged.assign(static_cast<size_t>(nThreads), SThreadSlot<uint8_t>(0));
            m_vThreadBounds.assign(static_cast<size_t>(nThreads), SThreadSlot<EyeBounds>());
        }
        std::atomic<bool> bStop{false};
        std::atomic<int> nLowestChanged{nCount};
        // As in UpdateNodesInParallel, the nodes keep their changes to shared lists, which are made in
        // node order once the team is done.
        TWorkerChanges vWorkerChanges(static_cast<size_t>(nThreads));
        // One team for the whole slice of this generator: a team start wakes every worker, which costs
        // more than a small node (a twig skin) takes. The workers take the nodes in list order, one at
        // a time, and take no new one once the slice's time is up, so the nodes updated are always
        // those from the start up to some node: none is left out between updated ones (it would be
        // passed over for good, as the next slice resumes at the lowest changed node, and its children
        // would be made out of node order), and the slice runs over by one node per worker at most.
        std::atomic<int> nNext{m_nResumeIndex};
        // A worker that finds no node left waits for the team's end and meanwhile takes the work the
        // other nodes hand out (see ParallelForOnIdleWorkers).
        std::atomic<int> nIdle{0};
#pragma omp parallel num_threads(nThreads)
        {
            const AffinityLoop::CIdleScope cIdleScope(omp_get_num_threads() > 1 ? &nIdle : nullptr);
            const size_t t = static_cast<size_t>(omp_get_thread_num());
            while (!bStop.load(std::memory_order_relaxed))
            {
                const int i = nNext.fetch_add(1, std::memory_order_relaxed);
                if (i >= nCount)
                    break;
                CNode* pNode = vNodes[static_cast<size_t>(i)];
                if (UpdateKeepingChildChanges(pNode, 0, i, vWorkerChanges[t].m_value))
                {
                    m_vThreadChanged[t].m_value = 1;
                    GrowBounds(m_vThreadBounds[t].m_value, pNode);
                    int nLowest = nLowestChanged.load();
                    while (i < nLowest && !nLowestChanged.compare_exchange_weak(nLowest, i))
                    {
                    }
                    if (TimeIsUp())
                        bStop.exchange(true);
                }
                else
                {
                    GrowBounds(m_vThreadBounds[t].m_value, pNode);
                }
            }
            nIdle.fetch_add(1, std::memory_order_relaxed);
        }
        ApplyInNodeOrder(vWorkerChanges, nThreads);
        for (int t = 0; t < nThreads; ++t)
        {
            if (m_vThreadChanged[static_cast<size_t>(t)].m_value)
            {
                m_bAnyNodeChanged = true;
                rbAnyChanged = true;
            }
            m_vThreadChanged[static_cast<size_t>(t)].m_value = 0;
            rModelBounds.Include(m_vThreadBounds[static_cast<size_t>(t)].m_value);
            m_vThreadBounds[static_cast<size_t>(t)].m_value.SetEmpty();
        }
        m_bBatchesDirty = m_bBatchesDirty || m_bAnyNodeChanged;
        // An interrupted slice resumes at the first node no worker took: every node before it is
        // done.
        m_nResumeIndex = bStop.load() ? std::min(nNext.load(), nCount) : nLowestChanged.load();
        m_fProgress = nCount > 0 ? static_cast<float>(m_nResumeIndex) / static_cast<float>(nCount) : 1.0f;
        if (bStop.load())
        {
            m_fUpdateMilliseconds = m_cTimer.GetMillisecondsSinceStart();
            return;
        }
    }
    else
    {
        // As in UpdateNodes: few nodes update here, and work of theirs worth a thread gets a team.
        const AffinityLoop::CAloneScope cAlone(!m_bSerialUpdate && m_nUpdateThreads > 1 && BuildsGeometry());
        const std::vector<CNode*> vNodes = m_bSerialUpdate ? SortedBySeedId(m_vNodes) : m_vNodes;
        for (int i = m_nResumeIndex; i < nCount; ++i)
        {
            CNode* pNode = vNodes[static_cast<size_t>(i)];
            const bool bChanged = UpdateWithinBudget(pNode, 0);
            if (bChanged)
                m_bAnyNodeChanged = true;
            GrowBounds(rModelBounds, pNode);
            if (!bChanged)
                continue;
            TellForces(vForces, pNode);
            if (TimeIsUp())
            {
                m_bBatchesDirty = true;
                // A serial pass resumes after this node, a few-nodes pass at it.
                m_nResumeIndex = m_bSerialUpdate ? i + 1 : i;
                m_fProgress = static_cast<float>(i) / static_cast<float>(nCount);
                rbAnyChanged = true;
                if (!m_bSerialUpdate)
                    m_bNodesChanged = true;
                m_fUpdateMilliseconds = m_cTimer.GetMillisecondsSinceStart();
                return;
            }
        }
    }

    m_cTimer.Stop();
    m_fUpdateMilliseconds = m_cTimer.GetElapsedMilliseconds();
    m_bNodesChanged = true;
    rbAnyChanged = rbAnyChanged || m_bAnyNodeChanged;
    rbDone = true;
    m_bProgressiveDone = true;
    m_bFullUpdate = false;
    m_bUpdateDone = true;
}

void CGenerator::GetNodesPassed(std::vector<CNode*>& vOut) const
{
    if (!m_bProgressiveStarted || m_bProgressiveDone)
        return;
    // The update resumes at m_nResumeIndex in the order it updates in.
    const std::vector<CNode*> vNodes = m_bSerialUpdate ? SortedBySeedId(m_vNodes) : m_vNodes;
    const size_t nEnd = std::min(static_cast<size_t>(std::max(m_nResumeIndex, 0)), vNodes.size());
    vOut.insert(vOut.end(), vNodes.begin(), vNodes.begin() + static_cast<std::ptrdiff_t>(nEnd));
}

void CGenerator::ComputeBatchedNode()
{
    if (m_pTemplateNode == nullptr || !m_pTemplateNode->IsBatched() || IsHidden())
        return;
    EyeTimer cTimer;
    cTimer.Start();
    if (m_pBatchedNode == nullptr)
    {
        m_pBatchedNode = m_pTemplateNode->CreateInstance(1, this);
        if (m_pBatchedNode != nullptr)
            m_pBatchedNode->SetGenerator(this);
    }
    m_bBatchesDirty = true;
    if (m_pBatchedNode != nullptr)
    {
        // The batch's geometry counts against the budget as nodes' geometry does.
        StepWithinBudget(&m_sComputeBudget,
                         [this]()
                         {
                             m_pBatchedNode->ComputeBatched();
                             return true;
                         });
    }
    cTimer.Stop();
    m_fUpdateMilliseconds = cTimer.GetElapsedMilliseconds();
}

void CGenerator::ComputeBatchedNodePrepass()
{
    if (m_pTemplateNode == nullptr || !m_pTemplateNode->IsBatched() || IsHidden() ||
        m_pBatchedNode == nullptr)
        return;
    m_bBatchesDirty = true;
    m_pBatchedNode->ComputePrepass(-1);
}

// ---------------------------------------------------------------------------------------------
// Collapse animation of the generation editor

void CGenerator::SetCollapsed(bool bCollapse, const EyeVec2& vPosition)
{
    std::vector<CGenerator*> vChildren;
    if (m_pTreeModel != nullptr)
        m_pTreeModel->GetChildren(this, vChildren);
    if (bCollapse)
    {
        if (!m_bHiddenByCollapse)
            m_eFadePolicy = 3;
        m_bHiddenByCollapse = true;
        m_vecPreviousGraphPosition = m_vecShownGraphPosition;
        m_vecGraphPosition = vPosition;
        for (CGenerator* pChild : vChildren)
            pChild->SetCollapsed(true, vPosition);
    }
    else
    {
        if (m_bHiddenByCollapse)
            m_eFadePolicy = 1;
        m_bHiddenByCollapse = false;
        m_vecPreviousGraphPosition = vPosition;
        m_vecShownGraphPosition = vPosition;
        m_vecGraphPosition = vPosition;
        if (!m_bCollapsed)
        {
            for (CGenerator* pChild : vChildren)
                pChild->SetCollapsed(false, vPosition);
        }
    }
}

void CGenerator::UpdateCollapseAnimation(float x)
{
    std::vector<CGenerator*> vChildren;
    if (m_pTreeModel != nullptr)
        m_pTreeModel->GetChildren(this, vChildren);
    if (m_bCollapsed)
    {
        GetGraphPosition(x);
        if (m_pTreeModel != nullptr)
        {
            std::vector<CGenerator*> vDescendants;
            m_pTreeModel->GetDescendants(this, vDescendants);
            for (CGenerator* pDescendant : vDescendants)
            {
                pDescendant->m_vecPreviousGraphPosition = pDescendant->m_vecShownGraphPosition;
                pDescendant->m_vecGraphPosition = m_vecShownGraphPosition;
            }
        }
    }
    for (CGenerator* pChild : vChildren)
        pChild->UpdateCollapseAnimation(x);
}
