// What the rest of the program asks a computed subdivision branch: a child's place and radius along it,
// its bend profile, its wind block (the packed legacy words included), its nominal length, its skins
// for scenes and exports with their bone ids, its bones and extents, and the control points of a
// hand-drawn node and what dragging one does.

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/branch/BranchNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/NodeHandData.h"
#include "tests/generators/subdiv/SubDivTestSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using SubDivTest::SCagedSubDivs;

// A straight upright trunk 10 long of radius 1 with six rings, under the cage.
struct SServicesTree : SCagedSubDivs
{
    SServicesTree()
    {
        Straighten(pTrunks, 10.0f, 1.0f, 6);
        SetInt(pCages, "Subdivision:Level", 1);
    }
    CSubDivNode* Trunk() const { return Node(pTrunks); }
};

// A subdivision branch feeds the nearest cage generator's node above it, never the Tree node's own
// cage: without a cage generator above it (here straight on the Tree, and a child of that) it ends
// empty and no cage hears of it.
TEST(SubDivServices, OnlyACageGeneratorAboveTakesTheBranch)
{
    SServicesTree tree;
    CGenerator* pLoose = tree.AddKindGenerator(tree.model.FindTreeGenerator(), 1, "Loose");
    tree.Straighten(pLoose, 10.0f, 1.0f, 6);
    CGenerator* pLooseChildren = tree.AddKindGenerator(pLoose, 1, "Loose child");
    ASSERT_TRUE(tree.Compute());
    CCageNode* pCage = dynamic_cast<CCageNode*>(tree.Cage());
    CCageNode* pRootCage = dynamic_cast<CCageNode*>(tree.model.m_pRootNode->GetCageNode());
    ASSERT_NE(pCage, nullptr);
    ASSERT_NE(pRootCage, nullptr);
    auto Registered = [](CCageNode* pIn, CNode* pNode)
    {
        return std::any_of(pIn->m_vSources.begin(), pIn->m_vSources.end(),
                           [pNode](const SCageSource& r) { return r.m_pNode == pNode; });
    };

    CSubDivNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->FindCageAncestor(), pCage);
    EXPECT_TRUE(pTrunk->NeedsPrepass());
    EXPECT_TRUE(Registered(pCage, pTrunk));
    EXPECT_GT(pTrunk->m_cBranchSkin.m_uiNumIndices, 0u);

    for (CGenerator* pGenerator : {pLoose, pLooseChildren})
        for (CNode* pNode : pGenerator->GetNodes())
        {
            SCOPED_TRACE(pGenerator->GetName());
            auto* pSubDiv = static_cast<CSubDivNode*>(pNode);
            EXPECT_EQ(pSubDiv->FindCageAncestor(), nullptr);
            EXPECT_FALSE(pSubDiv->NeedsPrepass());
            EXPECT_FALSE(pSubDiv->m_bValidPosition);
            EXPECT_FALSE(pSubDiv->m_bHasSkin);
            EXPECT_EQ(pSubDiv->m_cBranchSkin.m_uiNumIndices, 0u);
            EXPECT_FALSE(Registered(pRootCage, pSubDiv));
            EXPECT_FALSE(Registered(pCage, pSubDiv));
        }
    EXPECT_FALSE(pLoose->GetNodes().empty());
}

TEST(SubDivServices, ChildrenSitOnTheRingSamplesAndFailBeyondThem)
{
    SServicesTree tree;
    ASSERT_TRUE(tree.Compute());
    CSubDivNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& v = pTrunk->m_sRings.m_vSamples;
    ASSERT_GE(v.size(), 3u);
    ASSERT_GT(pTrunk->m_cBranchSkin.m_uiNumIndices, 0u) << "the cage wrote the surface";

    struct SCase
    {
        float fFraction;
        bool bPlaced;
    };
    for (const SCase& c : {SCase{0.0f, true}, SCase{0.5f, true}, SCase{1.0f, true}, SCase{1.01f, false}})
    {
        SCOPED_TRACE(c.fFraction);
        EyeVec3 vPosition;
        EyeMatrix3 matFrame, matAttach;
        float fPath = -1.0f, fRadius = -1.0f;
        const bool bPlaced = pTrunk->AttachChild(c.fFraction, 0.25f, -1, vPosition, matFrame, matAttach,
                                                 fPath, fRadius, nullptr, 0, nullptr, false);
        ASSERT_EQ(bPlaced, c.bPlaced);
        if (!bPlaced)
            continue;
        // Straight up: the place is the base plus the fraction of the length; 0.85 of the radius.
        const EyeVec3 vExpected =
            v.front().m_vPosition + (v.back().m_vPosition - v.front().m_vPosition) * c.fFraction;
        EXPECT_NEAR((vPosition - vExpected).Length(), 0.0f, 1e-3f);
        EXPECT_NEAR(fRadius, 0.85f, 1e-3f);
        EXPECT_NEAR(fPath - pTrunk->m_fPathValue, 10.0f * c.fFraction, 1e-3f);
        // A quarter turn about the spine from the sample's own frame.
        EXPECT_NEAR(matFrame.GetRow(2).Dot(v.front().m_mOrientation.GetRow(2)), 1.0f, 1e-3f);
        EXPECT_NEAR(matFrame.GetRow(0).Dot(v.front().m_mOrientation.GetRow(0)), 0.0f, 1e-3f);
        float fSecond = -1.0f;
        EXPECT_NEAR(pTrunk->GetRadiusAt(c.fFraction, 0, fSecond), 0.85f, 1e-3f);
    }

    // A straight branch bends nowhere; its first and last pair are (0, 0) and (1, 0).
    std::vector<std::pair<float, float>> vBends;
    pTrunk->GetBendPoints(vBends);
    ASSERT_EQ(vBends.size(), v.size());
    EXPECT_EQ(vBends.front(), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(vBends.back(), (std::pair<float, float>{1.0f, 0.0f}));
    for (const auto& [fFraction, fAngle] : vBends)
        EXPECT_NEAR(fAngle, 0.0f, 0.05f) << fFraction;

    // A parent that refused the node offers no place.
    pTrunk->m_bAttachmentRefused = true;
    EyeVec3 vPosition;
    EyeMatrix3 matFrame, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    EXPECT_FALSE(pTrunk->AttachChild(0.5f, 0.0f, -1, vPosition, matFrame, matAttach, fPath, fRadius, nullptr,
                                     0, nullptr, false));
}

TEST(SubDivServices, WithoutRingSamplesTheRadiusIsZeroAndNoBendsAreGiven)
{
    CSubDivNode cNode;
    float fSecond = -1.0f;
    EXPECT_EQ(cNode.GetRadiusAt(0.5f, 0, fSecond), 0.0f);
    EXPECT_EQ(fSecond, 0.0f);
    std::vector<std::pair<float, float>> vBends = {{0.3f, 9.0f}};
    cNode.m_sRings.m_vSamples.resize(2);
    cNode.GetBendPoints(vBends);
    EXPECT_EQ(vBends, (std::vector<std::pair<float, float>>{{0.3f, 9.0f}})) << "two samples leave the list";
}

// In the older wind modes the packed words blend their weight (whole part, thousandths) and keep the
// direction of the sample before; the plain words blend linearly.
TEST(SubDivServices, LegacyWindBlendsPackedWeightsAndKeepsTheDirectionBefore)
{
    CSubDivNode cNode;
    cNode.m_sRings.m_vSamples.resize(2);
    SSpinePoint& rA = cNode.m_sRings.m_vSamples[0];
    SSpinePoint& rB = cNode.m_sRings.m_vSamples[1];
    rA.m_fPercent = 0.0f;
    rB.m_fPercent = 1.0f;
    const float afA[4] = {1500.25f, 1.0f, 1500.25f, 2.0f};
    const float afB[4] = {2500.75f, 3.0f, 2500.75f, 6.0f};
    for (int w = 0; w < 4; ++w)
    {
        rA.m_sBranchWind[w] = afA[w];
        rB.m_sBranchWind[w] = afB[w];
    }
    cNode.m_sRings.m_nWindLevel = 2;
    SBranchWindBlock sBlock;
    int32_t nLevel = -1;
    cNode.GetBranchWind(sBlock, 0.5f, -1, nLevel);
    EXPECT_NEAR(sBlock.m_afValues[0], 2000.25f, 1e-3f);
    EXPECT_NEAR(sBlock.m_afValues[1], 2.0f, 1e-5f);
    EXPECT_NEAR(sBlock.m_afValues[2], 2000.25f, 1e-3f);
    EXPECT_NEAR(sBlock.m_afValues[3], 4.0f, 1e-5f);
    EXPECT_EQ(nLevel, 2);
    // Beyond the samples the words are 0.
    cNode.GetBranchWind(sBlock, 1.5f, -1, nLevel);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(sBlock.m_afValues[w], 0.0f) << w;
}

// Absolute: the generator's length; relative: its share of the length of the one generator linked
// below it, and 0 with none or several.
TEST(SubDivServices, NominalLengthFollowsTheLengthStyle)
{
    SServicesTree tree;
    CGenerator* pLimbs = tree.AddKindGenerator(tree.pTrunks, 2, "Limbs");
    tree.SetCurve(pLimbs, "Spine:Length", 4.0f);
    tree.SetCurve(pLimbs, "Spine:Length %", 0.5f);
    CNode* pTemplate = pLimbs->GetTemplateNode();
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(pLimbs), 4.0f);
    tree.SetInt(pLimbs, "Spine:Length style", 1);
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(pLimbs), 0.0f) << "nothing linked below";
    CGenerator* pTwigs = tree.AddKindGenerator(pLimbs, 1, "Twigs");
    tree.SetCurve(pTwigs, "Spine:Length", 6.0f);
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(pLimbs), 3.0f);
    tree.AddKindGenerator(pLimbs, 1, "More twigs");
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(pLimbs), 0.0f) << "two linked below";
}

struct SBoneCase
{
    const char* szName;
    int nBones;
    float fLengthScalar;
    size_t nExpected;
    float fLastEnd; // fraction of the last bone's end
};

// Bones along the ring samples: their count, the share of the length they cover, their chain of parents
// and a mass of at least 0.0001; children hang from the bone at their place.
TEST(SubDivBones, BonesFollowTheCountAndLengthScalar)
{
    const SBoneCase aCases[] = {
        {"none", 0, 1.0f, 0, 0.0f},
        {"two over the whole length", 2, 1.0f, 2, 1.0f},
        {"two over the first half", 2, 0.5f, 2, 0.5f},
        {"more than the samples", 40, 1.0f, 6, 1.0f},
    };
    for (const SBoneCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SServicesTree tree;
        tree.SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(c.nBones));
        tree.SetCurve(tree.pTrunks, "Physics:Length scalar", c.fLengthScalar);
        tree.Curve(tree.pTrunks, "Physics:Density")->SetVariance(0.0f);
        ASSERT_TRUE(tree.Compute());
        CSubDivNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->m_sRings.m_vSamples.size(), 7u) << "six rings and the base";
        SBone cRoot;
        cRoot.m_nId = 0;
        g_nNextBoneId = 1;
        pTrunk->PropagateGrowthStep(&cRoot, 0.0f, false);
        ASSERT_EQ(pTrunk->m_vBones.size(), c.nExpected);
        if (c.nExpected == 0)
            continue;
        const std::vector<SSpinePoint>& v = pTrunk->m_sRings.m_vSamples;
        EXPECT_EQ(pTrunk->m_vBones.front().m_nParentId, 0);
        EXPECT_NEAR((pTrunk->m_vBones.front().m_vStart - v.front().m_vPosition).Length(), 0.0f, 1e-4f);
        const EyeVec3 vLastEnd =
            v.front().m_vPosition + (v.back().m_vPosition - v.front().m_vPosition) * c.fLastEnd;
        EXPECT_NEAR((pTrunk->m_vBones.back().m_vEnd - vLastEnd).Length(), 0.0f, 1e-3f);
        for (size_t b = 0; b < pTrunk->m_vBones.size(); ++b)
        {
            const SBone& rBone = pTrunk->m_vBones[b];
            EXPECT_EQ(rBone.m_nId, static_cast<int32_t>(b) + 1);
            if (b > 0)
            {
                EXPECT_EQ(rBone.m_nParentId, pTrunk->m_vBones[b - 1].m_nId);
                EXPECT_NEAR((rBone.m_vStart - pTrunk->m_vBones[b - 1].m_vEnd).Length(), 0.0f, 1e-5f);
            }
            // Density 1, radius 1: the mass of a cylinder of the bone's length.
            const float fLength = (rBone.m_vEnd - rBone.m_vStart).Length();
            EXPECT_NEAR(rBone.m_fMass, std::max(3.14159265f * fLength, 0.0001f), 0.02f * fLength + 1e-4f);
            EXPECT_NEAR(rBone.m_fRadius, 1.0f, 1e-3f);
            EXPECT_FALSE(rBone.m_bBreakable);
        }
        EXPECT_EQ(cRoot.m_aChildren.size(), 1u) << "the chain hangs from the given bone";
        // The bone of a place along the node, and the parent's before the first bone.
        EXPECT_EQ(pTrunk->FindSpinePointAt(0.99f, 0), pTrunk->m_vBones.back().m_nId);
    }
}

TEST(SubDivBones, ZeroRadiusSamplesGiveBonesAShareOfTheLengthAndAFloorMass)
{
    SServicesTree tree;
    tree.SetCurve(tree.pTrunks, "Physics:Bones", 1.0f);
    ASSERT_TRUE(tree.Compute());
    CSubDivNode* pTrunk = tree.Trunk();
    for (SSpinePoint& rSample : pTrunk->m_sRings.m_vSamples)
        rSample.m_fRadius = 0.0f;
    SBone cRoot;
    g_nNextBoneId = 1;
    pTrunk->PropagateGrowthStep(&cRoot, 0.0f, false);
    ASSERT_EQ(pTrunk->m_vBones.size(), 1u);
    EXPECT_NEAR(pTrunk->m_vBones[0].m_fRadius, 0.05f * pTrunk->m_sRings.m_fLength, 1e-4f);
    EXPECT_FLOAT_EQ(pTrunk->m_vBones[0].m_fMass, 0.0001f);
}

// An export gets the branch skin as a subdivision-branch batch and the cap as a cap batch; with bones
// each branch vertex carries the bone of its place along the branch, the cap the last bone.
// A trunk curve property set to one value on every node (no variance).
void SetFixed(SServicesTree& rTree, const char* szName, float fValue)
{
    rTree.SetCurve(rTree.pTrunks, szName, fValue);
    rTree.Curve(rTree.pTrunks, szName)->SetVariance(0.0f);
}

// The materials a node resolved are what it answers for its two material records (a child without its
// own takes that answer); any other record answers 0.
TEST(SubDivServices, TheResolvedMaterialsAreItsMaterialAnswers)
{
    SServicesTree tree;
    ASSERT_TRUE(tree.Compute());
    CSubDivNode* pTrunk = tree.Trunk();
    pTrunk->m_nBranchMaterial = 7;
    pTrunk->m_nCapMaterial = 9;
    const std::pair<int32_t, int32_t> aCases[] = {
        {CSubDivNode::eMaterialsBranch, 7}, {CSubDivNode::eMaterialsCap, 9}, {CSubDivNode::eUvBaseUTile, 0}};
    for (const auto& [nRecord, nMaterial] : aCases)
        EXPECT_EQ(pTrunk->QueryIntValue(nRecord), nMaterial) << nRecord;
}

// The base texture mapping a node answers, per style: U fixed for "V relative" and "Absolute", V per
// unit of unscaled length unless V is relative, the V offset negated and the twist as set.
TEST(SubDivServices, TheBaseTextureMappingFollowsTheStyle)
{
    struct SCase
    {
        int32_t nStyle;
        bool bUFixed;
        bool bVRelative;
    };
    const SCase aCases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        SServicesTree tree;
        tree.SetInt(tree.pTrunks, "Texture Coordinates:Base:Style", c.nStyle);
        SetFixed(tree, "Texture Coordinates:Base:U tile", 3.0f);
        SetFixed(tree, "Texture Coordinates:Base:V tile", 2.0f);
        SetFixed(tree, "Texture Coordinates:Base:U offset", 0.25f);
        SetFixed(tree, "Texture Coordinates:Base:V offset", 0.5f);
        SetFixed(tree, "Texture Coordinates:Base:Twist", 0.75f);
        tree.SetBool(tree.pTrunks, "Texture Coordinates:Base:Flip twist", false);
        ASSERT_TRUE(tree.Compute());
        CSubDivNode* pTrunk = tree.Trunk();
        SBranchUvSettings s;
        pTrunk->GetWindSettings(s);
        const float fScale = pTrunk->GetSizeScalar();
        ASSERT_GT(fScale, 0.0f);
        EXPECT_FLOAT_EQ(s.m_fUTileCount, 3.0f);
        EXPECT_EQ(s.m_bURelativeIsAbsolute, c.bUFixed);
        EXPECT_FLOAT_EQ(s.m_fUOffset, 0.25f);
        EXPECT_EQ(s.m_bVAbsolute, !c.bVRelative);
        EXPECT_FLOAT_EQ(s.m_fVScale, c.bVRelative ? 2.0f : 2.0f / fScale);
        EXPECT_FLOAT_EQ(s.m_fVOffset, -0.5f);
        EXPECT_FLOAT_EQ(s.m_fTwist, 0.75f);
    }
}

// The detail texture mapping a node answers through the node slot: every member comes from the
// "Texture Coordinates:Detail" rows (the caller's values are all overwritten): U fixed for "V relative"
// and "Absolute", V per unit of unscaled length unless V is relative (0 with a zero size scalar), the
// clamps per clamp style and the twist as set, never flipped.
TEST(SubDivServices, TheDetailTextureMappingFollowsItsRows)
{
    struct SCase
    {
        int32_t nStyle;
        int32_t nClampStyle;
        float fSizeScalar;
        bool bUFixed;
        bool bVRelative;
        bool bClampU;
        bool bClampV;
        float fVTiles;
    };
    const SCase aCases[] = {
        {0, 0, 2.0f, false, false, true, true, 1.5f},   {1, 1, 2.0f, false, true, true, false, 3.0f},
        {2, 2, 2.0f, true, false, false, true, 1.5f},   {3, 3, 2.0f, true, true, false, false, 3.0f},
        {0, 3, 0.0f, false, false, false, false, 0.0f}, {1, 0, 0.0f, false, true, true, true, 3.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.nStyle << " clamp " << c.nClampStyle << " size " << c.fSizeScalar);
        SServicesTree tree;
        tree.SetInt(tree.pTrunks, "Texture Coordinates:Detail:Style", c.nStyle);
        tree.SetInt(tree.pTrunks, "Texture Coordinates:Detail:Clamp:Style", c.nClampStyle);
        SetFixed(tree, "Texture Coordinates:Detail:U tile", 4.0f);
        SetFixed(tree, "Texture Coordinates:Detail:V tile", 3.0f);
        SetFixed(tree, "Texture Coordinates:Detail:U offset", 0.25f);
        SetFixed(tree, "Texture Coordinates:Detail:V offset", 0.5f);
        SetFixed(tree, "Texture Coordinates:Detail:Twist", 0.75f);
        SetFixed(tree, "Texture Coordinates:Detail:Clamp:Left", 0.1f);
        SetFixed(tree, "Texture Coordinates:Detail:Clamp:Right", 0.8f);
        SetFixed(tree, "Texture Coordinates:Detail:Clamp:Bottom", 0.2f);
        SetFixed(tree, "Texture Coordinates:Detail:Clamp:Top", 0.9f);
        tree.SetBool(tree.pTrunks, "Texture Coordinates:Detail:Flip twist", true);
        // The base rows differ, so a mapping read from them shows.
        SetFixed(tree, "Texture Coordinates:Base:U tile", 7.0f);
        SetFixed(tree, "Texture Coordinates:Base:V tile", 5.0f);
        SetFixed(tree, "Texture Coordinates:Base:Twist", 0.4f);
        ASSERT_TRUE(tree.Compute());
        CSubDivNode* pTrunk = tree.Trunk();
        pTrunk->m_fInheritedSizeScalar = c.fSizeScalar;
        pTrunk->m_fLocalSizeScalar = 1.0f;
        pTrunk->m_uiSeedId = 2; // bit 0 clear: a flipped base twist would be negated
        ASSERT_FLOAT_EQ(pTrunk->GetSizeScalar(), c.fSizeScalar);

        SUvLayerSettings s;
        s.m_fUTile = s.m_fUOffset = s.m_fClampLeft = s.m_fClampRight = -9.0f;
        s.m_fVTile = s.m_fVOffset = s.m_fClampBottom = s.m_fClampTop = s.m_fTwist = -9.0f;
        s.m_bUAbsolute = !c.bUFixed;
        s.m_bVAbsolute = !c.bVRelative;
        s.m_bClampU = !c.bClampU;
        s.m_bClampV = !c.bClampV;
        static_cast<CNode*>(pTrunk)->GetSpineStyle(s);

        EXPECT_FLOAT_EQ(s.m_fUTile, 4.0f);
        EXPECT_EQ(s.m_bUAbsolute, c.bUFixed);
        EXPECT_FLOAT_EQ(s.m_fUOffset, 0.25f);
        EXPECT_EQ(s.m_bClampU, c.bClampU);
        EXPECT_FLOAT_EQ(s.m_fClampLeft, 0.1f);
        EXPECT_FLOAT_EQ(s.m_fClampRight, 0.8f);
        EXPECT_FLOAT_EQ(s.m_fVTile, c.fVTiles);
        EXPECT_EQ(s.m_bVAbsolute, c.bVRelative);
        EXPECT_FLOAT_EQ(s.m_fVOffset, -0.5f);
        EXPECT_EQ(s.m_bClampV, c.bClampV);
        EXPECT_FLOAT_EQ(s.m_fClampBottom, 0.2f);
        EXPECT_FLOAT_EQ(s.m_fClampTop, 0.9f);
        EXPECT_FLOAT_EQ(s.m_fTwist, 0.75f);
    }
}

TEST(SubDivExport, BatchesCarryBothSkinsAndTheBonesOfTheirPlaces)
{
    SServicesTree tree;
    tree.SetCurve(tree.pTrunks, "Physics:Bones", 3.0f);
    ASSERT_TRUE(tree.Compute());
    tree.model.RebuildSkeleton();
    CSubDivNode* pTrunk = tree.Trunk();
    ASSERT_EQ(pTrunk->m_vBones.size(), 3u);
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    tree.model.CollectExportData(cContext);
    std::vector<const SExportBatch*> vBatches;
    for (const SExportBatch& rBatch : cContext.m_vBatches)
        if (rBatch.m_pNode == pTrunk)
            vBatches.push_back(&rBatch);
    ASSERT_EQ(vBatches.size(), 2u);
    EXPECT_EQ(vBatches[0]->m_eGeometryType, eExportSubDivBranches);
    EXPECT_EQ(vBatches[0]->m_pSkin, &pTrunk->m_cBranchSkin);
    EXPECT_EQ(vBatches[1]->m_eGeometryType, eExportCaps);
    EXPECT_EQ(vBatches[1]->m_pSkin, &pTrunk->m_cCapSkin);
    EXPECT_FLOAT_EQ(vBatches[0]->m_fLightmapScalar, 1.0f);
    const CSkin& rSkin = pTrunk->m_cBranchSkin;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    // Three bones over six rings: they start at rings 0, 2 and 4.
    const std::vector<SSpinePoint>& v = pTrunk->m_sRings.m_vSamples;
    ASSERT_EQ(pTrunk->m_vBoneStarts, (std::vector<float>{v[0].m_fPercent, v[2].m_fPercent, v[4].m_fPercent}));
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const float t = rSkin.m_pVertexExtras[i].m_fBoneParameter;
        const uint32_t uiId = rSkin.m_pVertexExtras[i].m_uiBoneId;
        if (t <= 0.0f)
            EXPECT_EQ(uiId, 0u) << i;
        else
            EXPECT_EQ(uiId, static_cast<uint32_t>(
                                pTrunk->m_vBones[t < v[2].m_fPercent   ? 0
                                                 : t < v[4].m_fPercent ? 1
                                                                       : 2]
                                    .m_nId))
                << i << " at " << t;
    }
    for (uint32_t i = 0; i < pTrunk->m_cCapSkin.m_uiNumVertices; ++i)
        EXPECT_EQ(pTrunk->m_cCapSkin.m_pVertexExtras[i].m_uiBoneId,
                  static_cast<uint32_t>(pTrunk->m_vBones[2].m_nId));
}

// A hand-drawn node offers one control point per point of its drawing, named "cp.<i>" and linked as a
// Bezier chain; dragging one moves the drawing and the spine with it.
TEST(SubDivControlPoints, AHandDrawnNodeGetsItsChainAndADragMovesTheSpine)
{
    SServicesTree tree;
    ASSERT_TRUE(tree.Compute());
    CSubDivNode* pTrunk = tree.Trunk();
    tree.model.SetHandDrawn(pTrunk, true, true, false);
    ASSERT_TRUE(pTrunk->IsHandDrawn());
    ASSERT_TRUE(tree.Compute());
    pTrunk->RefreshControlPoints();
    ASSERT_NE(pTrunk->m_pControlPoints, nullptr);
    const std::vector<std::unique_ptr<CControlPoint>>& vPoints = pTrunk->m_pControlPoints->m_vPoints;
    const size_t n = pTrunk->m_pHandDrawn->m_vTransformedControlPoints.size();
    ASSERT_GE(n, 4u);
    ASSERT_EQ(vPoints.size(), n);
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ(vPoints[i]->m_strName, "cp." + std::to_string(i));
        EXPECT_EQ(vPoints[i]->m_eKind, i % 3 == 0   ? CControlPoint::eAnchor
                                       : i % 3 == 1 ? CControlPoint::eHandleAfter
                                                    : CControlPoint::eHandleBefore);
        EXPECT_EQ(vPoints[i]->m_pOwnerNode, pTrunk);
        EXPECT_NEAR((vPoints[i]->m_vPosition - pTrunk->m_sDrawnPath.m_vControlPath[i]).Length(), 0.0f, 1e-4f);
    }
    // The model lists them for the viewport.
    EXPECT_EQ(std::count_if(tree.model.m_vControlPoints.begin(), tree.model.m_vControlPoints.end(),
                            [&](const CControlPoint* p) { return p->m_pOwnerNode == pTrunk; }),
              static_cast<std::ptrdiff_t>(n));

    // The last anchor dragged sideways: the tip follows it.
    CControlPoint& rTip = *vPoints[n - 1];
    const EyeVec3 vTipBefore = pTrunk->m_sSpine.m_vPoints.back().m_vPosition;
    const EyeVec3 vTarget = rTip.m_vPosition + EyeVec3(2.0f, 0.0f, 0.0f);
    // A drag moves it in steps.
    ASSERT_TRUE(rTip.MoveTo(rTip.m_vPosition + EyeVec3(1.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(rTip.MoveTo(vTarget));
    EXPECT_TRUE(pTrunk->m_bNeedsCompute);
    ASSERT_TRUE(tree.Compute());
    EXPECT_NEAR((pTrunk->m_sDrawnPath.m_vControlPath[n - 1] - vTarget).Length(), 0.0f, 1e-3f);
    const EyeVec3 vTipAfter = pTrunk->m_sSpine.m_vPoints.back().m_vPosition;
    EXPECT_NEAR((vTipAfter - vTipBefore).x, 2.0f, 0.05f);

    // Switching hand drawing off lets go of the points, in the model's list as well.
    tree.model.SetHandDrawn(pTrunk, true, false, false);
    EXPECT_FALSE(pTrunk->IsHandDrawn());
    EXPECT_EQ(pTrunk->m_pControlPoints, nullptr);
    EXPECT_EQ(std::count_if(tree.model.m_vControlPoints.begin(), tree.model.m_vControlPoints.end(),
                            [&](const CControlPoint* p) { return p->m_pOwnerNode == pTrunk; }),
              0);
}

TEST(SubDivExtents, AFirstLevelWindNodeAddsItsStartAndLength)
{
    CSubDivNode cNode;
    cNode.m_bValidPosition = true;
    cNode.m_vecStart = EyeVec3(1.0f, 2.0f, 3.0f);
    cNode.m_sSpine.m_fLength = 7.0f;
    for (int nLevel : {0, 1})
    {
        SCOPED_TRACE(nLevel);
        cNode.m_sRings.m_nWindLevel = nLevel;
        float afSum[3] = {0, 0, 0};
        int32_t nCount = 0;
        float afExtents[4] = {2.0f, 0, 0, 0};
        float fLeaf = 0.0f;
        cNode.AccumulateTreeExtents(afSum, nCount, afExtents, fLeaf);
        EXPECT_EQ(nCount, nLevel == 1 ? 1 : 0);
        EXPECT_EQ(afSum[2], nLevel == 1 ? 3.0f : 0.0f);
        EXPECT_EQ(afExtents[0], nLevel == 1 ? 7.0f : 2.0f);
    }
}
} // namespace
