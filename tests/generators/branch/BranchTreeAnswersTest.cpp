// The small answers a branch gives the model and the tools: the collision capsule, the first ring's U
// span, the extension count, growth wind factors, where a click lies on the branch, the hand-drawn
// reference, the cage faces, the closest spine point, the skins with and without hidden nodes and the
// gathered spine data.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"

#include <algorithm>
#include <cmath>

using namespace BranchTest;

namespace
{
struct SAnswerTrunk
{
    SAnswerTrunk()
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 6.0f);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};
} // namespace

// From the first sample to the last one within the limit, radius twice the largest sample radius.
TEST(BranchTreeAnswers, CollisionCapsuleAlongTheSpine)
{
    SAnswerTrunk t;
    ASSERT_NE(t.pTrunk, nullptr);
    std::vector<SSpinePoint>& vSpine = t.pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 4u);
    for (size_t i = 0; i < vSpine.size(); ++i)
        vSpine[i].m_fRadius = i == 1 ? 0.3f : (i == 2 ? 0.2f : 0.1f);
    struct SCase
    {
        float fLimit;
        bool bResult;
        size_t nEnd;
        float fRadius;
    };
    const size_t nLast = vSpine.size() - 1;
    const SCase aCases[] = {{2.0f, true, nLast, 0.6f},
                            {vSpine[1].m_fPercent, true, 1, 0.6f},
                            {0.0f, true, 0, 0.2f},
                            {-0.5f, false, 0, 0.0f}};
    for (const SCase& c : aCases)
    {
        EyeVec3 vStart, vEnd;
        float fRadius = -1.0f;
        int32_t nFlag = 0;
        EXPECT_EQ(t.pTrunk->FindNearestSpinePoint(vStart, fRadius, nFlag, vEnd, c.fLimit), c.bResult)
            << c.fLimit;
        EXPECT_EQ(nFlag, 1);
        if (!c.bResult)
            continue;
        const EyeVec3 vSink = vSpine.front().m_mOrientation.GetRow(2) * t.pTrunk->GetEffectiveSink();
        EXPECT_LT((vStart - (vSpine.front().m_vPosition - vSink)).Length(), 1e-5f);
        EXPECT_LT((vEnd - (vSpine[c.nEnd].m_vPosition - vSink)).Length(), 1e-5f) << c.fLimit;
        EXPECT_FLOAT_EQ(fRadius, c.fRadius);
    }
    // A hidden level 0 has no capsule.
    t.pTrunk->m_sLod0.m_uFlags |= 1u;
    EyeVec3 vStart, vEnd;
    float fRadius = 0.0f;
    int32_t nFlag = 0;
    EXPECT_FALSE(t.pTrunk->FindNearestSpinePoint(vStart, fRadius, nFlag, vEnd, 2.0f));
}

// The first ring's U span and start radius; the first skin vertex as the hand-drawn reference; an
// empty branch leaves every output alone.
TEST(BranchTreeAnswers, FirstRingAnswers)
{
    SAnswerTrunk t;
    ASSERT_NE(t.pTrunk, nullptr);
    SBranchModel::SetCurve(t.tree.pTrunks, "UV Mapping:U:Absolute", 3.0f);
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    float fRadius = -1.0f, fSpan = -1.0f;
    pTrunk->GetSpineTip(fRadius, fSpan);
    EXPECT_EQ(fRadius, pTrunk->m_fStartRadius);
    const EyeVec2 vRange = rSkin.m_pVertexExtras[0].m_vSpineRange;
    EXPECT_NEAR(fSpan, vRange.y - vRange.x, 1e-5f);
    EXPECT_GT(fSpan, 1.5f);

    EyeVec3 vPoint, vDirection;
    float fValue = -1.0f;
    pTrunk->GetSpineBase(vPoint, fValue, vDirection);
    EXPECT_EQ(vPoint, rSkin.m_pVertices[0].m_vPosition);
    EXPECT_EQ(fValue, rSkin.m_pVertices[0].m_vTexCoords.x);
    EXPECT_EQ(vDirection, pTrunk->m_sLod0.m_vSpine.front().m_mOrientation.GetRow(0));

    CBranchNode empty;
    float fR = 7.0f, fS = 8.0f, fV = 9.0f;
    EyeVec3 vP(1.0f, 2.0f, 3.0f), vD(4.0f, 5.0f, 6.0f);
    empty.GetSpineTip(fR, fS);
    empty.GetSpineBase(vP, fV, vD);
    EXPECT_EQ(fR, 7.0f);
    EXPECT_EQ(fS, 8.0f);
    EXPECT_EQ(fV, 9.0f);
    EXPECT_EQ(vP, EyeVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vD, EyeVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(empty.GetPrepassSpine(), nullptr);
}

// 2 for a split trunk (whose limbs' half spines have radii where the branch has one), 1 otherwise.
TEST(BranchTreeAnswers, SplitModeFollowsTheHalfSpines)
{
    for (float fChance : {0.0f, 1.0f})
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 12.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", fChance);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 2.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->GetExtensionCount(), fChance > 0.0f ? 2 : 1);
        // Each limb is as thick as its share of the ring wherever the branch has a radius.
        const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
        for (const std::vector<SSpinePoint>& vHalf : pTrunk->m_sLod0.m_avHalfSpines)
        {
            ASSERT_EQ(vHalf.size(), fChance > 0.0f ? vSpine.size() : 0u);
            for (size_t i = 0; i < vHalf.size(); ++i)
                EXPECT_EQ(vHalf[i].m_fRadius > 0.0f, vSpine[i].m_fRadius > 0.0f) << i;
        }
        pTrunk->m_sLod0.m_avHalfSpines[0].clear();
        pTrunk->m_sLod0.m_avHalfSpines[1].clear();
        EXPECT_EQ(pTrunk->GetExtensionCount(), 1);
    }
}

// The growth state's factors and flags; zeros without one.
TEST(BranchTreeAnswers, GrowthWindFactors)
{
    CBranchNode node;
    float afFactors[4] = {5.0f, 5.0f, 5.0f, 5.0f};
    bool abSet[4] = {true, true, true, true};
    node.GetSpineSummary(afFactors, abSet);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(afFactors[i], 0.0f);
        EXPECT_FALSE(abSet[i]);
    }
    node.m_pGrowth = std::make_unique<SBranchGrowthState>();
    node.m_pGrowth->m_afWindFactors[2] = 0.25f;
    node.m_pGrowth->m_abWindFactorSet[2] = true;
    node.GetSpineSummary(afFactors, abSet);
    EXPECT_EQ(afFactors[2], 0.25f);
    EXPECT_TRUE(abSet[2]);
    EXPECT_FALSE(abSet[1]);
}

// A click beside the spine maps to the nearest length fraction and the turn from the child frame's
// second axis; a click seen from behind is refused.
TEST(BranchTreeAnswers, PlacementAtAClickedPoint)
{
    SAnswerTrunk t;
    ASSERT_NE(t.pTrunk, nullptr);
    const float fAlong = 0.5f;
    EyeVec3 Q;
    EyeMatrix3 F, A;
    float fPath = 0.0f, fRadius = 0.0f;
    ASSERT_TRUE(t.pTrunk->AttachChild(fAlong, 0.0f, -1, Q, F, A, fPath, fRadius, nullptr, 0, nullptr, false));
    const EyeVec3 vU(1.0f, 0.0f, 0.0f), vV(0.0f, 1.0f, 0.0f);
    const EyeVec3 vW(0.0f, 0.0f, 1.0f); // v x u = -z: the view looks along +z, facing it
    struct SCase
    {
        EyeVec3 vOffset;
        float fAround;
    };
    const SCase aCases[] = {{F.GetRow(1), 0.0f},
                            {F.GetRow(0), -0.25f},
                            {F.GetRow(0) * -1.0f, 0.25f},
                            {F.GetRow(1) * -1.0f, 0.5f}};
    for (const SCase& c : aCases)
    {
        float fA = -1.0f, fR = -1.0f;
        int32_t nFlag = 5;
        ASSERT_TRUE(t.pTrunk->FindSpinePositionNear(Q + c.vOffset * 0.2f, fA, fR, nFlag, vU, vV, vW));
        EXPECT_EQ(nFlag, 0);
        EXPECT_NEAR(fA, fAlong, 2e-3f);
        EXPECT_NEAR(std::fabs(fR), std::fabs(c.fAround), 2e-3f) << c.fAround;
        if (std::fabs(c.fAround) > 0.01f && std::fabs(c.fAround) < 0.49f)
        {
            EXPECT_NEAR(fR, c.fAround, 2e-3f);
        }
    }
    float fA = 0.0f, fR = 0.0f;
    int32_t nFlag = 0;
    EXPECT_FALSE(t.pTrunk->FindSpinePositionNear(Q, fA, fR, nFlag, vU, vV, vW * -1.0f));
    CBranchNode empty;
    EXPECT_FALSE(empty.FindSpinePositionNear(Q, fA, fR, nFlag, vU, vV, vW));
}

TEST(BranchTreeAnswers, ChildPlacementsFollowThePlacementNumberAndMaterialsResolve)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 5, "Limbs");
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    auto Places = [&]()
    {
        std::vector<float> v;
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
            v.push_back(pLimb->m_fAbsoluteStartPercent);
        return v;
    };
    const std::vector<float> vBefore = Places();
    ASSERT_FALSE(vBefore.empty());
    // The node's seed id (its place among its siblings) does not seed its children's placements; its
    // placement number does.
    pTrunk->m_uiSeedId += 7919u;
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_EQ(Places(), vBefore);
    pTrunk->m_iPlacementSeed += 7919;
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_NE(Places(), vBefore);

    // Materials by property record.
    pTrunk->m_nMaterialId = 42;
    EXPECT_EQ(pTrunk->QueryIntValue(CBranchNode::eMaterialsBranch), 42);
    EXPECT_EQ(pTrunk->QueryIntValue(CBranchNode::eMaterialsExtension), 42);
    EXPECT_EQ(pTrunk->QueryIntValue(CBranchNode::eSkinType), 0);
}

namespace
{
// An extension sways with the whole wind block of the last point of the branch it continues, in every
// wind mode; a child along the branch reads the blocks at its place.
TEST(BranchTipWind, AnExtensionTakesTheWholeBlockOfTheLastPoint)
{
    for (int nMode : {0, 6})
    {
        SCOPED_TRACE(nMode);
        SBranchModel tree;
        tree.SetWindMode(nMode);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode())
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr);
        std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        // The last point's block holds 1000.5, 2000.5 .. 12000.5; the others 0.
        for (SSpinePoint& rPoint : vSpine)
            for (int w = 0; w < 12; ++w)
                rPoint.m_sBranchWind[w] =
                    &rPoint == &vSpine.back() ? 1000.0f * static_cast<float>(w + 1) + 0.5f : 0.0f;
        // The spine may end short of the full length: the tip is there all the same.
        vSpine.back().m_fPercent = 0.9f;
        SBranchWindBlock sBlock;
        int32_t nLevel = -7;
        pExtension->GetParentWind(sBlock, nLevel);
        EXPECT_EQ(nLevel, std::max(pTrunk->m_nWindLevel, 0));
        for (int w = 0; w < 12; ++w)
            EXPECT_FLOAT_EQ(sBlock.m_afValues[w], 1000.0f * static_cast<float>(w + 1) + 0.5f) << w;
    }
}

// A branch without a material of its own shows its parent's: a tiled parent's last patch material.
TEST(BranchMaterialInheritance, ATiledParentHandsOnItsLastPatchMaterial)
{
    for (bool bTiled : {false, true})
    {
        SCOPED_TRACE(bTiled);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", bTiled ? 1 : 0);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_FALSE(pLimbs->GetNodes().empty());
        CBranchNode* pLimb = SBranchModel::Nodes(pLimbs).front();
        ASSERT_EQ(pTrunk->m_pUvTiling != nullptr, bTiled);
        pTrunk->m_nMaterialId = 4;
        if (bTiled)
            pTrunk->m_pUvTiling->m_vAssignments = {SMaterialCandidate{3, 1.0f, -10},
                                                   SMaterialCandidate{7, 1.0f, -10}};
        pLimb->m_nMaterialId = 0;
        pLimb->ComputeGeometry();
        EXPECT_EQ(pLimb->m_nMaterialId, bTiled ? 7 : 4);
    }
}
// End to end: neither generator lists a material; a material dropped on the tiled trunk (single mode:
// it replaces the whole-branch default, which the skin builder copies into every patch) is what the
// trunk answers for "Materials:Branch", so the limbs show it after the next compute, and their export
// batches carry it. Without a tiling record nothing is dropped and the limbs show the trunk's own (none).
TEST(BranchMaterialInheritance, LimbsShowTheMaterialDroppedOnATiledTrunkThroughComputeAndExport)
{
    for (bool bTiled : {false, true})
    {
        SCOPED_TRACE(bTiled);
        SBranchModel tree;
        tree.model.GetAssets()->AddMaterial("Moss", 12);
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", bTiled ? 1 : 0);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->m_pUvTiling != nullptr, bTiled);
        ASSERT_EQ(pTrunk->m_nMaterialId, 0);
        if (bTiled)
        {
            pTrunk->m_pUvTiling->m_vDrops = {SMaterialCandidate{12, 1.0f, -10}};
            pTrunk->m_pUvTiling->m_vDropIndices = {0};
        }
        tree.model.MarkAllDirty();
        ASSERT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        const int32_t nShown = bTiled ? 12 : 0;
        if (bTiled)
        {
            ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
            const std::vector<SMaterialCandidate>& vPatches = pTrunk->m_pUvTiling->m_vAssignments;
            ASSERT_FALSE(pTrunk->m_pUvTiling->m_vLevels.empty());
            EXPECT_EQ(vPatches.size(), pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins.size());
            ASSERT_FALSE(vPatches.empty());
            for (const SMaterialCandidate& rPatch : vPatches)
                EXPECT_EQ(rPatch.m_nMaterial, nShown);
        }

        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
            EXPECT_EQ(pLimb->m_nMaterialId, nShown);

        CExportContext cContext(&tree.model, SExportOptions());
        tree.model.CollectExportData(cContext);
        size_t nLimbBatches = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            if (rBatch.m_pGenerator != pLimbs || rBatch.m_bBlendCopy != 0)
                continue;
            ++nLimbBatches;
            EXPECT_EQ(rBatch.m_nMaterial, nShown);
        }
        EXPECT_EQ(nLimbBatches, vLimbs.size());
    }
}
} // namespace

// The closest point of the spine polyline, segment by segment; its length percentage runs with the
// distance from the segment's start over the segment's cumulative length (not its straight length),
// the first of equally near segments wins, and fewer than two samples answer -1.
TEST(BranchTreeAnswers, ClosestSpinePointAndItsLengthPercentage)
{
    CBranchNode node;
    std::vector<SSpinePoint>& vSpine = node.m_sLod0.m_vSpine;
    vSpine.resize(3);
    const float afZ[3] = {0.0f, 1.0f, 2.0f};
    const float afLength[3] = {0.0f, 2.0f, 3.0f};
    const float afPercent[3] = {0.0f, 0.5f, 1.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        vSpine[i].m_vPosition = EyeVec3(0.0f, 0.0f, afZ[i]);
        vSpine[i].m_fDistance = afLength[i];
        vSpine[i].m_fPercent = afPercent[i];
    }
    struct SCase
    {
        EyeVec3 vPoint;
        EyeVec3 vClosest;
        float fPercent;
    };
    const SCase aCases[] = {
        // A quarter of the first segment's straight length is half a unit of its two units of length.
        {EyeVec3(1.0f, 0.0f, 0.5f), EyeVec3(0.0f, 0.0f, 0.5f), 0.125f},
        {EyeVec3(0.0f, -3.0f, 1.5f), EyeVec3(0.0f, 0.0f, 1.5f), 0.75f},
        // Before the base and past the tip: the ends.
        {EyeVec3(0.0f, 1.0f, -4.0f), EyeVec3(0.0f, 0.0f, 0.0f), 0.0f},
        {EyeVec3(2.0f, 0.0f, 9.0f), EyeVec3(0.0f, 0.0f, 2.0f), 1.0f},
        // At the middle sample both segments are as near: the first answers its end, one straight unit
        // along its two units of length (the second would answer 0.5).
        {EyeVec3(1.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 1.0f), 0.25f},
    };
    for (const SCase& c : aCases)
    {
        EyeVec3 vClosest(7.0f, 7.0f, 7.0f);
        float fPercent = 9.0f;
        CBranchNode::FindClosestSpinePoint(c.vPoint, vSpine, vClosest, fPercent);
        EXPECT_LT((vClosest - c.vClosest).Length(), 1e-6f) << c.fPercent;
        EXPECT_NEAR(fPercent, c.fPercent, 1e-6f);
        EXPECT_NEAR(node.DistanceToSpine(c.vPoint), c.fPercent, 1e-6f);
    }
    // One sample: -1, the point untouched.
    vSpine.resize(1);
    EyeVec3 vClosest(7.0f, 7.0f, 7.0f);
    float fPercent = 9.0f;
    CBranchNode::FindClosestSpinePoint(EyeVec3(0.0f, 0.0f, 0.5f), vSpine, vClosest, fPercent);
    EXPECT_EQ(fPercent, -1.0f);
    EXPECT_EQ(vClosest, EyeVec3(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(node.DistanceToSpine(EyeVec3()), -1.0f);
}

// The skins to draw leave out a hidden node (or one of a hidden generator) unless hidden ones are asked
// for; a deleted node gives none either way.
TEST(BranchTreeAnswers, CollectSkinsWithAndWithoutHiddenNodes)
{
    SAnswerTrunk t;
    ASSERT_NE(t.pTrunk, nullptr);
    CSkin* pSkin = &t.pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GT(pSkin->m_uiNumVertices, 0u);
    struct SCase
    {
        bool bNodeHidden;
        bool bGeneratorHidden;
        bool bIncludeHidden;
        bool bListed;
    };
    const SCase aCases[] = {{false, false, false, true}, {false, false, true, true},
                            {true, false, false, false}, {true, false, true, true},
                            {false, true, false, false}, {false, true, true, true}};
    for (const SCase& c : aCases)
    {
        t.pTrunk->SetHidden(c.bNodeHidden);
        t.tree.pTrunks->SetHidden(c.bGeneratorHidden);
        std::vector<CSkin*> vSkins;
        t.pTrunk->CollectSkins(0, vSkins, c.bIncludeHidden);
        EXPECT_EQ(vSkins, c.bListed ? std::vector<CSkin*>{pSkin} : std::vector<CSkin*>{})
            << c.bNodeHidden << c.bGeneratorHidden << c.bIncludeHidden;
        // The two-argument form is the one without hidden nodes.
        std::vector<CSkin*> vShown;
        t.pTrunk->CollectSkins(0, vShown);
        EXPECT_EQ(vShown.size(), c.bNodeHidden || c.bGeneratorHidden ? 0u : 1u);
    }
    t.pTrunk->SetHidden(false);
    t.tree.pTrunks->SetHidden(false);
    t.pTrunk->m_bDeleted = true;
    std::vector<CSkin*> vSkins;
    t.pTrunk->CollectSkins(0, vSkins, true);
    EXPECT_TRUE(vSkins.empty());
    t.pTrunk->m_bDeleted = false;
}

// Spine data: every shown branch with a parent node adds the first point of its spine, then its
// children theirs; a hidden limb adds nothing of its own.
TEST(BranchTreeAnswers, GatherSpineDataListsEachBranchBase)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_EQ(vLimbs.size(), 3u);
    std::vector<EyeVec3> vPoints = {EyeVec3(9.0f, 9.0f, 9.0f)};
    pTrunk->GatherSpineData(vPoints);
    ASSERT_EQ(vPoints.size(), 5u);
    EXPECT_EQ(vPoints[1], pTrunk->m_sLod0.m_vSpine.front().m_vPosition);
    for (CBranchNode* pLimb : vLimbs)
        EXPECT_NE(std::find(vPoints.begin(), vPoints.end(), pLimb->m_sLod0.m_vSpine.front().m_vPosition),
                  vPoints.end());
    vLimbs[1]->SetHidden(true);
    vPoints.clear();
    pTrunk->GatherSpineData(vPoints);
    EXPECT_EQ(vPoints.size(), 3u);
    EXPECT_EQ(std::find(vPoints.begin(), vPoints.end(), vLimbs[1]->m_sLod0.m_vSpine.front().m_vPosition),
              vPoints.end());
}

// The model and the tools ask any node through the node's own slots: a branch answers each of them
// (the capsule, the click's place, the hand-drawn start, the cage faces, the growth wind factors, the
// first ring's U span, the extension count) where the base would answer nothing.
TEST(BranchTreeAnswers, TheNodeSlotsReachTheBranchsAnswers)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 12.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", 1.0f);
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 2.0f);
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CNode& rNode = *pTrunk;

    EyeVec3 vStart, vEnd;
    float fRadius = 0.0f;
    int32_t nFlag = 0;
    EXPECT_TRUE(rNode.FindNearestSpinePoint(vStart, fRadius, nFlag, vEnd, 2.0f));
    EXPECT_GT(fRadius, 0.0f);
    EXPECT_EQ(nFlag, 1);

    EyeVec3 Q;
    EyeMatrix3 F, A;
    float fPath = 0.0f, fChildRadius = 0.0f;
    ASSERT_TRUE(
        pTrunk->AttachChild(0.5f, 0.0f, -1, Q, F, A, fPath, fChildRadius, nullptr, 0, nullptr, false));
    float fAlong = -1.0f, fAround = -1.0f;
    int32_t nPart = 5;
    EXPECT_TRUE(rNode.FindSpinePositionNear(Q + F.GetRow(1) * 0.2f, fAlong, fAround, nPart, EyeVec3(1, 0, 0),
                                            EyeVec3(0, 1, 0), EyeVec3(0, 0, 1)));
    EXPECT_NEAR(fAlong, 0.5f, 2e-3f);
    EXPECT_EQ(nPart, 0);

    EyeVec3 vPoint, vDirection;
    float fValue = -1.0f;
    rNode.GetSpineBase(vPoint, fValue, vDirection);
    EXPECT_EQ(vPoint, pTrunk->m_sLod0.m_cSkin0.m_pVertices[0].m_vPosition);
    EXPECT_EQ(vDirection, pTrunk->m_sLod0.m_vSpine.front().m_mOrientation.GetRow(0));

    float fSpanRadius = -1.0f, fSpan = -1.0f;
    rNode.GetSpineTip(fSpanRadius, fSpan);
    EXPECT_EQ(fSpanRadius, pTrunk->m_fStartRadius);
    EXPECT_GT(fSpan, 0.0f);
    EXPECT_EQ(rNode.GetExtensionCount(), 2);

    pTrunk->m_pGrowth = std::make_unique<SBranchGrowthState>();
    pTrunk->m_pGrowth->m_afWindFactors[1] = 0.5f;
    pTrunk->m_pGrowth->m_abWindFactorSet[1] = true;
    float afFactors[4] = {};
    bool abSet[4] = {};
    rNode.GetSpineSummary(afFactors, abSet);
    EXPECT_EQ(afFactors[1], 0.5f);
    EXPECT_TRUE(abSet[1]);
    pTrunk->m_pGrowth.reset();

    pTrunk->m_pSubD = std::make_unique<SBranchSubDData>();
    EXPECT_EQ(rNode.GetPrepassSpine(), &pTrunk->m_pSubD->m_vFaces);
    pTrunk->m_pSubD.reset();
}
