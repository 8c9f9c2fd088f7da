/*
 * Keeps a scene light as a set of named properties and turns them into OpenGL state, shader
 * constants, an environment texture and a small direction widget. Compute is the hub: it looks at
 * which properties changed, refreshes the colour cache, enables rows, rebuilds the environment
 * texture and marks the active tree's model for new shadows, programs or occlusion. Property reads
 * can run a pending Compute, so several methods read a property before using the cache. Presets
 * and pastes write many properties at once under m_bApplying, which keeps the command buttons and
 * the automatic switch to HDRI quiet meanwhile. Drawing ends in the fixed-function light, while
 * BindEnvironment serves the shaders.
 */
#include "scene/EyeLight.h"

#include "assets/MeshTextFile.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeImage.h"
#include "eye/EyeLights.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/EyeTextureText.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"
#include "eye/ViewState.h"
#include "model/file/TreeDocument.h"
#include "model/graph/PropertySnapshot.h"
#include "model/tree/ModelServices.h"
#include "platform/QtOpenGL.h"
#include "scene/CornerWidget.h"
#include "scene/EnvironmentMap.h"

#include <QColor>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QString>

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{
// The draw-flag bit that switches shadows on in a tree model.
constexpr uint32_t c_uiShadowDrawFlag = 0x800;

// The position in this list is the value stored in "Shadows:Quality", so its order has to match
// c_anShadowMapSizes below.
const char* const c_aszShadowQualities[EyeLight::c_nShadowQualityCount] = {
    "Disabled", "Low quality", "Medium quality", "High quality", "Very high quality", "Ultra quality"};
// Shadow map edge by quality: quality 2, "Medium quality", gives 2048. The disabled entry still
// has a small size rather than 0, and GetShadowMapSize returns the same 32 for an index outside
// the table.
const int32_t c_anShadowMapSizes[EyeLight::c_nShadowQualityCount] = {32, 1024, 2048, 4096, 8192, 16384};

// The position is the value of "Rendering:Tonemapper" and also the index into
// c_aszTonemapperDefines, so a new tone mapper goes into both lists at the same place.
const char* const c_aszTonemappers[] = {"ACES",     "ACES (luminance)",     "Unreal", "Uncharted",
                                        "Reinhard", "Reinhard (Luminance)", "None"};
const char* const c_aszTonemapperDefines[] = {
    "TONEMAP_ACES",     "TONEMAP_ACES_LUMINANCE",     "TONEMAP_UNREAL", "TONEMAP_UNCHARTED",
    "TONEMAP_REINHARD", "TONEMAP_REINHARD_LUMINANCE", "TONEMAP_NONE"};

// The command buttons: driving properties whose value is never read.
const char* const c_aszCommands[] = {"Commands:Copy",
                                     "Commands:Paste",
                                     "Ambient Occlusion:Computation:Render",
                                     "Ambient Occlusion:Computation:Clear",
                                     "Rendering:Window background...",
                                     "Environment:Preset..."};

// Properties the property bar never shows (besides the transform group).
const char* const c_aszHidden[] = {"Icon:Attenuation segments",
                                   "Light:Type",
                                   "Icon:Show influence",
                                   "Icon:Scale",
                                   "Attenuation:Linear",
                                   "Attenuation:Quadratic",
                                   "Spotlight:Angle",
                                   "Spotlight:Focus",
                                   "Attenuation:Constant",
                                   "Color:Specular",
                                   "Color:Ambient",
                                   "Commands:Copy",
                                   "Commands:Paste",
                                   "Shadows:Bias"};

// One row of the help table: a property's full group path paired with its description text.
struct SDescription
{
    // Compared whole with the property's name, so the group prefix belongs to it: "Type" alone
    // would not match "Light:Type".
    const char* m_szName;
    const char* m_szText;
};

// Searched from the top by GetPropertyDescription; a property without a row here gets the
// description of the base class.
const SDescription c_asDescriptions[] = {
    {"Light:Type", "Type of light: point, directional, or spot"},
    {"Icon:Show influence", "Show the extents of the influence of this light when attenuated"},
    {"Color:Ambient", "Ambient color of the light; unaffected by light direction"},
    {"Environment:Directional:Color", "Diffuse color of the light; affected by light direction"},
    {"Color:Specular", "Specular color of the light; shiny component"},
    {"Attenuation:Linear", "Attenuation (dimming) due to distance; dims linearly"},
    {"Attenuation:Quadratic", "Attenuation (dimming) due to distance squared; dims exponentially"},
    {"Spotlight:Angle", "Angle of the spot light, higher yields wider lighting"},
    {"Spotlight:Focus", "Softens the edges of the spotlight; higher is softer"},
    {"Attenuation:Constant", "Overall dimming effect; to higher the number, the dimmer the light becomes"},
};

// A null property matches no name, which lets callers pass a pointer on without testing it first.
bool IsNamed(EyeProperty* pProperty, const char* szName)
{
    return pProperty != nullptr && pProperty->GetName() == szName;
}

// The four bytes of a packed colour, low byte first, as 0..1.
void UnpackColor(uint32_t uColor, float afOut[4])
{
    // Red sits in the lowest byte: 0xff5391d3 gives 0xd3 = 211, so red is about 0.83, then green
    // 145 / 255 = 0.57, blue 83 / 255 = 0.33 and alpha 1.
    for (int i = 0; i < 4; ++i)
        afOut[i] = static_cast<float>((uColor >> (8 * i)) & 0xFFu) / 255.0f;
}

// The tree document whose window is active, null when the active display system is none.
CTreeDocument* GetActiveTreeDocument()
{
    if (g_pSysApp == nullptr)
        return nullptr;
    // The cast also gives null when the active display system is some other kind of window, so
    // callers need one null test for both cases.
    return dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem());
}

// A missing colour attribute reads as white, unlike text that is present but is no colour, which
// ParseColorText turns into black.
std::array<float, 3> ReadColorAttribute(EyeXMLInterface& xml, const char* szName)
{
    return ParseColorText(xml.ReadStringAttribute(szName, "#ffffff"));
}
} // namespace

// Accepts whatever text QColor understands, such as "#ff8000", which gives 1.0, 0.502 and 0. Text
// it cannot parse makes an invalid QColor, whose components are 0, so the result is black and no
// error is reported.
std::array<float, 3> ParseColorText(const std::string& strText)
{
    const QColor cColor(QString::fromStdString(strText));
    return {static_cast<float>(cColor.redF()), static_cast<float>(cColor.greenF()),
            static_cast<float>(cColor.blueF())};
}

// ---------------------------------------------------------------------------------------------
// Construction

EyeLight::EyeLight()
{
    // The typed helpers below build on this one and leave the property alone when creation returns
    // null, so a failed creation costs that one setting. Readers then get the fallback of
    // GetRealValue or GetIntValue.
    auto Create = [this](const char* szName, int32_t eType) { return CreateProperty(szName, eType, true); };
    auto CreateReal = [&](const char* szName, float fMin, float fMax, float fDefault)
    {
        if (EyeProperty* pProperty = Create(szName, EyeProperty::eReal))
        {
            pProperty->SetClamp(fMin, fMax);
            pProperty->SetReal(fDefault);
        }
    };
    // Without vValues the code reads the stored integer as the position in vNames; with it, each
    // name stands for the value at the same position. The default is a value, not a position,
    // whenever the two differ.
    auto CreateChoice = [&](const char* szName, const std::vector<std::string>& vNames, int32_t nDefault,
                            const std::vector<int32_t>& vValues = {})
    {
        if (EyeProperty* pProperty = Create(szName, EyeProperty::eInteger))
        {
            pProperty->SetChoices(vNames, vValues);
            pProperty->SetInt(nDefault);
        }
    };
    auto CreateColor = [&](const char* szName, uint32_t uColor)
    {
        if (EyeProperty* pProperty = Create(szName, EyeProperty::eColor))
            pProperty->SetColor(uColor);
    };
    auto CreateBool = [&](const char* szName, bool bValue)
    {
        if (EyeProperty* pProperty = Create(szName, EyeProperty::eBoolean))
        {
            if (bValue)
                pProperty->SetBool(true);
        }
    };

    // The value 1 is the directional light. The row is on the hidden list, so the property bar
    // offers no way to pick another type, but Compute and ApplyFixedFunctionLight handle the three
    // of them.
    CreateChoice("Light:Type", {"Point light", "Directional light", "Spot light"}, 1);
    CreateReal("Icon:Scale", 0.0f, FLT_MAX, 1.0f);
    CreateChoice("Icon:Show influence", {"Never", "When selected", "Always"}, 1);
    if (EyeProperty* pSegments = Create("Icon:Attenuation segments", EyeProperty::eInteger))
    {
        pSegments->SetClamp(3, 1073741823);
        pSegments->SetInt(5);
    }
    CreateBool("Environment:Preset...", false);
    CreateColor("Environment:Directional:Color", 0xffffffffu);
    CreateReal("Environment:Directional:Intensity", 0.0f, FLT_MAX, 2.0f);
    CreateChoice("Environment:Ambient:Type", {"3 Color", "HDRI"}, 0);
    CreateColor("Environment:Ambient:Sky", 0xff5391d3u);
    CreateColor("Environment:Ambient:Horizon", 0xffb2e3ffu);
    CreateColor("Color:Ambient", 0xffcecece);
    CreateColor("Environment:Ambient:Ground", 0xff8a8570u);
    Create("Environment:Ambient:HDRI", EyeProperty::eFilename);
    CreateReal("Environment:Ambient:Intensity", 0.0f, FLT_MAX, 0.4f);
    CreateReal("Environment:Ambient:Directional tint", 0.0f, 1.0f, 0.25f);
    CreateReal("Environment:Ambient:Specular scale", 0.0f, FLT_MAX, 0.5f);
    CreateReal("Environment:Ambient:Subsurface scale", 0.0f, FLT_MAX, 0.25f);
    CreateColor("Color:Specular", 0xffffffffu);
    CreateBool("Rendering:Window background...", false);
    CreateChoice("Rendering:Tonemapper",
                 std::vector<std::string>(std::begin(c_aszTonemappers), std::end(c_aszTonemappers)), 1);
    CreateBool("Rendering:Flip backside normals", true);
    CreateReal("Attenuation:Constant", 1.0f, FLT_MAX, 1.0f);
    CreateReal("Attenuation:Linear", 0.0f, FLT_MAX, 0.0f);
    CreateReal("Attenuation:Quadratic", 0.0f, FLT_MAX, 0.0f);
    CreateReal("Spotlight:Angle", 0.0f, 90.0f, 45.0f);
    CreateReal("Spotlight:Focus", 0.0f, 1.0f, 0.25f);
    CreateReal("Ambient Occlusion:Brightness", -1.0f, 1.0f, 0.0f);
    CreateReal("Ambient Occlusion:Contrast", -1.0f, 1.0f, 0.0f);
    CreateReal("Ambient Occlusion:Min", 0.0f, 1.0f, 0.25f);
    CreateReal("Ambient Occlusion:Max", 0.0f, 1.0f, 1.0f);
    // The values start at 1 here, so the default 2 means "Medium"; read as a position it would be
    // "High".
    CreateChoice("Ambient Occlusion:Quality", {"Low", "Medium", "High", "Ultra"}, 2, {1, 2, 3, 4});
    CreateReal("Ambient Occlusion:Ground Effect:Value", 0.0f, 1.0f, 0.85f);
    CreateReal("Ambient Occlusion:Ground Effect:Distance", 0.0f, 1.0f, 0.15f);
    CreateReal("Ambient Occlusion:Ground Effect:Blur", 0.0f, 1.0f, 0.1f);
    CreateBool("Ambient Occlusion:Computation:Render", false);
    CreateBool("Ambient Occlusion:Computation:Clear", false);
    CreateChoice("Shadows:Quality",
                 std::vector<std::string>(std::begin(c_aszShadowQualities), std::end(c_aszShadowQualities)),
                 2);
    CreateReal("Shadows:Bias", 0.0f, 1.0f, 0.5f);
    CreateReal("Shadows:Ground weight", 0.0f, 1.0f, 0.3f);
    // Only fills the list for the preset menu. No preset is applied here, so the defaults set
    // above stand.
    LoadPresets();
    CreateBool("Commands:Copy", false);
    CreateBool("Commands:Paste", false);
    CreateTransformProperties(false, true, false);
    ResetRotation();
    SetBoundingBox(EyeBounds(EyeVec3(1.0f, 1.0f, 1.0f), EyeVec3(-1.0f, -1.0f, -1.0f)));

    // The defaults are the light's starting state, not changes: the first compute derives the colour
    // cache and the editable rows from them without reaching any window.
    for (EyeProperty* pProperty : m_vProperties)
        pProperty->m_bModified = 0;
    // With the flags cleared, the parts of Compute that test for modified properties are skipped:
    // no environment texture is built and no tree model is marked for new programs, shadows or
    // occlusion.
    Update();
}

EyeLight::~EyeLight() = default;

// Picks the ambient texture, writes its four shader constants and binds it to texture unit 8. It
// needs a current OpenGL context, since it may have to create either texture first.
void EyeLight::BindEnvironment()
{
    // Makes up for a build that BuildEnvironmentTexture put off in a batch run because no context
    // was current at the time.
    if (m_bEnvironmentTextureDue)
        BuildEnvironmentTexture();
    unsigned int uiTexture = 0;
    float fHdri = 0.0f;
    // Both conditions count: when HDRI is chosen but its picture could not be loaded, the name is
    // 0 and the light falls back to the three-colour ambient, with the flag in the constants
    // saying so.
    if (GetIntValue("Environment:Ambient:Type", 0) != 0 && m_uiEnvironmentTexture != 0)
    {
        fHdri = 1.0f;
        uiTexture = m_uiEnvironmentTexture;
    }
    else
    {
        // Loaded on first use and then kept. The pointer is set before the load, so a file that
        // fails to load is not tried again at each draw.
        if (!m_pDefaultEnvironment)
        {
            m_pDefaultEnvironment = std::make_unique<EyeTexture>();
            const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : ".";
            m_pDefaultEnvironment->Load(strFolder + "/../app_data/ambient3color.exr", false);
        }
        uiTexture = m_pDefaultEnvironment->GetTextureName();
    }
    float* c = g_cConstantBuffer.m_afValues;
    // Slots 135 to 138 are rewritten on each call, so nothing is left over from another light. The
    // fallbacks passed here apply when the property is missing, not when its value is 0.
    c[135] = fHdri;
    c[136] = GetRealValue("Environment:Ambient:Directional tint", 0.0f);
    c[137] = GetRealValue("Environment:Ambient:Specular scale", 1.0f);
    c[138] = GetRealValue("Environment:Ambient:Subsurface scale", 1.0f);
    g_cConstantBuffer.SetTexture(uiTexture, 8, false, false);
    // With no texture bound, the parameter calls below would change OpenGL's default texture
    // object instead.
    if (uiTexture == 0)
        return;
    // Texture parameters go to whatever is bound on the active unit, so unit 8 is selected first;
    // unit 0 is made active again afterwards because other code binds to the current unit.
    glActiveTexture(GL_TEXTURE0 + 8);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    // Longitude runs round horizontally and has to repeat, but vertically the image is a stack of
    // blocks. Repeating there would let linear filtering mix the first row of block 0 with the
    // last row of block 7. This overrides the vertical repeat set when the environment texture was
    // created.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLEW_VERSION_1_2 ? GL_CLAMP_TO_EDGE : GL_CLAMP);
    glActiveTexture(GL_TEXTURE0);
}

// The rest direction shared by the constructor and the reset command: a tilt of 45 degrees about
// the x axis. Changing it moves both together.
void EyeLight::ResetRotation()
{
    SetRotation(EyeVec3(1.0f, 0.0f, 0.0f), 45.0f);
}

// ---------------------------------------------------------------------------------------------
// Framework overrides

EyeTexture* EyeLight::GetIconTexture()
{
    // Shared by every light and never loaded; kept to the end of the program.
    static EyeTexture* s_pIcon = new EyeTexture;
    return s_pIcon;
}

// Selecting a light first switches the application to generator edit mode; deselecting it leaves
// the mode as it is.
void EyeLight::SetSelected(bool bSelected)
{
    if (bSelected && g_pSysApp != nullptr)
        g_pSysApp->EnterGeneratorEditMode();
    EyeDisplayObject::SetSelected(bSelected);
}

EyeGuid EyeLight::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0x0A, 0x1D, 0xC4, 0xB8, 0x21, 0x49, 0x97, 0x43,
                                               0xBF, 0x9D, 0x19, 0x46, 0x2E, 0xE2, 0x24, 0xB0};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string EyeLight::GetClassName() const
{
    return "Light";
}

// Writes what the properties do not hold. ApplyPreset empties the HDRI property and keeps the
// preset's file name in m_strPresetHdri, so without this entry a light lit by a preset would lose
// its picture on reload.
void EyeLight::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    // Load takes a file without this mark for an old one and lays the first preset over it, so
    // leaving it out would overwrite the saved settings at each load.
    pXml->WriteBool("UpdatedTo9", true);
    pXml->WriteString("PresetHDRI", m_strPresetHdri);
}

// Restores the preset's picture name but builds no texture; that follows when Compute finds the
// HDRI property modified.
void EyeLight::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    m_strPresetHdri = pXml->ReadString("PresetHDRI", std::string());
    // Files of older versions get the environment of the first preset on the next two computes.
    if (!pXml->ReadBool("UpdatedTo9", false))
        m_nUpgradeCounter = 2;
}

// The fallback is returned when no property of that name exists. A misspelt name therefore goes
// unnoticed and quietly yields the default.
float EyeLight::GetRealValue(const char* szName, float fDefault)
{
    EyeProperty* pProperty = FindProperty(szName);
    return pProperty != nullptr ? static_cast<float>(pProperty->GetReal()) : fDefault;
}

int32_t EyeLight::GetIntValue(const char* szName, int32_t nDefault)
{
    EyeProperty* pProperty = FindProperty(szName);
    return pProperty != nullptr ? pProperty->GetInt() : nDefault;
}

void EyeLight::SetEditable(const char* szName, bool bEditable)
{
    if (EyeProperty* pProperty = FindProperty(szName))
        pProperty->SetEditable(bEditable);
}

// A missing property counts as unmodified, so the tests in Compute need no null checks of their
// own.
bool EyeLight::IsModified(const char* szName)
{
    EyeProperty* pProperty = FindProperty(szName);
    return pProperty != nullptr && pProperty->IsModified();
}

// Turns property changes into their effects. The modified flags tell what changed, so costly work
// such as building the environment texture happens when its own property was touched, while the
// colour cache and the editable rows are derived afresh each time.
void EyeLight::Compute()
{
    EyeDisplayObject::Compute();

    // Fixed-function colour cache. The values are read raw: this runs inside the compute.
    const char* const aszColors[3] = {"Color:Ambient", "Environment:Directional:Color", "Color:Specular"};
    // The order fixes the cache index: 0 ambient, 1 directional, 2 specular. DrawDirectionWidget
    // and ApplyFixedFunctionLight rely on it.
    for (int i = 0; i < 3; ++i)
    {
        if (EyeProperty* pColor = FindProperty(aszColors[i]))
            UnpackColor(pColor->GetValue().GetColor(), m_aafColorCache[i]);
    }

    // Distance attenuation means nothing for a directional light (1), so its rows open for point
    // and spot lights; the cone rows open for the spot light (2).
    const int32_t nType = GetIntValue("Light:Type", 1);
    for (const char* szName : {"Attenuation:Constant", "Attenuation:Linear", "Attenuation:Quadratic"})
        SetEditable(szName, nType != 1);
    SetEditable("Spotlight:Angle", nType == 2);
    SetEditable("Spotlight:Focus", nType == 2);

    // The ambient-occlusion range: the bound that was changed wins.
    EyeProperty* pMin = FindProperty("Ambient Occlusion:Min");
    EyeProperty* pMax = FindProperty("Ambient Occlusion:Max");
    // Keeps Min at or below Max. Lowering Max to 0.1 while Min is 0.25 pulls Min down to 0.1;
    // raising Min to 0.8 while Max is 0.5 lifts Max to 0.8. When both were changed at once, Max
    // wins.
    if (pMin != nullptr && pMax != nullptr && pMax->GetReal() < pMin->GetReal())
    {
        if (pMax->IsModified())
            pMin->SetReal(pMax->GetReal());
        else
            pMax->SetReal(pMin->GetReal());
        // The other bound was changed by code rather than by the user, so the property bar has to
        // be told to show its new value.
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(false, false);
    }

    if (g_pSysApp != nullptr &&
        (IsModified("Ambient Occlusion:Brightness") || IsModified("Ambient Occlusion:Contrast") ||
         IsModified("Ambient Occlusion:Min") || IsModified("Ambient Occlusion:Max") ||
         IsModified("Rendering:Flip backside normals")))
        g_pSysApp->RequestRedraw();

    // The tone mapper is compiled into the model's programs: a new one makes them stale.
    if (IsModified("Rendering:Tonemapper"))
    {
        if (CTreeDocument* pDocument = GetActiveTreeDocument())
        {
            // A light that the active tree does not use must not force that tree's programs to be
            // rebuilt.
            if (pDocument->m_cTreeModel.m_pLight == this)
                pDocument->m_cTreeModel.m_bRenderModesDirty = true;
        }
    }

    if (IsModified("Shadows:Quality"))
    {
        if (CTreeDocument* pDocument = GetActiveTreeDocument())
        {
            CTreeModel& rModel = pDocument->m_cTreeModel;
            // Quality 0 clears the shadow bit and any other sets it, leaving the remaining flags
            // alone: 0x803 becomes 0x003 for "Disabled".
            const uint32_t uiFlags = GetIntValue("Shadows:Quality", 2) != 0
                                         ? rModel.m_uiDrawFlags | c_uiShadowDrawFlag
                                         : rModel.m_uiDrawFlags & ~c_uiShadowDrawFlag;
            rModel.SetDrawFlags(uiFlags);
            // The quality also chooses the map's edge, so a step from 2048 to 4096 needs a new
            // buffer even though the draw flag stays the same.
            rModel.m_bShadowBufferDirty = true;
        }
    }

    EyeProperty* pHdri = FindProperty("Environment:Ambient:HDRI");
    EyeProperty* pAmbientType = FindProperty("Environment:Ambient:Type");
    // Kept apart from the next test because presets need it too: they run with m_bApplying set and
    // supply their file through m_strPresetHdri.
    if (pHdri != nullptr && pHdri->IsModified())
        BuildEnvironmentTexture();
    // Presets and pastes bring their own ambient type, tint and intensity, which this switch would
    // overwrite, hence the m_bApplying test. A light already on HDRI keeps its settings when
    // another file is entered, and clearing the file name does not switch the type back.
    if (pHdri != nullptr && pHdri->IsModified() && !m_bApplying)
    {
        // A file entered by hand switches the ambient to image lighting with its usual settings.
        if (!pHdri->GetString().empty() && pAmbientType != nullptr && pAmbientType->GetInt() == 0)
        {
            pAmbientType->SetInt(1);
            if (EyeProperty* pTint = FindProperty("Environment:Ambient:Directional tint"))
                pTint->SetReal(0.0);
            if (EyeProperty* pIntensity = FindProperty("Environment:Ambient:Intensity"))
                pIntensity->SetReal(1.0);
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(false, false);
        }
    }

    // Read after the switch above, so the editable rows follow the type that was just set and not
    // the previous one.
    const int32_t nAmbientType = pAmbientType != nullptr ? pAmbientType->GetInt() : 0;
    for (const char* szName : {"Environment:Ambient:Specular scale", "Environment:Ambient:Subsurface scale",
                               "Environment:Ambient:HDRI"})
        SetEditable(szName, nAmbientType > 0);
    for (const char* szName :
         {"Environment:Ambient:Sky", "Environment:Ambient:Horizon", "Environment:Ambient:Ground"})
        SetEditable(szName, nAmbientType <= 0);

    // A new quality bakes the tree's occlusion again (not while a document reads the light).
    if (IsModified("Ambient Occlusion:Quality") && g_pSysApp != nullptr && !g_pSysApp->IsLoadingDocument() &&
        !g_pSysApp->IsRestoringUndo())
    {
        if (CTreeDocument* pDocument = GetActiveTreeDocument();
            pDocument != nullptr && pDocument->m_cTreeModel.m_pLight == this)
            pDocument->m_cTreeModel.m_bAmbientOcclusionRequested = true;
    }

    // Counts 2, 1, 0 over the computes. If no presets could be loaded, ApplyPreset returns at once
    // and the counter still runs out, leaving the light as it was read.
    if (m_nUpgradeCounter > 0)
    {
        ApplyPreset(0);
        --m_nUpgradeCounter;
    }

    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Carries out the command buttons, told apart by name. The last branch takes any property not
// named before it as the rotation reset, so a new button needs its own branch here as well as an
// entry in c_aszCommands; otherwise pressing it would turn the light.
void EyeLight::OnPropertyChanged(EyeProperty* pProperty)
{
    // A paste or a preset writes the command buttons too: they do nothing while it applies.
    if (m_bApplying || pProperty == nullptr)
        return;
    if (IsNamed(pProperty, "Commands:Copy"))
        CopyProperties();
    else if (IsNamed(pProperty, "Commands:Paste"))
        PasteProperties();
    else if (IsNamed(pProperty, "Ambient Occlusion:Computation:Render") ||
             IsNamed(pProperty, "Ambient Occlusion:Computation:Clear"))
    {
        CTreeDocument* pDocument = GetActiveTreeDocument();
        if (pDocument == nullptr)
            return;
        CTreeModel& rModel = pDocument->m_cTreeModel;
        // The bake runs in the tree window's next frame, once the leaf-collision pass lets it.
        if (IsNamed(pProperty, "Ambient Occlusion:Computation:Render"))
            rModel.m_bAmbientOcclusionRequested = true;
        else
            rModel.ClearAmbientOcclusion();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestRedraw();
    }
    else if (IsNamed(pProperty, "Rendering:Window background..."))
        ShowBackgroundMenu();
    else if (IsNamed(pProperty, "Environment:Preset..."))
        ShowPresetMenu();
    else
    {
        // The rotation reset returns to the light's rest direction, not to the framework's zero
        // rotation, as one undo step.
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(this, "reset rotation", false);
        ResetRotation();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestFullRedraw();
    }
}

// Opens a modal menu, so it stays away in batch mode, where nobody could close it and the run
// would hang.
void EyeLight::ShowPresetMenu()
{
    if (m_vPresets.empty() || g_pSysApp == nullptr || g_pSysApp->IsBatchMode())
        return;
    QMenu cMenu;
    // Each entry carries its index into m_vPresets, so the choice is found by position and two
    // presets of the same name stay distinct.
    for (size_t i = 0; i < m_vPresets.size(); ++i)
        cMenu.addAction(QString::fromStdString(m_vPresets[i].m_strName))->setData(int(i));
    QAction* pChosen = cMenu.exec(QCursor::pos());
    if (pChosen == nullptr)
        return;
    // Added once the user has really chosen, and before the first property changes, so that a
    // dismissed menu leaves no empty undo step and the step covers the whole preset.
    g_pSysApp->AddUndo(this, "lighting preset", false);
    ApplyPreset(pChosen->data().toInt());
}

// Changes the window's background, not the light: the choices are written to properties of the
// active tree document.
void EyeLight::ShowBackgroundMenu()
{
    CTreeDocument* pDocument = GetActiveTreeDocument();
    if (pDocument == nullptr || g_pSysApp == nullptr || g_pSysApp->IsBatchMode())
        return;
    const std::string strHdri = FindProperty("Environment:Ambient:HDRI") != nullptr
                                    ? FindProperty("Environment:Ambient:HDRI")->GetString()
                                    : std::string();
    QMenu cMenu;
    QAction* pAmbient = cMenu.addAction("Ambient");
    QAction* pHdri = cMenu.addAction("HDRI");
    // The property itself has to hold a path that exists as written. A picture that came with a
    // preset leaves the property empty, and a bare name found in the presets folder does not exist
    // at that path, so in both cases the entry is greyed out although the light uses the picture.
    pHdri->setEnabled(!strHdri.empty() && m_uiEnvironmentTexture != 0 &&
                      QFileInfo::exists(QString::fromStdString(strHdri)));
    cMenu.addSeparator();
    QAction* pSettings = cMenu.addAction("Go to window settings...");
    // A dismissed menu returns null, which equals none of the three actions, so nothing below
    // happens.
    QAction* pChosen = cMenu.exec(QCursor::pos());
    EyeProperty* pStyle = pDocument->FindProperty("Viewport:Background:Style");
    if (pChosen == pAmbient && pStyle != nullptr)
        pStyle->SetInt(0);
    else if (pChosen == pHdri && pStyle != nullptr)
    {
        pStyle->SetInt(5);
        if (EyeProperty* pImage = pDocument->FindProperty("Viewport:Background:Image"))
            pImage->SetString(strHdri);
    }
    else if (pChosen == pSettings)
    {
        // Selects the document in place of the light, and reports the selection change once, after
        // both steps.
        g_pSysApp->SetAllSelected(false);
        pDocument->SetSelected(true);
        g_pSysApp->SelectionChanged(false);
    }
}

// The clipboard is tagged with the light's object type, which PasteProperties checks. The property
// bar is refreshed because the new content may make the paste command available.
void EyeLight::CopyProperties()
{
    CopyToPropertyClipboard(m_vProperties, g_strLightObjectType);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

// Applies the copied values as one undo step. The step is added before the first write, and
// m_bApplying stays set until the pending compute has run.
void EyeLight::PasteProperties(const std::string& strUndoName)
{
    // Only the settings of a light go into a light: another object's snapshots could carry names the
    // light shares.
    if (!PropertyClipboardHolds(g_strLightObjectType))
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, strUndoName, false);
    m_bApplying = true;
    // Works on a copy of the global clipboard, so the loop does not depend on it staying unchanged
    // while properties react to their new values.
    const std::vector<SPropertyValue> vValues = g_vecPropertyClipboard;
    for (const SPropertyValue& rValue : vValues)
        ApplyPropertyValue(rValue, m_vProperties);
    // Runs the pending compute while the flag keeps the pasted ambient type.
    if (EyeProperty* pIntensity = FindProperty("Environment:Directional:Intensity"))
        pIntensity->GetReal();
    m_bApplying = false;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

// Needs the context that owns the texture to be current. The name is zeroed so that a second call
// does nothing and BindEnvironment falls back to the three-colour ambient until
// BuildEnvironmentTexture runs again.
void EyeLight::ReleaseResources()
{
    if (m_uiEnvironmentTexture != 0)
    {
        glDeleteTextures(1, &m_uiEnvironmentTexture);
        m_uiEnvironmentTexture = 0;
    }
}

// Replaces the environment texture with one made from the current picture. The old texture goes
// first, so when there is no file or it cannot be read the name is 0 and BindEnvironment uses the
// three-colour ambient instead of a stale picture.
void EyeLight::BuildEnvironmentTexture()
{
    // A batch run makes its OpenGL context only for a step that renders: until one is current, the
    // texture waits for the first draw that binds it.
    if (g_pSysApp != nullptr && g_pSysApp->IsBatchMode() && QOpenGLContext::currentContext() == nullptr)
    {
        m_bEnvironmentTextureDue = true;
        return;
    }
    // Cleared before the work starts, so a picture that cannot be read is reported once and not
    // again at each draw.
    m_bEnvironmentTextureDue = false;
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (m_uiEnvironmentTexture != 0)
    {
        glDeleteTextures(1, &m_uiEnvironmentTexture);
        m_uiEnvironmentTexture = 0;
    }
    EyeProperty* pHdri = FindProperty("Environment:Ambient:HDRI");
    std::string strFile = pHdri != nullptr ? pHdri->GetString() : std::string();
    // A file in the property takes precedence; the preset's picture is used while the property is
    // empty.
    if (strFile.empty())
        strFile = m_strPresetHdri;
    // No picture is a normal state, for instance after a three-colour preset, so no warning is
    // printed.
    if (strFile.empty())
        return;
    const std::string strFolder =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
        "/../app_data/light_presets/";
    std::vector<float> vPicture;
    int nWidth = 0, nHeight = 0;
    if (!LoadEnvironmentPicture(strFile, strFolder, vPicture, nWidth, nHeight))
    {
        EyePrintf(g_pSysApp, "<warning>The environment image '%s' could not be read.\n", strFile.c_str());
        return;
    }
    const std::vector<float> vImage = BuildEnvironmentImage(vPicture, nWidth, nHeight);
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    glGenTextures(1, &m_uiEnvironmentTexture);
    glBindTexture(GL_TEXTURE_2D, m_uiEnvironmentTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Tells OpenGL that rows follow each other without padding: 128 texels of 12 bytes make 1536
    // bytes a row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Uploads the stack of eight blocks as one 128 x 1024 texture. The half-float format ends at
    // 65504, which is why the loader's limit of 65000 for a channel matters: brighter values could
    // turn infinite.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, c_nEnvironmentSide, c_nEnvironmentSide * c_nEnvironmentBlocks,
                 0, GL_RGB, GL_FLOAT, vImage.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::string EyeLight::GetPropertyDescription(EyeProperty* pProperty)
{
    for (const SDescription& sDescription : c_asDescriptions)
    {
        if (IsNamed(pProperty, sDescription.m_szName))
            return sDescription.m_szText;
    }
    return EyeDisplayObject::GetPropertyDescription(pProperty);
}

std::string EyeLight::GetFileFilter(EyeProperty* pProperty)
{
    return IsNamed(pProperty, "Environment:Ambient:HDRI") ? EyeImage::GetFileFilter() : std::string();
}

// The names listed in c_aszCommands count as driving here and have to agree with the branches of
// OnPropertyChanged; other properties are judged by the base class.
bool EyeLight::IsDrivingProperty(EyeProperty* pProperty)
{
    for (const char* szCommand : c_aszCommands)
    {
        if (IsNamed(pProperty, szCommand))
            return true;
    }
    return EyeDisplayObject::IsDrivingProperty(pProperty);
}

// Not a pure query: asking about the paste command also updates whether it can be edited, from
// what the clipboard holds now. That has to happen before the hidden list, which contains the same
// name and returns early.
bool EyeLight::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string strName = pProperty->GetName();
    if (strName == "Commands:Paste")
    {
        pProperty->SetEditable(PropertyClipboardHolds(g_strLightObjectType));
    }
    if (strName.find("Transform:") != std::string::npos)
        return false;
    for (const char* szHidden : c_aszHidden)
    {
        if (strName == szHidden)
            return false;
    }
    return true;
}

bool EyeLight::ContributesToBounds()
{
    return false;
}

bool EyeLight::Supports3DRendering()
{
    return true;
}

// Loads the widget's texture, models and label on the first draw, because the display lists need a
// current context. The flag is set before loading, so missing files are not looked for again in
// each frame.
void EyeLight::InitResources()
{
    if (m_bWidgetResourcesMade)
        return;
    m_bWidgetResourcesMade = true;
    const std::string strFolder =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
        "/../app_data/Scene Objects/";
    m_pWidgetTexture = std::make_unique<EyeTexture>();
    m_pWidgetTexture->Load(strFolder + "LightMap.dds", true);
    const char* const aszModels[4] = {"Light.gxh", "LightDiffuse.gxh", "LightAmbient.gxh",
                                      "LightHighlight.gxh"};
    // The index decides the material in DrawDirectionWidget: 0 neutral body, 1 directional colour,
    // 2 ambient colour, 3 specular colour. A list of 0 is skipped when drawing.
    for (int i = 0; i < 4; ++i)
        m_auiWidgetLists[i] = LoadModelDisplayList(strFolder + aszModels[i]);
    m_pLabel = std::make_unique<EyeTextureText>();
    m_pLabel->SetSize(1.0f);
    m_pLabel->SetAlignment(0);
}

bool EyeLight::HasWidgetTexture() const
{
    return m_pWidgetTexture != nullptr && m_pWidgetTexture->IsLoaded();
}

// Draws the direction widget when the view asks for it, then sets up the fixed-function light. The
// light is set up even when the widget is hidden; the early returns for picking, pass 1 and image
// rendering skip both.
void EyeLight::Draw(SViewState* pView, bool bPicking)
{
    if (bPicking || pView == nullptr || pView->m_nObjectPass == 1 || pView->m_bLeaveOutSceneObjects)
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender()))
        return;
    const int32_t nIcons = pView->m_n3dIconsMode;
    // Icon mode 2 shows the widget for any light and mode 1 for a selected one; other values hide
    // it.
    if (!pView->m_bPickRender && (nIcons == 2 || (nIcons == 1 && IsSelected())))
    {
        // The widget uses the fixed-function pipeline, so the shader program has to be off while
        // it is drawn. The attribute stack does not cover the current program, which is why it is
        // saved and put back by hand.
        GLint nProgram = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
        glUseProgram(0);
        glPushAttrib(GL_ENABLE_BIT);
        if (GLEW_ARB_multisample)
        {
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            glEnable(GL_MULTISAMPLE);
        }
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        DrawDirectionWidget(pView);
        glPopAttrib();
        glUseProgram(GLuint(nProgram));
    }
    ApplyFixedFunctionLight();
}

void EyeLight::DrawDirectionWidget(SViewState* pView)
{
    if (!m_bWidgetResourcesMade)
        InitResources();
    const float fLineWidth = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    // A square of 65 pixels at line width 1, in the upper right corner: a viewport of 800 x 600
    // starting at 0, 0 puts it at 735, 535. A fractional size is cut, so line width 1.5 gives 97.
    const int s = static_cast<int>(65.0f * fLineWidth);
    const int32_t* r = pView->m_anViewport;
    // Only light 7: white, at the eye.
    BeginCornerWidgetView(pView, r[0] + r[2] - s, r[1] + r[3] - s, s);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    // The widget lies in front of the scene drawn around it.
    glDepthRange(0.0, 0.01);

    // The corner view looks with the view camera; then the light's own rotation. The view's axes also
    // turn the intensity label below towards the viewer.
    const float* R = pView->m_afRight;
    const float* U = pView->m_afUp;
    const float* D = pView->m_afDirection;
    glPushMatrix();
    EyeMatrix4 cRotation;
    cRotation.SetIdentity();
    GetMatrix(cRotation);
    // The widget shows a direction, so the light's position is removed; otherwise it would drift
    // out of its corner.
    cRotation.SetTranslation(EyeVec3(0.0f, 0.0f, 0.0f));
    glMultMatrixf(cRotation.Data());
    // Turns the models' y axis onto the light's z axis, the axis ApplyFixedFunctionLight uses for
    // the directional light.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    if (HasWidgetTexture())
        m_pWidgetTexture->Bind();
    else
        glDisable(GL_TEXTURE_2D);

    // Reading a property first lets a pending compute refresh the colour cache.
    GetIntensity();
    const float afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    auto Material =
        [](const float* pAmbient, const float* pDiffuse, const float* pSpecular, const float* pEmission)
    {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, pAmbient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, pDiffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, pSpecular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, pEmission);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 60.0f);
    };
    // Scales the colour channels and sets alpha to 1, so the cached alpha has no influence on how
    // opaque the widget is.
    auto Scaled = [](const float* c, float f) -> std::array<float, 4> {
        return {c[0] * f, c[1] * f, c[2] * f, 1.0f};
    };
    {
        const float afAmbient[4] = {0.1941f, 0.2275f, 0.2588f, 1.0f};
        const float afDiffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        const float afSpecular[4] = {0.3882f, 0.4549f, 0.5176f, 1.0f};
        Material(afAmbient, afDiffuse, afSpecular, afBlack);
        if (m_auiWidgetLists[0] != 0)
            glCallList(m_auiWidgetLists[0]);
    }
    // The key light's colour and the ambient colour on their parts.
    for (int nPart = 1; nPart <= 2; ++nPart)
    {
        // The parts and the cache run in opposite order here: part 1 takes cache entry 1,
        // directional, and part 2 takes entry 0, ambient. The dimmed colour is used as emission
        // too, so a white light keeps at least 0.35 on the side turned away from the lamp.
        const float* c = m_aafColorCache[nPart == 1 ? 1 : 0];
        const std::array<float, 4> afDim = Scaled(c, 0.35f), afFull = Scaled(c, 1.0f);
        Material(afDim.data(), afDim.data(), afFull.data(), afDim.data());
        if (m_auiWidgetLists[nPart] != 0)
            glCallList(m_auiWidgetLists[nPart]);
    }
    {
        const float* c = m_aafColorCache[2];
        const std::array<float, 4> afAmbient = Scaled(c, 0.25f), afHalf = Scaled(c, 0.5f);
        Material(afAmbient.data(), afHalf.data(), afHalf.data(), afBlack);
        if (m_auiWidgetLists[3] != 0)
            glCallList(m_auiWidgetLists[3]);
    }
    // Drops the light's rotation before the label is placed, so the text stays upright whichever
    // way the light points.
    glPopMatrix();

    // The intensity under the widget, facing the viewer.
    if (m_pLabel != nullptr)
    {
        // A nearer slice than the widget's 0 to 0.01, so the number is not buried in the models.
        glDepthRange(0.0, 0.001);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        EyeTextureText::BeginText(true);
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        glTranslatef(-0.7f * U[0], -0.7f * U[1], -0.7f * U[2]);
        // Column by column this is the camera's right, up and backward axis. OpenGL views look
        // along negative z, so backward is the negated direction and the text faces the viewer.
        const float afOrientation[16] = {R[0],  R[1],  R[2],  0.0f, U[0], U[1], U[2], 0.0f,
                                         -D[0], -D[1], -D[2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        glMultMatrixf(afOrientation);
        glScalef(0.4f, 0.4f, 0.4f);
        char acText[32];
        // The intensity may go up to FLT_MAX, which has 39 digits before the point; snprintf then
        // cuts the text to 31 characters instead of running past the buffer.
        std::snprintf(acText, sizeof(acText), "%.2f", GetIntensity());
        m_pLabel->Draw(acText);
    }
    glDepthRange(0.0, 1.0);
    // The matrix push above is already undone, so these pops take back what BeginCornerWidgetView
    // left on the projection, modelview and attribute stacks. A return added before this point
    // would leave the stacks unbalanced for the rest of the frame.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

bool EyeLight::WantsFrontOfChildList()
{
    return true;
}

float EyeLight::GetIntensity()
{
    return GetRealValue("Environment:Directional:Intensity", 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Queries

int32_t EyeLight::GetAmbientOcclusionQuality()
{
    return GetIntValue("Ambient Occlusion:Quality", 2);
}

std::array<float, 4> EyeLight::GetAmbientOcclusionAdjustments()
{
    const float fContrast = GetRealValue("Ambient Occlusion:Contrast", 0.0f);
    return {GetRealValue("Ambient Occlusion:Brightness", 0.0f),
            (fContrast < 0.0f ? fContrast : 4.0f * fContrast) + 1.0f,
            GetRealValue("Ambient Occlusion:Min", 0.25f), GetRealValue("Ambient Occlusion:Max", 1.0f)};
}

std::array<float, 4> EyeLight::GetGroundEffectParams()
{
    float fLowest = FLT_MAX;
    float fHighest = -FLT_MAX;
    if (CTreeDocument* pDocument = GetActiveTreeDocument())
    {
        const EyeBounds& cBounds = pDocument->m_cTreeModel.GetPassBounds();
        fLowest = cBounds.vMin.z;
        fHighest = cBounds.vMax.z;
    }
    const float fValue = GetRealValue("Ambient Occlusion:Ground Effect:Value", 0.85f);
    const float fDistance = GetRealValue("Ambient Occlusion:Ground Effect:Distance", 0.15f);
    const float fBlur = GetRealValue("Ambient Occlusion:Ground Effect:Blur", 0.1f);
    // Distance and blur are fractions of half the top z. With the top at 10, distance 0.15 and
    // blur 0.1, the last two values are 0.75 - 0.5 = 0.25 and 1.0, a band from 0.25 to 1.25
    // centred on 0.75.
    const float fHalf = 0.5f * fHighest;
    return {fValue, fLowest, fHalf * fDistance - fHalf * fBlur, 2.0f * fHalf * fBlur};
}

int32_t EyeLight::GetShadowMapSize()
{
    const int32_t nQuality = GetIntValue("Shadows:Quality", 0);
    return nQuality >= 0 && nQuality < c_nShadowQualityCount ? c_anShadowMapSizes[nQuality] : 32;
}

int32_t EyeLight::GetTonemapper()
{
    return GetIntValue("Rendering:Tonemapper", 1);
}

// The define is compiled into the programs, so a changed value takes effect after a rebuild;
// Compute asks for one by marking the model's render modes dirty.
std::string EyeLight::GetTonemapperDefine()
{
    const int32_t nTonemapper = GetTonemapper();
    const int32_t nCount = static_cast<int32_t>(std::size(c_aszTonemapperDefines));
    // The choice list keeps the value inside 0..6; a light without the property uses the default.
    return c_aszTonemapperDefines[nTonemapper >= 0 && nTonemapper < nCount ? nTonemapper : 1];
}

std::string EyeLight::GetShadowQualityName(int32_t nIndex)
{
    return nIndex >= 0 && nIndex < c_nShadowQualityCount ? c_aszShadowQualities[nIndex] : std::string();
}

// Goes through the property, so Compute sees the change and updates the draw flag and the shadow
// buffer as it does for a user's choice.
void EyeLight::SetShadowQuality(int32_t nQuality)
{
    if (EyeProperty* pQuality = FindProperty("Shadows:Quality"))
        pQuality->SetInt(nQuality);
}

// Sets up the next free OpenGL light from the properties. Positions and directions are given in
// the light's own space, and OpenGL transforms them by the modelview matrix current at the call,
// so that matrix decides where the light stands and points.
void EyeLight::ApplyFixedFunctionLight()
{
    // Reading a property first lets a pending compute refresh the colour cache.
    const int32_t nType = GetIntValue("Light:Type", 1);
    // The result is used directly as the OpenGL light name, not as a number counted from 0. A
    // negative result means that no light is left, and this one is then left out.
    const int nLight = EyeGetFreeLight();
    if (nLight < 0)
        return;
    const GLenum eLight = static_cast<GLenum>(nLight);
    glEnable(eLight);
    glLightfv(eLight, GL_AMBIENT, m_aafColorCache[0]);
    glLightfv(eLight, GL_DIFFUSE, m_aafColorCache[1]);
    glLightfv(eLight, GL_SPECULAR, m_aafColorCache[2]);
    glLightf(eLight, GL_CONSTANT_ATTENUATION, GetRealValue("Attenuation:Constant", 1.0f));
    glLightf(eLight, GL_LINEAR_ATTENUATION, GetRealValue("Attenuation:Linear", 0.0f));
    glLightf(eLight, GL_QUADRATIC_ATTENUATION, GetRealValue("Attenuation:Quadratic", 0.0f));
    // The fourth component tells the kinds apart: 1 is a point at the origin, 0 a direction, here
    // along positive z.
    static const float c_afPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static const float c_afDirection[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    static const float c_afSpotDirection[3] = {0.0f, 0.0f, -1.0f};
    switch (nType)
    {
    case 0:
        // A cutoff of 180 means no cone. It is set explicitly because the same OpenGL light may
        // have been a spot before.
        glLightf(eLight, GL_SPOT_CUTOFF, 180.0f);
        glLightfv(eLight, GL_POSITION, c_afPoint);
        break;
    case 1:
        glLightf(eLight, GL_SPOT_CUTOFF, 180.0f);
        glLightfv(eLight, GL_POSITION, c_afDirection);
        break;
    case 2:
        glLightf(eLight, GL_SPOT_CUTOFF, GetRealValue("Spotlight:Angle", 45.0f));
        // OpenGL accepts exponents from 0 to 128, so the focus range 0 to 1 is stretched over it:
        // 0.25 becomes 32.
        glLightf(eLight, GL_SPOT_EXPONENT, GetRealValue("Spotlight:Focus", 0.25f) * 128.0f);
        glLightfv(eLight, GL_SPOT_DIRECTION, c_afSpotDirection);
        glLightfv(eLight, GL_POSITION, c_afPoint);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Presets

bool EyeLight::ReadPresetFile(const std::string& strFileName, std::vector<SLightPreset>& vPresets)
{
    // Appends to vPresets without clearing it. The result is false when the file does not load or
    // has no child elements; a file whose elements have other names still counts as read and adds
    // nothing.
    EyeMasterXMLInterface xml;
    if (!xml.Load(strFileName) || !xml.FirstChild())
        return false;
    do
    {
        // In a do loop, continue jumps to the condition, so NextSibling still moves on and other
        // elements cannot stall the loop.
        if (xml.GetName() != "Preset")
            continue;
        // A fresh preset for each element, so a missing number keeps the struct's default and does
        // not inherit the previous preset's value.
        SLightPreset sPreset;
        sPreset.m_strName = xml.ReadStringAttribute("Name", sPreset.m_strName);
        sPreset.m_afDirectionalColor = ReadColorAttribute(xml, "DirectionalColor");
        sPreset.m_fDirectionalIntensity =
            xml.ReadFloatAttribute("DirectionalIntensity", sPreset.m_fDirectionalIntensity);
        sPreset.m_fDirectionalAzimuth =
            xml.ReadFloatAttribute("DirectionalAzimuth", sPreset.m_fDirectionalAzimuth);
        sPreset.m_fDirectionalAltitude =
            xml.ReadFloatAttribute("DirectionalAltitude", sPreset.m_fDirectionalAltitude);
        sPreset.m_afAmbientSky = ReadColorAttribute(xml, "AmbientSky");
        sPreset.m_afAmbientHorizon = ReadColorAttribute(xml, "AmbientHorizon");
        sPreset.m_afAmbientGround = ReadColorAttribute(xml, "AmbientGround");
        sPreset.m_fAmbientIntensity = xml.ReadFloatAttribute("AmbientIntensity", sPreset.m_fAmbientIntensity);
        sPreset.m_strAmbientHDRI = xml.ReadStringAttribute("AmbientHDRI", std::string());
        sPreset.m_fAmbientDirectionalTint =
            xml.ReadFloatAttribute("AmbientDirectionalTint", sPreset.m_fAmbientDirectionalTint);
        sPreset.m_fAmbientSpecularScale =
            xml.ReadFloatAttribute("AmbientSpecularScale", sPreset.m_fAmbientSpecularScale);
        sPreset.m_fAmbientSubsurfaceScale =
            xml.ReadFloatAttribute("AmbientSubsurfaceScale", sPreset.m_fAmbientSubsurfaceScale);
        vPresets.push_back(std::move(sPreset));
    } while (xml.NextSibling());
    return true;
}

// The result is ignored on purpose of use: without the file the list stays empty, the preset menu
// does not open and ApplyPreset does nothing.
void EyeLight::LoadPresets()
{
    const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string();
    ReadPresetFile(strFolder + "/../app_data/light_presets/light_presets.xml", m_vPresets);
}

// Writes a preset's colours, strengths and ambient type into the properties. An index outside the
// list does nothing, which covers the case of no presets at all. It adds no undo step; the menu
// does that before calling.
void EyeLight::ApplyPreset(int32_t nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vPresets.size())
        return;
    const SLightPreset sPreset = m_vPresets[static_cast<size_t>(nIndex)];
    m_bApplying = true;
    auto SetColor = [this](const char* szName, const std::array<float, 3>& afColor)
    {
        if (EyeProperty* pProperty = FindProperty(szName))
            pProperty->SetColorRGBA(afColor[0], afColor[1], afColor[2], 1.0f);
    };
    auto SetReal = [this](const char* szName, float fValue)
    {
        if (EyeProperty* pProperty = FindProperty(szName))
            pProperty->SetReal(fValue);
    };
    SetColor("Environment:Directional:Color", sPreset.m_afDirectionalColor);
    SetReal("Environment:Directional:Intensity", sPreset.m_fDirectionalIntensity);
    SetColor("Environment:Ambient:Sky", sPreset.m_afAmbientSky);
    SetColor("Environment:Ambient:Horizon", sPreset.m_afAmbientHorizon);
    SetColor("Environment:Ambient:Ground", sPreset.m_afAmbientGround);
    SetReal("Environment:Ambient:Intensity", sPreset.m_fAmbientIntensity);
    SetReal("Environment:Ambient:Directional tint", sPreset.m_fAmbientDirectionalTint);
    SetReal("Environment:Ambient:Specular scale", sPreset.m_fAmbientSpecularScale);
    SetReal("Environment:Ambient:Subsurface scale", sPreset.m_fAmbientSubsurfaceScale);
    // The ambient type is not stored in the preset but follows from it: with a picture it is HDRI
    // (1), without one three-colour (0).
    if (EyeProperty* pType = FindProperty("Environment:Ambient:Type"))
        pType->SetInt(sPreset.m_strAmbientHDRI.empty() ? 0 : 1);
    // Setting the text marks the property changed even when it stays empty.
    if (EyeProperty* pHdri = FindProperty("Environment:Ambient:HDRI"))
        pHdri->SetString(std::string());
    // Must be set before the read below starts the compute: BuildEnvironmentTexture finds the HDRI
    // property empty and takes this name instead. For a preset without a picture both are empty,
    // so the old texture is deleted and none is made.
    m_strPresetHdri = sPreset.m_strAmbientHDRI;
    // Runs the pending compute while the flag keeps the preset's ambient type.
    if (EyeProperty* pColor = FindProperty("Environment:Directional:Color"))
        pColor->GetColor();
    m_bApplying = false;
    // The window shows the ambient light behind the tree again.
    if (CTreeDocument* pDocument = GetActiveTreeDocument())
        if (EyeProperty* pStyle = pDocument->FindProperty("Viewport:Background:Style"))
            pStyle->SetInt(0);
}
