// Per-node edits: the common edit indices, the node-level properties that show edits and record
// changes as edits, edit removal and pruning, and the node reset.

#include "model/graph/Node.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ProgramConstants.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cstring>

namespace
{
// Counts a missing curve and a curve that is zero throughout as the same thing, so the neutrality
// tests below need no separate null check.
bool IsFlatZeroOrAbsent(const EyeBezierSpline* pCurve)
{
    return pCurve == nullptr || pCurve->IsFlatZero();
}

// Copies a property's profile curve into an edit: a flat zero curve only replaces a profile the
// edit already has; any other curve creates the edit's profile when needed.
void StoreProfile(CSplineProperty* pCurve, SNodeEdit& rEdit)
{
    // EnsureProfileCurve runs before the pointer is read because the property may not have built
    // its curve yet. If there is still none afterwards, the edit is left as it was.
    pCurve->EnsureProfileCurve();
    const EyeBezierSpline* pProfile = pCurve->m_pProfileCurve;
    if (!pProfile)
        return;
    // A flat zero curve on an edit without a profile adds nothing, so no spline is allocated for
    // it. Once the edit has a profile the zero curve must be copied, or the old shape would stay
    // in force.
    if (pProfile->IsFlatZero() && !rEdit.m_pProfile)
        return;
    // The edit gets its own spline and the points are copied into it, so later changes to the
    // property's curve do not reach the edit until the next store.
    if (!rEdit.m_pProfile)
        rEdit.m_pProfile = new EyeBezierSpline();
    *rEdit.m_pProfile = *pProfile;
}

// Appends a new edit when the index is -1 and stores its position there.
template <typename TIndex> SNodeEdit& EnsureEdit(TNodeEdits& vEdits, TIndex& rIndex)
{
    // An index past the end is treated like -1: a new edit is appended and the index is rewritten.
    // With three edits, both -1 and 7 lead to a fourth edit and a stored index of 3. Appending may
    // move the vector's storage, so a reference returned earlier must not be used after another
    // call.
    if (rIndex < 0 || static_cast<size_t>(rIndex) >= vEdits.size())
    {
        vEdits.emplace_back();
        rIndex = static_cast<TIndex>(vEdits.size() - 1);
    }
    return vEdits[static_cast<size_t>(rIndex)];
}
} // namespace

// Brings a table to the one-row form that Compute expects: it reads a material list's cells only
// when the table has exactly one row.
void ConfigureSingleRowTable(EyeMultiProperty* pTable)
{
    // The break ends the loop when AddRow fails; otherwise a table that refuses rows would keep it
    // running forever.
    while (pTable->GetRowCount() < 1)
        if (!pTable->AddRow())
            break;
    pTable->m_bUserRows = 0;
    pTable->m_nMaxRows = 1;
}

// Reads a common edit as a float. An unknown edit number, an unset index and an index past the
// list all read as 0, which means no offset.
float CNode::GetCommonEditFloat(int32_t nCommonEdit) const
{
    if (nCommonEdit < 0 || nCommonEdit >= eCommonEditCount)
        return 0.0f;
    const int16_t nIndex = m_anEditIndex[nCommonEdit];
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vEdits.size())
        return 0.0f;
    // The limit is applied on reading, in both directions; the stored offset keeps its full value.
    // Rows filled by LoadPropertiesFromEdits therefore show the limited number.
    return std::clamp(m_vEdits[static_cast<size_t>(nIndex)].GetOffsetFloat(), -c_fMostCommonEditOffset,
                      c_fMostCommonEditOffset);
}

// Integer counterpart of GetCommonEditFloat with the same fallbacks to 0, but without a limit on
// the result. The loading and recording code uses the integer form for the number of children.
int32_t CNode::GetCommonEditInt(int32_t nCommonEdit) const
{
    if (nCommonEdit < 0 || nCommonEdit >= eCommonEditCount)
        return 0;
    const int16_t nIndex = m_anEditIndex[nCommonEdit];
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vEdits.size())
        return 0;
    return m_vEdits[static_cast<size_t>(nIndex)].GetOffsetInt();
}

// The edit number is used as an array index without a check, so it must lie between 0 and
// eCommonEditCount - 1. The stored index is updated in place when an edit has to be appended.
SNodeEdit& CNode::EnsureCommonEdit(int32_t nCommonEdit)
{
    return EnsureEdit(m_vEdits, m_anEditIndex[nCommonEdit]);
}

// Edits are referred to by position, so erasing one shifts all later ones down. Each of the three
// kinds of owner (derived values, forces and common edits) has to be corrected in the same call,
// or it would end up pointing at a neighbour's edit.
void CNode::RemoveEdit(int32_t nEdit)
{
    if (nEdit < 0 || static_cast<size_t>(nEdit) >= m_vEdits.size())
        return;
    m_vEdits.erase(m_vEdits.begin() + nEdit);
    // Example with nEdit = 2: an index of 1 stays, 2 becomes -1 because its edit is gone, and 5
    // becomes 4. The parameter is generic because the owners need not store their indices in the
    // same integer type.
    auto Lower = [nEdit](auto& rIndex)
    {
        if (rIndex == nEdit)
            rIndex = -1;
        else if (rIndex > nEdit)
            --rIndex;
    };
    for (int32_t i = 0; i < m_nNumDerivedValues; ++i)
        Lower(m_pDerivedValues[i].m_nEditIndex);
    for (SNodeForce& rBinding : m_vForces)
        Lower(rBinding.m_nEditIndex);
    for (int16_t& rIndex : m_anEditIndex)
        Lower(rIndex);
}

// Finds the owner of edit j, since the owner decides how the offset is to be read, and then tests
// whether the edit changes nothing. Derived values are searched first, then forces, then common
// edits, and the first match settles it. An edit without an owner is reported as not neutral;
// pbOwned, which may be null, lets a caller tell that case apart.
bool CNode::IsNeutralEdit(size_t j, bool* pbOwned) const
{
    const TPropertyRecords& vRecords = const_cast<CNode*>(this)->GetPropertyRecords();
    const SNodeEdit& rEdit = m_vEdits[j];
    const int32_t nEdit = static_cast<int32_t>(j);
    bool bOwned = false;
    bool bNeutral = false;

    for (int32_t i = 0; i < m_nNumDerivedValues && !bOwned; ++i)
    {
        if (m_pDerivedValues[i].m_nEditIndex != nEdit)
            continue;
        bOwned = true;
        // An owner without a matching record gives no type to interpret the offset with, so the
        // edit counts as owned but not neutral and is kept.
        if (static_cast<size_t>(i) >= vRecords.size())
            break;
        const SPropertyRecord& rRecord = vRecords[static_cast<size_t>(i)];
        // For a record with a profile curve both parts must be neutral. An offset of 0 with a
        // curve that is not flat zero is still a real edit. A type that matches none of these
        // branches leaves bNeutral false, which keeps the edit.
        if (rRecord.m_bProfileCurve)
            bNeutral = (rRecord.m_eType == EyeProperty::eInteger ? rEdit.GetOffsetInt() == 0
                                                                 : rEdit.GetOffsetFloat() == 0.0f) &&
                       IsFlatZeroOrAbsent(rEdit.m_pProfile);
        else if (rRecord.m_eType == EyeProperty::eReal)
            bNeutral = rEdit.GetOffsetFloat() == 0.0f;
        else if (rRecord.m_eType == EyeProperty::eInteger || rRecord.m_eType == EyeProperty::eBoolean)
            bNeutral = rEdit.GetOffsetInt() == 0;
    }
    for (size_t f = 0; f < m_vForces.size() && !bOwned; ++f)
    {
        if (m_vForces[f].m_nEditIndex != nEdit)
            continue;
        bOwned = true;
        // A force edit also carries an override setting, so a zero offset and a flat curve are not
        // enough: a non-zero override alone keeps the edit.
        bNeutral =
            rEdit.GetOffsetFloat() == 0.0f && IsFlatZeroOrAbsent(rEdit.m_pProfile) && rEdit.m_nOverride == 0;
    }
    for (int32_t c = 0; c < eCommonEditCount && !bOwned; ++c)
    {
        if (m_anEditIndex[c] != nEdit)
            continue;
        bOwned = true;
        bNeutral = c == eEditNumChildren ? rEdit.GetOffsetInt() == 0 : rEdit.GetOffsetFloat() == 0.0f;
    }
    if (pbOwned != nullptr)
        *pbOwned = bOwned;
    return bOwned && bNeutral;
}

// Removes the edits that change nothing. RemoveEdit repairs the indices of the remaining owners
// after each erase, so the ownership test stays correct for the next position.
void CNode::PruneNeutralEdits()
{
    size_t j = 0;
    // The size is read again on every pass because the list shrinks. The position advances only
    // when the edit is kept; advancing after a removal would skip the edit that moved into the
    // gap.
    while (j < m_vEdits.size())
    {
        if (IsNeutralEdit(j, nullptr))
            RemoveEdit(static_cast<int32_t>(j)); // position j now holds the next edit
        else
            ++j;
    }
}

// Maps a record to the node's own property through the index stored in the record. The result is
// null when the node currently has no properties or the index is out of range, so callers must
// check it.
EyeProperty* CNode::GetRecordProperty(const SPropertyRecord& rRecord) const
{
    if (!m_bHasNodeProperties || rRecord.m_nNodePropertyIndex < 0 ||
        static_cast<size_t>(rRecord.m_nNodePropertyIndex) >= GetPropertyCount())
        return nullptr;
    return GetProperty(static_cast<size_t>(rRecord.m_nNodePropertyIndex));
}

namespace
{
// A node that feeds a cage (NeedsPrepass) asks the node of the cage above it to build again.
void InvalidateFedCage(CNode& rNode)
{
    if (!rNode.NeedsPrepass())
        return;
    // The walk starts at the parent, so the node itself is not considered, and it stops at the
    // nearest ancestor that qualifies. Cages further up are not invalidated here.
    for (CNode* pAncestor = rNode.GetParentNode(); pAncestor; pAncestor = pAncestor->GetParentNode())
        if (pAncestor->ComputesBeforeWalk(-2))
        {
            pAncestor->Invalidate();
            break;
        }
}
} // namespace

// Turns modified properties into edits in three passes: common rows, then the kind's records, then
// forces. Flags gathered on the way decide at the end what is invalidated and who is told, so
// several changed rows lead to a single round of notifications.
void CNode::Compute()
{
    // While properties are being filled from edits, their changes are not user input. Recording
    // them here would create an edit for every row that was merely loaded.
    if (m_bRefreshingProperties)
        return;
    bool bChanged = false;
    bool bInvalidateParent = false;
    bool bSelectionRefresh = false;
    // Changes outside the kind's own records (common rows, material cells, forces) always invalidate the
    // node; record changes do so only for kinds without their own change effects.
    const bool bRecordEffects = HasRecordChangeEffects();
    bool bInvalidate = false;

    if (m_apNodeProperties)
    {
        for (int32_t nProperty = 0; nProperty < eCommonPropertyCount; ++nProperty)
        {
            EyeProperty* pProperty = m_apNodeProperties[nProperty];
            if (!pProperty || !pProperty->IsModified())
                continue;
            // The clear row holds no offset to store, so a change to it does not produce an edit.
            if (nProperty == ePropClearNodeEdits)
                continue;
            // This switch is kept in a member of the node rather than in the edit list, so it is
            // copied directly and no edit is made.
            if (nProperty == ePropAllowForces)
            {
                m_bAllowForces = pProperty->GetBool();
                bChanged = true;
                bInvalidate = true;
                continue;
            }
            const int32_t nCommonEdit = CommonEditOfProperty(nProperty);
            if (nCommonEdit < 0)
                continue;
            // The edit is created on the first change of the row. Later changes reuse it through
            // the stored index.
            SNodeEdit& rEdit = EnsureCommonEdit(nCommonEdit);
            if (nProperty == ePropNumChildren)
                rEdit.SetOffsetInt(pProperty->GetInt());
            else
                rEdit.SetOffsetFloat(static_cast<float>(pProperty->GetReal()));
            // The new offset is already in the edit at this point, so whatever GetSizeScalar
            // derives from the edits includes the change before it is passed on.
            if (nProperty == ePropSizeScalar)
                PropagateSizeScalar(GetSizeScalar());
            bChanged = true;
            bInvalidate = true;
        }
    }

    TPropertyRecords& vRecords = GetPropertyRecords();
    // Records and derived values are parallel: entry r of one belongs to entry r of the other.
    // Both limits are tested because the two counts can differ.
    for (size_t r = 0; r < vRecords.size() && static_cast<int32_t>(r) < m_nNumDerivedValues; ++r)
    {
        const SPropertyRecord& rRecord = vRecords[r];
        EyeProperty* pProperty = GetRecordProperty(rRecord);
        if (!pProperty)
            continue;
        SEditableValue& rValue = m_pDerivedValues[r];
        if (rRecord.m_bMaterialList)
        {
            if (!pProperty->IsMultiProperty())
                continue;
            EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pProperty);
            if (pTable->GetRowCount() != 1)
                continue;
            // The column layout depends on the record. With a geometry column the mesh choice is
            // in column 0 and the material in column 1; otherwise the material is in column 0 and
            // a mesh, if the record has one, in column 1. LoadRecordProperty and
            // RefreshMeshChoices use the same layout, so a change here must be made there too.
            const int nMaterialColumn = rRecord.m_bGeometryColumn ? 1 : 0;
            const int nSecondColumn = rRecord.m_bGeometryColumn ? 0 : (rRecord.m_bMeshColumn ? 1 : -1);
            if (EyeProperty* pCell = pTable->GetChild(0, nMaterialColumn); pCell && pCell->IsModified())
            {
                EnsureEdit(m_vEdits, rValue.m_nEditIndex).SetOffsetInt(pCell->GetInt());
                bChanged = true;
                bInvalidate = bInvalidate || !bRecordEffects;
            }
            if (nSecondColumn >= 0)
                if (EyeProperty* pCell = pTable->GetChild(0, nSecondColumn); pCell && pCell->IsModified())
                {
                    // The material goes into the edit, while the second cell is stored through
                    // SetSecondValue under the record's own key. One table row can therefore hold
                    // two independent values.
                    SetSecondValue(rRecord.m_nSecondValueRecord, pCell->GetInt());
                    bChanged = true;
                    bInvalidate = bInvalidate || !bRecordEffects;
                }
            continue;
        }
        if (!pProperty->IsModified())
            continue;
        if (!bRecordEffects)
            bInvalidate = true;
        if (rRecord.m_bNotifySelection && !bRecordEffects)
            bSelectionRefresh = true;
        // The whole model is marked at once, not at the end with the other flags, so this happens
        // for each changed record that asks for it.
        if (rRecord.m_bFullRecompute)
            if (CTreeModel* pModel = GetTreeModel())
                pModel->MarkAllDirty();
        if (rRecord.m_bInvalidateParent)
            bInvalidateParent = true;
        // EnsureEdit writes the new position back into the derived value, which ties the edit to
        // this record for later loading, pruning and removal.
        SNodeEdit& rEdit = EnsureEdit(m_vEdits, rValue.m_nEditIndex);
        if (pProperty->IsSplineProperty())
        {
            CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
            // A curve property holds its number as a float, so an integer record has to convert it
            // first. Storing it as a float would put a different bit pattern in the edit than
            // GetOffsetInt expects.
            if (rRecord.m_eType == EyeProperty::eInteger)
                rEdit.SetOffsetInt(EyeTruncToInt(pCurve->m_fValue));
            else
                rEdit.SetOffsetFloat(pCurve->m_fValue);
            StoreProfile(pCurve, rEdit);
            bChanged = true;
            continue;
        }
        switch (rRecord.m_eType)
        {
        case EyeProperty::eReal:
            rEdit.SetOffsetFloat(static_cast<float>(pProperty->GetReal()));
            bChanged = true;
            break;
        case EyeProperty::eInteger:
            // An integer record may be shown by a real-valued property. The cast drops the
            // fraction, so 2.9 is stored as 2 and -2.9 as -2.
            if (pProperty->GetType() == EyeProperty::eReal)
                rEdit.SetOffsetInt(static_cast<int32_t>(static_cast<float>(pProperty->GetReal())));
            else
                rEdit.SetOffsetInt(pProperty->GetInt());
            bChanged = true;
            break;
        case EyeProperty::eBoolean:
            // The property is refreshed before its raw value is read, and only the low byte is
            // kept: bits of 0x101 are stored as 1.
            pProperty->Refresh();
            rEdit.SetOffsetInt(static_cast<int32_t>(pProperty->GetValue().m_uBits & 0xFFu));
            bChanged = true;
            break;
        default:
            break;
        }
    }

    // A force stores three things in one edit: its strength, its profile and its override choice.
    // All are rewritten when the curve property is modified, and LoadPropertiesFromEdits does not
    // fill them back.
    for (SNodeForce& rBinding : m_vForces)
    {
        CSplineProperty* pCurve = rBinding.m_pProperty;
        if (!pCurve || !pCurve->IsModified())
            continue;
        SNodeEdit& rEdit = EnsureEdit(m_vEdits, rBinding.m_nEditIndex);
        rEdit.SetOffsetFloat(pCurve->m_fValue);
        StoreProfile(pCurve, rEdit);
        rEdit.m_nOverride = static_cast<int16_t>(pCurve->m_nEnabledCombo);
        bChanged = true;
        bInvalidate = true;
    }

    if (bChanged && !m_bRefreshingProperties)
    {
        CTreeModel* pModel = GetTreeModel();
        // The application passes this on to the model's deferred compute.
        if (g_pSysApp)
            g_pSysApp->NotifyPropertyEdited();
        // The dirty marks on this node, its parent and the cage are set before the model is told
        // that it needs a compute, so the compute finds them in place.
        if (bInvalidate)
            Invalidate();
        if (bInvalidateParent)
            if (CNode* pParent = GetParentNode())
                pParent->Invalidate();
        // The cage this node feeds builds again when the node does; a kind with its own record effects
        // asks for that with the effect (ApplyRecordChangeEffects), so that a record without one
        // changes nothing.
        if (bInvalidate || !bRecordEffects)
            InvalidateFedCage(*this);
        if (pModel)
            pModel->SetNeedsCompute();
        if (g_pSysApp)
            g_pSysApp->RequestRedraw();
    }
    // The flag is raised only for kinds without their own record effects; kinds with them use the
    // m_bRefreshWhenSelected route in ApplyRecordChangeEffects.
    if (bSelectionRefresh && g_pSysApp)
    {
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestUpdate(0);
    }
}

// A table can hold a changed cell without being marked as modified itself, so its cells are
// checked too. Three columns are tried in each row, and a missing cell is skipped.
bool CNode::RecordPropertyChanged(EyeProperty* pProperty)
{
    if (pProperty->IsModified())
        return true;
    if (!pProperty->IsMultiProperty())
        return false;
    EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pProperty);
    for (int nRow = 0; nRow < static_cast<int>(pTable->GetRowCount()); ++nRow)
        for (int nColumn = 0; nColumn < 3; ++nColumn)
            if (EyeProperty* pCell = pTable->GetChild(nRow, nColumn); pCell && pCell->IsModified())
                return true;
    return false;
}

// Used by kinds that decide per record what a change costs. The edits are stored first, so the
// effects are applied to a node whose edits already hold the new values.
void CNode::ComputeWithRecordEffects()
{
    if (m_bRefreshingProperties)
        return;
    // The class name is spelled out so that this call runs the base version; an unqualified call
    // could come back to an override that leads here again.
    CNode::Compute();
    ApplyRecordChangeEffects();
}

// Relies on the modified flags still being set after Compute, since they are what identifies the
// changed records.
void CNode::ApplyRecordChangeEffects()
{
    if (!m_bHasNodeProperties)
        return;
    bool bRefreshWhenSelected = false;
    TPropertyRecords& vRecords = GetPropertyRecords();
    for (size_t r = 0; r < vRecords.size() && static_cast<int32_t>(r) < m_nNumDerivedValues; ++r)
    {
        const SPropertyRecord& rRecord = vRecords[r];
        EyeProperty* pProperty = GetRecordProperty(rRecord);
        if (!pProperty || !RecordPropertyChanged(pProperty))
            continue;
        // A full recompute takes precedence: when a record asks for both, only Invalidate is
        // called. Either one also makes the cage above build again.
        if (rRecord.m_bRecomputeNode)
            Invalidate();
        else if (rRecord.m_bRecomputeGeometry)
            InvalidateGeometry();
        if (rRecord.m_bRecomputeNode || rRecord.m_bRecomputeGeometry)
            InvalidateFedCage(*this);
        if (rRecord.m_bRefreshWhenSelected)
            bRefreshWhenSelected = true;
    }
    // The rows a selected node shows may depend on the changed value: rebuild the property bar.
    if (bRefreshWhenSelected && IsSelected() && g_pSysApp)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

// The reverse of Compute: fills the properties from the stored edits. The refresh flag is raised
// meanwhile so that the setters do not record the loaded values as new edits. Its earlier value is
// restored rather than cleared, which keeps nested calls working.
void CNode::LoadPropertiesFromEdits(TPropertyRecords& vRecords)
{
    const bool bWasRefreshing = m_bRefreshingProperties;
    m_bRefreshingProperties = true;
    if (m_apNodeProperties)
    {
        for (int32_t nEdit = 0; nEdit < eCommonEditCount; ++nEdit)
        {
            EyeProperty* pProperty = m_apNodeProperties[CommonPropertyOfEdit(nEdit)];
            if (!pProperty)
                continue;
            if (nEdit == eEditNumChildren)
                pProperty->SetInt(GetCommonEditInt(nEdit));
            else
                pProperty->SetReal(GetCommonEditFloat(nEdit));
            // The setter may have marked the row as modified. The mark is cleared so that the next
            // Compute does not take a loaded value for a user change.
            pProperty->m_bModified = 0;
        }
        if (EyeProperty* pProperty = m_apNodeProperties[ePropAllowForces])
        {
            pProperty->SetBool(m_bAllowForces);
            pProperty->m_bModified = 0;
        }
    }
    for (size_t r = 0; r < vRecords.size() && static_cast<int32_t>(r) < m_nNumDerivedValues; ++r)
        if (EyeProperty* pProperty = GetRecordProperty(vRecords[r]))
            LoadRecordProperty(m_pDerivedValues[r], vRecords[r], pProperty);
    RefreshPropertyLabels();
    m_bRefreshingProperties = bWasRefreshing;
}

// Shows one record's edit in its property. Without an edit a neutral value is written, so the row
// does not keep what it showed before.
void CNode::LoadRecordProperty(const SEditableValue& rValue, const SPropertyRecord& rRecord,
                               EyeProperty* pProperty)
{
    const SNodeEdit* pEdit = rValue.GetEdit(m_vEdits);
    const bool bHasSecond =
        rRecord.m_nSecondValueRecord != -1 && !IsSecondValueEmpty(rRecord.m_nSecondValueRecord);
    const int32_t nSecond = bHasSecond ? GetSecondValue(rRecord.m_nSecondValueRecord) : 0;

    if (rRecord.m_bMaterialList)
    {
        if (!pProperty->IsMultiProperty())
            return;
        EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pProperty);
        EyePropertyValue cValue;
        // The offset's bits are copied as they are, without going through a number type. No edit
        // gives 0, which RefreshMaterialChoices lists as the generated choice.
        cValue.m_uBits = pEdit ? pEdit->m_uOffset : 0u;
        if (EyeProperty* pCell = pTable->GetChild(0, rRecord.m_bGeometryColumn ? 1 : 0))
            pCell->SetValue(cValue);
        if (rRecord.m_bGeometryColumn)
            if (EyeProperty* pCell = pTable->GetChild(0, 0))
                pCell->SetInt(nSecond);
        if (rRecord.m_bMeshColumn)
            if (EyeProperty* pCell = pTable->GetChild(0, 1))
                pCell->SetInt(nSecond);
        return;
    }
    if (rRecord.m_bProfileCurve && pProperty->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        pCurve->m_bUseVariance = 0;
        pCurve->m_bIntegerValued = rRecord.m_eType == EyeProperty::eInteger;
        float fValue = 0.0f;
        if (pEdit)
            fValue = pCurve->m_bIntegerValued ? static_cast<float>(pEdit->GetOffsetInt())
                                              : pEdit->GetOffsetFloat();
        if (pCurve->m_fValue != fValue)
            pCurve->m_fValue = fValue;
        if (pEdit && pEdit->m_pProfile)
            pCurve->SetProfileCurve(*pEdit->m_pProfile);
        else
        {
            // With no stored profile the curve is put on a preset, instead of being left with a
            // shape from an edit that no longer exists.
            pCurve->EnsureProfileCurve();
            pCurve->GetProfileSpline().SetPreset(2);
        }
        pCurve->m_bUseParentCurves = 0;
        pCurve->m_bUseProfileCurve = 1;
        pCurve->m_bProfileIsDistribution = rRecord.m_bCurveOptionA;
        pCurve->m_bHighlightProfile = rRecord.m_bCurveOptionB;
        pCurve->NotifyChanged();
        return;
    }
    switch (rRecord.m_eType)
    {
    case EyeProperty::eBoolean:
        if (!pProperty->NotifyContainer())
            pProperty->SetInt(pEdit ? pEdit->GetOffsetInt() : 0);
        break;
    case EyeProperty::eReal:
        pProperty->SetReal(pEdit ? pEdit->GetOffsetFloat() : 0.0f);
        break;
    case EyeProperty::eInteger:
        // An unedited plain integer reads 0, but a row with choices reads -1, because 0 could be
        // the value of an actual entry. In the displacement list -1 is the generated choice.
        pProperty->SetInt(pEdit ? pEdit->GetOffsetInt() : (pProperty->HasChoiceValues() ? -1 : 0));
        break;
    default:
        break;
    }
}

// Destroys the node's properties; the edits are untouched, so the rows can be built again from
// them. Calling it on a node without properties does nothing.
void CNode::DeleteNodeProperties()
{
    if (!m_apNodeProperties && !m_bHasNodeProperties)
        return;
    // A property bar row bound to one of them would read freed memory at its next paint or event.
    if (g_sNodeServices.m_pfnReleaseShownProperties)
        g_sNodeServices.m_pfnReleaseShownProperties(this, false);
    // The pointers are collected into a separate list first, so the loop does not walk the
    // container's own list while DeleteProperty runs.
    std::vector<EyeProperty*> vProperties;
    GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
        DeleteProperty(pProperty);
    // These pointers refer to properties that have just been deleted. Compute skips a null one,
    // but would read freed memory through a stale one.
    for (SNodeForce& rBinding : m_vForces)
        rBinding.m_pProperty = nullptr;
    // This frees the lookup array alone; the properties it pointed to were deleted in the loop
    // above.
    delete[] m_apNodeProperties;
    m_apNodeProperties = nullptr;
    m_bHasNodeProperties = false;
}

// Returns the node to its unedited state. A selected node gets new properties at once because its
// rows may be on show; for any other node they are dropped, and GetCommonProperty or
// SetRecordInteger builds them again on demand.
void CNode::ClearNodeEdits()
{
    if (!IsSelected())
        DeleteNodeProperties();
    m_vEdits.clear();
    // With the list empty every stored index is stale. One left behind would silently attach
    // itself to an unrelated edit as soon as new ones are appended.
    std::fill(std::begin(m_anEditIndex), std::end(m_anEditIndex), static_cast<int16_t>(-1));
    for (SNodeForce& rBinding : m_vForces)
        rBinding.m_nEditIndex = -1;
    for (int32_t i = 0; i < m_nNumDerivedValues; ++i)
        m_pDerivedValues[i].ResetEdit();
    if (IsSelected())
    {
        const bool bWasRefreshing = m_bRefreshingProperties;
        m_bRefreshingProperties = true;
        DeleteNodeProperties();
        CreateNodeProperties(GetPropertyRecords());
        LoadPropertiesFromEdits(GetPropertyRecords());
        m_bRefreshingProperties = bWasRefreshing;
    }
    ClearKindEdits();
    if (g_pSysApp)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    Invalidate();
    // During an undo restore the update is left out. Otherwise it runs with the refresh flag
    // raised, so a Compute reached from it returns at once and cannot record edits on the node
    // that was just cleared.
    if (!IsRestoringUndo())
    {
        const bool bWasRefreshing = m_bRefreshingProperties;
        m_bRefreshingProperties = true;
        Update();
        m_bRefreshingProperties = bWasRefreshing;
    }
    m_bDeleted = false;
}

// Resets a single derived value, including the second value that goes with it. A position outside
// the derived values is ignored.
void CNode::ResetDerivedEdit(int32_t nPosition)
{
    if (nPosition < 0 || nPosition >= m_nNumDerivedValues)
        return;
    m_pDerivedValues[nPosition].ResetEdit();
    const TPropertyRecords& vRecords = GetPropertyRecords();
    if (static_cast<size_t>(nPosition) >= vRecords.size())
        return;
    const SPropertyRecord& rRecord = vRecords[static_cast<size_t>(nPosition)];
    if (rRecord.m_nSecondValueRecord != -1 &&
        (rRecord.m_bMaterialList || rRecord.m_bProfileCurve || rRecord.m_eType == EyeProperty::eInteger ||
         rRecord.m_eType == EyeProperty::eReal || rRecord.m_eType == EyeProperty::eBoolean))
        SetSecondValue(rRecord.m_nSecondValueRecord, 0);
    // The node's row shows the value without its edit at once.
    if (EyeProperty* pProperty = GetRecordProperty(rRecord))
    {
        const bool bWasRefreshing = m_bRefreshingProperties;
        m_bRefreshingProperties = true;
        LoadRecordProperty(m_pDerivedValues[nPosition], rRecord, pProperty);
        m_bRefreshingProperties = bWasRefreshing;
    }
}

// Returns the row that shows a common edit and builds the node's properties first if there are
// none. Null means that the edit has no row or that no properties could be made.
EyeProperty* CNode::GetCommonProperty(int32_t nCommonEdit)
{
    const int32_t nProperty = CommonPropertyOfEdit(nCommonEdit);
    if (nProperty < 0)
        return nullptr;
    const bool bWasRefreshing = m_bRefreshingProperties;
    m_bRefreshingProperties = true;
    if (!m_bHasNodeProperties || !m_apNodeProperties)
    {
        CreateNodeProperties(GetPropertyRecords());
        LoadPropertiesFromEdits(GetPropertyRecords());
    }
    m_bRefreshingProperties = bWasRefreshing;
    return m_apNodeProperties ? m_apNodeProperties[nProperty] : nullptr;
}

// A derived value is active when it has an edit of its own or when its second value is set. A
// material row with only a mesh chosen therefore still counts.
bool CNode::IsDerivedValueActive(int32_t nPosition)
{
    if (nPosition < 0 || nPosition >= m_nNumDerivedValues)
        return false;
    const TPropertyRecords& vRecords = GetPropertyRecords();
    const int32_t nSecond = static_cast<size_t>(nPosition) < vRecords.size()
                                ? vRecords[static_cast<size_t>(nPosition)].m_nSecondValueRecord
                                : -1;
    return !(m_pDerivedValues[nPosition].IsUnedited() && IsSecondValueEmpty(nSecond));
}

// Evaluates the generator's curve at t with this node's edit applied. A position beyond the
// derived values has no edit, so the generator's curve is used alone; a missing generator or a
// property that is not a curve gives 0.
float CNode::EvaluateEditedCurve(float t, int32_t nPosition)
{
    if (!m_pGenerator || nPosition < 0)
        return 0.0f;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    if (static_cast<size_t>(nPosition) >= vProperties.size() ||
        !vProperties[static_cast<size_t>(nPosition)] ||
        !vProperties[static_cast<size_t>(nPosition)]->IsSplineProperty())
        return 0.0f;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(vProperties[static_cast<size_t>(nPosition)]);
    const EyeBezierSpline* pPropertyCurve = pCurve->m_pProfileCurve;
    if (nPosition < m_nNumDerivedValues)
        return m_pDerivedValues[nPosition].EvaluateCurve(t, pPropertyCurve, m_vEdits);
    return ::EvaluateCurve(pPropertyCurve, t);
}

// Hand-drawn data counts as an edit even when the edit list is empty.
bool CNode::HasNodeEdits() const
{
    return !m_vEdits.empty() || m_pFreeHand != nullptr;
}

// ---- Asset choices -------------------------------------------------------------------------------------

namespace
{
// Sets a node-level choice list: the fixed choices, then every asset. A value that is no longer an
// asset (and is not one of the negative fixed codes) goes back to the list's "Generated" value.
void ApplyChoiceList(EyeProperty* pProperty, const std::vector<std::pair<std::string, int32_t>>& vFixed,
                     const TAssetList& vAssets, int32_t nGenerated)
{
    if (!pProperty)
        return;
    // The current value is read before SetChoices replaces the list, so the test below uses what
    // the node had chosen.
    const int32_t nValue = pProperty->GetValue().GetInt();
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    for (const auto& rChoice : vFixed)
    {
        vNames.push_back(rChoice.first);
        vValues.push_back(rChoice.second);
    }
    bool bFound = false;
    for (const auto& rAsset : vAssets)
    {
        vNames.push_back(rAsset.first);
        vValues.push_back(rAsset.second);
        bFound = bFound || rAsset.second == nValue;
    }
    pProperty->SetChoices(vNames, vValues);
    // With assets 3 and 5 and a generated value of 0, a stored 7 goes back to 0, while 5 and a
    // fixed code such as -3 stay. The replacement is set after the new choices, which contain the
    // generated entry.
    if (!bFound && nValue >= 0 && nValue != nGenerated)
        pProperty->SetInt(nGenerated);
    pProperty->GetInt();
}

// Accepts null and non-table properties and returns null for them, so a lookup can be passed
// straight in. It reads row 0, the single row these tables have.
EyeProperty* TableCell(EyeProperty* pProperty, int nColumn)
{
    if (!pProperty || !pProperty->IsMultiProperty())
        return nullptr;
    return static_cast<EyeMultiProperty*>(pProperty)->GetChild(0, nColumn);
}
} // namespace

// Nodes without properties drop out quietly, because the null from GetRecordProperty passes
// through TableCell and ApplyChoiceList. Their children are still visited when bRecurse is set.
void CNode::RefreshMaterialChoices(const TAssetList& vMaterials, bool bRecurse)
{
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (const SPropertyRecord& rRecord : vRecords)
    {
        if (!rRecord.m_bMaterialList)
            continue;
        std::vector<std::pair<std::string, int32_t>> vFixed{{g_strGeneratedChoice, 0}};
        if (AcceptsChildGenerators())
            vFixed.push_back({"Inherit", -1});
        ApplyChoiceList(TableCell(GetRecordProperty(rRecord), rRecord.m_bGeometryColumn ? 1 : 0), vFixed,
                        vMaterials, 0);
    }
    if (bRecurse)
        for (EyeDisplayObject* pChild : m_lChildren)
            if (pChild && pChild->IsNode())
                static_cast<CNode*>(pChild)->RefreshMaterialChoices(vMaterials, true);
}

// The generated choice is -1 here, not 0 as in the material and mesh lists. A stored 0 that
// matches no asset is therefore reset to -1.
void CNode::RefreshDisplacementChoices(const TAssetList& vDisplacements, bool bRecurse)
{
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (const SPropertyRecord& rRecord : vRecords)
        if (rRecord.m_bDisplacementSource)
            ApplyChoiceList(GetRecordProperty(rRecord),
                            {{g_strGeneratedChoice, -1}, {"Noise", -2}, {"Use material", -3}}, vDisplacements,
                            -1);
    if (bRecurse)
        for (EyeDisplayObject* pChild : m_lChildren)
            if (pChild && pChild->IsNode())
                static_cast<CNode*>(pChild)->RefreshDisplacementChoices(vDisplacements, true);
}

void CNode::RefreshMeshChoices(const TAssetList& vMeshes, bool bRecurse)
{
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (const SPropertyRecord& rRecord : vRecords)
    {
        if (!rRecord.m_bMaterialList)
            continue;
        std::vector<std::pair<std::string, int32_t>> vFixed{{g_strGeneratedChoice, 0}};
        if (rRecord.m_bGeometryColumn)
        {
            // The code -1 has one of two labels depending on the record, so the number alone does
            // not tell what the row shows.
            vFixed.push_back({rRecord.m_bCardsChoice ? "Cards" : "None", -1});
            if (rRecord.m_bInheritChoice)
                vFixed.push_back({"Inherit", -2});
            if (rRecord.m_bSimpleLeafChoice)
                vFixed.push_back({"Simple leaf", -3});
            ApplyChoiceList(TableCell(GetRecordProperty(rRecord), 0), vFixed, vMeshes, 0);
        }
        else if (rRecord.m_bMeshColumn)
        {
            if (rRecord.m_bSimpleLeafChoice)
                vFixed.push_back({"Simple leaf", -3});
            ApplyChoiceList(TableCell(GetRecordProperty(rRecord), 1), vFixed, vMeshes, 0);
        }
    }
    if (bRecurse)
        for (EyeDisplayObject* pChild : m_lChildren)
            if (pChild && pChild->IsNode())
                static_cast<CNode*>(pChild)->RefreshMeshChoices(vMeshes, true);
}

// Collects the three asset lists once and hands them down, so the recursion over the children does
// not query the library again for each node.
void CNode::RefreshAssetChoices(bool bRecurse)
{
    CTreeModel* pModel = GetTreeModel();
    if (!pModel)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - %s]Failed to get assets.\n", GetName().c_str());
        return;
    }
    // The lists of the model's library: with empty lists a node's own asset choice would read as
    // unknown and fall back to the generated one.
    TAssetList vMaterials, vDisplacements, vMeshes;
    if (CAssets* pAssets = pModel->GetAssets())
    {
        GetMaterialNames(pAssets, vMaterials);
        GetDisplacementNames(pAssets, vDisplacements);
        GetMeshNames(pAssets, vMeshes);
    }
    RefreshMaterialChoices(vMaterials, bRecurse);
    RefreshDisplacementChoices(vDisplacements, bRecurse);
    RefreshMeshChoices(vMeshes, bRecurse);
}

// ---- Record values set from outside the property bar ------------------------------------------------

int32_t CNode::GetRecordLinkIndex(int32_t nPosition)
{
    const TPropertyRecords& vRecords = GetPropertyRecords();
    if (nPosition < 0 || static_cast<size_t>(nPosition) >= vRecords.size())
        return -1;
    return vRecords[static_cast<size_t>(nPosition)].m_nCompanionRecord;
}

namespace
{
// Selects the cell to write: the material cell wherever the record's layout puts it, the cell in
// column 0, or the property itself when it is not a table.
enum class ERecordTarget
{
    eListCell,
    eFirstCell,
    eProperty
};

// Sets a value as if it had been entered in the property bar: the property is changed and the
// container's update is run, which leaves the recording to the usual path.
void SetRecordInteger(CNode& rNode, int32_t nValue, int32_t nPosition, ERecordTarget eTarget)
{
    TPropertyRecords& vRecords = rNode.GetPropertyRecords();
    if (nPosition < 0 || static_cast<size_t>(nPosition) >= vRecords.size())
        return;
    if (!rNode.m_bHasNodeProperties)
    {
        // Derived values must exist before loading, because LoadPropertiesFromEdits covers only as
        // many records as there are derived values.
        rNode.EnsureDerivedValues();
        const bool bWasRefreshing = rNode.m_bRefreshingProperties;
        rNode.m_bRefreshingProperties = true;
        rNode.CreateNodeProperties(vRecords);
        rNode.LoadPropertiesFromEdits(vRecords);
        // The flag is restored before the value is set. If it were still raised, Compute would
        // return early and the new value would not be recorded as an edit.
        rNode.m_bRefreshingProperties = bWasRefreshing;
    }
    const SPropertyRecord& rRecord = vRecords[static_cast<size_t>(nPosition)];
    const int32_t nIndex = rRecord.m_nNodePropertyIndex;
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= rNode.GetPropertyCount())
        return;
    EyeProperty* pProperty = rNode.GetProperty(static_cast<size_t>(nIndex));
    if (eTarget != ERecordTarget::eProperty)
    {
        // For the list cell of a record with a geometry column this gives column 1; the remaining
        // cases give column 0, which for eFirstCell on such a record is the mesh choice.
        const int nColumn = eTarget == ERecordTarget::eListCell && rRecord.m_bGeometryColumn ? 1 : 0;
        pProperty = TableCell(pProperty, nColumn);
    }
    if (!pProperty)
        return;
    pProperty->SetInt(nValue);
    rNode.Invalidate();
    // The base class version is named explicitly, so an override of Update in the node classes is
    // bypassed.
    rNode.EyePropertyContainer::Update();
}
} // namespace

void CNode::SetRecordListValue(int32_t nValue, int32_t nPosition)
{
    SetRecordInteger(*this, nValue, nPosition, ERecordTarget::eListCell);
}

void CNode::SetRecordFirstRowValue(int32_t nValue, int32_t nPosition)
{
    SetRecordInteger(*this, nValue, nPosition, ERecordTarget::eFirstCell);
}

void CNode::SetRecordValue(int32_t nValue, int32_t nPosition)
{
    SetRecordInteger(*this, nValue, nPosition, ERecordTarget::eProperty);
}
