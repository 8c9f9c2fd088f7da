/*
 * Turns sideways mouse drags into changes of a number. CThumbWheel measures each move from the
 * previous mouse position, adds it up for the ribs and the step count, and then reports it in
 * pixels. CThumbWheelNumber converts these pixels to hundredths and writes them to its spin box,
 * which holds the current value. Wheel, typing and reset all end in the spin box, so ValueChanged
 * is emitted from one place.
 */
#include "widgets/ThumbWheel.h"

#include "eye/EyeSysApp.h"
#include "widgets/DragSpinBox.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>
#include <cfloat>

CThumbWheel::CThumbWheel(QWidget* pParent) : QWidget(pParent)
{
    setFocusPolicy(Qt::FocusPolicy(Qt::TabFocus | Qt::ClickFocus));
}

void CThumbWheel::ResetMovement()
{
    m_nTotal = m_nDelta = m_nX = m_nLastX = m_nRemainder = m_nSteps = 0;
    m_nStepSize = 20;
}

void CThumbWheel::mousePressEvent(QMouseEvent* pEvent)
{
    // The first move is measured from here, so the value does not jump at the press. Total and
    // remainder carry over from the drag before.
    m_nX = m_nLastX = pEvent->pos().x();
    m_nDelta = 0;
    emit SignalStartSpin();
}

void CThumbWheel::mouseMoveEvent(QMouseEvent* pEvent)
{
    m_nX = pEvent->pos().x();
    int d = m_nX - m_nLastX;
    if ((pEvent->modifiers() & Qt::ShiftModifier) || (g_pSysApp != nullptr && g_pSysApp->IsShiftDown()))
        d *= 10;
    m_nDelta = d;
    m_nRemainder += d;
    m_nTotal += d;
    m_nLastX = m_nX;
    m_nSteps = 0;
    // Remainder 15 and a move of 30 give 45: two steps of 20 are counted and 5 stay for the next
    // move. The step size must be above zero, or the loops would not end.
    while (m_nRemainder > m_nStepSize)
    {
        m_nRemainder -= m_nStepSize;
        ++m_nSteps;
    }
    while (m_nRemainder < -m_nStepSize)
    {
        m_nRemainder += m_nStepSize;
        --m_nSteps;
    }
    emit SignalValueChanged(d);
    update();
}

void CThumbWheel::mouseReleaseEvent(QMouseEvent* pEvent)
{
    m_nX = m_nLastX = pEvent->pos().x();
    m_nDelta = 0;
    emit SignalEndSpin();
}

void CThumbWheel::paintEvent(QPaintEvent* /*pEvent*/)
{
    QPainter cPainter(this);
    QStyleOption cOption;
    cOption.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &cOption, &cPainter, this);

    const QRect rcContents = contentsRect();
    const int w = rcContents.width();
    const int h = rcContents.height();
    if (w <= 1)
        return;
    QPen cPen(QColor(54, 54, 54), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    cPen.setCosmetic(true);
    cPainter.setPen(cPen);
    cPainter.setBrush(Qt::NoBrush);
    // The remainder keeps the sign of the total: at -5 the first rib falls just outside on the
    // left and the next stands at 15, so the ribs move evenly in both directions.
    for (int x = m_nTotal % 20; x < w; x += 20)
        cPainter.drawLine(rcContents.left() + x, rcContents.top() + h - 2, rcContents.left() + x,
                          rcContents.top() + 1);
}

CThumbWheelNumber::CThumbWheelNumber(QWidget* pParent) : QWidget(pParent), m_fDefault(FLT_MAX)
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(5);
    setContentsMargins(0, 0, 0, 0);
    m_pwWheel = new CThumbWheel(this);
    m_pwSpinBox = new CDoubleSpinBox(this);
    m_pwSpinBox->setDecimals(3);
    m_pwSpinBox->setSingleStep(0.001);
    m_pwReset = new QToolButton(this);
    m_pwReset->setObjectName("ThumbwheelReset");
    m_pwReset->hide();
    pLayout->addWidget(m_pwWheel);
    pLayout->addWidget(m_pwSpinBox);
    pLayout->addWidget(m_pwReset);
    connect(m_pwWheel, &CThumbWheel::SignalValueChanged, this, &CThumbWheelNumber::ThumbWheelChanged);
    connect(m_pwSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CThumbWheelNumber::SpinBoxChanged);
    connect(m_pwReset, &QToolButton::clicked, this, &CThumbWheelNumber::Reset);
}

float CThumbWheelNumber::GetValue() const
{
    return static_cast<float>(m_pwSpinBox->value());
}

void CThumbWheelNumber::SetRange(float fMin, float fMax)
{
    m_pwSpinBox->setRange(fMin, fMax);
}

void CThumbWheelNumber::SetValue(float fValue, bool bSetDefault)
{
    // The spin box rounds to three decimals and limits to its range, so GetValue can differ from
    // fValue. A changed value also emits ValueChanged.
    m_pwSpinBox->setValue(fValue);
    if (bSetDefault)
    {
        m_fDefault = fValue;
        m_pwReset->setVisible(fValue != FLT_MAX);
    }
    m_pwWheel->ResetMovement();
}

void CThumbWheelNumber::ThumbWheelChanged(int iSteps)
{
    float fMin = 0.0f;
    float fMax = 0.0f;
    m_pwSpinBox->GetRange(fMin, fMax);
    // Despite its name iSteps is the movement in pixels: 5 pixels add 0.05, or 0.5 with Shift. The
    // result goes straight to the spin box, because SetValue would reset the wheel in the middle
    // of a drag.
    const float fValue = static_cast<float>(m_pwSpinBox->value()) + static_cast<float>(iSteps) / 100.0f;
    m_pwSpinBox->setValue(std::clamp(fValue, fMin, fMax));
}

void CThumbWheelNumber::SpinBoxChanged(double /*dValue*/)
{
    emit ValueChanged();
}

void CThumbWheelNumber::Reset()
{
    m_pwSpinBox->setValue(m_fDefault);
}
