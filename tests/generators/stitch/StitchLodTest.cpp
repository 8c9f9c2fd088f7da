// A stitch's levels of detail as the model's level-of-detail pass gives them: where the trunk it joins
// is dropped, the stitch's level collapses (with every lower one, even where the trunk comes back), its
// pieces there are empty, the child goes with it, and the level before shrinks into the stitch's bottom;
// a level that stays morphs toward itself. None of that is a failure.

#include "tests/generators/stitch/StitchTestModel.h"

#include "generators/common/KindRecords.h"

namespace
{
TEST(StitchLod, TheStitchCollapsesWhereItsTrunkIsDropped)
{
    constexpr int32_t c_nLevels = 4;
    const struct
    {
        const char* szCurve;
        // The first level without the trunk (c_nLevels: none).
        int32_t nFirstCollapsed;
        int32_t nStyle;
    } aCases[] = {{"Max", c_nLevels, CStitchNode::eStyleBand},
                  {"Droop", 2, CStitchNode::eStyleBand},
                  {"Linear decay", 1, CStitchNode::eStyleBand},
                  {"Droop", 2, CStitchNode::eStyleWrap}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szCurve);
        SCOPED_TRACE(c.nStyle);
        SStitchedChildModel tree;
        tree.SetInt(tree.pStitches, "Settings:Style", c.nStyle);
        tree.model.m_cLodBranchesCurve.SetPreset(KindCurvePreset(c.szCurve));
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = c_nLevels;
        ASSERT_TRUE(tree.Compute());
        tree.model.ComputeLods();
        CStitchNode& r = *tree.Stitch();
        tree.pStitches->m_cMessages.Collect();
        EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, 81));
        EXPECT_TRUE(r.m_bValidPosition);
        for (int32_t nLod = 0; nLod < c_nLevels; ++nLod)
        {
            SCOPED_TRACE(nLod);
            const bool bCollapsed = nLod >= c.nFirstCollapsed;
            // The fixture keeps the trunk up to there (below, the curve may bring it back).
            if (nLod <= c.nFirstCollapsed)
                ASSERT_EQ(tree.Trunk()->IsLodDegenerate(nLod), nLod == c.nFirstCollapsed);
            const SStitchLodData& rData = *r.GetLodData(nLod);
            EXPECT_EQ(r.IsLodDegenerate(nLod), bCollapsed);
            EXPECT_EQ(tree.Child()->IsLodDegenerate(nLod), bCollapsed);
            std::vector<CSkin*> vDrawn;
            r.CollectSkins(nLod, vDrawn);
            for (const CSkin* pSkin : {&rData.m_cParentSkin, &rData.m_cBandSkin, &rData.m_cChildSkin})
            {
                if (bCollapsed)
                {
                    EXPECT_EQ(pSkin->m_uiNumVertices, 0u);
                    continue;
                }
                // A wrap has its patch of the trunk only.
                if (c.nStyle == CStitchNode::eStyleWrap && pSkin != &rData.m_cParentSkin)
                {
                    EXPECT_EQ(pSkin->m_uiNumVertices, 0u);
                    continue;
                }
                ASSERT_GT(pSkin->m_uiNumIndices, 0u);
                // The last level before the collapse shrinks into the stitch's bottom; the others morph
                // toward their own positions.
                const bool bIntoBottom = nLod + 1 == c.nFirstCollapsed && c.nFirstCollapsed < c_nLevels;
                for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    ASSERT_EQ(pSkin->m_pVertices[i].m_vLodPosition,
                              bIntoBottom ? r.m_vP0 : pSkin->m_pVertices[i].m_vPosition)
                        << i;
            }
            // A collapsed level takes nothing from the trunk's or the child's skin of that level.
            if (bCollapsed && nLod > 0)
            {
                EXPECT_TRUE(r.TakenTriangles(nLod, 0).m_vTriangles.empty());
                EXPECT_TRUE(r.TakenTriangles(nLod, 1).m_vTriangles.empty());
            }
        }
    }
}

// Levels computed again under a curve that keeps the trunk come back whole, and the trunk's level gives
// its triangles to the band again.
TEST(StitchLod, ACollapsedLevelComesBackWithItsTrunk)
{
    SStitchedChildModel tree;
    tree.model.m_cLodBranchesCurve.SetPreset(KindCurvePreset("Linear decay"));
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.IsLodDegenerate(1));
    tree.model.m_cLodBranchesCurve.SetPreset(KindCurvePreset("Max"));
    tree.model.ComputeLods();
    for (int32_t nLod = 1; nLod < 3; ++nLod)
    {
        SCOPED_TRACE(nLod);
        EXPECT_FALSE(r.IsLodDegenerate(nLod));
        EXPECT_GT(r.GetLodData(nLod)->m_cBandSkin.m_uiNumIndices, 0u);
        EXPECT_EQ(DegenerateTriangles(*tree.Trunk()->GetSkin(nLod, 0)),
                  r.TakenTriangles(nLod, 0).m_vTriangles.size());
    }
}
} // namespace
