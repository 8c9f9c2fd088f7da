/*
 * Ties wheel changes to the keyboard focus and sizes the drop-down list anew from the entry texts
 * at each opening.
 */
#include "widgets/NoWheelComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

CNoWheelComboBox::CNoWheelComboBox(QWidget* pParent) : QComboBox(pParent)
{
    // StrongFocus leaves out focus by wheel; otherwise a turn of the wheel could itself give the
    // box the focus that wheelEvent asks for.
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(100);
}

void CNoWheelComboBox::wheelEvent(QWheelEvent* pEvent)
{
    // Without focus the wheel scrolls whatever lies under the box (a form, a scroll area).
    if (hasFocus())
        QComboBox::wheelEvent(pEvent);
    else
        pEvent->ignore();
}

void CNoWheelComboBox::showPopup()
{
    if (QAbstractItemView* pView = view())
    {
        // Measured at each opening, so entries added or renamed since the last one count. Without
        // entries the width consists of the extras alone.
        const QFontMetrics cMetrics(font());
        int nWidest = 0;
        for (int i = 0; i < count(); ++i)
            nWidest = std::max(nWidest, cMetrics.horizontalAdvance(itemText(i)));
        const QMargins cMargins = contentsMargins();
        pView->setMinimumWidth(nWidest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                               pView->autoScrollMargin() + 10 * cMetrics.averageCharWidth() +
                               2 * (cMargins.left() + cMargins.right()));
        pView->setSizePolicy(QSizePolicy::MinimumExpanding, pView->sizePolicy().verticalPolicy());
    }
    if (isEditable() && lineEdit() != nullptr)
        lineEdit()->deselect();
    QComboBox::showPopup();
}
