/*
 * Exercises EyeTimer against the real clock, with short sleeps as the known time spans.
 */
#include "eye/EyeTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(MathTimerTest, NewTimerReportsZero)
{
    const EyeTimer cTimer;
    EXPECT_EQ(cTimer.GetElapsedSeconds(), 0.0f);
    EXPECT_EQ(cTimer.GetElapsedMilliseconds(), 0.0f);
}

TEST(MathTimerTest, StartStopMeasuresSleep)
{
    EyeTimer cTimer;
    cTimer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cTimer.Stop();
    const float fSeconds = cTimer.GetElapsedSeconds();
    // A 20 ms sleep should read as at least 0.020 s; the limit of 0.019 leaves 1 ms for clock
    // granularity and float rounding.
    EXPECT_GE(fSeconds, 0.019f);
    EXPECT_LT(fSeconds, 10.0f);
    EXPECT_FLOAT_EQ(cTimer.GetElapsedMilliseconds(), fSeconds * 1000.0f);
}

TEST(MathTimerTest, MillisecondsSinceStartGrowsWithoutTouchingStop)
{
    EyeTimer cTimer;
    cTimer.Start();
    cTimer.Stop();
    const float fElapsed = cTimer.GetElapsedMilliseconds();

    const float fFirst = cTimer.GetMillisecondsSinceStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const float fSecond = cTimer.GetMillisecondsSinceStart();
    EXPECT_GE(fFirst, 0.0f);
    EXPECT_GE(fSecond - fFirst, 4.9f);
    // Reading the running time must leave the interval fixed by Stop as it was, hence the exact
    // comparison.
    EXPECT_EQ(cTimer.GetElapsedMilliseconds(), fElapsed);
}
