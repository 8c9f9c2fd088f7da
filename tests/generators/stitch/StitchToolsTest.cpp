// The stitch's placement tools on a round upright trunk (radius 1, length 8, its axis the Z axis): centring
// in the trunk, pointing at the viewer, aligning with the trunk, reset, copy and paste of a placement (also
// onto a stitch of another generator) and the snap of a picked point onto the trunk; each read back from
// the placement the next compute makes of the anchor rows the tool wrote.

#include "tests/generators/stitch/StitchTestModel.h"

#include "model/graph/NodeServices.h"

namespace
{
// Stands in for the application while it lives: it can say that an undo step is being restored, and it
// counts the undo steps recorded.
class CStitchToolsApp : public EyeSysApp
{
  public:
    CStitchToolsApp() : EyeSysApp(Detach(this)) {}
    ~CStitchToolsApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetWindMode() override { return m_pPrevious->GetWindMode(); }
    bool IsRestoringUndo() override { return m_bRestoring; }
    EyeVec3 GetViewDirection() override { return m_vView; }
    void AddUndo(EyeBase* /*pObject*/, const std::string& strName, bool /*bCreated*/) override
    {
        m_vUndoSteps.push_back(strName);
    }

    bool m_bRestoring = false;
    EyeVec3 m_vView{0.0f, 1.0f, 0.0f};
    std::vector<std::string> m_vUndoSteps;

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious;
};

struct SStitchToolsAppHolder
{
    CStitchToolsApp m_cApp;
};

struct SToolsModel : SStitchToolsAppHolder, SStitchedChildModel
{
    SToolsModel() { CStitchNode::ForgetCopiedPlacement(); }
    ~SToolsModel() { CStitchNode::ForgetCopiedPlacement(); }
    // Computes and answers the stitch's axis (the third row of its frame).
    EyeVec3 Axis() const { return Stitch()->m_matStartFrame.GetRow(2); }
    EyeVec3 Start() const { return Stitch()->GetStartPosition(); }
    // The trunk's axis at height z.
    EyeVec3 OnAxis(float z) const
    {
        const EyeVec3 vFoot = Trunk()->GetStartPosition();
        return EyeVec3(vFoot.x, vFoot.y, vFoot.z + z);
    }
    // Presses a node-level button of the stitch as the property bar does.
    void Press(CStitchNode& r, CStitchNode::ERecord eRecord)
    {
        r.RefreshNodeProperties();
        EyeProperty* pButton = r.GetRecordProperty(r.GetPropertyRecords()[eRecord]);
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(r.IsDrivingProperty(pButton));
        pButton->SetBool(!pButton->GetBool());
    }
    std::vector<float> AnchorEdits() const
    {
        std::vector<float> v;
        for (int32_t n = CNode::eEditAnchorX; n <= CNode::eEditAnchorAngle; ++n)
            v.push_back(Stitch()->GetCommonEditFloat(n));
        return v;
    }
};

void ExpectNear(const EyeVec3& a, const EyeVec3& b, float fTolerance)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

EyeVec3 Unit(const EyeVec3& v)
{
    return v * (1.0f / v.Length());
}
} // namespace

TEST(StitchTools, CenterPutsAnOffAxisStitchBackInTheMiddleOfTheTrunk)
{
    SToolsModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    const EyeVec3 vOnAxis = tree.Start();
    ExpectNear(vOnAxis, tree.OnAxis(6.0f), 1e-3f);
    // Moved 0.4 off the axis, then centred.
    r.MoveAnchorTo(vOnAxis + EyeVec3(0.4f, -0.2f, 0.0f), r.GetAnchorBaseFrame());
    ASSERT_TRUE(tree.Compute());
    ExpectNear(tree.Start(), vOnAxis + EyeVec3(0.4f, -0.2f, 0.0f), 1e-3f);
    tree.Press(r, CStitchNode::eToolCenter);
    ASSERT_TRUE(tree.Compute());
    EXPECT_NEAR(tree.Start().x, vOnAxis.x, 0.03f);
    EXPECT_NEAR(tree.Start().y, vOnAxis.y, 0.03f);
    EXPECT_NEAR(tree.Start().z, vOnAxis.z, 0.25f);
    ASSERT_EQ(tree.m_cApp.m_vUndoSteps, std::vector<std::string>{"Center stitch"});
    EXPECT_NEAR(r.m_fToolRadius, 1.0f, 0.05f);
}

TEST(StitchTools, OrientTurnsTheAxisAtTheViewerAndAlignTurnsItBackAlongTheTrunk)
{
    SToolsModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    const EyeVec3 vStart = tree.Start();
    ExpectNear(tree.Axis(), EyeVec3(0.0f, 0.0f, 1.0f), 1e-3f);
    const EyeVec3 avViews[] = {Unit(EyeVec3(-1.0f, 0.0f, -1.0f)), Unit(EyeVec3(0.3f, -1.0f, -0.6f)),
                               EyeVec3(0.0f, 1.0f, 0.0f)};
    for (const EyeVec3& v : avViews)
    {
        SCOPED_TRACE(::testing::Message() << v.x << " " << v.y << " " << v.z);
        tree.m_cApp.m_vView = v;
        tree.Press(r, CStitchNode::eToolOrient);
        ASSERT_TRUE(tree.Compute());
        ExpectNear(tree.Axis(), v * -1.0f, 2e-3f);
        // Turning leaves the stitch where it is.
        ExpectNear(tree.Start(), vStart, 1e-3f);
    }
    // Tilted half-way over (without a band, which a tilted stitch could not build), then aligned with the
    // trunk by each length of walk.
    tree.SetInt(tree.pStitches, "Settings:Style", CStitchNode::eStyleDisabled);
    for (const auto& [eTool, nSteps] :
         {std::pair{CStitchNode::eToolAlignShort, 3}, std::pair{CStitchNode::eToolAlignMedium, 7},
          std::pair{CStitchNode::eToolAlignLong, 15}})
    {
        SCOPED_TRACE(nSteps);
        tree.m_cApp.m_vView = Unit(EyeVec3(-1.0f, 0.0f, -1.0f));
        tree.Press(r, CStitchNode::eToolOrient);
        ASSERT_TRUE(tree.Compute());
        ASSERT_TRUE(r.m_bValidPosition);
        ASSERT_NEAR(tree.Axis().z, 0.7071f, 1e-2f);
        tree.Press(r, eTool);
        ASSERT_TRUE(tree.Compute());
        EXPECT_GT(tree.Axis().z, 0.99f) << tree.Axis().x << " " << tree.Axis().y;
    }
    EXPECT_EQ(tree.m_cApp.m_vUndoSteps.size(), 3u + 3u + 3u);
    EXPECT_EQ(tree.m_cApp.m_vUndoSteps.back(), "Align stitch with parent");
    // A stitch that failed its ring fit is not aligned.
    tree.Press(r, CStitchNode::eToolOrient);
    ASSERT_TRUE(tree.Compute());
    const std::vector<float> vBefore = tree.AnchorEdits();
    r.m_bValidPosition = false;
    EXPECT_FALSE(r.AlignWithParent(15));
    EXPECT_EQ(tree.AnchorEdits(), vBefore);
}

TEST(StitchTools, ResetGivesTheStitchItsFirstPlacementBack)
{
    SToolsModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    const EyeVec3 vStart = tree.Start();
    const float fOffset = r.m_fGizmoOffset;
    ASSERT_NEAR(fOffset, 6.0f, 1e-3f);
    tree.m_cApp.m_vView = Unit(EyeVec3(-1.0f, 0.0f, -1.0f));
    tree.Press(r, CStitchNode::eToolOrient);
    r.MoveAnchorTo(vStart + EyeVec3(0.3f, 0.0f, -1.0f), r.GetAnchorBaseFrame());
    r.m_fGizmoOffset = 2.0f;
    ASSERT_TRUE(tree.Compute());
    ASSERT_GT((tree.Start() - vStart).Length(), 1.0f);
    tree.Press(r, CStitchNode::eToolReset);
    EXPECT_EQ(tree.AnchorEdits(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_NEAR(r.m_fGizmoOffset, fOffset, 1e-4f);
    ASSERT_TRUE(tree.Compute());
    ExpectNear(tree.Start(), vStart, 1e-3f);
    ExpectNear(tree.Axis(), EyeVec3(0.0f, 0.0f, 1.0f), 1e-3f);
}

TEST(StitchTools, CopyAndPasteCarryAPlacementOntoAStitchOfAnotherGenerator)
{
    SToolsModel tree;
    CGenerator* pOthers = tree.AddGeneratorOf<CStitchNode>(tree.pTrunks, "Other stitches");
    BranchTest::SBranchModel::FixSeeds(pOthers);
    tree.SetCurve(pOthers, "Generation:Frequency", 1.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(pOthers->GetNodes().size(), 1u);
    CStitchNode& rOther = *static_cast<CStitchNode*>(pOthers->GetNodes().front());
    rOther.m_fGizmoOffset = 2.5f;
    ASSERT_TRUE(tree.Compute());

    // Pasting before anything was copied changes nothing.
    EXPECT_FALSE(CStitchNode::HasCopiedPlacement());
    tree.Press(rOther, CStitchNode::eToolPaste);
    EXPECT_EQ(rOther.GetCommonEditFloat(CNode::eEditAnchorZ), 0.0f);
    EXPECT_EQ(rOther.GetCommonEditFloat(CNode::eEditAnchorAngle), 0.0f);

    CStitchNode& r = *tree.Stitch();
    tree.m_cApp.m_vView = Unit(EyeVec3(0.3f, -1.0f, -0.6f));
    tree.Press(r, CStitchNode::eToolOrient);
    r.MoveAnchorTo(tree.Start() + EyeVec3(0.2f, 0.1f, -0.5f), r.GetAnchorBaseFrame());
    ASSERT_TRUE(tree.Compute());
    const EyeVec3 vCopied = tree.Start();
    const EyeMatrix3 mCopied = r.m_matStartFrame;
    tree.Press(r, CStitchNode::eToolCopy);
    EXPECT_TRUE(CStitchNode::HasCopiedPlacement());

    ASSERT_GT((rOther.GetStartPosition() - vCopied).Length(), 2.0f);
    tree.Press(rOther, CStitchNode::eToolPaste);
    ASSERT_TRUE(tree.Compute());
    ExpectNear(rOther.GetStartPosition(), vCopied, 2e-3f);
    for (int nRow = 0; nRow < 3; ++nRow)
        ExpectNear(rOther.m_matStartFrame.GetRow(nRow), mCopied.GetRow(nRow), 2e-3f);
    // The stitch copied from keeps its placement.
    ExpectNear(tree.Start(), vCopied, 1e-4f);
}

TEST(StitchTools, APickedPointOnTheTrunkPlacesTheStitchInsideItUnderThePoint)
{
    SToolsModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    // The trunk's front at height 3 seen from the front, through the anchor's service.
    ASSERT_NE(g_sNodeServices.m_pfnSnapToSurfacePoint, nullptr);
    const EyeVec3 vPicked = tree.OnAxis(3.0f) + EyeVec3(0.0f, -1.0f, 0.0f);
    g_sNodeServices.m_pfnSnapToSurfacePoint(&r, vPicked, EyeVec3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(tree.Compute());
    ExpectNear(tree.Start(), tree.OnAxis(3.0f), 0.05f);
    EXPECT_NEAR(r.m_fToolRadius, 1.0f, 0.05f);
    // The axis leaves the trunk's foot toward the point and no further than the point's side.
    const EyeVec3 vFromFoot = Unit(vPicked - tree.OnAxis(0.0f));
    EXPECT_GE(tree.Axis().Dot(vFromFoot), 0.9f);
    EXPECT_GE(tree.Axis().z, vFromFoot.z - 1e-3f);

    // A point off the trunk finds no walls: the stitch stays.
    const std::vector<float> vBefore = tree.AnchorEdits();
    EXPECT_FALSE(
        r.SnapToSurfacePoint(tree.OnAxis(3.0f) + EyeVec3(6.0f, 0.0f, 0.0f), EyeVec3(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(tree.AnchorEdits(), vBefore);
}

TEST(StitchTools, ButtonsDoNothingWhileAnUndoStepIsRestored)
{
    SToolsModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    r.MoveAnchorTo(tree.Start() + EyeVec3(0.4f, 0.0f, 0.0f), r.GetAnchorBaseFrame());
    ASSERT_TRUE(tree.Compute());
    const std::vector<float> vMoved = tree.AnchorEdits();
    tree.m_cApp.m_bRestoring = true;
    for (CStitchNode::ERecord eTool :
         {CStitchNode::eToolCenter, CStitchNode::eToolOrient, CStitchNode::eToolAlignLong,
          CStitchNode::eToolReset, CStitchNode::eToolCopy, CStitchNode::eToolPaste})
    {
        SCOPED_TRACE(eTool);
        tree.Press(r, eTool);
        EXPECT_EQ(tree.AnchorEdits(), vMoved);
    }
    EXPECT_FALSE(CStitchNode::HasCopiedPlacement());
    EXPECT_TRUE(tree.m_cApp.m_vUndoSteps.empty());
    tree.m_cApp.m_bRestoring = false;
    tree.Press(r, CStitchNode::eToolReset);
    EXPECT_NE(tree.AnchorEdits(), vMoved);
}
