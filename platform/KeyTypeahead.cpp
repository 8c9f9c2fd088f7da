#include "platform/KeyTypeahead.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <deque>

#include <xcb/xcb.h>

// Xlib comes last: its macros (KeyPress, None, Bool ...) would clash with the Qt names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace
{
constexpr int c_nXKeyPress = KeyPress;
} // namespace
#undef KeyPress
#undef KeyRelease
#undef None
#undef Bool
#undef Status

namespace
{
// The Qt key of an X key symbol; 0 for those not forwarded.
int QtKeyOfSymbol(KeySym uiSymbol)
{
    if ((uiSymbol >= 0x20 && uiSymbol <= 0x7e) || (uiSymbol >= 0xa0 && uiSymbol <= 0xff))
        return QChar(static_cast<ushort>(uiSymbol)).toUpper().unicode();
    static const struct
    {
        KeySym uiSymbol;
        int nKey;
    } c_asKeys[] = {
        {XK_BackSpace, Qt::Key_Backspace},
        {XK_Tab, Qt::Key_Tab},
        {XK_ISO_Left_Tab, Qt::Key_Backtab},
        {XK_Return, Qt::Key_Return},
        {XK_KP_Enter, Qt::Key_Enter},
        {XK_Escape, Qt::Key_Escape},
        {XK_Delete, Qt::Key_Delete},
        {XK_Home, Qt::Key_Home},
        {XK_End, Qt::Key_End},
        {XK_Left, Qt::Key_Left},
        {XK_Right, Qt::Key_Right},
        {XK_Up, Qt::Key_Up},
        {XK_Down, Qt::Key_Down},
        {XK_Shift_L, Qt::Key_Shift},
        {XK_Shift_R, Qt::Key_Shift},
        {XK_Control_L, Qt::Key_Control},
        {XK_Control_R, Qt::Key_Control},
        {XK_Alt_L, Qt::Key_Alt},
        {XK_Alt_R, Qt::Key_Alt},
    };
    for (const auto& s : c_asKeys)
        if (s.uiSymbol == uiSymbol)
            return s.nKey;
    return 0;
}

// Whether keys for pFocus would be dropped because pModal blocks it.
bool IsBlockedBy(QWindow* pFocus, QWidget* pModal)
{
    if (pFocus == pModal->windowHandle())
        return false;
    for (QWidget* pTop : QApplication::topLevelWidgets())
    {
        if (pTop->windowHandle() != pFocus)
            continue;
        // The dialog's own pop-ups (a completer's list) take their keys themselves.
        if (pModal->isAncestorOf(pTop) || (pTop->windowFlags() & Qt::Popup) == Qt::Popup)
            return false;
        return pModal->windowModality() == Qt::ApplicationModal ||
               (pModal->windowModality() == Qt::WindowModal && pTop->isAncestorOf(pModal));
    }
    return false;
}

// A key as the X11 connection delivered it.
struct SRawKey
{
    uint32_t m_uiTime = 0;
    uint8_t m_uiCode = 0;
    uint16_t m_uiState = 0;
    bool m_bPress = false;
};

// A key handed on: it reaches the dialog when the event loop gets to it, after the keys before it.
class CForwardedKeyEvent : public QEvent
{
  public:
    static QEvent::Type Kind()
    {
        static const QEvent::Type s_eKind = QEvent::Type(QEvent::registerEventType());
        return s_eKind;
    }
    explicit CForwardedKeyEvent(const SRawKey& sKey) : QEvent(Kind()), m_sKey(sKey) {}
    SRawKey m_sKey;
};

// Every key the connection delivers is noted until Qt hands it to a window. Keys still waiting when a
// modal dialog blocks the window they were typed into (the key that opened the dialog came first and
// is handled before them), and keys that come to a blocked window later, would be dropped: they go to
// the dialog's focused widget instead, in the order typed.
class CKeyTypeahead : public QObject, public QAbstractNativeEventFilter
{
  public:
    bool nativeEventFilter(const QByteArray& strEventType, void* pMessage, long* /*pResult*/) override
    {
        if (strEventType != "xcb_generic_event_t" || pMessage == nullptr)
            return false;
        const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
        const uint8_t uiType = pEvent->response_type & 0x7f;
        if (uiType != XCB_KEY_PRESS && uiType != XCB_KEY_RELEASE)
            return false;
        // Key press and release events share their layout.
        const auto* pKey = reinterpret_cast<const xcb_key_press_event_t*>(pEvent);
        SRawKey sKey;
        sKey.m_uiTime = pKey->time;
        sKey.m_uiCode = pKey->detail;
        sKey.m_uiState = pKey->state;
        sKey.m_bPress = uiType == XCB_KEY_PRESS;
        if (QWidget* pModal = QApplication::activeModalWidget())
        {
            // The X server sends a key to the window with its keyboard focus, which is Qt's focus
            // window too once Qt has heard of it.
            QWindow* pTarget = nullptr;
            for (QWindow* pWindow : QGuiApplication::allWindows())
                if (pWindow->handle() != nullptr && pWindow->winId() == WId(pKey->event))
                    pTarget = pWindow;
            if (pTarget == nullptr)
                pTarget = QGuiApplication::focusWindow();
            if (pTarget != nullptr && IsBlockedBy(pTarget, pModal))
            {
                // Keys still waiting are dropped as well: they go first.
                m_dqPending.push_back(sKey);
                for (const SRawKey& sWaiting : m_dqPending)
                    QCoreApplication::postEvent(this, new CForwardedKeyEvent(sWaiting));
                m_dqPending.clear();
                return true;
            }
        }
        m_dqPending.push_back(sKey);
        if (m_dqPending.size() > 256)
            m_dqPending.pop_front();
        return false;
    }

    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        switch (pEvent->type())
        {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        {
            // A key handed to a window (a shortcut's key only as its override question) has arrived.
            const auto* pKey = static_cast<const QKeyEvent*>(pEvent);
            if (pEvent->type() == QEvent::ShortcutOverride || pEvent->spontaneous())
                Delivered(uint32_t(pKey->timestamp()), pKey->nativeScanCode(),
                          pEvent->type() != QEvent::KeyRelease);
            break;
        }
        case QEvent::WindowBlocked:
            // What is still waiting goes to the dialog.
            for (const SRawKey& sKey : m_dqPending)
                QCoreApplication::postEvent(this, new CForwardedKeyEvent(sKey));
            m_dqPending.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(pObject, pEvent);
    }

    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() != CForwardedKeyEvent::Kind())
            return QObject::event(pEvent);
        Forward(static_cast<CForwardedKeyEvent*>(pEvent)->m_sKey);
        return true;
    }

  private:
    // Keys up to the delivered one are no longer waiting.
    void Delivered(uint32_t uiTime, quint32 uiCode, bool bPress)
    {
        for (size_t i = 0; i < m_dqPending.size(); ++i)
        {
            const SRawKey& s = m_dqPending[i];
            if (s.m_uiTime == uiTime && s.m_uiCode == uiCode && s.m_bPress == bPress)
            {
                m_dqPending.erase(m_dqPending.begin(), m_dqPending.begin() + std::ptrdiff_t(i + 1));
                return;
            }
        }
    }

    void Forward(const SRawKey& s)
    {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal == nullptr)
            return;
        if (m_pDisplay == nullptr)
            m_pDisplay = XOpenDisplay(nullptr);
        if (m_pDisplay == nullptr)
            return;
        XKeyEvent sKey = {};
        sKey.type = c_nXKeyPress; // the text of the key as typed
        sKey.display = m_pDisplay;
        sKey.keycode = s.m_uiCode;
        sKey.state = s.m_uiState;
        char acText[16] = {};
        KeySym uiSymbol = 0;
        const int nLength = XLookupString(&sKey, acText, int(sizeof(acText)), &uiSymbol, nullptr);
        const int nKey = QtKeyOfSymbol(uiSymbol);
        if (nKey == 0)
            return;
        Qt::KeyboardModifiers eModifiers;
        if (s.m_uiState & XCB_MOD_MASK_SHIFT)
            eModifiers |= Qt::ShiftModifier;
        if (s.m_uiState & XCB_MOD_MASK_CONTROL)
            eModifiers |= Qt::ControlModifier;
        if (s.m_uiState & XCB_MOD_MASK_1)
            eModifiers |= Qt::AltModifier;
        QWidget* pTarget = pModal->focusWidget() != nullptr ? pModal->focusWidget() : pModal;
        QKeyEvent cKey(s.m_bPress ? QEvent::KeyPress : QEvent::KeyRelease, nKey, eModifiers, s.m_uiCode,
                       quint32(uiSymbol), s.m_uiState, QString::fromLatin1(acText, std::max(nLength, 0)));
        QApplication::sendEvent(pTarget, &cKey);
    }

    std::deque<SRawKey> m_dqPending;
    Display* m_pDisplay = nullptr;
};
} // namespace

void InstallKeyTypeaheadForwarding()
{
    static bool s_bInstalled = false;
    if (s_bInstalled || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QGuiApplication::platformName() != "xcb")
        return;
    s_bInstalled = true;
    // Lives as long as the application, which it filters.
    auto* pTypeahead = new CKeyTypeahead;
    pTypeahead->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installNativeEventFilter(pTypeahead);
    QCoreApplication::instance()->installEventFilter(pTypeahead);
}
