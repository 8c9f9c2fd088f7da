// A message of a band's build from a model whose compute provokes it, next to the same model without the
// fault, which stays quiet: a band's blend region whose vertices find no band to lie on.

#include "tests/generators/stitch/StitchMeshTestModel.h"
#include "tests/generators/stitch/StitchTestModel.h"

namespace
{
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
