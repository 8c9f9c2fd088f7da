/*
 * Checks that a GUID built from 16 bytes keeps their order in memory and that random GUIDs carry
 * the version 4 marks and do not repeat. The thread test gathers results separately per thread and
 * examines them together after all threads have ended.
 */
#include "eye/EyeGuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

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

// A generator whose state was shared without protection could hand the same value to two threads.
TEST(GuidTest, CreateRandomStaysUniqueAcrossThreads)
{
    constexpr int c_nThreads = 8;
    constexpr int c_nPerThread = 20000;
    // The outer vector has its full size before any thread starts, and each thread appends only to
    // its own element, so no lock is needed.
    std::vector<std::vector<EyeGuid>> vPerThread(c_nThreads);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < c_nThreads; ++t)
        vThreads.emplace_back(
            [&vPerThread, t]
            {
                for (int i = 0; i < c_nPerThread; ++i)
                    vPerThread[static_cast<size_t>(t)].push_back(EyeGuid::CreateRandom());
            });
    for (std::thread& rThread : vThreads)
        rThread.join();
    std::vector<EyeGuid> vAll;
    for (const std::vector<EyeGuid>& vGuids : vPerThread)
        vAll.insert(vAll.end(), vGuids.begin(), vGuids.end());
    for (const EyeGuid& guid : vAll)
        ASSERT_TRUE(guid.m_uData3 >> 12 == 4 && (guid.m_aData4[0] & 0xC0) == 0x80);
    // Sorting puts equal GUIDs next to each other, so one pass over neighbours finds a duplicate
    // among all 160000.
    std::sort(vAll.begin(), vAll.end());
    EXPECT_EQ(std::adjacent_find(vAll.begin(), vAll.end()), vAll.end());
    EXPECT_EQ(vAll.size(), static_cast<size_t>(c_nThreads * c_nPerThread));
}
