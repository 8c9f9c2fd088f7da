// The root kind's property records: names, types, defaults, ranges, choices, curve settings, option
// flags, the display order and the seed name, and what a generator builds from them.

#include "StartNodeTestSupport.h"

#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <numeric>

using namespace StartNodeTest;

namespace
{
// Stands for an open end in the range columns. The ranges are compared with exact equality, so a
// record must hold FLT_MAX itself, or its negative, and not merely some large number.
constexpr float MAX = FLT_MAX;
// Short names for the property types keep most table rows on one line. They are plain ints because
// SRecordCase stores the type as an int.
constexpr int B = EyeProperty::eBoolean;
constexpr int I = EyeProperty::eInteger;
constexpr int R = EyeProperty::eReal;
constexpr int S = EyeProperty::eString;

// Option flags beyond the defaults.
enum : unsigned
{
    // The flags are separate bits, so a row can combine them with |. A row with 0 expects the
    // defaults, which are all off except m_bShowValue.
    fNode = 1u << 0,      // a node-level edit recomputes the node
    fGeometry = 1u << 1,  // ... or its geometry
    fStates = 1u << 2,    // a change refreshes the property states
    // Checked in two places: against m_bProfileCurve in the record, and against IsSplineProperty()
    // on the property the generator builds from it.
    fProfile = 1u << 3,   // curve with profile curve
    fAltColour = 1u << 4, // alternate curve colour
    // Inverted compared with the other flags: setting it expects m_bShowValue to be false, and
    // leaving it out expects true.
    fNoValue = 1u << 5,   // the curve shows no Value
    fVariance = 1u << 6,  // keeps the Variance column
    fSeedProp = 1u << 7,  // the generator lists it with its random seeds
};

// One expected record. The table fills it by aggregate initialisation, so the order of the fields
// is the order of the columns, and moving a field means changing every row.
struct SRecordCase
{
    // Index into the record vector and also into the generator's derived properties. It is not the
    // place in the display order, which has its own test.
    int nPosition;
    const char* szName;
    int eType;
    // One column serves all types. It is narrowed to float for real rows and to int32_t for the
    // others, so 0.45 is compared as a float and 15000 as an integer.
    double dDefault;
    float fMin;
    // For rows with choices this does not limit the index: "Leaf Collision:Automatic" defaults to
    // 4 while its range stays 0 to 1.
    float fMax;
    std::vector<std::string> vChoices;
    unsigned uFlags;
    // Compared on every row, whether or not it has fProfile. The Vertex Color rows expect 1
    // although they are no profile curves.
    int nProfilePreset;
    // Expected m_nSeedIndex: 0 on the two Subdivision rows and -1 on all others.
    int nSeed;
};

// Must stay above c_vRecords. Objects in one source file are constructed in order of definition,
// and three rows copy this vector while the table is being built.
const std::vector<std::string> c_vTriQuad = {"Triangles", "Quads"};

// Positions run from 0 to 62 without gaps or repeats. The tests compare only the number of rows
// and then look up by position, so a copied row that keeps its old position would check one record
// twice and leave another unchecked.
const std::vector<SRecordCase> c_vRecords = {
    {0, "Shape:Radius", R, 10, 0, MAX, {}, fNode, 4, -1},
    {1, "Shape:Sink", R, 0, -MAX, MAX, {}, fNode, 4, -1},
    {2, "Shape:Roll", R, 0, -MAX, MAX, {}, fNode, 4, -1},
    {3, "Level of Detail:Count", I, 3, 1, 10000, {}, 0, 4, -1},
    {4, "Level of Detail:Near", R, 100, 0, MAX, {}, 0, 4, -1},
    {5, "Level of Detail:Far", R, 300, 0, MAX, {}, 0, 4, -1},
    {6, "Level of Detail:Billboard start", R, 400, 0, MAX, {}, 0, 4, -1},
    {7, "Level of Detail:Billboard end", R, 500, 0, MAX, {}, 0, 4, -1},
    {8,
     "Level of Detail:Preview style",
     I,
     0,
     0,
     1,
     {"Manual", "Use screen area", "Use distances"},
     0,
     4,
     -1},
    {9, "Level of Detail:Transition range", R, 1, 0, 1, {}, 0, 4, -1},
    {10, "Level of Detail:Enabled", B, 0, 0, 1, {}, fStates, 4, -1},
    {11, "Leaf Collision:Cull tolerance", R, 0.45, 0, MAX, {}, 0, 4, -1},
    {12, "Leaf Collision:Cull", B, 0, 0, 1, {}, 0, 4, -1},
    {13, "Leaf Collision:Spread out", B, 0, 0, 1, {}, 0, 4, -1},
    {14, "Leaf Collision:Restore culled", B, 0, 0, 1, {}, 0, 4, -1},
    {15, "Leaf Collision:Spread factor", R, 1, 0, MAX, {}, 0, 4, -1},
    {16,
     "Leaf Collision:Automatic",
     I,
     4,
     0,
     1,
     {"None", "Cull", "Spread", "Spread then cull", "Cull then spread"},
     0,
     4,
     -1},
    {17, "Leaf Collision:Restore spread", B, 0, 0, 1, {}, 0, 4, -1},
    {18, "Leaf Collision:Enabled", B, 0, 0, 1, {}, fStates, 4, -1},
    {19, "Interactive Degradation:Enabled", B, 0, 0, 1, {}, fStates, 4, -1},
    {20, "Interactive Degradation:Low detail navigation", B, 0, 0, 1, {}, 0, 4, -1},
    {21, "File:Use compression", B, 1, 0, 1, {}, 0, 4, -1},
    {22, "File:Embed geometry", B, 1, 0, 1, {}, fStates, 4, -1},
    {23, "File:Compute AO on load", B, 0, 0, 1, {}, 0, 4, -1},
    {24, "File:Fix leaf winding", B, 0, 0, 1, {}, 0, 4, -1},
    {25, "File:Maximize compatibility", B, 0, 0, 1, {}, 0, 4, -1},
    {26, "Proxy Collision:Automatic", B, 0, 0, 1, {}, 0, 4, -1},
    {27, "Proxy Collision:Cull", B, 0, 0, 1, {}, 0, 4, -1},
    {28, "Proxy Collision:Restore culled", B, 0, 0, 1, {}, 0, 4, -1},
    {29, "Proxy Collision:Scale", R, 1, 0, MAX, {}, 0, 4, -1},
    {30, "Generation:Geometry:Branches/Caps", I, 0, 0, 1, c_vTriQuad, 0, 4, -1},
    {31, "Generation:Geometry:Leaves/Fronds/Meshes", I, 0, 0, 1, c_vTriQuad, 0, 4, -1},
    {32, "Generation:Geometry:Subdivision", I, 0, 0, 1, c_vTriQuad, 0, 4, -1},
    {33, "Leaf Collision:Style", I, 2, 0, 1, {"Classic", "Accelerated", "Best guess"}, 0, 4, -1},
    {34, "Compile:Make billboards", B, 1, 0, 1, {}, fStates, 4, -1},
    {35, "Compile:Horizontal billboard", B, 1, 0, 1, {}, fStates, 4, -1},
    {36,
     "Compile:Billboard atlas size",
     I,
     4,
     0,
     1,
     {"4096x4096", "2048x4096", "2048x2048", "1024x2048", "1024x1024", "512x1024", "512x512", "256x512",
      "256x256", "128x256", "128x128"},
     0,
     4,
     -1},
    {37, "Leaf Collision:View based", B, 0, 0, 1, {}, fStates, 4, -1},
    {38, "Leaf Collision:Collision test", I, 0, 0, 1, {"Favor speed", "Favor accuracy"}, 0, 4, -1},
    {39, "Level of Detail:Screen area scale", R, 1, 0, 5, {}, 0, 4, -1},
    {40,
     "Lightmap:Target resolution",
     I,
     3,
     0,
     1,
     {"16", "32", "64", "128", "256", "512", "1024", "2048", "4096"},
     0,
     4,
     -1},
    {41, "Lightmap:Display multiplier", I, 0, 0, 1, {"x1 (Same as target)", "x2", "x4", "x8"}, 0, 4, -1},
    {42, "Lightmap:World units scale", R, 30.48, 0, MAX, {}, 0, 4, -1},
    {43, "Global:Randomize with seed", I, 0, 0, 10000000, {}, 0, 4, -1},
    {44, "Leaf Collision:Cull siblings", B, 1, 0, 1, {}, fStates, 4, -1},
    {45, "Subdivision:Relax", R, 0.25, 0, 1, {}, fProfile | fNode | fGeometry, 4, 0},
    {46, "Subdivision:Level", I, 0, 0, 12, {}, fNode | fGeometry, 4, 0},
    {47, "Dynamic LOD:Number", I, 1, 1, 10000, {}, 0, 4, -1},
    {48, "Dynamic LOD:Branches", R, 1, 0, 1, {}, fProfile | fAltColour | fNoValue, 9, -1},
    {49, "Dynamic LOD:Leaves", R, 1, 0, 1, {}, fProfile | fAltColour | fNoValue, 9, -1},
    {50, "Dynamic LOD:Fronds", R, 1, 0, 1, {}, fProfile | fAltColour | fNoValue, 9, -1},
    {51, "Dynamic LOD:Enabled", B, 0, 0, 1, {}, fStates, 4, -1},
    {52, "Dynamic LOD:Leaf Settings:Grow scale", R, 2, 1, MAX, {}, fProfile, 1, -1},
    {53, "Dynamic LOD:Decorations", R, 1, 0, 1, {}, fProfile | fAltColour | fNoValue, 9, -1},
    {54, "Compute Flags:Vertex colors", B, 0, 0, 1, {}, fStates, 4, -1},
    {55, "Vertex Color:Red", R, 0, 0, 1, {}, fNode | fGeometry, 1, -1},
    {56, "Vertex Color:Green", R, 0, 0, 1, {}, fNode | fGeometry, 1, -1},
    {57, "Vertex Color:Blue", R, 0, 0, 1, {}, fNode | fGeometry, 1, -1},
    {58, "Dynamic LOD:Leaf Settings:Jumble", R, 0.1, 0, MAX, {}, 0, 1, -1},
    {59, "Dynamic LOD:Leaf Settings:Seed", I, 15000, 0, 30000, {}, fVariance | fSeedProp, 4, -1},
    {60, "Grovix SDK:User data", S, 0, 0, 1, {}, 0, 4, -1},
    {61, "Rules:Edit script...", B, 0, 0, 1, {}, fStates, 4, -1},
    {62, "Shape:Unify child orientations", B, 0, 0, 1, {}, fNode, 4, -1},
};

// Callers use the returned reference after the local node is gone, so the table must not be stored
// in the node. BuildingTheTablesTwiceKeepsOneCopy checks that two nodes return the same address.
TPropertyRecords& KindRecords()
{
    CStartNode cNode;
    // Building before reading lets each test run alone or in any order, without relying on another
    // test to have filled the table.
    cNode.BuildPropertyRecords();
    return cNode.GetPropertyRecords();
}
} // namespace

TEST(StartNodeSchema, EveryRecordHasItsNameTypeDefaultRangeAndChoices)
{
    const TPropertyRecords& vRecords = KindRecords();
    // This has to be an ASSERT: the loop indexes by position, and with a shorter vector it would
    // read past the end.
    ASSERT_EQ(vRecords.size(), c_vRecords.size());
    for (const SRecordCase& c : c_vRecords)
    {
        // The same checks run for every row, so the name is added to each failure message to show
        // which record broke.
        SCOPED_TRACE(c.szName);
        const SPropertyRecord& r = vRecords[static_cast<size_t>(c.nPosition)];
        EXPECT_EQ(r.m_strName, c.szName);
        EXPECT_EQ(r.m_eType, c.eType);
        // Everything that is not real takes the integer branch, including booleans and the one
        // string row, "Grovix SDK:User data", whose expected integer default is 0.
        if (c.eType == R)
            EXPECT_FLOAT_EQ(r.GetDefaultFloat(), static_cast<float>(c.dDefault));
        else
            EXPECT_EQ(r.GetDefaultInt(), static_cast<int32_t>(c.dDefault));
        EXPECT_EQ(r.m_fMin, c.fMin);
        EXPECT_EQ(r.m_fMax, c.fMax);
        EXPECT_EQ(r.m_vChoiceNames, c.vChoices);
        // No record has separate choice values; the default of a choice row counts into its names.
        // For "Leaf Collision:Automatic", 4 is the fifth name, "Cull then spread".
        EXPECT_TRUE(r.m_vChoiceValues.empty());
        // Only record 54 has a label that differs from its name; all others must leave it empty.
        EXPECT_EQ(r.m_strLabel, c.nPosition == 54 ? "Vertex Color:Compute" : "");
    }
}

TEST(StartNodeSchema, EveryRecordHasItsOptionFlagsCurveShapesAndSeed)
{
    const TPropertyRecords& vRecords = KindRecords();
    ASSERT_EQ(vRecords.size(), c_vRecords.size());
    for (const SRecordCase& c : c_vRecords)
    {
        SCOPED_TRACE(c.szName);
        const SPropertyRecord& r = vRecords[static_cast<size_t>(c.nPosition)];
        EXPECT_EQ(r.m_bRecomputeNode, (c.uFlags & fNode) != 0);
        // The != 0 is needed because the masked value is the bit itself. A set fGeometry bit gives
        // 2, which would not equal a bool that is true.
        EXPECT_EQ(r.m_bRecomputeGeometry, (c.uFlags & fGeometry) != 0);
        EXPECT_EQ(r.m_bNotifySelection, (c.uFlags & fStates) != 0);
        EXPECT_EQ(r.m_bProfileCurve, (c.uFlags & fProfile) != 0);
        EXPECT_EQ(r.m_bCurveOptionB, (c.uFlags & fAltColour) != 0);
        EXPECT_EQ(r.m_bShowValue, (c.uFlags & fNoValue) == 0);
        EXPECT_EQ(r.m_bShowVariance, (c.uFlags & fVariance) != 0);
        EXPECT_EQ(r.m_bRandomizable, (c.uFlags & fSeedProp) != 0);
        EXPECT_EQ(r.m_nProfilePreset, c.nProfilePreset);
        EXPECT_EQ(r.m_nSeedIndex, c.nSeed);
        // Untouched record defaults.
        EXPECT_EQ(r.m_nParentCurvePreset, 1);
        EXPECT_FALSE(r.m_bParentCurves);
        EXPECT_FALSE(r.m_bCurveOptionA);
        EXPECT_FALSE(r.m_bCurveValued);
        EXPECT_FALSE(r.m_bMaterialList);
        EXPECT_TRUE(r.m_bPersistent);
        // Only "Dynamic LOD:Leaf Settings:Seed" at position 59 has a default variance, the same
        // row that carries fVariance and fSeedProp.
        EXPECT_EQ(r.m_uDefaultVariance, c.nPosition == 59 ? 15000u : 0u);
    }
}

TEST(StartNodeSchema, DisplayOrderIsAPermutationOfAllRecords)
{
    CStartNode cNode;
    cNode.BuildPropertyRecords();
    // The numbers are record positions, listed as they are displayed: 61, "Rules:Edit script...",
    // comes first and "Shape:Radius", position 0, is fifth. A new record needs an entry here as
    // well as a row in the table.
    const std::vector<int32_t> vExpected = {61, 30, 31, 32, 0,  1,  2,  62, 46, 45, 10, 8,  3,  4,  5,  6,
                                            7,  9,  39, 51, 47, 48, 53, 49, 50, 52, 58, 59, 34, 35, 36, 60,
                                            40, 41, 42, 54, 55, 56, 57, 18, 33, 16, 15, 13, 17, 11, 38, 12,
                                            14, 37, 44, 26, 29, 27, 28, 19, 20, 43, 21, 22, 23, 24, 25};
    EXPECT_EQ(cNode.GetPropertyOrder(), vExpected);
    // Sorting the expected list is enough, as it was just compared with the real order. A copy is
    // sorted so that the display order stays intact.
    std::vector<int32_t> vSorted = vExpected;
    std::sort(vSorted.begin(), vSorted.end());
    std::vector<int32_t> vAll(CStartNode::eRecordCount);
    // Fills 0 to eRecordCount - 1. If 45 were listed twice and 46 left out, the sorted list would
    // hold 45, 45 where this one holds 45, 46.
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vSorted, vAll);
}

TEST(StartNodeSchema, BuildingTheTablesTwiceKeepsOneCopy)
{
    CStartNode cFirst;
    cFirst.BuildPropertyRecords();
    CStartNode cSecond;
    cSecond.BuildPropertyRecords();
    // Builds again from a node that has already built, with another node's build in between. If a
    // build appended instead of keeping the existing table, the size would exceed 63.
    cFirst.BuildPropertyRecords();
    EXPECT_EQ(cFirst.GetPropertyRecords().size(), 63u);
    // Compares addresses, not contents: both nodes must refer to the same table, not to equal
    // copies.
    EXPECT_EQ(&cFirst.GetPropertyRecords(), &cSecond.GetPropertyRecords());
    // Stops the test if the list is empty, since front() on an empty vector is undefined.
    ASSERT_EQ(cSecond.GetRandomSeedNames().size(), 1u);
    EXPECT_EQ(cSecond.GetRandomSeedNames().front(), "Random Seeds:Physics");
    EXPECT_EQ(cSecond.GetPropertyOrder().size(), 63u);
}

TEST(StartNodeSchema, TemplateFromTheFactoryHasItsNameMap)
{
    // The test makes no build call of its own, so the factory must deliver the node with its name
    // map filled. The caller owns the node and deletes it at the end.
    CStartNode* pTemplate = CStartNode::CreateTemplateNode();
    const TPropertyRecordMap& map = pTemplate->GetPropertyRecordMap();
    // As many entries as records means that no two records share a name, since a repeated key
    // would make the map smaller.
    EXPECT_EQ(map.size(), 63u);
    EXPECT_EQ(map.at("Shape:Radius"), 0);
    EXPECT_EQ(map.at("Subdivision:Level"), 46);
    EXPECT_EQ(map.at("Shape:Unify child orientations"), 62);
    delete pTemplate;
}

TEST(StartNodeSchema, GeneratorBuildsTypedRowsInDisplayOrderWithTheLabelAndSeed)
{
    SRootGraph g;
    // Indexed by record position, like the record table; the display order shows only in the
    // generator's own container, which is checked further down.
    const std::vector<EyeProperty*>& vDerived = g.m_pGenerator->GetDerivedProperties();
    ASSERT_EQ(vDerived.size(), 63u);
    for (const SRecordCase& c : c_vRecords)
    {
        SCOPED_TRACE(c.szName);
        EyeProperty* P = vDerived[static_cast<size_t>(c.nPosition)];
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->GetName(), c.szName);
        EXPECT_EQ(P->IsSplineProperty(), (c.uFlags & fProfile) != 0);
    }
    // The label is shown, the name stays.
    EXPECT_EQ(vDerived[54]->GetLabel(), "Vertex Color:Compute");
    EXPECT_EQ(vDerived[54]->GetName(), "Compute Flags:Vertex colors");

    // Rows follow the display order in the generator's container.
    std::vector<EyeProperty*> vAll;
    // Copies the container's rows into a vector so that their places can be searched.
    for (size_t i = 0; i < g.m_pGenerator->GetPropertyCount(); ++i)
        vAll.push_back(g.m_pGenerator->GetProperty(i));
    // A property that is not found gets vAll.size(), which lies behind every found row, so the
    // comparison with its successor fails.
    auto IndexOf = [&vAll](const EyeProperty* P)
    { return std::find(vAll.begin(), vAll.end(), P) - vAll.begin(); };
    const std::vector<int32_t>& vOrder = g.m_pTemplate->GetPropertyOrder();
    // Starts at 1 because each step compares a row with the one before it; the first pair is 61
    // and 30. Only relative places are compared, so other rows may stand in between.
    for (size_t k = 1; k < vOrder.size(); ++k)
        EXPECT_LT(IndexOf(vDerived[static_cast<size_t>(vOrder[k - 1])]),
                  IndexOf(vDerived[static_cast<size_t>(vOrder[k])]))
            << "rows " << vOrder[k - 1] << " and " << vOrder[k];

    // The physics seed becomes a seed property of the generator; the root hides seed rows.
    ASSERT_EQ(g.m_pGenerator->GetSeedProperties().size(), 1u);
    EyeProperty* pSeed = g.m_pGenerator->GetSeedProperties().front().m_pProperty;
    ASSERT_NE(pSeed, nullptr);
    EXPECT_EQ(pSeed->GetName(), "Random Seeds:Physics");
    EXPECT_FALSE(g.m_pRoot->IsSeedPropertyVisible(pSeed));
}

TEST(StartNodeSchema, RootNodeReceivesTheDefaults)
{
    SRootGraph g;
    const SEditableValue* pValues = g.m_pRoot->m_pDerivedValues;
    ASSERT_NE(pValues, nullptr);
    EXPECT_EQ(g.m_pRoot->m_nNumDerivedValues, 63);
    // The value getters take the node's edits as an argument. The test makes no edit before
    // reading, so the results are expected to be the record defaults.
    const TNodeEdits& vEdits = g.m_pRoot->m_vEdits;
    EXPECT_FLOAT_EQ(pValues[CStartNode::eShapeRadius].GetFloat(vEdits), 10.0f);
    EXPECT_FLOAT_EQ(pValues[CStartNode::eLeafCullTolerance].GetFloat(vEdits), 0.45f);
    EXPECT_EQ(pValues[CStartNode::eLeafAutomatic].GetChoice(vEdits, false), 4);
    EXPECT_TRUE(pValues[CStartNode::eFileEmbedGeometry].GetBool(vEdits));
    EXPECT_FLOAT_EQ(pValues[CStartNode::eSubdivisionRelax].GetFloat(vEdits), 0.25f);
    EXPECT_FLOAT_EQ(pValues[CStartNode::eLightmapWorldUnitsScale].GetFloat(vEdits), 30.48f);
    EXPECT_EQ(pValues[CStartNode::eDynamicLodSeed].GetIntPlusOffset(vEdits), 15000);
    // The defaults as the services report them.
    EXPECT_EQ(g.m_pRoot->GetLightmapResolution(), 128);
    EXPECT_EQ(g.m_pRoot->GetLightmapMultiplier(), 1);
    // Both outputs start with values that differ from the expected ones, false and 99, so the
    // checks below can pass only if the call writes them.
    bool bHorizontal = false;
    unsigned uiAtlas = 99;
    // The outputs are expected to be filled even though the call returns false.
    EXPECT_FALSE(g.m_pRoot->GetCompileBillboardSettings(bHorizontal, uiAtlas));
    EXPECT_TRUE(bHorizontal);
    // Here the choice index comes back, not a size: 4 is "1024x1024" in the atlas list.
    EXPECT_EQ(uiAtlas, 4u);
    EXPECT_FLOAT_EQ(g.m_pRoot->GetNominalLength(), 10.0f);
}
