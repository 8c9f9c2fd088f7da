/*
 * Gives the wind state its lifetime and access functions: construction, copying, choice of the
 * active parameter block, lookup of shader rows and the two name tables. Two selectors run side by
 * side: the mode picks the shader rows, while the active pointer refers to the common head of one
 * of the state's own parameter blocks. Setting a block moves only the pointer and setting the mode
 * stores only the number, so the two can name different families until a copy realigns them. After
 * InitWindState the pointer is null, and a block has to be set before the calls that read it.
 */
#include "model/tree/WindState.h"

#include <chrono>

namespace
{
// Indexed directly by the mode number, so the order is part of the meaning: entry 6 is "SDK" and
// entry 9 is "OFF".
const char* const c_aszWindModeSuffixes[c_nWindModeCount] = {
    "LEGACY_CUSTOM", "LEGACY_BEST", "LEGACY_BETTER", "LEGACY_FAST", "LEGACY_FASTEST",
    "LEGACY_PALM",   "SDK",         "VFX",           "LUMBERYARD",  "OFF"};

// Must stay in the order of ELegacyWindOption, which indexes it. A dropped comma would still
// compile: two names would merge, later ones would shift down by one and the last entry would be
// null.
const char* const c_aszLegacyOptions[eWindOptionCount] = {
    "GLOBAL_WIND",
    "GLOBAL_PRESERVE_SHAPE",
    "BRANCH_1_SIMPLE",
    "BRANCH_1_DIRECTIONAL",
    "BRANCH_1_DIRECTIONAL_FROND",
    "BRANCH_1_TURBULENCE",
    "BRANCH_1_WHIP",
    "BRANCH_1_OSC_COMPLEX",
    "BRANCH_2_SIMPLE",
    "BRANCH_2_DIRECTIONAL",
    "BRANCH_2_DIRECTIONAL_FROND",
    "BRANCH_2_TURBULENCE",
    "BRANCH_2_WHIP",
    "BRANCH_2_OSC_COMPLEX",
    "LEAF_RIPPLE_VERTEX_NORMAL_1",
    "LEAF_RIPPLE_COMPUTED_1",
    "LEAF_TUMBLE_1",
    "LEAF_TWITCH_1",
    "LEAF_OCCLUSION_1",
    "LEAF_RIPPLE_VERTEX_NORMAL_2",
    "LEAF_RIPPLE_COMPUTED_2",
    "LEAF_TUMBLE_2",
    "LEAF_TWITCH_2",
    "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED",
    "FROND_RIPPLE_TWO_SIDED",
    "FROND_RIPPLE_ADJUST_LIGHTING",
    "ROLLING",
    "VFX"};

// The clock seed of the gust generator: the low 32 bits of the wall-clock seconds.
uint32_t ClockSeed()
{
    // Whole seconds only, so states built within the same second get the same seed.
    const auto nSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(nSeconds) & 0xffffffffu);
}
} // namespace

const char* GetWindModeDefineSuffix(int nMode)
{
    return nMode >= 0 && nMode < c_nWindModeCount ? c_aszWindModeSuffixes[nMode] : nullptr;
}

const char* GetLegacyWindOptionName(int nOption)
{
    return nOption >= 0 && nOption < eWindOptionCount ? c_aszLegacyOptions[nOption] : nullptr;
}

SWindState::SWindState(int nMode) : m_nMode(nMode)
{
    m_uiRandomState = ClockSeed();
    ResetWindRuntime(*this);
}

SWindState::SWindState(const SWindState& rOther)
{
    *this = rOther;
}

// Copies field by field because a plain memberwise copy would leave the active pointer aimed into
// the source. A field added to the struct must be added here too, or copies silently miss it.
SWindState& SWindState::operator=(const SWindState& rOther)
{
    // Besides saving work, this keeps the active block of a self-assigned state, which the switch
    // below could otherwise change.
    if (this == &rOther)
        return *this;
    m_nMode = rOther.m_nMode;
    m_sLegacy = rOther.m_sLegacy;
    m_sSdk = rOther.m_sSdk;
    m_sVfx = rOther.m_sVfx;
    m_sLumberyard = rOther.m_sLumberyard;
    m_sLegacyShader = rOther.m_sLegacyShader;
    m_sSdkShader = rOther.m_sSdkShader;
    m_sVfxShader = rOther.m_sVfxShader;
    m_sLumberyardShader = rOther.m_sLumberyardShader;
    m_fTime = rOther.m_fTime;
    m_fStep = rOther.m_fStep;
    m_bGustingEnabled = rOther.m_bGustingEnabled;
    m_fGustValue = rOther.m_fGustValue;
    m_fGustTarget = rOther.m_fGustTarget;
    m_fGustRiseEnd = rOther.m_fGustRiseEnd;
    m_fGustEnd = rOther.m_fGustEnd;
    m_fGustStart = rOther.m_fGustStart;
    m_fGustStartValue = rOther.m_fGustStartValue;
    m_fGustFallStart = rOther.m_fGustFallStart;
    m_bGustRequested = rOther.m_bGustRequested;
    m_fStrength = rOther.m_fStrength;
    m_fTargetStrength = rOther.m_fTargetStrength;
    m_fEffectiveStrength = rOther.m_fEffectiveStrength;
    m_fStrengthChangeStart = rOther.m_fStrengthChangeStart;
    m_fStrengthChangeEnd = rOther.m_fStrengthChangeEnd;
    m_fStrengthStartValue = rOther.m_fStrengthStartValue;
    for (int i = 0; i < 3; ++i)
    {
        m_afDirection[i] = rOther.m_afDirection[i];
        m_afTargetDirection[i] = rOther.m_afTargetDirection[i];
        m_afStartDirection[i] = rOther.m_afStartDirection[i];
        m_afMiddleDirection[i] = rOther.m_afMiddleDirection[i];
    }
    m_fDirectionChangeStart = rOther.m_fDirectionChangeStart;
    m_fDirectionChangeEnd = rOther.m_fDirectionChangeEnd;
    for (int i = 0; i < eOscCount; ++i)
        m_afLegacyPhases[i] = rOther.m_afLegacyPhases[i];
    // The copy continues the source's random sequence from the same point instead of being
    // reseeded.
    m_uiRandomState = rOther.m_uiRandomState;
    // The active block always refers to the copy's own storage, chosen by the mode.
    switch (m_nMode)
    {
    case c_nWindModeSdk:
        m_pActiveParams = &m_sSdk.m_sCommon;
        break;
    case c_nWindModeVfx:
        m_pActiveParams = &m_sVfx.m_sCommon;
        break;
    case c_nWindModeLumberyard:
        m_pActiveParams = &m_sLumberyard.m_sCommon;
        break;
    default:
        // Also taken for mode 9 and negative modes, so the pointer is never null after an
        // assignment, even when the source had no active block.
        m_pActiveParams = &m_sLegacy.m_sCommon;
        break;
    }
    return *this;
}

SWindState::~SWindState()
{
    m_pActiveParams = nullptr;
}

void InitWindState(SWindState& rState, int nMode)
{
    const SWindState sFresh(nMode);
    rState = sFresh;
    // Has to follow the assignment, which has just set the pointer. Null marks that no block has
    // been set yet, and SetMode then skips its evaluation.
    rState.m_pActiveParams = nullptr;
}

void SWindState::SetLegacyParams(const SLegacyWindParams& rParams)
{
    // The caller may edit the block in place through GetLegacyParams and pass that same reference
    // back; then nothing is copied and the block is only made active.
    if (&rParams != &m_sLegacy)
        m_sLegacy = rParams;
    m_pActiveParams = &m_sLegacy.m_sCommon;
}

void SWindState::SetSdkParams(const SSdkWindParams& rParams)
{
    if (&rParams != &m_sSdk)
        m_sSdk = rParams;
    m_pActiveParams = &m_sSdk.m_sCommon;
}

void SWindState::SetVfxParams(const SVfxWindParams& rParams)
{
    if (&rParams != &m_sVfx)
        m_sVfx = rParams;
    m_pActiveParams = &m_sVfx.m_sCommon;
}

void SWindState::SetLumberyardParams(const SLumberyardWindParams& rParams)
{
    if (&rParams != &m_sLumberyard)
        m_sLumberyard = rParams;
    m_pActiveParams = &m_sLumberyard.m_sCommon;
}

// Rows are contiguous, so the pointer can be read as rnRows * 4 floats: mode 6 gives 12 rows,
// hence 48 floats. The storage belongs to the state and lives as long as it does.
float* SWindState::GetShaderValues(int& rnRows)
{
    if (m_nMode >= 0 && m_nMode <= 5)
    {
        rnRows = c_nLegacyWindShaderRows;
        return &m_sLegacyShader.m_aafRows[0][0];
    }
    switch (m_nMode)
    {
    case c_nWindModeSdk:
        rnRows = c_nSdkWindShaderRows;
        return &m_sSdkShader.m_aafRows[0][0];
    case c_nWindModeVfx:
        rnRows = c_nVfxWindShaderRows;
        return &m_sVfxShader.m_aafRows[0][0];
    case c_nWindModeLumberyard:
        rnRows = c_nLumberyardWindShaderRows;
        return &m_sLumberyardShader.m_aafRows[0][0];
    default:
        rnRows = 0;
        return nullptr;
    }
}

const float* SWindState::GetShaderValues(int& rnRows) const
{
    // Casting away const is harmless here because the other overload writes only rnRows, and the
    // result becomes const again on return.
    return const_cast<SWindState*>(this)->GetShaderValues(rnRows);
}

void SWindState::SetMode(int nMode)
{
    m_nMode = nMode;
    // The active block is not switched to the new mode's family here; call the matching setter for
    // that.
    if (m_pActiveParams != nullptr)
        AdvanceWindState(*this, m_fTime, true);
}
