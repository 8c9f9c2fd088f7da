/*
 * Lets Qt handle a gained focus first, then informs the buddy, if any.
 */
#include "widgets/MyLineEdit.h"

CMyLineEdit::CMyLineEdit(QWidget* pParent) : QLineEdit(pParent) {}

void CMyLineEdit::focusInEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusInEvent(pEvent);
    if (m_pBuddy != nullptr)
        m_pBuddy->LineEditFocused(this);
}
