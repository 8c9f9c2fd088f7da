// The wind object's hand-off to the tree's wind state: the wind mode its settings stand for, the
// parameter block of that mode filled from the properties (curves sampled at the family's strengths),
// the legacy option flags, and strength and direction for the simulation.

#include "scene/Fan.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Pi / 180: the legacy flip, twist and throw curves are in degrees and are handed over in radians.
constexpr float c_fDegreesToRadians = 0.017453292f;

// Samples k = 0 .. N-1 of the property's profile curve at k / (N - 1), times the factor (and the
// property's Value when asked). A missing property gives zeros.
void SampleCurve(CSplineProperty* pCurve, int nSamples, float fFactor, bool bTimesValue, float* pafOut)
{
    for (int k = 0; k < nSamples; ++k)
    {
        if (pCurve == nullptr)
        {
            // Zeros are written rather than the entry skipped, because the target is often the
            // state's own block and would otherwise keep the samples of an earlier call.
            pafOut[k] = 0.0f;
            continue;
        }
        // The first sample lies at 0 and the last exactly at 1, which needs at least two samples;
        // five would lie at 0, 0.25, 0.5, 0.75 and 1.
        const float x = float(k) / float(nSamples - 1);
        // A factor of 0 is how callers switch a motion off: all samples become zero while the
        // curve in the property stays as it is.
        pafOut[k] = pCurve->EvaluateProfileCurve(x) * fFactor * (bTimesValue ? pCurve->m_fValue : 1.0f);
    }
}

// A missing curve property counts as 0, the same convention as in VarianceOf and the Real helpers
// below.
float ValueOf(CSplineProperty* pCurve)
{
    return pCurve != nullptr ? pCurve->m_fValue : 0.0f;
}

float VarianceOf(CSplineProperty* pCurve)
{
    return pCurve != nullptr ? pCurve->m_fVariance : 0.0f;
}

// Sets the enabled check of a curve. The field is written directly, so the notification has to
// follow by hand; it is sent only for a real change, and an unchanged check triggers no reaction.
void SetCheck(CSplineProperty* pCurve, bool bOn)
{
    if (pCurve == nullptr || bool(pCurve->m_bEnabled) == bOn)
        return;
    pCurve->m_bEnabled = bOn ? 1 : 0;
    pCurve->NotifyChanged();
}
} // namespace

// The pointer leads into the model, which owns the state; it is valid only as long as the model
// is.
SWindState* CFan::GetModelWindState() const
{
    return m_pModel != nullptr ? &m_pModel->m_sWindState : nullptr;
}

float CFan::GetWindTreeHeight() const
{
    if (m_pModel == nullptr)
        return 50.0f;
    const EyeBounds cBox = m_pModel->GetBoundingBox();
    for (int i = 0; i < 3; ++i)
    {
        // An empty box still has its starting limits of FLT_MAX and -FLT_MAX. One such or inverted
        // axis is enough to fall back to 50.
        if (cBox.vMin[i] == FLT_MAX || cBox.vMax[i] == -FLT_MAX || cBox.vMax[i] < cBox.vMin[i])
            return 50.0f;
    }
    // The height counts from z = 0, not from the bottom of the box: a box from -3 to 20 gives 20,
    // and one from -5 to -1 gives 0.
    return std::max(cBox.vMax.z, 0.0f);
}

// Every other wind decision here rests on this mapping. Three families stand for one mode each;
// the legacy family is split by its style into modes 1 to 5.
int CFan::GetWindMode()
{
    switch (GetMode())
    {
    case eModeLumberyard:
        return c_nWindModeLumberyard;
    case eModeVisualEffects:
        return c_nWindModeVfx;
    case eModeGames:
        return c_nWindModeSdk;
    case eModeLegacy:
        // The style is stored as one of the values below, not as an index. A missing style
        // property reads as 1, which matches no case and so means no wind, as does any other
        // unlisted value.
        switch (m_pStyle != nullptr ? m_pStyle->GetInt() : 1)
        {
        case 256:
            return 1;
        case 128:
            return 2;
        case 64:
            return 3;
        case 32:
            return 4;
        case 8:
            return 5;
        default:
            return c_nWindModeOff;
        }
    default:
        return c_nWindModeOff;
    }
}

std::string CFan::GetShaderModeDefines()
{
    return FormatWindModeDefines(GetWindMode());
}

bool CFan::IsGamesGrass()
{
    // The mode is tested first, so a Grass type that is still set while another family is chosen
    // does not count.
    return GetWindMode() == c_nWindModeSdk && m_pGamesType != nullptr && m_pGamesType->GetInt() == 1;
}

float CFan::GetDisplayWindStrength()
{
    if (m_pModel == nullptr)
        return 0.0f;
    bool bTimeline = false;
    // The call also fills bTimeline. A timeline that drives the strength counts even when the wind
    // switch is off; with neither, the model's strength is hidden as 0.
    const float fStrength = m_pModel->GetCurrentWindStrength(bTimeline);
    return IsEnabled() || bTimeline ? fStrength : 0.0f;
}

// Shared by the parameter blocks of all families, so a change here reaches every wind mode that
// has a block.
void CFan::FillCommonWindParams(SWindCommonParams& rCommon)
{
    auto Real = [this](const char* szName)
    {
        EyeProperty* pProperty = Find(szName);
        return pProperty != nullptr ? static_cast<float>(pProperty->GetReal()) : 0.0f;
    };
    CSplineProperty* pStrength = FindCurve("Gusting:Strength");
    CSplineProperty* pDuration = FindCurve("Gusting:Duration");
    EyeProperty* pGusting = Find("Gusting:Enabled");
    rCommon.m_fStrengthResponse = Real("Settings:Strength response time");
    rCommon.m_fDirectionResponse = Real("Settings:Direction response time");
    // The block gets no gusting switch from here: gusting that is off is handed over as a
    // frequency of 0.
    rCommon.m_fGustFrequency = pGusting != nullptr && pGusting->GetBool() ? Real("Gusting:Frequency") : 0.0f;
    // Value and Variance become a range around the Value: 0.5 with 0.2 gives 0.3 to 0.7. Nothing
    // is clamped here. The duration is treated the same way.
    rCommon.m_fGustStrengthMin = ValueOf(pStrength) - VarianceOf(pStrength);
    rCommon.m_fGustStrengthMax = ValueOf(pStrength) + VarianceOf(pStrength);
    rCommon.m_fGustDurationMin = ValueOf(pDuration) - VarianceOf(pDuration);
    rCommon.m_fGustDurationMax = ValueOf(pDuration) + VarianceOf(pDuration);
    rCommon.m_fGustRiseScalar = Real("Gusting:Response Scalars:Rise");
    rCommon.m_fGustFallScalar = Real("Gusting:Response Scalars:Fall");
}

// Fills one parameter block from the properties, then sends direction and strength and evaluates
// the state. The block is chosen by the mode already stored in the state, not by GetWindMode, so
// the caller has to set the mode first, as ResetWindState does.
void CFan::ApplyToWindState(SWindState& rState)
{
    // Names are looked up on each call; a missing property reads as 0 here and as false in Bool,
    // so an absent setting weakens a motion instead of stopping the hand-off.
    auto Real = [this](const std::string& strName)
    {
        EyeProperty* pProperty = Find(strName);
        return pProperty != nullptr ? static_cast<float>(pProperty->GetReal()) : 0.0f;
    };
    auto Bool = [this](const std::string& strName)
    {
        EyeProperty* pProperty = Find(strName);
        return pProperty != nullptr && pProperty->GetBool();
    };
    const float H = GetWindTreeHeight();
    const int nMode = rState.m_nMode;

    // Mode 0 shares the legacy block, although GetWindMode does not return it.
    if (nMode >= 0 && nMode <= 5)
    {
        constexpr int N = c_nLegacyWindSamples;
        const float SD = Real("Settings:Scalars:Distance");
        const float SF = Real("Settings:Scalars:Frequency");
        const float SA = Real("Settings:Scalars:Direction adherence");
        // This is a reference to the state's own block, edited in place. Fields not written below
        // keep their content, notably the option flags that UpdateLegacyOptions puts there.
        SLegacyWindParams& p = rState.GetLegacyParams();
        FillCommonWindParams(p.m_sCommon);
        p.m_fAnchorOffset = Real("Settings:Wind Anchor:Vertical offset");
        p.m_fAnchorDistanceScale = Real("Settings:Wind Anchor:Distance scale");
        // Every oscillation curve is scaled by the one frequency scalar and by its own Value.
        auto Oscillation = [&](int nIndex, const std::string& strName)
        { SampleCurve(FindCurve(strName), N, SF, true, p.m_aafOscillation[nIndex]); };
        Oscillation(eOscGlobal, "Global Motion:Frequency");
        Oscillation(eOscFrondRipple, "Frond Motion:Ripple:Frequency");
        for (int n = 1; n <= 2; ++n)
        {
            // The index arithmetic relies on the order of the enum: the two branch levels are
            // neighbours, and each leaf group has ripple, tumble and twitch in a row. Reordering
            // these constants would send curves to the wrong motion.
            const int nLeaf = n == 1 ? eOscLeaf1Ripple : eOscLeaf2Ripple;
            Oscillation(eOscBranch1 + n - 1, Numbered("Branch Motion:Level %d:Frequency", n));
            Oscillation(nLeaf, Numbered("Leaf Motion:Ripple %d:Frequency", n));
            Oscillation(nLeaf + 1, Numbered("Leaf Motion:Tumble %d:Frequency", n));
            Oscillation(nLeaf + 2, Numbered("Leaf Motion:Tumble %d:Twitch:Frequency", n));
        }
        p.m_fGlobalHeight = H;
        p.m_fGlobalHeightExponent = Real("Global Motion:Height exponent");
        SampleCurve(FindCurve("Global Motion:Distance"), N, SD, true, p.m_afGlobalDistance);
        SampleCurve(FindCurve("Global Motion:Direction adherence"), N, SA, true,
                    p.m_afGlobalDirectionAdherence);
        for (int n = 1; n <= 2; ++n)
        {
            SLegacyBranchWind& b = p.m_asBranches[n - 1];
            SampleCurve(FindCurve(Numbered("Branch Motion:Level %d:Distance", n)), N, SD, true,
                        b.m_afDistance);
            SampleCurve(FindCurve(Numbered("Branch Motion:Level %d:Direction adherence", n)), N, SA, true,
                        b.m_afDirectionAdherence);
            SampleCurve(FindCurve(Numbered("Branch Motion:Level %d:Whip", n)), N, 1.0f, true, b.m_afWhip);
            b.m_fTurbulence = ValueOf(FindCurve(Numbered("Branch Motion:Level %d:Turbulence", n)));
            b.m_fTwitch = Real(Numbered("Branch Motion:Level %d:Sway bias", n)) * SD;
            b.m_fTwitchFreqScale = Real(Numbered("Branch Motion:Level %d:Sway freq", n)) * SF;

            SLegacyLeafWind& l = p.m_asLeaves[n - 1];
            SampleCurve(FindCurve(Numbered("Leaf Motion:Ripple %d:Distance", n)), N, SD, true,
                        l.m_afRippleDistance);
            // Flip takes the distance scalar and the change to radians in one factor: a profile of
            // 1 with Value 90 and scalar 1 gives about 1.571.
            SampleCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Flip", n)), N, SD * c_fDegreesToRadians,
                        true, l.m_afTumbleFlip);
            SampleCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Twist", n)), N, SD * c_fDegreesToRadians,
                        true, l.m_afTumbleTwist);
            SampleCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Direction Adherence", n)), N, SA, true,
                        l.m_afTumbleDirectionAdherence);
            SampleCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Twitch:Throw", n)), N,
                        SD * c_fDegreesToRadians, true, l.m_afTwitchThrow);
            l.m_fTwitchSharpness = Real(Numbered("Leaf Motion:Tumble %d:Twitch:Sharpness", n));
            // The setting says how much is taken away, the block wants what remains: a dampening
            // of 0.3 becomes 0.7. A missing property reads as 0 and leaves the full motion, 1.
            l.m_fLeewardScalar = 1.0f - Real(Numbered("Leaf Motion:Occlusion %d:Leeward dampening", n));
        }
        SampleCurve(FindCurve("Frond Motion:Ripple:Distance"), N, SD, true, p.m_afFrondRippleDistance);
        p.m_fFrondRippleTile = Real("Frond Motion:Ripple:Tile");
        p.m_fFrondRippleLightingScalar = Real("Frond Motion:Ripple:Lighting scalar");
        rState.SetLegacyParams(p);
    }
    else if (nMode == c_nWindModeSdk)
    {
        constexpr int N = c_nSdkWindSamples;
        SSdkWindParams& p = rState.GetSdkParams();
        FillCommonWindParams(p.m_sCommon);
        // The switches are read before anything else because the Motion calls below use them as
        // factors.
        p.m_bSharedEnabled = Bool("SDK Shared Motion:Enabled");
        p.m_abBranchEnabled[0] = Bool("SDK Branch Motion:Level 1:Enabled");
        p.m_abBranchEnabled[1] = Bool("SDK Branch Motion:Level 2:Enabled");
        p.m_bRippleEnabled = Bool("SDK Ripple Motion:Enabled");
        // The independence values are relative to the tree's height. An empty box, or one whose top is
        // not above the ground, has no height to divide by: they are then passed on as they are.
        float fTop = 1.0f;
        if (m_pModel != nullptr)
        {
            const EyeBounds cBox = m_pModel->GetBoundingBox();
            // With an invalid box the bounds in the block stay as they were and fTop stays 1.
            if (cBox.IsValid())
            {
                for (int i = 0; i < 3; ++i)
                {
                    p.m_afTreeBoundsMin[i] = cBox.vMin[i];
                    p.m_afTreeBoundsMax[i] = cBox.vMax[i];
                }
                // Only a finite top above the ground becomes the divisor. With a top of 20 an
                // independence of 10 is handed over as 0.5; with a top of 0 it stays 10.
                if (cBox.vMax.z > FLT_EPSILON && std::isfinite(cBox.vMax.z))
                    fTop = cBox.vMax.z;
            }
        }
        p.m_fShimmer = Real("SDK Ripple Motion:Shimmer");
        // Tiny values count as off: 0.001 leaves shimmer disabled, 0.002 enables it.
        p.m_bShimmerEnabled = p.m_fShimmer > 0.001f;
        auto Motion = [&](const std::string& strPrefix, bool bOn, SSdkMotionWind& m)
        {
            // A motion that is off is still sampled, with factor 0, so that its five curves in the
            // block are cleared and not left from the last time it was on.
            const float fOn = bOn ? 1.0f : 0.0f;
            SampleCurve(FindCurve(strPrefix + "Bend"), N, fOn, true, m.m_afBend);
            SampleCurve(FindCurve(strPrefix + "Oscillation"), N, fOn, true, m.m_afOscillation);
            SampleCurve(FindCurve(strPrefix + "Speed"), N, fOn, true, m.m_afSpeed);
            SampleCurve(FindCurve(strPrefix + "Turbulence"), N, fOn, true, m.m_afTurbulence);
            // Flexibility is handed over at a tenth: a profile of 0.5 with Value 1 gives 0.05. The
            // ripple below follows the same scale.
            SampleCurve(FindCurve(strPrefix + "Flexibility"), N, fOn * 0.1f, true, m.m_afFlexibility);
        };
        Motion("SDK Shared Motion:", p.m_bSharedEnabled, p.m_sShared);
        // The shared motion reads no independence property; it gets a fixed 1, not divided by the
        // tree's height.
        p.m_sShared.m_fIndependence = 1.0f;
        p.m_fHeightStart = Real("SDK Shared Motion:Start height %");
        for (int n = 1; n <= 2; ++n)
        {
            const std::string strPrefix = Numbered("SDK Branch Motion:Level %d:", n);
            Motion(strPrefix, p.m_abBranchEnabled[n - 1], p.m_asBranches[n - 1]);
            // Independence and stretch limit are passed on even when the level is off; only its
            // curves are zeroed.
            p.m_asBranches[n - 1].m_fIndependence = Real(strPrefix + "Independence") / fTop;
            p.m_afStretchLimit[n - 1] = Real(strPrefix + "Stretch limit");
        }
        const float fRippleOn = p.m_bRippleEnabled ? 1.0f : 0.0f;
        // The ripple has planar and directional curves in place of bend and oscillation, so it
        // cannot go through Motion.
        SampleCurve(FindCurve("SDK Ripple Motion:Planar"), N, fRippleOn, true, p.m_sRipple.m_afPlanar);
        SampleCurve(FindCurve("SDK Ripple Motion:Directional"), N, fRippleOn, true,
                    p.m_sRipple.m_afDirectional);
        SampleCurve(FindCurve("SDK Ripple Motion:Speed"), N, fRippleOn, true, p.m_sRipple.m_afSpeed);
        SampleCurve(FindCurve("SDK Ripple Motion:Flexibility"), N, fRippleOn * 0.1f, true,
                    p.m_sRipple.m_afFlexibility);
        p.m_sRipple.m_fIndependence = Real("SDK Ripple Motion:Independence") / fTop;
        rState.SetSdkParams(p);
    }
    else if (nMode == c_nWindModeVfx)
    {
        constexpr int N = c_nVfxWindSamples;
        SVfxWindParams& p = rState.GetVfxParams();
        FillCommonWindParams(p.m_sCommon);
        p.m_fHeight = H;
        const float fFrequency = Real("VFX Branch Motion:Scalars:Frequency");
        const float fBend = Real("VFX Branch Motion:Scalars:Bend");
        const float fTurbulence = Real("VFX Branch Motion:Scalars:Turbulence");
        const float fFlexibility = Real("VFX Branch Motion:Scalars:Flexibility");
        const float fIndependence = Real("VFX Branch Motion:Scalars:Independence");
        const float fChaos = Real("VFX Branch Motion:Scalars:Chaos");
        // Group 0 is the shared motion, groups 1 to 4 the branch levels; the records filled with
        // the properties spare a lookup by name.
        for (int g = 0; g < 5; ++g)
        {
            const SVfxBranchRecord& r = m_asVfxBranches[g];
            SVfxBranchWind& b = p.m_asBranches[g];
            // This property disables the group, so the test is inverted compared with the games
            // switches, and a missing property leaves the group on.
            const float fOn = r.m_pDisable != nullptr && r.m_pDisable->GetBool() ? 0.0f : 1.0f;
            // The curves' own Value is ignored here; the family's scalars take its place. With a
            // frequency scalar of 0.5 a profile height of 1 becomes 1.5.
            SampleCurve(r.m_pFrequency, N, fOn * fFrequency * 3.0f, false, b.m_afFrequency);
            SampleCurve(r.m_pBend, N, fOn * fBend, false, b.m_afBend);
            SampleCurve(r.m_pTurbulence, N, fOn * fTurbulence, false, b.m_afTurbulence);
            // In the shared group this slot holds the twist curve, which therefore follows the
            // bend scalar and not the flexibility scalar.
            SampleCurve(r.m_pFlexibility, N, fOn * (g == 0 ? fBend : fFlexibility), false, b.m_afFlexibility);
            const float fFirst =
                r.m_pIndependence != nullptr ? static_cast<float>(r.m_pIndependence->GetReal()) : 0.0f;
            // In the shared group this slot holds a start value, so the independence scalar must
            // not touch it. A disabled group keeps this value and its chaos; only the four curves
            // go to zero.
            b.m_fIndependence = g == 0 ? fFirst : fFirst * fIndependence;
            b.m_fChaos = (r.m_pChaos != nullptr ? static_cast<float>(r.m_pChaos->GetReal()) : 0.0f) * fChaos;
        }
        const float fRotation = Real("VFX Leaf Motion:Scalars:Rotation");
        const float fLeafFrequency = Real("VFX Leaf Motion:Scalars:Frequency");
        const float fLeafIndependence = Real("VFX Leaf Motion:Scalars:Independence");
        for (int l = 0; l < 2; ++l)
        {
            const SVfxLeafGroupRecord& r = m_asVfxLeafGroups[l];
            SVfxLeafWind& w = p.m_asLeaves[l];
            // One rotation scalar drives bend, turbulence and flutter of both leaf groups, and one
            // frequency scalar both of their speeds. With a rotation of 0.5 a profile height of 1
            // becomes 0.75.
            SampleCurve(r.m_pBend, N, fRotation * 1.5f, false, w.m_afBend);
            SampleCurve(r.m_pTurbulenceFrequency, N, fLeafFrequency * 10.0f, false,
                        w.m_afTurbulenceFrequency);
            SampleCurve(r.m_pTurbulence, N, fRotation * 1.5f, false, w.m_afTurbulence);
            w.m_fTurbulenceIndependence = (r.m_pTurbulenceIndependence != nullptr
                                               ? static_cast<float>(r.m_pTurbulenceIndependence->GetReal())
                                               : 0.0f) *
                                          fLeafIndependence;
            SampleCurve(r.m_pFlutterFrequency, N, fLeafFrequency * 10.0f, false, w.m_afFlutterFrequency);
            SampleCurve(r.m_pFlutter, N, fRotation * 1.5f, false, w.m_afFlutter);
        }
        const SVfxFrondGroupRecord& r = m_asVfxFrondGroups[0];
        // The frond curves have no user scalars, only fixed factors.
        SampleCurve(r.m_pBend, N, 1.0f, false, p.m_sFrond.m_afBend);
        SampleCurve(r.m_pTurbulenceFrequency, N, 10.0f, false, p.m_sFrond.m_afTurbulenceFrequency);
        // Unlike the other curves of this family, this one is multiplied by its own Value.
        SampleCurve(r.m_pTurbulence, N, 1.0f, true, p.m_sFrond.m_afTurbulence);
        p.m_sFrond.m_fTurbulenceIndependence =
            r.m_pTurbulenceIndependence != nullptr
                ? static_cast<float>(r.m_pTurbulenceIndependence->GetReal())
                : 0.0f;
        p.m_sFrond.m_fRipple = r.m_pTurbulenceFlexibility != nullptr
                                   ? static_cast<float>(r.m_pTurbulenceFlexibility->GetReal())
                                   : 0.0f;
        rState.SetVfxParams(p);
    }
    else if (nMode == c_nWindModeLumberyard)
    {
        // A local block is filled and handed over here, where the other families edit the state's
        // own block in place.
        SLumberyardWindParams p;
        FillCommonWindParams(p.m_sCommon);
        p.m_fDetailFrequency = Real("Lumberyard:Detail frequency");
        p.m_fBranchAmplitude = Real("Lumberyard:Branch amplitude");
        p.m_fLeafAmplitude = Real("Lumberyard:Edges amplitude");
        p.m_fGlobalHeight = H;
        p.m_fBend = Real("Lumberyard:Bending");
        rState.SetLumberyardParams(p);
    }

    // No wind (and a mode no family answers): neither strength nor direction is handed over.
    if (nMode < 0 || nMode >= c_nWindModeOff)
        return;
    EyeMatrix4 cMatrix;
    cMatrix.SetIdentity();
    GetMatrix(cMatrix);
    // The first three matrix entries, which turn with the fan, are the wind direction. They are
    // brought to length 1, so a scaled fan does not change it: (2, 0, 0) becomes (1, 0, 0).
    float afDirection[3] = {cMatrix[0], cMatrix[1], cMatrix[2]};
    const float fLength = std::sqrt(afDirection[0] * afDirection[0] + afDirection[1] * afDirection[1] +
                                    afDirection[2] * afDirection[2]);
    // A zero vector stays zero instead of being divided by its length.
    for (float& f : afDirection)
        f = fLength > 0.0f ? f / fLength : 0.0f;
    rState.SetDirection(afDirection);
    // The Lumberyard family has a strength property of its own; all others share the one in the
    // settings.
    rState.SetStrength(GetMode() == eModeLumberyard ? Real("Lumberyard:Wind strength")
                                                    : Real("Settings:Strength"));
    // This has to come last: it evaluates the state from the parameters, direction and strength
    // set above.
    AdvanceWindState(rState, rState.m_fTime, true);
}

// Writes the switches through the properties, not into the wind state; UpdateLegacyOptions later
// turns them into option flags. Outside modes 1 to 5 nothing is touched.
void CFan::ApplyLegacyStyleSwitches()
{
    const int nMode = GetWindMode();
    if (nMode < 1 || nMode > 5)
        return;

    // The switches of the style: best, better, fast, fastest, palm.
    struct SStyleSwitches
    {
        // The styles 1, 2 and 3 each select one of three flags in UpdateLegacyOptions, and 0
        // selects none. The ripple and frond styles below work alike with two flags each.
        int m_nLevel1Style;
        bool m_bLevel1Curves;
        bool m_bLeaves;
        int m_nRippleStyle;
        bool m_bTumble;
        int m_nFrondStyle;
    };
    // One row per mode, so the order must follow the cases of GetWindMode. Style 8 is mode 5 and
    // takes the last row: level 1 style 3, leaves on but without ripple or tumble, and the
    // one-sided frond ripple.
    static const SStyleSwitches c_asStyles[5] = {
        {1, true, true, 1, true, 0},    {1, true, true, 1, false, 0},  {0, false, true, 1, false, 0},
        {0, false, false, 0, false, 0}, {3, false, true, 0, false, 1},
    };
    const SStyleSwitches& s = c_asStyles[nMode - 1];
    auto SetBool = [this](const std::string& strName, bool bValue)
    {
        if (EyeProperty* pProperty = Find(strName))
            pProperty->SetBool(bValue);
    };
    auto SetInt = [this](const std::string& strName, int nValue)
    {
        if (EyeProperty* pProperty = Find(strName))
            pProperty->SetInt(nValue);
    };
    SetBool("Global Motion:Enabled", true);
    SetInt("Branch Motion:Level 1:Style", s.m_nLevel1Style);
    // Only the first two rows reset the curves of level 1: whip off, turbulence on at 0.7. For the
    // other styles both keep what the user set.
    if (s.m_bLevel1Curves)
    {
        SetCheck(FindCurve("Branch Motion:Level 1:Whip"), false);
        CSplineProperty* pTurbulence = FindCurve("Branch Motion:Level 1:Turbulence");
        SetCheck(pTurbulence, true);
        if (pTurbulence != nullptr)
            pTurbulence->SetValue(0.7f);
    }
    // No style uses the second branch level, so choosing a style clears it.
    SetInt("Branch Motion:Level 2:Style", 0);
    SetBool("Leaf Motion:Enabled", s.m_bLeaves);
    for (int n = 1; n <= 2; ++n)
    {
        SetInt(Numbered("Leaf Motion:Ripple %d:Style", n), s.m_nRippleStyle);
        // Tumble and its twitch share one switch of the table, while occlusion is turned off by
        // every style.
        SetBool(Numbered("Leaf Motion:Tumble %d:Enabled", n), s.m_bTumble);
        SetBool(Numbered("Leaf Motion:Tumble %d:Twitch:Enabled", n), s.m_bTumble);
        SetBool(Numbered("Leaf Motion:Occlusion %d:Enabled", n), false);
    }
    SetInt("Frond Motion:Ripple:Style", s.m_nFrondStyle);
}

// The mode is set before the early return, so the other families get theirs here too. Only the
// flags are rewritten; the curves and numbers of the block are left to ApplyToWindState.
void CFan::UpdateLegacyOptions(SWindState& rState, bool bForce)
{
    const int nMode = GetWindMode();
    rState.SetMode(nMode);
    if (nMode < 1 || nMode > 5)
        return;

    auto Bool = [this](const std::string& strName)
    {
        EyeProperty* pProperty = Find(strName);
        return pProperty != nullptr && pProperty->GetBool();
    };
    auto Int = [this](const std::string& strName)
    {
        EyeProperty* pProperty = Find(strName);
        return pProperty != nullptr ? pProperty->GetInt() : 0;
    };
    auto Check = [this](const std::string& strName)
    {
        CSplineProperty* pCurve = FindCurve(strName);
        return pCurve != nullptr && pCurve->m_bEnabled;
    };
    // The pointer leads into the state's own block, so the flags must be copied before they are
    // overwritten; otherwise the comparison at the end would never see a change.
    bool* o = rState.GetLegacyParams().m_abOptions;
    bool abBefore[eWindOptionCount];
    std::copy(o, o + eWindOptionCount, abBefore);
    o[eWindOptionGlobalWind] = Bool("Global Motion:Enabled");
    o[eWindOptionGlobalPreserveShape] = Bool("Global Motion:Preserve shape");
    const bool L = Bool("Leaf Motion:Enabled");
    for (int n = 1; n <= 2; ++n)
    {
        // Each branch level owns six consecutive flags from its Simple constant on: three styles,
        // turbulence, whip and oscillation style. The offsets break if the enum is reordered.
        const int b = n == 1 ? eWindOptionBranch1Simple : eWindOptionBranch2Simple;
        const int nStyle = Int(Numbered("Branch Motion:Level %d:Style", n));
        // At most one of the three style flags is on; style 0 clears them all.
        o[b] = nStyle == 1;
        o[b + 1] = nStyle == 2;
        o[b + 2] = nStyle == 3;
        o[b + 3] = Check(Numbered("Branch Motion:Level %d:Turbulence", n));
        o[b + 4] = Check(Numbered("Branch Motion:Level %d:Whip", n));
        o[b + 5] = Int(Numbered("Branch Motion:Level %d:Oscillation style", n)) == 1;

        // Each leaf group owns five consecutive flags in the same manner. The leaf switch gates
        // all of them, so turning leaf motion off clears them without touching the single
        // settings.
        const int l = n == 1 ? eWindOptionLeafRippleVertexNormal1 : eWindOptionLeafRippleVertexNormal2;
        const int nRipple = Int(Numbered("Leaf Motion:Ripple %d:Style", n));
        o[l] = L && nRipple == 1;
        o[l + 1] = L && nRipple == 2;
        o[l + 2] = L && Bool(Numbered("Leaf Motion:Tumble %d:Enabled", n));
        o[l + 3] = L && Bool(Numbered("Leaf Motion:Tumble %d:Twitch:Enabled", n));
        o[l + 4] = L && Bool(Numbered("Leaf Motion:Occlusion %d:Enabled", n));
    }
    const int nFrond = Int("Frond Motion:Ripple:Style");
    o[eWindOptionFrondRippleOneSided] = nFrond == 1;
    o[eWindOptionFrondRippleTwoSided] = nFrond == 2;
    o[eWindOptionFrondRippleAdjustLighting] = Bool("Frond Motion:Ripple:Adjust lighting");
    // Rolling and visual-effects flags do not belong to the legacy modes; clearing them here
    // removes what may be left in the block.
    o[eWindOptionRolling] = false;
    o[eWindOptionVfx] = false;

    // Equal flags mean the shaders still fit, and the costly rebuild is skipped. Moving a curve or
    // a strength ends here; switching the leaf ripple style from 1 to 2 does not, as it changes
    // two flags.
    if (!bForce && std::equal(o, o + eWindOptionCount, abBefore))
        return;
    // The shaders carry the flags as defines: they and the batches drawn with them are rebuilt.
    if (m_pModel != nullptr)
    {
        m_pModel->m_bRenderModesDirty = true;
        m_pModel->m_bInvalidateRendering = true;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

bool CFan::ResetWindState(SWindState& rState)
{
    // The old mode has to be read before SetMode replaces it, since the answer to the caller
    // depends on it.
    const int nBefore = rState.m_nMode;
    rState.SetMode(GetWindMode());
    // Runs after SetMode because it picks the parameter block from the state's mode.
    ApplyToWindState(rState);
    return nBefore == c_nWindModeOff;
}
