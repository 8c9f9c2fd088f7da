// Hand-drawn branches: the drawn chain of cubic Bezier control points becomes the branch's spine (a
// dense polyline resampled evenly, a frame per segment and the turns between them, followed by the
// forces of the node) and the roll that keeps the drawing's cross-section on its reference direction.
// The control-point objects are in BranchNodeControlPoints.cpp.

#include "generators/branch/BranchNode.h"
#include "generators/branch/BranchNodeObstruction.h"

#include "eye/EyeSysApp.h"
#include "eye/PolylineFit.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float c_fHandRadToDeg = 57.2957795f;
// "Forces:Obstruction:Keep action" choices that judge a drawing by its hits.
constexpr int32_t c_nHandKeepHits = 1;
constexpr int32_t c_nHandKeepMisses = 2;

// The angle between two directions in degrees: 0 when either is zero or they agree, 180 when opposed.
float HandDrawnAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fHandRadToDeg;
}

EyeVec3 HandDrawnUnit(const EyeVec3& v)
{
    return v.Length() > 0.0f ? v.Normalized() : v;
}

// Turns the frame's rows about d x v so that its direction d goes to v.
void HandDrawnAlignTurn(EyeMatrix3& rFrame, const EyeVec3& d, const EyeVec3& v)
{
    const float fAngle = HandDrawnAngle(d, v);
    if (fAngle <= 0.0001f)
        return;
    EyeVec3 vAxis = d.Cross(v);
    if (vAxis.Length() == 0.0f)
        return;
    vAxis.Normalize();
    rFrame.RotateAxisAngle({vAxis, fAngle});
    rFrame.Orthonormalize();
}
} // namespace

EyeMatrix3 CBranchNode::GetHandDrawnFrame()
{
    EyeMatrix3 R;
    R.RotateY(GetValueFloat(eSpineRoll) * 180.0f);
    return R;
}

bool CBranchNode::ValidateHandDrawnControlPoints(SHandDrawnData& rData)
{
    const size_t n = rData.m_vTransformedControlPoints.size();
    // Whole spans: 3m + 1 points with m >= 1; a chain without a whole span keeps nothing.
    const size_t nWhole = n >= 4 ? 3 * ((n - 1) / 3) + 1 : 0;
    const bool bWhole = nWhole == n;
    if (!bWhole)
        rData.m_vTransformedControlPoints.resize(nWhole);
    // The per-point lists follow their points; lists of another length are left to their users,
    // which only read them when the lengths agree.
    if (rData.m_vControlPointOffsets.size() == n)
        rData.m_vControlPointOffsets.resize(nWhole);
    if (rData.m_vControlPointStyles.size() == n)
        rData.m_vControlPointStyles.resize(nWhole);
    if (rData.m_vDeletionMarks.size() == n)
        rData.m_vDeletionMarks.resize(nWhole);
    return bWhole;
}

bool CBranchNode::ClearHandDrawn()
{
    ReleaseControlPoints();
    m_pControlPoints.reset();
    return CNode::ClearHandDrawn();
}

void CBranchNode::ComputeHandDrawnSpine()
{
    if (m_pHandDrawn == nullptr)
        return;
    SHandDrawnData& rData = *m_pHandDrawn;
    // Only whole Bezier spans are followed: a chain of 3m + 1 points (one from a damaged file is
    // trimmed on load); with fewer than four points there is no span to read.
    const std::vector<EyeVec3>& vDrawn = rData.m_vTransformedControlPoints;
    const size_t n = vDrawn.size() >= 4 ? 3 * ((vDrawn.size() - 1) / 3) + 1 : vDrawn.size();
    if (n < 2)
        return;
    if (n < 4)
    {
        // Two or three points make no span: nothing to follow.
        m_vSpine.clear();
        m_bValidPosition = false;
        return;
    }

    const EyeMatrix3 M = m_matStartFrame.Multiply(GetHandDrawnFrame());
    if (m_pControlPoints == nullptr)
        m_pControlPoints = std::make_unique<SBranchControlPoints>();
    SBranchControlPoints& rRecord = *m_pControlPoints;
    rRecord.m_matStart = M;

    float fScale = GetSizeScalar();
    if (rData.m_fStartSizeScalar != 0.0f)
        fScale /= rData.m_fStartSizeScalar;
    const bool bOffsets = rData.m_vControlPointOffsets.size() == vDrawn.size();
    rRecord.m_vControlPoints.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        EyeVec3 c = vDrawn[i];
        if (bOffsets)
            c += rData.m_vControlPointOffsets[i];
        rRecord.m_vControlPoints[i] =
            m_vecStart + (M.GetRow(0) * c.x + M.GetRow(1) * c.y + M.GetRow(2) * c.z) * fScale;
    }

    // The growth frames realign the grown drawing from the rolled start frame, take their wobble axes
    // from the placement frame and keep the rotation that carries the placement's direction onto the
    // rolled one, as for a walked spine.
    if (m_pGrowth != nullptr)
    {
        m_pGrowth->m_amatFrames[0] = M;
        m_pGrowth->m_amatFrames[1] = m_matStartFrame;
        m_pGrowth->m_matAttach = ComputeAttachRotation(m_matStartFrame.GetRow(2), M.GetRow(2));
    }

    // The dense polyline along the spans, then resampled evenly with the same count.
    const int32_t c = std::max(2, GetValueInt(eSegmentsAccuracy) +
                                      3 * static_cast<int32_t>(rData.m_vHandDrawnPoints.size()));
    std::vector<EyeVec3> vDense;
    SampleBezierControlPoints(rRecord.m_vControlPoints, c, vDense);
    const float L = ResamplePolyline(vDense, rRecord.m_vPolyline, c);
    m_fSpineLength = L;
    m_fSpineLength2 = L;

    // A frame per segment, carried from the start frame turned half a turn about its own Z.
    const std::vector<EyeVec3>& B = rRecord.m_vPolyline;
    const float c0 = GetCurveValue(eSpineRoll, 0.0f);
    std::vector<EyeMatrix3> vFrames(static_cast<size_t>(c));
    EyeMatrix3 G = M;
    G.RotateZ(180.0f);
    for (int32_t i = 0; i + 1 < c; ++i)
    {
        const EyeVec3 d = HandDrawnUnit(B[static_cast<size_t>(i) + 1] - B[static_cast<size_t>(i)]);
        const EyeVec3 z = G.GetRow(2);
        EyeMatrix3& rFrame = vFrames[static_cast<size_t>(i)];
        if (d.Length() == 0.0f || z.Length() == 0.0f || HandDrawnAngle(d, z) < 0.001f)
            rFrame = G;
        else
        {
            const EyeVec3 vSide = HandDrawnUnit(d.Cross(z));
            const EyeVec3 vUp = HandDrawnUnit(vSide.Cross(d));
            rFrame = EyeMatrix3(vUp, vSide, d);
            if (i > 0 && HandDrawnAngle(G.GetRow(0), vUp) > 90.0f)
                rFrame.RotateZ(180.0f);
            rFrame.RotateZ(
                5.0f * (GetCurveValue(eSpineRoll, static_cast<float>(i) / static_cast<float>(c - 1)) - c0));
        }
        G = rFrame;
    }
    vFrames[static_cast<size_t>(c) - 1] = vFrames[static_cast<size_t>(c) - 2];
    rRecord.m_matFirstFrame = vFrames.front();

    std::vector<EyeMatrix3> vTurns(static_cast<size_t>(c));
    for (int32_t i = 1; i < c; ++i)
    {
        EyeMatrix3 T =
            vFrames[static_cast<size_t>(i) - 1].GetInverse().Multiply(vFrames[static_cast<size_t>(i)]);
        T.Orthonormalize();
        vTurns[static_cast<size_t>(i)] = T;
    }
    BuildHandDrawnSpinePoints(vTurns);

    // The control-point objects are listed with the model and the window: from a worker thread of the
    // node update this is left to the model, which refreshes after the update.
    if (!rRecord.m_vFittedPoints.empty() || IsSelected())
        RequestControlPointRefresh();
    rData.m_bComputed = true;
}

void CBranchNode::ComputeHandDrawnRoll()
{
    if (m_pHandDrawn == nullptr || m_pControlPoints == nullptr || !m_pHandDrawn->m_bCorrectStartAngle)
        return;
    const EyeMatrix3& rFirst = m_pControlPoints->m_matFirstFrame;
    const EyeVec3 a = HandDrawnUnit(rFirst.GetRow(0));
    const EyeVec3 V = m_pHandDrawn->m_vReferenceDirection;
    float fAngle = HandDrawnAngle(a, V);
    const EyeVec3 vAxis = HandDrawnUnit(a.Cross(V));
    const EyeVec3 vGrowth = rFirst.GetRow(2);
    if (vGrowth.Length() > 0.0f && vAxis.Length() > 0.0f && HandDrawnAngle(vGrowth, vAxis) > 90.0f)
        fAngle = -fAngle;
    m_pHandDrawn->m_fStartAngle = fAngle;
}

void CBranchNode::BuildHandDrawnSpinePoints(const std::vector<EyeMatrix3>& vTurns)
{
    m_vSpine.clear();
    m_fStopPercent = -1.0f;
    // A drawn spine neither breaks nor is walked.
    m_bBroken = false;
    m_fBreakSpot = -1.0f;
    m_uFlagsA &= static_cast<uint8_t>(~2u);
    if (m_pControlPoints == nullptr)
        return;
    const SBranchControlPoints& rRecord = *m_pControlPoints;
    const std::vector<EyeVec3>& B = rRecord.m_vPolyline;
    const int32_t N = static_cast<int32_t>(B.size());
    if (N == 0 || vTurns.size() < B.size())
        return;
    m_fStartRadius = ComputeStartRadius();

    // A SubD branch starts where it attached to its parent's cage, as a walked one does.
    EyeVec3 p = (m_uFlagsA & 8u) != 0 && m_pSubD != nullptr ? m_pSubD->m_vStart : m_vecStart;
    EyeMatrix3 F = rRecord.m_matFirstFrame;
    const EyeMatrix3 matStart = F;
    const float r0 = GetValueFloat(eSpineRoll);
    const float c0 = GetCurveValue(eSpineRoll, 0.0f);
    ComputeHandDrawnRoll();
    const float fDrawnRoll = m_pHandDrawn != nullptr ? m_pHandDrawn->m_fStartAngle : 0.0f;
    const bool bForces = m_bAllowForces && !m_vForces.empty();

    // The geometry forces test the drawn segments the way they test a walked spine; a force whose
    // geometry is not ready yet still lets the drawing through (its message is raised).
    SBranchForceWalk sWalk;
    sWalk.m_nPoints = N;
    sWalk.m_matStart = matStart;
    sWalk.m_matPlacement = matStart;
    sWalk.m_bHandDrawn = true;
    if (bForces)
    {
        bool bNotReady = false;
        sWalk.m_pObstructionForce = FillGrowthSettings(sWalk.m_sSettings, bNotReady);
    }

    m_vSpine.resize(static_cast<size_t>(N));
    for (int32_t g = 0; g < N; ++g)
    {
        const float t = N > 1 ? static_cast<float>(g) / static_cast<float>(N - 1) : 0.0f;
        SSpinePoint& rPoint = m_vSpine[static_cast<size_t>(g)];
        rPoint.m_vPosition = p;
        const EyeVec3 vEntry = F.GetRow(2);
        if (bForces && !sWalk.m_bPrunedByObstruction)
        {
            const EyeVec3 d = F.GetRow(2);
            EyeVec3 v = d;
            for (size_t i = 0; i < m_vForces.size(); ++i)
            {
                const SNodeForce& rBinding = m_vForces[i];
                if (!rBinding.IsEnabled(this, false) || rBinding.m_pForce == nullptr)
                    continue;
                const float fStrength = rBinding.GetStrength(t, this, -1.0f);
                rBinding.m_pForce->ApplyForce(0, 0, fStrength, p, F, m_vecStart, matStart, d, d, v,
                                              GetForceBehavior(i));
            }
            if (v.Normalize() > 0.0f)
                HandDrawnAlignTurn(F, HandDrawnUnit(d), v);
        }
        rPoint.m_mOrientation = F;
        rPoint.m_mOrientation.RotateZ(fDrawnRoll);

        F = F.Multiply(vTurns[static_cast<size_t>(g)]);
        const float b =
            g + 1 < N ? (B[static_cast<size_t>(g)] - B[static_cast<size_t>(g) + 1]).Length() : 0.0f;
        EyeVec3 pNext = p + F.GetRow(2) * b;
        if (bForces && !sWalk.m_bPrunedByObstruction)
        {
            sWalk.m_fStep = b;
            sWalk.m_vEntryDirection = vEntry;
            // A removed branch ends the build with its geometry cleared.
            if (!ApplySpineObstruction(sWalk, F, p, pNext, g, t))
            {
                if (sWalk.m_pObstructionForce != nullptr)
                    SForceSuperScene::Release(sWalk.m_sSettings);
                return;
            }
        }
        p = pNext;
    }
    if (sWalk.m_pObstructionForce != nullptr)
        SForceSuperScene::Release(sWalk.m_sSettings);

    // "Keep hits" removes a tested drawing that never hit, "Keep misses" one that hit.
    const int32_t nKeepAction = GetValueChoice(eObstructionKeepAction);
    if (sWalk.m_bObstructionTested && ((nKeepAction == c_nHandKeepHits && !sWalk.m_bHitSeen) ||
                                       (nKeepAction == c_nHandKeepMisses && sWalk.m_bHitSeen)))
    {
        ResetGeometryCache();
        return;
    }

    // Frames from the positions, carried along from the base.
    const size_t nCount = m_vSpine.size();
    for (size_t h = 0; h + 1 < nCount; ++h)
    {
        EyeMatrix3& rFrame = m_vSpine[h].m_mOrientation;
        if (h == 0)
            rFrame = EyeMatrix3(HandDrawnUnit(rFrame.GetRow(0)), HandDrawnUnit(rFrame.GetRow(1)),
                                HandDrawnUnit(rFrame.GetRow(2)));
        else
        {
            const EyeVec3 vRow2 = HandDrawnUnit(m_vSpine[h + 1].m_vPosition - m_vSpine[h].m_vPosition);
            const EyeVec3 vRow1 = HandDrawnUnit(vRow2.Cross(m_vSpine[h - 1].m_mOrientation.GetRow(0)));
            rFrame = EyeMatrix3(HandDrawnUnit(vRow1.Cross(vRow2)), vRow1, vRow2);
        }
        if (r0 != 0.0f)
            rFrame.RotateZ(
                (GetCurveValue(eSpineRoll, static_cast<float>(h) / static_cast<float>(N - 1)) - c0) * r0 *
                180.0f);
    }
    if (nCount > 1)
        m_vSpine[nCount - 1].m_mOrientation = m_vSpine[nCount - 2].m_mOrientation;

    // A drawing that hit a geometry force takes late noise only up to its first hit.
    const float a = GetValueFloat(eNoiseLateAmount) * 0.1f * m_fSpineLength;
    if (a > 0.0f)
    {
        if ((m_uFlagsA & 128u) != 0)
            ApplyLateNoiseBeforeHits(a, sWalk.m_sSettings);
        else
            ApplyLateNoise(a);
    }
}
