// The mesh converter's compute: the parent checks, the world points, the capture of the tiling curve
// from B to T and of the blend region curves, and the closing height normalisation.

#include "generators/conversion/ConversionToolsNode.h"

#include "model/geometry/MeshClip.h"
#include "model/geometry/RayCast.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265358979f;
constexpr float c_fHalfPi = 1.5707964f;

EyeVec3 Unit(const EyeVec3& v)
{
    EyeVec3 u = v;
    u.Normalize();
    return u;
}

// The identity turned so that (0, 0, 1) lands on vDirection, rolled so that row 0 turns toward vSide.
EyeMatrix3 FrameAlong(const EyeVec3& vDirection, const EyeVec3& vSide)
{
    EyeMatrix3 m;
    RotateByVectorToVector(vDirection, EyeVec3(0.0f, 0.0f, 1.0f), m);
    // Rolling toward the caller's side vector fixes the one freedom left by the direction. Callers
    // pass row 0 of the preceding slice, so frames along a curve do not twist against each other.
    RollFrameTowardVector(vSide, m.GetRow(0), vDirection, m);
    return m;
}

// Stores the plane as unit normal and offset, so that n.Dot(x) + d is 0 on it and positive on the
// side the normal points to. Normal (0, 0, 2) through (0, 0, 3) becomes (0, 0, 1, -3).
void SetPlane(SRegionSlice& rSlice, const EyeVec3& vNormal, const EyeVec3& vPoint)
{
    const EyeVec3 n = Unit(vNormal);
    rSlice.m_afPlane[0] = n.x;
    rSlice.m_afPlane[1] = n.y;
    rSlice.m_afPlane[2] = n.z;
    rSlice.m_afPlane[3] = -n.Dot(vPoint);
}
} // namespace

// ---- The pass ---------------------------------------------------------------------------------------------

void CConversionToolsNode::ComputeNode()
{
    // 1. What every pass starts from.
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_nBlendSource = GetValueChoice(eBlendSource);
    m_aTilingSlices.clear();
    for (SConversionBlendRegion& rRegion : m_aBlendRegions)
        rRegion.m_vSlices.clear();
    m_bTilingFitFailed = false;
    m_bHeightInMaterial = GetValueChoice(eVertexHeightMap) == 0;

    // 2. to 5. The parent: a single mesh node.
    if (!ComputeStartFrame(nullptr))
        return;
    CNode* pParent = GetParentNode();
    CNode* pMesh = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (pMesh == nullptr || !pMesh->IsBranchMeshKind())
    {
        m_bValidPosition = false;
        AddMessage(104);
        return;
    }
    // The mesh's generator must hold exactly one node. An absent generator, an empty one and one
    // with several nodes all end here with the same message.
    if (pMesh->GetGenerator() == nullptr || pMesh->GetGenerator()->GetNodes().size() != 1)
    {
        m_bValidPosition = false;
        AddMessage(12);
        return;
    }
    // Both captures below shoot their rays at this mesh, so its ray cast has to be built before
    // them.
    pMesh->BuildRayCast();
    m_bValidPosition = true;

    // 7. The points in model space.
    const EyeVec3 X = m_matStartFrame.GetRow(0);
    const EyeVec3 Y = m_matStartFrame.GetRow(1);
    const EyeVec3 Z = m_matStartFrame.GetRow(2);
    // The array order has to match the ePoint indices by which the captures read m_avPointWorld. A
    // local point (2, 0, 1) becomes m_vecStart + 2 X + Z.
    const EyeVec3* apLocal[3] = {&m_vRegionTop, &m_vRegionBottom, &m_vCustomPoint};
    for (size_t i = 0; i < 3; ++i)
        m_avPointWorld[i] = X * apLocal[i]->x + Y * apLocal[i]->y + Z * apLocal[i]->z + m_vecStart;
    // 8. The helpers that carry the points in the window follow once the model has computed.
    RequestControlPointRefresh();

    // 9. to 11. The captures and their meshes.
    m_TilingSkin.Reset();
    m_BlendSkin.Reset();
    CaptureTilingRegion(*pMesh);
    // The blend regions take their start, direction, radius and step from the tiling slices, so
    // nothing more is built without a fitted tiling curve.
    if (m_bValidPosition && !m_bTilingFitFailed)
    {
        BuildTilingMesh(*pMesh);
        CaptureBlendRegions(*pMesh);
        if (m_bValidPosition && ConversionMeshSkin(*pMesh) != nullptr)
        {
            std::vector<SSkinVertex> vVertices;
            std::vector<SSkinVertexExtra> vExtras;
            std::vector<uint32_t> vIndices;
            // The range starts inverted so that the first height recorded can replace both ends.
            // Both regions are then built into the same three arrays, which become one skin.
            m_fBlendHeightMin = FLT_MAX;
            m_fBlendHeightMax = -FLT_MAX;
            BuildBlendMesh(*pMesh, m_aBlendRegions[0], vVertices, vExtras, vIndices);
            BuildBlendMesh(*pMesh, m_aBlendRegions[1], vVertices, vExtras, vIndices);
            if (!m_aBlendRegions[0].m_bCustomSource)
            {
                m_fBlendHeightMin = m_fRadiusMin;
                m_fBlendHeightMax = m_fRadiusMax;
            }
            BuildSkinFromVertices(m_BlendSkin, vVertices, vIndices, &vExtras);
        }
    }
    // This also runs after a failed capture, since a skin without vertex extras is skipped.
    NormalizeHeights();
    m_bCurvesCurrent = true;
    // Unlike the parent checks above, this one only adds the message: the position stays valid and
    // the skins are kept.
    if (!IsConvertibleMesh(*pMesh))
        AddMessage(104);
}

// The skins are made in ComputeNode, so this step has no geometry of its own to report.
void CConversionToolsNode::ComputeGeometry()
{
    m_bHasSkin = false;
}

void CConversionToolsNode::NormalizeHeights()
{
    const float lo = m_fHeightMin;
    const float hi = m_fHeightMax;
    m_fMidRadius = (m_fRadiusMax + m_fRadiusMin) * 0.5f;
    // The spread is relative to the mean radius: radii from 0.9 to 1.1 give 0.2. A mean radius of
    // zero gives 0 instead of a division by zero.
    m_fRadialSpread = m_fMidRadius > 0.0f ? (m_fRadiusMax - m_fRadiusMin) / m_fMidRadius : 0.0f;
    auto Normalize = [](CSkin& rSkin, float fLow, float fHigh)
    {
        if (rSkin.m_pVertexExtras == nullptr)
            return;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            float& h = rSkin.m_pVertexExtras[i].m_afGeneratorData0[0];
            // A range without spread puts every vertex at the middle height and avoids the
            // division by zero.
            h = HeightsSpread(fLow, fHigh) ? (h - fLow) / (fHigh - fLow) : 0.5f;
        }
    };
    Normalize(m_TilingSkin, lo, hi);
    if (m_aBlendRegions[0].m_bCustomSource)
        Normalize(m_BlendSkin, m_fBlendHeightMin, m_fBlendHeightMax);
    else
        Normalize(m_BlendSkin, lo, hi);
}

// ---- The tiling curve ---------------------------------------------------------------------------------

void CConversionToolsNode::CaptureTilingRegion(CNode& rMesh)
{
    const EyeVec3 T = m_avPointWorld[ePointTop];
    const EyeVec3 B = m_avPointWorld[ePointBottom];
    // When both points coincide the difference stays a zero vector, as it has no direction to
    // normalise.
    EyeVec3 d0 = T - B;
    if (d0.Length() > 0.0f)
        d0 = Unit(d0);
    m_aTilingSlices.clear();
    const int32_t n = GetValueInt(eMaxIterations);

    // Up to three attempts: straight toward T, then along the estimated tube axis, then against
    // it, because the sign of that axis is arbitrary. Each trace clears the curve first, so slices
    // of a failed attempt do not mix with the next.
    bool bFailed = TraceTilingCurve(rMesh, B, d0, T, n, m_aTilingSlices, m_fTilingRadius);
    if (bFailed)
    {
        const EyeVec3 a = EstimateTubeAxis(rMesh, B);
        bFailed = TraceTilingCurve(rMesh, B, a, T, n, m_aTilingSlices, m_fTilingRadius);
        if (bFailed)
            bFailed = TraceTilingCurve(rMesh, B, -a, T, n, m_aTilingSlices, m_fTilingRadius);
    }
    // After a failure the slices of the last attempt stay in place and the overlay draws them with
    // this flag. The trace stores its start slice before it can fail, so the position stays valid
    // and only the flag keeps ComputeNode from building meshes.
    m_bTilingFitFailed = bFailed;
    if (bFailed)
    {
        AddMessage(1);
    }
    else
    {
        // Each call splits the gap that is longest at that moment, so several extra points spread
        // over the curve instead of crowding into one gap.
        for (int32_t k = GetValueInt(eExtraPoints); k > 0; --k)
            InsertExtraSlice(m_aTilingSlices);
        m_vBottomCapture = B;
        const float r = GetValueFloat(eAspectRatio);
        if (GetValueChoice(eMode) == 1 && r > 0.0f)
        {
            // The length is the circumference divided by the aspect ratio: a radius of 0.5 and a
            // ratio of 2 give 3.1416 / 2 = 1.5708. The traced curve is then replaced by one of
            // that length.
            const float fLength = m_fTilingRadius * 2.0f * c_fPi / r;
            // The step and the side vector come from the traced slices, so both must be read
            // before the curve is cleared below.
            const float fStep =
                m_aTilingSlices.size() >= 2
                    ? (m_aTilingSlices[1].m_vPosition - m_aTilingSlices[0].m_vPosition).Length()
                    : 1.0f;
            const EyeVec3 vSide = m_aTilingSlices.front().m_mFrame.GetRow(0);
            m_aTilingSlices.clear();
            m_bTilingFitFailed =
                FitRegionFrame(rMesh.m_cRayCast, B, d0, vSide, fLength, fStep, n, m_aTilingSlices,
                               GetValueFloat(eVScale), m_fTilingRadius, nullptr);
            if (m_bTilingFitFailed)
                AddMessage(11);
        }
        // The order matters: pruning changes which slices are neighbours, so the frames are
        // rebuilt last, on the slices that remain.
        RelaxSlices(m_aTilingSlices, GetValueInt(eRelax), 0);
        PruneSlicesByCurve(m_aTilingSlices);
        RebuildSliceFrames(m_aTilingSlices, 0);
    }
    if (m_aTilingSlices.empty())
        m_bValidPosition = false;
}

// Returns true on failure. Walks from vStart to vEnd: each step jumps to the end if no wall is in
// the way, otherwise it advances along the last direction and moves to the centre that the probe
// finds.
bool CConversionToolsNode::TraceTilingCurve(CNode& rMesh, const EyeVec3& vStart, const EyeVec3& vDirection,
                                            const EyeVec3& vEnd, int32_t nMaxIterations, TRegionCurve& rCurve,
                                            float& rfMeanRadius)
{
    const CRayCast& rScene = rMesh.m_cRayCast;
    rCurve.clear();
    bool bFailed = false;
    rfMeanRadius = 0.0f;

    // The start slice first looks along vDirection. That matters only when the end is hidden from
    // the start, as the first step then follows it; afterwards the slice is turned toward the
    // second one.
    SRegionSlice sFirst;
    sFirst.m_vPosition = vStart;
    sFirst.m_mFrame = EyeMatrix3();
    RotateByVectorToVector(vDirection, EyeVec3(0.0f, 0.0f, 1.0f), sFirst.m_mFrame);
    sFirst.m_vDirection = sFirst.m_mFrame.GetRow(2);
    SetPlane(sFirst, vDirection, vStart);
    ProbeRegionRadius(vStart, vStart - vDirection, rScene, bFailed, sFirst.m_fRadius, &sFirst.m_fMinRadius,
                      &sFirst.m_fMaxRadius);
    rCurve.push_back(sFirst);

    float fRunning = 0.0f;
    float fRadiusSum = 0.0f;
    int32_t nRadiusCount = 0;
    int32_t nSteps = 0;
    bool bFinal = false;
    while (!bFinal)
    {
        if (nSteps >= nMaxIterations)
            bFailed = true;
        if (bFailed)
            break;
        // This reference is valid only until the push_back at the end of the pass, which may move
        // the slices. All reads of it come before that.
        const SRegionSlice& rLast = rCurve.back();
        const EyeVec3 P = rLast.m_vPosition;
        EyeVec3 vNew;
        SRayHit sHit;
        const bool bHitTowardEnd = rMesh.IntersectRayUnlimited(P, Unit(vEnd - P), sHit);
        // The end is visible if the ray toward it hits nothing or hits farther away than the end:
        // with the end at 3 and the wall at 5, this step is the last.
        if (!bHitTowardEnd || (vEnd - P).Length() < (sHit.m_vPosition - P).Length())
        {
            vNew = vEnd;
            bFinal = true;
        }
        else if (rMesh.IntersectRayUnlimited(P, rLast.m_vDirection, sHit))
            vNew = P + (sHit.m_vPosition - P) * 0.9f;
        else
        {
            bFailed = true;
            vNew = EyeVec3(0.0f, 0.0f, 0.0f);
        }
        SRegionSlice sSlice;
        const EyeVec3 vCentre = ProbeRegionRadius(vNew, P, rScene, bFailed, sSlice.m_fRadius,
                                                  &sSlice.m_fMinRadius, &sSlice.m_fMaxRadius);
        // Intermediate points move to the probed centre, while the last one stays exactly on vEnd
        // so that the curve ends at the chosen point.
        if (!bFinal)
            vNew = vCentre;
        sSlice.m_vPosition = vNew;
        const EyeVec3 vDir = Unit(vNew - P);
        sSlice.m_vDirection = vDir;
        // The last plane lies one percent of the radius beyond the end, 0.005 for a radius of 0.5,
        // so the end point itself is on its inner side.
        SetPlane(sSlice, vDir, bFinal ? vNew + vDir * (sSlice.m_fRadius * 0.01f) : vNew);
        fRunning += (vNew - P).Length();
        sSlice.m_fLength = fRunning;
        sSlice.m_mFrame = FrameAlong(vDir, rLast.m_mFrame.GetRow(0));
        // The mean covers the slices made by steps; the start slice is left out of it.
        fRadiusSum += sSlice.m_fRadius;
        ++nRadiusCount;
        // Only now is the real direction of the curve at its start known, so the start slice takes
        // over direction, plane and frame from the first step.
        if (nSteps == 0)
        {
            SRegionSlice& rFirst = rCurve.front();
            rFirst.m_vDirection = vDir;
            SetPlane(rFirst, vDir, vStart);
            rFirst.m_mFrame = sSlice.m_mFrame;
            rFirst.m_fMinRadius = sSlice.m_fMinRadius;
            rFirst.m_fMaxRadius = sSlice.m_fMaxRadius;
        }
        rCurve.push_back(sSlice);
        ++nSteps;
        // Arriving on the last permitted step also counts as failure. With a limit of 5 the end
        // must be reached by the fourth step.
        if (bFinal && nSteps >= nMaxIterations)
            bFailed = true;
    }

    SRegionSlice& rFirst = rCurve.front();
    // The first measurement was taken across vDirection, so the radius is probed again across the
    // direction the start slice has now.
    ProbeRegionRadius(rFirst.m_vPosition, rFirst.m_vPosition - rFirst.m_vDirection, rScene, bFailed,
                      rFirst.m_fRadius, &rFirst.m_fMinRadius, &rFirst.m_fMaxRadius);
    for (SRegionSlice& rSlice : rCurve)
        rSlice.m_fNormalizedLength = fRunning > 0.0f ? rSlice.m_fLength / fRunning : 0.0f;
    // The mean radius is returned already multiplied by the V scale, and stays 0 if no step was
    // made.
    if (nRadiusCount > 0)
        rfMeanRadius = fRadiusSum / static_cast<float>(nRadiusCount) * GetValueFloat(eVScale);
    return bFailed;
}

// Takes the direction to the nearest wall hit and that to the nearest hit on the opposite side.
// The cross product is perpendicular to both and so estimates the way along the tube; its sign
// carries no meaning.
EyeVec3 CConversionToolsNode::EstimateTubeAxis(CNode& rMesh, const EyeVec3& p)
{
    // The fixed seed makes the rays the same in every compute, so an unchanged mesh and point give
    // the same axis.
    SRandomStream stream = 0;
    ReduceSeed(stream, 444u);
    EyeVec3 vHitA(1.0f, 0.0f, 0.0f);
    FindNearestWallHit(rMesh, vHitA, p, stream, 10, false, EyeVec3());
    const EyeVec3 a = Unit(vHitA - p);
    EyeVec3 vHitB(0.0f, 1.0f, 0.0f);
    FindNearestWallHit(rMesh, vHitB, p, stream, 20, true, a);
    const EyeVec3 b = Unit(vHitB - p);
    return Unit(a.Cross(b));
}

// Each repeat shoots one random ray in each of 4 x 2 angular cells, so 10 repeats are 80 rays and
// 20 are 160. If no hit qualifies, rvHit keeps the caller's value.
void CConversionToolsNode::FindNearestWallHit(CNode& rMesh, EyeVec3& rvHit, const EyeVec3& p,
                                              SRandomStream& rStream, int32_t nRepeat, bool bOpposite,
                                              const EyeVec3& vReference)
{
    float fBest = FLT_MAX;
    for (int32_t n = 0; n < nRepeat; ++n)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 2; ++k)
            {
                // Both numbers are drawn before the hit test, so a miss uses up as much of the
                // stream as a hit.
                const float u1 = NextRandom(rStream);
                const float u2 = NextRandom(rStream);
                const float fTheta = static_cast<float>(j) * c_fHalfPi + u1 * c_fHalfPi;
                const float fPhi = static_cast<float>(k) * c_fHalfPi - c_fHalfPi + u2 * c_fHalfPi;
                const EyeVec3 vDir(std::cos(fTheta) * std::sin(fPhi), std::sin(fTheta) * std::sin(fPhi),
                                   std::cos(fPhi));
                SRayHit sHit;
                if (!rMesh.IntersectRayUnlimited(p, vDir, sHit))
                    continue;
                const float d = (sHit.m_vPosition - p).Length();
                if (!(d < fBest))
                    continue;
                // The side is tested before the best distance is updated; otherwise a near hit on
                // the wrong side would shut out farther ones on the right side.
                if (bOpposite && !(Unit(sHit.m_vPosition - p).Dot(vReference) < 0.0f))
                    continue;
                fBest = d;
                rvHit = sHit.m_vPosition;
            }
}

void CConversionToolsNode::InsertExtraSlice(TRegionCurve& rCurve)
{
    CNode* pParent = GetParentNode();
    CNode* pMesh = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (pMesh == nullptr || rCurve.size() < 2)
        return;
    size_t nBest = 0;
    float fBest = 0.0f;
    for (size_t i = 0; i + 1 < rCurve.size(); ++i)
    {
        const float fIncrease = rCurve[i + 1].m_fLength - rCurve[i].m_fLength;
        // The strict comparison takes the first of equally long gaps, and leaves fBest at 0 when
        // no gap has any length, in which case nothing is inserted.
        if (fIncrease > fBest)
        {
            fBest = fIncrease;
            nBest = i;
        }
    }
    if (!(fBest > 0.0f))
        return;
    // The reference holds only until the insert below, so the slice is changed first.
    SRegionSlice& rSlice = rCurve[nBest];
    const EyeVec3 vNext = rCurve[nBest + 1].m_vPosition;
    // The candidate lies just short of the middle, at 4.9 in a straight gap of 10, and the probe
    // then replaces it with the centre it finds.
    const EyeVec3 vCandidate = rSlice.m_vPosition + (vNext - rSlice.m_vPosition) * 0.49f;
    bool bFailed = false;
    SRegionSlice sNew;
    sNew.m_vPosition = ProbeRegionRadius(vCandidate, rSlice.m_vPosition, pMesh->m_cRayCast, bFailed,
                                         sNew.m_fRadius, &sNew.m_fMinRadius, &sNew.m_fMaxRadius);
    const EyeVec3 vDir = Unit(sNew.m_vPosition - rSlice.m_vPosition);
    // The earlier slice now leads to the new one instead of to vNext. Its frame is turned before
    // the new slice's, which is rolled toward it.
    rSlice.m_vDirection = vDir;
    SetPlane(rSlice, vDir, rSlice.m_vPosition);
    rSlice.m_mFrame = FrameAlong(vDir, rSlice.m_mFrame.GetRow(0));
    sNew.m_vDirection = Unit(vNext - sNew.m_vPosition);
    SetPlane(sNew, sNew.m_vDirection, sNew.m_vPosition);
    sNew.m_mFrame = FrameAlong(sNew.m_vDirection, rSlice.m_mFrame.GetRow(0));
    rCurve.insert(rCurve.begin() + static_cast<std::ptrdiff_t>(nBest + 1), sNew);
    // The new slice has no running length yet, and the next call chooses its gap by these lengths.
    RecomputeSliceLengths(rCurve);
}

// Removes inner slices where the curve of eExtraPoints is below 0.5 at their normalised length.
// The first and last slice always stay.
void CConversionToolsNode::PruneSlicesByCurve(TRegionCurve& rCurve)
{
    if (rCurve.size() <= 2)
        return;
    size_t i = 1;
    while (i + 1 < rCurve.size())
    {
        // After an erase the next slice moves to index i, so the index advances only when a slice
        // is kept.
        if (GetCurveValue(eExtraPoints, rCurve[i].m_fNormalizedLength) < 0.5f)
            rCurve.erase(rCurve.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// ---- The blend region curves ---------------------------------------------------------------------------

void CConversionToolsNode::CaptureBlendRegions(CNode& rMesh)
{
    const TRegionCurve& rTiling = m_aTilingSlices;
    const float fStep =
        rTiling.size() >= 2 ? (rTiling[1].m_vPosition - rTiling[0].m_vPosition).Length() : 1.0f;
    for (SConversionBlendRegion& rRegion : m_aBlendRegions)
    {
        // Both regions are reset before the return below, so an empty tiling curve leaves no
        // slices from an earlier pass.
        rRegion.m_bActive = false;
        rRegion.m_bFitFailed = false;
        rRegion.m_vSlices.clear();
    }
    if (rTiling.empty())
        return;
    const float fVScale = GetValueFloat(eVScale);
    const int32_t n = GetValueInt(eMaxIterations);
    const float r0 = rTiling.front().m_fRadius;
    const float fTilingLength = rTiling.back().m_fLength;
    SConversionBlendRegion& rTop = m_aBlendRegions[0];
    SConversionBlendRegion& rBottom = m_aBlendRegions[1];

    auto Fit = [&](SConversionBlendRegion& rRegion, const EyeVec3& vStart, const EyeVec3& vDirection,
                   const EyeVec3& vSide, float fLength, int32_t nGuide)
    {
        // The radius measured for a blend region goes into a local, so m_fTilingRadius keeps the
        // value of the tiling curve.
        float fDiscarded = 0.0f;
        const TRegionGuide fnGuide = [this, nGuide](float t) { return GetCurveValue(nGuide, t); };
        return FitRegionFrame(rMesh.m_cRayCast, vStart, vDirection, vSide, fLength, fStep, n,
                              rRegion.m_vSlices, fVScale, fDiscarded, fnGuide);
    };
    auto Copy =
        [&](SConversionBlendRegion& rRegion, int32_t nShift, int32_t nStretch, int32_t nRepeat, float fLength)
    {
        rRegion.m_fShift = GetValueFloat(nShift);
        rRegion.m_fStretch = std::clamp(GetValueFloat(nStretch), 0.0f, 1.0f);
        rRegion.m_fRepeat = static_cast<float>(GetValueInt(nRepeat));
        // The length as a share of the tiling length sizes the bar beside the preview tile: 1
        // against 4 gives a quarter of its height.
        rRegion.m_fRelativeLength = fTilingLength > 0.0f ? fLength / fTilingLength : 0.0f;
    };

    // Both ranges are multiples of the radius of the first tiling slice, the bottom one included:
    // a range of 2 at radius 0.5 gives a length of 1.
    const float fTopLength = GetValueFloat(eTopBlendRange) * r0;
    const float fBottomLength = GetValueFloat(eBottomBlendRange) * r0;
    const EyeVec3 vCustom = m_avPointWorld[ePointCustom];
    // From below fills only the top region, from above only the bottom one, and the custom point
    // fills both, in opposite directions along its axis.
    if (m_nBlendSource == eFromBelow || m_nBlendSource == eCustomPoint)
    {
        const bool bCustom = m_nBlendSource == eCustomPoint;
        const bool bFailed = bCustom ? Fit(rTop, vCustom, -m_vCustomAxis, rTiling.front().m_mFrame.GetRow(0),
                                           fTopLength, eTopBlendRange)
                                     : Fit(rTop, m_vBottomCapture, -rTiling.front().m_vDirection,
                                           rTiling.front().m_mFrame.GetRow(0), fTopLength, eTopBlendRange);
        // A failed fit is only flagged and reported. The region still becomes active, and the
        // overlay draws its slices with the flag.
        if (bFailed)
        {
            rTop.m_bFitFailed = true;
            rTop.m_bFailedFromBelow = !bCustom;
            AddMessage(9);
        }
        rTop.m_bActive = true;
        // This region is captured against the direction of the tiling curve or of the custom axis,
        // so V is flipped and U mirrored. The bottom region runs with that direction and needs
        // neither.
        rTop.m_bFlipV = true;
        rTop.m_bMirrorU = true;
        rTop.m_bCustomSource = bCustom;
        Copy(rTop, eTopShift, eTopStretch, eTopRepeat, fTopLength);
    }
    if (m_nBlendSource == eFromAbove || m_nBlendSource == eCustomPoint)
    {
        const bool bCustom = m_nBlendSource == eCustomPoint;
        // Without a custom point the capture goes on from the last tiling slice in its direction,
        // past the end of the tiling region.
        const bool bFailed = bCustom
                                 ? Fit(rBottom, vCustom, m_vCustomAxis, rTiling.front().m_mFrame.GetRow(0),
                                       fBottomLength, eBottomBlendRange)
                                 : Fit(rBottom, rTiling.back().m_vPosition, rTiling.back().m_vDirection,
                                       rTiling.back().m_mFrame.GetRow(0), fBottomLength, eBottomBlendRange);
        if (bFailed)
        {
            rBottom.m_bFitFailed = true;
            AddMessage(10);
        }
        rBottom.m_bActive = true;
        rBottom.m_bFlipV = false;
        rBottom.m_bMirrorU = false;
        rBottom.m_bCustomSource = bCustom;
        Copy(rBottom, eBottomShift, eBottomStretch, eBottomRepeat, fBottomLength);
    }
}
