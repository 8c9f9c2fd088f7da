// Where children sit on a branch: the LOD 0 spine interpolated at the child's length fraction, the
// frame turned about its third axis, the cumulative length and 0.85 of the radius.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

namespace BranchTest
{
namespace
{
TEST(BranchAttachment, PositionsFramesLengthsAndRadiiAlongTheSpine)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.3f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 4u);

    struct SCase
    {
        size_t m_nBefore; // the child sits between point m_nBefore and the next one
        float m_fFraction;
        float m_fTurn;
    };
    const size_t nLast = vSpine.size() - 1;
    const SCase aCases[] = {
        {0, 0.0f, 0.0f},         // the base
        {1, 0.0f, 0.0f},         // exactly on a spine point
        {1, 0.5f, 0.0f},         // half way between two points
        {2, 0.25f, 0.25f},       // a quarter turn
        {nLast - 1, 1.0f, 0.5f}, // the tip, half a turn
    };
    for (const SCase& c : aCases)
    {
        const SSpinePoint& B = vSpine[c.m_nBefore];
        const SSpinePoint& A = vSpine[std::min(c.m_nBefore + 1, nLast)];
        const float p = B.m_fPercent + (A.m_fPercent - B.m_fPercent) * c.m_fFraction;
        EyeVec3 vPosition;
        EyeMatrix3 matStart, matAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(pTrunk->AttachChild(p, c.m_fTurn, -1, vPosition, matStart, matAttach, fPath, fRadius,
                                        nullptr, 0, nullptr, true))
            << p;
        // Positions, lengths and radii interpolate; the fraction lands on the same point.
        const EyeVec3 vExpected = B.m_vPosition + (A.m_vPosition - B.m_vPosition) * c.m_fFraction;
        EXPECT_LT((vPosition - vExpected).Length(), 1e-3f) << p;
        EXPECT_NEAR(fPath,
                    B.m_fDistance + (A.m_fDistance - B.m_fDistance) * c.m_fFraction + pTrunk->m_fPathValue,
                    1e-3f)
            << p;
        EXPECT_NEAR(fRadius, (B.m_fRadius + (A.m_fRadius - B.m_fRadius) * c.m_fFraction) * 0.85f, 1e-4f) << p;
        // The third axis follows the spine; the first axis is turned by the turn about it.
        const SSpinePoint& rNear = c.m_fFraction < 0.5f ? B : A;
        if (c.m_fFraction == 0.0f || c.m_fFraction == 1.0f)
        {
            EXPECT_GT(matStart.GetRow(2).Dot(rNear.m_mOrientation.GetRow(2)), 0.9999f) << p;
            const float fAngle = c.m_fTurn * 2.0f * 3.14159265f;
            const EyeVec3 vTurned = rNear.m_mOrientation.GetRow(0) * std::cos(fAngle) +
                                    rNear.m_mOrientation.GetRow(1) * std::sin(fAngle);
            EXPECT_GT(std::fabs(matStart.GetRow(0).Dot(vTurned)), 0.999f) << p << " turn " << c.m_fTurn;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(matStart.GetRow(i).Length(), 1.0f, 1e-4f);
        for (int e = 0; e < 9; ++e)
            EXPECT_EQ(matStart[e], matAttach[e]);
    }

    // Past the tip, or on a branch without valid position, nothing attaches.
    EyeVec3 vPosition;
    EyeMatrix3 matStart, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    EXPECT_FALSE(pTrunk->AttachChild(1.5f, 0.0f, -1, vPosition, matStart, matAttach, fPath, fRadius, nullptr,
                                     0, nullptr, true));
    pTrunk->m_bValidPosition = false;
    EXPECT_FALSE(pTrunk->AttachChild(0.5f, 0.0f, -1, vPosition, matStart, matAttach, fPath, fRadius, nullptr,
                                     0, nullptr, true));
}

TEST(BranchAttachment, ChildrenSitOnTheirParentsSpine)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 6, "Limbs");
    SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", false);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_EQ(vLimbs.size(), 6u);
    size_t nPlaced = 0;
    for (CBranchNode* pLimb : vLimbs)
    {
        if (!pLimb->m_bValidPosition)
            continue;
        ++nPlaced;
        // The limb starts on the trunk's spine polyline where its fraction says.
        EyeVec3 vPosition;
        EyeMatrix3 matStart, matAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(pTrunk->AttachChild(pLimb->m_fStartPercent, 0.0f, -1, vPosition, matStart, matAttach,
                                        fPath, fRadius, nullptr, 0, nullptr, false));
        EXPECT_LT((pLimb->m_vecStart - vPosition).Length(), 1e-3f + pLimb->GetEffectiveSink())
            << pLimb->m_fStartPercent;
    }
    EXPECT_GT(nPlaced, 0u);
}
} // namespace
} // namespace BranchTest
