// Wind data and wind colours of a trunk with limbs, per wind mode: the levels each mode gives, the
// Lumberyard filler's slots, the Lumberyard colours that start from the tree root's blue wind weight,
// and ownership that follows the current mode and "Apply" settings from one compute to the next.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

namespace
{
struct SModeTree
{
    SModeTree()
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        tree.model.m_bComputeVertexColors = false;
    }
    void Apply(const char* szProperty, bool bOn)
    {
        SBranchModel::SetBool(tree.pTrunks, szProperty, bOn);
        SBranchModel::SetBool(pLimbs, szProperty, bOn);
    }
    std::vector<CBranchNode*> Limbs()
    {
        std::vector<CBranchNode*> vLimbs;
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
            if (!pLimb->m_sLod0.m_vSpine.empty())
                vLimbs.push_back(pLimb);
        return vLimbs;
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

float Channel(uint32_t uiColor, int nChannel)
{
    return static_cast<float>((uiColor >> (8 * nChannel)) & 0xFFu) / 255.0f;
}

EyeVec3 Direction(const CBranchNode* pNode)
{
    EyeVec3 d = pNode->m_sLod0.m_vSpine.back().m_vPosition - pNode->m_sLod0.m_vSpine.front().m_vPosition;
    d.Normalize();
    return d;
}
} // namespace

// Each mode's filler with its "Apply" on: the levels it gives the trunk and its limbs, which of them
// own their level, and (modes 7 and 8) the slots of the level's owner.
TEST(BranchWindModeTable, LevelsOwnersAndOwnSlotsPerWindMode)
{
    const struct
    {
        int m_nMode;
        const char* m_szApply;
        int32_t m_nTrunkLevel;
        int32_t m_nLimbLevel;
        bool m_bOwners;
        const char* m_szWeight;
    } aCases[] = {
        {0, "Wind:Legacy UE4/Tessary:Apply", 1, 2, false, nullptr},
        {6, "Wind:Games:Apply", 1, 2, true, nullptr},
        {7, "Wind:VFX:Apply", 1, 2, true, "Wind:VFX:Weight"},
        {8, "Wind:Lumberyard:Apply", 1, 2, true, "Wind:Lumberyard:Weight"},
        {9, "Wind:Lumberyard:Apply", 0, 0, false, nullptr},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_nMode);
        SModeTree s;
        s.tree.SetWindMode(c.m_nMode);
        s.Apply(c.m_szApply, true);
        if (c.m_szWeight != nullptr)
        {
            SBranchModel::SetCurve(s.tree.pTrunks, c.m_szWeight, 0.6f);
            SBranchModel::SetCurve(s.pLimbs, c.m_szWeight, 0.8f);
        }
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_GE(pTrunk->m_sLod0.m_vSpine.size(), 2u);
        EXPECT_EQ(pTrunk->m_nWindLevel, c.m_nTrunkLevel);
        EXPECT_EQ((pTrunk->m_uFlagsB & 1u) != 0, c.m_bOwners);
        ASSERT_EQ(s.Limbs().size(), 3u);
        for (CBranchNode* pLimb : s.Limbs())
        {
            EXPECT_EQ(pLimb->m_nWindLevel, c.m_nLimbLevel);
            EXPECT_EQ((pLimb->m_uFlagsB & 1u) != 0, c.m_bOwners);
        }
        if (c.m_szWeight == nullptr)
            continue;
        // Level k's slots are [start key, direction key, weight] at floats 3(k - 1) onward.
        const float fWeight = 0.6f;
        const int32_t nRecord =
            c.m_nMode == 7 ? CBranchNode::eWindVfxWeight : CBranchNode::eWindLumberyardWeight;
        for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
        {
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[0], DirectionToSphericalKey(pTrunk->m_vecStart));
            EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[1], QuantizeDirectionKey(Direction(pTrunk)));
            EXPECT_NEAR(rPoint.m_sBranchWind[2],
                        fWeight * pTrunk->GetCurveValue(nRecord, rPoint.m_fPercent) * 0.5f *
                            pTrunk->m_sLod0.m_fLength,
                        1e-4f);
        }
        for (CBranchNode* pLimb : s.Limbs())
        {
            const SSpinePoint& rTip = pLimb->m_sLod0.m_vSpine.back();
            EXPECT_FLOAT_EQ(rTip.m_sBranchWind[3], DirectionToSphericalKey(pLimb->m_vecStart));
            EXPECT_FLOAT_EQ(rTip.m_sBranchWind[4], QuantizeDirectionKey(Direction(pLimb)));
            EXPECT_NEAR(rTip.m_sBranchWind[5],
                        0.8f * pLimb->GetCurveValue(nRecord, 1.0f) * 0.5f * pLimb->m_sLod0.m_fLength, 1e-4f);
        }
    }
}

// In the Lumberyard mode without computed vertex colours the colour channel carries the wind: the
// tree root answers a full blue (wind weight 1), each branch with "Apply" on takes away its own share
// of the weight along its length, and a level-1 branch writes the hidden green value.
TEST(BranchWindModeTable, LumberyardColoursStartFromTheRootsBlueWindWeight)
{
    for (bool bApply : {true, false})
    {
        SCOPED_TRACE(bApply);
        SModeTree s;
        s.tree.SetWindMode(8);
        s.Apply("Wind:Lumberyard:Apply", bApply);
        SBranchModel::SetCurve(s.tree.pTrunks, "Wind:Lumberyard:Weight", 0.4f);
        SBranchModel::SetCurve(s.pLimbs, "Wind:Lumberyard:Weight", 0.5f);
        for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
            SBranchModel::Curve(pGenerator, "Vertex Color:Hidden Green:Value")->SetVariance(0.0f);
        SBranchModel::SetCurve(s.tree.pTrunks, "Vertex Color:Hidden Green:Value", 0.3f);
        SBranchModel::SetCurve(s.pLimbs, "Vertex Color:Hidden Green:Value", 0.9f);
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_FALSE(pTrunk->m_sLod0.m_vSpine.empty());
        for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
        {
            const float fBlue = bApply
                                    ? 1.0f - 0.4f * pTrunk->GetCurveValue(CBranchNode::eWindLumberyardWeight,
                                                                          rPoint.m_fPercent)
                                    : 1.0f;
            EXPECT_NEAR(Channel(rPoint.m_uiColor, 0), 0.0f, 1e-6f);
            EXPECT_NEAR(Channel(rPoint.m_uiColor, 1), bApply ? 0.3f : 0.0f, 0.5f / 255.0f + 1e-6f);
            EXPECT_NEAR(Channel(rPoint.m_uiColor, 2), fBlue, 0.5f / 255.0f + 1e-6f);
            EXPECT_EQ(rPoint.m_uiColor >> 24, 0xFFu);
        }
        ASSERT_EQ(s.Limbs().size(), 3u);
        for (CBranchNode* pLimb : s.Limbs())
        {
            // The trunk's colour where the limb sits; a level-2 branch keeps the trunk's green.
            float afParent[3] = {0.0f, 0.0f, 0.0f};
            pTrunk->GetVertexColorAt(pLimb->GetEffectiveStartPercent(), pLimb->m_nAnchorIndex, false,
                                     EyeVec3(), afParent);
            EXPECT_GT(afParent[2], 0.5f);
            for (const SSpinePoint& rPoint : pLimb->m_sLod0.m_vSpine)
            {
                const float fShare =
                    bApply ? 1.0f - 0.5f * pLimb->GetCurveValue(CBranchNode::eWindLumberyardWeight,
                                                                rPoint.m_fPercent)
                           : 1.0f;
                EXPECT_NEAR(Channel(rPoint.m_uiColor, 1), afParent[1], 0.5f / 255.0f + 1e-6f);
                EXPECT_NEAR(Channel(rPoint.m_uiColor, 2), afParent[2] * fShare, 0.5f / 255.0f + 1e-6f);
            }
        }
    }
}

// A branch that owned its wind level stops owning it once its "Apply" is off or the wind mode has no
// filler; its children then find no owner above them.
TEST(BranchWindModeTable, OwnershipAndLevelFollowTheCurrentSettings)
{
    SModeTree s;
    s.tree.SetWindMode(6);
    s.Apply("Wind:Games:Apply", true);
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_nWindLevel, 1);
    ASSERT_NE(pTrunk->m_uFlagsB & 1u, 0u);
    ASSERT_FALSE(s.Limbs().empty());
    float fScale = -1.0f;
    EXPECT_EQ(s.Limbs().front()->FindGamesWindOwner(1, fScale), pTrunk);

    SBranchModel::SetBool(s.tree.pTrunks, "Wind:Games:Apply", false);
    ASSERT_TRUE(s.tree.Compute());
    pTrunk = s.tree.Trunk();
    EXPECT_EQ(pTrunk->m_nWindLevel, 0);
    EXPECT_EQ(pTrunk->m_uFlagsB & 1u, 0u);
    ASSERT_FALSE(s.Limbs().empty());
    for (CBranchNode* pLimb : s.Limbs())
    {
        // The limb takes level 1 itself; nobody above owns level 1.
        EXPECT_EQ(pLimb->m_nWindLevel, 1);
        EXPECT_EQ(pLimb->FindGamesWindOwner(1, fScale), nullptr);
        EXPECT_EQ(pTrunk->GetWindPoint(1, fScale), nullptr);
    }

    // A mode without a filler leaves no level and no owner behind.
    s.tree.SetWindMode(7);
    s.Apply("Wind:VFX:Apply", true);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_EQ(s.tree.Trunk()->m_nWindLevel, 1);
    s.tree.SetWindMode(9);
    ASSERT_TRUE(s.tree.Compute());
    for (CBranchNode* pNode : {s.tree.Trunk(), s.Limbs().front()})
    {
        EXPECT_EQ(pNode->m_nWindLevel, 0);
        EXPECT_EQ(pNode->m_uFlagsB & 1u, 0u);
    }
    float afExtents[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float afSum[3] = {0.0f, 0.0f, 0.0f};
    int32_t nTrunks = 0;
    float fLeafExtent = 0.0f;
    s.tree.model.m_pRootNode->AccumulateTreeExtents(afSum, nTrunks, afExtents, fLeafExtent);
    EXPECT_EQ(nTrunks, 0);
    EXPECT_EQ(afExtents[0], 0.0f);
    EXPECT_EQ(afExtents[1], 0.0f);
}
