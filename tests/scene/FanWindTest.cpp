// The wind object's hand-off to the tree's wind state: the wind mode of its settings and the shader
// define text, the parameter block of every family filled from the properties, the legacy option
// flags and style tables, the condition presets, the model's per-frame wind and its wind update, and
// the visual-effects and games quality settings, each under its own name.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/graph/SplineProperty.h"
#include "model/tree/ModelShaders.h"
#include "eye/ConstantBuffer.h"
#include "scene/Fan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
float WindReal(EyePropertyContainer* pObject, const std::string& strName)
{
    EyeProperty* pProperty = pObject->FindProperty(strName);
    EXPECT_NE(pProperty, nullptr) << strName;
    return pProperty != nullptr ? static_cast<float>(pProperty->GetReal()) : 0.0f;
}

CSplineProperty* WindCurve(EyePropertyContainer* pObject, const std::string& strName)
{
    EyeProperty* pProperty = pObject->FindProperty(strName);
    EXPECT_TRUE(pProperty != nullptr && pProperty->IsSplineProperty()) << strName;
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty) : nullptr;
}

// The n-th property of that name in creation order.
EyeProperty* NthProperty(CFan* pFan, const std::string& strName, int n)
{
    std::vector<EyeProperty*> vProperties;
    pFan->GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
    {
        if (pProperty->GetName() == strName && n-- == 0)
            return pProperty;
    }
    ADD_FAILURE() << strName;
    return nullptr;
}
} // namespace

TEST(FanWindModeTest, ModeTableAndDefineText)
{
    CFan cFan(nullptr);
    const struct
    {
        int m_nMode;
        int m_nStyle;
        int m_nWindMode;
        const char* m_szSuffix;
    } c_aCases[] = {{3, 1, 8, "LUMBERYARD"},     {0, 256, 7, "VFX"},        {1, 8, 6, "SDK"},
                    {2, 256, 1, "LEGACY_BEST"},  {2, 128, 2, "LEGACY_BETTER"}, {2, 64, 3, "LEGACY_FAST"},
                    {2, 32, 4, "LEGACY_FASTEST"}, {2, 8, 5, "LEGACY_PALM"}, {2, 1, 9, "OFF"},
                    {2, 7, 9, "OFF"}};
    for (const auto& c : c_aCases)
    {
        cFan.FindProperty("Settings:Mode")->SetInt(c.m_nMode);
        cFan.FindProperty("Presets:Style")->SetInt(c.m_nStyle);
        cFan.Update();
        EXPECT_EQ(cFan.GetWindMode(), c.m_nWindMode) << c.m_nMode << " " << c.m_nStyle;
        // Ten lines in mode order, " 1" on the line of the wind mode only.
        const std::string strText = cFan.GetShaderModeDefines();
        EXPECT_EQ(strText, FormatWindModeDefines(c.m_nWindMode));
        EXPECT_NE(strText.find(std::string("#define GX_WIND_SHADER_MODE_") + c.m_szSuffix + " 1\n"), std::string::npos);
        size_t nOnes = 0, nLines = 0;
        for (size_t i = strText.find(" 1\n"); i != std::string::npos; i = strText.find(" 1\n", i + 1))
            ++nOnes;
        for (char ch : strText)
            nLines += ch == '\n' ? 1 : 0;
        EXPECT_EQ(nOnes, 1u);
        EXPECT_EQ(nLines, 10u);
    }
    EXPECT_EQ(FormatWindModeDefines(1),
              "#define GX_WIND_SHADER_MODE_LEGACY_CUSTOM 0\n#define GX_WIND_SHADER_MODE_LEGACY_BEST 1\n"
              "#define GX_WIND_SHADER_MODE_LEGACY_BETTER 0\n#define GX_WIND_SHADER_MODE_LEGACY_FAST 0\n"
              "#define GX_WIND_SHADER_MODE_LEGACY_FASTEST 0\n#define GX_WIND_SHADER_MODE_LEGACY_PALM 0\n"
              "#define GX_WIND_SHADER_MODE_SDK 0\n#define GX_WIND_SHADER_MODE_VFX 0\n"
              "#define GX_WIND_SHADER_MODE_LUMBERYARD 0\n#define GX_WIND_SHADER_MODE_OFF 0\n");

    // Games grass: the runtime SDK with "Main:Type" Grass.
    cFan.FindProperty("Settings:Mode")->SetInt(1);
    EXPECT_FALSE(cFan.IsGamesGrass());
    cFan.FindProperty("Main:Type")->SetInt(1);
    EXPECT_TRUE(cFan.IsGamesGrass());
    cFan.FindProperty("Settings:Mode")->SetInt(0);
    EXPECT_FALSE(cFan.IsGamesGrass());
}

// The model's wind object and wind state.
class FanWindTest : public CTreeDocumentTestBase
{
  protected:
    CFan* Fan() { return Model().m_pFan; }
    SWindState& State() { return Model().m_sWindState; }
    void Set(const std::string& strName, double dValue)
    {
        EyeProperty* pProperty = Fan()->FindProperty(strName);
        ASSERT_NE(pProperty, nullptr) << strName;
        if (pProperty->GetType() == EyeProperty::eReal)
            pProperty->SetReal(dValue);
        else if (pProperty->GetType() == EyeProperty::eBoolean)
            pProperty->SetBool(dValue != 0.0);
        else
            pProperty->SetInt(static_cast<int32_t>(dValue));
        Fan()->Update();
    }
    float Curve(const std::string& strName, float x) { return WindCurve(Fan(), strName)->EvaluateProfileCurve(x); }
};

TEST_F(FanWindTest, NewModelsBlowVisualEffectsWindFromTheDefaults)
{
    ASSERT_NE(Fan(), nullptr);
    const SWindState& s = State();
    EXPECT_EQ(s.m_nMode, c_nWindModeVfx);
    EXPECT_EQ(s.GetActiveParams(), &s.m_sVfx.m_sCommon);
    const SVfxWindParams& v = s.m_sVfx;
    // Common head: response times, gusting from its properties (value -/+ variance).
    const float afCommon[9] = {14.0f, 14.0f, 0.5f, 0.25f, 0.75f, 0.0f, 0.0f, 1.0f, 1.0f};
    const float* pHead = &v.m_sCommon.m_fStrengthResponse;
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(pHead[i], afCommon[i]) << i;
    // An empty tree has the height 50.
    EXPECT_EQ(v.m_fHeight, 50.0f);
    // Curves sampled at 100 strengths, without their Value, with the group scalars and factors.
    EXPECT_FLOAT_EQ(v.m_asBranches[1].m_afFrequency[99], Curve("VFX Branch Motion:Level 1:Frequency", 1.0f) * 3.0f);
    EXPECT_FLOAT_EQ(v.m_asBranches[3].m_afBend[33], Curve("VFX Branch Motion:Level 3:Bend", 33.0f / 99.0f));
    EXPECT_FLOAT_EQ(v.m_asBranches[0].m_afFlexibility[99], Curve("VFX Branch Motion:Shared:Twist", 1.0f));
    EXPECT_FLOAT_EQ(v.m_asLeaves[0].m_afBend[99], Curve("VFX Leaf Motion:Group 1:Bend", 1.0f) * 1.5f);
    EXPECT_FLOAT_EQ(v.m_asLeaves[1].m_afFlutterFrequency[0],
                    Curve("VFX Leaf Motion:Group 2:Flutter:Frequency", 0.0f) * 10.0f);
    EXPECT_FLOAT_EQ(v.m_sFrond.m_afTurbulence[99], Curve("VFX Frond Motion:Group 1:Turbulence:Amount", 1.0f) * 1.5f);
    EXPECT_FLOAT_EQ(v.m_sFrond.m_afTurbulenceFrequency[99],
                    Curve("VFX Frond Motion:Group 1:Turbulence:Frequency", 1.0f) * 10.0f);
    // Scalars: shared start, level independence, chaos, leaf and frond values.
    const float afIndependence[5] = {0.0f, 2.0f, 1.5f, 3.0f, 4.0f};
    for (int g = 0; g < 5; ++g)
    {
        EXPECT_EQ(v.m_asBranches[g].m_fIndependence, afIndependence[g]) << g;
        EXPECT_EQ(v.m_asBranches[g].m_fChaos, 1.0f) << g;
    }
    EXPECT_EQ(v.m_asLeaves[0].m_fTurbulenceIndependence, 3.0f);
    EXPECT_EQ(v.m_sFrond.m_fTurbulenceIndependence, 2.0f);
    EXPECT_EQ(v.m_sFrond.m_fRipple, 0.0f);
    // Strength and direction were handed to the simulation.
    EXPECT_EQ(s.m_fTargetStrength, 0.25f);
    EXPECT_EQ(s.m_afTargetDirection[0], 1.0f);

    // Scalars and a disabled group: zero curves, its scalars kept.
    Set("VFX Branch Motion:Scalars:Independence", 2.0);
    Set("VFX Branch Motion:Level 2:Disable", 1);
    for (float f : v.m_asBranches[2].m_afFrequency)
        EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(v.m_asBranches[2].m_fIndependence, 3.0f);
    EXPECT_EQ(v.m_asBranches[2].m_fChaos, 1.0f);
    EXPECT_EQ(v.m_asBranches[1].m_fIndependence, 4.0f);
    EXPECT_GT(v.m_asBranches[1].m_afFrequency[99], 0.0f);

    // A taller tree: the height follows the top of its box.
    Model().SetBoundingBox(EyeBounds(EyeVec3(-1, -1, 0), EyeVec3(1, 1, 12)));
    Fan()->ApplyToWindState(State());
    EXPECT_EQ(v.m_fHeight, 12.0f);
    Model().SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -3), EyeVec3(1, 1, -1)));
    Fan()->ApplyToWindState(State());
    EXPECT_EQ(v.m_fHeight, 0.0f);

    // A rotation of the fan turns the wind.
    Set("Transform:Rotation:Axis X", 0.0);
    Set("Transform:Rotation:Axis Y", 0.0);
    Set("Transform:Rotation:Axis Z", 1.0);
    Set("Transform:Rotation:Angle", 90.0);
    Fan()->OnTransformChanged(false);
    EXPECT_NEAR(s.m_afTargetDirection[0], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(s.m_afTargetDirection[1]), 1.0f, 1e-5f);
}

TEST_F(FanWindTest, LegacyStylesForceTheirSwitchesAndOptionFlags)
{
    Model().m_bRenderModesDirty = false;
    Set("Presets:Style", 256);
    Set("Settings:Mode", 2);
    const SWindState& s = State();
    EXPECT_EQ(s.m_nMode, 1);
    EXPECT_EQ(Fan()->GetShaderModeDefines(), FormatWindModeDefines(1));
    EXPECT_TRUE(Model().m_bRenderModesDirty);
    EXPECT_EQ(s.GetActiveParams(), &s.m_sLegacy.m_sCommon);

    // The block: curves x Value x the scalars, degrees turned into radians.
    const SLegacyWindParams& p = s.m_sLegacy;
    EXPECT_FLOAT_EQ(p.m_aafOscillation[eOscGlobal][9], Curve("Global Motion:Frequency", 1.0f) * 0.5f);
    EXPECT_FLOAT_EQ(p.m_aafOscillation[eOscLeaf2Tumble][3], Curve("Leaf Motion:Tumble 2:Frequency", 3.0f / 9.0f) * 10.0f);
    EXPECT_FLOAT_EQ(p.m_asLeaves[0].m_afTumbleFlip[3],
                    Curve("Leaf Motion:Tumble 1:Flip", 3.0f / 9.0f) * 5.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(p.m_asLeaves[1].m_fLeewardScalar, 0.5f);
    EXPECT_FLOAT_EQ(p.m_asBranches[0].m_fTurbulence, 0.7f);
    EXPECT_FLOAT_EQ(p.m_asBranches[0].m_fTwitch, 0.75f);
    EXPECT_EQ(p.m_fGlobalHeight, 50.0f);
    EXPECT_EQ(p.m_fGlobalHeightExponent, 1.75f);
    EXPECT_EQ(p.m_fFrondRippleTile, 30.0f);
    Set("Settings:Scalars:Distance", 2.0);
    EXPECT_FLOAT_EQ(p.m_asBranches[0].m_afDistance[3], Curve("Branch Motion:Level 1:Distance", 3.0f / 9.0f) * 4.0f * 2.0f);
    EXPECT_FLOAT_EQ(p.m_asBranches[0].m_fTwitch, 1.5f);

    // The flags of Best, in their order.
    std::string strFlags;
    for (bool b : p.m_abOptions)
        strFlags += b ? '1' : '0';
    EXPECT_EQ(strFlags, "11100101000001101101011000100");

    // Fastest: no leaf motion, and with it no leaf flag; a shader rebuild is asked for.
    Model().m_bRenderModesDirty = false;
    Set("Presets:Style", 32);
    EXPECT_EQ(s.m_nMode, 4);
    EXPECT_FALSE(Fan()->FindProperty("Leaf Motion:Enabled")->GetBool());
    for (int i = eWindOptionLeafRippleVertexNormal1; i <= eWindOptionLeafOcclusion2; ++i)
        EXPECT_FALSE(p.m_abOptions[i]) << i;
    EXPECT_FALSE(p.m_abOptions[eWindOptionBranch1Simple]);
    EXPECT_TRUE(Model().m_bRenderModesDirty);

    // Palm: directional frond-style level 1 and one-sided frond ripple, no leaf ripple.
    Set("Presets:Style", 8);
    EXPECT_EQ(s.m_nMode, 5);
    EXPECT_TRUE(p.m_abOptions[eWindOptionBranch1DirectionalFrond]);
    EXPECT_TRUE(p.m_abOptions[eWindOptionFrondRippleOneSided]);
    EXPECT_FALSE(p.m_abOptions[eWindOptionLeafRippleVertexNormal1]);
    EXPECT_EQ(Fan()->FindProperty("Frond Motion:Ripple:Style")->GetInt(), 1);

    // No wind: mode 9, no block written and no strength handed over.
    const float fTarget = s.m_fTargetStrength;
    Set("Presets:Style", 1);
    EXPECT_EQ(s.m_nMode, c_nWindModeOff);
    Set("Settings:Strength", 0.9);
    EXPECT_EQ(s.m_fTargetStrength, fTarget);
    int nRows = 0;
    EXPECT_EQ(s.GetShaderValues(nRows), nullptr);
}

TEST_F(FanWindTest, GamesAndLumberyardBlocks)
{
    Set("Settings:Mode", 1);
    const SWindState& s = State();
    ASSERT_EQ(s.m_nMode, c_nWindModeSdk);
    const SSdkWindParams& p = s.m_sSdk;
    EXPECT_EQ(s.GetActiveParams(), &p.m_sCommon);
    // Curves sampled at 20 strengths, times Value (flexibility also x 0.1).
    EXPECT_FLOAT_EQ(p.m_sShared.m_afBend[19], Curve("SDK Shared Motion:Bend", 1.0f) * 0.1f);
    EXPECT_FLOAT_EQ(p.m_asBranches[1].m_afSpeed[0], Curve("SDK Branch Motion:Level 2:Speed", 0.0f) * 4.0f);
    EXPECT_FLOAT_EQ(p.m_sRipple.m_afPlanar[10], Curve("SDK Ripple Motion:Planar", 10.0f / 19.0f) * 0.2f);
    EXPECT_EQ(p.m_sShared.m_fIndependence, 1.0f);
    EXPECT_FLOAT_EQ(p.m_fHeightStart, 0.075f);
    EXPECT_FLOAT_EQ(p.m_afStretchLimit[0], 0.8f);
    EXPECT_TRUE(p.m_bShimmerEnabled);
    // An empty tree has no height to scale the independence by: the values pass as they are.
    EXPECT_TRUE(std::isfinite(p.m_sRipple.m_fIndependence));
    EXPECT_FLOAT_EQ(p.m_sRipple.m_fIndependence, 3.0f);
    EXPECT_EQ(p.m_afTreeBoundsMax[0], 0.5f);
    // A tree of height 4: bounds copied, independence per height.
    Model().SetBoundingBox(EyeBounds(EyeVec3(-1, -2, 0), EyeVec3(1, 2, 4)));
    Fan()->ApplyToWindState(State());
    EXPECT_FLOAT_EQ(p.m_sRipple.m_fIndependence, 0.75f);
    EXPECT_FLOAT_EQ(p.m_asBranches[0].m_fIndependence, 0.25f);
    EXPECT_EQ(p.m_afTreeBoundsMin[1], -2.0f);
    EXPECT_EQ(p.m_afTreeBoundsMax[2], 4.0f);
    // A flat tree at the ground does not divide by 0.
    Model().SetBoundingBox(EyeBounds(EyeVec3(-1, -2, 0), EyeVec3(1, 2, 0)));
    Fan()->ApplyToWindState(State());
    EXPECT_FLOAT_EQ(p.m_sRipple.m_fIndependence, 3.0f);
    // A disabled group gives zero curves and keeps its independence and stretch limit.
    Set("SDK Branch Motion:Level 1:Enabled", 0);
    for (float f : p.m_asBranches[0].m_afBend)
        EXPECT_EQ(f, 0.0f);
    EXPECT_FLOAT_EQ(p.m_afStretchLimit[0], 0.8f);
    EXPECT_FLOAT_EQ(p.m_asBranches[0].m_fIndependence, 1.0f);
    Set("SDK Ripple Motion:Shimmer", 0.0);
    EXPECT_FALSE(p.m_bShimmerEnabled);

    // Lumberyard: the block from its properties, the strength from "Lumberyard:Wind strength".
    Set("Settings:Mode", 3);
    ASSERT_EQ(s.m_nMode, c_nWindModeLumberyard);
    Set("Lumberyard:Wind strength", 0.7);
    Set("Settings:Strength", 0.1);
    Set("Lumberyard:Bending", 3.0);
    EXPECT_FLOAT_EQ(s.m_fTargetStrength, 0.7f);
    const SLumberyardWindParams& l = s.m_sLumberyard;
    EXPECT_EQ(l.m_fBend, 3.0f);
    EXPECT_FLOAT_EQ(l.m_fBranchAmplitude, -0.1f);
    EXPECT_FLOAT_EQ(l.m_fLeafAmplitude, 0.1f);
    EXPECT_EQ(l.m_fDetailFrequency, 5.0f);
    EXPECT_EQ(l.m_fGlobalHeight, 0.0f);
    EXPECT_EQ(s.GetActiveParams(), &l.m_sCommon);
}

TEST_F(FanWindTest, ConditionPresetsGiveTheirValuesAndSwitchTheWindOn)
{
    const struct
    {
        int m_nIndex;
        bool m_bGusting;
        float m_fFrequency, m_fStrength, m_fVariance, m_fDuration, m_fDurationVariance, m_fRise, m_fFall, m_fWind;
    } c_aCases[] = {{0, true, 1.0f, 0.2f, 0.25f, 0.25f, 0.25f, 1.0f, 0.5f, 0.25f},
                    {1, true, 0.35f, 0.4f, 0.15f, 0.0f, 0.25f, 0.75f, 0.5f, 0.15f},
                    {2, true, 0.35f, 0.15f, 0.075f, 0.0f, 0.25f, 1.0f, 0.5f, 0.15f},
                    {4, true, 1.0f, 0.25f, 0.25f, 0.0f, 0.25f, 0.75f, 0.5f, 0.65f}};
    for (const auto& c : c_aCases)
    {
        Fan()->ResetToDefaults();
        Fan()->ApplyWindPreset(c.m_nIndex);
        Fan()->Update();
        EXPECT_EQ(Fan()->IsGustingEnabled(), c.m_bGusting) << c.m_nIndex;
        EXPECT_FLOAT_EQ(Fan()->GetGustFrequency(), c.m_fFrequency) << c.m_nIndex;
        EXPECT_FLOAT_EQ(Fan()->GetGustStrengthValue(), c.m_fStrength) << c.m_nIndex;
        EXPECT_FLOAT_EQ(Fan()->GetGustStrengthVariance(), c.m_fVariance) << c.m_nIndex;
        EXPECT_FLOAT_EQ(WindCurve(Fan(), "Gusting:Duration")->m_fValue, c.m_fDuration) << c.m_nIndex;
        EXPECT_FLOAT_EQ(WindCurve(Fan(), "Gusting:Duration")->m_fVariance, c.m_fDurationVariance) << c.m_nIndex;
        EXPECT_FLOAT_EQ(WindReal(Fan(), "Gusting:Response Scalars:Rise"), c.m_fRise) << c.m_nIndex;
        EXPECT_FLOAT_EQ(WindReal(Fan(), "Gusting:Response Scalars:Fall"), c.m_fFall) << c.m_nIndex;
        EXPECT_FLOAT_EQ(WindReal(Fan(), "Settings:Strength"), c.m_fWind) << c.m_nIndex;
        EXPECT_TRUE(Fan()->IsEnabled()) << c.m_nIndex;
        EXPECT_TRUE(Model().IsFanWindActive());
        // The state follows: gust frequency and strength target.
        EXPECT_FLOAT_EQ(State().m_sVfx.m_sCommon.m_fGustFrequency, c.m_fFrequency) << c.m_nIndex;
        EXPECT_FLOAT_EQ(State().m_fTargetStrength, c.m_fWind) << c.m_nIndex;
    }
    // "Calm" turns gusting off and leaves the gust values.
    Fan()->ApplyWindPreset(3);
    EXPECT_FALSE(Fan()->IsGustingEnabled());
    EXPECT_FLOAT_EQ(Fan()->GetGustStrengthValue(), 0.25f);
    EXPECT_FLOAT_EQ(WindReal(Fan(), "Settings:Strength"), 0.15f);
    // Any other index sets nothing but still shows the wind.
    Set("Settings:Enabled", 0);
    Fan()->ApplyWindPreset(5);
    EXPECT_TRUE(Fan()->IsEnabled());
    EXPECT_FLOAT_EQ(WindReal(Fan(), "Settings:Strength"), 0.15f);

    // While the timeline drives the wind the fan's wind is never active; the switch stays on.
    Model().m_sTimelineData.m_bWind = true;
    EXPECT_FALSE(Model().IsFanWindActive());
    Fan()->ApplyWindPreset(0);
    EXPECT_TRUE(Fan()->IsEnabled());
    Fan()->ApplyWindPreset(5);
    EXPECT_TRUE(Fan()->IsEnabled());
    Model().m_sTimelineData.m_bWind = false;
}

TEST_F(FanWindTest, ModelWindUpdateFillsTheBlockOfItsMode)
{
    SWindState& s = State();
    // Visual effects: the level scales from the tree's extents (empty ones count as 1).
    s.m_sVfx.m_afLevelScales[2] = 7.0f;
    Model().m_bWindUpdateDue = true;
    Model().UpdateWind();
    EXPECT_FALSE(Model().m_bWindUpdateDue);
    for (float f : s.m_sVfx.m_afLevelScales)
        EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(s.GetActiveParams(), &s.m_sVfx.m_sCommon);
    // Runtime SDK: the tree's box; an empty box leaves the bounds alone.
    Set("Settings:Mode", 1);
    Model().SetBoundingBox(EyeBounds());
    Model().UpdateWind();
    EXPECT_EQ(s.m_sSdk.m_afTreeBoundsMin[0], -0.5f);
    Model().SetBoundingBox(EyeBounds(EyeVec3(-1, -2, 0), EyeVec3(1, 2, 6)));
    Model().UpdateWind();
    EXPECT_EQ(s.m_sSdk.m_afTreeBoundsMin[1], -2.0f);
    EXPECT_EQ(s.m_sSdk.m_afTreeBoundsMax[2], 6.0f);
    EXPECT_EQ(s.GetActiveParams(), &s.m_sSdk.m_sCommon);
    // Legacy: the longest branch of level 1 and the anchor.
    Set("Presets:Style", 128);
    Set("Settings:Mode", 2);
    s.m_sLegacy.m_fMaxBranchLength = 9.0f;
    Model().UpdateWind();
    EXPECT_EQ(s.m_sLegacy.m_fMaxBranchLength, 1.0f);
    EXPECT_EQ(s.m_sLegacy.m_afFrondStyleBranchAnchor[0], 0.0f);
}

TEST_F(FanWindTest, FrameWindReachesTheConstantBlock)
{
    const float* c = g_cConstantBuffer.m_afValues;
    const int nFirst = 4 * 144 + 2;
    SWindState& s = State();
    // Wind off: the reset rows of the mode.
    Model().ResetWindSimulation(false);
    EXPECT_EQ(c[nFirst], 1.0f);
    EXPECT_EQ(c[nFirst + 3], 0.0f);
    // Wind on: the simulated rows of the mode, as the state holds them.
    Set("Settings:Enabled", 1);
    Set("Settings:Strength", 0.6);
    Model().ResetWindSimulation(false);
    int nRows = 0;
    const float* pRows = s.GetShaderValues(nRows);
    ASSERT_EQ(nRows, c_nVfxWindShaderRows);
    for (int i = 0; i < 4 * nRows; ++i)
        EXPECT_EQ(c[nFirst + i], pRows[i]) << i;
    EXPECT_FLOAT_EQ(c[nFirst + 4], 1.0f / 50.0f);
    // A lightmap render mode keeps the wind still.
    Model().ResetWindSimulation(true);
    EXPECT_EQ(c[nFirst + 3], 0.0f);

    // The timeline's wind is replayed on a copy; a model without wind keeps none.
    s.SetMode(c_nWindModeOff);
    ASSERT_NE(Model().m_sTimelineData.m_pWindCurve, nullptr);
    Model().m_sTimelineData.m_bWind = true;
    Model().m_sTimelineData.m_uiCurrentFrame = 3;
    Model().ResetWindSimulation(false);
    EXPECT_EQ(s.m_nMode, c_nWindModeOff);
    EXPECT_FLOAT_EQ(c[nFirst + 4], 1.0f / 50.0f);
    bool bTimeline = false;
    const float fStrength = Model().GetCurrentWindStrength(bTimeline);
    EXPECT_TRUE(bTimeline);
    EXPECT_NEAR(c[nFirst + 3], std::clamp(fStrength, 0.0f, 1.0f), 1e-5f);
    Model().m_sTimelineData.m_bWind = false;
    g_cConstantBuffer.ResetToDefaults();
}

TEST_F(FanWindTest, QualitySettingsKeepTheirOwnNamesAndOpenedModelsBlowTheirFilesWind)
{
    CFan* pFan = Fan();
    EyeProperty* pVfxQuality = pFan->FindProperty("Main:Quality");
    EyeProperty* pGamesQuality = pFan->FindProperty("Main:Games quality");
    ASSERT_NE(pVfxQuality, nullptr);
    ASSERT_NE(pGamesQuality, nullptr);
    ASSERT_NE(pVfxQuality, pGamesQuality);
    EXPECT_EQ(NthProperty(pFan, "Main:Quality", 0), pVfxQuality);
    for (int nVfx : {1, 0})
    {
        pVfxQuality->SetInt(nVfx);
        pGamesQuality->SetInt(1 - nVfx);
        pFan->FindProperty("Settings:Mode")->SetInt(1);
        pFan->FindProperty("Settings:Strength")->SetReal(0.45);
        pFan->Update();

        // Paste into another wind object.
        pFan->CopyWindSettings();
        CFan cOther(nullptr);
        cOther.PasteWindSettings();
        EXPECT_EQ(cOther.FindProperty("Main:Quality")->GetInt(), nVfx);
        EXPECT_EQ(cOther.FindProperty("Main:Games quality")->GetInt(), 1 - nVfx);

        // Model file: save, open into another document; the wind state follows the opened object.
        const std::string strPath = Path("quality" + std::to_string(nVfx) + ".gxm");
        ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        ASSERT_TRUE(rOther.Open(strPath, false));
        m_pApp->m_pDocument = m_pDocument.get();
        CFan* pLoaded = rOther.m_cTreeModel.m_pFan;
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_EQ(pLoaded->FindProperty("Main:Quality")->GetInt(), nVfx);
        EXPECT_EQ(pLoaded->FindProperty("Main:Games quality")->GetInt(), 1 - nVfx);
        // The loaded model's wind is the games wind of the file.
        EXPECT_EQ(rOther.m_cTreeModel.m_sWindState.m_nMode, c_nWindModeSdk);
        EXPECT_FLOAT_EQ(rOther.m_cTreeModel.m_sWindState.m_fTargetStrength, 0.45f);

        // A file of an older version names the games quality "Main:Quality" too, after the
        // visual-effects one: each record still reaches its own setting.
        std::string strText = ReadDocumentText(strPath);
        const std::string strNew = "<Name>Main:Games quality</Name>";
        const size_t nAt = strText.find(strNew);
        ASSERT_NE(nAt, std::string::npos);
        ASSERT_LT(strText.find("<Name>Main:Quality</Name>"), nAt);
        strText.replace(nAt, strNew.size(), "<Name>Main:Quality</Name>");
        const std::string strOldPath = Path("quality-old" + std::to_string(nVfx) + ".gxm");
        WriteFileBytes(strOldPath, strText);
        CTreeDocument& rOld = NewDocument();
        m_pApp->m_pDocument = &rOld;
        ASSERT_TRUE(rOld.Open(strOldPath, false));
        m_pApp->m_pDocument = m_pDocument.get();
        ASSERT_NE(rOld.m_cTreeModel.m_pFan, nullptr);
        EXPECT_EQ(rOld.m_cTreeModel.m_pFan->FindProperty("Main:Quality")->GetInt(), nVfx);
        EXPECT_EQ(rOld.m_cTreeModel.m_pFan->FindProperty("Main:Games quality")->GetInt(), 1 - nVfx);
    }
}
