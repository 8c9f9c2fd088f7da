// A frond's place on its parent: the stretch of the parent's spine between the two boundaries, the
// ribs traced from every spine point, and the messages of a frond that cannot be placed.

#include "tests/generators/frond/FrondTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "model/graph/SplineProperty.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include <cmath>

using namespace FrondTest;

namespace
{
struct SBoundaryCase
{
    const char* szName;
    float fStart;
    float fEnd;
    bool bValid;
};

// The size measure children and handles scale by is the frond's reach up its parent times its widest
// span, not the length of its own spine: a frond from the foot to the middle of a trunk 6 long reaches 3,
// and doubling its width doubles the measure.
TEST(FrondPlacement, TheSizeMeasureIsTheReachTimesTheWidestSpan)
{
    struct SCase
    {
        float fStart, fEnd, fWidth;
    } aCases[] = {{0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 2.0f}, {0.25f, 1.0f, 1.0f}};
    float fUnitWidth = 0.0f;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.fStart << ".." << c.fEnd << " x" << c.fWidth);
        SFrondModel tree;
        SFrondModel::SetCurve(tree.pFronds, "Shape:Boundary:Start", c.fStart);
        SFrondModel::SetCurve(tree.pFronds, "Shape:Boundary:End", c.fEnd);
        SFrondModel::SetCurve(tree.pFronds, "Shape:Scale:Width", c.fWidth);
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        ASSERT_TRUE(pFrond->m_bValidPosition);
        ASSERT_GT(pFrond->m_fMaxWidth, 0.0f);
        const float fReach = 6.0f * c.fEnd;
        EXPECT_NEAR(pFrond->m_vSpinePoints.back().m_fDistance, fReach, 1e-3f);
        EXPECT_NEAR(pFrond->GetLength(), fReach * pFrond->m_fMaxWidth, 1e-3f * fReach);
        if (c.fStart == 0.0f && c.fWidth == 1.0f)
            fUnitWidth = pFrond->m_fMaxWidth;
        else if (c.fStart == 0.0f)
            EXPECT_NEAR(pFrond->GetLength(), fReach * fUnitWidth * c.fWidth, 1e-3f);
    }
}

TEST(FrondPlacement, TheSpineIsCutToTheBoundaries)
{
    const SBoundaryCase aCases[] = {
        {"Whole", 0.0f, 1.0f, true},
        {"Middle", 0.25f, 0.75f, true},
        {"InsideOneSegment", 0.41f, 0.43f, true},
        {"StartAtEnd", 0.5f, 0.5f, false},
        {"Reversed", 0.8f, 0.2f, false},
    };
    for (const SBoundaryCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SFrondModel tree;
        SFrondModel::SetCurve(tree.pFronds, "Shape:Boundary:Start", c.fStart);
        SFrondModel::SetCurve(tree.pFronds, "Shape:Boundary:End", c.fEnd);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(tree.pFronds->GetNodes().size(), 1u);
        CFrondNode* pFrond = tree.Frond();
        EXPECT_EQ(pFrond->m_bValidPosition, c.bValid);
        if (!c.bValid)
        {
            EXPECT_TRUE(pFrond->m_vSpinePoints.empty());
            EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
            continue;
        }
        const std::vector<SSpinePoint>& vParent = tree.Trunk()->m_sLod0.m_vSpine;
        const std::vector<SFrondSpinePoint>& vSpine = pFrond->m_vSpinePoints;
        ASSERT_GE(vSpine.size(), 2u);
        // The ends lie on the boundaries, re-based to 0 and 1; every point inside is a parent point.
        EXPECT_NEAR(vSpine.front().m_fParentPercent, c.fStart, 1e-5f);
        EXPECT_NEAR(vSpine.back().m_fParentPercent, c.fEnd, 1e-5f);
        EXPECT_FLOAT_EQ(vSpine.front().m_fPercent, 0.0f);
        EXPECT_FLOAT_EQ(vSpine.back().m_fPercent, 1.0f);
        size_t nInside = 0;
        for (const SSpinePoint& rParent : vParent)
            if (rParent.m_fPercent > c.fStart && rParent.m_fPercent < c.fEnd)
                ++nInside;
        EXPECT_EQ(vSpine.size(), nInside + 2);
        for (size_t i = 1; i < vSpine.size(); ++i)
        {
            EXPECT_GT(vSpine[i].m_fParentPercent, vSpine[i - 1].m_fParentPercent);
            EXPECT_LE(vSpine[i].m_fParentPercent, c.fEnd + 1e-5f);
        }
        // The frond's positions lie on the parent's spine between the boundary points.
        const float fLength = vParent.back().m_fDistance - vParent.front().m_fDistance;
        EXPECT_NEAR(vSpine.back().m_fDistance - vSpine.front().m_fDistance, fLength * (c.fEnd - c.fStart),
                    1e-3f * fLength);
        EXPECT_TRUE(pFrond->m_bHasSkin);
    }
}

TEST(FrondPlacement, AccuracySetsTheRibPointCount)
{
    const std::pair<int, size_t> aCases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {7, 7}};
    for (const auto& [nAccuracy, nPoints] : aCases)
    {
        SCOPED_TRACE(nAccuracy);
        SFrondModel tree;
        SFrondModel::SetInt(tree.pFronds, "Segments:Accuracy", nAccuracy);
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        ASSERT_FALSE(pFrond->m_vSpinePoints.empty());
        for (const SFrondSpinePoint& rPoint : pFrond->m_vSpinePoints)
        {
            EXPECT_EQ(rPoint.m_vRibPositive.size(), nPoints);
            EXPECT_EQ(rPoint.m_vRibNegative.size(), nPoints);
        }
    }
}

// With no shape values a rib runs straight out of its spine point, square to the spine, its points one
// step apart; its two ribs point opposite ways and reach half the frond's width.
TEST(FrondPlacement, UnshapedRibsAreStraightAndSquareToTheSpine)
{
    SFrondModel tree;
    SFrondModel::SetInt(tree.pFronds, "Segments:Accuracy", 5);
    ASSERT_TRUE(tree.Compute());
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    // The default picture is square: the frond is as wide as it is long.
    const float L = pFrond->m_vSpinePoints.back().m_fDistance - pFrond->m_vSpinePoints.front().m_fDistance;
    EXPECT_NEAR(pFrond->m_fMaxWidth, L, 1e-3f * L);
    for (const SFrondSpinePoint& rPoint : pFrond->m_vSpinePoints)
    {
        const EyeVec3 vAlong = rPoint.m_mOrientation.GetRow(2);
        const EyeVec3 vPositive = rPoint.m_vRibPositive.back().m_vPosition - rPoint.m_vPosition;
        const EyeVec3 vNegative = rPoint.m_vRibNegative.back().m_vPosition - rPoint.m_vPosition;
        EXPECT_NEAR(vPositive.Length(), 0.5f * pFrond->m_fMaxWidth, 1e-3f);
        EXPECT_NEAR(vNegative.Length(), 0.5f * pFrond->m_fMaxWidth, 1e-3f);
        EXPECT_NEAR(vPositive.Dot(vAlong), 0.0f, 1e-3f);
        EXPECT_NEAR((vPositive + vNegative).Length(), 0.0f, 1e-3f);
        for (size_t i = 1; i < rPoint.m_vRibPositive.size(); ++i)
        {
            const EyeVec3 d = rPoint.m_vRibPositive[i].m_vPosition - rPoint.m_vRibPositive[i - 1].m_vPosition;
            EXPECT_NEAR(d.Length(), 0.5f * pFrond->m_fMaxWidth / 4.0f, 1e-3f);
            EXPECT_NEAR(d.Normalized().Dot(vPositive.Normalized()), 1.0f, 1e-4f);
        }
    }
}

// Gravity bends both ribs down; fold lifts both rib tips to the same side of the surface.
TEST(FrondPlacement, GravityAndFoldBendTheRibs)
{
    SFrondModel flat;
    ASSERT_TRUE(flat.Compute());
    ASSERT_GE(flat.Frond()->m_vSpinePoints.size(), 2u);
    const SFrondSpinePoint& rFlat = flat.Frond()->m_vSpinePoints[1];
    const float fFlatZ = rFlat.m_vRibPositive.back().m_vPosition.z;

    SFrondModel heavy;
    SFrondModel::SetCurve(heavy.pFronds, "Shape:Gravity", 1.0f);
    SFrondModel::SetProfilePreset(heavy.pFronds, "Shape:Gravity", KindCurvePreset("Max"));
    ASSERT_TRUE(heavy.Compute());
    ASSERT_GE(heavy.Frond()->m_vSpinePoints.size(), 2u);
    const SFrondSpinePoint& rHeavy = heavy.Frond()->m_vSpinePoints[1];
    EXPECT_LT(rHeavy.m_vRibPositive.back().m_vPosition.z, fFlatZ - 0.1f);
    EXPECT_LT(rHeavy.m_vRibNegative.back().m_vPosition.z, fFlatZ - 0.1f);

    SFrondModel folded;
    SFrondModel::SetCurve(folded.pFronds, "Shape:Fold", 0.5f);
    ASSERT_TRUE(folded.Compute());
    ASSERT_GE(folded.Frond()->m_vSpinePoints.size(), 2u);
    const SFrondSpinePoint& rFolded = folded.Frond()->m_vSpinePoints[1];
    const EyeVec3 vNormal = rFolded.m_mOrientation.GetRow(0);
    const float fPositive = (rFolded.m_vRibPositive.back().m_vPosition - rFolded.m_vPosition).Dot(vNormal);
    const float fNegative = (rFolded.m_vRibNegative.back().m_vPosition - rFolded.m_vPosition).Dot(vNormal);
    EXPECT_GT(std::fabs(fPositive), 0.1f);
    EXPECT_GT(fPositive * fNegative, 0.0f);
}

TEST(FrondPlacement, SamplingARibInterpolatesAndExtrapolates)
{
    std::vector<SSpinePoint> vRib(3);
    for (int i = 0; i < 3; ++i)
    {
        vRib[i].m_vPosition = EyeVec3(static_cast<float>(i), 0.0f, 0.0f);
        vRib[i].m_fPercent = 0.5f * static_cast<float>(i);
        vRib[i].m_fDistance = static_cast<float>(i);
    }
    const std::pair<float, float> aCases[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {1.0f, 2.0f}, {1.5f, 3.0f}};
    for (const auto& [x, fExpected] : aCases)
    {
        SSpinePoint sOut;
        sOut.m_vPosition = EyeVec3(-9.0f, 0.0f, 0.0f);
        CFrondNode::SampleFrondRib(sOut, vRib, x, c_nWindModeOff);
        EXPECT_NEAR(sOut.m_vPosition.x, fExpected, 1e-5f) << x;
    }
    // A rib of one point leaves the output alone.
    SSpinePoint sOut;
    sOut.m_vPosition = EyeVec3(-9.0f, 0.0f, 0.0f);
    CFrondNode::SampleFrondRib(sOut, std::vector<SSpinePoint>(1), 0.5f, c_nWindModeOff);
    EXPECT_EQ(sOut.m_vPosition.x, -9.0f);
}

// A frond on the tree's root (no spine) is not placed and says it needs a branch parent.
TEST(FrondPlacement, AFrondWithoutABranchParentRaisesItsMessage)
{
    SFrondModel tree;
    CGenerator* pOnRoot = tree.AddFronds(tree.model.FindTreeGenerator());
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(pOnRoot->GetNodes().empty());
    CFrondNode* pFrond = static_cast<CFrondNode*>(pOnRoot->GetNodes().front());
    EXPECT_FALSE(pFrond->m_bValidPosition);
    EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
    EXPECT_TRUE(BranchTest::HasMessage(pOnRoot, pFrond, 57));
    // The frond on the trunk is placed and raises none.
    EXPECT_TRUE(tree.Frond()->m_bValidPosition);
    EXPECT_FALSE(BranchTest::HasMessage(tree.pFronds, tree.Frond(), 57));
}
} // namespace

namespace
{
// A parent spine of no point or of one point cannot carry a frond: each says why.
TEST(FrondPlacement, AParentSpineTooShortRaisesItsMessage)
{
    const std::pair<size_t, int32_t> aCases[] = {{0, 58}, {1, 59}};
    for (const auto& [nPoints, nMessage] : aCases)
    {
        SCOPED_TRACE(nMessage);
        SFrondModel tree;
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        ASSERT_TRUE(pFrond->m_bValidPosition);
        std::vector<SSpinePoint>& vSpine = tree.Trunk()->m_sLod0.m_vSpine;
        const std::vector<SSpinePoint> vKept = vSpine;
        vSpine.resize(nPoints);
        pFrond->AddMessage(-1);
        pFrond->ComputeNode();
        pFrond->ComputeGeometry();
        vSpine = vKept;
        tree.pFronds->m_cMessages.Collect();
        EXPECT_TRUE(BranchTest::HasMessage(tree.pFronds, pFrond, nMessage));
        EXPECT_FALSE(pFrond->m_bValidPosition);
        EXPECT_FALSE(pFrond->m_bHasSkin);
        EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
    }
}
} // namespace

// A material list whose rows all weigh nothing leaves no material to draw: the frond reports it and
// builds no surface.
namespace
{
// A frond model whose generators' material lists get their weight cells.
struct SFrondRowsModel : LeafMeshTest::SLeafAppHolder, SFrondModel
{
};
} // namespace

TEST(FrondPlacement, AMaterialListWithoutWeightRaisesMessage68AndBuildsNothing)
{
    SFrondRowsModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_NE(tree.Frond(), nullptr);
    ASSERT_GT(tree.Frond()->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
    EXPECT_FALSE(BranchTest::HasMessage(tree.pFronds, tree.Frond(), 68));

    auto* pList = dynamic_cast<EyeMultiProperty*>(
        tree.pFronds->GetDerivedProperties()[static_cast<size_t>(CFrondNode::eMaterial)]);
    ASSERT_NE(pList, nullptr);
    while (pList->GetRowCount() < 2 && pList->AddRow() != nullptr)
    {
    }
    ASSERT_GE(pList->GetRowCount(), 1u);
    int nWeights = 0;
    for (size_t r = 0; r < pList->GetRowCount(); ++r)
        for (size_t c = 0; c < pList->GetColumnCount(); ++c)
        {
            EyeProperty* pCell = pList->GetChild(static_cast<int>(r), static_cast<int>(c));
            if (pCell != nullptr && pCell->IsSplineProperty())
            {
                static_cast<CSplineProperty*>(pCell)->SetValue(r == 0 ? 0.0f : -2.0f);
                ++nWeights;
            }
        }
    ASSERT_GT(nWeights, 0);
    tree.Compute();
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    EXPECT_TRUE(BranchTest::HasMessage(tree.pFronds, pFrond, 68));
    EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
}
