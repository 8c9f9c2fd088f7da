#include "widgets/ColorButton.h"

#include "eye/EyeSysApp.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace
{
struct SColorClipboard
{
    QColor m_cColor;
    bool m_bFilled = false;
};

SColorClipboard& ColorClipboard()
{
    static SColorClipboard s_cClipboard;
    return s_cClipboard;
}

// 0xAARRGGBB and the packed form differ by the order of red and blue.
unsigned SwapRedBlue(unsigned uValue)
{
    return (uValue & 0xFF00FF00u) | ((uValue & 0xFFu) << 16) | ((uValue >> 16) & 0xFFu);
}
} // namespace

CColorButton::CColorButton(QWidget* pParent, const QColor& cColor) : QPushButton(pParent), m_cColor(cColor)
{
    setAcceptDrops(true);
}

void CColorButton::SetColor(const QColor& cColor)
{
    m_cColor = cColor;
    update();
}

unsigned CColorButton::PackColor(const QColor& cColor)
{
    return SwapRedBlue(static_cast<unsigned>(cColor.rgba()));
}

QColor CColorButton::UnpackColor(unsigned uPacked)
{
    return QColor::fromRgba(static_cast<QRgb>(SwapRedBlue(uPacked)));
}

unsigned CColorButton::GetPackedColor() const
{
    return PackColor(m_cColor);
}

void CColorButton::SetPackedColor(unsigned uPacked)
{
    SetColor(UnpackColor(uPacked));
}

bool CColorButton::HasClipboardColor()
{
    return ColorClipboard().m_bFilled;
}

void CColorButton::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton)
    {
        QPushButton::mousePressEvent(pEvent);
        return;
    }
    QMenu cMenu(this);
    QAction* pCopy = cMenu.addAction("Copy color");
    QAction* pPaste = cMenu.addAction("Paste color");
    pPaste->setEnabled(HasClipboardColor());
    QAction* pChosen = cMenu.exec(pEvent->globalPos());
    if (pChosen == pCopy)
    {
        ColorClipboard().m_cColor = m_cColor;
        ColorClipboard().m_bFilled = true;
    }
    else if (pChosen == pPaste && ColorClipboard().m_bFilled)
    {
        m_cColor = ColorClipboard().m_cColor;
        emit pasteColor(m_cColor);
        update();
    }
    pEvent->accept();
}

void CColorButton::paintEvent(QPaintEvent* pEvent)
{
    QPushButton::paintEvent(pEvent);
    QPainter cPainter(this);
    cPainter.setRenderHint(QPainter::Antialiasing);

    const float fLineWidth = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    const int nInset = std::max(2, static_cast<int>(fLineWidth + 0.5f));
    const QRect rcSwatch = rect().adjusted(nInset, nInset, -nInset, -nInset);
    const int nRound = rcSwatch.height() / 3;
    QPainterPath cClip;
    cClip.addRoundedRect(rcSwatch, nRound, nRound);
    cPainter.setClipPath(cClip);

    if (m_cColor.alpha() < 255)
    {
        // A two-row checkerboard shows through translucent colours.
        cPainter.fillRect(rcSwatch, QColor(Qt::lightGray));
        const int nSide = std::max(1, rcSwatch.height() / 2);
        bool bUpper = true;
        for (int x = rcSwatch.left(); x <= rcSwatch.right(); x += nSide, bUpper = !bUpper)
        {
            const int nWidth = std::min(nSide, rcSwatch.right() + 1 - x);
            const int y = bUpper ? rcSwatch.top() : rcSwatch.top() + nSide;
            cPainter.fillRect(QRect(x, y, nWidth, nSide), QColor(Qt::darkGray));
        }
    }
    cPainter.fillRect(rcSwatch, QBrush(m_cColor, Qt::SolidPattern));
    if (!isEnabled())
        cPainter.fillRect(rcSwatch, QBrush(QColor::fromRgba(0xFF646464u), Qt::Dense4Pattern));
    if (!icon().isNull())
        icon().paint(&cPainter, rcSwatch, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

void CColorButton::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (pEvent->mimeData() != nullptr && pEvent->mimeData()->hasColor())
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void CColorButton::dropEvent(QDropEvent* pEvent)
{
    if (pEvent->mimeData() == nullptr || !pEvent->mimeData()->hasColor())
        return;
    m_cColor = qvariant_cast<QColor>(pEvent->mimeData()->colorData());
    emit colorChanged(m_cColor);
    update();
}
