// The spine node's compute: placement, nominal length, base radius, welding, the procedural spine with
// its fork, forces, disturbance and jinks, and the break decision at its end.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeForce.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// 180 divided by pi: std::acos gives radians, while the angles handled in this code are in
// degrees.
constexpr float c_fSpineRadToDeg = 57.2957764f;

// The angle between two vectors in degrees; 0 when one has zero length.
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can push the quotient slightly past 1 or -1, where std::acos would return NaN, so
    // both ends are answered directly.
    return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fSpineRadToDeg;
}

} // namespace

// Resets the results of the previous run, places the node, then builds either the hand-drawn or
// the procedural spine. The lengths are zeroed before the build because ComputeSpine can return
// early without setting them.
void CSpineNode::ComputeNode()
{
    AddMessage(c_nMessageNoLongerSupported);
    m_bValidPosition = false;
    m_bHasSkin = false;
    // The attachment record is created the first time welding is on and kept afterwards, even if
    // welding is later switched off. An existing record is reset to defaults on each run, so
    // nothing from the last placement leaks into this one. With no record, ComputeStartFrame
    // receives null.
    if (m_pWeldAttachment == nullptr && GetValueBool(eWeldingEnabled))
        m_pWeldAttachment = std::make_unique<SSpineAttachment>();
    if (m_pWeldAttachment != nullptr)
        *m_pWeldAttachment = SSpineAttachment();
    if (!ComputeStartFrame(m_pWeldAttachment.get()))
        ClearSpine();
    else
    {
        m_vStartUp = m_matStartFrame.GetRow(1);
        m_fSpineLength = 0.0f;
        m_fNodeLength = 0.0f;
        m_fGeometryLength = 0.0f;
        if (m_pHandDrawn != nullptr)
            ComputeHandDrawnSpine();
        else
            ComputeSpine();
    }
    SetBoundingBox(GetBoundingBox());
}

// Gives the length before this node's own size scalar, which ComputeSpine multiplies in. The
// result is never negative, and a zero result makes ComputeSpine clear the spine.
float CSpineNode::ComputeNominalLength()
{
    CNode* pParent = GetParentNode();
    if (GetValueChoice(eSpineLengthStyle) == 1 && pParent != nullptr)
    {
        float x = pParent->GetLength() * std::fabs(GetValueFloat(eSpineLengthPercent));
        // Written as a negated comparison so that NaN also ends up as 0.
        if (!(x > 0.0f))
            x = 0.0f;
        // The parent's length is divided by the parent's scalar because the caller applies this
        // node's own. A parent length of 10 at 50 percent (0.5) with scalar 2 gives 5, then 2.5. A
        // zero scalar yields 0 rather than a division by zero.
        const float s = pParent->GetSizeScalar();
        float d = s != 0.0f ? x / s : 0.0f;
        // In the relative style the absolute length serves as an upper cap: a limit of 2 turns the
        // 2.5 above into 2.
        if (GetValueBool(eSpineLimitLength))
        {
            float a = std::fabs(GetValueFloat(eSpineLength));
            if (!(a > 0.0f))
                a = 0.0f;
            d = std::min(d, a);
        }
        return d;
    }
    const float fLength = std::fabs(GetValueFloat(eSpineLength));
    return fLength > 0.0f ? fLength : 0.0f;
}

// Returns the base radius and, as a side effect, stores a second one in m_fReferenceRadius, worked
// out the same way from m_fParentRadius2. A parent radius of -1 stands for no value.
float CSpineNode::ComputeBaseRadius()
{
    const float r = GetValueFloat(eBranchRadius);
    float fRadius = r;
    float fReference = r;
    // Style 1 takes the radius as a fraction of the parent's: 0.5 with a parent radius of 4 and k
    // = 1 gives 2. With no parent radius, or a zero one, the value is used as an absolute radius
    // times the size scalar.
    if (m_fParentRadius != -1.0f && m_fParentRadius != 0.0f && GetValueChoice(eBranchRadiusStyle) == 1)
    {
        const float k = m_fLocalSizeScalar + GetCommonEditFloat(eEditSizeScalar);
        fRadius = r * m_fParentRadius * k;
        fReference = m_fParentRadius2 * r * k;
    }
    else
    {
        fRadius = r * GetSizeScalar();
        fReference = fRadius;
    }
    // The tests for zero or more keep the -1 marker from being used as a limit. A parent radius of
    // exactly 0 does clamp the result to 0.
    if (GetValueBool(eClampRadius))
    {
        if (m_fParentRadius >= 0.0f)
            fRadius = std::min(fRadius, m_fParentRadius);
        if (m_fParentRadius2 >= 0.0f)
            fReference = std::min(fReference, m_fParentRadius2);
    }
    m_fReferenceRadius = fReference;
    return fRadius;
}

// Decides whether the base is welded and how long the weld is. It reads m_fSpineLength, so
// ComputeSpine calls it after setting that length and before placing the fork.
void CSpineNode::EvaluateWelding()
{
    m_bWelding = GetValueBool(eWeldingEnabled) && GetValueBool(eTypesBranch);
    if (!m_bWelding)
        return;
    if (GetValueChoice(eWeldingStyle) >= 1)
    {
        // q is 0 at a start angle of 0.5 and 1 at 0 or 1, so the weld grows as the branch leans.
        // With ratio 1 and parent radius 2 the length is 4 at angle 0.5 and 10 at angle 1.
        const float q = 2.0f * std::fabs(GetValueFloat(eSpineStartAngle) - 0.5f);
        m_fWeldLength = 2.0f * GetValueFloat(eWeldingRatio) * m_fParentRadius2 * (1.0f + 1.5f * q * q);
        return;
    }
    // The parent radius over 0.85 is the same extra length that ComputeSpine adds to the spine, so
    // the distance set by the user counts from beyond that extra part.
    m_fWeldLength = GetValueFloat(eWeldingDistance) * GetSizeScalar() +
                    (m_fParentRadius2 == -1.0f ? 0.0f : m_fParentRadius2 / 0.85f);
    // In this style a weld longer than the whole spine is switched off.
    if (m_fWeldLength > m_fSpineLength)
        m_bWelding = false;
}

// Empties the arms but keeps their vector objects allocated for the next run. The cleared
// m_bValidPosition marks the node as having no usable spine.
void CSpineNode::ClearSpine()
{
    for (auto& rpSpine : m_apSpines)
        if (rpSpine != nullptr)
            rpSpine->clear();
    m_vLods.clear();
    SetBoundingBox(EyeBounds());
    m_bValidPosition = false;
    m_fSpineLength = 0.0f;
}

// Builds the main arm first, then the two fork arms from its stored points. The order of random
// draws is part of the result: adding, removing or moving a NextRandom call changes the shape of
// existing trees.
void CSpineNode::ComputeSpine()
{
    m_nBifurcationIndex = -1;
    m_bBifurcated = false;
    m_bBifurcationDrawn = false;
    m_bProcedural = true;
    // All three arms are emptied, so that arms of an earlier fork don't survive a run without one.
    // A cut of -1 means the arm has not been pruned.
    for (int k = 0; k < 3; ++k)
    {
        if (m_apSpines[static_cast<size_t>(k)] != nullptr)
            m_apSpines[static_cast<size_t>(k)]->clear();
        m_afArmCut[k] = -1.0f;
    }
    // A placement that rejected the node leaves it inactive: no spine.
    if (m_bRejected)
        return;
    // At least two points are needed, since the step length and the curve position both divide by
    // N - 1.
    const int32_t N = std::max(2, GetValueInt(eSegmentsAccuracy));

    // Fork decision: offset 0 draws against the chance, 1 forks without a draw, others never fork.
    SRandomStream sFork = 0;
    // This stream is read again after the arms are built, for the two draws handed to
    // ComputeBreaks, so its position there depends on the branches taken here.
    ReduceSeed(sFork, static_cast<uint32_t>(GetValueInt(eBifurcationSeed)));
    const int32_t nForkEdit = GetEditOffset(eBifurcationBifurcated);
    if (nForkEdit == 0)
        m_bBifurcated = GetValueFloat(eBifurcationChance) > NextRandom(sFork);
    else if (nForkEdit == 1)
        m_bBifurcated = true;
    m_bBifurcationDrawn = m_bBifurcated;

    float fLeftAngleOffset = 0.0f;
    float fRightAngleOffset = 0.0f;
    if (m_bBifurcated)
    {
        float v = 0.0f;
        float w = 0.0f;
        // The slots' bytes are copied into floats unchanged; a cast would convert the number
        // instead of reinterpreting its bits.
        std::memcpy(&v, &m_aiAssetSlots[2], sizeof(v));
        std::memcpy(&w, &m_aiAssetSlots[1], sizeof(w));
        // 2r - 1 spreads a draw from 0..1 over -1..1. A draw of 0.75 with v = 0.2 gives an offset
        // of 0.1.
        m_fLeftArmRadiusOffset = (2.0f * NextRandom(sFork) - 1.0f) * v;
        m_fRightArmRadiusOffset = (2.0f * NextRandom(sFork) - 1.0f) * v;
        fLeftAngleOffset = (2.0f * NextRandom(sFork) - 1.0f) * w;
        fRightAngleOffset = (2.0f * NextRandom(sFork) - 1.0f) * w;
    }
    // A fork needs a point at index 2 or later that is not the last one, which a two-point spine lacks.
    // The decision and the arm draws above are made all the same, so that the break draws that follow
    // on this stream read the same numbers whatever the accuracy; m_bBifurcationDrawn keeps the decision.
    if (N - 1 < 2)
        m_bBifurcated = false;

    m_fBaseRadius = ComputeBaseRadius();
    const float fTipRadius = std::max(0.0f, GetCurveValue(eBranchRadius, 1.0f) * m_fBaseRadius);
    const float L = GetSizeScalar() * ComputeNominalLength();
    m_fSpineLength = L;
    if (L == 0.0f)
    {
        // Nothing of an earlier, longer spine may stay behind for queries and children.
        ClearSpine();
        ReleaseBranchGeometry();
        return;
    }
    m_fNodeLength = L;
    // The spine is built longer than the node's own length by this amount, while m_fNodeLength
    // keeps L. With L = 10 and a parent radius of 1.7, e is 2 and the spine 12; seven points then
    // lie 2 apart.
    const float e = m_fParentRadius2 == -1.0f ? 0.0f : m_fParentRadius2 / 0.85f;
    m_fSpineLength = L + e;
    const float s = (L + e) / static_cast<float>(N - 1);

    EyeVec3 P = m_vecStart;
    EyeMatrix3 F = m_matStartFrame;
    F.RotateX(-180.0f * GetValueFloat(eSpineStartAngle));
    m_bOrientationFlipped = false;
    if (GetValueBool(eSpineUnifyOrientation))
    {
        EyeMatrix3 G = m_matStartFrame;
        // Compares the spine's direction with a reference frame turned about the start frame's Z
        // axis. If they face opposite ways, the frame gets an extra half turn and g becomes -1,
        // which reverses the alignment and starting roll angles below.
        G.RotateZ(-360.0f * GetEffectiveAnglePercent());
        if (G.GetRow(1).Dot(F.GetRow(2)) < 0.0f)
        {
            m_bOrientationFlipped = true;
            F.RotateZ(180.0f);
        }
    }
    F.RotateZ(180.0f);
    const float g = m_bOrientationFlipped ? -1.0f : 1.0f;

    // Alignment: turn the first axis toward the model's up axis.
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    const float fAlignment = GetValueFloat(eSpineAlignment);
    if (fAlignment != 0.0f && AngleBetween(F.GetRow(0), vUp) > 0.001f)
    {
        // v is the part of the up axis that is perpendicular to the spine's direction, which is
        // the nearest the first axis can get to up by turning about Z alone.
        const EyeVec3 u = F.GetRow(2).Cross(vUp).Normalized();
        const EyeVec3 v = u.Cross(F.GetRow(2)).Normalized();
        // AngleBetween has no sign, so the turn is tried both ways and the frame closer to up is
        // kept. An alignment of 0.5 with 60 degrees to go turns by 30.
        const float k = AngleBetween(v, F.GetRow(0)) * fAlignment * g;
        EyeMatrix3 A = F;
        A.RotateZ(k);
        EyeMatrix3 B = F;
        B.RotateZ(-k);
        F = AngleBetween(B.GetRow(0), vUp) < AngleBetween(A.GetRow(0), vUp) ? B : A;
    }
    const float R = GetValueFloat(eSpineRoll);
    const float c0 = GetCurveValue(eSpineRoll, 0.0f);
    // Applies the roll at the curve's start. The loop later adds only the difference from c0, so
    // this part isn't counted twice.
    if (R != 0.0f)
        F.RotateZ(R * 180.0f * c0 * g);
    const EyeMatrix3 F0 = F;
    const EyeVec3 P0 = P;

    // A full disturbance of 1 allows up to 45 degrees each way per step, and a full jink 90, both
    // before their curves are applied.
    float D = 45.0f * GetValueFloat(eSpineDisturbance);
    SRandomStream sA = 0;
    SRandomStream sB = 0;
    const uint32_t uiDisturbanceSeed = static_cast<uint32_t>(GetValueInt(eSpineDisturbanceSeed));
    ReduceSeed(sA, uiDisturbanceSeed);
    ReduceSeed(sB, 7u * uiDisturbanceSeed);
    float J = 90.0f * GetValueFloat(eSpineJinkAmount);
    float Q = GetValueFloat(eSpineJinkFrequency);
    // Switching perturbance off zeroes the strengths but leaves the draws in the loop in place.
    if (!GetValueBool(eSpinePerturbance))
    {
        D = 0.0f;
        J = 0.0f;
        Q = 0.0f;
    }
    const size_t n = m_vForces.size();
    EvaluateWelding();

    float b = 0.0f;
    if (m_bBifurcated)
    {
        float t = GetValueFloat(eBifurcationSpot);
        // Keeps the fork clear of the weld by moving it to at least 1.25 weld lengths. With a weld
        // of 4 on a spine of 10 and a spot of 0.3, 5 exceeds 3, so the spot becomes 0.5.
        if (m_bWelding && 1.25f * m_fWeldLength > m_fSpineLength * t)
            t = 1.25f * m_fWeldLength / m_fSpineLength;
        // The cast truncates: 11 points at spot 0.5 give 5.5, so index 5. The clamp still allows
        // the last index, in which case the fork is dropped after the arms are built.
        m_nBifurcationIndex = static_cast<int32_t>(
            std::min(std::max(2.0f, static_cast<float>(N) * t), static_cast<float>(N - 1)));
        b = GetValueFloat(eBifurcationAngle);
        m_fBifurcationSpot = t;
    }
    CTreeModel* pModel = GetTreeModel();
    const int32_t m = pModel != nullptr ? pModel->m_sTimelineData.m_nForceIterations : 1;

    // The index of the point at which a collision stopped each arm, or -1 for none. ComputeBreaks
    // turns these into breaks.
    int32_t anStop[3] = {-1, -1, -1};
    EyeMatrix3 Fs = F0;
    const int nArms = m_bBifurcated ? 3 : 1;
    // Arm 0 is the main arm, 1 the left and 2 the right. The streams sA and sB are not reseeded
    // between arms, so each arm wanders differently.
    for (int k = 0; k < nArms; ++k)
    {
        if (k > 0 && !m_bBifurcated)
            break;
        anStop[k] = -1;
        auto& rpSpine = m_apSpines[static_cast<size_t>(k)];
        if (rpSpine == nullptr)
            rpSpine = std::make_unique<std::vector<SSpinePoint>>();
        std::vector<SSpinePoint>& vSpine = *rpSpine;
        vSpine.assign(static_cast<size_t>(N), SSpinePoint());
        const float h = k == 2 ? -1.0f : 1.0f;
        int32_t a0 = 0;
        F = F0;
        P = P0;
        if (k > 0)
        {
            // Both fork arms share the main arm's points below the fork and start from its
            // position and orientation there, so arm 0 must be complete first.
            const std::vector<SSpinePoint>& vMain = *m_apSpines[0];
            for (int32_t i = 0; i < m_nBifurcationIndex; ++i)
                vSpine[static_cast<size_t>(i)] = vMain[static_cast<size_t>(i)];
            a0 = m_nBifurcationIndex;
            P = vMain[static_cast<size_t>(a0)].m_vPosition;
            F = vMain[static_cast<size_t>(a0)].m_mOrientation;
        }
        for (int32_t a = a0; a < N; ++a)
        {
            const float t = static_cast<float>(a) / static_cast<float>(N - 1);
            SSpinePoint& rPoint = vSpine[static_cast<size_t>(a)];
            if (k > 0 && a == m_nBifurcationIndex)
            {
                m_fBifurcationRadius = std::max(0.0f, GetCurveValue(eBranchRadius, t) * m_fBaseRadius);
                // Half the opening angle goes to each arm, plus its own setting and random offset,
                // limited to 0..0.5 or 0 to 90 degrees. An opening of 0.2 and an arm setting of
                // 0.1 give 0.2, or 36 degrees; h turns the right arm the opposite way.
                const float q = std::clamp(
                    (k == 1 ? fLeftAngleOffset : fRightAngleOffset) +
                        GetValueFloat(k == 1 ? eBifurcationLeftAngle : eBifurcationRightAngle) + 0.5f * b,
                    0.0f, 0.5f);
                F.RotateX(q * 180.0f * h);
            }
            rPoint.m_vPosition = P;
            // Keeps the main arm's frame at the fork, taken before the forces at that point, as
            // the base for the blend below.
            if (k == 0 && a == m_nBifurcationIndex)
                Fs = F;

            float j = 0.0f;
            // The draw is compared with the jink frequency at this point, so a frequency of 0
            // gives no jink. It is made in either case, which keeps the stream in step.
            if (NextRandom(sB) < Q * GetCurveValue(eSpineJinkFrequency, t))
                j = J * GetCurveValue(eSpineJinkAmount, t);

            if (k > 0 && m_bBifurcated && a >= m_nBifurcationIndex)
            {
                const float c =
                    GetCurveValue(eBifurcationAngle, static_cast<float>(a - m_nBifurcationIndex) /
                                                         static_cast<float>(N - m_nBifurcationIndex));
                if (c != 1.0f)
                {
                    // Blends the arm's frame toward the main arm's frame at the fork: 1 leaves it
                    // alone, 0 gives Fs. As F carries over to the next point, a curve value of 0.5
                    // pulls it in again at each step. An element-wise blend is no longer a
                    // rotation, hence Orthonormalize.
                    for (int i = 0; i < 9; ++i)
                        F[i] = Fs[i] + (F[i] - Fs[i]) * c;
                    F.Orthonormalize();
                }
            }

            const EyeVec3 d = F.GetRow(2);
            // Once an arm has stopped, forces and collisions are skipped, but its remaining points
            // are still laid out so that the arm keeps N points.
            if (n > 0 && anStop[k] == -1)
            {
                EyeVec3 dNew;
                auto ForcesWith = [&](const EyeMatrix3& rFrame)
                {
                    // Every active force is given the same incoming direction d, while vOut
                    // carries the result on from one force to the next.
                    EyeVec3 vOut = d;
                    for (size_t i = 0; i < m_vForces.size(); ++i)
                    {
                        const SNodeForce& rBinding = m_vForces[i];
                        if (!rBinding.IsActive(this, false) || rBinding.m_pForce == nullptr)
                            continue;
                        rBinding.m_pForce->ApplyForce(0, 0, rBinding.GetStrength(t, this, -1.0f), P, rFrame,
                                                      m_vecStart, m_matStartFrame, d, d, vOut,
                                                      GetForceBehavior(i));
                    }
                    return vOut;
                };
                // With several iterations the forces are sampled through frames tilted by up to 25
                // degrees about X and Y, and the answers are averaged. The constant seed gives the
                // same tilts at every point, so the result is repeatable.
                if (m > 1)
                {
                    SRandomStream sJitter = 0;
                    ReduceSeed(sJitter, 444u);
                    for (int32_t i = 0; i < m; ++i)
                    {
                        EyeMatrix3 J0;
                        J0.RotateX(50.0f * NextRandom(sJitter) - 25.0f);
                        J0.RotateY(50.0f * NextRandom(sJitter) - 25.0f);
                        dNew += ForcesWith(F.Multiply(J0));
                    }
                    dNew = dNew * (1.0f / static_cast<float>(m));
                }
                else
                    dNew = ForcesWith(F);
                // Averaged directions can cancel out; a zero vector is left as it is, and
                // TurnFrameOnto then keeps the frame unchanged.
                if (dNew.Length() > 0.0f)
                    dNew.Normalize();
                TurnFrameOnto(F, d, dNew);
            }
            if (R != 0.0f)
                F.RotateZ((GetCurveValue(eSpineRoll, t) - c0) * R * 180.0f);
            // Stored before the disturbance and jink are applied, so these bend the step to the
            // next point and show up in that point's orientation.
            rPoint.m_mOrientation = F;

            const float fCurve = GetCurveValue(eSpineDisturbance, t);
            // The four draws go into locals in a fixed order. Inside one expression the order of
            // the calls would be unspecified and the shape could differ between compilers.
            const float rA = NextRandom(sA);
            const float rB = NextRandom(sB);
            const float rA2 = NextRandom(sA);
            const float rB2 = NextRandom(sB);
            const float y = (2.0f * rA - 1.0f) * D * fCurve + (2.0f * rB - 1.0f) * j;
            const float x = (2.0f * rA2 - 1.0f) * D * fCurve + (2.0f * rB2 - 1.0f) * j;
            F.RotateY(y);
            F.RotateX(x);

            // Collisions: each active force tests the step and the arm reacts to its answer.
            if (n > 0 && anStop[k] == -1)
            {
                const float fRadius = std::max(0.0f, GetCurveValue(eBranchRadius, t) * m_fBaseRadius);
                // Tests the step about to be taken, after the disturbance, and may turn F, so it
                // has to come before P advances.
                const SStepCollision sHit =
                    TestStepCollisions(d, P, F, s, fRadius, fTipRadius, static_cast<float>(a) * s);
                // Removal discards the whole spine, including arms already built, and returns with
                // m_bValidPosition still false.
                if (sHit.m_bRemoved)
                {
                    ClearSpine();
                    return;
                }
                // A prune cuts the arm's length once, at its first place.
                if (sHit.m_bPruned && m_afArmCut[k] < 0.0f)
                {
                    // The cut is a fraction of the arm: at t = 0.5 a spine of 12 is shortened to
                    // 6. The points themselves stay where they are.
                    m_afArmCut[k] = t;
                    m_fSpineLength = t * m_fSpineLength;
                    m_fNodeLength = k < 2 ? m_fSpineLength : std::min(m_fNodeLength, m_fSpineLength);
                }
                // A stop at the last point leaves no point to stop at.
                if (sHit.m_bStopped)
                    anStop[k] = a + 1 < N ? a + 1 : -1;
            }
            P = P + F.GetRow(2) * s;
        }
    }

    // Checks after the arms.
    if (m_bBifurcated)
    {
        // The fork is given up if the main arm was cut below it, or if both arms were cut and the
        // shorter one ends within six base radii of it. With radius 0.1, length 10, spot 0.5 and
        // cuts at 0.55 and 0.7, 0.5 is less than 0.6, so it goes.
        if ((m_afArmCut[0] > -1.0f && m_afArmCut[0] < m_fBifurcationSpot) ||
            (m_afArmCut[1] > -1.0f && m_afArmCut[2] > -1.0f &&
             6.0f * m_fBaseRadius >
                 std::fabs(std::min(m_afArmCut[1], m_afArmCut[2]) - m_fBifurcationSpot) * m_fSpineLength))
            m_bBifurcated = false;
    }
    // Drawn whether or not a break happens. The second draw is passed as a and the first as b, so
    // swapping them would change which arms break.
    const float r1 = NextRandom(sFork);
    const float r2 = NextRandom(sFork);
    ComputeBreaks(anStop, r2, r1);
    if (m_bBifurcated)
    {
        const std::vector<SSpinePoint>& vMain = *m_apSpines[0];
        if (m_afArmCut[0] != -1.0f && m_afArmCut[0] < m_fBifurcationSpot)
            m_bBifurcated = false;
        else
        {
            // While the fork stands, a cut of the main arm beyond it is dropped.
            m_afArmCut[0] = -1.0f;
            // The segments below read the point after the fork, which doesn't exist when the fork
            // is the last point.
            if (m_nBifurcationIndex == static_cast<int32_t>(vMain.size()) - 1)
                m_bBifurcated = false;
            else
            {
                EyeVec3 avSegments[3];
                for (int k = 0; k < 3; ++k)
                {
                    const std::vector<SSpinePoint>& v = *m_apSpines[static_cast<size_t>(k)];
                    EyeVec3 vSegment = v[static_cast<size_t>(m_nBifurcationIndex) + 1].m_vPosition -
                                       v[static_cast<size_t>(m_nBifurcationIndex)].m_vPosition;
                    if (vSegment.Length() > 0.0f)
                        vSegment.Normalize();
                    avSegments[k] = vSegment;
                }
                // Cosines between the first segments after the fork: left with right, left with
                // main, right with main. Arms 60 degrees apart give 0.5; 90 degrees or more gives
                // 0.
                m_afArmDot[0] = std::max(0.0f, avSegments[1].Dot(avSegments[2]));
                m_afArmDot[1] = std::max(0.0f, avSegments[1].Dot(avSegments[0]));
                m_afArmDot[2] = std::max(0.0f, avSegments[2].Dot(avSegments[0]));
            }
        }
    }
    m_bValidPosition = true;
}

// Decides where the arms break, as fractions of their length. Collision stops on the main arm take
// precedence over the random break; stops on the fork arms are merged in at the end. Here a picks
// the arm to break and b decides whether the second one follows.
void CSpineNode::ComputeBreaks(const int32_t anStopIndices[3], float a, float b)
{
    for (SSpineBreak& rBreak : m_asBreak)
        rBreak = SSpineBreak();
    auto Count = [this](int k)
    {
        return m_apSpines[static_cast<size_t>(k)] != nullptr
                   ? static_cast<int32_t>(m_apSpines[static_cast<size_t>(k)]->size())
                   : 0;
    };
    // Turns a point index into a fraction: index 5 of 11 points is 0.5. Arms with fewer than two
    // points give 0, avoiding a division by zero.
    auto Fraction = [&](int k, int32_t i)
    { return Count(k) > 1 ? static_cast<float>(i) / static_cast<float>(Count(k) - 1) : 0.0f; };

    if (m_nBifurcationIndex == anStopIndices[0])
        m_bBifurcated = false;
    // A main arm stopped below the fork breaks there and loses the fork, and the random break is
    // not considered.
    if (anStopIndices[0] != -1 && (!m_bBifurcated || anStopIndices[0] < m_nBifurcationIndex))
    {
        m_asBreak[0].m_bBroken = true;
        m_asBreak[0].m_fSpot = Fraction(0, anStopIndices[0]);
        m_bBifurcated = false;
        return;
    }

    SRandomStream sBreak = 0;
    ReduceSeed(sBreak, static_cast<uint32_t>(GetValueInt(eSpineBreakSeed)));
    const int32_t nBrokenEdit = GetEditOffset(eSpineBroken);
    bool bRandomBreak = false;
    // Same edit convention as the fork: 0 draws against the chance, 1 breaks without a draw, other
    // values don't break.
    if (nBrokenEdit == 0)
        bRandomBreak = GetValueFloat(eSpineBreakChance) > NextRandom(sBreak);
    else if (nBrokenEdit == 1)
        bRandomBreak = true;
    if (bRandomBreak)
    {
        float c = GetValueFloat(eSpineBreakSpot);
        // The break is kept at least one parent radius from the start: a radius of 1 on a spine of
        // 10 raises a spot of 0.05 to 0.1.
        if (m_fParentRadius > 0.0f && m_fSpineLength > 0.0f)
            c = std::max(c, m_fParentRadius / m_fSpineLength);
        if (c > 0.0f)
        {
            if (!m_bBifurcated)
            {
                m_asBreak[0].m_bBroken = true;
                // Without a fork the main arm simply breaks at c. With one, a break whose
                // truncated index lies below the fork removes the fork: c = 0.37 on 11 points
                // gives index 3, below a fork at 5.
                m_asBreak[0].m_fSpot = c;
            }
            else if (EyeTruncToInt(static_cast<float>(Count(0) - 1) * c) <
                     m_nBifurcationIndex)
            {
                m_bBifurcated = false;
                m_asBreak[0].m_bBroken = true;
                m_asBreak[0].m_fSpot = c;
            }
            else
            {
                auto BreakArm = [this](int k, float x)
                {
                    if (!(x > 0.0f))
                        return;
                    // An arm can't break below the fork, so a spot of 0.4 with the fork at 0.5
                    // becomes 0.5. A spot limited to 1 is the arm's end and doesn't count as
                    // broken.
                    x = std::min(std::max(x, m_fBifurcationSpot), 1.0f);
                    m_asBreak[k].m_fSpot = x;
                    m_asBreak[k].m_bBroken = x < 1.0f;
                };
                const float xLeft = GetValueFloat(eBreakLeftSpot) + c;
                const float xRight = GetValueFloat(eBreakRightSpot) + c;
                switch (GetValueChoice(eBreakStyle))
                {
                case 0:
                    // With even draws, half the cases break the right arm alone. In the other half
                    // the left arm breaks, and the right one joins it when b is below 0.5 or when
                    // the left break had no effect.
                    if (a < 0.5f)
                    {
                        BreakArm(1, xLeft);
                        if (b < 0.5f || !m_asBreak[1].m_bBroken)
                            BreakArm(2, xRight);
                    }
                    else
                        BreakArm(2, xRight);
                    break;
                case 1:
                    BreakArm(1, xLeft);
                    break;
                case 2:
                    BreakArm(2, xRight);
                    break;
                case 3:
                    BreakArm(1, xLeft);
                    BreakArm(2, xRight);
                    break;
                default:
                    break;
                }
            }
        }
    }
    // If an arm has both a random break and a collision stop, the one nearer the base wins. A spot
    // of -1 means none was set, so it must not enter the minimum.
    if (m_bBifurcated && !m_asBreak[0].m_bBroken)
        for (int k = 1; k < 3; ++k)
            if (anStopIndices[k] != -1)
            {
                const float f = Fraction(k, anStopIndices[k]);
                m_asBreak[k].m_bBroken = true;
                m_asBreak[k].m_fSpot = m_asBreak[k].m_fSpot == -1.0f ? f : std::min(m_asBreak[k].m_fSpot, f);
            }
}

// Asks each active force about the coming step and turns F in place when one deflects it. Prune,
// stop and removal are only reported; the caller acts on them.
CSpineNode::SStepCollision CSpineNode::TestStepCollisions(const EyeVec3& d, const EyeVec3& P, EyeMatrix3& F,
                                                          float s, float fRadius, float fTipRadius,
                                                          float fDistance)
{
    SStepCollision sResult;
    for (size_t i = 0; i < m_vForces.size(); ++i)
    {
        const SNodeForce& rBinding = m_vForces[i];
        if (rBinding.m_pForce == nullptr || !rBinding.IsActive(this, false))
            continue;
        // Read again for each force, so a later force tests the direction already turned by an
        // earlier one.
        const EyeVec3 vBefore = F.GetRow(2);
        EyeVec3 vDirection = vBefore;
        bool bHit = false;
        bool bTested = false;
        const int32_t nResult = rBinding.m_pForce->TestCollision(
            d, P, vDirection, s, fRadius, fTipRadius, fDistance, GetForceBehavior(i), bHit, bTested);
        switch (nResult)
        {
        case 0:
            break;
        case 1:
            TurnFrameOnto(F, vBefore, vDirection);
            break;
        case 2:
            // A prune lets the remaining forces run, so a later one can still stop or remove the
            // arm. Stop and removal return at once, keeping any prune already noted.
            sResult.m_bPruned = true;
            break;
        case 3:
            sResult.m_bStopped = true;
            return sResult;
        case 4:
            sResult.m_bRemoved = true;
            return sResult;
        default:
            EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Invalid collision type.\n",
                      GetName().c_str());
            break;
        }
    }
    return sResult;
}

// Turns F by the smallest rotation that carries d onto dNew, rather than building a new frame, so
// the roll about the spine carries over. From (0,0,1) to (1,0,0) this is 90 degrees about (0,1,0).
// The inputs need not be unit length, and a zero vector leaves F alone.
void CSpineNode::TurnFrameOnto(EyeMatrix3& F, const EyeVec3& d, const EyeVec3& dNew)
{
    const float fLengths = d.Length() * dNew.Length();
    if (fLengths == 0.0f)
        return;
    const float c = d.Dot(dNew) / fLengths;
    if (c >= 1.0f)
        return;
    const float a = c <= -1.0f ? 180.0f : std::acos(c) * c_fSpineRadToDeg;
    // Tiny angles are skipped, as the cross product is then too short to give a dependable axis.
    if (a <= 0.0001f)
        return;
    EyeVec3 vAxis = d.Cross(dNew);
    if (vAxis.Length() > 0.0f)
        vAxis.Normalize();
    else
    {
        // Opposite directions: any axis normal to d.
        vAxis =
            std::fabs(d.x) < 0.9f ? d.Cross(EyeVec3(1.0f, 0.0f, 0.0f)) : d.Cross(EyeVec3(0.0f, 1.0f, 0.0f));
        vAxis.Normalize();
    }
    EyeMatrix3 R;
    R.RotateAxisAngle({vAxis, a});
    F = R.Multiply(F);
    // Removes the rounding error that would otherwise build up as the frame is carried from point
    // to point.
    F.Orthonormalize();
}
