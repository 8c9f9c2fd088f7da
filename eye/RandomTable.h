#pragma once
// The program's fixed table of pseudo-random numbers and the streams that read it. Every random draw
// of the generation code comes from this table, so the same seeds grow the same plant on every run
// and every machine.

#include <cstdint>

constexpr int c_nRandomTableSize = 10000;

// 10,000 values strictly between 0 and 1, read-only.
extern const float g_afRandomTable[c_nRandomTableSize];

// A random stream is a position in g_afRandomTable, 0 to 9999. A draw first advances the position by
// one (9999 is followed by 0) and then reads the table there.
using SRandomStream = std::uint32_t;

// The program-wide stream (seed 0): every constructed node draws its random number from it.
extern SRandomStream g_nNodeRandomIndex;

// Seeds a stream: its position becomes the seed modulo 9999 (unsigned arithmetic). Answers the stream.
inline SRandomStream& ReduceSeed(SRandomStream& stream, std::uint32_t uiSeed)
{
    stream = uiSeed % 9999u;
    return stream;
}

// A node's stream restarted from its hierarchy seed and a seed: (hierarchy seed x seed) modulo 9999,
// taken over the full 64-bit product (both factors reach past 2^16, and a wrapped 32-bit product lands
// elsewhere). Every restart of a node's stream from a seed goes through this one rule.
inline SRandomStream RestartSeedStream(std::uint32_t uiHierarchySeed, std::uint32_t uiSeed)
{
    return static_cast<SRandomStream>((static_cast<std::uint64_t>(uiHierarchySeed) * uiSeed) % 9999u);
}

// One draw from the stream.
inline float NextRandom(SRandomStream& stream)
{
    if (++stream > 9999u)
        stream = 0;
    return g_afRandomTable[stream];
}

// The value that draw number k + 1 (k = 0 is the next draw) from the stream would give, leaving the
// stream where it is: draws far ahead of a shared stream can be made independently of one another.
inline float RandomAhead(SRandomStream stream, std::uint32_t k)
{
    return g_afRandomTable[(stream + k + 1u) % static_cast<std::uint32_t>(c_nRandomTableSize)];
}

// Moves the stream on by n draws.
inline void SkipRandom(SRandomStream& stream, std::uint32_t n)
{
    stream = (stream + n) % static_cast<std::uint32_t>(c_nRandomTableSize);
}

constexpr int c_nOctaveNoiseTableSize = 75;

// Fills the octave table (runs of 5, 10, 20 and 40 offsets with ranges +-1, +-0.5, +-0.25, +-0.125)
// from 75 draws of the stream, interleaved across the runs.
void BuildOctaveNoiseTable(float afTable[c_nOctaveNoiseTableSize], SRandomStream& stream);
