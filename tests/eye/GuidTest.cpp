#include "eye/EyeGuid.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GuidTest, FromBytesKeepsMemoryOrder)
{
    const unsigned char aBytes[16] = {0x0A, 0x1D, 0xC4, 0xB8, 0x21, 0x49, 0x97, 0x43,
                                      0xBF, 0x9D, 0x19, 0x46, 0x2E, 0xE2, 0x24, 0xB0};
    const EyeGuid guid = EyeGuid::FromBytes(aBytes);
    EXPECT_EQ(std::memcmp(guid.Bytes(), aBytes, 16), 0);
    // The same GUID written field by field on this (little-endian) machine.
    EXPECT_EQ(guid, (EyeGuid{0xB8C41D0A, 0x4921, 0x4397, {0xBF, 0x9D, 0x19, 0x46, 0x2E, 0xE2, 0x24, 0xB0}}));
}

TEST(GuidTest, CreateRandomFillsEveryFieldOfAVersion4Guid)
{
    const EyeGuid a = EyeGuid::CreateRandom();
    const EyeGuid b = EyeGuid::CreateRandom();
    EXPECT_NE(a, b);
    // Version 4 in the high nibble of the third field, variant bits 10 in the first of the last eight bytes.
    EXPECT_EQ(a.m_uData3 >> 12, 4);
    EXPECT_EQ(a.m_aData4[0] & 0xC0, 0x80);
    EXPECT_EQ(b.m_uData3 >> 12, 4);
    EXPECT_EQ(b.m_aData4[0] & 0xC0, 0x80);
}
