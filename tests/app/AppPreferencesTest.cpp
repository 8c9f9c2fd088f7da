/*
 * Checks how the application's preferences take their defaults, are written to a QSettings store
 * and are read back from it. The fixture gives each test an INI file in a temporary folder of its
 * own, and Reopened() hands out a second store object on that file, so a test need not read
 * through the object it wrote with. Three further values are no members of the preferences struct
 * and travel as pointers into SExtraValues. The last test uses the default store, which a global
 * environment moves to another temporary folder before any test runs.
 */
#include "app/AppPreferences.h"
#include "eye/LengthUnits.h"
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Every default settings store of this test program lives in a temporary folder, so no test reads or
// writes the user's own settings.
class CSettingsSandbox : public ::testing::Environment
{
  public:
    // GoogleTest calls this once, before the first test's own SetUp. It also owns the registered
    // environment and deletes it.
    void SetUp() override
    {
        m_pDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_pDir->isValid());
        // setPath() covers one pair of format and scope, so it is called four times. It affects
        // only QSettings objects made afterwards, so it must run before a default store is opened.
        // The system scope is moved too, because a user store falls back to it for keys it lacks.
        for (QSettings::Format eFormat : {QSettings::NativeFormat, QSettings::IniFormat})
            for (QSettings::Scope eScope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(eFormat, eScope, m_pDir->path() + "/settings");
        s_strFolder = m_pDir->path();
    }
    void TearDown() override { m_pDir.reset(); }

    // Set only once the folder is known to be valid, so an empty string means the sandbox is not
    // in place.
    static QString s_strFolder;

  private:
    std::unique_ptr<QTemporaryDir> m_pDir;
};
QString CSettingsSandbox::s_strFolder;
::testing::Environment* const g_pSettingsSandbox = ::testing::AddGlobalTestEnvironment(new CSettingsSandbox);

struct SExtraValues
{
    int nSelectionStyle = 0;
    int nWindowMessageStyle = 0;
    bool bWindowMessageFull = true;

    // The pointers lead into this object, so it must outlive the call that uses them; the tests
    // keep it in a named local for that reason.
    SPreferenceExtras Extras() { return {&nSelectionStyle, &nWindowMessageStyle, &bWindowMessageFull}; }
};

// Every member set away from its default.
SAppPreferences ChangedPreferences()
{
    SAppPreferences s;
    s.m_fDisplayScaling = 0.25f;
    s.m_bHighlightSelectedGeneratorsNodes = false;
    s.m_bWarnAboutNodeEditLosses = false;
    s.m_fSizeIndicator = 1.8288f;
    s.m_fTexelDensityTarget = 512.5f;
    s.m_nFanVisibility = 2;
    s.m_bMultithreading = false;
    s.m_bAlwaysUseNativeFileDialog = true;
    s.m_bUseBackgroundComputing = false;
    s.m_bReversePanning = true;
    s.m_bReverseRotating = true;
    s.m_bReverseZooming = true;
    s.m_eControlScheme = 1;
    s.m_bEnableAutosave = false;
    s.m_bNotifyInConsole = false;
    // 0.1 has no exact binary form, unlike 0.25 or 512.5 above, so the round trip also tests that
    // no precision is lost.
    s.m_fAutosaveInterval = 0.1f;
    s.m_bUseGroupStacking = false;
    s.m_bSmoothScrolling = false;
    s.m_iGroupClick = 1;
    s.m_bUseSliders = false;
    s.m_nSamples = 3;
    s.m_nShadowSamples = 4;
    s.m_nMaxTextureResolution = 8192;
    s.m_bCacheShadersToDisk = false;
    s.m_bAllowAnalytics = false;
    return s;
}
} // namespace

class AppPreferencesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(m_dir.isValid());
        m_pSettings = std::make_unique<QSettings>(m_dir.filePath("grovix.ini"), QSettings::IniFormat);
    }

    // The store as written to disk and read back by a fresh object.
    std::unique_ptr<QSettings> Reopened()
    {
        // Writes pending changes now; QSettings would otherwise do so later, from the event loop
        // or its destructor.
        m_pSettings->sync();
        return std::make_unique<QSettings>(m_dir.filePath("grovix.ini"), QSettings::IniFormat);
    }

    // Declared before m_pSettings and so destroyed after it: the store's destructor can still
    // write into the folder.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_pSettings;
};

TEST_F(AppPreferencesTest, DefaultsAreWrittenUnderTheirKeys)
{
    // Starts from changed values, since a SetPreferenceDefaults() that forgot a member would go
    // unnoticed on a fresh struct.
    SAppPreferences sPrefs = ChangedPreferences();
    SetPreferenceDefaults(sPrefs);
    EXPECT_EQ(sPrefs, SAppPreferences());

    SExtraValues sExtra;
    SavePreferences(*m_pSettings, sPrefs, sExtra.Extras());
    const auto pStore = Reopened();

    struct SKey
    {
        const char* pKey;
        double dValue; // booleans as 0 and 1
    };
    const SKey asKeys[] = {{"m_fDisplayScaling", 0.0},
                           {"m_nSamples", 2},
                           {"m_nShadowSamples", 1},
                           {"m_nMaxTextureResolution", 2048},
                           {"m_bHighlightSelectedGeneratorsNodes", 1},
                           {"m_bWarnAboutNodeEditLosses", 1},
                           {"m_fSizeIndicator", 6.0},
                           {"m_fTexelDensityTarget", 256.0},
                           {"m_bReversePanning", 0},
                           {"m_bReverseRotating", 0},
                           {"m_bReverseZooming", 0},
                           {"m_eControlScheme", 0},
                           {"m_bEnableAutosave", 1},
                           {"m_bNotifyInConsole", 1},
                           {"m_fAutosaveInterval", 5.0},
                           {"m_bUseGroupStacking", 1},
                           {"m_bSmoothScrolling", 1},
                           {"m_iGroupClick", 0},
                           {"m_nFanVisibility", 0},
                           {"m_bUseSliders", 1},
                           {"m_bMultithreading", 1},
                           {"m_bAllowAnalytics", 1},
                           {"m_bAlwaysUseNativeFileDialog", 0},
                           {"m_bCacheShadersToDisk", 1},
                           {"SelectionStyle", 0},
                           {"WindowMessageStyle", 0},
                           {"WindowMessageFull", 1},
                           {"m_bUseBackgroundComputing", 1}};
    // 25 preference members and three extras. The count catches a key that is written but not in
    // the table, the loop a table key that is not written. A new preference needs a row here, a
    // higher count, and a higher count in ExtrasWithoutHolderAreSkipped.
    EXPECT_EQ(pStore->allKeys().size(), 28);
    for (const SKey& sKey : asKeys)
    {
        const QString strKey = QString("preferences/") + sKey.pKey;
        ASSERT_TRUE(pStore->contains(strKey)) << sKey.pKey;
        const QVariant vValue = pStore->value(strKey);
        if (sKey.pKey[2] == 'b' || QString(sKey.pKey) == "WindowMessageFull")
            EXPECT_EQ(vValue.toBool(), sKey.dValue != 0)
                << sKey.pKey << " = " << vValue.toString().toStdString();
        else
            EXPECT_DOUBLE_EQ(vValue.toDouble(), sKey.dValue) << sKey.pKey;
    }
}

TEST_F(AppPreferencesTest, EmptyStoreChangesNothing)
{
    // Non-default start values show that a missing key leaves the member alone instead of
    // resetting it.
    SAppPreferences sPrefs = ChangedPreferences();
    SExtraValues sExtra{1, 2, false};
    LoadPreferences(*m_pSettings, sPrefs, sExtra.Extras());
    EXPECT_EQ(sPrefs, ChangedPreferences());
    EXPECT_EQ(sExtra.nSelectionStyle, 1);
    EXPECT_EQ(sExtra.nWindowMessageStyle, 2);
    EXPECT_FALSE(sExtra.bWindowMessageFull);
}

TEST_F(AppPreferencesTest, OnlyStoredKeysAreRead)
{
    m_pSettings->setValue("preferences/m_fSizeIndicator", 1.8288);
    SAppPreferences sPrefs;
    SetPreferenceDefaults(sPrefs);
    SExtraValues sExtra;
    // The temporary store lives until the end of this statement, so it outlasts the load.
    LoadPreferences(*Reopened(), sPrefs, sExtra.Extras());

    SAppPreferences sExpected;
    sExpected.m_fSizeIndicator = 1.8288f;
    EXPECT_EQ(sPrefs, sExpected);
    EXPECT_EQ(GetUnitName(FindClosestUnit(sPrefs.m_fSizeIndicator)), "Meter");
}

TEST_F(AppPreferencesTest, SavedValuesLoadBack)
{
    const SAppPreferences sSaved = ChangedPreferences();
    SExtraValues sSavedExtra{1, 2, false};
    SavePreferences(*m_pSettings, sSaved, sSavedExtra.Extras());

    SAppPreferences sLoaded;
    SExtraValues sLoadedExtra;
    LoadPreferences(*Reopened(), sLoaded, sLoadedExtra.Extras());
    EXPECT_EQ(sLoaded, sSaved);
    EXPECT_EQ(sLoadedExtra.nSelectionStyle, 1);
    EXPECT_EQ(sLoadedExtra.nWindowMessageStyle, 2);
    EXPECT_FALSE(sLoadedExtra.bWindowMessageFull);
}

TEST_F(AppPreferencesTest, ExtrasWithoutHolderAreSkipped)
{
    // A stored extra with no holder to receive it must not disturb the load.
    m_pSettings->setValue("preferences/SelectionStyle", 1);
    SAppPreferences sPrefs;
    LoadPreferences(*m_pSettings, sPrefs, SPreferenceExtras());
    EXPECT_EQ(sPrefs, SAppPreferences());

    // Removes the key set above, so the count below covers only what SavePreferences() writes: 28
    // less the three extras.
    m_pSettings->clear();
    SavePreferences(*m_pSettings, sPrefs, SPreferenceExtras());
    EXPECT_EQ(m_pSettings->allKeys().size(), 25);
    EXPECT_FALSE(m_pSettings->contains("preferences/WindowMessageFull"));
}

// Values of the wrong kind convert the way the settings store converts them; a value outside its
// range then becomes its default (the range checks themselves are tested in ShellHelpers).
TEST_F(AppPreferencesTest, StoredValuesConvertThenAreBroughtIntoRange)
{
    // Text that is no number converts to 0, which is accepted as in range, so the result is 0 and
    // not the default 2.
    m_pSettings->setValue("preferences/m_nSamples", "abc");
    // Converts cleanly but is out of range, so it ends as the default 1.
    m_pSettings->setValue("preferences/m_nShadowSamples", 9);
    m_pSettings->setValue("preferences/m_bUseSliders", "false");
    m_pSettings->setValue("preferences/m_fDisplayScaling", "0.1");
    m_pSettings->setValue("preferences/WindowMessageStyle", 3);
    SAppPreferences sPrefs;
    SExtraValues sExtra;
    LoadPreferences(*Reopened(), sPrefs, sExtra.Extras());
    EXPECT_EQ(sPrefs.m_nSamples, 0);
    EXPECT_EQ(sPrefs.m_nShadowSamples, SAppPreferences().m_nShadowSamples);
    EXPECT_FALSE(sPrefs.m_bUseSliders);
    EXPECT_EQ(sPrefs.m_fDisplayScaling, 0.1f);
    EXPECT_EQ(sExtra.nWindowMessageStyle, 3);
}

// Without a store of its own the application's default store is used (here the sandbox).
TEST_F(AppPreferencesTest, DefaultStoreIsTheApplicationsStore)
{
    // These checks are fatal because the clear() below would otherwise empty the user's real
    // settings.
    ASSERT_FALSE(CSettingsSandbox::s_strFolder.isEmpty());
    ASSERT_TRUE(QSettings().fileName().startsWith(CSettingsSandbox::s_strFolder))
        << QSettings().fileName().toStdString();
    QSettings().clear();

    const SAppPreferences sSaved = ChangedPreferences();
    SExtraValues sExtra{1, 1, false};
    SavePreferences(sSaved, sExtra.Extras());
    // Reads the key directly, so a save and load that agreed on some other store would still fail.
    EXPECT_EQ(QSettings().value("preferences/m_nMaxTextureResolution").toInt(), 8192);

    SAppPreferences sLoaded;
    SExtraValues sLoadedExtra;
    LoadPreferences(sLoaded, sLoadedExtra.Extras());
    EXPECT_EQ(sLoaded, sSaved);
    EXPECT_EQ(sLoadedExtra.nSelectionStyle, 1);
    // Leaves the shared default store empty for tests that run later.
    QSettings().clear();
}
