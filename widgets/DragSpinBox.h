#pragma once
// Number widgets of the property rows and dialogs: a spin box whose value is also dragged with the
// mouse, and a slider that jumps to the click.

#include <QDoubleSpinBox>
#include <QSlider>

// A double spin box dragged vertically with the mouse on its arrows (accelerating, ten times faster
// with Shift). It keeps its own real range (captured from the ordinary range on first use, after
// which the widget accepts any value and clamps itself), shows values rounded to the single step,
// and brackets every mouse interaction with StartSpin and EndSpin so that a drag can be recorded as
// one undo step.
class CDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

  public:
    explicit CDoubleSpinBox(QWidget* pParent = nullptr);
    ~CDoubleSpinBox() override;

    // The real range, captured first if needed.
    void GetRange(float& fMin, float& fMax);
    // Captures the real range if needed and clamps the value into it.
    void ClampValue();
    // Gives the box a new real range (also after it was captured) and clamps the value into it.
    void SetRealRange(double dMin, double dMax);

    QValidator::State validate(QString& strText, int& nPos) const override;
    double valueFromText(const QString& strText) const override;
    QString textFromValue(double dValue) const override;

  signals:
    void StartSpin();
    void EndSpin();

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

  private:
    void CaptureRange();
    void Synchronise();
    // Ends a drag: the application's blank cursor is restored and EndSpin emitted. Also used when the
    // release never arrives (focus lost, widget hidden, a move without a button).
    void FinishDrag();

    QPoint m_ptPress;
    double m_dValue = 0.0;
    double m_dDrag = 0.0;
    double m_dMin = 0.0;
    double m_dMax = 0.0;
    bool m_bDragging = false;
    bool m_bHadMouseTracking = false;
};

// A slider that jumps to the clicked position and follows the mouse from there. A left press and
// its release still bracket the drag with sliderPressed and sliderReleased, so that owners record a
// drag as one undo step.
class CClickSlider : public QSlider
{
    Q_OBJECT

  public:
    explicit CClickSlider(QWidget* pParent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
};
