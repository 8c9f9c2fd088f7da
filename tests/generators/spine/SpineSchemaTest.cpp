// The spine kind's schema as a new generator shows it: every record with its type, kind, defaults,
// range, seed, curves and choices; the seed rows; the eight tabs, the icon, the identity; the rounding
// switch of "Segments:Style" and the one property the model file leaves out.

#include "tests/generators/spine/SpineTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"

#include <algorithm>
#include <cfloat>
#include <numeric>
#include <set>

using namespace SpineTest;

namespace
{
// Stands in both range fields of a row that states no range. The schema test compares it with !=
// against this same constant, so the match is exact, and then skips GetClamp. Among the plain
// rows, "Segments:Multiplier" and "Segments:Accuracy" are the two that carry real bounds.
constexpr float c_fNoClamp = -12345.0f;

// Type 'B' Boolean, 'I' Integer, 'R' Real; kind 'c' curve, 'p' plain, 'l' list. Presets: 0 none.
// Curve options: V Value shown, W Variance shown, D distribution profile, A alternate colour.
struct SSpineExpectedRecord
{
    // The record's own index, not the row's position in the table. It goes to GetPropertyByIndex
    // and also subscripts the record list, so it has to be unique and stay within 0 to 195.
    int nIndex;
    const char* szName;
    // For a curve the type is compared with the record's type; for a plain row it is compared with
    // the live property's GetType.
    char cType;
    // Selects which block of checks the row gets. A list row matches neither the curve block nor
    // the plain block, so its value, range and choices columns are not compared; its name, kind,
    // seed and persistence still are.
    char cKind;
    // Held as a float for every type. Booleans and integers are cast to int32_t before the
    // comparison, so 1.0f means true for a 'B' row and the second choice for an 'I' row with
    // choices.
    float fValue;
    // Compared for curve rows; plain and list rows keep it at zero.
    float fVariance;
    // For a curve this is the range declared in the record, which a few segment and bone counts
    // replace in the live property. See the branch on bLengthSegments, bRadialSegments and bBones
    // in the schema test.
    float fMin;
    float fMax;
    // Index of the seed row that drives the record, or -1 for none. Values up to 3 occur, in step
    // with the four names that GetRandomSeedNames returns.
    int nSeed;
    // Preset number for the first parent curve. Zero means that m_bUseParentCurves must be off,
    // and then no shape is compared.
    int nParentPreset;
    // Preset number for the profile curve. Zero means that m_bUseProfileCurve must be off, and
    // then the letters D and A are not looked at either.
    int nProfilePreset;
    // A missing letter is an expectation too: "V" demands that the value is shown and that the
    // variance is not.
    const char* szCurveOptions;
    // Choice names joined with '|' in value order, so the first name has value 0. An empty string
    // on a plain row expects no choices, except for asset choices and displacement sources, where
    // the list is not read.
    const char* szChoices;
};

// One row for each of the 196 records, in display order: the first twelve indices and the last
// one, 194, are the same ones the order test expects. The schema test looks rows up by index and
// would pass in another order, but a new record needs a row here and a new total in the size
// checks.
const SSpineExpectedRecord c_aSpineExpected[] = {
    {71, "Geometry Types:Frond", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {162, "Geometry Types:Leaf style fronds", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {12, "Geometry Types:Branch", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {151, "Geometry Types:Cap", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {167, "Hand Drawn:Toggle hand drawn", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {158, "Hand Drawn:New:Control point style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Corner|Linear|Smooth"},
    {157, "Hand Drawn:New:Curve fit", 'R', 'c', 0.75f, 0.0f, 0.0f, FLT_MAX, -1, 1, 0, "V", ""},
    {160, "Hand Drawn:Resample:Control point style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0,
     "", "Corner|Linear|Smooth"},
    {159, "Hand Drawn:Resample:Curve fit scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 0, "V", ""},
    {128, "Segments:Multiplier", 'R', 'p', 1.0f, 0.0f, 0.0f, 2.0f, -1, 0, 0, "", ""},
    {95, "Segments:Style", 'I', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Relative|Length relative|Radial/width relative|Absolute"},
    {0, "Segments:Accuracy", 'I', 'p', 50.0f, 0.0f, 0.0f, 100000.0f, -1, 0, 0, "", ""},
    {1, "Segments:Length", 'I', 'c', 20.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 1, "VD", ""},
    {146, "Segments:Optimization", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 1, "VW", ""},
    {13, "Segments:Radial", 'I', 'c', 10.0f, 0.0f, 3.0f, 100000.0f, -1, 1, 1, "V", ""},
    {55, "Segments:Cap", 'I', 'c', 1.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "V", ""},
    {67, "Segments:Weld", 'I', 'c', 2.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "V", ""},
    {72, "Segments:Frond shape", 'I', 'c', 1.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "V", ""},
    {147, "Segments:Frond optimization", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 1, "VW", ""},
    {174, "Spine:Length style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Absolute|Relative"},
    {175, "Spine:Length %", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, 1, 0, "VW", ""},
    {176, "Spine:Limit length", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {2, "Spine:Length", 'R', 'c', 20.0f, 5.0f, 0.0f, FLT_MAX, 0, 1, 0, "VW", ""},
    {3, "Spine:Start angle", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 0, 1, 0, "VW", ""},
    {10, "Spine:Alignment", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {11, "Spine:Roll", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 0, 1, 1, "VW", ""},
    {195, "Spine:Unify orientation", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {166, "Spine:Perturbance", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {5, "Spine:Disturbance seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 0, 1, 0, "VW", ""},
    {4, "Spine:Disturbance", 'R', 'c', 0.1f, 0.05f, -FLT_MAX, FLT_MAX, 0, 1, 4, "VW", ""},
    {129, "Spine:Jink frequency", 'R', 'c', 0.05f, 0.0f, 0.0f, 1.0f, 0, 1, 10, "VW", ""},
    {130, "Spine:Jink amount", 'R', 'c', 0.25f, 0.2f, 0.0f, FLT_MAX, 0, 1, 10, "VW", ""},
    {6, "Spine:Break chance", 'R', 'c', 0.2f, 0.0f, 0.0f, 1.0f, 0, 9, 0, "VW", ""},
    {7, "Spine:Broken", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {8, "Spine:Break spot", 'R', 'c', 0.5f, 0.25f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {9, "Spine:Break seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 0, 1, 0, "VW", ""},
    {106, "Bifurcation:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 0, 1, 0, "VW", ""},
    {107, "Bifurcation:Chance", 'R', 'c', 0.2f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {108, "Bifurcation:Bifurcated", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {109, "Bifurcation:Spot", 'R', 'c', 0.4f, 0.1f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {110, "Bifurcation:Angle", 'R', 'c', 0.25f, 0.0f, 0.0f, 1.0f, 0, 1, 1, "VW", ""},
    {116, "Bifurcation:Left angle", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 0, "VW", ""},
    {118, "Bifurcation:Right angle", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 0, "VW", ""},
    {111, "Bifurcation:Distance", 'R', 'c', 0.8f, 0.0f, 0.0f, FLT_MAX, 0, 1, 0, "VW", ""},
    {114, "Bifurcation:Radius scale", 'R', 'c', 0.85f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {117, "Bifurcation:Left radius scale", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 0, "VW", ""},
    {119, "Bifurcation:Right radius scale", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 0, "VW", ""},
    {143, "Bifurcation:Adjust frequency", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {87, "Bifurcation:Adjust frond start", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {112, "Bifurcation:Web:Angle", 'R', 'c', 0.9f, 0.0f, 0.5f, 1.0f, 0, 1, 0, "VW", ""},
    {113, "Bifurcation:Web:Thickness", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {115, "Bifurcation:Web:Spread", 'R', 'c', 0.5f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {123, "Bifurcation:Break:Style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Random|Left|Right|Both|Neither"},
    {120, "Bifurcation:Break:Left break spot", 'R', 'c', 0.1f, 0.0f, -1.0f, 1.0f, 0, 1, 0, "VW", ""},
    {121, "Bifurcation:Break:Right break spot", 'R', 'c', 0.1f, 0.0f, -1.0f, 1.0f, 0, 1, 0, "VW", ""},
    {122, "Bifurcation:Break:Cap variance", 'R', 'c', 0.5f, 0.25f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {75, "Frond:Shape:Width", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 2, 1, 1, "VW", ""},
    {76, "Frond:Shape:Height", 'R', 'c', 0.5f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {74, "Frond:Shape:Contour", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 2, 0, 10, "", ""},
    {73, "Frond:Shape:Contour style", 'I', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Right side|Full width"},
    {84, "Frond:Mapping", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Centered surface|Surface|Planar"},
    {77, "Frond:Flip", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", "None|Mapping|Shape|Both"},
    {78, "Frond:Shape:Lock aspect ratio", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {80, "Frond:Start", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 2, 1, 0, "VW", ""},
    {81, "Frond:End", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 2, 1, 0, "VW", ""},
    {88, "Frond:Roll", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {82, "Frond:Count", 'I', 'c', 1.0f, 0.0f, 1.0f, 100000.0f, -1, 1, 0, "VW", ""},
    {83, "Frond:Spacing", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {85, "Frond:Normals:Alignment", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {86, "Frond:Normals:Spread", 'R', 'c', 0.5f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {190, "Frond:Normals:Light seam reduction", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 2, 1, 7, "VW", ""},
    {169, "Frond:Normals:Two sided", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {168, "Frond:Normals:Invert", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {154, "Frond:Mesh:Normal bias", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 2, 1, 0, "VW", ""},
    {155, "Frond:Mesh:Offset direction", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, 2, 0, 0, "",
     "Frond|Spine"},
    {156, "Frond:Mesh:Z scale", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {177, "Branch:Radius style", 'I', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Absolute|Relative"},
    {14, "Branch:Radius", 'R', 'c', 0.75f, 0.05f, 0.0f, FLT_MAX, 1, 1, 5, "VW", ""},
    {148, "Branch:Clamp radius", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {15, "Branch:Light seam reduction", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "VW", ""},
    {170, "Branch:Roll", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 1, 1, 0, "VW", ""},
    {44, "Branch:Flares:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 2147483648.0f, 1, 1, 0, "VW", ""},
    {45, "Branch:Flares:Number", 'I', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 0, "VW", ""},
    {46, "Branch:Flares:Balance", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", ""},
    {48, "Branch:Flares:Width", 'R', 'c', 0.5f, 0.0f, 0.0f, FLT_MAX, 1, 1, 0, "VW", ""},
    {47, "Branch:Flares:Length", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 1, "VW", ""},
    {49, "Branch:Flares:Height", 'R', 'c', 3.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 5, "VW", ""},
    {51, "Branch:Cap:Angle", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {52, "Branch:Cap:Scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", ""},
    {53, "Branch:Cap:Border", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 0, "VW", ""},
    {54, "Branch:Cap:Offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {62, "Branch:Cap:Slope", 'R', 'c', 0.5f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {63, "Branch:Welding:Enabled", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {191, "Branch:Welding:Style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Classic|Growth friendly"},
    {66, "Branch:Welding:Blend texture", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {64, "Branch:Welding:Normal blending", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, 7, "", ""},
    {70, "Branch:Welding:Distance", 'R', 'c', 1.5f, 0.0f, 0.0f, FLT_MAX, -1, 1, 5, "VW", ""},
    {185, "Branch:Welding:Ratio", 'R', 'c', 0.75f, 0.0f, 0.0f, FLT_MAX, -1, 1, 5, "VW", ""},
    {68, "Branch:Welding:Upper spread", 'R', 'c', 2.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 0, "VW", ""},
    {69, "Branch:Welding:Lower spread", 'R', 'c', 2.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 0, "VW", ""},
    {180, "Branch:Welding:Intersection Blending:Style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0,
     0, "", "Standard|Force|Disabled"},
    {65, "Branch:Welding:Intersection Blending:Texture pull", 'R', 'c', 0.2f, 0.0f, 0.0f, 1.0f, -1, 1, 0,
     "VW", ""},
    {178, "Branch:Welding:Intersection Blending:Offset", 'R', 'c', 0.0f, 0.0f, -2.0f, 0.5f, -1, 1, 0, "VW",
     ""},
    {17, "Texture Coordinates:Layer", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Base|Detail|Both"},
    {18, "Texture Coordinates:Base:Style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Relative|U relative|V relative|Absolute"},
    {150, "Texture Coordinates:Base:U correction", 'I', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "None|Early|Late"},
    {172, "Texture Coordinates:Base:U lock", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {19, "Texture Coordinates:Base:U tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {20, "Texture Coordinates:Base:V tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "VW", ""},
    {21, "Texture Coordinates:Base:U offset", 'R', 'c', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {22, "Texture Coordinates:Base:V offset", 'R', 'c', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {23, "Texture Coordinates:Base:Twist", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {24, "Texture Coordinates:Base:Flip twist", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     ""},
    {25, "Texture Coordinates:Detail:Style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Relative|U relative|V relative|Absolute"},
    {173, "Texture Coordinates:Detail:U lock", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     ""},
    {26, "Texture Coordinates:Detail:U tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {27, "Texture Coordinates:Detail:V tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "VW", ""},
    {28, "Texture Coordinates:Detail:U offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {29, "Texture Coordinates:Detail:V offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {30, "Texture Coordinates:Detail:Twist", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {31, "Texture Coordinates:Detail:Flip twist", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     ""},
    {32, "Texture Coordinates:Detail:Clamp:Style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Both|U|V|Neither"},
    {33, "Texture Coordinates:Detail:Clamp:Left", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {34, "Texture Coordinates:Detail:Clamp:Right", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW",
     ""},
    {35, "Texture Coordinates:Detail:Clamp:Bottom", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW",
     ""},
    {36, "Texture Coordinates:Detail:Clamp:Top", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {16, "Materials:Branch", 'I', 'l', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, 1, 0, 0, "", ""},
    {50, "Materials:Cap", 'I', 'l', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, 1, 0, 0, "", ""},
    {79, "Materials:Frond", 'I', 'l', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, 2, 0, 0, "", ""},
    {179, "Materials:Sync index", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {37, "Displacement:Branch:Source", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {38, "Displacement:Branch:Mapping", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Use base tex coords|Override base tex coords"},
    {39, "Displacement:Branch:Amount", 'R', 'c', 0.5f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "VW", ""},
    {152, "Displacement:Branch:Jaggedness", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "VW", ""},
    {153, "Displacement:Branch:Jaggedness tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "VW", ""},
    {144, "Displacement:Branch:Offset", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 1, 1, 0, "VW", ""},
    {40, "Displacement:Branch:U tile", 'I', 'c', 1.0f, 0.0f, 0.0f, 100000.0f, 1, 1, 0, "VW", ""},
    {41, "Displacement:Branch:V tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {42, "Displacement:Branch:U offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {43, "Displacement:Branch:V offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {56, "Displacement:Cap:Source", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {57, "Displacement:Cap:Amount", 'R', 'c', 0.25f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "VW", ""},
    {58, "Displacement:Cap:U offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {59, "Displacement:Cap:V offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {60, "Displacement:Cap:UV tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {61, "Displacement:Cap:Angle", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {89, "Displacement:Frond:Source", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {90, "Displacement:Frond:Amount", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {145, "Displacement:Frond:Offset", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, 2, 1, 0, "VW", ""},
    {91, "Displacement:Frond:U tile", 'R', 'c', 1.0f, 0.0f, 0.0f, 100000.0f, 2, 1, 0, "VW", ""},
    {92, "Displacement:Frond:V tile", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 0, "VW", ""},
    {93, "Displacement:Frond:U offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 0, "VW", ""},
    {94, "Displacement:Frond:V offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 2, 1, 0, "VW", ""},
    {134, "Level of Detail:Keep override", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {149, "Level of Detail:Optimization", 'R', 'c', 0.25f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "VWA", ""},
    {135, "Level of Detail:Segment multiplier", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 9, "A", ""},
    {97, "Level of Detail:Length segments", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", ""},
    {98, "Level of Detail:Radial segments", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", ""},
    {99, "Level of Detail:Cap rings", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", ""},
    {100, "Level of Detail:Frond shape segments", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", ""},
    {101, "Level of Detail:Frond count", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", ""},
    {161, "Level of Detail:Frond size scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 3, 1, 0, "VW", ""},
    {102, "Level of Detail:Branch volume threshold", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 3, 1, 9, "VWA", ""},
    {103, "Level of Detail:Cap threshold", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 3, 1, 5, "VWA", ""},
    {104, "Level of Detail:Frond area threshold", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 3, 1, 1, "VWA", ""},
    {164, "Level of Detail:Frond mesh index", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 5, "VA", ""},
    {105, "Level of Detail:Bones", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 0, 1, "A", ""},
    {124, "Wind:Apply", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {125, "Wind:Weight", 'R', 'c', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 6, "VW", ""},
    {126, "Wind:Offset", 'R', 'c', 0.0f, 1.0f, -1.0f, 1.0f, 0, 1, 0, "VW", ""},
    {127, "Wind:Rotation", 'R', 'c', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 0, 1, 0, "VW", ""},
    {171, "Wind:Frond style ripple", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {131, "Wind:Fronds:Ripple U", 'R', 'c', 0.5f, 0.1f, -FLT_MAX, FLT_MAX, 2, 1, 0, "VW", ""},
    {132, "Wind:Fronds:Ripple V", 'R', 'c', 10.0f, 1.0f, -FLT_MAX, FLT_MAX, 2, 1, 0, "VW", ""},
    {133, "Wind:Fronds:Ripple scale", 'R', 'c', 1.0f, 0.1f, -FLT_MAX, FLT_MAX, 2, 1, 1, "VW", ""},
    {163, "Wind:Group", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", "1|2"},
    {165, "Wind:Edit global wind", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {181, "Growth:Speed scale", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "VW", ""},
    {182, "Growth:Radius", 'R', 'c', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, 0, 4, "", ""},
    {184, "Growth:Smoothing", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", ""},
    {189, "Growth:Start Scalars:Size", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 0, "VW", ""},
    {183, "Growth:Start Scalars:Start angle", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "VW", ""},
    {187, "Growth:Timing:Sync with", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, 1, 0, 0, "",
     "Parent|Siblings|Parent's start and end|In place"},
    {186, "Growth:Timing:Start %", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 0, "VW", ""},
    {188, "Growth:Timing:Offset", 'R', 'c', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 0, "VW", ""},
    {193, "Growth:Mapping:Pull texture", 'B', 'p', 1.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {192, "Growth:Mapping:Animate displacement", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     ""},
    {139, "Physics:Use frond geometry", 'B', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "", ""},
    {136, "Physics:Bone style", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, -1, 0, 0, "",
     "Absolute|Relative"},
    {96, "Physics:Bones", 'I', 'c', 1.0f, 0.0f, 0.0f, 100000.0f, -1, 1, 1, "VWD", ""},
    {141, "Physics:Radius scalar", 'R', 'c', 1.0f, 0.0f, 0.001f, FLT_MAX, -1, 1, 1, "V", ""},
    {142, "Physics:Length scalar", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 0, "V", ""},
    {140, "Physics:Density", 'R', 'c', 1.0f, 0.1f, 0.0f, FLT_MAX, 0, 1, 1, "VW", ""},
    {137, "Physics:Breakable chance", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 2, "VW", ""},
    {138, "Physics:Cap override", 'I', 'p', 0.0f, 0.0f, c_fNoClamp, c_fNoClamp, 1, 0, 0, "", ""},
    {194, "Lightmap:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 9, "VWD", ""},
};

// Letters are matched by plain search, so their order in the option string does not matter: "VWD"
// and "VD" both contain D. An empty string has no options. The pointer must not be null, because a
// std::string is built from it.
bool HasOption(const char* sz, char c)
{
    return std::string(sz).find(c) != std::string::npos;
}

// Builds the same '|' form that the table uses, so a whole choice list is compared in one step and
// a failure prints both lists. {"Frond", "Spine"} gives "Frond|Spine", and an empty list gives an
// empty string.
std::string JoinNames(const std::vector<std::string>& vNames)
{
    std::string strText;
    // The separator goes before each name except the first, which leaves no trailing '|' to upset
    // the comparison.
    for (size_t i = 0; i < vNames.size(); ++i)
        strText += (i > 0 ? "|" : "") + vNames[i];
    return strText;
}

// Whether a curve has the shape of a preset.
bool HasPresetShape(const EyeBezierSpline& rCurve, int nPreset)
{
    // The reference curve is built from the preset number on the spot, so the table can hold a
    // small integer in place of control points.
    EyeBezierSpline cPreset;
    cPreset.SetPreset(nPreset);
    // Eleven samples, both ends included. The comparison is on evaluated height and not on control
    // points, so two curves that are built differently but agree at the samples count as the same
    // shape.
    for (int i = 0; i <= 10; ++i)
    {
        // Dividing the integer step avoids the drift of adding 0.1 repeatedly; the last sample is
        // exactly 10 / 10 = 1.
        const float t = static_cast<float>(i) / 10.0f;
        if (std::fabs(EvaluateCurve(&rCurve, t) - EvaluateCurve(&cPreset, t)) > 1e-4f)
            return false;
    }
    return true;
}
} // namespace

// Walks the table and reaches each property by index, by name and through its record, so that the
// three views have to agree. Curves and plain properties then get their own checks, and a last
// block tests record flags that the table has no column for.
TEST(SpineSchema, ANewGeneratorShowsEveryRecordWithItsDefaultsRangesCurvesAndChoices)
{
    SSpineModel tree(false);
    CGenerator* pGenerator = tree.pTrunks;
    // The indices run from 0 to 195. A different count stops the test here, before the loop looks
    // anything up by index.
    ASSERT_EQ(pGenerator->GetDerivedProperties().size(), 196u);
    std::set<int> setSeen;
    for (const SSpineExpectedRecord& e : c_aSpineExpected)
    {
        // Adds the row's name to failures inside this pass; without it a failed check would show
        // values but not which of the 196 rows they belong to.
        SCOPED_TRACE(e.szName);
        // insert().second is false when the index was already there, so a row copied without
        // changing its index stops the test at once.
        ASSERT_TRUE(setSeen.insert(e.nIndex).second);
        EyeProperty* pProperty = pGenerator->GetPropertyByIndex(static_cast<uint32_t>(e.nIndex));
        // Has to be an ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(pProperty, nullptr);
        EXPECT_EQ(pProperty->GetName(), e.szName);
        // Compares pointers, not contents. If two properties shared a name, the lookup by name
        // could return just one of them and the row of the other would fail.
        EXPECT_EQ(pGenerator->FindProperty(e.szName), pProperty);
        // This check and the next run for every kind, so a plain row must answer no to both
        // questions, and a curve must not also claim to be a list.
        EXPECT_EQ(pProperty->IsSplineProperty(), e.cKind == 'c');
        EXPECT_EQ(pProperty->IsMultiProperty(), e.cKind == 'l');
        // The record holds what was declared, the property holds the live state. Most values
        // match, but the two are checked separately because applying the generator's properties
        // can change a curve's range and rounding.
        const SPropertyRecord& rRecord = GetSpinePropertyRecords()[static_cast<size_t>(e.nIndex)];
        EXPECT_EQ(rRecord.m_nSeedIndex, e.nSeed);
        if (e.cKind == 'c')
        {
            // The downcast is valid for spline properties alone, which is what kind 'c' states and
            // the IsSplineProperty check above tests.
            const CSplineProperty* pCurve = static_cast<const CSplineProperty*>(pProperty);
            EXPECT_EQ(rRecord.m_eType, e.cType == 'I' ? EyeProperty::eInteger : EyeProperty::eReal);
            // The declared range is compared for all curves, including the counts whose live range
            // differs further down.
            EXPECT_FLOAT_EQ(rRecord.m_fMin, e.fMin);
            EXPECT_FLOAT_EQ(rRecord.m_fMax, e.fMax);
            EXPECT_FLOAT_EQ(pCurve->m_fValue, e.fValue);
            EXPECT_FLOAT_EQ(pCurve->m_fVariance, e.fVariance);
            // The segment and bone counts take the rounding and range of the default styles
            // ("Length relative", bones "Absolute") as soon as the generator applies its properties.
            const bool bLengthSegments = e.nIndex == CSpineNode::eSegmentsLength;
            // These three follow the style together. "Segments:Weld" is deliberately outside the
            // group in this check: it keeps its declared range of 1 to 100000 and its integer
            // rounding.
            const bool bRadialSegments = e.nIndex == CSpineNode::eSegmentsRadial ||
                                         e.nIndex == CSpineNode::eSegmentsCap ||
                                         e.nIndex == CSpineNode::eSegmentsFrondShape;
            const bool bBones = e.nIndex == CSpineNode::ePhysicsBones;
            if (bLengthSegments || bRadialSegments || bBones)
            {
                // "Segments:Length" is declared as an integer, yet under the default style it is a
                // relative amount and must not round. The radial group and the bone count still
                // do.
                EXPECT_EQ(static_cast<bool>(pCurve->m_bIntegerValued), !bLengthSegments);
                // The live minimum replaces the declared one. "Segments:Radial" is declared from 3
                // to 100000 but ends up from 1 to FLT_MAX; "Segments:Length" goes from a minimum
                // of 1 to 0.
                EXPECT_FLOAT_EQ(pCurve->m_fValueMin, bRadialSegments ? 1.0f : 0.0f);
                EXPECT_FLOAT_EQ(pCurve->m_fValueMax, FLT_MAX);
            }
            else
            {
                // For the remaining curves rounding follows from the type: "Frond:Count" rounds,
                // "Frond:Width" style reals such as "Frond:Shape:Width" do not.
                EXPECT_EQ(static_cast<bool>(pCurve->m_bIntegerValued), e.cType == 'I');
                EXPECT_FLOAT_EQ(pCurve->m_fValueMin, e.fMin);
                EXPECT_FLOAT_EQ(pCurve->m_fValueMax, e.fMax);
            }
            EXPECT_EQ(static_cast<bool>(pCurve->m_bUseValue), HasOption(e.szCurveOptions, 'V'));
            EXPECT_EQ(static_cast<bool>(pCurve->m_bUseVariance), HasOption(e.szCurveOptions, 'W'));
            EXPECT_EQ(static_cast<bool>(pCurve->m_bUseParentCurves), e.nParentPreset != 0);
            EXPECT_EQ(static_cast<bool>(pCurve->m_bUseProfileCurve), e.nProfilePreset != 0);
            if (e.nParentPreset != 0)
            {
                // front() on an empty vector is undefined, so the test must stop here if the curve
                // has no parent curves. Just the first one is compared with the preset.
                ASSERT_FALSE(pCurve->m_vParentCurves.empty());
                EXPECT_TRUE(HasPresetShape(pCurve->m_vParentCurves.front(), e.nParentPreset));
            }
            if (e.nProfilePreset != 0)
            {
                // The pointer is dereferenced on the next line, so a missing profile curve has to
                // end the test.
                ASSERT_NE(pCurve->m_pProfileCurve, nullptr);
                EXPECT_TRUE(HasPresetShape(*pCurve->m_pProfileCurve, e.nProfilePreset));
                // D and A describe the profile curve, which is why they are checked inside this
                // block. The rows that use either letter have a non-zero profile preset.
                EXPECT_EQ(static_cast<bool>(pCurve->m_bProfileIsDistribution),
                          HasOption(e.szCurveOptions, 'D'));
                EXPECT_EQ(static_cast<bool>(pCurve->m_bHighlightProfile), HasOption(e.szCurveOptions, 'A'));
            }
            // Two curves alone set this flag, and both still show a variance field (their options
            // are "VW"). They are also the two whose records are expected to have a non-zero
            // m_nSecondValueRecord below.
            EXPECT_EQ(static_cast<bool>(pCurve->m_bNoVariance),
                      e.nIndex == CSpineNode::eBifurcationAngle ||
                          e.nIndex == CSpineNode::eBifurcationRadiusScale);
        }
        else if (e.cKind == 'p')
        {
            // A plain row that is neither 'B' nor 'I' counts as real; "Segments:Multiplier" is the
            // one such row.
            const int32_t nType = e.cType == 'B'   ? EyeProperty::eBoolean
                                  : e.cType == 'I' ? EyeProperty::eInteger
                                                   : EyeProperty::eReal;
            EXPECT_EQ(pProperty->GetType(), nType);
            // For these records the default is read from the record and not from the live
            // property. The continue also passes over the range, choice and persistence checks
            // that follow.
            if (rRecord.m_bAssetChoice || rRecord.m_bDisplacementSource)
            {
                EXPECT_EQ(rRecord.GetDefaultInt(), static_cast<int32_t>(e.fValue));
                continue;
            }
            // Reals are compared with a tolerance, integers and booleans exactly. A boolean is
            // read through GetInt as well, so its default appears as 0 or 1.
            if (e.cType == 'R')
                EXPECT_FLOAT_EQ(static_cast<float>(pProperty->GetReal()), e.fValue);
            else
                EXPECT_EQ(pProperty->GetInt(), static_cast<int32_t>(e.fValue));
            if (e.fMin != c_fNoClamp)
            {
                float fMin = 0.0f;
                float fMax = 0.0f;
                // GetClamp fills in both bounds. The zeros above merely give them a defined start.
                pProperty->GetClamp(fMin, fMax);
                EXPECT_FLOAT_EQ(fMin, e.fMin);
                EXPECT_FLOAT_EQ(fMax, e.fMax);
            }
            // Asset choices (materials, displacement sources) come from the model's asset library.
            std::vector<std::string> vNames;
            std::vector<int32_t> vValues;
            // Booleans and plain numbers pass through here too and have to return an empty list,
            // since their szChoices is empty.
            pProperty->GetChoices(vNames, vValues);
            EXPECT_EQ(JoinNames(vNames), e.szChoices);
            // A choice's value must equal its position: "Corner|Linear|Smooth" is 0, 1, 2. Code
            // and tests that set a style by number depend on this, so inserting a name in the
            // middle would shift the meaning of the numbers after it.
            for (size_t i = 0; i < vValues.size(); ++i)
                EXPECT_EQ(vValues[i], static_cast<int32_t>(i));
        }
        // Reached by curves, lists and the plain rows that did not continue above. It fails both
        // when another property stops being persistent and when eUvLayer becomes persistent.
        EXPECT_EQ(static_cast<bool>(pProperty->m_bPersistent), e.nIndex != CSpineNode::eUvLayer);
    }
    // Duplicates were refused on insertion, so 196 entries mean 196 different indices, and a row
    // missing from the table shows up here.
    EXPECT_EQ(setSeen.size(), 196u);

    // Flags that decide what a change does.
    const TPropertyRecords& vRecords = GetSpinePropertyRecords();
    // The first four checks cover three levels of change: the spine length recomputes the node,
    // the base U tile leaves the node alone but recomputes geometry, and record 157, "Hand
    // Drawn:New:Curve fit", has neither flag.
    EXPECT_TRUE(vRecords[CSpineNode::eSpineLength].m_bRecomputeNode);
    EXPECT_FALSE(vRecords[CSpineNode::eUvBaseUTile].m_bRecomputeNode);
    EXPECT_TRUE(vRecords[CSpineNode::eUvBaseUTile].m_bRecomputeGeometry);
    EXPECT_FALSE(vRecords[157].m_bRecomputeNode || vRecords[157].m_bRecomputeGeometry);
    EXPECT_TRUE(vRecords[CSpineNode::eUvLayer].m_bPlainChoices);
    EXPECT_TRUE(vRecords[CSpineNode::eSegmentsStyle].m_bNotifySelection);
    EXPECT_TRUE(vRecords[CSpineNode::eHandDrawnToggle].m_bPlainBoolean);
    // Records 171 and 165 are "Wind:Frond style ripple" and "Wind:Edit global wind".
    // "Bifurcation:Bifurcated" is the counterexample below: a boolean in the table as well, but
    // without this flag.
    EXPECT_TRUE(vRecords[171].m_bPlainBoolean);
    EXPECT_TRUE(vRecords[165].m_bPlainBoolean);
    EXPECT_FALSE(vRecords[CSpineNode::eBifurcationBifurcated].m_bPlainBoolean);
    // Each material record names its displacement source by index: 37, 56 and 89 are the "Source"
    // rows for branch, cap and frond. Renumbering those rows means changing these links too.
    EXPECT_EQ(vRecords[CSpineNode::eMaterialsBranch].m_nDisplacementRecord, 37);
    EXPECT_EQ(vRecords[CSpineNode::eMaterialsCap].m_nDisplacementRecord, 56);
    EXPECT_EQ(vRecords[CSpineNode::eMaterialsFrond].m_nDisplacementRecord, 89);
    EXPECT_TRUE(vRecords[CSpineNode::eMaterialsFrond].m_bGeometryColumn);
    EXPECT_TRUE(vRecords[CSpineNode::eMaterialsFrond].m_bInheritChoice);
    // Zero is the value for a record without a second value here, while the bifurcation angle and
    // radius scale expect 1 and 2.
    EXPECT_EQ(vRecords[CSpineNode::eMaterialsFrond].m_nSecondValueRecord, 0);
    EXPECT_EQ(vRecords[CSpineNode::eBifurcationAngle].m_nSecondValueRecord, 1);
    EXPECT_EQ(vRecords[CSpineNode::eBifurcationRadiusScale].m_nSecondValueRecord, 2);
    // Record 181 is "Growth:Speed scale".
    EXPECT_TRUE(vRecords[181].m_bClampProfile);
    EXPECT_TRUE(vRecords[CSpineNode::eTypesLeafStyle].m_bPrepassEdit);
}

// Checks the order at two levels: the index list of the template node, and the names the generator
// finally lists, where the seed rows are woven in between the records. It ends by building the
// records a second time.
TEST(SpineSchema, SeedRowsOrderAndASecondBuildThatChangesNothing)
{
    SSpineModel tree;
    CSpineNode* pTemplate = static_cast<CSpineNode*>(tree.pTrunks->GetTemplateNode());
    // The position in this list matters as much as the names, because records refer to a seed by
    // its index.
    EXPECT_EQ(pTemplate->GetRandomSeedNames(),
              (std::vector<std::string>{"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:Frond",
                                        "Random Seeds:LOD"}));
    // Taken as a copy, because the list is sorted further down. The checks on display order have
    // to come before that sort.
    std::vector<int32_t> vOrder = pTemplate->GetPropertyOrder();
    // The iterator range of twelve and back() below need a filled list, so a wrong size must stop
    // the test.
    ASSERT_EQ(vOrder.size(), 196u);
    EXPECT_EQ(std::vector<int32_t>(vOrder.begin(), vOrder.begin() + 12),
              (std::vector<int32_t>{71, 162, 12, 151, 167, 158, 157, 160, 159, 128, 95, 0}));
    EXPECT_EQ(vOrder.back(), 194);
    // Sorting and comparing with 0 to 195 proves that the order is a permutation: a record listed
    // twice would push another one out, and the size check alone would miss that.
    std::sort(vOrder.begin(), vOrder.end());
    std::vector<int32_t> vAll(196);
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vOrder, vAll);

    std::vector<std::string> vNames;
    for (size_t i = 0; i < tree.pTrunks->GetPropertyCount(); ++i)
        vNames.push_back(tree.pTrunks->GetProperty(i)->GetName());
    // The start is searched for and not assumed to be 0, so properties listed ahead of the spine's
    // own rows do not affect the comparison.
    const auto itFirst = std::find(vNames.begin(), vNames.end(), "Geometry Types:Frond");
    ASSERT_NE(itFirst, vNames.end());
    // The seven seed rows come after the first two geometry types and before "Geometry
    // Types:Branch", which matches the seed group position of 2 expected in the identity test. The
    // four names from GetRandomSeedNames sit between the generation and forces seeds and the
    // "Randomize all" row.
    const std::vector<std::string> vExpected = {
        "Geometry Types:Frond",       "Geometry Types:Leaf style fronds",
        "Random Seeds:Generation",    "Random Seeds:Forces",
        "Random Seeds:Spine",         "Random Seeds:Branch",
        "Random Seeds:Frond",         "Random Seeds:LOD",
        "Random Seeds:Randomize all", "Geometry Types:Branch",
        "Geometry Types:Cap"};
    // Makes sure that eleven names remain from the start point; otherwise the range built below
    // would run past the end of the vector.
    ASSERT_GE(static_cast<size_t>(vNames.end() - itFirst), vExpected.size());
    EXPECT_EQ(std::vector<std::string>(itFirst, itFirst + static_cast<std::ptrdiff_t>(vExpected.size())),
              vExpected);

    // A copy of the name, not a reference, since the rebuild on the next line may replace the
    // records it would point into.
    const std::string strFirst = pTemplate->GetPropertyRecords()[5].m_strName;
    pTemplate->BuildPropertyRecords();
    // A build that appended to the existing records would leave 392 here.
    EXPECT_EQ(pTemplate->GetPropertyRecords().size(), 196u);
    EXPECT_EQ(pTemplate->GetPropertyRecords()[5].m_strName, strFirst);
}

// Uses a node on its own, without a model or generator, for the identity, the fresh state, the
// icon and the unfiltered tabs. A model is created at the end for the one check that needs a
// property list.
TEST(SpineIdentity, NamesGuidsTabsAndIcons)
{
    CSpineNode cNode;
    EXPECT_EQ(cNode.GetClassName(), "Spine");
    EXPECT_EQ(cNode.GetTypeName(), "Spine");
    // The class and the generator kind have separate identifiers. Both are spelled out as raw
    // bytes in the order FromBytes takes, so the test does not lean on the constants it is
    // checking.
    const uint8_t aClass[16] = {0xB6, 0xF5, 0xE5, 0xF9, 0x56, 0x37, 0x2F, 0x4D,
                                0x8A, 0x46, 0x83, 0x59, 0x0B, 0xA7, 0x10, 0x4B};
    const uint8_t aGenerator[16] = {0xAB, 0xB3, 0x76, 0x42, 0x87, 0xF4, 0x86, 0x4E,
                                    0xBB, 0x31, 0x25, 0x98, 0xF9, 0x4B, 0x70, 0xB5};
    EXPECT_EQ(cNode.GetClassGuid(), EyeGuid::FromBytes(aClass));
    EXPECT_EQ(cNode.GetKindGuid(), EyeGuid::FromBytes(aGenerator));
    EXPECT_EQ(cNode.GetSeedGroupPosition(), 2);

    // A fresh node: unedited zero values, no geometry, every break spot unset.
    for (const SEditableValue& rValue : cNode.m_aDerivedValues)
    {
        EXPECT_EQ(rValue.m_uValue, 0u);
        // The edit index of an untouched value is -1, because 0 would be a valid index.
        EXPECT_EQ(rValue.m_nEditIndex, -1);
    }
    EXPECT_TRUE(cNode.m_vLods.empty());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cNode.m_apSpines[static_cast<size_t>(i)], nullptr);
        // -1.0f marks a break spot that has not been set, and is compared exactly because it is an
        // assigned constant and not a computed result.
        EXPECT_EQ(cNode.m_asBreak[i].m_fSpot, -1.0f);
        EXPECT_FALSE(cNode.m_asBreak[i].m_bBroken);
    }
    // Slots 0 to 3 exist, one for each seed name, and the first index past them gives null.
    // Callers can therefore use null to detect the end.
    EXPECT_EQ(*cNode.GetSeedSlot(3), 0u);
    EXPECT_EQ(cNode.GetSeedSlot(4), nullptr);

    struct SIconCase
    {
        bool bBranch, bFrond, bLeaf;
        const char* szFile;
    };
    // The eight rows are all combinations of the three flags. The leaf flag changes the icon just
    // when fronds are on: branch with leaf still gives the branch icon, and leaf alone gives the
    // plain spine icon.
    const SIconCase aIcons[] = {
        {true, false, false, "/../app_data/Legacy/generator_branch.tga"},
        {true, false, true, "/../app_data/Legacy/generator_branch.tga"},
        {true, true, true, "/../app_data/Legacy/generator_branch-frond-leaf.tga"},
        {true, true, false, "/../app_data/Legacy/generator_branch-frond.tga"},
        {false, false, false, "/../app_data/Legacy/generator_spine.tga"},
        {false, false, true, "/../app_data/Legacy/generator_spine.tga"},
        {false, true, true, "/../app_data/Legacy/generator_frond_leaf.tga"},
        {false, true, false, "/../app_data/Legacy/generator_frond.tga"},
    };
    // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    for (const SIconCase& c : aIcons)
        EXPECT_STREQ(CSpineNode::GetIconFile(c.bBranch, c.bFrond, c.bLeaf), c.szFile);

    // Starts with one entry on purpose: eight tabs afterwards show that GetPropertyTabs replaces
    // the contents, where appending would give nine.
    std::vector<SPropertyTab> vTabs(1);
    // With null in place of a property list the filters come out in their full form, which the
    // checks below spell out.
    cNode.GetPropertyTabs(vTabs, nullptr);
    ASSERT_EQ(vTabs.size(), 8u);
    const char* aszNames[] = {"Gen", "Spine", "Branch", "Frond", "Cap", "Material", "Animation", "LOD"};
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(vTabs[i].m_strTabName, aszNames[i]);
        EXPECT_TRUE(vTabs[i].m_strIcon.empty());
    }
    EXPECT_EQ(vTabs[1].m_strFilter, "Spine:|Bifurcation:|Segments:Accuracy|Forces:");
    // The filter reads as a regular expression. The lookahead (?!Cap) accepts "Branch:Radius" but
    // rejects "Branch:Cap:Angle", which keeps cap properties off this tab. The comparison is on
    // exact text, repeated entries included.
    EXPECT_EQ(vTabs[2].m_strFilter,
              "Geometry Types:Branch|(Branch:)(?!Cap)|Segments:Radial|Segments:Optimization|"
              "Segments:Weld|Materials:Branch|Texture Coordinates:|Segments:Radial|"
              "Segments:Length|Segments:Optimization");
    EXPECT_EQ(vTabs[3].m_strFilter,
              "Geometry Types:Frond|Geometry Types:Leaf|Frond:|Materials:Frond|Segments:Frond|"
              "Segments:Length|Segments:Optimization");
    EXPECT_EQ(vTabs[7].m_strFilter, "Segments:|Level of Detail:");

    // With the generator's list and fronds off, the Frond filter keeps only its base.
    SSpineModel tree;
    // Passes the same vector again, now holding eight tabs, so the old ones have to be cleared
    // here as well.
    tree.pTrunks->GetTemplateNode()->GetPropertyTabs(vTabs, &tree.pTrunks->GetDerivedProperties());
    ASSERT_EQ(vTabs.size(), 8u);
    EXPECT_EQ(vTabs[3].m_strFilter, "Geometry Types:Frond|Geometry Types:Leaf|Frond:|Materials:Frond");
    // The Branch filter keeps its "Segments:Length" entry while the Frond filter has just lost its
    // own, so the shared segment entries are decided for each tab separately.
    EXPECT_NE(vTabs[2].m_strFilter.find("Segments:Length"), std::string::npos);
}

// Changes the style on a live generator and reads back the curves that depend on it, so it covers
// the update on edit, where the schema test covers the state of a new generator.
TEST(SpineSchema, SegmentsStyleSwitchesRoundingAndRanges)
{
    SSpineModel tree;
    CGenerator* pGenerator = tree.pTrunks;
    struct SCase
    {
        int nStyle;
        // The two flags say whether the curve holds a whole count, which rounds, or a relative
        // amount, which does not. In the cases below a count has a minimum of 1 and a relative
        // amount a minimum of 0.
        bool bLengthCount;
        float fLengthMin;
        bool bRadialCount;
        float fRadialMin;
    };
    // The style numbers follow the choice list: Relative, Length relative, Radial/width relative,
    // Absolute. Style 1 makes the length relative and leaves the radial group as counts, style 2
    // does the reverse, and 0 and 3 treat both alike.
    const SCase aCases[] = {{0, false, 0.0f, false, 0.0f},
                            {1, false, 0.0f, true, 1.0f},
                            {2, true, 1.0f, false, 0.0f},
                            {3, true, 1.0f, true, 1.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        // Switch away first so that every case is a change.
        SSpineModel::SetInt(pGenerator, "Segments:Style", (c.nStyle + 1) % 4);
        // The detour value always differs from the target: for style 3 it is (3 + 1) % 4 = 0.
        SSpineModel::SetInt(pGenerator, "Segments:Style", c.nStyle);
        const CSplineProperty* pLength = SSpineModel::Curve(pGenerator, "Segments:Length");
        EXPECT_EQ(static_cast<bool>(pLength->m_bIntegerValued), c.bLengthCount);
        EXPECT_EQ(pLength->m_fValueMin, c.fLengthMin);
        // The upper bound is open in all four styles, even for counts, although the record
        // declares 100000.
        EXPECT_EQ(pLength->m_fValueMax, FLT_MAX);
        // The trace gives just the style number, so the curve's name is added to the messages in
        // this loop.
        for (const char* szName : {"Segments:Radial", "Segments:Cap", "Segments:Frond shape"})
        {
            const CSplineProperty* pCurve = SSpineModel::Curve(pGenerator, szName);
            EXPECT_EQ(static_cast<bool>(pCurve->m_bIntegerValued), c.bRadialCount) << szName;
            EXPECT_EQ(pCurve->m_fValueMin, c.fRadialMin) << szName;
        }
    }
    // The bone count rounds unless the bone style is relative.
    SSpineModel::SetInt(pGenerator, "Physics:Bone style", 1);
    // Style 1 is "Relative". Going to 1 first and back to 0 makes both steps real changes, as the
    // default is 0, and shows that rounding returns after it was switched off.
    EXPECT_FALSE(SSpineModel::Curve(pGenerator, "Physics:Bones")->m_bIntegerValued);
    SSpineModel::SetInt(pGenerator, "Physics:Bone style", 0);
    EXPECT_TRUE(SSpineModel::Curve(pGenerator, "Physics:Bones")->m_bIntegerValued);
}
