// The wind state and its simulation: the record's defaults and copy rule, the smoothing curve, the
// sample positions in the pre-sampled curves, the times strength and direction changes end, the
// evaluation times of a span, the seeded gusts, and the shader rows of every family with their reset
// values.

#include "model/tree/WindState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A state with its block of the mode active (from the defaults) and no gusts unless asked for.
std::unique_ptr<SWindState> MakeWindState(int nMode)
{
    auto pState = std::make_unique<SWindState>(nMode);
    switch (nMode)
    {
    case c_nWindModeSdk:
        pState->SetSdkParams(pState->GetSdkParams());
        break;
    case c_nWindModeVfx:
        pState->SetVfxParams(pState->GetVfxParams());
        break;
    case c_nWindModeLumberyard:
        pState->SetLumberyardParams(pState->GetLumberyardParams());
        break;
    default:
        pState->SetLegacyParams(pState->GetLegacyParams());
        break;
    }
    pState->DisableGusting();
    return pState;
}

// A curve whose sample k is k: S(curve) then tells the sample position as i + fraction.
template <int N> void FillRamp(float (&af)[N])
{
    for (int k = 0; k < N; ++k)
        af[k] = float(k);
}

const float* Row(const SWindState& rState, int nRow)
{
    int nRows = 0;
    const float* p = rState.GetShaderValues(nRows);
    EXPECT_NE(p, nullptr);
    EXPECT_LT(nRow, nRows);
    return p + 4 * nRow;
}
} // namespace

TEST(WindStateTest, SigmoidRunsFromAlmostZeroToAlmostOne)
{
    const float aafCases[][2] = {{0.0f, 0.00247262f}, {0.5f, 0.5f}, {1.0f, 0.99752738f}, {0.25f, 0.04742587f}};
    for (const auto& c : aafCases)
        EXPECT_NEAR(WindSigmoid(c[0]), c[1], 1e-6f) << c[0];
}

TEST(WindStateTest, FreshStateAndTheShaderBlockOfEachMode)
{
    SWindState s(c_nWindModeVfx);
    EXPECT_EQ(s.m_nMode, c_nWindModeVfx);
    EXPECT_EQ(s.m_fTime, -1.0f);
    EXPECT_EQ(s.GetActiveParams(), nullptr);
    EXPECT_EQ(s.m_afDirection[0], 1.0f);
    EXPECT_EQ(s.m_afDirection[1], 0.0f);
    EXPECT_EQ(s.m_fStrength, 0.0f);
    EXPECT_TRUE(s.m_bGustingEnabled);
    EXPECT_NE(s.m_uiRandomState, 0u);
    for (const float* p : {&s.m_sLegacyShader.m_aafRows[0][0], &s.m_sSdkShader.m_aafRows[0][0]})
        EXPECT_EQ(p[0], 0.0f);
    for (int r = 0; r < c_nVfxWindShaderRows; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.m_sVfxShader.m_aafRows[r][c], 0.0f);
    EXPECT_EQ(s.m_sLumberyard.m_fBranchAmplitude, -0.1f);
    EXPECT_EQ(s.m_sSdk.m_sShared.m_fIndependence, 1.0f);
    EXPECT_EQ(s.m_sLegacy.m_asLeaves[1].m_fTwitchSharpness, 20.0f);

    const struct
    {
        int m_nMode;
        const void* m_pBlock;
        int m_nRows;
    } c_aCases[] = {{-1, nullptr, 0},
                    {0, &s.m_sLegacyShader, c_nLegacyWindShaderRows},
                    {5, &s.m_sLegacyShader, c_nLegacyWindShaderRows},
                    {6, &s.m_sSdkShader, c_nSdkWindShaderRows},
                    {7, &s.m_sVfxShader, c_nVfxWindShaderRows},
                    {8, &s.m_sLumberyardShader, c_nLumberyardWindShaderRows},
                    {9, nullptr, 0},
                    {10, nullptr, 0}};
    for (const auto& c : c_aCases)
    {
        s.m_nMode = c.m_nMode;
        int nRows = -1;
        EXPECT_EQ(static_cast<const void*>(s.GetShaderValues(nRows)), c.m_pBlock) << c.m_nMode;
        EXPECT_EQ(nRows, c.m_nRows) << c.m_nMode;
    }
    EXPECT_STREQ(GetWindModeDefineSuffix(0), "LEGACY_CUSTOM");
    EXPECT_STREQ(GetWindModeDefineSuffix(9), "OFF");
    EXPECT_EQ(GetWindModeDefineSuffix(10), nullptr);
    EXPECT_STREQ(GetLegacyWindOptionName(eWindOptionVfx), "VFX");
    EXPECT_STREQ(GetLegacyWindOptionName(eWindOptionLeafOcclusion2), "LEAF_OCCLUSION_2");
}

TEST(WindStateTest, CopiesAreIndependentAndActivateTheBlockOfTheirMode)
{
    // The copy's active block follows the copied mode, whatever block the source had active.
    const struct
    {
        int m_nMode;
        int m_nFamily; // 0 legacy, 1 sdk, 2 vfx, 3 lumberyard
    } c_aCases[] = {{9, 0}, {-1, 0}, {0, 0}, {3, 0}, {6, 1}, {7, 2}, {8, 3}};
    for (const auto& c : c_aCases)
    {
        auto pSource = std::make_unique<SWindState>(c.m_nMode);
        pSource->SetSdkParams(pSource->GetSdkParams());
        auto pCopy = std::make_unique<SWindState>(1);
        *pCopy = *pSource;
        const SWindCommonParams* apHeads[4] = {&pCopy->m_sLegacy.m_sCommon, &pCopy->m_sSdk.m_sCommon,
                                               &pCopy->m_sVfx.m_sCommon, &pCopy->m_sLumberyard.m_sCommon};
        EXPECT_EQ(pCopy->GetActiveParams(), apHeads[c.m_nFamily]) << c.m_nMode;
        EXPECT_EQ(pCopy->m_nMode, c.m_nMode);
        // A copy made by construction follows the same rule.
        auto pConstructed = std::make_unique<SWindState>(*pSource);
        const SWindCommonParams* apOwn[4] = {&pConstructed->m_sLegacy.m_sCommon, &pConstructed->m_sSdk.m_sCommon,
                                             &pConstructed->m_sVfx.m_sCommon, &pConstructed->m_sLumberyard.m_sCommon};
        EXPECT_EQ(pConstructed->GetActiveParams(), apOwn[c.m_nFamily]) << c.m_nMode;
    }

    // Everything is copied, and the copy keeps its values when the source changes.
    auto pSource = MakeWindState(c_nWindModeVfx);
    pSource->m_sVfx.m_asBranches[2].m_afBend[40] = 0.75f;
    pSource->m_fGustValue = 0.3f;
    pSource->m_afLegacyPhases[4] = 2.0f;
    pSource->m_uiRandomState = 1234u;
    auto pCopy = std::make_unique<SWindState>(c_nWindModeOff);
    *pCopy = *pSource;
    pSource->m_sVfx.m_asBranches[2].m_afBend[40] = 0.0f;
    pSource->m_fGustValue = 0.0f;
    EXPECT_EQ(pCopy->m_sVfx.m_asBranches[2].m_afBend[40], 0.75f);
    EXPECT_EQ(pCopy->m_fGustValue, 0.3f);
    EXPECT_EQ(pCopy->m_afLegacyPhases[4], 2.0f);
    EXPECT_EQ(pCopy->m_uiRandomState, 1234u);
    EXPECT_EQ(pCopy->GetActiveParams(), &pCopy->m_sVfx.m_sCommon);
    // Assigning a state to itself changes nothing.
    pCopy->SetSdkParams(pCopy->GetSdkParams());
    SWindState& rSame = *pCopy;
    *pCopy = rSame;
    EXPECT_EQ(pCopy->GetActiveParams(), &pCopy->m_sSdk.m_sCommon);

    // InitWindState brings back the defaults and leaves no block active.
    InitWindState(*pCopy, 2);
    EXPECT_EQ(pCopy->m_nMode, 2);
    EXPECT_EQ(pCopy->GetActiveParams(), nullptr);
    EXPECT_EQ(pCopy->m_fGustValue, 0.0f);
    EXPECT_EQ(pCopy->m_sVfx.m_asBranches[2].m_afBend[40], 0.0f);
}

TEST(WindStateTest, SettingABlockKeepsTheModeAndItsShaderValues)
{
    auto pState = MakeWindState(c_nWindModeVfx);
    SSdkWindParams sParams;
    sParams.m_sCommon.m_fStrengthResponse = 9.0f;
    pState->SetSdkParams(sParams);
    EXPECT_EQ(pState->m_nMode, c_nWindModeVfx);
    EXPECT_EQ(pState->GetActiveParams()->m_fStrengthResponse, 9.0f);
    int nRows = 0;
    EXPECT_EQ(pState->GetShaderValues(nRows), &pState->m_sVfxShader.m_aafRows[0][0]);
    // Response times now come from the runtime-SDK head.
    AdvanceWindState(*pState, 1.0f, true);
    pState->SetStrength(1.0f);
    EXPECT_FLOAT_EQ(pState->m_fStrengthChangeEnd, 1.0f + 9.0f);
    // The gust frequency setter writes the active head; without one it does nothing.
    pState->SetGustFrequency(0.7f);
    EXPECT_EQ(pState->m_sSdk.m_sCommon.m_fGustFrequency, 0.7f);
    SWindState sEmpty(3);
    sEmpty.SetGustFrequency(0.7f);
    EXPECT_EQ(sEmpty.m_sLegacy.m_sCommon.m_fGustFrequency, 0.0f);
}

TEST(WindStateTest, SamplePositionsInTheCurves)
{
    // Effective strength -> S of a ramp (sample k = k): i + fraction, clamped at the last sample.
    const struct
    {
        int m_nMode;
        float m_fStrength;
        float m_fExpected;
    } c_aCases[] = {{c_nWindModeVfx, 1.0f, 99.0f},  {c_nWindModeVfx, 0.0f, 0.0f}, {c_nWindModeVfx, 0.5f, 49.5f},
                    {c_nWindModeSdk, 0.5f, 9.5f},   {c_nWindModeSdk, 1.0f, 19.0f}, {2, 0.5f, 4.5f},
                    {2, 0.25f, 2.25f},              {2, 1.0f, 9.0f}};
    for (const auto& c : c_aCases)
    {
        auto pState = MakeWindState(c.m_nMode);
        FillRamp(pState->m_sVfx.m_asBranches[0].m_afTurbulence);
        FillRamp(pState->m_sSdk.m_sShared.m_afBend);
        FillRamp(pState->m_sLegacy.m_afGlobalDirectionAdherence);
        pState->SetStrengthImmediate(c.m_fStrength);
        AdvanceWindState(*pState, 1.0f, true);
        EXPECT_EQ(pState->m_fEffectiveStrength, c.m_fStrength);
        const float fSampled = c.m_nMode == c_nWindModeVfx   ? Row(*pState, 4)[1]
                               : c.m_nMode == c_nWindModeSdk ? Row(*pState, 4)[0]
                                                             : Row(*pState, 3)[0];
        EXPECT_NEAR(fSampled, c.m_fExpected, 1e-4f) << c.m_nMode << " " << c.m_fStrength;
    }
}

TEST(WindStateTest, StrengthAndDirectionChangesEndAfterTheirResponseTimes)
{
    auto pState = MakeWindState(2);
    SWindCommonParams& rHead = pState->m_sLegacy.m_sCommon;
    rHead.m_fStrengthResponse = 4.0f;
    rHead.m_fDirectionResponse = 2.0f;
    AdvanceWindState(*pState, 10.0f, true);

    // A strength change takes StrengthResponse x (0.5 + 0.5 |change|).
    pState->SetStrength(0.5f);
    EXPECT_EQ(pState->m_fStrengthChangeStart, 10.0f);
    EXPECT_FLOAT_EQ(pState->m_fStrengthChangeEnd, 10.0f + 4.0f * 0.75f);
    EXPECT_EQ(pState->m_fTargetStrength, 0.5f);
    AdvanceWindState(*pState, 11.5f, true);
    EXPECT_NEAR(pState->m_fStrength, 0.25f, 1e-5f);
    // The same target again leaves the running change alone (it compares with the smoothed strength).
    pState->SetStrength(0.5f);
    EXPECT_EQ(pState->m_fStrengthChangeStart, 11.5f);
    AdvanceWindState(*pState, 20.0f, true);
    EXPECT_NEAR(pState->m_fStrength, 0.5f, 0.002f);
    const float fSettled = pState->m_fStrength;
    pState->SetStrength(fSettled);
    EXPECT_EQ(pState->m_fStrengthChangeStart, 11.5f);

    // A direction change: a tiny turn takes half the response time, a reversal all of it.
    const float afTurn[3] = {std::cos(0.001f), std::sin(0.001f), 0.0f};
    pState->SetDirection(afTurn);
    EXPECT_NEAR(pState->m_fDirectionChangeEnd, 20.0f + 1.0f, 1e-4f);
    AdvanceWindState(*pState, 22.0f, true);
    EXPECT_NEAR(pState->m_afDirection[1], std::sin(0.001f), 1e-5f);
    const float afCurrent[3] = {pState->m_afDirection[0], pState->m_afDirection[1], pState->m_afDirection[2]};
    pState->SetDirection(afCurrent);
    EXPECT_EQ(pState->m_fDirectionChangeStart, 20.0f);

    const float afStart[3] = {1.0f, 0.0f, 0.0f}, afBack[3] = {-1.0f, 0.0f, 0.0f};
    auto pTurn = MakeWindState(2);
    pTurn->m_sLegacy.m_sCommon.m_fDirectionResponse = 2.0f;
    AdvanceWindState(*pTurn, 0.0f, true);
    pTurn->SetDirection(afBack);
    EXPECT_FLOAT_EQ(pTurn->m_fDirectionChangeEnd, 2.0f);
    for (float f : pTurn->m_afMiddleDirection)
        EXPECT_EQ(f, 0.0f);
    // Through the first half of the reversal the wind keeps its direction, also half way, where the
    // blend is the zero vector; then it blows the other way.
    for (float t : {0.5f, 1.0f})
    {
        AdvanceWindState(*pTurn, t, true);
        EXPECT_EQ(pTurn->m_afDirection[0], afStart[0]) << t;
        EXPECT_EQ(pTurn->m_afDirection[1], 0.0f) << t;
    }
    AdvanceWindState(*pTurn, 1.5f, true);
    EXPECT_EQ(pTurn->m_afDirection[0], -1.0f);
    // A quarter turn passes through the middle direction.
    auto pQuarter = MakeWindState(2);
    pQuarter->m_sLegacy.m_sCommon.m_fDirectionResponse = 2.0f;
    AdvanceWindState(*pQuarter, 0.0f, true);
    const float afSide[3] = {0.0f, 1.0f, 0.0f};
    pQuarter->SetDirection(afSide);
    AdvanceWindState(*pQuarter, pQuarter->m_fDirectionChangeEnd * 0.5f, true);
    EXPECT_NEAR(pQuarter->m_afDirection[0], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(pQuarter->m_afDirection[1], std::sqrt(0.5f), 1e-5f);

    // SetStrengthImmediate sets every strength value at once and clears the gust.
    pState->m_fGustValue = 0.4f;
    pState->m_fGustEnd = 99.0f;
    pState->SetStrengthImmediate(0.8f);
    EXPECT_EQ(pState->m_fStrength, 0.8f);
    EXPECT_EQ(pState->m_fTargetStrength, 0.8f);
    EXPECT_EQ(pState->m_fStrengthStartValue, 0.8f);
    EXPECT_EQ(pState->m_fEffectiveStrength, 0.8f);
    EXPECT_EQ(pState->m_fGustValue, 0.0f);
    EXPECT_EQ(pState->m_fGustEnd, 0.0f);
}

TEST(WindStateTest, SpansEvaluateAtEveryStepUpToTheirEnd)
{
    // A constant global oscillation of 2: the global phase grows by 2 x the time covered.
    const struct
    {
        float m_fStart, m_fDuration, m_fStep;
        float m_fLastTime, m_fLastStep;
    } c_aCases[] = {{0.0f, 1.0f, 0.25f, 1.0f, 0.25f}, {0.0f, 1.0f, 0.3f, 0.9f, 0.3f}, {2.0f, 0.5f, 0.5f, 2.5f, 0.5f}};
    for (const auto& c : c_aCases)
    {
        auto pState = MakeWindState(3);
        for (float& f : pState->m_sLegacy.m_aafOscillation[eOscGlobal])
            f = 2.0f;
        AdvanceWindState(*pState, 50.0f, true);
        const float fPhaseBefore = pState->m_afLegacyPhases[eOscGlobal];
        SimulateWindSpan(*pState, c.m_fStart, c.m_fDuration, c.m_fStep);
        EXPECT_NEAR(pState->m_fTime, c.m_fLastTime, 1e-6f);
        EXPECT_NEAR(pState->m_fStep, c.m_fLastStep, 1e-6f);
        // The span starts anew (first step 0): only its own steps move the phase.
        EXPECT_NEAR(pState->m_afLegacyPhases[eOscGlobal] - fPhaseBefore, 2.0f * (c.m_fLastTime - c.m_fStart), 1e-5f);
    }
    // A step that would never reach the end evaluates the start once.
    auto pState = MakeWindState(3);
    SimulateWindSpan(*pState, 3.0f, 1.0f, 0.0f);
    EXPECT_EQ(pState->m_fTime, 3.0f);
    SimulateWindSpan(*pState, 4.0f, 1.0f, -1.0f);
    EXPECT_EQ(pState->m_fTime, 4.0f);
    // Negative and NaN times count as 0; the first evaluation has step 0.
    ResetWindRuntime(*pState);
    AdvanceWindState(*pState, -5.0f, true);
    EXPECT_EQ(pState->m_fTime, 0.0f);
    EXPECT_EQ(pState->m_fStep, 0.0f);
    AdvanceWindState(*pState, std::nanf(""), true);
    EXPECT_EQ(pState->m_fTime, 0.0f);
    // Stepping back evaluates the earlier time.
    AdvanceWindState(*pState, 2.0f, true);
    pState->StepBack(0.5f);
    EXPECT_EQ(pState->m_fTime, 1.5f);
    EXPECT_EQ(pState->m_fStep, -0.5f);
}

namespace
{
// Gust values of a gusting state over a run of forward steps.
std::vector<float> GustRun(uint32_t uiSeed, int nSteps)
{
    auto pState = MakeWindState(2);
    SWindCommonParams& rHead = pState->m_sLegacy.m_sCommon;
    rHead.m_fGustFrequency = 2.0f;
    rHead.m_fStrengthResponse = 0.5f;
    rHead.m_fGustDurationMin = 0.1f;
    rHead.m_fGustDurationMax = 0.3f;
    pState->SetGusting(true);
    pState->m_uiRandomState = uiSeed;
    std::vector<float> vValues;
    for (int i = 0; i < nSteps; ++i)
    {
        AdvanceWindState(*pState, 0.1f * float(i), true);
        vValues.push_back(pState->m_fGustValue);
    }
    return vValues;
}

// How many gusts start over a run of steps of the given length (negative: backwards).
int CountGustStarts(float fFrequency, float fStep, int nSteps, uint32_t uiSeed)
{
    auto pState = MakeWindState(2);
    SWindCommonParams& rHead = pState->m_sLegacy.m_sCommon;
    rHead.m_fGustFrequency = fFrequency;
    rHead.m_fStrengthResponse = 0.0f;
    rHead.m_fGustDurationMin = rHead.m_fGustDurationMax = 0.0f;
    pState->SetGusting(true);
    pState->m_uiRandomState = uiSeed;
    float t = fStep > 0.0f ? 0.0f : 10000.0f;
    AdvanceWindState(*pState, t, true);
    int nStarts = 0;
    for (int i = 0; i < nSteps; ++i)
    {
        t += fStep;
        const float fStartBefore = pState->m_fGustStart;
        AdvanceWindState(*pState, t, true);
        if (pState->m_fGustStart != fStartBefore)
            ++nStarts;
    }
    return nStarts;
}
} // namespace

TEST(WindStateTest, SeededGustsRepeatAndKeepTheirChance)
{
    // The same seed gives the same gusts on every run; another seed other gusts.
    const std::vector<float> vFirst = GustRun(42u, 400);
    EXPECT_EQ(vFirst, GustRun(42u, 400));
    EXPECT_NE(vFirst, GustRun(43u, 400));
    EXPECT_GT(*std::max_element(vFirst.begin(), vFirst.end()), 0.0f);
    for (float f : vFirst)
    {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    // A zero seed does not stick at zero: it gusts as a seeded state does.
    const std::vector<float> vZero = GustRun(0u, 400);
    EXPECT_GT(*std::max_element(vZero.begin(), vZero.end()), 0.0f);
    SWindState sDraws(2);
    sDraws.m_uiRandomState = 0u;
    const float r1 = sDraws.DrawRandom(), r2 = sDraws.DrawRandom();
    EXPECT_NE(sDraws.m_uiRandomState, 0u);
    EXPECT_NE(r1, r2);
    EXPECT_GE(r1, 0.0f);
    EXPECT_LT(r1, 1.0f);

    // The chance is 0.1 x frequency^2 per update whatever the step, forwards or backwards.
    EXPECT_EQ(CountGustStarts(0.0f, 0.1f, 500, 7u), 0);
    EXPECT_EQ(CountGustStarts(std::sqrt(10.0f) + 0.01f, 0.1f, 50, 7u), 50);
    for (float fStep : {0.1f, 2.0f})
    {
        const int nStarts = CountGustStarts(1.0f, fStep, 2000, 99u);
        EXPECT_GT(nStarts, 120) << fStep;
        EXPECT_LT(nStarts, 290) << fStep;
    }
    // A step backwards has the same chance: a rare gust stays rare, a certain one starts.
    for (uint32_t uiSeed : {0x12345678u, 0x9abcdef0u, 0xdeadbeefu})
    {
        EXPECT_EQ(CountGustStarts(0.1f, -0.1f, 1, uiSeed), 0) << uiSeed;
        EXPECT_EQ(CountGustStarts(0.1f, 0.1f, 1, uiSeed), 0) << uiSeed;
        EXPECT_EQ(CountGustStarts(3.2f, -0.1f, 1, uiSeed), 1) << uiSeed;
    }
}

TEST(WindStateTest, GustStartsRisesAndFalls)
{
    auto pState = MakeWindState(2);
    SWindCommonParams& rHead = pState->m_sLegacy.m_sCommon;
    rHead.m_fGustFrequency = 0.0f;
    rHead.m_fGustStrengthMin = rHead.m_fGustStrengthMax = 1.0f;
    rHead.m_fStrengthResponse = 2.0f;
    pState->SetGusting(true);
    pState->SetStrengthImmediate(0.5f);
    // The first evaluation never gusts, not even when asked to with a huge frequency.
    rHead.m_fGustFrequency = 100.0f;
    AdvanceWindState(*pState, 1.0f, true);
    EXPECT_EQ(pState->m_fGustTarget, 0.0f);
    rHead.m_fGustFrequency = 0.0f;
    AdvanceWindState(*pState, 2.0f, true);
    EXPECT_EQ(pState->m_fGustTarget, 0.0f);

    // A requested gust starts at the next update; its peak keeps the strength at most 1.
    pState->TriggerGust();
    AdvanceWindState(*pState, 3.0f, true);
    EXPECT_FALSE(pState->m_bGustRequested);
    EXPECT_EQ(pState->m_fGustStart, 3.0f);
    EXPECT_FLOAT_EQ(pState->m_fGustTarget, 0.5f);
    const float D = 2.0f * (0.5f + 0.5f * 0.0f);
    EXPECT_GE(pState->m_fGustRiseEnd, 3.0f + D);
    EXPECT_LE(pState->m_fGustRiseEnd, 3.0f + 2.0f * D);
    EXPECT_GT(pState->m_fGustFallStart, pState->m_fGustRiseEnd);
    EXPECT_GT(pState->m_fGustEnd, pState->m_fGustFallStart);
    const float fRiseEnd = pState->m_fGustRiseEnd, fFallStart = pState->m_fGustFallStart, fEnd = pState->m_fGustEnd;
    AdvanceWindState(*pState, 0.5f * (3.0f + fRiseEnd), true);
    EXPECT_NEAR(pState->m_fGustValue, 0.25f, 1e-4f);
    AdvanceWindState(*pState, fRiseEnd - 1e-4f, true);
    EXPECT_NEAR(pState->m_fGustValue, 0.5f * WindSigmoid(1.0f), 1e-3f);
    // Holding: the value stays.
    const float fHeld = pState->m_fGustValue;
    AdvanceWindState(*pState, 0.5f * (fRiseEnd + fFallStart), true);
    EXPECT_EQ(pState->m_fGustValue, fHeld);
    EXPECT_LE(pState->m_fEffectiveStrength, 1.0f);
    AdvanceWindState(*pState, fEnd + 1.0f, true);
    EXPECT_EQ(pState->m_fGustValue, 0.0f);

    // Switching gusts off clears the gust and reports the previous flag.
    pState->TriggerGust();
    AdvanceWindState(*pState, fEnd + 2.0f, true);
    EXPECT_TRUE(pState->DisableGusting());
    EXPECT_FALSE(pState->DisableGusting());
    EXPECT_EQ(pState->m_fGustValue, 0.0f);
    EXPECT_EQ(pState->m_fGustEnd, 0.0f);
    pState->SetGusting(true);
    pState->TriggerGust();
    AdvanceWindState(*pState, fEnd + 3.0f, true);
    EXPECT_EQ(pState->m_fGustStartValue, 0.0f);

    // Lumberyard: no gusts, and the strength is not clamped.
    auto pLumberyard = MakeWindState(c_nWindModeLumberyard);
    pLumberyard->SetGusting(true);
    pLumberyard->TriggerGust();
    pLumberyard->SetStrengthImmediate(1.5f);
    AdvanceWindState(*pLumberyard, 1.0f, true);
    EXPECT_EQ(pLumberyard->m_fGustValue, 0.0f);
    EXPECT_EQ(pLumberyard->m_fEffectiveStrength, 1.5f);
}

TEST(WindStateTest, ResetValuesOfEveryFamily)
{
    // (mode, row, column, value) of every cell that is not 0 after a non-simulating evaluation.
    const struct
    {
        int m_nMode;
        std::vector<std::vector<float>> m_vCells;
    } c_aCases[] = {
        {4, {{0, 0, 1}, {2, 2, 1}, {2, 3, 1}, {8, 2, 1}, {11, 2, 1}, {14, 3, 1}}},
        {c_nWindModeSdk, {{0, 0, 1}, {1, 0, -0.5f}, {1, 1, -0.5f}, {1, 2, -0.5f}, {2, 0, 0.5f}, {2, 1, 0.5f}, {2, 2, 0.5f}}},
        {c_nWindModeVfx, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}, {2, 3, 1}}},
        {c_nWindModeLumberyard, {{0, 0, 1}}},
    };
    for (const auto& c : c_aCases)
    {
        auto pState = MakeWindState(c.m_nMode);
        pState->SetStrengthImmediate(0.7f);
        AdvanceWindState(*pState, 1.0f, true);
        AdvanceWindState(*pState, 2.0f, false);
        int nRows = 0;
        const float* p = pState->GetShaderValues(nRows);
        ASSERT_NE(p, nullptr);
        std::vector<float> vExpected(size_t(4 * nRows), 0.0f);
        for (const auto& rCell : c.m_vCells)
            vExpected[size_t(4 * rCell[0] + rCell[1])] = rCell[2];
        for (int i = 0; i < 4 * nRows; ++i)
            EXPECT_EQ(p[i], vExpected[size_t(i)]) << "mode " << c.m_nMode << " float " << i;
    }
    // No wind writes nothing.
    auto pOff = MakeWindState(c_nWindModeOff);
    AdvanceWindState(*pOff, 1.0f, false);
    EXPECT_EQ(pOff->m_sLegacyShader.m_aafRows[0][0], 0.0f);
}

TEST(WindStateTest, LegacyShaderRows)
{
    auto pState = MakeWindState(1);
    SLegacyWindParams& p = pState->m_sLegacy;
    for (int n = 0; n < eOscCount; ++n)
        for (float& f : p.m_aafOscillation[n])
            f = float(n + 1);
    p.m_aafOscillation[eOscLeaf2Twitch][0] = 0.0f;
    p.m_afFrondStyleBranchAnchor[0] = 1.0f;
    p.m_afFrondStyleBranchAnchor[2] = 2.0f;
    p.m_fMaxBranchLength = 4.0f;
    p.m_fAnchorDistanceScale = 0.5f;
    p.m_fAnchorOffset = 1.0f;
    p.m_fGlobalHeight = 0.0f;
    p.m_fGlobalHeightExponent = 1.5f;
    for (float& f : p.m_asBranches[0].m_afDirectionAdherence)
        f = 0.25f;
    for (float& f : p.m_asBranches[1].m_afDirectionAdherence)
        f = 0.25f;
    p.m_abOptions[eWindOptionBranch1Directional] = true;
    p.m_asLeaves[0].m_fTwitchSharpness = 3.0f;
    p.m_asLeaves[1].m_fLeewardScalar = 0.5f;
    p.m_fFrondRippleTile = 7.0f;
    pState->SetStrengthImmediate(0.0f);
    AdvanceWindState(*pState, 0.0f, true);
    AdvanceWindState(*pState, 0.5f, true);

    const float* r0 = Row(*pState, 0);
    EXPECT_EQ(r0[0], 1.0f);
    EXPECT_EQ(r0[3], 0.0f);
    // Anchor: direction x longest branch x distance scale + the anchor; z lifted by the offset.
    const float* r1 = Row(*pState, 1);
    EXPECT_FLOAT_EQ(r1[0], 1.0f * 4.0f * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(r1[1], 0.0f);
    EXPECT_FLOAT_EQ(r1[2], (0.0f + 1.0f) * 2.0f + 2.0f);
    EXPECT_FLOAT_EQ(r1[3], 0.5f);
    // Phases grow by the oscillation x the step; a global height of 0 is sent as 1.
    EXPECT_FLOAT_EQ(Row(*pState, 2)[0], 1.0f * 0.5f);
    EXPECT_FLOAT_EQ(Row(*pState, 2)[2], 1.0f);
    EXPECT_FLOAT_EQ(Row(*pState, 2)[3], 1.5f);
    EXPECT_FLOAT_EQ(Row(*pState, 4)[0], 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(Row(*pState, 4)[2], 0.75f);
    EXPECT_FLOAT_EQ(Row(*pState, 6)[0], 3.0f * 0.5f);
    // The directional level multiplies its adherence by the longest branch; the other does not.
    EXPECT_FLOAT_EQ(Row(*pState, 5)[1], 0.25f * 4.0f);
    EXPECT_FLOAT_EQ(Row(*pState, 7)[1], 0.25f);
    EXPECT_FLOAT_EQ(Row(*pState, 5)[2], 0.3f);
    // Leaf groups: ripple and tumble phases, twitch sharpness x 10 / twitch oscillation, 0 without one.
    EXPECT_FLOAT_EQ(Row(*pState, 8)[0], 4.0f * 0.5f);
    EXPECT_FLOAT_EQ(Row(*pState, 8)[3], 5.0f * 0.5f);
    EXPECT_FLOAT_EQ(Row(*pState, 10)[0], 3.0f * 10.0f / 6.0f);
    EXPECT_FLOAT_EQ(Row(*pState, 10)[1], 6.0f * 0.5f);
    EXPECT_FLOAT_EQ(Row(*pState, 11)[2], 0.5f);
    EXPECT_EQ(Row(*pState, 13)[0], 0.0f);
    EXPECT_FLOAT_EQ(Row(*pState, 14)[0], 10.0f * 0.5f);
    EXPECT_FLOAT_EQ(Row(*pState, 14)[2], 7.0f);
    EXPECT_FLOAT_EQ(Row(*pState, 14)[3], 1.0f);

    // The legacy phases survive a runtime reset.
    ResetWindRuntime(*pState);
    EXPECT_FLOAT_EQ(pState->m_afLegacyPhases[eOscGlobal], 0.5f);
}

TEST(WindStateTest, SdkVfxAndLumberyardShaderRows)
{
    auto pSdk = MakeWindState(c_nWindModeSdk);
    SSdkWindParams& s = pSdk->m_sSdk;
    const float afMin[3] = {-1, -2, 0}, afMax[3] = {1, 2, 8};
    std::copy(afMin, afMin + 3, s.m_afTreeBoundsMin);
    std::copy(afMax, afMax + 3, s.m_afTreeBoundsMax);
    s.m_afStretchLimit[0] = 0.8f;
    s.m_afStretchLimit[1] = 0.5f;
    s.m_fHeightStart = 0.1f;
    s.m_fShimmer = 0.4f;
    s.m_asBranches[1].m_fIndependence = 0.25f;
    for (float& f : s.m_asBranches[0].m_afSpeed)
        f = 2.0f;
    for (float& f : s.m_sRipple.m_afSpeed)
        f = 30.0f;
    AdvanceWindState(*pSdk, 0.0f, true);
    const float afDirection[3] = {0.0f, 1.0f, 0.0f};
    pSdk->SetDirection(afDirection);
    AdvanceWindState(*pSdk, 10.0f, true);
    const float fShared = Row(*pSdk, 5)[1], fRipple = Row(*pSdk, 9)[1];
    AdvanceWindState(*pSdk, 10.5f, true);
    AdvanceWindState(*pSdk, 11.0f, true);
    EXPECT_NEAR(Row(*pSdk, 0)[1], 1.0f, 1e-5f);
    EXPECT_EQ(Row(*pSdk, 1)[1], -2.0f);
    EXPECT_EQ(Row(*pSdk, 1)[3], 0.1f);
    EXPECT_EQ(Row(*pSdk, 2)[2], 8.0f);
    EXPECT_EQ(Row(*pSdk, 2)[3], 0.8f);
    EXPECT_EQ(Row(*pSdk, 11)[0], 0.5f);
    EXPECT_EQ(Row(*pSdk, 7)[3], 0.25f);
    EXPECT_EQ(Row(*pSdk, 10)[3], 0.4f);
    // Phases move against the direction by step x S(speed) x 0.1.
    EXPECT_NEAR(Row(*pSdk, 5)[1] - fShared, -(0.5f + 0.5f) * 2.0f * 0.1f, 1e-5f);
    EXPECT_NEAR(Row(*pSdk, 9)[1] - fRipple, -1.0f * 30.0f * 0.1f, 1e-4f);
    EXPECT_EQ(Row(*pSdk, 3)[1], 0.0f);

    auto pVfx = MakeWindState(c_nWindModeVfx);
    SVfxWindParams& v = pVfx->m_sVfx;
    v.m_fHeight = 20.0f;
    v.m_afLevelScales[2] = 3.0f;
    v.m_asBranches[0].m_fIndependence = 0.3f;
    v.m_asBranches[2].m_fIndependence = 4.0f;
    v.m_asBranches[2].m_fChaos = 0.5f;
    for (float& f : v.m_asBranches[1].m_afBend)
        f = 2.5f;
    for (float& f : v.m_asBranches[1].m_afFrequency)
        f = 1.5f;
    for (float& f : v.m_asLeaves[1].m_afFlutterFrequency)
        f = 4.0f;
    for (float& f : v.m_asLeaves[0].m_afBend)
        f = 0.6f;
    v.m_sFrond.m_fRipple = 0.7f;
    AdvanceWindState(*pVfx, 0.0f, true);
    AdvanceWindState(*pVfx, 2.0f, true);
    EXPECT_FLOAT_EQ(Row(*pVfx, 1)[0], 1.0f / 20.0f);
    EXPECT_EQ(Row(*pVfx, 2)[2], 3.0f);
    EXPECT_FLOAT_EQ(Row(*pVfx, 3)[3], 0.3f);
    EXPECT_FLOAT_EQ(Row(*pVfx, 7)[3], 4.0f / 20.0f);
    EXPECT_EQ(Row(*pVfx, 8)[3], 0.5f);
    // Bend is capped at 1; phases move by step x S(frequency) without a 0.1 factor.
    EXPECT_EQ(Row(*pVfx, 6)[0], 1.0f);
    EXPECT_FLOAT_EQ(Row(*pVfx, 5)[0], -2.0f * 1.5f);
    EXPECT_FLOAT_EQ(Row(*pVfx, 19)[0], -2.0f * 4.0f);
    EXPECT_FLOAT_EQ(Row(*pVfx, 16)[3], 0.6f);
    EXPECT_FLOAT_EQ(Row(*pVfx, 15)[3], 1.0f / 20.0f);
    EXPECT_EQ(Row(*pVfx, 14)[2], 0.7f);
    // Without a height the independence values are scaled by 0.05 and the inverse height is 1.
    v.m_fHeight = 0.0f;
    AdvanceWindState(*pVfx, 3.0f, true);
    EXPECT_FLOAT_EQ(Row(*pVfx, 7)[3], 4.0f * 0.05f);
    EXPECT_EQ(Row(*pVfx, 1)[0], 1.0f);
    // A runtime reset clears the visual-effects phases.
    ResetWindRuntime(*pVfx);
    EXPECT_EQ(Row(*pVfx, 5)[0], 0.0f);
    EXPECT_EQ(Row(*pVfx, 19)[0], 0.0f);
    EXPECT_EQ(pVfx->m_fTime, -1.0f);

    auto pLumberyard = MakeWindState(c_nWindModeLumberyard);
    pLumberyard->m_sLumberyard.m_fGlobalHeight = 25.0f;
    pLumberyard->SetStrengthImmediate(0.6f);
    AdvanceWindState(*pLumberyard, 4.0f, true);
    const float afExpected[3][4] = {{1, 0, 0, 0.6f}, {4.0f, 5.0f, -0.1f, 0.1f}, {5.0f, 1.0f / 25.0f, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(Row(*pLumberyard, r)[c], afExpected[r][c]) << r << " " << c;

    // SetMode re-evaluates at the stored time with the new family's rows.
    pLumberyard->SetMode(c_nWindModeSdk);
    EXPECT_EQ(pLumberyard->m_fTime, 4.0f);
    EXPECT_FLOAT_EQ(Row(*pLumberyard, 0)[3], 0.6f);
}
