// Assets dragged from an asset pane and dropped on the tree in the viewport: materials, meshes,
// displacement sources and masks go to the node, generator or force under the cursor (and to the other
// selected objects of the kind when that one is selected). A payload comes from outside the model: its
// kind, row and id are checked against the asset library before anything changes.

#include "model/tree/AssetDrop.h"
#include "model/tree/TreeModel.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <cstring>

bool SAssetDrop::Read(const char* pData, size_t nSize, SAssetDrop& rDrop)
{
    if (pData == nullptr || nSize != c_nSize)
        return false;
    // The payload is little-endian, as is every platform the program runs on.
    std::memcpy(&rDrop.m_nKind, pData, 4);
    std::memcpy(&rDrop.m_nRow, pData + 4, 4);
    std::memcpy(&rDrop.m_nId, pData + 8, 4);
    return true;
}

void SAssetDrop::Write(char (&aBytes)[c_nSize]) const
{
    std::memcpy(aBytes, &m_nKind, 4);
    std::memcpy(aBytes + 4, &m_nRow, 4);
    std::memcpy(aBytes + 8, &m_nId, 4);
}

namespace
{
void RecordDropUndo(EyeBase* pObject, const char* szLabel)
{
    if (g_pSysApp != nullptr && pObject != nullptr)
        g_pSysApp->AddUndo(pObject, szLabel, false);
}

// The first material-list record of the node's kind with a mesh (geometry) column; -1 when the kind has
// no mesh property.
int32_t MeshRecordOf(CNode* pNode)
{
    if (pNode == nullptr)
        return -1;
    const TPropertyRecords& vRecords = pNode->GetPropertyRecords();
    for (size_t i = 0; i < vRecords.size(); ++i)
        if (vRecords[i].m_bMaterialList && vRecords[i].m_bGeometryColumn)
            return static_cast<int32_t>(i);
    return -1;
}

// The node's own (per-node) value of a record; false when the node keeps none.
bool OwnValueOf(CNode* pNode, int32_t nRecord, int32_t& rnValue)
{
    if (pNode == nullptr || nRecord < 0 || nRecord >= pNode->m_nNumDerivedValues ||
        pNode->m_pDerivedValues == nullptr || !pNode->IsDerivedValueActive(nRecord))
        return false;
    const SEditableValue& rValue = pNode->m_pDerivedValues[nRecord];
    const SNodeEdit* pEdit = rValue.GetEdit(pNode->m_vEdits);
    rnValue = pEdit != nullptr ? pEdit->GetOffsetInt() : rValue.GetRawInt();
    return true;
}

// The node gives up its own value of a record and shows the generator's again.
void ResetOwnValue(CNode* pNode, int32_t nRecord)
{
    pNode->ResetDerivedEdit(nRecord);
    pNode->Invalidate();
    pNode->EyePropertyContainer::Update();
}

// The mesh of the generator's list row that carries the material; -1 when no row does.
int32_t MeshOfMaterialRow(CGenerator* pGenerator, int32_t nRecord, int32_t nMaterial)
{
    EyeMultiProperty* pList = GetMaterialListProperty(pGenerator, nRecord);
    if (pList == nullptr)
        return -1;
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        EyeProperty* pMesh = pList->GetChild(static_cast<int>(i), 0);
        EyeProperty* pMaterial = pList->GetChild(static_cast<int>(i), 1);
        if (pMesh != nullptr && pMaterial != nullptr && pMaterial->GetValue().GetInt() == nMaterial)
            return pMesh->GetValue().GetInt();
    }
    return -1;
}

// The generators of the drop: the selected ones when the target is selected, else the target alone;
// only those made from the target's node template.
std::vector<CGenerator*> SameKindTargets(const CTreeModel& rModel, CGenerator* pTarget)
{
    std::vector<CGenerator*> vAll;
    rModel.CollectTargetGenerators(pTarget, vAll);
    std::vector<CGenerator*> vTargets;
    for (CGenerator* pGenerator : vAll)
        if (pGenerator->GetTemplateNode() == pTarget->GetTemplateNode())
            vTargets.push_back(pGenerator);
    return vTargets;
}
} // namespace

bool CTreeModel::IsValidAssetDrop(const SAssetDrop& sDrop) const
{
    TAssetNameList vList;
    switch (sDrop.m_nKind)
    {
    case SAssetDrop::eMaterial:
        GetMaterialNames(m_pAssets, vList);
        break;
    case SAssetDrop::eMesh:
        GetMeshNames(m_pAssets, vList);
        break;
    case SAssetDrop::eDisplacement:
        GetDisplacementNames(m_pAssets, vList);
        break;
    case SAssetDrop::eMask:
        GetMaskNames(m_pAssets, vList);
        break;
    default:
        return false;
    }
    // The row must name the asset of the id in the library's list of its kind.
    return sDrop.m_nRow >= 0 && static_cast<size_t>(sDrop.m_nRow) < vList.size() &&
           vList[static_cast<size_t>(sDrop.m_nRow)].second == sDrop.m_nId;
}

void CTreeModel::FinishAssetDrop(const std::vector<CNode*>& vNodes, const std::vector<CGenerator*>& vGenerators)
{
    // The drop writes its values without the change notices of an edit, so the changed nodes are
    // invalidated here, and their generators' batches (a material list may now hold another material)
    // are rebuilt with them.
    for (CNode* pNode : vNodes)
        if (pNode != nullptr)
        {
            pNode->Invalidate();
            if (CGenerator* pGenerator = pNode->GetGenerator())
                pGenerator->m_bBatchesDirty = true;
        }
    for (CGenerator* pGenerator : vGenerators)
        if (pGenerator != nullptr)
            pGenerator->InvalidateAllNodes();
    SetNeedsCompute();
    m_bInvalidateRendering = true;
    m_bDrawDataDirty = true;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, true);
    }
}

bool CTreeModel::DropAsset(const SAssetDrop& sDrop, EyeBase* pObject)
{
    const bool bKnownKind = sDrop.m_nKind >= SAssetDrop::eMaterial && sDrop.m_nKind <= SAssetDrop::eMask;
    bool bApplied = false;
    if (bKnownKind && !IsValidAssetDrop(sDrop))
        EyePrintf(g_pSysApp,
                  "<warning> The dropped asset (kind %d, row %d, id %d) is not in the asset library.\n",
                  sDrop.m_nKind, sDrop.m_nRow, sDrop.m_nId);
    else if (bKnownKind && (pObject != nullptr || sDrop.m_nKind == SAssetDrop::eMesh))
    {
        bApplied = true;
        switch (sDrop.m_nKind)
        {
        case SAssetDrop::eMaterial:
            DropMaterial(sDrop, pObject);
            break;
        case SAssetDrop::eMesh:
            DropMesh(sDrop, pObject);
            break;
        case SAssetDrop::eDisplacement:
            DropDisplacement(sDrop, pObject);
            break;
        default:
            DropMask(sDrop, pObject);
            break;
        }
    }
    // The cage and the Tree generator follow what their inputs show.
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->ComputesBeforeWalk(-1))
            pGenerator->InvalidateAllNodes();
    return bApplied;
}

void CTreeModel::DropMask(const SAssetDrop& sDrop, EyeBase* pObject)
{
    if (CNode* pNode = dynamic_cast<CNode*>(pObject))
    {
        CGenerator* pGenerator = pNode->GetGenerator();
        if (pGenerator == nullptr)
            return;
        std::vector<CGenerator*> vTargets;
        if (pGenerator->IsSelected())
            GetSelectedGenerators(vTargets);
        else
            vTargets.push_back(pGenerator);
        for (CGenerator* pTarget : vTargets)
            pTarget->DropMask(sDrop.m_nId);
        FinishAssetDrop({}, vTargets);
    }
    else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
        pGenerator->DropMask(sDrop.m_nId);
}

void CTreeModel::DropDisplacement(const SAssetDrop& sDrop, EyeBase* pObject)
{
    auto DisplacementRecordOf = [this](CNode* pNode) -> int32_t
    {
        if (pNode == nullptr || m_nPickedPropertyIndex < 0)
            return -1;
        const TPropertyRecords& vRecords = pNode->GetPropertyRecords();
        if (static_cast<size_t>(m_nPickedPropertyIndex) >= vRecords.size())
            return -1;
        return vRecords[static_cast<size_t>(m_nPickedPropertyIndex)].m_nDisplacementRecord;
    };
    if (CNode* pNode = dynamic_cast<CNode*>(pObject))
    {
        const int32_t nRecord = DisplacementRecordOf(pNode);
        if (nRecord < 0)
            return;
        std::vector<CNode*> vTargets;
        CollectTargetNodes(pNode, vTargets);
        for (CNode* pTarget : vTargets)
        {
            RecordDropUndo(pTarget, "dropped displacement");
            pTarget->SetRecordValue(sDrop.m_nId, nRecord);
        }
        FinishAssetDrop(vTargets, {});
    }
    else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
    {
        CNode* pPicked = m_pDropNode;
        const int32_t nRecord = DisplacementRecordOf(pPicked);
        if (nRecord < 0)
            return;
        int32_t nOwn = 0;
        if (OwnValueOf(pPicked, nRecord, nOwn))
        {
            RecordDropUndo(pPicked, "dropped displacement");
            ResetOwnValue(pPicked, nRecord);
        }
        const std::vector<CGenerator*> vTargets = SameKindTargets(*this, pGenerator);
        for (CGenerator* pTarget : vTargets)
        {
            RecordDropUndo(pTarget, "dropped displacement");
            pTarget->SetPropertyInt(sDrop.m_nId, nRecord);
        }
        FinishAssetDrop({}, vTargets);
    }
}

void CTreeModel::DropMaterial(const SAssetDrop& sDrop, EyeBase* pObject)
{
    if (CNode* pNode = dynamic_cast<CNode*>(pObject))
    {
        if (pNode->HasCutoutData())
        {
            // A branch whose drop goes to the UV area chosen when the drop began.
            RecordDropUndo(pNode, "dropped material");
            pNode->IsCutoutAt(sDrop.m_nId);
            FinishAssetDrop({pNode}, {});
            return;
        }
        const int32_t nRecord = m_nPickedPropertyIndex;
        if (nRecord < 0 || static_cast<size_t>(nRecord) >= pNode->GetPropertyRecords().size())
            return;
        std::vector<CNode*> vTargets;
        CollectTargetNodes(pNode, vTargets);
        for (CNode* pTarget : vTargets)
        {
            RecordDropUndo(pTarget, "dropped material");
            pTarget->SetRecordListValue(sDrop.m_nId, nRecord);
        }
        FinishAssetDrop(vTargets, {});
    }
    else if (CForceObject* pForce = dynamic_cast<CForceObject*>(pObject))
    {
        std::vector<CForceObject*> vTargets;
        CollectTargetForces(pForce, vTargets);
        for (CForceObject* pTarget : vTargets)
            pTarget->OnMaterialDropped(sDrop.m_nId);
    }
    else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
    {
        if (pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->IsBatched())
        {
            DropMaterialOnBatchedLeaves(pGenerator, m_nPickedAssetId, sDrop.m_nId, m_nPickedPropertyIndex);
            return;
        }
        int32_t nMaterial = m_nPickedAssetId;
        int32_t nOwn = 0;
        if (m_pDropNode != nullptr && m_nPickedPropertyIndex >= 0 &&
            OwnValueOf(m_pDropNode, m_nPickedPropertyIndex, nOwn))
        {
            RecordDropUndo(m_pDropNode, "dropped material");
            nMaterial = nOwn;
            ResetOwnValue(m_pDropNode, m_nPickedPropertyIndex);
        }
        const std::vector<CGenerator*> vTargets = SameKindTargets(*this, pGenerator);
        for (CGenerator* pTarget : vTargets)
        {
            RecordDropUndo(pTarget, "dropped material");
            pTarget->SetMultiPropertyItem(nMaterial, sDrop.m_nId, m_nPickedPropertyIndex, false, false);
        }
        FinishAssetDrop({}, vTargets);
    }
}

void CTreeModel::DropMesh(const SAssetDrop& sDrop, EyeBase* pObject)
{
    if (CNode* pNode = dynamic_cast<CNode*>(pObject))
    {
        if (pNode == m_pRootNode)
            return;
        const int32_t nRecord = MeshRecordOf(pNode);
        std::vector<CNode*> vTargets;
        CollectTargetNodes(pNode, vTargets);
        for (CNode* pTarget : vTargets)
        {
            RecordDropUndo(pTarget, "dropped mesh");
            if (nRecord >= 0)
                pTarget->SetRecordFirstRowValue(sDrop.m_nId, nRecord);
        }
        FinishAssetDrop(vTargets, {});
    }
    else if (CForceObject* pForce = dynamic_cast<CForceObject*>(pObject))
    {
        std::vector<CForceObject*> vTargets;
        CollectTargetForces(pForce, vTargets);
        for (CForceObject* pTarget : vTargets)
            pTarget->OnMeshDropped(sDrop.m_nId);
    }
    else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
    {
        // The Tree generator takes no mesh.
        if (pGenerator->GetLevel() == 0 || pGenerator->GetTemplateNode() == nullptr)
            return;
        if (pGenerator->GetTemplateNode()->IsBatched())
        {
            // Every leaf type of the batch shows the mesh; no undo step of its own.
            const int32_t nRecord = MeshRecordOf(pGenerator->GetTemplateNode());
            if (!pGenerator->IsHidden() && HasParent(pGenerator) && nRecord >= 0)
            {
                pGenerator->SetMultiPropertyItemsMatching(0, -1, sDrop.m_nId, nRecord, false, false);
                FinishAssetDrop({}, {pGenerator});
            }
            return;
        }
        CNode* pPicked = m_pDropNode;
        if (pPicked == nullptr)
            return;
        const int32_t nRecord = MeshRecordOf(pPicked);
        if (nRecord < 0)
        {
            EyePrintf(
                g_pSysApp,
                "<alert> Meshes cannot be dropped on '%s' generators. Try dropping a material with a mesh "
                "assigned to it instead.\n",
                pPicked->GetClassName().c_str());
            return;
        }
        int32_t nMaterial = m_nPickedAssetId;
        int32_t nOwn = 0;
        if (OwnValueOf(pPicked, nRecord, nOwn))
        {
            RecordDropUndo(pPicked, "dropped mesh");
            nMaterial = nOwn;
            ResetOwnValue(pPicked, nRecord);
        }
        const int32_t nShownMesh = MeshOfMaterialRow(pGenerator, nRecord, nMaterial);
        const std::vector<CGenerator*> vTargets = SameKindTargets(*this, pGenerator);
        for (CGenerator* pTarget : vTargets)
        {
            RecordDropUndo(pTarget, "dropped mesh");
            pTarget->SetMultiPropertyItemsMatching(nMaterial, nShownMesh, sDrop.m_nId, nRecord, false, false);
        }
        FinishAssetDrop({}, vTargets);
    }
    // Empty space: the tree window offers a geometry force made from the mesh (CTreeWindow::OnDrop).
}
