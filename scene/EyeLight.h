#pragma once
// EyeLight: the one light of a tree model. A directional key light (colour and intensity, its
// direction being the object's rotation) plus an ambient environment (three colours or an HDRI
// image), the image-based-lighting scales, the tone mapper, the shadow settings and the
// ambient-occlusion settings. The settings of the older point and spot light stay as hidden
// properties: they are saved, loaded and drive the fixed-function OpenGL light of scene widgets.

#include "eye/EyeDisplayObject.h"
#include "model/graph/GrovixBaseObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One lighting preset of the preset file.
struct SLightPreset
{
    std::string m_strName = "Unknown";
    std::array<float, 3> m_afDirectionalColor = {1.0f, 1.0f, 1.0f};
    float m_fDirectionalIntensity = 1.0f;
    // Kept with the preset; applying it does not turn the light.
    float m_fDirectionalAzimuth = 0.0f;
    float m_fDirectionalAltitude = 0.5f;
    std::array<float, 3> m_afAmbientSky = {1.0f, 1.0f, 1.0f};
    std::array<float, 3> m_afAmbientHorizon = {1.0f, 1.0f, 1.0f};
    std::array<float, 3> m_afAmbientGround = {1.0f, 1.0f, 1.0f};
    float m_fAmbientIntensity = 0.25f;
    // A file name, tried as it stands and then inside the presets folder; empty for none.
    std::string m_strAmbientHDRI;
    float m_fAmbientDirectionalTint = 0.25f;
    float m_fAmbientSpecularScale = 1.0f;
    float m_fAmbientSubsurfaceScale = 1.0f;
};

// Red, green and blue (0..1) of a colour text in any form Qt's colour parser accepts; a text it
// cannot parse gives the components of Qt's invalid colour.
std::array<float, 3> ParseColorText(const std::string& strText);

class EyeTexture;
class EyeTextureText;

class EyeLight : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    // The number of "Shadows:Quality" choices.
    static constexpr int32_t c_nShadowQualityCount = 6;

    EyeLight();
    ~EyeLight() override;

    // Framework overrides ------------------------------------------------------------------------
    // The light has no icon image: a shared texture that is never loaded.
    EyeTexture* GetIconTexture() override;
    // Loads the direction widget's texture and its four models from the application data (once; a
    // model that cannot be read is left out of the widget).
    void InitResources() override;
    // Deletes the environment texture.
    void ReleaseResources() override;
    // Selecting the light switches the active tree window to generator editing first.
    void SetSelected(bool bSelected) override;
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // The light's own record: "UpdatedTo9" and "PresetHDRI".
    void Save(EyeMasterXMLInterface* pXml) override;
    // Reads "PresetHDRI"; a record without "UpdatedTo9" makes the next two computes apply the first
    // preset.
    void Load(EyeMasterXMLInterface* pXml) override;
    void Compute() override;
    void OnPropertyChanged(EyeProperty* pProperty) override;
    std::string GetPropertyDescription(EyeProperty* pProperty) override;
    std::string GetFileFilter(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    bool ContributesToBounds() override;
    bool Supports3DRendering() override;
    // The direction widget (under the view's 3D-icon setting), then the fixed-function light; nothing in
    // the second pass, while picking, in views without scene widgets or while images are rendered.
    void Draw(SViewState* pView, bool bPicking) override;
    bool WantsFrontOfChildList() override;

    // "Environment:Directional:Intensity", or 1 when the light has no such property.
    virtual float GetIntensity();

    // Queries -------------------------------------------------------------------------------------
    // "Ambient Occlusion:Quality": 1 "Low" to 4 "Ultra".
    int32_t GetAmbientOcclusionQuality();
    // Brightness, contrast factor (-1..0 maps to 0..1, 0..1 to 1..5), minimum, maximum.
    std::array<float, 4> GetAmbientOcclusionAdjustments();
    // Ground value, lowest tree height, ground start, ground blur width, from the tree heights of
    // the active tree document's model (FLT_MAX and -FLT_MAX without one).
    std::array<float, 4> GetGroundEffectParams();
    // The shadow-map edge in texels for "Shadows:Quality"; 32 for "Disabled" or an unknown value.
    int32_t GetShadowMapSize();
    // "Rendering:Tonemapper" (0 to 6) and its shader define ("TONEMAP_ACES" ...).
    int32_t GetTonemapper();
    std::string GetTonemapperDefine();
    // The choice name of a shadow quality index 0 to 5 (empty outside).
    static std::string GetShadowQualityName(int32_t nIndex);
    void SetShadowQuality(int32_t nQuality);
    // Sets one OpenGL fixed-function light from the light's settings, in the light's local frame.
    void ApplyFixedFunctionLight();
    // The cached ambient, diffuse and specular colours (RGBA 0..1) the last compute made.
    const float* GetFixedFunctionColor(int nIndex) const { return m_aafColorCache[nIndex]; }

    // Presets -------------------------------------------------------------------------------------
    // Appends the presets of the application's preset file to the preset list.
    void LoadPresets();
    // Copies one preset into the light's environment properties; an index outside the list does
    // nothing.
    void ApplyPreset(int32_t nIndex);
    const std::vector<SLightPreset>& GetPresets() const { return m_vPresets; }
    const std::string& GetPresetHdri() const { return m_strPresetHdri; }
    // Computes left that still apply the first preset after an old model file was read.
    int32_t GetUpgradeCounter() const { return m_nUpgradeCounter; }

    // Rebuilds the environment texture from "Environment:Ambient:HDRI", else from the preset's HDRI
    // file; none when neither names a picture that loads. A batch run without a current OpenGL context
    // leaves it to the next BindEnvironment.
    void BuildEnvironmentTexture();

    // Copy: every property's snapshot onto the program's property clipboard as a "Light object".
    // Paste: the clipboard's snapshots into the properties of the same names, as one undo step named
    // strUndoName; a clipboard that holds no light settings is not pasted. The command buttons a
    // paste writes do not run.
    void CopyProperties();
    void PasteProperties(const std::string& strUndoName = "light object paste");

    // Reads the presets of one file into vPresets (appended); false when the file cannot be read or
    // its root has no child.
    static bool ReadPresetFile(const std::string& strFileName, std::vector<SLightPreset>& vPresets);

    // Before shaded drawing: floats 135-138 of the constant block get the HDRI flag (1 while the
    // environment texture is in use), "Environment:Ambient:Directional tint", ":Specular scale" and
    // ":Subsurface scale"; texture unit 8 gets the environment texture (ambient type HDRI with a
    // texture) or else the default environment "ambient3color.exr" of the application data, with
    // linear filtering, repeat along S and clamp to edge along T. GL context current.
    void BindEnvironment();

    // The prefiltered HDRI environment texture (0 = none).
    uint32_t m_uiEnvironmentTexture = 0;
    // The texture is to be rebuilt by the next BindEnvironment (a batch run asked for it before it had
    // an OpenGL context).
    bool m_bEnvironmentTextureDue = false;

    // The light's direction seen from the view's orientation, drawn over the view in a square of 65
    // line widths at its top-right corner: the lit widget models turned as the light, and the key
    // light's intensity below them.
    void DrawDirectionWidget(SViewState* pView);
    // The widget's display lists ("Light", "LightDiffuse", "LightAmbient", "LightHighlight"; 0 until
    // the resources are made) and whether its texture loaded.
    uint32_t GetWidgetList(int nIndex) const { return m_auiWidgetLists[nIndex]; }
    bool HasWidgetTexture() const;

  private:
    // The popup menus of "Environment:Preset..." and "Rendering:Window background...".
    void ShowPresetMenu();
    void ShowBackgroundMenu();
    // Rotation 45 degrees about X: the light's rest direction.
    void ResetRotation();
    float GetRealValue(const char* szName, float fDefault);
    int32_t GetIntValue(const char* szName, int32_t nDefault);
    void SetEditable(const char* szName, bool bEditable);
    bool IsModified(const char* szName);

    std::vector<SLightPreset> m_vPresets;
    std::string m_strPresetHdri;
    int32_t m_nUpgradeCounter = 0;
    // Set while a preset is applied: the compute then keeps the ambient type the preset gives.
    bool m_bApplying = false;
    // Ambient, diffuse, specular.
    float m_aafColorCache[3][4] = {};
    // Loaded by the first binding that needs it and kept (a failed load is not tried again).
    std::unique_ptr<EyeTexture> m_pDefaultEnvironment;
    // The direction widget's resources, made by the first InitResources.
    bool m_bWidgetResourcesMade = false;
    std::unique_ptr<EyeTexture> m_pWidgetTexture;
    uint32_t m_auiWidgetLists[4] = {0, 0, 0, 0};
    std::unique_ptr<EyeTextureText> m_pLabel;
};
