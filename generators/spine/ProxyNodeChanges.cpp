// The proxy's reaction to node-level row changes: each changed row redoes only the work it feeds.

#include "generators/spine/ProxyNode.h"

#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"

bool CProxyNode::HasRecordChangeEffects() const
{
    return true;
}

void CProxyNode::Compute()
{
    if (m_bRefreshingProperties)
        return;
    // The base stores the changed values as the node's edits; the kind's rows are not invalidated there.
    CNode::Compute();
    if (!m_bHasNodeProperties)
        return;

    CTreeModel* pModel = GetTreeModel();
    bool bRebuildPropertyBar = false;
    // Every changed row is visited: two rows changed in one edit (a spike size and the mesh list) each
    // get their effect.
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (size_t r = 0; r < vRecords.size() && static_cast<int32_t>(r) < m_nNumDerivedValues; ++r)
    {
        const SPropertyRecord& rRecord = vRecords[r];
        EyeProperty* pProperty = GetRecordProperty(rRecord);
        if (pProperty == nullptr || !RecordPropertyChanged(pProperty))
            continue;
        if (rRecord.m_bRefreshWhenSelected)
            bRebuildPropertyBar = true;
        // A row offering only its own choices changes what the property bar shows, not the node.
        if (rRecord.m_bPlainChoices)
        {
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(true, false);
            if (rRecord.m_bPrepassEdit && pModel != nullptr)
            {
                pModel->ApplyHighlightPreference();
                pModel->m_bDisplayRefresh = true;
            }
            continue;
        }
        // Spike sizes and the mesh list redo the geometry step; rotations, collision scales and
        // "Collision:Allow" recompute the node. The parent is left alone.
        if (rRecord.m_bRecomputeNode)
            Invalidate();
        else if (rRecord.m_bRecomputeGeometry)
            InvalidateGeometry();
        if (pModel != nullptr)
            pModel->SetNeedsCompute();
    }
    if (bRebuildPropertyBar && IsSelected() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}
