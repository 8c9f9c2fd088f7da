#pragma once
#include <cstdint>

// High-resolution stopwatch: counts of the performance counter at Start and Stop.
class EyeTimer
{
  public:
    EyeTimer();

    void Start();
    void Stop();
    // (stop - start) / frequency, divided in double precision.
    float GetElapsedSeconds() const;
    float GetElapsedMilliseconds() const;
    // Time since Start up to now, in milliseconds; the stop count is not touched.
    float GetMillisecondsSinceStart() const;

  private:
    std::int64_t m_nFrequency;
    std::int64_t m_nStart;
    std::int64_t m_nStop;
};
