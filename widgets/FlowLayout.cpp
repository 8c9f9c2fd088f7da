/*
 * Arranges child items in wrapping rows and reports the height that a given width needs. Both jobs
 * go through DoLayout: heightForWidth runs it as a measurement and setGeometry runs it again to
 * place the items, so the two agree on where rows break. The layout owns the items in m_lstItems
 * until takeAt hands one out.
 */
#include "widgets/FlowLayout.h"
#include <QWidget>
#include <algorithm>

CFlowLayout::CFlowLayout(QWidget* pParent, int nMargin, int nHSpacing, int nVSpacing)
    : QLayout(pParent), m_nHSpacing(nHSpacing), m_nVSpacing(nVSpacing)
{
    setContentsMargins(nMargin, nMargin, nMargin, nMargin);
}

CFlowLayout::CFlowLayout(int nMargin, int nHSpacing, int nVSpacing)
    : m_nHSpacing(nHSpacing), m_nVSpacing(nVSpacing)
{
    setContentsMargins(nMargin, nMargin, nMargin, nMargin);
}

CFlowLayout::~CFlowLayout()
{
    // takeAt answers nullptr once the list is empty, which ends the loop.
    while (QLayoutItem* pItem = takeAt(0))
        delete pItem;
}

void CFlowLayout::addItem(QLayoutItem* pItem)
{
    m_lstItems.append(pItem);
}

int CFlowLayout::horizontalSpacing() const
{
    return m_nHSpacing >= 0 ? m_nHSpacing : SmartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int CFlowLayout::verticalSpacing() const
{
    return m_nVSpacing >= 0 ? m_nVSpacing : SmartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

Qt::Orientations CFlowLayout::expandingDirections() const
{
    return {};
}

bool CFlowLayout::hasHeightForWidth() const
{
    return true;
}

int CFlowLayout::heightForWidth(int nWidth) const
{
    // The height of 0 is not used: DoLayout breaks rows by width and adds up the height from the
    // items.
    return DoLayout(QRect(0, 0, nWidth, 0), true);
}

int CFlowLayout::count() const
{
    return m_lstItems.size();
}

QLayoutItem* CFlowLayout::itemAt(int nIndex) const
{
    return m_lstItems.value(nIndex);
}

QLayoutItem* CFlowLayout::takeAt(int nIndex)
{
    return nIndex >= 0 && nIndex < m_lstItems.size() ? m_lstItems.takeAt(nIndex) : nullptr;
}

QSize CFlowLayout::minimumSize() const
{
    // The largest item minimum in each direction, plus margins: the layout can shrink until a
    // single item fits.
    QSize cSize;
    for (const QLayoutItem* pItem : m_lstItems)
        cSize = cSize.expandedTo(pItem->minimumSize());
    const QMargins cMargins = contentsMargins();
    return cSize + QSize(cMargins.left() + cMargins.right(), cMargins.top() + cMargins.bottom());
}

QSize CFlowLayout::sizeHint() const
{
    return minimumSize();
}

void CFlowLayout::setGeometry(const QRect& rcArea)
{
    QLayout::setGeometry(rcArea);
    DoLayout(rcArea, false);
}

int CFlowLayout::DoLayout(const QRect& rcArea, bool bTestOnly) const
{
    const QMargins cMargins = contentsMargins();
    const QRect rcInner =
        rcArea.adjusted(cMargins.left(), cMargins.top(), -cMargins.right(), -cMargins.bottom());
    int x = rcInner.x();
    int y = rcInner.y();
    int nLineHeight = 0;
    const int nHSpace = horizontalSpacing();
    const int nVSpace = verticalSpacing();
    // Expanding items share a row's spare width, so each row is placed once its items are known.
    QList<QLayoutItem*> lstRow;
    auto placeRow = [&](int nRowY)
    {
        if (bTestOnly || lstRow.isEmpty())
            return;
        int nUsed = 0;
        for (QLayoutItem* pItem : lstRow)
            nUsed += pItem->sizeHint().width();
        nUsed += nHSpace * (lstRow.size() - 1);
        // The spare width is divided by the number of items in the row, but just the expanding
        // ones take their share. With 100 wide, two items of 40 and spacing 5, 15 are left and an
        // expanding item grows by 7.
        const int nExtra = std::max(0, rcInner.width() - nUsed) / lstRow.size();
        int nX = rcInner.x();
        for (QLayoutItem* pItem : lstRow)
        {
            const bool bExpands = (pItem->expandingDirections() & Qt::Horizontal) != 0;
            const int nWidth = pItem->sizeHint().width() + (bExpands ? nExtra : 0);
            pItem->setGeometry(QRect(QPoint(nX, nRowY), QSize(nWidth, pItem->sizeHint().height())));
            nX += nWidth + nHSpace;
        }
        lstRow.clear();
    };
    for (QLayoutItem* pItem : m_lstItems)
    {
        const QSize cHint = pItem->sizeHint();
        int nNextX = x + cHint.width() + nHSpace;
        // nNextX includes the spacing after the item, which must not count at the right edge;
        // right() is x + width - 1, hence the + 1. A row without height yet never breaks, so an
        // item wider than the area still gets a place.
        if (nNextX - nHSpace > rcInner.right() + 1 && nLineHeight > 0)
        {
            placeRow(y);
            x = rcInner.x();
            y = y + nLineHeight + nVSpace;
            nNextX = x + cHint.width() + nHSpace;
            nLineHeight = 0;
        }
        lstRow.append(pItem);
        x = nNextX;
        nLineHeight = std::max(nLineHeight, cHint.height());
    }
    // The last row has no following item to trigger its placement.
    placeRow(y);
    return y + nLineHeight - rcArea.y() + cMargins.bottom();
}

int CFlowLayout::SmartSpacing(QStyle::PixelMetric ePixelMetric) const
{
    QObject* pParent = parent();
    if (pParent == nullptr)
        return -1;
    if (pParent->isWidgetType())
    {
        QWidget* pWidget = static_cast<QWidget*>(pParent);
        return pWidget->style()->pixelMetric(ePixelMetric, nullptr, pWidget);
    }
    return static_cast<QLayout*>(pParent)->spacing();
}
