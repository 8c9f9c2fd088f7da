// The "Absolute" and "Proportional" generation modes: counts, positions along the parent, angles in
// turns, Favor splits, alignment and their property handling.
#include "model/graph/ProportionalGeneration.h"
#include "tests/model/graph/GenerationModeTestKit.h"

#include <algorithm>
#include <cfloat>
#include <string>

namespace
{
class ProportionalGenerationTest : public CGenerationModeTest
{
  protected:
    // Returns a reference to the mode's live properties, so that a change made through it takes
    // effect in the next run. Both modes share this property set, which lets one test body serve
    // both.
    SNumberModeProperties& Properties(bool bProportional)
    {
        if (bProportional)
            return Mode<CGenAlgProportional>(eModeProportional)->m_cProperties;
        return Mode<CGenAlgAbsoluteNumber>(eModeAbsolute)->m_cProperties;
    }
    CGenerationAlgorithm* Algorithm(bool bProportional)
    {
        // Must pick the same mode as Properties() for the same flag; otherwise a test would set up
        // one mode and run the other.
        return m_pGenerator->GetAlgorithm(bProportional ? eModeProportional : eModeAbsolute);
    }
    // Jitter off, a plain sweep and roll, no alignment: angles are exact.
    void MakeAnglesExact(bool bProportional, float fSweep, float fRoll)
    {
        SNumberModeProperties& p = Properties(bProportional);
        SetCurve(p.m_pJumble, 0.0f);
        SetCurve(p.m_pSweep, fSweep);
        SetCurve(p.m_pRoll, fRoll);
        // Alignment is on by default and would add its own angle to every child, so it has to be
        // switched off here.
        p.m_pAlign->SetBool(false);
    }
};

TEST_F(ProportionalGenerationTest, ModesAreRegisteredWithTheirPropertyNames)
{
    ASSERT_NE(Mode<CGenAlgAbsoluteNumber>(eModeAbsolute), nullptr);
    ASSERT_NE(Mode<CGenAlgProportional>(eModeProportional), nullptr);
    for (bool bProportional : {false, true})
    {
        const std::string strPrefix = bProportional ? "Generation:Proportional:" : "Generation:Absolute:";
        SNumberModeProperties& p = Properties(bProportional);
        // Pairs the name shown after the mode's prefix with the pointer held by the mode. A
        // renamed property fails the lookup below.
        const std::pair<const char*, EyeProperty*> aNames[] = {{"Number", p.m_pNumber},
                                                               {"Jumble", p.m_pJumble},
                                                               {"Sweep", p.m_pSweep},
                                                               {"Roll", p.m_pRoll},
                                                               {"Favor splits", p.m_pFavorSplits},
                                                               {"Align style", p.m_pAlignStyle},
                                                               {"Align", p.m_pAlign}};
        for (const auto& [szName, pProperty] : aNames)
        {
            ASSERT_NE(pProperty, nullptr) << strPrefix << szName;
            // Compares pointers, not just existence: the property found by name must be the very
            // object the mode reads.
            EXPECT_EQ(m_pGenerator->FindProperty(strPrefix + szName), pProperty) << strPrefix << szName;
        }
        EXPECT_EQ(p.m_pAlignStyle->GetInt(), 1) << "Group by default";
        EXPECT_TRUE(p.m_pAlign->GetBool());
        // The defaults differ between the modes: two for Proportional, one for Absolute.
        EXPECT_EQ(p.m_pNumber->m_fValue, bProportional ? 2.0f : 1.0f);
        EXPECT_TRUE(p.m_pNumber->m_bIntegerValued);
        // The profile curve of Number is used as a distribution for the positions along the
        // parent, which PositionsFollowTheNumberDistribution relies on.
        EXPECT_TRUE(p.m_pNumber->m_bProfileIsDistribution);
        EXPECT_EQ(p.m_pFavorSplits->m_fValueMax, 1.0f);
        EXPECT_EQ(p.m_pJumble->m_pProfileCurve, nullptr) << "Jumble has no profile curve";
        EXPECT_EQ(p.m_pRoll->EvaluateProfileCurve(0.5f), 0.0f) << "Roll profile is \"Min\"";
    }
}

TEST_F(ProportionalGenerationTest, SharedContract)
{
    ExpectSharedContract(Algorithm(false));
}

TEST_F(ProportionalGenerationTest, SharedContractProportional)
{
    ExpectSharedContract(Algorithm(true));
}

struct SCountCase
{
    const char* m_szName;
    bool m_bProportional;
    float m_fNumber;
    int m_nEdit;
    // Zero means that no nominal length is set, and the ratio then counts as 1. Otherwise the
    // ratio is parent length over nominal length: 10 / 5 = 2, and 10 / 40 = 0.25.
    float m_fNominalLength;
    float m_fParentLength;
    int m_nProngs;
    // The stretch beyond the fork counts once per prong. The count is scaled by fork + prongs * (1
    // - fork): two prongs at 0.5 give 1.5, so 2 children become 3; two prongs at 0 give 2, so 4
    // become 8.
    float m_fFork;
    size_t m_nExpected;
};

TEST_F(ProportionalGenerationTest, CountsFollowNumberRatioEditAndFork)
{
    // The integer option adds 0.5 to Number before truncation.
    const SCountCase aCases[] = {
        {"absolute default", false, 1.0f, 0, 0.0f, 10.0f, 1, 1.0f, 1},
        {"absolute two", false, 2.0f, 0, 0.0f, 10.0f, 1, 1.0f, 2},
        {"absolute zero", false, 0.0f, 0, 0.0f, 10.0f, 1, 1.0f, 0},
        {"proportional without nominal length", true, 2.0f, 0, 0.0f, 10.0f, 1, 1.0f, 3},
        {"proportional ratio 2", true, 2.0f, 0, 5.0f, 10.0f, 1, 1.0f, 5},
        {"proportional ratio 0.25", true, 2.0f, 0, 40.0f, 10.0f, 1, 1.0f, 1},
        {"absolute plus edit", false, 3.0f, 2, 0.0f, 10.0f, 1, 1.0f, 5},
        {"absolute edit below zero", false, 3.0f, -5, 0.0f, 10.0f, 1, 1.0f, 0},
        {"proportional plus edit", true, 2.0f, 1, 0.0f, 10.0f, 1, 1.0f, 4},
        {"fork at the middle", false, 2.0f, 0, 0.0f, 10.0f, 2, 0.5f, 3},
        {"fork at the start", false, 4.0f, 0, 0.0f, 10.0f, 2, 0.0f, 8},
        {"three prongs", false, 2.0f, 0, 0.0f, 10.0f, 3, 0.5f, 4},
        {"proportional fork", true, 2.0f, 0, 0.0f, 10.0f, 2, 0.5f, 5},
    };
    // The expected proportional counts fit a second rounding after the ratio. Number 2 gives 2.5;
    // times ratio 1 plus 0.5 is 3, times ratio 2 plus 0.5 is 5.5 and so 5, times 0.25 plus 0.5 is
    // 1.125 and so 1. The fork factor comes on top and is rounded too: 3 * 1.5 = 4.5 becomes 5.
    for (const SCountCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SetCurve(Properties(c.m_bProportional).m_pNumber, c.m_fNumber);
        // Each row sets all of its inputs again, because the template and the parent are shared by
        // the rows and would otherwise keep the values of the row before.
        m_pTemplate->m_fNominalLength = c.m_fNominalLength;
        m_pParent->m_fLength = c.m_fParentLength;
        m_pParent->m_nProngs = c.m_nProngs;
        m_pParent->m_fForkPosition = c.m_fFork;
        // The edit is added to the computed count, as in 3 + 2 = 5, and a negative result such as
        // 3 - 5 ends as no children.
        SetChildCountEdit(c.m_nEdit);
        const SModeRun run = Run(Algorithm(c.m_bProportional));
        EXPECT_FALSE(run.m_bResult) << "a count below 1 is not a reason to answer true";
        EXPECT_EQ(run.m_vPlacements.size(), c.m_nExpected);
    }
}

struct SAngleCase
{
    const char* m_szName;
    float m_fNumber;
    float m_fSweep;
    float m_fRoll;
    int m_nProngs;
    float m_fFork;
    // One angle per child in creation order, in turns, so 0.25 is a quarter turn. Its length is
    // also the expected child count.
    std::vector<float> m_vExpected;
};

TEST_F(ProportionalGenerationTest, AnglesStepEvenlyAndAreCentredBeforeRoll)
{
    // The step is sweep / Number; the row of angles is centred on zero and roll is added last.
    // Four children with sweep 0.5 step by 0.125: 0, 0.125, 0.25, 0.375 less the centre 0.1875
    // plus roll 0.1 starts at -0.0875. In the forked row three children are made, but the step
    // stays 1/2 because it divides by Number and not by the raised count.
    const SAngleCase aCases[] = {
        {"four around", 4.0f, 1.0f, 0.0f, 1, 1.0f, {-0.375f, -0.125f, 0.125f, 0.375f}},
        {"half sweep and roll", 4.0f, 0.5f, 0.1f, 1, 1.0f, {-0.0875f, 0.0375f, 0.1625f, 0.2875f}},
        {"three around", 3.0f, 1.0f, 0.0f, 1, 1.0f, {-1.0f / 3.0f, 0.0f, 1.0f / 3.0f}},
        {"one child sits at the roll", 1.0f, 1.0f, 0.3f, 1, 1.0f, {0.3f}},
        {"forked: steps of 1/d past a full turn", 2.0f, 1.0f, 0.0f, 2, 0.5f, {-0.5f, 0.0f, 0.5f}},
    };
    for (const SAngleCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        MakeAnglesExact(false, c.m_fSweep, c.m_fRoll);
        SetCurve(Properties(false).m_pNumber, c.m_fNumber);
        m_pParent->m_nProngs = c.m_nProngs;
        m_pParent->m_fForkPosition = c.m_fFork;
        const SModeRun run = Run(Algorithm(false));
        ASSERT_EQ(run.m_vPlacements.size(), c.m_vExpected.size());
        for (size_t i = 0; i < c.m_vExpected.size(); ++i)
            EXPECT_NEAR(run.m_vPlacements[i].m_fAnglePercent, c.m_vExpected[i], 1e-5f) << "child " << i;
    }
}

TEST_F(ProportionalGenerationTest, JumbleJittersAnglesButCentringCancelsItForOneChild)
{
    SNumberModeProperties& p = Properties(false);
    MakeAnglesExact(false, 1.0f, 0.0f);
    // Has to follow MakeAnglesExact(), which sets Jumble to zero.
    SetCurve(p.m_pJumble, 0.2f);
    SetCurve(p.m_pNumber, 8.0f);
    const SModeRun run = Run(Algorithm(false));
    ASSERT_EQ(run.m_vPlacements.size(), 8u);
    bool bAnyJitter = false;
    for (size_t i = 1; i < run.m_vPlacements.size(); ++i)
    {
        // Neighbours are compared, not single angles, because centring shifts the whole row by an
        // amount that depends on the jitter. That shift drops out of a difference.
        const float fStep = run.m_vPlacements[i].m_fAnglePercent - run.m_vPlacements[i - 1].m_fAnglePercent;
        // Each angle moves by at most Jumble / 2.
        EXPECT_NEAR(fStep, 0.125f, 0.2f + 1e-5f);
        // Without this check the tolerance above would also accept a run with no jitter at all,
        // since 0.125 is then the exact step.
        bAnyJitter = bAnyJitter || std::fabs(fStep - 0.125f) > 1e-4f;
    }
    EXPECT_TRUE(bAnyJitter);

    SetCurve(p.m_pNumber, 1.0f);
    SetCurve(p.m_pJumble, 0.8f);
    SetCurve(p.m_pRoll, 0.25f);
    const SModeRun single = Run(Algorithm(false));
    ASSERT_EQ(single.m_vPlacements.size(), 1u);
    // For a single child the centre is its own angle, so the jitter is subtracted again and only
    // the roll of 0.25 is left, even with Jumble at 0.8.
    EXPECT_NEAR(single.m_vPlacements[0].m_fAnglePercent, 0.25f, 1e-6f);
}

struct SBoundaryCase
{
    // First may be larger than last, and both may lie outside 0..1.
    float m_fFirst;
    float m_fLast;
};

TEST_F(ProportionalGenerationTest, PositionsLieInTheBoundaryRange)
{
    const SBoundaryCase aCases[] = {{0.0f, 1.0f}, {0.2f, 0.6f}, {0.6f, 0.2f}, {-0.5f, 1.5f}};
    for (bool bProportional : {false, true})
    {
        for (const SBoundaryCase& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << (bProportional ? "proportional " : "absolute ") << c.m_fFirst
                                            << ".." << c.m_fLast);
            SetBoundaries(c.m_fFirst, c.m_fLast);
            SetCurve(Properties(bProportional).m_pNumber, 40.0f);
            const SModeRun run = Run(Algorithm(bProportional));
            // The run reports the boundaries as they were set, neither sorted nor clamped; {0.6,
            // 0.2} stays reversed.
            EXPECT_EQ(run.m_fFirst, c.m_fFirst);
            EXPECT_EQ(run.m_fLast, c.m_fLast);
            // A lower limit only, because Proportional rounds a second time and may place more
            // than Number: 40.5 + 0.5 gives 41 at ratio 1.
            ASSERT_GE(run.m_vPlacements.size(), 40u);
            // Low and high start at the opposite ends of the range, so the first placements
            // replace them.
            float fLow = 1.0f;
            float fHigh = 0.0f;
            for (const SPlacement& placement : run.m_vPlacements)
            {
                const float u = placement.m_fRelativePercent;
                ASSERT_GE(u, 0.0f);
                ASSERT_LE(u, 1.0f);
                // Only the position on the parent is clamped; the relative one stays within 0..1
                // by itself. With {0.6, 0.2}, u = 0.25 gives 0.5. With {-0.5, 1.5}, u = 0.1 gives
                // -0.3, which becomes 0.
                const float fExpected = std::clamp(c.m_fFirst + (c.m_fLast - c.m_fFirst) * u, 0.0f, 1.0f);
                EXPECT_NEAR(placement.m_fAbsolutePercent, fExpected, 1e-6f);
                EXPECT_EQ(placement.m_nFlip, 2);
                EXPECT_FALSE(placement.m_bRejected);
                EXPECT_EQ(placement.m_fSizeScalar, 1.0f);
                fLow = std::min(fLow, u);
                fHigh = std::max(fHigh, u);
            }
            // Drawn from the flat distribution: the range is covered.
            EXPECT_LT(fLow, 0.2f);
            EXPECT_GT(fHigh, 0.8f);
        }
    }
}

TEST_F(ProportionalGenerationTest, PositionsFollowTheNumberDistribution)
{
    SNumberModeProperties& p = Properties(false);
    SetCurve(p.m_pNumber, 400.0f);
    SetProfilePreset(p.m_pNumber, 4); // "Linear growth": more children toward the end
    SModeRun run = Run(Algorithm(false));
    ASSERT_EQ(run.m_vPlacements.size(), 400u);
    float fSum = 0.0f;
    for (const SPlacement& placement : run.m_vPlacements)
        fSum += placement.m_fRelativePercent;
    // A density that rises linearly from zero has its mean at 2/3, a flat one at 0.5. With 400
    // children the average strays little, so 0.6 separates the two.
    EXPECT_GT(fSum / 400.0f, 0.6f);

    // A curve without weight draws no position: every child sits at the start of the range.
    SetBoundaries(0.3f, 0.9f);
    SetCurve(p.m_pNumber, 5.0f);
    SetProfilePreset(p.m_pNumber, 2);
    run = Run(Algorithm(false));
    // The missing weight affects the positions only; the number of children is still 5.
    ASSERT_EQ(run.m_vPlacements.size(), 5u);
    for (const SPlacement& placement : run.m_vPlacements)
    {
        EXPECT_EQ(placement.m_fRelativePercent, 0.0f);
        EXPECT_NEAR(placement.m_fAbsolutePercent, 0.3f, 1e-6f);
    }
}

TEST_F(ProportionalGenerationTest, FavorSplitsPrefersTheParentsBends)
{
    SNumberModeProperties& p = Properties(false);
    MakeAnglesExact(false, 1.0f, 0.0f);
    // The narrowed range keeps relative and absolute positions apart, so that the checks below can
    // tell which of them a bend refers to.
    SetBoundaries(0.2f, 0.6f);
    SetCurve(p.m_pNumber, 6.0f);

    // A parent without bends: every position comes from the distribution, as without Favor splits.
    SetCurve(p.m_pFavorSplits, 0.0f);
    const SModeRun plain = Run(Algorithm(false));
    SetCurve(p.m_pFavorSplits, 0.5f);
    const SModeRun noBends = Run(Algorithm(false));
    ASSERT_EQ(plain.m_vPlacements.size(), noBends.m_vPlacements.size());
    // Placements must match one by one, so having Favor splits on must not shift the random
    // numbers used for the rest when there is no bend to choose.
    for (size_t i = 0; i < plain.m_vPlacements.size(); ++i)
        ExpectSamePlacement(plain.m_vPlacements[i], noBends.m_vPlacements[i]);

    // One sharp bend at the middle: the first child at the start of the range, the others near it.
    m_pParent->m_vBends = {{0.0f, 0.0f}, {0.25f, 2.0f}, {0.5f, 60.0f}, {0.75f, 2.0f}, {1.0f, 0.0f}};
    const SModeRun favored = Run(Algorithm(false));
    ASSERT_EQ(favored.m_vPlacements.size(), 6u);
    // The first child keeps the start of the range whatever the bends are, which is why the loop
    // below begins at 1.
    EXPECT_EQ(favored.m_vPlacements[0].m_fRelativePercent, 0.0f);
    EXPECT_NEAR(favored.m_vPlacements[0].m_fAbsolutePercent, 0.2f, 1e-6f);
    for (size_t i = 1; i < favored.m_vPlacements.size(); ++i)
    {
        // A bend's place is taken as a relative position and then mapped into the range: 0.5
        // becomes 0.2 + 0.4 * 0.5 = 0.4 on the parent. Were it taken as absolute, 0.5 would be the
        // relative position 0.75 and fall outside this tolerance.
        EXPECT_NEAR(favored.m_vPlacements[i].m_fRelativePercent, 0.5f, 0.2f) << "child " << i;
        EXPECT_NEAR(favored.m_vPlacements[i].m_fAbsolutePercent,
                    0.2f + 0.4f * favored.m_vPlacements[i].m_fRelativePercent, 1e-6f);
    }
}

TEST_F(ProportionalGenerationTest, AlignmentAddsGroupOrIndividualAngles)
{
    for (bool bProportional : {false, true})
    {
        SCOPED_TRACE(bProportional ? "proportional" : "absolute");
        SNumberModeProperties& p = Properties(bProportional);
        CGenerationAlgorithm* pMode = Algorithm(bProportional);
        MakeAnglesExact(bProportional, 1.0f, 0.1f);
        SetCurve(p.m_pNumber, 5.0f);
        // If the align angle were the same along the parent, group and individual alignment would
        // give equal results and the test could not tell them apart.
        ASSERT_NE(pMode->ComputeAlignAngle(0.1f, m_pParent), pMode->ComputeAlignAngle(0.9f, m_pParent));

        // Baseline with Align off, as MakeAnglesExact() leaves it. The later runs are compared
        // with it child by child, which works because the same seed repeats the same positions.
        const SModeRun plain = Run(pMode);
        ASSERT_GE(plain.m_vPlacements.size(), 5u);

        p.m_pAlign->SetBool(true);
        p.m_pAlignStyle->SetInt(1);
        // The group style takes the angle at the start of the parent, position 0, and adds that
        // one value to all children.
        const float fGroup = pMode->ComputeAlignAngle(0.0f, m_pParent);
        ASSERT_NE(fGroup, 0.0f);
        const SModeRun group = Run(pMode);
        p.m_pAlignStyle->SetInt(0);
        const SModeRun individual = Run(pMode);
        ASSERT_EQ(group.m_vPlacements.size(), plain.m_vPlacements.size());
        ASSERT_EQ(individual.m_vPlacements.size(), plain.m_vPlacements.size());
        for (size_t i = 0; i < plain.m_vPlacements.size(); ++i)
        {
            const SPlacement& base = plain.m_vPlacements[i];
            // Alignment may turn children but must not move them along the parent.
            EXPECT_EQ(group.m_vPlacements[i].m_fAbsolutePercent, base.m_fAbsolutePercent);
            EXPECT_NEAR(group.m_vPlacements[i].m_fAnglePercent, base.m_fAnglePercent + fGroup, 1e-5f);
            // The individual style looks up the angle at the child's own absolute position, not at
            // the relative one.
            const float fOwn = pMode->ComputeAlignAngle(base.m_fAbsolutePercent, m_pParent);
            EXPECT_NEAR(individual.m_vPlacements[i].m_fAnglePercent, base.m_fAnglePercent + fOwn, 1e-5f);
        }

        // A parent that refuses the attachment turns nothing.
        m_pParent->m_bRefuseAttach = true;
        // Align is still on here, so the unchanged angles come from the refusal in both styles.
        for (int nStyle : {0, 1})
        {
            p.m_pAlignStyle->SetInt(nStyle);
            const SModeRun refused = Run(pMode);
            ASSERT_EQ(refused.m_vPlacements.size(), plain.m_vPlacements.size());
            for (size_t i = 0; i < plain.m_vPlacements.size(); ++i)
                EXPECT_NEAR(refused.m_vPlacements[i].m_fAnglePercent, plain.m_vPlacements[i].m_fAnglePercent,
                            1e-6f);
        }
        // The same parent serves the second pass of the loop, whose align angles would otherwise
        // be missing.
        m_pParent->m_bRefuseAttach = false;
    }
}

TEST_F(ProportionalGenerationTest, EachParentSeedGivesItsOwnPlacements)
{
    SetCurve(Properties(true).m_pNumber, 6.0f);
    const SModeRun a = Run(Algorithm(true), 7);
    const SModeRun b = Run(Algorithm(true), 8);
    // The seed influences where children go, not how many there are; the loop below also needs
    // equal lengths.
    ASSERT_EQ(a.m_vPlacements.size(), b.m_vPlacements.size());
    bool bDiffers = false;
    for (size_t i = 0; i < a.m_vPlacements.size(); ++i)
        bDiffers = bDiffers || a.m_vPlacements[i].m_fRelativePercent != b.m_vPlacements[i].m_fRelativePercent;
    EXPECT_TRUE(bDiffers);

    // The generation seed enters the streams as well.
    m_pGenerator->m_pGenerationSeedProperty->SetInt(99);
    // Uses parent seed 7 again, so that the generation seed is the only difference from run a.
    const SModeRun c = Run(Algorithm(true), 7);
    ASSERT_EQ(a.m_vPlacements.size(), c.m_vPlacements.size());
    bDiffers = false;
    for (size_t i = 0; i < a.m_vPlacements.size(); ++i)
        bDiffers = bDiffers || a.m_vPlacements[i].m_fRelativePercent != c.m_vPlacements[i].m_fRelativePercent;
    EXPECT_TRUE(bDiffers);
}

struct SDensityCase
{
    float m_fValue;
    // Value after one step down from m_fValue, with zero as the floor.
    float m_fDecreased;
    float m_fIncreased;
};

TEST_F(ProportionalGenerationTest, DensityStepsChangeNumberByWholeChildren)
{
    // Number is first brought to a whole count by adding 0.5 and truncating, then moved by one. So
    // 2.4 counts as 2 and gives 1 or 3, while 2.6 counts as 3 and gives 2 or 4. 0.3 counts as 0,
    // which cannot go lower and rises to 1.
    const SDensityCase aCases[] = {
        {3.0f, 2.0f, 4.0f}, {0.0f, 0.0f, 1.0f}, {2.4f, 1.0f, 3.0f}, {2.6f, 2.0f, 4.0f}, {0.3f, 0.0f, 1.0f}};
    for (bool bProportional : {false, true})
    {
        CSplineProperty* pNumber = Properties(bProportional).m_pNumber;
        for (const SDensityCase& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << (bProportional ? "proportional " : "absolute ") << c.m_fValue);
            SetCurve(pNumber, c.m_fValue);
            Algorithm(bProportional)->DecreaseDensity();
            EXPECT_EQ(pNumber->m_fValue, c.m_fDecreased);
            // The value is set again because DecreaseDensity() has already changed it.
            SetCurve(pNumber, c.m_fValue);
            Algorithm(bProportional)->IncreaseDensity();
            EXPECT_EQ(pNumber->m_fValue, c.m_fIncreased);
        }
    }
}

TEST_F(ProportionalGenerationTest, PropertyQuestions)
{
    for (bool bProportional : {false, true})
    {
        SCOPED_TRACE(bProportional ? "proportional" : "absolute");
        CGenerationAlgorithm* pMode = Algorithm(bProportional);
        SNumberModeProperties& p = Properties(bProportional);
        SNumberModeProperties& other = Properties(!bProportional);

        // Own properties are hidden unless the mode is active and nothing hides all.
        struct
        {
            bool m_bActive;
            bool m_bHideAll;
            bool m_bHidden;
        } const aCases[] = {
            {true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
        for (const auto& c : aCases)
        {
            EXPECT_EQ(pMode->HidesProperty(p.m_pSweep, c.m_bHideAll, c.m_bActive), c.m_bHidden);
            EXPECT_EQ(pMode->HidesProperty(p.m_pAlign, c.m_bHideAll, c.m_bActive), c.m_bHidden);
            // A mode answers false for a property it does not own, even when all are to be hidden;
            // hiding those is left to others.
            EXPECT_FALSE(pMode->HidesProperty(other.m_pSweep, c.m_bHideAll, c.m_bActive));
            EXPECT_FALSE(pMode->HidesProperty(m_pGenerator->m_pFirstProperty, c.m_bHideAll, c.m_bActive));
        }

        // Change flags follow the modified state of the mode's own properties.
        for (EyeProperty* pProperty :
             {static_cast<EyeProperty*>(p.m_pNumber), static_cast<EyeProperty*>(p.m_pJumble),
              static_cast<EyeProperty*>(p.m_pSweep), static_cast<EyeProperty*>(p.m_pRoll),
              static_cast<EyeProperty*>(p.m_pFavorSplits), p.m_pAlignStyle, p.m_pAlign,
              static_cast<EyeProperty*>(other.m_pNumber)})
            pProperty->m_bModified = 0;
        // The getters report the state found by the last UpdateChangeFlags(), so it is called
        // again after each change to a modified flag. The flags were cleared first, since the
        // setup or the previous pass may have left some set.
        pMode->UpdateChangeFlags();
        EXPECT_FALSE(pMode->GetRegenerate());
        other.m_pNumber->m_bModified = 1;
        pMode->UpdateChangeFlags();
        EXPECT_FALSE(pMode->GetRegenerate()) << "another mode's property";
        p.m_pFavorSplits->m_bModified = 1;
        pMode->UpdateChangeFlags();
        EXPECT_TRUE(pMode->GetRegenerate());
        // A change to an own property asks for regeneration only, not for replaced nodes or a
        // rebuilt property bar.
        EXPECT_FALSE(pMode->GetReplaceNodes());
        EXPECT_FALSE(pMode->GetRebuildPropertyBar());

        EXPECT_FALSE(pMode->DependsOnParentDetail());
        // The mode has a Jumble property of its own but does not hand it out here, so callers have
        // to cope with null.
        EXPECT_EQ(pMode->GetJumbleProperty(), nullptr);
        EXPECT_EQ(pMode->GetSpreadProperty(), nullptr);
        p.m_pAlign->SetBool(true);
        pMode->ResetAlign();
        // ResetAlign() switches Align off; it does not bring back the default, which is on.
        EXPECT_FALSE(p.m_pAlign->GetBool());
    }
}
} // namespace
