// The decal generator's rows as the generator and a node show them (order, labels, defaults, ranges,
// seeds, curves), what a changed node row invalidates, which rows are hidden, the tabs by edit mode and
// the mesh override of its material list.

#include "generators/decal/DecalNode.h"
#include "generators/common/KindRecords.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"

#include <cfloat>

namespace
{
using KindRowsTest::CKindRowsApp;

// A trunk with two decals on it.
struct SDecalModel : BranchTest::SBranchModel
{
    // The generator goes under the trunks, so placing decals needs a computed trunk. The
    // constructor only sets the model up: each test that reads a node calls Compute() first.
    SDecalModel()
    {
        pDecals = AddGeneratorOf<CDecalNode>(pTrunks, "Decals");
        // Seeds are fixed before anything is computed, so that the random parts of the placement
        // repeat from run to run.
        FixSeeds(pDecals);
        SetCurve(pDecals, "Generation:Frequency", 2.0f);
    }
    // The cast is unchecked, which holds because pDecals is created for CDecalNode. The node list
    // must already be filled by a successful Compute(); before that at() finds no entry and
    // throws.
    CDecalNode* Decal(size_t i) const { return static_cast<CDecalNode*>(pDecals->GetNodes().at(i)); }
    CGenerator* pDecals = nullptr;
};

// Stands for "no limit" in the table below; rows that may go negative use it with a minus sign as
// their lower bound too.
constexpr float c_fDecalMax = FLT_MAX;

// One expected row, compared with both the generator's property and the record behind it. For a
// row that is not a curve only the name, label, default and seed are compared; the range and the
// presets are ignored.
struct SDecalRowCase
{
    const char* szName;
    const char* szLabel; // null: the name is shown
    // Read as a whole number for rows that are not curves, so such a default must have no
    // fraction.
    float fDefault;
    float fMin;
    float fMax;
    int nSeed;             // 0 geometry, 1 LOD, -1 none
    const char* szParent;  // first parent curve preset, null for none
    const char* szProfile; // profile curve preset, null for none
};

// In the order the generator creates them.
const SDecalRowCase c_aDecalRows[] = {
    {"Mesh:Use actual size", nullptr, 1, 0, 1, -1, nullptr, nullptr},
    {"Mesh:Scale:Absolute", nullptr, 1.0f, -c_fDecalMax, c_fDecalMax, 0, "Max", nullptr},
    {"Mesh:Scale:+ % of parent", nullptr, 0, -c_fDecalMax, c_fDecalMax, 0, "Max", nullptr},
    {"Mesh:Mesh LOD offset", nullptr, 0, -2.4f, 2.4f, -1, "Max", nullptr},
    {"Mesh:Resolution", nullptr, 1.0f, 0, 1, -1, nullptr, "Resolution - aggressive"},
    {"Decal:Orientation", "Decal:Rotation", 0, -c_fDecalMax, c_fDecalMax, 0, "Max", nullptr},
    {"Decal:Offset", nullptr, 0.1f, -c_fDecalMax, c_fDecalMax, 0, "Max", nullptr},
    {"Decal:Height:Amount", nullptr, 0, 0, c_fDecalMax, 0, "Max", nullptr},
    {"Decal:Height:Zero", nullptr, 0, 0, 1, 0, "Max", nullptr},
    {"Mesh:Material", "Material:Material", 0, 0, 1, 0, nullptr, nullptr},
    {"Dynamic LOD:Weight", nullptr, 1.0f, 0, c_fDecalMax, 1, "Max", nullptr},
    {"Dynamic LOD:Mesh index", nullptr, 1.0f, 0, 1, -1, nullptr, "Linear decay"},
};

// Compares the order of the names first, then takes each row of the table through its property and
// its record, and ends with the settings that the table has no column for.
TEST(DecalSchema, GeneratorCreatesItsRowsAfterTheSeedsInOrderWithTheirSettings)
{
    CKindRowsApp cApp;
    SDecalModel tree;
    // The two seed rows are named in the order of the table's seed indices: geometry is 0 and LOD
    // is 1.
    const std::vector<std::string> vRows =
        KindRowsTest::RowsAfterSeeds(*tree.pDecals, "Random Seeds:Geometry", "Random Seeds:LOD");
    std::vector<std::string> vExpected;
    for (const SDecalRowCase& c : c_aDecalRows)
        vExpected.push_back(c.szName);
    EXPECT_EQ(vRows, vExpected);

    const TPropertyRecords& vRecords = tree.pDecals->GetTemplateNode()->GetPropertyRecords();
    // The count ties the table to the node's record enumeration: a record added there without a
    // row here, or the reverse, fails in one of these two comparisons.
    ASSERT_EQ(vRecords.size(), size_t(CDecalNode::c_nRecordCount));
    for (const SDecalRowCase& c : c_aDecalRows)
    {
        SCOPED_TRACE(c.szName);
        EyeProperty* pRow = tree.pDecals->FindProperty(c.szName);
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(pRow->GetLabel(), c.szLabel != nullptr ? c.szLabel : c.szName);
        // The record is searched by name, not by position, so a wrong order is reported once by
        // the list comparison above and not again for each row.
        const auto itRecord = std::find_if(vRecords.begin(), vRecords.end(),
                                           [&](const SPropertyRecord& r) { return r.m_strName == c.szName; });
        ASSERT_NE(itRecord, vRecords.end());
        EXPECT_EQ(itRecord->m_nSeedIndex, c.nSeed);
        EXPECT_TRUE(itRecord->m_bPersistent);
        std::vector<std::string> vChoiceNames;
        std::vector<int32_t> vChoiceValues;
        // No decal row offers a list of named choices, the plain integer rows included.
        pRow->GetChoices(vChoiceNames, vChoiceValues);
        EXPECT_TRUE(vChoiceNames.empty());
        // Leaving the loop body here also protects the cast below, which is valid only for a
        // spline property.
        if (!pRow->IsSplineProperty())
        {
            EXPECT_EQ(pRow->GetInt(), static_cast<int>(c.fDefault));
            continue;
        }
        KindRowsTest::ExpectCurveRow(*static_cast<CSplineProperty*>(pRow), *itRecord, c.fDefault, 0.0f,
                                     c.fMin, c.fMax, c.szParent, c.szProfile);
    }
    // The rotation row is found by its label only through the label lookup.
    EXPECT_EQ(tree.pDecals->FindProperty("Decal:Rotation"), nullptr);
    EXPECT_EQ(tree.pDecals->FindPropertyByLabel("Decal:Rotation"),
              tree.pDecals->FindProperty("Decal:Orientation"));
    // The row is still a curve with the fractional range -2.4 to 2.4, but its values count as
    // whole numbers.
    EXPECT_TRUE(
        static_cast<CSplineProperty*>(tree.pDecals->FindProperty("Mesh:Mesh LOD offset"))->m_bIntegerValued);
    // The first entry of the material list has a mesh choice but no geometry or UV patch row,
    // since a decal builds its own surface or takes a mesh.
    EXPECT_NE(tree.pDecals->FindProperty("Mesh:Material:0:Mesh"), nullptr);
    EXPECT_EQ(tree.pDecals->FindProperty("Mesh:Material:0:Geometry"), nullptr);
    EXPECT_EQ(tree.pDecals->FindProperty("Mesh:Material:0:UV patch"), nullptr);
    // The LOD offset uses its Value alone; the resolution and mesh-index rows are profiles only.
    struct SShownCase
    {
        // Used directly as an index into the records, so this part also relies on the records
        // standing in the order of the enumeration.
        int32_t nRecord;
        bool bValue, bVariance;
    };
    for (const SShownCase& c :
         {SShownCase{CDecalNode::eMeshLodOffset, true, false},
          SShownCase{CDecalNode::eResolution, false, false},
          SShownCase{CDecalNode::eLodMeshIndex, false, false}, SShownCase{CDecalNode::eOffset, true, true},
          SShownCase{CDecalNode::eLodWeight, true, true}})
    {
        EXPECT_EQ(vRecords[size_t(c.nRecord)].m_bShowValue, c.bValue) << c.nRecord;
        EXPECT_EQ(vRecords[size_t(c.nRecord)].m_bShowVariance, c.bVariance) << c.nRecord;
    }
    KindRowsTest::ExpectCurveMarks(*tree.pDecals, "Mesh:Resolution", true, false);
    KindRowsTest::ExpectCurveMarks(*tree.pDecals, "Dynamic LOD:Mesh index", false, true);
}

// A second generator reuses the records the first one built.
TEST(DecalSchema, TheRecordsAreBuiltOnceForEveryGenerator)
{
    CKindRowsApp cApp;
    SDecalModel tree;
    // The address is kept, not a copy: the comparisons below ask for the same object, and an equal
    // list built a second time would fail.
    const TPropertyRecords* pFirst = &tree.pDecals->GetTemplateNode()->GetPropertyRecords();
    CGenerator* pSecond = tree.AddGeneratorOf<CDecalNode>(tree.pTrunks, "More decals");
    EXPECT_EQ(&pSecond->GetTemplateNode()->GetPropertyRecords(), pFirst);
    EXPECT_EQ(&GetDecalPropertyRecords(), pFirst);
    // A node that belongs to no generator gets the same shared records when it builds them itself.
    CDecalNode cOther;
    cOther.BuildPropertyRecords();
    EXPECT_EQ(&cOther.GetPropertyRecords(), pFirst);
    // The order is the identity, 0 to 11 for the twelve records, so the rows show in record order.
    EXPECT_EQ(cOther.GetPropertyOrder(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// "Mesh:Mesh LOD offset" rebuilds only the geometry, "Dynamic LOD:Mesh index" nothing, every other row
// re-places and rebuilds the node.
TEST(DecalSchema, ANodeRowChangeInvalidatesByItsRecord)
{
    struct SChangeCase
    {
        int32_t nRecord;
        char cChange; // 'n' whole node, 'g' geometry, '-' nothing
    };
    const SChangeCase aCases[] = {
        {CDecalNode::eMeshLodOffset, 'g'}, {CDecalNode::eLodMeshIndex, '-'},
        {CDecalNode::eOrientation, 'n'},   {CDecalNode::eOffset, 'n'},
        {CDecalNode::eHeightZero, 'n'},    {CDecalNode::eUseActualSize, 'n'},
        {CDecalNode::eLodWeight, 'n'},
    };
    CKindRowsApp cApp;
    for (const SChangeCase& c : aCases)
    {
        SCOPED_TRACE(c.nRecord);
        // Each case gets a fresh tree, so that what one row's change invalidated cannot be taken
        // for the effect of the next.
        SDecalModel tree;
        ASSERT_TRUE(tree.Compute());
        KindRowsTest::ExpectRowChangeEffect(*tree.Decal(0), c.nRecord, c.cChange);
    }
}

TEST(DecalSchema, ResettingTheMaterialEditClearsTheMeshOverride)
{
    CKindRowsApp cApp;
    SDecalModel tree;
    ASSERT_TRUE(tree.Compute());
    CDecalNode* pDecal = tree.Decal(0);
    EXPECT_TRUE(pDecal->IsSecondValueEmpty(0));
    // The row value and the override are separate: 5 is stored for the row, then -1 as the
    // override of entry 0. The reset returns the override to 0, which counts as empty, while the
    // row value stays 5. Emptiness therefore depends on the override alone.
    pDecal->SetSecondValueByRow(0, 5);
    pDecal->SetSecondValue(0, -1);
    EXPECT_FALSE(pDecal->IsSecondValueEmpty(0));
    pDecal->ResetDerivedEdit(CDecalNode::eMaterial);
    EXPECT_EQ(pDecal->GetSecondValue(0), 0);
    EXPECT_TRUE(pDecal->IsSecondValueEmpty(0));
    EXPECT_EQ(pDecal->GetSecondValueByRow(0), 5);
}

TEST(DecalRows, ForcesAndChildCountRowsStayHiddenAndTabsFollowTheEditMode)
{
    CKindRowsApp cApp;
    SDecalModel tree;
    CNode* pTemplate = tree.pDecals->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pDecals->GetDerivedProperties();
    EyeProperty* pForces = tree.pDecals->FindProperty("Forces:Allow forces");
    // The row has to exist, so that the next check proves it is hidden and not merely absent.
    ASSERT_NE(pForces, nullptr);
    EXPECT_FALSE(pTemplate->IsGeneratorPropertyVisible(pForces, vProperties, true));
    EXPECT_TRUE(
        pTemplate->IsGeneratorPropertyVisible(tree.pDecals->FindProperty("Decal:Offset"), vProperties, true));
    ASSERT_TRUE(tree.Compute());
    CDecalNode* pDecal = tree.Decal(0);
    // The node's own property list is brought up to date before rows are looked up in it by name.
    pDecal->RefreshNodeProperties();
    EyeProperty* pChildren = pDecal->FindProperty("Common:Number of children");
    ASSERT_NE(pChildren, nullptr);
    EXPECT_FALSE(pDecal->IsPropertyVisible(pChildren));
    EXPECT_TRUE(pDecal->IsPropertyVisible(pDecal->FindProperty("Decal:Offset")));

    for (int nMode : {0, 1, 2})
    {
        SCOPED_TRACE(nMode);
        // The mode is not passed to GetPropertyTabs(); it is set on the application, which is why
        // the same node gives different tabs in each round.
        cApp.m_nEditMode = nMode;
        // The list starts with a leftover entry to show that the call replaces its contents
        // instead of appending to them.
        std::vector<SPropertyTab> vTabs = {{"stale", "", "", ""}};
        pDecal->GetPropertyTabs(vTabs, nullptr);
        std::vector<std::string> vNames, vFilters;
        for (const SPropertyTab& rTab : vTabs)
        {
            vNames.push_back(rTab.m_strTabName);
            vFilters.push_back(rTab.m_strFilter);
        }
        std::vector<std::string> vExpected = {"Mesh", "Decal", "Material", "LOD"};
        // Filters pair with the names by position. The first one joins two prefixes with a bar, so
        // the decal rows appear under "Mesh" as well as under their own tab.
        std::vector<std::string> vExpectedFilters = {"Mesh:|Decal:", "Decal:", "Material:", "Dynamic LOD:"};
        // Only mode 0 has the generation tab, in front of the others: five tabs there, four in
        // modes 1 and 2. Both lists are extended at the front to keep the pairs aligned.
        if (nMode == 0)
        {
            vExpected.insert(vExpected.begin(), "Gen");
            vExpectedFilters.insert(vExpectedFilters.begin(), "Generation:");
        }
        EXPECT_EQ(vNames, vExpected);
        EXPECT_EQ(vFilters, vExpectedFilters);
    }
}
} // namespace
