// Mask tests of children on a branch: terrain windows and slopes, texture-coordinate ranges and images
// probed on the branch surface, exclusive masks inverted, and an empty box that fails cleanly.

#include "tests/generators/branch/BranchTestSupport.h"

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
    ASSERT_TRUE(pTrunk->ProbeMaskSurface(rPoint.m_vPosition, rPoint.m_mOrientation, vUv));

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
