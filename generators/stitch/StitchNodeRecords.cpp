// The stitch's property schema: the 83 records in creation order, the property tabs, the visibility of
// node and generator rows by style, and the change pass that turns changed node values into recomputes.

#include "generators/stitch/StitchNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <cfloat>
#include <cstring>
#include <iterator>

namespace
{
// Builds the property schema that stitches share from a constant table, and answers from it which
// rows and tabs the property bar shows. BuildPropertyRecords has to run first; the accessors, the
// name lookup and Compute then read the same schema. The record index ties the parts together: it
// is the position in m_vRecords, the value found in the name map and the number compared with
// enumerators such as eStyle. The visibility methods go from a property's name to its index, while
// Compute goes from a record to the node's property and lets the record's flags choose what to
// invalidate.
constexpr float c_fMax = FLT_MAX;

// One record as the table below gives it: the record index, name, label (null: none), type ('B', 'I',
// 'R'), default, range, the parent-level and profile curve presets (0: no such curve), the five flag
// bytes, the choices with their stored values, and whether the choices are the blend masks.
struct SStitchRecordRow
{
    // Used unchecked as the subscript into m_vRecords, so it must lie between 0 and c_nRecordCount
    // - 1 and must not occur twice. It is independent of the row's position in the table: the
    // first row has index 82.
    int16_t m_nIndex;
    // The key for lookups and for the prefix tests in the visibility methods. Changing a prefix
    // such as "Snap Region:" or "Weld:" here also changes which rows those tests hide.
    const char* m_szName;
    // May place a row in another group than its name does: "Blend Region:Height" is labelled
    // "Settings:Height". When null, the label stays as WriteKindRecordBase left it.
    const char* m_szLabel;
    char m_cType;
    float m_fDefault;
    // The range is taken from here unless the row has stored choice values or mask choices;
    // WriteStitchRecord then works it out from those, and the 0 to 1 given in such rows is
    // overwritten.
    float m_fMin;
    float m_fMax;
    int32_t m_nParentPreset;
    int32_t m_nProfilePreset;
    // Bits are combined by addition: 0xE1 is 0x80 + 0x40 + 0x20 + 0x01, a row with a visible value
    // and a profile curve whose change affects both node and geometry. The meaning of the bits is
    // listed at WriteStitchRecord.
    uint8_t m_auFlags[5];
    std::vector<const char*> m_vChoices;
    // Paired by position with m_vChoices, so both lists must have the same length and order. For
    // "Settings:Style" the first choice, "Bake", stores 5 and the third, "Wrap", stores 0.
    std::vector<int32_t> m_vChoiceValues;
    // When set, the names come from CTreeModel and both choice lists of the row are ignored.
    bool m_bMaskChoices;
};

// In creation order: the position in this table is the property's place in the bar.
const SStitchRecordRow c_aStitchRows[] = {
    {82,
     "Settings:Locked",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {79,
     "Settings:Enabled",
     nullptr,
     'B',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {16,
     "Settings:Style",
     nullptr,
     'I',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xF0, 0x80, 0x01, 0x01, 0x00},
     {"Bake", "Band", "Wrap", "Cut", "Disabled"},
     {5, 1, 0, 2, 3},
     false},
    {64,
     "Settings:In place",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {1,
     "Blend Region:Height",
     "Settings:Height",
     'R',
     0.05f,
     0.001f,
     c_fMax,
     0,
     1,
     {0xE1, 0x00, 0x00, 0x01, 0x08},
     {},
     {},
     false},
    {2,
     "Blend Region:Clearance",
     "Settings:Clearance",
     'R',
     1.2f,
     1.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x08},
     {},
     {},
     false},
    {65,
     "Blend Region:Clearance spread",
     "Settings:Clearance spread",
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x08},
     {},
     {},
     false},
    {81,
     "Settings:Loop tolerance scale",
     nullptr,
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x08},
     {},
     {},
     false},
    {71,
     "Settings:Weld threshold",
     nullptr,
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x08},
     {},
     {},
     false},
    {74,
     "Settings:Weld Scale:Position",
     nullptr,
     'R',
     1.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x08},
     {},
     {},
     false},
    {75,
     "Settings:Weld Scale:UV",
     nullptr,
     'R',
     1.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x08},
     {},
     {},
     false},
    {7,
     "Settings:Tools:Center",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {58,
     "Settings:Tools:Align length scale",
     nullptr,
     'R',
     1.0f,
     0.0f,
     1.0f,
     0,
     5,
     {0xF1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {56,
     "Settings:Tools:Align with parent (short branch)",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {72,
     "Settings:Tools:Align with parent (medium branch)",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {73,
     "Settings:Tools:Align with parent (long branch)",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {8,
     "Settings:Tools:Orient to look vector",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {57,
     "Settings:Tools:Reset",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {59,
     "Settings:Tools:Copy placement",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {60,
     "Settings:Tools:Paste placement",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {9,
     "Blend Region:Opacity:Enable",
     "Wrap:Opacity:Enable",
     'B',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {6,
     "Blend Region:Opacity:Fade",
     "Wrap:Opacity:Fade",
     'R',
     1.0f,
     -c_fMax,
     c_fMax,
     0,
     5,
     {0xC1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {3,
     "Blend Region:Opacity:Noise:Amount",
     "Wrap:Opacity:Noise:Amount",
     'R',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {4,
     "Blend Region:Opacity:Noise:Scale",
     "Wrap:Opacity:Noise:Scale",
     'R',
     1.0f,
     -c_fMax,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {12,
     "Blend Region:Opacity:Noise:Seed",
     "Wrap:Opacity:Noise:Seed",
     'I',
     15000.0f,
     0.0f,
     30000.0f,
     0,
     0,
     {0xB0, 0x00, 0x00, 0x01, 0x02},
     {},
     {},
     false},
    {5,
     "Blend Region:Opacity:Noise:Contrast",
     "Wrap:Opacity:Noise:Contrast",
     'R',
     1.0f,
     -c_fMax,
     c_fMax,
     0,
     12,
     {0xC1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {34,
     "Blend Region:Texture Blend:Noise scale",
     "Wrap:Texture Blend:Noise scale",
     'R',
     10.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0x30, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {35,
     "Blend Region:Texture Blend:Pinch",
     "Wrap:Texture Blend:Pinch",
     'R',
     0.1f,
     0.0f,
     1.0f,
     0,
     0,
     {0x30, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {36,
     "Blend Region:Texture Blend:Normal map amount",
     "Wrap:Texture Blend:Normal map amount",
     'R',
     0.3f,
     0.0f,
     c_fMax,
     0,
     0,
     {0x30, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {37,
     "Blend Region:Texture Blend:Normal map sharpness",
     "Wrap:Texture Blend:Normal map sharpness",
     'R',
     0.15f,
     0.0f,
     1.0f,
     0,
     0,
     {0x30, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {38,
     "Blend Region:Texture Blend:Custom map amount",
     "Wrap:Texture Blend:Custom map amount",
     'R',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0x30, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {39,
     "Blend Region:Texture Blend:5",
     "Wrap:Texture Blend:5",
     'R',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0x30, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {40,
     "Blend Region:Texture Blend:Sharpness",
     "Wrap:Texture Blend:Sharpness",
     'R',
     0.1f,
     0.0f,
     1.0f,
     0,
     0,
     {0x30, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {41,
     "Blend Region:Texture Blend:Randomize",
     "Wrap:Texture Blend:Randomize",
     'B',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x09, 0x00},
     {},
     {},
     false},
    {10,
     "Blend Region:Geometry:Seal",
     "Wrap:Geometry:Seal",
     'R',
     0.0f,
     0.0f,
     1.0f,
     0,
     4,
     {0xE1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {13,
     "Blend Region:Geometry:Minimum gap",
     "Wrap:Geometry:Minimum gap",
     'R',
     0.0f,
     0.0f,
     1.0f,
     0,
     10,
     {0xE1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {0,
     "Blend Region:Geometry:Child shaping",
     "Wrap:Geometry:Child shaping",
     'R',
     1.0f,
     0.001f,
     c_fMax,
     0,
     5,
     {0xE1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {15,
     "Blend Region:Geometry:Segments",
     "Wrap:Geometry:Segments",
     'I',
     1.0f,
     1.0f,
     15.0f,
     0,
     1,
     {0xF5, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {11,
     "Blend Region:Geometry:Tesselate",
     "Wrap:Geometry:Tesselate",
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {43,
     "Band Region:Enable",
     "Band:Enable",
     'B',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {33,
     "Band Region:Geometry:Segments",
     "Band:Geometry:Segments",
     'I',
     1.0f,
     1.0f,
     15.0f,
     0,
     1,
     {0xF5, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {44,
     "Band Region:Geometry:Overlap",
     "Band:Geometry:Overlap",
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     12,
     {0xC1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {28,
     "Band Region:Geometry:Tesselate",
     "Band:Geometry:Tesselate",
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {76,
     "Band Region:Geometry:Child radius scale",
     "Band:Geometry:Child radius scale",
     'R',
     1.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {61,
     "Band Region:Geometry:UV style",
     "Band:Geometry:UV:Style",
     'I',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {"Make new maps", "Use existing maps"},
     {0, 1},
     false},
    {62,
     "Band Region:Geometry:U shift",
     "Band:Geometry:UV:U shift",
     'R',
     0.0f,
     -c_fMax,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {63,
     "Band Region:Geometry:V Scale",
     "Band:Geometry:UV:V Scale",
     'R',
     1.0f,
     -c_fMax,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {31,
     "Band Region:Geometry:Pinch V:Low",
     "Band:Geometry:UV:Pinch V:Low",
     'R',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {32,
     "Band Region:Geometry:Pinch V:High",
     "Band:Geometry:UV:Pinch V:High",
     'R',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {30,
     "Band Region:Texture Blend:Show",
     "Band:Texture Blend:Show",
     'I',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {"Background & Blends", "Blends only", "Background only", "Nothing"},
     {0, 1, 2, 3},
     false},
    {52,
     "Band Region:Texture Blend:Mask",
     "Band:Texture Blend:Mask",
     'I',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     true},
    {53,
     "Band Region:Texture Blend:Stretch",
     "Band:Texture Blend:Stretch",
     'R',
     0.5f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {54,
     "Band Region:Texture Blend:Shift",
     "Band:Texture Blend:Shift",
     'R',
     0.0f,
     -c_fMax,
     c_fMax,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {55,
     "Band Region:Texture Blend:Repeat",
     "Band:Texture Blend:Repeat",
     'I',
     1.0f,
     1.0f,
     100000.0f,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {42,
     "Band Region:Band Material:Texture size",
     "Band:Band Material:Texture size",
     'I',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0x34, 0x00, 0x00, 0x01, 0x00},
     {"4096", "2048", "1024", "512"},
     {0, 1, 2, 3},
     false},
    {80,
     "Band:Band Material:Create/Apply material...",
     nullptr,
     'B',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x09, 0x00},
     {},
     {},
     false},
    {29,
     "Band Region:Band Material:Generate textures...",
     "Band:Band Material:Generate textures...",
     'B',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x09, 0x00},
     {},
     {},
     false},
    {78,
     "Band Region:Band Material:Allow UV areas",
     "Band:Band Material:Allow UV areas",
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x01, 0x09, 0x00},
     {},
     {},
     false},
    {27,
     "Band Region:Band Material:Material",
     "Band:Band Material:Material",
     'I',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x03, 0x00, 0x01, 0x10},
     {},
     {},
     false},
    {49,
     "Snap Region:Reverse",
     "Bake:Reverse",
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {50,
     "Snap Region:Rotate",
     "Bake:Rotate",
     'I',
     0.0f,
     -10000.0f,
     10000.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {51,
     "Snap Region:Falloff",
     "Bake:Falloff",
     'R',
     0.2f,
     0.0f,
     c_fMax,
     0,
     5,
     {0xF1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {66,
     "Snap Region:Blend:Range",
     "Bake:Blend:Range",
     'R',
     1.0f,
     0.0f,
     c_fMax,
     0,
     5,
     {0xE1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {77,
     "Snap Region:Blend:Relax",
     "Bake:Blend:Relax",
     'I',
     0.0f,
     0.0f,
     30000.0f,
     0,
     1,
     {0xE1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {67,
     "Snap Region:Blend:Mask",
     "Bake:Blend:Mask",
     'I',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x09, 0x00},
     {},
     {},
     true},
    {68,
     "Snap Region:Blend:Stretch",
     "Bake:Blend:Stretch",
     'R',
     0.5f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {69,
     "Snap Region:Blend:Shift",
     "Bake:Blend:Shift",
     'R',
     0.0f,
     -c_fMax,
     c_fMax,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {70,
     "Snap Region:Blend:Repeat",
     "Bake:Blend:Repeat",
     'I',
     1.0f,
     1.0f,
     100000.0f,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {20, "Weld:Enabled", nullptr, 'B', 1.0f, 0.0f, 1.0f, 0, 0, {0xE0, 0x00, 0x00, 0x01, 0x00}, {}, {}, false},
    {17,
     "Weld:Spread:Amount",
     nullptr,
     'R',
     0.05f,
     0.0f,
     c_fMax,
     0,
     5,
     {0xE1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {18,
     "Weld:Spread:+ Upper",
     nullptr,
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {19,
     "Weld:Spread:+ Lower",
     nullptr,
     'R',
     0.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {22,
     "Weld:Geometry:Stretch",
     nullptr,
     'R',
     0.5f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {21,
     "Weld:Geometry:Offset",
     nullptr,
     'R',
     0.1f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {26,
     "Weld:Blend:Enabled",
     nullptr,
     'B',
     1.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {23,
     "Weld:Blend:Amount",
     nullptr,
     'R',
     0.5f,
     0.0f,
     1.0f,
     0,
     4,
     {0xC1, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {24,
     "Weld:Blend:Contrast",
     nullptr,
     'R',
     5.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {25,
     "Weld:Blend:Noise",
     nullptr,
     'R',
     2.0f,
     0.0f,
     c_fMax,
     0,
     0,
     {0xF0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {45,
     "Dynamic LOD:Weight",
     nullptr,
     'R',
     1.0f,
     0.0f,
     c_fMax,
     1,
     0,
     {0x72, 0x00, 0x00, 0x01, 0x01},
     {},
     {},
     false},
    {46,
     "Dynamic LOD:Restich lower LODs",
     nullptr,
     'B',
     0.0f,
     0.0f,
     1.0f,
     0,
     0,
     {0xE0, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
    {47,
     "Dynamic LOD:Segments",
     nullptr,
     'R',
     1.0f,
     0.0f,
     1.0f,
     0,
     1,
     {0x89, 0x00, 0x00, 0x01, 0x01},
     {},
     {},
     false},
    {48,
     "Dynamic LOD:Tesselation",
     nullptr,
     'R',
     1.0f,
     0.0f,
     1.0f,
     0,
     1,
     {0x89, 0x00, 0x00, 0x01, 0x01},
     {},
     {},
     false},
    {14,
     "Lightmap:Weight",
     nullptr,
     'R',
     1.0f,
     0.0f,
     c_fMax,
     0,
     9,
     {0xF5, 0x00, 0x00, 0x01, 0x00},
     {},
     {},
     false},
};

// Compares the number of rows with the number of records, so that a record added without a row
// stops the build. It cannot see a repeated index: that would overwrite one record and leave
// another with its default contents.
static_assert(std::size(c_aStitchRows) == CStitchNode::c_nRecordCount);

// Hands out a reference to the one schema of this kind, so what BuildPropertyRecords writes
// through it is what the accessors return later.
SKindSchema& StitchSchema()
{
    return KindSchema<CStitchNode>();
}

// Writes one row into its record. First flag byte: 0x01 profile curve, 0x02 parent-level curves, 0x04 the
// profile is a distribution, 0x08 highlighted profile, 0x10 variance, 0x20 value, 0x40 a change
// invalidates the node, 0x80 a change rebuilds its geometry. Second: 0x01 and 0x02 material list, 0x80
// refresh the bar when selected. Third: 0x01 the after-change hook. Fourth: 0x01 saved, 0x08 the node row
// of a Boolean stays Boolean. Fifth: 0x01 a generator edit changes only the levels of detail, 0x02 a seed
// value, 0x08 a change places the child generators again, 0x10 UV-patch column.
void WriteStitchRecord(const SStitchRecordRow& rRow, SPropertyRecord& rRecord)
{
    // Comes first because it sets the common part of the record; the label, the range and the
    // choices written below then replace what it set.
    WriteKindRecordBase(rRow.m_szName, rRow.m_cType, rRow.m_fDefault, 0.0f, rRow.m_fMin, rRow.m_fMax, -1,
                        rRow.m_nParentPreset, rRow.m_nProfilePreset, rRecord);
    if (rRow.m_szLabel != nullptr)
        rRecord.m_strLabel = rRow.m_szLabel;
    const uint8_t* b = rRow.m_auFlags;
    rRecord.m_bProfileCurve = (b[0] & 0x01) != 0;
    rRecord.m_bParentCurves = (b[0] & 0x02) != 0;
    rRecord.m_bCurveOptionA = (b[0] & 0x04) != 0;
    rRecord.m_bCurveOptionB = (b[0] & 0x08) != 0;
    rRecord.m_bShowVariance = (b[0] & 0x10) != 0;
    rRecord.m_bShowValue = (b[0] & 0x20) != 0;
    rRecord.m_bRecomputeNode = (b[0] & 0x40) != 0;
    rRecord.m_bRecomputeGeometry = (b[0] & 0x80) != 0;
    // Either bit sets the same flag, so the record does not keep the difference between 0x01 and
    // 0x02.
    rRecord.m_bMaterialList = (b[1] & 0x03) != 0;
    rRecord.m_bRefreshWhenSelected = (b[1] & 0x80) != 0;
    rRecord.m_bNotifySelection = (b[2] & 0x01) != 0;
    rRecord.m_bPersistent = (b[3] & 0x01) != 0;
    rRecord.m_bPlainBoolean = (b[3] & 0x08) != 0;
    rRecord.m_bKeepAssigning = (b[4] & 0x01) != 0;
    rRecord.m_bRandomizable = (b[4] & 0x02) != 0;
    rRecord.m_bReplaceChildren = (b[4] & 0x08) != 0;
    rRecord.m_bUvPatchColumn = (b[4] & 0x10) != 0;
    if (rRecord.m_bMaterialList)
        rRecord.m_nSecondValueRecord = 0;
    if (rRow.m_bMaskChoices)
    {
        // The names are copied at the moment the schema is built, and BuildPropertyRecords does
        // not run its body twice, so masks added to the tree model's list afterwards do not show
        // up in these records.
        const std::vector<std::string>& vMasks = CTreeModel::GetBlendMaskList();
        rRecord.m_vChoiceNames = vMasks;
        rRecord.m_fMin = 0.0f;
        // The range covers the positions in the list: four masks give 0 to 3. The empty case is
        // handled apart because size() is unsigned, and 0 - 1 would wrap round to a huge maximum.
        rRecord.m_fMax = vMasks.empty() ? 0.0f : static_cast<float>(vMasks.size() - 1);
    }
    else
    {
        rRecord.m_vChoiceNames.assign(rRow.m_vChoices.begin(), rRow.m_vChoices.end());
        rRecord.m_vChoiceValues = rRow.m_vChoiceValues;
        // The snapping style has no entry of its own, yet a file holding it keeps it.
        if (rRow.m_nIndex == CStitchNode::eStyle)
        {
            rRecord.m_vUnlistedChoiceNames = {"Snap to loop"};
            rRecord.m_vUnlistedChoiceValues = {CStitchNode::eStyleSnapToLoop};
        }
        // Style, with the values 5, 1, 0, 2 and 3, gets the range 0 to 5 in place of the table's 0
        // to 1. Rows without stored values, such as the numeric ones, keep the range from the
        // table. The test is also needed because min_element on an empty list returns the end,
        // which must not be dereferenced.
        if (!rRow.m_vChoiceValues.empty())
        {
            // The stored values are the range, so that "Bake" (5) is not clamped away.
            rRecord.m_fMin = static_cast<float>(
                *std::min_element(rRow.m_vChoiceValues.begin(), rRow.m_vChoiceValues.end()));
            rRecord.m_fMax = static_cast<float>(
                *std::max_element(rRow.m_vChoiceValues.begin(), rRow.m_vChoiceValues.end()));
        }
    }
    // The seed's default is 15000 in a range of 0 to 30000, so this variance equals the distance
    // from the default to either end.
    if (rRow.m_nIndex == CStitchNode::eNoiseSeed)
        rRecord.m_uDefaultVariance = 15000;
}

// The style a generator's rows show: its "Settings:Style".
int32_t GeneratorStyle(const TGeneratorProperties& vProperties)
{
    // The size is tested before the subscript because the list may be shorter than the style's
    // index, and an entry may be null. In both cases the answer is 0, the value the table stores
    // for "Wrap" and also the default of the style row.
    if (static_cast<size_t>(CStitchNode::eStyle) < vProperties.size() &&
        vProperties[CStitchNode::eStyle] != nullptr)
        return vProperties[CStitchNode::eStyle]->GetInt();
    return 0;
}

bool IsWrapTextureBlendRecord(int32_t r)
{
    // Relies on the texture blend records having consecutive indices, 34 to 41 in the table. A new
    // record numbered inside that span would be hidden along with them; the -1 of an unknown
    // property falls outside it.
    return r >= CStitchNode::eTextureNoiseScale && r <= CStitchNode::eTextureRandomize;
}

// The record a property stands for: its name looked up in the kind's map, or, for a cell of a list row
// ("...:Material:0:Weight"), the longest leading part of its name that names a record; -1 for none.
int32_t RecordOfProperty(const EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return -1;
    const TPropertyRecordMap& rMap = StitchSchema().m_mapRecords;
    // A copy, because the loop shortens the name while the property has to keep its own.
    std::string strName = pProperty->GetName();
    for (;;)
    {
        const auto it = rMap.find(strName);
        if (it != rMap.end())
            return it->second;
        // Drops the last part of the name on each pass: "...:Material:0:Weight" becomes
        // "...:Material:0" and then "...:Material", which is found. The loop ends because the name
        // gets shorter each time and a name without a colon returns -1. It also means that an
        // unknown name below a record, such as "Settings:Style:X", counts as that record.
        const size_t nColon = strName.rfind(':');
        if (nColon == std::string::npos)
            return -1;
        strName.resize(nColon);
    }
}
} // namespace

const std::vector<std::string>& CStitchNode::GetRandomSeedNames()
{
    // Empty until BuildPropertyRecords has run, like the other lists of the schema.
    return StitchSchema().m_vSeedNames;
}

TPropertyRecords& CStitchNode::GetPropertyRecords()
{
    // The reference is not const and the records belong to the kind, so a change made through it
    // is seen by all stitches and not just by this node.
    return StitchSchema().m_vRecords;
}

const std::vector<int32_t>& CStitchNode::GetPropertyOrder()
{
    // Holds record indices in table order: the first entry is 82 for "Settings:Locked" and the
    // second is 79 for "Settings:Enabled".
    return StitchSchema().m_vOrder;
}

TPropertyRecordMap& CStitchNode::GetPropertyRecordMap()
{
    return StitchSchema().m_mapRecords;
}

uint32_t* CStitchNode::GetSeedSlot(int32_t nSeedPosition)
{
    // A position outside the array gives null, so callers have to test the result. Otherwise the
    // pointer leads into this node's own member, which lets the caller write the seed, and it is
    // good for no longer than the node lives.
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_anRandomSeeds[nSeedPosition];
}

void CStitchNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = StitchSchema();
    // Filled records mean that an earlier call has done the work. Building again would reset
    // records that other code may already refer to.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Geometry", "Random Seeds:LOD"});
    // All records must exist before the loop, since the rows arrive in display order and not in
    // index order: the first write goes to position 82.
    rSchema.m_vRecords.assign(c_nRecordCount, SPropertyRecord());
    rSchema.m_vOrder.clear();
    for (const SStitchRecordRow& rRow : c_aStitchRows)
    {
        WriteStitchRecord(rRow, rSchema.m_vRecords[static_cast<size_t>(rRow.m_nIndex)]);
        // The display order is recorded here, as the position in m_vRecords says nothing about the
        // place in the bar.
        rSchema.m_vOrder.push_back(rRow.m_nIndex);
    }
    // The map is built from the finished records, because their names are not set until the loop
    // has written them. The check comes last so that it sees the complete schema.
    BuildRecordIndexMap(rSchema.m_vRecords, rSchema.m_mapRecords);
    AddKindHelpTexts("StitchNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "StitchNode", GetName());
}

// ---- Property rows ----------------------------------------------------------------------------------

bool CStitchNode::IsPropertyVisible(EyeProperty* pProperty)
{
    // Decides the rows of a single node, where style plays no part: apart from the child count and
    // the records named below, all rows are shown, including those that have no record.
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    if (strName == "Common:Number of children")
        return false;
    const int32_t r = RecordOfProperty(pProperty);
    return !(r == eInPlace || IsWrapTextureBlendRecord(r) || r == eToolAlignLengthScale);
}

bool CStitchNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                             const TGeneratorProperties& vGeneratorProperties,
                                             bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    // Has to stand before the test for a missing record. No stitch record has such a name, so
    // these rows would otherwise be reported as visible there. The text is looked for anywhere in
    // the name, not just at its start.
    if (strName.find("Forces:") != std::string::npos)
        return false;
    const int32_t r = RecordOfProperty(pProperty);
    // Rows that are not in the stitch's table, such as those common to other kinds, are not
    // subject to the style rules below.
    if (r < 0)
        return true;
    // The style comes from the generator's own rows and not from a node, so the rows follow the
    // value being edited on the generator.
    const int32_t s = GeneratorStyle(vGeneratorProperties);
    const bool bBand = s == eStyleBand;
    const bool bWrap = s == eStyleWrap;
    if (s == eStyleCut && r == eHeight)
        return false;
    // rfind with position 0 can match at the start only, which makes it a prefix test. The weld
    // threshold is named by index because its name starts with "Settings:", so the "Weld:" test
    // further down does not catch it.
    if (r == eWeldThreshold || strName.rfind("Settings:Tools:", 0) == 0)
        return false;
    // Tests the record's name, not its label: these rows are labelled "Bake:..." but named "Snap
    // Region:...".
    if (s != eStyleBake && strName.rfind("Snap Region:", 0) == 0)
        return false;
    if (!bBand && (r == eBandEnable || r == eBandSegments || r == eBandOverlap || r == eBandTesselate))
        return false;
    // Settled by the first node alone: its m_bInPlace stands for the whole generator, whatever the
    // style. A generator without nodes hides the row.
    if (r == eBandChildRadiusScale)
    {
        const std::vector<CNode*>* pNodes = m_pGenerator != nullptr ? &m_pGenerator->GetNodes() : nullptr;
        if (pNodes == nullptr || pNodes->empty())
            return false;
        // The cast gives null for a null entry or a node of another kind, and the row is then
        // hidden.
        const CStitchNode* pFirst = dynamic_cast<const CStitchNode*>(pNodes->front());
        return pFirst != nullptr && pFirst->m_bInPlace;
    }
    // The value 1 is the table's "Use existing maps"; a missing or null UV style row counts as not
    // using them.
    const bool bExistingMaps = static_cast<size_t>(eBandUvStyle) < vGeneratorProperties.size() &&
                               vGeneratorProperties[eBandUvStyle] &&
                               vGeneratorProperties[eBandUvStyle]->GetInt() == 1;
    if (r == eBandPinchLow || r == eBandPinchHigh || r == eBandUvStyle || r == eBandUShift ||
        r == eBandVScale)
    {
        if (!bBand)
            return false;
        // A side effect inside a query: the shift and the scale stay visible for a band but can be
        // edited only with existing maps. A change of the UV style therefore reaches them the next
        // time this method is asked about those two rows.
        if (r == eBandUShift || r == eBandVScale)
            pProperty->SetEditable(bExistingMaps);
        return true;
    }
    if (!bBand &&
        (r == eBandBlendShow || r == eBandBlendMask || r == eBandBlendStretch || r == eBandBlendShift ||
         r == eBandBlendRepeat || r == eBandTextureSize || r == eBandCreateMaterial ||
         r == eBandGenerateTextures || r == eBandAllowUvAreas || r == eBandMaterial))
        return false;
    if (!bWrap && (r == eOpacityEnable || r == eOpacityFade || r == eNoiseAmount || r == eNoiseScale ||
                   r == eNoiseSeed || r == eNoiseContrast))
        return false;
    // Hidden for wraps too, in agreement with IsPropertyVisible, so these records appear neither
    // on the node nor on the generator.
    if (IsWrapTextureBlendRecord(r))
        return false;
    if (!bWrap &&
        (r == eSeal || r == eMinimumGap || r == eChildShaping || r == eWrapSegments || r == eWrapTesselate))
        return false;
    // Hidden for all styles. "Settings:Weld Scale:..." rows do not start with "Weld:" and stay
    // visible.
    if (strName.rfind("Weld:", 0) == 0 || strName.rfind("Dynamic LOD:", 0) == 0)
        return false;
    // What is left is shown in any style, for example the clearance and the lightmap weight; the
    // height gets here for styles other than Cut.
    return true;
}

void CStitchNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>* pContext)
{
    vTabs.clear();
    // The generation tab is left out when the application is in an edit mode of 1 or above. With
    // no application object the tab is added, and the null test must stay first because the mode
    // is read through that pointer.
    if (g_pSysApp == nullptr || g_pSysApp->GetEditMode() < 1)
        vTabs.push_back(
            {"Gen", "Generation:", "",
             "Sets how many nodes are made and where they start on their parent (Stitches are always "
             "moved into position manually with the gizmo)"});
    // With a context the tabs follow the style in the given generator rows, even if this node
    // holds another one; without it the node's own style decides.
    const int32_t s = pContext != nullptr ? GeneratorStyle(*pContext) : GetStyle();
    switch (s)
    {
    case eStyleWrap:
        // The bar separates the groups of one tab with "|". No record has a name starting with
        // "Wrap:" or "Bake:", just labels do, so renaming a label's group in the table calls for
        // the same change here.
        vTabs.push_back({"Settings", "Settings:|Wrap:", "", "Stitch properties"});
        vTabs.push_back({"Lightmap", "Lightmap:", "", "Lightmap settings"});
        break;
    case eStyleBand:
        vTabs.push_back({"Settings", "Settings:|Band:", "", "Stitch properties"});
        vTabs.push_back({"Lightmap", "Lightmap:", "", "Lightmap settings"});
        break;
    case eStyleBake:
        // Baked stitches get no lightmap tab, and neither do the styles that fall to the default
        // branch, such as Cut and Disabled.
        vTabs.push_back({"Settings", "Settings:|Bake:", "", "Stitch properties"});
        break;
    default:
        vTabs.push_back({"Settings", "Settings:", "", "General stitch properties"});
        break;
    }
}

// ---- The change pass ----------------------------------------------------------------------------------

void CStitchNode::Compute()
{
    // While the flag is set nothing happens at all, as the return stands even before the base
    // class pass. Changed values are then not turned into invalidations by this call.
    if (m_bRefreshingProperties)
        return;
    CNode::Compute();
    if (!m_bHasNodeProperties)
        return;
    const TPropertyRecords& vRecords = GetPropertyRecords();
    bool bRefreshBar = false;
    CNode* pParent = GetParentNode();
    // Bounded by both the list and the record count, so an unbuilt, empty schema makes the loop do
    // nothing.
    for (size_t i = 0; i < vRecords.size() && i < static_cast<size_t>(c_nRecordCount); ++i)
    {
        EyeProperty* pProperty = GetRecordProperty(vRecords[i]);
        // A record may have no property on this node; it is skipped before the change test, which
        // is given the pointer.
        if (pProperty == nullptr || !RecordPropertyChanged(pProperty))
            continue;
        // Collected over the loop so that several changes lead to a single request. In the table
        // the style row alone carries this flag, since the style decides which rows and tabs
        // exist.
        bRefreshBar = bRefreshBar || vRecords[i].m_bRefreshWhenSelected;
        // The node flag wins when both are set, as in rows with 0xE0, so those do not reach the
        // geometry branch. The noise seed, with 0xB0, has the geometry flag alone and takes the
        // second branch. Rows with neither flag, such as the 0x30 texture blend rows, invalidate
        // nothing.
        if (vRecords[i].m_bRecomputeNode)
        {
            Invalidate();
            // The parent is included because a stitch takes its patch out of the parent's mesh, so
            // a changed stitch can need a different cut there. A node without a parent has nothing
            // more to invalidate.
            if (pParent != nullptr)
                pParent->Invalidate();
        }
        else if (vRecords[i].m_bRecomputeGeometry)
        {
            InvalidateGeometry();
            // Even a change limited to this node's geometry invalidates the parent in full, since
            // the cut may differ.
            if (pParent != nullptr)
                pParent->Invalidate();
        }
    }
    // Placed after the loop so that the bar is asked to update once all invalidations are made. An
    // unselected node asks for nothing.
    if (bRefreshBar && IsSelected() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}
