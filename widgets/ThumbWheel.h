#pragma once
// A ribbed strip that edits an unbounded number by dragging sideways: it reports every mouse
// movement in pixels and how many whole 20-pixel steps that movement crossed.

#include <QWidget>

class CDoubleSpinBox;
class QToolButton;

class CThumbWheel : public QWidget
{
    Q_OBJECT

  public:
    explicit CThumbWheel(QWidget* pParent = nullptr);

    // Clears the movement state (total, delta, positions, remainder, steps) and sets the step size.
    void ResetMovement();

    // Sum of all movements since the last reset; shifts the ribs.
    int m_nTotal = 0;
    // Movement of the last mouse move in pixels (after the Shift factor).
    int m_nDelta = 0;
    int m_nX = 0;
    int m_nLastX = 0;
    // Movement not yet counted as whole steps.
    int m_nRemainder = 0;
    // Whole steps crossed by the last move (negative to the left); receivers of SignalValueChanged
    // read it for the same move.
    int m_nSteps = 0;
    int m_nStepSize = 20;

  signals:
    void SignalStartSpin();
    void SignalEndSpin();
    void SignalValueChanged(int nValue);

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
};

// A thumb wheel, a spin box and a reset button for dialogs.
class CThumbWheelNumber : public QWidget
{
    Q_OBJECT

  public:
    explicit CThumbWheelNumber(QWidget* pParent = nullptr);

    float GetValue() const;
    void SetRange(float fMin, float fMax);
    // With bSetDefault the value also becomes the reset value; FLT_MAX means no default (reset
    // button hidden).
    void SetValue(float fValue, bool bSetDefault);

    CThumbWheel* m_pwWheel = nullptr;
    CDoubleSpinBox* m_pwSpinBox = nullptr;
    QToolButton* m_pwReset = nullptr;
    float m_fDefault;

  signals:
    void ValueChanged();

  public slots:
    void ThumbWheelChanged(int iSteps);
    void SpinBoxChanged(double dValue);
    void Reset();
};
