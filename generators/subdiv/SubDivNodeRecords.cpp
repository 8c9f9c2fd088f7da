// The subdivision branch's property schema: the 104 records, the two seeds, the order of the rows,
// which rows show and which are greyed, the tabs, the bone-count rounding and the reactions of a node
// to a changed node-level value.

#include "generators/subdiv/SubDivNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "generators/common/PressedRow.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cfloat>
#include <cstring>
#include <iterator>

namespace
{
// Turns a static table into the schema that subdivision nodes and their generators share, and
// answers the property bar's questions from it. BuildPropertyRecords fills the schema once, and
// the accessors then hand out references to that same object, so it has to run before records are
// read by index. The record number ties everything together: it places a table row in the schema
// and finds a generator's row in its property list. Row visibility on both levels ends in one rule
// that differs just in where the style values come from. Edits to a node's own values are picked
// up in Compute, while presses on a generator's row arrive through a separate callback.
constexpr float c_fMax = FLT_MAX;
// This is 2 to the power of 31, which a float holds exactly; 2147483647 has no exact float value
// and would round to this number anyway.
constexpr float c_fSeedMax = 2147483648.0f;
using C = CSubDivNode;

// One record as the schema lists it. Types: 'B' Boolean, 'I' Integer, 'R' Real. Seed: 0 Spine, 1 Skin,
// -1 none. Curves by preset name (null: no such curve). On change: 'n' recompute the node, 'g' rebuild
// its geometry, 'm' the model only. Options, one letter each: v the curve shows its Variance, V no
// Value control, D distribution profile, M material choices, L list rows, X displacement sources,
// b rebuild the property bar when the node is selected, o update the node's bone rounding, O ambient
// occlusion setting, P plain node-level Boolean.
struct SSubDivRecordRow
{
    // The row's place in the schema. WriteRecord's caller uses it as the index, so the rows of the
    // table may stand in any order, but two rows must not share a number.
    int16_t m_nIndex;
    // The part before the first colon is the group that the tabs select by, and the full name is
    // the key for lookups, so renaming a record also affects those.
    const char* m_szName;
    char m_cType;
    float m_fDefault;
    // Zero means no random spread by default; the Variance control itself depends on the letter v
    // in the options.
    float m_fVariance;
    float m_fMin;
    float m_fMax;
    // Position in the seed name list, and likewise the position GetSeedSlot takes; -1 falls
    // outside it and gives no slot.
    int8_t m_nSeed;
    // The two presets decide which curves the record has. With both null, WriteRecord skips the
    // curve settings, so the letters v, V and D have no effect on such a row.
    const char* m_szParentPreset;
    const char* m_szProfilePreset;
    // A single letter, compared exactly: anything other than n or g sets neither recompute flag.
    char m_cOnChange;
    const char* m_szOptions;
    // Empty except for rows with a fixed set of choices. The position of a name is the stored
    // value, so reordering names changes the meaning of saved models and of the style tests in
    // IsRowShown.
    std::vector<const char*> m_vChoices;
};

// Shortens the many rows whose curve starts from this preset. It is unrelated to the letter M in
// the option strings, which marks material choices.
const char* const M = "Max";

// Read a row as in Spine:Length: a real number, 20 by default with a variance of 5, from 0 up
// without a practical limit, random from the Spine seed, with a parent curve starting at Max, no
// profile curve, a full recompute on change and its Variance shown. Mind that the choice orders
// differ: for the segments' length style 0 is Relative, while for the spine length, the radius and
// the bone style 0 is Absolute.
const SSubDivRecordRow c_aRows[] = {
    // Segments
    {C::eSegmentsAccuracy, "Segments:Accuracy", 'I', 50, 0, 0, 100000, -1, nullptr, nullptr, 'n', "", {}},
    {C::eSegmentsLengthStyle,
     "Segments:Length Style",
     'I',
     1,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "bo",
     {"Relative", "Absolute"}},
    {C::eSegmentsRelativeLength, "Segments:Relative length", 'R', 20, 0, 0, c_fMax, -1, M, M, 'n', "D", {}},
    {C::eSegmentsAbsoluteLength, "Segments:Absolute length", 'I', 20, 0, 1, 100000, -1, M, M, 'n', "D", {}},
    {C::eSegmentsRadial, "Segments:Radial", 'I', 10, 0, 3, 100000, -1, M, M, 'g', "", {}},
    {C::eSegmentsCapRings, "Segments:Cap rings", 'I', 2, 0, 1, 100000, -1, M, M, 'n', "D", {}},
    // Spine
    {C::eSpineLengthStyle,
     "Spine:Length style",
     'I',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "b",
     {"Absolute", "Relative"}},
    {C::eSpineLength, "Spine:Length", 'R', 20, 5, 0, c_fMax, 0, M, nullptr, 'n', "v", {}},
    {C::eSpineLengthPercent, "Spine:Length %", 'R', 0.5f, 0, 0, c_fMax, 0, M, nullptr, 'n', "v", {}},
    {C::eSpineStartAngle, "Spine:Start angle", 'R', 0, 0, 0, 1, 0, M, nullptr, 'n', "v", {}},
    {C::eSpineRoll, "Spine:Roll", 'R', 0, 0, -1, 1, 0, M, M, 'n', "v", {}},
    {C::ePerturbanceEnabled,
     "Spine:Perturbance:Enabled",
     'B',
     1,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "b",
     {}},
    {C::ePerturbanceDisturbance,
     "Spine:Perturbance:Disturbance",
     'R',
     0.1f,
     0.05f,
     -c_fMax,
     c_fMax,
     0,
     M,
     "Linear growth",
     'n',
     "v",
     {}},
    {C::ePerturbanceSeed,
     "Spine:Perturbance:Seed",
     'I',
     15000,
     15000,
     0,
     c_fSeedMax,
     0,
     M,
     nullptr,
     'n',
     "v",
     {}},
    {C::ePerturbanceJinkFrequency,
     "Spine:Perturbance:Jink frequency",
     'R',
     0.05f,
     0,
     0,
     1,
     0,
     M,
     "Round",
     'n',
     "v",
     {}},
    {C::ePerturbanceJinkAmount,
     "Spine:Perturbance:Jink amount",
     'R',
     0.25f,
     0.2f,
     0,
     c_fMax,
     0,
     M,
     "Round",
     'n',
     "v",
     {}},
    {C::ePerturbanceReturn, "Spine:Perturbance:Return", 'R', 0.25f, 0, 0, c_fMax, 0, M, M, 'n', "v", {}},
    // Branch
    {C::eBranchRadiusStyle,
     "Branch:Radius style",
     'I',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "",
     {"Absolute", "Relative"}},
    {C::eBranchAbsoluteRadius,
     "Branch:Absolute radius",
     'R',
     3,
     0.05f,
     0,
     c_fMax,
     1,
     M,
     "Linear decay",
     'n',
     "v",
     {}},
    {C::eBranchRelativeRadius,
     "Branch:Relative radius",
     'R',
     1,
     0.05f,
     0,
     c_fMax,
     1,
     M,
     "Linear decay",
     'n',
     "v",
     {}},
    {C::eIntersectionSmooth,
     "Branch:Intersection:Smooth",
     'R',
     0.5f,
     0.05f,
     0,
     c_fMax,
     1,
     M,
     nullptr,
     'n',
     "v",
     {}},
    {C::eIntersectionUpperSpread,
     "Branch:Intersection:Upper spread",
     'R',
     0,
     0.05f,
     0,
     c_fMax,
     1,
     M,
     nullptr,
     'n',
     "v",
     {}},
    {C::eIntersectionLowerSpread,
     "Branch:Intersection:Lower spread",
     'R',
     0,
     0.05f,
     0,
     c_fMax,
     1,
     M,
     nullptr,
     'n',
     "v",
     {}},
    {C::eIntersectionRelaxScale,
     "Branch:Intersection:Relax scale",
     'R',
     1,
     0,
     0,
     1,
     1,
     M,
     "Exp decay",
     'n',
     "v",
     {}},
    {C::eIntersectionTexturePull,
     "Branch:Intersection:Texture pull",
     'R',
     1,
     0,
     0,
     2,
     -1,
     M,
     nullptr,
     'n',
     "v",
     {}},
    {C::eIntersectionTextureDensity,
     "Branch:Intersection:Texture density",
     'R',
     1,
     0,
     0,
     c_fMax,
     -1,
     M,
     nullptr,
     'n',
     "v",
     {}},
    {C::eFlaresStyle,
     "Branch:Flares:Style",
     'I',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "b",
     {"Standard (external)", "Internal"}},
    {C::eFlaresSeed, "Branch:Flares:Seed", 'I', 15000, 15000, 0, c_fSeedMax, 1, M, nullptr, 'g', "v", {}},
    {C::eFlaresNumber, "Branch:Flares:Number", 'I', 0, 0, 0, c_fMax, 1, M, nullptr, 'g', "v", {}},
    {C::eFlaresBalance, "Branch:Flares:Balance", 'R', 1, 0, 0, 1, 1, M, nullptr, 'g', "v", {}},
    {C::eFlaresLength, "Branch:Flares:Length", 'R', 1, 0, 0, c_fMax, 1, M, M, 'g', "v", {}},
    {C::eFlaresWidth, "Branch:Flares:Width", 'R', 0.5f, 0, 0, c_fMax, 1, M, nullptr, 'g', "v", {}},
    {C::eFlaresHeight, "Branch:Flares:Height", 'R', 3, 0, 0, c_fMax, 1, M, "Linear decay", 'g', "v", {}},
    {C::eFlaresPinch, "Branch:Flares:Pinch", 'R', 0, 0, 0, c_fMax, 1, M, nullptr, 'g', "v", {}},
    {C::eFlaresTwist, "Branch:Flares:Twist", 'R', 0, 0, -c_fMax, c_fMax, 1, M, nullptr, 'g', "v", {}},
    {C::eFlaresContribution, "Branch:Flares:Contribution", 'R', 0, 0, 0, 1, 1, nullptr, M, 'g', "V", {}},
    {C::eBranchCollisionRadiusScale,
     "Branch:Collision radius scale",
     'R',
     1,
     0.05f,
     0,
     2,
     1,
     M,
     M,
     'n',
     "v",
     {}},
    {C::eSqueezeAmount, "Branch:Squeeze:Amount", 'R', 0, 0.05f, 0, 1, 1, M, M, 'n', "v", {}},
    {C::eSqueezeVerticalDampening,
     "Branch:Squeeze:Vertical dampening",
     'R',
     0,
     0.05f,
     0,
     1,
     1,
     M,
     M,
     'n',
     "v",
     {}},
    {C::eContributeToCollections,
     "Branch:Contribute to collections",
     'B',
     1,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "b",
     {}},
    // Cap
    {C::eCapBorder, "Cap:Border", 'R', 0.1f, 0.05f, 0, c_fMax, 1, M, nullptr, 'n', "v", {}},
    {C::eCapOffset, "Cap:Offset", 'R', 0, 0, -c_fMax, c_fMax, 1, M, nullptr, 'n', "v", {}},
    {C::eCapLip, "Cap:Lip", 'R', 0.05f, 0, 0, c_fMax, 1, M, nullptr, 'n', "v", {}},
    {C::eCapLipSharpness, "Cap:Lip sharpness", 'R', 0, 0, 0, 1, 1, M, nullptr, 'n', "v", {}},
    {C::eCapAngle, "Cap:Angle", 'R', 0, 0, -c_fMax, c_fMax, 1, M, nullptr, 'n', "v", {}},
    {C::eCapSlope, "Cap:Slope", 'R', 0, 0, -c_fMax, c_fMax, 1, M, nullptr, 'n', "v", {}},
    // Texture Coordinates
    {C::eUvBaseStyle,
     "Texture Coordinates:Base:Style",
     'I',
     0,
     0,
     0,
     3,
     -1,
     nullptr,
     nullptr,
     'g',
     "",
     {"Relative", "U relative", "V relative", "Absolute"}},
    {C::eUvBaseUTile,
     "Texture Coordinates:Base:U tile",
     'R',
     1,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvBaseVTile, "Texture Coordinates:Base:V tile", 'R', 1, 0, -c_fMax, c_fMax, 1, M, M, 'g', "v", {}},
    {C::eUvBaseUOffset,
     "Texture Coordinates:Base:U offset",
     'R',
     0,
     1,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvBaseVOffset,
     "Texture Coordinates:Base:V offset",
     'R',
     0,
     1,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvBaseTwist,
     "Texture Coordinates:Base:Twist",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvBaseFlipTwist,
     "Texture Coordinates:Base:Flip twist",
     'B',
     1,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'g',
     "",
     {}},
    {C::eUvDetailStyle,
     "Texture Coordinates:Detail:Style",
     'I',
     0,
     0,
     0,
     3,
     -1,
     nullptr,
     nullptr,
     'g',
     "",
     {"Relative", "U relative", "V relative", "Absolute"}},
    {C::eUvDetailUTile,
     "Texture Coordinates:Detail:U tile",
     'R',
     1,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailVTile,
     "Texture Coordinates:Detail:V tile",
     'R',
     1,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     M,
     'g',
     "v",
     {}},
    {C::eUvDetailUOffset,
     "Texture Coordinates:Detail:U offset",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailVOffset,
     "Texture Coordinates:Detail:V offset",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailTwist,
     "Texture Coordinates:Detail:Twist",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailFlipTwist,
     "Texture Coordinates:Detail:Flip twist",
     'B',
     1,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'g',
     "",
     {}},
    {C::eUvDetailClampStyle,
     "Texture Coordinates:Detail:Clamp:Style",
     'I',
     0,
     0,
     0,
     3,
     -1,
     nullptr,
     nullptr,
     'g',
     "",
     {"Both", "U", "V", "Neither"}},
    {C::eUvDetailClampLeft,
     "Texture Coordinates:Detail:Clamp:Left",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailClampRight,
     "Texture Coordinates:Detail:Clamp:Right",
     'R',
     1,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailClampBottom,
     "Texture Coordinates:Detail:Clamp:Bottom",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailClampTop,
     "Texture Coordinates:Detail:Clamp:Top",
     'R',
     1,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eUvDetailStart,
     "Texture Coordinates:Detail:Start",
     'I',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'g',
     "",
     {"From bottom", "From top"}},
    {C::eUvCapCoverage, "Texture Coordinates:Cap:Coverage", 'R', 1, 0, 0.01f, 1, 1, M, nullptr, 'g', "v", {}},
    {C::eUvCapAngle, "Texture Coordinates:Cap:Angle", 'R', 0, 0, -1, 1, 1, M, nullptr, 'g', "v", {}},
    // Materials
    {C::eMaterialsBranch, "Materials:Branch", 'I', 0, 0, 0, 1, 1, nullptr, nullptr, 'n', "ML", {}},
    {C::eMaterialsCap, "Materials:Cap", 'I', 0, 0, 0, 1, 1, nullptr, nullptr, 'n', "ML", {}},
    // Displacement
    {C::eDisplacementBranchSource,
     "Displacement:Branch:Source",
     'I',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'g',
     "X",
     {}},
    {C::eDisplacementBranchMapping,
     "Displacement:Branch:Mapping",
     'I',
     1,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'g',
     "",
     {"Use base tex coords", "Override base tex coords"}},
    {C::eDisplacementBranchAmount,
     "Displacement:Branch:Amount",
     'R',
     0.5f,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     M,
     'g',
     "v",
     {}},
    {C::eDisplacementBranchDirectionOffset,
     "Displacement:Branch:Direction offset",
     'R',
     0,
     0,
     0,
     1,
     1,
     M,
     M,
     'g',
     "v",
     {}},
    {C::eDisplacementBranchUTile,
     "Displacement:Branch:U tile",
     'I',
     1,
     0,
     0,
     100000,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementBranchVTile,
     "Displacement:Branch:V tile",
     'R',
     1,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementBranchUOffset,
     "Displacement:Branch:U offset",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementBranchVOffset,
     "Displacement:Branch:V offset",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementBranchOffset,
     "Displacement:Branch:Offset",
     'R',
     0,
     0,
     -1,
     1,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementCapSource,
     "Displacement:Cap:Source",
     'I',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'g',
     "X",
     {}},
    {C::eDisplacementCapAmount,
     "Displacement:Cap:Amount",
     'R',
     0.25f,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     M,
     'g',
     "v",
     {}},
    {C::eDisplacementCapUOffset,
     "Displacement:Cap:U offset",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementCapVOffset,
     "Displacement:Cap:V offset",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementCapUvTile,
     "Displacement:Cap:UV tile",
     'R',
     1,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    {C::eDisplacementCapAngle,
     "Displacement:Cap:Angle",
     'R',
     0,
     0,
     -c_fMax,
     c_fMax,
     1,
     M,
     nullptr,
     'g',
     "v",
     {}},
    // Wind
    {C::eWindApply, "Wind:Apply", 'B', 0, 0, 0, 1, -1, nullptr, nullptr, 'n', "", {}},
    {C::eWindWeight, "Wind:Weight", 'R', 1, 0, -c_fMax, c_fMax, 0, M, "Exp growth", 'n', "v", {}},
    {C::eWindRotation, "Wind:Rotation", 'R', 0, 1, -c_fMax, c_fMax, 0, M, nullptr, 'n', "v", {}},
    // Ambient Occlusion
    {C::eAoOffset,
     "Ambient Occlusion:Offset",
     'R',
     0.3f,
     0,
     -c_fMax,
     c_fMax,
     -1,
     nullptr,
     nullptr,
     'm',
     "O",
     {}},
    {C::eAoContrast, "Ambient Occlusion:Contrast", 'R', 1, 0, 0, c_fMax, -1, nullptr, nullptr, 'm', "O", {}},
    {C::eAoMin, "Ambient Occlusion:Min", 'R', 0.3f, 0, 0, 1, -1, nullptr, nullptr, 'm', "O", {}},
    {C::eAoMax, "Ambient Occlusion:Max", 'R', 1, 0, 0, 1, -1, nullptr, nullptr, 'm', "O", {}},
    // Hand Drawn
    {C::eHandDrawnToggle,
     "Hand Drawn:Toggle hand drawn",
     'B',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "oP",
     {}},
    {C::eHandDrawnNewCurveFit,
     "Hand Drawn:New:Curve fit",
     'R',
     0.75f,
     0,
     0,
     c_fMax,
     -1,
     M,
     nullptr,
     'm',
     "",
     {}},
    {C::eHandDrawnNewControlPointStyle,
     "Hand Drawn:New:Control point style",
     'I',
     0,
     0,
     0,
     2,
     -1,
     nullptr,
     nullptr,
     'n',
     "",
     {"Corner", "Linear", "Smooth"}},
    {C::eHandDrawnResampleCurveFit,
     "Hand Drawn:Resample:Curve fit scalar",
     'R',
     1,
     0,
     0,
     c_fMax,
     -1,
     M,
     nullptr,
     'm',
     "",
     {}},
    {C::eHandDrawnResampleControlPointStyle,
     "Hand Drawn:Resample:Control point style",
     'I',
     0,
     0,
     0,
     2,
     -1,
     nullptr,
     nullptr,
     'n',
     "",
     {"Corner", "Linear", "Smooth"}},
    // Physics
    {C::ePhysicsBones, "Physics:Bones", 'I', 1, 0, 0, 100000, -1, M, M, 'm', "D", {}},
    {C::ePhysicsBoneStyle,
     "Physics:Bone style",
     'I',
     0,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     'n',
     "o",
     {"Absolute", "Relative"}},
    {C::ePhysicsBreakableChance, "Physics:Breakable chance", 'R', 0, 0, 0, 1, -1, M, "Min", 'g', "v", {}},
    {C::ePhysicsDensity, "Physics:Density", 'R', 1, 0.1f, 0, c_fMax, 0, M, M, 'g', "v", {}},
    {C::ePhysicsRadiusScalar, "Physics:Radius scalar", 'R', 1, 0, 0.001f, c_fMax, -1, M, M, 'g', "", {}},
    {C::ePhysicsLengthScalar, "Physics:Length scalar", 'R', 1, 0, 0, 1, -1, M, nullptr, 'g', "", {}},
    // Lightmap
    {C::eLightmapWeight, "Lightmap:Weight", 'R', 1, 0, 0, c_fMax, 1, M, "Droop", 'n', "vD", {}},
};

// Compares the number of rows with the record count. A number used twice, which would leave
// another record blank, passes this test.
static_assert(std::size(c_aRows) == CSubDivNode::c_nRecordCount);

// The order in which the generator and each node create their rows.
const int32_t c_anOrder[] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   9,  10, 11, 12, 14, 15, 16, 13, 88,
                             89, 90, 91, 92, 17, 18, 19,  100, 20,  23, 21, 22, 24, 25, 26, 28, 29, 30,
                             31, 32, 33, 34, 27, 35, 101, 102, 103, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                             45, 46, 47, 48, 61, 49, 50,  51,  52,  53, 54, 55, 56, 57, 58, 59, 60, 63,
                             62, 64, 65, 66, 67, 68, 69,  70,  71,  72, 73, 74, 75, 76, 77, 78, 79, 80,
                             81, 82, 83, 84, 85, 86, 87,  94,  93,  97, 98, 96, 95, 99};

// Holds the length of the order list to the record count, so a new record has to be given a place
// here too. The list is by record number: 13, for instance, comes after 16 and just before 88.
static_assert(std::size(c_anOrder) == CSubDivNode::c_nRecordCount);

// The test is case-sensitive, which the option letters rely on: v and V, or o and O, mean
// different things. Do not ask for a zero character, since strchr finds the string's terminator
// and the answer would be true.
bool Has(const char* szLetters, char c)
{
    return std::strchr(szLetters, c) != nullptr;
}

// Translates one table row into a schema record. The base call must come first, because the curve
// settings below depend on the curve flags of the finished base.
void WriteRecord(const SSubDivRecordRow& rRow, SPropertyRecord& rRecord)
{
    // A missing preset is passed on as 0, and KindCurvePreset is not asked about a null name.
    WriteKindRecordBase(
        rRow.m_szName, rRow.m_cType, rRow.m_fDefault, rRow.m_fVariance, rRow.m_fMin, rRow.m_fMax,
        rRow.m_nSeed, rRow.m_szParentPreset != nullptr ? KindCurvePreset(rRow.m_szParentPreset) : 0,
        rRow.m_szProfilePreset != nullptr ? KindCurvePreset(rRow.m_szProfilePreset) : 0, rRecord);
    const char* f = rRow.m_szOptions;
    // One curve of either kind is enough for the curve settings. Flares:Contribution has just a
    // profile curve and the letter V, so both its Variance and its Value control are off.
    if (rRecord.m_bParentCurves || rRecord.m_bProfileCurve)
    {
        rRecord.m_bCurveValued = true;
        rRecord.m_bShowVariance = Has(f, 'v');
        rRecord.m_bShowValue = !Has(f, 'V');
        rRecord.m_bCurveOptionA = Has(f, 'D');
    }
    rRecord.m_vChoiceNames.assign(rRow.m_vChoices.begin(), rRow.m_vChoices.end());
    // At most one of these two flags is set, since a row has a single change letter. A row marked
    // m sets neither and so reaches only the model in Compute.
    rRecord.m_bRecomputeNode = rRow.m_cOnChange == 'n';
    rRecord.m_bRecomputeGeometry = rRow.m_cOnChange == 'g';
    rRecord.m_bRefreshWhenSelected = Has(f, 'b');
    rRecord.m_bAssetChoice = Has(f, 'M');
    rRecord.m_bMaterialList = Has(f, 'L');
    rRecord.m_bDisplacementSource = Has(f, 'X');
    rRecord.m_bPrepassEdit = Has(f, 'O');
    rRecord.m_bPlainBoolean = Has(f, 'P');
}

// Which records update the node's bone rounding after a change.
bool UpdatesBoneRounding(int32_t nRecord)
{
    // Searches by record number because the position in the table need not equal it. The letter o
    // is on three rows: the segments' length style, the hand-drawn switch and the bone style. An
    // unknown number gives false.
    for (const SSubDivRecordRow& rRow : c_aRows)
        if (rRow.m_nIndex == nRecord)
            return Has(rRow.m_szOptions, 'o');
    return false;
}

// The single way to the shared schema in this code. The reference is writable, so a change made
// through it is seen by every other user of the schema.
SKindSchema& SubDivSchema()
{
    return KindSchema<CSubDivNode>();
}

// Relies on the generator's list starting with this kind's records in record order. A negative
// number becomes a huge unsigned one in the cast, so it fails the same range test as a number past
// the end and gives null.
EyeProperty* GeneratorRow(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    return static_cast<size_t>(nRecord) < vProperties.size() ? vProperties[static_cast<size_t>(nRecord)]
                                                             : nullptr;
}

int32_t GeneratorInt(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    // A missing row reads as 0, the first choice of a style. For the segments' length style that
    // means Relative, although the table's default is 1.
    EyeProperty* pProperty = GeneratorRow(vProperties, nRecord);
    return pProperty != nullptr ? pProperty->GetInt() : 0;
}

bool GeneratorBool(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    EyeProperty* pProperty = GeneratorRow(vProperties, nRecord);
    // A missing switch counts as off, which for perturbance means its rows are greyed.
    if (pProperty == nullptr)
        return false;
    // Refreshed before reading so that the answer follows the property's present state.
    pProperty->Refresh();
    return pProperty->GetBool();
}

// The rows hidden by the style choices and the perturbance rows greyed while perturbance is off, for
// the record the property belongs to (-1: none of this kind's records).
struct SSubDivStyles
{
    // These initial values equal the defaults in the table. Both visibility methods overwrite all
    // four before the struct is used.
    int32_t m_nSegmentsLengthStyle = 1;
    int32_t m_nSpineLengthStyle = 0;
    int32_t m_nRadiusStyle = 0;
    bool m_bPerturbance = true;
};

// Does more than answer: for three perturbance rows it also switches editing on or off. The
// property must not be null there, which both callers make sure of first.
bool IsRowShown(int32_t nRecord, const SSubDivStyles& rStyles, EyeProperty* pProperty)
{
    switch (nRecord)
    {
    case C::ePerturbanceDisturbance:
    case C::ePerturbanceJinkAmount:
    case C::ePerturbanceJinkFrequency:
        // These rows stay in view and are greyed instead of hidden, so their values can still be
        // read while perturbance is off.
        pProperty->SetEditable(rStyles.m_bPerturbance);
        return true;
    // Each pair is tested against the other row's style, so a value that is neither 0 nor 1 shows
    // both rows instead of hiding both. For segments, 1 means Absolute and hides the relative
    // length.
    case C::eSegmentsRelativeLength:
        return rStyles.m_nSegmentsLengthStyle != 1;
    case C::eSegmentsAbsoluteLength:
        return rStyles.m_nSegmentsLengthStyle != 0;
    // Here the numbers run the other way from the segments: 0 is Absolute, so style 1 hides this
    // row and shows the percentage.
    case C::eSpineLength:
        return rStyles.m_nSpineLengthStyle != 1;
    case C::eSpineLengthPercent:
        return rStyles.m_nSpineLengthStyle != 0;
    // The radius follows the spine's numbering: with style 0 the relative radius is hidden and the
    // absolute one shown.
    case C::eBranchRelativeRadius:
        return rStyles.m_nRadiusStyle != 0;
    case C::eBranchAbsoluteRadius:
        return rStyles.m_nRadiusStyle != 1;
    // Hidden whatever the styles are. The record still exists, with its default of 0, and keeps
    // its number and its place in the order.
    case C::ePhysicsBreakableChance:
        return false;
    default:
        return true;
    }
}

// Finds a record number from a stored property name, or -1 for a name that is not in this kind's
// schema. Callers take -1 as the sign to leave the property to the base class.
int32_t RecordOfName(const std::string& strName)
{
    const TPropertyRecordMap& rMap = SubDivSchema().m_mapRecords;
    auto it = rMap.find(strName);
    if (it != rMap.end())
        return it->second;
    // The map is filled by the node factory; a schema read before that finds the record by name.
    const TPropertyRecords& vRecords = SubDivSchema().m_vRecords;
    // A linear search over all records, giving the same numbers as the map would because a
    // record's position is its number.
    for (size_t i = 0; i < vRecords.size(); ++i)
        if (vRecords[i].m_strName == strName)
            return static_cast<int32_t>(i);
    return -1;
}

// Sets the flag before notifying, so whoever reacts to the notice already sees the new rounding.
void SetBonesRounding(CSplineProperty* pCurve, bool bRound)
{
    pCurve->SetHalfOffsetFlag(bRound);
    pCurve->NotifyChanged();
}
} // namespace

// Read access for code outside the class. The list is empty until BuildPropertyRecords has run.
const TPropertyRecords& GetSubDivPropertyRecords()
{
    return SubDivSchema().m_vRecords;
}

const std::vector<std::string>& CSubDivNode::GetRandomSeedNames()
{
    return SubDivSchema().m_vSeedNames;
}

// Hands out the shared records themselves, not a copy, so writing to them changes the schema for
// each node of this kind. Indexing with a record constant needs a schema that has been built.
TPropertyRecords& CSubDivNode::GetPropertyRecords()
{
    return SubDivSchema().m_vRecords;
}

const std::vector<int32_t>& CSubDivNode::GetPropertyOrder()
{
    return SubDivSchema().m_vOrder;
}

TPropertyRecordMap& CSubDivNode::GetPropertyRecordMap()
{
    return SubDivSchema().m_mapRecords;
}

// Gives the place of a seed in this node, or null for a position outside the list, -1 included.
// The pointer leads into a vector, so it must not be kept across a change of the vector's size.
uint32_t* CSubDivNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || static_cast<size_t>(nSeedPosition) >= m_vSeeds.size())
        return nullptr;
    return &m_vSeeds[static_cast<size_t>(nSeedPosition)];
}

void CSubDivNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = SubDivSchema();
    // Makes repeated calls harmless: records that exist are neither rebuilt nor moved, and
    // references handed out earlier remain good.
    if (!rSchema.m_vRecords.empty())
        return;
    // The order is fixed by the table, where seed 0 stands for Spine and 1 for Skin. Swapping the
    // names would tie each value to the wrong seed.
    rSchema.m_vSeedNames.assign({"Random Seeds:Spine", "Random Seeds:Skin"});
    // The full size is set up first because the rows are then written by number, not appended. A
    // number outside the count would write past the end.
    rSchema.m_vRecords.assign(c_nRecordCount, SPropertyRecord());
    for (const SSubDivRecordRow& rRow : c_aRows)
        WriteRecord(rRow, rSchema.m_vRecords[static_cast<size_t>(rRow.m_nIndex)]);
    AddKindHelpTexts("SubDivNode", rSchema.m_vRecords);
    rSchema.m_vOrder.assign(std::begin(c_anOrder), std::end(c_anOrder));
    // Comes last, since the check is given the schema with records, seed names and order all in
    // place.
    CheckKindSchema(rSchema, c_nRecordCount, "SubDivNode", GetName());
}

// ---- Change reactions ---------------------------------------------------------------------------------

bool CSubDivNode::HasRecordChangeEffects() const
{
    return true;
}

void CSubDivNode::Compute()
{
    // While the properties are being refreshed, the base step is skipped as well, so values
    // written by that refresh are not taken for edits by the user.
    if (m_bRefreshingProperties)
        return;
    CNode::Compute();
    // A node without properties of its own has no edited values to look for, so the base class's
    // work is all there is.
    if (!m_bHasNodeProperties)
        return;
    TPropertyRecords& vRecords = GetPropertyRecords();
    // Two limits apply, the number of records and the number of derived values, so the scan stays
    // within both.
    for (size_t r = 0; r < vRecords.size() && static_cast<int32_t>(r) < m_nNumDerivedValues; ++r)
    {
        const SPropertyRecord& rRecord = vRecords[r];
        EyeProperty* pProperty = GetRecordProperty(rRecord);
        // Records without a property on this node are passed over, as are those whose property has
        // not changed.
        if (pProperty == nullptr || !RecordPropertyChanged(pProperty))
            continue;
        // Only the first changed record reacts: one change per call is what the bar sends.
        if (rRecord.m_bRecomputeNode || rRecord.m_bRecomputeGeometry)
        {
            // The node's own invalidation only: the cage ancestor is invalidated here, once, also
            // when the edit arrives during a compute pass.
            if (rRecord.m_bRecomputeNode)
                CNode::Invalidate();
            else
                CNode::InvalidateGeometry();
            // The cage ancestor gets the full invalidation even when this node needs just new
            // geometry. For example, a change to Flares:Width rebuilds this node's geometry but
            // recomputes the ancestor.
            if (CNode* pCage = FindCageAncestor())
                pCage->Invalidate();
        }
        // Outside the recompute test on purpose of the m rows: an ambient occlusion value
        // invalidates no node, yet the model must still take notice.
        if (CTreeModel* pModel = GetTreeModel())
            pModel->SetNeedsCompute();
        // Runs for the three rows with the letter o, whose change can alter whether the bone count
        // is rounded.
        if (UpdatesBoneRounding(static_cast<int32_t>(r)))
            RefreshPropertyLabels();
        // Rows with the letter b can show or hide other rows, so the bar has to be laid out again.
        // An unselected node is not on display and needs no request.
        if (rRecord.m_bRefreshWhenSelected && IsSelected() && g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(true, false);
        break;
    }
}

bool CSubDivNode::IsDrivingProperty(EyeProperty* pProperty)
{
    // Compares the property object, not its name, so a generator's row of the same name does not
    // match here. The check for node properties comes first and spares the lookup when there are
    // none.
    if (m_bHasNodeProperties && pProperty != nullptr &&
        pProperty == FindProperty(GetPropertyRecords()[eHandDrawnToggle].m_strName))
        return true;
    return CNode::IsDrivingProperty(pProperty);
}

bool CSubDivNode::IsStructuralProperty(EyeProperty* pProperty)
{
    // Goes by the stored name, so unlike the test above it matches the switch on a node and on a
    // generator alike. The literal has to stay equal to the name in the table.
    if (pProperty != nullptr && pProperty->GetStoredName() == "Hand Drawn:Toggle hand drawn")
        return true;
    return CNode::IsStructuralProperty(pProperty);
}

// ---- Rows and tabs --------------------------------------------------------------------------------------

bool CSubDivNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return true;
    const int32_t nRecord = RecordOfName(std::string(pProperty->GetStoredName()));
    // Knowing the name is not enough: the property must also be this node's own object. A row of
    // the same name that belongs to something else, or a node without its own properties, is left
    // to the base class, because this node's styles would not apply to it.
    if (nRecord < 0 || !m_bHasNodeProperties ||
        pProperty != FindProperty(std::string(pProperty->GetStoredName())))
        return CNode::IsPropertyVisible(pProperty);
    SSubDivStyles sStyles;
    // The styles are read from the node's values on each call, so a changed choice takes effect
    // the next time the rows are asked about.
    sStyles.m_nSegmentsLengthStyle = GetValueChoice(eSegmentsLengthStyle);
    sStyles.m_nSpineLengthStyle = GetValueChoice(eSpineLengthStyle);
    sStyles.m_nRadiusStyle = GetValueChoice(eBranchRadiusStyle);
    sStyles.m_bPerturbance = GetValueBool(ePerturbanceEnabled);
    return IsRowShown(nRecord, sStyles, pProperty);
}

bool CSubDivNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                             const TGeneratorProperties& vGeneratorProperties, bool bDisplay)
{
    if (pProperty == nullptr)
        return true;
    int32_t nRecord = -1;
    // The position in the list is the record number, so no name is compared. The second limit
    // leaves out rows that follow this kind's records; they stay at -1 and go to the base class.
    for (size_t i = 0; i < vGeneratorProperties.size() && i < static_cast<size_t>(c_nRecordCount); ++i)
        if (vGeneratorProperties[i] == pProperty)
            nRecord = static_cast<int32_t>(i);
    if (nRecord < 0)
        return CNode::IsGeneratorPropertyVisible(pProperty, vGeneratorProperties, bDisplay);
    SSubDivStyles sStyles;
    // Reads the generator's own rows rather than any node's values, as nodes under it may have
    // values of their own.
    sStyles.m_nSegmentsLengthStyle = GeneratorInt(vGeneratorProperties, eSegmentsLengthStyle);
    sStyles.m_nSpineLengthStyle = GeneratorInt(vGeneratorProperties, eSpineLengthStyle);
    sStyles.m_nRadiusStyle = GeneratorInt(vGeneratorProperties, eBranchRadiusStyle);
    sStyles.m_bPerturbance = GeneratorBool(vGeneratorProperties, ePerturbanceEnabled);
    return IsRowShown(nRecord, sStyles, pProperty);
}

void CSubDivNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                  const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    // The generation tab is left out in edit modes of 1 and above, and also when there is no
    // application object.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    // Each filter lists row groups separated by a bar. Groups may appear in several tabs: Segments
    // is in three of them and Wind is in both Spine and Animation.
    vTabs.push_back({"Spine", "Segments:|Spine:|Forces:|Wind:", "", ""});
    vTabs.push_back({"Branch", "Segments:|Branch:", "", ""});
    vTabs.push_back({"Cap", "Segments:|Cap:|Texture Coordinates:Cap", "", ""});
    vTabs.push_back({"Material", "Texture|Material|Normal|Ambient|Light", "", ""});
    vTabs.push_back({"Animation", "Wind:|Growth:", "", ""});
}

// ---- The hand-drawn switch and the bone rounding -----------------------------------------------------

void CSubDivNode::OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                             const TGeneratorProperties& vGeneratorProperties)
{
    // Loading a document or undoing a step also changes the switch, but the drawn state is being
    // restored at the same time; reacting here would toggle it a second time.
    if (pProperty == nullptr || IsLoadingDocument() || IsRestoringUndo())
        return;
    // Other rows need nothing from this method. If the list has no switch row, the comparison is
    // with null and fails, as pProperty is known not to be null.
    if (pProperty != GeneratorRow(vGeneratorProperties, eHandDrawnToggle))
        return;
    // The pressed row decides which generator is meant; this node's own generator is passed along
    // as the second argument. If none is found, the model stays null and nothing is toggled.
    CGenerator* pGenerator = GeneratorOfPressedRow(pProperty, m_pGenerator);
    if (CTreeModel* pModel = pGenerator != nullptr ? pGenerator->GetTreeModel() : nullptr)
        pModel->ToggleHandDrawn(pGenerator);
}

void CSubDivNode::OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties)
{
    EyeProperty* pBones = GeneratorRow(vGeneratorProperties, ePhysicsBones);
    // The test for a spline property must stay ahead of the static cast, which checks nothing
    // itself.
    if (pBones == nullptr || !pBones->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pBones);
    // Rounds for each bone style except 1, Relative, where the value counts bones per length and
    // may be a fraction. A missing style row reads as 0 and therefore rounds.
    SetBonesRounding(pCurve, GeneratorInt(vGeneratorProperties, ePhysicsBoneStyle) != 1);
    // Replaces the curve's limits, so the 100000 given for this record in the table does not bound
    // the value range of the generator's curve.
    pCurve->m_fValueMin = 0.0f;
    pCurve->m_fValueMax = FLT_MAX;
    // A second notice is needed because SetBonesRounding sent its own before the limits were
    // changed.
    pCurve->NotifyChanged();
}

// The node's counterpart to OnGeneratorPropertiesApplied: it brings the rounding of the node's own
// bone curve in line with its bone style and leaves the curve's limits alone. Compute calls it
// after a change to one of the rows marked o, and a node without its own properties has nothing to
// adjust.
void CSubDivNode::RefreshPropertyLabels()
{
    if (!m_bHasNodeProperties || m_apNodeProperties == nullptr)
        return;
    EyeProperty* pBones = FindProperty(GetPropertyRecords()[ePhysicsBones].m_strName);
    if (pBones == nullptr || !pBones->IsSplineProperty())
        return;
    // The same rule as the generator's row: a count rounds, a per-length value does not.
    SetBonesRounding(static_cast<CSplineProperty*>(pBones), GetValueChoice(ePhysicsBoneStyle) != 1);
    // Asks for a new property bar because the displayed bone value may now be rounded differently.
    // This applies to a selected node, whichever row led to the call.
    if (IsSelected() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}
