/*
 * Runs a floating popup that paints its own title strip, turns mouse drags into moves or resizes,
 * and hides when another window becomes active. A closing key does not hide it directly: it
 * activates the main window, and the deactivation that follows reaches event(), which hides the
 * popup if CanClickAway() agrees. Mouse moves without the left button choose the drag zone, a
 * press records the starting geometry, and later moves compute from that record.
 */
#include "widgets/ClickAwayDialog.h"

#include "eye/EyeSysApp.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

// The cast gives null both for a missing application object and for one that is no widget;
// window() then climbs to the top-level window.
QWidget* GetApplicationMainWindow()
{
    QWidget* pWidget = dynamic_cast<QWidget*>(g_pSysApp);
    return pWidget != nullptr ? pWidget->window() : nullptr;
}

// The main window's methods are called by name, so a mismatch in name or argument types shows up
// only at run time and leaves the result empty. The calls must be direct, since a queued call
// cannot return a value.
QString GetRememberedFileName(bool bSave, QWidget* pParent, const QString& strCaption,
                              const QString& strFilter)
{
    QWidget* pMain = GetApplicationMainWindow();
    QString strFile;
    if (pMain == nullptr)
        return strFile;
    if (bSave)
        QMetaObject::invokeMethod(pMain, "GetSaveFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strFile), Q_ARG(QWidget*, pParent),
                                  Q_ARG(QString, strCaption), Q_ARG(QString, strFilter),
                                  Q_ARG(QString, QString()), Q_ARG(int, 0), Q_ARG(QString*, nullptr));
    else
        QMetaObject::invokeMethod(pMain, "GetOpenFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strFile), Q_ARG(QWidget*, pParent),
                                  Q_ARG(QString, strCaption), Q_ARG(QString, strFilter),
                                  Q_ARG(QString, QString()), Q_ARG(int, 0));
    return strFile;
}

namespace
{
float InterfaceScale()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
}

void ActivateMainWindow()
{
    if (QWidget* pMain = GetApplicationMainWindow())
        pMain->activateWindow();
}
} // namespace

CClickAwayDialog::CClickAwayDialog(QWidget* pParent)
    : QDialog(pParent, Qt::FramelessWindowHint), m_ptPress(-1, -1), m_ptShownSize(0, 0)
{
    hide();
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, but the drag zone is chosen in
    // moves without one.
    setMouseTracking(true);
    resize(0, 0);
}

bool CClickAwayDialog::CanClickAway()
{
    return true;
}

int CClickAwayDialog::Margin() const
{
    return static_cast<int>(4.0f * InterfaceScale());
}

bool CClickAwayDialog::event(QEvent* pEvent)
{
    if (m_bHideOnDeactivate && pEvent->type() == QEvent::WindowDeactivate)
    {
        // A refusal brings the popup back to the front and ends the event here, so the base class
        // does not see it.
        if (!CanClickAway())
        {
            pEvent->ignore();
            raise();
            setFocus();
            activateWindow();
            return true;
        }
        hide();
    }
    if (pEvent->type() == QEvent::Leave || pEvent->type() == QEvent::HoverLeave)
        setCursor(Qt::ArrowCursor);
    // Undo and redo are caught before the key can reach keyPressEvent(). Ctrl+Shift+Z counts as
    // redo, like Ctrl+Y, and the keys are consumed even when there is no main window to call.
    if (pEvent->type() == QEvent::KeyPress)
    {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        QObject* pMain = dynamic_cast<QObject*>(g_pSysApp);
        if ((pKey->modifiers() & Qt::ControlModifier) &&
            (pKey->key() == Qt::Key_Y || pKey->key() == Qt::Key_Z))
        {
            const bool bRedo = pKey->key() == Qt::Key_Y || (pKey->modifiers() & Qt::ShiftModifier);
            if (pMain != nullptr)
                QMetaObject::invokeMethod(pMain, bRedo ? "SlotRedo" : "SlotUndo");
            pKey->accept();
            return true;
        }
    }
    return QWidget::event(pEvent);
}

// Bypasses QDialog's own key handler, which would reject the dialog on Escape and press a default
// button on Enter.
void CClickAwayDialog::keyPressEvent(QKeyEvent* pEvent)
{
    const int nKey = pEvent->key();
    const bool bClosing = nKey == Qt::Key_Space || nKey == Qt::Key_Escape || nKey == Qt::Key_Enter ||
                          (nKey == Qt::Key_Return && m_bReturnCloses);
    if (bClosing)
    {
        // Each pending ignore swallows one closing key: with the counter at 1, the first Escape is
        // dropped and the second activates the main window.
        if (m_nIgnoreCloseKeys != 0)
            --m_nIgnoreCloseKeys;
        else
            ActivateMainWindow();
        return;
    }
    // Reached only when m_bReturnCloses is off: Return then does nothing and uses up no pending
    // ignore.
    if (nKey == Qt::Key_Return)
        return;
    QWidget::keyPressEvent(pEvent);
}

void CClickAwayDialog::mousePressEvent(QMouseEvent* pEvent)
{
    m_ptPress = pEvent->pos();
    m_rectPress = geometry();
    pEvent->accept();
}

void CClickAwayDialog::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // (-1, -1) means that no press is active; mouseMoveEvent() checks for it before it drags.
    m_ptPress = QPoint(-1, -1);
    setCursor(Qt::ArrowCursor);
    pEvent->accept();
}

void CClickAwayDialog::mouseMoveEvent(QMouseEvent* pEvent)
{
    const int m = Margin();
    const QPoint p = pEvent->pos();
    // The zone is chosen only while the left button is up, so it stays fixed during a drag. Zones
    // run clockwise from 1 at the left edge to 8 at the bottom left corner; 0 is the inside and
    // moves the popup.
    if (!(pEvent->buttons() & Qt::LeftButton))
    {
        const QRect r = rect();
        auto near = [&](const QPoint& c) { return (p - c).manhattanLength() < 2 * m; };
        // Corners are tested first because they overlap the edge bands. With m = 4 the point (3,
        // 3) is at distance 6, below 8, and becomes corner 2, though it also lies in the left
        // edge's band.
        if (near(r.topLeft()))
            m_eDragZone = 2;
        else if (near(r.topRight()))
            m_eDragZone = 4;
        else if (near(r.bottomRight()))
            m_eDragZone = 6;
        else if (near(r.bottomLeft()))
            m_eDragZone = 8;
        else if (p.x() - r.left() < m)
            m_eDragZone = 1;
        else if (r.right() - p.x() < m)
            m_eDragZone = 5;
        else if (p.y() - r.top() < m)
            m_eDragZone = 3;
        else if (r.bottom() - p.y() < m)
            m_eDragZone = 7;
        else
            m_eDragZone = 0;
        static const Qt::CursorShape c_aeCursors[9] = {
            Qt::ArrowCursor,     Qt::SizeHorCursor,   Qt::SizeFDiagCursor,
            Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor};
        setCursor(c_aeCursors[m_eDragZone]);
        return;
    }
    if (m_ptPress.x() < 0 || m_ptPress.y() < 0)
        return;
    QRect G = m_rectPress;
    const QPoint g = pEvent->globalPos();
    // Limits the left and top edges so that the popup keeps the size it was first shown at. With
    // the right edge at 299 and a shown width of 200, the left edge stops at 99.
    const QPoint L = G.bottomRight() - m_ptShownSize;
    switch (m_eDragZone)
    {
    case 0:
        G.moveTopLeft(g - m_ptPress);
        break;
    case 1:
        G.setLeft(std::min(g.x(), L.x()));
        break;
    case 2:
        G.setTopLeft(QPoint(std::min(g.x(), L.x()), std::min(g.y(), L.y())));
        break;
    case 3:
        G.setTop(std::min(g.y(), L.y()));
        break;
    case 4:
        G.setTopRight(QPoint(g.x(), std::min(g.y(), L.y())));
        break;
    case 5:
        G.setRight(g.x());
        break;
    case 6:
        G.setBottomRight(g);
        break;
    case 7:
        G.setBottom(g.y());
        break;
    case 8:
        G.setBottomLeft(QPoint(std::min(g.x(), L.x()), g.y()));
        break;
    default:
        break;
    }
    setGeometry(G);
    pEvent->accept();
}

void CClickAwayDialog::paintEvent(QPaintEvent* pEvent)
{
    QPainter cPainter(this);
    const int m = Margin();
    const int h = fontMetrics().height();
    // Must match the top margin set in showEvent(), or the content would not start right below the
    // strip. A font height of 17 gives a strip of 20 and line positions 5, 11 and 17.
    const int nStrip = h + 3;
    int ay[3];
    const double af[3] = {0.2, 0.5, 0.8};
    for (int k = 0; k < 3; ++k)
        ay[k] = static_cast<int>(nStrip * af[k] + 1.25);
    const int nCentre = rect().center().x();
    // Without a title both ends stay at the centre and the lines meet there. A title 60 pixels
    // wide with m = 4 keeps 38 pixels free on each side.
    int cL = nCentre;
    int cR = nCentre;
    if (!windowTitle().isEmpty())
    {
        const int w = fontMetrics().horizontalAdvance(windowTitle());
        cR = nCentre + w / 2 + 2 * m;
        cL = nCentre - w / 2 - 2 * m;
        cPainter.setPen(palette().color(QPalette::Active, QPalette::Text));
        cPainter.drawText(QRect(rect().left(), rect().top() + 1, rect().width(), nStrip), Qt::AlignCenter,
                          windowTitle());
    }
    for (int i = 0; i < 2; ++i)
    {
        const QColor cWindow = palette().color(QPalette::Window);
        QPen cPen(i == 0 ? cWindow.darker(150) : cWindow.lighter(150), nStrip / 10, Qt::SolidLine,
                  Qt::SquareCap, Qt::BevelJoin);
        cPainter.setPen(cPen);
        for (int k = 0; k < 3; ++k)
        {
            const int y = ay[k] - i + 1;
            cPainter.drawLine(m, y, cL, y);
            cPainter.drawLine(cR, y, width() - m, y);
        }
    }
    pEvent->accept();
}

void CClickAwayDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    const int m = Margin();
    setContentsMargins(m, fontMetrics().height() + 3, m, m);
    // (0, 0) stands for not shown yet, so later shows keep the first size as the limit for
    // dragging.
    if (m_ptShownSize == QPoint(0, 0))
        m_ptShownSize = QPoint(geometry().width(), geometry().height());
}

void KeepWidgetOnScreen(QWidget* pPopup)
{
    if (pPopup == nullptr)
        return;
    QWidget* pMain = GetApplicationMainWindow();
    QScreen* pScreen = pMain != nullptr ? pMain->screen() : QGuiApplication::primaryScreen();
    if (pScreen == nullptr)
        return;
    const QRect R = pScreen->availableGeometry().adjusted(20, 20, -20, -20);
    // The frame rectangle and pos() both include the window frame, so an overshoot can be
    // subtracted directly. On a screen from 0 to 1919 the area ends at 1899, and a frame ending at
    // 1950 moves 51 pixels left.
    const QRect F = pPopup->frameGeometry();
    QPoint p = pPopup->pos();
    p.rx() -= std::max(0, F.right() - R.right());
    p.ry() -= std::max(0, F.bottom() - R.bottom());
    p.rx() += std::max(0, R.left() - F.left());
    p.ry() += std::max(0, R.top() - F.top());
    pPopup->move(p);
}
