// Two more messages of a stitch's build, each from a model whose compute provokes it, next to the same
// model without the fault, which stays quiet: a bake patch whose top cut leaves no closed loop, and a
// band's blend region whose vertices find no band to lie on.

#include "tests/generators/stitch/StitchMeshTestModel.h"
#include "tests/generators/stitch/StitchTestModel.h"

namespace
{
// A bake stitch in a tube of 128 sides with slits through its height: the patch's top is cut round the
// tube, and two slits break that cut line where no tolerance closes it. The stitch says so, becomes
// invalid, projects nothing and gives the tube back whole.
TEST(StitchMessages, ABakePatchWhoseTopCutBreaksHasNoLoop)
{
    const struct
    {
        const char* szName;
        std::vector<int> vOpenColumns;
        bool bBroken;
    } aCases[] = {
        {"whole tube", {}, false},
        {"one slit", {29}, false},
        {"two slits", {29, 95}, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedMeshTree tree(CStitchNode::eStyleBake, 128, c.vOpenColumns);
        ASSERT_TRUE(tree.Compute());
        PlaceStitch(tree);
        ASSERT_TRUE(tree.model.ComputeModel());
        CStitchNode& r = tree.Stitch();
        // The ring fits in every case: only the patch's top cut tells them apart.
        ASSERT_EQ(r.m_nRingMisses, 0);
        EXPECT_FALSE(MessageAfterCollect(tree.pStitches, &r, 70));
        EXPECT_EQ(MessageAfterCollect(tree.pStitches, &r, 74), c.bBroken);
        EXPECT_EQ(r.m_bValidPosition, !c.bBroken);
        const SStitchLodData& rData = *r.GetLodData(0);
        if (c.bBroken)
        {
            EXPECT_TRUE(rData.m_vStitchLoop.empty());
            EXPECT_EQ(r.m_aBakeSkins[0].m_uiNumIndices, 0u);
            EXPECT_EQ(DegenerateTriangles(*tree.Mesh().GetSkin(0, 0)), 0u);
        }
        else
        {
            EXPECT_GT(rData.m_vStitchLoop.size(), 2u);
            EXPECT_GT(r.m_aBakeSkins[0].m_uiNumIndices, 0u);
        }
    }
}

// A thin child leaning off the stitch's axis leaves the band's top ring beside the axis: blend-region
// vertices whose rays from the axis pass the band are reported, with hint lines, and the band and the
// blend region are built all the same. A child along the axis, or a thick one, stays quiet.
TEST(StitchMessages, BlendVerticesThatFindNoBandAreReported)
{
    const struct
    {
        const char* szName;
        float fRadius;
        float fStartAngle;
        bool bReported;
    } aCases[] = {
        {"thick, along the axis", 0.6f, 0.5f, false},
        {"thin, along the axis", 0.2f, 0.5f, false},
        {"thick, leaning", 0.6f, 0.3f, false},
        {"thin, leaning", 0.2f, 0.3f, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedChildModel tree;
        tree.SetCurve(tree.pChildren, "Skin:Radius:Absolute", c.fRadius);
        tree.SetCurve(tree.pChildren, "Spine:Orientation:Start angle", c.fStartAngle);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        EXPECT_EQ(MessageAfterCollect(tree.pStitches, &r, 75), c.bReported);
        EXPECT_TRUE(r.m_bValidPosition);
        EXPECT_GT(r.GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
        EXPECT_GT(r.m_aBandSkins[3].m_uiNumIndices, 0u);
        if (c.bReported)
        {
            EXPECT_FALSE(r.m_vecHintPoints.empty());
        }
    }
}
} // namespace
