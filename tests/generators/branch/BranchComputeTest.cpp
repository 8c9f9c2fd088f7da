// Computing a tree of branches: a trunk on the Tree generator and branches on the trunk.

#include "tests/generators/branch/BranchTestSupport.h"

using namespace BranchTest;

TEST(BranchCompute, TrunkAndBranchesGetSkins)
{
    SBranchModel tree;
    CGenerator* pBranches = tree.AddBranches(tree.pTrunks, 4, "Branches");
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_TRUE(pTrunk->m_bValidPosition);
    EXPECT_GT(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    EXPECT_EQ(SBranchModel::Nodes(pBranches).size(), 4u);
    for (CBranchNode* pNode : SBranchModel::Nodes(pBranches))
    {
        printf("%u %u %g %g\n", pNode->m_sLod0.m_cSkin0.m_uiNumVertices,
               pNode->m_sLod0.m_cSkin0.m_uiNumIndices, pNode->m_fSpineLength, pNode->m_fStartRadius);
    }
    printf("trunk %u %u %g %g\n", pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices,
           pTrunk->m_sLod0.m_cSkin0.m_uiNumIndices, pTrunk->m_fSpineLength, pTrunk->m_fStartRadius);
}
