// The parent blend skin of a band on a known fixture: the stitch stands on the axis Z at height 3 with P1
// at 3.5 (stitch height 0.5, radius 1), its band is an upright cylinder of radius 1.05 from height 2.9 to
// 3.6 whose U runs round from X and whose V runs up, and the parent's surface is the cylinder of radius 1.

#include "generators/stitch/StitchJoin.h"

#include "model/geometry/Skin.h"
#include "support/CylinderSkin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float c_fTwoPi = 6.28318531f;

SStitchJoinFrame BlendFrame()
{
    SStitchJoinFrame s;
    s.m_vCenter = EyeVec3(0, 0, 3.0f);
    s.m_vP0 = s.m_vCenter;
    s.m_vP1 = EyeVec3(0, 0, 3.5f);
    PlaneFromNormalAndPoint(s.m_aPlanes[0], EyeVec3(0, 0, 1), s.m_vP0);
    PlaneFromNormalAndPoint(s.m_aPlanes[1], EyeVec3(0, 0, 1), s.m_vP1);
    PlaneFromNormalAndPoint(s.m_aPlanes[2], EyeVec3(0, 0, -1), s.m_vP1);
    s.m_fHeight = 0.5f;
    s.m_fClearance = 1.2f;
    return s;
}

void MakeBand(CSkin& rBand)
{
    CylinderTest::SCylinder c;
    c.m_vBase = EyeVec3(0, 0, 2.9f);
    c.m_fRadius = 1.05f;
    c.m_fLength = 0.7f;
    c.m_nSegments = 256;
    c.m_nRows = 7;
    CylinderTest::MakeCylinderSkin(c, rBand);
}

// A vertex on the parent's surface at a turn fraction and height.
SSkinVertex At(float fTurn, float fHeight)
{
    SSkinVertex v;
    v.m_vPosition = EyeVec3(std::cos(fTurn * c_fTwoPi), std::sin(fTurn * c_fTwoPi), fHeight);
    v.m_vTexCoords = EyeVec2(0.0f, 0.0f);
    return v;
}

// One triangle per three vertices.
void MakeBlend(CSkin& rBlend, const std::vector<SSkinVertex>& vVertices)
{
    std::vector<uint32_t> vIndices;
    for (uint32_t i = 0; i < vVertices.size(); ++i)
        vIndices.push_back(i);
    BuildSkinFromVertices(rBlend, vVertices, vIndices, nullptr);
}

TEST(StitchBlend, OpacityFadesUpTheStitchAndTheSkinLiesOnTheOuterCylinder)
{
    struct SCase
    {
        float fHeight;
        bool bOpacity;
        float fOpacity;
    };
    // On plane 0 counts as below it: opaque. Half the stitch height: half. The stitch height and above:
    // clear. Without opacity: opaque everywhere.
    const SCase aCases[] = {{3.0f, true, 1.0f}, {2.8f, true, 1.0f},  {3.25f, true, 0.5f},
                            {3.5f, true, 0.0f}, {3.55f, true, 0.0f}, {3.25f, false, 1.0f}};
    CSkin cBand;
    MakeBand(cBand);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.fHeight);
        SCOPED_TRACE(c.bOpacity);
        CSkin cBlend;
        MakeBlend(cBlend, {At(0.2f, c.fHeight), At(0.25f, c.fHeight), At(0.3f, c.fHeight)});
        SBlendShape sShape;
        sShape.m_bOpacity = c.bOpacity;
        std::vector<EyeVec3> vHints;
        EXPECT_TRUE(ShapeParentBlendSkin(BlendFrame(), sShape, cBand, cBlend, vHints));
        EXPECT_TRUE(vHints.empty());
        ASSERT_EQ(cBlend.m_uiNumVertices, 3u);
        for (uint32_t i = 0; i < 3; ++i)
        {
            const SSkinVertex& v = cBlend.m_pVertices[i];
            EXPECT_NEAR(v.m_fLodDataW, c.fOpacity, 1e-4f);
            EXPECT_NEAR(std::hypot(v.m_vPosition.x, v.m_vPosition.y), 1.17f, 1e-4f);
            EXPECT_NEAR(v.m_vPosition.z, c.fHeight, 1e-4f);
            // The band's coordinates where the ray out of the axis meets it: U round, V up (below plane 0
            // only U, V keeping the height over the stitch height).
            const EyeVec2 st = cBlend.m_pVertexExtras[i].m_vTexCoords2;
            EXPECT_NEAR(st.x, 0.2f + 0.05f * static_cast<float>(i), 2e-3f);
            const float fExpectedT = c.fHeight > 3.0f ? (c.fHeight - 2.9f) / 0.7f : (c.fHeight - 3.0f) / 0.5f;
            EXPECT_NEAR(st.y, fExpectedT, 1e-3f);
        }
    }
}

TEST(StitchBlend, HeightCurveScalesTheFadeRoundTheStitch)
{
    CSkin cBand;
    MakeBand(cBand);
    CSkin cBlend;
    // A quarter of the stitch height up, at a quarter and at three quarters round.
    MakeBlend(cBlend, {At(0.25f, 3.125f), At(0.26f, 3.125f), At(0.75f, 3.125f)});
    SBlendShape sShape;
    // Half the height on the first half turn, the whole height on the second.
    sShape.m_fnHeight = [](float t) { return t < 0.5f ? 0.5f : 1.0f; };
    std::vector<EyeVec3> vHints;
    ASSERT_TRUE(ShapeParentBlendSkin(BlendFrame(), sShape, cBand, cBlend, vHints));
    EXPECT_NEAR(cBlend.m_pVertices[0].m_fLodDataW, 0.5f, 1e-3f);
    EXPECT_NEAR(cBlend.m_pVertices[2].m_fLodDataW, 0.75f, 1e-3f);
}

TEST(StitchBlend, SeamTrianglesAreCopiedToBothSides)
{
    CSkin cBand;
    MakeBand(cBand);
    CSkin cBlend;
    MakeBlend(cBlend, {At(0.95f, 2.8f), At(0.05f, 2.8f), At(0.9f, 2.8f)});
    SBlendShape sShape;
    sShape.m_nRepeat = 2;
    sShape.m_fShift = 0.25f;
    std::vector<EyeVec3> vHints;
    ASSERT_TRUE(ShapeParentBlendSkin(BlendFrame(), sShape, cBand, cBlend, vHints));
    ASSERT_EQ(cBlend.m_uiNumIndices, 9u);
    // The triangle itself is gone; its copies run on past 1 and back below 0.
    EXPECT_EQ(cBlend.m_pIndices[0], 0u);
    EXPECT_EQ(cBlend.m_pIndices[1], 0u);
    EXPECT_EQ(cBlend.m_pIndices[2], 0u);
    const float afExpected[2][3] = {{0.95f, 1.05f, 0.9f}, {-0.05f, 0.05f, -0.1f}};
    for (int nCopy = 0; nCopy < 2; ++nCopy)
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t i = cBlend.m_pIndices[3 + nCopy * 3 + k];
            const float s = cBlend.m_pVertexExtras[i].m_vTexCoords2.x;
            EXPECT_NEAR(s, afExpected[nCopy][k], 2e-3f);
            // The texture-blend x: repeat x s + shift.
            EXPECT_NEAR(cBlend.m_pVertices[i].m_sBranchWind.m_afWords[0], 2.0f * s + 0.25f, 1e-4f);
        }
}

TEST(StitchBlend, TextureBlendHeightStopsShortOfTheTop)
{
    CSkin cBand;
    MakeBand(cBand);
    CSkin cBlend;
    // Band V 0.99 there.
    const float fHeight = 2.9f + 0.99f * 0.7f;
    MakeBlend(cBlend, {At(0.2f, fHeight), At(0.25f, fHeight), At(0.3f, fHeight)});
    SBlendShape sShape;
    std::vector<EyeVec3> vHints;
    ASSERT_TRUE(ShapeParentBlendSkin(BlendFrame(), sShape, cBand, cBlend, vHints));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(cBlend.m_pVertices[i].m_sBranchWind.m_afWords[1], 0.95f);
    sShape.m_fStretch = 0.5f;
    MakeBlend(cBlend, {At(0.2f, fHeight), At(0.25f, fHeight), At(0.3f, fHeight)});
    ASSERT_TRUE(ShapeParentBlendSkin(BlendFrame(), sShape, cBand, cBlend, vHints));
    EXPECT_NEAR(cBlend.m_pVertices[0].m_sBranchWind.m_afWords[1], 0.495f, 1e-3f);
}

TEST(StitchBlend, AVertexThatFindsNoBandLeavesAHint)
{
    CSkin cBand;
    CSkin cBlend;
    MakeBlend(cBlend, {At(0.2f, 3.2f), At(0.25f, 3.2f), At(0.3f, 3.2f)});
    std::vector<EyeVec3> vHints;
    EXPECT_FALSE(ShapeParentBlendSkin(BlendFrame(), SBlendShape(), cBand, cBlend, vHints));
    EXPECT_EQ(vHints.size(), 6u);
}

// Gathering: the parent's triangles reaching above plane 0 and not wholly above plane 1, split at both
// planes, from the whole index list.
TEST(StitchBlend, GatheringSplitsTheParentAtBothPlanes)
{
    CylinderTest::SCylinder c;
    c.m_fLength = 4.0f;
    c.m_nSegments = 16;
    c.m_nRows = 7;
    CSkin cParent;
    CylinderTest::MakeCylinderSkin(c, cParent);
    const std::vector<uint32_t> vIndices(cParent.m_pIndices, cParent.m_pIndices + cParent.m_uiNumIndices);
    CSkin cBlend;
    GatherParentBlendSkin(BlendFrame(), cParent, vIndices, cBlend);
    ASSERT_GT(cBlend.m_uiNumIndices, 0u);
    bool bOn0 = false, bOn1 = false;
    for (uint32_t i = 0; i < cBlend.m_uiNumVertices; ++i)
    {
        const float z = cBlend.m_pVertices[i].m_vPosition.z;
        bOn0 = bOn0 || std::fabs(z - 3.0f) < 1e-4f;
        bOn1 = bOn1 || std::fabs(z - 3.5f) < 1e-4f;
        EXPECT_GE(z, 4.0f * 5.0f / 7.0f - 1e-4f);
        EXPECT_LE(z, 4.0f + 1e-4f);
        EXPECT_EQ(cBlend.m_pVertices[i].m_fLodDataW, 1.0f);
    }
    EXPECT_TRUE(bOn0);
    EXPECT_TRUE(bOn1);
    // The parent is not changed.
    EXPECT_TRUE(std::equal(vIndices.begin(), vIndices.end(), cParent.m_pIndices));
}
} // namespace
