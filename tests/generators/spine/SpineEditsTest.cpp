// How a spine node reacts to edits: hand drawing on and off, the start frame of a drawing, the wind resets
// and the small answers about seeds, skipped rows and materials.

#include "tests/generators/spine/SpineTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/NodeHandData.h"
#include "support/HeadlessApp.h"

#include <cmath>
#include <memory>
#include <utility>

using namespace SpineTest;

// Each case grows a fresh tree, so no curve value carries over. Rows 1 and 0 are enough to check:
// in a rotation the third row follows from the other two.
TEST(SpineEdits, TheDrawingFrameTurnsByStartAngleAndRoll)
{
    struct SCase
    {
        float fStartAngle;
        float fRoll;
        EyeVec3 vRow1;
        EyeVec3 vRow0;
    };
    // Start angle 0.5: a quarter turn about X; roll 1: a half turn about Y.
    const SCase aCases[] = {
        {0.0f, 0.0f, EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(1.0f, 0.0f, 0.0f)},
        {0.5f, 0.0f, EyeVec3(0.0f, 0.0f, -1.0f), EyeVec3(1.0f, 0.0f, 0.0f)},
        {0.0f, 1.0f, EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(-1.0f, 0.0f, 0.0f)},
        // Both: the roll turns the tilted frame, Ry(b) x Rx(a) (the other order gives rows (0, 0, 1), (1, 0,
        // 0)).
        {0.5f, 0.5f, EyeVec3(0.0f, 0.0f, -1.0f), EyeVec3(0.0f, 1.0f, 0.0f)},
    };
    // The last case traced: roll 0.5 is a quarter turn about Y with rows (0, 0, 1) and (0, 1, 0)
    // for X and Y. Multiplied by the tilted frame, the first picks that frame's row 2, (0, 1, 0),
    // and the second keeps its row 1, (0, 0, -1).
    for (const SCase& c : aCases)
    {
        SSpineModel tree;
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Start angle", c.fStartAngle);
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Roll", c.fRoll);
        ASSERT_TRUE(tree.Compute());
        const EyeMatrix3 m = tree.Trunk()->GetHandDrawnFrame();
        EXPECT_LT((m.GetRow(1) - c.vRow1).Length(), 1e-5f) << c.fStartAngle << " " << c.fRoll;
        EXPECT_LT((m.GetRow(0) - c.vRow0).Length(), 1e-5f) << c.fStartAngle << " " << c.fRoll;
    }
}

TEST(SpineEdits, AWholeGeneratorGoingHandDrawnKeepsTheNodesOwnPerturbance)
{
    // The model's switch of one node silences the node's perturbance and its forces; the generator-wide
    // switch passes the keep flag, and the node keeps following its generator for both.
    for (bool bKeep : {false, true})
    {
        SCOPED_TRACE(bKeep);
        SSpineModel tree;
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        // The three starting states are asserted first, so that a silenced perturbance or force
        // further down can only come from the switch.
        ASSERT_TRUE(pNode->GetValueBool(CSpineNode::eSpinePerturbance));
        ASSERT_TRUE(pNode->m_bAllowForces);
        ASSERT_FALSE(pNode->IsHandDrawn());
        // Switching on answers false (only a switch off reports the cleared record), and the node is drawn.
        EXPECT_FALSE(tree.model.SetHandDrawn(pNode, true, true, bKeep));
        ASSERT_TRUE(pNode->IsHandDrawn());
        EXPECT_EQ(pNode->GetValueBool(CSpineNode::eSpinePerturbance), bKeep);
        // The array and its entry are both asserted before use, because a failed ASSERT leaves the
        // test while an EXPECT would run on into a null pointer.
        ASSERT_NE(pNode->m_apNodeProperties, nullptr);
        ASSERT_NE(pNode->m_apNodeProperties[CNode::ePropAllowForces], nullptr);
        EXPECT_EQ(pNode->m_apNodeProperties[CNode::ePropAllowForces]->GetBool(), bKeep);
    }
}

// Covers the node's own SetHandDrawn and ClearHandDrawn, called directly and not through the
// model's switch.
TEST(SpineEdits, DrawingOnSilencesTheSpineAndOffBringsItBack)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_TRUE(pNode->GetValueBool(CSpineNode::eSpinePerturbance));
    // Moved and turned by the user before drawing.
    pNode->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.2f);
    pNode->EnsureCommonEdit(CNode::eEditRotation).SetOffsetFloat(0.1f);
    // The second round draws a node that is already drawn. The 0.3 position offset set at the end
    // of the first round must be zeroed again, so the reset does not depend on the node having
    // been undrawn before.
    for (int nTimes = 0; nTimes < 2; ++nTimes)
    {
        pNode->SetHandDrawn(true, EyeVec3(), EyeMatrix3(), 1.0f);
        ASSERT_NE(pNode->m_pHandDrawn, nullptr);
        EXPECT_FALSE(pNode->GetValueBool(CSpineNode::eSpinePerturbance));
        EXPECT_EQ(pNode->GetCommonEditFloat(CNode::eEditPosition), 0.0f);
        EXPECT_EQ(pNode->GetCommonEditFloat(CNode::eEditRotation), 0.0f);
        pNode->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.3f);
    }
    // A curve is put in place by hand so that the null check after clearing has something to
    // prove.
    pNode->m_pHandDrawnCurve = std::make_unique<SHandDrawnCurve>();
    // The last spine was grown procedurally: clearing answers false, and the node follows the generator again.
    pNode->m_bProcedural = true;
    EXPECT_FALSE(pNode->ClearHandDrawn());
    EXPECT_EQ(pNode->m_pHandDrawn, nullptr);
    EXPECT_EQ(pNode->m_pHandDrawnCurve, nullptr);
    EXPECT_TRUE(pNode->GetValueBool(CSpineNode::eSpinePerturbance));
    // The drawing is already gone here, yet the answer is now true: in both calls it is the
    // opposite of m_bProcedural, whether or not there was a record to remove.
    pNode->m_bProcedural = false;
    EXPECT_TRUE(pNode->ClearHandDrawn());
}

TEST(SpineEdits, SmallAnswersAboutSeedsRowsAndMaterials)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    struct SCase
    {
        bool bBranch;
        bool bFrond;
        // Same order as aszSeeds below: spine, branch, frond, LOD. The two must be changed
        // together.
        bool abShown[4];
    };
    // With branches alone the frond seed is hidden, with fronds alone the branch seed; the spine
    // and LOD seeds show in both cases.
    const SCase aCases[] = {{true, false, {true, true, false, true}}, {false, true, {true, false, true, true}}};
    for (const SCase& c : aCases)
    {
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Branch", c.bBranch);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", c.bFrond);
        const char* aszSeeds[] = {"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:Frond", "Random Seeds:LOD"};
        for (int i = 0; i < 4; ++i)
        {
            EyeProperty* pSeed = tree.pTrunks->FindProperty(aszSeeds[i]);
            ASSERT_NE(pSeed, nullptr) << aszSeeds[i];
            // The test does not compute the tree again after switching the geometry types, so the
            // answer has to follow the generator's current properties.
            EXPECT_EQ(pTemplate->IsSeedPropertyVisible(pSeed), c.abShown[i]) << aszSeeds[i];
        }
    }
    EXPECT_TRUE(pTemplate->SkipsGeneratorProperty(tree.pTrunks->FindProperty("Physics:Cap override")));
    EXPECT_FALSE(pTemplate->SkipsGeneratorProperty(tree.pTrunks->FindProperty("Physics:Bones")));

    // Four different numbers, so that an answer taken from the wrong member shows up.
    pNode->m_nBranchMaterial = 3;
    pNode->m_nCapMaterial = 4;
    pNode->m_nFrondMaterial = 5;
    pNode->m_nFrondMeshInUse = 6;
    EXPECT_EQ(pNode->QueryIntValue(16), 3);
    EXPECT_EQ(pNode->QueryIntValue(50), 4);
    EXPECT_EQ(pNode->QueryIntValue(79), 5);
    EXPECT_EQ(pNode->QueryIntValue(2), 0);
    // The two queries number their answers separately: 79 gives the frond material (5) as an int
    // value but the frond mesh in use (6) as a spine value, and 16 is the branch material in the
    // first and 0 in the second.
    EXPECT_EQ(pNode->QuerySpineValue(79, 0.0f), 6.0f);
    EXPECT_EQ(pNode->QuerySpineValue(16, 0.0f), 0.0f);
    EXPECT_EQ(pNode->GetListGateRecord(), 179);
}

// Runs on the template node and the generator's properties alone; the tree is never computed.
TEST(SpineEdits, WindCurvesGoBackToTheirDefaults)
{
    SSpineModel tree;
    CSplineProperty* pWeight = SSpineModel::Curve(tree.pTrunks, "Wind:Weight");
    CSplineProperty* pRotation = SSpineModel::Curve(tree.pTrunks, "Wind:Rotation");
    CSplineProperty* pRipple = SSpineModel::Curve(tree.pTrunks, "Wind:Fronds:Ripple scale");
    ASSERT_TRUE(pWeight != nullptr && pRotation != nullptr && pRipple != nullptr);
    // Moved off the defaults first, so the reset has something to undo: the weight goes from 3
    // with variance 2 to 1 with variance 0, and the rotation's value from 5 to 0.
    pWeight->SetValue(3.0f);
    pWeight->SetVariance(2.0f);
    pRotation->SetValue(5.0f);
    pRipple->SetVariance(0.7f);
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    pTemplate->ApplyWindModeToProperties(tree.pTrunks->GetDerivedProperties(), 0);
    EXPECT_EQ(pWeight->m_fValue, 1.0f);
    EXPECT_EQ(pWeight->m_fVariance, 0.0f);
    EXPECT_EQ(pRotation->m_fValue, 0.0f);
    // Rotation is the exception among the three curves: its default value is 0 and the spread sits
    // in the variance, which goes to 1.
    EXPECT_EQ(pRotation->m_fVariance, 1.0f);
    EXPECT_EQ(pRipple->m_fValue, 1.0f);
    EXPECT_EQ(pRipple->m_fVariance, 0.0f);
    // Without leaf-style fronds the weight grows from 0 at the base to 1 at the tip.
    ASSERT_NE(pWeight->m_pProfileCurve, nullptr);
    EXPECT_NEAR(EvaluateCurve(pWeight->m_pProfileCurve, 0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(EvaluateCurve(pWeight->m_pProfileCurve, 1.0f), 1.0f, 1e-4f);
    // The checks at 0 and 1 would also pass for a curve with extra points in between; the count
    // rules that out.
    EXPECT_EQ(pWeight->m_pProfileCurve->GetControlPointCount(), 2);
}

namespace
{
// Records what a spine node asks of the application; it stands in for the application while it lives.
class CSpineEditsApp : public CHeadlessApp
{
  public:
    int GetEditMode() override { return 1; }
    // Answers a flag that the test flips itself, to act as if a document were loading.
    bool IsLoadingDocument() override { return m_bLoading; }
    void SetAllSelected(bool bSelected) override { m_vSetAllSelected.push_back(bSelected); }
    void SelectionChanged(bool) override { ++m_nSelectionChanged; }
    void SetPropertyBarFilter(const std::string& strText) override { m_vFilters.push_back(strText); }
    void RequestPropertyBarUpdate(bool bRebuild, bool bImmediate) override
    {
        // Kept as (rebuild, immediate) pairs in call order; the tests compare against that order.
        m_vBarUpdates.emplace_back(bRebuild, bImmediate);
    }
    // Drops the recorded calls but leaves m_bLoading alone, since that is a setting and not a
    // record. Tests call it after building the tree, so that only requests made by the step under
    // test are counted.
    void Clear()
    {
        m_vSetAllSelected.clear();
        m_nSelectionChanged = 0;
        m_vFilters.clear();
        m_vBarUpdates.clear();
    }

    bool m_bLoading = false;
    std::vector<bool> m_vSetAllSelected;
    int m_nSelectionChanged = 0;
    std::vector<std::string> m_vFilters;
    std::vector<std::pair<bool, bool>> m_vBarUpdates;
};

// Swaps the global application for a recording one within a scope. The unique_ptr member and the
// declared destructor make it neither copyable nor movable, so the old pointer is put back once.
struct SScopedSpineEditsApp
{
    SScopedSpineEditsApp() : m_pPrevious(g_pSysApp)
    {
        // The old pointer is already saved by the initializer list. The global is emptied before
        // the new application is constructed, so its constructor does not find the earlier one
        // there.
        g_pSysApp = nullptr;
        m_pApp = std::make_unique<CSpineEditsApp>();
    }
    ~SScopedSpineEditsApp()
    {
        // The application goes first and the pointer is restored last, so nothing its destructor
        // does to the global can overwrite the restored value.
        m_pApp.reset();
        g_pSysApp = m_pPrevious;
    }
    CSpineEditsApp* operator->() const { return m_pApp.get(); }

    // Only remembered, not owned; it may be null when no application existed before.
    EyeSysApp* m_pPrevious;
    std::unique_ptr<CSpineEditsApp> m_pApp;
};
} // namespace

TEST(SpineEdits, ARejectedPlacementLeavesTheSpineEmptyWhateverTheOtherBits)
{
    struct SCase
    {
        bool bRejected;
        bool bDeleted;
        bool bEmpty;
    };
    // Only the placement's rejection makes the node inactive.
    const SCase aCases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bRejected << c.bDeleted);
        SSpineModel tree;
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        // Proves that the first computation grew a spine, so an empty one afterwards comes from
        // the ComputeSpine call below.
        ASSERT_FALSE(pNode->m_apSpines[0]->empty());
        pNode->SetRejected(c.bRejected);
        pNode->m_bDeleted = c.bDeleted;
        pNode->ComputeSpine();
        EXPECT_EQ(pNode->m_apSpines[0]->empty(), c.bEmpty);
        // The geometry step of an inactive node builds nothing either.
        if (!c.bEmpty)
            continue;
        // Plants four points and a set skin flag on the emptied spine. Without them the geometry
        // step would have nothing to build from anyway, and the check would not show that it stops
        // because the node is inactive.
        pNode->m_apSpines[0]->assign(4, SSpinePoint());
        pNode->m_bHasSkin = true;
        pNode->ComputeGeometry();
        EXPECT_FALSE(pNode->m_bHasSkin);
        pNode->m_bDeleted = false;
    }
}

TEST(SpineEdits, TheGlobalWindButtonSelectsTheWindAloneAndClearsTheStatusText)
{
    // Declared before the tree, so the tree is destroyed first and the recording application
    // outlives every node.
    SScopedSpineEditsApp app;
    SSpineModel tree;
    // A generator without nodes still answers its buttons.
    CGenerator* pEmpty = tree.AddSpines(tree.pTrunks, 0, "Empty");
    ASSERT_TRUE(tree.Compute());
    ASSERT_TRUE(pEmpty->GetNodes().empty());
    app->Clear();
    pEmpty->OnPropertyChanged(pEmpty->FindProperty("Wind:Edit global wind"));
    // Comparing the whole vector also checks the number of calls: exactly one, with false.
    EXPECT_EQ(app->m_vSetAllSelected, std::vector<bool>{false});
    EXPECT_EQ(app->m_vFilters, std::vector<std::string>{""});
    EXPECT_EQ(app->m_nSelectionChanged, 1);
    // Asked through the kind's shared template (which has no generator), the toggle finds the
    // generator through the pressed row.
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    pTemplate->OnGeneratorPropertyChanged(tree.pTrunks->FindProperty("Hand Drawn:Toggle hand drawn"),
                                          tree.pTrunks->GetDerivedProperties());
    EXPECT_TRUE(tree.pTrunks->m_bHandDrawn);

    // The node's own row does the same; nothing while a document loads.
    CSpineNode* pNode = tree.Trunk();
    pNode->RefreshNodeProperties();
    EyeProperty* pRow = pNode->FindProperty("Wind:Edit global wind");
    ASSERT_NE(pRow, nullptr);
    app->Clear();
    app->m_bLoading = true;
    pNode->OnPropertyChanged(pRow);
    EXPECT_TRUE(app->m_vFilters.empty());
    app->m_bLoading = false;
    // The records are not cleared between the two presses, so the single entries expected below
    // also prove that the press during loading deselected nothing and reported no selection
    // change.
    pNode->OnPropertyChanged(pRow);
    EXPECT_EQ(app->m_vSetAllSelected, std::vector<bool>{false});
    EXPECT_EQ(app->m_vFilters, std::vector<std::string>{""});
    EXPECT_EQ(app->m_nSelectionChanged, 1);
}

TEST(SpineEdits, TheNodesToggleRowSwitchesTheNodesOwnDrawing)
{
    SScopedSpineEditsApp app;
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    pNode->RefreshNodeProperties();
    EyeProperty* pRow = pNode->FindProperty("Hand Drawn:Toggle hand drawn");
    ASSERT_NE(pRow, nullptr);
    ASSERT_FALSE(pNode->IsHandDrawn());
    app->Clear();
    pNode->OnPropertyChanged(pRow);
    EXPECT_TRUE(pNode->IsHandDrawn()) << "the node, not only its generator, is drawn";
    EXPECT_FALSE(tree.pTrunks->m_bHandDrawn);
    ASSERT_FALSE(app->m_vBarUpdates.empty());
    // Only the last request is compared; the switch may ask for others before it.
    EXPECT_EQ(app->m_vBarUpdates.back(), std::make_pair(true, true)) << "a full, immediate rebuild";
    // The same row pointer is pressed again, so the row has to survive the property update of the
    // first press.
    pNode->OnPropertyChanged(pRow);
    EXPECT_FALSE(pNode->IsHandDrawn());
}

TEST(SpineEdits, AChangedRowReactsByItsRecordsFlags)
{
    struct SCase
    {
        const char* szRow;
        int nValue;
        bool bSelected;
        // Expected number of requests with rebuild set and immediate not set; other combinations
        // are not counted.
        size_t nBarRebuilds;
    };
    const SCase aCases[] = {
        // Only the property bar changes, selected or not.
        {"Texture Coordinates:Layer", 2, false, 1u},
        // A rebuild only for a selected node.
        {"Branch:Welding:Enabled", 1, false, 0u},
        {"Branch:Welding:Enabled", 1, true, 1u},
        // No bar reaction at all.
        {"Spine:Disturbance seed", 17, true, 0u},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.szRow << " selected " << c.bSelected);
        SScopedSpineEditsApp app;
        SSpineModel tree;
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        if (c.bSelected)
            pNode->SetSelected(true);
        else
            pNode->RefreshNodeProperties();
        EyeProperty* pRow = pNode->FindProperty(c.szRow);
        ASSERT_NE(pRow, nullptr);
        app->Clear();
        pRow->SetInt(c.nValue);
        // The qualified name runs the base class's Update itself, without virtual dispatch. SetInt
        // only changes the row; the reactions are counted after this call.
        pNode->EyePropertyContainer::Update();
        size_t nRebuilds = 0;
        // For example, the requests (true, false), (true, true) and (false, false) would count as
        // 1.
        for (const std::pair<bool, bool>& rUpdate : app->m_vBarUpdates)
            nRebuilds += rUpdate.first && !rUpdate.second ? 1u : 0u;
        EXPECT_EQ(nRebuilds, c.nBarRebuilds);
    }
}

TEST(SpineEdits, TheSegmentStyleRowRetypesTheNodesCountRowsOnTheSpot)
{
    SScopedSpineEditsApp app;
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    pNode->RefreshNodeProperties();
    EyeProperty* pStyle = pNode->FindProperty("Segments:Style");
    EyeProperty* pCap = pNode->FindProperty("Segments:Cap");
    ASSERT_TRUE(pStyle != nullptr && pCap != nullptr);
    ASSERT_FALSE(pCap->IsSplineProperty());
    // In this order the expected type alternates: integer for 3, real for 0, integer for 1, real
    // for 2. Each step after the first needs a change, so a type left over from the step before
    // cannot pass.
    for (int nStyle : {3, 0, 1, 2})
    {
        pStyle->SetInt(nStyle);
        pNode->EyePropertyContainer::Update();
        // pCap was looked up once before the loop, so the existing row object must change its type
        // in place; a replacement row would go unnoticed here.
        EXPECT_EQ(pCap->GetType(), nStyle == 0 || nStyle == 2 ? EyeProperty::eReal : EyeProperty::eInteger)
            << nStyle;
    }
}
