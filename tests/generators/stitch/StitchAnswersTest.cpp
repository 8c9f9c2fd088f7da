// What a stitch answers the branch growing from it: whether it cuts its parent's mesh (and so shapes its
// child onto the parent's surface), the rays the child casts at the parent, the radius and the length
// the ring fit found. Each through a real trunk, stitch and child.

#include "tests/generators/stitch/StitchTestModel.h"

#include <cmath>
#include <vector>

namespace
{
// The horizontal distance of each ring vertex of the child's first rings from its spine point.
std::vector<std::vector<float>> RingRadii(CNode& rChild, size_t nRings)
{
    std::vector<std::vector<float>> vRadii;
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    rChild.GetSpineAndSkin(pSpine, pSkin);
    if (pSpine == nullptr || pSkin == nullptr)
        return vRadii;
    for (size_t i = 0; i < pSpine->size() && i < nRings; ++i)
    {
        const SSpinePoint& rPoint = (*pSpine)[i];
        std::vector<float>& vRing = vRadii.emplace_back();
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            const EyeVec3 v = pSkin->m_pVertices[rPoint.m_nRingStart + k].m_vPosition;
            vRing.push_back(std::hypot(v.x - rPoint.m_vPosition.x, v.y - rPoint.m_vPosition.y));
        }
    }
    return vRadii;
}

// The trunk of the model is round with radius 1, a 16-sided polygon: its wall lies between these
// distances from the axis.
constexpr float c_fWallInner = 0.975f;
constexpr float c_fWallOuter = 1.001f;

// A wrap stitch cuts the trunk round its opening, and its child's base rings are pulled onto the trunk's
// surface over the shaping length (one stitch radius by default), fading back to the child's own radius.
// Every other style leaves the child's skin as the child grows it.
TEST(StitchAnswers, AWrapShapesItsChildsBaseOntoTheParentsSurface)
{
    SStitchedChildModel reference;
    reference.SetInt(reference.pStitches, "Settings:Style", CStitchNode::eStyleDisabled);
    ASSERT_TRUE(reference.Compute());
    const std::vector<std::vector<float>> vOwn = RingRadii(*reference.Child(), 6);
    ASSERT_EQ(vOwn.size(), 6u);

    const struct
    {
        const char* szName;
        int32_t nStyle;
        int32_t nBandUvStyle;
        bool bShaped;
    } aCases[] = {
        {"wrap", CStitchNode::eStyleWrap, 0, true},
        {"cut", CStitchNode::eStyleCut, 0, false},
        {"band", CStitchNode::eStyleBand, 0, false},
        {"band on existing maps", CStitchNode::eStyleBand, 1, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedChildModel tree;
        tree.SetInt(tree.pStitches, "Settings:Style", c.nStyle);
        tree.SetInt(tree.pStitches, "Band Region:Geometry:UV style", c.nBandUvStyle);
        ASSERT_TRUE(tree.Compute());
        const std::vector<std::vector<float>> vRadii = RingRadii(*tree.Child(), 6);
        ASSERT_EQ(vRadii.size(), vOwn.size());
        for (size_t i = 0; i < vRadii.size(); ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_EQ(vRadii[i].size(), vOwn[i].size());
            const float fAlong = (i * 0.23f); // the rings stand about 0.23 apart
            for (size_t k = 0; k < vRadii[i].size(); ++k)
            {
                if (!c.bShaped || fAlong > 1.0f)
                    EXPECT_NEAR(vRadii[i][k], vOwn[i][k], 1e-4f) << k;
                else if (i == 0)
                {
                    EXPECT_GE(vRadii[i][k], c_fWallInner) << k;
                    EXPECT_LE(vRadii[i][k], c_fWallOuter) << k;
                }
                else
                    EXPECT_GT(vRadii[i][k], vOwn[i][k] + 0.02f) << k;
            }
        }
    }
}

// The shaping length is "Wrap:Geometry:Child shaping" stitch radii: the shortest keeps every ring but
// the first as the child grows it.
TEST(StitchAnswers, TheShapingLengthBoundsTheShapedRings)
{
    SStitchedChildModel reference;
    reference.SetInt(reference.pStitches, "Settings:Style", CStitchNode::eStyleDisabled);
    ASSERT_TRUE(reference.Compute());
    const std::vector<std::vector<float>> vOwn = RingRadii(*reference.Child(), 6);
    ASSERT_EQ(vOwn.size(), 6u);

    SStitchedChildModel tree;
    tree.SetInt(tree.pStitches, "Settings:Style", CStitchNode::eStyleWrap);
    tree.SetCurve(tree.pStitches, "Blend Region:Geometry:Child shaping", 0.001f);
    ASSERT_TRUE(tree.Compute());
    const std::vector<std::vector<float>> vRadii = RingRadii(*tree.Child(), 6);
    ASSERT_EQ(vRadii.size(), vOwn.size());
    for (size_t k = 0; k < vRadii[0].size(); ++k)
    {
        EXPECT_GE(vRadii[0][k], c_fWallInner) << k;
        EXPECT_LE(vRadii[0][k], c_fWallOuter) << k;
    }
    for (size_t i = 1; i < vRadii.size(); ++i)
        for (size_t k = 0; k < vRadii[i].size(); ++k)
            EXPECT_NEAR(vRadii[i][k], vOwn[i][k], 1e-4f) << i << " " << k;
}

// A child's rays go through the stitch to the trunk's surface (the weld query from inside, the surface
// query from outside), and only hits up to the stitch's top are taken. The trunk is whole (a disabled stitch
// cuts nothing), so the trunk itself answers at every height.
TEST(StitchAnswers, RaysFromTheChildMeetTheParentOnlyUpToTheStitchTop)
{
    SStitchedChildModel tree;
    tree.SetInt(tree.pStitches, "Settings:Style", CStitchNode::eStyleDisabled);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    const EyeVec3 vAxis = r.m_vCenter;
    // The stitch stands upright in the trunk, from 6 to 6.5.
    ASSERT_NEAR(r.m_vP0.z, 6.0f, 1e-3f);
    ASSERT_NEAR(r.m_vP1.z, 6.5f, 1e-3f);
    const struct
    {
        float fHeight;
        bool bHit;
    } aCases[] = {{5.0f, true}, {6.25f, true}, {6.45f, true}, {6.6f, false}, {7.5f, false}};
    for (const auto& c : aCases)
        for (const EyeVec3& d : {EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(-0.6f, 0.8f, 0.0f)})
        {
            SCOPED_TRACE(testing::Message() << c.fHeight << " along " << d.x << ", " << d.y);
            const EyeVec3 o(vAxis.x, vAxis.y, c.fHeight);
            SSkinVertex sTrunk;
            SSkinVertexExtra sTrunkExtra;
            ASSERT_TRUE(tree.Trunk()->IntersectSkin(o, d, sTrunk, sTrunkExtra, 0u, 0.3f, nullptr));

            SSkinVertex sSkin;
            SSkinVertexExtra sSkinExtra;
            const bool bSkin = r.IntersectSkin(o, d, sSkin, sSkinExtra, 0u, 0.3f, nullptr);
            SSkinVertex sRay;
            SSkinVertexExtra sRayExtra;
            // The surface query meets the outside of the trunk: it is cast from out there inward.
            const bool bRay = r.IntersectRay(o + d * 5.0f, d * -1.0f, sRay, sRayExtra, 10.0f, -1, 0.0f);
            EXPECT_EQ(bSkin, c.bHit);
            EXPECT_EQ(bRay, c.bHit);
            for (const SSkinVertex* pHit : {bSkin ? &sSkin : nullptr, bRay ? &sRay : nullptr})
            {
                if (pHit == nullptr)
                    continue;
                const EyeVec3 v = pHit->m_vPosition;
                EXPECT_NEAR(v.z, c.fHeight, 1e-3f);
                EXPECT_GE(std::hypot(v.x - vAxis.x, v.y - vAxis.y), c_fWallInner);
                EXPECT_LE(std::hypot(v.x - vAxis.x, v.y - vAxis.y), c_fWallOuter);
            }
        }
}

// The radius a child takes from the stitch is the smallest ring hit distance; the length it continues is
// the stitch spine's, or the parent's length while the stitch has no spine.
TEST(StitchAnswers, RadiusAndLengthComeFromTheRingFit)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    EXPECT_EQ(r.GetMeshAttachRadius(), r.m_fMinRadius);
    EXPECT_GE(r.GetMeshAttachRadius(), c_fWallInner);
    EXPECT_LE(r.GetMeshAttachRadius(), c_fWallOuter);
    ASSERT_GE(r.m_vecStitchSpine.size(), 2u);
    EXPECT_NEAR(r.GetEndPathValue(), (r.m_vP1 - r.m_vP0).Length(), 1e-4f);
    EXPECT_NEAR(r.GetEndPathValue(), 0.5f, 1e-3f);
    r.m_vecStitchSpine.clear();
    EXPECT_NEAR(r.GetEndPathValue(), 8.0f, 1e-3f);
}

// Which styles cut the parent's mesh and which make a child at the stitch's end start afresh.
TEST(StitchAnswers, CuttingAndFirstModesFollowTheStyle)
{
    const struct
    {
        int32_t nStyle;
        int32_t nBandUvStyle;
        bool bCuts;
        bool bFirstModes;
    } aCases[] = {
        {CStitchNode::eStyleWrap, 0, true, true},       {CStitchNode::eStyleBand, 0, true, true},
        {CStitchNode::eStyleBand, 1, false, true},      {CStitchNode::eStyleCut, 0, false, false},
        {CStitchNode::eStyleDisabled, 0, false, false}, {CStitchNode::eStyleSnapToLoop, 0, true, false},
        {CStitchNode::eStyleBake, 0, false, false},
    };
    SStitchedChildModel tree;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.nStyle << " band UV " << c.nBandUvStyle);
        tree.SetInt(tree.pStitches, "Settings:Style", c.nStyle);
        tree.SetInt(tree.pStitches, "Band Region:Geometry:UV style", c.nBandUvStyle);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Stitch()->IsStitchAttached(), c.bCuts);
        EXPECT_EQ(tree.Stitch()->IsStitchInFirstModes(), c.bFirstModes);
    }
}
} // namespace
