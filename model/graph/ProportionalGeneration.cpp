/*
 * Places children along a parent for two generation modes that share one implementation and differ
 * in prefix, default number and how the child count is computed. Static initialisers register one
 * factory per mode. A new algorithm object holds only null property pointers, so CreateProperties
 * has to run before defaults, stepping or generation have any effect. Generate then finds the
 * count, draws a position and an angle for each child, appends the placements, and corrects the
 * angles in a second pass before pruning. The draws come from streams started with the seed, so
 * the order of the evaluations is part of the result.
 */
#include "model/graph/ProportionalGeneration.h"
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
// The call in the initialiser is what matters: it runs during static initialisation, and nothing
// reads the constant afterwards. RegisterAlgorithm may therefore run before globals of other
// source files have been initialised.
[[maybe_unused]] const bool s_bAbsoluteRegistered =
    RegisterAlgorithm(eModeAbsolute, &CreateAbsoluteNumberAlgorithm);
[[maybe_unused]] const bool s_bProportionalRegistered =
    RegisterAlgorithm(eModeProportional, &CreateProportionalAlgorithm);

// The prefix has to keep the text "Generation:", because CSplineProperty::LoadRecord looks for it
// in the property name and then applies a parent cascade without mirroring the curve.
// AddSplineProperty returns null when the container refuses the property, so a pointer may stay
// null.
void CreateNumberProperties(CGenerator* g, const std::string& strPrefix, SNumberModeProperties& p)
{
    p.m_pNumber = AddSplineProperty(g, strPrefix + "Number");
    p.m_pJumble = AddSplineProperty(g, strPrefix + "Jumble");
    p.m_pSweep = AddSplineProperty(g, strPrefix + "Sweep");
    p.m_pRoll = AddSplineProperty(g, strPrefix + "Roll");
    p.m_pFavorSplits = AddSplineProperty(g, strPrefix + "Favor splits");
    p.m_pAlignStyle = g->CreateProperty(strPrefix + "Align style", EyeProperty::eInteger, true);
    if (p.m_pAlignStyle != nullptr)
        p.m_pAlignStyle->SetChoices({"Individual", "Group"});
    p.m_pAlign = g->CreateProperty(strPrefix + "Align", EyeProperty::eBoolean, true);
}

void SetNumberDefaults(const SNumberModeProperties& p, float fNumber)
{
    // In each of the five curve calls the two masks split the same seven flags between them, with
    // no flag in both. Number is the one curve with eDistribution in the first mask, since
    // GenerateNumber draws the positions from its profile.
    CGenerationAlgorithm::ApplyCurveDefaults(
        p.m_pNumber,
        MakeCurveDefaults(fNumber,
                          eClampProfile | eParentCurves | eProfile | eInteger | eVariance | eDistribution,
                          eClampProduct, c_nPresetMax, true, 0.0f, FLT_MAX));
    CGenerationAlgorithm::ApplyCurveDefaults(
        p.m_pRoll, MakeCurveDefaults(0.0f, eParentCurves | eProfile | eVariance,
                                     eClampProfile | eClampProduct | eDistribution | eInteger, c_nPresetMin));
    // With Sweep 1, Jumble 0 and Roll 0 the children step evenly round one full turn: two children
    // get 0 and 0.5, which centring turns into -0.25 and 0.25 before alignment.
    CGenerationAlgorithm::ApplyCurveDefaults(
        p.m_pSweep,
        MakeCurveDefaults(1.0f, eParentCurves | eProfile | eVariance,
                          eClampProfile | eClampProduct | eDistribution | eInteger, c_nPresetMax));
    CGenerationAlgorithm::ApplyCurveDefaults(
        p.m_pJumble,
        MakeCurveDefaults(0.0f, eParentCurves,
                          eProfile | eVariance | eClampProfile | eClampProduct | eDistribution | eInteger,
                          c_nNoProfile));
    CGenerationAlgorithm::ApplyCurveDefaults(
        p.m_pFavorSplits,
        MakeCurveDefaults(0.0f, eParentCurves | eVariance,
                          eProfile | eClampProfile | eClampProduct | eDistribution | eInteger, c_nNoProfile,
                          true, 0.0f, 1.0f));
    if (p.m_pAlignStyle != nullptr)
        p.m_pAlignStyle->SetInt(eAlignGroup);
    if (p.m_pAlign != nullptr)
        p.m_pAlign->SetBool(true);
}

// The list here and the one in AnyNumberPropertyModified must both name every member of
// SNumberModeProperties. A property missing here would stay visible while its mode is inactive;
// one missing there would not trigger regeneration.
bool IsNumberProperty(const SNumberModeProperties& p, const EyeProperty* pProperty)
{
    return IsOneOf(pProperty, {p.m_pNumber, p.m_pJumble, p.m_pSweep, p.m_pRoll, p.m_pFavorSplits,
                               p.m_pAlignStyle, p.m_pAlign});
}

bool AnyNumberPropertyModified(const SNumberModeProperties& p)
{
    return AnyModified(
        {p.m_pNumber, p.m_pJumble, p.m_pSweep, p.m_pRoll, p.m_pFavorSplits, p.m_pAlignStyle, p.m_pAlign});
}

// Number minus or plus one whole child.
void StepNumber(const SNumberModeProperties& p, bool bIncrease)
{
    if (p.m_pNumber == nullptr)
        return;
    // Rounds to the nearest whole number first, so a fractional value steps cleanly: 2.6 counts as
    // 3 and becomes 4 or 2.
    const int n = EyeTruncToInt(p.m_pNumber->m_fValue + 0.5f);
    // A decrease stops at 0.
    const int nNew = bIncrease ? n + 1 : std::max(0, n - 1);
    CGenerationAlgorithm::StepValue(p.m_pNumber, static_cast<float>(nNew));
}

// The placements of both modes; only the count differs.
bool GenerateNumber(const CGenerationAlgorithm& alg, const SNumberModeProperties& p, bool bProportional,
                    uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                    float* pFirst, float* pLast)
{
    // Without a usable length, a parent or a Number property the function returns true and leaves
    // the list untouched. The negated comparison also catches a length that is not a number.
    const float L = alg.GetUsableLength(fLength);
    if (!(L > 0.0f) || pParent == nullptr || p.m_pNumber == nullptr)
        return true;

    CGenerationAlgorithm::SStreams streams = alg.StartStreams(nSeed);
    // The list may already hold placements; centring and pruning below start here and leave those
    // alone.
    const size_t nStart = vList.size();

    // The count.
    const int e = pParent->GetCommonEditInt(CNode::eEditNumChildren);
    // The edit made on the parent is added to the curve's count in 64 bits, so the sum cannot
    // overflow before CapChildCount brings it back to an int.
    int d = 0;
    bool bCapped = false;
    if (bProportional)
    {
        const float a = alg.EvaluateForParent(p.m_pNumber, pParent, streams.m_nPlacement);
        const float r = alg.GetLengthRatio(pParent);
        d = CapChildCount(static_cast<long long>(e) + EyeTruncToInt(r * a + 0.5f), bCapped);
    }
    else
    {
        const float b = alg.EvaluateForParent(p.m_pNumber, pParent, streams.m_nPlacement);
        d = CapChildCount(static_cast<long long>(e) + EyeTruncToInt(b), bCapped);
    }

    const auto [fFirst, fLast] = alg.EvaluateBoundaries(pParent, streams, pFirst, pLast);

    int k = 1;
    float f = 1.0f;
    pParent->GetForkInfo(k, f);

    // Positions at the parent's bends when Favor splits is on.
    std::vector<float> vFavored;
    // This and the evaluations below are handed the same placement stream as Number. Reordering
    // them, or skipping one, can change every later draw for an unchanged seed.
    const float g = alg.EvaluateForParent(p.m_pFavorSplits, pParent, streams.m_nPlacement);
    if (g > 0.0f)
        alg.SampleFavorSplits(vFavored, g, pParent, p.m_pNumber, std::max(0, d));

    const bool bAlign = ReadPropertyBool(p.m_pAlign);
    const bool bGroup = ReadPropertyInt(p.m_pAlignStyle) == eAlignGroup;
    // Group alignment uses one angle, computed at the start of the parent, for all children. Any
    // style other than eAlignGroup computes an angle at each child's own position in the second
    // pass.
    const float fGroupAngle = (bAlign && bGroup) ? alg.ComputeAlignAngle(0.0f, pParent) : 0.0f;

    if (d > 0)
    {
        const float J = alg.EvaluateForParent(p.m_pJumble, pParent, streams.m_nPlacement);
        const float R = alg.EvaluateForParent(p.m_pRoll, pParent, streams.m_nPlacement);
        const float W = alg.EvaluateForParent(p.m_pSweep, pParent, streams.m_nPlacement);

        // A split parent gets more children beyond its fork; the angle step stays 1 / d.
        int nCount = d;
        // For k = 3, f = 0.25 and d = 4 the factor is 2 * 0.75 + 1 = 2.5, giving 10 children.
        // Their angle steps still are quarters, so they run on past a full turn. With f = 1 the
        // count stays d.
        if (k > 1)
            nCount = CapChildCount(
                EyeTruncToInt((static_cast<float>(k - 1) * (1.0f - f) + 1.0f) * static_cast<float>(d) + 0.5f),
                bCapped);

        float u = 0.0f;
        float fSmallest = 0.0f;
        float fLargest = 0.0f;
        for (int i = 0; i < nCount; ++i)
        {
            // Favoured positions are used up first, in their order; the children left over draw
            // theirs from the Number profile.
            if (static_cast<size_t>(i) < vFavored.size())
            {
                u = vFavored[static_cast<size_t>(i)];
            }
            else
            {
                // Without weight in the curve nothing is drawn and the previous position stays.
                float afSample[2];
                if (p.m_pNumber->RandomProfileSample(streams.m_nPlacement, afSample))
                    u = afSample[0];
            }
            const float r = NextRandom(streams.m_nPlacement);
            // Jumble shifts the step by up to half its value either way, and Sweep scales both.
            // With J = 0.2, W = 0.5, d = 4 and r = 1, child 1 gets (0.1 + 0.25) * 0.5 = 0.175.
            const float fAngle =
                ((2.0f * r - 1.0f) * J / 2.0f + static_cast<float>(i) / static_cast<float>(d)) * W;
            SPlacement placement = alg.MakePlacement(u, fFirst, fLast, fAngle);
            alg.FillSizeAndSink(placement, pParent, streams);
            vList.push_back(placement);
            // The first child sets both limits, because jitter or a negative sweep can leave 0
            // outside the range of the angles.
            if (i == 0 || fAngle < fSmallest)
                fSmallest = fAngle;
            if (i == 0 || fAngle > fLargest)
                fLargest = fAngle;
        }

        // Centre the angles, then roll and turn them toward up.
        const float fMiddle = (fSmallest + fLargest) / 2.0f;
        // A second pass is needed because the middle is known only once every angle has been
        // drawn. Angles 0 to 0.75 have the middle 0.375 and end up between -0.375 and 0.375.
        for (size_t i = nStart; i < vList.size(); ++i)
        {
            SPlacement& placement = vList[i];
            float fAlign = 0.0f;
            if (bAlign)
                fAlign = bGroup ? fGroupAngle : alg.ComputeAlignAngle(placement.m_fAbsolutePercent, pParent);
            placement.m_fAnglePercent = placement.m_fAnglePercent - fMiddle + fAlign + R;
        }
    }

    // Pruning also runs when no child was placed, then over an empty range.
    alg.ApplyPruning(vList, nStart, vList.size(), streams.m_nPlacement, pParent);
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Both modes

CGenAlgNumberMode::CGenAlgNumberMode(CGenerator* pGenerator, const char* szPrefix, float fDefaultNumber,
                                     bool bProportional)
    : CGenerationAlgorithm(pGenerator), m_szPrefix(szPrefix), m_fDefaultNumber(fDefaultNumber),
      m_bProportional(bProportional)
{
}

// The property pointers are not deleted here, as the properties were added to the generator's
// container.
CGenAlgNumberMode::~CGenAlgNumberMode() = default;

void CGenAlgNumberMode::CreateProperties()
{
    CreateNumberProperties(m_pGenerator, m_szPrefix, m_cProperties);
}

void CGenAlgNumberMode::SetDefaults()
{
    SetNumberDefaults(m_cProperties, m_fDefaultNumber);
}

void CGenAlgNumberMode::UpdateChangeFlags()
{
    // A change in this mode only asks for new placements, never for replaced nodes or a rebuilt
    // property bar.
    m_bReplaceNodes = false;
    m_bRegenerate = AnyNumberPropertyModified(m_cProperties);
    m_bRebuildPropertyBar = false;
}

bool CGenAlgNumberMode::Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength,
                                 CNode* pParent, float* pFirst, float* pLast)
{
    return GenerateNumber(*this, m_cProperties, m_bProportional, nSeed, vList, fLength, pParent, pFirst,
                          pLast);
}

bool CGenAlgNumberMode::HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive)
{
    // False for a property of another owner says only that this mode does not hide it.
    return (!bActive || bHideAll) && IsNumberProperty(m_cProperties, pProperty);
}

void CGenAlgNumberMode::ResetAlign()
{
    // Differs from SetDefaults, which switches Align on.
    if (m_cProperties.m_pAlign != nullptr)
        m_cProperties.m_pAlign->SetBool(false);
}

void CGenAlgNumberMode::DecreaseDensity()
{
    StepNumber(m_cProperties, false);
}

EyeProperty* CGenAlgNumberMode::GetCountProperty()
{
    return m_cProperties.m_pNumber;
}

void CGenAlgNumberMode::IncreaseDensity()
{
    StepNumber(m_cProperties, true);
}

// ---------------------------------------------------------------------------------------------
// Absolute

CGenerationAlgorithm* CreateAbsoluteNumberAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgAbsoluteNumber(pGenerator);
}

// The base class keeps the prefix as a bare pointer, so it has to outlive the object, as a string
// literal does.
CGenAlgAbsoluteNumber::CGenAlgAbsoluteNumber(CGenerator* pGenerator)
    : CGenAlgNumberMode(pGenerator, "Generation:Absolute:", 1.0f, false)
{
}

CGenAlgAbsoluteNumber::~CGenAlgAbsoluteNumber() = default;

// ---------------------------------------------------------------------------------------------
// Proportional

CGenerationAlgorithm* CreateProportionalAlgorithm(CGenerator* pGenerator)
{
    return new CGenAlgProportional(pGenerator);
}

CGenAlgProportional::CGenAlgProportional(CGenerator* pGenerator)
    : CGenAlgNumberMode(pGenerator, "Generation:Proportional:", 2.0f, true)
{
}

CGenAlgProportional::~CGenAlgProportional() = default;
