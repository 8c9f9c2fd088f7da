#pragma once
// The force-related working state of one branch spine walk: the solver settings, the obstruction
// force, the counts behind the strong-forces message and the outcomes of the collide tests and the
// solver (hit, deflected, pruned, stopped), read by the walk when it decides what to keep.

#include "eye/EyeMath.h"
#include "model/graph/ForceSolverSettings.h"

#include <cstdint>

class CForceObject;

struct SBranchForceWalk
{
    SBranchSolverSettings m_sSettings;
    // The first collected obstruction force; the solver is called on it. Null: no solver step.
    CForceObject* m_pObstructionForce = nullptr;
    // Walk constants the steps read.
    int32_t m_nPoints = 2;
    float m_fStep = 0.0f;
    float m_fInfluence = 1.0f;
    EyeMatrix3 m_matStart;
    EyeMatrix3 m_matPlacement;
    // Jittered sampling with 2 or more force samples.
    int32_t m_nForceSamples = 1;
    bool m_bAnnotate = false;
    int32_t m_nDebugSegment = -1;
    // Counted over the whole walk: force evaluations and those with a strength above 3.
    int32_t m_nStrongForces = 0;
    int32_t m_nForceEvaluations = 0;
    bool m_bPrunedByObstruction = false;
    // The solver ran, or a collide test reported an obstruct, prune or stop behaviour.
    bool m_bObstructionTested = false;
    bool m_bHitSeen = false;
    bool m_bInsideEveryMesh = true;
    int32_t m_nFirstHit = -1;
    // The point after the segment at which the branch was pruned; -1 for none.
    int32_t m_nPrunePoint = -1;
    // The growth direction entering the current segment (before the force step turned it).
    EyeVec3 m_vEntryDirection;
    // The keep action rejects branches that left the meshes.
    bool m_bRejectEscapees = false;
    // A hand-drawn spine: the segment length varies (m_fStep is set per segment), the look-ahead runs
    // to the tip, the radius always follows the profile, every stop overwrites the stop fraction
    // without shortening the branch, and the nip test does not apply.
    bool m_bHandDrawn = false;
};
