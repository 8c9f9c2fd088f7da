// A parent that makes its children's placements itself is given the count so far, the seed addend, the
// first/last window and the "Generation:Anchors" value; a generator's pass hands its template the
// generator.

#include "support/NodeTestKinds.h"

#include <gtest/gtest.h>

TEST(ParentPlacementInterface, ParentReceivesCountSeedWindowAndAnchors)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pTrunk->FindProperty("Generation:Anchors")->SetInt(3);
    g.m_pTrunk->EyePropertyContainer::Update();
    for (uint32_t nSeed : {7u, 4242u})
    {
        std::vector<SPlacement> vList(5);
        g.m_pTrunk->GeneratePlacements(nSeed, vList, 10.0f, g.m_pRootNode, false);
        EXPECT_EQ(g.m_pRootConfig->m_nLastCountSoFar, 5u);
        EXPECT_EQ(g.m_pRootConfig->m_nLastSeedAddend, nSeed);
        EXPECT_EQ(g.m_pRootConfig->m_nLastAnchors, 3);
        // "Generation:First" and "Generation:Last" at their defaults: the whole parent.
        EXPECT_FLOAT_EQ(g.m_pRootConfig->m_fLastFirst, 0.0f);
        EXPECT_FLOAT_EQ(g.m_pRootConfig->m_fLastLast, 1.0f);
        EXPECT_EQ(vList.size(), 7u);
    }
}

TEST(ParentPlacementInterface, GeneratorPassHandsTheGeneratorToItsTemplate)
{
    STestGraph g;
    g.m_pTrunk->PrepareCompute();
    EXPECT_EQ(g.m_pTrunkConfig->m_pLastPassGenerator, g.m_pTrunk);
    g.m_pBranch->PrepareCompute();
    EXPECT_EQ(g.m_pBranchConfig->m_pLastPassGenerator, g.m_pBranch);
}
