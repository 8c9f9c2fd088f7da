// How a spine node reacts to edits: hand drawing on and off, the start frame of a drawing, the wind resets
// and the small answers about seeds, skipped rows and materials.

#include "tests/generators/spine/SpineTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/NodeHandData.h"

#include <cmath>

using namespace SpineTest;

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
    };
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

TEST(SpineEdits, DrawingOnSilencesTheSpineAndOffBringsItBack)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_TRUE(pNode->GetValueBool(CSpineNode::eSpinePerturbance));
    // Moved and turned by the user before drawing.
    pNode->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.2f);
    pNode->EnsureCommonEdit(CNode::eEditRotation).SetOffsetFloat(0.1f);
    for (int nTimes = 0; nTimes < 2; ++nTimes)
    {
        pNode->SetHandDrawn(true, EyeVec3(), EyeMatrix3(), 1.0f);
        ASSERT_NE(pNode->m_pHandDrawn, nullptr);
        EXPECT_FALSE(pNode->GetValueBool(CSpineNode::eSpinePerturbance));
        EXPECT_EQ(pNode->GetCommonEditFloat(CNode::eEditPosition), 0.0f);
        EXPECT_EQ(pNode->GetCommonEditFloat(CNode::eEditRotation), 0.0f);
        pNode->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.3f);
    }
    pNode->m_pHandDrawnCurve = std::make_unique<SHandDrawnCurve>();
    // The last spine was grown procedurally: clearing answers false, and the node follows the generator again.
    pNode->m_bProcedural = true;
    EXPECT_FALSE(pNode->ClearHandDrawn());
    EXPECT_EQ(pNode->m_pHandDrawn, nullptr);
    EXPECT_EQ(pNode->m_pHandDrawnCurve, nullptr);
    EXPECT_TRUE(pNode->GetValueBool(CSpineNode::eSpinePerturbance));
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
        bool abShown[4];
    };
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
            EXPECT_EQ(pTemplate->IsSeedPropertyVisible(pSeed), c.abShown[i]) << aszSeeds[i];
        }
    }
    EXPECT_TRUE(pTemplate->SkipsGeneratorProperty(tree.pTrunks->FindProperty("Physics:Cap override")));
    EXPECT_FALSE(pTemplate->SkipsGeneratorProperty(tree.pTrunks->FindProperty("Physics:Bones")));

    pNode->m_nBranchMaterial = 3;
    pNode->m_nCapMaterial = 4;
    pNode->m_nFrondMaterial = 5;
    pNode->m_nFrondMeshInUse = 6;
    EXPECT_EQ(pNode->QueryIntValue(16), 3);
    EXPECT_EQ(pNode->QueryIntValue(50), 4);
    EXPECT_EQ(pNode->QueryIntValue(79), 5);
    EXPECT_EQ(pNode->QueryIntValue(2), 0);
    EXPECT_EQ(pNode->QuerySpineValue(79, 0.0f), 6.0f);
    EXPECT_EQ(pNode->QuerySpineValue(16, 0.0f), 0.0f);
    EXPECT_EQ(pNode->GetListGateRecord(), 179);
}

TEST(SpineEdits, WindCurvesGoBackToTheirDefaults)
{
    SSpineModel tree;
    CSplineProperty* pWeight = SSpineModel::Curve(tree.pTrunks, "Wind:Weight");
    CSplineProperty* pRotation = SSpineModel::Curve(tree.pTrunks, "Wind:Rotation");
    CSplineProperty* pRipple = SSpineModel::Curve(tree.pTrunks, "Wind:Fronds:Ripple scale");
    ASSERT_TRUE(pWeight != nullptr && pRotation != nullptr && pRipple != nullptr);
    pWeight->SetValue(3.0f);
    pWeight->SetVariance(2.0f);
    pRotation->SetValue(5.0f);
    pRipple->SetVariance(0.7f);
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    pTemplate->ApplyWindModeToProperties(tree.pTrunks->GetDerivedProperties(), 0);
    EXPECT_EQ(pWeight->m_fValue, 1.0f);
    EXPECT_EQ(pWeight->m_fVariance, 0.0f);
    EXPECT_EQ(pRotation->m_fValue, 0.0f);
    EXPECT_EQ(pRotation->m_fVariance, 1.0f);
    EXPECT_EQ(pRipple->m_fValue, 1.0f);
    EXPECT_EQ(pRipple->m_fVariance, 0.0f);
    // Without leaf-style fronds the weight grows from 0 at the base to 1 at the tip.
    ASSERT_NE(pWeight->m_pProfileCurve, nullptr);
    EXPECT_NEAR(EvaluateCurve(pWeight->m_pProfileCurve, 0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(EvaluateCurve(pWeight->m_pProfileCurve, 1.0f), 1.0f, 1e-4f);
    EXPECT_EQ(pWeight->m_pProfileCurve->GetControlPointCount(), 2);
}
