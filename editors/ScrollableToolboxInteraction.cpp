// The user's side of the scrollable toolbox: hover in the label column, the row menu with the
// property clipboard, favourites and help, the double click that toggles the edit mode, and Tab
// between the rows' editing widgets.
#include "editors/ScrollableToolbox.h"
#include "eye/EyeObject.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cfloat>
#include <functional>

namespace
{
// The cast gives null when no display is active as well as when the active one is not a tree
// window, so callers need just one null test.
CTreeWindow* ActiveToolboxTreeWindow()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// The item and its descendants, depth-first, last child first.
void WalkItems(CScrollableToolboxItem* pItem, const std::function<void(CScrollableToolboxItem*)>& fnVisit)
{
    fnVisit(pItem);
    // The signed counter starts at -1 for an item without children, which ends the recursion. With
    // three children the visits run 2, 1, 0.
    for (int n = pItem->m_vChildren.size() - 1; n >= 0; --n)
        WalkItems(pItem->m_vChildren[n], fnVisit);
}

// Gives the class half of the class and label pair that identifies a favourite; a property without
// a container yields an empty class name.
std::string OwnerClassName(EyeProperty* pProperty)
{
    EyePropertyContainer* pOwner = pProperty->GetContainer();
    return pOwner != nullptr ? pOwner->GetClassName() : std::string();
}

// Pastes the clipboard through the active model's paste for the item (its name and property), or,
// after "Copy all visible", once for every group with the group's name and no property: a paste can
// remake the rows of a table, so no row's property is handed on once the first paste ran. With bTest
// nothing changes; answers whether anything fits. Every changed object is one undo step "Paste".
bool PasteClipboard(CTreeWindow* pWindow, CScrollableToolboxItem* pItem,
                    const QVector<CScrollableToolboxItem*>& vGroups, bool bTest)
{
    // An empty clipboard counts as "nothing fits", which also keeps the menu's Paste entry
    // disabled.
    if (pWindow == nullptr || pItem == nullptr || g_vecPropertyClipboard.empty())
        return false;
    CTreeModel& rModel = pWindow->m_cTreeModel;
    // "All" is the marker that ShowContextMenu stores for "Copy all visible". With any other
    // source, the clicked item alone decides where the values go.
    if (g_strClipboardSource != "All")
        return rModel.PasteProperties(pItem->m_strName.toStdString(), pItem->GetProperty(), bTest);
    // The titles are copied out of the items before the first paste, so the pasting loop below
    // touches no item pointer that a rebuild could have made stale.
    std::vector<std::string> vTitles;
    for (CScrollableToolboxItem* pGroup : vGroups)
    {
        const std::string strTitle = pGroup->m_strName.toStdString();
        // Groups that share a title are pasted once, in first-seen order: titles A, B, A give two
        // pastes, A then B.
        if (std::find(vTitles.begin(), vTitles.end(), strTitle) == vTitles.end())
            vTitles.push_back(strTitle);
    }
    bool bAny = false;
    for (const std::string& strTitle : vTitles)
        if (rModel.PasteProperties(strTitle, nullptr, bTest))
        {
            // A test run can stop at the first title that fits, but a real paste has to go on
            // through the rest.
            bAny = true;
            if (bTest)
                break;
        }
    return bAny;
}
} // namespace

// Builds the hover text line by line: label, help, then range or kind of value. A null property
// gives an empty string, which viewportEvent takes as the order to hide the tip.
QString PropertyRowTip(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return QString();
    const QString strLabel = QString::fromStdString(pProperty->GetLabel());
    QString strTip = strLabel.isEmpty() ? QString::fromStdString(pProperty->GetName()) : strLabel;
    // The property's own help says what the value does; the range follows.
    if (const std::string strHelp = pProperty->GetHelp(); !strHelp.empty())
        strTip += "\n" + QString::fromStdString(strHelp);
    // Six significant digits hide the noise of widening a float to double: 0.1f reads 0.1, not
    // 0.100000001.
    auto Number = [](float f) { return QString::number(static_cast<double>(f), 'g', 6); };
    auto Range = [&](const char* pWhat, float fMin, float fMax)
    {
        // A bound at -FLT_MAX or FLT_MAX means that side is unlimited. A range from 0 to FLT_MAX
        // therefore reads "at least 0", and one open on both sides adds no line at all.
        const bool bMin = fMin > -FLT_MAX, bMax = fMax < FLT_MAX;
        if (bMin && bMax)
            return QString("\n%1 from %2 to %3; typed values outside are brought into it.")
                .arg(pWhat, Number(fMin), Number(fMax));
        if (bMin)
            return QString("\n%1 at least %2.").arg(pWhat, Number(fMin));
        if (bMax)
            return QString("\n%1 at most %2.").arg(pWhat, Number(fMax));
        return QString();
    };
    // Curves are handled first and return here, so they never reach the choice and plain number
    // texts below. The static_cast relies on this test.
    if (pProperty->IsSplineProperty())
    {
        const CSplineProperty* pCurve = static_cast<const CSplineProperty*>(pProperty);
        strTip += Range("Value", pCurve->m_fValueMin, pCurve->m_fValueMax);
        strTip += Range("Variance", pCurve->m_fVarianceMin, pCurve->m_fVarianceMax);
        strTip += "\nThe curve shapes the value along the parent and over the generator's children.";
        return strTip;
    }
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    // Choices are asked for before the type, so an integer property that offers named choices
    // shows their count instead of a numeric range.
    if (pProperty->GetChoices(vNames, vValues) && !vNames.empty())
        return strTip + QString("\nOne of %1 choices.").arg(vNames.size());
    switch (pProperty->GetType())
    {
    case EyeProperty::eReal:
    case EyeProperty::eInteger:
    {
        float fMin = 0.0f, fMax = 0.0f;
        pProperty->GetClamp(fMin, fMax);
        strTip +=
            Range(pProperty->GetType() == EyeProperty::eInteger ? "A whole number" : "A number", fMin, fMax);
        break;
    }
    case EyeProperty::eBoolean:
        strTip += "\nOn or off.";
        break;
    default:
        break;
    }
    return strTip;
}

bool CScrollableToolbox::viewportEvent(QEvent* pEvent)
{
    // The names of the rows tell their whole label, range and meaning when the pointer rests on them
    // (a name cut short to fit the column shows in full here).
    if (pEvent->type() == QEvent::ToolTip)
    {
        QHelpEvent* pHelp = static_cast<QHelpEvent*>(pEvent);
        CScrollableToolboxItem* pHit = nullptr;
        // Only the label column is searched. Over the editing column pHit stays null, so a tip
        // still on show is hidden.
        if (pHelp->pos().x() < m_nLabelWidth)
            for (CScrollableToolboxItem* pItem : m_vItems)
                if ((pHit = HitTestItem(pItem, pHelp->pos())) != nullptr)
                    break;
        // Only leaf rows have a tip; an item with children yields an empty text even if it carries
        // a property.
        const QString strTip =
            pHit != nullptr && pHit->m_vChildren.isEmpty() ? PropertyRowTip(pHit->GetProperty()) : QString();
        if (strTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(pHelp->globalPos(), strTip, viewport());
        // Reporting the event as handled keeps the base class from processing the tooltip a second
        // time.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(pEvent);
}

CScrollableToolboxItem* CScrollableToolbox::HitTestItem(CScrollableToolboxItem* pItem, const QPoint& cPoint)
{
    return pItem != nullptr ? pItem->HitTest(cPoint) : nullptr;
}

// Tracks the hovered item for the label column. eventFilter also calls this with a made-up event,
// so it should rely on nothing but the position.
void CScrollableToolbox::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint cPoint = pEvent->pos();
    CScrollableToolboxItem* pHovered = nullptr;
    if (cPoint.x() < m_nLabelWidth)
    {
        viewport()->setCursor(Qt::PointingHandCursor);
        // With stacked groups, the displayed rectangles of the top items take precedence over
        // whatever row HitTestItem finds at the same point.
        if (GetGroupStacking())
            for (CScrollableToolboxItem* pItem : m_vItems)
                if (pItem->m_rcDisplay.contains(cPoint))
                {
                    pHovered = pItem;
                    break;
                }
        if (pHovered == nullptr)
            for (CScrollableToolboxItem* pItem : m_vItems)
                if ((pHovered = HitTestItem(pItem, cPoint)) != nullptr)
                    break;
    }
    else
        viewport()->setCursor(Qt::ArrowCursor);
    // Repaints only when the hovered item changes, not on each pixel of movement.
    if (pHovered != m_pHovered)
    {
        m_pHovered = pHovered;
        viewport()->update();
    }
}

// Opens the row menu on a right press. A top item's displayed rectangle is tried first, over its
// full width, and only then the rows beneath.
void CScrollableToolbox::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton)
        return;
    const QPoint cPoint = pEvent->pos();
    CScrollableToolboxItem* pTarget = nullptr;
    for (CScrollableToolboxItem* pItem : m_vItems)
        if (pItem->m_rcDisplay.contains(cPoint))
        {
            pTarget = pItem;
            break;
        }
    if (pTarget == nullptr)
        for (CScrollableToolboxItem* pItem : m_vItems)
        {
            CScrollableToolboxItem* pHit = HitTestItem(pItem, cPoint);
            // An item with children answers at any x, a leaf only in the label column. With a
            // label width of 120, a right press on a leaf at x = 300 opens no menu, and the search
            // moves on to the next top item.
            if (pHit != nullptr && (!pHit->m_vChildren.isEmpty() || cPoint.x() < m_nLabelWidth))
            {
                pTarget = pHit;
                break;
            }
        }
    if (pTarget != nullptr)
        ShowContextMenu(pTarget);
}

void CScrollableToolbox::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton || pEvent->pos().x() >= m_nLabelWidth)
        return;
    for (CScrollableToolboxItem* pItem : m_vItems)
        if (HitTestItem(pItem, pEvent->pos()) != nullptr)
        {
            // Leaving right after the first hit matters: a second toggle in the same loop would
            // undo this one.
            ToggleEditMode();
            return;
        }
}

void CScrollableToolbox::ToggleEditMode()
{
    if (g_pSysApp == nullptr)
        return;
    // Mode 1 and above switches to generator editing, anything lower to node editing, so repeated
    // calls alternate as long as each switch changes the reported mode accordingly.
    if (g_pSysApp->GetEditMode() >= 1)
        g_pSysApp->EnterGeneratorEditMode();
    else
        g_pSysApp->EnterNodeEditMode();
}

void CScrollableToolbox::ScrollBy(int nPixels)
{
    // The scroll bar clamps the value to its range, so the view may move less than asked. The
    // layout then runs at once, because HandleTab reads row positions and stack edges straight
    // after each call.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + nPixels);
    QPainter cPainter(viewport());
    Layout(false, &cPainter);
}

// Moves the focus to the next or previous row that has an enabled editing widget, scrolling as it
// goes. It returns true on every path, so eventFilter swallows the key and Qt's own tab order
// never runs.
bool CScrollableToolbox::HandleTab(QWidget* pWidget, bool bForward)
{
    if (QLineEdit* pEdit = qobject_cast<QLineEdit*>(pWidget); pEdit != nullptr && pEdit->hasFocus())
        pEdit->deselect();
    auto it = m_mapWidgetItems.find(pWidget);
    if (it == m_mapWidgetItems.end())
        return true;
    CScrollableToolboxItem* pRow = it->second;
    // The starting row's position and both stack edges are the reference that the scrolling below
    // tries to restore for the new row.
    const int y0 = pRow->m_rcLayout.top();
    const int t0 = m_nStackTop;
    const int b0 = m_nStackBottom;
    for (CScrollableToolboxItem* pItem = bForward ? pRow->m_pNext : pRow->m_pPrev; pItem != nullptr;
         pItem = bForward ? pItem->m_pNext : pItem->m_pPrev)
    {
        const int y = pItem->m_rcLayout.top();
        // On the first pass this scroll is 0; later it takes up any shift of the bottom stack left
        // by the row before. Then a row at 124 after one at 100 scrolls by 24, and if the top
        // stack grew from 0 to 20, the last call scrolls back 20.
        ScrollBy(m_nStackBottom - b0);
        ScrollBy(y - y0);
        ScrollBy(t0 - m_nStackTop);
        // A row without a focus widget, or with a disabled one, is passed over and the walk goes
        // on from the scrolled position.
        QWidget* pFocus = pItem->GetFocusWidget();
        if (pFocus != nullptr && pFocus->isEnabled())
        {
            pFocus->setFocus(bForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (QLineEdit* pEdit = qobject_cast<QLineEdit*>(pFocus))
                pEdit->selectAll();
            return true;
        }
    }
    // At either end of the chain the focus stays where it was, without wrapping round.
    return true;
}

bool CScrollableToolbox::eventFilter(QObject* pObject, QEvent* pEvent)
{
    QWidget* pWidget = qobject_cast<QWidget*>(pObject);
    if (pWidget == nullptr)
        return QAbstractScrollArea::eventFilter(pObject, pEvent);
    if (pEvent->type() == QEvent::KeyPress)
    {
        QKeyEvent* pKey = static_cast<QKeyEvent*>(pEvent);
        // Qt normally reports Shift+Tab as Key_Backtab, but a Tab with Shift held is treated as
        // backwards too.
        if (pKey->key() == Qt::Key_Tab || pKey->key() == Qt::Key_Backtab)
            return HandleTab(pWidget, pKey->key() == Qt::Key_Tab && !(pKey->modifiers() & Qt::ShiftModifier));
    }
    else if (pEvent->type() == QEvent::Enter && pWidget->parentWidget() == viewport())
    {
        // Moving onto a row's widget ends the hover of the label column.
        QMouseEvent cMove(QEvent::MouseMove, QPointF(pWidget->geometry().center()), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        // The widget is a direct child of the viewport, so its geometry is already in the
        // coordinates that mouseMoveEvent expects.
        mouseMoveEvent(&cMove);
        viewport()->setCursor(Qt::ArrowCursor);
    }
    return QAbstractScrollArea::eventFilter(pObject, pEvent);
}

void CScrollableToolbox::PasteToItem(CScrollableToolboxItem* pItem)
{
    // A non-null window proves that g_pSysApp is set, which the two requests below depend on.
    CTreeWindow* pWindow = ActiveToolboxTreeWindow();
    if (pWindow == nullptr || pItem == nullptr)
        return;
    PasteClipboard(pWindow, pItem, m_vItems, false);
    g_pSysApp->RequestPropertyBarUpdate(false, false);
    g_pSysApp->RequestRedraw();
}

void CScrollableToolbox::ShowContextMenu(CScrollableToolboxItem* pItem)
{
    if (pItem == nullptr || g_pSysApp == nullptr)
        return;
    QMenu cMenu(this);
    QAction* pCopy = cMenu.addAction("Copy '" + pItem->m_strName + "'");
    QAction* pCopyAll = cMenu.addAction("Copy all visible");
    QAction* pPaste = cMenu.addAction("Paste");
    // A trial paste that changes nothing decides whether Paste is offered, by the same rules as
    // the real one.
    const bool bPasteFits = PasteClipboard(ActiveToolboxTreeWindow(), pItem, m_vItems, true);
    pPaste->setEnabled(bPasteFits);
    cMenu.addSeparator();
    const bool bOnFavorites = g_pSysApp->GetPropertyBarTab() == "Favorites";
    // Actions not offered on this tab stay null. They can't match below, because a dismissed menu,
    // which also gives null, returns first.
    QAction* pAddFavorite = nullptr;
    QAction* pRemoveFavorite = nullptr;
    QAction* pClearFavorites = nullptr;
    if (!bOnFavorites)
        pAddFavorite = cMenu.addAction("Add to 'Favorites'");
    else
    {
        pRemoveFavorite = cMenu.addAction("Remove from 'Favorites'");
        pClearFavorites = cMenu.addAction("Clear 'Favorites'");
    }
    cMenu.addSeparator();
    QAction* pHelp = cMenu.addAction("Help");

    QAction* pChosen = cMenu.exec(QCursor::pos());
    if (pChosen == nullptr)
        return;
    if (pChosen == pCopy)
    {
        // The source name and the values belong together: PasteClipboard picks its route by the
        // name, so both are replaced in the same step.
        g_strClipboardSource = pItem->m_strName.toStdString();
        g_vecPropertyClipboard.clear();
        pItem->CopyToClipboard(g_vecPropertyClipboard);
    }
    else if (pChosen == pCopyAll)
    {
        g_strClipboardSource = "All";
        g_vecPropertyClipboard.clear();
        for (CScrollableToolboxItem* pRow : GetAllPooledRows())
            pRow->CopyToClipboard(g_vecPropertyClipboard);
    }
    else if (pChosen == pPaste)
        PasteToItem(pItem);
    else if (pChosen == pAddFavorite || pChosen == pRemoveFavorite || pChosen == pClearFavorites)
    {
        // The rows are rebuilt by every favourites change, so the names are gathered first.
        std::vector<std::pair<std::string, std::string>> vNames;
        // On a group this gathers the properties of the whole subtree, so one click adds or
        // removes them all; items without a property are left out.
        WalkItems(pItem,
                  [&](CScrollableToolboxItem* p)
                  {
                      if (EyeProperty* pProperty = p->GetProperty())
                          vNames.emplace_back(OwnerClassName(pProperty), pProperty->GetLabel());
                  });
        for (const auto& [strClass, strLabel] : vNames)
        {
            // Adding and removing go by class and label, while clearing passes the class alone.
            if (pChosen == pAddFavorite)
                g_pSysApp->AddFavoriteProperty(strClass, strLabel);
            else if (pChosen == pRemoveFavorite)
                g_pSysApp->RemoveFavoriteProperty(strClass, strLabel);
            else
                g_pSysApp->ClearFavoriteProperties(strClass);
        }
    }
    else if (pChosen == pHelp)
    {
        // A group takes its help from its first leaf: the walk follows first children down, then
        // passes that leaf's container along with the clicked item's own name.
        CScrollableToolboxItem* pLeaf = pItem;
        while (!pLeaf->m_vChildren.isEmpty())
            pLeaf = pLeaf->m_vChildren.first();
        if (EyeProperty* pProperty = pLeaf->GetProperty(); pProperty != nullptr && m_fnShowHelp)
            m_fnShowHelp(pProperty->GetContainer(), pItem->m_strName.toStdString());
    }
}
