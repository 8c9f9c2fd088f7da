#pragma once

class QSettings;

// The user's application preferences. The main window holds one; each member is stored under the settings
// key "preferences/" + its name. The initialisers are the defaults.
struct SAppPreferences
{
    float m_fDisplayScaling = 0.0f; // overlay line width and style-sheet scale: 2 x value + 1
    bool m_bHighlightSelectedGeneratorsNodes = true; // hide the selection highlight after an edit's compute
    bool m_bWarnAboutNodeEditLosses = true;          // ask before per-node edits are discarded
    float m_fSizeIndicator = 6.0f;                   // height of the six-foot figure in scene units
    float m_fTexelDensityTarget = 256.0f;            // texels per scene unit
    int m_nFanVisibility = 0;                        // wind object drawn: 0 always, 1 with wind on, 2 never
    bool m_bMultithreading = true;                   // OpenMP uses every processor, else one thread
    bool m_bAlwaysUseNativeFileDialog = false;
    bool m_bUseBackgroundComputing = true; // time-sliced computing; off in batch runs
    bool m_bReversePanning = false;
    bool m_bReverseRotating = false;
    bool m_bReverseZooming = false;
    int m_eControlScheme = 0; // 0 default, 1 Maya, 2 3ds Max
    bool m_bEnableAutosave = true;
    bool m_bNotifyInConsole = true;   // autosave reports in the console
    float m_fAutosaveInterval = 5.0f; // minutes
    bool m_bUseGroupStacking = true;
    bool m_bSmoothScrolling = true;
    int m_iGroupClick = 0; // 0 reveals the group, 1 scrolls it to the top
    bool m_bUseSliders = true;
    int m_nSamples = 2;                 // multisampling: 0 none, 1 two, 2 four, 3 eight
    int m_nShadowSamples = 1;           // 0 one, 1 five, 2 nine, 3 seventeen, 4 twenty-five
    int m_nMaxTextureResolution = 2048; // a power of two
    bool m_bCacheShadersToDisk = true;
    bool m_bAllowAnalytics = true;

    bool operator==(const SAppPreferences&) const = default;
};

// Display settings stored under "preferences/" beside the record but held by the viewport and the
// message window: "SelectionStyle", "WindowMessageStyle" and "WindowMessageFull". The main window passes
// its process-wide values in.
struct SPreferenceExtras
{
    int* m_pSelectionStyle = nullptr;
    int* m_pWindowMessageStyle = nullptr;
    bool* m_pWindowMessageFull = nullptr;
};

// The message window's process-wide display settings: which generation messages it lists (0 all, 1 errors
// and warnings, 2 errors only) and whether it shows full texts (else icons only).
extern int g_nWindowMessageStyle;
extern bool g_bWindowMessageFull;

// Writes every member's default; the extras are not touched.
void SetPreferenceDefaults(SAppPreferences& sPreferences);

// Brings values a settings store may hold but the program cannot use back into range: reals that are
// not finite or out of range, choices outside their lists, an autosave interval of 0 or less (which
// would save without pause), a texture resolution that is no power of two from 512 to 8192.
void ValidatePreferences(SAppPreferences& sPreferences);

// Reads every stored key, then validates the record; a key the store does not hold leaves its value unchanged. Null extras are skipped.
void LoadPreferences(QSettings& cSettings, SAppPreferences& sPreferences, const SPreferenceExtras& sExtras);
// The same from the application's default settings store.
void LoadPreferences(SAppPreferences& sPreferences, const SPreferenceExtras& sExtras);

// Writes every key (null extras are skipped).
void SavePreferences(QSettings& cSettings, const SAppPreferences& sPreferences,
                     const SPreferenceExtras& sExtras);
void SavePreferences(const SAppPreferences& sPreferences, const SPreferenceExtras& sExtras);
