// Which assets an object references: the ids of materials, meshes, displacements and masks held by
// its asset-choice properties and, for nodes, by their per-node choices. Assets that no object of a
// model references can then be removed from its library.

#include "model/tree/TreeModel.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"

#include <algorithm>
#include <deque>
#include <string>

namespace
{
// Finds the assets an object refers to, and uses the answer to prune the library or to rebuild
// just the generators an asset change touches. Collection adds ids to four sets: properties are
// matched by name against a rule table, and nodes also contribute their derived values and
// whatever their kind adds. Both uses start from generators and nodes, and pruning looks at
// geometry forces as well. An id of 0 stands for no choice, so collection drops it and each use
// treats it conservatively.
enum EAssetSet
{
    eMaterials,
    eMeshes,
    eDisplacements,
    eMasks
};

// A property whose name holds the prefix and, from the prefix's closing colon on, the suffix refers
// to an asset of the set.
struct SAssetPropertyRule
{
    const char* m_szPrefix;
    const char* m_szSuffix;
    EAssetSet m_eSet;
};

// One name may satisfy several rules, so the order of the rows does not matter. The same prefix
// appears with different suffixes where a slot has both a material and a geometry.
constexpr SAssetPropertyRule c_aAssetPropertyRules[] = {
    {"Materials:Branch:", ":Material", eMaterials},
    {"Materials:Extension:", ":Material", eMaterials},
    {"Materials:Cap:", ":Material", eMaterials},
    {"Materials:Frond:", ":Material", eMaterials},
    {"Material:Frond:", ":Material", eMaterials},
    {"Material:Inner:", ":Material", eMaterials},
    {"Material:Core:", ":Material", eMaterials},
    {"Leaves:Type:", ":Material", eMaterials},
    {"Fins:Type:", ":Material", eMaterials},
    {"Cap:Material:", ":Material", eMaterials},
    {"Geometry:Mesh:", ":Material", eMaterials},
    {"Leaves:Type:", ":Geometry", eMeshes},
    {"Materials:Frond:", ":Geometry", eMeshes},
    {"Geometry:Mesh:", ":Geometry", eMeshes},
    {"Masks:", ":Mask", eMasks},
    {"Displacement:", ":Source", eDisplacements},
    {"Mesh:Material:", ":Material", eMaterials},
    {"Mesh:", ":Mesh", eMeshes},
    {"Meshes:Meshes:", ":Material", eMaterials},
    {"Meshes:Meshes:", ":Geometry", eMeshes},
};

// The prefix may stand anywhere in the name, and text may follow the suffix. For "Mesh:Mesh" the
// prefix "Mesh:" is found at 0, the suffix search starts at 0 + 5 - 1 = 4, and ":Mesh" is found
// right there.
bool MatchesRule(const std::string& strName, const SAssetPropertyRule& rRule)
{
    const std::string strPrefix = rRule.m_szPrefix;
    const size_t nPrefix = strName.find(strPrefix);
    if (nPrefix == std::string::npos)
        return false;
    // The prefix's closing colon may be the suffix's opening one ("Mesh:Mesh").
    return strName.find(rRule.m_szSuffix, nPrefix + strPrefix.size() - 1) != std::string::npos;
}

// Drops 0 and negative values, so a collected set holds positive ids only.
void InsertId(std::set<int32_t>& setIds, int32_t nId)
{
    if (nId > 0)
        setIds.insert(nId);
}
} // namespace

// Only adds to the sets and never clears them, so a caller can gather many objects into the same
// four. A null object adds nothing, which lets callers pass list entries unchecked.
void CTreeModel::CollectUsedAssets(EyePropertyContainer* pObject, std::set<int32_t>& setMaterials,
                                   std::set<int32_t>& setMeshes, std::set<int32_t>& setDisplacements,
                                   std::set<int32_t>& setMasks)
{
    if (pObject == nullptr)
        return;
    // Indexed by EAssetSet, so the order must stay that of the enumerators.
    std::set<int32_t>* apSets[] = {&setMaterials, &setMeshes, &setDisplacements, &setMasks};

    for (size_t i = 0; i < pObject->GetPropertyCount(); ++i)
    {
        EyeProperty* pProperty = pObject->GetProperty(i);
        if (pProperty == nullptr || !pProperty->HasChoices())
            continue;
        const std::string strName = pProperty->GetName();
        for (const SAssetPropertyRule& rRule : c_aAssetPropertyRules)
        {
            if (MatchesRule(strName, rRule))
                InsertId(*apSets[rRule.m_eSet], pProperty->GetInt());
        }
    }

    // Generators and forces are done after their properties; the rest needs a node.
    CNode* pNode = dynamic_cast<CNode*>(pObject);
    if (pNode == nullptr)
        return;
    // Goes by the destination here, not the accessor's name: the id is collected as a mesh.
    InsertId(setMeshes, pNode->GetMaterialSetIndex(0));
    const TPropertyRecords& vRecords = pNode->GetPropertyRecords();
    if (pNode->m_pDerivedValues != nullptr)
    {
        // Value i belongs to record i, so only indices present in both are read: 12 records with 8
        // values give 8, and a negative value count gives 0.
        const size_t nValues =
            std::min(vRecords.size(), static_cast<size_t>(std::max(0, pNode->m_nNumDerivedValues)));
        for (size_t i = 0; i < nValues; ++i)
        {
            const SPropertyRecord& rRecord = vRecords[i];
            const SEditableValue& rValue = pNode->m_pDerivedValues[i];
            // The node's own edits are passed in, so the id collected takes them into account.
            if (rRecord.m_bAssetChoice || rRecord.m_bMaterialList)
                InsertId(setMaterials, rValue.GetIntOverride(pNode->m_vEdits));
            if (rRecord.m_bDisplacementSource)
                InsertId(setDisplacements, rValue.GetIntReplace(pNode->m_vEdits));
        }
    }
    pNode->CollectKindAssets(setMaterials, setMeshes, setDisplacements, setMasks);
}

// The four sets list what to keep, so any source left out of the gathering here would have its
// assets treated as unused.
void CTreeModel::RemoveUnusedAssets()
{
    std::set<int32_t> setMaterials, setMeshes, setDisplacements, setMasks;
    for (CGenerator* pGenerator : m_vGenerators)
        CollectUsedAssets(pGenerator, setMaterials, setMeshes, setDisplacements, setMasks);
    for (CForceObject* pForce : m_vForces)
        if (pForce != nullptr && pForce->GetForceType() == eForceGeometry)
            CollectUsedAssets(pForce, setMaterials, setMeshes, setDisplacements, setMasks);
    // Every node, breadth first from the root.
    std::deque<EyeDisplayObject*> dqNodes;
    if (m_pRootNode != nullptr)
        dqNodes.push_back(m_pRootNode);
    while (!dqNodes.empty())
    {
        EyeDisplayObject* pObject = dqNodes.front();
        dqNodes.pop_front();
        if (CNode* pNode = dynamic_cast<CNode*>(pObject))
            CollectUsedAssets(pNode, setMaterials, setMeshes, setDisplacements, setMasks);
        // Children of objects that are not nodes are queued too, so nodes below them are still
        // reached.
        for (EyeDisplayObject* pChild : pObject->GetChildren())
            if (pChild != nullptr)
                dqNodes.push_back(pChild);
    }
    // Id 0 is a real asset's id, but a choice of 0 cannot be told from no choice: an asset of id 0 is
    // always kept rather than taken from the generators that may use it.
    for (std::set<int32_t>* pSet : {&setMaterials, &setMeshes, &setDisplacements, &setMasks})
        pSet->insert(0);
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    if (GetAssets() != nullptr && sServices.m_pfnRemoveUnusedAssets != nullptr)
        sServices.m_pfnRemoveUnusedAssets(GetAssets(), setMaterials, setMeshes, setDisplacements, setMasks);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    }
}

void CTreeModel::InvalidateMaterialUsers(const std::set<int32_t>& setMaterials)
{
    InvalidateAssetUsers(0, setMaterials);
}

void CTreeModel::InvalidateMeshUsers(const std::set<int32_t>& setMeshes)
{
    InvalidateAssetUsers(1, setMeshes);
}

void CTreeModel::InvalidateDisplacementUsers(const std::set<int32_t>& setDisplacements)
{
    InvalidateAssetUsers(2, setDisplacements);
}

void CTreeModel::InvalidateMaskUsers(const std::set<int32_t>& setMasks)
{
    InvalidateAssetUsers(3, setMasks);
}

// nKind is 0 for materials, 1 for meshes, 2 for displacements and 3 for masks, the order in which
// the sets are passed to the collection below.
void CTreeModel::InvalidateAssetUsers(int nKind, const std::set<int32_t>& setIds)
{
    if (setIds.empty())
        return;
    // Id 0 cannot be told from no choice: every generator may use it.
    if (setIds.count(0) != 0)
    {
        MarkAllDirty();
        return;
    }
    bool bAny = false;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        // Fresh sets for each generator, otherwise the ids of an earlier one would make the later
        // ones match as well.
        std::set<int32_t> asUsed[4];
        CollectUsedAssets(pGenerator, asUsed[0], asUsed[1], asUsed[2], asUsed[3]);
        for (CNode* pNode : pGenerator->GetNodes())
            CollectUsedAssets(pNode, asUsed[0], asUsed[1], asUsed[2], asUsed[3]);
        const std::set<int32_t>& setUsed = asUsed[nKind];
        if (std::none_of(setIds.begin(), setIds.end(), [&](int32_t nId) { return setUsed.count(nId) != 0; }))
            continue;
        pGenerator->MarkFullUpdate();
        pGenerator->InvalidateAllNodes();
        bAny = true;
    }
    // Without a user of these ids no recompute or redraw is requested.
    if (!bAny)
        return;
    m_bInvalidateRendering = true;
    SetNeedsCompute();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
