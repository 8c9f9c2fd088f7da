// Skin splits: the split choice with its refusals, ring counts of a split skin, and the two limbs the
// rings are pulled onto (closed at the base, on the limb circles at the tip).

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>

namespace BranchTest
{
namespace
{
struct SSplitTrunk
{
    SSplitTrunk(float fChance, int32_t nUTiles, int32_t nSkinType)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 12.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", fChance);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Spread 1", 0.5f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", static_cast<float>(nUTiles));
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", nSkinType);
        EXPECT_TRUE(tree.Compute());
    }
    SBranchModel tree;
};

// A split of the trunk or of an extension of it (plain, or reversed with 7), with U tiles on both and
// the split's balance.
struct SLimbSplit
{
    int32_t m_nExtend; // -1: the trunk splits
    int32_t m_nUTiles;
    float m_fBalance;
};

// Computes the split in the tree and answers the split node that has a skin (an extension node when an
// extension splits); null, with a failure, when the tree does not compute.
CBranchNode* ComputeSplitLimb(SBranchModel& tree, const SLimbSplit& c, bool bConstantRadius = false)
{
    CGenerator* pSplit = tree.pTrunks;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
    if (c.m_nExtend >= 0)
    {
        pSplit = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pSplit, "Generation:Shared:Extend parent", c.m_nExtend);
        SBranchModel::SetCurve(pSplit, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pSplit, "Spine:Length:+ % of parent", 0.0f);
    }
    for (CGenerator* pGenerator : {tree.pTrunks, pSplit})
    {
        SBranchModel::SetCurve(pGenerator, "UV Mapping:U:Absolute", static_cast<float>(c.m_nUTiles));
        SBranchModel::SetCurve(pGenerator, "UV Mapping:U:+ Relative", 0.0f);
        if (bConstantRadius)
        {
            // The "Max" profile: one radius from base to tip.
            pGenerator->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
            pGenerator->EyePropertyContainer::Update();
        }
    }
    SBranchModel::SetCurve(pSplit, "Skin:Splits:Chance", 1.0f);
    SBranchModel::SetCurve(pSplit, "Skin:Splits:Balance", c.m_fBalance);
    if (!tree.Compute())
    {
        ADD_FAILURE() << "the tree does not compute";
        return nullptr;
    }
    CBranchNode* pNode = nullptr;
    for (CBranchNode* pCandidate : SBranchModel::Nodes(pSplit))
        if (pCandidate->m_sLod0.m_cSkin0.m_uiNumVertices > 0 &&
            (c.m_nExtend < 0 || pCandidate->IsExtensionNode()))
            pNode = pCandidate;
    return pNode;
}

TEST(BranchSplits, ChoiceRingCountsAndMessages)
{
    struct SCase
    {
        float m_fChance;
        int32_t m_nUTiles;
        int32_t m_nSkinType;
        int16_t m_nMode;
        int32_t m_nMessage;
    };
    const SCase aCases[] = {
        {0.0f, 2, 0, 1, -1},
        {1.0f, 2, 0, 2, -1},
        {1.0f, 3, 0, 2, -1},
        // One U tile: refused with message 26.
        {1.0f, 1, 0, 1, 26},
        // A subdivision skin: refused with message 27.
        {1.0f, 2, 1, 1, 27},
    };
    for (const SCase& c : aCases)
    {
        SSplitTrunk t(c.m_fChance, c.m_nUTiles, c.m_nSkinType);
        CBranchNode* pTrunk = t.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_nSplitMode, c.m_nMode) << c.m_fChance << " " << c.m_nUTiles;
        if (c.m_nMessage >= 0)
        {
            EXPECT_TRUE(HasMessage(t.tree.pTrunks, pTrunk, c.m_nMessage)) << c.m_nMessage;
        }
        const SBranchLodData& rLevel = pTrunk->m_sLod0;
        if (c.m_nMode != 2)
        {
            EXPECT_TRUE(rLevel.m_avHalfSpines[0].empty());
            continue;
        }
        ASSERT_EQ(rLevel.m_avHalfSpines[0].size(), rLevel.m_vSpine.size());
        ASSERT_EQ(rLevel.m_avHalfSpines[1].size(), rLevel.m_vSpine.size());
        for (const SSpinePoint& rPoint : rLevel.m_vSpine)
        {
            EXPECT_GE(rPoint.m_nRingCount, 3 * c.m_nUTiles);
            EXPECT_EQ((rPoint.m_nRingCount - 1) % c.m_nUTiles, 0) << rPoint.m_nRingCount;
        }
        // The two arcs share the cleft vertex and cover the ring.
        const SSpinePoint& rHalf0 = rLevel.m_avHalfSpines[0].front();
        const SSpinePoint& rHalf1 = rLevel.m_avHalfSpines[1].front();
        EXPECT_EQ(rHalf0.m_nRingStart + rHalf0.m_nRingCount - 1, rHalf1.m_nRingStart);
        EXPECT_EQ(rHalf0.m_nRingCount + rHalf1.m_nRingCount, rLevel.m_vSpine.front().m_nRingCount + 1);
        EXPECT_TRUE(IndicesInside(rLevel.m_cSkin0));
    }
}

TEST(BranchSplits, LimbsOpenTowardTheTip)
{
    SSplitTrunk t(1.0f, 2, 0);
    // A branch of one radius from base to tip ("Max" profile).
    t.tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
    t.tree.pTrunks->EyePropertyContainer::Update();
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_nSplitMode, 2);
    const SBranchLodData& rLevel = pTrunk->m_sLod0;
    ASSERT_GE(rLevel.m_vSpine.size(), 3u);
    // At the base nothing moves: the halves start at the spine point.
    const SSpinePoint& rBase = rLevel.m_vSpine.front();
    for (int nHalf = 0; nHalf < 2; ++nHalf)
        EXPECT_LT((rLevel.m_avHalfSpines[nHalf].front().m_vPosition - rBase.m_vPosition).Length(), 1e-4f);
    // At the tip every vertex of an arc lies on its limb's circle.
    for (int nHalf = 0; nHalf < 2; ++nHalf)
    {
        const SSpinePoint& rTip = rLevel.m_avHalfSpines[nHalf].back();
        ASSERT_GT(rTip.m_fRadius, 0.0f);
        for (int32_t k = 0; k < rTip.m_nRingCount; ++k)
        {
            const EyeVec3 vVertex = rLevel.m_cSkin0.m_pVertices[rTip.m_nRingStart + k].m_vPosition;
            EXPECT_NEAR((vVertex - rTip.m_vPosition).Length(), rTip.m_fRadius, 2e-3f * rTip.m_fRadius + 1e-4f)
                << nHalf << " " << k;
        }
    }
    // The limbs part: their tip centres lie apart.
    EXPECT_GT(
        (rLevel.m_avHalfSpines[0].back().m_vPosition - rLevel.m_avHalfSpines[1].back().m_vPosition).Length(),
        0.0f);
}

// Each limb's arc lies on its own side of the branch in every ring: the mean of the ring vertices a half
// spine point lists lies ahead of the main spine point along that half's first axis (the direction in
// which its limb parts). A reversed extension stores its rings the other way round; its halves must
// still list, and pull, the vertices of their own side. Balanced and unbalanced splits of a trunk, a
// plain extension and a reversed one.
TEST(BranchSplits, EveryRingOfALimbLiesOnItsOwnSide)
{
    const SLimbSplit aCases[] = {{-1, 2, 0.5f}, {1, 2, 0.5f},  {7, 2, 0.5f}, {7, 3, 0.3f},
                                 {7, 4, 0.75f}, {1, 4, 0.75f}, {1, 3, 0.3f}};
    for (const SLimbSplit& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "extend " << c.m_nExtend << " tiles " << c.m_nUTiles << " balance " << c.m_fBalance);
        SBranchModel tree;
        CBranchNode* pNode = ComputeSplitLimb(tree, c);
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(pNode->IsReversedExtension(), c.m_nExtend == 7);
        ASSERT_EQ(pNode->m_nSplitMode, 2);
        const SBranchLodData& rLevel = pNode->m_sLod0;
        const CSkin& rSkin = rLevel.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
        ASSERT_EQ(rLevel.m_avHalfSpines[0].size(), vSpine.size());
        ASSERT_EQ(rLevel.m_avHalfSpines[1].size(), vSpine.size());
        for (size_t i = 0; i < vSpine.size(); ++i)
        {
            const SSpinePoint& rHalf0 = rLevel.m_avHalfSpines[0][i];
            const SSpinePoint& rHalf1 = rLevel.m_avHalfSpines[1][i];
            // The two arcs share one cleft vertex and together cover the ring.
            EXPECT_EQ(rHalf0.m_nRingCount + rHalf1.m_nRingCount, vSpine[i].m_nRingCount + 1) << i;
            EXPECT_EQ(std::min(rHalf0.m_nRingStart, rHalf1.m_nRingStart), vSpine[i].m_nRingStart) << i;
            for (const SSpinePoint* pHalf : {&rHalf0, &rHalf1})
            {
                ASSERT_GT(pHalf->m_nRingCount, 1);
                ASSERT_LE(static_cast<uint32_t>(pHalf->m_nRingStart + pHalf->m_nRingCount),
                          rSkin.m_uiNumVertices);
                EyeVec3 vMean;
                for (int32_t k = 0; k < pHalf->m_nRingCount; ++k)
                    vMean = vMean + rSkin.m_pVertices[pHalf->m_nRingStart + k].m_vPosition;
                vMean = vMean / static_cast<float>(pHalf->m_nRingCount);
                EXPECT_GT((vMean - vSpine[i].m_vPosition).Dot(pHalf->m_mOrientation.GetRow(0)),
                          0.05f * vSpine[i].m_fRadius - 1e-5f)
                    << "ring " << i << " half " << (pHalf == &rHalf0 ? 0 : 1);
            }
        }
        EXPECT_TRUE(IndicesInside(rSkin));
    }
}

// Each half spine point lists the vertices of its own limb: in every ring the two lists cover the ring
// and share only the cleft vertex, and at the tip, where every vertex has reached its limb, each vertex a
// half lists lies on that half's circle. Unbalanced splits make the two circles differ, so a list
// holding the other limb's vertices shows; a reversed extension stores its rings the other way round.
TEST(BranchSplits, HalfSpinesListTheRingRangesOfTheirArcs)
{
    const SLimbSplit aCases[] = {{-1, 3, 0.3f}, {1, 4, 0.75f}, {7, 2, 0.5f}, {7, 3, 0.3f}, {7, 4, 0.75f}};
    for (const SLimbSplit& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "extend " << c.m_nExtend << " tiles " << c.m_nUTiles << " balance " << c.m_fBalance);
        SBranchModel tree;
        // One radius from base to tip: the tip ring keeps its size.
        CBranchNode* pNode = ComputeSplitLimb(tree, c, true);
        ASSERT_NE(pNode, nullptr);
        ASSERT_EQ(pNode->IsReversedExtension(), c.m_nExtend == 7);
        ASSERT_EQ(pNode->m_nSplitMode, 2);
        const SBranchLodData& rLevel = pNode->m_sLod0;
        const CSkin& rSkin = rLevel.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        ASSERT_EQ(rLevel.m_avHalfSpines[0].size(), vSpine.size());
        ASSERT_EQ(rLevel.m_avHalfSpines[1].size(), vSpine.size());
        for (size_t i = 0; i < vSpine.size(); ++i)
        {
            const int32_t n = vSpine[i].m_nRingCount;
            const int32_t s = vSpine[i].m_nRingStart;
            std::vector<int32_t> vListed(static_cast<size_t>(n), 0);
            for (int nHalf = 0; nHalf < 2; ++nHalf)
            {
                const SSpinePoint& rHalf = rLevel.m_avHalfSpines[nHalf][i];
                ASSERT_GE(rHalf.m_nRingStart, s) << i;
                ASSERT_LE(rHalf.m_nRingStart + rHalf.m_nRingCount, s + n) << i;
                for (int32_t k = 0; k < rHalf.m_nRingCount; ++k)
                    ++vListed[static_cast<size_t>(rHalf.m_nRingStart - s + k)];
            }
            EXPECT_EQ(std::count(vListed.begin(), vListed.end(), 0), 0) << "ring " << i;
            EXPECT_EQ(std::count(vListed.begin(), vListed.end(), 2), 1) << "ring " << i;
        }
        for (int nHalf = 0; nHalf < 2; ++nHalf)
        {
            const SSpinePoint& rTip = rLevel.m_avHalfSpines[nHalf].back();
            ASSERT_GT(rTip.m_fRadius, 0.0f);
            for (int32_t k = 0; k < rTip.m_nRingCount; ++k)
            {
                const EyeVec3 vVertex = rSkin.m_pVertices[rTip.m_nRingStart + k].m_vPosition;
                EXPECT_NEAR((vVertex - rTip.m_vPosition).Length(), rTip.m_fRadius,
                            2e-3f * rTip.m_fRadius + 1e-4f)
                    << "half " << nHalf << " vertex " << k;
            }
        }
    }
}
} // namespace
} // namespace BranchTest
