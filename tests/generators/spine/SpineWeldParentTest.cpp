// Welding a spine onto a parent that is not a spine: the weld asks the parent's own surface query,
// and a hit counts up to twice the length of the ray from the tested ring to the base ring.

#include "tests/generators/spine/SpinePlaneStickSupport.h"
#include "tests/generators/spine/SpineTestSupport.h"

#include "generators/spine/TargetNode.h"
#include "tests/support/GeneratorTestKinds.h"

#include <algorithm>
#include <cfloat>

using namespace SpineTest;

namespace
{
// A straight growth-friendly welded spine on the plane stick: only the first weld ring is tested, so
// the plane height alone decides whether the weld lands.
struct SWeldPlaneTree : SSpineModel
{
    SWeldPlaneTree()
    {
        CGenerator* pSticks = AddGeneratorOf<CPlaneSurfaceStick>(model.FindTreeGenerator(), "Plane");
        SetCurve(pSticks, "Generation:Frequency", 1.0f);
        pLimbs = AddSpines(pSticks, 1, "Limbs");
        SetBool(pLimbs, "Spine:Perturbance", false);
        SetCurve(pLimbs, "Spine:Length", 8.0f);
        SetBool(pLimbs, "Branch:Welding:Enabled", true);
        SetInt(pLimbs, "Branch:Welding:Style", 1);
    }
    CSpineNode* Limb()
    {
        const std::vector<CSpineNode*> v = Nodes(pLimbs);
        return v.empty() ? nullptr : v.front();
    }
    CGenerator* pLimbs = nullptr;
};

// The lowest plane a weld of the limb's first weld ring reaches: a ray from vertex k of that ring
// through base-ring vertex k meets the plane z = p within twice its length while p >= 2 z_base - z_ring.
float LowestWeldPlane(CSpineNode& rLimb, float& rfRingZ, float& rfHighestBase)
{
    const SSpineLod& rLevel = *rLimb.m_vLods.front();
    const SSpinePart& rPart = *rLevel.m_apParts[0];
    const int32_t nRing = rLevel.m_nWeldPointCount;
    const SSpinePoint& rBase = rPart.m_vPoints.front();
    const SSpinePoint& rTested = rPart.m_vPoints[static_cast<size_t>(nRing)];
    EXPECT_EQ(rBase.m_nRingCount, rTested.m_nRingCount);
    float fLowest = -FLT_MAX;
    rfRingZ = FLT_MAX;
    rfHighestBase = -FLT_MAX;
    for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
    {
        const float zBase = rPart.m_pBranchSkin->m_pVertices[rBase.m_nRingStart + k].m_vPosition.z;
        const float zRing = rPart.m_pBranchSkin->m_pVertices[rTested.m_nRingStart + k].m_vPosition.z;
        fLowest = std::max(fLowest, 2.0f * zBase - zRing);
        rfRingZ = std::min(rfRingZ, zRing);
        rfHighestBase = std::max(rfHighestBase, zBase);
    }
    return fLowest;
}
} // namespace

TEST(SpineWeldParent, ANonSpineParentIsAskedThroughItsSurfaceQueryUpToTwiceTheRayLength)
{
    SWeldPlaneTree tree;
    // Far below: every hit lies beyond twice the ray length, the weld fails and the rings stay.
    CPlaneSurfaceStick::Reset(false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pLimb = tree.Limb();
    ASSERT_NE(pLimb, nullptr);
    ASSERT_FALSE(pLimb->m_vLods.empty());
    EXPECT_GT(CPlaneSurfaceStick::s_nQueries, 0);
    EXPECT_FALSE(pLimb->m_bWelding);
    ASSERT_GT(pLimb->m_vLods.front()->m_nWeldPointCount, 0);
    float fRingZ = 0.0f;
    float fHighestBase = 0.0f;
    const float fLowest = LowestWeldPlane(*pLimb, fRingZ, fHighestBase);
    ASSERT_LT(fLowest, fHighestBase);
    const float fMargin = 0.05f * (fHighestBase - fLowest);

    // Planes between the base ring (hits within one ray length) and the lowest reach (twice the
    // length) weld; a plane just below the lowest reach does not.
    const struct
    {
        float fPlaneZ;
        bool bWelds;
    } aCases[] = {
        {fHighestBase, true},
        {fLowest + fMargin, true},
        {fLowest - fMargin, false},
    };
    for (const auto& c : aCases)
    {
        CPlaneSurfaceStick::s_fPlaneZ = c.fPlaneZ;
        ASSERT_TRUE(tree.Compute());
        pLimb = tree.Limb();
        ASSERT_NE(pLimb, nullptr);
        EXPECT_EQ(pLimb->m_bWelding, c.bWelds) << c.fPlaneZ;
        EXPECT_EQ((pLimb->m_vLods.front()->m_uFlags & 8u) != 0u, c.bWelds) << c.fPlaneZ;
        if (!c.bWelds)
            continue;
        // The base ring lies on the plane and takes the plane's frame.
        const SSpinePart& rPart = *pLimb->m_vLods.front()->m_apParts[0];
        const SSpinePoint& rBase = rPart.m_vPoints.front();
        for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
        {
            const SSkinVertex& v = rPart.m_pBranchSkin->m_pVertices[rBase.m_nRingStart + k];
            EXPECT_NEAR(v.m_vPosition.z, c.fPlaneZ, 1e-3f) << k;
            EXPECT_EQ(v.m_vNormal, EyeVec3(0.0f, 0.0f, 1.0f)) << k;
        }
    }
}

TEST(SpineWeldParent, AWeldOutOfReachFailsWithTheClassicMessageOnly)
{
    // The classic style says so in the generation messages; the growth-friendly one fails silently.
    const struct
    {
        int32_t nStyle;
        bool bMessage;
    } aCases[] = {{0, true}, {1, false}};
    for (const auto& c : aCases)
    {
        SWeldPlaneTree tree;
        SSpineModel::SetInt(tree.pLimbs, "Branch:Welding:Style", c.nStyle);
        CPlaneSurfaceStick::Reset(false);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pLimb = tree.Limb();
        ASSERT_NE(pLimb, nullptr);
        EXPECT_EQ(SpineHasMessage(tree.pLimbs, pLimb, CSpineNode::c_nMessageFailedWeld), c.bMessage) << c.nStyle;
        EXPECT_FALSE(pLimb->m_bWelding);
        EXPECT_EQ(pLimb->m_vLods.front()->m_uFlags & 8u, 0u);
        // The tube keeps the shape the ring layout gave it.
        EXPECT_GT(pLimb->m_vLods.front()->m_apParts[0]->m_pBranchSkin->m_uiNumIndices, 0u);
    }
}

TEST(SpineWeldParent, ATargetAnswersTheFullSurfaceQueryOfItsParent)
{
    // A spine welded below a target lands on the target's parent with that parent's own frame, as if it
    // were attached there; without a parent the target meets nothing.
    CPlaneSurfaceStick::Reset(true);
    CPlaneSurfaceStick::s_fPlaneZ = 2.0f;
    CPlaneSurfaceStick cStick;
    CTargetNode cTarget;
    CNode& rAsked = cTarget;
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    EXPECT_FALSE(rAsked.IntersectRay(EyeVec3(0.5f, 0.25f, 10.0f), EyeVec3(0.0f, 0.0f, -1.0f), sVertex, sExtra,
                                     FLT_MAX, -1, 0.0f));
    cTarget.LinkTo(&cStick, true);
    ASSERT_TRUE(rAsked.IntersectRay(EyeVec3(0.5f, 0.25f, 10.0f), EyeVec3(0.0f, 0.0f, -1.0f), sVertex, sExtra,
                                    FLT_MAX, -1, 0.0f));
    EXPECT_EQ(CPlaneSurfaceStick::s_nQueries, 1);
    EXPECT_EQ(sVertex.m_vPosition, EyeVec3(0.5f, 0.25f, 2.0f));
    EXPECT_EQ(sVertex.m_vNormal, EyeVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(sVertex.m_vBinormal, EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(sVertex.m_vTangent, EyeVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sVertex.m_vTexCoords, EyeVec2(3.0f, 5.0f));
    EXPECT_EQ(sExtra.m_vSpineRange, EyeVec2(0.0f, 10.0f));
    cTarget.LinkTo(nullptr, true);
    CPlaneSurfaceStick::Reset(false);
}
