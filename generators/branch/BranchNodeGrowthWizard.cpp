// The growth wizard's presets for branch generators: the growth rows set for either revealing the tree
// in place or growing it out of its parents, some of them by the generator's level in the graph.

#include "generators/branch/BranchNode.h"

#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each constant is an index into the property vector handed to ApplyGeneratorDefaults, so the
// numbers must stay in step with the order in which that vector is filled.
constexpr int32_t c_nWizardSpeedScale = 75;
constexpr int32_t c_nWizardRadius = 76;
constexpr int32_t c_nWizardWobbleAmount = 77;
constexpr int32_t c_nWizardSmoothing = 78;
constexpr int32_t c_nWizardTimingStart = 85;
constexpr int32_t c_nWizardTimingStyle = 86;
constexpr int32_t c_nWizardTimingOffset = 87;
constexpr int32_t c_nWizardWobbleFrequency = 88;
constexpr int32_t c_nWizardAnimateDisplacement = 89;
constexpr int32_t c_nWizardAnimateTexture = 90;
constexpr int32_t c_nWizardSpeedAmount = 148;
constexpr int32_t c_nWizardSpeedFrequency = 149;

// Curve presets by their place in the curve editor's list.
constexpr int c_nPresetMax = 1;
// The profile presets below shape a curve along its own axis; c_nPresetDroop is the exception,
// used on a parent curve.
constexpr int c_nPresetLinearGrowth = 4;
constexpr int c_nPresetExpDecay = 7;
constexpr int c_nPresetDroop = 9;
constexpr int c_nPresetSCurve = 12;
} // namespace

// Writes fixed values over whatever the rows held, so earlier edits to these rows are lost.
// bInPlace picks between the two growth modes, while nLevel affects only the speed profile and,
// when growing out of parents, the start time.
void CBranchNode::ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                         int32_t nLevel)
{
    // An index past the end yields null, as does a negative one, which wraps to a huge size_t. A
    // shorter property list therefore loses presets instead of being read out of bounds.
    auto Row = [&](int32_t nRecord) -> EyeProperty*
    {
        const size_t n = static_cast<size_t>(nRecord);
        return n < vGeneratorProperties.size() ? vGeneratorProperties[n] : nullptr;
    };
    // The type check has to precede the static_cast, which verifies nothing itself.
    auto Curve = [&](int32_t nRecord) -> CSplineProperty*
    {
        EyeProperty* pProperty = Row(nRecord);
        return pProperty != nullptr && pProperty->IsSplineProperty()
                   ? static_cast<CSplineProperty*>(pProperty)
                   : nullptr;
    };
    auto Set = [&](int32_t nRecord, float fValue, float fVariance, int nProfilePreset)
    { SetCurvePreset(Curve(nRecord), fValue, fVariance, nProfilePreset); };

    // One flat parent curve on every timed row.
    for (int32_t nRecord : {c_nWizardSpeedScale, c_nWizardRadius, c_nWizardSmoothing, c_nWizardTimingStart,
                            c_nWizardTimingOffset, c_nWizardWobbleAmount, c_nWizardWobbleFrequency,
                            c_nWizardSpeedAmount, c_nWizardSpeedFrequency})
        if (CSplineProperty* pCurve = Curve(nRecord))
        {
            // Clearing first drops any existing parent curves, so the one created next is the only
            // one left and front() is valid.
            pCurve->m_vParentCurves.clear();
            pCurve->EnsureParentCurveCount(1);
            pCurve->m_vParentCurves.front().SetPreset(c_nPresetMax);
        }

    Set(c_nWizardSpeedScale, 1.0f, 0.1f, nLevel == 1 ? c_nPresetSCurve : c_nPresetLinearGrowth);
    if (CSplineProperty* pRadius = Curve(c_nWizardRadius))
    {
        // Thin while young, full soon after.
        EyeBezierSpline cRadius;
        cRadius.Clear();
        // Normalises the start tangent (0.05, 1), giving about (0.050, 0.999): the profile leaves
        // zero almost vertically and arrives at 1 flat.
        const float fLength = std::sqrt(0.05f * 0.05f + 1.0f);
        cRadius.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(0.05f / fLength, 1.0f / fLength), 1.0f);
        cRadius.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(1.0f, 0.0f), 0.5f);
        // The profile is assigned directly, leaving the row's value and variance alone, so the
        // change must be announced by hand.
        pRadius->GetProfileSpline() = cRadius;
        pRadius->NotifyChanged();
    }
    Set(c_nWizardSmoothing, bInPlace ? 0.0f : 0.75f, -1.0f, 0);
    if (EyeProperty* pStyle = Row(c_nWizardTimingStyle))
        pStyle->SetInt(bInPlace ? 0 : 1);
    if (bInPlace)
        Set(c_nWizardTimingStart, 1.0f, 0.0f, 0);
    else
    {
        // Deeper levels start earlier relative to their parent: level 1 gives 0.8, level 2 about
        // 0.53, level 3 0.4, and from level 7 on the lower bound 0.2 holds.
        Set(c_nWizardTimingStart, std::clamp(1.6f / static_cast<float>(nLevel + 1), 0.2f, 0.8f), 0.1f, 0);
        if (CSplineProperty* pStart = Curve(c_nWizardTimingStart))
        {
            // Must follow the loop above, which creates this parent curve and would otherwise
            // reset it to c_nPresetMax.
            pStart->m_vParentCurves.front().SetPreset(c_nPresetDroop);
            pStart->NotifyChanged();
        }
    }
    Set(c_nWizardTimingOffset, bInPlace ? 15.0f : 10.0f, bInPlace ? 15.0f : 10.0f, 0);
    Set(c_nWizardWobbleAmount, bInPlace ? 0.0f : 0.1f, 0.05f, c_nPresetExpDecay);
    Set(c_nWizardWobbleFrequency, 3.0f, -1.0f, 0);
    Set(c_nWizardSpeedAmount, 0.5f, 0.1f, c_nPresetExpDecay);
    Set(c_nWizardSpeedFrequency, 15.0f, -1.0f, 0);
    // Texture animation follows the growth mode, whereas displacement animation is switched off in
    // both.
    if (EyeProperty* pTexture = Row(c_nWizardAnimateTexture))
        pTexture->SetBool(!bInPlace);
    if (EyeProperty* pDisplacement = Row(c_nWizardAnimateDisplacement))
        pDisplacement->SetBool(false);
}
