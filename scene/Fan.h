#pragma once
// CFan: the wind object of a tree model, one per model. All of its settings are typed properties
// (wind family and style, strength and response times, the visual-effects, games, legacy and
// Lumberyard groups, gusting and rolling) stored by name in the model file; the object reacts to
// their changes (commands, style presets, property-bar refreshes) and answers which of them the
// property bar shows in the chosen wind mode.

#include "eye/EyeDisplayObject.h"
#include "eye/EyeTexture.h"
#include "model/graph/GrovixBaseObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CGenerator;
class CSplineProperty;
class CTreeModel;
class CWindWizardDialog;
class EyeBezierSpline;
struct SWindCommonParams;
struct SWindState;

// The action name of the wind wizard's one undo step.
constexpr const char* c_szWindWizardUndoName = "Wind wizard";

class CFan : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    // Property references of one visual-effects branch group (the shared group and levels 1 to 4).
    // The shared group's m_pFlexibility is its twist curve and m_pIndependence its start value; it has
    // no select button.
    struct SVfxBranchRecord
    {
        CSplineProperty* m_pFrequency = nullptr;
        CSplineProperty* m_pBend = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        CSplineProperty* m_pFlexibility = nullptr;
        EyeProperty* m_pIndependence = nullptr;
        EyeProperty* m_pDisable = nullptr;
        EyeProperty* m_pSelect = nullptr;
        EyeProperty* m_pChaos = nullptr;
    };
    struct SVfxLeafGroupRecord
    {
        CSplineProperty* m_pBend = nullptr;
        CSplineProperty* m_pTurbulenceFrequency = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        EyeProperty* m_pTurbulenceIndependence = nullptr;
        CSplineProperty* m_pFlutterFrequency = nullptr;
        CSplineProperty* m_pFlutter = nullptr;
        EyeProperty* m_pShimmer = nullptr;
    };
    // m_pTurbulenceFlexibility is the group's "Turbulence:Ripple" value.
    struct SVfxFrondGroupRecord
    {
        CSplineProperty* m_pBend = nullptr;
        CSplineProperty* m_pTurbulenceFrequency = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        EyeProperty* m_pTurbulenceIndependence = nullptr;
        EyeProperty* m_pTurbulenceFlexibility = nullptr;
    };

    // Wind families of "Settings:Mode".
    enum EMode
    {
        eModeVisualEffects = 0,
        eModeGames = 1,
        eModeLegacy = 2,
        eModeLumberyard = 3,
    };

    // Creates every property, the rotation group of the transform and the defaults.
    explicit CFan(CTreeModel* pModel);
    ~CFan() override;
    CFan(const CFan&) = delete;
    CFan& operator=(const CFan&) = delete;

    // Framework overrides ----------------------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // Model files keep nothing in the record's own block. The wind switch ("Settings:Enabled", never
    // stored in documents) is kept there by the wizard's undo step and by the redo steps made while
    // an undo is restored, and read back only by an undo or redo. Load notes that the object loaded.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    void Compute() override;
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // Older files keep the wind family in "Settings:Algorithm": it becomes "Settings:Mode".
    void RecoverWindFromV8() override;
    // A rotation of the fan turns the wind.
    void OnTransformChanged(bool bFromParent) override;
    // Selecting the fan switches the active window to generator editing first.
    void SetSelected(bool bSelected) override;
    // Applies the settings to the wind state when that is still due, turns the blades with the wind
    // and draws the fan gizmo; nothing in picking, shadow and square offscreen passes or beauty
    // renders. The meshes load at the first drawing when the display resources were not made before.
    void Draw(SViewState* pView, bool bPicking) override;
    bool Supports3DRendering() override { return true; }
    // The fan body and blade meshes and the fan texture from the application's data folder, then the
    // settings to the wind state. GL context current.
    void InitResources() override;
    // The fan texture ("Scene Objects/FanMap.dds") as InitResources left it.
    const EyeTexture& GetFanTexture() const { return m_cFanTexture; }
    // The small fan in its own square viewport near the view's top-right corner, seen along the view's
    // camera and turned as the fan; everything it changes is restored.
    void DrawFanGizmo(SViewState* pView);
    // Turns the blades by the model's current wind strength times 900 degrees per second since the
    // last call; t is the application time in seconds. Nothing turns while the wind is off.
    void TurnBlades(float t);
    float GetBladeAngle() const { return m_fBladeAngle; }
    float GetGizmoBottom() const { return m_fGizmoBottom; }

    // Property creation ------------------------------------------------------------------------------
    void CreateProperties();
    void CreateModeProperties();
    void CreateVfxProperties();
    void CreateGamesProperties();
    void CreateLumberyardProperties();
    // A curve property with Value on and Variance off: with the check, the enabled check on and the
    // profile curve as asked; without it, the profile curve on. Null when the name is refused.
    CSplineProperty* AddCurveProperty(const std::string& strName, bool bCheck, bool bCurve);
    // A curve property with Value and Variance and no curves. Null when the name is refused.
    CSplineProperty* AddGustCurveProperty(const std::string& strName);

    // Defaults ---------------------------------------------------------------------------------------
    // Every wind property back to its default value, range and curve (not the mode, algorithm,
    // style or command properties).
    void ResetToDefaults();
    void SetVfxDefaults();
    void SetGamesWindDefaults();

    // Settings and commands --------------------------------------------------------------------------
    int GetMode();
    bool IsEnabled();
    // False in the Lumberyard family, else "Gusting:Enabled".
    bool IsGustingEnabled();
    float GetGustFrequency();
    float GetGustStrengthValue();
    float GetGustStrengthVariance();
    void SetGustFrequencyValue(float fValue);
    void SetGustStrengthValue(float fValue);
    void SetGustStrengthVariance(float fValue);
    // Detail frequency, branch amplitude, edges amplitude, bending.
    void GetLumberyardValues(float& rfDetailFrequency, float& rfBranchAmplitude, float& rfEdgesAmplitude,
                             float& rfBending);
    void ToggleEnabled();
    void ToggleGusting();
    void TurnOffGusting();
    // Strength range by the wind family, and in the legacy family the switches of the chosen style.
    void ApplyStylePreset();
    // "Settings:Mode" from the "Settings:Algorithm" older files stored.
    void UpgradeAlgorithmToMode();
    // Wind condition presets 0 to 4 of the wind wizard's conditions list; any other index sets nothing.
    void ApplyWindPreset(int nIndex);
    // Makes every "Rolling:" property read-only.
    void DisableRolling();
    // The model was rescaled: distances scale with it.
    void ScaleObject(float fFactor);

    // Wind state ------------------------------------------------------------------------------------
    // The wind mode (0-9) that "Settings:Mode" and "Presets:Style" stand for; never 0.
    int GetWindMode();
    // The ten "#define GX_WIND_SHADER_MODE_..." lines, " 1" on the line of GetWindMode.
    std::string GetShaderModeDefines();
    // Wind mode 6 with "Main:Type" Grass.
    bool IsGamesGrass();
    // The strength the curve editors mark: the model's current wind strength while the wind is on or
    // the timeline drives it, else 0.
    float GetDisplayWindStrength();
    // Response times and gusting into the common head of a parameter block.
    void FillCommonWindParams(SWindCommonParams& rCommon);
    // Fills the parameter block of the state's mode, makes it active, hands over direction and
    // strength (not in mode 9) and evaluates the state again at its stored time.
    void ApplyToWindState(SWindState& rState);
    // Sets the state's mode to GetWindMode; in the legacy modes rewrites the option flags from the
    // legacy switches. Forced, or when a flag changed, the model's shaders and batches are rebuilt.
    void UpdateLegacyOptions(SWindState& rState, bool bForce);
    // In the legacy modes (1-5) sets the legacy switches of the wind mode's style. Run when the style or
    // the wind family changes, never on other updates, so that switches set after the style (a wind
    // wizard preset's level 2 style, the grass without global motion) stay.
    void ApplyLegacyStyleSwitches();
    // The state takes the object's mode and settings; true when the state had no wind (mode 9) before.
    bool ResetWindState(SWindState& rState);

    // Selects every generator one of whose nodes has this visual-effects wind level (1-4); without any,
    // an information box says so and the selection stays.
    void SelectWindLevel(int nLevel);

    // Copies of every property on the program's property clipboard, labelled "Fan object"; pasting
    // is offered while the clipboard holds them. The paste writes each copy into the property of its
    // name as one undo step named strUndoName; the command buttons it writes do not run.
    void CopyWindSettings();
    static bool CanPasteWindSettings();
    void PasteWindSettings(const std::string& strUndoName = "wind object paste");

    // Wind wizard -----------------------------------------------------------------------------------
    // Shows the wizard dialog for this wind object and, when it is accepted, configures the wind for
    // the chosen kind of plant (ApplyWindWizardChoices). In the Lumberyard family only a hint box shows.
    void RunWindWizard();
    // Everything the wizard does after its dialog was accepted: undo steps for every generator and the
    // wind object, the preset of the model choice in the current family, the wind switched on and the
    // conditions applied.
    void ApplyWindWizardChoices(CWindWizardDialog& rDialog);
    // Adds one row per leaf-like generator of the model to the dialog; the generators in row order.
    std::vector<CGenerator*> AddWindWizardLeafRows(CWindWizardDialog& rDialog);
    // The top of the tree box (0 for an empty, inverted or negative box) and the first visual-effects
    // level scale (1 outside the visual-effects wind mode).
    void MeasureTree(float& rfHeight, float& rfScale);
    // Legacy-family presets, one per model choice of the wizard.
    void ApplyLegacyWizardPreset(CWindWizardDialog& rDialog, int nModel);
    void ApplyLegacyWizardShadeTree(CWindWizardDialog& rDialog);
    void ApplyLegacyWizardTallPine(CWindWizardDialog& rDialog);
    void ApplyLegacyWizardOrnamental(CWindWizardDialog& rDialog);
    void ApplyLegacyWizardPalm(CWindWizardDialog& rDialog);
    void ApplyLegacyWizardBush(CWindWizardDialog& rDialog);
    void ApplyLegacyWizardGrass(CWindWizardDialog& rDialog);
    void ApplyLegacyWizardFern(CWindWizardDialog& rDialog);
    // Sets the generator's wind-apply switch of the active wind mode through its template node, which
    // answers for the generator it is handed for the call (templates may serve several generators).
    static void SetGeneratorWindOption(CGenerator* pGenerator, bool bOn);
    // Whether the generator's kind gives it a row of the wizard, answered by its shared template for that
    // generator (some kinds answer from the generator's settings).
    static bool HasGeneratorWindChoice(CGenerator* pGenerator);
    // Decides per branch-like generator whether it is a wind level and shapes its wind weight curve.
    void SetLegacyWizardBranchWeights(CWindWizardDialog& rDialog);
    // Hands the leaf rows to the leaf generators, measures the typical leaf and writes both leaf groups.
    void SetLegacyWizardLeafMotion(CWindWizardDialog& rDialog);
    void SetLegacyLeafMotionCards(float fLeafSize, int nLeafDescription);
    void SetLegacyLeafMotionModeled(float fLeafSize, int nLeafDescription);
    void SetLegacyLeafMotionGrass(float fLeafSize);
    void SetLegacyLeafMotionGroup2(bool bPalm, bool bFlowersOnly, bool bFern, float fLeafSize);
    // Profile writers: replace the curve property's points.
    static void SetLeafDistanceProfile(CSplineProperty* pCurve);
    static void SetLeafFrequencyProfile(CSplineProperty* pCurve);
    static void SetAdherenceProfile(CSplineProperty* pCurve);
    static void SetBranchDistanceProfile(CSplineProperty* pCurve);
    static void SetBranchFrequencyProfile(CSplineProperty* pCurve);
    static void SetFrondRippleProfile(CSplineProperty* pCurve);
    static void SetWhipProfile(CSplineProperty* pCurve);
    // Visual-effects family: the shared scalars and the two shared steps, then the preset of the model.
    void ApplyVfxWizardPreset(CWindWizardDialog& rDialog, int nModel);
    void ApplyVfxWizardShadeTree(CWindWizardDialog& rDialog);
    void ApplyVfxWizardTallPine(CWindWizardDialog& rDialog);
    void ApplyVfxWizardOrnamental(CWindWizardDialog& rDialog);
    void ApplyVfxWizardPalm(CWindWizardDialog& rDialog);
    void ApplyVfxWizardBush(CWindWizardDialog& rDialog);
    void ApplyVfxWizardGrass(CWindWizardDialog& rDialog);
    void ApplyVfxWizardFern(CWindWizardDialog& rDialog);
    void SetVfxWizardBranchWeights(CWindWizardDialog& rDialog);
    void SetVfxWizardLeafMotion(CWindWizardDialog& rDialog);

    // Games family: the shared, branch-level and ripple motion for the kind of plant (nothing for
    // grass), the ripple step every preset ends with, and the step that decides which generators take
    // branch wind.
    void ApplyGamesPreset(CWindWizardDialog& rDialog, int nModel);
    void ApplyGamesShadeTreePreset(CWindWizardDialog& rDialog);
    void ApplyGamesTallPinePreset(CWindWizardDialog& rDialog);
    void ApplyGamesOrnamentalPreset(CWindWizardDialog& rDialog);
    void ApplyGamesPalmPreset(CWindWizardDialog& rDialog);
    void ApplyGamesBushPreset(CWindWizardDialog& rDialog);
    void ApplyGamesFernPreset(CWindWizardDialog& rDialog);
    void ApplyGamesRipplePreset(CWindWizardDialog& rDialog, const float afReach[4]);
    void SetGeneratorWindWeightsAndLevels(CWindWizardDialog& rDialog);

    // Curve source dump ------------------------------------------------------------------------------
    // The "Wind Commands:Internal use" command: asks where to save (proposing "wizard_help.cpp" in the
    // temporary folder) and writes the curve source dump there; a cancelled dialog writes nothing. A
    // batch run asks nothing and writes to the proposed file.
    void InternalUse();
    // Writes every visual-effects curve and value of the object as curve-building source text to
    // strPath; false, with an error printed, when the file does not open.
    bool WriteCurveSourceDump(const std::string& strPath);
    // Where the dump is proposed: "wizard_help.cpp" in the system's temporary folder.
    static std::string GetCurveSourceDumpPath();
    // The documentation page of the wind family; empty for a mode without one.
    static std::string GetWindDocsUrl(int nMode);

    bool IsLoaded() const { return m_bLoaded; }
    bool IsRollingUnavailable() const { return m_bRollingUnavailable; }
    CTreeModel* GetTreeModel() const { return m_pModel; }

    SVfxBranchRecord m_asVfxBranches[5];
    SVfxLeafGroupRecord m_asVfxLeafGroups[2];
    SVfxFrondGroupRecord m_asVfxFrondGroups[1];

  private:
    // A name with a level or group number in place of its %d.
    static std::string Numbered(const char* szFormat, int n);
    // The property of that name (or label); null when there is none.
    EyeProperty* Find(const std::string& strName) const;
    CSplineProperty* FindCurve(const std::string& strName) const;
    EyeProperty* CreateReal(const std::string& strName);
    EyeProperty* CreateBool(const std::string& strName);
    EyeProperty* CreateButton(const std::string& strName);
    EyeProperty* CreateChoice(const std::string& strName, const std::vector<std::string>& vNames,
                              const std::vector<int32_t>& vValues);
    // "Settings:Strength" opens to 0..FLT_MAX in the Lumberyard family, else 0..1.
    void ApplyStrengthRange();
    // A wind curve with the profile curve on; Value as asked, Variance off.
    CSplineProperty* AddWindCurve(const std::string& strName, bool bUseValue);
    bool IsVisibleInVfxMode(EyeProperty* pProperty);
    bool IsVisibleInGamesMode(EyeProperty* pProperty);
    bool IsVisibleInLegacyMode(EyeProperty* pProperty);
    // Value, two-point curve (height a with tangent length b at 0, c with d at 1) or built-in shape of
    // a curve property, as the games presets write them.
    void SetGamesValue(const std::string& strName, float fValue);
    void SetGamesCurve(const std::string& strName, float fValue, float a, float b, float c, float d);
    void SetGamesShape(const std::string& strName, float fValue, int nShape);

    CTreeModel* m_pModel;
    float m_fBladeAngle = 0.0f;
    float m_fLastDrawTime = 0.0f;
    bool m_bApplyAtNextDraw = true;
    bool m_bLoaded = false;
    // Set while the wizard records its undo step: that step keeps the wind switch.
    bool m_bUndoKeepsSwitch = false;
    uint32_t m_uiFanBodyList = 0;
    uint32_t m_uiFanBladesList = 0;
    EyeTexture m_cFanTexture;
    bool m_bResourcesMade = false;
    float m_fGizmoBottom = 0.0f;
    bool m_bRollingUnavailable = false;
    bool m_bApplying = false;
    // Set while the constructor builds the object: its compute then does only the base part.
    bool m_bConstructing = true;

    EyeProperty* m_pMode = nullptr;
    EyeProperty* m_pAlgorithm = nullptr;
    EyeProperty* m_pStyle = nullptr;
    EyeProperty* m_pEnabled = nullptr;
    EyeProperty* m_pVfxQuality = nullptr;
    EyeProperty* m_pGamesQuality = nullptr;
    EyeProperty* m_pGamesType = nullptr;

    // The model's wind state; null without a model.
    SWindState* GetModelWindState() const;
    // The tree height of the wind: 50 for an empty box, else the box's top, at least 0.
    float GetWindTreeHeight() const;
};
