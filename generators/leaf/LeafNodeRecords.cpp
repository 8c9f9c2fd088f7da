// The property schema of the leaf kind: 77 records, the three seed names and the property-bar order.
// Rows are listed in property-bar order; each names its record position.

#include "generators/leaf/LeafNode.h"

#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"

#include <cfloat>
#include <iterator>
#include <vector>

namespace
{
// Stands in the range columns for no practical limit. Rows that may run either way use it on both
// sides, as "Placement:Angle" does from -c_fHuge to c_fHuge; sizes start at 0 and use it only
// above, as "Leaves:Size" does. Rows with a true range give plain numbers, such as -0.5 to 0.5 for
// the card pivot offsets.
constexpr float c_fHuge = FLT_MAX;

// Rows in the shared row form (generators/common/KindRecords.h).
// Seeds: 0 "Random Seeds:Placement", 1 "Random Seeds:Skin", 2 "Random Seeds:Level of detail".
const SKindRecordRow c_aLeafKindRows[] = {
    {41, "Placement:Weld", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cgR", {}},
    {76, "Placement:Unify orientation", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cgR", {}},
    {42, "Placement:Surface adhesion", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "cg", {}},
    {18, "Placement:Distance", 'R', 'c', 0.5f, 0.5f, 0, 1, "Max", nullptr, 0, "cg", {}},
    {15, "Placement:Max distance", 'R', 'c', 4, 0, -c_fHuge, c_fHuge, "Max", "Round", 0, "cgC", {}},
    {16, "Placement:Min distance", 'R', 'c', 0.5f, 0, -c_fHuge, c_fHuge, "Max", "Max", 0, "cgC", {}},
    {17, "Placement:Exponent", 'R', 'c', 1, 0, -c_fHuge, c_fHuge, "Max", nullptr, 0, "cg", {}},
    {19, "Placement:Angle", 'R', 'c', 0.35f, 0, -c_fHuge, c_fHuge, "Droop", nullptr, 0, "cg", {}},
    {33, "Placement:Spread scalar", 'R', 'c', 1, 0, 0, c_fHuge, "Max", nullptr, 1, "g", {}},
    {34, "Placement:Cull scalar", 'R', 'c', 1, 0, 0, c_fHuge, "Max", nullptr, 1, "g", {}},
    {36, "Placement:Ignore spread", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "c", {}},
    {35, "Placement:Edit leaf collision...", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "", {}},
    {0, "Leaves:Size", 'R', 'c', 4, 0.5f, 0, c_fHuge, "Max", nullptr, 1, "g", {}},
    {50, "Leaves:Use actual size", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "gR", {}},
    {1, "Leaves:Flip", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
    {20, "Leaves:Type", 'I', 'w', 0, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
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
     "cgR",
     {"Default", "Sky sensitive", "Camera facing"}},
    {46, "Meshes:Sensitivity:Parent", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {49, "Meshes:Sensitivity:Parent amount", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {48, "Meshes:Sensitivity:Angle", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {47, "Meshes:Sensitivity:Sky", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {43, "Meshes:Face camera", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "gx", {}},
    {10, "Meshes:Alignment", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {11, "Meshes:Hang", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {12, "Meshes:Up rotation", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 1, "g", {}},
    {13, "Meshes:Out rotation", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 1, "g", {}},
    {14, "Meshes:Right rotation", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 1, "g", {}},
    {44, "Meshes:Jitter", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", "Max", 1, "g", {}},
    {2, "Cards:Aspect ratio", 'R', 'c', 1, 0.1f, 0, c_fHuge, "Max", nullptr, 1, "g", {}},
    {5, "Cards:Jitter", 'R', 'c', 0.4f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {3, "Cards:X pivot offset", 'R', 'c', 0, 0.05f, -0.5f, 0.5f, "Max", nullptr, 1, "g", {}},
    {4, "Cards:Y pivot offset", 'R', 'c', 0.15f, 0.05f, -0.5f, 0.5f, "Max", nullptr, 1, "g", {}},
    {6, "Cards:Leaf card offset A", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "g", {}},
    {7, "Cards:Leaf card offset B", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "g", {}},
    {8, "Cards:Leaf card offset C", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "g", {}},
    {9, "Cards:Leaf card offset D", 'R', 'c', 0, 1, 0, 1, "Max", nullptr, 1, "g", {}},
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
     "cgR",
     {"Parent curve reference", "Anatomical anchor"}},
    {67, "Lighting:Per vertex smoothing", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
    {22, "Lighting:Global reference", 'R', 'c', 1, 0, 0, c_fHuge, "Linear growth", nullptr, 1, "vg", {}},
    {66, "Lighting:Global anchor", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {23, "Lighting:Global smoothing", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {21, "Lighting:Local smoothing", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {24, "Lighting:Card smoothing", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {74, "Lighting:Puffiness", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {32, "Lighting:Range", 'R', 'c', 0, 0, 0, 1, nullptr, "Linear growth", -1, "nvg", {}},
    {25, "Ambient Occlusion:Dimming", 'R', 'c', 0, 0, 0, 1, "Linear decay", "Max", 1, "g", {}},
    {37, "Wind:Scalar", 'R', 'c', 1, 0, -10, 10, "Max", "Exp growth", 1, "g", {}},
    {38, "Wind:Group", 'I', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cg", {"1", "2"}},
    {40, "Wind:Edit global wind", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cgP", {}},
    {26, "Level of Detail:Keep override", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
    {27, "Level of Detail:Size scale", 'R', 'c', 2, 0.1f, 0, c_fHuge, "Max", nullptr, -1, "g", {}},
    {28, "Level of Detail:Keep", 'R', 'c', 0.25f, 0.1f, 0, c_fHuge, "Max", "Linear decay", 2, "Lg", {}},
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
     "nvQcgC",
     {}},
    {30, "Level of Detail:Size influence", 'R', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
    {31, "Level of Detail:Fuzziness", 'R', 'c', 0.5f, 0, 0, 1, nullptr, nullptr, 2, "vg", {}},
    {39, "Level of Detail:Mesh index", 'R', 'c', 1, 0, 0, 1, "Max", "Linear decay", -1, "nLcgC", {}},
    {68, "Level of Detail:Collapse:Point %", 'R', 'c', 0.65f, 0, 0, 2, "Max", nullptr, -1, "g", {}},
    {69, "Level of Detail:Collapse:Line %", 'R', 'c', 0.75f, 0, 0, 1, "Max", nullptr, -1, "g", {}},
    {70, "Level of Detail:Grow:Point %", 'R', 'c', 0.8f, 0, 0, 2, "Max", nullptr, -1, "g", {}},
    {71, "Level of Detail:Grow:Size Scale:X", 'R', 'c', 1, 0, 0, 2, "Max", nullptr, -1, "g", {}},
    {72, "Level of Detail:Grow:Size Scale:Y", 'R', 'c', 1, 0, 0, 2, "Max", nullptr, -1, "g", {}},
    {73, "Level of Detail:Grow:Size Scale:Z", 'R', 'c', 1, 0, 0, 2, "Max", nullptr, -1, "g", {}},
    {51, "Growth:Speed scale", 'R', 'c', 1, 0, 0, c_fHuge, "Max", "Linear growth", 0, "Kcg", {}},
    {58, "Growth:Start Scalars:Size", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 0, "Kcg", {}},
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
     "Kcg",
     {}},
    {52, "Growth:Start Scalars:Rotation", 'R', 'c', 1, 0, 0, c_fHuge, "Max", "Linear growth", 0, "Kcg", {}},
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
     "cg",
     {"Parent", "Siblings", "Parent's start and end", "In place"}},
    {55, "Growth:Timing:Start %", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "Kcg", {}},
    {57, "Growth:Timing:Offset", 'R', 'c', 0, 0, -c_fHuge, c_fHuge, "Max", nullptr, 0, "Kcg", {}},
    {54, "Growth:Timing:Orientation time", 'R', 'c', 2, 0, 0, c_fHuge, "Max", nullptr, 0, "Kcg", {}},
    {59, "Season:Start distance", 'R', 'c', 30, 0.05f, 0, c_fHuge, "Max", nullptr, 1, "g", {}},
    {60, "Season:Anatomical sensitivity", 'R', 'c', 0.8f, 0, 0, 1, "Max", nullptr, 1, "g", {}},
    {61, "Season:Change duration", 'R', 'c', 0.2f, 0.05f, 0, 1, "Max", "Linear growth", 1, "g", {}},
    {62, "Season:Life duration", 'R', 'c', 0.2f, 0.05f, 0, 2, "Max", nullptr, 1, "g", {}},
    {63, "Season:Visibility", 'R', 'c', 0, 0.05f, -1, 1, "Max", "Max", 1, "g", {}},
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
     "cgR",
     {"Pop", "Scale", "Scale in, pop out", "pop in, scale out"}},
    {75, "Lightmap:Weight", 'R', 'c', 0, 0, 0, c_fHuge, "Max", nullptr, 1, "cg", {}},
};

// Stops the build when a row is added or removed without changing c_nRecordCount. It counts rows
// only: two rows both numbered 5 with none numbered 6 would still pass. The first number of each
// row must therefore be unique and run from 0 to 76, and it must agree with the record constants
// used to index property lists in the leaf's other methods. Moving a row changes only the bar
// order; changing its number changes which property the code finds.
static_assert(sizeof(c_aLeafKindRows) / sizeof(c_aLeafKindRows[0]) == CLeafNode::c_nRecordCount);

// The one place where this code reaches the leaf schema. It returns a reference, so what
// BuildPropertyRecords fills in is what the accessors below hand out. The schema belongs to the
// kind and not to a node, so a change made through one leaf is seen by all of them.
SKindSchema& LeafSchema()
{
    return KindSchema<CLeafNode>();
}
} // namespace

// Read-only access for code such as GetNodeRow. The list is indexed by record position and not by
// bar order: position 0 is "Leaves:Size", although the bar begins with position 41,
// "Placement:Weld". It is empty until BuildPropertyRecords has run.
const TPropertyRecords& GetLeafPropertyRecords()
{
    return LeafSchema().m_vRecords;
}

// The place in this list is the seed's number, so the names must keep their order: 0 placement, 1
// skin, 2 level of detail.
const std::vector<std::string>& CLeafNode::GetRandomSeedNames()
{
    return LeafSchema().m_vSeedNames;
}

// Gives the same records as GetLeafPropertyRecords, but open to change. IsStructuralProperty looks
// up its two button names through it.
TPropertyRecords& CLeafNode::GetPropertyRecords()
{
    return LeafSchema().m_vRecords;
}

// Holds record positions in the order in which the bar shows them, starting 41, 76, 42. To find
// the record of the third row, take entry 2, which is 42, and use that as the index into the
// records.
const std::vector<int32_t>& CLeafNode::GetPropertyOrder()
{
    return LeafSchema().m_vOrder;
}

// Belongs to the same schema object as the records and the order, and is handed out open to
// change.
TPropertyRecordMap& CLeafNode::GetPropertyRecordMap()
{
    return LeafSchema().m_mapRecords;
}

// Fills the shared schema from the table, once for the kind. The steps depend on each other: the
// records must exist before the help texts are added to them, and the check comes last so that it
// sees the seed names, records and order together.
void CLeafNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = LeafSchema();
    // Filled records are the sign that the schema is built. A second call leaves here, so the
    // order list is not rebuilt and changes made to the records since then are kept.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign(
        {"Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail"});
    // Takes the row count and the record count separately; the assertion above keeps the two
    // equal.
    WriteKindRecords(c_aLeafKindRows, std::size(c_aLeafKindRows), c_nRecordCount, rSchema.m_vRecords);
    rSchema.m_vOrder.clear();
    // The order is taken from the table itself, row by row, so moving a row there moves it in the
    // bar and no second list needs care. The clearing before it keeps the list at one entry per
    // row.
    for (const SKindRecordRow& rRow : c_aLeafKindRows)
        rSchema.m_vOrder.push_back(rRow.m_nIndex);
    // The kind's name, "LeafNode", is the key under which the help texts are asked for, and it is
    // passed to the check as well.
    AddKindHelpTexts("LeafNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "LeafNode", GetName());
}
