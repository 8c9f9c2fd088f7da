// The tree model's compute: the entry the paint of the tree window reaches, the generator compute in
// one go or in time slices, the pre-pass generators, the growth-animation pass and the bookkeeping
// at the end of every pass.

#include "model/tree/TreeModel.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/RayCast.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"
#include "platform/CpuTopology.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace
{
// The values of a generator that ask for much, as "name value" pairs: its "Segments:" values that ask
// for many vertices, or the current mode's own values that ask for many children.
std::string LargeValues(CGenerator* pGenerator, CGenerationAlgorithm* pMode)
{
    constexpr float c_fMany = 1000.0f;
    std::string strValues;
    for (size_t i = 0; i < pGenerator->GetPropertyCount(); ++i)
    {
        EyeProperty* pProperty = pGenerator->GetProperty(i);
        if (pProperty == nullptr || pProperty->GetName().find("Seed") != std::string::npos)
            continue;
        if (pMode != nullptr ? !pMode->HidesProperty(pProperty, false, false)
                             : pProperty->GetName().rfind("Segments:", 0) != 0)
            continue;
        const float fValue = pProperty->IsSplineProperty()
                                 ? static_cast<CSplineProperty*>(pProperty)->m_fValue
                             : pProperty->GetType() == EyeProperty::eInteger ? float(pProperty->GetInt())
                             : pProperty->GetType() == EyeProperty::eReal    ? float(pProperty->GetReal())
                                                                             : 0.0f;
        if (!(fValue > c_fMany))
            continue;
        char szValue[32];
        std::snprintf(szValue, sizeof(szValue), " %g", double(fValue));
        strValues += (strValues.empty() ? "\"" : ", \"") + pProperty->GetName() + "\"" + szValue;
    }
    return strValues;
}

// Stops every generator whose nodes or geometry passed its budget in this pass: its nodes (and theirs)
// are deleted, so that what was made is given back, and a message names the value to lower. The rest
// of the tree computes on.
void StopGeneratorsPastBudget(const std::vector<CGenerator*>& vGenerators)
{
    for (CGenerator* pGenerator : vGenerators)
    {
        SComputeBudget& rBudget = pGenerator->m_sComputeBudget;
        if (!rBudget.WasExceeded() || rBudget.m_bStopped)
            continue;
        // The start node is the tree's root, on which every other node hangs: it is never stopped (what
        // it builds, the ground disk, is small and bounded).
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate != nullptr && pTemplate->IsStartNode())
            continue;
        rBudget.m_bStopped = true;
        pGenerator->m_bStoppedPastBudget = true;
        pGenerator->DeleteAllNodes();
        delete pGenerator->m_pBatchedNode;
        pGenerator->m_pBatchedNode = nullptr;
        pGenerator->m_bBatchesDirty = true;
        const double dLimitMb = double(rBudget.m_uiLimit) / double(1 << 20);
        // Too many nodes name the mode's count; too much geometry the segment values that ask for it,
        // or the count when no segment value is large (many nodes of modest geometry).
        // A mode with no single count property (steps, intervals) names its values that are large.
        CGenerationAlgorithm* pAlgorithm = pGenerator->GetAlgorithm(pGenerator->GetMode());
        EyeProperty* pCount = pAlgorithm != nullptr ? pAlgorithm->GetCountProperty() : nullptr;
        std::string strCount = pCount != nullptr ? "\"" + pCount->GetName() + "\"" : std::string();
        if (strCount.empty() && pAlgorithm != nullptr)
            strCount = LargeValues(pGenerator, pAlgorithm);
        if (strCount.empty())
            strCount = "\"Generation:Mode\"";
        const bool bByCount = pGenerator->m_bBudgetByCount.load(std::memory_order_relaxed);
        const std::string strValues = bByCount ? std::string() : LargeValues(pGenerator, nullptr);
        if (rBudget.m_bPastPassBound.load(std::memory_order_relaxed))
        {
            // The whole process's heap reached what the machine leaves for a compute while this
            // generator computed.
            EyePrintf(g_pSysApp,
                      "<error>Generator '%s' was computing when the tree took more memory than this "
                      "machine leaves for one compute (%.0f MB): none of its nodes are made. Lower %s.\n",
                      pGenerator->GetName().c_str(),
                      double(SComputeBudget::PassHeapBound()) / double(1 << 20),
                      strValues.empty() ? strCount.c_str() : strValues.c_str());
            continue;
        }
        EyePrintf(
            g_pSysApp,
            "<error>Generator '%s' would take more memory than one compute may (%.0f MB for its %s): none "
            "of its nodes are made. Lower %s.\n",
            pGenerator->GetName().c_str(), dLimitMb, bByCount ? "nodes" : "geometry",
            strValues.empty() ? strCount.c_str() : strValues.c_str());
    }
}

// Marks the model as computing for as long as it lives (nested scopes keep the outer mark).
struct SInsideComputeScope
{
    explicit SInsideComputeScope(bool& rbInside) : m_rbInside(rbInside), m_bOuter(rbInside)
    {
        rbInside = true;
    }
    ~SInsideComputeScope() { m_rbInside = m_bOuter; }
    SInsideComputeScope(const SInsideComputeScope&) = delete;
    SInsideComputeScope& operator=(const SInsideComputeScope&) = delete;
    bool& m_rbInside;
    bool m_bOuter;
};

// A compute that takes longer than this switches the model to progressive computing, and a finished
// progressive pass whose generators took less switches it back.
constexpr float c_fProgressiveThresholdMs = 300.0f;
constexpr int c_nBreadthFirstReserve = 10000;
// Nodes a pre-pass shares among a thread team at the least: a node's pre-pass (a growth frame of its
// skin) is short, and fewer of them run sooner on one thread than a team wakes and ends.
constexpr size_t c_nMinParallelPrepassNodes = 16;

// A Geometry force whose surface comes from the skins of generators ("Mesh:Source" 1).
bool TakesGeometryFromGenerators(CForceObject* pForce)
{
    if (pForce == nullptr || pForce->GetForceType() != 6)
        return false;
    EyeProperty* pSource = pForce->FindProperty("Mesh:Source");
    return pSource != nullptr && pSource->GetInt() == 1;
}

// The generators a geometry force takes its geometry from, followed through further geometry forces
// fed by generators. The generators' force-source flags end cycles between such forces.
void MarkSourceGenerators(CForceObject* pForce, std::set<CGenerator*>& setResult)
{
    std::vector<CGenerator*> vGenerators;
    pForce->GetGenerators(vGenerators);
    for (CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator == nullptr || pGenerator->m_bForceMarked)
            continue;
        pGenerator->m_bForceMarked = true;
        setResult.insert(pGenerator);
        for (const SGeneratorForce& rEntry : pGenerator->m_vGeneratorForces)
        {
            if (rEntry.IsEnabled() && TakesGeometryFromGenerators(rEntry.m_pForce))
                MarkSourceGenerators(rEntry.m_pForce, setResult);
        }
    }
}

// The wind drives grass for games: bones are then built for grass blades. The wind object answers.
bool IsSdkGrassWind(CFan* pFan)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    return pFan != nullptr && rTable.m_pfnFanIsGamesGrass != nullptr && rTable.m_pfnFanIsGamesGrass(pFan);
}

// A new number for the bones prepared from now on (never 0, which marks none): the skeleton walk takes
// only bones prepared since the compute began or since the last walk, made from what the node holds
// now.
void AdvanceSkeletonPass()
{
    if (++g_uiSkeletonPass == 0)
        g_uiSkeletonPass = 1;
}

// The child nodes of a node, in child-list order.
void AppendChildNodes(CNode* pNode, std::vector<CNode*>& vOut)
{
    for (EyeDisplayObject* pChild : pNode->GetChildren())
    {
        if (pChild != nullptr && pChild->IsNode())
            vOut.push_back(static_cast<CNode*>(pChild));
    }
}
// The control-point refreshes that node computes left for later: on the calling thread, generator by
// generator in compute order (then any generator outside it), node by node within each, so that the
// model's list and the window's scene get the points in the same order whatever the thread count.
void RunDueControlPointRefreshes(std::atomic<bool>& rbDue, const std::vector<CGenerator*>& vComputeOrder,
                                 const std::vector<CGenerator*>& vGenerators)
{
    // Most computes leave none: the nodes are walked only when some node left one.
    if (!rbDue.exchange(false))
        return;
    for (const std::vector<CGenerator*>* pList : {&vComputeOrder, &vGenerators})
        for (CGenerator* pGenerator : *pList)
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode != nullptr && pNode->m_bControlPointRefreshDue)
                {
                    pNode->m_bControlPointRefreshDue = false;
                    pNode->RefreshControlPoints();
                }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entries

bool CTreeModel::SkipsNodeUpdates(CGenerator* pGenerator) const
{
    if (!pGenerator->IsHidden())
        return false;
    std::vector<CGenerator*> vBelow;
    GetDescendants(pGenerator, vBelow);
    return std::all_of(vBelow.begin(), vBelow.end(), [](CGenerator* p) { return p->IsHidden(); });
}

bool CTreeModel::HasWalkedNodeWork(CGenerator* pGenerator) const
{
    return HasWalkedNodeWork(pGenerator, pGenerator->GetNodes());
}

bool CTreeModel::HasWalkedNodeWork(CGenerator* pGenerator, const std::vector<CNode*>& vNodes) const
{
    // A generator skipped whole is skipped also when a force takes its geometry (the walk then visits
    // its children only); it is asked once, not for every marked node.
    if (SkipsNodeUpdates(pGenerator))
        return false;
    for (CNode* pNode : vNodes)
        if (pNode != nullptr && (pNode->m_bNeedsCompute || pNode->m_bNeedsGeometry) &&
            pNode->UpdateComputesMarks())
            return true;
    return false;
}

bool CTreeModel::HasPendingNodeWork() const
{
    // Generators outside the compute order (not linked below the tree) are not walked.
    return std::any_of(m_vGenerators.begin(), m_vGenerators.end(),
                       [](CGenerator* pGenerator) { return pGenerator->IsDirty(); }) ||
           std::any_of(m_vComputeOrder.begin(), m_vComputeOrder.end(),
                       [this](CGenerator* pGenerator) { return HasWalkedNodeWork(pGenerator); });
}

void CTreeModel::Compute()
{
    if (!m_sTimelineData.m_bGrowth || m_pGrowthCurve == nullptr || !m_pGrowthCurve->IsModified())
        return;
    // The growth curve's change has been taken up.
    m_pGrowthCurve->m_bModified = 0;
    if (m_pRootNode != nullptr)
        MarkAllDirty();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTreeModel::IdleStep(bool bCullProxies)
{
    if (m_bNeedsCompute || m_bDegradedResult)
    {
        // The compute itself happens in the next paint.
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestRedraw();
        return;
    }
    CullPendingProxies(bCullProxies);
    StartDueCollisionPass();
}

void CTreeModel::CullPendingProxies(bool bForce)
{
    if (!m_bProxyCullPending && !bForce)
        return;
    if (m_bHasProxies)
        CullProxies();
    m_bProxyCullPending = false;
    m_bProxyCullInitial = false;
}

void CTreeModel::StartDueCollisionPass()
{
    // A batch run checks leaves inline (exports run the pass on their own thread) and never waits for
    // the thread before a compute, so it never starts the thread either.
    if (g_pSysApp != nullptr && g_pSysApp->IsBatchMode())
        return;
    if (m_bPostComputeDue && m_bCollisionPassDue && m_eCollisionQuality != 0 &&
        m_pCollisionThread != nullptr && !m_pCollisionThread->IsRunning())
        m_pCollisionThread->Start();
}

void CTreeModel::OnPropertyEdited()
{
    if (!m_bDeferredCompute)
        return;
    m_bDeferredCompute = false;
    m_bNeedsCompute = true;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

bool CTreeModel::ComputeModel()
{
    const bool bGeneratorsUnchanged = m_bGeneratorsUnchanged;
    m_bComputing = true;
    if (!bGeneratorsUnchanged)
        m_bOcclusionVolumeValid = false;
    UpdateModelHeightImages(*this);

    if (m_pRootNode != nullptr && m_eCollisionQuality != 0)
    {
        // Leaves collide with the whole tree: when a node that takes part in the collision must
        // compute, every such node does.
        bool bFound = false;
        m_pRootNode->FindRecomputeRequest(false, bFound);
        if (bFound)
            m_pRootNode->InvalidateRequested(true);
    }

    // Growth playback hangs each node on its parent's grown geometry, which replaces the full-grown
    // one until the next full compute. A node computed alone would be placed on a grown parent: with
    // growth on, any pending node work recomputes the whole tree full-grown first. A plain timeline
    // step (nothing pending) only plays the new frame back. The order is brought up to date first: the
    // graph may have changed since the last compute.
    if (m_sTimelineData.m_bGrowth)
    {
        RebuildGeneratorOrder();
        if (HasPendingNodeWork())
            MarkAllDirty();
    }

    bool bPending = false;
    bool bResult = ComputeGenerators(bPending);
    if (m_bWindUpdateDue)
        UpdateWind();
    if (bResult && m_sTimelineData.m_bGrowth && !m_bHasGeneratorForce && !m_bCollisionPassDue)
        bResult = GenerateBreadthFirst();
    m_bGeneratorsUnchanged = true;
    // A growth frame or an unfinished progressive pass may have left some.
    RunDueControlPointRefreshes(m_bControlPointRefreshesDue, m_vComputeOrder, m_vGenerators);

    // The ray caster follows the target node's new geometry.
    if (m_pRayCastTarget != nullptr && m_pRayCast)
    {
        m_pRayCast->Release();
        if (CSkin* pSkin = m_pRayCastTarget->GetSkin(0, 0))
            m_pRayCast->Build(pSkin);
    }

    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RefreshMessageDialog();
        if (bPending)
            g_pSysApp->RequestUpdate(0);
    }
    if (m_eComputeStyle == 0)
        m_bComputing = false;
    return bResult;
}

bool CTreeModel::ComputeGenerators(bool& rbPending)
{
    const SInsideComputeScope cInside(m_bInsideCompute);
    m_cComputeTimer.Start();
    // The nodes that compute in this pass prepare their bones as they finish (CNode::Update).
    AdvanceSkeletonPass();
    SComputeBudget::StartPassCount();
    m_bPostComputeDue = true;
    m_bComputeStarted = true;
    // The compute may remove the objects that own the lightmap layout's triangles.
    m_vLightmapTriangles.clear();
    m_vLightmapTriangleOwners.clear();
    m_nCollisionRemovedLeafFaces = 0;
    m_nCollisionRemovedFrondFaces = 0;
    StopCollisionThread();
    {
        std::lock_guard<std::mutex> cLock(m_cDebugArrowMutex);
        m_vDebugArrows.clear();
    }
    if (m_bComputeDisabled)
        return true;

    // Generators turn their edited properties into invalidations before anything computes.
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsDirty())
            pGenerator->Update();
    }
    RebuildGeneratorOrder();
    PrepareGeneratorFlags();
    UpdateInteractiveLevelLimit();

    if (m_sTimelineData.m_bGrowth && m_pGrowthCurve != nullptr)
    {
        const uint32_t uiEnd = m_sTimelineData.m_uiEndFrame;
        const float t = uiEnd != 0
                            ? static_cast<float>(m_sTimelineData.m_uiCurrentFrame) / static_cast<float>(uiEnd)
                            : 0.0f;
        m_sTimelineData.m_fGrowthFrame = static_cast<float>(uiEnd) * m_pGrowthCurve->EvaluateProfileCurve(t);
    }

    m_bHasGeneratorForce = std::any_of(m_vForces.begin(), m_vForces.end(), TakesGeometryFromGenerators);
    // Every force caches its world frame, containers and behaviours before any generator reads them; a
    // Geometry force drops the generator geometry of the last compute here, before any skin is
    // recomputed.
    for (CForceObject* pForce : m_vForces)
        pForce->PrepareCompute();

    if (!m_mapHandDrawnInserts.empty() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    for (const auto& [pNode, nSegment] : m_mapHandDrawnInserts)
        pNode->InsertControlPoints(nSegment);

    m_bProxyCullPending = true;
    m_bRebuildGeneratorBatches = true;
    m_bDrawDataDirty = true;
    DecideDegradation();

    for (CGenerator* pGenerator : m_vGenerators)
    {
        pGenerator->m_nDepthBelow = pGenerator->GetDepthBelow(true, false) - 1;
        pGenerator->PrepareCompute();
        pGenerator->m_sComputeBudget.Reset();
        pGenerator->m_bBudgetByCount.store(false, std::memory_order_relaxed);
    }
    m_setComputedThisPass.clear();

    if (!m_bQuietProgress && g_pSysApp != nullptr && !g_pSysApp->BeginProgress("Compute", 0, true))
        return false;

    const bool bBackground = g_pSysApp != nullptr && g_pSysApp->UseBackgroundComputing();
    if (bBackground && !m_sTimelineData.m_bGrowth && m_bHasComputed)
    {
        BeginProgressivePass();
        ComputePrepassGenerators();
        bool bChanged = false;
        ComputeProgressive(bChanged);
        // A pass that completed has run its finish step inside the slice.
        rbPending = bChanged || m_bDeferredCompute;
        return true;
    }

    m_eComputeStyle = 0;
    ComputePrepassGenerators();
    if (m_pRootNode != nullptr)
        m_pRootNode->Update(0);
    ComputeAll(rbPending);
    if (m_pRootNode != nullptr)
        m_pRootNode->UpdateShownState(true, false);
    if (UpdateBatchedLeafGenerators())
        rbPending = true;
    return FinishComputePass(rbPending);
}

void CTreeModel::DecideDegradation()
{
    auto& rDegradation = m_sDegradation;
    rDegradation.m_bDegradedPass = false;
    rDegradation.m_nMaxLevel = INT_MAX;
    const bool bSerializing = g_pSysApp != nullptr && g_pSysApp->IsSavingDocument();
    if (rDegradation.m_bEnabled && !bSerializing)
    {
        const bool bDragging = g_pSysApp != nullptr && g_pSysApp->IsDraggingValue();
        if (bDragging || rDegradation.m_pComputeFocusNode != nullptr)
        {
            rDegradation.m_bDegradedPass = true;
            rDegradation.m_bFullPassRequested = false;
            m_bDegradedResult = true;
            CGenerator* pTargetGenerator =
                m_pRayCastTarget != nullptr ? m_pRayCastTarget->GetGenerator() : nullptr;
            if (pTargetGenerator != nullptr)
            {
                rDegradation.m_nMaxLevel = pTargetGenerator->GetLevel();
            }
            else
            {
                int32_t nHighest = -1;
                for (CGenerator* pGenerator : m_vGenerators)
                {
                    if (pGenerator->IsSelected())
                        nHighest = std::max(nHighest, pGenerator->GetLevel());
                }
                rDegradation.m_nMaxLevel = nHighest >= 0 ? nHighest : INT_MAX;
            }
        }
        else if (m_bDegradedResult)
        {
            rDegradation.m_bFullPassRequested = true;
            m_bDegradedResult = false;
        }
    }
    else
    {
        rDegradation.m_bFullPassRequested = false;
    }
    if (rDegradation.m_pComputeFocusNode != nullptr && rDegradation.m_bEnabled)
    {
        if (CGenerator* pGenerator = rDegradation.m_pComputeFocusNode->GetGenerator())
            rDegradation.m_nMaxLevel = pGenerator->GetLevel();
    }
    rDegradation.m_pFocusNodeInUse = rDegradation.m_pComputeFocusNode;
}

// ---------------------------------------------------------------------------------------------
// Generator passes

void CTreeModel::CollectGeneratorForces(CGenerator* pGenerator, std::vector<CForceObject*>& vForces) const
{
    // The forces whose surface this generator's nodes form and that act on it: its nodes update one
    // after the other, each seeing the ones before it in the surface.
    vForces.clear();
    for (CForceObject* pForce : m_vForces)
    {
        if (pGenerator->UsesForce(pForce) && pForce->UsesNodeAsGeometry(pGenerator))
            vForces.push_back(pForce);
    }
}

void CTreeModel::BuildGeneratorScenes(CGenerator* pGenerator)
{
    // On the thread that runs the compute, once the generator's nodes are done.
    for (CForceObject* pForce : m_vForces)
        pForce->BuildGeneratorScene(pGenerator);
}

void CTreeModel::DistributeChildren(const std::vector<CGenerator*>& vWave, int32_t nPass,
                                    std::vector<CGenerator*>& vQueue, std::set<CGenerator*>& setWaiting) const
{
    for (CGenerator* pGenerator : vWave)
    {
        // A skipped generator's children are not visited unless its geometry feeds a force.
        if (pGenerator->m_bSkipNodeUpdates && !pGenerator->m_bForceMarked)
            continue;
        std::vector<CGenerator*> vChildren;
        GetChildren(pGenerator, vChildren);
        for (CGenerator* pChild : vChildren)
        {
            if (pChild->SetComputePass(nPass))
                vQueue.push_back(pChild);
            else
                setWaiting.insert(pChild);
        }
    }
}

bool CTreeModel::ComputeAll(bool& rbChanged)
{
    CGenerator* pTreeGenerator = m_pRootNode != nullptr ? m_pRootNode->GetGenerator() : nullptr;
    m_cModelBounds.SetEmpty();
    if (pTreeGenerator == nullptr)
        return true;

    m_bGeneratorCompute = true;
    std::set<CGenerator*> setWaiting = {pTreeGenerator};
    std::vector<CGenerator*> vQueue;
    std::vector<CGenerator*> vWave;
    std::vector<CForceObject*> vForces;
    int32_t nPass = 0;
    while (!setWaiting.empty())
    {
        vQueue.clear();
        TakeWaitingGenerators(setWaiting, nPass, vQueue);
        while (!vQueue.empty())
        {
            for (CGenerator* pGenerator : vQueue)
            {
                CollectGeneratorForces(pGenerator, vForces);
                if (pGenerator->IsDirty())
                    pGenerator->Update();
                pGenerator->UpdateNodes(m_cModelBounds, vForces, rbChanged);
                BuildGeneratorScenes(pGenerator);
                m_setComputedThisPass.insert(pGenerator);
                // Its nodes placed the children of the generators below: any of them may have passed
                // its budget.
                StopGeneratorsPastBudget(m_vGenerators);
            }
            vWave.swap(vQueue);
            vQueue.clear();
            DistributeChildren(vWave, nPass, vQueue, setWaiting);
        }
        ApplyDirtyObjects();
        if (setWaiting.empty())
            break;
        nPass = NextComputePass(setWaiting, nPass);
    }
    m_bGeneratorCompute = false;
    return true;
}

void CTreeModel::UpdateComputeStatus(CGenerator* pGenerator)
{
    std::string strCells(10, ' ');
    for (int i = 0; i < 10; ++i)
    {
        if (pGenerator->m_fProgress > static_cast<float>(i) / 10.0f)
            strCells[static_cast<size_t>(i)] = '.';
    }
    m_strComputeStatus = "Computing " + pGenerator->GetName() + " [" + strCells + "]";
}

bool CTreeModel::ComputeProgressive(bool& rbChanged)
{
    if (!m_bDeferredCompute)
        return true;
    // Forces changed since the last slice (a force dragged in the view) reach the generators before
    // the requests are weighed: nodes of finished generators they invalidate start the pass again
    // now, rather than after the rest of it has been computed on the old force.
    if (!m_bInsideCompute && (!m_setChangedForces.empty() || !m_setChangedForcesDeferred.empty()))
        ApplyDirtyObjects();
    if (m_bRequestedDuringPass.exchange(false))
    {
        if (PassMustStartAgain())
        {
            OnPropertyEdited();
            return true;
        }
        m_bFollowUpPass = true;
    }
    const SInsideComputeScope cInside(m_bInsideCompute);
    m_bGeneratorCompute = true;
    m_vLightmapTriangles.clear();
    m_vLightmapTriangleOwners.clear();

    // Whether the slice's time is used up after a generator step that changed something; in the
    // one-go style the first long step switches the model to progressive computing.
    auto SliceEnds = [this]()
    {
        if (m_eComputeStyle == 0)
        {
            if (m_cComputeTimer.GetMillisecondsSinceStart() > c_fProgressiveThresholdMs)
            {
                m_eComputeStyle = 1;
                return true;
            }
            return false;
        }
        return m_cSliceTimer.GetMillisecondsSinceStart() > GetSliceBudget();
    };

    bool bPassFinished = false;
    for (;;)
    {
        m_cSliceTimer.Start();
        TakeNextComputePass();
        bool bSliceEnded = false;
        while (!m_vWaveQueue.empty() && !bSliceEnded)
        {
            if (m_nResumeIndex == 0)
                m_nWaveSize = static_cast<int32_t>(m_vWaveQueue.size());
            bool bChanged = false;
            for (int32_t idx = m_nResumeIndex; idx < m_nWaveSize && !bSliceEnded; ++idx)
            {
                CGenerator* pGenerator = m_vWaveQueue[static_cast<size_t>(idx)];
                if (m_setSteppingGenerators.insert(pGenerator).second)
                {
                    CollectGeneratorForces(pGenerator, m_vPassForces);
                    if (pGenerator->IsDirty())
                        pGenerator->Update();
                }
                bool bDone = false;
                bool bStepChanged = false;
                pGenerator->UpdateNodesProgressive(m_cModelBounds, m_vPassForces, bStepChanged, m_cSliceTimer,
                                                   bDone, m_cComputeTimer, m_eComputeStyle == 1);
                StopGeneratorsPastBudget(m_vGenerators);
                UpdateComputeStatus(pGenerator);
                bChanged = bChanged || bStepChanged;
                m_bPassChanged = m_bPassChanged || bStepChanged;
                rbChanged = rbChanged || bStepChanged;
                if (bDone)
                {
                    m_nResumeIndex = idx + 1;
                    BuildGeneratorScenes(pGenerator);
                    m_setComputedThisPass.insert(pGenerator);
                }
                if (bStepChanged && SliceEnds())
                    bSliceEnded = true;
                // An unfinished generator is continued before the rest of its wave.
                if (!bDone)
                    break;
            }
            if (m_nResumeIndex >= m_nWaveSize)
            {
                m_vWaveDone = m_vWaveQueue;
                m_vWaveQueue.clear();
                m_nResumeIndex = 0;
                DistributeChildren(m_vWaveDone, m_nComputePass, m_vWaveQueue, m_setWaitingGenerators);
                if (m_vWaveQueue.empty() && !m_setWaitingGenerators.empty())
                {
                    m_nComputePass = NextComputePass(m_setWaitingGenerators, m_nComputePass);
                    m_bPromotePending = true;
                }
            }
            ApplyDirtyObjects();
            if (!bSliceEnded && bChanged && SliceEnds())
                bSliceEnded = true;
            if (!bSliceEnded && m_bPromotePending)
                TakeNextComputePass();
        }
        bPassFinished = m_vWaveQueue.empty() && m_setWaitingGenerators.empty();
        // In the one-go style nothing is handed back to the event loop.
        if (!bPassFinished && m_eComputeStyle == 0)
            continue;
        break;
    }
    m_bGeneratorCompute = false;

    if (bPassFinished)
    {
        if (m_pRootNode != nullptr)
            m_pRootNode->UpdateShownState(true, false);
        m_bNeedsCompute = false;
        m_bRebuildGeneratorBatches = true;
        // The selection outline follows the geometry the pass made (a dragged node moved).
        m_bOutlineDirty = true;
        UpdateBatchedLeafGenerators();
        FinishComputePass(m_bPassChanged);
        m_bDeferredCompute = false;
        // What was asked for between the slices computes in a pass of its own.
        if (m_bFollowUpPass)
            m_bNeedsCompute = true;
        m_bFollowUpPass = false;
        m_cPassTimer.Stop();
        m_bComputing = false;
        float fSum = 0.0f;
        for (CGenerator* pGenerator : m_vComputeOrder)
            fSum += pGenerator->m_fUpdateMilliseconds;
        if (m_eComputeStyle == 1 && fSum < c_fProgressiveThresholdMs)
            m_eComputeStyle = 0;
        m_strComputeStatus.clear();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestRedraw();
        return true;
    }

    // The slice is used up: the paint draws the partial tree and the next render pass resumes.
    if (m_pRootNode != nullptr)
        m_pRootNode->UpdateShownState(true, false);
    m_bRebuildGeneratorBatches = true;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestUpdate(0);
    }
    return true;
}

void CTreeModel::ComputePrepassGenerators()
{
    // The root cage is not started over here: its sources stay registered across passes, the first
    // of them to compute again restarts its list and those that do not rejoin it before its build.
    CNode* pCage = m_pRootNode != nullptr ? m_pRootNode->GetCageNode() : nullptr;

    std::vector<CGenerator*> vSorted = m_vComputeOrder;
    std::stable_sort(vSorted.begin(), vSorted.end(),
                     [](CGenerator* a, CGenerator* b) { return a->GetLevel() < b->GetLevel(); });

    for (CGenerator* pGenerator : vSorted)
    {
        if (!pGenerator->IsPrepassGenerator() || pGenerator->m_bSkipNodeUpdates)
            continue;
        pGenerator->UpdatePrepassNodes();
        // A generator that passed its budget there (or one whose nodes it seeded) is stopped now, as
        // in the walk: its nodes, some computed part-way, take no further step.
        StopGeneratorsPastBudget(m_vGenerators);
    }

    // Only the generators whose nodes compute before the walk take part (most models have none at
    // all); a thread team, of the node update's size so that no thread of the pool ends or starts,
    // is started only when two of them or more have nodes and there are enough nodes to share.
    std::vector<CGenerator*> vBeforeWalk;
    size_t nBeforeWalkNodes = 0;
    for (CGenerator* pGenerator : vSorted)
    {
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate != nullptr && pTemplate->ComputesBeforeWalk(-1) && !pGenerator->m_bSkipNodeUpdates &&
            !pGenerator->GetNodes().empty())
        {
            vBeforeWalk.push_back(pGenerator);
            nBeforeWalkNodes += pGenerator->GetNodes().size();
        }
    }
    const int nGenerators = static_cast<int>(vBeforeWalk.size());
    const bool bTeam =
        nGenerators >= 2 && nBeforeWalkNodes >= c_nMinParallelPrepassNodes && !omp_in_parallel();
#pragma omp parallel for num_threads(NodeUpdateWorkers()) if (bTeam)
    for (int i = 0; i < nGenerators; ++i)
        for (CNode* pNode : vBeforeWalk[static_cast<size_t>(i)]->GetNodes())
            pNode->RebuildCage();

    if (pCage != nullptr)
        pCage->RebuildCage();
}

void CTreeModel::PrepareGeneratorFlags()
{
    for (CGenerator* pGenerator : m_vComputeOrder)
        pGenerator->UpdateActiveState();

    // The geometry forces fed by generators mark the generators they take their geometry from.
    std::vector<CForceObject*> vGeneratorForces;
    vGeneratorForces.reserve(m_vForces.size());
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (pGenerator->IsHidden())
            continue;
        for (const SGeneratorForce& rEntry : pGenerator->m_vGeneratorForces)
        {
            if (rEntry.IsEnabled() && TakesGeometryFromGenerators(rEntry.m_pForce))
                vGeneratorForces.push_back(rEntry.m_pForce);
        }
    }
    std::set<CGenerator*> setSources;
    for (CForceObject* pForce : vGeneratorForces)
        MarkSourceGenerators(pForce, setSources);

    for (CGenerator* pGenerator : m_vComputeOrder)
        pGenerator->m_bSkipNodeUpdates = SkipsNodeUpdates(pGenerator);
}

bool CTreeModel::UpdateBatchedLeafGenerators()
{
    bool bAny = false;
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate == nullptr || !pTemplate->IsBatched())
            continue;
        bool bInputsComputed = m_setComputedThisPass.contains(pGenerator);
        if (!bInputsComputed)
        {
            std::vector<CGenerator*> vAbove;
            GetAncestors(pGenerator, vAbove);
            bInputsComputed =
                std::any_of(vAbove.begin(), vAbove.end(),
                            [this](CGenerator* p) { return m_setComputedThisPass.contains(p); });
        }
        if (!bInputsComputed)
            continue;
        pGenerator->ComputeBatchedNode();
        StopGeneratorsPastBudget({pGenerator});
        bAny = true;
    }
    return bAny;
}

bool CTreeModel::GenerateBreadthFirst()
{
    // One growth frame: level by level from the root, every node turns its full-grown state (left by
    // the last full compute) into the frame of the timeline's time, parents before their children (a
    // child hangs on its parent's grown geometry). Hidden nodes and nodes the frame hid (a leaf that
    // has not started growing) are not descended into: their subtrees are not shown.
    std::vector<CNode*> vLevel;
    std::vector<CNode*> vNext;
    vLevel.reserve(c_nBreadthFirstReserve);
    vNext.reserve(c_nBreadthFirstReserve);
    if (m_pRootNode != nullptr)
        vLevel.push_back(m_pRootNode);
    while (!vLevel.empty())
    {
        const int nLevelCount = static_cast<int>(vLevel.size());
        // The root's level and the other levels of few nodes are quicker on this thread than a team's
        // start and end; a team has the node update's size, so that no thread of the pool ends or starts.
#pragma omp parallel for schedule(static)                                                                    \
    num_threads(NodeUpdateWorkers()) if (static_cast <size_t>(nLevelCount) >= c_nMinParallelPrepassNodes &&  \
                                         !omp_in_parallel())
        for (int i = 0; i < nLevelCount; ++i)
            vLevel[static_cast<size_t>(i)]->ComputePrepass(c_nGrowthPlaybackPass);
        vNext.clear();
        for (CNode* pNode : vLevel)
        {
            // A placed node that no longer counts as placed was hidden by this frame's step.
            const bool bHiddenByFrame = pNode->m_bValidPosition && !pNode->CountsAsPlaced();
            if (!pNode->IsHidden() && !bHiddenByFrame)
                AppendChildNodes(pNode, vNext);
        }
        vLevel.swap(vNext);
    }
    // Batched leaves do not grow: their render batches are marked stale and only their pre-compute
    // runs; the full build happened in the generator pass.
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->IsBatched())
            pGenerator->ComputeBatchedNodePrepass();
    }
    if (m_pRootNode != nullptr)
        m_pRootNode->UpdateShownState(true, false);
    InvalidateRendering();
    return true;
}

bool CTreeModel::FinishComputePass(bool bChanged)
{
    // Cages computed in the walk collected their sources after the pre-pass build: they build now (a
    // cage whose build already ran this pass has nothing left to do).
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate == nullptr || !pTemplate->ComputesBeforeWalk(-1) || pTemplate->IsStartNode() ||
            pGenerator->m_bSkipNodeUpdates)
            continue;
        for (CNode* pNode : pGenerator->GetNodes())
            pNode->RebuildCage();
    }
    RunDueControlPointRefreshes(m_bControlPointRefreshesDue, m_vComputeOrder, m_vGenerators);
    SetBoundingBox(m_cModelBounds);
    RebuildSkeleton();

    m_setComputedThisPass.clear();
    m_setSteppingGenerators.clear();
    if (g_pSysApp != nullptr)
    {
        if (!m_bQuietProgress)
            g_pSysApp->EndProgress();
        g_pSysApp->SetMultithreading(true);
    }
    m_cComputeTimer.Stop();
    m_fLastComputeMs = m_cComputeTimer.GetElapsedMilliseconds();

    m_bNeedsCompute = false;
    m_bComputedSinceDraw = true;
    m_bDrawDataDirty = true;
    m_bStatisticsDirty = true;
    // The tree's new size reaches the wind: the object writes its settings again (tree height).
    if (GetSceneObjectFactories().m_pfnApplyFanToWindState != nullptr && m_pFan != nullptr)
        GetSceneObjectFactories().m_pfnApplyFanToWindState(m_pFan, m_sWindState);
    m_bWindUpdateDue = true;
    if (!m_sDegradation.m_bDegradedPass)
        m_bDegradedResult = false;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();

    // Nodes that got a hand-drawn point are selected again.
    for (const auto& rInsert : m_mapHandDrawnInserts)
        rInsert.first->SetSelected(true);
    m_mapHandDrawnInserts.clear();

    CollectGeneratorMessages();

    // The compute may have replaced nodes: the selection history of the tree being edited starts anew.
    if (g_pSysApp != nullptr)
    {
        if (CTreeDocument* pDocument = dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()))
            pDocument->ClearSelectionHistory();
    }

    if (g_pSysApp == nullptr || !g_pSysApp->IsSavingDocument())
        ApplyHighlightPreference();

    m_bHasComputed = true;
    m_bPostComputeDue = true;
    if (bChanged && m_eCollisionQuality != 0)
        m_bCollisionPassDue = true;
    return true;
}

void CTreeModel::CollectGeneratorMessages()
{
    // Merging a generator's messages is quick: a team (of the node update's size, so that no thread
    // of the pool ends or starts) shares them only among many generators.
    const int nGenerators = static_cast<int>(m_vGenerators.size());
    constexpr int c_nMinParallelCollect = 64;
#pragma omp parallel for num_threads(NodeUpdateWorkers()) if (nGenerators >= c_nMinParallelCollect)
    for (int i = 0; i < nGenerators; ++i)
        m_vGenerators[static_cast<size_t>(i)]->m_cMessages.Collect();
}

void CTreeModel::RebuildSkeleton()
{
    if (m_sDegradation.m_bDegradedPass)
        return;
    m_vBones.clear();
    m_vBones.resize(1);
    m_vBones[0].m_nId = 0;
    g_nNextBoneId = 1;
    MarkGeneratorsWithBones();
    if (m_pRootNode != nullptr)
    {
        PrepareNodeBones();
        // The nodes hang their bones below the root bone; the list itself does not grow meanwhile, so the
        // pointer handed down stays valid.
        m_pRootNode->PropagateGrowthStep(&m_vBones[0], m_cModelBounds.vMax.z, IsSdkGrassWind(m_pFan));
    }
    // Bones a node prepared and the walk did not take are not taken by a later one.
    AdvanceSkeletonPass();
    FinishBoneTree(m_vBones[0]);
}

void CTreeModel::PrepareNodeBones()
{
    std::vector<CNode*> vNodes;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate == nullptr || !pTemplate->AddsBones() || pGenerator->m_bSkipNodeUpdates ||
            !pGenerator->m_bBonesBelow || pGenerator->IsHidden())
            continue;
        // Nodes that computed in this pass prepared theirs at the end of their update.
        for (CNode* pNode : pGenerator->GetNodes())
            if (!pNode->HasPreparedBones())
                vNodes.push_back(pNode);
    }
    // Some hundred nodes make their bones as the walk reaches them sooner than a team wakes and ends
    // (the twigs of a mid-sized tree take a third of the time without one). Nodes differ in their bone
    // and spine counts: they are handed out in small runs.
    constexpr int c_nMinPreparedNodes = 512;
    const int nNodes = static_cast<int>(vNodes.size());
    if (nNodes < c_nMinPreparedNodes || omp_in_parallel())
        return;
#pragma omp parallel for schedule(dynamic, 8) num_threads(NodeUpdateWorkers())
    for (int i = 0; i < nNodes; ++i)
        vNodes[static_cast<size_t>(i)]->PrepareOwnBones(false);
}

void CTreeModel::MarkGeneratorsWithBones()
{
    // A generator outside the compute order, or reached before its children, keeps the walk going.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->m_bBonesBelow = true;
    std::vector<CGenerator*> vChildren;
    for (auto it = m_vComputeOrder.rbegin(); it != m_vComputeOrder.rend(); ++it)
    {
        CGenerator* pGenerator = *it;
        CNode* pTemplate = pGenerator->GetTemplateNode();
        bool bBones = pTemplate == nullptr || pTemplate->AddsBones();
        if (!bBones)
        {
            vChildren.clear();
            GetChildren(pGenerator, vChildren);
            bBones = std::any_of(vChildren.begin(), vChildren.end(),
                                 [](const CGenerator* pChild) { return pChild->m_bBonesBelow; });
        }
        pGenerator->m_bBonesBelow = bBones;
    }
}

void CTreeModel::StopCollisionThread()
{
    if (g_pSysApp != nullptr && g_pSysApp->IsBatchMode())
        return;
    if (m_pCollisionThread == nullptr || !m_pCollisionThread->IsRunning())
        return;
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        m_bStopCollision = true;
    }
    m_pCollisionThread->Wait();
}

float CTreeModel::GetSliceBudget() const
{
    if (g_pSysApp != nullptr && (g_pSysApp->IsNavigating(0) || g_pSysApp->IsNavigating(1)))
        return 20.0f;
    return m_bPointerOverStatusBox ? 1000.0f : 300.0f;
}

void CTreeModel::MarkAllDirty()
{
    if (m_pRootNode != nullptr)
    {
        m_pRootNode->Invalidate();
        m_pRootNode->UpdateShownState(true, false);
    }
    m_bInvalidateRendering = true;
    // A running progressive pass is abandoned; the next paint starts a new one.
    m_bDeferredCompute = false;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        pGenerator->MarkFullUpdate();
        pGenerator->InvalidateAllNodes();
    }
    m_bNeedsCompute = true;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTreeModel::ApplyHighlightPreference()
{
    if (g_pSysApp != nullptr && g_pSysApp->GetHighlightSelectedGeneratorsNodes())
    {
        m_bHighlightActive = false;
        m_pHighlighted = nullptr;
    }
}

void CTreeModel::InvalidatePrepassGenerators(CGenerator* pGenerator)
{
    auto ComputesBeforeWalk = [](CGenerator* p)
    { return p->GetTemplateNode() != nullptr && p->GetTemplateNode()->ComputesBeforeWalk(-1); };
    if (pGenerator == nullptr)
    {
        for (CGenerator* p : m_vGenerators)
        {
            if (ComputesBeforeWalk(p))
                p->InvalidateAllNodes();
        }
        return;
    }
    if (!pGenerator->IsPrepassGenerator())
        return;
    std::vector<CGenerator*> vAncestors;
    GetAncestors(pGenerator, vAncestors);
    for (CGenerator* p : vAncestors)
    {
        if (ComputesBeforeWalk(p))
            p->InvalidateAllNodes();
    }
}
