// Child placement on one parent node and the evaluation of curve-valued generator properties for
// instances.
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/ComputeBudget.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>
#include <utility>

namespace
{
constexpr float c_fTwoPi = 6.283185307179586f;

// Whether a force mesh container holds an attachment point. Containers carry no mesh test yet, so
// no point counts as contained: an include list rejects every placement, an exclude list none.
bool ContainerHoldsPoint(CForceObject*, const EyeVec3&)
{
    return false;
}

// The two terms of a property sample's noise coordinate that do not depend on the caller's key: the
// parent node's hierarchy seed and the generation seed, each / 1000.
std::pair<float, float> NoiseKeyTerms(const CGenerator& rGenerator, CNode* pParent)
{
    // A placement without a parent contributes 0 here, and so does a generator without a seed
    // property. A hierarchy seed of 2000 and a generation seed of 1500 give the terms 2.0 and 1.5.
    const float fHierarchy = pParent != nullptr ? static_cast<float>(pParent->GetHierarchySeed()) : 0.0f;
    const float fSeed = rGenerator.m_pGenerationSeedProperty != nullptr
                            ? static_cast<float>(ReadPropertyInt(rGenerator.m_pGenerationSeedProperty))
                            : 0.0f;
    return {fHierarchy / 1000.0f, fSeed / 1000.0f};
}

// The noise coordinate: the hierarchy term, the caller's key and the seed term, added in this order.
float NoiseKey(const std::pair<float, float>& rTerms, float fKey)
{
    // Float addition rounds differently in another order. Keeping the sum in one place lets the
    // direct evaluation and the one through gathered seeding arrive at the same coordinate, and so
    // at the same noise.
    return rTerms.first + fKey + rTerms.second;
}

// A placement the driver appends itself (single instance and extensions).
SPlacement MakeDriverPlacement(CGenerator* pGenerator, float fPercent)
{
    // Absolute and relative position start out equal. The caller still has to set the size, the
    // extension index and the priority before it appends the placement.
    SPlacement placement;
    placement.m_fAbsolutePercent = fPercent;
    placement.m_fRelativePercent = fPercent;
    placement.m_fAnglePercent = 0.0f;
    placement.m_pGenerator = pGenerator;
    return placement;
}
} // namespace

// Multiplies the curves up the parent chain for a child at position u on pNode. With three curves,
// the first is read at u, the second at pNode's own start position and the third at that of
// pNode's parent. Curves beyond the end of the chain count as 1, and a null pNode gives 1 for the
// whole product.
float CGenerator::ParentCurveProduct(CNode* pNode, CSplineProperty* pProperty, float u) const
{
    float f = 1.0f;
    CNode* pCurrent = pNode;
    for (size_t i = 0; i < pProperty->m_vParentCurves.size() && pCurrent != nullptr; ++i)
    {
        const EyeBezierSpline& cCurve = pProperty->m_vParentCurves[i];
        if (i == 0)
        {
            f *= EvaluateCurve(&cCurve, u);
        }
        else
        {
            f *= EvaluateCurve(&cCurve, pCurrent->m_fRelativeStartPercent);
            pCurrent = pCurrent->GetParentNode();
        }
    }
    return f;
}

float CGenerator::EvaluatePropertyForNode(CNode* pParent, CSplineProperty* pProperty, SRandomStream* pStream,
                                          float u, float v, float fKey) const
{
    if (pProperty == nullptr)
        return 0.0f;
    // A property that does not use parent curves is a constant: it takes nothing from pStream and
    // reads no noise.
    if (!pProperty->m_bUseParentCurves)
        return pProperty->m_fValue;
    const float f = ParentCurveProduct(pParent, pProperty, u);
    // fKey shifts the noise coordinate, so two properties sampled at the same place under
    // different keys do not follow each other.
    return pProperty->SampleValue(f, u, v, NoiseKey(NoiseKeyTerms(*this, pParent), fKey), pStream, &m_cNoise);
}

// Evaluates for a node that already exists, taking the position from the node itself, where
// EvaluatePropertyForNode takes it from the caller. The first two tests repeat those of
// EvaluateForSeeding to spare walking up the chain for a constant.
float CGenerator::EvaluatePropertyForParent(CNode* pNode, CSplineProperty* pProperty, SRandomStream* pStream,
                                            float fKey) const
{
    if (pProperty == nullptr)
        return 0.0f;
    if (!pProperty->m_bUseParentCurves)
        return pProperty->m_fValue;
    SNodeSeeding seeding;
    GatherNodeSeeding(pNode, seeding);
    return EvaluateForSeeding(seeding, pProperty, pStream, fKey);
}

// Collects what EvaluateForSeeding needs to know about a node, so one walk up the chain can serve
// many properties. The record keeps raw pointers to nodes and holds only while the chain and its
// positions stay as they are.
void CGenerator::GatherNodeSeeding(CNode* pNode, SNodeSeeding& rSeeding) const
{
    rSeeding.m_pNode = pNode;
    rSeeding.m_nStoredCurvePercents = 0;
    rSeeding.m_pMoreAncestors = nullptr;
    CNode* pCurrent = pNode;
    while (pCurrent != nullptr)
    {
        const CGenerator* pGenerator = pCurrent->GetGenerator();
        if (pGenerator == nullptr || pGenerator->m_nLevel == 0)
            break;
        // The record has a fixed number of slots. When they are full, the first ancestor that
        // found no place is remembered and EvaluateForSeeding continues from it; a null there
        // means the chain ended within the slots.
        if (rSeeding.m_nStoredCurvePercents == SNodeSeeding::c_nStoredAncestors)
        {
            rSeeding.m_pMoreAncestors = pCurrent;
            break;
        }
        rSeeding.m_afCurvePercent[rSeeding.m_nStoredCurvePercents++] =
            pCurrent->m_fRelativeStartPercentForParentCurve;
        pCurrent = pCurrent->GetParentNode();
    }

    // The noise key's terms; a record adds its key between them.
    const std::pair<float, float> sTerms = NoiseKeyTerms(*this, pNode != nullptr ? pNode->GetParentNode() : nullptr);
    // The hierarchy term comes from the node's parent, not from the node, which matches
    // EvaluatePropertyForNode, where the caller passes the parent.
    rSeeding.m_fHierarchyKey = sTerms.first;
    rSeeding.m_fSeedKey = sTerms.second;

    rSeeding.m_fU = 0.0f;
    rSeeding.m_fV = 0.0f;
    if (pNode != nullptr)
    {
        if (m_nLevel == 1)
        {
            // On the ground plane the position and angle are polar coordinates.
            const float r = pNode->m_fRelativeStartPercent;
            const float a = pNode->m_fAngleStartPercent;
            // r = 0.5 and a = 0.25 give u near 0 and v = 0.5. Angles 0 and 1 fall on the same
            // point, so the sampled values have no seam where the circle closes.
            rSeeding.m_fU = r * std::cos(c_fTwoPi * a);
            rSeeding.m_fV = r * std::sin(c_fTwoPi * a);
        }
        else
        {
            rSeeding.m_fU = pNode->m_fRelativeStartPercent;
            rSeeding.m_fV = pNode->m_fAngleStartPercent;
        }
    }
}

float CGenerator::EvaluateForSeeding(const SNodeSeeding& rSeeding, CSplineProperty* pProperty,
                                     SRandomStream* pStream, float fKey) const
{
    if (pProperty == nullptr)
        return 0.0f;
    if (!pProperty->m_bUseParentCurves)
        return pProperty->m_fValue;

    // Curve i scales by the position of the i-th node up the chain, as long as the chain lasts.
    float f = 1.0f;
    const size_t nCurves = pProperty->m_vParentCurves.size();
    // Only as many stored positions are used as the property has curves. With three curves and a
    // chain of two nodes, the third curve is not applied.
    const size_t nStored = std::min(nCurves, static_cast<size_t>(rSeeding.m_nStoredCurvePercents));
    for (size_t i = 0; i < nStored; ++i)
    {
        const float p = rSeeding.m_afCurvePercent[i];
        // A position of -100 or less switches its curve off for that node. The node still uses up
        // its curve index, so the curves after it stay with their own ancestors.
        if (p > -100.0f)
            f *= EvaluateCurve(&pProperty->m_vParentCurves[i], p);
    }
    CNode* pCurrent = nCurves > nStored ? rSeeding.m_pMoreAncestors : nullptr;
    for (size_t i = nStored; i < nCurves && pCurrent != nullptr; ++i)
    {
        CGenerator* pGenerator = pCurrent->GetGenerator();
        // The same end-of-chain test as in GatherNodeSeeding. The two must agree, or the result
        // would depend on how many ancestors happen to fit in the record.
        if (pGenerator == nullptr || pGenerator->m_nLevel == 0)
            break;
        const float p = pCurrent->m_fRelativeStartPercentForParentCurve;
        if (p > -100.0f)
            f *= EvaluateCurve(&pProperty->m_vParentCurves[i], p);
        pCurrent = pCurrent->GetParentNode();
    }

    const float fNoiseKey = NoiseKey({rSeeding.m_fHierarchyKey, rSeeding.m_fSeedKey}, fKey);
    return pProperty->SampleValue(f, rSeeding.m_fU, rSeeding.m_fV, fNoiseKey, pStream, &m_cNoise);
}

// Gives the curve product without SampleValue, so without noise and random draws. A property that
// does not use parent curves gives its constant instead.
float CGenerator::GetParentCurveScale(CNode* pNode, CSplineProperty* pProperty, float u) const
{
    if (pProperty == nullptr)
        return 0.0f;
    if (!pProperty->m_bUseParentCurves)
        return pProperty->m_fValue;
    return ParentCurveProduct(pNode, pProperty, u);
}

// nRecord is an index into the derived properties. An index out of range, an empty entry and a
// property that is not a spline all give 0.
float CGenerator::EvaluatePropertyCurve(uint32_t nRecord, float x) const
{
    if (nRecord >= m_vDerivedProperties.size() || m_vDerivedProperties[nRecord] == nullptr ||
        !m_vDerivedProperties[nRecord]->IsSplineProperty())
        return 0.0f;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(m_vDerivedProperties[nRecord]);
    // front() below needs at least one curve, so this call has to come first.
    pCurve->EnsureParentCurve();
    return EvaluateCurve(&pCurve->m_vParentCurves.front(), x);
}

// Returns null without a template and when memory or the budget runs out, so callers must test the
// result.
CNode* CGenerator::CreateNode(int32_t nCountHint)
{
    if (m_pTemplateNode == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>Attempting to create nodes from an invalid generator %s\n",
                  GetName().c_str());
        return nullptr;
    }
    // The new node (and the geometry it copies from the template) counts against this generator's
    // budget, not that of the parent whose compute makes it. Past the budget no node is made.
    CComputeBudgetScope cScope(&m_sComputeBudget);
    try
    {
        return m_pTemplateNode->CreateInstance(nCountHint, this);
    }
    catch (const std::bad_alloc&)
    {
        // Marks the budget as spent, which makes GeneratePlacements return early for this
        // generator from then on instead of running into the same failure at each parent.
        m_sComputeBudget.MarkExceeded();
        return nullptr;
    }
}

// Appends one parent's placements to vList in a fixed order: candidates from the parent or the
// mode, the budget check, knockout, containers, added placements, then index, seed and offsets.
// Rejected placements stay in the list with a flag. The result is the mode's own; it is false when
// the parent provides the placements or the generator may not place any, and true when a needed
// object is null.
bool CGenerator::GeneratePlacements(uint32_t nSeedAddend, std::vector<SPlacement>& vList, float fLength,
                                    CNode* pParent, bool bForce, int* pnParentProvides)
{
    if (m_pGenerationSeedProperty == nullptr || m_pTemplateNode == nullptr || pParent == nullptr)
        return true;

    // One stream feeds all draws of this call, so the same seeds repeat the same layout. Adding,
    // removing or moving a draw changes every draw after it.
    SRandomStream stream = 0;
    ReduceSeed(stream, nSeedAddend + static_cast<uint32_t>(ReadPropertyInt(m_pGenerationSeedProperty)));

    if (m_bHandDrawn || (!bForce && m_pTemplateNode->IsBatched()) || !m_bActive)
        return false;
    // A generator past its budget makes no more nodes in this pass.
    if (m_sComputeBudget.WasExceeded())
        return false;

    // The list may already hold placements; the new ones begin here. Knockout, the budget cut and
    // the finishing loop start from this index, while the container tests run over the whole list.
    const size_t nStart = vList.size();
    bool bParentProvidesPlacements = false;
    bool bResult = false;
    // The boundaries the mode reports; modes that report none leave the full parent.
    float fFirst = 0.0f;
    float fLast = 1.0f;
    const bool bOnePerParent = m_pTemplateNode->IsOnePerParent();

    // Discards a count left from earlier work on this thread, so that the second call below sees
    // only what was reserved for this list.
    CGenerationAlgorithm::TakeReservedPlacements();
    if (pParent->ProvidesChildPlacements(nStart))
    {
        bParentProvidesPlacements = true;
        // No mode runs in this branch to report the boundaries, so they are evaluated here. Both
        // get the stream, so their order matters for later draws.
        fFirst = EvaluatePropertyForParent(pParent, m_pFirstProperty, &stream, 0.0f);
        fLast = EvaluatePropertyForParent(pParent, m_pLastProperty, &stream, 0.0f);
        pParent->GenerateChildPlacements(vList, this, nSeedAddend, fFirst, fLast,
                                         static_cast<int32_t>(m_pAnchorsProperty->GetInt()));
    }
    else if (!bOnePerParent)
    {
        // Without an algorithm for the mode the result stays false and the boundaries stay 0 and
        // 1; the placements clicked by the user are still appended.
        if (CGenerationAlgorithm* pAlgorithm = GetAlgorithm(m_nMode))
            bResult = pAlgorithm->Generate(nSeedAddend, vList, fLength, pParent, &fFirst, &fLast);
        pParent->AppendClickPlacements(vList, this, fFirst, fLast, ReadPropertyInt(m_pClickPlaceProperty));
    }
    // The nodes of the new placements are reserved from the budget before any of them is made. A
    // batched kind makes no node per placement: it reserves its leaves' geometry as it places them.
    // What the mode reserved while it listed them is not reserved twice.
    const size_t nReserved = CGenerationAlgorithm::TakeReservedPlacements();
    // With 50 new placements of which the mode reserved 30, the bytes of 20 nodes are reserved
    // below. The comparison comes first because the unsigned difference would wrap if more were
    // reserved than listed.
    const size_t nNew = vList.size() - nStart;
    if (nNew > nReserved &&
        !m_sComputeBudget.Reserve((nNew - nReserved) * PlacementBudgetBytes(m_pTemplateNode)))
        m_bBudgetByCount.store(true, std::memory_order_relaxed);
    // Past the budget, none of them is made: the generator stops when the pass ends.
    if (nNew > 0 && m_sComputeBudget.WasExceeded())
        vList.resize(nStart);
    // A caller that passes the pointer gets the answer for this parent alone; otherwise it goes
    // into the generator's shared flag. That flag is atomic with relaxed order, as no other data
    // depends on when it is seen.
    if (pnParentProvides != nullptr)
        *pnParentProvides = bParentProvidesPlacements ? 1 : 0;
    else
        m_bParentProvidesPlacements.store(bParentProvidesPlacements, std::memory_order_relaxed);

    // Knockout: a generator-wide resolution plus the amount per placement against one draw.
    if (!bOnePerParent)
    {
        const float r = m_pResolutionProperty->EvaluateProfileCurve(0.0f);
        for (size_t j = nStart; j < vList.size(); ++j)
        {
            SPlacement& placement = vList[j];
            const float k =
                EvaluatePropertyForNode(pParent, m_pKnockoutProperty, nullptr, placement.m_fRelativePercent,
                                        placement.m_fAnglePercent, 20.0f);
            // Drawn for each new placement whatever its knockout, so a changed amount does not
            // shift the draws that follow. With an amount of 0.3 and a resolution of 0.1, a draw
            // below 0.4 rejects the placement.
            const float t = NextRandom(stream);
            if (k + r > t)
                placement.m_bRejected = 1;
        }
    }

    // Force mesh containers: every placement of the list is tested, not only the new ones. A placement
    // whose attachment point cannot be computed counts as outside every container.
    auto HeldByContainer = [&](size_t j, const std::vector<CForceObject*>& vContainers)
    {
        const SPlacement& placement = vList[j];
        EyeVec3 vPosition;
        EyeMatrix3 matFrame;
        EyeMatrix3 matAttach;
        float fPathValue = 0.0f;
        float fRadius = 0.0f;
        if (!pParent->AttachChild(placement.m_fAbsolutePercent, placement.m_fAnglePercent,
                                  placement.m_nAnchor, vPosition, matFrame, matAttach, fPathValue, fRadius,
                                  nullptr, static_cast<uint32_t>(j), this, true))
            return false;
        return std::any_of(vContainers.begin(), vContainers.end(),
                           [&](CForceObject* pContainer)
                           { return ContainerHoldsPoint(pContainer, vPosition); });
    };
    if (m_bUseIncludeContainers)
    {
        // Placements already rejected are passed over, which spares computing their attachment
        // point. An include list whose names match no force holds nothing and so rejects all the
        // others.
        for (size_t j = 0; j < vList.size(); ++j)
            if (!vList[j].m_bRejected && !HeldByContainer(j, m_vIncludeContainers))
                vList[j].m_bRejected = 1;
    }
    if (m_bUseExcludeContainers)
    {
        // The reverse of the include test: a placement whose attachment point cannot be computed
        // counts as outside and is kept.
        for (size_t j = 0; j < vList.size(); ++j)
            if (!vList[j].m_bRejected && HeldByContainer(j, m_vExcludeContainers))
                vList[j].m_bRejected = 1;
    }

    // Additional placements: the single instance of a one-per-parent kind, or extensions.
    if (bOnePerParent && !m_pTemplateNode->IsCapKind())
    {
        // Added after knockout and the container tests, so neither rejects this placement in the
        // present call. Cap kinds take no part.
        const float p = m_pTemplateNode->GetSingleChildPercent();
        SPlacement placement = MakeDriverPlacement(this, p);
        placement.m_fSizeScalar =
            EvaluatePropertyForNode(pParent, m_pSizeScalarProperty, nullptr, p, 0.0f, 22.0f);
        // The extension index tells the added placements apart: -1 for this single instance, -5
        // for an extension at the parent's start, and 0 or more for the candidate that is
        // extended.
        placement.m_nExtensionIndex = -1;
        placement.m_fPriority = NextRandom(stream);
        vList.push_back(placement);
    }
    else if (!bParentProvidesPlacements && pParent->AcceptsExtensionOf(m_pTemplateNode))
    {
        const int32_t nExtend = ReadPropertyInt(m_pExtendParentProperty);
        // Choice 7 extends the parent at its start: position 0 and the first spine point. The
        // other choices work at the end, with position 1 and the last point.
        if (nExtend == 7)
        {
            std::vector<SSpinePoint>* pSpine = nullptr;
            bool bThin = false;
            bool bBroken = false;
            pParent->GetExtensionCandidate(0, pSpine, bThin, bBroken);
            // The candidate may come back without a spine, and a start of zero radius offers
            // nothing to extend.
            if (pSpine != nullptr && !pSpine->empty() && pSpine->front().m_fRadius > 0.0f)
            {
                SPlacement placement = MakeDriverPlacement(this, 0.0f);
                placement.m_fSizeScalar =
                    EvaluatePropertyForNode(pParent, m_pSizeScalarProperty, nullptr, 0.0f, 0.0f, 22.0f);
                placement.m_nExtensionIndex = -5;
                placement.m_bExtension = 1;
                placement.m_fPriority = NextRandom(stream);
                vList.push_back(placement);
            }
        }
        else if (nExtend != 0)
        {
            const int32_t nCandidates = pParent->GetExtensionCount();
            for (int32_t i = 0; i < nCandidates; ++i)
            {
                std::vector<SSpinePoint>* pSpine = nullptr;
                bool bThin = false;
                bool bBroken = false;
                pParent->GetExtensionCandidate(i, pSpine, bThin, bBroken);
                bool bAccept = false;
                // With three candidates of which only index 2 is broken, choice 2 takes index 0,
                // choice 3 index 1, choice 6 index 2, and choice 8 indices 0 and 1. Unknown
                // choices accept none.
                switch (nExtend)
                {
                case 1:
                    bAccept = true;
                    break;
                case 2:
                    bAccept = i == 0 || nCandidates == 1;
                    break;
                case 3:
                    bAccept = i == 1;
                    break;
                case 4:
                    bAccept = bThin;
                    break;
                case 5:
                    bAccept = !bThin;
                    break;
                case 6:
                    bAccept = bBroken;
                    break;
                case 8:
                    bAccept = !bBroken;
                    break;
                default:
                    break;
                }
                // Written as a negated "greater than" so that a radius that is not a number is
                // refused along with zero and negative ones.
                if (!bAccept || pSpine == nullptr || pSpine->empty() || !(pSpine->back().m_fRadius > 0.0f))
                    continue;
                if (bBroken && m_pTemplateNode->AvoidsBreakExtensions())
                    continue;
                SPlacement placement = MakeDriverPlacement(this, 1.0f);
                placement.m_fSizeScalar =
                    EvaluatePropertyForNode(pParent, m_pSizeScalarProperty, nullptr, 1.0f, 0.0f, 22.0f);
                placement.m_bExtension = 1;
                placement.m_nExtensionIndex = i;
                placement.m_fPriority = NextRandom(stream);
                // The count is cut to a whole number: 2.9 gives 2 and 0.9 gives no extension. The
                // priority has been drawn by then, so later draws do not depend on the count.
                const int nCount = EyeTruncToInt(EvaluatePropertyForNode(
                    pParent, m_pExtendParentCountProperty, nullptr, 1.0f, 0.0f, 22.0f));
                if (nCount >= 1)
                {
                    placement.m_bSiblingExtension = nCount > 1;
                    for (int c = 0; c < nCount; ++c)
                    {
                        // Copies are spread evenly around the parent: a count of 3 gives 0, 1/3
                        // and 2/3 of a turn. They share size, priority and candidate index, and
                        // differ only in angle until the finishing loop.
                        placement.m_fAnglePercent = static_cast<float>(c) / static_cast<float>(nCount);
                        vList.push_back(placement);
                    }
                }
            }
        }
    }

    // Finishing: index, seed, shared rotation and position offsets, and the clip window.
    const bool bClip = m_pClipProperty->m_bEnabled;
    float fLo = 0.0f;
    float fHi = 1.0f;
    if (bClip)
    {
        // One margin per parent, sampled at the parent's own position. Boundaries of 0.2 and 0.8
        // with a margin of 0.1 let placements from 0.1 to 0.9 through; a negative margin narrows
        // the window.
        const float c = EvaluatePropertyForNode(pParent, m_pClipProperty, nullptr,
                                                pParent->GetRelativeStartPercent(), 0.0f, 26.0f);
        fLo = std::max(fFirst - c, 0.0f);
        fHi = std::min(fLast + c, 1.0f);
    }
    for (size_t j = nStart; j < vList.size(); ++j)
    {
        SPlacement& placement = vList[j];
        // Counts from 0 within this call, rejected placements included, so it is not the position
        // in vList.
        placement.m_nIndex = static_cast<int32_t>(j - nStart);
        const float t = NextRandom(stream);
        // Scales the draw to the positive 32-bit range: 0.5 becomes 1073741824. The draw must stay
        // below 1 for the result to fit.
        placement.m_iSeed = static_cast<int32_t>(static_cast<double>(t) * 2147483648.0);
        placement.m_fAnglePercent +=
            EvaluatePropertyForNode(pParent, m_pRotationProperty, &stream, placement.m_fRelativePercent,
                                    placement.m_fAnglePercent, 23.0f);
        // Comes after the rotation on purpose of order: the position is sampled at the angle
        // already turned, so swapping the two changes both values and draws.
        placement.m_fAbsolutePercent +=
            EvaluatePropertyForNode(pParent, m_pPositionProperty, &stream, placement.m_fRelativePercent,
                                    placement.m_fAnglePercent, 24.0f);
        // Tested after the position offset, so a placement pushed out of the window is rejected.
        // Extensions are exempt, since they sit at the very ends of the parent.
        if (bClip && !placement.m_bExtension &&
            (placement.m_fAbsolutePercent < fLo || placement.m_fAbsolutePercent > fHi))
            placement.m_bRejected = 1;
    }
    return bResult;
}

// Names are separated by white space, so a force whose name contains a space cannot be found.
// Forces sharing a name are all added, each at most once. vOut is not cleared here; PrepareCompute
// does that first.
void CGenerator::FindForceContainers(const std::string& strNames, std::vector<CForceObject*>& vOut) const
{
    if (m_pTreeModel == nullptr)
        return;
    std::istringstream stream(strNames);
    std::string strName;
    while (stream >> strName)
    {
        for (CForceObject* pForce : m_pTreeModel->m_vForces)
        {
            if (pForce != nullptr && pForce->GetName() == strName &&
                std::find(vOut.begin(), vOut.end(), pForce) == vOut.end())
                vOut.push_back(pForce);
        }
    }
}

void CGenerator::PrepareCompute()
{
    m_nMaPass = 0;
    // The property counts passes from 1 and the member from 0. A value of 3 gives 2, and
    // SetComputePass then refuses passes 0 and 1.
    m_nFirstPass = m_pPassProperty->GetInt() - 1;
    m_nComputePass = 0;
    // Both flags are cleared together so that TakeUpdateDone can report the coming update, which
    // it does once.
    m_bUpdateDone = false;
    m_bUpdateReported = false;
    m_bCountCapReported = false;

    if (m_pTemplateNode != nullptr)
        m_pTemplateNode->PrepareGeneratorPass(this, m_vDerivedProperties);

    m_vIncludeContainers.clear();
    const std::string strInclude = m_pIncludeContainersProperty->GetString();
    // The flag follows the text, not the forces found: names that match nothing still switch the
    // include test on.
    m_bUseIncludeContainers = !strInclude.empty();
    if (m_bUseIncludeContainers)
        FindForceContainers(strInclude, m_vIncludeContainers);
    m_vExcludeContainers.clear();
    const std::string strExclude = m_pExcludeContainersProperty->GetString();
    m_bUseExcludeContainers = !strExclude.empty();
    if (m_bUseExcludeContainers)
        FindForceContainers(strExclude, m_vExcludeContainers);

    // The position of the chosen behaviour among the force's behaviour records (0 for none chosen).
    for (SGeneratorForce& rBinding : m_vGeneratorForces)
        rBinding.RefreshBehaviorIndex();
}

void CGenerator::UpdateActiveState()
{
    const bool bActive = m_pActiveProperty->EvaluateProfileCurve(0.0f) >= 0.5f;
    // Compared before the new state is stored, so the nodes are invalidated only when the
    // generator really switches. A profile value of exactly 0.5 counts as active.
    if (bActive != m_bActive)
        InvalidateAllNodes();
    m_bActive = bActive;

    if (m_pTreeModel == nullptr)
    {
        m_bChildrenHidden = false;
    }
    else
    {
        std::vector<CGenerator*> vChildren;
        m_pTreeModel->GetChildren(this, vChildren);
        // all_of is true for an empty list, so a generator without children counts as having them
        // all hidden, while one without a tree model does not.
        m_bChildrenHidden = std::all_of(vChildren.begin(), vChildren.end(),
                                        [](CGenerator* pChild) { return pChild->IsHiddenOrIsolated(); });
    }
    m_bForceMarked = false;
}

// Returns whether the choice differs from the one held before, so it has to be compared before the
// new value is written.
bool CGenerator::SetClickPlace(int32_t nChoice)
{
    const bool bChanged = m_pClickPlaceProperty->GetInt() != nChoice;
    m_pClickPlaceProperty->SetInt(nChoice);
    return bChanged;
}

int32_t CGenerator::GetClickPlace()
{
    const int32_t nValue = m_pClickPlaceProperty->GetInt();
    // -2 reports a choice the kind does not support, or no template at all; the property itself
    // keeps its value.
    if (m_pTemplateNode == nullptr || !m_pTemplateNode->SupportsClickPlace(nValue))
        return -2;
    return nValue;
}

bool CGenerator::IsClickPlaceReady()
{
    return m_pTemplateNode != nullptr && m_pTemplateNode->SupportsClickPlace(-3) &&
           m_pClickPlaceProperty->GetInt() == -3;
}

bool CGenerator::HasMeshAlignment()
{
    return m_pMeshAlignmentProperty->GetInt() != 0;
}

bool CGenerator::HasDescendant(CGenerator* pGenerator) const
{
    if (m_pTreeModel == nullptr || pGenerator == nullptr)
        return false;
    std::vector<CGenerator*> vDescendants;
    // Asks the model for the whole list on each call, so a caller testing many generators does
    // better to fetch the list once. The cast is needed because GetDescendants takes a non-const
    // generator.
    m_pTreeModel->GetDescendants(const_cast<CGenerator*>(this), vDescendants);
    return std::find(vDescendants.begin(), vDescendants.end(), pGenerator) != vDescendants.end();
}
