// Extensions of a split branch: the branch offers both limbs, each extension continues the limb of
// its index (its start, and its first ring joined to the limb's arc), and the thin limb follows the
// split balance.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>
#include <set>

namespace BranchTest
{
namespace
{
struct SSplitWithExtensions
{
    explicit SSplitWithExtensions(float fBalance)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 12.0f);
        // Untapered, so that both limbs end in rings with a radius (extensions need one).
        SBranchModel::SetProfilePreset(tree.pTrunks, "Skin:Radius:Absolute", 1);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", 1.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Spread 1", 0.5f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Balance", fBalance);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 4.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        EXPECT_TRUE(tree.Compute());
    }
    SBranchModel tree;
    CGenerator* pExtensions = nullptr;
};
} // namespace

TEST(BranchSplitExtensions, EachExtensionContinuesTheLimbOfItsIndex)
{
    SSplitWithExtensions t(0.5f);
    CBranchNode* pTrunk = t.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_nSplitMode, 2);
    const SBranchLodData& rLevel = pTrunk->m_sLod0;
    ASSERT_FALSE(rLevel.m_avHalfSpines[0].empty());
    ASSERT_FALSE(rLevel.m_avHalfSpines[1].empty());
    EXPECT_EQ(pTrunk->GetExtensionCount(), 2);

    std::set<int32_t> setIndices;
    for (CBranchNode* pExtension : SBranchModel::Nodes(t.pExtensions))
    {
        if (!pExtension->IsExtensionNode())
            continue;
        const int32_t nIndex = pExtension->m_nPlacementCode;
        SCOPED_TRACE(nIndex);
        ASSERT_TRUE(nIndex == 0 || nIndex == 1);
        setIndices.insert(nIndex);
        const SSpinePoint& rLimbEnd = rLevel.m_avHalfSpines[nIndex].back();
        const std::vector<SSpinePoint>& vOwn = pExtension->m_sLod0.m_vSpine;
        ASSERT_FALSE(vOwn.empty());
        // It starts where its limb ends, well away from the tip of the whole spine.
        EXPECT_LT((vOwn.front().m_vPosition - rLimbEnd.m_vPosition).Length(), 1e-3f);
        EXPECT_GT((rLimbEnd.m_vPosition - rLevel.m_vSpine.back().m_vPosition).Length(), 1e-2f);
        // Its first ring is joined to the limb's arc of the trunk's tip ring.
        const CSkin& rOwnSkin = pExtension->m_sLod0.m_cSkin0;
        const CSkin& rTrunkSkin = rLevel.m_cSkin0;
        const SSpinePoint& rFirst = vOwn.front();
        ASSERT_EQ(rFirst.m_nRingCount, rLimbEnd.m_nRingCount);
        ASSERT_LE(static_cast<uint32_t>(rFirst.m_nRingStart + rFirst.m_nRingCount), rOwnSkin.m_uiNumVertices);
        ASSERT_LE(static_cast<uint32_t>(rLimbEnd.m_nRingStart + rLimbEnd.m_nRingCount), rTrunkSkin.m_uiNumVertices);
        for (int32_t i = 0; i < rFirst.m_nRingCount; ++i)
            EXPECT_LT((rOwnSkin.m_pVertices[rFirst.m_nRingStart + i].m_vPosition -
                       rTrunkSkin.m_pVertices[rLimbEnd.m_nRingStart + i].m_vPosition)
                          .Length(),
                      1e-4f)
                << i;
    }
    EXPECT_EQ(setIndices, (std::set<int32_t>{0, 1}));
}

TEST(BranchSplitExtensions, TheThinLimbFollowsTheBalance)
{
    struct SCase
    {
        float m_fBalance;
        // Which limb the candidate flags call thin.
        int32_t m_nThin;
    };
    for (const SCase& c : {SCase{0.75f, 1}, SCase{0.25f, 0}})
    {
        SCOPED_TRACE(c.m_fBalance);
        SSplitWithExtensions t(c.m_fBalance);
        CBranchNode* pTrunk = t.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->GetExtensionCount(), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            std::vector<SSpinePoint>* pSpine = nullptr;
            bool bThin = false;
            bool bBroken = true;
            ASSERT_TRUE(pTrunk->GetExtensionCandidate(i, pSpine, bThin, bBroken));
            EXPECT_EQ(pSpine, &pTrunk->m_sLod0.m_avHalfSpines[i]);
            EXPECT_EQ(bThin, i == c.m_nThin) << i;
            EXPECT_FALSE(bBroken);
        }
        // The limb with the smaller share has the smaller radius.
        EXPECT_LT(pTrunk->m_sLod0.m_avHalfSpines[c.m_nThin].back().m_fRadius,
                  pTrunk->m_sLod0.m_avHalfSpines[1 - c.m_nThin].back().m_fRadius);
    }
    // Without a split there is one candidate, the whole spine.
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->GetExtensionCount(), 1);
    std::vector<SSpinePoint>* pSpine = nullptr;
    bool bThin = false;
    bool bBroken = true;
    ASSERT_TRUE(pTrunk->GetExtensionCandidate(0, pSpine, bThin, bBroken));
    EXPECT_EQ(pSpine, &pTrunk->m_sLod0.m_vSpine);
    EXPECT_FALSE(bThin);
    EXPECT_FALSE(pTrunk->GetExtensionCandidate(1, pSpine, bThin, bBroken));
}
} // namespace BranchTest
