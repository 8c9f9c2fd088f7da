// The cage kind's side of subdivision: the Tree node's root cage and its level from the Tree
// generator, registration of the nodes that feed a cage (from many threads at once), and the rebuild
// request that waits for sources.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/cage/CageNode.h"
#include "generators/cap/CapNode.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/StandInApp.h"
#include "tests/generators/subdiv/SubDivTestSupport.h"

#include <omp.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

using namespace BranchTest;

namespace
{
// A node that feeds a cage or not, as the test says (a small concrete node kind underneath).
class CCageFeedNode : public CCageNode
{
  public:
    explicit CCageFeedNode(bool bFeeds) : m_bFeeds(bFeeds) {}
    bool NeedsPrepass() override { return m_bFeeds; }
    bool IsSubdivisionDirty() override { return m_bMarked; }
    // The cage the node finds above it (none: it is not in a tree).
    CNode* FindCageAncestor() override { return m_pCage; }
    bool m_bFeeds;
    bool m_bMarked = false;
    CNode* m_pCage = nullptr;
};

// The application in node edit mode, where selecting a node selects the node itself.
class CCageNodeEditApp : public CStandInApp
{
  public:
    int GetEditMode() override { return 1; }
};

constexpr int c_nCageDrawSize = 32;

class CageNodeDraw : public TGLFramebufferTest<c_nCageDrawSize>
{
  protected:
    // Draws the cage looking down -Z on the square -2..2 and counts the pixels of one colour.
    int DrawAndCount(CCageNode& rCage, int r, int g, int b)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        rCage.DrawNode(true, 0, 0, nullptr);
        glFinish();
        std::vector<unsigned char> vPixels(4 * c_nCageDrawSize * c_nCageDrawSize);
        glReadPixels(0, 0, c_nCageDrawSize, c_nCageDrawSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        int nCount = 0;
        for (size_t i = 0; i < vPixels.size(); i += 4)
            if (std::abs(vPixels[i] - r) <= 2 && std::abs(vPixels[i + 1] - g) <= 2 &&
                std::abs(vPixels[i + 2] - b) <= 2)
                ++nCount;
        return nCount;
    }
};
} // namespace

TEST(CageNode, TheTreeNodeOwnsARootCageReadingTheTreeLevel)
{
    SBranchModel tree;
    ASSERT_NE(tree.model.m_pRootNode, nullptr);
    CCageNode* pCage = dynamic_cast<CCageNode*>(tree.model.m_pRootNode->GetCageNode());
    ASSERT_NE(pCage, nullptr);
    EXPECT_EQ(pCage->GetCageNode(), pCage);
    EXPECT_TRUE(pCage->ComputesBeforeWalk(-1));
    CGenerator* pTreeGenerator = tree.model.FindTreeGenerator();
    struct SCase
    {
        int32_t nValue;
        int32_t nLevel;
    };
    for (const SCase& c : {SCase{0, 0}, SCase{1, 1}, SCase{5, 5}, SCase{12, 12}})
    {
        SBranchModel::SetInt(pTreeGenerator, "Subdivision:Level", c.nValue);
        EXPECT_EQ(pCage->GetSubdivisionLevel(), c.nLevel) << c.nValue;
    }
    // A cage of a cage generator has no level record yet: it refines nothing.
    CCageNode cOwnLevel;
    EXPECT_EQ(cOwnLevel.GetSubdivisionLevel(), 0);
}

TEST(CageNode, OnlyNodesThatFeedACageRegister)
{
    CCageNode cCage;
    CCageFeedNode cFeeds(true), cPlain(false);
    cCage.AddCageSource(&cFeeds);
    cCage.AddCageSource(&cPlain);
    cCage.AddCageSource(nullptr);
    ASSERT_EQ(cCage.m_vSources.size(), 1u);
    EXPECT_EQ(cCage.m_vSources[0].m_pNode, &cFeeds);
    // The shared intake of the source kinds reaches the cage it is given.
    ASSERT_NE(g_pfnAddCageSource, nullptr);
    g_pfnAddCageSource(&cCage, &cFeeds);
    EXPECT_EQ(cCage.m_vSources.size(), 2u);
}

// Sibling sources register from the compute threads at once: every one of them is kept.
TEST(CageNode, SourcesFromManyThreadsAreAllKept)
{
    CCageNode cCage;
    std::vector<std::unique_ptr<CCageFeedNode>> vNodes;
    for (int i = 0; i < 2000; ++i)
        vNodes.push_back(std::make_unique<CCageFeedNode>(true));
    const int nCount = static_cast<int>(vNodes.size());
#pragma omp parallel for num_threads(4)
    for (int i = 0; i < nCount; ++i)
        cCage.AddCageSource(vNodes[static_cast<size_t>(i)].get());
    ASSERT_EQ(cCage.m_vSources.size(), vNodes.size());
    std::set<CNode*> setSeen;
    for (const SCageSource& rSource : cCage.m_vSources)
        setSeen.insert(rSource.m_pNode);
    EXPECT_EQ(setSeen.size(), vNodes.size());
}

// While it exists, every registration with a cage is counted on its way to the cage.
struct SCountedCageIntake
{
    SCountedCageIntake() : pfnPrevious(g_pfnAddCageSource)
    {
        s_pfnForward = pfnPrevious;
        g_pfnAddCageSource = [](CNode* pCage, CNode* pSource)
        {
            ++s_nRegistered;
            s_pfnForward(pCage, pSource);
        };
    }
    ~SCountedCageIntake() { g_pfnAddCageSource = pfnPrevious; }
    SCountedCageIntake(const SCountedCageIntake&) = delete;
    SCountedCageIntake& operator=(const SCountedCageIntake&) = delete;
    TCageSourceIntake pfnPrevious;
    static inline TCageSourceIntake s_pfnForward = nullptr;
    static inline std::atomic<int> s_nRegistered{0};
};

// Trunks with SubD skins (two by default) under a cage.
struct SCagedTrunks : TKindModel<CBranchNode>
{
    explicit SCagedTrunks(int nTrunks = 2)
    {
        pCages = AddGeneratorOf<CCageNode>(model.FindTreeGenerator(), "Cage");
        SetCurve(pCages, "Generation:Frequency", 1.0f);
        pTrunks = AddKindGenerator(pCages, nTrunks, "Trunk");
        FixSeedsFrom(pTrunks, 1234);
        SetInt(pTrunks, "Skin:Type", 1);
    }
    CCageNode* Cage() const
    {
        return pCages->GetNodes().empty() ? nullptr : dynamic_cast<CCageNode*>(pCages->GetNodes().front());
    }
    CGenerator* pCages = nullptr;
    CGenerator* pTrunks = nullptr;
};

// A source that is destroyed leaves every cage that lists it, among this pass's sources and among the
// spare ones of the last build; the others stay. Nodes its generator's budget stops are destroyed
// after they registered (SubD branches, two under one cage, the budget a byte short of both skins):
// the cage lists no node that is gone, and given room again both trunks feed it once more.
TEST(CageNode, ADestroyedSourceLeavesItsCages)
{
    {
        CCageNode cCage, cOther;
        auto pGoes = std::make_unique<CCageFeedNode>(true);
        CCageFeedNode cStays(true);
        cCage.AddCageSource(pGoes.get());
        cCage.AddCageSource(&cStays);
        cCage.ResetCage();
        cCage.AddCageSource(pGoes.get());
        cOther.AddCageSource(pGoes.get());
        ASSERT_EQ(cCage.m_vSpareSources.size(), 2u);
        pGoes.reset();
        ASSERT_EQ(cCage.m_vSources.size(), 0u);
        ASSERT_EQ(cCage.m_vSpareSources.size(), 1u);
        EXPECT_EQ(cCage.m_vSpareSources[0].m_pNode, &cStays);
        EXPECT_TRUE(cOther.m_vSources.empty());
        EXPECT_TRUE(cCage.m_bRebuildRequested);
    }

    // The first compute's reservations tell the budget.
    size_t uiBoth = 0;
    {
        SCagedTrunks tree;
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(tree.pTrunks->GetNodes().size(), 2u);
        ASSERT_NE(tree.Cage(), nullptr);
        ASSERT_EQ(tree.Cage()->m_vSources.size(), 2u);
        uiBoth = tree.pTrunks->m_sComputeBudget.m_uiReserved.load();
    }

    SCountedCageIntake cIntake;
    SCagedTrunks tree;
    SComputeBudget& rBudget = tree.pTrunks->m_sComputeBudget;
    rBudget.m_uiLimit = uiBoth - 1;
    ASSERT_TRUE(tree.Compute());
    EXPECT_TRUE(rBudget.WasExceeded());
    EXPECT_TRUE(tree.pTrunks->GetNodes().empty());
    EXPECT_GE(SCountedCageIntake::s_nRegistered.load(), 1)
        << "a trunk registered before its generator stopped";
    CCageNode* pCage = tree.Cage();
    ASSERT_NE(pCage, nullptr);
    EXPECT_TRUE(pCage->m_vSources.empty());
    EXPECT_TRUE(pCage->m_vSpareSources.empty());
    EXPECT_TRUE(pCage->m_vQuadRecords.empty());

    rBudget.m_uiLimit = SComputeBudget::c_uiGeneratorBytes;
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pTrunks->GetNodes().size(), 2u);
    EXPECT_EQ(pCage->m_vSources.size(), 2u);
    EXPECT_FALSE(pCage->m_vQuadRecords.empty());
}

// A SubD branch that tapers to a point (the default radius profile) ends in a ring closed to one
// point: the band up to it is left out and the ring before it is closed by faces meeting at the tip,
// so the cage refines the branch without an error; its surface is closed at the tip (every edge of
// the refined quads is shared by two of them but those of the opening at the base).
TEST(CageNode, ABranchTaperedToAPointClosesItsTipAndRefines)
{
    TKindModel<CBranchNode> tree;
    CGenerator* pCages = tree.AddGeneratorOf<CCageNode>(tree.model.FindTreeGenerator(), "Cage");
    tree.SetCurve(pCages, "Generation:Frequency", 1.0f);
    tree.SetInt(pCages, "Subdivision:Level", 2);
    CGenerator* pTrunks = tree.AddKindGenerator(pCages, 1, "Trunk");
    tree.FixSeedsFrom(pTrunks, 1234);
    tree.SetInt(pTrunks, "Skin:Type", 1);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(pTrunks->GetNodes().size(), 1u);
    auto* pTrunk = static_cast<CBranchNode*>(pTrunks->GetNodes().front());
    ASSERT_NE(pTrunk->m_pSubD, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 3u);
    EXPECT_EQ(vSpine.back().m_fRadius, 0.0f) << "the default profile tapers to a point";
    const std::vector<SBranchCageQuad>& vQuads = pTrunk->m_pSubD->m_vCageQuads;
    const size_t nRing = static_cast<size_t>(vSpine[vSpine.size() - 2].m_nRingCount - 1);
    ASSERT_EQ(nRing % 2, 0u);
    EXPECT_EQ(std::count_if(vQuads.begin(), vQuads.end(), [](const auto& r) { return r.m_bCollapsed; }),
              static_cast<std::ptrdiff_t>(nRing));
    EXPECT_EQ(std::count_if(vQuads.begin(), vQuads.end(), [](const auto& r) { return r.m_bTipClosing; }),
              static_cast<std::ptrdiff_t>(nRing / 2));

    std::multiset<int32_t> setMessages;
    for (CGenerator* pGenerator : tree.model.m_vGenerators)
    {
        pGenerator->m_cMessages.Collect();
        for (const SMessageSet& r : pGenerator->m_cMessages.m_vMessages)
            setMessages.insert(r.m_nMessage);
    }
    EXPECT_TRUE(setMessages.empty()) << *setMessages.begin();

    // Two levels: sixteen quads, 32 triangles for every used control quad.
    const size_t nUsed = static_cast<size_t>(
        std::count_if(vQuads.begin(), vQuads.end(), [](const auto& r) { return !r.m_bCollapsed; }));
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    EXPECT_EQ(rSkin.GetTriangleCount(), 32u * nUsed);
    // Triangle edges by position: only the base's opening is open.
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> mapEdges;
    auto Key = [&rSkin](uint32_t i)
    {
        const EyeVec3& v = rSkin.m_pVertices[i].m_vPosition;
        return std::make_tuple(v.x, v.y, v.z);
    };
    for (uint32_t t = 0; t + 2 < rSkin.m_uiNumIndices; t += 3)
        for (uint32_t k = 0; k < 3; ++k)
        {
            auto a = Key(rSkin.m_pIndices[t + k]), b = Key(rSkin.m_pIndices[t + (k + 1) % 3]);
            ++mapEdges[a < b ? std::make_pair(a, b) : std::make_pair(b, a)];
        }
    size_t nOpen = 0;
    for (const auto& [edge, nCount] : mapEdges)
    {
        EXPECT_LE(nCount, 2);
        nOpen += nCount == 1 ? 1 : 0;
    }
    EXPECT_EQ(nOpen, 4u * nRing) << "the base ring's edges, each cut in four";
}

// A pass resets the cage in its compute and again in its geometry step before any source registers:
// the sources' buffers of the last build still wait for them, and the next build takes them again.
TEST(CageNode, APassKeepsTheSourcesBuffersForTheirNextBuild)
{
    SCagedTrunks tree(1);
    ASSERT_TRUE(tree.Compute());
    CCageNode* pCage = tree.Cage();
    ASSERT_NE(pCage, nullptr);
    ASSERT_EQ(pCage->m_vSources.size(), 1u);
    const uint32_t* pIndices = pCage->m_vSources[0].m_avIndices[0].data();
    ASSERT_NE(pIndices, nullptr);
    CNode* pTrunk = pCage->m_vSources[0].m_pNode;

    // The two steps of one node update.
    pCage->ComputeNode();
    pCage->ComputeGeometry();
    EXPECT_TRUE(pCage->m_vSources.empty());
    ASSERT_EQ(pCage->m_vSpareSources.size(), 1u);
    EXPECT_EQ(pCage->m_vSpareSources[0].m_pNode, pTrunk);
    EXPECT_EQ(pCage->m_vSpareSources[0].m_avIndices[0].data(), pIndices);

    // A whole pass of the model.
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(pCage->m_vSources.size(), 1u);
    EXPECT_EQ(pCage->m_vSources[0].m_pNode, pTrunk);
    EXPECT_EQ(pCage->m_vSources[0].m_avIndices[0].data(), pIndices);
}

// A new pass empties the sources and asks for a build; the build takes the request only when some
// source registered, so a cage without sources builds in a later pass.
TEST(CageNode, RebuildWaitsForSources)
{
    CCageNode cCage;
    CCageFeedNode cFeeds(true);
    cCage.m_vControlPoints.push_back(EyeVec3(1, 2, 3));
    cCage.m_vQuadCorners = {0, 0, 0, 0};
    cCage.m_bHasSkin = true;
    EXPECT_EQ(cCage.GetCageSize(), 1.0f);
    cCage.AddCageSource(&cFeeds);
    cCage.ComputeNode();
    EXPECT_TRUE(cCage.m_vSources.empty());
    EXPECT_TRUE(cCage.m_vControlPoints.empty());
    EXPECT_EQ(cCage.GetCageSize(), 0.0f);
    EXPECT_FALSE(cCage.m_bHasSkin);
    EXPECT_FALSE(cCage.m_bValidPosition);
    EXPECT_TRUE(cCage.m_bRebuildRequested);

    cCage.m_bErrorPointSet = true;
    cCage.RebuildCage();
    EXPECT_TRUE(cCage.m_bRebuildRequested);
    EXPECT_FALSE(cCage.m_bErrorPointSet);

    // A growth-playback frame steps the nodes only: the cage keeps its request for the finish step.
    // From here on the source finds the cage above it, so it stays registered across passes.
    cFeeds.m_pCage = &cCage;
    cCage.AddCageSource(&cFeeds);
    cCage.m_nOffendingQuad = 8;
    cCage.ComputePrepass(c_nGrowthPlaybackPass);
    cCage.ComputePrepass(-1);
    EXPECT_TRUE(cCage.m_bRebuildRequested);
    EXPECT_EQ(cCage.m_nOffendingQuad, 8);
    cCage.RebuildCage();
    EXPECT_FALSE(cCage.m_bRebuildRequested);
    EXPECT_EQ(cCage.m_nOffendingQuad, -1);
    // Without a request the finish step leaves the last build alone.
    cCage.m_nOffendingQuad = 8;
    cCage.m_bErrorPointSet = true;
    cCage.RebuildCage();
    EXPECT_EQ(cCage.m_nOffendingQuad, 8);
    EXPECT_TRUE(cCage.m_bErrorPointSet);
    // The geometry step starts the next pass's list too.
    cCage.ComputeGeometry();
    EXPECT_TRUE(cCage.m_vSources.empty());
    EXPECT_TRUE(cCage.m_bRebuildRequested);
}

// A source that answers no quad list reads none, whatever the list held from the last build (a
// source's list keeps its buffer from build to build).
TEST(CageNode, ASourceWithoutAQuadListReadsNoQuads)
{
    CCageFeedNode cNoList(true);
    for (CNode* pSource : {static_cast<CNode*>(nullptr), static_cast<CNode*>(&cNoList)})
    {
        std::vector<SCageQuad> vQuads(2);
        vQuads[0].m_pSource = &cNoList;
        ReadCageQuads(pSource, vQuads);
        EXPECT_TRUE(vQuads.empty()) << (pSource != nullptr);
    }
}

// A trunk and two limbs with SubD skins at level 2, fed to the Tree node's root cage or to the node of
// a Cage generator between the Tree generator and the trunk.
struct SCagedLimbs : TKindModel<CBranchNode>
{
    explicit SCagedLimbs(bool bCageGenerator)
    {
        CGenerator* pParent = model.FindTreeGenerator();
        if (bCageGenerator)
        {
            pCages = AddGeneratorOf<CCageNode>(pParent, "Cage");
            SetCurve(pCages, "Generation:Frequency", 1.0f);
            SetInt(pCages, "Subdivision:Level", 2);
            pParent = pCages;
        }
        else
            SetInt(pParent, "Subdivision:Level", 2);
        pTrunks = AddKindGenerator(pParent, 1, "Trunk");
        FixSeedsFrom(pTrunks, 1234);
        SetInt(pTrunks, "Skin:Type", 1);
        SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        pLimbs = AddKindGenerator(pTrunks, 2, "Limbs");
        FixSeedsFrom(pLimbs, 1234);
        SetInt(pLimbs, "Skin:Type", 1);
    }
    CCageNode* Cage() const
    {
        if (pCages == nullptr)
            return dynamic_cast<CCageNode*>(model.m_pRootNode->GetCageNode());
        return pCages->GetNodes().empty() ? nullptr : dynamic_cast<CCageNode*>(pCages->GetNodes().front());
    }
    // Every branch's level-0 skin: its positions and its indices.
    using TSkins = std::vector<std::pair<std::vector<EyeVec3>, std::vector<uint32_t>>>;
    TSkins Skins() const
    {
        TSkins vSkins;
        for (CGenerator* pGenerator : {pTrunks, pLimbs})
            for (CNode* pNode : pGenerator->GetNodes())
            {
                const CSkin& r = static_cast<CBranchNode*>(pNode)->m_sLod0.m_cSkin0;
                auto& rOut = vSkins.emplace_back();
                for (uint32_t i = 0; i < r.m_uiNumVertices; ++i)
                    rOut.first.push_back(r.m_pVertices[i].m_vPosition);
                rOut.second.assign(r.m_pIndices, r.m_pIndices + r.m_uiNumIndices);
            }
        return vSkins;
    }
    CGenerator* pCages = nullptr;
    CGenerator* pTrunks = nullptr;
    CGenerator* pLimbs = nullptr;
};

// Bit for bit: a smooth surface refined from only some of the sources differs in the last bits only.
bool SameSkins(const SCagedLimbs::TSkins& a, const SCagedLimbs::TSkins& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].second != b[i].second || a[i].first.size() != b[i].first.size() ||
            std::memcmp(a[i].first.data(), b[i].first.data(), a[i].first.size() * sizeof(EyeVec3)) != 0)
            return false;
    return true;
}

// Sources stay registered across passes. A node edit of one limb computes that limb alone again: the
// cage still builds from all three sources, and every skin, the edited limb's too, comes out as it
// was (built from the limb alone it would leave an open seam at the trunk). A pass in which no source
// computes (an edit elsewhere) keeps the control mesh without building it again. The Tree node's root
// cage and a Cage generator's node alike.
TEST(CageNode, SourcesThatDoNotComputeAgainStayInTheCage)
{
    for (const bool bCageGenerator : {false, true})
    {
        SCagedLimbs tree(bCageGenerator);
        ASSERT_TRUE(tree.Compute());
        CCageNode* pCage = tree.Cage();
        ASSERT_NE(pCage, nullptr);
        ASSERT_EQ(tree.pLimbs->GetNodes().size(), 2u);
        ASSERT_EQ(pCage->m_vSources.size(), 3u);
        const float fQuads = pCage->GetCageSize();
        ASSERT_GT(fQuads, 0.0f);
        const SCagedLimbs::TSkins vBefore = tree.Skins();

        CNode* pLimb = tree.pLimbs->GetNodes().front();
        pLimb->Invalidate();
        pLimb->InvalidatePlacement();
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_EQ(pCage->m_vSources.size(), 3u) << bCageGenerator;
        EXPECT_EQ(pCage->GetCageSize(), fQuads) << bCageGenerator;
        EXPECT_FALSE(pCage->m_bRebuildRequested) << bCageGenerator;
        EXPECT_TRUE(SameSkins(tree.Skins(), vBefore)) << bCageGenerator;

        // No source computes: the last build stands (a build would restore the quad records).
        pCage->m_vQuadRecords.clear();
        tree.model.SetNeedsCompute();
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_EQ(pCage->m_vSources.size(), 3u) << bCageGenerator;
        EXPECT_EQ(pCage->GetCageSize(), fQuads) << bCageGenerator;
        EXPECT_TRUE(pCage->m_vQuadRecords.empty()) << "built again with nothing changed";
        EXPECT_FALSE(pCage->m_bRebuildRequested) << bCageGenerator;
        EXPECT_TRUE(SameSkins(tree.Skins(), vBefore)) << bCageGenerator;
    }
}

// What keeps a source in its cage from pass to pass: it feeds that cage (not another, not none), its
// generator's nodes are updated, and its attachment held (a SubD branch's, a subdivision branch's).
TEST(CageNode, ASourceStaysWhileItWouldRegister)
{
    SCagedLimbs tree(false);
    ASSERT_TRUE(tree.Compute());
    CCageNode* pRoot = tree.Cage();
    auto* pLimb = static_cast<CBranchNode*>(tree.pLimbs->GetNodes().front());
    ASSERT_NE(pLimb->m_pSubD, nullptr);
    SubDivTest::SCagedSubDivs subdivs;
    subdivs.Straighten(subdivs.pTrunks, 10.0f, 1.0f, 6);
    ASSERT_TRUE(subdivs.Compute());
    CSubDivNode* pSubDiv = subdivs.Node(subdivs.pTrunks);
    ASSERT_NE(pSubDiv, nullptr);
    CNode* pSubDivCage = subdivs.Cage();

    struct SCase
    {
        const char* szCase;
        std::function<void(bool)> fnBreak;
        CNode* pSource;
        CNode* pCage;
    };
    const SCase aCases[] = {
        {"limb", [](bool) {}, pLimb, pRoot},
        {"limb, another cage", [](bool) {}, pLimb, pSubDivCage},
        {"limb, attachment failed", [&](bool b) { pLimb->m_pSubD->m_bAttachmentFailed = b; }, pLimb, pRoot},
        {"limb, generator skipped", [&](bool b) { tree.pLimbs->m_bSkipNodeUpdates = b; }, pLimb, pRoot},
        {"subdivision branch", [](bool) {}, pSubDiv, pSubDivCage},
        {"subdivision branch, refused", [&](bool b) { pSubDiv->m_bAttachmentRefused = b; }, pSubDiv,
         pSubDivCage},
    };
    for (const SCase& c : aCases)
    {
        c.fnBreak(true);
        const bool bStays = StillFeedsCage(c.pSource, c.pCage);
        c.fnBreak(false);
        const bool bBroken = std::string(c.szCase).find(',') != std::string::npos;
        EXPECT_EQ(bStays, !bBroken) << c.szCase;
        EXPECT_TRUE(StillFeedsCage(c.pSource, c.pSource == pLimb ? pRoot : pSubDivCage)) << c.szCase;
    }
}

// A source leaves when it stops feeding the cage (its skin turns to polygons) even when it computes
// again alone: the cage builds without it at once.
TEST(CageNode, ASourceThatStopsFeedingLeavesTheCage)
{
    for (const bool bCageGenerator : {false, true})
    {
        SCagedLimbs tree(bCageGenerator);
        ASSERT_TRUE(tree.Compute());
        CCageNode* pCage = tree.Cage();
        ASSERT_NE(pCage, nullptr);
        ASSERT_EQ(pCage->m_vSources.size(), 3u);
        const float fAll = pCage->GetCageSize();
        SCagedLimbs::SetInt(tree.pLimbs, "Skin:Type", 0);
        for (CNode* pLimb : tree.pLimbs->GetNodes())
            pLimb->Invalidate();
        ASSERT_TRUE(tree.model.ComputeModel());
        ASSERT_EQ(pCage->m_vSources.size(), 1u) << bCageGenerator;
        EXPECT_EQ(pCage->m_vSources[0].m_pNode, tree.pTrunks->GetNodes().front());
        EXPECT_FALSE(pCage->m_bRebuildRequested) << bCageGenerator;
        EXPECT_GT(pCage->GetCageSize(), 0.0f) << bCageGenerator;
        EXPECT_LT(pCage->GetCageSize(), fAll) << bCageGenerator;
    }
}

// The kind's two records and its seed, once per process; a cage of a cage generator reads its level
// from its own "Subdivision:Level", a node edit's offset included, never below 0.
TEST(CageNode, OwnLevelRecordWithItsEditOffset)
{
    CCageNode cTemplate;
    cTemplate.BuildPropertyRecords();
    const TPropertyRecords& vRecords = cTemplate.GetPropertyRecords();
    ASSERT_EQ(vRecords.size(), 2u);
    EXPECT_EQ(vRecords[0].m_strName, "Subdivision:Level");
    EXPECT_EQ(vRecords[0].m_eType, EyeProperty::eInteger);
    EXPECT_EQ(vRecords[0].m_fMax, 12.0f);
    EXPECT_FALSE(vRecords[0].m_bShowVariance);
    EXPECT_EQ(vRecords[1].m_strName, "Subdivision:Relax");
    EXPECT_TRUE(vRecords[1].m_bCurveValued);
    EXPECT_TRUE(vRecords[1].m_bProfileCurve);
    EXPECT_FALSE(vRecords[1].m_bParentCurves);
    EXPECT_FLOAT_EQ(vRecords[1].GetDefaultFloat(), 0.25f);
    EXPECT_EQ(cTemplate.GetPropertyOrder(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(cTemplate.GetRandomSeedNames(), (std::vector<std::string>{"Random Seeds:Cage"}));
    EXPECT_NE(cTemplate.GetSeedSlot(0), nullptr);
    EXPECT_EQ(cTemplate.GetSeedSlot(1), nullptr);

    struct SCase
    {
        int32_t nValue;
        int32_t nLevel;
    };
    CCageNode cCage;
    for (const SCase& c : {SCase{0, 0}, SCase{3, 3}, SCase{-2, 0}})
    {
        cCage.m_aDerivedValues[CCageNode::eSubdivisionLevel].SetInt(c.nValue);
        EXPECT_EQ(cCage.GetSubdivisionLevel(), c.nLevel) << c.nValue;
    }
    // An edit adds its offset: 3 - 5 gives 0, 3 + 2 gives 5.
    cCage.m_vEdits.resize(1);
    cCage.m_aDerivedValues[CCageNode::eSubdivisionLevel].m_nEditIndex = 0;
    cCage.m_aDerivedValues[CCageNode::eSubdivisionLevel].SetInt(3);
    for (const SCase& c : {SCase{-5, 0}, SCase{2, 5}})
    {
        cCage.m_vEdits[0].SetOffsetInt(c.nValue);
        EXPECT_EQ(cCage.GetSubdivisionLevel(), c.nLevel) << c.nValue;
    }
}

// The application while the user drags a value, or not.
class CCageDraggingApp : public CStandInApp
{
  public:
    explicit CCageDraggingApp(bool bDragging) : m_bDragging(bDragging) {}
    bool IsDraggingValue() override { return m_bDragging; }

  private:
    bool m_bDragging;
};

// A drag in a degraded pass shows the control quads (level 0); the level comes back when either ends.
TEST(CageNode, ADragInADegradedPassRefinesNothing)
{
    SBranchModel tree;
    CCageNode* pCage = dynamic_cast<CCageNode*>(tree.model.m_pRootNode->GetCageNode());
    ASSERT_NE(pCage, nullptr);
    ASSERT_EQ(pCage->GetTreeModel(), &tree.model);
    SBranchModel::SetInt(tree.model.FindTreeGenerator(), "Subdivision:Level", 5);
    struct SCase
    {
        bool bDegraded;
        bool bDragging;
        int32_t nLevel;
    };
    for (const SCase& c :
         {SCase{true, true, 0}, SCase{true, false, 5}, SCase{false, true, 5}, SCase{false, false, 5}})
    {
        CCageDraggingApp cApp(c.bDragging);
        tree.model.m_sDegradation.m_bDegradedPass = c.bDegraded;
        EXPECT_EQ(pCage->GetSubdivisionLevel(), c.nLevel) << c.bDegraded << c.bDragging;
    }
    tree.model.m_sDegradation.m_bDegradedPass = false;
}

// While a value is dragged in a degraded pass the cage builds its control quads; the pass after the
// drag builds the full level again although no source computes in it.
TEST(CageNode, TheLevelComesBackWithThePassAfterADrag)
{
    for (const bool bCageGenerator : {false, true})
    {
        SCagedLimbs tree(bCageGenerator);
        ASSERT_TRUE(tree.Compute());
        CCageNode* pCage = tree.Cage();
        ASSERT_NE(pCage, nullptr);
        const SCagedLimbs::TSkins vRefined = tree.Skins();
        tree.model.m_sDegradation.m_bEnabled = true;
        {
            CCageDraggingApp cApp(true);
            tree.pLimbs->GetNodes().front()->Invalidate();
            tree.pLimbs->GetNodes().front()->InvalidatePlacement();
            ASSERT_TRUE(tree.model.ComputeModel());
            EXPECT_TRUE(tree.model.m_sDegradation.m_bDegradedPass);
            EXPECT_FALSE(SameSkins(tree.Skins(), vRefined)) << "the drag's pass refines nothing";
        }
        CCageDraggingApp cApp(false);
        tree.model.SetNeedsCompute();
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_FALSE(tree.model.m_sDegradation.m_bDegradedPass);
        EXPECT_EQ(pCage->m_vSources.size(), 3u) << bCageGenerator;
        EXPECT_TRUE(SameSkins(tree.Skins(), vRefined)) << bCageGenerator;
    }
}

// Two control quads side by side, one from a source the build marked (red) and one from a plain
// source (pale cyan), drawn only while the cage is selected; the error point shows in red too.
TEST_F(CageNodeDraw, QuadsTakeTheColourOfTheirSource)
{
    CCageNodeEditApp cApp;
    CCageNode cCage;
    CCageFeedNode cMarked(true), cPlain(true);
    cMarked.m_bMarked = true;
    cCage.m_vControlPoints = {EyeVec3(-1.5f, -1, 0), EyeVec3(0, -1, 0),    EyeVec3(0, 1, 0),
                              EyeVec3(-1.5f, 1, 0),  EyeVec3(1.5f, -1, 0), EyeVec3(1.5f, 1, 0)};
    cCage.m_vQuadCorners = {0, 1, 2, 3, 1, 4, 5, 2};
    cCage.AddCageSource(&cMarked);
    cCage.AddCageSource(&cPlain);
    cCage.m_vQuadSources = {0, 1};
    EXPECT_EQ(DrawAndCount(cCage, 255, 0, 0), 0);
    EXPECT_EQ(DrawAndCount(cCage, 230, 255, 255), 0);

    cCage.SetSelected(true);
    ASSERT_TRUE(cCage.IsSelected());
    const int nRed = DrawAndCount(cCage, 255, 0, 0);
    EXPECT_GT(nRed, 0);
    EXPECT_GT(DrawAndCount(cCage, 230, 255, 255), 0);
    cCage.m_bErrorPointSet = true;
    cCage.m_vErrorPoint = EyeVec3(1.0f, 0.0f, 0.0f);
    EXPECT_GT(DrawAndCount(cCage, 255, 0, 0), nRed);
    cCage.SetSelected(false);
}

// Rows with "Forces:" in their name are not offered for a cage, other rows are; a cage without a
// valid position places no child.
TEST(CageNode, ForceRowsHiddenAndNoPlaceWithoutPosition)
{
    CCageNode cCage;
    struct SCase
    {
        const char* szName;
        bool bShown;
    };
    const TGeneratorProperties vNone;
    for (const SCase& c : {SCase{"Forces:Allow forces", false}, SCase{"Random Seeds:Forces", true},
                           SCase{"Subdivision:Level", true}})
    {
        EyeProperty* pProperty = cCage.CreateProperty(c.szName, EyeProperty::eInteger, false);
        ASSERT_NE(pProperty, nullptr);
        EXPECT_EQ(cCage.IsGeneratorPropertyVisible(pProperty, vNone, true), c.bShown) << c.szName;
        EXPECT_EQ(cCage.IsPropertyVisible(pProperty), c.bShown) << c.szName;
    }
    EyeVec3 vPosition;
    EyeMatrix3 matStart, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    EXPECT_FALSE(cCage.AttachChild(0.5f, 0.0f, 0, vPosition, matStart, matAttach, fPath, fRadius, nullptr, 0,
                                   nullptr, false));
}
