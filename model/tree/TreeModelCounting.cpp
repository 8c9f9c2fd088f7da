// Counting and listing the selection, emptying the model of its objects or setting them aside, the
// reset of a statistics record and the invalidation of all render data.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <set>

void CTreeModel::DeleteSceneCameras()
{
    const std::vector<CSceneCamera*> vCameras = m_vSceneCameras;
    for (CSceneCamera* pCamera : vCameras)
        DestroySceneCamera(pCamera);
    m_vSceneCameras.clear();
}

void CTreeModel::DeleteAllObjects(bool bObjects, bool bTemplates)
{
    if (bObjects)
    {
        // Everything the model keeps about its objects goes first, so that nothing points at them.
        for (CGenerator* pGenerator : m_vGenerators)
            ForgetNodesOf(pGenerator);
        for (CLink* pLink : m_vLinks)
            ForgetObject(pLink);
        for (CGenerator* pGenerator : m_vGenerators)
            ForgetObject(pGenerator);
        for (CForceObject* pForce : m_vForces)
            ForgetObject(pForce);
        for (CCollisionObject* pObject : m_vCollisionObjects)
            ForgetObject(GetCollisionObjectObject(pObject));

        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->DestroyAllNodes();
        for (CLink* pLink : m_vLinks)
        {
            pLink->Release();
            delete pLink;
        }
        m_vLinks.clear();
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (CNode* pTemplate = pGenerator->GetTemplateNode())
                pTemplate->ForgetGenerator(pGenerator);
            pGenerator->Release();
            delete pGenerator;
        }
        m_vGenerators.clear();
        for (CForceObject* pForce : m_vForces)
        {
            pForce->Release();
            delete pForce;
        }
        m_vForces.clear();
        // A collision object goes with its framework object (it has no other owner).
        for (CCollisionObject* pObject : m_vCollisionObjects)
        {
            if (EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject))
            {
                pFramework->Release();
                delete pFramework;
            }
        }
        m_vCollisionObjects.clear();
        m_vComputeOrder.clear();
    }
    if (bTemplates)
    {
        for (CNode* pTemplate : m_vNodeTemplates)
        {
            if (pTemplate == nullptr)
                continue;
            pTemplate->Release();
            delete pTemplate;
        }
        m_vNodeTemplates.clear();
    }
    // The root node was one of the Tree generator's nodes.
    m_pRootNode = nullptr;
}

void CTreeModel::DetachAllObjects(SDetachedObjects& rDetached)
{
    rDetached.m_vGenerators.swap(m_vGenerators);
    rDetached.m_vComputeOrder.swap(m_vComputeOrder);
    rDetached.m_vLinks.swap(m_vLinks);
    rDetached.m_vForces.swap(m_vForces);
    rDetached.m_setChangedForces.swap(m_setChangedForces);
    rDetached.m_setChangedForcesDeferred.swap(m_setChangedForcesDeferred);
    rDetached.m_vCollisionObjects.swap(m_vCollisionObjects);
    rDetached.m_vSceneCameras.swap(m_vSceneCameras);
    rDetached.m_setWaitingGenerators.swap(m_setWaitingGenerators);
    rDetached.m_vWaveQueue.swap(m_vWaveQueue);
    rDetached.m_vWaveDone.swap(m_vWaveDone);
    rDetached.m_vPassForces.swap(m_vPassForces);
    rDetached.m_pRootNode = m_pRootNode;
    m_pRootNode = nullptr;
    // The root node keeps its parent link; only the model's child list lets go of it, so that putting it
    // back changes nothing else.
    const auto it = std::find(m_lChildren.begin(), m_lChildren.end(), rDetached.m_pRootNode);
    rDetached.m_nRootPlace = static_cast<size_t>(it - m_lChildren.begin());
    if (it != m_lChildren.end())
        m_lChildren.erase(it);
}

void CTreeModel::ReattachObjects(SDetachedObjects& rDetached)
{
    m_vGenerators.swap(rDetached.m_vGenerators);
    m_vComputeOrder.swap(rDetached.m_vComputeOrder);
    m_vLinks.swap(rDetached.m_vLinks);
    m_vForces.swap(rDetached.m_vForces);
    m_setChangedForces.swap(rDetached.m_setChangedForces);
    m_setChangedForcesDeferred.swap(rDetached.m_setChangedForcesDeferred);
    m_vCollisionObjects.swap(rDetached.m_vCollisionObjects);
    m_vSceneCameras.swap(rDetached.m_vSceneCameras);
    m_setWaitingGenerators.swap(rDetached.m_setWaitingGenerators);
    m_vWaveQueue.swap(rDetached.m_vWaveQueue);
    m_vWaveDone.swap(rDetached.m_vWaveDone);
    m_vPassForces.swap(rDetached.m_vPassForces);
    m_pRootNode = rDetached.m_pRootNode;
    if (m_pRootNode != nullptr &&
        std::find(m_lChildren.begin(), m_lChildren.end(), m_pRootNode) == m_lChildren.end())
    {
        const size_t nPlace = std::min(rDetached.m_nRootPlace, m_lChildren.size());
        m_lChildren.insert(m_lChildren.begin() + static_cast<std::ptrdiff_t>(nPlace), m_pRootNode);
    }
    // What the model held while these were away is the caller's to delete first; the holder is empty.
    rDetached = SDetachedObjects();
}

void CTreeModel::ResetStatistics(SModelStatistics& rStatistics)
{
    rStatistics = SModelStatistics();
}

void CTreeModel::InvalidateRendering()
{
    // Before the first OpenGL context nothing has render data yet.
    if (glUseProgram == nullptr)
        return;
    glUseProgram(0);
    m_bRebuildGeneratorBatches = true;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        pGenerator->m_bBatchesDirty = true;
        pGenerator->m_bPendingBatchClear = true;
    }
    m_bDrawDataDirty = true;
}

void CTreeModel::UpdateCounts(std::vector<EyeDisplayObject*>& vSelected, bool bGeneratorsAndNodesOnly)
{
    m_nSelectedGenerators = 0;
    m_nSelectedLinks = 0;
    m_nSelectedForces = 0;
    m_nSelectedCollisionObjects = 0;
    m_nSelectedControlPoints = 0;
    m_nSelectedActiveControlPoints = 0;
    m_nSelectedGeometryForces = 0;
    m_nSelectedOtherForces = 0;
    m_nForces = 0;
    m_nGeometryForces = 0;
    m_bPrepassSelected = false;
    m_bCountedSelection = true;

    if (!bGeneratorsAndNodesOnly)
    {
        for (CForceObject* pForce : m_vForces)
        {
            // The in-use mark is the force's selection highlight: generators and nodes of the
            // selection set it again below.
            pForce->m_bInUse = false;
            const bool bGeometry = pForce->GetForceType() == c_nForceTypeGeometry;
            ++m_nForces;
            if (bGeometry)
                ++m_nGeometryForces;
            if (!pForce->IsSelected())
                continue;
            vSelected.push_back(pForce);
            ++m_nSelectedForces;
            if (bGeometry)
                ++m_nSelectedGeometryForces;
            else
                ++m_nSelectedOtherForces;
        }
        for (CLink* pLink : m_vLinks)
        {
            if (!pLink->IsSelected())
                continue;
            vSelected.push_back(pLink);
            ++m_nSelectedLinks;
        }
        for (CCollisionObject* pObject : m_vCollisionObjects)
        {
            EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject);
            if (pFramework == nullptr || !pFramework->IsSelected())
                continue;
            vSelected.push_back(pFramework);
            ++m_nSelectedCollisionObjects;
        }
        for (CSceneCamera* pCamera : m_vSceneCameras)
        {
            EyeDisplayObject* pFramework = GetSceneCameraObject(pCamera);
            if (pFramework != nullptr && pFramework->IsSelected())
                vSelected.push_back(pFramework);
        }
        for (CControlPoint* pPoint : m_vControlPoints)
        {
            if (pPoint == nullptr || !pPoint->IsSelected())
                continue;
            ++m_nSelectedControlPoints;
            vSelected.push_back(pPoint);
        }
        // A selected anchor counts as a control point and again as an active one.
        m_nSelectedActiveControlPoints = CountSelectedControlPoints();
    }

    for (CGenerator* pGenerator : m_vGenerators)
    {
        pGenerator->m_bHighlightBatches = false;
        if (!pGenerator->IsSelected())
            continue;
        vSelected.push_back(pGenerator);
        for (const SGeneratorForce& rEntry : pGenerator->m_vGeneratorForces)
        {
            if (rEntry.m_pForce != nullptr && rEntry.IsEnabled())
                rEntry.m_pForce->m_bInUse = true;
        }
        ++m_nSelectedGenerators;
        if (pGenerator->IsPrepassGenerator())
            m_bPrepassSelected = true;
    }

    const size_t nFirstNode = vSelected.size();
    m_bSelectionHasSubdivision = false;
    m_bSelectionHasCageOrRoot = false;
    CollectSelectedObjects(m_pRootNode, vSelected);

    // The generators of selected nodes remember which of their nodes are selected.
    std::set<CGenerator*> setGenerators;
    for (size_t i = nFirstNode; i < vSelected.size(); ++i)
    {
        CNode* pNode = dynamic_cast<CNode*>(vSelected[i]);
        CGenerator* pGenerator = pNode != nullptr ? pNode->GetGenerator() : nullptr;
        if (pGenerator == nullptr || !setGenerators.insert(pGenerator).second)
            continue;
        pGenerator->m_vSelectedNodeIndices.clear();
        pGenerator->m_bHighlightBatches = true;
    }
    for (CGenerator* pGenerator : setGenerators)
        pGenerator->StoreSelectedNodeIndices();
    m_nSelectedNodes = static_cast<int32_t>(vSelected.size() - nFirstNode);
}

void CTreeModel::UpdatePolygonStatistics()
{
    // While the view is navigated at low detail the statistics keep their last values.
    if (m_sDegradation.m_bWhileNavigating && m_sDegradation.m_bNavigating)
        return;
    SGeometryStatistics sModel;
    SGeometryStatistics sSelection;
    for (CGenerator* pGenerator : m_vComputeOrder)
        pGenerator->GatherStatistics(m_nShownLod, sModel, sSelection);
    for (CGenerator* pGenerator : m_vComputeOrder)
        pGenerator->GatherBatchedLeafStatistics(sModel, sSelection, &sModel.m_cBounds, &sSelection.m_cBounds);

    auto Store = [](const SGeometryStatistics& sFrom, SModelStatistics& rTo)
    {
        ResetStatistics(rTo);
        static_assert(eGeometryKindCount == c_nGeometryKindCount);
        for (int i = 0; i < c_nGeometryKindCount; ++i)
        {
            rTo.m_anPrimitives[i] = sFrom.m_anPrimitives[i];
            rTo.m_anPrimitiveModes[i] = sFrom.m_anPrimitiveModes[i];
        }
        rTo.m_nProxies = sFrom.m_nProxies;
        rTo.m_nBones = sFrom.m_nBones;
        rTo.m_nCages = static_cast<int32_t>(sFrom.m_fCages);
        rTo.m_cBounds = sFrom.m_cBounds;
    };
    Store(sModel, m_sModelStatistics);
    Store(sSelection, m_sSelectionStatistics);
    for (CForceObject* pForce : m_vForces)
        pForce->AddMeshStatistics(m_sModelStatistics, m_sSelectionStatistics);
    m_bStatisticsDirty = false;
}

void CTreeModel::UploadGeneratorBatches(int32_t nLod, bool bAllLods)
{
    // The batches are filled from the node skins, which a running leaf-collision pass writes: the pass
    // ends (and is completed) first, so that the two never touch a skin at once.
    if (m_pCollisionThread != nullptr && m_pCollisionThread->IsRunning())
        m_pCollisionThread->Wait();
    if (glUseProgram != nullptr)
        glUseProgram(0);
    const bool bPreviewingLods =
        m_fLodPreviewPosition > 0.0f && m_bPostComputeDue && m_bLodEnabled && m_nLodCount > 1;
    const int32_t nLodCount = (bAllLods || bPreviewingLods) ? std::max(m_nLodCount, 1) : 1;
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (pGenerator->GetLevel() > m_sDegradation.m_nMaxLevel)
            continue;
        // A generator gets its rows of batches on its first rebuild.
        if (pGenerator->m_vGeometryBatches.size() < static_cast<size_t>(std::max(m_nLodCount, 1)))
            pGenerator->ResizeGeometryBatches(std::max(m_nLodCount, 1));
        if (m_sTimelineData.m_bGrowth)
            pGenerator->m_bBatchesDirty = true;
        pGenerator->RebuildGeometryBatches(nLod, nLodCount, m_eComputeStyle == 1);
    }
}

void CTreeModel::RebuildGeneratorBatches(int32_t nLod, bool bAllLods)
{
    UploadGeneratorBatches(nLod, bAllLods);
    m_bRebuildGeneratorBatches = false;
    m_bStatisticsDirty = true;
    m_bRayCastTargetChanged = true;
    UpdatePolygonStatistics();

    const bool bInteractive =
        g_pSysApp != nullptr && !g_pSysApp->IsBatchMode() && !g_pSysApp->IsDraggingValue();
    if (bInteractive && !bAllLods && !m_bPostComputeDue && nLod == 0 && m_bCollisionPassDue &&
        m_eCollisionQuality != 0 && m_pCollisionThread != nullptr && !m_pCollisionThread->IsRunning())
    {
        glFlush();
        m_pCollisionThread->Start();
    }
}

void CTreeModel::UpdateStatisticsForSave()
{
    if (m_bRebuildGeneratorBatches)
    {
        // The uploads need the view's context. The rebuild request stays: the next render pass still
        // does its own rebuild (cheap now) with what follows it, the ray-cast reset and a due collision
        // pass, so a save leaves the compute and draw state as it found it.
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        UploadGeneratorBatches(0, false);
        UpdatePolygonStatistics();
    }
    else if (m_bStatisticsDirty)
        UpdatePolygonStatistics();
}
