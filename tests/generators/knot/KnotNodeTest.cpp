// The knot generator's rows as the generator and a node show them (order, defaults, ranges, seeds,
// curves, choices, material slots), what a changed node row invalidates, the property-bar tabs and rows,
// and the reset of the lightmap weights.

#include "generators/knot/KnotNode.h"
#include "generators/common/KindRecords.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"

#include "eye/EyeBezierSpline.h"

#include <QRegExp>

#include <cfloat>

namespace
{
using KindRowsTest::CKindRowsApp;

// A trunk with three knots on it.
struct SKnotModel : BranchTest::SBranchModel
{
    // A model starts with no knots: the frequency curve of 3 only takes effect in Compute(), which
    // the tests expect to yield exactly three nodes. Tests that read the generator's rows alone
    // can skip Compute().
    SKnotModel()
    {
        pKnots = AddGeneratorOf<CKnotNode>(pTrunks, "Knots");
        FixSeeds(pKnots);
        SetCurve(pKnots, "Generation:Frequency", 3.0f);
    }
    // Valid only after Compute() and for i from 0 to 2 here; at() throws on an index past the end.
    // The cast is unchecked and relies on pKnots having been added as a generator of CKnotNode.
    CKnotNode* Knot(size_t i) const { return static_cast<CKnotNode*>(pKnots->GetNodes().at(i)); }
    CGenerator* pKnots = nullptr;
};

// Stands for an open end of a range in the table below: the row's limit is the largest float, or
// its negative for a minimum.
constexpr float c_fKnotMax = FLT_MAX;

// Expected settings of one row. Curve rows have all fields compared; a row that is not a curve,
// such as "Inner:UV:Style", has only its seed and its default (as an int) compared, so its
// variance, range and curve columns have no effect on the test.
struct SKnotRowCase
{
    const char* szName;
    float fDefault;
    // Non-zero only for "Outer:Noise:Seed", whose 15000 with a variance of 15000 is what spreads
    // the seeds over the knots.
    float fVariance;
    float fMin;
    float fMax;
    // Either "Geometry" or "LOD". The test turns it into an index: 0 for "Geometry", 1 for any
    // other text, -1 for null.
    const char* szSeed;    // the seed row whose change redraws the row's node values, null for none
    const char* szParent;  // first parent curve preset, null for none
    const char* szProfile; // profile curve preset, null for none
};

// In the order the generator creates them.
const SKnotRowCase c_aKnotRows[] = {
    {"Outer:Size", 0.25f, 0, 0.01f, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Outer:Offset", 0.5f, 0, 0, c_fKnotMax, "Geometry", "Max", "Linear growth"},
    {"Outer:Rotation", 0, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Outer:Scale", 1.0f, 0, 0, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Outer:Lip", 0.1f, 0, 0, 1, "Geometry", "Max", "Exp growth"},
    {"Outer:Noise:Shape:Amount", 0.25f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Outer:Noise:Shape:Scale", 1.5f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Outer:Noise:Offset:Amount", 0.25f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Outer:Noise:Offset:Scale", 5.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Outer:Noise:Seed", 15000, 15000, 0, 2147483648.0f, "Geometry", "Max", nullptr},
    {"Inner:Size %", 0.75f, 0, 0, 1, "Geometry", "Max", nullptr},
    {"Inner:Scale", 1.0f, 0, 0, 1, "Geometry", "Max", nullptr},
    {"Inner:Curvature", 0.5f, 0, 0, 1, "Geometry", "Max", nullptr},
    {"Inner:Overlap", 0.5f, 0, 0, 1, "Geometry", "Max", nullptr},
    {"Inner:UV:Style", 1, 0, 0, 1, nullptr, nullptr, nullptr},
    {"Inner:UV:Scale", 1.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Inner:UV:U offset", 1.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Inner:UV:V offset", 1.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Inner:Noise:Shape:Amount", 0.1f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Inner:Noise:Shape:Scale", 5.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:Size %", 0.9f, 0, 0, 1, "Geometry", "Max", nullptr},
    {"Core:Offset", -0.25f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:UV:Style", 1, 0, 0, 1, nullptr, nullptr, nullptr},
    {"Core:UV:Scale", 1.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:UV:U offset", 1.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:UV:V offset", 1.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:Noise:Shape:Amount", 0.1f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:Noise:Shape:Scale", 5.0f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:Noise:Offset:Amount", 0, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Core:Noise:Offset:Scale", 1.5f, 0, -c_fKnotMax, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Material:Inner", 0, 0, 0, 1, "Geometry", nullptr, nullptr},
    {"Material:Core", 0, 0, 0, 1, "Geometry", nullptr, nullptr},
    {"Segments:Rings:Outer", 3, 0, 1, c_fKnotMax, nullptr, "Max", nullptr},
    {"Segments:Rings:Inner", 3, 0, 1, c_fKnotMax, nullptr, "Max", nullptr},
    {"Segments:Rings:Core", 3, 0, 1, c_fKnotMax, nullptr, "Max", nullptr},
    {"Segments:Slices", 18, 0, 1, c_fKnotMax, nullptr, "Max", nullptr},
    {"Segments:Resolution", 1.0f, 0, 0, 1, "Geometry", nullptr, "Resolution - standard"},
    {"Dynamic LOD:Weight", 1.0f, 0, 0, c_fKnotMax, "LOD", "Max", nullptr},
    {"Dynamic LOD:Ring segments", 1.0f, 0, 0, 1, nullptr, nullptr, "Linear decay"},
    {"Dynamic LOD:Slice segments", 1.0f, 0, 0, 1, nullptr, nullptr, "Linear decay"},
    {"Lightmap:Outer weight", 1.0f, 0, 0, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Lightmap:Inner weight", 0, 0, 0, c_fKnotMax, "Geometry", "Max", nullptr},
    {"Lightmap:Core weight", 0.25f, 0, 0, c_fKnotMax, "Geometry", "Max", nullptr},
};

// Checks the table twice: first the row names as one ordered list, then each row's record and
// curve settings. A row added to the generator has to be added to the table at the same place.
TEST(KnotSchema, GeneratorCreatesItsRowsAfterTheSeedsInOrderWithTheirSettings)
{
    // Declared before the model so that it is destroyed after it.
    CKindRowsApp cApp;
    SKnotModel tree;
    const std::vector<std::string> vRows =
        KindRowsTest::RowsAfterSeeds(*tree.pKnots, "Random Seeds:Geometry", "Random Seeds:LOD");
    // The whole lists are compared, so a missing, an extra or a swapped row fails here, even if
    // the checks by name below would still pass.
    std::vector<std::string> vExpected;
    for (const SKnotRowCase& c : c_aKnotRows)
        vExpected.push_back(c.szName);
    EXPECT_EQ(vRows, vExpected);

    const TPropertyRecords& vRecords = tree.pKnots->GetTemplateNode()->GetPropertyRecords();
    const std::vector<std::string>& vSeedNames = tree.pKnots->GetTemplateNode()->GetRandomSeedNames();
    // The seed indices below count positions in this list, so the order is asserted first; with
    // the two names swapped, 0 and 1 would mean the wrong seeds.
    ASSERT_EQ(vSeedNames, (std::vector<std::string>{"Random Seeds:Geometry", "Random Seeds:LOD"}));
    for (const SKnotRowCase& c : c_aKnotRows)
    {
        SCOPED_TRACE(c.szName);
        EyeProperty* pRow = tree.pKnots->FindProperty(c.szName);
        ASSERT_NE(pRow, nullptr);
        // The record is looked up by name, so a wrong order reports once above and does not also
        // fail the settings of each moved row.
        const auto itRecord = std::find_if(vRecords.begin(), vRecords.end(),
                                           [&](const SPropertyRecord& r) { return r.m_strName == c.szName; });
        ASSERT_NE(itRecord, vRecords.end());
        // For example "Outer:Size" expects 0, "Dynamic LOD:Weight" expects 1 and
        // "Segments:Slices", which has no seed, expects -1.
        EXPECT_EQ(itRecord->m_nSeedIndex,
                  c.szSeed == nullptr ? -1 : (std::string(c.szSeed) == "Geometry" ? 0 : 1));
        EXPECT_TRUE(itRecord->m_bPersistent);
        // The continue also guards the cast below, which is valid only for spline rows.
        if (!pRow->IsSplineProperty())
        {
            EXPECT_EQ(pRow->GetInt(), static_cast<int>(c.fDefault));
            continue;
        }
        KindRowsTest::ExpectCurveRow(*static_cast<CSplineProperty*>(pRow), *itRecord, c.fDefault, c.fVariance,
                                     c.fMin, c.fMax, c.szParent, c.szProfile);
    }
}

// The curve editor marks the resolution curve with its level-of-detail band and highlights the
// profiles of the level-of-detail rows; the other level-of-detail row has neither.
TEST(KnotSchema, ResolutionAndLodRowsMarkTheirCurvesInTheEditor)
{
    CKindRowsApp cApp;
    SKnotModel tree;
    // The two marks are independent of each other, so each case states both. "Outer:Size" is the
    // control: an ordinary curve row with neither.
    const struct
    {
        const char* szName;
        bool bLodBand;
        bool bHighlight;
    } aCases[] = {{"Segments:Resolution", true, false},
                  {"Dynamic LOD:Weight", false, false},
                  {"Dynamic LOD:Slice segments", false, true},
                  {"Dynamic LOD:Ring segments", false, true},
                  {"Outer:Size", false, false}};
    for (const auto& c : aCases)
        KindRowsTest::ExpectCurveMarks(*tree.pKnots, c.szName, c.bLodBand, c.bHighlight);
}

// Each material list keeps what the generator drew for a knot in its own slot: with no row to draw,
// both slots read "none" after a compute, while a new knot starts with 0 in both.
TEST(KnotSchema, MaterialListsKeepTheirDrawnPatchInTheirOwnSlot)
{
    CKindRowsApp cApp;
    CKnotNode cFresh;
    EXPECT_EQ(cFresh.GetSecondValueByRow(0), 0);
    EXPECT_EQ(cFresh.GetSecondValueByRow(1), 0);
    // An untouched node counts each slot as empty, and so does an index such as 7 that is past the
    // two material slots, so asking needs no range check by the caller.
    EXPECT_TRUE(cFresh.IsSecondValueEmpty(0));
    EXPECT_TRUE(cFresh.IsSecondValueEmpty(7));

    SKnotModel tree;
    ASSERT_TRUE(tree.Compute());
    // Asserted before the loop because Knot(i) throws if the compute made fewer than three knots.
    ASSERT_EQ(tree.pKnots->GetNodes().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // -10 is how "none" reads here; it differs from the 0 of a fresh node, so the check proves
        // that the compute wrote both slots.
        EXPECT_EQ(tree.Knot(i)->GetSecondValueByRow(0), -10);
        EXPECT_EQ(tree.Knot(i)->GetSecondValueByRow(1), -10);
    }
    // A slot's override stays in that slot.
    CKnotNode* pKnot = tree.Knot(0);
    pKnot->SetSecondValue(1, 4);
    EXPECT_EQ(pKnot->GetSecondValue(1), 4);
    // GetSecondValue reads the slot's own override, not the drawn value: slot 0 still gives 0 here
    // although GetSecondValueByRow(0) gave -10 above.
    EXPECT_EQ(pKnot->GetSecondValue(0), 0);
    EXPECT_FALSE(pKnot->IsSecondValueEmpty(1));
    EXPECT_TRUE(pKnot->IsSecondValueEmpty(0));
}

// "Outer:Noise:Seed" varies per knot by default; the node-level UV styles offer "Generated" first.
TEST(KnotSchema, NoiseSeedVariesPerKnotAndNodeUvStylesFollowTheGenerator)
{
    CKindRowsApp cApp;
    SKnotModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pKnots->GetNodes().size(), 3u);
    // A set drops duplicates, so its size is 3 only if all three knots drew different seeds.
    std::set<int32_t> sSeeds;
    for (size_t i = 0; i < 3; ++i)
        sSeeds.insert(
            tree.Knot(i)->m_aNodeValues[CKnotNode::eOuterNoiseSeed].GetIntPlusOffset(tree.Knot(i)->m_vEdits));
    EXPECT_EQ(sSeeds.size(), 3u);

    CKnotNode* pKnot = tree.Knot(0);
    // The node's rows are refreshed before they are looked up by name, here and in the other tests
    // that read rows from a node.
    pKnot->RefreshNodeProperties();
    for (const char* szRow : {"Inner:UV:Style", "Core:UV:Style"})
    {
        SCOPED_TRACE(szRow);
        EyeProperty* pRow = pKnot->FindProperty(szRow);
        ASSERT_NE(pRow, nullptr);
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        // Fills two lists, the labels and their values; only the labels and their order are
        // compared.
        ASSERT_TRUE(pRow->GetChoices(vNames, vValues));
        EXPECT_EQ(vNames, (std::vector<std::string>{"Generated", "Match trunk", "Ring"}));
    }
}

// A changed node row applies its record's own effect: shape, noise and segment rows rebuild the geometry
// only; material, UV style, seed, weight and lightmap rows recompute the node; the LOD segment profiles
// change nothing until the next level-of-detail pass.
TEST(KnotSchema, ANodeRowChangeInvalidatesByItsRecord)
{
    struct SChangeCase
    {
        int32_t nRecord;
        // Handed on to ExpectRowChangeEffect as the effect to expect.
        char cChange; // 'n' whole node, 'g' geometry, '-' nothing
    };
    // Covers each of the three effects with more than one record, so a record that is moved to
    // another effect shows up under its own trace.
    const SChangeCase aCases[] = {
        {CKnotNode::eOuterSize, 'g'},       {CKnotNode::eCoreNoiseOffsetScale, 'g'},
        {CKnotNode::eSlices, 'g'},          {CKnotNode::eInnerUvStyle, 'n'},
        {CKnotNode::eOuterNoiseSeed, 'n'},  {CKnotNode::eLodWeight, 'n'},
        {CKnotNode::eLightmapInner, 'n'},   {CKnotNode::eLodSliceSegments, '-'},
        {CKnotNode::eLodRingSegments, '-'},
    };
    CKindRowsApp cApp;
    for (const SChangeCase& c : aCases)
    {
        SCOPED_TRACE(c.nRecord);
        // A new model for each case, since flags left set by one row's change would hide what the
        // next one does.
        SKnotModel tree;
        // A computed knot starts with its compute and geometry flags clear, so a flag found
        // afterwards comes from the row change.
        ASSERT_TRUE(tree.Compute());
        KindRowsTest::ExpectRowChangeEffect(*tree.Knot(0), c.nRecord, c.cChange);
    }
}

// Returns the tab names in the order the object gives them, starting from a list that already
// holds an entry.
std::vector<std::string> TabNames(CGrovixBaseObject& rObject)
{
    // The stale entry must be gone from the result: GetPropertyTabs has to replace the list it is
    // given, not append to it.
    std::vector<SPropertyTab> vTabs = {{"stale", "", "", ""}};
    rObject.GetPropertyTabs(vTabs, nullptr);
    std::vector<std::string> vNames;
    for (const SPropertyTab& rTab : vTabs)
        vNames.push_back(rTab.m_strTabName);
    return vNames;
}

// The tab's filter as the property bar matches it: case-insensitive, anywhere in the full name.
bool TabShows(CGrovixBaseObject& rObject, const std::string& strTab, const std::string& strRow)
{
    std::vector<SPropertyTab> vTabs;
    rObject.GetPropertyTabs(vTabs, nullptr);
    // The first tab with the name decides. indexIn gives the position of the match or -1, so 0 and
    // above both count as shown, which is how "Material:Inner" can match in the middle of the
    // name.
    for (const SPropertyTab& rTab : vTabs)
        if (rTab.m_strTabName == strTab)
            return QRegExp(QString::fromStdString(rTab.m_strFilter), Qt::CaseInsensitive)
                       .indexIn(QString::fromStdString(strRow)) >= 0;
    // Without this failure, a misspelled or removed tab would return false and quietly satisfy the
    // cases that expect a row to be hidden.
    ADD_FAILURE() << "no tab " << strTab;
    return false;
}

// The tab list is checked in each edit mode first; the filters are then checked with the mode left
// at 2 by the loop.
TEST(KnotRows, TabsByEditModeAndTheRowsEachShows)
{
    CKindRowsApp cApp;
    CKnotNode cKnot;
    for (int nMode : {0, 1, 2})
    {
        SCOPED_TRACE(nMode);
        // The same knot is asked in each mode, so the tabs have to follow the current mode at the
        // time of the call and not the one at construction.
        cApp.m_nEditMode = nMode;
        std::vector<std::string> vTabs = {"Geometry", "Outer",    "Inner", "Core",
                                          "Segments", "Material", "LOD"};
        // "Gen" appears in mode 0 only, and in front of the others; the other seven tabs keep
        // their order in all three modes.
        if (nMode == 0)
            vTabs.insert(vTabs.begin(), "Gen");
        EXPECT_EQ(TabNames(cKnot), vTabs);
    }
    struct STabCase
    {
        const char* szTab;
        const char* szRow;
        bool bShown;
    };
    // The pairs show that a filter is more than the tab's name: "Inner" takes in its own material
    // row but not the core's, and "Geometry" shows "Segments:Slices", which does not contain the
    // word.
    const STabCase aCases[] = {
        {"Inner", "Material:Inner", true},          {"Inner", "Material:Core", false},
        {"Inner", "Inner:Overlap", true},           {"Core", "Material:Core", true},
        {"Core", "Material:Inner", false},          {"Core", "Core:UV:Style", true},
        {"Material", "Material:Inner", true},       {"Material", "Lightmap:Core weight", true},
        {"Geometry", "Segments:Slices", true},      {"Geometry", "Dynamic LOD:Weight", false},
        {"LOD", "Dynamic LOD:Ring segments", true},
    };
    for (const STabCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szTab) + " " + c.szRow);
        EXPECT_EQ(TabShows(cKnot, c.szTab, c.szRow), c.bShown);
    }
}

// The vertex editor lists the three skins by name; an index past them names an error, not a blank row.
TEST(KnotRows, EditableSkinsAreNamedAndOthersAreAnError)
{
    CKnotNode cKnot;
    // Three skins make 0 to 2 the valid indices, so the cases 3 and -1 below sit just outside each
    // end.
    ASSERT_EQ(cKnot.GetVertexEditSkinCount(), 3);
    struct SCase
    {
        int32_t nSkin;
        const char* szName;
    };
    for (const SCase& c :
         {SCase{0, "Outer"}, SCase{1, "Inner"}, SCase{2, "Core"}, SCase{3, "Error"}, SCase{-1, "Error"}})
        EXPECT_EQ(cKnot.GetVertexEditSkinName(c.nSkin), c.szName) << c.nSkin;
}

// Hidden rows still exist: each one must be found first and only then report itself as not
// visible, on the generator and on a node alike.
TEST(KnotRows, ResolutionForcesAndChildCountRowsStayHidden)
{
    CKindRowsApp cApp;
    SKnotModel tree;
    CNode* pTemplate = tree.pKnots->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pKnots->GetDerivedProperties();
    struct SRowCase
    {
        const char* szRow;
        bool bShown;
    };
    for (const SRowCase& c : {SRowCase{"Segments:Resolution", false}, SRowCase{"Forces:Allow forces", false},
                              SRowCase{"Segments:Slices", true}, SRowCase{"Outer:Size", true}})
    {
        SCOPED_TRACE(c.szRow);
        EyeProperty* pRow = tree.pKnots->FindProperty(c.szRow);
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(pTemplate->IsGeneratorPropertyVisible(pRow, vProperties, true), c.bShown);
    }
    // The generator rows above need no compute, but the node rows below do, as there is no knot to
    // ask before it.
    ASSERT_TRUE(tree.Compute());
    CKnotNode* pKnot = tree.Knot(0);
    pKnot->RefreshNodeProperties();
    for (const SRowCase& c : {SRowCase{"Segments:Resolution", false}, SRowCase{"Forces:Allow forces", false},
                              SRowCase{"Common:Number of children", false}, SRowCase{"Common:Position", true},
                              SRowCase{"Core:Size %", true}})
    {
        SCOPED_TRACE(c.szRow);
        EyeProperty* pRow = pKnot->FindProperty(c.szRow);
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(pKnot->IsPropertyVisible(pRow), c.bShown);
    }
}

// The node's reset records one undo step only when a weight was edited; the generator's weights go back
// to 1, 0 and 0.25 with a flat "Max" parent curve.
TEST(KnotRows, LightmapResetRestoresTheThreeWeights)
{
    for (bool bEdited : {false, true})
    {
        SCOPED_TRACE(bEdited);
        // Made anew in each pass, so the undo list starts empty and an undo step from one pass
        // cannot be counted in the other.
        CKindRowsApp cApp;
        CKnotNode cKnot;
        if (bEdited)
        {
            // Builds an edit by hand: the entry goes in first, then the core weight's value points
            // at it by index 0. One edited weight of the three is enough for the undo step.
            cKnot.m_vEdits.emplace_back();
            cKnot.m_aNodeValues[CKnotNode::eLightmapCore].m_nEditIndex = 0;
        }
        cKnot.ResetLightmapScalars();
        EXPECT_EQ(cApp.m_vUndo,
                  bEdited ? std::vector<std::string>{"reset lightmap scalars"} : std::vector<std::string>{});
        EXPECT_TRUE(cKnot.m_aNodeValues[CKnotNode::eLightmapCore].IsUnedited());
    }

    CKindRowsApp cApp;
    SKnotModel tree;
    // The derived rows are indexed by the same CKnotNode record numbers as the node values, which
    // is what lets anRecords pick the curves here.
    const TGeneratorProperties& vProperties = tree.pKnots->GetDerivedProperties();
    const float afDefaults[] = {1.0f, 0.0f, 0.25f};
    const int32_t anRecords[] = {CKnotNode::eLightmapOuter, CKnotNode::eLightmapInner,
                                 CKnotNode::eLightmapCore};
    // Moves the value, the variance and the parent curve of each weight away from what the reset
    // should leave, so that an unchanged field cannot pass for a restored one.
    for (int32_t nRecord : anRecords)
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(vProperties[static_cast<size_t>(nRecord)]);
        pCurve->SetValue(3.0f);
        pCurve->SetVariance(0.5f);
        // Has to come before front(), which is undefined on an empty list of parent curves.
        pCurve->EnsureParentCurve();
        pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Linear decay"));
    }
    tree.pKnots->GetTemplateNode()->ApplyLightmapDefaults(vProperties);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const CSplineProperty* pCurve =
            static_cast<CSplineProperty*>(vProperties[static_cast<size_t>(anRecords[i])]);
        // The value returns to its default, while the variance keeps the 0.5 set above: the reset
        // does not touch it.
        EXPECT_FLOAT_EQ(pCurve->m_fValue, afDefaults[i]);
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, 0.5f);
        ASSERT_FALSE(pCurve->m_vParentCurves.empty());
        // Reading 1 at both ends, 0 and 1, tells the flat curve from the "Linear decay" set
        // before.
        EXPECT_NEAR(EvaluateCurve(&pCurve->m_vParentCurves.front(), 0.0f), 1.0f, 1e-4f);
        EXPECT_NEAR(EvaluateCurve(&pCurve->m_vParentCurves.front(), 1.0f), 1.0f, 1e-4f);
    }
}

// A generator edit of a level-of-detail row hands the new value to the knots without computing them
// again; a shape row recomputes them.
TEST(KnotLod, GeneratorEditsOfTheLodRowsOnlyReachTheNodes)
{
    struct SEditCase
    {
        const char* szRow;
        bool bComputes;
    };
    CKindRowsApp cApp;
    for (const SEditCase& c :
         {SEditCase{"Dynamic LOD:Weight", false}, SEditCase{"Dynamic LOD:Slice segments", false},
          SEditCase{"Dynamic LOD:Ring segments", false}, SEditCase{"Outer:Size", true}})
    {
        SCOPED_TRACE(c.szRow);
        SKnotModel tree;
        ASSERT_TRUE(tree.Compute());
        // If a flag were still set here, the "Outer:Size" case would pass without the edit having
        // done anything.
        ASSERT_FALSE(tree.Knot(0)->m_bNeedsCompute || tree.Knot(0)->m_bNeedsGeometry);
        tree.SetCurve(tree.pKnots, c.szRow, 0.4f);
        EXPECT_EQ(tree.Knot(0)->m_bNeedsCompute || tree.Knot(0)->m_bNeedsGeometry, c.bComputes);
    }
    SKnotModel tree;
    ASSERT_TRUE(tree.Compute());
    // No compute follows this edit, so the 0.4 read from the last knot can only have been handed
    // over by the edit itself.
    tree.SetCurve(tree.pKnots, "Dynamic LOD:Weight", 0.4f);
    EXPECT_FLOAT_EQ(tree.Knot(2)->GetLodScale(1), 0.4f);
}

// The level-of-detail pass weighs a knot by its "Dynamic LOD:Weight", with the node's own edit.
TEST(KnotLod, WeightFollowsTheGeneratorAndTheNodesEdit)
{
    CKindRowsApp cApp;
    SKnotModel tree;
    // Set before the compute this time, so the knot gets 0.4 as its generated value, the base for
    // the node edit below.
    tree.SetCurve(tree.pKnots, "Dynamic LOD:Weight", 0.4f);
    ASSERT_TRUE(tree.Compute());
    CKnotNode* pKnot = tree.Knot(0);
    EXPECT_FLOAT_EQ(pKnot->GetLodScale(2), 0.4f);
    pKnot->RefreshNodeProperties();
    EyeProperty* pRow = pKnot->FindProperty("Dynamic LOD:Weight");
    ASSERT_NE(pRow, nullptr);
    // The node row is an offset on the generated value.
    pRow->SetReal(0.7);
    // The qualified name calls this class's own Update, even if the node type overrides it; the
    // weight is read only after it has run.
    pKnot->EyePropertyContainer::Update();
    // 0.4 from the generator plus the offset 0.7 gives 1.1. The sum is not cut off at 1, in line
    // with the row's open upper range.
    EXPECT_FLOAT_EQ(pKnot->GetLodScale(2), 1.1f);
}
} // namespace
