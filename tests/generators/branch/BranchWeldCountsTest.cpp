// Weld ring counts that follow the split choice of the same compute, weld records emptied on early
// exits, the fit index of an unwelded hand-drawn branch, and two small answers of a branch: the second
// sample's frame and the around angle of a placement click measured from the child frame.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/graph/NodeHandData.h"

#include <cmath>

using namespace BranchTest;

// Split skins need ring counts that the U tiles divide; the weld's rings match the skin's from the
// first compute on, so the limbs blend into the trunk at once.
TEST(BranchWeldCounts, SplitLimbsWeldWithTheSplitRingCountOnTheFirstCompute)
{
    const struct
    {
        float m_fChance;
        int32_t m_nUTiles;
    } aCases[] = {{1.0f, 4}, {1.0f, 3}, {0.0f, 4}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_fChance);
        SCOPED_TRACE(c.m_nUTiles);
        SWeldedLimbsTree t(0.5f);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Splits:Chance", c.m_fChance);
        SBranchModel::SetCurve(t.pLimbs, "UV Mapping:U:Absolute", static_cast<float>(c.m_nUTiles));
        SBranchModel::SetCurve(t.pLimbs, "UV Mapping:U:+ Relative", 0.0f);
        ASSERT_TRUE(t.tree.Compute());
        const std::vector<CBranchNode*> vLimbs = t.WeldedLimbs();
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            ASSERT_NE(pLimb->m_pWeld, nullptr);
            const int32_t n = static_cast<int32_t>(pLimb->m_pWeld->m_vOuter.size());
            EXPECT_EQ(pLimb->m_nSplitMode, c.m_fChance > 0.0f ? 2 : 1);
            if (pLimb->m_nSplitMode == 2)
            {
                EXPECT_GE(n, 3 * c.m_nUTiles);
                EXPECT_EQ((n - 1) % c.m_nUTiles, 0) << n;
            }
            EXPECT_EQ(pLimb->m_pWeld->m_vInner.size(), static_cast<size_t>(n));
            EXPECT_TRUE(pLimb->HasWeldRingsInSkin(pLimb->m_sLod0));
        }
    }
}

// The split count rule itself: 4 U tiles turn 9 ring vertices into 13.
TEST(BranchWeldCounts, SplitCountRule)
{
    const struct
    {
        int32_t m_nCount;
        float m_fUTiles;
        int16_t m_nMode;
        int32_t m_nExpected;
    } aCases[] = {{9, 4.0f, 2, 13}, {13, 4.0f, 2, 13}, {5, 2.0f, 2, 7}, {9, 3.0f, 2, 10}, {9, 4.0f, 1, 9}};
    for (const auto& c : aCases)
    {
        CBranchNode node;
        node.m_nSplitMode = c.m_nMode;
        SBranchUvSettings sSettings;
        sSettings.m_fUTileCount = c.m_fUTiles;
        EXPECT_EQ(node.ApplySplitCount(c.m_nCount, sSettings), c.m_nExpected)
            << c.m_nCount << " " << c.m_fUTiles;
    }
}

// A weld that stops early (no parent radius at the place) leaves no rings of an earlier compute that
// could be read as present.
TEST(BranchWeldCounts, EarlyExitsEmptyTheWeldRecord)
{
    SWeldedLimbsTree t(0.5f);
    ASSERT_TRUE(t.tree.Compute());
    const std::vector<CBranchNode*> vLimbs = t.WeldedLimbs();
    ASSERT_FALSE(vLimbs.empty());
    CBranchNode* pLimb = vLimbs.front();
    ASSERT_NE(pLimb->m_pWeld, nullptr);
    ASSERT_TRUE(pLimb->m_pWeld->m_bValid);
    ASSERT_FALSE(pLimb->m_pWeld->m_vOuter.empty());
    pLimb->m_fParentRadius = 0.0f;
    pLimb->ComputeWeld(false);
    EXPECT_EQ(pLimb->m_uFlagsA & 1u, 0u);
    EXPECT_FALSE(pLimb->m_pWeld->m_bValid);
    EXPECT_TRUE(pLimb->m_pWeld->m_vOuter.empty());
    EXPECT_TRUE(pLimb->m_pWeld->m_vOuterExtras.empty());
    EXPECT_TRUE(pLimb->m_pWeld->m_vMiddle.empty());
    EXPECT_TRUE(pLimb->m_pWeld->m_vInner.empty());
}

// The second LOD 0 sample's frame and position, the first when it is the only one, nothing without
// samples.
TEST(BranchWeldCounts, SecondSampleFrame)
{
    CBranchNode node;
    EyeMatrix3 mFrame;
    mFrame.RotateZ(33.0f);
    EyeVec3 vPosition(7.0f, 8.0f, 9.0f);
    const EyeMatrix3 mUntouched = mFrame;
    node.GetSpineEndpoints(mFrame, vPosition);
    EXPECT_EQ(vPosition, EyeVec3(7.0f, 8.0f, 9.0f));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(mFrame[i], mUntouched[i]);

    for (size_t nCount : {size_t(1), size_t(3)})
    {
        node.m_sLod0.m_vSpine.assign(nCount, SSpinePoint());
        for (size_t i = 0; i < nCount; ++i)
        {
            node.m_sLod0.m_vSpine[i].m_vPosition = EyeVec3(0.0f, 0.0f, static_cast<float>(i) + 1.0f);
            node.m_sLod0.m_vSpine[i].m_mOrientation.RotateX(10.0f * static_cast<float>(i + 1));
        }
        const SSpinePoint& rExpected = node.m_sLod0.m_vSpine[nCount > 1 ? 1 : 0];
        node.GetSpineEndpoints(mFrame, vPosition);
        EXPECT_EQ(vPosition, rExpected.m_vPosition) << nCount;
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(mFrame[i], rExpected.m_mOrientation[i]) << nCount;
    }
}

// A click's around angle is measured from the second axis of the frame a child would get: the
// branch's frame at the place with the node's own start frame relative to its attachment applied.
TEST(BranchWeldCounts, PlacementClickMeasuresFromTheChildFrame)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // The start frame turned a quarter turn about the attachment frame's third axis.
    EyeMatrix3 mTurn;
    mTurn.RotateZ(90.0f);
    pTrunk->m_matStartFrame = pTrunk->m_matAttachFrame.Multiply(mTurn);
    const float fAlong = 0.5f;
    EyeVec3 Q;
    EyeMatrix3 F, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    ASSERT_TRUE(
        pTrunk->AttachChild(fAlong, 0.0f, -1, Q, F, matAttach, fPath, fRadius, nullptr, 0, nullptr, false));
    EyeMatrix3 matAttachT = pTrunk->m_matAttachFrame;
    matAttachT.Transpose();
    const EyeMatrix3 G = F.Multiply(matAttachT.Multiply(pTrunk->m_matStartFrame));
    // A view from the click's side.
    const EyeVec3 vClick = Q + G.GetRow(1) * 0.2f;
    const EyeVec3 vW = (Q - vClick).Normalized();
    EyeVec3 vU = G.GetRow(2);
    EyeVec3 vV = vW.Cross(vU);
    if (vV.Cross(vU).Dot(vW) >= 0.0f)
        vV = vV * -1.0f;
    float fA = -1.0f, fR = -1.0f;
    int32_t nFlag = 3;
    ASSERT_TRUE(pTrunk->FindSpinePositionNear(vClick, fA, fR, nFlag, vU, vV, vW));
    EXPECT_NEAR(fA, fAlong, 2e-2f);
    // Along the child frame's second axis: no turn (the branch's own frame would answer a quarter).
    EXPECT_NEAR(fR, 0.0f, 2e-3f);
    const EyeVec3 vSide = Q + G.GetRow(0) * 0.2f;
    ASSERT_TRUE(pTrunk->FindSpinePositionNear(vSide, fA, fR, nFlag, vU, vV, vW));
    EXPECT_NEAR(std::fabs(fR), 0.25f, 2e-3f);
}

// An unwelded hand-drawn branch uses its drawn spine from the start.
TEST(BranchWeldCounts, UnweldedHandDrawnFitIndexIsZero)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    pTrunk->m_pControlPoints = std::make_unique<SBranchControlPoints>();
    pTrunk->m_pControlPoints->m_nFitIndex = 5;
    pTrunk->m_uFlagsA &= static_cast<uint8_t>(~1u);
    pTrunk->ComputeHandDrawnNode();
    ASSERT_TRUE(pTrunk->m_bValidPosition);
    ASSERT_FALSE(pTrunk->m_vSpine.empty());
    EXPECT_EQ(pTrunk->m_pControlPoints->m_nFitIndex, 0);
}
