// The tree model's compute bookkeeping: the compute order, the state of a progressive pass and its
// waves, the force objects the generators must still hear of, and the interactive level limit.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <algorithm>

void CTreeModel::RebuildGeneratorOrder()
{
    m_vComputeOrder.clear();
    CGenerator* pTreeGenerator = m_pRootNode != nullptr ? m_pRootNode->GetGenerator() : nullptr;
    if (pTreeGenerator == nullptr)
        return;
    m_vComputeOrder.push_back(pTreeGenerator);
    GetChildren(pTreeGenerator, m_vComputeOrder);
    const size_t nChildEnd = m_vComputeOrder.size();
    if (nChildEnd > 1)
        pTreeGenerator->m_bHasDescendants = true;
    for (size_t i = 1; i < nChildEnd; ++i)
        GetDescendants(m_vComputeOrder[i], m_vComputeOrder);

    // A parent keeps whether the active mode of any of its children places by the parent's detail.
    for (CGenerator* pGenerator : m_vGenerators)
    {
        std::vector<CGenerator*> vChildren;
        GetChildren(pGenerator, vChildren);
        pGenerator->m_bChildDependsOnParentDetail =
            std::any_of(vChildren.begin(), vChildren.end(),
                        [](CGenerator* pChild) { return pChild->ActiveModeDependsOnParentDetail(); });
    }
}

void CTreeModel::BeginProgressivePass()
{
    m_nComputePass = 0;
    m_nComputeOrderCount = static_cast<int32_t>(m_vComputeOrder.size());
    for (int32_t i = 0; i < m_nComputeOrderCount; ++i)
    {
        CGenerator* pGenerator = m_vComputeOrder[static_cast<size_t>(i)];
        if (!pGenerator->BeginPass(false))
            continue;
        // A generator that recomputes makes every generator below it recompute.
        std::vector<CGenerator*> vBelow;
        GetDescendants(pGenerator, vBelow);
        for (CGenerator* pBelow : vBelow)
            pBelow->BeginPass(true);
    }

    m_setWaitingGenerators.clear();
    if (m_pRootNode != nullptr && m_pRootNode->GetGenerator() != nullptr)
        m_setWaitingGenerators.insert(m_pRootNode->GetGenerator());
    m_cModelBounds.SetEmpty();
    m_vWaveQueue.clear();
    m_vWaveDone.clear();
    m_vPassForces.clear();
    m_setSteppingGenerators.clear();
    m_setComputedThisPass.clear();
    m_bDeferredCompute = true;
    // A new pass takes up every request made before it.
    m_bRequestedDuringPass = false;
    m_bFollowUpPass = false;
    m_nPassGeneratorCount = m_vGenerators.size();
    m_nPassLinkCount = m_vLinks.size();
    m_bPromotePending = true;
    m_nResumeIndex = 0;
    m_nWaveSize = 0;
    m_bPassChanged = false;
    m_cPassTimer.Start();
}

bool CTreeModel::PassMustStartAgain() const
{
    if (m_vGenerators.size() != m_nPassGeneratorCount || m_vLinks.size() != m_nPassLinkCount)
        return true;
    std::vector<CNode*> vPassed;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsDirty())
            return true;
        // Only nodes a pass computes count: those that no pass computes (hidden, isolated) keep their
        // marks, and would start every pass again at every request.
        if (m_setComputedThisPass.count(pGenerator) != 0 && HasWalkedNodeWork(pGenerator))
            return true;
        // The generator being computed counts the nodes it has passed: the pass would place children
        // on what they were, and the pass after it compute them and those children again.
        if (m_setSteppingGenerators.count(pGenerator) != 0 && m_setComputedThisPass.count(pGenerator) == 0)
        {
            vPassed.clear();
            pGenerator->GetNodesPassed(vPassed);
            if (HasWalkedNodeWork(pGenerator, vPassed))
                return true;
        }
    }
    return false;
}

void CTreeModel::TakeNextComputePass()
{
    if (!m_bPromotePending)
        return;
    m_vWaveQueue.clear();
    while (!m_setWaitingGenerators.empty())
    {
        TakeWaitingGenerators(m_setWaitingGenerators, m_nComputePass, m_vWaveQueue);
        if (!m_vWaveQueue.empty())
            break;
        m_nComputePass = NextComputePass(m_setWaitingGenerators, m_nComputePass);
    }
    m_nResumeIndex = 0;
    m_bPromotePending = false;
}

void CTreeModel::TakeWaitingGenerators(std::set<CGenerator*>& setWaiting, int32_t nPass,
                                       std::vector<CGenerator*>& vQueue)
{
    for (auto it = setWaiting.begin(); it != setWaiting.end();)
    {
        if ((*it)->SetComputePass(nPass))
        {
            vQueue.push_back(*it);
            it = setWaiting.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

int32_t CTreeModel::NextComputePass(const std::set<CGenerator*>& setWaiting, int32_t nPass)
{
    // The smallest pass number at which a waiting generator takes part. Jumping there at once gives
    // the same waves as counting up one by one, without spinning through passes nobody waits for
    // (a "Pass" value near the top of its range).
    int32_t nFirst = INT_MAX;
    for (CGenerator* pGenerator : setWaiting)
        nFirst = std::min(nFirst, pGenerator->m_nFirstPass);
    const int32_t nNext = nPass < INT_MAX ? nPass + 1 : INT_MAX;
    return std::max(nNext, nFirst);
}

void CTreeModel::ApplyDirtyObjects()
{
    if (m_sDegradation.m_bEnabled && !(g_pSysApp != nullptr && g_pSysApp->IsNavigating(0)))
    {
        m_setChangedForces.insert(m_setChangedForcesDeferred.begin(), m_setChangedForcesDeferred.end());
        m_setChangedForcesDeferred.clear();
    }
    // Every generator hears of every changed object: the nodes the force acts on are invalidated, a
    // Geometry force's chosen behaviour row is kept valid and a batched kind rebuilds its batch.
    for (CGenerator* pGenerator : m_vGenerators)
    {
        for (EyeBase* pObject : m_setChangedForces)
            pGenerator->OnForceChanged(dynamic_cast<CForceObject*>(pObject));
    }
    m_setChangedForces.clear();
}

void CTreeModel::UpdateInteractiveLevelLimit()
{
    if (m_pDrawnNode != nullptr && m_sDegradation.m_bEnabled)
    {
        if (CGenerator* pGenerator = m_pDrawnNode->GetGenerator())
            m_sDegradation.m_nMaxLevel = pGenerator->GetLevel();
    }
    if (m_sDegradation.m_bWhileNavigating && g_pSysApp != nullptr &&
        (g_pSysApp->IsNavigating(0) || g_pSysApp->IsNavigating(1)))
        return;
    m_sDegradation.m_bNavigating = false;
}
