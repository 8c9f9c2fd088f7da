// SubD branches in the compute pass: they compute before the walk (their SubD children take quads of
// their cage one at a time, their ordinary children are placed toward their subdivision spine), and
// those placed by a parent that computes in the walk are computed there, once.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/cage/CageNode.h"
#include "generators/spine/StartNode.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

using namespace BranchTest;

namespace
{
// Gives the model's Tree node its own cage, refining by the Tree generator's "Subdivision:Level", when
// it has none yet (the Tree node owns and deletes it).
void GiveTreeNodeACage(CTreeModel& rModel)
{
    CStartNode* pRoot = dynamic_cast<CStartNode*>(rModel.m_pRootNode);
    ASSERT_NE(pRoot, nullptr);
    if (pRoot->GetCageNode() != nullptr)
        return;
    CCageNode* pCage = new CCageNode();
    pCage->m_nLevelSource = CStartNode::eSubdivisionLevel;
    pCage->SetGenerator(pRoot->GetGenerator());
    pRoot->m_pSubdivisionNode = pCage;
}

// A trunk 10 long on the given skin type with four limbs 3 long of the given skin type, three twigs
// on every limb; the root's cage refines twice.
struct SSubdPrepassTree
{
    SSubdPrepassTree(int32_t nTrunkType, int32_t nLimbType)
    {
        SBranchModel::SetInt(tree.model.FindTreeGenerator(), "Subdivision:Level", 2);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", nTrunkType);
        pLimbs = tree.AddBranches(tree.pTrunks, 4, "Limbs");
        SBranchModel::SetInt(pLimbs, "Skin:Type", nLimbType);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.25f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.4f);
        pTwigs = tree.AddBranches(pLimbs, 3, "Twigs");
        SBranchModel::SetCurve(pTwigs, "Spine:Length:Absolute", 1.0f);
        SBranchModel::SetCurve(pTwigs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pTwigs, "Skin:Radius:Absolute", 0.05f);
        SBranchModel::SetCurve(pTwigs, "Skin:Radius:+ % of parent", 0.0f);
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
    CGenerator* pTwigs = nullptr;
};

// Where the parent's two placements put a child at its start percentage and angle.
struct SPlacements
{
    bool m_bPrepass = false;
    EyeVec3 m_vPrepass;
    EyeVec3 m_vSurface;
};
SPlacements PlacementsOnParent(CBranchNode* pParent, CBranchNode* pChild)
{
    SPlacements s;
    EyeMatrix3 matFrame, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    s.m_bPrepass = pParent->AttachChildInPrepass(pChild->m_fStartPercent, pChild->GetEffectiveAnglePercent(),
                                                 s.m_vPrepass, matFrame, fPath, pChild->m_uiSeedId, nullptr);
    pParent->AttachChild(pChild->m_fStartPercent, pChild->GetEffectiveAnglePercent(), -1, s.m_vSurface, matFrame,
                         matAttach, fPath, fRadius, nullptr, pChild->m_uiSeedId, nullptr, true);
    return s;
}
} // namespace

TEST(BranchSubdPrepass, OnlySubdBranchesNeedThePrepassAndTheKindLeavesItToItsNodes)
{
    const struct
    {
        int32_t m_nType;
        bool m_bPrepass;
    } aCases[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_nType);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.m_nType);
        ASSERT_TRUE(tree.Compute());
        ASSERT_NE(tree.Trunk(), nullptr);
        EXPECT_EQ(tree.Trunk()->NeedsPrepass(), c.m_bPrepass);
        EXPECT_EQ(tree.pTrunks->IsPrepassGenerator(), c.m_bPrepass);
        EXPECT_TRUE(tree.pTrunks->GetTemplateNode()->AsksNodesForPrepass());
    }
}

// Ordinary twigs on a SubD limb sit where the limb's pre-pass placement puts them (toward the smoothed
// surface), not on the limb's polygon skin; a polygon limb places them on its skin.
TEST(BranchSubdPrepass, ChildrenOfASubdBranchArePlacedThroughThePrepass)
{
    for (int32_t nLimbType : {0, 1})
    {
        SCOPED_TRACE(nLimbType);
        SSubdPrepassTree t(1, nLimbType);
        GiveTreeNodeACage(t.tree.model);
        ASSERT_TRUE(t.tree.Compute());
        ASSERT_NE(t.tree.Trunk()->FindCageAncestor(), nullptr);
        int nChecked = 0;
        for (CBranchNode* pTwig : SBranchModel::Nodes(t.pTwigs))
        {
            CBranchNode* pLimb = static_cast<CBranchNode*>(pTwig->GetParentNode());
            ASSERT_NE(pLimb, nullptr);
            if (!pTwig->m_bValidPosition || !pLimb->m_bHasSkin)
                continue;
            ++nChecked;
            const SPlacements s = PlacementsOnParent(pLimb, pTwig);
            if (nLimbType == 0)
            {
                EXPECT_LT((pTwig->m_vecStart - s.m_vSurface).Length(), 1e-4f);
                continue;
            }
            ASSERT_TRUE(s.m_bPrepass);
            EXPECT_LT((pTwig->m_vecStart - s.m_vPrepass).Length(), 1e-4f);
            // The two placements differ where the limb's spine bends away from its skin.
            EXPECT_GT((s.m_vPrepass - s.m_vSurface).Length(), 1e-3f);
        }
        EXPECT_GE(nChecked, 6);
        // The limbs themselves took quads of the SubD trunk's cage.
        int nAttached = 0;
        for (CBranchNode* pLimb : SBranchModel::Nodes(t.pLimbs))
            if (nLimbType == 1 && pLimb->m_pSubD != nullptr && pLimb->m_pSubD->m_bAttached)
            {
                ++nAttached;
                EXPECT_FALSE(pLimb->m_pSubD->m_vAttachQuads.empty());
            }
        if (nLimbType == 1)
        {
            EXPECT_GT(nAttached, 0);
        }
    }
}

// SubD limbs on a polygon trunk are made by the walk (after the pre-pass): the walk computes them, and
// a full recompute computes (and builds the cage of) every limb once, not first with its old place.
TEST(BranchSubdPrepass, SubdBranchesUnderAWalkParentComputeOnceInTheWalk)
{
    SSubdPrepassTree t(0, 1);
    ASSERT_TRUE(t.tree.Compute());
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(t.pLimbs);
    ASSERT_EQ(vLimbs.size(), 4u);
    std::vector<uint32_t> vBuilds;
    for (CBranchNode* pLimb : vLimbs)
    {
        EXPECT_TRUE(pLimb->NeedsPrepass());
        EXPECT_TRUE(pLimb->m_bHasSkin);
        EXPECT_GT(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
        EXPECT_FALSE(pLimb->m_bNeedsCompute || pLimb->m_bNeedsGeometry);
        ASSERT_NE(pLimb->m_pSubD, nullptr);
        EXPECT_EQ(pLimb->m_pSubD->m_uCageBuild, 1u);
        vBuilds.push_back(pLimb->m_pSubD->m_uCageBuild);
    }
    // Twigs of SubD limbs follow in the same pass.
    EXPECT_EQ(SBranchModel::Nodes(t.pTwigs).size(), 12u);
    for (CBranchNode* pTwig : SBranchModel::Nodes(t.pTwigs))
        EXPECT_FALSE(pTwig->m_bNeedsCompute);

    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(nRound);
        ASSERT_TRUE(t.tree.Compute());
        ASSERT_EQ(SBranchModel::Nodes(t.pLimbs), vLimbs);
        for (size_t i = 0; i < vLimbs.size(); ++i)
            EXPECT_EQ(vLimbs[i]->m_pSubD->m_uCageBuild, vBuilds[i] + 1u + static_cast<uint32_t>(nRound));
    }
}

// A SubD limb that finds no place on its SubD trunk's cage keeps its message after the pass (the
// pre-pass's update does not clear what the compute reported).
TEST(BranchSubdPrepass, AFailedCageAttachmentKeepsItsMessage)
{
    SSubdPrepassTree t(1, 1);
    // Thick limbs all at one height: they cannot all find room on the trunk's cage.
    SBranchModel::SetCurve(t.pLimbs, "Generation:First", 0.5f);
    SBranchModel::SetCurve(t.pLimbs, "Generation:Last", 0.5f);
    SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:Absolute", 0.8f);
    ASSERT_TRUE(t.tree.Compute());
    int nFailed = 0;
    for (CBranchNode* pLimb : SBranchModel::Nodes(t.pLimbs))
    {
        if (pLimb->m_pSubD == nullptr || !pLimb->m_pSubD->m_bAttachmentFailed)
            continue;
        ++nFailed;
        EXPECT_TRUE(HasMessage(t.pLimbs, pLimb, 13) || HasMessage(t.pLimbs, pLimb, 14) ||
                    HasMessage(t.pLimbs, pLimb, 15));
        EXPECT_FALSE(pLimb->m_bHasSkin);
    }
    EXPECT_GT(nFailed, 0);
}

// Which limbs win the quads, and where everything lands, does not depend on the thread count.
TEST(BranchSubdPrepass, SameResultAtEveryThreadCount)
{
    auto Build = [](int nThreads)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(nThreads);
        SSubdPrepassTree t(1, 1);
        SBranchModel::SetCurve(t.pLimbs, "Generation:Frequency", 9.0f);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:Absolute", 0.6f);
        EXPECT_TRUE(t.tree.Compute());
        std::vector<std::vector<float>> vAll;
        for (CGenerator* pGenerator : {t.pLimbs, t.pTwigs})
            for (CBranchNode* pNode : SBranchModel::Nodes(pGenerator))
            {
                std::vector<float>& v = vAll.emplace_back();
                v.push_back(static_cast<float>(pNode->m_uiSeedId));
                v.insert(v.end(), {pNode->m_vecStart.x, pNode->m_vecStart.y, pNode->m_vecStart.z});
                v.push_back(pNode->m_bHasSkin ? 1.0f : 0.0f);
                if (pNode->m_pSubD != nullptr)
                    for (int32_t q : pNode->m_pSubD->m_vAttachQuads)
                        v.push_back(static_cast<float>(q));
                const CSkin& rSkin = pNode->m_sLod0.m_cSkin0;
                for (uint32_t i = 0; i < rSkin.m_uiNumVertices; i += 7)
                    v.insert(v.end(), {rSkin.m_pVertices[i].m_vPosition.x, rSkin.m_pVertices[i].m_vPosition.z});
            }
        omp_set_num_threads(nPrevious);
        return vAll;
    };
    const std::vector<std::vector<float>> vOne = Build(1);
    ASSERT_FALSE(vOne.empty());
    for (int nThreads : {1, 2, 8})
    {
        SCOPED_TRACE(nThreads);
        EXPECT_EQ(Build(nThreads), vOne);
    }
}

// The start of a SubD branch on a SubD parent lies inside the parent's smoothed surface: its spine
// loses the points nearer its start than "Skin:Subdivision:Smooth" base radii.
TEST(BranchSubdPrepass, ASubdBranchOnASubdParentTrimsItsSpineStart)
{
    const struct
    {
        int32_t m_nTrunkType;
        float m_fSmooth;
        bool m_bTrimmed;
    } aCases[] = {{0, 4.0f, false}, {1, 0.0f, false}, {1, 4.0f, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_nTrunkType);
        SCOPED_TRACE(c.m_fSmooth);
        SSubdPrepassTree t(c.m_nTrunkType, 1);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Subdivision:Smooth", c.m_fSmooth);
        ASSERT_TRUE(t.tree.Compute());
        int nChecked = 0;
        for (CBranchNode* pLimb : SBranchModel::Nodes(t.pLimbs))
        {
            const std::vector<SSpinePoint>& vSpine = pLimb->m_sLod0.m_vSpine;
            if (!pLimb->m_bHasSkin || vSpine.size() < 3)
                continue;
            ++nChecked;
            // The first point left lies at least four base radii up the limb only when trimmed.
            const float fFirst = vSpine.front().m_fDistance;
            const float fTrim = 4.0f * pLimb->GetBaseRadius();
            if (c.m_bTrimmed)
                EXPECT_GE(fFirst, fTrim - 1e-4f);
            else
                EXPECT_LT(fFirst, fTrim);
        }
        EXPECT_GT(nChecked, 0);
    }
}
