// Forces along the branch spine: the force step that deflects the growth direction, the collide tests
// and the obstruction solver of geometry forces that bend, stop, prune or remove the branch, the
// solver's settings and the spine's debug lines.

#include "generators/branch/BranchNodeObstruction.h"
#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Messages of the obstruction outcomes (positions in the generation message table).
constexpr int32_t c_nMessageRemovedTooBent = 37;
// The outcomes remove, stop and prune each have two messages, and ApplySpineObstruction picks
// between them by whether the solver reported the branch as too bent.
constexpr int32_t c_nMessageRemovedNoSolution = 38;
constexpr int32_t c_nMessageNipped = 40;
constexpr int32_t c_nMessageStoppedNoSolution = 42;
constexpr int32_t c_nMessageStoppedTooBent = 43;
constexpr int32_t c_nMessagePrunedNoSolution = 44;
constexpr int32_t c_nMessagePrunedTooBent = 45;
// This message and the next come from FillGrowthSettings, before any spine point is solved.
constexpr int32_t c_nMessageNoBehaviors = 99;
constexpr int32_t c_nMessageForceNotReady = 100;

// The collide action of a behaviour that hands the force to the solver.
constexpr int32_t c_nCollideObstruct = 1;

// Strengths above this count as strong (message 47).
constexpr float c_fStrongForce = 3.0f;

const float c_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float c_afOrange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
const float c_afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float c_afPink[4] = {1.0f, 0.5f, 1.0f, 1.0f};
} // namespace

// ---- Settings
// ----------------------------------------------------------------------------------------------

bool CBranchNode::IsObstructionForce(size_t j) const
{
    // The bounds test lets callers pass any index. The null test below must likewise stay ahead of
    // the calls on the force.
    if (j >= m_vForces.size())
        return false;
    const SNodeForce& rBinding = m_vForces[j];
    CForceObject* pForce = rBinding.m_pForce;
    // All four conditions must hold. ApplySpineObstruction skips such forces in its pass over
    // single forces, because the solver handles them together afterwards.
    return pForce != nullptr && rBinding.IsEnabled(this, false) &&
           pForce->GetForceType() == c_nForceTypeGeometry &&
           pForce->GetBehaviorSetAction(GetForceBehavior(j)) == c_nCollideObstruct;
}

// Turns the node's properties into solver settings and collects the forces that obstruct. Returns
// the first of them as the one to call the solver on, or null when there are none, in which case
// neither the force scene is built nor the noise seeded.
CForceObject* CBranchNode::FillGrowthSettings(SBranchSolverSettings& rSettings, bool& rbNotReady)
{
    rbNotReady = false;
    rSettings.m_nMaxIterations = GetValueInt(eObstructionMaxIterations);
    // The tolerance is stored as the share of the radius that still counts: 0.25 gives a factor of
    // 0.75, so a radius of 2 is tested as 1.5.
    rSettings.m_fToleranceFactor = 1.0f - GetValueFloat(eObstructionTolerance);
    // Angles are held as fractions of a half turn, so 0.5 becomes 90 degrees. The follow angle and
    // the noise amount are scaled in the same way.
    rSettings.m_fDeflectionLimit = GetValueFloat(eObstructionDeflectionLimit) * 180.0f;
    rSettings.m_fFollowStrength = GetValueFloat(eObstructionFollowStrength);
    rSettings.m_fFollowAngle = GetValueFloat(eObstructionFollowAngle) * 180.0f;
    rSettings.m_nGiveUpAction = GetValueChoice(eObstructionGiveUpAction);
    rSettings.m_nLookAhead = GetValueInt(eObstructionLookAhead);
    rSettings.m_bTopLevel = true;
    // The property says that back faces do count as hits, the setting says that they are skipped,
    // hence the negation.
    rSettings.m_bSkipBackfaces = !GetValueBool(eObstructionHitBackfaces);
    rSettings.m_fFollowNoiseAmount = GetValueFloat(eObstructionFollowNoiseAmount) * 180.0f;
    rSettings.m_fFollowNoiseTurbulence = GetValueFloat(eObstructionFollowNoiseTurbulence);
    rSettings.m_fBounceChance = GetValueFloat(eObstructionBounceChance);
    rSettings.m_fBounceStrength = GetValueFloat(eObstructionBounceStrength);
    rSettings.m_fBounceRecovery = GetValueFloat(eObstructionBounceRecovery);
    rSettings.m_fBounceVariation = GetValueFloat(eObstructionBounceVariation);
    CTreeModel* pModel = GetTreeModel();
    rSettings.m_bDebug = IsSelected() || (pModel != nullptr && pModel->m_pDebugNode == this);

    // Emptied first so that settings filled a second time don't list a force twice.
    rSettings.m_vObstructionForces.clear();
    for (size_t j = 0; j < m_vForces.size(); ++j)
    {
        const SNodeForce& rBinding = m_vForces[j];
        CForceObject* pForce = rBinding.m_pForce;
        if (pForce == nullptr || !rBinding.IsEnabled(this, false) ||
            pForce->GetForceType() != c_nForceTypeGeometry)
            continue;
        std::vector<std::pair<int32_t, std::string>> vSets;
        pForce->GetBehaviorSets(vSets);
        if (vSets.empty())
            AddMessage(c_nMessageNoBehaviors);
        // A force that isn't ready raises the flag and a message but isn't dropped from the list;
        // the decision is left to the caller.
        if (pForce->IsGeometryPendingFor(m_pGenerator))
        {
            AddMessage(c_nMessageForceNotReady);
            rbNotReady = true;
        }
        // Geometry forces with another action are left out here and are tested one by one through
        // TestCollision.
        if (pForce->GetBehaviorSetAction(GetForceBehavior(j)) == c_nCollideObstruct)
            rSettings.m_vObstructionForces.push_back(pForce);
    }
    if (rSettings.m_vObstructionForces.empty())
        return nullptr;
    // Runs after the list is complete, since the settings it receives carry the forces to be
    // combined.
    SForceSuperScene::Build(rSettings);
    rSettings.SeedNoise(static_cast<uint32_t>(GetValueInt(eObstructionFollowNoiseSeed)));
    return rSettings.m_vObstructionForces.front();
}

// Corrects rvDirection in place through a single solver call. The result code and the two flags
// are ignored, so a prune or stop outcome has no effect on the branch here.
void CBranchNode::ProjectOntoMesh(const EyeVec3& vStart, const EyeVec3&, EyeVec3& rvDirection)
{
    SBranchSolverSettings sSettings;
    bool bNotReady = false;
    CForceObject* pForce = FillGrowthSettings(sSettings, bNotReady);
    // Without a parent surface there is no reach to solve over.
    if (pForce == nullptr || !(m_fParentRadius > 0.0f))
        return;
    // One solve without look-ahead from just outside the parent's surface, two parent radii long.
    sSettings.m_nLookAhead = 0;
    const float r = m_fParentRadius;
    // With a parent radius of 2 the probe starts about 2.37 along the direction, the same figure
    // is passed as both radii, and the solved length is 4.
    const float fReach = r * 1.1864705f;
    const EyeVec3 vProbe = vStart + rvDirection * fReach;
    // A copy is needed because rvDirection is also the solver's output argument; passing it as the
    // entry direction too would let the input change during the solve.
    const EyeVec3 vEntry = rvDirection;
    bool bHit = false;
    bool bTooBent = false;
    pForce->SolveObstruction(vEntry, vProbe, rvDirection, 2.0f * r, fReach, fReach, 0.0f, sSettings, bHit,
                             bTooBent, nullptr);
    SForceSuperScene::Release(sSettings);
}

// ---- Force step
// --------------------------------------------------------------------------------------------

void CBranchNode::ApplySpineForces(SBranchForceWalk& rWalk, EyeMatrix3& rF, const EyeVec3& p, int32_t i,
                                   float t)
{
    // The direction before the forces act. It is kept in the walk because ApplySpineObstruction
    // reads it as the entry direction, so this step has to run first for the same point.
    const EyeVec3 d = rF.GetRow(2);
    rWalk.m_vEntryDirection = d;
    const float k = rWalk.m_fInfluence;
    const EyeVec3 vStartDirection = rWalk.m_matStart.GetRow(2);
    const EyeVec3 vPlacementDirection = rWalk.m_matPlacement.GetRow(2);
    EyeVec3 v;
    if (rWalk.m_nForceSamples >= 2)
    {
        // Jittered sampling: the mean over frames turned at random by up to 25 degrees each way.
        SRandomStream stream = 0;
        // The stream is started afresh on each call instead of being carried along in the walk.
        ReduceSeed(stream, 444u);
        EyeVec3 vTotal;
        for (int32_t s = 0; s < rWalk.m_nForceSamples; ++s)
        {
            const float r = NextRandom(stream);
            const float r2 = NextRandom(stream);
            EyeMatrix3 J = rF;
            J.RotateX(50.0f * r - 25.0f);
            J.RotateY(50.0f * r2 - 25.0f);
            // The sum starts from the current direction, so forces bend the growth and don't
            // replace it. A unit force at right angles to it turns the branch by 45 degrees.
            EyeVec3 vSum = d;
            for (size_t j = 0; j < m_vForces.size(); ++j)
            {
                const SNodeForce& rBinding = m_vForces[j];
                if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled(this, false))
                    continue;
                const float fStrength = rBinding.GetStrength(t, this, -1.0f);
                // The strength depends on the position along the spine and not on the jitter,
                // which is why the counters below are raised in the first sample alone; otherwise
                // they would grow with the sample count.
                if (s == 0)
                {
                    ++rWalk.m_nForceEvaluations;
                    if (fStrength > c_fStrongForce)
                        ++rWalk.m_nStrongForces;
                }
                EyeVec3 vOut;
                rBinding.m_pForce->ApplyForce(0, 2, fStrength * k, m_vecStart, rWalk.m_matStart, p, J,
                                              vStartDirection, vPlacementDirection, vOut,
                                              GetForceBehavior(j));
                vSum += vOut;
            }
            vTotal += vSum;
        }
        v = vTotal * (1.0f / static_cast<float>(rWalk.m_nForceSamples));
    }
    else
    {
        v = d;
        const bool bDebugSegment = rWalk.m_bAnnotate && i == rWalk.m_nDebugSegment;
        for (size_t j = 0; j < m_vForces.size(); ++j)
        {
            const SNodeForce& rBinding = m_vForces[j];
            CForceObject* pForce = rBinding.m_pForce;
            if (pForce == nullptr || !rBinding.IsEnabled(this, false))
                continue;
            ++rWalk.m_nForceEvaluations;
            float fStrength = rBinding.GetStrength(t, this, -1.0f);
            // Judged before the influence is applied, as in the jittered case, so fading the
            // forces doesn't change the count of strong ones.
            if (fStrength > c_fStrongForce)
                ++rWalk.m_nStrongForces;
            fStrength *= k;
            // A bounce off a mesh weakens the geometry forces while it lasts.
            if (pForce->GetForceType() == c_nForceTypeGeometry)
                fStrength -= rWalk.m_sSettings.m_fBounceAmount;
            EyeVec3 vOut;
            pForce->ApplyForce(0, 2, fStrength, m_vecStart, rWalk.m_matStart, p, rF, vStartDirection,
                               vPlacementDirection, vOut, GetForceBehavior(j));
            v += vOut;
            if (bDebugSegment)
            {
                char szStrength[64];
                std::snprintf(szStrength, sizeof(szStrength), " [%g] ", static_cast<double>(fStrength));
                // The arrow starts at the origin and follows the debug point once the spine is final.
                AddSpineDebugLine(EyeVec3(), vOut * (20.0f * m_fStartRadius),
                                  " " + pForce->GetName() + szStrength, c_afWhite, c_afWhite, true);
            }
        }
    }
    // Normalize returns the length. Zero means that the forces cancel the growth direction
    // exactly, and the frame is then left as it was.
    if (v.Normalize() > 0.0f)
    {
        const EyeMatrix3 matBefore = rF;
        RotateByVectorToVector(v, d, rF);
        bool bTurned = false;
        // Orthonormalizing only after a real change keeps an undeflected frame identical to the
        // last bit, so that rounding doesn't creep in along a straight spine.
        for (int e = 0; e < 9 && !bTurned; ++e)
            bTurned = rF[e] != matBefore[e];
        if (bTurned)
            rF.Orthonormalize();
    }
    SBranchSolverSettings& rSettings = rWalk.m_sSettings;
    // Fades the bounce by one step per spine point, after this point has used it, and stops at
    // zero. A bounce of 0.5 with a step of 0.2 gives 0.5, 0.3, 0.1 and then none.
    if (rSettings.m_fBounceAmount > 0.0f)
        rSettings.m_fBounceAmount =
            std::max(rSettings.m_fBounceAmount - rSettings.m_fBounceRecoveryStep, 0.0f);
}

// ---- Obstruction step
// --------------------------------------------------------------------------------------

bool CBranchNode::ApplySpineObstruction(SBranchForceWalk& rWalk, EyeMatrix3& rF, const EyeVec3& p,
                                        EyeVec3& rpNext, int32_t i, float t)
{
    SBranchSolverSettings& rSettings = rWalk.m_sSettings;
    const int32_t N = rWalk.m_nPoints;
    const float h = rWalk.m_fStep;
    const float R0 = m_fStartRadius;

    // Near the tip the solver looks no further ahead than the points left (less five).
    const int32_t r = N - i - 5;
    // With 20 points, point 12 leaves 3, so a look-ahead of 5 drops to 3; point 17 would give -2
    // and is held at 0. The reduced value stays in the walk's settings for the points that follow.
    if (!rWalk.m_bHandDrawn && r < rSettings.m_nLookAhead)
        rSettings.m_nLookAhead = std::max(r, 0);

    // The direction proposed by the force step, kept as a copy because rF may be turned in the
    // loop, while d is the direction from before that step.
    const EyeVec3 q = rF.GetRow(2);
    const EyeVec3& d = rWalk.m_vEntryDirection;
    // The last point has no successor and reuses t, which also avoids dividing by zero for a
    // single point. With 11 points, point 4 gives 0.5.
    const float tNext = i == N - 1 ? t : static_cast<float>(i + 1) / static_cast<float>(N - 1);
    const float fRadius =
        (m_uFlagsA & 32u) != 0 && !rWalk.m_bHandDrawn ? R0 : std::max(EvaluateProfileAt(t) * R0, 0.0f);
    // A profile curve may dip below zero; the clamp keeps a negative radius out of the collision
    // tests.
    const float fRadiusNext = std::max(EvaluateProfileAt(tNext) * R0, 0.0f);
    const float fDistance = static_cast<float>(i) * h;
    const bool bDebugSegment = rWalk.m_bAnnotate && i == rWalk.m_nDebugSegment;
    const size_t n = m_vForces.size();
    bool bDeflected = false;
    bool bStopped = false;
    bool bNipTested = false;

    // Runs one pass beyond the forces: passes 0 to n - 1 test single forces, pass n is the solver.
    // It comes last so that it starts from a frame the single forces have already turned.
    for (size_t j = 0; j <= n; ++j)
    {
        const bool bSolver = j == n;
        if (bSolver && rWalk.m_pObstructionForce == nullptr)
            break;
        bool bHit = false;
        bool bTooBent = false;
        // Fetched anew in each pass so that a turn made by an earlier force is seen by the next
        // one.
        EyeVec3 vDirection = rF.GetRow(2);
        int32_t nCode = 0;
        if (!bSolver)
        {
            const SNodeForce& rBinding = m_vForces[j];
            if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled(this, false) || IsObstructionForce(j))
                continue;
            if (rSettings.m_fFollowStrength > c_fStrongForce)
                ++rWalk.m_nStrongForces;
            bool bTested = false;
            // This test and the solver share one set of codes, handled in the switch below: 0
            // nothing, 1 deflect, 2 prune, 3 stop, 4 remove.
            nCode = rBinding.m_pForce->TestCollision(d, p, vDirection, h, fRadius, fRadiusNext, fDistance,
                                                     GetForceBehavior(j), bHit, bTested);
            if (bTested)
                rWalk.m_bObstructionTested = true;
        }
        else
        {
            rWalk.m_bObstructionTested = true;
            rSettings.m_fT = t;
            rSettings.m_nSegment = i;
            rSettings.m_bDebugSegment = !rWalk.m_bHandDrawn && i == rWalk.m_nDebugSegment;
            // After the first hit the curves run over the rest of the spine from 0 at the hit.
            float u = t;
            const int32_t f = rWalk.m_nFirstHit;
            // With the first hit at point 4 of 20, point 12 gives 8 / 16 = 0.5. A first hit on the
            // last point would leave no rest to run over, so t is kept there.
            if (f >= 0 && N != f + 1)
                u = static_cast<float>(i - f) / static_cast<float>(N - f);
            rSettings.m_fNoiseAmountAt = GetCurveValue(eObstructionFollowNoiseAmount, u);
            rSettings.m_fNoiseTurbulenceAt = GetCurveValue(eObstructionFollowNoiseTurbulence, u);
            rSettings.m_fChanceAt = GetCurveValue(eObstructionBounceChance, u);
            rSettings.m_fStrengthAt = GetCurveValue(eObstructionBounceStrength, u);
            rSettings.m_fRecoveryAt = GetCurveValue(eObstructionBounceRecovery, u);
            if (rSettings.m_fFollowStrength > c_fStrongForce)
                ++rWalk.m_nStrongForces;
            EyeVec3 vHitPoint;
            nCode = rWalk.m_pObstructionForce->SolveObstruction(
                d, p, vDirection, h, fRadius, fRadiusNext, fDistance, rSettings, bHit, bTooBent, &vHitPoint);
            if (bDebugSegment && nCode != 0 && bHit)
                AddSpineDebugLine(p, vHitPoint - p, " Hit! ", c_afRed, c_afWhite, false);
            // The flag survives only while the point lies inside the mesh of each enabled force.
            // One failure ends the loop and, since the flag belongs to the walk, also spares the
            // test at later points.
            if (rWalk.m_bRejectEscapees)
                for (size_t e = 0; e < n && rWalk.m_bInsideEveryMesh; ++e)
                {
                    const SNodeForce& rBinding = m_vForces[e];
                    if (rBinding.m_pForce != nullptr && rBinding.IsEnabled(this, false))
                        rWalk.m_bInsideEveryMesh = rBinding.m_pForce->IsInside(p, h);
                }
        }
        ++rWalk.m_nForceEvaluations;

        switch (nCode)
        {
        case 0:
            break;
        case 1:
            bDeflected = true;
            break;
        case 2:
            AddMessage(bTooBent ? c_nMessagePrunedTooBent : c_nMessagePrunedNoSolution);
            m_uFlagsB &= static_cast<uint8_t>(~2u);
            // Pruning only leaves a mark in the walk here, along with the prune point set further
            // down; unlike a stop, it doesn't touch the spine length.
            rWalk.m_bPrunedByObstruction = true;
            break;
        case 3:
            AddMessage(bTooBent ? c_nMessageStoppedTooBent : c_nMessageStoppedNoSolution);
            m_uFlagsB &= static_cast<uint8_t>(~2u);
            // Acted on after the loop, so the remaining forces and the solver still get their pass
            // at this point.
            bStopped = true;
            break;
        case 4:
            AddMessage(bTooBent ? c_nMessageRemovedTooBent : c_nMessageRemovedNoSolution);
            if (rWalk.m_bAnnotate)
            {
                AddSpineDebugLine(m_vecStart, EyeVec3(-5.0f, 0.0f, 0.0f),
                                  bTooBent ? " Destroyed (too bent) " : " Destroyed (no solution) ",
                                  c_afOrange, c_afOrange, false);
                // Reads the spine points, so it comes ahead of the cache reset.
                DebugDrawSpine(i);
            }
            ResetGeometryCache();
            // False tells the caller that the branch is gone; remaining forces and the length
            // update are skipped.
            return false;
        default:
            // A drawn spine reports the node alone, a walked one the code as well.
            if (rWalk.m_bHandDrawn)
                EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Invalid collision type.\n",
                          GetName().c_str());
            else
                EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Invalid collision type [%d].\n",
                          GetName().c_str(), nCode);
            break;
        }
        if (bHit)
        {
            rWalk.m_bHitSeen = true;
            // Set once and then kept, because the curve parameter above is measured from the first
            // hit and would jump if later hits moved it.
            if (rWalk.m_nFirstHit < 0)
                rWalk.m_nFirstHit = i;
            // The point's obstructed flag, on drawn spines too: the late noise pass of a spine that hit
            // leaves the hit points and everything after them where the solver put them, so that the
            // noise never pushes a drawing back through the mesh it cleared.
            m_vSpine[static_cast<size_t>(i)].m_bFlag1 = 1;
            // Marks the branch as a whole, in addition to the flag on the single point.
            m_uFlagsA |= 128u;
        }
        if (nCode == 1)
        {
            // Turn the frame from the proposed direction onto the one that clears the meshes.
            if (q.Length() > 0.0f)
                RotateByVectorToVector(vDirection, q, rF);
        }
        // The cut lies at the point after the one that failed: point 6 of 10 gives 7. On the last
        // point nothing follows, which -1 stands for.
        if (rWalk.m_bPrunedByObstruction)
            rWalk.m_nPrunePoint = i + 1 < N ? i + 1 : -1;

        // A welded branch whose first segment already runs into a force's mesh is nipped.
        if (!bSolver && !rWalk.m_bHandDrawn && i == 1 && (m_uFlagsA & 1u) != 0 && m_pWeld != nullptr &&
            !bNipTested)
        {
            // The loop below already covers each enabled force, so one run per call is enough,
            // whichever force pass reaches it first.
            bNipTested = true;
            EyeVec3 v = m_pWeld->m_vSavedStart - p;
            // The length is taken before normalizing, since it limits how far back towards the
            // saved start the test reaches.
            const float D = v.Length();
            v.Normalize();
            for (size_t e = 0; e < n; ++e)
            {
                const SNodeForce& rBinding = m_vForces[e];
                if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled(this, false))
                    continue;
                EyeVec3 vHit;
                // The tolerance factor narrows the radius, so a branch that only grazes the mesh
                // within its tolerance isn't nipped.
                if (!rBinding.m_pForce->IsNearGeometry(p, v, D, fRadiusNext * rSettings.m_fToleranceFactor,
                                                       false, vHit))
                    continue;
                if (rWalk.m_bAnnotate && m_pGenerator != nullptr && m_pGenerator->IsSelected())
                    AddSpineDebugLine(p, v * -4.0f, " Nipped ", c_afPink, c_afPink, false);
                AddMessage(c_nMessageNipped);
                ResetGeometryCache();
                return false;
            }
        }
    }

    // The next point was computed from the undeflected frame and has to be moved, still one step
    // away from p. Without a deflection the caller's point stands.
    if (bDeflected)
        rpNext = p + rF.GetRow(2) * h;
    if (bStopped && rWalk.m_bHandDrawn)
    {
        // A drawn branch keeps its drawn length; the last stop tells where it ends.
        m_fStopPercent = t;
    }
    else if (bStopped && m_fStopPercent < 0.0f)
    {
        // The first stop shortens the branch; the walk itself goes on to its last point.
        m_fStopPercent = t;
        m_fSpineLength *= t;
        m_fSpineLength2 *= t;
    }
    return true;
}

// ---- Debug lines
// -------------------------------------------------------------------------------------------

bool CBranchNode::IsAnnotatingSpine(int32_t& rnDebugSegment)
{
    // Set before any exit, so that no point index can match unless this very node is the one being
    // debugged.
    rnDebugSegment = -1;
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || !pModel->m_bSpineDebugging)
        return false;
    // Selecting the generator annotates all of its branches, selecting a node just that one.
    if (!IsSelected() && (m_pGenerator == nullptr || !m_pGenerator->IsSelected()))
        return false;
    if (pModel->m_pDebugNode == this)
        rnDebugSegment = pModel->m_nDebugSegment;
    return true;
}

// Hands the arrow to the tree model, and does nothing without one. The colours are copied into the
// arrow, so the arrays passed in needn't outlive the call.
void CBranchNode::AddSpineDebugLine(const EyeVec3& vStart, const EyeVec3& vVector,
                                    const std::string& strLabel, const float afColor[4],
                                    const float afLabelColor[4], bool bFollow)
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        return;
    SDebugArrow sLine;
    sLine.m_vStart = vStart;
    sLine.m_vVector = vVector;
    sLine.m_strLabel = strLabel;
    sLine.m_bFlag = bFollow;
    std::copy(afColor, afColor + 4, sLine.m_afColor);
    std::copy(afLabelColor, afLabelColor + 4, sLine.m_afLabelColor);
    pModel->AddDebugArrow(sLine);
}

// Draws the segments whose end point lies below nCount, so 3 draws the two between points 0, 1 and
// 2. A negative count draws the whole spine.
void CBranchNode::DebugDrawSpine(int32_t nCount)
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || m_vSpine.size() < 2)
        return;
    static const float c_afSpine[4] = {1.0f, 0.5f, 0.0f, 0.8f};
    for (size_t i = 1; i < m_vSpine.size() && (nCount < 0 || static_cast<int32_t>(i) < nCount); ++i)
    {
        SDebugArrow sLine;
        sLine.m_vStart = m_vSpine[i - 1].m_vPosition;
        sLine.m_vVector = m_vSpine[i].m_vPosition - m_vSpine[i - 1].m_vPosition;
        std::copy(c_afSpine, c_afSpine + 4, sLine.m_afColor);
        std::copy(c_afWhite, c_afWhite + 4, sLine.m_afLabelColor);
        sLine.m_fPointSize = 4.0f;
        pModel->AddDebugArrow(sLine);
    }
}
