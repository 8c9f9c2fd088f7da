#include "eye/EyeTimer.h"

#include <chrono>

namespace
{
// The performance counter is the monotonic clock; its frequency is its ticks per second.
using CCounterClock = std::chrono::steady_clock;

std::int64_t ReadCounter()
{
    return static_cast<std::int64_t>(CCounterClock::now().time_since_epoch().count());
}

std::int64_t CounterFrequency()
{
    return static_cast<std::int64_t>(CCounterClock::period::den / CCounterClock::period::num);
}
} // namespace

EyeTimer::EyeTimer() : m_nFrequency(CounterFrequency()), m_nStart(0), m_nStop(0) {}

void EyeTimer::Start()
{
    m_nStart = ReadCounter();
}

void EyeTimer::Stop()
{
    m_nStop = ReadCounter();
}

float EyeTimer::GetElapsedSeconds() const
{
    return static_cast<float>(static_cast<double>(m_nStop - m_nStart) / static_cast<double>(m_nFrequency));
}

float EyeTimer::GetElapsedMilliseconds() const
{
    return GetElapsedSeconds() * 1000.0f;
}

float EyeTimer::GetMillisecondsSinceStart() const
{
    const double fSeconds = static_cast<double>(ReadCounter() - m_nStart) / static_cast<double>(m_nFrequency);
    return static_cast<float>(fSeconds) * 1000.0f;
}
