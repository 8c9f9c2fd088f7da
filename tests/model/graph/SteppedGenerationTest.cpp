// The "Absolute steps" and "Proportional steps" generation modes: step counts and positions,
// children per step, angles per step, doubling on a forked parent, scatter and alignment.
#include "model/graph/SteppedGeneration.h"
#include "tests/model/graph/GenerationModeTestKit.h"

#include <algorithm>
#include <string>

namespace
{
// Gives the tests one switch between the two modes. Each pointer in the returned properties
// belongs to the mode itself, so a value set through it shapes the next run of the matching
// Algorithm().
class SteppedGenerationTest : public CGenerationModeTest
{
  protected:
    // Returns a reference into the registered mode, not a copy. Settings therefore persist within
    // a test, and a loop over cases has to set again whatever an earlier case changed.
    SStepModeProperties& Properties(bool bProportional)
    {
        if (bProportional)
            return Mode<CGenAlgProportionalSteps>(eModeProportionalSteps)->m_cProperties;
        return Mode<CGenAlgAbsoluteSteps>(eModeAbsoluteSteps)->m_cProperties;
    }
    CGenerationAlgorithm* Algorithm(bool bProportional)
    {
        return m_pGenerator->GetAlgorithm(bProportional ? eModeProportionalSteps : eModeAbsoluteSteps);
    }
    // No alignment, no scatter: positions and angles are exact.
    void MakeExact(bool bProportional)
    {
        // Call this before setting a test's own spread or alignment, because it overwrites both.
        // Only the spread's value becomes zero; its variance flag stays as it was.
        SStepModeProperties& p = Properties(bProportional);
        p.m_pAlign->SetBool(false);
        SetCurve(p.m_pPerStepSpread, 0.0f);
    }
};

// Checks the wiring between the property names and the mode's pointers: a lookup by full name must
// return the very object the algorithm reads.
TEST_F(SteppedGenerationTest, ModesAreRegisteredWithTheirPropertyNames)
{
    for (bool bProportional : {false, true})
    {
        const std::string strPrefix =
            bProportional ? "Generation:Proportional Steps:" : "Generation:Absolute Steps:";
        SStepModeProperties& p = Properties(bProportional);
        // The third entry is the one name that differs: the same spread pointer is registered as
        // Offset in the proportional mode and as Spread in the absolute mode.
        const std::pair<std::string, EyeProperty*> aNames[] = {
            {"Steps", p.m_pSteps},
            {"Per Step:Number", p.m_pPerStepNumber},
            {bProportional ? "Per Step:Offset" : "Per Step:Spread", p.m_pPerStepSpread},
            {"Per Step:Roll", p.m_pPerStepRoll},
            {"Jumble", p.m_pJumble},
            {"Sweep", p.m_pSweep},
            {"Roll", p.m_pRoll},
            {"Align style", p.m_pAlignStyle},
            {"Align", p.m_pAlign}};
        for (const auto& [strName, pProperty] : aNames)
        {
            // Has to come before the lookup, since a null pointer would compare equal to a lookup
            // that returned null and hide a missing property.
            ASSERT_NE(pProperty, nullptr) << strPrefix << strName;
            EXPECT_EQ(m_pGenerator->FindProperty(strPrefix + strName), pProperty) << strPrefix << strName;
        }
        EXPECT_EQ(p.m_pAlignStyle->GetInt(), 0) << "Individual by default";
        EXPECT_TRUE(p.m_pAlign->GetBool());
        EXPECT_TRUE(p.m_pSteps->m_bProfileIsDistribution);
        EXPECT_FALSE(p.m_pPerStepNumber->m_bProfileIsDistribution);
    }
    // Only Absolute steps offers its jumble and spread to the tools.
    EXPECT_EQ(Algorithm(false)->GetJumbleProperty(), Properties(false).m_pJumble);
    EXPECT_EQ(Algorithm(false)->GetSpreadProperty(), Properties(false).m_pPerStepSpread);
    EXPECT_EQ(Algorithm(true)->GetJumbleProperty(), nullptr);
    EXPECT_EQ(Algorithm(true)->GetSpreadProperty(), nullptr);
}

TEST_F(SteppedGenerationTest, SharedContract)
{
    ExpectSharedContract(Algorithm(false));
}

TEST_F(SteppedGenerationTest, SharedContractProportional)
{
    ExpectSharedContract(Algorithm(true));
}

// Runs both modes without MakeExact, so the default alignment and roll take part in the result.
TEST_F(SteppedGenerationTest, DefaultsPlaceOneChildAtTheStartTurnedByRollAndAlignment)
{
    SetBoundaries(0.2f, 0.7f);
    for (bool bProportional : {false, true})
    {
        SCOPED_TRACE(bProportional ? "proportional" : "absolute");
        m_pTemplate->m_fNominalLength = bProportional ? 20.0f : 0.0f; // ratio 0.5: int(1.5 x 0.5 + 0.5) = 1
        const SModeRun run = Run(Algorithm(bProportional));
        EXPECT_FALSE(run.m_bResult);
        EXPECT_EQ(run.m_fFirst, 0.2f);
        EXPECT_EQ(run.m_fLast, 0.7f);
        ASSERT_EQ(run.m_vPlacements.size(), 1u);
        EXPECT_NEAR(run.m_vPlacements[0].m_fAbsolutePercent, 0.2f, 1e-6f);
        // The position relative to the boundaries is exactly 0 for a lone step, and with
        // boundaries 0.2 to 0.7 that maps to 0.2 along the parent.
        EXPECT_EQ(run.m_vPlacements[0].m_fRelativePercent, 0.0f);
        // Individual alignment at the step's position.
        const float fAlign = Algorithm(bProportional)->ComputeAlignAngle(0.2f, m_pParent);
        // Guards the next check: with an alignment angle of zero, a mode that ignored alignment
        // would pass as well.
        ASSERT_NE(fAlign, 0.0f);
        EXPECT_NEAR(run.m_vPlacements[0].m_fAnglePercent, fAlign, 1e-5f);
    }
}

// One row of the step table: the inputs, then the expected steps. The two vectors run in parallel
// with one entry per step, and both are empty when no child is expected.
struct SStepCase
{
    const char* m_szName;
    bool m_bProportional;
    float m_fSteps;
    float m_fPerStep;
    // Added to the count of each step after the profile has scaled it. With a number of 4, an
    // empty profile and an edit of 2, every step still gets 2 children.
    int m_nEdit;
    // Read against the parent's length in the proportional rows: 5 gives ratio 2, and 0 counts as
    // ratio 1.
    float m_fNominalLength;
    int m_nNumberPreset; // profile of the per-step number
    std::vector<float> m_vStepPositions;
    std::vector<int> m_vPerStep;
};

// Steps spread evenly from 0 to 1, so three steps sit at 0, 0.5 and 1. In the proportional mode,
// Steps 1 becomes 1.5 and is scaled by the ratio: int(1.5 x 2 + 0.5) = 3 steps at ratio 2, and
// int(1.5 x 1 + 0.5) = 2 without a nominal length.
TEST_F(SteppedGenerationTest, StepsAndChildrenPerStep)
{
    // Integer options add 0.5 to Steps and Per Step:Number before truncation.
    const SStepCase aCases[] = {
        {"one step", false, 1.0f, 1.0f, 0, 0.0f, 1, {0.0f}, {1}},
        {"three steps of two", false, 3.0f, 2.0f, 0, 0.0f, 1, {0.0f, 0.5f, 1.0f}, {2, 2, 2}},
        {"five steps", false, 5.0f, 1.0f, 0, 0.0f, 1, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {1, 1, 1, 1, 1}},
        {"edit adds to every step", false, 3.0f, 2.0f, 1, 0.0f, 1, {0.0f, 0.5f, 1.0f}, {3, 3, 3}},
        {"edit removes from every step", false, 3.0f, 2.0f, -1, 0.0f, 1, {0.0f, 0.5f, 1.0f}, {1, 1, 1}},
        {"zero per step", false, 2.0f, 0.0f, 0, 0.0f, 1, {}, {}},
        {"empty profile leaves the edit", false, 2.0f, 4.0f, 2, 0.0f, 2, {0.0f, 1.0f}, {2, 2}},
        {"no steps", false, 0.0f, 3.0f, 0, 0.0f, 1, {}, {}},
        {"more steps than the curve has positions", false, 1002.0f, 1.0f, 0, 0.0f, 1, {}, {}},
        {"proportional without nominal length", true, 1.0f, 1.0f, 0, 0.0f, 1, {0.0f, 1.0f}, {1, 1}},
        {"proportional ratio 2", true, 1.0f, 1.0f, 0, 5.0f, 1, {0.0f, 0.5f, 1.0f}, {1, 1, 1}},
    };
    // The rows share one fixture, so each pass sets every input again, including those that the
    // row leaves at zero.
    for (const SStepCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SStepModeProperties& p = Properties(c.m_bProportional);
        MakeExact(c.m_bProportional);
        SetCurve(p.m_pSteps, c.m_fSteps);
        SetCurve(p.m_pPerStepNumber, c.m_fPerStep);
        SetProfilePreset(p.m_pPerStepNumber, c.m_nNumberPreset);
        SetChildCountEdit(c.m_nEdit);
        m_pTemplate->m_fNominalLength = c.m_fNominalLength;
        const SModeRun run = Run(Algorithm(c.m_bProportional));
        EXPECT_FALSE(run.m_bResult);

        std::vector<SPlacement> vExpected;
        size_t nIndex = 0;
        // Walks the flat placement list in generation order: all children of step 0 first, then
        // those of step 1, and so on. nIndex runs across the steps.
        for (size_t i = 0; i < c.m_vPerStep.size(); ++i)
        {
            for (int j = 0; j < c.m_vPerStep[i]; ++j, ++nIndex)
            {
                // Stops the test before the index runs past a list that came out too short.
                ASSERT_LT(nIndex, run.m_vPlacements.size());
                EXPECT_NEAR(run.m_vPlacements[nIndex].m_fRelativePercent, c.m_vStepPositions[i], 1e-6f)
                    << "step " << i << " child " << j;
                EXPECT_NEAR(run.m_vPlacements[nIndex].m_fAbsolutePercent, c.m_vStepPositions[i], 1e-6f);
            }
        }
        // nIndex now holds the sum of the expected children, so this catches surplus records, and
        // it is the only check on placements for rows that expect none.
        EXPECT_EQ(run.m_vPlacements.size(), nIndex);
    }
}

TEST_F(SteppedGenerationTest, AnglesSpreadPerStepAndRollPerStepIndex)
{
    SStepModeProperties& p = Properties(false);
    MakeExact(false);
    SetCurve(p.m_pSteps, 3.0f);
    SetCurve(p.m_pPerStepNumber, 2.0f);
    SetCurve(p.m_pRoll, 0.05f);
    SetCurve(p.m_pPerStepRoll, 0.1f);
    // Jumble has no profile curve, so it adds no jitter.
    SetCurve(p.m_pJumble, 0.5f);
    SModeRun run = Run(Algorithm(false));
    ASSERT_EQ(run.m_vPlacements.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        // The per-step roll is multiplied by the step index, so the bases are 0.05, 0.15 and 0.25.
        // The two children sit 0.25 to either side, which puts the last pair at 0 and 0.5.
        const float fBase = 0.05f + 0.1f * static_cast<float>(i);
        EXPECT_NEAR(run.m_vPlacements[2 * i].m_fAnglePercent, fBase - 0.25f, 1e-5f) << "step " << i;
        EXPECT_NEAR(run.m_vPlacements[2 * i + 1].m_fAnglePercent, fBase + 0.25f, 1e-5f) << "step " << i;
    }

    // A jumble with a profile curve jitters the angles.
    SetProfilePreset(p.m_pJumble, 1);
    run = Run(Algorithm(false));
    ASSERT_EQ(run.m_vPlacements.size(), 6u);
    bool bJittered = false;
    // Without jitter the two children of a step are exactly 0.5 apart. Comparing the difference
    // cancels the step's roll, so only jitter can move it.
    for (size_t i = 0; i < 3; ++i)
        bJittered = bJittered || std::fabs(run.m_vPlacements[2 * i + 1].m_fAnglePercent -
                                           run.m_vPlacements[2 * i].m_fAnglePercent - 0.5f) > 1e-4f;
    EXPECT_TRUE(bJittered);
}

// A step count and the expected angle of the single child on each step.
struct SStepParameterCase
{
    float m_fSteps;
    std::vector<float> m_vAngles;
};

TEST_F(SteppedGenerationTest, StepProfilesAreReadAtTheStepParameter)
{
    // Roll 0 with a rising roll profile: each single child's angle is the profile at t, and a single
    // step reads the curves at t = 1.
    SStepModeProperties& p = Properties(false);
    MakeExact(false);
    SetCurve(p.m_pRoll, 0.0f);
    SetProfilePreset(p.m_pRoll, 4);
    // The parameter is i / (n - 1), so three steps read 0, 0.5 and 1. A lone step is the special
    // case: it is placed at position 0 but reads the profiles at 1.
    const SStepParameterCase aCases[] = {{1.0f, {1.0f}}, {2.0f, {0.0f, 1.0f}}, {3.0f, {0.0f, 0.5f, 1.0f}}};
    for (const SStepParameterCase& c : aCases)
    {
        SCOPED_TRACE(c.m_fSteps);
        SetCurve(p.m_pSteps, c.m_fSteps);
        const SModeRun run = Run(Algorithm(false));
        ASSERT_EQ(run.m_vPlacements.size(), c.m_vAngles.size());
        for (size_t i = 0; i < c.m_vAngles.size(); ++i)
            EXPECT_NEAR(run.m_vPlacements[i].m_fAnglePercent, c.m_vAngles[i], 1e-3f) << "step " << i;
    }

    // The sweep profile scales each step's spread: none at the first step, full at the last.
    SetProfilePreset(p.m_pRoll, 2);
    SetProfilePreset(p.m_pSweep, 4);
    SetCurve(p.m_pSteps, 2.0f);
    // Two children are needed to see a spread. At the first step the sweep is 0 and both stay at
    // angle 0; at the last it is full and they part to -0.25 and 0.25.
    SetCurve(p.m_pPerStepNumber, 2.0f);
    const SModeRun run = Run(Algorithm(false));
    ASSERT_EQ(run.m_vPlacements.size(), 4u);
    EXPECT_NEAR(run.m_vPlacements[0].m_fAnglePercent, 0.0f, 1e-5f);
    EXPECT_NEAR(run.m_vPlacements[1].m_fAnglePercent, 0.0f, 1e-5f);
    EXPECT_NEAR(run.m_vPlacements[2].m_fAnglePercent, -0.25f, 1e-3f);
    EXPECT_NEAR(run.m_vPlacements[3].m_fAnglePercent, 0.25f, 1e-3f);
}

TEST_F(SteppedGenerationTest, StepsBeyondTheForkAreDoubledAndPairUp)
{
    SStepModeProperties& p = Properties(false);
    MakeExact(false);
    SetCurve(p.m_pSteps, 3.0f);
    SetCurve(p.m_pPerStepNumber, 1.0f);
    // Two prongs forking at 0.3 put the step at 0 before the fork and the steps at 0.5 and 1
    // beyond it, which gives 1 + 2 + 2 = 5 records.
    m_pParent->m_nProngs = 2;
    m_pParent->m_fForkPosition = 0.3f;

    // Step 0 (at 0) stays single; steps at 0.5 and 1 get two children each. Their angles -0.25 and
    // 0.25, and records at even list indices turn by a further -1 / 2.
    std::vector<SPlacement> vList;
    ASSERT_FALSE(Algorithm(false)->Generate(7, vList, 10.0f, m_pParent, nullptr, nullptr));
    ASSERT_EQ(vList.size(), 5u);
    const float afPositions[] = {0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    // Index 2 starts at 0.25 and turns by -0.5 to -0.25, while index 1 is odd and keeps its -0.25,
    // so the pair ends up at equal angles. Index 0 is even too, but its step lies before the fork
    // and does not turn.
    const float afAngles[] = {0.0f, -0.25f, -0.25f, -0.25f, -0.25f};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(vList[i].m_fRelativePercent, afPositions[i], 1e-6f) << i;
        EXPECT_NEAR(vList[i].m_fAnglePercent, afAngles[i], 1e-5f) << i;
    }

    // The parity is that of the whole list: one earlier record shifts it.
    std::vector<SPlacement> vShifted(1);
    // Generate appends to the list it is given, so the earlier record stays at index 0 and the new
    // ones start at index 1.
    Algorithm(false)->Generate(7, vShifted, 10.0f, m_pParent, nullptr, nullptr);
    ASSERT_EQ(vShifted.size(), 6u);
    // With the shift, the first child of each pair falls on an even index: -0.25 - 0.5 = -0.75.
    // The second, now on an odd index, keeps 0.25.
    const float afShifted[] = {0.0f, -0.75f, 0.25f, -0.75f, 0.25f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(vShifted[i + 1].m_fAnglePercent, afShifted[i], 1e-5f) << i;
}

TEST_F(SteppedGenerationTest, SpreadScattersChildrenAroundTheStepBySigmaSquared)
{
    for (bool bProportional : {false, true})
    {
        SCOPED_TRACE(bProportional ? "proportional" : "absolute");
        SStepModeProperties& p = Properties(bProportional);
        MakeExact(bProportional);
        SetBoundaries(0.1f, 0.9f);
        // With no nominal length the ratio is 1, so the proportional mode gets int(2.5 x 1 + 0.5)
        // = 3 steps from a value of 2.
        SetCurve(p.m_pSteps, bProportional ? 2.0f : 3.0f); // three steps either way (ratio 1)
        SetCurve(p.m_pPerStepNumber, 6.0f);
        // The scatter grows with the square of this value: 0.4 squared is 0.16, and half of that
        // gives the 0.08 limit checked below.
        SetCurve(p.m_pPerStepSpread, 0.4f);
        const SModeRun run = Run(Algorithm(bProportional));
        ASSERT_EQ(run.m_vPlacements.size(), 18u);
        const float afSteps[] = {0.0f, 0.5f, 1.0f};
        bool bScattered = false;
        for (size_t i = 0; i < run.m_vPlacements.size(); ++i)
        {
            const SPlacement& placement = run.m_vPlacements[i];
            // Six children per step, so dividing the list index by 6 gives the step.
            const float fStep = afSteps[i / 6];
            // Up to half of sigma squared on either side.
            EXPECT_LE(std::fabs(placement.m_fRelativePercent - fStep), 0.08f + 1e-6f) << i;
            bScattered = bScattered || std::fabs(placement.m_fRelativePercent - fStep) > 1e-4f;
            // The relative position is not held to 0..1, so a child can land outside the
            // boundaries: a relative 1.08 maps to 0.1 + 0.8 x 1.08 = 0.964. Only the absolute
            // position is clamped to the parent's ends.
            EXPECT_NEAR(placement.m_fAbsolutePercent,
                        std::clamp(0.1f + 0.8f * placement.m_fRelativePercent, 0.0f, 1.0f), 1e-6f);
        }
        EXPECT_TRUE(bScattered);
    }
}

TEST_F(SteppedGenerationTest, AlignmentPerStepOrForTheGroup)
{
    for (bool bProportional : {false, true})
    {
        SCOPED_TRACE(bProportional ? "proportional" : "absolute");
        SStepModeProperties& p = Properties(bProportional);
        CGenerationAlgorithm* pMode = Algorithm(bProportional);
        MakeExact(bProportional);
        SetBoundaries(0.2f, 0.8f);
        SetCurve(p.m_pSteps, bProportional ? 2.0f : 3.0f);
        SetCurve(p.m_pPerStepNumber, 2.0f);
        // Baseline without alignment. The later runs repeat it with the same inputs, so any
        // difference in angle comes from the alignment.
        const SModeRun plain = Run(pMode);
        ASSERT_EQ(plain.m_vPlacements.size(), 6u);

        p.m_pAlign->SetBool(true);
        p.m_pAlignStyle->SetInt(0);
        const SModeRun individual = Run(pMode);
        p.m_pAlignStyle->SetInt(1);
        const SModeRun group = Run(pMode);
        // Group alignment takes one angle for all children, computed at the parent's position 0
        // and not at the first boundary of 0.2.
        const float fGroup = pMode->ComputeAlignAngle(0.0f, m_pParent);
        // Absolute positions of the three steps between 0.2 and 0.8. Individual alignment is
        // computed at these, not at the relative 0, 0.5 and 1.
        const float afSteps[] = {0.2f, 0.5f, 0.8f};
        ASSERT_EQ(individual.m_vPlacements.size(), 6u);
        ASSERT_EQ(group.m_vPlacements.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
        {
            const float fStep = pMode->ComputeAlignAngle(afSteps[i / 2], m_pParent);
            EXPECT_NEAR(individual.m_vPlacements[i].m_fAnglePercent,
                        plain.m_vPlacements[i].m_fAnglePercent + fStep, 1e-4f)
                << i;
            EXPECT_NEAR(group.m_vPlacements[i].m_fAnglePercent,
                        plain.m_vPlacements[i].m_fAnglePercent + fGroup, 1e-5f)
                << i;
        }
    }
}

// Guards the separation of the random streams: a change in how many numbers placement draws must
// not alter the roll of existing children.
TEST_F(SteppedGenerationTest, PerStepRollDrawsFromTheStepStream)
{
    SStepModeProperties& p = Properties(false);
    MakeExact(false);
    SetCurve(p.m_pSteps, 3.0f);
    // The third argument is the variance, so the roll per step varies by up to 0.05 around 0.1.
    SetCurve(p.m_pPerStepRoll, 0.1f, 0.05f);
    const SModeRun a = Run(Algorithm(false));
    // One draw fewer from the placement stream before the roll is evaluated: the roll stays.
    p.m_pPerStepSpread->m_bUseVariance = 0;
    const SModeRun b = Run(Algorithm(false));
    ASSERT_EQ(a.m_vPlacements.size(), 3u);
    ASSERT_EQ(b.m_vPlacements.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(a.m_vPlacements[i].m_fAnglePercent, b.m_vPlacements[i].m_fAnglePercent) << i;
    // The variance does reach the roll: another parent gets another roll.
    const SModeRun c = Run(Algorithm(false), 8);
    ASSERT_EQ(c.m_vPlacements.size(), 3u);
    // Compared at the last step, where the roll counts twice. Step 0 multiplies it by zero and
    // would be equal for any parent.
    EXPECT_NE(a.m_vPlacements[2].m_fAnglePercent, c.m_vPlacements[2].m_fAnglePercent);
    // Two steps of 0.1 give 0.2, and the variance of 0.05 doubles along with them to a tolerance
    // of 0.1.
    EXPECT_NEAR(c.m_vPlacements[2].m_fAnglePercent, 0.2f, 0.1f + 1e-5f);
}

TEST_F(SteppedGenerationTest, DensityStepsAndPropertyQuestions)
{
    for (bool bProportional : {false, true})
    {
        SCOPED_TRACE(bProportional ? "proportional" : "absolute");
        SStepModeProperties& p = Properties(bProportional);
        CGenerationAlgorithm* pMode = Algorithm(bProportional);
        // A fractional start shows that density changes land on whole steps: 2.6 goes down to 2,
        // not 1.6, and then up to 3.
        SetCurve(p.m_pSteps, 2.6f);
        pMode->DecreaseDensity();
        EXPECT_EQ(p.m_pSteps->m_fValue, 2.0f);
        pMode->IncreaseDensity();
        EXPECT_EQ(p.m_pSteps->m_fValue, 3.0f);
        SetCurve(p.m_pSteps, 0.2f);
        pMode->DecreaseDensity();
        // The count stops at zero and does not become negative.
        EXPECT_EQ(p.m_pSteps->m_fValue, 0.0f);

        EXPECT_TRUE(pMode->HidesProperty(p.m_pPerStepRoll, false, false));
        EXPECT_TRUE(pMode->HidesProperty(p.m_pPerStepRoll, true, true));
        EXPECT_FALSE(pMode->HidesProperty(p.m_pPerStepRoll, false, true));
        // The flags are the same pair that hides the mode's own per-step roll, yet a property of
        // the other mode is not claimed.
        EXPECT_FALSE(pMode->HidesProperty(Properties(!bProportional).m_pSteps, false, false));

        // Clears the modified flags of all nine properties, since the edits above may have left
        // some set and the next check needs a state with no pending change.
        for (EyeProperty* pProperty :
             {static_cast<EyeProperty*>(p.m_pSteps), static_cast<EyeProperty*>(p.m_pPerStepNumber),
              static_cast<EyeProperty*>(p.m_pPerStepSpread), static_cast<EyeProperty*>(p.m_pPerStepRoll),
              static_cast<EyeProperty*>(p.m_pJumble), static_cast<EyeProperty*>(p.m_pSweep),
              static_cast<EyeProperty*>(p.m_pRoll), p.m_pAlignStyle, p.m_pAlign})
            pProperty->m_bModified = 0;
        pMode->UpdateChangeFlags();
        EXPECT_FALSE(pMode->GetRegenerate());
        // One changed property is enough to request regeneration, even one that is not a curve.
        p.m_pAlignStyle->SetInt(1);
        pMode->UpdateChangeFlags();
        EXPECT_TRUE(pMode->GetRegenerate());

        // Set to true first, so that the false afterwards can only come from ResetAlign.
        p.m_pAlign->SetBool(true);
        pMode->ResetAlign();
        EXPECT_FALSE(p.m_pAlign->GetBool());
    }
}
} // namespace
