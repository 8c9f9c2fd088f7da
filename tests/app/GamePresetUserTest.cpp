// The game presets shipped with the program, used as a user does: File > Export To Game on the sapling
// for each format whose dialog offers presets, "Choose game preset...", the format's preset picked from the
// menu. Every format finds its preset, each preset loads without a message and sets the whole option set, and
// Escape out of the preset menu leaves the export dialog open.

#include "MainWindowTestSupport.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "render/TreeWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{
// While it lives, answers the preset menu as the next step says (an entry's caption, or empty for
// Escape) and notes and closes every message box.
class CPresetMenuDriver : public QObject
{
  public:
    CPresetMenuDriver()
    {
        connect(&m_cTimer, &QTimer::timeout, this, &CPresetMenuDriver::Poll);
        m_cTimer.start(10);
    }
    QString m_strChoose;
    QStringList m_astrCaptions;
    QStringList m_astrBoxes;

  private:
    void Poll()
    {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        {
            m_astrBoxes << pBox->windowTitle() + "|" + pBox->text();
            pBox->reject();
            return;
        }
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr || !pMenu->isVisible())
            return;
        m_astrCaptions.clear();
        QAction* pChosen = nullptr;
        for (QAction* pAction : pMenu->actions())
            if (!pAction->isSeparator())
            {
                m_astrCaptions << pAction->text();
                if (!m_strChoose.isEmpty() && pAction->text() == m_strChoose)
                    pChosen = pAction;
            }
        if (pChosen == nullptr)
        {
            QTest::keyClick(pMenu, Qt::Key_Escape);
            return;
        }
        pMenu->setActiveAction(pChosen);
        QTest::keyClick(pMenu, Qt::Key_Return);
    }
    QTimer m_cTimer;
};

// The keys and values of the "Options" section of an option file, as text.
std::map<QString, QString> OptionValues(const QString& strFile)
{
    std::map<QString, QString> mapValues;
    QSettings cFile(strFile, QSettings::IniFormat);
    cFile.beginGroup("Options");
    for (const QString& strKey : cFile.childKeys())
        mapValues[strKey] = cFile.value(strKey).toString();
    return mapValues;
}

class GamePresetUserTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->show();
        const QString strModel = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        ASSERT_NE(m_pWindow->GetCurrentTreeWindow(true), nullptr);
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    QTemporaryDir m_cDir;
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
};
} // namespace

TEST_F(GamePresetUserTest, EveryGameFormatFindsItsPresetWhichLoadsTheWholeOptionSetWithoutAMessage)
{
    const struct
    {
        const char* m_szExtension;
        const char* m_szFilter;
        const char* m_szPreset;
    } aCases[] = {
        {"gx", "Tessary / UnrealEngine (*.gx)", "Tessary UnrealEngine (Legacy wind)"},
        {"gx09", "UnrealEngine (*.gx09)", "UnrealEngine (Games wind)"},
        // The runtime SDK and Lumberyard formats set their own options; their engines' presets serve
        // the interchange files made for them.
        {"fbx", "Autodesk FBX (*.fbx)", "Games (Grovix SDK wind)"},
        {"fbx", "Autodesk FBX (*.fbx)", "Lumberyard"},
    };
    QStringList astrFirstCaptions;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_szExtension);
        QSettings().setValue("ExportMeshDialogGame/Filter", c.m_szFilter);
        // An earlier export of the format, so the first-export reminder stays away.
        QSettings().setValue(QString("ExportMeshDialog3_%1game/TextureSaveFormat").arg(c.m_szExtension),
                             "PNG");
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = m_cDir.filePath(QString("t.") + c.m_szExtension);
        // A format that expects another wind than the tree's asks first; the user goes on.
        cAnswerer.m_strButton = "&Yes";
        cAnswerer.m_bCancelOptions = true;
        bool bSeen = false;
        bool bOpenAfterEscape = false;
        QString strPresetFile;
        std::map<QString, QString> mapLoaded;
        QStringList astrCaptions, astrBoxes;
        cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
        {
            auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog);
            if (pGame == nullptr)
                return;
            bSeen = true;
            QPushButton* pPreset = pGame->m_pUi->m_pPreset;
            ASSERT_TRUE(pPreset->isVisible());
            ASSERT_TRUE(pPreset->isEnabled());
            CPresetMenuDriver cDriver;
            // Escape closes the menu and nothing else.
            QTest::mouseClick(pPreset, Qt::LeftButton);
            QApplication::processEvents();
            bOpenAfterEscape = pGame->isVisible() && pGame->result() == 0;
            // The format's preset, picked from the menu.
            cDriver.m_strChoose = c.m_szPreset;
            QTest::mouseClick(pPreset, Qt::LeftButton);
            astrCaptions = cDriver.m_astrCaptions;
            astrBoxes = cDriver.m_astrBoxes;
            for (const auto& rEntry : pGame->PresetEntries())
                if (rEntry.first == c.m_szPreset)
                    strPresetFile = rEntry.second;
            // What the dialog holds now, written as an option file.
            const QString strWritten = m_cDir.filePath(QString("written_%1.ini").arg(c.m_szExtension));
            {
                QSettings cOut(strWritten, QSettings::IniFormat);
                cOut.beginGroup("Options");
                pGame->WriteSettings(cOut);
            }
            mapLoaded = OptionValues(strWritten);
        };
        m_pWindow->findChild<QAction*>("actionGameExport")->trigger();
        ASSERT_TRUE(bSeen);
        EXPECT_TRUE(bOpenAfterEscape);
        EXPECT_TRUE(astrCaptions.contains(c.m_szPreset)) << astrCaptions.join(", ").toStdString();
        EXPECT_TRUE(astrBoxes.isEmpty()) << astrBoxes.join("\n").toStdString();
        for (const QString& strBox : cAnswerer.m_astrBoxes)
            EXPECT_TRUE(strBox.startsWith("Wind Export|")) << strBox.toStdString();
        // Every key the dialog writes is in the preset, with the value the dialog took from it.
        ASSERT_FALSE(strPresetFile.isEmpty());
        const std::map<QString, QString> mapPreset = OptionValues(strPresetFile);
        ASSERT_GT(mapLoaded.size(), 30u);
        for (const auto& [strKey, strValue] : mapLoaded)
        {
            const auto it = mapPreset.find(strKey);
            if (it == mapPreset.end())
                ADD_FAILURE() << strKey.toStdString() << " is missing from the preset";
            else
                EXPECT_EQ(it->second.toStdString(), strValue.toStdString()) << strKey.toStdString();
        }
        // Every format's dialog offers the same shipped presets.
        if (astrFirstCaptions.isEmpty())
            astrFirstCaptions = astrCaptions;
        EXPECT_EQ(astrCaptions, astrFirstCaptions);
    }
    for (const auto& c : aCases)
        EXPECT_TRUE(astrFirstCaptions.contains(c.m_szPreset)) << c.m_szPreset;
}
