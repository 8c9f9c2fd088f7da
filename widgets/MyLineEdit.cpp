#include "widgets/MyLineEdit.h"

CCMyLineEditBuddy::~CCMyLineEditBuddy() = default;

void CCMyLineEditBuddy::LineEditFocused(QLineEdit*) {}

CMyLineEdit::CMyLineEdit(QWidget* pParent) : QLineEdit(pParent) {}

void CMyLineEdit::EmitEditingFinished()
{
    emit editingFinished();
}

void CMyLineEdit::focusInEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusInEvent(pEvent);
    if (m_pBuddy != nullptr)
        m_pBuddy->LineEditFocused(this);
}
