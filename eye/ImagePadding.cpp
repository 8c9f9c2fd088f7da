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
    vTable.assign(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3, 0);
    if (nWidth <= 0 || nHeight <= 0 || cCoverage.depth() != 32)
    {
        vTable.clear();
        return;
    }
    const size_t uiPixels = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    // Column pass: the row of the nearest covered pixel in the pixel's own column, -1 when none.
    std::vector<int32_t> vColumnRow(uiPixels, -1);
#pragma omp parallel for schedule(static)
    for (int x = 0; x < nWidth; ++x)
    {
        int nLast = -1;
        for (int y = 0; y < nHeight; ++y)
        {
            if (CoverageAt(cCoverage, x, y) > c_nCovered)
                nLast = y;
            vColumnRow[static_cast<size_t>(y) * nWidth + x] = nLast;
        }
        nLast = -1;
        for (int y = nHeight - 1; y >= 0; --y)
        {
            if (CoverageAt(cCoverage, x, y) > c_nCovered)
                nLast = y;
            int32_t& rRow = vColumnRow[static_cast<size_t>(y) * nWidth + x];
            // Below wins a tie (it was found first).
            if (nLast >= 0 && (rRow < 0 || nLast - y < y - rRow))
                rRow = nLast;
        }
    }
    // Row pass: the lower envelope of the parabolas (x - q)^2 + dy(q)^2 over the columns q that have a
    // covered pixel (Felzenszwalb and Huttenlocher).
#pragma omp parallel
    {
        std::vector<int> vV(static_cast<size_t>(nWidth));
        std::vector<double> vZ(static_cast<size_t>(nWidth) + 1);
        std::vector<double> vF(static_cast<size_t>(nWidth));
#pragma omp for schedule(static)
        for (int y = 0; y < nHeight; ++y)
        {
            const int32_t* pRows = vColumnRow.data() + static_cast<size_t>(y) * nWidth;
            int32_t* pOut = vTable.data() + static_cast<size_t>(y) * nWidth * 3;
            int k = -1;
            for (int q = 0; q < nWidth; ++q)
            {
                if (pRows[q] < 0)
                    continue;
                const double dy = pRows[q] - y;
                vF[static_cast<size_t>(q)] = dy * dy;
                double s = 0.0;
                while (k >= 0)
                {
                    const int p = vV[static_cast<size_t>(k)];
                    s = ((vF[static_cast<size_t>(q)] + double(q) * q) - (vF[static_cast<size_t>(p)] + double(p) * p)) /
                        (2.0 * (q - p));
                    if (s > vZ[static_cast<size_t>(k)])
                        break;
                    --k;
                }
                ++k;
                vV[static_cast<size_t>(k)] = q;
                vZ[static_cast<size_t>(k)] = k == 0 ? -1e300 : s;
                vZ[static_cast<size_t>(k) + 1] = 1e300;
            }
            int j = 0;
            for (int x = 0; x < nWidth; ++x)
            {
                int32_t* pRecord = pOut + 3 * x;
                if (k < 0)
                {
                    pRecord[0] = x;
                    pRecord[1] = y;
                    pRecord[2] = INT_MAX;
                    continue;
                }
                while (j < k && vZ[static_cast<size_t>(j) + 1] < x)
                    ++j;
                const int q = vV[static_cast<size_t>(j)];
                const int64_t d = int64_t(x - q) * (x - q) + static_cast<int64_t>(vF[static_cast<size_t>(q)]);
                pRecord[0] = q;
                pRecord[1] = pRows[q];
                pRecord[2] = static_cast<int32_t>(std::min<int64_t>(d, INT_MAX - 1));
            }
        }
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
                    p[k] = static_cast<uint8_t>(std::clamp(static_cast<int>(static_cast<float>(p[k]) / c), 0, 255));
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
