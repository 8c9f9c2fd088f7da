// Hand-drawn branches: the spine follows the drawn Bezier spans (offsets, size scalar), drawings that
// are not whole spans are trimmed and never read past their end, the shown control points are named,
// placed and linked along the chain, and a drawn limb welds where it leaves the trunk's surface.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/PolylineFit.h"
#include "model/graph/NodeHandData.h"

#include <cmath>
#include <numbers>

using namespace BranchTest;

namespace
{
// A straight-up trunk whose only node carries a drawing of the given control points.
struct SDrawnTrunk
{
    explicit SDrawnTrunk(const std::vector<EyeVec3>& vPoints, int32_t nAccuracy = 10)
    {
        SBranchModel::SetInt(tree.pTrunks, "Segments:Accuracy", nAccuracy);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        if (pTrunk == nullptr)
            return;
        pTrunk->m_pHandDrawn = new SHandDrawnData();
        pTrunk->m_pHandDrawn->m_fStartSizeScalar = 0.0f;
        pTrunk->m_pHandDrawn->m_vTransformedControlPoints = vPoints;
        pTrunk->Invalidate();
        EXPECT_TRUE(tree.model.ComputeModel());
    }
    // Control point c of the drawing in model space (no offsets).
    EyeVec3 ToModel(const EyeVec3& c) const
    {
        const EyeMatrix3 M = pTrunk->m_matStartFrame.Multiply(pTrunk->GetHandDrawnFrame());
        return pTrunk->m_vecStart +
               (M.GetRow(0) * c.x + M.GetRow(1) * c.y + M.GetRow(2) * c.z) * pTrunk->GetSizeScalar();
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};

// The distance from a point to a polyline.
float DistanceToPolyline(const EyeVec3& v, const std::vector<EyeVec3>& vLine)
{
    float fBest = 1e30f;
    for (size_t i = 0; i + 1 < vLine.size(); ++i)
    {
        const EyeVec3 d = vLine[i + 1] - vLine[i];
        const float fLength2 = d.Dot(d);
        const float t = fLength2 > 0.0f ? std::clamp((v - vLine[i]).Dot(d) / fLength2, 0.0f, 1.0f) : 0.0f;
        fBest = std::min(fBest, (vLine[i] + d * t - v).Length());
    }
    return fBest;
}

// The index of a control point's link j (previous, next, previous anchor, next anchor), -1 for none.
int32_t DrawnLinkIndex(const CControlPoint& rPoint, int j)
{
    const CControlPoint* apLinks[4] = {rPoint.m_pPrevPoint, rPoint.m_pNextPoint, rPoint.m_pPrevAnchor,
                                       rPoint.m_pNextAnchor};
    return apLinks[j] != nullptr ? apLinks[j]->m_nIndex : -1;
}

const std::vector<EyeVec3> c_vQuarterBend = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 4.0f),
                                             EyeVec3(0.0f, 4.0f, 8.0f), EyeVec3(0.0f, 8.0f, 8.0f)};

TEST(BranchHandDrawn, OneSpanGivesAnEvenPolylineAlongTheBezier)
{
    SDrawnTrunk s(c_vQuarterBend, 10);
    ASSERT_NE(s.pTrunk, nullptr);
    ASSERT_NE(s.pTrunk->m_pControlPoints, nullptr);
    const SBranchControlPoints& rRecord = *s.pTrunk->m_pControlPoints;
    ASSERT_EQ(rRecord.m_vControlPoints.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR((rRecord.m_vControlPoints[i] - s.ToModel(c_vQuarterBend[i])).Length(), 0.0f, 1e-4f) << i;

    // Ten points (accuracy 10, no stroke points), evenly spaced, from the first to the last anchor,
    // every one on the cubic through the four model-space control points.
    const std::vector<EyeVec3>& vPolyline = rRecord.m_vPolyline;
    ASSERT_EQ(vPolyline.size(), 10u);
    EXPECT_NEAR((vPolyline.front() - rRecord.m_vControlPoints[0]).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((vPolyline.back() - rRecord.m_vControlPoints[3]).Length(), 0.0f, 1e-3f);
    std::vector<EyeVec3> vCurve(400);
    const std::vector<EyeVec3>& A = rRecord.m_vControlPoints;
    for (size_t k = 0; k < vCurve.size(); ++k)
    {
        const float w = static_cast<float>(k) / static_cast<float>(vCurve.size() - 1);
        const float u = 1.0f - w;
        vCurve[k] =
            A[0] * (u * u * u) + A[1] * (3.0f * w * u * u) + A[2] * (3.0f * w * w * u) + A[3] * (w * w * w);
    }
    float fLength = 0.0f;
    for (size_t i = 0; i + 1 < vPolyline.size(); ++i)
        fLength += (vPolyline[i + 1] - vPolyline[i]).Length();
    const float fStep = (vPolyline[1] - vPolyline[0]).Length();
    for (size_t i = 0; i < vPolyline.size(); ++i)
    {
        EXPECT_LT(DistanceToPolyline(vPolyline[i], vCurve), 0.05f) << i;
        if (i + 1 < vPolyline.size())
        {
            EXPECT_NEAR((vPolyline[i + 1] - vPolyline[i]).Length(), fStep, 0.05f * fStep) << i;
        }
    }

    // The spine has a point per polyline point and follows it; its length is the dense polyline's.
    ASSERT_EQ(s.pTrunk->m_vSpine.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_LT(DistanceToPolyline(s.pTrunk->m_vSpine[i].m_vPosition, vPolyline), 0.05f) << i;
    EXPECT_GT(s.pTrunk->m_fSpineLength, fLength * 0.99f);
    EXPECT_TRUE(s.pTrunk->m_pHandDrawn->m_bComputed);
    EXPECT_TRUE(s.pTrunk->m_bValidPosition);
    EXPECT_GT(s.pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    // Spine frames run along the spine.
    for (size_t i = 1; i + 1 < 10; ++i)
    {
        EyeVec3 d = s.pTrunk->m_vSpine[i + 1].m_vPosition - s.pTrunk->m_vSpine[i].m_vPosition;
        d.Normalize();
        EXPECT_GT(s.pTrunk->m_vSpine[i].m_mOrientation.GetRow(2).Dot(d), 0.999f) << i;
    }
}

struct SOffsetCase
{
    const char* szName;
    size_t nOffsets;
    bool bShifted;
};

class BranchHandDrawnOffsets : public ::testing::TestWithParam<SOffsetCase>
{
};

// Offsets shift the control points only when there is exactly one per control point.
TEST_P(BranchHandDrawnOffsets, ShiftOnlyWithOneOffsetPerPoint)
{
    const SOffsetCase c = GetParam();
    SDrawnTrunk s(c_vQuarterBend);
    ASSERT_NE(s.pTrunk, nullptr);
    s.pTrunk->m_pHandDrawn->m_vControlPointOffsets.assign(c.nOffsets, EyeVec3(1.0f, 0.0f, 0.0f));
    s.pTrunk->Invalidate();
    ASSERT_TRUE(s.tree.model.ComputeModel());
    const SBranchControlPoints& rRecord = *s.pTrunk->m_pControlPoints;
    ASSERT_EQ(rRecord.m_vControlPoints.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const EyeVec3 vExpected =
            s.ToModel(c_vQuarterBend[i] + (c.bShifted ? EyeVec3(1.0f, 0.0f, 0.0f) : EyeVec3()));
        EXPECT_NEAR((rRecord.m_vControlPoints[i] - vExpected).Length(), 0.0f, 1e-4f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BranchHandDrawnOffsets,
                         ::testing::Values(SOffsetCase{"OnePerPoint", 4, true},
                                           SOffsetCase{"Fewer", 3, false}, SOffsetCase{"More", 5, false},
                                           SOffsetCase{"None", 0, false}),
                         [](const ::testing::TestParamInfo<SOffsetCase>& info)
                         { return std::string(info.param.szName); });

struct SValidationCase
{
    size_t nPoints;
    size_t nKept;
};

class BranchHandDrawnValidation : public ::testing::TestWithParam<SValidationCase>
{
};

// A drawing is trimmed to whole spans with its per-point lists; lists of another length stay.
TEST_P(BranchHandDrawnValidation, TrimsToWholeSpans)
{
    const SValidationCase c = GetParam();
    SHandDrawnData sData;
    for (size_t i = 0; i < c.nPoints; ++i)
        sData.m_vTransformedControlPoints.push_back(EyeVec3(0.0f, 0.0f, static_cast<float>(i)));
    sData.m_vControlPointOffsets.assign(c.nPoints, EyeVec3());
    sData.m_vControlPointStyles.assign(c.nPoints, 2);
    sData.m_vDeletionMarks.assign(c.nPoints + 1, false);
    EXPECT_EQ(CBranchNode::ValidateHandDrawnControlPoints(sData), c.nKept == c.nPoints);
    EXPECT_EQ(sData.m_vTransformedControlPoints.size(), c.nKept);
    EXPECT_EQ(sData.m_vControlPointOffsets.size(), c.nKept);
    EXPECT_EQ(sData.m_vControlPointStyles.size(), c.nKept);
    EXPECT_EQ(sData.m_vDeletionMarks.size(), c.nPoints + 1);
    for (size_t i = 0; i < c.nKept; ++i)
        EXPECT_EQ(sData.m_vTransformedControlPoints[i].z, static_cast<float>(i));
}

INSTANTIATE_TEST_SUITE_P(Counts, BranchHandDrawnValidation,
                         ::testing::Values(SValidationCase{0, 0}, SValidationCase{1, 0},
                                           SValidationCase{2, 0}, SValidationCase{3, 0},
                                           SValidationCase{4, 4}, SValidationCase{5, 4},
                                           SValidationCase{6, 4}, SValidationCase{7, 7},
                                           SValidationCase{9, 7}, SValidationCase{13, 13}),
                         [](const ::testing::TestParamInfo<SValidationCase>& info)
                         { return "Points" + std::to_string(info.param.nPoints); });

// A chain that is not whole spans (as a hand-edited file may hold) is read only up to its last whole
// span: two extra points change nothing; two or three points make no spine.
TEST(BranchHandDrawn, PartialSpansAreNeverRead)
{
    SDrawnTrunk sWhole(c_vQuarterBend);
    std::vector<EyeVec3> vLonger = c_vQuarterBend;
    vLonger.push_back(EyeVec3(100.0f, 100.0f, 100.0f));
    vLonger.push_back(EyeVec3(-100.0f, 100.0f, 100.0f));
    SDrawnTrunk sLonger(vLonger);
    ASSERT_NE(sWhole.pTrunk, nullptr);
    ASSERT_NE(sLonger.pTrunk, nullptr);
    ASSERT_EQ(sLonger.pTrunk->m_vSpine.size(), sWhole.pTrunk->m_vSpine.size());
    for (size_t i = 0; i < sWhole.pTrunk->m_vSpine.size(); ++i)
        EXPECT_NEAR(
            (sLonger.pTrunk->m_vSpine[i].m_vPosition - sWhole.pTrunk->m_vSpine[i].m_vPosition).Length(), 0.0f,
            1e-4f);

    SDrawnTrunk sThree({EyeVec3(), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 2.0f)});
    ASSERT_NE(sThree.pTrunk, nullptr);
    EXPECT_TRUE(sThree.pTrunk->m_vSpine.empty());
    EXPECT_EQ(sThree.pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
}

// Seven control points: anchors cp.0, cp.3, cp.6 and their handles, linked along the chain; a
// second refresh keeps the links and moves the points; a new count makes a new set.
TEST(BranchHandDrawn, ControlPointsAreNamedPlacedAndLinked)
{
    const std::vector<EyeVec3> vTwoSpans = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 2.0f),
                                            EyeVec3(0.0f, 1.0f, 4.0f), EyeVec3(0.0f, 2.0f, 6.0f),
                                            EyeVec3(0.0f, 3.0f, 8.0f), EyeVec3(0.0f, 3.0f, 10.0f),
                                            EyeVec3(0.0f, 3.0f, 12.0f)};
    SDrawnTrunk s(vTwoSpans);
    ASSERT_NE(s.pTrunk, nullptr);
    s.pTrunk->RefreshControlPoints();
    const std::vector<std::unique_ptr<CControlPoint>>& vObjects = s.pTrunk->m_pControlPoints->m_vObjects;
    ASSERT_EQ(vObjects.size(), 7u);
    // Links: previous, next, previous anchor, next anchor.
    struct SLinkRow
    {
        int32_t nKind;
        int32_t anLinks[4];
    };
    const SLinkRow aExpected[7] = {{1, {-1, 1, -1, 3}}, {2, {0, -1, -1, 3}}, {0, {-1, 3, 0, 6}},
                                   {1, {2, 4, 0, 6}},   {2, {3, -1, 0, 6}},  {0, {-1, 6, 3, -1}},
                                   {1, {5, -1, 3, -1}}};
    for (size_t i = 0; i < 7; ++i)
    {
        const CControlPoint& rPoint = *vObjects[i];
        EXPECT_EQ(rPoint.m_strName, "cp." + std::to_string(i));
        EXPECT_EQ(rPoint.m_nIndex, static_cast<int32_t>(i));
        EXPECT_EQ(rPoint.m_eKind, aExpected[i].nKind) << i;
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(DrawnLinkIndex(rPoint, j), aExpected[i].anLinks[j]) << i << " link " << j;
        // Shown at the drawing's place from the spine base.
        const EyeVec3 vExpected =
            s.pTrunk->m_vSpine.front().m_vPosition + (s.ToModel(vTwoSpans[i]) - s.pTrunk->m_vecStart);
        EXPECT_NEAR((rPoint.m_vReferencePosition - vExpected).Length(), 0.0f, 1e-4f) << i;
        EXPECT_NEAR((rPoint.m_vPosition - s.pTrunk->m_pControlPoints->m_vControlPoints[i]).Length(), 0.0f,
                    1e-5f);
    }
    EXPECT_EQ(s.pTrunk->m_pHandDrawn->m_vControlPointStyles.size(), 7u);
    EXPECT_EQ(s.pTrunk->m_pHandDrawn->m_vControlPointOffsets.size(), 7u);

    // A refresh with the same count reuses the objects: links stay, places follow the drawing.
    CControlPoint* pSeventh = vObjects[6].get();
    vObjects[3]->m_pPrevPoint = pSeventh;
    s.pTrunk->m_pHandDrawn->m_vTransformedControlPoints[6] = EyeVec3(0.0f, 5.0f, 12.0f);
    s.pTrunk->RefreshControlPoints();
    EXPECT_EQ(vObjects[3]->m_pPrevPoint, pSeventh);
    EXPECT_EQ(vObjects[6].get(), pSeventh);
    EXPECT_NEAR((vObjects[6]->m_vDrawnPoint - EyeVec3(0.0f, 5.0f, 12.0f)).Length(), 0.0f, 1e-6f);

    // Another count: a fresh set of four, linked anew.
    s.pTrunk->m_pHandDrawn->m_vTransformedControlPoints.resize(4);
    s.pTrunk->Invalidate();
    ASSERT_TRUE(s.tree.model.ComputeModel());
    s.pTrunk->RefreshControlPoints();
    ASSERT_EQ(s.pTrunk->m_pControlPoints->m_vObjects.size(), 4u);
    EXPECT_EQ(DrawnLinkIndex(*s.pTrunk->m_pControlPoints->m_vObjects[3], 0), 2);
    EXPECT_EQ(DrawnLinkIndex(*s.pTrunk->m_pControlPoints->m_vObjects[3], 1), -1);
}

// A chain of five (not whole spans) gets no link past its end.
TEST(BranchHandDrawn, LinksNeverNamePointsPastTheChain)
{
    SDrawnTrunk s(c_vQuarterBend);
    ASSERT_NE(s.pTrunk, nullptr);
    SBranchControlPoints& rRecord = *s.pTrunk->m_pControlPoints;
    rRecord.m_vControlPoints.push_back(EyeVec3(0.0f, 0.0f, 20.0f));
    s.pTrunk->m_pHandDrawn->m_vTransformedControlPoints.push_back(EyeVec3(0.0f, 0.0f, 20.0f));
    s.pTrunk->RefreshControlPoints();
    ASSERT_EQ(rRecord.m_vObjects.size(), 5u);
    for (const std::unique_ptr<CControlPoint>& rObject : rRecord.m_vObjects)
        for (int j = 0; j < 4; ++j)
            EXPECT_LT(DrawnLinkIndex(*rObject, j), 5);
}

// The roll rotation turns the drawing's frame about Y by "Spine:Orientation:Roll" half turns.
TEST(BranchHandDrawn, RollRotationFollowsTheRollValue)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Roll", 0.5f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_NE(tree.Trunk(), nullptr);
    const EyeMatrix3 R = tree.Trunk()->GetHandDrawnFrame();
    // A quarter turn about Y: X goes to -Z or +Z, Y stays.
    EXPECT_NEAR(std::fabs(R.GetRow(0).z), 1.0f, 1e-5f);
    EXPECT_NEAR(R.GetRow(1).y, 1.0f, 1e-5f);
}

// A drawn SubD limb starts where it attached to its trunk's cage, as a walked one does; on a trunk
// without a cage it starts at its placement. The drawing's shape is kept: the spine is the drawn one
// moved by the same offset.
TEST(BranchHandDrawn, ASubdDrawingStartsOnTheParentsCage)
{
    struct SCase
    {
        int32_t nTrunkSkinType;
        bool bOnTheCage;
    };
    for (const SCase& c : {SCase{1, true}, SCase{0, false}})
    {
        SCOPED_TRACE(c.nTrunkSkinType);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.nTrunkSkinType);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
        SBranchModel::SetInt(pLimbs, "Skin:Type", 1);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.2f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        ASSERT_TRUE(tree.Compute());
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_EQ(vLimbs.size(), 1u);
        CBranchNode* pLimb = vLimbs.front();
        pLimb->m_pHandDrawn = new SHandDrawnData();
        pLimb->m_pHandDrawn->m_fStartSizeScalar = 0.0f;
        pLimb->m_pHandDrawn->m_vTransformedControlPoints = c_vQuarterBend;
        pLimb->Invalidate();
        ASSERT_TRUE(tree.model.ComputeModel());
        ASSERT_NE(pLimb->m_pSubD, nullptr);
        ASSERT_EQ(pLimb->m_pSubD->m_bAttached, c.bOnTheCage);
        ASSERT_FALSE(pLimb->m_vSpine.empty());
        ASSERT_NE(pLimb->m_pControlPoints, nullptr);

        const EyeVec3 vStart = c.bOnTheCage ? pLimb->m_pSubD->m_vStart : pLimb->m_vecStart;
        if (c.bOnTheCage)
        {
            // The cage lies off the placement point, so the two starts are told apart.
            ASSERT_GT((pLimb->m_pSubD->m_vStart - pLimb->m_vecStart).Length(), 1e-3f);
        }
        EXPECT_LT((pLimb->m_vSpine.front().m_vPosition - vStart).Length(), 1e-4f);
        const std::vector<EyeVec3>& vPolyline = pLimb->m_pControlPoints->m_vPolyline;
        ASSERT_EQ(vPolyline.size(), pLimb->m_vSpine.size());
        for (size_t i = 0; i < vPolyline.size(); ++i)
        {
            const EyeVec3 vDrawn = vPolyline[i] - vPolyline.front() + vStart;
            EXPECT_LT((pLimb->m_vSpine[i].m_vPosition - vDrawn).Length(), 1e-3f) << i;
        }
    }
}

// With growth playback on, a drawn branch keeps in its growth state the rolled start frame M, its
// placement frame P and the rotation that carries P's direction onto M's; without roll M is P and
// the rotation is the identity.
TEST(BranchHandDrawn, GrowthStateKeepsTheRolledStartFrame)
{
    for (float fRoll : {0.0f, 0.5f, -0.3f})
    {
        SCOPED_TRACE(fRoll);
        SBranchModel tree;
        tree.model.m_sTimelineData.m_bGrowth = true;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Roll", fRoll);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        pTrunk->m_pHandDrawn = new SHandDrawnData();
        pTrunk->m_pHandDrawn->m_fStartSizeScalar = 0.0f;
        pTrunk->m_pHandDrawn->m_vTransformedControlPoints = c_vQuarterBend;
        pTrunk->Invalidate();
        ASSERT_TRUE(tree.model.ComputeModel());
        ASSERT_NE(pTrunk->m_pGrowth, nullptr);
        ASSERT_NE(pTrunk->m_pControlPoints, nullptr);
        // The full-grown drawing was kept (the shown frame at time 0 has not grown yet).
        ASSERT_FALSE(pTrunk->m_pGrowth->m_vSpine.empty());

        const EyeMatrix3& P = pTrunk->m_matStartFrame;
        EyeMatrix3 Y;
        Y.RotateY(fRoll * 180.0f);
        const EyeMatrix3 M = P.Multiply(Y);
        // The drawing's record holds the same rolled frame.
        for (int e = 0; e < 9; ++e)
            ASSERT_NEAR(pTrunk->m_pControlPoints->m_matStart[e], M[e], 1e-5f) << e;
        const SBranchGrowthState& g = *pTrunk->m_pGrowth;
        for (int e = 0; e < 9; ++e)
        {
            EXPECT_NEAR(g.m_amatFrames[0][e], M[e], 1e-5f) << e;
            EXPECT_NEAR(g.m_amatFrames[1][e], P[e], 1e-5f) << e;
        }
        // P2 as a row vector times the attach rotation gives M2.
        const EyeVec3 P2 = P.GetRow(2);
        const EyeMatrix3& A = g.m_matAttach;
        const EyeVec3 vTurned = A.GetRow(0) * P2.x + A.GetRow(1) * P2.y + A.GetRow(2) * P2.z;
        EXPECT_LT((vTurned - M.GetRow(2)).Length(), 1e-4f);
        if (fRoll != 0.0f)
        {
            // The roll turns about the frame's second axis, so the direction itself moves.
            EXPECT_GT((M.GetRow(2) - P2).Length(), 0.1f);
        }
        else
        {
            for (int e = 0; e < 9; ++e)
                EXPECT_NEAR(A[e], EyeMatrix3()[e], 1e-6f) << e;
        }
    }
}

// A drawn limb welds where its spine leaves the trunk; one that stays inside fails with message 30 and
// keeps its drawn geometry and its weld record (made for the search, weld centre 0, not valid): only a
// ring that misses the parent takes the record with it.
struct SWeldCase
{
    const char* szName;
    float fReach;
    bool bWelded;
};

class BranchHandDrawnWeld : public ::testing::TestWithParam<SWeldCase>
{
};

TEST_P(BranchHandDrawnWeld, WeldsWhereTheDrawingLeavesTheTrunk)
{
    const SWeldCase c = GetParam();
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.2f);
    SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
    SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
    ASSERT_TRUE(tree.Compute());
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_EQ(vLimbs.size(), 1u);
    CBranchNode* pLimb = vLimbs.front();
    // The limb starts on the trunk's axis; the drawing runs outward along its start frame's second axis.
    pLimb->m_pHandDrawn = new SHandDrawnData();
    pLimb->m_pHandDrawn->m_fStartSizeScalar = 0.0f;
    const float r = c.fReach;
    pLimb->m_pHandDrawn->m_vTransformedControlPoints = {
        EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, r / 3.0f, 0.0f), EyeVec3(0.0f, 2.0f * r / 3.0f, 0.0f),
        EyeVec3(0.0f, r, 0.0f)};
    pLimb->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_EQ((pLimb->m_uFlagsA & 1u) != 0, c.bWelded);
    EXPECT_EQ(pLimb->m_pWeld != nullptr && pLimb->m_pWeld->m_bValid, c.bWelded);
    EXPECT_EQ(HasMessage(pLimbs, pLimb, 30), !c.bWelded);
    EXPECT_FALSE(pLimb->m_vSpine.empty());
    EXPECT_GT(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    if (c.bWelded)
    {
        ASSERT_NE(pLimb->m_pWeld, nullptr);
        EXPECT_EQ(pLimb->m_pWeld->m_vOuter.size(), pLimb->m_pWeld->m_vInner.size());
        EXPECT_GE(pLimb->m_pControlPoints->m_nFitIndex, 1);
        // The weld centre lies on the trunk's skin.
        EyeVec3 vClosest;
        float fDistance = 0.0f;
        uint32_t uiTriangle = 0;
        tree.Trunk()->FindClosestSkinPoint(pLimb->m_pWeld->m_vCentre, vClosest, fDistance, uiTriangle);
        EXPECT_LT(fDistance, 1e-3f);
        // The sampled spine leads in from the weld centre and then starts at the fit index, outside the
        // trunk: every point lies farther from the weld centre than the one before (no fold back into
        // the trunk).
        const std::vector<SSpinePoint>& vSampled = pLimb->m_sLod0.m_vSpine;
        const int32_t nLeadIn = pLimb->m_pWeld->m_nSkinStartIndex;
        const int32_t nFit = pLimb->m_pControlPoints->m_nFitIndex;
        ASSERT_GT(vSampled.size(), static_cast<size_t>(nLeadIn) + 1);
        ASSERT_LT(static_cast<size_t>(nFit), pLimb->m_vSpine.size());
        EXPECT_LT((vSampled[static_cast<size_t>(nLeadIn)].m_vPosition -
                   pLimb->m_vSpine[static_cast<size_t>(nFit)].m_vPosition)
                      .Length(),
                  1e-4f);
        EXPECT_LT((vSampled.front().m_vPosition - pLimb->m_pWeld->m_vCentre).Length(), 1e-4f);
        for (size_t i = 1; i < vSampled.size(); ++i)
            EXPECT_GT((vSampled[i].m_vPosition - pLimb->m_pWeld->m_vCentre).Length(),
                      (vSampled[i - 1].m_vPosition - pLimb->m_pWeld->m_vCentre).Length())
                << i;
        // The last sample is the drawing's end.
        EXPECT_LT((vSampled.back().m_vPosition - pLimb->m_vSpine.back().m_vPosition).Length(), 1e-3f);
    }
    else
    {
        ASSERT_NE(pLimb->m_pWeld, nullptr);
        EXPECT_FALSE(pLimb->m_pWeld->m_bValid);
        EXPECT_EQ(pLimb->m_pWeld->m_vCentre, EyeVec3());
    }
}

INSTANTIATE_TEST_SUITE_P(Reach, BranchHandDrawnWeld,
                         ::testing::Values(SWeldCase{"LeavesTheTrunk", 4.0f, true},
                                           SWeldCase{"StaysInside", 0.1f, false}),
                         [](const ::testing::TestParamInfo<SWeldCase>& info)
                         { return std::string(info.param.szName); });
// The start angle of a drawn branch: the direction P0 + 2 P1 + 2 P2 + P3 of its first four drawn points,
// carried out of the drawing's start frame, against the node frame's third axis. Only the first four
// points count; fewer than four give 90; a direction that sums to zero gives 0.
struct SDrawnAngleCase
{
    const char* szName;
    std::vector<EyeVec3> vPoints;
    EyeMatrix3 matDrawingStart;
    EyeMatrix3 matNode;
    float fExpected;
};

TEST(BranchHandDrawnStartAngle, ComesFromTheFirstFourDrawnPoints)
{
    const EyeMatrix3 I;
    // Carries the drawing's second axis onto +Z.
    const EyeMatrix3 YtoZ(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, -1.0f, 0.0f));
    // A node growing along +Y.
    const EyeMatrix3 AlongY(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, -1.0f), EyeVec3(0.0f, 1.0f, 0.0f));
    const float fDeg = 180.0f / std::numbers::pi_v<float>;
    const EyeVec3 O(0.0f, 0.0f, 0.0f);
    const EyeVec3 Y(0.0f, 1.0f, 0.0f);
    const EyeVec3 Z(0.0f, 0.0f, 1.0f);
    const SDrawnAngleCase aCases[] = {
        {"AlongTheNodeAxis", {O, Z, Z * 2.0f, Z * 3.0f}, I, I, 0.0f},
        {"Sideways", {O, Y, Y * 2.0f, Y * 3.0f}, I, I, 90.0f},
        {"Backwards", {O, Z * -1.0f, Z * -2.0f, Z * -3.0f}, I, I, 180.0f},
        {"Diagonal", {O, Y + Z, (Y + Z) * 2.0f, (Y + Z) * 3.0f}, I, I, 45.0f},
        // Inner points weigh twice: d = (0, 4, 5), not the plain sum (0, 2, 5).
        {"InnerPointsWeighTwice", {Z * 5.0f, Y, Y, O}, I, I, std::atan2(4.0f, 5.0f) * fDeg},
        {"ThroughTheDrawingsStartFrame", {O, Y, Y * 2.0f, Y * 3.0f}, YtoZ, I, 0.0f},
        {"AgainstTheNodeFrame", {O, Y, Y * 2.0f, Y * 3.0f}, I, AlongY, 0.0f},
        {"OnlyTheFirstFourCount", {O, Z, Z * 2.0f, Z * 3.0f, Y * 100.0f, Y * 200.0f, Y * 300.0f}, I, I, 0.0f},
        {"ThreePoints", {O, Z, Z * 2.0f}, I, I, 90.0f},
        {"ZeroDirection", {Z, Z * -1.0f, Z, Z * -1.0f}, I, I, 0.0f},
    };
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Start angle", 0.25f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_FALSE(pTrunk->IsHandDrawn());
    EXPECT_NEAR(pTrunk->ComputeStartAngle(), 45.0f, 1e-4f);
    pTrunk->m_pHandDrawn = new SHandDrawnData();
    for (const SDrawnAngleCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        pTrunk->m_pHandDrawn->m_vTransformedControlPoints = c.vPoints;
        pTrunk->m_pHandDrawn->m_matStart = c.matDrawingStart;
        pTrunk->m_matStartFrame = c.matNode;
        EXPECT_NEAR(pTrunk->ComputeStartAngle(), c.fExpected, 0.02f);
    }
}

} // namespace

// A drawing given a new reference (the announced new start) discards its freehand bends when its own
// first level builds its skin, and the flag is spent; the drawn start takes the turn from its first axis
// to the announced direction. Without an announcement the bends stay.
TEST(BranchHandDrawnReference, ASetReferenceDiscardsTheBendsOnce)
{
    for (bool bReference : {false, true})
    {
        SCOPED_TRACE(bReference ? "reference set" : "no reference");
        SDrawnTrunk s({EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 2.0f),
                       EyeVec3(0.0f, 0.0f, 3.0f)});
        ASSERT_NE(s.pTrunk, nullptr);
        ASSERT_GE(s.pTrunk->m_vSpine.size(), 2u);
        const EyeVec3 vSide = s.pTrunk->m_matStartFrame.GetRow(0);
        const EyeVec3 vGrab = s.pTrunk->m_vSpine[s.pTrunk->m_vSpine.size() / 2].m_vPosition;
        s.pTrunk->ApplyBendAt(0.2f, 0.6f, vGrab, vGrab + vSide, true, 0.25f, false);
        ASSERT_TRUE(s.tree.model.ComputeModel());
        ASSERT_EQ(s.pTrunk->GetBendCount(), 1);
        ASSERT_NE(s.pTrunk->m_pControlPoints, nullptr);
        // A reference a quarter turn from the drawn start's first axis, about its growth axis.
        const EyeVec3 vReference = s.pTrunk->m_pControlPoints->m_matFirstFrame.GetRow(1);
        if (bReference)
            s.pTrunk->AnnounceNewStart(s.pTrunk->m_vecStart, 1.0f, vReference);
        s.pTrunk->Invalidate();
        ASSERT_TRUE(s.tree.model.ComputeModel());
        EXPECT_EQ(s.pTrunk->GetBendCount(), bReference ? 0 : 1);
        EXPECT_FALSE(s.pTrunk->m_pHandDrawn->m_bCorrectStartAngle);
        EXPECT_NEAR(std::fabs(s.pTrunk->m_pHandDrawn->m_fStartAngle), bReference ? 90.0f : 0.0f, 0.5f);
        // A later compute keeps what is left.
        s.pTrunk->Invalidate();
        ASSERT_TRUE(s.tree.model.ComputeModel());
        EXPECT_EQ(s.pTrunk->GetBendCount(), bReference ? 0 : 1);
    }
}
