// The program's own open dialog in the main window: File > Open and a double-click on the free
// document area show it, the chosen sample opens, and the platform-dialog preference bypasses it.
#include "MainWindowTestSupport.h"
#include "render/DirectoryView.h"
#include "render/OpenDialog.h"
#include "render/TreeWindow.h"
#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Drives the main window's open command end to end and checks what reaches the MDI area and the
// settings. The fixture copies a sample into a temporary folder and shows a fresh window for each
// test. A test then arms a CModalAnswerer with a file name, triggers the command and reads back
// the dialogs it recorded. The answerer has to exist before the trigger, because the modal dialog
// runs inside that call.
class OpenDialogUserTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_strSample = CopySampleInto(m_cDir.path(), "Sapling.gxm");
        ASSERT_FALSE(m_strSample.isEmpty());
        m_pWindow = MakeMainWindow(true);
        m_pWindow->resize(1200, 900);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    }
    void TearDown() override
    {
        // Also runs when an ASSERT ended SetUp early, so the pointer may still be null; reset()
        // accepts that.
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }
    int TreeCount() const { return static_cast<int>(m_pWindow->GetMdiArea()->subWindowList().size()); }

    // Declared before the window, so the folder outlives it and the open model's files stay in
    // place until the window is gone.
    QTemporaryDir m_cDir;
    QString m_strSample;
    std::unique_ptr<MainWindow> m_pWindow;
};
} // namespace

TEST_F(OpenDialogUserTest, FileOpenShowsTheOwnDialogAndOpensTheChosenModel)
{
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = m_strSample;
    m_pWindow->findChild<QAction*>("actionOpen")->trigger();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].startsWith("Open Grovix Model File|"))
        << cAnswerer.m_astrFileDialogs[0].toStdString();
    ASSERT_EQ(TreeCount(), 1);
    EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true)->GetFileName(), m_strSample.toStdString());
    // The dialog kept the folder among its recent ones and starts there next time.
    EXPECT_EQ(QSettings().value("OpenDialog/Recents").toStringList(), QStringList({m_cDir.path()}));
    // With no file name the answerer cancels the dialog, so the second opening adds a folder entry
    // (index 1) but no tree.
    cAnswerer.m_strFile.clear();
    m_pWindow->findChild<QAction*>("actionOpen")->trigger();
    ASSERT_EQ(cAnswerer.m_astrDialogFolders.size(), 2);
    EXPECT_EQ(cAnswerer.m_astrDialogFolders[1], m_cDir.path());
    EXPECT_EQ(TreeCount(), 1);
}

TEST_F(OpenDialogUserTest, ADoubleClickOnTheFreeAreaOpensOnlyWithTheLeftButton)
{
    CModalAnswerer cAnswerer;
    QWidget* pViewport = m_pWindow->GetMdiArea()->viewport();
    const QPoint cCentre = pViewport->rect().center();
    // The right button goes first, while no subwindow covers the centre and no file is armed: a
    // dialog opened by mistake would be recorded.
    QTest::mouseDClick(pViewport, Qt::RightButton, Qt::NoModifier, cCentre);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs.isEmpty());
    cAnswerer.m_strFile = m_strSample;
    QTest::mouseDClick(pViewport, Qt::LeftButton, Qt::NoModifier, cCentre);
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].startsWith("Open Grovix Model File|"));
    EXPECT_EQ(TreeCount(), 1);
}

TEST_F(OpenDialogUserTest, ThePlatformDialogPreferenceBypassesTheOwnDialog)
{
    m_pWindow->GetPreferences().m_bAlwaysUseNativeFileDialog = true;
    // Declared before the timer whose lambda writes to it; |= keeps a single sighting until the
    // check.
    bool bOwnDialog = false;
    QTimer cWatch;
    QObject::connect(
        &cWatch, &QTimer::timeout,
        [&] { bOwnDialog |= qobject_cast<COpenDialog*>(QApplication::activeModalWidget()) != nullptr; });
    // Must run before trigger(): the timer fires within the modal dialog's own event loop.
    cWatch.start(2);
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = m_strSample;
    m_pWindow->findChild<QAction*>("actionOpen")->trigger();
    EXPECT_FALSE(bOwnDialog);
    // Proves that a dialog did appear, so the false flag above does not merely mean that nothing
    // opened.
    ASSERT_EQ(cAnswerer.m_astrDialogFolders.size(), 1);
    EXPECT_EQ(TreeCount(), 1);
    EXPECT_FALSE(QSettings().contains("OpenDialog/Recents"));
}
