// Which leaf-mesh generator rows the property bar shows.

#include "generators/leaf/LeafMeshNode.h"

#include "generators/common/Manipulator.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <iterator>
#include <utility>

// Decides which leaf-mesh rows are shown and writes wind, lightmap and growth presets into the
// generator's rows. The generator-level and node-level visibility tests each drop their own rows
// first, then share IsWindModeRowShown, handing it a lambda that turns a record position into a
// row. The wind code rests on one mapping from wind mode to weight record, with the cross record
// right after it. The Reset methods clear this leaf's edits and hand on to CNode, while the Apply
// methods write to the generator's row vector and return early when it is too short. Asking for
// visibility also sets whether some rows can be edited.
bool CLeafMeshNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                               const TGeneratorProperties& vGeneratorProperties,
                                               bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    auto Record = [&vGeneratorProperties](int32_t nRecord) -> EyeProperty*
    {
        // A negative record becomes a huge size_t and so also gives null. Since pProperty is not
        // null here, a missing row can never match it in the comparisons below.
        return static_cast<size_t>(nRecord) < vGeneratorProperties.size() ? vGeneratorProperties[nRecord]
                                                                          : nullptr;
    };
    const std::string& strName = pProperty->GetName();
    CTreeModel* pModel = GetTreeModel();
    // Without a tree model the vertex colour rows stay visible here, whereas the node-level test
    // in IsPropertyVisible hides them in that case.
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        strName.find("Vertex Color:") != std::string::npos)
        return false;
    if (pProperty == Record(eOrientationStyle))
        return false;
    // The row stays visible either way; it can be edited only while welding is on, as there are no
    // failed welds to keep otherwise.
    if (pProperty == Record(eKeepFailedWelds) && Record(eWeld) != nullptr)
    {
        pProperty->Refresh();
        pProperty->SetEditable(Record(eWeld)->GetBool());
    }
    if (pProperty == Record(eInitialOrientation))
    {
        if (Record(eFlip) != nullptr)
        {
            pProperty->Refresh();
            // The opposite sense of the weld row: turning flip on locks the initial orientation.
            pProperty->SetEditable(!Record(eFlip)->GetBool());
        }
        // The editable state is set before this test, so it is up to date even when the row ends
        // up hidden.
        if (m_nAnchorIndex != -1)
            return false;
    }
    for (int32_t nHidden :
         {eSizeIncrease, eMeshLod, eWindScalar, eWindGroup, eWindSeed, eWindLock, eWindCross})
        if (pProperty == Record(nHidden))
            return false;

    return IsWindModeRowShown(pProperty, Record);
}

// Row is any callable from record position to row, which lets generator rows and node rows share
// one rule. A row outside the four sets is not a per-mode row and is shown.
template <class TRow> bool CLeafMeshNode::IsWindModeRowShown(EyeProperty* pProperty, TRow&& Row) const
{
    // The per-mode wind rows of the model's wind mode only.
    static const int32_t c_anGames[] = {eWindGamesWeight, eWindGamesCross, eWindGamesLock};
    static const int32_t c_anVfx[] = {eWindVfxWeight, eWindVfxCross, eWindVfxGroup, eWindVfxLock};
    static const int32_t c_anLumberyard[] = {eWindLumberyardWeight, eWindLumberyardCross};
    static const int32_t c_anLegacy[] = {eWindLegacyWeight, eWindLegacyCross, eWindLegacyLock};
    auto In = [&](const auto& anRecords)
    {
        return std::any_of(std::begin(anRecords), std::end(anRecords),
                           [&](int32_t r) { return pProperty == Row(r); });
    };
    // All four memberships are worked out before the mode is looked up, so an ordinary row returns
    // without asking the model.
    const bool bGames = In(c_anGames), bVfx = In(c_anVfx), bLumberyard = In(c_anLumberyard),
               bLegacy = In(c_anLegacy);
    if (!bGames && !bVfx && !bLumberyard && !bLegacy)
        return true;
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    if (nMode == 6)
        return bGames;
    if (nMode == 7)
        return bVfx;
    if (nMode == 8)
        return bLumberyard;
    // Every mode other than 6, 7 and 8 ends here, including 9, so the legacy rows are also what a
    // model without wind shows.
    return bLegacy;
}

EyeProperty* CLeafMeshNode::GetNodeRow(int32_t nRecord) const
{
    return FindNodeRecordRow(this, GetLeafMeshPropertyRecords(), nRecord);
}

// The node-level counterpart of IsGeneratorPropertyVisible. It looks rows up through GetNodeRow,
// and takes the weld state from the node's own value, edits included, rather than from the
// generator's row.
bool CLeafMeshNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // The node property array may not exist yet, so it is tested before it is indexed.
    if (m_apNodeProperties != nullptr && pProperty == m_apNodeProperties[ePropNumChildren])
        return false;
    auto Row = [this](int32_t nRecord) { return GetNodeRow(nRecord); };
    if (pProperty == Row(eKeepFailedWelds))
        pProperty->SetEditable(GetValueBool(eWeld));
    if (pProperty == Row(eOrientationStyle))
        return false;
    CTreeModel* pModel = GetTreeModel();
    if ((pModel == nullptr || !pModel->m_bComputeVertexColors) &&
        pProperty->GetName().find("Vertex Color:") != std::string::npos)
        return false;
    for (int32_t nHidden :
         {eSizeIncrease, eMeshLod, eWindScalar, eWindGroup, eWindSeed, eWindLock, eWindCross})
        if (pProperty == Row(nHidden))
            return false;
    return IsWindModeRowShown(pProperty, Row);
}

// Rebuilds the list from scratch, so whatever the caller left in vTabs is dropped. The push order
// is the order of the tabs in the list.
void CLeafMeshNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                    const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    // The generation tab is added when the edit mode is below 1, and also when there is no
    // application object to ask.
    if (g_pSysApp == nullptr || g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Skin", "Leaves:|Lighting:|Deformation:", "", ""});
    vTabs.push_back({"Forces", "Forces:", "", ""});
    vTabs.push_back({"Orientation", "Local Orientation:|Sensitivity:|Adjustments:|Deformation:", "", ""});
    vTabs.push_back({"Lighting", "Lighting:|Material:|Lightmap", "", ""});
    vTabs.push_back({"Material", "Season|Leaves:Type|Vertex Color:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
    vTabs.push_back({"Animation", "Wind|Growth", "", ""});
    vTabs.push_back({"Collision", "Collision:", "", ""});
}

namespace
{
// The IsSplineProperty test is what makes the static_cast valid. Callers need only one null check,
// which covers both a missing row and a row of another type.
CSplineProperty* CurveRow(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// The weight row of a wind mode's rows (its cross row follows it); -1 for mode 9 (no wind).
int32_t WindWeightRecord(int32_t nWindMode)
{
    if (nWindMode == 7)
        return CLeafMeshNode::eWindVfxWeight;
    if (nWindMode == 6)
        return CLeafMeshNode::eWindGamesWeight;
    // Modes 0 to 5 share one set of rows. Anything outside 0 to 8 falls through to -1, which
    // callers must test before using the result as an index.
    if (nWindMode >= 0 && nWindMode <= 5)
        return CLeafMeshNode::eWindLegacyWeight;
    if (nWindMode == 8)
        return CLeafMeshNode::eWindLumberyardWeight;
    return -1;
}
} // namespace

void CLeafMeshNode::ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                              int32_t nWindMode)
{
    const int32_t nWeight = WindWeightRecord(nWindMode);
    // The weight and cross rows must both exist, hence the +1: with a weight record of 60, the
    // vector needs at least 62 entries or nothing is changed.
    if (nWeight < 0 || static_cast<size_t>(nWeight + 1) >= vGeneratorProperties.size())
        return;
    if (CSplineProperty* pWeight = CurveRow(vGeneratorProperties[static_cast<size_t>(nWeight)]))
    {
        pWeight->SetValue(1.0f);
        pWeight->SetVariance(0.0f);
        // Calling front() on an empty vector is undefined, so a parent curve has to exist before
        // its preset is set.
        pWeight->EnsureParentCurve();
        pWeight->m_vParentCurves.front().SetPreset(1);
        EyeBezierSpline& rProfile = pWeight->GetProfileSpline();
        // Old control points are removed first; otherwise the two new ones, rising from (0, 0) to
        // (1, 1), would join the previous profile instead of replacing it.
        rProfile.Clear();
        rProfile.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.5f);
        rProfile.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(0.25f, 1.0f), 0.75f);
        // The profile was edited through a reference to the spline, so the property is told of the
        // change once both points are in place.
        pWeight->NotifyChanged();
    }
    // The cross row is the weight row's neighbour in every mode's set.
    if (CSplineProperty* pCross = CurveRow(vGeneratorProperties[static_cast<size_t>(nWeight + 1)]))
    {
        pCross->GetProfileSpline().SetPreset(2);
        pCross->NotifyChanged();
    }
}

// Copies the general wind rows, which both visibility tests hide, into the rows of every wind
// mode, whatever mode the model is in. Running it again overwrites changes made to the per-mode
// rows since.
void CLeafMeshNode::ConfigureGeneratorProperties(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return;
    auto Row = [pGenerator](int32_t nRecord)
    { return pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord)); };
    if (CSplineProperty* pScalar = CurveRow(Row(eWindScalar)))
        for (int32_t r : {eWindVfxWeight, eWindGamesWeight, eWindLegacyWeight, eWindLumberyardWeight})
            if (CSplineProperty* pTarget = CurveRow(Row(r)))
                pTarget->Assign(*pScalar);
    if (CSplineProperty* pCross = CurveRow(Row(eWindCross)))
        for (int32_t r : {eWindVfxCross, eWindGamesCross, eWindLegacyCross, eWindLumberyardCross})
            if (CSplineProperty* pTarget = CurveRow(Row(r)))
                pTarget->Assign(*pCross);
    // Only the mode 7 set has a group row, so the group has a single target.
    if (EyeProperty* pGroup = Row(eWindGroup))
        if (EyeProperty* pTarget = Row(eWindVfxGroup))
            pTarget->SetInt(pGroup->GetInt());
    // The mode 8 set has no lock row, which leaves three targets instead of four.
    if (EyeProperty* pLock = Row(eWindLock))
        for (int32_t r : {eWindVfxLock, eWindGamesLock, eWindLegacyLock})
            if (EyeProperty* pTarget = Row(r))
                pTarget->SetBool(pLock->GetBool());
}

// ---- Lightmap, wind and growth-wizard resets
// ---------------------------------------------------------------

void CLeafMeshNode::ResetLightmapScalars()
{
    // The undo step is taken before the edit is cleared, so that it can hold the old value, and
    // only when there is an active edit to lose.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

void CLeafMeshNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    if (static_cast<size_t>(eLightmapWeight) >= vGeneratorProperties.size())
        return;
    CSplineProperty* pCurve = CurveRow(vGeneratorProperties[eLightmapWeight]);
    if (pCurve == nullptr)
        return;
    pCurve->SetValue(0.0f);
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
}

void CLeafMeshNode::ResetWindPropertyEdits()
{
    // The wind mode of the leaf's own tree model (its wind object's), not of the active window.
    const int32_t nWeight = WindWeightRecord(CTreeModel::GetWindMode(GetTreeModel()));
    // A mode without wind rows gives -1 and skips the leaf's own resets, but the base reset below
    // still runs.
    if (nWeight >= 0)
    {
        ResetDerivedEdit(nWeight);
        ResetDerivedEdit(nWeight + 1);
    }
    CNode::ResetWindPropertyEdits();
}

void CLeafMeshNode::ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nChoice,
                                  bool /*bFlag*/)
{
    // The choice is applied only in wind mode 7; in all others the rows stay as they are.
    if (CTreeModel::GetWindMode(GetTreeModel()) != 7 ||
        static_cast<size_t>(eWindVfxGroup) >= vGeneratorProperties.size())
        return;
    CSplineProperty* pWeight = CurveRow(vGeneratorProperties[eWindVfxWeight]);
    // A choice of 2 or more switches the wind off by zeroing the weight, and leaves the group row
    // and the profile untouched.
    if (nChoice >= 2)
    {
        if (pWeight != nullptr)
            pWeight->SetValue(0.0f);
        return;
    }
    if (EyeProperty* pGroup = vGeneratorProperties[eWindVfxGroup])
    {
        pGroup->SetInt(nChoice);
        pGroup->Refresh();
    }
    if (pWeight != nullptr)
    {
        // Choice 1 takes profile preset 1, and choice 0 takes preset 4.
        pWeight->GetProfileSpline().SetPreset(nChoice == 1 ? 1 : 4);
        pWeight->NotifyChanged();
    }
}

void CLeafMeshNode::ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                           int32_t /*nLevel*/)
{
    // This one test stands for all the growth rows: Curve below indexes without a check, so no
    // record used here may lie beyond eGrowthSmoothing.
    if (static_cast<size_t>(eGrowthSmoothing) >= vGeneratorProperties.size())
        return;
    auto Curve = [&vGeneratorProperties](int32_t nRecord) { return CurveRow(vGeneratorProperties[nRecord]); };

    // Curl and fold fade out as the leaf grows.
    EyeBezierSpline cFade;
    cFade.Clear();
    cFade.AddControlPoint(EyeVec2(0.0f, 1.0f), EyeVec2(1.0f, 0.0f), 0.45f);
    cFade.AddControlPoint(EyeVec2(1.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.45f);

    for (int32_t nRecord : {eGrowthSpeedScale, eGrowthSmoothing, eGrowthSize, eGrowthOrientation, eGrowthCurl,
                            eGrowthFold, eGrowthTimingStart, eGrowthTimingOffset, eGrowthWobbleAmount,
                            eGrowthWobbleFrequency, eGrowthSpeedAmount, eGrowthSpeedFrequency})
        if (CSplineProperty* pCurve = Curve(nRecord))
        {
            // Clearing first discards any earlier parent curves, so each growth row ends up with
            // exactly one, set to preset 1.
            pCurve->m_vParentCurves.clear();
            pCurve->EnsureParentCurveCount(1);
            pCurve->m_vParentCurves.front().SetPreset(1);
        }

    auto Set = [&Curve](int32_t nRecord, float fValue, float fVariance, int nProfilePreset)
    { SetCurvePreset(Curve(nRecord), fValue, fVariance, nProfilePreset); };
    constexpr int c_nSCurve = 12;
    constexpr int c_nExpDecay = 7;
    Set(eGrowthSpeedScale, 0.75f, 0.25f, c_nSCurve);
    Set(eGrowthSmoothing, 0.2f, -1.0f, 0);
    // Growing in place selects timing style 0, otherwise style 1.
    if (EyeProperty* pStyle = vGeneratorProperties[eGrowthTimingStyle])
        pStyle->SetInt(bInPlace ? 0 : 1);
    Set(eGrowthTimingStart, 0.1f, 0.05f, 0);
    // Only the size profile changes here; the row's value and variance stay as they were, unlike
    // the rows that go through Set.
    if (CSplineProperty* pSize = Curve(eGrowthSize))
    {
        pSize->GetProfileSpline().SetPreset(c_nSCurve);
        pSize->NotifyChanged();
    }
    Set(eGrowthOrientation, 1.0f, -1.0f, c_nSCurve);
    for (const auto& [nRecord, fValue] :
         {std::pair<int32_t, float>{eGrowthCurl, -0.5f}, {eGrowthFold, -0.25f}})
        if (CSplineProperty* pCurve = Curve(nRecord))
        {
            pCurve->SetValue(fValue);
            // The assignment replaces the whole profile with the shared fade, so curl and fold
            // differ only in their values, -0.5 and -0.25.
            pCurve->GetProfileSpline() = cFade;
            pCurve->NotifyChanged();
        }
    Set(eGrowthTimingOffset, 10.0f, 10.0f, 0);
    Set(eGrowthWobbleAmount, 0.1f, 0.05f, c_nExpDecay);
    Set(eGrowthWobbleFrequency, 2.0f, -1.0f, 0);
    Set(eGrowthSpeedAmount, 0.5f, 0.1f, c_nExpDecay);
    Set(eGrowthSpeedFrequency, 5.0f, -1.0f, 0);
}
