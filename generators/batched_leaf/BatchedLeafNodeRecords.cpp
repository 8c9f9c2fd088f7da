// The property schema of the batched-leaf kind: 77 records, the seed name and the creation order.
// Rows are listed in property-bar order; each names its record position.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"

#include <cfloat>
#include <iterator>
#include <vector>

namespace
{
// Describes the batched-leaf properties in static tables and turns them into one schema shared by
// the whole class. BuildPropertyRecords does the work once: it sets the seed name, writes the
// records from the rows, copies the property order, adds help texts and hands the result to a
// check. The getters reach the same schema through BatchedSchema and build nothing themselves, so
// BuildPropertyRecords has to run before they can return the seed name, records or order set here.
// FLT_MAX, the largest finite float, stands in the rows for a bound that is open in practice.
constexpr float c_fMax = FLT_MAX;

// Rows in the shared row form (generators/common/KindRecords.h).
// clang-format off
const SKindRecordRow c_aBatchedRecordRows[] = {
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
    {2, "Leaves:Flip", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "gH", {}},
    {75, "Leaves:Initial orientation", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {"Classic", "Synchronized"}},
    {4, "Leaves:Type", 'I', 'm', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "g", {}},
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
    {25, "Wind:Group", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgH", {"1", "2"}},
    {66, "Wind:VFX:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {67, "Wind:VFX:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {68, "Wind:VFX:Group", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgH", {"1", "2"}},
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
    {44, "Vertex Color:Red:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgH", {"Set", "Offset from parent"}},
    {45, "Vertex Color:Red:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {46, "Vertex Color:Green:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgH", {"Set", "Offset from parent"}},
    {47, "Vertex Color:Green:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {48, "Vertex Color:Blue:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgH", {"Set", "Offset from parent"}},
    {49, "Vertex Color:Blue:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {55, "Vertex Color:Mesh Asset:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgH", {"Interpolate", "Add"}},
    {50, "Vertex Color:Mesh Asset:Contribution", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", "Max", 0, "cg", {}},
    {52, "Lightmap:Weight", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
};
// clang-format on

static_assert(sizeof(c_aBatchedRecordRows) / sizeof(c_aBatchedRecordRows[0]) ==
              CBatchedLeafNode::c_nRecordCount);

// Entries are record positions, in the same sequence as the first column of the rows above, so a
// row that is moved or added there must be moved or added here too. The assertion covers the row
// table alone. Too many entries here fail to compile, but too few would be filled up with zeros
// and so repeat record 0.
const int32_t c_anBatchedPropertyOrder[CBatchedLeafNode::c_nRecordCount] = {
    59, 58, 60, 61, 62, 1,  0,  3,  65, 42, 57, 2,  75, 4,  43, 37, 76, 56, 5,  6,  7,  8,  9,  53, 10, 11,
    12, 13, 14, 15, 51, 19, 20, 16, 17, 18, 21, 54, 63, 64, 22, 23, 24, 25, 66, 67, 68, 69, 70, 71, 72, 73,
    74, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 35, 40, 41, 38, 39, 44, 45, 46, 47, 48, 49, 55, 50, 52};

// Single point of access to the schema: the builder and the getters all go through it, so what the
// builder writes is what they return. The template argument ties the schema to this node class.
SKindSchema& BatchedSchema()
{
    return KindSchema<CBatchedLeafNode>();
}
} // namespace

// Read-only view for code that works with the records outside the class. It returns the same
// vector as GetPropertyRecords, not a copy, so later changes to the records show through this
// reference.
const TPropertyRecords& GetBatchedLeafPropertyRecords()
{
    return BatchedSchema().m_vRecords;
}

// The list gets its one name in BuildPropertyRecords, which assigns rather than appends, so a
// repeated build could not add the name twice.
const std::vector<std::string>& CBatchedLeafNode::GetRandomSeedNames()
{
    return BatchedSchema().m_vSeedNames;
}

// The seed number is ignored and the result is an empty string for each value, so this kind names
// no separate generation seed. The one seed name it has comes from GetRandomSeedNames.
std::string CBatchedLeafNode::GetGenerationSeedName(uint32_t /*uSeed*/)
{
    return std::string();
}

// The reference is writable and leads to data shared by the whole class, so a change made for one
// node reaches the others. Clearing the vector would also make the next BuildPropertyRecords call
// run in full again, since that function takes an empty vector to mean not yet built.
TPropertyRecords& CBatchedLeafNode::GetPropertyRecords()
{
    return BatchedSchema().m_vRecords;
}

// The numbers index the record vector and are not display positions. The first entry is 59, so
// record 59, Forces:Align:Style, comes first, while record 0, Leaves:Use actual size, comes
// seventh.
const std::vector<int32_t>& CBatchedLeafNode::GetPropertyOrder()
{
    return BatchedSchema().m_vOrder;
}

// This map belongs to the same schema as the records and is writable in the same way.
// BuildPropertyRecords does not assign it directly, unlike the seed names and the order.
TPropertyRecordMap& CBatchedLeafNode::GetPropertyRecordMap()
{
    return BatchedSchema().m_mapRecords;
}

// The order of steps matters: the records must exist before help texts can be added to them, and
// the check comes last so that it receives the records, order and seed name together.
void CBatchedLeafNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = BatchedSchema();
    // Filled records mark the schema as built. A second call returns here, before the seed name,
    // order or help texts are touched, which makes it cheap to call this more than once and keeps
    // changes made to the records since the first build.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Leaves"});
    // Rows are stored in display order, not record order, so each must carry its own position: the
    // first row describes record 59 and the sixth record 1. The row count and the record count are
    // passed separately, and the assertion above keeps them equal.
    WriteKindRecords(c_aBatchedRecordRows, std::size(c_aBatchedRecordRows), c_nRecordCount,
                     rSchema.m_vRecords);
    // The order is copied into the schema, so the static array stays the unchanged source and
    // later edits to the vector do not reach it.
    rSchema.m_vOrder.assign(std::begin(c_anBatchedPropertyOrder), std::end(c_anBatchedPropertyOrder));
    // Works on the records just written, with the kind's name as the key. Called before
    // WriteKindRecords it would be handed an empty vector.
    AddKindHelpTexts("BatchedLeafNode", rSchema.m_vRecords);
    // The expected count goes in beside the finished schema, so the table sizes and the built
    // result are measured against the same c_nRecordCount.
    CheckKindSchema(rSchema, c_nRecordCount, "BatchedLeafNode", GetName());
}
