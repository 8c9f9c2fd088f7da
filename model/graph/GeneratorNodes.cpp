// A generator's node lists, hiding and showing, invalidation helpers, selection helpers and the flags
// of a compute pass.
#include "eye/EyeListFind.h"
#include "eye/EyeSysApp.h"
#include "model/graph/FreehandData.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <unordered_set>

namespace
{
// Setting a flag on each node takes nanoseconds: a thread team shares the nodes only when there are
// tens of thousands of them.
constexpr int c_nMinParallelFlagNodes = 32768;
} // namespace

void CGenerator::AddNode(CNode* pNode)
{
    if (pNode == nullptr)
        return;
    AppendToNodeLists(pNode);
    BindForcesToNode(pNode);
}

void CGenerator::AppendToNodeLists(CNode* pNode)
{
    m_vNodes.push_back(pNode);
    m_nNumNodes = static_cast<uint32_t>(m_vNodes.size());
    m_vVisibleNodes.push_back(pNode);
    m_nNumVisibleNodes = static_cast<uint32_t>(m_vVisibleNodes.size());
}

std::pair<CNode**, CNode**> CGenerator::ExtendNodeLists(size_t n)
{
    const size_t nNodes = m_vNodes.size();
    const size_t nVisible = m_vVisibleNodes.size();
    m_vNodes.resize(nNodes + n, nullptr);
    m_nNumNodes = static_cast<uint32_t>(m_vNodes.size());
    m_vVisibleNodes.resize(nVisible + n, nullptr);
    m_nNumVisibleNodes = static_cast<uint32_t>(m_vVisibleNodes.size());
    return {m_vNodes.data() + nNodes, m_vVisibleNodes.data() + nVisible};
}

void CGenerator::BindForcesToNode(CNode* pNode) const
{
    // Workers of a parallel update bind the children they make: the value is read as it stands (the
    // generator's properties were brought up to date before they started), since bringing a property
    // up to date writes to it.
    const bool bAllowed = ReadPropertyBool(m_pAllowForcesProperty) &&
                          (m_pTemplateNode == nullptr || !m_pTemplateNode->IsStartNode());
    for (const SGeneratorForce& force : m_vGeneratorForces)
        pNode->AddForceBinding(force.m_pForce, force.IsEnabled() && bAllowed);
}

// A node is listed once; the lists are searched from both ends (FindFromBothEnds), since nodes are
// taken off oldest first when a generator makes fewer and newest first when a subtree is deleted.
void CGenerator::RemoveNode(CNode* pNode)
{
    auto it = FindFromBothEnds(m_vNodes, pNode);
    if (it != m_vNodes.end())
    {
        m_vNodes.erase(it);
        m_nNumNodes = static_cast<uint32_t>(m_vNodes.size());
        m_bBatchesDirty = true;
    }
    it = FindFromBothEnds(m_vVisibleNodes, pNode);
    if (it != m_vVisibleNodes.end())
    {
        m_vVisibleNodes.erase(it);
        m_nNumVisibleNodes = static_cast<uint32_t>(m_vVisibleNodes.size());
        m_bBatchesDirty = true;
    }
}

void CGenerator::AppendNodes(size_t& rnIndex, std::vector<CNode*>& vOut) const
{
    if (vOut.size() < rnIndex + m_vNodes.size())
        vOut.resize(rnIndex + m_vNodes.size());
    for (CNode* pNode : m_vNodes)
        vOut[rnIndex++] = pNode;
}

void CGenerator::CollectSelectableNodes(std::vector<CNode*>& vOut) const
{
    if (m_pTemplateNode == nullptr || !m_pTemplateNode->ListsNodesForSelection())
        return;
    vOut.insert(vOut.end(), m_vNodes.begin(), m_vNodes.end());
}

void CGenerator::UnionNodeBounds(EyeBounds& rBounds) const
{
    for (CNode* pNode : m_vNodes)
    {
        const EyeBounds cBox = pNode->GetBoundingBox();
        if (cBox.IsValid())
            rBounds.Include(cBox);
    }
}

void CGenerator::CollectVisibleNodes()
{
    m_vVisibleNodes.clear();
    for (CNode* pNode : m_vNodes)
    {
        if (!pNode->IsHiddenOrIsolated())
            m_vVisibleNodes.push_back(pNode);
    }
    m_nNumVisibleNodes = static_cast<uint32_t>(m_vVisibleNodes.size());
}

void CGenerator::DeleteAllNodes()
{
    m_bBatchesDirty = true;
    m_nNumNodes = 0;
    // Each deletion removes its node (and the subtree's nodes) from their generators' lists, so work
    // on a copy, newest node first: the list only loses nodes, so one still listed is its last, and
    // taking it off moves nothing.
    const std::vector<CNode*> vNodes = m_vNodes;
    for (auto it = vNodes.rbegin(); it != vNodes.rend(); ++it)
    {
        if (m_vNodes.empty() || m_vNodes.back() != *it)
            continue;
        (*it)->DeleteSubtree(true, false);
    }
    m_vNodes.clear();
    m_vVisibleNodes.clear();
    m_nNumNodes = 0;
    m_nNumVisibleNodes = 0;
}

void CGenerator::DestroyAllNodes()
{
    std::vector<CNode*> vNodes;
    vNodes.swap(m_vNodes);
    m_vVisibleNodes.clear();
    m_nNumNodes = 0;
    m_nNumVisibleNodes = 0;
    for (CNode* pNode : vNodes)
        delete pNode;
}

void CGenerator::SetHidden(bool bHidden)
{
    EyeInput::SetHidden(bHidden);
    m_bBatchesDirty = true;
    MarkNodesForUpload();
    if (m_pTemplateNode != nullptr && m_pTemplateNode->ModifiesParentGeometry())
        InvalidateAllNodes();
}

void CGenerator::ToggleHidden()
{
    EyeInput::ToggleHidden();
    m_bBatchesDirty = true;
    MarkNodesForUpload();
    if (m_pTemplateNode != nullptr && m_pTemplateNode->ModifiesParentGeometry())
        InvalidateAllNodes();
}

void CGenerator::HideAllNodes()
{
    if (m_bRootGenerator)
        return;
    SetAllNodesHidden(true);
}

void CGenerator::ShowAllNodes()
{
    if (m_bRootGenerator)
        return;
    SetAllNodesHidden(false);
}

void CGenerator::SetAllNodesHidden(bool bHidden)
{
    // Each worker touches its own nodes only; what the nodes share (this generator, the model, a
    // parent invalidated by many siblings) is written once afterwards, on this thread.
    const int nCount = static_cast<int>(m_vNodes.size());
#pragma omp parallel for schedule(static) if (nCount >= c_nMinParallelFlagNodes)
    for (int i = 0; i < nCount; ++i)
    {
        CNode* pNode = m_vNodes[static_cast<size_t>(i)];
        pNode->SetHiddenOwnState(bHidden);
        if (!bHidden)
            pNode->SetIsolateHidden(false);
    }
    if (nCount == 0)
        return;
    m_bBatchesDirty = true;
    m_bUpdateDone = false;
    if (m_pTreeModel != nullptr)
        m_pTreeModel->SetNeedsCompute();
    std::unordered_set<CNode*> setParents;
    for (CNode* pNode : m_vNodes)
    {
        if (pNode->ModifiesParentGeometry())
            if (CNode* pParent = pNode->GetParentNode())
                if (setParents.insert(pParent).second)
                    pParent->Invalidate();
        if (!bHidden && !IsLoadingDocument())
            AssignNodeSeeds(pNode, true, true);
    }
}

void CGenerator::MarkNodesForUpload()
{
    const int nCount = static_cast<int>(m_vNodes.size());
#pragma omp parallel for schedule(static) if (nCount >= c_nMinParallelFlagNodes)
    for (int i = 0; i < nCount; ++i)
        m_vNodes[static_cast<size_t>(i)]->m_bGeometryUploaded = false;
}

void CGenerator::RevealHiddenNodes()
{
    const size_t nCount = std::min<size_t>(m_nNumNodes, m_vNodes.size());
    for (size_t i = 0; i < nCount; ++i)
    {
        CNode* pNode = m_vNodes[i];
        if (pNode->IsHiddenOrIsolated())
        {
            pNode->SetHidden(false);
            pNode->SetSelected(true);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Invalidation

void CGenerator::InvalidateAllNodes()
{
    m_cMessages.Clear();
    m_bBatchesDirty = true;
    for (CNode* pNode : m_vVisibleNodes)
        pNode->Invalidate();
}

void CGenerator::InvalidatePlacement()
{
    m_cMessages.Clear();
    if (m_pTemplateNode != nullptr && m_pTemplateNode->IsBatched())
    {
        m_bNodesChanged = true;
    }
    else
    {
        for (CNode* pNode : m_vVisibleNodes)
            pNode->InvalidatePlacement();
    }
    if (m_pTemplateNode != nullptr && m_pTemplateNode->IsBranchMeshKind() && m_pTreeModel != nullptr)
    {
        std::vector<CGenerator*> vChildren;
        m_pTreeModel->GetChildren(this, vChildren);
        for (CGenerator* pChild : vChildren)
        {
            CNode* pTemplate = pChild->GetTemplateNode();
            if (pTemplate != nullptr && pTemplate->ModifiesParentGeometry())
            {
                InvalidateAllNodes();
                break;
            }
        }
    }
}

void CGenerator::InvalidateChildPlacements()
{
    m_cMessages.Clear();
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*> vParents;
    m_pTreeModel->GetParents(this, vParents);
    for (CGenerator* pParent : vParents)
        pParent->InvalidatePlacement();
}

void CGenerator::InvalidatePlacementsStoppedSince()
{
    m_cMessages.Clear();
    if (m_pTreeModel == nullptr)
        return;
    const bool bBatched = m_pTemplateNode != nullptr && m_pTemplateNode->IsBatched();
    std::vector<CGenerator*> vParents;
    m_pTreeModel->GetParents(this, vParents);
    for (CGenerator* pParent : vParents)
    {
        CNode* pTemplate = pParent->GetTemplateNode();
        if (bBatched || (pTemplate != nullptr && pTemplate->IsBatched()))
        {
            pParent->InvalidatePlacement();
            continue;
        }
        // The stop deleted every node of this generator: a parent's node holding one placed its
        // children again since.
        for (CNode* pNode : pParent->m_vVisibleNodes)
        {
            const std::vector<EyeDisplayObject*>& vChildren = pNode->GetChildren();
            if (std::none_of(vChildren.begin(), vChildren.end(),
                             [this](EyeDisplayObject* pChild) {
                                 return pChild != nullptr && pChild->IsNode() &&
                                        static_cast<CNode*>(pChild)->GetGenerator() == this;
                             }))
                pNode->InvalidatePlacement();
        }
    }
}

void CGenerator::RefreshParentChildData()
{
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*> vParents;
    m_pTreeModel->GetParents(this, vParents);
    for (CGenerator* pParent : vParents)
    {
        for (CNode* pNode : pParent->m_vVisibleNodes)
            pNode->RefreshChildData();
    }
}

void CGenerator::ClearNodeEditsOnLevel()
{
    if (m_nLevel == 0)
        return;
    InvalidateChildPlacements();
    for (CNode* pNode : m_vNodes)
    {
        pNode->ClearNodeEdits();
        pNode->ClearHandDrawn();
    }
}

void CGenerator::ApplyLightmapDefaults()
{
    if (m_pTemplateNode != nullptr)
        m_pTemplateNode->ApplyLightmapDefaults(m_vDerivedProperties);
}

void CGenerator::ApplyWindMode()
{
    if (m_pTemplateNode != nullptr)
        m_pTemplateNode->ApplyWindModeToProperties(m_vDerivedProperties,
                                                   CTreeModel::GetWindMode(GetTreeModel()));
    InvalidateAllNodes();
}

void CGenerator::RefreshNodesOnLevel()
{
    if (m_nLevel == 0)
        return;
    InvalidateChildPlacements();
    for (CNode* pNode : m_vNodes)
    {
        pNode->ClearMeshEdits();
        pNode->ClearHandDrawn();
    }
}

// ---------------------------------------------------------------------------------------------
// Selection

namespace
{
// Whether a node holds anything the user made by hand: edits that change a value, or freehand data with a
// bend, paint, a moved vertex or a placed click in it. Entering a freehand tool gives the node an empty
// freehand record; that alone loses nothing when the node goes.
bool HoldsHandEdits(const CNode& rNode)
{
    for (size_t j = 0; j < rNode.m_vEdits.size(); ++j)
        if (!rNode.IsNeutralEdit(j, nullptr))
            return true;
    const SFreeHandData* pData = rNode.m_pFreeHand;
    if (pData == nullptr)
        return false;
    if (!pData->m_vBends.empty() || !pData->m_vClickSpots.empty())
        return true;
    for (const SPaintLayer& rLayer : pData->m_aPaintLayers)
        if (!rLayer.m_vData.empty())
            return true;
    for (const auto& vRow : pData->m_vVertexEdits)
        for (const auto& pEdits : vRow)
            if (pEdits != nullptr && (g_sVertexEditServices.m_pfnHasEdits == nullptr ||
                                      g_sVertexEditServices.m_pfnHasEdits(*pEdits)))
                return true;
    return false;
}
} // namespace

uint32_t CGenerator::CountEditedNodes() const
{
    uint32_t nCount = 0;
    for (CNode* pNode : m_vNodes)
    {
        if (HoldsHandEdits(*pNode) && !pNode->m_bDeleted)
            ++nCount;
    }
    return nCount;
}

void CGenerator::SelectNodesWithEdits()
{
    for (CNode* pNode : m_vNodes)
        pNode->SetSelected(pNode->HasNodeEdits());
}

void CGenerator::StoreSelectedNodeIndices()
{
    for (size_t i = 0; i < m_vNodes.size(); ++i)
    {
        if (m_vNodes[i]->IsSelected())
            m_vSelectedNodeIndices.push_back(static_cast<uint32_t>(i));
    }
}

void CGenerator::GetNodesByStoredIndices(std::vector<CNode*>& vOut) const
{
    if (m_vNodes.empty())
        return;
    for (uint32_t nIndex : m_vSelectedNodeIndices)
        vOut.push_back(m_vNodes[nIndex % m_vNodes.size()]);
}

// ---------------------------------------------------------------------------------------------
// Pass flags

bool CGenerator::BeginPass(bool bForce)
{
    m_nResumeIndex = 0;
    if (!bForce && !m_bFullUpdate && !m_vVisibleNodes.empty())
    {
        const bool bWork =
            std::any_of(m_vVisibleNodes.begin(), m_vVisibleNodes.end(),
                        [](CNode* pNode) { return pNode->m_bNeedsCompute || pNode->m_bNeedsGeometry; });
        if (!bWork)
        {
            for (CNode* pNode : m_vVisibleNodes)
                pNode->UpdateChildrenOnly();
            if (!m_bBatchesDirty)
            {
                m_bUpdateDone = true;
                m_bProgressiveDone = true;
                return m_bPassRunning;
            }
        }
    }
    m_bPassRunning = true;
    m_bPendingBatchClear = true;
    // A generator forced to compute because one above it recomputes keeps its batches unless one of
    // its nodes changes (a node that computes marks them): a twig skin edit leaves the leaves' batches
    // as they are. Their next rebuild, whenever it comes, is a whole one.
    if (!bForce)
        m_bBatchesDirty = true;
    m_bProgressiveStarted = false;
    m_bProgressiveDone = false;
    m_fProgress = 0.0f;
    m_bForceGeometryUpload = true;
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() != 0)
        InvalidateAllNodes();
    return true;
}

bool CGenerator::SetComputePass(int32_t nPass)
{
    if (nPass < m_nFirstPass)
        return false;
    m_nComputePass = nPass;
    return true;
}

bool CGenerator::TakeUpdateDone()
{
    if (!m_bUpdateDone || m_bUpdateReported)
        return false;
    m_bUpdateReported = true;
    return true;
}

void CGenerator::MarkFullUpdate()
{
    m_bFullUpdate = true;
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() != 0)
        m_bForceGeometryUpload = true;
}

void CGenerator::SetHandDrawn(bool bHandDrawn)
{
    m_bHandDrawn = bHandDrawn;
    if (bHandDrawn)
    {
        if (m_pAllowForcesProperty != nullptr)
            m_pAllowForcesProperty->SetBool(false);
        if (m_pTemplateNode != nullptr)
            m_pTemplateNode->ApplyHandDrawnProperties(m_vDerivedProperties, true);
    }
}

void CGenerator::ResetToClassicCount(int32_t nCount)
{
    if (m_pModeProperty == nullptr)
        return;
    m_nMode = eModeClassic;
    if (CGenerationAlgorithm* pClassic = m_apAlgorithms[eModeClassic])
        pClassic->SetClassicCount(static_cast<uint32_t>(std::max(nCount, 0)));
}

bool CGenerator::ActiveModeDependsOnParentDetail()
{
    CGenerationAlgorithm* pAlgorithm = GetAlgorithm(m_nMode);
    return pAlgorithm != nullptr && pAlgorithm->DependsOnParentDetail();
}
