// The branch rows of the property bar: per-mode wind rows come and go with the wind mode, the
// subdivision and welding rows are enabled by "Skin:Type", a decorator shows only its groups, the
// vertex-colour rows follow the model's setting, and the button and seed rows are marked.

#include "tests/generators/branch/BranchTestSupport.h"

using namespace BranchTest;

namespace
{
// The order is a contract: entry i pairs with abShown[i] in each SWindRowsCase, and the loop in
// the test runs to a literal 6. Adding or moving a row means changing the flag array, the loop
// bound and the flags of each case together.
const char* const c_aszModeRows[] = {
    "Wind:Games:Apply", "Wind:Games:Weight:Value",       "Wind:Games:Weight:Amount",
    "Wind:VFX:Apply",   "Wind:Legacy UE4/Tessary:Apply", "Wind:Lumberyard:Apply"};

// Filled by position in the instantiation below, so reordering the fields would change the meaning
// of the cases, in places without a compile error.
struct SWindRowsCase
{
    int nMode;
    int32_t nGamesWeightStyle;
    // Shown per row of c_aszModeRows.
    bool abShown[6];
};

// Empty on purpose: it only carries the parameter type for TEST_P, and each run builds its own
// model in the test body.
class BranchWindModeRows : public ::testing::TestWithParam<SWindRowsCase>
{
};

TEST_P(BranchWindModeRows, OnlyTheRowsOfTheWindModeShow)
{
    const SWindRowsCase c = GetParam();
    SBranchModel tree;
    // Set before Compute so that the computed trunk node, which is asked further down, is built
    // from this style.
    SBranchModel::SetInt(tree.pTrunks, "Wind:Games:Weight:Style", c.nGamesWeightStyle);
    ASSERT_TRUE(tree.Compute());
    // The test does not call Compute again after the switch, so both bars have to answer for the
    // new mode from an already computed tree.
    tree.SetWindMode(c.nMode);
    for (size_t i = 0; i < 6; ++i)
    {
        EyeProperty* pRow = tree.pTrunks->FindProperty(c_aszModeRows[i]);
        ASSERT_NE(pRow, nullptr) << c_aszModeRows[i];
        EXPECT_EQ(tree.pTrunks->IsPropertyVisible(pRow), c.abShown[i]) << c_aszModeRows[i];
        // The node bar follows the same rules with the node's values.
        ASSERT_NE(tree.Trunk(), nullptr);
        EXPECT_EQ(tree.Trunk()->IsPropertyVisible(pRow), c.abShown[i]) << c_aszModeRows[i];
    }
    // Rows of no wind mode never show.
    EXPECT_FALSE(tree.pTrunks->IsPropertyVisible(tree.pTrunks->FindProperty("Segments:Resolution:Length")));
}

// Mode 6 runs twice because the weight style picks the second visible row: style 0 shows
// "Weight:Value" and style 1 shows "Weight:Amount", with "Games:Apply" visible in both. Modes 0
// and 9 expect the same single row, "Legacy UE4/Tessary:Apply".
INSTANTIATE_TEST_SUITE_P(Modes, BranchWindModeRows,
                         ::testing::Values(SWindRowsCase{6, 0, {true, true, false, false, false, false}},
                                           SWindRowsCase{6, 1, {true, false, true, false, false, false}},
                                           SWindRowsCase{7, 0, {false, false, false, true, false, false}},
                                           SWindRowsCase{8, 0, {false, false, false, false, false, true}},
                                           SWindRowsCase{0, 0, {false, false, false, false, true, false}},
                                           SWindRowsCase{9, 0, {false, false, false, false, true, false}}),
                         [](const ::testing::TestParamInfo<SWindRowsCase>& info)
                         {
                             // Test names must be unique within the suite and free of punctuation.
                             // The mode alone would clash, as mode 6 occurs twice; with the style
                             // the names become Mode6Style0 and Mode6Style1.
                             return "Mode" + std::to_string(info.param.nMode) + "Style" +
                                    std::to_string(info.param.nGamesWeightStyle);
                         });

// The two flags are opposites in each case listed below: a type enables either the subdivision
// rows or the welding rows.
struct SSkinTypeCase
{
    int32_t nSkinType;
    bool bSubdivisionEnabled;
    bool bWeldingEnabled;
};

class BranchSkinTypeRows : public ::testing::TestWithParam<SSkinTypeCase>
{
};

// "Skin:Type" is always shown; SubD types enable the subdivision rows and (in the node bar) disable
// the welding rows.
TEST_P(BranchSkinTypeRows, SubdivisionAndWeldingRowsFollowTheSkinType)
{
    const SSkinTypeCase c = GetParam();
    SBranchModel tree;
    SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.nSkinType);
    ASSERT_TRUE(tree.Compute());
    EyeProperty* pType = tree.pTrunks->FindProperty("Skin:Type");
    EyeProperty* pSubdivision = tree.pTrunks->FindProperty("Skin:Subdivision:Relax scale");
    EyeProperty* pWelding = tree.pTrunks->FindProperty("Skin:Welding:Enabled");
    ASSERT_NE(pSubdivision, nullptr);
    ASSERT_NE(pWelding, nullptr);
    EXPECT_TRUE(tree.pTrunks->IsPropertyVisible(pType));
    // IsPropertyVisible does more than answer: it also writes the row's editable flag. Starting
    // from the opposite of the expected value proves that the call set it; otherwise a leftover
    // value could pass.
    pSubdivision->SetEditable(!c.bSubdivisionEnabled);
    EXPECT_TRUE(tree.pTrunks->IsPropertyVisible(pSubdivision));
    EXPECT_EQ(static_cast<bool>(pSubdivision->m_bEditable), c.bSubdivisionEnabled);
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // The welding flag is checked through the node only, so the generator is not asked about this
    // row here.
    pWelding->SetEditable(!c.bWeldingEnabled);
    EXPECT_TRUE(pTrunk->IsPropertyVisible(pWelding));
    EXPECT_EQ(static_cast<bool>(pWelding->m_bEditable), c.bWeldingEnabled);
    // The generator's call above left the flag at the expected value, so it is flipped again
    // before the node is asked. Without this the node check would pass even if the node never
    // touched the flag.
    pSubdivision->SetEditable(!c.bSubdivisionEnabled);
    EXPECT_TRUE(pTrunk->IsPropertyVisible(pSubdivision));
    EXPECT_EQ(static_cast<bool>(pSubdivision->m_bEditable), c.bSubdivisionEnabled);
}

INSTANTIATE_TEST_SUITE_P(Types, BranchSkinTypeRows,
                         ::testing::Values(SSkinTypeCase{0, false, true}, SSkinTypeCase{1, true, false},
                                           SSkinTypeCase{2, true, false}, SSkinTypeCase{3, false, true}),
                         [](const ::testing::TestParamInfo<SSkinTypeCase>& info)
                         { return "Type" + std::to_string(info.param.nSkinType); });

// A decorator shows its groups (and "Generation:Knockout") only; "Decorator:Enabled" never shows.
TEST(BranchRows, DecoratorShowsOnlyItsGroups)
{
    SBranchModel tree;
    SBranchModel::SetBool(tree.pTrunks, "Decorator:Enabled", true);
    ASSERT_TRUE(tree.Compute());
    // The two "UV Mapping" rows differ, so the choice is finer than the first part of the name.
    // "Skin:Type", visible for each skin type in the test above, is hidden on a decorator.
    const std::pair<const char*, bool> aRows[] = {
        {"Decorator:Position", true},       {"Materials:Branch", true},       {"UV Mapping:V:Scale", true},
        {"UV Mapping:Tiling:Style", false}, {"Spine:Length:Absolute", false}, {"Skin:Type", false},
        {"Decorator:Enabled", false},       {"Lightmap:Weight", true}};
    for (const auto& r : aRows)
    {
        EyeProperty* pRow = tree.pTrunks->FindProperty(r.first);
        ASSERT_NE(pRow, nullptr) << r.first;
        EXPECT_EQ(tree.pTrunks->IsPropertyVisible(pRow), r.second) << r.first;
    }
    // Switching the same tree back must reverse the result: the decorator row disappears and the
    // spine row returns, so nothing sticks from the first pass.
    SBranchModel::SetBool(tree.pTrunks, "Decorator:Enabled", false);
    ASSERT_TRUE(tree.Compute());
    EXPECT_FALSE(tree.pTrunks->IsPropertyVisible(tree.pTrunks->FindProperty("Decorator:Position")));
    EXPECT_TRUE(tree.pTrunks->IsPropertyVisible(tree.pTrunks->FindProperty("Spine:Length:Absolute")));
}

TEST(BranchRows, VertexColourRowsFollowTheModelSetting)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    EyeProperty* pRow = tree.pTrunks->FindProperty("Vertex Color:Red:Style");
    ASSERT_NE(pRow, nullptr);
    EXPECT_TRUE(tree.pTrunks->IsPropertyVisible(pRow));
    // Changed directly on the model with no Compute after it, so both the generator and the node
    // must look at the setting when they are asked.
    tree.model.m_bComputeVertexColors = false;
    EXPECT_FALSE(tree.pTrunks->IsPropertyVisible(pRow));
    EXPECT_FALSE(tree.Trunk()->IsPropertyVisible(pRow));
}

TEST(BranchRows, ButtonAndSeedRows)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // Both buttons count as structural and driving on the node, yet the generator's bar hides
    // them. "Skin:Type" below is the counterexample for the structural and the randomize checks.
    for (const char* szName : {"Hand Drawn:Convert to hand drawn", "Hand Drawn:Fit to mesh"})
    {
        EyeProperty* pRow = tree.pTrunks->FindProperty(szName);
        ASSERT_NE(pRow, nullptr) << szName;
        EXPECT_TRUE(pTrunk->IsStructuralProperty(pRow)) << szName;
        EXPECT_TRUE(pTrunk->IsDrivingProperty(pRow)) << szName;
        EXPECT_FALSE(tree.pTrunks->IsPropertyVisible(pRow)) << szName;
    }
    EXPECT_FALSE(pTrunk->IsStructuralProperty(tree.pTrunks->FindProperty("Skin:Type")));
    EXPECT_TRUE(pTrunk->HasRandomizeButton(tree.pTrunks->FindProperty("Spine:Noise:Seed")));
    EXPECT_TRUE(pTrunk->HasRandomizeButton(tree.pTrunks->FindProperty("Displacement:Flares:Seed")));
    EXPECT_FALSE(pTrunk->HasRandomizeButton(tree.pTrunks->FindProperty("Skin:Type")));
}
} // namespace

// The node bar enables the shape-scale rows only on a branch whose length a shape control gives: below a
// branch with an active shape control, unless the branch stops shape control. The trunk, under no
// shape control, never has them.
TEST(BranchRows, ShapeScaleRowsFollowTheNodesShapeControl)
{
    struct SCase
    {
        int32_t m_nTrunkStyle;
        bool m_bLimbStops;
        bool m_bLimbRows;
    };
    // Only the first case enables the limb rows: the trunk has a shape control and the limb does
    // not stop it. The second removes the control, the third keeps it but stops it at the limb.
    for (const SCase& c : {SCase{1, false, true}, SCase{0, false, false}, SCase{1, true, false}})
    {
        SCOPED_TRACE(::testing::Message() << "trunk style " << c.m_nTrunkStyle << " stop " << c.m_bLimbStops);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetInt(tree.pTrunks, "Shape Control:Style", c.m_nTrunkStyle);
        SBranchModel::SetCurve(tree.pTrunks, "Shape Control:Size:Absolute", 6.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
        SBranchModel::SetBool(pLimbs, "Spine:Length:Stop shape control", c.m_bLimbStops);
        ASSERT_TRUE(tree.Compute());
        // Guards the front() call below, which is undefined on an empty list.
        ASSERT_FALSE(pLimbs->GetNodes().empty());
        CBranchNode* pLimb = SBranchModel::Nodes(pLimbs).front();
        for (const char* szRow : {"Spine:Length:Shape scale", "Spine:Length:Stop shape control"})
        {
            EyeProperty* pRow = pLimbs->FindProperty(szRow);
            ASSERT_NE(pRow, nullptr) << szRow;
            // Set to the opposite of the expectation, so that the node's visibility call has to
            // write the flag.
            pRow->SetEditable(!c.m_bLimbRows);
            EXPECT_TRUE(pLimb->IsPropertyVisible(pRow));
            EXPECT_EQ(static_cast<bool>(pRow->m_bEditable), c.m_bLimbRows) << szRow;
            // The trunk generator has its own row of the same name, separate from the limbs' row.
            // It is preset to enabled because disabled is expected in all three cases, even when
            // the trunk itself carries the shape control.
            EyeProperty* pTrunkRow = tree.pTrunks->FindProperty(szRow);
            pTrunkRow->SetEditable(true);
            EXPECT_TRUE(tree.Trunk()->IsPropertyVisible(pTrunkRow));
            EXPECT_FALSE(static_cast<bool>(pTrunkRow->m_bEditable)) << szRow;
        }
    }
}

// "Shape Control:Style": "None" (0) disables every shape-control row, "Sphere" (1) enables all five,
// "Enabled geometry forces" (2) only "Shape Control:Distribution".
TEST(BranchRows, ShapeControlStyleEnablesItsRows)
{
    // "Shape Control:Distribution" is kept out of this list because style 2 enables it while these
    // four stay disabled.
    const char* const aszSphereRows[] = {"Shape Control:Position", "Shape Control:Size:Absolute",
                                         "Shape Control:Size:+ % of size", "Shape Control:Distribution style"};
    struct SCase
    {
        int32_t nStyle;
        bool bDistribution;
        bool bSphereRows;
    };
    for (const SCase& c : {SCase{0, false, false}, SCase{1, true, true}, SCase{2, true, false}})
    {
        // A new tree for each style, so no editable flag carries over from the previous case.
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Shape Control:Style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        EyeProperty* pDistribution = tree.pTrunks->FindProperty("Shape Control:Distribution");
        ASSERT_NE(pDistribution, nullptr);
        // Called for its side effect on the editable flag; the returned visibility is not part of
        // this test.
        tree.pTrunks->IsPropertyVisible(pDistribution);
        EXPECT_EQ(pDistribution->m_bEditable != 0, c.bDistribution) << c.nStyle;
        for (const char* szName : aszSphereRows)
        {
            EyeProperty* pRow = tree.pTrunks->FindProperty(szName);
            ASSERT_NE(pRow, nullptr) << szName;
            tree.pTrunks->IsPropertyVisible(pRow);
            EXPECT_EQ(pRow->m_bEditable != 0, c.bSphereRows) << c.nStyle << " " << szName;
        }
    }
}
