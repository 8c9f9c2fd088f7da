// The property schema of the spine kind: 196 records, the four seed names and the display order. The
// generator turns each record into one property (plain, curve or material list) and applies the node's
// value of it through the record's seed and invalidation flags.

#include "generators/spine/SpineNode.h"

#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"

#include <cfloat>
#include <cstring>
#include <vector>

namespace
{
// Holds the fixed description of the spine kind's properties and builds its shared schema once
// from two tables. One table gives a compact row per property, the other the names of the choices
// for the rows that need them. BuildPropertyRecords expands the rows into records stored by record
// index, notes the row order as display order, then attaches choice names and help texts before
// the schema check. The getters hand out references into that same schema, so the build has to run
// before their results hold anything. The seed slot lookup is the exception, as it works on the
// node's own seed array.
constexpr float c_fMax = FLT_MAX;

// One record as the schema lists it. Types: 'B' Boolean, 'I' Integer, 'C' Integer choice, 'R' Real.
// Presets are EyeBezierSpline preset numbers (0: no such curve). Seed: position in the seed names, -1
// for none. Curve options: V Value shown, W Variance shown, D distribution profile, A alternate curve
// colour (a curve record without V or W shows neither). Flags, one letter each: n invalidate the node,
// g invalidate its geometry, b rebuild the property bar, c node choice without "Generated",
// d re-evaluate the property states, h refresh the model display, k clamp the profile, x keep the
// Variance in the asset slot instead of sampling it, m material choices, l list, e geometry column,
// i "Inherit" choice, s displacement sources, r resample the hand-drawn curve, p plain node Boolean,
// u not saved.
struct SSpineRecordRow
{
    // Position of the record in the schema's record vector, independent of where the row stands in
    // the table. It must be unique and lie between 0 and c_nRecordCount - 1, because the build
    // casts it to size_t and uses it directly as a subscript; a negative value would turn into a
    // huge one. The choice table and m_nDisplacementRecord refer to records by this number, so
    // renumbering a row means changing those too.
    int16_t m_nIndex;
    // Path with ':' between its levels; "Hand Drawn:New:Curve fit", for example, has two group
    // levels above the property. The row order, not this text, decides the display order.
    const char* m_szName;
    char m_cType;
    // Default of the property, held as float whatever the type. Boolean rows use 0 or 1, and whole
    // numbers such as 15000 in the seed rows are exact in a float.
    float m_fValue;
    float m_fVariance;
    // Lower limit. Rows without a real lower bound use -c_fMax, since FLT_MIN is the smallest
    // positive normal float and not the most negative one.
    float m_fMin;
    // Upper limit, with c_fMax standing for no practical bound. Choice rows keep 1 here even when
    // they have more names: record 123 has a maximum of 1 but five choices, so the number of
    // choices must be taken from the choice table and not from this field.
    float m_fMax;
    // Position in the list that BuildPropertyRecords assigns to m_vSeedNames: 0 is Spine, 1
    // Branch, 2 Frond and 3 LOD. "Level of Detail:Cap threshold" has 3 and so belongs to "Random
    // Seeds:LOD". Reordering the names without changing this column would tie properties to the
    // wrong seed.
    int8_t m_nSeed;
    // Parent and profile curves are chosen independently, so a row can have both, one or neither.
    // "Spine:Length" has only a parent curve (1, 0), "Frond:Shape:Contour" only a profile curve
    // (0, 10), and the Boolean rows have neither.
    int8_t m_nParentPreset;
    int8_t m_nProfilePreset;
    // Read only when the record has at least one curve, so letters on a row with both presets at 0
    // would have no effect. Use "" for no options, not null, because the string is searched with
    // strchr.
    const char* m_szCurveOptions;
    // The order of the letters does not matter, and a letter that WriteSpineRecord does not test
    // is ignored without an error. Case does matter: 'd' here is unrelated to 'D' in the curve
    // options. An empty string is valid and leaves just the persistent flag set, as in "Hand
    // Drawn:New:Curve fit".
    const char* m_szFlags;
    // Record index of the displacement source that goes with a material row, or -1. Three rows set
    // it: Branch material 16 points to 37, Cap 50 to 56 and Frond 79 to 89, and each target row
    // carries the 's' flag. Keep these numbers in step with m_nIndex of the target rows.
    int16_t m_nDisplacementRecord;
    // Slot number, or -1 for none. Three rows use one: Frond material 79 has slot 0, Bifurcation
    // Angle 110 has slot 1 and Bifurcation Radius scale 114 has slot 2. Zero is therefore a real
    // slot, and a test for "none" has to compare with -1. The value ends up in the record's
    // m_nSecondValueRecord.
    int8_t m_nAssetSlot;
};

// In display order: Geometry Types, Hand Drawn, Segments, Spine, Bifurcation, Frond, Branch (flares,
// cap, welding), Texture Coordinates, Materials, Displacement, Level of Detail, Wind, Growth, Physics,
// Lightmap.
const SSpineRecordRow c_aSpineRecordRows[] = {
    {71, "Geometry Types:Frond", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "gb", -1, -1},
    {162, "Geometry Types:Leaf style fronds", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "nbh", -1, -1},
    {12, "Geometry Types:Branch", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {151, "Geometry Types:Cap", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {167, "Hand Drawn:Toggle hand drawn", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngdp", -1, -1},
    {158, "Hand Drawn:New:Control point style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {157, "Hand Drawn:New:Curve fit", 'R', 0.75f, 0.0f, 0.0f, c_fMax, -1, 1, 0, "V", "", -1, -1},
    {160, "Hand Drawn:Resample:Control point style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngr", -1,
     -1},
    {159, "Hand Drawn:Resample:Curve fit scalar", 'R', 1.0f, 0.0f, 0.0f, c_fMax, -1, 1, 0, "V", "r", -1, -1},
    {128, "Segments:Multiplier", 'R', 1.0f, 0.0f, 0.0f, 2.0f, -1, 0, 0, "", "ng", -1, -1},
    {95, "Segments:Style", 'C', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngd", -1, -1},
    {0, "Segments:Accuracy", 'I', 50.0f, 0.0f, 0.0f, 100000.0f, -1, 0, 0, "", "ng", -1, -1},
    {1, "Segments:Length", 'I', 20.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 1, "VD", "ng", -1, -1},
    {146, "Segments:Optimization", 'R', 0.0f, 0.0f, 0.0f, c_fMax, -1, 1, 1, "VW", "ng", -1, -1},
    {13, "Segments:Radial", 'I', 10.0f, 0.0f, 3.0f, 100000.0f, -1, 1, 1, "V", "g", -1, -1},
    {55, "Segments:Cap", 'I', 1.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "V", "g", -1, -1},
    {67, "Segments:Weld", 'I', 2.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "V", "ng", -1, -1},
    {72, "Segments:Frond shape", 'I', 1.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "V", "g", -1, -1},
    {147, "Segments:Frond optimization", 'R', 0.0f, 0.0f, 0.0f, c_fMax, -1, 1, 1, "VW", "g", -1, -1},
    {174, "Spine:Length style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {175, "Spine:Length %", 'R', 0.5f, 0.0f, 0.0f, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {176, "Spine:Limit length", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {2, "Spine:Length", 'R', 20.0f, 5.0f, 0.0f, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {3, "Spine:Start angle", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {10, "Spine:Alignment", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {11, "Spine:Roll", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 0, 1, 1, "VW", "ng", -1, -1},
    {195, "Spine:Unify orientation", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {166, "Spine:Perturbance", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {5, "Spine:Disturbance seed", 'I', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {4, "Spine:Disturbance", 'R', 0.1f, 0.05f, -c_fMax, c_fMax, 0, 1, 4, "VW", "ng", -1, -1},
    {129, "Spine:Jink frequency", 'R', 0.05f, 0.0f, 0.0f, 1.0f, 0, 1, 10, "VW", "ng", -1, -1},
    {130, "Spine:Jink amount", 'R', 0.25f, 0.2f, 0.0f, c_fMax, 0, 1, 10, "VW", "ng", -1, -1},
    {6, "Spine:Break chance", 'R', 0.2f, 0.0f, 0.0f, 1.0f, 0, 9, 0, "VW", "ng", -1, -1},
    {7, "Spine:Broken", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {8, "Spine:Break spot", 'R', 0.5f, 0.25f, 0.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {9, "Spine:Break seed", 'I', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {106, "Bifurcation:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {107, "Bifurcation:Chance", 'R', 0.2f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {108, "Bifurcation:Bifurcated", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {109, "Bifurcation:Spot", 'R', 0.4f, 0.1f, 0.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {110, "Bifurcation:Angle", 'R', 0.25f, 0.0f, 0.0f, 1.0f, 0, 1, 1, "VW", "ngx", -1, 1},
    {116, "Bifurcation:Left angle", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {118, "Bifurcation:Right angle", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {111, "Bifurcation:Distance", 'R', 0.8f, 0.0f, 0.0f, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {114, "Bifurcation:Radius scale", 'R', 0.85f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", "ngx", -1, 2},
    {117, "Bifurcation:Left radius scale", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {119, "Bifurcation:Right radius scale", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {143, "Bifurcation:Adjust frequency", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {87, "Bifurcation:Adjust frond start", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {112, "Bifurcation:Web:Angle", 'R', 0.9f, 0.0f, 0.5f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {113, "Bifurcation:Web:Thickness", 'R', 0.5f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {115, "Bifurcation:Web:Spread", 'R', 0.5f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {123, "Bifurcation:Break:Style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {120, "Bifurcation:Break:Left break spot", 'R', 0.1f, 0.0f, -1.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {121, "Bifurcation:Break:Right break spot", 'R', 0.1f, 0.0f, -1.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {122, "Bifurcation:Break:Cap variance", 'R', 0.5f, 0.25f, 0.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {75, "Frond:Shape:Width", 'R', 1.0f, 0.0f, 0.0f, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {76, "Frond:Shape:Height", 'R', 0.5f, 0.0f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {74, "Frond:Shape:Contour", 'R', 1.0f, 0.0f, 0.0f, c_fMax, 2, 0, 10, "", "g", -1, -1},
    {73, "Frond:Shape:Contour style", 'C', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {84, "Frond:Mapping", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {77, "Frond:Flip", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {78, "Frond:Shape:Lock aspect ratio", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {80, "Frond:Start", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 2, 1, 0, "VW", "g", -1, -1},
    {81, "Frond:End", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 2, 1, 0, "VW", "g", -1, -1},
    {88, "Frond:Roll", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {82, "Frond:Count", 'I', 1.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "VW", "g", -1, -1},
    {83, "Frond:Spacing", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {85, "Frond:Normals:Alignment", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {86, "Frond:Normals:Spread", 'R', 0.5f, 0.0f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {190, "Frond:Normals:Light seam reduction", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 2, 1, 7, "VW", "g", -1, -1},
    {169, "Frond:Normals:Two sided", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "gb", -1, -1},
    {168, "Frond:Normals:Invert", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "gb", -1, -1},
    {154, "Frond:Mesh:Normal bias", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 2, 1, 0, "VW", "g", -1, -1},
    {155, "Frond:Mesh:Offset direction", 'C', 0.0f, 0.0f, 0.0f, 1.0f, 2, 0, 0, "", "g", -1, -1},
    {156, "Frond:Mesh:Z scale", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {177, "Branch:Radius style", 'C', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {14, "Branch:Radius", 'R', 0.75f, 0.05f, 0.0f, c_fMax, 1, 1, 5, "VW", "ng", -1, -1},
    {148, "Branch:Clamp radius", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {15, "Branch:Light seam reduction", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "VW", "g", -1, -1},
    {170, "Branch:Roll", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 1, 1, 0, "VW", "g", -1, -1},
    {44, "Branch:Flares:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 1, 1, 0, "VW", "g", -1, -1},
    {45, "Branch:Flares:Number", 'I', 0.0f, 0.0f, 0.0f, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {46, "Branch:Flares:Balance", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", "g", -1, -1},
    {48, "Branch:Flares:Width", 'R', 0.5f, 0.0f, 0.0f, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {47, "Branch:Flares:Length", 'R', 1.0f, 0.0f, 0.0f, c_fMax, 1, 1, 1, "VW", "g", -1, -1},
    {49, "Branch:Flares:Height", 'R', 3.0f, 0.0f, 0.0f, c_fMax, 1, 1, 5, "VW", "g", -1, -1},
    {51, "Branch:Cap:Angle", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {52, "Branch:Cap:Scale", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", "g", -1, -1},
    {53, "Branch:Cap:Border", 'R', 0.0f, 0.0f, 0.0f, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {54, "Branch:Cap:Offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {62, "Branch:Cap:Slope", 'R', 0.5f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {63, "Branch:Welding:Enabled", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {191, "Branch:Welding:Style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngbd", -1, -1},
    {66, "Branch:Welding:Blend texture", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {64, "Branch:Welding:Normal blending", 'R', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 7, "", "g", -1, -1},
    {70, "Branch:Welding:Distance", 'R', 1.5f, 0.0f, 0.0f, c_fMax, -1, 1, 5, "VW", "ng", -1, -1},
    {185, "Branch:Welding:Ratio", 'R', 0.75f, 0.0f, 0.0f, c_fMax, -1, 1, 5, "VW", "ng", -1, -1},
    {68, "Branch:Welding:Upper spread", 'R', 2.0f, 0.0f, 0.0f, c_fMax, -1, 1, 0, "VW", "ng", -1, -1},
    {69, "Branch:Welding:Lower spread", 'R', 2.0f, 0.0f, 0.0f, c_fMax, -1, 1, 0, "VW", "ng", -1, -1},
    {180, "Branch:Welding:Intersection Blending:Style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngd", -1,
     -1},
    {65, "Branch:Welding:Intersection Blending:Texture pull", 'R', 0.2f, 0.0f, 0.0f, 1.0f, -1, 1, 0, "VW",
     "ng", -1, -1},
    {178, "Branch:Welding:Intersection Blending:Offset", 'R', 0.0f, 0.0f, -2.0f, 0.5f, -1, 1, 0, "VW", "ng",
     -1, -1},
    {17, "Texture Coordinates:Layer", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "cu", -1, -1},
    {18, "Texture Coordinates:Base:Style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {150, "Texture Coordinates:Base:U correction", 'C', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {172, "Texture Coordinates:Base:U lock", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {19, "Texture Coordinates:Base:U tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {20, "Texture Coordinates:Base:V tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "VW", "g", -1, -1},
    {21, "Texture Coordinates:Base:U offset", 'R', 0.0f, 1.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {22, "Texture Coordinates:Base:V offset", 'R', 0.0f, 1.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {23, "Texture Coordinates:Base:Twist", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {24, "Texture Coordinates:Base:Flip twist", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {25, "Texture Coordinates:Detail:Style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {173, "Texture Coordinates:Detail:U lock", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {26, "Texture Coordinates:Detail:U tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {27, "Texture Coordinates:Detail:V tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "VW", "g", -1, -1},
    {28, "Texture Coordinates:Detail:U offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {29, "Texture Coordinates:Detail:V offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {30, "Texture Coordinates:Detail:Twist", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {31, "Texture Coordinates:Detail:Flip twist", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {32, "Texture Coordinates:Detail:Clamp:Style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {33, "Texture Coordinates:Detail:Clamp:Left", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1,
     -1},
    {34, "Texture Coordinates:Detail:Clamp:Right", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1,
     -1},
    {35, "Texture Coordinates:Detail:Clamp:Bottom", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1,
     -1},
    {36, "Texture Coordinates:Detail:Clamp:Top", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1,
     -1},
    {16, "Materials:Branch", 'I', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "", "ngml", 37, -1},
    {50, "Materials:Cap", 'I', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "", "ngml", 56, -1},
    {79, "Materials:Frond", 'I', 0.0f, 0.0f, 0.0f, 1.0f, 2, 0, 0, "", "ngmlei", 89, 0},
    {179, "Materials:Sync index", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {37, "Displacement:Branch:Source", 'I', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "gs", -1, -1},
    {38, "Displacement:Branch:Mapping", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {39, "Displacement:Branch:Amount", 'R', 0.5f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "VW", "g", -1, -1},
    {152, "Displacement:Branch:Jaggedness", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "VW", "g", -1, -1},
    {153, "Displacement:Branch:Jaggedness tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "VW", "g", -1,
     -1},
    {144, "Displacement:Branch:Offset", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 1, 1, 0, "VW", "g", -1, -1},
    {40, "Displacement:Branch:U tile", 'I', 1.0f, 0.0f, 0.0f, 100000.0f, 1, 1, 0, "VW", "g", -1, -1},
    {41, "Displacement:Branch:V tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {42, "Displacement:Branch:U offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {43, "Displacement:Branch:V offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {56, "Displacement:Cap:Source", 'I', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "gs", -1, -1},
    {57, "Displacement:Cap:Amount", 'R', 0.25f, 0.0f, -c_fMax, c_fMax, 1, 1, 1, "VW", "g", -1, -1},
    {58, "Displacement:Cap:U offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {59, "Displacement:Cap:V offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {60, "Displacement:Cap:UV tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {61, "Displacement:Cap:Angle", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "g", -1, -1},
    {89, "Displacement:Frond:Source", 'I', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "gs", -1, -1},
    {90, "Displacement:Frond:Amount", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {145, "Displacement:Frond:Offset", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 2, 1, 0, "VW", "g", -1, -1},
    {91, "Displacement:Frond:U tile", 'R', 1.0f, 0.0f, 0.0f, 100000.0f, 2, 1, 0, "VW", "g", -1, -1},
    {92, "Displacement:Frond:V tile", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 0, "VW", "g", -1, -1},
    {93, "Displacement:Frond:U offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 0, "VW", "g", -1, -1},
    {94, "Displacement:Frond:V offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 2, 1, 0, "VW", "g", -1, -1},
    {134, "Level of Detail:Keep override", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "g", -1, -1},
    {149, "Level of Detail:Optimization", 'R', 0.25f, 0.0f, 0.0f, c_fMax, -1, 1, 4, "VWA", "ng", -1, -1},
    {135, "Level of Detail:Segment multiplier", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 9, "A", "g", -1, -1},
    {97, "Level of Detail:Length segments", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", "g", -1, -1},
    {98, "Level of Detail:Radial segments", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", "g", -1, -1},
    {99, "Level of Detail:Cap rings", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", "g", -1, -1},
    {100, "Level of Detail:Frond shape segments", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", "g", -1, -1},
    {101, "Level of Detail:Frond count", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", "g", -1, -1},
    {161, "Level of Detail:Frond size scalar", 'R', 1.0f, 0.0f, 0.0f, c_fMax, 3, 1, 0, "VW", "g", -1, -1},
    {102, "Level of Detail:Branch volume threshold", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 3, 1, 9, "VWA", "g", -1,
     -1},
    {103, "Level of Detail:Cap threshold", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 3, 1, 5, "VWA", "g", -1, -1},
    {104, "Level of Detail:Frond area threshold", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 3, 1, 1, "VWA", "g", -1, -1},
    {164, "Level of Detail:Frond mesh index", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 5, "VA", "g", -1, -1},
    {105, "Level of Detail:Bones", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", "g", -1, -1},
    {124, "Wind:Apply", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {125, "Wind:Weight", 'R', 1.0f, 0.0f, -c_fMax, c_fMax, 0, 1, 6, "VW", "ng", -1, -1},
    {126, "Wind:Offset", 'R', 0.0f, 1.0f, -1.0f, 1.0f, 0, 1, 0, "VW", "ng", -1, -1},
    {127, "Wind:Rotation", 'R', 0.0f, 1.0f, -c_fMax, c_fMax, 0, 1, 0, "VW", "ng", -1, -1},
    {171, "Wind:Frond style ripple", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngp", -1, -1},
    {131, "Wind:Fronds:Ripple U", 'R', 0.5f, 0.1f, -c_fMax, c_fMax, 2, 1, 0, "VW", "g", -1, -1},
    {132, "Wind:Fronds:Ripple V", 'R', 10.0f, 1.0f, -c_fMax, c_fMax, 2, 1, 0, "VW", "g", -1, -1},
    {133, "Wind:Fronds:Ripple scale", 'R', 1.0f, 0.1f, -c_fMax, c_fMax, 2, 1, 1, "VW", "g", -1, -1},
    {163, "Wind:Group", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngd", -1, -1},
    {165, "Wind:Edit global wind", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngp", -1, -1},
    {181, "Growth:Speed scale", 'R', 1.0f, 0.0f, 0.0f, c_fMax, 1, 1, 4, "VW", "ngk", -1, -1},
    {182, "Growth:Radius", 'R', 0.0f, 0.0f, 0.0f, c_fMax, 1, 0, 4, "", "ngk", -1, -1},
    {184, "Growth:Smoothing", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", "ngk", -1, -1},
    {189, "Growth:Start Scalars:Size", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", "ngk", -1, -1},
    {183, "Growth:Start Scalars:Start angle", 'R', 1.0f, 0.0f, 0.0f, c_fMax, 1, 1, 4, "VW", "ngk", -1, -1},
    {187, "Growth:Timing:Sync with", 'C', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "", "ngbk", -1, -1},
    {186, "Growth:Timing:Start %", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", "ngk", -1, -1},
    {188, "Growth:Timing:Offset", 'R', 0.0f, 0.0f, -c_fMax, c_fMax, 1, 1, 0, "VW", "ngk", -1, -1},
    {193, "Growth:Mapping:Pull texture", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {192, "Growth:Mapping:Animate displacement", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngb", -1, -1},
    {139, "Physics:Use frond geometry", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ng", -1, -1},
    {136, "Physics:Bone style", 'C', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 0, "", "ngbd", -1, -1},
    {96, "Physics:Bones", 'I', 1.0f, 0.0f, 0.0f, 100000.0f, -1, 1, 1, "VWD", "g", -1, -1},
    {141, "Physics:Radius scalar", 'R', 1.0f, 0.0f, 0.001f, c_fMax, -1, 1, 1, "V", "g", -1, -1},
    {142, "Physics:Length scalar", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 0, "V", "g", -1, -1},
    {140, "Physics:Density", 'R', 1.0f, 0.1f, 0.0f, c_fMax, 0, 1, 1, "VW", "g", -1, -1},
    {137, "Physics:Breakable chance", 'R', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 2, "VW", "g", -1, -1},
    {138, "Physics:Cap override", 'I', 0.0f, 0.0f, 0.0f, 1.0f, 1, 0, 0, "", "gm", -1, -1},
    {194, "Lightmap:Weight", 'R', 1.0f, 0.0f, 0.0f, c_fMax, 1, 1, 9, "VWD", "ng", -1, -1},
};

// Stops the build when a row is added or removed without adjusting c_nRecordCount. It compares
// counts only, so the uniqueness of the indices remains a rule for whoever edits the table: with
// the right count, an index used twice would also mean that another index is left without a row.
static_assert(sizeof(c_aSpineRecordRows) / sizeof(c_aSpineRecordRows[0]) == CSpineNode::c_nRecordCount);

// Choice names are kept apart from the main rows because their number varies, from two for
// "Spine:Length style" to five for "Bifurcation:Break:Style", and just the 'C' rows need them.
struct SSpineChoiceRow
{
    // Record index that receives the names, matching m_nIndex of a 'C' row. It is used as a direct
    // subscript as well, so it has to stay below c_nRecordCount.
    int16_t m_nIndex;
    // Pointers to string literals, which live as long as the program, so nothing here owns or
    // frees the text.
    std::vector<const char*> m_vNames;
};

// Every 'C' row of the main table has one entry here, and a new choice property needs both. The
// rows contain std::vector, so this array is filled during dynamic initialisation, unlike the
// plain record table. BuildPropertyRecords must therefore not be called from a static initialiser
// in another translation unit, which could run before the names exist.
const SSpineChoiceRow c_aSpineChoiceRows[] = {
    {158, {"Corner", "Linear", "Smooth"}},
    {160, {"Corner", "Linear", "Smooth"}},
    {95, {"Relative", "Length relative", "Radial/width relative", "Absolute"}},
    {174, {"Absolute", "Relative"}},
    {123, {"Random", "Left", "Right", "Both", "Neither"}},
    {73, {"Right side", "Full width"}},
    {84, {"Centered surface", "Surface", "Planar"}},
    {77, {"None", "Mapping", "Shape", "Both"}},
    {155, {"Frond", "Spine"}},
    {177, {"Absolute", "Relative"}},
    {191, {"Classic", "Growth friendly"}},
    {180, {"Standard", "Force", "Disabled"}},
    {17, {"Base", "Detail", "Both"}},
    {18, {"Relative", "U relative", "V relative", "Absolute"}},
    {150, {"None", "Early", "Late"}},
    {25, {"Relative", "U relative", "V relative", "Absolute"}},
    {32, {"Both", "U", "V", "Neither"}},
    {38, {"Use base tex coords", "Override base tex coords"}},
    {163, {"1", "2"}},
    {187, {"Parent", "Siblings", "Parent's start and end", "In place"}},
    {136, {"Absolute", "Relative"}},
};

// Single access point to the schema that belongs to CSpineNode. The build and the getters go
// through it, so the records that BuildPropertyRecords fills are the ones the getters return.
SKindSchema& SpineSchema()
{
    return KindSchema<CSpineNode>();
}

// Tests one letter and is case-sensitive. The letter must not be '\0', because strchr counts the
// terminator as part of the string and would report a match even in "".
bool HasLetter(const char* szLetters, char cLetter)
{
    return std::strchr(szLetters, cLetter) != nullptr;
}

// Expands one table row into a record. The common columns go through WriteKindRecordBase first;
// the curve options, flags and link columns that are specific to this table follow. Row 79 with
// "ngmlei", for instance, sets the node, geometry, asset choice, material list, geometry column
// and inherit flags, along with displacement record 89 and slot 0.
void WriteSpineRecord(const SSpineRecordRow& rRow, SPropertyRecord& rRecord)
{
    WriteKindRecordBase(rRow.m_szName, rRow.m_cType, rRow.m_fValue, rRow.m_fVariance, rRow.m_fMin,
                        rRow.m_fMax, rRow.m_nSeed, rRow.m_nParentPreset, rRow.m_nProfilePreset, rRecord);
    // Tests the record rather than the row's presets, so it has to stay after the base call. One
    // curve of either sort is enough: "Frond:Shape:Contour" has just a profile curve and still
    // enters, and its empty option string then sets both show flags to false.
    if (rRecord.m_bParentCurves || rRecord.m_bProfileCurve)
    {
        rRecord.m_bShowValue = HasLetter(rRow.m_szCurveOptions, 'V');
        rRecord.m_bShowVariance = HasLetter(rRow.m_szCurveOptions, 'W');
        // The letters do not match the field names here: 'D' goes to option A, and the next line
        // sends 'A' to option B. "VWD" on "Lightmap:Weight" thus sets option A and clears option
        // B, while "VWA" on "Level of Detail:Optimization" does the reverse.
        rRecord.m_bCurveOptionA = HasLetter(rRow.m_szCurveOptions, 'D');
        rRecord.m_bCurveOptionB = HasLetter(rRow.m_szCurveOptions, 'A');
    }
    const char* f = rRow.m_szFlags;
    // Both invalidation flags are plain letter tests, so neither implies the other.
    // "Segments:Radial" has "g" and marks geometry alone, "Spine:Length" has "ng" and marks both,
    // and "Texture Coordinates:Layer" has "cu" and marks neither.
    rRecord.m_bRecomputeNode = HasLetter(f, 'n');
    rRecord.m_bRecomputeGeometry = HasLetter(f, 'g');
    rRecord.m_bRefreshWhenSelected = HasLetter(f, 'b');
    rRecord.m_bPlainChoices = HasLetter(f, 'c');
    rRecord.m_bNotifySelection = HasLetter(f, 'd');
    rRecord.m_bPrepassEdit = HasLetter(f, 'h');
    rRecord.m_bClampProfile = HasLetter(f, 'k');
    // Pairs with the asset slot column: the two rows with 'x', 110 and 114, also name a slot (1
    // and 2). The reverse does not hold, since row 79 has slot 0 without 'x'.
    rRecord.m_bStoreVariance = HasLetter(f, 'x');
    rRecord.m_bAssetChoice = HasLetter(f, 'm');
    rRecord.m_bMaterialList = HasLetter(f, 'l');
    rRecord.m_bGeometryColumn = HasLetter(f, 'e');
    rRecord.m_bInheritChoice = HasLetter(f, 'i');
    rRecord.m_bDisplacementSource = HasLetter(f, 's');
    rRecord.m_bRefitOnChange = HasLetter(f, 'r');
    rRecord.m_bPlainBoolean = HasLetter(f, 'p');
    // The one inverted flag: a record is persistent unless its row says 'u', so a new row is saved
    // by default. "Texture Coordinates:Layer" is the one row that opts out.
    rRecord.m_bPersistent = !HasLetter(f, 'u');
    rRecord.m_nDisplacementRecord = rRow.m_nDisplacementRecord;
    // The field names differ, but this is the m_nAssetSlot column: the value stored is a slot
    // number or -1 and not a record index from this table.
    rRecord.m_nSecondValueRecord = rRow.m_nAssetSlot;
}
} // namespace

// Read-only view of the vector that CSpineNode::GetPropertyRecords returns as modifiable.
// Subscript it by record index, not by display position; it is empty until BuildPropertyRecords
// has run.
const TPropertyRecords& GetSpinePropertyRecords()
{
    return SpineSchema().m_vRecords;
}

const std::vector<std::string>& CSpineNode::GetRandomSeedNames()
{
    return SpineSchema().m_vSeedNames;
}

int32_t CSpineNode::GetSeedGroupPosition()
{
    return 2;
}

// Returns the shared records themselves, not a copy, so a change made through this reference is
// seen by every later reader of the schema.
TPropertyRecords& CSpineNode::GetPropertyRecords()
{
    return SpineSchema().m_vRecords;
}

// Record indices in display order. The list starts with 71, 162 and 12, so walking the properties
// as displayed means taking each entry and using it as a subscript into the record vector.
const std::vector<int32_t>& CSpineNode::GetPropertyOrder()
{
    return SpineSchema().m_vOrder;
}

// BuildPropertyRecords writes the records, the order and the seed names itself but has no
// statement that fills this map directly.
TPropertyRecordMap& CSpineNode::GetPropertyRecordMap()
{
    return SpineSchema().m_mapRecords;
}

// Turns a record's seed position into a pointer to the node's seed. Positions follow the order of
// the seed names, so 2 gives the Frond seed. The pointer refers to the array element itself:
// writing through it changes the seed, and it must not be kept longer than the array exists.
uint32_t* CSpineNode::GetSeedSlot(int32_t nSeedPosition)
{
    // Records without a seed carry -1, so null is a normal answer here and callers have to test
    // for it. The upper check keeps any position from c_nSeedCount onwards out of the array.
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

// Fills the shared schema on the first call and does nothing on later ones. The steps depend on
// each other: the vector gets its full size, the rows overwrite its elements, choice names are
// added to those elements, and the finished records go to the help texts and the check.
void CSpineNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = SpineSchema();
    TPropertyRecords& vRecords = rSchema.m_vRecords;
    // Filled records serve as the sign that the build has been done. Returning here keeps changes
    // made since through the modifiable getters and avoids appending the display order a second
    // time.
    if (!vRecords.empty())
        return;
    // The order is fixed by the m_nSeed column and by the positions GetSeedSlot accepts, so a new
    // name belongs at the end, together with a larger c_nSeedCount.
    rSchema.m_vSeedNames.assign(
        {"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:Frond", "Random Seeds:LOD"});
    // All elements must exist before the loop, because rows arrive in display order and are
    // written by index: the first row already goes to element 71. Appending instead would store
    // the records by display position and break each lookup by record index.
    vRecords.assign(c_nRecordCount, SPropertyRecord());
    rSchema.m_vOrder.clear();
    // One pass yields two orderings. The first row stores its data in vRecords[71] and puts 71 at
    // the front of m_vOrder; the last stores in vRecords[194] and puts 194 at the end. Moving a
    // row therefore changes the display order and leaves the record index alone.
    for (const SSpineRecordRow& rRow : c_aSpineRecordRows)
    {
        WriteSpineRecord(rRow, vRecords[static_cast<size_t>(rRow.m_nIndex)]);
        rSchema.m_vOrder.push_back(rRow.m_nIndex);
    }
    // Runs after the record loop because it adds to records that are already written. The assign
    // replaces the whole list, so if a record had two entries in the choice table, the later one
    // would win.
    for (const SSpineChoiceRow& rRow : c_aSpineChoiceRows)
        vRecords[static_cast<size_t>(rRow.m_nIndex)].m_vChoiceNames.assign(rRow.m_vNames.begin(),
                                                                           rRow.m_vNames.end());
    // From here on the records are complete with their choice names, so both closing calls get the
    // final table. A new step that changes records or order belongs above the check, otherwise the
    // check would see an earlier state.
    AddKindHelpTexts("SpineNode", vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "SpineNode", GetName());
}
