/*
 * Places children along a parent either by sampling the frequency profile child by child or by
 * grouping them into steps with a count for each. UpdateChangeFlags keeps the dependent property
 * states in line with the style and step switches, and Generate reads the same switches to choose
 * its branch. Both branches append to the caller's list through one set of random streams, then
 * meet at the count warning and the pruning. The order of evaluations and draws is part of the
 * result, because a seed reproduces a layout only while that order stays the same.
 */
#include "model/graph/ClassicGeneration.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cfloat>

using GenerationMode::c_nMaxChildrenPerParent;
using GenerationMode::CapChildCount;
using GenerationMode::TruncateToCount;

CGenerationAlgorithm* CreateClassicAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgClassic(pGenerator);
}

CGenAlgClassic::CGenAlgClassic(CGenerator* pGenerator) : CGenerationAlgorithm(pGenerator) {}

CGenAlgClassic::~CGenAlgClassic() = default;

void CGenAlgClassic::CreateProperties()
{
    // The two helpers take a name and a label. The name, without "Classic", identifies the
    // property; the label, with it, is set separately. Either helper returns null if the property
    // could not be created.
    CGenerator* g = m_pGenerator;
    auto Plain = [g](const char* szName, const char* szLabel, int32_t eType)
    {
        EyeProperty* pProperty = g->CreateProperty(szName, eType, true);
        if (pProperty != nullptr)
            pProperty->SetLabel(szLabel);
        return pProperty;
    };
    auto Curve = [g](const char* szName, const char* szLabel)
    {
        CSplineProperty* pProperty = AddSplineProperty(g, szName);
        if (pProperty != nullptr)
            pProperty->SetLabel(szLabel);
        return pProperty;
    };

    // The order of the choices has to agree with the eStyle values, since the code compares the
    // stored integer with them. The same holds for Alignment and its eAlign values.
    m_pStyleProperty = Plain("Generation:Style", "Generation:Classic:Style", EyeProperty::eInteger);
    if (m_pStyleProperty != nullptr)
        m_pStyleProperty->SetChoices({"Absolute", "Relative"});
    m_pFrequencyProperty = Curve("Generation:Frequency", "Generation:Classic:Frequency");
    m_pBalancedProperty = Plain("Generation:Orientation:Balanced", "Generation:Classic:Orientation:Balanced",
                                EyeProperty::eBoolean);
    m_pAlignmentProperty = Plain("Generation:Orientation:Alignment",
                                 "Generation:Classic:Orientation:Alignment", EyeProperty::eInteger);
    if (m_pAlignmentProperty != nullptr)
        m_pAlignmentProperty->SetChoices({"None", "Align", "Centered align"});
    m_pOffsetProperty = Curve("Generation:Orientation:Offset", "Generation:Classic:Orientation:Offset");
    m_pSweepProperty = Curve("Generation:Orientation:Sweep", "Generation:Classic:Orientation:Sweep");
    m_pRollProperty = Curve("Generation:Orientation:Roll", "Generation:Classic:Orientation:Roll");
    m_pStepsEnabledProperty =
        Plain("Generation:Steps:Enabled", "Generation:Classic:Steps:Enabled", EyeProperty::eBoolean);
    m_pStepsNumberProperty = Curve("Generation:Steps:Number", "Generation:Classic:Steps:Number");
    m_pStepsSpreadProperty = Curve("Generation:Steps:Spread", "Generation:Classic:Steps:Spread");
    m_pStepsRollProperty = Curve("Generation:Steps:Roll", "Generation:Classic:Steps:Roll");
    m_pPerStepFrequencyProperty = Plain("Generation:Steps:Per step frequency",
                                        "Generation:Classic:Steps:Per step frequency", EyeProperty::eBoolean);
}

void CGenAlgClassic::SetDefaults()
{
    SCurveDefaults d;

    if (m_pStepsEnabledProperty != nullptr)
        m_pStepsEnabledProperty->SetBool(false);

    // Starting again from a fresh record keeps the options of one curve from leaking into the
    // next.
    d = SCurveDefaults();
    d.m_fValue = 5.0f;
    d.m_nParentCurves = d.m_nProfile = d.m_nVariance = d.m_nDistribution = 1;
    // Integer is off here although counts are whole in the absolute style; UpdateChangeFlags sets
    // m_bIntegerValued according to the style.
    d.m_nClampProfile = d.m_nClampProduct = d.m_nInteger = 0;
    d.m_bRange = true;
    d.m_fRangeMin = 0.0f;
    d.m_fRangeMax = FLT_MAX;
    d.m_nProfilePreset = 1;
    ApplyCurveDefaults(m_pStepsNumberProperty, d);

    d = SCurveDefaults();
    d.m_nClampProfile = d.m_nParentCurves = d.m_nProfile = d.m_nVariance = 1;
    d.m_nClampProduct = d.m_nDistribution = d.m_nInteger = 0;
    d.m_bRange = true;
    d.m_fRangeMin = 0.0f;
    d.m_fRangeMax = FLT_MAX;
    d.m_nProfilePreset = 1;
    ApplyCurveDefaults(m_pStepsSpreadProperty, d);

    // No range is given for this roll, unlike Number and Spread, whose lower limit is 0.
    d = SCurveDefaults();
    d.m_nClampProfile = d.m_nParentCurves = d.m_nProfile = d.m_nVariance = 1;
    d.m_nClampProduct = d.m_nDistribution = d.m_nInteger = 0;
    d.m_nProfilePreset = 1;
    ApplyCurveDefaults(m_pStepsRollProperty, d);

    d = SCurveDefaults();
    d.m_fValue = 1.0f;
    d.m_nClampProfile = d.m_nParentCurves = d.m_nProfile = d.m_nVariance = d.m_nDistribution = 1;
    d.m_nClampProduct = d.m_nInteger = 0;
    d.m_bRange = true;
    d.m_fRangeMin = 0.0f;
    d.m_fRangeMax = FLT_MAX;
    d.m_nProfilePreset = 1;
    ApplyCurveDefaults(m_pFrequencyProperty, d);

    if (m_pStyleProperty != nullptr)
        m_pStyleProperty->SetInt(eStyleAbsolute);
    if (m_pBalancedProperty != nullptr)
        m_pBalancedProperty->SetBool(true);

    d = SCurveDefaults();
    d.m_nParentCurves = d.m_nProfile = d.m_nVariance = 1;
    d.m_nClampProfile = d.m_nClampProduct = d.m_nDistribution = d.m_nInteger = 0;
    d.m_nProfilePreset = 1;
    ApplyCurveDefaults(m_pOffsetProperty, d);

    // The record is reused on purpose: Roll differs from Offset in its profile preset alone.
    d.m_nProfilePreset = 2;
    ApplyCurveDefaults(m_pRollProperty, d);

    // Sweep starts at 1, a full turn, and has to put back the preset that Roll changed.
    d.m_fValue = 1.0f;
    d.m_nProfilePreset = 1;
    ApplyCurveDefaults(m_pSweepProperty, d);

    if (m_pPerStepFrequencyProperty != nullptr)
        m_pPerStepFrequencyProperty->SetBool(false);
    if (m_pAlignmentProperty != nullptr)
        m_pAlignmentProperty->SetInt(eAlignNone);
}

void CGenAlgClassic::UpdateChangeFlags()
{
    // Cleared first, because the block below only ever raises flags.
    m_bReplaceNodes = false;
    m_bRegenerate = false;
    m_bRebuildPropertyBar = false;

    if (GenerationMode::AnyModified({m_pStyleProperty, m_pFrequencyProperty, m_pBalancedProperty,
                                     m_pAlignmentProperty, m_pOffsetProperty, m_pSweepProperty,
                                     m_pRollProperty, m_pStepsEnabledProperty, m_pStepsNumberProperty,
                                     m_pStepsSpreadProperty, m_pStepsRollProperty,
                                     m_pPerStepFrequencyProperty}))
    {
        m_bRegenerate = true;
        // The absolute style truncates its counts to whole children or steps. The relative style
        // multiplies them by the length first, so fractions matter there and stay allowed.
        const bool bInteger = m_pStyleProperty != nullptr && m_pStyleProperty->GetInt() == eStyleAbsolute;
        if (m_pFrequencyProperty != nullptr)
            m_pFrequencyProperty->m_bIntegerValued = bInteger;
        if (m_pStepsNumberProperty != nullptr)
            m_pStepsNumberProperty->m_bIntegerValued = bInteger;
        // Other edits change values only; switching steps on or off also changes which properties
        // can be edited, so the bar is rebuilt.
        if (m_pStepsEnabledProperty != nullptr && m_pStepsEnabledProperty->m_bModified)
            m_bRebuildPropertyBar = true;
    }

    // This part runs on each call, even when nothing was modified, so the editable states also
    // follow values that were set in some other way.
    const bool bSteps = m_pStepsEnabledProperty != nullptr && m_pStepsEnabledProperty->GetBool();
    const bool bPerStep = m_pPerStepFrequencyProperty != nullptr && m_pPerStepFrequencyProperty->GetBool();
    // The casts give the braced list one element type, which the range-based for needs in order to
    // deduce it.
    for (EyeProperty* pProperty :
         {static_cast<EyeProperty*>(m_pStepsNumberProperty),
          static_cast<EyeProperty*>(m_pStepsSpreadProperty), static_cast<EyeProperty*>(m_pStepsRollProperty),
          m_pPerStepFrequencyProperty})
    {
        if (pProperty != nullptr)
            pProperty->SetEditable(bSteps);
    }
    // With per-step frequency, Generate evaluates the Frequency profile as a plain curve at each
    // step. Otherwise the profile is used as a distribution, from which positions or step weights
    // are taken.
    if (m_pFrequencyProperty != nullptr)
        m_pFrequencyProperty->m_bProfileIsDistribution = !(bSteps && bPerStep);
}

bool CGenAlgClassic::HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive)
{
    // The generator's boundaries and shared offsets are not listed, because this mode uses them.
    return (!bActive || bHideAll) &&
           GenerationMode::IsOneOf(pProperty, {m_pStyleProperty, m_pFrequencyProperty, m_pBalancedProperty,
                                               m_pAlignmentProperty, m_pOffsetProperty, m_pSweepProperty,
                                               m_pRollProperty, m_pStepsEnabledProperty,
                                               m_pStepsNumberProperty, m_pStepsSpreadProperty,
                                               m_pStepsRollProperty, m_pPerStepFrequencyProperty});
}

void CGenAlgClassic::SetClassicCount(uint32_t uiCount)
{
    // Tested before anything changes, so a call either applies completely or leaves all properties
    // as they were.
    if (m_pFrequencyProperty == nullptr || m_pStyleProperty == nullptr || m_pStepsEnabledProperty == nullptr)
        return;
    // Discards all earlier settings of the mode. It has to come before the count is set, as it
    // would otherwise put Frequency back to 1.
    SetDefaults();
    m_pFrequencyProperty->SetValue(static_cast<float>(uiCount));
    m_pStyleProperty->SetInt(eStyleAbsolute);
    m_pStepsEnabledProperty->SetBool(false);
}

void CGenAlgClassic::ResetAlign()
{
    if (m_pAlignmentProperty != nullptr)
        m_pAlignmentProperty->SetInt(eAlignNone);
}

// Picks the curve that governs how many children appear. With per-step frequency that is the
// number of steps, as each step brings its own children; otherwise it is Frequency. The result may
// be null.
CSplineProperty* CGenAlgClassic::GetDensityProperty() const
{
    const bool bSteps = m_pStepsEnabledProperty != nullptr && m_pStepsEnabledProperty->GetBool();
    const bool bPerStep = m_pPerStepFrequencyProperty != nullptr && m_pPerStepFrequencyProperty->GetBool();
    return (bSteps && bPerStep) ? m_pStepsNumberProperty : m_pFrequencyProperty;
}

void CGenAlgClassic::StepDensity(bool bIncrease)
{
    CSplineProperty* pProperty = GetDensityProperty();
    if (pProperty == nullptr || m_pStyleProperty == nullptr)
        return;
    const float fValue = pProperty->m_fValue;
    float fNew;
    // The relative style scales by a tenth, so going up and then down does not return exactly: 10
    // becomes 11, then 9.9. The absolute style rounds to the nearest whole number and moves by
    // one, so 4.6 becomes 6 or 4, and it stops at 0. The 64-bit step avoids overflow at the
    // largest int.
    if (m_pStyleProperty->GetInt() == eStyleRelative)
        fNew = fValue * (bIncrease ? 1.1f : 0.9f);
    else if (bIncrease)
        fNew = static_cast<float>(static_cast<long long>(EyeTruncToInt(fValue + 0.5f)) + 1);
    else
        fNew = static_cast<float>(std::max(0LL, static_cast<long long>(EyeTruncToInt(fValue + 0.5f)) - 1));
    StepValue(pProperty, fNew);
}

void CGenAlgClassic::DecreaseDensity()
{
    StepDensity(false);
}

EyeProperty* CGenAlgClassic::GetCountProperty()
{
    // Stays Frequency even when the density steps act on the number of steps.
    return m_pFrequencyProperty;
}

void CGenAlgClassic::IncreaseDensity()
{
    StepDensity(true);
}

bool CGenAlgClassic::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                              float* pFirst, float* pLast)
{
    const float L = GetUsableLength(fLength);
    if (!(L > 0.0f) || pParent == nullptr)
        return true;
    if (m_pFrequencyProperty == nullptr || m_pStepsNumberProperty == nullptr)
        return true;

    SStreams streams = StartStreams(nSeed);
    const size_t nStart = vList.size();

    const bool bSteps = ReadPropertyBool(m_pStepsEnabledProperty);
    const bool bPerStep = ReadPropertyBool(m_pPerStepFrequencyProperty);
    const bool bRelative = ReadPropertyInt(m_pStyleProperty) == eStyleRelative;

    const float B = EvaluateForParent(m_pFrequencyProperty, pParent, streams.m_nPlacement);
    // A signed correction from the parent's edits, added to the count that the curve gives.
    const int e = pParent->GetCommonEditInt(CNode::eEditNumChildren);
    // Counts come from curves a file may hold as anything: converted safely, summed in 64 bits and
    // kept at the per-parent limit.
    bool bCapped = false;
    // In the relative style a usable length of 100 and a frequency of 8 give 100 * 8 * 0.025 = 20
    // children; an edit of -3 leaves 17.
    const int n =
        CapChildCount(static_cast<long long>(e) + EyeTruncToInt(bRelative ? L * B * 0.025f : B), bCapped);

    const auto [fFirst, fLast] = EvaluateBoundaries(pParent, streams, pFirst, pLast);

    // These starting values describe a parent without a fork, for which neither the count scaling
    // nor the doubling of steps below applies.
    int k = 1;
    float f = 1.0f;
    pParent->GetForkInfo(k, f);

    const int nAlignment = ReadPropertyInt(m_pAlignmentProperty);

    if (!bSteps && n >= 1)
    {
        // Frequency placement.
        const bool bBalanced = ReadPropertyBool(m_pBalancedProperty);
        const float O = EvaluateForParent(m_pOffsetProperty, pParent, streams.m_nPlacement);
        const float R0 = EvaluateForParent(m_pRollProperty, pParent, streams.m_nPlacement);
        const float W = EvaluateForParent(m_pSweepProperty, pParent, streams.m_nPlacement);
        // One alignment angle, taken at the parent's start, serves all children here. The step
        // branch computes one at the middle of each step.
        const float A = nAlignment != eAlignNone ? ComputeAlignAngle(0.0f, pParent) : 0.0f;

        // The part of the parent beyond the fork exists once per prong, so the count grows with
        // it. With k = 2, f = 0.6 and n = 10 the factor is 1.4, and 14.5 truncates to 14.
        int nCount = n;
        if (k > 1)
            nCount = CapChildCount(
                TruncateToCount((static_cast<float>(k - 1) * (1.0f - f) + 1.0f) * static_cast<float>(n) +
                                0.5f),
                bCapped);

        // Lives outside the loop, so a child whose sampling fails takes the position of the one
        // before it, or 0 if it is the first.
        float u = 0.0f;
        for (int i = 0; i < nCount; ++i)
        {
            float afSample[2];
            if (m_pFrequencyProperty->RandomProfileSample(streams.m_nPlacement, afSample))
                u = afSample[0];
            // Drawn even when Balanced is on and the value goes unused, so that switching Balanced
            // does not shift the later draws.
            const float r1 = NextRandom(streams.m_nPlacement);
            const float r2 = NextRandom(streams.m_nPlacement);
            // Divides by n, not nCount, so the spacing stays 1/n when a fork adds children; the
            // extra ones simply run on past a full turn.
            const float X = bBalanced ? static_cast<float>(i) / static_cast<float>(n) : r1;
            // The offset scatters by up to half of O to either side, and the sweep scales the sum.
            // With i = 1, n = 4, O = 0.2, r2 = 0.75 and W = 0.5 the angle is (0.05 + 0.25) * 0.5 =
            // 0.15.
            const float fAngle = ((2.0f * r2 - 1.0f) * O / 2.0f + X) * W;
            SPlacement placement = MakePlacement(u, fFirst, fLast, fAngle);
            FillSizeAndSink(placement, pParent, streams);
            vList.push_back(placement);
        }
        // Centring works around 0 and therefore precedes the shift by alignment and roll, which
        // then moves the centred group as a whole.
        if (nAlignment == eAlignCentered)
            RecentreAngles(vList, nStart, vList.size(), 0.0f);
        for (size_t i = nStart; i < vList.size(); ++i)
            vList[i].m_fAnglePercent += A + R0;
    }
    else
    {
        // Step placements: values shared by both kinds.
        const float U = EvaluateForParent(m_pStepsNumberProperty, pParent, streams.m_nPlacement);
        const float fSigma = EvaluateForParent(m_pStepsSpreadProperty, pParent, streams.m_nPlacement);
        const int E = CapChildCount(EyeTruncToInt(bRelative ? L * U * 0.025f : U), bCapped);
        if (E > 0)
        {
            // Holds the edges of the steps: step i reaches from entry i to entry i + 1, so E steps
            // need E + 1 entries.
            std::vector<float> S;
            m_pStepsNumberProperty->GetProfileDistribution(static_cast<unsigned int>(E), S);
            const bool bBalanced = ReadPropertyBool(m_pBalancedProperty);
            // Uses the step stream, not the placement stream, so this evaluation does not move the
            // numbers drawn for the children.
            const float R = EvaluateForParent(m_pStepsRollProperty, pParent, streams.m_nStep);

            // The child counts of the steps before the doubling; empty: nothing is placed.
            std::vector<float> vWeights;
            int T = 0;
            bool bPlace = true;
            if (bPerStep)
            {
                // No weights are needed here, because each step's count comes straight from the
                // Frequency curve.
                bPlace = S.size() >= static_cast<size_t>(E) + 1;
            }
            else
            {
                // The relative style rounds the children per step and multiplies by the steps: B =
                // 10, U = 4 and E = 5 give 3 * 5 = 15, plus the edit. U cannot be zero here, as E
                // is positive only if U is. In the absolute style n already contains the edit.
                T = bRelative
                        ? CapChildCount(static_cast<long long>(EyeTruncToInt(B / U + 0.5f)) * E + e, bCapped)
                        : n;
                // Nothing to place is a normal outcome: the method still goes on to pruning and
                // returns false, unlike the invalid distribution below, which returns true.
                if (T <= 0)
                {
                    bPlace = false;
                }
                else
                {
                    std::vector<float> D;
                    m_pFrequencyProperty->GetProfileDistribution(static_cast<unsigned int>(E), D);
                    if (D.size() > static_cast<size_t>(E) + 1)
                        D.resize(static_cast<size_t>(E) + 1);
                    // The size test comes first because the loop indexes up to entry E; its
                    // condition stops at the first failure.
                    bool bValid =
                        D.size() >= static_cast<size_t>(E) + 1 && S.size() >= static_cast<size_t>(E) + 1;
                    // Two equal positions would give an infinite weight.
                    for (int i = 0; bValid && i < E; ++i)
                        bValid = D[static_cast<size_t>(i) + 1] > D[static_cast<size_t>(i)];
                    if (!bValid)
                    {
                        EyePrintf(
                            g_pSysApp,
                            "<error>[INTERNAL ERROR - %s] Distribution of steps invalid, no children created "
                            "[steps %d [%d], distribution %d].\n",
                            m_pGenerator->GetName().c_str(), E, static_cast<int>(S.size()),
                            static_cast<int>(D.size()));
                        // This early return bypasses the report at the end of the method, so the
                        // warning has to be issued here.
                        if (bCapped)
                            ReportCountCap();
                        return true;
                    }
                    // The closer two edges lie, the denser the distribution and the larger the
                    // weight. Edges 0, 0.2, 0.6 and 1 give weights 5, 2.5 and 2.5, so 20 children
                    // split into 10, 5 and 5.
                    for (int i = 0; i < E; ++i)
                        vWeights.push_back(1.0f /
                                           (D[static_cast<size_t>(i) + 1] - D[static_cast<size_t>(i)]));
                }
            }

            if (bPlace)
            {
                // The total turns weights into shares of T. It stays 0 with per-step frequency,
                // where it is not used.
                float H = 0.0f;
                for (float w : vWeights)
                    H += w;
                // Carries each rounding error into the next step, so the errors do not pile up.
                // Ten children over three equal steps: 3.33 gives 3, then 3.33 + 0.33 gives 4, and
                // the last step takes the remaining 3.
                float fCarry = 0.0f;
                long long nAssigned = 0;
                for (int i = 0; i < E; ++i)
                {
                    const float fS0 = S[static_cast<size_t>(i)];
                    const float fS1 = S[static_cast<size_t>(i) + 1];
                    const float m = (fS0 + fS1) * 0.5f;
                    // Maps the middle of the step from the boundary range to the whole parent, the
                    // scale on which the fork position is compared.
                    const float fAbsoluteMiddle = fFirst + (fLast - fFirst) * m;
                    const bool bDoubled = k > 1 && f < fAbsoluteMiddle;

                    long long c = 0;
                    if (bPerStep)
                    {
                        // The edit is added after the doubling, so it counts once per step. A
                        // profile value of 0.5 with B = 6 gives 3, doubled 6, and an edit of 1
                        // makes 7.
                        c = EyeTruncToInt(m_pFrequencyProperty->EvaluateProfileCurve(fS0) * B);
                        if (bDoubled)
                            c *= 2;
                        c += e;
                    }
                    else
                    {
                        if (i == E - 1)
                        {
                            c = T - nAssigned;
                        }
                        else
                        {
                            const float fShare =
                                vWeights[static_cast<size_t>(i)] / H * static_cast<float>(T) + fCarry;
                            c = EyeTruncToInt(fShare + 0.5f);
                            fCarry = fShare - static_cast<float>(c);
                        }
                        if (bDoubled)
                            c *= 2;
                        if (c > 0)
                            nAssigned += c;
                    }

                    // Evaluated before empty steps are skipped, so a step without children uses up
                    // the same random numbers and the steps after it keep their values.
                    const float R0 = EvaluateForParent(m_pRollProperty, pParent, streams.m_nPlacement);
                    const float O = EvaluateForParent(m_pOffsetProperty, pParent, streams.m_nPlacement);
                    const float W = EvaluateForParent(m_pSweepProperty, pParent, streams.m_nPlacement);
                    // Runs from 0 at the first step to 1 at the last: 0, 0.25, 0.5, 0.75 and 1 for
                    // five steps. A single step takes 1, which avoids dividing zero by zero.
                    const float t = E == 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(E - 1);
                    const float ps = m_pStepsRollProperty->EvaluateProfileCurve(t);

                    if (c <= 0)
                        continue;
                    // Doubled steps and per-step counts add up past the limit of one parent.
                    const long long nRemaining =
                        c_nMaxChildrenPerParent - static_cast<long long>(vList.size() - nStart);
                    // Steps are filled in order, so when the limit is reached it is the later ones
                    // that lose children.
                    if (c > nRemaining)
                    {
                        c = nRemaining;
                        bCapped = true;
                        if (c <= 0)
                            continue;
                    }
                    // Marks where this step's children begin, so that centring and the shifts
                    // below leave earlier steps alone.
                    const size_t nStepStart = vList.size();
                    const float A =
                        nAlignment != eAlignNone ? ComputeAlignAngle(fAbsoluteMiddle, pParent) : 0.0f;
                    // The step roll adds up from step to step: with R = 0.1 and a profile value of
                    // 1, step 3 is turned by 0.3. The shared roll and its own profile come on top.
                    const float fBase =
                        R0 + ps * R * static_cast<float>(i) + m_pRollProperty->EvaluateProfileCurve(t);
                    const float O_i = O * m_pOffsetProperty->EvaluateProfileCurve(t);
                    const float W_i = W * m_pSweepProperty->EvaluateProfileCurve(t);
                    // Looked up at the step's lower edge, whereas the angle profiles above use the
                    // step's index scaled to 0 through 1.
                    const float fSpreadProfile = m_pStepsSpreadProperty->EvaluateProfileCurve(fS0);
                    for (long long j = 0; j < c; ++j)
                    {
                        const float h = (fS1 - fS0) / 2.0f * fSigma;
                        const float r1 = NextRandom(streams.m_nPlacement);
                        const float u = m + (2.0f * r1 - 1.0f) * h * fSpreadProfile * fSigma;
                        // Drawn even when Balanced makes it unused, for the same reason as in the
                        // frequency branch.
                        const float r2 = NextRandom(streams.m_nPlacement);
                        const float r3 = NextRandom(streams.m_nPlacement);
                        // Divides by the count after doubling and capping, so the children of a
                        // step share one turn evenly before the sweep is applied.
                        const float X = bBalanced ? static_cast<float>(j) / static_cast<float>(c) : r2;
                        const float fAngle = ((2.0f * r3 - 1.0f) * O_i / 2.0f + X) * W_i;
                        SPlacement placement = MakePlacement(u, fFirst, fLast, fAngle);
                        FillSizeAndSink(placement, pParent, streams);
                        vList.push_back(placement);
                    }
                    // Centred for each step by itself, before that step's own alignment and roll
                    // are added.
                    if (nAlignment == eAlignCentered)
                        RecentreAngles(vList, nStepStart, vList.size(), 0.0f);
                    for (size_t r = nStepStart; r < vList.size(); ++r)
                    {
                        // For a balanced step of 6 with sweep 1 that begins at an even list index,
                        // the shift of 1/6 moves child 2 from 2/6 to 1/6, beside child 1, and
                        // child 4 to 3/6, beside child 3.
                        vList[r].m_fAnglePercent += fBase + A;
                        // The children of a doubled step pair up on the two prongs.
                        if (bDoubled && r % 2 == 0)
                            vList[r].m_fAnglePercent -= 1.0f / static_cast<float>(c);
                    }
                }
            }
        }
    }

    // Several places above may set the flag; testing it once here yields a single report for the
    // parent.
    if (bCapped)
        ReportCountCap();
    ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}

// The exchange returns the old value and sets the flag in one atomic step, so even if several
// threads reach the limit together, one of them prints the warning.
void CGenAlgClassic::ReportCountCap() const
{
    // Once per compute: every parent of the generator would otherwise repeat it.
    if (m_pGenerator->m_bCountCapReported.exchange(true))
        return;
    EyePrintf(
        g_pSysApp,
        "<warning>'%s' asks for more than %d children or steps on one parent; the count is reduced to %d.\n",
        m_pGenerator->GetName().c_str(), c_nMaxChildrenPerParent, c_nMaxChildrenPerParent);
}
