// Small queries the generator, the property bar and the wind wizard ask a spine node: the button and
// seed rows, and the wind switch and weight record.

#include "generators/spine/SpineNode.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/PolylineFit.h"
#include "generators/common/NodeCollections.h"
#include "generators/common/PressedRow.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include "generators/common/KindRecords.h"

#include <cfloat>

namespace
{
// Looks up a row by record number. A negative number becomes a huge index in the cast, so it
// yields null just as one past the end does, and callers have to test for that.
EyeProperty* SpineGeneratorRow(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    return static_cast<size_t>(nRecord) < vProperties.size() ? vProperties[static_cast<size_t>(nRecord)]
                                                             : nullptr;
}

// Refreshes the row before reading it, so the value is current. A missing row reads as false.
bool SpineGeneratorBool(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    EyeProperty* pProperty = SpineGeneratorRow(vProperties, nRecord);
    if (pProperty == nullptr)
        return false;
    pProperty->Refresh();
    return pProperty->GetValue().GetInt() != 0;
}

// The point of the samples' polyline closest to vPoint: its squared distance and its fraction along the
// spine; false without samples.
bool ClosestSampleFraction(const std::vector<SSpinePoint>& vSamples, const EyeVec3& vPoint, float& rfDistance,
                           float& rfFraction)
{
    if (vSamples.empty())
        return false;
    // Starting from the first sample gives a spine with one sample an answer, since the loop over
    // segments does not run for it.
    const EyeVec3 d0 = vSamples.front().m_vPosition - vPoint;
    rfDistance = d0.Dot(d0);
    rfFraction = vSamples.front().m_fPercent;
    for (size_t i = 0; i + 1 < vSamples.size(); ++i)
    {
        const EyeVec3 a = vSamples[i].m_vPosition;
        const EyeVec3 ab = vSamples[i + 1].m_vPosition - a;
        const float fLength2 = ab.Dot(ab);
        const float t = fLength2 > 0.0f ? std::clamp((vPoint - a).Dot(ab) / fLength2, 0.0f, 1.0f) : 0.0f;
        const EyeVec3 d = a + ab * t - vPoint;
        // Squared distances are enough for comparing and save a root. The fraction is blended with
        // the same factor as the position: halfway between samples at 0.2 and 0.4 it is 0.3.
        if (d.Dot(d) < rfDistance)
        {
            rfDistance = d.Dot(d);
            rfFraction = vSamples[i].m_fPercent + (vSamples[i + 1].m_fPercent - vSamples[i].m_fPercent) * t;
        }
    }
    return true;
}
} // namespace

// Matches by identity: the row passed in has to be this node's own row of that name. A name the
// node lacks yields null, which cannot equal the non-null pProperty.
bool CSpineNode::HasRandomizeButton(EyeProperty* pProperty)
{
    if (!m_bHasNodeProperties || pProperty == nullptr)
        return false;
    for (const char* szName :
         {"Spine:Disturbance seed", "Spine:Break seed", "Bifurcation:Seed", "Branch:Flares:Seed"})
        if (FindProperty(szName) == pProperty)
            return true;
    return false;
}

bool CSpineNode::IsStructuralProperty(EyeProperty* pProperty)
{
    // These two rows are recognised by stored name, so the test needs no lookup on the node.
    // IsDrivingProperty compares row pointers instead and so needs the node's own properties to
    // exist.
    if (pProperty != nullptr && (pProperty->GetStoredName() == "Wind:Edit global wind" ||
                                 pProperty->GetStoredName() == "Hand Drawn:Toggle hand drawn"))
        return true;
    return CNode::IsStructuralProperty(pProperty);
}

bool CSpineNode::IsWindWizardOptionOn()
{
    if (m_pGenerator == nullptr)
        return false;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    if (static_cast<size_t>(eWindApply) >= vProperties.size() || vProperties[eWindApply] == nullptr)
        return false;
    vProperties[eWindApply]->Refresh();
    return vProperties[eWindApply]->GetValue().GetInt() != 0;
}

int32_t CSpineNode::GetWindWizardCurveRecord()
{
    return eWindWeight;
}

// Brings the node's own segment and bone rows into line with the chosen styles, then asks for a
// redraw of the property bar if the node is selected. It does nothing for a node without
// properties of its own.
void CSpineNode::RefreshPropertyLabels()
{
    if (!m_bHasNodeProperties)
        return;
    const int32_t nStyle = GetValueChoice(eSegmentsStyle);
    // The node's curves take the same count flag and range as the generator's (a count starts at
    // fMinimum, a real value at 0).
    auto SetCount = [this](const char* szName, bool bCount, float fMinimum)
    {
        EyeProperty* pProperty = FindProperty(szName);
        if (pProperty == nullptr || !pProperty->IsSplineProperty())
            return;
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        // A curve that already has the wanted flag and range is left alone, so repeated calls do
        // not set it again.
        if (static_cast<bool>(pCurve->m_bIntegerValued) == bCount && pCurve->m_fValueMin == fMinimum &&
            pCurve->m_fValueMax == FLT_MAX)
            return;
        pCurve->m_fValueMin = fMinimum;
        pCurve->m_fValueMax = FLT_MAX;
        pCurve->SetHalfOffsetFlag(bCount);
    };
    // The style decides separately for length and radial. Style 0 makes both real values, style 1
    // makes radial a count, style 2 makes length a count, and from style 3 on both are counts. A
    // count starts at 1 and a real value at 0.
    const bool bLengthCount = nStyle > 1;
    SetCount("Segments:Length", bLengthCount, bLengthCount ? 1.0f : 0.0f);
    SetCount("Physics:Bones", GetValueChoice(ePhysicsBoneStyle) != 1, 0.0f);
    const bool bRadialCount = nStyle != 0 && nStyle != 2;
    SetCount("Segments:Radial", bRadialCount, bRadialCount ? 1.0f : 0.0f);
    // The cap and frond-shape counts of a node are plain numbers: they change type.
    for (const char* szName : {"Segments:Cap", "Segments:Frond shape"})
    {
        EyeProperty* pProperty = FindProperty(szName);
        const int32_t eType = bRadialCount ? EyeProperty::eInteger : EyeProperty::eReal;
        // The type is changed only when it differs, because this runs again whenever the rows are
        // brought up to date.
        if (pProperty != nullptr && !pProperty->IsSplineProperty() && pProperty->GetType() != eType)
            pProperty->ChangeType(eType);
    }
    // Called on the GUI thread only (the node's container compute and the building of its rows).
    if (IsSelected() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CSpineNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    AppendGeneratorCollections(m_pGenerator, vCollections);
    CNode::CollectCollections(vCollections);
}

// ---- Buttons
// -----------------------------------------------------------------------------------------------

void CSpineNode::OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                            const TGeneratorProperties& vGeneratorProperties)
{
    // Rows also change while a document loads or an undo is restored. Acting on them then would
    // select the wind object or toggle hand drawing without anyone having pressed a button.
    if (pProperty == nullptr || IsLoadingDocument() || IsRestoringUndo())
        return;
    // The generator and its model come from the pressed row: the kind is asked through its shared
    // template (no generator of its own) or through any node, and a generator may have no node.
    CGenerator* pGenerator = GeneratorOfPressedRow(pProperty, m_pGenerator);
    CTreeModel* pModel = pGenerator != nullptr ? pGenerator->GetTreeModel() : nullptr;
    // The pressed row is compared with the rows of the table passed in, not with this node's rows,
    // so a press is recognised even where the node has no generator.
    if (pProperty == SpineGeneratorRow(vGeneratorProperties, eWindEditGlobal))
        SelectWindObject(pModel);
    else if (pProperty == SpineGeneratorRow(vGeneratorProperties, eHandDrawnToggle))
    {
        if (pModel != nullptr)
            pModel->ToggleHandDrawn(pGenerator);
    }
}

bool CSpineNode::HasSpine()
{
    return true;
}

bool CSpineNode::CanBeHandDrawn()
{
    return true;
}

bool CSpineNode::IsDrivingProperty(EyeProperty* pProperty)
{
    if (m_bHasNodeProperties && pProperty != nullptr &&
        (pProperty == FindProperty("Wind:Edit global wind") ||
         pProperty == FindProperty("Hand Drawn:Toggle hand drawn")))
        return true;
    return CNode::IsDrivingProperty(pProperty);
}

// ---- Wind wizard
// -------------------------------------------------------------------------------------------

bool CSpineNode::HasWindWizardChoice()
{
    if (m_pGenerator == nullptr)
        return false;
    const TGeneratorProperties& vProperties = m_pGenerator->GetDerivedProperties();
    // Reads the generator's rows, whereas IsLeafCollider puts the same two questions to the node's
    // own values.
    return SpineGeneratorBool(vProperties, eTypesFrond) && SpineGeneratorBool(vProperties, eTypesLeafStyle);
}

// Modes above 2 only take the wind weight to 0 and leave the group row alone. Lower modes are
// stored in the group row, and mode 1 or bFlag also gives the weight its preset profile. Mode 0
// without bFlag therefore changes the group and nothing else.
void CSpineNode::ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool bFlag)
{
    EyeProperty* pWeightRow = SpineGeneratorRow(vGeneratorProperties, eWindWeight);
    CSplineProperty* pWeight = pWeightRow != nullptr && pWeightRow->IsSplineProperty()
                                   ? static_cast<CSplineProperty*>(pWeightRow)
                                   : nullptr;
    if (nMode > 2)
    {
        // Listeners are told only about a real change, so a weight that is already 0 causes no
        // notification.
        if (pWeight != nullptr && pWeight->m_fValue != 0.0f)
        {
            pWeight->m_fValue = 0.0f;
            pWeight->NotifyChanged();
        }
        return;
    }
    if (EyeProperty* pGroup = SpineGeneratorRow(vGeneratorProperties, eWindGroup))
    {
        pGroup->SetInt(nMode);
        pGroup->Refresh();
    }
    if ((nMode == 1 || bFlag) && pWeight != nullptr)
    {
        // The profile curve may not exist yet, so it has to be ensured before the next line
        // follows the pointer.
        pWeight->EnsureProfileCurve();
        pWeight->m_pProfileCurve->SetPreset(1);
        pWeight->NotifyChanged();
    }
}

void CSpineNode::SetWindWizardOption(bool bOn)
{
    if (m_pGenerator == nullptr)
        return;
    // Writes the same row that IsWindWizardOptionOn reads. A generator without that row is left
    // unchanged.
    if (EyeProperty* pApply = SpineGeneratorRow(m_pGenerator->GetDerivedProperties(), eWindApply))
    {
        pApply->SetBool(bOn);
        pApply->Refresh();
    }
}

// ---- Hand drawing
// ------------------------------------------------------------------------------------------

void CSpineNode::ApplyHandDrawnProperties(const TGeneratorProperties& vGeneratorProperties, bool /*bOn*/)
{
    // The perturbance is switched off whichever way hand drawing is toggled, since the flag is
    // ignored. Turning hand drawing off does not bring the old setting back.
    if (EyeProperty* pPerturbance = SpineGeneratorRow(vGeneratorProperties, eSpinePerturbance))
    {
        pPerturbance->SetBool(false);
        pPerturbance->Refresh();
    }
}

void CSpineNode::CollectSpineControlPoints(std::vector<EyeVec3>& vPoints)
{
    if (m_apSpines[0] == nullptr || m_apSpines[0]->empty())
        return;
    // The first point, then each point farther than 0.1 from the last one taken.
    const std::vector<SSpinePoint>& vSpine = *m_apSpines[0];
    vPoints.push_back(vSpine.front().m_vPosition);
    // The gap is measured from the last point taken, so short steps add up. Samples at 0, 0.06,
    // 0.12 and 0.2 along a line keep 0 and 0.12, as the last one lies only 0.08 further on.
    for (size_t i = 1; i < vSpine.size(); ++i)
        if ((vSpine[i].m_vPosition - vPoints.back()).Length() > 0.1f)
            vPoints.push_back(vSpine[i].m_vPosition);
}

// Takes the position and the x texture coordinate from the first vertex of the stem's branch skin,
// and the direction from row 0 of the first sample's orientation. If the skin or the samples are
// missing, the three outputs keep what the caller put in them.
void CSpineNode::GetSpineBase(EyeVec3& rvPosition, float& rfValue, EyeVec3& rvDirection)
{
    if (m_vLods.empty() || m_vLods.front() == nullptr || m_vLods.front()->m_apParts[0] == nullptr)
        return;
    const SSpinePart& rPart = *m_vLods.front()->m_apParts[0];
    if (rPart.m_pBranchSkin == nullptr || rPart.m_pBranchSkin->m_uiNumVertices == 0 ||
        rPart.m_pBranchSkin->m_pVertices == nullptr || rPart.m_vPoints.empty())
        return;
    rvPosition = rPart.m_pBranchSkin->m_pVertices[0].m_vPosition;
    rfValue = rPart.m_pBranchSkin->m_pVertices[0].m_vTexCoords.x;
    rvDirection = rPart.m_vPoints.front().m_mOrientation.GetRow(0);
}

float CSpineNode::GetDefaultStrokeScale()
{
    return GetValueFloat(eHandDrawnNewCurveFit);
}

int32_t CSpineNode::GetDefaultStrokeStyle()
{
    return GetValueChoice(eHandDrawnNewStyle);
}

float CSpineNode::GetControlPointSpacing()
{
    // A negative setting is raised to 0, so callers never receive a negative spacing.
    return std::max(0.0f, GetValueFloat(eHandDrawnResampleCurveFit));
}

int32_t CSpineNode::GetRefitStyle()
{
    return GetValueChoice(eHandDrawnResampleStyle);
}

// ---- One-line queries
// --------------------------------------------------------------------------------------

float CSpineNode::DistanceToSpine(const EyeVec3& vPoint)
{
    // Despite the name, the result is the fraction along the spine of the closest place, not a
    // distance. It is also 0 when there are no samples, which looks the same as a place at the
    // very start.
    if (m_vLods.empty() || m_vLods.front() == nullptr || m_vLods.front()->m_apParts[0] == nullptr)
        return 0.0f;
    const SSpineLod& rLevel = *m_vLods.front();
    float l = 0.0f;
    float t0 = 0.0f;
    if (!ClosestSampleFraction(rLevel.m_apParts[0]->m_vPoints, vPoint, l, t0))
        return 0.0f;
    if (!m_bBifurcated || rLevel.m_apParts[1] == nullptr || rLevel.m_apParts[2] == nullptr)
        return t0;
    // Both arms start at FLT_MAX, so an arm without samples leaves its distance there and cannot
    // beat the stem.
    float r = FLT_MAX;
    float t1 = 0.0f;
    float v = FLT_MAX;
    float t2 = 0.0f;
    ClosestSampleFraction(rLevel.m_apParts[1]->m_vPoints, vPoint, r, t1);
    ClosestSampleFraction(rLevel.m_apParts[2]->m_vPoints, vPoint, v, t2);
    // These are squared distances. With 9 for the stem and 4 for both arms, this test is met first
    // and the second arm's fraction is returned.
    if (l > v && r >= v)
        return t2;
    if (l > r && r <= v)
        return t1;
    return t0;
}

float CSpineNode::GetTipScale()
{
    return m_fBaseRadius * m_fGeometryLength;
}

bool CSpineNode::IsLeafCollider()
{
    return GetValueBool(eTypesFrond) && GetValueBool(eTypesLeafStyle);
}

// Fills the lists in two runs: first the LOD samples with their radii, then the control points
// fitted to the spine. vValues and vOrientations receive both runs, vPositions only the samples.
// With 20 samples and 4 kept points, the control entries begin at index 20. A bad part number
// leaves all four lists empty.
void CSpineNode::GetSpineShape(int32_t nPart, std::vector<EyeVec3>& vControlPoints,
                               std::vector<EyeVec3>& vPositions, std::vector<float>& vValues,
                               std::vector<EyeMatrix3>& vOrientations)
{
    vControlPoints.clear();
    vPositions.clear();
    vValues.clear();
    vOrientations.clear();
    if (nPart < 0 || nPart > 2 || (nPart > 0 && !m_bBifurcated))
        return;
    if (!m_vLods.empty() && m_vLods.front() != nullptr)
        if (const SSpinePart* pPart = m_vLods.front()->m_apParts[static_cast<size_t>(nPart)].get())
            for (const SSpinePoint& rSample : pPart->m_vPoints)
            {
                vPositions.push_back(rSample.m_vPosition);
                vValues.push_back(rSample.m_fRadius);
                vOrientations.push_back(rSample.m_mOrientation);
            }
    const std::vector<SSpinePoint>* pSpine = m_apSpines[static_cast<size_t>(nPart)].get();
    if (pSpine == nullptr || pSpine->empty())
        return;
    std::vector<EyeVec3> vPolyline;
    vPolyline.reserve(pSpine->size());
    for (const SSpinePoint& rPoint : *pSpine)
        vPolyline.push_back(rPoint.m_vPosition);
    // The fit returns indices into the polyline. As that was built with one entry per spine point,
    // the same index reaches the point's orientation below.
    const std::vector<int> vKept =
        FitCurveToPolyline(vControlPoints, vPolyline, 1.0f, CONTROL_POINT_SMOOTH, false);
    for (int i : vKept)
    {
        if (i < 0 || static_cast<size_t>(i) >= pSpine->size())
            continue;
        vValues.push_back(5.0f);
        vOrientations.push_back((*pSpine)[static_cast<size_t>(i)].m_mOrientation);
    }
}

void CSpineNode::GetSpineEndpoints(EyeMatrix3& rmatFrame, EyeVec3& rvPosition)
{
    if (m_vLods.empty() || m_vLods.front() == nullptr || m_vLods.front()->m_apParts[0] == nullptr)
        return;
    const std::vector<SSpinePoint>& vSamples = m_vLods.front()->m_apParts[0]->m_vPoints;
    if (vSamples.empty())
        return;
    // The second sample is preferred, and the first serves only when it stands alone. Without
    // samples both outputs stay as they were.
    const SSpinePoint& rSample = vSamples[vSamples.size() > 1 ? 1 : 0];
    rmatFrame = rSample.m_mOrientation;
    rvPosition = rSample.m_vPosition;
}

// Gives the length a generator's spines nominally have. Normally that is its own length value, but
// in length style 1 it is a share of the single child generator's length, found by asking the
// child's template node. That call can lead on down a chain of generators that use the same style.
float CSpineNode::GetNominalLength(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return CNode::GetNominalLength(pGenerator);
    const TGeneratorProperties& vProperties = pGenerator->GetDerivedProperties();
    const CSplineProperty* pLength = KindRecordCurve(pGenerator, eSpineLength);
    const float fLength = pLength != nullptr ? pLength->m_fValue : 0.0f;
    EyeProperty* pStyle = SpineGeneratorRow(vProperties, eSpineLengthStyle);
    if (pStyle != nullptr)
        pStyle->Refresh();
    if (pStyle == nullptr || pStyle->GetValue().GetInt() != 1)
        return fLength;
    CTreeModel* pModel = pGenerator->GetTreeModel();
    std::vector<CGenerator*> vChildren;
    if (pModel != nullptr)
        pModel->GetChildren(pGenerator, vChildren);
    // A share needs exactly one child to refer to. With none or several, or a child without a
    // template node, the length is 0.
    if (vChildren.size() != 1 || vChildren.front()->GetTemplateNode() == nullptr)
        return 0.0f;
    // The single child generator's length, answered by its kind for that generator.
    CGenerator* pChild = vChildren.front();
    const CSplineProperty* pPercent = KindRecordCurve(pGenerator, eSpineLengthPercent);
    // With a percent value of 0.5 and a child length of 40 this gives 20. If the limit below is on
    // and the generator's own length is 15 or -15, the result is 15.
    float fSize = (pPercent != nullptr ? pPercent->m_fValue : 0.0f) *
                  pChild->GetTemplateNode()->GetNominalLength(pChild);
    // Written as a negated comparison so that a value that is not a number also becomes 0, along
    // with negative ones.
    if (!(fSize > 0.0f))
        fSize = 0.0f;
    if (SpineGeneratorBool(vProperties, eSpineLimitLength))
        fSize = std::min(fSize, std::fabs(fLength));
    return fSize;
}

int32_t CSpineNode::GetListGateRecord()
{
    // The same record is the first condition in SharesMaterialChoice, so the two have to change
    // together.
    return eMaterialsSyncIndex;
}

bool CSpineNode::SharesMaterialChoice(const TGeneratorProperties& vGeneratorProperties)
{
    if (!SpineGeneratorBool(vGeneratorProperties, eMaterialsSyncIndex))
        return false;
    auto Rows = [&vGeneratorProperties](int32_t nRecord) -> size_t
    {
        EyeProperty* pList = SpineGeneratorRow(vGeneratorProperties, nRecord);
        // A missing row or one that is no list counts as having no rows, which also keeps the cast
        // to a list type from being made on another kind of property.
        return pList != nullptr && pList->IsMultiProperty()
                   ? static_cast<EyeMultiProperty*>(pList)->GetRowCount()
                   : 0;
    };
    // There is a choice to share only if the branch list and at least one other list offer more
    // than one entry. Three branch rows, one frond row and two cap rows qualify, while one branch
    // row never does.
    return Rows(eMaterialsBranch) > 1 && (Rows(eMaterialsFrond) > 1 || Rows(eMaterialsCap) > 1);
}

void CSpineNode::ResetLightmapScalars()
{
    // The undo step has to be taken before the reset, while the edited value is still there. When
    // no edit is active no step is recorded, so the user gets no empty undo.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

// Sets the lightmap weight to 1 and gives its parent and profile curves their presets. A generator
// without this row, or with a row that holds no curve, is left unchanged.
void CSpineNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    EyeProperty* pRow = SpineGeneratorRow(vGeneratorProperties, eLightmapWeight);
    if (pRow == nullptr || !pRow->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pRow);
    if (pCurve->m_fValue != 1.0f)
    {
        pCurve->m_fValue = 1.0f;
        pCurve->NotifyChanged();
    }
    // Both ensure calls come before the lines that use their curves, because calling front() on an
    // empty list or following a null profile pointer is undefined.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
    pCurve->EnsureProfileCurve();
    pCurve->m_pProfileCurve->SetPreset(9);
}
