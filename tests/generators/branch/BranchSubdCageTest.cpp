// Attaching SubD children to a branch's cage: the distance to a segment, the patch under the child's
// base (one quad, a plus shape, its rectangular completion), the boundary loop, conflicts with taken
// quads, giving quads back, and attachments from parallel threads that never share a quad.

#include "tests/generators/branch/BranchTestSupport.h"

#include <set>
#include <thread>

namespace
{
TEST(BranchSubdCage, DistanceToSegment)
{
    struct SCase
    {
        EyeVec3 vPoint;
        float fDistance;
        EyeVec3 vClosest;
    };
    const EyeVec3 a(0.0f, 0.0f, 0.0f), b(2.0f, 0.0f, 0.0f);
    const SCase aCases[] = {{EyeVec3(1.0f, 1.0f, 0.0f), 1.0f, EyeVec3(1.0f, 0.0f, 0.0f)},
                            {EyeVec3(-1.0f, 0.0f, 0.0f), 1.0f, a},
                            {EyeVec3(3.0f, 0.0f, 4.0f), std::sqrt(17.0f), b},
                            {EyeVec3(0.5f, 0.0f, 0.0f), 0.0f, EyeVec3(0.5f, 0.0f, 0.0f)}};
    for (const SCase& c : aCases)
    {
        EyeVec3 vClosest;
        EXPECT_NEAR(DistanceToSegment(c.vPoint, a, b, vClosest), c.fDistance, 1e-5f);
        EXPECT_NEAR((vClosest - c.vClosest).Length(), 0.0f, 1e-5f);
    }
}

// A branch under a cage node (the cage is only asked whether it exists).
class CCagedGridBranch : public CBranchNode
{
  public:
    CNode* FindCageAncestor() override { return m_bUnderCage ? this : nullptr; }
    bool m_bUnderCage = true;
};

// A flat cage of n x n unit quads in the plane z = 0, facing +Z; quad (i, j) is number i + n j.
void MakeGridCage(CBranchNode& rNode, int n)
{
    rNode.m_pSubD = std::make_unique<SBranchSubDData>();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            rNode.m_pSubD->m_vCageVertices.push_back(
                EyeVec3(static_cast<float>(i), static_cast<float>(j), 0.0f));
    auto V = [n](int i, int j) { return i + (n + 1) * j; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            SBranchCageQuad sQuad;
            const int32_t aCorners[4] = {V(i, j), V(i, j + 1), V(i + 1, j + 1), V(i + 1, j)};
            std::copy(aCorners, aCorners + 4, sQuad.m_anCorners);
            rNode.m_pSubD->m_vCageQuads.push_back(sQuad);
        }
}

// A child growing up (+Z) from below the cage at (x, y).
int32_t Attach(CBranchNode& rNode, float x, float y, float fRadius, bool bRectangular,
               std::vector<SCageLoopVertex>& vLoop, std::vector<int32_t>& vQuads)
{
    EyeVec3 vPoint(x, y, -1.0f);
    const EyeMatrix3 M(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, -1.0f, 0.0f));
    float fAngle = 0.0f, fDensity = 0.0f;
    return rNode.FindCageAttachment(vPoint, fAngle, fDensity, M, fRadius, 0.0f, 0.0f, vLoop, vQuads,
                                    bRectangular);
}

struct SPatchCase
{
    const char* szName;
    float fRadius;
    bool bRectangular;
    size_t nQuads;
    size_t nLoop;
};

class BranchSubdPatch : public ::testing::TestWithParam<SPatchCase>
{
};

TEST_P(BranchSubdPatch, TakesThePatchAndWalksItsBoundary)
{
    const SPatchCase c = GetParam();
    CCagedGridBranch node;
    MakeGridCage(node, 3);
    std::vector<SCageLoopVertex> vLoop;
    std::vector<int32_t> vQuads;
    ASSERT_EQ(Attach(node, 1.5f, 1.5f, c.fRadius, c.bRectangular, vLoop, vQuads), 0);
    EXPECT_EQ(vQuads.size(), c.nQuads);
    EXPECT_EQ(vLoop.size(), c.nLoop);
    EXPECT_NE(std::find(vQuads.begin(), vQuads.end(), 4), vQuads.end());
    for (int32_t j : vQuads)
        EXPECT_FALSE(node.m_pSubD->m_vCageQuads[static_cast<size_t>(j)].m_bFree);
    // Consecutive loop vertices are one unit apart (they walk the boundary edges).
    for (size_t i = 0; i < vLoop.size(); ++i)
        EXPECT_NEAR((vLoop[i].m_vPosition - vLoop[(i + 1) % vLoop.size()].m_vPosition).Length(), 1.0f, 1e-5f)
            << i;
}

INSTANTIATE_TEST_SUITE_P(Footprints, BranchSubdPatch,
                         ::testing::Values(SPatchCase{"OneQuad", 0.3f, false, 1, 4},
                                           SPatchCase{"PlusShape", 0.6f, false, 5, 12},
                                           SPatchCase{"RectangularBlock", 0.6f, true, 9, 12}),
                         [](const ::testing::TestParamInfo<SPatchCase>& info)
                         { return std::string(info.param.szName); });

TEST(BranchSubdCage, TakenQuadsConflictAndCanBeGivenBack)
{
    CCagedGridBranch node;
    std::vector<SCageLoopVertex> vLoop;
    std::vector<int32_t> vQuads;
    EXPECT_EQ(Attach(node, 1.5f, 1.5f, 0.3f, false, vLoop, vQuads), 4);
    MakeGridCage(node, 3);
    ASSERT_EQ(Attach(node, 1.5f, 1.5f, 0.3f, false, vLoop, vQuads), 0);
    const std::vector<int32_t> vTaken = vQuads;
    // The taken quad is not under the ray any more; a neighbour whose footprint reaches it conflicts.
    EXPECT_EQ(Attach(node, 1.5f, 1.5f, 0.3f, false, vLoop, vQuads), 3);
    EXPECT_EQ(Attach(node, 1.5f, 2.5f, 0.6f, false, vLoop, vQuads), 1);
    // Outside the cage nothing is hit.
    EXPECT_EQ(Attach(node, 5.0f, 5.0f, 0.3f, false, vLoop, vQuads), 3);
    node.ReleaseCageAttachment(vTaken);
    EXPECT_EQ(Attach(node, 1.5f, 2.5f, 0.6f, false, vLoop, vQuads), 0);
}

// The cage is offered only while the branch is under a cage node and its own attachment holds; a cage
// whose vertices were emptied without its quads is never read past its end.
TEST(BranchSubdCage, NoCageOfferedWithoutAnEnclosingCageOrAfterAFailure)
{
    struct SCase
    {
        const char* szName;
        bool bUnderCage;
        bool bFailed;
        bool bVerticesGone;
        int32_t nResult;
    };
    const SCase aCases[] = {{"attaches", true, false, false, 0},
                            {"no enclosing cage", false, false, false, 4},
                            {"own attachment failed", true, true, false, 4},
                            {"quads without vertices", true, false, true, 3}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CCagedGridBranch node;
        MakeGridCage(node, 3);
        node.m_bUnderCage = c.bUnderCage;
        node.m_pSubD->m_bAttachmentFailed = c.bFailed;
        if (c.bVerticesGone)
            node.m_pSubD->m_vCageVertices.clear();
        std::vector<SCageLoopVertex> vLoop(2);
        std::vector<int32_t> vQuads(2, 7);
        EXPECT_EQ(Attach(node, 1.5f, 1.5f, 0.3f, false, vLoop, vQuads), c.nResult);
        EXPECT_EQ(vLoop.empty(), c.nResult != 0);
        EXPECT_EQ(vQuads.empty(), c.nResult != 0);
        for (const SBranchCageQuad& rQuad : node.m_pSubD->m_vCageQuads)
            EXPECT_EQ(rQuad.m_bFree, c.nResult != 0 || &rQuad != &node.m_pSubD->m_vCageQuads[4]);
    }
}

// A single-quad patch gives a loop of its four corners, starting at the corner best aligned with the
// quad's first axis, with the cage vertex's texture coordinates and wind words of its skin vertex.
TEST(BranchSubdCage, ASingleQuadLoopStartsAtTheCornerAlongTheFirstAxis)
{
    CCagedGridBranch node;
    MakeGridCage(node, 3);
    CSkin& rSkin = node.m_sLod0.m_cSkin0;
    const size_t nVertices = node.m_pSubD->m_vCageVertices.size();
    rSkin.ResizeVertices(static_cast<uint32_t>(nVertices));
    for (size_t i = 0; i < nVertices; ++i)
    {
        rSkin.m_pVertices[i].m_vTexCoords = EyeVec2(static_cast<float>(i), 0.5f);
        for (int w = 0; w < 12; ++w)
            rSkin.m_pVertices[i].m_sBranchWind.m_afWords[w] = static_cast<float>(100 * i + w);
    }
    // The hit quad 4 has corners (1,1), (1,2), (2,2), (2,1): its first axis is +Y, the child's frame's
    // second row +Z. Off centre toward (2, 2) the corner (1, 2) is still the one along +Y from (1.6, 1.4).
    std::vector<SCageLoopVertex> vLoop;
    std::vector<int32_t> vQuads;
    EyeVec3 vPoint(1.4f, 1.4f, -1.0f);
    const EyeMatrix3 M(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, -1.0f, 0.0f));
    float fAngle = 99.0f, fDensity = 0.0f;
    node.m_pSubD->m_fTextureDensity = 2.5f;
    ASSERT_EQ(node.FindCageAttachment(vPoint, fAngle, fDensity, M, 0.3f, 0.0f, 0.0f, vLoop, vQuads, false),
              0);
    EXPECT_NEAR((vPoint - EyeVec3(1.4f, 1.4f, 0.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(fDensity, 2.5f);
    ASSERT_EQ(vLoop.size(), 4u);
    // (1, 2) is cage vertex 1 + 4 * 2 = 9.
    EXPECT_NEAR((vLoop[0].m_vPosition - EyeVec3(1.0f, 2.0f, 0.0f)).Length(), 0.0f, 1e-6f);
    const EyeVec3 v = (EyeVec3(1.0f, 2.0f, 0.0f) - EyeVec3(1.4f, 1.4f, 0.0f)).Normalized();
    const float fExpected = std::acos(v.y) * 57.2957795f;
    EXPECT_NEAR(std::fabs(fAngle), fExpected, 1e-3f);
    EXPECT_EQ(vLoop[0].m_vTexCoords.x, 9.0f);
    EXPECT_EQ(vLoop[0].m_afWind[0], 902.0f);
    EXPECT_EQ(vLoop[0].m_afWind[1], 905.0f);
    EXPECT_EQ(vLoop[0].m_afWind[2], 908.0f);
    EXPECT_EQ(vLoop[0].m_afWind[3], 911.0f);
    std::set<int32_t> setCorners;
    for (const SCageLoopVertex& rVertex : vLoop)
        setCorners.insert(static_cast<int32_t>(rVertex.m_vTexCoords.x));
    EXPECT_EQ(setCorners, (std::set<int32_t>{5, 6, 9, 10}));
}

// The patch's footprint: quads facing away from the child (normal . growth below 0.25) stay out even
// with an edge in reach; the upper spread widens the reach toward -a2 (here -X), the lower toward +a2;
// a rectangular patch completes an L of three quads to its 2 x 2 block but takes no quad that touches
// the patch at two vertices only.
TEST(BranchSubdCage, FootprintFacingSpreadsAndRectangularCompletion)
{
    struct SCase
    {
        const char* szName;
        float x, y, fRadius, fUpper, fLower;
        bool bRectangular;
        // Height of the grid's right column (x = 3) as a fold of quads 2, 5 and 8 about x = 2: the
        // quads' normal . +Z is 1 / sqrt(1 + h^2).
        float fFold;
        std::set<int32_t> setQuads;
    };
    const SCase aCases[] = {
        {"flat neighbour in reach", 1.9f, 1.5f, 0.2f, 0.0f, 0.0f, false, 0.0f, {4, 5}},
        {"neighbour folded to n.Y 0.29", 1.9f, 1.5f, 0.2f, 0.0f, 0.0f, false, 3.3f, {4, 5}},
        {"neighbour folded to n.Y 0.20", 1.9f, 1.5f, 0.2f, 0.0f, 0.0f, false, 4.9f, {4}},
        {"no spread", 1.5f, 1.5f, 0.3f, 0.0f, 0.0f, false, 0.0f, {4}},
        {"upper spread", 1.5f, 1.5f, 0.3f, 1.0f, 0.0f, false, 0.0f, {3, 4}},
        {"lower spread", 1.5f, 1.5f, 0.3f, 0.0f, 1.0f, false, 0.0f, {4, 5}},
        {"L of three", 1.9f, 1.9f, 0.12f, 0.0f, 0.0f, false, 0.0f, {4, 5, 7}},
        {"L completed", 1.9f, 1.9f, 0.12f, 0.0f, 0.0f, true, 0.0f, {4, 5, 7, 8}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CCagedGridBranch node;
        MakeGridCage(node, 3);
        for (EyeVec3& v : node.m_pSubD->m_vCageVertices)
            if (v.x == 3.0f)
                v.z = c.fFold;
        std::vector<SCageLoopVertex> vLoop;
        std::vector<int32_t> vQuads;
        EyeVec3 vPoint(c.x, c.y, -1.0f);
        const EyeMatrix3 M(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, -1.0f, 0.0f));
        float fAngle = 0.0f, fDensity = 0.0f;
        ASSERT_EQ(node.FindCageAttachment(vPoint, fAngle, fDensity, M, c.fRadius, c.fUpper, c.fLower, vLoop,
                                          vQuads, c.bRectangular),
                  0);
        EXPECT_EQ(std::set<int32_t>(vQuads.begin(), vQuads.end()), c.setQuads);
        // The loop walks the patch's boundary once around.
        EXPECT_EQ(vLoop.size(), c.setQuads.size() == 1 ? 4u : c.setQuads.size() == 2 ? 6u : 8u);
    }
}

// A single quad's loop starts at the corner best aligned with its first axis (+Y), the angle to that
// corner negative when a1 x v points along the growth direction, and walks first toward the
// neighbour with the larger share of the second axis (+X).
TEST(BranchSubdCage, LoopStartCornerAngleSignAndWalkDirection)
{
    struct SCase
    {
        float x;
        EyeVec3 aLoop[4];
        float fSign;
    };
    const SCase aCases[] = {
        // Right of centre (2, 2) leads: a1 x v points along -Z, the angle is positive.
        {1.6f, {EyeVec3(2, 2, 0), EyeVec3(2, 1, 0), EyeVec3(1, 1, 0), EyeVec3(1, 2, 0)}, 1.0f},
        // Left of centre (1, 2) leads: a1 x v points along +Z (the growth direction), negative.
        {1.4f, {EyeVec3(1, 2, 0), EyeVec3(2, 2, 0), EyeVec3(2, 1, 0), EyeVec3(1, 1, 0)}, -1.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.x);
        CCagedGridBranch node;
        MakeGridCage(node, 3);
        std::vector<SCageLoopVertex> vLoop;
        std::vector<int32_t> vQuads;
        EyeVec3 vPoint(c.x, 1.5f, -1.0f);
        const EyeMatrix3 M(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, -1.0f, 0.0f));
        float fAngle = 0.0f, fDensity = 0.0f;
        ASSERT_EQ(
            node.FindCageAttachment(vPoint, fAngle, fDensity, M, 0.3f, 0.0f, 0.0f, vLoop, vQuads, false), 0);
        ASSERT_EQ(vLoop.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR((vLoop[i].m_vPosition - c.aLoop[i]).Length(), 0.0f, 1e-6f) << i;
        const EyeVec3 v = (c.aLoop[0] - EyeVec3(c.x, 1.5f, 0.0f)).Normalized();
        EXPECT_NEAR(fAngle, c.fSign * std::acos(v.y) * 57.2957795f, 1e-3f);
    }
}

// Children attaching from several threads at once each get their own quad; none is taken twice.
TEST(BranchSubdCage, ParallelSiblingsNeverShareAQuad)
{
    CCagedGridBranch node;
    MakeGridCage(node, 8);
    std::vector<std::vector<int32_t>> vTaken(16);
    std::vector<int32_t> vResults(16, -1);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 16; ++t)
        vThreads.emplace_back(
            [&, t]()
            {
                // Two children aim at every second quad of a row: pairs compete for the same quad.
                std::vector<SCageLoopVertex> vLoop;
                const float x = 0.5f + 2.0f * static_cast<float>(t % 4);
                const float y = 0.5f + 2.0f * static_cast<float>((t / 4) % 2);
                vResults[static_cast<size_t>(t)] =
                    Attach(node, x, y, 0.3f, false, vLoop, vTaken[static_cast<size_t>(t)]);
            });
    for (std::thread& rThread : vThreads)
        rThread.join();
    std::multiset<int32_t> setAll;
    int nAttached = 0;
    for (int t = 0; t < 16; ++t)
        if (vResults[static_cast<size_t>(t)] == 0)
        {
            ++nAttached;
            setAll.insert(vTaken[static_cast<size_t>(t)].begin(), vTaken[static_cast<size_t>(t)].end());
        }
    EXPECT_EQ(nAttached, 8);
    for (int32_t j : setAll)
        EXPECT_EQ(setAll.count(j), 1u) << j;
}

// A SubD branch builds its cage from its skin quads, the seam folded.
TEST(BranchSubdCage, SubdBranchBuildsItsCage)
{
    BranchTest::SBranchModel tree;
    BranchTest::SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
    // Compared with the branch's own polygon skin, which a cage would replace.
    BranchTest::SCageIntakeOff cOff;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pSubD, nullptr);
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    // One quad per skin quad, then the faces that close the tip (the stem tapers to a point).
    const std::vector<SBranchCageQuad>& vQuads = pTrunk->m_pSubD->m_vCageQuads;
    const size_t nSkinQuads = rSkin.m_uiNumQuadIndices / 4;
    ASSERT_GT(vQuads.size(), nSkinQuads);
    for (size_t q = 0; q < vQuads.size(); ++q)
        EXPECT_EQ(vQuads[q].m_bTipClosing, q >= nSkinQuads) << q;
    // No quad uses a ring's seam copy.
    std::set<int32_t> setSeams;
    for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
        setSeams.insert(rPoint.m_nRingStart + rPoint.m_nRingCount - 1);
    for (const SBranchCageQuad& rQuad : pTrunk->m_pSubD->m_vCageQuads)
        for (int32_t nCorner : rQuad.m_anCorners)
            EXPECT_EQ(setSeams.count(nCorner), 0u) << nCorner;
}
} // namespace

namespace
{
// Whether every attached SubD limb holds quads of its trunk's current cage, and those quads are taken.
void ExpectLimbsHoldCurrentQuads(CBranchNode* pTrunk, CGenerator* pLimbs, int32_t& rnAttached)
{
    rnAttached = 0;
    ASSERT_NE(pTrunk->m_pSubD, nullptr);
    const SBranchSubDData& rCage = *pTrunk->m_pSubD;
    for (CBranchNode* pLimb : BranchTest::SBranchModel::Nodes(pLimbs))
    {
        if (pLimb->m_pSubD == nullptr || !pLimb->m_pSubD->m_bAttached)
            continue;
        ++rnAttached;
        EXPECT_EQ(pLimb->m_pSubD->m_uParentCageBuild, rCage.m_uCageBuild);
        ASSERT_FALSE(pLimb->m_pSubD->m_vAttachQuads.empty());
        for (int32_t q : pLimb->m_pSubD->m_vAttachQuads)
        {
            ASSERT_GE(q, 0);
            ASSERT_LT(static_cast<size_t>(q), rCage.m_vCageQuads.size());
            EXPECT_FALSE(rCage.m_vCageQuads[static_cast<size_t>(q)].m_bFree) << q;
        }
    }
}
} // namespace

TEST(BranchSubdCage, AGeometryRebuildOfTheParentReattachesItsSubdChildren)
{
    BranchTest::SBranchModel tree;
    BranchTest::SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    BranchTest::SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
    BranchTest::SBranchModel::SetInt(pLimbs, "Skin:Type", 1);
    BranchTest::SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 2.0f);
    BranchTest::SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.2f);
    BranchTest::SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    int32_t nAttached = 0;
    ExpectLimbsHoldCurrentQuads(pTrunk, pLimbs, nAttached);
    ASSERT_GT(nAttached, 0);
    const uint32_t uFirstBuild = pTrunk->m_pSubD->m_uCageBuild;

    // A change that rebuilds only the trunk's geometry makes a new cage with every quad free.
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(nRound);
        pTrunk->InvalidateGeometry();
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_GT(pTrunk->m_pSubD->m_uCageBuild, uFirstBuild);
        int32_t nAgain = 0;
        ExpectLimbsHoldCurrentQuads(pTrunk, pLimbs, nAgain);
        EXPECT_EQ(nAgain, nAttached);
    }
}

// Siblings on a SubD branch take its cage quads first come: they compute one after another in seed
// order, so the same siblings attach in every compute whatever the threads do. Children of a branch
// without a cage keep computing in parallel.
TEST(BranchSubdCage, SiblingsOnACageAttachInSeedOrder)
{
    struct SCase
    {
        int32_t m_nTrunkSkinType;
        bool m_bSerial;
    };
    for (const SCase& c : {SCase{1, true}, SCase{0, false}})
    {
        SCOPED_TRACE(c.m_nTrunkSkinType);
        BranchTest::SBranchModel tree;
        BranchTest::SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 6.0f);
        BranchTest::SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.m_nTrunkSkinType);
        // Many thick limbs on a short trunk: their footprints overlap and some must give way.
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 24, "Limbs");
        BranchTest::SBranchModel::SetInt(pLimbs, "Skin:Type", 1);
        BranchTest::SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 2.0f);
        BranchTest::SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.4f);
        BranchTest::SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        auto Attached = [&]()
        {
            std::set<uint32_t> setSeeds;
            for (CBranchNode* pLimb : BranchTest::SBranchModel::Nodes(pLimbs))
                if (pLimb->m_pSubD != nullptr && pLimb->m_pSubD->m_bAttached)
                    setSeeds.insert(pLimb->m_uiSeedId);
            return setSeeds;
        };
        ASSERT_TRUE(tree.Compute());
        ASSERT_NE(tree.Trunk(), nullptr);
        EXPECT_EQ(tree.Trunk()->ChildrenUpdateSerially(), c.m_bSerial);
        if (!c.m_bSerial)
            continue;
        const std::set<uint32_t> setFirst = Attached();
        ASSERT_FALSE(setFirst.empty());
        ASSERT_LT(setFirst.size(), pLimbs->GetNodes().size());
        for (int nRound = 0; nRound < 4; ++nRound)
        {
            ASSERT_TRUE(tree.Compute());
            EXPECT_EQ(Attached(), setFirst) << nRound;
        }
    }
}
