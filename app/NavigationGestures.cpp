/*
 * Decides whether the held mouse buttons and modifiers mean rotate, pan or zoom under the user's
 * control scheme. IsNavigating turns the raw button state into the kinds left, middle and right,
 * and the gesture queries test combinations of these kinds together with the modifiers. No query
 * changes the state, so they can be asked in any order.
 */
#include "app/NavigationGestures.h"

bool SNavigationInput::IsNavigating(int nKind) const
{
    const bool bLeft = m_abRecorded[Left] && m_abHeld[Left];
    const bool bMiddle = m_abRecorded[Middle] && m_abHeld[Middle];
    const bool bRight = m_abRecorded[Right] && m_abHeld[Right];
    const bool bAltLeft = bLeft && m_bAlt && m_nControlScheme == 0;
    const bool bAltShiftLeft = bAltLeft && m_bShift;

    switch (nKind)
    {
    case 0:
        if (bAltShiftLeft)
            return true;
        // Under scheme 0, Alt with the left button answers false for kind 0 and true for kind 1,
        // so it pans. With Shift as well both kinds are true, so it zooms. If kind 0 stayed true
        // here, Alt with left would zoom and could not pan.
        return bAltLeft ? false : bLeft;
    case 1:
        return bAltLeft || bMiddle;
    case 2:
        return bRight;
    default:
        return false;
    }
}

bool SNavigationInput::IsRotateGesture() const
{
    const bool bL = IsNavigating(0), bM = IsNavigating(1), bR = IsNavigating(2);
    switch (m_nControlScheme)
    {
    case 0:
        return bL && !bM && !bR;
    case 1:
        return m_bAlt && bL && !bM && !bR;
    case 2:
        return m_bAlt && !m_bControl && !bL && bM && !bR;
    default:
        return false;
    }
}

bool SNavigationInput::IsPanGesture(bool bAlsoPlainMiddle) const
{
    const bool bL = IsNavigating(0), bM = IsNavigating(1), bR = IsNavigating(2);
    if (bAlsoPlainMiddle && !m_bAlt && !bL && bM && !bR)
        return true;
    switch (m_nControlScheme)
    {
    case 0:
        return !bL && bM && !bR;
    case 1:
        return m_bAlt && !bL && bM && !bR;
    case 2:
        return !m_bAlt && !bL && bM && !bR;
    default:
        return false;
    }
}

bool SNavigationInput::IsZoomGesture(bool bAlsoLeftAndMiddle) const
{
    const bool bL = IsNavigating(0), bM = IsNavigating(1), bR = IsNavigating(2);
    if (bAlsoLeftAndMiddle && !m_bAlt && bL && bM && !bR)
        return true;
    switch (m_nControlScheme)
    {
    case 0:
        return bL && bM && !bR;
    case 1:
        return (m_bAlt && bR && !bL && !bM) || (m_bAlt && bL && bM && !bR);
    case 2:
        return m_bAlt && m_bControl && !bL && bM && !bR;
    default:
        return false;
    }
}

bool SNavigationInput::IsNavigationModifierDown() const
{
    return m_nControlScheme == 1 && m_bAlt;
}

bool SNavigationInput::UsesModifierNavigation() const
{
    return m_nControlScheme == 1 || m_nControlScheme == 2;
}

bool SNavigationInput::UsesMiddleButtonNavigation() const
{
    return m_nControlScheme == 2;
}
