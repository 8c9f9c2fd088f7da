// The weld rings in a welded limb's skins: the spine's lead-in from the weld centre, ring 0 on the outer
// weld ring, the weld rings sharing the outer ring's count, and the blend skin over the base that fades
// from the parent's texture to the limb's own; a spine too short for its lead-in fails the weld.

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace BranchTest;

namespace
{
const SSkinVertex& RingVertex(const SBranchLodData& rLevel, size_t j, int32_t k)
{
    return rLevel.m_cSkin0.m_pVertices[rLevel.m_vSpine[j].m_nRingStart + k];
}
} // namespace

TEST(BranchWeldSkin, TheSpineLeadsInFromTheWeldCentreAndTheWeldRingsShareTheOuterCount)
{
    SWeldedLimbsTree s(0.0f);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchWeldData& rWeld = *pLimb->m_pWeld;
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        const int32_t W = rWeld.m_nSkinStartIndex;
        const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
        ASSERT_GE(W, 2);
        ASSERT_GT(rLevel.m_vSpine.size(), static_cast<size_t>(W) + 1);
        // Point 0 sits on the parent at the weld centre, point W at the lifted start of the walk.
        EXPECT_LT((rLevel.m_vSpine.front().m_vPosition - rWeld.m_vCentre).Length(), 1e-4f);
        EXPECT_LT((rLevel.m_vSpine[static_cast<size_t>(W)].m_vPosition - pLimb->m_vecStart).Length(), 1e-4f);
        // The lead-in runs straight, its distances counting from the centre.
        for (int32_t j = 1; j < W; ++j)
        {
            const SSpinePoint& rPoint = rLevel.m_vSpine[static_cast<size_t>(j)];
            EXPECT_NEAR(rPoint.m_fDistance, (rPoint.m_vPosition - rWeld.m_vCentre).Length(), 1e-4f);
        }
        for (int32_t j = 0; j <= W + 1; ++j)
            EXPECT_EQ(rLevel.m_vSpine[static_cast<size_t>(j)].m_nRingCount, X) << "ring " << j;
        // Without a blend skin nothing pulls the base in: ring 0 lies on the outer weld ring.
        EXPECT_EQ(rLevel.m_cSkin1.m_uiNumVertices, 0u);
        for (int32_t k = 0; k < X; ++k)
            EXPECT_LT(
                (RingVertex(rLevel, 0, k).m_vPosition - rWeld.m_vOuter[static_cast<size_t>(k)].m_vPosition)
                    .Length(),
                1e-5f);
        EXPECT_TRUE(IndicesInside(rLevel.m_cSkin0));
    }
}

TEST(BranchWeldSkin, TheBlendSkinFadesFromTheParentToTheBlendEdge)
{
    SWeldedLimbsTree s(2.0f);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchWeldData& rWeld = *pLimb->m_pWeld;
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        const CSkin& rBlend = rLevel.m_cSkin1;
        const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
        ASSERT_GT(rBlend.m_uiNumVertices, 0u);
        // X vertices per row and 2X - 1 on the last: X (F + 1) - 1 in all.
        ASSERT_EQ((rBlend.m_uiNumVertices + 1) % static_cast<uint32_t>(X), 0u);
        const int32_t F = static_cast<int32_t>(rBlend.m_uiNumVertices + 1) / X - 1;
        ASSERT_GE(F, 2);
        ASSERT_LE(F, rWeld.m_nSkinStartIndex + 1);
        EXPECT_TRUE(IndicesInside(rBlend));
        EXPECT_GT(rBlend.m_uiNumIndices, static_cast<uint32_t>(6 * (F - 2) * (X - 1)));
        EXPECT_EQ(rBlend.m_uiNumQuadIndices, 0u);

        // Without contrast the alpha is 1 on the parent, falls row by row and is 0 on the last row.
        for (int32_t k = 0; k < X; ++k)
        {
            EXPECT_FLOAT_EQ(rBlend.m_pVertices[k].m_fLodDataW, 1.0f);
            // Row 0 shows the parent's texture coordinates of the outer ring; the side record keeps
            // the limb's own.
            EXPECT_LT(
                (rBlend.m_pVertices[k].m_vTexCoords - rWeld.m_vOuter[static_cast<size_t>(k)].m_vTexCoords)
                    .Length(),
                1e-5f);
            EXPECT_EQ(rBlend.m_pVertexExtras[k].m_vTexCoords2, RingVertex(rLevel, 0, k).m_vTexCoords);
        }
        for (int32_t e = 1; e < F - 1; ++e)
        {
            const float fAlpha = rBlend.m_pVertices[e * X].m_fLodDataW;
            EXPECT_LT(fAlpha, rBlend.m_pVertices[(e - 1) * X].m_fLodDataW);
            for (int32_t k = 0; k < X; ++k)
                EXPECT_FLOAT_EQ(rBlend.m_pVertices[e * X + k].m_fLodDataW, fAlpha);
        }
        for (int32_t n = 0; n < 2 * X - 1; ++n)
            EXPECT_NEAR(rBlend.m_pVertices[(F - 1) * X + n].m_fLodDataW, 0.0f, 1e-6f);

        // The last row lies on the limb's own skin (pulled in under the blend skin by at most 1 % of
        // the start radius).
        const float r0 = pLimb->m_fStartRadius;
        for (int32_t n = 0; n < 2 * X - 1; ++n)
        {
            EyeVec3 vClosest;
            float fDistance = 0.0f;
            uint32_t uiTriangle = 0;
            pLimb->FindClosestSkinPoint(rBlend.m_pVertices[(F - 1) * X + n].m_vPosition, vClosest, fDistance,
                                        uiTriangle);
            EXPECT_LT(fDistance, 0.0101f * r0 + 1e-4f) << "vertex " << n;
        }
        // The base ring moved inward by 1 % of the start radius off the outer weld ring.
        for (int32_t k = 0; k < X; ++k)
        {
            const EyeVec3 vOuter = rWeld.m_vOuter[static_cast<size_t>(k)].m_vPosition;
            if ((vOuter - rLevel.m_vSpine[0].m_vPosition).Length() < 0.02f * r0)
                continue;
            EXPECT_NEAR((RingVertex(rLevel, 0, k).m_vPosition - vOuter).Length(), 0.01f * r0, 1e-4f);
        }
    }
}

TEST(BranchWeldSkin, ContrastBreaksTheFadeUpWithinItsRange)
{
    SWeldedLimbsTree s(2.0f, 5.0f);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_FALSE(s.WeldedLimbs().empty());
    bool bVaries = false;
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const CSkin& rBlend = pLimb->m_sLod0.m_cSkin1;
        const int32_t X = static_cast<int32_t>(pLimb->m_pWeld->m_vOuter.size());
        ASSERT_GT(rBlend.m_uiNumVertices, static_cast<uint32_t>(2 * X));
        const int32_t F = static_cast<int32_t>(rBlend.m_uiNumVertices + 1) / X - 1;
        for (int32_t e = 0; e < F - 1; ++e)
            for (int32_t k = 0; k < X; ++k)
            {
                const float fAlpha = rBlend.m_pVertices[e * X + k].m_fLodDataW;
                EXPECT_GE(fAlpha, 0.0f);
                EXPECT_LE(fAlpha, 1.0f);
                if (k > 0 && fAlpha != rBlend.m_pVertices[e * X].m_fLodDataW)
                    bVaries = true;
            }
    }
    EXPECT_TRUE(bVaries);
}

TEST(BranchWeldSkin, ALongLeadInKeepsEveryWeldRingInsideTheSpine)
{
    // A weld segment scalar far above the segment count: the lead-in outnumbers the walked points.
    SWeldedLimbsTree s(5.0f);
    SBranchModel::SetCurve(s.pLimbs, "Segments:Length:Weld scalar", 60.0f);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        const int32_t W = pLimb->m_pWeld->m_nSkinStartIndex;
        EXPECT_TRUE(pLimb->m_bValidPosition);
        EXPECT_GE(rLevel.m_vSpine.size(), static_cast<size_t>(W) + 2);
        EXPECT_TRUE(IndicesInside(rLevel.m_cSkin0));
        EXPECT_TRUE(IndicesInside(rLevel.m_cSkin1));
        EXPECT_FALSE(HasMessage(s.pLimbs, pLimb, 51));
    }
}

TEST(BranchWeldSkin, CoarserLevelsWeldOverResampledRingsWithoutABlendSkin)
{
    SWeldedLimbsTree s(0.75f);
    for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
        pGenerator->GetPropertyCurve(static_cast<uint32_t>(CBranchNode::eDynamicLodRadialSegments))
            ->SetPreset(5);
    s.tree.model.m_bLodEnabled = true;
    s.tree.model.m_nLodCount = 3;
    ASSERT_TRUE(s.tree.Compute());
    s.tree.model.ComputeLods();
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        // Level 0's blend skin morphs its weld region onto the base ring.
        const CSkin& rBlend = pLimb->m_sLod0.m_cSkin1;
        const std::vector<SSpinePoint>& vSpine0 = pLimb->m_sLod0.m_vSpine;
        const int32_t W = pLimb->m_pWeld->m_nSkinStartIndex;
        for (int32_t i = 1; i < W; ++i)
            for (int32_t k = 0; k < vSpine0[static_cast<size_t>(i)].m_nRingCount; ++k)
            {
                const uint32_t e = static_cast<uint32_t>(vSpine0[static_cast<size_t>(i)].m_nRingStart + k);
                if (e < rBlend.m_uiNumVertices)
                {
                    EXPECT_EQ(rBlend.m_pVertices[e].m_vLodPosition,
                              pLimb->m_sLod0.m_cSkin0.m_pVertices[k].m_vPosition);
                }
            }
        const SBranchLodData* pLevel = pLimb->GetLodRecord(1);
        ASSERT_NE(pLevel, nullptr);
        if (pLevel->m_vSpine.size() < 3 || (pLevel->m_uFlags & 1u) != 0)
            continue;
        // Two lead-in points at coarser levels: rings 0 to 2 share one count.
        const int32_t X = pLevel->m_vSpine[0].m_nRingCount;
        EXPECT_EQ(pLevel->m_vSpine[1].m_nRingCount, X);
        EXPECT_EQ(pLevel->m_vSpine[2].m_nRingCount, X);
        EXPECT_LT((pLevel->m_vSpine.front().m_vPosition - pLimb->m_pWeld->m_vCentre).Length(), 1e-4f);
        EXPECT_EQ(pLevel->m_cSkin1.m_uiNumVertices, 0u);
        // The level's base ring lies on the outer weld ring's polyline (pulled in by at most 1 % of
        // the start radius).
        const std::vector<SSkinVertex>& vOuter = pLimb->m_pWeld->m_vOuter;
        for (int32_t k = 0; k < X; ++k)
        {
            const EyeVec3 p = pLevel->m_cSkin0.m_pVertices[pLevel->m_vSpine[0].m_nRingStart + k].m_vPosition;
            float fNearest = FLT_MAX;
            for (size_t i = 0; i + 1 < vOuter.size(); ++i)
            {
                const EyeVec3 a = vOuter[i].m_vPosition;
                const EyeVec3 ab = vOuter[i + 1].m_vPosition - a;
                const float fLength = ab.Dot(ab);
                const float t = fLength > 0.0f ? std::clamp((p - a).Dot(ab) / fLength, 0.0f, 1.0f) : 0.0f;
                fNearest = std::min(fNearest, (a + ab * t - p).Length());
            }
            EXPECT_LT(fNearest, 0.0101f * pLimb->m_fStartRadius + 1e-4f);
        }
        // The node's own weld record is back after the level's build: full ring count, its own start index.
        EXPECT_NE(static_cast<int32_t>(pLimb->m_pWeld->m_vOuter.size()), 0);
        EXPECT_GE(pLimb->m_pWeld->m_nSkinStartIndex, 2);
        EXPECT_TRUE(IndicesInside(pLevel->m_cSkin0));
    }
}

TEST(BranchWeldSkin, CoarserLevelsThinTheOwnRingsOfAWeldedLimbByTheRadialProfile)
{
    // The same limbs welded and not welded: at a coarser level the welded limbs' own rings take the
    // level's radial profile once more, so they hold fewer vertices; level 0 (profile 1) keeps them.
    struct SRings
    {
        int32_t nLevel0 = 0;
        int32_t nCoarse = 0;
        float fProfile = 1.0f;
    };
    auto OwnRings = [](bool bWeld)
    {
        SWeldedLimbsTree s(0.0f);
        SBranchModel::SetBool(s.pLimbs, "Skin:Welding:Enabled", bWeld);
        SBranchModel::SetCurve(s.pLimbs, "Skin:Radius:Absolute", 0.6f);
        SBranchModel::SetCurve(s.pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetCurve(s.pLimbs, "Segments:Radial:Absolute", 24.0f);
        for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
            pGenerator->GetPropertyCurve(static_cast<uint32_t>(CBranchNode::eDynamicLodRadialSegments))
                ->SetPreset(5);
        s.tree.model.m_bLodEnabled = true;
        s.tree.model.m_nLodCount = 3;
        EXPECT_TRUE(s.tree.Compute());
        s.tree.model.ComputeLods();
        SRings sRings;
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(s.pLimbs);
        EXPECT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            EXPECT_EQ(pLimb->WeldsIntoParent(), bWeld);
            const SBranchLodData* pLevel = pLimb->GetLodRecord(1);
            const SNodeLodState* pState = s.tree.model.GetNodeLodState(pLimb, 1);
            if (pLevel == nullptr || pState == nullptr || pLevel->m_vSpine.size() < 4 || (pLevel->m_uFlags & 1u) != 0)
                continue;
            sRings.fProfile = pLimb->GetCurveValue(CBranchNode::eDynamicLodRadialSegments, pState->m_fPosition);
            // The last ring lies past every weld ring.
            sRings.nLevel0 = std::max(sRings.nLevel0, pLimb->m_sLod0.m_vSpine.back().m_nRingCount);
            sRings.nCoarse = std::max(sRings.nCoarse, pLevel->m_vSpine.back().m_nRingCount);
        }
        return sRings;
    };
    const SRings sWelded = OwnRings(true);
    const SRings sFree = OwnRings(false);
    ASSERT_GT(sFree.nCoarse, 0);
    ASSERT_GT(sWelded.nCoarse, 0);
    ASSERT_LT(sWelded.fProfile, 0.9f);
    EXPECT_EQ(sWelded.nLevel0, sFree.nLevel0);
    EXPECT_LT(sWelded.nCoarse, sFree.nCoarse);
    // Thinned once more by the profile: (h - 4) t + 4 with h the free limb's count.
    EXPECT_LE(sWelded.nCoarse,
              static_cast<int32_t>(static_cast<float>(sFree.nCoarse - 4) * sWelded.fProfile + 4.0f) + 1);
}

TEST(BranchWeldSkin, TheOuterRingReadsTheTrunksUPeriodAndRunsOnAcrossItsSeam)
{
    // Many limbs around the trunk, so that some weld across the trunk's texture seam.
    SWeldedLimbsTree s(0.0f);
    SBranchModel::SetCurve(s.pLimbs, "Generation:Frequency", 12.0f);
    SBranchModel::SetCurve(s.tree.pTrunks, "UV Mapping:U:Absolute", 2.0f);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_FALSE(s.WeldedLimbs().empty());
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        const SBranchWeldData& rWeld = *pLimb->m_pWeld;
        ASSERT_FALSE(rWeld.m_vOuterExtras.empty());
        // The hit on the trunk's skin carries the trunk ring's U range: the trunk's U period.
        const EyeVec2 vRange = rWeld.m_vOuterExtras.front().m_vSpineRange;
        const float D = vRange.y - vRange.x;
        EXPECT_GT(D, 1.5f);
        // Neighbouring outer ring vertices never jump by half a period or more.
        for (size_t i = 1; i < rWeld.m_vOuter.size(); ++i)
            EXPECT_LT(std::fabs(rWeld.m_vOuter[i].m_vTexCoords.x - rWeld.m_vOuter[i - 1].m_vTexCoords.x), 0.5f * D)
                << i;
    }
}

TEST(BranchWeldSkin, WeldRingsHoldUnderOtherSkinSettings)
{
    struct SCase
    {
        const char* szName;
        bool bQuads;
        int32_t nTilingStyle;
        float fSmooth;
        float fSquash;
    };
    const SCase aCases[] = {
        {"quads", true, 0, 0.0f, 0.0f},
        {"patches", false, 2, 0.0f, 0.0f},
        {"smooth", false, 0, 1.0f, 0.0f},
        {"squash", false, 0, 0.0f, 0.6f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SWeldedLimbsTree s(1.0f);
        s.tree.model.m_bUseQuadsForBranches = c.bQuads;
        SBranchModel::SetInt(s.pLimbs, "UV Mapping:Tiling:Style", c.nTilingStyle);
        SBranchModel::SetCurve(s.pLimbs, "Skin:Smooth", c.fSmooth);
        SBranchModel::SetCurve(s.pLimbs, "Skin:Squash:Amount", c.fSquash);
        ASSERT_TRUE(s.tree.Compute());
        ASSERT_FALSE(s.WeldedLimbs().empty());
        for (CBranchNode* pLimb : s.WeldedLimbs())
        {
            const SBranchLodData& rLevel = pLimb->m_sLod0;
            const int32_t X = static_cast<int32_t>(pLimb->m_pWeld->m_vOuter.size());
            for (int32_t j = 0; j <= pLimb->m_pWeld->m_nSkinStartIndex + 1; ++j)
                EXPECT_EQ(rLevel.m_vSpine[static_cast<size_t>(j)].m_nRingCount, X);
            EXPECT_TRUE(IndicesInside(rLevel.m_cSkin0));
            EXPECT_TRUE(IndicesInside(rLevel.m_cSkin1));
            for (uint32_t i = 0; i < rLevel.m_cSkin0.m_uiNumQuadIndices; ++i)
                EXPECT_LT(rLevel.m_cSkin0.m_pQuadIndices[i], rLevel.m_cSkin0.m_uiNumVertices);
            for (uint32_t i = 0; i < rLevel.m_cSkin1.m_uiNumVertices; ++i)
                EXPECT_TRUE(std::isfinite(rLevel.m_cSkin1.m_pVertices[i].m_vPosition.x) &&
                            std::isfinite(rLevel.m_cSkin1.m_pVertices[i].m_fLodDataW));
        }
    }
}
