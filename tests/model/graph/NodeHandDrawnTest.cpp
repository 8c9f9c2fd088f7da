/*
 * Exercises a node's hand-drawn record through its whole life: turning it on and off, moving its
 * start, fitting a stroke to control points, editing those points and asking for a refit. The
 * tests call the node's methods and then read the record through m_pHandDrawn, so SetHandDrawn has
 * to run before the record is touched. Nodes come from a trunk graph or are built on its kind
 * configuration; a small subclass overrides the control-point spacing so that fitting can be
 * checked against a known divisor.
 */
#include "support/NodeTestKinds.h"

#include "model/graph/NodeHandData.h"

#include <gtest/gtest.h>

namespace
{
// A kind with a control-point spacing of its own.
class CSpacedNode : public CTestNode
{
  public:
    CSpacedNode(std::shared_ptr<STestKindConfig> pConfig, float fSpacing)
        : CTestNode(std::move(pConfig)), m_fSpacing(fSpacing)
    {
    }
    float GetControlPointSpacing() override { return m_fSpacing; }
    float m_fSpacing;
};
} // namespace

TEST(NodeHandDrawnTest, TurningHandDrawingOnKeepsAnExistingRecordAndOffClearsIt)
{
    STrunkGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    EyeMatrix3 matFrame;
    matFrame.RotateZ(90.0f);
    pNode->SetHandDrawn(true, EyeVec3(1.0f, 2.0f, 3.0f), matFrame, 0.5f);
    ASSERT_TRUE(pNode->IsHandDrawn());
    SHandDrawnData* pRecord = pNode->m_pHandDrawn;
    EXPECT_EQ(pRecord->m_vecStartPos, EyeVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pRecord->m_matStart, matFrame);
    EXPECT_EQ(pRecord->m_matStart.Multiply(pRecord->m_matStartInverse).GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(pRecord->m_fControlPointScalar, 0.5f);
    EXPECT_FLOAT_EQ(pRecord->m_fStartSizeScalar, 1.0f);

    // These arguments differ from the first call on purpose: the same pointer and a scalar still
    // at 0.5 show that a second "on" neither replaces nor overwrites the record.
    pNode->SetHandDrawn(true, EyeVec3(), EyeMatrix3(), 2.0f);
    EXPECT_EQ(pNode->m_pHandDrawn, pRecord);
    EXPECT_FLOAT_EQ(pRecord->m_fControlPointScalar, 0.5f);

    // Switched off beforehand so that the final check proves clearing the record turns forces back
    // on.
    pNode->m_bAllowForces = false;
    EXPECT_FALSE(pNode->ClearHandDrawn());
    EXPECT_FALSE(pNode->IsHandDrawn());
    EXPECT_TRUE(pNode->m_bAllowForces);
}

TEST(NodeHandDrawnTest, UpdatingTheStartBringsTheAngleIntoOneTurnAndEmptiesTheStroke)
{
    // Pairs of input angle and expected result. Both ends of the range 0 to 1 are kept: 2.0 comes
    // down to 1.0 rather than 0.0, -1.0 comes up to 0.0, and -0.25 becomes 0.75.
    const float aafCases[][2] = {{1.0f, 1.0f}, {2.0f, 1.0f},    {-1.0f, 0.0f},
                                 {1.5f, 0.5f}, {-0.25f, 0.75f}, {0.3f, 0.3f}};
    for (const auto& c : aafCases)
    {
        STrunkGraph g;
        CTestNode* pNode = g.m_pTrunkNode;
        pNode->SetHandDrawn(true, EyeVec3(), EyeMatrix3(), 1.0f);
        pNode->m_pHandDrawn->m_vHandDrawnPoints = {EyeVec3(), EyeVec3(0.0f, 0.0f, 1.0f)};
        pNode->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3()};
        pNode->m_fAngleStartPercent = c[0];
        // Beyond the end of the parent, so it is clamped to 1.0 rather than wrapped as the angle
        // is.
        pNode->m_fAbsoluteStartPercent = 1.4f;
        pNode->UpdateHandDrawnStart();
        EXPECT_FLOAT_EQ(pNode->m_fAngleStartPercent, c[1]) << c[0];
        EXPECT_FLOAT_EQ(pNode->m_fAbsoluteStartPercent, 1.0f);
        EXPECT_FLOAT_EQ(pNode->m_fRelativeStartPercentForParentCurve, 1.0f);
        EXPECT_TRUE(pNode->m_pHandDrawn->m_vHandDrawnPoints.empty());
        EXPECT_TRUE(pNode->m_pHandDrawn->m_vTransformedControlPoints.empty());
        // The new start is where the parent attaches the node.
        EXPECT_NEAR(pNode->m_pHandDrawn->m_vecStartPos.z, 10.0f, 1e-5f);
    }
}

TEST(NodeHandDrawnTest, FittingDividesTheScaleByTheKindsSpacing)
{
    STrunkGraph g;
    // Spacing 2 turns the scale 1.0 into 0.5; spacing 0 skips the division and leaves 1.0.
    for (float fSpacing : {2.0f, 0.0f})
    {
        CSpacedNode cNode(g.m_pTrunkConfig, fSpacing);
        cNode.SetHandDrawn(true, EyeVec3(), EyeMatrix3(), 1.0f);
        std::vector<EyeVec3> vStroke;
        for (int i = 0; i < 20; ++i)
            vStroke.push_back(EyeVec3(0.1f * static_cast<float>(i * i), 0.0f, static_cast<float>(i)));
        cNode.m_bNeedsCompute = false;
        cNode.FitHandDrawnStroke(vStroke, 1.0f, 2);
        EXPECT_FLOAT_EQ(cNode.m_pHandDrawn->m_fControlPointScalar, fSpacing == 0.0f ? 1.0f : 0.5f);
        EXPECT_EQ(cNode.m_pHandDrawn->m_vHandDrawnPoints.size(), 20u);
        const size_t nPoints = cNode.m_pHandDrawn->m_vTransformedControlPoints.size();
        EXPECT_GE(nPoints, 4u);
        // One cubic segment takes 4 points and each further one adds 3, giving 4, 7, 10 and so on.
        EXPECT_EQ(nPoints % 3, 1u); // knots with their two handles
        EXPECT_EQ(cNode.m_pHandDrawn->m_vControlPointStyles, std::vector<int32_t>(nPoints, 2));
        EXPECT_TRUE(cNode.m_bNeedsCompute);
        EXPECT_EQ(cNode.GetLastControlPointIndex(), static_cast<int32_t>(nPoints) - 1);
    }
    // Without a hand-drawn record there is no last point, hence -1.
    CTestNode cPlain(g.m_pTrunkConfig);
    EXPECT_EQ(cPlain.GetLastControlPointIndex(), -1);
}

TEST(NodeHandDrawnTest, ControlPointOffsetsAreStoredInTheStrokesOwnScale)
{
    STrunkGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    pNode->SetHandDrawn(true, EyeVec3(), EyeMatrix3(), 1.0f);
    pNode->m_pHandDrawn->m_fStartSizeScalar = 0.5f;
    pNode->m_fLocalSizeScalar = 2.0f; // ratio 2 / 0.5 = 4
    // Dividing by the ratio 4 stores (1, 2, 0). Writing index 2 into an empty list grows it to 3
    // entries.
    pNode->SetControlPointOffset(2, EyeVec3(4.0f, 8.0f, 0.0f));
    ASSERT_EQ(pNode->m_pHandDrawn->m_vControlPointOffsets.size(), 3u);
    EXPECT_EQ(pNode->m_pHandDrawn->m_vControlPointOffsets[2], EyeVec3(1.0f, 2.0f, 0.0f));
    pNode->SetControlPointStyle(1, 0);
    EXPECT_EQ(pNode->m_pHandDrawn->m_vControlPointStyles.at(1), 0);

    pNode->MarkHandDrawnForRefit();
    EXPECT_TRUE(pNode->m_pHandDrawn->m_bReanchorPending);
    pNode->AnnounceNewStart(EyeVec3(1.0f, 0.0f, 0.0f), 3.0f, EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(pNode->m_pHandDrawn->m_bCorrectStartAngle);
    EXPECT_EQ(pNode->m_pHandDrawn->m_vReferenceDirection, EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(pNode->m_pHandDrawn->m_fPendingScale, 3.0f);

    // Re-fitting with the re-anchor flag but a single control point changes nothing.
    pNode->m_pHandDrawn->m_bRefitEnabled = true;
    pNode->m_pHandDrawn->m_vHandDrawnPoints = {EyeVec3(), EyeVec3(0.0f, 0.0f, 1.0f)};
    pNode->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(5.0f, 5.0f, 5.0f)};
    pNode->RefitHandDrawn();
    EXPECT_EQ(pNode->m_pHandDrawn->m_vTransformedControlPoints,
              std::vector<EyeVec3>{EyeVec3(5.0f, 5.0f, 5.0f)});
    // The request survives the refit that did nothing, so it is still pending afterwards.
    EXPECT_TRUE(pNode->m_pHandDrawn->m_bReanchorPending);
}
