/*
 * Checks a fixed table of 10,000 random values and the functions that step through it. A stream is
 * just a position in the table: ReduceSeed sets it from a seed, NextRandom moves it on and then
 * reads, and RandomAhead and SkipRandom must agree with repeated draws. BuildOctaveNoiseTable is
 * tested by the exact entries it consumes, so the order of its draws is fixed too.
 */
#include "eye/RandomTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(RandomTableTest, FirstValuesAreTheFixedOnes)
{
    const float afFirst[8] = {0.548814f, 0.592845f, 0.715189f, 0.844266f,
                              0.602763f, 0.857946f, 0.544883f, 0.847252f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g_afRandomTable[i], afFirst[i]) << i;
}

TEST(RandomTableTest, ValuesAreTheRoundedMersenneTwisterSequence)
{
    // Each entry is the generator's output over 2^32, rounded to six significant digits.
    std::mt19937 cGenerator(0);
    for (int i = 0; i < c_nRandomTableSize; ++i)
    {
        const double fExact = cGenerator() / 4294967296.0;
        // Rounding to six significant digits moves a value by at most 5e-6 of itself, the worst
        // case being a leading digit of 1. The slight excess in 5.1e-6 covers the conversion to
        // float.
        ASSERT_NEAR(g_afRandomTable[i], fExact, fExact * 5.1e-6) << i;
    }
}

TEST(RandomTableTest, ValuesLieInsideOpenUnitIntervalAndSpreadEvenly)
{
    double fSum = 0.0;
    int nBelowHalf = 0;
    float fMin = 1.0f, fMax = 0.0f;
    for (float f : g_afRandomTable)
    {
        fSum += f;
        nBelowHalf += f < 0.5f ? 1 : 0;
        fMin = std::min(fMin, f);
        fMax = std::max(fMax, f);
    }
    EXPECT_GT(fMin, 0.0f);
    EXPECT_LT(fMin, 0.0001f);
    EXPECT_LT(fMax, 1.0f);
    EXPECT_GT(fMax, 0.9999f);
    EXPECT_NEAR(fSum / c_nRandomTableSize, 0.5, 0.01);
    // The table is constant, so these tolerances either hold or fail for good; the test cannot
    // fail by chance.
    EXPECT_NEAR(nBelowHalf, 5000, 100);
}

TEST(RandomTableTest, ReduceSeedTakesSeedModulo9999)
{
    struct SCase
    {
        std::uint32_t uiSeed;
        SRandomStream uiPosition;
    };
    // The modulus is 9999, one less than the table size, so a seed never yields position 9999. For
    // 4294967295, groups of four digits add up to 42 + 9496 + 7295 = 16833, and less 9999 that is
    // 6834.
    const SCase aCases[] = {{0, 0},       {9999, 0},         {19998, 0},         {10000, 1},
                            {9998, 9998}, {123456789, 9135}, {4294967295u, 6834}};
    for (const SCase& c : aCases)
    {
        SRandomStream stream = 77;
        SRandomStream& result = ReduceSeed(stream, c.uiSeed);
        EXPECT_EQ(&result, &stream);
        EXPECT_EQ(stream, c.uiPosition) << c.uiSeed;
    }
}

TEST(RandomTableTest, DrawAdvancesFirstAndWrapsAfter9999)
{
    // Seed 10000 gives position 1, and the draw moves to 2 before it reads, hence entry 2. Entry 0
    // is reached only through the wrap.
    SRandomStream stream;
    ReduceSeed(stream, 10000);
    EXPECT_EQ(NextRandom(stream), g_afRandomTable[2]);
    EXPECT_EQ(stream, 2u);

    stream = 9998;
    EXPECT_EQ(NextRandom(stream), g_afRandomTable[9999]);
    EXPECT_EQ(NextRandom(stream), g_afRandomTable[0]);
    EXPECT_EQ(NextRandom(stream), g_afRandomTable[1]);
    EXPECT_EQ(stream, 1u);
}

TEST(RandomTableTest, DrawsAheadAndSkipsMatchSuccessiveDraws)
{
    // Over more than two turns of the table, from starts next to the wrap and in between.
    for (SRandomStream uiStart : {0u, 4711u, 9998u, 9999u})
    {
        SRandomStream stream = uiStart;
        // RandomAhead counts from 0: k = 0 is the value the next draw would give. 25,000 draws are
        // two full turns and 5,000 more.
        for (std::uint32_t k = 0; k < 25000; ++k)
        {
            const float fDrawn = NextRandom(stream);
            ASSERT_EQ(RandomAhead(uiStart, k), fDrawn) << "start " << uiStart << ", draw " << k;
        }
        SRandomStream skipped = uiStart;
        SkipRandom(skipped, 25000);
        EXPECT_EQ(skipped, stream) << "start " << uiStart;
        SkipRandom(skipped, 0);
        EXPECT_EQ(skipped, stream);
    }
}

TEST(RandomTableTest, OctaveNoiseTableDrawsInterleaved)
{
    float afTable[c_nOctaveNoiseTableSize];
    SRandomStream stream = 0;
    BuildOctaveNoiseTable(afTable, stream);
    // Index i takes one draw for each run longer than i, giving 5*4 + 5*3 + 10*2 + 20*1 = 75
    // draws, one for each entry.
    EXPECT_EQ(stream, 75u);

    const float* R = g_afRandomTable;
    EXPECT_FLOAT_EQ(afTable[0], R[1] * 2 - 1);
    EXPECT_FLOAT_EQ(afTable[5], (R[2] * 2 - 1) * 0.5f);
    EXPECT_FLOAT_EQ(afTable[15], (R[3] * 2 - 1) * 0.25f);
    EXPECT_FLOAT_EQ(afTable[35], (R[4] * 2 - 1) * 0.125f);
    EXPECT_FLOAT_EQ(afTable[1], R[5] * 2 - 1);
    // i = 5..9: two draws each (runs 1 and 3 are behind run 0's five entries).
    // Draw count after i = 4 is 20; i = 5 draws for entries 10, 20 and 40.
    EXPECT_FLOAT_EQ(afTable[10], (R[21] * 2 - 1) * 0.5f);
    EXPECT_FLOAT_EQ(afTable[20], (R[22] * 2 - 1) * 0.25f);
    EXPECT_FLOAT_EQ(afTable[40], (R[23] * 2 - 1) * 0.125f);
    // i = 39 is the last draw, only for run 3.
    EXPECT_FLOAT_EQ(afTable[74], (R[75] * 2 - 1) * 0.125f);

    const float afRange[4] = {1.0f, 0.5f, 0.25f, 0.125f};
    // Runs of 5, 10, 20 and 40 entries lie one after another, the range halving from each run to
    // the next.
    const int anStart[5] = {0, 5, 15, 35, 75};
    for (int nRun = 0; nRun < 4; ++nRun)
        for (int i = anStart[nRun]; i < anStart[nRun + 1]; ++i)
            EXPECT_LE(std::fabs(afTable[i]), afRange[nRun]) << i;
}
