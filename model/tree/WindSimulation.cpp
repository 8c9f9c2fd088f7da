// The wind simulation: smoothed strength and direction changes, random gusts, the sample position in
// the pre-sampled curves, the oscillation phases and the shader values of the current mode.

#include "model/tree/WindState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Moves a wind state to a given time and writes the rows the shaders read. An advance derives the
// step from the previous time, updates gust, direction and strength in turn, finds where the
// effective strength falls in the sampled curves, and hands that position to the writer of the
// current mode. Setters only record the start, target and end time of a change; the next advance
// evaluates it. The oscillation phases are running sums carried from call to call, so results
// depend on the earlier steps and not on the time alone.
float Clamp01(float f)
{
    return std::clamp(f, 0.0f, 1.0f);
}

// Normalises in place; a zero vector stays zero. Returns false for a zero vector.
bool Normalize(float af[3])
{
    const float fLength = std::sqrt(af[0] * af[0] + af[1] * af[1] + af[2] * af[2]);
    // Written as a negated test so that a NaN length also ends as a zero vector.
    if (!(fLength > 0.0f))
    {
        af[0] = af[1] = af[2] = 0.0f;
        return false;
    }
    for (int i = 0; i < 3; ++i)
        af[i] /= fLength;
    return true;
}

// Where the effective strength falls between the samples of a curve of N samples.
struct SSamplePosition
{
    int i = 0;
    int j = 0;
    float fFraction = 0.0f;

    // Linear between the two samples: values 0.2 and 0.6 with a fraction of 0.5 give 0.4.
    float operator()(const float* pafCurve) const { return pafCurve[i] + (pafCurve[j] - pafCurve[i]) * fFraction; }
};

// With 10 samples a strength of 0.5 gives B = 4.5, so samples 4 and 5 at fraction 0.5. Strength 1
// gives B = 9, whose right neighbour would lie past the end; both indices then become 9 and the
// fraction stays 0.
SSamplePosition SamplePosition(int nSamples, float fStrength)
{
    SSamplePosition s;
    const float B = float(nSamples - 1) * fStrength;
    s.i = static_cast<int>(B);
    s.j = s.i + 1;
    if (s.j >= nSamples)
        s.i = s.j = nSamples - 1;
    else if (s.i < 0)
        s.i = s.j = 0;
    else
        s.fFraction = B - float(s.i);
    return s;
}

void Set4(float* pRow, float x, float y, float z, float w)
{
    pRow[0] = x;
    pRow[1] = y;
    pRow[2] = z;
    pRow[3] = w;
}

// Reset values of the shader block of a mode: all 0 except the cells each family lists.
void WriteResetValues(SWindState& s)
{
    // A mode outside the branches below leaves the state as it is. For SDK and VFX the replaced
    // block also holds the running phases, so they start again from 0; the legacy phases live in
    // their own array and are kept.
    const int nMode = s.m_nMode;
    if (nMode >= 0 && nMode <= 5)
    {
        s.m_sLegacyShader = SLegacyWindShaderValues();
        auto& r = s.m_sLegacyShader.m_aafRows;
        r[0][0] = 1.0f;
        r[2][2] = 1.0f;
        r[2][3] = 1.0f;
        r[8][2] = 1.0f;
        r[11][2] = 1.0f;
        r[14][3] = 1.0f;
    }
    else if (nMode == c_nWindModeSdk)
    {
        s.m_sSdkShader = SSdkWindShaderValues();
        auto& r = s.m_sSdkShader.m_aafRows;
        r[0][0] = 1.0f;
        Set4(r[1], -0.5f, -0.5f, -0.5f, 0.0f);
        Set4(r[2], 0.5f, 0.5f, 0.5f, 0.0f);
    }
    else if (nMode == c_nWindModeVfx)
    {
        s.m_sVfxShader = SVfxWindShaderValues();
        auto& r = s.m_sVfxShader.m_aafRows;
        r[0][0] = 1.0f;
        r[1][0] = 1.0f;
        Set4(r[2], 1.0f, 1.0f, 1.0f, 1.0f);
    }
    else if (nMode == c_nWindModeLumberyard)
    {
        s.m_sLumberyardShader = SLumberyardWindShaderValues();
        s.m_sLumberyardShader.m_aafRows[0][0] = 1.0f;
    }
}

void WriteLegacyValues(SWindState& s, const SSamplePosition& S)
{
    SLegacyWindParams& p = s.m_sLegacy;
    // Each phase is a sum of frequency times step, so a frequency that changes with the strength
    // bends the motion without a jump. A frequency of 2 over a step of 0.1 adds 0.2.
    for (int n = 0; n < eOscCount; ++n)
        s.m_afLegacyPhases[n] += S(p.m_aafOscillation[n]) * s.m_fStep;
    const float* ph = s.m_afLegacyPhases;
    const float* d = s.m_afDirection;
    auto& r = s.m_sLegacyShader.m_aafRows;
    const float fReach = p.m_fMaxBranchLength * p.m_fAnchorDistanceScale;
    Set4(r[0], d[0], d[1], d[2], s.m_fEffectiveStrength);
    // The anchor lies fReach along the wind from the mean trunk start. The offset is added to z
    // before scaling, so it grows with the branch length too.
    Set4(r[1], d[0] * fReach + p.m_afFrondStyleBranchAnchor[0], d[1] * fReach + p.m_afFrondStyleBranchAnchor[1],
         (d[2] + p.m_fAnchorOffset) * fReach + p.m_afFrondStyleBranchAnchor[2], s.m_fTime);
    Set4(r[2], ph[eOscGlobal], S(p.m_afGlobalDistance), p.m_fGlobalHeight == 0.0f ? 1.0f : p.m_fGlobalHeight,
         p.m_fGlobalHeightExponent);
    r[3][0] = S(p.m_afGlobalDirectionAdherence);
    for (int b = 0; b < 2; ++b)
    {
        const SLegacyBranchWind& rBranch = p.m_asBranches[b];
        const bool bDirectional =
            p.m_abOptions[b == 0 ? eWindOptionBranch1Directional : eWindOptionBranch2Directional];
        // Branch 0 fills rows 4 and 5, branch 1 rows 6 and 7; the leaf groups below take 8 to 10
        // and 11 to 13.
        float* r1 = r[4 + 2 * b];
        float* r2 = r[5 + 2 * b];
        Set4(r1, ph[eOscBranch1 + b], S(rBranch.m_afDistance), rBranch.m_fTwitch, rBranch.m_fTwitchFreqScale);
        const float fAdherence = S(rBranch.m_afDirectionAdherence);
        r2[0] = S(rBranch.m_afWhip);
        r2[1] = bDirectional ? fAdherence * p.m_fMaxBranchLength : fAdherence;
        r2[2] = rBranch.m_fTurbulence;
    }
    for (int g = 0; g < 2; ++g)
    {
        const SLegacyLeafWind& rLeaf = p.m_asLeaves[g];
        // The two oscillations after each ripple belong to the same leaf group and are reached as
        // nRipple + 1 and + 2, so their order in the enumeration matters.
        const int nRipple = g == 0 ? eOscLeaf1Ripple : eOscLeaf2Ripple;
        float* r1 = r[8 + 3 * g];
        float* r2 = r[9 + 3 * g];
        float* r3 = r[10 + 3 * g];
        Set4(r1, ph[nRipple], S(rLeaf.m_afRippleDistance), rLeaf.m_fLeewardScalar, ph[nRipple + 1]);
        Set4(r2, S(rLeaf.m_afTumbleFlip), S(rLeaf.m_afTumbleTwist), S(rLeaf.m_afTumbleDirectionAdherence),
             S(rLeaf.m_afTwitchThrow));
        const float fTwitch = S(p.m_aafOscillation[nRipple + 2]);
        // A frequency near 0 would make the quotient explode, so it yields 0. Sharpness 5 at
        // frequency 2 gives 25.
        r3[0] = fTwitch < FLT_EPSILON ? 0.0f : rLeaf.m_fTwitchSharpness * 10.0f / fTwitch;
        r3[1] = ph[nRipple + 2];
    }
    Set4(r[14], ph[eOscFrondRipple], S(p.m_afFrondRippleDistance), p.m_fFrondRippleTile,
         p.m_fFrondRippleLightingScalar);
}

// A phase vector (xyz of a row) moves against the wind direction by the amount.
void AdvancePhase(float* pRow, const float* d, float fAmount)
{
    for (int i = 0; i < 3; ++i)
        pRow[i] -= d[i] * fAmount;
}

void WriteSdkValues(SWindState& s, const SSamplePosition& S)
{
    SSdkWindParams& p = s.m_sSdk;
    auto& r = s.m_sSdkShader.m_aafRows;
    const float* d = s.m_afDirection;
    const float fStep = s.m_fStep;
    // This order fixes the rows: shared motion in 3 and 4, the branches in 5 and 6 and in 7 and 8.
    const SSdkMotionWind* apMotion[3] = {&p.m_sShared, &p.m_asBranches[0], &p.m_asBranches[1]};
    // The xyz of these rows keep their sum between calls, so later code may set only their fourth
    // cell and never the whole row. A step of 0.02 at speed 5 moves the phase by 0.01.
    for (int m = 0; m < 3; ++m)
        AdvancePhase(r[3 + 2 * m], d, fStep * S(apMotion[m]->m_afSpeed) * 0.1f);
    AdvancePhase(r[9], d, fStep * S(p.m_sRipple.m_afSpeed) * 0.1f);

    Set4(r[0], d[0], d[1], d[2], s.m_fEffectiveStrength);
    Set4(r[1], p.m_afTreeBoundsMin[0], p.m_afTreeBoundsMin[1], p.m_afTreeBoundsMin[2], p.m_fHeightStart);
    Set4(r[2], p.m_afTreeBoundsMax[0], p.m_afTreeBoundsMax[1], p.m_afTreeBoundsMax[2], p.m_afStretchLimit[0]);
    for (int m = 0; m < 3; ++m)
    {
        const SSdkMotionWind& rMotion = *apMotion[m];
        r[3 + 2 * m][3] = rMotion.m_fIndependence;
        Set4(r[4 + 2 * m], S(rMotion.m_afBend), S(rMotion.m_afOscillation), S(rMotion.m_afTurbulence),
             S(rMotion.m_afFlexibility));
    }
    r[9][3] = p.m_sRipple.m_fIndependence;
    Set4(r[10], S(p.m_sRipple.m_afPlanar), S(p.m_sRipple.m_afDirectional), S(p.m_sRipple.m_afFlexibility),
         p.m_fShimmer);
    r[11][0] = p.m_afStretchLimit[1];
}

void WriteVfxValues(SWindState& s, const SSamplePosition& S)
{
    SVfxWindParams& p = s.m_sVfx;
    auto& r = s.m_sVfxShader.m_aafRows;
    const float* d = s.m_afDirection;
    const float fStep = s.m_fStep;
    // As in the SDK block, the phases live in the xyz of their rows, here without the 0.1 factor.
    // A phase row added to this function also belongs in the list in ResetWindRuntime.
    for (int g = 0; g < 5; ++g)
        AdvancePhase(r[3 + 2 * g], d, fStep * S(p.m_asBranches[g].m_afFrequency));
    AdvancePhase(r[13], d, fStep * S(p.m_sFrond.m_afTurbulenceFrequency));
    for (int l = 0; l < 2; ++l)
    {
        AdvancePhase(r[15 + 3 * l], d, fStep * S(p.m_asLeaves[l].m_afTurbulenceFrequency));
        AdvancePhase(r[16 + 3 * l], d, fStep * S(p.m_asLeaves[l].m_afFlutterFrequency));
    }

    // Without a positive height the factor 0.05 applies, the same as a height of 20.
    auto PerHeight = [&p](float f) { return p.m_fHeight > 0.0f ? f / p.m_fHeight : f * 0.05f; };
    Set4(r[0], d[0], d[1], d[2], s.m_fEffectiveStrength);
    r[1][0] = p.m_fHeight == 0.0f ? 1.0f : 1.0f / p.m_fHeight;
    Set4(r[2], p.m_afLevelScales[0], p.m_afLevelScales[1], p.m_afLevelScales[2], p.m_afLevelScales[3]);
    for (int g = 0; g < 5; ++g)
    {
        const SVfxBranchWind& rGroup = p.m_asBranches[g];
        // The shared group's first scalar is its start height, copied as it is.
        r[3 + 2 * g][3] = g == 0 ? rGroup.m_fIndependence : PerHeight(rGroup.m_fIndependence);
        // The bend is capped at 1 whatever its curve holds; the other curve values pass unchanged.
        Set4(r[4 + 2 * g], std::min(S(rGroup.m_afBend), 1.0f), S(rGroup.m_afTurbulence), S(rGroup.m_afFlexibility),
             rGroup.m_fChaos);
    }
    r[13][3] = PerHeight(p.m_sFrond.m_fTurbulenceIndependence);
    r[14][0] = S(p.m_sFrond.m_afBend);
    r[14][1] = S(p.m_sFrond.m_afTurbulence);
    r[14][2] = p.m_sFrond.m_fRipple;
    for (int l = 0; l < 2; ++l)
    {
        const SVfxLeafWind& rLeaf = p.m_asLeaves[l];
        r[15 + 3 * l][3] = PerHeight(rLeaf.m_fTurbulenceIndependence);
        // The flutter phase row has its fourth cell free, so the leaf bend travels there.
        r[16 + 3 * l][3] = S(rLeaf.m_afBend);
        r[17 + 3 * l][0] = S(rLeaf.m_afTurbulence);
        r[17 + 3 * l][1] = S(rLeaf.m_afFlutter);
    }
}

// Uses no curves and keeps no phases: the shader gets the time itself, along with a strength that
// is not clamped.
void WriteLumberyardValues(SWindState& s)
{
    const SLumberyardWindParams& p = s.m_sLumberyard;
    auto& r = s.m_sLumberyardShader.m_aafRows;
    const float* d = s.m_afDirection;
    Set4(r[0], d[0], d[1], d[2], s.m_fEffectiveStrength);
    Set4(r[1], s.m_fTime, p.m_fBend, p.m_fBranchAmplitude, p.m_fLeafAmplitude);
    r[2][0] = p.m_fDetailFrequency;
    r[2][1] = p.m_fGlobalHeight == 0.0f ? 1.0f : 1.0f / p.m_fGlobalHeight;
}
} // namespace

// An S-curve for x from 0 to 1 that does not quite touch its ends: 0 gives about 0.0025, 0.5 gives
// 0.5 and 1 gives about 0.9975.
float WindSigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f)));
}

float SWindState::DrawRandom()
{
    // A zero state would stay zero for ever (and start a gust at every chance): restart it.
    uint32_t x = m_uiRandomState != 0 ? m_uiRandomState : 0x9e3779b9u;
    // A xorshift step maps a non-zero state to a non-zero state. The result is therefore above 0,
    // and the largest states round to exactly 1 as a float.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_uiRandomState = x;
    return float(double(x) * (1.0 / 4294967296.0));
}

void ResetWindRuntime(SWindState& rState)
{
    // The value -1 marks a state with no previous time; the next advance then takes a step of 0
    // instead of a jump.
    rState.m_fTime = -1.0f;
    rState.m_fStep = 0.0f;
    auto& r = rState.m_sVfxShader.m_aafRows;
    for (int nRow : {3, 5, 7, 9, 11, 13, 15, 16, 18, 19})
        r[nRow][0] = r[nRow][1] = r[nRow][2] = 0.0f;
}

void SWindState::SetStrength(float fStrength)
{
    if (fStrength == m_fStrength)
        return;
    m_fStrengthChangeStart = m_fTime;
    m_fStrengthStartValue = m_fStrength;
    m_fTargetStrength = fStrength;
    const float fResponse = m_pActiveParams != nullptr ? m_pActiveParams->m_fStrengthResponse : 0.0f;
    // Larger changes take longer, between half and all of the response for strengths within 0 to
    // 1. From 0.2 to 0.6 with a response of 2 takes 2 * (0.5 + 0.2) = 1.4.
    m_fStrengthChangeEnd = m_fTime + fResponse * (0.5f + 0.5f * std::fabs(fStrength - m_fStrength));
}

void SWindState::SetStrengthImmediate(float fStrength)
{
    // Start and target become equal, so a change still under way evaluates to this same value from
    // now on. The gust is ended as well.
    m_fStrength = m_fTargetStrength = m_fStrengthStartValue = m_fEffectiveStrength = fStrength;
    m_fGustValue = m_fGustTarget = m_fGustRiseEnd = m_fGustEnd = 0.0f;
}

void SWindState::SetDirection(const float afDirection[3])
{
    if (afDirection[0] == m_afDirection[0] && afDirection[1] == m_afDirection[1] && afDirection[2] == m_afDirection[2])
        return;
    float c = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        m_afTargetDirection[i] = afDirection[i];
        c += m_afDirection[i] * afDirection[i];
    }
    m_fDirectionChangeStart = m_fTime;
    for (int i = 0; i < 3; ++i)
    {
        m_afStartDirection[i] = m_afDirection[i];
        m_afMiddleDirection[i] = (m_afStartDirection[i] + afDirection[i]) * 0.5f;
    }
    const float fResponse = m_pActiveParams != nullptr ? m_pActiveParams->m_fDirectionResponse : 0.0f;
    // The dot product c sets the duration, assuming unit vectors: no turn gives half the response,
    // a right angle three quarters and a reversal all of it.
    m_fDirectionChangeEnd = m_fTime + fResponse * (0.5f + 0.5f * (1.0f - (c + 1.0f) * 0.5f));
    Normalize(m_afMiddleDirection);
}

void SWindState::SetGusting(bool bGusting)
{
    m_bGustingEnabled = bGusting;
}

// Also drops a running gust and a pending request. The returned flag lets a caller restore the
// setting through SetGusting.
bool SWindState::DisableGusting()
{
    const bool bPrevious = m_bGustingEnabled;
    m_fGustValue = m_fGustTarget = m_fGustRiseEnd = m_fGustEnd = 0.0f;
    m_bGustingEnabled = false;
    m_bGustRequested = false;
    return bPrevious;
}

void SWindState::TriggerGust()
{
    // Taken up by the next UpdateGust, which runs only while gusting is enabled, and cleared
    // there.
    m_bGustRequested = true;
}

void SWindState::SetGustFrequency(float fFrequency)
{
    if (m_pActiveParams != nullptr)
        m_pActiveParams->m_fGustFrequency = fFrequency;
}

// The step becomes negative, so the phases run backwards; the time itself stops at 0.
void SWindState::StepBack(float fInterval)
{
    AdvanceWindState(*this, m_fTime - fInterval, true);
}

// Needs active parameters, which AdvanceWindState checks before the call.
void SWindState::UpdateGust(float t)
{
    const SWindCommonParams& c = *m_pActiveParams;
    bool bStart = m_bGustRequested;
    // By chance a gust starts only after the last one ended or while it holds its peak, never
    // during a rise or fall. A request starts one at any moment.
    if (!bStart && (t > m_fGustEnd || (t > m_fGustRiseEnd && t < m_fGustFallStart)))
    {
        // The chance per update does not depend on the step's length, nor on its sign: a state
        // stepped backwards gusts as often as one stepped forwards.
        const float r = DrawRandom();
        const float fStep = std::fabs(m_fStep);
        // A frequency of 1 gives a chance of 0.1 per update, 0.5 gives 0.025. With a step of 0
        // both sides are 0 and nothing starts.
        bStart = 0.1f * c.m_fGustFrequency * c.m_fGustFrequency * fStep > r * fStep;
    }
    if (bStart)
    {
        m_fGustStart = t;
        // Starting from the present value keeps the strength continuous when a gust replaces
        // another.
        m_fGustStartValue = m_fGustValue;
        m_fGustTarget = c.m_fGustStrengthMin + DrawRandom() * (c.m_fGustStrengthMax - c.m_fGustStrengthMin);
        // Leaves room up to full strength: at strength 0.8 a drawn target of 0.5 becomes 0.2.
        m_fGustTarget = std::min(m_fGustTarget, 1.0f - m_fStrength);
        const float D = c.m_fStrengthResponse * (0.5f + 0.5f * std::fabs(m_fGustTarget - m_fStrength));
        // A new target below the present value makes this phase a descent, which then uses the
        // fall scalar.
        const float fRiseScalar = m_fGustTarget > m_fGustStartValue ? c.m_fGustRiseScalar : c.m_fGustFallScalar;
        m_fGustRiseEnd = t + (D + DrawRandom() * D) * fRiseScalar;
        m_fGustFallStart =
            m_fGustRiseEnd + c.m_fGustDurationMin + DrawRandom() * (c.m_fGustDurationMax - c.m_fGustDurationMin);
        m_fGustEnd = m_fGustFallStart + (2.0f * D + DrawRandom() * D) * c.m_fGustFallScalar;
    }
    if (t < m_fGustRiseEnd)
    {
        const float x = (t - m_fGustStart) / (m_fGustRiseEnd - m_fGustStart);
        m_fGustValue = m_fGustStartValue + (m_fGustTarget - m_fGustStartValue) * WindSigmoid(x);
    }
    else if (t > m_fGustFallStart && m_fGustEnd > 0.0f && m_fGustEnd > m_fGustFallStart)
    {
        // While the peak holds, neither branch runs and the value stays. Past the end w grows
        // beyond 1 and the clamp below turns the negative result into 0.
        const float x = (t - m_fGustFallStart) / (m_fGustEnd - m_fGustFallStart);
        const float w = 0.5f * x + 0.5f * WindSigmoid(x);
        m_fGustValue = m_fGustTarget * (1.0f - w);
    }
    m_bGustRequested = false;
    m_fGustValue = Clamp01(m_fGustValue);
}

// Takes an absolute time, not a step. Without simulation the time still moves on, so the first
// simulated step afterwards covers one interval and not the whole pause.
void AdvanceWindState(SWindState& s, float t, bool bSimulate)
{
    t = t > 0.0f ? t : 0.0f;
    s.m_fStep = s.m_fTime == -1.0f ? 0.0f : t - s.m_fTime;
    s.m_fTime = t;
    if (!bSimulate)
    {
        WriteResetValues(s);
        return;
    }

    if (s.m_bGustingEnabled && s.m_nMode != c_nWindModeLumberyard && s.m_pActiveParams != nullptr)
        s.UpdateGust(t);
    else
        s.m_fGustValue = 0.0f;

    // Direction: the turn passes through the middle direction.
    {
        const float fSpan = s.m_fDirectionChangeEnd - s.m_fDirectionChangeStart;
        // A change without duration counts as finished, which also avoids dividing by 0.
        const float f = fSpan == 0.0f ? 1.0f : Clamp01((t - s.m_fDirectionChangeStart) / fSpan);
        const float h = 0.5f * f + 0.5f * WindSigmoid(f);
        float afDirection[3];
        // The first half of h goes from start to middle, the second from middle to target: 0.25
        // and 0.75 each lie half way along their leg.
        for (int i = 0; i < 3; ++i)
            afDirection[i] =
                h < 0.5f ? s.m_afStartDirection[i] + (s.m_afMiddleDirection[i] - s.m_afStartDirection[i]) * 2.0f * h
                         : s.m_afMiddleDirection[i] + (s.m_afTargetDirection[i] - s.m_afMiddleDirection[i]) * (2.0f * h - 1.0f);
        // Half way through an exact reversal the blend is the zero vector: the wind keeps blowing
        // the way it did instead of losing its direction.
        if (Normalize(afDirection))
            std::copy(afDirection, afDirection + 3, s.m_afDirection);
    }
    {
        const float fSpan = s.m_fStrengthChangeEnd - s.m_fStrengthChangeStart;
        const float f = fSpan == 0.0f ? 0.0f : Clamp01((t - s.m_fStrengthChangeStart) / fSpan);
        s.m_fStrength = s.m_fStrengthStartValue + (s.m_fTargetStrength - s.m_fStrengthStartValue) * WindSigmoid(f);
    }
    s.m_fEffectiveStrength =
        s.m_nMode == c_nWindModeLumberyard ? s.m_fStrength : Clamp01(s.m_fStrength + s.m_fGustValue);

    // Must match the length of the curves the mode's writer reads, since the position indexes them
    // directly.
    const int nSamples = s.m_nMode == c_nWindModeVfx   ? c_nVfxWindSamples
                         : s.m_nMode == c_nWindModeSdk ? c_nSdkWindSamples
                                                       : c_nLegacyWindSamples;
    const SSamplePosition S = SamplePosition(nSamples, s.m_fEffectiveStrength);
    if (s.m_nMode >= 0 && s.m_nMode <= 5)
        WriteLegacyValues(s, S);
    else if (s.m_nMode == c_nWindModeSdk)
        WriteSdkValues(s, S);
    else if (s.m_nMode == c_nWindModeVfx)
        WriteVfxValues(s, S);
    else if (s.m_nMode == c_nWindModeLumberyard)
        WriteLumberyardValues(s);
}

// Both ends are evaluated: from 0 over a duration of 4 with a step of 1 there are five advances,
// the first with a step of 0 because of the reset.
void SimulateWindSpan(SWindState& rState, float fStart, float fDuration, float fStep)
{
    ResetWindRuntime(rState);
    // A step that does not move forwards would never end the span: evaluate the start only.
    if (!(fStep > 0.0f))
    {
        AdvanceWindState(rState, fStart, true);
        return;
    }
    const float fEnd = fStart + fDuration;
    for (float t = fStart; t <= fEnd; t += fStep)
    {
        AdvanceWindState(rState, t, true);
        // At large times a small step is lost to float rounding, as with 16777216 + 1, and the
        // loop would never reach its end.
        if (t + fStep == t)
            break;
    }
}
