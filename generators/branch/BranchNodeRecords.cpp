// The property schema of the branch kind: 257 records, the five seed groups and the creation order.
// The generator turns each record into one property (plain, curve or material collection) and applies
// the node's value of it through the record's seed group and invalidation options.

#include "generators/branch/BranchNode.h"

#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"

#include <cfloat>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// Turns static tables of record rows, choice lists and creation order into the property schema
// that all branch nodes share. BuildPropertyRecords fills it once, from the first node that asks,
// and the getters then hand out references to that one schema, so they have nothing to offer
// before it has run. The record index ties everything together: rows, choices, order and the
// enumerators used by the node's code all refer to a property by it. The seed names belong to the
// schema too, while the seed values live in each node.
constexpr float c_fMax = FLT_MAX;

// One record as the schema table lists it. Types: 'B' Boolean, 'I' Integer, 'R' Real. Kinds: 'p' a
// plain property, 'c' a curve property, 'm' a material collection. Curve presets are
// EyeBezierSpline preset numbers (0: no such curve). Seed: the seed group, -1 for none. Options, one
// letter each: c recompute the node, g rebuild its geometry, v no Value (the curve alone counts),
// n no Variance, W mark the whole model dirty, R rebuild the property bar, S a seed, D distribution
// curve, A adapt dependent properties, Z resolution curve, M material choices, C collection,
// U UV patch column, X displacement choices, P plain per-node Boolean, F refit the hand-drawn spine,
// K clamp the profile to [0, 1], L level-of-detail curve, O changes only the level of detail.
struct SRecordRow
{
    // The record's identity and its place in the schema's record list. Rows stand in reading
    // order, so a row's position says nothing: the first row, "Spine:Debug", is written to entry
    // 228. Each index must be used once, since a second row with the same index would overwrite
    // the first and leave another entry blank.
    int16_t m_nIndex;
    // Group and name joined by colons. CBranchNode::OnPropertyChanged compares whole names for the
    // wind, convert and fit buttons, so renaming one of those rows here without changing the
    // comparison there would make the button do nothing.
    const char* m_szName;
    // Defaults and limits are floats whatever the type, so Boolean rows write 0 or 1 and Integer
    // rows write whole numbers as floats.
    char m_cType;
    char m_cKind;
    // For a row with a choice list this is the stored value, not the position in the list:
    // "Forces:Obstruction:Give up action" defaults to 4, which is "Destroy it", the fourth entry
    // at position 3.
    float m_fDefault;
    // The seed rows pair a default of 15000 with a variance of 15000 between the limits 0 and
    // 30000, so a spread of that size either way just fills the range.
    float m_fVariance;
    // Minus c_fMax stands for no lower limit and is used where a negative value has a meaning,
    // such as twists, offsets and gravity.
    float m_fMin;
    // c_fMax stands for no upper limit. Rows with a choice list carry 1 here even where their
    // values run higher, as with the default of 4 for the give up action, so the list in
    // c_aChoiceRows, not this number, tells which values exist.
    float m_fMax;
    // Preset of the curve over the parent. Rows whose profile curve alone counts, such as the
    // three "Segments:Resolution" rows, have 0 here and a preset in the next field.
    int8_t m_nParentPreset;
    // Preset of the curve along the branch itself. A row can have both curves:
    // "Spine:Shape:Gravity" has parent preset 1 and profile preset 4, while
    // "Spine:Orientation:Start angle" has a parent curve only.
    int8_t m_nProfilePreset;
    // Counts through the seed names in the order BuildPropertyRecords lists them: 0 Spine, 1
    // Branch, 2 LOD, 3 Vertex colors, 4 Welding. Moving a row to another group makes its random
    // values follow another seed, which changes how existing branches look.
    int8_t m_nSeedGroup;
    // Letters can stand in any order, but their case matters: 'c' and 'C' are different options.
    // The string must not be null, because HasOption searches it directly, and a letter that
    // WriteRecord does not ask for is ignored without notice. As an example, "cgvnZ" recomputes
    // the node, rebuilds its geometry, hides value and variance and marks a resolution curve.
    const char* m_szOptions;
    // Set where the label differs from the name: "Segments:Features:Mesh:Scale" is labelled
    // "Segments:Features:Mesh:Vertex %". This lets the wording change while the name, which code
    // compares against, stays the same.
    const char* m_szLabel;
};

// Grouped as the property bar shows them: Spine and Segments, Skin and Materials, UV Mapping and
// Displacement, Hand Drawn, Shape Control, Growth and Forces, then Wind, Season, Physics, Vertex
// Color, Dynamic LOD, Lightmap, Decorator and Extensions.
const SRecordRow c_aRecordRows[] = {
    {228, "Spine:Debug", 'I', 'p', 0.0f, 0.0f, 0.0f, 100000.0f, 0, 0, -1, "cg", nullptr},
    {3, "Spine:Length:Absolute", 'R', 'c', 20.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {73, "Spine:Length:+ % of parent", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {146, "Spine:Length:+ % of radius", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {151, "Spine:Length:Match one v tile", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {179, "Spine:Length:Nearest whole v tile", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {128, "Spine:Length:Stop shape control", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cgW", nullptr},
    {127, "Spine:Length:Shape scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {4, "Spine:Orientation:Start angle", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {197, "Spine:Orientation:Start roll", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 0, "cg", nullptr},
    {9, "Spine:Orientation:Alignment", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {10, "Spine:Orientation:Roll", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {92, "Spine:Orientation:Unify", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgR", nullptr},
    {171, "Spine:Orientation:Weld start", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgR", nullptr},
    {130, "Spine:Shape:Gravity", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 4, 0, "cg", nullptr},
    {101, "Spine:Shape:Ancestor", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 1, 5, 0, "cg", nullptr},
    {99, "Spine:Shape:Straightness", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {11, "Spine:Shape:Twist", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 0, "cg", nullptr},
    {208, "Spine:Shape:Parent Curl:Up", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 4, 0, "cg", nullptr},
    {209, "Spine:Shape:Parent Curl:Right", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 4, 0, "cg", nullptr},
    {210, "Spine:Shape:Parent Curl:Out", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 4, 0, "cg", nullptr},
    {213, "Spine:Shape:Zigzag:Intensity", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "cg", nullptr},
    {211, "Spine:Shape:Zigzag:Segment length:Absolute", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "cg",
     nullptr},
    {212, "Spine:Shape:Zigzag:Segment length:+ Relative", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 0,
     "cg", nullptr},
    {118, "Spine:Prune:Interior", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {119, "Spine:Prune:Up", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {120, "Spine:Prune:Down", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {161, "Spine:Prune:General", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {129, "Spine:Prune:Ground", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {166, "Spine:Path:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 3, 0, "cg", nullptr},
    {169, "Spine:Path:Twist", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 3, 0, "cg", nullptr},
    {167, "Spine:Path:Length", 'R', 'c', 5.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {168, "Spine:Path:Offset", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 0, "cg", nullptr},
    {93, "Spine:Noise:Early:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 4, 0, "cg", nullptr},
    {94, "Spine:Noise:Early:Turbulence", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {95, "Spine:Noise:Early:Threshold", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {96, "Spine:Noise:Late:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 4, 0, "cg", nullptr},
    {97, "Spine:Noise:Late:Turbulence", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {98, "Spine:Noise:Late:Smooth", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {100, "Spine:Noise:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 0, "cgS", nullptr},
    {180, "Spine:Jink:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "cg", nullptr},
    {181, "Spine:Jink:Absolute", 'I', 'c', 2.0f, 0.0f, 0.0f, 100000.0f, 1, 1, 0, "cg", nullptr},
    {182, "Spine:Jink:+ Relative", 'R', 'c', 0.1f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {183, "Spine:Jink:Uniformity", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {184, "Spine:Jink:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 0, "cgS", nullptr},
    {6, "Spine:Break:Broken", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {5, "Spine:Break:Chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 9, 0, 0, "cgD", nullptr},
    {7, "Spine:Break:Spot", 'R', 'c', 0.5f, 0.25f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {8, "Spine:Break:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 0, "cgS", nullptr},
    {0, "Segments:Accuracy", 'I', 'p', 50.0f, 0.0f, 0.0f, 100000.0f, 0, 0, -1, "cg", nullptr},
    {176, "Segments:Influence", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "cgnD", nullptr},
    {225, "Segments:Length:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {1, "Segments:Length:Absolute", 'I', 'c', 10.0f, 0.0f, 0.0f, 100000.0f, 1, 1, -1, "cgnD", nullptr},
    {2, "Segments:Length: + Relative", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "cgnD", nullptr},
    {186, "Segments:Length:Relative basis", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {49, "Segments:Length:Weld scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "cgnD", nullptr},
    {64, "Segments:Length:Optimization", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 1, -1, "cg", nullptr},
    {13, "Segments:Radial:Absolute", 'I', 'c', 3.0f, 0.0f, 0.0f, 100000.0f, 1, 1, -1, "cgn", nullptr},
    {14, "Segments:Radial: + Relative", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "cgn", nullptr},
    {222, "Segments:Features:Mesh:Enabled", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cgA", nullptr},
    {255, "Segments:Features:Mesh:Keep chance", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, -1, "cgn", nullptr},
    {243, "Segments:Features:Mesh:Scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, -1, "cgn",
     "Segments:Features:Mesh:Vertex %"},
    {218, "Segments:Features:Mesh:LOD offset", 'I', 'c', 0.0f, 0.0f, -2.4f, 2.4f, 1, 0, -1, "gn", nullptr},
    {252, "Segments:Features:Mesh:Stitching:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {253, "Segments:Features:Mesh:Stitching:Scale U", 'R', 'c', 1.0f, 0.0f, 0.0f, 2.0f, 1, 0, -1, "cgn",
     nullptr},
    {254, "Segments:Features:Mesh:Stitching:Scale V", 'R', 'c', 1.0f, 0.0f, 0.0f, 2.0f, 1, 0, -1, "cgn",
     nullptr},
    {188, "Segments:Features:Freehand:Density", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "cgnD",
     nullptr},
    {189, "Segments:Features:Freehand:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 0, "cgS",
     nullptr},
    {108, "Segments:Resolution:Length", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 21, 0, "cgvnZ", nullptr},
    {109, "Segments:Resolution:Radial", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 22, 0, "cgvnZ", nullptr},
    {244, "Segments:Resolution:Features", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 22, 0, "cgvnZ", nullptr},
    {12, "Skin:Type", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRA", nullptr},
    {137, "Skin:Visibility", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, -1, "cgn", nullptr},
    {15, "Skin:Radius:Absolute", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 5, 1, "cg", nullptr},
    {16, "Skin:Radius:+ % of parent", 'R', 'c', 0.75f, 0.05f, 0.0f, c_fMax, 1, 0, 1, "cg", nullptr},
    {143, "Skin:Radius:Clamp to parent", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {144, "Skin:Radius:Length compensation", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "cg", nullptr},
    {145, "Skin:Radius:Length kill ratio", 'R', 'c', 500.0f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "cg", nullptr},
    {17, "Skin:Light seam reduction", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "g", nullptr},
    {72, "Skin:Roll", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 1, 0, 1, "g", nullptr},
    {121, "Skin:Smooth", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 1, "g", nullptr},
    {46, "Skin:Welding:Enabled", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgR", nullptr},
    {247, "Skin:Welding:Allow", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "cgvn", "Skin:Welding:Keep"},
    {172, "Skin:Welding:Keep failed", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgR", nullptr},
    {173, "Skin:Welding:Force ray casts", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgR", nullptr},
    {79, "Skin:Welding:Offset", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "cg", nullptr},
    {80, "Skin:Welding:Spread:Amount", 'R', 'c', 0.1f, 0.0f, 0.0f, c_fMax, 1, 5, 4, "cg", nullptr},
    {81, "Skin:Welding:Spread:Upper scale", 'R', 'c', 0.25f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "cg", nullptr},
    {82, "Skin:Welding:Spread:Lower scale", 'R', 'c', 0.25f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "cg", nullptr},
    {83, "Skin:Welding:Blend:Texture", 'R', 'c', 0.75f, 0.0f, 0.0f, 5.0f, 1, 0, 4, "cg", nullptr},
    {246, "Skin:Welding:Blend:Texture scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, 4, "cg", nullptr},
    {131, "Skin:Welding:Blend:Contrast", 'R', 'c', 5.0f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "cg", nullptr},
    {132, "Skin:Welding:Blend:Noise", 'R', 'c', 3.0f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "cg", nullptr},
    {84, "Skin:Welding:Blend:Lighting", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, 7, -1, "gvn", nullptr},
    {103, "Skin:Subdivision:Relax scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 7, 1, "cg", nullptr},
    {102, "Skin:Subdivision:Smooth", 'R', 'c', 0.5f, 0.05f, 0.0f, c_fMax, 1, 0, 1, "cg", nullptr},
    {104, "Skin:Subdivision:Texture density", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "cg", nullptr},
    {50, "Skin:Subdivision:Upper spread", 'R', 'c', 2.0f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "cg", nullptr},
    {51, "Skin:Subdivision:Lower spread", 'R', 'c', 2.0f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "cg", nullptr},
    {48, "Skin:Intersection:Texture Blend:Enabled", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "g", nullptr},
    {47, "Skin:Intersection:Texture Blend:Pull", 'R', 'c', 0.2f, 0.0f, 0.0f, 1.0f, 1, 0, -1, "cg", nullptr},
    {74, "Skin:Intersection:Texture Blend:Offset", 'R', 'c', 0.0f, 0.0f, -2.0f, 0.5f, 1, 0, -1, "cg",
     nullptr},
    {141, "Skin:Squash:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "cg", nullptr},
    {142, "Skin:Squash:Rotate", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "cg", nullptr},
    {110, "Skin:Splits:Chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cgD", nullptr},
    {111, "Skin:Splits:Blend", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 4, 1, "cgvn", nullptr},
    {114, "Skin:Splits:Balance", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {115, "Skin:Splits:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 0, "cgS", nullptr},
    {112, "Skin:Splits:Spread 1", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg",
     "Skin:Splits:Spread:Side 1"},
    {113, "Skin:Splits:Spread 2", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg",
     "Skin:Splits:Spread:Side 2"},
    {216, "Skin:Splits:Expand:Side 1", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {217, "Skin:Splits:Expand:Side 2", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {116, "Skin:Splits:Smooth:Inner", 'R', 'c', 0.25f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {117, "Skin:Splits:Smooth:Outer", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {18, "Materials:Branch", 'I', 'm', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 1, "cgMCU", nullptr},
    {159, "Materials:Extension", 'I', 'm', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 1, "cgMCU", nullptr},
    {158, "UV Mapping:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {19, "UV Mapping:U:Absolute", 'I', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {20, "UV Mapping:U:+ Relative", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {21, "UV Mapping:U:Offset", 'R', 'c', 0.0f, 1.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {164, "UV Mapping:U:Fractional:Enable", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRA", nullptr},
    {187, "UV Mapping:U:Fractional:Auto", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRA", nullptr},
    {165, "UV Mapping:U:Fractional:Value", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {22, "UV Mapping:U:Twist:Amount", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {23, "UV Mapping:U:Twist:Random flip", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {133, "UV Mapping:V:Override V coords for extensions", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cgA",
     "UV Mapping:Extension style"},
    {24, "UV Mapping:V:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {25, "UV Mapping:V:Anchor", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {26, "UV Mapping:V:Scale", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {224, "UV Mapping:V:Skew correction", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "cg", nullptr},
    {185, "UV Mapping:V:Pinch", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {27, "UV Mapping:V:Offset", 'R', 'c', 0.0f, 1.0f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {177, "UV Mapping:Tiling:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgA", nullptr},
    {220, "UV Mapping:Tiling:Optimize segments", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {221, "UV Mapping:Tiling:V tolerance", 'R', 'c', 0.025f, 0.0f, 0.0f, 0.25f, 1, 0, 1, "cg", nullptr},
    {178, "UV Mapping:Tiling:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 1, "gS", nullptr},
    {28, "Displacement:Amount", 'R', 'c', 0.5f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "g",
     "Displacement:Radial amount"},
    {226, "Displacement:Length amount", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "g", nullptr},
    {139, "Displacement:Sharpness", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0, 4, 1, "gvn", nullptr},
    {29, "Displacement:Source", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgX", nullptr},
    {30, "Displacement:Mapping", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "g", nullptr},
    {31, "Displacement:U scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "g", nullptr},
    {32, "Displacement:V scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "g", nullptr},
    {35, "Displacement:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 1, "gS", nullptr},
    {33, "Displacement:Fine:Amount", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "g", nullptr},
    {140, "Displacement:Fine:Sharpness", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0, 4, 1, "gvn", nullptr},
    {34, "Displacement:Fine:Scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "g", nullptr},
    {36, "Displacement:Shape:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 5, 1, "g", nullptr},
    {37, "Displacement:Shape:Twist", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "g", nullptr},
    {38, "Displacement:Shape:Scale", 'R', 'c', 2.0f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "g", nullptr},
    {39, "Displacement:Shape:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 1, "gS", nullptr},
    {41, "Displacement:Flares:Radius", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "g", nullptr},
    {40, "Displacement:Flares:Noise scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 1, 1, "g", nullptr},
    {42, "Displacement:Flares:Height", 'R', 'c', 0.25f, 0.0f, 0.0f, 1.0f, 1, 7, 1, "g", nullptr},
    {43, "Displacement:Flares:Pinch", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "g", nullptr},
    {44, "Displacement:Flares:Angle", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "g", nullptr},
    {45, "Displacement:Flares:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 1, "gS", nullptr},
    {71, "Hand Drawn:Convert to hand drawn", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgAP", nullptr},
    {170, "Hand Drawn:Fit to mesh", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgAP", nullptr},
    {67, "Hand Drawn:New:Control point style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {66, "Hand Drawn:New:Curve fit", 'R', 'c', 0.75f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "n", nullptr},
    {69, "Hand Drawn:Resample:Control point style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgF",
     nullptr},
    {68, "Hand Drawn:Resample:Curve fit scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, -1, "nF", nullptr},
    {122, "Shape Control:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cgRA", nullptr},
    {123, "Shape Control:Position", 'R', 'c', 0.75f, 0.05f, -c_fMax, c_fMax, 1, 0, 1, "cg", nullptr},
    {163, "Shape Control:Distribution style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cgRA", nullptr},
    {126, "Shape Control:Distribution", 'R', 'c', 0.75f, 0.0f, 0.0f, 1.0f, 1, 0, 1, "cgnD", nullptr},
    {124, "Shape Control:Size:Absolute", 'R', 'c', 0.0f, 0.05f, 0.0f, c_fMax, 1, 1, 1, "cg", nullptr},
    {125, "Shape Control:Size:+ % of size", 'R', 'c', 1.5f, 0.0f, 0.0f, c_fMax, 1, 0, 1, "cg", nullptr},
    {75, "Growth:Speed scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 4, 1, "cgKW", nullptr},
    {227, "Growth:Radius style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRKW", nullptr},
    {76, "Growth:Radius", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 0, 4, 1, "cgvnKW", nullptr},
    {78, "Growth:Smoothing", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 1, "cgKW", nullptr},
    {175, "Growth:Unfurl", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 7, 1, "cgW", nullptr},
    {174, "Growth:Allow extension control", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {86, "Growth:Timing:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 1, "cgRKW", nullptr},
    {85, "Growth:Timing:Start %", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, 1, "cgKW", nullptr},
    {87, "Growth:Timing:Offset", 'I', 'c', 0.0f, 0.0f, 0.0f, 100000.0f, 1, 0, 1, "cgKW", nullptr},
    {77, "Growth:Noise:Wobble:Amount", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, 1, 7, 1, "cgKW", nullptr},
    {88, "Growth:Noise:Wobble:Frequency", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cgKW", nullptr},
    {148, "Growth:Noise:Speed:Amount", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 7, 1, "cgKW", nullptr},
    {149, "Growth:Noise:Speed:Frequency", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cgKW", nullptr},
    {147, "Growth:Noise:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 0, "cgWS", nullptr},
    {90, "Growth:Mapping:Animate texture", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRW", nullptr},
    {89, "Growth:Mapping:Animate displacement", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRW", nullptr},
    {206, "Forces:Align:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cgRK", nullptr},
    {205, "Forces:Align:Amount", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {190, "Forces:Obstruction:Max iterations", 'I', 'c', 30.0f, 0.0f, 0.0f, 100000.0f, 1, 0, 0, "cg",
     "Geometry Force Crawling:Max iterations"},
    {191, "Forces:Obstruction:Deflection limit", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg",
     "Geometry Force Crawling:Max bend angle"},
    {192, "Forces:Obstruction:Tolerance", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg",
     "Geometry Force Crawling:Tolerance"},
    {194, "Forces:Obstruction:Look ahead", 'I', 'c', 2.0f, 0.0f, 0.0f, 100000.0f, 1, 0, 0, "cg",
     "Geometry Force Crawling:Look ahead"},
    {198, "Forces:Obstruction:Hit backfaces", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg",
     "Geometry Force Crawling:Hit backfaces"},
    {195, "Forces:Obstruction:Follow:Strength", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg",
     "Geometry Force Crawling:Follow:Strength"},
    {196, "Forces:Obstruction:Follow:Angle", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 0, 0, "cg",
     "Geometry Force Crawling:Follow:Angle"},
    {202, "Forces:Obstruction:Bounce:Chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "cg",
     "Geometry Force Crawling:Follow:Bounce:Chance"},
    {203, "Forces:Obstruction:Bounce:Strength", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 1, 0, "cg",
     "Geometry Force Crawling:Follow:Bounce:Strength"},
    {219, "Forces:Obstruction:Bounce:Recovery", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 1, 0, "cg",
     "Geometry Force Crawling:Follow:Bounce:Recovery"},
    {204, "Forces:Obstruction:Bounce:Variation", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "cg",
     "Geometry Force Crawling:Follow:Bounce:Variation"},
    {199, "Forces:Obstruction:Follow:Noise:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 4, 0, "cg",
     "Geometry Force Crawling:Follow:Noise:Amount"},
    {200, "Forces:Obstruction:Follow:Noise:Turbulence", 'R', 'c', 0.5f, 0.0f, 0.0f, c_fMax, 1, 1, 0, "cg",
     "Geometry Force Crawling:Follow:Noise:Turbulence"},
    {201, "Forces:Obstruction:Follow:Noise:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 0, 0,
     "cgS", "Geometry Force Crawling:Follow:Noise:Seed"},
    {193, "Forces:Obstruction:Give up action", 'I', 'p', 4.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg",
     "Geometry Force Crawling:Results:Failed"},
    {207, "Forces:Obstruction:Keep action", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg",
     "Geometry Force Crawling:Results:Succeeded"},
    {55, "Wind:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {215, "Wind:Weight:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRA", nullptr},
    {56, "Wind:Weight", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 6, 0, "cg", "Wind:Weight:Value"},
    {214, "Wind:Weight:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 4, 0, "cg", nullptr},
    {162, "Wind:Inherited weight scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {138, "Wind:Level offset", 'I', 'p', 0.0f, 0.0f, 0.0f, 4.0f, 0, 0, 0, "cg", nullptr},
    {57, "Wind:Offset", 'R', 'c', 0.0f, 1.0f, -1.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {58, "Wind:Rotation", 'R', 'c', 0.0f, 1.0f, -c_fMax, c_fMax, 1, 0, 0, "cg", nullptr},
    {70, "Wind:Edit global wind", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgP", nullptr},
    {229, "Wind:VFX:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {230, "Wind:VFX:Weight", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 6, 0, "cg", nullptr},
    {231, "Wind:VFX:Inherited weight scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {232, "Wind:VFX:Level offset", 'I', 'p', 0.0f, 0.0f, 0.0f, 4.0f, 0, 0, 0, "cg", nullptr},
    {233, "Wind:Games:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {234, "Wind:Games:Weight:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRA", nullptr},
    {235, "Wind:Games:Weight:Value", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 6, 0, "cg", nullptr},
    {236, "Wind:Games:Weight:Amount", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 6, 0, "cg", nullptr},
    {237, "Wind:Games:Level offset", 'I', 'p', 0.0f, 0.0f, 0.0f, 4.0f, 0, 0, 0, "cg", nullptr},
    {238, "Wind:Legacy UE4/Tessary:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {239, "Wind:Legacy UE4/Tessary:Weight", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 6, 0, "cg", nullptr},
    {240, "Wind:Legacy UE4/Tessary:Rotation", 'R', 'c', 0.0f, 1.0f, -c_fMax, c_fMax, 1, 0, 0, "cg", nullptr},
    {241, "Wind:Lumberyard:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cg", nullptr},
    {242, "Wind:Lumberyard:Weight", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 6, 0, "cg", nullptr},
    {105, "Season:Start offset", 'R', 'c', 0.0f, 0.05f, -0.25f, 0.25f, 1, 0, 1, "g", nullptr},
    {106, "Season:Time scale", 'R', 'c', 1.0f, 0.05f, 0.0f, 1.0f, 1, 4, 1, "g", nullptr},
    {107, "Season:Descendant offset", 'R', 'c', 0.0f, 0.0f, 0.0f, 2.0f, 1, 0, 1, "g", nullptr},
    {59, "Physics:Bone style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgRA", nullptr},
    {52, "Physics:Bones", 'I', 'c', 1.0f, 0.0f, 0.0f, 100000.0f, 1, 1, -1, "cgD", nullptr},
    {62, "Physics:Radius scalar", 'R', 'c', 1.0f, 0.0f, 0.001f, c_fMax, 1, 1, -1, "gn", nullptr},
    {63, "Physics:Length scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 0, -1, "gn", nullptr},
    {61, "Physics:Density", 'R', 'c', 1.0f, 0.1f, 0.0f, c_fMax, 1, 1, 0, "g", nullptr},
    {60, "Physics:Breakable chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 2, -1, "g", nullptr},
    {152, "Vertex Color:Red:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgA", nullptr},
    {153, "Vertex Color:Red:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 3, "cg", nullptr},
    {154, "Vertex Color:Green:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgA", nullptr},
    {155, "Vertex Color:Green:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 3, "cg", nullptr},
    {156, "Vertex Color:Blue:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, -1, "cgA", nullptr},
    {157, "Vertex Color:Blue:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 3, "cg", nullptr},
    {160, "Vertex Color:Hidden Green:Value", 'R', 'c', 0.5f, 0.5f, 0.0f, 1.0f, 1, 0, 3, "cg", nullptr},
    {150, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 2, "c", nullptr},
    {65, "Dynamic LOD:Optimization", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 4, 2, "cgLO", nullptr},
    {53, "Dynamic LOD:Length segments", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, -1, "cgvnLO", nullptr},
    {54, "Dynamic LOD:Radial segments", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, -1, "cgvnLO", nullptr},
    {245, "Dynamic LOD:Features", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, -1, "cgvnLO", nullptr},
    {91, "Lightmap:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 9, 1, "cgD", nullptr},
    {134, "Decorator:Enabled", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {223, "Decorator:Extension style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, "cg", nullptr},
    {135, "Decorator:Position", 'R', 'c', 0.5f, 0.25f, 0.0f, 1.0f, 1, 0, 0, "cg", nullptr},
    {136, "Decorator:Scale", 'R', 'c', 1.05f, 0.0f, 1.0f, 2.0f, 1, 1, 0, "cg", nullptr},
    {248, "Extensions:Spine:Length scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
    {249, "Extensions:Spine:Spread", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 4, 0, "cg", nullptr},
    {250, "Extensions:Skin:Radius", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 1, 1, "cg", nullptr},
    {251, "Extensions:Skin:Normal smooth", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, 1, 5, 1, "cg", nullptr},
    {256, "Extensions:Skin:Displacement scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, 1, 0, 0, "cg", nullptr},
};

// The list of named choices for one Integer record. The vectors make this table one that is built
// at program start, unlike the plain record rows, so BuildPropertyRecords must not be called from
// the static initializer of another source file, where the table might not exist yet.
struct SChoiceRow
{
    // Must name an index below the record count, since FillKindRecords uses it without a range
    // check.
    int16_t m_nIndex;
    // Pairs with m_vValues by position, so both need the same number of entries, and an entry
    // added or moved in one has to be added or moved in the other.
    std::vector<const char*> m_vNames;
    // The numbers a property stores and the node's code compares with. They may have gaps: the
    // give up action uses 0, 2, 3 and 4. Renumbering would give stored values another meaning.
    std::vector<int32_t> m_vValues;
};

// Rows can stand in any order, and a record without a row keeps empty lists. Some values are
// written into the node's code: skin type 1 selects rectangular patches in AttachToParentCage, and
// distribution style 1 lets ShapeControlAppliesToDescendants answer true.
const SChoiceRow c_aChoiceRows[] = {
    {225, {"Default", "Legacy"}, {0, 1}},
    {186, {"Length only", "Length / radius ratio"}, {0, 1}},
    {252, {"No new segments", "Preserve cross section"}, {0, 1}},
    {12,
     {"Polygons", "SubD surface (rectangular attachments)", "SubD surface (arbitrary attachments)",
      "Spine only"},
     {0, 1, 2, 3}},
    {158, {"Unrestricted", "U locked [0, 1], V unrestricted", "U and V locked [0, 1]"}, {0, 1, 2}},
    {133, {"Automatic", "Manual (match)", "Manual (match u only)", "Manual (full control)"}, {0, 1, 2, 3}},
    {24, {"Absolute", "Relative (keep aspect ratio)", "Relative"}, {0, 1, 2}},
    {25, {"Start", "End"}, {0, 1}},
    {177,
     {"Tiling", "0-1 patches (choose one assigned material)", "0-1 patches (use all assigned materials)"},
     {0, 1, 2}},
    {30, {"Use UVs", "Fit to geometry"}, {0, 1}},
    {67, {"Corner", "Linear", "Smooth"}, {0, 1, 2}},
    {69, {"Corner", "Linear", "Smooth"}, {0, 1, 2}},
    {122, {"None", "Sphere", "Enabled geometry forces"}, {0, 1, 2}},
    {163, {"Branches only", "All descendants"}, {0, 1}},
    {227, {"Reveal profile", "Stretch profile"}, {0, 1}},
    {86, {"In place", "Parent", "Parent's start and end"}, {0, 1, 2}},
    {206, {"None", "Individual", "Group"}, {0, 1, 2}},
    {193, {"Keep it", "Prune it", "Stop it", "Destroy it"}, {0, 2, 3, 4}},
    {207, {"Keep all", "Keep hits", "Keep misses", "Reject mesh escapees"}, {0, 1, 2, 3}},
    {215, {"Absolute", "Anatomical"}, {0, 1}},
    {234, {"Absolute", "Anatomical"}, {0, 1}},
    {59, {"Absolute", "Relative"}, {0, 1}},
    {152, {"Set", "Offset from parent"}, {0, 1}},
    {154, {"Set", "Offset from parent"}, {0, 1}},
    {156, {"Set", "Offset from parent"}, {0, 1}},
    {223, {"Automatic", "Manual", "None"}, {0, 1, 2}},
};

// The creation order of the generator's properties (a permutation of the record indices).
const int32_t c_anPropertyOrder[CBranchNode::c_nRecordCount] = {
    71,  170, 67,  66,  69,  68,  0,   176, 225, 1,   2,   186, 49,  64,  13,  14,  222, 255, 243, 218,
    252, 253, 254, 188, 189, 108, 109, 244, 228, 3,   73,  146, 151, 179, 128, 127, 4,   197, 9,   10,
    92,  171, 130, 101, 99,  11,  208, 209, 210, 213, 211, 212, 118, 119, 120, 161, 129, 166, 169, 167,
    168, 93,  94,  95,  96,  97,  98,  100, 180, 181, 182, 183, 184, 6,   5,   7,   8,   122, 123, 163,
    126, 124, 125, 12,  137, 15,  16,  143, 144, 145, 17,  72,  121, 46,  247, 172, 173, 79,  80,  81,
    82,  83,  246, 131, 132, 84,  103, 102, 104, 50,  51,  48,  47,  74,  141, 142, 110, 111, 114, 115,
    112, 113, 216, 217, 116, 117, 248, 249, 250, 251, 256, 158, 133, 19,  20,  21,  164, 187, 165, 22,
    23,  24,  25,  26,  224, 185, 27,  177, 220, 221, 178, 18,  159, 28,  226, 139, 29,  30,  31,  32,
    35,  33,  140, 34,  36,  37,  38,  39,  41,  40,  42,  43,  44,  45,  150, 65,  53,  54,  245, 55,
    215, 56,  214, 162, 138, 57,  58,  70,  229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    241, 242, 105, 106, 107, 75,  227, 76,  78,  175, 174, 86,  85,  87,  77,  88,  148, 149, 147, 90,
    89,  59,  52,  62,  63,  61,  60,  152, 153, 154, 155, 156, 157, 160, 91,  134, 223, 135, 136, 206,
    205, 190, 191, 192, 194, 198, 195, 196, 202, 203, 219, 204, 199, 200, 201, 193, 207,
};

// Stops the build when a row is added or removed without changing the count. It compares numbers
// only: one index used twice and another left out would still pass. The order table is sized by
// the same constant, and there a missing entry would silently become 0, a second mention of record
// 0.
static_assert(sizeof(c_aRecordRows) / sizeof(c_aRecordRows[0]) == CBranchNode::c_nRecordCount);

// The one way to the schema in this code. It has to give the same object on each call, because
// BuildPropertyRecords fills it and the getters read it through separate calls.
SKindSchema& BranchSchema()
{
    return KindSchema<CBranchNode>();
}

// Case-sensitive: in "cgMCU" it finds both 'c' and 'C', each as its own letter. A zero character
// must not be passed, since strchr would find the end of the string and report the option as set.
bool HasOption(const SRecordRow& rRow, char cOption)
{
    return std::strchr(rRow.m_szOptions, cOption) != nullptr;
}

// Writes the parts common to all kinds first and then the label and option flags. The flags are
// assigned whether or not the letter is present, so for them the option string has the last word
// over anything the base step wrote.
void WriteRecord(const SRecordRow& rRow, SPropertyRecord& rRecord)
{
    // The seed group goes before the two presets here, while SRecordRow lists it after them. All
    // three are small integers, so the compiler would accept them in the wrong order.
    WriteKindRecordBase(rRow.m_szName, rRow.m_cType, rRow.m_fDefault, rRow.m_fVariance, rRow.m_fMin,
                        rRow.m_fMax, rRow.m_nSeedGroup, rRow.m_nParentPreset, rRow.m_nProfilePreset, rRecord);
    // Without a label of its own the record keeps what the base step left there.
    if (rRow.m_szLabel != nullptr)
        rRecord.m_strLabel = rRow.m_szLabel;
    // Compute reads this together with the next flag. A changed row leads to a full compute if it
    // has 'c' or lacks 'g', so "n" alone, as on "Hand Drawn:New:Curve fit", still computes the
    // node.
    rRecord.m_bRecomputeNode = HasOption(rRow, 'c');
    // Only 'g' without 'c' gives the cheaper path in Compute: "Skin:Roll" rebuilds the skin and
    // keeps the spine and the children's places. A welded branch computes again even then.
    // Dropping 'g' from such a row would therefore cost more work, not less.
    rRecord.m_bRecomputeGeometry = HasOption(rRow, 'g');
    // 'v' and 'n' take something away, so these two flags are the reverse of the letter, and a row
    // without them shows both value and variance.
    rRecord.m_bShowValue = !HasOption(rRow, 'v');
    // Each row in the table that has 'v' also has 'n', as a variance would have no value to vary.
    // The reverse does not hold: "Segments:Radial:Absolute" has a value but no variance.
    rRecord.m_bShowVariance = !HasOption(rRow, 'n');
    // Carried mainly by the growth rows, with "Spine:Length:Stop shape control" as one outside
    // that group.
    rRecord.m_bFullRecompute = HasOption(rRow, 'W');
    // Compute asks for the property bar to be rebuilt when such a row has changed, and only while
    // the node is selected.
    rRecord.m_bRefreshWhenSelected = HasOption(rRow, 'R');
    // Marks the seed rows, which otherwise look like ordinary integer curve properties. The flag
    // is separate from the seed group, which a row can have without being a seed itself.
    rRecord.m_bRandomizable = HasOption(rRow, 'S');
    // The endings of the three curve option fields do not match the option letters: 'D' sets A,
    // 'L' sets B and 'Z' sets C. The letters 'A' and 'C' themselves go to m_bNotifySelection and
    // m_bMaterialList, so it is easy to connect the wrong pair when adding an option.
    rRecord.m_bCurveOptionA = HasOption(rRow, 'D');
    // When such a row changes, Compute calls RefreshPropertyLabels, so rows that depend on it are
    // brought into line, for instance after a new skin type.
    rRecord.m_bNotifySelection = HasOption(rRow, 'A');
    rRecord.m_bCurveOptionC = HasOption(rRow, 'Z');
    // Used together with 'C' and 'U' on the branch and extension material rows.
    rRecord.m_bAssetChoice = HasOption(rRow, 'M');
    // Compute handles these rows apart: it looks for changed cells in the first row of the table
    // and then moves on to the next record. The refit, notify and property bar options would
    // therefore have no effect there on a material row.
    rRecord.m_bMaterialList = HasOption(rRow, 'C');
    rRecord.m_bUvPatchColumn = HasOption(rRow, 'U');
    // Set on "Displacement:Source" alone, the record that both material collections are linked to
    // in FillKindRecords.
    rRecord.m_bDisplacementSource = HasOption(rRow, 'X');
    // Marks the buttons: convert to hand drawn, fit to mesh and edit global wind. Their work is
    // done in OnPropertyChanged, which recognizes them by name, and not through this flag.
    rRecord.m_bPlainBoolean = HasOption(rRow, 'P');
    // A change of either resample row makes Compute remove the control points and fit the drawn
    // spine again. It holds back while a document loads, so that opening a file does not refit the
    // stored strokes.
    rRecord.m_bRefitOnChange = HasOption(rRow, 'F');
    // Found on growth rows and on "Forces:Align:Style", which is a plain choice with no curve
    // presets.
    rRecord.m_bClampProfile = HasOption(rRow, 'K');
    // Sits on the same four "Dynamic LOD" rows as 'O' below; "Dynamic LOD:Weight" in the same
    // group has neither.
    rRecord.m_bCurveOptionB = HasOption(rRow, 'L');
    rRecord.m_bKeepAssigning = HasOption(rRow, 'O');
    // Has no letter because it holds for the whole schema. A record that should differ would need
    // a new option.
    rRecord.m_bPersistent = true;
}

// Runs in three passes: the rows, then the choice lists, then the links between records. The later
// passes add to records that the first pass has written, so the rows have to come first.
void FillKindRecords(TPropertyRecords& vRecords)
{
    // Creates the full set of blank records at once, so that rows can be written by index in any
    // order. With 257 records the last valid index is 256.
    vRecords.assign(CBranchNode::c_nRecordCount, SPropertyRecord());
    // Follows table order, so if two rows shared an index the later one would win.
    for (const SRecordRow& rRow : c_aRecordRows)
        WriteRecord(rRow, vRecords[static_cast<size_t>(rRow.m_nIndex)]);
    // Runs after the rows because it completes records that already have their name, type and
    // default.
    for (const SChoiceRow& rRow : c_aChoiceRows)
    {
        SPropertyRecord& rRecord = vRecords[static_cast<size_t>(rRow.m_nIndex)];
        // Name and value stay matched by position: for the give up action, entry 1 is "Prune it"
        // with value 2, so a reader must look up the value and not use the position as one.
        rRecord.m_vChoiceNames.assign(rRow.m_vNames.begin(), rRow.m_vNames.end());
        rRecord.m_vChoiceValues = rRow.m_vValues;
    }
    // Paired rows: the relative radial segments with the absolute ones, the relative radius with
    // the absolute radius.
    vRecords[CBranchNode::eRadialRelative].m_nCompanionRecord = CBranchNode::eRadialAbsolute;
    // The link runs one way, from the relative record to the absolute one; the absolute record is
    // not given a companion here. Links are stored as record indices, so they stay right when the
    // record list is moved or copied.
    vRecords[CBranchNode::eRadiusRelative].m_nCompanionRecord = CBranchNode::eRadiusAbsolute;
    // A displacement asset dropped on geometry of either material collection goes to the source.
    vRecords[CBranchNode::eMaterialsBranch].m_nDisplacementRecord = CBranchNode::eDisplacementSource;
    // Both collections lead to the same source record because a branch has just one displacement
    // source for its own and its extension's skin.
    vRecords[CBranchNode::eMaterialsExtension].m_nDisplacementRecord = CBranchNode::eDisplacementSource;
}
} // namespace

// Gives code without a branch node at hand a read-only view of the same records that
// CBranchNode::GetPropertyRecords returns. The list is empty until BuildPropertyRecords has run on
// some branch node.
const TPropertyRecords& GetBranchPropertyRecords()
{
    return BranchSchema().m_vRecords;
}

// The position in this list is the seed group number used in the record rows.
const std::vector<std::string>& CBranchNode::GetRandomSeedNames()
{
    return BranchSchema().m_vSeedNames;
}

int32_t CBranchNode::GetSeedGroupPosition()
{
    return 2;
}

// The reference is writable and shared: a change to a record through it reaches every branch node,
// not just this one. Compute walks this list by index to find out what a changed property asks
// for.
TPropertyRecords& CBranchNode::GetPropertyRecords()
{
    return BranchSchema().m_vRecords;
}

// The position is the turn in which a property is created and the number found there is its record
// index. The first entry is 71, so "Hand Drawn:Convert to hand drawn" comes first although its row
// stands far down the table.
const std::vector<int32_t>& CBranchNode::GetPropertyOrder()
{
    return BranchSchema().m_vOrder;
}

// As with the records, this is the shared map itself and not a copy, so an entry changed here
// changes for all branches.
TPropertyRecordMap& CBranchNode::GetPropertyRecordMap()
{
    return BranchSchema().m_mapRecords;
}

// Returns a pointer into this node's own seed array, so the caller can read or replace the seed in
// place. The pointer is good only as long as the node lives. With the five groups named in the
// schema, 4 is the last valid position and 5 gives null.
uint32_t* CBranchNode::GetSeedSlot(int32_t nSeedPosition)
{
    // The negative test matters because rows without a seed group carry -1, which would otherwise
    // read in front of the array.
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedGroupCount)
        return nullptr;
    return &m_auiSeedStreams[nSeedPosition];
}

// Can be called for each new node: only the first call does work. That call has to be finished
// before another thread reads the schema, since nothing here locks it.
void CBranchNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = BranchSchema();
    // Filled records count as proof that the whole schema is ready. Returning here also keeps the
    // record list from being assigned again, so references that nodes already hold into it stay
    // valid.
    if (!rSchema.m_vRecords.empty())
        return;
    // The order is fixed by the group numbers in the record rows. Swapping two names would leave
    // the random values as they are but show each seed under the wrong name, and a new group
    // belongs at the end.
    rSchema.m_vSeedNames.assign({"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:LOD",
                                 "Random Seeds:Vertex colors", "Random Seeds:Welding"});
    FillKindRecords(rSchema.m_vRecords);
    // Unlike the record rows, which can be listed freely, this sequence decides the creation
    // order. A new record needs an entry here as well as a row, and each index should occur once.
    rSchema.m_vOrder.assign(std::begin(c_anPropertyOrder), std::end(c_anPropertyOrder));
    // Has to follow FillKindRecords, which starts from blank records and would wipe out any texts
    // added earlier.
    AddKindHelpTexts("BranchNode", rSchema.m_vRecords);
    // Comes last so that it sees records, names, order and help texts together, along with the
    // number of records expected.
    CheckKindSchema(rSchema, c_nRecordCount, "BranchNode", GetName());
}
