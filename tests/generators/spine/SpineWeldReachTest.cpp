// The weld's reach on a spine parent, the side texture pair each weld style takes from the parent's
// hit, and the first rings of a welding node's parts, which the displacement pass leaves in place.

#include "tests/generators/spine/SpinePlaneStickSupport.h"
#include "tests/generators/spine/SpineTestSupport.h"

#include "tests/support/GeneratorTestKinds.h"

#include <algorithm>
#include <cfloat>

using namespace SpineTest;

namespace
{
// A trunk with one classic-welded limb standing out from it.
struct SReachTree : SSpineModel
{
    SReachTree()
    {
        SetProfilePreset(pTrunks, "Branch:Radius", 1);
        SetCurve(pTrunks, "Branch:Radius", 2.0f);
        SetBool(pTrunks, "Spine:Perturbance", false);
        SetCurve(pTrunks, "Displacement:Branch:Amount", 0.0f);
        pLimbs = AddSpines(pTrunks, 1, "Limbs");
        SetCurve(pLimbs, "Spine:Start angle", 0.5f);
        SetCurve(pLimbs, "Spine:Length", 6.0f);
        SetInt(pLimbs, "Branch:Radius style", 0);
        SetCurve(pLimbs, "Branch:Radius", 0.4f);
        SetBool(pLimbs, "Spine:Perturbance", false);
        SetBool(pLimbs, "Branch:Welding:Enabled", true);
    }
    CSpineNode* Limb()
    {
        const std::vector<CSpineNode*> v = Nodes(pLimbs);
        return v.empty() ? nullptr : v.front();
    }
    CGenerator* pLimbs = nullptr;
};

// Moves the main part's spine points and ring vertices by vOffset.
void ShiftMainPart(SSpinePart& rPart, const EyeVec3& vOffset)
{
    for (SSpinePoint& rPoint : rPart.m_vPoints)
    {
        rPoint.m_vPosition += vOffset;
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            rPart.m_pBranchSkin->m_pVertices[rPoint.m_nRingStart + k].m_vPosition += vOffset;
    }
}
} // namespace

TEST(SpineWeldReach, ASpineParentsHitBeyondTwiceTheRayLengthIsAMiss)
{
    // The limb is welded by the compute, then moved out along its axis (by a multiple of its weld
    // length) and welded again: a short move keeps the trunk in reach; a move beyond the longest ray
    // the search tests puts the trunk's nearest hit beyond twice every ray's length.
    const struct
    {
        float fShift;
        bool bWelds;
    } aCases[] = {{0.0f, true}, {0.01f, true}, {2.5f, false}};
    for (const auto& c : aCases)
    {
        SReachTree tree;
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pLimb = tree.Limb();
        ASSERT_NE(pLimb, nullptr);
        ASSERT_FALSE(pLimb->m_vLods.empty());
        ASSERT_TRUE(pLimb->m_bWelding);
        ASSERT_FALSE(SpineHasMessage(tree.pLimbs, pLimb, CSpineNode::c_nMessageFailedWeld));
        SSpineLod& rLevel = *pLimb->m_vLods.front();
        SSpinePart& rPart = *rLevel.m_apParts[0];
        ASSERT_GE(rPart.m_vPoints.size(), 2u);
        const EyeVec3 vOut =
            (rPart.m_vPoints.back().m_vPosition - rPart.m_vPoints.front().m_vPosition).Normalized();
        ASSERT_GT(pLimb->m_fWeldLength, 0.0f);
        ShiftMainPart(rPart, vOut * (c.fShift * pLimb->m_fWeldLength));
        pLimb->WeldToParent(rLevel, 0.0f);
        // A weld outside a compute pass leaves its messages in the per-thread lists until collected.
        tree.pLimbs->m_cMessages.Collect();
        EXPECT_EQ(pLimb->m_bWelding, c.bWelds) << c.fShift;
        EXPECT_EQ((rLevel.m_uFlags & 8u) != 0u, c.bWelds) << c.fShift;
        EXPECT_EQ(SpineHasMessage(tree.pLimbs, pLimb, CSpineNode::c_nMessageFailedWeld), !c.bWelds) << c.fShift;
    }
}

TEST(SpineWeldReach, OnlyTheGrowthFriendlyStyleTakesTheHitsTexturePair)
{
    const struct
    {
        int32_t nStyle;
        EyeVec2 vPair;
    } aCases[] = {{0, SSkinVertexExtra().m_vTexCoords2}, {1, EyeVec2(3.0f, 5.0f)}};
    for (const auto& c : aCases)
    {
        SSpineModel tree;
        CGenerator* pSticks =
            tree.AddGeneratorOf<CPlaneSurfaceStick>(tree.model.FindTreeGenerator(), "Plane");
        SSpineModel::SetCurve(pSticks, "Generation:Frequency", 1.0f);
        CGenerator* pLimbs = tree.AddSpines(pSticks, 1, "Limbs");
        SSpineModel::SetBool(pLimbs, "Spine:Perturbance", false);
        SSpineModel::SetCurve(pLimbs, "Spine:Length", 8.0f);
        SSpineModel::SetBool(pLimbs, "Branch:Welding:Enabled", true);
        SSpineModel::SetInt(pLimbs, "Branch:Welding:Style", c.nStyle);
        // Far below first: the weld fails and the base ring shows where the plane is in reach.
        CPlaneSurfaceStick::Reset(true);
        ASSERT_TRUE(tree.Compute());
        std::vector<CSpineNode*> vLimbs = SSpineModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        ASSERT_FALSE(vLimbs.front()->m_vLods.empty());
        {
            const SSpinePart& rPart = *vLimbs.front()->m_vLods.front()->m_apParts[0];
            const SSpinePoint& rBase = rPart.m_vPoints.front();
            float fHighest = -FLT_MAX;
            for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
                fHighest = std::max(fHighest, rPart.m_pBranchSkin->m_pVertices[rBase.m_nRingStart + k].m_vPosition.z);
            CPlaneSurfaceStick::s_fPlaneZ = fHighest;
        }
        ASSERT_TRUE(tree.Compute());
        vLimbs = SSpineModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        CSpineNode* pLimb = vLimbs.front();
        ASSERT_TRUE(pLimb->m_bWelding) << c.nStyle;
        const SSpinePart& rPart = *pLimb->m_vLods.front()->m_apParts[0];
        const SSpinePoint& rBase = rPart.m_vPoints.front();
        ASSERT_GT(rBase.m_nRingCount, 0);
        for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
        {
            EXPECT_EQ(rPart.m_pBranchSkin->m_pVertexExtras[rBase.m_nRingStart + k].m_vTexCoords2, c.vPair)
                << c.nStyle << " " << k;
        }
    }
}

TEST(SpineWeldReach, TheFirstRingOfEveryPartOfAWeldingNodeIsNotDisplaced)
{
    // A forked trunk welded onto the root's ground with a displacement that moves every ring it
    // reaches: running the texture pass over a built part again displaces its rings once more, except
    // the first ring of each part while the node welds.
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Branch:Welding:Enabled", true);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Displacement:Branch:Amount", 0.5f);
    SSpineModel::SetCurve(tree.pTrunks, "Displacement:Branch:Offset", 0.4f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(pTrunk->m_bWelding);
    ASSERT_TRUE(pTrunk->m_bBifurcated);
    SSpineLod& rLevel = *pTrunk->m_vLods.front();
    for (int32_t p = 0; p < 3; ++p)
    {
        SCOPED_TRACE(p);
        ASSERT_NE(rLevel.m_apParts[static_cast<size_t>(p)], nullptr);
        const SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(p)];
        ASSERT_NE(rPart.m_pBranchSkin, nullptr);
        ASSERT_GE(rPart.m_vPoints.size(), 2u);
        const CSkin cBefore = *rPart.m_pBranchSkin;
        pTrunk->BuildTexCoords(rLevel, 0.0f, p);
        for (size_t i = 0; i < 2; ++i)
        {
            const SSpinePoint& rPoint = rPart.m_vPoints[i];
            float fLargest = 0.0f;
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
                fLargest = std::max(fLargest, (rPart.m_pBranchSkin->m_pVertices[rPoint.m_nRingStart + k].m_vPosition -
                                               cBefore.m_pVertices[rPoint.m_nRingStart + k].m_vPosition)
                                                  .Length());
            if (i == 0)
                EXPECT_EQ(fLargest, 0.0f) << "ring 0";
            else
                EXPECT_GT(fLargest, 1e-4f) << "ring 1";
        }
    }
}
