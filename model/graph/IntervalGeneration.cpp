/*
 * Walks a parent from its upper boundary to its lower one and appends a ring of child placements
 * at each stop. The factory is registered at static initialisation; later CreateProperties fills
 * the property pointers, which must come before SetDefaults gives them values, and the change and
 * hiding queries work over the same nine pointers. Generate reads those properties on each call
 * and writes no member itself. The seed starts its random streams, and the order in which the
 * streams are used is part of the result. What it adds is the tail of the caller's list, which
 * pruning then goes over.
 */
#include "model/graph/IntervalGeneration.h"
#include "eye/EyeProperty.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>

using namespace GenerationMode;

namespace
{
// The variable exists for its initialiser: the call runs before main and ties the mode number to
// the factory, so no other code has to name this class.
[[maybe_unused]] const bool s_bRegistered = RegisterAlgorithm(eModeInterval, &CreateIntervalAlgorithm);
} // namespace

CGenerationAlgorithm* CreateIntervalAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgInterval(pGenerator);
}

CGenAlgInterval::CGenAlgInterval(CGenerator* pGenerator) : CGenerationAlgorithm(pGenerator) {}

CGenAlgInterval::~CGenAlgInterval() = default;

void CGenAlgInterval::CreateProperties()
{
    CGenerator* g = m_pGenerator;
    m_pFrequencyProperty = AddSplineProperty(g, "Generation:Interval:Frequency");
    m_pCountProperty = AddSplineProperty(g, "Generation:Interval:Count");
    m_pSweepProperty = AddSplineProperty(g, "Generation:Interval:Sweep");
    m_pSpreadProperty = AddSplineProperty(g, "Generation:Interval:Spread");
    m_pSpiralProperty = AddSplineProperty(g, "Generation:Interval:Spiral");
    m_pLimitProperty = AddSplineProperty(g, "Generation:Interval:Limit");
    m_pAlignStyleProperty = g->CreateProperty("Generation:Interval:Align style", EyeProperty::eInteger, true);
    // The position of each name is the stored choice, so the order has to agree with eAlignGroup,
    // which SetDefaults writes and Generate compares against.
    if (m_pAlignStyleProperty != nullptr)
        m_pAlignStyleProperty->SetChoices({"Individual", "Group"});
    m_pAlignProperty = g->CreateProperty("Generation:Interval:Align", EyeProperty::eBoolean, true);
    m_pBalanceProperty = g->CreateProperty("Generation:Interval:Balance", EyeProperty::eBoolean, true);
}

void CGenAlgInterval::SetDefaults()
{
    ApplyCurveDefaults(
        m_pCountProperty,
        MakeCurveDefaults(3.0f, eParentCurves | eProfile | eInteger | eVariance | ePerParentLevels,
                          eClampProfile | eClampProduct | eDistribution, c_nPresetMax, true, 0.0f, FLT_MAX));
    ApplyCurveDefaults(m_pSweepProperty,
                       MakeCurveDefaults(1.0f, eParentCurves | eProfile | eVariance | ePerParentLevels,
                                         eClampProfile | eClampProduct | eDistribution, c_nPresetMax, true,
                                         0.0f, 1.0f));
    if (m_pAlignStyleProperty != nullptr)
        m_pAlignStyleProperty->SetInt(eAlignGroup);
    if (m_pAlignProperty != nullptr)
        m_pAlignProperty->SetBool(true);
    if (m_pBalanceProperty != nullptr)
        m_pBalanceProperty->SetBool(false);
    ApplyCurveDefaults(m_pSpiralProperty,
                       MakeCurveDefaults(0.0f, eParentCurves | eVariance | ePerParentLevels,
                                         eProfile | eClampProfile | eClampProduct | eDistribution | eInteger,
                                         c_nPresetMin));
    const uint32_t uOn = eParentCurves | eProfile | eVariance | ePerParentLevels;
    const uint32_t uOff = eClampProfile | eClampProduct | eDistribution | eInteger;
    ApplyCurveDefaults(m_pFrequencyProperty,
                       MakeCurveDefaults(2.0f, uOn, uOff, c_nPresetMax, true, 0.0f, FLT_MAX));
    ApplyCurveDefaults(m_pSpreadProperty, MakeCurveDefaults(0.0f, uOn, uOff, c_nPresetMax, true, 0.0f, 1.0f));
    ApplyCurveDefaults(m_pLimitProperty,
                       MakeCurveDefaults(1000.0f, eParentCurves | eInteger | eVariance | ePerParentLevels,
                                         eProfile | eClampProfile | eClampProduct | eDistribution,
                                         c_nPresetMax));
}

// Any edit here can move, add or drop children, so it asks for a new generation, but the node kind
// and the set of visible rows stay as they are. A property added to this mode belongs in this list
// and in the one of HidesProperty.
void CGenAlgInterval::UpdateChangeFlags()
{
    m_bReplaceNodes = false;
    m_bRebuildPropertyBar = false;
    m_bRegenerate = AnyModified({m_pFrequencyProperty, m_pCountProperty, m_pSweepProperty, m_pSpreadProperty,
                                 m_pSpiralProperty, m_pLimitProperty, m_pAlignStyleProperty, m_pAlignProperty,
                                 m_pBalanceProperty});
}

bool CGenAlgInterval::HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive)
{
    return (!bActive || bHideAll) &&
           IsOneOf(pProperty, {m_pFrequencyProperty, m_pCountProperty, m_pSweepProperty, m_pSpreadProperty,
                               m_pSpiralProperty, m_pLimitProperty, m_pAlignStyleProperty, m_pAlignProperty,
                               m_pBalanceProperty});
}

// The two density steps are not exact inverses: a frequency of 2 goes down to 1.8, and a step up
// from there asks for 1.98.
void CGenAlgInterval::DecreaseDensity()
{
    if (m_pFrequencyProperty != nullptr)
        StepValue(m_pFrequencyProperty, m_pFrequencyProperty->m_fValue * 0.9f);
}

void CGenAlgInterval::IncreaseDensity()
{
    if (m_pFrequencyProperty != nullptr)
        StepValue(m_pFrequencyProperty, m_pFrequencyProperty->m_fValue * 1.1f);
}

EyeProperty* CGenAlgInterval::GetSpreadProperty()
{
    return m_pSpreadProperty;
}

// Returns true when it stops early with nothing to place and false once the walk, the edited
// children and the pruning have run. The evaluations share the random streams, so moving one of
// them can change the outcome for the same seed.
bool CGenAlgInterval::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                               float* pFirst, float* pLast)
{
    const float L = GetUsableLength(fLength);
    // Written as a negated comparison so that a NaN length is turned away together with zero and
    // negative ones.
    if (!(L > 0.0f) || pParent == nullptr || m_pFrequencyProperty == nullptr)
        return true;

    SStreams streams = StartStreams(nSeed);
    const size_t nStart = vList.size();

    const auto [fFirst, fLast] = EvaluateBoundaries(pParent, streams, pFirst, pLast);

    // The interval between groups as a fraction of the parent: Frequency groups per ten units.
    const float F = EvaluateForParent(m_pFrequencyProperty, pParent, streams.m_nPlacement);
    // With a frequency of 2 and a usable length of 20 the interval is (10 / 2) / 20 = 0.25 of the
    // parent. A frequency of zero gives 0 and a negative one a negative interval; both end the
    // call at the next test.
    const float q = F != 0.0f ? (10.0f / F) / L : 0.0f;
    if (!(q > 0.0f))
        return true;

    // Spread is relative to the interval: at 0.25 and a spread of 1, a child strays up to 0.125 to
    // either side of its group.
    const float g = EvaluateForParent(m_pSpreadProperty, pParent, streams.m_nPlacement) * q;

    // The relative position divides by the distance between the boundaries, so equal boundaries
    // must leave before that.
    if (fFirst == fLast)
        return true;

    const bool bAlign = ReadPropertyBool(m_pAlignProperty);
    const bool bGroup = ReadPropertyInt(m_pAlignStyleProperty) == eAlignGroup;
    // Angles are fractions of a full turn, so 0.25 is a quarter turn. Group alignment takes one
    // angle at the parent's start for all groups; individual alignment computes it again at each
    // group's position inside the loop.
    const float G = (bAlign && bGroup) ? ComputeAlignAngle(0.0f, pParent) - 0.25f : 0.0f;
    const bool bBalance = ReadPropertyBool(m_pBalanceProperty);
    // Rounds to the nearest whole number. The limit counts steps of the walk, including those that
    // place nothing, and so also ends a walk whose interval profile is zero and which would
    // otherwise stay in one spot.
    const int nLimit = m_pLimitProperty != nullptr ? EyeTruncToInt(m_pLimitProperty->m_fValue + 0.5f) : 0;
    const float z = EvaluateForParent(m_pSpiralProperty, pParent, streams.m_nPlacement) * 0.1f;
    const float W = EvaluateForParent(m_pSweepProperty, pParent, streams.m_nSpiral);

    if (fFirst <= fLast)
    {
        // With boundaries 0.1 and 1, an interval of 0.25 and a flat profile of 1, groups stand at
        // 1, 0.75, 0.5 and 0.25; the next position, 0, is below 0.1 and ends the walk.
        float v = fLast;
        float S = 0.0f;
        for (int k = 0; k < nLimit; ++k)
        {
            if (v >= 0.0f && v <= 1.0f)
            {
                float a = 0.0f;
                if (bAlign)
                    a = bGroup ? G : ComputeAlignAngle(v, pParent) - 0.25f;
                const float K = EvaluateForParent(m_pCountProperty, pParent, streams.m_nPlacement);
                // The count is truncated before the profile scales it and once more afterwards:
                // 3.7 with a profile of 0.5 gives 3 * 0.5 = 1.5, thus 1 child.
                const int n = EyeTruncToInt(EvaluateRawProfile(m_pCountProperty, v) *
                                            static_cast<float>(EyeTruncToInt(K)));
                // Odd groups turn by half a step, so with 4 children they sit 0.125 of a turn off,
                // in the gaps of the even groups. The test of n keeps an empty group from dividing
                // by zero.
                const float o = (bBalance && k % 2 == 1 && n > 0) ? 0.5f / static_cast<float>(n) : 0.0f;
                const float fStep = n < 3 ? 0.5f : 1.0f / static_cast<float>(n);
                const float fSpreadProfile = m_pSpreadProperty->EvaluateProfileCurve(v);
                // A refused reservation ends the walk but keeps the groups placed so far, and the
                // steps after the loop still run.
                if (n > 0 && !ReservePlacements(static_cast<size_t>(n)))
                    break;
                for (int j = 0; j < n; ++j)
                {
                    const float r = NextRandom(streams.m_nPlacement);
                    const float p = std::clamp(v + (r - 0.5f) * g * fSpreadProfile, 0.0f, 1.0f);
                    // The sweep is evaluated once more per child: its square scales the angle.
                    const float W2 = EvaluateForParent(m_pSweepProperty, pParent, streams.m_nSpiral);
                    SPlacement placement;
                    placement.m_pGenerator = m_pGenerator;
                    placement.m_fAbsolutePercent = p;
                    placement.m_fRelativePercent = (p - fFirst) / (fLast - fFirst);
                    // Sweep scales the alignment and the step around the parent, while balance and
                    // spiral are added unscaled. With 4 children, no alignment and both sweep
                    // values 0.5, the second child gets 0.25 * 0.25 = 0.0625 before these two.
                    placement.m_fAnglePercent = W2 * W * (a + static_cast<float>(j) * fStep) + o + S;
                    // Scatter can carry a child below the first boundary. It stays in the list
                    // with the flag set instead of being left out.
                    if (p < fFirst)
                        placement.m_bRejected = 1;
                    FillSizeAndSink(placement, pParent, streams);
                    vList.push_back(placement);
                }
            }

            // The next group, further down the parent.
            S += z;
            v -= EvaluateRawProfile(m_pFrequencyProperty, v) * q;
            if (v < fFirst)
                break;
        }
    }

    // Extra children of the parent's edit, anywhere inside the boundaries.
    AppendEditedChildren(vList, pParent, streams, fFirst, fLast);

    // Starts at the size the list had on entry, so placements that the caller had already
    // collected are not pruned again.
    ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}
