#pragma once
#include <cstdint>
#include <cstring>

// A 16-byte identifier laid out as a standard UUID: one 32-bit field, two 16-bit fields and
// eight bytes. Objects get theirs from EyeSysApp::CreateGuid; documents store the 16 bytes as
// base64. Ordering is by unsigned byte comparison of the 16 bytes (memcmp order).
struct EyeGuid
{
    uint32_t m_uData1 = 0;
    uint16_t m_uData2 = 0;
    uint16_t m_uData3 = 0;
    uint8_t m_aData4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    // The GUID whose 16 bytes in memory order are pBytes[0..15].
    static EyeGuid FromBytes(const unsigned char* pBytes)
    {
        EyeGuid guid;
        std::memcpy(&guid, pBytes, sizeof(EyeGuid));
        return guid;
    }
    // A new random (version 4) GUID from a per-thread generator seeded from the system's entropy:
    // no lock and no system call per GUID.
    static EyeGuid CreateRandom();

    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this); }
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this); }
    bool IsNull() const
    {
        static const EyeGuid s_null;
        return std::memcmp(this, &s_null, sizeof(EyeGuid)) == 0;
    }

    friend bool operator==(const EyeGuid& a, const EyeGuid& b)
    {
        return std::memcmp(&a, &b, sizeof(EyeGuid)) == 0;
    }
    friend bool operator!=(const EyeGuid& a, const EyeGuid& b) { return !(a == b); }
    friend bool operator<(const EyeGuid& a, const EyeGuid& b)
    {
        return std::memcmp(&a, &b, sizeof(EyeGuid)) < 0;
    }
};

static_assert(sizeof(EyeGuid) == 16, "EyeGuid must be exactly 16 bytes");
