// A hand-drawn stroke follows its node: the stroke's points at the node's current start, the re-fit
// that carries the stroke to a new start, default strokes, and strokes read back from a record.

#include "support/NodeTestKinds.h"
#include "support/VectorChecks.h"
#include "tests/model/graph/NodePersistenceTestSupport.h"

#include "model/graph/NodeHandData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PersistTest;

namespace
{
// Root, one trunk on it and one branch on the trunk, computed once.
struct SStrokeGraph : STestGraph
{
    SStrokeGraph()
    {
        m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
        m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 1; };
        m_pBranchConfig->m_fnChildCount = [](const CNode&) { return 0; };
        m_pRootNode->Invalidate();
        RunPass(1);
        m_pTrunkNode = ChildNodes(m_pRootNode).at(0);
        m_pBranchNode = ChildNodes(m_pTrunkNode).at(0);
    }

    // Where the parent attaches the node now.
    static void Attach(CNode* pNode, EyeVec3& rvStart, EyeMatrix3& rmatFrame)
    {
        EyeMatrix3 matAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        pNode->GetParentNode()->AttachChild(pNode->m_fAbsoluteStartPercent, pNode->m_fAngleStartPercent, -1,
                                            rvStart, rmatFrame, matAttach, fPath, fRadius, nullptr,
                                            pNode->m_uiSeedId, pNode->m_pGenerator, true);
    }

    // Turns the node hand drawn at its current start and fits the stroke.
    static void Draw(CNode* pNode, const std::vector<EyeVec3>& vStroke)
    {
        EyeVec3 vStart;
        EyeMatrix3 matFrame;
        Attach(pNode, vStart, matFrame);
        pNode->SetHandDrawn(true, vStart, matFrame, 1.0f);
        pNode->FitHandDrawnStroke(vStroke, 1.0f, 2);
    }

    CTestNode* m_pTrunkNode = nullptr;
    CTestNode* m_pBranchNode = nullptr;
};

// A bent stroke starting at the node's start.
std::vector<EyeVec3> BentStroke(const EyeVec3& vStart, int nPoints)
{
    std::vector<EyeVec3> vStroke;
    for (int i = 0; i < nPoints; ++i)
    {
        const float s = static_cast<float>(i) / static_cast<float>(nPoints - 1);
        vStroke.push_back(vStart + EyeVec3(2.0f * s * s, 0.5f * s, 4.0f * s));
    }
    return vStroke;
}

// p = s + l.x r0 + l.y r1 + l.z r2: a local point through a start and frame rows.
EyeVec3 Through(const EyeVec3& s, const EyeVec3& l, const EyeVec3& r0, const EyeVec3& r1, const EyeVec3& r2)
{
    return s + r0 * l.x + r1 * l.y + r2 * l.z;
}

} // namespace

TEST(HandDrawnTest, StrokePointsFollowTheParentToTheNodesCurrentStart)
{
    CScopedApp app;
    SStrokeGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    EyeVec3 S0;
    EyeMatrix3 F0;
    SStrokeGraph::Attach(pNode, S0, F0);
    const std::vector<EyeVec3> vStroke = BentStroke(S0, 15);
    SStrokeGraph::Draw(pNode, vStroke);

    std::vector<EyeVec3> vOut;
    pNode->GetHandDrawnPointsAtStart(vOut);
    ASSERT_EQ(vOut.size(), vStroke.size());
    for (size_t i = 0; i < vOut.size(); ++i)
        ExpectVecNear(vOut[i], vStroke[i], 1e-5f, "unmoved");

    // The parent moves: the stroke moves with it.
    const EyeVec3 vShift(3.0f, -2.0f, 1.0f);
    g.m_pRootNode->m_vecStart = vShift;
    pNode->GetHandDrawnPointsAtStart(vOut);
    for (size_t i = 0; i < vOut.size(); ++i)
        ExpectVecNear(vOut[i], vStroke[i] + vShift, 1e-5f, "moved");

    // The parent turns a quarter about z: the stroke turns with the start frame.
    const EyeVec3 r0(0.0f, 1.0f, 0.0f), r1(-1.0f, 0.0f, 0.0f), r2(0.0f, 0.0f, 1.0f);
    g.m_pRootNode->m_matStartFrame = EyeMatrix3(r0, r1, r2);
    EyeVec3 S1;
    EyeMatrix3 F1;
    SStrokeGraph::Attach(pNode, S1, F1);
    ExpectVecNear(S1, S0 + vShift, 1e-5f, "new start");
    pNode->GetHandDrawnPointsAtStart(vOut);
    for (size_t i = 0; i < vOut.size(); ++i)
        ExpectVecNear(vOut[i], Through(S1, vStroke[i] - S0, r0, r1, r2), 1e-5f, "turned");
    // The record itself is unchanged until a re-fit.
    EXPECT_EQ(pNode->m_pHandDrawn->m_vHandDrawnPoints, vStroke);
}

TEST(HandDrawnTest, RefitCarriesTheStrokeToTheNodesNewStart)
{
    CScopedApp app;
    struct SCase
    {
        const char* m_szName;
        bool m_bOffsets;
        bool m_bTurned;
    };
    for (const SCase& c :
         {SCase{"moved", false, false}, SCase{"with offsets", true, false}, SCase{"turned", false, true}})
    {
        SCOPED_TRACE(c.m_szName);
        // A branch: the curve fit turns the first handle of level-1 nodes upward, which would bend
        // the straight stroke below.
        SStrokeGraph g;
        CTestNode* pNode = g.m_pBranchNode;
        CTestNode* pParent = g.m_pTrunkNode;
        EyeVec3 S0;
        EyeMatrix3 F0;
        SStrokeGraph::Attach(pNode, S0, F0);
        // A straight stroke: its fitted control points and handles lie on it, so carrying and
        // resampling them gives the same line.
        const EyeVec3 vDirection = EyeVec3(1.0f, 0.0f, 2.0f).Normalized();
        std::vector<EyeVec3> vStroke;
        for (int i = 0; i < 12; ++i)
            vStroke.push_back(S0 + vDirection * (0.5f * static_cast<float>(i)));
        SStrokeGraph::Draw(pNode, vStroke);
        SHandDrawnData& rData = *pNode->m_pHandDrawn;
        ASSERT_GE(rData.m_vTransformedControlPoints.size(), 2u);
        rData.m_bRefitEnabled = true;

        // The parent moves (and turns about its own axis); the node's compute gave it the matching
        // start frame.
        ASSERT_EQ(pParent->m_matStartFrame, EyeMatrix3());
        const EyeVec3 vShift(-1.0f, 4.0f, 2.0f);
        pParent->m_vecStart = pParent->m_vecStart + vShift;
        EyeVec3 r0(1.0f, 0.0f, 0.0f), r1(0.0f, 1.0f, 0.0f), r2(0.0f, 0.0f, 1.0f);
        if (c.m_bTurned)
        {
            r0 = EyeVec3(0.0f, 1.0f, 0.0f);
            r1 = EyeVec3(-1.0f, 0.0f, 0.0f);
            pParent->m_matStartFrame = EyeMatrix3(r0, r1, r2);
        }
        pNode->m_matStartFrame = EyeMatrix3(r0, r1, r2);
        const EyeVec3 S1 = S0 + vShift;

        // Without the re-anchor flag the stroke stays where it was drawn.
        pNode->RefitHandDrawn();
        EXPECT_EQ(rData.m_vecStartPos, S0);
        EXPECT_EQ(rData.m_vHandDrawnPoints, vStroke);
        // The user's moves of the control points, one per control point, are carried along.
        const EyeVec3 vOffset(0.0f, 0.0f, 1.0f);
        if (c.m_bOffsets)
            rData.m_vControlPointOffsets.assign(rData.m_vTransformedControlPoints.size(), vOffset);

        pNode->MarkHandDrawnForRefit();
        pNode->RefitHandDrawn();
        EXPECT_FALSE(rData.m_bReanchorPending);
        ExpectVecNear(rData.m_vecStartPos, S1, 1e-5f, "start");
        EXPECT_EQ(rData.m_matStart, EyeMatrix3(r0, r1, r2));
        EXPECT_EQ(rData.m_matStart.Multiply(rData.m_matStartInverse), EyeMatrix3());
        EXPECT_TRUE(rData.m_vControlPointOffsets.empty());
        ASSERT_EQ(rData.m_vHandDrawnPoints.size(), vStroke.size());
        const EyeVec3 vLift = c.m_bOffsets ? r2 * vOffset.z : EyeVec3();
        ExpectVecNear(rData.m_vHandDrawnPoints.front(), S1 + vLift, 1e-4f, "first");
        ExpectVecNear(rData.m_vHandDrawnPoints.back(), Through(S1, vStroke.back() - S0, r0, r1, r2) + vLift,
                   1e-4f, "last");
        // Every point lies on the carried line, evenly spaced.
        const EyeVec3 vCarried = Through(EyeVec3(), vDirection, r0, r1, r2);
        for (size_t i = 0; i < vStroke.size(); ++i)
            ExpectVecNear(rData.m_vHandDrawnPoints[i], S1 + vLift + vCarried * (0.5f * static_cast<float>(i)),
                       1e-3f, "on the line");
        // The stroke is fitted again at the new start with the kind's re-fit style.
        EXPECT_GE(rData.m_vTransformedControlPoints.size(), 2u);
        EXPECT_EQ(rData.m_vControlPointStyles,
                  std::vector<int32_t>(rData.m_vTransformedControlPoints.size(), pNode->GetRefitStyle()));
        ExpectVecNear(S1 + rData.m_vTransformedControlPoints.front().x * r0 +
                       rData.m_vTransformedControlPoints.front().y * r1 +
                       rData.m_vTransformedControlPoints.front().z * r2,
                   rData.m_vHandDrawnPoints.front(), 1e-4f, "first control point");
    }
}

TEST(HandDrawnTest, DefaultStrokesRiseFromTheStartOrTowardTheTarget)
{
    CScopedApp app;
    SStrokeGraph g;

    // On a parent of graph level 0: straight up, three times the start size scalar.
    CTestNode* pTrunk = g.m_pTrunkNode;
    g.m_pRootNode->m_fLocalSizeScalar = 2.0f;
    EyeVec3 S;
    EyeMatrix3 F;
    SStrokeGraph::Attach(pTrunk, S, F);
    pTrunk->CreateHandDrawnFromPoints(EyeVec3(9.0f, 9.0f, 9.0f), 1.0f, EyeVec3(-9.0f, 0.0f, 0.0f));
    ASSERT_NE(pTrunk->m_pHandDrawn, nullptr);
    const std::vector<EyeVec3>& vUp = pTrunk->m_pHandDrawn->m_vHandDrawnPoints;
    ASSERT_EQ(vUp.size(), 20u);
    EXPECT_FLOAT_EQ(pTrunk->m_pHandDrawn->m_fStartSizeScalar, 2.0f);
    ExpectVecNear(vUp.front(), S, 1e-5f, "up start");
    ExpectVecNear(vUp.back(), S + EyeVec3(0.0f, 0.0f, 6.0f), 1e-5f, "up end");
    ExpectVecNear(vUp[10] - vUp[9], EyeVec3(0.0f, 0.0f, 6.0f / 19.0f), 1e-5f, "up spacing");
    EXPECT_FALSE(pTrunk->m_pHandDrawn->m_vTransformedControlPoints.empty());

    // On a parent past level 0: toward the target projected into the plane through the aim point
    // that holds the start and the up axis; as long as max(5 r, 0.05 x the parent's length + 2 r).
    CTestNode* pBranch = g.m_pBranchNode;
    SStrokeGraph::Attach(pBranch, S, F);
    const EyeVec3 vUpAxis = F.GetRow(2);
    const EyeVec3 vAim = S + F.GetRow(0);
    const EyeVec3 vTarget = S + F.GetRow(1) * 5.0f + vUpAxis * 3.0f + F.GetRow(0) * 4.0f;
    pBranch->CreateHandDrawnFromPoints(vAim, 1.0f, vTarget);
    ASSERT_NE(pBranch->m_pHandDrawn, nullptr);
    const std::vector<EyeVec3>& vToward = pBranch->m_pHandDrawn->m_vHandDrawnPoints;
    ASSERT_EQ(vToward.size(), 20u);
    const float r = 1.0f - 0.5f * pBranch->m_fAbsoluteStartPercent; // the trunk kind's radius
    const float fLength = std::max(5.0f * r, 0.05f * pBranch->GetParentNode()->GetLength() + 2.0f * r);
    const EyeVec3 vExpected = (F.GetRow(0) * 4.0f + vUpAxis * 3.0f).Normalized() * fLength;
    ExpectVecNear(vToward.front(), S, 1e-5f, "toward start");
    ExpectVecNear(vToward.back(), S + vExpected, 1e-4f, "toward end");
}

TEST(HandDrawnTest, StrokeReadFromARecordFollowsTheNewParent)
{
    CScopedApp app;
    SStrokeGraph a;
    EyeVec3 S0;
    EyeMatrix3 F0;
    SStrokeGraph::Attach(a.m_pTrunkNode, S0, F0);
    SStrokeGraph::Draw(a.m_pTrunkNode, BentStroke(S0, 9));
    a.m_pTrunkNode->SetControlPointStyle(0, 0);
    const std::string strRecord = SaveNodeRecord(*a.m_pTrunkNode);

    // The other graph's trunk sits elsewhere; loading gives it the stroke and its start as drawn.
    SStrokeGraph b;
    b.m_pRootNode->m_vecStart = EyeVec3(0.0f, 0.0f, -5.0f);
    b.m_pTrunkNode->m_fAbsoluteStartPercent = 0.1f;
    LoadNodeRecord(*b.m_pTrunkNode, strRecord);
    EXPECT_EQ(app.TakeOutput(), "");
    ASSERT_NE(b.m_pTrunkNode->m_pHandDrawn, nullptr);
    EXPECT_EQ(b.m_pTrunkNode->m_fAbsoluteStartPercent, a.m_pTrunkNode->m_fAbsoluteStartPercent);
    EXPECT_EQ(b.m_pTrunkNode->m_pHandDrawn->m_vControlPointStyles,
              a.m_pTrunkNode->m_pHandDrawn->m_vControlPointStyles);
    EXPECT_EQ(b.m_pTrunkNode->GetLastControlPointIndex(), a.m_pTrunkNode->GetLastControlPointIndex());

    std::vector<EyeVec3> vA, vB;
    a.m_pTrunkNode->GetHandDrawnPointsAtStart(vA);
    b.m_pTrunkNode->GetHandDrawnPointsAtStart(vB);
    ASSERT_EQ(vA.size(), vB.size());
    for (size_t i = 0; i < vA.size(); ++i)
        ExpectVecNear(vB[i], vA[i] + EyeVec3(0.0f, 0.0f, -5.0f), 1e-5f, "followed");

    // Drawn against a parent-generated start: updating the start takes the parent's own.
    b.m_pTrunkNode->m_bParentGeneration = true;
    b.m_pRootNode->m_matStartFrame = EyeMatrix3(EyeVec3(0, 0, 1), EyeVec3(0, 1, 0), EyeVec3(-1, 0, 0));
    b.m_pTrunkNode->UpdateHandDrawnStart();
    EXPECT_EQ(b.m_pTrunkNode->m_pHandDrawn->m_vecStartPos, EyeVec3(0.0f, 0.0f, -5.0f));
    EXPECT_EQ(b.m_pTrunkNode->m_pHandDrawn->m_matStart, b.m_pRootNode->m_matStartFrame);
    EXPECT_EQ(b.m_pTrunkNode->m_fAbsoluteStartPercent, 0.0f);
    EXPECT_TRUE(b.m_pTrunkNode->m_pHandDrawn->m_vHandDrawnPoints.empty());
}
