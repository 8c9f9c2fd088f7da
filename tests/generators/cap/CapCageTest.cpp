// The hand-over of a cap's meshes to the subdivision cage its parent feeds: one quad record per lip
// quad, then per surface quad, with positions, texture coordinates and wind values; the cap's own
// skins are emptied and the cap is registered with the cage. Without a cage nothing is kept.

#include "tests/generators/cap/CapTestSupport.h"

#include "generators/cage/CageNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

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

// A refined cap in the per-corner wind modes carries the wind values of the branch it closes: where the
// cap's lip meets the trunk's top ring, the cap's output vertices have the trunk's wind words.
TEST(CapCageHandOver, ARefinedCapCarriesItsBranchsWindValues)
{
    for (const auto& [nWindMode, szApply] :
         {std::pair{6, "Wind:Games:Apply"}, std::pair{7, "Wind:VFX:Apply"}})
    {
        SCOPED_TRACE(nWindMode);
        TKindModel<CBranchNode> tree;
        tree.SetWindMode(nWindMode);
        CGenerator* pCages = tree.AddGeneratorOf<CCageNode>(tree.model.FindTreeGenerator(), "Cage");
        tree.SetCurve(pCages, "Generation:Frequency", 1.0f);
        tree.SetInt(pCages, "Subdivision:Level", 1);
        CGenerator* pTrunks = tree.AddKindGenerator(pCages, 1, "Trunk");
        tree.FixSeedsFrom(pTrunks, 1234);
        tree.SetInt(pTrunks, "Skin:Type", 1);
        tree.SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        tree.SetBool(pTrunks, szApply, true);
        CGenerator* pCaps = tree.AddGeneratorOf<CCapNode>(pTrunks, "Caps");
        tree.FixSeedsFrom(pCaps, 99);
        tree.SetInt(pCaps, "Generation:Shared:Extend parent", 1);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(pTrunks->GetNodes().size(), 1u);
        ASSERT_EQ(pCaps->GetNodes().size(), 1u);
        auto* pTrunk = static_cast<CBranchNode*>(pTrunks->GetNodes().front());
        auto* pCap = static_cast<CCapNode*>(pCaps->GetNodes().front());
        EXPECT_GE(pCap->GetWindLevel(), 1);
        EXPECT_EQ(pCap->GetWindLevel(), pTrunk->GetWindLevel());

        // The trunk's wind words 2, 5, 8 and 11 by output position.
        using TKey = std::tuple<float, float, float>;
        auto Key = [](const EyeVec3& v) { return TKey(v.x, v.y, v.z); };
        auto Words = [](const SSkinVertex& r)
        {
            const float* w = r.m_sBranchWind.m_afWords;
            return std::array<float, 4>{w[2], w[5], w[8], w[11]};
        };
        std::map<TKey, std::array<float, 4>> mapTrunk;
        const CSkin& rTrunkSkin = pTrunk->m_sLod0.m_cSkin0;
        for (uint32_t i = 0; i < rTrunkSkin.m_uiNumVertices; ++i)
            mapTrunk[Key(rTrunkSkin.m_pVertices[i].m_vPosition)] = Words(rTrunkSkin.m_pVertices[i]);
        const CSkin& rLip = pCap->m_sLod0.m_cLip;
        ASSERT_GT(rLip.m_uiNumVertices, 0u);
        int nShared = 0, nWindy = 0;
        for (uint32_t i = 0; i < rLip.m_uiNumVertices; ++i)
        {
            const auto it = mapTrunk.find(Key(rLip.m_pVertices[i].m_vPosition));
            if (it == mapTrunk.end())
                continue;
            ++nShared;
            const std::array<float, 4> afCap = Words(rLip.m_pVertices[i]);
            EXPECT_EQ(afCap, it->second) << "lip vertex " << i;
            nWindy += afCap[0] != 0.0f ? 1 : 0;
        }
        EXPECT_GT(nShared, 0) << "the lip meets the trunk";
        // The visual-effects fill leaves values above the cut-off there; the games fill leaves none here.
        if (nWindMode == 7)
            EXPECT_GT(nWindy, 0) << "the trunk carries wind values there";
    }
}
