// The ribs' own branch wind in the Games mode: a rib sways on the level after its parent's, pivoting at
// the spine point, its weight growing toward the tip; without a level left the frond says so.

#include "tests/generators/frond/FrondTestSupport.h"

using namespace FrondTest;

namespace
{
// One row sets the rib switch, the trunk switch and the trunk's level offset. The expected outcome
// is stated by hand and compared with the one the test derives from the trunk's computed level.
struct SRibWindCase
{
    const char* szName;
    bool bRibWind;
    bool bTrunkWind;
    int nTrunkLevelOffset;
    bool bExpectNoLevel;
};

TEST(FrondWind, GamesRibsSwayOnTheLevelAfterTheirParents)
{
    const SRibWindCase aCases[] = {
        {"Off", false, true, 0, false},
        {"OnUnderAPlainTrunk", true, false, 0, false},
        {"OnUnderASwayingTrunk", true, true, 0, false},
        {"NoLevelLeft", true, true, 3, true},
    };
    for (const SRibWindCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SFrondModel tree;
        tree.SetWindMode(c_nWindModeSdk);
        SFrondModel::SetBool(tree.pTrunks, "Wind:Games:Apply", c.bTrunkWind);
        SFrondModel::SetInt(tree.pTrunks, "Wind:Games:Level offset", c.nTrunkLevelOffset);
        SFrondModel::SetBool(tree.pFronds, "Wind:Games:Ribs:Apply branch wind", c.bRibWind);
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        ASSERT_FALSE(pFrond->m_vSpinePoints.empty());
        SBranchWindBlock sBlock;
        int32_t nTrunkLevel = 0;
        // Only the level written to the last argument is used below; the block itself is not read.
        tree.Trunk()->GetBranchWind(sBlock, 0.5f, -1, nTrunkLevel);
        // A negative trunk level counts as 0, so the ribs then take level 1. A trunk on level 1
        // puts them on 2, and one on level 2 would need 3, which is past the last.
        const int32_t L = std::max(nTrunkLevel, 0) + 1;
        const bool bNoLevel = c.bRibWind && L > 2;
        EXPECT_EQ(bNoLevel, c.bExpectNoLevel) << "trunk level " << nTrunkLevel;
        EXPECT_EQ(BranchTest::HasMessage(tree.pFronds, pFrond, 63), bNoLevel);
        const SFrondSpinePoint& rPoint = pFrond->m_vSpinePoints[1];
        const std::vector<SSpinePoint>& vRib = rPoint.m_vRibPositive;
        ASSERT_GE(vRib.size(), 2u);
        // With rib wind off or no level left, all 12 values of each rib point must equal those of
        // its spine point.
        if (!c.bRibWind || bNoLevel)
        {
            // The rib points keep the spine point's block.
            for (const SSpinePoint& rRib : vRib)
                for (int k = 0; k < 12; ++k)
                    EXPECT_EQ(rRib.m_sBranchWind[k], rPoint.m_sBranchWind[k]) << k;
            continue;
        }
        // Each level fills four values, three for the pivot and then the weight: level 1 uses 0 to
        // 3, level 2 uses 4 to 7.
        const int nBase = L == 1 ? 0 : 4;
        // The weight is 0 where the rib meets the spine, so the rib stays attached there while its
        // tip moves.
        EXPECT_FLOAT_EQ(vRib.front().m_sBranchWind[nBase + 3], 0.0f);
        EXPECT_GT(vRib.back().m_sBranchWind[nBase + 3], 0.5f);
        for (const SSpinePoint& rRib : vRib)
        {
            // Every point of the rib carries the same pivot, the spine point's position, rather
            // than its own.
            EXPECT_FLOAT_EQ(rRib.m_sBranchWind[nBase], rPoint.m_vPosition.x);
            EXPECT_FLOAT_EQ(rRib.m_sBranchWind[nBase + 2], rPoint.m_vPosition.z);
        }
        // The frond reports the level of its ribs, one past the trunk's.
        EXPECT_EQ(pFrond->GetWindLevel(), L);
    }
}
} // namespace
