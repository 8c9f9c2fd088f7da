// The world-building export command: its form (texts, ranges, layout), the hidden File-menu entry, the
// settings it loads and stores, the file dialog's filter per format, and the hand-over to the model.
#include "MainWindowTestSupport.h"
#include "app/GxfExportDialog.h"
#include "render/TreeWindow.h"
#include "widgets/MessageConsole.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

namespace
{
// What the main window's console shows (its HTML text); empty without a console.
std::string WorldConsoleText(MainWindow& rWindow)
{
    // The console is fetched on each call, so the text covers what has been written up to now. A
    // window without a console gives an empty string, in which a search for a message finds
    // nothing.
    CConsoleView* pConsole = rWindow.GetConsole();
    return pConsole != nullptr ? pConsole->GetHtml() : std::string();
}

// Keeps the items in index order, so comparing the list checks texts, count and order at once. The
// order matters because the settings store an index, not a text.
QStringList WorldComboItems(QComboBox* pCombo)
{
    QStringList astrItems;
    for (int i = 0; i < pCombo->count(); ++i)
        astrItems << pCombo->itemText(i);
    return astrItems;
}

// Gives each test its own main window and temporary folders. The stored settings are reached
// through QSettings, which the tests and the command share.
class WorldBuildingCommandTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_pWindow = MakeMainWindow(true);
        // The scope receives the bare window pointer, so the window has to exist first.
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the scope goes while the window it was given
        // is still alive.
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }
    void OpenSapling()
    {
        const QString strModel = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        ASSERT_NE(m_pWindow->GetCurrentTreeWindow(true), nullptr);
    }
    // Stores the name source and the format as combo indices and the tile as its plain number, in
    // the order in which StoredWorldSettings() returns them.
    static void StoreWorldSettings(int nNameSource, int nTile, int nFormat)
    {
        QSettings cSettings;
        cSettings.setValue("WorldExport_NameSource", nNameSource);
        cSettings.setValue("WorldExport_Tile", nTile);
        cSettings.setValue("WorldExport_Format", nFormat);
    }
    // An absent key reads as -1. The tile cannot be below 1 and both combos start at index 0, so
    // {-1, -1, -1} means that nothing was stored.
    static QList<int> StoredWorldSettings()
    {
        QSettings cSettings;
        return {cSettings.value("WorldExport_NameSource", -1).toInt(),
                cSettings.value("WorldExport_Tile", -1).toInt(),
                cSettings.value("WorldExport_Format", -1).toInt()};
    }

    QTemporaryDir m_cDir;
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    // Declared after the window, so it is also destroyed before it if TearDown has not reset the
    // two.
    std::unique_ptr<CSysAppScope> m_pApp;
};
} // namespace

// Builds the dialog by itself, without a main window or the command, so the values checked are the
// form's own starting values.
TEST(GxfExportDialog, FormTextsRangesAndLayout)
{
    GxfExportDialog cDialog;
    Ui_GxfExportDialog& r = cDialog.m_sForm;
    EXPECT_EQ(cDialog.objectName(), "GxfExportDialog");
    EXPECT_EQ(cDialog.windowTitle(), "World Building Export");
    EXPECT_EQ(cDialog.size(), QSize(275, 125));
    EXPECT_EQ(cDialog.maximumHeight(), 125);
    // QWIDGETSIZE_MAX is Qt's value for no limit: the form can grow in width but not in height.
    EXPECT_EQ(cDialog.maximumWidth(), QWIDGETSIZE_MAX);

    EXPECT_EQ(WorldComboItems(r.m_pwObjectNameSource),
              (QStringList{"Mesh asset filename", "Mesh asset name", "Material name", "Generator name"}));
    // Index 0 is GWA and index 1 is GXF; the tests below choose a format by these numbers.
    EXPECT_EQ(WorldComboItems(r.m_pwFormat), (QStringList{"GWA (ascii v6.0)", "GXF (ascii v5.2)"}));
    EXPECT_EQ(r.m_pwTile->minimum(), 1);
    EXPECT_EQ(r.m_pwTile->maximum(), 100000);
    EXPECT_EQ(r.m_pwObjectNameSource->currentIndex(), 0);
    EXPECT_EQ(r.m_pwTile->value(), 1);
    EXPECT_EQ(r.m_pwFormat->currentIndex(), 0);

    const struct
    {
        const char* pLabel;
        const char* pText;
        QWidget* pField;
        int nRow;
    } aRows[] = {{"label", "Object name source", r.m_pwObjectNameSource, 0},
                 {"label_2", "Tile", r.m_pwTile, 1},
                 {"label_3", "Format", r.m_pwFormat, 2}};
    for (const auto& c : aRows)
    {
        SCOPED_TRACE(c.pLabel);
        QLabel* pLabel = cDialog.findChild<QLabel*>(c.pLabel);
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->text(), c.pText);
        EXPECT_EQ(pLabel->minimumWidth(), 113);
        EXPECT_EQ(r.formLayout->itemAt(c.nRow, QFormLayout::LabelRole)->widget(), pLabel);
        EXPECT_EQ(r.formLayout->itemAt(c.nRow, QFormLayout::FieldRole)->widget(), c.pField);
    }
    EXPECT_EQ(r.formLayout->verticalSpacing(), 3);
    EXPECT_EQ(r.hboxLayout->spacing(), 6);
    EXPECT_EQ(r.okButton->text(), "OK");
    EXPECT_EQ(r.cancelButton->text(), "Cancel");
    // The layout index also counts spacers, so 1 and 2 mean that one other item stands before the
    // two buttons.
    EXPECT_EQ(r.hboxLayout->indexOf(r.okButton), 1);
    EXPECT_EQ(r.hboxLayout->indexOf(r.cancelButton), 2);

    // The buttons close the form.
    r.cancelButton->click();
    EXPECT_EQ(cDialog.result(), QDialog::Rejected);
    r.okButton->click();
    EXPECT_EQ(cDialog.result(), QDialog::Accepted);
}

TEST_F(WorldBuildingCommandTest, HiddenFileMenuEntryCallsTheCommand)
{
    QAction* pAction = m_pWindow->findChild<QAction*>("actionExport_world_building_data");
    ASSERT_NE(pAction, nullptr);
    EXPECT_EQ(pAction->text(), "Export world building data...");
    EXPECT_FALSE(pAction->isVisible());
    QMenu* pFile = m_pWindow->findChild<QMenu*>("menuFile");
    ASSERT_NE(pFile, nullptr);
    const QList<QAction*> lActions = pFile->actions();
    const int nSelected = lActions.indexOf(m_pWindow->findChild<QAction*>("actionExportSelected"));
    // indexOf() answers -1 for a missing action, and the next check would then look at the menu's
    // first entry.
    ASSERT_GE(nSelected, 0);
    // value() gives null past the end of the list, so a missing neighbour fails the check instead
    // of reading out of range.
    EXPECT_EQ(lActions.value(nSelected + 1), pAction);

    // Reached by name, the command shows its form once a tree is open.
    OpenSapling();
    // Has to exist before the trigger, because the form is answered while the command runs.
    CModalAnswerer cAnswerer;
    cAnswerer.m_bCancelOptions = true;
    pAction->trigger();
    // An entry is the dialog's object name and its window title, joined by a bar.
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"GxfExportDialog|World Building Export"});
    // The call by name succeeds only if the slot is known to Qt's meta-object system. The same
    // answerer is still in place, so its count goes from 1 to 2.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), "SlotExportGxf"));
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs.size(), 2);
}

TEST_F(WorldBuildingCommandTest, WithoutATreeNothingIsAsked)
{
    CModalAnswerer cAnswerer;
    m_pWindow->SlotExportGxf();
    EXPECT_TRUE(cAnswerer.m_astrOptionDialogs.isEmpty());
    EXPECT_EQ(StoredWorldSettings(), (QList<int>{-1, -1, -1}));
}

TEST_F(WorldBuildingCommandTest, CancellingTheFormKeepsTheStoredSettings)
{
    OpenSapling();
    // All three values differ from the form's starting values 0, 1 and 0, so seeing them in the
    // form proves that they were loaded.
    StoreWorldSettings(2, 7, 1);
    CModalAnswerer cAnswerer;
    cAnswerer.m_bCancelOptions = true;
    QList<int> lShown;
    // Reads the fields while the form is open. If it never ran, lShown would stay empty and the
    // comparison would fail.
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    {
        auto* pForm = static_cast<GxfExportDialog*>(pDialog);
        lShown = {pForm->m_sForm.m_pwObjectNameSource->currentIndex(), pForm->m_sForm.m_pwTile->value(),
                  pForm->m_sForm.m_pwFormat->currentIndex()};
    };
    m_pWindow->SlotExportGxf();
    EXPECT_EQ(lShown, (QList<int>{2, 7, 1}));
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs.isEmpty());
    EXPECT_EQ(StoredWorldSettings(), (QList<int>{2, 7, 1}));
}

TEST_F(WorldBuildingCommandTest, TheFileFilterFollowsTheFormatAndTheValuesAreStored)
{
    OpenSapling();
    const struct
    {
        int nFormat;
        const char* pOffered;
        const char* pNotOffered;
    } aCases[] = {{1, "Grovix Forest Files (*.gxf)", "*.gwa"},
                  {0, "Grovix World Building Files - ASCII (*.gwa)", "*.gxf"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nFormat);
        // Each round starts without stored values, so the second cannot pass on what the first one
        // left behind.
        QSettings().clear();
        CModalAnswerer cAnswerer; // the file dialog is cancelled
        cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
        {
            auto* pForm = static_cast<GxfExportDialog*>(pDialog);
            pForm->m_sForm.m_pwObjectNameSource->setCurrentIndex(3);
            pForm->m_sForm.m_pwTile->setValue(4);
            pForm->m_sForm.m_pwFormat->setCurrentIndex(c.nFormat);
        };
        m_pWindow->SlotExportGxf();
        // Stops here if no file dialog came up, since the next line reads the first entry.
        ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
        const QString strDialog = cAnswerer.m_astrFileDialogs[0];
        EXPECT_TRUE(strDialog.startsWith("Export World Building Data|")) << strDialog.toStdString();
        EXPECT_TRUE(strDialog.contains(c.pOffered)) << strDialog.toStdString();
        EXPECT_TRUE(strDialog.contains("All Files (*.*)")) << strDialog.toStdString();
        EXPECT_FALSE(strDialog.contains(c.pNotOffered)) << strDialog.toStdString();
        // Cancelled file dialog: the values are stored, nothing is exported.
        EXPECT_EQ(StoredWorldSettings(), (QList<int>{3, 4, c.nFormat}));
        EXPECT_EQ(WorldConsoleText(*m_pWindow).find("Exporting ["), std::string::npos);
    }
}

TEST_F(WorldBuildingCommandTest, AChosenFileIsHandedToTheModelExport)
{
    OpenSapling();
    CModalAnswerer cAnswerer;
    const QString strTarget = m_cDir.filePath("sapling.gxf");
    // With a file name set the file dialog is accepted; left unset, as in the test above, it
    // counts as cancelled.
    cAnswerer.m_strFile = strTarget;
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    { static_cast<GxfExportDialog*>(pDialog)->m_sForm.m_pwFormat->setCurrentIndex(1); };
    m_pWindow->SlotExportGxf();
    const std::string strConsole = WorldConsoleText(*m_pWindow);
    EXPECT_NE(strConsole.find("Exporting [" + strTarget.toStdString() + "]..."), std::string::npos)
        << strConsole;
    EXPECT_NE(strConsole.find("done [exported "), std::string::npos) << strConsole;
    // Only the format was changed in the form, so the name source and the tile are stored with
    // their starting values 0 and 1.
    EXPECT_EQ(StoredWorldSettings(), (QList<int>{0, 1, 1}));
}
