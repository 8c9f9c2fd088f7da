#pragma once

// The input state behind the navigation queries of the application: the mouse buttons the
// application's event filter saw go down, the buttons and modifiers the platform reports held now,
// and the user's control scheme (0 "Default", 1 "Autodesk Maya", 2 "Autodesk 3ds Max").
// The main window fills one at every query; the answers follow from it alone.
struct SNavigationInput
{
    enum EButton
    {
        Left = 0,
        Middle = 1, // also the back and forward buttons
        Right = 2
    };

    bool m_abRecorded[3] = {false, false, false}; // seen going down by the event filter
    bool m_abHeld[3] = {false, false, false};     // reported held by the platform now
    bool m_bAlt = false;
    bool m_bControl = false;
    bool m_bShift = false;
    int m_nControlScheme = 0;

    // Kind 0 left, 1 middle, 2 right. A button counts only when it was seen going down and is still
    // held. Under the default scheme Alt with the left button stands for the middle button, and Alt
    // with Shift and the left button for left and middle together.
    bool IsNavigating(int nKind) const;

    bool IsRotateGesture() const;
    // bAlsoPlainMiddle: the middle button alone (without Alt) pans under every scheme.
    bool IsPanGesture(bool bAlsoPlainMiddle) const;
    // bAlsoLeftAndMiddle: left and middle together (without Alt) zoom under every scheme.
    bool IsZoomGesture(bool bAlsoLeftAndMiddle) const;

    // Scheme 1 with Alt held.
    bool IsNavigationModifierDown() const;
    // Scheme 1 or 2.
    bool UsesModifierNavigation() const;
    // Scheme 2.
    bool UsesMiddleButtonNavigation() const;
};
