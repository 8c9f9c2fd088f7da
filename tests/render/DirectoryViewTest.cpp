// The thumbnail directory view: its texts, item types and labels, the grid and detailed layouts, the
// mouse, and the thumbnails its loader brings (images, model files, mesh previews).
#include "render/DirectoryView.h"
#include "render/IconLoader.h"
#include "widgets/DriveScanner.h"

#include <FreeImage.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{
// Lists a folder and waits until the view has taken the scanner's last report.
void ListFolder(CDirectoryView& cView, const QString& strPath, const QString& strFilter = QString())
{
    // SetDirectory returns before the listing is complete, so the wait below polls the scanner
    // while events keep being handled.
    cView.SetDirectory(strPath, strFilter);
    // EXPECT and not ASSERT: a scan that takes longer than ten seconds is reported as a failure,
    // yet the calling test goes on with whatever the view holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cView.GetDriveScanner()->isRunning(); }, 10000));
    // The scanner can stop running while its last report still waits in the event queue. Without
    // this extra pass a test could look at a list that lacks its last entries.
    QCoreApplication::processEvents();
}

// Compares the bare file name, case included, and returns the first match or null. The item still
// belongs to the view, so callers must not delete it and should look it up anew after another
// listing.
const SDirectoryItem* FindItem(const CDirectoryView& cView, const QString& strName)
{
    for (const SDirectoryItem* pItem : cView.GetItems())
        if (QFileInfo(pItem->m_strPath).fileName() == strName)
            return pItem;
    return nullptr;
}

// Creates the file or replaces its former content; the bytes reach the disk when cFile closes at
// the end of the function. The ASSERT leaves only this helper, so a test goes on after a failed
// write, with the failure recorded.
void WriteText(const QString& strPath, const QByteArray& aText)
{
    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly)) << strPath.toStdString();
    cFile.write(aText);
}

// Encodes a plain picture in memory. JPEG is lossy even at quality 95, so colours that went
// through here have to be compared with Near and not for equality.
QByteArray Jpeg(const QColor& cColour, int nWidth, int nHeight)
{
    QImage cImage(nWidth, nHeight, QImage::Format_RGB32);
    cImage.fill(cColour);
    QByteArray aData;
    QBuffer cBuffer(&aData);
    cBuffer.open(QIODevice::WriteOnly);
    cImage.save(&cBuffer, "JPG", 95);
    return aData;
}

// A model file holding only a thumbnail record.
void WriteModelWithThumbnail(const QString& strPath, const QByteArray& aJpeg)
{
    // ThumbnailSize holds the number of JPEG bytes before the base64 encoding, not the length of
    // the text. For 8 bytes the record would say 8 while the encoded text has 12 characters.
    WriteText(strPath, "<Model><ThumbnailSize>" + QByteArray::number(aJpeg.size()) +
                           "</ThumbnailSize><Thumbnail>" + aJpeg.toBase64() + "</Thumbnail></Model>");
}

// FreeImage counts rows from the bottom of a picture, as a rule. Passing nYFromTop on unchanged
// works because the loader stores its pictures turned; on an untouched FreeImage bitmap the same
// call would read the mirrored row.
QColor PixelAt(FIBITMAP* pPicture, int nX, int nYFromTop)
{
    RGBQUAD sColour;
    // The picture's first row is its top row.
    EXPECT_TRUE(FreeImage_GetPixelColor(pPicture, static_cast<unsigned>(nX), static_cast<unsigned>(nYFromTop),
                                        &sColour));
    return QColor(sColour.rgbRed, sColour.rgbGreen, sColour.rgbBlue);
}

// Each channel is compared by itself and the limit is inclusive: with a tolerance of 2, a
// background red of 51 accepts 49 to 53.
bool Near(const QColor& a, const QColor& b, int nTolerance)
{
    return std::abs(a.red() - b.red()) <= nTolerance && std::abs(a.green() - b.green()) <= nTolerance &&
           std::abs(a.blue() - b.blue()) <= nTolerance;
}

// Delivers the event synchronously, so the view's handler has finished when this returns and the
// test can check the result at once. A move carries no held button and therefore counts as
// hovering, not dragging. The event may live on the stack because sendEvent does not take it over.
void SendMouse(QWidget* pWidget, QEvent::Type eType, const QPoint& cPos, Qt::MouseButton eButton,
               Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
{
    QMouseEvent cEvent(eType, cPos, pWidget->mapToGlobal(cPos), eButton,
                       eType == QEvent::MouseMove ? Qt::NoButton : eButton, eModifiers);
    QApplication::sendEvent(pWidget, &cEvent);
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder of
// its own, which is removed with its content when the fixture goes.
class DirectoryViewTest : public ::testing::Test
{
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_cDir.isValid()); }
    QString PathOf(const char* szName) const { return QDir(m_cDir.path()).filePath(szName); }
    QTemporaryDir m_cDir;
};
} // namespace

TEST(DirectoryViewTexts, SizesCountUpToGigabytesAndTypesFollowTheSuffix)
{
    // A unit is left only above 1024, not at it: 1024 stays in bytes, while 1536 / 1024 gives
    // 1.5kB. 3670016 is 3.5 * 1048576. Gigabytes are the last unit, so 5 * 2^40 bytes become
    // 5120.0GB. The cast to qint64 comes before the shift, which would overflow an int.
    const struct
    {
        qint64 nBytes;
        const char* szText;
    } asSizes[] = {
        {0, "0.0B"}, {1024, "1024.0B"}, {1536, "1.5kB"}, {3670016, "3.5MB"}, {qint64(5) << 40, "5120.0GB"}};
    for (const auto& c : asSizes)
        EXPECT_EQ(CDirectoryView::ByteSizeText(c.nBytes), c.szText) << c.nBytes;

    QTemporaryDir cDir;
    // None of these files exists: the type comes from the suffix alone, in upper, lower or mixed
    // case. Unknown and absent suffixes both end as TYPE_OTHER.
    const struct
    {
        const char* szName;
        int nType;
    } asTypes[] = {{"a.GXM", SDirectoryItem::TYPE_MODEL},  {"a.gxl", SDirectoryItem::TYPE_MODEL},
                   {"a.Tiff", SDirectoryItem::TYPE_IMAGE}, {"a.exr", SDirectoryItem::TYPE_IMAGE},
                   {"a.hdr", SDirectoryItem::TYPE_IMAGE},  {"a.FBX", SDirectoryItem::TYPE_MESH},
                   {"a.xml", SDirectoryItem::TYPE_MESH},   {"a.gxh", SDirectoryItem::TYPE_MESH},
                   {"a.txt", SDirectoryItem::TYPE_OTHER},  {"noext", SDirectoryItem::TYPE_OTHER}};
    for (const auto& c : asTypes)
        EXPECT_EQ(CDirectoryView::ItemType(cDir.filePath(c.szName)), c.nType) << c.szName;
    // A folder is a folder whatever its name says.
    ASSERT_TRUE(QDir(cDir.path()).mkdir("looks.png"));
    // This entry has to exist on disk, since the image suffix would otherwise decide. The folder
    // check thus takes precedence over the suffix.
    EXPECT_EQ(CDirectoryView::ItemType(cDir.filePath("looks.png")), SDirectoryItem::TYPE_FOLDER);
    // The date text of the detailed view.
    const QString strFile = cDir.filePath("dated.txt");
    WriteText(strFile, "x");
    QFile cFile(strFile);
    // setFileTime needs an open file, and ReadWrite opens it without dropping its content.
    ASSERT_TRUE(cFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        cFile.setFileTime(QDateTime(QDate(2021, 3, 7), QTime(14, 5)), QFileDevice::FileModificationTime));
    // 14:05 is shown on a twelve-hour clock without a leading zero, and two blanks stand before
    // the one-digit day.
    EXPECT_EQ(CDirectoryView::DateText(strFile), "2:05PM  7 Mar 2021");
}

TEST_F(DirectoryViewTest, ItemsFollowTheScannerWithLabelsOfTheirViewType)
{
    ASSERT_TRUE(QDir(m_cDir.path()).mkpath("sub_folder"));
    WriteText(PathOf("my_old_tree.v2.gxm"), "x");
    WriteText(PathOf("sub_folder/inner_leaf.png"), "x");
    CDirectoryView cView;
    cView.resize(400, 300);
    ListFolder(cView, m_cDir.path());
    // Two entries and not three: the initial view type lists the folder itself and does not
    // descend to inner_leaf.png.
    ASSERT_EQ(cView.GetItems().size(), 2);
    // The folder comes first although "my_old_tree" sorts before "sub_folder", so folders precede
    // files whatever their names.
    EXPECT_EQ(cView.GetItems()[0]->m_nType, SDirectoryItem::TYPE_FOLDER);
    EXPECT_EQ(cView.GetItems()[0]->m_pLabel->text(), "sub_folder");
    EXPECT_EQ(cView.GetItems()[1]->m_pLabel->text(), "my_old_tree.v2.gxm");
    EXPECT_EQ(cView.GetItems()[1]->m_strPath, PathOf("my_old_tree.v2.gxm"));
    EXPECT_TRUE(cView.GetItems()[1]->m_bNeedsThumbnail);

    // The browser view lists every file below, labelled without the last suffix and with blanks.
    cView.SetViewType(CDirectoryView::VIEW_BROWSER);
    ListFolder(cView, m_cDir.path());
    QStringList aLabels;
    for (const SDirectoryItem* pItem : cView.GetItems())
        aLabels << pItem->m_pLabel->text();
    // sub_folder is no entry of its own here, only its file is. Of "my_old_tree.v2.gxm" just
    // ".gxm" is cut; the inner dot stays and the underscores turn into blanks.
    EXPECT_EQ(aLabels, QStringList({"inner leaf", "my old tree.v2"}));

    // The sort order waits for the next listing.
    cView.SetSortOrder(1);
    // Still the old order, as SetSortOrder leaves the present items alone. After the listing below
    // the two entries have changed places.
    EXPECT_EQ(cView.GetItems()[0]->m_pLabel->text(), "inner leaf");
    ListFolder(cView, m_cDir.path());
    EXPECT_EQ(cView.GetItems()[0]->m_pLabel->text(), "my old tree.v2");

    // The user filter is part of every listed path.
    cView.m_strUserFilter = "LEAF";
    ListFolder(cView, m_cDir.path());
    ASSERT_EQ(cView.GetItems().size(), 1);
    EXPECT_EQ(cView.GetItems()[0]->m_pLabel->text(), "inner leaf");

    // No path: the drives, as folders labelled with their root.
    cView.m_strUserFilter.clear();
    cView.SetViewType(CDirectoryView::VIEW_ICONS);
    ListFolder(cView, QString());
    ASSERT_FALSE(cView.GetItems().isEmpty());
    EXPECT_EQ(cView.GetItems()[0]->m_nType, SDirectoryItem::TYPE_FOLDER);
    // The expected root is that of a Unix-like system, where the file system has a single root
    // directory.
    EXPECT_EQ(cView.GetItems()[0]->m_pLabel->text(), "/");
}

TEST_F(DirectoryViewTest, GridCellsFollowTheWidthAndLongLabelsWrapWhole)
{
    WriteText(PathOf("a.txt"), "x");
    // The name has 2 + 80 + 4 = 86 characters and no blank, so the label cannot wrap at a word
    // boundary. The check on the label's text below counts the same 86.
    WriteText(PathOf("b_" + QByteArray(80, 'x') + ".txt"), "x");
    WriteText(PathOf("c.txt"), "x");
    CDirectoryView cView;
    cView.resize(300, 200);
    ListFolder(cView, m_cDir.path());
    ASSERT_EQ(cView.GetItems().size(), 3);
    // A reference to the view's own list. Changing the icon size moves these same items, so the
    // loops below read the new rectangles through it without fetching the list again.
    const QList<SDirectoryItem*>& aItems = cView.GetItems();
    // The margin is measured on the first item rather than written as a number. The first column
    // starts at 0, so the item's left edge is the margin itself.
    const int nMargin = aItems[0]->m_rcItem.left();

    // Icon size 100 in 300 pixels: three columns of 100, one row.
    cView.SetIconSize(100);
    EXPECT_EQ(cView.m_nRowCount, 1);
    for (int i = 0; i < 3; ++i)
    {
        // Column i begins at i * 100 and the item is inset by the margin on both sides. The third
        // item thus starts at 200 + margin and is 100 - 2 * margin wide.
        EXPECT_EQ(aItems[i]->m_rcItem.left(), i * 100 + nMargin);
        EXPECT_EQ(aItems[i]->m_rcItem.width(), 100 - 2 * nMargin);
    }
    // The long name is shown whole: its item is taller than its neighbours'.
    EXPECT_GT(aItems[1]->m_rcItem.height(), aItems[0]->m_rcItem.height());
    EXPECT_EQ(aItems[1]->m_pLabel->text().size(), 86);
    EXPECT_GT(aItems[1]->m_pLabel->lineCount(), 1);
    // The tallest item of the last row sets the height of the whole view, so the wrapped label is
    // not cut off at the bottom.
    EXPECT_EQ(cView.minimumHeight(), aItems[1]->m_rcItem.bottom());

    // An icon size wider than the view gives one column as wide as the view.
    cView.SetIconSize(500);
    // 500 does not fit into 300, so there is one column and the three items take three rows. The
    // cell shrinks to the 300 pixels available.
    EXPECT_EQ(cView.m_nRowCount, 3);
    EXPECT_EQ(aItems[2]->m_rcItem.left(), nMargin);
    EXPECT_EQ(aItems[0]->m_rcItem.width(), 300 - 2 * nMargin);
    // Rows must not overlap even though the row above holds the tall item.
    EXPECT_GT(aItems[2]->m_rcItem.top(), aItems[1]->m_rcItem.bottom());
    // A view narrower than 32 pixels still gets 32-pixel cells.
    cView.resize(20, 200);
    cView.UpdateLayout(); // a hidden widget gets its resize event only when shown
    EXPECT_EQ(aItems[0]->m_rcItem.width(), 32 - 2 * nMargin);
    // An empty view needs no height.
    cView.ClearItems(false);
    // Clearing the items and computing the height are separate steps; the layout has to run before
    // the minimum height is read.
    cView.UpdateLayout();
    EXPECT_EQ(cView.minimumHeight(), 0);
}

TEST_F(DirectoryViewTest, DetailedRowsTakeAQuarterOfTheIconSizeWithinLimits)
{
    for (const char* szName : {"a.txt", "b.txt", "c.txt"})
        WriteText(PathOf(szName), "x");
    CDirectoryView cView;
    cView.resize(500, 200);
    cView.SetViewType(CDirectoryView::VIEW_DETAILED);
    ListFolder(cView, m_cDir.path());
    ASSERT_EQ(cView.GetItems().size(), 3);
    // The row height is a quarter of the icon size, held between 16 and 256: 32 / 4 = 8 is raised
    // to 16, 100 gives 25, 400 gives 100, and 2000 / 4 = 500 is cut to 256.
    const struct
    {
        int nIconSize, nRowHeight;
    } asCases[] = {{32, 16}, {100, 25}, {400, 100}, {2000, 256}};
    for (const auto& c : asCases)
    {
        cView.SetIconSize(c.nIconSize);
        EXPECT_EQ(cView.m_nRowCount, 3);
        for (int i = 0; i < 3; ++i)
        {
            const QRect& rc = cView.GetItems()[i]->m_rcItem;
            EXPECT_EQ(rc.height(), c.nRowHeight) << c.nIconSize;
            // Unlike grid cells, rows span the full width of the view without a side margin.
            EXPECT_EQ(rc.width(), 500);
            if (i > 0)
            {
                // QRect::bottom() is top + height - 1. A 25-pixel row at top 0 has its bottom at
                // 24, so the next row must start at 29 or lower, which leaves at least four free
                // pixels.
                EXPECT_GT(rc.top(), cView.GetItems()[i - 1]->m_rcItem.bottom() + 4);
            }
        }
    }
}

TEST_F(DirectoryViewTest, MouseSelectsTogglesAndOpens)
{
    for (const char* szName : {"a.txt", "b.txt", "c.txt"})
        WriteText(PathOf(szName), "x");
    CDirectoryView cView;
    cView.resize(300, 200);
    cView.SetIconSize(100);
    ListFolder(cView, m_cDir.path());
    ASSERT_EQ(cView.GetItems().size(), 3);
    const QList<SDirectoryItem*>& aItems = cView.GetItems();
    // The centres are copied as points before the view changes its height. They stay valid because
    // the width, which decides the columns, remains 300.
    const QPoint cA = aItems[0]->m_rcItem.center();
    const QPoint cB = aItems[1]->m_rcItem.center();
    // Lies 50 pixels below the lowest item. The resize that follows adds 100 pixels under the
    // items, which puts the point inside the view but on no item.
    const QPoint cEmpty(150, cView.minimumHeight() + 50);
    cView.resize(300, cView.minimumHeight() + 100);
    // Both spies start after the listing, so the counts below cover just the mouse events of this
    // test.
    QSignalSpy cSelection(&cView, &CDirectoryView::SelectionChanged);
    QSignalSpy cOpened(&cView, &CDirectoryView::SetPath);

    SendMouse(&cView, QEvent::MouseButtonPress, cA, Qt::LeftButton);
    EXPECT_EQ(cView.GetSelectedFiles(), QStringList({PathOf("a.txt")}));
    // Without multiple selection Ctrl changes nothing: the press selects b only.
    SendMouse(&cView, QEvent::MouseButtonPress, cB, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(cView.GetSelectedFiles(), QStringList({PathOf("b.txt")}));
    cView.SetMultipleSelection(true);
    SendMouse(&cView, QEvent::MouseButtonPress, cA, Qt::LeftButton, Qt::ControlModifier);
    // The files come in the order of the items, not of the clicks: b was selected first, yet a is
    // named first.
    EXPECT_EQ(cView.GetSelectedFiles(), QStringList({PathOf("a.txt"), PathOf("b.txt")}));
    // A Ctrl double click toggles like a press and opens nothing.
    SendMouse(&cView, QEvent::MouseButtonDblClick, cB, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(cView.GetSelectedFiles(), QStringList({PathOf("a.txt")}));
    EXPECT_EQ(cOpened.count(), 0);
    // A plain double click selects only the item and announces it.
    SendMouse(&cView, QEvent::MouseButtonPress, cB, Qt::LeftButton, Qt::ControlModifier);
    SendMouse(&cView, QEvent::MouseButtonDblClick, cB, Qt::LeftButton);
    EXPECT_EQ(cView.GetSelectedFiles(), QStringList({PathOf("b.txt")}));
    ASSERT_EQ(cOpened.count(), 1);
    EXPECT_EQ(cOpened[0][0].toString(), PathOf("b.txt"));
    // A press on empty space clears the selection; every press is announced, the toggling double
    // click too, the opening one not.
    SendMouse(&cView, QEvent::MouseButtonPress, cEmpty, Qt::RightButton);
    EXPECT_TRUE(cView.GetSelectedFiles().isEmpty());
    // The six are the presses on a and b, the Ctrl press on a, the Ctrl double click on b, the
    // Ctrl press on b and the press on empty space. The plain double click shows up in cOpened
    // instead.
    EXPECT_EQ(cSelection.count(), 6);

    // The tool tip names the item under the pointer and goes over empty space.
    SendMouse(&cView, QEvent::MouseMove, cA, Qt::NoButton);
    const QStringList aTip = cView.toolTip().split("\n");
    // Four lines: the name, the full path, one line that is not compared here, and the size. The
    // file holds a single byte, hence 1.0B.
    ASSERT_EQ(aTip.size(), 4);
    EXPECT_EQ(aTip[0], "a.txt");
    EXPECT_EQ(aTip[1], PathOf("a.txt"));
    EXPECT_EQ(aTip[3], "1.0B");
    SendMouse(&cView, QEvent::MouseMove, cEmpty, Qt::NoButton);
    EXPECT_TRUE(cView.toolTip().isEmpty());
}

TEST_F(DirectoryViewTest, ContextMenuOpensTheItemOrGoesToItsFolder)
{
    ASSERT_TRUE(QDir(m_cDir.path()).mkpath("deep"));
    WriteText(PathOf("deep/leaf.txt"), "x");
    CDirectoryView cView;
    cView.resize(300, 300);
    cView.SetViewType(CDirectoryView::VIEW_BROWSER);
    ListFolder(cView, m_cDir.path());
    ASSERT_EQ(cView.GetItems().size(), 1);
    cView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cView));
    const QPoint cPos = cView.GetItems()[0]->m_rcItem.center();
    QSignalSpy cOpened(&cView, &CDirectoryView::SetPath);
    // The choice is the number stored in the data of the menu's action: 0 opens the item itself, 1
    // goes to the folder that holds it.
    for (const int nChoice : {0, 1})
    {
        QStringList aEntries;
        // The timer must be started before the click. The menu keeps control while it is open, so
        // the code that answers it has to run from the menu's own event loop. Capturing by
        // reference is fine because aEntries lives until the end of this round.
        QTimer::singleShot(200,
                           [&]
                           {
                               QMenu* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                               // If no menu is up, aEntries stays empty and the comparison at the
                               // end of the round fails.
                               if (pMenu == nullptr)
                                   return;
                               for (QAction* pAction : pMenu->actions())
                               {
                                   aEntries << pAction->text();
                                   // Marks the wanted entry while the loop goes on collecting the
                                   // texts; the Return key afterwards triggers the marked entry
                                   // and closes the menu.
                                   if (pAction->data().toInt() == nChoice)
                                       pMenu->setActiveAction(pAction);
                               }
                               QTest::keyClick(pMenu, Qt::Key_Return);
                           });
        SendMouse(&cView, QEvent::MouseButtonPress, cPos, Qt::RightButton);
        SendMouse(&cView, QEvent::MouseButtonRelease, cPos, Qt::RightButton);
        EXPECT_EQ(aEntries, QStringList({"Open", "Go to directory"}));
    }
    // One signal per round, in the order of the choices: the file's path first, then the path of
    // its folder.
    ASSERT_EQ(cOpened.count(), 2);
    EXPECT_EQ(cOpened[0][0].toString(), PathOf("deep/leaf.txt"));
    EXPECT_EQ(cOpened[1][0].toString(), PathOf("deep"));
}

TEST(IconLoaderTest, PicturesBecome512OnTheLongerSideWith32Bits)
{
    // The longer side becomes 512 and the other follows in proportion, rounded down: 30 x 90 gives
    // 30 * 512 / 90 = 170.67, so 170. Small pictures are enlarged and big ones reduced alike. An
    // expected width of 0 marks a picture type that is refused.
    const struct
    {
        int nWidth, nHeight, nBits;
        FREE_IMAGE_TYPE eType;
        int nExpectedWidth, nExpectedHeight;
    } asCases[] = {{100, 50, 24, FIT_BITMAP, 512, 256},    {2048, 1024, 8, FIT_BITMAP, 512, 256},
                   {512, 512, 32, FIT_BITMAP, 512, 512},   {30, 90, 32, FIT_BITMAP, 170, 512},
                   {1000, 1000, 24, FIT_BITMAP, 512, 512}, {64, 64, 32, FIT_FLOAT, 0, 0}};
    for (const auto& c : asCases)
    {
        // FreeImage_Allocate makes standard bitmaps only; the float picture needs the variant that
        // takes a type.
        FIBITMAP* pSource = c.eType == FIT_BITMAP
                                ? FreeImage_Allocate(c.nWidth, c.nHeight, c.nBits)
                                : FreeImage_AllocateT(c.eType, c.nWidth, c.nHeight, c.nBits);
        ASSERT_NE(pSource, nullptr);
        // The source is handed over with this call: the test does not touch or unload it
        // afterwards, whether a picture or null comes back. The result belongs to the caller.
        FIBITMAP* pPicture = CIconLoader::NormalizePicture(pSource);
        if (c.nExpectedWidth == 0)
        {
            EXPECT_EQ(pPicture, nullptr);
            continue;
        }
        ASSERT_NE(pPicture, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(pPicture), unsigned(c.nExpectedWidth)) << c.nWidth << "x" << c.nHeight;
        EXPECT_EQ(FreeImage_GetHeight(pPicture), unsigned(c.nExpectedHeight)) << c.nWidth << "x" << c.nHeight;
        EXPECT_EQ(FreeImage_GetBPP(pPicture), 32u);
        FreeImage_Unload(pPicture);
    }
    // Rows are turned so that the first row in memory is the image's top row.
    QTemporaryDir cDir;
    // The picture already has its final size, so no scaling blurs the border between red and blue,
    // and PNG keeps the colours exact. Were the rows left bottom-up, row 10 would read blue and
    // row 500 red.
    QImage cImage(512, 512, QImage::Format_RGB32);
    cImage.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 512; ++x)
            cImage.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(cImage.save(cDir.filePath("top_red.png")));
    FIBITMAP* pLoaded = CIconLoader::LoadPicture(cDir.filePath("top_red.png"));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(PixelAt(pLoaded, 10, 10), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(pLoaded, 10, 500), QColor(0, 0, 255));
    FreeImage_Unload(pLoaded);
    // Files FreeImage cannot read give nothing.
    WriteText(cDir.filePath("broken.png"), "not an image");
    EXPECT_EQ(CIconLoader::LoadPicture(cDir.filePath("broken.png")), nullptr);
}

TEST(IconLoaderTest, MeshFilesAreReadUpTo32MiB)
{
    QTemporaryDir cDir;
    const QByteArray aTriangle = "v 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1\n";
    // A comment line of exactly 1024 bytes (1 + 1022 + 1), which adds size to the file but no
    // geometry.
    const QByteArray aLine = "#" + QByteArray(1022, ' ') + "\n";
    // The limit itself and one byte more, to show that the limit is inclusive.
    for (const qint64 nSize : {CIconLoader::c_nMaxMeshFileSize, CIconLoader::c_nMaxMeshFileSize + 1})
    {
        const QString strPath = cDir.filePath(QString("mesh%1.obj").arg(nSize));
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(aTriangle);
        while (cFile.size() + aLine.size() <= nSize)
            cFile.write(aLine);
        // Fills the rest, less than one full line, with blanks so that the size is met to the
        // byte. The triangle at the start makes such a rest necessary.
        cFile.write(QByteArray(static_cast<int>(nSize - cFile.size()), ' '));
        // Closing writes out what is still buffered; the size check and the loader open the file
        // by its path.
        cFile.close();
        ASSERT_EQ(QFileInfo(strPath).size(), nSize);
        CIconLoader cLoader;
        SIconRequest sRequest;
        sRequest.m_strPath = strPath;
        cLoader.LoadIcon(sRequest);
        EXPECT_EQ(sRequest.m_pMesh != nullptr, nSize == CIconLoader::c_nMaxMeshFileSize) << nSize;
        // For a mesh the loader returns geometry and no picture; drawing the preview is a separate
        // step.
        EXPECT_EQ(sRequest.m_pImage, nullptr);
        // The mesh belongs to the caller. Deleting the null pointer of the refused file has no
        // effect.
        delete sRequest.m_pMesh;
    }
}

TEST_F(DirectoryViewTest, ThumbnailsReplaceTheTypeIconsOfImagesModelsAndMeshes)
{
    QImage cImage(100, 50, QImage::Format_RGB32);
    cImage.fill(Qt::green);
    ASSERT_TRUE(cImage.save(PathOf("leaf.png")));
    // Embedded thumbnails, one overruled by its side file.
    WriteModelWithThumbnail(PathOf("embedded.gxm"), Jpeg(Qt::blue, 64, 32));
    WriteModelWithThumbnail(PathOf("tree.old.gxm"), Jpeg(Qt::blue, 64, 32));
    // The side file is named after the model without its last suffix, so "tree.old.gxm" looks for
    // "Thumb_tree.old.jpg". It differs from the embedded picture in colour and in shape, square
    // against two to one, so a mix-up shows in both checks below.
    WriteText(PathOf("Thumb_tree.old.jpg"), Jpeg(Qt::red, 40, 40));
    WriteText(PathOf("bare.gxm"), "<Model><ThumbnailSize>0</ThumbnailSize></Model>");
    // Announces 5000 bytes but carries a much smaller JPEG; such a record must leave the model
    // with its type icon.
    WriteText(PathOf("short.gxm"), "<Model><ThumbnailSize>5000</ThumbnailSize><Thumbnail>" +
                                       Jpeg(Qt::blue, 8, 8).toBase64() + "</Thumbnail></Model>");
    // A right-angled triangle with its legs along +X and +Z, seen from above.
    WriteText(PathOf("corner.obj"),
              "v 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nvn 0 1 0\nvn 0 1 0\nf 1//1 2//2 3//3\n");
    // Three equal points and no normals: a mesh whose size is zero in all directions, which the
    // preview must be able to scale.
    WriteText(PathOf("point.obj"), "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n");
    WriteText(PathOf("notes.txt"), "x");

    CDirectoryView cView;
    cView.resize(700, 400);
    cView.SetIconSize(90);
    cView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cView));
    ListFolder(cView, m_cDir.path());
    // Nine files were written but eight are listed: the side file Thumb_tree.old.jpg does not
    // appear as an entry.
    ASSERT_EQ(cView.GetItems().size(), 8);
    // A load that fails must also clear m_bNeedsThumbnail, or bare.gxm and short.gxm would hold up
    // the wait until it times out. Entries of TYPE_OTHER are left out, as no thumbnail is expected
    // for them.
    auto Settled = [&]
    {
        for (const SDirectoryItem* pItem : cView.GetItems())
            if (pItem->m_bNeedsThumbnail && pItem->m_nType != SDirectoryItem::TYPE_OTHER)
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(Settled, 20000));

    const QColor cBackground(51, 76, 102);
    // Success shows as a change of the type to TYPE_THUMBNAIL; a failed load keeps TYPE_MODEL. A
    // width of 0 marks entries that must have no picture.
    struct
    {
        const char* szName;
        int nType;
        int nWidth, nHeight;
    } asCases[] = {{"leaf.png", SDirectoryItem::TYPE_THUMBNAIL, 512, 256},
                   {"embedded.gxm", SDirectoryItem::TYPE_THUMBNAIL, 512, 256},
                   {"tree.old.gxm", SDirectoryItem::TYPE_THUMBNAIL, 512, 512},
                   {"bare.gxm", SDirectoryItem::TYPE_MODEL, 0, 0},
                   {"short.gxm", SDirectoryItem::TYPE_MODEL, 0, 0},
                   {"corner.obj", SDirectoryItem::TYPE_THUMBNAIL, 512, 512},
                   {"point.obj", SDirectoryItem::TYPE_THUMBNAIL, 512, 512},
                   {"notes.txt", SDirectoryItem::TYPE_OTHER, 0, 0}};
    for (const auto& c : asCases)
    {
        const SDirectoryItem* pItem = FindItem(cView, c.szName);
        ASSERT_NE(pItem, nullptr) << c.szName;
        EXPECT_EQ(pItem->m_nType, c.nType) << c.szName;
        if (c.nWidth == 0)
        {
            EXPECT_EQ(pItem->m_pThumbnail, nullptr) << c.szName;
            continue;
        }
        ASSERT_NE(pItem->m_pThumbnail, nullptr) << c.szName;
        EXPECT_EQ(FreeImage_GetWidth(pItem->m_pThumbnail), unsigned(c.nWidth)) << c.szName;
        EXPECT_EQ(FreeImage_GetHeight(pItem->m_pThumbnail), unsigned(c.nHeight)) << c.szName;
    }
    // The point is the centre of the 512 x 256 picture. A tolerance of 40 absorbs the JPEG loss,
    // while red and blue lie 255 apart and cannot be confused.
    EXPECT_TRUE(Near(PixelAt(FindItem(cView, "embedded.gxm")->m_pThumbnail, 256, 128), Qt::blue, 40));
    // The side file wins over the embedded picture.
    EXPECT_TRUE(Near(PixelAt(FindItem(cView, "tree.old.gxm")->m_pThumbnail, 256, 256), Qt::red, 40));
    // The preview shows +X to the right and +Z up: the triangle fills the lower left, not the upper right.
    FIBITMAP* pCorner = FindItem(cView, "corner.obj")->m_pThumbnail;
    // The two inner points mirror each other about the centre at 256: (154, 358) is 102 left and
    // below, inside the triangle, and (358, 154) is 102 right and above, beyond its long side. The
    // lit colour is not fixed, so the inside is merely required to differ from the background.
    EXPECT_TRUE(Near(PixelAt(pCorner, 3, 3), cBackground, 2));
    EXPECT_FALSE(Near(PixelAt(pCorner, 154, 358), cBackground, 10));
    EXPECT_TRUE(Near(PixelAt(pCorner, 358, 154), cBackground, 2));
    // A mesh without extent shows only the background.
    FIBITMAP* pPoint = FindItem(cView, "point.obj")->m_pThumbnail;
    for (const QPoint& cAt : {QPoint(0, 0), QPoint(256, 256), QPoint(511, 511)})
        EXPECT_TRUE(Near(PixelAt(pPoint, cAt.x(), cAt.y()), cBackground, 2));

    // The cache outlives the listing: listing again shows the thumbnails at once.
    ListFolder(cView, m_cDir.path());
    const SDirectoryItem* pLeaf = FindItem(cView, "leaf.png");
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_EQ(pLeaf->m_nType, SDirectoryItem::TYPE_THUMBNAIL);
    EXPECT_FALSE(pLeaf->m_bNeedsThumbnail);
    // A failed load is asked for again after a new listing.
    EXPECT_TRUE(FindItem(cView, "bare.gxm")->m_bNeedsThumbnail);
    // The view grabs as the user sees it (thumbnails drawn without a crash at another size).
    cView.SetIconSize(200);
    // Grabbing makes the view paint itself into a pixmap, which runs the drawing code for
    // thumbnails, type icons and labels together.
    EXPECT_FALSE(cView.grab().isNull());
}
