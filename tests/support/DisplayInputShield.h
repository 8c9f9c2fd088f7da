#pragma once
// Keeps a window test's input its own on a shared virtual display. While a CDisplayInputShield exists,
// this process takes no pointer or crossing events from the X server and never loses the focus:
// other programs on the display warp the pointer over our windows (their motion carries no pressed
// button, so a view would take it as the release of a button a test holds, and an open menu moves its
// current entry after it) and take the focus from our windows, and a pointer warp of our own can
// arrive late. The test then sees only the mouse events it sends itself with QTest, and a window of
// ours once active stays active (a focus in still comes through, so windows shown later activate).

#include <QAbstractNativeEventFilter>

#include <cstdint>

class QWidget;

class CDisplayInputShield : public QAbstractNativeEventFilter
{
  public:
    // Installs the filter; pWindow, when given, is made the application's active window.
    explicit CDisplayInputShield(QWidget* pWindow = nullptr);
    ~CDisplayInputShield() override;
    CDisplayInputShield(const CDisplayInputShield&) = delete;
    CDisplayInputShield& operator=(const CDisplayInputShield&) = delete;

    bool nativeEventFilter(const QByteArray& strEventType, void* pMessage, long* pResult) override;

    // How many of the display's events were kept from the process so far.
    int GetDroppedCount() const { return m_nDropped; }
    // True for an event of the display this filter keeps from the process (exposed for its own test).
    bool IsForeignInput(const void* pEvent) const;
    // The X input extension's major opcode, 0 when the server has none or the platform is not X.
    uint8_t GetInputOpcode() const { return m_uiInputOpcode; }

  private:
    // The X input extension's major opcode, 0 when the server has none.
    uint8_t m_uiInputOpcode = 0;
    int m_nDropped = 0;
};
