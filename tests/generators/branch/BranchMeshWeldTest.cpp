// Welds cast along the branch axis (mesh parents, or "Skin:Welding:Force ray casts"): three rings around
// the weld centre on the parent's surface, sized by the spread; a weld whose rays miss fails with
// message 34 and leaves an empty, invalid weld, keeping the branch only when failed welds are kept.

#include "tests/generators/branch/BranchTestSupport.h"

namespace BranchTest
{
namespace
{
struct SRayWeldTree
{
    explicit SRayWeldTree(float fSpread, float fStartAngle = 0.5f)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 4, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Welding:Spread:Amount", fSpread);
        // At 0.5 the limbs leave the trunk across its axis, so that rays along their axis meet it; at 0
        // they run along the trunk and the rays miss it.
        SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", fStartAngle);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Force ray casts", true);
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

TEST(BranchMeshWeld, RingsAroundTheCentreOnTheParent)
{
    for (float fSpread : {0.0f, 0.5f})
    {
        SRayWeldTree s(fSpread);
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        size_t nWelded = 0;
        for (CBranchNode* pLimb : SBranchModel::Nodes(s.pLimbs))
        {
            ASSERT_NE(pLimb->m_pWeld, nullptr);
            const SBranchWeldData& rWeld = *pLimb->m_pWeld;
            if (!rWeld.m_bValid)
            {
                // A failed weld is empty and unwelded.
                EXPECT_TRUE(rWeld.m_vOuter.empty() && rWeld.m_vMiddle.empty() && rWeld.m_vInner.empty());
                EXPECT_EQ(pLimb->m_uFlagsA & 1u, 0u);
                continue;
            }
            ++nWelded;
            EXPECT_NE(pLimb->m_uFlagsA & 1u, 0u);
            const size_t n = rWeld.m_vOuter.size();
            ASSERT_GE(n, 3u);
            EXPECT_EQ(rWeld.m_vMiddle.size(), n);
            EXPECT_EQ(rWeld.m_vInner.size(), n);
            EyeVec3 vClosest;
            float fDistance = 0.0f;
            uint32_t uiTriangle = 0;
            pTrunk->FindClosestSkinPoint(rWeld.m_vCentre, vClosest, fDistance, uiTriangle);
            EXPECT_LT(fDistance, 1e-3f);
            // Every ring vertex is a hit on the trunk, no farther from the centre than offset + outer radius.
            const float R0 = pLimb->m_fStartRadius * pLimb->EvaluateProfileAt(0.0f);
            const float e = std::max(2.0f * pLimb->GetValueFloat(CBranchNode::eWeldingOffset), 0.0001f) * R0;
            const float ro = std::min(10.0f * R0, R0 + fSpread * R0);
            for (const std::vector<SSkinVertex>* pRing : {&rWeld.m_vOuter, &rWeld.m_vMiddle, &rWeld.m_vInner})
                for (const SSkinVertex& rVertex : *pRing)
                {
                    pTrunk->FindClosestSkinPoint(rVertex.m_vPosition, vClosest, fDistance, uiTriangle);
                    EXPECT_LT(fDistance, 1e-3f);
                    EXPECT_LE((rVertex.m_vPosition - rWeld.m_vCentre).Length(), e + ro + 1e-4f);
                }
            // The start sits the offset back from the centre along the branch axis.
            EXPECT_NEAR((pLimb->m_vecStart - rWeld.m_vCentre).Length(), e, 1e-3f * std::max(e, 1.0f));
        }
        EXPECT_GT(nWelded, 0u) << fSpread;
    }
}

TEST(BranchMeshWeld, AMissedCentreFailsWithItsMessage)
{
    struct SCase
    {
        bool m_bKeepFailed;
        bool m_bKeepsGeometry;
    };
    for (const SCase& c : {SCase{false, false}, SCase{true, true}})
    {
        SRayWeldTree s(0.1f, 0.0f);
        SBranchModel::SetBool(s.pLimbs, "Skin:Welding:Keep failed", c.m_bKeepFailed);
        ASSERT_TRUE(s.tree.Compute());
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(s.pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            ASSERT_NE(pLimb->m_pWeld, nullptr);
            EXPECT_FALSE(pLimb->m_pWeld->m_bValid);
            EXPECT_TRUE(pLimb->m_pWeld->m_vOuter.empty());
            EXPECT_TRUE(pLimb->m_pWeld->m_vInner.empty());
            EXPECT_EQ(pLimb->m_uFlagsA & 1u, 0u);
            EXPECT_EQ(pLimb->m_bValidPosition, c.m_bKeepsGeometry) << c.m_bKeepFailed;
            EXPECT_EQ(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices > 0, c.m_bKeepsGeometry) << c.m_bKeepFailed;
            EXPECT_TRUE(HasMessage(s.pLimbs, pLimb, 34));
        }
    }
}
// A weld whose centre lies on the trunk but whose outer ring reaches past it (a spread of nine start
// radii around a limb across a trunk of radius 1) fails on a ring vertex: the weld is left empty and
// invalid with message 34, the start goes back to where it was, and the limb keeps its geometry only
// when failed welds are kept.
TEST(BranchMeshWeld, ARingPastTheParentFailsWithAnEmptyWeld)
{
    for (bool bKeepFailed : {false, true})
    {
        SCOPED_TRACE(bKeepFailed);
        SRayWeldTree s(9.0f);
        // Limbs of radius 0.3: the outer ring reaches three units around the centre.
        SBranchModel::SetCurve(s.pLimbs, "Skin:Radius:Absolute", 0.3f);
        SBranchModel::SetCurve(s.pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::Curve(s.pLimbs, "Skin:Radius:+ % of parent")->SetVariance(0.0f);
        SBranchModel::SetBool(s.pLimbs, "Skin:Welding:Keep failed", bKeepFailed);
        ASSERT_TRUE(s.tree.Compute());
        size_t nFailed = 0;
        for (CBranchNode* pLimb : SBranchModel::Nodes(s.pLimbs))
        {
            ASSERT_NE(pLimb->m_pWeld, nullptr);
            const SBranchWeldData& rWeld = *pLimb->m_pWeld;
            if (rWeld.m_bValid)
                continue;
            ++nFailed;
            EXPECT_TRUE(rWeld.m_vOuter.empty());
            EXPECT_TRUE(rWeld.m_vOuterExtras.empty());
            EXPECT_TRUE(rWeld.m_vMiddle.empty());
            EXPECT_TRUE(rWeld.m_vInner.empty());
            EXPECT_EQ(pLimb->m_uFlagsA & 1u, 0u);
            EXPECT_TRUE(HasMessage(s.pLimbs, pLimb, 34));
            // The centre was found: the start is back at the one saved before the weld moved it.
            EXPECT_EQ(pLimb->m_vecStart, rWeld.m_vSavedStart);
            EXPECT_EQ(pLimb->m_bValidPosition, bKeepFailed);
            EXPECT_EQ(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices > 0, bKeepFailed);
            EXPECT_EQ(pLimb->m_sLod0.m_cSkin1.m_uiNumVertices, 0u);
        }
        EXPECT_GT(nFailed, 0u);
    }
}

// The mesh weld of a hand-drawn branch: rings around the centre its axis ray finds; a centre ray that
// misses, or a ring that reaches past the parent, fails and leaves an empty, invalid weld even right after
// a weld that succeeded, with the start where it was.
TEST(BranchMeshWeld, AHandDrawnMeshWeldThatFailsLeavesNoRings)
{
    SRayWeldTree s(0.2f);
    // Thin limbs: their rings stay close to the centre on the trunk's curved surface.
    SBranchModel::SetCurve(s.pLimbs, "Skin:Radius:Absolute", 0.1f);
    SBranchModel::SetCurve(s.pLimbs, "Skin:Radius:+ % of parent", 0.0f);
    SBranchModel::Curve(s.pLimbs, "Skin:Radius:+ % of parent")->SetVariance(0.0f);
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pLimb = nullptr;
    for (CBranchNode* pNode : SBranchModel::Nodes(s.pLimbs))
        if (pNode->m_pWeld != nullptr && pNode->m_pWeld->m_bValid && !pNode->m_vSpine.empty())
            pLimb = pNode;
    ASSERT_NE(pLimb, nullptr);
    const EyeVec3 vStart = pLimb->m_vecStart;
    const float fRadius = pLimb->m_fStartRadius;
    const EyeVec3 vSide = pLimb->m_vSpine.front().m_mOrientation.GetRow(0);

    struct SCase
    {
        const char* m_szName;
        // The start moved sideways off the parent, and the branch's start radius, in its own radii.
        float m_fShift;
        float m_fRadiusScale;
        bool m_bWelds;
    };
    const SCase aCases[] = {
        {"welds", 0.0f, 1.0f, true},
        {"centre ray misses", 50.0f, 1.0f, false},
        {"welds again", 0.0f, 1.0f, true},
        {"rings reach past the parent", 0.0f, 30.0f, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        pLimb->m_vecStart = vStart + vSide * c.m_fShift;
        pLimb->m_fStartRadius = fRadius * c.m_fRadiusScale;
        const EyeVec3 vBefore = pLimb->m_vecStart;
        pLimb->m_uFlagsA |= 1u;
        pLimb->ComputeHandDrawnMeshWeld();
        const SBranchWeldData& rWeld = *pLimb->m_pWeld;
        EXPECT_EQ(rWeld.m_bValid, c.m_bWelds);
        EXPECT_EQ((pLimb->m_uFlagsA & 1u) != 0, c.m_bWelds);
        if (c.m_bWelds)
        {
            ASSERT_GE(rWeld.m_vOuter.size(), 2u);
            EXPECT_EQ(rWeld.m_vOuterExtras.size(), rWeld.m_vOuter.size());
            EXPECT_EQ(rWeld.m_vMiddle.size(), rWeld.m_vOuter.size());
            EXPECT_EQ(rWeld.m_vInner.size(), rWeld.m_vOuter.size());
            continue;
        }
        EXPECT_TRUE(rWeld.m_vOuter.empty());
        EXPECT_TRUE(rWeld.m_vOuterExtras.empty());
        EXPECT_TRUE(rWeld.m_vMiddle.empty());
        EXPECT_TRUE(rWeld.m_vInner.empty());
        EXPECT_EQ(pLimb->m_vecStart, vBefore);
    }
}
} // namespace
} // namespace BranchTest
