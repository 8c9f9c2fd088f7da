// The export option dialogs: the mesh dialog's layout by extension, its dependency rules, its options
// record and remembered settings; option files into both dialogs; the game dialog's adaptation by
// the OBJ and raw XML game exporters, its record, its quick-save text and its channel caption.

#include "export/dialogs/ExportDialogHooks.h"
#include "export/dialogs/ExportMeshDialog.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/dialogs/ExportMeshSettings.h"
#include "export/dialogs/TexturePackingDialog.h"
#include "export/dialogs/VertexColorPacking.h"
#include "export/exporters/obj/ObjExporter.h"
#include "export/exporters/rawxml/RawXmlExporter.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "support/HeadlessApp.h"
#include "support/SampleReadApp.h"
#include "widgets/NoWheelComboBox.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{
// Every test gets its own user settings store and no main-window hooks.
class ExportOptionDialogs : public ::testing::Test
{
  protected:
    // QSettings::setPath acts only on objects constructed after the call, so the redirection has
    // to happen here, before a test body or a dialog opens a store. Both formats are redirected: a
    // default-constructed QSettings uses the native one, while the ini path covers stores opened
    // by format.
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so a test never goes on to write into the
        // real user settings because the temporary folder could not be made.
        ASSERT_TRUE(m_cSettingsFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_cSettingsFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_cSettingsFolder.path());
        // The hooks are static and outlive a single test. Null is the starting state the tests
        // rely on, for example the quick-save test, which first expects no document at all.
        SExportDialogHooks::s_fnCurrentDocument = nullptr;
        SExportDialogHooks::s_fnSaveFileName = nullptr;
        SExportDialogHooks::s_fnOpenFileName = nullptr;
    }
    // Runs after the test body has returned, when the locals captured by reference in the hook
    // lambdas are already gone. Clearing the hooks keeps a later dialog from calling into them.
    // The settings path goes back to the generic config location because the temporary folder is
    // deleted together with the fixture.
    void TearDown() override
    {
        const QString strDefault = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, strDefault);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, strDefault);
        SExportDialogHooks::s_fnCurrentDocument = nullptr;
        SExportDialogHooks::s_fnSaveFileName = nullptr;
        SExportDialogHooks::s_fnOpenFileName = nullptr;
    }

    // Writes the text into the test's own folder and returns the full path. The file is flushed
    // and closed when cFile goes out of scope, so the caller can read it at once. WriteOnly
    // truncates, so a loop may reuse one name such as "o.ini" and each case sees its own text
    // alone.
    QString WriteOptionFile(const char* szName, const char* szText)
    {
        const QString strPath = m_cFiles.filePath(szName);
        QFile cFile(strPath);
        EXPECT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(szText);
        return strPath;
    }

    // The settings store and the test's own files live in separate folders, so an option file
    // can't be mistaken for remembered settings. Both folders are created anew with each fixture
    // object and removed with it.
    QTemporaryDir m_cSettingsFolder;
    QTemporaryDir m_cFiles;
    CTreeModel m_cModel;
};

// Every key and its text as a key-set writer wrote them into an option file.
std::map<QString, QString> WrittenKeys(const QString& strFile, const std::function<void(QSettings&)>& fnWrite)
{
    {
        // The writing object lives in its own block so that its destructor has saved the keys
        // before the second object below opens the file.
        QSettings cFile(strFile, QSettings::IniFormat);
        // Callers reuse file names. Without clearing, keys left by an earlier write would be
        // counted as if fnWrite had produced them.
        cFile.clear();
        cFile.beginGroup("Options");
        fnWrite(cFile);
        cFile.endGroup();
    }
    QSettings cFile(strFile, QSettings::IniFormat);
    cFile.beginGroup("Options");
    // Values are kept as text so that flags, numbers and strings compare alike, for example a
    // stored true becomes "true". Two dialogs or records can then be compared with a single map
    // comparison, without naming their keys.
    std::map<QString, QString> mapKeys;
    for (const QString& strKey : cFile.childKeys())
        mapKeys[strKey] = cFile.value(strKey).toString();
    return mapKeys;
}

// Asks whether the widget would be visible if the dialog were shown. The tests mostly never show
// their dialogs, and isVisible() would be false for every widget of a dialog that isn't on screen.
bool ShownIn(const QWidget* pWidget, const QWidget& rDialog)
{
    return pWidget->isVisibleTo(&rDialog);
}
} // namespace

// Runs Setup once per target name and compares the visibility of groups and rows with a table. It
// also checks the settings group name, which is derived from the extension in lower case:
// "tree.FBX" gives "ExportMeshDialog3_fbx", and "tree" without an extension gives the bare prefix.
TEST_F(ExportOptionDialogs, MeshDialogShowsTheGroupsAndRowsOfTheTargetsExtension)
{
    struct SCase
    {
        const char* m_szTarget;
        const char* m_szGroup;
        // One flag can stand for several widgets: m_bGroupBy also covers the include group and the
        // save/load widget, m_bGeometry covers the control and its label, and m_bAxis covers the
        // axis choice and the FBX format label.
        bool m_bGroupBy, m_bTransform, m_bAnimation, m_bFormat, m_bGeometry, m_bBones, m_bGrowth, m_bAxis,
            m_bAlembicLeafRefs, m_bUnwrap;
    };
    const SCase aCases[] = {
        {"tree.obj", "ExportMeshDialog3_obj", true, true, false, false, false, false, false, false, false,
         true},
        {"tree.FBX", "ExportMeshDialog3_fbx", true, true, true, true, true, true, false, true, false, true},
        {"tree.abc", "ExportMeshDialog3_abc", true, true, true, true, true, false, true, false, true, true},
        {"tree.usd", "ExportMeshDialog3_usd", true, true, true, true, true, false, true, false, false, true},
        {"tree.xml", "ExportMeshDialog3_xml", true, true, false, false, true, true, false, false, false,
         true},
        {"tree.gxe", "ExportMeshDialog3_gxe", false, false, false, false, true, true, false, false, false,
         false},
        {"tree.c4d", "ExportMeshDialog3_c4d", true, false, true, false, true, true, false, false, false,
         true},
        {"tree", "ExportMeshDialog3_", true, true, true, true, true, true, false, false, false, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szTarget);
        // A fresh dialog for each case, so that rows hidden for one extension can't influence the
        // result for the next.
        CExportMeshDialog cDialog(nullptr);
        cDialog.Setup(&m_cModel, c.m_szTarget);
        const Ui_CExportMeshDialog& u = *cDialog.m_pUi;
        EXPECT_EQ(CExportMeshDialog::SettingsGroup(QString::fromStdString(cDialog.m_strExtension)),
                  c.m_szGroup);
        EXPECT_EQ(ShownIn(u.m_pGroupByGroup, cDialog), c.m_bGroupBy);
        EXPECT_EQ(ShownIn(u.m_pIncludeGroup, cDialog), c.m_bGroupBy);
        EXPECT_EQ(ShownIn(u.m_pSaveLoad, cDialog), c.m_bGroupBy);
        EXPECT_EQ(ShownIn(u.m_pOrientationGroup, cDialog), c.m_bTransform);
        EXPECT_EQ(ShownIn(u.m_pAnimationGroup, cDialog), c.m_bAnimation);
        EXPECT_EQ(ShownIn(u.m_pCacheOptions, cDialog), c.m_bFormat);
        // Rows are tested against their own group, not against the dialog. For "tree.gxe" the
        // whole include group is hidden while its geometry and bones rows are still switched on,
        // so a test against the dialog would report false and miss the state of the row itself.
        EXPECT_EQ(u.m_pInclude3dGeometry->isVisibleTo(u.m_pIncludeGroup), c.m_bGeometry);
        EXPECT_EQ(u.m_pInclude3dGeometryLabel->isVisibleTo(u.m_pIncludeGroup), c.m_bGeometry);
        EXPECT_EQ(u.m_pIncludeBones->isVisibleTo(u.m_pIncludeGroup), c.m_bBones);
        EXPECT_EQ(u.m_pAnimationGrowth->isVisibleTo(u.m_pAnimationGroup), c.m_bGrowth);
        EXPECT_EQ(u.m_pFBXAxis->isVisibleTo(u.m_pCacheOptions), c.m_bAxis);
        EXPECT_EQ(u.m_pCacheFBXFormatLabel->isVisibleTo(u.m_pCacheOptions), c.m_bAxis);
        EXPECT_EQ(u.m_pCacheAlembicLeafRefs->isVisibleTo(u.m_pCacheOptions), c.m_bAlembicLeafRefs);
        EXPECT_EQ(u.m_pTextureUnwrapUVs->isVisibleTo(u.m_pTexturesGroup), c.m_bUnwrap);
        EXPECT_TRUE(ShownIn(u.m_pTexturesGroup, cDialog));
        EXPECT_TRUE(ShownIn(u.m_pShowSummary, cDialog));
    }
}

// Covers choices a format overrides. Each part sets a control against the rule and then reads it
// back, since setChecked triggers the dialog's update in the same way a user's click would.
TEST_F(ExportOptionDialogs, MeshDialogForcesWhatTheFormatCannotCarry)
{
    // OBJ: no vertex blends; C4D: the fixed axes at every update; an unclassified extension: no bones,
    // spines or leaf references, even when the user checks them.
    CExportMeshDialog cObj(nullptr);
    cObj.Setup(&m_cModel, "a.obj");
    // "Exclude" is the entry at index 0, so the text shown and the number in the record are
    // checked as a pair.
    EXPECT_EQ(cObj.m_pUi->m_pIncludeVertexBlends->currentText(), "Exclude");
    EXPECT_EQ(cObj.GetOptions().m_nVertexBlends, 0);

    CExportMeshDialog cC4d(nullptr);
    cC4d.Setup(&m_cModel, "a.c4d");
    const Ui_CExportMeshDialog& c = *cC4d.m_pUi;
    // Both axis boxes are pushed to the opposite of what C4D needs, and ticking the bones causes
    // one more update. After all three the result must still be swap Y/Z on, flip X on and flip Y
    // off.
    c.m_pTransformSwapYZ->setChecked(false);
    c.m_pTransformFlipY->setChecked(true);
    c.m_pIncludeBones->setChecked(true);
    EXPECT_TRUE(c.m_pTransformSwapYZ->isChecked());
    EXPECT_TRUE(c.m_pTransformFlipX->isChecked());
    EXPECT_FALSE(c.m_pTransformFlipY->isChecked());
    // The position starts at -1 because getItemPosition leaves its outputs alone for an index that
    // isn't in the layout, so a missing group would fail the checks. For C4D, where the
    // orientation group is hidden, the animation group is expected in the second row, first
    // column, counted from 0.
    int nRow = -1, nColumn = -1, nRows = 0, nColumns = 0;
    c.m_pGrid->getItemPosition(c.m_pGrid->indexOf(c.m_pAnimationGroup), &nRow, &nColumn, &nRows, &nColumns);
    EXPECT_EQ(nRow, 1);
    EXPECT_EQ(nColumn, 0);

    CExportMeshDialog cCustom(nullptr);
    cCustom.Setup(&m_cModel, "a.mine");
    const Ui_CExportMeshDialog& m = *cCustom.m_pUi;
    // The row is visible here, so the box staying unticked below shows that the choice itself is
    // turned down, not merely hidden.
    EXPECT_TRUE(m.m_pIncludeBones->isVisibleTo(m.m_pIncludeGroup));
    m.m_pIncludeBones->setChecked(true);
    EXPECT_FALSE(m.m_pIncludeBones->isChecked());
    m.m_pIncludeLeafReferences->setChecked(true);
    EXPECT_FALSE(m.m_pIncludeLeafReferences->isChecked());
}

// Walks one dialog through a chain of dependent states, so the order of the steps matters: each
// block starts from what the previous one left. The FBX rules at the end use a second dialog,
// because they concern controls of that format.
TEST_F(ExportOptionDialogs, MeshDialogDependencyRules)
{
    CExportMeshDialog cDialog(nullptr);
    cDialog.Setup(&m_cModel, "tree.abc");
    const Ui_CExportMeshDialog& u = *cDialog.m_pUi;
    // With growth and wind both on, the wind strength source can be chosen, while UV unwrapping
    // and the wind loop are blocked. These two ticks also give the leaf reference rule below
    // something to clear.
    u.m_pAnimationGrowth->setChecked(true);
    u.m_pAnimationWind->setChecked(true);
    EXPECT_TRUE(u.m_pAnimationWindStrengthFrom->isEnabled());
    EXPECT_FALSE(u.m_pTextureUnwrapUVs->isEnabled());
    // Loop is only for wind without growth.
    EXPECT_FALSE(u.m_pAnimationWindLoop->isEnabled());

    // Leaf references end growth and wind.
    u.m_pIncludeLeafReferences->setChecked(true);
    // Disabled and unticked are checked separately. A box that was merely greyed out but still
    // ticked could carry its old value into the record, which is why the record is tested as well.
    for (QCheckBox* pBox :
         {u.m_pAnimationGrowth, u.m_pAnimationWind, u.m_pAnimationWindLoop, u.m_pAnimationWindGusting})
    {
        EXPECT_FALSE(pBox->isEnabled()) << pBox->objectName().toStdString();
        EXPECT_FALSE(pBox->isChecked()) << pBox->objectName().toStdString();
    }
    // The strength source drops back to its first entry, so no earlier source stays selected
    // behind a disabled control.
    EXPECT_FALSE(u.m_pAnimationWindStrengthFrom->isEnabled());
    EXPECT_EQ(u.m_pAnimationWindStrengthFrom->currentIndex(), 0);
    const SExportOptions sRefs = cDialog.GetOptions();
    EXPECT_FALSE(sRefs.m_bAnimationGrowth || sRefs.m_bAnimationWind || sRefs.m_bAnimationWindGusting);
    // Leaf references must be off again first. They block growth by themselves, and the hierarchy
    // level rule below couldn't be told apart from them.
    u.m_pIncludeLeafReferences->setChecked(false);

    // A hierarchy level other than "0 - All" rules out growth; level 0 allows it again.
    u.m_pGroupHierarchyLevel->setCurrentIndex(2);
    EXPECT_FALSE(u.m_pAnimationGrowth->isEnabled());
    u.m_pGroupHierarchyLevel->setCurrentIndex(0);
    EXPECT_TRUE(u.m_pAnimationGrowth->isEnabled());
    // Branch spines only with hierarchy grouping.
    u.m_pIncludeBranchSpines->setChecked(true);
    // The spines box was ticked one line earlier while hierarchy grouping was in force, so the
    // change to material grouping has a tick to remove. The label of the row stays enabled
    // although its box does not.
    u.m_pGroupMaterial->setChecked(true);
    EXPECT_FALSE(u.m_pIncludeBranchSpines->isEnabled());
    EXPECT_FALSE(u.m_pIncludeBranchSpines->isChecked());
    EXPECT_TRUE(u.m_pIncludeBranchSpinesLabel->isEnabled());
    // Smooth bones follow the bones.
    CExportMeshDialog cFbx(nullptr);
    cFbx.Setup(&m_cModel, "tree.fbx");
    const Ui_CExportMeshDialog& f = *cFbx.m_pUi;
    f.m_pIncludeBones->setChecked(true);
    EXPECT_TRUE(f.m_pBonesSmooth->isEnabled());
    f.m_pBonesSmooth->setChecked(true);
    // Smooth bones was ticked just before, so switching the bones off has to both disable and
    // clear it. Merely disabling it would leave a smooth flag without bones.
    f.m_pIncludeBones->setChecked(false);
    EXPECT_FALSE(f.m_pBonesSmooth->isEnabled());
    EXPECT_FALSE(f.m_pBonesSmooth->isChecked());
    // Without animation the FBX cache controls rest at their first entries.
    EXPECT_FALSE(f.m_pCacheFBXFormat->isEnabled());
    EXPECT_EQ(f.m_pCacheFBXFormat->currentText(), "MCC");
    EXPECT_FALSE(f.m_pCacheFBXFilePerFrame->isChecked());
    // Wind alone is enough to count as animation; growth isn't needed to open the cache format.
    f.m_pAnimationWind->setChecked(true);
    EXPECT_TRUE(f.m_pCacheFBXFormat->isEnabled());
}

// Checks how the model's timeline and the remembered settings combine when the dialog is set up,
// then how frame count, rate and length depend on one another with and without growth.
TEST_F(ExportOptionDialogs, MeshDialogWindSourceAndFrameCounts)
{
    // The timeline is set before Setup so that the dialog is built on it. The end frame of 100 is
    // the number the growth case below expects as its frame total.
    m_cModel.m_sTimelineData.m_uiEndFrame = 100;
    m_cModel.m_sTimelineData.m_bWind = false;
    {
        // The block ends before the dialog is made, so the values are in the store by then. Index
        // 2 is the "Timeline" entry, and 0.9 is a strength that must not show up, because the
        // source falls back to "Current".
        QSettings cSettings;
        cSettings.beginGroup("ExportMeshDialog3_abc");
        cSettings.setValue("AnimationWind", true);
        cSettings.setValue("AnimationWindStrengthFrom", 2);
        cSettings.setValue("AnimationWindStrength", 0.9);
    }
    CExportMeshDialog cDialog(nullptr);
    cDialog.Setup(&m_cModel, "tree.abc");
    const Ui_CExportMeshDialog& u = *cDialog.m_pUi;
    // Without the timeline's wind the remembered "Timeline" comes back as "Current", which shows the
    // model's strength, not the remembered one; "Timeline" cannot be chosen.
    EXPECT_EQ(u.m_pAnimationWindStrengthFrom->currentText(), "Current");
    bool bTimeline = false;
    // The model's strength is rounded to three decimals before comparing, as the control doesn't
    // hold more: a strength of 0.12345 would be compared as 0.123.
    EXPECT_FLOAT_EQ(static_cast<float>(u.m_pAnimationWindStrength->value()),
                    std::round(m_cModel.GetCurrentWindStrength(bTimeline) * 1000.0f) / 1000.0f);
    // A combo box can't disable single entries through its own interface, so the check goes
    // through its item model. If the model were of another type the cast would give null, and the
    // assertion stops before it is used.
    const auto* pItems = qobject_cast<QStandardItemModel*>(u.m_pAnimationWindStrengthFrom->model());
    ASSERT_NE(pItems, nullptr);
    EXPECT_FALSE(pItems->item(2)->isEnabled());
    EXPECT_FALSE(u.m_pAnimationWindStrength->isEnabled());
    // The strength can be edited for the entry at index 1, while for "Current" it only displays
    // the model's value. Going back to index 0 afterwards restores the state for the frame count
    // cases.
    u.m_pAnimationWindStrengthFrom->setCurrentIndex(1);
    EXPECT_TRUE(u.m_pAnimationWindStrength->isEnabled());
    u.m_pAnimationWindStrengthFrom->setCurrentIndex(0);

    struct SCase
    {
        bool m_bGrowth;
        double m_fFps, m_fLength;
        const char* m_szFrames;
        double m_fLengthAfter;
    };
    // Without growth the total is rate times length: 30 * 5.0 = 150 and 24 * 2.5 = 60. With growth
    // the total stays at the timeline's 100 frames and the length gives way instead: 100 / 30 =
    // 3.33, held with one decimal as 3.3, although 5.0 was entered.
    const SCase aCases[] = {
        {false, 30.0, 5.0, "150", 5.0}, {false, 24.0, 2.5, "60", 2.5}, {true, 30.0, 5.0, "100", 3.3}};
    for (const SCase& c : aCases)
    {
        // Growth is switched before the rate and length are entered, because it decides which of
        // the three numbers is derived from the other two.
        u.m_pAnimationGrowth->setChecked(c.m_bGrowth);
        u.m_pAnimationFPS->setValue(c.m_fFps);
        u.m_pAnimationLength->setValue(c.m_fLength);
        EXPECT_EQ(u.m_pAnimationTotalFrames->text(), c.m_szFrames) << c.m_fFps;
        EXPECT_DOUBLE_EQ(u.m_pAnimationLength->value(), c.m_fLengthAfter) << c.m_fFps;
    }
}

// Follows a set of choices from the controls into the record, then through the settings store into
// a new dialog of the same extension, and checks that another extension doesn't see them.
TEST_F(ExportOptionDialogs, MeshDialogRecordAndRememberedSettings)
{
    {
        CExportMeshDialog cDialog(nullptr);
        cDialog.Setup(&m_cModel, "tree.fbx");
        const Ui_CExportMeshDialog& u = *cDialog.m_pUi;
        const SExportOptions sDefaults = cDialog.GetOptions();
        // 99999999 is the number the record carries for the "Original" entry, meaning no listed
        // size limit was chosen. Grouping 0 is by hierarchy.
        EXPECT_EQ(sDefaults.m_nTextureMaxSize, 99999999);
        EXPECT_EQ(sDefaults.m_eGrouping, 0);
        EXPECT_EQ(sDefaults.m_nGroupHierarchyLevel, 0);
        EXPECT_TRUE(sDefaults.m_bTransformSwapYZ);
        EXPECT_EQ(sDefaults.m_strTextureSaveFormat, "PNG");

        u.m_pGroupGeometryType->setChecked(true);
        u.m_pTextureMaxSize->setCurrentText("512");
        u.m_pTransformScale->setValue(2.5);
        u.m_pConvertUnit->setCurrentText("Foot");
        u.m_pFBXAxis->setCurrentText("DirectX");
        const SExportOptions s = cDialog.GetOptions();
        // Grouping numbers are 0 for hierarchy, 1 for material and 2 for geometry type. Unit and
        // axis are recorded as list indexes ("Foot" and "DirectX" are both 6), whereas the texture
        // size is recorded as the number itself.
        EXPECT_EQ(s.m_eGrouping, 2);
        EXPECT_EQ(s.m_nTextureMaxSize, 512);
        EXPECT_FLOAT_EQ(s.m_fTransformScale, 2.5f);
        EXPECT_EQ(s.m_nConvertUnit, 6);
        EXPECT_EQ(s.m_nFBXAxis, 6);
        // Cancelled: nothing stored; accepted: the extension's group holds the choices.
        cDialog.reject();
        // A temporary QSettings looks at the store between the two closings. reject() leaves the
        // controls as they are, so the accept() after it still has the same choices to store.
        EXPECT_FALSE(QSettings().childGroups().contains("ExportMeshDialog3_fbx"));
        cDialog.accept();
    }
    CExportMeshDialog cAgain(nullptr);
    // Another file name and an upper case extension must still find the same group, since only the
    // lower-cased extension enters into the group name.
    cAgain.Setup(&m_cModel, "other.FBX");
    const SExportOptions s = cAgain.GetOptions();
    EXPECT_EQ(s.m_eGrouping, 2);
    EXPECT_EQ(s.m_nTextureMaxSize, 512);
    EXPECT_FLOAT_EQ(s.m_fTransformScale, 2.5f);
    // Another extension has its own group.
    CExportMeshDialog cObj(nullptr);
    cObj.Setup(&m_cModel, "tree.obj");
    EXPECT_EQ(cObj.GetOptions().m_eGrouping, 0);
}

// Loads small files into a fresh dialog each time. Keys that are absent leave their controls
// alone, so every expectation is the starting state plus whatever the text changes.
TEST_F(ExportOptionDialogs, OptionFilesIntoTheMeshDialog)
{
    // The rows show the rules for odd values. A size of 3000 isn't offered and ends as "Original"
    // (99999999). With both the material and the hierarchy flag set, material wins (1). With all
    // three grouping flags false, the grouping remains hierarchy (0).
    struct SCase
    {
        const char* m_szText;
        int m_nMaxSize;
        int m_eGrouping;
        int m_nVertexBlends;
    };
    // Start: hierarchy grouping, "Original", blends "Include" (xml keeps blends).
    const SCase aCases[] = {
        {"[Options]\nTextureMaxSize=3000\n", 99999999, 0, 1},
        {"[Options]\nTextureMaxSize=1024\nGroupMaterial=true\nGroupHierarchy=true\n", 1024, 1, 1},
        {"[Options]\nGroupHierarchy=false\nGroupMaterial=false\nGroupGeometryType=false\n", 99999999, 0, 1},
        // A game file's blend flag is no index: it is refused and the choice keeps "Include".
        {"[Options]\nIncludeVertexBlends=true\n", 99999999, 0, 1},
        {"[Options]\nIncludeVertexBlends=2\n", 99999999, 0, 2},
        {"", 99999999, 0, 1},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szText);
        CExportMeshDialog cDialog(nullptr);
        cDialog.Setup(&m_cModel, "tree.xml");
        // The return value says whether the file was found and read, not whether its values were
        // usable: it is true for the empty text and for the refused blend flag too.
        EXPECT_TRUE(LoadExportOptionsFile(cDialog, WriteOptionFile("o.ini", c.m_szText).toStdString()));
        const SExportOptions s = cDialog.GetOptions();
        EXPECT_EQ(s.m_nTextureMaxSize, c.m_nMaxSize);
        EXPECT_EQ(s.m_eGrouping, c.m_eGrouping);
        EXPECT_EQ(s.m_nVertexBlends, c.m_nVertexBlends);
    }
}

// Checks the two kinds of message on standard output and their return values: a missing file
// returns false and a damaged one returns true, since it may have been applied in part.
TEST_F(ExportOptionDialogs, MissingAndMalformedOptionFilesAreReported)
{
    CExportMeshDialog cDialog(nullptr);
    cDialog.Setup(&m_cModel, "tree.xml");
    // Google Test allows one capture of standard output at a time, so each capture is ended with
    // GetCapturedStdout before the next begins. Comparing the complete text also proves that
    // nothing else was printed.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadExportOptionsFile(cDialog, m_cFiles.filePath("none.ini").toStdString()));
    const std::string strMissing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(strMissing, "<grovix error> Export option file [" +
                              m_cFiles.filePath("none.ini").toStdString() + "] cannot be found.\n");

    testing::internal::CaptureStdout();
    // The last line opens a section without closing its bracket, which makes the file malformed
    // after a good key has already been read.
    EXPECT_TRUE(LoadExportOptionsFile(
        cDialog, WriteOptionFile("bad.ini", "[Options]\nTransformScale=3\n[Broken\n").toStdString()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "<grovix error> Export option file is malformed, and some options may not have been loaded.\n");
    // The key read before the damage stays applied.
    EXPECT_FLOAT_EQ(cDialog.GetOptions().m_fTransformScale, 3.0f);
}

// Saves from one dialog and loads into another. The source is never accepted, so no remembered
// settings exist, and the changed values in the target can only have come through the file.
TEST_F(ExportOptionDialogs, SaveWritesTheWholeKeySetThatLoadReadsBack)
{
    const QString strFile = m_cFiles.filePath("saved.ini");
    // The hook answers in place of a file chooser, so Save doesn't wait for a user. It captures
    // the path by reference, which holds because the path outlives both dialogs and TearDown
    // clears the hook.
    SExportDialogHooks::s_fnSaveFileName =
        [&strFile](QWidget*, const QString& strCaption, const QString& strFilter)
    {
        EXPECT_EQ(strCaption, "Save Options");
        EXPECT_EQ(strFilter, "Export Options (*.ini)");
        return strFile;
    };
    SExportDialogHooks::s_fnOpenFileName = [&strFile](QWidget*, const QString&, const QString&)
    { return strFile; };
    CExportMeshDialog cSource(nullptr);
    cSource.Setup(&m_cModel, "tree.fbx");
    cSource.m_pUi->m_pTransformFlipZ->setChecked(true);
    cSource.m_pUi->m_pTextureSaveFormat->setCurrentText("TGA");
    cSource.Save(false);
    QSettings cFile(strFile, QSettings::IniFormat);
    cFile.beginGroup("Options");
    // The file holds the complete key set and not just the two changes. The travel test further
    // down expects the same 40 keys, so adding or removing a key means updating both numbers.
    EXPECT_EQ(cFile.childKeys().size(), 40);
    EXPECT_EQ(cFile.value("TextureSaveFormat").toString(), "TGA");
    // The texture size is written as its value, not as its position in the list, so a file stays
    // meaningful if the list of sizes changes.
    EXPECT_EQ(cFile.value("TextureMaxSize").toInt(), 99999999);

    CExportMeshDialog cTarget(nullptr);
    cTarget.Setup(&m_cModel, "tree.fbx");
    cTarget.Load(false);
    EXPECT_TRUE(cTarget.GetOptions().m_bTransformFlipZ);
    EXPECT_EQ(cTarget.GetOptions().m_strTextureSaveFormat, "TGA");
}

// For each game format the exporter first adapts the dialog and Setup then fills it in. Nothing is
// stored for either format at the start, so the loop sees the exporters' own first choices. The
// last part adds stored settings and shows that they take precedence.
TEST_F(ExportOptionDialogs, GameExportersAdaptTheDialog)
{
    // The registered game writers (an exporter object registers itself while it lives).
    CTreeGeometryExporter* pObj = FindGameExporter("tree.obj");
    CTreeGeometryExporter* pXml = FindGameExporter("tree.xml");
    // The pointers are used without further checks below, so a writer that is missing or of the
    // wrong class has to end the test here. A dynamic_cast of a null pointer gives null as well,
    // so one assertion covers both.
    ASSERT_NE(dynamic_cast<CTreeGeometryOBJGameExporter*>(pObj), nullptr);
    ASSERT_NE(dynamic_cast<CTreeGeometryRawExporterGame*>(pXml), nullptr);
    struct SCase
    {
        CTreeGeometryExporter* m_pExporter;
        const char* m_szTarget;
        bool m_bBonesRow;
    };
    for (const SCase& c : {SCase{pObj, "tree.obj", false}, SCase{pXml, "tree.xml", true}})
    {
        SCOPED_TRACE(c.m_szTarget);
        CExportMeshDialogGame cDialog(nullptr);
        const Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
        // The bones are ticked before the exporter adapts the dialog. For OBJ the row is hidden
        // and must also lose its tick, otherwise the record would ask for bones from a control
        // nobody can see.
        u.m_pIncludeBones->setChecked(true);
        // The exporter has to run before Setup: Setup reads the stored settings, and these are
        // meant to override what the exporter has chosen.
        EXPECT_TRUE(c.m_pExporter->SetupGameDialog(cDialog));
        cDialog.Setup({&m_cModel}, c.m_pExporter, c.m_szTarget);
        // Adding 5 skips "tree.", so "tree.obj" gives "obj" and the expected group is
        // "ExportMeshDialog3_objgame". The "game" ending keeps these settings apart from those of
        // the mesh dialog for the same extension.
        EXPECT_EQ(cDialog.SettingsGroup(), QString("ExportMeshDialog3_") + (c.m_szTarget + 5) + "game");
        EXPECT_EQ(u.m_pIncludeBones->isVisibleTo(&cDialog), c.m_bBonesRow);
        EXPECT_EQ(u.m_pIncludeBones->isChecked(), c.m_bBonesRow);
        EXPECT_FALSE(u.m_pColorPacking->isVisibleTo(&cDialog));
        EXPECT_FALSE(u.m_pVertexPacking->isVisibleTo(&cDialog));
        EXPECT_FALSE(u.m_pBillboardVertexPackingLabel->isVisibleTo(&cDialog));
        // One model: nothing to combine.
        EXPECT_FALSE(u.m_pVariationsGroup->isVisibleTo(&cDialog));

        // The hidden colour row gives the fixed channel sources, whatever the popup shows.
        cDialog.m_pVertexColorPacking->m_pRed->setCurrentIndex(6);
        const SExportOptions s = cDialog.GetOptions();
        // These are the values of a first export. Red source 2 and alpha source 1 are what the
        // caption test shows as "RGB,1", so the index 6 set just above was ignored. LOD mode 1 is
        // all levels, and the height 0.5 is the slider's 50 read as a percentage.
        EXPECT_EQ(s.m_nTextureMaxSize, 2048);
        EXPECT_EQ(s.m_nColorRed, 2);
        EXPECT_EQ(s.m_nColorAlpha, 1);
        EXPECT_EQ(s.m_eLodMode, 1);
        EXPECT_TRUE(s.m_bTextureUnwrapUVs && s.m_bAtlasNonWrapping && s.m_bAtlas);
        EXPECT_EQ(s.m_nTextureAtlasSize, 2048);
        EXPECT_EQ(s.m_nTextureBillboardCount, 8);
        EXPECT_FLOAT_EQ(s.m_fBillboardTopDownHeight, 0.5f);
        // The installed standard packer is the first entry and the one chosen.
        EXPECT_EQ(s.m_strTexturePacking, "Standard");
    }

    // Stored settings of the format win over the exporter's first-export choices.
    {
        // Written only now, so that the loop above still met an empty store. The block saves the
        // keys before the next dialog is created.
        QSettings cSettings;
        cSettings.beginGroup("ExportMeshDialog3_objgame");
        cSettings.setValue("TextureMaxSize", 512);
        cSettings.setValue("TextureSaveFormat", "TGA");
    }
    CExportMeshDialogGame cStored(nullptr);
    pObj->SetupGameDialog(cStored);
    cStored.Setup({&m_cModel}, pObj, "b.OBJ");
    EXPECT_EQ(cStored.GetOptions().m_nTextureMaxSize, 512);
    EXPECT_EQ(cStored.GetOptions().m_strTextureSaveFormat, "TGA");
    // With stored settings present this is no longer a first export, so the dialog isn't left
    // waiting to apply first-time choices.
    EXPECT_FALSE(cStored.m_bFirstTimeArmed);
}

// Sets the controls directly and reads the record, with no exporter involved. The same dialog
// serves all rows, so each row sets all four controls it depends on.
TEST_F(ExportOptionDialogs, GameDialogRecordFromItsControls)
{
    CExportMeshDialogGame cDialog(nullptr);
    const Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
    // The same model given twice counts as two, which is enough to show the variations group that
    // stays hidden for a single model. Setup also takes a null exporter.
    cDialog.Setup({&m_cModel, &m_cModel}, nullptr, "t.gx");
    EXPECT_TRUE(u.m_pVariationsGroup->isVisibleTo(&cDialog));
    struct SCase
    {
        const char* m_szFaces;
        int m_nSlider;
        QRadioButton* m_pLod;
        QRadioButton* m_pAtlas;
        int m_nCount;
        float m_fHeight;
        int m_eLod;
        bool m_bUnwrap;
    };
    // The height is the slider divided by 100, so 20 gives 0.2. The LOD buttons give 0 for
    // highest, 2 for all with billboard and 3 for billboard only. Unwrapping follows the atlas
    // choice: off for no atlas, on for both kinds of atlas.
    const SCase aCases[] = {{"3", 50, u.m_pLodHighest, u.m_pAtlasNone, 3, 0.5f, 0, false},
                            {"11", 20, u.m_pLodBillboard, u.m_pAtlasEverything, 11, 0.2f, 3, true},
                            {"8", 100, u.m_pLodAllBillboard, u.m_pAtlasNonWrapping, 8, 1.0f, 2, true}};
    for (const SCase& c : aCases)
    {
        u.m_pTextureBillboardCount->setCurrentText(c.m_szFaces);
        u.m_pTextureBillboardTopDownHeight->setValue(c.m_nSlider);
        c.m_pLod->setChecked(true);
        c.m_pAtlas->setChecked(true);
        const SExportOptions s = cDialog.GetOptions();
        EXPECT_EQ(s.m_nTextureBillboardCount, c.m_nCount);
        EXPECT_FLOAT_EQ(s.m_fBillboardTopDownHeight, c.m_fHeight);
        EXPECT_EQ(s.m_eLodMode, c.m_eLod);
        EXPECT_EQ(s.m_bTextureUnwrapUVs, c.m_bUnwrap);
        EXPECT_EQ(s.m_eGrouping, 0);
    }
}

// A billboard has at most twelve views, the top-down view among them: "Faces" offers the side views
// that are left, follows the top-down check box, and a larger count stored before takes the most.
TEST_F(ExportOptionDialogs, GameDialogFacesOfferTheViewsABillboardHas)
{
    // Collects the entry texts in order, so a wrong count, a wrong order and a wrong entry all
    // show up in one list comparison.
    const auto Offered = [](const QComboBox* pFaces)
    {
        QStringList astrTexts;
        for (int i = 0; i < pFaces->count(); ++i)
            astrTexts << pFaces->itemText(i);
        return astrTexts;
    };
    QStringList astrUpTo11, astrUpTo12;
    // Builds 3 to 11 in one list and the lone 12 in the other; the line after the loop then puts
    // the first in front of the second, giving 3 to 12.
    for (int i = 3; i <= 12; ++i)
        (i <= 11 ? astrUpTo11 : astrUpTo12) << QString::number(i);
    astrUpTo12 = astrUpTo11 + astrUpTo12;

    CExportMeshDialogGame cDialog(nullptr);
    const Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
    cDialog.Setup({&m_cModel}, nullptr, "t.obj");
    // The dialog is shown because this test sends real mouse clicks, which need a laid-out widget
    // with a valid height.
    cDialog.show();
    ASSERT_TRUE(u.m_pTextureBillboardTopDown->isChecked());
    EXPECT_EQ(Offered(u.m_pTextureBillboardCount), astrUpTo11);
    EXPECT_EQ(cDialog.GetOptions().m_nTextureBillboardCount, 8);

    // Clicking the check box off offers twelve side views; the choice stays.
    QTest::mouseClick(u.m_pTextureBillboardTopDown, Qt::LeftButton, {},
                      QPoint(4, u.m_pTextureBillboardTopDown->height() / 2));
    // The click was aimed 4 pixels from the left edge, at the box itself. The middle of a wide
    // check box can lie beyond its text, where a click doesn't toggle it, so the state is asserted
    // before the list is examined.
    ASSERT_FALSE(u.m_pTextureBillboardTopDown->isChecked());
    EXPECT_EQ(Offered(u.m_pTextureBillboardCount), astrUpTo12);
    EXPECT_EQ(cDialog.GetOptions().m_nTextureBillboardCount, 8);
    u.m_pTextureBillboardCount->setCurrentText("12");
    EXPECT_EQ(cDialog.GetOptions().m_nTextureBillboardCount, 12);
    // Back on, twelve side views and the top-down one would be thirteen: eleven are left.
    QTest::mouseClick(u.m_pTextureBillboardTopDown, Qt::LeftButton, {},
                      QPoint(4, u.m_pTextureBillboardTopDown->height() / 2));
    EXPECT_EQ(Offered(u.m_pTextureBillboardCount), astrUpTo11);
    // The 12 chosen before is no longer offered, so the choice moves to the largest entry left,
    // not back to the first entry or the default of 8.
    const SExportOptions s = cDialog.GetOptions();
    EXPECT_TRUE(s.m_bTextureBillboardTopDown);
    EXPECT_EQ(s.m_nTextureBillboardCount, 11);

    // Stored settings: the top-down choice is read first, so that the count finds its entry; a count
    // beyond the list (16 faces) takes the most offered.
    struct SCase
    {
        const char* m_szTopDown;
        int m_nStoredIndex;
        int m_nCount;
    };
    // The stored number is a position, and the entry at position i means i + 3 faces. Position 9
    // is 12 faces without the top-down view, but with it the list ends at position 8, so 11 is
    // taken. Position 13 would be 16 faces and ends at 12 or 11. Position 0 is 3.
    const SCase aCases[] = {
        {"false", 9, 12}, {"true", 9, 11}, {"false", 13, 12}, {"true", 13, 11}, {"true", 0, 3}};
    for (const SCase& c : aCases)
    {
        {
            QSettings cSettings;
            cSettings.beginGroup("ExportMeshDialog3_objgame");
            cSettings.setValue("TextureBillboardTopDown", c.m_szTopDown);
            cSettings.setValue("TextureBillboardCount", c.m_nStoredIndex);
        }
        CExportMeshDialogGame cStored(nullptr);
        cStored.Setup({&m_cModel}, nullptr, "t.obj");
        EXPECT_EQ(cStored.GetOptions().m_nTextureBillboardCount, c.m_nCount)
            << c.m_szTopDown << " " << c.m_nStoredIndex;
    }
}

// Reads the caption that sums up the four channel sources. The text before Setup comes from the
// form itself, and Setup replaces it with one built from the actual sources.
TEST_F(ExportOptionDialogs, GameDialogVertexColorCaption)
{
    CExportMeshDialogGame cDialog(nullptr);
    EXPECT_EQ(cDialog.m_pUi->m_pColorPacking->text(), "r,g,b,blend");
    cDialog.Setup({&m_cModel}, nullptr, "t.fbx");
    CVertexColorPacking& r = *cDialog.m_pVertexColorPacking;
    struct SCase
    {
        int m_anSources[4];
        const char* m_szCaption;
    };
    EXPECT_EQ(cDialog.m_pUi->m_pColorPacking->text(), "RGB,1");
    // Sources 0 and 1 are constants, 2 to 4 are R, G and B, 5 is Blend, 6 is AO and 7 to 9 are R,
    // G and B times AO. The first three channels are merged when they form a set: 7, 8, 9 reads
    // "RGB*AO" and 6, 6, 6 reads "AO". Otherwise each is named, as in "B*AO,0,R,Blend".
    const SCase aCases[] = {{{7, 8, 9, 6}, "RGB*AO,AO"},
                            {{2, 3, 4, 1}, "RGB,1"},
                            {{6, 6, 6, 0}, "AO,0"},
                            {{5, 2, 3, 4}, "Blend,R,G,B"},
                            {{9, 0, 2, 5}, "B*AO,0,R,Blend"}};
    for (const SCase& c : aCases)
    {
        // The caption follows each change of a single channel, so it passes through intermediate
        // texts and is compared only after all four are set.
        r.m_pRed->setCurrentIndex(c.m_anSources[0]);
        r.m_pGreen->setCurrentIndex(c.m_anSources[1]);
        r.m_pBlue->setCurrentIndex(c.m_anSources[2]);
        r.m_pAlpha->setCurrentIndex(c.m_anSources[3]);
        EXPECT_EQ(cDialog.m_pUi->m_pColorPacking->text(), c.m_szCaption);
    }
}

// Unlike the mesh dialog, the game dialog resets some options when a file lacks their keys. The
// first load shows this with an empty file, the second shows how out-of-range and differently
// typed values are taken.
TEST_F(ExportOptionDialogs, OptionFilesIntoTheGameDialog)
{
    CExportMeshDialogGame cDialog(nullptr);
    const Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
    cDialog.Setup({&m_cModel}, nullptr, "t.xml");
    // The height and the red source are moved away from 50 and 2, so that the reset by the empty
    // file can be seen.
    u.m_pTextureBillboardTopDownHeight->setValue(80);
    cDialog.m_pVertexColorPacking->m_pRed->setCurrentIndex(6);
    u.m_pIncludeVertexBlends->setChecked(false);
    // An empty file is not malformed; the game reader still resets its constant defaults.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadExportOptionsFile(cDialog, WriteOptionFile("e.ini", "").toStdString()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(u.m_pTextureBillboardTopDownHeight->value(), 50);
    EXPECT_EQ(cDialog.m_pVertexColorPacking->m_pRed->currentIndex(), 2);

    EXPECT_TRUE(LoadExportOptionsFile(
        cDialog, WriteOptionFile("g.ini", "[Options]\nTextureAtlasSize=99999999\nTextureMaxSize=3000\n"
                                          "IncludeVertexBlends=2\nLodAll=false\nLodBillboard=true\n")
                     .toStdString()));
    const SExportOptions s = cDialog.GetOptions();
    // An atlas size of 99999999 ends at 8192, while the unlisted texture size 3000 ends at
    // 99999999. The blend key is a flag in this dialog, so 2 counts as true and is recorded as 1.
    // LodBillboard gives mode 3.
    EXPECT_EQ(s.m_nTextureAtlasSize, 8192);
    EXPECT_EQ(s.m_nTextureMaxSize, 99999999);
    EXPECT_EQ(s.m_nVertexBlends, 1);
    EXPECT_EQ(s.m_eLodMode, 3);
}

// On accept the dialog writes its options as ini text into the current document, under the
// extension in lower case. A later dialog for the same extension can load that text. The test runs
// accept once without a document and once with one.
TEST_F(ExportOptionDialogs, QuickSaveTextTravelsThroughTheDocument)
{
    CTreeDocument cDocument;
    CExportMeshDialogGame cSource(nullptr);
    cSource.Setup({&m_cModel}, nullptr, "tree.XML");
    // Without a document the quick-save command is disabled and nothing is stored.
    EXPECT_FALSE(cSource.m_pUi->m_pLoadQuickAction->isEnabled());
    cSource.m_pUi->m_pTransformFlipY->setChecked(true);
    cSource.m_pUi->m_pTextureBillboardCount->setCurrentText("11");
    cSource.accept();
    EXPECT_TRUE(cDocument.m_mapQuickSaveSettings.empty());

    // The hook hands out the local document by address, which is valid for the rest of the test.
    // The same source dialog is accepted again, so the only difference from the first attempt is
    // that a document is now available.
    SExportDialogHooks::s_fnCurrentDocument = [&cDocument]() { return &cDocument; };
    cSource.accept();
    ASSERT_EQ(cDocument.m_mapQuickSaveSettings.count("xml"), 1u);
    const std::string& strText = cDocument.m_mapQuickSaveSettings.at("xml");
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(strText.rfind("[Options]\n", 0), 0u) << strText;
    EXPECT_NE(strText.find("TransformFlipY=true"), std::string::npos);

    // Another dialog of the same format loads it back, whatever its own settings say.
    QSettings().remove("ExportMeshDialog3_xmlgame");
    CExportMeshDialogGame cTarget(nullptr);
    cTarget.Setup({&m_cModel}, nullptr, "elsewhere.xml");
    EXPECT_TRUE(cTarget.m_pUi->m_pLoadQuickAction->isEnabled());
    EXPECT_FALSE(cTarget.GetOptions().m_bTransformFlipY);
    cTarget.LoadQuick(false);
    EXPECT_TRUE(cTarget.GetOptions().m_bTransformFlipY);
    EXPECT_EQ(cTarget.GetOptions().m_nTextureBillboardCount, 11);
    // A format without an entry loads nothing.
    CExportMeshDialogGame cOther(nullptr);
    cOther.Setup({&m_cModel}, nullptr, "tree.obj");
    EXPECT_FALSE(cOther.m_pUi->m_pLoadQuickAction->isEnabled());
}

// Covers the packer list from start to end: order and captions, the stored choice, and the
// "New..." entry with a cancelled and an accepted editor.
TEST_F(ExportOptionDialogs, TexturePackerListEndsWithNewWhichKeepsTheFormerChoice)
{
    // The user's packers come from the per-user data folder.
    const QByteArray strOldData = qgetenv("XDG_DATA_HOME");
    const QString strUserData = m_cFiles.filePath("data");
    qputenv("XDG_DATA_HOME", strUserData.toUtf8());
    const QString strPackers =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/texture_packing";
    ASSERT_TRUE(QDir().mkpath(strPackers));
    // Empty files are enough, since the list is built from file names. "notes.txt" must not
    // appear, and "Bright_Bark" checks that the underscore is shown as a blank.
    for (const char* szName : {"Bright_Bark.xml", "Plain.xml", "notes.txt"})
    {
        QFile cFile(strPackers + "/" + szName);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    }
    {
        QSettings cSettings;
        cSettings.beginGroup("ExportMeshDialog3_gxgame");
        cSettings.setValue("TexturePacking", "Plain");
    }
    CExportMeshDialogGame cDialog(nullptr);
    cDialog.Setup({&m_cModel}, nullptr, "t.gx");
    QComboBox* pList = cDialog.m_pUi->m_pTexturePacking;
    QStringList astrTexts;
    for (int i = 0; i < pList->count(); ++i)
        astrTexts << pList->itemText(i);
    // The installed packers, then the user's, then "New...".
    EXPECT_EQ(astrTexts, QStringList({"Standard", "", "Bright Bark", "Plain", "", "New..."}));
    // The last entry is recognised by its item data, not by its caption. The empty texts in the
    // list above are the separators between the groups.
    EXPECT_EQ(pList->itemData(pList->count() - 1).toString(), "$$$");
    EXPECT_EQ(pList->currentText(), "Plain");
    EXPECT_EQ(cDialog.GetOptions().m_strTexturePacking, "Plain");
    // The caption and the recorded name differ: the user sees "Bright Bark", and the record keeps
    // the file's base name "Bright_Bark", with which the file can be found.
    pList->setCurrentIndex(pList->findText("Bright Bark"));
    EXPECT_EQ(cDialog.GetOptions().m_strTexturePacking, "Bright_Bark");

    // "New..." opens the texture packing editor. Cancelled, the packer chosen before stays; accepted
    // with a name, the new packer is written, listed among the user's and chosen.
    QStringList astrSeen;
    QString strName;
    // Choosing "New..." opens a modal dialog and doesn't return until it is closed, so the answers
    // can't follow it in the code. The timer fires inside the modal event loop and operates
    // whatever window is on top.
    QTimer cAnswer;
    QObject::connect(&cAnswer, &QTimer::timeout,
                     [&]()
                     {
                         // Between windows there is no modal widget and this is null. qobject_cast
                         // passes null through, so neither branch runs and the timer simply tries
                         // again 5 ms later.
                         QWidget* pModal = QApplication::activeModalWidget();
                         if (auto* pEditor = qobject_cast<CTexturePackingDialog*>(pModal))
                         {
                             astrSeen << pEditor->windowTitle();
                             QDialogButtonBox* pButtons = pEditor->findChild<QDialogButtonBox*>("buttonBox");
                             // An empty strName is the signal to cancel; the second half of the
                             // test sets a name to have the editor accepted. The same handler thus
                             // serves both runs.
                             if (strName.isEmpty())
                             {
                                 QTest::mouseClick(pButtons->button(QDialogButtonBox::Cancel),
                                                   Qt::LeftButton);
                                 return;
                             }
                             pEditor->m_pName->setText(strName);
                             QTest::mouseClick(pButtons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                         }
                         else if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
                         {
                             // Title and text are recorded together, separated by a bar, so the
                             // final comparison checks both the message and the order in which the
                             // windows appeared.
                             astrSeen << pBox->windowTitle() + "|" + pBox->text();
                             pBox->accept();
                         }
                     });
    cAnswer.start(5);
    // Returns once the editor has been cancelled by the timer. The selection must then be back on
    // the packer chosen before, not on the "New..." entry.
    pList->setCurrentIndex(pList->count() - 1);
    EXPECT_EQ(pList->currentText(), "Bright Bark");
    EXPECT_EQ(astrSeen, QStringList({"Texture Packing Setup"}));
    EXPECT_FALSE(QFileInfo::exists(strPackers + "/New Texture Packer.xml"));

    astrSeen.clear();
    strName = "Fresh";
    pList->setCurrentIndex(pList->count() - 1);
    // Exactly two windows, in this order: the editor, then the notice with the path of the new
    // file. Any further message would make the list longer and fail the comparison.
    EXPECT_EQ(astrSeen, QStringList({"Texture Packing Setup",
                                     "Texture Packer|New texture packer \"Fresh\" written to\n\n" +
                                         strPackers + "/Fresh.xml"}));
    // A new packer consists of two files; the .fx file is written beside the .xml named in the
    // message.
    EXPECT_TRUE(QFileInfo::exists(strPackers + "/Fresh.fx"));
    EXPECT_EQ(pList->currentText(), "Fresh");
    EXPECT_EQ(cDialog.GetOptions().m_strTexturePacking, "Fresh");
    EXPECT_EQ(pList->itemText(pList->count() - 1), "New...");
    // The handler refers to locals of this test, so it is stopped before the remaining steps and
    // before those locals go away.
    cAnswer.stop();
    // qgetenv gives the same empty result for an unset and an empty variable, so an empty former
    // value is restored by unsetting it.
    if (strOldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", strOldData);
}

// A packer the user saved under an installed packer's name is the one that name finds: the list shows
// the name once, among the user's packers, and choosing it names the user's file.
TEST_F(ExportOptionDialogs, TexturePackerOfTheUserWithAnInstalledNameIsListedOnce)
{
    const QByteArray strOldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_cFiles.filePath("data").toUtf8());
    const QString strPackers =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/texture_packing";
    ASSERT_TRUE(QDir().mkpath(strPackers));
    // The installed packers are found relative to the test program's own folder. The assertion
    // makes sure there really is an installed "Standard", as without it the test would prove
    // nothing about equal names.
    const QString strInstalled = QCoreApplication::applicationDirPath() + "/../texture_packing";
    ASSERT_TRUE(QFileInfo::exists(strInstalled + "/Standard.xml"));
    {
        QFile cFile(strPackers + "/Standard.xml");
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    }
    // Gathers the other installed packers, so that the expected position doesn't depend on how
    // many happen to be installed.
    QStringList astrInstalled;
    for (const QFileInfo& rFile : QDir(strInstalled).entryInfoList({"*.xml"}, QDir::Files))
        if (rFile.completeBaseName() != "Standard")
            astrInstalled << rFile.completeBaseName();

    CExportMeshDialogGame cDialog(nullptr);
    cDialog.Setup({&m_cModel}, nullptr, "t.gx");
    QComboBox* pList = cDialog.m_pUi->m_pTexturePacking;
    QStringList astrValues;
    for (int i = 0; i < pList->count(); ++i)
        astrValues << pList->itemData(i).toString();
    EXPECT_EQ(astrValues.count("Standard"), 1) << astrValues.join(",").toStdString();
    // The one entry stands after the installed packers (and their separator, when there are any).
    const int nStandard = static_cast<int>(astrValues.indexOf("Standard"));
    // With no other installed packer the user's entry is first, at 0. With two others they take 0
    // and 1, the separator takes 2, and "Standard" stands at 2 + 1 = 3.
    EXPECT_EQ(nStandard, astrInstalled.isEmpty() ? 0 : static_cast<int>(astrInstalled.size()) + 1);
    EXPECT_EQ(pList->currentIndex(), nStandard);
    EXPECT_EQ(cDialog.GetOptions().m_strTexturePacking, "Standard");
    EXPECT_EQ(pList->itemText(pList->count() - 1), "New...");

    QFile::remove(strPackers + "/Standard.xml");
    if (strOldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", strOldData);
}

namespace
{
// Stands in for the program with its application folder at "<root>/bin", so that its installed preset
// folder is "<root>/export_to_game_presets". The application that was current before comes back after.
class CAppFolderApp : private TestSupport::SSampleAppDetacher, public CHeadlessApp
{
  public:
    // Only the path text is kept, and the "bin" folder needn't exist: the preset folder is worked
    // out from it as a sibling.
    explicit CAppFolderApp(const QString& strRoot) : m_strFolder((strRoot + "/bin").toStdString()) {}
    // The body of a destructor runs before the base classes are destroyed, so the former
    // application is current again by the time they are taken down.
    ~CAppFolderApp() override { g_pSysApp = m_pPrevious; }
    std::string GetApplicationFolder() override { return m_strFolder; }

  private:
    std::string m_strFolder;
};
} // namespace

// Tests the two ends of the preset button: no preset anywhere, then the installed ones. The user's
// data folder points to a place that was never created, so the developer's own presets can't
// influence either half.
TEST_F(ExportOptionDialogs, ThePresetButtonIsOffWithATipWhenThereIsNoPresetAndOnWithTheShippedOnes)
{
    const QByteArray strOldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_cFiles.filePath("nopresetdata").toUtf8());
    {
        // Neither an installed nor a user preset: the button is off and its tip says how to add one.
        QTemporaryDir cRoot;
        ASSERT_TRUE(cRoot.isValid());
        // Declared before the dialog so that it outlives it, and limited to this block so that the
        // second half sees the former application and its folder again.
        CAppFolderApp cApp(cRoot.path());
        CExportMeshDialogGame cDialog(nullptr);
        cDialog.Setup({&m_cModel}, nullptr, "t.gx", false);
        EXPECT_TRUE(cDialog.PresetEntries().empty());
        EXPECT_FALSE(cDialog.m_pUi->m_pPreset->isEnabled());
        const QString strTip = cDialog.m_pUi->m_pPreset->toolTip();
        EXPECT_TRUE(strTip.contains("No game presets")) << strTip.toStdString();
        EXPECT_TRUE(strTip.contains("export_to_game_presets")) << strTip.toStdString();
    }
    {
        // The program's own folder ships one preset per game format.
        CExportMeshDialogGame cDialog(nullptr);
        cDialog.Setup({&m_cModel}, nullptr, "t.gx", false);
        // A lower bound and not an exact count, so shipping another preset doesn't break the test.
        EXPECT_GE(cDialog.PresetEntries().size(), 4u);
        EXPECT_TRUE(cDialog.m_pUi->m_pPreset->isEnabled());
        EXPECT_TRUE(cDialog.m_pUi->m_pPreset->toolTip().contains("presets installed with the program"));
    }
    if (strOldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", strOldData);
}

// Gives the dialog an empty installed folder and four user files, then checks which are listed,
// under which captions and in which order, and that a listed path can be loaded.
TEST_F(ExportOptionDialogs, GamePresetsAreListedByNameAndLoaded)
{
    // Only the user's presets: the installed folder is empty here.
    QTemporaryDir cRoot;
    ASSERT_TRUE(cRoot.isValid());
    CAppFolderApp cApp(cRoot.path());
    const QByteArray strOldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_cFiles.filePath("presetdata").toUtf8());
    const QString strPresets =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/export_to_game_presets";
    ASSERT_TRUE(QDir().mkpath(strPresets));
    // "My_Engine_" covers both the underscore in the middle and the trailing one, which would
    // otherwise leave a blank at the end of the caption. "alpha" would sort after "Zed" if case
    // mattered, and "notes.txt" has the wrong suffix.
    const std::pair<const char*, const char*> aFiles[] = {
        {"Zed.ini", "[Options]\nTransformFlipX=true\n"},
        {"My_Engine_.ini", "[Options]\nTransformScale=30.48\n"},
        {"alpha.ini", ""},
        {"notes.txt", ""}};
    for (const auto& rFile : aFiles)
    {
        QFile cFile(strPresets + "/" + rFile.first);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(rFile.second);
    }
    CExportMeshDialogGame cDialog(nullptr);
    cDialog.Setup({&m_cModel}, nullptr, "t.gx");
    int nFirstUser = -1;
    const std::vector<std::pair<QString, QString>> vEntries = cDialog.PresetEntries(&nFirstUser);
    QStringList astrCaptions;
    for (const auto& rEntry : vEntries)
        astrCaptions << rEntry.first;
    // Sorted without regard to letter case, suffix dropped, "_" shown as blanks and trimmed.
    EXPECT_EQ(astrCaptions, QStringList({"alpha", "My Engine", "Zed"}));
    // The output is the position of the first user entry. With no installed presets that is 0; the
    // starting value of -1 shows that it was actually set.
    EXPECT_EQ(nFirstUser, 0);
    ASSERT_EQ(vEntries.size(), 3u);
    // Only the caption is prettified. The path keeps the underscores of the real file name,
    // otherwise the load below couldn't find it.
    EXPECT_EQ(vEntries[1].second, strPresets + "/My_Engine_.ini");
    EXPECT_TRUE(LoadExportOptionsFile(cDialog, vEntries[1].second.toStdString()));
    EXPECT_FLOAT_EQ(cDialog.GetOptions().m_fTransformScale, 30.48f);
    if (strOldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", strOldData);
}

// A value a control can't take is reported with its key and leaves that control alone, while the
// usable keys of the same file still apply. The mesh dialog is tested by table and the game dialog
// with one mixed file.
TEST_F(ExportOptionDialogs, OptionValuesTheChoicesCannotTakeAreRefusedByKey)
{
    struct SCase
    {
        const char* m_szText;
        // The lines reported, in reading order; the dialog keeps what it had for each of these keys.
        std::vector<std::string> m_vRefused;
    };
    // The rows mark the edges of the ranges: a unit of 8 is refused and 7 is taken, and an axis of
    // 7 is refused. A negative index, text in place of a number and a blank value are refused as
    // well. The last row has usable values only and expects no warning.
    const SCase aCases[] = {
        {"[Options]\nIncludeVertexBlends=true\n", {"IncludeVertexBlends"}},
        {"[Options]\nGroupHierarchyLevel=-1\nConvertUnit=8\n", {"GroupHierarchyLevel", "ConvertUnit"}},
        {"[Options]\nTransformScale=abc\nFBXAxis=7\nCacheFBXFormat= \n",
         {"TransformScale", "CacheFBXFormat", "FBXAxis"}},
        {"[Options]\nIncludeVertexBlends=2\nConvertUnit=7\nTransformScale=3\n", {}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szText);
        CExportMeshDialog cDialog(nullptr);
        cDialog.Setup(&m_cModel, "tree.fbx");
        // Taken before the load, so that "unchanged" is compared with the dialog's real state and
        // not with assumed defaults.
        const SExportOptions sBefore = cDialog.GetOptions();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(LoadExportOptionsFile(cDialog, WriteOptionFile("r.ini", c.m_szText).toStdString()));
        const std::string strOut = testing::internal::GetCapturedStdout();
        std::string strExpected;
        for (const std::string& strKey : c.m_vRefused)
        {
            EXPECT_NE(strOut.find("[" + strKey + "]"), std::string::npos) << strOut;
            strExpected += "<grovix warning> Export option [" + strKey + "]";
        }
        // Counts the warnings, restarting one character after each hit. Together with the search
        // by key above, this shows that each expected key was reported and that no other one was.
        size_t uiLines = 0;
        for (size_t i = strOut.find("<grovix warning> Export option ["); i != std::string::npos;
             i = strOut.find("<grovix warning> Export option [", i + 1))
            ++uiLines;
        EXPECT_EQ(uiLines, c.m_vRefused.size()) << strOut;
        const SExportOptions s = cDialog.GetOptions();
        // An empty list marks the row whose values must all have been applied, so it is checked
        // against those values and skips the comparison with the earlier state.
        if (c.m_vRefused.empty())
        {
            EXPECT_EQ(s.m_nVertexBlends, 2);
            EXPECT_EQ(s.m_nConvertUnit, 7);
            EXPECT_FLOAT_EQ(s.m_fTransformScale, 3.0f);
            continue;
        }
        // Refused values change nothing.
        EXPECT_EQ(s.m_nVertexBlends, sBefore.m_nVertexBlends);
        EXPECT_EQ(s.m_nGroupHierarchyLevel, sBefore.m_nGroupHierarchyLevel);
        EXPECT_EQ(s.m_nConvertUnit, sBefore.m_nConvertUnit);
        EXPECT_EQ(s.m_nFBXAxis, sBefore.m_nFBXAxis);
        EXPECT_EQ(s.m_nCacheFBXFormat, sBefore.m_nCacheFBXFormat);
        EXPECT_FLOAT_EQ(s.m_fTransformScale, sBefore.m_fTransformScale);
    }

    // The game dialog: an index of -1, a flag read as a channel index, a scale that is no number.
    CExportMeshDialogGame cGame(nullptr);
    cGame.Setup({&m_cModel}, nullptr, "t.xml");
    const SExportOptions sBefore = cGame.GetOptions();
    testing::internal::CaptureStdout();
    // Four keys are unusable and the last one is good. Putting the good key last shows that the
    // refusals before it don't end the reading.
    EXPECT_TRUE(LoadExportOptionsFile(
        cGame, WriteOptionFile("g.ini", "[Options]\nTextureBillboardCount=-1\nColorRed=true\nConvertUnit=99\n"
                                        "TransformScale=x\nTransformFlipX=true\n")
                   .toStdString()));
    const std::string strOut = testing::internal::GetCapturedStdout();
    for (const char* szKey : {"TextureBillboardCount", "ColorRed", "ConvertUnit", "TransformScale"})
        EXPECT_NE(strOut.find(std::string("<grovix warning> Export option [") + szKey + "]"),
                  std::string::npos)
            << strOut;
    const SExportOptions s = cGame.GetOptions();
    EXPECT_EQ(s.m_nTextureBillboardCount, sBefore.m_nTextureBillboardCount);
    EXPECT_EQ(s.m_nColorRed, sBefore.m_nColorRed);
    EXPECT_EQ(s.m_nConvertUnit, sBefore.m_nConvertUnit);
    EXPECT_FLOAT_EQ(s.m_fTransformScale, sBefore.m_fTransformScale);
    // The usable key of the same file applies.
    EXPECT_TRUE(s.m_bTransformFlipX);
}

// Calls the listing function directly with two folders, so neither the environment nor the
// application object has to be replaced. The name "Engine" exists in both folders with a different
// scale, which tells which file was loaded.
TEST_F(ExportOptionDialogs, UserPresetNamedLikeAnInstalledOneLoadsTheUsersFile)
{
    const QString strInstalled = m_cFiles.filePath("installed");
    const QString strUser = m_cFiles.filePath("user");
    ASSERT_TRUE(QDir().mkpath(strInstalled) && QDir().mkpath(strUser));
    const std::pair<QString, const char*> aFiles[] = {
        {strInstalled + "/Engine.ini", "[Options]\nTransformScale=2\n"},
        {strInstalled + "/b_side.ini", ""},
        {strUser + "/Engine.ini", "[Options]\nTransformScale=7\n"},
        {strUser + "/Mine.ini", "[Options]\nTransformScale=9\n"}};
    for (const auto& rFile : aFiles)
    {
        QFile cFile(rFile.first);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(rFile.second);
    }
    int nFirstUser = -1;
    const std::vector<std::pair<QString, QString>> vEntries =
        GamePresetEntries(strInstalled, strUser, &nFirstUser);
    // Installed entries come first and the user's after them, each part sorted without regard to
    // case, which puts "b side" before "Engine". Equal captions are both kept, as their paths
    // differ.
    const std::vector<std::pair<QString, QString>> vExpected = {{"b side", strInstalled + "/b_side.ini"},
                                                                {"Engine", strInstalled + "/Engine.ini"},
                                                                {"Engine", strUser + "/Engine.ini"},
                                                                {"Mine", strUser + "/Mine.ini"}};
    EXPECT_EQ(vEntries, vExpected);
    EXPECT_EQ(nFirstUser, 2);
    // Pairs of list position and expected scale: position 1 is the installed Engine with 2,
    // position 2 the user's Engine with 7, position 3 Mine with 9. Position 0 is an empty file and
    // has no scale to check.
    const std::pair<int, float> aLoads[] = {{1, 2.0f}, {2, 7.0f}, {3, 9.0f}};
    for (const auto& rLoad : aLoads)
    {
        CExportMeshDialogGame cDialog(nullptr);
        cDialog.Setup({&m_cModel}, nullptr, "t.gx");
        ASSERT_TRUE(LoadExportOptionsFile(cDialog, vEntries[rLoad.first].second.toStdString()));
        EXPECT_FLOAT_EQ(cDialog.GetOptions().m_fTransformScale, rLoad.second) << rLoad.first;
    }
}

// Guards against a key that is written but not read back, or the reverse. All values are moved off
// their defaults, written, read into a second record or dialog and written again; the two sets of
// text must be equal.
TEST_F(ExportOptionDialogs, EveryKeyOfBothDialogsTravelsThroughAnOptionFile)
{
    // The mesh key set: every value away from its default (two states, as the grouping keys are one
    // choice written as three flags).
    SExportMeshSettings sFirst;
    // Each state changes only two of the three grouping flags. Value 1 clears the hierarchy flag
    // and sets material, and value 2 sets geometry type instead, so the two states together move
    // all three.
    sFirst.m_nGroupBy = 1;
    sFirst.m_nGroupHierarchyLevel = 4;
    sFirst.m_bInclude3dGeometry = false;
    sFirst.m_bIncludeBones = sFirst.m_bIncludeLeafReferences = sFirst.m_bIncludeBranchSpines = true;
    sFirst.m_nIncludeVertexBlends = 2;
    sFirst.m_nConvertUnit = 5;
    sFirst.m_fTransformScale = 30.48;
    sFirst.m_bTransformSwapYZ = false;
    sFirst.m_bTransformFlipX = sFirst.m_bTransformFlipY = sFirst.m_bTransformFlipZ = true;
    sFirst.m_bTextureFlipV = true;
    sFirst.m_nTextureSaveFormat = 5;
    sFirst.m_nTextureMaxSize = 3;
    sFirst.m_bTextureUnwrapUVs = true;
    sFirst.m_bTextureVariations = false;
    sFirst.m_bTextureFlipOpacity = sFirst.m_bTextureFlipNormalG = sFirst.m_bTextureSkipWriting = true;
    sFirst.m_bAnimationGrowth = sFirst.m_bAnimationWind = sFirst.m_bAnimationWindLoop = true;
    sFirst.m_bAnimationWindGusting = true;
    sFirst.m_nAnimationWindStrengthFrom = 2;
    sFirst.m_fAnimationWindStrength = 0.625;
    sFirst.m_fAnimationFPS = 24.0;
    sFirst.m_fAnimationLength = 12.5;
    sFirst.m_nFBXAxis = 6;
    sFirst.m_nCacheFBXFormat = 2;
    sFirst.m_nCacheAlembicLeafRefs = 1;
    sFirst.m_bCacheFBXCompatible = sFirst.m_bAnimationVelocities = sFirst.m_bCacheFBXFilePerFrame = true;
    sFirst.m_bCacheAlembicExtraAttributes = true;
    sFirst.m_bBonesSmooth = false;
    sFirst.m_bShowSummary = true;
    SExportMeshSettings sSecond = sFirst;
    sSecond.m_nGroupBy = 2;

    // The returned function refers to the record and doesn't copy it, so the record has to live
    // until the writing is done. Here it is used up within the same statement.
    const auto MeshWriter = [](const SExportMeshSettings& rState)
    { return [&rState](QSettings& rSettings) { WriteExportMeshSettings(rSettings, rState); }; };
    const SExportMeshSettings sDefault;
    const std::map<QString, QString> mapDefault =
        WrittenKeys(m_cFiles.filePath("d.ini"), MeshWriter(sDefault));
    EXPECT_EQ(mapDefault.size(), 40u);
    std::set<QString> setChanged;
    for (const SExportMeshSettings* pState : {&sFirst, &sSecond})
    {
        const QString strFile = m_cFiles.filePath("mesh.ini");
        const std::map<QString, QString> mapWritten = WrittenKeys(strFile, MeshWriter(*pState));
        // Starts from defaults, so a key the reader skips would stay at its default and differ in
        // the second writing.
        SExportMeshSettings sRead;
        {
            QSettings cFile(strFile, QSettings::IniFormat);
            cFile.beginGroup("Options");
            ReadExportMeshSettings(cFile, sRead);
        }
        EXPECT_EQ(WrittenKeys(m_cFiles.filePath("back.ini"), MeshWriter(sRead)), mapWritten);
        // Collects keys over both states. at() throws for a key the default record didn't write,
        // so a key set that varies with the values would fail as well.
        for (const auto& rKey : mapWritten)
            if (mapDefault.at(rKey.first) != rKey.second)
                setChanged.insert(rKey.first);
    }
    // Checks the test's own data: a key still at its default would pass the round trip even if it
    // were never read. A newly added option therefore has to be given a different value in sFirst.
    for (const auto& rKey : mapDefault)
        EXPECT_EQ(setChanged.count(rKey.first), 1u) << rKey.first.toStdString() << " never left its default";

    // The game key set: every control of a fresh dialog changed, saved, loaded into another dialog.
    CExportMeshDialogGame cSource(nullptr);
    cSource.Setup({&m_cModel}, nullptr, "t.xml");
    const auto GameWriter = [](CExportMeshDialogGame& rDialog)
    { return [&rDialog](QSettings& rSettings) { rDialog.WriteSettings(rSettings); }; };
    // Taken before any control is touched, as the reference for which keys have changed.
    const std::map<QString, QString> mapGameDefault =
        WrittenKeys(m_cFiles.filePath("gd.ini"), GameWriter(cSource));
    Ui_CExportMeshDialogGame& u = *cSource.m_pUi;
    // The two radio groups are set by hand, since ticking one button changes its neighbours. The
    // flags listed as fixed below need not change and are excused from the later comparison.
    u.m_pLodBillboard->setChecked(true);
    u.m_pAtlasEverything->setChecked(true);
    std::set<QString> setFixed = {"LodHighest", "LodAll", "LodAllBillboard", "AtlasNone", "AtlasNonWrapping"};
    for (const auto& rKey : mapGameDefault)
    {
        const QString strKey = rKey.first;
        // The control is found by its object name, "m_p" followed by the key. The top-down height
        // has a different name and the colour choices belong to the packing popup, so those are
        // mapped by hand. A key with no control reaches the failure at the end of the chain.
        QWidget* pControl = cSource.findChild<QWidget*>("m_p" + strKey);
        if (strKey == "BillboardTopDownHeight")
            pControl = u.m_pTextureBillboardTopDownHeight;
        const std::map<QString, QComboBox*> mapColors = {
            {"ColorRed", cSource.m_pVertexColorPacking->m_pRed},
            {"ColorGreen", cSource.m_pVertexColorPacking->m_pGreen},
            {"ColorBlue", cSource.m_pVertexColorPacking->m_pBlue},
            {"ColorAlpha", cSource.m_pVertexColorPacking->m_pAlpha}};
        if (mapColors.count(strKey) != 0)
            pControl = mapColors.at(strKey);
        if (qobject_cast<QRadioButton*>(pControl) != nullptr)
            continue;
        if (auto* pCheck = qobject_cast<QCheckBox*>(pControl))
            pCheck->setChecked(!pCheck->isChecked());
        else if (auto* pCombo = qobject_cast<QComboBox*>(pControl))
        {
            // The packer lists end with "New...", which opens the editor: never chosen here.
            const int nCount = pCombo->count() - (strKey == "TexturePacking" ? 1 : 0);
            // Moves on to the next entry and wraps from the last to the first. A list with a
            // single usable entry can't change, so its key is excused.
            if (nCount > 1)
                pCombo->setCurrentIndex((pCombo->currentIndex() + 1) % nCount);
            else
                setFixed.insert(strKey);
        }
        else if (auto* pSpin = qobject_cast<QDoubleSpinBox*>(pControl))
            pSpin->setValue(pSpin->value() + 1.5);
        else if (auto* pSlider = qobject_cast<QSlider*>(pControl))
            pSlider->setValue(pSlider->value() == 75 ? 25 : 75);
        else
            ADD_FAILURE() << "no control for the key " << strKey.toStdString();
    }
    const QString strGame = m_cFiles.filePath("game.ini");
    const std::map<QString, QString> mapGame = WrittenKeys(strGame, GameWriter(cSource));
    EXPECT_EQ(mapGame.size(), mapGameDefault.size());
    for (const auto& rKey : mapGame)
    {
        // Makes sure the loop really moved the control behind each key, since an unchanged value
        // would prove nothing when it comes back.
        if (setFixed.count(rKey.first) == 0)
        {
            EXPECT_NE(rKey.second, mapGameDefault.at(rKey.first)) << rKey.first.toStdString();
        }
    }
    // The target has the same extension as the source but still holds its defaults, so equality in
    // the last line shows that the file carried the complete state.
    CExportMeshDialogGame cTarget(nullptr);
    cTarget.Setup({&m_cModel}, nullptr, "t.xml");
    ASSERT_TRUE(LoadExportOptionsFile(cTarget, strGame.toStdString()));
    EXPECT_EQ(WrittenKeys(m_cFiles.filePath("gback.ini"), GameWriter(cTarget)), mapGame);
}

// Stored adjustments that amount to no change must not reach the export as edits. The filter is
// tested alone first and then through the dialog.
TEST_F(ExportOptionDialogs, AtlasAdjustmentsTheExportTakesAreOnlyRealEdits)
{
    const auto Adjust = [](float x, float y, float sx, float sy, float r)
    {
        SAtlasAdjustment a;
        a.m_fX = x;
        a.m_fY = y;
        a.m_fScaleX = sx;
        a.m_fScaleY = sy;
        a.m_fRotation = r;
        return a;
    };
    // The limit lies at 0.00001: "tiny" is off by 0.000009 in every field and is dropped, while
    // "moved" reaches 0.00001 in one field and is kept. One differing field is enough, and the
    // scale is measured from 1, not from 0.
    const TAtlasAdjustments mapStored = {
        {"identity", Adjust(0.0f, 0.0f, 1.0f, 1.0f, 0.0f)},
        {"tiny", Adjust(0.000009f, -0.000009f, 1.000009f, 0.999991f, 0.000009f)},
        {"moved", Adjust(0.00001f, 0.0f, 1.0f, 1.0f, 0.0f)},
        {"turned", Adjust(0.0f, 0.0f, 1.0f, 1.0f, -90.0f)},
        {"scaled", Adjust(0.0f, 0.0f, 1.0f, 0.5f, 0.0f)},
    };
    const TAtlasAdjustments mapEdits = NonIdentityAtlasAdjustments(mapStored);
    std::vector<std::string> vNames;
    for (const auto& rEntry : mapEdits)
        vNames.push_back(rEntry.first);
    // The names come back in alphabetical order, not in the order given above, as the container is
    // sorted by key.
    EXPECT_EQ(vNames, (std::vector<std::string>{"moved", "scaled", "turned"}));
    EXPECT_FLOAT_EQ(mapEdits.at("scaled").m_fScaleY, 0.5f);

    // The dialog hands the export the edits of what it was offered.
    CExportMeshDialogGame cDialog(nullptr);
    cDialog.Setup({&m_cModel}, nullptr, "t.gx");
    cDialog.OfferStoredAdjustments(mapStored);
    EXPECT_EQ(cDialog.GetAtlasAdjustments().size(), 3u);
    // A new offer replaces the former one. If it were added instead, the three edits from before
    // would still be there and the result wouldn't be empty.
    cDialog.OfferStoredAdjustments({{"identity", Adjust(0.0f, 0.0f, 1.0f, 1.0f, 0.0f)}});
    EXPECT_TRUE(cDialog.GetAtlasAdjustments().empty());
}
