// The tree window's settings: the property table a new window builds (names, order, types, defaults,
// limits, choices), how its settings depend on each other, the reset button and the window's identity.

#include "assets/Assets.h"
#include "assets/TextureFiltering.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeProperty.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
// Builds a new tree window for each test and follows its settings from the property table to the
// objects that use them. One group of tests compares the constructed table with lists of names,
// types, limits and defaults; the others change properties by name and look at the window, the 3D
// display system, the tree model, the gizmo or the asset library. A changed value may wait in the
// window until a property is read, because that read runs the pending compute. This is why many
// tests read "Viewport:Layout" and drop the result between a change and its check; the plain
// fields they check next apply nothing by themselves. The expected tables are tied together by
// position, so a new property has to be entered in the same place in each full list.
class TreeWindowPropertiesTest : public ::testing::Test
{
  protected:
    // The tree kind is registered before the window is constructed, and the order has to stay so.
    // The test framework makes a new fixture object for each test, so a setting changed in one
    // test is back at its default in the next.
    void SetUp() override
    {
        EnsureTreeKindRegistered();
        m_pWindow = std::make_unique<CTreeWindow>();
    }

    // Looks a property up by its full name, groups included, such as "Viewport:Grid:Line style".
    // The result is passed on unchecked and many callers dereference it at once, so a renamed
    // property must be renamed in the tests too.
    EyeProperty* Property(const std::string& strName) { return m_pWindow->FindProperty(strName); }

    // Owns the window under test. The property, display system, model and asset pointers the tests
    // take from it are borrowed and must not be used once the window is gone.
    std::unique_ptr<CTreeWindow> m_pWindow;
};

// The names in the order the property bar lists them and the model file stores them.
const char* const c_aszPropertyOrder[] = {
    "Viewport:Layout",
    "Viewport:Camera FBX file",
    "Viewport:Grid lines color",
    "Viewport:Label color",
    "Viewport:Show labels",
    "Viewport:Show overlay",
    "Viewport:Report vertices",
    "Viewport:Show light",
    "Viewport:Show height",
    "Viewport:Show axis indicator",
    "Viewport:Show ground",
    "Viewport:Show grid",
    "Viewport:Grid:Line style",
    "Viewport:Grid:Translation snap enabled",
    "Viewport:Grid:Translation snap spacing",
    "Viewport:Grid spacing",
    "Viewport:Grid:Rotation snap enabled",
    "Viewport:Grid:Rotation snap units",
    "Viewport:Grid:Scale snap enabled",
    "Viewport:Grid:Scale snap units",
    "Viewport:Grid:Apply changes to all projections",
    "Viewport:Reset to defaults",
    "Viewport:Lightmap view %",
    "Viewport:Background:Style",
    "Viewport:Background:Color",
    "Viewport:Background:Image",
    "Viewport:Background:Panorama Adjustments:Brightness",
    "Viewport:Background:Panorama Adjustments:Contrast",
    "Viewport:Background:Panorama Adjustments:Rotation",
    "General Rendering:Frustum culling",
    "General Rendering:Level of detail",
    "General Rendering:Initialize",
    "General Rendering:Render States:Lighting",
    "General Rendering:Transparency",
    "General Rendering:Alpha test value",
    "General Rendering:Anisotropic filtering",
    "General Rendering:Conserve graphics card memory",
    "General Rendering:Render States:Wireframe",
    "General Rendering:Render States:Texture mapping",
    "General Rendering:Render States:Backface culling",
    "General Rendering:Render States:Line width",
    "General Rendering:Render States:Line smooth",
    "General Rendering:Render States:Point size",
    "General Rendering:Render States:Point smooth",
    "General Rendering:Render States:Alpha test",
    "General Rendering:Render States:Blending",
    "General Rendering:3D icons",
    "General Rendering:3D icon scale",
    "General Rendering:Normals scale",
    "Manipulator:Mode",
    "Manipulator:Coordinate system",
    "Manipulator:Show text",
    "Manipulator:Smooth lines",
    "Manipulator:Size scale",
    "Frustum:Automatic clipping planes",
    "Frustum:Update automatic planes now",
    "Frustum:Near clipping plane scale",
    "Frustum:Far clipping plane scale",
    "Frustum:Manual near clipping plane",
    "Frustum:Manual far clipping plane",
    "Frustum:Fog start",
    "Frustum:Fog exponent",
    "Hover:Object",
    "Hover:X",
    "Hover:Y",
    "Hover:X percent",
    "Hover:Y percent",
    "Screenshot Safe Frame:Show",
    "Screenshot Safe Frame:Width",
    "Screenshot Safe Frame:Height",
    "Miscellaneous:Print scene graph",
    "Miscellaneous:Zoom selected bias",
    "Miscellaneous:Check for OpenGL errors on each object",
    "Screenshot Assist:Enabled",
    "Screenshot Assist:Seed",
    "Screenshot Assist:Variations:Hue",
    "Screenshot Assist:Variations:Saturation",
    "Screenshot Assist:Variations:Value",
    "Screenshot Assist:Variations:Chance",
    "Screenshot Assist:Boosts:Hue",
    "Screenshot Assist:Boosts:Saturation",
    "Screenshot Assist:Boosts:Value",
    "Screenshot Assist:Boosts:Normal",
    "User Shader Constant 1:X",
    "User Shader Constant 1:Y",
    "User Shader Constant 1:Z",
    "User Shader Constant 1:W",
    "User Shader Constant 2:X",
    "User Shader Constant 2:Y",
    "User Shader Constant 2:Z",
    "User Shader Constant 2:W",
    "Sequence Camera:Left X",
    "Sequence Camera:Left Y",
    "Sequence Camera:Right X",
    "Sequence Camera:Right Y",
    "Capture Camera:Style",
    "Capture Camera:Left X",
    "Capture Camera:Left Y",
    "Capture Camera:Middle X",
    "Capture Camera:Middle Y",
    "Capture Camera:Light azimuth",
    "Capture Camera:Light pitch",
    "Force debug:Enabled",
};

// Checks two different orders. The list position is what GetProperty takes, while m_vProperties is
// indexed by the fixed entry number: "Viewport:Layout" stands at list position 0 but at entry 36.
// Mixing the two up reads a different property.
TEST_F(TreeWindowPropertiesTest, NewWindowListsTheWindowPropertiesInTableOrder)
{
    EXPECT_EQ(m_pWindow->GetName(), "New Grovix");
    // The counts must agree before the loop, since it takes its end from the name array and uses
    // the same index for the window's list.
    ASSERT_EQ(m_pWindow->GetPropertyCount(), std::size(c_aszPropertyOrder));
    for (size_t nIndex = 0; nIndex < std::size(c_aszPropertyOrder); ++nIndex)
    {
        EyeProperty* pProperty = m_pWindow->GetProperty(nIndex);
        EXPECT_EQ(pProperty->GetName(), c_aszPropertyOrder[nIndex]) << "list position " << nIndex;
        EXPECT_TRUE(pProperty->m_bPersistent) << pProperty->GetName();
    }

    // The table holds 109 entries; 8 to 13 are never created, every other entry is a listed property.
    ASSERT_EQ(m_pWindow->m_vProperties.size(), 109u);
    size_t nCreated = 0;
    for (size_t nEntry = 0; nEntry < m_pWindow->m_vProperties.size(); ++nEntry)
    {
        EyeProperty* pProperty = m_pWindow->m_vProperties[nEntry];
        // These six entries are null slots that keep the later entry numbers in place. Code that
        // walks m_vProperties directly has to test for null, while the walk through GetProperty
        // above meets no gap.
        if (nEntry >= 8 && nEntry <= 13)
        {
            EXPECT_EQ(pProperty, nullptr) << "entry " << nEntry;
            continue;
        }
        ASSERT_NE(pProperty, nullptr) << "entry " << nEntry;
        // Looking the entry up by its own name must lead back to the same object. If two entries
        // shared a name, the lookup could answer only one of them and the other would fail here.
        EXPECT_EQ(m_pWindow->FindProperty(pProperty->GetName()), pProperty);
        ++nCreated;
    }
    // 109 entries less the 6 empty ones leave 103, which is also the number of names in
    // c_aszPropertyOrder, so no created entry is left out of the property list.
    EXPECT_EQ(nCreated, 103u);
}

// One sampled row of the table: every type, limits of each kind, choices and the exceptional rows.
struct SPropertyRow
{
    // Index into m_vProperties, not the position in the property list.
    int m_nEntry;
    const char* m_szName;
    // One of the type constants of EyeProperty; it also tells how m_uBits is to be read.
    int32_t m_eType;
    // The stored 32 bits after construction.
    uint32_t m_uBits;
    // The limits as GetClamp reports them. A side without a limit holds the largest float with its
    // sign, and a boolean has the limits 0 and 1.
    float m_fMin;
    float m_fMax;
    // Names in the order of their values, empty for a property without a choice list. With
    // {"None", "Selected only", "All"} a stored 2 means "All".
    std::vector<std::string> m_vChoices;
};

// Gives the bit pattern of a float so that one integer column can hold the defaults of all types;
// 1.0f becomes 0x3F800000. The copy through memcpy is well defined, whereas reading the float
// through an integer pointer would break the aliasing rules.
uint32_t FloatBits(float fValue)
{
    uint32_t uBits = 0;
    std::memcpy(&uBits, &fValue, sizeof(uBits));
    return uBits;
}

TEST_F(TreeWindowPropertiesTest, SampledRowsHaveTheirTypeDefaultLimitsAndChoices)
{
    // Stands for "no limit" in the rows below; the lower side uses its negative.
    const float fUnbounded = FLT_MAX;
    // Rows are found by entry number and may stand in any order. The limits are floats, so
    // 1073741823 is rounded to 1073741824 here. The far plane's limit is summed in double and then
    // narrowed, because the comparison below is exact and a sum of floats could differ in the last
    // bit.
    const SPropertyRow aRows[] = {
        {36,
         "Viewport:Layout",
         EyeProperty::eInteger,
         0,
         -fUnbounded,
         fUnbounded,
         {"One", "Four", "Two (over under)", "Two (side by side)"}},
        {40,
         "Viewport:Show labels",
         EyeProperty::eInteger,
         1,
         -fUnbounded,
         fUnbounded,
         {"Always", "Only when multiple viewports are visible", "Never"}},
        {74, "Viewport:Camera FBX file", EyeProperty::eFilename, 0, -fUnbounded, fUnbounded, {}},
        {38, "Viewport:Grid lines color", EyeProperty::eColor, 0x1C000000u, -fUnbounded, fUnbounded, {}},
        {37, "Viewport:Background:Color", EyeProperty::eColor, 0xFF8E7E6Fu, -fUnbounded, fUnbounded, {}},
        // Four floats 1, 1, 1, 0.35 are truncated to bytes: alpha 89.
        {39, "Viewport:Label color", EyeProperty::eColor, 0x59FFFFFFu, -fUnbounded, fUnbounded, {}},
        {42, "Viewport:Show overlay", EyeProperty::eBoolean, 1, 0.0f, 1.0f, {}},
        {64, "Viewport:Report vertices", EyeProperty::eBoolean, 0, 0.0f, 1.0f, {}},
        {48, "Viewport:Grid spacing", EyeProperty::eInteger, 10, 1.0f, 1073741823.0f, {}},
        {52, "Viewport:Grid:Scale snap units", EyeProperty::eReal, FloatBits(0.1f), 1e-4f, fUnbounded, {}},
        {93, "Viewport:Lightmap view %", EyeProperty::eReal, FloatBits(0.3f), 0.0f, 1.0f, {}},
        {77,
         "Viewport:Background:Style",
         EyeProperty::eInteger,
         0,
         -fUnbounded,
         fUnbounded,
         {"Ambient light", "Solid color", "Full frame image", "Letterboxed image", "Stretched image",
          "Spherical panorama"}},
        {100,
         "Viewport:Background:Panorama Adjustments:Rotation",
         EyeProperty::eReal,
         0,
         -fUnbounded,
         fUnbounded,
         {}},
        {24,
         "General Rendering:Transparency",
         EyeProperty::eInteger,
         0,
         -fUnbounded,
         fUnbounded,
         {"Best available (A2C if possible)", "Alpha test only", "Blending only", "Alpha test and blending",
          "None"}},
        {23,
         "General Rendering:Alpha test value",
         EyeProperty::eReal,
         FloatBits(0.333f),
         -fUnbounded,
         fUnbounded,
         {}},
        {6,
         "General Rendering:Anisotropic filtering",
         EyeProperty::eInteger,
         4,
         -fUnbounded,
         fUnbounded,
         {"None", "x2", "x4", "x8", "x16"}},
        {0,
         "General Rendering:3D icons",
         EyeProperty::eInteger,
         2,
         -fUnbounded,
         fUnbounded,
         {"None", "Selected only", "All"}},
        {1, "General Rendering:3D icon scale", EyeProperty::eReal, FloatBits(2.0f), 1e-4f, fUnbounded, {}},
        {25,
         "Manipulator:Mode",
         EyeProperty::eInteger,
         1,
         -fUnbounded,
         fUnbounded,
         {"None", "Translate", "Rotate", "Scale"}},
        {29, "Manipulator:Size scale", EyeProperty::eReal, FloatBits(1.0f), 0.05f, fUnbounded, {}},
        {32,
         "Frustum:Manual near clipping plane",
         EyeProperty::eReal,
         FloatBits(0.1f),
         1e-4f,
         fUnbounded,
         {}},
        // The far plane's lower limit is the near plane's default plus 1e-4.
        {33,
         "Frustum:Manual far clipping plane",
         EyeProperty::eReal,
         FloatBits(100.0f),
         static_cast<float>(0.1 + 1e-4),
         fUnbounded,
         {}},
        {78, "Frustum:Fog start", EyeProperty::eReal, FloatBits(0.5f), -1.0f, 1.0f, {}},
        {79, "Frustum:Fog exponent", EyeProperty::eReal, FloatBits(1.0f), 0.0f, fUnbounded, {}},
        {54, "Hover:Object", EyeProperty::eDisplayObject, 0, -fUnbounded, fUnbounded, {}},
        {81, "Screenshot Safe Frame:Width", EyeProperty::eInteger, 1024, 16.0f, 4096.0f, {}},
        {84, "Screenshot Assist:Seed", EyeProperty::eInteger, 42, -fUnbounded, fUnbounded, {}},
        {88, "Screenshot Assist:Variations:Chance", EyeProperty::eReal, FloatBits(1.0f), 0.0f, 1.0f, {}},
        {65, "User Shader Constant 1:X", EyeProperty::eReal, FloatBits(1.0f), -fUnbounded, fUnbounded, {}},
        {66, "User Shader Constant 1:Y", EyeProperty::eReal, 0, -fUnbounded, fUnbounded, {}},
        {101,
         "Capture Camera:Style",
         EyeProperty::eInteger,
         0,
         -fUnbounded,
         fUnbounded,
         {"Disabled", "Interactive", "Sequence render"}},
        {108, "Force debug:Enabled", EyeProperty::eBoolean, 0, 0.0f, 1.0f, {}},
    };
    for (const SPropertyRow& sRow : aRows)
    {
        SCOPED_TRACE(sRow.m_szName);
        // The entry number picks the property and the name is compared afterwards, so a shifted
        // table shows up as a wrong name and not only as puzzling values.
        EyeProperty* pProperty = m_pWindow->m_vProperties[static_cast<size_t>(sRow.m_nEntry)];
        ASSERT_NE(pProperty, nullptr);
        EXPECT_EQ(pProperty->GetName(), sRow.m_szName);
        EXPECT_EQ(pProperty->GetType(), sRow.m_eType);
        // For an integer, boolean or colour these bits are the value itself; for a real they are
        // its float pattern, which the row made with FloatBits.
        EXPECT_EQ(pProperty->GetValue().m_uBits, sRow.m_uBits);
        // Both start at zero, so a row without limits would fail if GetClamp left them untouched.
        float fMin = 0.0f;
        float fMax = 0.0f;
        pProperty->GetClamp(fMin, fMax);
        // Compared without tolerance: the limits are stored constants, and even a difference in
        // the last bit means that another constant was used.
        EXPECT_EQ(fMin, sRow.m_fMin);
        EXPECT_EQ(fMax, sRow.m_fMax);
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        pProperty->GetChoices(vNames, vValues);
        EXPECT_EQ(vNames, sRow.m_vChoices);
        // Choices are positions, never values of their own.
        EXPECT_TRUE(vValues.empty());
    }
    // The row above can only show that the stored bits of the file name are zero; the text has to
    // be read separately.
    EXPECT_EQ(Property("Viewport:Camera FBX file")->GetString(), "");
}

// Values outside the limits are not refused but moved to the nearest limit, and the getter then
// answers that limit. The cases take reals and integers, with values below and above the range and
// one exactly on its edge.
TEST_F(TreeWindowPropertiesTest, LimitsClampWhatIsSet)
{
    EyeProperty* pFar = Property("Frustum:Manual far clipping plane");
    // The near plane's default 0.1 plus 0.0001 gives the lower limit 0.1001, so 0.05 is raised to
    // it. The getter's result is narrowed to float because the value is held in single precision.
    pFar->SetReal(0.05);
    EXPECT_FLOAT_EQ(static_cast<float>(pFar->GetReal()), 0.1001f);
    // The limit was fixed at construction: a smaller near plane does not lower it.
    Property("Frustum:Manual near clipping plane")->SetReal(0.001);
    // The near plane now stands at 0.001. A limit that followed it would be 0.0011 and would let
    // 0.01 through; the fixed one raises it to 0.1001 again.
    pFar->SetReal(0.01);
    EXPECT_FLOAT_EQ(static_cast<float>(pFar->GetReal()), 0.1001f);

    EyeProperty* pWidth = Property("Screenshot Safe Frame:Width");
    // The range is 16 to 4096 with both ends included: 5000 comes down to 4096, 16 stays as it is
    // and 3 goes up to 16.
    pWidth->SetInt(5000);
    EXPECT_EQ(pWidth->GetInt(), 4096);
    pWidth->SetInt(16);
    EXPECT_EQ(pWidth->GetInt(), 16);
    pWidth->SetInt(3);
    EXPECT_EQ(pWidth->GetInt(), 16);

    EyeProperty* pSpacing = Property("Viewport:Grid spacing");
    // A grid spacing of zero cannot be stored; the smallest is 1.
    pSpacing->SetInt(0);
    EXPECT_EQ(pSpacing->GetInt(), 1);

    EyeProperty* pFog = Property("Frustum:Fog start");
    // This range reaches below zero, so -3 stops at -1 and not at 0.
    pFog->SetReal(-3.0);
    EXPECT_FLOAT_EQ(static_cast<float>(pFog->GetReal()), -1.0f);
    EyeProperty* pManipulatorScale = Property("Manipulator:Size scale");
    // The lower limit of 0.05 keeps the gizmo from being scaled down to nothing.
    pManipulatorScale->SetReal(0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(pManipulatorScale->GetReal()), 0.05f);
}

// Checks m_bEditable, a plain field which the window has to bring up to date when a governing
// setting changes. Reading it does not apply a pending change, so a property value is read first
// in the clipping plane steps.
TEST_F(TreeWindowPropertiesTest, EditabilityFollowsTheSettingsThatGovernIt)
{
    // The hover values are results the window shows, so they are closed to editing from the start
    // and no setting governs them here.
    for (const char* szHover : {"Hover:Object", "Hover:X", "Hover:Y", "Hover:X percent", "Hover:Y percent"})
        EXPECT_FALSE(Property(szHover)->m_bEditable) << szHover;

    // This switch divides the plane settings into two groups of which one is open at a time: the
    // scales and the update button with automatic planes, the two distances with manual ones.
    EyeProperty* pAutomatic = Property("Frustum:Automatic clipping planes");
    const char* const aszAutomaticOnly[] = {"Frustum:Update automatic planes now",
                                            "Frustum:Near clipping plane scale",
                                            "Frustum:Far clipping plane scale"};
    const char* const aszManualOnly[] = {"Frustum:Manual near clipping plane",
                                         "Frustum:Manual far clipping plane"};
    // A new window starts with automatic planes on. The sequence therefore switches them off, on
    // and off again, which checks both directions and also that the first state can be reached a
    // second time.
    for (bool bAutomatic : {false, true, false})
    {
        SCOPED_TRACE(bAutomatic ? "automatic planes" : "manual planes");
        // Setting the value alone leaves the editable flags as they were; the read that follows is
        // what moves them.
        pAutomatic->SetBool(bAutomatic);
        // Reading any window property applies the change.
        pAutomatic->GetBool();
        for (const char* szName : aszAutomaticOnly)
            EXPECT_EQ(Property(szName)->m_bEditable, bAutomatic) << szName;
        for (const char* szName : aszManualOnly)
            EXPECT_EQ(Property(szName)->m_bEditable, !bAutomatic) << szName;
    }

    // The vertex report is governed by the overlay, so switching the overlay off must close it and
    // switching it on must open it again. Its own value is not touched by either step.
    EyeProperty* pOverlay = Property("Viewport:Show overlay");
    EyeProperty* pReport = Property("Viewport:Report vertices");
    pOverlay->SetBool(false);
    EXPECT_FALSE(m_pWindow->IsOverlayShown());
    EXPECT_FALSE(pReport->m_bEditable);
    pOverlay->SetBool(true);
    EXPECT_TRUE(m_pWindow->IsOverlayShown());
    EXPECT_TRUE(pReport->m_bEditable);
}

// First moves sixteen restored settings and four others away from their defaults, then presses the
// button. The four others matter as much as the rest: without them a reset that restored the whole
// window would pass as well.
TEST_F(TreeWindowPropertiesTest, ResetToDefaultsRestoresOnlyTheViewportLook)
{
    struct SChange
    {
        const char* m_szName;
        // One number for all types, converted by the type of the property it is meant for: 33 for
        // an integer, 7.5 for a real, and zero or not zero for a boolean.
        double m_dValue;
    };
    // Every property the reset restores, changed away from its default.
    const SChange aRestored[] = {
        {"Viewport:Show labels", 2},
        {"Viewport:Show grid", 0},
        {"Viewport:Grid:Line style", 2},
        {"Viewport:Grid:Translation snap enabled", 1},
        {"Viewport:Grid:Translation snap spacing", 7.5},
        {"Viewport:Grid spacing", 33},
        {"Viewport:Grid:Rotation snap enabled", 1},
        {"Viewport:Grid:Rotation snap units", 45.0},
        {"Viewport:Grid:Scale snap enabled", 1},
        {"Viewport:Grid:Scale snap units", 0.5},
        {"Viewport:Grid:Apply changes to all projections", 0},
        {"Viewport:Show light", 0},
        {"Viewport:Show overlay", 0},
    };
    // Runs parallel to aRestored. Each default is read from the window just before it is changed,
    // so this test holds no second copy of these numbers.
    std::vector<uint32_t> vDefaults;
    for (const SChange& sChange : aRestored)
    {
        EyeProperty* pProperty = Property(sChange.m_szName);
        vDefaults.push_back(pProperty->GetValue().m_uBits);
        // The setter must match the property's type. The last branch takes whatever is neither
        // real nor integer for a boolean, so colours do not belong in this table and are changed
        // separately below.
        if (pProperty->GetType() == EyeProperty::eReal)
            pProperty->SetReal(sChange.m_dValue);
        else if (pProperty->GetType() == EyeProperty::eInteger)
            pProperty->SetInt(static_cast<int32_t>(sChange.m_dValue));
        else
            pProperty->SetBool(sChange.m_dValue != 0.0);
        // If the new value equalled the default, or a limit moved it back there, the comparison
        // after the reset would succeed without a reset. A row added here needs a value that is
        // inside the limits and not the default.
        ASSERT_NE(pProperty->GetValue().m_uBits, vDefaults.back()) << sChange.m_szName;
    }
    // The three colours take a packed 32-bit value. Their defaults are written out again in the
    // checks below.
    Property("Viewport:Background:Color")->SetColor(0xFF00FF00u);
    Property("Viewport:Grid lines color")->SetColor(0x80FFFFFFu);
    Property("Viewport:Label color")->SetColor(0x12345678u);
    // Viewport settings the reset leaves alone.
    Property("Viewport:Background:Style")->SetInt(3);
    // Both are on in a new window, so off is the value that tells a setting left alone from one
    // put back.
    Property("Viewport:Show ground")->SetBool(false);
    Property("Viewport:Show height")->SetBool(false);
    Property("Viewport:Layout")->SetInt(1);

    EyeProperty* pReset = Property("Viewport:Reset to defaults");
    // The button is a driving property: setting it starts an action instead of only storing a
    // value. Checking this first separates a wrong table entry from a reset that does not work.
    ASSERT_TRUE(m_pWindow->IsDrivingProperty(pReset));
    // Writing true is the whole press. No further call is made before the checks, so the reset has
    // to be complete by the time the values are read.
    pReset->SetBool(true);

    // Compares stored bits, so the reals must come back exactly and not just nearly.
    for (size_t nIndex = 0; nIndex < std::size(aRestored); ++nIndex)
        EXPECT_EQ(Property(aRestored[nIndex].m_szName)->GetValue().m_uBits, vDefaults[nIndex])
            << aRestored[nIndex].m_szName;
    EXPECT_EQ(Property("Viewport:Background:Color")->GetColor(), 0xFF8E7E6Fu);
    EXPECT_EQ(Property("Viewport:Grid lines color")->GetColor(), 0x1C000000u);
    EXPECT_EQ(Property("Viewport:Label color")->GetColor(), 0x59FFFFFFu);
    // 3 is "Letterboxed image", while the default is 0. The background colour is restored although
    // the style that decides about its use is kept.
    EXPECT_EQ(Property("Viewport:Background:Style")->GetInt(), 3);
    EXPECT_FALSE(Property("Viewport:Show ground")->GetBool());
    EXPECT_FALSE(Property("Viewport:Show height")->GetBool());
    EXPECT_EQ(Property("Viewport:Layout")->GetInt(), 1);
}

// Counts over the whole entry table and then names single properties on each side. The counts
// notice a property that was added to or dropped from the bar; the named ones notice an exchange
// that leaves the count as it was.
TEST_F(TreeWindowPropertiesTest, OnlyTheTwoButtonsDriveAndTheBarShowsItsTwentyFour)
{
    size_t nDriving = 0;
    size_t nShown = 0;
    for (EyeProperty* pProperty : m_pWindow->m_vProperties)
    {
        // Entries 8 to 13 are null and belong to neither count.
        if (pProperty == nullptr)
            continue;
        nDriving += m_pWindow->IsDrivingProperty(pProperty) ? 1 : 0;
        const bool bShown = m_pWindow->IsPropertyVisible(pProperty);
        // Asks the same question a second time: the answer must not depend on having been asked
        // before, so the query may not change what it reports.
        EXPECT_EQ(m_pWindow->IsPropertyVisible(pProperty), bShown) << pProperty->GetName();
        nShown += bShown ? 1 : 0;
    }
    // The two are the reset button and the button that updates the automatic planes.
    EXPECT_EQ(nDriving, 2u);
    EXPECT_TRUE(m_pWindow->IsDrivingProperty(Property("Frustum:Update automatic planes now")));
    EXPECT_EQ(nShown, 24u);
    // Being visible is decided for single properties and not for whole groups: the first shader
    // constant is listed while the second is not, and the panorama rotation is listed while the
    // overlay switch of the same top group is not.
    EXPECT_TRUE(m_pWindow->IsPropertyVisible(Property("Viewport:Background:Panorama Adjustments:Rotation")));
    EXPECT_TRUE(m_pWindow->IsPropertyVisible(Property("User Shader Constant 1:W")));
    EXPECT_FALSE(m_pWindow->IsPropertyVisible(Property("User Shader Constant 2:X")));
    EXPECT_FALSE(m_pWindow->IsPropertyVisible(Property("Frustum:Fog start")));
    EXPECT_FALSE(m_pWindow->IsPropertyVisible(Property("Viewport:Show overlay")));
}

// These are answers the window gives through its own methods. They are asked right after the
// change, with no property read in between, so a caller gets the new setting without having to run
// the compute first.
TEST_F(TreeWindowPropertiesTest, SettingsAnsweredToTheApplication)
{
    EXPECT_FALSE(m_pWindow->IsConservingGraphicsMemory());
    Property("General Rendering:Conserve graphics card memory")->SetBool(true);
    EXPECT_TRUE(m_pWindow->IsConservingGraphicsMemory());

    EXPECT_FALSE(m_pWindow->IsManipulatorLocal());
    // Position 2 of the coordinate system makes the manipulator local; the default position 0 does
    // not.
    Property("Manipulator:Coordinate system")->SetInt(2);
    EXPECT_TRUE(m_pWindow->IsManipulatorLocal());

    // The packed colour holds red in its lowest byte and alpha in its highest. The default
    // 0xFF8E7E6F splits into red 0x6F = 111, green 0x7E = 126, blue 0x8E = 142 and alpha 0xFF =
    // 255, each divided by 255.
    const std::array<float, 4> afDefault = m_pWindow->GetBackgroundColor();
    EXPECT_FLOAT_EQ(afDefault[0], 111.0f / 255.0f);
    EXPECT_FLOAT_EQ(afDefault[1], 126.0f / 255.0f);
    EXPECT_FLOAT_EQ(afDefault[2], 142.0f / 255.0f);
    EXPECT_FLOAT_EQ(afDefault[3], 1.0f);
    // Shows the byte order once more with a plain colour: the 0xFF stands in the third byte from
    // below, so it is blue and not red, and 0x80 gives an alpha of 128/255.
    Property("Viewport:Background:Color")->SetColor(0x80FF0000u);
    const std::array<float, 4> afBlue = m_pWindow->GetBackgroundColor();
    EXPECT_FLOAT_EQ(afBlue[0], 0.0f);
    EXPECT_FLOAT_EQ(afBlue[2], 1.0f);
    EXPECT_FLOAT_EQ(afBlue[3], 128.0f / 255.0f);

    // The window's frame clears its own views, so the viewport widget does not clear before it.
    EXPECT_TRUE(static_cast<EyeDisplaySystem*>(m_pWindow.get())->ClearsOwnBackground());
}

TEST_F(TreeWindowPropertiesTest, IdentityAndWindowState)
{
    EXPECT_EQ(m_pWindow->GetClassName(), "Tree Window");
    EXPECT_EQ(m_pWindow->GetHelpFile(), "Scene_Graph_Renderer_User_Manual.chm");
    // Compared byte by byte in the order in which the GUID is stored, so a change of byte order
    // within its fields would be noticed too.
    const unsigned char aExpected[16] = {0xBF, 0xB3, 0xA2, 0xC6, 0x74, 0xA2, 0xB1, 0x4B,
                                         0x82, 0x71, 0xF0, 0x16, 0xB2, 0x2D, 0x26, 0x29};
    const EyeGuid guid = m_pWindow->GetClassGuid();
    EXPECT_EQ(std::memcmp(guid.Bytes(), aExpected, 16), 0);

    // Before the first SetSize the window counts as one pixel wide and high, which already gives a
    // usable aspect ratio of 1.
    EXPECT_EQ(m_pWindow->m_nWidth, 1);
    EXPECT_EQ(m_pWindow->m_nHeight, 1);
    EXPECT_EQ(m_pWindow->m_dAspect, 1.0);
    EyeDisplaySystem* pDisplaySystem = m_pWindow.get();
    pDisplaySystem->SetSize(800, 600);
    EXPECT_EQ(m_pWindow->m_nWidth, 800);
    EXPECT_EQ(m_pWindow->m_nHeight, 600);
    EXPECT_DOUBLE_EQ(m_pWindow->m_dAspect, 800.0 / 600.0);
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    // The results start at zero so that they can only be right if the call fills them in.
    pDisplaySystem->GetSize(&nWidth, &nHeight, false);
    EXPECT_EQ(nWidth, 800);
    EXPECT_EQ(nHeight, 600);
    // A window without height keeps a usable ratio.
    pDisplaySystem->SetSize(640, 0);
    // The height is taken over as 0, but the ratio is not computed from it, since that would
    // divide by zero. It stays at 800/600, so size and ratio do not match until the next size with
    // a height.
    EXPECT_EQ(m_pWindow->m_nHeight, 0);
    EXPECT_DOUBLE_EQ(m_pWindow->m_dAspect, 800.0 / 600.0);

    // Setting the size twice has not asked for a redraw; the flag goes up only with the explicit
    // call.
    EXPECT_FALSE(m_pWindow->m_bRedrawPending);
    pDisplaySystem->SetRedrawPending(1);
    EXPECT_TRUE(m_pWindow->m_bRedrawPending);

    // Both base queries answer true for a tree window.
    EXPECT_TRUE(pDisplaySystem->ReservedQuery16());
    EXPECT_TRUE(pDisplaySystem->ReservedQuery17());
}
} // namespace

namespace
{
// The value every window property holds in a new window. Booleans are 0 or 1, colours their packed
// bits, file names and the hover object empty (0).
struct SPropertyDefault
{
    // Must be the name at the same position in the window's property list; the test compares it
    // before it looks at the value.
    const char* m_szName;
    // A double holds every 32-bit integer and packed colour exactly, so one column can serve all
    // types.
    double m_dValue;
};

// Keeps the order of c_aszPropertyOrder. Unlike the sampled rows it covers the whole list, but
// only with the values and not with limits or choices.
const SPropertyDefault c_asPropertyDefaults[] = {
    {"Viewport:Layout", 0},
    {"Viewport:Camera FBX file", 0},
    {"Viewport:Grid lines color", double(0x1C000000u)},
    {"Viewport:Label color", double(0x59FFFFFFu)},
    {"Viewport:Show labels", 1},
    {"Viewport:Show overlay", 1},
    {"Viewport:Report vertices", 0},
    {"Viewport:Show light", 1},
    {"Viewport:Show height", 1},
    {"Viewport:Show axis indicator", 1},
    {"Viewport:Show ground", 1},
    {"Viewport:Show grid", 1},
    {"Viewport:Grid:Line style", 0},
    {"Viewport:Grid:Translation snap enabled", 0},
    {"Viewport:Grid:Translation snap spacing", 1.0},
    {"Viewport:Grid spacing", 10},
    {"Viewport:Grid:Rotation snap enabled", 0},
    {"Viewport:Grid:Rotation snap units", 5.0},
    {"Viewport:Grid:Scale snap enabled", 0},
    {"Viewport:Grid:Scale snap units", 0.1},
    {"Viewport:Grid:Apply changes to all projections", 1},
    {"Viewport:Reset to defaults", 0},
    {"Viewport:Lightmap view %", 0.3},
    {"Viewport:Background:Style", 0},
    {"Viewport:Background:Color", double(0xFF8E7E6Fu)},
    {"Viewport:Background:Image", 0},
    {"Viewport:Background:Panorama Adjustments:Brightness", 0.0},
    {"Viewport:Background:Panorama Adjustments:Contrast", 0.0},
    {"Viewport:Background:Panorama Adjustments:Rotation", 0.0},
    {"General Rendering:Frustum culling", 1},
    {"General Rendering:Level of detail", 1},
    {"General Rendering:Initialize", 0},
    {"General Rendering:Render States:Lighting", 1},
    {"General Rendering:Transparency", 0},
    {"General Rendering:Alpha test value", 0.333},
    {"General Rendering:Anisotropic filtering", 4},
    {"General Rendering:Conserve graphics card memory", 0},
    {"General Rendering:Render States:Wireframe", 0},
    {"General Rendering:Render States:Texture mapping", 1},
    {"General Rendering:Render States:Backface culling", 0},
    {"General Rendering:Render States:Line width", 1.0},
    {"General Rendering:Render States:Line smooth", 1},
    {"General Rendering:Render States:Point size", 3.0},
    {"General Rendering:Render States:Point smooth", 1},
    {"General Rendering:Render States:Alpha test", 1},
    {"General Rendering:Render States:Blending", 1},
    {"General Rendering:3D icons", 2},
    {"General Rendering:3D icon scale", 2.0},
    {"General Rendering:Normals scale", 1.0},
    {"Manipulator:Mode", 1},
    {"Manipulator:Coordinate system", 0},
    {"Manipulator:Show text", 0},
    {"Manipulator:Smooth lines", 1},
    {"Manipulator:Size scale", 1.0},
    {"Frustum:Automatic clipping planes", 1},
    {"Frustum:Update automatic planes now", 0},
    {"Frustum:Near clipping plane scale", 1.0},
    {"Frustum:Far clipping plane scale", 1.0},
    {"Frustum:Manual near clipping plane", 0.1},
    {"Frustum:Manual far clipping plane", 100.0},
    {"Frustum:Fog start", 0.5},
    {"Frustum:Fog exponent", 1.0},
    {"Hover:Object", 0},
    {"Hover:X", 0},
    {"Hover:Y", 0},
    {"Hover:X percent", 0.0},
    {"Hover:Y percent", 0.0},
    {"Screenshot Safe Frame:Show", 0},
    {"Screenshot Safe Frame:Width", 1024},
    {"Screenshot Safe Frame:Height", 1024},
    {"Miscellaneous:Print scene graph", 0},
    {"Miscellaneous:Zoom selected bias", 1.0},
    {"Miscellaneous:Check for OpenGL errors on each object", 0},
    {"Screenshot Assist:Enabled", 0},
    {"Screenshot Assist:Seed", 42},
    {"Screenshot Assist:Variations:Hue", 0.0},
    {"Screenshot Assist:Variations:Saturation", 0.0},
    {"Screenshot Assist:Variations:Value", 0.0},
    {"Screenshot Assist:Variations:Chance", 1.0},
    {"Screenshot Assist:Boosts:Hue", 0.0},
    {"Screenshot Assist:Boosts:Saturation", 0.0},
    {"Screenshot Assist:Boosts:Value", 0.0},
    {"Screenshot Assist:Boosts:Normal", 0.0},
    {"User Shader Constant 1:X", 1.0},
    {"User Shader Constant 1:Y", 0.0},
    {"User Shader Constant 1:Z", 0.0},
    {"User Shader Constant 1:W", 0.0},
    {"User Shader Constant 2:X", 0.0},
    {"User Shader Constant 2:Y", 0.0},
    {"User Shader Constant 2:Z", 0.0},
    {"User Shader Constant 2:W", 0.0},
    {"Sequence Camera:Left X", 0.0},
    {"Sequence Camera:Left Y", 0.0},
    {"Sequence Camera:Right X", 0.0},
    {"Sequence Camera:Right Y", 0.0},
    {"Capture Camera:Style", 0},
    {"Capture Camera:Left X", 0.0},
    {"Capture Camera:Left Y", 0.0},
    {"Capture Camera:Middle X", 0.0},
    {"Capture Camera:Middle Y", 0.0},
    {"Capture Camera:Light azimuth", 0.0},
    {"Capture Camera:Light pitch", 0.0},
    {"Force debug:Enabled", 0},
};

// Reads through the typed getters, in contrast to the sampled rows, which compare raw bits. The
// type is taken from the property itself and not from the row.
TEST_F(TreeWindowPropertiesTest, EveryPropertyStartsAtItsDefault)
{
    ASSERT_EQ(std::size(c_asPropertyDefaults), m_pWindow->GetPropertyCount());
    for (size_t nIndex = 0; nIndex < std::size(c_asPropertyDefaults); ++nIndex)
    {
        const SPropertyDefault& rRow = c_asPropertyDefaults[nIndex];
        SCOPED_TRACE(rRow.m_szName);
        EyeProperty* pProperty = m_pWindow->GetProperty(nIndex);
        // Ends the test at the first name that does not fit. If one row were missing, all rows
        // behind it would be compared with their neighbours and report errors that mean nothing.
        ASSERT_EQ(pProperty->GetName(), rRow.m_szName);
        switch (pProperty->GetType())
        {
        case EyeProperty::eBoolean:
            EXPECT_EQ(pProperty->GetBool(), rRow.m_dValue != 0.0);
            break;
        case EyeProperty::eInteger:
            EXPECT_EQ(pProperty->GetInt(), static_cast<int32_t>(rRow.m_dValue));
            break;
        case EyeProperty::eReal:
            // The stored value is a float, and 0.333 as a double is a slightly different number.
            // Narrowing the expected value first rounds both in the same way.
            EXPECT_FLOAT_EQ(static_cast<float>(pProperty->GetReal()), static_cast<float>(rRow.m_dValue));
            break;
        case EyeProperty::eColor:
            // The colour went through a double on its way here. That has 53 bits of precision, so
            // 0xFF8E7E6F comes back unchanged.
            EXPECT_EQ(pProperty->GetColor(), static_cast<uint32_t>(rRow.m_dValue));
            break;
        case EyeProperty::eFilename:
            // The number in the row is not used for file names; a new window must hold an empty
            // text.
            EXPECT_EQ(pProperty->GetString(), "");
            break;
        default:
            // Reached by the hover object, whose type has no case of its own. Zero bits mean that
            // no object is under the pointer.
            EXPECT_EQ(pProperty->GetValue().m_uBits, 0u);
            break;
        }
    }
}

// Changes many settings in a row and applies them with a single read, so one compute has to carry
// all of them. The values differ from the defaults; a field that merely kept its start value would
// be noticed.
TEST_F(TreeWindowPropertiesTest, ChangedSettingsReachTheRendererAtTheNextCompute)
{
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    Property("Viewport:Layout")->SetInt(1);
    Property("Viewport:Show labels")->SetInt(2);
    Property("Viewport:Show light")->SetBool(false);
    Property("Viewport:Show axis indicator")->SetBool(false);
    Property("Frustum:Fog start")->SetReal(-0.25);
    Property("Frustum:Fog exponent")->SetReal(3.0);
    Property("Frustum:Manual near clipping plane")->SetReal(0.5);
    Property("Frustum:Near clipping plane scale")->SetReal(2.0);
    Property("General Rendering:Render States:Line width")->SetReal(2.5);
    Property("General Rendering:Render States:Backface culling")->SetBool(true);
    // An integer in spite of its switch-like name: it arrives as the renderer's
    // m_nRenderStateMode.
    Property("General Rendering:Initialize")->SetInt(1);
    Property("Miscellaneous:Zoom selected bias")->SetReal(1.75);
    Property("User Shader Constant 1:Z")->SetReal(0.625);
    // Reading a property runs the window's pending compute.
    Property("Viewport:Layout")->GetInt();
    // The names on the two sides do not match everywhere: "Show axis indicator" ends up in
    // m_bShowAxisObjects and "Show labels" in m_nLabelMode. These lines are the place to see which
    // setting feeds which field.
    EXPECT_EQ(pSystem->m_nLayout, 1);
    EXPECT_EQ(pSystem->m_nLabelMode, 2);
    EXPECT_FALSE(pSystem->m_bShowLights);
    EXPECT_FALSE(pSystem->m_bShowAxisObjects);
    EXPECT_FLOAT_EQ(pSystem->m_fFogStart, -0.25f);
    EXPECT_FLOAT_EQ(pSystem->m_fFogExponent, 3.0f);
    EXPECT_FLOAT_EQ(pSystem->m_fManualNear, 0.5f);
    EXPECT_FLOAT_EQ(pSystem->m_fNearScale, 2.0f);
    EXPECT_FLOAT_EQ(pSystem->m_fLineWidth, 2.5f);
    EXPECT_TRUE(pSystem->m_bBackfaceCulling);
    EXPECT_EQ(pSystem->m_nRenderStateMode, 1);
    EXPECT_FLOAT_EQ(pSystem->m_fZoomSelectedBias, 1.75f);
    // The shader constants go to the tree model and not to the display system. X, Y, Z and W are
    // the elements 0 to 3, so Z is element 2.
    EXPECT_FLOAT_EQ(m_pWindow->m_cTreeModel.m_afUserShaderConstant1[2], 0.625f);

    // Switching screenshot assist on asks for new render-mode programs.
    m_pWindow->m_cTreeModel.m_bRenderModesDirty = false;
    // The mark was cleared just before, because the compute above may have left it set. Only this
    // change can raise it again.
    Property("Screenshot Assist:Enabled")->SetBool(true);
    Property("Viewport:Layout")->GetInt();
    EXPECT_TRUE(m_pWindow->m_cTreeModel.m_bRenderModesDirty);
}

// Covers settings with different owners. The rows share one window and what an earlier row set
// stays set, so each row needs a setting of its own.
TEST_F(TreeWindowPropertiesTest, RenderingAndDebugSettingsReachTheirOwners)
{
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    // Each row changes one setting away from its default and reads where it must arrive.
    const struct
    {
        const char* m_szProperty;
        // Receives the property, because the setter to call depends on its type.
        std::function<void(EyeProperty*)> m_fnSet;
        // Reads the owner's field afresh at each call. It is asked before and after the change and
        // must turn from false to true.
        std::function<bool()> m_fnArrived;
    } aCases[] = {
        {"General Rendering:Frustum culling", [](EyeProperty* p) { p->SetBool(false); },
         [&] { return !pSystem->m_bFrustumCulling; }},
        {"General Rendering:Level of detail", [](EyeProperty* p) { p->SetBool(false); },
         [&] { return !pSystem->m_bLevelOfDetail; }},
        {"Force debug:Enabled", [](EyeProperty* p) { p->SetBool(true); },
         [&] { return rModel.m_bShowDebugArrows && rModel.m_bSpineDebugging; }},
        {"Manipulator:Size scale", [](EyeProperty* p) { p->SetReal(2.5); },
         [&] { return rModel.m_fManipulatorSizeScale == 2.5f; }},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szProperty);
        EyeProperty* pProperty = Property(rCase.m_szProperty);
        ASSERT_NE(pProperty, nullptr);
        // Before the change the field must not yet hold the expected value, otherwise the check
        // after it would prove nothing.
        ASSERT_FALSE(rCase.m_fnArrived());
        rCase.m_fnSet(pProperty);
        // Reading a property runs the window's pending compute.
        Property("Viewport:Layout")->GetInt();
        EXPECT_TRUE(rCase.m_fnArrived());
    }
    // Switching force debugging off again hides the arrows and stops the annotation.
    Property("Force debug:Enabled")->SetBool(false);
    // One setting drives two fields of the model, and both must also go back when it is switched
    // off; without this read they would still hold the old state.
    Property("Viewport:Layout")->GetInt();
    EXPECT_FALSE(rModel.m_bShowDebugArrows);
    EXPECT_FALSE(rModel.m_bSpineDebugging);
}

// The setting is the position in its choice list: 0 is "None" and 4 is "x16". The test follows it
// into the asset library, then checks the conversion into a sample count, and at last that two
// libraries do not share their state.
TEST_F(TreeWindowPropertiesTest, AnisotropicFilteringBecomesTheAssetLibrarysLevel)
{
    CAssets* pAssets = m_pWindow->m_cTreeModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    // Applies the window's defaults. The library already starts at level 4, so passing on the same
    // level must not mark the textures as changed.
    Property("Viewport:Layout")->GetInt();
    EXPECT_EQ(GetTextureAnisotropyLevel(pAssets), 4);
    EXPECT_FALSE(AreTextureSettingsChanged(pAssets));
    // Starts with a level other than the current 4 and never repeats the one before, so each pass
    // is a real change. The last one leads back to the default.
    for (int nLevel : {1, 0, 3, 4})
    {
        SCOPED_TRACE(nLevel);
        Property("General Rendering:Anisotropic filtering")->SetInt(nLevel);
        Property("Viewport:Layout")->GetInt();
        EXPECT_EQ(GetTextureAnisotropyLevel(pAssets), nLevel);
        // The textures already made take the new level at the next render pass.
        EXPECT_TRUE(AreTextureSettingsChanged(pAssets));
        // Setting the level it already has must not take the mark away, since the textures made
        // earlier are still waiting for the change.
        SetTextureAnisotropyLevel(pAssets, nLevel);
        EXPECT_TRUE(AreTextureSettingsChanged(pAssets));
    }

    // Level k asks for 2^k samples, never more than the driver allows and never fewer than one.
    const struct
    {
        int32_t m_nLevel;
        // The largest anisotropy the driver reports. The 0 in the last row stands for a driver
        // that offers none.
        float m_fDriverMaximum;
        float m_fExpected;
    } aCases[] = {{0, 16.0f, 1.0f},  {1, 16.0f, 2.0f}, {2, 16.0f, 4.0f}, {3, 16.0f, 8.0f},
                  {4, 16.0f, 16.0f}, {4, 8.0f, 8.0f},  {3, 2.0f, 2.0f},  {2, 0.0f, 1.0f}};
    // Level 4 asks for 16 samples, which a driver maximum of 8 cuts to 8; level 3 asks for 8 and
    // gets 2. With a maximum of 0, level 2 would end at 0 and is raised to 1, so the lower bound
    // has to be applied last.
    for (const auto& rCase : aCases)
        EXPECT_FLOAT_EQ(AnisotropyOfLevel(rCase.m_nLevel, rCase.m_fDriverMaximum), rCase.m_fExpected)
            << rCase.m_nLevel << " at most " << rCase.m_fDriverMaximum;

    // The level and its mark belong to each library: another library starts at x16 unchanged, and
    // setting its level leaves the window's library as it is.
    Property("General Rendering:Anisotropic filtering")->SetInt(2);
    Property("Viewport:Layout")->GetInt();
    auto pOther = std::make_unique<CAssets>(nullptr);
    EXPECT_EQ(GetTextureAnisotropyLevel(pOther.get()), 4);
    EXPECT_FALSE(AreTextureSettingsChanged(pOther.get()));
    SetTextureAnisotropyLevel(pOther.get(), 0);
    EXPECT_EQ(GetTextureAnisotropyLevel(pOther.get()), 0);
    // The other library went to 0 in between; the window's library must still have the 2 it was
    // given above.
    EXPECT_EQ(GetTextureAnisotropyLevel(pAssets), 2);
    // A library made again at the place of one that went away starts afresh.
    pOther.reset();
    // The old library is destroyed first, because only then can the new one be placed at the same
    // address. The level is asked for by library pointer, so a record left behind for that address
    // would show here as level 0 instead of 4.
    pOther = std::make_unique<CAssets>(nullptr);
    EXPECT_EQ(GetTextureAnisotropyLevel(pOther.get()), 4);
    EXPECT_FALSE(AreTextureSettingsChanged(pOther.get()));
}

// Checks that the button replaces the planes by values taken from the present scene, whatever
// stood there before.
TEST_F(TreeWindowPropertiesTest, UpdatingThePlanesNowMeasuresTheSceneAgain)
{
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    // Planes left from an earlier, much larger scene.
    pSystem->m_fAutomaticNear = 7.0f;
    // Both start values are far too large for the scene of a new window, so planes that were kept
    // or only widened would fail the checks below.
    pSystem->m_fAutomaticFar = 7000.0f;
    // Reports the button as changed directly to the window, without setting its value.
    m_pWindow->OnPropertyChanged(Property("Frustum:Update automatic planes now"));
    // Measured by the same display system, so the expectation follows the scene instead of fixing
    // a number for it.
    const EyeBounds cScene = pSystem->ComputeSceneBounds();
    ASSERT_TRUE(cScene.IsValid());
    const EyeVec3 vSize = cScene.GetSize();
    const float fDiagonal = std::sqrt(vSize.x * vSize.x + vSize.y * vSize.y + vSize.z * vSize.z);
    // The far plane lies at twelve times the diagonal of the scene's box. The tolerance grows with
    // the scene: a diagonal of 10 expects 120, give or take 0.01.
    EXPECT_NEAR(pSystem->m_fAutomaticFar, 12.0f * fDiagonal, 1e-3f * fDiagonal);
    EXPECT_LT(pSystem->m_fAutomaticNear, 1.0f);
}

TEST_F(TreeWindowPropertiesTest, TheModelsLightIsOneOfTheSceneObjects)
{
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    EyeDisplayObject* pLight = m_pWindow->m_cTreeModel.GetLightObject();
    ASSERT_NE(pLight, nullptr);
    const std::vector<EyeDisplayObject*>& vRoots = pSystem->m_vRootObjects;
    // Exactly one: none would leave the light out of the scene, and two would process it twice in
    // each pass over the objects.
    EXPECT_EQ(std::count(vRoots.begin(), vRoots.end(), pLight), 1);
    // It comes before the tree, so that the views' fixed-function light is set before the tree draws.
    const auto itLight = std::find(vRoots.begin(), vRoots.end(), pLight);
    // The model is converted to its display object base first, because the list holds pointers of
    // that type and the base part need not lie at the address of the whole object.
    const auto itModel =
        std::find(vRoots.begin(), vRoots.end(), static_cast<EyeDisplayObject*>(&m_pWindow->m_cTreeModel));
    ASSERT_NE(itModel, vRoots.end());
    // The iterators belong to the same vector, so comparing them compares positions. The count
    // above has already shown that the light is found; if it were missing, its iterator would be
    // the end.
    EXPECT_LT(itLight, itModel);
}

// Animate answers whether there was something to do. The model's flag is a request for one step:
// it is served once and cleared with that, so the next call answers false again and an idle window
// comes to rest.
TEST_F(TreeWindowPropertiesTest, IdleStepServesTheModelsOneShotRequest)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    EXPECT_FALSE(m_pWindow->Animate());
    // Set by hand in place of a model compute, so that the idle step can be tested without one.
    rModel.m_bComputedSinceDraw = true;
    EXPECT_TRUE(m_pWindow->Animate());
    EXPECT_FALSE(rModel.m_bComputedSinceDraw);
    EXPECT_FALSE(m_pWindow->Animate());

    // Also in the interactive capture style, whose step answers early.
    Property("Capture Camera:Style")->SetInt(1);
    rModel.m_bComputedSinceDraw = true;
    EXPECT_TRUE(m_pWindow->Animate());
    EXPECT_FALSE(rModel.m_bComputedSinceDraw);
}
} // namespace

namespace
{
// A gizmo that counts how often it is built for the selection.
class CCountingManipulator : public CTransformManipulator
{
  public:
    // Replaces the virtual Build, so a call through the base pointer held by the display system is
    // counted. The base version still runs, which keeps the gizmo working as it does in the
    // window.
    void Build(SViewState* pView, const std::vector<EyeDisplayObject*>& vSelection) override
    {
        ++m_nBuilds;
        CTransformManipulator::Build(pView, vSelection);
    }
    // Grows over the whole life of the gizmo and is never put back. Compare it with a value read
    // before the step, not with a fixed number.
    int m_nBuilds = 0;
};
} // namespace

// The manipulator settings reach the window's gizmo, and every change builds it again for the
// selection; the size scale also goes to the model.
TEST_F(TreeWindowPropertiesTest, ManipulatorSettingsReachTheGizmoAndRebuildIt)
{
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    auto pOwned = std::make_unique<CCountingManipulator>();
    // Taken before the move, because pOwned is null afterwards. The display system owns the gizmo
    // from then on, so the reference is good as long as the system keeps it.
    CCountingManipulator& rGizmo = *pOwned;
    // The exchange comes before the first read of a property, so the first compute hands all
    // manipulator settings to this gizmo and not to the one the window was built with.
    pSystem->m_pTransformManipulator = std::move(pOwned);
    // The first read applies every setting: the gizmo takes the window's defaults.
    Property("Viewport:Layout")->GetInt();
    EXPECT_EQ(rGizmo.GetModeMask(), CTransformManipulator::c_uiTranslateMask);
    EXPECT_EQ(rGizmo.m_nCoordinateSystem, 0);
    EXPECT_FALSE(rGizmo.m_bShowText);
    EXPECT_TRUE(rGizmo.m_bSmoothLines);
    // The gizmo's scale is the setting times 0.75: the default 1.0 gives 0.75.
    EXPECT_FLOAT_EQ(rGizmo.m_fSizeScale, 0.75f);

    // The rows run one after the other on the same gizmo. Mode goes from Translate to Scale,
    // Rotate, None and back to Translate, so each row starts from a different mask. As bits, 7 is
    // 0 to 2, 56 is 3 to 5, and 704 is 6, 7 and 9.
    const struct
    {
        const char* m_szProperty;
        std::function<void(EyeProperty*)> m_fnSet;
        std::function<bool()> m_fnArrived;
    } aCases[] = {
        {"Manipulator:Mode", [](EyeProperty* p) { p->SetInt(3); }, [&] { return rGizmo.GetModeMask() == 704u; }},
        {"Manipulator:Mode", [](EyeProperty* p) { p->SetInt(2); }, [&] { return rGizmo.GetModeMask() == 56u; }},
        {"Manipulator:Mode", [](EyeProperty* p) { p->SetInt(0); }, [&] { return rGizmo.GetModeMask() == 0u; }},
        {"Manipulator:Mode", [](EyeProperty* p) { p->SetInt(1); }, [&] { return rGizmo.GetModeMask() == 7u; }},
        {"Manipulator:Coordinate system", [](EyeProperty* p) { p->SetInt(2); },
         [&] { return rGizmo.m_nCoordinateSystem == 2; }},
        {"Manipulator:Show text", [](EyeProperty* p) { p->SetBool(true); }, [&] { return rGizmo.m_bShowText; }},
        {"Manipulator:Smooth lines", [](EyeProperty* p) { p->SetBool(false); },
         [&] { return !rGizmo.m_bSmoothLines; }},
        {"Manipulator:Size scale", [](EyeProperty* p) { p->SetReal(2.0); },
         [&]
         {
             // One setting reaches two owners in different units: the gizmo gets 2.0 times 0.75 =
             // 1.5 and the model the plain 2.0. These numbers are exact in a float, so they can be
             // compared directly.
             return rGizmo.m_fSizeScale == 1.5f && m_pWindow->m_cTreeModel.m_fManipulatorSizeScale == 2.0f;
         }},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szProperty);
        EyeProperty* pProperty = Property(rCase.m_szProperty);
        ASSERT_NE(pProperty, nullptr);
        // Also guards the order of the rows: a row whose result is already in place from an
        // earlier one stops the test here.
        ASSERT_FALSE(rCase.m_fnArrived());
        const int nBuildsBefore = rGizmo.m_nBuilds;
        // Cleared for each row, so a request to draw that an earlier row left behind does not
        // count for this one.
        pSystem->m_bViewsChanged = false;
        rCase.m_fnSet(pProperty);
        Property("Viewport:Layout")->GetInt();
        EXPECT_TRUE(rCase.m_fnArrived());
        // Exactly one build: none would leave the old gizmo on the selection, and a second would
        // mean that the same change was applied twice.
        EXPECT_EQ(rGizmo.m_nBuilds, nBuildsBefore + 1);
        // A new mode also makes the views draw again.
        if (std::strcmp(rCase.m_szProperty, "Manipulator:Mode") == 0)
        {
            // Only the mode rows are held to this. For the other settings the test says nothing
            // about the views.
            EXPECT_TRUE(pSystem->m_bViewsChanged);
        }
    }
    // An unrelated setting leaves the gizmo alone.
    const int nBuilds = rGizmo.m_nBuilds;
    Property("Viewport:Show grid")->SetBool(false);
    Property("Viewport:Layout")->GetInt();
    // A compute has run for the grid, so the equal count shows that the gizmo is built again for
    // its own settings and not with each compute.
    EXPECT_EQ(rGizmo.m_nBuilds, nBuilds);
}

// The window hands the edit tools its viewport size; a window without height keeps the last size.
TEST_F(TreeWindowPropertiesTest, EditToolsGetTheViewportSize)
{
    // Borrowed from the display system. The same object is asked after both sizes, so it shows
    // what the second call left behind.
    CEditTools* pTools = m_pWindow->Get3dDisplaySystem()->GetEditTools();
    m_pWindow->SetSize(300, 200);
    EXPECT_EQ(pTools->GetViewportWidth(), 300);
    EXPECT_EQ(pTools->GetViewportHeight(), 200);
    // The width of 120 would be usable by itself, but the size is taken or left as a pair, so the
    // tools keep 300 by 200.
    m_pWindow->SetSize(120, 0);
    EXPECT_EQ(pTools->GetViewportWidth(), 300);
    EXPECT_EQ(pTools->GetViewportHeight(), 200);
}
