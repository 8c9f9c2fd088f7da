// Small answers of the spine kind: the end of an interactive edit raising the generator's length, and
// the wind switch, the weight record and the button rows.

#include "tests/generators/spine/SpineTestSupport.h"

using namespace SpineTest;

TEST(SpineQueries, AnEditedLongerSpineRaisesTheLengthOfASingleNodeGenerator)
{
    struct SCase
    {
        int nFrequency;
        float fNodeLength;
        float fExpectedValue;
        bool bFlattened;
    };
    const SCase aCases[] = {
        {3, 12.0f, 20.0f, false}, // shorter than the generator with three nodes: nothing changes
        {1, 12.0f, 12.0f, true},  // a single node: the generator takes its length
        {3, 25.0f, 25.0f, true},  // longer than the generator: raised
    };
    for (const SCase& c : aCases)
    {
        SSpineModel tree;
        SSpineModel::SetCurve(tree.pTrunks, "Generation:Frequency", static_cast<float>(c.nFrequency));
        CSplineProperty* pLength = SSpineModel::Curve(tree.pTrunks, "Spine:Length");
        pLength->SetVariance(2.0f);
        pLength->m_vParentCurves.front().SetPreset(4);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(tree.pTrunks->GetNodes().size(), static_cast<size_t>(c.nFrequency));
        CSpineNode* pNode = tree.Trunk();
        pNode->m_fNodeLength = c.fNodeLength;
        pNode->CheckLengthLimit();
        SCOPED_TRACE(c.fNodeLength);
        EXPECT_FLOAT_EQ(pLength->m_fValue, c.fExpectedValue);
        EXPECT_EQ(pLength->m_fVariance, c.bFlattened ? 0.0f : 2.0f);
        EXPECT_EQ(EvaluateCurve(&pLength->m_vParentCurves.front(), 0.0f), c.bFlattened ? 1.0f : 0.0f);
        if (c.bFlattened)
        {
            ASSERT_NE(pLength->m_pProfileCurve, nullptr);
            EXPECT_FLOAT_EQ(EvaluateCurve(pLength->m_pProfileCurve, 0.3f), 1.0f);
        }
    }
}

TEST(SpineQueries, WindSwitchWeightRecordAndButtonRows)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    EXPECT_FALSE(pNode->IsWindWizardOptionOn());
    SSpineModel::SetBool(tree.pTrunks, "Wind:Apply", true);
    EXPECT_TRUE(pNode->IsWindWizardOptionOn());
    EXPECT_EQ(pNode->GetWindWizardCurveRecord(), 125);
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    EXPECT_TRUE(pTemplate->IsStructuralProperty(tree.pTrunks->FindProperty("Wind:Edit global wind")));
    EXPECT_TRUE(pTemplate->IsStructuralProperty(tree.pTrunks->FindProperty("Hand Drawn:Toggle hand drawn")));
    EXPECT_FALSE(pTemplate->IsStructuralProperty(tree.pTrunks->FindProperty("Spine:Length")));
    // Without node-level properties no row has a randomize button.
    EXPECT_FALSE(pNode->HasRandomizeButton(tree.pTrunks->FindProperty("Bifurcation:Seed")));
}

TEST(SpineQueries, NodePropertiesFollowTheNodesSegmentStyle)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    pNode->RefreshNodeProperties();
    ASSERT_TRUE(pNode->m_bHasNodeProperties);
    struct SCase
    {
        int nStyle;
        bool bLengthCount;
        bool bRadialCount;
    };
    for (const SCase& c :
         {SCase{0, false, false}, SCase{1, false, true}, SCase{2, true, false}, SCase{3, true, true}})
    {
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        SCOPED_TRACE(c.nStyle);
        EyeProperty* pLength = pNode->FindProperty("Segments:Length");
        ASSERT_NE(pLength, nullptr);
        ASSERT_TRUE(pLength->IsSplineProperty());
        EXPECT_EQ(static_cast<bool>(static_cast<CSplineProperty*>(pLength)->m_bIntegerValued),
                  c.bLengthCount);
        EyeProperty* pRadial = pNode->FindProperty("Segments:Radial");
        ASSERT_NE(pRadial, nullptr);
        EXPECT_EQ(static_cast<bool>(static_cast<CSplineProperty*>(pRadial)->m_bIntegerValued),
                  c.bRadialCount);
        for (const char* szName : {"Segments:Cap", "Segments:Frond shape"})
        {
            EyeProperty* pProperty = pNode->FindProperty(szName);
            ASSERT_NE(pProperty, nullptr) << szName;
            // Without a profile curve the node's own row is a plain number.
            ASSERT_FALSE(pProperty->IsSplineProperty()) << szName;
            EXPECT_EQ(pProperty->GetType(), c.bRadialCount ? EyeProperty::eInteger : EyeProperty::eReal)
                << szName;
        }
    }
}

TEST(SpineQueries, ChildrenReadTheRadiusOfTheTubeOrNone)
{
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    float fSecond = 0.0f;
    EXPECT_NEAR(pTrunk->GetRadiusAt(0.5f, 0, fSecond), 0.85f * pTrunk->m_fBaseRadius, 1e-5f);
    EXPECT_NEAR(fSecond, 0.85f * pTrunk->m_fBaseRadius, 1e-5f);
    // Without a tube there is no radius to lean on.
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Branch", false);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(tree.Trunk()->GetRadiusAt(0.5f, 0, fSecond), -1.0f);
    EXPECT_EQ(fSecond, -1.0f);
}

TEST(SpineQueries, CollectionsOfTheGeneratorAndTheChildren)
{
    SSpineModel tree;
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 2, "Limbs");
    const TAssetList vMeshes = {{"Twig", 4}, {"Cone", 7}};
    tree.pTrunks->UpdateMeshChoices(vMeshes);
    pLimbs->UpdateMeshChoices(vMeshes);
    tree.pTrunks->AddToCollection(7);
    pLimbs->AddToCollection(4);
    pLimbs->AddToCollection(7);
    ASSERT_TRUE(tree.Compute());
    std::vector<int32_t> vCollections;
    tree.Trunk()->CollectCollections(vCollections);
    std::sort(vCollections.begin(), vCollections.end());
    EXPECT_EQ(vCollections, (std::vector<int32_t>{4, 7}));
}
