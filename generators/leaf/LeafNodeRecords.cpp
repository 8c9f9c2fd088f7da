// The property schema of the leaf kind: 77 records, the three seed names and the property-bar order.
// Rows are listed in property-bar order; each names its record position.

#include "generators/leaf/LeafNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr float c_fHuge = FLT_MAX;

// One record. Types: 'B' Boolean, 'I' Integer choice, 'R' Real. Kinds: 'p' plain, 'c' curve, 'l'
// weighted list of geometry, material and weight rows. Curve shapes by preset name (null: no such
// curve). Seed: seed index, -1 none. Options, one letter each: N recompute the node, G rebuild its
// geometry, B refresh the property bar when selected, C invalidate the child generators' placements,
// n no Variance, v no Value, L alternate profile colour, K clamp the profile, Q clamp the position,
// b Boolean at node level, x not saved.
struct SLeafKindRow
{
    int16_t m_nIndex;
    const char* m_szName;
    char m_cType;
    char m_cKind;
    float m_fDefault;
    float m_fVariance;
    float m_fMin;
    float m_fMax;
    const char* m_szParent;
    const char* m_szProfile;
    int8_t m_nSeed;
    const char* m_szOptions;
    std::vector<const char*> m_vChoices;
};

// Seeds: 0 "Random Seeds:Placement", 1 "Random Seeds:Skin", 2 "Random Seeds:Level of detail".
const SLeafKindRow c_aLeafKindRows[] = {
    {41, "Placement:Weld", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "NGB", {}},
    {76, "Placement:Unify orientation", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "NGB", {}},
    {42, "Placement:Surface adhesion", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "NG", {}},
    {18, "Placement:Distance", 'R', 'c', 0.5f, 0.5f, 0, 1, "Max", nullptr, 0, "NG", {}},
    {15, "Placement:Max distance", 'R', 'c', 4, 0, -c_fHuge, c_fHuge, "Max", "Round", 0, "NGC", {}},
    {16, "Placement:Min distance", 'R', 'c', 0.5f, 0, -c_fHuge, c_fHuge, "Max", "Max", 0, "NGC", {}},
    {17, "Placement:Exponent", 'R', 'c', 1, 0, -c_fHuge, c_fHuge, "Max", nullptr, 0, "NG", {}},
    {19, "Placement:Angle", 'R', 'c', 0.35f, 0, -c_fHuge, c_fHuge, "Droop", nullptr, 0, "NG", {}},
    {33, "Placement:Spread scalar", 'R', 'c', 1, 0, 0, c_fHuge, "Max", nullptr, 1, "G", {}},
    {34, "Placement:Cull scalar", 'R', 'c', 1, 0, 0, c_fHuge, "Max", nullptr, 1, "G", {}},
    {36, "Placement:Ignore spread", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "N", {}},
    {35, "Placement:Edit leaf collision...", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "", {}},
    {0, "Leaves:Size", 'R', 'c', 4, 0.5f, 0, c_fHuge, "Max", nullptr, 1, "G", {}},
    {50, "Leaves:Use actual size", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "GB", {}},
    {1, "Leaves:Flip", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "G", {}},
    {20, "Leaves:Type", 'I', 'l', 0, 0, 0, 1, nullptr, nullptr, -1, "G", {}},
    {45,
     "Meshes:Orientation",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "NGB",
     {"Default", "Sky sensitive", "Camera facing"}},
    {46, "Meshes:Sensitivity:Parent", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {49, "Meshes:Sensitivity:Parent amount", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {48, "Meshes:Sensitivity:Angle", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {47, "Meshes:Sensitivity:Sky", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {43, "Meshes:Face camera", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "Gx", {}},
    {10, "Meshes:Alignment", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {11, "Meshes:Hang", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {12, "Meshes:Up rotation", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 1, "G", {}},
    {13, "Meshes:Out rotation", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 1, "G", {}},
    {14, "Meshes:Right rotation", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 1, "G", {}},
    {44, "Meshes:Jitter", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", "Max", 1, "G", {}},
    {2, "Cards:Aspect ratio", 'R', 'c', 1, 0.1f, 0, c_fHuge, "Max", nullptr, 1, "G", {}},
    {5, "Cards:Jitter", 'R', 'c', 0.4f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {3, "Cards:X pivot offset", 'R', 'c', 0, 0.05f, -0.5f, 0.5f, "Max", nullptr, 1, "G", {}},
    {4, "Cards:Y pivot offset", 'R', 'c', 0.15f, 0.05f, -0.5f, 0.5f, "Max", nullptr, 1, "G", {}},
    {6, "Cards:Leaf card offset A", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "G", {}},
    {7, "Cards:Leaf card offset B", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "G", {}},
    {8, "Cards:Leaf card offset C", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "G", {}},
    {9, "Cards:Leaf card offset D", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "G", {}},
    {65,
     "Lighting:Global style",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "NGB",
     {"Parent curve reference", "Anatomical anchor"}},
    {67, "Lighting:Per vertex smoothing", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "G", {}},
    {22, "Lighting:Global reference", 'R', 'c', 1, 0, 0, c_fHuge, "Linear growth", nullptr, 1, "vG", {}},
    {66, "Lighting:Global anchor", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {23, "Lighting:Global smoothing", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {21, "Lighting:Local smoothing", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {24, "Lighting:Card smoothing", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {74, "Lighting:Puffiness", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {32, "Lighting:Range", 'R', 'c', 0, 0, 0, 1, nullptr, "Linear growth", -1, "nvG", {}},
    {25, "Ambient Occlusion:Dimming", 'R', 'c', 0, 0, 0, 1, "Linear decay", "Max", 1, "G", {}},
    {37, "Wind:Scalar", 'R', 'c', 1, 0, -10, 10, "Max", "Exp growth", 1, "G", {}},
    {38, "Wind:Group", 'I', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "NG", {"1", "2"}},
    {40, "Wind:Edit global wind", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "NGb", {}},
    {26, "Level of Detail:Keep override", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "G", {}},
    {27, "Level of Detail:Size scale", 'R', 'c', 2, 0.1f, 0, c_fHuge, "Max", nullptr, -1, "G", {}},
    {28, "Level of Detail:Keep", 'R', 'c', 0.25f, 0.1f, 0, c_fHuge, "Max", "Linear decay", 2, "LG", {}},
    {29,
     "Level of Detail:Position influence",
     'R',
     'c',
     1,
     0,
     0,
     1,
     "Linear decay",
     nullptr,
     -1,
     "nvQNGC",
     {}},
    {30, "Level of Detail:Size influence", 'R', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "G", {}},
    {31, "Level of Detail:Fuzziness", 'R', 'c', 0.5f, 0, 0, 1, nullptr, nullptr, 2, "vG", {}},
    {39, "Level of Detail:Mesh index", 'R', 'c', 1, 0, 0, 1, "Max", "Linear decay", -1, "nLNGC", {}},
    {68, "Level of Detail:Collapse:Point %", 'R', 'c', 0.65f, 0, 0, 2, "Max", nullptr, -1, "G", {}},
    {69, "Level of Detail:Collapse:Line %", 'R', 'c', 0.75f, 0, 0, 1, "Max", nullptr, -1, "G", {}},
    {70, "Level of Detail:Grow:Point %", 'R', 'c', 0.8f, 0, 0, 2, "Max", nullptr, -1, "G", {}},
    {71, "Level of Detail:Grow:Size Scale:X", 'R', 'c', 1, 0, 0, 2, "Max", nullptr, -1, "G", {}},
    {72, "Level of Detail:Grow:Size Scale:Y", 'R', 'c', 1, 0, 0, 2, "Max", nullptr, -1, "G", {}},
    {73, "Level of Detail:Grow:Size Scale:Z", 'R', 'c', 1, 0, 0, 2, "Max", nullptr, -1, "G", {}},
    {51, "Growth:Speed scale", 'R', 'c', 1, 0, 0, c_fHuge, "Max", "Linear growth", 0, "KNG", {}},
    {58, "Growth:Start Scalars:Size", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 0, "KNG", {}},
    {53,
     "Growth:Start Scalars:Orientation",
     'R',
     'c',
     1,
     0,
     0,
     c_fHuge,
     "Max",
     "Linear growth",
     0,
     "KNG",
     {}},
    {52, "Growth:Start Scalars:Rotation", 'R', 'c', 1, 0, 0, c_fHuge, "Max", "Linear growth", 0, "KNG", {}},
    {56,
     "Growth:Timing:Sync with",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "NG",
     {"Parent", "Siblings", "Parent's start and end", "In place"}},
    {55, "Growth:Timing:Start %", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "KNG", {}},
    {57, "Growth:Timing:Offset", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 0, "KNG", {}},
    {54, "Growth:Timing:Orientation time", 'R', 'c', 2, 0, 0, c_fHuge, "Max", nullptr, 0, "KNG", {}},
    {59, "Season:Start distance", 'R', 'c', 30, 0.05f, 0, c_fHuge, "Max", nullptr, 1, "G", {}},
    {60, "Season:Anatomical sensitivity", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "G", {}},
    {61, "Season:Change duration", 'R', 'c', 0.2f, 0.05f, 0, 1, "Max", "Linear growth", 1, "G", {}},
    {62, "Season:Life duration", 'R', 'c', 0.2f, 0.05f, 0, 2, "Max", nullptr, 1, "G", {}},
    {63, "Season:Visibility", 'R', 'c', 0, 0.05f, -1, 1, "Max", "Max", 1, "G", {}},
    {64,
     "Season:Visibility style",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "NGB",
     {"Pop", "Scale", "Scale in, pop out", "pop in, scale out"}},
    {75, "Lightmap:Weight", 'R', 'c', 0, 0, 0, c_fHuge, "Max", nullptr, 1, "NG", {}},
};

static_assert(sizeof(c_aLeafKindRows) / sizeof(c_aLeafKindRows[0]) == CLeafNode::c_nRecordCount);

TPropertyRecords& LeafKindRecordList()
{
    static TPropertyRecords s_vRecords;
    return s_vRecords;
}

std::vector<std::string>& LeafKindSeedList()
{
    static std::vector<std::string> s_vSeedNames;
    return s_vSeedNames;
}

std::vector<int32_t>& LeafKindOrderList()
{
    static std::vector<int32_t> s_vOrder;
    return s_vOrder;
}

int32_t LeafPresetNumber(const char* szName)
{
    for (int n = 1; n < EyeBezierSpline::c_nPresetCount; ++n)
        if (std::strcmp(EyeBezierSpline::GetPresetName(n), szName) == 0)
            return n;
    return 1;
}

void WriteLeafKindRecord(const SLeafKindRow& rRow, SPropertyRecord& rRecord)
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
        rRecord.SetDefaultInt(static_cast<int32_t>(rRow.m_fDefault));
    rRecord.m_fMin = rRow.m_fMin;
    rRecord.m_fMax = rRow.m_fMax;
    rRecord.m_nSeedIndex = rRow.m_nSeed;
    if (rRow.m_szParent != nullptr)
    {
        rRecord.m_bParentCurves = true;
        rRecord.m_nParentCurvePreset = LeafPresetNumber(rRow.m_szParent);
    }
    if (rRow.m_szProfile != nullptr)
    {
        rRecord.m_bProfileCurve = true;
        rRecord.m_nProfilePreset = LeafPresetNumber(rRow.m_szProfile);
    }
    rRecord.m_bCurveValued = rRow.m_cKind == 'c';
    if (rRow.m_cKind == 'l')
    {
        // Geometry ("Cards", "Simple leaf" and the mesh assets), material and weight per row.
        rRecord.m_bMaterialList = true;
        rRecord.m_bAssetChoice = true;
        rRecord.m_bGeometryColumn = true;
        rRecord.m_bCardsChoice = true;
        rRecord.m_bSimpleLeafChoice = true;
        rRecord.m_nSecondValueRecord = 0;
    }
    rRecord.m_vChoiceNames.assign(rRow.m_vChoices.begin(), rRow.m_vChoices.end());
    rRecord.m_bRecomputeNode = Has('N');
    rRecord.m_bRecomputeGeometry = Has('G');
    rRecord.m_bRefreshWhenSelected = Has('B');
    rRecord.m_bReplaceChildren = Has('C');
    rRecord.m_bShowVariance = !Has('n');
    rRecord.m_bShowValue = !Has('v');
    rRecord.m_bCurveOptionB = Has('L');
    rRecord.m_bClampProfile = Has('K');
    rRecord.m_bClampPosition = Has('Q');
    rRecord.m_bPlainBoolean = Has('b');
    rRecord.m_bPersistent = !Has('x');
}
} // namespace

const TPropertyRecords& GetLeafPropertyRecords()
{
    return LeafKindRecordList();
}

const std::vector<std::string>& CLeafNode::GetRandomSeedNames()
{
    return LeafKindSeedList();
}

TPropertyRecords& CLeafNode::GetPropertyRecords()
{
    return LeafKindRecordList();
}

const std::vector<int32_t>& CLeafNode::GetPropertyOrder()
{
    return LeafKindOrderList();
}

TPropertyRecordMap& CLeafNode::GetPropertyRecordMap()
{
    static TPropertyRecordMap s_mapRecords;
    return s_mapRecords;
}

void CLeafNode::BuildPropertyRecords()
{
    TPropertyRecords& vRecords = LeafKindRecordList();
    if (!vRecords.empty())
        return;
    LeafKindSeedList().assign(
        {"Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail"});
    vRecords.assign(c_nRecordCount, SPropertyRecord());
    std::vector<int32_t>& vOrder = LeafKindOrderList();
    vOrder.clear();
    for (const SLeafKindRow& rRow : c_aLeafKindRows)
    {
        WriteLeafKindRecord(rRow, vRecords[static_cast<size_t>(rRow.m_nIndex)]);
        vOrder.push_back(rRow.m_nIndex);
    }
    if (vOrder.size() != static_cast<size_t>(c_nRecordCount) || vOrder.size() != vRecords.size())
    {
        EyePrintf(g_pSysApp,
                  "<alert>[INTERNAL ERROR - %s]LeafNode template does not have matching property order and "
                  "property record vectors.\n",
                  GetName().c_str());
        std::exit(-1);
    }
}
