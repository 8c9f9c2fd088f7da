// The "Phyllotaxy" generation mode: nodes walked down from the last boundary, the six arrangements
// with their mirroring, the spiral, scatter and rejection below the first boundary, limits and
// alignment.
#include "model/graph/PhyllotaxyGeneration.h"
#include "tests/model/graph/GenerationModeTestKit.h"

#include <set>
#include <string>

namespace
{
// Common setup for the tests below. Each one sets properties and boundaries on m_pMode, calls Run
// and compares the placement records that come back, which are expected node by node from Last
// down to First.
class PhyllotaxyGenerationTest : public CGenerationModeTest
{
  protected:
    // A failed assert in here makes GoogleTest skip the test body, so the tests use m_pMode
    // without a null check of their own.
    void SetUp() override
    {
        CGenerationModeTest::SetUp();
        m_pMode = Mode<CGenAlgPhyllotaxy>(eModePhyllotaxy);
        ASSERT_NE(m_pMode, nullptr);
        // Internode 2 on a usable length of 8: nodes every quarter of the parent, at 1, 0.75 ... 0.
        m_pParent->m_fLength = 8.0f;
    }
    // Switches off what would move a record away from its node: alignment turns it, spread shifts
    // it along the parent, spiral adds a turn per node. Style, children per node, limit and
    // boundaries stay as they are, so a test that needs a particular one must set it.
    void MakeExact()
    {
        m_pMode->m_pAlignProperty->SetBool(false);
        SetCurve(m_pMode->m_pSpreadProperty, 0.0f);
        SetCurve(m_pMode->m_pSpiralProperty, 0.0f);
    }
    CGenAlgPhyllotaxy* m_pMode = nullptr;
};

TEST_F(PhyllotaxyGenerationTest, PropertiesAndDefaults)
{
    const std::pair<const char*, EyeProperty*> aNames[] = {
        {"Generation:Phyllotaxy:Arrangement:Style", m_pMode->m_pStyleProperty},
        {"Generation:Phyllotaxy:Arrangement:Children per node", m_pMode->m_pChildrenPerNodeProperty},
        {"Generation:Phyllotaxy:Arrangement:Align style", m_pMode->m_pAlignStyleProperty},
        {"Generation:Phyllotaxy:Arrangement:Align", m_pMode->m_pAlignProperty},
        {"Generation:Phyllotaxy:Nodes:Internode length", m_pMode->m_pInternodeLengthProperty},
        {"Generation:Phyllotaxy:Nodes:Spread", m_pMode->m_pSpreadProperty},
        {"Generation:Phyllotaxy:Nodes:Spiral", m_pMode->m_pSpiralProperty},
        {"Generation:Phyllotaxy:Nodes:Limit", m_pMode->m_pLimitProperty}};
    for (const auto& [szName, pProperty] : aNames)
    {
        // Without this stop, a missing property could compare null with null and pass.
        ASSERT_NE(pProperty, nullptr) << szName;
        EXPECT_EQ(m_pGenerator->FindProperty(szName), pProperty) << szName;
    }
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(m_pMode->m_pStyleProperty->GetChoices(vNames, vValues));
    // The order matters: the other tests choose a style by its number in this list, such as 1 for
    // the decussate pairs, 4 for "Alternating" and 5 for "Whorled".
    EXPECT_EQ(vNames, (std::vector<std::string>{"Opposite (distichous)", "Opposite (decussate)", "Opposite",
                                                "Alternating (distichous)", "Alternating", "Whorled"}));
    EXPECT_EQ(m_pMode->m_pStyleProperty->GetInt(), 0);
    EXPECT_EQ(m_pMode->m_pAlignStyleProperty->GetInt(), 1);
    EXPECT_EQ(m_pMode->m_pInternodeLengthProperty->m_fValue, 2.0f);
    EXPECT_EQ(m_pMode->m_pLimitProperty->m_fValue, 1000.0f);
    EXPECT_FALSE(m_pMode->m_pLimitProperty->m_bUseProfileCurve);
    EXPECT_NE(m_pMode->m_pLimitProperty->m_pProfileCurve, nullptr)
        << "the limit's curve is set although unused";
    EXPECT_TRUE(m_pMode->m_pSpiralProperty->m_bGenerationCurve);
    EXPECT_EQ(m_pMode->GetSpreadProperty(), m_pMode->m_pSpreadProperty);
    EXPECT_EQ(m_pMode->GetJumbleProperty(), nullptr);
    EXPECT_FALSE(m_pMode->DependsOnParentDetail());
}

TEST_F(PhyllotaxyGenerationTest, SharedContract)
{
    ExpectSharedContract(m_pMode);
}

// One arrangement and the records it must give. The outer list is as long as the pattern's repeat:
// one entry when all nodes look alike, two when nodes take turns.
struct SStyleCase
{
    const char* m_szName;
    int m_nStyle;
    float m_fChildrenPerNode;
    // Angle and flip of the records of node k: node k's list is the entry k % size.
    std::vector<std::vector<std::pair<float, int>>> m_vNodes;
};

TEST_F(PhyllotaxyGenerationTest, DeterministicArrangements)
{
    // The opposite styles are given 3 children per node and still expect pairs, so among these
    // cases the count matters in the whorls alone. Flips 0 and 1 tell the two sides of a pair
    // apart, while whorl records carry 2. In the decussate case node 1 sits at 0.25 and 0.75, and
    // node 2 is back at 0 and 0.5.
    const SStyleCase aCases[] = {
        {"opposite distichous", 0, 3.0f, {{{0.0f, 0}, {0.5f, 1}}}},
        {"opposite decussate", 1, 3.0f, {{{0.0f, 0}, {0.5f, 1}}, {{0.25f, 0}, {0.75f, 1}}}},
        {"whorl of three", 5, 3.0f, {{{0.0f, 2}, {1.0f / 3.0f, 2}, {2.0f / 3.0f, 2}}}},
        {"whorl of two sits half a turn apart", 5, 2.0f, {{{0.0f, 2}, {0.5f, 2}}}},
        {"whorl of one", 5, 1.0f, {{{0.0f, 2}}}},
        {"whorl of four", 5, 4.0f, {{{0.0f, 2}, {0.25f, 2}, {0.5f, 2}, {0.75f, 2}}}},
    };
    for (const SStyleCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        MakeExact();
        m_pMode->m_pStyleProperty->SetInt(c.m_nStyle);
        SetCurve(m_pMode->m_pChildrenPerNodeProperty, c.m_fChildrenPerNode);
        const SModeRun run = Run(m_pMode);
        // The mode answers false after a walk even though it placed records; true is what
        // NothingPlacedAnswersTrue expects.
        EXPECT_FALSE(run.m_bResult);
        size_t nIndex = 0;
        for (int k = 0; k < 5; ++k)
        {
            const float v = 1.0f - 0.25f * static_cast<float>(k);
            for (const auto& [fAngle, nFlip] : c.m_vNodes[static_cast<size_t>(k) % c.m_vNodes.size()])
            {
                ASSERT_LT(nIndex, run.m_vPlacements.size());
                const SPlacement& placement = run.m_vPlacements[nIndex++];
                EXPECT_NEAR(placement.m_fAbsolutePercent, v, 1e-6f) << "node " << k;
                EXPECT_NEAR(placement.m_fRelativePercent, v, 1e-6f) << "node " << k;
                EXPECT_NEAR(placement.m_fAnglePercent, fAngle, 1e-6f) << "node " << k;
                EXPECT_EQ(placement.m_nFlip, nFlip) << "node " << k;
                EXPECT_FALSE(placement.m_bRejected);
            }
        }
        EXPECT_EQ(run.m_vPlacements.size(), nIndex);
    }
}

TEST_F(PhyllotaxyGenerationTest, RandomArrangementsKeepTheirPairsAndAlternation)
{
    MakeExact();
    // "Opposite": a random turn per node, the pair half a turn apart.
    m_pMode->m_pStyleProperty->SetInt(2);
    SModeRun run = Run(m_pMode);
    ASSERT_EQ(run.m_vPlacements.size(), 10u);
    std::set<float> sTurns;
    for (size_t i = 0; i < 10; i += 2)
    {
        const SPlacement& a = run.m_vPlacements[i];
        const SPlacement& b = run.m_vPlacements[i + 1];
        // The turn is drawn from -0.5 up to but not including 0.5. The partner's angle is not
        // wrapped: a turn of 0.3 gives 0.8, and -0.2 gives 0.3.
        EXPECT_GE(a.m_fAnglePercent, -0.5f);
        EXPECT_LT(a.m_fAnglePercent, 0.5f);
        EXPECT_NEAR(b.m_fAnglePercent, a.m_fAnglePercent + 0.5f, 1e-6f);
        EXPECT_EQ(a.m_nFlip, 0);
        EXPECT_EQ(b.m_nFlip, 1);
        EXPECT_EQ(a.m_fAbsolutePercent, b.m_fAbsolutePercent);
        sTurns.insert(a.m_fAnglePercent);
    }
    // More than one distinct value shows that the turn is drawn per node and not once for the
    // whole parent.
    EXPECT_GT(sTurns.size(), 1u);

    // The alternating styles: one child per node, sides alternating, mirrored on one side.
    for (int nStyle : {3, 4})
    {
        SCOPED_TRACE(nStyle);
        m_pMode->m_pStyleProperty->SetInt(nStyle);
        run = Run(m_pMode);
        ASSERT_EQ(run.m_vPlacements.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
        {
            const SPlacement& placement = run.m_vPlacements[i];
            EXPECT_NEAR(placement.m_fAbsolutePercent, 1.0f - 0.25f * static_cast<float>(i), 1e-6f);
            ASSERT_TRUE(placement.m_nFlip == 0 || placement.m_nFlip == 1);
            if (i > 0)
            {
                EXPECT_NE(placement.m_nFlip, run.m_vPlacements[i - 1].m_nFlip);
            }
            if (nStyle == 3)
            {
                EXPECT_NEAR(placement.m_fAnglePercent, placement.m_nFlip == 1 ? 0.5f : 0.0f, 1e-6f);
            }
            else
            {
                const float I = placement.m_fAnglePercent - (placement.m_nFlip == 1 ? 0.5f : 0.0f);
                EXPECT_GE(I, -0.5f);
                EXPECT_LT(I, 0.5f);
            }
        }
    }

    // The starting side is drawn once per parent: it differs between parents.
    std::set<int> sFirstFlips;
    for (uint32_t nSeed = 1; nSeed <= 40; ++nSeed)
    {
        // The style is still 4 from the loop above. Each run has its own seed, and among the forty
        // both starting sides must turn up.
        const SModeRun parent = Run(m_pMode, nSeed);
        ASSERT_FALSE(parent.m_vPlacements.empty());
        sFirstFlips.insert(parent.m_vPlacements[0].m_nFlip);
    }
    EXPECT_EQ(sFirstFlips.size(), 2u);
}

// The spiral is a running sum: node 0 has none of it, and each later node adds one step to both of
// its records. Node 3 expects 0.3 and 0.8.
TEST_F(PhyllotaxyGenerationTest, SpiralAccumulatesFromNodeToNode)
{
    MakeExact();
    SetCurve(m_pMode->m_pSpiralProperty, 1.0f); // a tenth of a turn per node
    const SModeRun run = Run(m_pMode);
    ASSERT_EQ(run.m_vPlacements.size(), 10u);
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(run.m_vPlacements[2 * k].m_fAnglePercent, 0.1f * static_cast<float>(k), 1e-5f) << k;
        EXPECT_NEAR(run.m_vPlacements[2 * k + 1].m_fAnglePercent, 0.1f * static_cast<float>(k) + 0.5f, 1e-5f)
            << k;
    }
}

// Boundaries, limit and spiral going in, and the nodes that place records coming out. The two
// lists must have equal length, since the test reads both with the same index; they describe the
// first record of each pair.
struct SWalkCase
{
    const char* m_szName;
    float m_fFirst;
    float m_fLast;
    float m_fLimit;
    float m_fSpiral;
    std::vector<float> m_vNodes;
    std::vector<float> m_vAngles;
};

TEST_F(PhyllotaxyGenerationTest, WalkFromLastToFirstWithinTheLimit)
{
    // With Last at 1.5 and a limit of 3 the walk visits 1.5, 1.25 and 1.0. Just the third lies on
    // the parent, and by then two spiral steps of 0.1 have added up to 0.2. A limit of 0 means no
    // node at all, not an unlimited walk.
    const SWalkCase aCases[] = {
        {"inner boundaries", 0.25f, 0.75f, 1000.0f, 0.0f, {0.75f, 0.5f, 0.25f}, {0.0f, 0.0f, 0.0f}},
        {"limit of two nodes", 0.0f, 1.0f, 2.0f, 0.0f, {1.0f, 0.75f}, {0.0f, 0.0f}},
        // Nodes beyond the parent place nothing but count and add their spiral.
        {"nodes beyond the end", 0.0f, 1.5f, 3.0f, 1.0f, {1.0f}, {0.2f}},
        {"no limit", 0.0f, 1.0f, 0.0f, 0.0f, {}, {}},
    };
    for (const SWalkCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        MakeExact();
        SetBoundaries(c.m_fFirst, c.m_fLast);
        SetCurve(m_pMode->m_pLimitProperty, c.m_fLimit);
        SetCurve(m_pMode->m_pSpiralProperty, c.m_fSpiral);
        const SModeRun run = Run(m_pMode);
        // The answer is false in the case with limit 0 too, so an empty list alone does not make
        // it true.
        EXPECT_FALSE(run.m_bResult);
        EXPECT_EQ(run.m_fFirst, c.m_fFirst);
        EXPECT_EQ(run.m_fLast, c.m_fLast);
        ASSERT_EQ(run.m_vPlacements.size(), 2 * c.m_vNodes.size());
        for (size_t k = 0; k < c.m_vNodes.size(); ++k)
        {
            const SPlacement& placement = run.m_vPlacements[2 * k];
            EXPECT_NEAR(placement.m_fAbsolutePercent, c.m_vNodes[k], 1e-6f) << k;
            // The relative position is measured between the boundaries: 0.5 between 0.25 and 0.75
            // is halfway, and 1.0 with Last at 1.5 is about 0.667. Each case keeps First below
            // Last, so the divisor is not 0.
            EXPECT_NEAR(placement.m_fRelativePercent, (c.m_vNodes[k] - c.m_fFirst) / (c.m_fLast - c.m_fFirst),
                        1e-6f)
                << k;
            EXPECT_NEAR(placement.m_fAnglePercent, c.m_vAngles[k], 1e-5f) << k;
        }
    }
}

TEST_F(PhyllotaxyGenerationTest, ScatterBelowTheFirstBoundaryIsRejected)
{
    MakeExact();
    SetBoundaries(0.25f, 0.75f);
    // A spread of 1 scatters by up to half an internode distance (0.125) around each node.
    SetCurve(m_pMode->m_pSpreadProperty, 1.0f);
    m_pMode->m_pStyleProperty->SetInt(5);
    SetCurve(m_pMode->m_pChildrenPerNodeProperty, 12.0f);
    const SModeRun run = Run(m_pMode);
    ASSERT_EQ(run.m_vPlacements.size(), 36u);
    const float afNodes[] = {0.75f, 0.5f, 0.25f};
    int nRejected = 0;
    bool bScattered = false;
    for (size_t i = 0; i < run.m_vPlacements.size(); ++i)
    {
        const SPlacement& placement = run.m_vPlacements[i];
        const float v = afNodes[i / 12];
        EXPECT_LE(std::fabs(placement.m_fAbsolutePercent - v), 0.125f + 1e-6f) << i;
        bScattered = bScattered || std::fabs(placement.m_fAbsolutePercent - v) > 1e-4f;
        EXPECT_NEAR(placement.m_fRelativePercent, (placement.m_fAbsolutePercent - 0.25f) / 0.5f, 1e-5f);
        // Rejection looks at First alone. Scatter around 0.75 can reach 0.875, past Last, and such
        // a record is kept.
        EXPECT_EQ(static_cast<bool>(placement.m_bRejected), placement.m_fAbsolutePercent < 0.25f) << i;
        nRejected += placement.m_bRejected;
    }
    EXPECT_TRUE(bScattered);
    // Just the node at 0.25 can supply these, since scatter around 0.5 ends at 0.375. Without a
    // rejected record the comparison in the loop would have met one outcome only.
    EXPECT_GT(nRejected, 0);
}

TEST_F(PhyllotaxyGenerationTest, NothingPlacedAnswersTrue)
{
    MakeExact();
    SetChildCountEdit(3);
    // Equal boundaries: not even the edit's children.
    SetBoundaries(0.5f, 0.5f);
    SModeRun run = Run(m_pMode);
    EXPECT_TRUE(run.m_bResult);
    EXPECT_TRUE(run.m_vPlacements.empty());
    // No internode distance.
    SetBoundaries(0.0f, 1.0f);
    SetCurve(m_pMode->m_pInternodeLengthProperty, 0.0f);
    run = Run(m_pMode);
    EXPECT_TRUE(run.m_bResult);
    EXPECT_TRUE(run.m_vPlacements.empty());
}

TEST_F(PhyllotaxyGenerationTest, EditAddsChildrenAnywhereInTheBoundaries)
{
    MakeExact();
    SetBoundaries(0.2f, 0.6f);
    SetChildCountEdit(2);
    // Nodes at 0.6 and 0.35 (the next, 0.1, is below First), then the two extra children.
    const SModeRun run = Run(m_pMode);
    EXPECT_FALSE(run.m_bResult);
    ASSERT_EQ(run.m_vPlacements.size(), 6u);
    // The edit's records follow the four of the two nodes. They lie strictly between the
    // boundaries and carry flip 2, so they are not part of a mirrored pair.
    for (size_t i = 4; i < 6; ++i)
    {
        const SPlacement& placement = run.m_vPlacements[i];
        EXPECT_EQ(placement.m_nFlip, 2);
        EXPECT_GT(placement.m_fRelativePercent, 0.0f);
        EXPECT_LT(placement.m_fRelativePercent, 1.0f);
        EXPECT_NEAR(placement.m_fAbsolutePercent, 0.2f + 0.4f * placement.m_fRelativePercent, 1e-6f);
        EXPECT_GT(placement.m_fAnglePercent, 0.0f);
        EXPECT_LT(placement.m_fAnglePercent, 1.0f);
    }
}

// Style 0 draws no random angles, so the three runs differ by the alignment alone and the plain
// run serves as the baseline.
TEST_F(PhyllotaxyGenerationTest, AlignmentTurnsEachNode)
{
    MakeExact();
    const SModeRun plain = Run(m_pMode);
    ASSERT_EQ(plain.m_vPlacements.size(), 10u);
    m_pMode->m_pAlignProperty->SetBool(true);
    m_pMode->m_pAlignStyleProperty->SetInt(1);
    const SModeRun group = Run(m_pMode);
    m_pMode->m_pAlignStyleProperty->SetInt(0);
    const SModeRun individual = Run(m_pMode);
    // In the group style every node turns by one shared angle, taken at position 0 of the parent;
    // in the individual style the angle is taken at the node's own position. A quarter turn is
    // subtracted in both.
    const float G = m_pMode->ComputeAlignAngle(0.0f, m_pParent) - 0.25f;
    ASSERT_EQ(group.m_vPlacements.size(), 10u);
    ASSERT_EQ(individual.m_vPlacements.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
    {
        const float v = plain.m_vPlacements[i].m_fAbsolutePercent;
        EXPECT_NEAR(group.m_vPlacements[i].m_fAnglePercent, plain.m_vPlacements[i].m_fAnglePercent + G,
                    1e-5f);
        EXPECT_NEAR(individual.m_vPlacements[i].m_fAnglePercent,
                    plain.m_vPlacements[i].m_fAnglePercent + m_pMode->ComputeAlignAngle(v, m_pParent) - 0.25f,
                    1e-5f);
    }
}

TEST_F(PhyllotaxyGenerationTest, DensityStepsAndChangeFlags)
{
    SetCurve(m_pMode->m_pInternodeLengthProperty, 2.0f);
    // Density runs against the internode length: fewer children mean longer steps. From 2.0 one
    // step down gives 2.2 and one step up 1.8.
    m_pMode->DecreaseDensity();
    EXPECT_FLOAT_EQ(m_pMode->m_pInternodeLengthProperty->m_fValue, 2.2f);
    SetCurve(m_pMode->m_pInternodeLengthProperty, 2.0f);
    m_pMode->IncreaseDensity();
    EXPECT_FLOAT_EQ(m_pMode->m_pInternodeLengthProperty->m_fValue, 1.8f);

    EXPECT_TRUE(m_pMode->HidesProperty(m_pMode->m_pLimitProperty, false, false));
    EXPECT_FALSE(m_pMode->HidesProperty(m_pMode->m_pLimitProperty, false, true));
    EXPECT_TRUE(m_pMode->HidesProperty(m_pMode->m_pLimitProperty, true, true));

    // Children per node is editable only in the whorled style, decided when the style changes.
    struct
    {
        int m_nStyle;
        bool m_bEditable;
    } const aCases[] = {{5, true}, {0, false}, {4, false}, {5, true}};
    // The style differs at each step, 5, 0, 4 and 5 again, so each call has a change to react to
    // and must decide anew.
    for (const auto& c : aCases)
    {
        m_pMode->m_pStyleProperty->SetInt(c.m_nStyle);
        m_pMode->UpdateChangeFlags();
        EXPECT_TRUE(m_pMode->GetRegenerate());
        EXPECT_EQ(static_cast<bool>(m_pMode->m_pChildrenPerNodeProperty->m_bEditable), c.m_bEditable)
            << c.m_nStyle;
    }
    // Clears the modified marks of all eight properties by hand, so that the next
    // UpdateChangeFlags finds nothing changed and asks for no regenerate.
    m_pMode->m_pStyleProperty->m_bModified = 0;
    for (EyeProperty* pProperty :
         {static_cast<EyeProperty*>(m_pMode->m_pChildrenPerNodeProperty), m_pMode->m_pAlignStyleProperty,
          m_pMode->m_pAlignProperty, static_cast<EyeProperty*>(m_pMode->m_pInternodeLengthProperty),
          static_cast<EyeProperty*>(m_pMode->m_pSpreadProperty),
          static_cast<EyeProperty*>(m_pMode->m_pSpiralProperty),
          static_cast<EyeProperty*>(m_pMode->m_pLimitProperty)})
        pProperty->m_bModified = 0;
    // The style is 5 now, which would make the property editable if the decision were taken again.
    // Setting it to false by hand makes such a repeat visible.
    m_pMode->m_pChildrenPerNodeProperty->SetEditable(false);
    m_pMode->UpdateChangeFlags();
    EXPECT_FALSE(m_pMode->GetRegenerate());
    EXPECT_FALSE(m_pMode->m_pChildrenPerNodeProperty->m_bEditable)
        << "left alone while the style is unchanged";
}
} // namespace
