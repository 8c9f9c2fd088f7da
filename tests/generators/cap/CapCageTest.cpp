// The hand-over of a cap's meshes to the subdivision cage its parent feeds: one quad record per lip
// quad, then per surface quad, with positions, texture coordinates and wind values; the cap's own
// skins are emptied and the cap is registered with the cage. Without a cage nothing is kept.

#include "tests/generators/cap/CapTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace CapTest;

namespace
{
// A branch that feeds a cage: it computes before the tree walk and is its own cage node.
class CCageFeedingBranch : public CBranchNode
{
  public:
    bool NeedsPrepass() override { return true; }
    bool ComputesBeforeWalk(int32_t) override { return true; }
    CNode* GetCageNode() override { return m_bHasCage ? this : nullptr; }
    bool HasPrepassResult() override { return m_bReplaced; }
    bool m_bHasCage = true;
    bool m_bReplaced = false;
};

std::vector<std::pair<CNode*, CNode*>> g_vCageIntake;

void RecordCageSource(CNode* pCage, CNode* pSource)
{
    g_vCageIntake.emplace_back(pCage, pSource);
}

// A cap on a cage-feeding copy of a computed trunk's end, with set rings and lip segments.
struct SCageFixture
{
    SCageFixture(int32_t nRings, int32_t nLip, float fWindWord)
    {
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        pHost = new CCageFeedingBranch;
        pHost->m_sLod0.m_vSpine = pTrunk->m_sLod0.m_vSpine;
        pHost->m_sLod0.m_cSkin0 = pTrunk->m_sLod0.m_cSkin0;
        CSkin& rSkin = pHost->m_sLod0.m_cSkin0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            for (float& f : rSkin.m_pVertices[i].m_sBranchWind.m_afWords)
                f = fWindWord;
        pCap = new CCapNode;
        // The cap reads its model (the wind mode) through a cap generator of the model.
        pCap->m_pGenerator = tree.AddCaps(tree.pTrunks);
        pHost->AddChild(pCap, true);
        pCap->m_aNodeValues[CCapNode::eRings].SetInt(nRings);
        pCap->m_aNodeValues[CCapNode::eLipSegments].SetInt(nLip);
        pCap->m_aNodeValues[CCapNode::eScale].SetFloat(1.0f);
        pCap->m_aNodeValues[CCapNode::eSlope].SetFloat(0.5f);
        g_vCageIntake.clear();
        pfnProgramIntake = g_pfnAddCageSource;
        g_pfnAddCageSource = &RecordCageSource;
    }
    ~SCageFixture()
    {
        // The cage kind's own intake serves the tests after this one.
        g_pfnAddCageSource = pfnProgramIntake;
        pHost->RemoveChild(pCap, true);
        delete pCap;
        delete pHost;
    }
    void Compute()
    {
        pCap->ComputeNode();
        pCap->ComputeGeometry();
    }
    SCapModel tree{false};
    CCageFeedingBranch* pHost = nullptr;
    CCapNode* pCap = nullptr;
    TCageSourceIntake pfnProgramIntake = nullptr;
};

struct SCageCase
{
    int32_t nRings;
    int32_t nLip;
    int nWindMode;
};

class CapCage : public ::testing::TestWithParam<SCageCase>
{
};

TEST_P(CapCage, QuadsGoToTheCageAndTheSkinsEmpty)
{
    const SCageCase& c = GetParam();
    SCageFixture f(c.nRings, c.nLip, 1234.5f);
    f.tree.SetWindMode(c.nWindMode);
    ASSERT_TRUE(f.pCap->NeedsPrepass());
    f.Compute();
    EXPECT_TRUE(f.pCap->m_bHasSkin);
    // The cage draws the cap now.
    EXPECT_EQ(f.pCap->m_sLod0.m_cSurface.m_uiNumVertices, 0u);
    EXPECT_EQ(f.pCap->m_sLod0.m_cLip.m_uiNumVertices, 0u);
    ASSERT_EQ(g_vCageIntake.size(), 1u);
    EXPECT_EQ(g_vCageIntake[0].first, f.pHost);
    EXPECT_EQ(g_vCageIntake[0].second, f.pCap);
    EXPECT_EQ(f.pCap->GetPrepassSpine(), &f.pCap->m_vCageQuads);

    const uint32_t g = static_cast<uint32_t>(f.pHost->m_sLod0.m_vSpine.back().m_nRingCount);
    const uint32_t N = g - 1;
    const int32_t n = c.nRings + 1;
    const uint32_t b = n < 2 ? 2u : static_cast<uint32_t>(n);
    const size_t nLipQuads = static_cast<size_t>(c.nLip) * N;
    const size_t nSurfaceQuads = (b - 2) * N + N / 2;
    const std::vector<SCageSourceQuad>& vQuads = f.pCap->m_vCageQuads;
    ASSERT_EQ(vQuads.size(), nLipQuads + nSurfaceQuads);
    const float fWind = c.nWindMode < 6 ? std::trunc(1234.5f) / 1000.0f : 1234.5f;
    for (size_t q = 0; q < vQuads.size(); ++q)
    {
        const SCageSourceQuad& r = vQuads[q];
        EXPECT_EQ(r.m_pNode, f.pCap);
        EXPECT_EQ(r.m_nSkin, q < nLipQuads ? 0 : 1) << q;
        EXPECT_EQ(r.m_aFlags[0], 1);
        EXPECT_EQ(r.m_aFlags[1], 1);
        for (const SCageSourceCorner& rCorner : r.m_aCorners)
        {
            for (float w : rCorner.m_afWind)
                EXPECT_FLOAT_EQ(w, fWind);
            EXPECT_EQ(rCorner.m_vZeroA, EyeVec3());
            EXPECT_EQ(rCorner.m_fZero, 0.0f);
        }
        // Corners are four distinct points of the cap.
        for (int i = 0; i < 4; ++i)
            for (int k = i + 1; k < 4; ++k)
                EXPECT_GT((r.m_aCorners[i].m_vPosition - r.m_aCorners[k].m_vPosition).Length(), 1e-6f)
                    << q << " " << i << " " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CapCage,
                         ::testing::Values(SCageCase{1, 1, 3}, SCageCase{2, 1, 7}, SCageCase{4, 3, 3},
                                           SCageCase{0, 2, 6}));

// Each corner carries words 2, 5, 8 and 11 of its vertex's branch-wind block, in that order; below wind
// mode 6 each is truncated toward zero and divided by 1000.
TEST(CapCageHandOver, WindValuesAreFourWordsOfTheBlockInOrder)
{
    float afWords[12];
    for (int k = 0; k < 12; ++k)
        afWords[k] = 1111.0f * static_cast<float>(k + 1) + 0.5f;
    for (int nWindMode : {3, 7})
    {
        SCOPED_TRACE(nWindMode);
        SCageFixture f(2, 1, 0.0f);
        f.tree.SetWindMode(nWindMode);
        CSkin& rSkin = f.pHost->m_sLod0.m_cSkin0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            std::copy(afWords, afWords + 12, rSkin.m_pVertices[i].m_sBranchWind.m_afWords);
        f.Compute();
        ASSERT_FALSE(f.pCap->m_vCageQuads.empty());
        float afExpected[4] = {afWords[2], afWords[5], afWords[8], afWords[11]};
        if (nWindMode < 6)
            for (float& w : afExpected)
                w = std::trunc(w) / 1000.0f;
        for (const SCageSourceQuad& r : f.pCap->m_vCageQuads)
            for (const SCageSourceCorner& rCorner : r.m_aCorners)
                for (int k = 0; k < 4; ++k)
                    EXPECT_FLOAT_EQ(rCorner.m_afWind[k], afExpected[k]) << k;
    }
}

TEST(CapCageHandOver, WithoutACageNothingIsKeptOrRegistered)
{
    SCageFixture f(2, 1, 0.0f);
    f.pHost->m_bHasCage = false;
    f.Compute();
    EXPECT_EQ(f.pCap->m_sLod0.m_cSurface.m_uiNumVertices, 0u);
    EXPECT_EQ(f.pCap->m_sLod0.m_cLip.m_uiNumVertices, 0u);
    EXPECT_TRUE(f.pCap->m_vCageQuads.empty());
    EXPECT_TRUE(g_vCageIntake.empty());
}

TEST(CapCageHandOver, ACageThatReplacesTheParentLeavesTheCapEmpty)
{
    SCageFixture f(2, 1, 0.0f);
    f.pHost->m_bReplaced = true;
    f.Compute();
    EXPECT_TRUE(f.pCap->m_sLod0.IsEmpty());
    EXPECT_FALSE(f.pCap->m_bHasSkin);
    EXPECT_TRUE(g_vCageIntake.empty());
}
} // namespace
