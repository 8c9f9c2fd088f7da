/*
 * Spreads children over a parent by stepping from node to node and turning each node into one or
 * more placements. CreateProperties has to run first, because the property members start as null
 * and both SetDefaults and Generate work through them. Generate reads the settings once per
 * parent, walks the nodes, then adds the children of the parent's edit and prunes what it
 * appended. The walk takes its random numbers from one placement stream, so adding, removing or
 * reordering a draw changes the children that follow for the same seed.
 */
#include "model/graph/PhyllotaxyGeneration.h"
#include "eye/EyeProperty.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>

using namespace GenerationMode;

namespace
{
// The initializer runs during static initialization and is there for its side effect: it ties the
// mode number to the factory. Nothing reads the flag, hence maybe_unused.
[[maybe_unused]] const bool s_bRegistered = RegisterAlgorithm(eModePhyllotaxy, &CreatePhyllotaxyAlgorithm);
} // namespace

CGenerationAlgorithm* CreatePhyllotaxyAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgPhyllotaxy(pGenerator);
}

CGenAlgPhyllotaxy::CGenAlgPhyllotaxy(CGenerator* pGenerator) : CGenerationAlgorithm(pGenerator) {}

CGenAlgPhyllotaxy::~CGenAlgPhyllotaxy() = default;

void CGenAlgPhyllotaxy::CreateProperties()
{
    CGenerator* g = m_pGenerator;
    m_pStyleProperty =
        g->CreateProperty("Generation:Phyllotaxy:Arrangement:Style", EyeProperty::eInteger, true);
    // The names stand in the order of EStyle, because Generate compares the stored integer with
    // those enumerators. A new style needs the same position in both.
    if (m_pStyleProperty != nullptr)
        m_pStyleProperty->SetChoices({"Opposite (distichous)", "Opposite (decussate)", "Opposite",
                                      "Alternating (distichous)", "Alternating", "Whorled"});
    m_pChildrenPerNodeProperty = AddSplineProperty(g, "Generation:Phyllotaxy:Arrangement:Children per node");
    m_pAlignStyleProperty =
        g->CreateProperty("Generation:Phyllotaxy:Arrangement:Align style", EyeProperty::eInteger, true);
    if (m_pAlignStyleProperty != nullptr)
        m_pAlignStyleProperty->SetChoices({"Individual", "Group"});
    m_pAlignProperty =
        g->CreateProperty("Generation:Phyllotaxy:Arrangement:Align", EyeProperty::eBoolean, true);
    m_pInternodeLengthProperty = AddSplineProperty(g, "Generation:Phyllotaxy:Nodes:Internode length");
    m_pSpreadProperty = AddSplineProperty(g, "Generation:Phyllotaxy:Nodes:Spread");
    m_pSpiralProperty = AddSplineProperty(g, "Generation:Phyllotaxy:Nodes:Spiral");
    m_pLimitProperty = AddSplineProperty(g, "Generation:Phyllotaxy:Nodes:Limit");
}

void CGenAlgPhyllotaxy::SetDefaults()
{
    if (m_pStyleProperty != nullptr)
        m_pStyleProperty->SetInt(eStyleOppositeDistichous);
    ApplyCurveDefaults(
        m_pChildrenPerNodeProperty,
        MakeCurveDefaults(3.0f, eParentCurves | eProfile | eInteger | eVariance | ePerParentLevels,
                          eClampProfile | eClampProduct | eDistribution, c_nPresetMax, true, 0.0f, FLT_MAX));
    if (m_pAlignStyleProperty != nullptr)
        m_pAlignStyleProperty->SetInt(eAlignGroup);
    if (m_pAlignProperty != nullptr)
        m_pAlignProperty->SetBool(true);

    // Internode length, spread and spiral share these two masks: the first names the options
    // switched on, the second those switched off. Children per node and the limit differ by having
    // eInteger on, so they pass their own masks.
    const uint32_t uOn = eParentCurves | eProfile | eVariance | ePerParentLevels;
    const uint32_t uOff = eClampProfile | eClampProduct | eDistribution | eInteger;
    ApplyCurveDefaults(m_pInternodeLengthProperty,
                       MakeCurveDefaults(2.0f, uOn, uOff, c_nPresetMax, true, 0.0f, FLT_MAX));
    ApplyCurveDefaults(m_pSpreadProperty, MakeCurveDefaults(0.0f, uOn, uOff, c_nPresetMax, true, 0.0f, 1.0f));
    ApplyCurveDefaults(m_pSpiralProperty, MakeCurveDefaults(0.0f, uOn, uOff, c_nPresetMax));
    // The limit has no profile in use; its curve is still set to "Max".
    ApplyCurveDefaults(m_pLimitProperty,
                       MakeCurveDefaults(1000.0f, eParentCurves | eInteger | eVariance | ePerParentLevels,
                                         eProfile | eClampProfile | eClampProduct | eDistribution,
                                         c_nPresetMax));
}

void CGenAlgPhyllotaxy::UpdateChangeFlags()
{
    m_bReplaceNodes = false;
    m_bRebuildPropertyBar = false;
    m_bRegenerate =
        AnyModified({m_pStyleProperty, m_pChildrenPerNodeProperty, m_pAlignStyleProperty, m_pAlignProperty,
                     m_pInternodeLengthProperty, m_pSpreadProperty, m_pSpiralProperty, m_pLimitProperty});
    // The editable state is touched only when the style itself was modified, so an edit of another
    // property leaves it as it is.
    if (m_pStyleProperty != nullptr && m_pStyleProperty->IsModified() &&
        m_pChildrenPerNodeProperty != nullptr)
        m_pChildrenPerNodeProperty->SetEditable(m_pStyleProperty->GetInt() == eStyleWhorled);
}

bool CGenAlgPhyllotaxy::HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive)
{
    // The answer is true only for this mode's own eight properties, and only while the mode is
    // inactive or everything is to be hidden; for a foreign property it is false.
    return (!bActive || bHideAll) &&
           IsOneOf(pProperty,
                   {m_pStyleProperty, m_pChildrenPerNodeProperty, m_pAlignStyleProperty, m_pAlignProperty,
                    m_pInternodeLengthProperty, m_pSpreadProperty, m_pSpiralProperty, m_pLimitProperty});
}

void CGenAlgPhyllotaxy::DecreaseDensity()
{
    // A step up and a step down do not cancel out: a length of 2.0 becomes 2.2 here, and
    // IncreaseDensity then makes it 1.98.
    if (m_pInternodeLengthProperty != nullptr)
        StepValue(m_pInternodeLengthProperty, m_pInternodeLengthProperty->m_fValue * 1.1f);
}

void CGenAlgPhyllotaxy::IncreaseDensity()
{
    if (m_pInternodeLengthProperty != nullptr)
        StepValue(m_pInternodeLengthProperty, m_pInternodeLengthProperty->m_fValue * 0.9f);
}

EyeProperty* CGenAlgPhyllotaxy::GetSpreadProperty()
{
    return m_pSpreadProperty;
}

// Appends placements to vList and returns false once the walk, the edited children and the pruning
// are done. It returns true when it stops early, without having added a placement: no usable
// length, no parent, a missing main property, an internode distance that is not positive, or an
// empty boundary range.
bool CGenAlgPhyllotaxy::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength,
                                 CNode* pParent, float* pFirst, float* pLast)
{
    // Written as a negated comparison so that a NaN length is turned away along with zero and
    // negative ones; L is a divisor below.
    const float L = GetUsableLength(fLength);
    if (!(L > 0.0f) || pParent == nullptr || m_pInternodeLengthProperty == nullptr ||
        m_pStyleProperty == nullptr)
        return true;

    SStreams streams = StartStreams(nSeed);
    // Remembers where this call's records begin, so that pruning leaves entries already in the
    // list alone.
    const size_t nStart = vList.size();

    const auto [fFirst, fLast] = EvaluateBoundaries(pParent, streams, pFirst, pLast);

    // The internode distance as a fraction of the parent; its variance is not drawn.
    const float a =
        m_pGenerator->EvaluatePropertyForParent(pParent, m_pInternodeLengthProperty, nullptr, 0.0f) / L;
    // With a distance of zero the walk would stay at one position, and with a negative one it
    // would run away from the first boundary.
    if (!(a > 0.0f))
        return true;

    // The scatter width is relative to the internode distance: a spread of 0.5 with a = 0.2 gives
    // d = 0.1, so a child lies at most 0.05 to either side of its node where the spread profile is
    // 1.
    const float d = EvaluateForParent(m_pSpreadProperty, pParent, streams.m_nPlacement) * a;
    // One unit of spiral is a tenth of a turn per node: a value of 1 with a profile of 1 turns
    // each node 36 degrees further than the one before.
    const float z = EvaluateForParent(m_pSpiralProperty, pParent, streams.m_nPlacement) * 0.1f;

    // The side the alternating styles start on: fixed per parent and seed.
    int s = NextRandom(streams.m_nPlacement) >= 0.5f ? 1 : 0;

    // An empty range has to end here, since the relative position of a child is divided by fLast -
    // fFirst.
    if (fFirst == fLast)
        return true;

    const bool bAlign = ReadPropertyBool(m_pAlignProperty);
    const bool bGroup = ReadPropertyInt(m_pAlignStyleProperty) == eAlignGroup;
    // Group alignment uses one angle, taken at the parent's start, for the whole walk; individual
    // alignment computes it again at each node. Both subtract a quarter turn.
    const float G = (bAlign && bGroup) ? ComputeAlignAngle(0.0f, pParent) - 0.25f : 0.0f;
    const int nStyle = ReadPropertyInt(m_pStyleProperty);
    // The limit is the property's plain value rounded to the nearest integer; its parent curves
    // and variance are not evaluated here.
    const int nLimit = m_pLimitProperty != nullptr ? EyeTruncToInt(m_pLimitProperty->m_fValue + 0.5f) : 0;

    // When the boundaries are reversed the walk is skipped, but the edited children and the
    // pruning below still run.
    if (fFirst <= fLast)
    {
        float v = fLast;
        float S = 0.0f;
        // The limit counts steps, including those whose position lies outside 0..1 and gets no
        // child. It also ends the walk when the internode profile is 0 and v stops moving. With L
        // = 10 and an internode length of 2, a is 0.2, and a flat profile of 1 visits 1.0, 0.8,
        // 0.6 and so on.
        for (int k = 0; k < nLimit; ++k)
        {
            if (v >= 0.0f && v <= 1.0f)
            {
                float D = S;
                if (bAlign)
                    D += bGroup ? G : ComputeAlignAngle(v, pParent) - 0.25f;
                const float fSpreadProfile = m_pSpreadProperty->EvaluateProfileCurve(v);

                // Every child of the node gets its own scatter along the parent.
                auto AddChild = [&, fFirst = fFirst, fLast = fLast](float fAngle, int nFlip)
                {
                    const float r = NextRandom(streams.m_nPlacement);
                    // The clamp is to the whole parent, not to the boundaries, so scatter can
                    // carry a child past a boundary.
                    const float p = std::clamp(v + (r - 0.5f) * d * fSpreadProfile, 0.0f, 1.0f);
                    SPlacement placement;
                    placement.m_pGenerator = m_pGenerator;
                    placement.m_fAbsolutePercent = p;
                    placement.m_fRelativePercent = (p - fFirst) / (fLast - fFirst);
                    placement.m_fAnglePercent = fAngle;
                    placement.m_nFlip = nFlip;
                    // A child scattered below the first boundary stays in the list and is only
                    // marked rejected.
                    if (p < fFirst)
                        placement.m_bRejected = 1;
                    FillSizeAndSink(placement, pParent, streams);
                    vList.push_back(placement);
                };

                switch (nStyle)
                {
                case eStyleOppositeDistichous:
                    AddChild(D, 0);
                    AddChild(D + 0.5f, 1);
                    break;
                case eStyleOppositeDecussate:
                {
                    // Odd steps are turned by a quarter, so successive pairs cross. The parity
                    // comes from k, which also advances over positions outside 0..1.
                    const float f = (k % 2 == 1) ? D + 0.25f : D;
                    AddChild(f, 0);
                    AddChild(f + 0.5f, 1);
                    break;
                }
                case eStyleOpposite:
                {
                    // One draw turns the whole pair, so its two children stay half a turn apart: a
                    // draw of 0.75 moves both by a quarter turn.
                    const float f = D + NextRandom(streams.m_nPlacement) - 0.5f;
                    AddChild(f, 0);
                    AddChild(f + 0.5f, 1);
                    break;
                }
                case eStyleAlternatingDistichous:
                    if (s % 2 == 1)
                        AddChild(D, 0);
                    else
                        AddChild(D + 0.5f, 1);
                    // The side changes only at nodes that get a child, unlike k, so skipped
                    // positions do not break the alternation.
                    ++s;
                    break;
                case eStyleAlternating:
                {
                    const float I = D + NextRandom(streams.m_nPlacement) - 0.5f;
                    if (s % 2 == 1)
                        AddChild(I, 0);
                    else
                        AddChild(I + 0.5f, 1);
                    ++s;
                    break;
                }
                case eStyleWhorled:
                {
                    const int M = EyeTruncToInt(
                        EvaluateForParent(m_pChildrenPerNodeProperty, pParent, streams.m_nPlacement));
                    // The profile scales the count before it is truncated: M = 3 at a profile of
                    // 0.9 gives 2.7 and so 2 children. A result of zero or less leaves the node
                    // empty.
                    const int c = EyeTruncToInt(EvaluateRawProfile(m_pChildrenPerNodeProperty, v) *
                                                static_cast<float>(M));
                    // Five children stand 0.2 turns apart; one or two use half a turn, which puts
                    // a pair on opposite sides.
                    const float fStep = c < 3 ? 0.5f : 1.0f / static_cast<float>(c);
                    for (int i = 0; i < c; ++i)
                        AddChild(D + static_cast<float>(i) * fStep, 2);
                    break;
                }
                default:
                    break;
                }
            }

            // The next node, further down the parent.
            v -= EvaluateRawProfile(m_pInternodeLengthProperty, v) * a;
            S += EvaluateRawProfile(m_pSpiralProperty, v) * z;
            if (v < fFirst)
                break;
        }
    }

    // Extra children of the parent's edit, anywhere inside the boundaries (they decide their own
    // mirroring).
    AppendEditedChildren(vList, pParent, streams, fFirst, fLast);

    // The range ends at the current size, so the edited children appended just above are pruned
    // too.
    ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}
