/*
 * Moves the preference record between memory and a settings store, and repairs values that are out
 * of range. One visiting function lists every key with a pointer to its value; a reader or a
 * writer is passed in as the visitor, so loading and saving share the same keys. Loading ends with
 * validation, while saving writes the record as it stands. The overloads without a store open the
 * application's default one and forward to the others.
 */
#include "app/AppPreferences.h"
#include <QSettings>
#include <QString>
#include <algorithm>
#include <cmath>

int g_nWindowMessageStyle = 0;
bool g_bWindowMessageFull = true;

namespace
{
// Visits every stored value in the order of the settings store: (key without the "preferences/" prefix,
// pointer to the value). Extras that are not connected arrive as null pointers.
template <class TRecord, class TVisitor>
void VisitPreferences(TRecord& sPrefs, const SPreferenceExtras& sExtras, TVisitor&& fVisit)
{
    // The record type is deduced, so saving passes a const record and the visitor receives const
    // pointers; the pointer type then picks the overload for real, integer or flag. The key texts
    // are the stored format: renaming one makes loading miss the value saved under the old key.
    fVisit("m_fDisplayScaling", &sPrefs.m_fDisplayScaling);
    fVisit("m_nSamples", &sPrefs.m_nSamples);
    fVisit("m_nShadowSamples", &sPrefs.m_nShadowSamples);
    fVisit("m_nMaxTextureResolution", &sPrefs.m_nMaxTextureResolution);
    fVisit("m_bHighlightSelectedGeneratorsNodes", &sPrefs.m_bHighlightSelectedGeneratorsNodes);
    fVisit("m_bWarnAboutNodeEditLosses", &sPrefs.m_bWarnAboutNodeEditLosses);
    fVisit("m_fSizeIndicator", &sPrefs.m_fSizeIndicator);
    fVisit("m_fTexelDensityTarget", &sPrefs.m_fTexelDensityTarget);
    fVisit("m_bReversePanning", &sPrefs.m_bReversePanning);
    fVisit("m_bReverseRotating", &sPrefs.m_bReverseRotating);
    fVisit("m_bReverseZooming", &sPrefs.m_bReverseZooming);
    fVisit("m_eControlScheme", &sPrefs.m_eControlScheme);
    fVisit("m_bEnableAutosave", &sPrefs.m_bEnableAutosave);
    fVisit("m_bNotifyInConsole", &sPrefs.m_bNotifyInConsole);
    fVisit("m_fAutosaveInterval", &sPrefs.m_fAutosaveInterval);
    fVisit("m_bUseGroupStacking", &sPrefs.m_bUseGroupStacking);
    fVisit("m_bSmoothScrolling", &sPrefs.m_bSmoothScrolling);
    fVisit("m_iGroupClick", &sPrefs.m_iGroupClick);
    fVisit("m_nFanVisibility", &sPrefs.m_nFanVisibility);
    fVisit("m_bUseSliders", &sPrefs.m_bUseSliders);
    fVisit("m_bMultithreading", &sPrefs.m_bMultithreading);
    fVisit("m_bAllowAnalytics", &sPrefs.m_bAllowAnalytics);
    fVisit("m_bAlwaysUseNativeFileDialog", &sPrefs.m_bAlwaysUseNativeFileDialog);
    fVisit("m_bCacheShadersToDisk", &sPrefs.m_bCacheShadersToDisk);
    fVisit("SelectionStyle", sExtras.m_pSelectionStyle);
    fVisit("WindowMessageStyle", sExtras.m_pWindowMessageStyle);
    fVisit("WindowMessageFull", sExtras.m_pWindowMessageFull);
    fVisit("m_bUseBackgroundComputing", &sPrefs.m_bUseBackgroundComputing);
}

QString Key(const char* pName)
{
    // The slash puts the keys into one QSettings group named "preferences".
    return QStringLiteral("preferences/") + QLatin1String(pName);
}

// Assigns only when the key exists, so the caller's record should hold defaults beforehand. Text
// that is no number converts to 0, which validation then accepts or replaces like any other 0.
struct SReader
{
    QSettings& m_cSettings;

    void operator()(const char* pName, float* pValue) const
    {
        const QString strKey = Key(pName);
        if (pValue && m_cSettings.contains(strKey))
            *pValue = static_cast<float>(m_cSettings.value(strKey).toDouble());
    }
    void operator()(const char* pName, int* pValue) const
    {
        const QString strKey = Key(pName);
        if (pValue && m_cSettings.contains(strKey))
            *pValue = m_cSettings.value(strKey).toInt();
    }
    void operator()(const char* pName, bool* pValue) const
    {
        const QString strKey = Key(pName);
        if (pValue && m_cSettings.contains(strKey))
            *pValue = m_cSettings.value(strKey).toBool();
    }
};

struct SWriter
{
    QSettings& m_cSettings;

    void operator()(const char* pName, const float* pValue) const
    {
        if (pValue)
            m_cSettings.setValue(Key(pName), static_cast<double>(*pValue));
    }
    void operator()(const char* pName, const int* pValue) const
    {
        if (pValue)
            m_cSettings.setValue(Key(pName), *pValue);
    }
    void operator()(const char* pName, const bool* pValue) const
    {
        if (pValue)
            m_cSettings.setValue(Key(pName), *pValue);
    }
};
} // namespace

void SetPreferenceDefaults(SAppPreferences& sPreferences)
{
    sPreferences = SAppPreferences();
}

void ValidatePreferences(SAppPreferences& s)
{
    const SAppPreferences sDefaults;
    // The finite test must come first, because clamping a NaN returns the NaN. A scaling of 1.7
    // becomes 1.0, but NaN or infinity becomes the default.
    const auto fClampReal = [](float& rfValue, float fMin, float fMax, float fDefault)
    { rfValue = std::isfinite(rfValue) ? std::clamp(rfValue, fMin, fMax) : fDefault; };
    // A choice outside its list goes back to the default, not to the nearest entry: sample choice
    // 7 becomes 2, not 3. The counts passed below must match the number of entries the dialog
    // offers.
    const auto fClampChoice = [](int& rnValue, int nCount, int nDefault)
    { rnValue = rnValue >= 0 && rnValue < nCount ? rnValue : nDefault; };
    fClampReal(s.m_fDisplayScaling, 0.0f, 1.0f, sDefaults.m_fDisplayScaling);
    fClampReal(s.m_fTexelDensityTarget, 0.0f, 65536.0f, sDefaults.m_fTexelDensityTarget);
    // The figure must have a size; an interval of 0 or less would run the autosave without pause.
    if (!std::isfinite(s.m_fSizeIndicator) || s.m_fSizeIndicator <= 0.0f)
        s.m_fSizeIndicator = sDefaults.m_fSizeIndicator;
    if (!std::isfinite(s.m_fAutosaveInterval) || s.m_fAutosaveInterval <= 0.0f)
        s.m_fAutosaveInterval = sDefaults.m_fAutosaveInterval;
    // Runs after the replacement above, so a small positive interval such as 0.02 is raised to 0.1
    // while 0 has already become the default.
    s.m_fAutosaveInterval = std::clamp(s.m_fAutosaveInterval, 0.1f, 1000.0f);
    fClampChoice(s.m_nFanVisibility, 3, sDefaults.m_nFanVisibility);
    fClampChoice(s.m_eControlScheme, 3, sDefaults.m_eControlScheme);
    fClampChoice(s.m_iGroupClick, 2, sDefaults.m_iGroupClick);
    fClampChoice(s.m_nSamples, 4, sDefaults.m_nSamples);
    fClampChoice(s.m_nShadowSamples, 5, sDefaults.m_nShadowSamples);
    // A power of two from 512 to 8192; anything else becomes the nearest one.
    const int nResolution = s.m_nMaxTextureResolution;
    // Rounds the exponent, so nearest is meant by ratio: 3000 has a logarithm of about 11.55 and
    // becomes 4096, although 2048 is closer by difference. A value of 0 or less has no logarithm
    // and takes exponent 11, which is 2048. The clamp to 9 and 13 then turns 100 into 512.
    const int nExponent = nResolution > 0 ? int(std::log2(double(nResolution)) + 0.5) : 11;
    s.m_nMaxTextureResolution = 1 << std::clamp(nExponent, 9, 13);
}

void LoadPreferences(QSettings& cSettings, SAppPreferences& sPreferences, const SPreferenceExtras& sExtras)
{
    // Validation follows the whole read and covers the full record, so unusable values the caller
    // left in members without a stored key are repaired too.
    VisitPreferences(sPreferences, sExtras, SReader{cSettings});
    ValidatePreferences(sPreferences);
}

void LoadPreferences(SAppPreferences& sPreferences, const SPreferenceExtras& sExtras)
{
    QSettings cSettings;
    LoadPreferences(cSettings, sPreferences, sExtras);
}

void SavePreferences(QSettings& cSettings, const SAppPreferences& sPreferences,
                     const SPreferenceExtras& sExtras)
{
    // Nothing is validated here; an unusable value is stored as it is and corrected by the next
    // load.
    VisitPreferences(sPreferences, sExtras, SWriter{cSettings});
}

void SavePreferences(const SAppPreferences& sPreferences, const SPreferenceExtras& sExtras)
{
    QSettings cSettings;
    SavePreferences(cSettings, sPreferences, sExtras);
}
