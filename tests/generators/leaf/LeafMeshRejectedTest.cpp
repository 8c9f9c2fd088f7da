// Leaf meshes whose placement was rejected after they had been built: the node keeps its old skin, but
// is neither collected, uploaded, exported nor handed to the leaf-collision pass, so it cannot cull the
// leaves that are shown.

#include "tests/generators/common/HandOverSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace LeafMeshTest;

namespace
{
// Many large leaves on one trunk, crowded enough that the collision pass culls some of them.
struct SKnockedOutLeaves : SLeafModel
{
    SKnockedOutLeaves() : SLeafModel(30) { SetCurve(pLeaves, "Leaves:Size", 4.0f); }
    void KnockOut() { SetCurve(pLeaves, "Generation:Knockout", 0.5f); }
    // Whether each leaf was culled by one leaf-collision pass.
    std::vector<bool> CollisionCulled()
    {
        model.m_eCollisionQuality = 1;
        model.m_bCollisionPassDue = true;
        model.RunLeafCollisionNow();
        std::vector<bool> v;
        for (CLeafMeshNode* pLeaf : Leaves())
            v.push_back(pLeaf->IsCulled());
        return v;
    }
};
} // namespace

TEST(LeafMeshRejected, ARejectedLeafKeepsItsSkinButIsNeitherCollectedUploadedNorExported)
{
    SKnockedOutLeaves tree;
    ASSERT_TRUE(tree.Compute());
    tree.KnockOut();
    ASSERT_TRUE(tree.Compute());
    tree.pLeaves->ResizeGeometryBatches(1);
    tree.pLeaves->m_vGeometryBatches[0].resize(1);
    int nRejected = 0;
    int nShown = 0;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        const HandOverTest::SHandedOver s = HandOverTest::HandOver(pLeaf, &tree.model);
        if (!pLeaf->IsRejected())
        {
            nShown += s.bUploaded && !s.vBatches.empty() ? 1 : 0;
            continue;
        }
        ++nRejected;
        // The leaf was built before its placement was rejected; the skin stays, unused.
        EXPECT_GT(pLeaf->m_sLod.m_cFront.m_uiNumIndices, 0u);
        EXPECT_TRUE(s.vBatches.empty());
        EXPECT_TRUE(s.vLevel.empty());
        EXPECT_FALSE(s.bUploaded);
        EXPECT_EQ(s.nExportBatches, 0u);
    }
    EXPECT_GT(nRejected, 5);
    EXPECT_GT(nShown, 5);
}

// The leaves shown after a knockout collide as if the rejected ones had never been built.
TEST(LeafMeshRejected, RejectedLeavesTakeNoPartInLeafCollision)
{
    SKnockedOutLeaves built;
    ASSERT_TRUE(built.Compute());
    built.KnockOut();
    ASSERT_TRUE(built.Compute());
    const std::vector<bool> vBuilt = built.CollisionCulled();

    SKnockedOutLeaves fresh;
    fresh.KnockOut();
    ASSERT_TRUE(fresh.Compute());
    const std::vector<bool> vFresh = fresh.CollisionCulled();

    const std::vector<CLeafMeshNode*> vLeaves = built.Leaves();
    ASSERT_EQ(vLeaves.size(), fresh.Leaves().size());
    int nShownCulled = 0;
    for (size_t i = 0; i < vLeaves.size(); ++i)
    {
        ASSERT_EQ(vLeaves[i]->IsRejected(), fresh.Leaves()[i]->IsRejected()) << i;
        if (vLeaves[i]->IsRejected())
            EXPECT_FALSE(vBuilt[i]) << i;
        else
            EXPECT_EQ(vBuilt[i], vFresh[i]) << i;
        nShownCulled += !vLeaves[i]->IsRejected() && vFresh[i] ? 1 : 0;
    }
    EXPECT_GT(nShownCulled, 0);
}
