// Wind-animation frames of an export run: the warm-up and start time, the frame steps and their end,
// the loop state that the last fifth blends into, the blend weight, and the points' positions.

#include "export/context/ExportContext.h"
#include "model/tree/TreeModel.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
SExportOptions WindFrameOptions(float fFps, float fLength, bool bLoop)
{
    SExportOptions o;
    o.m_bAnimationWind = true;
    o.m_bAnimationWindLoop = bLoop;
    o.m_fAnimationFPS = fFps;
    o.m_fAnimationLength = fLength;
    o.m_fAnimationWindStrength = 0.6f;
    return o;
}

// A model whose wind state runs the visual-effects block.
struct SWindModel
{
    SWindModel()
    {
        model.m_sWindState.SetVfxParams(SVfxWindParams());
        model.m_sWindState.m_nMode = 7;
    }
    CTreeModel model;
};
} // namespace

TEST(ExportWindFrames, LoopWeightRunsAcrossTheLastFifth)
{
    struct SCase
    {
        float x, L, w;
    };
    const SCase aCases[] = {{8.0f, 10.0f, 0.0024726f},
                            {9.0f, 10.0f, 0.5f},
                            {10.0f, 10.0f, 0.9975274f},
                            {4.5f, 5.0f, 0.5f},
                            {0.0f, 0.0f, 1.0f}};
    for (const SCase& c : aCases)
        EXPECT_NEAR(CExportContext::WindLoopWeight(c.x, c.L), c.w, 1e-5f) << c.x << " of " << c.L;
}

TEST(ExportWindFrames, FramesStepFromTheWarmedUpStartUntilTheLength)
{
    SWindModel s;
    // dt = 0.25 s and a 10 s warm-up: every time below is exact in binary.
    const float fModelTime = s.model.m_sWindState.m_fTime;
    CExportContext cContext(&s.model, WindFrameOptions(4.0f, 2.0f, false));
    ASSERT_TRUE(cContext.BeginWindAnimation(0.0f, 10.0f));
    EXPECT_FLOAT_EQ(cContext.m_fWindStartTime, 10.0f);
    EXPECT_FLOAT_EQ(cContext.m_sWindRunning.m_fTime, 10.0f);
    EXPECT_FLOAT_EQ(cContext.m_sWindRunning.m_fEffectiveStrength, 0.6f);
    std::vector<bool> vAnswers;
    for (int i = 0; i < 10 && (vAnswers.empty() || vAnswers.back()); ++i)
        vAnswers.push_back(cContext.AdvanceAnimationFrame());
    // Frames at 0.25 ... 1.75 s are followed by another; the one at 2 s is the last.
    EXPECT_EQ(vAnswers, std::vector<bool>({true, true, true, true, true, true, true, false}));
    EXPECT_FLOAT_EQ(cContext.m_sWindRunning.m_fTime, 12.0f);
    // Without a loop the loop state is never touched.
    EXPECT_LT(cContext.m_sWindLoop.m_fTime, 0.0f);
    // The model's own wind state is only read.
    EXPECT_EQ(s.model.m_sWindState.m_fTime, fModelTime);
}

TEST(ExportWindFrames, LoopStateEndsWhereTheAnimationBegan)
{
    SWindModel s;
    CExportContext cContext(&s.model, WindFrameOptions(4.0f, 5.0f, true));
    ASSERT_TRUE(cContext.BeginWindAnimation(0.0f, 10.0f));
    // The loop state was copied one fifth of the length (1 s) before the start.
    EXPECT_FLOAT_EQ(cContext.m_fWindStartTime, 11.0f);
    EXPECT_FLOAT_EQ(cContext.m_sWindLoop.m_fTime, 10.0f);
    EXPECT_FLOAT_EQ(cContext.m_sWindRunning.m_fTime, 11.0f);
    while (cContext.AdvanceAnimationFrame())
    {
        const float x = cContext.m_sWindRunning.m_fTime - cContext.m_fWindStartTime;
        // The loop state moves only once the blend has begun.
        if (x <= 4.0f)
        {
            EXPECT_FLOAT_EQ(cContext.m_sWindLoop.m_fTime, 10.0f) << x;
        }
    }
    EXPECT_FLOAT_EQ(cContext.m_sWindLoop.m_fTime, cContext.m_fWindStartTime);
}

TEST(ExportWindFrames, GustingOffAndTimelineDrivenStrength)
{
    {
        SWindModel s;
        s.model.m_sWindState.GetVfxParams().m_sCommon.m_fGustFrequency = 3.0f;
        SExportOptions o = WindFrameOptions(30.0f, 1.0f, false);
        o.m_bAnimationWindGusting = false;
        CExportContext cContext(&s.model, o);
        cContext.BeginWindAnimation(0.0f, 1.0f);
        ASSERT_NE(cContext.m_sWindRunning.GetActiveParams(), nullptr);
        EXPECT_EQ(cContext.m_sWindRunning.GetActiveParams()->m_fGustFrequency, 0.0f);
        EXPECT_EQ(s.model.m_sWindState.GetVfxParams().m_sCommon.m_fGustFrequency, 3.0f);
    }
    {
        // The timeline source without a timeline wind curve falls back to the given strength.
        SWindModel s;
        SExportOptions o = WindFrameOptions(30.0f, 1.0f, false);
        o.m_nAnimationWindStrengthFrom = 2;
        CExportContext cContext(&s.model, o);
        cContext.BeginWindAnimation(0.0f, 10.0f);
        EXPECT_FALSE(cContext.m_bWindTimelineDriven);
        EXPECT_FLOAT_EQ(cContext.m_fWindStartTime, 10.0f);
    }
}

TEST(ExportWindFrames, StaticAndGrowthlessRunsNeverDivideByAZeroRate)
{
    SWindModel s;
    CExportContext cContext(&s.model, WindFrameOptions(0.0f, 3.0f, true));
    ASSERT_TRUE(cContext.BeginWindAnimation(0.0f, 2.0f));
    EXPECT_TRUE(std::isfinite(cContext.m_sWindRunning.m_fTime));
    // Without a rate every frame is one second long: frames at 1 and 2 s are followed by another, the
    // one at 3 s is the last.
    std::vector<bool> vAnswers;
    std::vector<float> vSteps;
    for (int i = 0; i < 100 && (vAnswers.empty() || vAnswers.back()); ++i)
    {
        const float fBefore = cContext.m_sWindRunning.m_fTime;
        vAnswers.push_back(cContext.AdvanceAnimationFrame());
        vSteps.push_back(cContext.m_sWindRunning.m_fTime - fBefore);
    }
    EXPECT_EQ(vAnswers, std::vector<bool>({true, true, false}));
    ASSERT_EQ(vSteps.size(), 3u);
    for (const float fStep : vSteps)
        EXPECT_NEAR(fStep, 1.0f, 1e-5f);
    // Neither growth nor wind: nothing to prepare.
    CExportContext cStill(&s.model, SExportOptions());
    EXPECT_FALSE(cStill.BeginWindAnimation(0.0f, 10.0f));
}

TEST(ExportWindFrames, PointsOfEachKindAndTheirBlend)
{
    SExportHierarchy sObject;
    sObject.m_vVertices.resize(3);
    for (size_t i = 0; i < 3; ++i)
    {
        sObject.m_vVertices[i].m_vAnchor = EyeVec3(10.0f, 0.0f, 0.0f);
        sObject.m_vVertices[i].m_vPosition = EyeVec3(float(i), 1.0f, 2.0f);
    }
    sObject.m_vIndices = {2, 0};
    sObject.m_vSpinePoints.resize(1);
    sObject.m_vSpinePoints[0].m_af[0] = 5.0f;
    sObject.m_vSpinePoints[0].m_af[1] = 6.0f;
    sObject.m_vSpinePoints[0].m_af[2] = 7.0f;
    const float afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};

    SWindModel s;
    s.model.m_sWindState.m_nMode = 9;
    CExportContext cContext(&s.model, WindFrameOptions(4.0f, 1.0f, false));
    cContext.BeginWindAnimation(0.0f, 1.0f);
    struct SCase
    {
        int m_nKind;
        std::vector<float> m_vPositions;
    };
    const SCase aCases[] = {{0, {10, 1, 2, 11, 1, 2, 12, 1, 2}}, {1, {12, 1, 2, 10, 1, 2}}, {2, {5, 6, 7}}};
    for (const SCase& c : aCases)
    {
        std::vector<float> vPositions, vPrevious;
        // A wind object switched off leaves the points at rest, and velocities at 0.
        EXPECT_TRUE(cContext.ComputeWindFrame(c.m_nKind, sObject, -1, afInstance, vPositions, &vPrevious));
        EXPECT_EQ(vPositions, c.m_vPositions) << c.m_nKind;
        EXPECT_EQ(vPrevious, vPositions) << c.m_nKind;
    }

    std::vector<float> vPositions = {0.0f, 4.0f}, vPrevious = {2.0f, 2.0f};
    const std::vector<float> vA = {1.0f, 0.0f}, vB = {4.0f, 0.0f};
    CExportContext::BlendWindFrames(2, 0.25f, vPositions, &vPrevious, vA, &vB);
    EXPECT_EQ(vPositions, std::vector<float>({0.25f, 3.0f}));
    EXPECT_EQ(vPrevious, std::vector<float>({2.5f, 1.5f}));
}

// Gusts follow the model, not the moment it was made: the same tree built twice, whose live wind states
// were seeded from the clock at different times, gives the same gusts frame for frame; the tree with
// other generator seeds gives other gusts.
TEST(ExportWindFrames, GustsOfAnExportAreTheSameEveryTime)
{
    const auto Gusts = [](int nFirstSeed, uint32_t uiClockSeed)
    {
        STestTree s;
        s.AddSticks(s.AddSticks(s.pRootGenerator));
        FixModelSeeds(s.model, nFirstSeed);
        s.model.m_sWindState.SetVfxParams(SVfxWindParams());
        s.model.m_sWindState.m_nMode = c_nWindModeVfx;
        s.model.m_sWindState.GetVfxParams().m_sCommon.m_fGustFrequency = 3.0f;
        s.model.m_sWindState.m_uiRandomState = uiClockSeed;
        SExportOptions o = WindFrameOptions(10.0f, 8.0f, false);
        o.m_bAnimationWindGusting = true;
        CExportContext cContext(&s.model, o);
        EXPECT_TRUE(cContext.BeginWindAnimation(0.0f, 10.0f));
        std::vector<float> vGusts;
        while (cContext.AdvanceAnimationFrame())
            vGusts.push_back(cContext.m_sWindRunning.m_fGustValue);
        return vGusts;
    };
    const std::vector<float> vFirst = Gusts(1000, 1u), vAgain = Gusts(1000, 977u), vOther = Gusts(2000, 1u);
    ASSERT_FALSE(vFirst.empty());
    EXPECT_GT(*std::max_element(vFirst.begin(), vFirst.end()), 0.0f) << "gusts blew";
    EXPECT_EQ(vFirst, vAgain);
    ASSERT_EQ(vFirst.size(), vOther.size());
    EXPECT_NE(vFirst, vOther);
}

// The legacy modes' oscillation phases build up with the window's clock, and a turn of the wind may be
// under way when the user exports: neither reaches the export. An export after the live wind ran for
// a moment, one after it ran for long, and one of the model just set up give the same frames.
TEST(ExportWindFrames, LegacyExportsDoNotDependOnTheLiveWind)
{
    SExportHierarchy sObject;
    sObject.m_vVertices.resize(2);
    for (size_t i = 0; i < 2; ++i)
    {
        sObject.m_vVertices[i].m_eGeometryType = eExportBranches;
        sObject.m_vVertices[i].m_vPosition = EyeVec3(0.5f * float(i), 0.2f, 6.0f + 2.0f * float(i));
    }
    const float afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    const auto Frames = [&](float fLiveSeconds)
    {
        CTreeModel model;
        SLegacyWindParams sLegacy;
        sLegacy.m_abOptions[eWindOptionGlobalWind] = true;
        sLegacy.m_fGlobalHeight = 10.0f;
        sLegacy.m_fGlobalHeightExponent = 1.0f;
        std::fill(std::begin(sLegacy.m_aafOscillation[eOscGlobal]),
                  std::end(sLegacy.m_aafOscillation[eOscGlobal]), 1.3f);
        std::fill(std::begin(sLegacy.m_afGlobalDistance), std::end(sLegacy.m_afGlobalDistance), 0.4f);
        sLegacy.m_sCommon.m_fDirectionResponse = 3.0f;
        SWindState& rLive = model.m_sWindState;
        rLive.SetLegacyParams(sLegacy);
        rLive.m_nMode = 2;
        rLive.SetStrengthImmediate(0.7f);
        // The window's clock runs for a while, then the user turns the wind.
        for (float t = 0.0f; t < fLiveSeconds; t += 1.0f / 30.0f)
            AdvanceWindState(rLive, t, true);
        const float afDirection[3] = {0.0f, 1.0f, 0.0f};
        rLive.SetDirection(afDirection);
        AdvanceWindState(rLive, fLiveSeconds + 1.0f / 30.0f, true);
        SExportOptions o = WindFrameOptions(10.0f, 1.0f, false);
        o.m_bAnimationWindGusting = false;
        CExportContext cContext(&model, o);
        EXPECT_TRUE(cContext.BeginWindAnimation(0.0f, 2.0f));
        std::vector<std::vector<float>> vFrames;
        while (cContext.AdvanceAnimationFrame())
        {
            std::vector<float> vPositions;
            EXPECT_TRUE(cContext.ComputeWindFrame(0, sObject, -1, afInstance, vPositions, nullptr));
            vFrames.push_back(vPositions);
        }
        return vFrames;
    };
    const std::vector<std::vector<float>> vShort = Frames(0.5f), vLong = Frames(7.3f), vFresh = Frames(0.0f);
    ASSERT_GT(vShort.size(), 5u);
    // The wind sways the upper point from frame to frame, across the way it was turned to (+Y).
    float fMotion = 0.0f;
    for (const std::vector<float>& v : vShort)
    {
        ASSERT_EQ(v.size(), 6u);
        fMotion = std::max(fMotion, std::fabs(v[4] - vShort[0][4]));
        EXPECT_NEAR(v[3], sObject.m_vVertices[1].m_vPosition.x, 1e-5f);
    }
    EXPECT_GT(fMotion, 1e-3f);
    EXPECT_EQ(vShort, vLong);
    EXPECT_EQ(vShort, vFresh);
}
