/*
 * Turns one parent node into child placements in three ways: at the points where the parent
 * bifurcates, scattered at random over it, or stacked at its start. Static initialisation
 * registers a factory for each mode. The three Generate methods follow one course: reject an
 * unusable parent, start the random streams from the seed, evaluate the curves for this parent,
 * append to the caller's list and prune the appended range. They return true when they stop early
 * without adding anything and false once pruning has run. Flood and Parent share a base that owns
 * their two count properties.
 */
#include "model/graph/BifurcationGeneration.h"
#include "eye/EyeProperty.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using namespace GenerationMode;

namespace
{
// The constant exists for the call in its initialiser, which enters the factory before the mode
// can be looked up. Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool s_bBifurcationRegistered =
    RegisterAlgorithm(eModeBifurcation, &CreateBifurcationAlgorithm);
[[maybe_unused]] const bool s_bFloodRegistered = RegisterAlgorithm(eModeFlood, &CreateFloodAlgorithm);
[[maybe_unused]] const bool s_bParentRegistered = RegisterAlgorithm(eModeParent, &CreateParentAlgorithm);

// Moves t by whole turns toward y: first down while t - y > 0.4, then up while t - y < -0.5. A
// difference between 0.4 and 0.5 has no whole-turn shift into [-0.5, 0.4] and ends there.
float WrapTowardAngle(float t, float y)
{
    // Angles count in turns, so 0.25 is a quarter turn and adding a whole number leaves the
    // direction unchanged.
    const float fDifference = t - y;
    // With an infinite or NaN difference the shifts below would turn t into NaN, so t goes back
    // untouched.
    if (!std::isfinite(fDifference))
        return t;
    // One ceil replaces a loop of single turns. With t = 2.25 and y = 0.5 the difference is 1.75,
    // ceil(1.35) = 2, and t becomes 0.25.
    if (fDifference > 0.4f)
        t -= std::ceil(fDifference - 0.4f);
    // The difference is taken afresh because t may just have moved. With t = 0.95 and y = 0.5 the
    // first step gives -0.05, which is 0.55 below y, and this one brings t back to 0.95.
    if (t - y < -0.5f)
        t += std::ceil(-0.5f - (t - y));
    return t;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Bifurcation

CGenerationAlgorithm* CreateBifurcationAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgBifurcation(pGenerator);
}

CGenAlgBifurcation::CGenAlgBifurcation(CGenerator* pGenerator) : CGenerationAlgorithm(pGenerator) {}

CGenAlgBifurcation::~CGenAlgBifurcation() = default;

void CGenAlgBifurcation::CreateProperties()
{
    // Each pointer may end up null if the property cannot be created, which is why the methods
    // below test them before use.
    CGenerator* g = m_pGenerator;
    m_pThresholdProperty = AddSplineProperty(g, "Generation:Bifurcation:Threshold");
    m_pSpacingProperty = AddSplineProperty(g, "Generation:Bifurcation:Spacing");
    m_pBalanceProperty = AddSplineProperty(g, "Generation:Bifurcation:Balance");
    m_pLocalityProperty = AddSplineProperty(g, "Generation:Bifurcation:Locality");
    m_pAlignProperty = AddSplineProperty(g, "Generation:Bifurcation:Align");
    m_pActProperty = g->CreateProperty("Generation:Bifurcation:Act", EyeProperty::eInteger, true);
    // The order of the choices has to match EAct, because Generate compares the stored integer
    // with eActBeforeBendEdits, which is 0.
    if (m_pActProperty != nullptr)
        m_pActProperty->SetChoices({"Before bend edits", "After bend edits"});
}

void CGenAlgBifurcation::SetDefaults()
{
    ApplyCurveDefaults(m_pThresholdProperty,
                       MakeCurveDefaults(0.5f, eParentCurves | eVariance | ePerParentLevels,
                                         eProfile | eClampProfile | eClampProduct | eInteger, c_nNoProfile,
                                         true, 0.0f, FLT_MAX));
    // Spacing, Balance, Locality and Align share their options; their profile curves are set to
    // "Max" although the profile is off.
    const uint32_t uOn = eParentCurves | eVariance | ePerParentLevels;
    // Distribution is switched off explicitly for these four curves, while Threshold names it in
    // neither of its two sets.
    const uint32_t uOff = eProfile | eClampProfile | eClampProduct | eDistribution | eInteger;
    ApplyCurveDefaults(m_pSpacingProperty,
                       MakeCurveDefaults(0.1f, uOn, uOff, c_nPresetMax, true, 0.0f, 1.0f));
    ApplyCurveDefaults(m_pBalanceProperty,
                       MakeCurveDefaults(0.0f, uOn, uOff, c_nPresetMax, true, 0.0f, 1.0f));
    ApplyCurveDefaults(m_pLocalityProperty,
                       MakeCurveDefaults(0.0f, uOn, uOff, c_nPresetMax, true, 0.0f, 1.0f));
    ApplyCurveDefaults(m_pAlignProperty, MakeCurveDefaults(0.0f, uOn, uOff, c_nPresetMax, true, 0.0f, 1.0f));
    if (m_pActProperty != nullptr)
        m_pActProperty->SetInt(eActBeforeBendEdits);
}

void CGenAlgBifurcation::UpdateChangeFlags()
{
    // All three flags are written on each call, so nothing carries over from an earlier one. An
    // edit to this mode's properties asks for new placements but not for replaced nodes or a
    // rebuilt property bar.
    m_bReplaceNodes = false;
    m_bRebuildPropertyBar = false;
    m_bRegenerate = AnyModified({m_pThresholdProperty, m_pSpacingProperty, m_pBalanceProperty,
                                 m_pLocalityProperty, m_pAlignProperty, m_pActProperty});
}

bool CGenAlgBifurcation::HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive)
{
    // Properties of other owners give false here, so this answer alone does not hide them.
    return (!bActive || bHideAll) &&
           IsOneOf(pProperty, {m_pThresholdProperty, m_pSpacingProperty, m_pBalanceProperty,
                               m_pLocalityProperty, m_pAlignProperty, m_pActProperty});
}

bool CGenAlgBifurcation::DependsOnParentDetail()
{
    return true;
}

void CGenAlgBifurcation::ResetAlign()
{
    if (m_pAlignProperty != nullptr)
        m_pAlignProperty->SetValue(0.0f);
}

void CGenAlgBifurcation::DecreaseDensity()
{
    if (m_pThresholdProperty != nullptr)
        StepValue(m_pThresholdProperty, std::max(0.0f, m_pThresholdProperty->m_fValue + 0.1f));
}

void CGenAlgBifurcation::IncreaseDensity()
{
    // The clamp matters near the bottom: a threshold of 0.05 goes to 0, not to -0.05.
    if (m_pThresholdProperty != nullptr)
        StepValue(m_pThresholdProperty, std::max(0.0f, m_pThresholdProperty->m_fValue - 0.1f));
}

bool CGenAlgBifurcation::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength,
                                  CNode* pParent, float* pFirst, float* pLast)
{
    const float L = GetUsableLength(fLength);
    // Written as a negated comparison so that a NaN length is rejected along with zero and
    // negative ones.
    if (!(L > 0.0f) || pParent == nullptr || m_pThresholdProperty == nullptr)
        return true;

    SStreams streams = StartStreams(nSeed);
    // The list may already hold placements from earlier calls. Pruning at the end starts here and
    // leaves those alone.
    const size_t nStart = vList.size();

    const auto [fFirst, fLast] = EvaluateBoundaries(pParent, streams, pFirst, pLast);
    // An empty range has no room for children, and its zero width would be the divisor of the
    // relative position below.
    if (fFirst == fLast)
        return true;

    // All five values are evaluated with the same random stream. Changing their order can hand
    // different random numbers to each curve and so alter the result for an existing seed.
    const float fThreshold = EvaluateForParent(m_pThresholdProperty, pParent, streams.m_nPlacement);
    const float fSpacing = EvaluateForParent(m_pSpacingProperty, pParent, streams.m_nPlacement);
    const float fAlign = EvaluateForParent(m_pAlignProperty, pParent, streams.m_nPlacement);
    const float fBalance = EvaluateForParent(m_pBalanceProperty, pParent, streams.m_nPlacement);
    const float fLocality = EvaluateForParent(m_pLocalityProperty, pParent, streams.m_nPlacement);

    // Each pair holds the position along the parent first and the angle, in turns, second.
    std::vector<std::pair<float, float>> vPoints;
    const bool bBeforeBends = ReadPropertyInt(m_pActProperty) == eActBeforeBendEdits;
    // The spacing is halved on the way in, so the default of 0.1 arrives as 0.05.
    pParent->FindBifurcations(fThreshold, 0.25f, fSpacing / 2.0f, fLocality, vPoints, bBeforeBends);

    // Children alternate to either side of the alignment angle, starting on a side drawn per parent.
    int c = EyeTruncToInt(NextRandom(streams.m_nPlacement) * 1000.0f);

    bool bAccepted = false;
    float fPreviousAngle = 0.0f;
    for (const std::pair<float, float>& point : vPoints)
    {
        const float x = point.first;
        const float y = point.second;
        // Points exactly on a boundary are kept.
        if (x < fFirst || x > fLast)
            continue;
        // Balance is the least angle between neighbouring accepted points. With 0.2 and an
        // accepted point at 0.30, a point at 0.45 is dropped and one at 0.55 is kept, since a
        // dropped point does not become the new reference. A balance of 0 drops nothing.
        if (bAccepted && std::fabs(y - fPreviousAngle) < fBalance)
            continue;

        float fAngle = y;
        if (fAlign > 0.0f)
        {
            // The target lies a quarter turn to one side of the alignment angle at this very
            // position, so it follows a parent whose alignment changes along its length.
            const float A = ComputeAlignAngle(x, pParent);
            float t = (c % 2 != 0) ? A - 0.25f : A + 0.25f;
            // Without the wrap the blend could go the long way round. With y = 0.9 and t = 0.1, t
            // becomes 1.1, and an Align of 0.5 gives 1.0 instead of 0.5.
            t = WrapTowardAngle(t, y);
            fAngle = (t - y) * fAlign + y;
            // Counted for accepted points only, so a skipped point does not disturb the
            // alternation of sides.
            ++c;
        }
        SPlacement placement;
        placement.m_pGenerator = m_pGenerator;
        placement.m_fAbsolutePercent = std::clamp(x, 0.0f, 1.0f);
        // The same point measured within the boundary range: with boundaries 0.2 and 0.8, x = 0.35
        // gives 0.25.
        placement.m_fRelativePercent = (x - fFirst) / (fLast - fFirst);
        placement.m_fAnglePercent = fAngle;
        // Has to come before push_back, which stores a copy of the placement.
        FillSizeAndSink(placement, pParent, streams);
        vList.push_back(placement);
        bAccepted = true;
        // Remembers the angle of the point itself, not the aligned one, so Align has no influence
        // on which points Balance drops.
        fPreviousAngle = y;
    }

    AppendEditedChildren(vList, pParent, streams, fFirst, fLast);

    // The size is read again here so that children appended by AppendEditedChildren fall into the
    // pruned range too.
    ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Flood and Parent

CGenAlgCountMode::CGenAlgCountMode(CGenerator* pGenerator, const char* szPrefix)
    : CGenerationAlgorithm(pGenerator), m_szPrefix(szPrefix)
{
}

CGenAlgCountMode::~CGenAlgCountMode() = default;

void CGenAlgCountMode::CreateProperties()
{
    // The prefix is kept as a bare pointer, so it must outlive the object; both derived classes
    // pass string literals. Flood's names come out as "Generation:Flood:Absolute" and
    // "Generation:Flood:+ Relative".
    const std::string strPrefix = m_szPrefix;
    m_cProperties.m_pAbsolute = AddSplineProperty(m_pGenerator, strPrefix + "Absolute");
    m_cProperties.m_pRelative = AddSplineProperty(m_pGenerator, strPrefix + "+ Relative");
}

void CGenAlgCountMode::SetDefaults()
{
    // With Absolute at 1 and Relative at 0, a fresh mode asks for one child per parent whatever
    // the parent's length.
    ApplyCurveDefaults(m_cProperties.m_pAbsolute,
                       MakeCurveDefaults(1.0f, eParentCurves | eInteger | eVariance | ePerParentLevels,
                                         eProfile | eClampProfile | eClampProduct, c_nNoProfile, true, 0.0f,
                                         FLT_MAX));
    ApplyCurveDefaults(m_cProperties.m_pRelative,
                       MakeCurveDefaults(0.0f, eParentCurves | eVariance | ePerParentLevels,
                                         eProfile | eClampProfile | eClampProduct | eInteger, c_nNoProfile,
                                         true, 0.0f, FLT_MAX));
}

void CGenAlgCountMode::UpdateChangeFlags()
{
    m_bReplaceNodes = false;
    m_bRebuildPropertyBar = false;
    m_bRegenerate = AnyModified({m_cProperties.m_pAbsolute, m_cProperties.m_pRelative});
}

bool CGenAlgCountMode::HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive)
{
    // Keeps a null argument from matching a property pointer that is itself null.
    if (pProperty == nullptr)
        return false;
    if ((!bActive || bHideAll) && IsOneOf(pProperty, {m_cProperties.m_pAbsolute, m_cProperties.m_pRelative}))
        return true;
    // The mode ignores the boundaries and the shared offsets.
    CGenerator* g = m_pGenerator;
    // While another mode is active these five are left to that mode, unless everything is to be
    // hidden.
    return (bActive || bHideAll) &&
           IsOneOf(pProperty, {g->m_pFirstProperty, g->m_pLastProperty, g->m_pClipProperty,
                               g->m_pPositionProperty, g->m_pRotationProperty});
}

bool CGenAlgCountMode::DependsOnParentDetail()
{
    return true;
}

std::pair<float, float> CGenAlgCountMode::EvaluateCounts(CNode* pParent, SRandomStream& stream) const
{
    // Absolute is evaluated before Relative on the same stream; keep that order so that existing
    // seeds give the same counts.
    const float A = EvaluateForParent(m_cProperties.m_pAbsolute, pParent, stream);
    const float R = EvaluateForParent(m_cProperties.m_pRelative, pParent, stream);
    return {A, R};
}

// ---------------------------------------------------------------------------------------------
// Flood

CGenerationAlgorithm* CreateFloodAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgFlood(pGenerator);
}

CGenAlgFlood::CGenAlgFlood(CGenerator* pGenerator) : CGenAlgCountMode(pGenerator, "Generation:Flood:") {}

CGenAlgFlood::~CGenAlgFlood() = default;

bool CGenAlgFlood::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                            float*, float*)
{
    const float L = GetUsableLength(fLength);
    if (!(L > 0.0f) || pParent == nullptr)
        return true;

    SStreams streams = StartStreams(nSeed);
    const size_t nStart = vList.size();

    const auto [A, R] = EvaluateCounts(pParent, streams.m_nPlacement);
    // Absolute loses its fraction first, then the length share is added. With A = 2.9, R = 0.35
    // and a usable length of 10, the sum is 3.5 + 2 = 5.5. A count of zero or less skips the loop.
    const int nCount = TruncateToCount(L * R + static_cast<float>(EyeTruncToInt(A)));
    for (int i = 0; i < nCount; ++i)
    {
        // Separate statements fix the order of the two draws: position first, then angle.
        const float r1 = NextRandom(streams.m_nPlacement);
        const float r2 = NextRandom(streams.m_nPlacement);
        SPlacement placement;
        placement.m_pGenerator = m_pGenerator;
        placement.m_fAbsolutePercent = r1;
        // The range is the whole parent, so the relative and the absolute position are the same
        // number.
        placement.m_fRelativePercent = r1;
        placement.m_fAnglePercent = r2;
        FillSizeAndSink(placement, pParent, streams);
        vList.push_back(placement);
    }

    ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Parent

CGenerationAlgorithm* CreateParentAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgParent(pGenerator);
}

CGenAlgParent::CGenAlgParent(CGenerator* pGenerator) : CGenAlgCountMode(pGenerator, "Generation:Parent:") {}

CGenAlgParent::~CGenAlgParent() = default;

bool CGenAlgParent::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                             float*, float*)
{
    const float L = GetUsableLength(fLength);
    if (!(L > 0.0f) || pParent == nullptr)
        return true;

    SStreams streams = StartStreams(nSeed);
    const size_t nStart = vList.size();

    const auto [A, R] = EvaluateCounts(pParent, streams.m_nPlacement);
    // Both parts are truncated before they are added, so 2.9 and 3.5 give 5, not 6. The sum is
    // formed in 64 bits because two large int values could overflow, and is then limited to what
    // an int holds.
    const long long nSum = static_cast<long long>(EyeTruncToInt(A)) + EyeTruncToInt(L * R);
    const int nCount = static_cast<int>(std::min<long long>(nSum, INT_MAX));
    for (int i = 0; i < nCount; ++i)
    {
        SPlacement placement;
        placement.m_pGenerator = m_pGenerator;
        // No random number is drawn for position or angle: all children of one parent share the
        // same spot, and what tells them apart has to come from FillSizeAndSink.
        placement.m_fAbsolutePercent = 0.0f;
        placement.m_fRelativePercent = 0.0f;
        placement.m_fAnglePercent = 0.0f;
        placement.m_bFromParent = 1;
        FillSizeAndSink(placement, pParent, streams);
        vList.push_back(placement);
    }

    ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}
