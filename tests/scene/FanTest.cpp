// The wind object: its property schema (types, ranges, choices, defaults, curve shapes, labels), the
// property bar's view of it per wind mode, its reactions to changes and commands, and its record in
// the model file.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/graph/SplineProperty.h"
#include "scene/Fan.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks a CFan from outside, by property name. Two tables of expected rows drive the schema
// tests, and the later tests set properties, let the fan react in Update and read back visibility,
// editability, values and ranges. The FanTest cases use a fan without a tree model, while the
// FanModelFileTest cases use the fan of a document, so that saving, opening and undo take part.
// Steps within a test build on each other: many expectations hold because of the mode, style or
// strength left by the step before, so they cannot be reordered freely.
constexpr float c_fMax = FLT_MAX;

// A wind object of its own, with no tree model behind it.
class FanTest : public ::testing::Test
{
  protected:
    // GoogleTest builds a new fixture object for each test, so every FanTest case starts from a
    // newly constructed fan with its defaults. The null tree model means that all the calls made
    // here must work without one.
    std::unique_ptr<CFan> m_pFan = std::make_unique<CFan>(nullptr);

    // Records a failure that names the missing property and returns null without ending the test.
    // Many callers use the result at once, so a name passed here has to exist; the table test
    // asserts on it before going on.
    EyeProperty* Get(const std::string& strName)
    {
        EyeProperty* pProperty = m_pFan->FindProperty(strName);
        EXPECT_NE(pProperty, nullptr) << strName;
        return pProperty;
    }
    // Looks the property up through Get and asks IsSplineProperty before casting, because a
    // static_cast checks nothing at run time. A plain property gives a recorded failure and null
    // rather than a pointer of the wrong type.
    CSplineProperty* Curve(const std::string& strName)
    {
        EyeProperty* pProperty = Get(strName);
        if (pProperty == nullptr || !pProperty->IsSplineProperty())
        {
            ADD_FAILURE() << strName << " is no curve property";
            return nullptr;
        }
        return static_cast<CSplineProperty*>(pProperty);
    }
    // Sets an integer property and runs Update, so the checks that follow see the fan's reaction
    // to the value and not just the stored number. Boolean and real properties are set directly in
    // the tests, with their own Update where one is needed.
    void SetAndUpdate(const std::string& strName, int32_t nValue)
    {
        Get(strName)->SetInt(nValue);
        m_pFan->Update();
    }
    // Keeps the order in which GetProperties lists the properties, so comparing the result with a
    // list of names checks the order as well as the membership.
    std::vector<std::string> VisibleNames()
    {
        std::vector<std::string> vNames;
        std::vector<EyeProperty*> vProperties;
        m_pFan->GetProperties(vProperties, false);
        for (EyeProperty* pProperty : vProperties)
        {
            if (m_pFan->IsPropertyVisible(pProperty))
                vNames.push_back(pProperty->GetName());
        }
        return vNames;
    }
};

// Plain properties: type, stored or not, clamp range (NaN for none) and default.
struct SPlainRow
{
    // The full name with its group path, as FindProperty takes it. It is also the trace text shown
    // when a check on the row fails.
    const char* m_szName;
    int32_t m_eType;
    // Expected persistence flag. "Settings:Enabled" is the one row with false: whether the wind is
    // switched on does not travel with the model.
    bool m_bPersistent;
    // NaN here stands for the whole range: the test looks at the minimum alone to decide whether
    // the row has one, so a bounded row must fill in both ends.
    float m_fMin;
    float m_fMax;
    // One double serves all three types: non-zero means true for a boolean, an integer is cast
    // back to int32_t, and a real is compared as float.
    double m_dDefault;
};

// Marks a row without a range. An ordinary number could not do this, since 0, -1, -10 and FLT_MAX
// are real bounds in the table. NaN is unequal even to itself, so it has to be recognised with
// isnan.
constexpr float c_fNone = std::numeric_limits<float>::quiet_NaN();

// One row per property, for example "Lumberyard:Branch amplitude": a stored real, clamped to
// -10..10, that starts at -0.1. The two command rows expect the persistence flag although the
// commands do not appear in a saved file, so the flag alone does not tell what is written.
const SPlainRow c_asPlainRows[] = {
    {"Wind Commands:Copy", EyeProperty::eBoolean, true, c_fNone, c_fNone, 0},
    {"Wind Commands:Reset to defaults", EyeProperty::eBoolean, true, c_fNone, c_fNone, 0},
    {"Settings:Enabled", EyeProperty::eBoolean, false, c_fNone, c_fNone, 0},
    {"Settings:Mode", EyeProperty::eInteger, true, c_fNone, c_fNone, 0},
    {"Settings:Algorithm", EyeProperty::eInteger, true, c_fNone, c_fNone, 0},
    {"Presets:Style", EyeProperty::eInteger, true, c_fNone, c_fNone, 1},
    {"Settings:Strength", EyeProperty::eReal, true, 0.0f, 1.0f, 0.25},
    {"Settings:Strength response time", EyeProperty::eReal, true, 0.01f, c_fMax, 14},
    {"Settings:Direction response time", EyeProperty::eReal, true, 0.01f, c_fMax, 14},
    {"Settings:Wind Anchor:Distance scale", EyeProperty::eReal, true, c_fNone, c_fNone, 1},
    {"Settings:Scalars:Direction adherence", EyeProperty::eReal, true, c_fNone, c_fNone, 1},
    {"Main:Quality", EyeProperty::eInteger, true, c_fNone, c_fNone, 0},
    {"Main:Games quality", EyeProperty::eInteger, true, c_fNone, c_fNone, 0},
    {"Main:Type", EyeProperty::eInteger, true, c_fNone, c_fNone, 0},
    {"VFX Branch Motion:Scalars:Chaos", EyeProperty::eReal, true, c_fNone, c_fNone, 1},
    {"VFX Branch Motion:Shared:Start", EyeProperty::eReal, true, 0.0f, c_fMax, 0},
    {"VFX Branch Motion:Shared:Chaos", EyeProperty::eReal, true, 0.0f, 1.0f, 1},
    {"VFX Branch Motion:Level 3:Independence", EyeProperty::eReal, true, 0.0f, c_fMax, 3},
    {"VFX Branch Motion:Level 4:Disable", EyeProperty::eBoolean, true, c_fNone, c_fNone, 0},
    {"VFX Leaf Motion:Group 1:Turbulence:Independence", EyeProperty::eReal, true, c_fNone, c_fNone, 3},
    {"VFX Leaf Motion:Group 2:Shimmer", EyeProperty::eReal, true, c_fNone, c_fNone, 0.25},
    {"VFX Frond Motion:Group 1:Turbulence:Independence", EyeProperty::eReal, true, c_fNone, c_fNone, 2},
    {"SDK Shared Motion:Enabled", EyeProperty::eBoolean, true, c_fNone, c_fNone, 1},
    {"SDK Shared Motion:Start height %", EyeProperty::eReal, true, 0.0f, 1.0f, 0.075},
    {"SDK Branch Motion:Level 2:Stretch limit", EyeProperty::eReal, true, 0.0f, c_fMax, 0.5},
    {"SDK Ripple Motion:Shimmer", EyeProperty::eReal, true, 0.0f, c_fMax, 0.5},
    {"Global Motion:Enabled", EyeProperty::eBoolean, true, c_fNone, c_fNone, 1},
    {"Global Motion:Height exponent", EyeProperty::eReal, true, 1.0f, 2.0f, 1.75},
    {"Lumberyard:Wind strength", EyeProperty::eReal, true, c_fNone, c_fNone, 1},
    {"Lumberyard:Bending", EyeProperty::eReal, true, 0.0f, c_fMax, 5},
    {"Lumberyard:Branch amplitude", EyeProperty::eReal, true, -10.0f, 10.0f, -0.1},
    {"Lumberyard:Edges amplitude", EyeProperty::eReal, true, 0.0f, 1.0f, 0.1},
    {"Lumberyard:Detail frequency", EyeProperty::eReal, true, 0.0f, 10.0f, 5},
    {"Branch Motion:Level 1:Style", EyeProperty::eInteger, true, c_fNone, c_fNone, 1},
    {"Branch Motion:Level 2:Style", EyeProperty::eInteger, true, c_fNone, c_fNone, 0},
    {"Branch Motion:Level 2:Oscillation style", EyeProperty::eInteger, true, c_fNone, c_fNone, 1},
    {"Branch Motion:Level 1:Sway bias", EyeProperty::eReal, true, 0.0f, 1.0f, 0.75},
    {"Branch Motion:Level 2:Sway freq", EyeProperty::eReal, true, 0.0f, 1.0f, 0.3},
    {"Leaf Motion:Group", EyeProperty::eInteger, true, c_fNone, c_fNone, 0},
    {"Leaf Motion:Ripple 2:Style", EyeProperty::eInteger, true, c_fNone, c_fNone, 1},
    {"Leaf Motion:Tumble 1:Twitch:Sharpness", EyeProperty::eReal, true, c_fNone, c_fNone, 1},
    {"Leaf Motion:Occlusion 2:Enabled", EyeProperty::eBoolean, true, c_fNone, c_fNone, 0},
    {"Leaf Motion:Occlusion 1:Leeward dampening", EyeProperty::eReal, true, 0.0f, 1.0f, 0.5},
    {"Frond Motion:Ripple:Style", EyeProperty::eInteger, true, c_fNone, c_fNone, 1},
    {"Frond Motion:Ripple:Tile", EyeProperty::eReal, true, 0.0f, c_fMax, 30},
    {"Frond Motion:Ripple:Adjust lighting", EyeProperty::eBoolean, true, c_fNone, c_fNone, 1},
    {"Gusting:Enabled", EyeProperty::eBoolean, true, c_fNone, c_fNone, 1},
    {"Gusting:Frequency", EyeProperty::eReal, true, 0.0f, 1.0f, 0.5},
    {"Gusting:Response Scalars:Fall", EyeProperty::eReal, true, 0.0f, c_fMax, 1},
    {"Rolling:Enabled", EyeProperty::eBoolean, true, c_fNone, c_fNone, 0},
    {"Rolling:Branches:Field min", EyeProperty::eReal, true, -1.0f, 1.0f, 0.5},
    {"Rolling:Branches:Vertical offset", EyeProperty::eReal, true, c_fNone, c_fNone, -0.5},
    {"Rolling:Leaves:Tumble min", EyeProperty::eReal, true, 0.0f, 1.0f, 0.5},
    {"Rolling:Noise:Turbulence", EyeProperty::eReal, true, c_fNone, c_fNone, 32},
    {"Rolling:Noise:Speed", EyeProperty::eReal, true, c_fNone, c_fNone, 0.05},
    {"Rolling:Noise:Rendering", EyeProperty::eInteger, true, c_fNone, c_fNone, 1},
};

// Runs the same checks for each row against a fan that nothing has changed yet, so the values read
// are the defaults set at construction.
TEST_F(FanTest, PlainPropertiesHaveTheirTypesRangesAndDefaults)
{
    for (const SPlainRow& rRow : c_asPlainRows)
    {
        // The loop runs the same lines for every row, so without the name in the trace a failure
        // would not tell which property it belongs to.
        SCOPED_TRACE(rRow.m_szName);
        EyeProperty* pProperty = Get(rRow.m_szName);
        // Ends the test on a missing property, because everything below dereferences the pointer.
        // The remaining rows are then not checked.
        ASSERT_NE(pProperty, nullptr);
        EXPECT_FALSE(pProperty->IsSplineProperty());
        EXPECT_EQ(pProperty->GetType(), rRow.m_eType);
        EXPECT_EQ(static_cast<bool>(pProperty->m_bPersistent), rRow.m_bPersistent);
        float fMin = 0.0f, fMax = 0.0f;
        // GetClamp fills in both bounds and returns 0 when the property has no range. The returned
        // value matters for the unbounded rows, and the bounds for the others.
        const int nClamp = pProperty->GetClamp(fMin, fMax);
        if (std::isnan(rRow.m_fMin))
        {
            // Booleans keep their own 0..1; the others are unbounded.
            if (rRow.m_eType != EyeProperty::eBoolean)
            {
                EXPECT_EQ(nClamp, 0);
            }
        }
        else
        {
            // Exact comparison is right here: the bounds are expected to be the very floats
            // written in the table, with no arithmetic in between.
            EXPECT_EQ(fMin, rRow.m_fMin);
            EXPECT_EQ(fMax, rRow.m_fMax);
        }
        // Switches on the type the row expects, not on the one the property reports; a difference
        // between the two has already been recorded above.
        switch (rRow.m_eType)
        {
        case EyeProperty::eBoolean:
            EXPECT_EQ(pProperty->GetBool(), rRow.m_dDefault != 0.0);
            break;
        case EyeProperty::eInteger:
            EXPECT_EQ(pProperty->GetInt(), static_cast<int32_t>(rRow.m_dDefault));
            break;
        default:
            // Reals end up here. Both sides are narrowed to float first, so a default such as 0.1
            // is not rejected for digits that a float cannot hold.
            EXPECT_FLOAT_EQ(static_cast<float>(pProperty->GetReal()), static_cast<float>(rRow.m_dDefault));
        }
    }
}

// Curve properties: shape switches, the Value and Variance, the Value range and the first and last
// profile heights.
struct SCurveRow
{
    const char* m_szName;
    // Expected switches, in the order the rows list them. m_bUseEnabled says that the curve has a
    // check box and m_bEnabled whether it is ticked: the "Whip" row has true and false, a box that
    // starts off.
    bool m_bUseValue, m_bUseVariance, m_bUseEnabled, m_bEnabled, m_bProfile, m_bWind;
    // These are compared in every row, even where m_bUseValue or m_bUseVariance is false. The VFX
    // rows, for instance, switch the value off but still expect 1 or 1.5 to be held.
    float m_fValue, m_fVariance, m_fMin, m_fMax;
    // Heights of the first and last control points of the profile. A negative first height,
    // written as -1 in the table, means that the row has no profile to check.
    float m_fFirstY, m_fLastY;
};

// The rows are filled in by position, so a new field in SCurveRow has to be added at the same
// place in each of them. As an example, "Gusting:Strength" uses value and variance but no check
// box or profile: 0.5 with variance 0.25, within 0..1.
const SCurveRow c_asCurveRows[] = {
    // curve: bump and rise point lists
    {"Global Motion:Distance", true, false, false, false, true, false, 0.5f, 0, -c_fMax, c_fMax, 0, 0.2f},
    {"Global Motion:Frequency", true, false, false, false, true, false, 0.5f, 0, -c_fMax, c_fMax, 0, 1},
    {"Branch Motion:Level 2:Distance", true, false, false, false, true, false, 4, 0, -c_fMax, c_fMax, 0,
     0.2f},
    {"Leaf Motion:Tumble 2:Twist", true, false, false, false, true, false, 10, 0, -c_fMax, c_fMax, 0, 0.2f},
    // curve with check: switched off, "Linear decay"
    {"Branch Motion:Level 1:Whip", true, false, true, false, true, false, 0.5f, 0, -c_fMax, c_fMax, 1, 0},
    // check only
    {"Branch Motion:Level 2:Turbulence", true, false, true, false, false, false, 0.3f, 0, -c_fMax, c_fMax, -1,
     -1},
    // gust
    {"Gusting:Strength", true, true, false, false, false, false, 0.5f, 0.25f, 0, 1, -1, -1},
    {"Gusting:Duration", true, true, false, false, false, false, 0, 0, 0, c_fMax, -1, -1},
    // games curves
    {"SDK Shared Motion:Speed", true, false, false, false, true, true, 2, 0, 0, c_fMax, 1, 0.75f},
    {"SDK Shared Motion:Turbulence", true, false, false, false, true, true, 1, 0, 0, 1, 1, 1},
    {"SDK Branch Motion:Level 2:Oscillation", true, false, false, false, true, true, 0.37f, 0, 0, c_fMax, 0,
     1},
    {"SDK Ripple Motion:Planar", true, false, false, false, true, true, 0.2f, 0, -c_fMax, c_fMax, 0, 1},
    // effects curves
    {"VFX Branch Motion:Shared:Twist", false, false, false, false, true, true, 1, 0, -c_fMax, c_fMax, 0,
     0.7955f},
    {"VFX Branch Motion:Level 4:Frequency", false, false, false, false, true, true, 1, 0, -c_fMax, c_fMax,
     0.2378f, 0.8147f},
    {"VFX Leaf Motion:Group 2:Flutter:Amount", false, false, false, false, true, true, 1, 0, -c_fMax, c_fMax,
     0, 0.75f},
    {"VFX Frond Motion:Group 1:Turbulence:Amount", false, false, false, false, true, true, 1.5f, 0, -c_fMax,
     c_fMax, 0, 1},
};

// Checks each curve row on an untouched fan. The members of the spline property are read directly,
// so both the switches and the numbers behind them are covered, including numbers whose switch is
// off.
TEST_F(FanTest, CurvePropertiesHaveTheirShapesValuesAndCurves)
{
    for (const SCurveRow& rRow : c_asCurveRows)
    {
        SCOPED_TRACE(rRow.m_szName);
        CSplineProperty* pCurve = Curve(rRow.m_szName);
        ASSERT_NE(pCurve, nullptr);
        EXPECT_TRUE(pCurve->m_bPersistent);
        // Expected of all the curves listed, which is why it has no column in the table; the same
        // goes for the persistence flag above.
        EXPECT_FALSE(pCurve->m_bUseParentCurves);
        // The casts turn the flags into plain bools, so they compare with the row's bools whatever
        // type the property stores them in.
        EXPECT_EQ(static_cast<bool>(pCurve->m_bUseValue), rRow.m_bUseValue);
        EXPECT_EQ(static_cast<bool>(pCurve->m_bUseVariance), rRow.m_bUseVariance);
        EXPECT_EQ(static_cast<bool>(pCurve->m_bUseEnabled), rRow.m_bUseEnabled);
        EXPECT_EQ(static_cast<bool>(pCurve->m_bEnabled), rRow.m_bEnabled);
        EXPECT_EQ(static_cast<bool>(pCurve->m_bUseProfileCurve), rRow.m_bProfile);
        EXPECT_EQ(static_cast<bool>(pCurve->m_bWindCurve), rRow.m_bWind);
        EXPECT_FLOAT_EQ(pCurve->m_fValue, rRow.m_fValue);
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, rRow.m_fVariance);
        EXPECT_FLOAT_EQ(pCurve->m_fValueMin, rRow.m_fMin);
        EXPECT_FLOAT_EQ(pCurve->m_fValueMax, rRow.m_fMax);
        // Rows with -1 skip the profile part, since the property may then have no profile curve to
        // look into. "Gusting:Duration" is one of them.
        if (rRow.m_fFirstY >= 0.0f)
        {
            ASSERT_NE(pCurve->m_pProfileCurve, nullptr);
            const auto& vPoints = pCurve->m_pProfileCurve->GetControlPoints();
            // Two points at least, so that front and back exist and are different points. An
            // assert is needed because front() and back() on an empty vector are undefined.
            ASSERT_GE(vPoints.size(), 2u);
            EXPECT_FLOAT_EQ(vPoints.front().m_vPosition.y, rRow.m_fFirstY);
            // The last point must lie at x = 1, the same for every profile checked, so the
            // expected last height is the height at that end.
            EXPECT_FLOAT_EQ(vPoints.back().m_vPosition.x, 1.0f);
            EXPECT_FLOAT_EQ(vPoints.back().m_vPosition.y, rRow.m_fLastY);
        }
    }
}

TEST_F(FanTest, ChoicesLabelsOrderAndIdentity)
{
    // Names and values run in parallel: m_vNames[i] is shown for the stored number m_vValues[i].
    struct SChoiceRow
    {
        const char* m_szName;
        std::vector<std::string> m_vNames;
        std::vector<int32_t> m_vValues;
    };
    // The stored number is not the position in the list. "Palm" comes last among the styles but is
    // stored as 8, and "Visual Effects" is the last algorithm but is stored as 2. Reordering a
    // list must therefore keep each name with its number.
    const SChoiceRow c_asRows[] = {
        {"Settings:Mode",
         {"Visual Effects", "Games", "Legacy Tessary / UnrealEngine", "Lumberyard"},
         {0, 1, 2, 3}},
        {"Settings:Algorithm", {"UE4", "Tessary", "Lumberyard", "SDK", "Visual Effects"}, {0, 1, 3, 4, 2}},
        {"Presets:Style", {"No wind", "Fastest", "Fast", "Better", "Best", "Palm"}, {1, 32, 64, 128, 256, 8}},
        {"Branch Motion:Level 1:Style",
         {"Disabled", "Simple", "Directional", "Directional (palm frond style)"},
         {0, 1, 2, 3}},
        {"Leaf Motion:Ripple 1:Style", {"None", "Vertex normal", "Computed"}, {0, 1, 2}},
        {"Frond Motion:Ripple:Style", {"None", "One sided", "Two sided"}, {0, 1, 2}},
        {"Rolling:Noise:Rendering", {"Off", "Standard", "Large"}, {0, 1, 2}},
        {"Main:Type", {"Trees", "Grass"}, {0, 1}},
    };
    for (const SChoiceRow& rRow : c_asRows)
    {
        SCOPED_TRACE(rRow.m_szName);
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        // An assert, since a property without choices would leave nothing useful to compare in
        // this row.
        ASSERT_TRUE(Get(rRow.m_szName)->GetChoices(vNames, vValues));
        EXPECT_EQ(vNames, rRow.m_vNames);
        EXPECT_EQ(vValues, rRow.m_vValues);
    }
    // A value outside the list reads as the first choice.
    Get("Presets:Style")->SetInt(7);
    // 7 is none of 1, 32, 64, 128, 256 and 8, so the property reads as 1, "No wind". No Update is
    // needed for this.
    EXPECT_EQ(Get("Presets:Style")->GetInt(), 1);

    // The label is the text shown, while lookups and the model file go by the name. The two may
    // sit in different groups, as here, so a label can be reworded without touching the name that
    // saved files contain.
    EXPECT_EQ(Get("Settings:Enabled")->GetLabel(), "Main:Enabled");
    EXPECT_EQ(Get("Presets:Style")->GetLabel(), "Main:Preset");
    EXPECT_EQ(Get("Settings:Direction response time")->GetLabel(), "Settings:Response Times:Direction");
    EXPECT_EQ(Get("SDK Shared Motion:Bend")->GetLabel(), "Games Shared Motion:Bend");
    EXPECT_EQ(Get("SDK Branch Motion:Level 2:Stretch limit")->GetLabel(),
              "Games Branch Motion:Level 2:Stretch limit");

    // Creation order; the visual-effects and the games quality have names of their own.
    std::vector<EyeProperty*> vProperties;
    m_pFan->GetProperties(vProperties, false);
    ASSERT_GT(vProperties.size(), 10u);
    EXPECT_EQ(vProperties[0]->GetName(), "Wind Commands:Copy");
    // Index 5 means that exactly five properties are created ahead of the switch. One added before
    // it shifts this position and the next.
    EXPECT_EQ(vProperties[5]->GetName(), "Settings:Enabled");
    EXPECT_EQ(vProperties[6]->GetName(), "Settings:Mode");
    // Gives the position in the creation order, or -1 for an unknown name. On the right-hand side
    // of the comparisons below, -1 makes the check fail, because no position is smaller.
    auto IndexOf = [&](const std::string& strName)
    {
        for (size_t i = 0; i < vProperties.size(); ++i)
        {
            if (vProperties[i]->GetName() == strName)
                return static_cast<int>(i);
        }
        return -1;
    };
    const std::vector<std::string> vOrder = {"Settings:Scalars:Direction adherence",
                                             "Main:Quality",
                                             "VFX Branch Motion:Shared:Bend",
                                             "VFX Frond Motion:Group 1:Turbulence:Ripple",
                                             "Main:Games quality",
                                             "Main:Type",
                                             "SDK Ripple Motion:Shimmer",
                                             "Global Motion:Enabled",
                                             "Lumberyard:Detail frequency",
                                             "Branch Motion:Level 2:Sway freq",
                                             "Leaf Motion:Occlusion 2:Leeward dampening",
                                             "Frond Motion:Ripple:Lighting scalar",
                                             "Gusting:Response Scalars:Fall",
                                             "Rolling:Noise:Render height"};
    // Compares neighbours in the list only, so other properties may be created between them
    // without breaking the test.
    for (size_t i = 1; i < vOrder.size(); ++i)
        EXPECT_LT(IndexOf(vOrder[i - 1]), IndexOf(vOrder[i])) << vOrder[i];
    // Counts the matches instead of looking the name up: a lookup returns one property and would
    // not reveal a second one with the same name.
    for (const char* szQuality : {"Main:Quality", "Main:Games quality"})
    {
        int nQuality = 0;
        for (EyeProperty* pProperty : vProperties)
            nQuality += pProperty->GetName() == szQuality ? 1 : 0;
        EXPECT_EQ(nQuality, 1) << szQuality;
    }
    // The rotation group of the transform ends the list; no translation or scale.
    EXPECT_NE(m_pFan->GetTransformProperty(EyeTransform::eRotationAngle), nullptr);
    // Null is the answer for a transform part the fan does not have, so code that asks for
    // translation or scale properties must be ready for it.
    EXPECT_EQ(m_pFan->GetTransformProperty(EyeTransform::eTranslationX), nullptr);
    EXPECT_EQ(m_pFan->GetTransformProperty(EyeTransform::eScaleX), nullptr);
    // The last index must be larger than that of the last rolling property, so at least one
    // property follows it.
    EXPECT_GT(static_cast<int>(vProperties.size()) - 1, IndexOf("Rolling:Noise:Render height"));

    EXPECT_EQ(m_pFan->GetName(), "Fan");
    EXPECT_EQ(m_pFan->GetClassName(), "Fan");
    const unsigned char c_aGuid[16] = {0x0a, 0x1d, 0xc4, 0xb8, 0x21, 0x49, 0x97, 0x43,
                                       0xbf, 0x9d, 0x19, 0x46, 0x2e, 0xe2, 0x24, 0xb0};
    const EyeGuid guid = m_pFan->GetClassGuid();
    // Copied into vectors so that the sixteen bytes are compared, in the order Bytes() gives them,
    // and not the two pointers.
    EXPECT_EQ(std::vector<unsigned char>(guid.Bytes(), guid.Bytes() + 16),
              std::vector<unsigned char>(c_aGuid, c_aGuid + 16));
}

// Walks one fan through the four modes. Visibility depends on the mode and, in the legacy mode,
// also on the style; a value that is visible may still be read-only, so the two are checked
// separately.
TEST_F(FanTest, PropertyBarShowsWhatTheModeAndStyleAsk)
{
    // Legacy, "No wind": the mode, the documentation, the style and the wizard only.
    SetAndUpdate("Settings:Mode", 2);
    SetAndUpdate("Presets:Style", 1);
    // The whole list is compared, so a property that wrongly becomes visible fails here just like
    // one that is missing.
    EXPECT_EQ(VisibleNames(),
              (std::vector<std::string>{"Settings:Mode", "Presets:Style", "Settings:Actions:Wind wizard...",
                                        "Main:Actions:View docs..."}));
    // Legacy "Best" shows the group-1 tumble curves but never group 2; "Fast" does not.
    SetAndUpdate("Presets:Style", 256);
    // Style 256 is "Best". Both groups of tumble curves exist as properties, but the bar offers
    // the first one only.
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Leaf Motion:Tumble 1:Twitch:Throw")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("Leaf Motion:Tumble 2:Twitch:Throw")));
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Gusting:Strength")));
    // Style 64 is "Fast": ripple is offered, while tumble and the first branch level are not.
    SetAndUpdate("Presets:Style", 64);
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("Leaf Motion:Tumble 1:Twitch:Throw")));
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Leaf Motion:Ripple 1:Distance")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("Branch Motion:Level 1:Distance")));
    // Style 8, "Palm", offers the wind anchor and the whip of the first branch level.
    SetAndUpdate("Presets:Style", 8);
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Settings:Wind Anchor:Distance scale")));
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Branch Motion:Level 1:Whip")));

    // Lumberyard: the switch and its five values besides the mode and the documentation.
    SetAndUpdate("Settings:Mode", 3);
    // 1 mode + 1 switch + 5 values + 1 documentation entry = 8. Only the number is compared, so a
    // property added to this mode's view changes it.
    EXPECT_EQ(VisibleNames().size(), 8u);
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Lumberyard:Bending")));

    // Visual effects: a disabled level stays visible but cannot be edited; shared chaos is hidden.
    SetAndUpdate("Settings:Mode", 0);
    EyeProperty* pBend = Get("VFX Branch Motion:Level 2:Bend");
    EXPECT_TRUE(m_pFan->IsPropertyVisible(pBend));
    // Checked before the level is disabled, so that the false further down is known to come from
    // the switch and not from the starting state.
    EXPECT_TRUE(pBend->m_bEditable);
    Get("VFX Branch Motion:Level 2:Disable")->SetBool(true);
    // The switch alone is not enough for the check: Update runs first so that the level's values
    // can take on their new editable state.
    m_pFan->Update();
    EXPECT_TRUE(m_pFan->IsPropertyVisible(pBend));
    EXPECT_FALSE(pBend->m_bEditable);
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("VFX Branch Motion:Level 3:Chaos")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("VFX Branch Motion:Shared:Chaos")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("VFX Branch Motion:Level 2:Select")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("VFX Leaf Motion:Group 1:Shimmer")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("Main:Quality")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("Wind Commands:Copy")));
    // Hidden although the property exists and holds a value; the mode is what the user chooses by,
    // and the algorithm is converted by UpgradeAlgorithmToMode.
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("Settings:Algorithm")));
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Gusting:Duration")));

    // Games: a group's values are editable only while the group is on.
    SetAndUpdate("Settings:Mode", 1);
    // The pointer is taken once and read again after Update, so it must stay the same property
    // while the fan reacts.
    EyeProperty* pRipple = Get("SDK Ripple Motion:Speed");
    Get("SDK Ripple Motion:Enabled")->SetBool(false);
    m_pFan->Update();
    EXPECT_TRUE(m_pFan->IsPropertyVisible(pRipple));
    EXPECT_FALSE(pRipple->m_bEditable);
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("SDK Ripple Motion:Enabled")));
    EXPECT_TRUE(m_pFan->IsPropertyVisible(Get("Main:Actions:Set anatomical weights")));
    // Stays hidden even in the games mode, where the neighbouring action is visible.
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("Main:Type")));
    EXPECT_FALSE(m_pFan->IsPropertyVisible(Get("VFX Branch Motion:Level 1:Bend")));
}

// Follows the switches through a chain of styles, each of which must overwrite what the last one
// set, and then shows that the mode decides whether a style touches them at all.
TEST_F(FanTest, StylePresetsSetTheLegacySwitchesInTheLegacyFamily)
{
    // The legacy mode has to come first: in another mode a style leaves these switches alone, as
    // the end of this test shows.
    SetAndUpdate("Settings:Mode", 2);
    SetAndUpdate("Presets:Style", 256);
    EXPECT_TRUE(Get("Global Motion:Enabled")->GetBool());
    EXPECT_EQ(Get("Branch Motion:Level 1:Style")->GetInt(), 1);
    EXPECT_TRUE(Get("Leaf Motion:Tumble 2:Twitch:Enabled")->GetBool());
    // The style sets curve values and ticks their check boxes too, not just the plain switches.
    EXPECT_FLOAT_EQ(Curve("Branch Motion:Level 1:Turbulence")->m_fValue, 0.7f);
    EXPECT_TRUE(Curve("Branch Motion:Level 1:Turbulence")->m_bEnabled);

    // "No wind" after "Best" must actively clear the switches, since they were on a moment ago.
    // "Leaf Motion:Ripple 2:Style" goes to 0 here although its default is 1.
    SetAndUpdate("Presets:Style", 1);
    EXPECT_FALSE(Get("Global Motion:Enabled")->GetBool());
    EXPECT_FALSE(Get("Leaf Motion:Enabled")->GetBool());
    EXPECT_EQ(Get("Leaf Motion:Ripple 2:Style")->GetInt(), 0);
    EXPECT_FALSE(Get("Leaf Motion:Tumble 1:Enabled")->GetBool());

    SetAndUpdate("Presets:Style", 8);
    // 3 is "Directional (palm frond style)", and the 1 on the next line is "One sided".
    EXPECT_EQ(Get("Branch Motion:Level 1:Style")->GetInt(), 3);
    EXPECT_EQ(Get("Frond Motion:Ripple:Style")->GetInt(), 1);

    // The current family decides, whatever algorithm an older file kept: in the legacy family a
    // kept non-legacy algorithm still takes the switches ...
    SetAndUpdate("Settings:Algorithm", 3);
    // Algorithm 3 is "Lumberyard", yet "Fastest" still takes the first level from the 3 left by
    // "Palm" to 0, because the mode is legacy.
    SetAndUpdate("Presets:Style", 32);
    EXPECT_EQ(Get("Branch Motion:Level 1:Style")->GetInt(), 0);
    // ... in another family a kept legacy algorithm changes no switch ...
    SetAndUpdate("Settings:Algorithm", 0);
    SetAndUpdate("Settings:Mode", 1);
    SetAndUpdate("Presets:Style", 8);
    // "Palm" set 3 and 1 when chosen in the legacy mode above. Here both stay 0, although the
    // algorithm is 0, "UE4".
    EXPECT_EQ(Get("Branch Motion:Level 1:Style")->GetInt(), 0);
    EXPECT_EQ(Get("Frond Motion:Ripple:Style")->GetInt(), 0);
    // ... and only the Lumberyard family opens the strength range.
    SetAndUpdate("Settings:Mode", 3);
    // Far outside the usual 0..1, so it reads back as 5 only if the range has been opened.
    Get("Settings:Strength")->SetReal(5.0);
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Settings:Strength")->GetReal()), 5.0f);
    // Leaves the algorithm at "Lumberyard" while the mode goes back to visual effects. The stored
    // 5 is then cut to 1, which shows that the range follows the mode.
    SetAndUpdate("Settings:Algorithm", 3);
    SetAndUpdate("Settings:Mode", 0);
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Settings:Strength")->GetReal()), 1.0f);
}

TEST_F(FanTest, AlgorithmOfOlderFilesBecomesTheMode)
{
    // Pairs of old algorithm and expected mode. 0 and 1 share the legacy mode 2, while 2, 3 and 4
    // become 0, 3 and 1. Numbers outside the list, here -3 and 9, fall back to mode 0.
    const std::pair<int32_t, int32_t> c_aCases[] = {{-3, 0}, {0, 2}, {1, 2}, {2, 0}, {3, 3}, {4, 1}, {9, 0}};
    for (const auto& [nAlgorithm, nMode] : c_aCases)
    {
        // Starts from a mode other than the expected one: 2 when 1 is expected, otherwise 1. An
        // upgrade that did nothing would therefore fail in every case.
        Get("Settings:Mode")->SetInt(nMode == 1 ? 2 : 1);
        // Hands over the number as a property value. For -3 and 9 the upgrade must see that they
        // are outside the list: read as the first choice they would be algorithm 0 and give mode
        // 2, not the expected 0.
        Get("Settings:Algorithm")
            ->SetValue(
                [&]
                {
                    EyePropertyValue v;
                    v.SetInt(nAlgorithm);
                    return v;
                }());
        m_pFan->UpgradeAlgorithmToMode();
        EXPECT_EQ(m_pFan->GetMode(), nMode) << "algorithm " << nAlgorithm;
    }
}

// One long sequence on the same fan: reset in two modes, copy and paste, condition presets, then
// gusting. Strength and gust variance carry over from one part to the next and are expected in
// later checks.
TEST_F(FanTest, CommandsResetCopyPasteAndPresets)
{
    // Reset in the Lumberyard family: strength 1 with the range opened; elsewhere 0.25 within 0..1.
    SetAndUpdate("Settings:Mode", 3);
    // Moves a curve check box and a plain value off their defaults, so the reset has something to
    // undo.
    Curve("Branch Motion:Level 2:Whip")->m_bEnabled = 1;
    Get("Gusting:Frequency")->SetReal(0.9);
    // Setting a command property to true runs the command at once; the checks below follow without
    // an Update.
    Get("Wind Commands:Reset to defaults")->SetBool(true);
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Settings:Strength")->GetReal()), 1.0f);
    float fMin = 0.0f, fMax = 0.0f;
    Get("Settings:Strength")->GetClamp(fMin, fMax);
    // With the range opened, FLT_MAX takes the place of the usual upper bound of 1.
    EXPECT_EQ(fMax, FLT_MAX);
    EXPECT_FALSE(Curve("Branch Motion:Level 2:Whip")->m_bEnabled);
    EXPECT_FLOAT_EQ(m_pFan->GetGustFrequency(), 0.5f);
    // The mode survives the reset, although its own default is 0. The reset strength depends on
    // it: 1 here, 0.25 in the visual-effects mode below.
    EXPECT_EQ(m_pFan->GetMode(), 3);
    // Gusting reads as off here, even though the "Gusting:Enabled" property starts as on in the
    // table above.
    EXPECT_FALSE(m_pFan->IsGustingEnabled());
    SetAndUpdate("Settings:Mode", 0);
    m_pFan->ResetToDefaults();
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Settings:Strength")->GetReal()), 0.25f);
    Get("Settings:Strength")->GetClamp(fMin, fMax);
    EXPECT_FLOAT_EQ(fMax, 1.0f);

    // Copy onto the property clipboard, paste into another wind object.
    Get("Settings:Strength")->SetReal(0.8);
    // A variance other than the default 0.25, so that finding 0.1 in the second fan shows that
    // curve values are copied along with plain ones.
    Curve("Gusting:Strength")->SetVariance(0.1f);
    Get("Wind Commands:Copy")->SetBool(true);
    // Static, because the clipboard belongs to no single fan: what this one copies, cOther can
    // paste.
    EXPECT_TRUE(CFan::CanPasteWindSettings());
    CFan cOther(nullptr);
    cOther.PasteWindSettings();
    EXPECT_FLOAT_EQ(static_cast<float>(cOther.FindProperty("Settings:Strength")->GetReal()), 0.8f);
    EXPECT_FLOAT_EQ(cOther.GetGustStrengthVariance(), 0.1f);

    // Condition presets: "Calm" leaves the gust values, "Stormy" sets them; both show the wind.
    m_pFan->ApplyWindPreset(3);
    EXPECT_FALSE(m_pFan->IsGustingEnabled());
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Settings:Strength")->GetReal()), 0.15f);
    // Still the 0.1 set before the copy, which shows that this preset left the variance alone.
    EXPECT_FLOAT_EQ(m_pFan->GetGustStrengthVariance(), 0.1f);
    EXPECT_TRUE(m_pFan->IsEnabled());
    // Turns the wind off again, so the next preset has to switch it on by itself.
    m_pFan->ToggleEnabled();
    m_pFan->ApplyWindPreset(5);
    EXPECT_TRUE(m_pFan->IsEnabled());
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Settings:Strength")->GetReal()), 0.15f);
    m_pFan->ApplyWindPreset(4);
    EXPECT_TRUE(m_pFan->IsGustingEnabled());
    // The strength of 0.65 and the gust value of 0.25 both come from this preset; the strength was
    // 0.15 just before.
    EXPECT_FLOAT_EQ(m_pFan->GetGustStrengthValue(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Settings:Strength")->GetReal()), 0.65f);

    // Gusting off makes its values read-only.
    m_pFan->TurnOffGusting();
    m_pFan->Update();
    // Gusting was on after the last preset, so this change comes from TurnOffGusting. Toggling
    // below makes the value editable again.
    EXPECT_FALSE(Get("Gusting:Duration")->m_bEditable);
    m_pFan->ToggleGusting();
    m_pFan->Update();
    EXPECT_TRUE(Get("Gusting:Duration")->m_bEditable);

    float afValues[4] = {};
    // Fills four references, expected to match the defaults of bending, branch amplitude, edges
    // amplitude and detail frequency. The wind strength, with its default of 1, is not among them.
    m_pFan->GetLumberyardValues(afValues[0], afValues[1], afValues[2], afValues[3]);
    EXPECT_FLOAT_EQ(afValues[0], 5.0f);
    EXPECT_FLOAT_EQ(afValues[1], -0.1f);
    EXPECT_FLOAT_EQ(afValues[2], 0.1f);
    EXPECT_FLOAT_EQ(afValues[3], 5.0f);
}

// Covers how the wind follows a change in the size of the tree, and how rolling is locked for
// editing.
TEST_F(FanTest, ScalingAndRolling)
{
    // Distances grow with the factor: 0.5 becomes 1 and 4 becomes 8. The frequency stays at 0.5,
    // and the noise speed goes from 0.05 to 0.1.
    m_pFan->ScaleObject(2.0f);
    EXPECT_FLOAT_EQ(Curve("Global Motion:Distance")->m_fValue, 1.0f);
    EXPECT_FLOAT_EQ(Curve("Branch Motion:Level 2:Distance")->m_fValue, 8.0f);
    EXPECT_FLOAT_EQ(Curve("Leaf Motion:Ripple 1:Distance")->m_fValue, 0.5f);
    EXPECT_FLOAT_EQ(Curve("Frond Motion:Ripple:Distance")->m_fValue, 0.4f);
    EXPECT_FLOAT_EQ(Curve("Global Motion:Frequency")->m_fValue, 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Rolling:Noise:Density")->GetReal()), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Rolling:Noise:Speed")->GetReal()), 0.1f);
    // Density and factor are both zero for the next call. The density must remain 0: a plain
    // division would give 0 / 0, which is NaN, and the comparison would fail.
    Get("Rolling:Noise:Density")->SetReal(0.0);
    m_pFan->ScaleObject(0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Get("Rolling:Noise:Density")->GetReal()), 0.0f);

    // Confirms the value is editable beforehand, so the false below is the work of DisableRolling,
    // which takes effect without an Update. Gusting must stay editable.
    EXPECT_TRUE(Get("Rolling:Noise:Twist")->m_bEditable);
    m_pFan->DisableRolling();
    EXPECT_TRUE(m_pFan->IsRollingUnavailable());
    EXPECT_FALSE(Get("Rolling:Noise:Twist")->m_bEditable);
    EXPECT_FALSE(Get("Rolling:Enabled")->m_bEditable);
    EXPECT_TRUE(Get("Gusting:Enabled")->m_bEditable);
}

// The model's wind object in its model file.
class FanModelFileTest : public CTreeDocumentTestBase
{
};

// Changes settings of several kinds, saves the document and compares the fan of a second document
// with what was set. Most of the values differ from the defaults, so a setting that was not read
// back would show.
TEST_F(FanModelFileTest, ChangedSettingsOpenIntoAnotherDocument)
{
    CFan* pFan = Model().m_pFan;
    ASSERT_NE(pFan, nullptr);
    // The fan of a document points back to the model that holds it, unlike the fans built with a
    // null model above.
    EXPECT_EQ(pFan->GetTreeModel(), &Model());
    pFan->FindProperty("Settings:Enabled")->SetBool(true);
    pFan->FindProperty("Settings:Mode")->SetInt(1);
    pFan->FindProperty("Settings:Strength")->SetReal(0.6);
    pFan->FindProperty("Rolling:Enabled")->SetBool(true);
    pFan->FindProperty("Leaf Motion:Group")->SetInt(2);
    // A legacy switch set while another family is chosen: the games family leaves it alone.
    pFan->FindProperty("Global Motion:Enabled")->SetBool(false);
    auto* pGust = static_cast<CSplineProperty*>(pFan->FindProperty("Gusting:Duration"));
    pGust->SetValue(3.5f);
    pGust->SetVariance(0.75f);
    auto* pBend = static_cast<CSplineProperty*>(pFan->FindProperty("SDK Branch Motion:Level 1:Bend"));
    // Preset 5 is expected to run from height 1 down to 0; the loaded curve is checked for these
    // two ends.
    pBend->GetProfileSpline().SetPreset(5);
    pBend->SetValue(0.9f);
    // The visual-effects and the games quality each keep their own value.
    auto Qualities = [](CFan* p)
    {
        // Skips a name that is not found, so the size check by the caller notices it. The order is
        // fixed, which lets index 0 and 1 mean the same property in both documents.
        std::vector<EyeProperty*> vQualities;
        for (const char* szQuality : {"Main:Quality", "Main:Games quality"})
            if (EyeProperty* pProperty = p->FindProperty(szQuality))
                vQualities.push_back(pProperty);
        return vQualities;
    };
    const std::vector<EyeProperty*> vQualities = Qualities(pFan);
    ASSERT_EQ(vQualities.size(), 2u);
    // Picks a value the first quality does not have now, and gives the second the opposite. From
    // the default 0 that makes 1 and 0, so values that were swapped or stored under one name would
    // be noticed.
    const int nFirst = vQualities[0]->GetInt() == 0 ? 1 : 0;
    vQualities[0]->SetInt(nFirst);
    vQualities[1]->SetInt(1 - nFirst);
    pFan->SetHidden(true);
    pFan->Update();
    const std::string strPath = Path("windy.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CTreeDocument& rOther = NewDocument();
    // Makes the new document the application's current one before it opens the file.
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strPath, false));
    CFan* pLoaded = rOther.m_cTreeModel.m_pFan;
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_TRUE(pLoaded->IsLoaded());
    // The fan keeps its own identity through the file; this is the guid of the object, not the
    // class guid checked earlier.
    EXPECT_EQ(pLoaded->m_guid, pFan->m_guid);
    EXPECT_TRUE(pLoaded->IsHidden());
    // The wind switch is not stored: the model opens with its wind off.
    EXPECT_FALSE(pLoaded->IsEnabled());
    EXPECT_EQ(pLoaded->GetMode(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(pLoaded->FindProperty("Settings:Strength")->GetReal()), 0.6f);
    EXPECT_TRUE(pLoaded->FindProperty("Rolling:Enabled")->GetBool());
    EXPECT_EQ(pLoaded->FindProperty("Leaf Motion:Group")->GetInt(), 2);
    const std::vector<EyeProperty*> vLoadedQualities = Qualities(pLoaded);
    ASSERT_EQ(vLoadedQualities.size(), 2u);
    EXPECT_EQ(vLoadedQualities[0]->GetInt(), nFirst);
    EXPECT_EQ(vLoadedQualities[1]->GetInt(), 1 - nFirst);
    auto* pLoadedGust = static_cast<CSplineProperty*>(pLoaded->FindProperty("Gusting:Duration"));
    EXPECT_FLOAT_EQ(pLoadedGust->m_fValue, 3.5f);
    EXPECT_FLOAT_EQ(pLoadedGust->m_fVariance, 0.75f);
    auto* pLoadedBend =
        static_cast<CSplineProperty*>(pLoaded->FindProperty("SDK Branch Motion:Level 1:Bend"));
    EXPECT_FLOAT_EQ(pLoadedBend->m_fValue, 0.9f);
    ASSERT_NE(pLoadedBend->m_pProfileCurve, nullptr);
    // The two ends of the curve chosen with SetPreset(5): the profile itself is stored, not only
    // the value beside it.
    EXPECT_FLOAT_EQ(pLoadedBend->m_pProfileCurve->GetControlPoints().front().m_vPosition.y, 1.0f);
    EXPECT_FLOAT_EQ(pLoadedBend->m_pProfileCurve->GetControlPoints().back().m_vPosition.y, 0.0f);
    // The legacy switches come back as they were saved.
    EXPECT_FALSE(pFan->FindProperty("Global Motion:Enabled")->GetBool());
    EXPECT_FALSE(pLoaded->FindProperty("Global Motion:Enabled")->GetBool());
    EXPECT_TRUE(pLoaded->FindProperty("Frond Motion:Ripple:Adjust lighting")->GetBool());

    // Command buttons are not stored.
    const std::string strText = ReadDocumentText(strPath);
    EXPECT_EQ(strText.find("Wind Commands:"), std::string::npos);
    EXPECT_EQ(strText.find("<Name>Settings:Enabled</Name>"), std::string::npos);
    // The counterpart to the two searches above: it shows that names are written in this form, so
    // their absence means something.
    EXPECT_NE(strText.find("<Name>Presets:Style</Name>"), std::string::npos);
}

// A legacy wind preset sets its own switches after the style's: a model file brings them back as
// saved, not as the style would set them.
TEST_F(FanModelFileTest, LegacyPresetSwitchesOpenAsSaved)
{
    CFan* pFan = Model().m_pFan;
    ASSERT_NE(pFan, nullptr);
    // A style together with the switches expected after loading. "grass" uses style 8, which by
    // itself would set the first level to 3 and the frond ripple to 1; its row asks for 2 and 0
    // instead.
    const struct
    {
        const char* szPreset;
        int nStyle;
        bool bGlobal;
        int nLevel1, nLevel2, nFrondRipple;
        bool bLeaves;
    } aCases[] = {
        {"grass", 8, false, 2, 0, 0, true},
        {"palm", 8, true, 3, 2, 1, true},
        {"shade tree", 256, true, 1, 1, 0, false},
    };
    // Numbers the files, legacy0.gxm to legacy2.gxm, so that each case is written to and read from
    // a file of its own.
    int n = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szPreset);
        // The previous round left the application pointing at the loaded document, so the original
        // has to be made current again before its fan is changed.
        m_pApp->m_pDocument = m_pDocument.get();
        pFan->FindProperty("Settings:Mode")->SetInt(CFan::eModeLegacy);
        pFan->FindProperty("Presets:Style")->SetInt(c.nStyle);
        // Lets the style set its switches first. Without this Update the style would still be
        // pending while the switches below are set, and would overwrite them later.
        pFan->Update();
        pFan->FindProperty("Global Motion:Enabled")->SetBool(c.bGlobal);
        pFan->FindProperty("Branch Motion:Level 1:Style")->SetInt(c.nLevel1);
        pFan->FindProperty("Branch Motion:Level 2:Style")->SetInt(c.nLevel2);
        pFan->FindProperty("Frond Motion:Ripple:Style")->SetInt(c.nFrondRipple);
        pFan->FindProperty("Leaf Motion:Enabled")->SetBool(c.bLeaves);
        // The style has not changed since the last Update, so this one must leave the switches as
        // just set; otherwise the wrong ones would be saved.
        pFan->Update();
        const std::string strPath = Path("legacy" + std::to_string(n++) + ".gxm");
        ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        ASSERT_TRUE(rOther.Open(strPath, false));
        CFan* pLoaded = rOther.m_cTreeModel.m_pFan;
        ASSERT_NE(pLoaded, nullptr);
        // Gives the loaded fan the chance to react to its style, which is the moment the saved
        // switches could be replaced by the style's own.
        pLoaded->Update();
        EXPECT_EQ(pLoaded->GetMode(), CFan::eModeLegacy);
        EXPECT_EQ(pLoaded->FindProperty("Presets:Style")->GetInt(), c.nStyle);
        EXPECT_EQ(pLoaded->FindProperty("Global Motion:Enabled")->GetBool(), c.bGlobal);
        EXPECT_EQ(pLoaded->FindProperty("Branch Motion:Level 1:Style")->GetInt(), c.nLevel1);
        EXPECT_EQ(pLoaded->FindProperty("Branch Motion:Level 2:Style")->GetInt(), c.nLevel2);
        EXPECT_EQ(pLoaded->FindProperty("Frond Motion:Ripple:Style")->GetInt(), c.nFrondRipple);
        EXPECT_EQ(pLoaded->FindProperty("Leaf Motion:Enabled")->GetBool(), c.bLeaves);
    }
}

// A paste must form an undo step of its own, separate from the edit made just before it.
TEST_F(FanModelFileTest, UndoRestoresThePastedSettings)
{
    CFan* pFan = Model().m_pFan;
    ASSERT_NE(pFan, nullptr);
    pFan->FindProperty("Settings:Strength")->SetReal(0.9);
    pFan->CopyWindSettings();
    // Differs from the copied 0.9, so the paste has a visible effect and undo has a value to
    // return to.
    pFan->FindProperty("Settings:Strength")->SetReal(0.3);
    // Closes the pending edit to 0.3 before the paste. If both ended up in one step, undoing would
    // go back past 0.3.
    m_pDocument->FlushPendingUndo();
    pFan->PasteWindSettings();
    // Completes the paste as an undo step, so that it is the last entry when the list is examined
    // below.
    m_pDocument->FlushPendingUndo();
    EXPECT_FLOAT_EQ(static_cast<float>(pFan->FindProperty("Settings:Strength")->GetReal()), 0.9f);
    // Must end the test if it fails, since back() on an empty vector is undefined.
    ASSERT_FALSE(m_pDocument->m_vUndo.empty());
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "wind object paste");
    m_pDocument->Undo();
    EXPECT_FLOAT_EQ(static_cast<float>(pFan->FindProperty("Settings:Strength")->GetReal()), 0.3f);
    m_pDocument->Redo();
    EXPECT_FLOAT_EQ(static_cast<float>(pFan->FindProperty("Settings:Strength")->GetReal()), 0.9f);
}
} // namespace
