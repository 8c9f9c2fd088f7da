// The spine node's geometry step: materials, the level record, the geometry samples of level 0
// (segment fractions with weld rings, fork, break and prune cuts, resampled from the full-resolution
// spines), the branch tubes and caps, and the sink into the parent.

#include "generators/spine/SpineNode.h"

#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Inserts f before the first element greater than f; answers its position, -1 when none is greater.
int32_t InsertFraction(std::vector<float>& v, float f)
{
    // An equal element counts as not greater, so f goes in behind it: 0.5 into {0, 0.5, 1} answers
    // 2 and leaves two neighbours of the same value. The callers thin such pairs out afterwards.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] > f)
        {
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), f);
            return static_cast<int32_t>(i);
        }
    // The list is unchanged here. Callers test for -1 before using the answer as an index.
    return -1;
}

// The position of an element equal to f, else of f inserted.
int32_t LocateFraction(std::vector<float>& v, float f)
{
    // The comparison is exact, so a value that differs only by rounding gets an element of its
    // own, right beside the near match.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == f)
            return static_cast<int32_t>(i);
    return InsertFraction(v, f);
}

EyeVec3 UnitOrSame(const EyeVec3& v)
{
    // A zero vector comes back as it is, since it has no direction and normalizing it would divide
    // by zero.
    return v.Length() > 0.0f ? v.Normalized() : v;
}
} // namespace

// The two flags select independent halves, so fronds can be dropped while the tube stays, and the
// other way round. The part object and its sample points survive either way.
void CSpineNode::ReleasePart(SSpinePart& rPart, bool bBranch, bool bFrond)
{
    if (bBranch)
    {
        if (rPart.m_pBranchSkin != nullptr)
            rPart.m_pBranchSkin->Release();
        rPart.m_pBranchSkin.reset();
        rPart.m_pCap.reset();
    }
    if (bFrond)
    {
        // The points carry start and count of their frond vertices. These refer to the skin
        // dropped below, so they go back to -1 and 0 together with it.
        for (SSpinePoint& rPoint : rPart.m_vPoints)
        {
            rPoint.m_nFrondStart = -1;
            rPoint.m_nFrondCount = 0;
        }
        rPart.m_uiFrondStart = 0;
        rPart.m_uiFrondEnd = 0;
        rPart.m_fFrondLength = 0.0f;
        rPart.m_uiFrondCount = 0;
        rPart.m_uiFrondIndexCount = 0;
        rPart.m_pFrondSkin.reset();
        rPart.m_pFrondMeshSkin.reset();
    }
}

void CSpineNode::ReleaseBranchGeometry()
{
    for (std::unique_ptr<SSpineLod>& rpLevel : m_vLods)
    {
        for (int p = 0; p < (m_bBifurcated ? 3 : 1); ++p)
            if (SSpinePart* pPart = rpLevel->m_apParts[static_cast<size_t>(p)].get())
                ReleasePart(*pPart, true, false);
        // ReleasePart leaves the ring ranges of the points alone, so those of the main part are
        // reset here.
        if (SSpinePart* pMain = rpLevel->m_apParts[0].get())
            for (SSpinePoint& rPoint : pMain->m_vPoints)
            {
                rPoint.m_nRingStart = -1;
                rPoint.m_nRingCount = 0;
            }
    }
}

// Visits slots 1 and 2 without asking m_bBifurcated, because it is called once that flag is
// already false. The other two release methods would then stop after slot 0.
void CSpineNode::ReleaseArms()
{
    for (std::unique_ptr<SSpineLod>& rpLevel : m_vLods)
        if (rpLevel != nullptr)
            for (size_t p = 1; p < 3; ++p)
                if (std::unique_ptr<SSpinePart>& rpArm = rpLevel->m_apParts[p])
                {
                    ReleasePart(*rpArm, true, true);
                    rpArm.reset();
                }
}

void CSpineNode::ReleaseFrondGeometry()
{
    for (std::unique_ptr<SSpineLod>& rpLevel : m_vLods)
        for (int p = 0; p < (m_bBifurcated ? 3 : 1); ++p)
            if (SSpinePart* pPart = rpLevel->m_apParts[static_cast<size_t>(p)].get())
                ReleasePart(*pPart, false, true);
}

// Collects into the working box that BuildLevelSamples empties for the front level and that
// ComputeGeometry finally hands to SetBoundingBox.
void CSpineNode::GrowBounds(const EyeVec3& v)
{
    m_cWorkBounds.Include(v);
}

// The order matters: materials, part slots, samples, frond counts, skins, occlusion, sink.
// BuildLevelSamples may end the fork, so whatever depends on the number of parts is worked out
// after it.
void CSpineNode::ComputeGeometry()
{
    m_bHasSkin = false;
    // Without a spine, or for a rejected node, the step stops with m_bHasSkin false, and the
    // levels and the bounding box keep their earlier state.
    if (m_apSpines[0] == nullptr || m_apSpines[0]->empty() || m_bRejected)
        return;

    // Materials: the node's own choice, else its spine parent's.
    CNode* pParent = GetParentNode();
    const int32_t anRecords[3] = {eMaterialsBranch, eMaterialsCap, eMaterialsFrond};
    int32_t anMaterials[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        // Zero stands for no choice of its own, and only then is the parent asked. A root node
        // without a choice keeps 0.
        anMaterials[i] = m_aDerivedValues[anRecords[i]].GetIntOverride(m_vEdits);
        // A spine parent answers its resolved material of the same list; other kinds answer 0.
        if (anMaterials[i] == 0 && pParent != nullptr)
            anMaterials[i] = pParent->QueryIntValue(anRecords[i]);
    }
    m_nBranchMaterial = anMaterials[0];
    m_nCapMaterial = anMaterials[1];
    m_nFrondMaterial = anMaterials[2];

    // The level is rebuilt whenever a part slot in use is empty, so that nothing below meets one.
    const auto LevelIncomplete = [this]()
    {
        const auto& rapParts = m_vLods.front()->m_apParts;
        return rapParts[0] == nullptr ||
               (m_bBifurcated && (rapParts[1] == nullptr || rapParts[2] == nullptr));
    };
    // The size test has to come first: with no levels, LevelIncomplete would call front() on an
    // empty vector.
    if (m_vLods.size() != 1 || LevelIncomplete())
    {
        // Runs before clear(), because ReleasePart calls Release on the branch skins, which
        // dropping the level pointers here would not do explicitly.
        ReleaseBranchGeometry();
        ReleaseFrondGeometry();
        m_vLods.clear();
        m_vLods.push_back(std::make_unique<SSpineLod>());
        SSpineLod& rNew = *m_vLods.front();
        rNew.m_apParts[0] = std::make_unique<SSpinePart>();
        if (m_bBifurcated)
        {
            rNew.m_apParts[1] = std::make_unique<SSpinePart>();
            rNew.m_apParts[2] = std::make_unique<SSpinePart>();
        }
    }
    SSpineLod& rLevel = *m_vLods.front();
    EvaluateWelding();
    // Can clear m_bBifurcated when an arm turns out too short, so the flag must be read again
    // after this call.
    BuildLevelSamples(rLevel, 0.0f);
    // A fork that ended (here or in the compute) leaves no arms behind for drawing, bones and export.
    if (!m_bBifurcated)
        ReleaseArms();
    const SSpinePart& rMain = *rLevel.m_apParts[0];
    // The main part ends at the fork and an arm's length counts from there, so the longer arm is
    // added: a trunk of 4 with arms of 3 and 5 gives 9.
    m_fGeometryLength = rMain.m_fLength;
    if (m_bBifurcated)
        m_fGeometryLength += std::max(rLevel.m_apParts[1]->m_fLength, rLevel.m_apParts[2]->m_fLength);
    EvaluateWelding();
    const bool bBranch = GetValueBool(eTypesBranch);
    const bool bFrond = GetValueBool(eTypesFrond);
    if (!bBranch)
        ReleaseBranchGeometry();
    if (!bFrond)
        ReleaseFrondGeometry();
    // Clears bits 0 and 2 (5 is binary 101) and keeps the other flags.
    rLevel.m_uFlags &= static_cast<uint8_t>(~5u);

    // Truncated towards zero, at least 1; a product beyond the integer range stays at its top (the
    // sheet builder then bounds the copies it stores).
    const float fFronds = static_cast<float>(GetValueInt(eFrondCount)) * GetCurveValue(eLodFrondCount, 0.0f);
    // For example, 5 fronds at a curve value of 0.5 give 2.5 and so 2. The negated test also sends
    // a NaN to 1. 2147483520 is the largest float below 2^31; casting anything from 2^31 up to
    // int32_t would be undefined.
    const int32_t nFronds = !(fFronds >= 1.0f)         ? 1
                            : fFronds >= 2147483520.0f ? INT32_MAX
                                                       : static_cast<int32_t>(fFronds);
    const int nParts = m_bBifurcated ? 3 : 1;
    // Stored after the releases above, since ReleasePart sets this count to zero. The frond loop
    // below reads it back for each part.
    for (int p = 0; p < nParts; ++p)
        rLevel.m_apParts[static_cast<size_t>(p)]->m_uiFrondCount = static_cast<uint32_t>(nFronds);

    if (bBranch)
    {
        m_bBranchLodPositions = false;
        BuildBranchSkin(rLevel, 0.0f);
    }
    else
        for (int p = 0; p < nParts; ++p)
            ReleasePart(*rLevel.m_apParts[static_cast<size_t>(p)], true, false);

    m_bFrondLimitHit = false;
    if (bFrond)
    {
        m_bFrondLodPositions = false;
        m_bFrondMappingFailed = false;
        const bool bLeafStyle = GetValueBool(eTypesLeafStyle);
        // Both flags are tested again on each pass, so a part that ends the fork or sets
        // m_bFrondMappingFailed while it is built keeps the later parts from being built.
        for (int p = 0; p < nParts && p < (m_bBifurcated ? 3 : 1) && !m_bFrondMappingFailed; ++p)
        {
            SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(p)];
            m_uiCurrentFrondCount = rPart.m_uiFrondCount;
            BuildFrondPart(rLevel, 0.0f, p);
            // Leaf-style frond vertices are kept relative to the node's start.
            if (rPart.m_pFrondSkin != nullptr && rPart.m_pFrondSkin->m_uiNumVertices > 0 && bLeafStyle)
                for (uint32_t i = 0; i < rPart.m_pFrondSkin->m_uiNumVertices; ++i)
                {
                    // Both positions move by the same anchor, so the offset between a vertex and
                    // its level-of-detail target stays the same.
                    rPart.m_pFrondSkin->m_pVertices[i].m_vPosition -= rPart.m_pFrondSkin->m_vAnchor;
                    rPart.m_pFrondSkin->m_pVertices[i].m_vLodPosition -= rPart.m_pFrondSkin->m_vAnchor;
                }
            for (CSkin* pSkin : {rPart.m_pFrondSkin.get(), rPart.m_pFrondMeshSkin.get()})
                if (pSkin != nullptr)
                    pSkin->ApplyAmbientOcclusion(true, false);
        }
    }
    // The vertex-bound warning is said again only after a step that needed no lowering.
    m_bFrondLimitSaid = m_bFrondLimitHit;

    for (int p = 0; p < nParts; ++p)
    {
        SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(p)];
        if (rPart.m_pCap != nullptr && rPart.m_pBranchSkin != nullptr)
            rPart.m_pCap->SetLodTargets(*rPart.m_pBranchSkin, false, false);
        if (rPart.m_pBranchSkin != nullptr)
            rPart.m_pBranchSkin->ApplyAmbientOcclusion(true, false);
    }

    // Sink the geometry into the parent along the growth direction of the second sample.
    EyeBounds cBox = m_cWorkBounds;
    // The sink takes its direction from the second sample, so a main part with fewer than two
    // samples is left where it is.
    if (rMain.m_vPoints.size() > 1)
    {
        // With a growth direction of (0, 0, 1) and a sink of 0.2, o is (0, 0, 0.2) and the skins
        // move by -0.2 in z. The sample points are not moved.
        const EyeVec3 o = rMain.m_vPoints[1].m_mOrientation.GetRow(2) * GetEffectiveSink();
        if (o.Length() > 0.0f)
        {
            for (int p = 0; p < nParts; ++p)
            {
                SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(p)];
                if (rPart.m_pCap != nullptr)
                    rPart.m_pCap->m_cSkin.Translate(o * -1.0f);
                for (CSkin* pSkin :
                     {rPart.m_pBranchSkin.get(), rPart.m_pFrondSkin.get(), rPart.m_pFrondMeshSkin.get()})
                    if (pSkin != nullptr)
                        pSkin->Translate(o * -1.0f);
            }
            // The box has to follow the skins by the same offset. Only the local copy is shifted;
            // m_cWorkBounds keeps the unsunk extent.
            if (cBox.IsValid())
            {
                cBox.vMin = cBox.vMin - o;
                cBox.vMax = cBox.vMax - o;
            }
        }
    }
    SetBoundingBox(cBox);
}

// Here e is the fork's sample or -1, c and d are the first and last frond samples, and a and z
// their fractions. A c outside the samples sets nothing, so the caller must have zeroed the range
// beforehand.
void CSpineNode::SetFrondRange(SSpinePart& rPart, int32_t e, int32_t c, int32_t d, float a, float z)
{
    const std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
    const int32_t nCount = static_cast<int32_t>(vPoints.size());
    if (c < 0 || c >= nCount)
        return;
    const float L = m_fSpineLength;
    if (m_bBifurcated && e >= 0)
    {
        // Fronds that start at or beyond the fork belong to the arms, and the main part gets no
        // range.
        if (c >= e)
            return;
        rPart.m_uiFrondStart = static_cast<uint32_t>(c);
        rPart.m_fFrondStartDistance = vPoints[static_cast<size_t>(c)].m_fDistance;
        // Fronds that run past the fork end at sample e here, but their length covers the whole
        // run into the arm. With L = 10, a = 0.2, z = 0.9, c = 1, e = 4 and d = 7, the range is 1
        // to 4 and the length 7. With d = 3 it is the distance between samples 1 and 3.
        if (d == -1 || e < d || d >= nCount)
        {
            rPart.m_uiFrondEnd = static_cast<uint32_t>(d == -1 ? std::min(e, nCount - 1) : e);
            rPart.m_fFrondLength = (z - a) * L;
        }
        else
        {
            rPart.m_uiFrondEnd = static_cast<uint32_t>(d);
            rPart.m_fFrondLength = vPoints[static_cast<size_t>(d)].m_fDistance - rPart.m_fFrondStartDistance;
        }
    }
    else
    {
        rPart.m_uiFrondStart = static_cast<uint32_t>(c);
        rPart.m_fFrondStartDistance = vPoints[static_cast<size_t>(c)].m_fDistance;
        // A missing last sample means that the end fraction lies beyond the samples, so the range
        // runs to the last one, while the length still comes from the fractions.
        if (d == -1 || d >= nCount)
        {
            rPart.m_uiFrondEnd = static_cast<uint32_t>(nCount - 1);
            rPart.m_fFrondLength = (z - a) * L;
        }
        else
        {
            rPart.m_uiFrondEnd = static_cast<uint32_t>(d);
            rPart.m_fFrondLength = vPoints[static_cast<size_t>(d)].m_fDistance - rPart.m_fFrondStartDistance;
        }
    }
    rPart.m_fFrondSpan = rPart.m_fFrondLength;
}

// Each part first gets an ascending list of fractions, which weld, fork, cuts and frond ends then
// edit in this order; only the finished list is resampled. Positions found on the way, such as e,
// index into that list, so an edit in front of them shifts what they mean.
void CSpineNode::BuildLevelSamples(SSpineLod& rLevel, float fLodValue)
{
    // Only the front level starts the box afresh; samples of another level would be added to what
    // is there.
    if (!m_vLods.empty() && m_vLods.front().get() == &rLevel)
        m_cWorkBounds.SetEmpty();
    const bool bForked = m_bBifurcated;
    for (int p = 0; p < (bForked ? 3 : 1); ++p)
        if (rLevel.m_apParts[static_cast<size_t>(p)] != nullptr)
            rLevel.m_apParts[static_cast<size_t>(p)]->m_vPoints.clear();
    const bool G = GetValueChoice(eWeldingStyle) != 0;
    const float L = m_fSpineLength;
    const float fSize = GetSizeScalar();
    // Position of the fork's fraction in the current list, -1 while there is none.
    int32_t e = -1;
    const int32_t nWeldValue = GetValueInt(eSegmentsWeld);

    // The condition reads the flag anew on each pass: an arm that fails clears it, and the loop
    // ends before the next arm.
    for (int p = 0; p < (m_bBifurcated ? 3 : 1); ++p)
    {
        SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(p)];
        const std::vector<SSpinePoint>* pFull = m_apSpines[static_cast<size_t>(p)].get();
        // The part keeps the empty point list set above. If it is an arm, the check after the loop
        // then ends the fork.
        if (pFull == nullptr || pFull->empty())
            continue;
        const std::vector<SSpinePoint>& F = *pFull;

        // Segment count and the initial fractions along the segment curve.
        const int32_t nStyle = GetValueChoice(eSegmentsStyle);
        // Styles 2 and 3 give the count directly. The others scale it with length over size: a
        // value of 50 on a spine as long as its size scalar gives 50 * 1 * 0.04 = 2. A zero size
        // gives 0, which the minimum below lifts.
        const float b = nStyle == 2 || nStyle == 3
                            ? static_cast<float>(GetValueInt(eSegmentsLength))
                            : GetValueFloat(eSegmentsLength) * (fSize != 0.0f ? L / fSize : 0.0f) * 0.04f;
        // Truncated, so 7.5 with factors 1, 1 and 0.5 gives 3.75 and then 3 segments. A forked
        // node gets at least 2.
        const int32_t n =
            std::max(m_bBifurcated ? 2 : 1,
                     EyeTruncToInt(b * GetCurveValue(eLodLengthSegments, fLodValue) *
                                                   GetValueFloat(eSegmentsMultiplier) *
                                                   GetCurveValue(eLodSegmentMultiplier, fLodValue)));
        std::vector<float> v;
        const CSplineProperty* pSegments = GetGeneratorCurve(eSegmentsLength);
        if (pSegments != nullptr && pSegments->m_pProfileCurve != nullptr)
            m_aDerivedValues[eSegmentsLength].SampleCurve(static_cast<unsigned int>(n), v,
                                                          pSegments->m_pProfileCurve, m_vEdits, false);
        else
            for (int32_t i = 0; i <= n; ++i)
                v.push_back(static_cast<float>(i) / static_cast<float>(n));
        // The list has to reach 1, because the fork and the cuts look for an element greater than
        // or equal to their own fraction.
        if (!v.empty() && v.back() < 1.0f)
            v.push_back(1.0f);
        if (v.size() < 2)
            v = {0.0f, 1.0f};

        // Weld rings.
        const float W = m_fWeldLength;
        if (m_bWelding && nWeldValue > 0 && W > 0.0f && L > 0.0f)
        {
            if (G)
            {
                // This style replaces the samples in the weld zone by evenly spaced rings. With W
                // = 1, L = 10 and 2 rings, g is 0.1 and {0, 0.1, 0.5, 1} loses 0.1, being below
                // 0.115, then becomes {0, 0.05, 0.1, 0.5, 1}.
                const float g = std::min(1.0f, W / L);
                // The index moves on only when nothing was erased, since an erase brings the next
                // element to i. Both ends of the list are out of reach.
                for (size_t i = 1; i + 1 < v.size();)
                    if (v[i] <= 0.15f * W / L + g)
                        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                    else
                        ++i;
                for (int32_t k = 1; k <= nWeldValue; ++k)
                    v.insert(v.begin() + std::min<std::ptrdiff_t>(k, static_cast<std::ptrdiff_t>(v.size())),
                             static_cast<float>(k) / static_cast<float>(nWeldValue) * g);
                rLevel.m_nWeldPointCount = nWeldValue;
            }
            else
            {
                // This style keeps the samples beyond the weld and puts one exactly at its end, o.
                // The search uses a sample already there or inserts one between its neighbours; j
                // is its position.
                const float o = std::min(W / L, 1.0f);
                int32_t j = -1;
                for (size_t i = 0; i + 1 < v.size(); ++i)
                    if (v[i] == o)
                    {
                        j = static_cast<int32_t>(i);
                        break;
                    }
                    else if (v[i] < o && v[i + 1] > o)
                    {
                        v.insert(v.begin() + static_cast<std::ptrdiff_t>(i) + 1, o);
                        j = static_cast<int32_t>(i) + 1;
                        break;
                    }
                if (j >= 0)
                {
                    // Too few samples before the weld end are made up with placeholders at the
                    // front, then all are spread evenly. With o = 0.3, j = 2 and 4 rings wanted,
                    // two zeros go in and positions 0 to 3 become 0, 0.075, 0.15 and 0.225, with
                    // 0.3 at 4.
                    if (j < nWeldValue)
                    {
                        v.insert(v.begin(), static_cast<size_t>(nWeldValue - j), 0.0f);
                        j = nWeldValue;
                    }
                    for (int32_t i = 0; i < j; ++i)
                        v[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(j) * o;
                    rLevel.m_nWeldPointCount = j;
                    // Drops the sample right behind the weld when it is closer than 15 percent of
                    // the weld length. The bound on j keeps the last sample of the list.
                    if (j < static_cast<int32_t>(v.size()) - 2 &&
                        v[static_cast<size_t>(j) + 1] - o < 0.15f * W / L)
                        v.erase(v.begin() + j + 1);
                }
            }
        }

        // The fork and the arms' first gap.
        if (m_bBifurcated)
        {
            // Dividing by the point count rather than the last index keeps t below 1 for a valid
            // index: point 20 of 50 gives 0.4. The arms use the same fraction of the main spine,
            // so all parts split at the same place.
            const float t =
                static_cast<float>(m_nBifurcationIndex) / static_cast<float>((*m_apSpines[0]).size());
            rLevel.m_fBifurcationScale = std::max(0.0f, GetCurveValue(eBranchRadius, t) * m_fBaseRadius);
            e = InsertFraction(v, t);
            if (e >= 0 && L > 0.0f)
            {
                // The gap is the fork's diameter times a spread factor, as a fraction of L. With a
                // radius of 0.5, a distance of 0.2, L = 10 and a smaller arm value of 0.5, the
                // sine is 1 and the gap 1.0 * 0.2 / 10 = 0.02.
                const float Dg =
                    std::fabs(rLevel.m_fBifurcationScale * 2.0f *
                              (GetValueFloat(eBifurcationDistance) + 1.0f -
                               std::fabs(std::sin(std::min(m_afArmDot[2], m_afArmDot[1]) * 3.14159265f))) /
                              L);
                // Samples inside the gap are removed, then one is set exactly at its end: a fork
                // at 0.4 with a gap of 0.02 is followed by 0.42. The cap at 1 also covers a gap
                // that swallowed the last sample.
                while (static_cast<size_t>(e) + 1 < v.size() &&
                       v[static_cast<size_t>(e) + 1] - v[static_cast<size_t>(e)] < Dg)
                    v.erase(v.begin() + e + 1);
                v.insert(v.begin() + e + 1, std::min(v[static_cast<size_t>(e)] + Dg, 1.0f));
                // Half the mean spacing is the limit for a sample too close: 0.05 for ten samples.
                // This also removes a sample equal to t, which InsertFraction left in front of the
                // fork.
                const float q = 0.5f / static_cast<float>(v.size());
                if (e > (m_bWelding ? nWeldValue : 1) &&
                    v[static_cast<size_t>(e)] - v[static_cast<size_t>(e) - 1] < q)
                {
                    v.erase(v.begin() + e - 1);
                    // The erased sample lay in front of the fork, so its position drops by one.
                    --e;
                }
                if (static_cast<size_t>(e) + 2 < v.size() &&
                    v[static_cast<size_t>(e) + 2] - v[static_cast<size_t>(e) + 1] < q)
                    v.erase(v.begin() + e + 2);
            }
        }

        // Break and prune cuts.
        SSpineBreak& rBreak = m_asBreak[p];
        if (rBreak.m_bBroken)
        {
            const float k = rBreak.m_fSpot;
            const float q = 0.5f / static_cast<float>(v.size());
            // An arm that breaks before its first gap sample still keeps the fork and that sample.
            // Once the part below the fork is erased, two points remain, the least an arm needs.
            if (p > 0 && m_bBifurcated && e >= 0 && static_cast<size_t>(e) + 1 < v.size() &&
                v[static_cast<size_t>(e) + 1] > k)
                v.resize(static_cast<size_t>(e) + 2);
            else
            {
                // The break becomes the last sample. An answer of -1 means that it lies beyond the
                // list, and nothing is cut.
                int32_t mPos = LocateFraction(v, k);
                if (mPos >= 0)
                {
                    v.resize(static_cast<size_t>(mPos) + 1);
                    if (mPos > 2 && v[static_cast<size_t>(mPos)] - v[static_cast<size_t>(mPos) - 1] < q)
                        v.erase(v.begin() + mPos - 1);
                }
            }
        }
        const float c = m_afArmCut[p];
        // -1 stands for no cut. Comparing with the current end makes the lower of break and prune
        // win, whichever it is.
        if (c != -1.0f && c < v.back())
        {
            // A prune below the break removes the broken end: with a break at 0.8 and a cut at
            // 0.5, the part ends at 0.5 and no longer counts as broken. rBreak refers to the
            // member, so the change outlasts this call.
            if (rBreak.m_bBroken && c < rBreak.m_fSpot)
                rBreak.m_bBroken = false;
            // At least position 1, so that a cut at 0 still leaves a segment of two samples.
            int32_t mPos = std::max(1, LocateFraction(v, c));
            if (mPos >= 0 && static_cast<size_t>(mPos) < v.size())
            {
                v.resize(static_cast<size_t>(mPos) + 1);
                if (mPos > 2 && v[static_cast<size_t>(mPos)] - v[static_cast<size_t>(mPos) - 1] <
                                    0.5f / static_cast<float>(v.size()))
                    v.erase(v.begin() + mPos - 1);
            }
        }

        // Frond range: the fractions where the fronds start and end get samples of their own.
        float a = GetValueFloat(eFrondStart);
        float z = GetValueFloat(eFrondEnd);
        int32_t nFrondFirst = -1;
        int32_t nFrondLast = -1;
        bool bAdjust = m_bBifurcated && GetValueBool(eBifurcationAdjustFrondStart);
        if (!bAdjust && GetMaterialSetIndex(0) != 0 && !(m_fBifurcationSpot < a))
        {
            bAdjust = true;
            a = 0.0f;
        }
        if (z > a && GetValueBool(eTypesFrond) && L > 0.0f)
        {
            // On a welded branch the fronds start no earlier than the end of the weld.
            if (GetValueBool(eTypesBranch) && GetValueBool(eWeldingEnabled))
                a = std::max(a, W / L);
            if (bAdjust && e != -1)
            {
                // The range is taken as a share of the stretch behind the fork and mapped to
                // fractions of the whole: with the fork at 0.4, a start of 0.5 becomes 0.6 * 0.5 +
                // 0.4 = 0.7. A start of 0 uses the arm's first gap sample instead.
                const float fe = v[static_cast<size_t>(e)];
                if (a == 0.0f)
                    nFrondFirst = e + 1 < static_cast<int32_t>(v.size()) ? e + 1 : e;
                else
                    a = (1.0f - fe) * a + fe;
                z = (1.0f - fe) * z + fe;
            }
            // Drops a neighbour of position rn closer than q, keeping the fork and the other end.
            auto Thin = [&](int32_t& rn, int32_t nKeep)
            {
                const float q = 0.5f / static_cast<float>(v.size());
                // Sample 0 is kept by rn >= 2, and the fork's gap sample by rn != e + 2.
                if (rn >= 2 && rn - 1 != e && rn != e + 2 && rn - 1 != nKeep &&
                    v[static_cast<size_t>(rn)] - v[static_cast<size_t>(rn) - 1] < q)
                {
                    v.erase(v.begin() + rn - 1);
                    --rn;
                    // rn is already lowered here, so a fork that sat above the erased sample is
                    // lowered too and still names the same fraction.
                    if (e > rn)
                        --e;
                }
                if (rn >= 0 && static_cast<size_t>(rn) + 2 < v.size() && rn + 1 != e && rn != e &&
                    rn + 1 != nKeep && v[static_cast<size_t>(rn) + 1] - v[static_cast<size_t>(rn)] < q)
                {
                    v.erase(v.begin() + rn + 1);
                    if (e > rn)
                        --e;
                }
            };
            if (nFrondFirst < 0)
            {
                nFrondFirst = LocateFraction(v, a);
                if (nFrondFirst >= 0)
                    Thin(nFrondFirst, -1);
            }
            // Answers -1 when a cut has removed the stretch that holds z; the range is then taken
            // up to the last sample.
            nFrondLast = LocateFraction(v, z);
            if (nFrondLast > 0)
                Thin(nFrondLast, nFrondFirst);
        }

        // Resampling of the full-resolution spine at the fractions.
        std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
        vPoints.assign(v.size(), SSpinePoint());
        rPart.m_fLength = 0.0f;
        // The first sample is a full copy of the spine's first point. The later ones get only
        // interpolated orientation and position here, and their other fields keep their defaults.
        vPoints[0] = F.front();
        GrowBounds(vPoints[0].m_vPosition);
        const size_t N = F.size();
        for (size_t J = 1; J < v.size(); ++J)
        {
            // With N = 101, a fraction of 0.255 gives u = 25.5, so the sample lies halfway between
            // points 25 and 26. Both indices are capped at N - 1, so fraction 1 reads the last
            // point twice.
            const float u = static_cast<float>(N - 1) * v[J];
            const size_t W0 =
                u > 0.0f ? std::min(static_cast<size_t>(GenerationMode::TruncateToCount(u)), N - 1) : 0;
            const size_t W1 = std::min(W0 + 1, N - 1);
            const float tau = u - static_cast<float>(W0);
            SSpinePoint& rSample = vPoints[J];
            for (int i = 0; i < 9; ++i)
                rSample.m_mOrientation[i] =
                    F[W0].m_mOrientation[i] + (F[W1].m_mOrientation[i] - F[W0].m_mOrientation[i]) * tau;
            // Mixing two rotation matrices element by element does not give a rotation, so the
            // axes are made perpendicular and of unit length again.
            rSample.m_mOrientation.Orthonormalize();
            rSample.m_vPosition = F[W0].m_vPosition + (F[W1].m_vPosition - F[W0].m_vPosition) * tau;
            // The length is the sum of straight chords between samples, so on a bend a coarse
            // level comes out shorter than the dense spine.
            rPart.m_fLength += (rSample.m_vPosition - vPoints[J - 1].m_vPosition).Length();
            rSample.m_fDistance = rPart.m_fLength;
            GrowBounds(rSample.m_vPosition);
        }

        if (vPoints.size() > 1)
        {
            const size_t nLast = vPoints.size() - 1;
            for (size_t J = 0; J < vPoints.size(); ++J)
            {
                // A broken part is measured against the whole spine, so its end stays below 1: a
                // break after 6 of 10 gives 0.6. Otherwise the part's own length makes the last
                // sample 1.
                const float fDivisor = rBreak.m_bBroken ? L : rPart.m_fLength;
                vPoints[J].m_fPercent = fDivisor != 0.0f ? vPoints[J].m_fDistance / fDivisor : 0.0f;
                // The chord across both neighbours gives the direction, one-sided at the ends, so
                // the frames follow the resampled line. Positions are not changed in this loop, so
                // the order of the samples does not matter.
                const EyeVec3 d = J == 0       ? vPoints[1].m_vPosition - vPoints[0].m_vPosition
                                  : J == nLast ? vPoints[nLast].m_vPosition - vPoints[nLast - 1].m_vPosition
                                               : vPoints[J + 1].m_vPosition - vPoints[J - 1].m_vPosition;
                RotateByVectorToVector(UnitOrSame(d), vPoints[J].m_mOrientation.GetRow(2),
                                       vPoints[J].m_mOrientation);
            }
            // Cleared first, because the range may not be set at all below and values of an
            // earlier build would otherwise remain.
            rPart.m_uiFrondStart = 0;
            rPart.m_uiFrondEnd = 0;
            rPart.m_fFrondLength = 0.0f;
            rPart.m_fFrondSpan = 0.0f;
            rPart.m_fFrondStartDistance = 0.0f;
            if (m_bBifurcated && p == 0 && e >= 0)
            {
                // The main part keeps samples 0 to e, so the fork is its last sample, and its
                // length becomes the distance up to there.
                SetFrondRange(rPart, e, nFrondFirst, nFrondLast, a, z);
                vPoints.resize(std::min(vPoints.size(), static_cast<size_t>(e) + 1));
                rPart.m_fLength = vPoints.back().m_fDistance;
            }
            else if (m_bBifurcated && p > 0)
            {
                if (static_cast<int32_t>(vPoints.size()) < e || e < 0)
                {
                    // Ends the fork for the whole node, not just this arm. ComputeGeometry then
                    // releases both arms.
                    m_bBifurcated = false;
                    vPoints.clear();
                }
                else
                {
                    // An arm has fronds only if they reach the fork or run on to the end. This
                    // must come before the erase below, since it reads distances at the old
                    // positions. With e = 4, first 2 and last 9, the arm's range is 0 to 5.
                    if ((nFrondLast >= e || nFrondLast == -1) && nFrondFirst != -1 &&
                        static_cast<size_t>(nFrondFirst) < vPoints.size())
                    {
                        const int32_t nCount = static_cast<int32_t>(vPoints.size());
                        rPart.m_uiFrondStart = static_cast<uint32_t>(std::max(0, nFrondFirst - e));
                        rPart.m_fFrondStartDistance = vPoints[static_cast<size_t>(nFrondFirst)].m_fDistance;
                        if (nFrondLast == -1 || static_cast<size_t>(nFrondLast) >= vPoints.size())
                        {
                            rPart.m_uiFrondEnd = static_cast<uint32_t>(std::max(0, nCount - e - 1));
                            rPart.m_fFrondLength = (z - a) * L;
                        }
                        else
                        {
                            rPart.m_uiFrondEnd = static_cast<uint32_t>(nFrondLast - e);
                            rPart.m_fFrondLength = vPoints[static_cast<size_t>(nFrondLast)].m_fDistance -
                                                   rPart.m_fFrondStartDistance;
                        }
                        rPart.m_fFrondSpan = rPart.m_fFrondLength;
                    }
                    // The arm was sampled from the spine's start and now drops all before the
                    // fork, so it begins with its own fork sample.
                    vPoints.erase(vPoints.begin(), vPoints.begin() + e);
                    if (vPoints.size() > 1)
                    {
                        // Only the part's length loses the stretch below the fork; the samples
                        // keep distances counted from the start of the spine.
                        rPart.m_fLength -= vPoints.front().m_fDistance;
                        vPoints.front().m_mOrientation = vPoints[1].m_mOrientation;
                    }
                    else
                    {
                        m_bBifurcated = false;
                        vPoints.clear();
                    }
                }
            }
            else if (!m_bBifurcated)
                SetFrondRange(rPart, -1, nFrondFirst, nFrondLast, a, z);
            rPart.m_fLengthCopy = rPart.m_fLength;
            // A part pruned below its break spot is measured against its own last sample:
            // distances 0, 2 and 4 become 0, 0.5 and 1.
            if (c >= 0.0f && c < rBreak.m_fSpot && !vPoints.empty())
            {
                const float fLastDistance = vPoints.back().m_fDistance;
                for (SSpinePoint& rPoint : vPoints)
                    rPoint.m_fPercent = fLastDistance != 0.0f ? rPoint.m_fDistance / fLastDistance : 0.0f;
            }
        }
        if (vPoints.size() <= 1)
        {
            // A single sample forms no segment, so the part is emptied. For an arm this ends the
            // fork; an empty main part simply stays empty.
            vPoints.clear();
            if (p > 0)
                m_bBifurcated = false;
        }
    }
    if (m_bBifurcated)
    {
        const std::vector<SSpinePoint>& vLeft = rLevel.m_apParts[1]->m_vPoints;
        const std::vector<SSpinePoint>& vRight = rLevel.m_apParts[2]->m_vPoints;
        // Catches arms that were skipped for lack of a spine, and makes sure that element 1 exists
        // for the directions below. Two arms that start in opposite directions cancel out, and
        // UnitOrSame then gives the zero vector.
        if (vLeft.size() < 2 || vRight.size() < 2)
            m_bBifurcated = false;
        else
            rLevel.m_vBifurcationDirection = UnitOrSame((vLeft[1].m_vPosition - vLeft[0].m_vPosition) +
                                                        (vRight[1].m_vPosition - vRight[0].m_vPosition));
    }
    // Comes last, when the samples of the parts and the fork flag are final for this level.
    SetWindData(rLevel);
}
