// The branch a band stitch joins to its parent takes the band's texture mapping over: its first ring
// starts at the V where the band ends, one tile round, unless the branch asks for its own mapping.

#include "tests/generators/stitch/StitchTestModel.h"

#include "generators/branch/BranchNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
float LargestV(const CSkin& rSkin)
{
    float f = -FLT_MAX;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        f = std::max(f, rSkin.m_pVertices[i].m_vTexCoords.y);
    return f;
}

// The band on existing maps: built while the stitch computes, before its child.
struct SExistingMapsModel : SStitchedChildModel
{
    explicit SExistingMapsModel(int32_t nChildStyle)
    {
        SetInt(pStitches, "Band Region:Geometry:UV style", 1);
        SetInt(pChildren, "UV Mapping:V:Override V coords for extensions", nChildStyle);
    }
};
} // namespace

TEST(StitchChildTexture, TheChildsFirstRingContinuesTheBandUnlessItKeepsItsOwnMapping)
{
    struct SCase
    {
        const char* pName;
        int32_t nChildStyle;
        bool bContinues;
    };
    for (const SCase& c : {SCase{"Automatic", 0, true}, SCase{"Manual (full control)", 3, false}})
    {
        SCOPED_TRACE(c.pName);
        SExistingMapsModel tree(c.nChildStyle);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& rStitch = *tree.Stitch();
        ASSERT_TRUE(rStitch.m_bValidPosition);
        const CSkin& rBand = rStitch.GetLodData(0)->m_cBandSkin;
        ASSERT_GT(rBand.m_uiNumVertices, 0u);
        // The largest V the band reports is the band's top, after the whole compute and rebuild pass.
        const float fBandTop = LargestV(rBand);
        ASSERT_GT(fBandTop, 0.01f);
        EXPECT_NEAR(rStitch.m_fBandMaxV, fBandTop, 1e-5f);

        auto* pChild = static_cast<CBranchNode*>(tree.Child());
        ASSERT_NE(pChild, nullptr);
        const SBranchLodData* pLevel = pChild->GetLodRecord(0);
        ASSERT_NE(pLevel, nullptr);
        ASSERT_GE(pLevel->m_vSpine.size(), 2u);
        const SSpinePoint& rFirst = pLevel->m_vSpine.front();
        ASSERT_GE(rFirst.m_nRingCount, 4);
        const CSkin& rSkin = pLevel->m_cSkin0;
        ASSERT_LE(static_cast<uint32_t>(rFirst.m_nRingStart + rFirst.m_nRingCount), rSkin.m_uiNumVertices);
        const SSkinVertex* pRing = rSkin.m_pVertices + rFirst.m_nRingStart;
        for (int32_t k = 0; k < rFirst.m_nRingCount; ++k)
        {
            if (c.bContinues)
                EXPECT_NEAR(pRing[k].m_vTexCoords.y, fBandTop, 1e-4f) << "vertex " << k;
            else
                EXPECT_GT(std::fabs(pRing[k].m_vTexCoords.y - fBandTop), 0.01f) << "vertex " << k;
        }
        if (c.bContinues)
        {
            // V goes on growing up the child from there.
            EXPECT_GT(pLevel->m_vSpine.back().m_fTexV, fBandTop + 0.01f);
            // One tile round, from U 0, like the band.
            EXPECT_NEAR(pRing[0].m_vTexCoords.x, 0.0f, 1e-5f);
            EXPECT_NEAR(pRing[rFirst.m_nRingCount - 1].m_vTexCoords.x, 1.0f, 1e-5f);
        }
    }
}
