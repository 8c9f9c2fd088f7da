#include "support/DisplayInputShield.h"

#include <QApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace
{
// The X input extension's event types the filter keeps away: button press and release, motion,
// enter, leave and focus out (the same numbers as the core events of those kinds). A focus in is let
// through: it only makes a window of ours the active one, as the test asks.
constexpr uint16_t c_uiFirstInputEvent = 4;
constexpr uint16_t c_uiLastInputEvent = 10;
constexpr uint16_t c_uiInputFocusIn = 9;

uint8_t QueryInputOpcode()
{
    // The opcode is the server's: a short connection of our own asks for it.
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    if (pConnection == nullptr)
        return 0;
    uint8_t uiOpcode = 0;
    if (xcb_connection_has_error(pConnection) == 0)
    {
        static const char c_szName[] = "XInputExtension";
        const xcb_query_extension_cookie_t cCookie =
            xcb_query_extension(pConnection, uint16_t(std::strlen(c_szName)), c_szName);
        if (xcb_query_extension_reply_t* pReply = xcb_query_extension_reply(pConnection, cCookie, nullptr))
        {
            if (pReply->present != 0)
                uiOpcode = pReply->major_opcode;
            std::free(pReply);
        }
    }
    xcb_disconnect(pConnection);
    return uiOpcode;
}
} // namespace

CDisplayInputShield::CDisplayInputShield(QWidget* pWindow)
{
    if (QGuiApplication::platformName() == "xcb")
        m_uiInputOpcode = QueryInputOpcode();
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (pWindow != nullptr)
        QApplication::setActiveWindow(pWindow);
}

CDisplayInputShield::~CDisplayInputShield()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CDisplayInputShield::IsForeignInput(const void* pEvent) const
{
    const auto* pGeneric = static_cast<const xcb_generic_event_t*>(pEvent);
    const uint8_t uiType = pGeneric->response_type & 0x7f;
    switch (uiType)
    {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
    case XCB_FOCUS_OUT:
        return true;
    case XCB_GE_GENERIC:
    {
        const auto* pExtension = static_cast<const xcb_ge_generic_event_t*>(pEvent);
        return m_uiInputOpcode != 0 && pExtension->extension == m_uiInputOpcode &&
               pExtension->event_type >= c_uiFirstInputEvent &&
               pExtension->event_type <= c_uiLastInputEvent && pExtension->event_type != c_uiInputFocusIn;
    }
    default:
        return false;
    }
}

bool CDisplayInputShield::nativeEventFilter(const QByteArray& strEventType, void* pMessage, long*)
{
    if (strEventType != "xcb_generic_event_t" || pMessage == nullptr || !IsForeignInput(pMessage))
        return false;
    ++m_nDropped;
    return true;
}
