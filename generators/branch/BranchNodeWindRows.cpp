// The branch generator's lightmap-scalar row and its wind rows per wind mode: resets of the node
// edits and of the generator's curves, the wind wizard's on/off switch, and the copy of the single
// wind rows of older files into the rows of every mode.

#include "generators/branch/BranchNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

namespace
{
// Record positions of the wind rows the code below names.
constexpr int32_t c_nWindApply = 55;
constexpr int32_t c_nWindWeight = 56;
constexpr int32_t c_nWindRotation = 58;
constexpr int32_t c_nWindInheritedScale = 162;
constexpr int32_t c_nWindLevelOffset = 138;
constexpr int32_t c_nWindWeightStyle = 215;
constexpr int32_t c_nWindWeightAmount = 214;

// Null covers both a missing row and a row that isn't a spline, so callers need a single test. The
// type check has to come before the cast, which does no checking of its own.
CSplineProperty* WindCurveRow(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// A negative or too large record gives null instead of an out-of-range read. SetWindWizardOption
// relies on this: its -1 for a mode without a switch ends here as null.
EyeProperty* WindRow(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    return nRecord >= 0 && static_cast<size_t>(nRecord) < vProperties.size()
               ? vProperties[static_cast<size_t>(nRecord)]
               : nullptr;
}

// Value 1, variance 0, parent curve "Max" and the rising profile of a wind weight.
void SetDefaultWeightCurve(CSplineProperty* pCurve)
{
    if (pCurve == nullptr)
        return;
    // The setters run only when the value differs, so a row already at its default isn't set
    // again.
    if (pCurve->m_fValue != 1.0f)
        pCurve->SetValue(1.0f);
    if (pCurve->m_fVariance != 0.0f)
        pCurve->SetVariance(0.0f);
    // The next line takes front() of the parent curves, which is undefined on an empty vector, so
    // a curve has to exist first.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
    EyeBezierSpline& rProfile = pCurve->GetProfileSpline();
    // The old control points must go first, or the two new ones would be added to the previous
    // shape. The result runs from 0 at position 0 to 1 at position 1.
    rProfile.Clear();
    rProfile.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.5f);
    EyeVec2 vTangent(0.25f, 1.0f);
    // Scales the tangent to unit length: (0.25, 1) has length about 1.031 and becomes roughly
    // (0.243, 0.970).
    vTangent.Normalize();
    rProfile.AddControlPoint(EyeVec2(1.0f, 1.0f), vTangent, 0.75f);
    // Comes after the value, the variance and both curves are set, so the notification covers the
    // finished state.
    pCurve->NotifyChanged();
}

// Value 0, variance 1 and parent curve "Max" of a wind rotation.
void SetDefaultRotationCurve(CSplineProperty* pCurve)
{
    if (pCurve == nullptr)
        return;
    if (pCurve->m_fValue != 0.0f)
        pCurve->SetValue(0.0f);
    // FillLegacyWind multiplies the rotation by 360 to get degrees, so 1 here corresponds to a
    // whole turn.
    if (pCurve->m_fVariance != 1.0f)
        pCurve->SetVariance(1.0f);
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
    pCurve->NotifyChanged();
}

} // namespace

void CBranchNode::ResetLightmapScalars()
{
    // An edited weight is recorded first, so that the reset can be undone.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    // The node-level rows are refreshed after the edit is dropped, so that they don't keep showing
    // the edited weight.
    if (m_bHasNodeProperties)
        RefreshNodeProperties();
    CNode::ResetLightmapScalars();
}

void CBranchNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    CSplineProperty* pCurve = WindCurveRow(WindRow(vGeneratorProperties, eLightmapWeight));
    if (pCurve == nullptr)
        return;
    if (pCurve->m_fValue != 1.0f)
        pCurve->SetValue(1.0f);
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
    pCurve->GetProfileSpline().SetPreset(9);
}

// Drops the node edits of the current wind mode's weight and rotation rows; edits made for other
// modes stay. A mode outside 0 to 8 resets nothing here, but the base class still gets its call.
void CBranchNode::ResetWindPropertyEdits()
{
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    bool bReset = true;
    if (nMode == 7)
        ResetDerivedEdit(eWindVfxWeight);
    else if (nMode == 6)
    {
        // Both rows are reset whichever weight style is chosen, because FillGamesWind reads the
        // first for style 0 and the second for style 1.
        ResetDerivedEdit(eWindGamesWeightValue);
        ResetDerivedEdit(eWindGamesWeightAmount);
    }
    else if (nMode >= 0 && nMode <= 5)
    {
        ResetDerivedEdit(eWindLegacyWeight);
        ResetDerivedEdit(eWindLegacyRotation);
    }
    else if (nMode == 8)
        ResetDerivedEdit(eWindLumberyardWeight);
    else
        bReset = false;
    // The node-level rows show the single wind rows of the mode's values.
    if (bReset && m_bHasNodeProperties)
        RefreshNodeProperties();
    CNode::ResetWindPropertyEdits();
}

// Works on the rows and the mode passed in, not on the tree's current mode. Rows that are missing
// or aren't splines are skipped, since the lookups and the default setters all accept null.
void CBranchNode::ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                            int32_t nWindMode)
{
    const int nMode = nWindMode;
    if (nMode == 7)
        SetDefaultWeightCurve(WindCurveRow(WindRow(vGeneratorProperties, eWindVfxWeight)));
    else if (nMode == 6)
    {
        SetDefaultWeightCurve(WindCurveRow(WindRow(vGeneratorProperties, eWindGamesWeightValue)));
        SetDefaultWeightCurve(WindCurveRow(WindRow(vGeneratorProperties, eWindGamesWeightAmount)));
    }
    else if (nMode >= 0 && nMode <= 5)
    {
        SetDefaultWeightCurve(WindCurveRow(WindRow(vGeneratorProperties, eWindLegacyWeight)));
        SetDefaultRotationCurve(WindCurveRow(WindRow(vGeneratorProperties, eWindLegacyRotation)));
    }
    else if (nMode == 8)
        SetDefaultWeightCurve(WindCurveRow(WindRow(vGeneratorProperties, eWindLumberyardWeight)));
}

// Switches the generator's row, not a node edit. With the switch off, the fill for that mode
// writes no slots of its own and hands on the parent's wind block.
void CBranchNode::SetWindWizardOption(bool bOn)
{
    if (m_pGenerator == nullptr)
        return;
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    int32_t nRecord = -1;
    if (nMode >= 0 && nMode <= 5)
        nRecord = eWindLegacyApply;
    else if (nMode == 6)
        nRecord = eWindGamesApply;
    else if (nMode == 7)
        nRecord = eWindVfxApply;
    if (EyeProperty* pApply = WindRow(m_pGenerator->GetDerivedProperties(), nRecord))
        pApply->SetBool(bOn);
}

void CBranchNode::ConfigureGeneratorProperties(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return;
    auto Row = [pGenerator](int32_t nRecord)
    { return pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord)); };
    auto CopyCurve = [&Row](int32_t nFrom, std::initializer_list<int32_t> vTo)
    {
        // Without a source curve the targets keep what they have.
        CSplineProperty* pSource = WindCurveRow(Row(nFrom));
        if (pSource == nullptr)
            return;
        for (int32_t nRecord : vTo)
            if (CSplineProperty* pTarget = WindCurveRow(Row(nRecord)))
                pTarget->Assign(*pSource);
    };
    if (EyeProperty* pApply = Row(c_nWindApply))
        for (int32_t nRecord : {eWindVfxApply, eWindGamesApply, eWindLegacyApply, eWindLumberyardApply})
            if (EyeProperty* pTarget = Row(nRecord))
                pTarget->SetBool(pApply->GetBool());
    CopyCurve(c_nWindWeight,
              {eWindVfxWeight, eWindGamesWeightValue, eWindLegacyWeight, eWindLumberyardWeight});
    // Only this mode has a scale row to fill: FillLumberyardWind passes a fixed 1.0 to the shared
    // level fill.
    CopyCurve(c_nWindInheritedScale, {eWindVfxInheritedWeightScale});
    if (EyeProperty* pOffset = Row(c_nWindLevelOffset))
        for (int32_t nRecord : {eWindVfxLevelOffset, eWindGamesLevelOffset})
            if (EyeProperty* pTarget = Row(nRecord))
                pTarget->SetInt(pOffset->GetInt() != 0 ? 1 : 0);
    if (EyeProperty* pStyle = Row(c_nWindWeightStyle))
        if (EyeProperty* pTarget = Row(eWindGamesWeightStyle))
            pTarget->SetInt(pStyle->GetInt() != 0 ? 1 : 0);
    CopyCurve(c_nWindWeightAmount, {eWindGamesWeightAmount});
    CopyCurve(c_nWindRotation, {eWindLegacyRotation});
}
