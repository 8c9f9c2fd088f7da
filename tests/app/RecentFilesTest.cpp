/*
 * Checks the recent-file list and the places where it shows, along with dialog start folders, text
 * formatting and cursor reuse. Helper functions are tested first with plain strings; the later
 * tests drive a real MainWindow, mostly through SetCurrentFile, and read the effect back from its
 * menu, its tabs and QSettings. QSettings is the shared state: tests that read recentFileList or
 * FilterDirectories expect those keys to be absent when they begin.
 */
#include "app/RecentFiles.h"
#include "MainWindowTestSupport.h"
#include "app/TextFormat.h"
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Both ends are included, so Numbered(1, 17) gives 17 paths, one more than the list may hold. With
// nFirst above nLast the result is empty.
QStringList Numbered(int nFirst, int nLast)
{
    QStringList astr;
    for (int i = nFirst; i <= nLast; ++i)
        astr << QString("/trees/tree%1.gxm").arg(i);
    return astr;
}

// The recent-file entries of the File menu, in menu order.
QList<QAction*> RecentEntries(MainWindow& cWindow)
{
    QMenu* pFile = cWindow.findChild<QMenu*>("menuFile");
    // The actions stay owned by the window. Call this again after SetCurrentFile instead of
    // reusing an older result, since the menu is rebuilt then.
    QList<QAction*> apEntries;
    // Recent-file entries carry their path; the game-export entries carry a number.
    for (QAction* pAction : pFile->actions())
        if (pAction->data().type() == QVariant::String)
            apEntries << pAction;
    return apEntries;
}
} // namespace

TEST(RecentFileListTest, NewestFirstWithoutDuplicatesAndCapped)
{
    QStringList astrList;
    // Backslashes are turned into slashes before paths are compared. That is why adding
    // "C:/trees/oak.gxm" below moves this entry to the front instead of creating a third one.
    astrList = AddRecentFile(astrList, "C:\\trees\\oak.gxm");
    EXPECT_EQ(astrList, QStringList({"C:/trees/oak.gxm"}));
    astrList = AddRecentFile(astrList, "/trees/elm.gxm");
    astrList = AddRecentFile(astrList, "C:/trees/oak.gxm");
    EXPECT_EQ(astrList, QStringList({"C:/trees/oak.gxm", "/trees/elm.gxm"}));

    astrList.clear();
    for (const QString& strPath : Numbered(1, 17))
        astrList = AddRecentFile(astrList, strPath);
    // Each path goes in at the front, so the 17th pushes tree1 off the end and leaves tree17 down
    // to tree2.
    ASSERT_EQ(astrList.size(), 16);
    EXPECT_EQ(astrList.first(), "/trees/tree17.gxm");
    EXPECT_EQ(astrList.last(), "/trees/tree2.gxm");
    // Reopening an old entry moves it to the front without losing another.
    astrList = AddRecentFile(astrList, "/trees/tree5.gxm");
    EXPECT_EQ(astrList.size(), 16);
    EXPECT_EQ(astrList.first(), "/trees/tree5.gxm");
    EXPECT_EQ(astrList.count("/trees/tree5.gxm"), 1);
    // The old copy of tree5 has to go before the cap is applied. Capping a temporary list of 17
    // entries first would drop tree2.
    EXPECT_EQ(astrList.last(), "/trees/tree2.gxm");

    // Removal takes out every match, not just the first one.
    EXPECT_EQ(RemoveRecentFile({"/a.gxm", "/b.gxm", "/a.gxm"}, "/a.gxm"), QStringList({"/b.gxm"}));
}

TEST(RecentFileListTest, MenuLabels)
{
    EXPECT_EQ(RecentFileLabel(1, "/t/oak.gxm"), "&1 /t/oak.gxm");
    EXPECT_EQ(RecentFileLabel(9, "/t/oak.gxm"), "&9 /t/oak.gxm");
    // Only positions 1 to 9 get a digit as keyboard mnemonic. From 10 on, three blanks stand in
    // for the three characters of "&9 ".
    EXPECT_EQ(RecentFileLabel(10, "/t/oak.gxm"), "   /t/oak.gxm");
    EXPECT_EQ(RecentFileLabel(16, "/t/oak.gxm"), "   /t/oak.gxm");
}

TEST(RecentFileListTest, DialogStartFolders)
{
    // Each row holds two inputs and the two expected results. A folder in the default path wins
    // over the remembered one, which in turn wins over the fallback folder.
    const struct
    {
        const char* pDefault;
        const char* pRemembered;
        // Compared as plain text, not as a resolved path: the samples folder already ends in a
        // slash, so joining a bare file name gives "samples//oak.gxm".
        const char* pOpenStart;
        const char* pSaveStart;
    } asCases[] = {
        // Nothing remembered: samples beside the application folder to open, documents to save.
        {"", "", "/app/bin/../samples/", "/home/docs"},
        {"oak.gxm", "", "/app/bin/../samples//oak.gxm", "/home/docs/oak.gxm"},
        // A remembered folder of the filter.
        {"", "/trees", "/trees", "/trees"},
        {"oak.gxm", "/trees", "/trees/oak.gxm", "/trees/oak.gxm"},
        // A default path with a folder: its folder to open, the path itself to save.
        {"/models/oak.gxm", "/trees", "/models/", "/models/oak.gxm"},
        {"C:\\models\\oak.gxm", "", "C:\\models\\", "C:\\models\\oak.gxm"},
    };
    for (const auto& c : asCases)
    {
        EXPECT_EQ(OpenDialogStartFolder(c.pDefault, c.pRemembered, "/app/bin"), c.pOpenStart) << c.pDefault;
        EXPECT_EQ(SaveDialogStart(c.pDefault, c.pRemembered, "/home/docs"), c.pSaveStart) << c.pDefault;
    }
}

TEST(TextFormatTest, FormatStringGrowsItsBuffer)
{
    const char* pEmpty = "";
    EXPECT_EQ(FormatString(pEmpty), "");
    EXPECT_EQ(FormatString("%d.%d", 9, 3), "9.3");
    const std::string strLong(5000, 'x');
    // The full result has 5002 characters. Comparing all of it catches a cut-off tail, including a
    // lost closing bracket.
    EXPECT_EQ(FormatString("[%s]", strLong.c_str()), "[" + strLong + "]");

    std::string strVersion, strProductLine;
    FormatVersionString(strVersion, strProductLine);
    // The trailing blank belongs to both strings. These literals must change together with the
    // program's version number.
    EXPECT_EQ(strVersion, "9.3.0 ");
    EXPECT_EQ(strProductLine, "Vurudiz 9.3.0 ");
}

class RecentFilesTest : public MainWindowFixture
{
};

TEST_F(RecentFilesTest, MenuListsTheNewestSixteen)
{
    // Passing true gives a window that records files; one made with false stores none, as
    // BatchModeRemembersNothing checks.
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    QAction* pPlaceholder = pWindow->findChild<QAction*>("actionRecentFiles");
    ASSERT_NE(pPlaceholder, nullptr);
    // An empty list shows only the disabled placeholder.
    EXPECT_TRUE(RecentEntries(*pWindow).isEmpty());
    EXPECT_TRUE(pPlaceholder->isVisible());
    EXPECT_FALSE(pPlaceholder->isEnabled());

    for (const QString& strPath : Numbered(1, 17))
        pWindow->SetCurrentFile(strPath);
    // Reading through a separate QSettings object shows that the list is stored while the window
    // is still open, not only when it closes.
    const QStringList astrStored = QSettings().value("recentFileList").toStringList();
    ASSERT_EQ(astrStored.size(), 16);
    EXPECT_EQ(astrStored.first(), "/trees/tree17.gxm");

    const QList<QAction*> apEntries = RecentEntries(*pWindow);
    ASSERT_EQ(apEntries.size(), 16);
    EXPECT_EQ(apEntries[0]->text(), "&1 /trees/tree17.gxm");
    // Index i holds tree(17 - i): index 8 is tree9, the last with a digit, and index 15 is tree2.
    EXPECT_EQ(apEntries[8]->text(), "&9 /trees/tree9.gxm");
    EXPECT_EQ(apEntries[9]->text(), "   /trees/tree8.gxm");
    EXPECT_EQ(apEntries[15]->data().toString(), "/trees/tree2.gxm");
    EXPECT_FALSE(pPlaceholder->isVisible());
    EXPECT_FALSE(pPlaceholder->isEnabled());
    // The entries sit directly before the placeholder.
    QMenu* pFile = pWindow->findChild<QMenu*>("menuFile");
    EXPECT_EQ(pFile->actions().indexOf(apEntries[15]) + 1, pFile->actions().indexOf(pPlaceholder));

    // A long path is shortened in its middle; a rebuild replaces the entries of the last one.
    const QString strLong = "/forest/" + QString(200, 'a') + "/" + QString(200, 'b') + "/tall.gxm";
    // This path has 418 characters. It also becomes the 17th distinct file, so tree2 drops out and
    // the count stays at 16.
    pWindow->SetCurrentFile(strLong);
    const QList<QAction*> apRebuilt = RecentEntries(*pWindow);
    ASSERT_EQ(apRebuilt.size(), 16);
    const QString strLabel = apRebuilt[0]->text();
    EXPECT_TRUE(strLabel.startsWith("&1 /forest/aaa")) << strLabel.toStdString();
    EXPECT_TRUE(strLabel.endsWith("/tall.gxm")) << strLabel.toStdString();
    EXPECT_EQ(strLabel.count("..."), 1);
    EXPECT_LT(QFontMetrics(pFile->font()).horizontalAdvance(strLabel), 300);
    // Only the label is shortened. The action's data keeps the whole path, which could not be
    // recovered from the visible text.
    EXPECT_EQ(apRebuilt[0]->data().toString(), strLong);
    EXPECT_EQ(apRebuilt[1]->text(), "&2 /trees/tree17.gxm");
}

TEST_F(RecentFilesTest, BatchModeRemembersNothing)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    pWindow->SetCurrentFile("/trees/oak.gxm");
    pWindow->UpdateRecentFileMenu();
    // Testing for the key itself is stricter than reading its value, because a stored empty list
    // would fail here too.
    EXPECT_FALSE(QSettings().contains("recentFileList"));
}

TEST_F(RecentFilesTest, SubWindowTitleAndToolTipFollowTheFile)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    QMdiArea* pArea = pWindow->GetMdiArea();
    QMdiSubWindow* pFirst = pArea->addSubWindow(new QWidget);
    pFirst->show();
    pArea->setActiveSubWindow(pFirst);
    // SetCurrentFile labels the active subwindow, so the checks below mean nothing unless
    // activation has worked.
    ASSERT_EQ(pArea->activeSubWindow(), pFirst);

    pWindow->SetCurrentFile("C:\\trees\\oak.gxm");
    // "[*]" is Qt's placeholder for the modified marker; windowTitle() returns it unreplaced.
    EXPECT_EQ(pFirst->windowTitle(), "oak.gxm[*]");
    QTabBar* pTabBar = pArea->findChild<QTabBar*>();
    ASSERT_NE(pTabBar, nullptr);
    // The tool tip keeps the path exactly as passed in, backslashes included, while the stored
    // list holds the form with slashes.
    EXPECT_EQ(pTabBar->tabToolTip(pTabBar->currentIndex()), "C:\\trees\\oak.gxm");
    EXPECT_EQ(QSettings().value("recentFileList").toStringList(), QStringList({"C:/trees/oak.gxm"}));

    // A second file of the same name elsewhere gets the same title; the tool tip tells them apart.
    QMdiSubWindow* pSecond = pArea->addSubWindow(new QWidget);
    pSecond->show();
    pArea->setActiveSubWindow(pSecond);
    pWindow->SetCurrentFile("/other/oak.gxm");
    EXPECT_EQ(pSecond->windowTitle(), "oak.gxm[*]");
    EXPECT_EQ(pTabBar->tabToolTip(pTabBar->currentIndex()), "/other/oak.gxm");

    pWindow->SetCurrentFile("");
    EXPECT_EQ(pSecond->windowTitle(), "New Grovix[*]");
    // An empty path resets the title but adds no entry, so the two files opened before remain.
    EXPECT_EQ(QSettings().value("recentFileList").toStringList().size(), 2);
}

TEST_F(RecentFilesTest, FileDialogsRememberTheFolderOfEachFilter)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strFile = cDir.filePath("oak.gxm");
    {
        // The inner block destroys the QFile, which flushes and closes it before a dialog uses the
        // path.
        QFile cFile(strFile);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("x");
    }
    // The complete filter text serves as the settings key below FilterDirectories, so rewording a
    // filter loses its remembered folder.
    const QString strModels = "Grovix Model Files (*.gxm)";
    const QString strMeshes = "Meshes (*.obj)";
    // absolutePath() resolves the ".." and drops the trailing slash, giving the form in which the
    // dialogs' folders are recorded.
    const QString strSamples = QDir(QCoreApplication::applicationDirPath() + "/../samples/").absolutePath();

    // The dialogs are modal and block the caller, so the answer has to be set before each call
    // that opens one.
    CModalAnswerer cAnswerer;
    // The first dialog starts in the samples folder; the chosen file's folder is remembered.
    cAnswerer.m_strFile = strFile;
    EXPECT_EQ(pWindow->GetOpenFileNameRemembered(pWindow.get(), "Open", strModels, ""), strFile);
    EXPECT_EQ(QSettings().value("FilterDirectories/" + strModels).toString(), cDir.path());
    // The same filter starts there next time; another filter keeps its own folder.
    cAnswerer.m_strFile.clear();
    EXPECT_EQ(pWindow->GetOpenFileNameRemembered(pWindow.get(), "Open", strModels, ""), "");
    EXPECT_EQ(pWindow->GetOpenFileNamesRemembered(pWindow.get(), "Open", strMeshes, ""), QStringList());
    // One folder is recorded per dialog, cancelled ones included. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(cAnswerer.m_astrDialogFolders.size(), 3);
    EXPECT_EQ(cAnswerer.m_astrDialogFolders[0], strSamples);
    EXPECT_EQ(cAnswerer.m_astrDialogFolders[1], cDir.path());
    EXPECT_EQ(cAnswerer.m_astrDialogFolders[2], strSamples);
    // A cancelled dialog remembers nothing.
    EXPECT_FALSE(QSettings().contains("FilterDirectories/" + strMeshes));
}

TEST_F(RecentFilesTest, CursorsAreBuiltOnce)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    QCursor* pRotate = pWindow->GetRotateCursor();
    ASSERT_NE(pRotate, nullptr);
    // Comparing addresses proves that the second call reuses the cursor; an equal-looking new
    // object would fail.
    EXPECT_EQ(pWindow->GetRotateCursor(), pRotate);
    QCursor* pSizeAll = pWindow->GetSizeAllCursor();
    ASSERT_NE(pSizeAll, nullptr);
    EXPECT_NE(pSizeAll, pRotate);
    EXPECT_EQ(pWindow->GetSizeAllCursor(), pSizeAll);
}
