// The spine's physics bones (counts from the bone style, ids in build order, children hung from the bone at
// their place) and its export batches (types, numbers and bone ids on the vertices).

#include "tests/generators/spine/SpineTestSupport.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"

using namespace SpineTest;

namespace
{
// A trunk with limbs; no variance, straight spines.
struct SBonedSpines : SSpineModel
{
    // Both generators are kept straight, unbroken and given fixed bone settings, so the ids can be
    // worked out by hand: four trunk bones take 1 to 4, and two limbs with two bones each take 5
    // to 8.
    SBonedSpines()
    {
        SetBool(pTrunks, "Spine:Perturbance", false);
        SetCurve(pTrunks, "Spine:Break chance", 0.0f);
        SetCurve(pTrunks, "Physics:Bones", 4.0f);
        pLimbs = AddSpines(pTrunks, 2, "Limbs");
        SetBool(pLimbs, "Spine:Perturbance", false);
        SetCurve(pLimbs, "Spine:Break chance", 0.0f);
        SetCurve(pLimbs, "Physics:Bones", 2.0f);
    }
    CGenerator* pLimbs = nullptr;
};

// Reads the bones of one part at the finest level of detail. The at() calls throw on a missing
// level or part index, but an empty part slot is dereferenced unchecked, so ask for an arm only on
// a forked node. The result refers into the node's own part, so fetch it after the last compute.
const std::vector<SBone>& SpineBonesOf(CSpineNode* pNode, int nPart = 0)
{
    return pNode->m_vLods.at(0)->m_apParts.at(static_cast<size_t>(nPart))->m_vBones;
}
} // namespace

// Each case builds a fresh one-trunk model of length 20 and compares the bone chain with the
// sampled spine points it was cut from.
TEST(SpineBones, TheBoneCountFollowsTheStyleAndTheLengthScalar)
{
    struct SCase
    {
        int nStyle;
        float fBones;
        float fLengthScalar;
        size_t nExpected;
        // True when the last bone must end exactly on the last spine sample. With a length scalar
        // of 0.5 the count stays 4, but the chain has to stop short of the tip.
        bool bReachesTip;
    };
    // Relative: Bones x (spine length / size scalar) x 0.04, rounded: 5 x 20 x 0.04 = 4.
    const SCase aCases[] = {
        {0, 0.0f, 1.0f, 0, false}, {0, 4.0f, 1.0f, 4, true}, {0, 4.0f, 0.5f, 4, false},
        {0, 1.0f, 1.0f, 1, true},  {1, 5.0f, 1.0f, 4, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.fBones);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", 20.0f);
        SSpineModel::SetInt(tree.pTrunks, "Physics:Bone style", c.nStyle);
        SSpineModel::SetCurve(tree.pTrunks, "Physics:Bones", c.fBones);
        SSpineModel::SetCurve(tree.pTrunks, "Physics:Length scalar", c.fLengthScalar);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        const std::vector<SBone>& vBones = SpineBonesOf(pTrunk);
        ASSERT_EQ(vBones.size(), c.nExpected);
        EXPECT_EQ(pTrunk->GetBoneCount(0), static_cast<int32_t>(c.nExpected));
        // The zero-bone case ends here, because front() and back() below need at least one bone.
        if (vBones.empty())
            continue;
        const std::vector<SSpinePoint>& vSamples = pTrunk->m_vLods[0]->m_apParts[0]->m_vPoints;
        EXPECT_EQ(vBones.front().m_vStart, vSamples.front().m_vPosition);
        // Comparing the equality itself with the flag tests both directions: a chain that should
        // stop short fails if it reaches the tip.
        EXPECT_EQ(vBones.back().m_vEnd == vSamples.back().m_vPosition, c.bReachesTip);
        // Starts at the second bone; a single-bone chain has no link to check.
        for (size_t i = 1; i < vBones.size(); ++i)
        {
            // A chain: each bone starts where the one before it ends and hangs from it.
            EXPECT_EQ(vBones[i].m_vStart, vBones[i - 1].m_vEnd);
            EXPECT_EQ(vBones[i].m_nParentId, vBones[i - 1].m_nId);
        }
        for (const SBone& rBone : vBones)
        {
            EXPECT_GE(rBone.m_fMass, 0.0001f);
            EXPECT_GT(rBone.m_fRadius, 0.0f);
        }
    }
}

TEST(SpineBones, IdsFollowTheBuildOrderAndChildrenHangFromTheBoneAtTheirPlace)
{
    SBonedSpines tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    const std::vector<SBone>& vTrunk = SpineBonesOf(pTrunk);
    ASSERT_EQ(vTrunk.size(), 4u);
    // The trunk's bones come first, after the root bone 0, and hang from it.
    EXPECT_EQ(vTrunk.front().m_nParentId, 0);
    // Id 0 belongs to the root bone, so the bone at index i carries id i + 1.
    for (size_t i = 0; i < vTrunk.size(); ++i)
        EXPECT_EQ(vTrunk[i].m_nId, static_cast<int32_t>(i) + 1);
    // Then each limb's, in child order, each first bone hanging from the trunk's bone at its place.
    int32_t nNext = 5;
    // Walks the children in the order their bones were numbered; nNext moves on by two for each
    // limb, so a gap, a swap or a repeated id shows at the first limb it affects.
    for (EyeDisplayObject* pChild : pTrunk->GetChildren())
    {
        CSpineNode* pLimb = dynamic_cast<CSpineNode*>(pChild);
        if (pLimb == nullptr)
            continue;
        const std::vector<SBone>& vLimb = SpineBonesOf(pLimb);
        ASSERT_EQ(vLimb.size(), 2u);
        EXPECT_EQ(vLimb[0].m_nId, nNext);
        EXPECT_EQ(vLimb[1].m_nId, nNext + 1);
        nNext += 2;
        // The value FindSpinePointAt returns is compared as a bone id, not as an index into the
        // spine points.
        EXPECT_EQ(vLimb[0].m_nParentId, pTrunk->FindSpinePointAt(pLimb->GetEffectiveStartPercent(), pLimb->m_uiSeedId));
        const float p = pLimb->GetEffectiveStartPercent();
        // Works out the same parent a second way, from the start fractions alone. The starts rise
        // along the trunk, so the last one not beyond the place wins: with starts 0, 0.25, 0.5 and
        // 0.75, a place of 0.6 gives the third bone, id 3.
        int32_t nCovering = 0;
        for (size_t i = 0; i < vTrunk.size(); ++i)
            if (pTrunk->m_vLods[0]->m_apParts[0]->m_vBoneStarts[i] <= p)
                nCovering = vTrunk[i].m_nId;
        EXPECT_EQ(vLimb[0].m_nParentId, nCovering) << p;
    }
    // 5 + 2 limbs x 2 bones = 9. This also fails if the loop met no limbs at all and so checked
    // nothing.
    EXPECT_EQ(nNext, 9);
    // The model's own list keeps a single entry; the spine bones stay with their parts and are not
    // added to it.
    EXPECT_EQ(tree.model.m_vBones.size(), 1u);
}

TEST(SpineExport, BatchesCarryTheirTypesNumbersAndBoneIds)
{
    struct SCase
    {
        bool bForked;
        float fBones;
        // Expected branch batch numbers in the order they are collected. Each part has a stride of
        // five, so the main part gives 0 and the two arms give 5 and 10.
        std::vector<int32_t> vNumbers;
    };
    const SCase aCases[] = {{false, 4.0f, {0}}, {true, 4.0f, {0, 5, 10}}, {false, 0.0f, {0}}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.bForked);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", c.bForked ? 1.0f : 0.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Physics:Bones", c.fBones);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        // Makes sure the chance of 1 or 0 really decided the fork before the batch numbers are
        // judged by it.
        ASSERT_EQ(pTrunk->m_bBifurcated, c.bForked);
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        pTrunk->CollectExportBatches(&cContext);
        std::vector<int32_t> vNumbers;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            ASSERT_EQ(rBatch.m_pNode, pTrunk);
            if (rBatch.m_eGeometryType == eExportBranches)
            {
                vNumbers.push_back(rBatch.m_nPart);
                EXPECT_EQ(rBatch.m_nMaterial, pTrunk->m_nBranchMaterial);
                // Dividing by the stride turns a batch number back into its part index: 10 / 5 =
                // 2, the second arm.
                EXPECT_EQ(rBatch.m_pSkin, pTrunk->m_vLods[0]->m_apParts[static_cast<size_t>(rBatch.m_nPart / 5)]->m_pBranchSkin.get());
            }
            else
                EXPECT_EQ(rBatch.m_eGeometryType, eExportCaps);
        }
        EXPECT_EQ(vNumbers, c.vNumbers);
        // Every bone of every part goes to the export; without bones every vertex carries the parent's
        // bone at the node's place (the root's bone 0).
        EXPECT_EQ(cContext.m_mapBones.size(), static_cast<size_t>(pTrunk->GetBoneCount(0)));
        const SSpinePart& rMain = *pTrunk->m_vLods[0]->m_apParts[0];
        const CSkin& rSkin = *rMain.m_pBranchSkin;
        if (c.fBones == 0.0f)
        {
            for (uint32_t v = 0; v < rSkin.m_uiNumVertices; ++v)
                ASSERT_EQ(rSkin.m_pVertexExtras[v].m_uiBoneId, 0u);
            continue;
        }
        // The first ring takes the node's attachment bone, later rings the bone starting at or before them.
        for (size_t j = 0; j < rMain.m_vPoints.size(); ++j)
        {
            const SSpinePoint& rPoint = rMain.m_vPoints[j];
            uint32_t uiExpected = 0;
            // The first ring keeps 0, since the trunk hangs from the root bone. For later rings
            // the scan runs through all bones and the last start at or before the ring's fraction
            // stands.
            if (j > 0)
                for (size_t b = 0; b < rMain.m_vBones.size(); ++b)
                    if (rMain.m_vBoneStarts[b] <= rPoint.m_fPercent)
                        uiExpected = static_cast<uint32_t>(rMain.m_vBones[b].m_nId);
            // The ring start indexes the vertex extras on the next line, so a negative value has
            // to end the test here.
            ASSERT_GE(rPoint.m_nRingStart, 0);
            EXPECT_EQ(rSkin.m_pVertexExtras[rPoint.m_nRingStart].m_uiBoneId, uiExpected) << j;
        }
        if (c.bForked)
        {
            // An arm's first ring takes the bone of its own fraction, not the parent's.
            const SSpinePart& rArm = *pTrunk->m_vLods[0]->m_apParts[1];
            const SSpinePoint& rFirst = rArm.m_vPoints.front();
            EXPECT_NE(rArm.m_pBranchSkin->m_pVertexExtras[rFirst.m_nRingStart].m_uiBoneId, 0u);
        }
    }
}

TEST(SpineExport, FrondBatchesTakeTheirTypeByLeafStyleAndTheSecondWindGroup)
{
    struct SCase
    {
        bool bLeafStyle;
        int nWindGroup;
        int32_t eType;
        uint8_t bSecond;
    };
    // The last two cases differ only in the wind group, which shows that the group sets the
    // second-group flag while the leaf style alone picks the batch type.
    const SCase aCases[] = {{false, 0, eExportFronds, 0}, {true, 1, eExportLeaves, 1}, {true, 0, eExportLeaves, 0}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.bLeafStyle);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Leaf style fronds", c.bLeafStyle);
        SSpineModel::SetInt(tree.pTrunks, "Wind:Group", c.nWindGroup);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        pNode->CollectExportBatches(&cContext);
        int nFronds = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            // The trunk still exports its branch and cap batches next to the fronds; they are
            // passed over here.
            if (rBatch.m_eGeometryType == eExportBranches || rBatch.m_eGeometryType == eExportCaps)
                continue;
            ++nFronds;
            EXPECT_EQ(rBatch.m_eGeometryType, c.eType);
            EXPECT_EQ(rBatch.m_bWindLeaf2, c.bSecond);
            // The flat sheet of the main part: number 2.
            EXPECT_EQ(rBatch.m_nPart, 2);
            EXPECT_EQ(rBatch.m_pSkin, pNode->m_vLods[0]->m_apParts[0]->m_pFrondSkin.get());
            EXPECT_EQ(rBatch.m_nMaterial, pNode->m_nFrondMaterial);
        }
        // Without this count a node that exported no frond batch would pass, as the checks in the
        // loop would never run.
        EXPECT_EQ(nFronds, 1);
    }
}

TEST(SpineBones, ANodeThatStopsForkingKeepsNoArmsForBonesOrExport)
{
    // bRecompute: the fork ends in a new compute (chance 0); otherwise the fork mark is cleared before
    // any geometry step runs, as a compute does when an arm does not survive.
    for (bool bRecompute : {true, false})
    {
        SCOPED_TRACE(bRecompute);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_TRUE(pTrunk->m_bBifurcated);
        ASSERT_NE(pTrunk->m_vLods.at(0)->m_apParts[1], nullptr);
        // The arms must exist and own bones first; otherwise the later checks that they are gone
        // would prove nothing.
        ASSERT_FALSE(pTrunk->m_vLods[0]->m_apParts[1]->m_vBones.empty());
        if (bRecompute)
        {
            // Recomputes the same model and goes on using pTrunk, so the test relies on the node
            // surviving the second compute.
            SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 0.0f);
            ASSERT_TRUE(tree.Compute());
            ASSERT_FALSE(pTrunk->m_bBifurcated);
            EXPECT_EQ(pTrunk->m_vLods.at(0)->m_apParts[1], nullptr);
            EXPECT_EQ(pTrunk->m_vLods.at(0)->m_apParts[2], nullptr);
        }
        else
            pTrunk->m_bBifurcated = false;
        // Taken after the branch above, because a recompute may rebuild the parts that hold the
        // bones.
        const std::vector<SBone>& vMain = SpineBonesOf(pTrunk);
        ASSERT_FALSE(vMain.empty());
        // When only the mark was cleared, the arm parts still hold their bones, so the count has
        // to follow the mark and not the parts that happen to be present.
        EXPECT_EQ(pTrunk->GetBoneCount(0), static_cast<int32_t>(vMain.size()));
        std::vector<SBone> vBones;
        pTrunk->CollectBones(0, vBones);
        ASSERT_EQ(vBones.size(), vMain.size());
        for (size_t i = 0; i < vBones.size(); ++i)
            EXPECT_EQ(vBones[i].m_nId, vMain[i].m_nId);
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        pTrunk->CollectExportBatches(&cContext);
        // Numbers 0 to 4 belong to the main part; an arm's batches start at 5 or 10.
        for (const SExportBatch& rBatch : cContext.m_vBatches)
            EXPECT_LT(rBatch.m_nPart, 5) << "an arm's batch";
        EXPECT_EQ(cContext.m_mapBones.size(), vMain.size());
    }
}
