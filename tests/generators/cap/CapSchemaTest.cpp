// The cap's property records as the generator shows them (names, types, defaults, ranges, seeds, curves,
// change effects, creation order), and what a changed node row invalidates.

#include "tests/generators/cap/CapTestSupport.h"

#include "model/graph/SplineProperty.h"

#include <cfloat>

using namespace CapTest;

namespace
{
constexpr float c_fCapMax = FLT_MAX;
constexpr int c_nCapR = EyeProperty::eReal;
constexpr int c_nCapI = EyeProperty::eInteger;

// One expected record, matched with the built one by position. Adding or moving a record means
// changing the table in the same place, and also the creation order in the first test, which
// refers to records by index.
struct SCapRecordCase
{
    const char* szName;
    int nType;
    // Kept as a float for both kinds of record; integer records compare it after a cast, so 1.0f
    // for "Segments:Rings" is checked as 1.
    float fDefault;
    float fMin;
    float fMax;
    // Lines up with the seed names checked at the end of the first test: 0 geometry, 1
    // displacement, 2 LOD. Rows with -1 use none of them.
    int nSeed;
    char cChange;           // 'n' whole node, 'g' geometry, '-' nothing
    const char* szParent;   // parent-level curve preset, null for none
    const char* szProfile;  // profile curve preset, null for none
    bool bVariance;
};

// In record order.
const SCapRecordCase c_aCapRecords[] = {
    {"Cap:Material", c_nCapI, 0.0f, 0.0f, 1.0f, 0, 'n', nullptr, nullptr, true},
    {"Cap:Angle", c_nCapR, 0.0f, -c_fCapMax, c_fCapMax, 0, 'g', "Max", nullptr, true},
    {"Cap:Scale", c_nCapR, 1.0f, 0.0f, 1.0f, 0, 'g', "Max", nullptr, true},
    {"Cap:Offset", c_nCapR, 0.0f, -c_fCapMax, c_fCapMax, 0, 'g', "Max", nullptr, true},
    {"Cap:Slope", c_nCapR, 0.5f, -c_fCapMax, c_fCapMax, 0, 'g', "Max", nullptr, true},
    {"Cap:Spread", c_nCapR, 0.0f, -1.0f, 1.0f, 0, 'g', "Max", "Exp growth", true},
    {"Cap:Lip:Thickness", c_nCapR, 0.0f, 0.0f, 1.0f, 0, 'g', "Max", nullptr, true},
    {"Cap:Lip:Height", c_nCapR, 0.0f, 0.0f, 3.0f, 0, 'g', "Max", "Round", true},
    {"Segments:Rings", c_nCapI, 1.0f, 0.0f, c_fCapMax, -1, 'g', "Max", nullptr, false},
    {"Segments:Lip", c_nCapI, 1.0f, 1.0f, c_fCapMax, -1, 'g', "Max", nullptr, false},
    {"Displacement:Source", c_nCapI, 0.0f, -c_fCapMax, c_fCapMax, -1, 'g', nullptr, nullptr, true},
    {"Displacement:Amount", c_nCapR, 0.25f, -c_fCapMax, c_fCapMax, 1, 'g', "Max", "Max", true},
    {"Displacement:U offset", c_nCapR, 0.0f, -c_fCapMax, c_fCapMax, 1, 'g', "Max", nullptr, true},
    {"Displacement:V offset", c_nCapR, 0.0f, -c_fCapMax, c_fCapMax, 1, 'g', "Max", nullptr, true},
    {"Displacement:UV tile", c_nCapR, 1.0f, -c_fCapMax, c_fCapMax, 1, 'g', "Max", nullptr, true},
    {"Displacement:Angle", c_nCapR, 0.0f, -c_fCapMax, c_fCapMax, 1, 'g', "Max", nullptr, true},
    {"Dynamic LOD:Weight", c_nCapR, 1.0f, 0.0f, c_fCapMax, 2, 'n', "Max", nullptr, true},
    {"Dynamic LOD:Ring segments", c_nCapR, 1.0f, 0.0f, 1.0f, -1, '-', nullptr, "Linear decay", false},
    {"Dynamic LOD:Lip segments", c_nCapR, 1.0f, 0.0f, 1.0f, -1, '-', nullptr, "Linear decay", false},
    {"Lightmap:Branch weight", c_nCapR, 0.0f, 0.0f, c_fCapMax, 0, 'n', "Max", nullptr, true},
    {"Lightmap:Cap weight", c_nCapR, 0.0f, 0.0f, c_fCapMax, 0, 'n', "Max", nullptr, true},
    {"Segments:Rings resolution", c_nCapR, 1.0f, 0.0f, 1.0f, -1, 'n', nullptr, "Max", false},
    {"Segments:Lip resolution", c_nCapR, 1.0f, 0.0f, 1.0f, -1, 'n', nullptr, "Max", false},
};

// The local node only triggers the build. The records are read through a free function and the
// reference is used after that node is gone, so they must not live inside it.
const TPropertyRecords& BuiltCapRecords()
{
    CCapNode cTemplate;
    cTemplate.BuildPropertyRecords();
    return GetCapPropertyRecords();
}

TEST(CapSchema, RecordsInOrderWithTheirSettings)
{
    const TPropertyRecords& vRecords = BuiltCapRecords();
    // Stops the test on a different count, because the loop indexes the table by the record number
    // and would read past its end if there were more records than rows.
    ASSERT_EQ(vRecords.size(), std::size(c_aCapRecords));
    for (size_t r = 0; r < vRecords.size(); ++r)
    {
        const SCapRecordCase& c = c_aCapRecords[r];
        const SPropertyRecord& rRecord = vRecords[r];
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(rRecord.m_strName, c.szName);
        EXPECT_EQ(rRecord.m_eType, c.nType);
        if (c.nType == c_nCapR)
            EXPECT_FLOAT_EQ(rRecord.GetDefaultFloat(), c.fDefault);
        else
            EXPECT_EQ(rRecord.GetDefaultInt(), static_cast<int32_t>(c.fDefault));
        EXPECT_EQ(rRecord.m_uDefaultVariance, 0u);
        EXPECT_FLOAT_EQ(rRecord.m_fMin, c.fMin);
        EXPECT_FLOAT_EQ(rRecord.m_fMax, c.fMax);
        EXPECT_EQ(rRecord.m_nSeedIndex, c.nSeed);
        EXPECT_EQ(rRecord.m_bRecomputeNode, c.cChange == 'n');
        // Both flags are checked on every row, so the letters exclude each other: 'n' needs this
        // one off, 'g' needs the node flag off and '-' needs both off.
        EXPECT_EQ(rRecord.m_bRecomputeGeometry, c.cChange == 'g');
        EXPECT_FALSE(rRecord.m_bRefreshWhenSelected);
        EXPECT_FALSE(rRecord.m_bNotifySelection);
        // A null preset name is itself an expectation: the record must then have no parent curves.
        // The preset number is compared only when a name is given, since there is nothing to look
        // up otherwise.
        EXPECT_EQ(rRecord.m_bParentCurves, c.szParent != nullptr);
        if (c.szParent != nullptr)
        {
            EXPECT_EQ(rRecord.m_nParentCurvePreset, KindCurvePreset(c.szParent));
        }
        EXPECT_EQ(rRecord.m_bProfileCurve, c.szProfile != nullptr);
        if (c.szProfile != nullptr)
        {
            EXPECT_EQ(rRecord.m_nProfilePreset, KindCurvePreset(c.szProfile));
        }
        EXPECT_EQ(rRecord.m_bShowVariance, c.bVariance);
        // Profile-only curves have no Value.
        EXPECT_EQ(rRecord.m_bShowValue, !(c.szProfile != nullptr && c.szParent == nullptr));
    }
    // The material list: rows with a UV patch column, its value into list slot 0, its materials' height
    // maps feeding the displacement source record.
    EXPECT_TRUE(vRecords[CCapNode::eMaterial].m_bMaterialList);
    EXPECT_TRUE(vRecords[CCapNode::eMaterial].m_bUvPatchColumn);
    EXPECT_EQ(vRecords[CCapNode::eMaterial].m_nSecondValueRecord, 0);
    EXPECT_EQ(vRecords[CCapNode::eMaterial].m_nDisplacementRecord, CCapNode::eDisplacementSource);
    EXPECT_TRUE(vRecords[CCapNode::eDisplacementSource].m_bDisplacementSource);

    CCapNode cTemplate;
    // Entries are record indexes, each of 0 to 22 once. The material, record 0, comes after the
    // seven shape rows, and each resolution row follows its segment count: 8 "Segments:Rings" then
    // 21 "Segments:Rings resolution", 9 "Segments:Lip" then 22.
    const std::vector<int32_t> vOrder = {1, 2, 3, 4, 5, 6, 7, 0, 8, 21, 9, 22,
                                         10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(cTemplate.GetPropertyOrder(), vOrder);
    EXPECT_EQ(cTemplate.GetRandomSeedNames(),
              (std::vector<std::string>{"Random Seeds:Geometry", "Random Seeds:Displacement", "Random Seeds:LOD"}));
}

// A changed node row applies its record's own effect: shape rows rebuild the geometry only, weight rows
// recompute the node, the LOD segment profiles change nothing until the next level-of-detail pass.
TEST(CapSchema, ANodeRowChangeInvalidatesByItsRecord)
{
    struct SChangeCase
    {
        int32_t nRecord;
        char cChange;
    };
    // The cases cover each effect letter. Record 17 is "Dynamic LOD:Ring segments", a row with a
    // profile curve and no parent curves.
    const SChangeCase aCases[] = {
        {CCapNode::eSlope, 'g'},
        {CCapNode::eDisplacementSource, 'g'},
        {CCapNode::eLodWeight, 'n'},
        {CCapNode::eLightmapCapWeight, 'n'},
        {17, '-'},
    };
    for (const SChangeCase& c : aCases)
    {
        SCOPED_TRACE(c.nRecord);
        SCapModel tree;
        ASSERT_TRUE(tree.Compute());
        CCapNode* pCap = tree.Cap();
        ASSERT_NE(pCap, nullptr);
        pCap->RefreshNodeProperties();
        ASSERT_TRUE(pCap->m_bHasNodeProperties);
        // Both flags must be clear before the change; one left over from the compute would make
        // the checks at the end pass or fail for the wrong reason.
        ASSERT_FALSE(pCap->m_bNeedsCompute);
        ASSERT_FALSE(pCap->m_bNeedsGeometry);
        const SPropertyRecord& rRecord = pCap->GetPropertyRecords()[static_cast<size_t>(c.nRecord)];
        EyeProperty* pProperty = nullptr;
        for (size_t i = 0; i < pCap->GetPropertyCount(); ++i)
            if (pCap->GetProperty(i)->GetName() == rRecord.m_strName)
                pProperty = pCap->GetProperty(i);
        ASSERT_NE(pProperty, nullptr);
        // Curve rows are handled first, since they take their number through SetValue whatever the
        // record's type; a plain row is then set by type.
        if (pProperty->IsSplineProperty())
            static_cast<CSplineProperty*>(pProperty)->SetValue(0.5f);
        else if (rRecord.m_eType == EyeProperty::eInteger)
            pProperty->SetInt(1);
        else
            pProperty->SetReal(0.75);
        // The qualified name runs the container's own Update and bypasses any override in a
        // derived class.
        pCap->EyePropertyContainer::Update();
        // The value became an edit in every case.
        EXPECT_FALSE(pCap->m_aNodeValues[c.nRecord].IsUnedited());
        EXPECT_EQ(pCap->m_bNeedsCompute, c.cChange == 'n');
        // A node recompute also asks for geometry, so 'n' expects both flags, 'g' only this one
        // and '-' neither. "Cap:Slope" gives false then true, "Dynamic LOD:Weight" true and true.
        EXPECT_EQ(pCap->m_bNeedsGeometry, c.cChange != '-');
    }
}
} // namespace
