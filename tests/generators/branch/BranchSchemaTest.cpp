// The branch kind's property schema: every record with its name, type, kind, default, variance,
// range, seed group, label and choices, as the generator creates them; the seed groups and the
// creation order of the generator's properties.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeMultiProperty.h"

#include <algorithm>
#include <cfloat>
#include <numeric>
#include <set>

using namespace BranchTest;

namespace
{
// Type 'B' Boolean, 'I' Integer, 'R' Real; kind 'p' plain, 'c' curve, 'm' material collection. The
// default of a choice record is the value of its default choice; choices are "name=value|...".
struct SExpectedRecord
{
    // Position of the record in the vector that BuildPropertyRecords fills. The comparison uses it
    // as a direct subscript, so it must lie between 0 and 256 and may appear in one row only.
    int nIndex;
    // Full property path, with colons between the groups, compared character for character. Odd
    // spacing counts too: "Segments:Length: + Relative" has a space after its last colon, while
    // "Spine:Jink:+ Relative" has none.
    const char* szName;
    // Besides giving the expected type, this letter picks how default and variance are read: 'R'
    // goes through the float getters, while 'B' and 'I' go through the integer ones.
    char cType;
    // Checked as two independent yes or no questions, is it a curve and is it a material list. A
    // 'p' row therefore demands that both answers are no, and an 'm' row that the record is not a
    // curve as well.
    char cKind;
    // Held as a float for all types and cast to int32_t for Boolean and integer rows. The whole
    // numbers in the table survive that unchanged, for example 15000.0f becomes 15000. For a
    // choice record this is a value and not a position: "Forces:Obstruction:Give up action" has
    // 4.0f, the value of its fourth choice, "Destroy it".
    float fDefault;
    // Expected default spread, in the same unit as the default. The integer seed curves combine
    // 15000 with a variance of 15000, which spans exactly their range of 0 to 30000.
    float fVariance;
    // Limits are compared as floats whatever the type, so an integer row may have fractional ones,
    // as "Segments:Features:Mesh:LOD offset" does with -2.4 to 2.4. A bound of -FLT_MAX or FLT_MAX
    // stands for an open end.
    float fMin;
    // On choice rows the range does not describe the permitted values. They all have 0 to 1, even
    // where the values go higher, as with "Skin:Type", whose choices run up to 3.
    float fMax;
    // The rows use -1 and 0 to 4. The five seed names expected in the second test have the
    // positions 0 to 4, and the rows agree with them: 2 occurs on "Dynamic LOD" rows and 3 on
    // "Vertex Color" rows. The value -1 lies outside that list.
    int nSeedGroup;
    // Second name of the record, or an empty string when it has none. Several labels belong to a
    // quite different group than the name, such as "UV Mapping:Extension style" for "UV
    // Mapping:V:Override V coords for extensions".
    const char* szLabel;
    // Must match the text from JoinChoices exactly, including the order of the choices. An empty
    // string is a check too, because it matches only a record without any choices.
    const char* szChoices;
};

// The array takes its length from its rows, and the first test requires 257 of them with distinct
// indices. The rows stand grouped by property path and not by index; their order has no effect on
// the result, since each row finds its record through nIndex. A new record needs a row here and a
// higher count in the tests that expect 257.
const SExpectedRecord c_aExpected[] = {
    {228, "Spine:Debug", 'I', 'p', 0.0f, 0.0f, 0.0f, 100000.0f, -1, "", ""},
    {3, "Spine:Length:Absolute", 'R', 'c', 20.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {73, "Spine:Length:+ % of parent", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {146, "Spine:Length:+ % of radius", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {151, "Spine:Length:Match one v tile", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {179, "Spine:Length:Nearest whole v tile", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {128, "Spine:Length:Stop shape control", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {127, "Spine:Length:Shape scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {4, "Spine:Orientation:Start angle", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {197, "Spine:Orientation:Start roll", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {9, "Spine:Orientation:Alignment", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {10, "Spine:Orientation:Roll", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 0, "", ""},
    {92, "Spine:Orientation:Unify", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {171, "Spine:Orientation:Weld start", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {130, "Spine:Shape:Gravity", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {101, "Spine:Shape:Ancestor", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 0, "", ""},
    {99, "Spine:Shape:Straightness", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {11, "Spine:Shape:Twist", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {208, "Spine:Shape:Parent Curl:Up", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {209, "Spine:Shape:Parent Curl:Right", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {210, "Spine:Shape:Parent Curl:Out", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {213, "Spine:Shape:Zigzag:Intensity", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {211, "Spine:Shape:Zigzag:Segment length:Absolute", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {212, "Spine:Shape:Zigzag:Segment length:+ Relative", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {118, "Spine:Prune:Interior", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {119, "Spine:Prune:Up", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {120, "Spine:Prune:Down", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {161, "Spine:Prune:General", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {129, "Spine:Prune:Ground", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {166, "Spine:Path:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {169, "Spine:Path:Twist", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {167, "Spine:Path:Length", 'R', 'c', 5.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {168, "Spine:Path:Offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {93, "Spine:Noise:Early:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {94, "Spine:Noise:Early:Turbulence", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {95, "Spine:Noise:Early:Threshold", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {96, "Spine:Noise:Late:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {97, "Spine:Noise:Late:Turbulence", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {98, "Spine:Noise:Late:Smooth", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {100, "Spine:Noise:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, "", ""},
    {180, "Spine:Jink:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {181, "Spine:Jink:Absolute", 'I', 'c', 2.0f, 0.0f, 0.0f, 100000.0f, 0, "", ""},
    {182, "Spine:Jink:+ Relative", 'R', 'c', 0.1f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {183, "Spine:Jink:Uniformity", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {184, "Spine:Jink:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, "", ""},
    {6, "Spine:Break:Broken", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {5, "Spine:Break:Chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {7, "Spine:Break:Spot", 'R', 'c', 0.5f, 0.25f, 0.0f, 1.0f, 0, "", ""},
    {8, "Spine:Break:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, "", ""},
    {0, "Segments:Accuracy", 'I', 'p', 50.0f, 0.0f, 0.0f, 100000.0f, -1, "", ""},
    {176, "Segments:Influence", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {225, "Segments:Length:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, "", "Default=0|Legacy=1"},
    {1, "Segments:Length:Absolute", 'I', 'c', 10.0f, 0.0f, 0.0f, 100000.0f, -1, "", ""},
    {2, "Segments:Length: + Relative", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {186, "Segments:Length:Relative basis", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "",
     "Length only=0|Length / radius ratio=1"},
    {49, "Segments:Length:Weld scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {64, "Segments:Length:Optimization", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {13, "Segments:Radial:Absolute", 'I', 'c', 3.0f, 0.0f, 0.0f, 100000.0f, -1, "", ""},
    {14, "Segments:Radial: + Relative", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {222, "Segments:Features:Mesh:Enabled", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {255, "Segments:Features:Mesh:Keep chance", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {243, "Segments:Features:Mesh:Scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1,
     "Segments:Features:Mesh:Vertex %", ""},
    {218, "Segments:Features:Mesh:LOD offset", 'I', 'c', 0.0f, 0.0f, -2.4f, 2.4f, -1, "", ""},
    {252, "Segments:Features:Mesh:Stitching:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, "",
     "No new segments=0|Preserve cross section=1"},
    {253, "Segments:Features:Mesh:Stitching:Scale U", 'R', 'c', 1.0f, 0.0f, 0.0f, 2.0f, -1, "", ""},
    {254, "Segments:Features:Mesh:Stitching:Scale V", 'R', 'c', 1.0f, 0.0f, 0.0f, 2.0f, -1, "", ""},
    {188, "Segments:Features:Freehand:Density", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {189, "Segments:Features:Freehand:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, "", ""},
    {108, "Segments:Resolution:Length", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {109, "Segments:Resolution:Radial", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {244, "Segments:Resolution:Features", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {12, "Skin:Type", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "",
     "Polygons=0|SubD surface (rectangular attachments)=1|SubD surface (arbitrary attachments)=2|Spine "
     "only=3"},
    {137, "Skin:Visibility", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {15, "Skin:Radius:Absolute", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {16, "Skin:Radius:+ % of parent", 'R', 'c', 0.75f, 0.05f, 0.0f, FLT_MAX, 1, "", ""},
    {143, "Skin:Radius:Clamp to parent", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {144, "Skin:Radius:Length compensation", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {145, "Skin:Radius:Length kill ratio", 'R', 'c', 500.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {17, "Skin:Light seam reduction", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {72, "Skin:Roll", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 1, "", ""},
    {121, "Skin:Smooth", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {46, "Skin:Welding:Enabled", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {247, "Skin:Welding:Allow", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "Skin:Welding:Keep", ""},
    {172, "Skin:Welding:Keep failed", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {173, "Skin:Welding:Force ray casts", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {79, "Skin:Welding:Offset", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {80, "Skin:Welding:Spread:Amount", 'R', 'c', 0.1f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {81, "Skin:Welding:Spread:Upper scale", 'R', 'c', 0.25f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {82, "Skin:Welding:Spread:Lower scale", 'R', 'c', 0.25f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {83, "Skin:Welding:Blend:Texture", 'R', 'c', 0.75f, 0.0f, 0.0f, 5.0f, 4, "", ""},
    {246, "Skin:Welding:Blend:Texture scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 4, "", ""},
    {131, "Skin:Welding:Blend:Contrast", 'R', 'c', 5.0f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {132, "Skin:Welding:Blend:Noise", 'R', 'c', 3.0f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {84, "Skin:Welding:Blend:Lighting", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {103, "Skin:Subdivision:Relax scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {102, "Skin:Subdivision:Smooth", 'R', 'c', 0.5f, 0.05f, 0.0f, FLT_MAX, 1, "", ""},
    {104, "Skin:Subdivision:Texture density", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {50, "Skin:Subdivision:Upper spread", 'R', 'c', 2.0f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {51, "Skin:Subdivision:Lower spread", 'R', 'c', 2.0f, 0.0f, 0.0f, FLT_MAX, 4, "", ""},
    {48, "Skin:Intersection:Texture Blend:Enabled", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {47, "Skin:Intersection:Texture Blend:Pull", 'R', 'c', 0.2f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {74, "Skin:Intersection:Texture Blend:Offset", 'R', 'c', 0.0f, 0.0f, -2.0f, 0.5f, -1, "", ""},
    {141, "Skin:Squash:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {142, "Skin:Squash:Rotate", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {110, "Skin:Splits:Chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {111, "Skin:Splits:Blend", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {114, "Skin:Splits:Balance", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {115, "Skin:Splits:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, "", ""},
    {112, "Skin:Splits:Spread 1", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "Skin:Splits:Spread:Side 1", ""},
    {113, "Skin:Splits:Spread 2", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, "Skin:Splits:Spread:Side 2", ""},
    {216, "Skin:Splits:Expand:Side 1", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {217, "Skin:Splits:Expand:Side 2", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {116, "Skin:Splits:Smooth:Inner", 'R', 'c', 0.25f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {117, "Skin:Splits:Smooth:Outer", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {18, "Materials:Branch", 'I', 'm', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {159, "Materials:Extension", 'I', 'm', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {158, "UV Mapping:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "",
     "Unrestricted=0|U locked [0, 1], V unrestricted=1|U and V locked [0, 1]=2"},
    {19, "UV Mapping:U:Absolute", 'I', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {20, "UV Mapping:U:+ Relative", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {21, "UV Mapping:U:Offset", 'R', 'c', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {164, "UV Mapping:U:Fractional:Enable", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {187, "UV Mapping:U:Fractional:Auto", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {165, "UV Mapping:U:Fractional:Value", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {22, "UV Mapping:U:Twist:Amount", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {23, "UV Mapping:U:Twist:Random flip", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {133, "UV Mapping:V:Override V coords for extensions", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0,
     "UV Mapping:Extension style",
     "Automatic=0|Manual (match)=1|Manual (match u only)=2|Manual (full control)=3"},
    {24, "UV Mapping:V:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "",
     "Absolute=0|Relative (keep aspect ratio)=1|Relative=2"},
    {25, "UV Mapping:V:Anchor", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", "Start=0|End=1"},
    {26, "UV Mapping:V:Scale", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {224, "UV Mapping:V:Skew correction", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {185, "UV Mapping:V:Pinch", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {27, "UV Mapping:V:Offset", 'R', 'c', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {177, "UV Mapping:Tiling:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "",
     "Tiling=0|0-1 patches (choose one assigned material)=1|0-1 patches (use all assigned materials)=2"},
    {220, "UV Mapping:Tiling:Optimize segments", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {221, "UV Mapping:Tiling:V tolerance", 'R', 'c', 0.025f, 0.0f, 0.0f, 0.25f, 1, "", ""},
    {178, "UV Mapping:Tiling:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, "", ""},
    {28, "Displacement:Amount", 'R', 'c', 0.5f, 0.0f, -FLT_MAX, FLT_MAX, 1, "Displacement:Radial amount", ""},
    {226, "Displacement:Length amount", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {139, "Displacement:Sharpness", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {29, "Displacement:Source", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {30, "Displacement:Mapping", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", "Use UVs=0|Fit to geometry=1"},
    {31, "Displacement:U scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {32, "Displacement:V scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {35, "Displacement:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, "", ""},
    {33, "Displacement:Fine:Amount", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {140, "Displacement:Fine:Sharpness", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {34, "Displacement:Fine:Scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {36, "Displacement:Shape:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {37, "Displacement:Shape:Twist", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {38, "Displacement:Shape:Scale", 'R', 'c', 2.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {39, "Displacement:Shape:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, "", ""},
    {41, "Displacement:Flares:Radius", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {40, "Displacement:Flares:Noise scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {42, "Displacement:Flares:Height", 'R', 'c', 0.25f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {43, "Displacement:Flares:Pinch", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {44, "Displacement:Flares:Angle", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {45, "Displacement:Flares:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, "", ""},
    {71, "Hand Drawn:Convert to hand drawn", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {170, "Hand Drawn:Fit to mesh", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {67, "Hand Drawn:New:Control point style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "",
     "Corner=0|Linear=1|Smooth=2"},
    {66, "Hand Drawn:New:Curve fit", 'R', 'c', 0.75f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {69, "Hand Drawn:Resample:Control point style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "",
     "Corner=0|Linear=1|Smooth=2"},
    {68, "Hand Drawn:Resample:Curve fit scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, "", ""},
    {122, "Shape Control:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "",
     "None=0|Sphere=1|Enabled geometry forces=2"},
    {123, "Shape Control:Position", 'R', 'c', 0.75f, 0.05f, -FLT_MAX, FLT_MAX, 1, "", ""},
    {163, "Shape Control:Distribution style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, "",
     "Branches only=0|All descendants=1"},
    {126, "Shape Control:Distribution", 'R', 'c', 0.75f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {124, "Shape Control:Size:Absolute", 'R', 'c', 0.0f, 0.05f, 0.0f, FLT_MAX, 1, "", ""},
    {125, "Shape Control:Size:+ % of size", 'R', 'c', 1.5f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {75, "Growth:Speed scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {227, "Growth:Radius style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "",
     "Reveal profile=0|Stretch profile=1"},
    {76, "Growth:Radius", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {78, "Growth:Smoothing", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {175, "Growth:Unfurl", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {174, "Growth:Allow extension control", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {86, "Growth:Timing:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 1, "",
     "In place=0|Parent=1|Parent's start and end=2"},
    {85, "Growth:Timing:Start %", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {87, "Growth:Timing:Offset", 'I', 'c', 0.0f, 0.0f, 0.0f, 100000.0f, 1, "", ""},
    {77, "Growth:Noise:Wobble:Amount", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, 1, "", ""},
    {88, "Growth:Noise:Wobble:Frequency", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {148, "Growth:Noise:Speed:Amount", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {149, "Growth:Noise:Speed:Frequency", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {147, "Growth:Noise:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, "", ""},
    {90, "Growth:Mapping:Animate texture", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {89, "Growth:Mapping:Animate displacement", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {206, "Forces:Align:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0, "", "None=0|Individual=1|Group=2"},
    {205, "Forces:Align:Amount", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {190, "Forces:Obstruction:Max iterations", 'I', 'c', 30.0f, 0.0f, 0.0f, 100000.0f, 0,
     "Geometry Force Crawling:Max iterations", ""},
    {191, "Forces:Obstruction:Deflection limit", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0,
     "Geometry Force Crawling:Max bend angle", ""},
    {192, "Forces:Obstruction:Tolerance", 'R', 'c', 0.1f, 0.0f, 0.0f, 1.0f, 0,
     "Geometry Force Crawling:Tolerance", ""},
    {194, "Forces:Obstruction:Look ahead", 'I', 'c', 2.0f, 0.0f, 0.0f, 100000.0f, 0,
     "Geometry Force Crawling:Look ahead", ""},
    {198, "Forces:Obstruction:Hit backfaces", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, 0,
     "Geometry Force Crawling:Hit backfaces", ""},
    {195, "Forces:Obstruction:Follow:Strength", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0,
     "Geometry Force Crawling:Follow:Strength", ""},
    {196, "Forces:Obstruction:Follow:Angle", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0,
     "Geometry Force Crawling:Follow:Angle", ""},
    {202, "Forces:Obstruction:Bounce:Chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0,
     "Geometry Force Crawling:Follow:Bounce:Chance", ""},
    {203, "Forces:Obstruction:Bounce:Strength", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 0,
     "Geometry Force Crawling:Follow:Bounce:Strength", ""},
    {219, "Forces:Obstruction:Bounce:Recovery", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0,
     "Geometry Force Crawling:Follow:Bounce:Recovery", ""},
    {204, "Forces:Obstruction:Bounce:Variation", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0,
     "Geometry Force Crawling:Follow:Bounce:Variation", ""},
    {199, "Forces:Obstruction:Follow:Noise:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0,
     "Geometry Force Crawling:Follow:Noise:Amount", ""},
    {200, "Forces:Obstruction:Follow:Noise:Turbulence", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 0,
     "Geometry Force Crawling:Follow:Noise:Turbulence", ""},
    {201, "Forces:Obstruction:Follow:Noise:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0,
     "Geometry Force Crawling:Follow:Noise:Seed", ""},
    {193, "Forces:Obstruction:Give up action", 'I', 'p', 4.0f, 0.0f, 0.0f, 1.0f, 0,
     "Geometry Force Crawling:Results:Failed", "Keep it=0|Prune it=2|Stop it=3|Destroy it=4"},
    {207, "Forces:Obstruction:Keep action", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0,
     "Geometry Force Crawling:Results:Succeeded",
     "Keep all=0|Keep hits=1|Keep misses=2|Reject mesh escapees=3"},
    {55, "Wind:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {215, "Wind:Weight:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", "Absolute=0|Anatomical=1"},
    {56, "Wind:Weight", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "Wind:Weight:Value", ""},
    {214, "Wind:Weight:Amount", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {162, "Wind:Inherited weight scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {138, "Wind:Level offset", 'I', 'p', 0.0f, 0.0f, 0.0f, 4.0f, 0, "", ""},
    {57, "Wind:Offset", 'R', 'c', 0.0f, 1.0f, -1.0f, 1.0f, 0, "", ""},
    {58, "Wind:Rotation", 'R', 'c', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {70, "Wind:Edit global wind", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {229, "Wind:VFX:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {230, "Wind:VFX:Weight", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {231, "Wind:VFX:Inherited weight scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {232, "Wind:VFX:Level offset", 'I', 'p', 0.0f, 0.0f, 0.0f, 4.0f, 0, "", ""},
    {233, "Wind:Games:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {234, "Wind:Games:Weight:Style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", "Absolute=0|Anatomical=1"},
    {235, "Wind:Games:Weight:Value", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {236, "Wind:Games:Weight:Amount", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {237, "Wind:Games:Level offset", 'I', 'p', 0.0f, 0.0f, 0.0f, 4.0f, 0, "", ""},
    {238, "Wind:Legacy UE4/Tessary:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {239, "Wind:Legacy UE4/Tessary:Weight", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {240, "Wind:Legacy UE4/Tessary:Rotation", 'R', 'c', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {241, "Wind:Lumberyard:Apply", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {242, "Wind:Lumberyard:Weight", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, "", ""},
    {105, "Season:Start offset", 'R', 'c', 0.0f, 0.05f, -0.25f, 0.25f, 1, "", ""},
    {106, "Season:Time scale", 'R', 'c', 1.0f, 0.05f, 0.0f, 1.0f, 1, "", ""},
    {107, "Season:Descendant offset", 'R', 'c', 0.0f, 0.0f, 0.0f, 2.0f, 1, "", ""},
    {59, "Physics:Bone style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", "Absolute=0|Relative=1"},
    {52, "Physics:Bones", 'I', 'c', 1.0f, 0.0f, 0.0f, 100000.0f, -1, "", ""},
    {62, "Physics:Radius scalar", 'R', 'c', 1.0f, 0.0f, 0.001f, FLT_MAX, -1, "", ""},
    {63, "Physics:Length scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {61, "Physics:Density", 'R', 'c', 1.0f, 0.1f, 0.0f, FLT_MAX, 0, "", ""},
    {60, "Physics:Breakable chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {152, "Vertex Color:Red:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", "Set=0|Offset from parent=1"},
    {153, "Vertex Color:Red:Value", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 3, "", ""},
    {154, "Vertex Color:Green:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", "Set=0|Offset from parent=1"},
    {155, "Vertex Color:Green:Value", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 3, "", ""},
    {156, "Vertex Color:Blue:Style", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", "Set=0|Offset from parent=1"},
    {157, "Vertex Color:Blue:Value", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 3, "", ""},
    {160, "Vertex Color:Hidden Green:Value", 'R', 'c', 0.5f, 0.5f, 0.0f, 1.0f, 3, "", ""},
    {150, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 2, "", ""},
    {65, "Dynamic LOD:Optimization", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 2, "", ""},
    {53, "Dynamic LOD:Length segments", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {54, "Dynamic LOD:Radial segments", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {245, "Dynamic LOD:Features", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, "", ""},
    {91, "Lightmap:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {134, "Decorator:Enabled", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "", ""},
    {223, "Decorator:Extension style", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, 0, "",
     "Automatic=0|Manual=1|None=2"},
    {135, "Decorator:Position", 'R', 'c', 0.5f, 0.25f, 0.0f, 1.0f, 0, "", ""},
    {136, "Decorator:Scale", 'R', 'c', 1.05f, 0.0f, 1.0f, 2.0f, 0, "", ""},
    {248, "Extensions:Spine:Length scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {249, "Extensions:Spine:Spread", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
    {250, "Extensions:Skin:Radius", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {251, "Extensions:Skin:Normal smooth", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, "", ""},
    {256, "Extensions:Skin:Displacement scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, "", ""},
};

// Flattens the two parallel choice vectors into one string, so that a single comparison covers
// names, values, order and count. The text is never split again, so names may hold commas or
// brackets without any escaping.
std::string JoinChoices(const SPropertyRecord& rRecord)
{
    std::string strText;
    for (size_t i = 0; i < rRecord.m_vChoiceNames.size(); ++i)
    {
        // The bar goes in front of every choice but the first, so the text has no leading or
        // trailing bar, and a record without choices gives an empty string.
        if (i > 0)
            strText += "|";
        // A record may have fewer values than names. A name without a value of its own counts as
        // its position, so the names A and B with no values give "A=0|B=1". The size test comes
        // first and keeps the subscript inside the value vector.
        const int32_t nValue =
            i < rRecord.m_vChoiceValues.size() ? rRecord.m_vChoiceValues[i] : static_cast<int32_t>(i);
        // Writing the value beside the name makes gaps visible: values 0, 2, 3 and 4 give "Keep
        // it=0|Prune it=2|Stop it=3|Destroy it=4", which differs from plain numbering by position.
        strText += rRecord.m_vChoiceNames[i] + "=" + std::to_string(nValue);
    }
    return strText;
}

// Translates the table's letter into the number of the EyeProperty type, as an int that can be
// compared with the record's type field.
int TypeNumber(char cType)
{
    // Real is the fallback for any letter other than 'B' and 'I', so a mistyped letter in a row is
    // not reported as such; it shows up as an expected Real type.
    return cType == 'B' ? EyeProperty::eBoolean : cType == 'I' ? EyeProperty::eInteger : EyeProperty::eReal;
}
} // namespace

// Compares the records with the table in both directions: each row must fit its record, and the
// counts at the start and the end make sure that no record lacks a row. It uses a node on its own,
// without a generator or a model.
TEST(BranchSchema, EveryRecordHasItsNameTypeDefaultRangeSeedLabelAndChoices)
{
    CBranchNode cTemplate;
    cTemplate.BuildPropertyRecords();
    const TPropertyRecords& vRecords = cTemplate.GetPropertyRecords();
    // This has to stop the test and not just report, because the loop uses the row indices as
    // unchecked subscripts. With indices up to 256, a vector shorter than 257 would be read past
    // its end.
    ASSERT_EQ(vRecords.size(), 257u);
    // Collects the indices met so far, to reveal a row that was copied without changing its index.
    std::set<int> setSeen;
    for (const SExpectedRecord& e : c_aExpected)
    {
        // Adds the record's name to the failure messages of this pass. Without it a message from
        // the shared checks below would not tell which of the 257 rows it concerns.
        SCOPED_TRACE(e.szName);
        // The second part of insert's result is false when the index is already in the set. Two
        // rows with one index would leave another record unchecked while the number of rows still
        // looked right, so the test ends here.
        ASSERT_TRUE(setSeen.insert(e.nIndex).second);
        // The cast avoids a signed subscript but does not check the range. A negative nIndex would
        // turn into a huge position.
        const SPropertyRecord& r = vRecords[static_cast<size_t>(e.nIndex)];
        // From here on the checks report and carry on, so one run lists all the differences of a
        // record and of the rows after it.
        EXPECT_EQ(r.m_strName, e.szName);
        EXPECT_EQ(r.m_eType, TypeNumber(e.cType));
        // A record can be a curve through either flag, and the table does not distinguish them.
        // Which of the two is set matters in the second test, which looks at the parent curve flag
        // of record 1.
        const bool bCurve = r.m_bProfileCurve || r.m_bParentCurves;
        // Comparing two truth values catches both mistakes: a curve row whose record has neither
        // flag, and a plain or material row whose record has one.
        EXPECT_EQ(bCurve, e.cKind == 'c');
        // Two rows are of kind 'm', "Materials:Branch" and "Materials:Extension"; for all others
        // the flag must be off.
        EXPECT_EQ(r.m_bMaterialList, e.cKind == 'm');
        // Default and variance have separate accessors for floats and integers, so the type letter
        // must choose the right pair. Ranges, seed group and texts are read the same way for all
        // types and follow after the branch.
        if (e.cType == 'R')
        {
            // The float comparison tolerates a few units in the last place, so values without an
            // exact binary form, such as 0.1 or 0.025, do not depend on bit-for-bit equality.
            EXPECT_FLOAT_EQ(r.GetDefaultFloat(), e.fDefault);
            EXPECT_FLOAT_EQ(r.GetDefaultVarianceFloat(), e.fVariance);
        }
        else
        {
            // Booleans come through here as well, with 0 for off and 1 for on: "UV
            // Mapping:U:Twist:Random flip" has 1.0f in the table and must return 1.
            EXPECT_EQ(r.GetDefaultInt(), static_cast<int32_t>(e.fDefault));
            // The variance is read straight from its field here, where the real branch uses a
            // getter. Casting both sides to int32_t compares them as the same signed type; for a
            // seed curve that is 15000 against 15000.
            EXPECT_EQ(static_cast<int32_t>(r.m_uDefaultVariance), static_cast<int32_t>(e.fVariance));
        }
        EXPECT_FLOAT_EQ(r.m_fMin, e.fMin);
        EXPECT_FLOAT_EQ(r.m_fMax, e.fMax);
        EXPECT_EQ(r.m_nSeedIndex, e.nSeedGroup);
        EXPECT_EQ(r.m_strLabel, e.szLabel);
        // Runs for rows without choices too, so a plain number or curve that unexpectedly gained a
        // list of choices would fail against the empty string.
        EXPECT_EQ(JoinChoices(r), e.szChoices);
        // There is no column for this in the table, because the expectation is the same for every
        // record.
        EXPECT_TRUE(r.m_bPersistent);
    }
    // Repeated indices have already ended the test, so this size equals the number of rows. It
    // fails when a row is missing, while the count before the loop fails when a record is missing
    // or extra.
    EXPECT_EQ(setSeen.size(), 257u);
}

// Covers what the table has no columns for, namely the links from one record to another and the
// list of seed names, and then builds a second time on the same node to show that the result stays
// the same.
TEST(BranchSchema, PairedRecordsSeedGroupsAndASecondBuildThatChangesNothing)
{
    CBranchNode cTemplate;
    cTemplate.BuildPropertyRecords();
    // This is a copy and not a reference, because the records are built again below. A reference
    // could then show the rebuilt list, and the comparison would set that list against itself.
    const TPropertyRecords vFirst = cTemplate.GetPropertyRecords();
    // The order counts as well as the names, since a seed group is a position: 0 is "Random
    // Seeds:Spine" and 4 is "Random Seeds:Welding".
    EXPECT_EQ(cTemplate.GetRandomSeedNames(),
              (std::vector<std::string>{"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:LOD",
                                        "Random Seeds:Vertex colors", "Random Seeds:Welding"}));
    // The relative half of a pair refers to its absolute half. Record 14, "Segments:Radial: +
    // Relative", leads to 13, "Segments:Radial:Absolute".
    EXPECT_EQ(vFirst[14].m_nCompanionRecord, 13);
    // The same link for the radius, where 16, "Skin:Radius:+ % of parent", leads to 15,
    // "Skin:Radius:Absolute".
    EXPECT_EQ(vFirst[16].m_nCompanionRecord, 15);
    // Both material records, 18 for the branch and 159 for the extension, refer to the one record
    // 29, "Displacement:Source", which must in turn be marked as the displacement source.
    // Renumbering record 29 would mean changing both links.
    EXPECT_EQ(vFirst[18].m_nDisplacementRecord, 29);
    EXPECT_EQ(vFirst[159].m_nDisplacementRecord, 29);
    EXPECT_TRUE(vFirst[29].m_bDisplacementSource);
    // The integer curves add half a unit to their samples.
    EXPECT_EQ(vFirst[1].m_eType, EyeProperty::eInteger);
    EXPECT_TRUE(vFirst[1].m_bParentCurves);

    // Builds again on the node that already has its records. If the build appended instead of
    // starting afresh, the node would end with 514 records and ten seed names.
    cTemplate.BuildPropertyRecords();
    const TPropertyRecords& vSecond = cTemplate.GetPropertyRecords();
    // Stops the test on a difference, since the loop below subscripts both lists with the same
    // index.
    ASSERT_EQ(vSecond.size(), vFirst.size());
    // Compares names alone, which is enough to show that each index still belongs to the same
    // record after the rebuild.
    for (size_t i = 0; i < vFirst.size(); ++i)
        EXPECT_EQ(vSecond[i].m_strName, vFirst[i].m_strName);
    EXPECT_EQ(cTemplate.GetRandomSeedNames().size(), 5u);
}

// Works on a whole model instead of a lone node and follows the records into the generator: first
// the order list, then the sequence of the properties created, and last whether each property took
// over the details of its record.
TEST(BranchSchema, TheGeneratorCreatesThePropertiesInOrderWithTheSeedsAfterTheTwoButtons)
{
    SBranchModel tree;
    // The cast is not checked at run time. It relies on the trunk generator's template being a
    // branch node.
    CBranchNode* pTemplate = static_cast<CBranchNode*>(tree.pTrunks->GetTemplateNode());
    // A copy of the list, because it is sorted in place below.
    std::vector<int32_t> vOrder = pTemplate->GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 257u);
    // Sorting gives up the order on purpose. This part asks whether the list names each record
    // exactly once; the order itself is checked further down through the generator's properties.
    std::sort(vOrder.begin(), vOrder.end());
    std::vector<int32_t> vAll(257);
    // Fills the vector with 0 to 256. Equality with the sorted list excludes gaps and repeats
    // together: an index listed twice would, at the fixed size of 257, have pushed another one
    // out.
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vOrder, vAll);

    // The generator's own properties in creation order, from the first branch record on.
    std::vector<std::string> vNames;
    // Here GetProperty counts through the generator's properties in creation order, which include
    // seed properties that are not records. The loop further down uses GetPropertyByIndex instead,
    // which goes by record index.
    for (size_t i = 0; i < tree.pTrunks->GetPropertyCount(); ++i)
        vNames.push_back(tree.pTrunks->GetProperty(i)->GetName());
    // The generator may have properties ahead of the branch ones, so the comparison starts at the
    // first branch record and not at position 0.
    const auto itFirst = std::find(vNames.begin(), vNames.end(), "Hand Drawn:Convert to hand drawn");
    ASSERT_NE(itFirst, vNames.end());
    // The seeds sit between the second and the third record of the order. "Generation" and
    // "Forces" come first, the node's own five names follow in their order, and "Randomize all"
    // closes the group. The last entry shows that the ordinary records resume right after it.
    const std::vector<std::string> vExpected = {"Hand Drawn:Convert to hand drawn",
                                                "Hand Drawn:Fit to mesh",
                                                "Random Seeds:Generation",
                                                "Random Seeds:Forces",
                                                "Random Seeds:Spine",
                                                "Random Seeds:Branch",
                                                "Random Seeds:LOD",
                                                "Random Seeds:Vertex colors",
                                                "Random Seeds:Welding",
                                                "Random Seeds:Randomize all",
                                                "Hand Drawn:New:Control point style"};
    // Makes sure that eleven names remain from the starting point on. Without this the range in
    // the next check could run past the end of the vector.
    ASSERT_GE(static_cast<size_t>(vNames.end() - itFirst), vExpected.size());
    EXPECT_EQ(std::vector<std::string>(itFirst, itFirst + static_cast<std::ptrdiff_t>(vExpected.size())),
              vExpected);

    // Every record became a property of its name, found by its label too, with the record's choices.
    const TPropertyRecords& vRecords = pTemplate->GetPropertyRecords();
    // Goes by record index, which is independent of creation order: index 0 is
    // "Segments:Accuracy", although the first branch property created is record 71.
    for (size_t i = 0; i < vRecords.size(); ++i)
    {
        EyeProperty* pProperty = tree.pTrunks->GetPropertyByIndex(static_cast<uint32_t>(i));
        // Ends the test before a null pointer is used, and prints the index because the name is
        // not known to the message otherwise.
        ASSERT_NE(pProperty, nullptr) << i;
        EXPECT_EQ(pProperty->GetName(), vRecords[i].m_strName);
        // The property counts as a spline for either curve flag, by the same rule that the first
        // test applies to rows of kind 'c'.
        EXPECT_EQ(pProperty->IsSplineProperty(), vRecords[i].m_bProfileCurve || vRecords[i].m_bParentCurves);
        // Records with a material list must become multi properties, and all the others must not.
        EXPECT_EQ(pProperty->IsMultiProperty(), vRecords[i].m_bMaterialList);
        // For a record without a label nothing is checked, so what GetLabel returns in that case
        // is left open here.
        if (!vRecords[i].m_strLabel.empty())
        {
            EXPECT_EQ(pProperty->GetLabel(), vRecords[i].m_strLabel);
        }
    }
    // A curve record's Value starts at the record default.
    EXPECT_FLOAT_EQ(SBranchModel::Curve(tree.pTrunks, "Spine:Length:Absolute")->m_fValue, 20.0f);
    // A second sample with a default other than 0 or 1, so a curve left at a plain initial value
    // would not pass by chance.
    EXPECT_FLOAT_EQ(SBranchModel::Curve(tree.pTrunks, "Decorator:Scale")->m_fValue, 1.05f);
    // "Forces:Obstruction:Give up action" keeps its explicit values (no 1) and defaults to "Destroy it".
    std::vector<std::string> vChoiceNames;
    std::vector<int32_t> vChoiceValues;
    // Looks the property up by its full name, unlike the loop above, and so covers that way of
    // access as well.
    EyeProperty* pGiveUp = tree.pTrunks->FindProperty("Forces:Obstruction:Give up action");
    ASSERT_NE(pGiveUp, nullptr);
    // GetChoices fills both vectors and reports through its result whether there were choices. The
    // checks below make sense only when it succeeded.
    ASSERT_TRUE(pGiveUp->GetChoices(vChoiceNames, vChoiceValues));
    EXPECT_EQ(vChoiceValues, (std::vector<int32_t>{0, 2, 3, 4}));
    // The property holds the value of the choice and not its position. "Destroy it" stands at
    // position 3 in the list, so a mix-up would give 3 here instead of 4.
    EXPECT_EQ(pGiveUp->GetValue().GetInt(), 4);
}

// The legacy modes answer "Wind:Legacy UE4/Tessary:Apply", games "Wind:Games:Apply", visual effects
// "Wind:VFX:Apply"; Lumberyard, none and no window answer false whatever their switches say.
TEST(BranchSchema, WindTakesPartByTheSwitchOfTheActiveWindMode)
{
    // Crosses seven wind modes with five switches, one switch on at a time, which makes 35 checks.
    // Four of them expect true: modes 0, 5, 6 and 7, each with its own switch.
    SBranchModel tree;
    // The trunk node is fetched after this computation, and the test cannot go on without it.
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // All the switches tried. "Wind:Lumberyard:Apply" and the general "Wind:Apply" are included
    // although no case below names them, to show that they do not turn the option on in any of the
    // modes.
    const char* aszSwitches[] = {"Wind:Legacy UE4/Tessary:Apply", "Wind:Games:Apply", "Wind:VFX:Apply",
                                 "Wind:Lumberyard:Apply", "Wind:Apply"};
    struct SCase
    {
        int nMode;
        // The one switch that counts in this mode, or null when none of the five does.
        const char* szSwitch;
    };
    // Modes 0 and 5 share one switch. Modes 8, 9 and -1 have null, so they expect false for all
    // five switches.
    const SCase aCases[] = {{0, "Wind:Legacy UE4/Tessary:Apply"},
                            {5, "Wind:Legacy UE4/Tessary:Apply"},
                            {6, "Wind:Games:Apply"},
                            {7, "Wind:VFX:Apply"},
                            {8, nullptr},
                            {9, nullptr},
                            {-1, nullptr}};
    for (const SCase& c : aCases)
    {
        // The mode changes without another Compute, as do the switches below, so the answer has to
        // follow the current settings and not those from the time of the computation.
        tree.SetWindMode(c.nMode);
        for (const char* szOn : aszSwitches)
        {
            // Writes all five switches on every pass, one to true and the other four to false.
            // Nothing is left over from the pass before, so a true answer can come only from szOn.
            for (const char* szSwitch : aszSwitches)
                SBranchModel::SetBool(tree.pTrunks, szSwitch, std::string(szSwitch) == szOn);
            // The null test must come first, because building a std::string from a null pointer is
            // undefined. Going through std::string also compares the text and not the addresses of
            // the literals.
            const bool bExpected = c.szSwitch != nullptr && std::string(c.szSwitch) == szOn;
            // With mode 6, "Wind:Games:Apply" gives true and "Wind:VFX:Apply" gives false; with
            // mode 8 even "Wind:Lumberyard:Apply" gives false. Mode and switch are added to the
            // message, since all 35 checks share this statement.
            EXPECT_EQ(pTrunk->IsWindWizardOptionOn(), bExpected) << c.nMode << " " << szOn;
        }
    }
}
