// How the scene's forces turn a leaf mesh on a branch: "Forces:Align:Match branch parent" rolls the leaf
// about its out axis toward the force, without it the leaf's up axis is turned onto the force; the leaf's
// collision style has no say in it.

#include "tests/generators/common/NodeEditSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include <gtest/gtest.h>

using namespace LeafMeshTest;

namespace
{
const EyeVec3 c_vLeafPull = EyeVec3(0.2f, 0.7f, 0.7f).Normalized();

float LeafAxisDistance(const EyeVec3& a, const EyeVec3& b)
{
    return (a - b).Length();
}
} // namespace

TEST(LeafMeshForceAlign, MatchBranchParentRollsTheLeafWhateverItsCollisionStyle)
{
    const struct
    {
        bool bMatch;
        int32_t nCollisionStyle;
    } aCases[] = {{true, 0}, {false, 0}, {true, 3}, {false, 3}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "match " << c.bMatch << " style " << c.nCollisionStyle);
        SLeafModel tree(1);
        SLeafModel::SetInt(tree.pLeaves, "Forces:Align:Style", 1);
        SLeafModel::SetCurve(tree.pLeaves, "Forces:Align:Amount", 1.0f);
        SLeafModel::SetBool(tree.pLeaves, "Forces:Align:Match branch parent", c.bMatch);
        SLeafModel::SetInt(tree.pLeaves, "Collision:Style", c.nCollisionStyle);
        ASSERT_TRUE(tree.Compute());
        CLeafMeshNode* pLeaf = tree.Leaves().at(0);
        ASSERT_TRUE(pLeaf->GetParentNode()->IsBranchKind());
        ASSERT_EQ(pLeaf->GetForceAlignMatchParent(), c.bMatch);
        ASSERT_TRUE(pLeaf->ComputeStartFrame(nullptr));
        const EyeMatrix3 R = pLeaf->m_matStartFrame;

        NodeEditTest::CAlignOnlyForce cPull(&tree.model, c_vLeafPull);
        SNodeForce sBinding;
        sBinding.m_pForce = &cPull;
        sBinding.m_fStrength = 1.0f;
        sBinding.m_bDefaultEnabled = true;
        pLeaf->m_vForces.assign(1, sBinding);
        pLeaf->m_bAllowForces = true;
        ASSERT_TRUE(pLeaf->ComputeStartFrame(nullptr));
        const EyeMatrix3 S = pLeaf->m_matStartFrame;
        pLeaf->m_vForces.clear();

        // The leaf's up axis is row 1 of its frame, its out axis row 2.
        ASSERT_GT(LeafAxisDistance(R.GetRow(1), c_vLeafPull), 0.1f);
        ASSERT_GT(std::fabs(R.GetRow(2).Dot(c_vLeafPull)), 0.1f);
        if (c.bMatch)
        {
            EXPECT_LT(LeafAxisDistance(S.GetRow(2), R.GetRow(2)), 1e-4f);
            EXPECT_GT(LeafAxisDistance(S.GetRow(1), R.GetRow(1)), 1e-3f);
        }
        else
        {
            EXPECT_LT(LeafAxisDistance(S.GetRow(1), c_vLeafPull), 1e-4f);
        }
    }
}
