/*
 * Turns a folder listing into painted items and swaps type icons for thumbnails as they arrive.
 * SetDirectory restarts the scanner thread; its signal leads to DataReady, which builds the items
 * and lets UpdateLayout place them. paintEvent draws what is exposed and, through RenewRequests,
 * tells the loader thread which pictures are wanted next; IconLoaded stores the results and
 * repaints, which starts the next round. Items borrow their full pictures from the cache keyed by
 * absolute path, so items can be dropped and rebuilt while the pictures stay. The lists shared
 * with the two threads are touched under their mutexes.
 */
#include "DirectoryView.h"

#include "IconLoader.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/MeshInfo.h"
#include "platform/GLContext.h"
#include "widgets/DriveScanner.h"

#include <FreeImage.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>

// Empty until set, so MakePreviewContextCurrent tests it before the call.
std::function<bool()> CDirectoryView::s_fnMakeSharedContextCurrent;

namespace
{
// Indexed by SDirectoryItem::EType, so the order must follow the enum. Entry 4 is null because a
// thumbnail item draws its own picture.
const char* const c_aszTypeIcons[6] = {"file.png",      "tree_file.png", "image_file.png",
                                       "mesh_file.png", nullptr,         "folder.png"};

QString ApplicationFolder()
{
    // The application object may not exist, in which case Qt's idea of the program folder is used.
    if (g_pSysApp != nullptr)
        return QString::fromStdString(g_pSysApp->GetApplicationFolder());
    return QCoreApplication::applicationDirPath();
}

// The size a picture is drawn at in an item: its width, or its height in the Detailed view.
int PictureSize(const SDirectoryItem& sItem, int nViewType)
{
    return nViewType == CDirectoryView::VIEW_DETAILED ? sItem.m_rcItem.height() : sItem.m_rcItem.width();
}
} // namespace

CDirectoryView::CDirectoryView(QWidget* pParent) : QWidget(pParent)
{
    // Neither thread object has a Qt parent; the destructor stops and deletes them.
    m_pIconLoader = new CIconLoader;
    m_pDriveScanner = new CDriveScanner;
    const QString strFolder = ApplicationFolder() + "/../app_data/FileDialog/";
    for (int i = 0; i < 6; ++i)
        if (c_aszTypeIcons[i] != nullptr)
            m_aTypeIcons[i] = QImage(strFolder + c_aszTypeIcons[i]);
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could not
    // set tooltips on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // When a worker thread emits these signals, Qt queues the slot into the view's own thread, so
    // items and cache are changed there only and need no lock.
    connect(m_pIconLoader, &CIconLoader::IconLoaded, this, &CDirectoryView::IconLoaded);
    connect(m_pDriveScanner, &CDriveScanner::FilesReady, this, &CDirectoryView::DataReady);
}

CDirectoryView::~CDirectoryView()
{
    ClearItems(true);
    // Both flags are set before the wait so that the two threads wind down at the same time.
    m_pIconLoader->m_bStop = true;
    m_pDriveScanner->m_bStop = true;
    // A QThread must not be destroyed while it runs, hence the wait before the deletes.
    while (m_pIconLoader->isRunning() || m_pDriveScanner->isRunning())
        QThread::msleep(100);
    delete m_pIconLoader;
    delete m_pDriveScanner;
    // Called in the body because it may need m_pOwnContext, which is destroyed only after the body
    // ends.
    ReleaseFramebuffer();
}

void CDirectoryView::SetDirectory(const QString& strPath, const QString& strFilter)
{
    // The cached pictures stay, so a folder visited again gets its thumbnails at once in
    // DataReady.
    ClearItems(false);
    m_strPath = strPath;
    m_pDriveScanner->m_bStop = true;
    // The scanner's settings below are written without a lock, so the old run has to be over
    // first. This blocks the calling thread until it is.
    while (m_pDriveScanner->isRunning())
        QThread::msleep(10);
    // Must be reset before start(), as the flag is still set from stopping the previous run.
    m_pDriveScanner->m_bStop = false;
    m_pDriveScanner->m_strPath = strPath;
    m_pDriveScanner->m_strFilter = strFilter;
    m_pDriveScanner->m_strUserFilter = m_strUserFilter;
    // Only the Browser view lists the files of subfolders as well.
    m_pDriveScanner->m_bRecursive = m_nViewType == VIEW_BROWSER;
    m_pDriveScanner->m_nSortOrder = m_nSortOrder;
    {
        QMutexLocker cLock(&m_pDriveScanner->m_mutexFiles);
        // A notification still queued from the previous scan then finds an empty list or files of
        // the new scan, not those of the old folder.
        m_pDriveScanner->m_aFiles.clear();
    }
    m_pDriveScanner->start();
    // With no items left this resets the row count and the minimum height to 0 until files arrive.
    UpdateLayout();
}

void CDirectoryView::SetViewType(int nViewType)
{
    m_nViewType = nViewType;
}

void CDirectoryView::SetSortOrder(int nSortOrder)
{
    m_nSortOrder = nSortOrder;
}

void CDirectoryView::SetIconSize(int nIconSize)
{
    m_nIconSize = nIconSize;
    // Unlike the view type and sort order, the size needs no new listing, so the present items are
    // laid out again at once.
    UpdateLayout();
}

void CDirectoryView::SetMultipleSelection(bool bMultiple)
{
    m_bMultipleSelection = bMultiple;
}

QStringList CDirectoryView::GetSelectedFiles() const
{
    // The paths come in display order, not in the order they were clicked.
    QStringList aFiles;
    for (const SDirectoryItem* pItem : m_aItems)
        if (pItem->m_bSelected)
            aFiles << pItem->m_strPath;
    return aFiles;
}

// Items are deleted before the cache, because their m_pThumbnail points into it. The full picture
// is therefore not freed per item, only the scaled copy and the label are.
void CDirectoryView::ClearItems(bool bReleaseCache)
{
    for (SDirectoryItem* pItem : m_aItems)
    {
        delete pItem->m_pLabel;
        if (pItem->m_pScaledThumbnail != nullptr)
            FreeImage_Unload(pItem->m_pScaledThumbnail);
        delete pItem;
    }
    m_aItems.clear();
    if (bReleaseCache)
    {
        for (FIBITMAP* pPicture : m_mapThumbnails)
            FreeImage_Unload(pPicture);
        m_mapThumbnails.clear();
    }
}

QString CDirectoryView::ByteSizeText(qint64 nBytes)
{
    static const char* const c_aszUnits[4] = {"B", "kB", "MB", "GB"};
    float fSize = static_cast<float>(nBytes);
    int nUnit = 0;
    // Exactly 1024 stays in the smaller unit because the test is strict. The unit limit keeps the
    // index inside the table: five times 1024 to the fourth power bytes ends as "5120.0GB".
    while (fSize > 1024.0f && nUnit < 3)
    {
        fSize /= 1024.0f;
        ++nUnit;
    }
    return QString::number(fSize, 'f', 1) + c_aszUnits[nUnit];
}

QString CDirectoryView::DateText(const QString& strPath)
{
    // The A marker switches h to the twelve-hour clock, so 15:07 reads 3:07PM. A path that does
    // not exist gives an empty text.
    return QFileInfo(strPath).lastModified().toString("h:mmA  d MMM yyyy");
}

int CDirectoryView::ItemType(const QString& strPath)
{
    const QFileInfo cInfo(strPath);
    // Tested before the suffix, so a folder named "old.png" is still a folder.
    if (cInfo.isDir())
        return SDirectoryItem::TYPE_FOLDER;
    const QString strSuffix = cInfo.suffix().toLower();
    static const QStringList c_aModels = {"gxm", "gxl"};
    static const QStringList c_aImages = {"tga",  "png", "tif", "tiff", "bmp", "jpg",
                                          "jpeg", "gif", "dds", "exr",  "hdr"};
    static const QStringList c_aMeshes = {"gxh", "obj", "fbx", "xml"};
    if (c_aModels.contains(strSuffix))
        return SDirectoryItem::TYPE_MODEL;
    if (c_aImages.contains(strSuffix))
        return SDirectoryItem::TYPE_IMAGE;
    if (c_aMeshes.contains(strSuffix))
        return SDirectoryItem::TYPE_MESH;
    return SDirectoryItem::TYPE_OTHER;
}

void CDirectoryView::DataReady()
{
    QStringList aFiles;
    {
        // The lock covers only the copy of the list, so the scanner is not held up while the items
        // are built.
        QMutexLocker cLock(&m_pDriveScanner->m_mutexFiles);
        aFiles = m_pDriveScanner->m_aFiles;
    }
    // Each notification rebuilds all items from the whole list. Item pointers and the selection do
    // not survive it.
    ClearItems(false);
    QTextOption cOption(Qt::AlignHCenter | Qt::AlignVCenter);
    // File names often have no spaces; this lets a long one break inside a word instead of running
    // past its cell.
    cOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& strFile : aFiles)
    {
        const QFileInfo cInfo(strFile);
        SDirectoryItem* pItem = new SDirectoryItem;
        // The absolute path is the key of the thumbnail cache and what IconLoaded compares, so it
        // must be formed the same way for each item.
        pItem->m_strPath = cInfo.absoluteFilePath();
        QString strLabel = cInfo.fileName();
        // The Browser view drops the last suffix and shows underscores as spaces: "old_oak_2.gxm"
        // becomes "old oak 2".
        if (m_nViewType == VIEW_BROWSER)
            strLabel = cInfo.completeBaseName().replace('_', ' ');
        // A drive root such as "C:/" has no file name, so the whole path serves as its label.
        if (strLabel.isEmpty())
            strLabel = strFile;
        pItem->m_pLabel = new QTextLayout(strLabel);
        pItem->m_pLabel->setTextOption(cOption);
        pItem->m_nType = ItemType(strFile);
        const auto it = m_mapThumbnails.constFind(pItem->m_strPath);
        if (it != m_mapThumbnails.constEnd())
        {
            pItem->m_pThumbnail = it.value();
            // The cached picture replaces the type found above, and paintEvent then draws it
            // rather than a type icon.
            pItem->m_nType = SDirectoryItem::TYPE_THUMBNAIL;
            pItem->m_bNeedsThumbnail = false;
        }
        else
        {
            // Set for folders and other files too; RenewRequests filters by type before it asks
            // for a picture.
            pItem->m_bNeedsThumbnail = true;
        }
        m_aItems.append(pItem);
    }
    UpdateLayout();
}

void CDirectoryView::UpdateLayout()
{
    const float fLineWidth = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    const int nMargin = static_cast<int>(std::lround(fLineWidth * 2.0f));
    QRect rcBounds(0, 0, 0, 0);
    m_nRowCount = 0;
    for (SDirectoryItem* pItem : m_aItems)
    {
        // The item size may change below, so the scaled copies are dropped here and paintEvent
        // makes them again for the items it draws.
        if (pItem->m_pScaledThumbnail != nullptr)
            FreeImage_Unload(pItem->m_pScaledThumbnail);
        pItem->m_pScaledThumbnail = nullptr;
    }

    const QFontMetrics cMetrics(font());
    const int nWidth = width();
    if (m_nViewType == VIEW_DETAILED)
    {
        // paintEvent repeats this formula to find where the text starts, so the two must stay
        // equal. An icon size of 32 gives 8, raised to 16.
        const int nRowHeight = std::clamp(m_nIconSize / 4, 16, 256);
        m_nSizeWidth = 0;
        m_nDateWidth = 0;
        m_nNameWidth = 0;
        for (SDirectoryItem* pItem : m_aItems)
        {
            // Each row starts below the bounds so far, which include 4 pixels of gap. With a
            // margin of 2 and a height of 16, the first row covers 1 to 16, the bounds end at 20
            // and the next row starts at 22.
            pItem->m_rcItem = QRect(0, nMargin + rcBounds.bottom(), nWidth, nRowHeight);
            rcBounds = rcBounds.united(pItem->m_rcItem);
            rcBounds.setBottom(rcBounds.bottom() + 4);
            // Folders show neither date nor size, so they do not widen those columns.
            if (pItem->m_nType != SDirectoryItem::TYPE_FOLDER)
            {
                const QFileInfo cInfo(pItem->m_strPath);
                m_nDateWidth =
                    std::max(m_nDateWidth, cMetrics.boundingRect(DateText(pItem->m_strPath)).width());
                m_nSizeWidth =
                    std::max(m_nSizeWidth, cMetrics.boundingRect(ByteSizeText(cInfo.size())).width());
            }
            m_nNameWidth = std::max(m_nNameWidth, cMetrics.boundingRect(pItem->m_pLabel->text()).width());
        }
        m_nRowCount = static_cast<int>(m_aItems.size());
    }
    else
    {
        // The inner limit avoids a division by zero, the outer one keeps a column when the view is
        // narrower than an icon.
        const int nColumns = std::max(nWidth / std::max(m_nIconSize, 1), 1);
        // The cells share out the leftover width: 500 pixels with icons of 120 give 4 columns of
        // 125 rather than 120.
        const int nCell = std::clamp(nWidth / nColumns, 32, 516);
        int nRowTop = 0;
        for (int i = 0; i < m_aItems.size(); ++i)
        {
            const int nColumn = i % nColumns;
            if (nColumn == 0)
            {
                // The bounds already hold the longest label of the rows above, so a label of many
                // lines pushes the whole next row down.
                nRowTop = rcBounds.bottom();
                ++m_nRowCount;
            }
            SDirectoryItem* pItem = m_aItems[i];
            const QRect rcSquare =
                QRect(nColumn * nCell, nRowTop, nCell, nCell).adjusted(nMargin, nMargin, -nMargin, -nMargin);
            QTextLayout* pLabel = pItem->m_pLabel;
            pLabel->setFont(font());
            pLabel->beginLayout();
            qreal fY = rcSquare.bottom() + nMargin;
            // Wraps the label to the width of the square, stacking lines from just below it. The
            // positions are view coordinates, which is why paintEvent draws the label at offset
            // zero.
            for (QTextLine cLine = pLabel->createLine(); cLine.isValid(); cLine = pLabel->createLine())
            {
                cLine.setLineWidth(rcSquare.width());
                cLine.setPosition(QPointF(rcSquare.left(), fY));
                fY += cLine.height();
            }
            pLabel->endLayout();
            pItem->m_rcItem = rcSquare.united(pLabel->boundingRect().toRect());
            // The extra 10 pixels separate the rows, and they belong to the item when it is
            // clicked.
            pItem->m_rcItem.setBottom(pItem->m_rcItem.bottom() + 10);
            rcBounds = rcBounds.united(pItem->m_rcItem);
        }
    }
    // This height lets a surrounding scroll area know the extent of the content. An empty view
    // gives a bottom of -1, which becomes 0.
    setMinimumHeight(rcBounds.bottom() < 1 ? 0 : rcBounds.bottom());
    update();
    // The type icons were scaled for the old item size; paintEvent refills each one when it is
    // next needed.
    for (QImage& cIcon : m_aScaledTypeIcons)
        cIcon = QImage();
}

void CDirectoryView::RenewRequests(const QRect& rcVisible)
{
    {
        QMutexLocker cLock(&m_pIconLoader->m_mutexRequests);
        // Requests not yet taken are thrown away on each paint, so the loader does not work
        // through items that have since scrolled out of sight.
        m_pIconLoader->m_lRequests.clear();
    }
    // The range 1 to 3 covers model, image and mesh, the types that can have a picture of their
    // own.
    auto Wanted = [](const SDirectoryItem* pItem)
    { return pItem->m_bNeedsThumbnail && pItem->m_nType >= 1 && pItem->m_nType <= 3; };
    const auto itSelected = std::find_if(m_aItems.begin(), m_aItems.end(),
                                         [](const SDirectoryItem* pItem) { return pItem->m_bSelected; });
    // The selected item is asked for first, even when it lies outside the painted area.
    if (itSelected != m_aItems.end() && Wanted(*itSelected))
        m_pIconLoader->RequestIcon((*itSelected)->m_strPath);
    for (const SDirectoryItem* pItem : m_aItems)
        if (!pItem->m_bSelected && pItem->m_rcItem.intersects(rcVisible) && Wanted(pItem))
            m_pIconLoader->RequestIcon(pItem->m_strPath);
}

void CDirectoryView::paintEvent(QPaintEvent* pEvent)
{
    const QRect rcPaint = pEvent->rect();
    RenewRequests(rcPaint);

    const int nCount = static_cast<int>(m_aItems.size());
#pragma omp parallel for
    // Rescaling is the slow part, so it runs in parallel ahead of the drawing. Each pass writes
    // only to its own item and reads the shared thumbnail; QPainter is used only after the loop.
    for (int i = 0; i < nCount; ++i)
    {
        SDirectoryItem* pItem = m_aItems[i];
        if (pItem->m_nType != SDirectoryItem::TYPE_THUMBNAIL || pItem->m_pScaledThumbnail != nullptr ||
            pItem->m_pThumbnail == nullptr || !pItem->m_rcItem.intersects(rcPaint))
            continue;
        const int nSize = std::max(PictureSize(*pItem, m_nViewType), 1);
        const int nWidth = static_cast<int>(FreeImage_GetWidth(pItem->m_pThumbnail));
        const int nHeight = static_cast<int>(FreeImage_GetHeight(pItem->m_pThumbnail));
        // The longer side gets the item size and the other keeps the proportion: 512 x 256 at size
        // 128 becomes 128 x 64. The lower limits of 1 keep very thin pictures from shrinking to
        // nothing.
        const int nLonger = std::max(std::max(nWidth, nHeight), 1);
        pItem->m_pScaledThumbnail =
            FreeImage_Rescale(pItem->m_pThumbnail, std::max(nWidth * nSize / nLonger, 1),
                              std::max(nHeight * nSize / nLonger, 1), FILTER_CATMULLROM);
    }

    QPainter cPainter(this);
    const QPalette& cPalette = palette();
    const QColor cText = cPalette.color(QPalette::Active, QPalette::Text);
    const QColor cHighlightedText = cPalette.color(QPalette::Active, QPalette::HighlightedText);
    const int nRowHeight = std::clamp(m_nIconSize / 4, 16, 256);
    bool bStripe = false;
    for (SDirectoryItem* pItem : m_aItems)
    {
        // The stripe flips before the visibility test, so a row keeps its shade whichever part of
        // the view is repainted.
        const bool bBanded = !bStripe;
        bStripe = !bStripe;
        const QRect rcItem = pItem->m_rcItem;
        if (!rcItem.intersects(rcPaint))
            continue;
        const int nSize = PictureSize(*pItem, m_nViewType);
        QImage cPicture;
        if (pItem->m_nType == SDirectoryItem::TYPE_THUMBNAIL)
        {
            // The QImage only wraps the bitmap's pixels, so the bitmap must outlive the drawing.
            // The format expects 32 bits per pixel, and the pitch is passed as the true length of
            // a row in memory.
            if (FIBITMAP* pScaled = pItem->m_pScaledThumbnail)
                cPicture = QImage(FreeImage_GetBits(pScaled), static_cast<int>(FreeImage_GetWidth(pScaled)),
                                  static_cast<int>(FreeImage_GetHeight(pScaled)),
                                  static_cast<int>(FreeImage_GetPitch(pScaled)), QImage::Format_RGB32);
        }
        else
        {
            // One scaled icon per type serves all items, since they share one size within a
            // layout. It is made on first use.
            QImage& cScaled = m_aScaledTypeIcons[pItem->m_nType];
            const QImage& cIcon = m_aTypeIcons[pItem->m_nType];
            if (cScaled.isNull() && !cIcon.isNull() && nSize > 0)
                cScaled = cIcon.scaledToWidth(nSize, Qt::SmoothTransformation);
            cPicture = cScaled;
        }
        if (m_nViewType == VIEW_DETAILED && bBanded)
            cPainter.fillRect(rcItem.adjusted(0, -2, 0, 2), QColor(125, 125, 125));
        if (pItem->m_bSelected)
            cPainter.fillRect(rcItem.adjusted(-2, -2, 2, 2),
                              cPalette.color(QPalette::Active, QPalette::Highlight));
        const int nSquare = m_nViewType == VIEW_DETAILED ? rcItem.height() : rcItem.width();
        // Centres the picture in the square part of the item: a 121 x 60 picture in a square of
        // 121 moves down by 30.
        const QPoint cCorner =
            rcItem.topLeft() + QPoint((nSquare - cPicture.width()) / 2, (nSquare - cPicture.height()) / 2);
        if (!cPicture.isNull())
        {
            cPainter.drawImage(cCorner, cPicture);
            if (pItem->m_nType == SDirectoryItem::TYPE_THUMBNAIL)
            {
                cPainter.setPen(QColor("#333333"));
                cPainter.setBrush(Qt::NoBrush);
                // A one-pixel outline extends one pixel beyond its rectangle, so the size is
                // reduced by 1 to keep the frame on the picture.
                cPainter.drawRect(QRect(cCorner, QSize(cPicture.width() - 1, cPicture.height() - 1)));
            }
        }
        const QColor cPen = pItem->m_bSelected ? cHighlightedText : cText;
        if (m_nViewType != VIEW_DETAILED)
        {
            cPainter.setPen(cPen);
            // UpdateLayout has already placed the lines in view coordinates.
            pItem->m_pLabel->draw(&cPainter, QPointF(0, 0));
            continue;
        }

        // The text starts right of the square picture, whose width equals the row height.
        QRect rcText = rcItem.adjusted(nRowHeight + 10, 2, -2, -2);
        if (pItem->m_nType != SDirectoryItem::TYPE_FOLDER)
        {
            // The column starts after the widest name, measured over all items, so sizes and dates
            // line up from row to row.
            const QRect rcSize(rcText.left() + m_nNameWidth + 10, rcText.top(), m_nSizeWidth + 20,
                               rcText.height());
            const QRect rcDate(rcSize.right() + 1, rcSize.top(), m_nDateWidth + 20, rcSize.height());
            cPainter.setPen(cPen);
            cPainter.drawText(rcSize, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              ByteSizeText(QFileInfo(pItem->m_strPath).size()));
            cPainter.setPen(QColor(140, 140, 140));
            // Reaches 4 pixels past the text area, as far as the band behind the row, so the
            // separator spans its full height.
            cPainter.drawLine(rcSize.left() + 5, rcSize.bottom() + 4, rcSize.left() + 5, rcSize.top() - 4);
            cPainter.setPen(cPen);
            cPainter.drawText(rcDate, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              DateText(pItem->m_strPath));
            cPainter.setPen(QColor(140, 140, 140));
            cPainter.drawLine(rcDate.left() + 5, rcDate.bottom() + 4, rcDate.left() + 5, rcDate.top() - 4);
            rcText.setRight(rcDate.left());
        }
        cPainter.setPen(cPen);
        cPainter.drawText(rcText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          pItem->m_pLabel->text());
    }
}

SDirectoryItem* CDirectoryView::ItemAt(const QPoint& cPosition) const
{
    for (SDirectoryItem* pItem : m_aItems)
        if (pItem->m_rcItem.contains(cPosition))
            return pItem;
    return nullptr;
}

bool CDirectoryView::CtrlMode(Qt::KeyboardModifiers eModifiers) const
{
    // With single selection Ctrl has no effect, and a click acts as a plain one.
    return m_bMultipleSelection && (eModifiers & Qt::ControlModifier);
}

void CDirectoryView::mousePressEvent(QMouseEvent* pEvent)
{
    const bool bCtrl = CtrlMode(pEvent->modifiers());
    for (SDirectoryItem* pItem : m_aItems)
    {
        // A plain click leaves only the hit item selected, and one on empty space clears the
        // selection. With Ctrl the hit item toggles and the others stay. The button is not
        // checked, so a right click selects before its menu opens.
        if (pItem->m_rcItem.contains(pEvent->pos()))
            pItem->m_bSelected = bCtrl ? !pItem->m_bSelected : true;
        else if (!bCtrl)
            pItem->m_bSelected = false;
    }
    update();
    emit SelectionChanged();
}

void CDirectoryView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // Qt sends a double click in place of the second press, so it is passed on as a press;
    // otherwise the second of two quick Ctrl clicks would be lost.
    if (CtrlMode(pEvent->modifiers()))
    {
        mousePressEvent(pEvent);
        return;
    }
    QString strOpened;
    for (SDirectoryItem* pItem : m_aItems)
    {
        // Only the first item hit is selected, as strOpened is no longer empty after it.
        pItem->m_bSelected = strOpened.isEmpty() && pItem->m_rcItem.contains(pEvent->pos());
        if (pItem->m_bSelected)
            strOpened = pItem->m_strPath;
    }
    if (!strOpened.isEmpty())
        emit SetPath(strOpened);
    update();
}

void CDirectoryView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton)
        return;
    const SDirectoryItem* pItem = ItemAt(pEvent->pos());
    if (pItem == nullptr)
        return;
    // Copied because the menu runs its own event loop, in which DataReady may delete the item.
    const QString strPath = pItem->m_strPath;
    QMenu cMenu(this);
    cMenu.addAction("Open")->setData(0);
    cMenu.addAction("Go to directory")->setData(1);
    const QAction* pChosen = cMenu.exec(pEvent->globalPos());
    // Null when the menu was closed without a choice.
    if (pChosen == nullptr)
        return;
    if (pChosen->data().toInt() == 0)
        emit SetPath(strPath);
    else
        emit SetPath(QFileInfo(strPath).absolutePath());
}

void CDirectoryView::mouseMoveEvent(QMouseEvent* pEvent)
{
    // Cleared first so that no tip of the last item remains over empty space.
    setToolTip(QString());
    if (const SDirectoryItem* pItem = ItemAt(pEvent->pos()))
    {
        const QFileInfo cInfo(pItem->m_strPath);
        setToolTip(QStringList({cInfo.fileName(), pItem->m_strPath, DateText(pItem->m_strPath),
                                ByteSizeText(cInfo.size())})
                       .join("\n"));
    }
}

void CDirectoryView::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    // The number of columns and the row width follow from the view's width.
    UpdateLayout();
}

void CDirectoryView::IconLoaded()
{
    // Takes all waiting results, so one call may serve several signals, and a later call that
    // finds the list empty just repaints.
    for (;;)
    {
        SIconRequest sResult;
        {
            // Held only to take one result, so the loader can go on adding while a mesh is being
            // rendered.
            QMutexLocker cLock(&m_pIconLoader->m_mutexResults);
            if (m_pIconLoader->m_lResults.isEmpty())
                break;
            sResult = m_pIconLoader->m_lResults.takeFirst();
        }
        // The loader delivers meshes as data and the picture is drawn here, in the view's thread,
        // where the OpenGL context is made current. The mesh belongs to this method and is deleted
        // after use.
        if (sResult.m_pMesh != nullptr)
        {
            if (sResult.m_pImage != nullptr)
                FreeImage_Unload(sResult.m_pImage);
            sResult.m_pImage = RenderMeshPreview(*sResult.m_pMesh);
            delete sResult.m_pMesh;
            sResult.m_pMesh = nullptr;
        }
        if (sResult.m_pImage != nullptr)
        {
            // An earlier picture for the same path is freed only after the items using it have
            // been redirected.
            const auto it = m_mapThumbnails.find(sResult.m_strPath);
            if (it != m_mapThumbnails.end())
            {
                // Items still pointing at the old picture take the new one below or on the next listing.
                for (SDirectoryItem* pItem : m_aItems)
                    if (pItem->m_pThumbnail == it.value())
                        pItem->m_pThumbnail = sResult.m_pImage;
                FreeImage_Unload(it.value());
            }
            m_mapThumbnails[sResult.m_strPath] = sResult.m_pImage;
        }
        const auto itItem =
            std::find_if(m_aItems.begin(), m_aItems.end(),
                         [&](const SDirectoryItem* pItem) { return pItem->m_strPath == sResult.m_strPath; });
        // The folder may have changed in the meantime. The picture stays in the cache for the next
        // visit.
        if (itItem == m_aItems.end())
            continue;
        SDirectoryItem* pItem = *itItem;
        if (sResult.m_pImage != nullptr)
        {
            pItem->m_pThumbnail = sResult.m_pImage;
            if (pItem->m_pScaledThumbnail != nullptr)
                FreeImage_Unload(pItem->m_pScaledThumbnail);
            // A copy made from the previous picture would hide the new one, since paintEvent
            // scales only when there is none.
            pItem->m_pScaledThumbnail = nullptr;
            pItem->m_nType = SDirectoryItem::TYPE_THUMBNAIL;
        }
        // Cleared even without a picture, so a file that failed keeps its type icon and is not
        // requested again before the next listing.
        pItem->m_bNeedsThumbnail = false;
    }
    update();
}
