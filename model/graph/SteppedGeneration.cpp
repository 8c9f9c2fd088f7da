/*
 * Implements two generation modes that place groups of children at steps along a parent, with both
 * running through GenerateSteps. CreateProperties has to run first, since it fills the set of
 * property pointers that the defaults, change flags, hiding, density steps and generation all work
 * on. GenerateSteps evaluates the curves for the parent, turns each step position into a child
 * count, and appends one placement per child. It then recentres each step's angles and hands the
 * new range to pruning. Static initialisers register a factory per mode.
 */
#include "model/graph/SteppedGeneration.h"
#include "eye/EyeProperty.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <string>

using namespace GenerationMode;

namespace
{
// The bool exists only so that its initialiser runs at program start and registers the factory for
// the mode; nothing reads it.
[[maybe_unused]] const bool s_bAbsoluteStepsRegistered =
    RegisterAlgorithm(eModeAbsoluteSteps, &CreateAbsoluteStepsAlgorithm);
[[maybe_unused]] const bool s_bProportionalStepsRegistered =
    RegisterAlgorithm(eModeProportionalSteps, &CreateProportionalStepsAlgorithm);

// The prefix ends in a colon, so the names join into one path such as "Generation:Absolute
// Steps:Steps". Only the spread's name differs between the modes, which is why it is passed in.
void CreateStepProperties(CGenerator* g, const std::string& strPrefix, const char* szSpreadName,
                          SStepModeProperties& p)
{
    p.m_pSteps = AddSplineProperty(g, strPrefix + "Steps");
    p.m_pPerStepNumber = AddSplineProperty(g, strPrefix + "Per Step:Number");
    p.m_pPerStepSpread = AddSplineProperty(g, strPrefix + szSpreadName);
    p.m_pPerStepRoll = AddSplineProperty(g, strPrefix + "Per Step:Roll");
    p.m_pJumble = AddSplineProperty(g, strPrefix + "Jumble");
    p.m_pSweep = AddSplineProperty(g, strPrefix + "Sweep");
    p.m_pRoll = AddSplineProperty(g, strPrefix + "Roll");
    p.m_pAlignStyle = g->CreateProperty(strPrefix + "Align style", EyeProperty::eInteger, true);
    // CreateProperty can answer null, so the choices are set only on a property that exists.
    if (p.m_pAlignStyle != nullptr)
        p.m_pAlignStyle->SetChoices({"Individual", "Group"});
    p.m_pAlign = g->CreateProperty(strPrefix + "Align", EyeProperty::eBoolean, true);
}

// A fresh generator gets one step with one child, no spread, roll or jumble, a full sweep of 1,
// and individual alignment switched on.
void SetStepDefaults(const SStepModeProperties& p)
{
    using A = CGenerationAlgorithm;
    // Steps alone has eDistribution in its first flag set, because GenerateSteps reads its profile
    // as a distribution of positions and not as a plain curve.
    A::ApplyCurveDefaults(p.m_pSteps, MakeCurveDefaults(1.0f,
                                                        eClampProfile | eParentCurves | eProfile | eInteger |
                                                            eVariance | eDistribution,
                                                        eClampProduct, c_nPresetMax, true, 0.0f, FLT_MAX));
    A::ApplyCurveDefaults(
        p.m_pPerStepNumber,
        MakeCurveDefaults(1.0f, eClampProfile | eParentCurves | eProfile | eInteger | eVariance,
                          eClampProduct | eDistribution, c_nPresetMax, true, 0.0f, FLT_MAX));
    A::ApplyCurveDefaults(p.m_pPerStepSpread,
                          MakeCurveDefaults(0.0f, eClampProfile | eParentCurves | eProfile | eVariance,
                                            eClampProduct | eDistribution | eInteger, c_nPresetMax, true,
                                            0.0f, FLT_MAX));
    A::ApplyCurveDefaults(p.m_pPerStepRoll,
                          MakeCurveDefaults(0.0f, eClampProfile | eParentCurves | eProfile | eVariance,
                                            eClampProduct | eDistribution | eInteger, c_nPresetMax));
    A::ApplyCurveDefaults(
        p.m_pRoll, MakeCurveDefaults(0.0f, eParentCurves | eProfile | eVariance,
                                     eClampProfile | eClampProduct | eDistribution | eInteger, c_nPresetMin));
    A::ApplyCurveDefaults(p.m_pSweep,
                          MakeCurveDefaults(1.0f, eParentCurves | eProfile | eVariance,
                                            eClampProfile | eClampProduct | eDistribution | eInteger,
                                            c_nPresetMax));
    A::ApplyCurveDefaults(p.m_pJumble, MakeCurveDefaults(0.0f, eParentCurves,
                                                         eProfile | eVariance | eClampProfile |
                                                             eClampProduct | eDistribution | eInteger,
                                                         c_nNoProfile));
    if (p.m_pAlignStyle != nullptr)
        p.m_pAlignStyle->SetInt(eAlignIndividual);
    if (p.m_pAlign != nullptr)
        p.m_pAlign->SetBool(true);
}

// Has to list the same nine properties as AnyStepPropertyModified; one left out here would stay
// visible when the mode is hidden.
bool IsStepProperty(const SStepModeProperties& p, const EyeProperty* pProperty)
{
    return IsOneOf(pProperty, {p.m_pSteps, p.m_pPerStepNumber, p.m_pPerStepSpread, p.m_pPerStepRoll,
                               p.m_pJumble, p.m_pSweep, p.m_pRoll, p.m_pAlignStyle, p.m_pAlign});
}

bool AnyStepPropertyModified(const SStepModeProperties& p)
{
    // A property missing from this list could be changed without the nodes being regenerated.
    return AnyModified({p.m_pSteps, p.m_pPerStepNumber, p.m_pPerStepSpread, p.m_pPerStepRoll, p.m_pJumble,
                        p.m_pSweep, p.m_pRoll, p.m_pAlignStyle, p.m_pAlign});
}

// Steps minus or plus one.
void StepSteps(const SStepModeProperties& p, bool bIncrease)
{
    if (p.m_pSteps == nullptr)
        return;
    // Rounds to the nearest whole step first, so 2.6 counts as 3 and moves to 4 or 2. Decreasing
    // stops at 0.
    const int n = EyeTruncToInt(p.m_pSteps->m_fValue + 0.5f);
    const int nNew = bIncrease ? n + 1 : std::max(0, n - 1);
    CGenerationAlgorithm::StepValue(p.m_pSteps, static_cast<float>(nNew));
}

// The placements of both modes; only the number of steps differs.
bool GenerateSteps(const CGenerationAlgorithm& alg, const SStepModeProperties& p, bool bProportional,
                   uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                   float* pFirst, float* pLast)
{
    const float L = alg.GetUsableLength(fLength);
    // Written as a negated comparison so that a length that is not a number also ends here. True
    // tells the caller that nothing was generated; the list is untouched and no random stream has
    // been started.
    if (!(L > 0.0f) || pParent == nullptr || p.m_pSteps == nullptr)
        return true;

    CGenerationAlgorithm::SStreams streams = alg.StartStreams(nSeed);
    // The list may already hold placements. Remembering its size lets the pruning at the end work
    // on the new ones only.
    const size_t nStart = vList.size();

    const auto [fFirst, fLast] = alg.EvaluateBoundaries(pParent, streams, pFirst, pLast);

    // These values stand for a parent without a fork, should GetForkInfo leave them as they are.
    int k = 1;
    float f = 1.0f;
    pParent->GetForkInfo(k, f);

    const float fSteps = alg.EvaluateForParent(p.m_pSteps, pParent, streams.m_nPlacement);
    // The proportional count is rounded and the absolute one is cut off. With 5 steps and a length
    // ratio of 0.5, 2.5 becomes 3; an absolute value of 4.6 gives 4.
    const int n =
        bProportional ? EyeTruncToInt(fSteps * alg.GetLengthRatio(pParent) + 0.5f) : EyeTruncToInt(fSteps);

    const float fSigma = alg.EvaluateForParent(p.m_pPerStepSpread, pParent, streams.m_nPlacement);
    const float N = alg.EvaluateForParent(p.m_pPerStepNumber, pParent, streams.m_nPlacement);

    const bool bAlign = ReadPropertyBool(p.m_pAlign);
    const bool bGroup = ReadPropertyInt(p.m_pAlignStyle) == eAlignGroup;
    // A group shares one angle, computed once at position 0. Individual alignment computes an
    // angle at each step's own position inside the loop.
    const float fGroupAngle = (bAlign && bGroup) ? alg.ComputeAlignAngle(0.0f, pParent) : 0.0f;

    std::vector<float> P;
    // The guard matters because n - 1 is converted to unsigned: with n = 0 it would wrap to a huge
    // count.
    if (n > 0)
        p.m_pSteps->GetProfileDistribution(static_cast<unsigned int>(n - 1), P);
    // Too few positions means that no step is placed, but the pruning call below still runs, on an
    // empty range.
    if (n > 0 && P.size() >= static_cast<size_t>(n))
    {
        const int e = pParent->GetCommonEditInt(CNode::eEditNumChildren);
        // Drawn once per parent from the step stream, so all steps share the same roll amount.
        const float R = alg.EvaluateForParent(p.m_pPerStepRoll, pParent, streams.m_nStep);
        for (int i = 0; i < n; ++i)
        {
            const float fStep = P[static_cast<size_t>(i)];
            // Maps the relative position into the parent's boundaries: with 0.2 and 0.8, a step at
            // 0.5 lands at 0.5 and one at 0.25 at 0.35.
            const float fAbsoluteStep = fFirst + (fLast - fFirst) * fStep;

            // The product is cut off, not rounded. A profile value of 0.5 and a number of 5 give 2
            // children; past a fork they become 4, and an edit of -1 then leaves 3. The edit is
            // added after the doubling, so it counts single children.
            int c = EyeTruncToInt(p.m_pPerStepNumber->EvaluateProfileCurve(fStep) * N);
            // Steps beyond the fork position get twice the children when the parent has more than
            // one prong.
            const bool bDoubled = k > 1 && f < fAbsoluteStep;
            if (bDoubled)
                c *= 2;
            c += e;

            // Evaluated for every step, also one without children.
            const float R0 = alg.EvaluateForParent(p.m_pRoll, pParent, streams.m_nPlacement);
            const float J = alg.EvaluateForParent(p.m_pJumble, pParent, streams.m_nPlacement);
            const float W = alg.EvaluateForParent(p.m_pSweep, pParent, streams.m_nPlacement);
            // Runs from 0 at the first step to 1 at the last; a single step takes 1, which avoids
            // dividing zero by zero.
            const float t = n == 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(n - 1);
            if (c <= 0)
                continue;

            float fAlign = 0.0f;
            if (bAlign)
                fAlign = bGroup ? fGroupAngle : alg.ComputeAlignAngle(fAbsoluteStep, pParent);
            // The per-step roll is multiplied by the step index, so it adds up along the parent:
            // with R = 0.25 and a profile of 1, step 3 is turned by 0.75. The roll's own profile
            // is added to its value, not multiplied with it.
            const float fBase = R0 + p.m_pPerStepRoll->EvaluateProfileCurve(t) * R * static_cast<float>(i) +
                                p.m_pRoll->EvaluateProfileCurve(t);
            const float Jt = J * p.m_pJumble->EvaluateProfileCurve(t);
            const float Wt = W * p.m_pSweep->EvaluateProfileCurve(t);
            const float fSpreadProfile = p.m_pPerStepSpread->EvaluateProfileCurve(fStep);

            // A refusal ends the whole step loop. Steps placed so far stay in the list and are
            // still pruned.
            if (!alg.ReservePlacements(static_cast<size_t>(c)))
                break;
            const size_t nStepStart = vList.size();
            float fSmallest = 0.0f;
            float fLargest = 0.0f;
            for (int j = 0; j < c; ++j)
            {
                // Both random numbers are drawn for every child, even with zero spread or jumble,
                // so setting these to zero does not shift the later draws.
                const float r1 = NextRandom(streams.m_nPlacement);
                // Sigma enters twice: the scatter grows with its square.
                const float u = fStep + (r1 - 0.5f) * fSigma * fSpreadProfile * fSigma;
                const float r2 = NextRandom(streams.m_nPlacement);
                // Four children with no jumble and a sweep of 1 get 0, 0.25, 0.5 and 0.75; a sweep
                // of 0.5 squeezes them to 0 through 0.375. Jumble is added before the sweep is
                // applied, so it shrinks along with it.
                const float fAngle =
                    ((2.0f * r2 - 1.0f) * Jt / 2.0f + static_cast<float>(j) / static_cast<float>(c)) * Wt;
                SPlacement placement = alg.MakePlacement(u, fFirst, fLast, fAngle);
                alg.FillSizeAndSink(placement, pParent, streams);
                vList.push_back(placement);
                if (j == 0 || fAngle < fSmallest)
                    fSmallest = fAngle;
                if (j == 0 || fAngle > fLargest)
                    fLargest = fAngle;
            }

            // The middle is known only once all children of the step have their angles, hence the
            // second pass. In the example of four, the middle is 0.375 and the group ends up from
            // -0.375 to 0.375 around its base and alignment angle.
            const float fMiddle = (fSmallest + fLargest) / 2.0f;
            for (size_t r = nStepStart; r < vList.size(); ++r)
            {
                float& fAngle = vList[r].m_fAnglePercent;
                fAngle = fAngle - fMiddle + fBase + fAlign;
                // The children of a doubled step pair up on the two prongs.
                if (bDoubled && r % 2 == 0)
                    fAngle -= 1.0f / static_cast<float>(c);
            }
        }
    }

    // Uses the placement stream after all draws of the steps, so it has to stay last to keep
    // results repeatable for a seed.
    alg.ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Both modes

CGenAlgStepMode::CGenAlgStepMode(CGenerator* pGenerator, const char* szPrefix, const char* szSpreadName,
                                 bool bProportional)
    : CGenerationAlgorithm(pGenerator), m_szPrefix(szPrefix), m_szSpreadName(szSpreadName),
      m_bProportional(bProportional)
{
}

CGenAlgStepMode::~CGenAlgStepMode() = default;

void CGenAlgStepMode::CreateProperties()
{
    CreateStepProperties(m_pGenerator, m_szPrefix, m_szSpreadName, m_cProperties);
}

void CGenAlgStepMode::SetDefaults()
{
    SetStepDefaults(m_cProperties);
}

void CGenAlgStepMode::UpdateChangeFlags()
{
    // A change of any step property calls for new placements, but not for replaced nodes or a
    // rebuilt property bar.
    m_bReplaceNodes = false;
    m_bRegenerate = AnyStepPropertyModified(m_cProperties);
    m_bRebuildPropertyBar = false;
}

bool CGenAlgStepMode::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                               float* pFirst, float* pLast)
{
    return GenerateSteps(*this, m_cProperties, m_bProportional, nSeed, vList, fLength, pParent, pFirst,
                         pLast);
}

bool CGenAlgStepMode::HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive)
{
    // Answers true only for this mode's own properties; false for a foreign property says nothing
    // about whether another algorithm hides it.
    return (!bActive || bHideAll) && IsStepProperty(m_cProperties, pProperty);
}

void CGenAlgStepMode::ResetAlign()
{
    if (m_cProperties.m_pAlign != nullptr)
        m_cProperties.m_pAlign->SetBool(false);
}

void CGenAlgStepMode::DecreaseDensity()
{
    StepSteps(m_cProperties, false);
}

void CGenAlgStepMode::IncreaseDensity()
{
    StepSteps(m_cProperties, true);
}

// ---------------------------------------------------------------------------------------------
// Absolute steps

CGenerationAlgorithm* CreateAbsoluteStepsAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgAbsoluteSteps(pGenerator);
}

// The base class keeps only the pointers to these names. String literals live as long as the
// program, so they stay valid.
CGenAlgAbsoluteSteps::CGenAlgAbsoluteSteps(CGenerator* pGenerator)
    : CGenAlgStepMode(pGenerator, "Generation:Absolute Steps:", "Per Step:Spread", false)
{
}

CGenAlgAbsoluteSteps::~CGenAlgAbsoluteSteps() = default;

EyeProperty* CGenAlgAbsoluteSteps::GetJumbleProperty()
{
    return m_cProperties.m_pJumble;
}

EyeProperty* CGenAlgAbsoluteSteps::GetSpreadProperty()
{
    return m_cProperties.m_pPerStepSpread;
}

// ---------------------------------------------------------------------------------------------
// Proportional steps

CGenerationAlgorithm* CreateProportionalStepsAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgProportionalSteps(pGenerator);
}

// The name "Per Step:Offset" fills the same m_pPerStepSpread field as the other mode's spread, so
// GenerateSteps treats both alike.
CGenAlgProportionalSteps::CGenAlgProportionalSteps(CGenerator* pGenerator)
    : CGenAlgStepMode(pGenerator, "Generation:Proportional Steps:", "Per Step:Offset", true)
{
}

CGenAlgProportionalSteps::~CGenAlgProportionalSteps() = default;
