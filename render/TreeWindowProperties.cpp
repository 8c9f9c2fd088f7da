// The window properties of the tree window: their table (names, types, defaults, limits and choices,
// in the order the property bar lists them) and the reset of the viewport settings.
#include "eye/EyeProperty.h"
#include "render/TreeWindow.h"

#include <cfloat>
#include <initializer_list>

namespace
{
// Tells CreateWindowProperties whether to pass a row's minimum and maximum to SetClamp. It is
// consulted for integer and real rows only, so eRange on a row of another type would have no
// effect.
enum class ELimits
{
    eNone,
    eRange,
};

// One row of the table. Colours are given packed (red in the low byte); the label colour is set as
// four floats instead.
struct SWindowPropertyRow
{
    // Slot in m_vProperties, independent of the row's place in the table: the first row fills slot
    // 36 and the second slot 74. Each number must be unique, because a repeated one would
    // overwrite the earlier pointer and give both rows' defaults to the same property.
    int m_nEntry;
    // The text counts for more than display: IsPropertyVisible searches property names for certain
    // words, so renaming a row can hide or reveal it.
    const char* m_szName;
    int32_t m_eType;
    // One double serves booleans, integers and reals, and holds any int32_t exactly. Zero means
    // that no setter is called for those three types, so the property keeps the value it was
    // created with.
    double m_dDefault;
    // Read for colour rows only, and not for the label colour. In 0xFF8E7E6F the low byte gives
    // red as 0x6F, which is 111.
    uint32_t m_uColor;
    ELimits m_eLimits;
    // Limits are stored as doubles and cast to the property's own type when applied, so an integer
    // row's limits must fit int32_t and a real row's must fit float.
    double m_dMin;
    double m_dMax;
    // The position of a choice is its value, counted from zero: anisotropic filtering defaults to
    // 4, the last of its five choices, "x16". The list does not own its strings' array, which
    // lives as long as the static table here; a row built in a shorter-lived scope must not have
    // its list kept.
    std::initializer_list<const char*> m_lChoices;
};

// These aliases must stay compile-time constants, because CreateWindowProperties uses them as case
// labels as well as in the rows.
constexpr int32_t c_eBool = EyeProperty::eBoolean;
constexpr int32_t c_eInt = EyeProperty::eInteger;
constexpr int32_t c_eReal = EyeProperty::eReal;
constexpr int32_t c_eColor = EyeProperty::eColor;
constexpr int32_t c_eFile = EyeProperty::eFilename;
constexpr int32_t c_eObject = EyeProperty::eDisplayObject;

// FLT_MAX rather than the largest double, because real limits are cast to float before SetClamp
// and a larger value would not fit.
constexpr double c_dFltMax = FLT_MAX;
// Lower limit for spacings, scales and sizes that must stay above zero.
constexpr double c_dMinPositive = 1e-4;
// The near plane's default; the far plane may not come closer than this plus 1e-4.
constexpr double c_dNearPlaneDefault = 0.1;

// One-letter forms for the table's limits column. After N the two numbers that follow are ignored
// and written as zeros; after R they are the minimum and maximum.
constexpr ELimits N = ELimits::eNone;
constexpr ELimits R = ELimits::eRange;

// clang-format off
const SWindowPropertyRow c_aWindowProperties[] = {
    {36, "Viewport:Layout", c_eInt, 0, 0, N, 0, 0, {"One", "Four", "Two (over under)", "Two (side by side)"}},
    {74, "Viewport:Camera FBX file", c_eFile, 0, 0, N, 0, 0, {}},
    {38, "Viewport:Grid lines color", c_eColor, 0, 0x1C000000u, N, 0, 0, {}},
    {39, "Viewport:Label color", c_eColor, 0, 0, N, 0, 0, {}},
    {40, "Viewport:Show labels", c_eInt, 1, 0, N, 0, 0, {"Always", "Only when multiple viewports are visible", "Never"}},
    {42, "Viewport:Show overlay", c_eBool, 1, 0, N, 0, 0, {}},
    {64, "Viewport:Report vertices", c_eBool, 0, 0, N, 0, 0, {}},
    {41, "Viewport:Show light", c_eBool, 1, 0, N, 0, 0, {}},
    {73, "Viewport:Show height", c_eBool, 1, 0, N, 0, 0, {}},
    {75, "Viewport:Show axis indicator", c_eBool, 1, 0, N, 0, 0, {}},
    {62, "Viewport:Show ground", c_eBool, 1, 0, N, 0, 0, {}},
    {44, "Viewport:Show grid", c_eBool, 1, 0, N, 0, 0, {}},
    {45, "Viewport:Grid:Line style", c_eInt, 0, 0, N, 0, 0, {"Lines", "Points", "Crosshairs"}},
    {46, "Viewport:Grid:Translation snap enabled", c_eBool, 0, 0, N, 0, 0, {}},
    {47, "Viewport:Grid:Translation snap spacing", c_eReal, 1.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {48, "Viewport:Grid spacing", c_eInt, 10, 0, R, 1, 0x3FFFFFFF, {}},
    {49, "Viewport:Grid:Rotation snap enabled", c_eBool, 0, 0, N, 0, 0, {}},
    {50, "Viewport:Grid:Rotation snap units", c_eReal, 5.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {51, "Viewport:Grid:Scale snap enabled", c_eBool, 0, 0, N, 0, 0, {}},
    {52, "Viewport:Grid:Scale snap units", c_eReal, 0.1, 0, R, c_dMinPositive, c_dFltMax, {}},
    {53, "Viewport:Grid:Apply changes to all projections", c_eBool, 1, 0, N, 0, 0, {}},
    {43, "Viewport:Reset to defaults", c_eBool, 0, 0, N, 0, 0, {}},
    {93, "Viewport:Lightmap view %", c_eReal, 0.3, 0, R, 0, 1, {}},
    {77, "Viewport:Background:Style", c_eInt, 0, 0, N, 0, 0,
     {"Ambient light", "Solid color", "Full frame image", "Letterboxed image", "Stretched image", "Spherical panorama"}},
    {37, "Viewport:Background:Color", c_eColor, 0, 0xFF8E7E6Fu, N, 0, 0, {}},
    {76, "Viewport:Background:Image", c_eFile, 0, 0, N, 0, 0, {}},
    {98, "Viewport:Background:Panorama Adjustments:Brightness", c_eReal, 0.0, 0, R, -1, 1, {}},
    {99, "Viewport:Background:Panorama Adjustments:Contrast", c_eReal, 0.0, 0, R, -1, 1, {}},
    {100, "Viewport:Background:Panorama Adjustments:Rotation", c_eReal, 0.0, 0, N, 0, 0, {}},
    {3, "General Rendering:Frustum culling", c_eBool, 1, 0, N, 0, 0, {}},
    {4, "General Rendering:Level of detail", c_eBool, 1, 0, N, 0, 0, {}},
    {5, "General Rendering:Initialize", c_eInt, 0, 0, N, 0, 0, {"Common render states", "No render states"}},
    {7, "General Rendering:Render States:Lighting", c_eBool, 1, 0, N, 0, 0, {}},
    {24, "General Rendering:Transparency", c_eInt, 0, 0, N, 0, 0,
     {"Best available (A2C if possible)", "Alpha test only", "Blending only", "Alpha test and blending", "None"}},
    {23, "General Rendering:Alpha test value", c_eReal, 0.333, 0, N, 0, 0, {}},
    {6, "General Rendering:Anisotropic filtering", c_eInt, 4, 0, N, 0, 0, {"None", "x2", "x4", "x8", "x16"}},
    {63, "General Rendering:Conserve graphics card memory", c_eBool, 0, 0, N, 0, 0, {}},
    {14, "General Rendering:Render States:Wireframe", c_eBool, 0, 0, N, 0, 0, {}},
    {15, "General Rendering:Render States:Texture mapping", c_eBool, 1, 0, N, 0, 0, {}},
    {17, "General Rendering:Render States:Backface culling", c_eBool, 0, 0, N, 0, 0, {}},
    {18, "General Rendering:Render States:Line width", c_eReal, 1.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {19, "General Rendering:Render States:Line smooth", c_eBool, 1, 0, N, 0, 0, {}},
    {20, "General Rendering:Render States:Point size", c_eReal, 3.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {21, "General Rendering:Render States:Point smooth", c_eBool, 1, 0, N, 0, 0, {}},
    {22, "General Rendering:Render States:Alpha test", c_eBool, 1, 0, N, 0, 0, {}},
    {16, "General Rendering:Render States:Blending", c_eBool, 1, 0, N, 0, 0, {}},
    {0, "General Rendering:3D icons", c_eInt, 2, 0, N, 0, 0, {"None", "Selected only", "All"}},
    {1, "General Rendering:3D icon scale", c_eReal, 2.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {2, "General Rendering:Normals scale", c_eReal, 1.0, 0, N, 0, 0, {}},
    {25, "Manipulator:Mode", c_eInt, 1, 0, N, 0, 0, {"None", "Translate", "Rotate", "Scale"}},
    {26, "Manipulator:Coordinate system", c_eInt, 0, 0, N, 0, 0, {"Global", "Parent", "Local"}},
    {27, "Manipulator:Show text", c_eBool, 0, 0, N, 0, 0, {}},
    {28, "Manipulator:Smooth lines", c_eBool, 1, 0, N, 0, 0, {}},
    {29, "Manipulator:Size scale", c_eReal, 1.0, 0, R, 0.05, c_dFltMax, {}},
    {30, "Frustum:Automatic clipping planes", c_eBool, 1, 0, N, 0, 0, {}},
    {31, "Frustum:Update automatic planes now", c_eBool, 0, 0, N, 0, 0, {}},
    {34, "Frustum:Near clipping plane scale", c_eReal, 1.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {35, "Frustum:Far clipping plane scale", c_eReal, 1.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {32, "Frustum:Manual near clipping plane", c_eReal, c_dNearPlaneDefault, 0, R, c_dMinPositive, c_dFltMax, {}},
    {33, "Frustum:Manual far clipping plane", c_eReal, 100.0, 0, R, c_dNearPlaneDefault + c_dMinPositive, c_dFltMax, {}},
    {78, "Frustum:Fog start", c_eReal, 0.5, 0, R, -1, 1, {}},
    {79, "Frustum:Fog exponent", c_eReal, 1.0, 0, R, 0, c_dFltMax, {}},
    {54, "Hover:Object", c_eObject, 0, 0, N, 0, 0, {}},
    {55, "Hover:X", c_eInt, 0, 0, N, 0, 0, {}},
    {56, "Hover:Y", c_eInt, 0, 0, N, 0, 0, {}},
    {57, "Hover:X percent", c_eReal, 0.0, 0, N, 0, 0, {}},
    {58, "Hover:Y percent", c_eReal, 0.0, 0, N, 0, 0, {}},
    {80, "Screenshot Safe Frame:Show", c_eBool, 0, 0, N, 0, 0, {}},
    {81, "Screenshot Safe Frame:Width", c_eInt, 1024, 0, R, 16, 4096, {}},
    {82, "Screenshot Safe Frame:Height", c_eInt, 1024, 0, R, 16, 4096, {}},
    {59, "Miscellaneous:Print scene graph", c_eBool, 0, 0, N, 0, 0, {}},
    {60, "Miscellaneous:Zoom selected bias", c_eReal, 1.0, 0, R, c_dMinPositive, c_dFltMax, {}},
    {61, "Miscellaneous:Check for OpenGL errors on each object", c_eBool, 0, 0, N, 0, 0, {}},
    {83, "Screenshot Assist:Enabled", c_eBool, 0, 0, N, 0, 0, {}},
    {84, "Screenshot Assist:Seed", c_eInt, 42, 0, N, 0, 0, {}},
    {85, "Screenshot Assist:Variations:Hue", c_eReal, 0.0, 0, R, -1, 1, {}},
    {86, "Screenshot Assist:Variations:Saturation", c_eReal, 0.0, 0, R, -1, 1, {}},
    {87, "Screenshot Assist:Variations:Value", c_eReal, 0.0, 0, R, -1, 1, {}},
    {88, "Screenshot Assist:Variations:Chance", c_eReal, 1.0, 0, R, 0, 1, {}},
    {89, "Screenshot Assist:Boosts:Hue", c_eReal, 0.0, 0, R, -1, 1, {}},
    {90, "Screenshot Assist:Boosts:Saturation", c_eReal, 0.0, 0, R, -1, 1, {}},
    {91, "Screenshot Assist:Boosts:Value", c_eReal, 0.0, 0, R, -1, 1, {}},
    {92, "Screenshot Assist:Boosts:Normal", c_eReal, 0.0, 0, R, -1, 1, {}},
    {65, "User Shader Constant 1:X", c_eReal, 1.0, 0, N, 0, 0, {}},
    {66, "User Shader Constant 1:Y", c_eReal, 0.0, 0, N, 0, 0, {}},
    {67, "User Shader Constant 1:Z", c_eReal, 0.0, 0, N, 0, 0, {}},
    {68, "User Shader Constant 1:W", c_eReal, 0.0, 0, N, 0, 0, {}},
    {69, "User Shader Constant 2:X", c_eReal, 0.0, 0, N, 0, 0, {}},
    {70, "User Shader Constant 2:Y", c_eReal, 0.0, 0, N, 0, 0, {}},
    {71, "User Shader Constant 2:Z", c_eReal, 0.0, 0, N, 0, 0, {}},
    {72, "User Shader Constant 2:W", c_eReal, 0.0, 0, N, 0, 0, {}},
    {94, "Sequence Camera:Left X", c_eReal, 0.0, 0, N, 0, 0, {}},
    {95, "Sequence Camera:Left Y", c_eReal, 0.0, 0, N, 0, 0, {}},
    {96, "Sequence Camera:Right X", c_eReal, 0.0, 0, N, 0, 0, {}},
    {97, "Sequence Camera:Right Y", c_eReal, 0.0, 0, N, 0, 0, {}},
    {101, "Capture Camera:Style", c_eInt, 0, 0, N, 0, 0, {"Disabled", "Interactive", "Sequence render"}},
    {102, "Capture Camera:Left X", c_eReal, 0.0, 0, N, 0, 0, {}},
    {103, "Capture Camera:Left Y", c_eReal, 0.0, 0, N, 0, 0, {}},
    {104, "Capture Camera:Middle X", c_eReal, 0.0, 0, N, 0, 0, {}},
    {105, "Capture Camera:Middle Y", c_eReal, 0.0, 0, N, 0, 0, {}},
    {106, "Capture Camera:Light azimuth", c_eReal, 0.0, 0, N, 0, 0, {}},
    {107, "Capture Camera:Light pitch", c_eReal, 0.0, 0, N, 0, 0, {}},
    {108, "Force debug:Enabled", c_eBool, 0, 0, N, 0, 0, {}},
};
// clang-format on

// The label colour: white at alpha 0.35, set as four floats.
void SetDefaultLabelColor(EyeProperty* pProperty)
{
    // Given as floats because 0.35 has no exact byte value: 0.35 times 255 is 89.25. Both the
    // initial setup and the viewport reset come through here, so the two cannot drift apart.
    pProperty->SetColorRGBA(1.0f, 1.0f, 1.0f, 0.35f);
}
} // namespace

// Works in two passes, so that every slot has been assigned before the first default is set.
// m_vProperties must already have room for the highest entry number, 108, since indexing does not
// grow it.
void CTreeWindow::CreateWindowProperties()
{
    // Every window property is created first, in list order, with its choices...
    for (const SWindowPropertyRow& sRow : c_aWindowProperties)
    {
        // Creation follows the order of the rows, not their entry numbers, so moving a row changes
        // its place in the list without touching its slot.
        EyeProperty* pProperty = CreateProperty(sRow.m_szName, sRow.m_eType, true);
        m_vProperties[static_cast<size_t>(sRow.m_nEntry)] = pProperty;
        // Rows with an empty list skip this call and stay plain values. The strings are copied
        // into a vector built just for the call.
        if (pProperty != nullptr && sRow.m_lChoices.size() != 0)
            pProperty->SetChoices(std::vector<std::string>(sRow.m_lChoices.begin(), sRow.m_lChoices.end()));
    }
    // ...then given its default and limits.
    for (const SWindowPropertyRow& sRow : c_aWindowProperties)
    {
        // Looked up again by entry number; a property that could not be created left a null here
        // and is passed over.
        EyeProperty* pProperty = m_vProperties[static_cast<size_t>(sRow.m_nEntry)];
        if (pProperty == nullptr)
            continue;
        // Limits go in before the default, so the default is set with the row's own range already
        // in place.
        switch (sRow.m_eType)
        {
        case c_eBool:
            if (sRow.m_dDefault != 0.0)
                pProperty->SetBool(true);
            break;
        case c_eInt:
            // The casts pick the integer form of SetClamp. Grid spacing, for example, gets limits
            // 1 and 1073741823 and then the value 10.
            if (sRow.m_eLimits == ELimits::eRange)
                pProperty->SetClamp(static_cast<int32_t>(sRow.m_dMin), static_cast<int32_t>(sRow.m_dMax));
            if (sRow.m_dDefault != 0.0)
                pProperty->SetInt(static_cast<int32_t>(sRow.m_dDefault));
            break;
        case c_eReal:
            // The manual far plane gets a minimum of 0.1 + 0.0001 = 0.1001 and then its default of
            // 100.
            if (sRow.m_eLimits == ELimits::eRange)
                pProperty->SetClamp(static_cast<float>(sRow.m_dMin), static_cast<float>(sRow.m_dMax));
            // A zero default is never written, so a row whose minimum lies above zero needs a
            // nonzero default. The ranged reals that default to zero all run from -1 to 1, which
            // includes it.
            if (sRow.m_dDefault != 0.0)
                pProperty->SetReal(sRow.m_dDefault);
            break;
        case c_eColor:
            // The label row's packed colour is a placeholder zero and is not used.
            if (sRow.m_nEntry == ePropLabelColor)
                SetDefaultLabelColor(pProperty);
            else
                pProperty->SetColor(sRow.m_uColor);
            break;
        // Filename and display object rows end up here and get no default value.
        default:
            break;
        }
    }
    // The hover entries are made non-editable once the defaults are in.
    for (int nEntry : {ePropHoverObject, ePropHoverX, ePropHoverY, ePropHoverXPercent, ePropHoverYPercent})
        m_vProperties[static_cast<size_t>(nEntry)]->SetEditable(false);
}

// Needs the properties to exist, so CreateWindowProperties must have run. The values repeat the
// table's defaults by hand: a default changed there must be changed here too. Zeros and falses are
// written out, unlike at creation, because the property may hold another value by now. Limits are
// left alone, as are viewport settings not listed, such as the layout, the ground and the
// background style and image.
void CTreeWindow::ResetViewportDefaults()
{
    m_vProperties[ePropBackgroundColor]->SetColor(0xFF8E7E6Fu);
    m_vProperties[ePropGridLinesColor]->SetColor(0x1C000000u);
    SetDefaultLabelColor(m_vProperties[ePropLabelColor]);
    // Choice 1 is "Only when multiple viewports are visible".
    m_vProperties[ePropShowLabels]->SetInt(1);
    m_vProperties[ePropShowGrid]->SetBool(true);
    m_vProperties[ePropGridLineStyle]->SetInt(0);
    m_vProperties[ePropTranslationSnap]->SetBool(false);
    m_vProperties[ePropTranslationSpacing]->SetReal(1.0);
    m_vProperties[ePropGridSpacing]->SetInt(10);
    m_vProperties[ePropRotationSnap]->SetBool(false);
    m_vProperties[ePropRotationUnits]->SetReal(5.0);
    m_vProperties[ePropScaleSnap]->SetBool(false);
    m_vProperties[ePropScaleUnits]->SetReal(0.1);
    m_vProperties[ePropApplyToAllGrids]->SetBool(true);
    m_vProperties[ePropShowLight]->SetBool(true);
    m_vProperties[ePropShowOverlay]->SetBool(true);
}

// Tests run in order: null is hidden, then certain name groups are hidden, then properties outside
// the window table are shown, and finally table properties are shown only if listed.
// "Viewport:Show grid" passes the name test, is found in the table, is not listed, and so stays
// hidden.
bool CTreeWindow::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // The search is case-sensitive and matches anywhere in the name, so "General Rendering:Frustum
    // culling" is hidden along with the "Frustum:" group. It runs before the table check and
    // therefore also hides properties that do not come from the table.
    const std::string& strName = pProperty->GetName();
    if (strName.find("Frustum") != std::string::npos || strName.find("Miscellaneous") != std::string::npos ||
        strName.find("Screenshot Assist") != std::string::npos)
        return false;
    // The property bar shows these window properties; the rest of the table is read or set elsewhere.
    static const int c_anShown[] = {
        ePropIconScale,          ePropNormalsScale,       ePropAnisotropicFiltering, ePropTransparency,
        ePropManipulatorMode,    ePropManipulatorSpace,   ePropManipulatorScale,     ePropLayout,
        ePropBackgroundColor,    ePropGridLinesColor,     ePropGridSpacing,          ePropUserConstant1X,
        ePropUserConstant1X + 1, ePropUserConstant1X + 2, ePropUserConstant1X + 3,   ePropBackgroundImage,
        ePropBackgroundStyle,    ePropSafeFrameShow,      ePropSafeFrameWidth,       ePropSafeFrameHeight,
        ePropLightmapView,       ePropPanoramaBrightness, ePropPanoramaContrast,     ePropPanoramaRotation,
    };
    // Membership is decided by pointer, not by name. Empty slots cannot match, since a null
    // argument has already returned.
    bool bInTable = false;
    for (EyeProperty* pEntry : m_vProperties)
        bInTable = bInTable || pEntry == pProperty;
    // Properties that this window table did not create are visible by default.
    if (!bInTable)
        return true;
    // The entries written as ePropUserConstant1X + 1 to + 3 rely on the Y, Z and W numbers
    // following X directly, as rows 65 to 68 do. The second shader constant is not listed and
    // stays hidden.
    for (int nEntry : c_anShown)
    {
        if (m_vProperties[static_cast<size_t>(nEntry)] == pProperty)
            return true;
    }
    // A row newly added to the table is hidden until its entry is also added to c_anShown.
    return false;
}
