// Counting and listing the selection, emptying the model of its objects, the reset of a statistics
// record and the invalidation of all render data.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"
#include "platform/OpenGL.h"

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
