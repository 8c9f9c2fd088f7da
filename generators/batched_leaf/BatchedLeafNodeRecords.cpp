// The property schema of the batched-leaf kind: 77 records, the seed name and the creation order.
// Rows are listed in property-bar order; each names its record position.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr float c_fMax = FLT_MAX;

// One record. Types: 'B' Boolean, 'I' Integer, 'R' Real. Kinds: 'p' plain, 'c' curve, 'l' weighted
// list of material and mesh rows. Curve shapes by preset name (null: no such curve). Seed: seed
// index, -1 none. Options, one letter each: c invalidate the nodes, g invalidate their geometry, R refresh
// the property bar when a selected node's edit changes, T a node edit asks for a property-bar refresh,
// n no Variance, v no Value, Z level-of-detail axis.
struct SBatchedRecordRow
{
    int16_t m_nIndex;
    const char* m_szName;
    char m_cType;
    char m_cKind;
    float m_fDefault;
    float m_fVariance;
    float m_fMin;
    float m_fMax;
    const char* m_szParentPreset;
    const char* m_szProfilePreset;
    int8_t m_nSeed;
    const char* m_szOptions;
    std::vector<const char*> m_vChoices;
};

// clang-format off
const SBatchedRecordRow c_aBatchedRecordRows[] = {
    {59, "Forces:Align:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 2.0f, nullptr, nullptr, 0, "cgR", {"None", "Individual", "Group"}},
    {58, "Forces:Align:Amount", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {60, "Forces:Align:Match branch parent", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {61, "Forces:Geometry:Kill action", 'I', 'p', 0.0f, 0.0f, 0.0f, 2.0f, nullptr, nullptr, 0, "cg", {"None", "Quick", "Accurate"}},
    {62, "Forces:Geometry:Tolerance", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "ncg", {}},
    {1, "Leaves:Size", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {0, "Leaves:Use actual size", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {3, "Leaves:Weld", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgR", {}},
    {65, "Leaves:Keep failed welds", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgR", {}},
    {42, "Leaves:Cross", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgR", {}},
    {57, "Leaves:Fix winding", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {2, "Leaves:Flip", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "gT", {}},
    {75, "Leaves:Initial orientation", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {"Classic", "Synchronized"}},
    {4, "Leaves:Type", 'I', 'l', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "g", {}},
    {43, "Leaves:Resolution:Size increase %", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", -1, "nvZcg", {}},
    {37, "Leaves:Resolution:Mesh LOD", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, "Resolution - aggressive", -1, "nvZcg", {}},
    {76, "Local Orientation:3D anchor style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cg", {"Legacy", "Match parent"}},
    {56, "Local Orientation:Unification", 'I', 'p', 0.0f, 0.0f, 0.0f, 4.0f, nullptr, nullptr, 0, "cg", {"Global", "Deep", "Intermediate", "Local", "None"}},
    {5, "Local Orientation:Sky influence", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {6, "Local Orientation:Fold", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {7, "Local Orientation:Align", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {8, "Local Orientation:Face", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {9, "Sensitivity:Parent:Amount", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {53, "Sensitivity:Parent:Anchor", 'I', 'p', 2.0f, 0.0f, 0.0f, 4.0f, nullptr, nullptr, 0, "cg", {"Global", "Deep", "Intermediate", "Local", "None"}},
    {10, "Sensitivity:Sky", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {11, "Final Adjustments:Up", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {12, "Final Adjustments:Right", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {13, "Final Adjustments:Out", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {14, "Deformation:Fold", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {15, "Deformation:Curl", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {51, "Deformation:Twist", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Linear growth", 0, "cg", {}},
    {19, "Deformation:Vertex:Amount", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Linear growth", 0, "cg", {}},
    {20, "Deformation:Vertex:Noise", 'R', 'c', 0.25f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {16, "Deformation:Scale:X", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {17, "Deformation:Scale:Y", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {18, "Deformation:Scale:Z", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {21, "Lighting:Parent Puffiness:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {54, "Lighting:Parent Puffiness:Anchor", 'I', 'p', 1.0f, 0.0f, 0.0f, 5.0f, nullptr, nullptr, 0, "cg", {"Global", "Deep", "Intermediate", "Local", "None", "Height"}},
    {63, "Lighting:Parent Puffiness:Anchor Shift:Position", 'R', 'c', 0.5f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {64, "Lighting:Parent Puffiness:Anchor Shift:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {22, "Lighting:Puffiness", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {23, "Lighting:AO bias", 'R', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cg", {}},
    {24, "Wind:Scalar", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {25, "Wind:Group", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgT", {"1", "2"}},
    {66, "Wind:VFX:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {67, "Wind:VFX:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {68, "Wind:VFX:Group", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgT", {"1", "2"}},
    {69, "Wind:Games:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {70, "Wind:Games:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {71, "Wind:Legacy UE4/Tessary:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {72, "Wind:Legacy UE4/Tessary:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {73, "Wind:Lumberyard:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {74, "Wind:Lumberyard:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {26, "Season:Start offset", 'R', 'c', 0.0f, 0.05f, -0.25f, 0.25f, "Max", nullptr, 0, "g", {}},
    {27, "Season:Time scale", 'R', 'c', 1.0f, 0.05f, 0.0f, 2.0f, "Max", nullptr, 0, "g", {}},
    {28, "Season:Drop time", 'R', 'c', 0.75f, 0.2f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {29, "Season:Droop", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", "Linear growth", 0, "g", {}},
    {30, "Season:Curl", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Linear growth", 0, "g", {}},
    {31, "Season:Fold", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Linear growth", 0, "g", {}},
    {32, "Season:Fallen:Ground duration", 'R', 'c', 0.5f, 0.0f, 0.0f, 2.0f, "Max", nullptr, 0, "g", {}},
    {33, "Season:Fallen:Spread", 'R', 'c', 0.2f, 0.0f, 0.0f, 2.0f, "Max", nullptr, 0, "g", {}},
    {34, "Season:Fallen:Flatten", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {36, "Season:Fallen:Jumble", 'R', 'c', 0.1f, 0.1f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {35, "Season:Fallen:Slope limit", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {40, "Collision:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 3.0f, nullptr, nullptr, -1, "cg", {"Everything", "Ignore siblings", "Knock out others only", "Nothing"}},
    {41, "Collision:Take parent", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {38, "Collision:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "", {}},
    {39, "Collision:Pivot threshold", 'R', 'p', 0.2f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "", {}},
    {44, "Vertex Color:Red:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgT", {"Set", "Offset from parent"}},
    {45, "Vertex Color:Red:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {46, "Vertex Color:Green:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgT", {"Set", "Offset from parent"}},
    {47, "Vertex Color:Green:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {48, "Vertex Color:Blue:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgT", {"Set", "Offset from parent"}},
    {49, "Vertex Color:Blue:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {55, "Vertex Color:Mesh Asset:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgT", {"Interpolate", "Add"}},
    {50, "Vertex Color:Mesh Asset:Contribution", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", "Max", 0, "cg", {}},
    {52, "Lightmap:Weight", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
};
// clang-format on

static_assert(sizeof(c_aBatchedRecordRows) / sizeof(c_aBatchedRecordRows[0]) ==
              CBatchedLeafNode::c_nRecordCount);

TPropertyRecords& BatchedKindRecords()
{
    static TPropertyRecords s_vRecords;
    return s_vRecords;
}

std::vector<std::string>& BatchedKindSeedNames()
{
    static std::vector<std::string> s_vSeedNames;
    return s_vSeedNames;
}

std::vector<int32_t>& BatchedKindOrder()
{
    static std::vector<int32_t> s_vOrder;
    return s_vOrder;
}

int32_t BatchedPresetNumber(const char* szName)
{
    for (int n = 1; n < EyeBezierSpline::c_nPresetCount; ++n)
        if (std::strcmp(EyeBezierSpline::GetPresetName(n), szName) == 0)
            return n;
    return 1;
}

void WriteBatchedRecord(const SBatchedRecordRow& rRow, SPropertyRecord& rRecord)
{
    auto Has = [&rRow](char c) { return std::strchr(rRow.m_szOptions, c) != nullptr; };
    rRecord.m_strName = rRow.m_szName;
    rRecord.m_eType = rRow.m_cType == 'B'   ? EyeProperty::eBoolean
                      : rRow.m_cType == 'I' ? EyeProperty::eInteger
                                            : EyeProperty::eReal;
    if (rRow.m_cType == 'R')
    {
        rRecord.SetDefaultFloat(rRow.m_fDefault);
        rRecord.SetDefaultVarianceFloat(rRow.m_fVariance);
    }
    else
    {
        rRecord.SetDefaultInt(static_cast<int32_t>(rRow.m_fDefault));
        rRecord.m_uDefaultVariance = static_cast<uint32_t>(static_cast<int32_t>(rRow.m_fVariance));
    }
    rRecord.m_fMin = rRow.m_fMin;
    rRecord.m_fMax = rRow.m_fMax;
    rRecord.m_nSeedIndex = rRow.m_nSeed;
    if (rRow.m_szParentPreset != nullptr)
    {
        rRecord.m_bParentCurves = true;
        rRecord.m_nParentCurvePreset = BatchedPresetNumber(rRow.m_szParentPreset);
    }
    if (rRow.m_szProfilePreset != nullptr)
    {
        rRecord.m_bProfileCurve = true;
        rRecord.m_nProfilePreset = BatchedPresetNumber(rRow.m_szProfilePreset);
    }
    rRecord.m_bCurveValued = rRow.m_cKind == 'c';
    if (rRow.m_cKind == 'l')
    {
        rRecord.m_bMaterialList = true;
        rRecord.m_bMeshColumn = true;
    }
    rRecord.m_vChoiceNames.assign(rRow.m_vChoices.begin(), rRow.m_vChoices.end());
    rRecord.m_bRecomputeNode = Has('c');
    rRecord.m_bRecomputeGeometry = Has('g');
    rRecord.m_bRefreshWhenSelected = Has('R');
    rRecord.m_bNotifySelection = Has('T');
    rRecord.m_bShowVariance = !Has('n');
    rRecord.m_bShowValue = !Has('v');
    rRecord.m_bCurveOptionC = Has('Z');
    rRecord.m_bPersistent = true;
}

const int32_t c_anBatchedPropertyOrder[CBatchedLeafNode::c_nRecordCount] = {
    59, 58, 60, 61, 62, 1,  0,  3,  65, 42, 57, 2,  75, 4,  43, 37, 76, 56, 5,  6,  7,  8,  9,  53, 10, 11,
    12, 13, 14, 15, 51, 19, 20, 16, 17, 18, 21, 54, 63, 64, 22, 23, 24, 25, 66, 67, 68, 69, 70, 71, 72, 73,
    74, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 35, 40, 41, 38, 39, 44, 45, 46, 47, 48, 49, 55, 50, 52};
} // namespace

const TPropertyRecords& GetBatchedLeafPropertyRecords()
{
    return BatchedKindRecords();
}

const std::vector<std::string>& CBatchedLeafNode::GetRandomSeedNames()
{
    return BatchedKindSeedNames();
}

std::string CBatchedLeafNode::GetGenerationSeedName(uint32_t /*uSeed*/)
{
    return std::string();
}

TPropertyRecords& CBatchedLeafNode::GetPropertyRecords()
{
    return BatchedKindRecords();
}

const std::vector<int32_t>& CBatchedLeafNode::GetPropertyOrder()
{
    return BatchedKindOrder();
}

TPropertyRecordMap& CBatchedLeafNode::GetPropertyRecordMap()
{
    static TPropertyRecordMap s_mapRecords;
    return s_mapRecords;
}

void CBatchedLeafNode::BuildPropertyRecords()
{
    TPropertyRecords& vRecords = BatchedKindRecords();
    if (!vRecords.empty())
        return;
    BatchedKindSeedNames().assign({"Random Seeds:Leaves"});
    vRecords.assign(c_nRecordCount, SPropertyRecord());
    for (const SBatchedRecordRow& rRow : c_aBatchedRecordRows)
        WriteBatchedRecord(rRow, vRecords[static_cast<size_t>(rRow.m_nIndex)]);
    BatchedKindOrder().assign(std::begin(c_anBatchedPropertyOrder), std::end(c_anBatchedPropertyOrder));
    if (vRecords.size() != static_cast<size_t>(c_nRecordCount) ||
        BatchedKindOrder().size() != vRecords.size())
    {
        EyePrintf(
            g_pSysApp,
            "<alert>[INTERNAL ERROR - %s]BatchedLeafNode template does not have matching property order "
            "and property record vectors.\n",
            GetName().c_str());
        std::exit(-1);
    }
}
