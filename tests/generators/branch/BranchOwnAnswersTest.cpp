// Answers a branch gives in its own way: the bones it hands to a collector, the length it writes back
// to its generator, whether it is a plain spine (no decorator) and the spine point at a fraction.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

// The collector gets the level's own bones, nothing for a level the node does not have, and nothing
// while the node is hidden or isolated away.
TEST(BranchOwnAnswers, BonesGoToTheCollectorUnlessTheNodeIsOutOfSight)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", 3.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SBone>& vOwn = pTrunk->m_sLod0.m_vBones;
    ASSERT_FALSE(vOwn.empty());

    std::vector<SBone> vBones(1);
    pTrunk->CollectBones(0, vBones);
    ASSERT_EQ(vBones.size(), vOwn.size() + 1);
    for (size_t i = 0; i < vOwn.size(); ++i)
        EXPECT_EQ(vBones[i + 1].m_vStart, vOwn[i].m_vStart) << i;

    struct SCase
    {
        const char* pName;
        int32_t nLod;
        bool bHidden;
        bool bIsolated;
    } asCases[] = {{"no such level", 99, false, false},
                   {"negative level", -1, false, false},
                   {"hidden", 0, true, false},
                   {"isolated away", 0, false, true}};
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.pName);
        pTrunk->SetHidden(c.bHidden);
        pTrunk->SetIsolateHidden(c.bIsolated);
        std::vector<SBone> vNone;
        pTrunk->CollectBones(c.nLod, vNone);
        EXPECT_TRUE(vNone.empty());
    }
    pTrunk->SetHidden(false);
    pTrunk->SetIsolateHidden(false);
}

// The generator's length is raised to a longer branch, kept for a shorter one unless the generator has
// a single node, and always loses its variance and takes the built-in shape.
TEST(BranchOwnAnswers, LengthLimitFollowsTheBranch)
{
    struct SCase
    {
        const char* pName;
        float fGeneratorLength;
        float fNodeLength;
        int nNodes;
        float fExpected;
    } asCases[] = {{"longer branch raises", 5.0f, 8.0f, 3, 8.0f},
                   {"shorter branch keeps", 9.0f, 4.0f, 3, 9.0f},
                   {"single node sets", 9.0f, 4.0f, 1, 4.0f}};
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.pName);
        SBranchModel tree;
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, c.nNodes, "Limbs");
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(pLimbs->GetNodes().size(), static_cast<size_t>(c.nNodes));
        CBranchNode* pLimb = static_cast<CBranchNode*>(pLimbs->GetNodes().front());
        CSplineProperty* pLength = SBranchModel::Curve(pLimbs, "Spine:Length:Absolute");
        pLength->SetValue(c.fGeneratorLength);
        pLength->SetVariance(0.25f);
        pLimb->m_sLod0.m_fLength = c.fNodeLength;
        pLimb->CheckLengthLimit();
        EXPECT_FLOAT_EQ(pLength->m_fValue, c.fExpected);
        if (c.fExpected != c.fGeneratorLength)
        {
            EXPECT_EQ(pLength->m_fVariance, 0.0f);
        }
    }
}

// A plain spine is a branch whose decorator is off.
TEST(BranchOwnAnswers, SimpleSpineFollowsTheDecoratorSwitch)
{
    for (bool bDecorator : {false, true})
    {
        SBranchModel tree;
        SBranchModel::SetBool(tree.pTrunks, "Decorator:Enabled", bDecorator);
        ASSERT_TRUE(tree.Compute());
        ASSERT_NE(tree.Trunk(), nullptr);
        EXPECT_EQ(tree.Trunk()->IsSimpleSpine(), !bDecorator) << bDecorator;
    }
}

// The point at a fraction is the spine point i = (count - 1) x fraction + 0.5 rounds down to, moved on by
// the offset (point 0 while i is below the offset), held inside the spine; an empty spine answers
// nothing.
TEST(BranchOwnAnswers, SpinePointAtAFraction)
{
    CBranchNode cNode;
    EyeVec3 vPoint(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(cNode.FindSpineAt(0.5f, vPoint, 0));
    cNode.m_sLod0.m_vSpine.resize(5);
    for (size_t i = 0; i < 5; ++i)
        cNode.m_sLod0.m_vSpine[i].m_vPosition = EyeVec3(0.0f, 0.0f, static_cast<float>(i));
    struct SCase
    {
        float fFraction;
        int32_t nOffset;
        float fZ;
    } asCases[] = {{0.0f, 0, 0.0f}, {0.1f, 0, 0.0f},  {0.13f, 0, 1.0f}, {0.5f, 0, 2.0f},  {0.86f, 0, 3.0f},
                   {0.9f, 0, 4.0f}, {1.0f, 0, 4.0f},  {1.7f, 0, 4.0f},  {-0.5f, 0, 0.0f}, {0.5f, 1, 3.0f},
                   {0.5f, 2, 4.0f}, {0.5f, 3, 0.0f},  {0.9f, 1, 4.0f},  {0.5f, -1, 1.0f}, {0.13f, 1, 2.0f},
                   {0.0f, 1, 0.0f}, {-0.5f, -1, 0.0f}};
    for (const SCase& c : asCases)
    {
        ASSERT_TRUE(cNode.FindSpineAt(c.fFraction, vPoint, c.nOffset)) << c.fFraction;
        EXPECT_EQ(vPoint.z, c.fZ) << c.fFraction << " offset " << c.nOffset;
    }
}
