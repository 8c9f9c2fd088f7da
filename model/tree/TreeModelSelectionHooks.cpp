// The model's side of a selection change in its window, and the pass-through marks of branch meshes
// that carry an edited hand-drawn branch.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <algorithm>

// Objects other than control points with an owner node and a generator are ignored, so a list
// without such points just clears the marks.
void CTreeModel::UpdatePassThroughFlags(const std::vector<EyeDisplayObject*>& vObjects)
{
    std::vector<CGenerator*> vEdited;
    for (EyeDisplayObject* pObject : vObjects)
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject);
            pPoint != nullptr && pPoint->m_pOwnerNode != nullptr && pPoint->m_pOwnerNode->GetGenerator() != nullptr)
            vEdited.push_back(pPoint->m_pOwnerNode->GetGenerator());
    // Marks are cleared on every generator first, so the result depends on the given objects alone
    // and not on earlier calls.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->m_bPassThrough = false;
    for (CGenerator* pGenerator : vEdited)
    {
        std::vector<CGenerator*> vAbove;
        GetParents(pGenerator, vAbove);
        // The count is taken before the loop because GetAncestors is handed the same vector: the
        // loop visits the direct parents only, and indexing still holds if the vector grows.
        const size_t nParents = vAbove.size();
        for (size_t i = 0; i < nParents; ++i)
            GetAncestors(vAbove[i], vAbove);
        for (CGenerator* pAbove : vAbove)
        {
            CNode* pKind = pAbove->GetTemplateNode();
            // The value depends on pAbove alone, so a generator above two edited ones gets the
            // same mark both times.
            pAbove->m_bPassThrough = pKind != nullptr && pKind->IsMeshBranch();
        }
    }
}

// Works from the selection flags of the model's own control points, for callers that have no list
// of selected objects.
void CTreeModel::RefreshPassThroughFlags()
{
    std::vector<EyeDisplayObject*> vPoints;
    for (CControlPoint* pPoint : m_vControlPoints)
        if (pPoint != nullptr && pPoint->IsSelected())
            vPoints.push_back(pPoint);
    UpdatePassThroughFlags(vPoints);
}

bool CTreeModel::OnSelectionChanged(const std::vector<EyeDisplayObject*>& vSelected)
{
    if (g_pSysApp == nullptr || !g_pSysApp->IsSavingDocument())
        m_bSelectionHighlighting = true;
    m_bOutlineDirty = true;
    bool bDropped = false;
    if (m_pRayCastTarget != nullptr)
    {
        CGenerator* pGenerator = m_pRayCastTarget->GetGenerator();
        // The target survives while either the node or its generator is selected. The return value
        // reports just this drop, not the other updates.
        if (!m_pRayCastTarget->IsSelected() && (pGenerator == nullptr || !pGenerator->IsSelected()))
        {
            SetRayCastTarget(nullptr);
            bDropped = true;
        }
    }
    UpdatePassThroughFlags(vSelected);
    UpdatePolygonStatistics();
    m_bStitchSelected = std::any_of(m_vGenerators.begin(), m_vGenerators.end(),
                                    [](CGenerator* pGenerator)
                                    {
                                        // A stitch generator counts only while at least one of its
                                        // nodes is selected; selecting the generator itself is not
                                        // tested here.
                                        CNode* pKind = pGenerator->GetTemplateNode();
                                        return pKind != nullptr && pKind->IsStitchKind() &&
                                               pGenerator->m_nSelectedNodeCount > 0;
                                    });
    return bDropped;
}
