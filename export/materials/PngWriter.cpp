#include "export/materials/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
// The compressed rows go into IDAT chunks of this size, the last one holding the rest.
constexpr size_t c_uiChunkBytes = 8192;
// Filtered rows of at most this many bytes are compressed with a smaller window by the library.
constexpr size_t c_uiSmallImageBytes = 16384;

enum EFilter : uint8_t
{
    eNone = 0,
    eSub = 1,
    eUp = 2,
    eAverage = 3,
    ePaeth = 4,
};

bool IsPlainBitmap(FIBITMAP* p)
{
    if (FreeImage_GetImageType(p) != FIT_BITMAP || FreeImage_GetWidth(p) == 0 || FreeImage_GetHeight(p) == 0)
        return false;
    const unsigned uiBits = FreeImage_GetBPP(p);
    const FREE_IMAGE_COLOR_TYPE eColor = FreeImage_GetColorType(p);
    if (!((uiBits == 8 && eColor == FIC_MINISBLACK) || (uiBits == 24 && eColor == FIC_RGB)))
        return false;
    if (FreeImage_IsTransparent(p) || FreeImage_GetTransparencyCount(p) != 0 ||
        FreeImage_HasBackgroundColor(p))
        return false;
    const FIICCPROFILE* pProfile = FreeImage_GetICCProfile(p);
    if (pProfile != nullptr && pProfile->size != 0)
        return false;
    for (int nModel = FIMD_COMMENTS; nModel <= FIMD_EXIF_RAW; ++nModel)
        if (FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(nModel), p) != 0)
            return false;
    return FreeImage_GetDotsPerMeterX(p) > 0 && FreeImage_GetDotsPerMeterY(p) > 0;
}

// A filtered byte's weight: its distance from zero read as a signed byte.
inline size_t Weight(unsigned v)
{
    return v < 128 ? v : 256 - v;
}

inline int PaethPredictor(int a, int b, int c)
{
    const int p = b - c;
    const int q = a - c;
    const int pa = p < 0 ? -p : p;
    const int pb = q < 0 ? -q : q;
    const int pc = (p + q) < 0 ? -(p + q) : p + q;
    return (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c;
}

template <EFilter F> inline unsigned Predicted(int a, int b, int c)
{
    if constexpr (F == eSub)
        return static_cast<unsigned>(a);
    else if constexpr (F == eUp)
        return static_cast<unsigned>(b);
    else if constexpr (F == eAverage)
        return static_cast<unsigned>((a + b) / 2);
    else if constexpr (F == ePaeth)
        return static_cast<unsigned>(PaethPredictor(a, b, c));
    else
        return 0u;
}

// The sum of the weights of the row filtered with the filter, or a sum above uiLimit as soon as it is
// clear that the filter will not be chosen; with pOut, the filtered bytes (without the filter byte)
// are written there as well.
template <EFilter F, bool bWrite>
size_t FilterRow(const uint8_t* __restrict pRow, const uint8_t* __restrict pPrevious, size_t uiBytes,
                 size_t uiPixel, size_t uiLimit, uint8_t* __restrict pOut)
{
    size_t uiSum = 0;
    size_t i = 0;
    // The first pixel has nothing to its left.
    for (; i < uiPixel && i < uiBytes; ++i)
    {
        const unsigned v = (pRow[i] - Predicted<F>(0, pPrevious[i], 0)) & 0xffu;
        if constexpr (bWrite)
            pOut[i] = static_cast<uint8_t>(v);
        uiSum += Weight(v);
    }
    const uint8_t* __restrict pLeft = pRow - uiPixel;
    const uint8_t* __restrict pCorner = pPrevious - uiPixel;
    while (i < uiBytes && uiSum <= uiLimit)
    {
        const size_t uiEnd = std::min(uiBytes, i + 384);
        unsigned uiBlock = 0;
        for (; i < uiEnd; ++i)
        {
            const unsigned v = (pRow[i] - Predicted<F>(pLeft[i], pPrevious[i], pCorner[i])) & 0xffu;
            if constexpr (bWrite)
                pOut[i] = static_cast<uint8_t>(v);
            uiBlock += std::min(v, 256u - v);
        }
        uiSum += uiBlock;
    }
    return uiSum;
}

template <bool bWrite>
size_t FilterRow(EFilter eFilter, const uint8_t* pRow, const uint8_t* pPrevious, size_t uiBytes,
                 size_t uiPixel, size_t uiLimit, uint8_t* pOut)
{
    switch (eFilter)
    {
    case eSub:
        return FilterRow<eSub, bWrite>(pRow, pPrevious, uiBytes, uiPixel, uiLimit, pOut);
    case eUp:
        return FilterRow<eUp, bWrite>(pRow, pPrevious, uiBytes, uiPixel, uiLimit, pOut);
    case eAverage:
        return FilterRow<eAverage, bWrite>(pRow, pPrevious, uiBytes, uiPixel, uiLimit, pOut);
    case ePaeth:
        return FilterRow<ePaeth, bWrite>(pRow, pPrevious, uiBytes, uiPixel, uiLimit, pOut);
    case eNone:
        break;
    }
    return FilterRow<eNone, bWrite>(pRow, pPrevious, uiBytes, uiPixel, uiLimit, pOut);
}

void PutBigEndian(std::vector<uint8_t>& rOut, uint32_t u)
{
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        rOut.push_back(static_cast<uint8_t>(u >> nShift));
}

void PutChunk(std::vector<uint8_t>& rOut, const char* szType, const uint8_t* pData, size_t uiSize)
{
    PutBigEndian(rOut, static_cast<uint32_t>(uiSize));
    const size_t uiType = rOut.size();
    rOut.insert(rOut.end(), szType, szType + 4);
    rOut.insert(rOut.end(), pData, pData + uiSize);
    const uLong uiCrc = crc32(0L, rOut.data() + uiType, static_cast<uInt>(uiSize + 4));
    PutBigEndian(rOut, static_cast<uint32_t>(uiCrc));
}
} // namespace

EPngWrite WriteTexturePng(FIBITMAP* pBitmap, const std::string& strPath)
{
    if (pBitmap == nullptr || !IsPlainBitmap(pBitmap))
        return EPngWrite::eNotHandled;
    const unsigned W = FreeImage_GetWidth(pBitmap), H = FreeImage_GetHeight(pBitmap);
    const bool bGrey = FreeImage_GetBPP(pBitmap) == 8;
    const size_t uiPixel = bGrey ? 1 : 3;
    const size_t uiRowBytes = static_cast<size_t>(W) * uiPixel;
    const size_t uiFiltered = (uiRowBytes + 1) * H;
    if (uiFiltered <= c_uiSmallImageBytes || uiFiltered > std::numeric_limits<uInt>::max() / 2)
        return EPngWrite::eNotHandled;

    // The file holds the rows top first, colour in red, green, blue order; the bitmap's rows run from
    // the bottom, blue first. Every filter works on each channel alone, so a row is filtered in the
    // bitmap's order and its pixels' bytes are put in the file's order afterwards (the weight sums do
    // not depend on the order either). Each row's filter depends on the row and the one above it alone.
    std::vector<uint8_t> vFiltered(uiFiltered);
    const int nRows = static_cast<int>(H);
    const std::vector<uint8_t> vZeros(uiRowBytes, 0);
    std::vector<uint8_t> vTry(uiRowBytes), vBest(uiRowBytes);
    // The filters tried: all for grey images, None, Sub and Paeth for colour ones; in a single column
    // none that looks to the left, in a single row none that looks up.
    std::vector<EFilter> vFilters;
    for (const EFilter eFilter : {eNone, eSub, eUp, eAverage, ePaeth})
    {
        const bool bLeft = eFilter == eSub || eFilter == eAverage || eFilter == ePaeth;
        const bool bUp = eFilter == eUp || eFilter == eAverage || eFilter == ePaeth;
        if ((bGrey || eFilter != eUp) && (bGrey || eFilter != eAverage) && !(bLeft && W == 1) &&
            !(bUp && H == 1))
            vFilters.push_back(eFilter);
    }
    const auto FilterImageRow = [&](int y)
    {
        const uint8_t* pRow = FreeImage_GetScanLine(pBitmap, nRows - 1 - y);
        const uint8_t* pPrevious = y > 0 ? FreeImage_GetScanLine(pBitmap, nRows - y) : vZeros.data();
        uint8_t* pOut = vFiltered.data() + static_cast<size_t>(y) * (uiRowBytes + 1);
        const EFilter* pFilters = vFilters.data();
        const size_t uiFilters = vFilters.size();
        // Each filter is tried into a row of its own; the best so far is kept in the other.
        size_t uiBest = std::numeric_limits<size_t>::max();
        for (size_t f = 0; f < uiFilters; ++f)
        {
            const size_t uiSum =
                FilterRow<true>(pFilters[f], pRow, pPrevious, uiRowBytes, uiPixel, uiBest, vTry.data());
            if (uiSum < uiBest)
            {
                uiBest = uiSum;
                pOut[0] = pFilters[f];
                vTry.swap(vBest);
            }
        }
        uint8_t* p = pOut + 1;
        if (bGrey)
            std::copy(vBest.begin(), vBest.end(), p);
        else
            for (const uint8_t* q = vBest.data(); p < pOut + 1 + uiRowBytes; p += 3, q += 3)
            {
                p[0] = q[FI_RGBA_RED];
                p[1] = q[FI_RGBA_GREEN];
                p[2] = q[FI_RGBA_BLUE];
            }
    };

    // Room for the whole stream (zlib's bound for its default window and memory, the ones used here).
    std::vector<uint8_t> vCompressed(compressBound(static_cast<uLong>(uiFiltered)));
    z_stream sStream{};
    if (deflateInit2(&sStream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
        return EPngWrite::eFailed;
    sStream.next_in = vFiltered.data();
    sStream.avail_in = 0;
    sStream.next_out = vCompressed.data();
    sStream.avail_out = static_cast<uInt>(vCompressed.size());
    // The rows are filtered on a thread of their own while this one compresses those already done
    // (the compressed stream does not depend on how its input is handed over); where no thread can be
    // started, row after row here.
    std::atomic<int> nFiltered{0};
    std::thread cFilter;
    try
    {
        cFilter = std::thread(
            [&]
            {
                for (int y = 0; y < nRows; ++y)
                {
                    FilterImageRow(y);
                    nFiltered.store(y + 1, std::memory_order_release);
                    nFiltered.notify_one();
                }
            });
    }
    catch (const std::system_error&)
    {
        for (int y = 0; y < nRows; ++y)
            FilterImageRow(y);
        nFiltered.store(nRows, std::memory_order_release);
    }
    int nResult = Z_OK;
    for (int nFed = 0; nFed < nRows && nResult == Z_OK;)
    {
        const int nReady = nFiltered.load(std::memory_order_acquire);
        if (nReady == nFed)
        {
            // Waits (asleep once a short spin has passed) for the next row.
            nFiltered.wait(nFed, std::memory_order_acquire);
            continue;
        }
        sStream.avail_in += static_cast<uInt>(static_cast<size_t>(nReady - nFed) * (uiRowBytes + 1));
        nResult = deflate(&sStream, Z_NO_FLUSH);
        nFed = nReady;
    }
    if (cFilter.joinable())
        cFilter.join();
    if (nResult == Z_OK)
        nResult = deflate(&sStream, Z_FINISH);
    const size_t uiCompressed = vCompressed.size() - sStream.avail_out;
    const bool bWhole = nResult == Z_STREAM_END && sStream.total_in == uiFiltered;
    deflateEnd(&sStream);
    if (!bWhole)
        return EPngWrite::eFailed;

    std::vector<uint8_t> vFile;
    vFile.reserve(uiCompressed + uiCompressed / c_uiChunkBytes * 12 + 128);
    static constexpr uint8_t c_aucSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    vFile.insert(vFile.end(), std::begin(c_aucSignature), std::end(c_aucSignature));
    std::vector<uint8_t> vHeader;
    PutBigEndian(vHeader, W);
    PutBigEndian(vHeader, H);
    vHeader.insert(vHeader.end(), {8, static_cast<uint8_t>(bGrey ? 0 : 2), 0, 0, 0});
    PutChunk(vFile, "IHDR", vHeader.data(), vHeader.size());
    std::vector<uint8_t> vResolution;
    PutBigEndian(vResolution, FreeImage_GetDotsPerMeterX(pBitmap));
    PutBigEndian(vResolution, FreeImage_GetDotsPerMeterY(pBitmap));
    vResolution.push_back(1);
    PutChunk(vFile, "pHYs", vResolution.data(), vResolution.size());
    for (size_t uiAt = 0; uiAt < uiCompressed; uiAt += c_uiChunkBytes)
        PutChunk(vFile, "IDAT", vCompressed.data() + uiAt, std::min(c_uiChunkBytes, uiCompressed - uiAt));
    PutChunk(vFile, "IEND", nullptr, 0);

    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return EPngWrite::eFailed;
    bool bWritten = std::fwrite(vFile.data(), 1, vFile.size(), pFile) == vFile.size();
    bWritten = std::fclose(pFile) == 0 && bWritten;
    if (!bWritten)
        std::remove(strPath.c_str());
    return bWritten ? EPngWrite::eWritten : EPngWrite::eFailed;
}
