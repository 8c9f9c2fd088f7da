// The input shield of the window tests: of the display's events it keeps the pointer, crossing and
// focus-out events (core and input-extension ones) from the process, and lets everything else through.
#include "support/DisplayInputShield.h"

#include <QByteArray>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>

namespace
{
xcb_generic_event_t CoreEvent(uint8_t uiType)
{
    xcb_generic_event_t sEvent;
    std::memset(&sEvent, 0, sizeof(sEvent));
    sEvent.response_type = uiType;
    return sEvent;
}

xcb_ge_generic_event_t ExtensionEvent(uint8_t uiExtension, uint16_t uiType)
{
    xcb_ge_generic_event_t sEvent;
    std::memset(&sEvent, 0, sizeof(sEvent));
    sEvent.response_type = XCB_GE_GENERIC;
    sEvent.extension = uiExtension;
    sEvent.event_type = uiType;
    return sEvent;
}
} // namespace

TEST(DisplayInputShieldTest, KeepsPointerCrossingAndFocusOutEventsAwayAndLetsTheRestThrough)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs the X platform";
    CDisplayInputShield cShield;
    long nResult = 0;
    const struct
    {
        uint8_t uiType;
        bool bKept;
    } aCore[] = {
        {XCB_BUTTON_PRESS, true},
        {XCB_BUTTON_RELEASE, true},
        {XCB_MOTION_NOTIFY, true},
        {XCB_ENTER_NOTIFY, true},
        {XCB_LEAVE_NOTIFY, true},
        {XCB_FOCUS_OUT, true},
        {XCB_FOCUS_IN, false},
        {XCB_KEY_PRESS, false},
        {XCB_EXPOSE, false},
        {XCB_CONFIGURE_NOTIFY, false},
        // A synthetic event (sent by another client) is the same kind of event.
        {uint8_t(XCB_MOTION_NOTIFY | 0x80), true},
    };
    int nKept = 0;
    for (const auto& c : aCore)
    {
        SCOPED_TRACE(int(c.uiType));
        xcb_generic_event_t sEvent = CoreEvent(c.uiType);
        EXPECT_EQ(cShield.nativeEventFilter("xcb_generic_event_t", &sEvent, &nResult), c.bKept);
        nKept += c.bKept ? 1 : 0;
    }
    EXPECT_EQ(cShield.GetDroppedCount(), nKept);
    // Events of another platform's kind are never looked at.
    xcb_generic_event_t sMotion = CoreEvent(XCB_MOTION_NOTIFY);
    EXPECT_FALSE(cShield.nativeEventFilter("windows_generic_MSG", &sMotion, &nResult));

    // Xvfb has the input extension; Qt takes the mouse through it.
    const uint8_t uiInput = cShield.GetInputOpcode();
    ASSERT_NE(uiInput, 0);
    const struct
    {
        uint8_t uiExtension;
        uint16_t uiType;
        bool bKept;
    } aExtension[] = {
        {uiInput, 4, true},               // button press
        {uiInput, 5, true},               // button release
        {uiInput, 6, true},               // motion
        {uiInput, 7, true},               // enter
        {uiInput, 8, true},               // leave
        {uiInput, 10, true},              // focus out
        {uiInput, 9, false},              // focus in
        {uiInput, 2, false},              // key press
        {uiInput, 11, false},             // hierarchy change
        {uint8_t(uiInput + 1), 6, false}, // another extension's event of the same number
    };
    for (const auto& c : aExtension)
    {
        SCOPED_TRACE(std::to_string(c.uiExtension) + "/" + std::to_string(c.uiType));
        xcb_ge_generic_event_t sEvent = ExtensionEvent(c.uiExtension, c.uiType);
        EXPECT_EQ(cShield.IsForeignInput(&sEvent), c.bKept);
    }
}
