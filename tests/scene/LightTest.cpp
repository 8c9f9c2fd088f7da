// The scene light: its property table, the reactions of its compute, its own record with the upgrade
// of old files, the presets, and its travel through model files and undo steps with its tree model.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/EyeImage.h"
#include "scene/EyeLight.h"

#include <QDir>

#include <cfloat>
#include <cmath>

namespace
{
// A light whose tree document is the active one; presets come from a folder of the test's own.
class LightTest : public CTreeDocumentTestBase
{
  protected:
    // ASSERT_NE fails fatally here, and GoogleTest then skips the test body. The tests can
    // therefore dereference the light through Light() without checking the pointer again.
    void SetUp() override
    {
        CTreeDocumentTestBase::SetUp();
        ASSERT_NE(Model().m_pLight, nullptr);
    }

    // Goes through the active model at the time of the call. A test that switches the application
    // to another document must take that document's light itself, as the model file test does.
    EyeLight& Light() { return *Model().m_pLight; }

    // Makes the application folder a "bin" folder of the temporary folder, with the preset file text
    // beside it (no file for an empty text).
    void UsePresetFile(const std::string& strText)
    {
        // The preset path is beside the application folder, not inside it: with "bin" as
        // application folder the file is ../app_data/light_presets/light_presets.xml. Both folders
        // must exist before the file is written. An empty text writes nothing but also leaves an
        // earlier file where it is, so a test that wants no presets after using some removes the
        // file itself.
        QDir cRoot(m_cFolder.path());
        cRoot.mkpath("bin");
        cRoot.mkpath("app_data/light_presets");
        if (!strText.empty())
            WriteFileBytes(Path("app_data/light_presets/light_presets.xml"), strText);
        // The tests call this before they construct the light that is to read the presets.
        m_pApp->m_strApplicationFolder = Path("bin");
    }

    static EyeProperty* Find(EyeLight& rLight, const char* szName)
    {
        // EXPECT_NE and not ASSERT_NE, because the fatal macros cannot be used in a function that
        // returns a value. A wrong name is reported here and the null pointer is still handed
        // back, so callers that dereference the result directly must pass a name that exists.
        EyeProperty* pProperty = rLight.FindProperty(szName);
        EXPECT_NE(pProperty, nullptr) << szName;
        return pProperty;
    }

    // A light record without (or with) the upgrade mark, read through the light's own reader.
    static void LoadRecord(EyeLight& rLight, bool bUpdated, const std::string& strPresetHdri)
    {
        // Builds the record in memory under an "Extra" root, the same root the save test uses.
        // Leaving out UpdatedTo9 makes the record look like an old one, which sets the light's
        // upgrade counter to 2. GoToBase returns to the root after the writes so that Load begins
        // at the start of the record.
        EyeMasterXMLInterface xml;
        xml.NewDocument("Extra", std::string());
        if (bUpdated)
            xml.WriteBool("UpdatedTo9", true);
        if (!strPresetHdri.empty())
            xml.WriteString("PresetHDRI", strPresetHdri);
        xml.GoToBase();
        rLight.Load(&xml);
    }

    // Two entries count as presets, the Preset elements directly under the root. The Note element
    // and the Preset nested in Group are there to be skipped, so a reader that searched deeper
    // would find three. "Dusk" gives values but no image, while "Sky" gives an image and nothing
    // else, which exercises the defaults.
    static constexpr const char* c_szTwoPresets =
        "<?xml version=\"1.0\"?>\n<Presets>\n"
        "<Preset Name=\"Dusk\" DirectionalColor=\"#ff8000\" DirectionalIntensity=\"1.5\" DirectionalAzimuth=\"2\" "
        "DirectionalAltitude=\"0.1\" AmbientSky=\"#0000ff\" AmbientHorizon=\"#00ff00\" AmbientGround=\"#ff0000\" "
        "AmbientIntensity=\"0.7\" AmbientDirectionalTint=\"0.6\" AmbientSpecularScale=\"0.3\" "
        "AmbientSubsurfaceScale=\"0.2\"/>\n"
        "<Note Name=\"not a preset\"/>\n"
        "<Group><Preset Name=\"nested\"/></Group>\n"
        "<Preset Name=\"Sky\" AmbientHDRI=\"sky.hdr\"/>\n"
        "</Presets>\n";
};

// One expected row of the light's property table. It describes a new light before a setting has
// been changed, so a row fails when a default, a range, a choice list or the visibility changes.
struct SPropertyCase
{
    const char* m_szName;
    int32_t m_eType;
    // A double holds each 32-bit colour exactly: 0xffffffff is stored as 4294967295 and converts
    // back without loss.
    double m_dDefault; // Reals and Integers; a Color's packed value; a Boolean's 0 or 1
    float m_fMin;      // checked when m_bRange
    float m_fMax;
    // When false the clamp is not checked, and the zeros in m_fMin and m_fMax say nothing about
    // the property.
    bool m_bRange;
    std::vector<std::string> m_vChoices;
    // The integers behind the choice names. Where the list is empty, the value is the position of
    // the name: Light:Type 1 is "Directional light". With {1, 2, 3, 4}, the occlusion quality 2 is
    // "Medium", although that name is at position 1.
    std::vector<int32_t> m_vValues;
    // The expected answer of IsPropertyVisible, which is separate from being persistent: hidden
    // rows such as Light:Type are still expected to be persistent.
    bool m_bShown;
};

// Compares a sample of the properties in detail and then the size and order of the whole list. A
// new property needs the count and the fixed positions further down adjusted, even when it gets no
// row here.
TEST_F(LightTest, PropertiesHaveTheirTypesRangesChoicesDefaultsAndVisibility)
{
    const SPropertyCase c_asCases[] = {
        {"Light:Type", EyeProperty::eInteger, 1, 0, 0, false, {"Point light", "Directional light", "Spot light"}, {}, false},
        {"Icon:Scale", EyeProperty::eReal, 1, 0, FLT_MAX, true, {}, {}, false},
        {"Icon:Attenuation segments", EyeProperty::eInteger, 5, 3, 1073741823.0f, true, {}, {}, false},
        {"Environment:Preset...", EyeProperty::eBoolean, 0, 0, 0, false, {}, {}, true},
        {"Environment:Directional:Color", EyeProperty::eColor, 0xffffffffu, 0, 0, false, {}, {}, true},
        {"Environment:Directional:Intensity", EyeProperty::eReal, 2, 0, FLT_MAX, true, {}, {}, true},
        {"Environment:Ambient:Type", EyeProperty::eInteger, 0, 0, 0, false, {"3 Color", "HDRI"}, {}, true},
        {"Environment:Ambient:Sky", EyeProperty::eColor, 0xff5391d3u, 0, 0, false, {}, {}, true},
        {"Environment:Ambient:Horizon", EyeProperty::eColor, 0xffb2e3ffu, 0, 0, false, {}, {}, true},
        {"Color:Ambient", EyeProperty::eColor, 0xffcececeu, 0, 0, false, {}, {}, false},
        {"Environment:Ambient:Ground", EyeProperty::eColor, 0xff8a8570u, 0, 0, false, {}, {}, true},
        {"Environment:Ambient:Intensity", EyeProperty::eReal, 0.4f, 0, FLT_MAX, true, {}, {}, true},
        {"Environment:Ambient:Directional tint", EyeProperty::eReal, 0.25f, 0, 1, true, {}, {}, true},
        {"Rendering:Tonemapper",
         EyeProperty::eInteger,
         1,
         0,
         0,
         false,
         {"ACES", "ACES (luminance)", "Unreal", "Uncharted", "Reinhard", "Reinhard (Luminance)", "None"},
         {},
         true},
        {"Rendering:Flip backside normals", EyeProperty::eBoolean, 1, 0, 0, false, {}, {}, true},
        {"Attenuation:Constant", EyeProperty::eReal, 1, 1, FLT_MAX, true, {}, {}, false},
        {"Spotlight:Angle", EyeProperty::eReal, 45, 0, 90, true, {}, {}, false},
        {"Ambient Occlusion:Brightness", EyeProperty::eReal, 0, -1, 1, true, {}, {}, true},
        {"Ambient Occlusion:Quality", EyeProperty::eInteger, 2, 0, 0, false, {"Low", "Medium", "High", "Ultra"}, {1, 2, 3, 4}, true},
        {"Ambient Occlusion:Ground Effect:Value", EyeProperty::eReal, 0.85f, 0, 1, true, {}, {}, true},
        {"Shadows:Quality",
         EyeProperty::eInteger,
         2,
         0,
         0,
         false,
         {"Disabled", "Low quality", "Medium quality", "High quality", "Very high quality", "Ultra quality"},
         {},
         true},
        {"Shadows:Bias", EyeProperty::eReal, 0.5f, 0, 1, true, {}, {}, false},
        {"Shadows:Ground weight", EyeProperty::eReal, 0.3f, 0, 1, true, {}, {}, true},
        {"Commands:Paste", EyeProperty::eBoolean, 0, 0, 0, false, {}, {}, false},
        {"Transform:Rotation:Angle", EyeProperty::eReal, 45, 0, 0, false, {}, {}, false},
    };
    EyeLight& rLight = Light();
    for (const SPropertyCase& sCase : c_asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        EyeProperty* pProperty = Find(rLight, sCase.m_szName);
        // Stops the test before the null pointer is used; Find alone reports the failure and goes
        // on.
        ASSERT_NE(pProperty, nullptr);
        EXPECT_EQ(pProperty->GetType(), sCase.m_eType);
        EXPECT_TRUE(pProperty->m_bPersistent);
        switch (sCase.m_eType)
        {
        case EyeProperty::eInteger:
            EXPECT_EQ(pProperty->GetInt(), static_cast<int32_t>(sCase.m_dDefault));
            break;
        case EyeProperty::eReal:
            // Both sides are narrowed to float because defaults such as 0.4f are float literals
            // widened to double. As doubles, 0.4f and 0.4 differ; as floats they match.
            EXPECT_FLOAT_EQ(static_cast<float>(pProperty->GetReal()), static_cast<float>(sCase.m_dDefault));
            break;
        case EyeProperty::eColor:
            EXPECT_EQ(pProperty->GetColor(), static_cast<uint32_t>(sCase.m_dDefault));
            break;
        case EyeProperty::eBoolean:
            EXPECT_EQ(pProperty->GetBool(), sCase.m_dDefault != 0);
            break;
        default:
            break;
        }
        if (sCase.m_bRange)
        {
            // The expected results read as bits: 1 for a lower bound, 2 for an upper one.
            // Shadows:Bias with 0 to 1 gives 3, Icon:Scale with FLT_MAX gives 1. The outputs are
            // checked in both cases, so fMax must come back as FLT_MAX even when it does not count
            // as a bound.
            float fMin = 0.0f;
            float fMax = 0.0f;
            // An upper bound of FLT_MAX counts as none.
            EXPECT_EQ(pProperty->GetClamp(fMin, fMax), sCase.m_fMax < FLT_MAX ? 3 : 1);
            EXPECT_FLOAT_EQ(fMin, sCase.m_fMin);
            EXPECT_FLOAT_EQ(fMax, sCase.m_fMax);
        }
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        pProperty->GetChoices(vNames, vValues);
        EXPECT_EQ(vNames, sCase.m_vChoices);
        EXPECT_EQ(vValues, sCase.m_vValues);
        EXPECT_EQ(rLight.IsPropertyVisible(pProperty), sCase.m_bShown);
        // Asked a second time because the query can have side effects, such as refreshing whether
        // the paste command is editable. The answer must not depend on an earlier call.
        EXPECT_EQ(rLight.IsPropertyVisible(pProperty), sCase.m_bShown);
    }

    // Creation order: the table's order, the commands after the shadows, the rotation group last and
    // no translation or scale group.
    std::vector<EyeProperty*> vProperties;
    rLight.GetProperties(vProperties, false);
    // 46 is made up of 39 table rows (positions 0 to 38), the two clipboard commands (39 and 40)
    // and five rotation rows (41 to 45). Inserting a row shifts the positions after it.
    ASSERT_EQ(vProperties.size(), 46u);
    EXPECT_EQ(vProperties.front()->GetName(), "Light:Type");
    EXPECT_EQ(vProperties[38]->GetName(), "Shadows:Ground weight");
    EXPECT_EQ(vProperties[39]->GetName(), "Commands:Copy");
    EXPECT_EQ(vProperties[40]->GetName(), "Commands:Paste");
    EXPECT_EQ(vProperties[41]->GetName(), "Transform:Rotation:Axis X");
    EXPECT_EQ(vProperties.back()->GetName(), "Transform:Rotation:Reset rotation");
    EXPECT_EQ(rLight.FindProperty("Transform:Translation:X"), nullptr);
    EXPECT_EQ(rLight.FindProperty("Transform:Scale:X"), nullptr);
}

// Covers what the light overrides of a general display object: its rest rotation, its empty
// bounds, its identity and the properties that act as commands.
TEST_F(LightTest, ANewLightPointsDownFortyFiveDegreesAndStaysOutOfTheBounds)
{
    EyeLight& rLight = Light();
    const EyeAxisAngle cRotation = rLight.GetRotation();
    EXPECT_FLOAT_EQ(cRotation.vAxis.x, 1.0f);
    EXPECT_FLOAT_EQ(cRotation.vAxis.y, 0.0f);
    EXPECT_FLOAT_EQ(cRotation.vAxis.z, 0.0f);
    EXPECT_FLOAT_EQ(cRotation.fAngle, 45.0f);
    // An invalid box together with ContributesToBounds being false keeps the light from enlarging
    // the extent of the scene.
    EXPECT_FALSE(rLight.GetBoundingBox().IsValid());
    EXPECT_FALSE(rLight.ContributesToBounds());
    EXPECT_TRUE(rLight.WantsFrontOfChildList());
    EXPECT_TRUE(rLight.Supports3DRendering());
    EXPECT_EQ(rLight.GetClassName(), "Light");
    EXPECT_EQ(rLight.GetTypeName(), "Light");
    // The class identity as it lies in memory, compared byte by byte.
    const unsigned char aGuid[16] = {0x0A, 0x1D, 0xC4, 0xB8, 0x21, 0x49, 0x97, 0x43,
                                     0xBF, 0x9D, 0x19, 0x46, 0x2E, 0xE2, 0x24, 0xB0};
    EXPECT_EQ(std::memcmp(rLight.GetClassGuid().Bytes(), aGuid, 16), 0);
    EXPECT_FLOAT_EQ(rLight.GetIntensity(), 2.0f);

    // The rotation reset returns to the rest direction, not to the framework's zero rotation.
    rLight.SetRotation(EyeVec3(0.0f, 1.0f, 0.0f), 10.0f);
    // Setting the button from code runs its command, and the rotation read afterwards already
    // shows the result. The rotation was moved to another axis first, so both the axis and the
    // angle have to be restored.
    Find(rLight, "Transform:Rotation:Reset rotation")->SetBool(true);
    EXPECT_FLOAT_EQ(rLight.GetRotation().vAxis.x, 1.0f);
    EXPECT_FLOAT_EQ(rLight.GetRotation().fAngle, 45.0f);

    // Driving properties are the command buttons and the reset; none of them is stored.
    for (const char* szName : {"Commands:Copy", "Commands:Paste", "Ambient Occlusion:Computation:Render",
                               "Ambient Occlusion:Computation:Clear", "Rendering:Window background...",
                               "Environment:Preset...", "Transform:Rotation:Reset rotation"})
        EXPECT_TRUE(rLight.IsDrivingProperty(Find(rLight, szName))) << szName;
    // The counterpart to the list above: an ordinary setting must not be taken for a command.
    EXPECT_FALSE(rLight.IsDrivingProperty(Find(rLight, "Shadows:Quality")));

    EXPECT_EQ(rLight.GetFileFilter(Find(rLight, "Environment:Ambient:HDRI")), EyeImage::GetFileFilter());
    EXPECT_EQ(rLight.GetFileFilter(Find(rLight, "Light:Type")), "");
    EXPECT_EQ(rLight.GetPropertyDescription(Find(rLight, "Spotlight:Focus")),
              "Softens the edges of the spotlight; higher is softer");
}

// Checks the values the light derives from its settings for rendering: occlusion factors, shadow
// map sizes, shader define names and the ground effect.
TEST_F(LightTest, QueriesFollowTheSettings)
{
    EyeLight& rLight = Light();
    // Contrast -1..0 maps to a factor 0..1, 0..1 to 1..5.
    const float c_aafContrast[][2] = {{-1.0f, 0.0f}, {-0.5f, 0.5f}, {0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 5.0f}};
    // The two halves have different slopes and meet at 1. Below zero the factor is 1 + contrast,
    // so -0.5 gives 0.5; above zero it is 1 + 4 * contrast, so 0.5 gives 3.
    for (const auto& afCase : c_aafContrast)
    {
        Find(rLight, "Ambient Occlusion:Contrast")->SetReal(afCase[0]);
        EXPECT_FLOAT_EQ(rLight.GetAmbientOcclusionAdjustments()[1], afCase[1]) << afCase[0];
    }
    Find(rLight, "Ambient Occlusion:Brightness")->SetReal(-0.3);
    const std::array<float, 4> afAdjustments = rLight.GetAmbientOcclusionAdjustments();
    EXPECT_FLOAT_EQ(afAdjustments[0], -0.3f);
    EXPECT_FLOAT_EQ(afAdjustments[2], 0.25f);
    EXPECT_FLOAT_EQ(afAdjustments[3], 1.0f);

    // Indexed by shadow quality, so it needs one entry for each level up to c_nShadowQualityCount.
    // "Disabled" still has a size of 32 and not 0; from level 1 on the size doubles, 512 << i,
    // which gives 1024 at 1 and 16384 at 5.
    const int32_t c_anSizes[] = {32, 1024, 2048, 4096, 8192, 16384};
    for (int32_t i = 0; i < EyeLight::c_nShadowQualityCount; ++i)
    {
        rLight.SetShadowQuality(i);
        EXPECT_EQ(rLight.GetShadowMapSize(), c_anSizes[i]) << i;
    }
    EXPECT_EQ(EyeLight::GetShadowQualityName(0), "Disabled");
    EXPECT_EQ(EyeLight::GetShadowQualityName(5), "Ultra quality");
    // One past the last level gives an empty name.
    EXPECT_EQ(EyeLight::GetShadowQualityName(6), "");

    // In the order of the Rendering:Tonemapper choices, since the setting's integer picks the
    // define. Reordering one list without the other would select the wrong tonemapper.
    const char* const c_aszDefines[] = {"TONEMAP_ACES",     "TONEMAP_ACES_LUMINANCE", "TONEMAP_UNREAL",
                                        "TONEMAP_UNCHARTED", "TONEMAP_REINHARD",      "TONEMAP_REINHARD_LUMINANCE",
                                        "TONEMAP_NONE"};
    // Must come before the loop, which overwrites the default of 1.
    EXPECT_EQ(rLight.GetTonemapperDefine(), "TONEMAP_ACES_LUMINANCE");
    for (int32_t i = 0; i < 7; ++i)
    {
        Find(rLight, "Rendering:Tonemapper")->SetInt(i);
        EXPECT_EQ(rLight.GetTonemapper(), i);
        EXPECT_EQ(rLight.GetTonemapperDefine(), c_aszDefines[i]);
    }
    EXPECT_EQ(rLight.GetAmbientOcclusionQuality(), 2);

    // Ground effect: the heights come from the active document's model (no compute yet: empty box).
    const std::array<float, 4> afGround = rLight.GetGroundEffectParams();
    // The first value is the default of Ambient Occlusion:Ground Effect:Value; the second is the
    // lowest z of the model's pass bounds.
    EXPECT_FLOAT_EQ(afGround[0], 0.85f);
    EXPECT_EQ(afGround[1], Model().GetPassBounds().vMin.z);
}

// The compute is deferred: changing a property marks work as pending, and reading a value carries
// it out. The tests on this light rely on that order of setting, reading and then checking.
TEST_F(LightTest, ComputeKeepsTheOcclusionRangeOrderedAndSetsEditableRows)
{
    struct SCase
    {
        const char* m_szChanged;
        double m_dValue;
        double m_dOtherBefore;
        double m_dMin;
        double m_dMax;
    };
    // The bound that was changed wins.
    const SCase c_asCases[] = {
        {"Ambient Occlusion:Max", 0.1, 0.25, 0.1, 0.1},
        {"Ambient Occlusion:Min", 0.9, 0.5, 0.9, 0.9},
        {"Ambient Occlusion:Min", 0.4, 0.6, 0.4, 0.6},
    };
    for (const SCase& sCase : c_asCases)
    {
        // A new light per case, so that the bounds left by one case cannot influence the next.
        EyeLight cLight;
        const bool bMaxChanged = std::string(sCase.m_szChanged) == "Ambient Occlusion:Max";
        Find(cLight, bMaxChanged ? "Ambient Occlusion:Min" : "Ambient Occlusion:Max")->SetReal(sCase.m_dOtherBefore);
        // Runs the compute for the other bound first. Otherwise both bounds would be pending at
        // once and the case would not show which of them was changed last.
        cLight.Update();
        Find(cLight, sCase.m_szChanged)->SetReal(sCase.m_dValue);
        // This read runs the compute. With Min at 0.25 and Max changed to 0.1, the range would be
        // reversed, so Min is pulled down to 0.1. With Max at 0.5 and Min changed to 0.9, Max is
        // pushed up to 0.9. Min 0.4 under Max 0.6 is in order and both stay.
        EXPECT_FLOAT_EQ(static_cast<float>(Find(cLight, "Ambient Occlusion:Min")->GetReal()), sCase.m_dMin);
        EXPECT_FLOAT_EQ(static_cast<float>(Find(cLight, "Ambient Occlusion:Max")->GetReal()), sCase.m_dMax);
    }

    EyeLight& rLight = Light();
    // Sets a value and reads one, which runs the pending compute.
    auto Set = [&](const char* szName, int32_t nValue)
    {
        // The read matters because m_bEditable is a plain field: looking at it does not run the
        // compute, and it would still show the state before the change.
        Find(rLight, szName)->SetInt(nValue);
        rLight.GetIntensity();
    };
    // Directional: no attenuation, no spot cone.
    EXPECT_FALSE(Find(rLight, "Attenuation:Linear")->m_bEditable);
    EXPECT_FALSE(Find(rLight, "Spotlight:Angle")->m_bEditable);
    // A spot light has both attenuation and a cone; the point light set next has attenuation but
    // no cone.
    Set("Light:Type", 2);
    EXPECT_TRUE(Find(rLight, "Attenuation:Linear")->m_bEditable);
    EXPECT_TRUE(Find(rLight, "Spotlight:Focus")->m_bEditable);
    Set("Light:Type", 0);
    EXPECT_TRUE(Find(rLight, "Attenuation:Constant")->m_bEditable);
    EXPECT_FALSE(Find(rLight, "Spotlight:Focus")->m_bEditable);

    // Three colours or an image: only the rows of the chosen ambient are editable.
    EXPECT_TRUE(Find(rLight, "Environment:Ambient:Sky")->m_bEditable);
    EXPECT_FALSE(Find(rLight, "Environment:Ambient:HDRI")->m_bEditable);
    Set("Environment:Ambient:Type", 1);
    EXPECT_FALSE(Find(rLight, "Environment:Ambient:Ground")->m_bEditable);
    EXPECT_TRUE(Find(rLight, "Environment:Ambient:Specular scale")->m_bEditable);

    // The colour cache of the fixed-function light: bytes from the low one up.
    Find(rLight, "Environment:Directional:Color")->SetColor(0x80FF3300u);
    // GetFixedFunctionColor is read through a pointer to cached floats, so the compute is run
    // first. 0x80FF3300 splits from the low byte up into 00, 33, FF and 80, giving 0, 0.2, 1 and
    // about 0.502.
    rLight.GetIntensity();
    const float* pDiffuse = rLight.GetFixedFunctionColor(1);
    EXPECT_FLOAT_EQ(pDiffuse[0], 0.0f);
    EXPECT_FLOAT_EQ(pDiffuse[1], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(pDiffuse[2], 1.0f);
    EXPECT_FLOAT_EQ(pDiffuse[3], 0x80 / 255.0f);
}

// Entering a file while the ambient uses three colours changes three other settings: the type goes
// to 1, the tint from 0.25 to 0 and the intensity from 0.4 to 1. The picture is not created in
// this test, so the switch does not depend on the file being there.
TEST_F(LightTest, AnHdriEnteredByHandSwitchesTheAmbientToTheImage)
{
    EyeLight& rLight = Light();
    Find(rLight, "Environment:Ambient:HDRI")->SetString(Path("sky.hdr"));
    EXPECT_EQ(Find(rLight, "Environment:Ambient:Type")->GetInt(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Find(rLight, "Environment:Ambient:Directional tint")->GetReal()), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Find(rLight, "Environment:Ambient:Intensity")->GetReal()), 1.0f);

    // Already on the image: a new file leaves the settings.
    Find(rLight, "Environment:Ambient:Intensity")->SetReal(0.6);
    Find(rLight, "Environment:Ambient:HDRI")->SetString(Path("other.hdr"));
    EXPECT_FLOAT_EQ(static_cast<float>(Find(rLight, "Environment:Ambient:Intensity")->GetReal()), 0.6f);
}

// The compute writes the shadow setting into the active model as draw flag 0x800. The flags are
// given known values beforehand to show that this one bit changes and its neighbours do not.
TEST_F(LightTest, ShadowQualitySwitchesTheShadowFlagOfTheActiveModel)
{
    EyeLight& rLight = Light();
    Model().SetDrawFlags(0);
    // Cleared so that the flag found set further down must come from the quality change.
    Model().m_bShadowBufferDirty = false;
    rLight.SetShadowQuality(3);
    rLight.GetIntensity();
    EXPECT_EQ(Model().m_uiDrawFlags, 0x800u);
    // The window's shadow map is made again at the new quality's size.
    EXPECT_TRUE(Model().m_bShadowBufferDirty);
    // Starts with the low 16 bits set: switching shadows off must take away 0x800 alone, and
    // 0xFFFF without 0x800 is 0xF7FF.
    Model().SetDrawFlags(0xFFFFu);
    rLight.SetShadowQuality(0);
    rLight.GetIntensity();
    EXPECT_EQ(Model().m_uiDrawFlags, 0xF7FFu);
    // An unchanged quality leaves the flags alone.
    Model().SetDrawFlags(0x1u);
    Model().m_bShadowBufferDirty = false;
    // Another setting is changed so that a compute really runs; an unchanged quality must then not
    // ask for a new shadow map.
    Find(rLight, "Environment:Directional:Intensity")->SetReal(3.0);
    rLight.GetIntensity();
    EXPECT_EQ(Model().m_uiDrawFlags, 0x1u);
    EXPECT_FALSE(Model().m_bShadowBufferDirty);
}

// Reads a preset with many attributes and one with hardly any, then a folder without a preset
// file.
TEST_F(LightTest, PresetsAreReadFromThePresetFileWithDefaultsForMissingAttributes)
{
    UsePresetFile(c_szTwoPresets);
    EyeLight cLight;
    // The list belongs to cLight, so the references into it are good for as long as that light
    // exists.
    const std::vector<SLightPreset>& vPresets = cLight.GetPresets();
    ASSERT_EQ(vPresets.size(), 2u);
    const SLightPreset& sDusk = vPresets[0];
    EXPECT_EQ(sDusk.m_strName, "Dusk");
    EXPECT_FLOAT_EQ(sDusk.m_afDirectionalColor[0], 1.0f);
    // The colour "#ff8000" is read as red, green, blue: ff is 1, 80 is 128 / 255 and 00 is 0.
    EXPECT_NEAR(sDusk.m_afDirectionalColor[1], 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(sDusk.m_afDirectionalColor[2], 0.0f);
    EXPECT_FLOAT_EQ(sDusk.m_fDirectionalAzimuth, 2.0f);
    EXPECT_FLOAT_EQ(sDusk.m_afAmbientGround[0], 1.0f);
    EXPECT_FLOAT_EQ(sDusk.m_fAmbientSubsurfaceScale, 0.2f);

    // Only a name: every other field keeps its default.
    const SLightPreset& sSky = vPresets[1];
    EXPECT_EQ(sSky.m_strName, "Sky");
    // The parentheses around the array keep the preprocessor from splitting the macro argument at
    // the commas inside the braces.
    EXPECT_EQ(sSky.m_afDirectionalColor, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(sSky.m_afAmbientHorizon, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(sSky.m_fDirectionalIntensity, 1.0f);
    EXPECT_FLOAT_EQ(sSky.m_fDirectionalAltitude, 0.5f);
    EXPECT_FLOAT_EQ(sSky.m_fAmbientIntensity, 0.25f);
    EXPECT_FLOAT_EQ(sSky.m_fAmbientDirectionalTint, 0.25f);
    EXPECT_FLOAT_EQ(sSky.m_fAmbientSpecularScale, 1.0f);
    EXPECT_EQ(sSky.m_strAmbientHDRI, "sky.hdr");

    // A missing file leaves the list empty, silently.
    UsePresetFile(std::string());
    // Needed because UsePresetFile with an empty text does not delete the file written at the
    // start of the test.
    QFile::remove(QString::fromStdString(Path("app_data/light_presets/light_presets.xml")));
    // Created before the light, so that messages from constructing it and from reading the presets
    // are captured alike.
    CCapturedOutput cOutput;
    EyeLight cBare;
    EXPECT_TRUE(cBare.GetPresets().empty());
    EXPECT_EQ(cOutput.Text(), "");
}

// Applies a preset without an image and then one with an image, starting from a light that already
// has a rotation and an image entered by hand, so that leftovers would show.
TEST_F(LightTest, ApplyingAPresetSetsTheEnvironmentButNotTheDirection)
{
    UsePresetFile(c_szTwoPresets);
    EyeLight cLight;
    // "Dusk" has an azimuth of 2 and an altitude of 0.1, yet this angle of 30 must survive
    // applying it.
    cLight.SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 30.0f);
    Find(cLight, "Environment:Ambient:HDRI")->SetString(Path("mine.hdr"));
    ASSERT_EQ(Find(cLight, "Environment:Ambient:Type")->GetInt(), 1);

    cLight.ApplyPreset(0);
    // Packed colours keep red in the low byte, the reverse of the text form: "#ff8000" becomes
    // 0xff0080ff with full alpha. In the same way the blue sky "#0000ff" becomes 0xffff0000.
    EXPECT_EQ(Find(cLight, "Environment:Directional:Color")->GetColor(), 0xff0080ffu);
    EXPECT_FLOAT_EQ(cLight.GetIntensity(), 1.5f);
    EXPECT_EQ(Find(cLight, "Environment:Ambient:Sky")->GetColor(), 0xffff0000u);
    EXPECT_EQ(Find(cLight, "Environment:Ambient:Ground")->GetColor(), 0xff0000ffu);
    EXPECT_FLOAT_EQ(static_cast<float>(Find(cLight, "Environment:Ambient:Intensity")->GetReal()), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<float>(Find(cLight, "Environment:Ambient:Directional tint")->GetReal()), 0.6f);
    // "Dusk" names no image, so the type returns to three colours and the file entered by hand is
    // cleared.
    EXPECT_EQ(Find(cLight, "Environment:Ambient:Type")->GetInt(), 0);
    EXPECT_EQ(Find(cLight, "Environment:Ambient:HDRI")->GetString(), "");
    EXPECT_EQ(cLight.GetPresetHdri(), "");
    EXPECT_FLOAT_EQ(cLight.GetRotation().fAngle, 30.0f);

    // A preset with an image keeps the image in the preset name and the type it gives.
    cLight.ApplyPreset(1);
    EXPECT_EQ(Find(cLight, "Environment:Ambient:Type")->GetInt(), 1);
    EXPECT_EQ(Find(cLight, "Environment:Ambient:HDRI")->GetString(), "");
    EXPECT_EQ(cLight.GetPresetHdri(), "sky.hdr");
    // 0.25 is the preset's default intensity. An image entered by hand would have set 1, so this
    // also shows that the preset does not take that path.
    EXPECT_FLOAT_EQ(static_cast<float>(Find(cLight, "Environment:Ambient:Intensity")->GetReal()), 0.25f);

    // Outside the list nothing happens.
    Find(cLight, "Environment:Directional:Intensity")->SetReal(4.0);
    // The list has two entries, so 2 is the first index past the end; -1 covers the other side.
    cLight.ApplyPreset(2);
    cLight.ApplyPreset(-1);
    EXPECT_FLOAT_EQ(cLight.GetIntensity(), 4.0f);
    EXPECT_EQ(cLight.GetPresetHdri(), "sky.hdr");
}

// A record without the mark starts a counter at 2. While it is above zero, a compute applies the
// first preset and lowers it by one, so changes made before the second compute are overwritten as
// well.
TEST_F(LightTest, OldRecordsTakeTheFirstPresetOnTheNextTwoComputes)
{
    UsePresetFile(c_szTwoPresets);
    {
        // Written by this version: the stored settings stay.
        EyeLight cLight;
        Find(cLight, "Environment:Directional:Intensity")->SetReal(3.0);
        // Carries out the pending compute before the record is read, so that the compute checked
        // below is one that follows the load.
        cLight.Update();
        LoadRecord(cLight, true, "kept.hdr");
        EXPECT_EQ(cLight.GetUpgradeCounter(), 0);
        EXPECT_EQ(cLight.GetPresetHdri(), "kept.hdr");
        // An unrelated change that makes a compute pending; the intensity read next runs it. The
        // cases below use the same means.
        Find(cLight, "Shadows:Ground weight")->SetReal(0.5);
        EXPECT_FLOAT_EQ(cLight.GetIntensity(), 3.0f);
    }
    {
        EyeLight cLight;
        LoadRecord(cLight, false, std::string());
        EXPECT_EQ(cLight.GetUpgradeCounter(), 2);
        Find(cLight, "Shadows:Ground weight")->SetReal(0.5);
        EXPECT_FLOAT_EQ(cLight.GetIntensity(), 1.5f);
        EXPECT_EQ(cLight.GetUpgradeCounter(), 1);
        // The second compute applies it again over a change made in between.
        Find(cLight, "Environment:Directional:Intensity")->SetReal(3.0);
        // The first compute applied "Dusk" with 1.5 and left the counter at 1. This one replaces
        // the 3.0 just set with 1.5 and leaves 0, after which the next change to 3.0 stays.
        EXPECT_FLOAT_EQ(cLight.GetIntensity(), 1.5f);
        EXPECT_EQ(cLight.GetUpgradeCounter(), 0);
        Find(cLight, "Environment:Directional:Intensity")->SetReal(3.0);
        EXPECT_FLOAT_EQ(cLight.GetIntensity(), 3.0f);
    }
    {
        // Without presets the counter runs down and nothing changes.
        UsePresetFile(std::string());
        QFile::remove(QString::fromStdString(Path("app_data/light_presets/light_presets.xml")));
        EyeLight cLight;
        // The counter starts at 2 here too. The two reads below run it down to 0, and with an
        // empty preset list the intensity stays at 3.
        LoadRecord(cLight, false, std::string());
        Find(cLight, "Environment:Directional:Intensity")->SetReal(3.0);
        EXPECT_FLOAT_EQ(cLight.GetIntensity(), 3.0f);
        Find(cLight, "Shadows:Ground weight")->SetReal(0.5);
        EXPECT_FLOAT_EQ(cLight.GetIntensity(), 3.0f);
        EXPECT_EQ(cLight.GetUpgradeCounter(), 0);
    }

    // The light's own record.
    EyeLight cLight;
    cLight.ApplyPreset(1);
    EyeMasterXMLInterface xml;
    xml.NewDocument("Extra", std::string());
    cLight.Save(&xml);
    xml.GoToBase();
    EXPECT_EQ(xml.ReadString("UpdatedTo9", ""), "true");
    // The fallback "missing" tells an absent element from one stored with an empty text.
    EXPECT_EQ(xml.ReadString("PresetHDRI", "missing"), cLight.GetPresetHdri());
}

// The light belongs to the model but has no parent object, so the selection count has to include
// it in addition to the objects of the tree.
TEST_F(LightTest, TheModelOwnsItsLightAndCountsItWhenSelected)
{
    CTreeModel& rModel = Model();
    EXPECT_EQ(rModel.GetLightObject(), static_cast<EyeDisplayObject*>(rModel.m_pLight));
    EXPECT_EQ(rModel.m_pLight->GetParent(), nullptr);
    const int32_t nBefore = rModel.GetSelectedObjectCount();
    rModel.m_pLight->SetSelected(true);
    EXPECT_EQ(rModel.GetSelectedObjectCount(), nBefore + 1);
    rModel.m_pLight->SetSelected(false);
    EXPECT_EQ(rModel.GetSelectedObjectCount(), nBefore);

    // Every model has its own light.
    CTreeDocument& rOther = NewDocument();
    ASSERT_NE(rOther.m_cTreeModel.m_pLight, nullptr);
    EXPECT_NE(rOther.m_cTreeModel.m_pLight, rModel.m_pLight);
    // Separate identities keep the lights of two open documents apart; loading a file, in
    // contrast, takes over the stored one.
    EXPECT_NE(rOther.m_cTreeModel.m_pLight->m_guid, rModel.m_pLight->m_guid);
}

// Saves a changed light, reads it into a second document, then removes the upgrade mark from the
// saved text and reads that into a third.
TEST_F(LightTest, ChangedSettingsTravelThroughTheModelFile)
{
    UsePresetFile(c_szTwoPresets);
    CTreeDocument& rSource = NewDocument();
    // The light's compute writes to the model of the active document, so the application must
    // point to the document being worked on. The same switch precedes both Open calls below.
    m_pApp->m_pDocument = &rSource;
    EyeLight& rLight = *rSource.m_cTreeModel.m_pLight;
    rLight.ApplyPreset(1);
    // Comes after ApplyPreset, which sets the intensity itself; the other way round, the 3.5 would
    // be lost.
    Find(rLight, "Environment:Directional:Intensity")->SetReal(3.5);
    Find(rLight, "Environment:Ambient:Horizon")->SetColor(0x00ff00ffu);
    Find(rLight, "Rendering:Tonemapper")->SetInt(4);
    Find(rLight, "Rendering:Flip backside normals")->SetBool(false);
    Find(rLight, "Ambient Occlusion:Quality")->SetInt(4);
    Find(rLight, "Light:Type")->SetInt(2);
    Find(rLight, "Spotlight:Angle")->SetReal(30.0);
    rLight.SetShadowQuality(0);
    rLight.SetRotation(EyeVec3(0.0f, 1.0f, 0.0f), 60.0f);
    rLight.SetHidden(true);
    const std::string strPath = Path("lit.gxm");
    ASSERT_TRUE(rSource.Save(strPath, false, false));

    CTreeDocument& rTarget = NewDocument();
    m_pApp->m_pDocument = &rTarget;
    ASSERT_TRUE(rTarget.Open(strPath, false));
    EyeLight& rRead = *rTarget.m_cTreeModel.m_pLight;
    // The target had a light of its own with another identity; opening the file gives it the
    // stored one.
    EXPECT_EQ(rRead.m_guid, rLight.m_guid);
    EXPECT_TRUE(rRead.IsHidden());
    EXPECT_FLOAT_EQ(rRead.GetIntensity(), 3.5f);
    EXPECT_EQ(Find(rRead, "Environment:Ambient:Horizon")->GetColor(), 0x00ff00ffu);
    EXPECT_EQ(rRead.GetTonemapper(), 4);
    EXPECT_FALSE(Find(rRead, "Rendering:Flip backside normals")->GetBool());
    EXPECT_EQ(rRead.GetAmbientOcclusionQuality(), 4);
    EXPECT_EQ(Find(rRead, "Light:Type")->GetInt(), 2);
    EXPECT_FLOAT_EQ(static_cast<float>(Find(rRead, "Spotlight:Angle")->GetReal()), 30.0f);
    EXPECT_EQ(rRead.GetShadowMapSize(), 32);
    EXPECT_EQ(Find(rRead, "Environment:Ambient:Type")->GetInt(), 1);
    EXPECT_EQ(rRead.GetPresetHdri(), "sky.hdr");
    EXPECT_EQ(rRead.GetUpgradeCounter(), 0);
    EXPECT_FLOAT_EQ(rRead.GetRotation().vAxis.y, 1.0f);
    EXPECT_FLOAT_EQ(rRead.GetRotation().fAngle, 60.0f);
    // The loaded quality reached the model's shadow flag.
    EXPECT_EQ(rTarget.m_cTreeModel.m_uiDrawFlags & 0x800u, 0u);

    // A file written before the light had its record mark gets the first preset.
    std::string strText = ReadDocumentText(strPath);
    const std::string strMark = "<UpdatedTo9>true</UpdatedTo9>";
    const size_t nMark = strText.find(strMark);
    ASSERT_NE(nMark, std::string::npos);
    strText.erase(nMark, strMark.size());
    const std::string strOld = Path("old.gxm");
    WriteFileBytes(strOld, strText);
    CTreeDocument& rOld = NewDocument();
    m_pApp->m_pDocument = &rOld;
    ASSERT_TRUE(rOld.Open(strOld, false));
    EyeLight& rUpgraded = *rOld.m_cTreeModel.m_pLight;
    // The saved 3.5 gives way to the 1.5 of "Dusk", and the type returns to three colours because
    // that preset has no image. The tonemapper keeps its stored 4, as presets do not carry one.
    EXPECT_FLOAT_EQ(rUpgraded.GetIntensity(), 1.5f);
    EXPECT_EQ(Find(rUpgraded, "Environment:Ambient:Type")->GetInt(), 0);
    EXPECT_EQ(rUpgraded.GetTonemapper(), 4);
    // Makes the fixture's own document the active one again before the test ends and TearDown
    // runs.
    m_pApp->m_pDocument = m_pDocument.get();
}

// Two settings are changed within one undo step, and both must go back and come forward together.
TEST_F(LightTest, UndoRestoresTheLightAsItWasBeforeTheStep)
{
    EyeLight& rLight = Light();
    // Called before the changes, since the step has to hold the light as it was until now.
    // FlushPendingUndo afterwards completes it as a single entry.
    m_pDocument->AddUndo(&rLight, "lighting preset", false);
    Find(rLight, "Environment:Directional:Intensity")->SetReal(5.0);
    Find(rLight, "Environment:Ambient:Sky")->SetColor(0xff000000u);
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);

    m_pDocument->Undo();
    EXPECT_FLOAT_EQ(rLight.GetIntensity(), 2.0f);
    EXPECT_EQ(Find(rLight, "Environment:Ambient:Sky")->GetColor(), 0xff5391d3u);
    // Undo restores the settings in the existing light and does not replace the object, so
    // references such as rLight stay valid across it.
    EXPECT_EQ(Model().m_pLight, &rLight);

    m_pDocument->Redo();
    EXPECT_FLOAT_EQ(rLight.GetIntensity(), 5.0f);
    EXPECT_EQ(Find(rLight, "Environment:Ambient:Sky")->GetColor(), 0xff000000u);
}
} // namespace
