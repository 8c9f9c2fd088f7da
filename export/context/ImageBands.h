#pragma once
// Work on an image's texels shared out in bands of whole rows: big enough that a band's set-up (its
// colour look-up tables) is small beside its texels, and enough of them to keep every helping thread
// busy to the end.

#include <algorithm>
#include <cstdint>

// A band's share of texels, and the fewest texels a thread of its own is started for.
constexpr unsigned c_uiTexelsPerWorker = 16384;
constexpr unsigned c_uiTexelsForTeam = 65536;

// The texels of a W x H image, as the work count of the loops over it.
inline unsigned MapImageWork(int W, int H)
{
    return static_cast<unsigned>(std::max(W, 0)) * static_cast<unsigned>(std::max(H, 0));
}

// How many bands the rows of a W x H image are cut into (at least 1, at most one per row).
inline int MapImageBands(int W, int H)
{
    const unsigned uiBands = MapImageWork(W, H) / c_uiTexelsPerWorker;
    return std::clamp(static_cast<int>(std::min(uiBands, 1u << 20)), 1, std::max(H, 1));
}

// The first row of band n of nBands over H rows (band nBands starts at H).
inline int BandFirstRow(int n, int nBands, int H)
{
    return static_cast<int>(static_cast<int64_t>(H) * n / nBands);
}
