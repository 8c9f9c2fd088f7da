/*
 * Builds the model's prototype nodes by walking a fixed table of kinds in order and asking the
 * node factory for one node per type key, so a kind's table position is also its template's index.
 */
#include "model/tree/NodeTemplates.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Node.h"
#include "model/graph/NodeFactory.h"
#include "model/tree/TreeModel.h"

#include <string>

// The order is the contract: inserting or moving a row renumbers the kinds after it, for example
// Branch stays 1 only while Tree is the one row before it.
const SNodeTemplateKind g_aNodeTemplateKinds[c_nNodeTemplateCount] = {
    {"CStartNode", "Tree"},
    {"CBranchNode", "Branch"},
    {"CLeafMeshNode", "Leaf Mesh"},
    {"CBatchedLeafNode", "BatchedLeaf"},
    {"CFrondNode", "Frond"},
    {"CCapNode", "Cap"},
    {"CFinNode", "Fin"},
    {"CKnotNode", "Knot"},
    {"CBranchMeshNode", "BranchMesh"},
    {"CConversionToolsNode", "Conversion-Tools"},
    {"CStitchNode", "Stitch"},
    {"CTargetNode", "Target"},
    {"CZoneNode", "Zone"},
    {"CCardNode", "Card"},
    {"CCageNode", "Cage"},
    {"CMeshDetailNode", "MeshDetail"},
    {"CDecalNode", "Decal"},
    {"CSpineNode", "Spine"},
    {"CLeafNode", "Leaf"},
    {"CProxyNode", "Proxy"},
    {"CSubDivNode", "SubDiv"},
};

// Appends without clearing, so index and kind agree only if m_vNodeTemplates is empty on entry.
void CTreeModel::CreateNodeTemplates()
{
    m_vNodeTemplates.reserve(c_nNodeTemplateCount);
    for (const SNodeTemplateKind& sKind : g_aNodeTemplateKinds)
    {
        CNode* pTemplate = CNodeFactory::CreateNode(sKind.m_szTypeKey);
        if (pTemplate == nullptr)
        {
            // The index stays the kind's: later templates keep their positions.
            EyePrintf(g_pSysApp, "<error>No node kind is registered for the type key [%s].\n",
                      sKind.m_szTypeKey);
            m_vNodeTemplates.push_back(nullptr);
            continue;
        }
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        // Row 0 gives "CStartNode Template": the class name, not the type key "Tree".
        pTemplate->SetName(std::string(sKind.m_szClassName) + " Template");
        m_vNodeTemplates.push_back(pTemplate);
    }
}
