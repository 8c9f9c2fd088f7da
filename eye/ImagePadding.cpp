#include "eye/ImagePadding.h"

#include <QImage>

#include <FreeImage.h>
#include <half.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr int c_nCovered = 64;

inline int CoverageAt(const QImage& cImage, int x, int y)
{
    return cImage.constScanLine(y)[4 * x + 1];
}
} // namespace

void ComputeNearestCoveredPixels(const QImage& cCoverage, std::vector<int32_t>& vTable)
{
    const int nWidth = cCoverage.width(), nHeight = cCoverage.height();
    if (nWidth <= 0 || nHeight <= 0 || cCoverage.depth() != 32)
    {
        vTable.clear();
        return;
    }
    vTable.assign(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3, 0);
    // Seed: covered pixels name themselves at distance 0, the others are not known yet.
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            int32_t* pRecord = vTable.data() + 3 * (static_cast<size_t>(y) * nWidth + x);
            pRecord[0] = x;
            pRecord[1] = y;
            pRecord[2] = CoverageAt(cCoverage, x, y) > c_nCovered ? 0 : INT_MAX;
        }

    // Sixteen sweeps of an eight-neighbour propagation, in place: passes 0 and 1 of every four run
    // bottom to top, 2 and 3 top to bottom; even passes run right to left, odd ones left to right. A
    // pixel takes a neighbour's nearest pixel only when it is strictly nearer, so on equal distances the
    // candidate met first in this order stays. The sweeps run on one thread: a pixel reads what the
    // pixels before it in the same pass wrote, so the table is the same at every thread count.
    static const int c_anOffsets[8][2] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                          {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    int nQuietPasses = 0;
    for (int c = 0; c < 16 && nQuietPasses < 4; ++c)
    {
        const bool bBottomUp = c % 4 < 2;
        const bool bRightToLeft = c % 2 == 0;
        bool bChanged = false;
        for (int i = 0; i < nHeight; ++i)
        {
            const int y = bBottomUp ? nHeight - 1 - i : i;
            for (int j = 0; j < nWidth; ++j)
            {
                const int x = bRightToLeft ? nWidth - 1 - j : j;
                int32_t* pRecord = vTable.data() + 3 * (static_cast<size_t>(y) * nWidth + x);
                if (pRecord[2] < 2)
                    continue;
                for (const auto& o : c_anOffsets)
                {
                    const int nx = x + o[0], ny = y + o[1];
                    if (nx < 0 || ny < 0 || nx >= nWidth || ny >= nHeight)
                        continue;
                    const int32_t* pNeighbour = vTable.data() + 3 * (static_cast<size_t>(ny) * nWidth + nx);
                    if (pNeighbour[2] == INT_MAX)
                        continue;
                    const int64_t dx = pNeighbour[0] - x, dy = pNeighbour[1] - y;
                    const int64_t d = dx * dx + dy * dy;
                    if (d < pRecord[2])
                    {
                        pRecord[0] = pNeighbour[0];
                        pRecord[1] = pNeighbour[1];
                        pRecord[2] = static_cast<int32_t>(std::min<int64_t>(d, INT_MAX - 1));
                        bChanged = true;
                    }
                }
            }
        }
        // Four passes in a row without a change, one of each direction, leave nothing for the others.
        nQuietPasses = bChanged ? 0 : nQuietPasses + 1;
    }
}

bool PadImageEdges(FIBITMAP* pBitmap, const QImage& cCoverage, const std::vector<int32_t>& vTable)
{
    if (pBitmap == nullptr)
        return false;
    const int nWidth = static_cast<int>(FreeImage_GetWidth(pBitmap));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(pBitmap));
    if (nWidth != cCoverage.width() || nHeight != cCoverage.height() || cCoverage.depth() != 32 ||
        vTable.size() != static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3)
        return false;
    const FREE_IMAGE_TYPE eType = FreeImage_GetImageType(pBitmap);
    int nBytes = 3;
    bool bHalf = false;
    if (eType == FIT_RGBA16)
        nBytes = 8, bHalf = true;
    else if (eType == FIT_RGB16)
        nBytes = 6, bHalf = true;
    else if (eType == FIT_BITMAP && FreeImage_GetBPP(pBitmap) == 32)
        nBytes = 4;
    else if (eType != FIT_BITMAP || FreeImage_GetBPP(pBitmap) != 24)
        return false;

        // Un-premultiply.
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
    {
        uint8_t* pRow = FreeImage_GetScanLine(pBitmap, y);
        for (int x = 0; x < nWidth; ++x)
        {
            const float c = static_cast<float>(CoverageAt(cCoverage, x, y)) / 255.0f;
            if (c <= 0.0f)
                continue;
            uint8_t* p = pRow + nBytes * x;
            if (bHalf)
            {
                half* ph = reinterpret_cast<half*>(p);
                for (int k = 0; k < 3; ++k)
                    ph[k] = half(std::clamp(static_cast<float>(ph[k]) / c, 0.0f, 1.0f));
            }
            else
            {
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(
                        std::clamp(static_cast<int>(static_cast<float>(p[k]) / c), 0, 255));
            }
        }
    }
    // Fill: covered pixels name themselves and are never written, so the sources stay as they are.
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
    {
        uint8_t* pRow = FreeImage_GetScanLine(pBitmap, y);
        const int32_t* pRecords = vTable.data() + static_cast<size_t>(y) * nWidth * 3;
        for (int x = 0; x < nWidth; ++x)
        {
            const int nx = pRecords[3 * x], ny = pRecords[3 * x + 1];
            if ((nx == x && ny == y) || nx < 0 || ny < 0 || nx >= nWidth || ny >= nHeight)
                continue;
            const uint8_t* pFrom = FreeImage_GetScanLine(pBitmap, ny) + nBytes * nx;
            std::copy(pFrom, pFrom + nBytes, pRow + nBytes * x);
        }
    }
    return true;
}
