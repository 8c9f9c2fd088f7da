// The hand-drawn spine: the drawn control points become a Bezier path in model space, sampled evenly,
// with a frame per sample; one spine grows along it with the disturbance, jinks and forces of the
// procedural spine. A drawn spine never forks and never breaks.

#include "generators/spine/SpineNode.h"

#include "eye/PolylineFit.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <cmath>

namespace
{
// The rotation calls and angle thresholds here work in degrees, while std::acos returns radians.
constexpr float c_fDrawnRadToDeg = 57.2957764f;

// Unsigned angle between two vectors, 0 to 180 degrees. A zero-length vector gives 0, so callers
// see it as already aligned and do not turn.
float DrawnAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can push the cosine of two parallel vectors just past 1, where acos gives NaN and
    // every later comparison would be false.
    return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fDrawnRadToDeg;
}

// A zero vector comes back unchanged, so callers can still detect a degenerate direction by its
// length.
EyeVec3 UnitOrSelf(const EyeVec3& v)
{
    return v.Length() > 0.0f ? v.Normalized() : v;
}

} // namespace

// Turns the drawing into a path, derives one frame per sample and the turn between neighbouring
// frames, then hands those turns to ComputeDrawnSpine, which grows the points. m_pHandDrawn must
// be set, as it is dereferenced at once.
void CSpineNode::ComputeHandDrawnSpine()
{
    const std::vector<EyeVec3>& vDrawn = m_pHandDrawn->m_vTransformedControlPoints;
    const size_t c = vDrawn.size();
    // The path is made of whole cubic segments (four points, then three more per segment); with fewer
    // than four points there is no segment and the path would collapse onto its first point.
    // A placement that rejected the node leaves it inactive, drawn or not.
    if (c < 4 || m_bRejected)
    {
        // Nothing to follow: no spine and no geometry rather than those of an earlier compute.
        ClearSpine();
        m_bBifurcated = false;
        m_nBifurcationIndex = -1;
        return;
    }
    // The drawing lives in the placement frame turned by the spine's own start rotation.
    const EyeMatrix3 M = m_matStartFrame.Multiply(GetHandDrawnFrame());
    // Only this frame is read from the attachment below; it seeds the first path frame. Without a
    // parent it keeps its default value.
    EyeMatrix3 A;
    if (CNode* pParent = GetParentNode())
    {
        EyeVec3 v;
        EyeMatrix3 S;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        pParent->AttachChild(m_fAbsoluteStartPercent, m_fAngleStartPercent, m_nAnchorIndex, v, S, A, fPath,
                             fRadius, nullptr, m_uiSeedId, m_pGenerator, false);
    }
    if (m_pHandDrawnCurve == nullptr)
        m_pHandDrawnCurve = std::make_unique<SHandDrawnCurve>();
    SHandDrawnCurve& rCurve = *m_pHandDrawnCurve;
    rCurve.m_mDrawFrame = M;
    // Scale relative to the stored start scalar: a current 3 against a stored 2 gives k = 1.5. A
    // stored 0 skips the division and the current scalar is used as it is.
    float k = GetSizeScalar();
    if (m_pHandDrawn->m_fStartSizeScalar != 0.0f)
        k /= m_pHandDrawn->m_fStartSizeScalar;
    const std::vector<EyeVec3>& vOffsets = m_pHandDrawn->m_vControlPointOffsets;
    rCurve.m_vControlPoints.resize(c);
    for (size_t i = 0; i < c; ++i)
    {
        EyeVec3 p = vDrawn[i];
        // Offsets count only when there is exactly one per control point; otherwise all of them
        // are ignored, which also keeps the index in range.
        if (vOffsets.size() == c)
            p += vOffsets[i];
        // The rows of M are the axes of the drawing, so a point (1, 0, 0) with k = 1.5 lands 1.5
        // units from m_vecStart along row 0.
        rCurve.m_vControlPoints[i] =
            m_vecStart + (M.GetRow(0) * p.x + M.GetRow(1) * p.y + M.GetRow(2) * p.z) * k;
    }
    // At least two samples, so that every sample parameter is defined.
    const int n = std::max(2, GetValueInt(eSegmentsAccuracy));
    std::vector<EyeVec3> vSamples;
    SampleBezierControlPoints(rCurve.m_vControlPoints, n, vSamples);
    const float fLength = ResamplePolyline(vSamples, rCurve.m_vPath, n);
    m_fSpineLength = fLength;
    m_fNodeLength = fLength;

    const float w = GetValueFloat(eSpineAlignment);
    const float c0 = GetCurveValue(eSpineRoll, 0.0f);
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    std::vector<EyeMatrix3> vFrames(static_cast<size_t>(n));
    EyeMatrix3 Fp = A;
    for (int i = 0; i + 1 < n; ++i)
    {
        const EyeVec3 d =
            UnitOrSelf(rCurve.m_vPath[static_cast<size_t>(i) + 1] - rCurve.m_vPath[static_cast<size_t>(i)]);
        const EyeVec3 z = Fp.GetRow(2);
        EyeMatrix3& rFrame = vFrames[static_cast<size_t>(i)];
        // With a zero segment, or one already along the previous growth axis, the cross product
        // below has no usable direction, so the previous frame carries on.
        if (d.Length() == 0.0f || z.Length() == 0.0f || DrawnAngle(d, z) < 0.001f)
            rFrame = Fp;
        else
        {
            // Row 2 follows the segment and row 1 is normal to the bend. For d = (1, 0, 0) and z =
            // (0, 0, 1), row 1 is (0, -1, 0) and row 0 is (0, 0, 1).
            const EyeVec3 r1 = UnitOrSelf(d.Cross(z));
            rFrame = EyeMatrix3(UnitOrSelf(r1.Cross(d)), r1, d);
            // When the path starts bending the other way the cross product changes sign and row 0
            // flips; half a turn about the growth axis keeps neighbouring frames continuous.
            if (i > 0 && DrawnAngle(rFrame.GetRow(0), vFrames[static_cast<size_t>(i) - 1].GetRow(0)) > 90.0f)
                rFrame.RotateZ(180.0f);
            if (w != 0.0f && DrawnAngle(rFrame.GetRow(0), vUp) > 0.001f)
            {
                // The first frame is drawn towards up by the weight w: 60 degrees away with w =
                // 0.5 turns 30. Later frames turn fully towards their predecessor, which carries
                // that alignment along the path.
                const EyeVec3 T = i == 0 ? vUp : vFrames[static_cast<size_t>(i) - 1].GetRow(0);
                const float fFactor = i == 0 ? w : 1.0f;
                // The double cross product is the part of T perpendicular to the growth axis, the
                // closest row 0 can get by turning about that axis.
                const EyeVec3 v = UnitOrSelf(UnitOrSelf(rFrame.GetRow(2).Cross(T)).Cross(rFrame.GetRow(2)));
                const float fTurn = DrawnAngle(v, rFrame.GetRow(0)) * fFactor;
                // fTurn comes from an unsigned angle, so both directions are tried and the one
                // that ends nearer to T is kept.
                EyeMatrix3 cA = rFrame;
                cA.RotateZ(fTurn);
                EyeMatrix3 cB = rFrame;
                cB.RotateZ(-fTurn);
                rFrame = DrawnAngle(cB.GetRow(0), T) < DrawnAngle(cA.GetRow(0), T) ? cB : cA;
            }
        }
        // Five degrees per unit of curve change since the start: from 0.2 to 0.8 gives 3 degrees.
        // A frame kept from the previous sample already holds that sample's roll, so there this
        // one adds to it.
        rFrame.RotateZ(5.0f *
                       (GetCurveValue(eSpineRoll, static_cast<float>(i) / static_cast<float>(n - 1)) - c0));
        Fp = rFrame;
    }
    // n points have only n - 1 segments, so the last point takes the frame of the last segment.
    vFrames[static_cast<size_t>(n) - 1] = vFrames[static_cast<size_t>(n) - 2];
    rCurve.m_mStartFrame = vFrames.front();

    // Each entry is the turn from the previous frame to this one, not an absolute frame, so it can
    // be replayed on a spine that forces or disturbance have already bent. Entry 0 keeps its
    // default.
    std::vector<EyeMatrix3> vTurns(static_cast<size_t>(n));
    for (int i = 1; i < n; ++i)
    {
        EyeMatrix3 T =
            vFrames[static_cast<size_t>(i) - 1].GetInverse().Multiply(vFrames[static_cast<size_t>(i)]);
        // Removes rounding error that would otherwise build up as scale or shear when the turns
        // are multiplied in a chain.
        T.Orthonormalize();
        vTurns[static_cast<size_t>(i)] = T;
    }
    // A collision that removes the spine (or an empty path) leaves the node without a place.
    if (!ComputeDrawnSpine(vTurns))
        return;
    m_pHandDrawn->m_bComputed = true;
    m_bValidPosition = true;
    // Shown control points follow the curve after an edit.
    FollowControlPoints();
}

// Stores the signed angle from row 0 of the start frame to the reference direction. An early
// return leaves m_fStartAngle as it was, and ComputeDrawnSpine still applies that value.
void CSpineNode::ComputeHandDrawnStartAngle()
{
    if (m_pHandDrawn == nullptr || m_pHandDrawnCurve == nullptr || !m_pHandDrawn->m_bCorrectStartAngle)
        return;
    const EyeMatrix3& rStart = m_pHandDrawnCurve->m_mStartFrame;
    const EyeVec3 x = UnitOrSelf(rStart.GetRow(0));
    const EyeVec3 e = m_pHandDrawn->m_vReferenceDirection;
    float fAngle = DrawnAngle(x, e);
    // The sign: against the growth direction when the turn axis points away from it.
    const EyeVec3 a = UnitOrSelf(x.Cross(e));
    const EyeVec3 vGrowth = rStart.GetRow(2);
    // With x = (1, 0, 0) and e = (0, 1, 0) the axis is (0, 0, 1); growth along (0, 0, -1) makes
    // the angle -90. Parallel or opposite vectors have no axis and keep the positive angle.
    if (a.Length() > 0.0f && vGrowth.Length() > 0.0f && DrawnAngle(vGrowth, a) > 90.0f)
        fAngle = -fAngle;
    m_pHandDrawn->m_fStartAngle = fAngle;
}

// Grows the points step by step from m_vecStart instead of copying the path, so that forces and
// disturbance can divert it. Needs m_vPath and m_mStartFrame filled, with a turn for each path
// point. False means the spine was cleared.
bool CSpineNode::ComputeDrawnSpine(const std::vector<EyeMatrix3>& vTurns)
{
    m_nBifurcationIndex = -1;
    m_bBifurcated = false;
    m_bBifurcationDrawn = false;
    for (int k = 0; k < 3; ++k)
    {
        if (m_apSpines[static_cast<size_t>(k)] != nullptr)
            m_apSpines[static_cast<size_t>(k)]->clear();
        // A prune stores t, which runs from 0 to 1, so -1 cannot be mistaken for a cut.
        m_afArmCut[k] = -1.0f;
    }
    const std::vector<EyeVec3>& vPath = m_pHandDrawnCurve->m_vPath;
    const int32_t N = static_cast<int32_t>(vPath.size());
    if (N == 0)
    {
        ClearSpine();
        return false;
    }
    m_fBaseRadius = ComputeBaseRadius();
    const float fTipRadius = std::max(0.0f, GetCurveValue(eBranchRadius, 1.0f) * m_fBaseRadius);
    // Once set, the remaining samples skip both forces and collision tests, but are still placed.
    bool bStopped = false;

    EyeVec3 P = m_vecStart;
    EyeMatrix3 F = m_pHandDrawnCurve->m_mStartFrame;
    // Largest disturbance in degrees to either side: a value of 0.2 gives 9.
    float D = 45.0f * GetValueFloat(eSpineDisturbance);
    SRandomStream sA = 0;
    SRandomStream sB = 0;
    const uint32_t uiSeed = static_cast<uint32_t>(GetValueInt(eSpineDisturbanceSeed));
    ReduceSeed(sA, uiSeed);
    ReduceSeed(sB, 7u * uiSeed);
    float J = 90.0f * GetValueFloat(eSpineJinkAmount);
    float Q = GetValueFloat(eSpineJinkFrequency);
    if (!GetValueBool(eSpinePerturbance))
    {
        // Only the amplitudes drop to zero; the random draws in the loop still take place.
        D = 0.0f;
        J = 0.0f;
        Q = 0.0f;
    }
    EvaluateWelding();
    const float R = GetValueFloat(eSpineRoll);
    const float c0 = GetCurveValue(eSpineRoll, 0.0f);
    ComputeHandDrawnStartAngle();
    const float fStartAngle = m_pHandDrawn->m_fStartAngle;

    auto& rpSpine = m_apSpines[0];
    if (rpSpine == nullptr)
        rpSpine = std::make_unique<std::vector<SSpinePoint>>();
    std::vector<SSpinePoint>& vSpine = *rpSpine;
    vSpine.assign(static_cast<size_t>(N), SSpinePoint());
    for (int32_t a = 0; a < N; ++a)
    {
        const float t = N > 1 ? static_cast<float>(a) / static_cast<float>(N - 1) : 0.0f;
        SSpinePoint& rPoint = vSpine[static_cast<size_t>(a)];
        rPoint.m_vPosition = P;
        float j = 0.0f;
        // sB is drawn three times and sA twice per sample whether or not a jink occurs, so
        // changing an amount does not shift the random values of later samples.
        if (NextRandom(sB) < Q * GetCurveValue(eSpineJinkFrequency, t))
            j = J * GetCurveValue(eSpineJinkAmount, t);
        const EyeVec3 d = F.GetRow(2);
        if (!m_vForces.empty() && !bStopped)
        {
            // dNew passes from force to force while P, F and d stay fixed; the frame turns once,
            // after the last force.
            EyeVec3 dNew = d;
            for (size_t i = 0; i < m_vForces.size(); ++i)
            {
                const SNodeForce& rBinding = m_vForces[i];
                if (rBinding.IsActive(this, false) && rBinding.m_pForce != nullptr)
                    rBinding.m_pForce->ApplyForce(0, 0, rBinding.GetStrength(t, this, -1.0f), P, F,
                                                  m_vecStart, m_matStartFrame, d, d, dNew,
                                                  GetForceBehavior(i));
            }
            TurnFrameOnto(F, d, UnitOrSelf(dNew));
        }
        rPoint.m_mOrientation = F;
        // Only the stored orientation gets the start angle. Turning F itself would swing the
        // following drawn turns to another side.
        rPoint.m_mOrientation.RotateZ(fStartAngle);
        const float fCurve = GetCurveValue(eSpineDisturbance, t);
        // Separate statements fix the order of the draws, which a single expression would not
        // guarantee.
        const float rA = NextRandom(sA);
        const float rB = NextRandom(sB);
        const float rA2 = NextRandom(sA);
        const float rB2 = NextRandom(sB);
        // With D = 9, a curve value of 1, rA = 0.75 and no jink, the turn is 4.5 degrees.
        F.RotateY((2.0f * rA - 1.0f) * D * fCurve + (2.0f * rB - 1.0f) * j);
        F.RotateX((2.0f * rA2 - 1.0f) * D * fCurve + (2.0f * rB2 - 1.0f) * j);
        // Applied after the disturbance, so the drawn bend continues from the diverted direction.
        // Undisturbed, F now points along the segment from a to a + 1.
        F = F.Multiply(vTurns[static_cast<size_t>(a)]);
        // Step lengths come from the drawn path, and the last sample has no step.
        const float s =
            a + 1 < N ? (vPath[static_cast<size_t>(a)] - vPath[static_cast<size_t>(a) + 1]).Length() : 0.0f;
        // Collisions as on a grown spine, except that every prune records its place (the last one
        // counts) and the drawn length stays.
        if (!m_vForces.empty() && !bStopped)
        {
            const float fRadius = std::max(0.0f, GetCurveValue(eBranchRadius, t) * m_fBaseRadius);
            const SStepCollision sHit =
                TestStepCollisions(d, P, F, s, fRadius, fTipRadius, static_cast<float>(a) * s);
            if (sHit.m_bRemoved)
            {
                ClearSpine();
                return false;
            }
            if (sHit.m_bPruned)
                m_afArmCut[0] = t;
            bStopped = sHit.m_bStopped;
        }
        P = P + F.GetRow(2) * s;
    }

    // Frames along the grown points.
    if (N > 1)
    {
        // Forces and disturbance have moved the points, so the frames between the first and last
        // are rebuilt from the final positions. The first frame stays, and its row 0 carries the
        // start angle into the others.
        EyeMatrix3& rFirst = vSpine.front().m_mOrientation;
        rFirst = EyeMatrix3(UnitOrSelf(rFirst.GetRow(0)), UnitOrSelf(rFirst.GetRow(1)),
                            UnitOrSelf(rFirst.GetRow(2)));
        if (R != 0.0f)
            rFirst.RotateZ((GetCurveValue(eSpineRoll, 0.0f) - c0) * R * 180.0f);
        EyeVec3 x = UnitOrSelf(rFirst.GetRow(0));
        for (int32_t k = 1; k + 1 < N; ++k)
        {
            const EyeVec3 r2 = UnitOrSelf(vSpine[static_cast<size_t>(k) + 1].m_vPosition -
                                          vSpine[static_cast<size_t>(k)].m_vPosition);
            // Together with the next line this makes row 0 the previous x with its part along r2
            // removed, so the frame follows the bend without extra twist.
            const EyeVec3 r1 = UnitOrSelf(r2.Cross(x));
            EyeMatrix3 cFrame(UnitOrSelf(r1.Cross(r2)), r1, r2);
            if (R != 0.0f)
                cFrame.RotateZ(
                    (GetCurveValue(eSpineRoll, static_cast<float>(k) / static_cast<float>(N - 1)) - c0) * R *
                    180.0f);
            vSpine[static_cast<size_t>(k)].m_mOrientation = cFrame;
            // Taken after the roll, so each sample's roll adds to that of the samples before it.
            x = UnitOrSelf(cFrame.GetRow(0));
        }
        // The last point has no successor to aim at; with two points it copies the first frame.
        vSpine.back().m_mOrientation = vSpine[static_cast<size_t>(N) - 2].m_mOrientation;
    }
    return true;
}
