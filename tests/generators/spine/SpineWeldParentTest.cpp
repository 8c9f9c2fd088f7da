// Welding a spine onto a parent that is not a spine: the weld asks the parent's own surface query,
// and a hit counts up to twice the length of the ray from the tested ring to the base ring.

#include "tests/generators/spine/SpineTestSupport.h"

#include "tests/support/GeneratorTestKinds.h"

#include <algorithm>
#include <cfloat>

using namespace SpineTest;

namespace
{
// A stick whose children start at its base pointing up and whose surface is the horizontal plane
// z = s_fWeldPlaneZ, answered through the full surface query with the frame of the plane.
class CWeldPlaneStick : public CTestStickNode
{
  public:
    CWeldPlaneStick()
    {
        m_bUseAttachFrame = true;
        m_matAttachFrameAnswer = EyeMatrix3();
    }
    std::string GetClassName() const override { return "WeldPlaneStick"; }
    std::string GetTypeName() const override { return "WeldPlaneStick"; }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7E5757A1;
        return guid;
    }
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CWeldPlaneStick; }
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CWeldPlaneStick;
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CWeldPlaneStick); }

    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float, int32_t, float) override
    {
        ++s_nQueries;
        if (vDirection.z == 0.0f)
            return false;
        const float t = (s_fWeldPlaneZ - vOrigin.z) / vDirection.z;
        if (!(t >= 0.0f))
            return false;
        rVertex = SSkinVertex();
        rExtra = SSkinVertexExtra();
        rVertex.m_vPosition = vOrigin + vDirection * t;
        rVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        rVertex.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        rVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        return true;
    }
    using CNode::IntersectRay;

    static inline float s_fWeldPlaneZ = -1.0e4f;
    static inline int s_nQueries = 0;
};

// A straight growth-friendly welded spine on the plane stick: only the first weld ring is tested, so
// the plane height alone decides whether the weld lands.
struct SWeldPlaneTree : SSpineModel
{
    SWeldPlaneTree()
    {
        CGenerator* pSticks = AddGeneratorOf<CWeldPlaneStick>(model.FindTreeGenerator(), "Plane");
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
    CWeldPlaneStick::s_fWeldPlaneZ = -1.0e4f;
    CWeldPlaneStick::s_nQueries = 0;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pLimb = tree.Limb();
    ASSERT_NE(pLimb, nullptr);
    ASSERT_FALSE(pLimb->m_vLods.empty());
    EXPECT_GT(CWeldPlaneStick::s_nQueries, 0);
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
        CWeldPlaneStick::s_fWeldPlaneZ = c.fPlaneZ;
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
        CWeldPlaneStick::s_fWeldPlaneZ = -1.0e4f;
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
