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
        for (int i = 0; i < c_nSize; ++i)
        {
            m_auKeys[i] = 0u;
            m_afValues[i] = fZero;
        }
    }

    float operator()(float f)
    {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof(u));
        const uint32_t i = (u * 2654435761u) >> (32 - c_nBits);
        if (m_auKeys[i] != u)
        {
            m_auKeys[i] = u;
            m_afValues[i] = F(f);
        }
        return m_afValues[i];
    }

  private:
    static constexpr int c_nBits = 12;
    static constexpr int c_nSize = 1 << c_nBits;
    uint32_t m_auKeys[c_nSize];
    float m_afValues[c_nSize];
};
