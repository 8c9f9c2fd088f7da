// The zone generator's rows and answers: which rows show and which can be edited for its switches, the
// property tabs, the icon choice's switch, its placement-count multiplier and nominal size, and the
// internal messages of a missing size range and of a handle list too short.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "generators/common/Manipulator.h"
#include "generators/zone/ZoneNode.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Builds a small tree document with a zone generator hanging from a trunk and checks what that
// generator's template node reports about it. The tests write switches and values into the
// generator's properties, then hand the generator or its derived properties to the template node
// and compare the answers; some also use a local CZoneNode where a single node's state matters.
// Visibility and editability are linked: the editable flag is read from the property itself, so
// the row's visibility is asked first. GoogleTest makes a new fixture for each test, so no switch
// carries over from one test to the next, but inside a test a value stays until it is set again.
class ZoneRowsTest : public CTreeDocumentTestBase
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first because Model() and AddGenerator() are used right after it.
        // Each ASSERT stops SetUp before the next step would use a null pointer, and GoogleTest
        // then skips the test body.
        CTreeDocumentTestBase::SetUp();
        CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
        ASSERT_NE(pTrunk, nullptr);
        m_pZones = AddGenerator("Zone", pTrunk, "Zones");
        ASSERT_NE(m_pZones, nullptr);
        // The cast gives null if the generator's template node is of another kind, so the tests
        // can use CZoneNode's own methods without checking again.
        m_pTemplate = dynamic_cast<CZoneNode*>(m_pZones->GetTemplateNode());
        ASSERT_NE(m_pTemplate, nullptr);
    }

    // The name must be that of an existing property, as the result of the lookup is used directly.
    void Set(const char* szName, bool bValue) { m_pZones->FindProperty(szName)->SetBool(bValue); }
    // Sets the value of a curve property. The type is asserted before the static_cast, which
    // checks nothing itself. A failed ASSERT leaves this helper alone: the calling test is marked
    // as failed but runs on with the old value.
    void SetValue(const char* szName, float fValue)
    {
        EyeProperty* p = m_pZones->FindProperty(szName);
        ASSERT_NE(p, nullptr) << szName;
        ASSERT_TRUE(p->IsSplineProperty()) << szName;
        static_cast<CSplineProperty*>(p)->SetValue(fValue);
    }
    // Asks the template node whether the row is shown under the generator's present switches. An
    // unknown name is a failure of its own as well as a false answer; otherwise a misspelt name
    // would pass wherever a hidden row is expected.
    bool Shown(const char* szName)
    {
        EyeProperty* p = m_pZones->FindProperty(szName);
        EXPECT_NE(p, nullptr) << szName;
        return p != nullptr &&
               m_pTemplate->IsGeneratorPropertyVisible(p, m_pZones->GetDerivedProperties(), true);
    }
    // Reads the flag as it stands on the property and computes nothing, so call Shown for the same
    // row after changing a switch and before calling this. An unknown name answers false without a
    // failure.
    bool Editable(const char* szName)
    {
        EyeProperty* p = m_pZones->FindProperty(szName);
        return p != nullptr && p->m_bEditable;
    }

    CGenerator* m_pZones = nullptr;
    CZoneNode* m_pTemplate = nullptr;
};

TEST_F(ZoneRowsTest, RowsShowAndEditByTheMeshSwitches)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bMeshes, m_bInclude, m_bActualSize, m_bAdapt;
        // Shown: size, growth, level of detail, ambient occlusion. Editable: size, iteration scale, wind.
        bool m_bSize, m_bGrowth, m_bLod, m_bAo;
        bool m_bSizeEditable, m_bIterationEditable, m_bWindEditable;
    };
    // In the cases with meshes, the size can be edited when the actual size is off, the iteration
    // scale when adapting to masks is on, and wind when the meshes are in the model. The third
    // case has all three conditions and expects three times true; the fourth turns actual size on
    // and adapting off, which leaves only wind editable.
    const SCase aCases[] = {
        {"outline", false, false, true, false, false, false, false, false, false, false, false},
        {"meshes left out of the model", true, false, true, false, true, true, true, false, false, false,
         false},
        {"meshes in the model at a size of their own", true, true, false, true, true, true, true, true, true,
         true, true},
        {"meshes at their actual size", true, true, true, false, true, true, true, true, false, false, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // All four switches are written for every case, since the generator is shared by the loop
        // and would otherwise keep the values of the case before.
        Set("Meshes:Enable", c.m_bMeshes);
        Set("Meshes:Include in model", c.m_bInclude);
        Set("Meshes:Use actual size", c.m_bActualSize);
        Set("Meshes:Growth:Adapt to masks", c.m_bAdapt);
        // These three expectations are the same in every case: the distance row stays hidden and
        // the other two stay shown, whatever the mesh switches say.
        EXPECT_FALSE(Shown("Placement:Distance"));
        EXPECT_TRUE(Shown("Placement:Radius"));
        EXPECT_TRUE(Shown("Forces:Align:Style"));
        EXPECT_EQ(Shown("Meshes:Size"), c.m_bSize);
        EXPECT_EQ(Shown("Meshes:Meshes"), c.m_bSize);
        EXPECT_EQ(Shown("Meshes:Growth:Surface Adhesion"), c.m_bGrowth);
        EXPECT_EQ(Shown("Meshes:Level of detail"), c.m_bLod);
        EXPECT_EQ(Shown("Ambient Occlusion:Contrast"), c.m_bAo);
        // The editable columns are compared only with meshes on, so the three values in the
        // "outline" case take no part.
        if (c.m_bMeshes)
        {
            // The answers are dropped on purpose. The calls run the visibility query for these two
            // rows under the present switches before Editable reads their flags; "Meshes:Size"
            // already had its query above.
            Shown("Meshes:Growth:Iteration scale");
            Shown("Meshes:Apply wind");
            EXPECT_EQ(Editable("Meshes:Size"), c.m_bSizeEditable);
            EXPECT_EQ(Editable("Meshes:Growth:Iteration scale"), c.m_bIterationEditable);
            EXPECT_EQ(Editable("Meshes:Apply wind"), c.m_bWindEditable);
        }
    }
}

TEST_F(ZoneRowsTest, EveryRowShownOrHiddenByTheMeshSwitches)
{
    // Shown with meshes off / with meshes left out of the model / with meshes in the model.
    struct SCase
    {
        const char* m_szName;
        bool m_bOff, m_bLeftOut, m_bIncluded;
    };
    // There are four patterns: placement, force and lightmap rows show throughout except
    // "Placement:Distance", which never does; mesh rows need meshes on; ambient occlusion rows
    // also need them in the model. "Meshes:Enable" shows even when off, as it is the switch that
    // brings the others back.
    const SCase aCases[] = {
        {"Meshes:Size", false, true, true},
        {"Meshes:Use actual size", false, true, true},
        {"Placement:Orientation:Alignment", true, true, true},
        {"Placement:Orientation:Hang", true, true, true},
        {"Placement:Orientation:Up rotation", true, true, true},
        {"Placement:Orientation:Out rotation", true, true, true},
        {"Placement:Orientation:Right rotation", true, true, true},
        {"Placement:Max distance", true, true, true},
        {"Placement:Min distance", true, true, true},
        {"Placement:Exponent", true, true, true},
        {"Placement:Distance", false, false, false},
        {"Placement:Angle", true, true, true},
        {"Meshes:Enable", true, true, true},
        {"Meshes:Include in model", false, true, true},
        {"Meshes:Meshes", false, true, true},
        {"Ambient Occlusion:Offset", false, false, true},
        {"Ambient Occlusion:Contrast", false, false, true},
        {"Ambient Occlusion:Min", false, false, true},
        {"Ambient Occlusion:Max", false, false, true},
        {"Placement:Radius", true, true, true},
        {"Meshes:Growth:Influence of forces", false, true, true},
        {"Meshes:Growth:Iteration scale", false, true, true},
        {"Meshes:Growth:Adapt to masks", false, true, true},
        {"Meshes:Growth:Surface Adhesion", false, true, true},
        {"Meshes:Growth:Constant sink", false, true, true},
        {"Meshes:Growth:Slope based sink", false, true, true},
        {"Meshes:Level of detail", false, true, true},
        {"Meshes:Apply wind", false, true, true},
        {"Meshes:Growth:Area influence", false, true, true},
        {"Meshes:Place at origin", false, true, true},
        {"Lightmap:Weight", true, true, true},
        {"Placement:Fan out children", true, true, true},
        {"Forces:Align:Amount", true, true, true},
        {"Forces:Align:Style", true, true, true},
    };
    // The order must match the three Boolean columns of SCase, because the loop index picks both
    // the switch pair and the expected column.
    const std::pair<bool, bool> aSwitches[] = {{false, false}, {true, false}, {true, true}};
    for (size_t i = 0; i < 3; ++i)
    {
        Set("Meshes:Enable", aSwitches[i].first);
        Set("Meshes:Include in model", aSwitches[i].second);
        for (const SCase& c : aCases)
        {
            // Puts the columns into an array so that the index can choose one. For i = 1 the
            // switches are on and left out, so "Ambient Occlusion:Min" is compared with
            // m_bLeftOut, which is false.
            const bool abShown[] = {c.m_bOff, c.m_bLeftOut, c.m_bIncluded};
            EXPECT_EQ(Shown(c.m_szName), abShown[i]) << c.m_szName << " with meshes " << aSwitches[i].first
                                                     << ", in model " << aSwitches[i].second;
        }
    }
}

// The kind's 34 records belong to the model-file format (derived values are matched by index): each
// record's name, type, range, default, seed, curves, node-change effect and further switches, the
// property order, the seed names, the two GUIDs and the kind colour.
TEST_F(ZoneRowsTest, TheSchemaHoldsEveryRecordInItsPlace)
{
    // Marks an open end of a range: 0 to M admits every finite value from zero up, -M to M every
    // finite value. The limits are compared exactly, so a merely large number in a record does not
    // match.
    constexpr float M = FLT_MAX;
    // The values are positions in the list of seed names checked further down. That list has a
    // third name, for level of detail, which no record uses: "Meshes:Level of detail" itself takes
    // the skin seed.
    enum ESeed
    {
        P = 0, // Random Seeds:Placement
        S = 1, // Random Seeds:Skin
        N = -1 // none
    };
    struct SCase
    {
        const char* m_szName;
        char m_cType; // R real, B Boolean, I integer
        float m_fMin, m_fMax;
        float m_fDefault, m_fVariance;
        int32_t m_nSeed;
        int32_t m_nParentPreset, m_nProfilePreset; // 0: no such curve
        bool m_bValue, m_bVariance;                // the curve shows its value, its variance
        char m_cChange;                            // c recompute, g geometry step, - none
        // Further switches: 3 profile option, 8 material choices, 9 rows, 10 mesh column,
        // 15 rebuild the bar, 16 selection hook, 18 re-place children, 19 lighting only, 22 option.
        std::vector<int> m_vFlags;
    };
    // The position in this table is the record's index, so a new entry in the middle shifts all
    // later ones, along with the fixed positions 14 and 33 below and the numbers in the property
    // order. With the size written out, a surplus entry does not compile, while a missing one
    // would leave a last entry with a null name.
    const SCase aCases[34] = {
        {"Meshes:Size", 'R', 0, M, 1.0f, 0, S, 1, 0, true, true, 'c', {}},
        {"Meshes:Use actual size", 'B', 0, 1, 1, 0, S, 0, 0, true, true, 'c', {15}},
        {"Placement:Orientation:Alignment", 'R', 0, 1, 0, 0, S, 1, 0, true, true, 'c', {}},
        {"Placement:Orientation:Hang", 'R', 0, 1, 0, 0, S, 1, 0, true, true, 'c', {}},
        {"Placement:Orientation:Up rotation", 'R', -M, M, -0.5f, 0, S, 1, 0, true, true, 'c', {}},
        {"Placement:Orientation:Out rotation", 'R', -M, M, 0, 0, S, 1, 0, true, true, 'c', {}},
        {"Placement:Orientation:Right rotation", 'R', -M, M, 0, 0, S, 1, 0, true, true, 'c', {}},
        {"Placement:Max distance", 'R', -M, M, 0, 0, P, 1, 10, true, true, 'c', {18}},
        {"Placement:Min distance", 'R', -M, M, 0, 0, P, 1, 1, true, true, 'c', {18}},
        {"Placement:Exponent", 'R', -M, M, 1.0f, 0, P, 1, 0, true, true, 'c', {}},
        {"Placement:Distance", 'R', 0, 1, 0.5f, 0.5f, P, 1, 0, true, true, 'c', {}},
        {"Placement:Angle", 'R', -M, M, 0, 0, P, 1, 0, true, true, 'c', {}},
        {"Meshes:Enable", 'B', 0, 1, 0, 0, S, 0, 0, true, true, 'c', {15, 16}},
        {"Meshes:Include in model", 'B', 0, 1, 0, 0, S, 0, 0, true, true, 'c', {15}},
        {"Meshes:Meshes", 'I', 0, 1, 0, 0, P, 0, 0, true, true, 'g', {8, 9, 10}},
        {"Ambient Occlusion:Offset", 'R', -M, M, 0.5f, 0, N, 0, 0, true, true, '-', {19}},
        {"Ambient Occlusion:Contrast", 'R', 0, M, 1.0f, 0, N, 0, 0, true, true, '-', {19}},
        {"Ambient Occlusion:Min", 'R', 0, 1, 0.3f, 0, N, 0, 0, true, true, '-', {19}},
        {"Ambient Occlusion:Max", 'R', 0, 1, 1.0f, 0, N, 0, 0, true, true, '-', {19}},
        {"Placement:Radius", 'R', 0, M, 1.0f, 0, P, 1, 0, true, true, 'c', {18}},
        {"Meshes:Growth:Influence of forces", 'R', 0, 1, 0.5f, 0, N, 1, 0, true, true, 'c', {}},
        {"Meshes:Growth:Iteration scale", 'R', 0, M, 1.0f, 0, N, 1, 0, true, true, 'c', {}},
        {"Meshes:Growth:Adapt to masks", 'B', 0, 1, 0, 0, N, 0, 0, true, true, 'c', {15}},
        {"Meshes:Growth:Surface Adhesion", 'R', 0, 1, 0, 0, N, 0, 0, true, true, 'c', {}},
        {"Meshes:Growth:Constant sink", 'R', 0, M, 0, 0, N, 0, 0, true, true, 'c', {}},
        {"Meshes:Growth:Slope based sink", 'R', 0, M, 0, 0, N, 0, 0, true, true, 'c', {}},
        {"Meshes:Level of detail", 'R', 0, M, 1.0f, 0, S, 0, 5, false, false, 'g', {3}},
        {"Meshes:Apply wind", 'B', 0, 1, 0, 0, S, 0, 0, true, true, 'c', {15}},
        {"Meshes:Growth:Area influence", 'B', 0, 1, 0, 0, N, 0, 0, true, true, 'c', {}},
        {"Meshes:Place at origin", 'B', 0, 1, 0, 0, S, 0, 0, true, true, 'c', {15}},
        {"Lightmap:Weight", 'R', 0, M, 1.0f, 0, S, 1, 0, true, true, 'c', {}},
        {"Placement:Fan out children", 'B', 0, 1, 0, 0, N, 0, 0, true, true, 'c', {15}},
        {"Forces:Align:Amount", 'R', 0, 1, 1.0f, 0, P, 1, 0, true, true, 'c', {}},
        {"Forces:Align:Style", 'I', 0, 1, 1, 0, P, 0, 0, true, true, 'c', {15, 22}},
    };
    const TPropertyRecords& vRecords = GetZonePropertyRecords();
    // Has to be fatal, because the loop uses one index for both lists and would read past the end
    // of the table if there were more records.
    ASSERT_EQ(vRecords.size(), std::size(aCases));
    for (size_t i = 0; i < vRecords.size(); ++i)
    {
        const SCase& c = aCases[i];
        const SPropertyRecord& r = vRecords[i];
        SCOPED_TRACE(std::to_string(i) + " " + c.m_szName);
        EXPECT_EQ(r.m_strName, c.m_szName);
        EXPECT_EQ(r.m_eType, c.m_cType == 'R'   ? EyeProperty::eReal
                             : c.m_cType == 'B' ? EyeProperty::eBoolean
                                                : EyeProperty::eInteger);
        // Range and variance are compared for real records alone. Boolean and integer records
        // compare just the default, converted from the float column, so 1 for "Forces:Align:Style"
        // is checked as the integer 1.
        if (c.m_cType == 'R')
        {
            EXPECT_EQ(r.m_fMin, c.m_fMin);
            EXPECT_EQ(r.m_fMax, c.m_fMax);
            EXPECT_EQ(r.GetDefaultFloat(), c.m_fDefault);
            EXPECT_EQ(r.GetDefaultVarianceFloat(), c.m_fVariance);
        }
        else
            EXPECT_EQ(r.GetDefaultInt(), int32_t(c.m_fDefault));
        EXPECT_EQ(r.m_nSeedIndex, c.m_nSeed);
        EXPECT_EQ(r.m_bParentCurves, c.m_nParentPreset != 0);
        // A record without a parent curve must still hold preset 1, so 0 in the table expects the
        // flag off and the preset 1. The profile below works alike with 4: "Meshes:Size" expects
        // no profile and preset 4, "Placement:Max distance" expects a profile and preset 10.
        EXPECT_EQ(r.m_nParentCurvePreset, c.m_nParentPreset != 0 ? c.m_nParentPreset : 1);
        EXPECT_EQ(r.m_bProfileCurve, c.m_nProfilePreset != 0);
        EXPECT_EQ(r.m_nProfilePreset, c.m_nProfilePreset != 0 ? c.m_nProfilePreset : 4);
        EXPECT_EQ(r.m_bShowValue, c.m_bValue);
        EXPECT_EQ(r.m_bShowVariance, c.m_bVariance);
        // The single letter decides both flags, so a record can never be expected to have the two
        // at once. The ambient occlusion rows with '-' expect both to be false.
        EXPECT_EQ(r.m_bRecomputeNode, c.m_cChange == 'c');
        EXPECT_EQ(r.m_bRecomputeGeometry, c.m_cChange == 'g');
        // Every switch is tested for each record, so one that is set without being listed fails
        // just as one that is listed but not set. For "Meshes:Meshes" with 8, 9 and 10, the six
        // other switches must be off.
        const auto Has = [&c](int n) { return std::count(c.m_vFlags.begin(), c.m_vFlags.end(), n) != 0; };
        EXPECT_EQ(r.m_bCurveOptionB, Has(3));
        EXPECT_EQ(r.m_bAssetChoice, Has(8));
        EXPECT_EQ(r.m_bMaterialList, Has(9));
        EXPECT_EQ(r.m_bGeometryColumn, Has(10));
        EXPECT_EQ(r.m_bRefreshWhenSelected, Has(15));
        EXPECT_EQ(r.m_bNotifySelection, Has(16));
        EXPECT_EQ(r.m_bReplaceChildren, Has(18));
        EXPECT_EQ(r.m_bPrepassEdit, Has(19));
        EXPECT_EQ(r.m_bClampProfile, Has(22));
        EXPECT_TRUE(r.m_bPersistent);
        // Record 14 is "Meshes:Meshes". The 0 is the number of its second value, the same slot
        // that the test of the overrides below writes with SetSecondValue(0, ...).
        EXPECT_EQ(r.m_nSecondValueRecord, i == 14 ? 0 : -1) << "only the mesh list keeps an override";
        EXPECT_EQ(r.m_vChoiceNames, i == 33 ? std::vector<std::string>({"None", "Individual", "Group"})
                                            : std::vector<std::string>());
        EXPECT_TRUE(r.m_strLabel.empty());
    }
    // The numbers are record indices and each of 0 to 33 appears once. The list starts with 33,
    // "Forces:Align:Style", and ends with 30, "Lightmap:Weight"; maximum distance (7) comes before
    // minimum distance (8).
    EXPECT_EQ(m_pTemplate->GetPropertyOrder(),
              std::vector<int32_t>({33, 32, 31, 10, 19, 7,  8,  11, 9,  2,  3,  4,  5,  6,  12, 13, 29,
                                    1,  0,  26, 27, 14, 28, 22, 21, 23, 20, 24, 25, 15, 16, 17, 18, 30}));
    EXPECT_EQ(m_pTemplate->GetRandomSeedNames(),
              std::vector<std::string>(
                  {"Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail"}));
    // Both identifiers are compared over all 16 bytes. The class and the kind have different ones,
    // so the two arrays must not be exchanged.
    const unsigned char aClass[16] = {0xc2, 0xeb, 0xb7, 0x0d, 0x1f, 0x32, 0x0f, 0x4a,
                                      0x9b, 0xf7, 0xb1, 0xd4, 0x97, 0xc1, 0xd1, 0x6f};
    const unsigned char aGenerator[16] = {0xe7, 0x2f, 0x61, 0x03, 0x31, 0xae, 0xaa, 0x43,
                                          0xb8, 0x87, 0x56, 0x36, 0xb7, 0x17, 0xeb, 0xc3};
    EXPECT_TRUE(m_pTemplate->GetClassGuid() == EyeGuid::FromBytes(aClass));
    EXPECT_TRUE(m_pTemplate->GetKindGuid() == EyeGuid::FromBytes(aGenerator));
    EXPECT_EQ(m_pTemplate->GetTypeName(), "Zone");
    // Starts at zero so that a channel left unwritten fails its check, alpha included. The
    // channels run from 0 to 1, so 126 of 255 is about 0.494.
    float afColor[4] = {};
    m_pTemplate->GetKindColor(afColor, nullptr);
    EXPECT_FLOAT_EQ(afColor[0], 126.0f / 255.0f);
    EXPECT_FLOAT_EQ(afColor[1], 91.0f / 255.0f);
    EXPECT_FLOAT_EQ(afColor[2], 91.0f / 255.0f);
    EXPECT_FLOAT_EQ(afColor[3], 1.0f);
}

TEST_F(ZoneRowsTest, PlacementMultiplierAndNominalSize)
{
    struct SCase
    {
        float m_fMin, m_fMax;
        float m_fMultiplier;
    };
    // The expected values follow 1 + (max - min) and never fall below 1: 0 to 2 gives 3, 1 to 1.5
    // gives 1.5. The reversed pair 3 and 1 would give -1 and is held at 1, and equal distances
    // give 1 as well.
    const SCase aCases[] = {{0.0f, 2.0f, 3.0f}, {1.0f, 1.5f, 1.5f}, {3.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 1.0f}};
    CZoneNode cNode;
    // The node needs its generator here, because the distances are set on the generator's
    // properties and not on the node.
    cNode.SetGenerator(m_pZones);
    for (const SCase& c : aCases)
    {
        SetValue("Placement:Min distance", c.m_fMin);
        SetValue("Placement:Max distance", c.m_fMax);
        EXPECT_FLOAT_EQ(cNode.GetPlacementMultiplier(), c.m_fMultiplier) << c.m_fMin << " .. " << c.m_fMax;
    }
    // Unties the local node before the generator is changed further, as it lives on until the end
    // of the test.
    cNode.SetGenerator(nullptr);
    SetValue("Placement:Radius", 2.0f);
    // The expected length is the square root of 2 * pi * radius squared: for a radius of 2 that is
    // the root of about 25.13, or 5.013. The tolerance leaves room for single-precision rounding.
    EXPECT_NEAR(m_pTemplate->GetNominalLength(m_pZones), std::sqrt(6.2831855f * 4.0f), 1e-5f);
    // With meshes and no nodes yet the generator's zones have no size.
    Set("Meshes:Enable", true);
    // The radius is still 2 at this point, so the zero comes from the mesh switch and not from an
    // empty outline.
    EXPECT_EQ(m_pTemplate->GetNominalLength(m_pZones), 0.0f);
}

TEST_F(ZoneRowsTest, TabsAndSlotsOfTheKind)
{
    std::vector<SPropertyTab> vTabs;
    m_pTemplate->GetPropertyTabs(vTabs, nullptr);
    std::vector<std::string> vNames;
    for (const SPropertyTab& t : vTabs)
        vNames.push_back(t.m_strTabName);
    const std::vector<std::string> vCommon = {"Placement", "Skin", "Lighting", "LOD", "Wind"};
    // Guards the line below: with fewer than five names, end() - 5 would lie before the start of
    // the vector.
    ASSERT_GE(vNames.size(), vCommon.size());
    // Only the last five tabs are compared, in order, so tabs placed ahead of them do not matter
    // to this test.
    EXPECT_EQ(std::vector<std::string>(vNames.end() - 5, vNames.end()), vCommon);

    // AltOffset: 0 takes the generated mesh, -1 none, -2 stays -2, any other is the mesh.
    CZoneNode cNode;
    // Gives row 0 the generated mesh 12, a number that none of the overrides uses, so a result of
    // 12 can only have come from here.
    cNode.SetSecondValueByRow(0, 12);
    const std::pair<int32_t, int32_t> aOverrides[] = {{0, 12}, {-1, 0}, {-2, -2}, {5, 5}};
    for (const auto& [nOverride, nMesh] : aOverrides)
    {
        cNode.SetSecondValue(0, nOverride);
        // Only 0 counts as empty. An override of -1 is a choice in its own right: the slot is not
        // empty, yet the mesh index comes out as 0 and not as the generated 12.
        EXPECT_EQ(cNode.IsSecondValueEmpty(0), nOverride == 0);
        EXPECT_EQ(cNode.GetMaterialSetIndex(0), nMesh) << nOverride;
    }
    // Dropped meshes switch meshes on, a mesh set into a row puts them into the model.
    m_pTemplate->OnGeometryListChanged(m_pZones->GetDerivedProperties());
    // Both mesh switches have a default of 0 in the record table and this test has not set them,
    // so a true value shows the effect of the two calls.
    EXPECT_TRUE(m_pZones->FindProperty("Meshes:Enable")->GetBool());
    m_pTemplate->OnMaterialListChanged(m_pZones->GetDerivedProperties());
    EXPECT_TRUE(m_pZones->FindProperty("Meshes:Include in model")->GetBool());
}

TEST_F(ZoneRowsTest, MissingSizeRangeAndShortHandleListsAreReported)
{
    {
        // The inner block ends this capture before the later ones begin, so each check searches
        // only the text of its own step.
        CCapturedOutput cOutput(false);
        // Must run before PrepareGeneratorPass, since the missing range is the case under test.
        // The answer is then null together with a message naming the generator.
        EXPECT_EQ(m_pTemplate->GetLodBasis(m_pZones), nullptr);
        EXPECT_NE(cOutput.Text().find("]Failed to find LOD basis data for generator 'Zones'."),
                  std::string::npos)
            << cOutput.Text();
    }
    SetValue("Meshes:Size", 2.0f);
    // This pass is what makes the size range available: the same query that gave null above now
    // gives a range whose first value is the mesh size of 2.
    m_pTemplate->PrepareGeneratorPass(m_pZones, m_pZones->GetDerivedProperties());
    const std::pair<float, float>* pRange = m_pTemplate->GetLodBasis(m_pZones);
    ASSERT_NE(pRange, nullptr);
    EXPECT_FLOAT_EQ(pRange->first, 2.0f);

    // A list with room for two and for four of the six handles: the first missing one is named.
    struct SCase
    {
        size_t m_nRoom;
        const char* m_szMessage;
    };
    // The two lengths stop at different handles, whose messages are worded differently: one reads
    // "[2 of 2]", the other ends in ", 4]". The second entry therefore holds just the common
    // beginning, and the ending is checked separately below.
    const SCase aCases[] = {{2, "Node manipulator out of bounds [2 of 2]"},
                            {4, "Node manipulator out of bounds ["}};
    for (const SCase& c : aCases)
    {
        CZoneNode cNode;
        // Makes the node's handles start at the front of the list, so handle 0 is expected in
        // vList[0] and handle 3 in vList[3].
        cNode.m_nFirstManipulator = 0;
        std::vector<SManipulator> vList(c.m_nRoom);
        CCapturedOutput cOutput(false);
        cNode.FillManipulators(vList);
        EXPECT_NE(cOutput.Text().find(c.m_szMessage), std::string::npos) << cOutput.Text();
        // The handles that do fit are still filled in when the list is too short, so the first one
        // must have its name in both cases.
        EXPECT_EQ(vList[0].m_strName, "Out rotation");
        if (c.m_nRoom == 4)
        {
            // With room for four, the last valid index is 3, and that handle must be complete
            // although a later one is reported as missing.
            EXPECT_NE(cOutput.Text().find(", 4]"), std::string::npos) << cOutput.Text();
            EXPECT_EQ(vList[3].m_strName, "X offset");
        }
    }
}
} // namespace
