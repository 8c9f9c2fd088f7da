// What a leaf mesh shows and resets: its node-level rows and tabs, its small answers to the tree
// model, and the lightmap, wind-wizard and growth-wizard presets of its generator rows.

#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "generators/common/Manipulator.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A row that doesn't exist records a failure here, but a row that exists and is no spline row
// comes back as null without one. Callers therefore check the result themselves before they use
// it.
CSplineProperty* LeafMeshCurveRow(CGenerator* pGenerator, const char* szName)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    EXPECT_NE(pProperty, nullptr) << szName;
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Gives the node an edit of one of its values.
void AddLeafMeshEdit(CLeafMeshNode& rNode, int32_t nRecord, float fOffset)
{
    // The edit has to be appended before the index is taken: the first edit of a node gives a size
    // of 1 and so index 0. A second edit of the same record is appended too, and the record then
    // points at the newer one.
    rNode.m_vEdits.emplace_back();
    rNode.m_vEdits.back().SetOffsetFloat(fOffset);
    rNode.m_aNodeValues[nRecord].m_nEditIndex = static_cast<int16_t>(rNode.m_vEdits.size() - 1);
}
} // namespace

TEST(LeafMeshRows, NodeRowsAndTabs)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    // The row lookups and visibility questions below need the node's rows, so they are built first
    // and the flag is asserted before anything asks for them.
    pLeaf->RefreshNodeProperties();
    ASSERT_TRUE(pLeaf->m_bHasNodeProperties);
    auto Shown = [pLeaf](int32_t nRecord)
    {
        // A missing row is reported as a failure and then counts as hidden, so an expectation that
        // a row is hidden can't quietly pass because the row isn't there.
        EyeProperty* pRow = pLeaf->GetNodeRow(nRecord);
        EXPECT_NE(pRow, nullptr) << nRecord;
        return pRow != nullptr && pLeaf->IsPropertyVisible(pRow);
    };
    EXPECT_FALSE(pLeaf->IsPropertyVisible(pLeaf->m_apNodeProperties[CNode::ePropNumChildren]));
    // Each case pairs a wind mode with one row of that mode and one row that belongs to another.
    // In mode 6 the games lock shows and the visual effects weight doesn't; in mode 7 the visual
    // effects group shows and the games cross doesn't.
    const struct
    {
        int m_nMode;
        int32_t m_nShown;
        int32_t m_nHidden;
    } aCases[] = {{6, CLeafMeshNode::eWindGamesLock, CLeafMeshNode::eWindVfxWeight},
                  {7, CLeafMeshNode::eWindVfxGroup, CLeafMeshNode::eWindGamesCross},
                  {8, CLeafMeshNode::eWindLumberyardCross, CLeafMeshNode::eWindLegacyWeight},
                  {9, CLeafMeshNode::eWindLegacyLock, CLeafMeshNode::eWindLumberyardWeight}};
    for (const auto& c : aCases)
    {
        tree.SetWindMode(c.m_nMode);
        EXPECT_TRUE(Shown(c.m_nShown)) << c.m_nMode;
        EXPECT_FALSE(Shown(c.m_nHidden)) << c.m_nMode;
        // These rows stay hidden in all four modes of the table, the general wind rows among them,
        // while the size row stays visible throughout.
        for (int32_t nPlain :
             {CLeafMeshNode::eSizeIncrease, CLeafMeshNode::eMeshLod, CLeafMeshNode::eWindScalar,
              CLeafMeshNode::eWindGroup, CLeafMeshNode::eWindSeed, CLeafMeshNode::eWindLock,
              CLeafMeshNode::eWindCross, CLeafMeshNode::eOrientationStyle})
            EXPECT_FALSE(Shown(nPlain)) << nPlain;
        EXPECT_TRUE(Shown(CLeafMeshNode::eSize));
    }

    // The node's own weld decides whether its "Leaves:Keep failed welds" can be edited.
    for (bool bWeld : {true, false})
    {
        BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Weld", bWeld);
        ASSERT_TRUE(tree.Compute());
        // The model has just been computed again, so the leaf is fetched anew and its rows are
        // refreshed before they are looked up.
        CLeafMeshNode* pWelded = tree.Leaves().at(0);
        pWelded->RefreshNodeProperties();
        ASSERT_EQ(pWelded->GetValueBool(CLeafMeshNode::eWeld), bWeld);
        EyeProperty* pKeep = pWelded->GetNodeRow(CLeafMeshNode::eKeepFailedWelds);
        ASSERT_NE(pKeep, nullptr);
        // The answer is dropped on purpose. The visibility question is asked for its effect on the
        // row's editable flag, which is what the next line reads.
        pWelded->IsPropertyVisible(pKeep);
        EXPECT_EQ(pKeep->m_bEditable, bWeld);
    }
    pLeaf = tree.Leaves().at(0);

    // The switch sits on the model and takes effect on the next visibility question, with no new
    // compute in between.
    tree.model.m_bComputeVertexColors = false;
    EXPECT_FALSE(Shown(CLeafMeshNode::eColorRedValue));
    tree.model.m_bComputeVertexColors = true;
    EXPECT_TRUE(Shown(CLeafMeshNode::eColorRedValue));

    // Name and filter of each tab are joined into one string, so a single comparison covers the
    // names, the filters, the number of tabs and their order. Within a filter, "|" separates the
    // alternatives.
    std::vector<SPropertyTab> vTabs;
    pLeaf->GetPropertyTabs(vTabs, nullptr);
    std::vector<std::string> vNames;
    for (const SPropertyTab& rTab : vTabs)
        vNames.push_back(rTab.m_strTabName + "=" + rTab.m_strFilter);
    EXPECT_EQ(vNames,
              (std::vector<std::string>{
                  "Gen=Generation:", "Skin=Leaves:|Lighting:|Deformation:", "Forces=Forces:",
                  "Orientation=Local Orientation:|Sensitivity:|Adjustments:|Deformation:",
                  "Lighting=Lighting:|Material:|Lightmap", "Material=Season|Leaves:Type|Vertex Color:",
                  "LOD=Dynamic LOD:", "Animation=Wind|Growth", "Collision=Collision:"}));
}

TEST(LeafMeshAnswers, SizeAreaSphereAndAlignment)
{
    LeafMeshTest::SLeafModel tree(1);
    // The three curves are set before the compute, because the leaf's answers below are expected
    // to reflect the values it took over at that point.
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Leaves:Size", 2.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Forces:Align:Amount", 0.75f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Dynamic LOD:Weight", 3.0f);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    const float s = pLeaf->m_fLeafSize;
    ASSERT_GT(s, 0.0f);
    EXPECT_FLOAT_EQ(pLeaf->GetLength(), s);
    // This is the area of a disc whose diameter is the leaf size: a size of 2 gives 3.1415927 * 4
    // / 4, about 3.14.
    EXPECT_FLOAT_EQ(pLeaf->GetSurfaceArea(), 3.1415927f * s * s / 4.0f);
    // The four floats are a sphere: the leaf's position in the first three and a radius of a third
    // of the leaf size in the last. A size of 3 gives a radius of 1.
    float af[4] = {};
    pLeaf->GetLeafDimensions(af);
    EXPECT_EQ(EyeVec3(af[0], af[1], af[2]), pLeaf->m_vLeafPosition);
    EXPECT_FLOAT_EQ(af[3], s / 3.0f);
    EXPECT_FLOAT_EQ(pLeaf->GetForceAlignStrength(), 0.75f);
    EXPECT_FLOAT_EQ(pLeaf->GetLodScale(1), 3.0f);
    EyeVec3 vFirst, vSecond;
    // Starting at -1 makes sure that the 1 expected below was written by the call.
    int32_t nRow = -1;
    pLeaf->GetAlignmentAxes(vFirst, vSecond, nRow);
    EXPECT_EQ(vFirst, EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(vSecond, EyeVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(nRow, 1);
    EXPECT_EQ(pLeaf->GetCardShape(), 4);
    EXPECT_EQ(pLeaf->GetWindWizardCurveRecord(), 24);
}

TEST(LeafMeshResets, GrowthWizardPresets)
{
    LeafMeshTest::SLeafModel tree(1);
    // The presets are run on the template node but write to the generator's rows, which are passed
    // in. The rows can therefore be read back directly, without computing the model.
    CLeafMeshNode* pTemplate = static_cast<CLeafMeshNode*>(tree.pLeaves->GetTemplateNode());
    const TGeneratorProperties& vRows = tree.pLeaves->GetDerivedProperties();
    EyeProperty* pStyle = tree.pLeaves->FindProperty("Growth:Timing:Style");
    ASSERT_NE(pStyle, nullptr);
    for (bool bInPlace : {true, false})
    {
        // Growing in place gives style 0 and the other choice gives style 1. Running both in turn
        // shows that the second run overwrites what the first one set.
        pTemplate->ApplyGeneratorDefaults(vRows, bInPlace, 1);
        EXPECT_EQ(pStyle->GetInt(), bInPlace ? 0 : 1);
    }
    // The tree model's wizard run carries its in-place choice to the leaf template.
    for (bool bInPlace : {true, false, true})
    {
        // The loop above left the style at 1, so the three runs take it to 0, 1 and 0 again. Each
        // pass has to change the value, and a run that failed to reach the template would show at
        // once.
        tree.model.ApplyGrowthWizard(bInPlace);
        EXPECT_EQ(pStyle->GetInt(), bInPlace ? 0 : 1) << bInPlace;
    }

    const struct
    {
        const char* m_szName;
        float m_fValue;
        float m_fVariance; // -1: not set by the wizard
    } aCases[] = {
        {"Growth:Speed scale", 0.75f, 0.25f},           {"Growth:Smoothing", 0.2f, -1.0f},
        {"Growth:Timing:Start %", 0.1f, 0.05f},         {"Growth:Transitions:Orientation", 1.0f, -1.0f},
        {"Growth:Transitions:Curl", -0.5f, -1.0f},      {"Growth:Transitions:Fold", -0.25f, -1.0f},
        {"Growth:Timing:Offset", 10.0f, 10.0f},         {"Growth:Noise:Wobble:Amount", 0.1f, 0.05f},
        {"Growth:Noise:Wobble:Frequency", 2.0f, -1.0f}, {"Growth:Noise:Speed:Amount", 0.5f, 0.1f},
        {"Growth:Noise:Speed:Frequency", 5.0f, -1.0f}};
    for (const auto& c : aCases)
    {
        // The values are read after the last run above, the in-place one.
        CSplineProperty* pCurve = LeafMeshCurveRow(tree.pLeaves, c.m_szName);
        ASSERT_NE(pCurve, nullptr);
        EXPECT_FLOAT_EQ(pCurve->m_fValue, c.m_fValue) << c.m_szName;
        // A variance of -1 in the table marks a row whose variance isn't checked.
        // "Growth:Smoothing" is such a row, while "Growth:Speed scale" must have 0.25.
        if (c.m_fVariance >= 0.0f)
        {
            EXPECT_FLOAT_EQ(pCurve->m_fVariance, c.m_fVariance) << c.m_szName;
        }
        // The presets have been applied five times by now, twice on the template and three times
        // through the model, and there is still one parent curve. Repeated runs must not pile up
        // curves.
        ASSERT_EQ(pCurve->m_vParentCurves.size(), 1u) << c.m_szName;
    }
    // Curl and fold fade from full at the start of growth to none at its end.
    for (const char* szName : {"Growth:Transitions:Curl", "Growth:Transitions:Fold"})
    {
        CSplineProperty* pCurve = LeafMeshCurveRow(tree.pLeaves, szName);
        ASSERT_NE(pCurve->m_pProfileCurve, nullptr);
        EXPECT_NEAR(EvaluateCurve(pCurve->m_pProfileCurve, 0.0f), 1.0f, 1e-4f) << szName;
        EXPECT_NEAR(EvaluateCurve(pCurve->m_pProfileCurve, 1.0f), 0.0f, 1e-4f) << szName;
        // The end points alone wouldn't rule out a dip or a bump between them, so two inner points
        // are compared as well to see that the curve falls.
        EXPECT_GT(EvaluateCurve(pCurve->m_pProfileCurve, 0.25f),
                  EvaluateCurve(pCurve->m_pProfileCurve, 0.75f));
    }
}

TEST(LeafMeshResets, WindWizardActsInTheVisualEffectsModeOnly)
{
    LeafMeshTest::SLeafModel tree(1);
    CLeafMeshNode* pTemplate = static_cast<CLeafMeshNode*>(tree.pLeaves->GetTemplateNode());
    const TGeneratorProperties& vRows = tree.pLeaves->GetDerivedProperties();
    CSplineProperty* pWeight = LeafMeshCurveRow(tree.pLeaves, "Wind:VFX:Weight");
    EyeProperty* pGroup = tree.pLeaves->FindProperty("Wind:VFX:Group");
    ASSERT_NE(pWeight, nullptr);
    ASSERT_NE(pGroup, nullptr);
    // 0.6 is a marker: it differs from the 0 that one of the presets writes, so it shows whether
    // the weight was touched.
    pWeight->SetValue(0.6f);
    {
        // The inner block ends this mode's scope before the object for mode 7 is created.
        BranchTest::CScopedWindMode cMode(6);
        // Both choices would be visible if they acted: 2 sets the weight to 0 and 1 sets the group
        // to 1, as the second half of the test shows. In mode 6 the weight stays at 0.6 and the
        // group at 0.
        pTemplate->ApplyWindMode(vRows, 2, false);
        pTemplate->ApplyWindMode(vRows, 1, false);
        EXPECT_FLOAT_EQ(pWeight->m_fValue, 0.6f);
        EXPECT_EQ(pGroup->GetInt(), 0);
    }
    BranchTest::CScopedWindMode cMode(7);
    // Choice 1 puts the leaf in group 1 and changes the weight's profile, but keeps its value at
    // 0.6.
    pTemplate->ApplyWindMode(vRows, 1, false);
    EXPECT_EQ(pGroup->GetInt(), 1);
    EXPECT_FLOAT_EQ(pWeight->m_fValue, 0.6f);
    ASSERT_NE(pWeight->m_pProfileCurve, nullptr);
    EXPECT_FLOAT_EQ(EvaluateCurve(pWeight->m_pProfileCurve, 0.0f), 1.0f); // "Max"
    // Choice 0 goes back to group 0 and swaps the profile for a rising one, worth about 0.5
    // halfway. The tolerance of 0.05 leaves room for the shape of the curve.
    pTemplate->ApplyWindMode(vRows, 0, false);
    EXPECT_EQ(pGroup->GetInt(), 0);
    EXPECT_NEAR(EvaluateCurve(pWeight->m_pProfileCurve, 0.5f), 0.5f, 0.05f); // "Linear growth"
    // Choice 2 is the one that clears the weight's value. It is compared exactly because the
    // preset writes a plain 0.
    pTemplate->ApplyWindMode(vRows, 2, false);
    EXPECT_EQ(pWeight->m_fValue, 0.0f);
    EXPECT_EQ(pGroup->GetInt(), 0);
}

// The model's lightmap command (the "Reset lightmap scalars" menu entry) reaches every leaf mesh's
// node edit, the generator row and each force's lightmap scale, and leaves the model to be rebuilt.
TEST(LeafMeshResets, TheModelCommandResetsEveryLeafAndTheGeneratorRow)
{
    LeafMeshTest::SLeafModel tree(3);
    ASSERT_TRUE(tree.Compute());
    CSplineProperty* pLightmap = LeafMeshCurveRow(tree.pLeaves, "Lightmap:Weight");
    ASSERT_NE(pLightmap, nullptr);
    pLightmap->SetValue(0.4f);
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 3u);
    for (CLeafMeshNode* pLeaf : vLeaves)
    {
        // Two edits go on each leaf: the lightmap one has to disappear, and the size one is the
        // control that has to survive the command.
        AddLeafMeshEdit(*pLeaf, CLeafMeshNode::eLightmapWeight, 0.5f);
        AddLeafMeshEdit(*pLeaf, CLeafMeshNode::eSize, 0.5f);
    }
    // A force with a lightmap scale of its own.
    std::unique_ptr<CForceObject> pForce(new CForceObject(&tree.model));
    EyeProperty* pForceScale = pForce->FindProperty("Mesh:Material:Lightmap:Scale");
    ASSERT_NE(pForceScale, nullptr);
    pForceScale->SetReal(0.25);
    // The model's list holds a plain pointer while the unique_ptr keeps ownership.
    tree.model.m_vForces.push_back(pForce.get());
    // Both flags are cleared beforehand, so finding them set afterwards can only be the work of
    // the command.
    tree.model.m_bInvalidateRendering = false;
    tree.model.m_bUnwrapStale = false;

    tree.model.ResetLightmapScalars();
    // The force is taken off the list before its owner goes out of scope. It is destroyed before
    // the tree, and the model would otherwise be left with a pointer to a deleted object.
    tree.model.m_vForces.pop_back();

    EXPECT_DOUBLE_EQ(pForceScale->GetReal(), 1.0);

    for (CLeafMeshNode* pLeaf : vLeaves)
    {
        EXPECT_FALSE(pLeaf->IsDerivedValueActive(CLeafMeshNode::eLightmapWeight));
        EXPECT_TRUE(pLeaf->IsDerivedValueActive(CLeafMeshNode::eSize));
    }
    EXPECT_EQ(pLightmap->m_fValue, 0.0f);
    // The list is checked before its front element is read, since front() on an empty vector is
    // undefined.
    ASSERT_FALSE(pLightmap->m_vParentCurves.empty());
    EXPECT_FLOAT_EQ(EvaluateCurve(&pLightmap->m_vParentCurves.front(), 0.3f), 1.0f); // "Max"
    EXPECT_TRUE(tree.model.m_bInvalidateRendering);
    EXPECT_TRUE(tree.model.m_bUnwrapStale);
}

TEST(LeafMeshResets, LightmapAndWindEdits)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pTemplate = static_cast<CLeafMeshNode*>(tree.pLeaves->GetTemplateNode());
    CSplineProperty* pLightmap = LeafMeshCurveRow(tree.pLeaves, "Lightmap:Weight");
    ASSERT_NE(pLightmap, nullptr);
    pLightmap->SetValue(0.4f);
    // This half concerns the generator's row, which the template resets. The node's own edits are
    // a separate matter and are handled by ResetLightmapScalars further down.
    pTemplate->ApplyLightmapDefaults(tree.pLeaves->GetDerivedProperties());
    EXPECT_EQ(pLightmap->m_fValue, 0.0f);
    ASSERT_FALSE(pLightmap->m_vParentCurves.empty());
    EXPECT_FLOAT_EQ(EvaluateCurve(&pLightmap->m_vParentCurves.front(), 0.3f), 1.0f); // "Max"

    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    AddLeafMeshEdit(*pLeaf, CLeafMeshNode::eLightmapWeight, 0.5f);
    AddLeafMeshEdit(*pLeaf, CLeafMeshNode::eSize, 0.5f);
    // The edit must be active first, or the check after the reset would prove nothing.
    ASSERT_TRUE(pLeaf->IsDerivedValueActive(CLeafMeshNode::eLightmapWeight));
    pLeaf->ResetLightmapScalars();
    EXPECT_FALSE(pLeaf->IsDerivedValueActive(CLeafMeshNode::eLightmapWeight));
    EXPECT_TRUE(pLeaf->IsDerivedValueActive(CLeafMeshNode::eSize));

    // The wind edits of the wind mode of the leaf's own model (6 games, 7 visual effects, 8 Lumberyard)
    // go; another mode's stay, and so do all of them in a model without wind (9). The active window's
    // mode, here always a different one, does not decide.
    const struct
    {
        // The first three cases edit rows of the model's own mode and expect them to go. The next
        // two edit rows of a mode that only the window has, and the last uses a model without
        // wind; in those the edits stay.
        int m_nModelMode;
        int m_nWindowMode;
        int32_t m_nWeight;
        bool m_bReset;
    } aCases[] = {
        {6, 7, CLeafMeshNode::eWindGamesWeight, true},      {7, 6, CLeafMeshNode::eWindVfxWeight, true},
        {8, 6, CLeafMeshNode::eWindLumberyardWeight, true}, {7, 6, CLeafMeshNode::eWindGamesWeight, false},
        {6, 7, CLeafMeshNode::eWindVfxWeight, false},       {9, 3, CLeafMeshNode::eWindLegacyWeight, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_nModelMode << " " << c.m_nWindowMode << " " << c.m_nWeight);
        tree.SetWindMode(c.m_nModelMode);
        BranchTest::CScopedWindMode cMode(c.m_nWindowMode);
        AddLeafMeshEdit(*pLeaf, c.m_nWeight, 0.5f);
        // The record after the weight is edited too, so the reset is seen to reach beyond the
        // weight row. This relies on the two records being neighbours in the enumeration and
        // belonging to the same mode.
        AddLeafMeshEdit(*pLeaf, c.m_nWeight + 1, 0.5f);
        pLeaf->ResetWindPropertyEdits();
        EXPECT_EQ(pLeaf->IsDerivedValueActive(c.m_nWeight), !c.m_bReset);
        EXPECT_EQ(pLeaf->IsDerivedValueActive(c.m_nWeight + 1), !c.m_bReset);
        // Cases that keep their edits would hand them on to later ones, so both records are
        // cleared by hand before the next pass.
        pLeaf->ResetDerivedEdit(c.m_nWeight);
        pLeaf->ResetDerivedEdit(c.m_nWeight + 1);
    }
}

TEST(LeafMeshManipulators, EightRecordsFromTheFirstIndex)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    pLeaf->RefreshNodeProperties();
    // Three entries are already taken, as if by other nodes. The leaf has to remember 3 as its
    // first index and append eight, which makes 11.
    std::vector<void*> vRoom(3, nullptr);
    pLeaf->AddManipulators(vRoom);
    EXPECT_EQ(pLeaf->m_nFirstManipulator, 3);
    ASSERT_EQ(vRoom.size(), 11u);

    // The record list has the same length as the slot list, because the leaf writes at its
    // remembered index and not from the front.
    std::vector<SManipulator> vList(11);
    pLeaf->BuildManipulators(vList, nullptr);
    // The first six records are the dials. The three rotations have no value index (-1) and dial
    // mode 0, while size, fold and curl carry a value index and use dial mode 1.
    const struct
    {
        const char* m_szName;
        int32_t m_nKind;
        int32_t m_nRecord; // -1: a common row
        int32_t m_nValueIndex;
        float m_fInner;
        float m_fArcDegrees;
        int32_t m_nSegments;
        float m_fDrag;
        uint8_t m_uDialMode;
    } aCases[] = {{"Up rotation", 4, CLeafMeshNode::eFinalUp, -1, 2.0f, 25.0f, 49, 500.0f, 0},
                  {"Right rotation", 4, CLeafMeshNode::eFinalRight, -1, 2.0f, 25.0f, 49, -500.0f, 0},
                  {"Out rotation", 4, CLeafMeshNode::eFinalOut, -1, 2.0f, 25.0f, 49, 500.0f, 0},
                  {"Size", 4, CLeafMeshNode::eSize, 0, 2.6f, 12.0f, 23, 100.0f, 1},
                  {"Fold", 4, CLeafMeshNode::eDeformFold, 14, 3.2749999f, 6.0f, 11, 500.0f, 1},
                  {"Curl", 4, CLeafMeshNode::eDeformCurl, 15, 3.4999998f, 6.0f, 11, 500.0f, 1}};
    for (size_t k = 0; k < 6; ++k)
    {
        const auto& c = aCases[k];
        const SManipulator& r = vList[3 + k];
        EXPECT_EQ(r.m_strName, c.m_szName);
        EXPECT_EQ(r.m_pOwner, pLeaf);
        EXPECT_EQ(r.m_nKind, c.m_nKind);
        EXPECT_EQ(r.m_pProperty, pLeaf->GetNodeRow(c.m_nRecord)) << c.m_szName;
        EXPECT_NE(r.m_pProperty, nullptr);
        EXPECT_EQ(r.m_nValueIndex, c.m_nValueIndex);
        EXPECT_FLOAT_EQ(r.m_fInnerRadius, c.m_fInner);
        // Each dial is a ring 0.45 wide: "Up rotation" runs from 2.0 to 2.45 and "Size" from 2.6
        // to 3.05.
        EXPECT_NEAR(r.m_fOuterRadius - r.m_fInnerRadius, 0.45f, 1e-5f);
        // The table's degrees are half the arc, which lies evenly about zero: 25 degrees gives
        // -0.436 to 0.436 radians. The segment counts in the table are twice the degrees less one,
        // so 25 goes with 49 and 6 with 11.
        EXPECT_FLOAT_EQ(r.m_fEndAngle, c.m_fArcDegrees * 0.017453292f);
        EXPECT_FLOAT_EQ(r.m_fStartAngle, -r.m_fEndAngle);
        EXPECT_EQ(r.m_nSegments, c.m_nSegments);
        EXPECT_FLOAT_EQ(r.m_afDragScale[0], c.m_fDrag);
        EXPECT_FLOAT_EQ(r.m_afDragScale[1], c.m_fDrag);
        EXPECT_EQ(r.m_uDialMode, c.m_uDialMode);
        EXPECT_EQ(r.m_uActive, 1);
        // The triple product of the rows is 1 for a right-handed frame of unit axes; a mirrored
        // frame would give -1. This catches an axis flipped by mistake.
        EXPECT_NEAR(r.m_matFrame.GetRow(0).Cross(r.m_matFrame.GetRow(1)).Dot(r.m_matFrame.GetRow(2)), 1.0f,
                    1e-4f);
    }
    // The handles: position along the parent, rotation around it.
    const SManipulator& rPosition = vList[9];
    const SManipulator& rRotation = vList[10];
    EXPECT_EQ(rPosition.m_strName, "Position");
    EXPECT_EQ(rPosition.m_nKind, 5);
    EXPECT_EQ(rPosition.m_pProperty, pLeaf->m_apNodeProperties[CNode::ePropPosition]);
    EXPECT_EQ(rPosition.m_matFrame, pLeaf->m_matStartFrame);
    // The drag scale grows with the parent's length: a trunk of length 10 would give 300.
    EXPECT_FLOAT_EQ(rPosition.m_afDragScale[0], 30.0f * tree.Trunk()->GetLength());
    EXPECT_EQ(rRotation.m_strName, "Rotation");
    EXPECT_EQ(rRotation.m_pProperty, pLeaf->m_apNodeProperties[CNode::ePropRotation]);
    EXPECT_EQ(rRotation.m_nSegments, 90);
    // The arc runs from 135 to 225 degrees, a quarter turn centred on 180, so its 90 segments are
    // one degree each.
    EXPECT_FLOAT_EQ(rRotation.m_fStartAngle, 2.3561945f);
    EXPECT_FLOAT_EQ(rRotation.m_fEndAngle, 3.926991f);
    EXPECT_NEAR(rRotation.m_fOuterRadius - rRotation.m_fInnerRadius, 0.25f, 1e-5f);
    EXPECT_EQ(rPosition.m_vPosition, rRotation.m_vPosition);

    // Upside down: the right and out dials drag the other way and tilt the other way.
    const std::vector<SManipulator> vUpright = vList;
    pLeaf->m_uFlags |= CLeafMeshNode::eFlagUpsideDown;
    pLeaf->BuildManipulators(vList, nullptr);
    // Against the table above, right goes from -500 to 500 and out from 500 to -500, while up and
    // size keep their sign.
    EXPECT_FLOAT_EQ(vList[3].m_afDragScale[0], 500.0f);
    EXPECT_FLOAT_EQ(vList[4].m_afDragScale[0], 500.0f);
    EXPECT_FLOAT_EQ(vList[5].m_afDragScale[0], -500.0f);
    EXPECT_FLOAT_EQ(vList[6].m_afDragScale[0], 100.0f);
    EXPECT_NE(vList[5].m_matFrame, vUpright[5].m_matFrame);

    // A list that ends early is written as far as it reaches.
    std::vector<SManipulator> vShort(8);
    // With the first index at 3, a list of 8 has room for five records, in places 3 to 7. The last
    // to fit is the fifth, "Fold"; curl and the two handles are dropped.
    pLeaf->BuildManipulators(vShort, nullptr);
    EXPECT_EQ(vShort[7].m_strName, "Fold");
    // A list of exactly 3 entries ends where the leaf's records would start, so nothing may be
    // written.
    std::vector<SManipulator> vNone(3);
    pLeaf->BuildManipulators(vNone, nullptr);
    for (const SManipulator& r : vNone)
        EXPECT_TRUE(r.m_strName.empty());
}

TEST(LeafMeshManipulators, TheViewportsSlotsGetTheSameRecords)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    pLeaf->RefreshNodeProperties();
    std::vector<void*> vSlots(2, nullptr);
    pLeaf->AddManipulators(vSlots);
    ASSERT_EQ(vSlots.size(), 10u);
    std::vector<SManipulator> vRecords(10);
    // The slots point into the record vector, which therefore must not grow while they are in use.
    // The first two slots stay null, since they come before the leaf's first index.
    for (size_t i = 2; i < vSlots.size(); ++i)
        vSlots[i] = &vRecords[i];
    CNode* pAsNode = pLeaf;
    // The call goes through the base class pointer, so the test covers the entry point that CNode
    // offers and not just the leaf's own method.
    pAsNode->PlaceManipulators(vSlots);

    std::vector<SManipulator> vExpected(10);
    pLeaf->BuildManipulators(vExpected, nullptr);
    for (size_t i = 2; i < 10; ++i)
    {
        EXPECT_EQ(vRecords[i].m_strName, vExpected[i].m_strName) << i;
        EXPECT_EQ(vRecords[i].m_pProperty, vExpected[i].m_pProperty) << i;
        EXPECT_EQ(vRecords[i].m_matFrame, vExpected[i].m_matFrame) << i;
        EXPECT_EQ(vRecords[i].m_vPosition, vExpected[i].m_vPosition) << i;
        // Without this check two empty records would compare as equal and the loop could pass with
        // nothing written.
        EXPECT_FALSE(vRecords[i].m_strName.empty()) << i;
    }

    // An empty slot ends the list: the records before it are written, none after it.
    std::vector<SManipulator> vPartial(10);
    // Slot 5 is emptied while 6 to 9 still point at valid records. If the leaf merely skipped the
    // gap, those four would be filled and the check below would fail.
    for (size_t i = 2; i < vSlots.size(); ++i)
        vSlots[i] = i == 5 ? nullptr : &vPartial[i];
    pAsNode->PlaceManipulators(vSlots);
    EXPECT_EQ(vPartial[4].m_strName, vExpected[4].m_strName);
    for (size_t i = 6; i < 10; ++i)
        EXPECT_TRUE(vPartial[i].m_strName.empty()) << i;
}

namespace
{
// Counts the curve-change notices per row name while it lives; the rest goes to the application it
// replaced. The wind mode is its own.
class CLeafCurveNoticeApp : public EyeSysApp
{
  public:
    explicit CLeafCurveNoticeApp(int nWindMode) : EyeSysApp(Detach(this)), m_nWindMode(nWindMode) {}
    // The application that was active before is put back here, so objects of this kind have to be
    // destroyed in the reverse order of their creation.
    ~CLeafCurveNoticeApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetWindMode() override { return m_nWindMode; }
    // The notice is counted and not passed on. A name seen for the first time starts at 0 in the
    // map, so its first notice makes 1.
    void NotifyCurvePropertyChanged(const std::string& strName) override { ++m_mapNotices[strName]; }
    int Notices(const std::string& strName) const
    {
        // find() keeps the question free of side effects: asking for a name without notices
        // answers 0 and adds no entry.
        const auto it = m_mapNotices.find(strName);
        return it != m_mapNotices.end() ? it->second : 0;
    }
    std::map<std::string, int> m_mapNotices;

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious; // set by Detach before the members are initialised
    int m_nWindMode;
};
} // namespace

TEST(LeafMeshResets, ValuesAreWrittenAndAnnouncedOnlyWhenTheyChange)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pTemplate = static_cast<CLeafMeshNode*>(tree.pLeaves->GetTemplateNode());
    const TGeneratorProperties& vRows = tree.pLeaves->GetDerivedProperties();
    CSplineProperty* pLightmap = LeafMeshCurveRow(tree.pLeaves, "Lightmap:Weight");
    CSplineProperty* pVfxWeight = LeafMeshCurveRow(tree.pLeaves, "Wind:VFX:Weight");
    ASSERT_NE(pLightmap, nullptr);
    ASSERT_NE(pVfxWeight, nullptr);
    const std::string strLightmap = pLightmap->GetName();
    const std::string strVfx = pVfxWeight->GetName();

    struct SCase
    {
        // From 0.4 each preset has to change the value to 0 and announce it once; from 0 there is
        // nothing to change and no notice may come.
        float fBefore;
        int nNotices;
    };
    for (const SCase& c : {SCase{0.4f, 1}, SCase{0.0f, 0}})
    {
        // The starting values go straight into the fields, before the counting application exists,
        // so the counts hold what the presets announce and nothing from the setup.
        pLightmap->m_fValue = c.fBefore;
        pVfxWeight->m_fValue = c.fBefore;
        // Mode 7 is needed because the wind preset leaves the visual effects rows alone in mode 6.
        // A new object per case also starts the counts at zero.
        CLeafCurveNoticeApp cApp(7);
        pTemplate->ApplyLightmapDefaults(vRows);
        pTemplate->ApplyWindMode(vRows, 2, false);
        EXPECT_EQ(pLightmap->m_fValue, 0.0f);
        EXPECT_EQ(pVfxWeight->m_fValue, 0.0f);
        EXPECT_EQ(cApp.Notices(strLightmap), c.nNotices) << c.fBefore;
        EXPECT_EQ(cApp.Notices(strVfx), c.nNotices) << c.fBefore;
    }

    // The growth wizard a second time: the rows it only gives values to are left unannounced.
    pTemplate->ApplyGeneratorDefaults(vRows, false, 1);
    CLeafCurveNoticeApp cApp(7);
    pTemplate->ApplyGeneratorDefaults(vRows, false, 1);
    for (const char* szRow : {"Growth:Smoothing", "Growth:Timing:Offset", "Growth:Noise:Wobble:Frequency",
                              "Growth:Noise:Speed:Frequency"})
    {
        CSplineProperty* pRow = LeafMeshCurveRow(tree.pLeaves, szRow);
        ASSERT_NE(pRow, nullptr) << szRow;
        EXPECT_EQ(cApp.Notices(pRow->GetName()), 0) << szRow;
    }
    // A changed value is announced.
    CSplineProperty* pOffset = LeafMeshCurveRow(tree.pLeaves, "Growth:Timing:Offset");
    // Only this row is moved away from its preset, from 10 to 3. The same counter is still running
    // and stood at 0 for it, so the next run must bring the total to 1.
    pOffset->m_fValue = 3.0f;
    pTemplate->ApplyGeneratorDefaults(vRows, false, 1);
    EXPECT_EQ(cApp.Notices(pOffset->GetName()), 1);
    EXPECT_EQ(pOffset->m_fValue, 10.0f);
}
