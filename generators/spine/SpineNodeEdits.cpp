// How a spine node reacts to the user's edits: hand drawing switched on and off, a moved drawing start,
// the start frame of a drawing, the resets of its wind rows and of the generator's wind curves, and the
// small answers about seed rows, skipped rows and material lists.

#include "generators/spine/SpineNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <cmath>

namespace
{
// Looks a curve up by record index. A negative or too large index, an empty slot and a property
// that is not a spline all give null, so callers can test the result in an if. The cast is valid
// only because IsSplineProperty is asked first.
CSplineProperty* SpineEditCurve(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return nullptr;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty) : nullptr;
}

// Reads a switch by record index with the same bounds rule; an absent record counts as off. The
// property is refreshed before its value is read.
bool SpineEditBool(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size() || vProperties[static_cast<size_t>(nRecord)] == nullptr)
        return false;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    pProperty->Refresh();
    return pProperty->GetValue().GetInt() != 0;
}

// Sets Value and Variance where they differ, each change announced.
void SetValueAndVariance(CSplineProperty& rCurve, float fValue, float fVariance)
{
    if (rCurve.m_fValue != fValue)
    {
        rCurve.SetValue(fValue);
        rCurve.NotifyChanged();
    }
    if (rCurve.m_fVariance != fVariance)
    {
        rCurve.SetVariance(fVariance);
        rCurve.NotifyChanged();
    }
}
} // namespace

// Clears what a drawn spine must not keep, or drops the drawn curve, before the base class changes
// its own state with the same arguments.
void CSpineNode::SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame,
                              float fScale, bool bKeepPerturbance)
{
    if (bOn)
    {
        // A drawn spine follows its stroke: no perturbance, no forces, no roll, no moved start. A whole
        // generator going hand drawn sets perturbance and forces on the generator instead.
        if (!bKeepPerturbance)
        {
            // ClearHandDrawn is the counterpart: it writes 0 to this record and takes the force
            // flags from the generator again.
            SetRecordValue(2, eSpinePerturbance);
            DisableForcesProperty();
        }
        ResetDerivedEdit(eSpineRoll);
        for (int32_t nEdit : {eEditRotation, eEditPosition})
        {
            // The index is -1 when the node has no such edit, as after UpdateHandDrawnStart. An
            // existing edit stays in the list with a zero offset, so the other stored indices
            // remain valid.
            const int32_t nIndex = m_anEditIndex[nEdit];
            if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_vEdits.size())
                m_vEdits[static_cast<size_t>(nIndex)].m_uOffset = 0;
        }
    }
    else
    {
        // The control points are rebuilt while the drawn curve still exists; ClearHandDrawn keeps
        // the same order.
        RebuildControlPoints();
        m_pHandDrawnCurve.reset();
    }
    CNode::SetHandDrawn(bOn, vStartPosition, matFrame, fScale, bKeepPerturbance);
}

// Returns true when the node is not procedural.
bool CSpineNode::ClearHandDrawn()
{
    CNode::ClearHandDrawn();
    RebuildControlPoints();
    m_pHandDrawnCurve.reset();
    // While a document loads or an undo step is restored, the perturbance record and force flags
    // are left alone, so this call does not overwrite what is being restored.
    if (!IsLoadingDocument() && !IsRestoringUndo())
    {
        SetRecordValue(0, eSpinePerturbance);
        SyncForceFlagsFromGenerator();
    }
    return !m_bProcedural;
}

// Without a drawn curve only the base class acts. Otherwise points, path and both frames are
// emptied before RebuildControlPoints, so that it starts from a blank curve.
void CSpineNode::UpdateHandDrawnStart()
{
    CNode::UpdateHandDrawnStart();
    if (m_pHandDrawnCurve == nullptr)
        return;
    m_pHandDrawnCurve->m_vControlPoints.clear();
    m_pHandDrawnCurve->m_vPath.clear();
    m_pHandDrawnCurve->m_mStartFrame = EyeMatrix3();
    m_pHandDrawnCurve->m_mDrawFrame = EyeMatrix3();
    RebuildControlPoints();
    // Zeroed after the rebuild, so the count is 0 whatever the rebuild did to it.
    m_pHandDrawnCurve->m_uiRefreshCount = 0;
    // -1 marks the edit as absent; SetHandDrawn tests for it before indexing m_vEdits.
    m_anEditIndex[eEditPosition] = -1;
    m_anEditIndex[eEditRotation] = -1;
}

// Both values are in half turns: a start angle of 0.5 becomes pi/2, or 90 degrees. With both at 0
// the result is the identity.
EyeMatrix3 CSpineNode::GetHandDrawnFrame()
{
    const float a = 3.14159265f * GetValueFloat(eSpineStartAngle);
    const float b = 3.14159265f * GetValueFloat(eSpineRoll);
    const EyeMatrix3 Rx(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, std::cos(a), -std::sin(a)),
                        EyeVec3(0.0f, std::sin(a), std::cos(a)));
    const EyeMatrix3 Ry(EyeVec3(std::cos(b), 0.0f, std::sin(b)), EyeVec3(0.0f, 1.0f, 0.0f),
                        EyeVec3(-std::sin(b), 0.0f, std::cos(b)));
    return Rx.Multiply(Ry); // Ry x Rx: A.Multiply(B) is B x A
}

// These are the three records whose generator curves ApplyWindModeToProperties sets back.
void CSpineNode::ResetWindPropertyEdits()
{
    ResetDerivedEdit(eWindWeight);
    ResetDerivedEdit(eWindRotation);
    ResetDerivedEdit(eWindFrondRippleScale);
    CNode::ResetWindPropertyEdits();
}

// Writes the default wind curves into the generator's properties, not into this node. The mode is
// ignored, so each mode gets the same defaults, and a record that is missing or no spline is
// passed over.
void CSpineNode::ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties, int32_t /*nWindMode*/)
{
    if (CSplineProperty* pWeight = SpineEditCurve(vGeneratorProperties, eWindWeight))
    {
        SetValueAndVariance(*pWeight, 1.0f, 0.0f);
        // EnsureParentCurve has to come before front(), which is undefined on an empty vector.
        pWeight->EnsureParentCurve();
        pWeight->m_vParentCurves.front().SetPreset(1);
        pWeight->EnsureProfileCurve();
        EyeBezierSpline& rProfile = *pWeight->m_pProfileCurve;
        if (SpineEditBool(vGeneratorProperties, eTypesLeafStyle))
            rProfile.SetPreset(4);
        else
        {
            // Other spines get a two-point profile rising from 0 at the base to 1 at the tip.
            rProfile.Clear();
            rProfile.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.5f);
            // Makes the end tangent a unit vector: the length is about 0.901, which gives (0.555,
            // 0.832).
            const float fLength = std::sqrt(0.5f * 0.5f + 0.75f * 0.75f);
            rProfile.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(0.5f / fLength, 0.75f / fLength), 0.45f);
        }
        pWeight->NotifyChanged();
        if (CSplineProperty* pLength = SpineEditCurve(vGeneratorProperties, eSpineLength))
        {
            // The weight takes a copy of the length's parent curve in place of preset 1, which
            // remains only when the generator has no length curve.
            pLength->EnsureParentCurve();
            pWeight->m_vParentCurves.front() = pLength->m_vParentCurves.front();
        }
    }
    if (CSplineProperty* pRotation = SpineEditCurve(vGeneratorProperties, eWindRotation))
    {
        SetValueAndVariance(*pRotation, 0.0f, 1.0f);
        pRotation->EnsureParentCurve();
        pRotation->m_vParentCurves.front().SetPreset(1);
        pRotation->NotifyChanged();
    }
    if (CSplineProperty* pRipple = SpineEditCurve(vGeneratorProperties, eWindFrondRippleScale))
    {
        SetValueAndVariance(*pRipple, 1.0f, 0.0f);
        pRipple->EnsureParentCurve();
        pRipple->m_vParentCurves.front().SetPreset(1);
        pRipple->EnsureProfileCurve();
        pRipple->m_pProfileCurve->SetPreset(1);
        pRipple->NotifyChanged();
    }
}

// Finds the seed by comparing names, so the order of GetRandomSeedNames decides what each index
// means. With a repeated name the last match counts.
bool CSpineNode::IsSeedPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return true;
    const std::vector<std::string>& vSeeds = GetRandomSeedNames();
    int32_t nSeed = -1;
    for (size_t i = 0; i < vSeeds.size(); ++i)
        if (vSeeds[i] == pProperty->GetName())
            nSeed = static_cast<int32_t>(i);
    // An unknown seed is reported and stays visible.
    if (nSeed < 0 || nSeed > 3)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s'] Generator queried visibility status of an invalid seed (%d)\n",
                  GetName().c_str(), nSeed);
        return true;
    }
    // The branch and frond seeds show while their geometry is on.
    if (nSeed == 1 || nSeed == 2)
    {
        CGenerator* pGenerator = dynamic_cast<CGenerator*>(pProperty->GetContainer());
        if (pGenerator == nullptr)
            return true;
        // Index 1 follows the branch switch and index 2 the frond switch. A missing switch record
        // reads as false and hides the row.
        return SpineEditBool(pGenerator->GetDerivedProperties(), nSeed == 1 ? eTypesBranch : eTypesFrond);
    }
    return true;
}

// Matches the full property name; null is not skipped.
bool CSpineNode::SkipsGeneratorProperty(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->GetName() == "Physics:Cap override";
}

int32_t CSpineNode::QueryIntValue(int32_t nWhich)
{
    switch (nWhich)
    {
    case eMaterialsBranch:
        return m_nBranchMaterial;
    case eMaterialsCap:
        return m_nCapMaterial;
    case eMaterialsFrond:
        return m_nFrondMaterial;
    default:
        return 0;
    }
}

int32_t CSpineNode::GetReferenceRecord()
{
    return eMaterialsBranch;
}

// The range arguments are ignored: the branch material is the answer for any ring.
void CSpineNode::GetRingRange(SMaterialCandidate& rMaterial, int32_t, int32_t) const
{
    rMaterial = SMaterialCandidate{m_nBranchMaterial, 1.0f, -10};
}

// Child nodes whose mesh index is -2 read their parent's mesh through this call and cast the float
// back to an integer. BuildFrondPart zeroes the value and MapMeshToFrond sets it; other records
// answer 0.
float CSpineNode::QuerySpineValue(int32_t nWhich, float /*fPercent*/)
{
    return nWhich == eMaterialsFrond ? static_cast<float>(m_nFrondMeshInUse) : 0.0f;
}

// Turns modified rows into the work their record flags ask for. While the properties are being
// refreshed, only the base class runs.
void CSpineNode::Compute()
{
    CNode::Compute();
    if (m_bRefreshingProperties)
        return;
    CTreeModel* pModel = GetTreeModel();
    // These two flags are gathered over the rows, so labels and property bar are asked to update
    // once after the loop, not once per row.
    bool bStates = false;
    bool bRebuildWhenSelected = false;
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (size_t r = 0; r < vRecords.size() && static_cast<int32_t>(r) < m_nNumDerivedValues; ++r)
    {
        const SPropertyRecord& rRecord = vRecords[r];
        EyeProperty* pRow = GetNodeRow(static_cast<int32_t>(r));
        if (pRow == nullptr || !pRow->IsModified())
            continue;
        // The first matching flag wins: a plain choice only updates the property bar, and a full
        // node recompute makes the geometry-only one unnecessary.
        if (rRecord.m_bPlainChoices)
        {
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(true, false);
        }
        else if (rRecord.m_bRecomputeNode)
            Invalidate();
        else if (rRecord.m_bRecomputeGeometry)
            InvalidateGeometry();
        if (rRecord.m_bRefitOnChange && !IsLoadingDocument())
        {
            // The old control points go before the refit.
            if (pModel != nullptr)
                pModel->RemoveControlPoints(this, true);
            RefitHandDrawn();
        }
        if (rRecord.m_bPrepassEdit && pModel != nullptr)
        {
            pModel->ApplyHighlightPreference();
            pModel->m_bInvalidateRendering = true;
        }
        bRebuildWhenSelected = bRebuildWhenSelected || rRecord.m_bRefreshWhenSelected;
        bStates = bStates || rRecord.m_bNotifySelection;
    }
    if (bStates)
        RefreshPropertyLabels();
    if (bRebuildWhenSelected && IsSelected() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CSpineNode::OnPropertyChanged(EyeProperty* pProperty)
{
    // Even the base class is not told of changes made by loading or undo.
    if (IsLoadingDocument() || IsRestoringUndo())
        return;
    // The null test comes first because GetNodeRow can return null, and two nulls would compare
    // equal.
    if (pProperty != nullptr && pProperty == GetNodeRow(eWindEditGlobal))
        SelectWindObject(GetTreeModel());
    else if (pProperty != nullptr && pProperty == GetNodeRow(eHandDrawnToggle))
    {
        if (CTreeModel* pModel = GetTreeModel())
            pModel->SetHandDrawn(this, false, false, false);
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->RequestRedraw();
            g_pSysApp->RequestPropertyBarUpdate(true, true);
        }
    }
    // The base class also hears of the two rows handled above.
    CNode::OnPropertyChanged(pProperty);
}
