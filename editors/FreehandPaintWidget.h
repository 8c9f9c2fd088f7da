#pragma once
// CFreehandPaintWidget: the brush panel of the freehand paint tools. The freehand pane holds one per
// paint target (displacement, features, vertex colours); all of them show and edit the same brush of
// the current tree window's edit tools, so they differ only in their value controls: a number for
// displacement and features, a colour and three channel switches for vertex colours. The panel keeps
// no brush values of its own.

#include <QColor>
#include <QWidget>

class CColorButton;
class CDoubleSpinBox;
class CEditTools;
class CTreeWindow;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

// The tree window the freehand tools act on now and its edit tools; null without one.
CTreeWindow* FreehandTreeWindow();
CEditTools* FreehandEditTools();

class CFreehandPaintWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit CFreehandPaintWidget(QWidget* pParent = nullptr);

    // Colour mode shows the "RGB" channel boxes and the colour button instead of the set value.
    void SetColorMode(bool bColor);

    QSlider* m_pwBrushSize = nullptr;
    QSlider* m_pwBrushFalloff = nullptr;
    QSlider* m_pwBrushStrength = nullptr;
    QPushButton* m_pwPlusMinusCheck = nullptr;
    QPushButton* m_pwSetCheck = nullptr;
    QPushButton* m_pwSmoothCheck = nullptr;
    QPushButton* m_pwClear = nullptr;
    QLabel* m_pwRGB = nullptr;
    QCheckBox* m_pwR = nullptr;
    QCheckBox* m_pwG = nullptr;
    QCheckBox* m_pwB = nullptr;
    CDoubleSpinBox* m_pwSetValue = nullptr;
    CColorButton* m_pwSetColor = nullptr;

  public slots:
    // Shows the edit tools' brush; nothing is written back meanwhile.
    void UpdateGUI();
    // Writes every control into the edit tools' brush.
    void SaveGUI();
    void SaveGUI(int) { SaveGUI(); }
    void SaveGUI(bool) { SaveGUI(); }
    void SaveGUI(double) { SaveGUI(); }
    // Erases the edit node's paint of the current paint target.
    void ClearButton();
    // Opens the compact colour picker under the colour button.
    void SetColorClicked();
    void ColorChanged(QColor cColor);

  private:
    bool m_bUpdating = false;
};
