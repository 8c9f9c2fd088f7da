// Games wind on leaf meshes: a leaf adds, per vertex, the weights of the branches owning wind levels 1
// and 2 above it, scaled by the leaf's size and the vertex weight of its mesh.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Trunk (level 1) -> limbs (level 2) -> leaf meshes, games wind applied on both branch levels with the
// distance weight style, amounts 2 (trunk) and 4 (limbs).
struct SGamesWindLeaves : LeafMeshTest::SLeafAppHolder, BranchTest::SBranchModel
{
    SGamesWindLeaves()
    {
        pLimbs = AddBranches(pTrunks, 2, "Limbs");
        SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        CLeafMeshNode* pTemplate = new CLeafMeshNode;
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pTemplate);
        pLeaves = model.CreateGenerator(pTemplate);
        pLeaves->SetName("Leaves");
        model.CreateLink(pLimbs, pLeaves);
        SetCurve(pLeaves, "Generation:Frequency", 3.0f);
        SetBool(pLeaves, "Leaves:Use actual size", false);
        SetBool(pLeaves, "Leaves:Fix winding", false);
        FixSeeds(pLeaves);
        for (CGenerator* pBranches : {pTrunks, pLimbs})
        {
            SetBool(pBranches, "Wind:Games:Apply", true);
            SetInt(pBranches, "Wind:Games:Weight:Style", 1);
        }
        SetCurve(pTrunks, "Wind:Games:Weight:Amount", 2.0f);
        SetCurve(pLimbs, "Wind:Games:Weight:Amount", 4.0f);
    }
    CGenerator* pLimbs = nullptr;
    CGenerator* pLeaves = nullptr;
};
} // namespace

TEST(LeafMeshGamesWind, LeavesAddTheWeightsOfTheLevelOwnersAbove)
{
    SGamesWindLeaves tree;
    tree.SetWindMode(6);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_nWindLevel, 1);

    // The owners as the branches answer them: a node owns its own level, asks up for the others.
    struct SOwnerCase
    {
        int32_t nLevel;
        bool bAskTrunk;
        bool bOwnerIsTrunk; // else the asking limb, or none when asking the trunk
        float fWeight;
    };
    const std::vector<CNode*> vLimbs = tree.pLimbs->GetNodes();
    ASSERT_FALSE(vLimbs.empty());
    for (CNode* pLimb : vLimbs)
    {
        ASSERT_EQ(static_cast<CBranchNode*>(pLimb)->m_nWindLevel, 2);
        for (const SOwnerCase& c : {SOwnerCase{1, false, true, 0.1f}, SOwnerCase{2, false, false, 0.2f},
                                    SOwnerCase{1, true, true, 0.1f}, SOwnerCase{2, true, false, 0.0f}})
        {
            SCOPED_TRACE(c.nLevel * 10 + (c.bAskTrunk ? 1 : 0));
            float fWeight = -1.0f;
            CNode* pOwner =
                (c.bAskTrunk ? static_cast<CNode*>(pTrunk) : pLimb)->GetWindPoint(c.nLevel, fWeight);
            CNode* pExpected = c.bOwnerIsTrunk ? pTrunk : (c.bAskTrunk ? nullptr : pLimb);
            EXPECT_EQ(pOwner, pExpected);
            EXPECT_NEAR(fWeight, c.fWeight, 1e-6f);
        }
    }

    // Every vertex of a leaf copies one block from its limb; the vertices differ in the level words
    // only by size x owner weight x their own mesh weight.
    const SMeshData& rMesh = tree.model.m_sLeafMeshUp.m_vLods.at(0);
    ASSERT_EQ(rMesh.m_vVertexRadii.size(), rMesh.m_vVertices.size());
    const std::vector<CNode*> vLeaves = tree.pLeaves->GetNodes();
    ASSERT_FALSE(vLeaves.empty());
    for (CNode* pNode : vLeaves)
    {
        CLeafMeshNode* pLeaf = static_cast<CLeafMeshNode*>(pNode);
        ASSERT_EQ(pLeaf->m_sLod.m_nMeshLevel, 0);
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        ASSERT_EQ(rSkin.m_uiNumVertices, rMesh.m_vVertices.size());
        const float s = pLeaf->m_fLeafSize;
        ASSERT_GT(s, 0.0f);
        const float* pFirst = rSkin.m_pVertices[0].m_sBranchWind.m_afWords;
        bool bWeightsDiffer = false;
        for (uint32_t i = 1; i < rSkin.m_uiNumVertices; ++i)
        {
            const float* pWords = rSkin.m_pVertices[i].m_sBranchWind.m_afWords;
            const float dw = rMesh.m_vVertexRadii[i] - rMesh.m_vVertexRadii[0];
            bWeightsDiffer = bWeightsDiffer || std::fabs(dw) > 1e-3f;
            EXPECT_NEAR(pWords[3] - pFirst[3], s * 0.1f * dw, 1e-4f) << i;
            EXPECT_NEAR(pWords[7] - pFirst[7], s * 0.2f * dw, 1e-4f) << i;
            EXPECT_EQ(pWords[0], pFirst[0]) << i;
        }
        EXPECT_TRUE(bWeightsDiffer);
    }
}
