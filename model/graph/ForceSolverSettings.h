#pragma once
// The settings and working record of the obstruction solver: what a growing spine hands to the
// geometry forces that bend it around their meshes, and what the solver writes back (bounce, the
// "kept" flag). One record lives for one spine walk; the solver copies it for its look-ahead steps.

#include "eye/RandomTable.h"

#include <cstdint>
#include <memory>
#include <vector>

class CForceObject;
struct RTCSceneTy;
struct SBranchSolverSettings;

// User data of one instance geometry: the scene it instances and the rotation-scale matrix (nine
// floats, row-vector order) that turns the instanced scene's directions into world space, with its
// inverse transpose for normals; both null when the instanced scene already is in world space.
struct SForceInstanceData
{
    RTCSceneTy* m_pScene = nullptr;
    const float* m_pRotationScale = nullptr;
    const float* m_pNormalMatrix = nullptr;
};

// The obstruction forces of one walk, so that one solver call tests all of their surfaces together:
// each force's own ray-tracing scene (in world space; a mesh asset through its instance), cast one
// after the other with the nearest hit kept. Made when a walk collected obstruction forces, dropped
// after the walk (the solver's look-ahead copies share it). Nothing here builds a ray-tracing scene:
// scenes are built only by the thread that runs the compute, never by a growing node's worker.
struct SForceSuperScene
{
    std::vector<CForceObject*> m_vForces;
    // The scenes of the listed forces that have one, in list order.
    std::vector<RTCSceneTy*> m_vScenes;

    // Joins the settings' obstruction forces into a new record held by the settings (replacing one it
    // held); nothing without forces.
    static void Build(SBranchSolverSettings& rSettings);
    // Drops the settings' record.
    static void Release(SBranchSolverSettings& rSettings);
};

struct SBranchSolverSettings
{
    // Seeds the two follow-noise streams with 0 and builds their tables.
    SBranchSolverSettings();

    // The give-up actions of the solver (stored choices of "Forces:Obstruction:Give up action").
    static constexpr int32_t c_nGiveUpKeep = 0;
    static constexpr int32_t c_nGiveUpPrune = 2;
    static constexpr int32_t c_nGiveUpStop = 3;
    static constexpr int32_t c_nGiveUpDestroy = 4;

    int32_t m_nMaxIterations = 30;
    // 1 - "Tolerance".
    float m_fToleranceFactor = 0.0f;
    // Degrees.
    float m_fDeflectionLimit = 90.0f;
    float m_fFollowStrength = 1.0f;
    // Degrees.
    float m_fFollowAngle = 0.0f;
    int32_t m_nGiveUpAction = 0;
    // Look-ahead steps; the walk lowers it near the tip.
    int32_t m_nLookAhead = 4;
    // Shared by the copies the solver makes for its look-ahead.
    std::shared_ptr<SForceSuperScene> m_pSuperScene;
    std::vector<CForceObject*> m_vObstructionForces;
    // Set for the walk's own call; cleared in the solver's look-ahead copies.
    bool m_bTopLevel = true;
    int32_t m_nSegment = 0;
    // Set by the solver when it gave up with "Keep it".
    bool m_bKept = false;
    bool m_bSkipBackfaces = false;
    // Degrees.
    float m_fFollowNoiseAmount = 0.0f;
    float m_fFollowNoiseTurbulence = 0.0f;
    // The follow-noise curves at the current place (written by the walk before every solve).
    float m_fNoiseAmountAt = 0.0f;
    float m_fNoiseTurbulenceAt = 0.0f;
    float m_fBounceChance = 0.0f;
    float m_fBounceStrength = 1.0f;
    float m_fBounceRecovery = 0.0f;
    float m_fBounceVariation = 0.0f;
    // The bounce curves at the current place (written by the walk before every solve).
    float m_fChanceAt = 0.0f;
    float m_fStrengthAt = 1.0f;
    float m_fRecoveryAt = 0.0f;
    // The running bounce: set by the solver when a bounce starts, lowered by the walk.
    float m_fBounceAmount = 0.0f;
    float m_fBounceRecoveryStep = 0.0f;
    // The walk's fraction of the current segment.
    float m_fT = 0.0f;
    // The follow-noise streams and their octave tables.
    SRandomStream m_auiNoiseStreams[2] = {};
    float m_aafNoiseTables[2][c_nOctaveNoiseTableSize] = {};
    // The node is selected or is the model's debug node; the current segment is the debug segment.
    bool m_bDebug = false;
    bool m_bDebugSegment = false;

    // Seeds the follow-noise streams with nSeed and nSeed + 44 and rebuilds their tables.
    void SeedNoise(uint32_t uiSeed);
};
