#pragma once
// The push button that shows a colour: a rounded swatch (checkerboard behind translucent colours),
// colour drops, and "Copy color" / "Paste color" on a right click through a clipboard shared by all
// colour buttons of the process.

#include <QColor>
#include <QPushButton>

class CColorButton : public QPushButton
{
    Q_OBJECT

  public:
    explicit CColorButton(QWidget* pParent = nullptr, const QColor& cColor = QColor(128, 128, 128));

    // Store and repaint; never emits.
    void SetColor(const QColor& cColor);
    const QColor& GetColor() const { return m_cColor; }
    // The colour as colour properties keep it: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
    unsigned GetPackedColor() const;
    // The inverse of GetPackedColor; never emits.
    void SetPackedColor(unsigned uPacked);

    // Conversions between the packed form and QColor.
    static unsigned PackColor(const QColor& cColor);
    static QColor UnpackColor(unsigned uPacked);

    // Whether "Copy color" filled the process-wide colour clipboard (never emptied afterwards).
    static bool HasClipboardColor();

  signals:
    // After a drop.
    void colorChanged(QColor cColor);
    // After "Paste color".
    void pasteColor(QColor cColor);

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

  private:
    QColor m_cColor;
};
