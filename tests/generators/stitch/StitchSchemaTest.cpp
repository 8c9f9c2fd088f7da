// The stitch generator's rows as the generator and a node show them: creation order, labels, stored
// choice values, the tabs and the rows each style shows, and what a changed node row recomputes.

#include "generators/stitch/StitchNode.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"

namespace
{
using KindRowsTest::CKindRowsApp;

// An upright trunk of radius 1 with one stitch on it.
struct SStitchSchemaModel : BranchTest::SBranchModel
{
    // The body only creates and sets rows; it computes nothing. Tests that go on to use Stitch()
    // therefore call Compute() first, while tests that look only at generator rows or at the
    // template node can do without.
    SStitchSchemaModel()
    {
        SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        pStitches = AddGeneratorOf<CStitchNode>(pTrunks, "Stitches");
        FixSeeds(pStitches);
        // Stitch() reads node 0 of this generator, so it relies on this row giving at least one
        // stitch.
        SetCurve(pStitches, "Generation:Frequency", 1.0f);
    }
    // The unchecked cast holds because the generator was added with CStitchNode as its node type.
    // The access through at(0) needs a computed model whose generator has a node.
    CStitchNode* Stitch() const { return static_cast<CStitchNode*>(pStitches->GetNodes().at(0)); }
    CGenerator* pStitches = nullptr;
};

TEST(StitchSchema, GeneratorCreatesEightyThreeRowsInOrderUnderTheirLabels)
{
    // The app object is declared before the model and so is destroyed after it. The tests below
    // keep the same order.
    CKindRowsApp cApp;
    SStitchSchemaModel tree;
    const std::vector<std::string> vRows =
        KindRowsTest::RowsAfterSeeds(*tree.pStitches, "Random Seeds:Geometry", "Random Seeds:LOD");
    // A wrong count ends the test here, because the checks below index as far as 59 and would read
    // past the end of a shorter list. The indices count from 0 at "Settings:Locked", so a row
    // added or removed early in the list shifts every later one.
    ASSERT_EQ(vRows.size(), 83u);
    EXPECT_EQ(vRows.front(), "Settings:Locked");
    EXPECT_EQ(vRows[2], "Settings:Style");
    EXPECT_EQ(vRows[4], "Blend Region:Height");
    EXPECT_EQ(vRows[39], "Band Region:Enable");
    EXPECT_EQ(vRows[59], "Snap Region:Reverse");
    EXPECT_EQ(vRows.back(), "Lightmap:Weight");

    // Older group names are stored; the bar shows the current ones.
    const std::pair<const char*, const char*> aLabels[] = {
        {"Blend Region:Height", "Settings:Height"},
        {"Blend Region:Opacity:Noise:Seed", "Wrap:Opacity:Noise:Seed"},
        {"Band Region:Geometry:U shift", "Band:Geometry:UV:U shift"},
        {"Band Region:Geometry:UV style", "Band:Geometry:UV:Style"},
        {"Snap Region:Blend:Range", "Bake:Blend:Range"},
        {"Band:Band Material:Create/Apply material...", "Band:Band Material:Create/Apply material..."},
        {"Weld:Enabled", "Weld:Enabled"},
    };
    // Rows are looked up by their stored name and only then compared by label: "Snap
    // Region:Blend:Range" must be found under that name and answer "Bake:Blend:Range". A missing
    // row ends the whole test, not just its own case.
    for (const auto& [szName, szLabel] : aLabels)
    {
        SCOPED_TRACE(szName);
        EyeProperty* pRow = tree.pStitches->FindProperty(szName);
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(pRow->GetLabel(), szLabel);
    }
}

// "Bake" is stored as 5, not 4 (4 is the snapping style, which has no choice); a generator set to Bake
// keeps 5.
TEST(StitchSchema, StyleChoicesKeepTheirStoredValues)
{
    CKindRowsApp cApp;
    SStitchSchemaModel tree;
    EyeProperty* pStyle = tree.pStitches->FindProperty("Settings:Style");
    ASSERT_NE(pStyle, nullptr);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    pStyle->GetChoices(vNames, vValues);
    // The two lists run in parallel, and a choice's position is not its value: Bake comes first
    // with 5, Wrap third with 0. The untouched row reads 0, which is therefore Wrap.
    EXPECT_EQ(vNames, (std::vector<std::string>{"Bake", "Band", "Wrap", "Cut", "Disabled"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{5, 1, 0, 2, 3}));
    EXPECT_EQ(pStyle->GetInt(), 0);
    pStyle->SetInt(5);
    // With five choices the last position is 4, so reading back 5 shows that the row holds the
    // stored value and not a position in the list.
    EXPECT_EQ(pStyle->GetInt(), 5);
}

// One style and edit mode with the tabs expected for them. vTabs and vFilters are parallel, one
// filter for each tab in order, and szSettingsText is the tool tip of the Settings tab alone.
struct STabCase
{
    int nStyle;
    int nEditMode;
    std::vector<std::string> vTabs;
    std::vector<std::string> vFilters;
    const char* szSettingsText;
};

// In these cases the Gen tab appears only in edit mode 0. Styles 0, 1 and 5 add a prefix of their
// own to the Settings filter (Wrap, Band, Bake), while 2 and 3 have none and get the "General"
// tool tip.
TEST(StitchRows, TabsFollowTheStyleAndTheEditMode)
{
    const STabCase aCases[] = {
        {0,
         0,
         {"Gen", "Settings", "Lightmap"},
         {"Generation:", "Settings:|Wrap:", "Lightmap:"},
         "Stitch properties"},
        {1,
         0,
         {"Gen", "Settings", "Lightmap"},
         {"Generation:", "Settings:|Band:", "Lightmap:"},
         "Stitch properties"},
        {5, 0, {"Gen", "Settings"}, {"Generation:", "Settings:|Bake:"}, "Stitch properties"},
        {3, 0, {"Gen", "Settings"}, {"Generation:", "Settings:"}, "General stitch properties"},
        {2, 1, {"Settings"}, {"Settings:"}, "General stitch properties"},
        {0, 2, {"Settings", "Lightmap"}, {"Settings:|Wrap:", "Lightmap:"}, "Stitch properties"},
    };
    CKindRowsApp cApp;
    SStitchSchemaModel tree;
    CNode* pTemplate = tree.pStitches->GetTemplateNode();
    for (const STabCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.nStyle << " mode " << c.nEditMode);
        // The edit mode belongs to the app and the style to the generator, and both outlive a
        // single pass, so each case sets both before it asks for the tabs.
        cApp.m_nEditMode = c.nEditMode;
        tree.SetInt(tree.pStitches, "Settings:Style", c.nStyle);
        // The list starts with a leftover entry to show that GetPropertyTabs replaces what it is
        // given. If it only appended, the names would begin with "stale" and the comparison would
        // fail.
        std::vector<SPropertyTab> vTabs = {{"stale", "", "", ""}};
        pTemplate->GetPropertyTabs(vTabs, &tree.pStitches->GetDerivedProperties());
        std::vector<std::string> vNames, vFilters;
        for (const SPropertyTab& rTab : vTabs)
        {
            vNames.push_back(rTab.m_strTabName);
            vFilters.push_back(rTab.m_strFilter);
        }
        EXPECT_EQ(vNames, c.vTabs);
        EXPECT_EQ(vFilters, c.vFilters);
        // The Settings tab has no fixed place: it is at index 1 when Gen comes first and at index
        // 0 otherwise. It is found by name, and the assertion keeps the index below within the
        // list.
        const auto itSettings = std::find(vNames.begin(), vNames.end(), "Settings");
        ASSERT_NE(itSettings, vNames.end());
        EXPECT_EQ(vTabs[static_cast<size_t>(itSettings - vNames.begin())].m_strToolTip, c.szSettingsText);
    }
}

// One generator row under one style. A false bShown is also met by a row that does not exist at
// all.
struct SVisibilityCase
{
    const char* szRow;
    int nStyle;
    bool bShown;
};

TEST(StitchRows, GeneratorRowsShownByStyle)
{
    const SVisibilityCase aCases[] = {
        {"Blend Region:Height", 0, true},
        {"Blend Region:Height", 2, false},
        {"Settings:Weld threshold", 0, false},
        {"Settings:Tools:Center", 0, false},
        {"Snap Region:Falloff", 0, false},
        {"Snap Region:Falloff", 5, true},
        {"Band Region:Geometry:Segments", 0, false},
        {"Band Region:Geometry:Segments", 1, true},
        {"Band Region:Geometry:UV style", 1, true},
        {"Band Region:Band Material:Material", 0, false},
        {"Band Region:Band Material:Material", 1, true},
        {"Blend Region:Opacity:Fade", 0, true},
        {"Blend Region:Opacity:Fade", 1, false},
        {"Blend Region:Texture Blend:Pinch", 0, false},
        {"Blend Region:Texture Blend:Randomize", 0, false},
        // The cells of the band material list follow their list.
        {"Band Region:Band Material:Material:0:Weight", 0, false},
        {"Band Region:Band Material:Material:0:Weight", 1, true},
        {"Blend Region:Geometry:Seal", 0, true},
        {"Blend Region:Geometry:Seal", 5, false},
        {"Weld:Spread:Amount", 1, false},
        {"Dynamic LOD:Weight", 0, false},
        {"Lightmap:Weight", 0, true},
        {"Settings:Clearance", 3, false},
        {"Blend Region:Clearance", 3, true},
        // Only when the first stitch was made in place.
        {"Band Region:Geometry:Child radius scale", 1, false},
    };
    CKindRowsApp cApp;
    SStitchSchemaModel tree;
    ASSERT_TRUE(tree.Compute());
    CNode* pTemplate = tree.pStitches->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pStitches->GetDerivedProperties();
    for (const SVisibilityCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.szRow << " style " << c.nStyle);
        tree.SetInt(tree.pStitches, "Settings:Style", c.nStyle);
        EyeProperty* pRow = tree.pStitches->FindProperty(c.szRow);
        // A missing row counts as hidden: it fails only a case that expects it shown. The loop
        // then moves on, so the visibility call never gets a null row.
        if (pRow == nullptr)
        {
            EXPECT_FALSE(c.bShown) << "no such row";
            continue;
        }
        EXPECT_EQ(pTemplate->IsGeneratorPropertyVisible(pRow, vProperties, true), c.bShown);
    }
    EyeProperty* pForces = tree.pStitches->FindProperty("Forces:Allow forces");
    // This row may be absent, and is checked only if present. The style is still the one set by
    // the last case of the table, 1 (Band).
    if (pForces != nullptr)
    {
        EXPECT_FALSE(pTemplate->IsGeneratorPropertyVisible(pForces, vProperties, true));
    }
}

// The band's U shift and V scale are greyed out unless the band uses existing maps.
TEST(StitchRows, BandUvShiftAndScaleEditableOnlyWithExistingMaps)
{
    CKindRowsApp cApp;
    SStitchSchemaModel tree;
    CNode* pTemplate = tree.pStitches->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pStitches->GetDerivedProperties();
    tree.SetInt(tree.pStitches, "Settings:Style", 1);
    for (int nUvStyle : {0, 1})
    {
        SCOPED_TRACE(nUvStyle);
        tree.SetInt(tree.pStitches, "Band Region:Geometry:UV style", nUvStyle);
        for (const char* szRow : {"Band Region:Geometry:U shift", "Band Region:Geometry:V Scale"})
        {
            EyeProperty* pRow = tree.pStitches->FindProperty(szRow);
            ASSERT_NE(pRow, nullptr);
            // Both rows stay visible under either UV style; only the editable flag differs, false
            // for 0 and true for 1.
            EXPECT_TRUE(pTemplate->IsGeneratorPropertyVisible(pRow, vProperties, true));
            EXPECT_EQ(static_cast<bool>(pRow->m_bEditable), nUvStyle == 1) << szRow;
        }
    }
}

// Unlike the generator test above, a missing row is a failure here, so a hidden row is known to
// exist and be hidden on purpose.
TEST(StitchRows, NodeHidesItsInternalRows)
{
    CKindRowsApp cApp;
    SStitchSchemaModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode* pStitch = tree.Stitch();
    pStitch->RefreshNodeProperties();
    for (const char* szRow :
         {"Common:Number of children", "Settings:In place", "Blend Region:Texture Blend:5",
          "Blend Region:Texture Blend:Randomize", "Settings:Tools:Align length scale"})
    {
        EyeProperty* pRow = pStitch->FindProperty(szRow);
        ASSERT_NE(pRow, nullptr) << szRow;
        EXPECT_FALSE(pStitch->IsPropertyVisible(pRow)) << szRow;
    }
    // The node and its generator differ: "Settings:Tools:Center" is shown here, though the
    // generator hides it under style 0.
    for (const char* szRow :
         {"Settings:Style", "Blend Region:Height", "Settings:Tools:Center", "Weld:Enabled"})
    {
        EyeProperty* pRow = pStitch->FindProperty(szRow);
        ASSERT_NE(pRow, nullptr) << szRow;
        EXPECT_TRUE(pStitch->IsPropertyVisible(pRow)) << szRow;
    }
}

// A rebuild row recomputes the stitch and its parent; the noise seed only the stitch's geometry; a
// texture-blend row nothing.
TEST(StitchRows, ANodeRowChangeRecomputesByItsRecord)
{
    struct SChangeCase
    {
        int32_t nRecord;
        char cChange; // 'n' whole node, 'g' geometry, '-' nothing
        // Whether the trunk must be flagged for compute as well. The noise seed expects this too:
        // its 'g' describes only the effect on the stitch itself.
        bool bParent;
    };
    const SChangeCase aCases[] = {
        {CStitchNode::eTextureNoiseScale, '-', false},
        {CStitchNode::eNoiseSeed, 'g', true},
        {CStitchNode::eClearance, 'n', true},
        {CStitchNode::eBandSegments, 'n', true},
    };
    CKindRowsApp cApp;
    for (const SChangeCase& c : aCases)
    {
        SCOPED_TRACE(c.nRecord);
        // Each case gets a fresh model, since a change leaves compute flags set that would carry
        // over into the next case.
        SStitchSchemaModel tree;
        ASSERT_TRUE(tree.Compute());
        // The trunk must start unflagged, or the last check could not tell a flag set by the row
        // change from one left over.
        ASSERT_FALSE(tree.Trunk()->m_bNeedsCompute);
        KindRowsTest::ExpectRowChangeEffect(*tree.Stitch(), c.nRecord, c.cChange);
        EXPECT_EQ(tree.Trunk()->m_bNeedsCompute, c.bParent);
    }
}

// A locked stitch ignores invalidation.
TEST(StitchRows, LockedStitchIgnoresInvalidation)
{
    CKindRowsApp cApp;
    SStitchSchemaModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode* pStitch = tree.Stitch();
    // The lock is set after the compute, while the stitch has nothing pending, so the flag checked
    // next can only come from Invalidate().
    pStitch->m_aValues[CStitchNode::eLocked].SetBool(true);
    pStitch->Invalidate();
    EXPECT_FALSE(pStitch->m_bNeedsCompute);
    pStitch->m_aValues[CStitchNode::eLocked].SetBool(false);
    // The same call without the lock must set the flag, which shows that the lock, and not an idle
    // Invalidate(), kept it clear before.
    pStitch->Invalidate();
    EXPECT_TRUE(pStitch->m_bNeedsCompute);
}
} // namespace
