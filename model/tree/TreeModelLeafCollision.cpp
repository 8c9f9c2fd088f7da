// The model's leaf-collision pass: every leaf-like generator adds its leaves' records to groups (one per
// branch), the branches add their meshes as obstacles, the culling steps mark the records and the
// marks are applied to the nodes and skins. Also the completion on the GUI thread and the restore
// operations of the Tree generator's collision settings.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "generators/common/LeafCollisionGroups.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"

#include <cstdio>
#include <deque>
#include <mutex>

bool CTreeModel::IsCollisionStopRequested()
{
    std::lock_guard<std::mutex> cLock(m_cMutex);
    return m_bStopCollision;
}

void CTreeModel::ClearCollisionStopRequest()
{
    std::lock_guard<std::mutex> cLock(m_cMutex);
    m_bStopCollision = false;
}

void CTreeModel::ComputeLeafCollision()
{
    m_nCollisionCullingLeafFaces = 0;
    m_nCollisionCullingFrondFaces = 0;
    // Quality "none" ignores collisions.
    if (m_eCollisionQuality == 0)
        return;
    CLeafCollisionCancel cCancel([this] { return IsCollisionStopRequested(); });

    SLeafCollisionContext sContext;
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (cCancel.IsCancelled())
            break;
        pGenerator->ComputeLeafCollision(&sContext, false);
        cCancel.Check();
    }
    if (cCancel.IsCancelled())
        return;

    SLeafCollisionSettings sSettings;
    sSettings.m_nQuality = m_eCollisionQuality;
    sSettings.m_fClusterPlaneScale = m_fClusterPlaneScale;
    sSettings.m_bSphericalTests = m_bSphericalTests;
    if (m_eCollisionQuality >= 2 && m_pRootNode != nullptr)
    {
        sContext.m_vObstacles.reserve(100000);
        m_pRootNode->CollectCollisionSegments(&sContext);
    }
    CullCollidingLeaves(sContext, sSettings, cCancel);
    if (cCancel.IsCancelled())
        return;
    ApplyLeafCollision(sContext, m_nCollisionCullingLeafFaces, m_nCollisionCullingFrondFaces, cCancel);
}

void CTreeModel::FinishCollisionPass()
{
    m_bCollisionPassDue = false;
    // The unwrapped layout and, with growth on, the growth walk follow the culled geometry.
    m_bComputedSinceDraw = true;
    if (m_sTimelineData.m_bGrowth)
        m_bNeedsCompute = true;
    m_nCollisionRemovedLeafFaces = m_nCollisionCullingLeafFaces;
    m_nCollisionRemovedFrondFaces = m_nCollisionCullingFrondFaces;
    // The changed vertices reach the GPU with the next upload.
    for (CGenerator* pGenerator : m_vComputeOrder)
        pGenerator->MarkNodesForUpload();
    m_bInvalidateRendering = true;
    m_bRebuildGeneratorBatches = true;
    m_bBatchesDirty = true;
    m_bPostComputeDue = true;
    RequestRedraw();
}

void CTreeModel::RunLeafCollisionNow()
{
    if (m_pCollisionThread != nullptr && m_pCollisionThread->IsRunning())
    {
        // A pass already runs on the current geometry: waiting completes it.
        m_pCollisionThread->Wait();
        if (!m_bCollisionPassDue)
            return;
    }
    // Quality "none" ignores collisions.
    if (m_eCollisionQuality == 0)
        return;
    m_nCollisionCullingLeafFaces = 0;
    m_nCollisionCullingFrondFaces = 0;
    // The cancel flag a stop left behind must not cut this pass short.
    ClearCollisionStopRequest();
    ComputeLeafCollision();
    FinishCollisionPass();
}

namespace
{
bool StepRestoreProgress(int nStep, const std::string& strText)
{
    return g_pSysApp == nullptr || g_pSysApp->StepProgress(nStep, strText);
}

// Restores the culled state of every node of the generators whose kind passes bKind, with a progress
// report that may stop it.
template <typename K>
void RestoreCulledNodes(const std::vector<CGenerator*>& vGenerators, const char* szTitle, const char* szStep,
                        K&& fnKind)
{
    std::vector<CNode*> vNodes;
    size_t nIndex = 0;
    for (CGenerator* pGenerator : vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr && fnKind(pGenerator->GetTemplateNode()))
            pGenerator->AppendNodes(nIndex, vNodes);
    const int nTotal = static_cast<int>(vNodes.size());
    if (g_pSysApp != nullptr)
        g_pSysApp->BeginProgress(szTitle, nTotal, false);
    for (int i = 0; i < nTotal; ++i)
    {
        char szText[64];
        std::snprintf(szText, sizeof(szText), szStep, i, nTotal);
        if (!StepRestoreProgress(i, szText))
            break;
        if (vNodes[static_cast<size_t>(i)] != nullptr)
            vNodes[static_cast<size_t>(i)]->SetCulled(false);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->EndProgress();
}
} // namespace

void CTreeModel::RestoreCulledLeaves()
{
    if (IsLoadingDocument() || IsRestoringUndo())
        return;
    // Leaf kinds: leaves and batched leaves (which avoid break extensions), leaf meshes and cards (which
    // add leaf records).
    RestoreCulledNodes(m_vGenerators, "Restoring culled leaves", "Restoring %d of %d",
                       [](CNode* pKind) { return pKind->AvoidsBreakExtensions() || pKind->IsLeafLike(); });
    m_bInvalidateRendering = true;
    m_bRebuildGeneratorBatches = true;
    RequestRedraw();
}

void CTreeModel::RestoreProxies()
{
    RestoreCulledNodes(m_vGenerators, "Restoring Proxies", "Proxy %d of %d",
                       [](CNode* pKind) { return pKind->HasProxyGeometry(); });
    m_bInvalidateRendering = true;
    m_bRebuildGeneratorBatches = true;
    RequestRedraw();
}

void CTreeModel::RestoreLeafPositions()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->BeginProgress("Restoring leaf positions", 0, false);
    std::deque<CNode*> qNodes;
    if (m_pRootNode != nullptr)
        qNodes.push_back(m_pRootNode);
    while (!qNodes.empty())
    {
        CNode* pNode = qNodes.front();
        qNodes.pop_front();
        const bool bGoOn = StepRestoreProgress(0, "");
        // Only leaf nodes keep a position from before the collision moved them.
        pNode->ResetDrop();
        if (!bGoOn)
            break;
        for (EyeDisplayObject* pChild : pNode->GetChildren())
            if (pChild != nullptr && pChild->IsNode())
                qNodes.push_back(static_cast<CNode*>(pChild));
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->EndProgress();
    m_bInvalidateRendering = true;
    m_bRebuildGeneratorBatches = true;
    RequestRedraw();
}
