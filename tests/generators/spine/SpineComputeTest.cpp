// The spine node's compute: the legacy message on every compute, seeded spines that repeat, straight
// spines without perturbance, fork and break decisions that follow seeds and edits, and a hand-drawn
// path that the spine follows.

#include "tests/generators/spine/SpineTestSupport.h"

#include "model/graph/NodeHandData.h"
#include "model/tree/MessageTable.h"

#include <cmath>
#include <cstring>

using namespace SpineTest;

namespace
{
// The positions and frames of the three full-resolution spines, as one list of floats.
std::vector<float> DumpSpines(const CSpineNode& rNode)
{
    std::vector<float> v;
    for (const auto& rpSpine : rNode.m_apSpines)
    {
        if (rpSpine == nullptr)
            continue;
        v.push_back(static_cast<float>(rpSpine->size()));
        for (const SSpinePoint& rPoint : *rpSpine)
        {
            v.insert(v.end(), {rPoint.m_vPosition.x, rPoint.m_vPosition.y, rPoint.m_vPosition.z});
            for (int i = 0; i < 9; ++i)
                v.push_back(rPoint.m_mOrientation[i]);
        }
    }
    return v;
}

// The largest distance of the main spine's points from the line through its ends.
float LargestOffLine(const CSpineNode& rNode)
{
    const std::vector<SSpinePoint>& v = *rNode.m_apSpines[0];
    const EyeVec3 a = v.front().m_vPosition;
    const EyeVec3 d = (v.back().m_vPosition - a).Normalized();
    float fLargest = 0.0f;
    for (const SSpinePoint& rPoint : v)
    {
        const EyeVec3 w = rPoint.m_vPosition - a;
        fLargest = std::max(fLargest, (w - d * w.Dot(d)).Length());
    }
    return fLargest;
}

// A model with five trunks: seeds differ from trunk to trunk through the generation seed.
struct SSpineForest : SSpineModel
{
    SSpineForest() { SetCurve(pTrunks, "Generation:Frequency", 5.0f); }
};
} // namespace

TEST(SpineCompute, EveryComputeRaisesTheLegacyMessage)
{
    SSpineModel tree;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_TRUE(SpineHasMessage(tree.pTrunks, pTrunk, CSpineNode::c_nMessageNoLongerSupported)) << nPass;
    }
    ASSERT_NE(GetGenerationMessage(CSpineNode::c_nMessageNoLongerSupported), nullptr);
    EXPECT_STREQ(GetGenerationMessage(CSpineNode::c_nMessageNoLongerSupported)->m_strTitle,
                 "No longer supported");
}

TEST(SpineCompute, FixedSeedsGiveTheSameSpinesAndOtherSeedsOthers)
{
    SSpineForest a;
    SSpineForest b;
    // Half of the trunks fork.
    SSpineModel::SetCurve(a.pTrunks, "Bifurcation:Chance", 0.5f);
    SSpineModel::SetCurve(b.pTrunks, "Bifurcation:Chance", 0.5f);
    ASSERT_TRUE(a.Compute());
    ASSERT_TRUE(b.Compute());
    const std::vector<CSpineNode*> vA = SSpineModel::Nodes(a.pTrunks);
    const std::vector<CSpineNode*> vB = SSpineModel::Nodes(b.pTrunks);
    ASSERT_EQ(vA.size(), 5u);
    ASSERT_EQ(vB.size(), 5u);
    for (size_t i = 0; i < vA.size(); ++i)
    {
        EXPECT_EQ(DumpSpines(*vA[i]), DumpSpines(*vB[i])) << i;
        EXPECT_EQ(vA[i]->m_bBifurcated, vB[i]->m_bBifurcated) << i;
        EXPECT_EQ(vA[i]->m_nBifurcationIndex, vB[i]->m_nBifurcationIndex) << i;
    }
    // A second compute of the same model repeats itself.
    const std::vector<float> vFirst = DumpSpines(*vA[0]);
    ASSERT_TRUE(a.Compute());
    EXPECT_EQ(DumpSpines(*SSpineModel::Nodes(a.pTrunks)[0]), vFirst);

    // Another disturbance seed bends the spine otherwise.
    SSpineModel::SetCurve(b.pTrunks, "Spine:Disturbance seed", 777.0f);
    ASSERT_TRUE(b.Compute());
    EXPECT_NE(DumpSpines(*SSpineModel::Nodes(b.pTrunks)[0]), vFirst);
}

TEST(SpineCompute, AccuracyLengthAndPerturbanceShapeTheSpine)
{
    SSpineModel tree;
    SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", 30);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", 12.0f);
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_apSpines[0], nullptr);
    ASSERT_EQ(pTrunk->m_apSpines[0]->size(), 30u);
    const std::vector<SSpinePoint>& v = *pTrunk->m_apSpines[0];
    // Without disturbance, jinks and forces the points lie on one line, evenly spaced.
    EXPECT_LT(LargestOffLine(*pTrunk), 1e-4f);
    EXPECT_NEAR((v.back().m_vPosition - v.front().m_vPosition).Length(), pTrunk->m_fSpineLength, 1e-3f);
    EXPECT_NEAR(pTrunk->m_fNodeLength, 12.0f, 1e-5f);
    const std::vector<float> vStraight = DumpSpines(*pTrunk);

    // Perturbance on bends it; off again gives the same straight spine back.
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", true);
    ASSERT_TRUE(tree.Compute());
    EXPECT_GT(LargestOffLine(*tree.Trunk()), 1e-3f);
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(DumpSpines(*tree.Trunk()), vStraight);

    // An accuracy of 0 or 1 still gives two points spanning the whole length.
    for (int nAccuracy : {0, 1})
    {
        SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", nAccuracy);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(tree.Trunk()->m_apSpines[0]->size(), 2u) << nAccuracy;
    }

    // A length of 0 leaves no spine, no level samples of the longer spine before and no valid position.
    ASSERT_FALSE(tree.Trunk()->m_vLods.empty());
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", 0.0f);
    ASSERT_TRUE(tree.Compute());
    EXPECT_TRUE(tree.Trunk()->m_apSpines[0] == nullptr || tree.Trunk()->m_apSpines[0]->empty());
    EXPECT_TRUE(tree.Trunk()->m_vLods.empty());
    EXPECT_EQ(tree.Trunk()->m_fSpineLength, 0.0f);
    EXPECT_FALSE(tree.Trunk()->m_bValidPosition);
}

TEST(SpineCompute, ForksFollowTheChanceTheSeedAndTheNodeEdit)
{
    SSpineForest tree;
    struct SCase
    {
        float fChance;
        bool bExpected;
    };
    for (const SCase& c : {SCase{0.0f, false}, SCase{1.0f, true}})
    {
        SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", c.fChance);
        ASSERT_TRUE(tree.Compute());
        for (CSpineNode* pNode : SSpineModel::Nodes(tree.pTrunks))
        {
            EXPECT_EQ(pNode->m_bBifurcationDrawn, c.bExpected) << c.fChance;
            if (c.bExpected)
            {
                // The fork lies between index 2 and the last point; the arms share the points before it.
                const int32_t N = static_cast<int32_t>(pNode->m_apSpines[0]->size());
                EXPECT_GE(pNode->m_nBifurcationIndex, 2);
                EXPECT_LE(pNode->m_nBifurcationIndex, N - 1);
                ASSERT_NE(pNode->m_apSpines[1], nullptr);
                ASSERT_EQ(static_cast<int32_t>(pNode->m_apSpines[1]->size()), N);
                EXPECT_EQ((*pNode->m_apSpines[1])[1].m_vPosition, (*pNode->m_apSpines[0])[1].m_vPosition);
                EXPECT_NE((*pNode->m_apSpines[1]).back().m_vPosition,
                          (*pNode->m_apSpines[2]).back().m_vPosition);
            }
        }
    }

    // With an even chance, the forked nodes are a matter of the seeds: the same seeds, the same forks.
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 0.5f);
    ASSERT_TRUE(tree.Compute());
    std::vector<bool> vFirst;
    for (CSpineNode* pNode : SSpineModel::Nodes(tree.pTrunks))
        vFirst.push_back(pNode->m_bBifurcationDrawn);
    ASSERT_TRUE(tree.Compute());
    std::vector<bool> vSecond;
    for (CSpineNode* pNode : SSpineModel::Nodes(tree.pTrunks))
        vSecond.push_back(pNode->m_bBifurcationDrawn);
    EXPECT_EQ(vFirst, vSecond);

    // An edit of 1 forks without the draw, any other edit never forks.
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = SSpineModel::Nodes(tree.pTrunks)[0];
    EditRecordInt(pNode, CSpineNode::eBifurcationBifurcated, 1);
    pNode->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_TRUE(pNode->m_bBifurcationDrawn);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    EditRecordInt(pNode, CSpineNode::eBifurcationBifurcated, 2);
    pNode->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_FALSE(pNode->m_bBifurcationDrawn);
}

TEST(SpineCompute, TwoPointSpinesNeverFork)
{
    SSpineModel tree;
    SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", 2);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_FALSE(pTrunk->m_bBifurcated);
    EXPECT_EQ(pTrunk->m_nBifurcationIndex, -1);
}

TEST(SpineCompute, ACancelledTwoPointForkStillConsumesItsDraws)
{
    // The fork stream draws the decision, then four arm offsets (left and right radius, left and right
    // angle), then the two break draws. A two-point spine cancels its fork after those draws, so the
    // radius offsets are the second and third numbers of the stream and the decision stays recorded.
    struct SCase
    {
        int nAccuracy;
        bool bForked;
    };
    for (const SCase& c : {SCase{2, false}, SCase{12, true}})
    {
        SCOPED_TRACE(c.nAccuracy);
        SSpineModel tree;
        SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", c.nAccuracy);
        SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", 1.0f);
        if (CSplineProperty* pSpot = SSpineModel::Curve(tree.pTrunks, "Spine:Break spot"))
            pSpot->SetVariance(0.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Break spot", 0.5f);
        CSplineProperty* pScale = SSpineModel::Curve(tree.pTrunks, "Bifurcation:Radius scale");
        ASSERT_NE(pScale, nullptr);
        pScale->SetVariance(0.5f);
        tree.pTrunks->EyePropertyContainer::Update();
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_TRUE(pTrunk->m_bBifurcationDrawn);
        if (!c.bForked)
        {
            EXPECT_FALSE(pTrunk->m_bBifurcated);
        }

        float v = 0.0f;
        std::memcpy(&v, &pTrunk->m_aiAssetSlots[2], sizeof(v));
        ASSERT_NE(v, 0.0f);
        SRandomStream sStream = 0;
        ReduceSeed(sStream, static_cast<uint32_t>(pTrunk->GetValueInt(CSpineNode::eBifurcationSeed)));
        NextRandom(sStream);
        const float fLeft = (2.0f * NextRandom(sStream) - 1.0f) * v;
        const float fRight = (2.0f * NextRandom(sStream) - 1.0f) * v;
        EXPECT_FLOAT_EQ(pTrunk->m_fLeftArmRadiusOffset, fLeft);
        EXPECT_FLOAT_EQ(pTrunk->m_fRightArmRadiusOffset, fRight);
        if (!c.bForked)
        {
            // The cancelled fork leaves a plain main-spine break at the break spot.
            EXPECT_TRUE(pTrunk->m_asBreak[0].m_bBroken);
            EXPECT_FLOAT_EQ(pTrunk->m_asBreak[0].m_fSpot, 0.5f);
            EXPECT_FALSE(pTrunk->m_asBreak[1].m_bBroken);
            EXPECT_FALSE(pTrunk->m_asBreak[2].m_bBroken);
        }
    }
}

TEST(SpineCompute, BreaksFollowTheChanceTheEditAndTheForkStyle)
{
    SSpineModel tree;
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Break spot", 0.6f);
    if (CSplineProperty* pSpot = SSpineModel::Curve(tree.pTrunks, "Spine:Break spot"))
        pSpot->SetVariance(0.0f);
    struct SCase
    {
        float fChance;
        bool bBroken;
    };
    for (const SCase& c : {SCase{0.0f, false}, SCase{1.0f, true}})
    {
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", c.fChance);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        EXPECT_EQ(pTrunk->m_asBreak[0].m_bBroken, c.bBroken) << c.fChance;
        EXPECT_FLOAT_EQ(pTrunk->m_asBreak[0].m_fSpot, c.bBroken ? 0.6f : -1.0f) << c.fChance;
        // The geometry samples stop at the break.
        ASSERT_FALSE(pTrunk->m_vLods.empty());
        const std::vector<SSpinePoint>& vSamples = pTrunk->m_vLods.front()->m_apParts[0]->m_vPoints;
        ASSERT_GE(vSamples.size(), 2u);
        EXPECT_NEAR(vSamples.back().m_fPercent, c.bBroken ? 0.6f : 1.0f, 1e-3f) << c.fChance;
    }

    // An edit of 1 breaks without the draw; another code never breaks at random.
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    EditRecordInt(pTrunk, CSpineNode::eSpineBroken, 1);
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_TRUE(pTrunk->m_asBreak[0].m_bBroken);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", 1.0f);
    EditRecordInt(pTrunk, CSpineNode::eSpineBroken, 3);
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_FALSE(pTrunk->m_asBreak[0].m_bBroken);
}

TEST(SpineCompute, ArmBreaksByStyle)
{
    struct SCase
    {
        int nStyle;
        bool bLeft;
        bool bRight;
    };
    const SCase aCases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {4, false, false}};
    for (const SCase& c : aCases)
    {
        SSpineModel tree;
        SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Spot", 0.3f);
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", 1.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Break spot", 0.6f);
        if (CSplineProperty* pSpot = SSpineModel::Curve(tree.pTrunks, "Spine:Break spot"))
            pSpot->SetVariance(0.0f);
        if (CSplineProperty* pForkSpot = SSpineModel::Curve(tree.pTrunks, "Bifurcation:Spot"))
            pForkSpot->SetVariance(0.0f);
        SSpineModel::SetInt(tree.pTrunks, "Bifurcation:Break:Style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_TRUE(pTrunk->m_bBifurcationDrawn) << c.nStyle;
        EXPECT_FALSE(pTrunk->m_asBreak[0].m_bBroken) << c.nStyle;
        EXPECT_EQ(pTrunk->m_asBreak[1].m_bBroken, c.bLeft) << c.nStyle;
        EXPECT_EQ(pTrunk->m_asBreak[2].m_bBroken, c.bRight) << c.nStyle;
        // Each arm breaks at its own spot plus the break spot (0.1 + 0.6).
        if (c.bLeft)
        {
            EXPECT_FLOAT_EQ(pTrunk->m_asBreak[1].m_fSpot, 0.7f);
        }
    }
}

TEST(SpineCompute, AHandDrawnSpineFollowsItsPath)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", 40);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // A quarter bend drawn in the start frame: one Bezier segment of four control points.
    pTrunk->m_pHandDrawn = new SHandDrawnData();
    pTrunk->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 4.0f),
                                                         EyeVec3(0.0f, 4.0f, 8.0f),
                                                         EyeVec3(0.0f, 8.0f, 8.0f)};
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_NE(pTrunk->m_pHandDrawnCurve, nullptr);
    const std::vector<EyeVec3>& vPath = pTrunk->m_pHandDrawnCurve->m_vPath;
    ASSERT_EQ(vPath.size(), 40u);
    const std::vector<SSpinePoint>& vSpine = *pTrunk->m_apSpines[0];
    ASSERT_EQ(vSpine.size(), 40u);
    EXPECT_FALSE(pTrunk->m_bBifurcated);
    // The spine starts where the path starts and stays on it.
    const EyeMatrix3& M = pTrunk->m_matStartFrame;
    const EyeVec3 vEnd = pTrunk->m_vecStart + M.GetRow(1) * 8.0f + M.GetRow(2) * 8.0f;
    EXPECT_NEAR((vPath.back() - vEnd).Length(), 0.0f, 1e-3f);
    for (size_t i = 0; i < vSpine.size(); ++i)
        EXPECT_NEAR((vSpine[i].m_vPosition - vPath[i]).Length(), 0.0f, 0.05f) << i;
    EXPECT_NEAR(pTrunk->m_fNodeLength, pTrunk->m_fSpineLength, 1e-6f);
    EXPECT_GT(pTrunk->m_fSpineLength, 8.0f * std::sqrt(2.0f));

    // The drawing lives in the placement frame turned by the spine's own start rotation (start angle
    // and roll): a quarter start angle turns the whole path with it.
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Start angle", 0.5f);
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    const EyeMatrix3 S = pTrunk->GetHandDrawnFrame();
    ASSERT_GT((S.GetRow(1) - EyeVec3(0.0f, 1.0f, 0.0f)).Length(), 0.1f) << "the start angle turns the frame";
    const EyeMatrix3 M2 = pTrunk->m_matStartFrame.Multiply(S);
    const EyeMatrix3& rDraw = pTrunk->m_pHandDrawnCurve->m_mDrawFrame;
    for (int r = 0; r < 3; ++r)
        EXPECT_LT((rDraw.GetRow(r) - M2.GetRow(r)).Length(), 1e-5f) << r;
    const EyeVec3 vTurnedEnd = pTrunk->m_vecStart + M2.GetRow(1) * 8.0f + M2.GetRow(2) * 8.0f;
    EXPECT_NEAR((pTrunk->m_pHandDrawnCurve->m_vPath.back() - vTurnedEnd).Length(), 0.0f, 1e-3f);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Start angle", 0.0f);

    // With one control point there is nothing to follow: no spine is left from before.
    pTrunk->m_pHandDrawn->m_vTransformedControlPoints.resize(1);
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_TRUE(pTrunk->m_apSpines[0]->empty());
    EXPECT_TRUE(pTrunk->m_vLods.empty());
    EXPECT_FALSE(pTrunk->m_bValidPosition);

    // Control-point counts that are not 3k + 1 and an accuracy of 1 stay inside the points.
    pTrunk->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 2.0f),
                                                         EyeVec3(0.0f, 1.0f, 3.0f), EyeVec3(0.0f, 2.0f, 4.0f),
                                                         EyeVec3(0.0f, 3.0f, 5.0f)};
    SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", 1);
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_EQ(pTrunk->m_apSpines[0]->size(), 2u);
    for (const SSpinePoint& rPoint : *pTrunk->m_apSpines[0])
        EXPECT_TRUE(std::isfinite(rPoint.m_vPosition.x) && std::isfinite(rPoint.m_vPosition.z));
}

TEST(SpineCompute, AHandDrawnPathWithoutAWholeSegmentLeavesNoSpine)
{
    // Two or three control points make no cubic segment: like a single point they leave the node
    // without a spine, geometry or valid position, whatever an earlier compute made.
    const std::vector<std::vector<EyeVec3>> aCases = {
        {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 5.0f)},
        {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 5.0f), EyeVec3(0.0f, 3.0f, 7.0f)},
    };
    for (const std::vector<EyeVec3>& vPoints : aCases)
    {
        SCOPED_TRACE(vPoints.size());
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_FALSE(pTrunk->m_apSpines[0]->empty());
        ASSERT_TRUE(pTrunk->m_bValidPosition);
        pTrunk->m_pHandDrawn = new SHandDrawnData();
        pTrunk->m_pHandDrawn->m_vTransformedControlPoints = vPoints;
        pTrunk->Invalidate();
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_TRUE(pTrunk->m_apSpines[0]->empty());
        EXPECT_TRUE(pTrunk->m_vLods.empty());
        EXPECT_FALSE(pTrunk->m_bValidPosition);
        EXPECT_EQ(pTrunk->m_fSpineLength, 0.0f);
    }
}

TEST(SpineCompute, AHandDrawnStartCanTurnToTheDrawingsReferenceDirection)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Alignment", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    pTrunk->m_pHandDrawn = new SHandDrawnData();
    pTrunk->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 2.0f),
                                                         EyeVec3(0.0f, 0.0f, 4.0f),
                                                         EyeVec3(0.0f, 0.0f, 6.0f)};
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_TRUE(pTrunk->m_pHandDrawn->m_bComputed);
    const EyeMatrix3 matPlain = pTrunk->m_apSpines[0]->front().m_mOrientation;

    // The reference direction is the start's second axis: a quarter turn, the stored frames turned by it.
    const EyeMatrix3& rStart = pTrunk->m_pHandDrawnCurve->m_mStartFrame;
    pTrunk->m_pHandDrawn->m_bCorrectStartAngle = true;
    pTrunk->m_pHandDrawn->m_vReferenceDirection = rStart.GetRow(1);
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    const float fAngle = pTrunk->m_pHandDrawn->m_fStartAngle;
    EXPECT_NEAR(std::fabs(fAngle), 90.0f, 1e-3f);
    EyeMatrix3 matTurned = matPlain;
    matTurned.RotateZ(fAngle);
    const EyeMatrix3& rFirst = pTrunk->m_apSpines[0]->front().m_mOrientation;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rFirst[i], matTurned[i], 1e-4f) << i;
    // Turning the first axis by the angle brings it onto the reference direction.
    EyeMatrix3 matCheck = rStart;
    matCheck.RotateZ(fAngle);
    EXPECT_NEAR(matCheck.GetRow(0).Dot(pTrunk->m_pHandDrawn->m_vReferenceDirection), 1.0f, 1e-4f);

    // The drawing's one-shot request is used up by the first level's skin; the angle request stays.
    pTrunk->m_pHandDrawn->m_bOneShot = true;
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_FALSE(pTrunk->m_vLods.empty());
    EXPECT_FALSE(pTrunk->m_pHandDrawn->m_bOneShot);
    EXPECT_TRUE(pTrunk->m_pHandDrawn->m_bCorrectStartAngle);
}
