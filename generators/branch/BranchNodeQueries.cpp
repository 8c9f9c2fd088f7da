// The branch's answers to the small questions the rest of the system asks a node: spine extents,
// surface area, radius along the spine, force alignment, and places and frames on its spine.

#include "generators/branch/BranchNode.h"
#include "generators/common/KindRecords.h"

#include "model/graph/ForceObject.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

// Answers questions about a branch, mostly from the spine and skin of its LOD 0 record together
// with the node's property values. The compute has to have filled that spine first; while it is
// empty the queries fall back to zero, the start frame or a fixed direction. Length estimates work
// from generator settings instead, and the season state combines settings, the parent's chain
// offset and season lights. The hand-drawn routines and the skin save and restore change the node,
// so their order against the base class calls matters.
float CBranchNode::GetEndPathValue()
{
    // An extension continues its parent's spine and answers for it.
    if (IsExtensionNode())
        if (CNode* pParent = GetParentNode())
            return pParent->GetEndPathValue();
    // Also reached by an extension that has no parent node, which then answers for its own spine.
    return GetSpineSpan();
}

// Subtracts the first point's distance, so a spine whose distances do not start at zero is still
// measured right: 2 to 10 gives 8. A single point gives 0.
float CBranchNode::GetSpineSpan()
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    return vSpine.empty() ? 0.0f : vSpine.back().m_fDistance - vSpine.front().m_fDistance;
}

// Each pair of neighbouring points adds the circumference at their mean radius times the step
// along the spine; end caps are not counted. Radii 1 and 0.5 with a step of 2 add 2 * pi * 0.75 *
// 2, about 9.42.
float CBranchNode::GetSurfaceArea()
{
    // The spine taken as a chain of truncated cones.
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    float fArea = 0.0f;
    // Starts at 1 because each step looks back one point; an empty or one-point spine skips the
    // loop and has area 0.
    for (size_t i = 1; i < vSpine.size(); ++i)
        fArea += 2.0f * std::numbers::pi_v<float> * (vSpine[i - 1].m_fRadius + vSpine[i].m_fRadius) * 0.5f *
                 (vSpine[i].m_fDistance - vSpine[i - 1].m_fDistance);
    return fArea;
}

float CBranchNode::GetRadiusAt(float fPercent, uint32_t /*uiSeedId*/, float& rfSecond)
{
    // A hidden skin offers its children no radius.
    if ((m_sLod0.m_uFlags & 1u) != 0)
    {
        m_fParentRadius2 = 0.0f;
        return 0.0f;
    }
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        // The small tolerance lets a request for the last point still match when rounding left
        // fPercent a hair above it.
        if (vSpine[i].m_fPercent < fPercent - 0.0000001f)
            continue;
        const SSpinePoint& A = GetSpinePointClamped(static_cast<int64_t>(i) - 1, vSpine);
        const SSpinePoint& B = vSpine[i];
        // Two points with the same percent would divide by zero; f = 1 takes the radius of B
        // instead.
        const float f =
            B.m_fPercent != A.m_fPercent ? (fPercent - A.m_fPercent) / (B.m_fPercent - A.m_fPercent) : 1.0f;
        rfSecond = (A.m_fUnscaledRadius + (B.m_fUnscaledRadius - A.m_fUnscaledRadius) * f) * 0.85f;
        return (A.m_fRadius + (B.m_fRadius - A.m_fRadius) * f) * 0.85f;
    }
    // Reached when the spine is empty or ends before fPercent.
    return 0.0f;
}

int32_t CBranchNode::GetForceAlignMode()
{
    return GetValueChoice(eForcesAlignStyle);
}

float CBranchNode::GetForceAlignStrength()
{
    return GetValueFloat(eForcesAlignAmount);
}

// Under a branch parent Y comes first and Z second; under another kind of parent, or none, the two
// swap. The mode is 2 in both cases.
void CBranchNode::GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode)
{
    CNode* pParent = GetParentNode();
    const bool bOnBranch = pParent != nullptr && pParent->IsBranchKind();
    rvFirst = bOnBranch ? EyeVec3(0.0f, 1.0f, 0.0f) : EyeVec3(0.0f, 0.0f, 1.0f);
    rvSecond = bOnBranch ? EyeVec3(0.0f, 0.0f, 1.0f) : EyeVec3(0.0f, 1.0f, 0.0f);
    rnMode = 2;
}

// An empty spine also answers 0, so a caller has to check the spine before it indexes with the
// result. Of equally near points the one closest to the start wins, because the test is strictly
// less.
int32_t CBranchNode::FindSpineIndexNear(const EyeVec3& vPoint)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    int32_t nBest = 0;
    float fBest = FLT_MAX;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        const EyeVec3 d = vSpine[i].m_vPosition - vPoint;
        // Squared distance orders the points the same way and spares a square root per point.
        const float fDistance = d.Dot(d);
        if (fDistance < fBest)
        {
            fBest = fDistance;
            nBest = static_cast<int32_t>(i);
        }
    }
    return nBest;
}

// The direction is row 2 of the second spine point's frame, not the line between two points. The
// fallback for an empty spine is not of unit length, so a caller that needs a unit vector must
// normalize.
void CBranchNode::GetStartAndDirection(EyeVec3& rvStart, EyeVec3& rvDirection)
{
    rvStart = m_vecStart;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        rvDirection = EyeVec3(1.0f, 1.0f, 1.0f);
    else
        rvDirection = GetSpinePointClamped(1, vSpine).m_mOrientation.GetRow(2);
}

// Takes the frame of the first spine point; with no spine the node's own start frame stands in.
EyeMatrix3 CBranchNode::GetEndFrame()
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    return vSpine.empty() ? m_matStartFrame : vSpine.front().m_mOrientation;
}

float CBranchNode::DistanceToSpine(const EyeVec3& vPoint)
{
    // The length fraction at the point of the LOD 0 spine polyline closest to vPoint.
    EyeVec3 vClosest;
    // Stays the answer unless the search writes a fraction; being negative, it cannot be mistaken
    // for a place on the spine.
    float fPercent = -1.0f;
    FindClosestSpinePoint(vPoint, m_sLod0.m_vSpine, vClosest, fPercent);
    return fPercent;
}

// ---- Season, level scale, collision weight and outline
// -------------------------------------------------------------------------

namespace
{
// These four are record indices of the branch schema and must stay in step with its table:
// Season:Start offset, Season:Time scale, Season:Descendant offset and Wind:Games:Weight:Amount.
constexpr int32_t c_nRecordSeasonStartOffset = 105;
constexpr int32_t c_nRecordSeasonTimeScale = 106;
constexpr int32_t c_nRecordSeasonDescendantOffset = 107;
constexpr int32_t c_nRecordGamesWeightAmount = 236;
// A force type as GetForceType reports it, not a record index like the constants above.
constexpr int32_t c_nForceTypeSeasonLight = 8;

// A generator property's value by record, 0 when the generator has no such property.
float GeneratorValue(CGenerator* pGenerator, int32_t nRecord)
{
    if (pGenerator == nullptr)
        return 0.0f;
    const std::vector<EyeProperty*>& vProperties = pGenerator->GetDerivedProperties();
    // The property list is indexed by record number, but it may be shorter than the schema or hold
    // empty entries.
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size() || vProperties[nRecord] == nullptr)
        return 0.0f;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    // A curve property keeps its number in its own field, so the cast is allowed only after the
    // IsSplineProperty test.
    return pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)->m_fValue
                                         : pProperty->GetValue().GetFloat();
}
} // namespace

// Meant for the descendants: GetSeasonState leaves it out of this branch's own season position.
float CBranchNode::GetOwnChainOffset()
{
    return GetValueFloat(c_nRecordSeasonDescendantOffset);
}

// EstimateLength calls this on the template of a parent of another kind; for a branch it leads
// back to the same estimate.
float CBranchNode::GetNominalLength(CGenerator* pGenerator)
{
    return EstimateLength(pGenerator);
}

// Climbs from generator to generator while each has exactly one parent. A trunk with absolute
// length 20 gives 20; a child with absolute 2 and a parent share of 0.5 gives 2 + 0.5 * 20 = 12.
float CBranchNode::EstimateLength(CGenerator* pGenerator)
{
    // From the generator's settings alone: its absolute length plus its share of a single parent
    // generator's estimate (a branch generator's estimated the same way, another kind's by its template).
    if (pGenerator == nullptr)
        return 1.0f;
    // The generator's model: a shared template node belongs to none.
    CTreeModel* pModel = pGenerator->GetTreeModel();
    float a = 0.0f;
    std::vector<CGenerator*> vParents;
    if (pModel != nullptr)
        pModel->GetParents(pGenerator, vParents);
    // With several parents there is no single length to take a share of, so only the absolute part
    // counts. The comparison with the generator itself keeps a generator listed as its own parent
    // from recursing forever.
    if (vParents.size() == 1 && vParents.front() != nullptr && vParents.front() != pGenerator)
    {
        CGenerator* pParent = vParents.front();
        CNode* pTemplate = pParent->GetTemplateNode();
        // Used when the parent generator has no template node to ask.
        float fParent = 1.0f;
        if (pTemplate != nullptr && pTemplate->IsBranchKind())
            fParent = EstimateLength(pParent);
        else if (pTemplate != nullptr)
            fParent = pTemplate->GetNominalLength(pParent);
        a = std::max(0.0f, fParent * GeneratorValue(pGenerator, eSpineLengthPercentParent));
    }
    return GeneratorValue(pGenerator, eSpineLengthAbsolute) + a;
}

// With season 0.5, time scale 1, start offset 0.05, inherited offset 0.1 and no light the position
// is 0.65. The sum is clamped to 0 to 1, so large offsets simply hold the branch at an end of the
// season.
SNodeSeasonState CBranchNode::GetSeasonState()
{
    // The inherited offset is the ancestors' descendant offsets: the parent's chain offset, which
    // (unlike this node's) leaves out what this branch hands to its own descendants.
    CNode* pParent = GetParentNode();
    const float fInherited = pParent != nullptr ? pParent->GetChainOffset() : 0.0f;
    const float a = GetValueFloat(c_nRecordSeasonStartOffset) + fInherited;
    // Season lights facing along the branch bring its season forward.
    float h = 0.0f;
    if (m_pGenerator != nullptr)
    {
        EyeVec3 z = m_matStartFrame.GetRow(2);
        z.Normalize();
        for (const SGeneratorForce& rEntry : m_pGenerator->m_vGeneratorForces)
        {
            CForceObject* pForce = rEntry.m_pForce;
            if (pForce == nullptr || !pForce->IsForceEnabled() ||
                pForce->GetForceType() != c_nForceTypeSeasonLight)
                continue;
            EyeVec3 v;
            // Start position, frame and direction are each passed twice because the light is
            // sampled at one place only, the branch's start.
            pForce->ApplyForce(0, 2, 1.0f, m_vecStart, m_matStartFrame, m_vecStart, m_matStartFrame, z, z, v,
                               rEntry.m_nSetIndex);
            const float fLength = v.Length();
            // A light without effect leaves a zero vector, which must not be divided by its
            // length.
            const EyeVec3 vHat = fLength > 0.0f ? v * (1.0f / fLength) : v;
            // Maps facing from -1..1 to 0..1 and scales it by the light's strength: strength 0.4
            // gives 0.4 along the branch, 0.2 across it and 0 against it. The strongest light
            // counts; lights do not add up.
            h = std::max(h, (vHat.Dot(z) + 1.0f) * 0.5f * fLength);
        }
    }
    CTreeModel* pModel = GetTreeModel();
    const float fSeason = pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f;
    SNodeSeasonState sState;
    sState.m_fSeasonPosition =
        std::clamp(fSeason * GetValueFloat(c_nRecordSeasonTimeScale) + a + h, 0.0f, 1.0f);
    sState.m_bBlownAway = false;
    return sState;
}

// Returns the index of the record, not its value; the same holds for GetLevelSwitchRecord.
int32_t CBranchNode::GetLevelScaleRecord()
{
    return c_nRecordGamesWeightAmount;
}

int32_t CBranchNode::GetLevelSwitchRecord()
{
    return eWindGamesWeightStyle;
}

float CBranchNode::GetTipScale()
{
    return GetBaseRadius() * m_sLod0.m_fLength;
}

void CBranchNode::GetHandDrawnPointsAtStart(std::vector<EyeVec3>& vPoints)
{
    // The spine's outline: its first point, then every point more than 0.1 from the last one kept.
    if (m_vSpine.empty())
        return;
    // The list is appended to, not cleared, and this first push gives the loop its point to
    // compare with.
    vPoints.push_back(m_vSpine.front().m_vPosition);
    // Distance is measured from the last kept point, so closely spaced points still add up: at 0,
    // 0.06 and 0.12 the first and third are kept. The spine's last point may be dropped.
    for (size_t i = 1; i < m_vSpine.size(); ++i)
        if ((m_vSpine[i].m_vPosition - vPoints.back()).Length() > 0.1f)
            vPoints.push_back(m_vSpine[i].m_vPosition);
}

// ---- Surface rays ----------------------------------------------------------------------------------------

bool CBranchNode::IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                                SSkinVertexExtra& rsExtra, uint32_t /*uiSeedId*/, float /*fSize*/,
                                void* /*pWeldCache*/)
{
    return m_sLod0.m_cSkin0.IntersectRay(vOrigin, vDirection, rsVertex, rsExtra, false);
}

bool CBranchNode::HasSpine()
{
    return true;
}

bool CBranchNode::CanBeHandDrawn()
{
    return true;
}

bool CBranchNode::SupportsClickPlace(int32_t)
{
    return true;
}

// Tries the part of the skin near the hinted spine point first and falls back to the whole skin. A
// negative or too large hint goes straight to the full search.
bool CBranchNode::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                               SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                               float fHintDistance)
{
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    float fDistance = 0.0f;
    if (nHintIndex >= 0 && static_cast<size_t>(nHintIndex) < vSpine.size())
    {
        // Back toward the base until the distance covered reaches the accept distance.
        int32_t j = nHintIndex;
        float d = fHintDistance;
        // With accept distance 3, hint distance 1 and points 0.5 apart this steps back four
        // points, then stops at 3; it never passes the base.
        while (j > 0 && fAccept > d)
        {
            d += vSpine[static_cast<size_t>(j)].m_fDistance - vSpine[static_cast<size_t>(j - 1)].m_fDistance;
            --j;
        }
        const uint32_t uiFirst = nHintIndex == 0 ? 0u : vSpine[static_cast<size_t>(j)].m_uiFirstIndex;
        if (rSkin.IntersectRayFrom(vOrigin, vDirection, rVertex, rExtra, fDistance, fAccept, uiFirst, false,
                                   true, -0.25f))
            return true;
    }
    // Searches from the first index, also after the hinted search has found nothing.
    return rSkin.IntersectRayFrom(vOrigin, vDirection, rVertex, rExtra, fDistance, fAccept, 0u, false, true,
                                  2.0f);
}

// ---- Small overrides ----------------------------------------------------------------------------------

bool CBranchNode::HasAffectingForce()
{
    if (m_pGenerator == nullptr)
        return false;
    for (const SNodeForce& rBinding : m_vForces)
    {
        // A binding can be switched off for this node alone, so it is tested before the force's
        // generators are collected.
        if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled(this, false))
            continue;
        std::vector<CGenerator*> vGenerators;
        rBinding.m_pForce->GetGenerators(vGenerators);
        if (std::find(vGenerators.begin(), vGenerators.end(), m_pGenerator) != vGenerators.end())
            return true;
    }
    return false;
}

// Both conditions are needed, and an allowance of exactly 0.5 does not weld.
bool CBranchNode::FollowsParentGeometry()
{
    return GetValueBool(eWeldingEnabled) && GetValueFloat(eWeldingAllow) > 0.5f;
}

bool CBranchNode::ReadsParentSkinAtPlacement()
{
    return FollowsParentGeometry() || GetValueBool(eSpineOrientationWeldStart) ||
           CNode::ReadsParentSkinAtPlacement();
}

// Copies the LOD 0 skin only; spine points are not part of the saved state. RestoreSpineState
// leaves the copy in place, so it can be applied again.
void CBranchNode::SaveSpineState()
{
    m_cSavedSkin = m_sLod0.m_cSkin0;
}

void CBranchNode::RestoreSpineState()
{
    m_sLod0.m_cSkin0 = m_cSavedSkin;
}

// The skin type is the one setting carried over; nothing is written if either list lacks it.
void CBranchNode::CopyKindSetting(const TGeneratorProperties& vFrom, const TGeneratorProperties& vTo)
{
    const size_t n = static_cast<size_t>(eSkinType);
    if (n < vFrom.size() && n < vTo.size() && vFrom[n] != nullptr && vTo[n] != nullptr)
        vTo[n]->SetInt(vFrom[n]->GetInt());
}

bool CBranchNode::ShapeControlAppliesToDescendants(const TGeneratorProperties& vGeneratorProperties)
{
    const size_t n = static_cast<size_t>(eShapeControlDistributionStyle);
    return n < vGeneratorProperties.size() && vGeneratorProperties[n] != nullptr &&
           vGeneratorProperties[n]->GetInt() == 1;
}

void CBranchNode::SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame,
                               float fScale, bool bKeepPerturbance)
{
    if (bOn)
    {
        // A drawn branch follows its stroke: no forces, no roll, no moved or turned start.
        DisableForcesProperty();
        if (m_bHasNodeProperties)
            ResetDerivedEdit(eSpineRoll);
        // The edits stay in their list with a zeroed offset, so indices held elsewhere remain
        // valid.
        for (int32_t nEdit : {eEditPosition, eEditRotation})
        {
            const int32_t nIndex = m_anEditIndex[nEdit];
            if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_vEdits.size())
                m_vEdits[static_cast<size_t>(nIndex)].m_uOffset = 0;
        }
    }
    else
    {
        // Has to come before the reset, which destroys the control point data.
        ReleaseControlPoints();
        m_pControlPoints.reset();
    }
    CNode::SetHandDrawn(bOn, vStartPosition, matFrame, fScale, bKeepPerturbance);
}

void CBranchNode::UpdateHandDrawnStart()
{
    CNode::UpdateHandDrawnStart();
    if (m_pControlPoints == nullptr)
        return;
    m_pControlPoints->m_vControlPoints.clear();
    m_pControlPoints->m_vPolyline.clear();
    m_pControlPoints->m_vFittedPoints.clear();
    m_pControlPoints->m_matFirstFrame = EyeMatrix3();
    m_pControlPoints->m_matStart = EyeMatrix3();
    m_pControlPoints->m_bFlag = false;
    // -1 means no edit, the case SetHandDrawn tests for before it indexes the edit list.
    m_anEditIndex[eEditPosition] = -1;
    m_anEditIndex[eEditRotation] = -1;
}

// Appends, so bones already gathered from other nodes are kept.
void CBranchNode::CollectBones(int32_t nLod, std::vector<SBone>& vBones)
{
    const SBranchLodData* pLevel = GetLodRecord(nLod);
    if (pLevel == nullptr || IsHiddenOrIsolated())
        return;
    vBones.insert(vBones.end(), pLevel->m_vBones.begin(), pLevel->m_vBones.end());
}

void CBranchNode::CheckLengthLimit()
{
    RaiseLengthCurve(m_pGenerator, eSpineLengthAbsolute, m_sLod0.m_fLength);
}

bool CBranchNode::IsSimpleSpine()
{
    return !GetValueBool(eDecoratorEnabled);
}

bool CBranchNode::FindSpineAt(float fPercent, EyeVec3& rvPoint, int32_t nOffset)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return false;
    // The added half rounds to the nearest point: 11 points at 0.52 give 5.7, which is cut to
    // index 5.
    const float fIndex = static_cast<float>(vSpine.size() - 1) * fPercent + 0.5f;
    // Truncated toward zero; a fraction outside what an index can hold clamps to the ends.
    const int64_t i = std::isfinite(fIndex) ? static_cast<int64_t>(std::clamp(fIndex, -1.0e9f, 1.0e9f)) : 0;
    rvPoint = GetSpinePointClamped(i < nOffset ? 0 : i + nOffset, vSpine).m_vPosition;
    return true;
}
