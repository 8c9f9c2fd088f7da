#include "widgets/DragSpinBox.h"

#include "eye/EyeSysApp.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace
{
constexpr double c_dFloatLimit = 3.4028234663852886e38;

bool ShiftHeld(const QMouseEvent* pEvent)
{
    return (pEvent->modifiers() & Qt::ShiftModifier) || (g_pSysApp != nullptr && g_pSysApp->IsShiftDown());
}
} // namespace

CDoubleSpinBox::CDoubleSpinBox(QWidget* pParent) : QDoubleSpinBox(pParent)
{
    setFocusPolicy(Qt::FocusPolicy(Qt::TabFocus | Qt::ClickFocus));
    lineEdit()->setValidator(nullptr);
    lineEdit()->installEventFilter(this);
    lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    setContextMenuPolicy(Qt::NoContextMenu);
}

CDoubleSpinBox::~CDoubleSpinBox()
{
    if (m_bDragging)
        QApplication::restoreOverrideCursor();
}

void CDoubleSpinBox::CaptureRange()
{
    if (m_dMin != m_dMax)
        return;
    m_dMin = minimum();
    m_dMax = maximum();
    setRange(-c_dFloatLimit, c_dFloatLimit);
}

void CDoubleSpinBox::GetRange(float& fMin, float& fMax)
{
    CaptureRange();
    fMin = static_cast<float>(m_dMin);
    fMax = static_cast<float>(m_dMax);
}

void CDoubleSpinBox::ClampValue()
{
    CaptureRange();
    if (m_dValue < m_dMin || m_dValue > m_dMax)
    {
        m_dValue = std::clamp(m_dValue, m_dMin, m_dMax);
        setValue(m_dValue);
    }
}

void CDoubleSpinBox::SetRealRange(double dMin, double dMax)
{
    if (m_dMin == m_dMax)
    {
        setRange(dMin, dMax);
        return;
    }
    m_dMin = dMin;
    m_dMax = dMax;
    m_dValue = value();
    ClampValue();
}

void CDoubleSpinBox::Synchronise()
{
    m_dValue = value();
    ClampValue();
}

QValidator::State CDoubleSpinBox::validate(QString& strText, int& /*nPos*/) const
{
    bool bOk = false;
    strText.toDouble(&bOk);
    return bOk ? QValidator::Acceptable : QValidator::Invalid;
}

double CDoubleSpinBox::valueFromText(const QString& strText) const
{
    return strText.toDouble();
}

QString CDoubleSpinBox::textFromValue(double dValue) const
{
    const double dStep = singleStep();
    if (dStep > 0.0)
        dValue = dStep * std::floor(dValue / dStep + 0.5);
    return QString::number(dValue, 'g', 6);
}

bool CDoubleSpinBox::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == lineEdit() && pEvent->type() == QEvent::MouseButtonDblClick)
    {
        lineEdit()->selectAll();
        return true;
    }
    return QDoubleSpinBox::eventFilter(pObject, pEvent);
}

void CDoubleSpinBox::mousePressEvent(QMouseEvent* pEvent)
{
    emit StartSpin();
    // An arrow click steps exactly once and never auto-repeats.
    QDoubleSpinBox::mousePressEvent(pEvent);
    QMouseEvent cRelease(QEvent::MouseButtonRelease, pEvent->localPos(), pEvent->windowPos(),
                         pEvent->screenPos(), pEvent->button(), Qt::NoButton, pEvent->modifiers());
    QDoubleSpinBox::mouseReleaseEvent(&cRelease);
    Synchronise();
    if (!m_bDragging)
    {
        QApplication::setOverrideCursor(Qt::BlankCursor);
        m_bDragging = true;
        // Moves without a button then still arrive, so a release lost elsewhere ends the drag.
        m_bHadMouseTracking = hasMouseTracking();
        setMouseTracking(true);
    }
    m_ptPress = pEvent->pos();
    m_dValue = m_dDrag = value();
}

void CDoubleSpinBox::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bDragging)
    {
        QDoubleSpinBox::mouseMoveEvent(pEvent);
        return;
    }
    if (pEvent->buttons() == Qt::NoButton)
    {
        // The release went elsewhere: end the drag here.
        FinishDrag();
        return;
    }
    lineEdit()->deselect();
    double dy = m_ptPress.y() - pEvent->pos().y();
    if (ShiftHeld(pEvent))
        dy *= 10.0;
    m_dDrag += singleStep() * 0.01 * dy * std::fabs(dy);
    setValue(m_dDrag);
    // Every move measures a fresh offset from the same point, so the drag never runs off the screen.
    if (dy != 0.0)
        QCursor::setPos(mapToGlobal(m_ptPress));
    Synchronise();
    update();
    pEvent->accept();
}

void CDoubleSpinBox::mouseReleaseEvent(QMouseEvent* pEvent)
{
    pEvent->accept();
    if (m_bDragging)
        FinishDrag();
}

void CDoubleSpinBox::FinishDrag()
{
    Synchronise();
    setCursor(Qt::ArrowCursor);
    if (m_bDragging)
    {
        m_bDragging = false;
        QApplication::restoreOverrideCursor();
        setMouseTracking(m_bHadMouseTracking);
    }
    Synchronise();
    emit EndSpin();
}

void CDoubleSpinBox::wheelEvent(QWheelEvent* pEvent)
{
    // The wheel scrolls the property bar, never the value.
    pEvent->ignore();
}

void CDoubleSpinBox::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
    {
        if (lineEdit()->text().isEmpty())
            setValue(0.0);
        Synchronise();
    }
    QDoubleSpinBox::keyPressEvent(pEvent);
}

void CDoubleSpinBox::keyReleaseEvent(QKeyEvent* pEvent)
{
    QDoubleSpinBox::keyReleaseEvent(pEvent);
}

void CDoubleSpinBox::focusInEvent(QFocusEvent* pEvent)
{
    selectAll();
    Synchronise();
    QDoubleSpinBox::focusInEvent(pEvent);
}

void CDoubleSpinBox::focusOutEvent(QFocusEvent* pEvent)
{
    if (m_bDragging)
        FinishDrag();
    lineEdit()->deselect();
    if (lineEdit()->text().isEmpty())
        setValue(0.0);
    const bool bUnchanged = value() == m_dValue;
    Synchronise();
    // The standard handling announces the end of an edit once; an unchanged value announces nothing.
    QSignalBlocker cBlocker(this);
    if (!bUnchanged)
        cBlocker.unblock();
    QDoubleSpinBox::focusOutEvent(pEvent);
}

void CDoubleSpinBox::hideEvent(QHideEvent* pEvent)
{
    if (m_bDragging)
        FinishDrag();
    QDoubleSpinBox::hideEvent(pEvent);
}

CClickSlider::CClickSlider(QWidget* pParent) : QSlider(pParent) {}

void CClickSlider::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton && !isSliderDown())
        setSliderDown(true);
    mouseMoveEvent(pEvent);
}

void CClickSlider::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (isSliderDown())
        setSliderDown(false);
    pEvent->accept();
}

void CClickSlider::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QRect rcTrack = rect().adjusted(10, 10, -9, -9);
    double f = 0.0;
    if (orientation() == Qt::Horizontal)
        f = rcTrack.width() > 0 ? static_cast<double>(pEvent->pos().x()) / rcTrack.width() : 0.0;
    else
        f = rcTrack.height() > 0 ? 1.0 - static_cast<double>(pEvent->pos().y()) / rcTrack.height() : 0.0;
    const int nValue = static_cast<int>(f * (maximum() - minimum()) + minimum() + 0.5);
    pEvent->accept();
    // While the slider is held the slider itself reports the move (once); otherwise it is reported
    // here.
    if (isSliderDown())
    {
        const int nBefore = sliderPosition();
        setSliderPosition(nValue);
        if (sliderPosition() == nBefore)
            emit sliderMoved(sliderPosition());
    }
    else
    {
        setValue(nValue);
        emit sliderMoved(value());
    }
}
