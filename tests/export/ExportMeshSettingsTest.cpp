// The mesh export options without a widget: the command line gets the record the dialog would give for
// the same remembered settings and option file, reads them in one pass whatever the remembered state,
// rounds numbers as the dialog's number boxes do, and builds no widget.

#include "export/dialogs/ExportMeshSettings.h"
#include "app/ExportCommands.h"
#include "export/dialogs/ExportDialogHooks.h"
#include "export/dialogs/ExportMeshDialog.h"
#include "model/tree/TreeModel.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <QChildEvent>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

namespace
{
// Points the user-scope settings at a temporary folder for the length of one test. GoogleTest
// builds a new fixture for each test, so folders, files and model start afresh and nothing
// remembered carries over.
class ExportMeshSettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cSettingsFolder.isValid());
        // setPath() affects QSettings objects created afterwards, so it has to run before a test
        // makes its first one. Both formats are redirected.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_cSettingsFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_cSettingsFolder.path());
    }
    void TearDown() override
    {
        // The paths are static and would outlive the fixture, still naming a folder that is
        // deleted with it. They go back to the general configuration location.
        const QString strDefault = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, strDefault);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, strDefault);
    }

    // Remembered settings of an extension, as "key=value" lines.
    void Remember(const char* szExtension, const QStringList& astrLines)
    {
        QSettings cSettings;
        // Clearing the group first leaves exactly the given lines. The second "t.fbx" case, which
        // remembers nothing, would otherwise inherit AnimationWind=true from the first.
        cSettings.remove(ExportMeshSettingsGroup(szExtension));
        cSettings.beginGroup(ExportMeshSettingsGroup(szExtension));
        // The key is the text before the first '=' and the value is everything after it, stored as
        // a string: "IncludeVertexBlends=2" becomes the key IncludeVertexBlends with the text "2".
        for (const QString& strLine : astrLines)
            cSettings.setValue(strLine.section('=', 0, 0), strLine.section('=', 1));
        cSettings.endGroup();
        cSettings.sync();
    }

    // Returns the path of a single file that each call overwrites, so a path from an earlier call
    // then leads to the new text. The QFile closes on return, which puts the text on disk before
    // the caller reads it.
    std::string WriteOptionFile(const char* szText)
    {
        const QString strPath = m_cFiles.filePath("options.ini");
        QFile cFile(strPath);
        // EXPECT and not ASSERT, because a GoogleTest ASSERT can't be used in a function that
        // returns a value.
        EXPECT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cFile.write(szText);
        return strPath.toStdString();
    }

    QTemporaryDir m_cSettingsFolder;
    QTemporaryDir m_cFiles;
    CTreeModel m_cModel;
};

// Compares member by member so that one run reports each difference under its own name. A member
// missing from this list is not compared, so a new option needs a line here.
void ExpectSameOptions(const SExportOptions& a, const SExportOptions& b)
{
#define GROVIX_EXPECT_SAME(member) EXPECT_EQ(a.member, b.member) << #member
    GROVIX_EXPECT_SAME(m_eGrouping);
    GROVIX_EXPECT_SAME(m_nGroupHierarchyLevel);
    GROVIX_EXPECT_SAME(m_bInclude3dGeometry);
    GROVIX_EXPECT_SAME(m_bIncludeBones);
    GROVIX_EXPECT_SAME(m_bIncludeBranchSpines);
    GROVIX_EXPECT_SAME(m_bIncludeLeafReferences);
    GROVIX_EXPECT_SAME(m_nVertexBlends);
    GROVIX_EXPECT_SAME(m_bTransformSwapYZ);
    GROVIX_EXPECT_SAME(m_bTransformFlipX);
    GROVIX_EXPECT_SAME(m_bTransformFlipY);
    GROVIX_EXPECT_SAME(m_bTransformFlipZ);
    // Floats are compared exactly, not within a tolerance: the dialog and the command line must
    // round in the same way to the last bit.
    GROVIX_EXPECT_SAME(m_fTransformScale);
    GROVIX_EXPECT_SAME(m_nConvertUnit);
    GROVIX_EXPECT_SAME(m_bTextureFlipV);
    GROVIX_EXPECT_SAME(m_bTextureUnwrapUVs);
    GROVIX_EXPECT_SAME(m_bTextureFlipOpacity);
    GROVIX_EXPECT_SAME(m_bTextureFlipNormalG);
    GROVIX_EXPECT_SAME(m_bTextureVariations);
    GROVIX_EXPECT_SAME(m_bTextureSkipWriting);
    GROVIX_EXPECT_SAME(m_strTextureSaveFormat);
    GROVIX_EXPECT_SAME(m_nTextureMaxSize);
    GROVIX_EXPECT_SAME(m_bAnimationGrowth);
    GROVIX_EXPECT_SAME(m_bAnimationWind);
    GROVIX_EXPECT_SAME(m_bAnimationWindLoop);
    GROVIX_EXPECT_SAME(m_bAnimationWindGusting);
    GROVIX_EXPECT_SAME(m_bAnimationVelocities);
    GROVIX_EXPECT_SAME(m_nAnimationWindStrengthFrom);
    GROVIX_EXPECT_SAME(m_fAnimationWindStrength);
    GROVIX_EXPECT_SAME(m_fAnimationLength);
    GROVIX_EXPECT_SAME(m_fAnimationFPS);
    GROVIX_EXPECT_SAME(m_nCacheFBXFormat);
    GROVIX_EXPECT_SAME(m_bCacheFBXFilePerFrame);
    GROVIX_EXPECT_SAME(m_bCacheFBXCompatible);
    GROVIX_EXPECT_SAME(m_nFBXAxis);
    GROVIX_EXPECT_SAME(m_bBonesSmooth);
    GROVIX_EXPECT_SAME(m_bCacheAlembicExtraAttributes);
    GROVIX_EXPECT_SAME(m_nCacheAlembicLeafRefs);
    GROVIX_EXPECT_SAME(m_bShowSummary);
    GROVIX_EXPECT_SAME(m_bWindQuality);
#undef GROVIX_EXPECT_SAME
}

// Counts the children a widget gains.
class CChildCounter : public QObject
{
  public:
    int m_nAdded = 0;
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        // Qt sends ChildAdded to the parent when a child is attached to it, so even a dialog that
        // is built but never shown is counted.
        if (pEvent->type() == QEvent::ChildAdded)
            ++m_nAdded;
        // Returning false lets the event go on to the widget; the counter only watches.
        return false;
    }
};
} // namespace

// Each case takes two routes from the same input, the dialog and the widget-free function, and
// compares the records. The cases state no expected values; the tests below pin down some of them.
TEST_F(ExportMeshSettingsTest, CommandLineRecordEqualsTheDialogsForTheSameSettingsAndFile)
{
    struct SCase
    {
        const char* m_szTarget;
        QStringList m_astrRemembered;
        const char* m_szOptionFile;
    };
    const SCase aCases[] = {
        {"t.obj", {}, ""},
        // OBJ carries no bones, spines, references or blends whatever was remembered.
        {"t.obj",
         {"IncludeBones=true", "IncludeVertexBlends=2", "TransformSwapYZ=false", "TextureSaveFormat=TGA"},
         "[Options]\nTransformScale=2.5\nTextureMaxSize=512\nGroupMaterial=true\n"},
        {"t.fbx",
         {"AnimationWind=true", "AnimationWindStrengthFrom=1", "AnimationWindStrength=0.4567"},
         "[Options]\nAnimationFPS=24.04\nCacheFBXFilePerFrame=true\nIncludeBones=1\nBonesSmooth=false\n"},
        {"t.abc",
         {"AnimationGrowth=true", "GroupHierarchyLevel=2"},
         "[Options]\nGroupHierarchyLevel=0\nAnimationVelocities=yes\nCacheAlembicLeafRefs=1\n"},
        {"t.usd",
         {"IncludeLeafReferences=true", "AnimationWind=true"},
         "[Options]\nAnimationGrowth=true\nTextureUnwrapUVs=true\n"},
        {"t.xml",
         {"GroupGeometryType=true"},
         "[Options]\nIncludeBranchSpines=true\nGroupHierarchy=true\nIncludeVertexBlends=9\n"},
        {"t.c4d", {"TransformFlipY=true"}, "[Options]\nTransformScale=abc\nConvertUnit=3\nFBXAxis=6\n"},
        // Values a number box or a choice cannot hold.
        {"t.fbx", {}, "[Options]\nTransformScale=-4\nAnimationFPS=5000\nTextureSaveFormat=png\nFBXAxis=7\n"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_szTarget) + " " + c.m_szOptionFile);
        const QString strExtension = ExportFileExtension(c.m_szTarget);
        // Settings are grouped by extension, so the group has to come from the target's own
        // extension for both routes to find these lines.
        Remember(strExtension.toLatin1().constData(), c.m_astrRemembered);
        const std::string strOptions = WriteOptionFile(c.m_szOptionFile);

        CExportMeshDialog cDialog(nullptr);
        // Setup() comes before the option file, so that the file's values are laid over the
        // remembered ones and not the other way round.
        cDialog.Setup(&m_cModel, c.m_szTarget);
        ASSERT_TRUE(LoadExportOptionsFile(cDialog, strOptions));
        const SExportOptions sDialog = cDialog.GetOptions();
        const SExportOptions sBatch = CommandLineMeshExportOptions(&m_cModel, c.m_szTarget, strOptions);
        ExpectSameOptions(sDialog, sBatch);
        // Without an option file both stop at the remembered settings.
        CExportMeshDialog cPlain(nullptr);
        // A new dialog is needed here, as the first one already holds the option file's values.
        cPlain.Setup(&m_cModel, c.m_szTarget);
        ExpectSameOptions(cPlain.GetOptions(), CommandLineMeshExportOptions(&m_cModel, c.m_szTarget, ""));
    }
}

TEST_F(ExportMeshSettingsTest, NumbersRoundAsTheNumberBoxesShowThem)
{
    struct SCase
    {
        const char* m_szText;
        float m_fScale;
        float m_fFps;
    };
    // The scale keeps two decimals, so 0.126 becomes 0.13, and is held between 0 and 1e9. The
    // frame rate keeps one decimal, so 23.96 becomes 24.0, and is held between 1 and 1000.
    const SCase aCases[] = {
        {"[Options]\nTransformScale=0.126\nAnimationFPS=23.96\n", 0.13f, 24.0f},
        {"[Options]\nTransformScale=-4\nAnimationFPS=0.2\n", 0.0f, 1.0f},
        {"[Options]\nTransformScale=2e9\nAnimationFPS=5000\n", 1e9f, 1000.0f},
        // A text that is no number is refused: the values stay as they were.
        {"[Options]\nTransformScale=abc\nAnimationFPS=x\n", 1.0f, 30.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szText);
        // Nothing is remembered in this test, so the refused texts in the last case leave the
        // defaults, scale 1 and 30 frames per second.
        const SExportOptions s =
            CommandLineMeshExportOptions(&m_cModel, "t.fbx", WriteOptionFile(c.m_szText));
        EXPECT_FLOAT_EQ(s.m_fTransformScale, c.m_fScale);
        EXPECT_FLOAT_EQ(s.m_fAnimationFPS, c.m_fFps);
    }
}

// An option file's keys do not depend on the order in which a remembered state met them: spines asked
// for together with hierarchy grouping stay on even when material grouping was remembered.
TEST_F(ExportMeshSettingsTest, OptionFileKeysApplyTogetherWhateverWasRemembered)
{
    Remember("fbx", {"GroupMaterial=true", "IncludeBranchSpines=false"});
    // The spines key stands before the grouping key. Applied one at a time, it would be met while
    // the remembered material grouping still held; both have to be read before they are judged
    // together.
    const std::string strOptions =
        WriteOptionFile("[Options]\nIncludeBranchSpines=true\nGroupHierarchy=true\n");
    const SExportOptions sBatch = CommandLineMeshExportOptions(&m_cModel, "t.fbx", strOptions);
    // Grouping 0 is by hierarchy. The file never switches GroupMaterial off, so
    // GroupHierarchy=true alone has to displace the remembered choice.
    EXPECT_EQ(sBatch.m_eGrouping, 0);
    EXPECT_TRUE(sBatch.m_bIncludeBranchSpines);

    // The dialog must give the same answer, although its controls already show the remembered
    // material grouping when the file is loaded.
    CExportMeshDialog cDialog(nullptr);
    cDialog.Setup(&m_cModel, "t.fbx");
    ASSERT_TRUE(LoadExportOptionsFile(cDialog, strOptions));
    EXPECT_TRUE(cDialog.GetOptions().m_bIncludeBranchSpines);
}

TEST_F(ExportMeshSettingsTest, WrittenSettingsReadBackUnchanged)
{
    // This record holds the texture format as a number, while SExportOptions has
    // m_strTextureSaveFormat. Both 12.5 and 0.75 are exact in binary, so storing them costs no
    // precision.
    SExportMeshSettings sWritten;
    sWritten.m_nGroupBy = 2;
    sWritten.m_nGroupHierarchyLevel = 5;
    sWritten.m_fTransformScale = 12.5;
    sWritten.m_nTextureSaveFormat = 6;
    sWritten.m_nTextureMaxSize = 4;
    sWritten.m_bAnimationWind = true;
    sWritten.m_nAnimationWindStrengthFrom = 1;
    sWritten.m_fAnimationWindStrength = 0.75;
    sWritten.m_nFBXAxis = 3;
    {
        // The inner scope destroys this object, which writes its values to w.ini before the second
        // one opens the same file.
        QSettings cSettings(m_cFiles.filePath("w.ini"), QSettings::IniFormat);
        WriteExportMeshSettings(cSettings, sWritten);
    }
    QSettings cSettings(m_cFiles.filePath("w.ini"), QSettings::IniFormat);
    // Reading goes into a new record, so the values checked below can't be left over from
    // sWritten.
    SExportMeshSettings sRead;
    ReadExportMeshSettings(cSettings, sRead);
    EXPECT_EQ(sRead.m_nGroupBy, 2);
    EXPECT_EQ(sRead.m_nGroupHierarchyLevel, 5);
    EXPECT_DOUBLE_EQ(sRead.m_fTransformScale, 12.5);
    EXPECT_EQ(sRead.m_nTextureSaveFormat, 6);
    EXPECT_EQ(sRead.m_nTextureMaxSize, 4);
    EXPECT_TRUE(sRead.m_bAnimationWind);
    EXPECT_EQ(sRead.m_nAnimationWindStrengthFrom, 1);
    EXPECT_DOUBLE_EQ(sRead.m_fAnimationWindStrength, 0.75);
    EXPECT_EQ(sRead.m_nFBXAxis, 3);
}

TEST_F(ExportMeshSettingsTest, CommandLineMeshExportBuildsNoWidget)
{
    QWidget cParent;
    CChildCounter cCounter;
    // The filter is installed before the calls, so a dialog created with cParent as its parent
    // would raise the count.
    cParent.installEventFilter(&cCounter);
    for (const char* szTarget : {"t.obj", "t.xml"})
    {
        const SExportOptions s = CommandLineExportOptions(
            &cParent, &m_cModel, nullptr, szTarget, WriteOptionFile("[Options]\nTransformFlipZ=1\n"), false);
        // The flag comes from the option file, where "1" counts as true. It shows that the
        // settings were really worked out, so the zero count below is not the result of a call
        // that did nothing.
        EXPECT_TRUE(s.m_bTransformFlipZ) << szTarget;
        EXPECT_FALSE(s.m_bGame);
    }
    // Checked once after both targets, so a child added for either of them fails the test.
    EXPECT_EQ(cCounter.m_nAdded, 0);
}
