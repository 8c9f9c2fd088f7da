#include "eye/EyeGuid.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
// SplitMix64: spreads a seed over the whole state of the generator below.
uint64_t SplitMix64(uint64_t& rState)
{
    uint64_t z = (rState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// xoshiro256**: a fast generator with 256 bits of state, one per thread, so that making a GUID takes
// no lock and no system call.
struct SGuidGenerator
{
    uint64_t m_aState[4];

    SGuidGenerator()
    {
        // The operating system's entropy, mixed with the time, the thread and a process-wide counter
        // so that two threads never start from the same state.
        static std::atomic<uint64_t> s_uThreadCounter{0};
        std::random_device cDevice;
        uint64_t uSeed = (static_cast<uint64_t>(cDevice()) << 32) ^ cDevice();
        uSeed ^= static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
        uSeed ^= static_cast<uint64_t>(std::hash<std::thread::id>()(std::this_thread::get_id())) << 1;
        uSeed += s_uThreadCounter.fetch_add(1) * 0xD1B54A32D192ED03ull;
        for (uint64_t& rWord : m_aState)
            rWord = SplitMix64(uSeed) ^ ((static_cast<uint64_t>(cDevice()) << 32) | cDevice());
    }

    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t Next()
    {
        const uint64_t uResult = Rotl(m_aState[1] * 5, 7) * 9;
        const uint64_t t = m_aState[1] << 17;
        m_aState[2] ^= m_aState[0];
        m_aState[3] ^= m_aState[1];
        m_aState[1] ^= m_aState[2];
        m_aState[0] ^= m_aState[3];
        m_aState[2] ^= t;
        m_aState[3] = Rotl(m_aState[3], 45);
        return uResult;
    }
};
} // namespace

EyeGuid EyeGuid::CreateRandom()
{
    thread_local SGuidGenerator t_cGenerator;
    const uint64_t uLow = t_cGenerator.Next();
    const uint64_t uHigh = t_cGenerator.Next();
    EyeGuid guid;
    guid.m_uData1 = static_cast<uint32_t>(uLow);
    guid.m_uData2 = static_cast<uint16_t>(uLow >> 32);
    // Version 4 in the high nibble of the third field.
    guid.m_uData3 = static_cast<uint16_t>(((uLow >> 48) & 0x0FFFu) | 0x4000u);
    for (int i = 0; i < 8; ++i)
        guid.m_aData4[i] = static_cast<uint8_t>(uHigh >> (8 * i));
    // Variant bits 10 in the first of the last eight bytes.
    guid.m_aData4[0] = static_cast<uint8_t>((guid.m_aData4[0] & 0x3Fu) | 0x80u);
    return guid;
}
