// The model's leaf-collision pass: every leaf-like generator adds its leaves' records to groups (one per
// branch), the branches add their meshes as obstacles, the culling steps mark the records and the
// marks are applied to the nodes and skins. Also the completion on the GUI thread and the restore
// operations of the Tree generator's collision settings.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/ModelServices.h"

#include <array>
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

namespace
{
// The closed box mesh of one leaf-collider volume: the eight corners and twelve triangles the
// collision tests read through a record.
struct SColliderVolume
{
    std::array<SSkinVertex, 8> aVertices;
    std::array<uint32_t, 36> aIndices;
};

// Nodes that answer IsLeafCollider (spines with leaf-style fronds) add their bounding boxes as leaf
// volumes. A volume is protected: it knocks out the leaves that cut through it and is never culled
// itself; it has no anchor, like a frond. The volumes live in vVolumes until the pass ends.
void AddLeafColliderVolumes(const std::vector<CGenerator*>& vGenerators, SLeafCollisionContext& rContext,
                            std::deque<SColliderVolume>& vVolumes)
{
    static const uint32_t c_auiBoxTriangles[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                                   2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    for (CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator->GetTemplateNode() == nullptr)
            continue;
        std::vector<CNode*> vNodes;
        size_t nIndex = 0;
        pGenerator->AppendNodes(nIndex, vNodes);
        for (CNode* pNode : vNodes)
        {
            if (pNode == nullptr || !pNode->IsVisibleInTree(false) || !pNode->IsLeafCollider())
                continue;
            const EyeBounds sBox = pNode->GetBoundingBox();
            if (!sBox.IsValid())
                continue;
            SColliderVolume& rVolume = vVolumes.emplace_back();
            for (uint32_t c = 0; c < 8; ++c)
            {
                rVolume.aVertices[c] = SSkinVertex();
                rVolume.aVertices[c].m_vPosition = EyeVec3((c & 1u) != 0 ? sBox.vMax.x : sBox.vMin.x,
                                                           (c & 2u) != 0 ? sBox.vMax.y : sBox.vMin.y,
                                                           (c & 4u) != 0 ? sBox.vMax.z : sBox.vMin.z);
            }
            std::copy(std::begin(c_auiBoxTriangles), std::end(c_auiBoxTriangles), rVolume.aIndices.begin());
            SLeafCollisionItem sItem;
            sItem.m_sBounds = sBox;
            sItem.m_nFirstIndex = 0;
            sItem.m_fWeight = 1.0f;
            sItem.m_fRadius = 0.0f;
            CNode* pParent = pNode->GetParentNode();
            sItem.m_pOwner = pParent;
            sItem.m_pNode = pNode;
            sItem.m_nIndexCount = 36;
            sItem.m_bFrond = 1;
            sItem.m_bKnockOutOthersOnly = 1;
            sItem.m_pVertices = rVolume.aVertices.data();
            sItem.m_pIndices = rVolume.aIndices.data();
            sItem.m_bQuads = 0;
            // Grouped with the leaves hanging on the collider's siblings.
            const EyeVec3 vKey = pParent != nullptr ? pParent->GetStartPosition() : EyeVec3();
            rContext.m_mapGroups[vKey].m_vItems.push_back(sItem);
        }
    }
}
} // namespace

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
    std::deque<SColliderVolume> vColliderVolumes;
    AddLeafColliderVolumes(m_vComputeOrder, sContext, vColliderVolumes);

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
