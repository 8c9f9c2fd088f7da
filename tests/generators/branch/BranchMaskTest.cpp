// Mask tests of children on a branch: terrain windows and slopes, texture-coordinate ranges and images
// probed on the branch surface, exclusive masks inverted, and an empty box that fails cleanly.

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>
#include <cmath>

namespace BranchTest
{
namespace
{
CAssets::SMask MakeMask(int32_t nType, bool bExclusive)
{
    CAssets::SMask sMask;
    sMask.m_eType = nType;
    sMask.m_bExclusive = bExclusive;
    sMask.m_fFuzziness = 0.0f;
    return sMask;
}

EyeMatrix3 FrameWithThirdAxis(const EyeVec3& vAxis)
{
    EyeMatrix3 m;
    const EyeVec3 vZ = vAxis.Normalized();
    const EyeVec3 vHelper = std::fabs(vZ.z) < 0.9f ? EyeVec3(0.0f, 0.0f, 1.0f) : EyeVec3(1.0f, 0.0f, 0.0f);
    const EyeVec3 vX = vHelper.Cross(vZ).Normalized();
    m.SetRow(0, vX);
    m.SetRow(1, vZ.Cross(vX));
    m.SetRow(2, vZ);
    return m;
}

// The texture coordinates the mask probe reads: the node's surface hit by a ray along the frame's
// second axis from ten node lengths out.
bool SurfaceUvUnder(CNode& rNode, const EyeVec3& vPosition, const EyeMatrix3& matFrame, EyeVec2& rvUv)
{
    const EyeVec3 d = matFrame.GetRow(1) * -1.0f;
    const float L = rNode.GetLength();
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    if (!rNode.IntersectRay(vPosition - d * (10.0f * L), d, sVertex, sExtra, L, -1, 0.0f))
        return false;
    rvUv = sVertex.m_vTexCoords;
    return true;
}

TEST(BranchMasks, TerrainWindowsAndSlopes)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const EyeBounds cBox = pTrunk->GetBoundingBox();
    ASSERT_TRUE(cBox.IsValid());
    const float fBottom = cBox.vMin.z;
    const float h = cBox.vMax.z - cBox.vMin.z;
    ASSERT_GT(h, 1.0f);

    struct SCase
    {
        bool m_bRelative;
        float m_fMin;
        float m_fMax;
        float m_fHeight; // fraction of the box (relative) or absolute z
        EyeVec3 m_vAxis;
        float m_fMinSlope;
        bool m_bExclusive;
        bool m_bPasses;
    };
    const SCase aCases[] = {
        {true, 0.2f, 0.8f, 0.5f, {0, 0, 1}, 0.0f, false, true},
        // Limits given the wrong way round make the same window.
        {true, 0.8f, 0.2f, 0.5f, {0, 0, 1}, 0.0f, false, true},
        {true, 0.2f, 0.8f, 0.9f, {0, 0, 1}, 0.0f, false, false},
        {true, 0.2f, 0.8f, 0.1f, {0, 0, 1}, 0.0f, false, false},
        {true, 0.2f, 0.8f, 0.9f, {0, 0, 1}, 0.0f, true, true},
        // A horizontal third axis has slope cosine 0: it fails a minimum slope above 0.
        {true, 0.0f, 1.0f, 0.5f, {1, 0, 0}, 0.5f, false, false},
        {true, 0.0f, 1.0f, 0.5f, {1, 0, 0}, 0.0f, false, true},
        {true, 0.0f, 1.0f, 0.5f, {1, 0, 1}, 0.5f, false, true},
        // Absolute heights in model units.
        {false, 2.0f, 4.0f, 3.0f, {0, 0, 1}, 0.0f, false, true},
        {false, 4.0f, 2.0f, 5.0f, {0, 0, 1}, 0.0f, false, false},
    };
    for (const SCase& c : aCases)
    {
        CAssets::SMask sMask = MakeMask(0, c.m_bExclusive);
        sMask.m_bUseRelative = c.m_bRelative;
        sMask.m_fMinElevation = c.m_fMin;
        sMask.m_fMaxElevation = c.m_fMax;
        sMask.m_fAbsMinElevation = c.m_fMin;
        sMask.m_fAbsMaxElevation = c.m_fMax;
        sMask.m_fMinSlope = c.m_fMinSlope;
        const float z = c.m_bRelative ? fBottom + h * c.m_fHeight : c.m_fHeight;
        EXPECT_EQ(pTrunk->PassesMask(EyeVec3(0.3f, 0.2f, z), FrameWithThirdAxis(c.m_vAxis), sMask),
                  c.m_bPasses)
            << c.m_fMin << " " << c.m_fMax << " " << c.m_fHeight << " slope " << c.m_fMinSlope;
    }

    // The jitter depends only on the coordinate sum: candidates with the same sum agree.
    CAssets::SMask sFuzzy = MakeMask(0, false);
    sFuzzy.m_fFuzziness = 0.3f;
    sFuzzy.m_fMinElevation = 0.45f;
    sFuzzy.m_fMaxElevation = 0.55f;
    for (float x = 0.0f; x < 1.0f; x += 0.125f)
    {
        const float z = fBottom + h * (0.3f + x * 0.4f);
        const EyeMatrix3 F = FrameWithThirdAxis(EyeVec3(0, 0, 1));
        EXPECT_EQ(pTrunk->PassesMaskTerrain(EyeVec3(x, 0.0f, z), F, sFuzzy),
                  pTrunk->PassesMaskTerrain(EyeVec3(0.0f, x, z), F, sFuzzy))
            << x;
    }
}

TEST(BranchMasks, TexcoordAndImageProbeTheSurface)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 3u);
    const SSpinePoint& rPoint = vSpine[vSpine.size() / 2];
    EyeVec2 vUv;
    ASSERT_TRUE(SurfaceUvUnder(*pTrunk, rPoint.m_vPosition, rPoint.m_mOrientation, vUv));

    struct SCase
    {
        float m_fMinU, m_fMaxU, m_fMinV, m_fMaxV;
        bool m_bExclusive;
        bool m_bPasses;
    };
    const float u = vUv.x, v = vUv.y;
    const SCase aCases[] = {
        {u - 0.01f, u + 0.01f, v - 0.01f, v + 0.01f, false, true},
        {u + 0.01f, u + 1.0f, v - 0.01f, v + 0.01f, false, false},
        {u - 0.01f, u + 0.01f, v - 1.0f, v - 0.01f, false, false},
        {u + 0.01f, u + 1.0f, v - 0.01f, v + 0.01f, true, true},
    };
    for (const SCase& c : aCases)
    {
        CAssets::SMask sMask = MakeMask(1, c.m_bExclusive);
        sMask.m_fMinU = c.m_fMinU;
        sMask.m_fMaxU = c.m_fMaxU;
        sMask.m_fMinV = c.m_fMinV;
        sMask.m_fMaxV = c.m_fMaxV;
        EXPECT_EQ(pTrunk->PassesMask(rPoint.m_vPosition, rPoint.m_mOrientation, sMask), c.m_bPasses)
            << c.m_fMinU << " " << c.m_fMinV;
    }

    // An image mask: a plain threshold at one half without fuzziness; no image samples 0.
    struct SImageCase
    {
        float m_fValue;
        bool m_bImage;
        bool m_bExclusive;
        bool m_bPasses;
    };
    for (const SImageCase& c : {SImageCase{0.75f, true, false, true}, SImageCase{0.25f, true, false, false},
                                SImageCase{0.25f, true, true, true}, SImageCase{0.0f, false, false, false},
                                SImageCase{0.0f, false, true, true}})
    {
        std::vector<float> vImage(4 * 2, c.m_fValue);
        CAssets::SMask sMask = MakeMask(2, c.m_bExclusive);
        if (c.m_bImage)
        {
            sMask.m_pfImage = vImage.data();
            sMask.m_nImageWidth = 4;
            sMask.m_nImageHeight = 2;
        }
        EXPECT_EQ(pTrunk->PassesMask(rPoint.m_vPosition, rPoint.m_mOrientation, sMask), c.m_bPasses)
            << c.m_fValue << " " << c.m_bImage;
    }

    // Unknown types reject when inclusive and accept when exclusive.
    EXPECT_FALSE(pTrunk->PassesMask(rPoint.m_vPosition, rPoint.m_mOrientation, MakeMask(3, false)));
    EXPECT_TRUE(pTrunk->PassesMask(rPoint.m_vPosition, rPoint.m_mOrientation, MakeMask(3, true)));
}

// The raw texture-coordinate and image tests answer for the surface alone; the full test inverts them
// for an exclusive mask. Candidates along the spine each read their own place on the surface, and a
// candidate that looks past the surface (frame turned away from it) fails both raw tests.
TEST(BranchMasks, RawSurfaceTestsAndTheirExclusiveInversion)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 4u);
    // The lower half of the V range of the probed places passes.
    std::vector<EyeVec2> vUvs;
    for (size_t i = 1; i + 1 < vSpine.size(); ++i)
    {
        EyeVec2 vUv;
        ASSERT_TRUE(SurfaceUvUnder(*pTrunk, vSpine[i].m_vPosition, vSpine[i].m_mOrientation, vUv)) << i;
        vUvs.push_back(vUv);
    }
    float fLow = vUvs.front().y, fHigh = vUvs.front().y;
    for (const EyeVec2& v : vUvs)
    {
        fLow = std::min(fLow, v.y);
        fHigh = std::max(fHigh, v.y);
    }
    ASSERT_GT(fHigh - fLow, 0.01f);
    const float fMid = (fLow + fHigh) * 0.5f;
    for (bool bExclusive : {false, true})
    {
        CAssets::SMask sRange = MakeMask(1, bExclusive);
        sRange.m_fMinU = -1000.0f;
        sRange.m_fMaxU = 1000.0f;
        sRange.m_fMinV = -1000.0f;
        sRange.m_fMaxV = fMid;
        for (size_t i = 1; i + 1 < vSpine.size(); ++i)
        {
            SCOPED_TRACE(::testing::Message() << "point " << i << " exclusive " << bExclusive);
            const bool bLow = vUvs[i - 1].y <= fMid;
            const SSpinePoint& rPoint = vSpine[i];
            EXPECT_EQ(pTrunk->PassesMaskUvRange(rPoint.m_vPosition, rPoint.m_mOrientation, sRange), bLow);
            EXPECT_EQ(pTrunk->PassesMask(rPoint.m_vPosition, rPoint.m_mOrientation, sRange),
                      bLow != bExclusive);
        }
    }
    // A candidate far beside the branch whose frame's second axis faces away from it casts its probe
    // away from the surface: both surface tests fail.
    const SSpinePoint& rMiddle = vSpine[vSpine.size() / 2];
    const EyeVec3 X = rMiddle.m_mOrientation.GetRow(0);
    EyeMatrix3 mAway = rMiddle.m_mOrientation;
    mAway.SetRow(1, X * -1.0f);
    const EyeVec3 vOutside = rMiddle.m_vPosition + X * 1000.0f;
    std::vector<float> vImage(4, 1.0f);
    CAssets::SMask sImage = MakeMask(2, false);
    sImage.m_pfImage = vImage.data();
    sImage.m_nImageWidth = 2;
    sImage.m_nImageHeight = 2;
    EXPECT_TRUE(pTrunk->PassesMaskTexture(rMiddle.m_vPosition, rMiddle.m_mOrientation, sImage));
    EXPECT_FALSE(pTrunk->PassesMaskTexture(vOutside, mAway, sImage));
    EXPECT_FALSE(pTrunk->PassesMaskUvRange(vOutside, mAway, MakeMask(1, false)));
    sImage.m_bExclusive = true;
    EXPECT_TRUE(pTrunk->PassesMask(vOutside, mAway, sImage));
}

TEST(BranchMasks, AnEmptyNodeFailsRelativeTerrainAndProbesCleanly)
{
    CBranchNode cNode;
    cNode.BuildPropertyRecords();
    ASSERT_FALSE(cNode.GetBoundingBox().IsValid());
    const EyeMatrix3 F = FrameWithThirdAxis(EyeVec3(0, 0, 1));
    CAssets::SMask sMask = MakeMask(0, false);
    sMask.m_fFuzziness = 0.5f;
    EXPECT_FALSE(cNode.PassesMask(EyeVec3(1, 2, 3), F, sMask));
    sMask.m_bExclusive = true;
    EXPECT_TRUE(cNode.PassesMask(EyeVec3(1, 2, 3), F, sMask));
    // No skin: the probe misses, so texture-coordinate masks fail (and pass when exclusive).
    EXPECT_FALSE(cNode.PassesMask(EyeVec3(1, 2, 3), F, MakeMask(1, false)));
    EXPECT_TRUE(cNode.PassesMask(EyeVec3(1, 2, 3), F, MakeMask(1, true)));
}
} // namespace
} // namespace BranchTest
