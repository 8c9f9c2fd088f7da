#include "widgets/NoWheelComboBox.h"

#include <QWheelEvent>

CNoWheelComboBox::CNoWheelComboBox(QWidget* pParent) : QComboBox(pParent)
{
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
