/*
 * Holds what the generation modes have in common: a table that turns a mode number into an
 * algorithm object, neutral answers for modes without their own, and the steps for placing
 * children. StartStreams derives several random streams from the generator's seed and a caller's
 * seed; the boundaries are evaluated from one of them, MakePlacement maps a position between those
 * boundaries, and FillSizeAndSink completes the placement from two others. Results repeat only
 * while the draws from each stream keep their number and order. ReservePlacements charges
 * placements to the generator's compute budget and counts them per thread until
 * TakeReservedPlacements collects them.
 */
#include "model/graph/GenerationAlgorithm.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ClassicGeneration.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Indexed by mode number, like the factory table below, so both tables and the mode enumeration
// have to keep the same order.
const char* const g_aszGenerationModeNames[eGenerationModeCount] = {
    "Classic",    "Proportional", "Proportional steps", "Absolute", "Absolute steps",
    "Phyllotaxy", "Interval",     "Bifurcation",        "Flood",    "Parent"};

// The modes without an algorithm yet keep a null entry: generators then have no object for them.
TGenerationAlgorithmFactory g_apfnGenerationAlgorithms[eGenerationModeCount] = {
    &CreateClassicAlgorithm, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace
{
// Each thread has its own count, so threads that reserve at the same time need no lock. The count
// has to be taken on the thread that made the reservations.
thread_local size_t t_nReservedPlacements = 0;
} // namespace

// The placement, and for kinds that make a node per placement the node object and what it keeps
// besides its skins (a leaf keeps little; a branch or spine its child list and spine points). A
// batched kind makes no node: it reserves its leaves' geometry as it places them.
std::size_t PlacementBudgetBytes(CNode* pTemplate)
{
    if (pTemplate->IsBatched())
        return sizeof(SPlacement);
    return sizeof(SPlacement) + pTemplate->GetInstanceSize() +
           (pTemplate->IsLeafLike() ? SComputeBudget::c_uiLeafAllowanceBytes
                                    : SComputeBudget::c_uiNodeAllowanceBytes);
}

// Reserves budget for nCount placements in one step. With no template node or a count of 0 there
// is nothing to charge, and it succeeds without counting anything.
bool CGenerationAlgorithm::ReservePlacements(size_t nCount) const
{
    CNode* pTemplate = m_pGenerator != nullptr ? m_pGenerator->GetTemplateNode() : nullptr;
    if (pTemplate == nullptr || nCount == 0)
        return true;
    const size_t uiEach = PlacementBudgetBytes(pTemplate);
    // The division tests whether the product would overflow before it is formed; a wrapped product
    // would be small and could pass the budget.
    if (nCount > SIZE_MAX / uiEach || !m_pGenerator->m_sComputeBudget.Reserve(nCount * uiEach))
    {
        // The overflow case never reaches Reserve, so the budget is marked as exceeded here for
        // both cases. The second flag records that the number of placements was the cause; relaxed
        // order is enough to set it atomically, but it publishes no other data.
        m_pGenerator->m_sComputeBudget.MarkExceeded();
        m_pGenerator->m_bBudgetByCount.store(true, std::memory_order_relaxed);
        return false;
    }
    t_nReservedPlacements += nCount;
    return true;
}

// Hands over the calling thread's count and clears it, so a second call without new reservations
// returns 0.
size_t CGenerationAlgorithm::TakeReservedPlacements()
{
    const size_t nCount = t_nReservedPlacements;
    t_nReservedPlacements = 0;
    return nCount;
}

// Null reads as 0. Inside an OpenMP parallel region the number is taken from GetValue() and not
// through the property's own GetInt().
int32_t ReadPropertyInt(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return 0;
    if (omp_in_parallel())
        return pProperty->GetValue().GetInt();
    return pProperty->GetInt();
}

bool ReadPropertyBool(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    if (omp_in_parallel())
        return pProperty->GetValue().GetBool();
    return pProperty->GetBool();
}

// Returns null for a number outside the table and for a mode whose entry is null, so the result
// has to be tested before use.
CGenerationAlgorithm* CreateGenerationAlgorithm(int32_t nMode, CGenerator* pGenerator)
{
    if (nMode < 0 || nMode >= eGenerationModeCount || g_apfnGenerationAlgorithms[nMode] == nullptr)
        return nullptr;
    return g_apfnGenerationAlgorithms[nMode](pGenerator);
}

namespace
{
constexpr float c_fRadiansToDegrees = 57.29577951308232f;

// Angle in degrees between two vectors; 0 when either has zero length.
float GenerationAngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    // Rounding can push the cosine of parallel vectors just beyond 1, for which acos gives NaN;
    // the clamp prevents that.
    const float fCos = std::clamp(a.Dot(b) / fLengths, -1.0f, 1.0f);
    return std::acos(fCos) * c_fRadiansToDegrees;
}
} // namespace

CGenerationAlgorithm::CGenerationAlgorithm(CGenerator* pGenerator) : m_pGenerator(pGenerator) {}

CGenerationAlgorithm::~CGenerationAlgorithm() = default;

void CGenerationAlgorithm::SetClassicCount(uint32_t) {}

bool CGenerationAlgorithm::GetReplaceNodes()
{
    return m_bReplaceNodes;
}

bool CGenerationAlgorithm::GetRegenerate()
{
    return m_bRegenerate;
}

bool CGenerationAlgorithm::GetRebuildPropertyBar()
{
    return m_bRebuildPropertyBar;
}

bool CGenerationAlgorithm::DependsOnParentDetail()
{
    return false;
}

void CGenerationAlgorithm::ResetAlign() {}

void CGenerationAlgorithm::DecreaseDensity() {}

void CGenerationAlgorithm::IncreaseDensity() {}

// Null, here and in the next two functions, stands for a mode without such a property.
EyeProperty* CGenerationAlgorithm::GetJumbleProperty()
{
    return nullptr;
}

EyeProperty* CGenerationAlgorithm::GetCountProperty()
{
    return nullptr;
}

EyeProperty* CGenerationAlgorithm::GetSpreadProperty()
{
    return nullptr;
}

// Finds the turn about the attachment frame's Z axis that brings its Y axis closest to world up. A
// result of 0 means that there is no parent, no attachment or nothing to turn; a computed turn
// lies between 1 and 2, so the two cannot be confused.
float CGenerationAlgorithm::ComputeAlignAngle(float p, CNode* pParent) const
{
    if (pParent == nullptr)
        return 0.0f;
    EyeVec3 vPosition;
    EyeMatrix3 matFrame;
    EyeMatrix3 matAttach;
    float fPathValue = 0.0f;
    float fRadius = 0.0f;
    if (!pParent->AttachChild(p, 0.0f, pParent->m_nAnchorIndex, vPosition, matFrame, matAttach, fPathValue,
                              fRadius, nullptr, pParent->m_uiSeedId, m_pGenerator, true))
        return 0.0f;

    const EyeVec3 vY = matFrame.GetRow(1);
    const EyeVec3 vZ = matFrame.GetRow(2);
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    // Nothing to turn when Y points up already (or has no length).
    if (GenerationAngleBetween(vY, vUp) <= 0.001f)
        return 0.0f;

    // The part of up that is perpendicular to the frame's Z axis.
    EyeVec3 v = vUp;
    // Dividing by the squared length lets Z have any length. For Z = (0.6, 0, 0.8) the result is v
    // = (-0.48, 0, 0.36). If Z itself points up or down, v shrinks to nothing and the angle
    // becomes 0.
    const float fZZ = vZ.Dot(vZ);
    if (fZZ != 0.0f)
        v = vUp - vZ * (vUp.Dot(vZ) / fZZ);
    const float fTheta = GenerationAngleBetween(vY, v);

    // The angle between two vectors has no sign, so the frame is turned both ways and the turn
    // that leaves Y nearer to up is kept. A tie keeps the positive one.
    EyeMatrix3 matPlus = matFrame;
    matPlus.RotateZ(fTheta);
    EyeMatrix3 matMinus = matFrame;
    matMinus.RotateZ(-fTheta);
    const float fPlus = GenerationAngleBetween(matPlus.GetRow(1), vUp);
    const float fMinus = GenerationAngleBetween(matMinus.GetRow(1), vUp);
    const float fPhi = (fMinus < fPlus) ? -fTheta : fTheta;
    // Turns from -180 to 180 degrees map to 1 to 2, with 1.5 for no turn: 90 degrees gives 1.75
    // and -90 gives 1.25.
    return 1.5f + fPhi / 360.0f;
}

// Compares the parent's length, with its size scale divided out, to the template's nominal length:
// length 12, scale 2 and nominal length 3 give 2. Without a usable nominal length the ratio is 1;
// a missing parent or a scale of 0 gives 0.
float CGenerationAlgorithm::GetLengthRatio(CNode* pParent) const
{
    if (pParent == nullptr)
        return 0.0f;
    const float s = pParent->GetSizeScalar();
    if (s == 0.0f)
        return 0.0f;
    CNode* pTemplate = m_pGenerator->GetTemplateNode();
    const float n = pTemplate != nullptr ? pTemplate->GetNominalLength(m_pGenerator) : 0.0f;
    if (n > 0.0f)
        return pParent->GetLength() / s / n;
    return 1.0f;
}

// Builds a density curve from the parent's bends, each weighted by the number property's profile
// at its position, and has nCount samples distributed along it. When it returns early, vOut is
// left as it was.
void CGenerationAlgorithm::SampleFavorSplits(std::vector<float>& vOut, float fFavor, CNode* pParent,
                                             CSplineProperty* pNumber, int nCount) const
{
    if (pParent == nullptr || pNumber == nullptr)
        return;
    std::vector<std::pair<float, float>> vBends;
    pParent->GetBendPoints(vBends);
    if (vBends.empty())
        return;
    std::vector<float> vWeights;
    vWeights.reserve(vBends.size());
    float c = 0.0f;
    for (const std::pair<float, float>& bend : vBends)
    {
        float w = bend.second * pNumber->EvaluateProfileCurve(bend.first);
        // A weak bend is set below zero, not merely near it: strength 0.8 with a profile of 0.1
        // gives 0.08, which becomes -0.1.
        if (w < 0.1f)
            w = -0.1f;
        vWeights.push_back(w);
        // The maximum starts at 0, so if every bend is weak it stays there and the function leaves
        // before dividing by it.
        c = std::max(c, w);
    }
    if (c <= 0.0f)
        return;
    EyeBezierSpline cCurve;
    for (size_t i = 0; i < vBends.size(); ++i)
        cCurve.AddControlPoint(EyeVec2(vBends[i].first, vWeights[i] / c), EyeVec2(1.0f, 0.0f), 0.0f);
    cCurve.BuildDistribution(static_cast<unsigned int>(std::max(nCount, 0)), vOut, fFavor * 10.0f);
}

// Rejected placements are marked, not removed, so indices into the list stay valid. One number is
// drawn per placement in the range whatever the outcome, which keeps the later draws in step when
// the curve changes. With a keep value of 0.7, a draw of 0.75 rejects and 0.6 keeps.
void CGenerationAlgorithm::ApplyPruning(std::vector<SPlacement>& vList, size_t nFirst, size_t nEnd,
                                        SRandomStream& stream, CNode* pParent) const
{
    CSplineProperty* pPruning = m_pGenerator->m_pPruningProperty;
    if (pPruning == nullptr)
        return;
    nEnd = std::min(nEnd, vList.size());
    for (size_t i = nFirst; i < nEnd; ++i)
    {
        const float fKeep = m_pGenerator->GetParentCurveScale(pParent, pPruning, vList[i].m_fRelativePercent);
        const float r = NextRandom(stream);
        if (r > fKeep)
            vList[i].m_bRejected = 1;
    }
}

float CGenerationAlgorithm::GetUsableLength(float fLength) const
{
    CNode* pTemplate = m_pGenerator->GetTemplateNode();
    const float fMultiplier = pTemplate != nullptr ? pTemplate->GetPlacementMultiplier() : 1.0f;
    return fLength * fMultiplier;
}

// Mixes the two seeds differently for most streams, so that a draw for one quantity does not shift
// another. With s = 100 and nSeed = 7 the inputs are 107 for placement and size, 93 for sink, 114
// for step and 191 for spiral. The arithmetic is unsigned, so s - nSeed wraps around when nSeed is
// larger.
CGenerationAlgorithm::SStreams CGenerationAlgorithm::StartStreams(uint32_t nSeed) const
{
    uint32_t s = 0;
    if (EyeProperty* pSeed = m_pGenerator->m_pGenerationSeedProperty)
        s = static_cast<uint32_t>(ReadPropertyInt(pSeed));
    SStreams streams;
    streams.m_nPlacement = (s + nSeed) % 9999u;
    ReduceSeed(streams.m_nSize, s + nSeed);
    ReduceSeed(streams.m_nSink, s - nSeed);
    ReduceSeed(streams.m_nStep, s + 2u * nSeed);
    ReduceSeed(streams.m_nSpiral, s + 13u * nSeed);
    return streams;
}

float CGenerationAlgorithm::EvaluateForParent(CSplineProperty* pProperty, CNode* pParent,
                                              SRandomStream& stream) const
{
    if (pProperty == nullptr)
        return 0.0f;
    return m_pGenerator->EvaluatePropertyForParent(pParent, pProperty, &stream, 0.0f);
}

// The position and angle of the placement have to be set first, because both evaluations read
// them. A missing property leaves the placement's own default in place.
void CGenerationAlgorithm::FillSizeAndSink(SPlacement& placement, CNode* pParent, SStreams& streams) const
{
    if (CSplineProperty* pSize = m_pGenerator->m_pSizeScalarProperty)
        placement.m_fSizeScalar = m_pGenerator->EvaluatePropertyForNode(
            pParent, pSize, &streams.m_nSize, placement.m_fRelativePercent, placement.m_fAnglePercent, 22.0f);
    if (CSplineProperty* pSink = m_pGenerator->m_pSinkProperty)
        placement.m_fSinkAmount = m_pGenerator->EvaluatePropertyForNode(
            pParent, pSink, &streams.m_nSink, placement.m_fRelativePercent, placement.m_fAnglePercent, 25.0f);
}

// u is the fraction of the way between the boundaries: 0.25 between 0.2 and 0.6 gives an absolute
// position of 0.3. Boundaries in reverse order run backwards, and the result is held within 0 to
// 1. Size and sink are not filled here.
SPlacement CGenerationAlgorithm::MakePlacement(float u, float fFirst, float fLast, float fAngle) const
{
    SPlacement placement;
    placement.m_fRelativePercent = u;
    placement.m_fAbsolutePercent = std::clamp(fFirst + (fLast - fFirst) * u, 0.0f, 1.0f);
    placement.m_fAnglePercent = fAngle;
    placement.m_pGenerator = m_pGenerator;
    return placement;
}

CGenerationAlgorithm::SBoundaries CGenerationAlgorithm::EvaluateBoundaries(CNode* pParent, SStreams& streams,
                                                                           float* pFirst, float* pLast) const
{
    SBoundaries b;
    // Both boundaries are given the same stream, so their order matters: swapping these two lines
    // could change the random part of each.
    b.m_fFirst = EvaluateForParent(m_pGenerator->m_pFirstProperty, pParent, streams.m_nPlacement);
    b.m_fLast = EvaluateForParent(m_pGenerator->m_pLastProperty, pParent, streams.m_nPlacement);
    if (pFirst != nullptr)
        *pFirst = b.m_fFirst;
    if (pLast != nullptr)
        *pLast = b.m_fLast;
    return b;
}

void CGenerationAlgorithm::AppendEditedChildren(std::vector<SPlacement>& vList, CNode* pParent,
                                                SStreams& streams, float fFirst, float fLast) const
{
    // The edit comes from the file as it was saved: no more children than any mode places per parent.
    const int e = std::min(pParent->GetCommonEditInt(CNode::eEditNumChildren), GenerationMode::c_nMaxChildrenPerParent);
    // An edit of 0 or less adds nothing.
    for (int i = 0; i < e; ++i)
    {
        // Two separate statements fix which draw is the position and which is the angle; as
        // arguments of one call their order would be unspecified.
        const float r1 = NextRandom(streams.m_nPlacement);
        const float r2 = NextRandom(streams.m_nPlacement);
        SPlacement placement = MakePlacement(r1, fFirst, fLast, r2);
        FillSizeAndSink(placement, pParent, streams);
        vList.push_back(placement);
    }
}

void CGenerationAlgorithm::RecentreAngles(std::vector<SPlacement>& vList, size_t nFirst, size_t nEnd,
                                          float fOffset)
{
    nEnd = std::min(nEnd, vList.size());
    // Has to come before the first element is read, since the range may be empty or start past the
    // end of the list.
    if (nFirst >= nEnd)
        return;
    float fSmallest = vList[nFirst].m_fAnglePercent;
    float fLargest = fSmallest;
    for (size_t i = nFirst; i < nEnd; ++i)
    {
        fSmallest = std::min(fSmallest, vList[i].m_fAnglePercent);
        fLargest = std::max(fLargest, vList[i].m_fAnglePercent);
    }
    const float fMiddle = (fSmallest + fLargest) * 0.5f;
    for (size_t i = nFirst; i < nEnd; ++i)
        vList[i].m_fAnglePercent = vList[i].m_fAnglePercent - fMiddle + fOffset;
}

float CGenerationAlgorithm::EvaluateRawProfile(CSplineProperty* pProperty, float x)
{
    if (pProperty == nullptr)
        return 0.0f;
    // The curve may not exist yet, so it is ensured before the pointer is read.
    pProperty->EnsureProfileCurve();
    return EvaluateCurve(pProperty->m_pProfileCurve, x);
}

void CGenerationAlgorithm::ApplyCurveDefaults(CSplineProperty* pProperty, const SCurveDefaults& defaults)
{
    if (pProperty == nullptr)
        return;
    // Each setting has three states: negative leaves the property's flag alone, 0 clears it and a
    // positive number sets it. Observers are notified only when a flag is written, even if its
    // value stays the same.
    auto SetOption = [pProperty](int8_t nSetting, auto pfnSet)
    {
        if (nSetting < 0)
            return;
        pfnSet(nSetting != 0);
        pProperty->NotifyChanged();
    };
    SetOption(defaults.m_nVariance, [pProperty](bool b) { pProperty->m_bUseVariance = b; });
    SetOption(defaults.m_nParentCurves, [pProperty](bool b) { pProperty->m_bUseParentCurves = b; });
    SetOption(defaults.m_nProfile, [pProperty](bool b) { pProperty->m_bUseProfileCurve = b; });
    SetOption(defaults.m_nDistribution, [pProperty](bool b) { pProperty->m_bProfileIsDistribution = b; });
    SetOption(defaults.m_nInteger, [pProperty](bool b) { pProperty->m_bIntegerValued = b; });
    SetOption(defaults.m_nClampProfile, [pProperty](bool b) { pProperty->m_bClampProfile = b; });
    SetOption(defaults.m_nClampProduct, [pProperty](bool b) { pProperty->m_bClampParentProduct = b; });
    // The editor labelling of parent levels is set silently.
    if (defaults.m_nPerParentLevels >= 0)
        pProperty->m_bGenerationCurve = defaults.m_nPerParentLevels != 0;

    pProperty->SetValue(defaults.m_fValue);
    pProperty->SetVariance(defaults.m_fVariance);
    if (defaults.m_bRange)
    {
        pProperty->m_fValueMin = defaults.m_fRangeMin;
        pProperty->m_fValueMax = defaults.m_fRangeMax;
    }
    // Ensured first because front() on an empty list is undefined. Only the first parent curve
    // gets the preset; further levels keep theirs.
    pProperty->EnsureParentCurve();
    pProperty->m_vParentCurves.front().SetPreset(1);
    // Preset 0 means that the profile is left alone, so no profile curve is made for it here.
    if (defaults.m_nProfilePreset != 0)
    {
        pProperty->EnsureProfileCurve();
        pProperty->m_pProfileCurve->SetPreset(defaults.m_nProfilePreset);
    }
}

void CGenerationAlgorithm::StepValue(CSplineProperty* pProperty, float fValue)
{
    if (pProperty == nullptr)
        return;
    pProperty->SetValue(fValue);
    pProperty->GetReal();
    // Without an application object the value is still set; only showing the property's group is
    // left out.
    if (g_pSysApp != nullptr)
        g_pSysApp->ShowPropertyGroup(pProperty->GetLabel());
}
