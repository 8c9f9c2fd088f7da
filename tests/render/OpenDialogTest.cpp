// The program's own open dialog: its first use, the settings it keeps, choosing and navigating with
// the mouse and keyboard, the filters, the recent folders and the hand-over to the platform dialog.
#include "render/OpenDialog.h"
#include "render/DirectoryView.h"
#include "widgets/DragSpinBox.h"
#include "widgets/DriveScanner.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// The tests compare this text exactly, so the "/../" stays unresolved: a program in /opt/app gives
// "/opt/app/../samples". Cleaning the path here, or in the dialog alone, would break the
// comparisons.
QString SamplesBookmark()
{
    return QCoreApplication::applicationDirPath() + "/../samples";
}

// Creates or truncates the file but not its folder, so a name such as "B/inner.gxm" needs an
// earlier mkpath. A failed ASSERT leaves this helper only; the calling test runs on.
void Touch(const QString& strPath)
{
    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly)) << strPath.toStdString();
    cFile.write("<Model/>");
}

// Answers the next modal dialog with fnAnswer, polling until one shows.
class CDialogAnswer : public QObject
{
  public:
    // The timer ticks in the event loop that the modal dialog runs, so the object has to exist
    // before the blocking call that opens the dialog and must outlive that call.
    explicit CDialogAnswer(std::function<void(QWidget*)> fnAnswer) : m_fnAnswer(std::move(fnAnswer))
    {
        connect(&m_cTimer, &QTimer::timeout, this,
                [this]
                {
                    QWidget* pModal = QApplication::activeModalWidget();
                    // An open dialog is seen again at every 10 ms tick, so one that already had
                    // its answer is skipped. A different modal dialog that appears later is
                    // answered too, which lets one object serve a chain of two dialogs.
                    if (pModal == nullptr || pModal == m_pLastAnswered)
                        return;
                    m_pLastAnswered = pModal;
                    m_fnAnswer(pModal);
                });
        m_cTimer.start(10);
    }

  private:
    std::function<void(QWidget*)> m_fnAnswer;
    QTimer m_cTimer;
    // Used for comparison alone and not dereferenced, so it may still hold the address of a dialog
    // that has closed.
    QWidget* m_pLastAnswered = nullptr;
};

// Types a path into the dialog's path field and presses Return, as a user would.
void TypePath(COpenDialog* pDialog, const QString& strPath)
{
    // The field already holds the current folder. Selecting its whole text first makes the typed
    // path replace it instead of being inserted into it.
    QLineEdit* pPath = pDialog->GetForm()->m_pCustomPath;
    pPath->selectAll();
    QTest::keyClicks(pPath, strPath);
    QTest::keyClick(pPath, Qt::Key_Return);
}

// Every default settings store of the test lives in a temporary folder.
class OpenDialogTest : public ::testing::Test
{
  protected:
    // Gives each test an empty store of its own, so that a dialog built without prepared values
    // behaves as on first use.
    void SetUp() override
    {
        ASSERT_TRUE(m_cSettings.isValid());
        ASSERT_TRUE(m_cDir.isValid());
        // A default QSettings also falls back to system-wide values, so both scopes are
        // redirected, in both formats. setPath affects only QSettings objects created afterwards,
        // hence its place before the first one.
        for (QSettings::Format eFormat : {QSettings::NativeFormat, QSettings::IniFormat})
            for (QSettings::Scope eScope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(eFormat, eScope, m_cSettings.path());
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }

    // Builds an absolute path with forward slashes. The name may contain subfolders, and nothing
    // checks that the path exists.
    QString PathOf(const QString& strName) const { return QDir(m_cDir.path()).filePath(strName); }
    // Waits until the directory view has listed its folder, after the folder tree's loads have
    // reloaded it (half a second after each burst).
    static void WaitForListing(COpenDialog& cDialog)
    {
        QTimer* pReload = nullptr;
        // The reload timer has no accessor, so it is recognised by its traits: a direct child of
        // the dialog, single-shot, 500 ms. Changing the interval in the dialog means changing it
        // here. Timers owned by child widgets are left out of the search.
        for (QTimer* pTimer : cDialog.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (pTimer->interval() == 500 && pTimer->isSingleShot())
                pReload = pTimer;
        EXPECT_NE(pReload, nullptr);
        // A hang guard only: on a loaded machine the folder tree's loads can keep re-arming the reload.
        QTest::qWait(100);
        // The timer has to run out before the scanner is looked at. In the other order a scan
        // could be seen finished just before the pending reload starts the next one, and the
        // caller would read a list about to be replaced.
        if (pReload != nullptr)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !pReload->isActive(); }, 20000));
        CDirectoryView* pView = cDialog.GetForm()->m_pDirectoryView;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pView->GetDriveScanner()->isRunning(); }, 10000));
        // Runs what is still queued when the scanner stops, so that callers read the view's items
        // after those events.
        QCoreApplication::processEvents();
    }
    // Keeps the order in which the view holds its items, so comparisons with this list check the
    // sorting as well as the filtering.
    static QStringList ListedNames(const COpenDialog& cDialog)
    {
        QStringList aNames;
        for (const SDirectoryItem* pItem : cDialog.GetForm()->m_pDirectoryView->GetItems())
            aNames << QFileInfo(pItem->m_strPath).fileName();
        return aNames;
    }
    // The point is in the view's own coordinates and depends on the current layout, so take it
    // after WaitForListing and again after each change of folder. For an unknown name the test is
    // marked failed and gets a null point, which QTest's mouse functions take as the widget's
    // centre.
    static QPoint CentreOf(const COpenDialog& cDialog, const QString& strName)
    {
        for (const SDirectoryItem* pItem : cDialog.GetForm()->m_pDirectoryView->GetItems())
            if (QFileInfo(pItem->m_strPath).fileName() == strName)
                return pItem->m_rcItem.center();
        ADD_FAILURE() << "no item " << strName.toStdString();
        return QPoint();
    }

    // Kept apart from m_cDir so that the settings files cannot turn up in the folder the dialogs
    // list.
    QTemporaryDir m_cSettings;
    QTemporaryDir m_cDir;
};
} // namespace

TEST_F(OpenDialogTest, FirstUseShowsIconsAndOnlyTheSamplesBookmarkAndSavesItsChoices)
{
    {
        // The inner block destroys the dialog before the store is read below, so the values
        // checked there include whatever it saves up to its end.
        COpenDialog cDialog("Open Model", "Models (*.gxm)", m_cDir.path());
        SOpenDialogForm* f = cDialog.GetForm();
        EXPECT_EQ(cDialog.windowTitle(), "Open Model");
        EXPECT_TRUE(f->m_pViewIcons->isChecked());
        EXPECT_FALSE(f->m_pViewBrowser->isChecked());
        EXPECT_FALSE(f->m_pViewDetailed->isChecked());
        EXPECT_EQ(f->m_pDirectoryView->m_nViewType, CDirectoryView::VIEW_ICONS);
        EXPECT_EQ(f->m_pSort->currentIndex(), 0);
        EXPECT_EQ(f->m_pSort->count(), 6);
        EXPECT_EQ(f->m_pIconSize->value(), 100);
        ASSERT_EQ(f->m_pBookmarks->count(), 1);
        EXPECT_EQ(f->m_pBookmarks->item(0)->text(), "Samples");
        EXPECT_EQ(f->m_pBookmarks->item(0)->data(Qt::UserRole).toString(), SamplesBookmark());
        EXPECT_EQ(f->m_pRecent->count(), 0);
        EXPECT_EQ(f->m_pCustomPath->text(), m_cDir.path());
        EXPECT_EQ(cDialog.GetCurrentPath(), m_cDir.path());
        EXPECT_EQ(f->m_pDirectoryView->m_strPath, m_cDir.path());
        EXPECT_FALSE(f->m_pBack->isEnabled());
        EXPECT_FALSE(f->m_pOpen->isEnabled());
    }
    QSettings cSettings;
    EXPECT_EQ(cSettings.value("OpenDialog/Type").toInt(), 1);
    EXPECT_EQ(cSettings.value("OpenDialog/Sort").toInt(), 0);
    EXPECT_EQ(cSettings.value("OpenDialog/IconSize").toInt(), 100);
    // A bookmark is stored as its name and its path joined by "@@@".
    EXPECT_EQ(cSettings.value("OpenDialog/Bookmarks").toStringList(),
              QStringList({"Samples@@@" + SamplesBookmark()}));
}

TEST_F(OpenDialogTest, StoredChoicesComeBackAndBadBookmarksAreDropped)
{
    {
        QSettings cSettings;
        cSettings.setValue("OpenDialog/Type", 2);
        cSettings.setValue("OpenDialog/Sort", 4);
        cSettings.setValue("OpenDialog/IconSize", 9999);
        // An entry must split at "@@@" into exactly two parts. "broken" gives one and "a@@@b@@@c"
        // three, so both go; "@@@/empty/name" gives two, the first of them empty, and stays. The
        // stored Samples path gives way to the one of the running program.
        cSettings.setValue("OpenDialog/Bookmarks",
                           QStringList({"Samples@@@/old/samples", "Mine@@@" + m_cDir.path(), "broken",
                                        "a@@@b@@@c", "@@@/empty/name"}));
        cSettings.setValue("OpenDialog/Recents", QStringList({"/first", "/second"}));
    }
    {
        COpenDialog cDialog("Open", "", m_cDir.path());
        SOpenDialogForm* f = cDialog.GetForm();
        EXPECT_TRUE(f->m_pViewDetailed->isChecked());
        EXPECT_FALSE(f->m_pViewBrowser->isChecked());
        EXPECT_EQ(f->m_pSort->currentIndex(), 4);
        EXPECT_EQ(f->m_pSort->itemText(4), "Modified");
        EXPECT_EQ(f->m_pDirectoryView->GetDriveScanner()->m_nSortOrder, 4);
        // The stored 9999 is beyond the range of the box and comes back as its upper limit.
        EXPECT_EQ(f->m_pIconSize->value(), 512);
        QStringList aBookmarks;
        for (int i = 0; i < f->m_pBookmarks->count(); ++i)
            aBookmarks << f->m_pBookmarks->item(i)->text() + "=" + f->m_pBookmarks->item(i)->toolTip();
        EXPECT_EQ(aBookmarks,
                  QStringList({"Samples=" + SamplesBookmark(), "Mine=" + m_cDir.path(), "=/empty/name"}));
        ASSERT_EQ(f->m_pRecent->count(), 2);
        // Recents are stored without a closing slash but shown, and kept as item data, with one.
        EXPECT_EQ(f->m_pRecent->item(0)->text(), "/first/");
        EXPECT_EQ(f->m_pRecent->item(1)->data(Qt::UserRole).toString(), "/second/");
    }
    // The store now holds the repaired bookmarks: the two malformed entries are gone and Samples
    // has its current path.
    QSettings cSettings;
    EXPECT_EQ(cSettings.value("OpenDialog/Sort").toInt(), 4);
    EXPECT_EQ(cSettings.value("OpenDialog/Type").toInt(), 2);
    EXPECT_EQ(cSettings.value("OpenDialog/Bookmarks").toStringList(),
              QStringList({"Samples@@@" + SamplesBookmark(), "Mine@@@" + m_cDir.path(), "@@@/empty/name"}));
}

TEST_F(OpenDialogTest, ATypedFileIsChosenWhateverTheFilterAndItsFolderLeadsTheRecents)
{
    Touch(PathOf("notes.txt"));
    Touch(PathOf("oak.gxm"));
    {
        CDialogAnswer cAnswer([&](QWidget* pModal)
                              { TypePath(qobject_cast<COpenDialog*>(pModal), PathOf("notes.txt")); });
        EXPECT_EQ(COpenDialog::GetOpenFileName(nullptr, "Open", "Models (*.gxm)", m_cDir.path()),
                  PathOf("notes.txt"));
    }
    // QSettings objects on the same store share their values within a process, so this one also
    // sees what the later dialogs write.
    QSettings cSettings;
    EXPECT_EQ(cSettings.value("OpenDialog/Recents").toStringList(), QStringList({m_cDir.path()}));
    EXPECT_FALSE(cSettings.value("OpenDialog/Geometry").toByteArray().isEmpty());
    EXPECT_TRUE(cSettings.contains("OpenDialog/LeftSplitter3"));

    // Seventeen distinct folders: the oldest one goes; letter case makes another folder.
    QStringList aRecents;
    for (int i = 0; i < 16; ++i)
        aRecents << QString("/folder%1").arg(i);
    // Differs from the test folder in letter case alone. If the dialog compared without case, it
    // would drop this entry as a duplicate when that folder moves to the front.
    aRecents[3] = m_cDir.path().toUpper();
    cSettings.setValue("OpenDialog/Recents", aRecents);
    {
        CDialogAnswer cAnswer([&](QWidget* pModal)
                              { TypePath(qobject_cast<COpenDialog*>(pModal), PathOf("oak.gxm")); });
        EXPECT_EQ(COpenDialog::GetOpenFileNames(nullptr, "Open", "Models (*.gxm)", m_cDir.path()),
                  QStringList({PathOf("oak.gxm")}));
    }
    // The new folder plus the first 15 of the 16 stored ones makes 16 again, so "/folder15" falls
    // off the end.
    QStringList aExpected = QStringList({m_cDir.path()}) + aRecents.mid(0, 15);
    EXPECT_EQ(cSettings.value("OpenDialog/Recents").toStringList(), aExpected);
    // The same folder again leaves the list as it is.
    {
        CDialogAnswer cAnswer([&](QWidget* pModal)
                              { TypePath(qobject_cast<COpenDialog*>(pModal), PathOf("oak.gxm")); });
        COpenDialog::GetOpenFileName(nullptr, "Open", "Models (*.gxm)", m_cDir.path());
    }
    EXPECT_EQ(cSettings.value("OpenDialog/Recents").toStringList(), aExpected);

    // Cancel and a path naming nothing give nothing and leave the recents alone.
    {
        CDialogAnswer cAnswer(
            [&](QWidget* pModal)
            {
                COpenDialog* pDialog = qobject_cast<COpenDialog*>(pModal);
                TypePath(pDialog, PathOf("missing.gxm"));
                // The missing path must leave the dialog open. This is an EXPECT because a failed
                // ASSERT would return before the click on Cancel, and the blocking call would then
                // have nobody to end it.
                EXPECT_TRUE(pDialog->isVisible());
                QTest::mouseClick(pDialog->GetForm()->m_pCancel, Qt::LeftButton);
            });
        EXPECT_EQ(COpenDialog::GetOpenFileName(nullptr, "Open", "Models (*.gxm)", m_cDir.path()), "");
    }
    EXPECT_EQ(cSettings.value("OpenDialog/Recents").toStringList(), aExpected);
}

TEST_F(OpenDialogTest, DoubleClicksEnterFoldersAndBackAndForwardRetraceThem)
{
    // The folder has to exist before a file can be created in it.
    ASSERT_TRUE(QDir(m_cDir.path()).mkpath("B"));
    Touch(PathOf("B/inner.gxm"));
    Touch(PathOf("top.gxm"));
    COpenDialog cDialog("Open", "Models (*.gxm)", m_cDir.path());
    SOpenDialogForm* f = cDialog.GetForm();
    cDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cDialog));
    WaitForListing(cDialog);
    EXPECT_EQ(ListedNames(cDialog), QStringList({"B", "top.gxm"}));

    QTest::mouseDClick(f->m_pDirectoryView, Qt::LeftButton, Qt::NoModifier, CentreOf(cDialog, "B"));
    WaitForListing(cDialog);
    EXPECT_EQ(f->m_pDirectoryView->m_strPath, PathOf("B"));
    EXPECT_EQ(f->m_pCustomPath->text(), PathOf("B"));
    EXPECT_EQ(cDialog.GetCurrentPath(), PathOf("B"));
    EXPECT_EQ(ListedNames(cDialog), QStringList({"inner.gxm"}));
    // The history is now the start folder, then B, with B current: there is a step back and none
    // forward. Going back swaps the two states, and going forward restores them.
    EXPECT_TRUE(f->m_pBack->isEnabled());
    EXPECT_FALSE(f->m_pForward->isEnabled());
    EXPECT_TRUE(f->m_pUp->isEnabled());

    QTest::mouseClick(f->m_pBack, Qt::LeftButton);
    WaitForListing(cDialog);
    EXPECT_EQ(f->m_pDirectoryView->m_strPath, m_cDir.path());
    EXPECT_FALSE(f->m_pBack->isEnabled());
    EXPECT_TRUE(f->m_pForward->isEnabled());
    QTest::mouseClick(f->m_pForward, Qt::LeftButton);
    WaitForListing(cDialog);
    EXPECT_EQ(f->m_pDirectoryView->m_strPath, PathOf("B"));
    EXPECT_TRUE(f->m_pBack->isEnabled());
    EXPECT_FALSE(f->m_pForward->isEnabled());
    // Up goes to the parent folder.
    QTest::mouseClick(f->m_pUp, Qt::LeftButton);
    WaitForListing(cDialog);
    EXPECT_EQ(f->m_pDirectoryView->m_strPath, m_cDir.path());

    // A double click on a file chooses it.
    QTest::mouseDClick(f->m_pDirectoryView, Qt::LeftButton, Qt::NoModifier, CentreOf(cDialog, "top.gxm"));
    // The dialog was opened with show(), not exec(), so its result can be read directly after the
    // click.
    EXPECT_EQ(cDialog.result(), QDialog::Accepted);
    EXPECT_EQ(cDialog.GetResult(), QStringList({PathOf("top.gxm")}));
}

TEST_F(OpenDialogTest, OpenWithAFolderAmongTheSelectionEntersItAndChoosesNothing)
{
    ASSERT_TRUE(QDir(m_cDir.path()).mkpath("B"));
    Touch(PathOf("one.gxm"));
    Touch(PathOf("two.gxm"));
    COpenDialog cDialog("Open", "Models (*.gxm)", m_cDir.path());
    // Without multiple selection the Ctrl clicks below could not gather several items.
    cDialog.SetMultiple(true);
    SOpenDialogForm* f = cDialog.GetForm();
    cDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cDialog));
    WaitForListing(cDialog);
    QTest::mouseClick(f->m_pDirectoryView, Qt::LeftButton, Qt::NoModifier, CentreOf(cDialog, "one.gxm"));
    QTest::mouseClick(f->m_pDirectoryView, Qt::LeftButton, Qt::ControlModifier, CentreOf(cDialog, "two.gxm"));
    EXPECT_TRUE(f->m_pOpen->isEnabled());
    // Two files: Open chooses both.
    {
        COpenDialog* pDialog = &cDialog;
        EXPECT_EQ(pDialog->GetForm()->m_pDirectoryView->GetSelectedFiles().size(), 2);
    }
    // The selection is now two files and a folder. The folder decides what Open does: the view
    // enters B and the two files are not returned.
    QTest::mouseClick(f->m_pDirectoryView, Qt::LeftButton, Qt::ControlModifier, CentreOf(cDialog, "B"));
    QTest::mouseClick(f->m_pOpen, Qt::LeftButton);
    WaitForListing(cDialog);
    EXPECT_TRUE(cDialog.isVisible());
    EXPECT_TRUE(cDialog.GetResult().isEmpty());
    EXPECT_EQ(f->m_pDirectoryView->m_strPath, PathOf("B"));

    QTest::mouseClick(f->m_pBack, Qt::LeftButton);
    WaitForListing(cDialog);
    // A plain click starts a new selection after the return from B; the Ctrl click then adds the
    // second file.
    QTest::mouseClick(f->m_pDirectoryView, Qt::LeftButton, Qt::NoModifier, CentreOf(cDialog, "one.gxm"));
    QTest::mouseClick(f->m_pDirectoryView, Qt::LeftButton, Qt::ControlModifier, CentreOf(cDialog, "two.gxm"));
    QTest::mouseClick(f->m_pOpen, Qt::LeftButton);
    EXPECT_EQ(cDialog.result(), QDialog::Accepted);
    EXPECT_EQ(cDialog.GetResult(), QStringList({PathOf("one.gxm"), PathOf("two.gxm")}));
}

TEST_F(OpenDialogTest, AllFilesAndTheUserFilterChangeWhatIsListed)
{
    Touch(PathOf("oak.gxm"));
    Touch(PathOf("moss_xq.png"));
    Touch(PathOf("fir_xq.gxm"));
    COpenDialog cDialog("Open", "Models (*.gxm)", m_cDir.path());
    SOpenDialogForm* f = cDialog.GetForm();
    cDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cDialog));
    WaitForListing(cDialog);
    EXPECT_EQ(ListedNames(cDialog), QStringList({"fir_xq.gxm", "oak.gxm"}));
    QTest::mouseClick(f->m_pAllFiles, Qt::LeftButton);
    WaitForListing(cDialog);
    EXPECT_EQ(ListedNames(cDialog), QStringList({"fir_xq.gxm", "moss_xq.png", "oak.gxm"}));
    // Typed in capitals although the names have "_xq": the text is matched anywhere in the name
    // without regard to case.
    QTest::keyClicks(f->m_pwUserFilter, "_XQ");
    WaitForListing(cDialog);
    EXPECT_EQ(ListedNames(cDialog), QStringList({"fir_xq.gxm", "moss_xq.png"}));
    // The second click switches "All Files" off again. Both filters then apply together:
    // moss_xq.png fails the caller's filter and oak.gxm the typed one, which leaves fir_xq.gxm.
    QTest::mouseClick(f->m_pAllFiles, Qt::LeftButton);
    WaitForListing(cDialog);
    EXPECT_EQ(ListedNames(cDialog), QStringList({"fir_xq.gxm"}));
    // The sort box lists again at once.
    f->m_pSort->setCurrentIndex(1);
    f->m_pwUserFilter->selectAll();
    QTest::keyClick(f->m_pwUserFilter, Qt::Key_Backspace);
    WaitForListing(cDialog);
    // With the typed filter emptied both models are back, and sort entry 1 lists them in the
    // reverse of the order seen with entry 0.
    EXPECT_EQ(ListedNames(cDialog), QStringList({"oak.gxm", "fir_xq.gxm"}));
    // The browser view lists again with its labels.
    QTest::mouseClick(f->m_pViewBrowser, Qt::LeftButton);
    WaitForListing(cDialog);
    EXPECT_EQ(f->m_pDirectoryView->m_nViewType, CDirectoryView::VIEW_BROWSER);
    EXPECT_EQ(f->m_pDirectoryView->GetItems().value(0)->m_pLabel->text(), "oak");
}

TEST_F(OpenDialogTest, KeysAndTheWheelOverTheViewScrollIt)
{
    for (int i = 0; i < 60; ++i)
        Touch(PathOf(QString("tree%1.gxm").arg(i, 2, 10, QChar('0'))));
    // Stored before the dialog is built because the constructor reads it. Sixty icons of this size
    // need more height than the 800 by 500 window has, so there is something to scroll.
    QSettings().setValue("OpenDialog/IconSize", 64);
    COpenDialog cDialog("Open", "Models (*.gxm)", m_cDir.path());
    SOpenDialogForm* f = cDialog.GetForm();
    cDialog.resize(800, 500);
    cDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cDialog));
    WaitForListing(cDialog);
    QScrollBar* pBar = f->m_pViewScroll->verticalScrollBar();
    // The scroll area takes the listed items' size once its layout has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->maximum() > 0; }, 5000));
    QTest::keyClick(f->m_pDirectoryView, Qt::Key_End);
    EXPECT_EQ(pBar->value(), pBar->maximum());
    QTest::keyClick(f->m_pDirectoryView, Qt::Key_Home);
    EXPECT_EQ(pBar->value(), 0);
    QTest::keyClick(f->m_pDirectoryView, Qt::Key_PageDown);
    // A page can be longer than the whole scroll range, in which case the bar stops at its
    // maximum.
    EXPECT_EQ(pBar->value(), std::min(pBar->pageStep(), pBar->maximum()));
    QTest::keyClick(f->m_pDirectoryView, Qt::Key_Home);
    const QPoint cPos(20, 20);
    // An angle delta of 120 is one wheel notch, so -240 is two notches down and should move the
    // bar by two single steps from the top, where the Home key has just put it.
    QWheelEvent cWheel(cPos, f->m_pDirectoryView->mapToGlobal(cPos), QPoint(), QPoint(0, -240), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f->m_pDirectoryView, &cWheel);
    EXPECT_EQ(pBar->value(), std::min(2 * pBar->singleStep(), pBar->maximum()));
    // Rules out an empty success: with a single step of zero the comparison above would hold
    // although nothing had scrolled.
    EXPECT_GT(pBar->value(), 0);
}

TEST_F(OpenDialogTest, TheNativeDialogGetsTheCallersFilterInItsSingleOrMultipleForm)
{
    Touch(PathOf("oak.gxm"));
    for (const bool bMultiple : {false, true})
    {
        // Starts with a mode that neither run expects, so the check below fails if the platform
        // dialog does not appear.
        QFileDialog::FileMode eMode = QFileDialog::AnyFile;
        QStringList aFilters;
        // The single-file run rejects the platform dialog and the multiple run accepts a file, so
        // the two rounds cover both outcomes.
        bool bChoose = bMultiple;
        CDialogAnswer cAnswer(
            [&](QWidget* pModal)
            {
                if (COpenDialog* pOpen = qobject_cast<COpenDialog*>(pModal))
                {
                    // "All Files" does not reach the platform dialog. The button is clicked once this
                    // answer has returned, so that the answer can see the platform dialog too.
                    QTest::mouseClick(pOpen->GetForm()->m_pAllFiles, Qt::LeftButton);
                    QTimer::singleShot(
                        0, pOpen,
                        [pOpen] { QTest::mouseClick(pOpen->GetForm()->m_pUseNative, Qt::LeftButton); });
                }
                else if (QFileDialog* pNative = qobject_cast<QFileDialog*>(pModal))
                {
                    eMode = pNative->fileMode();
                    aFilters = pNative->nameFilters();
                    if (!bChoose)
                    {
                        pNative->reject();
                        return;
                    }
                    pNative->selectFile(PathOf("oak.gxm"));
                    // accept() is protected in QFileDialog but public in QDialog. The cast makes
                    // the call compile, and being virtual it still runs the file dialog's own
                    // version.
                    static_cast<QDialog*>(pNative)->accept();
                }
            });
        // The single form returns a string, wrapped here in a list. A cancelled call therefore
        // gives a list with one empty string, not an empty list.
        const QStringList aChosen =
            bMultiple ? COpenDialog::GetOpenFileNames(nullptr, "Open", "Models (*.gxm)", m_cDir.path())
                      : QStringList(
                            {COpenDialog::GetOpenFileName(nullptr, "Open", "Models (*.gxm)", m_cDir.path())});
        EXPECT_EQ(eMode, bMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        EXPECT_EQ(aFilters, QStringList({"Models (*.gxm)"}));
        EXPECT_EQ(aChosen, bMultiple ? QStringList({PathOf("oak.gxm")}) : QStringList({""}));
    }
}

TEST_F(OpenDialogTest, BookmarksAreAddedOpenedAndDeleted)
{
    ASSERT_TRUE(QDir(m_cDir.path()).mkpath("old.trees/B"));
    COpenDialog cDialog("Open", "", PathOf("old.trees"));
    SOpenDialogForm* f = cDialog.GetForm();
    cDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cDialog));
    QTest::mouseClick(f->m_pAddBookmark, Qt::LeftButton);
    ASSERT_EQ(f->m_pBookmarks->count(), 2);
    // The name is the folder's name up to the dot, while the stored path keeps "old.trees" in
    // full.
    EXPECT_EQ(f->m_pBookmarks->item(1)->text(), "old");
    EXPECT_EQ(f->m_pBookmarks->item(1)->data(Qt::UserRole).toString(), PathOf("old.trees"));
    // Enter B, then a click on the bookmark comes back.
    TypePath(&cDialog, PathOf("old.trees/B"));
    EXPECT_EQ(f->m_pDirectoryView->m_strPath, PathOf("old.trees/B"));
    // visualItemRect gives viewport coordinates, so the click goes to the list's viewport and not
    // to the list itself.
    QTest::mouseClick(f->m_pBookmarks->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f->m_pBookmarks->visualItemRect(f->m_pBookmarks->item(1)).center());
    EXPECT_EQ(f->m_pDirectoryView->m_strPath, PathOf("old.trees"));
    EXPECT_TRUE(f->m_pBookmarks->item(1)->flags() & Qt::ItemIsEditable);
    // The Delete key removes the selected bookmark (shortcuts need the active window).
    QApplication::setActiveWindow(&cDialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&cDialog));
    f->m_pBookmarks->setFocus();
    QTest::keyClick(f->m_pBookmarks, Qt::Key_Delete);
    ASSERT_EQ(f->m_pBookmarks->count(), 1);
    EXPECT_EQ(f->m_pBookmarks->item(0)->text(), "Samples");
}
