// The "Bifurcation", "Flood" and "Parent" generation modes: children at the parent's split points
// with balance and alternating alignment, children scattered over the whole parent, and children in
// the parent's place.
#include "model/graph/BifurcationGeneration.h"
#include "tests/model/graph/GenerationModeTestKit.h"

#include <algorithm>
#include <string>

namespace
{
class BifurcationGenerationTest : public CGenerationModeTest
{
  protected:
    // The base SetUp comes first because the modes are looked up in what it prepares. A failed
    // ASSERT here makes the test framework skip the test body, so the tests can use the three
    // pointers without checking them again.
    void SetUp() override
    {
        CGenerationModeTest::SetUp();
        m_pBifurcation = Mode<CGenAlgBifurcation>(eModeBifurcation);
        m_pFlood = Mode<CGenAlgFlood>(eModeFlood);
        m_pParentMode = Mode<CGenAlgParent>(eModeParent);
        ASSERT_NE(m_pBifurcation, nullptr);
        ASSERT_NE(m_pFlood, nullptr);
        ASSERT_NE(m_pParentMode, nullptr);
    }
    CGenAlgBifurcation* m_pBifurcation = nullptr;
    CGenAlgFlood* m_pFlood = nullptr;
    CGenAlgParent* m_pParentMode = nullptr;
};

TEST_F(BifurcationGenerationTest, PropertiesAndDefaults)
{
    // Pairs each full property name with the member that should hold it. Comparing addresses shows
    // that the lookup reaches the very object the mode reads, not another property of equal value.
    const std::pair<const char*, EyeProperty*> aNames[] = {
        {"Generation:Bifurcation:Threshold", m_pBifurcation->m_pThresholdProperty},
        {"Generation:Bifurcation:Spacing", m_pBifurcation->m_pSpacingProperty},
        {"Generation:Bifurcation:Balance", m_pBifurcation->m_pBalanceProperty},
        {"Generation:Bifurcation:Locality", m_pBifurcation->m_pLocalityProperty},
        {"Generation:Bifurcation:Align", m_pBifurcation->m_pAlignProperty},
        {"Generation:Bifurcation:Act", m_pBifurcation->m_pActProperty},
        {"Generation:Flood:Absolute", m_pFlood->m_cProperties.m_pAbsolute},
        {"Generation:Flood:+ Relative", m_pFlood->m_cProperties.m_pRelative},
        {"Generation:Parent:Absolute", m_pParentMode->m_cProperties.m_pAbsolute},
        {"Generation:Parent:+ Relative", m_pParentMode->m_cProperties.m_pRelative}};
    for (const auto& [szName, pProperty] : aNames)
    {
        // Checked first because a null member would otherwise compare equal to a failed lookup
        // that also gives null.
        ASSERT_NE(pProperty, nullptr) << szName;
        EXPECT_EQ(m_pGenerator->FindProperty(szName), pProperty) << szName;
    }
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    // The order of the names matters: index 0 is the choice before bend edits, and a later test
    // sets the property by that index.
    ASSERT_TRUE(m_pBifurcation->m_pActProperty->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Before bend edits", "After bend edits"}));
    EXPECT_EQ(m_pBifurcation->m_pThresholdProperty->m_fValue, 0.5f);
    EXPECT_EQ(m_pBifurcation->m_pSpacingProperty->m_fValue, 0.1f);
    EXPECT_EQ(m_pBifurcation->m_pAlignProperty->m_fValueMax, 1.0f);
    EXPECT_EQ(m_pBifurcation->m_pThresholdProperty->m_pProfileCurve, nullptr);
    EXPECT_NE(m_pBifurcation->m_pSpacingProperty->m_pProfileCurve, nullptr);
    // The casts give the braced list one common pointer type, which the loop needs to deduce it.
    for (CGenerationAlgorithm* pMode :
         {static_cast<CGenerationAlgorithm*>(m_pBifurcation), static_cast<CGenerationAlgorithm*>(m_pFlood),
          static_cast<CGenerationAlgorithm*>(m_pParentMode)})
        EXPECT_TRUE(pMode->DependsOnParentDetail());
}

TEST_F(BifurcationGenerationTest, SharedContract)
{
    // Bifurcation makes its children from the parent's split points, so without these two the
    // contract would be checked on an empty result. Flood and Parent take their counts from
    // properties and need no such setup.
    m_pParent->m_vBifurcations = {{0.3f, 0.1f}, {0.6f, 0.7f}};
    ExpectSharedContract(m_pBifurcation);
}

TEST_F(BifurcationGenerationTest, SharedContractFlood)
{
    ExpectSharedContract(m_pFlood);
}

TEST_F(BifurcationGenerationTest, SharedContractParent)
{
    ExpectSharedContract(m_pParentMode);
}

TEST_F(BifurcationGenerationTest, SplitPointsAreAskedWithTheModesValues)
{
    // A threshold of 0.75 keeps the first two recorded arguments apart: they are 0.75 and 1 - 0.75
    // = 0.25, which would be equal at the default of 0.5.
    SetCurve(m_pBifurcation->m_pThresholdProperty, 0.75f);
    SetCurve(m_pBifurcation->m_pSpacingProperty, 0.3f);
    SetCurve(m_pBifurcation->m_pLocalityProperty, 0.4f);
    struct
    {
        int m_nAct;
        bool m_bBeforeBends;
    } const aCases[] = {{0, true}, {1, false}};
    for (const auto& c : aCases)
    {
        m_pBifurcation->m_pActProperty->SetInt(c.m_nAct);
        Run(m_pBifurcation);
        // The test parent keeps the arguments of its last split-point query, so they are read
        // right after the run. The third, 0.15, is half the spacing of 0.3; locality passes
        // through unchanged.
        EXPECT_FLOAT_EQ(m_pParent->m_afBifurcationArguments[0], 0.75f);
        EXPECT_FLOAT_EQ(m_pParent->m_afBifurcationArguments[1], 0.25f);
        EXPECT_FLOAT_EQ(m_pParent->m_afBifurcationArguments[2], 0.15f);
        EXPECT_FLOAT_EQ(m_pParent->m_afBifurcationArguments[3], 0.4f);
        EXPECT_EQ(m_pParent->m_bBifurcationBeforeBends, c.m_bBeforeBends);
    }
}

// One row for the split-point test. Each pair is a position along the parent, as a fraction of its
// length, and an angle in whole turns.
struct SSplitCase
{
    const char* m_szName;
    float m_fFirst;
    float m_fLast;
    float m_fBalance;
    std::vector<std::pair<float, float>> m_vPoints;
    std::vector<std::pair<float, float>> m_vExpected;
};

TEST_F(BifurcationGenerationTest, SplitPointsInsideTheBoundariesAndApartByBalance)
{
    // With boundaries 0.2 and 0.8 the points at 0.1 and 0.9 fall outside. The angles are uneven so
    // that the balance rows have something to drop.
    const std::vector<std::pair<float, float>> vPoints = {
        {0.1f, 0.0f}, {0.3f, 0.1f}, {0.4f, 0.2f}, {0.5f, 0.5f}, {0.6f, 0.6f}, {0.7f, 0.9f}, {0.9f, 0.3f}};
    // With a balance of 0.25, angle 0.1 is kept, 0.2 is too near it, 0.5 is kept, 0.6 is too near
    // 0.5, and 0.9 is kept. With 0.35 over the whole parent the kept angles are 0.0, 0.5, 0.9 and
    // 0.3, the last being 0.4 of a turn from 0.9 when measured the short way round.
    const SSplitCase aCases[] = {
        {"every point inside",
         0.2f,
         0.8f,
         0.0f,
         vPoints,
         {{0.3f, 0.1f}, {0.4f, 0.2f}, {0.5f, 0.5f}, {0.6f, 0.6f}, {0.7f, 0.9f}}},
        // Compared with the angle of the last accepted point.
        {"balance a quarter turn", 0.2f, 0.8f, 0.25f, vPoints, {{0.3f, 0.1f}, {0.5f, 0.5f}, {0.7f, 0.9f}}},
        {"boundaries inclusive",
         0.3f,
         0.7f,
         0.0f,
         vPoints,
         {{0.3f, 0.1f}, {0.4f, 0.2f}, {0.5f, 0.5f}, {0.6f, 0.6f}, {0.7f, 0.9f}}},
        {"whole parent",
         0.0f,
         1.0f,
         0.35f,
         vPoints,
         {{0.1f, 0.0f}, {0.5f, 0.5f}, {0.7f, 0.9f}, {0.9f, 0.3f}}},
        {"not a branch", 0.0f, 1.0f, 0.0f, {}, {}},
    };
    for (const SSplitCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SetBoundaries(c.m_fFirst, c.m_fLast);
        SetCurve(m_pBifurcation->m_pBalanceProperty, c.m_fBalance);
        // Without alignment the split point's own angle comes through unchanged, which is why the
        // angle below can be compared exactly.
        SetCurve(m_pBifurcation->m_pAlignProperty, 0.0f);
        m_pParent->m_vBifurcations = c.m_vPoints;
        const SModeRun run = Run(m_pBifurcation);
        // False is the normal outcome, even for the row without split points; equal boundaries
        // give true in a later test.
        EXPECT_FALSE(run.m_bResult);
        EXPECT_EQ(run.m_fFirst, c.m_fFirst);
        EXPECT_EQ(run.m_fLast, c.m_fLast);
        // Has to stop the test on a mismatch, because the loop indexes the placements by the
        // expected count.
        ASSERT_EQ(run.m_vPlacements.size(), c.m_vExpected.size());
        for (size_t i = 0; i < c.m_vExpected.size(); ++i)
        {
            const SPlacement& placement = run.m_vPlacements[i];
            EXPECT_NEAR(placement.m_fAbsolutePercent, c.m_vExpected[i].first, 1e-6f) << i;
            // The relative position rescales the absolute one to the boundaries: 0.3 between 0.2
            // and 0.8 gives 0.1 / 0.6, about 0.167.
            EXPECT_NEAR(placement.m_fRelativePercent,
                        (c.m_vExpected[i].first - c.m_fFirst) / (c.m_fLast - c.m_fFirst), 1e-5f)
                << i;
            EXPECT_EQ(placement.m_fAnglePercent, c.m_vExpected[i].second) << i;
            EXPECT_EQ(placement.m_nFlip, 2);
            EXPECT_FALSE(placement.m_bFromParent);
        }
    }
}

TEST_F(BifurcationGenerationTest, AlignPullsChildrenToAlternatingSides)
{
    SetBoundaries(0.0f, 1.0f);
    m_pParent->m_vBifurcations = {{0.2f, 0.1f}, {0.4f, 0.8f}, {0.6f, 0.35f}, {0.8f, 0.6f}};
    // The reported angle is y + align * (t - y), and the loop solves it for t. With y = 0.1 and
    // align = 0.5, a report of 0.2 gives t = 0.1 / 0.5 + 0.1 = 0.3. Align is the divisor, so 0
    // cannot be added to this list.
    for (float fAlign : {1.0f, 0.5f})
    {
        SCOPED_TRACE(fAlign);
        SetCurve(m_pBifurcation->m_pAlignProperty, fAlign);
        const SModeRun run = Run(m_pBifurcation);
        ASSERT_EQ(run.m_vPlacements.size(), 4u);
        float fPreviousSide = 0.0f;
        for (size_t i = 0; i < 4; ++i)
        {
            const float x = m_pParent->m_vBifurcations[i].first;
            const float y = m_pParent->m_vBifurcations[i].second;
            const float A = m_pBifurcation->ComputeAlignAngle(x, m_pParent);
            // The target t = A -+ 0.25 moved by whole turns near the reported angle.
            const float t = (run.m_vPlacements[i].m_fAnglePercent - y) / fAlign + y;
            // The target lies within half a turn of the split point's own angle, so a child is
            // turned the short way. The small margin covers rounding in the division.
            EXPECT_GE(t - y, -0.5f - 1e-5f) << i;
            EXPECT_LT(t - y, 0.5f + 1e-5f) << i;
            // Shifting by half a turn before wrapping and back afterwards gives a signed
            // difference: t - A = 0.75 becomes 1.25, wraps to 0.25 and ends as -0.25.
            const float fSide = WrapTurn(t - A + 0.5f) - 0.5f; // +-0.25
            EXPECT_NEAR(std::fabs(fSide), 0.25f, 1e-4f) << i;
            // The first child has no predecessor and its side may be either one, so the comparison
            // starts at the second.
            if (i > 0)
            {
                EXPECT_NEAR(fSide, -fPreviousSide, 1e-4f) << "children alternate sides: " << i;
            }
            fPreviousSide = fSide;
        }
    }

    // The first side is drawn per parent.
    SetCurve(m_pBifurcation->m_pAlignProperty, 1.0f);
    std::vector<float> vSides;
    // One seed shows a single first side, so thirty are collected and both signs must turn up
    // among them.
    for (uint32_t nSeed = 1; nSeed <= 30; ++nSeed)
    {
        const SModeRun run = Run(m_pBifurcation, nSeed);
        ASSERT_EQ(run.m_vPlacements.size(), 4u);
        // 0.2 is the position of the first split point set above. With full alignment the reported
        // angle is the target itself, so no solving for t is needed here.
        const float A = m_pBifurcation->ComputeAlignAngle(0.2f, m_pParent);
        vSides.push_back(WrapTurn(run.m_vPlacements[0].m_fAnglePercent - A + 0.5f) - 0.5f);
    }
    EXPECT_TRUE(std::any_of(vSides.begin(), vSides.end(), [](float f) { return f > 0.0f; }));
    EXPECT_TRUE(std::any_of(vSides.begin(), vSides.end(), [](float f) { return f < 0.0f; }));
}

TEST_F(BifurcationGenerationTest, EditChildrenAndEqualBoundaries)
{
    // No split points are set yet, so the two placements of the first run can come from the edit
    // alone.
    SetChildCountEdit(2);
    SetBoundaries(0.25f, 0.75f);
    // Not a branch: only the edit's extra children, inside the boundaries.
    SModeRun run = Run(m_pBifurcation);
    EXPECT_FALSE(run.m_bResult);
    ASSERT_EQ(run.m_vPlacements.size(), 2u);
    for (const SPlacement& placement : run.m_vPlacements)
    {
        // The width of the boundaries is 0.75 - 0.25 = 0.5, so a relative position of 0.5 lands at
        // 0.5 on the parent.
        EXPECT_NEAR(placement.m_fAbsolutePercent, 0.25f + 0.5f * placement.m_fRelativePercent, 1e-6f);
        EXPECT_GT(placement.m_fAnglePercent, 0.0f);
        EXPECT_LT(placement.m_fAnglePercent, 1.0f);
    }

    m_pParent->m_vBifurcations = {{0.5f, 0.2f}};
    // The split point sits exactly on both boundaries and the edit still asks for two children,
    // yet a range of zero width yields none and the run reports true.
    SetBoundaries(0.5f, 0.5f);
    run = Run(m_pBifurcation);
    EXPECT_TRUE(run.m_bResult);
    EXPECT_TRUE(run.m_vPlacements.empty());
}

TEST_F(BifurcationGenerationTest, BifurcationDensityAndAlignReset)
{
    // The threshold works against density: a decrease raises it by 0.1 and an increase lowers it
    // by 0.1, stopping at 0. So 0.05 goes to 0.15 or to 0.
    struct
    {
        float m_fValue;
        float m_fDecreased;
        float m_fIncreased;
    } const aCases[] = {{0.5f, 0.6f, 0.4f}, {0.05f, 0.15f, 0.0f}, {0.0f, 0.1f, 0.0f}};
    for (const auto& c : aCases)
    {
        SetCurve(m_pBifurcation->m_pThresholdProperty, c.m_fValue);
        m_pBifurcation->DecreaseDensity();
        EXPECT_FLOAT_EQ(m_pBifurcation->m_pThresholdProperty->m_fValue, c.m_fDecreased);
        // Set again because DecreaseDensity has just changed the value.
        SetCurve(m_pBifurcation->m_pThresholdProperty, c.m_fValue);
        m_pBifurcation->IncreaseDensity();
        EXPECT_FLOAT_EQ(m_pBifurcation->m_pThresholdProperty->m_fValue, c.m_fIncreased);
    }
    SetCurve(m_pBifurcation->m_pAlignProperty, 0.7f);
    m_pBifurcation->ResetAlign();
    EXPECT_EQ(m_pBifurcation->m_pAlignProperty->m_fValue, 0.0f);
}

// Counts expected for both modes. In the second row 3 + 0.5 * 10 gives 8; in the third 2 + 0.25 *
// 10 = 4.5 is cut to 4.
struct SCountCase
{
    float m_fAbsolute;
    float m_fRelative;
    float m_fLength;
    size_t m_nFlood;
    size_t m_nParent;
};

TEST_F(BifurcationGenerationTest, FloodAndParentCounts)
{
    // Absolute has the integer option (+0.5): its whole part counts, plus the usable length times
    // + Relative, truncated.
    const SCountCase aCases[] = {
        {1.0f, 0.0f, 10.0f, 1, 1},  {3.0f, 0.5f, 10.0f, 8, 8},  {2.0f, 0.25f, 10.0f, 4, 4},
        {0.0f, 0.15f, 10.0f, 1, 1}, {2.0f, 0.07f, 10.0f, 2, 2}, {0.0f, 0.0f, 10.0f, 0, 0},
    };
    for (const SCountCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fAbsolute << " + " << c.m_fRelative << " x " << c.m_fLength);
        for (CGenerationAlgorithm* pMode : {static_cast<CGenerationAlgorithm*>(m_pFlood),
                                            static_cast<CGenerationAlgorithm*>(m_pParentMode)})
        {
            // Each mode has its own pair of properties, so both pairs get the same values before
            // the two runs.
            SParentCountProperties& p =
                pMode == m_pFlood ? m_pFlood->m_cProperties : m_pParentMode->m_cProperties;
            SetCurve(p.m_pAbsolute, c.m_fAbsolute);
            SetCurve(p.m_pRelative, c.m_fRelative);
        }
        m_pParent->m_fLength = c.m_fLength;
        const SModeRun flood = Run(m_pFlood);
        const SModeRun parent = Run(m_pParentMode);
        EXPECT_FALSE(flood.m_bResult);
        EXPECT_FALSE(parent.m_bResult);
        EXPECT_EQ(flood.m_vPlacements.size(), c.m_nFlood);
        EXPECT_EQ(parent.m_vPlacements.size(), c.m_nParent);
    }
}

TEST_F(BifurcationGenerationTest, FloodScattersOverTheWholeParentIgnoringBoundaries)
{
    // The boundaries are kept narrow so that children spread over the whole parent mostly fall
    // outside them.
    SetBoundaries(0.4f, 0.5f);
    SetCurve(m_pFlood->m_cProperties.m_pAbsolute, 50.0f);
    SModeRun run;
    // Values no boundary can have: finding them unchanged after the call shows that Generate wrote
    // neither. Generate is called directly because the presets must be in place beforehand.
    run.m_fFirst = -7.0f;
    run.m_fLast = -8.0f;
    run.m_bResult = m_pFlood->Generate(7, run.m_vPlacements, 10.0f, m_pParent, &run.m_fFirst, &run.m_fLast);
    EXPECT_FALSE(run.m_bResult);
    EXPECT_EQ(run.m_fFirst, -7.0f) << "Flood reports no boundaries";
    EXPECT_EQ(run.m_fLast, -8.0f);
    ASSERT_EQ(run.m_vPlacements.size(), 50u);
    int nOutside = 0;
    for (const SPlacement& placement : run.m_vPlacements)
    {
        // Exactly equal because the range is the whole parent, so there is nothing to rescale.
        EXPECT_EQ(placement.m_fAbsolutePercent, placement.m_fRelativePercent);
        EXPECT_GT(placement.m_fAbsolutePercent, 0.0f);
        EXPECT_LT(placement.m_fAbsolutePercent, 1.0f);
        EXPECT_GT(placement.m_fAnglePercent, 0.0f);
        EXPECT_LT(placement.m_fAnglePercent, 1.0f);
        EXPECT_FALSE(placement.m_bRejected);
        EXPECT_FALSE(placement.m_bFromParent);
        // The condition adds 1 or 0. An even spread would put about 45 of the 50 outside the tenth
        // between the boundaries, so the limit of 25 below leaves ample room.
        nOutside += placement.m_fAbsolutePercent < 0.4f || placement.m_fAbsolutePercent > 0.5f;
    }
    EXPECT_GT(nOutside, 25);

    const SModeRun other = Run(m_pFlood, 8);
    ASSERT_EQ(other.m_vPlacements.size(), 50u);
    EXPECT_NE(other.m_vPlacements[0].m_fAbsolutePercent, run.m_vPlacements[0].m_fAbsolutePercent);
}

TEST_F(BifurcationGenerationTest, ParentChildrenSitAtTheParentsStart)
{
    SetBoundaries(0.4f, 0.5f);
    SetCurve(m_pParentMode->m_cProperties.m_pAbsolute, 3.0f);
    SModeRun run;
    run.m_fFirst = -7.0f;
    // Passes null for the last boundary, which this mode has to accept.
    run.m_bResult = m_pParentMode->Generate(7, run.m_vPlacements, 10.0f, m_pParent, &run.m_fFirst, nullptr);
    EXPECT_FALSE(run.m_bResult);
    EXPECT_EQ(run.m_fFirst, -7.0f);
    ASSERT_EQ(run.m_vPlacements.size(), 3u);
    for (const SPlacement& placement : run.m_vPlacements)
    {
        EXPECT_EQ(placement.m_fAbsolutePercent, 0.0f);
        EXPECT_EQ(placement.m_fRelativePercent, 0.0f);
        EXPECT_EQ(placement.m_fAnglePercent, 0.0f);
        // Marks a child that takes the parent's place; the zero positions and angle alone would
        // also fit a child at the start.
        EXPECT_TRUE(placement.m_bFromParent);
        EXPECT_FALSE(placement.m_bRejected);
    }
    // Every parent gets the same records (no draws for positions or angles).
    const SModeRun other = Run(m_pParentMode, 99);
    // Seed 99 must give the same three records as seed 7 above.
    ASSERT_EQ(other.m_vPlacements.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        ExpectSamePlacement(other.m_vPlacements[i], run.m_vPlacements[i]);
}

TEST_F(BifurcationGenerationTest, FloodAndParentHideTheBoundariesWhileActive)
{
    for (CGenerationAlgorithm* pMode :
         {static_cast<CGenerationAlgorithm*>(m_pFlood), static_cast<CGenerationAlgorithm*>(m_pParentMode)})
    {
        SParentCountProperties& p =
            pMode == m_pFlood ? m_pFlood->m_cProperties : m_pParentMode->m_cProperties;
        // The mode's own two properties are hidden when everything is hidden or the mode is
        // inactive; the shared ones when everything is hidden or the mode is active.
        struct
        {
            bool m_bActive;
            bool m_bHideAll;
            bool m_bOwnHidden;
            bool m_bSharedHidden;
        } const aCases[] = {{true, false, false, true},
                            {false, false, true, false},
                            {true, true, true, true},
                            {false, true, true, true}};
        for (const auto& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << "active " << c.m_bActive << " hide all " << c.m_bHideAll);
            EXPECT_EQ(pMode->HidesProperty(p.m_pAbsolute, c.m_bHideAll, c.m_bActive), c.m_bOwnHidden);
            EXPECT_EQ(pMode->HidesProperty(p.m_pRelative, c.m_bHideAll, c.m_bActive), c.m_bOwnHidden);
            for (EyeProperty* pShared : {static_cast<EyeProperty*>(m_pGenerator->m_pFirstProperty),
                                         static_cast<EyeProperty*>(m_pGenerator->m_pLastProperty),
                                         static_cast<EyeProperty*>(m_pGenerator->m_pClipProperty),
                                         static_cast<EyeProperty*>(m_pGenerator->m_pPositionProperty),
                                         static_cast<EyeProperty*>(m_pGenerator->m_pRotationProperty)})
                EXPECT_EQ(pMode->HidesProperty(pShared, c.m_bHideAll, c.m_bActive), c.m_bSharedHidden)
                    << pShared->GetName();
            // A generator property outside the shared five and a property of another mode stay
            // visible to this mode in all four cases, even with hide all set.
            EXPECT_FALSE(
                pMode->HidesProperty(m_pGenerator->m_pSizeScalarProperty, c.m_bHideAll, c.m_bActive));
            EXPECT_FALSE(pMode->HidesProperty(m_pBifurcation->m_pAlignProperty, c.m_bHideAll, c.m_bActive));
        }

        // Both flags are cleared first, so the regeneration request further down can be traced to
        // + Relative alone.
        p.m_pAbsolute->m_bModified = 0;
        p.m_pRelative->m_bModified = 0;
        pMode->UpdateChangeFlags();
        EXPECT_FALSE(pMode->GetRegenerate());
        p.m_pRelative->m_bModified = 1;
        pMode->UpdateChangeFlags();
        EXPECT_TRUE(pMode->GetRegenerate());
    }
    // Bifurcation hides only its own properties.
    EXPECT_TRUE(m_pBifurcation->HidesProperty(m_pBifurcation->m_pActProperty, false, false));
    EXPECT_FALSE(m_pBifurcation->HidesProperty(m_pBifurcation->m_pActProperty, false, true));
    // Even with hide all set, this mode leaves the shared first boundary alone, unlike Flood and
    // Parent.
    EXPECT_FALSE(m_pBifurcation->HidesProperty(m_pGenerator->m_pFirstProperty, true, true));
}
} // namespace
