// The skeleton of a trunk with limbs: each branch cuts its spine into a chain of bones below the bone
// it hangs from, and every bone reaches the export context, selected or not.

#include "tests/generators/branch/BranchTestSupport.h"

#include "export/context/ExportContext.h"

#include <omp.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace BranchTest;

namespace
{
// Every bone of the model's list and of the branches of the generators, with the ids of its children.
std::vector<std::vector<float>> Skeleton(const SBranchModel& tree, std::initializer_list<CGenerator*> lGenerators)
{
    std::vector<std::vector<float>> vRows;
    auto Add = [&](const SBone& r)
    {
        std::vector<float> v = {static_cast<float>(r.m_nId),
                                static_cast<float>(r.m_nParentId),
                                r.m_vStart.x,
                                r.m_vStart.y,
                                r.m_vStart.z,
                                r.m_vEnd.x,
                                r.m_vEnd.y,
                                r.m_vEnd.z,
                                r.m_fRadius,
                                r.m_fMass,
                                r.m_fMassWithChildren,
                                static_cast<float>(r.m_nDepth),
                                static_cast<float>(r.m_nNumChildren),
                                r.m_bBreakable ? 1.0f : 0.0f,
                                r.m_fEndParameter};
        for (const SBone* pChild : r.m_aChildren)
            v.push_back(static_cast<float>(pChild->m_nId));
        vRows.push_back(std::move(v));
    };
    for (const SBone& rBone : tree.model.m_vBones)
        Add(rBone);
    for (CGenerator* pGenerator : lGenerators)
        for (CBranchNode* pNode : SBranchModel::Nodes(pGenerator))
        {
            vRows.push_back({-1.0f});
            for (const SBone& rBone : pNode->m_sLod0.m_vBones)
                Add(rBone);
        }
    return vRows;
}

// A trunk of four bones, limbs of three on it and twigs of two on each limb.
struct SBonedTree
{
    SBonedTree(int nLimbs, int nTwigsPerLimb)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, nLimbs, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Physics:Bones", 3.0f);
        pTwigs = tree.AddBranches(pLimbs, nTwigsPerLimb, "Twigs");
        SBranchModel::SetCurve(pTwigs, "Physics:Bones", 2.0f);
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
    CGenerator* pTwigs = nullptr;
};

TEST(BranchBones, BranchesChainTheirBonesBelowTheBoneTheyHangFrom)
{
    for (int32_t nBones : {0, 3})
    {
        SCOPED_TRACE(nBones);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(nBones));
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Physics:Bones", 2.0f);
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();

        CBranchNode* pTrunk = tree.Trunk();
        const std::vector<SBone>& vTrunk = pTrunk->m_sLod0.m_vBones;
        EXPECT_EQ(pTrunk->GetBoneCount(0), static_cast<int32_t>(vTrunk.size()));
        if (nBones == 0)
        {
            EXPECT_TRUE(vTrunk.empty());
        }
        else
        {
            ASSERT_GE(vTrunk.size(), 2u);
            EXPECT_LE(vTrunk.size(), 3u);
        }
        // A chain: the first below the root bone, each next one starting where the one before ends.
        for (size_t i = 0; i < vTrunk.size(); ++i)
        {
            EXPECT_EQ(vTrunk[i].m_nParentId, i == 0 ? 0 : vTrunk[i - 1].m_nId);
            if (i > 0)
            {
                EXPECT_EQ(vTrunk[i].m_vStart, vTrunk[i - 1].m_vEnd);
            }
            EXPECT_GE(vTrunk[i].m_fMass, 0.0001f);
            EXPECT_GT(vTrunk[i].m_fRadius, 0.0f);
            EXPECT_GT((vTrunk[i].m_vEnd - vTrunk[i].m_vStart).Length(), 0.0f);
        }

        // Each limb hangs from the trunk bone at its place (the root bone without trunk bones).
        std::set<int32_t> setIds;
        for (const SBone& rBone : vTrunk)
            setIds.insert(rBone.m_nId);
        size_t nAll = vTrunk.size();
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
        {
            const std::vector<SBone>& vLimb = pLimb->m_sLod0.m_vBones;
            ASSERT_FALSE(vLimb.empty());
            nAll += vLimb.size();
            int32_t nExpected = 0;
            float fStart = pTrunk->m_sLod0.m_vSpine.front().m_fPercent;
            for (const SBone& rBone : vTrunk)
            {
                if (fStart > pLimb->GetEffectiveStartPercent())
                    break;
                nExpected = rBone.m_nId;
                fStart = rBone.m_fEndParameter;
            }
            EXPECT_EQ(vLimb.front().m_nParentId, nExpected);
            for (const SBone& rBone : vLimb)
            {
                EXPECT_TRUE(setIds.insert(rBone.m_nId).second) << "ids are unique";
            }
        }

        // Exporting only the selection still exports every bone.
        SExportOptions sOptions;
        sOptions.m_bSelectedOnly = true;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
        EXPECT_EQ(cContext.m_mapBones.size(), nAll);
    }
}
TEST(BranchBones, ABranchAnswersTheBoneAtAPlaceAlongIt)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", 3.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Physics:Bones", 2.0f);
    ASSERT_TRUE(tree.Compute());
    tree.model.RebuildSkeleton();
    CBranchNode* pTrunk = tree.Trunk();
    const std::vector<SBone>& vBones = pTrunk->m_sLod0.m_vBones;
    ASSERT_GE(vBones.size(), 2u);

    // Inside each bone the branch answers that bone; at 0 it asks its parent (the tree's root: 0).
    const float fFirst = pTrunk->m_sLod0.m_vSpine.front().m_fPercent;
    struct SCase
    {
        float m_fPlace;
        int32_t m_nId;
    };
    std::vector<SCase> vCases = {{0.0f, 0}};
    float fStart = fFirst;
    for (const SBone& rBone : vBones)
    {
        vCases.push_back({std::max(fStart, 1e-4f), rBone.m_nId});
        vCases.push_back({0.5f * (fStart + rBone.m_fEndParameter), rBone.m_nId});
        fStart = rBone.m_fEndParameter;
    }
    vCases.push_back({1.0f, vBones.back().m_nId});
    for (const SCase& c : vCases)
        EXPECT_EQ(pTrunk->FindSpinePointAt(c.m_fPlace, 0), c.m_nId) << c.m_fPlace;

    // A limb answers its own bones along it, and at 0 the trunk bone it hangs from.
    for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
    {
        const std::vector<SBone>& vLimb = pLimb->m_sLod0.m_vBones;
        ASSERT_FALSE(vLimb.empty());
        EXPECT_EQ(pLimb->FindSpinePointAt(0.0f, 0), vLimb.front().m_nParentId);
        EXPECT_EQ(pLimb->FindSpinePointAt(1.0f, 0), vLimb.back().m_nId);
    }
}
// The last bone of the list starting at or before fPlace (each bone starts where the one before it
// ends, the first at fFirst); nIncoming when none does.
int32_t ExpectedBoneAt(const std::vector<SBone>& vBones, float fFirst, float fPlace, int32_t nIncoming)
{
    int32_t nId = nIncoming;
    float fStart = fFirst;
    for (const SBone& rBone : vBones)
    {
        if (fStart > fPlace)
            break;
        nId = rBone.m_nId;
        fStart = rBone.m_fEndParameter;
    }
    return nId;
}

// The bone a skin vertex at length fraction p sways with: the last of the branch's bones starting at or
// below p, the bone the branch hangs from at or below 0 or before the first bone.
int32_t ExpectedBone(const CBranchNode* pNode, int32_t nHanging, float p)
{
    int32_t nId = nHanging;
    if (!(p > 0.0f))
        return nId;
    float fStart = pNode->m_sLod0.m_vSpine.front().m_fPercent;
    for (const SBone& rBone : pNode->m_sLod0.m_vBones)
    {
        if (fStart > p)
            break;
        nId = rBone.m_nId;
        fStart = rBone.m_fEndParameter;
    }
    return nId;
}

// A decorator carries the bones of the branch it covers and makes none of its own, even with
// "Physics:Bones" set: its children hang from the covered branch's bones at the same length along
// both, and their bones join the skeleton below those bones.
TEST(BranchBones, ADecoratorHangsItsChildrenFromTheCoveredBranchsBones)
{
    for (float fPosition : {1.0f, 0.6f})
    {
        SCOPED_TRACE(fPosition);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
        CGenerator* pShells = tree.AddBranches(tree.pTrunks, 1, "Shell");
        SBranchModel::SetBool(pShells, "Decorator:Enabled", true);
        SBranchModel::SetCurve(pShells, "Decorator:Position", fPosition);
        SBranchModel::Curve(pShells, "Decorator:Position")->SetVariance(0.0f);
        SBranchModel::SetCurve(pShells, "Physics:Bones", 3.0f);
        pShells->EyePropertyContainer::Update();
        CGenerator* pTwigs = tree.AddBranches(pShells, 4, "Twigs");
        SBranchModel::SetCurve(pTwigs, "Physics:Bones", 2.0f);
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();

        CBranchNode* pTrunk = tree.Trunk();
        const std::vector<CNode*>& vShells = pShells->GetNodes();
        ASSERT_EQ(vShells.size(), 1u);
        CBranchNode* pShell = static_cast<CBranchNode*>(vShells.front());
        const std::vector<SBone>& vTrunk = pTrunk->m_sLod0.m_vBones;
        ASSERT_GE(vTrunk.size(), 3u);
        ASSERT_GT(pShell->m_sLod0.m_fLength, 0.0f);

        // The shell's list is the trunk's, bone for bone; it counts none as its own.
        const std::vector<SBone>& vShell = pShell->m_sLod0.m_vBones;
        ASSERT_EQ(vShell.size(), vTrunk.size());
        for (size_t i = 0; i < vShell.size(); ++i)
        {
            EXPECT_EQ(vShell[i].m_nId, vTrunk[i].m_nId);
            EXPECT_EQ(vShell[i].m_nParentId, vTrunk[i].m_nParentId);
            EXPECT_EQ(vShell[i].m_vEnd, vTrunk[i].m_vEnd);
        }
        EXPECT_EQ(pShell->GetBoneCount(0), 0);

        std::set<int32_t> setTrunkIds;
        for (const SBone& rBone : vTrunk)
            setTrunkIds.insert(rBone.m_nId);
        const float fFirst = pTrunk->m_sLod0.m_vSpine.front().m_fPercent;
        const float fScale = pShell->m_sLod0.m_fLength / pTrunk->m_sLod0.m_fLength;
        std::set<int32_t> setParents;
        const std::vector<CBranchNode*> vTwigs = SBranchModel::Nodes(pTwigs);
        ASSERT_FALSE(vTwigs.empty());
        for (CBranchNode* pTwig : vTwigs)
        {
            const std::vector<SBone>& vTwig = pTwig->m_sLod0.m_vBones;
            ASSERT_FALSE(vTwig.empty());
            const int32_t nExpected =
                ExpectedBoneAt(vTrunk, fFirst, pTwig->GetEffectiveStartPercent() * fScale, 0);
            EXPECT_EQ(vTwig.front().m_nParentId, nExpected) << pTwig->GetEffectiveStartPercent();
            EXPECT_EQ(setTrunkIds.count(vTwig.front().m_nParentId), 1u);
            setParents.insert(nExpected);
            // The twig's first bone is a child of the trunk's bone in the skeleton itself.
            const auto itParent = std::find_if(vTrunk.begin(), vTrunk.end(),
                                               [&](const SBone& b) { return b.m_nId == nExpected; });
            ASSERT_NE(itParent, vTrunk.end());
            EXPECT_NE(std::find(itParent->m_aChildren.begin(), itParent->m_aChildren.end(), &vTwig.front()),
                      itParent->m_aChildren.end());
            for (const SBone& rBone : vTwig)
                EXPECT_EQ(setTrunkIds.count(rBone.m_nId), 0u);
        }
        // Twigs spread along the shell reach more than one trunk bone.
        EXPECT_GT(setParents.size(), 1u);
    }
}

// A subdivision branch whose attachment to its parent's cage failed makes no bones; its children
// hang from the bone the branch itself hangs from.
TEST(BranchBones, AFailedSubdivisionAttachmentMakesNoBones)
{
    for (bool bFailed : {false, true})
    {
        SCOPED_TRACE(bFailed);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", 3.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Physics:Bones", 2.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk->m_pSubD, nullptr);
        pTrunk->m_pSubD->m_bAttachmentFailed = bFailed;
        tree.model.RebuildSkeleton();
        EXPECT_EQ(pTrunk->m_sLod0.m_vBones.empty(), bFailed);
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
        {
            ASSERT_FALSE(pLimb->m_sLod0.m_vBones.empty());
            const int32_t nParent = pLimb->m_sLod0.m_vBones.front().m_nParentId;
            if (bFailed)
                EXPECT_EQ(nParent, 0);
            else
                EXPECT_NE(nParent, 0);
        }
    }
}

TEST(BranchBones, ExportedSkinVerticesCarryTheBoneTheySwayWith)
{
    struct SCase
    {
        int32_t m_nTrunkBones;
        int32_t m_nLimbBones;
        bool m_bWelded;
    };
    for (const SCase& c : {SCase{3, 2, false}, SCase{3, 0, false}, SCase{0, 2, false}, SCase{3, 2, true}})
    {
        SCOPED_TRACE(testing::Message() << c.m_nTrunkBones << " " << c.m_nLimbBones << " " << c.m_bWelded);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(c.m_nTrunkBones));
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Physics:Bones", static_cast<float>(c.m_nLimbBones));
        if (c.m_bWelded)
            SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();
        CBranchNode* pTrunk = tree.Trunk();

        CExportContext cContext(&tree.model, SExportOptions());
        tree.model.CollectExportData(cContext);
        ASSERT_GE(cContext.m_vBatches.size(), 4u);
        std::set<uint32_t> setSeen;
        int32_t nBlendSkins = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            if (rBatch.m_pSkin == nullptr)
                continue;
            // A blend copy carries the weld's blend skin on its own: its ids copy skin 0's vertex by
            // vertex.
            if (rBatch.m_bBlendCopy != 0)
            {
                ++nBlendSkins;
                const CSkin& rSkin0 = static_cast<CBranchNode*>(rBatch.m_pNode)->m_sLod0.m_cSkin0;
                for (uint32_t i = 0; i < rBatch.m_pSkin->m_uiNumVertices && i < rSkin0.m_uiNumVertices; ++i)
                    ASSERT_EQ(rBatch.m_pSkin->m_pVertexExtras[i].m_uiBoneId,
                              rSkin0.m_pVertexExtras[i].m_uiBoneId)
                        << i;
                continue;
            }
            CBranchNode* pNode = static_cast<CBranchNode*>(rBatch.m_pNode);
            const int32_t nHanging =
                pNode == pTrunk ? 0 : pTrunk->FindSpinePointAt(pNode->GetEffectiveStartPercent(), 0);
            const CSkin& rSkin = *rBatch.m_pSkin;
            ASSERT_GT(rSkin.m_uiNumVertices, 0u);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            {
                const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
                ASSERT_EQ(static_cast<int32_t>(rExtra.m_uiBoneId),
                          ExpectedBone(pNode, nHanging, rExtra.m_fBoneParameter))
                    << i << " at " << rExtra.m_fBoneParameter;
                setSeen.insert(rExtra.m_uiBoneId);
            }
            if (rBatch.m_pBlendSkin == nullptr)
                continue;
            // The weld's blend skin copies skin 0's ids vertex by vertex.
            ++nBlendSkins;
            const CSkin& rBlend = *rBatch.m_pBlendSkin;
            for (uint32_t i = 0; i < rBlend.m_uiNumVertices && i < rSkin.m_uiNumVertices; ++i)
                ASSERT_EQ(rBlend.m_pVertexExtras[i].m_uiBoneId, rSkin.m_pVertexExtras[i].m_uiBoneId) << i;
        }
        // Without welding there is no blend skin to carry ids.
        if (!c.m_bWelded)
        {
            EXPECT_EQ(nBlendSkins, 0);
        }
        // Every branch with bones shows more than the root bone.
        EXPECT_GE(setSeen.size(), static_cast<size_t>(1 + (c.m_nTrunkBones > 0 ? 2 : 0)));
    }
}
// Bone ids straight from the level's bones: a vertex takes the last bone starting at or below its
// length fraction (the parent's bone, 0 for a branch without parent, at the base); the blend skin's
// vertex i takes skin 0's vertex i's id whatever its own fraction, and without bones both skins take
// the parent's bone.
TEST(BranchBones, SkinOneCopiesSkinZerosIdsVertexByVertex)
{
    struct SCase
    {
        bool m_bBones;
        std::vector<uint32_t> m_vExpected; // skin 0's ids at the fractions below
    };
    const std::vector<float> vFractions = {0.0f, 0.1f, 0.45f, 0.5f, 0.9f, 1.0f};
    // The blend skin's own fractions would give other ids than skin 0's.
    const std::vector<float> vBlendFractions = {1.0f, 0.9f, 0.5f, 0.1f, 0.0f, 0.45f};
    for (const SCase& c : {SCase{true, {0u, 5u, 6u, 6u, 7u, 7u}}, SCase{false, {0u, 0u, 0u, 0u, 0u, 0u}}})
    {
        SCOPED_TRACE(c.m_bBones);
        CBranchNode cNode;
        SBranchLodData sLevel;
        if (c.m_bBones)
        {
            // Bones ending at 0.4, 0.8 and 1.0 of the length.
            const float afEnds[3] = {0.4f, 0.8f, 1.0f};
            for (int32_t i = 0; i < 3; ++i)
            {
                SBone& rBone = sLevel.m_vBones.emplace_back();
                rBone.m_nId = 5 + i;
                rBone.m_fEndParameter = afEnds[i];
            }
        }
        CSkin& rSkin0 = sLevel.m_cSkin0;
        CSkin& rSkin1 = sLevel.m_cSkin1;
        const uint32_t n = static_cast<uint32_t>(vFractions.size());
        rSkin0.ResizeVertices(n);
        rSkin1.ResizeVertices(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            rSkin0.m_pVertexExtras[i].Reset();
            rSkin0.m_pVertexExtras[i].m_fBoneParameter = vFractions[i];
            rSkin0.m_pVertexExtras[i].m_uiBoneId = 99u;
            rSkin1.m_pVertexExtras[i].Reset();
            rSkin1.m_pVertexExtras[i].m_fBoneParameter = vBlendFractions[i];
            rSkin1.m_pVertexExtras[i].m_uiBoneId = 99u;
        }
        cNode.AssignBoneIds(sLevel, rSkin0, &rSkin1);
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(rSkin0.m_pVertexExtras[i].m_uiBoneId, c.m_vExpected[i]) << "skin 0 vertex " << i;
            EXPECT_EQ(rSkin1.m_pVertexExtras[i].m_uiBoneId, c.m_vExpected[i]) << "skin 1 vertex " << i;
        }
    }
}

// A tree large enough that its nodes work out their bones on a team before the walk: the skeleton
// (every bone's id, parent, geometry, mass and child links, in walk order) comes out as the walk alone
// makes it, at every thread count; a hidden limb's subtree is left as the walk leaves it.
TEST(BranchBones, BonesWorkedOutOnATeamMakeTheSameSkeletonAsTheWalkAlone)
{
    SBonedTree cBoned(8, 64);
    SBranchModel& tree = cBoned.tree;
    CGenerator* pLimbs = cBoned.pLimbs;
    CGenerator* pTwigs = cBoned.pTwigs;
    ASSERT_TRUE(tree.Compute());
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_EQ(vLimbs.size(), 8u);
    // Fewer nodes with bones make theirs as the walk reaches them, and the team would not run at all.
    constexpr size_t c_uiTeamFromNodes = 512;
    ASSERT_GE(1u + vLimbs.size() + SBranchModel::Nodes(pTwigs).size(), c_uiTeamFromNodes);

    const int nThreads = omp_get_max_threads();
    for (bool bHiddenLimb : {false, true})
    {
        SCOPED_TRACE(bHiddenLimb);
        vLimbs[2]->SetHidden(bHiddenLimb);
        // From inside a running team the nodes make their bones as the walk reaches them.
#pragma omp parallel num_threads(2)
#pragma omp single
        tree.model.RebuildSkeleton();
        const std::vector<std::vector<float>> vWalk = Skeleton(tree, {tree.pTrunks, pLimbs, pTwigs});
        ASSERT_GT(vWalk.size(), 2u * c_uiTeamFromNodes);
        for (int nTeam : {1, 3, 8})
        {
            SCOPED_TRACE(nTeam);
            omp_set_num_threads(nTeam);
            tree.model.RebuildSkeleton();
            EXPECT_EQ(Skeleton(tree, {tree.pTrunks, pLimbs, pTwigs}), vWalk);
        }
        omp_set_num_threads(nThreads);
    }
}

// The nodes that compute make their bones as their update ends, and the skeleton walk takes them: what
// a compute builds after each kind of edit is the skeleton a rebuild makes afresh from the nodes as
// they are, also when a compute that built no skeleton (a degraded pass) came between.
TEST(BranchBones, BonesMadeAsNodesComputeMatchTheSkeletonARebuildMakesAfresh)
{
    SBonedTree cBoned(6, 5);
    SBranchModel& tree = cBoned.tree;
    CGenerator* pLimbs = cBoned.pLimbs;
    CGenerator* pTwigs = cBoned.pTwigs;

    struct SCase
    {
        const char* m_szName;
        std::function<void()> m_fnEdit;
    };
    auto DegradedCompute = [&]()
    {
        tree.model.m_sDegradation.m_bEnabled = true;
        tree.model.m_sDegradation.m_pComputeFocusNode = tree.Trunk();
        tree.Compute();
        ASSERT_TRUE(tree.model.m_sDegradation.m_bDegradedPass);
        tree.model.m_sDegradation.m_pComputeFocusNode = nullptr;
        tree.model.m_sDegradation.m_bEnabled = false;
    };
    const SCase aCases[] = {
        {"everything computes", [&] { tree.Compute(); }},
        {"a physics value of the limbs", [&] { SBranchModel::SetCurve(pLimbs, "Physics:Bones", 5.0f); }},
        {"the bone style of the twigs", [&] { SBranchModel::SetInt(pTwigs, "Physics:Bone style", 1); }},
        {"the length of the twigs", [&] { SBranchModel::SetCurve(pTwigs, "Spine:Length:Absolute", 1.5f); }},
        {"a limb hidden", [&] { SBranchModel::Nodes(pLimbs)[1]->SetHidden(true); }},
        {"a degraded compute, then a physics value",
         [&]
         {
             DegradedCompute();
             SBranchModel::SetCurve(pTwigs, "Physics:Bones", 4.0f);
         }},
        {"a degraded compute, then the length of the limbs",
         [&]
         {
             SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 2.0f);
             DegradedCompute();
         }},
    };
    ASSERT_TRUE(tree.Compute());
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        rCase.m_fnEdit();
        ASSERT_TRUE(tree.model.ComputeModel());
        const std::vector<std::vector<float>> vComputed = Skeleton(tree, {tree.pTrunks, pLimbs, pTwigs});
        ASSERT_GT(vComputed.size(), 40u);
        tree.model.RebuildSkeleton();
        EXPECT_EQ(Skeleton(tree, {tree.pTrunks, pLimbs, pTwigs}), vComputed);
    }
}
} // namespace
