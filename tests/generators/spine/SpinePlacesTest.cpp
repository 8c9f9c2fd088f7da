// Places along a spine: the segment around a fraction, children on the arm of their side beyond the fork,
// refusals past the last point, radii without branch geometry, the legacy wind packing and the bend
// profile.

#include "support/StandInApp.h"
#include "tests/generators/spine/SpineTestSupport.h"
#include "tests/support/GeneratorTestKinds.h"

#include "assets/Assets.h"
#include "model/graph/NodeServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace SpineTest;

TEST(SpinePlaces, SegmentsAttachmentsAndRefusals)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    const std::vector<SSpinePoint>& vPoints = pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints;
    ASSERT_GE(vPoints.size(), 3u);

    // At a point's own fraction that point is the one after, with t = 1.
    SSpineSegment sSegment;
    ASSERT_TRUE(pNode->FindSpineSegment(vPoints[2].m_fPercent, 0, false, sSegment));
    EXPECT_EQ(sSegment.m_pAfter, &vPoints[2]);
    EXPECT_EQ(sSegment.m_nBefore, 1);
    EXPECT_FLOAT_EQ(sSegment.m_fT, 1.0f);
    // Half way between two points.
    const float fMiddle = 0.5f * (vPoints[1].m_fPercent + vPoints[2].m_fPercent);
    ASSERT_TRUE(pNode->FindSpineSegment(fMiddle, 0, false, sSegment));
    EXPECT_NEAR(sSegment.m_fT, 0.5f, 1e-4f);
    EXPECT_NEAR(sSegment.m_fDistance, 0.5f * (vPoints[2].m_fDistance - vPoints[1].m_fDistance), 1e-4f);

    EyeVec3 v;
    EyeMatrix3 mStart;
    EyeMatrix3 mAttach;
    float fPath = 0.0f;
    float fRadius = 0.0f;
    SSpineAttachment sRecord;
    ASSERT_TRUE(pNode->AttachChild(fMiddle, 0.25f, -1, v, mStart, mAttach, fPath, fRadius, &sRecord, 0,
                                   nullptr, true));
    EXPECT_LT((v - (vPoints[1].m_vPosition + vPoints[2].m_vPosition) * 0.5f).Length(), 1e-4f);
    EXPECT_NEAR(fRadius, 0.85f * 0.5f * (vPoints[1].m_fRadius + vPoints[2].m_fRadius), 1e-5f);
    // A quarter turn about the growth axis: the first axis goes to the second. The attachment frame is
    // the turned frame too, as a branch hands it out (a welding child reads the surface frame from it).
    EyeVec3 vUnturned;
    EyeMatrix3 mUnturned, mUnturnedAttach;
    ASSERT_TRUE(pNode->AttachChild(fMiddle, 0.0f, -1, vUnturned, mUnturned, mUnturnedAttach, fPath, fRadius,
                                   nullptr, 0, nullptr, true));
    EXPECT_LT((mStart.GetRow(0) - mUnturned.GetRow(1)).Length(), 1e-4f);
    EXPECT_LT((mStart.GetRow(2) - mUnturned.GetRow(2)).Length(), 1e-4f);
    for (int e = 0; e < 9; ++e)
    {
        EXPECT_FLOAT_EQ(mAttach[e], mStart[e]) << e;
        EXPECT_FLOAT_EQ(mUnturnedAttach[e], mUnturned[e]) << e;
    }
    EXPECT_EQ(sRecord.m_nPart, 0);
    EXPECT_EQ(sRecord.m_nIndex, 1);
    EXPECT_NEAR(sRecord.m_fDistance, sSegment.m_fDistance, 1e-6f);

    // Beyond the last point: no place for a child.
    EXPECT_FALSE(pNode->FindSpineSegment(vPoints.back().m_fPercent + 0.01f, 0, false, sSegment));
    EXPECT_FALSE(pNode->AttachChild(vPoints.back().m_fPercent + 0.01f, 0.0f, -1, v, mStart, mAttach, fPath,
                                    fRadius, nullptr, 0, nullptr, true));

    // Without branch geometry the radius is -1 both ways, and the checked attachment reports -1.
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Branch", false);
    ASSERT_TRUE(tree.Compute());
    float fBase = 0.0f;
    EXPECT_EQ(pNode->GetRadiusAt(fMiddle, 0, fBase), -1.0f);
    EXPECT_EQ(fBase, -1.0f);
    ASSERT_TRUE(
        pNode->AttachChild(fMiddle, 0.0f, -1, v, mStart, mAttach, fPath, fRadius, nullptr, 0, nullptr, true));
    EXPECT_EQ(fRadius, -1.0f);
}

TEST(SpinePlaces, ChildrenBeyondTheForkSitOnTheArmOfTheirSide)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Spot", 0.3f);
    if (CSplineProperty* pSpot = SSpineModel::Curve(tree.pTrunks, "Bifurcation:Spot"))
        pSpot->SetVariance(0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_TRUE(pNode->m_bBifurcated);
    const float x = 0.8f;
    for (uint32_t uiSide : {0u, 1u})
    {
        const SSpinePart& rArm = *pNode->m_vLods[0]->m_apParts[uiSide == 0 ? 1 : 2];
        // The arm's own point at the fraction, found on the arm by the same fraction.
        SSpineSegment sSegment;
        ASSERT_TRUE(pNode->FindSpineSegment(x, uiSide == 0 ? 1 : 2, false, sSegment));
        const EyeVec3 vExpected =
            sSegment.m_pBefore->m_vPosition +
            (sSegment.m_pAfter->m_vPosition - sSegment.m_pBefore->m_vPosition) * sSegment.m_fT;
        EyeVec3 v;
        EyeMatrix3 mStart;
        EyeMatrix3 mAttach;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        SSpineAttachment sRecord;
        ASSERT_TRUE(pNode->AttachChild(x, 0.0f, -1, v, mStart, mAttach, fPath, fRadius, &sRecord, uiSide,
                                       nullptr, false));
        EXPECT_LT((v - vExpected).Length(), 1e-4f) << uiSide;
        EXPECT_EQ(sRecord.m_nPart, uiSide == 0 ? 1 : 2);
        EXPECT_EQ(sRecord.m_nIndex, sSegment.m_nBefore);
        EXPECT_GT(rArm.m_vPoints.front().m_fPercent, 0.0f);
    }
    // Before the fork both sides sit on the main part.
    EXPECT_EQ(pNode->ChoosePart(0.1f, 0), 0);
    EXPECT_EQ(pNode->ChoosePart(0.1f, 1), 0);
    // A fork adjusts the generation's split only when asked to.
    int32_t nProngs = 0;
    float fFork = 0.0f;
    pNode->GetForkInfo(nProngs, fFork);
    EXPECT_EQ(nProngs, 1);
    SSpineModel::SetBool(tree.pTrunks, "Bifurcation:Adjust frequency", true);
    ASSERT_TRUE(tree.Compute());
    pNode->GetForkInfo(nProngs, fFork);
    EXPECT_EQ(nProngs, 2);
    EXPECT_FLOAT_EQ(fFork, pNode->m_fBifurcationSpot);
    // A forked spine has no bend profile.
    std::vector<std::pair<float, float>> vBends;
    pNode->GetBendPoints(vBends);
    EXPECT_TRUE(vBends.empty());
}

TEST(SpinePlaces, LegacyWindWordsBlendTheirThousandsAndKeepTheFirstFraction)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    std::vector<SSpinePoint>& vPoints = pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints;
    ASSERT_GE(vPoints.size(), 3u);
    vPoints[1].m_sBranchWind[0] = 3000.25f;
    vPoints[2].m_sBranchWind[0] = 5000.75f;
    vPoints[1].m_sBranchWind[1] = 2.0f;
    vPoints[2].m_sBranchWind[1] = 4.0f;
    const float fMiddle = 0.5f * (vPoints[1].m_fPercent + vPoints[2].m_fPercent);
    struct SCase
    {
        int nMode;
        float fWord0;
        float fWord1;
    };
    const SCase aCases[] = {{0, 4000.25f, 3.0f}, {5, 4000.25f, 3.0f}};
    for (const SCase& c : aCases)
    {
        tree.SetWindMode(c.nMode);
        SBranchWindBlock sBlock;
        int32_t nLevel = -5;
        pNode->GetBranchWind(sBlock, fMiddle, 0, nLevel);
        EXPECT_FLOAT_EQ(sBlock.m_afValues[0], c.fWord0) << c.nMode;
        EXPECT_FLOAT_EQ(sBlock.m_afValues[1], c.fWord1) << c.nMode;
        EXPECT_EQ(nLevel, pNode->m_nWindLevel);
        // Past the last point: four zeros.
        pNode->GetBranchWind(sBlock, 2.0f, 0, nLevel);
        EXPECT_EQ(sBlock.m_afValues[0], 0.0f);
    }

    // A straight unforked spine bends nowhere; its profile runs from (0, 0) to (1, 0) over every point.
    std::vector<std::pair<float, float>> vBends;
    pNode->GetBendPoints(vBends);
    ASSERT_EQ(vBends.size(), vPoints.size());
    EXPECT_EQ(vBends.front(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(vBends.back(), std::make_pair(1.0f, 0.0f));
    for (size_t i = 1; i + 1 < vBends.size(); ++i)
    {
        EXPECT_EQ(vBends[i].first, vPoints[i].m_fPercent);
        EXPECT_NEAR(vBends[i].second, 0.0f, 0.05f);
    }
}

TEST(SpineRays, RaysHitTheNearerTubeAndPicksPlaceOnTheSpine)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Spot", 0.3f);
    if (CSplineProperty* pSpot = SSpineModel::Curve(tree.pTrunks, "Bifurcation:Spot"))
        pSpot->SetVariance(0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_TRUE(pNode->m_bBifurcated);
    const SSpineLod& rLevel = *pNode->m_vLods[0];
    const std::vector<SSpinePoint>& vLeft = rLevel.m_apParts[1]->m_vPoints;
    const std::vector<SSpinePoint>& vRight = rLevel.m_apParts[2]->m_vPoints;
    const SSpinePoint& rA = vLeft[vLeft.size() - 2];
    const SSpinePoint& rB = vRight[vRight.size() - 2];
    const EyeVec3 vAcross = (rB.m_vPosition - rA.m_vPosition).Normalized();
    struct SCase
    {
        EyeVec3 vOrigin;
        EyeVec3 vDirection;
        int32_t nPart;
        const SSpinePoint* pNear;
    };
    // A ray across both arms meets the arm it reaches first.
    const SCase aCases[] = {
        {rA.m_vPosition - vAcross * 20.0f, vAcross, 1, &rA},
        {rB.m_vPosition + vAcross * 20.0f, vAcross * -1.0f, 2, &rB},
    };
    for (const SCase& c : aCases)
    {
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        int32_t nPart = -1;
        ASSERT_TRUE(pNode->IntersectSurface(c.vOrigin, c.vDirection, sVertex, sExtra, 1.0f, nullptr, nPart));
        EXPECT_EQ(nPart, c.nPart);
        EXPECT_NEAR((sVertex.m_vPosition - c.pNear->m_vPosition).Length(), c.pNear->m_fRadius,
                    0.05f + 0.2f * c.pNear->m_fRadius);
        // Other kinds ask through the node's ray: the same hit.
        CNode* pAsked = pNode;
        SSkinVertex sAsked;
        SSkinVertexExtra sAskedExtra;
        ASSERT_TRUE(pAsked->IntersectRay(c.vOrigin, c.vDirection, sAsked, sAskedExtra, FLT_MAX, -1, 0.0f));
        EXPECT_LT((sAsked.m_vPosition - sVertex.m_vPosition).Length(), 1e-4f);
    }
    // A ray that passes beside the tree meets nothing.
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    int32_t nPart = -1;
    EXPECT_FALSE(pNode->IntersectSurface(rA.m_vPosition + EyeVec3(0.0f, 0.0f, 500.0f), vAcross, sVertex,
                                         sExtra, 1.0f, nullptr, nPart));
    EXPECT_EQ(nPart, 0);
    EXPECT_FALSE(static_cast<CNode*>(pNode)->IntersectRay(rA.m_vPosition + EyeVec3(0.0f, 0.0f, 500.0f),
                                                          vAcross, sVertex, sExtra, FLT_MAX, -1, 0.0f));

    // A pick at an arm's point lands on that arm at its fraction; the ray must face the plane.
    const EyeMatrix3& F = rA.m_mOrientation;
    CNode* pSeam = pNode;
    float fFraction = -1.0f;
    float fAngle = 0.0f;
    ASSERT_TRUE(pSeam->FindSpinePositionNear(rA.m_vPosition, fFraction, fAngle, nPart, F.GetRow(0),
                                             F.GetRow(1), F.GetRow(2)));
    EXPECT_EQ(nPart, 1);
    EXPECT_NEAR(fFraction, rA.m_fPercent, 1e-3f);
    EXPECT_FALSE(pSeam->FindSpinePositionNear(rA.m_vPosition, fFraction, fAngle, nPart, F.GetRow(0),
                                              F.GetRow(1), F.GetRow(2) * -1.0f));
    EXPECT_FALSE(pSeam->FindSpinePositionNear(rA.m_vPosition, fFraction, fAngle, nPart, F.GetRow(0),
                                              F.GetRow(1), F.GetRow(0)));
    // A pick beside the spine along its first axis, seen down the growth axis: a quarter turn off the
    // second axis.
    ASSERT_TRUE(pSeam->FindSpinePositionNear(rA.m_vPosition + F.GetRow(0) * 0.5f, fFraction, fAngle, nPart,
                                             F.GetRow(0), F.GetRow(1), F.GetRow(2)));
    EXPECT_NEAR(std::fabs(fAngle), 0.25f, 0.05f);
}

TEST(SpineWind, PackedDirectionsAndAnchors)
{
    // x in the whole part, y and z (scaled by 0.99) in two decimals each.
    EXPECT_NEAR(PackSpineWindDirection(EyeVec3(0.0f, 0.0f, 1.0f)), 50.5099f, 1e-3f);
    EXPECT_NEAR(PackSpineWindDirection(EyeVec3(1.0f, 0.0f, 0.0f)), 100.5050f, 1e-3f);
    EXPECT_NEAR(PackSpineWindDirection(EyeVec3(0.0f, -1.0f, 0.0f)), 50.0050f, 1e-3f);
    // A point 2 units up: distance 20 in the whole part, azimuth 0.5 and elevation 0.75.
    EXPECT_NEAR(PackSpineWindAnchor(EyeVec3(0.0f, 0.0f, 2.0f)), 20.5075f, 1e-3f);
}

TEST(SpineWind, SamplesCarryTheWindBlockOfTheirMode)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetBool(tree.pTrunks, "Wind:Apply", true);
    SSpineModel::SetCurve(tree.pTrunks, "Wind:Weight", 0.8f);
    SSpineModel::SetCurve(tree.pTrunks, "Wind:Rotation", 0.0f);
    SSpineModel::Curve(tree.pTrunks, "Wind:Rotation")->SetVariance(0.0f);
    SSpineModel::Curve(tree.pTrunks, "Wind:Weight")->SetVariance(0.0f);

    // Legacy modes: a trunk is wind level 1; word 0 holds the weight in thousandths along the weight curve,
    // word 1 the packed mean direction of the samples' first axes.
    tree.SetWindMode(1);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    EXPECT_EQ(pNode->m_nWindLevel, 1);
    const std::vector<SSpinePoint>& vSamples = pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints;
    ASSERT_FALSE(vSamples.empty());
    EyeVec3 vMean;
    for (const SSpinePoint& rSample : vSamples)
        vMean += rSample.m_mOrientation.GetRow(0);
    const float fPacked = PackSpineWindDirection(vMean.Normalized());
    for (const SSpinePoint& rSample : vSamples)
    {
        const float fCurve =
            std::max(0.0f, pNode->GetCurveValue(CSpineNode::eWindWeight, rSample.m_fPercent));
        EXPECT_FLOAT_EQ(rSample.m_sBranchWind[0], std::trunc(fCurve * 0.8f * 1000.0f));
        EXPECT_FLOAT_EQ(rSample.m_sBranchWind[1], fPacked);
        for (int w = 4; w < 12; ++w)
            EXPECT_EQ(rSample.m_sBranchWind[w], 0.0f);
    }

    // "Wind:Rotation" turns each sample's first axis within its own frame: row 0 of R x orientation, R a
    // turn about Z. A tilted trunk (start angle) tells the two orders apart; the fraction rides on word 0.
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Start angle", 0.25f);
    SSpineModel::SetCurve(tree.pTrunks, "Wind:Rotation", 0.25f);
    ASSERT_TRUE(tree.Compute());
    EyeMatrix3 R;
    R.RotateZ(90.0f);
    EyeVec3 vTurned;
    EyeVec3 vOtherOrder;
    for (const SSpinePoint& rSample : pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints)
    {
        const EyeMatrix3& O = rSample.m_mOrientation;
        vTurned += O.GetRow(0) * R(0, 0) + O.GetRow(1) * R(0, 1) + O.GetRow(2) * R(0, 2);
        vOtherOrder += R.GetRow(0) * O(0, 0) + R.GetRow(1) * O(0, 1) + R.GetRow(2) * O(0, 2);
    }
    ASSERT_NE(PackSpineWindDirection(vTurned.Normalized()), PackSpineWindDirection(vOtherOrder.Normalized()));
    for (const SSpinePoint& rSample : pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints)
    {
        EXPECT_FLOAT_EQ(rSample.m_sBranchWind[1], PackSpineWindDirection(vTurned.Normalized()));
        EXPECT_NEAR(rSample.m_sBranchWind[0] - std::trunc(rSample.m_sBranchWind[0]), 0.25f, 1e-3f);
    }
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Start angle", 0.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Wind:Rotation", 0.0f);

    // Without "Wind:Apply" every sample takes its parent's block and the parent's level.
    SSpineModel::SetBool(tree.pTrunks, "Wind:Apply", false);
    ASSERT_TRUE(tree.Compute());
    SBranchWindBlock sParent;
    int32_t nParentLevel = -1;
    pNode->GetParentWind(sParent, nParentLevel);
    EXPECT_EQ(pNode->m_nWindLevel, nParentLevel);
    for (const SSpinePoint& rSample : pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints)
        for (int w = 0; w < 12; ++w)
            EXPECT_EQ(rSample.m_sBranchWind[w], sParent.m_afValues[w]) << w;

    // Hierarchical modes: level 1 holds the packed start, the packed chord and the weight along the part.
    SSpineModel::SetBool(tree.pTrunks, "Wind:Apply", true);
    tree.SetWindMode(6);
    ASSERT_TRUE(tree.Compute());
    const SSpinePart& rMain = *pNode->m_vLods.at(0)->m_apParts[0];
    const EyeVec3 vChord =
        (rMain.m_vPoints.back().m_vPosition - rMain.m_vPoints.front().m_vPosition).Normalized();
    for (const SSpinePoint& rSample : rMain.m_vPoints)
    {
        EXPECT_FLOAT_EQ(rSample.m_sBranchWind[0], PackSpineWindAnchor(pNode->m_vecStart));
        EXPECT_FLOAT_EQ(rSample.m_sBranchWind[1], PackSpineWindDirection(vChord));
        EXPECT_FLOAT_EQ(rSample.m_sBranchWind[2],
                        0.8f * pNode->GetCurveValue(CSpineNode::eWindWeight, rSample.m_fPercent) * 0.5f *
                            rMain.m_fLength);
    }
}

namespace
{
// A trunk forked at a third of its length, without disturbance.
struct SForkedSpineModel : SSpineModel
{
    SForkedSpineModel()
    {
        SetBool(pTrunks, "Spine:Perturbance", false);
        SetCurve(pTrunks, "Bifurcation:Chance", 1.0f);
        SetCurve(pTrunks, "Bifurcation:Spot", 0.3f);
        if (CSplineProperty* pSpot = Curve(pTrunks, "Bifurcation:Spot"))
            pSpot->SetVariance(0.0f);
        EXPECT_TRUE(Compute());
    }
};
} // namespace

TEST(SpinePlaces, TheFrameAtAFractionFollowsTheForkSideAndAnswersItsRadius)
{
    SForkedSpineModel tree;
    CSpineNode* pNode = tree.Trunk();
    ASSERT_TRUE(pNode->m_bBifurcated);
    struct SCase
    {
        float x;
        uint32_t uiSide;
        int nPart;
    };
    const SCase aCases[] = {{0.1f, 0u, 0}, {0.1f, 1u, 0}, {0.8f, 0u, 1}, {0.8f, 1u, 2}, {0.8f, 3u, 2}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " side " << c.uiSide);
        SSpineSegment sSegment;
        ASSERT_TRUE(pNode->FindSpineSegment(c.x, c.nPart, false, sSegment));
        const SSpinePoint& rA = *sSegment.m_pBefore;
        const SSpinePoint& rB = *sSegment.m_pAfter;
        const EyeVec3 vExpected = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * sSegment.m_fT;
        const float fExpectedRadius =
            rA.m_fRadius + (rB.m_fRadius - rA.m_fRadius) * sSegment.m_fT + 0.5f * pNode->m_fBaseRadius;
        EyeVec3 v;
        EyeMatrix3 m{EyeVec3(), EyeVec3(), EyeVec3()};
        int32_t nCode = 0;
        float fRadius = 0.0f;
        ASSERT_TRUE(pNode->FindSpineFrameAt(c.x, v, m, c.uiSide, nCode, fRadius));
        EXPECT_LT((v - vExpected).Length(), 1e-4f);
        EXPECT_NEAR(fRadius, fExpectedRadius, 1e-5f);
        EXPECT_EQ(nCode, 14);
        // An orthonormal frame along the part.
        EXPECT_NEAR(m.GetRow(2).Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(m.GetRow(0).Dot(m.GetRow(2)), 0.0f, 1e-4f);
        EXPECT_GT(m.GetRow(2).Dot(rB.m_mOrientation.GetRow(2)), 0.99f);
    }
    // Past the end of every part there is no frame.
    EyeVec3 v;
    EyeMatrix3 m;
    int32_t nCode = 0;
    float fRadius = 0.0f;
    EXPECT_FALSE(pNode->FindSpineFrameAt(1.5f, v, m, 0u, nCode, fRadius));
}

TEST(SpinePlaces, AChildGeneratorsMasksMayRefuseAPlace)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CAssets* pAssets = tree.model.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    CSpineNode* pNode = tree.Trunk();
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 1, "Limbs");
    // A terrain window far above the tree refuses every place; inverted it accepts every place.
    CAssets::SMask& rMask = pAssets->GetMasks()[pAssets->AddMask("High", 61)];
    rMask.m_eType = 0;
    rMask.m_bUseRelative = false;
    rMask.m_fAbsMinElevation = 1000.0f;
    rMask.m_fAbsMaxElevation = 2000.0f;
    rMask.m_fFuzziness = 0.0f;
    auto Attaches = [pNode](CGenerator* pGenerator)
    {
        EyeVec3 v;
        EyeMatrix3 mStart;
        EyeMatrix3 mAttach;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        return pNode->AttachChild(0.5f, 0.0f, -1, v, mStart, mAttach, fPath, fRadius, nullptr, 0u, pGenerator,
                                  false);
    };
    EXPECT_TRUE(Attaches(pLimbs)) << "no masks yet";
    pLimbs->DropMask(61);
    std::vector<int32_t> vMasks;
    pLimbs->GetMaskIndices(vMasks);
    ASSERT_EQ(vMasks, std::vector<int32_t>{61});
    EXPECT_FALSE(Attaches(pLimbs));
    EXPECT_TRUE(Attaches(nullptr)) << "a place asked without a child generator";
    pAssets->GetMask(61)->m_bExclusive = true;
    EXPECT_TRUE(Attaches(pLimbs));
    // A window around the trunk passes.
    pAssets->GetMask(61)->m_bExclusive = false;
    pAssets->GetMask(61)->m_fAbsMinElevation = -1000.0f;
    EXPECT_TRUE(Attaches(pLimbs));
}

// Texture-coordinate and image masks on a spine read the spine's own skin: the probe from beside each
// candidate hits the ring there, so a V window (or an image that changes along V) lets through the
// places on one side of it only, an exclusive mask the others; a probe that finds no skin fails.
TEST(SpinePlaces, TexcoordAndImageMasksReadTheSpinesOwnSkin)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    CAssets* pAssets = tree.model.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    CSpineNode* pNode = tree.Trunk();
    const std::vector<SSpinePoint>& vPoints = pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints;
    ASSERT_GE(vPoints.size(), 5u);
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 1, "Limbs");
    CAssets::SMask& rMask = pAssets->GetMasks()[pAssets->AddMask("Bark", 62)];
    pLimbs->DropMask(62);
    // The place at a point's fraction, with the frame the spine hands out there, and whether the
    // limbs' mask lets a child grow there.
    auto PlaceAt =
        [pNode](float fPercent, float fAngle, CGenerator* pGenerator, EyeVec3& rvPlace, EyeMatrix3& rmatFrame)
    {
        EyeMatrix3 mAttach;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        return pNode->AttachChild(fPercent, fAngle, -1, rvPlace, rmatFrame, mAttach, fPath, fRadius, nullptr,
                                  0u, pGenerator, false);
    };
    // Every ring shows one V all around: the V of its point, rising along the spine.
    const size_t nMiddle = vPoints.size() / 2;
    const float fMiddleV = vPoints[nMiddle].m_fTexVBase;
    ASSERT_LT(vPoints.front().m_fTexVBase, fMiddleV);
    ASSERT_GT(vPoints.back().m_fTexVBase, fMiddleV);

    // "Texcoord": all of U, V up to the middle ring's.
    rMask.m_eType = 1;
    rMask.m_fFuzziness = 0.0f;
    rMask.m_fMinU = -1000.0f;
    rMask.m_fMaxU = 1000.0f;
    rMask.m_fMinV = -1000.0f;
    rMask.m_fMaxV = fMiddleV;
    for (bool bExclusive : {false, true})
    {
        rMask.m_bExclusive = bExclusive;
        for (size_t i = 1; i + 1 < vPoints.size(); ++i)
        {
            if (i == nMiddle)
                continue;
            for (float fAngle : {0.1f, 0.6f})
            {
                SCOPED_TRACE(testing::Message()
                             << "point " << i << " angle " << fAngle << " exclusive " << bExclusive);
                EyeVec3 v;
                EyeMatrix3 m;
                const bool bBelow = vPoints[i].m_fTexVBase < fMiddleV;
                EXPECT_EQ(PlaceAt(vPoints[i].m_fPercent, fAngle, pLimbs, v, m), bBelow != bExclusive);
                EXPECT_EQ(pNode->PassesMaskUvRange(v, m, rMask), bBelow);
            }
        }
    }

    // U tells the sides apart: a window around the U of the skin vertex nearest to where the probe meets
    // the skin passes that side of the ring and not the opposite one.
    const CSkin* pSkin = pNode->GetSkin(0, 0);
    ASSERT_NE(pSkin, nullptr);
    ASSERT_GT(pSkin->m_uiNumVertices, 0u);
    rMask.m_fMinV = -1000.0f;
    rMask.m_fMaxV = 1000.0f;
    rMask.m_bExclusive = false;
    int nSides = 0;
    for (size_t i = 2; i + 2 < vPoints.size(); ++i)
        for (float fAngle : {0.1f, 0.3f, 0.6f, 0.8f})
        {
            EyeVec3 v;
            EyeMatrix3 m;
            ASSERT_TRUE(PlaceAt(vPoints[i].m_fPercent, fAngle, nullptr, v, m));
            const EyeVec3 vOut = m.GetRow(1);
            const SSkinVertex* pNearest = nullptr;
            float fNearest = FLT_MAX;
            for (uint32_t k = 0; k < pSkin->m_uiNumVertices; ++k)
            {
                const EyeVec3 w = pSkin->m_pVertices[k].m_vPosition - v;
                const float fAlong = w.Dot(vOut);
                const float fOff = (w - vOut * fAlong).Length();
                if (fAlong > 0.0f && fOff < fNearest)
                {
                    fNearest = fOff;
                    pNearest = &pSkin->m_pVertices[k];
                }
            }
            ASSERT_NE(pNearest, nullptr);
            const float u = pNearest->m_vTexCoords.x;
            if (u < 0.2f || u > 0.8f)
                continue;
            SCOPED_TRACE(testing::Message() << "point " << i << " angle " << fAngle << " u " << u);
            rMask.m_fMinU = u - 0.15f;
            rMask.m_fMaxU = u + 0.15f;
            EXPECT_TRUE(PlaceAt(vPoints[i].m_fPercent, fAngle, pLimbs, v, m));
            EXPECT_FALSE(PlaceAt(vPoints[i].m_fPercent, fAngle + 0.5f, pLimbs, v, m));
            ++nSides;
        }
    EXPECT_GT(nSides, 0);

    // "Image" (the assets own its pixels): two rows, bright at V 0 and dark at V one half, sampled
    // between them; a place passes where the image at its ring's V is at least one half.
    rMask.m_eType = 2;
    rMask.m_bExclusive = false;
    rMask.m_pfImage = new float[4]{1.0f, 1.0f, 0.0f, 0.0f};
    rMask.m_nImageWidth = 2;
    rMask.m_nImageHeight = 2;
    int nPassed = 0;
    int nFailed = 0;
    for (size_t i = 1; i + 1 < vPoints.size(); ++i)
    {
        const float fShown = CAssets::SampleMask(rMask, 0.0f, vPoints[i].m_fTexVBase);
        if (std::fabs(fShown - 0.5f) < 0.05f)
            continue;
        SCOPED_TRACE(testing::Message() << "point " << i << " image " << fShown);
        EyeVec3 v;
        EyeMatrix3 m;
        const bool bBright = fShown >= 0.5f;
        EXPECT_EQ(PlaceAt(vPoints[i].m_fPercent, 0.3f, pLimbs, v, m), bBright);
        EXPECT_EQ(pNode->PassesMaskTexture(v, m, rMask), bBright);
        ++(bBright ? nPassed : nFailed);
    }
    EXPECT_GT(nPassed, 0);
    EXPECT_GT(nFailed, 0);

    // A candidate far beside the spine whose frame's second axis faces away probes past the skin: both
    // raw tests fail, and an exclusive mask then passes.
    EyeVec3 v;
    EyeMatrix3 m;
    ASSERT_TRUE(PlaceAt(vPoints[nMiddle].m_fPercent, 0.0f, nullptr, v, m));
    const EyeVec3 vSide = m.GetRow(0);
    EyeMatrix3 mAway = m;
    mAway.SetRow(1, vSide * -1.0f);
    const EyeVec3 vOutside = v + vSide * 1000.0f;
    std::fill(rMask.m_pfImage, rMask.m_pfImage + 4, 1.0f);
    EXPECT_TRUE(pNode->PassesMaskTexture(v, m, rMask));
    EXPECT_FALSE(pNode->PassesMaskTexture(vOutside, mAway, rMask));
    rMask.m_eType = 1;
    rMask.m_fMinU = -1000.0f;
    rMask.m_fMaxU = 1000.0f;
    EXPECT_TRUE(pNode->PassesMaskUvRange(v, m, rMask));
    EXPECT_FALSE(pNode->PassesMaskUvRange(vOutside, mAway, rMask));
    rMask.m_bExclusive = true;
    EXPECT_TRUE(pNode->PassesMask(vOutside, mAway, rMask));
}

TEST(SpinePlaces, TheCollisionCapsuleCoversTheSpineUpToTheLimit)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    const std::vector<SSpinePoint>& vPoints = pNode->m_vLods.at(0)->m_apParts[0]->m_vPoints;
    ASSERT_GE(vPoints.size(), 3u);
    struct SCase
    {
        float fLimit;
        bool bFound;
    };
    for (const SCase& c : {SCase{1.0f, true}, SCase{0.5f, true}, SCase{-0.5f, false}})
    {
        SCOPED_TRACE(c.fLimit);
        EyeVec3 vStart;
        EyeVec3 vEnd(7.0f, 7.0f, 7.0f);
        float fRadius = -1.0f;
        int32_t nFlag = 0;
        EXPECT_EQ(pNode->FindNearestSpinePoint(vStart, fRadius, nFlag, vEnd, c.fLimit), c.bFound);
        EXPECT_EQ(nFlag, 1);
        if (!c.bFound)
            continue;
        // From the first point to the last point within the limit, at least twice the widest radius.
        const SSpinePoint* pLast = nullptr;
        float fWidest = 0.0f;
        for (const SSpinePoint& rPoint : vPoints)
            if (rPoint.m_fPercent <= c.fLimit)
            {
                pLast = &rPoint;
                fWidest = std::max(fWidest, rPoint.m_fRadius);
            }
        ASSERT_NE(pLast, nullptr);
        EXPECT_LT((vStart - vPoints.front().m_vPosition).Length(), 1e-5f);
        EXPECT_LT((vEnd - pLast->m_vPosition).Length(), 1e-5f);
        EXPECT_GE(fRadius, 2.0f * fWidest - 1e-5f);
    }
    // A hidden node gives no capsule.
    pNode->SetHidden(true);
    EyeVec3 vStart;
    EyeVec3 vEnd;
    float fRadius = 0.0f;
    int32_t nFlag = 0;
    EXPECT_FALSE(pNode->FindNearestSpinePoint(vStart, fRadius, nFlag, vEnd, 1.0f));
}

TEST(SpinePlaces, SpineDataGathersBasesAndForks)
{
    SForkedSpineModel tree;
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 2, "Limbs");
    SSpineModel::SetCurve(pLimbs, "Bifurcation:Chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_TRUE(pTrunk->m_bBifurcated);
    const std::vector<CSpineNode*> vLimbs = SSpineModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    std::vector<EyeVec3> vPoints;
    pTrunk->GatherSpineData(vPoints);
    // The trunk's base and its fork, then one base per limb.
    ASSERT_EQ(vPoints.size(), 2u + vLimbs.size());
    const SSpineLod& rLevel = *pTrunk->m_vLods[0];
    EXPECT_LT((vPoints[0] - rLevel.m_apParts[0]->m_vPoints.front().m_vPosition).Length(), 1e-5f);
    const EyeVec3 vFork = (rLevel.m_apParts[0]->m_vPoints.back().m_vPosition +
                           rLevel.m_apParts[1]->m_vPoints.front().m_vPosition +
                           rLevel.m_apParts[2]->m_vPoints.front().m_vPosition) *
                          0.3333f;
    EXPECT_LT((vPoints[1] - vFork).Length(), 1e-4f);
    for (size_t i = 0; i < vLimbs.size(); ++i)
        EXPECT_LT(
            (vPoints[2 + i] - vLimbs[i]->m_vLods.at(0)->m_apParts[0]->m_vPoints.front().m_vPosition).Length(),
            1e-5f)
            << i;
}
