// Small node operations the branch answers for the rest of the system: its detailed type name, the
// bend angles along its spine, the wind weight row the wind tools set, and the spine noise a hand-drawn
// generator gives up.

#include "generators/branch/BranchNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

// Answers small queries from property rows and stored spines, and changes state only where the two
// noise rows are set to zero. The type name is read from a property list passed in, while the
// other settings come from the node's own values. Bend angles are measured on the first level's
// spine, whereas control points come from the node's own spine, so the two need not match point
// for point.
std::string CBranchNode::GetDetailedTypeName(const TGeneratorProperties* pGeneratorProperties)
{
    std::string strName = "Branch";
    // A missing list, a list too short for the row or a null entry all give the plain "Branch".
    if (pGeneratorProperties == nullptr || static_cast<size_t>(eSkinType) >= pGeneratorProperties->size())
        return strName;
    EyeProperty* pType = (*pGeneratorProperties)[static_cast<size_t>(eSkinType)];
    if (pType == nullptr)
        return strName;
    switch (pType->GetInt())
    {
    case 0:
        return strName + "_Polygons";
    case 1:
    case 2:
        return strName + "_SubD";
    case 3:
        return strName + "_Spine";
    default:
        return strName;
    }
}

// Pairs each inner point's length percentage with the turn between its two segments in degrees:
// perpendicular segments have cosine 0 and give 90. Both ends get angle 0. With fewer than three
// points the caller's vector keeps its old contents.
void CBranchNode::GetBendPoints(std::vector<std::pair<float, float>>& vPoints)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    const size_t N = vSpine.size();
    if (N < 3)
        return;
    vPoints.assign(N, {0.0f, 0.0f});
    vPoints.back() = {1.0f, 0.0f};
    for (size_t i = 1; i + 1 < N; ++i)
    {
        const EyeVec3 a = vSpine[i].m_vPosition - vSpine[i - 1].m_vPosition;
        const EyeVec3 b = vSpine[i + 1].m_vPosition - vSpine[i].m_vPosition;
        const float fLengths = a.Length() * b.Length();
        float fAngle = 0.0f;
        if (fLengths > 0.0f)
        {
            const float c = a.Dot(b) / fLengths;
            // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
            fAngle = c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * 57.295776f;
        }
        vPoints[i] = {vSpine[i].m_fPercent, fAngle};
    }
}

// Modes 0 to 5 share the legacy row and 6 has its own; any other value, negatives included, falls
// to the VFX row.
int32_t CBranchNode::GetWindWizardCurveRecord()
{
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    if (nMode >= 0 && nMode <= 5)
        return eWindLegacyWeight;
    if (nMode == 6)
        return eWindGamesWeightValue;
    return eWindVfxWeight;
}

void CBranchNode::ApplyHandDrawnProperties(const TGeneratorProperties& vGeneratorProperties, bool /*bOn*/)
{
    for (int32_t nRecord : {eNoiseEarlyAmount, eNoiseLateAmount})
    {
        if (static_cast<size_t>(nRecord) >= vGeneratorProperties.size())
            continue;
        EyeProperty* pProperty = vGeneratorProperties[static_cast<size_t>(nRecord)];
        // The type test must precede the static_cast below, which checks nothing itself.
        if (pProperty == nullptr || !pProperty->IsSplineProperty())
            continue;
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        // A row already at zero is skipped, so repeated calls send no further change
        // notifications.
        if (pCurve->m_fValue != 0.0f)
        {
            pCurve->SetValue(0.0f);
            pCurve->NotifyChanged();
        }
    }
}

// ---- Hand-drawn settings of the branch ----------------------------------------------------------------

float CBranchNode::GetDefaultStrokeScale()
{
    return GetValueFloat(eHandDrawnNewCurveFit);
}

int32_t CBranchNode::GetDefaultStrokeStyle()
{
    return GetValueChoice(eHandDrawnNewStyle);
}

float CBranchNode::GetControlPointSpacing()
{
    return std::max(0.0f, GetValueFloat(eHandDrawnResampleCurveFit));
}

int32_t CBranchNode::GetRefitStyle()
{
    return GetValueChoice(eHandDrawnResampleStyle);
}

// Appends in spine order without clearing, so points already in the vector stay in front.
void CBranchNode::CollectSpineControlPoints(std::vector<EyeVec3>& vPoints)
{
    vPoints.reserve(vPoints.size() + m_vSpine.size());
    for (const SSpinePoint& rPoint : m_vSpine)
        vPoints.push_back(rPoint.m_vPosition);
}
