// Material drops that reach the tree model.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

void CTreeModel::DropMaterialOnBatchedLeaves(CGenerator* pGenerator, int32_t nPickedMaterial, int32_t nMaterial,
                                             int32_t nRecord)
{
    if (pGenerator == nullptr || pGenerator->GetTemplateNode() == nullptr ||
        !pGenerator->GetTemplateNode()->IsBatched())
        return;
    // The rows change and the generator's nodes are invalidated, so the next compute regenerates.
    pGenerator->SetMultiPropertyItem(nPickedMaterial, nMaterial, nRecord, false, false);
    // Leaves hanging from a parent: every leaf type takes the dropped material.
    pGenerator->ApplyToBatchedLeaves(static_cast<uint32_t>(nMaterial));
    InvalidateRendering();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, true);
    }
}
