// The branch's answers to the small queries of the rest of the system, on a computed trunk with limbs.

#include "tests/generators/branch/BranchTestSupport.h"

#include <numbers>

using namespace BranchTest;

namespace
{
TEST(BranchQueries, SpineAnswersOfATrunkAndItsLimbs)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.3f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 3u);

    // Extents and area of the truncated cones.
    EXPECT_NEAR(pTrunk->GetSpineSpan(), vSpine.back().m_fDistance - vSpine.front().m_fDistance, 1e-5f);
    EXPECT_NEAR(pTrunk->GetEndPathValue(), pTrunk->GetSpineSpan(), 1e-6f);
    float fArea = 0.0f;
    for (size_t i = 1; i < vSpine.size(); ++i)
        fArea += std::numbers::pi_v<float> * (vSpine[i - 1].m_fRadius + vSpine[i].m_fRadius) *
                 (vSpine[i].m_fDistance - vSpine[i - 1].m_fDistance);
    EXPECT_NEAR(pTrunk->GetSurfaceArea(), fArea, fArea * 1e-5f);
    EXPECT_GT(fArea, 0.0f);

    // Radius along the spine: 0.85 of the spine's, between samples too; nothing past the end.
    float fSecond = -7.0f;
    const SSpinePoint& A = vSpine[1];
    const SSpinePoint& B = vSpine[2];
    const float x = (A.m_fPercent + B.m_fPercent) * 0.5f;
    EXPECT_NEAR(pTrunk->GetRadiusAt(x, 0, fSecond), (A.m_fRadius + B.m_fRadius) * 0.5f * 0.85f, 1e-4f);
    EXPECT_NEAR(fSecond, (A.m_fUnscaledRadius + B.m_fUnscaledRadius) * 0.5f * 0.85f, 1e-4f);
    fSecond = -7.0f;
    EXPECT_EQ(pTrunk->GetRadiusAt(1.5f, 0, fSecond), 0.0f);
    EXPECT_EQ(fSecond, -7.0f);

    // Nearest point and fraction along the spine.
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        EXPECT_EQ(pTrunk->FindSpineIndexNear(vSpine[i].m_vPosition), static_cast<int32_t>(i));
        EXPECT_NEAR(pTrunk->DistanceToSpine(vSpine[i].m_vPosition), vSpine[i].m_fPercent, 1e-4f);
    }
    const EyeVec3 vMiddle = (A.m_vPosition + B.m_vPosition) * 0.5f + A.m_mOrientation.GetRow(0) * 0.01f;
    EXPECT_NEAR(pTrunk->DistanceToSpine(vMiddle), x, 1e-3f);

    EyeVec3 vStart, vDirection;
    pTrunk->GetStartAndDirection(vStart, vDirection);
    EXPECT_EQ(vStart, pTrunk->m_vecStart);
    EXPECT_EQ(vDirection, vSpine[1].m_mOrientation.GetRow(2));
    EXPECT_EQ(pTrunk->GetEndFrame(), vSpine.front().m_mOrientation);

    // Force alignment axes: swapped on a branch parent.
    EyeVec3 vFirst, vSecondAxis;
    int32_t nMode = 0;
    pTrunk->GetAlignmentAxes(vFirst, vSecondAxis, nMode);
    EXPECT_EQ(vFirst, EyeVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(nMode, 2);
    ASSERT_FALSE(SBranchModel::Nodes(pLimbs).empty());
    SBranchModel::Nodes(pLimbs).front()->GetAlignmentAxes(vFirst, vSecondAxis, nMode);
    EXPECT_EQ(vFirst, EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(vSecondAxis, EyeVec3(0.0f, 0.0f, 1.0f));

    // A hidden skin offers no radius.
    SBranchModel::SetCurve(tree.pTrunks, "Skin:Visibility", 0.0f);
    ASSERT_TRUE(tree.Compute());
    pTrunk = tree.Trunk();
    pTrunk->m_fParentRadius2 = 3.0f;
    EXPECT_EQ(pTrunk->GetRadiusAt(0.5f, 0, fSecond), 0.0f);
    EXPECT_EQ(pTrunk->m_fParentRadius2, 0.0f);
}
} // namespace
