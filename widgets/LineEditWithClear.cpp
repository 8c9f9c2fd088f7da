/*
 * Keeps a small button at the right end of a text field in step with its text. textChanged drives
 * UpdateCloseButton, so typed and programmatic changes both show or hide the button, and
 * resizeEvent moves it when the field changes size.
 */
#include "widgets/LineEditWithClear.h"

#include <QStyle>
#include <QToolButton>

CLineEditWithClear::CLineEditWithClear(QWidget* pParent) : QLineEdit(pParent)
{
    m_pClearButton = new QToolButton(this);
    m_pClearButton->setObjectName("m_pClearButton");
    m_pClearButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_pClearButton->setCursor(Qt::ArrowCursor);
    // The button takes no focus, so typing can go on after a click.
    m_pClearButton->setFocusPolicy(Qt::NoFocus);
    m_pClearButton->setStyleSheet("QToolButton { border: none; padding: 0px; }");
    m_pClearButton->hide();
    connect(m_pClearButton, &QToolButton::clicked, this,
            [this]
            {
                // clear() emits textChanged first, so the button is already hidden when textEdited
                // goes out.
                clear();
                // clear() does not count as an edit; owners that follow edits hear of it too.
                emit textEdited(QString());
            });
    connect(this, &QLineEdit::textChanged, this, &CLineEditWithClear::UpdateCloseButton);
    // Typed text never runs under the button.
    const int nFrame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    setTextMargins(0, 0, m_pClearButton->sizeHint().width() + nFrame, 0);
}

void CLineEditWithClear::UpdateCloseButton(const QString& strText)
{
    if (strText.isEmpty())
    {
        setStyleSheet(QString());
        m_pClearButton->hide();
    }
    else
    {
        setStyleSheet("color:#000; background-color:#EBF9FB;");
        m_pClearButton->show();
    }
}

void CLineEditWithClear::resizeEvent(QResizeEvent* pEvent)
{
    QLineEdit::resizeEvent(pEvent);
    const QSize cSize = m_pClearButton->sizeHint();
    const int nFrame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // rect().bottom() is height - 1, hence the + 1: a 16 high button in a 24 high field lands at y
    // = 4.
    m_pClearButton->move(rect().right() - nFrame - cSize.width(), (rect().bottom() + 1 - cSize.height()) / 2);
}
