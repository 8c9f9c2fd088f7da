// The "Interval" generation mode: groups at intervals walked down from the last boundary, children
// per group, angle steps, balance, spiral, sweep, scatter, limits and alignment.
#include "model/graph/IntervalGeneration.h"
#include "tests/model/graph/GenerationModeTestKit.h"

#include <set>
#include <string>

namespace
{
// Runs the interval mode through the kit's Run with chosen curves and compares the recorded
// placements with positions and angles worked out by hand. SetUp looks the mode up for each test,
// and MakeExact removes spread, spiral and alignment so that the remaining values follow from
// simple arithmetic. Most tests call MakeExact first, then set boundaries and curves, then Run.
// Tests about random draws or alignment bring one such influence back and check ranges, or compare
// two runs that differ only in that setting.
class IntervalGenerationTest : public CGenerationModeTest
{
  protected:
    void SetUp() override
    {
        CGenerationModeTest::SetUp();
        m_pMode = Mode<CGenAlgInterval>(eModeInterval);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // m_pMode without checking it again.
        ASSERT_NE(m_pMode, nullptr);
    }
    // Frequency, count, sweep, limit and balance keep their present values, so a test that depends
    // on them must set them or rely on the defaults. Call it before setting a spread or spiral of
    // one's own, because it writes zero to both.
    void MakeExact()
    {
        m_pMode->m_pAlignProperty->SetBool(false);
        SetCurve(m_pMode->m_pSpreadProperty, 0.0f);
        SetCurve(m_pMode->m_pSpiralProperty, 0.0f);
    }
    CGenAlgInterval* m_pMode = nullptr;
};

TEST_F(IntervalGenerationTest, PropertiesAndDefaults)
{
    const std::pair<const char*, EyeProperty*> aNames[] = {
        {"Generation:Interval:Frequency", m_pMode->m_pFrequencyProperty},
        {"Generation:Interval:Count", m_pMode->m_pCountProperty},
        {"Generation:Interval:Sweep", m_pMode->m_pSweepProperty},
        {"Generation:Interval:Spread", m_pMode->m_pSpreadProperty},
        {"Generation:Interval:Spiral", m_pMode->m_pSpiralProperty},
        {"Generation:Interval:Limit", m_pMode->m_pLimitProperty},
        {"Generation:Interval:Align style", m_pMode->m_pAlignStyleProperty},
        {"Generation:Interval:Align", m_pMode->m_pAlignProperty},
        {"Generation:Interval:Balance", m_pMode->m_pBalanceProperty}};
    // The null check stops the test first: a missing member and a lookup that found nothing could
    // otherwise match as two null pointers.
    for (const auto& [szName, pProperty] : aNames)
    {
        ASSERT_NE(pProperty, nullptr) << szName;
        EXPECT_EQ(m_pGenerator->FindProperty(szName), pProperty) << szName;
    }
    // Later tests lean on these defaults: a frequency of 2 over the whole parent gives groups at
    // 1, 0.5 and 0, so a test that sets only a count of 5 expects 3 x 5 = 15 placements.
    EXPECT_EQ(m_pMode->m_pFrequencyProperty->m_fValue, 2.0f);
    EXPECT_EQ(m_pMode->m_pCountProperty->m_fValue, 3.0f);
    EXPECT_EQ(m_pMode->m_pSweepProperty->m_fValueMax, 1.0f);
    EXPECT_EQ(m_pMode->m_pAlignStyleProperty->GetInt(), 1);
    EXPECT_TRUE(m_pMode->m_pAlignProperty->GetBool());
    EXPECT_FALSE(m_pMode->m_pBalanceProperty->GetBool());
    EXPECT_FALSE(m_pMode->m_pSpiralProperty->m_bUseProfileCurve);
    EXPECT_EQ(m_pMode->GetSpreadProperty(), m_pMode->m_pSpreadProperty);
    EXPECT_FALSE(m_pMode->DependsOnParentDetail());
}

TEST_F(IntervalGenerationTest, SharedContract)
{
    ExpectSharedContract(m_pMode);
}

// One row of inputs with the placements expected from them. The first boundary is 0 in each row,
// and the base interval is 1 / m_fFrequency.
struct SGroupCase
{
    const char* m_szName;
    float m_fFrequency;
    float m_fCount;
    float m_fSweep;
    bool m_bBalance;
    float m_fSpiral;
    float m_fLast;
    // Counts groups, not children, and includes groups that lie beyond the end of the parent.
    float m_fLimit;
    // In the rows below preset 1 leaves the value as it is. Preset 3 is expected to halve what it
    // shapes: the interval goes from 0.5 to 0.25, and a count of 4 becomes 2.
    int m_nFrequencyPreset;
    int m_nCountPreset;
    // Absolute positions in the order of placement, from the highest down. Groups beyond the end
    // of the parent are left out.
    std::vector<float> m_vGroups;
    // Angles of the children of group k before the spiral, per group (entry k % size).
    std::vector<std::vector<float>> m_vAngles;
};

TEST_F(IntervalGenerationTest, GroupsAndTheirAngles)
{
    const float c_fThird = 1.0f / 3.0f;
    // Child j of n stands at sweep x sweep x j / n. With a sweep of 0.5 and two children the
    // second is at 0.25 x 0.5 = 0.125. Balance adds half a step to odd groups: with three children
    // that is 1/6, which gives 1/6, 1/2 and 5/6.
    const SGroupCase aCases[] = {
        {"defaults: a group every half parent",
         2.0f,
         3.0f,
         1.0f,
         false,
         0.0f,
         1.0f,
         1000.0f,
         1,
         1,
         {1.0f, 0.5f, 0.0f},
         {{0.0f, c_fThird, 2.0f * c_fThird}}},
        {"two children half a turn apart",
         2.0f,
         2.0f,
         1.0f,
         false,
         0.0f,
         1.0f,
         1000.0f,
         1,
         1,
         {1.0f, 0.5f, 0.0f},
         {{0.0f, 0.5f}}},
        {"one child at the group angle",
         2.0f,
         1.0f,
         1.0f,
         false,
         0.0f,
         1.0f,
         1000.0f,
         1,
         1,
         {1.0f, 0.5f, 0.0f},
         {{0.0f}}},
        {"sweep enters squared",
         2.0f,
         2.0f,
         0.5f,
         false,
         0.0f,
         1.0f,
         1000.0f,
         1,
         1,
         {1.0f, 0.5f, 0.0f},
         {{0.0f, 0.125f}}},
        {"balance turns odd groups",
         2.0f,
         3.0f,
         1.0f,
         true,
         0.0f,
         1.0f,
         1000.0f,
         1,
         1,
         {1.0f, 0.5f, 0.0f},
         {{0.0f, c_fThird, 2.0f * c_fThird}, {1.0f / 6.0f, 0.5f, 5.0f / 6.0f}}},
        {"higher frequency",
         4.0f,
         1.0f,
         1.0f,
         false,
         0.0f,
         1.0f,
         1000.0f,
         1,
         1,
         {1.0f, 0.75f, 0.5f, 0.25f, 0.0f},
         {{0.0f}}},
        {"frequency profile halves the interval",
         2.0f,
         1.0f,
         1.0f,
         false,
         0.0f,
         1.0f,
         1000.0f,
         3,
         1,
         {1.0f, 0.75f, 0.5f, 0.25f, 0.0f},
         {{0.0f}}},
        {"count profile shapes the count",
         2.0f,
         4.0f,
         1.0f,
         false,
         0.0f,
         1.0f,
         1000.0f,
         1,
         3,
         {1.0f, 0.5f, 0.0f},
         {{0.0f, 0.5f}}},
        {"limit", 2.0f, 1.0f, 1.0f, false, 0.0f, 1.0f, 2.0f, 1, 1, {1.0f, 0.5f}, {{0.0f}}},
        {"spiral", 2.0f, 1.0f, 1.0f, false, 1.0f, 1.0f, 1000.0f, 1, 1, {1.0f, 0.5f, 0.0f}, {{0.0f}}},
        {"groups beyond the end count toward the limit",
         2.0f,
         1.0f,
         1.0f,
         false,
         1.0f,
         1.5f,
         2.0f,
         1,
         1,
         {1.0f},
         {{0.0f}}},
    };
    for (const SGroupCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // All rows share one mode, so each row writes all the settings that any row varies and
        // nothing carries over. MakeExact has to precede the curves, or it would erase the row's
        // spiral.
        MakeExact();
        SetBoundaries(0.0f, c.m_fLast);
        SetCurve(m_pMode->m_pFrequencyProperty, c.m_fFrequency);
        SetCurve(m_pMode->m_pCountProperty, c.m_fCount);
        SetCurve(m_pMode->m_pSweepProperty, c.m_fSweep);
        SetCurve(m_pMode->m_pSpiralProperty, c.m_fSpiral);
        SetCurve(m_pMode->m_pLimitProperty, c.m_fLimit);
        SetProfilePreset(m_pMode->m_pFrequencyProperty, c.m_nFrequencyPreset);
        SetProfilePreset(m_pMode->m_pCountProperty, c.m_nCountPreset);
        m_pMode->m_pBalanceProperty->SetBool(c.m_bBalance);
        const SModeRun run = Run(m_pMode);
        // False is the answer of a run that placed something; NothingPlacedAnswersTrue covers the
        // opposite.
        EXPECT_FALSE(run.m_bResult);

        // The index of the first group on the parent: groups beyond its end were counted.
        const int nSkipped = c.m_fLast > 1.0f ? static_cast<int>((c.m_fLast - 1.0f) / 0.5f + 0.5f) : 0;
        // Runs on across the groups, because the placements form one flat list.
        size_t nIndex = 0;
        for (size_t g = 0; g < c.m_vGroups.size(); ++g)
        {
            // Each group turns a tenth of the spiral further than the one before, and skipped
            // groups count too. In the last row the walk starts at 1.5, so nSkipped is int(0.5 /
            // 0.5 + 0.5) = 1 and the group at 1.0 is expected at 0.1 rather than 0.
            const float fSpiral = 0.1f * c.m_fSpiral * static_cast<float>(g + static_cast<size_t>(nSkipped));
            // A single list of angles serves all groups; two lists alternate between even and odd
            // groups.
            for (float fAngle : c.m_vAngles[g % c.m_vAngles.size()])
            {
                // Stops the test before the list is read past its end when a run placed too few
                // children.
                ASSERT_LT(nIndex, run.m_vPlacements.size());
                const SPlacement& placement = run.m_vPlacements[nIndex++];
                EXPECT_NEAR(placement.m_fAbsolutePercent, c.m_vGroups[g], 1e-6f) << "group " << g;
                // The relative position is measured over the boundaries, which start at 0 here:
                // 1.0 with a last boundary of 1.5 gives about 0.667.
                EXPECT_NEAR(placement.m_fRelativePercent, c.m_vGroups[g] / c.m_fLast, 1e-6f) << "group " << g;
                EXPECT_NEAR(placement.m_fAnglePercent, fAngle + fSpiral, 1e-5f) << "group " << g;
                EXPECT_EQ(placement.m_nFlip, 2);
                EXPECT_FALSE(placement.m_bRejected);
            }
        }
        // The loop alone would not notice surplus placements.
        EXPECT_EQ(run.m_vPlacements.size(), nIndex);
    }
}

TEST_F(IntervalGenerationTest, NothingPlacedAnswersTrue)
{
    MakeExact();
    // The edit asks for two extra children, so the empty lists below show that it adds none when
    // the mode has no groups to place.
    SetChildCountEdit(2);
    SetCurve(m_pMode->m_pFrequencyProperty, 0.0f);
    SModeRun run = Run(m_pMode);
    EXPECT_TRUE(run.m_bResult);
    EXPECT_TRUE(run.m_vPlacements.empty());

    // With the frequency restored, the empty range between the boundaries is the only reason left
    // for placing nothing.
    SetCurve(m_pMode->m_pFrequencyProperty, 2.0f);
    SetBoundaries(0.4f, 0.4f);
    run = Run(m_pMode);
    EXPECT_TRUE(run.m_bResult);
    EXPECT_TRUE(run.m_vPlacements.empty()) << "not even the edit's children";
    EXPECT_EQ(run.m_fFirst, 0.4f);
    EXPECT_EQ(run.m_fLast, 0.4f);
}

TEST_F(IntervalGenerationTest, SweepIsEvaluatedAgainForEveryChild)
{
    MakeExact();
    SetCurve(m_pMode->m_pCountProperty, 5.0f);
    SetCurve(m_pMode->m_pSweepProperty, 0.7f, 0.3f);
    const SModeRun run = Run(m_pMode);
    ASSERT_EQ(run.m_vPlacements.size(), 15u);
    std::set<float> sScales;
    for (size_t i = 0; i < run.m_vPlacements.size(); ++i)
    {
        const size_t j = i % 5;
        // The first child stands at 0 whatever the sweeps are, and its scale would be 0 / 0.
        if (j == 0)
        {
            EXPECT_EQ(run.m_vPlacements[i].m_fAnglePercent, 0.0f);
            continue;
        }
        // angle = W' x W x j / 5 with both sweeps inside 0.7 +- 0.3.
        const float fScale = run.m_vPlacements[i].m_fAnglePercent / (static_cast<float>(j) / 5.0f);
        // The limits are the squares of the smallest and largest sweep: 0.4 x 0.4 = 0.16 and 1.0 x
        // 1.0 = 1.
        EXPECT_GE(fScale, 0.16f - 1e-5f);
        EXPECT_LE(fScale, 1.0f + 1e-5f);
        sScales.insert(fScale);
    }
    // Sweeps drawn only once per group would give about three different scales for the three
    // groups.
    EXPECT_GT(sScales.size(), 4u);
}

// Relies on both runs starting from the same random state; the angles are then compared exactly,
// since equal draws give equal floats.
TEST_F(IntervalGenerationTest, SweepDrawsFromTheSpiralStream)
{
    MakeExact();
    SetCurve(m_pMode->m_pCountProperty, 3.0f);
    SetCurve(m_pMode->m_pSweepProperty, 0.7f, 0.3f);
    const SModeRun a = Run(m_pMode);
    // One draw fewer from the placement stream: the sweeps, drawn from the spiral stream, stay.
    m_pMode->m_pSpreadProperty->m_bUseVariance = 0;
    const SModeRun b = Run(m_pMode);
    ASSERT_EQ(a.m_vPlacements.size(), 9u);
    ASSERT_EQ(b.m_vPlacements.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(a.m_vPlacements[i].m_fAnglePercent, b.m_vPlacements[i].m_fAnglePercent) << i;
}

TEST_F(IntervalGenerationTest, ScatterBelowTheFirstBoundaryIsRejected)
{
    MakeExact();
    SetBoundaries(0.5f, 1.0f);
    // Interval 0.5; a spread of 1 scatters by up to a quarter of the parent around each group.
    SetCurve(m_pMode->m_pSpreadProperty, 1.0f);
    // Twelve children in each of the two groups, at 1.0 and 0.5, make it very likely that some of
    // the lower group land below the boundary.
    SetCurve(m_pMode->m_pCountProperty, 12.0f);
    const SModeRun run = Run(m_pMode);
    ASSERT_EQ(run.m_vPlacements.size(), 24u);
    int nRejected = 0;
    for (size_t i = 0; i < run.m_vPlacements.size(); ++i)
    {
        const SPlacement& placement = run.m_vPlacements[i];
        const float v = i < 12 ? 1.0f : 0.5f;
        EXPECT_LE(std::fabs(placement.m_fAbsolutePercent - v), 0.25f + 1e-6f) << i;
        EXPECT_LE(placement.m_fAbsolutePercent, 1.0f);
        // The relative position goes negative below the first boundary: 0.4 gives (0.4 - 0.5) /
        // 0.5 = -0.2. Rejected children stay in the list, which is why all 24 are still there.
        EXPECT_NEAR(placement.m_fRelativePercent, (placement.m_fAbsolutePercent - 0.5f) / 0.5f, 1e-5f);
        EXPECT_EQ(static_cast<bool>(placement.m_bRejected), placement.m_fAbsolutePercent < 0.5f) << i;
        nRejected += placement.m_bRejected;
    }
    // Without a rejected child the comparison in the loop would have tested only one side.
    EXPECT_GT(nRejected, 0);
}

TEST_F(IntervalGenerationTest, EditAddsChildrenAnywhereInTheBoundaries)
{
    MakeExact();
    SetBoundaries(0.2f, 0.8f);
    SetChildCountEdit(3);
    SetCurve(m_pMode->m_pCountProperty, 1.0f);
    // Groups at 0.8 and 0.3, then three extra children.
    const SModeRun run = Run(m_pMode);
    ASSERT_EQ(run.m_vPlacements.size(), 5u);
    EXPECT_NEAR(run.m_vPlacements[0].m_fAbsolutePercent, 0.8f, 1e-6f);
    EXPECT_NEAR(run.m_vPlacements[1].m_fAbsolutePercent, 0.3f, 1e-6f);
    for (size_t i = 2; i < 5; ++i)
    {
        const SPlacement& placement = run.m_vPlacements[i];
        EXPECT_GT(placement.m_fRelativePercent, 0.0f);
        EXPECT_LT(placement.m_fRelativePercent, 1.0f);
        EXPECT_NEAR(placement.m_fAbsolutePercent, 0.2f + 0.6f * placement.m_fRelativePercent, 1e-6f);
        EXPECT_GT(placement.m_fAnglePercent, 0.0f);
        EXPECT_LT(placement.m_fAnglePercent, 1.0f);
    }
}

TEST_F(IntervalGenerationTest, AlignmentIsScaledWithTheSweep)
{
    MakeExact();
    SetCurve(m_pMode->m_pCountProperty, 2.0f);
    SetCurve(m_pMode->m_pSweepProperty, 0.5f);
    SetCurve(m_pMode->m_pSpiralProperty, 1.0f);
    m_pMode->m_pBalanceProperty->SetBool(true);
    // The baseline already holds sweep, balance and spiral. Only the alignment settings change
    // afterwards, so the differences measure alignment alone.
    const SModeRun plain = Run(m_pMode);
    ASSERT_EQ(plain.m_vPlacements.size(), 6u);
    m_pMode->m_pAlignProperty->SetBool(true);
    m_pMode->m_pAlignStyleProperty->SetInt(1);
    const SModeRun group = Run(m_pMode);
    m_pMode->m_pAlignStyleProperty->SetInt(0);
    const SModeRun individual = Run(m_pMode);
    // Style 1 uses this one angle, taken at the start of the parent, for all children. Style 0
    // asks for the angle at each child's own position.
    const float G = m_pMode->ComputeAlignAngle(0.0f, m_pParent) - 0.25f;
    ASSERT_EQ(group.m_vPlacements.size(), 6u);
    ASSERT_EQ(individual.m_vPlacements.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        const float fBase = plain.m_vPlacements[i].m_fAnglePercent;
        const float v = plain.m_vPlacements[i].m_fAbsolutePercent;
        // Sweep 0.5 twice: the alignment angle enters a quarter.
        EXPECT_NEAR(group.m_vPlacements[i].m_fAnglePercent, fBase + 0.25f * G, 1e-5f) << i;
        EXPECT_NEAR(individual.m_vPlacements[i].m_fAnglePercent,
                    fBase + 0.25f * (m_pMode->ComputeAlignAngle(v, m_pParent) - 0.25f), 1e-5f)
            << i;
    }
}

TEST_F(IntervalGenerationTest, DensityStepsAndPropertyQuestions)
{
    SetCurve(m_pMode->m_pFrequencyProperty, 2.0f);
    m_pMode->DecreaseDensity();
    // A step down multiplies by 0.9 and a step up by 1.1, so the two do not cancel: 2 becomes 1.8
    // and then 1.98.
    EXPECT_FLOAT_EQ(m_pMode->m_pFrequencyProperty->m_fValue, 1.8f);
    m_pMode->IncreaseDensity();
    EXPECT_FLOAT_EQ(m_pMode->m_pFrequencyProperty->m_fValue, 1.98f);

    // Of the flag pairs tried here, balance is shown only for false and true.
    EXPECT_TRUE(m_pMode->HidesProperty(m_pMode->m_pBalanceProperty, false, false));
    EXPECT_TRUE(m_pMode->HidesProperty(m_pMode->m_pBalanceProperty, true, true));
    EXPECT_FALSE(m_pMode->HidesProperty(m_pMode->m_pBalanceProperty, false, true));
    EXPECT_FALSE(m_pMode->HidesProperty(m_pGenerator->m_pLastProperty, true, false));

    // The casts give the braced list a single element type, which the range-based for needs to
    // deduce it. Clearing the flags removes the marks of earlier changes, so the first update
    // finds nothing to regenerate.
    for (EyeProperty* pProperty :
         {static_cast<EyeProperty*>(m_pMode->m_pFrequencyProperty),
          static_cast<EyeProperty*>(m_pMode->m_pCountProperty),
          static_cast<EyeProperty*>(m_pMode->m_pSweepProperty),
          static_cast<EyeProperty*>(m_pMode->m_pSpreadProperty),
          static_cast<EyeProperty*>(m_pMode->m_pSpiralProperty),
          static_cast<EyeProperty*>(m_pMode->m_pLimitProperty), m_pMode->m_pAlignStyleProperty,
          m_pMode->m_pAlignProperty, m_pMode->m_pBalanceProperty})
        pProperty->m_bModified = 0;
    m_pMode->UpdateChangeFlags();
    EXPECT_FALSE(m_pMode->GetRegenerate());
    m_pMode->m_pBalanceProperty->m_bModified = 1;
    m_pMode->UpdateChangeFlags();
    EXPECT_TRUE(m_pMode->GetRegenerate());
    EXPECT_FALSE(m_pMode->GetRebuildPropertyBar());
}
} // namespace
