// The wind data a tree of branches bakes into its spine points in each wind mode: a trunk on the
// tree and limbs on the trunk take their parent's block at the attachment and write the slots of
// their own wind level.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/geometry/SkinVertex.h"

#include <cmath>

using namespace BranchTest;

namespace
{
struct SWindTree
{
    SWindTree()
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    }
    void Apply(const char* szProperty, bool bTrunk, bool bLimbs)
    {
        SBranchModel::SetBool(tree.pTrunks, szProperty, bTrunk);
        SBranchModel::SetBool(pLimbs, szProperty, bLimbs);
    }
    CBranchNode* Trunk() { return tree.Trunk(); }
    std::vector<CBranchNode*> Limbs() { return SBranchModel::Nodes(pLimbs); }
    // The trunk's block where a limb sits, as the limb asked for it.
    static SBranchWindBlock BlockAt(CBranchNode* pParent, CBranchNode* pChild, int32_t& rnLevel)
    {
        SBranchWindBlock sBlock;
        pParent->GetBranchWind(sBlock, pChild->GetEffectiveStartPercent(), pChild->m_nAnchorIndex, rnLevel);
        return sBlock;
    }
    static EyeVec3 Direction(const CBranchNode* pNode)
    {
        EyeVec3 d = pNode->m_sLod0.m_vSpine.back().m_vPosition - pNode->m_sLod0.m_vSpine.front().m_vPosition;
        d.Normalize();
        return d;
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

TEST(BranchWindFill, VisualEffectsLevelsCarryTheKeysAndWeightsOfTheirOwners)
{
    SWindTree s;
    s.tree.SetWindMode(7);
    s.Apply("Wind:VFX:Apply", true, true);
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->m_nWindLevel, 1);
    EXPECT_NE(pTrunk->m_uFlagsB & 1u, 0u);
    const float fTrunkKey = QuantizeDirectionKey(SWindTree::Direction(pTrunk));
    for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
    {
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[0], DirectionToSphericalKey(pTrunk->m_vecStart));
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[1], fTrunkKey);
        EXPECT_NEAR(rPoint.m_sBranchWind[2],
                    pTrunk->GetCurveValue(CBranchNode::eWindVfxWeight, rPoint.m_fPercent) * 0.5f *
                        pTrunk->m_sLod0.m_fLength,
                    1e-4f);
    }

    ASSERT_EQ(s.Limbs().size(), 3u);
    for (CBranchNode* pLimb : s.Limbs())
    {
        EXPECT_EQ(pLimb->m_nWindLevel, 2);
        int32_t nParentLevel = -1;
        const SBranchWindBlock sParent = SWindTree::BlockAt(pTrunk, pLimb, nParentLevel);
        EXPECT_EQ(nParentLevel, 1);
        const std::vector<SSpinePoint>& vSpine = pLimb->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        // The trunk's slots come along; the trunk's weight grows toward the limb's tip by the lever
        // the limb adds: (L + P1) / P1 scaled by D0 / (D0 + L) at the tip.
        const float D0 = pLimb->m_fPathValue;
        ASSERT_GT(D0, 0.0f);
        const float L = pLimb->GetLength();
        const float P1 = pTrunk->GetLength();
        EXPECT_FLOAT_EQ(vSpine.front().m_sBranchWind[0], sParent.m_afValues[0]);
        EXPECT_FLOAT_EQ(vSpine.front().m_sBranchWind[2], sParent.m_afValues[2]);
        EXPECT_NEAR(vSpine.back().m_sBranchWind[2], sParent.m_afValues[2] * (1.0f + (L / P1) * D0 / (D0 + L)),
                    1e-3f);
        EXPECT_FLOAT_EQ(vSpine.back().m_sBranchWind[3], DirectionToSphericalKey(pLimb->m_vecStart));
        EXPECT_FLOAT_EQ(vSpine.back().m_sBranchWind[4], QuantizeDirectionKey(SWindTree::Direction(pLimb)));
        EXPECT_NEAR(vSpine.back().m_sBranchWind[5],
                    pLimb->GetCurveValue(CBranchNode::eWindVfxWeight, 1.0f) * 0.5f * pLimb->m_sLod0.m_fLength,
                    1e-4f);
        // The skin's rings carry their spine point's block.
        const CSkin& rSkin = pLimb->m_sLod0.m_cSkin0;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        EXPECT_FLOAT_EQ(rSkin.m_pVertices[0].m_sBranchWind.m_afWords[4], vSpine.front().m_sBranchWind[4]);
    }

    float afExtents[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float afSum[3] = {0.0f, 0.0f, 0.0f};
    int32_t nTrunks = 0;
    float fLeafExtent = 0.0f;
    s.tree.model.m_pRootNode->AccumulateTreeExtents(afSum, nTrunks, afExtents, fLeafExtent);
    EXPECT_NEAR(afExtents[0], 8.0f, 1e-3f);
    EXPECT_NEAR(afExtents[1], 3.0f, 1e-3f);
    EXPECT_EQ(afExtents[2], 0.0f);
    // Only the level-1 branch (the trunk) adds its start point; no branch adds a leaf size.
    EXPECT_EQ(nTrunks, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(afSum[i], pTrunk->m_vecStart[i]);
    EXPECT_EQ(fLeafExtent, 0.0f);
}

// A limb that does not apply its own wind carries the trunk's block at its attachment unchanged, and
// a limb whose level offset skips a level gets that level with the message.
TEST(BranchWindFill, VisualEffectsWithoutApplyOrWithALevelOffset)
{
    {
        SWindTree s;
        s.tree.SetWindMode(7);
        s.Apply("Wind:VFX:Apply", true, false);
        ASSERT_TRUE(s.tree.Compute());
        for (CBranchNode* pLimb : s.Limbs())
        {
            EXPECT_EQ(pLimb->m_nWindLevel, 1);
            int32_t nLevel = 0;
            const SBranchWindBlock sParent = SWindTree::BlockAt(s.Trunk(), pLimb, nLevel);
            for (const SSpinePoint& rPoint : pLimb->m_sLod0.m_vSpine)
                for (int w = 0; w < 12; ++w)
                    EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[w], sParent.m_afValues[w]) << w;
        }
    }
    {
        SWindTree s;
        s.tree.SetWindMode(7);
        s.Apply("Wind:VFX:Apply", true, true);
        SBranchModel::SetInt(s.tree.pTrunks, "Wind:VFX:Level offset", 1);
        SBranchModel::SetInt(s.pLimbs, "Wind:VFX:Level offset", 1);
        ASSERT_TRUE(s.tree.Compute());
        // The trunk's offset moves the first level without a message; the limb's skips a level.
        EXPECT_EQ(s.Trunk()->m_nWindLevel, 2);
        EXPECT_FALSE(HasMessage(s.tree.pTrunks, s.Trunk(), 24));
        for (CBranchNode* pLimb : s.Limbs())
        {
            EXPECT_EQ(pLimb->m_nWindLevel, 4);
            EXPECT_TRUE(HasMessage(s.pLimbs, pLimb, 24));
        }
    }
}

// Legacy presets: one group of four floats; the weight float holds the weight in thousandths and the
// rotation's fraction.
TEST(BranchWindFill, LegacyWeightFloatsCarryTheRotation)
{
    SWindTree s;
    s.tree.SetWindMode(0);
    s.Apply("Wind:Legacy UE4/Tessary:Apply", true, true);
    SBranchModel::SetCurve(s.tree.pTrunks, "Wind:Legacy UE4/Tessary:Weight", 0.5f);
    SBranchModel::SetCurve(s.tree.pTrunks, "Wind:Legacy UE4/Tessary:Rotation", 2.25f);
    SBranchModel::Curve(s.tree.pTrunks, "Wind:Legacy UE4/Tessary:Rotation")->SetVariance(0.0f);
    s.tree.pTrunks->EyePropertyContainer::Update();
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.Trunk();
    EXPECT_EQ(pTrunk->m_nWindLevel, 1);
    for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
    {
        const float fCurve =
            std::max(pTrunk->GetCurveValue(CBranchNode::eWindLegacyWeight, rPoint.m_fPercent), 0.0f);
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[0], std::trunc(fCurve * 0.5f * 1000.0f) + 0.25f);
        EXPECT_EQ(rPoint.m_sBranchWind[2], 0.0f);
        EXPECT_EQ(rPoint.m_sBranchWind[3], 0.0f);
    }
    for (CBranchNode* pLimb : s.Limbs())
    {
        EXPECT_EQ(pLimb->m_nWindLevel, 2);
        int32_t nLevel = 0;
        const SBranchWindBlock sParent = SWindTree::BlockAt(pTrunk, pLimb, nLevel);
        for (const SSpinePoint& rPoint : pLimb->m_sLod0.m_vSpine)
        {
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[0], sParent.m_afValues[0]);
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[1], sParent.m_afValues[1]);
            const float fCurve =
                std::max(pLimb->GetCurveValue(CBranchNode::eWindLegacyWeight, rPoint.m_fPercent), 0.0f);
            // The limbs keep the rotation's variance: the fraction of their own rotation.
            const float fRotation = std::fabs(pLimb->GetValueFloat(CBranchNode::eWindLegacyRotation));
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[2],
                            std::trunc(fCurve * 1000.0f) + (fRotation - std::floor(fRotation)));
        }
    }
}

// Games: the trunk's tip and keys in groups A and C; a weight that follows the distance along the
// trunk (style 1), which the limbs carry on from their attachment.
TEST(BranchWindFill, GamesDistancesRunOnFromTheLevelOwner)
{
    SWindTree s;
    s.tree.SetWindMode(6);
    s.Apply("Wind:Games:Apply", true, true);
    SBranchModel::SetInt(s.tree.pTrunks, "Wind:Games:Weight:Style", 1);
    SBranchModel::SetCurve(s.tree.pTrunks, "Wind:Games:Weight:Amount", 2.0f);
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.Trunk();
    EXPECT_EQ(pTrunk->m_nWindLevel, 1);
    const std::vector<SSpinePoint>& vTrunk = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vTrunk.size(), 2u);
    const EyeVec3 vTip = vTrunk.back().m_vPosition;
    for (const SSpinePoint& rPoint : vTrunk)
    {
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[0], vTip.x);
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[2], vTip.z);
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[8], QuantizeDirectionKey(SWindTree::Direction(pTrunk)));
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[9], QuantizeDirectionKey(EyeVec3(0.0f, 0.0f, 1.0f)));
        // s = 2 x 0.05: the distance is a tenth of the length along the spine.
        EXPECT_NEAR(rPoint.m_sBranchWind[10], (rPoint.m_fDistance - vTrunk.front().m_fDistance) * 0.1f,
                    1e-4f);
        EXPECT_NEAR(rPoint.m_sBranchWind[3],
                    std::clamp(pTrunk->MapWindPosition(rPoint.m_sBranchWind[10]), 0.0f, 1.0f), 1e-5f);
    }
    for (CBranchNode* pLimb : s.Limbs())
    {
        EXPECT_EQ(pLimb->m_nWindLevel, 2);
        int32_t nLevel = 0;
        const SBranchWindBlock sParent = SWindTree::BlockAt(pTrunk, pLimb, nLevel);
        const std::vector<SSpinePoint>& vSpine = pLimb->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        const float fStart = vSpine.front().m_sBranchWind[10];
        EXPECT_FLOAT_EQ(fStart, sParent.m_afValues[10]);
        for (const SSpinePoint& rPoint : vSpine)
        {
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[4], vSpine.back().m_vPosition.x);
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[8], sParent.m_afValues[8]);
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[9], QuantizeDirectionKey(SWindTree::Direction(pLimb)));
            EXPECT_NEAR(rPoint.m_sBranchWind[10],
                        fStart + (rPoint.m_fDistance - vSpine.front().m_fDistance) * 0.1f, 1e-4f);
            // The limb's own weight (style 0) at its level's float.
            EXPECT_NEAR(
                rPoint.m_sBranchWind[7],
                std::clamp(pLimb->GetCurveValue(CBranchNode::eWindGamesWeightValue, rPoint.m_fPercent), 0.0f,
                           1.0f),
                1e-5f);
        }
        EXPECT_NEAR(vSpine.back().m_sBranchWind[3],
                    std::clamp(pTrunk->MapWindPosition(vSpine.back().m_sBranchWind[10]), 0.0f, 1.0f), 1e-5f);
    }
}

// Two models side by side: each fills its branches' wind by its own wind mode, whatever mode the
// application answers for its active window.
TEST(BranchWindFill, EachModelFillsItsWindByItsOwnMode)
{
    CScopedWindMode cApplication(6);
    SWindTree sVfx;
    SWindTree sNone;
    sVfx.tree.SetWindMode(7);
    sNone.tree.SetWindMode(9);
    for (SWindTree* pTree : {&sVfx, &sNone})
    {
        pTree->Apply("Wind:VFX:Apply", true, true);
        pTree->Apply("Wind:Games:Apply", true, true);
        ASSERT_TRUE(pTree->tree.Compute());
    }
    CBranchNode* pVfx = sVfx.Trunk();
    CBranchNode* pNone = sNone.Trunk();
    ASSERT_NE(pVfx, nullptr);
    ASSERT_NE(pNone, nullptr);
    EXPECT_EQ(pVfx->m_nWindLevel, 1);
    EXPECT_EQ(pNone->m_nWindLevel, 0);
    const float fKey = QuantizeDirectionKey(SWindTree::Direction(pVfx));
    ASSERT_FALSE(pVfx->m_sLod0.m_vSpine.empty());
    for (const SSpinePoint& rPoint : pVfx->m_sLod0.m_vSpine)
    {
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[0], DirectionToSphericalKey(pVfx->m_vecStart));
        EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[1], fKey);
    }
    ASSERT_FALSE(pNone->m_sLod0.m_vSpine.empty());
    for (const SSpinePoint& rPoint : pNone->m_sLod0.m_vSpine)
        for (float f : rPoint.m_sBranchWind)
            EXPECT_EQ(f, 0.0f);
    // A limb asking the trunk for its block where it sits gets the trunk's model's kind of block: the
    // visual-effects keys in one, nothing in the other.
    int32_t nLevel = -1;
    const SBranchWindBlock sVfxBlock = SWindTree::BlockAt(pVfx, sVfx.Limbs().front(), nLevel);
    EXPECT_EQ(nLevel, 1);
    EXPECT_FLOAT_EQ(sVfxBlock.m_afValues[1], fKey);
    const SBranchWindBlock sNoneBlock = SWindTree::BlockAt(pNone, sNone.Limbs().front(), nLevel);
    EXPECT_EQ(nLevel, 0);
    for (float f : sNoneBlock.m_afValues)
        EXPECT_EQ(f, 0.0f);
}

// Without a wind mode nothing is written and no branch owns a level.
TEST(BranchWindFill, NoWindModeLeavesTheBlocksEmpty)
{
    SWindTree s;
    s.tree.SetWindMode(9);
    s.Apply("Wind:VFX:Apply", true, true);
    ASSERT_TRUE(s.tree.Compute());
    for (CBranchNode* pNode : {s.Trunk(), s.Limbs().front()})
    {
        EXPECT_EQ(pNode->m_nWindLevel, 0);
        for (const SSpinePoint& rPoint : pNode->m_sLod0.m_vSpine)
            for (float f : rPoint.m_sBranchWind)
                EXPECT_EQ(f, 0.0f);
    }
}
} // namespace

// What a child reads as the wind level of the branch it sits on (the wind-level choice of the kind):
// the level the branch computed in the current wind mode.
TEST(BranchWindFill, ChildrenReadTheBranchesWindLevel)
{
    const struct
    {
        int m_nMode;
        const char* m_szApply;
        bool m_bTrunk;
        bool m_bLimbs;
        int32_t m_nTrunkLevel;
        int32_t m_nLimbLevel;
    } aCases[] = {
        {6, "Wind:Games:Apply", true, true, 1, 2},
        {6, "Wind:Games:Apply", false, true, 0, 1},
        {6, "Wind:Games:Apply", false, false, 0, 0},
        {7, "Wind:VFX:Apply", true, true, 1, 2},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_nMode);
        SCOPED_TRACE(c.m_bTrunk);
        SCOPED_TRACE(c.m_bLimbs);
        SWindTree s;
        s.tree.SetWindMode(c.m_nMode);
        s.Apply(c.m_szApply, c.m_bTrunk, c.m_bLimbs);
        ASSERT_TRUE(s.tree.Compute());
        EXPECT_EQ(s.Trunk()->GetWindChoicePropertyIndex(), c.m_nTrunkLevel);
        ASSERT_FALSE(s.Limbs().empty());
        for (CBranchNode* pLimb : s.Limbs())
        {
            EXPECT_EQ(pLimb->GetWindChoicePropertyIndex(), c.m_nLimbLevel);
            // The same level the branch's wind block reports to a child.
            SBranchWindBlock sBlock;
            int32_t nLevel = -1;
            pLimb->GetBranchWind(sBlock, 0.5f, -1, nLevel);
            EXPECT_EQ(nLevel, pLimb->GetWindChoicePropertyIndex());
        }
    }
}

namespace
{
// The level a node reports to the level grouping: its wind level only when it owns that level (it
// wrote the level's start key); an inherited level or a legacy fill, which keeps no owner, reports 0.
TEST(BranchWindFill, ActiveLevelIsTheOwnedLevelOnly)
{
    struct SCase
    {
        const char* szName;
        int nMode;
        const char* szApply;
        bool bTrunkApplies;
        bool bLimbsApply;
        int32_t nTrunkLevel;
        int32_t nTrunkActive;
        int32_t nLimbLevel;
        int32_t nLimbActive;
    };
    const SCase aCases[] = {
        {"effects, both apply", 7, "Wind:VFX:Apply", true, true, 1, 1, 2, 2},
        {"effects, limbs inherit", 7, "Wind:VFX:Apply", true, false, 1, 1, 1, 0},
        {"games, both apply", 6, "Wind:Games:Apply", true, true, 1, 1, 2, 2},
        {"legacy keeps no owner", 3, "Wind:Legacy UE4/Tessary:Apply", true, true, 1, 0, 2, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SWindTree s;
        s.tree.SetWindMode(c.nMode);
        s.Apply(c.szApply, c.bTrunkApplies, c.bLimbsApply);
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_nWindLevel, c.nTrunkLevel);
        EXPECT_EQ(pTrunk->GetActiveLevel(), c.nTrunkActive);
        ASSERT_FALSE(s.Limbs().empty());
        for (CBranchNode* pLimb : s.Limbs())
        {
            EXPECT_EQ(pLimb->m_nWindLevel, c.nLimbLevel);
            EXPECT_EQ(pLimb->GetActiveLevel(), c.nLimbActive);
        }
    }
}
} // namespace
