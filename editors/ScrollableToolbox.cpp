/*
 * Arranges, paints and scrolls property rows grouped under headers, taking row objects and widgets
 * from pools that survive Clear. Adding items or scrolling just marks the layout out of date and
 * asks for a repaint; the paint then runs Layout, which measures the texts, places the items, pins
 * group headers at both ends of the view and has the items place their widgets. An item's
 * m_rcLayout is its real place in the scrolled content, while m_rcDisplay may be moved to a pinned
 * one. ScrollToItem works from the real place, and ScrollTimer approaches the target in steps.
 * Rows must be added after Clear, since Clear resets each pooled row.
 */
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/PropertySnapshot.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

// Starting sizes in pixels, shared by all toolboxes. UpdateRowHeight and Layout replace them with
// scaled ones.
int g_nToolboxRowHeight = 20;
int g_nToolboxShadowHeight = 20;
int g_nToolboxValueWidth = 75;

namespace
{
// The application's line width serves as the scale factor; without an application sizes stay as
// written.
float InterfaceScale()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
}

// The opacity grows with the distance and is full at two steps. With a step of 20, a distance of
// 10 gives 63, and 40 or more gives 255. The early return also avoids a division by zero.
int ShadowAlpha(int nDistance, int nStep)
{
    if (nStep <= 0)
        return 0;
    return ((std::min(nDistance, 2 * nStep) * 255) / nStep) / 2;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// CScrollableToolboxItem

CScrollableToolboxItem::CScrollableToolboxItem() : QObject(nullptr) {}

CScrollableToolboxItem::~CScrollableToolboxItem() = default;

// A plain item, such as a group, stands for no property. FindRowByPropertyName relies on null to
// pass over it.
EyeProperty* CScrollableToolboxItem::GetProperty()
{
    return nullptr;
}

// Makes a pooled row ready for its next use. Children, properties and buttons are forgotten, not
// deleted, because the pools own rows and buttons. The zero width makes Measure compute it afresh,
// and the null button makes PlaceWidgets acquire a new one.
void CScrollableToolboxItem::Reset()
{
    m_pGroupButton = nullptr;
    m_pHelpButton = nullptr;
    m_nMeasuredWidth = 0;
    m_nNameWidth = 0;
    m_nValueTextSpace = 0;
    m_vChildren.clear();
    m_vBoundProperties.clear();
    m_pParent = nullptr;
    m_pNext = nullptr;
    m_pPrev = nullptr;
}

// Treats three kinds of item differently: a row draws its label and overlay, a top-level group
// draws nothing because buttons form its header, and a nested group draws a band with its name.
void CScrollableToolboxItem::Paint(QPainter* pPainter, int nDepth)
{
    if (m_pToolbox == nullptr)
        return;
    if (m_vChildren.isEmpty())
    {
        // Rows wholly under the pinned headers are skipped. Layout sets both limits, so it must
        // have run before painting.
        if (m_pToolbox->m_nStackTop < m_rcDisplay.bottom() && m_rcDisplay.top() < m_pToolbox->m_nStackBottom)
        {
            PaintLabel(pPainter);
            PaintOverlay(pPainter);
        }
        return;
    }
    if (nDepth == 0)
        return;
    const int nHalf = m_rcDisplay.height() / 2;
    // The band starts halfway down the header line and reaches to half a row before the group's
    // end. Odd and even depths take different colours, which keeps nested groups distinct.
    QRect rcBand = m_rcLayout.adjusted(m_pToolbox->m_nIndent / 2, nHalf, 0, -nHalf);
    const QPalette& cPalette = m_pToolbox->palette();
    pPainter->fillRect(rcBand, (nDepth % 2) != 0 ? cPalette.midlight() : cPalette.window());
    pPainter->setPen(cPalette.color(QPalette::WindowText));
    pPainter->drawText(m_rcDisplay.adjusted(m_pToolbox->m_nIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       m_strName);
}

// Draws the name right-aligned against the edge that Layout computed, shortened if it does not
// fit. The row that was last looked up is drawn in yellow.
void CScrollableToolboxItem::PaintLabel(QPainter* pPainter)
{
    if (m_pToolbox == nullptr)
        return;
    QRect rcName = m_rcDisplay;
    rcName.setRight(m_pToolbox->m_nLabelRight);
    const QColor cColour = m_pToolbox->m_pHighlighted == this
                               ? QColor(255, 255, 0)
                               : m_pToolbox->palette().color(QPalette::WindowText);
    pPainter->setPen(cColour);
    pPainter->drawText(rcName, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                       CScrollableToolbox::ElideToWidth(pPainter->fontMetrics(), m_strName, rcName));
}

// Empty for plain items; Paint calls it after the label, so a derived row can draw on top.
void CScrollableToolboxItem::PaintOverlay(QPainter*) {}

// Gives a top-level group its two header buttons, acquired on the first call after a Reset and
// just moved on later ones. Rows and nested groups get no widgets here.
void CScrollableToolboxItem::PlaceWidgets(int nDepth, bool)
{
    if (nDepth != 0 || m_vChildren.isEmpty() || m_pToolbox == nullptr)
        return;
    if (m_pGroupButton == nullptr)
    {
        m_pGroupButton = m_pToolbox->AcquireNamedButton("PropertyGroupButton");
        m_pGroupButton->setText(m_strName);
        m_pGroupButton->setToolTip(m_strName);
        m_pGroupButton->show();
        connect(m_pGroupButton, &QPushButton::clicked, this, &CScrollableToolboxItem::ScrollPress);
        m_pHelpButton = m_pToolbox->AcquireNamedButton("PropertyHelpButton");
        m_pHelpButton->setText(" ");
        m_pHelpButton->setToolTip("Show menu");
        m_pHelpButton->show();
        connect(m_pHelpButton, &QPushButton::clicked, this, &CScrollableToolboxItem::ShowHelp);
    }
    const int w = CScrollableToolbox::ScaledSize(14);
    m_pGroupButton->setGeometry(m_rcDisplay.adjusted(0, -1, -w, 1));
    m_pHelpButton->setGeometry(
        QRect(m_rcDisplay.right() - w, m_rcDisplay.top() - 1, w, m_rcDisplay.height()));
    // Raised so that the header hides rows scrolled beneath it when it is pinned.
    m_pGroupButton->raise();
    m_pHelpButton->raise();
}

// A group contributes nothing itself and passes the list down, so the values arrive in row order.
void CScrollableToolboxItem::CopyToClipboard(std::vector<SPropertyValue>& vClipboard)
{
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->CopyToClipboard(vClipboard);
}

// Null leaves the item out of the tab order built by BuildFocusChain.
QWidget* CScrollableToolboxItem::GetFocusWidget()
{
    return nullptr;
}

// Goes through the whole subtree, because a group may be filled before it is added to a toolbox;
// its rows would otherwise keep a null pointer.
void CScrollableToolboxItem::SetToolbox(CScrollableToolbox* pToolbox)
{
    m_pToolbox = pToolbox;
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->SetToolbox(pToolbox);
}

// The toolbox may still be null here; AddItem passes the real one down later.
void CScrollableToolboxItem::AddChild(CScrollableToolboxItem* pChild)
{
    pChild->m_pParent = this;
    pChild->SetToolbox(m_pToolbox);
    m_vChildren.push_back(pChild);
}

// Widens the toolbox's column sizes to fit this item and its children. A row's own width is
// computed once and kept until Reset. Groups keep a width of zero and affect only the indent.
void CScrollableToolboxItem::Measure(const QFontMetrics& cMetrics, int nDepth)
{
    if (m_pToolbox == nullptr)
        return;
    if (m_vChildren.isEmpty() && m_nMeasuredWidth == 0)
    {
        m_nNameWidth = cMetrics.tightBoundingRect(m_strName).width();
        m_nValueTextSpace =
            m_strValueText.isEmpty() ? 0 : cMetrics.tightBoundingRect(m_strValueText).width() + 20;
        // For a row at depth 1 with an indent of 10, a name of 60 and a value text of 30, the text
        // space is 50 and the total 120. The name column below then gets 120 - 50 = 70.
        m_nMeasuredWidth = m_nValueTextSpace + m_pToolbox->m_nIndent * nDepth + m_nNameWidth;
    }
    m_pToolbox->m_nLabelWidth = std::max(m_pToolbox->m_nLabelWidth, m_nMeasuredWidth);
    if (m_vChildren.isEmpty())
        m_pToolbox->m_nNameColumnWidth =
            std::max(m_pToolbox->m_nNameColumnWidth, m_nMeasuredWidth - m_nValueTextSpace);
    m_pToolbox->m_nValueTextWidth = std::max(m_pToolbox->m_nValueTextWidth, m_nValueTextSpace);
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->Measure(cMetrics, nDepth + 1);
    m_pToolbox->m_nMaxIndent = std::max(m_pToolbox->m_nMaxIndent, m_pToolbox->m_nIndent * nDepth);
}

// Uses rcRow as a cursor: each item takes its place from it and moves it to where the next item
// belongs. With a step of 20, a top-level group of three rows moves it by 25 for the header, 60
// for the rows and 20 for the gap, 105 in all.
void CScrollableToolboxItem::LayoutItem(QRect& rcRow, int nStep, int nDepth)
{
    m_rcDisplay = rcRow;
    m_rcLayout = rcRow;
    if (m_vChildren.isEmpty())
    {
        rcRow.translate(0, nStep);
        return;
    }
    const int dx = nDepth == 0 ? 3 : (m_pToolbox != nullptr ? m_pToolbox->m_nIndent : 10);
    rcRow.setLeft(rcRow.left() + dx);
    rcRow.translate(0, nDepth == 0 ? (5 * nStep) / 4 : nStep);
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->LayoutItem(rcRow, nStep, nDepth + 1);
    // Undoes the indent so that the next sibling starts at the same left edge as this group.
    rcRow.setLeft(rcRow.left() - dx);
    rcRow.translate(0, nDepth == 0 ? nStep : nStep / 2);
    // A group's real area covers its rows but stops short of the gap. HitTest depends on this,
    // because it looks at children only inside their parent's area.
    m_rcLayout.setBottom(rcRow.bottom() - (2 * nStep) / 3);
}

// The first part of the path must be this item's own name; the rest is left to the children. "A:B"
// on item A looks for B below it, and "A:" gives A itself since nothing follows the colon. Among
// equal names the first match in child order wins.
CScrollableToolboxItem* CScrollableToolboxItem::FindByPath(const QString& strPath)
{
    const int nColon = strPath.indexOf(':');
    const QString strHead = nColon < 0 ? strPath : strPath.left(nColon);
    const QString strRest = nColon < 0 ? QString() : strPath.mid(nColon + 1);
    if (strHead != m_strName)
        return nullptr;
    if (strRest.isEmpty())
        return this;
    for (CScrollableToolboxItem* pChild : m_vChildren)
        if (CScrollableToolboxItem* pFound = pChild->FindByPath(strRest))
            return pFound;
    return nullptr;
}

// Returns the deepest item under the point, or the group itself for a point between its rows. It
// tests the real place, so the pinned position of a header does not count.
CScrollableToolboxItem* CScrollableToolboxItem::HitTest(const QPoint& cPoint)
{
    if (!m_rcLayout.contains(cPoint))
        return nullptr;
    for (CScrollableToolboxItem* pChild : m_vChildren)
        if (CScrollableToolboxItem* pHit = pChild->HitTest(cPoint))
            return pHit;
    return this;
}

void CScrollableToolboxItem::ScrollPress()
{
    if (m_pToolbox != nullptr)
        m_pToolbox->ScrollToItem(this, false);
}

void CScrollableToolboxItem::ContextMenu()
{
    if (m_pToolbox != nullptr)
        m_pToolbox->ShowContextMenu(this);
}

void CScrollableToolboxItem::ShowHelp()
{
    ContextMenu();
}

// ---------------------------------------------------------------------------------------------------
// QGroupShadow

QGroupShadow::QGroupShadow(QWidget* pParent, bool bBottom) : QWidget(pParent), m_bBottom(bBottom)
{
    // The shadow lies over the rows, so clicks must pass through it. Without a system background
    // the rows show through; Layout decides when to show it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

// Draws one line per pixel row with an opacity that grows with the square of the distance, from
// clear at the far edge to dark at the header or view edge. A bottom shadow 20 high with a maximum
// of 255 has 0 on its first line and 63 on its middle one; a top shadow runs the other way.
void QGroupShadow::paintEvent(QPaintEvent*)
{
    const int nHeight = height();
    if (nHeight <= 2)
        return;
    QColor cColour =
        (parentWidget() != nullptr ? parentWidget()->palette() : palette()).color(QPalette::Window);
    cColour = cColour.darker(125);
    // On a dark theme one darkening would hardly show, so a second is applied.
    if (cColour.red() < 100)
        cColour = cColour.darker(125);
    QPainter cPainter(this);
    for (int i = 0; i < nHeight; ++i)
    {
        float f = static_cast<float>(i) / static_cast<float>(nHeight);
        if (!m_bBottom)
            f = 1.0f - f;
        QColor cLine = cColour;
        cLine.setAlpha(static_cast<int>(static_cast<float>(m_nAlphaMax) * f * f));
        cPainter.setPen(cLine);
        cPainter.drawLine(0, i, width(), i);
    }
}

// ---------------------------------------------------------------------------------------------------
// CScrollableToolbox

CScrollableToolbox::CScrollableToolbox(QWidget* pParent) : QAbstractScrollArea(pParent)
{
    m_pTopShadow = new QGroupShadow(this, false);
    m_pBottomShadow = new QGroupShadow(this, true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The negative margin makes the viewport two pixels wider on the right; paintEvent leaves
    // those two out of its fill.
    setViewportMargins(0, 0, -2, 0);
    setMinimumSize(200, 50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    UpdateRowHeight();
}

// Rows have no QObject parent, so nothing else would delete them. The widgets go here too, before
// the base class destroys its remaining children; a deleted child leaves its parent's list, so
// none is deleted twice.
CScrollableToolbox::~CScrollableToolbox()
{
    for (auto& [strKey, rPool] : m_mapItemPool)
        for (QObject* pObject : rPool.m_vecObjects)
            delete pObject;
    m_mapItemPool.clear();
    for (auto& [strKey, rPool] : m_mapWidgetPool)
        for (QObject* pObject : rPool.m_vecObjects)
            delete pObject;
    m_mapWidgetPool.clear();
}

int CScrollableToolbox::ScaledSize(int n)
{
    return static_cast<int>(InterfaceScale() * static_cast<float>(n) + 0.5f);
}

QString CScrollableToolbox::ElideToWidth(const QFontMetrics& cMetrics, const QString& strText,
                                         const QRect& rcArea)
{
    return cMetrics.elidedText(strText, Qt::ElideRight, rcArea.width());
}

void CScrollableToolbox::UpdateRowHeight()
{
    g_nToolboxRowHeight = ScaledSize(20);
    g_nToolboxShadowHeight = g_nToolboxRowHeight;
}

void CScrollableToolbox::AddItem(CScrollableToolboxItem* pItem)
{
    pItem->SetToolbox(this);
    m_vItems.push_back(pItem);
    // The lowest bit means that the layout is out of date. The next paint sees it and runs Layout
    // with a painter, which can also measure new rows.
    m_uFlags |= 1u;
    viewport()->update();
}

// Sets the starting state of a widget. It is hidden until a row shows it, and takes no focus until
// BuildFocusChain finds it as a row's focus widget.
void CScrollableToolbox::PrepareWidget(QWidget* pWidget, const QString& strObjectName)
{
    pWidget->setObjectName(strObjectName);
    pWidget->setStyleSheet(" ");
    pWidget->setFocusPolicy(Qt::NoFocus);
    pWidget->hide();
}

QPushButton* CScrollableToolbox::AcquireNamedButton(const QString& strObjectName)
{
    return AcquireWidget<QPushButton>(strObjectName);
}

// Returns a used widget to a neutral state for its next row. Named widgets keep their style sheet;
// for unnamed ones it is cleared, as a row may have coloured them.
void CScrollableToolbox::ResetWidget(QWidget* pWidget)
{
    // Qt passes the focus to another widget when the focused one is hidden, so the toolbox takes
    // it first.
    if (pWidget->hasFocus())
    {
        clearFocus();
        setFocus();
    }
    // Must come before the texts and checks are cleared: those calls emit signals that would
    // otherwise reach the row that used the widget. It also keeps the old row from hearing the
    // widget in its next use.
    pWidget->disconnect();
    pWidget->hide();
    pWidget->setEnabled(true);
    pWidget->setToolTip(QString());
    pWidget->unsetCursor();
    pWidget->removeEventFilter(this);
    if (pWidget->objectName().isEmpty())
        pWidget->setStyleSheet(QString());
    if (QPushButton* pButton = qobject_cast<QPushButton*>(pWidget))
    {
        pButton->setText(QString());
        pButton->setIcon(QIcon());
        pButton->setChecked(false);
        pButton->setFlat(false);
    }
    else if (QToolButton* pTool = qobject_cast<QToolButton*>(pWidget))
    {
        pTool->setText(QString());
        pTool->setIcon(QIcon());
        pTool->setChecked(false);
    }
    else if (QAbstractSpinBox* pSpin = qobject_cast<QAbstractSpinBox*>(pWidget))
        pSpin->clear();
    else if (QLineEdit* pEdit = qobject_cast<QLineEdit*>(pWidget))
        pEdit->clear();
}

// Empties the view but keeps the pooled objects for reuse. Rows are reset first, so they hold no
// widget pointers by the time the widgets are reset. Row pointers obtained earlier still point to
// live objects, but these may soon stand for something else.
void CScrollableToolbox::Clear()
{
    for (auto& [strKey, rPool] : m_mapItemPool)
    {
        for (QObject* pObject : rPool.m_vecObjects)
            static_cast<CScrollableToolboxItem*>(pObject)->Reset();
        rPool.m_nUsed = 0;
    }
    for (auto& [strKey, rPool] : m_mapWidgetPool)
    {
        // Stops at m_nUsed, since the entries behind it are not in use and need no reset.
        for (unsigned n = 0; n < rPool.m_nUsed && n < rPool.m_vecObjects.size(); ++n)
            ResetWidget(static_cast<QWidget*>(rPool.m_vecObjects[n]));
        rPool.m_nUsed = 0;
    }
    m_vItems.clear();
    m_mapWidgetItems.clear();
    m_uFlags |= 1u;
    viewport()->update();
    m_pTopShadow->hide();
    m_pBottomShadow->hide();
}

// Visits the parent before its children, passing the depth on so that an item can tell whether it
// is a top-level group.
void CScrollableToolbox::PlaceItemWidgets(CScrollableToolboxItem* pItem, int nDepth, bool bRefresh)
{
    pItem->PlaceWidgets(nDepth, bRefresh);
    for (CScrollableToolboxItem* pChild : pItem->m_vChildren)
        PlaceItemWidgets(pChild, nDepth + 1, bRefresh);
}

// Passes true so that the rows reload their values, and no painter, so the column widths stay as
// last measured.
void CScrollableToolbox::RefreshValues()
{
    Layout(true, nullptr);
    viewport()->update();
}

// Places every item and widget for the current scroll position. With a painter it also measures
// the texts anew; without one it reuses the earlier widths. The order matters: rectangles come
// first, then the scroll range, then pinning, which moves m_rcDisplay, and the widgets last
// because they follow m_rcDisplay. An empty or hidden toolbox just updates the row sizes.
void CScrollableToolbox::Layout(bool bRefresh, QPainter* pMeasure)
{
    UpdateRowHeight();
    const int g = g_nToolboxRowHeight;
    g_nToolboxValueWidth = g * 75 / 20;
    if (m_vItems.isEmpty() || isHidden())
        return;
    if (pMeasure != nullptr)
    {
        m_nLabelWidth = 0;
        m_nLabelRight = 0;
        m_nValueTextWidth = 0;
        m_nNameColumnWidth = 0;
        m_nMaxIndent = 0;
        const QFontMetrics cMetrics = pMeasure->fontMetrics();
        for (CScrollableToolboxItem* pItem : m_vItems)
            pItem->Measure(cMetrics, 0);
        if (m_nLabelWidth > 0)
        {
            // Labels get at most 35 percent of the width. At 400 pixels and scale 1 that is 140:
            // with names of 90 and value texts of 60, the texts would leave 80, but the names
            // claim 96, so the label edge is at 96.
            const int w = static_cast<int>(viewport()->width() * 0.35);
            m_nLabelWidth = std::min(m_nLabelWidth, w);
            // The names keep their room before the value texts beside them (several objects'
            // "<multi>" is cut short rather than the names); a name wider than the column is cut
            // and shows whole in its tool tip.
            const int nNames = std::min(m_nNameColumnWidth + ScaledSize(6), m_nLabelWidth - ScaledSize(30));
            m_nLabelRight = std::max(m_nLabelWidth - std::min(m_nValueTextWidth, w / 2), nNames);
        }
    }

    const QRect rcViewport = viewport()->rect();
    const int P = verticalScrollBar()->value();
    // Starts above the view by the scrolled distance: at position 50 the first row begins at -50.
    // Every rectangle below is therefore relative to the view, not to the content.
    QRect rcRow = rcViewport.translated(0, -P);
    rcRow.setBottom(rcRow.top() + g - 1);
    for (CScrollableToolboxItem* pItem : m_vItems)
        pItem->LayoutItem(rcRow, g, 0);

    // Scroll range.
    const int B = P + rcRow.bottom();
    const int H = rcViewport.height();
    const int L = m_vItems.last()->m_rcLayout.height();
    int nMaximum = 0;
    // Here the end of the content stops at the bottom of the view. In the other mode scrolling
    // goes further, until the last group can stand right under the stacked headers.
    if (m_bRevealOnClick != 0)
        nMaximum = std::max(0, B - H);
    else
    {
        // Take g 20, B 800, H 300, a last group of 100 and eight groups. Five headers fit the
        // stack, so S is 100, t is 608 and the other bound is 480; the maximum becomes 608.
        const int S =
            g * (GetGroupStacking() ? std::min(static_cast<int>(m_vItems.size()), StackCapacity(H)) : 1);
        const int t = g / 2 - 2 + B - S - L;
        nMaximum = std::max(t, B - g - H);
    }
    // Lowering the maximum may clamp the position that these rows were placed with, so a bar
    // update is requested whenever the maximum moves.
    if (nMaximum != verticalScrollBar()->maximum())
    {
        verticalScrollBar()->setMaximum(nMaximum);
        verticalScrollBar()->setSingleStep(g);
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(false, false);
    }

    m_pTopShadow->hide();
    m_pBottomShadow->hide();
    // These limits start as the whole view and shrink by one row for each pinned header; Paint
    // uses them to skip covered rows.
    m_nStackTop = rcViewport.top();
    m_nStackBottom = rcViewport.bottom();
    if (GetGroupStacking())
    {
        // The headers of the groups scrolled past stack at the top, at most a third of the view of
        // them (the ones nearest the open group); the earlier ones leave the view with their groups.
        const int nTopCapacity = StackCapacity(rcViewport.height());
        // Each header found lowers the limit for the next by one row, up to the capacity. With g
        // 20 and one header stacked, a header whose top has reached 15 is pinned as well. Items
        // without children are not pinned.
        std::vector<CScrollableToolboxItem*> vTop;
        for (CScrollableToolboxItem* pItem : m_vItems)
            if (!pItem->m_vChildren.isEmpty() &&
                pItem->m_rcDisplay.top() <
                    rcViewport.top() + g * std::min(static_cast<int>(vTop.size()), nTopCapacity))
                vTop.push_back(pItem);
        const size_t uiFirstPinned =
            vTop.size() > static_cast<size_t>(nTopCapacity) ? vTop.size() - nTopCapacity : 0;
        // Headers beyond the capacity are moved just above the view if they would still reach into
        // it, so they do not show behind the stack.
        for (size_t n = 0; n < uiFirstPinned; ++n)
            if (vTop[n]->m_rcDisplay.bottom() >= rcViewport.top())
                vTop[n]->m_rcDisplay.moveBottom(rcViewport.top() - 1);
        CScrollableToolboxItem* pLastTop = nullptr;
        for (size_t n = uiFirstPinned; n < vTop.size(); ++n)
        {
            vTop[n]->m_rcDisplay.moveTop(m_nStackTop);
            m_nStackTop += g;
            pLastTop = vTop[n];
        }
        // At least one row at the top counts as header space, even with nothing pinned.
        m_nStackTop = std::max(m_nStackTop, g);
        if (pLastTop != nullptr)
        {
            // The pinned place minus the real one tells how far the open group has scrolled under
            // its header, so the shadow fades in gradually.
            const int d = pLastTop->m_rcDisplay.top() - pLastTop->m_rcLayout.top();
            const int nAlpha = d > 0 ? ShadowAlpha(d, g) : 0;
            if (nAlpha > 0)
            {
                QRect rcShadow = pLastTop->m_rcDisplay.adjusted(1, g + 1, 0, g_nToolboxShadowHeight);
                // Keeps the shadow within the group's own area when its end comes close to the
                // header.
                rcShadow.setBottom(std::min(rcShadow.bottom(), pLastTop->m_rcLayout.bottom() - g / 3));
                m_pTopShadow->setGeometry(rcShadow);
                m_pTopShadow->m_nAlphaMax = nAlpha;
                m_pTopShadow->show();
                m_pTopShadow->raise();
            }
        }
        // The headers pinned at the bottom take at most a third of the view, so that the open group
        // keeps most of it even when the object has many groups; the others scroll into view.
        int nBottomLeft = StackCapacity(rcViewport.height());
        CScrollableToolboxItem* pBottomGroup = nullptr;
        // Runs from the last item upward so that the headers stack from the bottom edge in their
        // normal order. pBottomGroup ends as the uppermost pinned one, and the first item is not
        // taken for it.
        for (int n = m_vItems.size() - 1; n >= 0; --n)
        {
            CScrollableToolboxItem* pItem = m_vItems[n];
            // The count drops only when the first two tests pass, because && stops at the first
            // false one. Headers already in view therefore use up none of the capacity.
            if (!pItem->m_vChildren.isEmpty() && pItem->m_rcDisplay.bottom() > m_nStackBottom &&
                nBottomLeft-- > 0)
            {
                pItem->m_rcDisplay.moveBottom(m_nStackBottom);
                m_nStackBottom -= g;
                if (n > 0)
                    pBottomGroup = pItem;
            }
        }
        if (pBottomGroup == nullptr)
        {
            CScrollableToolboxItem* pLast = m_vItems.last();
            // With no header pinned below, the last item may still run past the view; the shadow
            // then lies along the bottom edge.
            const int d = pLast->m_rcLayout.bottom() - rcViewport.bottom();
            const int nAlpha = d > 0 ? ShadowAlpha(d, g) : 0;
            if (nAlpha > 0)
            {
                QRect rcShadow = pLast->m_rcLayout;
                rcShadow.setBottom(rcViewport.bottom());
                rcShadow.setTop(
                    std::max(rcViewport.bottom() - g_nToolboxShadowHeight, pLast->m_rcDisplay.bottom()));
                rcShadow.setRight(rcShadow.right() + 2);
                m_pBottomShadow->setGeometry(rcShadow);
                m_pBottomShadow->m_nAlphaMax = nAlpha;
                m_pBottomShadow->show();
                m_pBottomShadow->raise();
            }
        }
        else
        {
            // The header's real place lies further down than its pinned one, and the difference is
            // the content still hidden below.
            const int d = pBottomGroup->m_rcLayout.top() - pBottomGroup->m_rcDisplay.top();
            const int nAlpha = d > 0 ? ShadowAlpha(d, g) : 0;
            if (nAlpha > 0)
            {
                QRect rcShadow = pBottomGroup->m_rcDisplay.adjusted(1, -g_nToolboxShadowHeight, 0, -g);
                const int nIndex = m_vItems.indexOf(pBottomGroup);
                // Stops the shadow at the header before it, which may be less than a shadow's
                // height away.
                if (nIndex > 0 && m_vItems[nIndex - 1]->m_rcDisplay.bottom() > rcShadow.top())
                    rcShadow.setTop(m_vItems[nIndex - 1]->m_rcDisplay.bottom());
                m_pBottomShadow->setGeometry(rcShadow);
                m_pBottomShadow->m_nAlphaMax = nAlpha;
                m_pBottomShadow->show();
                m_pBottomShadow->raise();
            }
        }
    }

    for (CScrollableToolboxItem* pItem : m_vItems)
        PlaceItemWidgets(pItem, 0, bRefresh);
    setMinimumSize(std::max(200, m_nLabelWidth + m_nMaxIndent + 150), std::max(50, m_vItems.size() * g + 50));
    // Comes after the widgets are placed, because rows create them there and have no focus widget
    // earlier.
    BuildFocusChain();
}

// The number of headers that fit a third of the view: 300 pixels with rows of 20 give 5. It is at
// least one, however small the view, and a row height of zero cannot cause a division by zero.
int CScrollableToolbox::StackCapacity(int nViewportHeight) const
{
    return std::max(1, nViewportHeight / 3 / std::max(1, g_nToolboxRowHeight));
}

// Links all items through m_pPrev and m_pNext in the order they appear, and builds the tab order
// from those that have a focus widget. Items without one stay in the linked chain. It runs with
// each complete layout, so links to removed rows do not last.
void CScrollableToolbox::BuildFocusChain()
{
    m_mapWidgetItems.clear();
    CScrollableToolboxItem* pPrevious = nullptr;
    QWidget* pPreviousWidget = nullptr;
    // Filled in reverse because items are taken from the back. Children are pushed in reverse as
    // well, so a group is followed by its rows before the next group.
    std::vector<CScrollableToolboxItem*> vStack(m_vItems.rbegin(), m_vItems.rend());
    while (!vStack.empty())
    {
        CScrollableToolboxItem* pItem = vStack.back();
        vStack.pop_back();
        pItem->m_pPrev = pPrevious;
        pItem->m_pNext = nullptr;
        if (pPrevious != nullptr)
            pPrevious->m_pNext = pItem;
        pPrevious = pItem;
        if (QWidget* pWidget = pItem->GetFocusWidget())
        {
            m_mapWidgetItems[pWidget] = pItem;
            pWidget->setFocusPolicy(Qt::StrongFocus);
            if (pPreviousWidget != nullptr)
                QWidget::setTabOrder(pPreviousWidget, pWidget);
            pPreviousWidget = pWidget;
        }
        for (int n = pItem->m_vChildren.size() - 1; n >= 0; --n)
            vStack.push_back(pItem->m_vChildren[n]);
    }
}

// The parent paints first, so a nested group's band lies beneath the labels of its rows.
void CScrollableToolbox::PaintItemTree(QPainter* pPainter, CScrollableToolboxItem* pItem, int nDepth)
{
    pItem->Paint(pPainter, nDepth);
    for (CScrollableToolboxItem* pChild : pItem->m_vChildren)
        PaintItemTree(pPainter, pChild, nDepth + 1);
}

void CScrollableToolbox::paintEvent(QPaintEvent*)
{
    if (m_bRebuildPending)
        return;
    QPainter cPainter(viewport());
    cPainter.fillRect(viewport()->rect().adjusted(0, 0, -2, 0), viewport()->palette().window());
    // A label width of zero means that the texts have not been measured yet, which happens if
    // Layout ran without a painter first. Measuring needs the painter's font, so it waits until
    // here.
    if (!m_vItems.isEmpty() && ((m_uFlags & 1u) != 0 || m_nLabelWidth == 0))
    {
        Layout(false, &cPainter);
        m_uFlags &= ~1u;
    }
    for (CScrollableToolboxItem* pItem : m_vItems)
        PaintItemTree(&cPainter, pItem, 0);
}

void CScrollableToolbox::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateRowHeight();
    g_nToolboxValueWidth = static_cast<int>(InterfaceScale() * 75.0f);
    verticalScrollBar()->setPageStep(viewport()->height());
    m_uFlags |= 1u;
    viewport()->update();
}

// Does not shift the pixels already drawn, since pinned headers must stay in place while rows
// move. The distances are ignored because Layout reads the scroll bar.
void CScrollableToolbox::scrollContentsBy(int, int)
{
    m_uFlags |= 1u;
    viewport()->update();
}

// The second bit of m_uFlags holds this setting, apart from the one that marks the layout as
// outdated.
void CScrollableToolbox::SetGroupStacking(bool bOn)
{
    if (bOn)
        m_uFlags |= 2u;
    else
        m_uFlags &= ~2u;
    m_uFlags |= 1u;
    viewport()->update();
}

// The setting changes the scroll range, so a new layout is due; the null item then scrolls back to
// the top.
void CScrollableToolbox::SetRevealOnClick(bool bReveal)
{
    m_bRevealOnClick = bReveal ? 1 : 0;
    m_uFlags |= 1u;
    viewport()->update();
    ScrollToItem(nullptr, false);
}

// Scrolls the item to just below the headers stacked above it; a null item means the very top.
// With bImmediate it jumps, otherwise ScrollTimer moves there in steps.
void CScrollableToolbox::ScrollToItem(CScrollableToolboxItem* pItem, bool bImmediate)
{
    // The target comes from the item's place: rows added since the last paint are placed first.
    if (pItem != nullptr && (m_uFlags & 1u) != 0)
        Layout(false, nullptr);
    const int P = verticalScrollBar()->value();
    const int g = g_nToolboxRowHeight;
    int nTarget = 0;
    if (pItem != nullptr)
    {
        const QRect L = pItem->m_rcLayout;
        const int H = height();
        const int N = m_vItems.size();
        const int nIndex = m_vItems.indexOf(pItem);
        // The headers stacked above the item: those before it, and for a row or nested group also
        // its own top-level group's (not every header, which would leave the row under the bottom
        // stack of a long list).
        CScrollableToolboxItem* pTop = pItem;
        while (pTop->m_pParent != nullptr)
            pTop = pTop->m_pParent;
        const int nTopIndex = m_vItems.indexOf(pTop);
        // A nested row has no index of its own in the list. For a row in the third group nTopIndex
        // is 2, so three headers lie above it; for that group itself the count is 2.
        const int nAbove = nIndex >= 0 ? nIndex : (nTopIndex >= 0 ? nTopIndex + 1 : N);
        const int k = GetGroupStacking() ? g * std::min(nAbove, StackCapacity(viewport()->height())) : 0;
        // The item's rectangle is relative to the view, so the current position is added to get a
        // scroll value.
        nTarget = P + L.top() - k;
        if (m_bRevealOnClick != 0)
        {
            if (!GetGroupStacking())
            {
                // If more than half of the item lies below the view, the smaller scroll that
                // brings its end into view is preferred. From position 0 with H 300 and g 20, an
                // item from 280 to 379 gives 379 + 20 - 300 = 99 instead of moving its top to the
                // stack.
                if (L.bottom() > H && L.bottom() - H > L.height() / 2)
                    nTarget = std::min(nTarget, P + L.bottom() + g - H);
            }
            else
            {
                const int nAfter = nIndex >= 0 ? N - 1 - nIndex : (nTopIndex >= 0 ? N - 1 - nTopIndex : N);
                // The headers that may be pinned at the bottom reduce the usable height, so the
                // item's end is brought above them.
                const int H2 = H + 7 - g * std::min(nAfter, StackCapacity(viewport()->height()));
                if (L.bottom() > H2 && L.bottom() - H2 > L.height() / 2)
                    nTarget = std::min(nTarget, P + L.bottom() - H2);
            }
        }
    }
    if (bImmediate)
    {
        verticalScrollBar()->setValue(nTarget);
        // Read back because the scroll bar may have clamped the value. A timer step still pending
        // from an earlier scroll then finds itself at the target and moves nothing.
        m_nScrollTarget = verticalScrollBar()->value();
        m_uFlags |= 1u;
        viewport()->update();
        return;
    }
    m_nScrollStart = P;
    // Clamped to the scroll range, so that the steps have a target they can reach. The start
    // position serves just to tell the direction.
    m_nScrollTarget = std::clamp(nTarget, 0, std::max(0, verticalScrollBar()->maximum()));
    QTimer::singleShot(0, this, &CScrollableToolbox::ScrollTimer);
}

void CScrollableToolbox::ScrollTimer()
{
    // Each step covers 7/12 of the remaining distance (at least 5 pixels); without smooth scrolling
    // the first step reaches the target.
    const int nPosition = verticalScrollBar()->value();
    int nDistance = std::abs(m_nScrollTarget - nPosition);
    if (m_bSmoothScrolling)
        nDistance = nDistance * 7 / 12;
    // From a distance of 120 the smooth steps are 70, 29, 12, 5 and 4. The minimum of 5 keeps the
    // integer division from stalling near the end, and the bounds below prevent going past the
    // target.
    const int nStep = std::max(nDistance, 5);
    int nNew = nPosition;
    if (m_nScrollStart < m_nScrollTarget)
        nNew = std::min(nPosition + nStep, m_nScrollTarget);
    else if (m_nScrollStart > m_nScrollTarget)
        nNew = std::max(nPosition - nStep, m_nScrollTarget);
    else
        nNew = std::max(nPosition - 1, m_nScrollTarget);
    verticalScrollBar()->setValue(nNew);
    m_uFlags |= 1u;
    viewport()->update();
    // A position the scroll bar clamps away from the target ends the chain.
    if (verticalScrollBar()->value() != m_nScrollTarget && verticalScrollBar()->value() != nPosition)
        QTimer::singleShot(50, this, &CScrollableToolbox::ScrollTimer);
}

// Jumps to the item at a path such as "A:B" and highlights it. Only the first top-level item with
// the leading name is searched; if the rest of the path is not found there, nothing scrolls and
// the old highlight stays.
void CScrollableToolbox::ShowRow(const QString& strPath)
{
    const int nColon = strPath.indexOf(':');
    const QString strHead = nColon < 0 ? strPath : strPath.left(nColon);
    for (CScrollableToolboxItem* pItem : m_vItems)
    {
        if (pItem->m_strName != strHead)
            continue;
        // Receives the whole path, since FindByPath checks the item's own name first.
        CScrollableToolboxItem* pFound = nColon < 0 ? pItem : pItem->FindByPath(strPath);
        if (pFound != nullptr)
        {
            ScrollToItem(pFound, true);
            m_pHighlighted = pFound;
            viewport()->update();
        }
        return;
    }
}

// Searches depth first and compares the property's full name, not the label shown in the row.
// Items without a property are passed over, but their children are still searched.
CScrollableToolboxItem* CScrollableToolbox::FindRowByPropertyName(CScrollableToolboxItem* pItem,
                                                                  const std::string& strName)
{
    if (EyeProperty* pProperty = pItem->GetProperty();
        pProperty != nullptr && pProperty->GetName() == strName)
        return pItem;
    for (CScrollableToolboxItem* pChild : pItem->m_vChildren)
        if (CScrollableToolboxItem* pFound = FindRowByPropertyName(pChild, strName))
            return pFound;
    return nullptr;
}

// Turns a requested property name into a highlighted row once the rows exist. The request is
// dropped whether or not a row matched, so it cannot take effect on a later set of rows; without a
// match the current highlight stays.
void CScrollableToolbox::ApplyPendingHighlight()
{
    if (!m_strPendingHighlight.empty())
        for (CScrollableToolboxItem* pItem : m_vItems)
            if (CScrollableToolboxItem* pFound = FindRowByPropertyName(pItem, m_strPendingHighlight))
            {
                m_pHighlighted = pFound;
                break;
            }
    m_strPendingHighlight.clear();
}

// Includes rows that are idle in the pool, not just those in view, so a returned row may be in its
// reset state. The toolbox remains the owner.
std::vector<CScrollableToolboxItem*> CScrollableToolbox::GetAllPooledRows() const
{
    std::vector<CScrollableToolboxItem*> vRows;
    for (const auto& [strKey, rPool] : m_mapItemPool)
        for (QObject* pObject : rPool.m_vecObjects)
            vRows.push_back(static_cast<CScrollableToolboxItem*>(pObject));
    return vRows;
}

// Counts all objects the pool holds, in use or not. An unknown name gives 0, and find() is used so
// that asking does not create a pool.
size_t CScrollableToolbox::GetPoolSize(const std::string& strTypeName) const
{
    auto it = m_mapItemPool.find(strTypeName);
    return it == m_mapItemPool.end() ? 0 : it->second.m_vecObjects.size();
}
