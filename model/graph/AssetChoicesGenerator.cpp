// The generator's asset-refresh operations, the candidate list of a material list for branch-like
// kinds, material and mesh drops onto a generator, masks and collections.
#include "model/graph/AssetChoices.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// Carries asset changes into a generator: it refreshes the choices of its properties, lists the
// weighted material candidates of a node, and writes dropped materials, meshes and masks into
// rows. The refreshes walk the property records and the derived properties side by side, choose by
// the record's flags and leave the work on a property to the Update functions of AssetChoices. A
// drop onto a material list replaces matching cells or adds a row, the latter when Alt is held or
// the caller asks for it. It then tells the template node, updates the container and invalidates
// the nodes, in that order, so that each step sees the finished rows.
bool IsAltDown()
{
    return g_pSysApp != nullptr && g_pSysApp->IsAltDown();
}

// The four refreshes work only while every record has its derived property.
bool RecordsMatch(const CGenerator& rGenerator)
{
    // The refresh loops use one index for both vectors and take their bound from the derived
    // properties. With fewer records than properties they would read past the end, so a mismatch
    // is logged and the refresh is skipped.
    if (rGenerator.GetPropertyRecords().size() == rGenerator.GetDerivedProperties().size())
        return true;
    EyePrintf(g_pSysApp,
              "<error>[INTERNAL ERROR - '%s']Property records do not match derived properties, computing for "
              "this generator disabled.\n",
              rGenerator.GetName().c_str());
    return false;
}

int32_t RawGeneratorInt(const EyeProperty* pProperty)
{
    // A missing cell reads as 0, the number the drop code takes for an empty row.
    return pProperty != nullptr ? pProperty->GetValue().GetInt() : 0;
}

// The material a new row of a mesh list takes for a dropped mesh: nMaterial when the mesh is one of its
// cut-outs, else the first material of the library that has it among its cut-outs; 0 when none has.
int32_t MaterialWithCutout(CAssets* pAssets, int32_t nMaterial, int32_t nMesh)
{
    TAssetNameList vCutouts;
    const auto HasCutout = [&](int32_t nId)
    {
        // All calls of the lambda share one list, so it is emptied each time; otherwise the
        // cut-outs of one material could count for the next.
        vCutouts.clear();
        GetCutoutMeshes(pAssets, nId, vCutouts);
        return std::any_of(vCutouts.begin(), vCutouts.end(),
                           [nMesh](const std::pair<std::string, int32_t>& r) { return r.second == nMesh; });
    };
    // The suggested material wins when it fits. Suppose mesh 7 is dropped with material 2, whose
    // only cut-out is 5: the test fails and the library is searched from its start.
    if (nMaterial > 0 && HasCutout(nMaterial))
        return nMaterial;
    TAssetNameList vMaterials;
    GetMaterialNames(pAssets, vMaterials);
    // Library order decides between several fitting materials. If 4 and 6 both have mesh 7 and 4
    // is listed first, the answer is 4. Ids of 0 and below are passed over because 0 is the answer
    // for no match.
    for (const std::pair<std::string, int32_t>& rMaterial : vMaterials)
        if (rMaterial.second > 0 && HasCutout(rMaterial.second))
            return rMaterial.second;
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Asset refreshes

void CGenerator::UpdateMaterialChoices(const std::vector<std::pair<std::string, int32_t>>& vMaterials)
{
    if (!RecordsMatch(*this))
        return;
    for (size_t r = 0; r < m_vDerivedProperties.size(); ++r)
    {
        // A record may have an empty slot for its property, so the pointer is tested for each
        // record. The size check above does not cover that.
        if (m_vPropertyRecords[r].m_bAssetChoice && m_vDerivedProperties[r] != nullptr)
            UpdateMaterialAssetProperty(this, m_vDerivedProperties[r], m_vPropertyRecords[r], vMaterials);
    }
}

void CGenerator::UpdateMeshChoices(const std::vector<std::pair<std::string, int32_t>>& vMeshes)
{
    if (!RecordsMatch(*this))
        return;
    for (size_t r = 0; r < m_vDerivedProperties.size(); ++r)
    {
        const SPropertyRecord& rRecord = m_vPropertyRecords[r];
        // This pass handles lists whose first column is the geometry, and single mesh properties.
        // Lists with a mesh column need choices per row and follow in the next loop.
        if (rRecord.m_bAssetChoice && rRecord.m_bGeometryColumn && m_vDerivedProperties[r] != nullptr)
            UpdateMeshAssetProperty(this, m_vDerivedProperties[r], rRecord, vMeshes);
    }
    for (size_t r = 0; r < m_vDerivedProperties.size(); ++r)
    {
        const SPropertyRecord& rRecord = m_vPropertyRecords[r];
        // The last argument lets a row whose mesh has gone lose its material too. The drop code
        // passes true there to keep it.
        if (rRecord.m_bMaterialList && rRecord.m_bMeshColumn && m_vDerivedProperties[r] != nullptr)
            UpdateManyMeshAssetProperty(this, m_vDerivedProperties[r], rRecord, false);
    }

    // Each mesh is handed on as a possible collection with its name and id. No selection by kind
    // takes place here.
    std::vector<SCollectionRecord> vCollections;
    vCollections.reserve(vMeshes.size());
    for (const std::pair<std::string, int32_t>& mesh : vMeshes)
        vCollections.push_back(SCollectionRecord{mesh.first, mesh.second});
    UpdateCollectionProperties(this, m_vCollections, vCollections, "Generation:Collections:");
    if (IsLoadingDocument())
        EyePropertyContainer::Update();
}

void CGenerator::UpdateDisplacementChoices(const std::vector<std::pair<std::string, int32_t>>& vDisplacements)
{
    if (!RecordsMatch(*this))
        return;
    for (size_t r = 0; r < m_vDerivedProperties.size(); ++r)
    {
        // Unlike the other record loops this one goes by the displacement flag alone, and the
        // function it calls needs neither the generator nor the record.
        if (m_vPropertyRecords[r].m_bDisplacementSource && m_vDerivedProperties[r] != nullptr)
            UpdateDisplacementAssetProperty(m_vDerivedProperties[r], vDisplacements);
    }
}

void CGenerator::UpdateMaskChoices(const std::vector<std::pair<std::string, int32_t>>& vMasks)
{
    if (!RecordsMatch(*this))
        return;
    // A generator need not have a mask list; the refresh then has nothing to do.
    if (m_pMasksProperty == nullptr)
        return;
    std::vector<std::string> vNames = {"None"};
    // "None" is -1 here, not 0 as in the material list, because 0 counts as a real mask id in the
    // check below.
    std::vector<int32_t> vIds = {-1};
    for (const std::pair<std::string, int32_t>& mask : vMasks)
    {
        vNames.push_back(mask.first);
        vIds.push_back(mask.second);
    }
    for (EyeProperty* pItem : m_pMasksProperty->GetAllChildren())
    {
        // Read the stored value before the new list can bend it.
        const int32_t nValue = pItem->GetValue().GetInt();
        pItem->SetChoices(vNames, vIds);
        // The search starts after the "None" entry, which is always there, so begin() + 1 is valid
        // even without masks. With masks 1 and 2 a stored 3 becomes -1, while a stored -1 is left
        // as it is.
        if (nValue >= 0 && std::find(vIds.begin() + 1, vIds.end(), nValue) == vIds.end())
            pItem->SetInt(-1);
    }
}

// ---------------------------------------------------------------------------------------------
// Candidates of a material list

float CGenerator::GetSeasonMaterialListForNode(int32_t nRecord, CNode* pNode,
                                               std::vector<SMaterialCandidate>& vList, bool bFirst)
{
    // Cleared before the checks, so a refused call gives an empty list along with the total 0 and
    // never the candidates of an earlier call.
    vList.clear();
    // Makes the same tests as GetMaterialListProperty but without an error message: a record that
    // is not a list just has no candidates.
    if (pNode == nullptr || nRecord < 0 || static_cast<size_t>(nRecord) >= m_vDerivedProperties.size() ||
        static_cast<size_t>(nRecord) >= m_vPropertyRecords.size() ||
        m_vDerivedProperties[static_cast<size_t>(nRecord)] == nullptr ||
        !m_vDerivedProperties[static_cast<size_t>(nRecord)]->IsMultiProperty())
        return 0.0f;
    EyeMultiProperty* pList =
        static_cast<EyeMultiProperty*>(m_vDerivedProperties[static_cast<size_t>(nRecord)]);
    const SPropertyRecord& rRecord = m_vPropertyRecords[static_cast<size_t>(nRecord)];
    // A geometry or mesh column pushes the weight from column 1 to 2 and the patch from 2 to 3.
    // These positions must agree with SListColumns in AssetChoices.cpp.
    const bool bSecondColumn = rRecord.m_bGeometryColumn || rRecord.m_bMeshColumn;
    const size_t nMaterialColumn = rRecord.m_bGeometryColumn ? 1 : 0;
    const size_t nWeightColumn = bSecondColumn ? 2 : 1;
    const size_t nPatchColumn = bSecondColumn ? 3 : 2;

    CAssets* pAssets = m_pTreeModel != nullptr ? m_pTreeModel->GetAssets() : nullptr;
    // The season position is the same for all rows and is read once. The blown-away state is not
    // looked at here, so a caller that cares about it has to test it itself.
    const float s = pNode->GetSeasonState().m_fSeasonPosition;
    float fTotal = 0.0f;
    std::vector<SMaterialSetMember> vMembers;
    std::vector<std::string> vAreas;
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        // The patch cell is required here, unlike in GetSeasonMaterialForNode, which accepts a row
        // that ends at the weight.
        if (vRow.size() <= nPatchColumn)
        {
            EyePrintf(
                g_pSysApp,
                "<error>[INTERNAL ERROR - '%s']GetSeasonMaterialForNode( ) : Multi-material property group "
                "has incorrect property count (%d)\n",
                GetName().c_str(), static_cast<int>(vRow.size()));
            continue;
        }
        EyeProperty* pWeight = vRow[nWeightColumn];
        // A curve cell is evaluated for this node, so the same row can take part for one node and
        // drop out for another.
        const float w =
            pWeight->IsSplineProperty()
                ? EvaluatePropertyForParent(pNode, static_cast<CSplineProperty*>(pWeight), nullptr, 0.0f)
                : pWeight->GetValue().GetFloat();
        // Rows without a positive weight leave before their material is expanded, which spares the
        // library queries for them.
        if (w <= 0.0f)
            continue;
        const CUvPatchProperty* pPatch = dynamic_cast<const CUvPatchProperty*>(vRow[nPatchColumn]);
        // A cell that is not a patch counts as V setting 0 and the whole texture, so its row
        // belongs to the calls with bFirst false.
        const int32_t eVSetting = pPatch != nullptr ? pPatch->m_eVSetting : 0;
        const int32_t nArea = pPatch != nullptr ? pPatch->m_nAreaIndex : -10;
        // Splits the rows in two groups: bFirst true takes those with V setting 1, false takes all
        // the others. One call of each kind covers each usable row exactly once.
        if ((eVSetting == 1) != bFirst)
            continue;

        GetMaterialSetMembers(pAssets, RawGeneratorInt(vRow[nMaterialColumn]), vMembers);
        for (const SMaterialSetMember& member : vMembers)
        {
            // A member without a curve counts with factor 1. Curve value 0.5 and row weight 3 give
            // 1.5. The result is not tested again, so a curve value of 0 still yields a candidate,
            // with weight 0.
            const float m =
                (member.m_pSeasonCurve != nullptr ? EvaluateCurve(member.m_pSeasonCurve, s) : 1.0f) * w;
            // -9 stands for all areas of the material. A member with three areas becomes three
            // candidates with the indices 0, 1 and 2, each with the full weight m.
            if (nArea == -9)
            {
                vAreas.clear();
                GetMaterialUvAreas(pAssets, member.m_nId, vAreas);
                for (size_t k = 0; k < vAreas.size(); ++k)
                    vList.push_back(SMaterialCandidate{member.m_nId, m, static_cast<int32_t>(k)});
            }
            else if (nArea >= 0)
            {
                // Members of one set can have different numbers of areas, so the stored index is
                // checked for each member. Index 4 is kept for a material with six areas and
                // becomes -10, the whole texture, for one with three.
                vAreas.clear();
                GetMaterialUvAreas(pAssets, member.m_nId, vAreas);
                vList.push_back(SMaterialCandidate{member.m_nId, m,
                                                   static_cast<size_t>(nArea) < vAreas.size() ? nArea : -10});
            }
            else
            {
                vList.push_back(SMaterialCandidate{member.m_nId, m, -10});
            }
            // Adds the weight once per member and not once per candidate: a member of weight 2
            // spread over three areas adds 2 to the total, although the weights in the list sum to
            // 6.
            fTotal += m;
        }
    }
    return fTotal;
}

// ---------------------------------------------------------------------------------------------
// Drops

void CGenerator::SetMultiPropertyItem(int32_t nOld, int32_t nNew, int32_t nRecord, bool bAll, bool bAppend)
{
    // A null answer also covers an index out of range, so the record can be read below without
    // another check.
    EyeMultiProperty* pList = GetMaterialListProperty(this, nRecord);
    if (pList == nullptr)
        return;
    const int nMaterialColumn = m_vPropertyRecords[static_cast<size_t>(nRecord)].m_bGeometryColumn ? 1 : 0;
    // Adding leaves existing rows alone. Both replacing passes are then skipped and the code goes
    // straight to the new row.
    const bool bAdd = IsAltDown() || bAppend;
    bool bSet = false;
    if (!bAdd)
    {
        for (size_t i = 0; i < pList->GetRowCount(); ++i)
        {
            EyeProperty* pCell = pList->GetChild(static_cast<int>(i), nMaterialColumn);
            // nOld is compared only when bAll is false; with bAll each row takes the new material,
            // whatever it held.
            if (pCell != nullptr && (bAll || RawGeneratorInt(pCell) == nOld))
            {
                pCell->SetInt(nNew);
                bSet = true;
            }
        }
        if (!bSet)
        {
            // Nothing carried the old material: fill the empty rows (every row of a selected generator).
            const bool bEveryRow = IsSelected();
            for (size_t i = 0; i < pList->GetRowCount(); ++i)
            {
                EyeProperty* pCell = pList->GetChild(static_cast<int>(i), nMaterialColumn);
                if (pCell != nullptr && (bEveryRow || RawGeneratorInt(pCell) == 0))
                {
                    pCell->SetInt(nNew);
                    bSet = true;
                }
            }
        }
    }
    // Also reached when both passes found nothing to replace. For rows with materials 3 and 5,
    // nOld 4 and nNew 9, an unselected generator has no match and no empty row, so a third row
    // gets 9. A selected one has turned both rows into 9 and adds none.
    if (bAdd || !bSet)
    {
        pList->AddRow();
        if (pList->GetRowCount() > 0)
        {
            if (EyeProperty* pCell =
                    pList->GetChild(static_cast<int>(pList->GetRowCount()) - 1, nMaterialColumn))
                pCell->SetInt(nNew);
        }
    }

    if (m_pTemplateNode != nullptr)
        m_pTemplateNode->OnMaterialListChanged(m_vDerivedProperties);
    EyePropertyContainer::Update();
    // Clears the messages, marks the batches for a rebuild and invalidates every visible node.
    InvalidateAllNodes();
}

void CGenerator::SetMultiPropertyItemsMatching(int32_t nMaterial, int32_t nOldGeometry, int32_t nNewGeometry,
                                               int32_t nRecord, bool bAll, bool bAppend)
{
    // The same lookup as for a material drop, so a bad record index ends the call before a row is
    // touched.
    EyeMultiProperty* pList = GetMaterialListProperty(this, nRecord);
    if (pList == nullptr)
        return;
    // A geometry list holds (geometry, material, weight) rows, a mesh list (material, mesh, weight).
    const bool bMeshList = m_vPropertyRecords[static_cast<size_t>(nRecord)].m_bMeshColumn;
    // The two kinds of list hold their first two cells in opposite order, so the rest of the
    // method works with these positions instead of fixed numbers.
    const int nGeometryColumn = bMeshList ? 1 : 0;
    const int nMaterialColumn = bMeshList ? 0 : 1;
    // An empty list has nothing to replace and therefore gets a new row even without Alt or
    // bAppend.
    if (!IsAltDown() && !bAppend && pList->GetRowCount() > 0)
    {
        for (size_t i = 0; i < pList->GetRowCount(); ++i)
        {
            EyeProperty* pGeometry = pList->GetChild(static_cast<int>(i), nGeometryColumn);
            EyeProperty* pMaterial = pList->GetChild(static_cast<int>(i), nMaterialColumn);
            if (pGeometry == nullptr)
                continue;
            // An old geometry of -1 matches each row, as bAll does. Otherwise geometry and
            // material must both fit: with old geometry 4 and material 2, a row of 4 and 3 is left
            // alone. When no row fits, none is added, unlike in SetMultiPropertyItem.
            if (bAll || nOldGeometry == -1 ||
                (RawGeneratorInt(pGeometry) == nOldGeometry && pMaterial != nullptr &&
                 RawGeneratorInt(pMaterial) == nMaterial))
                pGeometry->SetInt(nNewGeometry);
        }
    }
    else
    {
        pList->AddRow();
        if (pList->GetRowCount() > 0)
        {
            const int nLast = static_cast<int>(pList->GetRowCount()) - 1;
            // A mesh shows only under a material it is cut out of: the new row gets one.
            EyeProperty* pMaterial = bMeshList ? pList->GetChild(nLast, nMaterialColumn) : nullptr;
            // Only mesh lists give a pointer here, so a new row of a geometry list keeps the
            // material that AddRow gave it. The material must be in place before the refresh
            // below, which judges the mesh by it.
            if (pMaterial != nullptr)
                pMaterial->SetInt(MaterialWithCutout(
                    m_pTreeModel != nullptr ? m_pTreeModel->GetAssets() : nullptr, nMaterial, nNewGeometry));
            if (EyeProperty* pGeometry = pList->GetChild(nLast, nGeometryColumn))
                pGeometry->SetInt(nNewGeometry);
        }
    }
    // Each row's mesh cell offers its material's cut-outs: a mesh that is none of them goes back to "Any".
    if (bMeshList)
        UpdateManyMeshAssetProperty(this, pList, m_vPropertyRecords[static_cast<size_t>(nRecord)], true);
    // Comes after the mesh cells were checked, so the template node sees the final values,
    // including any that went back to "Any".
    if (m_pTemplateNode != nullptr)
        m_pTemplateNode->OnGeometryListChanged(m_vDerivedProperties);
    EyePropertyContainer::Update();
    InvalidateAllNodes();
}

// ---------------------------------------------------------------------------------------------
// Masks and collections

void CGenerator::DropMask(int32_t nMask)
{
    if (m_pMasksProperty == nullptr || m_pMasksProperty->GetContainer() == nullptr)
        return;
    // The step keeps the list as it was before the new row.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "dropped mask", false);
    // The count is taken before AddRow so that a row that was not added can be noticed. The code
    // would otherwise write the mask into the last existing row.
    const size_t nBefore = m_pMasksProperty->GetRowCount();
    m_pMasksProperty->AddRow();
    if (m_pMasksProperty->GetRowCount() <= nBefore)
        return;
    if (EyeProperty* pItem =
            m_pMasksProperty->GetChild(static_cast<int>(m_pMasksProperty->GetRowCount()) - 1, 0))
        pItem->SetInt(nMask);
}

void CGenerator::GetMaskIndices(std::vector<int32_t>& vOut)
{
    // Adds to the end of vOut and does not clear it, so indices the caller already holds stay.
    // Masks used in more than one row appear once for each row.
    if (m_pMasksProperty == nullptr)
        return;
    for (EyeProperty* pItem : m_pMasksProperty->GetAllChildren())
    {
        if (pItem != nullptr)
            vOut.push_back(pItem->GetInt());
    }
}

void CGenerator::AddToCollection(int32_t nCollectionId)
{
    for (SCollectionProperty& entry : m_vCollections)
    {
        // The loop does not stop at the first hit, so each entry with this id is ticked. An
        // unknown id changes nothing, and no entry is ever unticked here.
        if (entry.m_nCollectionId == nCollectionId && entry.m_pProperty != nullptr)
            entry.m_pProperty->SetBool(true);
    }
}

void CGenerator::GetCollectionIndices(std::vector<int32_t>& vOut) const
{
    // Reads the same entries that AddToCollection ticks, so a collection added there can be found
    // here without a step in between.
    GetTickedCollections(m_vCollections, vOut);
}
