// The property schema of the leaf-mesh kind: 112 records, the three seed names and the creation order.
// Rows are listed in property-bar order; each names its record position.

#include "generators/common/KindHelpTexts.h"
#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Turns a constant table into the property records that all leaf-mesh nodes share, together with
// the seed names and the creation order. BuildPropertyRecords does the work once: it sizes the
// record vector, lets WriteLeafRecord translate each row into the slot its index names, then
// copies the order and adds the help texts. A non-empty record vector marks the work as done, so
// later calls return at once. The accessors return references to function-local statics, which
// stay empty until that build has run. GetSeedSlot is apart from this and reaches into
// m_aSeedStreams.
constexpr float c_fMax = FLT_MAX;

// One record. Types: 'B' Boolean, 'I' Integer, 'R' Real. Kinds: 'p' plain, 'c' curve, 'l' weighted
// list of material and mesh rows. Curve shapes by preset name (null: no such curve). Seed: seed
// index, -1 none. Options, one letter each: c recompute the node, g rebuild its geometry, R refresh
// the property bar when selected, P a node edit invalidates the parent, W a node edit marks the whole
// model dirty, n no Variance, v no Value, Z level-of-detail axis, L alternate profile colour, O changes
// only the level of detail, K clamp the profile, Q clamp the position, S a seed.
struct SLeafRecordRow
{
    // Slot in the record vector, used without a range check. The rows cover 0 to 111 once each; a
    // repeated index would overwrite one record and leave another blank.
    int16_t m_nIndex;
    const char* m_szName;
    char m_cType;
    // Only c and l are tested when the record is written; p simply leaves the curve and list flags
    // off.
    char m_cKind;
    // Kept as a float for all types and cast for Boolean and Integer rows, so 15000.0 becomes
    // 15000 and a fraction would be cut off.
    float m_fDefault;
    float m_fVariance;
    // The limits stay floats even on Integer rows, as the -2.4 to 2.4 of the mesh LOD offset
    // shows. Rows with choices carry 0 to 1 however many names they have (Unification has five),
    // so don't read the range as the number of choices.
    float m_fMin;
    float m_fMax;
    // A name here does two things: it switches the parent curves on and picks their starting
    // shape.
    const char* m_szParentPreset;
    const char* m_szProfilePreset;
    // Position in the seed name list that BuildPropertyRecords sets: 0 for leaves, 1 for LOD, 2
    // for vertex colors.
    int8_t m_nSeed;
    // Searched letter by letter, so the order within the string is free but case counts: R and c
    // are different options. It must not be null, because strchr reads it for each option.
    const char* m_szOptions;
    // The place of a name is its stored value, so names can't be reordered freely. For the timing
    // style, ComputeGrowthFraction switches on 0 for in place, 1 for the parent and 2 for the
    // parent's start and end.
    std::vector<const char*> m_vChoices;
};

// The choice vectors make this table a run-time initialised object, filled during static
// initialisation of this source file. BuildPropertyRecords must therefore not be called from a
// static initialiser elsewhere that may run earlier. As an example of a row, record 34 (the size
// transition) has no parent preset, an S-Curve profile and the options nvKcgW: Value and Variance
// are hidden and only the profile is left to edit.
const SLeafRecordRow c_aLeafRecordRows[] = {
    {90,
     "Forces:Align:Style",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cgR",
     {"None", "Individual", "Group"}},
    {89, "Forces:Align:Amount", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {91,
     "Forces:Align:Match branch parent",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {}},
    {92,
     "Forces:Geometry:Kill action",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"None", "Quick", "Accurate"}},
    {93, "Forces:Geometry:Tolerance", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "ncg", {}},
    {1, "Leaves:Use actual size", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {0, "Leaves:Size", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {86, "Leaves:+ % of parent", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {3, "Leaves:Weld", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgR", {}},
    {97, "Leaves:Keep failed welds", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgR", {}},
    {54, "Leaves:Cross", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgR", {}},
    {71, "Leaves:Fix winding", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {2, "Leaves:Flip", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {110,
     "Leaves:Initial orientation",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Classic", "Synchronized"}},
    {4, "Leaves:Type", 'I', 'l', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {}},
    {55,
     "Leaves:Resolution:Size increase %",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     "Min",
     -1,
     "nvZcg",
     {}},
    {49,
     "Leaves:Resolution:Mesh LOD",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     "Resolution - aggressive",
     -1,
     "nvZcg",
     {}},
    {48,
     "Leaves:Resolution:Mesh LOD offset",
     'I',
     'c',
     0.0f,
     0.0f,
     -2.4f,
     2.4f,
     "Max",
     nullptr,
     -1,
     "ncg",
     {}},
    {111,
     "Local Orientation:3D anchor style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Legacy", "Match parent"}},
    {73,
     "Local Orientation:Unification",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Global", "Deep", "Intermediate", "Local", "None"}},
    {5, "Local Orientation:Sky influence", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {6, "Local Orientation:Fold", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {7, "Local Orientation:Align", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {8, "Local Orientation:Face", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {9, "Sensitivity:Parent:Amount", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {74,
     "Sensitivity:Parent:Anchor",
     'I',
     'p',
     2.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Global", "Deep", "Intermediate", "Local", "None"}},
    {10, "Sensitivity:Sky", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {11, "Final Adjustments:Up", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {12, "Final Adjustments:Right", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {13, "Final Adjustments:Out", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {14, "Deformation:Fold", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 0, "cg", {}},
    {15, "Deformation:Curl", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {66, "Deformation:Twist", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Linear growth", 0, "cg", {}},
    {19,
     "Deformation:Vertex:Amount",
     'R',
     'c',
     0.0f,
     0.0f,
     -c_fMax,
     c_fMax,
     "Max",
     "Linear growth",
     0,
     "cg",
     {}},
    {20, "Deformation:Vertex:Noise", 'R', 'c', 0.25f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {21,
     "Deformation:Vertex:Seed",
     'I',
     'c',
     15000.0f,
     15000.0f,
     0.0f,
     30000.0f,
     "Max",
     nullptr,
     0,
     "cgS",
     {}},
    {16, "Deformation:Scale:X", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {17, "Deformation:Scale:Y", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {18, "Deformation:Scale:Z", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
    {83, "Lighting:Smooth", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {22, "Lighting:Parent Puffiness:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {75,
     "Lighting:Parent Puffiness:Anchor",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Global", "Deep", "Intermediate", "Local", "None", "Height"}},
    {95,
     "Lighting:Parent Puffiness:Anchor Shift:Position",
     'R',
     'c',
     0.5f,
     0.0f,
     -c_fMax,
     c_fMax,
     "Max",
     nullptr,
     0,
     "cg",
     {}},
    {96,
     "Lighting:Parent Puffiness:Anchor Shift:Amount",
     'R',
     'c',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     "Max",
     nullptr,
     0,
     "cg",
     {}},
    {23, "Lighting:Puffiness", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {72, "Lighting:Unify", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "cg", {}},
    {68, "Lighting:Adjustments:Up", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {70, "Lighting:Adjustments:Right", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {69, "Lighting:Adjustments:Out", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {94, "Lighting:World up", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", "Max", 0, "cg", {}},
    {24, "Wind:Scalar", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {88, "Wind:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {25, "Wind:Group", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {"1", "2"}},
    {47, "Wind:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, "Max", nullptr, 0, "cgS", {}},
    {87, "Wind:Lock to parent", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgP", {}},
    {98, "Wind:VFX:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {99, "Wind:VFX:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {100, "Wind:VFX:Group", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cg", {"1", "2"}},
    {101, "Wind:VFX:Lock to parent", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgP", {}},
    {102, "Wind:Games:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {103, "Wind:Games:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {104, "Wind:Games:Lock to parent", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgP", {}},
    {105,
     "Wind:Legacy UE4/Tessary:Weight",
     'R',
     'c',
     1.0f,
     0.0f,
     -10.0f,
     10.0f,
     "Max",
     "Exp growth",
     0,
     "g",
     {}},
    {106, "Wind:Legacy UE4/Tessary:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {107,
     "Wind:Legacy UE4/Tessary:Lock to parent",
     'B',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cgP",
     {}},
    {108, "Wind:Lumberyard:Weight", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Exp growth", 0, "g", {}},
    {109, "Wind:Lumberyard:Cross", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, "Min", 0, "nv", {}},
    {26, "Growth:Speed scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", "Linear growth", 0, "KcgW", {}},
    {82, "Growth:Smoothing", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "KcgW", {}},
    {34, "Growth:Transitions:Size", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, "S-Curve", 0, "nvKcgW", {}},
    {27,
     "Growth:Transitions:Orientation style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cgW",
     {"Local + Sensitivity + Final", "Sensitivity + Final", "Final", "Fold out"}},
    {28, "Growth:Transitions:Orientation", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", "S-Curve", 0, "cgW", {}},
    {29, "Growth:Transitions:Curl", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "S-Curve", 0, "cgW", {}},
    {30, "Growth:Transitions:Fold", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "S-Curve", 0, "cgW", {}},
    {32,
     "Growth:Timing:Style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cgW",
     {"In place", "Parent", "Parent's start and end"}},
    {31, "Growth:Timing:Start %", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "KcgW", {}},
    {33, "Growth:Timing:Offset", 'I', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "KcgW", {}},
    {77, "Growth:Noise:Wobble:Amount", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, "Max", "Exp decay", 0, "KcgW", {}},
    {78, "Growth:Noise:Wobble:Frequency", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "KcgW", {}},
    {80, "Growth:Noise:Speed:Amount", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, "Max", "Exp decay", 0, "KcgW", {}},
    {81, "Growth:Noise:Speed:Frequency", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "KcgW", {}},
    {79, "Growth:Noise:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, "Max", nullptr, 0, "cgWS", {}},
    {35, "Season:Start offset", 'R', 'c', 0.0f, 0.05f, -0.25f, 0.25f, "Max", nullptr, 0, "g", {}},
    {36, "Season:Time scale", 'R', 'c', 1.0f, 0.05f, 0.0f, 2.0f, "Max", nullptr, 0, "g", {}},
    {37, "Season:Drop time", 'R', 'c', 0.75f, 0.2f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {38, "Season:Droop", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", "Linear growth", 0, "g", {}},
    {39, "Season:Curl", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Linear growth", 0, "g", {}},
    {40, "Season:Fold", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Linear growth", 0, "g", {}},
    {41, "Season:Fallen:Ground duration", 'R', 'c', 0.5f, 0.0f, 0.0f, 2.0f, "Max", nullptr, 0, "g", {}},
    {42, "Season:Fallen:Spread", 'R', 'c', 0.2f, 0.0f, 0.0f, 2.0f, "Max", nullptr, 0, "g", {}},
    {43, "Season:Fallen:Flatten", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {45, "Season:Fallen:Jumble", 'R', 'c', 0.1f, 0.1f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {44, "Season:Fallen:Slope limit", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {57, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 1, "c", {}},
    {58, "Dynamic LOD:Scale factor", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 1, "O", {}},
    {56, "Dynamic LOD:Mesh index", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, "Linear decay", 1, "nvLO", {}},
    {59,
     "Vertex Color:Red:Style",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Set", "Offset from parent"}},
    {60, "Vertex Color:Red:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 2, "cg", {}},
    {61,
     "Vertex Color:Green:Style",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Set", "Offset from parent"}},
    {62, "Vertex Color:Green:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 2, "cg", {}},
    {63,
     "Vertex Color:Blue:Style",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Set", "Offset from parent"}},
    {64, "Vertex Color:Blue:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 2, "cg", {}},
    {76,
     "Vertex Color:Mesh Asset:Style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Interpolate", "Add"}},
    {65, "Vertex Color:Mesh Asset:Contribution", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", "Max", 0, "cg", {}},
    {50,
     "Collision:Style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cgP",
     {"Everything", "Ignore siblings", "Knock out others only", "Nothing"}},
    {51, "Collision:Take parent", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgP", {}},
    {85, "Collision:Ignore parent", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cgP", {}},
    {84,
     "Collision:Also remove descendants",
     'B',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cgP",
     {}},
    {52, "Collision:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "P", {}},
    {53, "Collision:Pivot threshold", 'R', 'p', 0.2f, 0.0f, 0.0f, 2.0f, nullptr, nullptr, -1, "P", {}},
    {67, "Collision:Sphere threshold", 'R', 'c', 0.2f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "P", {}},
    {46, "Lightmap:Weight", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "cg", {}},
};

// The same sequence as the index column of the rows above, so a row moved there has to move here
// as well. The array has a declared size: an entry left out would still compile and leave a 0 at
// the end, giving record 0 twice.
const int32_t c_anLeafPropertyOrder[CLeafMeshNode::c_nRecordCount] = {
    90, 89, 91, 92, 93, 1,  0,  86, 3,  97, 54, 71,  2,   110, 4,   55,  49,  48,  111, 73,  5,   6,  7,
    8,  9,  74, 10, 11, 12, 13, 14, 15, 66, 19, 20,  21,  16,  17,  18,  83,  22,  75,  95,  96,  23, 72,
    68, 70, 69, 94, 24, 88, 25, 47, 87, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 26, 82,
    34, 27, 28, 29, 30, 32, 31, 33, 77, 78, 80, 81,  79,  35,  36,  37,  38,  39,  40,  41,  42,  43, 45,
    44, 57, 58, 56, 59, 60, 61, 62, 63, 64, 76, 65,  50,  51,  85,  84,  52,  53,  67,  46};

// Stops the build when a row is added or removed without changing c_nRecordCount. It counts rows
// only and doesn't see a repeated index.
static_assert(sizeof(c_aLeafRecordRows) / sizeof(c_aLeafRecordRows[0]) == CLeafMeshNode::c_nRecordCount);

// A static inside a function is constructed on the first call, so access doesn't depend on the
// initialisation order of source files. The language guards that construction against concurrent
// first calls, but not later changes to the contents.
TPropertyRecords& LeafKindRecords()
{
    static TPropertyRecords s_vRecords;
    return s_vRecords;
}

// A row's seed index is a position in this list, so new names belong at the end.
std::vector<std::string>& LeafKindSeedNames()
{
    static std::vector<std::string> s_vSeedNames;
    return s_vSeedNames;
}

// Filled in the same build as the records and must end up with the same length.
std::vector<int32_t>& LeafKindOrder()
{
    static std::vector<int32_t> s_vOrder;
    return s_vOrder;
}

// Looks a curve preset up by its name. The search starts at 1, so preset 0 can't be found by name,
// and a name without a match gives 1 with no message: a misspelled preset shows up only as the
// wrong curve shape.
int32_t PresetNumber(const char* szName)
{
    for (int n = 1; n < EyeBezierSpline::c_nPresetCount; ++n)
        if (std::strcmp(EyeBezierSpline::GetPresetName(n), szName) == 0)
            return n;
    return 1;
}

// Translates one table row into a record. The curve presets and the list fields are written only
// when the row asks for them, so the record passed in must be freshly constructed; otherwise
// values from an earlier use would remain.
void WriteLeafRecord(const SLeafRecordRow& rRow, SPropertyRecord& rRecord)
{
    auto Has = [&rRow](char c) { return std::strchr(rRow.m_szOptions, c) != nullptr; };
    rRecord.m_strName = rRow.m_szName;
    rRecord.m_eType = rRow.m_cType == 'B'   ? EyeProperty::eBoolean
                      : rRow.m_cType == 'I' ? EyeProperty::eInteger
                                            : EyeProperty::eReal;
    // The default and the variance are stored in the form the type calls for, so the type letter
    // decides how the same float column is kept: 1.0 stays a real for a size but becomes the
    // integer 1 for a Boolean.
    if (rRow.m_cType == 'R')
    {
        rRecord.SetDefaultFloat(rRow.m_fDefault);
        rRecord.SetDefaultVarianceFloat(rRow.m_fVariance);
    }
    else
    {
        rRecord.SetDefaultInt(static_cast<int32_t>(rRow.m_fDefault));
        // The cast goes through a signed integer because converting a negative float straight to
        // unsigned is undefined. The seed rows' 15000.0 arrives as 15000.
        rRecord.m_uDefaultVariance = static_cast<uint32_t>(static_cast<int32_t>(rRow.m_fVariance));
    }
    rRecord.m_fMin = rRow.m_fMin;
    rRecord.m_fMax = rRow.m_fMax;
    rRecord.m_nSeedIndex = rRow.m_nSeed;
    // Flag and preset are set together, so a record without parent curves keeps its default preset
    // number. Wind:Cross shows the split: its parent preset is null and its profile is Min, so
    // only the block below runs for it.
    if (rRow.m_szParentPreset != nullptr)
    {
        rRecord.m_bParentCurves = true;
        rRecord.m_nParentCurvePreset = PresetNumber(rRow.m_szParentPreset);
    }
    if (rRow.m_szProfilePreset != nullptr)
    {
        rRecord.m_bProfileCurve = true;
        rRecord.m_nProfilePreset = PresetNumber(rRow.m_szProfilePreset);
    }
    // A curve with neither parent nor profile curves is still a curve (Value and Variance).
    rRecord.m_bCurveValued = rRow.m_cKind == 'c';
    // Leaves:Type is the one row of this kind.
    if (rRow.m_cKind == 'l')
    {
        rRecord.m_bMaterialList = true;
        rRecord.m_bMeshColumn = true;
        rRecord.m_nSecondValueRecord = 0;
    }
    // Copies the names into the record's own strings; a row without choices leaves the list empty.
    rRecord.m_vChoiceNames.assign(rRow.m_vChoices.begin(), rRow.m_vChoices.end());
    // The flags from here on mirror the letters one to one. Changes to Wind:Scalar, with only g,
    // rebuild the geometry without recomputing the node, while a row with cg asks for both.
    rRecord.m_bRecomputeNode = Has('c');
    rRecord.m_bRecomputeGeometry = Has('g');
    rRecord.m_bRefreshWhenSelected = Has('R');
    rRecord.m_bInvalidateParent = Has('P');
    rRecord.m_bFullRecompute = Has('W');
    // These two letters work the other way round: n and v take something away, so a row with
    // neither shows both Value and Variance.
    rRecord.m_bShowVariance = !Has('n');
    rRecord.m_bShowValue = !Has('v');
    rRecord.m_bCurveOptionC = Has('Z');
    rRecord.m_bCurveOptionB = Has('L');
    rRecord.m_bKeepAssigning = Has('O');
    rRecord.m_bClampProfile = Has('K');
    rRecord.m_bClampPosition = Has('Q');
    rRecord.m_bRandomizable = Has('S');
    // Set on each record whatever its options; the table has no letter to turn it off.
    rRecord.m_bPersistent = true;
}
} // namespace

// Read-only access for code that has no leaf node at hand. The vector is empty until
// BuildPropertyRecords has run once.
const TPropertyRecords& GetLeafMeshPropertyRecords()
{
    return LeafKindRecords();
}

const std::vector<std::string>& CLeafMeshNode::GetRandomSeedNames()
{
    return LeafKindSeedNames();
}

// The reference is writable and the records are shared, so a change made through it reaches all
// nodes of this kind.
TPropertyRecords& CLeafMeshNode::GetPropertyRecords()
{
    return LeafKindRecords();
}

const std::vector<int32_t>& CLeafMeshNode::GetPropertyOrder()
{
    return LeafKindOrder();
}

// One map for the whole kind, kept apart from the record vector; BuildPropertyRecords doesn't
// touch it.
TPropertyRecordMap& CLeafMeshNode::GetPropertyRecordMap()
{
    static TPropertyRecordMap s_mapRecords;
    return s_mapRecords;
}

// Returns null for a position outside the seed groups, which includes the -1 of rows without a
// seed, so callers have to test the result. Otherwise the pointer leads into m_aSeedStreams itself
// and writing through it changes the stream.
uint32_t* CLeafMeshNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedGroupCount)
        return nullptr;
    return &m_aSeedStreams[nSeedPosition];
}

void CLeafMeshNode::BuildPropertyRecords()
{
    // A reference, not a copy: the work below fills the shared vector itself.
    TPropertyRecords& vRecords = LeafKindRecords();
    // Makes repeated calls cheap and keeps them from wiping changes made to the shared records
    // since the first build.
    if (!vRecords.empty())
        return;
    // Three names for the seed indices 0, 1 and 2 in the table. A row with a higher index needs a
    // further name here.
    LeafKindSeedNames().assign({"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"});
    // All slots must exist before the loop, because the rows come in property-bar order and not by
    // index: the first one writes slot 90, and slot 0 is reached only with the seventh.
    vRecords.assign(c_nRecordCount, SPropertyRecord());
    for (const SLeafRecordRow& rRow : c_aLeafRecordRows)
        WriteLeafRecord(rRow, vRecords[static_cast<size_t>(rRow.m_nIndex)]);
    LeafKindOrder().assign(std::begin(c_anLeafPropertyOrder), std::end(c_anLeafPropertyOrder));
    // Receives the records with their names and types already written; run before the loop, it
    // would see blank ones.
    AddKindHelpTexts("LeafMeshNode", vRecords);
    // Compares lengths only. It catches a record vector resized after the assign above and an
    // order list of another length, but not an order list that names a record twice.
    if (vRecords.size() != static_cast<size_t>(c_nRecordCount) || LeafKindOrder().size() != vRecords.size())
    {
        EyePrintf(
            g_pSysApp,
            "<alert>[INTERNAL ERROR - %s]LeafMeshNode template does not have matching property order and "
            "property record vectors.\n",
            GetName().c_str());
        // Ends the whole program, not just this node, since records and order that disagree would
        // affect the entire kind. std::exit still runs static destructors and exit handlers but
        // doesn't unwind the stack, so local objects of the callers are not destroyed.
        std::exit(-1);
    }
}
