// The tree model's side of a viewport drag of node handles: what is computed again when it begins and
// when it ends.
#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "platform/CpuTopology.h"

void CTreeModel::RecomputeNodes(CNode* pNode)
{
    for (CNode* p = pNode; p != nullptr; p = p->GetParentNode())
        p->Invalidate();
    SetNeedsCompute();
}

void CTreeModel::BeginNodeManipulation()
{
    CNode* pEdit = GetEditNode();
    if (pEdit == nullptr || !m_bRecomputeOnNodeManipulation)
        return;
    RecomputeNodes(pEdit);
}

void CTreeModel::RefreshAfterManipulation()
{
    if (GetEditNode() == nullptr || !m_bRecomputeOnNodeManipulation)
        return;
    // The visible-node lists first (each generator its own, side by side): the drag may have shown or
    // hidden nodes, and the full update below reaches the nodes those lists hold. A list is quick to
    // collect: a team (of the node update's size, so that no thread of the pool ends or starts)
    // shares them only among many generators.
    const int nGenerators = static_cast<int>(m_vGenerators.size());
    constexpr int c_nMinParallelGenerators = 64;
#pragma omp parallel for num_threads(NodeUpdateWorkers()) if (nGenerators >= c_nMinParallelGenerators)
    for (int i = 0; i < nGenerators; ++i)
        if (CGenerator* pGenerator = m_vGenerators[static_cast<size_t>(i)])
            pGenerator->CollectVisibleNodes();
    // Every generator updates all its nodes in the next compute.
    MarkAllDirty();
    SetNeedsCompute();
    InvalidateRendering();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
