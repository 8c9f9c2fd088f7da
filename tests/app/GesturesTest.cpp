#include "app/NavigationGestures.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
enum : unsigned
{
    L = 1,
    M = 2,
    R = 4,
    Alt = 8,
    Ctrl = 16,
    Shift = 32
};

// Buttons both seen going down and still held, with the given modifiers.
SNavigationInput Input(int nScheme, unsigned uHeld)
{
    SNavigationInput s;
    const unsigned auButtons[3] = {L, M, R};
    for (int i = 0; i < 3; ++i)
        s.m_abRecorded[i] = s.m_abHeld[i] = (uHeld & auButtons[i]) != 0;
    s.m_bAlt = (uHeld & Alt) != 0;
    s.m_bControl = (uHeld & Ctrl) != 0;
    s.m_bShift = (uHeld & Shift) != 0;
    s.m_nControlScheme = nScheme;
    return s;
}

std::string Describe(int nScheme, unsigned uHeld)
{
    std::string str = "scheme " + std::to_string(nScheme) + ":";
    const char* apNames[] = {" L", " M", " R", " Alt", " Ctrl", " Shift"};
    for (int i = 0; i < 6; ++i)
        if (uHeld & (1u << i))
            str += apNames[i];
    return str;
}
} // namespace

TEST(GesturesTest, NavigationKindsAndGesturesPerControlScheme)
{
    struct SCase
    {
        int nScheme;
        unsigned uHeld;
        // IsNavigating 0, 1, 2; rotate; pan; pan with plain middle; zoom; zoom with left and middle.
        bool abExpected[8];
    } asCases[] = {
        // "Default": left orbits, middle pans, both zoom; Alt with left stands for middle, Alt and Shift
        // with left for both.
        {0, L, {1, 0, 0, 1, 0, 0, 0, 0}},
        {0, M, {0, 1, 0, 0, 1, 1, 0, 0}},
        {0, L | M, {1, 1, 0, 0, 0, 0, 1, 1}},
        {0, Alt | L, {0, 1, 0, 0, 1, 1, 0, 0}},
        {0, Alt | Shift | L, {1, 1, 0, 0, 0, 0, 1, 1}},
        {0, R, {0, 0, 1, 0, 0, 0, 0, 0}},
        {0, L | R, {1, 0, 1, 0, 0, 0, 0, 0}},
        // "Autodesk Maya": everything with Alt; Alt and right zoom; the right button alone does nothing.
        {1, Alt | L, {1, 0, 0, 1, 0, 0, 0, 0}},
        {1, L, {1, 0, 0, 0, 0, 0, 0, 0}},
        {1, Alt | M, {0, 1, 0, 0, 1, 1, 0, 0}},
        {1, M, {0, 1, 0, 0, 0, 1, 0, 0}},
        {1, Alt | R, {0, 0, 1, 0, 0, 0, 1, 1}},
        {1, R, {0, 0, 1, 0, 0, 0, 0, 0}},
        {1, Alt | L | M, {1, 1, 0, 0, 0, 0, 1, 1}},
        {1, L | M, {1, 1, 0, 0, 0, 0, 0, 1}},
        // "Autodesk 3ds Max": Alt and middle orbit, Ctrl, Alt and middle zoom, middle pans.
        {2, Alt | M, {0, 1, 0, 1, 0, 0, 0, 0}},
        {2, Ctrl | Alt | M, {0, 1, 0, 0, 0, 0, 1, 1}},
        {2, M, {0, 1, 0, 0, 1, 1, 0, 0}},
        {2, Ctrl | M, {0, 1, 0, 0, 1, 1, 0, 0}},
        {2, Alt | L, {1, 0, 0, 0, 0, 0, 0, 0}},
        {2, L | M, {1, 1, 0, 0, 0, 0, 0, 1}},
        // A scheme the program does not know keeps only the plain-middle pan and left-middle zoom.
        {5, M, {0, 1, 0, 0, 0, 1, 0, 0}},
        {5, L | M, {1, 1, 0, 0, 0, 0, 0, 1}},
        {5, L, {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const SCase& c : asCases)
    {
        const SNavigationInput s = Input(c.nScheme, c.uHeld);
        const bool abActual[8] = {s.IsNavigating(0),      s.IsNavigating(1),     s.IsNavigating(2),
                                  s.IsRotateGesture(),    s.IsPanGesture(false), s.IsPanGesture(true),
                                  s.IsZoomGesture(false), s.IsZoomGesture(true)};
        const char* apWhat[8] = {"left",  "middle",
                                 "right", "rotate",
                                 "pan",   "pan (plain middle)",
                                 "zoom",  "zoom (left and middle)"};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(abActual[i], c.abExpected[i]) << Describe(c.nScheme, c.uHeld) << ", " << apWhat[i];
        EXPECT_FALSE(s.IsNavigating(3));
        EXPECT_FALSE(s.IsNavigating(-1));
    }
}

TEST(GesturesTest, ButtonCountsOnlyWhenSeenAndStillHeld)
{
    for (int nButton = 0; nButton < 3; ++nButton)
    {
        SNavigationInput sReleased;
        sReleased.m_abRecorded[nButton] = true; // the filter saw it go down, the platform says up
        SNavigationInput sUnseen;
        sUnseen.m_abHeld[nButton] = true; // held, but pressed outside the program's windows
        SNavigationInput sBoth;
        sBoth.m_abRecorded[nButton] = sBoth.m_abHeld[nButton] = true;
        EXPECT_FALSE(sReleased.IsNavigating(nButton)) << nButton;
        EXPECT_FALSE(sUnseen.IsNavigating(nButton)) << nButton;
        EXPECT_TRUE(sBoth.IsNavigating(nButton)) << nButton;
    }
    // A released left button with Alt under the default scheme stands for no middle button either.
    SNavigationInput s = Input(0, Alt);
    s.m_abRecorded[SNavigationInput::Left] = true;
    EXPECT_FALSE(s.IsNavigating(1));
}

TEST(GesturesTest, SchemeQueries)
{
    const struct
    {
        int nScheme;
        unsigned uHeld;
        bool bModifierDown;
        bool bModifierScheme;
        bool bMiddleScheme;
    } asCases[] = {
        {0, Alt, false, false, false}, {1, Alt, true, true, false}, {1, 0, false, true, false},
        {2, Alt, false, true, true},   {2, 0, false, true, true},   {3, Alt, false, false, false},
    };
    for (const auto& c : asCases)
    {
        const SNavigationInput s = Input(c.nScheme, c.uHeld);
        EXPECT_EQ(s.IsNavigationModifierDown(), c.bModifierDown) << Describe(c.nScheme, c.uHeld);
        EXPECT_EQ(s.UsesModifierNavigation(), c.bModifierScheme) << Describe(c.nScheme, c.uHeld);
        EXPECT_EQ(s.UsesMiddleButtonNavigation(), c.bMiddleScheme) << Describe(c.nScheme, c.uHeld);
    }
}
