#pragma once
// The compact colour picker that pops up at a colour swatch: the colour as a swatch, H S V R G B
// sliders with fields, a pure-hue slider, a grey slider, the start colour to go back to and an
// eyedropper. Every change is announced at once through colorChanged; each opening serves only the
// receiver it was opened for.

#include "widgets/ClickAwayDialog.h"

#include <QColor>
#include <QSlider>
#include <vector>

class CColorButton;
class QLineEdit;
class QToolButton;

// The slider of the picker: paints its own gradient and jumps to the mouse.
class CColorSlider : public QSlider
{
    Q_OBJECT

  public:
    explicit CColorSlider(Qt::Orientation eOrientation, QWidget* pParent = nullptr);
    ~CColorSlider() override;

    // Stops spread evenly along the slider.
    std::vector<QColor> m_vStops;

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
};

class CMiniColorDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    explicit CMiniColorDialog(QWidget* pParent = nullptr);
    ~CMiniColorDialog() override;

    // Shows the picker at the screen position with the title and start colour and connects its
    // colorChanged(QColor) to the receiver's slot (a SLOT() signature). A receiver of an earlier
    // opening is disconnected first.
    void PopUp(const QString& strTitle, const QColor& cStart, QObject* pReceiver, const char* szSlot,
               const QPoint& ptScreen);

    const QColor& GetColor() const { return m_cColor; }
    bool IsEyedropperActive() const { return m_bEyedropper; }

    CColorSlider* m_pwHue = nullptr;
    CColorSlider* m_pwSaturation = nullptr;
    CColorSlider* m_pwValue = nullptr;
    CColorSlider* m_pwRed = nullptr;
    CColorSlider* m_pwGreen = nullptr;
    CColorSlider* m_pwBlue = nullptr;
    CColorSlider* m_pwBrightHue = nullptr;
    CColorSlider* m_pwGray = nullptr;
    QLineEdit* m_pwHueEdit = nullptr;
    QLineEdit* m_pwSaturationEdit = nullptr;
    QLineEdit* m_pwValueEdit = nullptr;
    QLineEdit* m_pwRedEdit = nullptr;
    QLineEdit* m_pwGreenEdit = nullptr;
    QLineEdit* m_pwBlueEdit = nullptr;
    CColorButton* m_pwLast = nullptr;
    QToolButton* m_pwEyedropper = nullptr;
    QWidget* m_pColorSpace = nullptr;

  signals:
    void colorChanged(QColor cColor);
    void doneEditing();

  public slots:
    void SetColor(QColor cColor);
    void SetRed(int nValue);
    void SetGreen(int nValue);
    void SetBlue(int nValue);
    void SetHue(int nValue);
    void SetSaturation(int nValue);
    void SetValue(int nValue);
    void SetRed();
    void SetGreen();
    void SetBlue();
    void SetHue();
    void SetSaturation();
    void SetValue();
    void SetBrightHue(int nValue);
    void SetGray(int nValue);
    void EyeDropper();
    void LastClicked();

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

  private:
    void UpdateControls();
    // The sending field's number, rounded to three decimals and limited to 0..1; the field is
    // rewritten with it.
    double ParseUnitField();
    void EndEyedropper();

    QColor m_cColor;
    bool m_bUpdating = false;
    bool m_bEyedropper = false;
};
