// The loop a child is stitched to (its order, angles and seam) and the answers children get from the
// stitch while they grow from it: the loop, its angles, the falloff and shaping curves and the rays cast
// at the parent's surface.

#include "generators/stitch/StitchNode.h"

#include "model/geometry/RayCast.h"
#include "model/graph/NodeServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Fits slices over a parent mesh, cuts a patch along them, and turns the patch's edge into an
// ordered loop of vertices with one running angle per vertex. Control runs from PlaceBakeRegion
// through the cut, the loop search and the ordering to the rolling of the frames;
// ProjectChildForBake then works from the patch and slices left behind. Steps report failure
// through m_bValidPosition, which later steps test before going on. The queries further down
// answer from the stored loop, angles and falloff distance, so their answers depend on those steps
// having run. Ray queries by way of the cached parent pointer need BuildRayCastScene first.
constexpr float c_fTwoPi = 6.2831855f;
} // namespace

// Expects the loop without a closing repeat of its first vertex: a repeat would add a zero step
// and raise message 71. The angles have one entry more than the loop, the extra one standing for
// the return to the first vertex, and GetStitchWeight counts on that size.
void CStitchNode::OrderLoop(SStitchLodData& rData)
{
    std::vector<SSkinVertex>& vLoop = rData.m_vStitchLoop;
    if (vLoop.size() > 2)
    {
        // Reversing comes before turning, so the turn counts vertices in the final direction.
        if (GetValueBool(eBakeReverse))
            std::reverse(vLoop.begin(), vLoop.end());
        const int32_t n = GetValueInt(eBakeRotate);
        // Whole turns drop out: -7 on a loop of 5 leaves 2, and the third vertex becomes the
        // first. Widening to 64 bits before abs keeps the lowest int32 value from overflowing.
        const size_t nTurns =
            static_cast<size_t>(std::abs(static_cast<int64_t>(n)) % static_cast<int64_t>(vLoop.size()));
        if (n < 0)
            std::rotate(vLoop.begin(), vLoop.begin() + static_cast<std::ptrdiff_t>(nTurns), vLoop.end());
        else if (n > 0)
            std::rotate(vLoop.rbegin(), vLoop.rbegin() + static_cast<std::ptrdiff_t>(nTurns), vLoop.rend());
    }
    std::vector<float>& vAngles = rData.m_vLoopAngles;
    vAngles.assign(vLoop.size() + 1, 0.0f);
    const EyeVec3 Z = m_mFrame.GetRow(2);
    const float afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 1; i < vLoop.size(); ++i)
    {
        EyeVec3 a = vLoop[i - 1].m_vPosition - m_vCenter;
        EyeVec3 b = vLoop[i].m_vPosition - m_vCenter;
        float fStep = 0.0f;
        if (a.Normalize() > 0.0f && b.Normalize() > 0.0f)
        {
            // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos
            // gives NaN; the ends are therefore answered directly.
            const float c = a.Dot(b);
            fStep = c >= 1.0f ? 0.0f : (c <= -1.0f ? 3.14159265f : std::acos(c));
            // The angle from acos has no sign. The cross product gives it one: a step counts as
            // forward when its normal leans along the frame's Z by at least 0.1, otherwise it is
            // subtracted.
            if (Z.Dot(a.Cross(b).Normalized()) < 0.1f)
                fStep = -fStep;
        }
        vAngles[i] = vAngles[i - 1] + fStep;
        // A loop that doubles back or stands still as seen from the centre is marked in the debug
        // geometry and reported, but the stitch stays valid and the falling angle is kept.
        if (vAngles[i] <= vAngles[i - 1])
        {
            m_DebugGeometry.AddPoint(vLoop[i].m_vPosition, 10.0f, afRed, "");
            AddMessage(71);
        }
    }
    // The closing entry is set to a full turn whatever the steps add up to, so an empty loop still
    // gets one entry.
    vAngles.back() = c_fTwoPi;
}

// Rolls the frames so that their first row turns toward the loop's first vertex. It has to follow
// OrderLoop, since reversing or turning the loop picks a different first vertex. Spine points roll
// about the line from the spine's first point to its last, slices about their own third row.
void CStitchNode::AlignFramesToSeam(SStitchLodData& rData)
{
    if (rData.m_vStitchLoop.empty() || m_vecStitchSpine.empty())
        return;
    const EyeVec3 s = (rData.m_vStitchLoop.front().m_vPosition - m_vCenter).Normalized();
    const EyeVec3 a =
        (m_vecStitchSpine.back().m_vPosition - m_vecStitchSpine.front().m_vPosition).Normalized();
    for (SSpinePoint& rPoint : m_vecStitchSpine)
        RollFrameTowardVector(s, rPoint.m_mOrientation.GetRow(0), a, rPoint.m_mOrientation);
    for (SRegionSlice& rSlice : m_vecRegionSlices)
        RollFrameTowardVector(s, rSlice.m_mFrame.GetRow(0), rSlice.m_mFrame.GetRow(2), rSlice.m_mFrame);
}

void CStitchNode::PlaceBakeRegion(CNode& rGeometry)
{
    if (!rGeometry.IsBranchMeshKind())
    {
        m_bValidPosition = false;
        AddMessage(49);
        return;
    }
    m_vecRegionSlices.clear();
    const float R = m_fStitchRadius;
    const float fRange = GetValueFloat(eBakeRange) * R;
    rGeometry.BuildRayCast();
    float fMean = 0.0f;
    // Sizes are scaled by the stitch radius, and the range property serves twice: its value sets
    // the reach and its curve is sampled by the fit. The ray scene built just above is what the
    // fit receives.
    const bool bFailed = FitRegionFrame(rGeometry.m_cRayCast, m_vCenter, m_mFrame.GetRow(2) * -1.0f,
                                        m_mFrame.GetRow(0), fRange, 0.5f * R, 100, m_vecRegionSlices, 1.0f,
                                        fMean, [this](float t) { return GetCurveValue(eBakeRange, t); });
    RelaxSlices(m_vecRegionSlices, std::clamp(GetValueInt(eBakeRelax), 0, 30000), 1);
    if (bFailed)
        m_bValidPosition = false;
    // Catches a failed fit as well as a stitch that was already invalid on entry.
    if (!m_bValidPosition)
        return;
    SStitchLodData& rData = m_LodData;
    if (!CutBakePatchAndLoop(rData, 0, rGeometry))
        AddMessage(74);
    // Zero means no falloff, and GetStitchFalloff then answers 1 at any distance. The real
    // distance is set once a loop exists.
    m_fFalloffDistance = 0.0f;
    if (!rData.m_vStitchLoop.empty())
    {
        AlignFramesToSeam(rData);
        m_fFalloffDistance = GetValueFloat(eBakeFalloff) * R;
    }
}

// The cut returns nothing; if it fails it clears m_bValidPosition, which makes FindLoop return
// false, so one test covers both failures.
bool CStitchNode::CutBakePatchAndLoop(SStitchLodData& rData, int32_t nLod, CNode& rParentGeometry)
{
    rData.m_vStitchLoop.clear();
    CutParentPatchForBake(rData, nLod, rParentGeometry);
    const bool bFound = FindLoop(rData.m_vSecondCutPoints, rData.m_cParentSkin, rData.m_vSecondLoop);
    if (!bFound)
    {
        // Without a loop there is nothing to join the child to: the parent gets back what the cut took
        // and the level keeps no patch.
        m_bValidPosition = false;
        GiveBackSkins(nLod);
        rData.Reset();
        return false;
    }
    // The loop round the patch's top, without its closing repeat of the first vertex.
    rData.m_vStitchLoop = rData.m_vSecondLoop;
    if (!rData.m_vStitchLoop.empty())
    {
        // A found loop A B C D A becomes A B C D here. The repeat must go before OrderLoop, or
        // turning the loop would carry it into the middle. m_vSecondLoop keeps its closing vertex.
        rData.m_vStitchLoop.pop_back();
        OrderLoop(rData);
    }
    return bFound;
}

void CStitchNode::CutParentPatchForBake(SStitchLodData& rData, int32_t nLod, CNode& rParentGeometry)
{
    if (!m_bValidPosition)
        return;
    if (!rParentGeometry.IsBranchKind() && !rParentGeometry.IsBranchMeshKind())
    {
        m_bValidPosition = false;
        AddMessage(79);
        return;
    }
    CSkin* pSkin = rParentGeometry.GetSkin(nLod, 0);
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr || m_vecRegionSlices.empty())
    {
        m_bValidPosition = false;
        return;
    }
    // What an earlier cut took at this level goes back first, so that calling this again does not
    // cut into an already cut parent.
    GiveBackSkins(nLod);
    CutRemembering(pSkin, nLod, 0,
                   [&]
                   {
                       ::CutParentPatchForBake(GetJoinFrame(), *pSkin, m_vecRegionSlices,
                                               GetValueFloat(eClearance), rData.m_cParentSkin,
                                               rData.m_vSecondCutPoints);
                   });
    // The cut line's marks stay on the patch until its loop is found; the LOD weights are set after that.
    m_anMaterialIds[ePatchMaterialId] = NodeMaterial(&rParentGeometry);
    ApplyVertexEdits(0, nLod);
}

// Leaves quietly, with the bake skins untouched, when the child is missing or its first spine
// segment has no usable length. It needs the patch and the slices from PlaceBakeRegion, and
// projects them with the child's own ray scene.
void CStitchNode::ProjectChildForBake()
{
    CNode* pChild = GetFirstChildNode();
    if (pChild == nullptr)
        return;
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pChildSkin = nullptr;
    pChild->GetSpineAndSkin(pSpine, pChildSkin);
    if (pSpine == nullptr || pChildSkin == nullptr || pSpine->size() < 2 || (*pSpine)[1].m_fDistance == 0.0f)
        return;
    float fLowU = FLT_MAX;
    float fHighU = -FLT_MAX;
    for (uint32_t i = 0; i < pChildSkin->m_uiNumVertices; ++i)
    {
        fLowU = std::min(fLowU, pChildSkin->m_pVertices[i].m_vTexCoords.x);
        fHighU = std::max(fHighU, pChildSkin->m_pVertices[i].m_vTexCoords.x);
    }
    // A child whose U runs from -0.25 to 1 spans 1.25 and raises the message; the projection goes
    // ahead all the same.
    if (pChildSkin->m_uiNumVertices > 0 && fHighU - fLowU > 1.0f)
        AddMessage(80);
    m_anMaterialIds[eChildMaterialId] = NodeMaterial(pChild);
    const CSkin& rPatch = m_LodData.m_cParentSkin;
    EyeBounds cBox;
    for (uint32_t i = 0; i < rPatch.m_uiNumVertices; ++i)
        cBox.Include(rPatch.m_pVertices[i].m_vPosition);
    SetBoundingBox(cBox);
    pChild->BuildRayCast();
    SBakeChild sChild;
    sChild.m_pFirst = &(*pSpine)[0];
    sChild.m_pSecond = &(*pSpine)[1];
    sChild.m_pSkin = pChildSkin;
    sChild.m_pScene = &pChild->m_cRayCast;
    sChild.m_fRadiusScale = GetValueFloat(eClearance) * 1000.0f;
    sChild.m_fStretch = GetValueFloat(eBakeBlendStretch);
    sChild.m_fRepeat = GetValueFloat(eBakeBlendRepeat);
    sChild.m_fShift = GetValueFloat(eBakeBlendShift);
    sChild.m_pDebug = &m_DebugGeometry;
    ProjectPatchForBake(sChild, rPatch, m_vecRegionSlices, m_aBakeSkins[0], m_aBakeSkins[2]);
}

bool CStitchNode::HasStitchResult()
{
    return GetStyle() == eStyleBake && m_aBakeSkins[0].m_uiNumIndices > 0;
}

// Takes the skins that ProjectChildForBake handed to the projection, so it belongs after that
// call.
void CStitchNode::BuildBakeTangentSkin()
{
    ::BuildBakeTangentSkin(m_aBakeSkins[0], m_aBakeSkins[2], m_aBakeSkins[1]);
}

// ---- What children ask ----------------------------------------------------------------------------------

bool CStitchNode::HasStitchSeams() const
{
    return !m_LodData.m_vStitchLoop.empty();
}

// When the level has no data the caller's ring is left as it was, not emptied.
void CStitchNode::CopyStitchData(int32_t nLevel, std::vector<SSkinVertex>& rvRing) const
{
    const SStitchLodData* pData = const_cast<CStitchNode*>(this)->GetLodData(nLevel);
    if (pData != nullptr)
        rvRing = pData->m_vStitchLoop;
}

// Answers with an angle in radians. If n matches the number of stored angles, closing entry
// included, k picks one directly; otherwise u is a fraction of a full turn.
float CStitchNode::GetStitchWeight(int32_t nLevel, int32_t k, float u, int32_t n) const
{
    const SStitchLodData* pData = const_cast<CStitchNode*>(this)->GetLodData(nLevel);
    if (pData == nullptr)
        return c_fTwoPi;
    const std::vector<float>& A = pData->m_vLoopAngles;
    const int32_t nCount = static_cast<int32_t>(A.size());
    if (k >= 0 && k < nCount && n == nCount)
        return A[static_cast<size_t>(k)];
    for (size_t i = 1; i < A.size(); ++i)
    {
        const float fLow = A[i - 1] / c_fTwoPi;
        const float fHigh = A[i] / c_fTwoPi;
        // With angles 0, 1.57, 3.14, 4.71 and 6.28, u = 0.375 falls halfway between 0.25 and 0.5
        // and gives about 2.36. A segment that does not rise returns its start, which avoids
        // dividing by zero.
        if (u < fHigh)
            return fHigh > fLow ? A[i - 1] + (u - fLow) / (fHigh - fLow) * (A[i] - A[i - 1]) : A[i - 1];
    }
    return c_fTwoPi;
}

float CStitchNode::GetStitchFalloff(float fDistance) const
{
    if (m_fFalloffDistance == 0.0f)
        return 1.0f;
    if (fDistance > m_fFalloffDistance)
        return 0.0f;
    // With a falloff distance of 2, a point 0.5 away reads the curve at 0.25; a point exactly at 2
    // reads it at 1.
    return GetCurveValue(eBakeFalloff, fDistance / m_fFalloffDistance);
}

// The three values are filled in even when the answer is false. The floor of 0.001 keeps the reach
// above zero when the property or the radius is zero.
bool CStitchNode::GetStitchRange(float& rfBlend, float& rfReach, float& rfDistance)
{
    const float R = m_fStitchRadius;
    rfBlend = m_fReportedValue;
    rfReach = std::max(GetValueFloat(eChildShaping) * R, 0.001f);
    rfDistance = GetValueFloat(eClearance) * R;
    const int32_t s = GetStyle();
    if (s == eStyleWrap || s == eStyleBake)
        return true;
    return s == eStyleBand && GetValueChoice(eBandUvStyle) == 1;
}

float CStitchNode::MapStitchPosition(float fPosition)
{
    return GetCurveValue(eChildShaping, fPosition);
}

// For the band style this is the opposite of GetStitchRange, decided by the same UV choice; the
// wrap style answers true to both.
bool CStitchNode::IsStitchAttached()
{
    const int32_t s = GetStyle();
    if (s == eStyleWrap || s == eStyleSnapToLoop)
        return true;
    return s == eStyleBand && GetValueChoice(eBandUvStyle) != 1;
}

bool CStitchNode::IsStitchInFirstModes()
{
    const int32_t s = GetStyle();
    return s == eStyleWrap || s == eStyleBand;
}

float CStitchNode::GetMeshAttachRadius()
{
    return m_fMinRadius;
}

float CStitchNode::GetEndPathValue()
{
    if (m_vecStitchSpine.empty())
        return GetLength();
    // The first point's distance is subtracted because the spine need not start at zero.
    return m_vecStitchSpine.back().m_fDistance - m_vecStitchSpine.front().m_fDistance;
}

// A hit above the third plane counts as a miss, with no search for another hit behind it. The
// vertex may already be filled in by then, so callers must go by the return value.
bool CStitchNode::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                               SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                               float fHintDistance)
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr &&
           pParent->IntersectRay(vOrigin, vDirection, rVertex, rExtra, fAccept, nHintIndex, fHintDistance) &&
           !m_aPlanes[2].IsAbove(rVertex.m_vPosition);
}

bool CStitchNode::IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                                SSkinVertexExtra& rsExtra, uint32_t uiSeedId, float fSize, void* pWeldCache)
{
    CNode* pGeometry = GetParentGeometry();
    return pGeometry != nullptr &&
           pGeometry->IntersectSkin(vOrigin, vDirection, rsVertex, rsExtra, uiSeedId, fSize, pWeldCache) &&
           !m_aPlanes[2].IsAbove(rsVertex.m_vPosition);
}

// Looks up the parent afresh and keeps the pointer that GetRayCastScene and ProjectOntoParent
// read.
void CStitchNode::BuildRayCastScene()
{
    m_pParentGeometry = GetParentGeometry();
    if (m_pParentGeometry != nullptr)
        m_pParentGeometry->BuildRayCast();
}

void CStitchNode::ReleaseRayCastScene()
{
    m_pParentGeometry = GetParentGeometry();
    if (m_pParentGeometry != nullptr)
        m_pParentGeometry->ReleaseRayCast();
}

CRayCast* CStitchNode::GetRayCastScene()
{
    return m_pParentGeometry != nullptr ? &m_pParentGeometry->m_cRayCast : nullptr;
}

// Returns the distance to the parent's surface, or -1 with rvNormal untouched when no try lands
// within the limit. The distance is measured from the shifted start of the successful try, not
// from vOrigin.
float CStitchNode::ProjectOntoParent(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3& vAxis,
                                     EyeVec3& rvNormal) const
{
    if (m_pParentGeometry == nullptr || !m_pParentGeometry->m_cRayCast.IsBuilt())
        return -1.0f;
    const float fLimit = GetValueFloat(eClearance) * m_fStitchRadius;
    EyeVec3 o = vOrigin;
    for (int n = 0; n < 40; ++n)
    {
        SRayHit sHit;
        if (m_pParentGeometry->m_cRayCast.Intersect(o, vDirection, sHit, FLT_MAX))
        {
            const float r = (sHit.m_vPosition - o).Length();
            if (r < fLimit)
            {
                rvNormal = sHit.m_vGeometricNormal.Normalized();
                return r;
            }
        }
        // A miss or a hit too far off moves the start along the axis by a twentieth of the falloff
        // distance; the fortieth and last try starts 1.95 falloff distances along.
        o += vAxis * (m_fFalloffDistance * 0.05f);
    }
    return -1.0f;
}
