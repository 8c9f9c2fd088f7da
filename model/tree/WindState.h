#pragma once
// SWindState: the wind of one tree as the shaders, the game exporters and the tree model see it. It
// holds the wind mode, one parameter block per wind family (legacy, runtime SDK for games, visual
// effects, Lumberyard), the running values of the simulation (time, gust, strength, direction) and,
// per family, the block of shader values the simulation writes every step. A plain value: it owns
// every block, holds no heap memory, and a copy is independent of its source.
//
// Wind modes: 0-5 legacy (custom, best, better, fast, fastest, palm), 6 runtime SDK, 7 visual
// effects, 8 Lumberyard, 9 (and any negative mode) no wind.

#include <cstdint>

constexpr int c_nWindModeCount = 10;
constexpr int c_nWindModeSdk = 6;
constexpr int c_nWindModeVfx = 7;
constexpr int c_nWindModeLumberyard = 8;
constexpr int c_nWindModeOff = 9;

// Samples of a wind curve per family: a curve is sampled at evenly spaced strengths 0 .. 1.
constexpr int c_nLegacyWindSamples = 10;
constexpr int c_nSdkWindSamples = 20;
constexpr int c_nVfxWindSamples = 100;

// The define suffix of a wind mode ("LEGACY_CUSTOM" ... "OFF"); null outside 0-9.
const char* GetWindModeDefineSuffix(int nMode);

// The nine values that open every parameter block.
struct SWindCommonParams
{
    float m_fStrengthResponse = 5.0f;
    float m_fDirectionResponse = 2.5f;
    float m_fGustFrequency = 0.0f;
    float m_fGustStrengthMin = 0.5f;
    float m_fGustStrengthMax = 1.0f;
    float m_fGustDurationMin = 1.0f;
    float m_fGustDurationMax = 4.0f;
    float m_fGustRiseScalar = 1.0f;
    float m_fGustFallScalar = 1.0f;
};

// Legacy (modes 0-5) ---------------------------------------------------------------------------------

// Order of the oscillation curves and of the accumulated legacy phases.
enum ELegacyOscillation : int
{
    eOscGlobal = 0,
    eOscBranch1,
    eOscBranch2,
    eOscLeaf1Ripple,
    eOscLeaf1Tumble,
    eOscLeaf1Twitch,
    eOscLeaf2Ripple,
    eOscLeaf2Tumble,
    eOscLeaf2Twitch,
    eOscFrondRipple,
    eOscCount
};

// The 29 option flags of the legacy shaders, in their order.
enum ELegacyWindOption : int
{
    eWindOptionGlobalWind = 0,
    eWindOptionGlobalPreserveShape,
    eWindOptionBranch1Simple,
    eWindOptionBranch1Directional,
    eWindOptionBranch1DirectionalFrond,
    eWindOptionBranch1Turbulence,
    eWindOptionBranch1Whip,
    eWindOptionBranch1OscComplex,
    eWindOptionBranch2Simple,
    eWindOptionBranch2Directional,
    eWindOptionBranch2DirectionalFrond,
    eWindOptionBranch2Turbulence,
    eWindOptionBranch2Whip,
    eWindOptionBranch2OscComplex,
    eWindOptionLeafRippleVertexNormal1,
    eWindOptionLeafRippleComputed1,
    eWindOptionLeafTumble1,
    eWindOptionLeafTwitch1,
    eWindOptionLeafOcclusion1,
    eWindOptionLeafRippleVertexNormal2,
    eWindOptionLeafRippleComputed2,
    eWindOptionLeafTumble2,
    eWindOptionLeafTwitch2,
    eWindOptionLeafOcclusion2,
    eWindOptionFrondRippleOneSided,
    eWindOptionFrondRippleTwoSided,
    eWindOptionFrondRippleAdjustLighting,
    eWindOptionRolling,
    eWindOptionVfx,
    eWindOptionCount
};

// The shader name of an option flag ("GLOBAL_WIND" ...); null outside the range.
const char* GetLegacyWindOptionName(int nOption);

struct SLegacyBranchWind
{
    float m_afDistance[c_nLegacyWindSamples] = {};
    float m_afDirectionAdherence[c_nLegacyWindSamples] = {};
    float m_afWhip[c_nLegacyWindSamples] = {};
    float m_fTurbulence = 0.3f;
    float m_fTwitch = 0.75f;
    float m_fTwitchFreqScale = 0.3f;
};

struct SLegacyLeafWind
{
    float m_afRippleDistance[c_nLegacyWindSamples] = {};
    float m_afTumbleFlip[c_nLegacyWindSamples] = {};
    float m_afTumbleTwist[c_nLegacyWindSamples] = {};
    float m_afTumbleDirectionAdherence[c_nLegacyWindSamples] = {};
    float m_afTwitchThrow[c_nLegacyWindSamples] = {};
    float m_fTwitchSharpness = 20.0f;
    float m_fLeewardScalar = 1.0f;
};

struct SLegacyWindParams
{
    SWindCommonParams m_sCommon;
    float m_fAnchorOffset = 0.0f;
    float m_fAnchorDistanceScale = 1.0f;
    // Oscillation frequency per motion, indexed by ELegacyOscillation.
    float m_aafOscillation[eOscCount][c_nLegacyWindSamples] = {};
    float m_fGlobalHeight = 50.0f;
    float m_fGlobalHeightExponent = 2.0f;
    float m_afGlobalDistance[c_nLegacyWindSamples] = {};
    float m_afGlobalDirectionAdherence[c_nLegacyWindSamples] = {};
    SLegacyBranchWind m_asBranches[2];
    // Filled by the tree model: anchor of palm-frond style branch motion and the longest branch.
    float m_afFrondStyleBranchAnchor[3] = {};
    float m_fMaxBranchLength = 0.0f;
    SLegacyLeafWind m_asLeaves[2];
    float m_afFrondRippleDistance[c_nLegacyWindSamples] = {};
    float m_fFrondRippleTile = 10.0f;
    float m_fFrondRippleLightingScalar = 1.0f;
    bool m_abOptions[eWindOptionCount] = {};
};

// Runtime SDK (mode 6) -------------------------------------------------------------------------------

struct SSdkMotionWind
{
    float m_afBend[c_nSdkWindSamples] = {};
    float m_afOscillation[c_nSdkWindSamples] = {};
    float m_afSpeed[c_nSdkWindSamples] = {};
    float m_afTurbulence[c_nSdkWindSamples] = {};
    float m_afFlexibility[c_nSdkWindSamples] = {};
    float m_fIndependence = 1.0f;
};

struct SSdkRippleWind
{
    float m_afPlanar[c_nSdkWindSamples] = {};
    float m_afDirectional[c_nSdkWindSamples] = {};
    float m_afSpeed[c_nSdkWindSamples] = {};
    float m_afFlexibility[c_nSdkWindSamples] = {};
    float m_fIndependence = 1.0f;
};

struct SSdkWindParams
{
    SWindCommonParams m_sCommon;
    // The tree's bounding box; until the tree model fills it, the unit box of the reset values.
    float m_afTreeBoundsMin[3] = {-0.5f, -0.5f, -0.5f};
    float m_afTreeBoundsMax[3] = {0.5f, 0.5f, 0.5f};
    float m_afStretchLimit[2] = {1.0f, 1.0f};
    SSdkMotionWind m_sShared;
    SSdkMotionWind m_asBranches[2];
    SSdkRippleWind m_sRipple;
    float m_fShimmer = 0.0f;
    float m_fHeightStart = 0.0f;
    bool m_bSharedEnabled = true;
    bool m_abBranchEnabled[2] = {true, true};
    bool m_bRippleEnabled = true;
    bool m_bShimmerEnabled = true;
};

// Visual effects (mode 7) ----------------------------------------------------------------------------

// One branch group: group 0 is the shared motion (m_afFlexibility is its twist, m_fIndependence its
// start height), groups 1-4 are the branch levels.
struct SVfxBranchWind
{
    float m_afFrequency[c_nVfxWindSamples] = {};
    float m_afBend[c_nVfxWindSamples] = {};
    float m_afTurbulence[c_nVfxWindSamples] = {};
    float m_afFlexibility[c_nVfxWindSamples] = {};
    float m_fIndependence = 1.0f;
    float m_fChaos = 1.0f;
};

struct SVfxLeafWind
{
    float m_afBend[c_nVfxWindSamples] = {};
    float m_afTurbulenceFrequency[c_nVfxWindSamples] = {};
    float m_afTurbulence[c_nVfxWindSamples] = {};
    float m_fTurbulenceIndependence = 1.0f;
    float m_afFlutterFrequency[c_nVfxWindSamples] = {};
    float m_afFlutter[c_nVfxWindSamples] = {};
};

struct SVfxFrondWind
{
    float m_afBend[c_nVfxWindSamples] = {};
    float m_afTurbulenceFrequency[c_nVfxWindSamples] = {};
    float m_afTurbulence[c_nVfxWindSamples] = {};
    float m_fTurbulenceIndependence = 1.0f;
    float m_fRipple = 1.0f;
};

struct SVfxWindParams
{
    SWindCommonParams m_sCommon;
    // Tree height: divisor of the independence values.
    float m_fHeight = 50.0f;
    // One length scale per branch level 1-4, filled by the tree model (a 0 is stored as 1).
    float m_afLevelScales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SVfxBranchWind m_asBranches[5];
    SVfxLeafWind m_asLeaves[2];
    SVfxFrondWind m_sFrond;
};

// Lumberyard (mode 8) --------------------------------------------------------------------------------

struct SLumberyardWindParams
{
    SWindCommonParams m_sCommon;
    float m_fBend = 5.0f;
    float m_fBranchAmplitude = -0.1f;
    float m_fLeafAmplitude = 0.1f;
    float m_fDetailFrequency = 5.0f;
    float m_fGlobalHeight = 50.0f;
};

// Shader values: rows of four floats, uploaded in this layout.
constexpr int c_nLegacyWindShaderRows = 15;
constexpr int c_nSdkWindShaderRows = 12;
constexpr int c_nVfxWindShaderRows = 21;
constexpr int c_nLumberyardWindShaderRows = 3;

struct SLegacyWindShaderValues
{
    float m_aafRows[c_nLegacyWindShaderRows][4] = {};
};
struct SSdkWindShaderValues
{
    float m_aafRows[c_nSdkWindShaderRows][4] = {};
};
struct SVfxWindShaderValues
{
    float m_aafRows[c_nVfxWindShaderRows][4] = {};
};
struct SLumberyardWindShaderValues
{
    float m_aafRows[c_nLumberyardWindShaderRows][4] = {};
};

struct SWindState
{
    // InitWindState with the mode.
    explicit SWindState(int nMode = c_nWindModeOff);
    SWindState(const SWindState& rOther);
    // Copies the whole record, then points the active block at the copy's own block of the copied
    // mode: 6 runtime SDK, 7 visual effects, 8 Lumberyard, any other value legacy.
    SWindState& operator=(const SWindState& rOther);
    ~SWindState();

    // Copy a block into the state's own block of that family and make it the active block; the mode
    // stays as it is.
    void SetLegacyParams(const SLegacyWindParams& rParams);
    void SetSdkParams(const SSdkWindParams& rParams);
    void SetVfxParams(const SVfxWindParams& rParams);
    void SetLumberyardParams(const SLumberyardWindParams& rParams);
    // The state's own block of a family, writable in place.
    SLegacyWindParams& GetLegacyParams() { return m_sLegacy; }
    SSdkWindParams& GetSdkParams() { return m_sSdk; }
    SVfxWindParams& GetVfxParams() { return m_sVfx; }
    SLumberyardWindParams& GetLumberyardParams() { return m_sLumberyard; }
    // The common head of the active block; null before a block was set.
    const SWindCommonParams* GetActiveParams() const { return m_pActiveParams; }

    // The shader-value rows of the current mode (legacy for 0-5, runtime SDK 6, visual effects 7,
    // Lumberyard 8) and their count; null and 0 for a negative mode and 9 and above.
    const float* GetShaderValues(int& rnRows) const;
    float* GetShaderValues(int& rnRows);

    // Stores the mode; with an active block the state is evaluated again at its stored time.
    void SetMode(int nMode);

    // The simulation. SetStrength, SetDirection and a simulating step with gusting on read the active
    // block: call them only once a block is set.
    // Starts a smoothed change towards the strength; the same strength leaves a running change alone.
    void SetStrength(float fStrength);
    // Strength and all its smoothing values at once; any gust is cleared.
    void SetStrengthImmediate(float fStrength);
    // Starts a smoothed turn towards the direction (used as passed); the same direction bit for bit
    // leaves a running turn alone.
    void SetDirection(const float afDirection[3]);
    void SetGusting(bool bGusting);
    // Returns the previous gusting flag, then switches gusting off and clears the gust.
    bool DisableGusting();
    // The next gust update starts a gust whatever the chance.
    void TriggerGust();
    // GustFrequency of the active block; nothing without one.
    void SetGustFrequency(float fFrequency);
    // Evaluates the state at the stored time minus the interval (simulating).
    void StepBack(float fInterval);
    // One gust update at time t.
    void UpdateGust(float t);
    // The next uniform number in [0, 1) of the gust generator.
    float DrawRandom();

    int32_t m_nMode = c_nWindModeOff;
    SLegacyWindParams m_sLegacy;
    SSdkWindParams m_sSdk;
    SVfxWindParams m_sVfx;
    SLumberyardWindParams m_sLumberyard;
    SWindCommonParams* m_pActiveParams = nullptr;
    SLegacyWindShaderValues m_sLegacyShader;
    SSdkWindShaderValues m_sSdkShader;
    SVfxWindShaderValues m_sVfxShader;
    SLumberyardWindShaderValues m_sLumberyardShader;

    float m_fTime = -1.0f;
    float m_fStep = 0.0f;
    bool m_bGustingEnabled = true;
    float m_fGustValue = 0.0f;
    float m_fGustTarget = 0.0f;
    float m_fGustRiseEnd = 0.0f;
    float m_fGustEnd = 0.0f;
    float m_fGustStart = 0.0f;
    float m_fGustStartValue = 1.0f;
    float m_fGustFallStart = 0.0f;
    bool m_bGustRequested = false;
    float m_fStrength = 0.0f;
    float m_fTargetStrength = 0.0f;
    float m_fEffectiveStrength = 0.0f;
    float m_fStrengthChangeStart = 0.0f;
    float m_fStrengthChangeEnd = 0.0f;
    float m_fStrengthStartValue = 0.0f;
    float m_afDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_afTargetDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_afStartDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_afMiddleDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_fDirectionChangeStart = 0.0f;
    float m_fDirectionChangeEnd = 0.0f;
    // Accumulated oscillation phases of the legacy modes, indexed by ELegacyOscillation.
    float m_afLegacyPhases[eOscCount] = {};
    // xorshift32 state of the gust generator; never 0 when drawn (a zero state would stay zero).
    uint32_t m_uiRandomState = 0;
};

// Defaults of every block and running value, mode from the argument, no active block, the gust
// generator seeded from the clock, then ResetWindRuntime.
void InitWindState(SWindState& rState, int nMode);
// One evaluation at time t (negative and NaN times count as 0): with bSimulate the state moves on and
// the shader values of the mode are written; without it the mode's reset values are written.
void AdvanceWindState(SWindState& rState, float t, bool bSimulate);
// ResetWindRuntime, then simulating evaluations at start, start + step, ... while not past
// start + duration.
void SimulateWindSpan(SWindState& rState, float fStart, float fDuration, float fStep);
// Time back to "never evaluated", step 0 and the visual-effects phases cleared.
void ResetWindRuntime(SWindState& rState);
// 1 / (1 + e^-(12x - 6)): the smoothing curve of strength, direction and gust changes.
float WindSigmoid(float x);
