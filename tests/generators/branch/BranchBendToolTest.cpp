// The bend and twist tool: a drag is one bend with one undo step, later steps of the drag move it;
// the bends in effect are replayed on every compute (a plain bend keeps its segment lengths and
// carries the rest of the spine rigidly, a stretch changes the length, a twist turns the frames);
// a pivot at the last point records nothing and keeps the bends that can be redone.

#include "tests/generators/branch/BranchTestSupport.h"
#include "support/StandInApp.h"

#include "model/graph/NodeHandData.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// Counts the undo steps recorded while it lives.
class CBendUndoCounter : public CStandInApp
{
  public:
    void AddUndo(EyeBase* /*pObject*/, const std::string& strActionName, bool /*bCreated*/) override
    {
        vActions.push_back(strActionName);
    }
    std::vector<std::string> vActions;
};

// A straight trunk of 11 spine points.
struct SBendTrunk
{
    SBendTrunk()
    {
        SBranchModel::SetInt(tree.pTrunks, "Segments:Accuracy", 11);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        if (pTrunk != nullptr)
            for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
                vStraight.push_back(rPoint.m_vPosition);
    }
    bool Recompute()
    {
        pTrunk->Invalidate();
        return tree.model.ComputeModel();
    }
    EyeVec3 At(size_t i) const { return pTrunk->m_vSpine[i].m_vPosition; }
    // A drag sideways (along the start frame's first axis) from spine point 6, sent as the gizmo does,
    // through the node interface.
    void Drag(float fAmount, bool bNewDrag, bool bStretch = false, float fPivot = 0.4f)
    {
        const EyeVec3 vSide = pTrunk->m_matStartFrame.GetRow(0);
        CNode& rNode = *pTrunk;
        rNode.ApplyBendAt(fPivot, 0.6f, vStraight[6], vStraight[6] + vSide * fAmount, bNewDrag, 0.25f, bStretch);
    }
    void Twist(float fDegrees, bool bNewDrag)
    {
        CNode& rNode = *pTrunk;
        rNode.ApplyBendSpan(0.4f, 0.6f, fDegrees, bNewDrag, 0.0f);
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
    std::vector<EyeVec3> vStraight;
};

TEST(BranchBendTool, ABendMovesItsRangeAndCarriesTheRestRigidly)
{
    SBendTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    ASSERT_EQ(s.vStraight.size(), 11u);
    CBendUndoCounter cUndo;
    s.Drag(1.0f, true);
    s.Drag(2.0f, false);
    s.Drag(3.0f, false);
    // One drag: one bend, one undo step; the last step's point is kept.
    ASSERT_NE(s.pTrunk->m_pFreeHand, nullptr);
    ASSERT_EQ(s.pTrunk->m_pFreeHand->m_vBends.size(), 1u);
    EXPECT_EQ(cUndo.vActions, std::vector<std::string>{"Bend"});
    EXPECT_EQ(s.pTrunk->m_pFreeHand->m_nCurrentBendIndex, 1);
    ASSERT_TRUE(s.Recompute());
    ASSERT_EQ(s.pTrunk->m_vSpine.size(), 11u);
    for (size_t i = 0; i <= 4; ++i)
        EXPECT_NEAR((s.At(i) - s.vStraight[i]).Length(), 0.0f, 1e-4f) << i;
    for (size_t i = 5; i <= 10; ++i)
        EXPECT_GT((s.At(i) - s.vStraight[i]).Length(), 0.01f) << i;
    // Every segment keeps its length; beyond the range the spine stays straight.
    for (size_t i = 1; i < 11; ++i)
        EXPECT_NEAR((s.At(i) - s.At(i - 1)).Length(), (s.vStraight[i] - s.vStraight[i - 1]).Length(), 1e-3f) << i;
    const EyeVec3 vTail = (s.At(7) - s.At(6)).Normalized();
    for (size_t i = 8; i < 11; ++i)
        EXPECT_GT((s.At(i) - s.At(i - 1)).Normalized().Dot(vTail), 0.9999f) << i;
    // The bent spine's frames follow it.
    for (size_t i = 5; i + 1 < 11; ++i)
        EXPECT_GT(s.pTrunk->m_vSpine[i].m_mOrientation.GetRow(2).Dot((s.At(i) - s.At(i - 1)).Normalized()), 0.999f) << i;

    // A second drag is a second bend with its own undo step.
    s.Drag(1.0f, true);
    EXPECT_EQ(s.pTrunk->m_pFreeHand->m_vBends.size(), 2u);
    EXPECT_EQ(cUndo.vActions.size(), 2u);
}

TEST(BranchBendTool, AStretchChangesTheLength)
{
    SBendTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    const float fBefore = s.pTrunk->m_fSpineLength;
    s.Drag(3.0f, true, true);
    ASSERT_TRUE(s.Recompute());
    EXPECT_GT(s.pTrunk->m_fSpineLength, fBefore + 0.1f);
    // The points are re-spaced along the stretched spine from its base: the chords add up to about its
    // length, and the spacing before the bend is even.
    EXPECT_NEAR((s.At(0) - s.vStraight[0]).Length(), 0.0f, 1e-4f);
    float fChords = 0.0f;
    for (size_t i = 1; i < 11; ++i)
        fChords += (s.At(i) - s.At(i - 1)).Length();
    EXPECT_LE(fChords, s.pTrunk->m_fSpineLength * 1.001f);
    EXPECT_GT(fChords, s.pTrunk->m_fSpineLength * 0.95f);
    const float fStep = (s.At(1) - s.At(0)).Length();
    for (size_t i = 2; i <= 3; ++i)
        EXPECT_NEAR((s.At(i) - s.At(i - 1)).Length(), fStep, 1e-3f * fStep) << i;
    EXPECT_NEAR(fStep, s.pTrunk->m_fSpineLength / 10.0f, 1e-3f * fStep);
}

TEST(BranchBendTool, ATwistTurnsTheFramesBeyondItsRangeFully)
{
    SBendTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    std::vector<EyeMatrix3> vBefore;
    for (const SSpinePoint& rPoint : s.pTrunk->m_vSpine)
        vBefore.push_back(rPoint.m_mOrientation);
    CBendUndoCounter cUndo;
    s.Twist(90.0f, true);
    s.Twist(60.0f, false);
    EXPECT_EQ(cUndo.vActions, std::vector<std::string>{"Bend"});
    ASSERT_TRUE(s.Recompute());
    for (size_t i = 0; i < 11; ++i)
    {
        EXPECT_NEAR((s.At(i) - s.vStraight[i]).Length(), 0.0f, 1e-4f) << i;
        const float fCos = s.pTrunk->m_vSpine[i].m_mOrientation.GetRow(0).Dot(vBefore[i].GetRow(0));
        // Linear weight (curvature 0): 0 at the pivot, half at point 5, the full 60 degrees from 6.
        const float fExpected = i <= 4 ? 0.0f : i == 5 ? 30.0f : 60.0f;
        EXPECT_NEAR(std::acos(std::clamp(fCos, -1.0f, 1.0f)) * 57.29578f, fExpected, 0.05f) << i;
    }
}

TEST(BranchBendTool, BendIndexSelectsTheBendsInEffect)
{
    SBendTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    s.Drag(2.0f, true);
    s.Drag(1.0f, true);
    ASSERT_EQ(s.pTrunk->m_pFreeHand->m_vBends.size(), 2u);
    // Stepped back to 0: unbent though both bends stay.
    s.pTrunk->SetCurrentBend(0);
    ASSERT_TRUE(s.Recompute());
    for (size_t i = 0; i < 11; ++i)
        EXPECT_NEAR((s.At(i) - s.vStraight[i]).Length(), 0.0f, 1e-4f) << i;
    EXPECT_EQ(s.pTrunk->m_pFreeHand->m_vBends.size(), 2u);

    // A pivot at the last point: no bend, no undo step, and the two bends stay for redoing.
    s.pTrunk->SetCurrentBend(1);
    CBendUndoCounter cUndo;
    s.Drag(1.0f, true, false, 1.0f);
    EXPECT_TRUE(cUndo.vActions.empty());
    EXPECT_EQ(s.pTrunk->m_pFreeHand->m_vBends.size(), 2u);
    EXPECT_EQ(s.pTrunk->m_pFreeHand->m_nCurrentBendIndex, 1);

    // A new bend from index 1 drops the bend beyond it.
    s.Drag(1.0f, true);
    EXPECT_EQ(s.pTrunk->m_pFreeHand->m_vBends.size(), 2u);
    EXPECT_EQ(cUndo.vActions.size(), 1u);
    EXPECT_EQ(s.pTrunk->m_pFreeHand->m_nCurrentBendIndex, 2);
}

// The unbent spine the bends start from is kept sampled as the level-of-detail 0 spine is (not the
// dense walked spine): with no bend in effect the two are the same points.
TEST(BranchBendTool, BendSamplesFollowTheLevelZeroSampling)
{
    SBendTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    SBranchModel::SetCurve(s.tree.pTrunks, "Segments:Length:Absolute", 4.0f);
    SBranchModel::SetCurve(s.tree.pTrunks, "Segments:Length: + Relative", 0.0f);
    ASSERT_TRUE(s.Recompute());
    s.pTrunk = s.tree.Trunk();
    ASSERT_NE(s.pTrunk, nullptr);
    s.Drag(1.0f, true);
    s.pTrunk->SetCurrentBend(0);
    ASSERT_TRUE(s.Recompute());
    const std::vector<SSpinePoint>& vSamples = s.pTrunk->m_vBendSamples;
    const std::vector<SSpinePoint>& vLevel = s.pTrunk->m_sLod0.m_vSpine;
    ASSERT_EQ(s.pTrunk->m_vSpine.size(), 11u);
    ASSERT_LT(vLevel.size(), 11u);
    ASSERT_EQ(vSamples.size(), vLevel.size());
    for (size_t i = 0; i < vLevel.size(); ++i)
    {
        EXPECT_NEAR((vSamples[i].m_vPosition - vLevel[i].m_vPosition).Length(), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(vSamples[i].m_fPercent, vLevel[i].m_fPercent, 1e-5f) << i;
    }
}

// The gizmo's segments between two fractions.
TEST(BranchBendTool, SpineSegmentsOfARange)
{
    SBendTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    std::vector<EyeVec3> vPoints;
    s.pTrunk->CollectSpineRange(0.4f, 0.6f, vPoints);
    ASSERT_EQ(vPoints.size(), 4u);
    EXPECT_NEAR((vPoints[0] - s.vStraight[4]).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((vPoints[3] - s.vStraight[6]).Length(), 0.0f, 1e-5f);
    vPoints.clear();
    s.pTrunk->CollectSpineRange(1.0f, 1.0f, vPoints);
    EXPECT_TRUE(vPoints.empty());
}
} // namespace
