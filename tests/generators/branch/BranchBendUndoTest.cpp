// A bend or a twist made through the node interface is one undo step of the document: undoing it gives
// back the unbent spine (and the bend list as it was), redoing it bends the spine again.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/graph/NodeHandData.h"

namespace
{
class BranchBendUndo : public CTreeDocumentTestBase
{
  protected:
    CNode* Trunk() { return m_pTrunks->GetNodes().empty() ? nullptr : m_pTrunks->GetNodes().front(); }
    std::vector<EyeVec3> Spine()
    {
        Model().MarkAllDirty();
        EXPECT_TRUE(Model().ComputeModel());
        std::vector<EyeVec3> v;
        if (CBranchNode* pTrunk = static_cast<CBranchNode*>(Trunk()))
            for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
                v.push_back(rPoint.m_vPosition);
        return v;
    }
    std::vector<EyeVec3> Frames()
    {
        std::vector<EyeVec3> v;
        if (CBranchNode* pTrunk = static_cast<CBranchNode*>(Trunk()))
            for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
                v.push_back(rPoint.m_mOrientation.GetRow(0));
        return v;
    }
    static float Farthest(const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
    {
        float f = a.size() == b.size() ? 0.0f : 1e30f;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            f = std::max(f, (a[i] - b[i]).Length());
        return f;
    }
    CGenerator* m_pTrunks = nullptr;
};

TEST_F(BranchBendUndo, EachDragIsOneStepThatUndoesAndRedoes)
{
    m_pTrunks = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(m_pTrunks, nullptr);
    BranchTest::SBranchModel::SetInt(m_pTrunks, "Segments:Accuracy", 11);
    const std::vector<EyeVec3> vStraight = Spine();
    const std::vector<EyeVec3> vStraightFrames = Frames();
    ASSERT_EQ(vStraight.size(), 11u);
    const size_t nStepsBefore = m_pDocument->m_vUndo.size();

    struct SCase
    {
        const char* szName;
        bool bTwist;
    };
    for (const SCase& c : {SCase{"bend", false}, SCase{"twist", true}})
    {
        SCOPED_TRACE(c.szName);
        // One drag of three steps, as the gizmo sends it.
        CNode* pNode = Trunk();
        ASSERT_NE(pNode, nullptr);
        const EyeVec3 vSide = static_cast<CBranchNode*>(pNode)->m_matStartFrame.GetRow(0);
        for (int nStep = 0; nStep < 3; ++nStep)
        {
            if (c.bTwist)
                pNode->ApplyBendSpan(0.4f, 0.6f, 30.0f * static_cast<float>(nStep + 1), nStep == 0, 0.0f);
            else
                pNode->ApplyBendAt(0.4f, 0.6f, vStraight[6], vStraight[6] + vSide * static_cast<float>(nStep + 1),
                                   nStep == 0, 0.25f, false);
            m_pDocument->FlushPendingUndo();
        }
        EXPECT_EQ(m_pDocument->m_vUndo.size(), nStepsBefore + 1);
        EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "Bend");
        const std::vector<EyeVec3> vEdited = Spine();
        const std::vector<EyeVec3> vEditedFrames = Frames();
        // A bend moves the spine; a twist keeps it and turns the frames.
        if (c.bTwist)
            EXPECT_GT(Farthest(vEditedFrames, vStraightFrames), 0.1f);
        else
            EXPECT_GT(Farthest(vEdited, vStraight), 0.5f);

        m_pDocument->Undo();
        EXPECT_LT(Farthest(Spine(), vStraight), 1e-4f);
        EXPECT_LT(Farthest(Frames(), vStraightFrames), 1e-4f);
        ASSERT_NE(Trunk(), nullptr);
        EXPECT_EQ(Trunk()->GetBendCount(), 0);

        m_pDocument->Redo();
        EXPECT_LT(Farthest(Spine(), vEdited), 1e-4f);
        EXPECT_LT(Farthest(Frames(), vEditedFrames), 1e-4f);
        ASSERT_NE(Trunk(), nullptr);
        EXPECT_EQ(Trunk()->GetBendCount(), 1);

        // Back to the unbent trunk for the next case.
        m_pDocument->Undo();
        EXPECT_LT(Farthest(Spine(), vStraight), 1e-4f);
    }
}
// Undoing and redoing a bend on a branch with material drops keeps the drops: the restored record
// carries them, and restoring clears the node's edits before it applies them. Undoing the drop itself
// takes it away.
TEST_F(BranchBendUndo, DropsSurviveUndoAndRedoOfALaterBend)
{
    m_pTrunks = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(m_pTrunks, nullptr);
    BranchTest::SBranchModel::SetInt(m_pTrunks, "Segments:Accuracy", 11);
    BranchTest::SBranchModel::SetInt(m_pTrunks, "UV Mapping:Tiling:Style", 2);
    const std::vector<EyeVec3> vStraight = Spine();
    ASSERT_EQ(vStraight.size(), 11u);
    auto Tiled = [&]() { return static_cast<CBranchNode*>(Trunk()); };
    ASSERT_NE(Tiled(), nullptr);
    ASSERT_NE(Tiled()->m_pUvTiling, nullptr);

    // Drop a material on the patch a ray from the side hits, as the tree window does.
    const std::vector<SSpinePoint>& vSpine = Tiled()->m_vSpine;
    const EyeVec3 vCentre = (vSpine[3].m_vPosition + vSpine[4].m_vPosition) * 0.5f;
    // Aimed between the frame's axes, away from the U seam and the patch edges around the branch.
    EyeVec3 vSide = vSpine[3].m_mOrientation.GetRow(0) + vSpine[3].m_mOrientation.GetRow(1) * 0.6f;
    vSide.Normalize();
    Tiled()->ApplyCutout(vCentre + vSide * 20.0f, vSide * -1.0f, -10);
    const int32_t nPatch = Tiled()->m_pUvTiling->m_nPickedPatch;
    ASSERT_GE(nPatch, 0);
    m_pDocument->AddUndo(Trunk(), "dropped material", false);
    ASSERT_TRUE(Tiled()->IsCutoutAt(9));
    m_pDocument->FlushPendingUndo();
    Spine();
    auto ExpectDrop = [&](const char* szWhen)
    {
        SCOPED_TRACE(szWhen);
        ASSERT_NE(Tiled(), nullptr);
        ASSERT_NE(Tiled()->m_pUvTiling, nullptr);
        ASSERT_EQ(Tiled()->m_pUvTiling->m_vDrops.size(), 1u);
        EXPECT_EQ(Tiled()->m_pUvTiling->m_vDrops[0].m_nMaterial, 9);
        EXPECT_EQ(Tiled()->m_pUvTiling->m_vDropIndices, std::vector<int32_t>{nPatch});
        // The computed patch shows it.
        EXPECT_EQ(Tiled()->GetPatchAssignment(nPatch).m_nMaterial, 9);
    };
    ExpectDrop("after the drop");

    const EyeVec3 vBendSide = Tiled()->m_matStartFrame.GetRow(0);
    Trunk()->ApplyBendAt(0.4f, 0.6f, vStraight[6], vStraight[6] + vBendSide, true, 0.25f, false);
    m_pDocument->FlushPendingUndo();
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "Bend");
    const std::vector<EyeVec3> vBent = Spine();
    EXPECT_GT(Farthest(vBent, vStraight), 0.5f);
    ExpectDrop("after the bend");

    m_pDocument->Undo();
    EXPECT_LT(Farthest(Spine(), vStraight), 1e-4f);
    ExpectDrop("after undoing the bend");

    m_pDocument->Redo();
    EXPECT_LT(Farthest(Spine(), vBent), 1e-4f);
    ExpectDrop("after redoing the bend");

    m_pDocument->Undo();
    m_pDocument->Undo();
    Spine();
    ASSERT_NE(Tiled(), nullptr);
    ASSERT_NE(Tiled()->m_pUvTiling, nullptr);
    EXPECT_TRUE(Tiled()->m_pUvTiling->m_vDrops.empty());
    EXPECT_NE(Tiled()->GetPatchAssignment(nPatch).m_nMaterial, 9);
}
} // namespace
