#pragma once
// CNoWheelComboBox: a combo box that the mouse wheel does not change in passing. It takes focus by tab
// and click only, reacts to the wheel only while it has focus, and lists up to 100 entries at once,
// in a list as wide as its widest entry.

#include <QComboBox>

class CNoWheelComboBox : public QComboBox
{
    Q_OBJECT

  public:
    explicit CNoWheelComboBox(QWidget* pParent = nullptr);

    // The list opens at least as wide as its widest entry plus room for the scroll bar.
    void showPopup() override;

  protected:
    void wheelEvent(QWheelEvent* pEvent) override;
};
