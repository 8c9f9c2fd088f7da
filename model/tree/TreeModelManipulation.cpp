// The tree model's side of a viewport drag of node handles: what is computed again when it begins and
// when it ends.
#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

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
    MarkAllDirty();
    InvalidateRendering();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
