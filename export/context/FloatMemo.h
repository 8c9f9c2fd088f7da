#pragma once
// A small table of a pure float function's results, keyed by the argument's bits: the value for an
// argument is always exactly the function's, and an image whose texels repeat a few thousand values
// (8-bit sources) skips most of the function's work. One table per thread.

#include <cstdint>
#include <cstring>

template <float (*F)(float)> class CFloatMemo
{
  public:
    CFloatMemo()
    {
        // Every entry starts as a correct pair (0 and its result), so a lookup never needs a flag.
        const float fZero = F(0.0f);
        for (SEntry& rEntry : m_aEntries)
            rEntry = {0u, fZero};
    }

    float operator()(float f)
    {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof(u));
        const uint32_t i = (u * 2654435761u) >> (32 - c_nBits);
        SEntry& rEntry = m_aEntries[i];
        if (rEntry.m_uKey != u)
            rEntry = {u, F(f)};
        return rEntry.m_fValue;
    }

  private:
    static constexpr int c_nBits = 12;
    static constexpr int c_nSize = 1 << c_nBits;
    // A key beside its value: one lookup touches one cache line.
    struct SEntry
    {
        uint32_t m_uKey;
        float m_fValue;
    };
    SEntry m_aEntries[c_nSize];
};
